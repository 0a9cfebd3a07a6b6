/*
 * Paints a horizontal or vertical ruler into an off-screen bitmap and gives the finished picture
 * to the control, then supplies the guide lines and hint texts used while the mouse works on it.
 * Render stores the state, computes the geometry and calls Draw, so the drawing methods read
 * m_state and the area rectangles and must not run before that. Drag methods read the DragKind
 * fields set elsewhere in the class: ShowDragFeedback puts up a hint window and inverted lines
 * over the document view, and HideDragFeedback takes both down. HintText depends on geometry from
 * an earlier paint and asks for an update if there was none.
 */
#include "shell/Ruler.h"

#include "document/ColumnGeometry.h"
#include "document/Document.h"
#include "document/PaperSizes.h"
#include "document/TabManager.h"
#include "foundation/drawing/Colors.h"
#include "foundation/pictures/Bitmaps.h"
#include "foundation/pictures/Graphics.h"
#include "foundation/system/Resources.h"
#include "foundation/system/SystemInfo.h"
#include "platform/Controls.h"
#include "platform/FontEngine.h"
#include "platform/RulerControl.h"
#include "shell/DocForm.h"

#include <algorithm>
#include <cstdlib>
#include <map>

using platform::TColorRef;
using platform::TRect;

namespace {

// The hint window's colour: the desktop's tool-tip background.
constexpr uint32_t kInfoBackground = 0xE1FFFF;

// Uses the active palette when a colour manager exists, otherwise a default-constructed scheme.
// The mask keeps the low 24 bits, so any flag in the top byte of a palette entry is dropped before
// the value is used as a plain colour.
TColorRef RulerColor(int element) {
    if (TColorManager* manager = ColorManager())
        return static_cast<TColorRef>(manager->CurrentPalette().Color(element)) & 0xFFFFFF;
    return static_cast<TColorRef>(TColorScheme().GetColor(element)) & 0xFFFFFF;
}

// Maps each byte to one UTF-16 unit of the same value, so it suits ASCII and Latin-1 text but does
// not decode UTF-8. Reading through unsigned char matters: a byte such as 0xB0 would otherwise be
// sign-extended to 0xFFB0 where char is signed.
std::u16string Widen(const std::string& text) {
    std::u16string out;
    out.reserve(text.size());
    for (unsigned char c : text)
        out.push_back(char16_t(c));
    return out;
}

// Replaces only the first "%s" by the measure. This is a plain text substitution and not printf,
// so other percent signs stay as they are, and a format without the placeholder comes back
// unchanged.
std::u16string Fill(const char* format, int32_t twips) {
    std::string text = format;
    const size_t at = text.find("%s");
    if (at != std::string::npos)
        text.replace(at, 2, FormatMeasure(twips));
    return Widen(text);
}

// The ruler font, made once and shared by every ruler.
const platform::TFontRef& RulerFont() {
    // The lambda runs on the first call only, so the size follows the scaling in force at that
    // moment and does not change later. The request is for 7 points: if ScaleByDpi(96) gives 96,
    // 96 * 7 / 72 is 9 in integer arithmetic and Height becomes -9. The negative sign asks for
    // character height without internal leading, as in Windows font requests.
    static platform::TFontRef font = [] {
        platform::TFontRequest request;
        request.FaceName = "Arial";
        request.Height = -std::max(1, ScaleByDpi(96) * 7 / 72);
        request.Weight = 400;
        return platform::MakeFont(request);
    }();
    return font;
}

// The marker pictures with their transparent colour taken from their key
// pixel: row 7 of the first-line marker, row 0 of the others.
struct TMarkerImage {
    // A null image marks a picture that could not be loaded; LoadMarker relies on this to remember
    // failures.
    platform::TImage Image;
    // Compared with whole ARGB pixels, alpha included, so only exact matches are transparent.
    uint32_t Key = 0;
};

// Loads a picture once and returns a pointer into a static cache, or null when it is unavailable.
// Entries are never erased and std::map keeps its nodes in place, so a returned pointer stays
// valid when further names are added.
const TMarkerImage* LoadMarker(const char* name) {
    static std::map<std::string, TMarkerImage> images;
    auto it = images.find(name);
    if (it != images.end())
        return it->second.Image.IsNull() ? nullptr : &it->second;
    // The slot is created before loading, so a missing or unreadable resource leaves a null image
    // behind and later calls return null without trying again.
    TMarkerImage& slot = images[name];
    const TResourceBlock block = LoadResourceData(name, "BITMAP");
    if (!block.Data)
        return nullptr;
    try {
        TBitmap bitmap;
        TByteReader reader(block.Data, block.Size);
        bitmap.LoadFromStream(reader);
        slot.Image = bitmap.ToImage();
    } catch (...) {
        // Resets the slot, so the entry counts as a remembered failure whatever had been assigned
        // before the exception.
        slot.Image = platform::TImage();
        return nullptr;
    }
    // A prefix test: rfind with start position 0 can match only at the beginning, so both "RLR1"
    // and its grey variant "RLR1G" qualify. The row is clamped below, so a picture with fewer than
    // 8 rows uses its last one.
    const bool first = std::string(name).rfind("RLR1", 0) == 0;
    slot.Key = slot.Image.Pixel(0, first ? std::min(7, slot.Image.Height() - 1) : 0);
    return &slot;
}

// Copies the picture pixel by pixel at its own size, without scaling, and leaves the background
// visible wherever a pixel equals the key. A picture that could not be loaded draws nothing.
void DrawMarkerImage(platform::TDeviceContext& dc, const char* name, int32_t x, int32_t y) {
    const TMarkerImage* marker = LoadMarker(name);
    if (!marker)
        return;
    const platform::TImage& image = marker->Image;
    for (int32_t j = 0; j < image.Height(); ++j)
        for (int32_t i = 0; i < image.Width(); ++i) {
            const uint32_t argb = image.Pixel(i, j);
            if (argb == marker->Key)
                continue;
            dc.SetPixel(x + i, y + j, platform::Rgb(uint8_t(argb >> 16), uint8_t(argb >> 8), uint8_t(argb)));
        }
}

// Ignores empty and inverted rectangles. Callers depend on this: they pass areas that can shrink
// to nothing, such as a margin scrolled out of sight or a column gap of zero width, without
// testing them first.
void FillBox(platform::TDeviceContext& dc, int32_t l, int32_t t, int32_t r, int32_t b, TColorRef color) {
    if (l < r && t < b)
        dc.FillRect({l, t, r, b}, color);
}

// A tab stop's glyph with its box's top-left at (a, b); strokes 2 pixels thick.
void DrawTabGlyph(platform::TDeviceContext& dc, uint8_t type, int32_t a, int32_t b, TColorRef color) {
    // The box gives the outer size, but the stem offsets below are fixed pixel values, so a change
    // to the box widths has to be matched here.
    const TTabGlyphBox& g = TabGlyphBox(type);
    const int32_t w = g.Width, h = g.Height;
    switch (type) {
    case 0:
        // Stem at the left with its foot running right.
        FillBox(dc, a, b, a + 2, b + h, color);
        FillBox(dc, a + 2, b + h - 2, a + w, b + h, color);
        break;
    case 1:
    case 3:
        // Stem in the middle of a full-width foot; type 3 differs only by the small dot to the
        // right of the stem.
        FillBox(dc, a + 3, b, a + 5, b + h, color);
        FillBox(dc, a, b + h - 2, a + w, b + h, color);
        if (type == 3)
            FillBox(dc, a + 6, b + 1, a + 8, b + 3, color);
        break;
    case 2:
        // Stem at the right with its foot running left. The foot ends at a + w - 2, which is flush
        // with the stem's right side at a + 6 when the width is 8.
        FillBox(dc, a + 4, b, a + 6, b + h, color);
        FillBox(dc, a, b + h - 2, a + w - 2, b + h, color);
        break;
    // Every other type is a bare vertical bar.
    default: FillBox(dc, a, b, a + 2, b + h, color); break;
    }
}

} // namespace

// The image belongs to the static marker cache, so callers must not delete it. Null means that the
// picture could not be loaded.
const platform::TImage* RulerMarkerImage(const char* name) {
    const TMarkerImage* marker = LoadMarker(name);
    return marker ? &marker->Image : nullptr;
}

// --- Render -----------------------------------------------------------------------------

void TRuler::Render(const TRulerState& state) {
    // Callers may pass the ruler's own m_state to repaint with unchanged settings; the address
    // test skips that self-copy. The state is kept even when there is no document and nothing can
    // be drawn yet.
    if (&state != &m_state)
        m_state = state;
    m_haveState = true;
    if (!m_form.Doc)
        return;
    // Must come before drawing, because Draw and its helpers read the rectangles and scale step
    // that belong to the new state.
    ComputeGeometry();
    const int32_t w = Width(), h = Height();
    if (w <= 0 || h <= 0)
        return;
    // Each orientation has its own shared bitmap, so painting one ruler does not resize or
    // overwrite the surface of the other.
    TServiceBitmap* surface = IsVerticalRuler ? ServiceBitmap2() : ServiceBitmap();
    if (surface) {
        surface->RaiseMaxSize(w, h);
        surface->EnsureSize(w, h);
    }
    // The size is checked again because the shared bitmap may be absent or still too small after
    // the request. In that case the ruler paints into a private image of exactly w by h.
    if (surface && surface->Width() >= w && surface->Height() >= h) {
        platform::TMemoryDC& dc = surface->DC();
        // The drawing context is shared and outlives this call. Clearing the clip beforehand
        // removes whatever an earlier user left, and clearing it afterwards removes the one
        // DrawHorizontal sets.
        dc.RemoveClipRegion();
        Draw(dc);
        dc.RemoveClipRegion();
        // The surface may be larger than the ruler, so the used size is passed along with the
        // image.
        m_control->SetFace(surface->Image(), w, h);
    } else {
        platform::TImage image(w, h, platform::TImageFormat::Argb32);
        std::unique_ptr<platform::TMemoryDC> dc = platform::CreateMemoryDC(&image);
        Draw(*dc);
        m_control->SetFace(image, w, h);
    }
    Painted = true;
    ++m_renderCount;
}

// Clears the whole face first, since a reused surface still holds the previous picture.
void TRuler::Draw(platform::TDeviceContext& dc) {
    dc.FillRect({0, 0, Width(), Height()}, RulerColor(kSchemeRulerBackground));
    if (IsVerticalRuler)
        DrawVertical(dc);
    else
        DrawHorizontal(dc);
}

// The vertical ruler has only areas and a scale: no tab selector, indent markers, tabs or column
// gaps.
void TRuler::DrawVertical(platform::TDeviceContext& dc) {
    const TColorRef margin = RulerColor(kSchemeRulerMargin);
    FillBox(dc, TopMarginArea.Left, TopMarginArea.Top, TopMarginArea.Right, TopMarginArea.Bottom, margin);
    FillBox(dc, BottomMarginArea.Left, BottomMarginArea.Top, BottomMarginArea.Right, BottomMarginArea.Bottom, margin);
    FillBox(dc, TextArea.Left, TextArea.Top, TextArea.Right, TextArea.Bottom, RulerColor(kSchemeRulerCore));
    DrawScale(dc);
}

// Paints from back to front: selector box, margins, text area, scale, column gaps, indent markers,
// then tabs. Later layers cover earlier ones, so reordering the calls changes what remains
// visible.
void TRuler::DrawHorizontal(platform::TDeviceContext& dc) {
    const int32_t cell = ScaleByDpi(kThickness);
    const TColorRef margin = RulerColor(kSchemeRulerMargin);
    const TColorRef core = RulerColor(kSchemeRulerCore);
    // The tab selector switch.
    const int32_t bx = ScaleByDpi(3), by = ScaleByDpi(7) / 2, bs = ScaleByDpi(17);
    // The box is built from the outside in: a frame in the margin colour, the inside in the
    // background colour, then a one-pixel line in the core colour along the inner top and left
    // edges.
    dc.FillRect({bx, by, bx + bs, by + bs}, margin);
    FillBox(dc, bx + 1, by + 1, bx + bs - 1, by + bs - 1, RulerColor(kSchemeRulerBackground));
    FillBox(dc, bx + 1, by + 1, bx + bs - 1, by + 2, core);
    FillBox(dc, bx + 1, by + 1, bx + 2, by + bs - 1, core);
    const uint8_t kind = CurrentRulerTabKind();
    const TTabGlyphBox& g = TabGlyphBox(kind);
    DrawTabGlyph(dc, kind, (cell - g.Width) / 2, (cell - g.Height) / 2, RulerColor(kSchemeRulerText));

    // From here on nothing may touch the first cell. Without the clip, a page scrolled to the left
    // would paint its margin, scale and markers over the tab selector.
    dc.IntersectClipRect({cell, 0, Width(), Height()});
    if (!m_state.Draft) {
        FillBox(dc, PageStrip.Left, PageStrip.Top, TextArea.Left, PageStrip.Bottom, margin);
        FillBox(dc, TextArea.Right, PageStrip.Top, PageStrip.Right, PageStrip.Bottom, margin);
    }
    FillBox(dc, TextArea.Left, TextArea.Top, TextArea.Right, TextArea.Bottom, core);
    DrawScale(dc);

    // Column gaps.
    const TRulerState& s = m_state;
    // Gaps are drawn only for a real multi-column layout. The loop stops one short of the count
    // because the last column has no gap after it, and the count is capped at kMaxColumns.
    if (!s.Draft && s.Section.ColumnCount > 1 && s.Column != -1) {
        const TColorRef background = RulerColor(kSchemeRulerBackground);
        const int32_t count = std::min(s.Section.ColumnCount, kMaxColumns);
        for (int32_t n = 0; n + 1 < count; ++n) {
            TColumnEntry c;
            GetColumnBounds(s.Section, s.Page, n, c);
            const int32_t l = TextArea.Left + ZoomedX(c.Left + c.Width);
            const int32_t r = l + ZoomedX(c.SpaceAfter);
            FillBox(dc, l, TextArea.Top, r, TextArea.Bottom, margin);
            // Two-pixel borders on both sides. The min and max keep them inside the gap when it is
            // narrower than two pixels.
            FillBox(dc, l, TextArea.Top, std::min(r, l + 2), TextArea.Bottom, background);
            FillBox(dc, std::max(l, r - 2), TextArea.Top, r, TextArea.Bottom, background);
            const int32_t gap = r - l;
            // Columns of unequal width get a grid of 4 by 4 dots in the middle of the gap. For l =
            // 100 and r = 120, cx is 107 and the dots fall at x = 107, 109, 111 and 113. The grid
            // spans 7 pixels, hence the test for a wider gap.
            if (s.Section.EqualWidth == 0 && gap > 7) {
                const int32_t cx = (l + r) / 2 - 3, cy = (TextArea.Top + TextArea.Bottom) / 2 - 3;
                for (int32_t j = 0; j < 7; j += 2)
                    for (int32_t i = 0; i < 7; i += 2)
                        dc.SetPixel(cx + i, cy + j, core);
            }
            if (gap > 14) {
                // Two small raised edges just inside the sides.
                FillBox(dc, l + 3, TextArea.Top + 2, l + 4, TextArea.Bottom - 2, core);
                FillBox(dc, r - 4, TextArea.Top + 2, r - 3, TextArea.Bottom - 2, core);
            }
        }
    }
    DrawMarkers(dc);
    DrawTabs(dc);
}

// The centre is an x coordinate on the horizontal ruler and a y coordinate on the vertical one;
// across the ruler the text is centred in PageStrip. Without a font, labels are left out.
void TRuler::DrawLabel(platform::TDeviceContext& dc, int32_t center, const std::u16string& text) {
    const platform::TFontRef& font = RulerFont();
    if (!font)
        return;
    const int32_t tw = font->TextWidth(text);
    const int32_t th = font->Metrics().Height;
    if (!IsVerticalRuler) {
        dc.SelectFont(font);
        dc.SetTextColor(RulerColor(kSchemeRulerText));
        dc.SetBkMode(platform::TBkMode::Transparent);
        dc.ExtTextOut(center - tw / 2, (PageStrip.Top + PageStrip.Bottom - th) / 2, text);
        return;
    }
    // Vertical text reads upwards: draw it flat and turn it a quarter left.
    platform::TImage flat(std::max(1, tw), std::max(1, th), platform::TImageFormat::Argb32);
    // White paper and black ink make the later brightness test independent of the scheme's
    // colours; the real ink is applied while copying.
    flat.Fill(0xFFFFFFFF);
    std::unique_ptr<platform::TMemoryDC> fdc = platform::CreateMemoryDC(&flat);
    fdc->SelectFont(font);
    fdc->SetTextColor(platform::Rgb(0, 0, 0));
    fdc->SetBkMode(platform::TBkMode::Transparent);
    fdc->ExtTextOut(0, 0, text);
    const TColorRef ink = RulerColor(kSchemeRulerText);
    const int32_t left = (PageStrip.Left + PageStrip.Right - th) / 2;
    const int32_t top = center - tw / 2;
    // Source column sx lands on row top + (tw - 1 - sx) and source row sy on column left + sy.
    // With tw = 12 the first text column goes to top + 11 and the last to top, so the text starts
    // at the bottom. Pixels with a blue value below 0x80 count as ink, which turns smoothed edges
    // into hard ones.
    for (int32_t sy = 0; sy < flat.Height(); ++sy)
        for (int32_t sx = 0; sx < flat.Width(); ++sx)
            if ((flat.Pixel(sx, sy) & 0xFF) < 0x80)
                dc.SetPixel(left + sy, top + (tw - 1 - sx), ink);
}

// Draws numbers and ticks outwards from a zero point in both directions. zero is in pixels, while
// forward and backward are the distances in twips that the scale may cover on each side.
void TRuler::DrawScale(platform::TDeviceContext& dc) {
    const TRulerState& s = m_state;
    if (ScaleStep <= 0 || ScaleStepPixels <= 0)
        return;
    const TColorRef ink = RulerColor(kSchemeRulerText);
    auto zoomed = [this](int32_t twips) { return IsVerticalRuler ? ZoomedY(twips) : ZoomedX(twips); };
    int32_t zero = 0, forward = 0, backward = 0;
    int32_t colLeft = 0, colRight = 0, colWidth = 0;
    if (!IsVerticalRuler) {
        ColumnExtent(colLeft, colRight, colWidth);
        // ColumnExtent gives colLeft in pixels, so it is converted back to twips before being
        // combined with page measures. With a current column the zero point moves to that column's
        // left edge, and the reach to the right shrinks by the amount the reach to the left grows.
        const int32_t offset = s.Column >= 0 ? m_form.Doc->ZoomedXToTwips(colLeft) : 0;
        zero = TextArea.Left + colLeft;
        forward = s.Page.PageWidth - s.Page.LeftMargin - offset - (s.Draft ? s.Page.RightMargin : 0);
        backward = s.Page.LeftMargin + offset;
    } else {
        // With white space hidden outside print preview, the zero point moves up by a zoomed 5 and
        // backward is 0, so no ticks appear above the text.
        const int32_t base = PageStrip.Top - ((s.WhiteSpaceHidden && !s.PrintPreview) ? m_form.Doc->ApplyZoom(5) : 0);
        zero = base + ZoomedY(s.Page.TopMargin);
        forward = s.Page.PageHeight - s.Page.TopMargin;
        backward = (!s.WhiteSpaceHidden || s.PrintPreview) ? s.Page.TopMargin : 0;
    }
    const int32_t stepTwips = MeasureUnitToTwips(ScaleStep);
    if (stepTwips <= 0)
        return;
    // Only these units get a longer tick halfway between numbers, and only if the number of
    // subdivisions is even, since otherwise no tick falls on the half.
    const bool middleTick = s.Unit == 0 || s.Unit == 1 || s.Unit == 4;
    const int32_t across = IsVerticalRuler ? (PageStrip.Left + PageStrip.Right) / 2 : (PageStrip.Top + PageStrip.Bottom) / 2;
    auto tick = [&](int32_t at, int32_t length) {
        if (IsVerticalRuler)
            FillBox(dc, across - length / 2, at, across - length / 2 + length, at + 1, ink);
        else
            FillBox(dc, at, across - length / 2, at + 1, across - length / 2 + length, ink);
    };
    const int32_t extent = IsVerticalRuler ? Height() : Width();
    for (int direction : {1, -1}) {
        const int32_t limit = direction > 0 ? forward : backward;
        // Each place is computed from zero and not by adding up rounded pixel steps, so rounding
        // errors do not accumulate. The 64-bit product keeps the limit test from overflowing; once
        // it has passed, the 32-bit product below fits.
        for (int32_t k = 0; int64_t(k) * stepTwips <= limit; ++k) {
            const int32_t base = zero + direction * zoomed(k * stepTwips);
            if ((direction > 0 && base > extent) || (direction < 0 && base < 0))
                break;
            // Zero itself carries no number. ScaleStep is in hundredths of a unit, so a step of
            // 200 labels 2, 4, 6 and so on, with the same positive numbers in both directions.
            if (k > 0) {
                const int64_t value = int64_t(k) * ScaleStep / 100;
                DrawLabel(dc, base, Widen(std::to_string(value)));
            }
            for (int32_t j = 1; j < Subdivisions; ++j) {
                // The multiplication comes before the division to keep precision. With stepTwips =
                // 1440 and 8 subdivisions, the ticks after zero lie at 180, 360, 540 and so on; j
                // = 4 gives 720, the middle one.
                const int64_t twips = int64_t(k) * stepTwips + int64_t(stepTwips) * j / Subdivisions;
                if (twips > limit)
                    break;
                const int32_t at = zero + direction * zoomed(int32_t(twips));
                const bool middle = middleTick && Subdivisions % 2 == 0 && j == Subdivisions / 2;
                tick(at, middle ? 5 : 2);
            }
        }
    }
}

void TRuler::DrawMarkers(platform::TDeviceContext& dc) {
    const TRulerState& s = m_state;
    const TParFormat& merged = s.ParFormat;
    // The first-line marker stands at left indent plus first-line indent, so one undefined value
    // makes the whole left group mixed. The markers then use OwnParFormat and turn grey, because
    // kUndefinedAttr is a sentinel and must not be used as a distance.
    const bool mixedLeft = merged[kParFirstIndent] == kUndefinedAttr || merged[kParLeftIndent] == kUndefinedAttr;
    const bool mixedRight = merged[kParRightIndent] == kUndefinedAttr;
    int32_t colLeft = 0, colRight = 0, colWidth = 0;
    ColumnExtent(colLeft, colRight, colWidth);
    // Left and right sides come from separate formats because one can be mixed while the other is
    // not.
    auto drawSet = [&](const TParFormat& left, const TParFormat& right, bool greyLeft, bool greyRight, bool drawLeft,
                       bool drawRight) {
        if (drawLeft) {
            const int32_t l = IndentX(left[kParLeftIndent]);
            // The first-line indent is relative to the left indent: a left indent of 720 with a
            // first-line indent of -360 puts this marker at 360 twips. The fixed offsets below set
            // the pictures relative to that position.
            const int32_t f = IndentX(left[kParLeftIndent] + left[kParFirstIndent]);
            DrawMarkerImage(dc, greyLeft ? "RLR1G" : "RLR1", f - 4, ScaleByDpi(2) - 1);
            DrawMarkerImage(dc, greyLeft ? "RLR2G" : "RLR2", l - 4, PageStrip.Bottom - 7);
            DrawMarkerImage(dc, greyLeft ? "RLR3G" : "RLR3", l - 4, PageStrip.Bottom - 1);
        }
        if (drawRight) {
            const int32_t r = TextArea.Right - colRight - ZoomedX(right[kParRightIndent]);
            DrawMarkerImage(dc, greyRight ? "RLR2G" : "RLR2", r - 4, PageStrip.Bottom - 7);
        }
    };
    if (DragKind == kDragIndent) {
        // The starting places in grey under the dragged values.
        const bool right = IndentMarker == 3;
        drawSet(IndentOld, IndentOld, true, true, !right, right);
        // Drawn after the grey set so that the new markers lie on top where both overlap. The full
        // new set is drawn, while grey appears only on the side being dragged.
        drawSet(IndentNew, IndentNew, false, false, true, true);
        return;
    }
    drawSet(mixedLeft ? s.OwnParFormat : merged, mixedRight ? s.OwnParFormat : merged, mixedLeft, mixedRight, true,
            true);
}

// Draws explicit stops, the preview of a new stop, then the default stops. Positions are in twips
// from the column's left edge, and each glyph is shifted by its Anchor so that the right part of
// it marks the position.
void TRuler::DrawTabs(platform::TDeviceContext& dc) {
    const TRulerState& s = m_state;
    int32_t colLeft = 0, colRight = 0, colWidth = 0;
    ColumnExtent(colLeft, colRight, colWidth);
    const int32_t origin = TextLeft() + colLeft;
    const TColorRef normal = RulerColor(kSchemeRulerTabPosition);
    int32_t last = 0;
    if (const TTabTable* tabs = ParagraphTabs()) {
        for (int32_t k = 0; k < tabs->Count(); ++k) {
            const TTabStop stop = UnpackTabStop(tabs->Stop(k));
            const TTabGlyphBox& g = TabGlyphBox(stop.Type);
            const int32_t top = TextArea.Bottom - g.Height;
            // Takes the maximum, so the result does not depend on the table's order. The stored
            // position counts even for a stop being dragged, so the default stops stay still until
            // the table changes.
            last = std::max(last, stop.Position);
            // The dragged stop appears twice: grey at its old place and normal at the new one.
            // Once it is marked as removed, only the grey glyph remains.
            if (DragKind == kDragTab && k == TabIndex) {
                DrawTabGlyph(dc, stop.Type, origin + ZoomedX(TabOldPos) - g.Anchor, top,
                             RulerColor(kSchemeRulerGrayedTabPosition));
                if (!TabRemoved)
                    DrawTabGlyph(dc, stop.Type, origin + ZoomedX(TabNewPos) - g.Anchor, top, normal);
                continue;
            }
            DrawTabGlyph(dc, stop.Type, origin + ZoomedX(stop.Position) - g.Anchor, top, normal);
        }
    }
    if (GhostShown) {
        const uint8_t kind = CurrentRulerTabKind();
        const TTabGlyphBox& g = TabGlyphBox(kind);
        DrawTabGlyph(dc, kind, origin + ZoomedX(GhostPos) - g.Anchor, TextArea.Bottom - g.Height,
                     RulerColor(kSchemeRulerNewTabPosition));
    }
    // Default stops after the last explicit one.
    const int32_t interval = s.DefaultTab;
    // Default stops that would be 9 pixels apart or less are left out, which also avoids dividing
    // by zero or by an undefined interval.
    if (interval != kUndefinedAttr && interval > 0 && ZoomedX(interval) > 9) {
        const TColorRef ink = RulerColor(kSchemeRulerText);
        // Starts at the first multiple strictly after the last explicit stop. With an interval of
        // 720, last = 1000 gives 1440, last = 1440 gives 2160, and no stops at all gives 720. The
        // 64-bit counter cannot overflow near the column's end.
        for (int64_t at = (last / interval + 1) * int64_t(interval); at <= colWidth; at += interval)
            FillBox(dc, origin + ZoomedX(int32_t(at)), TextArea.Bottom - 3, origin + ZoomedX(int32_t(at)) + 1,
                    TextArea.Bottom, ink);
    }
}

// --- Drag feedback ----------------------------------------------------------------------

std::u16string TRuler::FeedbackText() const {
    // Reports the value the drag would produce, not the one in the document. Markers 1 and 2 both
    // show the left indent, and a column gap shows the new widths of the columns on its two sides.
    switch (DragKind) {
    case kDragMargin: return Widen(FormatMeasure(MarginNew));
    case kDragIndent:
        switch (IndentMarker) {
        case 0: return Widen(FormatMeasure(IndentNew[kParFirstIndent]));
        case 1:
        case 2: return Widen(FormatMeasure(IndentNew[kParLeftIndent]));
        default: return Widen(FormatMeasure(IndentNew[kParRightIndent]));
        }
    case kDragTab: return Widen(FormatMeasure(TabNewPos));
    case kDragColumnEdge: return Widen(FormatMeasure(NewSpacing));
    case kDragColumnGap: return Widen(FormatMeasure(NewWidth) + "     " + FormatMeasure(NewNextWidth));
    default: return {};
    }
}

void TRuler::ShowDragFeedback(int32_t position) {
    const std::u16string text = FeedbackText();
    // Mouse moves that change neither the position nor the text end here, which avoids flicker.
    // Both must be compared, as the text can change while the line stays put.
    if (GuideShown && GuidePos == position && GuideText == text)
        return;
    HideGuides();
    if (DragHint)
        DragHint->Hide();
    // The window is created on the first drag and reused afterwards. Its paint handler captures
    // this and reads GuideText at paint time, so GuideText must be updated before Repaint.
    if (!DragHint) {
        DragHint = std::make_unique<platform::THintWindow>(nullptr);
        DragHint->Color = kInfoBackground;
        DragHint->OnPaint = [this](platform::THintWindow&, platform::TDeviceContext& dc) {
            if (const platform::TFontRef& font = RulerFont()) {
                dc.SelectFont(font);
                dc.SetTextColor(platform::Rgb(0, 0, 0));
                dc.SetBkMode(platform::TBkMode::Transparent);
                dc.ExtTextOut(2, 0, GuideText);
            }
        };
    }
    GuideText = text;
    const platform::TFontRef& font = RulerFont();
    // Without a font the size is estimated at 6 pixels per character and a height of 12. The extra
    // 5 pixels of width leave room around text painted at x = 2.
    const int32_t tw = font ? font->TextWidth(text) : int32_t(text.size()) * 6;
    const int32_t th = font ? font->Metrics().Height : 12;
    int32_t ox = 0, oy = 0;
    platform::ClientOriginOnScreen(*m_control, ox, oy);
    // position is relative to the ruler, so the control's screen origin is added. The window sits
    // 20 pixels beyond the ruler, over the document side.
    if (!IsVerticalRuler)
        DragHint->SetBounds(ox + position + 1, oy + Height() + 20, tw + 5, th);
    else
        DragHint->SetBounds(ox + Width() + 20, oy + position + 1, tw + 5, th);
    DragHint->ShowNoActivate();
    DragHint->Repaint();
    GuidePos = position;
    GuideShown = true;
    std::vector<TRect> inverted;
    AddGuideLine(position, false, inverted);
    if (DragKind == kDragColumnGap) {
        // Two thinner lines mark the sides of the gap around the dragged centre. An OldSpacing of
        // 48 pixels puts them at position - 24 and position + 24; when half the gap is 3 pixels or
        // less they are omitted as too close.
        const int32_t half = ZoomedX(OldSpacing) / 2;
        if (half > 3) {
            GuidePos2 = position - half;
            GuidePos3 = position + half;
            AddGuideLine(GuidePos2, true, inverted);
            AddGuideLine(GuidePos3, true, inverted);
        }
    }
    if (inverted.empty())
        return;
    // The union starts from a real dash, because starting from an empty rectangle at the origin
    // would stretch the bounds to the corner of the form.
    TRect bounds = inverted.front();
    for (const TRect& r : inverted)
        bounds = {std::min(bounds.Left, r.Left), std::min(bounds.Top, r.Top), std::max(bounds.Right, r.Right),
                  std::max(bounds.Bottom, r.Bottom)};
    // Laid over the view, as the caret is: inverting keeps the line visible on any background.
    m_form.Native().SetMark(GuideMark(), bounds, [inverted](platform::TDeviceContext& surface) {
        for (const TRect& r : inverted)
            surface.InvertRect(r);
    });
}

// Appends the dashes of one line in form coordinates and draws nothing itself. Dashes begin every
// 8 pixels and are 3 long, or 1 when sparse: with view.Top = 100 a dense line covers 100 to 102,
// 108 to 110 and so on. The last dash is cut at the view's edge, and a line outside the view adds
// nothing.
void TRuler::AddGuideLine(int32_t position, bool sparse, std::vector<TRect>& inverted) const {
    if (position == kNone)
        return;
    const TRect view = m_form.ViewRect();
    const int32_t dense = sparse ? 1 : 3;
    if (!IsVerticalRuler) {
        const int32_t x = Left() + position;
        if (x < view.Left || x >= view.Right)
            return;
        for (int32_t y = view.Top; y < view.Bottom; y += 8)
            inverted.push_back({x, y, x + 1, std::min(view.Bottom, y + dense)});
    } else {
        const int32_t y = Top() + position;
        if (y < view.Top || y >= view.Bottom)
            return;
        for (int32_t x = view.Left; x < view.Right; x += 8)
            inverted.push_back({x, y, std::min(view.Right, x + dense), y + 1});
    }
}

// Separate marks let the two rulers set and remove their guides without disturbing each other.
uint32_t TRuler::GuideMark() const {
    return IsVerticalRuler ? TDocForm::kMarkVerticalRulerGuides : TDocForm::kMarkRulerGuides;
}

// Clearing GuideShown also defeats the early return in ShowDragFeedback, so the next call draws
// again even at the same position.
void TRuler::HideGuides() {
    if (!GuideShown)
        return;
    m_form.Native().RemoveMark(GuideMark());
    GuidePos = GuidePos2 = GuidePos3 = kNone;
    GuideShown = false;
}

// Hides the hint window but keeps it for the next drag.
void TRuler::HideDragFeedback() {
    HideGuides();
    if (DragHint)
        DragHint->Hide();
}

// --- Hints ------------------------------------------------------------------------------

std::u16string TRuler::HintText(int32_t x, int32_t y, int32_t& reevaluateMs) {
    // Set before any return, so the caller gets a usable interval even when the text is empty. No
    // hint is offered during a mouse capture or a drag, when the drag feedback has its own window.
    reevaluateMs = 500;
    if (!m_form.Doc || platform::TRulerControl::AnyCapture() || DragKind != kDragNone)
        return {};
    if (!Painted)
        Update();
    const TRulerHit hit = HitTest(x, y);
    const TRulerState& s = m_state;
    const TPageParams& p = s.Page;
    const bool mirror = p.MirrorMargins != 0;
    const bool odd = IsOddPage();
    const TParFormat& merged = s.ParFormat;
    switch (hit.Kind) {
    case kRulerHitTabSwitch: return u"Tab selector switch";
    case kRulerHitLeftMargin:
        return Fill(!mirror ? "Page left margin (%s)" : odd ? "Page outside margin (%s)" : "Page inside margin (%s)",
                    p.LeftMargin);
    case kRulerHitLeftEdge:
        return Widen(!mirror ? "Change page left margin" : odd ? "Change page outside margin" : "Change page inside margin");
    case kRulerHitText:
        // The preview position follows the mouse, so its hint is renewed twice as often as the
        // others. Plain text area without a preview has no hint.
        if (GhostShown) {
            reevaluateMs = 250;
            return Fill("Add new tab position: %s", GhostPos);
        }
        return {};
    case kRulerHitRightEdge:
        return Widen(!mirror ? "Change page right margin" : odd ? "Change page inside margin" : "Change page outside margin");
    case kRulerHitRightMargin:
        return Fill(!mirror ? "Page right margin (%s)" : odd ? "Page inside margin (%s)" : "Page outside margin (%s)",
                    p.RightMargin);
    case kRulerHitFirstIndent: {
        // The same condition as mixedLeft in DrawMarkers, so the number belongs to the marker that
        // is shown.
        const bool mixed = merged[kParFirstIndent] == kUndefinedAttr || merged[kParLeftIndent] == kUndefinedAttr;
        const int32_t v = (mixed ? s.OwnParFormat : merged)[kParFirstIndent];
        // A negative value is named as an outdent and shown without its sign: -360 is formatted as
        // 360.
        std::u16string text = v < 0 ? Fill("First line outdent (%s)", -v) : Fill("First line indent (%s)", v);
        if (mixed)
            text += u" (selected paragraphs have not the same value of first line indent/outdent each)";
        return text;
    }
    case kRulerHitHangingIndent:
    case kRulerHitLeftIndent: {
        const bool mixed = merged[kParLeftIndent] == kUndefinedAttr;
        // A mixed first-line indent alone also switches to OwnParFormat, in step with the drawn
        // marker, but the note is added only if the left indents themselves differ.
        const bool own = mixed || merged[kParFirstIndent] == kUndefinedAttr;
        std::u16string text = Fill("Left indent (%s)", (own ? s.OwnParFormat : merged)[kParLeftIndent]);
        if (mixed)
            text += u" (selected paragraphs have not the same value of left indent each)";
        return text;
    }
    case kRulerHitRightIndent: {
        const bool mixed = merged[kParRightIndent] == kUndefinedAttr;
        std::u16string text = Fill("Right indent (%s)", (mixed ? s.OwnParFormat : merged)[kParRightIndent]);
        if (mixed)
            text += u" (selected paragraphs have not the same value of right indent each)";
        return text;
    }
    case kRulerHitTabStop: {
        const TTabTable* tabs = ParagraphTabs();
        // The hit index is checked against the current table before it is used.
        if (!tabs || hit.Tab < 0 || hit.Tab >= tabs->Count())
            return {};
        return Fill("Tab position (%s)", TabStopPosition(tabs->Stop(hit.Tab)));
    }
    case kRulerHitTopMargin:
        // While a header is edited this area stands for the header distance, and while a footer is
        // edited it has no hint; the bottom margin mirrors this.
        if (s.EditingFooter)
            return {};
        return Fill("Top margin (%s)", s.EditingHeader ? p.HeaderDistance : p.TopMargin);
    case kRulerHitTopEdge: return u"Change top margin";
    case kRulerHitBottomMargin:
        if (s.EditingHeader)
            return {};
        return Fill("Bottom margin (%s)", s.EditingFooter ? p.FooterDistance : p.BottomMargin);
    case kRulerHitBottomEdge: return u"Change bottom margin";
    case kRulerHitGap: {
        TColumnEntry c;
        GetColumnBounds(s.Section, s.Page, hit.Column, c);
        return Fill("Column spacing: %s", c.SpaceAfter);
    }
    case kRulerHitGapLeft:
    case kRulerHitGapRight: return u"Change column spacing";
    case kRulerHitGapBox: return u"Resize columns";
    default: return {};
    }
}
