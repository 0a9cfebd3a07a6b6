// Resizing a picture by a handle of its frame: the inverted frame that
// follows the pointer, the size shown in percent, and the new scale kept as
// one undoable step.
#include "document/DocObjects.h"
#include "document/Document.h"
#include "editing/EditOperations.h"
#include "editing/ObjectSteps.h"
#include "editing/OperationEntry.h"
#include "shell/DocForm.h"
#include "shell/HitTest.h"
#include "shell/MainForm.h"

#include <algorithm>
#include <cmath>

using platform::TPoint;
using platform::TRect;

// Records where the picture stands and its edges in document coordinates; TrackPictureResize and
// CommitPictureResize work from these. A hit without an object, or on one with no width or height,
// returns before anything is changed.
void TDocForm::StartPictureResize(const THitInfo& hit, int32_t x, int32_t y) {
    TDoc& doc = *Doc;
    if (!hit.Object || hit.Object->Width <= 0 || hit.Object->Height <= 0)
        return;
    HideCaret();
    ResizeObject = hit.Object;
    ResizePar = hit.HitCharPos.Par;
    ResizeLine = hit.HitCharPos.Line;
    ResizeOffset = hit.HitCharPos.Offset;
    ResizeHandle = hit.Handle;
    const TRect& r = hit.ObjectRect;
    FixedLeft = FrameLeft = r.Left;
    FixedTop = FrameTop = r.Top;
    FixedRight = FrameRight = r.Right;
    FixedBottom = FrameBottom = r.Bottom;
    FrameShown = false;
    // The limits are 5 and 1000 percent of the unscaled size, the same range FramePercent keeps. A
    // minimum of at least 1 pixel keeps a frame side from becoming zero, since tracking divides by
    // the height, and a maximum no smaller than the minimum is what std::clamp requires.
    MinWidth = std::max(1, doc.ScaledTwipsToZoomedX(ResizeObject->Width, 5));
    MinHeight = std::max(1, doc.ScaledTwipsToZoomedY(ResizeObject->Height, 5));
    MaxWidth = std::max(MinWidth, doc.ScaledTwipsToZoomedX(ResizeObject->Width, 1000));
    MaxHeight = std::max(MinHeight, doc.ScaledTwipsToZoomedY(ResizeObject->Height, 1000));
    const uint8_t h = ResizeHandle;
    const TPoint topLeft = DocToWindow({r.Left, r.Top}), bottomRight = DocToWindow({r.Right, r.Bottom});
    // Handles 1, 4 and 6 move the left edge, 3, 5 and 8 the right, 1 to 3 the top and 6 to 8 the
    // bottom. The offset keeps the edge from jumping to the pointer: an edge at 100 grabbed at 103
    // gives -3, so a pointer at 153 puts it at 150.
    GrabOffsetX = (h == 1 || h == 4 || h == 6) ? topLeft.X - x : (h == 3 || h == 5 || h == 8) ? bottomRight.X - x : 0;
    GrabOffsetY = (h == 1 || h == 2 || h == 3) ? topLeft.Y - y : (h == 6 || h == 7 || h == 8) ? bottomRight.Y - y : 0;
    Set(ResizingPicture, true);
}

namespace {

// The percent of the object's unscaled extent that a frame extent is.
int32_t FramePercent(int32_t frame, int32_t unscaled) {
    // Adding half the divisor rounds to the nearest percent: 151 of 200 gives (15100 + 100) / 200
    // = 76. The product is taken in 64 bits so that a large frame cannot overflow it.
    if (unscaled <= 0)
        return 100;
    return int32_t(std::clamp<int64_t>((int64_t(frame) * 100 + unscaled / 2) / unscaled, 5, 1000));
}

} // namespace

void TDocForm::TrackPictureResize(int32_t x, int32_t y) {
    if (!ResizeObject)
        return;
    TDoc& doc = *Doc;
    // InvertResizeFrame is a toggle, so a frame that is showing must be taken off first; otherwise
    // the call after the new edges are set would remove the mark instead of placing it.
    if (FrameShown)
        InvertResizeFrame();
    const TPoint p = WindowToDoc({x + GrabOffsetX, y + GrabOffsetY});
    // The proportions kept are those of the scaled picture: 2000 wide at 50% and 1000 high at 100%
    // gives a ratio of 1, not 2.
    int32_t hs = ResizeObject->HorizontalScale, vs = ResizeObject->VerticalScale;
    ResizeObject->GetScale(hs, vs);
    const double ratio = double(int64_t(ResizeObject->Width) * hs) / double(std::max<int64_t>(1, int64_t(ResizeObject->Height) * vs));
    const uint8_t h = ResizeHandle;
    const bool left = h == 1 || h == 4 || h == 6, right = h == 3 || h == 5 || h == 8;
    const bool topEdge = h == 1 || h == 2 || h == 3, bottomEdge = h == 6 || h == 7 || h == 8;
    // Each move starts again from the edges at the grab, so rounding does not add up and an edge
    // the handle doesn't move stays put.
    FrameLeft = FixedLeft;
    FrameTop = FixedTop;
    FrameRight = FixedRight;
    FrameBottom = FixedBottom;
    // The extent is clamped, not the pointer. With the right edge at 300, a minimum of 10 and the
    // pointer at 350, the extent of -50 becomes 10 and the left edge 290, so the frame cannot turn
    // inside out.
    if (left)
        FrameLeft = FixedRight - std::clamp(FixedRight - p.X, MinWidth, MaxWidth);
    if (right)
        FrameRight = FixedLeft + std::clamp(p.X - FixedLeft, MinWidth, MaxWidth);
    if (topEdge)
        FrameTop = FixedBottom - std::clamp(FixedBottom - p.Y, MinHeight, MaxHeight);
    if (bottomEdge)
        FrameBottom = FixedTop + std::clamp(p.Y - FixedTop, MinHeight, MaxHeight);
    // A corner keeps the picture's proportions as they stand.
    if ((left || right) && (topEdge || bottomEdge)) {
        const int32_t w = FrameRight - FrameLeft, hgt = FrameBottom - FrameTop;
        // The side that is too short grows and the other stays. At ratio 2, a frame of 100 by 80
        // becomes 160 by 80, and one of 300 by 80 becomes 300 by 150; the edge that moves is the
        // one the handle holds.
        if (double(w) / double(hgt) < ratio) {
            const int32_t nw = int32_t(std::lround(ratio * hgt));
            if (left)
                FrameLeft = FrameRight - nw;
            else
                FrameRight = FrameLeft + nw;
        } else if (double(w) / double(hgt) > ratio) {
            const int32_t nh = int32_t(std::lround(w / ratio));
            if (topEdge)
                FrameTop = FrameBottom - nh;
            else
                FrameBottom = FrameTop + nh;
        }
    }
    InvertResizeFrame();
    const int32_t wp = FramePercent(FrameRight - FrameLeft, doc.ScaledTwipsToZoomedX(ResizeObject->Width, 100));
    const int32_t hp = FramePercent(FrameBottom - FrameTop, doc.ScaledTwipsToZoomedY(ResizeObject->Height, 100));
    if (TMainForm* main = GetMainForm())
        main->SetStatusText("Picture size: " + std::to_string(wp) + "% on width, " + std::to_string(hp) +
                            "% on height");
}

// Clears ResizeObject before anything else, so a later track or commit finds nothing to do. The
// scale comes from the last frame tracked, or from the starting one when the pointer never moved.
void TDocForm::CommitPictureResize() {
    TDocObject* object = ResizeObject;
    ResizeObject = nullptr;
    if (!object || !IsAlive())
        return;
    TDoc& doc = *Doc;
    const int32_t wp = FramePercent(FrameRight - FrameLeft, doc.ScaledTwipsToZoomedX(object->Width, 100));
    const int32_t hp = FramePercent(FrameBottom - FrameTop, doc.ScaledTwipsToZoomedY(object->Height, 100));
    int32_t hs = object->HorizontalScale, vs = object->VerticalScale;
    object->GetScale(hs, vs);
    // A drag that ends at the present scale runs no command and so leaves no step to undo.
    if (wp == hs && hp == vs)
        return;
    // Starting from the object's present format means only the two scales differ in what the
    // command gets.
    TObjectDisplayFormat format = DisplayFormatOf(*object);
    format.HorizontalScale = wp;
    format.VerticalScale = hp;
    const std::vector<TObjectDisplayFormat> formats{format};
    ExecuteCommand(doc, TFormatPicturesArgs{&formats, nullptr});
    // The resized picture stays the selection, to be resized again.
    if (IsAlive() && !doc.IsObjectSelected() && ResizePar < doc.ParCount() &&
        ObjectAtChar(doc, ResizePar, ResizeOffset) == object) {
        doc.SetSelection(ResizePar, ResizeOffset, 0, ResizeOffset + 1, ResizePar);
        doc.SelectionAnchor = AnchorCopy = {ResizePar, ResizeOffset, 0, 0};
        PlaceCaretQuietly(doc.SelectionAnchor);
        doc.UpdateSelectionFormats();
        Invalidate(nullptr);
    }
}

// Each call flips FrameShown: one places the mark at the current edges, the next removes it.
void TDocForm::InvertResizeFrame() {
    const TPoint a = DocToWindow({FrameLeft, FrameTop}), b = DocToWindow({FrameRight, FrameBottom});
    const TRect frame{a.X, a.Y, b.X, b.Y};
    FrameShown = !FrameShown;
    if (!FrameShown) {
        m_window.RemoveMark(kMarkResizeFrame);
        return;
    }
    // The marked area is a pixel larger on every side than the rectangle drawn. The rectangle is
    // captured by value, so later changes to the Frame fields don't alter a mark already placed.
    m_window.SetMark(kMarkResizeFrame, {frame.Left - 1, frame.Top - 1, frame.Right + 1, frame.Bottom + 1},
                     [frame](platform::TDeviceContext& surface) { surface.DrawFocusRect(frame); });
}
