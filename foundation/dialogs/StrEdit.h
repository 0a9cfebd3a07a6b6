#pragma once

#include "foundation/ui/FormBase.h"

#include <functional>
#include <string>

// A one-line text input.
using TStringValidator = std::function<bool(const std::string& text)>;

// The longest text the next InputString allows; 0 = no limit.
extern int InputStringMaxLength;

class TStrEditForm : public TStdDlgForm {
public:
    TStrEditForm();
    platform::TEdit* StrEdt;
    TStringValidator Validator;

protected:
    // OK asks the validator; a refused text keeps the dialog open.
    void DlgButtonClick(platform::TComponent* sender) override;
};

// True on OK, with the text; a dialog cancelled leaves the text as it was.
bool InputString(std::string& text, const std::string& caption, TStringValidator validator = nullptr);

// The forms the small dialogs show go here before they run, so a test can
// work them as a person would; the hook returns the modal result. Without
// one a form runs modally on a real display and answers Cancel offscreen.
using TDialogFormScript = std::function<uint16_t(platform::TForm& form)>;
void SetDialogFormScript(TDialogFormScript script);
// Runs a small dialog: the script when there is one, else ShowModal where a
// person can see it, else Cancel.
uint16_t RunSmallDialog(platform::TForm& form);
