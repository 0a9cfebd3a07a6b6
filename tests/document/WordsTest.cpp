/*
 * Checks how a document finds words, links, sentences and story ranges at a character offset. Byte
 * helpers turn text and format items into a paragraph stream, Fill adds the paragraph end and
 * loads it, and many case strings carry their expected offsets as marks that Parse strips out.
 * Tables mostly load a new headless document for each row, while tests about several paragraphs or
 * stories build them in the fixture's own document. Fonts, options and word services are shared by
 * the whole process, so the fixture sets them up before a test and clears them after it.
 */
#include "document/Words.h"

#include "document/Document.h"
#include "foundation/drawing/FontManager.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/text/CharTables.h"
#include "foundation/text/CodePages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using TBytes = std::vector<uint8_t>;

constexpr int32_t kEnglishUS = 1033;
constexpr int32_t kSpanish = 3082;

// An item is eight bytes: 0, the kind, 0, the value with its lowest byte first, and 1. The value
// 0xF0B7 thus becomes B7 F0 00 00 between the second zero and the closing 1.
TBytes Item(uint8_t kind, uint32_t value) {
    return {0, kind, 0, static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
            static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24), 1};
}

// Stream bytes for a text in which the codes below 32 stand for their
// special characters; 18 is a private-use 16-bit character (a bullet).
TBytes Text(const std::string& text) {
    TBytes bytes;
    for (char ch : text) {
        // Where char is signed, 0xE1 would be -31 and pass the test for codes below 32; the cast
        // keeps letters of 128 and more as text.
        const uint8_t c = static_cast<uint8_t>(ch);
        // The wide character code is itself below 32, so it has to be tested before the range.
        // Either way one byte of the case text becomes one character of the paragraph, which keeps
        // the offsets counted by Parse valid.
        TBytes part = c == kCodeWideChar ? Item(kItemWideChar, 0xF0B7)
                      : c < 32           ? Item(kItemSpecialChar, c)
                                         : TBytes{c};
        bytes.insert(bytes.end(), part.begin(), part.end());
    }
    return bytes;
}

TBytes Join(std::initializer_list<TBytes> parts) {
    TBytes all;
    for (const TBytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// A case text marks the starting position with "|" and an expected position
// with "^", or an expected range with "{" and "}"; the marks are no part of
// the paragraph.
struct TMarked {
    std::string Text;
    // A mark that does not occur leaves its field at -1, so a row must contain each mark that its
    // test reads.
    int32_t From = -1, At = -1, Open = -1, Close = -1;
};

TMarked Parse(const std::string& marked) {
    TMarked m;
    for (char c : marked) {
        // The offset counts only the characters kept so far. "one ^two|" gives the text "one two"
        // with At 4 and From 7. The five mark characters themselves can therefore not be part of a
        // case text, and a mark given twice keeps its last place.
        const int32_t here = static_cast<int32_t>(m.Text.size());
        if (c == '|') m.From = here;
        else if (c == '^') m.At = here;
        else if (c == '{') m.Open = here;
        else if (c == '}') m.Close = here;
        else m.Text += c;
    }
    return m;
}

class WordsTest : public testing::Test {
protected:
    int32_t m_symbolFont = -1;
    int32_t m_greekFont = -1;

    // Services and options are reset here as well as in TearDown, so a test does not depend on
    // what ran before it. The font manager has to be created before a font index can be asked for.
    void SetUp() override {
        BuildCharTables(kEnglishUS);
        InitDefaultFormats(kEnglishUS);
        ResetParServices();
        ResetWordServices();
        ResetOptionsHolder();
        // Real registry entries in the sets the text is read in: symbol and Greek.
        CreateFontManager();
        // Both indices serve as values of kCharFont items. The character set of the font decides
        // how a byte reads: 0xE1 is U+00E1 in the default font and U+03B1 in the Greek one.
        m_symbolFont = FontManager().FontIndex("Symbol", platform::kCharsetSymbol, TFontManager::TShortening::No);
        m_greekFont = FontManager().FontIndex("Liberation Sans", platform::kCharsetGreek, TFontManager::TShortening::No);
    }
    void TearDown() override {
        ResetParServices();
        ResetWordServices();
        ResetOptionsHolder();
        FreeFontManager();
    }

    // Each stream gets its paragraph end; paragraph 0 is the one the document
    // starts with.
    static void Fill(TPar& par, const TBytes& stream) {
        // The end mark counts as a character of the paragraph, so "one" has offsets 0 to 2, its
        // end mark at 3 and a count of 4.
        const TBytes withEnd = Join({stream, Item(kItemSpecialChar, kCodeParEnd)});
        par.SetStream(withEnd.data(), static_cast<int32_t>(withEnd.size()));
        par.Normalize();
    }
    // Appends a paragraph to the given story. The first text for the main story goes into the
    // paragraph the document already has; inserting it instead would leave an empty paragraph at
    // the front and shift the paragraph numbers the tests rely on. Paragraphs of other stories are
    // inserted without touching that state.
    void AddParagraph(const TBytes& stream, int story = kStoryMain) {
        const int32_t index = doc.StoryLastParagraph(story) + 1;
        if (story == kStoryMain && first) {
            first = false;
            Fill(doc.Par(0), stream);
            return;
        }
        Fill(doc.InsertParagraph(index, story), stream);
    }
    // The result is paragraph 0 whatever was added before, so this suits only the first main text
    // of a test.
    TPar& One(const std::string& text) {
        AddParagraph(Text(text));
        return doc.Par(0);
    }
    static TTextPos At(int32_t par, int32_t offset) { return TTextPos{par, offset, 0, 0}; }

    // The framework constructs the fixture before SetUp and destroys it after TearDown, so this
    // document outlives the font manager of its test. Text that refers to fonts can be filled in
    // only from the test body.
    TDoc doc{THeadless::Yes};
    bool first = true;
};

std::string SpanString(TDoc& doc, const TTextSpan& span) {
    const TPar& par = doc.Par(span.Pos.Par);
    // A span's offset and length are used directly as byte positions in the plain text. The bytes
    // are copied within this one expression, and a length of 0 gives an empty string.
    return std::string(reinterpret_cast<const char*>(par.PlainText().Data()) + span.Pos.Offset,
                       static_cast<size_t>(span.Length));
}

// --- Word moves -----------------------------------------------------------------

TEST_F(WordsTest, PrevWordStartWithinAParagraph) {
    struct Case { const char* Marked; const char* Why; };
    // Blanks before the position are skipped first, then one run of either letters or punctuation.
    // In "one, two" from 5, the blank at 4 and the comma at 3 are passed and the step ends at 3.
    // In "one    two  " from 12, the two blanks go and the word is followed back to 7.
    for (const Case& c : std::vector<Case>{
             {"one ^two|", "from the end of a word to its start"},
             {"^one |two", "over the blank to the word before"},
             {"one^, |two", "a comma after a word is a stop"},
             {"ab ^?!|", "a run of punctuation is one step"},
             {"don'^t|", "the apostrophe is no letter: the walk stops after it"},
             {"^don'|t", "and goes on from there"},
             {"well-^known|", "a hyphen ends the word"},
             {"a\x96^b|", "an en dash (150) is no delimiter, but no letter either"},
             {"one^.\x07..|", "a punctuation run stops right after passing a line break"},
             {"^a|", "one character before: to the start"},
             {"one    ^two  |", "blanks after the word are skipped"}}) {
        SCOPED_TRACE(c.Why);
        const TMarked m = Parse(c.Marked);
        // A new document for each row keeps one row's text out of the next; only the options,
        // services and fonts of the fixture are shared.
        TDoc fresh{THeadless::Yes};
        Fill(fresh.Par(0), Text(m.Text));
        TTextPos result;
        fresh.PrevWordStart(At(0, m.From), result);
        EXPECT_EQ(result.Par, 0);
        EXPECT_EQ(result.Offset, m.At) << c.Marked;
    }
}

TEST_F(WordsTest, NextWordStartWithinAParagraph) {
    struct Case { const char* Marked; const char* Why; };
    // Forwards the order is turned round: first the run at the position, then the blanks behind
    // it. The two rows with a line break differ in where it stands. From 3 in "one\x07two" it is
    // the first character and is passed, giving 4; from 4 in "one..\x07two" the full stop comes
    // first, and the step ends at 5 before the break.
    for (const Case& c : std::vector<Case>{
             {"|one ^two", "over the word and the blank"},
             {"one|, ^two", "punctuation, then the blank"},
             {"|don'^t", "stops after the apostrophe"},
             {"|well^-known", "stops at the hyphen"},
             {"one|\x07^two", "a break that comes first is passed"},
             {"one.|.^\x07two", "a break after punctuation ends the step before it"},
             {"|one   ^two", "all blanks are skipped"},
             {"one |   ^two", "from a blank"}}) {
        SCOPED_TRACE(c.Why);
        const TMarked m = Parse(c.Marked);
        TDoc fresh{THeadless::Yes};
        Fill(fresh.Par(0), Text(m.Text));
        TTextPos result;
        fresh.NextWordStart(At(0, m.From), result);
        EXPECT_EQ(result.Par, 0);
        EXPECT_EQ(result.Offset, m.At) << c.Marked;
    }
}

TEST_F(WordsTest, SymbolPositionsCountAsDelimiters) {
    // "one abcd" with "ab" in a symbol font.
    AddParagraph(Join({Text("one "), Item(kCharFont, m_symbolFont), Text("ab"), Item(kCharFont, 0),
                       Text("cd")}));
    // Font items take no offset, so "ab" is at 4 and 5 and "cd" at 6 and 7. The expectations below
    // build on this list, hence the assertion that stops the test if it differs.
    ASSERT_EQ(doc.Par(0).SymbolCharPositions(), (std::vector<int32_t>{4, 5}));
    TTextPos result;
    doc.PrevWordStart(At(0, 8), result);
    EXPECT_EQ(result.Offset, 6) << "the word ends at the symbol characters";
    doc.NextWordStart(At(0, 6), result);
    EXPECT_EQ(result.Offset, 8);
    // From 4 the two symbol characters are passed as one run although their bytes are the letters
    // "ab".
    doc.NextWordStart(At(0, 4), result);
    EXPECT_EQ(result.Offset, 6) << "symbol characters are passed like punctuation";
    TTextSpan span;
    doc.WordAt(At(0, 7), span);
    EXPECT_EQ(span.Pos.Offset, 6);
    EXPECT_EQ(span.Length, 2);
}

TEST_F(WordsTest, WordMovesCrossParagraphsOnlyWithinTheWalkRange) {
    // Paragraph 0 has its end mark at 3 and ends at 4; paragraph 1 begins with a blank, has its
    // end mark at 4 and ends at 5; paragraph 2 is the footnote.
    AddParagraph(Text("one"));
    AddParagraph(Text(" two"));
    AddParagraph(Text("note"), kStoryFootnotes);
    ASSERT_EQ(doc.ParCount(), 3);
    TTextPos result;

    doc.PrevWordStart(At(1, 0), result);
    EXPECT_EQ(result, At(0, 3)) << "onto the end mark of the paragraph before";
    doc.PrevWordStart(At(0, 0), result);
    EXPECT_EQ(result, At(0, 0)) << "the start of the story stays";
    doc.NextWordStart(At(0, 3), result);
    EXPECT_EQ(result, At(1, 0)) << "from an end mark to the next paragraph";
    // Offset 4 lies behind the end mark of paragraph 0, so the walk starts afresh in paragraph 1
    // and skips the blank there. From the mark itself, one step earlier, it stops at the start of
    // that paragraph without skipping the blank.
    doc.NextWordStart(At(0, 4), result);
    EXPECT_EQ(result, At(1, 1)) << "from a paragraph end the walk goes on in the next";
    doc.NextWordStart(At(1, 4), result);
    EXPECT_EQ(result, At(1, 5)) << "the last end mark of the story: to the paragraph end";
    doc.NextWordStart(At(1, 5), result);
    EXPECT_EQ(result, At(1, 5)) << "nothing moves at the end of the story";

    doc.Caret = At(2, 0);
    doc.PrevWordStart(At(2, 0), result);
    EXPECT_EQ(result, At(2, 0)) << "the footnotes are a story of their own";
    // The flag stays set for the rest of the test, so the answers bounded by one story have to be
    // asked before it. It changes the result for the same position: from the end mark at 4 in
    // paragraph 1 the next step gave 5 above and now gives the start of the footnote.
    doc.SetFlag(kFlagWordWalkInBody, true);
    doc.PrevWordStart(At(2, 0), result);
    EXPECT_EQ(result, At(1, 4)) << "the body walk passes from the main text into the notes";
    doc.NextWordStart(At(1, 4), result);
    EXPECT_EQ(result, At(2, 0));
}

TEST_F(WordsTest, WebAddressIsOneWordWhenTheOptionSaysSo) {
    One("see www.example.com. Next");
    // The address covers 4 to 18. Offset 10 is the "a" of "example", 15 the dot before "com", and
    // 19 the full stop of the sentence, which does not belong to the address.
    const int32_t inside = 10, dotBeforeCom = 15, afterAddress = 19;
    TTextPos result;
    doc.NextWordStart(At(0, inside), result);
    EXPECT_EQ(result.Offset, afterAddress) << "jumps past the whole address";
    doc.PrevWordStart(At(0, afterAddress), result);
    EXPECT_EQ(result.Offset, 4) << "back to the address's start";
    TTextSpan span;
    doc.WordAt(At(0, inside), span);
    EXPECT_EQ(SpanString(doc, span), "www.example.com");

    // The text is not loaded again, so the option must take effect at the time of the question.
    // The word at 10 shrinks from the whole address to "example", 8 to 14.
    Options().TreatURLsAsWords = false;
    doc.NextWordStart(At(0, inside), result);
    EXPECT_EQ(result.Offset, dotBeforeCom) << "stops at each dot";
    doc.NextWordStart(At(0, dotBeforeCom), result);
    EXPECT_EQ(result.Offset, dotBeforeCom + 1);
    doc.WordAt(At(0, inside), span);
    EXPECT_EQ(SpanString(doc, span), "example");
}

// --- Words, addresses and file names at a position --------------------------------

TEST_F(WordsTest, WordAtAPosition) {
    struct Case { const char* Marked; const char* Why; };
    // Unlike the word moves, which stop behind an apostrophe, the word at a position runs through
    // it: "don't" is one span of five characters. The quote rows are not symmetric either. The
    // leading 0x91 is left out, while the trailing 0x92 is inside the expected span, which makes
    // it seven characters long.
    for (const Case& c : std::vector<Case>{
             {"say {don'|t} go", "an apostrophe does not split a word"},
             {"well-{kno|wn}", "a hyphen does"},
             {"{one}| two", "at the end of a word: that word"},
             {"a ,{}| b", "between delimiters: an empty span"},
             {"\x91{quo|ted\x92}", "a leading quote of 128 or more is dropped"},
             {"{}|\x91quoted", "and a position on it gives an empty span"},
             {"{M\xfcnch|en}", "letters of 128 and more belong to the word"},
             {"{last|}", "the end mark is no part of the word"}}) {
        SCOPED_TRACE(c.Why);
        const TMarked m = Parse(c.Marked);
        TDoc fresh{THeadless::Yes};
        Fill(fresh.Par(0), Text(m.Text));
        TTextSpan span;
        fresh.WordAt(At(0, m.From), span);
        // The place is compared for empty spans too: between two delimiters the span has to lie at
        // the position asked about.
        EXPECT_EQ(span.Pos.Offset, m.Open) << c.Marked;
        EXPECT_EQ(span.Length, m.Close - m.Open) << c.Marked;
    }
}

TEST_F(WordsTest, WebAddressAtDropsTrimCharacters) {
    struct Case { const char* Marked; const char* Why; };
    // Trimming works at both ends of the text around the position, and what remains must still
    // look like an address. Two rows ask at the offset just behind an address; in the one with the
    // bracket, offset 9 is the bracket before a second address, and the first one is still the
    // answer.
    for (const Case& c : std::vector<Case>{
             {"see ({http://x.org/|a}).", "a closing bracket and full stop go, so does an opening one"},
             {"mail {+user@exam|ple.org} now", "a leading plus stays"},
             {"<{user@exam|ple.org}>", "angle brackets go"},
             {"{www.example.com}| next", "the position just after the address still finds it"},
             {"at {www.example.|com}", "up to the end mark"},
             {"{www.a.com}|[www.b.org]", "a bracket just after an address still finds the one before it"},
             {"{|www.example.com} x", "from the address's first character"},
             {"www.a.com and {}bo|ok", "a word away from the address"},
             {"{}a|.b", "no address"},
             {"{}x@|y", "an at sign without a dot is none"},
             {"{}word|", "a plain word is none"}}) {
        SCOPED_TRACE(c.Why);
        const TMarked m = Parse(c.Marked);
        TDoc fresh{THeadless::Yes};
        Fill(fresh.Par(0), Text(m.Text));
        TTextSpan span;
        fresh.WebAddressAt(At(0, m.From), span);
        EXPECT_EQ(span.Length, m.Close - m.Open) << c.Marked;
        // When nothing is found only the length 0 is promised, so the place is compared for real
        // finds alone.
        if (span.Length > 0) {
            EXPECT_EQ(span.Pos.Offset, m.Open) << c.Marked;
        }
    }
}

TEST_F(WordsTest, FilePathAtFindsFileNamesWithKnownExtensions) {
    struct Case { const char* Marked; const char* Why; };
    // A slash bounds the name, so the folders in front are not part of the span. The last three
    // rows fail on the extension alone: too short, not listed, or absent.
    for (const Case& c : std::vector<Case>{
             {"open {read|me.txt} now", "a bare file name"},
             {"({read|me.txt}).", "brackets and the full stop are trimmed"},
             {"/home/me/{read|me.txt}", "folders stop at the slash"},
             {"{READ|ME.TXT}", "the extension in capitals"},
             {"{}fi|le.x", "a one-letter extension"},
             {"{}fi|le.nosuch", "an extension not in the list"},
             {"{}fi|le", "no extension"}}) {
        SCOPED_TRACE(c.Why);
        const TMarked m = Parse(c.Marked);
        TDoc fresh{THeadless::Yes};
        Fill(fresh.Par(0), Text(m.Text));
        TTextSpan span;
        fresh.FilePathAt(At(0, m.From), span);
        EXPECT_EQ(span.Length, m.Close - m.Open) << c.Marked;
        if (span.Length > 0) {
            EXPECT_EQ(span.Pos.Offset, m.Open) << c.Marked;
        }
    }
    EXPECT_TRUE(IsFilePathText("a.pdf"));
    EXPECT_FALSE(IsFilePathText("a.pdf/b")) << "the dot lies in a folder name";
    // Assigning the option replaces the list, so "pdf", accepted two checks earlier, is now
    // refused. The entry is in small letters and still matches "ABC".
    Options().FileExts = {"abc"};
    EXPECT_TRUE(IsFilePathText("x.ABC")) << "the list is the option's";
    EXPECT_FALSE(IsFilePathText("x.pdf"));
}

TEST_F(WordsTest, LinkAtPrefersAnAddressAndLinkOrWordFallsBackToTheWord) {
    One("www.site.html and notes.txt or plain");
    TTextSpan span;
    doc.LinkAt(At(0, 2), span);
    EXPECT_EQ(SpanString(doc, span), "www.site.html");
    doc.LinkAt(At(0, 20), span);
    EXPECT_EQ(SpanString(doc, span), "notes.txt");
    // "plain" covers 31 to 35. It is neither an address nor a file name, so LinkAt gives an empty
    // span, and only LinkOrWordAt goes on to the word at the same offset.
    doc.LinkAt(At(0, 33), span);
    EXPECT_EQ(span.Length, 0);
    doc.LinkOrWordAt(At(0, 33), span);
    EXPECT_EQ(SpanString(doc, span), "plain");
}

// LinkAt reads the paragraph once for both finders and rejects a text without
// a full stop before copying it: at every offset it answers as the address
// finder, then the path finder, each on its own.
TEST_F(WordsTest, LinkAtAnswersAsTheAddressThenThePathFinder) {
    struct Case { const char* Text; int32_t At; const char* Link; const char* Why; };
    // Some literals are split behind an escape because the next letter is a hexadecimal digit:
    // "\x10cd" would be read as one escape instead of the code 16 followed by "cd".
    for (const Case& c : std::vector<Case>{
             {"see www.site.org/a.b, then", 6, "www.site.org/a.b", "an address, its comma trimmed"},
             {"mail me@host.de.", 7, "me@host.de", "a mail address, the full stop trimmed"},
             {"open notes.txt now", 7, "notes.txt", "a file name"},
             {"(report.doc)", 3, "report.doc", "a file name in brackets"},
             {"extraordinarily long words.", 3, "", "a word before a sentence's full stop"},
             {"word. next", 2, "", "only a trimmed full stop"},
             {"a\x0D" "b.txt", 3, "b.txt", "a non-breaking hyphen bounds a file name"},
             {"ab\x10" "cd.txt", 0, "ab\x10" "cd.txt", "an optional hyphen inside a file name"},
             {"x\x0E.doc", 1, "", "an em dash before the dot leaves no name before it"},
             {"e.g. plain", 1, "", "an abbreviation is neither"},
             {"3.14 and v1.2.3", 12, "", "numbers are neither"},
             {"http://x.org/\x07next", 3, "http://x.org/", "a line break ends an address"}}) {
        SCOPED_TRACE(c.Why);
        TDoc fresh{THeadless::Yes};
        Fill(fresh.Par(0), Text(c.Text));
        TTextSpan link;
        fresh.LinkAt(At(0, c.At), link);
        EXPECT_EQ(SpanString(fresh, link), c.Link) << c.Text;
        // The loop includes CharCount itself, the place behind the end mark, so the edges are
        // compared as well as the offsets inside.
        for (int32_t i = 0; i <= fresh.Par(0).CharCount(); ++i) {
            TTextSpan expected;
            fresh.WebAddressAt(At(0, i), expected);
            // The path finder may answer only where the address finder found nothing. Its span
            // then replaces the empty one as a whole, so the offset of an empty answer has to
            // agree too.
            if (expected.Length == 0)
                fresh.FilePathAt(At(0, i), expected);
            fresh.LinkAt(At(0, i), link);
            EXPECT_EQ(link.Pos.Offset, expected.Pos.Offset) << c.Text << " at " << i;
            EXPECT_EQ(link.Length, expected.Length) << c.Text << " at " << i;
        }
    }
}

// The word layout hyphenates is WordAt's, addresses read as words or not; a
// word said to hold no link has none at any of its characters.
TEST_F(WordsTest, WordForHyphenationIsWordAtsAndItsLinkHintHolds) {
    for (const char* text : {"see www.site.org/a.b, then extraordinarily", "open notes.txt now",
                             "extra\x10" "ordinary words, no dots", "ab\x10" "cd.txt and\x0D" "x.doc",
                             "mail me@host.de.", "word. next", "(brackets) and \x07lines"}) {
        for (bool urlsAsWords : {true, false}) {
            SCOPED_TRACE(testing::Message() << text << (urlsAsWords ? ", addresses as words" : ""));
            Options().TreatURLsAsWords = urlsAsWords;
            TDoc fresh{THeadless::Yes};
            Fill(fresh.Par(0), Text(text));
            for (int32_t i = 0; i <= fresh.Par(0).CharCount(); ++i) {
                TTextSpan expected, word;
                // Starting from true means that the check below runs only if the function itself
                // rules a link out.
                bool mayHoldLink = true;
                fresh.WordAt(At(0, i), expected);
                WordAtForHyphenation(fresh, At(0, i), word, mayHoldLink);
                EXPECT_EQ(word.Pos.Offset, expected.Pos.Offset) << "at " << i;
                EXPECT_EQ(word.Length, expected.Length) << "at " << i;
                // The hint is tested in one direction. False promises that no character of the
                // word lies in a link, so each one is asked; true promises nothing and skips the
                // loop. With addresses split, "site" inside an address must therefore not be
                // reported as false, because LinkAt finds the address there.
                for (int32_t k = word.Pos.Offset; !mayHoldLink && k < word.Pos.Offset + word.Length; ++k) {
                    TTextSpan link;
                    fresh.LinkAt(At(0, k), link);
                    EXPECT_EQ(link.Length, 0) << "at " << i << ", character " << k;
                }
            }
        }
    }
}

// --- Typed list numbers --------------------------------------------------------------

TEST_F(WordsTest, ListNumberTokens) {
    struct Case { const char* Marked; bool Expected; const char* Why; };
    for (const Case& c : std::vector<Case>{
             {"{1}. Text", true, "a number and a full stop"},
             {"{12}) Text", true, "a number and a bracket"},
             {"{b}) Text", true, "a letter"},
             {"{iv}. Text", true, "a Roman numeral in small letters"},
             {"{ab}. Text", false, "two letters that are no Roman numeral"},
             {"{1}: Text", false, "a colon is no numbering delimiter"},
             {"x {1}. y", false, "not at the paragraph start"},
             {"x\x07{2}. y", true, "after a line break"},
             {"{7}", false, "nothing after it"}}) {
        SCOPED_TRACE(c.Why);
        const TMarked m = Parse(c.Marked);
        TDoc fresh{THeadless::Yes};
        Fill(fresh.Par(0), Text(m.Text));
        // The token is handed over twice, as a span in the paragraph and as its text, and both are
        // cut from the same marks so that they agree. The span holds only the number; the
        // delimiter behind it is read from the paragraph, which is why "7" directly before the end
        // mark is refused.
        const TTextSpan span{At(0, m.Open), m.Close - m.Open};
        EXPECT_EQ(fresh.IsListNumberToken(span, m.Text.substr(m.Open, m.Close - m.Open)), c.Expected)
            << c.Marked;
    }
}

// --- Sentences -------------------------------------------------------------------------

struct TSentenceCase {
    const char* Marked;
    bool Expected;
    const char* Why;
    // Being last and having a default, the language can be left out by the rows in English.
    int32_t Language = kEnglishUS;
};

TEST_F(WordsTest, SentenceStarts) {
    // The service gets the word together with its full stop. Only "approx." in English is listed
    // here, so "about." ends a sentence, and the row with "e.g." has to be recognised without this
    // list. TearDown removes the function again.
    WordServices().IsSentenceCapException = [](int32_t language, const std::string& text) {
        return language == kEnglishUS && text == "approx.";
    };
    // Several rows come in pairs that differ in one thing. The spaced ellipsis and the inverted
    // question mark are judged by language. Before a closing quote a full stop ends the sentence
    // and an exclamation mark does not.
    for (const TSentenceCase& c : std::vector<TSentenceCase>{
             {"|First", true, "the paragraph start"},
             {"\"|Quoted", true, "after an opening quote at the start"},
             {"One. |Two", true, "after a full stop and a blank"},
             {"One.|Two", false, "no blank"},
             {"one two |three", false, "no sentence end before"},
             {"See e.g. |this", false, "after a dotted abbreviation"},
             {"It is approx. |ten", false, "after a listed exception"},
             {"It is about. |Ten", true, "after an ordinary word and a full stop"},
             {"Wow!\" |he said", false, "an exclamation mark before a closing quote"},
             {"He left.\" |Then", true, "a full stop before a closing quote"},
             {"Wait... |what", false, "after an ellipsis"},
             {"Wait. . . |what", false, "after a spaced ellipsis in English"},
             {"Espera. . . |que", true, "a spaced ellipsis is no exception in Spanish", kSpanish},
             {"Hola. \xbf|Qu\xe9", true, "after an inverted mark and a blank in Spanish", kSpanish},
             {"Hola. \xbf|Qu\xe9", false, "an inverted mark is nothing special in English"},
             {"* |Item", true, "after a typed bullet"},
             {"\x12\t|Item", true, "after a private-use bullet and a tab"},
             {"x |Item", false, "a letter is no bullet"},
             {"a) |Text", true, "after a typed list number"},
             {"\x11 |Note text", true, "after the mark of a note"},
             {"And more:\x07|Next", false, "a line break is a blank, but a colon ends no sentence"}}) {
        SCOPED_TRACE(c.Why);
        const TMarked m = Parse(c.Marked);
        TDoc fresh{THeadless::Yes};
        // The language item stands before the text, so it applies from the first character on.
        Fill(fresh.Par(0), Join({Item(kCharLanguage, static_cast<uint32_t>(c.Language)), Text(m.Text)}));
        EXPECT_EQ(fresh.IsSentenceStart(At(0, m.From)), c.Expected) << c.Marked;
    }
}

TEST_F(WordsTest, SentenceAroundAPosition) {
    // Start and end are the offsets of the first character and of the one behind the last. In the
    // first row the sentence is 0 to 8, and the blank at 8 belongs to neither sentence. The full
    // stop of a typed number such as "1." ends nothing, so the number and the words after it form
    // one sentence.
    for (const TSentenceCase& c : std::vector<TSentenceCase>{
             {"{One tw|o.} Three four.", true, "the first sentence, without the blank"},
             {"One two. {Three fo|ur.}", true, "the last one ends before the end mark"},
             {"{1. First wo|rds.} Next one.", true, "a typed list number starts the sentence"},
             {"{|1. First words.} Next one.", true, "also from the number itself"},
             {"* {Item te|xt.}", true, "after a typed bullet"},
             {"{He said \"Stop!\" and le|ft.} Then", true, "a quoted exclamation goes on"},
             {"{See e.g. th|is one.} Next", true, "an abbreviation does not end it"},
             {"Hola. {\xbfQu\xe9 t|al?}", true, "an inverted mark opens it in Spanish", kSpanish},
             {"Go. {\"Now|.\"} Then", true, "quotes at both ends belong to it"},
             {"Go. {\"Now|!\" Then}", true, "an exclamation mark before a quote ends nothing"}}) {
        SCOPED_TRACE(c.Why);
        const TMarked m = Parse(c.Marked);
        TDoc fresh{THeadless::Yes};
        Fill(fresh.Par(0), Join({Item(kCharLanguage, static_cast<uint32_t>(c.Language)), Text(m.Text)}));
        TFragment sentence;
        fresh.SentenceAt(At(0, m.From), sentence);
        EXPECT_EQ(sentence.Start, At(0, m.Open)) << c.Marked;
        EXPECT_EQ(sentence.End, At(0, m.Close)) << c.Marked;
    }
}

// --- Paragraph hooks, languages and characters ----------------------------------------

TEST_F(WordsTest, ParagraphsGetTheirSentenceSpansAndLinks) {
    One("One two. Three www.example.com four.");
    const TPar& par = doc.Par(0);
    // Each pair is a start and a length: the second sentence begins at 9 and its 27 characters
    // reach 36, where the end mark stands.
    EXPECT_EQ(SentenceSpans(par),
              (std::vector<std::pair<int32_t, int32_t>>{{0, 8}, {9, 27}}));
    EXPECT_TRUE(IsInLink(par, 15));
    EXPECT_FALSE(IsInLink(par, 4));
    // This paragraph has no document to ask, so the span covers everything: nine characters and
    // the end mark, 10 in all.
    TPar loose(nullptr);
    Fill(loose, Text("One. Two."));
    EXPECT_EQ(SentenceSpans(loose), (std::vector<std::pair<int32_t, int32_t>>{{0, 10}}))
        << "a paragraph outside a document is one sentence";
    EXPECT_FALSE(IsInLink(loose, 0));
}

TEST_F(WordsTest, LanguageAndWideCharacterFollowTheFormatAtTheOffset) {
    // The same byte 0xE1 stands three times: at 0 in the default format, at 1 in Greek and
    // Spanish, at 2 in the symbol font.
    AddParagraph(Join({Text("\xe1"), Item(kCharFont, m_greekFont), Item(kCharLanguage, kSpanish),
                       Text("\xe1"), Item(kCharFont, m_symbolFont), Text("\xe1")}));
    EXPECT_EQ(doc.LanguageAt(0, 1), kEnglishUS) << "the format at an offset is that of the character before";
    EXPECT_EQ(doc.LanguageAt(0, 2), kSpanish);
    // Here the offset names the character itself and not the one before it: at 1 the Greek font
    // already applies, while the language at 1 was still English.
    EXPECT_EQ(doc.CharAtWide(0, 0), u'\u00e1');
    EXPECT_EQ(doc.CharAtWide(0, 1), u'\u03b1') << "the Greek page";
    EXPECT_EQ(doc.CharAtWide(0, 2), u'\u00e1') << "a symbol font reads as 1252";
    EXPECT_EQ(doc.CharAtWide(0, 99), 0) << "outside the paragraph";
}

TEST_F(WordsTest, LettersAreTestedInTheCodePageOfTheirFont) {
    // 0xA2 is a capital alpha with tonos in the Greek page, a cent sign in 1252.
    AddParagraph(Join({Text("\xa2\xe8\xe7\xed\xe1 "), Item(kCharFont, m_greekFont), Text("\xa2\xe8\xe7\xed\xe1")}));
    // The first word takes 0 to 4, the blank is 5, and the same five bytes in the Greek font take
    // 6 to 10.
    TTextSpan span;
    doc.WordAt(At(0, 2), span);
    EXPECT_EQ(span.Pos.Offset, 1) << "a cent sign does not start a word";
    doc.WordAt(At(0, 8), span);
    EXPECT_EQ(span.Pos.Offset, 6) << "a Greek capital does";
    EXPECT_EQ(span.Length, 5);
}

TEST_F(WordsTest, StoryRangesFollowTheCaretAndTheEditedHeader) {
    AddParagraph(Text("main"));
    AddParagraph(Text("note"), kStoryFootnotes);
    AddParagraph(Text("end"), kStoryEndnotes);
    AddParagraph(Text("x"), kStoryHeadersFooters);
    constexpr TObjectHandle kHeader = 5;
    AddParagraph(Join({Item(kItemRangeStart, kHeader), Text("head")}), kStoryHeadersFooters);
    TPar& last = doc.Par(4);
    // Fill puts the end mark last, but the end of the header's range has to follow that mark. The
    // stream is therefore set a second time, directly and in full.
    const TBytes withEnd = Join({Item(kItemRangeStart, kHeader), Text("head"),
                                 Item(kItemSpecialChar, kCodeParEnd), Item(kItemRangeEnd, kHeader)});
    last.SetStream(withEnd.data(), static_cast<int32_t>(withEnd.size()));

    TFragment range;
    // The caret picks the story: in paragraph 1 the current range is the footnote, four characters
    // and the end mark. The body range does not depend on it and runs on to the end of paragraph
    // 2.
    doc.Caret = At(1, 2);
    range = doc.CurrentStoryRange();
    EXPECT_EQ(range.Start, At(1, 0));
    EXPECT_EQ(range.End, At(1, 5));
    range = doc.BodyRange();
    EXPECT_EQ(range.Start, At(0, 0));
    EXPECT_EQ(range.End, At(2, 4)) << "main text, footnotes and endnotes";

    // From here the edited header decides both ranges, although the caret is still in the
    // footnote. Paragraph 3 is in the same story but outside the range of this handle, so the
    // range starts at paragraph 4.
    doc.EditedHeaderFooter = kHeader;
    range = doc.CurrentStoryRange();
    EXPECT_EQ(range.Start, At(4, 0));
    EXPECT_EQ(range.End, At(4, 5));
    range = doc.BodyRange();
    EXPECT_EQ(range.Start, At(4, 0));
}

} // namespace

// --- One paragraph's words asked many times -----------------------------------------

// The paragraph finder reads the paragraph once and skips the address search
// where no full stop is near; each answer must still be the one of the
// finders that read the paragraph at every question.
TEST_F(WordsTest, ParagraphWordsAnswerAsTheDocumentFinders) {
    Options().FileExts = {"docx", "txt"};
    const std::vector<std::pair<const char*, TBytes>> cases = {
        {"web address and a full stop after it", Text("see www.example.com. Next")},
        {"address in brackets, query and dashes", Text("http://x.y/a-b?c=d&e (www.test.com).")},
        {"mail address and a comma", Text("mail jane.doe@example.org, or not")},
        {"file names", Text("file report.docx and /dir/a.txt. End")},
        {"hyphens and dashes", Text("well-known re-use -- x - y \x0e z\x0f" "9")},
        {"apostrophes", Text("don't 'quoted' rock'n'roll l'homme")},
        {"numbers with separators", Text("1,234.56 and 10.5 m 3/4 12:30 -7")},
        {"dots without an address", Text("e.g. i.e. U.S.A. ...a.b.c... ..x .")},
        {"Latin letters of the code page", Text("caf\xe9 na\xefve \x80 \x97 end.")},
        {"a bullet and a tab", Text("\x12\tItem one.\tTwo.")},
        {"Greek page", Join({Item(kCharFont, m_greekFont), Text("\xa2\xe8\xe7 \xe1\xe2.\xe3 w.x.com")})},
        {"symbol font inside words", Join({Text("one.two "), Item(kCharFont, m_symbolFont), Text("a.b"),
                                           Item(kCharFont, 0), Text("cd.ef ghi")})},
        {"only the end mark", Text("")},
    };
    for (const bool urls : {true, false}) {
        Options().TreatURLsAsWords = urls;
        for (const auto& [why, stream] : cases) {
            SCOPED_TRACE(std::string(why) + (urls ? ", addresses as words" : ", addresses split"));
            TDoc fresh{THeadless::Yes};
            const TBytes withEnd = Join({stream, Item(kItemSpecialChar, kCodeParEnd)});
            fresh.Par(0).SetStream(withEnd.data(), static_cast<int32_t>(withEnd.size()));
            fresh.Par(0).Normalize();
            const int32_t count = fresh.Par(0).CharCount();
            // The finder reads the paragraph when it is built, so the stream and the options have
            // to be in place before this line.
            const TParagraphWords words(fresh, 0);
            const TParagraphWords byParagraph(static_cast<const TPar&>(fresh.Par(0)));
            // The loop goes one past the place behind the end mark, so an offset outside the
            // paragraph must also get the same answer from both.
            for (int32_t offset = 0; offset <= count + 1; ++offset) {
                SCOPED_TRACE(offset);
                TTextSpan span;
                fresh.WordAt(At(0, offset), span);
                EXPECT_EQ(words.WordAt(offset), std::make_pair(span.Pos.Offset, span.Length));
                TTextPos next;
                fresh.NextWordStart(At(0, offset), next);
                // A negative result is accepted only if the document's walk leaves the paragraph
                // or reaches at least the end mark, which is at count - 1. Any other result has to
                // match exactly.
                const int32_t fast = words.NextWordStart(offset);
                if (fast < 0)
                    EXPECT_TRUE(next.Par != 0 || next.Offset >= count - 1) << next.Offset;
                else
                    EXPECT_EQ(fast, next.Offset);
                EXPECT_EQ(byParagraph.IsInLink(offset), IsInLink(fresh.Par(0), offset));
            }
        }
    }
}

TEST_F(WordsTest, ParagraphWordsOutsideADocumentHoldNoLink) {
    TPar loose(nullptr);
    const TBytes stream = Join({Text("www.example.com"), Item(kItemSpecialChar, kCodeParEnd)});
    loose.SetStream(stream.data(), static_cast<int32_t>(stream.size()));
    const TParagraphWords words(loose);
    // In a document this text is an address, as the tests above show; without one no offset counts
    // as a link, and the next word start is -1 even from offset 0.
    EXPECT_FALSE(words.IsInLink(3));
    EXPECT_EQ(words.NextWordStart(0), -1);
}
