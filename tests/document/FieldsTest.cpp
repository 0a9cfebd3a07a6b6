/*
 * Checks the text side of document fields: splitting and escaping instructions, building and
 * parsing the hyperlink, table-of-contents, symbol and reference instructions, and turning
 * numbers, dates and list markers into text. Most tests walk a table of rows, and a trace names
 * the row that fails. Functions with output parameters are usually handed stale values first, so
 * an output left unwritten shows up as a failure. The later tests put notes, references and a
 * bookmark into a field table and stand in for the marks index with fixed ranges. The last test
 * goes through a real document and a paragraph stream, where the paragraph reaches the fields
 * through its document.
 */
#include "document/Document.h"
#include "document/Fields.h"

#include "foundation/base/DateTime.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using TArgs = std::vector<std::string>;

// The Windows language identifier 0x0409. The expected month name "MAY" in the date test depends
// on it.
constexpr int32_t kEnglishUS = 1033;

// Returns an owning pointer because TFieldTable::Add takes the field over; the caller keeps the
// handle and reaches the field through Get afterwards.
std::unique_ptr<TField> MakeField(uint8_t kind, uint8_t type, std::string instruction) {
    auto field = std::make_unique<TField>();
    field->Kind = kind;
    field->Type = type;
    field->Instruction = std::move(instruction);
    return field;
}

// For fields tested outside a table. Kind stays at whatever TField starts with, so this suits
// tests that depend on the instruction and the type alone.
TField Ordinary(std::string instruction, uint8_t type = 0) {
    TField field;
    field.Type = type;
    field.Instruction = std::move(instruction);
    return field;
}

} // namespace

TEST(FieldInstructionTest, SplitsQuotedAndEscapedArguments) {
    struct Case { const char* Instruction; TArgs Args; const char* Why; };
    for (const Case& c : std::vector<Case>{
             {R"(HYPERLINK "http://a b.com" \l "x\"y")", {"http://a b.com", "\\l", "x\"y"},
              "blank inside quotes, escaped quote in the location"},
             {"", {}, "empty instruction"},
             {"PAGE", {}, "keyword only"},
             {"  PAGE   \\* MERGEFORMAT  ", {"\\*", "MERGEFORMAT"}, "runs of blanks make no arguments"},
             {R"(X "abc"def)", {"abc", "def"}, "a closing quote followed by text ends the argument"},
             {R"(X "a""b")", {"a", "b"}, "two quoted arguments without a blank"},
             {R"(X "" b)", {"b"}, "an empty quoted argument is dropped"},
             {R"(X a\\b)", {"a\\b"}, "a doubled backslash is one"},
             {R"(X "C:\\dir\\" next)", {"C:\\dir\\", "next"},
              "regression: a quoted argument may end in an escaped backslash"},
             {R"(X "say \"hi\"")", {"say \"hi\""}, "escaped quotes at the end of an argument"},
             {R"(X "\\\"")", {"\\\""}, "an escaped backslash before an escaped quote"},
             {R"(X a "b c)", {"a", "b c"}, "an unterminated quote runs to the end"},
             {R"(X "a" "b c)", {"a", "b c"}, "only the last quote is unterminated"},
             {R"(X "abc\)", {"abc\\"}, "an unterminated argument ending in a backslash"},
             {"X \"", {}, "a lone quote"},
             {"\\", {}, "a lone backslash is the keyword"}}) {
        SCOPED_TRACE(c.Why);
        EXPECT_EQ(SplitFieldArguments(c.Instruction), c.Args);
    }
}

TEST(FieldInstructionTest, EscapedArgumentsSplitBackUnchanged) {
    // None of these texts is empty: the splitter drops an empty quoted argument, so an empty text
    // would come back as no argument instead of one empty one.
    for (const std::string text : {"plain", "a \"quoted\" word", "C:\\path\\", "\\\"", "end\\\\"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(SplitFieldArguments("K \"" + EscapeFieldArgument(text) + "\""), TArgs{text});
    }
    // A round trip would also pass if both functions agreed on some other escape, so the written
    // characters are pinned here: a"b\c becomes a\"b\\c.
    EXPECT_EQ(EscapeFieldArgument("a\"b\\c"), "a\\\"b\\\\c");
}

TEST(HyperlinkFieldTest, BuildsTheInstruction) {
    struct Case { const char* Address; const char* Location; const char* Tip; const char* Instruction; };
    for (const Case& c : std::vector<Case>{
             {"http://x.org", "", "", R"(HYPERLINK "http://x.org")"},
             {"me@x.org", "", "", R"(HYPERLINK "mailto:me@x.org")"},
             {"http://me@x.org", "", "", R"(HYPERLINK "http://me@x.org")"},
             {"mailto:me@x.org", "", "", R"(HYPERLINK "mailto:me@x.org")"},
             {"", "Top", "", R"(HYPERLINK \l "Top")"},
             {"a.doc", "Top", "", R"(HYPERLINK "a.doc" \l "Top")"},
             {"a.doc", "", "say \"hi\"", R"(HYPERLINK "a.doc" \o "say \"hi\"")"},
             {"", "", "", R"(HYPERLINK "")"}}) {
        SCOPED_TRACE(c.Instruction);
        EXPECT_EQ(BuildHyperlinkField(c.Address, c.Location, c.Tip), c.Instruction);
    }
}

TEST(HyperlinkFieldTest, ParsesWhatItBuilds) {
    struct Case { const char* Address; const char* Location; const char* Tip; };
    // No address here is a bare mail address. The builder would put "mailto:" in front of it, and
    // the parsed address would then differ from the one passed in.
    for (const Case& c : std::vector<Case>{{"http://a b/c\\", "Mark \"1\"", "tip"},
                                           {"file.doc", "", ""},
                                           {"", "only", ""},
                                           {"x", "", "tip with blanks"}}) {
        SCOPED_TRACE(c.Address);
        std::string address, location, tip;
        ParseHyperlinkField(BuildHyperlinkField(c.Address, c.Location, c.Tip), address, location, tip);
        EXPECT_EQ(address, c.Address);
        EXPECT_EQ(location, c.Location);
        EXPECT_EQ(tip, c.Tip);
    }
}

TEST(HyperlinkFieldTest, LaterArgumentsAndMissingSwitchArgumentsAreIgnored) {
    // The instruction has no location and its tip switch lacks an argument, so "old" would survive
    // in both strings if the parser wrote only what it finds.
    std::string address = "old", location = "old", tip = "old";
    ParseHyperlinkField(R"(HYPERLINK "first" "second" \o)", address, location, tip);
    EXPECT_EQ(address, "first");
    EXPECT_EQ(location, "");
    EXPECT_EQ(tip, "");
}

TEST(TOCFieldTest, ParsesSwitches) {
    struct Case {
        const char* Instruction;
        bool PageNum, RightAlign;
        int TabLeader, Levels;
        bool ShowTitle;
        const char* Title;
        const char* Why;
    };
    // The leader is the digit after \r minus one, held to at most 3: \r3 gives 2, \r0 gives -1,
    // and \r9 would give 8 but ends at 3. The range "2-5" leaves the starting three levels because
    // it does not begin at 1. The pair \o \n and \p \n differ on purpose: after \o the \n still
    // turns page numbers off, after \p it is swallowed as the argument.
    for (const Case& c : std::vector<Case>{
             {"TOC", true, false, 0, 3, false, "", "the starting values"},
             {R"(TOC \o "1-9")", true, false, 0, 9, false, "", "nine levels"},
             {R"(TOC \o "1-4")", true, false, 0, 4, false, "", "only the last character counts"},
             {R"(TOC \o "2-5")", true, false, 0, 3, false, "", "an outline range not from 1"},
             {R"(TOC \o \n)", false, false, 0, 3, false, "", "\\o does not consume a switch"},
             {R"(TOC \o "1-x")", true, false, 0, 9, false, "", "a non-digit is kept within 1..9"},
             {R"(TOC \r3)", true, true, 2, 3, false, "", "right-aligned with leader 2"},
             {R"(TOC \r0)", true, true, -1, 3, false, "", "leader -1"},
             {R"(TOC \r9)", true, true, 3, 3, false, "", "regression: a leader from a file stays in range"},
             {R"(TOC \rx)", true, false, 0, 3, false, "", "a leader that is no digit is ignored"},
             {R"(TOC \p \n)", true, false, 0, 3, false, "", "\\p consumes its argument"},
             {R"(TOC \n)", false, false, 0, 3, false, "", "no page numbers"},
             {R"(TOC \e "My \"Contents\"")", true, false, 0, 3, true, "My \"Contents\"", "title"},
             {R"(TOC \e)", true, false, 0, 3, true, "", "title switch without a title"}}) {
        SCOPED_TRACE(c.Why);
        TGenerateTOC_Options options; // the options' own defaults differ from the parser's start
        ParseTOCField(c.Instruction, options);
        EXPECT_EQ(options.PageNum, c.PageNum);
        EXPECT_EQ(options.RightAlign, c.RightAlign);
        EXPECT_EQ(options.TabLeader, c.TabLeader);
        EXPECT_EQ(options.Levels, c.Levels);
        EXPECT_EQ(options.ShowTitle, c.ShowTitle);
        EXPECT_EQ(options.Title, c.Title);
    }
}

TEST(TOCFieldTest, BuildsAndParsesBack) {
    struct Case { TGenerateTOC_Options Options; const char* Instruction; };
    // Leaves Template at its default, since the instructions below have no place for it.
    auto make = [](bool pageNum, bool right, int8_t leader, int32_t levels, bool showTitle,
                   std::string title) {
        TGenerateTOC_Options o;
        o.PageNum = pageNum;
        o.RightAlign = right;
        o.TabLeader = leader;
        o.Levels = levels;
        o.ShowTitle = showTitle;
        o.Title = std::move(title);
        return o;
    };
    // The builder writes the leader one higher than it is stored, the reverse of parsing: leader 1
    // becomes \r2 and leader -1 becomes \r0. Page numbers without right alignment are written as
    // \p with a blank, and missing page numbers as \n. Leader 0 in the rows without right
    // alignment matches the parser's starting value, which the round trip needs.
    for (const Case& c : std::vector<Case>{
             {make(true, true, 1, 3, true, "Table Of Contents"),
              R"(TOC \h \o "1-3" \r2 \e "Table Of Contents")"},
             {make(true, false, 0, 9, false, ""), R"(TOC \h \o "1-9" \p " ")"},
             {make(false, false, 0, 2, true, "a\"b"), R"(TOC \h \o "1-2" \n \e "a\"b")"},
             {make(true, true, -1, 1, false, ""), R"(TOC \h \o "1-1" \r0)"}}) {
        SCOPED_TRACE(c.Instruction);
        EXPECT_EQ(BuildTOCField(c.Options), c.Instruction);
        TGenerateTOC_Options parsed;
        ParseTOCField(c.Instruction, parsed);
        // Copied over because the instruction text carries no template; without this the
        // whole-struct comparison would also compare a field that parsing cannot restore.
        parsed.Template = c.Options.Template;
        EXPECT_EQ(parsed, c.Options);
    }
}

TEST(FieldSwitchTest, NumberStyleAndDatePicture) {
    struct StyleCase { const char* Instruction; int32_t Default, Style; };
    // The spelling of the switch argument chooses the case of the number: roman is 3 and ROMAN is
    // 4, but Roman matches neither and falls back to the default 2. When ALPHABETIC and roman both
    // occur, the alphabetic style is the result. A default of 255 comes back as 0.
    for (const StyleCase& c : std::vector<StyleCase>{{"PAGE \\* roman", 0, 3},
                                                     {"PAGE \\* ROMAN", 0, 4},
                                                     {"PAGE \\* alphabetic", 0, 1},
                                                     {"PAGE \\* ALPHABETIC \\* roman", 0, 2},
                                                     {"PAGE \\* Roman", 2, 2},
                                                     {"PAGE", 255, 0}}) {
        SCOPED_TRACE(c.Instruction);
        EXPECT_EQ(NumberStyleFromSwitches(c.Instruction, c.Default), c.Style);
    }
    struct DateCase { const char* Instruction; const char* Picture; };
    // The last \@ wins, so "x" followed by "yy" gives yy. An unquoted picture ends at the blank,
    // and an escaped quote inside a quoted picture comes back as a plain quote. A missing closing
    // quote is tolerated here, unlike for the font name of a symbol field.
    for (const DateCase& c : std::vector<DateCase>{
             {R"(DATE \@ "d MMMM yyyy" \* MERGEFORMAT)", "d MMMM yyyy"},
             {R"(DATE \@ "x" \@ "yy")", "yy"},
             {R"(DATE \@ dd/MM/yy \* Upper)", "dd/MM/yy"},
             {R"(DATE \@ "'a\"b'")", "'a\"b'"},
             {R"(DATE \@ "unterminated)", "unterminated"},
             {R"(DATE \@)", ""},
             {"DATE", ""}}) {
        SCOPED_TRACE(c.Instruction);
        EXPECT_EQ(DateFormatSwitch(c.Instruction), c.Picture);
    }
}

TEST(SymbolFieldTest, ParsesCodeAndFont) {
    struct Case { const char* Instruction; int32_t Code; const char* Font; const char* Why; };
    // No blank after the keyword and no digits after the blank are different cases: the first
    // gives 63, the second 0. A code too large for 32 bits stops at the largest int32_t value
    // instead of wrapping around.
    for (const Case& c : std::vector<Case>{
             {R"(SYMBOL 183 \f "Symbol" \s 10)", 183, "Symbol", "code and font"},
             {"SYMBOL", 63, "", "no blank: the question mark"},
             {"SYMBOL x", 0, "", "no digits after the blank"},
             {R"(SYMBOL 65 \f "Wingdings)", 65, "", "no closing quote"},
             {R"(SYMBOL 65 \f )", 65, "", "the switch at the very end"},
             {"SYMBOL 99999999999999999999", 2147483647, "", "regression: digits beyond 32 bits"}}) {
        SCOPED_TRACE(c.Why);
        // Neither starting value is an expected result, so both outputs must be written in each
        // row, including the rows that find no font.
        int32_t code = -1;
        std::string font = "old";
        ParseSymbolField(c.Instruction, code, font);
        EXPECT_EQ(code, c.Code);
        EXPECT_EQ(font, c.Font);
    }
    EXPECT_EQ(BuildSymbolField(183, "Symbol"), R"(SYMBOL 183 \f "Symbol")");
    EXPECT_EQ(BuildSymbolField(8364, "Arial"), R"(SYMBOL 8364 \f "Arial" \u)");
}

namespace {

// A style list of two styles; "Überschrift 1" stands for the built-in "heading 1".
class TFakeStyles final : public TStyleNames {
public:
    int32_t FindByName(const std::string& name) const override { return Find(m_names, name); }
    int32_t FindBySecondName(const std::string& name) const override { return Find(m_second, name); }
    // The literal is split after \xDC because a hex escape takes in as many hex digits as follow,
    // and the "be" of the word would be read as part of the number. The byte is the capital U with
    // umlaut in Windows-1252.
    int32_t FindByBuiltInName(const std::string& name) const override {
        return name == "\xDC" "berschrift 1" ? 1 : -1;
    }
    // at() throws for an index outside the list, and -1 turns into a huge size_t. Asking for the
    // name of a style that was not found therefore fails the test instead of reading past the
    // vector.
    std::string StyleName(int32_t index) const override { return m_names.at(static_cast<size_t>(index)); }

private:
    // Compares exactly, including case, and returns the first match or -1 for none.
    static int32_t Find(const std::vector<std::string>& names, const std::string& name) {
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == name)
                return static_cast<int32_t>(i);
        return -1;
    }
    // Runs parallel to m_second: the same index means the same style, so "Title One" at 1 is
    // another name for "heading 1". Adding a style means adding to both lists.
    std::vector<std::string> m_names{"Normal", "heading 1"};
    std::vector<std::string> m_second{"Body", "Title One"};
};

} // namespace

TEST(ReferenceFieldTest, StyleReference) {
    struct Case {
        const char* Instruction;
        bool Last, ParNumber;
        int32_t Index;
        const char* Name;
    };
    // Whichever way a style is found, the name returned is the one from the style list: Body gives
    // index 0 and "Normal". In "Title One,Second" the part before the comma is enough for a match.
    // An unknown name is handed back unchanged with index -1, and the argument of \* is not
    // mistaken for the style name.
    for (const Case& c : std::vector<Case>{
             {R"(STYLEREF "heading 1" \l)", true, false, 1, "heading 1"},
             {R"(STYLEREF \* MERGEFORMAT Body \n)", false, true, 0, "Normal"},
             {"STYLEREF \"Title One,Second\"", false, false, 1, "heading 1"},
             {"STYLEREF \"\xDC" "berschrift 1\"", false, false, 1, "heading 1"},
             {"STYLEREF Missing", false, false, -1, "Missing"},
             {"STYLEREF \\l", true, false, -1, ""}}) {
        SCOPED_TRACE(c.Instruction);
        int32_t index = 99;
        // Starts as true because most rows expect false; a parser that left it alone when \n is
        // absent would fail those rows.
        bool parNumber = true;
        std::string name = "old";
        EXPECT_EQ(ParseStyleRefField(TFakeStyles(), c.Instruction, index, parNumber, name), c.Last);
        EXPECT_EQ(parNumber, c.ParNumber);
        EXPECT_EQ(index, c.Index);
        EXPECT_EQ(name, c.Name);
    }
}

TEST(ReferenceFieldTest, PageAndNoteReferences) {
    bool hyperlink = false, flag = false;
    std::string bookmark;
    ParsePageRefField(R"(PAGEREF _Toc1 \h \p)", hyperlink, flag, bookmark);
    EXPECT_TRUE(hyperlink);
    EXPECT_TRUE(flag);
    EXPECT_EQ(bookmark, "_Toc1");
    // Reuses the variables that the previous call set to true. The missing \h must therefore clear
    // hyperlink, not merely leave it unset.
    ParseNoteRefField(R"(NOTEREF "_Ref 2" \f)", hyperlink, flag, bookmark);
    EXPECT_FALSE(hyperlink);
    EXPECT_TRUE(flag);
    EXPECT_EQ(bookmark, "_Ref 2");

    struct Case { uint8_t Type; const char* Instruction; bool Hyperlinked; };
    // The \h switch makes a page or note reference hyperlinked, but the same switch in a HYPERLINK
    // field does not count.
    for (const Case& c : std::vector<Case>{{kFieldTypePageRef, "PAGEREF a \\h", true},
                                           {kFieldTypeNoteRef, "NOTEREF a \\h", true},
                                           {kFieldTypeNoteRef, "NOTEREF a", false},
                                           {kFieldTypeHyperlink, "HYPERLINK \\h", false}}) {
        SCOPED_TRACE(c.Instruction);
        EXPECT_EQ(Ordinary(c.Instruction, c.Type).IsHyperlinked(), c.Hyperlinked);
    }
}

TEST(NumberFormatTest, StylesAndCodes) {
    struct Case { int32_t Number, StyleOrCode; bool ByCode; const char* Text; const char* Why; };
    // Letters and symbols repeat once their set is used up. For 28 in letters, 27 divided by 26 is
    // 1 with remainder 1, so the second letter appears twice: BB. With four symbols, 6 gives 5
    // divided by 4, again 1 with remainder 1, so the second symbol appears twice; \x86 is the
    // dagger in Windows-1252. Zero and negative numbers have no place in that cycle and give an
    // empty text.
    for (const Case& c : std::vector<Case>{
             {28, kStyleUpperLetters, false, "BB", "letters repeat after Z"},
             {4, kStyleLowerRoman, false, "iv", "lower roman"},
             {14, kStyleUpperRoman, false, "XIV", "upper roman"},
             {3, kStyleLowerLetters, false, "c", "lower letters"},
             {-7, kStyleArabic, false, "-7", "arabic"},
             {12, 77, false, "12", "an unknown style is arabic"},
             {6, kFormatSymbols, true, "\x86\x86", "two daggers"},
             {4, kFormatSymbols, true, "\xA7", "the section sign"},
             {5, kFormatSymbols, true, "**", "the first symbol doubled"},
             {1, kFormatSymbols, true, "*", "the first symbol"},
             {0, kFormatSymbols, true, "", "regression: no symbol for 0"},
             {-3, kFormatSymbols, true, "", "regression: no symbol for a negative number"},
             {4, kFormatUpperRoman, true, "IV", "code 1"},
             {4, kFormatLowerRoman, true, "iv", "code 2"},
             {2, kFormatUpperLetters, true, "B", "code 3"},
             {2, kFormatLowerLetters, true, "b", "code 4"}}) {
        SCOPED_TRACE(c.Why);
        // The same column holds a style or a format code, and the two numberings must not be mixed
        // up, so ByCode picks the function that understands it.
        EXPECT_EQ(c.ByCode ? FormatNumberByCode(c.Number, c.StyleOrCode)
                           : FormatNumberAs(c.Number, c.StyleOrCode),
                  c.Text);
    }
    // Both predicates are checked for each code so that none counts as numbered and bullet at
    // once. The edges are 22 against 23, and 255, which is numbered although its neighbours 254
    // and 256 are bullets.
    for (int32_t code : {0, 1, 4, 9, 22, 255})
        EXPECT_TRUE(IsNumberedFormat(code) && !IsBulletFormat(code)) << code;
    for (int32_t code : {23, 24, 254, 256})
        EXPECT_TRUE(IsBulletFormat(code) && !IsNumberedFormat(code)) << code;
}

TEST(ListMarkerTest, LevelNumbers) {
    // The explicit length is needed because the text starts with a zero character, at which the
    // constructor would otherwise stop. Positions count from 1: placeholder 0 stands first and
    // placeholder 1 third, hence the bytes 1 and 3.
    EXPECT_EQ(BuildLevelNumbers(std::u16string(u"\x00.\x01.", 4)), std::string("\x01\x03"));
    // The placeholder for level 2 occurs twice, at positions 2 and 4, and the first position alone
    // is recorded.
    EXPECT_EQ(BuildLevelNumbers(std::u16string(u"(\x02)\x02", 4)), std::string("\x02"));
    EXPECT_EQ(BuildLevelNumbers(u"no placeholders"), "");
    std::u16string longText(300, u'x');
    longText.push_back(u'\x03');
    // Inserting at the front moves the other placeholder to position 302, which is left out, while
    // the one at position 1 is kept.
    longText.insert(0, 1, u'\x01');
    EXPECT_EQ(BuildLevelNumbers(longText), std::string("\x01"))
        << "a position beyond 255 cannot be one character";
}

TEST(ListMarkerTest, TypedMarkers) {
    using TCandidates = std::vector<std::pair<int32_t, int32_t>>;
    struct Case { const char16_t* Text; bool Ok; const char16_t* LevelText; TCandidates Candidates; };
    const char16_t* none = u"";
    // Candidates are pairs of format and start value, and their order is part of the result. "i)"
    // is ambiguous: lower roman 1 or the ninth letter, with roman first. "10." fits plain arabic
    // and format 22, "7." arabic alone and "05)" format 22 alone. "BB." is 26 + 2 = 28, while
    // "ab." is rejected because its letters differ. A marker needs a closing character, and an
    // opening parenthesis must be matched by a closing one.
    for (const Case& c : std::vector<Case>{
             {u"(a)", true, u"(#)", {{4, 1}}},
             {u"iv.", true, u"#.", {{2, 4}}},
             {u"i)", true, u"#)", {{2, 1}, {4, 9}}},
             {u"IV.", true, u"#.", {{1, 4}}},
             {u"10.", true, u"#.", {{0, 10}, {22, 10}}},
             {u"7.", true, u"#.", {{0, 7}}},
             {u"05)", true, u"#)", {{22, 5}}},
             {u"BB.", true, u"#.", {{3, 28}}},
             {u"ab.", false, none, {}},
             {u"Iv.", true, u"#.", {{1, 4}}},
             {u"1", false, none, {}},
             {u".", false, none, {}},
             {u"1:", false, none, {}},
             {u"(1.", false, none, {}},
             {u"().", false, none, {}},
             {u"()", false, none, {}},
             {u"99999999999.", false, none, {}},
             {u"\u00e9.", false, none, {}}}) {
        // Narrows each UTF-16 unit to a char, which is good enough for a trace; the highest unit
        // in the table is 0xE9.
        SCOPED_TRACE(std::string(c.Text, c.Text + std::char_traits<char16_t>::length(c.Text)));
        std::u16string levelText = u"old";
        std::vector<TListMarkerCandidate> candidates;
        // The assertion leaves the whole test on a mismatch, so later rows are not run. For
        // rejected markers the level text is not examined, but the candidate list must be empty.
        ASSERT_EQ(ParseTypedListMarker(c.Text, levelText, candidates), c.Ok);
        TCandidates got;
        for (const TListMarkerCandidate& candidate : candidates)
            got.emplace_back(candidate.Format, candidate.Start);
        EXPECT_EQ(got, c.Candidates);
        if (c.Ok) {
            // "#" stands for the placeholder character 0.
            std::u16string expected(c.LevelText);
            // The table cannot hold the real placeholder: LevelText is a plain pointer, and a zero
            // character in it would end the string early.
            for (char16_t& ch : expected)
                if (ch == u'#')
                    ch = 0;
            EXPECT_EQ(levelText, expected);
        }
    }
}

TEST(FieldTest, DisplayName) {
    struct Case { uint8_t Type; const char* Instruction; const char* Name; };
    // A known type decides the name regardless of the instruction; with type 0 the first word is
    // used, without surrounding blanks. An instruction of blanks alone has no word and is returned
    // unchanged.
    for (const Case& c : std::vector<Case>{{33, " PAGE ", "Current Page Number"},
                                           {88, "HYPERLINK x", "Hyperlink"},
                                           {0, " MERGEFIELD Name ", "MERGEFIELD"},
                                           {0, "ASK", "ASK"},
                                           {0, "   ", "   "},
                                           {0, "", ""}}) {
        SCOPED_TRACE(c.Instruction);
        EXPECT_EQ(Ordinary(c.Instruction, c.Type).DisplayName(), c.Name);
    }
}

TEST(FieldTest, CaseSwitches) {
    struct Case { const char* Instruction; const char16_t* In; const char16_t* Out; const char* Why; };
    // FirstCap and Caps also lower the remaining letters, so "hELLO wORLD" becomes "Hello world".
    // For Caps the hyphen and the apostrophe start a new word but a digit does not, which keeps
    // "2nd" as it is. With both Upper and Lower present, Upper wins.
    for (const Case& c : std::vector<Case>{
             {"X \\* Upper", u"mixed Case \u00e9", u"MIXED CASE \u00c9", "upper"},
             {"X \\* Lower", u"MIXED Case", u"mixed case", "lower"},
             {"X \\* FirstCap", u"hELLO wORLD", u"Hello world", "first capital"},
             {"X \\* Caps", u"jean-luc o'neil 2nd", u"Jean-Luc O'Neil 2nd", "every word, hyphen splits"},
             {"X \\* Caps", u"\u00e9t\u00c9 \u0430\u0411", u"\u00c9t\u00e9 \u0410\u0431",
              "letters outside code page 1252 keep their place"},
             {"X \\* Caps", u"\u4e2d\u6587x", u"\u4e2d\u6587x", "letters without case belong to the word"},
             {"X \\* Caps", u"\u00dfe sea", u"\u00dfe Sea", "a sharp s, whose capital is two letters, is kept"},
             {"X \\* Upper \\* Lower", u"aB", u"AB", "Upper before Lower"},
             {"X \\* Caps", u"", u"", "empty stays empty"},
             {"X", u"aB c", u"aB c", "no switch"}}) {
        SCOPED_TRACE(c.Why);
        EXPECT_EQ(Ordinary(c.Instruction).ApplyCaseSwitches(c.In), c.Out);
    }
}

TEST(FieldTest, FormatNumberUsesStyleAndCase) {
    // The style switch first gives "ix" and the case switch is applied to that text, so the result
    // is upper case even though lower roman was asked for.
    EXPECT_EQ(Ordinary("PAGE \\* roman \\* Upper").FormatNumber(9, 0), u"IX");
    EXPECT_EQ(Ordinary("PAGE \\* alphabetic").FormatNumber(2, 0), u"b");
    EXPECT_EQ(Ordinary("PAGE").FormatNumber(9, kStyleUpperRoman), u"IX");
}

TEST(FieldTest, FormatDateTime) {
    // The fraction of a TDateTime is the part of the day, so 0.25 is six hours.
    const TDateTime may1 = EncodeDate(2024, 5, 1) + 0.25; // 06:00
    // A date value of 0 means there is no date, and even an explicit picture then gives an empty
    // text.
    EXPECT_EQ(Ordinary("DATE \\@ \"yyyy-MM-dd\"", kFieldTypeDate).FormatDateTime(kEnglishUS, 0), u"");
    EXPECT_EQ(Ordinary("DATE \\@ \"yyyy-MM-dd\"", kFieldTypeDate).FormatDateTime(kEnglishUS, may1),
              u"2024-05-01");
    EXPECT_EQ(Ordinary("DATE \\@ \"d MMMM\" \\* Upper", kFieldTypeDate).FormatDateTime(kEnglishUS, may1),
              u"1 MAY");

    std::vector<std::pair<int32_t, bool>> asked;
    // Replaces the source of default pictures. The lambda records which language and which kind of
    // format was asked for, and it offers two pictures to show that the first is taken.
    SetFieldDateFormats([&asked](int32_t language, bool time) {
        asked.emplace_back(language, time);
        return std::vector<std::string>{time ? "HH" : "yyyy", "unused"};
    });
    EXPECT_EQ(Ordinary("DATE", kFieldTypeDate).FormatDateTime(kEnglishUS, may1), u"2024");
    EXPECT_EQ(Ordinary("TIME", kFieldTypeTime).FormatDateTime(kEnglishUS, may1), u"06");
    // Two entries mean one request per formatted field, with the time flag following the field
    // type.
    EXPECT_EQ(asked, (std::vector<std::pair<int32_t, bool>>{{kEnglishUS, false}, {kEnglishUS, true}}));
    // The installed lambda refers to the local vector asked, so it has to be removed before the
    // test returns. The check after it shows that a field without a picture still gives text when
    // no such function is set.
    SetFieldDateFormats(nullptr);
    EXPECT_FALSE(Ordinary("DATE", kFieldTypeDate).FormatDateTime(kEnglishUS, may1).empty());
}

namespace {

// Notes and bookmarks in a table, with a marks index made of fixed ranges.
class FieldTableTest : public ::testing::Test {
protected:
    // The order of the Add calls matters: it gives the handles 1 to 5, and the sorting test
    // addresses the fields by those numbers.
    void SetUp() override {
        auto note = MakeField(kFieldNote, 0, "");
        note->Endnote = 1;
        m_endnote = m_fields.Add(std::move(note));
        m_footnote = m_fields.Add(MakeField(kFieldNote, 0, ""));
        m_reference = AddReference(m_footnote);
        m_endReference = AddReference(m_endnote);
        m_bookmark = m_fields.Add(MakeField(kFieldBookmark, 0, "NoteMark"));
        // A mark without a range reports false and leaves the output untouched. The lambdas hold
        // this, which is valid as long as the fixture lives.
        m_marks.MarkRange = [this](TObjectHandle mark, TFragment& range) {
            auto it = m_ranges.find(mark);
            if (it == m_ranges.end())
                return false;
            range = it->second;
            return true;
        };
        // The kind must match because a bookmark usually covers the same position as the reference
        // being looked for. The map is walked in handle order, so the lowest handle wins on
        // overlap. Handles in m_ranges must exist in the table, since the result of Get is used at
        // once.
        m_marks.MarkAtPosition = [this](const TTextPos& pos, int32_t kind) {
            for (const auto& [handle, range] : m_ranges)
                if (m_fields.Get(handle)->Kind == kind && IsPosInFragment(pos, range))
                    return handle;
            return kNoObject;
        };
    }

    // The link in Note is what later tells a footnote reference from an endnote reference.
    TObjectHandle AddReference(TObjectHandle note) {
        auto reference = MakeField(kFieldNoteReference, 0, "");
        reference->Note = note;
        reference->Automatic = 1;
        return m_fields.Add(std::move(reference));
    }

    // Covers part of one paragraph, with the end exclusive. A second call for the same mark
    // replaces its range, which lets the test move the bookmark from row to row.
    void SetRange(TObjectHandle mark, int32_t par, int32_t start, int32_t end) {
        TFragment range;
        MakeFragment(par, start, par, end, range);
        m_ranges[mark] = range;
    }

    TFieldTable m_fields;
    TMarkServices m_marks;
    std::map<TObjectHandle, TFragment> m_ranges;
    TObjectHandle m_endnote = 0, m_footnote = 0, m_reference = 0, m_endReference = 0, m_bookmark = 0;
};

} // namespace

TEST_F(FieldTableTest, FindsTheReferencedNote) {
    const TField noteRef = Ordinary("NOTEREF NoteMark \\h", kFieldTypeNoteRef);
    SetRange(m_reference, 2, 5, 6);
    struct Case { int32_t Start, End; TObjectHandle Expected; const char* Why; };
    // The reference takes up the single position 5 of paragraph 2. The bookmark range 1 to 6 still
    // contains it, while 1 to 5 stops just before it.
    for (const Case& c : std::vector<Case>{{5, 9, m_reference, "reference at the start"},
                                           {1, 6, m_reference, "reference at the last character"},
                                           {1, 5, kNoObject, "reference just behind the range"},
                                           {7, 7, kNoObject, "empty range elsewhere"}}) {
        SCOPED_TRACE(c.Why);
        SetRange(m_bookmark, 2, c.Start, c.End);
        EXPECT_EQ(noteRef.FindReferencedNote(m_fields, m_marks), c.Expected);
    }
    EXPECT_EQ(Ordinary("NOTEREF Missing", kFieldTypeNoteRef).FindReferencedNote(m_fields, m_marks),
              kNoObject);
    EXPECT_EQ(Ordinary("NOTEREF NoteMark", kFieldTypeNoteRef).FindReferencedNote(m_fields, {}), kNoObject)
        << "without a marks index nothing is found";
}

TEST_F(FieldTableTest, NoteNumberTextFollowsTheSectionFormat) {
    TNoteNumberFormats section;
    section.Footnote = kFormatSymbols;
    section.Endnote = kFormatLowerRoman;
    TField& footRef = *m_fields.Get(m_reference);
    // The return value tells whether the text changed, so the first call reports true and the
    // identical second one false. Number 6 in the symbol format gives two daggers.
    EXPECT_TRUE(footRef.UpdateNoteNumberText(section, 6, m_fields));
    EXPECT_EQ(footRef.NumberText, "\x86\x86");
    EXPECT_FALSE(footRef.UpdateNoteNumberText(section, 6, m_fields)) << "unchanged text";
    TField& endRef = *m_fields.Get(m_endReference);
    // The endnote format is used because the note behind this reference has Endnote set; 4 in
    // lower roman is "iv".
    EXPECT_TRUE(endRef.UpdateNoteNumberText(section, 4, m_fields));
    EXPECT_EQ(endRef.NumberText, "iv");
    EXPECT_EQ(endRef.Number, 4);
    TField& bookmark = *m_fields.Get(m_bookmark);
    // A field that is no note reference is refused before anything is stored, so its number stays
    // 0.
    EXPECT_FALSE(bookmark.UpdateNoteNumberText(section, 4, m_fields));
    EXPECT_EQ(bookmark.Number, 0);
}

TEST_F(FieldTableTest, SortsInfoAndHandles) {
    // The pairs go to handles 1 to 5 in turn. Handles 1 and 4 both start at paragraph 3, offset 1,
    // and keep their handle order, which gives 5, 3, 2, 1, 4.
    const std::vector<std::pair<int32_t, int32_t>> starts{{3, 1}, {1, 9}, {1, 2}, {3, 1}, {0, 0}};
    TObjectHandle h = 1;
    for (const auto& [par, offset] : starts) {
        m_fields.Get(h)->StartPar = par;
        m_fields.Get(h)->StartOffset = offset;
        ++h;
    }
    EXPECT_EQ(m_fields.SortedByStart(), (std::vector<TObjectHandle>{5, 3, 2, 1, 4}));
    // Removing a field leaves the other handles valid and does not renumber them; the freed one
    // yields a null pointer, like 0 and a number far beyond the table.
    m_fields.Remove(2);
    EXPECT_EQ(m_fields.SortedByStart(), (std::vector<TObjectHandle>{5, 3, 1, 4}));
    EXPECT_EQ(m_fields.Get(2), nullptr);
    EXPECT_EQ(m_fields.Get(0), nullptr);
    EXPECT_EQ(m_fields.Get(0xFFFFFFFF), nullptr);

    const TFieldInfo reference = m_fields.Info(m_reference);
    EXPECT_EQ(reference.Kind, kFieldNoteReference);
    EXPECT_TRUE(reference.AutoNumbered);
    // An unknown handle yields a default description instead of an error, so a caller cannot tell
    // it from an ordinary field of type 0 by these values.
    const TFieldInfo unknown = m_fields.Info(12345);
    EXPECT_EQ(unknown.Kind, kFieldOrdinary);
    EXPECT_EQ(unknown.Type, 0);
    EXPECT_EQ(m_fields.FindBookmark("NoteMark"), m_bookmark);
    EXPECT_EQ(m_fields.FindBookmark("notemark"), m_bookmark) << "names compare without regard to case";
}

TEST(FieldTableOfDocumentTest, ParagraphsAskTheirDocumentsFields) {
    TDoc doc(THeadless::Yes);
    auto reference = std::make_unique<TField>();
    reference->Kind = kFieldNoteReference;
    reference->Automatic = 1;
    reference->NumberText = "3";
    const TObjectHandle referenceHandle = doc.Fields.Add(std::move(reference));
    auto mark = std::make_unique<TField>();
    mark->Kind = kFieldNoteMark;
    const TObjectHandle markHandle = doc.Fields.Add(std::move(mark));
    auto bookmark = std::make_unique<TField>();
    bookmark->Kind = kFieldBookmark;
    const TObjectHandle bookmarkHandle = doc.Fields.Add(std::move(bookmark));

    TPar par(&doc);
    // The start and end items carry the same mark handle and enclose one character. The handle is
    // written as a single byte, which works because a new document hands out small numbers.
    const uint8_t stream[] = {0, kItemRangeStart, 0, static_cast<uint8_t>(markHandle), 0, 0, 0, 1,
                              'x',
                              0, kItemRangeEnd, 0, static_cast<uint8_t>(markHandle), 0, 0, 0, 1};
    par.SetStream(stream, sizeof stream);
    // The paragraph finds the mark handle in its own stream and the field in the table of its
    // document, then the text "3" is copied from the reference to the mark. The result is true
    // only when the text changed.
    EXPECT_TRUE(par.SyncNoteMarkText(referenceHandle));
    EXPECT_EQ(doc.Fields.Get(markHandle)->NumberText, "3");
    EXPECT_FALSE(par.SyncNoteMarkText(referenceHandle)) << "already in step";
    EXPECT_FALSE(doc.Fields.SyncNoteMark(referenceHandle, bookmarkHandle)) << "a bookmark is no note mark";
    // Uses the same stream as before, so the missing document is the sole difference and the
    // reason for the false result.
    TPar loose(nullptr);
    loose.SetStream(stream, sizeof stream);
    EXPECT_FALSE(loose.SyncNoteMarkText(referenceHandle)) << "a paragraph outside a document has no notes";
}
