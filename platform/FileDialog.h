#pragma once

#include "platform/Controls.h"
#include "platform/WorkArea.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// The program's open and save dialogs: the toolkit's own (not the desktop's,
// so the program's filter texts show as written) with room for the
// program's panels: one at the right (the preview) and one below the
// standard controls (the folder history and the read-only box).
namespace platform {

struct TFileFilter {
    std::string Name;                  // "Text files (*.txt)"
    std::vector<std::string> Patterns; // "*.txt"
};

struct TFileDialogSpec {
    bool Save = false;
    std::string Title;
    std::vector<TFileFilter> Filters;
    int FilterIndex = 0; // 0-based
    std::string Folder;
    std::string FileName; // the file-name field's text
    std::string DefaultExt;
    bool MultiSelect = false;
    bool FileMustExist = false;
    bool ConfirmOverwrite = false;
    // Share of the screen area, in percent, and the area to centre in.
    int WidthPercent = 75;
    int HeightPercent = 75;
    TScreenRect Screen;
};

// The running dialog, for the panels' handlers.
class TFileDialogHandle {
public:
    virtual ~TFileDialogHandle() = default;
    virtual std::string CurrentFolder() const = 0;
    virtual std::string FileNameText() const = 0;
    virtual void SetFileNameText(const std::string& text) = 0;
    // Moves the dialog to the folder, as typing it and Enter would.
    virtual void GoToFolder(const std::string& folder) = 0;
    virtual int FilterIndex() const = 0;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
};

struct TFileDialogEvents {
    std::function<void(TFileDialogHandle&, const std::string& file)> SelectionChanged;
    std::function<void(TFileDialogHandle&, const std::string& folder)> FolderChanged;
    std::function<void(TFileDialogHandle&, int filterIndex)> FilterChanged;
    // Once the dialog is laid out, and after every resize.
    std::function<void(TFileDialogHandle&)> Resized;
};

struct TFileDialogResult {
    bool Ok = false;
    std::vector<std::string> Files;
    int FilterIndex = 0;
    // The dialog's size when it closed, in percent of the screen area.
    int WidthPercent = 0;
    int HeightPercent = 0;
};

// The filter as the dialog's list shows it: the name, its patterns in
// brackets at the end in the toolkit's form ("Web Page (*.htm *.html)").
std::string FileFilterText(const TFileFilter& filter);

// Runs the dialog modally. The panels (either may be null) are taken into
// the dialog for its time and handed back to their parents afterwards.
TFileDialogResult RunFileDialog(const TFileDialogSpec& spec, TWinControl* sidePanel, TWinControl* bottomPanel,
                                const TFileDialogEvents& events);

// The same dialog built without being shown, for tests and screenshots: the
// handle stays valid until the next call or Close.
TFileDialogHandle* BuildFileDialog(const TFileDialogSpec& spec, TWinControl* sidePanel, TWinControl* bottomPanel,
                                   const TFileDialogEvents& events);
void CloseBuiltFileDialog();
void* BuiltFileDialogWidget();

} // namespace platform
