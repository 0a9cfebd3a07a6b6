/*
 * Extracts the 768 × 512 base image of a Photo CD file and converts its luma and chroma to 24-bit
 * colour. `LoadFromStream` reads the orientation, checks the size, then converts the pixels
 * directly from the stream's memory. Offsets are absolute, so the picture must begin at the start
 * of the stream.
 */
#include "foundation/pictures/PhotoCD.h"

#include "foundation/base/Errors.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr size_t kOrientationAt = 72;
constexpr size_t kBaseImageAt = 0x30000;
constexpr int32_t kBaseWidth = 768;
constexpr int32_t kBaseHeight = 512;
constexpr size_t kBlock = 768;          // one luma row, or the chroma of two rows
constexpr size_t kBaseImageSize = 256 * 3 * kBlock;

uint8_t Channel(double value) {
    // Halves go to the even neighbour, as the default rounding mode does.
    return uint8_t(std::clamp(std::nearbyint(value), 0.0, 255.0));
}

} // namespace

void TPCDImage::LoadFromStream(TByteReader& stream) {
    stream.Seek(kOrientationAt);
    const bool landscape = (stream.U8() & 0x3F) == 8;
    // The first test keeps the unsigned subtraction in the second from wrapping.
    if (stream.Size() < kBaseImageAt || stream.Size() - kBaseImageAt < kBaseImageSize)
        throw EAbort();
    stream.Seek(kBaseImageAt);
    const uint8_t* base = stream.Here();

    TBitmap bitmap(landscape ? kBaseWidth : kBaseHeight, landscape ? kBaseHeight : kBaseWidth, TPixelFormat::pf24bit);
    for (int32_t group = 0; group < kBaseHeight / 2; ++group) {
        // A group is three blocks: two luma rows, then 384 bytes of each chroma channel. One
        // chroma pair thus covers 2 × 2 pixels.
        const uint8_t* lumaRows = base + size_t(group) * 3 * kBlock;
        const uint8_t* chroma = lumaRows + 2 * kBlock;
        for (int32_t half = 0; half < 2; ++half) {
            const int32_t r = 2 * group + half;
            const uint8_t* luma = lumaRows + size_t(half) * kBlock;
            for (int32_t c = 0; c < kBaseWidth; ++c) {
                double y = 1.407488 * luma[c];
                double c1 = double(chroma[c / 2]) - 156;
                double c2 = double(chroma[kBlock / 2 + size_t(c / 2)]) - 137;
                // Portrait pictures are stored lying down: stored row r becomes column r, and
                // stored column 0 becomes the bottom line, 767.
                uint8_t* out = landscape ? bitmap.ScanLine(r) + 3 * c : bitmap.ScanLine(kBaseWidth - 1 - c) + 3 * r;
                out[2] = Channel(y + 1.3230336 * c2);
                out[1] = Channel(y - 0.3954176 * c1 - 0.67392 * c2);
                out[0] = Channel(y + 2.0360448 * c1);
            }
        }
    }
    TakePixels(bitmap);
}

void RegisterPhotoCDPictureFormat() {
    RegisterPictureFormat("pcd", []() -> std::unique_ptr<TPicture> { return std::make_unique<TPCDImage>(); });
}
