#pragma once

#include "foundation/settings/Options.h"
#include "foundation/ui/FormBase.h"
#include "foundation/ui/NumericInput.h"
#include "platform/Image.h"
#include "platform/PaintBox.h"

#include <memory>
#include <string>
#include <vector>

class TDoc;

// What the TOC styles (levels 1 to 9) of a style source say about the page
// numbers: right alignment only when every one has tab stops, and the
// leader of their last stops when they agree (-1 when they differ).
void TocLookOfStyles(TDoc& source, TGenerateTOC_Options& options);

// "Table Of Contents": edits the remembered options; changes no document.
class TTOCForm : public TStdDlgForm {
public:
    TTOCForm(TDoc& doc, const TGenerateTOC_Options& options);
    ~TTOCForm() override;

    const TGenerateTOC_Options& Options() const { return m_options; }
    const std::vector<std::string>& FormatSources() const { return m_sources; }

    platform::TCheckBox* ShowTitleChkBx;
    platform::TEdit* TitleEdt;
    platform::TCheckBox* PageNumChkBx;
    platform::TCheckBox* RightAlignChkBx;
    platform::TComboBox* LeaderCmbBx;
    TUpDownEdit* LevelsUpDnEdt;
    platform::TComboBox* SourceCmbBx;
    // A sample table built with the options, turned through with the wheel.
    platform::TPaintBox* PreviewBox;
    TDlgFormManager* DlgFormManager;

    const platform::TImage* PreviewImage() const { return m_preview.get(); }

    void ControlChange(platform::TComponent* sender);
    void SourceChange(platform::TComponent* sender);
    void DlgButtonClick(platform::TComponent* sender) override;

private:
    void ListSources();
    void WriteControls();
    void BuildPreview();

    TDoc& m_doc;
    TGenerateTOC_Options m_options;
    std::vector<std::string> m_sources;
    std::unique_ptr<TDoc> m_loaded;
    std::string m_loadedName;
    bool m_guard = false;
    std::unique_ptr<platform::TImage> m_preview;
    int32_t m_previewTop = 0;
};

// True on OK with a valid level count; the options become the remembered ones.
bool ShowTOCDialog(TDoc& doc);

// The table of contents command: the dialog, then the table as one operation.
void RunTableOfContentsCommand(TDoc& doc);
