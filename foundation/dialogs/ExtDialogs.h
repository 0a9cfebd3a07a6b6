#pragma once

#include "foundation/dialogs/FilePreview.h"
#include "foundation/settings/FileList.h"
#include "platform/FileDialog.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The program's open and save dialogs: the toolkit's file dialog with a
// preview of the selected file at the right, a "&Folders:" list of recently
// used folders below and, for opening documents, a read-only box. Each
// dialog's size is kept as a share of the screen ("OpenDlgSize").

enum class TFileDialogKind : uint8_t { Open, Save, OpenPicture, SavePicture };

// Option bits of the dialogs.
enum TFileDialogOption : uint32_t {
    kOfnPathMustExist = 1,
    kOfnFileMustExist = 2,
    kOfnAllowMultiSelect = 4,
    kOfnOverwritePrompt = 8,
};

// What a dialog would show, for a script that answers in the person's place.
struct TFileDialogRequest {
    TFileDialogKind Kind = TFileDialogKind::Open;
    std::string Title;
    std::string Filter; // "Text files (*.txt)|*.txt|All files (*.*)|*.*"
    int32_t FilterIndex = 1; // 1-based
    std::string InitialDir;
    std::string FileName;
    bool ShowPreview = true;
    bool OffersReadOnly = false;
    std::vector<std::string> FolderItems; // the "&Folders:" combo's items
};

struct TFileDialogAnswer {
    bool Ok = false; // false: Cancel
    std::vector<std::string> Files;
    int32_t FilterIndex = 1;
    bool ReadOnly = false;
};

// A script that answers the dialogs in the person's place. Without one the
// dialog is shown on a real display; offscreen (no person to ask) every
// dialog answers Cancel.
using TFileDialogScript = std::function<TFileDialogAnswer(const TFileDialogRequest&)>;
void SetFileDialogScript(TFileDialogScript script);

// The dialogs' filter text as name and patterns pairs.
struct TFilterEntry {
    std::string Name;
    std::vector<std::string> Patterns;
};
std::vector<TFilterEntry> ParseFilter(const std::string& filter);

// The items of the "&Folders:" combo for a history: its folders, most recent
// first, each shortened to the width; a separator; "Remove Obsolete" and
// "Remove All"; and always "Edit History List..." last.
std::vector<std::string> FolderComboItems(const TFileList* history,
                                          const std::function<int(const std::string&)>& measure, int width);

// What choosing the combo item at index does, counted from the list's end.
enum class TFolderChoice : uint8_t { Folder, Separator, RemoveObsolete, RemoveAll, EditList };
TFolderChoice FolderComboChoice(int index, int itemCount);

// The share of the screen in "OpenDlgSize": width percent in the high 16
// bits, height in the low; each at most 95.
void DialogSizePercent(int32_t packed, int& widthPercent, int& heightPercent);
int32_t PackDialogSize(int widthPercent, int heightPercent);

class TExOpenDialog {
public:
    explicit TExOpenDialog(TFileDialogKind kind = TFileDialogKind::Open);
    virtual ~TExOpenDialog();

    std::string Title;
    std::string Filter;
    int32_t FilterIndex = 1;
    std::string DefaultExt;
    std::string InitialDir;
    std::string FileName;
    std::vector<std::string> Files; // all chosen, in a multiple selection
    uint32_t Options = kOfnPathMustExist;
    bool ShowPreview = true;
    // Before Execute: offer the read-only box; after it: the user asked for it.
    bool ReadOnly = false;
    TFileList* FolderHistory = nullptr; // not owned
    // The user chose another file type (1-based index) in the shown dialog.
    std::function<void(platform::TFileDialogHandle& dialog, int32_t filterIndex)> OnTypeChange;

    virtual bool Execute();
    TFileDialogKind Kind() const { return m_kind; }

    // The request the dialog makes of a script (and shows).
    TFileDialogRequest Request() const;
    void AddToFolderHistory();

protected:
    bool Run(bool keepInitialDir);

private:
    TFileDialogKind m_kind;
};

class TExSaveDialog : public TExOpenDialog {
public:
    TExSaveDialog() : TExOpenDialog(TFileDialogKind::Save) { Options = kOfnPathMustExist | kOfnOverwritePrompt; }
protected:
    explicit TExSaveDialog(TFileDialogKind kind) : TExOpenDialog(kind) {}
};

// Edits a folder history in "Edit Folder History List": true on OK.
bool EditFolderHistory(TFileList& history);

// A dialog built as it would be shown, without running it: the panels and
// the toolkit dialog for tests and screenshots.
struct TBuiltFileDialog {
    std::unique_ptr<TFilePreviewPanel> Preview;
    std::unique_ptr<platform::TPanel> FolderPanel;
    platform::TLabel* FoldersLabel = nullptr;
    platform::TComboBox* FolderCombo = nullptr;
    platform::TCheckBox* ReadOnlyCheck = nullptr;
    void* Window = nullptr; // the toolkit dialog
    ~TBuiltFileDialog();
};
std::unique_ptr<TBuiltFileDialog> BuildFileDialogForShow(TExOpenDialog& dialog);
