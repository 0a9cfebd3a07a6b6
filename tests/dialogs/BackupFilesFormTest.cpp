// The backup options, Delete Backup Files and system folder dialogs on a
// backup folder of its own; forms and questions are answered by the test.
#include "dialogs/misc/BackupFilesForm.h"
#include "files/BackupCopies.h"
#include "foundation/dialogs/StrEdit.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/ui/MessageBoxes.h"
#include "platform/Controls.h"
#include "platform/DesktopOpen.h"
#include "support/SharedServicesFixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Gives each test a temporary backup folder and points the options at it. Message boxes are
// recorded in Messages and answered with Answer, so a test sets Answer before the step that asks.
// Forms are driven by a script that the test installs.
class BackupFilesFormTest : public SharedServicesTest {
protected:
    void SetUp() override {
        SharedServicesTest::SetUp();
        Saved = Options();
        std::string pattern = (fs::temp_directory_path() / "qul-backupform-XXXXXX").string();
        // mkdtemp writes the real name over the X's in place, so the string must be modifiable and
        // is read again afterwards.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        // Both folders end in a slash because paths are made by plain joining, and Files cuts off
        // exactly Backups.size() characters.
        Root = pattern + "/";
        Backups = Root + "Backup/";
        fs::create_directories(Backups);
        Options().Loose.BackupFolder = Backups;
        SetMessageDialog([this](const TShownMessage& m) {
            Messages.push_back(m.Text);
            return TMessageAnswer(Answer);
        });
    }
    void TearDown() override {
        // The handlers refer to this fixture, and the folder picker also to variables of a
        // finished test body, so they must be removed before the next test can call them.
        SetDialogFormScript(nullptr);
        SetMessageDialog(nullptr);
        platform::SetFolderPicker(nullptr);
        Options() = Saved;
        fs::remove_all(Root);
        SharedServicesTest::TearDown();
    }
    // A backup file with its last write `minutesAgo` minutes back.
    void Backup(const std::string& relative, int minutesAgo) {
        const std::string path = Backups + relative;
        fs::create_directories(fs::path(path).parent_path());
        // The stream is a temporary and closes at the end of this statement; a write after utime
        // would replace the time set there.
        std::ofstream(path) << "x";
        // Files made in one test would otherwise have nearly the same time, and the order of age
        // could not be told.
        const time_t when = ::time(nullptr) - minutesAgo * 60;
        const struct utimbuf times{when, when};
        ::utime(path.c_str(), &times);
    }
    std::vector<std::string> Files() const {
        std::vector<std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(Backups))
            if (e.is_regular_file())
                out.push_back(e.path().string().substr(Backups.size()));
        // Directory iteration has no fixed order, so the names are sorted before they are
        // compared.
        std::sort(out.begin(), out.end());
        return out;
    }
    static void Choose(platform::TComboBox& box, int index) {
        // Goes through the steps of a user's choice so that the form reacts to it, including any
        // question it asks.
        box.DoDropDown();
        box.DoHighlight(index);
        box.DoEndChoice(true);
    }

    TOptions Saved;
    std::string Root, Backups;
    std::vector<std::string> Messages;
    uint16_t Answer = kResultYes;
};

TEST(BackupNamesTest, NamesAndDocumentNames) {
    struct Case {
        const char* Backup;
        const char* Document;
    };
    // The stamp with its leading space, " 24-01-05 1230", is 14 characters long. Shorter names
    // show that the cut does not look for a stamp: "ab" and "short" are reduced to their first
    // letter, which is always kept.
    for (const Case& c : std::vector<Case>{{"/b/Report 24-01-05 1230.rtf", "Report.rtf"},
                                           {"Report 24-01-05 1230", "Report"},
                                           {"a.rtf", "a.rtf"},
                                           {"ab.rtf", "a.rtf"},
                                           {"/x/y/short.txt", "s.txt"}}) {
        SCOPED_TRACE(c.Backup);
        EXPECT_EQ(BackupNameToDocumentName(c.Backup), c.Document);
    }
}

TEST_F(BackupFilesFormTest, BuildBackupNamePutsTheSourcesStampBeforeTheExtension) {
    Backup("src.rtf", 0);
    const std::string name = BuildBackupName("/docs/Report.rtf", Backups + "src.rtf");
    EXPECT_EQ(name, "/docs/Report" + FormatBackupStamp(Backups + "src.rtf") + ".rtf");
    EXPECT_EQ(BackupNameToDocumentName(name), "Report.rtf");
    // The dot in the folder name must not pass for the start of an extension. The 14 characters
    // compared are the whole path, so the stamp can only follow it.
    EXPECT_EQ(BuildBackupName("/my.docs/Notes", Backups + "src.rtf").substr(0, 14), "/my.docs/Notes");
}

TEST_F(BackupFilesFormTest, LoweringTheLimitDeletesTheOldestAfterAsking) {
    // The ages run from 50 down to 46 minutes, so the file with the highest day is also the
    // newest.
    for (int i = 0; i < 5; ++i)
        Backup("Report.rtf/Report 24-01-0" + std::to_string(i + 1) + " 1230.rtf", 50 - i);
    Backup("Other 24-01-01 1230.rtf", 5);
    TLoadSaveOptions options = Options().LoadSave;
    // The value is an index into the combo box and not a number of files: 5 stands for 10 files
    // and 1 for 2.
    options.Backup_MaxFiles = 5; // 10 files
    // The script stands in for the user once the dialog is shown. The cast is to a reference, so
    // it throws if some other form turns up.
    SetDialogFormScript([](platform::TForm& form) -> uint16_t {
        auto& f = dynamic_cast<TBackupFilesForm&>(form);
        Choose(*f.MaxFilesCmbBx, 1); // 2 files
        f.ButtonRow->ButtonsByKind[kDlgOK]->Click();
        return f.ModalResult();
    });
    ASSERT_TRUE(ShowBackupFilesDialog(options));
    EXPECT_EQ(options.Backup_MaxFiles, 1);
    EXPECT_EQ(Messages, std::vector<std::string>{
                            "Quillane is about to remove excess backup files.\rWould you like to proceed?"});
    // The limit counts per document: Report keeps its two newest of five, and the single backup of
    // Other stays although three files remain in all.
    EXPECT_EQ(Files(), (std::vector<std::string>{"Other 24-01-01 1230.rtf", "Report.rtf/Report 24-01-04 1230.rtf",
                                                 "Report.rtf/Report 24-01-05 1230.rtf"}));
}

TEST_F(BackupFilesFormTest, CancelOfTheQuestionKeepsTheChoiceAndTheFiles) {
    Backup("Report 24-01-01 1230.rtf", 10);
    Backup("Report 24-01-02 1230.rtf", 5);
    Answer = kResultCancel;
    TLoadSaveOptions options = Options().LoadSave;
    options.Backup_MaxFiles = 5;
    TBackupFilesForm form(options);
    // The question comes as soon as the choice is made, without OK. After Cancel both the working
    // value and the box must be back at 5, or the form would show one limit and hold another.
    Choose(*form.MaxFilesCmbBx, 0);
    EXPECT_EQ(Messages.back(), "Toggling this option will remove all current backup files.\rWould you like to proceed?")
        << "one file with separate folders on";
    EXPECT_EQ(form.Working.Backup_MaxFiles, 5);
    EXPECT_EQ(form.MaxFilesCmbBx->ItemIndex(), 5);
    EXPECT_EQ(Files().size(), 2u);
}

TEST_F(BackupFilesFormTest, SeparateFoldersFollowTheFileLimit) {
    TLoadSaveOptions options = Options().LoadSave;
    options.Backup_MaxFiles = 0;
    options.Backup_SepFolders = true;
    TBackupFilesForm form(options);
    EXPECT_FALSE(form.SepFoldersChkBx->Enabled());
    // The box is cleared while the limit is a single file, but the saved setting is not lost:
    // raising the limit below brings the check mark back.
    EXPECT_FALSE(form.SepFoldersChkBx->Checked());
    Choose(*form.MaxFilesCmbBx, 3);
    EXPECT_TRUE(Messages.empty()) << "raising the limit asks nothing";
    EXPECT_TRUE(form.SepFoldersChkBx->Enabled());
    EXPECT_TRUE(form.SepFoldersChkBx->Checked());
}

TEST_F(BackupFilesFormTest, InvalidAmountKeepsTheDialogOpenAndCancelKeepsTheOptions) {
    TLoadSaveOptions options = Options().LoadSave;
    options.Backup_MaxAmount = 100;
    TBackupFilesForm form(options);
    form.AmountEdt->SetText("0");
    form.ButtonRow->ButtonsByKind[kDlgOK]->Click();
    // A modal result of 0 means that the form is still open, so the same form can be corrected and
    // confirmed next.
    EXPECT_EQ(form.ModalResult(), 0);
    ASSERT_EQ(Messages.size(), 1u);
    form.AmountEdt->SetText("250");
    form.ButtonRow->ButtonsByKind[kDlgOK]->Click();
    EXPECT_EQ(form.ModalResult(), 1);
    // Edits go to the form's Working copy.
    EXPECT_EQ(form.Working.Backup_MaxAmount, 250);

    SetDialogFormScript([](platform::TForm& form) -> uint16_t {
        auto& f = dynamic_cast<TBackupFilesForm&>(form);
        f.BackupChkBx->SetChecked(false);
        f.ButtonRow->ButtonsByKind[kDlgCancel]->Click();
        return f.ModalResult();
    });
    EXPECT_FALSE(ShowBackupFilesDialog(options));
    // Cancel leaves the caller's options untouched, although the script had cleared the check box.
    EXPECT_TRUE(options.CreateBackup);
}

TEST_F(BackupFilesFormTest, DriveRootIsRefusedAndMovingLeavesAnEmptyOldFolder) {
    Backup("Report 24-01-01 1230.rtf", 10);
    const std::string target = Root + "Moved/";
    // The first answer is refused and the second taken within one BrowseClick. The second has no
    // final slash, while the resulting folder is expected with one.
    std::vector<std::string> answers = {"/", Root + "Moved"};
    int asked = 0;
    platform::SetFolderPicker([&](const std::string& title, const std::string&, std::string& folder) {
        EXPECT_EQ(title, "Choose a folder for your backups:");
        // Once the answers run out the picker reports a cancel, so a form that kept asking would
        // still come to an end.
        if (asked >= static_cast<int>(answers.size()))
            return false;
        folder = answers[static_cast<size_t>(asked++)];
        return true;
    });
    // This script answers the folder dialog that follows the picker; the backup form itself is
    // never shown, only created and clicked.
    SetDialogFormScript([](platform::TForm& form) -> uint16_t {
        auto& f = dynamic_cast<TChangeSystemFolderForm&>(form);
        EXPECT_TRUE(f.ActionRb[kFolderIgnore]->Checked());
        EXPECT_FALSE(f.OverwriteChkBx->Enabled());
        f.ActionRb[kFolderMove]->SetChecked(true);
        EXPECT_TRUE(f.OverwriteChkBx->Enabled());
        f.ButtonRow->ButtonsByKind[kDlgOK]->Click();
        return f.ModalResult();
    });
    TBackupFilesForm form(Options().LoadSave);
    form.BrowseClick();
    EXPECT_EQ(asked, 2);
    ASSERT_FALSE(Messages.empty());
    EXPECT_EQ(Messages[0], "Backups cannot be saved to a drive root. Please select another folder.");
    // The new folder is in force at once, without OK on the backup form, whose Cancel button now
    // reads "Close".
    EXPECT_EQ(GetBackupFolder(), target);
    EXPECT_TRUE(fs::exists(target + "Report 24-01-01 1230.rtf"));
    EXPECT_TRUE(fs::is_directory(Backups));
    EXPECT_TRUE(fs::is_empty(Backups));
    EXPECT_EQ(form.ButtonRow->ButtonsByKind[kDlgCancel]->Caption(), "Close");
}

TEST_F(BackupFilesFormTest, DeleteDialogListsEachDocumentOnceAndDeletesTheChosen) {
    Backup("Report.rtf/Report 24-01-01 1230.rtf", 10);
    Backup("Report.rtf/Report 24-01-02 1230.rtf", 5);
    Backup("Notes 24-01-01 1230.txt", 5);
    Backup("Plan 24-01-01 1230.doc", 5);
    SetDialogFormScript([](platform::TForm& form) -> uint16_t {
        auto& f = dynamic_cast<TDelBackupFilesForm&>(form);
        // Report has two backups in a sub-folder but is listed once. The list is sorted, so boxes
        // 0 and 2 below are Notes and Report, and Plan is left alone.
        EXPECT_EQ(f.Documents, (std::vector<std::string>{"Notes.txt", "Plan.doc", "Report.rtf"}));
        f.ButtonRow->ButtonsByKind[kDlgOK]->Click();
        EXPECT_EQ(f.ModalResult(), 0) << "nothing checked";
        f.DocChkBx[0]->SetChecked(true);
        f.DocChkBx[2]->SetChecked(true);
        f.ButtonRow->ButtonsByKind[kDlgOK]->Click();
        return f.ModalResult();
    });
    ASSERT_TRUE(ShowDeleteBackupFilesDialog());
    EXPECT_EQ(Messages, std::vector<std::string>{"Please specify documents whose backup files you want to delete."});
    EXPECT_EQ(Files(), std::vector<std::string>{"Plan 24-01-01 1230.doc"});
    EXPECT_FALSE(fs::exists(Backups + "Report.rtf")) << "emptied sub-folder removed";
}

TEST_F(BackupFilesFormTest, DeletingEveryDocumentRecreatesAnEmptyFolder) {
    Backup("Report 24-01-01 1230.rtf", 10);
    // With every document selected the folder is emptied as a whole, so this file is expected to
    // go as well.
    std::ofstream(Backups + "keep.me") << "user's";
    SetDialogFormScript([](platform::TForm& form) -> uint16_t {
        auto& f = dynamic_cast<TDelBackupFilesForm&>(form);
        f.SelectAllBtn->Click();
        f.ButtonRow->ButtonsByKind[kDlgOK]->Click();
        return f.ModalResult();
    });
    ASSERT_TRUE(ShowDeleteBackupFilesDialog());
    EXPECT_TRUE(fs::is_directory(Backups));
    EXPECT_TRUE(fs::is_empty(Backups));
}

} // namespace
