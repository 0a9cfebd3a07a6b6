/*
 * Lays out short texts in a font whose characters are all equally wide and checks where lines
 * break when words may be hyphenated. The fixture replaces the hyphenation data with two
 * callbacks: break points come from m_points, and each word asked for is noted in m_asked. A test
 * therefore sets points and document settings first, calls Layout, and then looks at the lines,
 * their positions or the questions asked. The manual fixture removes the callbacks again and
 * checks the fields in which the document reports a possible break.
 */
#include "document/Document.h"
#include "document/Hyphenation.h"
#include "document/Layout.h"
#include "document/ParStream.h"
#include "document/Paragraph.h"

#include "tests/document/DocumentTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

constexpr int32_t kEnglish = 1033;
// As wide as any other character of this font, so a line that ends hyphenated holds one letter
// less.
constexpr int32_t kHyphenWidth = 64; // the test font at 12 points

class HyphenationTest : public TestFontLayoutTest {
protected:
    // The document comes from the base fixture, so that has to run first. Zone 0 and limit 0
    // switch those restrictions off, and each test turns on only what it examines.
    void SetUp() override {
        TestFontLayoutTest::SetUp();
        m_doc->AutoHyphenation = 1;
        m_doc->HyphenateCaps = 1;
        m_doc->HyphenationZone = 0;
        m_doc->ConsecutiveHyphenLimit = 0;
        // Fixed points per word; every language has data.
        HyphenationData().HasData = [](int32_t) { return true; };
        // A word without an entry gets no points, which the layout treats as a word that cannot be
        // hyphenated.
        HyphenationData().Hyphenate = [this](int32_t, const std::string& word) {
            m_asked.push_back(word);
            auto it = m_points.find(word);
            return it == m_points.end() ? std::vector<int32_t>{} : it->second;
        };
    }
    // The callbacks hold a pointer to this fixture object, which ends with the test, so they must
    // not stay installed.
    void TearDown() override {
        m_doc.reset();
        ResetHyphenationData();
        TestFontLayoutTest::TearDown();
    }
    // The test font at 12 points in a language, then the text.
    TStreamText Mono(const std::string& text, int32_t language = kEnglish) const {
        TStreamText s = TestFontLayoutTest::Mono();
        // The language item stands before the text because it applies to what follows it.
        s.Item(kCharLanguage, uint32_t(language)).Text(text);
        return s;
    }
    TPar& Layout(const TStreamText& stream, int32_t widthTwips) {
        // Leaves in m_asked only the words of this layout, so tests may call Layout in a loop.
        m_asked.clear();
        return TestFontLayoutTest::Layout(stream, widthTwips);
    }
    TPar& Layout(const std::string& text, int32_t widthTwips) { return Layout(Mono(text).End(), widthTwips); }

    // The characters of each line: the paragraph end as "|", an optional
    // hyphen as "~", and "-" after a line that ends hyphenated.
    static std::vector<std::string> LineTexts(const TPar& par) {
        return TestFontLayoutTest::LineTexts(
            par, [](char c) { return c == kCodeParEnd ? '|' : c == kCodeOptionalHyphen ? '~' : c; },
            TMarkHyphenated::Yes);
    }

    // Points count characters from the start of the word: 4 in "abcdefgh" allows "abcd-" and
    // "efgh".
    std::map<std::string, std::vector<int32_t>> m_points;
    std::vector<std::string> m_asked;
};

using Lines = std::vector<std::string>;

TEST_F(HyphenationTest, OverflowingWordBreaksAtTheLastPointThatFitsWithItsHyphen) {
    m_points["abcdefgh"] = {2, 4, 6};
    // "xx abcd" and the hyphen fill the 8 characters exactly; "abcdef" and
    // its hyphen would not fit.
    const TPar& par = Layout("xx abcdefgh", Chars(8));
    EXPECT_EQ(LineTexts(par), (Lines{"xx abcd-", "efgh|"}));
    // Seven characters and the hyphen make 8 * 64, the full width of the line.
    EXPECT_EQ(par.Lines[0]->Positions.back(), 7 * 64 + kHyphenWidth) << "the hyphen's width ends the line";
    EXPECT_EQ(par.Lines[1]->Positions.back(), 5 * 64) << "four letters and the paragraph end, no hyphen";
    EXPECT_EQ(m_asked, (std::vector<std::string>{"abcdefgh"}));
}

TEST_F(HyphenationTest, DisplayMeasuringKeepsTheHyphenAtTheLineEnd) {
    m_points["abcdefgh"] = {4};
    TPar& par = Layout("xx abcdefgh", Chars(8));
    ASSERT_EQ(LineTexts(par), (Lines{"xx abcd-", "efgh|"}));
    TLinePositions zoomed;
    // The hyphen is no character of the paragraph; only the line's Hyphenated flag tells of it.
    // Measuring again has to add its width from that flag, or the last position would be 7 * 8.
    ASSERT_TRUE(RemeasureLine(*par.Lines[0], zoomed));
    // At 100 % every character is 8 pixels: seven of them and the hyphen.
    ASSERT_FALSE(zoomed.empty());
    EXPECT_EQ(zoomed.back(), 8 * 8);
    EXPECT_TRUE(par.Lines[0]->Hyphenated);
}

TEST_F(HyphenationTest, ZoneAgainstTheRoomLeftAtTheLastSpace) {
    m_points["abcdefgh"] = {2, 4, 6};
    // Breaking at the space after "xx" would leave 5 characters: 600 twips.
    struct Case { int32_t Zone; Lines Expected; const char* Why; };
    // The room must be strictly wider than the zone, hence the pair 599 and 600. A word that may
    // not be hyphenated moves down whole to the next line.
    for (const Case& c : std::vector<Case>{
             {0, {"xx abcd-", "efgh|"}, "no zone: a point that fits is enough"},
             {599, {"xx abcd-", "efgh|"}, "the room exceeds the zone"},
             {600, {"xx ", "abcdefgh|"}, "the room equals the zone: the word moves down"},
             {1440, {"xx ", "abcdefgh|"}, "the zone is wider than the room"}}) {
        SCOPED_TRACE(c.Why);
        m_doc->HyphenationZone = c.Zone;
        EXPECT_EQ(LineTexts(Layout("xx abcdefgh", Chars(8))), c.Expected);
    }
}

TEST_F(HyphenationTest, SettingsThatForbidHyphenation) {
    m_points["abcdefgh"] = {2, 4, 6};
    m_points["ABCDEFGH"] = {2, 4, 6};
    m_points["ABCDefgh"] = {2, 4, 6};
    struct Case {
        std::string Text; int32_t Language; uint8_t Auto; uint8_t Caps; int32_t NoHyphenation;
        Lines Expected; const char* Why;
    };
    // Each row changes one condition against the first one. Points exist for all three spellings,
    // so a word that stays whole does so because of the setting and not for want of data.
    for (const Case& c : std::vector<Case>{
             {"xx abcdefgh", kEnglish, 1, 1, 0, {"xx abcd-", "efgh|"}, "allowed"},
             {"xx abcdefgh", kEnglish, 0, 1, 0, {"xx ", "abcdefgh|"}, "automatic hyphenation off"},
             {"xx abcdefgh", kEnglish, 1, 1, 1, {"xx ", "abcdefgh|"}, "the paragraph forbids it"},
             {"xx abcdefgh", 1024, 1, 1, 0, {"xx ", "abcdefgh|"}, "language 1024 is never hyphenated"},
             {"xx ABCDEFGH", kEnglish, 1, 0, 0, {"xx ", "ABCDEFGH|"}, "capitals, not allowed"},
             {"xx ABCDEFGH", kEnglish, 1, 1, 0, {"xx ABCD-", "EFGH|"}, "capitals, allowed"},
             {"xx ABCDefgh", kEnglish, 1, 0, 0, {"xx ABCD-", "efgh|"}, "a word partly in capitals is no capital word"}}) {
        SCOPED_TRACE(c.Why);
        m_doc->AutoHyphenation = c.Auto;
        m_doc->HyphenateCaps = c.Caps;
        TPar& par = m_doc->Par(0);
        // Set before Layout and in every row, since paragraph 0 and the document are used again
        // and a value of the row before would stay.
        par.Format[kParNoHyphenation] = c.NoHyphenation;
        EXPECT_EQ(LineTexts(Layout(Mono(c.Text, c.Language).End(), Chars(8))), c.Expected);
    }
}

TEST_F(HyphenationTest, ConsecutiveHyphenatedLinesAreLimited) {
    m_points["abcdefghijklmnopqrstuvwx"] = {4, 8, 12, 16, 20};
    const std::string word = "abcdefghijklmnopqrstuvwx";
    // Four letters and the hyphen fill the 5 characters, and limit 0 lets any number of such lines
    // follow each other.
    EXPECT_EQ(LineTexts(Layout(word, Chars(5))), (Lines{"abcd-", "efgh-", "ijkl-", "mnop-", "qrst-", "uvwx|"}));
    // The third line takes 5 letters without a hyphen, so the fourth starts at the 14th letter.
    // The points still count from the start of the word: 16 now gives "nop-" instead of "mnop-".
    m_doc->ConsecutiveHyphenLimit = 2;
    // The third line is cut at the margin instead; the count starts again after it.
    EXPECT_EQ(LineTexts(Layout(word, Chars(5))), (Lines{"abcd-", "efgh-", "ijklm", "nop-", "qrst-", "uvwx|"}));
}

TEST_F(HyphenationTest, WordLengthLimit) {
    struct Case { size_t Length; bool Asked; };
    // A word of 48 characters is still looked up, one of 49 is not, although it has a fitting
    // point too.
    for (const Case& c : std::vector<Case>{{48, true}, {49, false}}) {
        SCOPED_TRACE(c.Length);
        const std::string word(c.Length, 'a');
        m_points[word] = {4};
        const TPar& par = Layout("xx " + word, Chars(8));
        EXPECT_EQ(!m_asked.empty(), c.Asked);
        EXPECT_EQ(par.Lines[0]->Hyphenated != 0, c.Asked);
    }
}

TEST_F(HyphenationTest, WordTextGivenToTheData) {
    struct Case { std::string Text; int32_t Language; std::string Asked; const char* Why; };
    for (const Case& c : std::vector<Case>{
             {"xx abcdefgh's", kEnglish, "abcdefgh", "English possessive left out"},
             {"xx abcdefgh\x92S", kEnglish, "abcdefgh", "typographic apostrophe, capital S"},
             {"xx runnin'", kEnglish, "running", "n and apostrophe read as ng"},
             {"xx abcdefgh'", kEnglish, "abcdefgh", "a final apostrophe after another letter is dropped"},
             {"xx abcdefgh's", 1031, "abcdefgh's", "German keeps the ending"},
             {"xx l'abcdefgh", 1036, "abcdefgh", "French: the word starts after the elided article"},
             {"xx l'abcdefgh", 1040, "abcdefgh", "Italian as French"},
             {"xx l'abcdefgh", kEnglish, "l'abcdefgh", "English keeps the apostrophe inside"}}) {
        SCOPED_TRACE(c.Why);
        // No points are set here, so the lines do not matter, only the text passed to the data.
        // The first question is checked because words further left may be asked for afterwards.
        Layout(Mono(c.Text, c.Language).End(), Chars(8));
        ASSERT_FALSE(m_asked.empty());
        EXPECT_EQ(m_asked.front(), c.Asked);
    }
    // The table is shared by all layouts. Treating the apostrophe as a delimiter for French or
    // Italian must not outlast the look-up, or later words in other languages would be cut there.
    EXPECT_EQ(WordDelimiterChars[39], 0) << "the apostrophe is no delimiter after the look-up";
}

TEST_F(HyphenationTest, ElidedWordPointsCountFromAfterTheApostrophe) {
    m_points["abcdefgh"] = {3};
    // "xx l'abc" and the hyphen fill the line.
    EXPECT_EQ(LineTexts(Layout(Mono("xx l'abcdefgh", 1036).End(), Chars(9))), (Lines{"xx l'abc-", "defgh|"}));
}

TEST_F(HyphenationTest, PossessiveWordBreaksAtItsPoints) {
    m_points["abcdefgh"] = {4};
    // The ending is cut off only for the look-up; on the page it stays with the second half.
    EXPECT_EQ(LineTexts(Layout("xx abcdefgh's", Chars(8))), (Lines{"xx abcd-", "efgh's|"}));
}

TEST_F(HyphenationTest, OptionalHyphenOnTheLineIsTheOnlyBreak) {
    m_points["abcdefghij"] = {2, 5};
    // The literal is split because "d", "e" and "f" are hexadecimal digits and would otherwise be
    // read as part of the escape. Point 5 would fit more letters, yet the optional hyphen decides.
    const std::string text = "xx abc\x10" "defghij";
    const TPar& par = Layout(text, Chars(9));
    EXPECT_EQ(LineTexts(par), (Lines{"xx abc~", "defghij|"}));
    EXPECT_TRUE(m_asked.empty()) << "the word is not hyphenated automatically";
    // The flag stands for hyphens added by the layout. Here the width at the line end comes from
    // the optional hyphen itself.
    EXPECT_FALSE(par.Lines[0]->Hyphenated);
    EXPECT_EQ(par.Lines[0]->Positions.back(), 6 * 64 + kHyphenWidth) << "the optional hyphen shows at the line end";
}

TEST_F(HyphenationTest, PointsCountTheWordWithoutItsOptionalHyphens) {
    // The first line breaks at the optional hyphen; the rest of the word,
    // which holds none on its line, breaks after its 6th letter, "f".
    m_points["abcdefghijkl"] = {6};
    const std::string text = "ab\x10" "cdefghijkl";
    // If the stored optional hyphen were counted, point 6 would fall after "e" and give "cde-".
    EXPECT_EQ(LineTexts(Layout(text, Chars(5))), (Lines{"ab~", "cdef-", "ghijk", "l|"}));
}

TEST_F(HyphenationTest, WordInsideAWebAddressIsNeverHyphenated) {
    // Both the host and the path contain a word with points, so an address that was not recognised
    // would be asked for and hyphenated.
    m_points["abcdefghijkl"] = {4, 8};
    m_points["example"] = {3};
    const TPar& par = Layout("xx http://www.example.com/abcdefghijkl", Chars(12));
    EXPECT_TRUE(m_asked.empty());
    for (const auto& line : par.Lines)
        EXPECT_FALSE(line->Hyphenated);
}

// Layout reads each word's language where its first character stands, also
// when the words before it were read in an earlier layout of another text.
TEST_F(HyphenationTest, EachWordIsHyphenatedInItsOwnLanguage) {
    std::vector<int32_t> languages;
    // Captures a local of this test by reference; TearDown removes the callback again. It returns
    // no points, so every word that overflows is asked for and then moves down.
    HyphenationData().Hyphenate = [&](int32_t language, const std::string&) {
        languages.push_back(language);
        return std::vector<int32_t>{};
    };
    // In lines of 8 characters each of the three words overflows a line.
    auto text = [this](uint32_t second, uint32_t third) {
        TStreamText s = TestFontLayoutTest::Mono();
        s.Item(kCharLanguage, kEnglish).Text("xx abcdef ");
        s.Item(kCharLanguage, second).Text("ijklmn ");
        // The third language begins after "q", inside the word "qrstuv", which therefore belongs
        // to the second.
        s.Text("q").Item(kCharLanguage, third).Text("rstuv y");
        return s.End();
    };
    // The rows run in order: the second asks first for the word that the
    // first asked for last, after a change before it.
    struct Case { uint32_t Second, Third; int32_t Width; std::vector<int32_t> Expected; const char* Why; };
    // At 8 characters all three words overflow, so three languages are noted. At 20 the first two
    // words fit with "xx " in 17 characters and only "qrstuv" is asked for.
    for (const Case& c : std::vector<Case>{
             {1031, 1036, 8, {kEnglish, 1031, 1031}, "a word takes the language of its first letter"},
             {1040, 1036, 20, {1040}, "a language changed in place, the stream as long"},
             {1040, 1034, 8, {kEnglish, 1040, 1040}, "a change inside a word after its first letter"}}) {
        SCOPED_TRACE(c.Why);
        languages.clear();
        Layout(text(c.Second, c.Third), Chars(c.Width));
        EXPECT_EQ(languages, c.Expected);
    }
}

TEST_F(HyphenationTest, PreviousWordBehindDelimitersIsTried) {
    m_points["abc"] = {2};
    // "defghijk" has no points; the word before the full stop has.
    const TPar& par = Layout("xx abc.defghijk", Chars(8));
    // The questions are read by index below, so their number is asserted first.
    ASSERT_GE(m_asked.size(), 2u);
    EXPECT_EQ(m_asked[0], "defghijk");
    EXPECT_EQ(m_asked[1], "abc");
    EXPECT_EQ(LineTexts(par).front(), "xx ab-");
}

// Manual hyphenation examines line 0 of paragraph 0 without data: the word
// is laid out with a hyphen after every character until one overflows.
class ManualHyphenationTest : public HyphenationTest {
protected:
    // The base installs the test data, so it is taken out only afterwards. With automatic
    // hyphenation off as well, a report can come only from the manual flag and its target line.
    void SetUp() override {
        HyphenationTest::SetUp();
        ResetHyphenationData();
        m_doc->AutoHyphenation = 0;
        m_doc->SetFlag(kFlagManualHyphenation, true);
        m_doc->HyphTargetPar = 0;
        m_doc->HyphTargetLine = 0;
    }
};

TEST_F(ManualHyphenationTest, ReportRecordsTheBreakIndexInTheWord) {
    struct Case { std::string Text; int32_t Width; int32_t Index; bool Candidate; const char* Why; };
    // The index is the number of letters that fit in front of a hyphen: 3 + 4 + 1 = 8 for "xx
    // abcd-". In 5 characters only "xx a-" fits; the index 1 is still recorded, but the word is
    // not offered.
    for (const Case& c : std::vector<Case>{
             {"xx abcdefgh", Chars(8), 4, true, "abcd and the hyphen fit"},
             {"abcdefghijkl", Chars(8), 7, true, "a word at the line start"},
             {"xx abcdefgh", Chars(5), 1, false, "one character before the break is too few"},
             {"xx abc\x10" "defgh", Chars(8), 4, true, "optional hyphens are not counted"}}) {
        SCOPED_TRACE(c.Why);
        // The document is shared by the rows, so old results are cleared before each layout.
        m_doc->HyphBreakIndex = -1;
        m_doc->SetFlag(kFlagHyphenationCandidate, false);
        const TPar& par = Layout(c.Text, c.Width);
        EXPECT_EQ(m_doc->HyphBreakIndex, c.Index);
        EXPECT_EQ(m_doc->Flag(kFlagHyphenationCandidate), c.Candidate);
        EXPECT_FALSE(par.Lines[0]->Hyphenated);
    }
    // Values of the last row. The length of 9 counts the optional hyphen among the 8 letters,
    // while the break index leaves it out.
    EXPECT_EQ(m_doc->HyphWordStart, 3);
    EXPECT_EQ(m_doc->HyphWordLength, 9);
    EXPECT_EQ(m_doc->HyphLanguage, kEnglish);
}

TEST_F(ManualHyphenationTest, OnlyTheExaminedLineIsTried) {
    m_doc->HyphTargetLine = 1;
    Layout("xx abcdefgh", Chars(8));
    EXPECT_EQ(m_doc->HyphBreakIndex, -1);
    EXPECT_FALSE(m_doc->Flag(kFlagHyphenationCandidate));
}

TEST_F(ManualHyphenationTest, ShortWordIsNoCandidate) {
    // The word "abc" overflows by one character, but the index stays -1: unlike the early break
    // above, a word this short is not even recorded.
    Layout("xxxxx abc", Chars(8));
    EXPECT_FALSE(m_doc->Flag(kFlagHyphenationCandidate));
    EXPECT_EQ(m_doc->HyphBreakIndex, -1);
}

} // namespace
