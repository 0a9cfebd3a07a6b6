#pragma once

#include "platform/Controls.h"
#include "platform/DocViewWindow.h"
#include "platform/Image.h"

#include <cstdint>
#include <functional>
#include <string>

// A control that shows a picture its owner renders off screen and hands over
// in one copy, and reports the mouse and hint requests over it: the rulers of
// a document window.
namespace platform {

class TRulerControl : public TControl {
public:
    explicit TRulerControl(TComponent* owner);
    ~TRulerControl() override;

    // The toolkit wants the face painted: the owner renders and calls SetFace.
    std::function<void()> OnPaint;
    // Buttons (left, right, left double) and moves, in client pixels; the
    // pointer stays with the control from a press until every button is up.
    std::function<void(const TMouseMessage& message)> OnMouse;
    // The pointer came in (true) or left (false).
    std::function<void(bool inside)> OnMouseInside;
    // The hint text for the point; empty for none. `reevaluateMs` says when
    // to ask again while the pointer rests.
    std::function<std::u16string(int32_t x, int32_t y, int32_t& reevaluateMs)> OnHint;

    // Copies the top-left width x height pixels of the image to the face and
    // shows them.
    void SetFace(const TImage& image, int32_t width, int32_t height);
    // The face as shown now (tests and screenshots).
    TImage Face() const;
    // Asks for a paint through OnPaint.
    void Invalidate();
    // Ends the pointer's hold on this control.
    void ReleaseCapture();
    // The hint shown now; empty without one.
    std::u16string ShownHint() const;

    // Whether any control holds the pointer now.
    static bool AnyCapture();

    struct TImpl;

private:
    std::unique_ptr<TImpl> m_impl;
};

// Delivers a mouse event to a control's widget as the toolkit would (tests
// and replayed input): the kind's button, the point and the key bits.
void SendMouseToControl(TControl& control, const TMouseMessage& message);

} // namespace platform
