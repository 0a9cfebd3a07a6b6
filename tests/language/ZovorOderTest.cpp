/*
 * Types text into a document and checks which word completions are offered at the caret, in what
 * order, and what accepting one changes. Tests raise a checker's word counts with Learn, build a
 * document and type into it, and then read the candidates through Offered. Counts stay with the
 * checker while documents are replaced, so one test can try several texts against the same learned
 * words. The options are global, so the fixture saves and restores them.
 */
#include "document/DocFlags.h"
#include "editing/EditOperations.h"
#include "editing/OperationEntry.h"
#include "editing/Operations.h"
#include "files/FormatCodes.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/text/CharTables.h"
#include "language/OverusedWordsData.h"
#include "language/ZovorOder.h"

#include "tests/editing/EditingTestSupport.h"
#include "tests/language/SpellFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The prefixes hou and app each match several entries, which gives the ranking tests rivals to
// order. There is no "households", and the plural test relies on that.
const std::vector<std::string> kWords = {"house", "household", "houses", "the", "John", "Johnson", "apple",
                                         "application", "apply", "big", "quick", "brown", "fox", "New York"};

// A spell-checker folder with a small English checker and a document typed
// in English, as the document window types it.
class ZovorOderTest : public SpellFolderTest {
protected:
    void SetUp() override {
        SpellFolderTest::SetUp();
        // Copied before the lines below change the options, so that TearDown can put back what was
        // there.
        m_options = Options();
        Options().ZovorOder = true;
        // The fewest letters a candidate must add to the prefix: with 2, hous may still become
        // houses.
        Options().ZovorOder_SuggAddedLength = 2;
        Options().AsYouType = false;
        Checker = &English(kWords);
        Doc = std::make_unique<TDoc>();
        BuildDocumentFromScript("par\ntext \"\"\n", *Doc);
        Doc->RebuildSectionRanges();
        Doc->UpdateSectionPixelMetrics();
        Doc->RefreshAfterChange();
        Doc->SetCaretAt(0, 0, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
        // Typed characters take their language from the current format. 1033 is the Windows
        // language id of US English.
        Doc->CurCharFormat[kCharLanguage] = 1033;
    }
    void TearDown() override {
        Doc.reset();
        Options() = m_options;
        SpellFolderTest::TearDown();
    }
    // Sends each byte as an input command of its own, so the document sees separate keystrokes
    // rather than one pasted string. The text must therefore hold single-byte characters.
    void Type(const std::string& text) {
        for (char ch : text) {
            TMemory m;
            m.AppendByte(uint8_t(ch));
            // Pushed and popped around each command, so the flag stack is back at its former depth
            // after every character.
            Doc->PushFlags(kFlagPlainInsert);
            ExecuteCommand(*Doc, TInputTextArgs{&m, 0});
            Doc->PopFlags();
        }
    }
    // A new document holding the typed text, the caret at its end.
    void SetUp_Text(const std::string& text, int32_t language = 1033) {
        // Replaces the document but not the checker: words learned earlier in the test still
        // count, while pointers into the old document become invalid.
        Doc = std::make_unique<TDoc>();
        BuildDocumentFromScript("par\ntext \"\"\n", *Doc);
        Doc->RebuildSectionRanges();
        Doc->UpdateSectionPixelMetrics();
        Doc->RefreshAfterChange();
        Doc->SetCaretAt(0, 0, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
        Doc->CurCharFormat[kCharLanguage] = language;
        Type(text);
    }
    void Learn(const std::string& word, uint32_t uses) {
        // The loop includes `uses` itself, so the word is counted uses + 1 times: Learn("apply",
        // 0) counts it once and Learn("application", 5) six times.
        for (uint32_t i = 0; i <= uses; ++i)
            Checker->CountUsedWord(word);
    }
    std::vector<std::string> Offered() {
        std::vector<std::string> texts;
        // The shared list is read only when the call reports candidates; otherwise the result
        // stays empty, whatever the list holds.
        if (GetCompletionCandidates(*Doc))
            for (const TCompletionCandidate& c : CompletionCandidates().List)
                texts.push_back(c.Text);
        return texts;
    }

    // Not owned here. After the spell-check module is freed the pointer must be fetched again
    // before use.
    TSpellchecker* Checker = nullptr;
    std::unique_ptr<TDoc> Doc;

private:
    TOptions m_options;
};

using Texts = std::vector<std::string>;

// The prefix passes its capitals on to a lower-case entry, while Johnson keeps its own form. For
// hou, the word house is in the lexicon and long enough but is not expected, because no use of it
// was counted.
TEST_F(ZovorOderTest, CandidatesFollowTheTypedLetterCase) {
    Learn("household", 1);
    Learn("application", 1);
    Learn("Johnson", 1);
    struct Case { const char* Typed; Texts Offered; const char* Why; };
    for (const Case& c : std::vector<Case>{
             {"hou", {"household"}, "a small prefix keeps the entry"},
             {"Hou", {"Household"}, "a capital first letter is copied"},
             {"HOU", {"HOUSEHOLD"}, "all capitals make capitals"},
             {"joh", {"Johnson"}, "an entry with capitals stays as it is"},
             {"ho", {}, "two letters are too few"},
             {"xyz", {}, "nothing begins so"},
         }) {
        SCOPED_TRACE(c.Why);
        SetUp_Text(c.Typed);
        EXPECT_EQ(Offered(), c.Offered);
    }
}

TEST_F(ZovorOderTest, NothingIsOfferedWhereCompletingWouldNotHelp) {
    Learn("household", 1);
    Type("hou");
    // Shows first that hou does complete here, so that each empty result below comes from the one
    // condition changed.
    EXPECT_FALSE(Offered().empty());
    Options().ZovorOder = false;
    EXPECT_TRUE(Offered().empty()) << "the feature is off";
    Options().ZovorOder = true;
    Type(" ");
    EXPECT_TRUE(Offered().empty()) << "after a separator";
    SetUp_Text("x.hou");
    EXPECT_TRUE(Offered().empty()) << "right after a full stop";
    SetUp_Text("hou");
    // Puts the caret after the h, inside the word.
    Doc->SetCaretAt(0, 1, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
    EXPECT_TRUE(Offered().empty()) << "the caret offset is 2 or less";
}

// From the four letters of hous, houses adds two and household five. Both pass a minimum of 2, and
// only household passes a minimum of 3.
TEST_F(ZovorOderTest, CandidatesTooCloseToThePrefixAreLeftOut) {
    Learn("houses", 1);
    Learn("household", 1);
    SetUp_Text("hous");
    EXPECT_EQ(Offered(), (Texts{"houses", "household"})) << "equal uses: the shorter first";
    Options().ZovorOder_SuggAddedLength = 3;
    EXPECT_EQ(Offered(), Texts{"household"}) << "houses adds only two letters";
}

TEST_F(ZovorOderTest, TheUsersSequencesAndTheDocumentRankCandidates) {
    Learn("apple", 1);
    Learn("application", 5);
    Learn("apply", 0);
    // Used more often: first, when nothing else decides.
    SetUp_Text("app");
    // An ASSERT, because front() on an empty vector would be undefined.
    ASSERT_EQ(Offered().size(), 3u);
    EXPECT_EQ(Offered().front(), "application");
    // A learned sequence after the word before the prefix decides.
    Checker->CountWordSequence("big apple");
    Checker->CountWordSequence("big apple");
    // The pair "big apple" was counted twice. That outweighs the plain counts, which are two for
    // apple and six for application.
    SetUp_Text("big app");
    EXPECT_EQ(Offered().front(), "apple");
    // Words already in the document weigh more.
    SetUp_Text("apply apply apply\rapp");
    // apply was learned once against six times for application, so its three occurrences before
    // the caret must lift it to the front.
    EXPECT_EQ(Offered().front(), "apply");
}

// Only houses and household are learned at first, so house after "a" has to be derived from its
// plural. household stays in both lists, after "many" as well.
TEST_F(ZovorOderTest, DeterminersChooseTheSingularOrThePlural) {
    Learn("houses", 1);
    Learn("household", 1);
    SetUp_Text("a hou");
    EXPECT_EQ(Offered(), (Texts{"house", "household"})) << "after a singular determiner";
    SetUp_Text("many hou");
    EXPECT_EQ(Offered(), (Texts{"houses", "household"})) << "household has no plural the checker knows";
    // Lowers houses by more than the two uses learned above. The next line counts house four
    // times, so the plural can be formed from it.
    Checker->AdjustUsedWord("houses", -5);
    Learn("house", 3);
    SetUp_Text("many hou");
    // Kept in a variable because each call to Offered returns a new vector, and begin and end must
    // come from the same one. Only presence is checked here, not order.
    const Texts offered = Offered();
    EXPECT_NE(std::find(offered.begin(), offered.end(), "houses"), offered.end()) << "English adds the plural";
    EXPECT_NE(std::find(offered.begin(), offered.end(), "house"), offered.end());
}

TEST_F(ZovorOderTest, AcceptingReplacesThePrefixAsOneUndoStepAndLearns) {
    Learn("household", 1);
    Type("the hou");
    ASSERT_EQ(Offered(), Texts{"household"});
    // Read before accepting, since only the difference matters: accepting adds two uses to the
    // count.
    const uint32_t before = Checker->UsedWordCount("household");
    ASSERT_TRUE(AcceptCompletion(*Doc, 0));
    EXPECT_EQ(Text(*Doc, 0), "the household");
    // "the " takes 4 characters and household 9, so the caret ends at 13, behind the inserted
    // word.
    EXPECT_EQ(Doc->Caret.Offset, 13);
    EXPECT_EQ(Checker->UsedWordCount("household"), before + 2);
    EXPECT_EQ(Checker->SequenceCount("the household"), 1u) << "the sequence that ends with it is learned";
    // A single undo must bring back the typed prefix, so removing hou and inserting the word have
    // to form one step.
    Undo(*Doc);
    EXPECT_EQ(Text(*Doc, 0), "the hou");
    EXPECT_FALSE(AcceptCompletion(*Doc, 5)) << "no such candidate";
}

TEST_F(ZovorOderTest, ATypedWordIsCountedEvenWhenTheCheckerKnowsItAlready) {
    SetUp_Text("the household ");
    TFragment word;
    // The range runs from paragraph 0, offset 4 to paragraph 0, offset 13, which is household
    // without the space after it.
    MakeFragment(0, 4, 0, 13, word);
    // The check of the word at the caret has seen it while it was typed.
    EXPECT_EQ(Checker->CheckWord("household", nullptr, true, nullptr, 1033), kWordCorrect);
    TSpellcheckManager& manager = GetSpellcheckManager();
    // The word is announced as pending before the check that receives its range, and released
    // afterwards. Begin and End must stay paired.
    manager.BeginPendingWordCheck(*Doc, word);
    EXPECT_EQ(Checker->CheckWord("household", &word, true, nullptr, 1033), kWordCorrect);
    manager.EndPendingWordCheck();
    // Looks for an entry in the collected words, not for a number of uses.
    EXPECT_EQ(Checker->UsedWords().count("household"), 1u);
}

TEST_F(ZovorOderTest, SequencesAreLearnedFromTheTwoWordsBefore) {
    SetUp_Text("the quick  brown fox");
    TFragment fox, the;
    // The double space shifts the later words: quick is 4 to 9, brown 11 to 16 and fox 17 to 20.
    MakeFragment(0, 17, 0, 20, fox);
    MakeFragment(0, 0, 0, 3, the);
    CollectWordSequences(*Doc, fox, *Checker);
    CollectWordSequences(*Doc, the, *Checker);
    EXPECT_EQ(Checker->SequenceCount("brown fox"), 1u);
    EXPECT_EQ(Checker->SequenceCount("quick  brown fox"), 1u) << "separators are kept as typed";
    EXPECT_EQ(Checker->SequenceCount("the"), 1u) << "a word at the paragraph's start is kept alone";
    // The same call as before would raise the count to 2, so a count still at 1 shows that the
    // document format stopped it.
    Doc->DocFormat = kFormatEncrypted;
    CollectWordSequences(*Doc, fox, *Checker);
    EXPECT_EQ(Checker->SequenceCount("brown fox"), 1u) << "nothing is learned in an encrypted document";
}

// A paragraph pages long: the words around the caret are read, not the whole
// paragraph, and the offsets found in that part are the paragraph's.
class ZovorOderLongParagraphTest : public ZovorOderTest {
protected:
    // A paragraph of about 40,000 characters that begins with `start`, the
    // caret at its end, and then `typed` typed there.
    void SetUp_LongText(const std::string& start, const std::string& typed) {
        std::string filler = start;
        // Each round adds 18 characters, so an empty start gives 2223 rounds and 40,014
        // characters. The filler ends with a space, which makes the typed text begin a new word.
        while (filler.size() < 40000)
            filler += "lorem ipsum dolor ";
        Doc = std::make_unique<TDoc>();
        BuildDocumentFromScript("par\ntext \"" + filler + "\"\n", *Doc);
        Doc->RebuildSectionRanges();
        Doc->UpdateSectionPixelMetrics();
        Doc->RefreshAfterChange();
        Doc->SetCaretAt(0, int32_t(filler.size()), TDoc::kCaretClearSelection, TDoc::kNoLineHint);
        Doc->CurCharFormat[kCharLanguage] = 1033;
        Type(typed);
        // Leaves out the typed text, so it is the paragraph offset at which that text begins.
        Length = int32_t(filler.size());
    }

    int32_t Length = 0;
};

TEST_F(ZovorOderLongParagraphTest, ThePrefixAndItsSequencesAreFoundAtTheirOffsetsInTheParagraph) {
    Learn("household", 1);
    SetUp_LongText("", "the hou");
    ASSERT_EQ(Offered(), Texts{"household"});
    // "the " puts the prefix 4 characters after the filler, and its three letters end at 7. An
    // offset counted from the start of the part that is read would be far smaller.
    EXPECT_EQ(CompletionCandidates().PrefixRange.Start.Offset, Length + 4);
    EXPECT_EQ(CompletionCandidates().PrefixRange.End.Offset, Length + 7);
    EXPECT_EQ(CompletionCandidates().Prefix, "hou");
    ASSERT_TRUE(AcceptCompletion(*Doc, 0));
    EXPECT_EQ(Text(*Doc, 0).substr(size_t(Length)), "the household");
    EXPECT_EQ(Checker->SequenceCount("the household"), 1u) << "the word before is read near the caret too";
}

TEST_F(ZovorOderLongParagraphTest, TheDocumentScanWeighsTheWordsNearTheCaret) {
    Learn("apple", 1);
    Learn("application", 5);
    Learn("apply", 0);
    SetUp_LongText("", "apply apply apply app");
    EXPECT_EQ(Offered().front(), "apply");
    // Pages away from the caret, words no longer take part.
    SetUp_LongText("apple apple apple apple apple ", "app");
    // The five apples stand some 40,000 characters before the caret. Without them the counts
    // decide, six for application against two for apple.
    EXPECT_EQ(Offered().front(), "application");
}

// The British checker's words join the American ones when the American
// checker accepts them; they are none of its collected words.
TEST_F(ZovorOderTest, TheOtherEnglishVariantAddsWhatTheMainCheckerAccepts) {
    Lexicon("british.zlx", {"house", "household", "houseboat"}, 2057);
    Package("test-gb.qsc", 2057, {"british.zlx"});
    // The manager reads the packages anew.
    FreeSpellcheckModule();
    // The earlier pointer belonged to the freed module, so the checker is looked up again before
    // anything is counted.
    Checker = GetSpellcheckManager().FindSpellchecker(1033, true);
    ASSERT_NE(Checker, nullptr);
    TSpellchecker* british = GetSpellcheckManager().FindSpellchecker(2057, true);
    ASSERT_NE(british, nullptr);
    ASSERT_EQ(british->LanguageId(), 2057);
    // The loader has to finish before words are counted below.
    british->WaitForZovorOderLoader();
    for (int i = 0; i < 3; ++i) {
        british->CountUsedWord("household");
        british->CountUsedWord("houseboat");
    }
    Learn("houses", 1);
    SetUp_Text("hou");
    EXPECT_EQ(Offered(), (Texts{"household", "houses"})) << "houseboat is no American word";
    ASSERT_FALSE(CompletionCandidates().List.empty());
    // An empty Word marks a candidate that does not come from the main checker's own collected
    // words.
    EXPECT_TRUE(CompletionCandidates().List[0].Word.empty());

    // Seven uses in the main checker now stand against three in the British one. The word is still
    // listed once, this time with the main checker's entry behind it.
    Learn("household", 6);
    SetUp_Text("hou");
    EXPECT_EQ(Offered(), (Texts{"household", "houses"}));
    EXPECT_EQ(CompletionCandidates().List[0].Word, "household") << "the main checker's own scores higher";
}

// Once the word groups are loaded, the forms of one word stand together.
TEST_F(ZovorOderTest, FormsOfOneWordAreGroupedOnceTheGroupsAreLoaded) {
    Learn("apply", 5);
    Learn("application", 3);
    Learn("applies", 1);
    // Frees the groups first, because the first expectation needs them unloaded. The counts are
    // then six, four and two, and they alone set the order.
    FreeOverusedLangData();
    SetUp_Text("app");
    EXPECT_EQ(Offered(), (Texts{"apply", "application", "applies"})) << "no groups loaded yet";
    // Called for its loading effect. applies then moves up beside apply, although application has
    // more uses.
    GetOverusedLangData(1033);
    EXPECT_EQ(Offered(), (Texts{"apply", "applies", "application"}));
    FreeOverusedLangData();
}

// After an elided article nothing completes the whole text; the second pass
// completes the word after the apostrophe.
TEST_F(ZovorOderTest, FrenchCompletesTheWordAfterAnElidedArticle) {
    Lexicon("francais.zlx", {"application", "pomme"}, 1036);
    Package("test-fr.qsc", 1036, {"francais.zlx"});
    TSpellchecker* french = GetSpellcheckManager().FindSpellchecker(1036, true);
    ASSERT_NE(french, nullptr);
    french->WaitForZovorOderLoader();
    for (int i = 0; i < 2; ++i)
        french->CountUsedWord("application");
    SetUp_Text("l'app", 1036);
    // Stops the test early if the typed text did not take the French language, since the
    // expectations below depend on it.
    ASSERT_EQ(Doc->LanguageAt(0, 1), 1036);
    EXPECT_EQ(Offered(), Texts{"application"});
    EXPECT_EQ(CompletionCandidates().PrefixRange.Start.Offset, 2) << "the typed word after the apostrophe";
    EXPECT_EQ(CompletionCandidates().Prefix, "app");
    // The delimiter table is global, so a change left behind by completion would split words
    // differently everywhere else.
    EXPECT_FALSE(WordDelimiterChars[uint8_t('\'')]) << "the apostrophe joins words again";
}

} // namespace
