/*
 * Keeps a picture in a QImage behind TImage, so that users of the header need no Qt. Pixels are
 * stored premultiplied, while Pixel and SetPixel speak plain ARGB and convert on the way; Bits
 * gives the stored form. Copies share memory until one of them is written to. The methods use
 * m_impl without a check, so each constructor and move must leave both objects with one.
 * InkColumns and BlendOver work through the public pixel methods.
 */
#include "platform/Image.h"

#include <QImage>

#include <algorithm>

namespace platform {

struct TImage::TImpl {
    QImage Image;
};

namespace {

QImage::Format QtFormat(TImageFormat format) {
    return format == TImageFormat::Argb32 ? QImage::Format_ARGB32_Premultiplied : QImage::Format_Indexed8;
}

} // namespace

TImage::TImage() : m_impl(std::make_unique<TImpl>()) {}

TImage::TImage(int32_t width, int32_t height, TImageFormat format) : TImage() {
    width = std::max(width, 0);
    height = std::max(height, 0);
    // 16384 x 16384 is exactly 2^28 pixels and passes; 20000 x 20000 is 400,000,000 and throws.
    // The test comes before the one for empty sides, so 40000 x 0 throws too.
    if (width > kMaxImageSide || height > kMaxImageSide || int64_t(width) * height > kMaxImagePixels)
        throw EImageTooLarge("The picture is too large.");
    if (width == 0 || height == 0)
        return;
    m_impl->Image = QImage(width, height, QtFormat(format));
    if (m_impl->Image.isNull())
        throw EImageTooLarge("There is not enough memory for the picture.");
    if (format == TImageFormat::Indexed8) {
        // A new indexed QImage has no colours, so entry 0 must exist before the pixels are set to
        // it.
        m_impl->Image.setColorTable({qRgb(0, 0, 0)});
        m_impl->Image.fill(0);
    } else {
        m_impl->Image.fill(qRgb(0, 0, 0));
    }
}

TImage TImage::Over(uint8_t* bits, int32_t width, int32_t height, int32_t bytesPerLine) {
    TImage image;
    if (bits && width > 0 && height > 0)
        image.m_impl->Image = QImage(bits, width, height, bytesPerLine, QImage::Format_ARGB32_Premultiplied);
    return image;
}

TImage::TImage(const TImage& other) : m_impl(std::make_unique<TImpl>(*other.m_impl)) {}

TImage& TImage::operator=(const TImage& other) {
    if (this != &other)
        m_impl->Image = other.m_impl->Image;
    return *this;
}

TImage::TImage(TImage&& other) noexcept : m_impl(std::move(other.m_impl)) {
    // The moved-from image becomes a null image whose methods still work.
    other.m_impl = std::make_unique<TImpl>();
}

TImage& TImage::operator=(TImage&& other) noexcept {
    std::swap(m_impl, other.m_impl);
    return *this;
}

TImage::~TImage() = default;

int32_t TImage::Width() const { return m_impl->Image.width(); }
int32_t TImage::Height() const { return m_impl->Image.height(); }
bool TImage::IsNull() const { return m_impl->Image.isNull(); }

// A null image counts as Argb32, so this alone does not tell whether there are pixels.
TImageFormat TImage::Format() const {
    return m_impl->Image.format() == QImage::Format_Indexed8 ? TImageFormat::Indexed8 : TImageFormat::Argb32;
}

uint32_t TImage::Pixel(int32_t x, int32_t y) const {
    if (!m_impl->Image.valid(x, y))
        return 0;
    return m_impl->Image.pixel(x, y);
}

void TImage::SetPixel(int32_t x, int32_t y, uint32_t argb) {
    if (!m_impl->Image.valid(x, y) || Format() != TImageFormat::Argb32)
        return;
    // QImage stores the value as given in this format, so it is premultiplied here: 0x80FF0000 is
    // kept as 0x80800000.
    m_impl->Image.setPixel(x, y, qPremultiply(argb));
}

uint8_t TImage::PixelIndex(int32_t x, int32_t y) const {
    if (!m_impl->Image.valid(x, y) || Format() != TImageFormat::Indexed8)
        return 0;
    return static_cast<uint8_t>(m_impl->Image.pixelIndex(x, y));
}

// Index 5 in a table of one colour makes it six entries long; the added ones are transparent until
// SetColorTable sets them.
void TImage::SetPixelIndex(int32_t x, int32_t y, uint8_t index) {
    if (!m_impl->Image.valid(x, y) || Format() != TImageFormat::Indexed8)
        return;
    // A pixel must never point past the colour table; the table grows to cover it.
    if (index >= m_impl->Image.colorCount())
        m_impl->Image.setColorCount(index + 1);
    m_impl->Image.setPixel(x, y, index);
}

void TImage::Fill(uint32_t argb) {
    if (Format() == TImageFormat::Argb32)
        m_impl->Image.fill(qPremultiply(argb));
}

void TImage::SetColorTable(const std::vector<uint32_t>& argb) {
    if (Format() != TImageFormat::Indexed8 || IsNull())
        return;
    // An index is one byte, so entries past 256 could not be reached. Four new colours for a table
    // of 16 are filled up to 16 below.
    QList<QRgb> table(argb.begin(), argb.begin() + std::min<size_t>(argb.size(), 256));
    // Indexes already in the picture keep a colour (black) when the new table is shorter.
    const int used = m_impl->Image.colorCount();
    while (table.size() < used)
        table.push_back(qRgb(0, 0, 0));
    m_impl->Image.setColorTable(table);
}

std::vector<uint32_t> TImage::ColorTable() const {
    const QList<QRgb> table = m_impl->Image.colorTable();
    return {table.begin(), table.end()};
}

// Writing access first gives a shared picture its own memory; the const overload leaves the
// sharing as it is.
uint8_t* TImage::Bits() { return IsNull() ? nullptr : m_impl->Image.bits(); }
const uint8_t* TImage::Bits() const { return IsNull() ? nullptr : m_impl->Image.constBits(); }
int32_t TImage::BytesPerLine() const { return static_cast<int32_t>(m_impl->Image.bytesPerLine()); }

TImage TImage::ToArgb32() const {
    TImage copy;
    copy.m_impl->Image = m_impl->Image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return copy;
}

bool TImage::operator==(const TImage& other) const { return m_impl->Image == other.m_impl->Image; }

bool InkColumns(const TImage& image, uint32_t paperRgb, int32_t& left, int32_t& right) {
    const int32_t width = image.Width();
    const int32_t height = image.Height();
    // These starting values give right < left when no ink is found, also for a null image.
    left = width;
    right = -1;
    for (int32_t x = 0; x < width; ++x)
        for (int32_t y = 0; y < height; ++y)
            if ((image.Pixel(x, y) & 0xFFFFFF) != (paperRgb & 0xFFFFFF)) {
                left = std::min(left, x);
                right = std::max(right, x);
                // One differing pixel settles the column. A fully transparent pixel reads as 0 and
                // so counts as ink on white paper.
                break;
            }
    return right >= left;
}

void BlendOver(TImage& target, const TImage& source, int32_t x, int32_t y) {
    for (int32_t sy = 0; sy < source.Height(); ++sy) {
        if (y + sy < 0 || y + sy >= target.Height())
            continue;
        for (int32_t sx = 0; sx < source.Width(); ++sx) {
            if (x + sx < 0 || x + sx >= target.Width())
                continue;
            const uint32_t p = source.Pixel(sx, sy), a = p >> 24;
            if (a == 0)
                continue;
            const uint32_t d = target.Pixel(x + sx, y + sy);
            auto mix = [&](int shift) {
                // Channel 255 at alpha 128 over 100 gives (255 * 128 + 100 * 127) / 255 = 177. The
                // result never exceeds 255, so it cannot spill into the next channel.
                return (((p >> shift) & 0xFF) * a + ((d >> shift) & 0xFF) * (255 - a)) / 255 << shift;
            };
            target.SetPixel(x + sx, y + sy, 0xFF000000u | mix(16) | mix(8) | mix(0));
        }
    }
}

} // namespace platform
