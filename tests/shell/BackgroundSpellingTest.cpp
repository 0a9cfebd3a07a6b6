/*
 * Drives the background spelling pass and the language scan step by step through the main window,
 * on a clock and a message dialog that the tests control. A test installs word lists, opens a
 * document, steps the pass until its state leaves 5, then checks the state, the marks or the
 * scan's progress. Where a pass leaves a scan requested, further steps with the clock moved on
 * carry it to its question or its end. Time stands still unless a test moves Now or installs a
 * clock that ticks as it is read, so results do not depend on the machine's speed.
 */
#include "SpellDocWindowTestSupport.h"

#include "editing/Operations.h"
#include "foundation/system/UserActivity.h"
#include "platform/Clock.h"
#include "shell/BackgroundSpelling.h"

#include <array>

namespace {

const std::vector<std::string> kEnglish = {"the", "quick", "brown", "fox", "jumps", "over", "lazy", "dog"};
// German words, which the English checker reports one and all.
const std::vector<std::string> kGerman = {"das", "ist", "ein", "haus", "und", "der", "hund", "im", "garten",
                                          "mit", "dem", "baum", "vor", "tor"};
// Its 24 words are in kGerman and none is in kEnglish, so a single copy marked as English already
// gives more than the 9 problems a scan needs.
const std::string kGermanText =
    "das ist ein haus und der hund im garten mit dem baum vor dem tor das ist ein haus und der hund im garten";
// Dutch words, which neither the English nor the German checker knows.
const std::vector<std::string> kDutch = {"het", "huis", "een", "kat", "zit", "op", "mat", "naast", "deur", "tuin"};
const std::string kDutchText = "het huis een kat zit op de mat naast de deur in de tuin het huis een kat";

// Fixture that owns the clock and the dialog's answer. The hooks set in SetUp capture this and
// read the fields when called, so a test can change Now or Answer at any point and the next step
// sees it.
class BackgroundSpellingTest : public SpellDocWindowTest {
protected:
    void SetUp() override {
        SpellDocWindowTest::SetUp();
        // Replaced before NoteUserActivity runs, so that any time noted there comes from Now and
        // not from the real clock.
        platform::SetTickSource([this] { return Now; });
        NoteUserActivity();
        SetMessageDialog([this](const TShownMessage& m) {
            Asked.push_back(m.Text);
            return TMessageAnswer(Answer);
        });
    }
    void TearDown() override {
        // The tick source points into this fixture, so it has to go before the fixture is
        // destroyed.
        platform::SetTickSource({});
        SpellDocWindowTest::TearDown();
    }
    // Steps until the pass ends (or `limit` steps went by).
    void Pass(TDoc& doc, int limit = 200) {
        // The first step is taken whatever the state is, because a document may not have entered
        // state 5 (pass running) yet. The loop then stops as soon as the state changes; the limit
        // keeps a pass that cannot end, such as one held by a pending word, from hanging the test.
        Main->SpellCheckStep();
        for (int i = 0; i < limit && doc.SpellCheckState == 5; ++i)
            Main->SpellCheckStep();
    }
    // Steps the language scan to its end, the user resting meanwhile.
    void Scan(TDoc& doc, int limit = 400) {
        for (int i = 0; i < limit && doc.SpellProgress.ScanRequested; ++i) {
            // Six seconds a step is longer than the five seconds a pending word waits.
            Now += 6000;
            Main->SpellCheckStep();
        }
    }
    static int32_t UndoCount(TDoc& doc) { return static_cast<int32_t>(UndoList(doc).size()); }
    void Dutch() {
        WriteTextFile(SpellFolder + "nederlands.zlx", BuildLexicon(kDutch, 1043, false));
        Package("test-nl.qsc", 1043, {"nederlands.zlx"});
    }
    static TSpellchecker& CheckerOf(int32_t language) {
        for (const auto& checker : GetSpellcheckManager().Checkers())
            if (checker->IsReady() && checker->LanguageId() == language)
                return *checker;
        // The failure is recorded without stopping the test, and a reference must still be
        // returned, so the first checker stands in. At least one checker must be installed before
        // this is called.
        ADD_FAILURE() << "no checker of " << language;
        return *GetSpellcheckManager().Checkers().front();
    }
    // Every paragraph's marks as (paragraph, start, length).
    static std::vector<std::array<int32_t, 3>> Marks(TDoc& doc) {
        std::vector<std::array<int32_t, 3>> marks;
        for (int32_t p = 0; p < doc.ParCount(); ++p)
            for (int32_t i = 0; i < doc.Par(p).MisspellingCount(); ++i)
                marks.push_back({p, doc.Par(p).Misspelling(i).Start, doc.Par(p).Misspelling(i).Length});
        return marks;
    }

    // Milliseconds, as the tests' 4999 + 1 for five seconds shows.
    uint64_t Now = 1000000;
    uint16_t Answer = kResultYes;
    std::vector<std::string> Asked;
};

// The end states used throughout: 2 for nothing to report, 3 for text whose language has no
// checker, 4 for misspellings found.
TEST_F(BackgroundSpellingTest, APassEndsCleanWithMisspellingsOrWithoutAChecker) {
    English(kEnglish);
    struct Case {
        std::string Body;
        uint8_t State;
        const char* Why;
    };
    for (const Case& c : std::vector<Case>{
             {"\\lang1033 the quick brown fox", 2, "every word known"},
             {"\\lang1033 the qwick brown fox", 4, "a misspelt word"},
             {"\\lang1031 das haus", 3, "German, and no German checker"},
             {"\\lang1024 qwick brwn", 2, "text marked for no proofing is never judged"},
         }) {
        SCOPED_TRACE(c.Why);
        TDoc& doc = Open(c.Body);
        Pass(doc);
        EXPECT_EQ(doc.SpellCheckState, c.State);
    }
}

TEST_F(BackgroundSpellingTest, EveryStepIsOnePieceAndSkipsCheckedParagraphs) {
    English(kEnglish);
    TDoc& doc = OpenEnglish(Paragraphs(40, "the quick brown fox"));
    Pass(doc);
    ASSERT_EQ(doc.SpellCheckState, 2);
    // A restart sets the state back to 5 but keeps what is known of each paragraph;
    // ResetSpellState is what makes a paragraph be checked again.
    RestartBackgroundSpellcheck(doc);
    ASSERT_EQ(doc.SpellCheckState, 5);
    Main->SpellCheckStep();
    // Paragraphs are counted from 0, so 40 is one past the last: the first step only runs over
    // them, and the second ends the pass.
    EXPECT_EQ(doc.SpellProgress.Reached.Par, 40) << "checked paragraphs are skipped in one step";
    Main->SpellCheckStep();
    EXPECT_EQ(doc.SpellCheckState, 2);
}

TEST_F(BackgroundSpellingTest, AStepChecksPiecesUntilItsSliceIsOver) {
    English(kEnglish);
    TDoc& doc = OpenEnglish(Paragraphs(40, "the quick brown fox jumps over the lazy dog"));
    // Time passes as the step reads the clock.
    platform::SetTickSource([this] { return Now++; });
    // The clock now gains a millisecond with each reading, so a step's time slice can run out.
    // With the fixture's standing clock one step would go through the whole text.
    RestartBackgroundSpellcheck(doc);
    Main->SpellCheckStep();
    EXPECT_GT(doc.SpellProgress.Reached.Par, 1) << "more than one piece a step";
    EXPECT_LT(doc.SpellProgress.Reached.Par, 40) << "but no more than the slice allows";
    Pass(doc, 400);
    EXPECT_EQ(doc.SpellCheckState, 2);
}

TEST_F(BackgroundSpellingTest, MarksAreTheWordsEachLanguageLacksWhereverTheStepsEnd) {
    English(kEnglish);
    German(kGerman);
    const std::string fox = "the quick brown fox ";
    std::string long1;
    // Twelve copies of 20 characters make 240, so "browwn" starts at 240 + 11 = 251 and covers 251
    // to 256, across the piece boundary at 256.
    for (int i = 0; i < 12; ++i)
        long1 += fox;
    // A misspelt word across the end of the first piece of 256 characters.
    long1 += "jumps over browwn fox qwick dog";
    TDoc& doc = OpenEnglish("the quick brwn fox jumps over the lazzy dog\\par {\\lang1031 das ist ein hause und der "
                            "hund}\\par the fox {\\lang1024 qwick brwn} dogg\\par " +
                            long1);
    for (const bool slowClock : {false, true}) {
        SCOPED_TRACE(slowClock ? "steps cut by the clock" : "one step for all");
        // Without the reset the second round would skip the paragraphs as checked and merely find
        // the first round's marks again.
        for (int32_t p = 0; p < doc.ParCount(); ++p)
            doc.Par(p).ResetSpellState();
        GetSpellcheckManager().LexiconsChanged();
        if (slowClock)
            platform::SetTickSource([this] { return Now++; });
        Pass(doc, 400);
        EXPECT_EQ(doc.SpellCheckState, 4);
        // In paragraph 0, "the quick " takes 10 characters, so "brwn" is {0, 10, 4}. In paragraph
        // 2 the no-proofing words "qwick brwn" at 8 to 17 are missing from the list, and "dogg"
        // follows at 19.
        const std::vector<std::array<int32_t, 3>> expected = {
            {0, 10, 4}, {0, 34, 5}, {1, 12, 5}, {2, 19, 4}, {3, 251, 6}, {3, 262, 5}};
        EXPECT_EQ(Marks(doc), expected);
        platform::SetTickSource([this] { return Now; });
    }
}

TEST_F(BackgroundSpellingTest, APendingWordIsCheckedFiveSecondsLater) {
    English(kEnglish);
    TDoc& doc = OpenEnglish("the qwick fox");
    Pass(doc);
    ASSERT_EQ(doc.SpellCheckState, 4);
    doc.Par(0).ResetSpellState();
    RestartBackgroundSpellcheck(doc);
    // Characters 4 up to 9 of paragraph 0, which is "qwick".
    TFragment word{{0, 4, 0, 0}, {0, 9, 0, 0}};
    SetPendingWord(doc, word);
    Now += 4999;
    // Time stands still during the steps, so this uses up its 50 steps with the word one
    // millisecond short of due.
    Pass(doc, 50);
    EXPECT_TRUE(doc.SpellProgress.PendingWordSet) << "not yet";
    EXPECT_EQ(doc.SpellCheckState, 5) << "a pass never ends on a pending word";
    Now += 1;
    Pass(doc, 50);
    EXPECT_FALSE(doc.SpellProgress.PendingWordSet);
    EXPECT_EQ(doc.SpellCheckState, 4);
    ASSERT_GT(doc.Par(0).MisspellingCount(), 0);
    EXPECT_EQ(doc.Par(0).Misspelling(0).Start, 4);
}

TEST_F(BackgroundSpellingTest, OneCheckerNeverStartsTheLanguageScan) {
    English(kEnglish);
    TDoc& doc = OpenEnglish(kGermanText);
    Pass(doc);
    // The German words are reported as misspelt, far more than 9, yet without a second checker
    // there is no other language to offer.
    EXPECT_EQ(doc.SpellCheckState, 4);
    EXPECT_FALSE(doc.SpellProgress.ScanRequested);
}

TEST_F(BackgroundSpellingTest, TheBestLanguageIsOfferedOnceAndAppliedAsOneUndoStep) {
    English(kEnglish);
    German(kGerman);
    // In the second paragraph "qwick brwn" fills characters 0 to 9 and "the" starts at 11, so
    // position 1 below lies in the no-proofing run and position 13 in ordinary text.
    TDoc& doc = OpenEnglish(kGermanText + " " + kGermanText + "\\par {\\lang1024 qwick brwn} the fox");
    Pass(doc);
    ASSERT_EQ(doc.SpellCheckState, 4);
    ASSERT_TRUE(doc.SpellProgress.ScanRequested) << "two checkers and more than 9 problems";
    // Taken after the pass and before the scan, so the difference counts just the language change.
    const int32_t undo = UndoCount(doc);
    Scan(doc);
    EXPECT_FALSE(doc.SpellProgress.ScanRequested);
    ASSERT_EQ(Asked.size(), 1u);
    EXPECT_EQ(Asked[0], WrongLanguageQuestion("German (Germany)"));
    EXPECT_EQ(doc.LanguageAt(0, 1), 1031) << "the body takes the language";
    EXPECT_EQ(doc.LanguageAt(1, 1), 1024) << "no proofing stays";
    EXPECT_EQ(doc.LanguageAt(1, 13), 1031);
    EXPECT_EQ(doc.ChosenLanguage, 1031) << "and text typed later too";
    EXPECT_EQ(UndoCount(doc), undo + 1);

    doc.Par(0).ResetSpellState();
    RestartBackgroundSpellcheck(doc);
    Pass(doc);
    Scan(doc);
    EXPECT_EQ(Asked.size(), 1u) << "asked once per document";
}

TEST_F(BackgroundSpellingTest, LongBodiesAreJudgedFromSamplesOfTheirWords) {
    English(kEnglish);
    German(kGerman);
    Dutch();
    // With No the offered language is declined; what counts here is which question was asked, if
    // one was.
    Answer = kResultNo;
    struct Case {
        std::string Body;
        std::string Question;
        const char* Why;
    };
    const std::string english = "the quick brown fox jumps over the lazy dog the quick brown fox jumps over the dog";
    // The second case has 2 unknown names in each of 30 paragraphs, 60 problems, so a scan is
    // requested although the text is English. The third gives 15 German and 15 Dutch paragraphs,
    // so neither language wins.
    for (const Case& c : std::vector<Case>{
             {Paragraphs(30, kGermanText), WrongLanguageQuestion("German (Germany)"), "German text marked English"},
             {Paragraphs(30, english + " Qwerty Zembla"), "",
              "English with two names a paragraph: its samples alone would offer English itself"},
             {Paragraphs(15, kGermanText + "\\par " + kDutchText), "", "half German, half Dutch"},
         }) {
        SCOPED_TRACE(c.Why);
        Asked.clear();
        TDoc& doc = OpenEnglish(c.Body);
        Pass(doc);
        ASSERT_TRUE(doc.SpellProgress.ScanRequested);
        Scan(doc);
        EXPECT_FALSE(doc.SpellProgress.ScanRequested);
        EXPECT_EQ(Asked, c.Question.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.Question});
        EXPECT_FALSE(CheckerOf(1043).IsLoaded()) << "a checker the scan loaded gives its memory back";
    }
}

TEST_F(BackgroundSpellingTest, AnEditsScanKeepsTheVerdictsOfUnchangedParagraphs) {
    English(kEnglish);
    German(kGerman);
    Dutch();
    // No language fits both halves: the scan asks nothing and comes again
    // after the next pass.
    TDoc& doc = OpenEnglish(Paragraphs(6, kGermanText + "\\par " + kDutchText));
    Pass(doc);
    TSpellchecker& german = CheckerOf(1031);
    TSpellchecker& dutch = CheckerOf(1043);
    // Whether the scan loaded a dictionary at some step: only judging needs one.
    const auto scanLoads = [&] {
        bool loaded = false;
        // Looks after each step, since a checker that the scan loads is unloaded again by its end
        // and a look afterwards would miss it.
        for (int i = 0; i < 400 && doc.SpellProgress.ScanRequested; ++i) {
            Now += 6000;
            Main->SpellCheckStep();
            loaded |= german.IsLoaded() || dutch.IsLoaded();
        }
        return loaded;
    };
    const auto marks = Marks(doc);
    ASSERT_TRUE(doc.SpellProgress.ScanRequested);
    EXPECT_TRUE(scanLoads());
    EXPECT_TRUE(Asked.empty());
    EXPECT_EQ(Marks(doc), marks) << "the scan's trial checks leave the marks alone";
    EXPECT_FALSE(german.IsLoaded()) << "a checker the scan loaded gives its memory back";
    EXPECT_FALSE(dutch.IsLoaded());

    // The last paragraph lies last in the scan's order too: the checkers went
    // out of the race before they judged it.
    CaretAt(doc, 11, 0);
    // Six pairs make paragraphs 0 to 11, the odd ones Dutch, so this edits the last Dutch
    // paragraph and leaves the other eleven unchanged.
    Type(doc, "het ");
    // Lets a word left pending by the typing come due; a pass does not end while one waits.
    Now += 6000;
    Pass(doc);
    ASSERT_TRUE(doc.SpellProgress.ScanRequested);
    EXPECT_FALSE(scanLoads()) << "the kept verdicts decided: nothing was judged again";
    EXPECT_TRUE(Asked.empty());
}

// Adding a word to a user dictionary changes the lexicons while the scan has
// a checker of its own loaded: the scan starts over, and that dictionary must
// not stay behind for the rest of the session.
TEST_F(BackgroundSpellingTest, AScanStartedOverGivesItsCheckerBack) {
    English(kEnglish);
    German(kGerman);
    Dutch();
    TDoc& doc = OpenEnglish(Paragraphs(6, kGermanText + "\\par " + kDutchText));
    Pass(doc);
    ASSERT_TRUE(doc.SpellProgress.ScanRequested);
    TSpellchecker& german = CheckerOf(1031);
    TSpellchecker& dutch = CheckerOf(1043);
    // Stops at the first step that leaves a dictionary loaded, so the lexicons change in the
    // middle of the scan.
    for (int i = 0; i < 400 && !german.IsLoaded() && !dutch.IsLoaded(); ++i) {
        Now += 6000;
        Main->SpellCheckStep();
    }
    // Without this the unloaded checks at the end would hold even if the scan had never loaded
    // anything.
    ASSERT_TRUE(german.IsLoaded() || dutch.IsLoaded()) << "the scan loads a dictionary to judge with";
    GetSpellcheckManager().LexiconsChanged();
    Now += 6000;
    Pass(doc);
    Scan(doc);
    EXPECT_FALSE(doc.SpellProgress.ScanRequested);
    EXPECT_FALSE(german.IsLoaded()) << "a checker the scan loaded gives its memory back";
    EXPECT_FALSE(dutch.IsLoaded());
    EXPECT_TRUE(CheckerOf(1033).IsLoaded()) << "the document's own checker stays";
}

TEST_F(BackgroundSpellingTest, TheRememberedAnswerDecides) {
    English(kEnglish);
    German(kGerman);
    struct Case {
        uint8_t Remembered;
        bool Scans, Applied;
        const char* Why;
    };
    for (const Case& c : std::vector<Case>{
             {kBtnNo, false, false, "silenced with No: never a scan"},
             {kBtnYes, true, true, "silenced with Yes: applied unasked"},
         }) {
        SCOPED_TRACE(c.Why);
        auto& answers = Options().Internal.OptMsgs;
        // Grows the list just enough for the index to exist, filling with 0, and never shortens
        // it.
        answers.resize(std::max<size_t>(answers.size(), kWrongLanguageMessage + 1), 0);
        answers[kWrongLanguageMessage] = static_cast<uint8_t>(c.Remembered | 0x80);
        Asked.clear();
        TDoc& doc = OpenEnglish(kGermanText);
        Pass(doc);
        EXPECT_EQ(doc.SpellProgress.ScanRequested, c.Scans);
        Scan(doc);
        EXPECT_TRUE(Asked.empty());
        EXPECT_EQ(doc.LanguageAt(0, 1), c.Applied ? 1031 : 1033);
        // answers refers to the program's own options, so the entry is cleared before the next
        // case.
        answers[kWrongLanguageMessage] = 0;
    }
}

TEST_F(BackgroundSpellingTest, TheAnimationRunsWhileChecking) {
    English(kEnglish);
    TDoc& doc = OpenEnglish("the fox");
    RestartBackgroundSpellcheck(doc);
    // Cleared first, so that a set flag can only come from the animation step.
    Main->UIRefreshNeeded = false;
    const uint8_t frame = Main->SpellAnimFrame;
    Main->SpellAnimationStep();
    // Compared with the frame read before, as the start is not fixed; six frames go round, so 5 is
    // followed by 0.
    EXPECT_EQ(Main->SpellAnimFrame, (frame + 1) % 6);
    EXPECT_TRUE(Main->UIRefreshNeeded) << "the status bar shows the next frame";
    Pass(doc);
    Main->UIRefreshNeeded = false;
    Main->SpellAnimationStep();
    EXPECT_FALSE(Main->UIRefreshNeeded) << "a finished pass shows no animation";
}

} // namespace
