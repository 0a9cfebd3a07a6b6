/*
 * Decodes PCX pictures into bitmaps. `LoadFromStream` reads the 128-byte header, picks the pixel
 * format from planes times bits per pixel, sets the palette, then takes lines from `TPcxDecoder`
 * and merges the planes of each pixel into an index or a colour. Runs may cross line ends, so one
 * decoder has to serve the whole picture from top to bottom. The picture itself changes only in
 * the final `TakePixels`, so an error before that leaves it as it was.
 */
#include "foundation/pictures/Pcx.h"

#include "foundation/base/Errors.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t kHeaderSize = 128;
constexpr size_t kPaletteSize = 768;

struct TPcxHeader {
    uint8_t Version;
    uint8_t BitsPerPixel; // per plane
    int32_t Width;
    int32_t Height;
    TPalette Colors16;
    uint8_t Planes;
    uint16_t BytesPerLine; // of one plane
};

// Offsets count from where the stream stood on entry, and on return it stands on the first byte of
// image data.
TPcxHeader ReadHeader(TByteReader& s) {
    const size_t start = s.Position();
    TPcxHeader h;
    if (s.U8() != 10)
        throw EAbort();
    h.Version = s.U8();
    if (h.Version != 0 && h.Version != 2 && h.Version != 5)
        throw EAbort();
    s.U8(); // encoding
    h.BitsPerPixel = s.U8();
    int32_t xMin = s.U16LE(), yMin = s.U16LE(), xMax = s.U16LE(), yMax = s.U16LE();
    if (xMax < xMin || yMax < yMin)
        throw EAbort();
    // The corners are inclusive: 0 to 639 is a width of 640.
    h.Width = xMax - xMin + 1;
    h.Height = yMax - yMin + 1;
    s.Seek(start + 16);
    h.Colors16.resize(16);
    for (TPaletteEntry& e : h.Colors16) {
        e.Red = s.U8();
        e.Green = s.U8();
        e.Blue = s.U8();
    }
    // The sixteen colours end at byte 64, which is reserved and skipped.
    s.Seek(start + 65);
    h.Planes = s.U8();
    if (h.Planes != 1 && h.Planes != 3 && h.Planes != 4)
        throw EAbort();
    h.BytesPerLine = s.U16LE();
    // A plane line must hold the bytes that the pixels are taken from.
    int64_t needed = h.BitsPerPixel == 8 ? h.Width : h.BitsPerPixel == 4 ? (int64_t(h.Width) + 1) / 2
                                                                           : (int64_t(h.Width) + 7) / 8;
    // A width of 10 needs 10 bytes at 8 bits, 5 at 4 bits and 2 at 1 bit. `LoadFromStream` indexes
    // the planes without further checks and relies on this.
    if (h.BytesPerLine < needed)
        throw EAbort();
    CheckPictureSize(h.Width, h.Height);
    s.Seek(start + kHeaderSize);
    return h;
}

// Run-length decoding that carries runs from one line into the next.
class TPcxDecoder {
public:
    explicit TPcxDecoder(TByteReader& s) : m_s(s) {}

    // Fills the line; false when the data ended before it (the rest stays zero).
    bool Line(std::vector<uint8_t>& line) {
        std::fill(line.begin(), line.end(), 0);
        size_t filled = 0;
        while (filled < line.size()) {
            if (m_run > 0) {
                // With a run of 10 and 4 bytes left in the line, 4 are written here and 6 wait in
                // `m_run` for the next call.
                size_t n = std::min<size_t>(m_run, line.size() - filled);
                std::memset(line.data() + filled, m_value, n);
                filled += n;
                m_run -= n;
                continue;
            }
            // A line that got at least one byte before the data ended still counts and is shown.
            if (m_s.AtEnd())
                return filled > 0;
            uint8_t b = m_s.U8();
            // The two top bits mark a run: 0xC5 means five copies of the next byte. Values from
            // 0xC0 up must themselves be coded as runs, and 0xC0 consumes its value byte without
            // writing anything.
            if (b >= 0xC0) {
                if (m_s.AtEnd())
                    return filled > 0;
                m_run = b & 0x3F;
                m_value = m_s.U8();
            } else {
                line[filled++] = b;
            }
        }
        return true;
    }

private:
    TByteReader& m_s;
    size_t m_run = 0;
    uint8_t m_value = 0;
};

} // namespace

void TPCXImage::LoadFromStream(TByteReader& stream) {
    const size_t start = stream.Position();
    TPcxHeader h = ReadHeader(stream);
    const int bits = h.Planes * h.BitsPerPixel;
    TPixelFormat format = bits == 1 || bits == 4 ? TPixelFormat::pf4bit
                          : bits == 8            ? TPixelFormat::pf8bit
                                                 : TPixelFormat::pf24bit;
    TBitmap bitmap(0, 0, format);
    if (format == TPixelFormat::pf4bit) {
        bitmap.SetPalette(h.Colors16);
    } else if (format == TPixelFormat::pf8bit) {
        // The palette is the last 768 bytes; a file without room for them is damaged.
        if (stream.Size() - start <= kHeaderSize + kPaletteSize)
            throw EAbort();
        // The decoder reads on from the current position, so the stream must come back here after
        // the palette is read.
        const size_t dataAt = stream.Position();
        stream.Seek(stream.Size() - kPaletteSize);
        TPalette palette(256);
        for (TPaletteEntry& e : palette) {
            e.Red = stream.U8();
            e.Green = stream.U8();
            e.Blue = stream.U8();
        }
        bitmap.SetPalette(std::move(palette));
        stream.Seek(dataAt);
    }
    bitmap.SetSize(h.Width, h.Height);

    TPcxDecoder decoder(stream);
    // Holds all planes of one picture line, one after another, `BytesPerLine` apart.
    std::vector<uint8_t> line(size_t(h.Planes) * h.BytesPerLine);
    for (int32_t y = 0; y < h.Height; ++y) {
        // What is missing at the end stays zero, as the bitmap already is.
        if (!decoder.Line(line))
            break;
        uint8_t* out = bitmap.ScanLine(y);
        for (int32_t i = 0; i < h.Width; ++i) {
            // Plane j supplies bit j at one bit per plane, so planes 0 and 2 set give index 5.
            // With 8-bit planes, plane 0 (red) lands in the low byte.
            uint32_t value = 0;
            for (uint32_t j = 0; j < h.Planes; ++j) {
                const uint8_t* plane = line.data() + size_t(j) * h.BytesPerLine;
                if (h.BitsPerPixel == 4)
                    value |= uint32_t(i % 2 == 0 ? plane[i / 2] >> 4 : plane[i / 2] & 0x0F) << (4 * j);
                else if (h.BitsPerPixel == 8)
                    value |= uint32_t(plane[i]) << (8 * j);
                else
                    value |= uint32_t(plane[i / 8] >> (7 - i % 8) & 1) << j;
            }
            if (format == TPixelFormat::pf24bit) {
                // Bitmap pixels are stored blue first, so the third plane goes to the first byte.
                out[3 * i] = uint8_t(value >> 16);
                out[3 * i + 1] = uint8_t(value >> 8);
                out[3 * i + 2] = uint8_t(value);
            } else {
                bitmap.SetPixelIndex(i, y, uint8_t(value));
            }
        }
    }
    TakePixels(bitmap);
}

void RegisterPcxPictureFormat() {
    RegisterPictureFormat("pcx", []() -> std::unique_ptr<TPicture> { return std::make_unique<TPCXImage>(); });
}
