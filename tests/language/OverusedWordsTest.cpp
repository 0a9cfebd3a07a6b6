/*
 * Checks overused-word detection at two levels. The data tests work on the per-language object
 * that GetOverusedLangData hands out: its pair, group and unwanted lists, the saved form of the
 * custom lists, and the cache of built-in groups. The window tests build a document in code, drive
 * the form's controls and read the outcome from the document's selection, the form's rows and the
 * messages shown. Language data, options and the form are shared by the whole process, so each
 * fixture resets what it uses before and after a test. A test that swaps in other saved data must
 * first free the loaded objects and clear the unpacked flag, or the old state would answer.
 */
#include "editing/PatternMatcher.h"
#include "editing/WordFrequencies.h"
#include "foundation/base/ZlibStream.h"
#include "foundation/dialogs/StrListEdit.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/system/Files.h"
#include "foundation/ui/MessageBoxes.h"
#include "language/Inflection.h"
#include "language/OverusedWordsData.h"
#include "language/OverusedWordsForm.h"
#include "platform/Menus.h"

#include "tests/editing/EditingTestSupport.h"
#include "tests/language/MemoryStore.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int32_t kEnglishUS = 1033;
constexpr int32_t kFrench = 1036;

// Gives the text of each selected fragment, in selection order. The length is the difference of
// the two offsets, which holds only while a fragment starts and ends in the same paragraph, as the
// words and sentences selected here do.
std::vector<std::string> TextsOf(TDoc& doc) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < doc.Selection.Count(); ++i) {
        const TFragment f = doc.Selection.Item(i);
        TTextSpan span;
        span.Pos = f.Start;
        span.Length = f.End.Offset - f.Start.Offset;
        std::string text;
        doc.SpanText(span, text);
        out.push_back(text);
    }
    return out;
}

// The data tests start from no loaded language data and no pending settings.
class OverusedDataTest : public SharedServicesTest {
protected:
    // The saved value, read back as the program reads it.
    static std::vector<uint8_t> SavedCustomData(TMemoryStore& store) {
        // The root path stays changed after the call, so a later read through the same store
        // starts from this key.
        store.RootPath = std::string(kSettingsRootPath) + "OverusedWords\\";
        return store.ReadBinary("LangCustomData");
    }
    void SetUp() override {
        SharedServicesTest::SetUp();
        FreeOverusedLangData();
        OptionsHolder().LangCustomData.clear();
        // The flag goes together with the data: while it is set, LangCustomData counts as already
        // unpacked and bytes a test puts there would not be read. The cast is needed because ~
        // widens the flag to int.
        OptionsHolder().Flags &= static_cast<uint8_t>(~TOptionsHolder::kLangDataUnpacked);
    }
    void TearDown() override {
        FreeOverusedLangData();
        SharedServicesTest::TearDown();
    }
};

TEST_F(OverusedDataTest, EnglishStartsWithDefaultIgnoredPairsAndBuiltInGroups) {
    TOverusedWords_LangData& d = GetOverusedLangData(kEnglishUS);
    EXPECT_TRUE(OverusedLangDataUsed());
    // 1033 is 0x409 and 2057 is 0x809. The low ten bits, the primary language, are 9 in both, so
    // the two must share one object.
    EXPECT_EQ(&d, &GetOverusedLangData(2057)) << "one data object per primary language";
    EXPECT_TRUE(d.IsIgnoredPair("The", "the"));
    EXPECT_TRUE(d.IsIgnoredPair("an", "a")) << "either order";
    EXPECT_FALSE(d.IsIgnoredPair("the", "a"));
    EXPECT_TRUE(d.AtDefaults());
    EXPECT_FALSE(d.InflIndex.empty());
    EXPECT_FALSE(d.HomoIndex.empty());
    std::vector<std::pair<std::string, int32_t>> forms;
    // The 7 is only a marker: each form found must come back paired with the number that was
    // passed in.
    InflectedFormsOf(d, "wrote", 7, forms, d.InflIndex, d.InflGroups);
    std::vector<std::string> words;
    for (const auto& f : forms) {
        words.push_back(f.first);
        EXPECT_EQ(f.second, 7);
    }
    EXPECT_NE(std::find(words.begin(), words.end(), "write"), words.end());
    EXPECT_NE(std::find(words.begin(), words.end(), "written"), words.end());
    EXPECT_TRUE(SameHomophoneGroup(d, "Their", "there", d.HomoIndex));
    EXPECT_FALSE(SameHomophoneGroup(d, "their", "house", d.HomoIndex));
}

TEST_F(OverusedDataTest, OtherLanguagesHaveNoBuiltInGroups) {
    TOverusedWords_LangData& d = GetOverusedLangData(kFrench);
    // 1036 is 0x40C, and its low ten bits give 12. Lang holds this primary language, not the full
    // identifier.
    EXPECT_EQ(d.Lang, 12);
    EXPECT_TRUE(d.InflIndex.empty());
    EXPECT_TRUE(d.IgnoredPairs.empty());
    EXPECT_TRUE(d.AtDefaults());
}

TEST_F(OverusedDataTest, CustomGroupSharingAWordJoinsTheEarlierGroup) {
    TOverusedWords_LangData& d = GetOverusedLangData(kFrench);
    // "Closing,closed" shares a word with the first group, ignoring case, and "worst,baddest"
    // shares one with the second. Each is appended whole to the earlier group, so the shared word
    // then stands there twice. The groups after them move up: "far,further" goes from position 4
    // to 2, and the index must hold the new numbers.
    d.CustInflGroups = {"close,closing", "bad,worse,worst", "Closing,closed", "worst,baddest", "far,further"};
    d.BuildCustomIndexes();
    EXPECT_EQ(d.CustInflGroups, (std::vector<std::string>{"close,closing,Closing,closed", "bad,worse,worst,worst,baddest",
                                                         "far,further"}));
    // FindInIndex gives a position in the index, not a group number; the group is read from the
    // entry at that position.
    for (const char* word : {"close", "closed", "CLOSING"})
        EXPECT_EQ(d.CustInflIndex[FindInIndex(d, d.CustInflIndex, word)].Group, 0) << word;
    EXPECT_EQ(d.CustInflIndex[FindInIndex(d, d.CustInflIndex, "baddest")].Group, 1);
    EXPECT_EQ(d.CustInflIndex[FindInIndex(d, d.CustInflIndex, "further")].Group, 2);
    // This call takes a language identifier instead of the data object, so it also shows that the
    // custom groups are reached through the ordinary lookup by language.
    EXPECT_TRUE(AreInflectedForms("closed", "close", kFrench));
    EXPECT_FALSE(AreInflectedForms("closed", "far", kFrench));
}

TEST_F(OverusedDataTest, CustomDataRoundTripsThroughTheSettings) {
    TOverusedWords_LangData& fr = GetOverusedLangData(kFrench);
    fr.CustHomoGroups = {"ver,vert,verre"};
    fr.UnwantedWords = {"tres", "vraiment"};
    TOverusedWords_LangData& en = GetOverusedLangData(kEnglishUS);
    en.IgnoredPairs.push_back("problem,problematic");
    // The pair was appended at the end, so the list is put back in its sorted order before it is
    // used or saved.
    en.SortList(en.IgnoredPairs);
    GetOverusedLangData(1031); // German at its defaults writes no record
    TMemoryStore store;
    SaveOptions(Options(), store);
    const std::vector<uint8_t> saved = SavedCustomData(store);
    ASSERT_FALSE(saved.empty());

    // Dropping the objects and clearing the flag makes the next lookup read the saved bytes;
    // otherwise the checks below would only see the lists set above.
    FreeOverusedLangData();
    OptionsHolder().LangCustomData = saved;
    OptionsHolder().Flags &= static_cast<uint8_t>(~TOptionsHolder::kLangDataUnpacked);
    TOverusedWords_LangData& back = GetOverusedLangData(kFrench);
    EXPECT_EQ(back.UnwantedWords, (std::vector<std::string>{"tres", "vraiment"}));
    EXPECT_TRUE(SameHomophoneGroup(back, "vert", "VERRE", back.CustHomoIndex));
    EXPECT_TRUE(back.IsUnwanted("Vraiment"));
    TOverusedWords_LangData& english = GetOverusedLangData(kEnglishUS);
    EXPECT_TRUE(english.IsIgnoredPair("problematic", "problem"));
    EXPECT_TRUE(english.IsIgnoredPair("the", "the")) << "the defaults stay";
    EXPECT_FALSE(english.InflIndex.empty()) << "the built-in groups are loaded as well";
    // French and English only. A record written for German would have been unpacked as a third
    // object.
    EXPECT_EQ(LoadedOverusedLangData().size(), 2u);
}

// Nothing in this test asks for language data, so the flag stays clear and no objects exist.
// Saving must then pass the stored bytes on; building them from the loaded objects would lose the
// user's lists.
TEST_F(OverusedDataTest, DataNeverUnpackedIsSavedBackUnchanged) {
    // Not even a zlib stream: the store keeps what it gave.
    OptionsHolder().LangCustomData = {1, 2, 3, 4, 5};
    TMemoryStore store;
    SaveOptions(Options(), store);
    EXPECT_EQ(SavedCustomData(store), (std::vector<uint8_t>{1, 2, 3, 4, 5}));
}

TEST_F(OverusedDataTest, DamagedCustomDataIsIgnoredFromTheDamageOn) {
    std::vector<uint8_t> records;
    // Appends a number as four bytes, lowest first: 12 becomes 0C 00 00 00.
    auto put = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            records.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    // One whole French record: the primary language, then four blocks, each a byte count followed
    // by lines ending in CR LF. The third block holds the ignored pairs and the fourth the
    // unwanted words, as the checks at the end show; empty blocks still need their zero count.
    put(12);
    for (const std::string& text : {std::string(), std::string(), std::string("oui,non\r\n"), std::string("bref\r\n")}) {
        put(static_cast<uint32_t>(text.size()));
        records.insert(records.end(), text.begin(), text.end());
    }
    // The good record takes 35 bytes, and this language number and block length bring the total to
    // 43. Added in 32 bits, 43 + 0xFFFFFFF0 wraps to 27, which looks as if it were inside the
    // data, so a length check has to compare with the bytes left instead of adding.
    put(7);
    put(0xFFFFFFF0u); // a block longer than the value
    // The loop checks only that loading gets through both inputs: a valid stream holding a bad
    // record, and bytes that begin like a zlib stream but do not continue as one. What survives is
    // checked after it.
    for (const std::vector<uint8_t>& block :
         {ZlibCompress(records.data(), records.size()), std::vector<uint8_t>{0x78, 0x9C, 1, 2, 3}}) {
        FreeOverusedLangData();
        OptionsHolder().LangCustomData = block;
        OptionsHolder().Flags &= static_cast<uint8_t>(~TOptionsHolder::kLangDataUnpacked);
        GetOverusedLangData(kEnglishUS);
    }
    // The first block gave French before the damaged record; the second is no stream.
    FreeOverusedLangData();
    // The loop ended on the second input, so the first is put back before its French record is
    // looked at.
    OptionsHolder().LangCustomData = ZlibCompress(records.data(), records.size());
    OptionsHolder().Flags &= static_cast<uint8_t>(~TOptionsHolder::kLangDataUnpacked);
    TOverusedWords_LangData& fr = GetOverusedLangData(kFrench);
    EXPECT_TRUE(fr.IsIgnoredPair("non", "oui"));
    EXPECT_TRUE(fr.IsUnwanted("bref"));
    for (const TOverusedWords_LangData* d : LoadedOverusedLangData())
        EXPECT_NE(d->Lang, 7) << "the damaged record made no language";
}

// A data folder of the test's own: the program's tests running beside it
// load the same language data and write the same cache file.
struct TPrivateDataFolder {
    // The variable is set by the member before the body runs, and the caches are emptied last, so
    // the next folder lookup sees the new location. The destructor empties them again; Env is
    // destroyed after that body, and no lookup happens in between.
    explicit TPrivateDataFolder(const std::filesystem::path& folder) : Env("XDG_DATA_HOME", folder.string()) {
        std::filesystem::create_directories(folder);
        ResetFolderCaches();
    }
    ~TPrivateDataFolder() { ResetFolderCaches(); }
    TScopedEnv Env;
};

TEST_F(OverusedDataTest, CacheFileIsWrittenTrustedAndRebuiltWhenDamaged) {
    // This has to come before GetDataFolder, and the object must live to the end of the test, so
    // that both the path and each load use the private folder.
    const TPrivateDataFolder data(ScratchFolder() / "overused-data");
    const std::string cache = GetDataFolder(0) + "infl9.tmp";
    std::filesystem::remove(cache);
    // The number of built-in groups and the size of the cache file are kept as the yardstick for
    // the rebuilt cache at the end.
    const size_t groups = GetOverusedLangData(kEnglishUS).InflGroups.size();
    ASSERT_TRUE(std::filesystem::exists(cache)) << "the first load writes the cache";
    const auto size = std::filesystem::file_size(cache);

    // A cache that inflates to other groups is trusted as it stands.
    std::vector<std::string> mine = {"alpha,alphas", "beta,betas"};
    // The index lists the words in sorted order, each with the position of its group in the list
    // above.
    TWordGroupIndex index = {{"alpha", 0}, {"alphas", 0}, {"beta", 1}, {"betas", 1}};
    std::vector<uint8_t> bytes = EncodeGroupCache(mine, index);
    std::vector<uint8_t> packed = ZlibCompress(bytes.data(), bytes.size());
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the next load reads it.
    std::ofstream(cache, std::ios::binary).write(reinterpret_cast<const char*>(packed.data()),
                                                  static_cast<std::streamsize>(packed.size()));
    FreeOverusedLangData();
    EXPECT_EQ(GetOverusedLangData(kEnglishUS).InflGroups, mine);

    // Truncated: ignored, the resource loaded and the cache written anew.
    packed.resize(packed.size() / 2);
    std::ofstream(cache, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(packed.data()), static_cast<std::streamsize>(packed.size()));
    FreeOverusedLangData();
    EXPECT_EQ(GetOverusedLangData(kEnglishUS).InflGroups.size(), groups);
    // The same size as after the first load shows that the short file was replaced by a full
    // cache, not merely passed over.
    EXPECT_EQ(std::filesystem::file_size(cache), size);
}

TEST_F(OverusedDataTest, CacheBlocksThatBreakTheLayoutAreRefused) {
    const std::vector<std::string> groups = {"ab,abs"};
    const TWordGroupIndex index = {{"ab", 0}, {"abs", 0}};
    const std::vector<uint8_t> good = EncodeGroupCache(groups, index);
    std::vector<std::string> g;
    TWordGroupIndex i;
    // This also fills g and i, so the first damaged case shows that a refusal empties containers
    // that held something.
    ASSERT_TRUE(DecodeGroupCache(good, g, i));
    EXPECT_EQ(g, groups);
    struct Case {
        const char* Name;
        std::function<void(std::vector<uint8_t>&)> Damage;
    };
    // The offsets follow the block for one group, "ab,abs". Byte 7 is the top byte of the group
    // count at bytes 4 to 7, so 0x7F turns 1 into more than two thousand million. The last four
    // bytes are the last word's group number; 9 is out of range when only group 0 exists. 4 + 4 +
    // 2 + 6 + 4 passes the header, the count, the group's length, its six characters and the index
    // count, and lands on the length of the first indexed word.
    for (const Case& c : std::vector<Case>{
             {"cut short", [](std::vector<uint8_t>& b) { b.resize(b.size() - 3); }},
             {"trailing bytes", [](std::vector<uint8_t>& b) { b.push_back(0); }},
             {"huge group count", [](std::vector<uint8_t>& b) { b[7] = 0x7F; }},
             {"group number out of range", [](std::vector<uint8_t>& b) { b[b.size() - 4] = 9; }},
             {"word longer than the block", [](std::vector<uint8_t>& b) { b[4 + 4 + 2 + 6 + 4] = 200; }}}) {
        SCOPED_TRACE(c.Name);
        std::vector<uint8_t> bad = good;
        c.Damage(bad);
        EXPECT_FALSE(DecodeGroupCache(bad, g, i));
        EXPECT_TRUE(g.empty());
        EXPECT_TRUE(i.empty());
    }
}

TEST_F(OverusedDataTest, WordListEntriesAndCleaning) {
    struct Case {
        int Tag;
        const char* Text;
        bool Valid;
    };
    // Tag 0 takes exactly two words, while tag 1 also accepts three. Under each tag an empty or
    // blank word makes the entry invalid.
    for (const Case& c : std::vector<Case>{{0, "problem,problematic", true},
                                           {0, "a,b,c", false},
                                           {0, "alone", false},
                                           {0, "a,", false},
                                           {1, "bad,worse,worst", true},
                                           {1, "bad,,worst", false},
                                           {2, "I,eye", true},
                                           {2, " ,eye", false},
                                           {2, "", false}}) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(IsValidWordListEntry(c.Tag, c.Text), c.Valid);
    }
    // Spaces around words and empty words are dropped first, and then lines left with fewer than
    // two words. "bad,,worse," keeps two words and stays, while "single" and " , " vanish.
    EXPECT_EQ(CleanWordListLines({"  close , closing ", "bad,,worse,", "single", " , "}),
              (std::vector<std::string>{"close,closing", "bad,worse"}));
}

// The window on a document built in code. The shell is not in this binary:
// the active document is a fake the fixture installs on top.
class OverusedWordsFormTest : public EditingTest {
protected:
    void SetUp() override {
        EditingTest::SetUp();
        FreeOverusedLangData();
        OptionsHolder().LangCustomData.clear();
        Options().OverusedWords = TOverusedWordsOptions{};
        // The handler records each message instead of opening a dialog and answers OK. It holds
        // the fixture's address, so TearDown has to remove it.
        SetMessageDialog([this](const TShownMessage& m) {
            Shown.push_back(m.Text);
            return TMessageAnswer(kResultOK);
        });
        // m_doc is read at each call, not when the hook is set, so the form follows a second Build
        // and gets null once the document is reset.
        DocShellServices().ActiveDocument = [this] { return m_doc.get(); };
    }
    // The form goes first, while the document, the hooks and the language data it works with are
    // still there.
    void TearDown() override {
        FreeOverusedWordsForm();
        SetDialogFormScript(nullptr);
        SetMessageDialog(nullptr);
        ResetSearchHooks();
        FreeOverusedLangData();
        EditingTest::TearDown();
    }
    // Makes one paragraph for each text. The script only lays down paragraphs with a placeholder
    // word, and their streams are replaced before layout, so that layout runs on the real text.
    // The caret starts at the beginning, where a forward search has everything ahead of it.
    void Build(const std::vector<std::string>& texts, int32_t language = kEnglishUS) {
        std::string script;
        for (size_t i = 0; i < texts.size(); ++i)
            script += "par\ntext \"w\"\n";
        BuildFromScript(script, {.Caret = TCaretAt{0, 0}, .BeforeLayout = [&](TDoc& doc) {
                                     for (size_t i = 0; i < texts.size(); ++i) {
                                         TMemory stream;
                                         // The language record comes before the text, so the words
                                         // belong to a known language and are looked up in its
                                         // data.
                                         AppendObjectRecord(stream, kCharLanguage, static_cast<uint32_t>(language));
                                         stream.Append(texts[i].data(), static_cast<int32_t>(texts[i].size()));
                                         AppendObjectRecord(stream, kItemSpecialChar, kCodeParEnd);
                                         doc.Par(static_cast<int32_t>(i)).SetStream(stream.Data(), stream.Size());
                                     }
                                 }});
    }
    // Tests call this again for each step and rely on getting the same window, with the values set
    // in its controls still there.
    TOverusedWordsForm& Form() { return ShowOverusedWordsForm(); }
    std::vector<std::pair<std::string, int32_t>> Rows() {
        std::vector<std::pair<std::string, int32_t>> out;
        for (const auto& row : Form().Rows())
            out.emplace_back(row.Text, row.Count);
        return out;
    }
    // Passing false asks for an ordinary refresh, which does not restart a count that was stopped;
    // only the Resume button does that.
    void ShowFrequencies() {
        Form().PgCtrl->SetActivePageIndex(TOverusedWordsForm::kFrequenciesPage);
        Form().RefreshFrequencies(false);
    }
    std::vector<std::string> Shown;
};

TEST_F(OverusedWordsFormTest, RepetitionsFollowTheWordRelations) {
    struct Case {
        const char* Text;
        bool Inflected;
        bool Homophones;
        std::vector<std::string> Found; // empty: none
    };
    // With both options on, "The" and "the" are still passed over, because they are an ignored
    // pair by default. Neighbouring words that repeat together are reported as one phrase, "big
    // house", without the leading article or the number. Of three equal words only the first two
    // are selected, and case does not matter.
    for (const Case& c : std::vector<Case>{
             {"I write letters and then wrote more.", true, false, {"write", "wrote"}},
             {"I write letters and then wrote more.", false, false, {}},
             {"Their house is over there now.", false, true, {"Their", "there"}},
             {"The cat and the dog slept.", true, true, {}},
             {"A big house 12 stood by a big house 12 again.", false, false, {"big house", "big house"}},
             {"Rain fell; rain 'rain' stopped.", false, false, {"Rain", "rain"}}}) {
        SCOPED_TRACE(c.Text);
        Build({c.Text});
        Options().OverusedWords.ReportInflected = c.Inflected;
        Options().OverusedWords.ReportHomophones = c.Homophones;
        // The options were written directly, so the form has to bring its controls into line with
        // them before the search.
        Form().UpdateControls();
        // The fixture lives through all the cases, and a message left from the last one would
        // spoil the check for none.
        Shown.clear();
        Form().FindWordBtnClick(true);
        if (c.Found.empty()) {
            EXPECT_EQ(Shown, std::vector<std::string>{"No word repetitions."});
            EXPECT_FALSE(Form().RepetitionShown());
        } else {
            EXPECT_TRUE(Shown.empty());
            EXPECT_EQ(TextsOf(*m_doc), c.Found);
            EXPECT_TRUE(Form().RepetitionShown());
            EXPECT_TRUE(Form().IgnoreBtn->Enabled());
        }
    }
}

TEST_F(OverusedWordsFormTest, DistanceDirectionAndAlwaysIgnore) {
    // The cats are words 1 and 6, five apart; the dogs are words 7 and 9, two apart. A limit of 4
    // therefore lets only the dogs through.
    Build({"cat one two three four cat. dog x dog."});
    Form().MinDistUpDnEdt->SetValue(4);
    Form().FindWordBtnClick(true);
    EXPECT_EQ(TextsOf(*m_doc), (std::vector<std::string>{"dog", "dog"})) << "the cats are five words apart";
    EXPECT_EQ(Options().OverusedWords.MinDistance, 4);

    // At 5 the cats count as well: the limit includes the distance itself.
    Form().MinDistUpDnEdt->SetValue(5);
    m_doc->PlaceCaret(m_doc->BodyRange().End, TDoc::kCaretClearSelection);
    Form().FindWordBtnClick(false);
    EXPECT_EQ(TextsOf(*m_doc), (std::vector<std::string>{"dog", "dog"})) << "Previous finds the last one first";
    Form().FindWordBtnClick(false);
    EXPECT_EQ(TextsOf(*m_doc), (std::vector<std::string>{"cat", "cat"}));

    // Ignores the repetition now shown, the two cats, by adding the pair to the lists of the
    // text's language. The search from the start would otherwise stop at the cats first.
    Form().IgnoreBtnClick();
    EXPECT_TRUE(GetOverusedLangData(kEnglishUS).IsIgnoredPair("cat", "cat"));
    EXPECT_FALSE(Form().RepetitionShown());
    m_doc->PlaceCaret(m_doc->BodyRange().Start, TDoc::kCaretClearSelection);
    Form().FindWordBtnClick(true);
    EXPECT_EQ(TextsOf(*m_doc), (std::vector<std::string>{"dog", "dog"})) << "the ignored pair is passed over";
}

TEST_F(OverusedWordsFormTest, InvalidSizesAreReportedAndNothingElseHappens) {
    Build({"cat cat"});
    // 0 is refused, so there is one message about the value, no selection, and the option keeps
    // its default of 15. The text repeats "cat", so a search that ran in spite of this would have
    // selected something.
    Form().MinDistUpDnEdt->SetText("0");
    Form().FindWordBtnClick(true);
    ASSERT_EQ(Shown.size(), 1u);
    EXPECT_NE(Shown[0], "No word repetitions.");
    EXPECT_FALSE(m_doc->HasSelection());
    EXPECT_EQ(Options().OverusedWords.MinDistance, 15);
    Shown.clear();
    Form().SentSizeEdt->SetText("1");
    Form().FindSentBtnClick(true);
    ASSERT_EQ(Shown.size(), 1u);
    EXPECT_NE(Shown[0], "No overlong sentences.");
    EXPECT_EQ(Options().OverusedWords.SentSize, 25);
}

TEST_F(OverusedWordsFormTest, CustomListsEditedThroughTheirDialogs) {
    Build({"We close the door, closing it."});
    std::vector<std::string> captions;
    // Plays the user in the dialog: types an entry, presses Add and closes with 1, upon which the
    // edited list is taken over. The cast to a reference throws if another kind of form is opened.
    SetDialogFormScript([&](platform::TForm& form) -> uint16_t {
        auto& editor = dynamic_cast<TStrLstEditForm&>(form);
        captions.push_back(editor.Caption());
        editor.StrEdt->SetText("close , closing");
        editor.AddClick();
        return 1;
    });
    Form().WordlistBtnClick(1);
    EXPECT_EQ(captions, std::vector<std::string>{"Inflected forms: English (United States)"});
    TOverusedWords_LangData& d = GetOverusedLangData(kEnglishUS);
    ASSERT_FALSE(d.CustInflGroups.empty());
    // The spaces typed around the comma are gone: the entry is stored in its cleaned form.
    EXPECT_EQ(d.CustInflGroups.back(), "close,closing");
    Options().OverusedWords.ReportInflected = true;
    Form().UpdateControls();
    Form().FindWordBtnClick(true);
    EXPECT_EQ(TextsOf(*m_doc), (std::vector<std::string>{"close", "closing"}));
}

TEST_F(OverusedWordsFormTest, FrequenciesGroupSortAndToggle) {
    Build({"Dogs bark. A dog runs. Dogs sleep. The cat naps. Cat food. dogs bark."});
    GetOverusedLangData(kEnglishUS).CustInflGroups = {"dog,dogs"};
    GetOverusedLangData(kEnglishUS).BuildCustomIndexes();
    Options().OverusedWords.ReportPhrases = false;
    ShowFrequencies();
    std::vector<std::pair<std::string, int32_t>> rows = Rows();
    ASSERT_GE(rows.size(), 3u);
    // "Dogs" twice, "dogs" once and "dog" once make 4. Case is ignored in counting, and the custom
    // group joins singular and plural into one row that names both forms.
    EXPECT_EQ(rows[0], (std::pair<std::string, int32_t>{"dog / Dogs", 4}));
    EXPECT_EQ(rows[1].second, 2) << "then by count, equal counts alphabetically";
    // "bark" and "cat" both occur twice, so the alphabet decides between them.
    EXPECT_EQ(rows[1].first, "bark");

    Form().OptionBtnClick(896); // Group inflected forms off
    EXPECT_FALSE(Options().OverusedWords.GroupInflected);
    rows = Rows();
    EXPECT_EQ(rows[0], (std::pair<std::string, int32_t>{"Dogs", 3}));
    EXPECT_NE(std::find(rows.begin(), rows.end(), std::pair<std::string, int32_t>{"dog", 1}), rows.end());

    Form().OptionBtnClick(3930); // alphabetical
    rows = Rows();
    EXPECT_EQ(rows[0].first, "A");
    EXPECT_TRUE(Form().SortAZBtn->Down());
    EXPECT_FALSE(Form().Sort90Btn->Down());

    Form().OptionBtnClick(898); // phrases on
    rows = Rows();
    // "Dogs bark" and "dogs bark" are one phrase, counted without regard to case and shown as
    // first written.
    EXPECT_NE(std::find(rows.begin(), rows.end(), std::pair<std::string, int32_t>{"Dogs bark", 2}), rows.end());
    // In the copied text a tab separates word and count, and each row ends with a line break.
    EXPECT_EQ(Form().RowsAsText().substr(0, 4), "A\t1\r");
}

TEST_F(OverusedWordsFormTest, UnwantedWordsComeFirstAndLeaveTheTopWhenRemoved) {
    Build({"The black cat sat. A black cat ran off. The cat sat."});
    SetDialogFormScript([&](platform::TForm& form) -> uint16_t {
        auto& editor = dynamic_cast<TStrLstEditForm&>(form);
        editor.StrEdt->SetText("black cat");
        editor.AddClick();
        return 1;
    });
    ShowFrequencies();
    Form().UnwantedBtnClick();
    std::vector<TOverusedWordsForm::TRow> rows = Form().Rows();
    ASSERT_FALSE(rows.empty());
    // "cat" alone occurs three times and "black cat" twice, so only the unwanted mark can put the
    // phrase first.
    EXPECT_EQ(rows[0].Text, "black cat");
    EXPECT_EQ(rows[0].Count, 2);
    EXPECT_TRUE(rows[0].Unwanted);
    Form().WordLstBx->SetItemIndex(0);
    // The two buttons depend on the selected row: one already unwanted can be removed but not
    // added again.
    Form().UpdateControls();
    EXPECT_TRUE(Form().RmvFromUnwantedBtn->Enabled());
    EXPECT_FALSE(Form().AddToUnwantedBtn->Enabled());
    Form().AddRmvUnwantedBtnClick(false);
    EXPECT_FALSE(GetOverusedLangData(kEnglishUS).IsUnwanted("black cat"));
    rows = Form().Rows();
    EXPECT_NE(rows[0].Text, "black cat") << "back among the counts";
    for (const auto& row : rows)
        EXPECT_FALSE(row.Unwanted) << row.Text;

    // A word added by "+" is marked in the document's count too.
    rows = Form().Rows();
    const auto cat = std::find_if(rows.begin(), rows.end(), [](const auto& r) { return r.Text == "cat"; });
    ASSERT_NE(cat, rows.end());
    Form().WordLstBx->SetItemIndex(static_cast<int>(cat - rows.begin()));
    Form().AddRmvUnwantedBtnClick(true);
    EXPECT_EQ(Form().Rows()[0].Text, "cat") << "brought to the top";
    const TWordFrequencyList* list = WordFrequencies(*m_doc);
    for (const TFrequencyEntry& e : list->Entries)
        if (e.Text == "cat") {
            // The mark sits on the occurrences, not on the entry; First is the position of one of
            // the entry's occurrences in that list.
            EXPECT_TRUE(list->Occurrences[static_cast<size_t>(e.First)].Unwanted);
        }
}

TEST_F(OverusedWordsFormTest, AStoppedCountShowsResumeUntilPressed) {
    Build({"one two one two"});
    // The count asks this hook whether to stop, and a constant true ends it before it has any rows
    // to show.
    SearchHooks().StopRequested = [] { return true; };
    ShowFrequencies();
    EXPECT_TRUE(Form().Aborted());
    EXPECT_TRUE(Form().AbortedPanel->Visible());
    EXPECT_FALSE(Form().SelAllBtn->Enabled());
    EXPECT_TRUE(Form().Rows().empty());
    // The reason to stop is gone, yet a plain refresh must not start the count by itself.
    SearchHooks().StopRequested = [] { return false; };
    Form().RefreshFrequencies(false);
    EXPECT_TRUE(Form().Aborted()) << "only Resume counts again";
    Form().ResumeBtnClick();
    EXPECT_FALSE(Form().Aborted());
    EXPECT_FALSE(Form().AbortedPanel->Visible());
    EXPECT_FALSE(Form().Rows().empty());
}

TEST_F(OverusedWordsFormTest, OccurrencesAreVisitedAndSelected) {
    Build({"cat dog cat", "bird cat"});
    Options().OverusedWords.ReportPhrases = false;
    ShowFrequencies();
    ASSERT_EQ(Form().Rows()[0].Text, "cat");
    Form().WordLstBx->SetItemIndex(0);
    Form().SelAllBtnClick();
    EXPECT_EQ(TextsOf(*m_doc), (std::vector<std::string>{"cat", "cat", "cat"}));
    // The first "cat" stands right at the caret, so Next goes on to the one at offset 8, after
    // "cat dog ". The order is then paragraph 1 offset 5, round to paragraph 0 offset 0, and 8
    // again.
    m_doc->PlaceCaret(m_doc->BodyRange().Start, TDoc::kCaretClearSelection);
    std::vector<std::pair<int32_t, int32_t>> visited;
    for (int i = 0; i < 4; ++i) {
        Form().FindWordBtn2Click(true);
        visited.emplace_back(m_doc->Selection.First().Start.Par, m_doc->Selection.First().Start.Offset);
    }
    EXPECT_EQ(visited, (std::vector<std::pair<int32_t, int32_t>>{{0, 8}, {1, 5}, {0, 0}, {0, 8}}))
        << "past the last it starts again at the first";
    Form().FindWordBtn2Click(false);
    EXPECT_EQ(m_doc->Selection.First().Start.Offset, 0);
}

TEST_F(OverusedWordsFormTest, RowsOfAnotherOrAFreedDocumentAreNotUsed) {
    Build({"zebra zebra zebra lion"});
    Options().OverusedWords.ReportPhrases = false;
    ShowFrequencies();
    ASSERT_EQ(Form().Rows()[0].Text, "zebra");
    // Another document becomes active: its own words are counted first.
    Build({"ox ox"});
    // Row 0 was "zebra" when last counted. The click must work on the new document's rows, where
    // row 0 is "ox"; stale positions would point into text that no longer exists.
    Form().WordLstBx->SetItemIndex(0);
    Form().SelAllBtnClick();
    EXPECT_EQ(TextsOf(*m_doc), (std::vector<std::string>{"ox", "ox"}));
    m_doc.reset();
    EXPECT_TRUE(Form().Rows().empty()) << "the freed document's rows go with it";
    Form().FindWordBtn2Click(true); // no active document: nothing happens
}

TEST_F(OverusedWordsFormTest, OverlongSentences) {
    const std::string longSentence =
        "This sentence goes on and on with many words so that it holds more than twelve words in all.";
    Build({"Short one here. " + longSentence + " Another short one."});
    Form().SentSizeEdt->SetValue(12);
    Form().FindSentBtnClick(true);
    ASSERT_EQ(m_doc->Selection.Count(), 1);
    std::string text = TextsOf(*m_doc)[0];
    // The selection may take in the space after the sentence, which is not part of the text
    // compared.
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    EXPECT_EQ(text, longSentence);
    EXPECT_EQ(Options().OverusedWords.SentSize, 12);
    EXPECT_TRUE(Shown.empty());
    const std::vector<std::string>& calls = DocShellServices().Calls;
    EXPECT_NE(std::find(calls.begin(), calls.end(), "SetStatusMode 2"), calls.end());
    // The long sentence has 19 words, above the limit of 12, and the status line reports that
    // number.
    EXPECT_NE(std::find(calls.begin(), calls.end(), "SetStatusText Words in sentence: 19"), calls.end());

    Form().FindSentBtnClick(true);
    EXPECT_EQ(Shown, std::vector<std::string>{"No overlong sentences."}) << "the long one is behind the search";
    Shown.clear();
    // The limit is now above 19, and the caret is back at the start, so finding nothing is due to
    // the limit and not to the position.
    Form().SentSizeEdt->SetValue(40);
    m_doc->PlaceCaret(m_doc->BodyRange().Start, TDoc::kCaretClearSelection);
    Form().FindSentBtnClick(true);
    EXPECT_EQ(Shown, std::vector<std::string>{"No overlong sentences."});
}

TEST_F(OverusedWordsFormTest, UnwantedWordsAreMarkedInTheCount) {
    Build({"really good, really bad"});
    // Here the list is filled before the document is counted, so the mark has to be set by the
    // count itself.
    GetOverusedLangData(kEnglishUS).UnwantedWords = {"really"};
    const TWordFrequencyList* list = WordFrequencies(*m_doc);
    ASSERT_NE(list, nullptr);
    bool marked = false;
    for (const TFrequencyEntry& e : list->Entries)
        if (e.Text == "really")
            marked = list->Occurrences[static_cast<size_t>(e.First)].Unwanted != 0;
    EXPECT_TRUE(marked);
}

TEST_F(OverusedWordsFormTest, TheListOffersSendToClipboardAndShowsCutOffRowsWhole) {
    Build({"Short. Short. Pneumonoultramicroscopicsilicovolcanoconiosisword."});
    Options().OverusedWords.ReportPhrases = false;
    Options().OverusedWords.AlphaSort = false;
    ShowFrequencies();
    EXPECT_EQ(Form().WordLstBxMenu->Dump(), "Send to &Clipboard\n");

    const std::vector<TOverusedWordsForm::TRow> rows = Form().Rows();
    ASSERT_GE(rows.size(), 2u);
    int shortRow = -1, longRow = -1;
    // The rows are found by content, since their order depends on the sorting; only the very long
    // word exceeds 40 characters.
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        if (rows[size_t(i)].Text == "Short")
            shortRow = i;
        else if (rows[size_t(i)].Text.size() > 40)
            longRow = i;
    }
    ASSERT_GE(shortRow, 0);
    ASSERT_GE(longRow, 0);
    struct Case { int Row; bool CutOff; const char* Why; };
    for (const Case& c : std::vector<Case>{{shortRow, false, "fits the list"},
                                           {longRow, true, "wider than the list"},
                                           {static_cast<int>(rows.size()), false, "below the last row"}}) {
        SCOPED_TRACE(c.Why);
        EXPECT_EQ(Form().RowCutOff(c.Row), c.CutOff);
        // Turns a row number into a height within the list: rows scrolled off the top are
        // subtracted, and 2 more puts the pointer inside the row. A row number equal to the row
        // count lands just below the last row, where no hint may appear and RowHintIndex must be
        // -1.
        const int top = (c.Row - Form().WordLstBx->TopIndex()) * Form().WordLstBx->ItemHeight();
        Form().UpdateRowHint(10, top + 2);
        EXPECT_EQ(Form().RowHintIndex, c.CutOff ? c.Row : -1);
        if (c.CutOff) {
            EXPECT_GT(Form().RowHint->Width(), Form().WordLstBx->ClientWidth()) << "sized to the whole row";
        }
    }
    Form().HideRowHint();
    EXPECT_FALSE(Form().RowHint->Visible());
}

} // namespace
