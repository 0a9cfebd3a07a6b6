#pragma once

// The Backup Files options dialog, the Delete Backup Files dialog and the
// question asked when a system folder moves.

#include "foundation/settings/Options.h"
#include "foundation/ui/FormBase.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform {
class TCheckBox;
class TComboBox;
class TEdit;
class TLabel;
class TRadioButton;
class TScrollBar;
} // namespace platform

class TBackupFilesForm : public TStdDlgForm {
public:
    explicit TBackupFilesForm(const TLoadSaveOptions& options);
    TLoadSaveOptions Working;

    platform::TCheckBox* BackupChkBx;
    platform::TComboBox* IntervalCmbBx;
    platform::TEdit* FolderEdt;
    platform::TButton* BrowseBtn;
    platform::TCheckBox* SepFoldersChkBx;
    platform::TComboBox* MaxFilesCmbBx;
    platform::TScrollBar* AmountTrack;
    platform::TEdit* AmountEdt;
    platform::TLabel* SizeLbl;
    platform::TButton* BrowseFolderBtn;
    platform::TButton* DeleteBtn;

    // The track's upper end in MB: a fifth of the backup folder's drive.
    int32_t MaxAmount = 1;

    void RefreshControls();
    void RefreshSize();
    void MaxFilesChange();
    void SepFoldersClick();
    // The folder picker; refuses a drive root and asks what becomes of the
    // files of the old folder.
    void BrowseClick();
    void DlgButtonClick(platform::TComponent* sender) override;

private:
    void ComputeDiskFigures();
    bool m_guard = false;
};

// Runs the dialog on a copy of the options; on OK the copy is written back.
// A new backup folder takes effect at once, whatever the outcome.
bool ShowBackupFilesDialog(TLoadSaveOptions& options);

class TDelBackupFilesForm : public TStdDlgForm {
public:
    TDelBackupFilesForm();
    std::vector<std::string> Documents;
    std::vector<platform::TCheckBox*> DocChkBx;
    platform::TButton* SelectAllBtn;
    void DlgButtonClick(platform::TComponent* sender) override;
};

bool ShowDeleteBackupFilesDialog();

// What becomes of the files of a system folder that moves.
enum TSystemFolderAction : uint8_t { kFolderIgnore = 0, kFolderCopy = 1, kFolderMove = 2 };

class TChangeSystemFolderForm : public TStdDlgForm {
public:
    TChangeSystemFolderForm();
    platform::TRadioButton* ActionRb[3];
    platform::TCheckBox* OverwriteChkBx;
    void RefreshControls();
};

bool ShowChangeSystemFolderDialog(uint8_t& action, bool& overwrite);
