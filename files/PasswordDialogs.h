#pragma once

#include "document/Document.h"
#include "foundation/ui/FormBase.h"
#include "platform/Controls.h"

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

// The two password dialogs of encrypted documents: the one that asks when
// such a document is opened and the one that asks for a new password when
// one is saved.

constexpr size_t kMaxPasswordLength = 64;
constexpr size_t kMinSavingPasswordLength = 8;

// An edit that shows one "*" for every typed character and keeps the typed
// text to itself, in a buffer wiped when it changes or goes. Text put in by
// other ways than typing (pasting) is refused.
class TPasswordEdit : public platform::TEdit {
public:
    explicit TPasswordEdit(platform::TComponent* owner);
    size_t MaxLength = kMaxPasswordLength;
    // The text as typed; for the code that scrambles it.
    std::string_view Password() const { return m_password.Reveal(); }
    void SetPassword(std::string_view text);
    void ClearPassword() { SetPassword({}); }
    // Called with the milliseconds since the previous key-down on each key-down.
    std::function<void(uint32_t sinceLastKey)> OnKeyTiming;

protected:
    bool KeyDown(uint16_t& key, platform::TShiftState shift) override;
    void KeyPress(char& key) override;
    void Change() override;

private:
    void ShowMask();
    TSecretText m_password;
    bool m_showing = false;
    uint64_t m_lastKeyMs = 0;
};

class TEncPswdForOpeningForm : public TStdDlgForm {
public:
    explicit TEncPswdForOpeningForm(platform::TComponent* owner);

    platform::TLabel* PromptLbl;
    TPasswordEdit* PasswordEdt;
    platform::TCheckBox* MemChkBx;
    platform::TLabel* InfoLbl;

    void MemChkBxClick(platform::TComponent* sender);
    void DlgButtonClick(platform::TComponent* sender) override;

private:
    bool m_ready = false;
};

class TEncPswdForSavingForm : public TStdDlgForm {
public:
    explicit TEncPswdForSavingForm(platform::TComponent* owner);

    platform::TLabel* PromptLbl;
    platform::TLabel* PasswordLbl;
    TPasswordEdit* PasswordEdt;
    platform::TLabel* ConfirmLbl;
    TPasswordEdit* ConfirmEdt;
    platform::TCheckBox* SuggestChkBx;
    platform::TLabel* InfoLbl;

    void SuggestChkBxClick(platform::TComponent* sender);
    void DlgButtonClick(platform::TComponent* sender) override;

private:
    bool m_ready = false;
};

// The bytes that a password edit keeps for the text typed into it: one per
// character, 255 for each beyond Latin-1 (as the edit receives them), none
// for control characters (the edit takes none). A password given another way
// thus opens what the dialogs saved, and the other way round.
std::string TypedPasswordBytes(std::u16string_view typed);

// Why a new password for saving is refused, as the saving dialog says it;
// empty when it is taken.
std::string NewPasswordProblem(std::string_view password);

// A password dialog was asked for where nobody can answer it: no script
// plays the person and the display is not one a person sees.
struct ENoPasswordPrompt final : std::runtime_error {
    ENoPasswordPrompt() : std::runtime_error("no display for the password dialog") {}
};

// A script that plays the person at a password dialog: it gets the form in
// place of its modal showing and leaves the modal result as the person
// would (pressing its buttons). None: the dialog is shown.
using TPasswordDialogScript = std::function<void(platform::TForm& form)>;
void SetPasswordDialogScript(TPasswordDialogScript script);

// True on OK, with the typed password stored scrambled. Both raise
// ENoPasswordPrompt at once where the dialog cannot be shown to a person.
bool AskPasswordForOpening(TSecretText& scrambled);
bool AskPasswordForSaving(TSecretText& scrambled);
