/*
 * Holds equally sized pictures cut from strips, and decodes and scales single ones with QImage.
 * Results pass through FromQImage, which copies them into a TImage of their own, so no picture
 * returned depends on a temporary QImage.
 */
#include "platform/ImageList.h"

#include <QImage>

#include <cstring>

namespace platform {
namespace {

TImage FromQImage(const QImage& source) {
    const QImage image = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    TImage out(image.width(), image.height(), TImageFormat::Argb32);
    const int bytes = std::min(int(out.BytesPerLine()), int(image.bytesPerLine()));
    // Copied row by row, as the two images may pad their rows differently.
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(out.Bits() + size_t(y) * size_t(out.BytesPerLine()), image.constScanLine(y), size_t(bytes));
    return out;
}

// Copies nothing: the image must be 32-bit and outlive the result.
QImage AsQImage(const TImage& image) {
    return QImage(image.Bits(), image.Width(), image.Height(), image.BytesPerLine(),
                  QImage::Format_ARGB32_Premultiplied);
}

} // namespace

const TImage* TImageList::Image(int32_t index) const {
    if (index < 0 || index >= Count())
        return nullptr;
    // The pointer goes stale when the list is added to or cleared.
    return &m_images[size_t(index)];
}

void TImageList::AddStrip(const TImage& strip) {
    if (strip.IsNull() || m_size <= 0)
        return;
    const TImage source = strip.Format() == TImageFormat::Argb32 ? strip : strip.ToArgb32();
    // With size 16, a strip 40 wide gives pictures at 0 and 16; the last 8 columns are dropped.
    for (int32_t left = 0; left + m_size <= source.Width(); left += m_size) {
        TImage picture(m_size, m_size, TImageFormat::Argb32);
        // A strip lower than the size leaves the remaining rows black; rows below the size are
        // ignored.
        for (int32_t y = 0; y < m_size && y < source.Height(); ++y)
            std::memcpy(picture.Bits() + size_t(y) * size_t(picture.BytesPerLine()),
                        source.Bits() + size_t(y) * size_t(source.BytesPerLine()) + size_t(left) * 4,
                        size_t(m_size) * 4);
        m_images.push_back(std::move(picture));
    }
}

TImage DecodePngImage(const uint8_t* data, size_t size) {
    QImage image;
    // The limit of 64 MiB also keeps the size within int for the cast.
    if (!data || size == 0 || size > (size_t(1) << 26) || !image.loadFromData(data, int(size), "PNG"))
        return TImage();
    if (int64_t(image.width()) * image.height() > kMaxImagePixels)
        return TImage();
    return FromQImage(image);
}

TImage ScaledImage(const TImage& image, int32_t width, int32_t height) {
    if (image.IsNull() || width <= 0 || height <= 0)
        return TImage();
    const TImage source = image.Format() == TImageFormat::Argb32 ? image : image.ToArgb32();
    // For an unchanged size scaled may hand back the borrowed pixels; FromQImage copies them while
    // source still exists.
    return FromQImage(AsQImage(source).scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

} // namespace platform
