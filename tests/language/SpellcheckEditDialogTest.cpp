/*
 * Works the form that lists the installed checkers with their dictionaries, over a folder that
 * SetUp fills with two packages. The tests make the form themselves and call its click methods,
 * except the one about Cancel, which goes through ShowSpellcheckEditDialog because the files are
 * restored there. Scripts answer the forms and file dialogs that the clicks open. Results are read
 * from the form's lists, from the files in Folder and from the checkers held by the manager. A
 * last test leaves the form aside and adds completion texts directly to a checker.
 */
#include "SpellFolder.h"

#include "foundation/dialogs/ExtDialogs.h"
#include "foundation/dialogs/StrEdit.h"
#include "foundation/dialogs/StrListEdit.h"
#include "foundation/text/TextUtils.h"
#include "language/LexiconFiles.h"
#include "language/SpellcheckEditDialog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Two English checkers share english.zlx; the British one has a user
// dictionary of its own.
class SpellcheckEditDialogTest : public SpellFolderTest {
protected:
    // After this the American checker is at index 0 and the British at 1, and the tests select
    // them by these numbers. Each lists english.zlx and one lexicon of its own.
    void SetUp() override {
        SpellFolderTest::SetUp();
        NoBuiltEnglish();
        Lexicon("english.zlx", {"house", "colour", "color"});
        Lexicon("us.zlx", {"color"});
        Lexicon("uk.zlx", {"colour"}, 2057);
        WriteTextFile(Folder + "mine.tlx", "Quillane\r\n");
        Package("a-us.qsc", 1033, {"english.zlx", "us.zlx"});
        Package("b-uk.qsc", 2057, {"english.zlx", "uk.zlx"}, {"mine.tlx"});
        // The packages the manager writes for this machine's dictionaries are
        // disabled, so that only the two above are installed.
        GetSpellcheckManager();
        // The manager has written its packages by now. It is freed so that the next call makes a
        // new one, which reads the folder as the renames below leave it.
        FreeSpellcheckModule();
        for (const auto& entry : fs::directory_iterator(Folder)) {
            // Renamed and not deleted, because the manager leaves a package alone while a disabled
            // one of that name is there.
            const std::string name = entry.path().filename().string();
            if (entry.path().extension() == ".qsc" && name != "a-us.qsc" && name != "b-uk.qsc")
                fs::rename(entry.path(), fs::path(entry.path()).replace_extension("._sc"));
        }
    }
    void TearDown() override {
        SetDialogFormScript(nullptr);
        SetFileDialogScript(nullptr);
        // The backup outlives the dialog, so it is dropped here and cannot be taken for one made
        // by the next test.
        DiscardSpellcheckBackup();
        SpellFolderTest::TearDown();
    }
    static std::vector<std::string> Items(const platform::TListBox& list) {
        std::vector<std::string> items;
        for (int i = 0; i < list.ItemCount(); ++i)
            items.push_back(WideToUtf8(list.ItemText(i)));
        return items;
    }
    // The click method is called by hand after the index is set, as a user's click would do, so
    // that the dictionary lists follow the new checker.
    void Select(TSpellcheckEditForm& form, int checker) {
        form.SystemLstBx->SetItemIndex(checker);
        form.SystemLstBxClick();
    }
    bool Exists(const std::string& name) const { return fs::exists(Folder + name); }
};

TEST_F(SpellcheckEditDialogTest, ListsCheckersAndTheSelectedOnesDictionaries) {
    TSpellcheckEditForm form;
    EXPECT_EQ(form.Caption(), "Spellcheckers & Dictionaries");
    ASSERT_EQ(form.SystemLstBx->ItemCount(), 2);
    EXPECT_EQ(Items(*form.MainLexLstBx), (std::vector<std::string>{"english.zlx", "us.zlx"}));
    // The form opens on the first checker, and the American one has no user dictionary, so there
    // is nothing to remove or edit, although adding works.
    EXPECT_TRUE(Items(*form.UsrLexLstBx).empty());
    EXPECT_TRUE(form.AddUsrLexBtn->Enabled());
    EXPECT_FALSE(form.RmvUsrLexBtn->Enabled()) << "nothing to remove";
    EXPECT_FALSE(form.EdtLexBtn->Enabled());
    EXPECT_FALSE(form.MainLexLstBx->Enabled());
    Select(form, 1);
    EXPECT_EQ(Items(*form.MainLexLstBx), (std::vector<std::string>{"english.zlx", "uk.zlx"}));
    EXPECT_EQ(Items(*form.UsrLexLstBx), std::vector<std::string>{"mine.tlx"});
    EXPECT_TRUE(form.RmvUsrLexBtn->Enabled());
}

TEST_F(SpellcheckEditDialogTest, WithoutCheckersOnlyOkAndCancelWork) {
    // SetUp freed the manager, so the form's own discovery is the first to look at the folder
    // without these two.
    for (const char* name : {"a-us.qsc", "b-uk.qsc"})
        fs::remove(Folder + name);
    TSpellcheckEditForm form;
    EXPECT_EQ(form.SystemLstBx->ItemCount(), 0);
    for (platform::TControl* c : std::vector<platform::TControl*>{form.UninstallBtn, form.UsrLexLstBx, form.AddUsrLexBtn,
                                                                  form.RmvUsrLexBtn, form.NewUsrLexBtn, form.EdtLexBtn})
        EXPECT_FALSE(c->Enabled());
    // The click methods can be called even though the buttons are disabled, and must return
    // without using a checker that is not there.
    form.UninstallBtnClick();
    form.AddUsrLexBtnClick();
}

TEST_F(SpellcheckEditDialogTest, UninstallKeepsSharedFilesAndCancelBringsEverythingBack) {
    Answer = kResultYes;
    SetDialogFormScript([this](platform::TForm& f) {
        auto& form = dynamic_cast<TSpellcheckEditForm&>(f);
        Select(form, 1);
        form.UninstallBtnClick();
        EXPECT_EQ(form.SystemLstBx->ItemCount(), 1);
        // Of the four files of the British package, its own .qsc, uk.zlx and mine.tlx go, while
        // english.zlx stays because another installed package names it.
        EXPECT_FALSE(Exists("b-uk.qsc"));
        EXPECT_FALSE(Exists("uk.zlx"));
        EXPECT_FALSE(Exists("mine.tlx"));
        EXPECT_TRUE(Exists("english.zlx")) << "the American checker lists it too";
        EXPECT_TRUE(Exists("us.zlx"));
        // The script's return value ends the dialog as Cancel, so the restoring happens inside
        // ShowSpellcheckEditDialog, after the checks above and before those below.
        return uint16_t(2);
    });
    ShowSpellcheckEditDialog();
    ASSERT_FALSE(ShownMessages().empty());
    EXPECT_NE(ShownMessages().back().Text.find("Are you sure that you want to remove the "), std::string::npos);
    for (const char* name : {"b-uk.qsc", "uk.zlx", "mine.tlx", "english.zlx"})
        EXPECT_TRUE(Exists(name)) << name << " is back after Cancel";
    // The content is compared too, since an empty file of the same name would pass the check
    // above.
    EXPECT_EQ(ReadTextFile(Folder + "mine.tlx"), "Quillane\r\n");
    EXPECT_EQ(GetSpellcheckManager().Checkers().size(), 2u) << "the packages were discovered again";
    EXPECT_TRUE(SpellcheckBackupExists()) << "kept for the Cancel of the options dialog around it";
}

TEST_F(SpellcheckEditDialogTest, UninstallNeverDeletesFilesOutsideTheSpellcheckerFolder) {
    // Without its own copy, uk.zlx resolves to the lexicon the build made:
    // a file of the program, not of the spell-checker folder, as the
    // system's hunspell dictionaries are.
    fs::remove(Folder + "uk.zlx");
    // Freed after the file is removed, so that the new manager resolves uk.zlx afresh and finds it
    // elsewhere.
    FreeSpellcheckModule();
    TSpellchecker* british = GetSpellcheckManager().Checkers().at(1).get();
    british->ReadPackageInfo();
    ASSERT_EQ(british->FixedLexicons().size(), 2u);
    // A copy, because the uninstall below may drop the checker that holds the path.
    const std::string outside = british->FixedLexicons()[1].Path;
    // A search backwards from position 0 can match only there, so this asks whether the path
    // begins with Folder.
    if (outside.rfind(Folder, 0) == 0)
        GTEST_SKIP() << "no built lexicon outside the folder";
    ASSERT_TRUE(fs::exists(outside));
    Answer = kResultYes;
    TSpellcheckEditForm form;
    Select(form, 1);
    form.UninstallBtnClick();
    EXPECT_FALSE(Exists("b-uk.qsc"));
    EXPECT_TRUE(fs::exists(outside)) << outside;
}

TEST_F(SpellcheckEditDialogTest, AnsweringNoUninstallsNothing) {
    Answer = kResultNo;
    TSpellcheckEditForm form;
    form.UninstallBtnClick();
    EXPECT_EQ(form.SystemLstBx->ItemCount(), 2);
    EXPECT_TRUE(Exists("a-us.qsc"));
}

TEST_F(SpellcheckEditDialogTest, RemovingAUserDictionaryKeepsItsFile) {
    TSpellcheckEditForm form;
    Select(form, 1);
    form.RmvUsrLexBtnClick();
    EXPECT_TRUE(Items(*form.UsrLexLstBx).empty());
    // The checker in the manager has lost the dictionary as well as the list on the form, but the
    // file stays; uninstalling the whole checker is what deletes it.
    EXPECT_TRUE(GetSpellcheckManager().Checkers()[1]->EditableLexicons().empty());
    EXPECT_TRUE(Exists("mine.tlx"));
}

TEST_F(SpellcheckEditDialogTest, DictionariesMustLieInTheSpellcheckerFolder) {
    const std::string outside = fs::temp_directory_path().string() + "/qul-outside.tlx";
    WriteTextFile(outside, "");
    WriteTextFile(Folder + "extra.tlx", "Zorbly\r\n");
    std::vector<TFileDialogRequest> asked;
    SetFileDialogScript([&](const TFileDialogRequest& r) {
        asked.push_back(r);
        TFileDialogAnswer a;
        a.Ok = true;
        // The request is recorded before this line, so the size is 1 at the first call, which
        // answers with the file outside. That is refused, the dialog opens again, and the second
        // call answers with extra.tlx.
        a.Files = {asked.size() == 1 ? outside : Folder + "extra.tlx"};
        return a;
    });
    TSpellcheckEditForm form;
    form.AddUsrLexBtnClick();
    ASSERT_EQ(asked.size(), 2u) << "the dialog opens again after the refusal";
    EXPECT_EQ(asked[0].Title, "Add Dictionary");
    EXPECT_EQ(asked[0].Filter, "Dictionaries (*.tlx;*.dic;*.txt)|*.tlx;*.dic;*.txt|All Files (*.*)|*.*");
    ASSERT_FALSE(ShownMessages().empty());
    EXPECT_EQ(ShownMessages().front().Text,
              "Spellchecker files should be stored under this folder:\r\r" + SpellcheckFolder());
    EXPECT_EQ(Items(*form.UsrLexLstBx), std::vector<std::string>{"extra.tlx"});
    EXPECT_EQ(form.SelectedUserDictionary(), 0);
    // This file lies outside Folder, so the test removes it itself.
    fs::remove(outside);

    asked.clear();
    SetFileDialogScript([&](const TFileDialogRequest& r) {
        asked.push_back(r);
        TFileDialogAnswer a;
        a.Ok = true;
        // Accepts the name the dialog proposes, placed in the spell-checker folder.
        a.Files = {Folder + r.FileName};
        return a;
    });
    form.NewUsrLexBtnClick();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].Title, "Create New User Dictionary");
    EXPECT_EQ(Items(*form.UsrLexLstBx).size(), 2u);
    EXPECT_TRUE(Exists(asked[0].FileName)) << "created empty";
    // extra.tlx is at index 0, so the new dictionary comes second and is selected at once.
    EXPECT_EQ(form.SelectedUserDictionary(), 1);
}

TEST_F(SpellcheckEditDialogTest, EditingAUserDictionaryChangesItsWords) {
    TSpellcheckEditForm form;
    Select(form, 1);
    SetDialogFormScript([](platform::TForm& f) {
        auto& editor = dynamic_cast<TStrLstEditForm&>(f);
        EXPECT_EQ(editor.Caption(), "Dictionary \"mine.tlx\"");
        EXPECT_EQ(editor.Items(), std::vector<std::string>{"Quillane"});
        editor.StrEdt->SetText("Zorbly");
        editor.AddClick();
        // Clicking the row's OK button sets the modal result that the script returns; any other
        // result would not confirm the edit.
        editor.ButtonRow->ButtonsByKind[kDlgOK]->Click();
        return editor.ModalResult();
    });
    form.EdtLexBtnClick();
    TSpellchecker& checker = *GetSpellcheckManager().Checkers()[1];
    // No lexicon from SetUp contains "Zorbly", so the word can only be correct if the edit has
    // reached the manager's checker.
    EXPECT_EQ(checker.CheckWord("Zorbly", nullptr, false, nullptr, 2057), kWordCorrect);
}

} // namespace

namespace {

class CompletionTextTest : public SpellFolderTest {};

TEST_F(CompletionTextTest, AddedTextsMergeWithEntriesSpeltAlike) {
    TSpellchecker& checker = English({"house", "paris", "Paris", "table"});
    struct Step { const char* Text; const char* Entry; uint32_t Count; const char* Why; };
    // All steps use one checker and build on each other: "Quillane Writer" has to be stored before
    // "quillane writer" can count as a use of it. The first adding leaves the count at 0, and each
    // one spelt alike raises it by one.
    for (const Step& s : std::vector<Step>{
             {"house", "house", 0, "a new small word as typed"},
             {"HOUSE", "house", 1, "spelt alike: one use more, the stored text stays"},
             {"Table", "table", 0, "capitals that the dictionary spells small"},
             {"Quillane Writer", "Quillane Writer", 0, "an unknown phrase as typed"},
             {"quillane writer", "Quillane Writer", 1, "shorter or as long: the stored text stays"}}) {
        SCOPED_TRACE(s.Why);
        checker.AddCompletionText(s.Text);
        EXPECT_EQ(checker.UsedWordCount(s.Entry), s.Count);
        EXPECT_TRUE(checker.IsModified());
    }
}

} // namespace
