#pragma once

#include "platform/DeviceContext.h"

#include <cstdint>
#include <memory>
#include <string>

// A bare top-level window that shows a document view. Its pixels live in a
// backing surface the size of the window: the handler paints the parts the
// window asks for into it, the caret is drawn onto it by XOR, and the window
// copies it to the screen. The document engine sits above this layer, so the
// window reaches it only through the handler.
namespace platform {

// Key codes the handler receives: those of the desktop's virtual keys for
// the keys a view needs.
enum TViewKey : int32_t {
    kViewKeyEnd = 35,
    kViewKeyHome = 36,
    kViewKeyLeft = 37,
    kViewKeyUp = 38,
    kViewKeyRight = 39,
    kViewKeyDown = 40,
    kViewKeyPageUp = 33,
    kViewKeyPageDown = 34,
    // Digits and letters are their upper-case ASCII codes.
};

class TDocViewHandler {
public:
    virtual ~TDocViewHandler() = default;
    // The window got a new client size; also called before the first paint.
    virtual void Resized(int32_t width, int32_t height) = 0;
    // Paints the rectangle of the surface (window pixels) anew.
    virtual void Paint(TDeviceContext& surface, const TRect& rect) = 0;
    virtual void KeyDown(int32_t key, bool shift, bool control) = 0;
    virtual void FocusChanged(bool focused) = 0;
    // The caret timer's period passed.
    virtual void CaretTimer() = 0;
};

class TDocViewWindow {
public:
    // The handler must outlive the window.
    TDocViewWindow(TDocViewHandler& handler, int32_t width, int32_t height, const std::string& title);
    ~TDocViewWindow();
    TDocViewWindow(const TDocViewWindow&) = delete;
    TDocViewWindow& operator=(const TDocViewWindow&) = delete;

    // Makes the window a sub-window of a main frame's document area
    // (TMainFrame::DocumentArea), which then frees it with the window.
    void PlaceInFrame(void* documentArea);
    void SetTitle(const std::string& title);
    void Show();
    void ShowMaximized();
    void Close();
    bool IsVisible() const;
    TRect ClientRect() const;
    bool HasFocus() const;
    void SetFocus();

    // Marks the rectangle (none: the whole window) for painting through the
    // handler at the next paint event.
    void Invalidate(const TRect* rect);
    // Moves the surface's pixels by (dx, dy) and marks what was uncovered.
    void Scroll(int32_t dx, int32_t dy);
    // Drawing on the surface shows at the next paint event; for the caret.
    TDeviceContext& Surface();
    // Shows the part of the surface again without asking the handler.
    void Update(const TRect& rect);
    // Calls the handler's CaretTimer every `ms` milliseconds; 0 stops it.
    void SetCaretTimer(int32_t ms);

    // Runs the event loop until the window closes, or until `quitAfterMs`
    // milliseconds passed when it is not negative. Returns 0.
    int Run(int32_t quitAfterMs);

private:
    struct TImpl;
    std::unique_ptr<TImpl> m_impl;
};

} // namespace platform
