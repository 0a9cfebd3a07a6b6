/*
 * Runs the small modal dialogs and builds the one-line text prompt on them. InputString fills the
 * form, RunSmallDialog gets its result, and the caller's text changes only on result 1.
 */
#include "foundation/dialogs/StrEdit.h"

#include "platform/MessageDialog.h"

int InputStringMaxLength = 0;

namespace {
TDialogFormScript& Script() {
    static TDialogFormScript script;
    return script;
}
} // namespace

void SetDialogFormScript(TDialogFormScript script) { Script() = std::move(script); }

uint16_t RunSmallDialog(platform::TForm& form) {
    if (Script())
        return Script()(form);
    if (platform::CanShowModalWindows())
        return form.ShowModal();
    return 2;
}

TStrEditForm::TStrEditForm() : TStdDlgForm(nullptr, 325, 65) {
    StrEdt = new platform::TEdit(this);
    StrEdt->SetParent(this);
    StrEdt->SetBounds(7, 7, 310, 22);
    // Copied when the form is built, so a later change of the global does not affect an open
    // dialog.
    const int maxLength = InputStringMaxLength;
    StrEdt->OnChange = [this, maxLength](platform::TComponent*) {
        // Counts UTF-16 units. Should setting the text raise OnChange again, the shortened text
        // passes the test and the recursion ends.
        if (maxLength > 0 && StrEdt->WideText().size() > static_cast<size_t>(maxLength))
            StrEdt->SetWideText(StrEdt->WideText().substr(0, static_cast<size_t>(maxLength)));
    };
}

void TStrEditForm::DlgButtonClick(platform::TComponent* sender) {
    TStdDlgForm::DlgButtonClick(sender);
    // The base class sets the result first; putting it back to 0 keeps the dialog open.
    if (ModalResult() == 1 && Validator && !Validator(StrEdt->Text())) {
        SetModalResult(0);
        StrEdt->SetFocus();
    }
}

bool InputString(std::string& text, const std::string& caption, TStringValidator validator) {
    TStrEditForm form;
    form.SetCaption(caption);
    form.StrEdt->SetText(text);
    form.Validator = std::move(validator);
    if (RunSmallDialog(form) != 1)
        return false;
    text = form.StrEdt->Text();
    return true;
}
