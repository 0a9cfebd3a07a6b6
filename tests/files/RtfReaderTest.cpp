/*
 * Reads short RTF strings and compares the document that results with expected texts, formats and
 * section values. One helper flattens each paragraph's plain text into a printable string, another
 * lists the items of a paragraph's stream, so expectations can be written as plain values. Several
 * tests are tables of cases, where the reason given with a case is traced to name it when it
 * fails. The fixture sees to it that a tab manager exists while a test runs. The last test fills
 * the read context by hand and calls ReadRtf itself, because it needs another format than the
 * helper gives.
 */
#include "document/Document.h"
#include "document/ParStream.h"
#include "document/Sections.h"
#include "files/RtfReader.h"
#include "support/SharedServicesFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A copy of one stream item, which outlasts the walker's element. The defaulted comparison takes
// both members, so comparing vectors of it checks kinds, values, order and count.
struct TItem {
    uint8_t Kind;
    uint32_t Value;
    bool operator==(const TItem&) const = default;
};

class RtfReaderTest : public SharedServicesTest {
protected:
    // The tab manager is shared, so it is made only if none exists once the base class is set up,
    // and m_ownTabManager remembers who must free it. TearDown goes in reverse: our manager first,
    // then the shared services.
    void SetUp() override {
        SharedServicesTest::SetUp();
        m_ownTabManager = !TabManager();
        if (m_ownTabManager)
            CreateTabManager();
    }
    void TearDown() override {
        if (m_ownTabManager)
            FreeTabManager();
        SharedServicesTest::TearDown();
    }
    bool m_ownTabManager = false;

    // trusted is handed on to the reader and is off by default; the clipstore test shows the
    // difference it makes.
    std::unique_ptr<TDoc> Read(const std::string& rtf, bool trusted = false) {
        auto doc = std::make_unique<TDoc>(THeadless::Yes);
        EXPECT_TRUE(ReadRtfFromMemory(*doc, rtf.data(), rtf.size(), trusted));
        return doc;
    }

    // Each paragraph's plain text; the special codes show as "<n>".
    static std::vector<std::string> Texts(const TDoc& doc) {
        std::vector<std::string> texts;
        for (int32_t i = 0; i < doc.ParCount(); ++i) {
            const TPar& par = doc.Par(i);
            std::string text;
            for (int32_t k = 0; k < par.CharCount(); ++k) {
                // The byte must be unsigned: as a signed char 0xE9 would be negative and be shown
                // as a code instead of a letter.
                const uint8_t c = par.PlainText().Data()[k];
                if (c < 32)
                    text += "<" + std::to_string(c) + ">";
                else
                    text += static_cast<char>(c);
            }
            texts.push_back(text);
        }
        return texts;
    }

    // The default kind of -1 takes items of every kind. The parameter is an int so that -1 cannot
    // be mistaken for a real kind, which lies in 0 to 255.
    static std::vector<TItem> Items(const TPar& par, int kind = -1) {
        std::vector<TItem> items;
        TStreamWalker walker(par.Stream);
        TStreamElement e;
        while (walker.Next(e))
            if (e.IsItem && (kind < 0 || e.Kind == kind))
                items.push_back({e.Kind, e.Value});
        return items;
    }
};

using TTexts = std::vector<std::string>;

} // namespace

TEST_F(RtfReaderTest, TextAndParagraphs) {
    // Expected holds one string for each paragraph, with codes as Texts shows them. The last
    // paragraph has no <2>, since nothing ended it: "one\par two" gives "one<2>" and "two".
    struct Case {
        std::string Rtf;
        TTexts Expected;
        const char* Why;
    };
    for (const Case& c : std::vector<Case>{
             {"{\\rtf1 one\\par two}", {"one<2>", "two"}, "par ends a paragraph"},
             {"{\\rtf1 one\\\r\ntwo\\\ntri}", {"one<2>", "two<2>", "tri"},
              "a backslash before CR or LF is a par; the LF after it is a bare line end"},
             {"{\\rtf1 a\r\nb}", {"ab"}, "bare line ends do nothing"},
             {"{\\rtf1 a\tb\x96\x97\xA0}", {"a<9>b<15><14><12>"}, "raw tab, dashes, no-break space"},
             {"{\\rtf1 \\'7b\\'e9\\'09x}", {"\xE9<9>x"}, "escaped brace dropped, 0xE9 kept, escaped tab"},
             {"{\\rtf1 a\\-b\\_c\\~d}", {"a<16>b<13>c<12>d"}, "hyphen and space symbols"},
             {"{\\rtf1{\\fonttbl{\\f0\\fcharset128 MS Gothic;}}\\f0 \\'96\\'7b\\'83\\'5c\x96\x97}",
              {"\x96{\x83\\\x96\x97"},
              "in a double-byte font escaped braces and backslashes, dashes and spaces are character bytes"},
             {"{\\rtf1 \\\\\\{\\}}", {"\\{}"}, "escaped specials"},
             {"{\\rtf1 {\\*\\unknownword skipped}kept}", {"kept"}, "unknown starred group skipped"},
             {"{\\rtf1 {\\unknownword kept}}", {"kept"}, "unknown plain word ignored"},
             {"{\\rtf1 {\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red1;}text}", {"text"}, "tables are not text"},
             {"{\\rtf1 \\u233?x}", {"\xE9x"}, "unicode with one fallback"},
             {"{\\rtf1 \\uc0\\u233 x}", {"\xE9x"}, "uc 0 skips nothing"},
             {"{\\rtf1 \\uc2\\u233\\'e9\\'e9x}", {"\xE9x"}, "two escapes as fallback"},
             {"{\\rtf1 {\\u233}x}", {"\xE9x"}, "fallback stops at the group end"},
             {"{\\rtf1 \\u-3913?}", {"<18>"}, "negative parameter: a 16-bit character"},
             {"{\\rtf1 a\\line b\\tab c\\emdash\\endash\\page\\column}", {"a<7>b<9>c<14><15><8><6>"},
              "break words"},
             {"{\\rtf1 a\\enspace b\\emspace c\\qmspace d{\\*\\x \\emspace}}", {"a<19>b<20>c<21>d"},
              "wide space words, not in skipped text"},
             {"{\\rtf1 a\\enspace b\\emspace c\\qmspace d}", {"a<19>b<20>c<21>d"}, "wide space words"},
             {"{\\rtf1 \\bullet\\lquote\\rquote\\ldblquote\\rdblquote}", {"\x95\x91\x92\x93\x94"}, "quote words"},
             {"{\\rtf1 a{\\deleted gone{\\b more}}b}", {"ab"}, "deleted text to its group end"},
             {"{\\rtf1 \\trowd\\cellx1\\cellx2\\cellx3 a\\cell b\\cell c\\cell\\row "
              "\\trowd\\cellx1\\cellx2\\cellx3 d\\cell e\\cell f\\cell\\row}",
              {"a<2>", "b<2>", "c<2>", "<2>", "d<2>", "e<2>", "f<2>", "<2>", ""},
              "two rows of three cells end eight paragraphs"},
             {"{\\rtf1 a\\bin3 {}}b}", {"ab"}, "binary data cannot close a group"},
             {"{\\rtf1 {\\pict\\bin4 }}{x}tail}", {"tail"}, "binary data in a skipped group"},
             {"{\\rtf1 {\\field{\\*\\fldinst HYPERLINK x}{\\fldrslt link}}}", {"link"},
              "a field shows its result"},
             {"{\\rtf1 unbalanced {\\b text", {"unbalanced text"}, "ends where the data ends"},
             {"junk{\\rtf1 x}", {"x"}, "bytes before the first brace"},
             {"{\\rtf1 \\", {""}, "a lone backslash at the end"},
             {"{\\rtf1 \\'4", {"4"}, "a cut escape at the end: its digit is text"},
         }) {
        SCOPED_TRACE(c.Why);
        auto doc = Read(c.Rtf);
        // Whole lists are compared, so a paragraph too many or too few fails as well as a wrong
        // text.
        EXPECT_EQ(Texts(*doc), c.Expected);
    }
}

// Each paragraph starts with room for about what the one before took; one
// far longer or shorter than that must come out whole all the same, and a
// finished paragraph keeps no growth room.
TEST_F(RtfReaderTest, ParagraphsOfChangingLengthReadWholeAndHoldNoSpareRoom) {
    const std::string longText(3000, 'x');
    // The text lengths are 1, 3000, 3, 6001, 0 and 1 characters, so room guessed from the
    // paragraph before is far too small twice and far too large twice.
    const std::vector<std::string> bodies = {"a", longText, "b\\tab c", longText + "\\b y\\b0 " + longText, "", "d"};
    std::string rtf = "{\\rtf1 ";
    TTexts expected;
    for (size_t i = 0; i < bodies.size(); ++i) {
        rtf += bodies[i] + "\\par ";
        // Bodies 2 and 3 hold control words and need their text spelled out: tab becomes <9>,
        // while "\b " and "\b0 " vanish with the blank that ends each word, leaving the y between
        // the long runs.
        expected.push_back(i == 1 ? longText + "<2>"
                           : i == 2 ? "b<9>c<2>"
                           : i == 3 ? longText + "y" + longText + "<2>"
                                    : bodies[i] + "<2>");
    }
    rtf += "}";
    auto doc = Read(rtf);
    // The last par opens one more paragraph, which stays empty.
    expected.push_back("");
    EXPECT_EQ(Texts(*doc), expected);
    // That open paragraph is left out, as the rule about spare room is for finished ones.
    for (int32_t i = 0; i + 1 < doc->ParCount(); ++i) {
        SCOPED_TRACE(i);
        const TPar& par = doc->Par(i);
        // Stream and plain text are separate buffers, and each must be trimmed to its size.
        EXPECT_EQ(par.Stream.Capacity(), par.Stream.Size());
        EXPECT_EQ(par.PlainText().Capacity(), par.CharCount());
    }
}

TEST_F(RtfReaderTest, MacTextReadsAsWindowsText) {
    // Wide lists the 16-bit characters in order. Each one stands as <18> in Expected, so the two
    // must agree in number.
    struct Case {
        std::string Rtf;
        std::string Expected;
        std::vector<TItem> Wide;
        const char* Why;
    };
    // Some literals are cut in two because a hex escape in C++ takes in all hex digits that
    // follow: without the cut, the a of "as" would become part of \x91. Raw and escaped bytes must
    // give the same result, as with 0xD0 and \'d0, which both become <15>.
    for (const Case& c : std::vector<Case>{
             {"{\\rtf1\\mac \\'d4as is\\'d5}", "\x91" "as is\x92", {}, "escaped curly quotes (once read as \"\xD4" "as is\xD5\")"},
             {"{\\rtf1\\mac \xD2q\xD3\xC9\xA5\xAA\x8E}", "\x93q\x94\x85\x95\x99\xE9", {}, "raw bytes"},
             {"{\\rtf1\\mac a\xD0\xD1\xCA\\'d0\\'ca}", "a<15><14><12><15><12>",
              {}, "dashes and the no-break space become special characters, raw or escaped"},
             {"{\\rtf1\\mac \xB0x\\'b9\\'f0}", "<18>x<18><18>",
              {{kItemWideChar, 0x221E}, {kItemWideChar, 0x03C0}, {kItemWideChar, 0xF8FF}},
              "characters 1252 lacks are 16-bit characters"},
             {"{\\rtf1 \\'d4x\xD5}", "\xD4x\xD5", {}, "without mac the bytes stand"},
         }) {
        SCOPED_TRACE(c.Why);
        auto doc = Read(c.Rtf);
        EXPECT_EQ(Texts(*doc), TTexts{c.Expected});
        EXPECT_EQ(Items(doc->Par(0), kItemWideChar), c.Wide);
    }
}

TEST_F(RtfReaderTest, GroupEndRestoresCharacterFormat) {
    auto doc = Read("{\\rtf1 a{\\b b}c}");
    const TPar& par = doc->Par(0);
    // The stream stores changes, not ranges: bold 1 comes before b, and the end of the group adds
    // bold 0 before c. Without that second item c would be bold too.
    EXPECT_EQ(Items(par, kCharBold), (std::vector<TItem>{{kCharBold, 1}, {kCharBold, 0}}));
    EXPECT_EQ(Texts(*doc), (TTexts{"abc"}));
}

TEST_F(RtfReaderTest, CharacterWords) {
    // Slot is the item kind to look at, and Values must be all items of that kind in order. An
    // empty list means that the words add none.
    struct Case {
        std::string Words;
        int Slot;
        std::vector<uint32_t> Values;
        const char* Why;
    };
    // Out-of-range values are dropped, not clamped: of sizes 1, 2001, 2 and 2000 the last two
    // stay. Offsets are halved towards zero, so up5 gives 2 and dn5 gives -2, stored as unsigned.
    // expnd counts quarter points, 4 x 5 = 20 twips, while expndtw is in twips already. lang9 has
    // no sublanguage and gets the default one: 1024 + 9 = 1033.
    for (const Case& c : std::vector<Case>{
             {"\\fs1\\fs2001\\fs2\\fs2000", kCharSize, {2, 2000}, "size range"},
             {"\\b\\b", kCharBold, {1}, "an on/off word that changes nothing adds no item"},
             {"\\b0", kCharBold, {}, "already off"},
             {"\\cf0\\cf0", kCharColor, {0xFF000000u, 0xFF000000u}, "other words add an item each time"},
             {"\\cf5", kCharColor, {0xFF000000u}, "beyond the colour table: automatic"},
             {"\\up5", kCharVerticalOffset, {2}, "up in half-points"},
             {"\\dn5", kCharVerticalOffset, {static_cast<uint32_t>(-2)}, "down"},
             {"\\dn-5", kCharVerticalOffset, {2}, "down by a negative"},
             {"\\striked", kCharDoubleStrikeout, {0}, "bare striked switches off"},
             {"\\striked1", kCharDoubleStrikeout, {1}, "striked on"},
             {"\\ul\\ul0\\uldb\\ulthldash", kCharUnderline, {1, 0, 3, 55}, "underlines"},
             {"\\super\\sub\\nosupersub", kCharScript, {1, 2, 0}, "script"},
             {"\\charscalex0\\charscalex601\\charscalex50", kCharScale, {50}, "scale range"},
             {"\\expnd4\\expndtw-7", kCharSpacing, {20, static_cast<uint32_t>(-7)}, "spacing"},
             {"\\lang9", kCharLanguage, {1033}, "bare primary language"},
             {"\\fs99999999999", kCharSize, {}, "a saturated size is out of range"},
         }) {
        SCOPED_TRACE(c.Why);
        auto doc = Read("{\\rtf1 " + c.Words + " x}");
        std::vector<uint32_t> values;
        for (const TItem& item : Items(doc->Par(0), c.Slot))
            values.push_back(item.Value);
        EXPECT_EQ(values, c.Values);
    }
}

TEST_F(RtfReaderTest, ParagraphWords) {
    // Value is what the paragraph's format slot holds after all the words, so a case with several
    // words checks their joint effect.
    struct Case {
        std::string Words;
        int Slot;
        int32_t Value;
        const char* Why;
    };
    // Unlike the character words, values out of range are replaced here: outline level 12 becomes
    // 9, list level 20 becomes 8 and an indent of 99999999 becomes 31680. The value 240 for single
    // spacing is in twips, 12 points.
    for (const Case& c : std::vector<Case>{
             {"\\sl0", kParLineSpacing, 240, "sl 0 is single"},
             {"\\sl1000", kParLineSpacing, 240, "sl 1000 is single"},
             {"\\sl-300\\slmult1", kParLineSpacingMultiple, 0, "exact spacing is never multiple"},
             {"\\sl360\\slmult1", kParLineSpacingMultiple, 1, "multiple"},
             {"\\outlinelevel12", kParOutlineLevel, 9, "outline level out of range"},
             {"\\outlinelevel3", kParOutlineLevel, 3, "outline level"},
             {"\\ilvl20", kParListLevel, 8, "list level clamped"},
             {"\\qc", kParAlignment, 1, "centred"},
             {"\\qj\\pard", kParAlignment, 0, "pard resets"},
             {"\\li-360\\fi720", kParLeftIndent, -360, "left indent"},
             {"\\li99999999", kParLeftIndent, 31680, "lengths are clamped"},
             {"\\sbauto1", kParSpaceBefore, kAutoParSpace, "automatic spacing"},
             {"\\sbauto0", kParSpaceBefore, 0, "explicit spacing after none"},
             {"\\hyphpar0", kParNoHyphenation, 1, "no hyphenation"},
             {"\\keepn\\keep\\pagebb", kParPageBreakBefore, 1, "page break before"},
         }) {
        SCOPED_TRACE(c.Why);
        auto doc = Read("{\\rtf1 " + c.Words + " x}");
        EXPECT_EQ(doc->Par(0).Format[c.Slot], c.Value);
    }
}

TEST_F(RtfReaderTest, ParagraphFormatCarriesOverAndGroupsTakeItBack) {
    // The right alignment lives in the group around c. The group closes before the par that ends
    // paragraph 1, so that paragraph finishes centred.
    auto doc = Read("{\\rtf1 \\qc a\\par b{\\qr c}\\par d}");
    ASSERT_EQ(doc->ParCount(), 3);
    EXPECT_EQ(doc->Par(1).Format[kParAlignment], 1) << "the next paragraph takes the format";
    EXPECT_EQ(doc->Par(2).Format[kParAlignment], 1);
}

// Some writers put every cell, and every row, in a group of its own with a
// "par" before the "cell": the paragraph the "par" opens ends at the "cell"
// and must take back the format of before the group, not keep the cell's.
TEST_F(RtfReaderTest, CellsInGroupsOfTheirOwnKeepTheirTextAndFormat) {
    // The par after "right" ends paragraph 0 inside the inner group. Closing that group brings the
    // alignment back to 0, and the cell word then ends paragraph 1, which is empty. "mid" makes
    // paragraphs 2 and 3 in the same way, the row ends 4, "after" is 5, and its par opens the
    // empty 6.
    auto doc = Read("{\\rtf1 {\\trowd\\cellx2000\\cellx4000\\intbl"
                    "{{\\pard\\intbl\\qr right\\par}\\cell}{{\\pard\\intbl\\qc mid\\par}\\cell}"
                    "\\intbl\\row}{\\pard after\\par}}");
    EXPECT_EQ(Texts(*doc), (std::vector<std::string>{"right<2>", "<2>", "mid<2>", "<2>", "<2>", "after<2>", ""}));
    ASSERT_EQ(doc->ParCount(), 7);
    EXPECT_EQ(doc->Par(0).Format[kParAlignment], 2) << "right-aligned";
    EXPECT_EQ(doc->Par(1).Format[kParAlignment], 0) << "the cell end takes back the group's format";
    EXPECT_EQ(doc->Par(2).Format[kParAlignment], 1) << "centred";
    EXPECT_EQ(doc->Par(3).Format[kParAlignment], 0);
    EXPECT_EQ(doc->Par(5).Format[kParAlignment], 0);
}

TEST_F(RtfReaderTest, CharacterFormatCarriesIntoTheNextParagraph) {
    auto doc = Read("{\\rtf1 \\b a\\par b}");
    // The word b is given once, in the first paragraph. The second paragraph's stream must still
    // begin bold by an item of its own, as nothing in it says so otherwise.
    EXPECT_EQ(Items(doc->Par(1), kCharBold), (std::vector<TItem>{{kCharBold, 1}}));
}

TEST_F(RtfReaderTest, TabStops) {
    // tqr and tldot describe the next stop and are used up by tx2000. jclisttab marks the stop at
    // 500, which is dropped together with its mark, so 3000 is a plain left stop; tb4000 makes a
    // bar.
    auto doc = Read("{\\rtf1 \\tqr\\tldot\\tx2000\\jclisttab\\tx500\\tx3000\\tb4000 a}");
    // The paragraph holds just a handle; the stops are in the shared tab manager, which is why the
    // fixture must provide one.
    const TTabTable* tabs = TabManager()->Table(doc->Par(0).Format[kParTabTable]);
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->Count(), 3) << "the list tab stop is not kept";
    EXPECT_EQ(tabs->Stop(0), PackTabStop(2000, kTabRight, kLeaderDots));
    EXPECT_EQ(tabs->Stop(1), PackTabStop(3000, kTabLeft, kLeaderNone)) << "the pending kind is reset";
    EXPECT_EQ(tabs->Stop(2), PackTabStop(4000, kTabBar, kLeaderNone));
}

TEST_F(RtfReaderTest, Sections) {
    // The width of 10000 is set in the first section and must outlast sectd in the second. cols100
    // is held to 64. colno9 goes beyond the two columns and is held to the last, index 1, and
    // giving it a width of its own ends equal widths.
    auto doc = Read("{\\rtf1 \\paperw10000\\cols100 a\\sect\\sectd\\sbknone\\cols2\\colno9\\colw3000 b}");
    doc->RebuildSectionRanges();
    ASSERT_EQ(doc->SectionCount(), 2);
    const TSection& first = *doc->SectionRanges()[0];
    const TSection& second = *doc->SectionRanges()[1];
    EXPECT_EQ(first.Format.ColumnCount, 64);
    // sbknone is written in the second section but is kept with the first: a section stores the
    // break that follows it.
    EXPECT_EQ(first.Format.BreakKind, kBreakContinuous) << "sbk sets the break before the section";
    EXPECT_EQ(second.PageParams.PageWidth, 10000) << "sectd keeps the first section's page";
    EXPECT_EQ(second.Format.Columns[1].Width, 3000) << "colno 9 addresses column 2";
    EXPECT_EQ(second.Format.EqualWidth, 0);
    // The code <3> is the section end, which takes the place of a paragraph end.
    EXPECT_EQ(Texts(*doc), (TTexts{"a<3>", "b"}));
}

TEST_F(RtfReaderTest, SectionWordsInTheFirstSection) {
    // No section stands before this one to hold the break that sbknone asks for. The note start
    // numbers are clamped at both ends: 0 becomes 1 and 99999 becomes 16383.
    auto doc = Read("{\\rtf1 \\sbknone\\landscape\\titlepg\\pgnstarts5\\ftnstart0\\aftnstart99999 a}");
    const TSection& section = doc->FinalSection();
    EXPECT_EQ(section.Format.BreakKind, kBreakNextPage) << "sbknone in the first section changes nothing";
    EXPECT_EQ(section.PageParams.Orientation, 1);
    EXPECT_EQ(section.PageParams.DifferentFirstPage, 1);
    EXPECT_EQ(section.PageNumberStart, 5);
    EXPECT_EQ(section.Footnotes.StartNumber, 1);
    EXPECT_EQ(section.Endnotes.StartNumber, 16383);
}

TEST_F(RtfReaderTest, DocumentWords) {
    // A default tab width of 0 is replaced by 720 twips, half an inch, and a scale of 5000 is
    // brought down to kMaxZoom.
    auto doc = Read("{\\rtf1 \\deftab0\\viewzk2\\viewscale5000\\hyphauto a}");
    EXPECT_EQ(doc->DefaultTabWidth, 720);
    EXPECT_EQ(doc->ZoomKind, kZoomPageWidth);
    EXPECT_EQ(doc->Zoom, kMaxZoom);
    EXPECT_EQ(doc->AutoHyphenation, 1);
}

TEST_F(RtfReaderTest, PrivateWordsOnlyWhenTheProgramAsks) {
    // The temporary document lives to the end of the full expression, long enough for its flag to
    // be read.
    EXPECT_FALSE(Read("{\\rtf1\\clipstore a}")->Flag(kFlagIsClipStore));
    EXPECT_TRUE(Read("{\\rtf1\\clipstore a}", true)->Flag(kFlagIsClipStore));
}

TEST_F(RtfReaderTest, DeepNestingEndsCleanly) {
    // The three inputs leave all groups open, close them again with text after them, or put a
    // unicode character at the bottom, whose missing fallback meets a group end at once. Read also
    // expects success, so nesting too deep is no error.
    for (const std::string& rtf : {"{\\rtf1 " + std::string(100000, '{') + "x",
                                   "{\\rtf1 " + std::string(100000, '{') + "x" + std::string(100000, '}') + "y}",
                                   "{\\rtf1 " + std::string(50000, '{') + "\\u233" + std::string(50000, '}')}) {
        auto doc = Read(rtf);
        // How much text is kept beyond the limit is left open; the document must still have a
        // paragraph.
        EXPECT_GE(doc->ParCount(), 1);
    }
    auto doc = Read("{\\rtf1 " + std::string(100, '{') + "x" + std::string(100, '}') + "y}");
    EXPECT_EQ(Texts(*doc), (TTexts{"xy"})) << "nesting below the limit is read";
}

TEST_F(RtfReaderTest, EncryptedBodyStartsAtByte42) {
    // The 42 bytes in front are opening braces, so a reader that began at byte 0 would take them
    // for groups.
    const std::string rtf = std::string(42, '{') + "{\\rtf1 body}";
    auto doc = std::make_unique<TDoc>(THeadless::Yes);
    // Buffer points to bytes that may be written to, so it gets a copy that is not const and that
    // must outlive the call to ReadRtf.
    std::string bytes = rtf;
    TRtfReadContext context;
    context.Doc = doc.get();
    context.Format = 4;
    context.Buffer = reinterpret_cast<uint8_t*>(bytes.data());
    context.BufferLength = static_cast<int32_t>(bytes.size());
    // Stream and plain text are emptied together, because the plain text must match what the
    // stream gives. The reader then fills this paragraph through CurrentPar, and Texts finds the
    // body in it.
    doc->Par(0).Stream.Clear();
    doc->Par(0).MutablePlainText().Clear();
    context.CurrentPar = &doc->Par(0);
    EXPECT_TRUE(ReadRtf(context));
    EXPECT_EQ(Texts(*doc), (TTexts{"body"}));
}
