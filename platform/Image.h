#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

// An off-screen picture in memory: 32 bits per pixel (ARGB, premultiplied,
// opaque unless a caller writes alpha) or 8-bit indexes into a colour table.
// Rows are stored top-down, each BytesPerLine() long. Device contexts draw
// only on 32-bit images; indexed ones are read and blitted from.
namespace platform {

enum class TImageFormat { Argb32, Indexed8 };

struct EImageTooLarge : std::runtime_error {
    using std::runtime_error::runtime_error;
};

constexpr int32_t kMaxImageSide = 32767;
constexpr int64_t kMaxImagePixels = int64_t(1) << 28;

class TImage {
public:
    TImage();
    // Black (index 0 for indexed images). A negative side counts as 0; a side
    // above kMaxImageSide or more than kMaxImagePixels pixels throws EImageTooLarge.
    TImage(int32_t width, int32_t height, TImageFormat format);
    // A 32-bit image over pixels kept elsewhere, rows `bytesPerLine` apart:
    // nothing is copied and drawing on it changes those pixels, which must
    // outlive it. A copy shares them until either is changed.
    static TImage Over(uint8_t* bits, int32_t width, int32_t height, int32_t bytesPerLine);
    TImage(const TImage& other);
    TImage& operator=(const TImage& other);
    TImage(TImage&& other) noexcept;
    TImage& operator=(TImage&& other) noexcept;
    ~TImage();

    int32_t Width() const;
    int32_t Height() const;
    TImageFormat Format() const;
    bool IsNull() const;

    // ARGB, not premultiplied; 0 outside the image. Indexed images give the
    // colour of the index.
    uint32_t Pixel(int32_t x, int32_t y) const;
    // Ignored outside the image and on indexed images.
    void SetPixel(int32_t x, int32_t y, uint32_t argb);
    uint8_t PixelIndex(int32_t x, int32_t y) const;
    void SetPixelIndex(int32_t x, int32_t y, uint8_t index);
    void Fill(uint32_t argb);

    // Up to 256 ARGB entries; indexed images only.
    void SetColorTable(const std::vector<uint32_t>& argb);
    std::vector<uint32_t> ColorTable() const;

    uint8_t* Bits();
    const uint8_t* Bits() const;
    int32_t BytesPerLine() const;

    // A 32-bit copy (an indexed image through its colour table).
    TImage ToArgb32() const;

    bool operator==(const TImage& other) const;

private:
    struct TImpl;
    std::unique_ptr<TImpl> m_impl;
};

// Draws the source over the target by the source's alpha, with its top-left
// at (x, y); what falls outside the target is left out. The target stays opaque.
void BlendOver(TImage& target, const TImage& source, int32_t x, int32_t y);

// The leftmost and rightmost columns holding a pixel of another colour than
// the paper (RGB, alpha not compared); false, with right < left, when none.
bool InkColumns(const TImage& image, uint32_t paperRgb, int32_t& left, int32_t& right);

} // namespace platform
