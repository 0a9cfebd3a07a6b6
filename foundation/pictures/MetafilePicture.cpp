/*
 * Wraps a metafile as a picture and converts between metafiles, bitmaps and JPEG images. Sizes
 * come from the frame at 96 dpi, or from the bounds when the frame is empty. On the way to a
 * bitmap, the metafile is played onto a white 32-bit image, which is copied into a 24-bit bitmap
 * and then reduced; the JPEG conversion builds on that. The way back paints transparent pixels
 * white and stores the image as a single blit.
 */
#include "foundation/pictures/MetafilePicture.h"

#include "foundation/base/Arithmetic.h"
#include "foundation/base/Errors.h"
#include "foundation/pictures/ColorReduction.h"
#include "foundation/pictures/Jpeg.h"

#include <algorithm>

namespace {

// 0.01 mm to pixels of a 96-dpi device.
int32_t FrameToPixels(int32_t hundredthsMm) { return std::max(1, MulDiv(hundredthsMm, 96, 2540)); }

// The results are at least 1, so a very thin picture still has a size that can be drawn.
void FrameSize(const TMetafile& metafile, int32_t& width, int32_t& height) {
    const platform::TRect& frame = metafile.Frame();
    if (frame.Right > frame.Left && frame.Bottom > frame.Top) {
        width = FrameToPixels(frame.Right - frame.Left);
        height = FrameToPixels(frame.Bottom - frame.Top);
        return;
    }
    const platform::TRect& bounds = metafile.Bounds();
    width = std::max(1, bounds.Right - bounds.Left);
    height = std::max(1, bounds.Bottom - bounds.Top);
}

} // namespace

int32_t TMetafilePicture::Width() const {
    if (Metafile.IsEmpty())
        return 0;
    int32_t w = 0, h = 0;
    FrameSize(Metafile, w, h);
    return w;
}

int32_t TMetafilePicture::Height() const {
    if (Metafile.IsEmpty())
        return 0;
    int32_t w = 0, h = 0;
    FrameSize(Metafile, w, h);
    return h;
}

void TMetafilePicture::LoadFromStream(TByteReader& stream) {
    std::span<const uint8_t> bytes(stream.Here(), stream.Remaining());
    // If the bytes are refused, the exception leaves the old metafile and the stream position as
    // they were. On success the whole rest of the stream counts as read.
    Metafile = TMetafile::FromBytes(bytes);
    stream.Skip(stream.Remaining());
}

void TMetafilePicture::SaveToStream(std::vector<uint8_t>& stream) {
    const std::vector<uint8_t>& bytes = Metafile.Bytes();
    stream.insert(stream.end(), bytes.begin(), bytes.end());
}

void RenderEnhMetafile(const TMetafile& metafile, TBitmap& bitmap, int32_t width, int32_t height) {
    // If either side is not positive, both are replaced by the metafile's own size; a single given
    // side is not kept.
    if (width <= 0 || height <= 0)
        FrameSize(metafile, width, height);
    CheckPictureSize(width, height);
    platform::TImage image(width, height, platform::TImageFormat::Argb32);
    // Places that the metafile does not paint stay white.
    image.Fill(0xFFFFFFFF);
    {
        // The context draws into image through a pointer; the block ends its life before the
        // pixels are read.
        auto dc = platform::CreateMemoryDC(&image);
        metafile.Play(*dc, platform::TRect{0, 0, width, height});
    }
    bitmap = TBitmap(width, height, TPixelFormat::pf24bit);
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = bitmap.ScanLine(y);
        for (int32_t x = 0; x < width; ++x) {
            uint32_t argb = image.Pixel(x, y);
            // Rows of a 24-bit bitmap hold blue, green and red in that order.
            row[3 * x] = static_cast<uint8_t>(argb);
            row[3 * x + 1] = static_cast<uint8_t>(argb >> 8);
            row[3 * x + 2] = static_cast<uint8_t>(argb >> 16);
        }
    }
    ReduceBitmapToExactPalette(bitmap);
}

std::unique_ptr<TBitmap> EnhMetafileToBitmap(const TMetafile& metafile, int32_t width, int32_t height) {
    // Turns each exception into a null result, so callers must test the pointer.
    try {
        auto bitmap = std::make_unique<TBitmap>();
        RenderEnhMetafile(metafile, *bitmap, width, height);
        return bitmap;
    } catch (...) {
        return nullptr;
    }
}

void EnhMetafileToJpeg(const TMetafile& metafile, TJpegImage& jpeg, int32_t width, int32_t height) {
    TBitmap bitmap;
    RenderEnhMetafile(metafile, bitmap, width, height);
    // Returns to 24 bits whatever format the palette reduction has left.
    bitmap.SetPixelFormat(TPixelFormat::pf24bit);
    jpeg.Assign(bitmap);
}

TMetafile BitmapToEnhMetafile(const TBitmap& bitmap) {
    platform::TImage image = bitmap.ToImage();
    // The metafile stores no alpha, so pixels of the transparent colour become white in the copy.
    // The bitmap itself is only read.
    if (bitmap.Transparent()) {
        uint32_t key = bitmap.TransparentColor();
        for (int32_t y = 0; y < bitmap.Height(); ++y)
            for (int32_t x = 0; x < bitmap.Width(); ++x)
                if (bitmap.PixelColor(x, y) == key)
                    image.SetPixel(x, y, 0xFFFFFFFF);
    }
    return TMetafile::FromBitmap(image);
}
