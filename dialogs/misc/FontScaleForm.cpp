/*
 * Asks for one percentage to scale fonts by and remembers it in the options. AskFontScaleFactor
 * opens the form with the last factor, the click handler checks the typed text and stores its
 * value, and the caller's percentage is then set unless the answer is 100.
 * Options().Internal.LastFntScaleFactor carries the value from one run of the dialog to the next.
 */
#include "dialogs/misc/FontScaleForm.h"

#include "foundation/dialogs/StrEdit.h"
#include "foundation/settings/OptionsHolder.h"

namespace {

using namespace platform;

constexpr int32_t kHelpFontScale = 17000;
constexpr int32_t kMinPercent = 1;
constexpr int32_t kMaxPercent = 1000;

} // namespace

TScaleFontForm::TScaleFontForm(int32_t percent) : TStdDlgForm(nullptr, 230, 80) {
    SetCaption("Proportional Font Scaling");
    SetHelpContext(kHelpFontScale);
    auto* label = new TLabel(this);
    label->SetParent(this);
    label->SetBounds(12, 16, 80, 16);
    label->SetCaption("&Scale by");
    PercentageUpDnEdt = new TUpDownEdit(this);
    PercentageUpDnEdt->SetParent(this);
    PercentageUpDnEdt->SetBounds(100, 12, 80, 22);
    PercentageUpDnEdt->SetNrOfDigitsAfterSeparator(0);
    PercentageUpDnEdt->SetTailString("%");
    PercentageUpDnEdt->Min = kMinPercent;
    PercentageUpDnEdt->Max = kMaxPercent;
    PercentageUpDnEdt->Increment = 10;
    PercentageUpDnEdt->AttachUpDown();
    PercentageUpDnEdt->SetValue(percent);
    DlgFormManager = new TDlgFormManager(this);
    DlgFormManager->AddEdit(PercentageUpDnEdt);
    DlgFormManager->OnGetDataFromControls = [](TComponent*) {};
    DlgFormManager->OnSetDataToControls = [](TComponent*) {};
    DlgFormManager->Active = true;
}

void TScaleFontForm::DlgButtonClick(TComponent* sender) {
    // The base runs first, so that the modal result of 0 set below for an invalid entry has the
    // last word and keeps the dialog open.
    TStdDlgForm::DlgButtonClick(sender);
    auto* button = dynamic_cast<TDlgButton*>(sender);
    if (button && button->Kind == kDlgCancel)
        return;
    if (!PercentageUpDnEdt->IsValid()) {
        PercentageUpDnEdt->ShowValidationError();
        SetModalResult(0);
        return;
    }
    PercentageUpDnEdt->TakeValueFromText();
    Options().Internal.LastFntScaleFactor = PercentageUpDnEdt->Value();
    if (!button)
        SetModalResult(1);
}

bool AskFontScaleFactor(int32_t& percent) {
    int32_t last = Options().Internal.LastFntScaleFactor;
    // A stored factor outside 1 to 1000 gives way to 200, so a stored 0 or 1500 opens the dialog
    // at 200%.
    if (last < kMinPercent || last > kMaxPercent)
        last = 200;
    TScaleFontForm form(last);
    if (RunSmallDialog(form) != 1)
        return false;
    const int32_t chosen = form.PercentageUpDnEdt->Value();
    // 100% would change no size, so it counts as no answer, although the click handler has already
    // stored it as the last factor.
    if (chosen == 100)
        return false;
    percent = chosen;
    return true;
}
