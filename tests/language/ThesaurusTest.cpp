/*
 * Writes small index and data files into a temporary folder, binds them as the thesaurus, and
 * checks lookups and the modal window. BindThesaurus has to succeed before BoundThesaurus or the
 * window is used, and the binding outlives a test unless TearDown resets it. The window is driven
 * by a form script set before each ShowModalThesaurus call. Words pass in and out as 8-bit
 * document text, whatever encoding the files have.
 */
#include "foundation/dialogs/StrEdit.h"
#include "foundation/text/TextUtils.h"
#include "language/Thesaurus.h"
#include "platform/Controls.h"
#include "support/SharedServicesFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// A tiny data pair written by each test; offsets are counted from the data text.
class ThesaurusTest : public SharedServicesTest {
protected:
    void SetUp() override {
        SharedServicesTest::SetUp();
        char pattern[] = "/tmp/qul-thes-XXXXXX";
        // mkdtemp writes the chosen name into the array, which is why a writable local copy is
        // passed. Assigning to the string keeps the name after the array is gone.
        m_folder = mkdtemp(pattern);
    }
    void TearDown() override {
        SetDialogFormScript(nullptr);
        // The binding is dropped before its files are deleted, and the base class is torn down
        // last, in the reverse order of SetUp.
        ResetThesaurusBinding();
        std::filesystem::remove_all(m_folder);
        SharedServicesTest::TearDown();
    }
    // Entries of (word, lines of meanings); the index is made from the offsets.
    void Write(const std::string& name, const std::string& encoding,
               const std::vector<std::pair<std::string, std::vector<std::string>>>& entries) {
        std::string data = encoding + "\n";
        std::string index = encoding + "\n" + std::to_string(entries.size()) + "\n";
        for (const auto& [word, meanings] : entries) {
            // The size before the entry is added is the byte offset where it will start. After
            // "UTF-8\n" the first entry gets 6. In the first test that entry takes 8 + 26 bytes,
            // so "happy" gets 40.
            index += word + "|" + std::to_string(data.size()) + "\n";
            data += word + "|" + std::to_string(meanings.size()) + "\n";
            for (const std::string& m : meanings)
                data += m + "\n";
        }
        // Binary mode keeps line ends as written, so the offsets stay true. The temporary stream
        // closes at the end of the statement, so the file is complete before anything binds it.
        std::ofstream(m_folder + "/" + name + ".idx", std::ios::binary) << index;
        std::ofstream(m_folder + "/" + name + ".dat", std::ios::binary) << data;
    }
    std::string m_folder;
};

TEST_F(ThesaurusTest, ReaderFindsMeaningsByIndexOffset) {
    Write("th_en_US_v2", "UTF-8",
          {{"caf\xC3\xA9", {"(noun)|coffee shop|bistro"}},
           {"happy", {"(adj)|glad|felicitous (similar term)", "(adj)|willing"}},
           {"zebra", {"(noun)|equine"}}});
    ASSERT_TRUE(BindThesaurus(m_folder));
    const TThesaurusData* data = BoundThesaurus();
    ASSERT_NE(data, nullptr);
    const auto happy = data->Lookup("Happy");
    ASSERT_EQ(happy.size(), 2u) << "found in lower case";
    EXPECT_EQ(happy[0].PartOfSpeech, "(adj)");
    // The reader keeps the note in brackets as part of the synonym. Taking it off is left to the
    // window.
    EXPECT_EQ(happy[0].Synonyms, (std::vector<std::string>{"glad", "felicitous (similar term)"}));
    EXPECT_EQ(happy[1].Synonyms, std::vector<std::string>{"willing"});
    const auto cafe = data->Lookup("caf\xE9");
    ASSERT_EQ(cafe.size(), 1u) << "8-bit text finds the UTF-8 entry";
    EXPECT_EQ(cafe[0].Synonyms.front(), "coffee shop");
    EXPECT_TRUE(data->Lookup("unlisted").empty());
    // No later entry bounds the last one, so its count of meanings must tell the reader where to
    // stop. at(0) throws on an empty result, which fails the test.
    EXPECT_EQ(data->Lookup("zebra").at(0).Synonyms, std::vector<std::string>{"equine"}) << "the last entry";
}

TEST_F(ThesaurusTest, BindingNeedsAnEnglishPairInAKnownEncoding) {
    EXPECT_FALSE(BindThesaurus(m_folder)) << "empty folder";
    EXPECT_FALSE(ThesaurusAvailable());
    Write("th_de_DE_v2", "UTF-8", {{"Haus", {"(noun)|Geb\xC3\xA4ude"}}});
    EXPECT_FALSE(BindThesaurus(m_folder)) << "German data serve no English text";
    Write("th_en_GB_v2", "KOI8-R", {{"flat", {"(noun)|apartment"}}});
    EXPECT_FALSE(BindThesaurus(m_folder)) << "an encoding we would misread";
    // The pairs pile up in one folder. Without its .dat the British index is no longer half of a
    // pair, and binding must pass over it and the German files to reach the Australian ones.
    std::filesystem::remove(m_folder + "/th_en_GB_v2.dat");
    Write("th_en_AU_v2", "ISO8859-1", {{"flat", {"(noun)|apartment"}}});
    ASSERT_TRUE(BindThesaurus(m_folder));
    EXPECT_EQ(BoundThesaurus()->Lookup("flat").at(0).Synonyms, std::vector<std::string>{"apartment"});
}

// The index as the data packages may hold it: out of order, with a damaged
// line or two, a word listed twice. Lookups see it sorted, the first offset
// of a repeated word, and never a damaged line.
TEST_F(ThesaurusTest, IndexLinesAreSortedAndDamagedOnesSkipped) {
    // The header takes 6 bytes and the "zebra" entry 8 + 14, so the first "apple" starts at 28.
    // That entry takes 8 + 12, so the second starts at 48.
    const std::string data = "UTF-8\nzebra|1\n(noun)|equine\napple|1\n(noun)|pome\napple|1\n(noun)|later\n";
    // The index gives "apple" with 48 before 28, yet "pome" at 28 is expected: the lowest offset
    // wins, not the first line. That line is also the sixth although the header says 5, and it
    // ends in CR LF, so neither the count nor the line end may hide it.
    const std::string index = "UTF-8\n5\n"
                              "no bar here\n"
                              "|40\n"
                              "zebra|6\n"
                              "apple|48\n"
                              "mango|\n"
                              "apple|28\r\n";
    std::ofstream(m_folder + "/th_en_US_v2.idx", std::ios::binary) << index;
    std::ofstream(m_folder + "/th_en_US_v2.dat", std::ios::binary) << data;
    ASSERT_TRUE(BindThesaurus(m_folder));
    const TThesaurusData* thesaurus = BoundThesaurus();
    ASSERT_NE(thesaurus, nullptr);
    struct Case {
        const char* Word;
        std::vector<std::string> Synonyms;
        const char* Why;
    };
    for (const Case& c : std::vector<Case>{
             {"apple", {"pome"}, "a word listed twice reads its first entry"},
             {"zebra", {"equine"}, "an entry the index lists first"},
             {"mango", {}, "a line without its offset lists nothing"},
             {"", {}, "a line without its word lists nothing"},
             {"no bar here", {}, "nor does a line without a bar"}}) {
        SCOPED_TRACE(c.Why);
        const auto meanings = thesaurus->Lookup(c.Word);
        if (c.Synonyms.empty()) {
            EXPECT_TRUE(meanings.empty());
            continue;
        }
        ASSERT_EQ(meanings.size(), 1u);
        EXPECT_EQ(meanings[0].Synonyms, c.Synonyms);
    }
}

TEST_F(ThesaurusTest, AnIndexWithoutOneEntryIsNone) {
    // Neither line has both a word and an offset, so nothing usable is left and binding itself
    // must fail, not just later lookups.
    std::ofstream(m_folder + "/th_en_US_v2.idx", std::ios::binary) << "UTF-8\n2\nno bar\nword|\n";
    std::ofstream(m_folder + "/th_en_US_v2.dat", std::ios::binary) << "UTF-8\n";
    EXPECT_FALSE(BindThesaurus(m_folder));
    EXPECT_FALSE(ThesaurusAvailable());
}

TEST_F(ThesaurusTest, WindowTakesTheChosenSynonymWithoutItsNote) {
    Write("th_en_US_v2", "UTF-8", {{"happy", {"(adj)|glad|felicitous (similar term)"}}, {"glad", {"(adj)|pleased"}}});
    ASSERT_TRUE(BindThesaurus(m_folder));
    // The script plays the user, and the value it returns ends the window. Here that is the
    // ModalResult set by the click on OK.
    SetDialogFormScript([](platform::TForm& f) {
        auto& form = dynamic_cast<TThesaurusForm&>(f);
        EXPECT_EQ(form.MeaningLstBx->ItemCount(), 1);
        EXPECT_EQ(form.SynonymLstBx->ItemCount(), 2);
        form.SynonymLstBx->SetItemIndex(1);
        form.SynonymLstBx->Click();
        EXPECT_EQ(form.ReplaceEdt->Text(), "felicitous");
        form.ButtonRow->ButtonsByKind[kDlgOK]->Click();
        return form.ModalResult();
    });
    std::string result;
    EXPECT_TRUE(ShowModalThesaurus("happy", result, true));
    EXPECT_EQ(result, "felicitous");

    SetDialogFormScript([](platform::TForm& f) {
        auto& form = dynamic_cast<TThesaurusForm&>(f);
        EXPECT_FALSE(form.ReplaceEdt->Enabled()) << "nothing to replace";
        form.WordEdt->SetText("glad");
        form.LookUpBtnClick();
        EXPECT_EQ(WideToUtf8(form.SynonymLstBx->ItemText(0)), "pleased");
        return uint16_t(1);
    });
    // The string still holds "felicitous" from the first window. It is cleared so that the check
    // for an empty result shows that this call wrote nothing.
    result.clear();
    EXPECT_FALSE(ShowModalThesaurus("happy", result, false)) << "only a word range can be replaced";
    EXPECT_TRUE(result.empty());

    SetDialogFormScript([](platform::TForm& f) {
        auto& form = dynamic_cast<TThesaurusForm&>(f);
        EXPECT_EQ(form.NotFoundLbl->Caption(), "No synonyms found for \"sad\".");
        return uint16_t(2);
    });
    EXPECT_FALSE(ShowModalThesaurus("sad", result, true)) << "Cancel";
}

// Words beyond ASCII: typed into the window, shown in its lists and taken
// back as the document's 8-bit text.
TEST_F(ThesaurusTest, WindowKeepsCharactersBeyondAscii) {
    // One letter passes through three encodings here: é is C3 A9 in the data file, U+00E9 in the
    // window's controls and E9 in the document's text. A conversion left out on either side makes
    // the lookup or the result differ.
    Write("th_en_US_v2", "UTF-8", {{"caf\xC3\xA9", {"(noun)|bistro|cr\xC3\xA8merie"}}});
    ASSERT_TRUE(BindThesaurus(m_folder));
    SetDialogFormScript([](platform::TForm& f) {
        auto& form = dynamic_cast<TThesaurusForm&>(f);
        EXPECT_EQ(form.WordEdt->WideText(), u"caf\u00E9");
        EXPECT_EQ(form.SynonymLstBx->ItemCount(), 2);
        // A failed EXPECT does not stop the script, so the second item is read only if it exists.
        if (form.SynonymLstBx->ItemCount() == 2) {
            EXPECT_EQ(form.SynonymLstBx->ItemText(1), u"cr\u00E8merie");
        }
        form.SynonymLstBx->SetItemIndex(1);
        form.SynonymLstBx->Click();
        EXPECT_EQ(form.ReplaceEdt->WideText(), u"cr\u00E8merie");
        form.ButtonRow->ButtonsByKind[kDlgOK]->Click();
        return form.ModalResult();
    });
    std::string result;
    EXPECT_TRUE(ShowModalThesaurus("caf\xE9", result, true));
    EXPECT_EQ(result, "cr\xE8merie");

    SetDialogFormScript([](platform::TForm& f) {
        auto& form = dynamic_cast<TThesaurusForm&>(f);
        form.WordEdt->SetWideText(u"na\u00EFf");
        form.LookUpBtnClick();
        EXPECT_EQ(form.NotFoundLbl->WideText(), u"No synonyms found for \"na\u00EFf\".");
        // The second search runs in the same window right after one that found nothing, so a
        // failed lookup must leave the window usable.
        form.WordEdt->SetWideText(u"caf\u00E9");
        form.LookUpBtnClick();
        EXPECT_EQ(form.SynonymLstBx->ItemCount(), 2) << "a typed word is looked up as written";
        return uint16_t(2);
    });
    EXPECT_FALSE(ShowModalThesaurus("x", result, true));
}

} // namespace
