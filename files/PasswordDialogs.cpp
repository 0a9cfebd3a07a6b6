/*
 * Asks a person for the password of an encrypted document, in one form for opening and a stricter
 * one for saving. Both forms use an edit that keeps the typed bytes to itself and shows only
 * asterisks. An Ask function builds its form, runs it modally or through the installed script, and
 * on OK scrambles the password for the caller. Meanwhile the time between key presses is handed to
 * the encryption manager as entropy. Each check box owns one bit of the shared ReuseEncPass
 * option, 1 for opening and 2 for saving, and the remembered passwords are kept outside the forms,
 * so they outlast them.
 */
#include "files/PasswordDialogs.h"

#include "files/EncryptedDocument.h"
#include "files/Encryption.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/ui/MessageBoxes.h"
#include "platform/MessageDialog.h"
#include "platform/Screen.h"

#include <time.h>

using namespace platform;

namespace {

// Shared by both dialogs and looked at anew by each RunModal; a script stays in force until it is
// replaced.
TPasswordDialogScript g_script;

// The monotonic clock does not follow changes of the wall clock, so the difference of two readings
// is never negative. 2 s and 500,000,000 ns give 2500.
uint64_t TickMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec) / 1000000;
}

// Works on a copy of the control's font and only adds a style bit, so the other styles stay as
// they were.
void Bold(TControl& control) {
    TFontSpec font = control.Font();
    font.Style |= 1;
    control.SetFont(font);
}

TLabel* MakeLabel(TForm& form, const char* caption, int left, int top, int width, int height) {
    auto* label = new TLabel(&form);
    label->SetParent(&form);
    label->SetWordWrap(true);
    label->SetCaption(caption);
    label->SetBounds(left, top, width, height);
    return label;
}

// On a screen 1024 wide a form of 296 gets its left edge at (1024 - 296) / 2 = 364.
void CentreOnScreen(TForm& form) {
    form.SetBounds((ScreenWidth() - form.Width()) / 2, (ScreenHeight() - form.Height()) / 2, form.Width(),
                   form.Height());
}

// Only the low byte of the interval is used, the part that varies most from key to key: 300 ms
// gives 44.
void FeedEntropy(uint32_t sinceLastKey) { GetEncryptionManager().AddEntropy(static_cast<uint8_t>(sinceLastKey)); }

void Remember(TSecretText& remembered, std::string_view clear) { ScramblePassword(clear, remembered); }

// The script comes before the display check, so a scripted dialog also runs where no window can be
// shown. A modal result of 1 means OK; any other value counts as no password given.
bool RunModal(TForm& form) {
    if (g_script) {
        g_script(form);
        return form.ModalResult() == 1;
    }
    // A modal dialog on the offscreen display would wait for ever.
    if (!CanShowModalWindows())
        throw ENoPasswordPrompt();
    return form.ShowModal() == 1;
}

} // namespace

void SetPasswordDialogScript(TPasswordDialogScript script) { g_script = std::move(script); }

// Works by UTF-16 unit: "a", a tab and the euro sign give two bytes, 'a' and 255. Units from 128
// to 255 keep their value as one byte, which matches what KeyPress stores.
std::string TypedPasswordBytes(std::u16string_view typed) {
    std::string bytes;
    bytes.reserve(typed.size());
    for (char16_t c : typed) {
        if (c < 32 || c == 127)
            continue;
        bytes.push_back(static_cast<char>(c >= 256 ? 255 : c));
    }
    return bytes;
}

// Length is counted in bytes: 7 are refused, 8 are taken. The blank case comes first because it
// has a message of its own.
std::string NewPasswordProblem(std::string_view password) {
    if (password.empty())
        return "Please specify a non-blank password.";
    if (password.size() < kMinSavingPasswordLength)
        return "The password cannot be shorter than " + std::to_string(kMinSavingPasswordLength) + " characters.";
    return {};
}

// --- The masked edit --------------------------------------------------------------

TPasswordEdit::TPasswordEdit(TComponent* owner) : TEdit(owner), m_lastKeyMs(TickMs()) {}

// Text beyond MaxLength is cut off: with the default limit, 70 bytes leave the first 64. An empty
// view clears the edit, which is how ClearPassword works.
void TPasswordEdit::SetPassword(std::string_view text) {
    m_password.Assign(text.substr(0, MaxLength));
    ShowMask();
}

// The flag tells Change that the new text comes from here, so that it does not start another
// ShowMask from within this one.
void TPasswordEdit::ShowMask() {
    m_showing = true;
    SetText(std::string(m_password.Size(), '*'));
    // The caret goes behind the last asterisk, where the next typed character is added.
    SetSelection(static_cast<int>(m_password.Size()), 0);
    m_showing = false;
}

// The interval is reported before the base class sees the key, so keys handled there count as
// well. The first interval runs from the making of the edit.
bool TPasswordEdit::KeyDown(uint16_t& key, TShiftState shift) {
    const uint64_t now = TickMs();
    if (OnKeyTiming)
        OnKeyTiming(static_cast<uint32_t>(now - m_lastKeyMs));
    m_lastKeyMs = now;
    if (TEdit::KeyDown(key, shift))
        return true;
    if (key == kVkBack || key == kVkDelete) {
        // The characters are not on display, so only the last one can be taken back.
        if (key == kVkBack && m_password.Size() > 0) {
            // The shortened text is built in a copy because Reveal gives a view of the very buffer
            // that Assign replaces. The copy holds the password in the clear and is wiped at once.
            std::string shorter(m_password.Reveal().substr(0, m_password.Size() - 1));
            m_password.Assign(shorter);
            WipeString(shorter);
            ShowMask();
        }
        // The key is taken away from the edit, also for Delete and for Backspace on an empty
        // password. Otherwise the edit could remove an asterisk with no change to the password
        // behind it.
        key = 0;
        return true;
    }
    return false;
}

// The base class goes first and may use up the key by setting it to 0; nothing is stored then.
void TPasswordEdit::KeyPress(char& key) {
    TEdit::KeyPress(key);
    const unsigned char c = static_cast<unsigned char>(key);
    if (c == 0)
        return;
    // Cleared before the checks, so that a refused character does not reach the edit either.
    key = 0;
    // Backspace arrives here as 8 and is dropped, since KeyDown has dealt with it. A character
    // typed at full length is ignored without a message.
    if (c < 32 || c == 127 || m_password.Size() >= MaxLength)
        return;
    std::string longer(m_password.Reveal());
    longer.push_back(static_cast<char>(c));
    m_password.Assign(longer);
    WipeString(longer);
    ShowMask();
}

void TPasswordEdit::Change() {
    // Only the mask may stand in the edit: anything else came from outside
    // typing and would put the password on display.
    if (!m_showing && Text() != std::string(m_password.Size(), '*'))
        ShowMask();
    // Told last, when the edit holds nothing but asterisks again.
    TEdit::Change();
}

// --- Opening ----------------------------------------------------------------------

TEncPswdForOpeningForm::TEncPswdForOpeningForm(TComponent* owner) : TStdDlgForm(owner, 296, 195) {
    Position = TFormPosition::ScreenCenter;
    SetCaption("Specify Password");
    PromptLbl = MakeLabel(*this, "This document is password-protected. Specify &password:", 8, 8, 280, 16);
    PasswordEdt = new TPasswordEdit(this);
    PasswordEdt->SetParent(this);
    PasswordEdt->SetBounds(8, 28, 280, 21);
    PasswordEdt->OnKeyTiming = FeedEntropy;
    MemChkBx = new TCheckBox(this);
    MemChkBx->SetParent(this);
    MemChkBx->SetText("Try opening &all encrypted documents with this password.");
    MemChkBx->SetBounds(8, 58, 280, 30);
    Bold(*MemChkBx);
    MemChkBx->OnClick = [this](TComponent* sender) { MemChkBxClick(sender); };
    InfoLbl = MakeLabel(*this,
                        "For maximum security, this password will be encrypted and stored in RAM for the current "
                        "Quillane working session only. No password will ever be saved to your hard disk.",
                        8, 94, 280, 56);
    // The click handler is already attached and may run from here. As m_ready is still false it
    // does nothing, so merely opening the dialog neither rewrites the option nor remembers the
    // blank entry.
    MemChkBx->SetChecked((Options().LoadSave.ReuseEncPass & 1) != 0);
    CentreOnScreen(*this);
    m_ready = true;
}

// The option changes with the click and not with OK, so leaving the dialog does not undo it.
// Ticking the box also remembers what has been typed up to then.
void TEncPswdForOpeningForm::MemChkBxClick(TComponent*) {
    if (!m_ready)
        return;
    uint8_t& reuse = Options().LoadSave.ReuseEncPass;
    // Touches bit 1 alone: unticking turns 3 into 2 and leaves the saving dialog's choice as it
    // was.
    reuse = static_cast<uint8_t>(MemChkBx->Checked() ? (reuse | 1) : (reuse & ~1));
    if (!MemChkBx->Checked())
        return;
    Remember(RememberedOpeningPassword(), PasswordEdt->Password());
    // The caption is also a state: DlgButtonClick compares it with "Close" to know that the
    // password is to be remembered on this way out. Both texts must change together.
    if (TDlgButton* cancel = ButtonRow->ButtonsByKind[kDlgCancel])
        cancel->SetCaption("Close");
}

void TEncPswdForOpeningForm::DlgButtonClick(TComponent* sender) {
    auto* button = dynamic_cast<TDlgButton*>(sender);
    if (button && button->Kind == kDlgOK && PasswordEdt->Password().empty()) {
        ShowMessageBox("Please specify a non-blank password.", kMsgInformation, kButtonsOK);
        PasswordEdt->SetFocus();
        // A result of 0 is no answer, so the dialog goes on and RunModal does not see an OK.
        SetModalResult(0);
        return;
    }
    // Close remembers the password too, though it does not hand it to the caller of the dialog.
    if (button && (button->Kind == kDlgOK || button->Caption() == "Close"))
        Remember(RememberedOpeningPassword(), PasswordEdt->Password());
    TStdDlgForm::DlgButtonClick(sender);
}

// The password is scrambled while the form still exists, because the clear text lives in the
// form's edit. Without OK, the caller's value is left untouched.
bool AskPasswordForOpening(TSecretText& scrambled) {
    TEncPswdForOpeningForm form(nullptr);
    if (!RunModal(form))
        return false;
    ScramblePassword(form.PasswordEdt->Password(), scrambled);
    return true;
}

// --- Saving -----------------------------------------------------------------------

TEncPswdForSavingForm::TEncPswdForSavingForm(TComponent* owner) : TStdDlgForm(owner, 320, 250) {
    SetCaption("Specify Password");
    PromptLbl = MakeLabel(*this,
                          "Please specify the password you would like to use to open this document in future "
                          "(Quillane passwords are case sensitive).",
                          8, 8, 304, 40);
    PasswordLbl = MakeLabel(*this, "&Enter password:", 8, 56, 110, 16);
    PasswordEdt = new TPasswordEdit(this);
    PasswordEdt->SetParent(this);
    PasswordEdt->SetBounds(120, 54, 192, 21);
    PasswordEdt->OnKeyTiming = FeedEntropy;
    ConfirmLbl = MakeLabel(*this, "&Re-enter password:", 8, 84, 110, 16);
    ConfirmEdt = new TPasswordEdit(this);
    ConfirmEdt->SetParent(this);
    ConfirmEdt->SetBounds(120, 82, 192, 21);
    ConfirmEdt->OnKeyTiming = FeedEntropy;
    SuggestChkBx = new TCheckBox(this);
    SuggestChkBx->SetParent(this);
    SuggestChkBx->SetText("&Suggest this password when creating other encrypted documents.");
    SuggestChkBx->SetBounds(8, 112, 304, 30);
    Bold(*SuggestChkBx);
    SuggestChkBx->OnClick = [this](TComponent* sender) { SuggestChkBxClick(sender); };
    InfoLbl = MakeLabel(*this,
                        "For maximum security, this password will be encrypted and stored in RAM for the current "
                        "Quillane working session only. No password will ever be saved to your hard disk.",
                        8, 148, 304, 56);
    const bool suggest = (Options().LoadSave.ReuseEncPass & 2) != 0;
    // Both edits are filled, so a suggested password can be accepted with OK alone, without typing
    // it twice.
    if (suggest && !RememberedSavingPassword().Empty()) {
        // Holds the remembered password in the clear for this block only; the views passed on
        // depend on it.
        const TClearPassword clear(RememberedSavingPassword());
        PasswordEdt->SetPassword(clear.View());
        ConfirmEdt->SetPassword(clear.View());
    }
    // Set while m_ready is false, for the same reason as in the opening form.
    SuggestChkBx->SetChecked(suggest);
    CentreOnScreen(*this);
    m_ready = true;
}

// The counterpart of MemChkBxClick with bit 2 and the saving password: ticking turns 1 into 3.
void TEncPswdForSavingForm::SuggestChkBxClick(TComponent*) {
    if (!m_ready)
        return;
    uint8_t& reuse = Options().LoadSave.ReuseEncPass;
    reuse = static_cast<uint8_t>(SuggestChkBx->Checked() ? (reuse | 2) : (reuse & ~2));
    if (!SuggestChkBx->Checked())
        return;
    Remember(RememberedSavingPassword(), PasswordEdt->Password());
    if (TDlgButton* cancel = ButtonRow->ButtonsByKind[kDlgCancel])
        cancel->SetCaption("Close");
}

// Cancel is dealt with first, so leaving the dialog never depends on valid entries. After that
// come the password's own rules, the missing confirmation and the comparison; each refusal keeps
// the dialog open.
void TEncPswdForSavingForm::DlgButtonClick(TComponent* sender) {
    auto* button = dynamic_cast<TDlgButton*>(sender);
    if (button && button->Kind == kDlgCancel) {
        if (button->Caption() == "Close")
            Remember(RememberedSavingPassword(), PasswordEdt->Password());
        TStdDlgForm::DlgButtonClick(sender);
        return;
    }
    auto refuse = [this](const std::string& text, uint8_t kind, bool clearPassword) {
        ShowMessageBox(text, kind, kButtonsOK);
        if (clearPassword)
            PasswordEdt->ClearPassword();
        ConfirmEdt->ClearPassword();
        PasswordEdt->SetFocus();
        SetModalResult(0);
    };
    // This is a view into the edit's buffer and goes stale once refuse clears the edit. That is
    // why each refusal returns at once.
    const std::string_view password = PasswordEdt->Password();
    // A blank entry has nothing to clear; a short one is typed anew.
    if (const std::string problem = NewPasswordProblem(password); !problem.empty())
        return refuse(problem, kMsgInformation, !password.empty());
    // The first entry has passed its checks and stays; only the confirmation is asked for.
    if (ConfirmEdt->Password().empty()) {
        ShowMessageBox("Please reenter password.", kMsgInformation, kButtonsOK);
        ConfirmEdt->SetFocus();
        SetModalResult(0);
        return;
    }
    if (ConfirmEdt->Password() != password)
        return refuse("Both password entries must match.", kMsgWarning, true);
    // Remembered on OK whether or not the box is ticked. The box decides only whether the
    // constructor offers it the next time.
    Remember(RememberedSavingPassword(), password);
    TStdDlgForm::DlgButtonClick(sender);
}

// Reading the first edit is enough, since the OK button lets only equal entries through.
bool AskPasswordForSaving(TSecretText& scrambled) {
    TEncPswdForSavingForm form(nullptr);
    if (!RunModal(form))
        return false;
    ScramblePassword(form.PasswordEdt->Password(), scrambled);
    return true;
}
