/*
 * Checks the list of words and repeated phrases counted in a document: which phrases are kept, how
 * their occurrences are laid out, and when the list is built again. Build fills a document with
 * one paragraph per text in a given language, and the tests then request the list, mostly through
 * Counts. The list is cached for the document, so a request may return the earlier one, and the
 * build counter tells the two cases apart. Search and frequency hooks are shared state that
 * outlives a test unless it is reset.
 */
#include "editing/WordFrequencies.h"

#include "editing/PatternMatcher.h"

#include "tests/editing/EditingTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

constexpr int32_t kEnglishUS = 1033;
constexpr int32_t kGerman = 1031;

class WordFrequenciesTest : public EditingTest {
protected:
    // The hooks hold lambdas set by single tests. Left in place, a stop request that answers true
    // would make later tests get no list.
    void TearDown() override {
        ResetSearchHooks();
        ResetWordFrequencyHooks();
        EditingTest::TearDown();
    }
    // One paragraph per text, all in the language.
    void Build(const std::vector<std::string>& texts, int32_t language) {
        // The script only creates the right number of paragraphs. Each "w" is a placeholder that
        // the callback below overwrites with the real text.
        std::string script;
        for (size_t i = 0; i < texts.size(); ++i)
            script += "par\ntext \"w\"\n";
        // The callback captures the texts and the language by reference, so it may run only while
        // this call is active.
        BuildFromScript(script, {.Caret = TCaretAt{0, 0}, .BeforeLayout = [&](TDoc& doc) {
                                     for (size_t i = 0; i < texts.size(); ++i) {
                                         TMemory stream;
                                         // The language record goes ahead of the text so that it
                                         // covers all of it, and the paragraph end closes the
                                         // stream that replaces the placeholder.
                                         AppendObjectRecord(stream, kCharLanguage, static_cast<uint32_t>(language));
                                         stream.Append(texts[i].data(), static_cast<int32_t>(texts[i].size()));
                                         AppendObjectRecord(stream, kItemSpecialChar, kCodeParEnd);
                                         doc.Par(static_cast<int32_t>(i)).SetStream(stream.Data(), stream.Size());
                                     }
                                 }});
    }
    // Each kept entry's text with its count.
    std::map<std::string, int32_t> Counts() {
        // Gives an empty map when there is no list. An entry's count is read from its first
        // occurrence, which First points to.
        const TWordFrequencyList* list = WordFrequencies(*m_doc);
        std::map<std::string, int32_t> out;
        if (!list)
            return out;
        for (const TFrequencyEntry& e : list->Entries)
            out[e.Text] = list->Occurrences[static_cast<size_t>(e.First)].Count;
        return out;
    }
};

TEST_F(WordFrequenciesTest, FunctionWordsEndEnglishPhrasesOnly) {
    // "The cat" occurs twice, so its count alone would keep it. Its absence comes from the
    // function word at its start.
    Build({"The cat sat. The cat ran."}, kEnglishUS);
    std::map<std::string, int32_t> counts = Counts();
    EXPECT_EQ(counts["cat"], 2);
    EXPECT_EQ(counts.count("The cat"), 0u) << "an English phrase starting with the is dropped";

    Build({"Die cat sat. Die cat ran. the cat. the cat."}, kGerman);
    counts = Counts();
    EXPECT_EQ(counts["the cat"], 2) << "other languages reject nothing";
}

TEST_F(WordFrequenciesTest, FunctionWordTest) {
    struct Case {
        std::string Phrase;
        bool Rejected;
    };
    // Whole words are compared without regard to case: "theory" is not "the". With "to" in front,
    // the two-word "to go" is rejected but "to go home" is kept, until another "to" ends the
    // phrase.
    for (const Case& c : std::vector<Case>{{"the cat", true},
                                           {"big cat and", true},
                                           {"to go", true},
                                           {"to go home", false},
                                           {"to go to", true},
                                           {"To Go Home", false},
                                           {"black cat", false},
                                           {"theory test", false}}) {
        SCOPED_TRACE(c.Phrase);
        EXPECT_EQ(RejectsPhrase(c.Phrase, kEnglishUS), c.Rejected);
        EXPECT_FALSE(RejectsPhrase(c.Phrase, kGerman));
    }
}

TEST_F(WordFrequenciesTest, APhraseAlwaysInsideALongerOneGivesWay) {
    // "Big red" occurs twice, both times inside "Big red dog", so the longer phrase replaces it.
    // "red" is counted in both dog phrases and both wine phrases, which makes 4. Entries carry the
    // spelling of their first occurrence.
    Build({"Big red dog barks.", "A big red dog sleeps.", "Red wine flows. Red wine stays."}, kEnglishUS);
    const std::map<std::string, int32_t> counts = Counts();
    EXPECT_EQ(counts.at("Big red dog"), 2) << "case-insensitive: big red dog and Big red dog";
    EXPECT_EQ(counts.count("Big red"), 0u) << "always followed by dog";
    EXPECT_EQ(counts.count("red dog"), 0u) << "always preceded by big";
    EXPECT_EQ(counts.at("Red wine"), 2) << "no longer phrase holds it";
    EXPECT_EQ(counts.at("red"), 4) << "every word stays";
    EXPECT_EQ(counts.count("dog barks"), 0u) << "a phrase that occurs once is dropped";
}

TEST_F(WordFrequenciesTest, OccurrencesStandTogetherInTextOrder) {
    Build({"one two", "two one two"}, kEnglishUS);
    const TWordFrequencyList* list = WordFrequencies(*m_doc);
    ASSERT_NE(list, nullptr);
    std::vector<std::string> texts;
    for (const TFrequencyEntry& e : list->Entries)
        texts.push_back(e.Text);
    // The entries come in alphabetical order. "two one" is missing because it occurs only once.
    EXPECT_EQ(texts, (std::vector<std::string>{"one", "one two", "two"}));
    // First is the start of a run of Count neighbouring occurrences, so the pointer may be indexed
    // from 0 to Count - 1, here 0 to 2.
    const TWordOccurrence* two = &list->Occurrences[static_cast<size_t>(list->Entries[2].First)];
    EXPECT_EQ(two[0].Count, 3);
    EXPECT_EQ((std::vector<int32_t>{two[0].Paragraph, two[1].Paragraph, two[2].Paragraph}),
              (std::vector<int32_t>{0, 1, 1}));
    // Starts are text offsets within the paragraph, and the language record ahead of the text does
    // not shift them. In "two one two" the words start at 0, 4 and 8.
    EXPECT_EQ((std::vector<int32_t>{two[0].Start, two[1].Start, two[2].Start}), (std::vector<int32_t>{4, 0, 8}));
    const TWordOccurrence& phrase = list->Occurrences[static_cast<size_t>(list->Entries[1].First)];
    EXPECT_EQ(phrase.IsPhrase, 1);
    // The end is exclusive: "one two" covers offsets 0 to 6.
    EXPECT_EQ(phrase.End, 7);
    EXPECT_EQ(list->Language, kEnglishUS);
}

TEST_F(WordFrequenciesTest, EscFreesTheListAndTheNextRequestBuildsAgain) {
    Build({"one two one"}, kEnglishUS);
    SearchHooks().StopRequested = [] { return true; };
    EXPECT_EQ(WordFrequencies(*m_doc), nullptr);
    SearchHooks().StopRequested = [] { return false; };
    // Read after the stopped request, so the check holds whether or not that attempt was counted.
    const int32_t builds = WordFrequencyBuildCount(*m_doc);
    ASSERT_NE(WordFrequencies(*m_doc), nullptr);
    EXPECT_EQ(WordFrequencyBuildCount(*m_doc), builds + 1);
}

TEST_F(WordFrequenciesTest, TwoRequestsWithoutAnEditBuildOnce) {
    Build({"one two one"}, kEnglishUS);
    // The pointer is compared only before the edit. A later request may replace the list, so it
    // must not be used after that.
    const TWordFrequencyList* first = WordFrequencies(*m_doc);
    const int32_t builds = WordFrequencyBuildCount(*m_doc);
    EXPECT_EQ(WordFrequencies(*m_doc), first);
    EXPECT_EQ(WordFrequencyBuildCount(*m_doc), builds);

    Caret(0, 0);
    // The text becomes "two one two one", which raises "two" from 1 to 2.
    Type("two ");
    ASSERT_NE(WordFrequencies(*m_doc), nullptr);
    EXPECT_EQ(WordFrequencyBuildCount(*m_doc), builds + 1) << "an edit makes the list stale";
    EXPECT_EQ(Counts().at("two"), 2);
    Undo(*m_doc);
    EXPECT_EQ(Counts().at("two"), 1) << "so does an undo";
}

TEST_F(WordFrequenciesTest, UnwantedWordsAreMarked) {
    Build({"very good. very nice."}, kEnglishUS);
    // Set before the first request, so the list is built with the hook in place.
    WordFrequencyHooks().IsUnwanted = [](int32_t, const std::string& text) { return text == "very"; };
    const TWordFrequencyList* list = WordFrequencies(*m_doc);
    ASSERT_NE(list, nullptr);
    for (const TFrequencyEntry& e : list->Entries)
        EXPECT_EQ(list->Occurrences[static_cast<size_t>(e.First)].Unwanted, e.Text == "very" ? 1 : 0) << e.Text;
}

} // namespace

namespace {

// Regression: the dash test of each separator was kept by the order in which
// the separators were first seen, so a text opening with "(" made "(" count
// as a dash and "-" as none, and "red-fox" lost its occurrence after "(".
TEST_F(WordFrequenciesTest, SeparatorsKeepTheirOwnDashTest) {
    struct Case {
        std::string Text;
        const char* Phrase;
        int32_t Count;
    };
    // The first two rows differ only in the opening bracket and must count the same. German keeps
    // the English function words from rejecting any phrase.
    for (const Case& c : std::vector<Case>{{"(red-fox. red-fox. x", "red-fox", 2},
                                           {"red-fox. red-fox. x", "red-fox", 2},
                                           {"(big cat. the-end big cat.", "big cat", 2}}) {
        SCOPED_TRACE(c.Text);
        Build({c.Text}, kGerman);
        // A phrase missing from the map reads as 0 here, so it fails the comparison and does not
        // throw.
        EXPECT_EQ(Counts()[c.Phrase], c.Count);
    }
}

} // namespace
