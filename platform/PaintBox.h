#pragma once

#include "platform/Controls.h"
#include "platform/DeviceContext.h"
#include "platform/Image.h"

#include <functional>
#include <string>

// A control whose face its owner paints: previews, viewers and owner-drawn
// lists draw into it through a device context.
namespace platform {

// Something dragged over a box from any program, in client pixels.
struct TBoxDragInfo {
    int32_t X = 0, Y = 0;
    bool CanCopy = false, CanMove = false; // what the source allows
    bool Ctrl = false, Shift = false;
    bool HasFiles = false; // the data holds a file list
};
enum class TBoxDropEffect : uint8_t { None, Copy, Move };

class TPaintBox : public TControl {
public:
    explicit TPaintBox(TComponent* owner);
    // Paints the whole client area, already filled with Color.
    std::function<void(TPaintBox& box, TDeviceContext& dc)> OnPaint;
    // Mouse buttons and moves in client pixels (left button only).
    std::function<void(TPaintBox& box, int x, int y)> OnMouseDown;
    std::function<void(TPaintBox& box, int x, int y)> OnMouseMove;
    std::function<void(TPaintBox& box, int x, int y)> OnMouseUp;
    // The right button went down; the pointer left the box.
    std::function<void(TPaintBox& box, int x, int y)> OnRightMouseDown;
    std::function<void(TPaintBox& box)> OnMouseLeave;
    // A wheel turn (120 units a notch, positive away from the user).
    std::function<void(TPaintBox& box, int delta, TShiftState shift)> OnMouseWheel;
    // The box gained (true) or lost the keyboard focus.
    std::function<void(TPaintBox& box, bool focused)> OnFocusChange;
    // The tooltip at a point of the box; an empty text shows none.
    std::function<std::u16string(TPaintBox& box, int x, int y)> OnHint;
    uint32_t Color = 0xFFFFFF; // RGB, red in the low byte
    // Drags over the box while it accepts them: the answer of each enter or
    // move is the effect the source shows; a drop always answers none.
    void SetAcceptsDrags(bool accept);
    std::function<TBoxDropEffect(TPaintBox& box, const TBoxDragInfo& drag)> OnDragOver;
    std::function<void(TPaintBox& box)> OnDragLeave;
    std::function<void(TPaintBox& box, const TBoxDragInfo& drag)> OnDrop;
    // A point of the box in screen pixels.
    TPoint ClientToScreen(TPoint p) const;
    TPoint ScreenToClient(TPoint p) const;
    // Asks for a repaint.
    void Invalidate();
    // The face as it would be painted now (tests and screenshots).
    TImage Render();
};

} // namespace platform
