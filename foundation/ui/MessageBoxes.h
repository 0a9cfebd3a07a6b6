#pragma once

#include "platform/MessageDialog.h"
#include "platform/WorkArea.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

// Every message shown to the user goes through ShowMessageBox: a text, a
// kind and a set of buttons in, the pressed button's modal result out.
// Texts are plain: an "&" shows as itself and "\r" breaks the line.
enum TMsgKind : uint8_t { kMsgWarning = 0, kMsgError = 1, kMsgInformation = 2, kMsgConfirm = 3 };

// Button kinds; a button set has bit k for kind k.
enum TMsgButton : uint8_t {
    kBtnYes = 0,
    kBtnNo = 1,
    kBtnOK = 2,
    kBtnCancel = 3,
    kBtnAbort = 4,
    kBtnRetry = 5,
    kBtnIgnore = 6,
    kBtnAll = 7,
    kBtnNoToAll = 8,
    kBtnYesToAll = 9,
    kBtnHelp = 10,
};
constexpr int kButtonKindCount = 11;
constexpr uint8_t kNoButton = 255;

constexpr uint16_t kButtonsOK = 4;
constexpr uint16_t kButtonsYesNo = 3;
constexpr uint16_t kButtonsYesNoCancel = 11;
constexpr uint16_t kButtonsYesCancel = 9;
constexpr uint16_t kButtonsCancelRetry = 40;
constexpr uint16_t kButtonsNoIgnore = 66;
constexpr uint16_t kButtonsYesNoYesToAll = 515;

// Modal results.
constexpr uint16_t kResultNone = 0;
constexpr uint16_t kResultOK = 1;
constexpr uint16_t kResultCancel = 2;
constexpr uint16_t kResultAbort = 3;
constexpr uint16_t kResultRetry = 4;
constexpr uint16_t kResultIgnore = 5;
constexpr uint16_t kResultYes = 6;
constexpr uint16_t kResultNo = 7;
constexpr uint16_t kResultAll = 8;
constexpr uint16_t kResultNoToAll = 9;
constexpr uint16_t kResultYesToAll = 10;

// The caption ("&Yes") and modal result of a button kind.
const char* ButtonCaption(uint8_t buttonKind);
uint16_t ButtonResult(uint8_t buttonKind);

uint16_t ShowMessageBox(const std::string& text, uint8_t kind, uint16_t buttons);
uint16_t ShowInfo(const std::string& text);
uint16_t ShowWarning(const std::string& text);
uint16_t ShowError(const std::string& text);

// An optional message (numbers in foundation/ui/OptionalMessages.h) with the
// row's buttons and a "Do not ask again" box. Once the user ticked the box
// and pressed a button, the answer is remembered in the options and later
// calls return it without showing anything. A number outside 0 to 50
// throws std::out_of_range.
uint16_t ShowOptionalMessage(const std::string& text, uint8_t kind, uint8_t number);
// The button kind the user silenced the optional message with (kBtnYes ...);
// kNoButton while it is asked.
uint8_t RememberedOptionalAnswer(uint8_t number);

// The request that ShowMessageBox hands to the message window. Callers may
// preset Caption, DefaultButton and LastButton just before a call: the next
// window that is built uses them and resets them. A message answered from
// memory builds no window, so a caller that presets for an optional message
// resets the preset after the call.
struct TMessageDlgInfo {
    std::string Msg; // with every "&" doubled
    uint8_t DlgType = 0;
    uint16_t Buttons = 0;
    uint8_t DefaultButton = kNoButton; // kNoButton: chosen from the set
    uint8_t LastButton = kNoButton;    // placed right of the others
    std::string Caption;               // replaces the kind's caption once
    uint8_t OptionalId = kNoButton;    // kNoButton: a plain message
};
TMessageDlgInfo& MessageDlgInfo();

// Shows the window that MessageDlgInfo describes, or answers from the
// remembered answer. Only ShowMessageBox calls it.
uint16_t ExecuteMessageDlg();

// Whether a message waits for its answer (the window or the script that
// stands in for the person).
bool MessageBoxAsking();

// While true no message is shown or queued: code that probes something whose
// failure the user must not hear about sets it around the probe.
extern bool MessagesSuppressed;

// Messages raised where no window may open wait here for the main window,
// which shows them one at a time from its idle work and removes each.
struct TQueuedMessage {
    std::string Text;
    uint8_t Kind = 0;
    uint16_t Buttons = 0;
    uint8_t OptionalId = kNoButton; // kNoButton: a plain message
};
void QueueMessage(const std::string& text, uint8_t kind, uint16_t buttons, uint8_t optionalId = kNoButton);
std::deque<TQueuedMessage>& MessageQueue();

// What ShowMessageBox needs of the main window, the active document and the
// spell checker. Until those exist each is a no-op and the main window's
// screen is the primary screen.
struct TMessageBoxServices {
    // The spell checker's flag that checking as you type is paused by a message.
    std::function<void(bool paused)> SetSpellCheckPausedByMessage;
    // After every message: the main window, when there is one, clears its
    // status-bar panel 6 and marks its interface for refresh; the active
    // document, inside an editing operation, notes that a message was shown.
    std::function<void()> MessageShown;
    // The screen area of the main window; the message window centres on it.
    std::function<platform::TScreenRect()> MainWindowScreen;
};
// Each library installs its own members; the others keep theirs.
TMessageBoxServices& MessageBoxServices();
// The defaults again (tests).
void ResetMessageBoxServices();

// --- The window behind the messages, replaceable by a script -------------------

// A message as the window shows it.
struct TShownMessage {
    std::string Text; // as the caller gave it
    uint8_t Kind = 0;
    uint16_t Buttons = 0;
    std::string Caption;
    uint8_t OptionalId = kNoButton;
    std::vector<uint8_t> ButtonOrder; // button kinds, left to right
    uint8_t DefaultButton = kNoButton;
    uint8_t CancelButton = kNoButton; // pressed by Esc
    std::string CheckBox;             // empty: none
    std::string Explanation;          // marked-up; empty: none
    bool Plain = false;               // went to the plain message path
};

// How the window was left.
enum class TMessageExit : uint8_t { Button, EscKey, CloseBox };

struct TMessageAnswer {
    TMessageAnswer(uint16_t result = kResultCancel) : Result(result) {}
    TMessageAnswer(uint16_t result, bool doNotAskAgain) : Result(result), DoNotAskAgain(doNotAskAgain) {}
    static TMessageAnswer Esc(bool doNotAskAgain = false) {
        TMessageAnswer a(kResultCancel, doNotAskAgain);
        a.Exit = TMessageExit::EscKey;
        return a;
    }
    static TMessageAnswer CloseBox(bool doNotAskAgain = false) {
        TMessageAnswer a(kResultCancel, doNotAskAgain);
        a.Exit = TMessageExit::CloseBox;
        return a;
    }

    uint16_t Result;            // the pressed button's modal result (Exit Button)
    bool DoNotAskAgain = false; // the "Do not ask again" box was ticked
    TMessageExit Exit = TMessageExit::Button;
};

// A script that answers in place of the person: it sees each message the
// window would show and says how the window was left. Without a script the
// message window is shown on a real display; offscreen (no person to ask)
// each message is answered with the first button of its set; with no
// application object at all the plain path is taken and the result is 2.
using TMessageDialog = std::function<TMessageAnswer(const TShownMessage&)>;
void SetMessageDialog(TMessageDialog dialog);

// The message window's contents for a message: captions, icon, buttons in
// order, check box and its width, explanation, the screen it centres on.
platform::TMessageDlgRequest MessageDlgRequest(const TShownMessage& message);

// The messages shown since the last clear, oldest first (at most 256).
const std::vector<TShownMessage>& ShownMessages();
void ClearShownMessages();
