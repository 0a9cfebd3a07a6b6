/*
 * Wraps a memory device context and passes every call on to it, so the font, colours, pen, clip
 * and pixels live in the inner context and the queries read back the state that drawing uses.
 * FillRect, FillRegion and BitBlt first call their hook when one is set, then draw as usual. The
 * hooks get the rectangle as the caller gave it, before any clipping, so a fill or copy wholly
 * outside the clip is still reported.
 */
#pragma once

#include "platform/DeviceContext.h"
#include "platform/Image.h"

#include <functional>
#include <memory>

// A memory device context over an image that also tells where pictures were
// copied onto it and what was filled. Screen drawing paints each line into
// the line bitmap and copies it onto the target in one BitBlt, so the copies
// tell which lines were painted, and where; a page fills its own area.
class TRecordingDC : public platform::TDeviceContext {
public:
    // Both hooks start empty, so a test sets them after construction, and what is drawn before
    // that goes unreported.
    explicit TRecordingDC(platform::TImage* image) : m_dc(platform::CreateMemoryDC(image)) {}

    // Called at each BitBlt with its destination, before it is drawn.
    std::function<void(const platform::TRect& to)> OnCopy;
    // Called at each FillRect, and at each FillRegion with its bounding rectangle.
    std::function<void(const platform::TRect& rect, platform::TColorRef color)> OnFill;

    int32_t Width() const override { return m_dc->Width(); }
    int32_t Height() const override { return m_dc->Height(); }
    const platform::TImage* SurfaceImage() const override { return m_dc->SurfaceImage(); }
    // The reference is moved on because this class keeps no font of its own; Font() returns the
    // inner context's.
    void SelectFont(platform::TFontRef font) override { m_dc->SelectFont(std::move(font)); }
    const platform::TFontRef& Font() const override { return m_dc->Font(); }
    void SetTextColor(platform::TColorRef color) override { m_dc->SetTextColor(color); }
    platform::TColorRef TextColor() const override { return m_dc->TextColor(); }
    void SetBkColor(platform::TColorRef color) override { m_dc->SetBkColor(color); }
    platform::TColorRef BkColor() const override { return m_dc->BkColor(); }
    void SetBkMode(platform::TBkMode mode) override { m_dc->SetBkMode(mode); }
    platform::TBkMode BkMode() const override { return m_dc->BkMode(); }
    void SetPen(const platform::TPen& pen) override { m_dc->SetPen(pen); }
    const platform::TPen& Pen() const override { return m_dc->Pen(); }
    void SetBrush(const platform::TBrush& brush) override { m_dc->SetBrush(brush); }
    const platform::TBrush& Brush() const override { return m_dc->Brush(); }
    // The clip is known to the inner context only. A test that wants the visible part of a
    // reported rectangle has to intersect it with ClipBox() itself.
    void SetClipRegion(const platform::TRegion& region) override { m_dc->SetClipRegion(region); }
    void RemoveClipRegion() override { m_dc->RemoveClipRegion(); }
    bool GetClipRegion(platform::TRegion& region) const override { return m_dc->GetClipRegion(region); }
    void IntersectClipRect(const platform::TRect& rect) override { m_dc->IntersectClipRect(rect); }
    void ExcludeClipRect(const platform::TRect& rect) override { m_dc->ExcludeClipRect(rect); }
    platform::TRect ClipBox() const override { return m_dc->ClipBox(); }
    void MoveTo(int32_t x, int32_t y) override { m_dc->MoveTo(x, y); }
    void LineTo(int32_t x, int32_t y) override { m_dc->LineTo(x, y); }
    void Polyline(std::span<const platform::TPoint> points) override { m_dc->Polyline(points); }
    void Rectangle(const platform::TRect& rect) override { m_dc->Rectangle(rect); }
    void Ellipse(const platform::TRect& rect) override { m_dc->Ellipse(rect); }
    void FillRect(const platform::TRect& rect, platform::TColorRef color) override {
        // Calling an empty std::function throws std::bad_function_call, so a hook that is not set
        // must be skipped.
        if (OnFill)
            OnFill(rect, color);
        m_dc->FillRect(rect, color);
    }
    void FillRegion(const platform::TRegion& region, platform::TColorRef color) override {
        // Separate parts merge into one report: a region of {0, 0, 10, 10} and {20, 0, 30, 10}
        // gives {0, 0, 30, 10}, gap included.
        if (OnFill)
            OnFill(region.BoundingRect(), color);
        m_dc->FillRegion(region, color);
    }
    void InvertRect(const platform::TRect& rect) override { m_dc->InvertRect(rect); }
    void InvertRegion(const platform::TRegion& region) override { m_dc->InvertRegion(region); }
    void DrawFocusRect(const platform::TRect& rect) override { m_dc->DrawFocusRect(rect); }
    void PatBlt(const platform::TRect& rect, platform::TRop rop) override { m_dc->PatBlt(rect, rop); }
    void BitBlt(int32_t x, int32_t y, int32_t width, int32_t height, const platform::TDeviceContext& source,
                int32_t sx, int32_t sy, platform::TRop rop) override {
        // Turns position and size into edges: x 10, y 20, width 100, height 16 gives {10, 20, 110,
        // 36}. The source position is not reported.
        const platform::TRect to{x, y, x + width, y + height};
        if (OnCopy)
            OnCopy(to);
        m_dc->BitBlt(x, y, width, height, source, sx, sy, rop);
    }
    // Pictures drawn this way do not reach OnCopy; only BitBlt does.
    void DrawImage(int32_t x, int32_t y, const platform::TImage& image, const platform::TRect& sourceRect,
                   platform::TRop rop) override {
        m_dc->DrawImage(x, y, image, sourceRect, rop);
    }
    platform::TColorRef GetPixel(int32_t x, int32_t y) const override { return m_dc->GetPixel(x, y); }
    void SetPixel(int32_t x, int32_t y, platform::TColorRef color) override { m_dc->SetPixel(x, y, color); }
    // Default arguments follow the static type of the object, so the default is repeated here for
    // callers that hold a TRecordingDC.
    void ExtTextOut(int32_t x, int32_t y, std::u16string_view text, std::span<const int32_t> advances = {}) override {
        m_dc->ExtTextOut(x, y, text, advances);
    }
    void ExtTextOutBytes(int32_t x, int32_t y, std::string_view bytes, uint32_t codePage,
                         std::span<const int32_t> advances = {}) override {
        m_dc->ExtTextOutBytes(x, y, bytes, codePage, advances);
    }

private:
    // Sole owner of the inner context, which goes away with this object.
    std::unique_ptr<platform::TMemoryDC> m_dc;
};
