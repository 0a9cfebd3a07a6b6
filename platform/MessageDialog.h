#pragma once

#include "platform/WorkArea.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The program's message window: an icon, the wrapped text, a row of buttons
// and, for the messages the user may silence, a check box with an
// explanation that opens below the window while the box is ticked. The
// caller decides what the window holds; the window lays itself out from its
// font. Texts are UTF-8.
namespace platform {

enum class TMessageIcon : uint8_t { None, Warning, Error, Information, Question };

struct TMessageDlgButton {
    std::string Caption;      // with its accelerator "&"
    uint16_t ModalResult = 0; // 0: pressing it does not close the window
    bool Default = false;     // pressed by Enter; has the focus
    bool Cancel = false;      // pressed by Esc
};

struct TMessageDlgRequest {
    std::string Caption;
    std::string Text; // shown literally; "\r" breaks a line
    TMessageIcon Icon = TMessageIcon::None;
    std::vector<TMessageDlgButton> Buttons; // left to right
    std::string CheckBox;                   // empty: no check box
    int CheckBoxWidth = 0;
    // Marked-up text ("^b" bold, "^p" line break ...); empty: no explanation.
    std::string Explanation;
    TScreenRect Screen;   // the window is centred on this rectangle
    TScreenRect WorkArea; // the opened explanation keeps the window above its bottom
};

// How the window was left.
struct TMessageDlgResult {
    uint16_t ModalResult = 2;
    int Button = -1;       // index of the pressed button; -1: closed without one
    bool ByEscKey = false; // the cancel button was pressed through Esc
    bool CheckBoxTicked = false;
};

// One control of a built window, for inspection.
struct TMessageDlgControl {
    enum class TKind : uint8_t { Icon, Text, Button, CheckBox, Explanation, Bevel };
    TKind Kind;
    std::string Text; // captions keep their "&"
    TScreenRect Bounds; // in the window's client area
    int NeededWidth = 0, NeededHeight = 0; // what the control needs to show whole
    bool Visible = false;
    bool Default = false;
    bool Cancel = false;
    bool Focused = false;
};

class TMessageDlgForm {
public:
    // Builds the window hidden. Throws std::runtime_error when there is no
    // application object to build it with.
    explicit TMessageDlgForm(const TMessageDlgRequest& request);
    ~TMessageDlgForm();
    TMessageDlgForm(const TMessageDlgForm&) = delete;
    TMessageDlgForm& operator=(const TMessageDlgForm&) = delete;

    // Shows the window modally, over the owner window when there is one,
    // and returns how it was left.
    TMessageDlgResult Execute();

    // What the user can do, without a message loop.
    void ClickButton(int index);
    void PressEscKey();
    // A plain letter key, as typed on the focused control.
    void PressLetterKey(char letter);
    void ClickCheckBox();
    void CloseWithCloseBox();
    TMessageDlgResult Result() const;

    std::string Caption() const;
    int Left() const;
    int Top() const;
    int ClientWidth() const;
    int ClientHeight() const;
    // In creation order: icon, text, check box, explanation, bevel, buttons.
    std::vector<TMessageDlgControl> Controls() const;

private:
    struct TImpl;
    std::unique_ptr<TImpl> m_impl;
};

// The window that message windows are shown over: the main window's widget
// once it exists. Until an owner is set, none.
void SetMessageDialogOwner(std::function<void*()> owner);

// Whether a modal window can be shown to a person: an application object
// exists on a real display (not the offscreen one of the tests).
bool CanShowModalWindows();

// True once the application has been told to quit; modal windows are no
// longer used then. Tests and the shutdown code may set it.
bool ApplicationTerminating();
void SetApplicationTerminating(bool terminating);

// The plain path for when the message window cannot be used: a standard
// message box captioned with the application's title and an OK button when
// a person can see one, else a line on the standard error stream.
void ShowPlainMessage(const std::string& text);

// Brings the application's active window to the front when it is visible
// and enabled.
void BringActiveWindowToFront();

} // namespace platform
