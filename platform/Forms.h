#pragma once

#include "platform/Controls.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// A top-level window with its controls: dialogs, tool windows, pop-ups and
// the program's main windows.
namespace platform {

// What happens when a form is closed.
enum class TFormStyle : uint8_t { Normal, StayOnTop };
enum class TBorderStyle : uint8_t { Sizeable, Dialog, ToolWindow, None };

struct TWheelMessage;

// Requests of the clipboard that a window receives from outside its own
// key handling (the system's edit actions).
enum class TClipboardRequest : uint8_t { Cut, Copy, Paste, Clear };

class TForm : public TWinControl {
public:
    explicit TForm(TComponent* owner);
    ~TForm() override;

    std::string Caption() const { return Text(); }
    void SetCaption(const std::string& caption) { SetText(caption); }

    void SetBorderStyle(TBorderStyle style);
    TBorderStyle BorderStyle() const { return m_borderStyle; }
    void SetFormStyle(TFormStyle style);
    // The title bar's help button.
    bool HelpButton() const { return m_helpButton; }
    void SetHelpButton(bool shown);
    // The resolution the form's sizes were made for.
    int32_t PixelsPerInch = 96;
    // A drop shadow under the window, where the window system draws one.
    void SetDropShadow(bool shadow);
    bool DropShadow() const { return m_dropShadow; }

    uint16_t ModalResult() const { return m_modalResult; }
    // In a modal showing, a result other than 0 ends it once the close query
    // allows.
    void SetModalResult(uint16_t result);
    // Shows the form and returns its modal result when it closes.
    uint16_t ShowModal();
    bool IsModal() const { return m_modal; }
    void Show();
    void Hide();
    void BringToFront();
    // A pop-up opened from a modal window stands above it as its own, so
    // that it takes input the modal window keeps from every other window;
    // null makes it stand alone again. Set it while hidden.
    void SetPopupParent(TForm* parent);
    bool Active() const;
    // As the title bar's close box: a modal form takes result 2 and ends
    // when the close query agrees; another form hides itself when it agrees.
    void Close();
    // Frees the form once the current event is done.
    void Release();

    // The buttons that Enter and Esc press.
    TButton* DefaultButton() const;
    TButton* CancelButton() const;
    // Enter and Esc as the form handles them for its controls: true when a
    // button was pressed.
    bool PressDialogKey(uint16_t key);

    // The check before closing; true when the form may close.
    bool CloseQuery();
    std::function<void(TComponent* sender, bool& canClose)> OnCloseQuery;
    TNotifyEvent OnShow;
    TNotifyEvent OnHide;
    // A wheel turn over the form that none of its controls took.
    std::function<void(const TWheelMessage& message)> OnMouseWheel;

    // Entry points of window events, called by the toolkit and callable in
    // tests: a help request (F1 or the help button), a showing change, the
    // window's activation, the system cancelling a mouse mode, a clipboard
    // request.
    void DoHelp();
    void DoActivate(bool active);
    void DoCancelMode();
    bool DoClipboardRequest(TClipboardRequest request);

protected:
    virtual void Help() {}
    virtual void ShowingChanged() {}
    virtual void Activate(bool /*active*/) {}
    virtual void CancelMode() {}
    // True when the request was turned into something; otherwise the
    // focused control performs it.
    virtual bool ClipboardRequest(TClipboardRequest /*request*/) { return false; }

private:
    friend struct TFormAccess;
    void TryEndModal();
    void NotifyShowing();

    uint16_t m_modalResult = 0;
    bool m_modal = false;
    bool m_endCheckQueued = false;
    bool m_helpButton = false;
    bool m_dropShadow = false;
    bool m_released = false;
    TBorderStyle m_borderStyle = TBorderStyle::Sizeable;
    void* m_loop = nullptr;
};

// For the length of a long task run from one window: every other shown
// window of the program takes no input, as behind a modal window. Windows
// opened meanwhile (a question the task asks) are not touched, and only the
// windows it disabled are enabled again.
class TOtherWindowsDisabled {
public:
    explicit TOtherWindowsDisabled(const TForm* keep);
    ~TOtherWindowsDisabled();
    TOtherWindowsDisabled(const TOtherWindowsDisabled&) = delete;
    TOtherWindowsDisabled& operator=(const TOtherWindowsDisabled&) = delete;

private:
    struct TImpl;
    std::unique_ptr<TImpl> m_impl;
};

// Whether the window that holds the control takes input.
bool WindowTakesInput(const TControl& control);

} // namespace platform
