/*
 * Lets the user edit the backup settings and choose, open or empty the backup folder. The main
 * form edits a copy of the options, Working: the handlers write to it, and RefreshControls writes
 * it back to the controls under m_guard so that the handlers ignore those changes. The caller's
 * options receive the copy only when the dialog ends with OK. Changes to the folder and deletions
 * of backup files take effect at once. Two smaller dialogs pick the documents whose backups are
 * deleted and ask what happens to existing files when the folder changes.
 */
#include "dialogs/misc/BackupFilesForm.h"

#include "files/BackupCopies.h"
#include "files/FileServices.h"
#include "foundation/dialogs/StrEdit.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/system/Files.h"
#include "foundation/system/SystemInfo.h"
#include "foundation/system/WebLinks.h"
#include "foundation/ui/MessageBoxes.h"
#include "platform/Controls.h"
#include "platform/DesktopOpen.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr int32_t kHelpContext = 31000;
// Index of Max in kFilesChoices. Backup_MaxFiles holds an index into that list, not a number of
// files: 5 stands for 10 files.
constexpr int32_t kUnlimitedIndex = 9;
constexpr int32_t kSingleFileIndex = 0;
constexpr const char* kFilesChoices[] = {"1", "2", "3", "4", "6", "10", "20", "30", "50", "Max"};
// Backup_MinDiff is an index into this list, so 2 means 5 minutes. The clamp to 16 in
// RefreshControls matches these 17 entries, and inserting one would shift the meaning of stored
// values.
constexpr const char* kIntervalChoices[] = {"1 minute", "2 minutes", "5 minutes", "10 minutes", "15 minutes",
                                            "20 minutes", "30 minutes", "45 minutes", "1 hour", "2 hours",
                                            "3 hours", "4 hours", "5 hours", "6 hours", "9 hours", "12 hours",
                                            "24 hours"};
constexpr const char* kToggleQuestion =
    "Toggling this option will remove all current backup files.\rWould you like to proceed?";

bool FolderHoldsFiles(const std::string& folder) { return FolderExists(folder) && !IsFolderEmpty(folder); }

bool Confirmed(const std::string& question) {
    return ShowMessageBox(question, kMsgConfirm, kButtonsYesCancel) == kResultYes;
}

platform::TLabel* AddLabel(platform::TForm* form, const char* caption, int left, int top, int width) {
    auto* l = new platform::TLabel(form);
    l->SetParent(form);
    l->SetCaption(caption);
    l->SetBounds(left, top, width, 18);
    return l;
}

// A folder on another file system than its parent: the root of a drive.
bool IsMountPoint(const std::string& folder) {
    std::string path = folder;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    struct stat self{}, parent{};
    if (::stat(path.c_str(), &self) != 0 || ::stat((path + "/..").c_str(), &parent) != 0)
        return false;
    // A different device number marks a mounted file system. The inode test catches / itself,
    // whose parent is the same folder. For a plain folder the devices match and the inodes differ,
    // so the answer is false.
    return self.st_dev != parent.st_dev || self.st_ino == parent.st_ino;
}

std::string WithSlash(std::string folder) {
    AddTrailingBackslash(folder);
    return folder;
}

} // namespace

// --- Backup Files ----------------------------------------------------------------------

TBackupFilesForm::TBackupFilesForm(const TLoadSaveOptions& options) : TStdDlgForm(nullptr, 420, 300), Working(options) {
    SetCaption("Backup Files");
    SetHelpContext(kHelpContext);
    BackupChkBx = new platform::TCheckBox(this);
    BackupChkBx->SetParent(this);
    BackupChkBx->SetText("&Back up every");
    BackupChkBx->SetBounds(10, 12, 120, 20);
    IntervalCmbBx = new platform::TComboBox(this, platform::TComboStyle::DropDownList);
    IntervalCmbBx->SetParent(this);
    IntervalCmbBx->SetBounds(135, 10, 110, 22);
    for (const char* c : kIntervalChoices)
        IntervalCmbBx->AddItem(std::u16string(c, c + std::char_traits<char>::length(c)));
    AddLabel(this, "Backup &Folder:", 10, 44, 100);
    FolderEdt = new platform::TEdit(this);
    FolderEdt->SetParent(this);
    FolderEdt->SetReadOnly(true);
    FolderEdt->SetBounds(10, 62, 310, 22);
    BrowseBtn = new platform::TButton(this);
    BrowseBtn->SetParent(this);
    BrowseBtn->SetCaption("Br&owse...");
    BrowseBtn->SetBounds(330, 61, 80, 24);
    SepFoldersChkBx = new platform::TCheckBox(this);
    SepFoldersChkBx->SetParent(this);
    SepFoldersChkBx->SetText("Each document has a &separate backup sub-folder");
    SepFoldersChkBx->SetBounds(10, 94, 400, 20);
    AddLabel(this, "Maximum &number of backup files for a document:", 10, 124, 300);
    MaxFilesCmbBx = new platform::TComboBox(this, platform::TComboStyle::DropDownList);
    MaxFilesCmbBx->SetParent(this);
    MaxFilesCmbBx->SetBounds(330, 121, 80, 22);
    for (const char* c : kFilesChoices)
        MaxFilesCmbBx->AddItem(std::u16string(c, c + std::char_traits<char>::length(c)));
    AddLabel(this, "Maximum amount of disk space to use for backup files:", 10, 154, 400);
    AmountTrack = new platform::TScrollBar(this);
    AmountTrack->SetParent(this);
    AmountTrack->SetBounds(10, 174, 300, 20);
    AmountEdt = new platform::TEdit(this);
    AmountEdt->SetParent(this);
    AmountEdt->SetBounds(320, 173, 60, 22);
    AddLabel(this, " MB", 382, 176, 30);
    SizeLbl = AddLabel(this, "", 10, 204, 400);
    BrowseFolderBtn = new platform::TButton(this);
    BrowseFolderBtn->SetParent(this);
    BrowseFolderBtn->SetCaption("Bro&wse Backup Folder...");
    BrowseFolderBtn->SetBounds(10, 228, 160, 24);
    DeleteBtn = new platform::TButton(this);
    DeleteBtn->SetParent(this);
    DeleteBtn->SetCaption("&Delete Backup Files...");
    DeleteBtn->SetBounds(180, 228, 160, 24);

    // ComputeDiskFigures comes first because RefreshControls clamps the track to MaxAmount. All
    // three calls run before the handlers below are attached, so filling the controls triggers
    // none of them.
    ComputeDiskFigures();
    RefreshControls();
    RefreshSize();

    BackupChkBx->OnClick = [this](platform::TComponent*) {
        if (m_guard)
            return;
        Working.CreateBackup = BackupChkBx->Checked();
        RefreshControls();
    };
    IntervalCmbBx->OnChange = [this](platform::TComponent*) {
        if (!m_guard && IntervalCmbBx->ItemIndex() >= 0)
            Working.Backup_MinDiff = IntervalCmbBx->ItemIndex();
    };
    MaxFilesCmbBx->OnChange = [this](platform::TComponent*) { MaxFilesChange(); };
    SepFoldersChkBx->OnClick = [this](platform::TComponent*) { SepFoldersClick(); };
    AmountTrack->OnChange = [this](platform::TComponent*) {
        if (m_guard)
            return;
        Working.Backup_MaxAmount = AmountTrack->Position();
        m_guard = true;
        AmountEdt->SetText(std::to_string(Working.Backup_MaxAmount));
        m_guard = false;
    };
    AmountEdt->OnChange = [this](platform::TComponent*) {
        if (m_guard)
            return;
        const int32_t value = std::atoi(AmountEdt->Text().c_str());
        // Comparing the text with the number written out refuses entries such as 12a or 007. An
        // entry that fails here leaves Working alone, and DlgButtonClick checks the text again on
        // OK.
        if (value >= 1 && value <= MaxAmount && AmountEdt->Text() == std::to_string(value)) {
            Working.Backup_MaxAmount = value;
            m_guard = true;
            AmountTrack->SetPosition(value);
            m_guard = false;
        }
    };
    BrowseBtn->OnClick = [this](platform::TComponent*) { BrowseClick(); };
    BrowseFolderBtn->OnClick = [](platform::TComponent*) {
        const std::string folder = GetBackupFolder();
        CreateFolderTree(folder);
        platform::OpenWithDesktop("file://" + folder);
    };
    DeleteBtn->OnClick = [this](platform::TComponent*) {
        if (FolderHoldsFiles(GetBackupFolder()) && ShowDeleteBackupFilesDialog())
            RefreshSize();
    };
}

// Sets the track's range, whose upper end is a fifth of the whole file system in MB, not of its
// free space. A disk of 500 GB, taken as 512000 MB, gives a MaxAmount of 102400 with steps of 5120
// and 34133. statvfs needs an existing path, hence the fallback to the document folder; if it
// fails, total stays 0 and MaxAmount becomes 1.
void TBackupFilesForm::ComputeDiskFigures() {
    std::string folder = GetBackupFolder();
    if (!FolderExists(folder))
        folder = GetDocumentFolder();
    struct statvfs vfs{};
    uint64_t total = 0;
    if (::statvfs(folder.c_str(), &vfs) == 0)
        total = static_cast<uint64_t>(vfs.f_blocks) * vfs.f_frsize;
    MaxAmount = std::max<int32_t>(1, static_cast<int32_t>(std::min<double>(
                                         2147483647.0, std::round(static_cast<double>(total) / 1048576.0 * 0.2))));
    // A limit above the track's end stays as it is; the track shows its end.
    AmountTrack->SetParams(std::clamp(Working.Backup_MaxAmount, 1, MaxAmount), 1, MaxAmount);
    AmountTrack->SmallChange = std::max(1, MaxAmount / 20);
    AmountTrack->LargeChange = std::max(1, MaxAmount / 3);
}

// Copies Working to the controls. m_guard makes the change handlers return early, so these writes
// are not taken for user input. Callers also use this to put a control back after a refused
// question.
void TBackupFilesForm::RefreshControls() {
    m_guard = true;
    BackupChkBx->SetChecked(Working.CreateBackup);
    IntervalCmbBx->SetItemIndex(std::clamp(Working.Backup_MinDiff, 0, 16));
    IntervalCmbBx->SetEnabled(Working.CreateBackup);
    MaxFilesCmbBx->SetItemIndex(std::clamp(Working.Backup_MaxFiles, 0, kUnlimitedIndex));
    const bool several = Working.Backup_MaxFiles != kSingleFileIndex;
    SepFoldersChkBx->SetEnabled(several);
    // With a single backup file the box shows unticked and disabled, but Working.Backup_SepFolders
    // keeps its value and shows again once more files are allowed.
    SepFoldersChkBx->SetChecked(several && Working.Backup_SepFolders);
    AmountTrack->SetPosition(std::clamp(Working.Backup_MaxAmount, 1, MaxAmount));
    // The edit shows the stored limit even where the track is clamped: with a limit of 5000 and a
    // MaxAmount of 3000 the track stands at 3000 and the edit reads 5000.
    AmountEdt->SetText(std::to_string(Working.Backup_MaxAmount));
    FolderEdt->SetText(GetBackupFolder());
    m_guard = false;
}

// Reads the folder's size from the disk again, so it has to follow steps that change the backup
// files. A missing folder counts as size 0 and disables the delete button.
void TBackupFilesForm::RefreshSize() {
    const std::string folder = GetBackupFolder();
    SizeLbl->SetCaption(FillMessage("Disk space currently used by the backups: %s",
                                    {FormatFileSize(FolderExists(folder) ? GetFolderSizeOnDisk(folder) : 0)}));
    DeleteBtn->SetEnabled(FolderHoldsFiles(folder));
}

// Raising the limit, or changing it while no backups exist, only stores the new index. Lowering it
// with backups present asks first and then removes files at once, before OK. Going from index 5 to
// 2, that is from 10 files to 3, asks and passes the index 2 to PruneBackups.
void TBackupFilesForm::MaxFilesChange() {
    if (m_guard || MaxFilesCmbBx->ItemIndex() < 0)
        return;
    const int32_t chosen = MaxFilesCmbBx->ItemIndex();
    const int32_t previous = Working.Backup_MaxFiles;
    const std::string folder = GetBackupFolder();
    if (chosen > previous || !FolderHoldsFiles(folder)) {
        Working.Backup_MaxFiles = chosen;
    } else if (chosen < previous) {
        // Dropping to a single file while separate sub-folders are in use also switches the
        // sub-folder box off, so the whole folder is cleared instead of pruned.
        const bool clearAll = chosen == kSingleFileIndex && Working.Backup_SepFolders;
        if (!Confirmed(clearAll ? kToggleQuestion
                                : "Quillane is about to remove excess backup files.\rWould you like to proceed?")) {
            RefreshControls();
            return;
        }
        Working.Backup_MaxFiles = chosen;
        if (clearAll)
            ClearBackupFolder(folder);
        else
            PruneBackups(folder, chosen);
        RefreshSize();
    }
    RefreshControls();
}

// Changing the layout clears existing backups, after a question when there are any. The new value
// is stored only after that, so a refusal can restore the tick from Working.
void TBackupFilesForm::SepFoldersClick() {
    if (m_guard)
        return;
    const bool wanted = SepFoldersChkBx->Checked();
    const std::string folder = GetBackupFolder();
    if (FolderHoldsFiles(folder)) {
        if (!Confirmed(kToggleQuestion)) {
            RefreshControls();
            return;
        }
        ClearBackupFolder(folder);
        RefreshSize();
    }
    Working.Backup_SepFolders = wanted;
    RefreshControls();
}

// Unlike the other settings, the folder goes straight into Options rather than Working. Only a
// drive root starts another round, again from the current folder; a cancelled choice, the same
// folder or a cancelled question leaves the setting as it was.
void TBackupFilesForm::BrowseClick() {
    // Both sides of the comparison below carry the trailing slash, so the same folder chosen
    // without one is still recognised.
    const std::string current = WithSlash(GetBackupFolder());
    std::string chosen = current;
    for (;;) {
        if (!BrowseForFolder("Choose a folder for your backups:", chosen))
            break;
        chosen = WithSlash(chosen);
        if (chosen == current)
            break;
        // A mount point is this system's drive root.
        if (chosen == "/" || IsMountPoint(chosen)) {
            ShowInfo("Backups cannot be saved to a drive root. Please select another folder.");
            chosen = current;
            continue;
        }
        // Stays at ignore when the old folder holds no files; then no question appears and nothing
        // is copied.
        uint8_t action = kFolderIgnore;
        bool overwrite = false;
        if (FolderHoldsFiles(current) && !ShowChangeSystemFolderDialog(action, overwrite))
            break;
        if (action != kFolderIgnore) {
            CreateFolderTree(chosen);
            CopyFolderTree(current, chosen, overwrite ? TOverwrite::Yes : TOverwrite::No,
                           action == kFolderMove ? TCopyMode::Move : TCopyMode::Copy);
            if (action == kFolderMove)
                CreateFolderTree(current);
        }
        Options().Loose.BackupFolder = chosen;
        CreateFolderTree(chosen);
        FolderEdt->SetText(chosen);
        RefreshSize();
        // The new folder is already in force, so the button no longer offers a way back: it reads
        // Close and carries result 1, which ShowBackupFilesDialog takes as OK.
        if (TDlgButton* cancel = ButtonRow->ButtonsByKind[kDlgCancel]) {
            cancel->SetCaption("Close");
            cancel->ModalResult = 1;
        }
        break;
    }
    ComputeDiskFigures();
}

// Checks the amount as typed, because the edit's change handler passes over entries it cannot use.
// Result 0 keeps the dialog open for a correction. No upper bound applies here, so a stored limit
// above MaxAmount survives OK.
void TBackupFilesForm::DlgButtonClick(platform::TComponent* sender) {
    TStdDlgForm::DlgButtonClick(sender);
    if (ModalResult() != 1)
        return;
    const std::string text = AmountEdt->Text();
    const int32_t value = std::atoi(text.c_str());
    if (value < 1 || text != std::to_string(value)) {
        ShowWarning(FillMessage("Please enter a whole number from 1 to %s.", {std::to_string(MaxAmount)}));
        AmountEdt->SetFocus();
        SetModalResult(0);
        return;
    }
    Working.Backup_MaxAmount = value;
}

bool ShowBackupFilesDialog(TLoadSaveOptions& options) {
    TBackupFilesForm form(options);
    if (RunSmallDialog(form) != 1)
        return false;
    options = form.Working;
    return true;
}

// --- Delete Backup Files ---------------------------------------------------------------

TDelBackupFilesForm::TDelBackupFilesForm()
    : TStdDlgForm(nullptr, 320, 0), Documents(BackupDocumentNames(GetBackupFolder())) {
    SetCaption("Delete Backup Files");
    // The window grows by 21 for each document up to 40 of them: 3 documents give a height of 120
    // + 63 = 183 before scaling.
    const int rows = static_cast<int>(std::min<size_t>(Documents.size(), 40));
    SetBounds(Left(), Top(), ScaleByDpi(320), ScaleByDpi(120 + 21 * rows));
    AddLabel(this, "&Choose documents whose Backup Files you want to delete:", 10, 8, 300);
    int y = 30;
    for (const std::string& name : Documents) {
        auto* box = new platform::TCheckBox(this);
        box->SetParent(this);
        box->SetText(name);
        box->SetBounds(14, y, 296, 20);
        y += 21;
        // DocChkBx and Documents share their indices; DlgButtonClick relies on that to turn ticked
        // boxes into names.
        DocChkBx.push_back(box);
    }
    SelectAllBtn = new platform::TButton(this);
    SelectAllBtn->SetParent(this);
    SelectAllBtn->SetCaption("Select &All");
    SelectAllBtn->SetBounds(10, y + 6, 90, 24);
    SelectAllBtn->OnClick = [this](platform::TComponent*) {
        for (platform::TCheckBox* box : DocChkBx)
            box->SetChecked(true);
    };
    if (TDlgButton* ok = ButtonRow->ButtonsByKind[kDlgOK])
        ok->SetCaption("Delete");
    ButtonRow->CreateButtons();
    if (TDlgButton* ok = ButtonRow->ButtonsByKind[kDlgOK])
        ok->SetCaption("Delete");
}

// Deletes on OK and keeps the dialog open when no box is ticked. With all boxes ticked the folder
// is cleared as a whole, otherwise the backups go by document name.
void TDelBackupFilesForm::DlgButtonClick(platform::TComponent* sender) {
    TStdDlgForm::DlgButtonClick(sender);
    if (ModalResult() != 1)
        return;
    std::vector<std::string> chosen;
    for (size_t i = 0; i < DocChkBx.size(); ++i)
        if (DocChkBx[i]->Checked())
            chosen.push_back(Documents[i]);
    const std::string folder = GetBackupFolder();
    if (chosen.empty()) {
        ShowInfo("Please specify documents whose backup files you want to delete.");
        SetModalResult(0);
    } else if (chosen.size() == Documents.size()) {
        ClearBackupFolder(folder);
    } else {
        DeleteBackupsOf(folder, chosen);
    }
}

bool ShowDeleteBackupFilesDialog() {
    TDelBackupFilesForm form;
    return RunSmallDialog(form) == 1;
}

// --- System folders --------------------------------------------------------------------

TChangeSystemFolderForm::TChangeSystemFolderForm() : TStdDlgForm(nullptr, 400, 200) {
    SetCaption("Quillane System Folders");
    auto* text = new platform::TLabel(this);
    text->SetParent(this);
    text->SetWordWrap(true);
    text->SetCaption("You are changing the location of one of the system folders of Quillane.\r\rFiles present in "
                     "the current Quillane system folder can be either ignored, copied, or moved to the new folder. "
                     "Please specify which action should be taken:");
    text->SetBounds(10, 8, 380, 70);
    // The captions must follow the numeric order of the kFolder constants, because those constants
    // index ActionRb elsewhere.
    const char* captions[] = {"&Ignore files from the current folder", "&Copy files to the new folder",
                              "&Move files to the new folder"};
    for (int i = 0; i < 3; ++i) {
        ActionRb[i] = new platform::TRadioButton(this);
        ActionRb[i]->SetParent(this);
        ActionRb[i]->SetText(captions[i]);
        ActionRb[i]->SetBounds(14, 82 + 22 * i, 370, 20);
        ActionRb[i]->OnClick = [this](platform::TComponent*) { RefreshControls(); };
    }
    OverwriteChkBx = new platform::TCheckBox(this);
    OverwriteChkBx->SetParent(this);
    OverwriteChkBx->SetText("Over&write files in the new folder (if any)");
    OverwriteChkBx->SetBounds(30, 150, 360, 20);
    ActionRb[kFolderIgnore]->SetChecked(true);
    RefreshControls();
}

void TChangeSystemFolderForm::RefreshControls() { OverwriteChkBx->SetEnabled(!ActionRb[kFolderIgnore]->Checked()); }

// Both outputs are written only on OK, so the caller's starting values stand after a cancel.
bool ShowChangeSystemFolderDialog(uint8_t& action, bool& overwrite) {
    TChangeSystemFolderForm form;
    if (RunSmallDialog(form) != 1)
        return false;
    action = form.ActionRb[kFolderMove]->Checked() ? kFolderMove
             : form.ActionRb[kFolderCopy]->Checked() ? kFolderCopy
                                                      : kFolderIgnore;
    // The box can keep its tick while disabled, so the ignore action has to force false here.
    overwrite = action != kFolderIgnore && form.OverwriteChkBx->Checked();
    return true;
}
