#pragma once

#include "dialogs/printing/PageOrder.h"
#include "foundation/ui/FormBase.h"
#include "platform/Image.h"
#include "platform/PaintBox.h"

#include <cstdint>
#include <string>

// The wizard that records how a printer prints two-sided, and the prompt
// between the passes of manual two-sided printing.

// One of the wizard's and the prompt's pictures: a base (a printer, or a
// printer with its output tray when bit 5 or 6 is set) with an overlay for
// each set bit 0..6.
void ComposeDuplexPicture(platform::TImage& bitmap, uint8_t bits);

class TTwoSidePrnOptFrm : public TFormEx {
public:
    TTwoSidePrnOptFrm(const TTwoSidedSettings& settings, const std::string& printer);

    platform::TLabel* MainLbl;
    platform::TPageControl* PageCtrl;
    platform::TTabSheet* MainTabSheet;
    platform::TTabSheet* NonDuplexTabSheet1;
    platform::TTabSheet* NonDuplexTabSheet2;
    platform::TTabSheet* DuplexTabSheet;
    platform::TRadioButton* NonDuplexRadBtn;
    platform::TRadioButton* DuplexRadBtn;
    platform::TRadioButton* PrintsToTopRadBtn;
    platform::TRadioButton* PrintsToBtmRadBtn;
    platform::TRadioButton* OutputTopPrintedRadBtn;
    platform::TRadioButton* OutputTopBlankRadBtn;
    platform::TRadioButton* BookRadBtn;
    platform::TRadioButton* TabletRadBtn;
    platform::TButton* BackBtn;
    platform::TButton* NextBtn;
    platform::TButton* CancelBtn;

    TTwoSidedSettings Values;

    void Refresh();
    void NextBtnClick();
    void BackBtnClick();
    void TipBtnClick();

private:
    platform::TPaintBox* Picture(platform::TWinControl* parent, uint8_t bits, int left, int top,
                                 std::function<void()> click);
};

class TTwoSidePrintFrm : public TStdDlgForm {
public:
    TTwoSidePrintFrm(const std::string& printer, int32_t sheets, int32_t pass, const TTwoSidedSettings& settings);

    platform::TPageControl* PageCtrl;
    platform::TLabel* Step1Lbl;
    platform::TLabel* Step2Lbl;

    void TipBtnClick();
};

// The text of the prompt before the second pass.
std::string SecondPassText(int32_t sheets, const TTwoSidedSettings& settings);

// True on OK; the settings then hold the answers.
bool ShowTwoSidedOptionsWizard(TTwoSidedSettings& settings, const std::string& printer);
// Pass 0 before the first pass, 1 before the second; true on OK.
bool ShowTwoSidedPrintPrompt(const std::string& printer, int32_t sheets, int32_t pass, const TTwoSidedSettings& settings);
