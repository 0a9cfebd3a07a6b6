#pragma once

#include "document/TextPos.h"
#include "foundation/text/Formats.h"
#include "foundation/ui/FormBase.h"
#include "foundation/ui/NumericInput.h"
#include "platform/PaintBox.h"

#include <cstdint>
#include <vector>

class TDoc;

// The "Page Settings" dialog: margins, header and footer distances, paper
// size and orientation, the headers-and-footers layout and endnote
// suppression of the sections the command applies to.

// A sequence range whose start paragraph is this is none.
constexpr int32_t kNoSequence = static_cast<int32_t>(0x80000000u);

class TPageFormatForm : public TStdDlgForm {
public:
    TPageFormatForm(TDoc& doc, const TPageParams& params, uint8_t applyTo);

    platform::TPageControl* PageCtrl;
    platform::TTabSheet* MarginTabSheet;
    platform::TTabSheet* PageFormatTabSheet;
    platform::TTabSheet* LayoutTabSheet;
    TUpDownEdit* TopMarginUpDnEdt;
    TUpDownEdit* BottomMarginUpDnEdt;
    TUpDownEdit* LeftMarginUpDnEdt;
    TUpDownEdit* RightMarginUpDnEdt;
    TUpDownEdit* HeadMargUpDnEdt;
    TUpDownEdit* FootMargUpDnEdt;
    TUpDownEdit* PageWidthUpDnEdt;
    TUpDownEdit* PageHeightUpDnEdt;
    platform::TLabel* LeftMarginLbl;
    platform::TLabel* RightMarginLbl;
    platform::TCheckBox* MirrorMarginChkBx;
    platform::TComboBox* PredefPageInfoCmbBx;
    platform::TRadioButton* PortraitRadBtn;
    platform::TRadioButton* LandscapeRadBtn;
    // A sheet upright and a sheet on its side; only the current orientation's shows.
    platform::TPaintBox* PortraitImg;
    platform::TPaintBox* LandscapeImg;
    platform::TCheckBox* DifferHeadFootChkBx;
    platform::TCheckBox* DifferFirstPageChkBx;
    platform::TCheckBox* SuppressEndnotesChkBx;
    platform::TPaintBox* PreviewImg;
    platform::TComboBox* ApplyToCmbBx;
    platform::TButton* PasteBtn;
    TDlgFormManager* DlgFormManager;

    TPageParams Params;
    TFragment Sequence{};

    uint8_t ApplyTo() const;
    void SetDataToControls();
    void GetDataFromControls();
    void ControlChange(platform::TControl* control);
    void PredefPageInfoCmbBxChange();
    void OrientRadBtnsClick(uint8_t orientation);
    void CopyBtnClick();
    void PasteBtnClick();
    void DefBtnClick();
    bool CheckPageMargins();
    bool ConfirmContinuousSequence();

protected:
    void DlgButtonClick(platform::TComponent* sender) override;

private:
    TUpDownEdit* LengthBox(platform::TWinControl* page, const std::string& caption, int left, int top,
                           platform::TLabel** label = nullptr);
    TDoc& m_doc;
    std::vector<uint8_t> m_choices;
    bool m_updating = false;
};

// True on OK; then the record, the apply-to code and the sequence range
// (start paragraph kNoSequence for none) are filled.
bool ShowPageSettingsDialog(TDoc& doc, TPageParams& params, uint8_t& applyTo, TFragment& sequence);

// The Page Settings command: the dialog on the page settings at the
// selection, applied as one operation.
void RunPageSettingsCommand(TDoc& doc);
