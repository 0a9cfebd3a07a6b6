#pragma once

#include "foundation/ui/FormBase.h"
#include "foundation/ui/NumericInput.h"

#include <cstdint>

// "Proportional Font Scaling": one percentage for every font size of the
// selection.
class TScaleFontForm : public TStdDlgForm {
public:
    explicit TScaleFontForm(int32_t percent);
    TUpDownEdit* PercentageUpDnEdt;
    TDlgFormManager* DlgFormManager;

    // Any button but Cancel validates; a valid value becomes the last factor.
    void DlgButtonClick(platform::TComponent* sender) override;
};

// True with the percentage only for OK and a percentage other than 100.
bool AskFontScaleFactor(int32_t& percent);
