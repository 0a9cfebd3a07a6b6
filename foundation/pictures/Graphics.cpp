/*
 * Holds the bounds-checked byte reader, the in-memory bitmap with its format conversions, and the
 * table that turns a file extension into a picture object. A load by file name cuts the extension
 * off, asks the table for an object and hands the file's bytes, wrapped in a reader, to that
 * object's own LoadFromStream. The bitmap works out new pixels in a separate buffer or object and
 * takes them over as the last step, so a load, resize or conversion that throws leaves the old
 * picture intact. The pixel limit and the format table are shared by the whole process.
 */
#include "foundation/pictures/Graphics.h"

#include "foundation/base/Errors.h"
#include "foundation/base/Memory.h"
#include "foundation/pictures/Bmp.h"
#include "foundation/pictures/Gif.h"
#include "foundation/pictures/Jpeg.h"
#include "foundation/pictures/MetafilePicture.h"
#include "foundation/pictures/Pcx.h"
#include "foundation/pictures/PhotoCD.h"
#include "foundation/pictures/Png.h"
#include "foundation/pictures/Targa.h"
#include "foundation/pictures/Tiff.h"
#include "foundation/text/TextUtils.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>

// --- TByteReader -------------------------------------------------------------

void TByteReader::Seek(size_t position) {
    // A position equal to the size is accepted and means the reader is at its end.
    if (position > m_size)
        throw EAbort();
    m_position = position;
}

void TByteReader::Skip(size_t count) {
    // Comparing with what is left, instead of adding to the position first, keeps a huge count
    // from wrapping around.
    if (count > Remaining())
        throw EAbort();
    m_position += count;
}

void TByteReader::SkipClamped(size_t count) {
    m_position += std::min(count, Remaining());
}

void TByteReader::Read(void* destination, size_t count) {
    if (count > Remaining())
        throw EAbort();
    // An empty view may hold a null pointer, which memcpy must not be given even for zero bytes.
    if (count > 0)
        std::memcpy(destination, m_data + m_position, count);
    m_position += count;
}

uint8_t TByteReader::U8() {
    if (AtEnd())
        throw EAbort();
    return m_data[m_position++];
}

uint16_t TByteReader::U16LE() {
    uint8_t b[2];
    // Both bytes are taken in one read, so a short input throws without moving the position. Bytes
    // 34 12 (hex) give 0x1234 on any host byte order.
    Read(b, 2);
    return uint16_t(b[0] | b[1] << 8);
}

uint32_t TByteReader::U32LE() {
    uint8_t b[4];
    Read(b, 4);
    // Each byte is widened before its shift, since a byte of 0x80 or more shifted by 24 would not
    // fit a signed int.
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

uint16_t TByteReader::U16BE() {
    uint8_t b[2];
    Read(b, 2);
    return uint16_t(b[0] << 8 | b[1]);
}

uint32_t TByteReader::U32BE() {
    uint8_t b[4];
    Read(b, 4);
    return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | uint32_t(b[3]);
}

void AppendU16LE(std::vector<uint8_t>& out, uint16_t value) {
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

void AppendU32LE(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(uint8_t(value >> shift));
}

void AppendU32BE(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(value >> shift));
}

// --- Size limit --------------------------------------------------------------

namespace {
int64_t g_maxPicturePixels = 100'000'000;
}

int64_t MaxPicturePixels() { return g_maxPicturePixels; }

// The limit never drops below 1, so a zero or negative argument still admits a 1 × 1 picture.
void SetMaxPicturePixels(int64_t pixels) { g_maxPicturePixels = std::max<int64_t>(pixels, 1); }

void CheckPictureSize(int64_t width, int64_t height) {
    // Capping each side at INT32_MAX first keeps the product below 2^62, so the 64-bit
    // multiplication that follows cannot overflow.
    if (width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX)
        throw EAbort();
    if (width * height > g_maxPicturePixels)
        throw EAbort();
}

// --- TPicture ----------------------------------------------------------------

void TPicture::LoadFromFile(const std::string& fileName) {
    TMemory bytes;
    bytes.LoadFromFile(fileName);
    TByteReader reader(bytes.Data(), size_t(bytes.Size()));
    LoadFromStream(reader);
}

void TPicture::SaveToFile(const std::string& fileName) {
    std::vector<uint8_t> bytes;
    // The picture is encoded completely in memory first, so an encoder that throws does so before
    // the file is written.
    SaveToStream(bytes);
    TMemory buffer;
    // The buffer counts in 32 bits. A longer picture is cut here, and the size comparison that
    // follows turns the cut into EAbort instead of a truncated file.
    buffer.SetData(bytes.data(), int32_t(std::min<size_t>(bytes.size(), INT32_MAX)));
    if (size_t(buffer.Size()) != bytes.size())
        throw EAbort();
    buffer.SaveToFile(fileName);
}

// --- TBitmap -----------------------------------------------------------------

int32_t BitsPerPixel(TPixelFormat format) {
    switch (format) {
    case TPixelFormat::pf1bit: return 1;
    case TPixelFormat::pf4bit: return 4;
    case TPixelFormat::pf8bit: return 8;
    case TPixelFormat::pf24bit: return 24;
    case TPixelFormat::pf32bit: return 32;
    }
    return 24;
}

bool IsPaletteFormat(TPixelFormat format) { return BitsPerPixel(format) <= 8; }

TPalette GreyRamp(int32_t count, uint8_t flags) {
    // A count of 0 or less still yields one black entry, so the result is never empty.
    TPalette ramp(size_t(std::max(count, 1)));
    // Adding half the divisor before dividing does the rounding: with count 3 and k 1 this is (510
    // + 2) / 4 = 128, for an exact value of 127.5. With count 256 each level equals its index.
    for (int32_t k = 0; k < count; ++k) {
        // MulDiv rounds to nearest.
        uint8_t v = count > 1 ? uint8_t((k * 255 * 2 + (count - 1)) / (2 * (count - 1))) : 0;
        ramp[size_t(k)] = {v, v, v, flags};
    }
    return ramp;
}

namespace {

int32_t StrideFor(int32_t width, TPixelFormat format) {
    int64_t bits = int64_t(width) * BitsPerPixel(format);
    // Rounds up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, which take 4 words or 16
    // bytes.
    return int32_t((bits + 31) / 32 * 4);
}

uint32_t EntryColor(const TPaletteEntry& e) { return ColorValue(e.Red, e.Green, e.Blue); }

// Tries every entry and keeps the smallest sum of channel differences. The strict comparison lets
// the lowest index win a tie, and an empty palette gives 0.
uint8_t NearestEntry(const TPalette& palette, uint32_t color) {
    int r = int(color >> 16 & 0xFF), g = int(color >> 8 & 0xFF), b = int(color & 0xFF);
    int best = 0, bestDistance = INT32_MAX;
    for (size_t i = 0; i < palette.size(); ++i) {
        const TPaletteEntry& e = palette[i];
        int d = std::abs(e.Red - r) + std::abs(e.Green - g) + std::abs(e.Blue - b);
        if (d < bestDistance) {
            bestDistance = d;
            best = int(i);
        }
    }
    return uint8_t(best);
}

} // namespace

TBitmap::TBitmap(int32_t width, int32_t height, TPixelFormat format) : m_format(format) {
    if (IsPaletteFormat(format))
        m_palette = GreyRamp(1 << BitsPerPixel(format));
    SetSize(width, height);
}

void TBitmap::SetSize(int32_t width, int32_t height) {
    if (width < 0 || height < 0)
        throw EAbort();
    if (width == 0 || height == 0) {
        // One zero side clears both, so 0 × 50 is stored as 0 × 0.
        width = height = 0;
    } else {
        CheckPictureSize(width, height);
    }
    int32_t stride = StrideFor(width, m_format);
    // The zeroed buffer is allocated before any member changes; if the allocation fails, size,
    // stride and pixels still agree with each other.
    std::vector<uint8_t> bits(size_t(stride) * size_t(height));
    m_bits = std::move(bits);
    m_width = width;
    m_height = height;
    m_stride = stride;
    // A palette that is already set survives a resize; only a missing one is filled in.
    if (IsPaletteFormat(m_format) && m_palette.empty())
        m_palette = GreyRamp(1 << BitsPerPixel(m_format));
}

// The pointer leads into the pixel buffer itself. SetSize and SetPixelFormat replace that buffer
// and TakePixels gives it to the other bitmap, so fetch the pointer again after any of them.
uint8_t* TBitmap::ScanLine(int32_t y) {
    if (y < 0 || y >= m_height)
        throw std::out_of_range("scan line outside the bitmap");
    return m_bits.data() + size_t(y) * size_t(m_stride);
}

const uint8_t* TBitmap::ScanLine(int32_t y) const {
    return const_cast<TBitmap*>(this)->ScanLine(y);
}

void TBitmap::SetPalette(TPalette palette) {
    if (!IsPaletteFormat(m_format))
        return;
    size_t most = size_t(1) << BitsPerPixel(m_format);
    if (palette.size() > most)
        palette.resize(most);
    // A palette shorter than the format allows is kept at its own length; PixelColor copes with
    // indexes beyond it.
    m_palette = palette.empty() ? GreyRamp(int32_t(most)) : std::move(palette);
}

uint8_t TBitmap::PixelIndex(int32_t x, int32_t y) const {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return 0;
    const uint8_t* row = m_bits.data() + size_t(y) * size_t(m_stride);
    switch (m_format) {
    // The leftmost pixel is the top bit: x = 10 lies in byte 1 and is shifted down by 7 - 2 = 5.
    case TPixelFormat::pf1bit: return uint8_t(row[x >> 3] >> (7 - (x & 7)) & 1);
    case TPixelFormat::pf4bit: return uint8_t(x & 1 ? row[x >> 1] & 0x0F : row[x >> 1] >> 4);
    case TPixelFormat::pf8bit: return row[x];
    default: return 0;
    }
}

void TBitmap::SetPixelIndex(int32_t x, int32_t y, uint8_t index) {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return;
    uint8_t* row = m_bits.data() + size_t(y) * size_t(m_stride);
    switch (m_format) {
    case TPixelFormat::pf1bit: {
        // Only the pixel's own bit changes, and just the lowest bit of the index counts. For x =
        // 10 the mask is 0x20 in byte 1.
        uint8_t mask = uint8_t(0x80 >> (x & 7));
        row[x >> 3] = uint8_t(index & 1 ? row[x >> 3] | mask : row[x >> 3] & ~mask);
        break;
    }
    case TPixelFormat::pf4bit:
        if (x & 1)
            row[x >> 1] = uint8_t((row[x >> 1] & 0xF0) | (index & 0x0F));
        else
            row[x >> 1] = uint8_t((row[x >> 1] & 0x0F) | (index & 0x0F) << 4);
        break;
    case TPixelFormat::pf8bit: row[x] = index; break;
    default: break;
    }
}

uint32_t TBitmap::PixelColor(int32_t x, int32_t y) const {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return 0;
    if (IsPaletteFormat(m_format)) {
        // Size minus one relies on the palette having at least one entry, which the constructor,
        // SetSize and SetPalette maintain; with none it would wrap around.
        size_t index = std::min<size_t>(PixelIndex(x, y), m_palette.size() - 1);
        return EntryColor(m_palette[index]);
    }
    const uint8_t* p = m_bits.data() + size_t(y) * size_t(m_stride) + size_t(x) * (m_format == TPixelFormat::pf24bit ? 3 : 4);
    return ColorValue(p[2], p[1], p[0]);
}

void TBitmap::SetPixelFormat(TPixelFormat format) {
    if (format == m_format)
        return;
    TBitmap converted;
    converted.m_format = format;
    if (IsPaletteFormat(format)) {
        if (IsPaletteFormat(m_format))
            converted.m_palette = m_palette;
        // SetPalette cuts a copied palette down to the new format's size, or supplies the grey
        // ramp when the source had colour pixels. A colour bitmap turned into 8 bits therefore
        // comes out in grey.
        converted.SetPalette(std::move(converted.m_palette));
    }
    converted.SetSize(m_width, m_height);
    // Going from 4 to 8 bits copies the indexes. Going from 8 to 4 keeps the first 16 entries and
    // searches for the nearest one for each pixel.
    bool keepIndexes = IsPaletteFormat(m_format) && IsPaletteFormat(format) && BitsPerPixel(format) >= BitsPerPixel(m_format);
    // In 32-bit output the fourth byte is not written below and stays 0 from SetSize.
    int32_t outBytes = format == TPixelFormat::pf32bit ? 4 : 3;
    for (int32_t y = 0; y < m_height; ++y) {
        uint8_t* out = converted.ScanLine(y);
        for (int32_t x = 0; x < m_width; ++x) {
            if (keepIndexes) {
                converted.SetPixelIndex(x, y, PixelIndex(x, y));
                continue;
            }
            uint32_t color = PixelColor(x, y);
            if (IsPaletteFormat(format)) {
                converted.SetPixelIndex(x, y, NearestEntry(converted.m_palette, color));
            } else {
                uint8_t* p = out + size_t(x) * size_t(outBytes);
                p[0] = uint8_t(color);
                p[1] = uint8_t(color >> 8);
                p[2] = uint8_t(color >> 16);
            }
        }
    }
    // The whole object is replaced at the end, so the transparency settings have to be carried
    // over by hand.
    converted.m_transparent = m_transparent;
    converted.m_hasTransparentColor = m_hasTransparentColor;
    converted.m_transparentColor = m_transparentColor;
    *this = std::move(converted);
}

uint32_t TBitmap::TransparentColor() const {
    if (m_hasTransparentColor)
        return m_transparentColor;
    // Rows run from the top, so the last one is the bottom. In an empty bitmap this asks for row
    // -1 and gets 0.
    return PixelColor(0, m_height - 1);
}

void TBitmap::SetTransparentColor(uint32_t color) {
    // The top byte is dropped so that the value has the same 0xRRGGBB form as PixelColor returns.
    m_transparentColor = color & 0xFFFFFF;
    m_hasTransparentColor = true;
}

platform::TImage TBitmap::ToImage() const {
    platform::TImage image(m_width, m_height, platform::TImageFormat::Argb32);
    for (int32_t y = 0; y < m_height; ++y)
        for (int32_t x = 0; x < m_width; ++x)
            image.SetPixel(x, y, 0xFF000000u | PixelColor(x, y));
    return image;
}

void TBitmap::TakePixels(TBitmap& other) {
    std::swap(m_width, other.m_width);
    std::swap(m_height, other.m_height);
    std::swap(m_format, other.m_format);
    std::swap(m_stride, other.m_stride);
    std::swap(m_bits, other.m_bits);
    std::swap(m_palette, other.m_palette);
}

void TBitmap::LoadFromStream(TByteReader& stream) {
    TBitmap read;
    ReadBmp(stream, read);
    // Afterwards the local bitmap holds the former pixels and frees them on return.
    TakePixels(read);
}

void TBitmap::SaveToStream(std::vector<uint8_t>& stream) { WriteBmp(*this, stream); }

// --- Registry ----------------------------------------------------------------

namespace {

struct TFormatEntry {
    std::string Extension; // lower case
    // A null factory keeps its entry, but the lookup passes over it, so the extension counts as
    // unknown.
    TPictureFactory Factory;
};


template <class T> std::unique_ptr<TPicture> Make() { return std::make_unique<T>(); }

std::vector<TFormatEntry>& Formats() {
    // Built on first use, so a registration made during another file's static initialisation
    // already finds the table.
    static std::vector<TFormatEntry> formats{
        {"bmp", &Make<TBitmap>},
        {"png", &Make<TPNGImage>},
        {"jpg", &Make<TJpegImage>},
        {"jpeg", &Make<TJpegImage>},
        {"emf", &Make<TMetafilePicture>},
        {"wmf", &Make<TMetafilePicture>},
        {"gif", &Make<TGIFImage>},
    };
    return formats;
}

// The picture modules of core register here: a registration object in their
// own files would be dropped by the linker. Set first, since registering
// comes back through RegisterPictureFormat.
void RegisterCoreFormats() {
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    RegisterTiffPictureFormat();
    RegisterPcxPictureFormat();
    RegisterTargaPictureFormat();
    RegisterPhotoCDPictureFormat();
}

} // namespace

void RegisterPictureFormat(std::string_view extension, TPictureFactory factory) {
    // The core formats go in first; otherwise their later registration would overwrite a
    // replacement the caller makes here for one of their extensions.
    RegisterCoreFormats();
    std::string key = LowerAscii(extension);
    for (TFormatEntry& entry : Formats())
        if (entry.Extension == key) {
            entry.Factory = factory;
            return;
        }
    Formats().push_back({std::move(key), factory});
}

std::unique_ptr<TPicture> CreatePictureForExtension(std::string_view extension) {
    RegisterCoreFormats();
    // Removes a single leading dot, so ".JPG" and "jpg" find the same entry.
    if (!extension.empty() && extension.front() == '.')
        extension.remove_prefix(1);
    std::string key = LowerAscii(extension);
    for (const TFormatEntry& entry : Formats())
        if (entry.Extension == key && entry.Factory)
            return entry.Factory();
    return nullptr;
}

std::unique_ptr<TPicture> LoadPictureFile(const std::string& fileName) {
    size_t slash = fileName.find_last_of('/');
    size_t dot = fileName.find_last_of('.');
    // A dot before the last slash belongs to a directory: "a.b/c" has no extension and gives null
    // without the file being opened.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return nullptr;
    std::unique_ptr<TPicture> picture = CreatePictureForExtension(std::string_view(fileName).substr(dot + 1));
    if (picture)
        picture->LoadFromFile(fileName);
    return picture;
}
