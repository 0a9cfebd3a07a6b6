#pragma once

#include "platform/Controls.h"
#include "platform/Image.h"

#include <functional>
#include <string>

// A control whose face its owner paints: previews, viewers and owner-drawn
// lists draw into it through a device context.
namespace platform {

class TPaintBox : public TControl {
public:
    explicit TPaintBox(TComponent* owner);
    // Paints the whole client area, already filled with Color.
    std::function<void(TPaintBox& box, TDeviceContext& dc)> OnPaint;
    // Mouse buttons and moves in client pixels (left button only).
    std::function<void(TPaintBox& box, int x, int y)> OnMouseDown;
    std::function<void(TPaintBox& box, int x, int y)> OnMouseMove;
    std::function<void(TPaintBox& box, int x, int y)> OnMouseUp;
    // A wheel turn (120 units a notch, positive away from the user).
    std::function<void(TPaintBox& box, int delta, TShiftState shift)> OnMouseWheel;
    // The box gained (true) or lost the keyboard focus.
    std::function<void(TPaintBox& box, bool focused)> OnFocusChange;
    // The tooltip at a point of the box; an empty text shows none.
    std::function<std::u16string(TPaintBox& box, int x, int y)> OnHint;
    uint32_t Color = 0xFFFFFF; // RGB, red in the low byte
    // Asks for a repaint.
    void Invalidate();
    // The face as it would be painted now (tests and screenshots).
    TImage Render();
};

} // namespace platform
