#pragma once

#include "platform/DeviceContext.h"
#include "platform/Image.h"

#include <array>
#include <cstdint>
#include <memory>

// Off-screen bitmaps: a bitmap of chosen depth for picture drawing, the two
// growing service bitmaps behind flicker-free painting (the first one's
// device context is the program's measuring context) and the caret bitmap.
//
// Every size is checked before anything is allocated: a side above
// platform::kMaxImageSide or more than platform::kMaxImagePixels pixels throws
// platform::EImageTooLarge and leaves the bitmap as it was.

// The picture header as the bitmap formats lay it out, in their field order.
struct TBitmapInfoHeader {
    uint32_t Size = 40;
    int32_t Width = 0;
    int32_t Height = 0;
    uint16_t Planes = 1;
    uint16_t BitCount = 0;
    uint32_t Compression = 0; // uncompressed
    uint32_t SizeImage = 0;
    int32_t XPelsPerMeter = 0;
    int32_t YPelsPerMeter = 0;
    uint32_t ClrUsed = 0;
    uint32_t ClrImportant = 0;
};

// Colour-table entries are stored blue, green, red, 0 in memory order, which
// read as one little-endian word is 0x00RRGGBB.
constexpr uint32_t ColorTableEntry(uint8_t red, uint8_t green, uint8_t blue) {
    return uint32_t(blue) | (uint32_t(green) << 8) | (uint32_t(red) << 16);
}

// The first entries of the display palette that small-depth bitmaps start
// with. A true-colour display has no palette of its own, so the twenty
// reserved colours of the classic 256-colour palette stand in for it (0 to 9
// and 246 to 255; the entries between are black).
uint32_t SystemPaletteEntry(int32_t index);

// A bitmap of a chosen depth. Depths of 1 to 8 bits keep one byte per pixel
// (an index into the colour table); 16 and 32 bits become 24 and are kept as
// 32-bit pixels. Rows run top-down, Image().BytesPerLine() bytes apart. Only
// a 24-bit bitmap can be drawn on through DC(); an indexed one is written
// through Bits() and drawn elsewhere with TDeviceContext::DrawImage.
class TDIBBitmap {
public:
    // Throws std::invalid_argument for a depth other than 1 to 8, 16, 24 or 32.
    explicit TDIBBitmap(int32_t bitCount);
    TDIBBitmap(const TDIBBitmap&) = delete;
    TDIBBitmap& operator=(const TDIBBitmap&) = delete;

    // The size Resize makes the bitmap.
    int32_t Width = 0;
    int32_t Height = 0;

    // When Width and Height differ from the header's, makes a new bitmap of
    // that size (black, or index 0) in place of the old one; else nothing.
    void Resize();

    const TBitmapInfoHeader& Header() const { return m_header; }
    // Entries past 2^bit count are 0; a 24-bit bitmap has none.
    const std::array<uint32_t, 256>& ColorTable() const { return m_colorTable; }
    int32_t BitCount() const { return m_header.BitCount; }
    // Null until Resize has made a bitmap of at least one pixel.
    uint8_t* Bits() { return m_image.IsNull() ? nullptr : m_image.Bits(); }
    platform::TImage& Image() { return m_image; }
    const platform::TImage& Image() const { return m_image; }
    platform::TMemoryDC& DC() { return *m_dc; }

private:
    TBitmapInfoHeader m_header;
    std::array<uint32_t, 256> m_colorTable{};
    platform::TImage m_image;
    std::unique_ptr<platform::TMemoryDC> m_dc;
};

// An off-screen bitmap that only grows, up to a largest allowed size that
// the windows raise to their own size. Its device context draws with a
// transparent background.
class TServiceBitmap {
public:
    TServiceBitmap();
    TServiceBitmap(const TServiceBitmap&) = delete;
    TServiceBitmap& operator=(const TServiceBitmap&) = delete;

    // Grows to max(requested, current) in each direction, at most to the
    // largest allowed size. A new bitmap's pixels are black: the caller paints
    // all it copies out.
    void EnsureSize(int32_t width, int32_t height);
    // Called by the windows when they are moved or resized. The largest size
    // only grows; windows smaller than 100 x 100 count as 100 x 100.
    void RaiseMaxSize(int32_t width, int32_t height);

    int32_t Width() const { return m_width; }
    int32_t Height() const { return m_height; }
    int32_t MaxWidth() const { return m_maxWidth; }
    int32_t MaxHeight() const { return m_maxHeight; }
    platform::TMemoryDC& DC() { return *m_dc; }
    // Empty until the first EnsureSize that grows it.
    const platform::TImage& Image() const { return *m_image; }

private:
    std::unique_ptr<platform::TImage> m_image;
    std::unique_ptr<platform::TMemoryDC> m_dc;
    int32_t m_maxWidth = 0;
    int32_t m_maxHeight = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;
};

// The bitmap of the slanted caret: drawn in white on black and inverted onto
// the window, so it holds only those two colours.
class TCaretBitmap {
public:
    TCaretBitmap();
    TCaretBitmap(const TCaretBitmap&) = delete;
    TCaretBitmap& operator=(const TCaretBitmap&) = delete;

    // A new bitmap when the size changed; its contents are left to the caller.
    void SetSize(int32_t width, int32_t height);

    // One plane, one bit per pixel; the colour table is black and white.
    const TBitmapInfoHeader& Header() const { return m_header; }
    const std::array<uint32_t, 2>& ColorTable() const { return m_colorTable; }
    int32_t Width() const { return m_header.Width; }
    int32_t Height() const { return m_header.Height; }
    platform::TMemoryDC& DC() { return *m_dc; }
    const platform::TImage& Image() const { return *m_image; }

private:
    TBitmapInfoHeader m_header;
    std::array<uint32_t, 2> m_colorTable{};
    std::unique_ptr<platform::TImage> m_image;
    std::unique_ptr<platform::TMemoryDC> m_dc;
};

// The program's service bitmaps and caret bitmap: the start-up of shared
// services creates them and shutdown frees them; null outside that time.
TServiceBitmap* ServiceBitmap();
TServiceBitmap* ServiceBitmap2();
TCaretBitmap* CaretBitmap();
// The device context of ServiceBitmap(): the context in which the whole
// program selects fonts and measures text. Null outside the services' life.
platform::TMemoryDC* ServiceDC();

// Creates ServiceBitmap (and with it ServiceDC), then ServiceBitmap2.
void CreateServiceBitmaps();
void FreeServiceBitmaps();
void CreateCaretBitmap();
void FreeCaretBitmap();
