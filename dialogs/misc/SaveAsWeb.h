#pragma once

// Save As Web Page: the command, its dialog and the clipboard's HTML form,
// which is the same export run without dialogs.

#include "foundation/settings/Options.h"
#include "foundation/ui/FormBase.h"

#include <string>

class TColorPalComboBox;
class TDoc;
namespace platform {
class TButton;
class TCheckBox;
class TComboBox;
class TEdit;
class TLabel;
class TPaintBox;
} // namespace platform

// The folder the clipboard's page goes through: the program's temporary
// folder followed by "QulHTMLClip/".
std::string HtmlClipboardFolder();

// Asks for the file name and shows the dialog, then writes the page. While
// the command manager copies as HTML it shows nothing: it writes "clip.htm"
// into HtmlClipboardFolder() without page background and returns that file's
// name. Empty when nothing was written.
std::string SaveAsWebPage(TDoc& doc);

// Names the pictures and writes the page as a copy of the document; false
// when it could not be written.
bool WriteWebPage(TDoc& doc, const std::string& fileName);

class TSaveAsWebForm : public TStdDlgForm {
public:
    TSaveAsWebForm(TDoc& doc, const std::string& fileName);

    TDoc& Doc;
    bool ChangeGuard = false;

    platform::TEdit* FileNameEdit;
    platform::TButton* FileNameButton;
    platform::TEdit* TitleEdit;
    platform::TEdit* KeywordsEdit;
    platform::TEdit* AuthorEdit;
    platform::TCheckBox* SeparateFolderCheck;
    TColorPalComboBox* ColorCombo;
    platform::TEdit* PictureEdit;
    platform::TButton* BrowseButton;
    platform::TButton* ClearButton;
    platform::TPaintBox* PreviewBox;
    platform::TButton* PreviewButton;

    // The entries moved to the options and the document; false with the
    // warning shown when the background picture is gone.
    bool CheckEntries();
    void RefreshControls();
    void DlgButtonClick(platform::TComponent* sender) override;

private:
    void PaintPreview(platform::TDeviceContext& dc);
    void PreviewInBrowser();
};
