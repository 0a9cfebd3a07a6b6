/*
 * Makes and resizes the off-screen bitmaps and owns the program's shared ones. Each bitmap pairs
 * an image with a memory device context that lives as long as the bitmap, while the image is
 * replaced whenever the size changes. Replacement follows one order: check the size, make the new
 * image, hand it over, and record the new size last, so that a refused size changes nothing. The
 * shared instances exist only between their Create and Free calls, and the accessors return null
 * outside that time.
 */
#include "foundation/pictures/Bitmaps.h"

#include "foundation/drawing/Drawing.h"
#include "foundation/text/Formats.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

using platform::TImage;
using platform::TImageFormat;

namespace {

// Refuses a size before anything is allocated; a negative side counts as 0,
// as it does for the images themselves.
void CheckBitmapSize(int32_t width, int32_t height) {
    // The sides are widened to 64 bits so that their product cannot overflow: 65536 x 65536 is
    // 2^32, which no 32-bit integer holds.
    const int64_t w = std::max(width, 0), h = std::max(height, 0);
    if (w > platform::kMaxImageSide || h > platform::kMaxImageSide || w * h > platform::kMaxImagePixels)
        throw platform::EImageTooLarge("The picture is too large.");
}

// The reserved colours at both ends of the classic 256-colour palette, as red,
// green, blue.
constexpr std::array<uint32_t, 10> kLowReservedColors = {
    ColorTableEntry(0x00, 0x00, 0x00), ColorTableEntry(0x80, 0x00, 0x00), ColorTableEntry(0x00, 0x80, 0x00),
    ColorTableEntry(0x80, 0x80, 0x00), ColorTableEntry(0x00, 0x00, 0x80), ColorTableEntry(0x80, 0x00, 0x80),
    ColorTableEntry(0x00, 0x80, 0x80), ColorTableEntry(0xC0, 0xC0, 0xC0), ColorTableEntry(0xC0, 0xDC, 0xC0),
    ColorTableEntry(0xA6, 0xCA, 0xF0),
};
// Entry 0 here is palette index 246, so index 249 is entry 3, pure red.
constexpr std::array<uint32_t, 10> kHighReservedColors = {
    ColorTableEntry(0xFF, 0xFB, 0xF0), ColorTableEntry(0xA0, 0xA0, 0xA4), ColorTableEntry(0x80, 0x80, 0x80),
    ColorTableEntry(0xFF, 0x00, 0x00), ColorTableEntry(0x00, 0xFF, 0x00), ColorTableEntry(0xFF, 0xFF, 0x00),
    ColorTableEntry(0x00, 0x00, 0xFF), ColorTableEntry(0xFF, 0x00, 0xFF), ColorTableEntry(0x00, 0xFF, 0xFF),
    ColorTableEntry(0xFF, 0xFF, 0xFF),
};

constexpr uint32_t kBlackEntry = ColorTableEntry(0, 0, 0);
constexpr uint32_t kWhiteEntry = ColorTableEntry(0xFF, 0xFF, 0xFF);

// These own the shared bitmaps; the accessors below hand out plain pointers that the Free
// functions, or a second Create call, leave dangling.
std::unique_ptr<TServiceBitmap> g_serviceBitmap;
std::unique_ptr<TServiceBitmap> g_serviceBitmap2;
std::unique_ptr<TCaretBitmap> g_caretBitmap;

} // namespace

uint32_t SystemPaletteEntry(int32_t index) {
    if (index >= 0 && index < 10)
        return kLowReservedColors[index];
    if (index >= 246 && index < 256)
        return kHighReservedColors[index - 246];
    return kBlackEntry;
}

// ---- TDIBBitmap ----

TDIBBitmap::TDIBBitmap(int32_t bitCount) {
    const bool indexed = bitCount >= 1 && bitCount <= 8;
    if (!indexed && bitCount != 16 && bitCount != 24 && bitCount != 32)
        throw std::invalid_argument("A bitmap has 1 to 8, 16, 24 or 32 bits per pixel.");
    m_header.BitCount = static_cast<uint16_t>(indexed ? bitCount : 24);
    // One bit needs its own case: the system palette has dark red at index 1, not white.
    if (bitCount == 1) {
        m_colorTable[0] = kBlackEntry;
        m_colorTable[1] = kWhiteEntry;
    } else if (indexed) {
        // A 4-bit bitmap gets indexes 0 to 15: the ten low reserved colours, then six black
        // entries. Only an 8-bit one reaches the high reserved colours.
        for (int32_t i = 0; i < (1 << bitCount); ++i)
            m_colorTable[i] = SystemPaletteEntry(i);
    }
    // Drawing on an indexed picture is not possible; its context stays empty.
    m_dc = platform::CreateMemoryDC(indexed ? nullptr : &m_image);
}

void TDIBBitmap::Resize() {
    // The header holds the size of the present image, while Width and Height hold the wanted one.
    // Both start at 0 x 0, so nothing is made until the caller sets a size.
    if (m_header.Width == Width && m_header.Height == Height)
        return;
    CheckBitmapSize(Width, Height);
    const bool indexed = m_header.BitCount <= 8;
    TImage image(Width, Height, indexed ? TImageFormat::Indexed8 : TImageFormat::Argb32);
    if (indexed) {
        // All 256 entries, so that any byte written through Bits() has a colour.
        std::vector<uint32_t> table(m_colorTable.size());
        // Colour table entries have 0 in their top byte, which in the image's ARGB colours would
        // mean fully transparent; 0x00800000 becomes the opaque 0xFF800000.
        for (size_t i = 0; i < table.size(); ++i)
            table[i] = 0xFF000000u | m_colorTable[i];
        image.SetColorTable(table);
    }
    // The context keeps pointing at m_image, which now holds the new pixels.
    m_image = std::move(image);
    // Written last: if making the image throws, the header still tells the old size and the next
    // Resize tries again.
    m_header.Width = Width;
    m_header.Height = Height;
}

// ---- TServiceBitmap ----

TServiceBitmap::TServiceBitmap()
    : m_image(std::make_unique<TImage>()), m_dc(platform::CreateMemoryDC(m_image.get())) {
    m_dc->SetBkMode(platform::TBkMode::Transparent);
}

void TServiceBitmap::EnsureSize(int32_t width, int32_t height) {
    // With a limit of 800 x 600 and a bitmap of 300 x 200, a request for 500 x 100 gives 500 x
    // 200, and one for 1000 x 700 gives 800 x 600. The limit starts at 0 x 0, so the bitmap stays
    // empty until RaiseMaxSize has been called.
    const int32_t newWidth = std::min(std::max(width, m_width), m_maxWidth);
    const int32_t newHeight = std::min(std::max(height, m_height), m_maxHeight);
    if (newWidth == m_width && newHeight == m_height)
        return;
    CheckBitmapSize(newWidth, newHeight);
    auto image = std::make_unique<TImage>(newWidth, newHeight, TImageFormat::Argb32);
    // The context must take the new image before the assignment below frees the old one, or it
    // would point at a destroyed image. The context itself stays the same object, so pointers from
    // ServiceDC() survive growth.
    m_dc->SelectImage(image.get());
    m_image = std::move(image);
    m_width = newWidth;
    m_height = newHeight;
}

void TServiceBitmap::RaiseMaxSize(int32_t width, int32_t height) {
    // Only the limit changes; the bitmap grows at the next EnsureSize. A first call with 640 x 80
    // sets the limit to 640 x 100.
    m_maxWidth = std::max({m_maxWidth, width, 100});
    m_maxHeight = std::max({m_maxHeight, height, 100});
}

// ---- TCaretBitmap ----

TCaretBitmap::TCaretBitmap()
    : m_colorTable{kBlackEntry, kWhiteEntry}, m_image(std::make_unique<TImage>()),
      m_dc(platform::CreateMemoryDC(m_image.get())) {
    // Describes the bitmap as one bit deep, although SetSize keeps its pixels in a 32-bit image.
    m_header.BitCount = 1;
}

void TCaretBitmap::SetSize(int32_t width, int32_t height) {
    // An unchanged size keeps the image and whatever was drawn on it. Unlike the service bitmaps,
    // this one also shrinks.
    if (width == m_header.Width && height == m_header.Height)
        return;
    CheckBitmapSize(width, height);
    auto image = std::make_unique<TImage>(width, height, TImageFormat::Argb32);
    m_dc->SelectImage(image.get());
    m_image = std::move(image);
    m_header.Width = width;
    m_header.Height = height;
}

// ---- The program's instances ----

TServiceBitmap* ServiceBitmap() { return g_serviceBitmap.get(); }
TServiceBitmap* ServiceBitmap2() { return g_serviceBitmap2.get(); }
TCaretBitmap* CaretBitmap() { return g_caretBitmap.get(); }
platform::TMemoryDC* ServiceDC() { return g_serviceBitmap ? &g_serviceBitmap->DC() : nullptr; }

void CreateServiceBitmaps() {
    g_serviceBitmap = std::make_unique<TServiceBitmap>();
    g_serviceBitmap2 = std::make_unique<TServiceBitmap>();
}

void FreeServiceBitmaps() {
    // Freeing the first bitmap also ends the context that ServiceDC() returns, so it goes last, in
    // reverse order of creation.
    g_serviceBitmap2.reset();
    g_serviceBitmap.reset();
}

void CreateCaretBitmap() { g_caretBitmap = std::make_unique<TCaretBitmap>(); }
void FreeCaretBitmap() { g_caretBitmap.reset(); }
