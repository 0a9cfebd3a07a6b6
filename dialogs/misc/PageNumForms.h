#pragma once

#include "foundation/ui/FormBase.h"
#include "foundation/ui/NumericInput.h"
#include "platform/PaintBox.h"

#include <cstdint>

class TDoc;

// Where the Insert Page Numbers command puts the numbers.
struct TPageNumPlacement {
    uint8_t Position = 1;  // 0 header, 1 footer
    uint8_t Alignment = 2; // 0 left, 1 center, 2 right, 3 inside, 4 outside
    uint8_t FirstPage = 1; // 1 numbers the first page too
    bool operator==(const TPageNumPlacement&) const = default;
};

// The placement the options hold, and back.
TPageNumPlacement StoredPageNumPlacement();
void StorePageNumPlacement(const TPageNumPlacement& placement);

// A section's page numbering: the low byte of Format is the number style
// (0 arabic, 1 lower-case letters, 2 upper-case letters, 3 lower-case roman,
// 4 upper-case roman); a start of -1 continues from the previous section.
struct TPageNumbering {
    int32_t Format = 0;
    int32_t Start = -1;
};

// "Insert Page Numbers".
class TPageNumForm : public TStdDlgForm {
public:
    TPageNumForm(TDoc* doc, const TPageNumPlacement& placement);

    const TPageNumPlacement& Placement() const { return m_placement; }

    platform::TComboBox* PositionCmbBx;
    platform::TComboBox* AlignmentCmbBx;
    platform::TCheckBox* FirstPageChkBx;
    platform::TButton* FmtBtn;
    platform::TPaintBox* PreviewImg;

    void ControlChange(platform::TComponent* sender);
    void FmtBtnClick(platform::TComponent* sender);
    // Whether the preview shows two facing pages.
    bool FacingPreview() const { return m_placement.Alignment >= 3; }

private:
    TDoc* m_doc;
    TPageNumPlacement m_placement;
};

// True on OK, with the record written back.
bool ShowPageNumbersDialog(TPageNumPlacement& placement);

// "Page Numbering Format".
class TPgnFmtForm : public TStdDlgForm {
public:
    explicit TPgnFmtForm(const TPageNumbering& numbering);

    const TPageNumbering& Numbering() const { return m_numbering; }

    platform::TComboBox* FormatCmbBx;
    platform::TRadioButton* ContinueRBtn;
    platform::TRadioButton* RestartRBtn;
    TUpDownEdit* StartUpDnEdt;

    void DlgButtonClick(platform::TComponent* sender) override;

private:
    void WriteControls();
    TPageNumbering m_numbering;
    bool m_writing = false;
};

// True on OK; the record is written only when the format or the start changed.
bool ShowPageNumberFormatDialog(TPageNumbering& numbering);

// The page numbering format command: the settings of the section at the
// selection start (of the edited page's section in a header or footer),
// the dialog, then one editing operation. True when the document changed.
bool RunPageNumberFormatCommand(TDoc& doc);
// Insert Page Numbers: the dialog, then a PAGE field in the chosen headers or
// footers of every section, refused when they hold other text. Undone in one
// step with the header and footer ranges it made.
bool RunInsertPageNumbersCommand(TDoc& doc);
