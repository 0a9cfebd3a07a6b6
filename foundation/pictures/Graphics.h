#pragma once

#include "platform/Image.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Pictures in memory: the picture base that every picture format derives
// from, the bitmap with its pixel formats and palette, the bounds-checked
// reader through which every picture reader takes its bytes, and the registry
// that picks a picture class by file extension.

// --- Reading untrusted bytes -------------------------------------------------

// A read-only view of bytes with a current position. Every read that would
// pass the end raises EAbort (a short read is a damaged picture), so readers
// never index past their input.
class TByteReader {
public:
    TByteReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    explicit TByteReader(const std::vector<uint8_t>& bytes) : TByteReader(bytes.data(), bytes.size()) {}

    size_t Position() const { return m_position; }
    size_t Size() const { return m_size; }
    size_t Remaining() const { return m_size - m_position; }
    bool AtEnd() const { return m_position >= m_size; }
    // The bytes at the current position (Remaining() of them).
    const uint8_t* Here() const { return m_data + m_position; }

    // Both raise EAbort beyond the end.
    void Seek(size_t position);
    void Skip(size_t count);
    // Moves by up to count bytes, stopping at the end.
    void SkipClamped(size_t count);

    void Read(void* destination, size_t count);
    uint8_t U8();
    uint16_t U16LE();
    uint32_t U32LE();
    int32_t I32LE() { return static_cast<int32_t>(U32LE()); }
    uint16_t U16BE();
    uint32_t U32BE();

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_position = 0;
};

// Appends to a byte vector, for the writers.
void AppendU16LE(std::vector<uint8_t>& out, uint16_t value);
void AppendU32LE(std::vector<uint8_t>& out, uint32_t value);
void AppendU32BE(std::vector<uint8_t>& out, uint32_t value);

// --- Size limit --------------------------------------------------------------

// The most pixels (width × height) a picture may have; readers check a
// header against it before they allocate anything. 100 million by default.
int64_t MaxPicturePixels();
void SetMaxPicturePixels(int64_t pixels);
// Raises EAbort unless both sides are positive and their product (in 64 bits)
// is within MaxPicturePixels().
void CheckPictureSize(int64_t width, int64_t height);

// --- Pictures ----------------------------------------------------------------

class TPicture {
public:
    virtual ~TPicture() = default;

    virtual int32_t Width() const = 0;
    virtual int32_t Height() const = 0;
    bool Empty() const { return Width() == 0 || Height() == 0; }

    // Replaces the picture with the one read at the reader's position. A
    // damaged or unsupported picture raises EAbort.
    virtual void LoadFromStream(TByteReader& stream) = 0;
    // Appends the picture in the class's own format. A writer may change the
    // picture's own pixel format (PNG turns a 32-bit bitmap into 24 bits).
    virtual void SaveToStream(std::vector<uint8_t>& stream) = 0;

    // Raise EAbort when the file cannot be read or written.
    void LoadFromFile(const std::string& fileName);
    void SaveToFile(const std::string& fileName);
};

enum class TPixelFormat { pf1bit, pf4bit, pf8bit, pf24bit, pf32bit };

int32_t BitsPerPixel(TPixelFormat format);
bool IsPaletteFormat(TPixelFormat format);

// Flags of a palette entry.
constexpr uint8_t kPaletteNoCollapse = 0x04;

struct TPaletteEntry {
    uint8_t Red = 0;
    uint8_t Green = 0;
    uint8_t Blue = 0;
    uint8_t Flags = 0;
    bool operator==(const TPaletteEntry&) const = default;
};
using TPalette = std::vector<TPaletteEntry>;

// 0xRRGGBB, as a 24-bit scan-line pixel (blue, green, red) read as an integer.
constexpr uint32_t ColorValue(uint8_t red, uint8_t green, uint8_t blue) {
    return uint32_t(red) << 16 | uint32_t(green) << 8 | blue;
}
// Grey levels MulDiv(k, 255, count - 1), k = 0 .. count - 1.
TPalette GreyRamp(int32_t count, uint8_t flags = 0);

// A device-independent bitmap. Rows are stored top row first, each
// BytesPerLine() long (whole 32-bit words, as in a BMP file); the padding is
// zero. Pixels: 1, 4 and 8 bits are palette indexes packed most significant
// bits first; 24 bits are blue, green, red; 32 bits blue, green, red and an
// unused byte.
//
// A palette bitmap always has a palette of 1 to 2^bits entries (a grey ramp
// until one is set). An index beyond the palette reads as its last entry.
class TBitmap : public TPicture {
public:
    TBitmap() = default;
    // Raises EAbort when the size is beyond CheckPictureSize (0 × 0 is fine).
    TBitmap(int32_t width, int32_t height, TPixelFormat format = TPixelFormat::pf24bit);
    TBitmap(const TBitmap& other) = default;
    TBitmap& operator=(const TBitmap& other) = default;
    TBitmap(TBitmap&& other) noexcept = default;
    TBitmap& operator=(TBitmap&& other) noexcept = default;

    void Assign(const TBitmap& source) { *this = source; }

    int32_t Width() const override { return m_width; }
    int32_t Height() const override { return m_height; }
    TPixelFormat PixelFormat() const { return m_format; }
    int32_t BytesPerLine() const { return m_stride; }

    // Every pixel becomes 0 (black, or index 0). A side of 0 makes an empty
    // bitmap; a negative side or one beyond CheckPictureSize raises EAbort.
    void SetSize(int32_t width, int32_t height);
    // Converts the pixels: palette to colour through the palette, colour to
    // palette by the nearest entry (|dr| + |dg| + |db|), palette to a larger
    // palette format keeps the indexes.
    void SetPixelFormat(TPixelFormat format);

    // Raises std::out_of_range outside 0 .. Height() - 1.
    uint8_t* ScanLine(int32_t y);
    const uint8_t* ScanLine(int32_t y) const;

    const TPalette& Palette() const { return m_palette; }
    // Keeps at most 2^bits entries; an empty palette becomes the grey ramp.
    // Ignored for 24- and 32-bit bitmaps.
    void SetPalette(TPalette palette);

    // The pixel's colour as 0xRRGGBB; 0 outside the bitmap.
    uint32_t PixelColor(int32_t x, int32_t y) const;
    // The palette index of a palette pixel; 0 outside or for colour bitmaps.
    uint8_t PixelIndex(int32_t x, int32_t y) const;
    void SetPixelIndex(int32_t x, int32_t y, uint8_t index);

    // A transparent bitmap is drawn without the pixels of its transparent
    // colour; that colour is the bottom-left pixel's unless one is set.
    bool Transparent() const { return m_transparent; }
    void SetTransparent(bool transparent) { m_transparent = transparent; }
    uint32_t TransparentColor() const;
    void SetTransparentColor(uint32_t color);

    // An opaque 32-bit image for drawing.
    platform::TImage ToImage() const;

    // A bitmap reads and writes BMP files.
    void LoadFromStream(TByteReader& stream) override;
    void SaveToStream(std::vector<uint8_t>& stream) override;

    // Swaps pixels, size, format and palette with another bitmap; transparency
    // stays with each. Lets a format class keep a bitmap that a reader built.
    void TakePixels(TBitmap& other);

private:
    int32_t m_width = 0;
    int32_t m_height = 0;
    TPixelFormat m_format = TPixelFormat::pf24bit;
    int32_t m_stride = 0;
    std::vector<uint8_t> m_bits;
    TPalette m_palette;
    bool m_transparent = false;
    bool m_hasTransparentColor = false;
    uint32_t m_transparentColor = 0;
};

// --- Picture formats by extension --------------------------------------------

using TPictureFactory = std::unique_ptr<TPicture> (*)();

// Extensions are matched without the dot and without regard to ASCII case.
// "bmp", "png", "jpg" and "jpeg" are built in; the metafile module registers
// "emf" and "wmf" at start-up. A later registration replaces an earlier one.
void RegisterPictureFormat(std::string_view extension, TPictureFactory factory);
// Null for an extension that no class has registered.
std::unique_ptr<TPicture> CreatePictureForExtension(std::string_view extension);
// Creates the picture that the file's extension names and loads it. Null for
// an unknown extension; EAbort when the file cannot be read or is damaged.
std::unique_ptr<TPicture> LoadPictureFile(const std::string& fileName);
