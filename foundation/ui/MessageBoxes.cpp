/*
 * Shows the program's messages and turns the way each is left into a modal result. ShowMessageBox
 * fills the one shared MessageDlgInfo and calls ExecuteMessageDlg, which returns a remembered
 * answer at once or builds a TShownMessage, records it and gets an answer from the installed
 * script, the unattended rule or the real window. That answer is mapped to a button kind, to
 * decide whether to remember it, and to a result for the caller. If the program is terminating or
 * the window throws, the text takes the plain path and the result is Cancel. Presets and the
 * optional number must be in MessageDlgInfo before the call, because the whole path reads them
 * from there.
 */
#include "foundation/ui/MessageBoxes.h"

#include "foundation/settings/OptionsHolder.h"
#include "foundation/sound/Sounds.h"
#include "foundation/system/Files.h"
#include "foundation/system/Resources.h"
#include "foundation/ui/OptionalMessages.h"
#include "platform/Application.h"
#include "platform/MessageDialog.h"
#include "platform/Screen.h"

#include <algorithm>
#include <utility>

bool MessagesSuppressed = false;

namespace {

// Indexed by button kind, so the order must follow TMsgButton, as must that of kButtonResults.
constexpr const char* kButtonCaptions[kButtonKindCount] = {
    "&Yes", "&No", "OK", "Cancel", "&Abort", "&Retry", "&Ignore", "&All", "N&o to All", "Yes to &All", "&Help"};
// PressedKind searches this table backwards from result to kind, so no two kinds may share a
// value. Help has 0, which is kResultNone, and is therefore never remembered as an answer.
constexpr uint16_t kButtonResults[kButtonKindCount] = {6, 7, 1, 2, 3, 4, 5, 8, 9, 10, 0};

// Indexed by TMsgKind, like kKindIcons. Callers check that the kind is below 4 first; a larger
// kind gets neither caption nor icon.
constexpr const char* kKindCaptions[4] = {"Warning", "Error", "Information", "Confirm"};
constexpr platform::TMessageIcon kKindIcons[4] = {
    platform::TMessageIcon::Warning, platform::TMessageIcon::Error, platform::TMessageIcon::Information,
    platform::TMessageIcon::Question};

// An answer byte with this bit set is not asked again; bits 0 to 6 hold the
// button kind whose result is returned.
constexpr uint8_t kAnswerRemembered = 0x80;
// A bit of Options().Flags2; it has nothing to do with kAnswerRemembered, which merely has the
// same value.
constexpr uint16_t kSpellCheckAsYouType = 0x80;
constexpr size_t kMaxAnswerNames = 6;
constexpr size_t kMaxRecorded = 256;

// Both "%s" places receive the same list of answer names from FormatExplanation. The "^" codes are
// markup and stay in the text.
const char* const kExplanation =
    "By checking the \"Do not ask again\" box in this dialog, you have instructed Quillane not to ask this "
    "question again in the future. Even so, Quillane still needs to know what course of action to take. Please "
    "click on the relevant button above (%s) and Quillane will record your choice of action. Subsequently, the "
    "current dialog will not be shown any more, and in the future Quillane will automatically behave according "
    "to these recorded instructions. Please be careful. Your choice of answer will become the default answer. "
    "This question will not be asked any more.^p^p^b^RCaution!^d ^BIf you have changed your mind and want "
    "Quillane to ask this question whenever necessary^A, it is absolutely imperative that you clear the \"Do not "
    "ask again\" check box before pressing %s in this dialog.^p^pIn the future you might want to reactivate this "
    "prompt. This is done through the Quillane \"Tools | Options > General > Optional Messages\" dialog. Note "
    "that the \"Optional Messages\" dialog can also be used to change the default behaviour associated with any "
    "of the Quillane optional dialogs.";

// A static inside a function is built on first use, so callers need not care about the
// initialisation order of other source files. Script, Services, MessageDlgInfo and MessageQueue
// rely on the same thing.
std::vector<TShownMessage>& Shown() {
    static std::vector<TShownMessage> shown;
    return shown;
}

// Drops the oldest entry once 256 are held, so the log cannot grow without limit in a long
// session.
void Record(const TShownMessage& message) {
    auto& shown = Shown();
    if (shown.size() >= kMaxRecorded)
        shown.erase(shown.begin());
    shown.push_back(message);
}

TMessageDialog& Script() {
    static TMessageDialog script;
    return script;
}

TMessageBoxServices& Services() {
    static TMessageBoxServices services;
    return services;
}

// The range test must come first: kNoButton is 255, and shifting by that much is undefined.
// Example: set 11 is binary 1011, so it holds kinds 0, 1 and 3 (Yes, No, Cancel).
bool HasButton(uint16_t buttons, uint8_t kind) { return kind < kButtonKindCount && (buttons & (1u << kind)); }

// The remembered answer of an optional message, or kNoButton while it is
// asked. The bytes come from the settings file: a kind outside 0 to 10
// counts as not remembered, so the message is asked again.
uint8_t RememberedButton(uint8_t number) {
    if (number == kNoButton)
        return kNoButton;
    const std::vector<uint8_t>& answers = Options().Internal.OptMsgs;
    if (number >= answers.size() || !(answers[number] & kAnswerRemembered))
        return kNoButton;
    // Example: byte 0x81 has the remembered bit and kind 1, so the message is answered with No,
    // result 7.
    uint8_t kind = answers[number] & ~kAnswerRemembered;
    return kind < kButtonKindCount ? kind : kNoButton;
}

void RememberAnswer(uint8_t number, uint8_t kind) {
    std::vector<uint8_t>& answers = Options().Internal.OptMsgs;
    // Grows the table on demand; the new bytes are 0, which lacks the remembered bit, so those
    // messages are still asked.
    if (answers.size() <= number)
        answers.resize(std::max<size_t>(number + 1, kOptMsgsMinSize), 0);
    answers[number] = static_cast<uint8_t>(kind | kAnswerRemembered);
}

std::string CaptionWithoutAccelerator(const char* caption) {
    std::string text;
    for (const char* c = caption; *c; ++c)
        if (*c != '&')
            text += *c;
    return text;
}

// The answer names as the explanation lists them: "^bYes^d, ^bYes to All^d,
// or ^bNo^d".
std::string JoinAnswerNames(const std::vector<std::string>& names) {
    std::string list;
    for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0)
            list += names.size() == 2 ? " or " : (i + 1 == names.size() ? ", or " : ", ");
        list += "^b" + names[i] + "^d";
    }
    return list;
}

std::string FormatExplanation(const std::string& answerList) {
    std::string text = kExplanation;
    // The search resumes behind the inserted list, so the inserted text is never scanned for "%s"
    // itself.
    for (size_t at = text.find("%s"); at != std::string::npos; at = text.find("%s", at + answerList.size()))
        text.replace(at, 2, answerList);
    return text;
}

// A preset is returned even if the set lacks that button. The fallback Cancel may also be absent:
// set 66 (No, Ignore) yields Cancel, no button is then marked as default, and AnswerUnattended has
// to test for membership.
uint8_t ChooseDefaultButton(uint16_t buttons, uint8_t preset) {
    if (preset != kNoButton)
        return preset;
    for (uint8_t kind : {kBtnOK, kBtnYes, kBtnRetry})
        if (HasButton(buttons, kind))
            return kind;
    return kBtnCancel;
}

// Picks the button that Esc presses. Example: set 3 (Yes, No) gives No, while set 11 gives Cancel
// because Cancel is tried first.
uint8_t ChooseCancelButton(uint16_t buttons) {
    for (uint8_t kind : {kBtnCancel, kBtnNo, kBtnOK})
        if (HasButton(buttons, kind))
            return kind;
    return kNoButton;
}

// What the window shows, from MessageDlgInfo; uses up the presets.
TShownMessage DescribeMessage(const std::string& text) {
    TMessageDlgInfo& info = MessageDlgInfo();
    TShownMessage m;
    m.Text = text;
    m.Kind = info.DlgType;
    m.Buttons = info.Buttons;
    m.OptionalId = info.OptionalId;
    if (!info.Caption.empty()) {
        m.Caption = info.Caption;
        info.Caption.clear();
    } else if (info.DlgType < 4) {
        m.Caption = kKindCaptions[info.DlgType];
    }
    // The first pass adds every button but LastButton, in kind order, and the second adds
    // LastButton alone. Example: set 11 with LastButton Yes gives No, Cancel, Yes. With kNoButton
    // nothing matches, so the first pass adds them all.
    for (int pass = 0; pass < 2; ++pass)
        for (uint8_t kind = 0; kind < kButtonKindCount; ++kind)
            if (HasButton(info.Buttons, kind) && (kind == info.LastButton) == (pass == 1))
                m.ButtonOrder.push_back(kind);
    m.DefaultButton = ChooseDefaultButton(info.Buttons, info.DefaultButton);
    m.CancelButton = ChooseCancelButton(info.Buttons);
    if (info.OptionalId != kNoButton) {
        bool okAlone = info.Buttons == kButtonsOK;
        m.CheckBox = okAlone ? "Do not &show this message again" : "Do not a&sk again";
        if (!okAlone) {
            std::vector<std::string> names;
            // Cancel is left out of the names because it is never remembered, so the explanation
            // must not offer it as a recorded choice.
            for (uint8_t kind : m.ButtonOrder)
                if (kButtonResults[kind] != kResultCancel && names.size() < kMaxAnswerNames)
                    names.push_back(CaptionWithoutAccelerator(kButtonCaptions[kind]));
            m.Explanation = FormatExplanation(JoinAnswerNames(names));
        }
    }
    // MessageDlgInfo is shared by all messages, so presets left in place would leak into the next
    // window. Caption was cleared above for the same reason.
    info.DefaultButton = kNoButton;
    info.LastButton = kNoButton;
    return m;
}

platform::TScreenRect MainWindowScreen() {
    if (Services().MainWindowScreen)
        return Services().MainWindowScreen();
    return platform::TScreenRect{0, 0, platform::ScreenWidth(), platform::ScreenHeight()};
}

} // namespace

platform::TMessageDlgRequest MessageDlgRequest(const TShownMessage& m) {
    platform::TMessageDlgRequest r;
    r.Caption = m.Caption;
    r.Text = m.Text;
    r.Icon = m.Kind < 4 ? kKindIcons[m.Kind] : platform::TMessageIcon::None;
    for (uint8_t kind : m.ButtonOrder)
        r.Buttons.push_back(platform::TMessageDlgButton{kButtonCaptions[kind], kButtonResults[kind],
                                                        kind == m.DefaultButton, kind == m.CancelButton});
    r.CheckBox = m.CheckBox;
    // The lone OK button goes with the longer check box caption, which gets the wider box.
    r.CheckBoxWidth = m.CheckBox.empty() ? 0 : (m.Buttons == kButtonsOK ? 180 : 110);
    r.Explanation = m.Explanation;
    r.Screen = MainWindowScreen();
    GetWorkArea(r.WorkArea);
    return r;
}

namespace {

TMessageAnswer ShowMessageWindow(const TShownMessage& m) {
    platform::TMessageDlgForm form(MessageDlgRequest(m));
    platform::TMessageDlgResult r = form.Execute();
    // A negative button means that no button was pressed. This is tested before the Esc key, so
    // such an exit counts as the close box.
    if (r.Button < 0)
        return TMessageAnswer::CloseBox(r.CheckBoxTicked);
    if (r.ByEscKey)
        return TMessageAnswer::Esc(r.CheckBoxTicked);
    return TMessageAnswer(r.ModalResult, r.CheckBoxTicked);
}

// No person can answer on the offscreen display: the default button answers,
// as Enter would, so a question whose safe answer is the default (such as
// the warning before opening a file that could run code) stays safe.
TMessageAnswer AnswerUnattended(const TShownMessage& m) {
    if (m.DefaultButton < kButtonKindCount && HasButton(m.Buttons, m.DefaultButton))
        return TMessageAnswer(kButtonResults[m.DefaultButton]);
    for (uint8_t kind = 0; kind < kButtonKindCount; ++kind)
        if (HasButton(m.Buttons, kind))
            return TMessageAnswer(kButtonResults[kind]);
    return TMessageAnswer(kResultNone);
}

// A count rather than a flag, so that a message raised while another waits does not end the asking
// state when it closes.
int g_messagesAsking = 0;

TMessageAnswer AskPerson(const TShownMessage& m) {
    // The destructor lowers the count even when the script or the window throws.
    struct TAsking {
        TAsking() { ++g_messagesAsking; }
        ~TAsking() { --g_messagesAsking; }
    } asking;
    // A script takes precedence over any display. Without an application object the window is
    // still attempted; should it throw, ShowMessageBox catches that and takes the plain path.
    if (Script())
        return Script()(m);
    if (!platform::CanShowModalWindows() && platform::ApplicationExists())
        return AnswerUnattended(m);
    return ShowMessageWindow(m);
}

// The kind of the button that left the window, or kNoButton for the close
// box. The modal results of the kinds are distinct.
uint8_t PressedKind(const TShownMessage& m, const TMessageAnswer& a) {
    if (a.Exit == TMessageExit::CloseBox)
        return kNoButton;
    if (a.Exit == TMessageExit::EscKey)
        return m.CancelButton;
    for (uint8_t kind : m.ButtonOrder)
        if (kButtonResults[kind] == a.Result)
            return kind;
    // Reached when the result belongs to no button of the message, as a script may return. Nothing
    // is remembered then.
    return kNoButton;
}

// The window's own modal result: Esc presses the cancel button, the close
// box gives Cancel.
uint16_t WindowResult(const TShownMessage& m, const TMessageAnswer& a) {
    switch (a.Exit) {
    case TMessageExit::CloseBox: return kResultCancel;
    case TMessageExit::EscKey: return m.CancelButton != kNoButton ? kButtonResults[m.CancelButton] : kResultCancel;
    default: return a.Result;
    }
}

// The window shows "&&" as one "&", as a label does.
std::string UndoubleAmpersands(const std::string& msg) {
    // Undoes the doubling in Msg, so the recorded text matches what the caller passed. Each pair
    // is consumed whole: "&&&&" becomes "&&", not "&".
    std::string text;
    for (size_t i = 0; i < msg.size(); ++i) {
        text += msg[i];
        if (msg[i] == '&' && i + 1 < msg.size() && msg[i + 1] == '&')
            ++i;
    }
    return text;
}

// Leaves OptionalId, button order and check box at their defaults, because the plain path returns
// no answer that could be remembered.
void ShowPlain(const std::string& text, uint8_t kind) {
    TShownMessage m;
    m.Text = text;
    m.Kind = kind;
    m.Buttons = kButtonsOK;
    m.Plain = true;
    Record(m);
    platform::ShowPlainMessage(text);
}

// Checking as you type stops while a message is up; its marks stay visible
// through the paused flag.
class TSpellCheckPause {
public:
    TSpellCheckPause() : m_flags(Options().Flags2) {
        // The paused flag goes up before the checking bit is cleared, and the destructor restores
        // the bit before lowering the flag, so there is no moment with both off in which the marks
        // could vanish.
        SetPaused((m_flags & kSpellCheckAsYouType) != 0);
        Options().Flags2 = static_cast<uint16_t>(m_flags & ~kSpellCheckAsYouType);
    }
    ~TSpellCheckPause() {
        Options().Flags2 = m_flags;
        SetPaused(false);
    }
    TSpellCheckPause(const TSpellCheckPause&) = delete;
    TSpellCheckPause& operator=(const TSpellCheckPause&) = delete;

private:
    static void SetPaused(bool paused) {
        if (Services().SetSpellCheckPausedByMessage)
            Services().SetSpellCheckPausedByMessage(paused);
    }
    uint16_t m_flags;
};

} // namespace

const char* ButtonCaption(uint8_t buttonKind) { return buttonKind < kButtonKindCount ? kButtonCaptions[buttonKind] : ""; }
uint16_t ButtonResult(uint8_t buttonKind) { return buttonKind < kButtonKindCount ? kButtonResults[buttonKind] : kResultNone; }

bool MessageBoxAsking() { return g_messagesAsking > 0; }

TMessageDlgInfo& MessageDlgInfo() {
    static TMessageDlgInfo info;
    return info;
}

uint16_t ExecuteMessageDlg() {
    TMessageDlgInfo& info = MessageDlgInfo();
    // An answer from memory returns here, before anything is recorded, and leaves the presets
    // unused.
    uint8_t remembered = RememberedButton(info.OptionalId);
    if (remembered != kNoButton)
        return kButtonResults[remembered];

    TShownMessage m = DescribeMessage(UndoubleAmpersands(info.Msg));
    // Recorded before asking, so a script already finds the message in ShownMessages, and it stays
    // there if the window throws.
    Record(m);
    TMessageAnswer answer = AskPerson(m);

    uint8_t kind = PressedKind(m, answer);
    // Esc, Cancel and the close box never remember; neither does a button
    // that does not answer.
    if (m.OptionalId != kNoButton && answer.DoNotAskAgain && kind != kNoButton && kind != kBtnCancel &&
        answer.Exit == TMessageExit::Button && kButtonResults[kind] != kResultNone)
        RememberAnswer(m.OptionalId, kind);

    uint16_t result = WindowResult(m, answer);
    // The close box of a window without Cancel answers No, or OK.
    if (result == kResultCancel && !HasButton(m.Buttons, kBtnCancel))
        result = HasButton(m.Buttons, kBtnNo) ? kResultNo : kResultOK;
    return result;
}

uint16_t ShowMessageBox(const std::string& text, uint8_t kind, uint16_t buttons) {
    if (MessagesSuppressed)
        return kResultCancel;
    uint16_t result = kResultCancel;
    {
        TSpellCheckPause pause;
        TMessageDlgInfo& info = MessageDlgInfo();
        // A message answered from memory must stay unnoticed, so it neither raises the window nor
        // plays a sound.
        bool shown = RememberedButton(info.OptionalId) == kNoButton;
        bool terminating = platform::ApplicationTerminating();
        if (shown && !terminating)
            platform::BringActiveWindowToFront();
        if (shown && kind < 4)
            PlayEvent(kEventMessageBase + kind);
        if (terminating) {
            ShowPlain(text, kind);
        } else {
            info.Msg = EscapeMenuCaption(text);
            info.DlgType = kind;
            info.Buttons = buttons;
            try {
                result = ExecuteMessageDlg();
            } catch (...) {
                // A failing window must not swallow the message. It may then be in ShownMessages
                // twice, the second time marked Plain.
                ShowPlain(text, kind);
                result = kResultCancel;
            }
        }
    }
    // Also runs after an answer from memory, but not when messages are suppressed.
    if (Services().MessageShown)
        Services().MessageShown();
    return result;
}

uint16_t ShowOptionalMessage(const std::string& text, uint8_t kind, uint8_t number) {
    // Looked up first: a number out of range throws here, before OptionalId is set.
    uint16_t buttons = OptionalMessage(number).Buttons;
    TMessageDlgInfo& info = MessageDlgInfo();
    info.OptionalId = number;
    uint16_t result = ShowMessageBox(text, kind, buttons);
    // Without this reset the next ordinary message would count as this optional one and could be
    // answered from its memory.
    info.OptionalId = kNoButton;
    return result;
}

uint8_t RememberedOptionalAnswer(uint8_t number) { return RememberedButton(number); }

uint16_t ShowInfo(const std::string& text) { return ShowMessageBox(text, kMsgInformation, kButtonsOK); }
uint16_t ShowWarning(const std::string& text) { return ShowMessageBox(text, kMsgWarning, kButtonsOK); }
uint16_t ShowError(const std::string& text) { return ShowMessageBox(text, kMsgError, kButtonsOK); }

void QueueMessage(const std::string& text, uint8_t kind, uint16_t buttons, uint8_t optionalId) {
    // Suppression is checked when the message is raised, since the probe that set it may be over
    // by the time the queue is emptied.
    if (MessagesSuppressed)
        return;
    MessageQueue().push_back(TQueuedMessage{text, kind, buttons, optionalId});
}

std::deque<TQueuedMessage>& MessageQueue() {
    static std::deque<TQueuedMessage> queue;
    return queue;
}

TMessageBoxServices& MessageBoxServices() { return Services(); }

void ResetMessageBoxServices() { Services() = TMessageBoxServices{}; }

// An empty function removes the script, as AskPerson tests whether one is set.
void SetMessageDialog(TMessageDialog dialog) { Script() = std::move(dialog); }

const std::vector<TShownMessage>& ShownMessages() { return Shown(); }

void ClearShownMessages() { Shown().clear(); }
