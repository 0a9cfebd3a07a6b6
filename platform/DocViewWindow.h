#pragma once

#include "platform/Clipboard.h"
#include "platform/DeviceContext.h"
#include "platform/Image.h"
#include "platform/Keys.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// The window that shows a document view, top-level or as a sub-window of
// the main frame. It keeps no pixels of its own: in each paint the handler
// paints the parts asked for straight into the toolkit's backing store, and
// the window lays its marks and the inverted caret on top.
// Child controls (scroll bars, panels) sit on its host control on top of
// the view. The document engine sits above this layer, so the window
// reaches it only through the handler.
namespace platform {

class TWinControl;

// What came with a key besides its message.
struct TKeyEventInfo {
    bool AutoRepeat = false;
    // The characters the key types (empty for keys that type nothing).
    std::u16string Text;
};

// A mouse message: the point in window pixels and the key field of the
// button and modifier bits below (Alt included, as the pointer saw it).
struct TMouseMessage {
    enum TKind : uint8_t { Move, LeftDown, LeftUp, LeftDouble, MiddleDown, MiddleUp, RightDown, RightUp, RightDouble };
    static constexpr uint32_t kLeft = 1, kRight = 2, kShift = 4, kControl = 8, kMiddle = 16, kAlt = 32;
    TKind Kind = Move;
    int32_t X = 0;
    int32_t Y = 0;
    uint32_t Keys = 0;
};

// A wheel message: the wheel's delta (120 a notch, less for a smooth wheel
// or a touchpad, positive away from the user), the buttons and modifiers
// held (TMouseMessage bits) and the pointer on the screen.
struct TWheelMessage {
    int32_t Delta = 0;
    uint32_t Keys = 0;
    int32_t ScreenX = 0;
    int32_t ScreenY = 0;
};

// A drag over the view: the pointer in window pixels, the modifier keys as
// in a mouse message, the effects the source allows and what it offers.
constexpr uint32_t kDropNone = 0, kDropCopy = 1, kDropMove = 2;
struct TDragMessage {
    enum TKind : uint8_t { Enter, Move, Leave, Drop };
    TKind Kind = Enter;
    int32_t X = 0;
    int32_t Y = 0;
    uint32_t Keys = 0;
    uint32_t Allowed = kDropCopy | kDropMove;
    const TMimeSource* Data = nullptr;
    // The drag started in this very window.
    bool FromThisWindow = false;
};

// The desktop's double-click time in milliseconds.
int32_t DoubleClickTime();
// Whether Alt is held now, asked of the keyboard rather than of an event.
bool AltKeyDown();

class TDocViewHandler {
public:
    virtual ~TDocViewHandler() = default;
    // The window got a new client size; also called before the first paint.
    virtual void Resized(int32_t width, int32_t height) = 0;
    // Paints the rectangle of the view (window pixels) anew.
    virtual void Paint(TDeviceContext& surface, const TRect& rect) = 0;
    // Every key the window receives, as the key notifications see it: key
    // down and up, system keys and typed characters (Kind Char or SysChar,
    // sent after a key down that the handler left unconsumed). A non-zero
    // Result consumes the key.
    virtual void KeyMessage(TKeyMessage& message, const TKeyEventInfo& info) = 0;
    // Whether the window, rather than a menu shortcut, gets this key down.
    virtual bool WantsShortcutKey(const TKeyMessage& message) = 0;
    // The input method finished composing this text.
    virtual void InputMethodCommit(const std::u16string& text) = 0;
    // Where the input method's candidate window should appear: the caret,
    // in window pixels.
    virtual TRect InputCursorRect() = 0;
    virtual void FocusChanged(bool focused) = 0;
    // The caret timer's period passed.
    virtual void CaretTimer() = 0;
    // The user asked to close the window (its frame's close button). The
    // handler decides; the window stays open unless the handler frees it.
    virtual void CloseRequested() = 0;
    // The frame made this window the active one.
    virtual void Activated() = 0;
    // Buttons and moves over the view. A button press grabs the pointer
    // until every button is up, so the moves and the release come here.
    virtual void MouseMessage(const TMouseMessage&) {}
    // The drag timer's period passed.
    virtual void DragTimer() {}
    // The wheel turned over the view.
    virtual void MouseWheel(const TWheelMessage&) {}
    // The keyboard asked for the context menu (the menu key, Shift+F10).
    virtual void ContextMenuKey() {}
    // The hint for a window point (empty: none), and after how many
    // milliseconds it is asked for again while the pointer rests (0: not).
    virtual std::u16string HintAt(int32_t, int32_t, int32_t& reevaluateMs) {
        reevaluateMs = 0;
        return {};
    }
    // A drag entered, moved over, left or was dropped on the view; the
    // answer is the effect a drop would have (kDropNone refuses).
    virtual uint32_t DragMessage(const TDragMessage&) { return kDropNone; }
};

// Deliver events to a view widget (NativeWidget()) as the desktop would: a
// wheel turn at a window point, the context-menu key, and the tool-tip
// request of a pointer resting at a window point. For tests and replay.
void SendWheelToWidget(void* widget, TPoint at, int32_t delta, uint32_t keys);
void SendContextMenuKeyToWidget(void* widget);
void SendHintRequestToWidget(void* widget, TPoint at);
// The text of the tool tip shown now; empty when none shows.
std::u16string ShownToolTip();

// Delivers an input method's event to a view widget (NativeWidget()) as the
// desktop's input method would: the text being composed and the text it
// commits. For tests and for replaying input.
void SendInputMethodText(void* widget, const std::u16string& preedit, const std::u16string& commit);

class TDocViewWindow {
public:
    // The smallest window size, frame included.
    static constexpr int32_t kMinimumSize = 100;
    // The desktop's width of a vertical scroll bar (and height of a
    // horizontal one).
    static int32_t ScrollBarExtent();

    // The handler must outlive the window.
    TDocViewWindow(TDocViewHandler& handler, int32_t width, int32_t height, const std::string& title);
    ~TDocViewWindow();
    TDocViewWindow(const TDocViewWindow&) = delete;
    TDocViewWindow& operator=(const TDocViewWindow&) = delete;

    // Makes the window a sub-window of a main frame's document area
    // (TMainFrame::DocumentArea).
    void PlaceInFrame(void* documentArea);
    bool InFrame() const;
    // The frame's document area, in pixels; (0, 0) outside a frame.
    TPoint FrameAreaSize() const;
    // The same with the room of the area's scroll bars, which arranging
    // the windows to fit makes go away.
    TPoint FrameAreaFullSize() const;
    // How many sub-windows the frame holds, this one included.
    int32_t FrameWindowCount() const;
    // The step between two cascaded sub-windows: the frame's border plus
    // its title bar.
    int32_t CascadeStep() const;
    // Position and size of the window with its frame, in the frame's
    // document area (on the screen for a top-level window).
    void SetFrameGeometry(const TRect& rect);
    TRect FrameGeometry() const;

    void SetTitle(const std::string& title);
    std::string Title() const;
    // The desktop's icon for files of this name's type (by its extension;
    // the file need not exist).
    void SetFileIcon(const std::string& fileName);
    // The name of the icon shown; empty without one.
    std::string IconName() const;
    void Show();
    void ShowMaximized();
    // 0 normal, 1 minimised, 2 maximised.
    int32_t ShowState() const;
    void SetShowState(int32_t state);
    // Raises the window above the frame's other windows.
    void BringToFront();
    bool IsVisible() const;
    // Asks the handler, as the frame's close button does.
    void RequestClose();
    TRect ClientRect() const;
    bool HasFocus() const;
    void SetFocus();

    // Window pixels to the screen and back.
    TPoint ClientToScreen(TPoint p) const;
    TPoint ScreenToClient(TPoint p) const;
    // The handler of the view window under the screen point; null when no
    // view window is there.
    static TDocViewHandler* HandlerAt(TPoint screen);

    // The control on which child controls of the window are placed.
    TWinControl& Host();
    // The child controls placed so far never take the keyboard from the
    // view: clicking a scroll bar or a button leaves the focus where it is.
    void KeepFocusOnView();
    // The view's widget (for key routing and tests).
    void* NativeWidget() const;

    // Marks the rectangle (none: the whole window) for painting through the
    // handler at the next paint event.
    void Invalidate(const TRect* rect);
    // Moves the pixels of the rectangle by (dx, dy) and marks what was
    // uncovered; without a rectangle the whole window.
    void Scroll(int32_t dx, int32_t dy, const TRect* rect = nullptr);
    // Paints what is marked now instead of at the next paint event.
    void PaintNow();
    // What the window shows now, without painting: the toolkit's pixels of
    // the view with the caret taken off. Null while it is hidden or where
    // the toolkit keeps its pixels elsewhere. For tests.
    TImage ShownPixels() const;
    // Marks laid over the view after every paint, as the caret is: `draw`
    // draws one over what the handler painted, within `bounds` (window
    // pixels), and taking it off shows the handler's pixels there again. A
    // key holds one mark, which setting it again replaces; marks are drawn
    // in the order their keys were first set.
    void SetMark(uint32_t key, const TRect& bounds, std::function<void(TDeviceContext&)> draw);
    void RemoveMark(uint32_t key);
    bool HasMark(uint32_t key) const;
    // The caret: a rectangle (window pixels) shown inverted over the view,
    // its top moved right by `slant` pixels for italic text. Only the parts
    // it leaves and enters are shown again.
    void SetCaret(const TRect& rect, int32_t slant, bool visible);

    // Runs the desktop's drag of the types until it ends. A type's bytes are
    // made only when a target asks for them. Returns the effect the target
    // took (kDropNone when it was cancelled or refused).
    uint32_t StartDrag(const std::vector<std::string>& types, std::function<std::string(const std::string&)> render,
                       uint32_t allowed);
    // Ends the running drag as cancelled.
    static void CancelDrag();
    bool CaretVisible() const;
    TRect CaretRect() const;
    // Shows the part again, painted anew by the handler.
    void Update(const TRect& rect);
    // Calls the handler's CaretTimer every `ms` milliseconds; 0 stops it.
    void SetCaretTimer(int32_t ms);
    // Calls the handler's DragTimer every `ms` milliseconds; 0 stops it.
    void SetDragTimer(int32_t ms);
    bool DragTimerActive() const;
    // The running drag timer's period in milliseconds; 0 when stopped.
    int32_t DragTimerInterval() const;
    // The input method's text being composed, drawn at the cursor rectangle.
    const std::u16string& PreeditText() const;

    // Runs the event loop until the window closes, or until `quitAfterMs`
    // milliseconds passed when it is not negative. Returns 0.
    int Run(int32_t quitAfterMs);

private:
    struct TImpl;
    std::unique_ptr<TImpl> m_impl;
};

} // namespace platform
