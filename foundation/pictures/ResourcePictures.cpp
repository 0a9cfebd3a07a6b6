/*
 * Turns resource blocks into bitmaps, draws them pixel by pixel with one colour left out or as a
 * whole blit, and keeps the interface pictures that are asked for repeatedly. A failed load ends
 * as an empty bitmap or nullptr, not as an exception. The kept pictures live in function-local
 * statics, filled on first request and dropped by the Free functions; a reference or pointer
 * obtained earlier dangles after that, and the next request loads anew.
 */
#include "foundation/pictures/ResourcePictures.h"

#include "foundation/pictures/Jpeg.h"
#include "foundation/system/Resources.h"

#include <algorithm>

TBitmap LoadResourceBitmap(const std::string& name) {
    TBitmap bitmap;
    const TResourceBlock block = LoadResourceData(name, "BITMAP");
    if (!block.Data)
        return bitmap;
    try {
        TByteReader reader(block.Data, block.Size);
        bitmap.LoadFromStream(reader);
    } catch (...) {
        // A fresh bitmap, because the one being filled may be half changed when the load throws.
        return TBitmap();
    }
    return bitmap;
}

TBitmap LoadResourceJpeg(const std::string& name) {
    TJpegImage jpeg;
    try {
        LoadJpegResource(name, jpeg);
        jpeg.SetPixelFormat(TPixelFormat::pf24bit);
    } catch (...) {
        return TBitmap();
    }
    TBitmap bitmap;
    bitmap.TakePixels(jpeg);
    return bitmap;
}

void DrawKeyedBitmap(platform::TDeviceContext& dc, int32_t x, int32_t y, const TBitmap& bitmap,
                     const platform::TRect& source, uint32_t key) {
    const int32_t right = std::min(source.Right, bitmap.Width());
    const int32_t bottom = std::min(source.Bottom, bitmap.Height());
    // Clipping moves the loop's start, not the target: with Left = -2 and x = 10, column 0 still
    // lands at 12.
    for (int32_t j = std::max(0, source.Top); j < bottom; ++j)
        for (int32_t i = std::max(0, source.Left); i < right; ++i) {
            const uint32_t c = bitmap.PixelColor(i, j);
            if (c != key)
                dc.SetPixel(x + i - source.Left, y + j - source.Top,
                            platform::Rgb(uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)));
        }
}

void DrawTransparentBitmap(platform::TDeviceContext& dc, int32_t x, int32_t y, const TBitmap& bitmap) {
    // An empty bitmap has no bottom-left pixel to take the key from.
    if (bitmap.Width() <= 0 || bitmap.Height() <= 0)
        return;
    DrawKeyedBitmap(dc, x, y, bitmap, {0, 0, bitmap.Width(), bitmap.Height()},
                    bitmap.PixelColor(0, bitmap.Height() - 1));
}

void DrawBitmap(platform::TDeviceContext& dc, int32_t x, int32_t y, const TBitmap& bitmap) {
    if (bitmap.Width() <= 0 || bitmap.Height() <= 0)
        return;
    dc.DrawImage(x, y, bitmap.ToImage(), {0, 0, bitmap.Width(), bitmap.Height()}, platform::TRop::SrcCopy);
}

namespace {

std::unique_ptr<TStatusBarIcons>& StatusBarIcons() {
    static std::unique_ptr<TStatusBarIcons> icons;
    return icons;
}

} // namespace

const TBitmap& TStatusBarIcons::StatusIcon(int32_t k) {
    static const TBitmap kNone;
    // 130 gives 2. The remainder keeps its sign, so -1 stays -1 and needs the test below.
    k %= 128;
    if (k < 0 || k >= int32_t(m_icons.size()))
        return kNone;
    std::unique_ptr<TBitmap>& icon = m_icons[size_t(k)];
    // A failed load is kept as an empty bitmap, so it is not tried again.
    if (!icon)
        icon = std::make_unique<TBitmap>(LoadResourceBitmap("STATB" + std::to_string(k)));
    return *icon;
}

const TBitmap& TStatusBarIcons::SpellcheckStrip() {
    if (!m_strip)
        m_strip = std::make_unique<TBitmap>(LoadResourceBitmap("SPLCHKSTAT"));
    return *m_strip;
}

TStatusBarIcons& GetStatusBarIcons() {
    std::unique_ptr<TStatusBarIcons>& icons = StatusBarIcons();
    if (!icons)
        icons = std::make_unique<TStatusBarIcons>();
    return *icons;
}

void FreeStatusBarIcons() { StatusBarIcons().reset(); }

namespace {

// Image is declared first so that it outlives the member below, which is created from its address.
struct TParFormatIcons {
    platform::TImage Image;
    std::unique_ptr<platform::TMemoryDC> DC;
};

std::unique_ptr<TParFormatIcons>& ParFormatIcons() {
    static std::unique_ptr<TParFormatIcons> icons;
    return icons;
}

} // namespace

platform::TDeviceContext* GetParFormatIconsDC() {
    std::unique_ptr<TParFormatIcons>& icons = ParFormatIcons();
    if (!icons) {
        const TBitmap bitmap = LoadResourceBitmap("PARFMTATRS");
        // Nothing is stored here, so the next call tries the resource again.
        if (bitmap.Width() <= 0 || bitmap.Height() <= 0)
            return nullptr;
        icons = std::make_unique<TParFormatIcons>();
        icons->Image = bitmap.ToImage().ToArgb32();
        icons->DC = platform::CreateMemoryDC(&icons->Image);
        icons->DC->InvertRect({0, 0, icons->Image.Width(), icons->Image.Height()});
    }
    return icons->DC.get();
}

void FreeParFormatIconsDC() { ParFormatIcons().reset(); }
