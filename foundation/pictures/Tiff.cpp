/*
 * Reads TIFF pictures into 1-bit or 24-bit bitmaps and writes them as LZW-coded RGB. ReadTiff
 * settles the byte order, takes the entries of the chain's last directory, gathers them in
 * TTIFFVars and refuses layouts it cannot convert. ReadStrips or ReadTiles then pull rows through
 * NextRow, and TPixelWriter stores them. Refusals raise EAbort before the caller's bitmap is
 * touched. Saving puts the directory last, because its entries need the offsets and the length of
 * what precedes them.
 */
#include "foundation/pictures/Tiff.h"

#include "foundation/base/Errors.h"
#include "foundation/pictures/TiffCodecs.h"
#include "platform/Screen.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <set>
#include <string>

namespace {

// Tag numbers as the TIFF format defines them; FindEntry looks entries up by these.
constexpr uint16_t kTagImageWidth = 256;
constexpr uint16_t kTagImageLength = 257;
constexpr uint16_t kTagBitsPerSample = 258;
constexpr uint16_t kTagCompression = 259;
constexpr uint16_t kTagPhotometric = 262;
constexpr uint16_t kTagFillOrder = 266;
constexpr uint16_t kTagStripOffsets = 273;
constexpr uint16_t kTagOrientation = 274;
constexpr uint16_t kTagSamplesPerPixel = 277;
constexpr uint16_t kTagRowsPerStrip = 278;
constexpr uint16_t kTagStripByteCounts = 279;
constexpr uint16_t kTagXResolution = 282;
constexpr uint16_t kTagYResolution = 283;
constexpr uint16_t kTagPlanarConfiguration = 284;
constexpr uint16_t kTagXPosition = 286;
constexpr uint16_t kTagYPosition = 287;
constexpr uint16_t kTagT4Options = 292;
constexpr uint16_t kTagResolutionUnit = 296;
constexpr uint16_t kTagSoftware = 305;
constexpr uint16_t kTagPredictor = 317;
constexpr uint16_t kTagColorMap = 320;
constexpr uint16_t kTagTileWidth = 322;
constexpr uint16_t kTagTileLength = 323;
constexpr uint16_t kTagTileOffsets = 324;
constexpr uint16_t kTagTileByteCounts = 325;

// Field types of the format. They decide how wide an element is, and so whether the values fit in
// the entry itself.
constexpr uint16_t kTypeByte = 1;
constexpr uint16_t kTypeAscii = 2;
constexpr uint16_t kTypeShort = 3;
constexpr uint16_t kTypeLong = 4;
constexpr uint16_t kTypeRational = 5;
constexpr uint16_t kTypeSignedByte = 6;
constexpr uint16_t kTypeUndefined = 7;
constexpr uint16_t kTypeSignedShort = 8;

// Photometric values: what a sample means. The first two differ only in which end of the scale is
// white.
constexpr uint16_t kWhiteIsZero = 0;
constexpr uint16_t kBlackIsZero = 1;
constexpr uint16_t kRgb = 2;
constexpr uint16_t kPalette = 3;
constexpr uint16_t kCmyk = 5;
constexpr uint16_t kCieLab = 8;

// --- Reading the directory ---------------------------------------------------

struct TTiffEntry {
    // One directory entry, 12 bytes in the file. Value holds the data itself when that takes at
    // most four bytes, otherwise an offset to it.
    uint16_t Tag;
    uint16_t Type;
    uint32_t Count;
    uint8_t Value[4]; // as stored, in the file's byte order
};

// Reads numbers in the file's byte order. It keeps a reference to the stream, which must outlive
// it, and most calls move the stream's position.
class TTiffReader {
public:
    TTiffReader(TByteReader& stream, bool littleEndian) : m_stream(stream), m_little(littleEndian) {}

    uint16_t U16() { return m_little ? m_stream.U16LE() : m_stream.U16BE(); }
    uint32_t U32() { return m_little ? m_stream.U32LE() : m_stream.U32BE(); }
    // Decodes bytes already in memory, without moving the stream: 01 02 is 0x0201 in a
    // little-endian file and 0x0102 in a big-endian one.
    uint16_t U16At(const uint8_t* p) const { return m_little ? uint16_t(p[0] | p[1] << 8) : uint16_t(p[0] << 8 | p[1]); }
    uint32_t U32At(const uint8_t* p) const {
        return m_little ? uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24
                        : uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    }
    bool LittleEndian() const { return m_little; }
    TByteReader& Stream() { return m_stream; }

    // The directories of the chain; the last one's entries. A chain that comes
    // back to a directory already read ends there.
    std::vector<TTiffEntry> ReadLastDirectory(uint32_t first) {
        std::vector<TTiffEntry> entries;
        std::set<uint32_t> visited;
        // An offset of 0 ends the chain; insert reports false for an offset seen before, which
        // keeps a circular chain from looping forever.
        for (uint32_t offset = first; offset != 0 && visited.insert(offset).second;) {
            m_stream.Seek(offset);
            uint16_t count = U16();
            // Checked before anything is reserved: 100 entries need 1200 bytes still in the
            // stream.
            if (size_t(count) * 12 > m_stream.Remaining())
                throw EAbort();
            // Drops the previous directory's entries, so that what remains after the loop belongs
            // to the last one.
            entries.clear();
            entries.reserve(count);
            for (uint16_t i = 0; i < count; ++i) {
                TTiffEntry e;
                e.Tag = U16();
                e.Type = U16();
                e.Count = U32();
                m_stream.Read(e.Value, 4);
                entries.push_back(e);
            }
            // The next directory's offset directly follows the entries, so all of them must have
            // been read by now.
            offset = U32();
        }
        return entries;
    }

    // Types not named here, LONG among them, count as four bytes.
    static size_t ElementSize(uint16_t type) {
        switch (type) {
        case kTypeByte: case kTypeAscii: case kTypeSignedByte: case kTypeUndefined: return 1;
        case kTypeShort: case kTypeSignedShort: return 2;
        case kTypeRational: return 8;
        default: return 4;
        }
    }

    // The entry's bytes: in its value field when they fit, else at its offset.
    std::pair<const uint8_t*, size_t> Bytes(const TTiffEntry& e) {
        // In 64 bits, since a 32-bit count times 8 can pass 32 bits.
        uint64_t total = uint64_t(e.Count) * ElementSize(e.Type);
        // This pointer leads into the entry itself, so the entry must outlive its use.
        if (total <= 4)
            return {e.Value, size_t(total)};
        uint32_t offset = U32At(e.Value);
        // The offset is tested first, so the subtraction cannot wrap below zero.
        if (offset > m_stream.Size() || total > m_stream.Size() - offset)
            throw EAbort();
        m_stream.Seek(offset);
        return {m_stream.Here(), size_t(total)};
    }

    // The values as integers (bytes, SHORTs or LONGs by the entry's type).
    std::vector<uint32_t> Array(const TTiffEntry& e) {
        auto [p, size] = Bytes(e);
        size_t element = std::min<size_t>(ElementSize(e.Type), 4);
        // Bytes has already refused a count that runs past the stream, so a false count cannot ask
        // for more memory than the file's size warrants.
        std::vector<uint32_t> values(e.Count);
        for (uint32_t i = 0; i < e.Count; ++i) {
            const uint8_t* v = p + size_t(i) * element;
            values[i] = element == 1 ? *v : element == 2 ? U16At(v) : U32At(v);
        }
        (void)size;
        return values;
    }

    // A closing zero byte stored in the file stays in the string; the one comparison made with it
    // looks at the first 15 characters only.
    std::string String(const TTiffEntry& e) {
        auto [p, size] = Bytes(e);
        return std::string(reinterpret_cast<const char*>(p), size);
    }

private:
    TByteReader& m_stream;
    bool m_little;
};

// The values of the directory that shape the picture.
struct TTIFFVars {
    uint32_t Width = 0;
    uint32_t Height = 0;
    uint32_t SamplesPerPixel = 1;
    uint32_t BitsPerSample = 1;
    uint32_t RowsPerStrip = 0;
    int32_t TileWidth = -1;
    int32_t TileLength = -1;
    uint16_t Photometric = kRgb;
    uint16_t PlanarConfiguration = 1;
    uint16_t Orientation = 1;
    uint16_t Compression = kTiffNoCompression;
    std::vector<uint32_t> StripOffsets;
    std::vector<uint32_t> StripByteCounts;
    std::vector<uint32_t> TileOffsets;
    std::vector<uint32_t> TileByteCounts;
    TPalette ColorMap; // empty when the file has none
    uint32_t Predictor = 1;
    uint32_t T4Options = 0;
    uint32_t FillOrder = 1;
    std::string Software;
    bool LittleEndian = true;
};

const TTiffEntry* FindEntry(const std::vector<TTiffEntry>& entries, uint16_t tag) {
    // With duplicate tags the first entry wins.
    for (const TTiffEntry& e : entries)
        if (e.Tag == tag)
            return &e;
    return nullptr;
}

// A single number from the entry's value field, or the fallback when the tag is absent, has no
// elements or is a RATIONAL, whose eight bytes lie elsewhere.
uint32_t Value(TTiffReader& r, const std::vector<TTiffEntry>& entries, uint16_t tag, uint32_t fallback) {
    const TTiffEntry* e = FindEntry(entries, tag);
    if (!e || e->Count == 0)
        return fallback;
    uint8_t bytes[4];
    std::memcpy(bytes, e->Value, 4);
    // Short values sit at the start of the field in either byte order: a big-endian SHORT 1 is
    // stored as 00 01 00 00, so reading four bytes would give 65536.
    switch (TTiffReader::ElementSize(e->Type)) {
    case 1: return bytes[0];
    case 2: return r.U16At(bytes);
    case 4: return r.U32At(bytes);
    default: return fallback;
    }
}

std::vector<uint32_t> ArrayOf(TTiffReader& r, const std::vector<TTiffEntry>& entries, uint16_t tag) {
    const TTiffEntry* e = FindEntry(entries, tag);
    return e ? r.Array(*e) : std::vector<uint32_t>{};
}

TTIFFVars ReadVars(TTiffReader& r, const std::vector<TTiffEntry>& entries) {
    TTIFFVars v;
    v.LittleEndian = r.LittleEndian();
    v.Width = Value(r, entries, kTagImageWidth, 0);
    v.Height = Value(r, entries, kTagImageLength, 0);
    v.SamplesPerPixel = Value(r, entries, kTagSamplesPerPixel, 1);
    std::vector<uint32_t> bits = ArrayOf(r, entries, kTagBitsPerSample);
    // One number stands for all samples from here on, so 8, 8, 8 is taken as 8 while 5, 6, 5 is
    // refused.
    for (uint32_t b : bits)
        if (b != bits.back())
            throw EAbort();
    if (!bits.empty())
        v.BitsPerSample = bits.back();
    // Without the tag, or with its largest value, the whole picture is one strip.
    v.RowsPerStrip = Value(r, entries, kTagRowsPerStrip, v.Height);
    if (v.RowsPerStrip == 0xFFFFFFFF)
        v.RowsPerStrip = v.Height;
    // The fallback comes back as -1 through the cast, which ReadTiff's test for tiles takes as
    // none.
    v.TileWidth = int32_t(Value(r, entries, kTagTileWidth, uint32_t(-1)));
    v.TileLength = int32_t(Value(r, entries, kTagTileLength, uint32_t(-1)));
    v.Photometric = uint16_t(Value(r, entries, kTagPhotometric, kRgb));
    v.PlanarConfiguration = uint16_t(Value(r, entries, kTagPlanarConfiguration, 1));
    v.Orientation = uint16_t(Value(r, entries, kTagOrientation, 1));
    v.Compression = uint16_t(Value(r, entries, kTagCompression, kTiffNoCompression));
    v.StripOffsets = ArrayOf(r, entries, kTagStripOffsets);
    v.StripByteCounts = ArrayOf(r, entries, kTagStripByteCounts);
    v.TileOffsets = ArrayOf(r, entries, kTagTileOffsets);
    v.TileByteCounts = ArrayOf(r, entries, kTagTileByteCounts);
    v.Predictor = Value(r, entries, kTagPredictor, 1);
    v.T4Options = Value(r, entries, kTagT4Options, 0);
    v.FillOrder = Value(r, entries, kTagFillOrder, 1);
    if (const TTiffEntry* e = FindEntry(entries, kTagSoftware))
        v.Software = r.String(*e);

    // RGB makes no sense for a single bit, and it is also the fallback for a missing tag. Such a
    // picture, plain or fax coded, is taken as white-is-zero; otherwise KindOf would find no
    // conversion for it.
    if (v.SamplesPerPixel == 1 && v.BitsPerSample == 1 && v.Compression >= 1 && v.Compression <= 4 &&
        v.Photometric == kRgb)
        v.Photometric = kWhiteIsZero;

    if (v.Photometric == kPalette) {
        // Indexes beyond 8 bits are not looked up, so neither is a bigger map.
        uint32_t n = 1u << std::min<uint32_t>(v.BitsPerSample, 8);
        std::vector<uint32_t> map = ArrayOf(r, entries, kTagColorMap);
        // The map holds every red, then every green, then every blue. At 4 bits n is 16, so 48
        // values are needed, and colour 5 is made of map[5], map[21] and map[37].
        if (map.size() < 3 * size_t(n))
            throw EAbort();
        // Map values have 16 bits and keep their high byte: 0xFFFF becomes 255.
        v.ColorMap.resize(n);
        for (uint32_t i = 0; i < n; ++i)
            v.ColorMap[i] = {uint8_t(map[i] >> 8 & 0xFF), uint8_t(map[n + i] >> 8 & 0xFF),
                             uint8_t(map[2 * n + i] >> 8 & 0xFF)};
    }
    return v;
}

// --- Samples to pixels ---------------------------------------------------------

enum class TSampleKind { None, Rgb8, Rgb16, Rgb555, Palette, Grey, Bilevel, Cmyk, Lab, Grey16 };

// Picks the conversion from photometric, samples per pixel and bits together; None means there is
// none, and Readable then refuses the picture. RGB with a fourth sample counts as RGB: Put steps
// over the extra one.
TSampleKind KindOf(const TTIFFVars& v) {
    uint16_t p = v.Photometric;
    uint32_t s = v.SamplesPerPixel, b = v.BitsPerSample;
    bool grey = p == kWhiteIsZero || p == kBlackIsZero;
    if (p == kRgb && (s == 3 || s == 4) && b == 8)
        return TSampleKind::Rgb8;
    if (p == kRgb && (s == 3 || s == 4) && b == 16)
        return TSampleKind::Rgb16;
    if (p == kRgb && s == 1 && b == 16)
        return TSampleKind::Rgb555;
    if (p == kPalette && s == 1 && b >= 1 && b <= 8)
        return TSampleKind::Palette;
    if (grey && s == 1 && (b == 8 || b == 4))
        return TSampleKind::Grey;
    if (grey && s == 1 && b == 1)
        return TSampleKind::Bilevel;
    if (p == kCmyk && s == 4 && b == 8)
        return TSampleKind::Cmyk;
    if (p == kCieLab && s == 3 && b == 8)
        return TSampleKind::Lab;
    // Sixteen-bit grey is taken only when stored uncompressed.
    if (grey && s == 1 && b == 16 && v.Compression == kTiffNoCompression)
        return TSampleKind::Grey16;
    return TSampleKind::None;
}

// A layout the reader would turn into wrong or blank pixels is refused:
// samples it has no conversion for, planes other than those of 8-bit RGB,
// differencing it cannot undo, fax coding of more than a bit a pixel (its
// rows are a bit a pixel, shorter than the samples would need).
bool Readable(const TTIFFVars& v, TSampleKind kind) {
    if (kind == TSampleKind::None)
        return false;
    if (IsFaxCompression(v.Compression) && (v.SamplesPerPixel != 1 || v.BitsPerSample != 1))
        return false;
    // ReadStrips puts exactly three planes together, so planar RGB with a fourth sample is refused
    // too.
    if (v.PlanarConfiguration == 2 && v.SamplesPerPixel > 1 && !(kind == TSampleKind::Rgb8 && v.SamplesPerPixel == 3))
        return false;
    // The predictor matters only with LZW, because NextRow undoes it in no other case.
    if (v.Compression == kTiffLzw && v.Predictor != 1 &&
        (v.Predictor != 2 || !TiffPredictorSupported(v.BitsPerSample)))
        return false;
    return true;
}

// Turns linear light from 0 to 1 into a byte through a square root: 0.25 gives 0.5 * 256 = 128.
// Values of 1 and above are caught first, since 256 does not fit in a byte.
uint8_t LabChannel(double c) {
    if (c <= 0)
        return 0;
    if (c >= 1)
        return 255;
    return uint8_t(std::trunc(std::sqrt(c) * 256));
}

void LabToRgb(uint8_t lByte, uint8_t aByte, uint8_t bByte, uint8_t rgb[3]) {
    // Bytes count from -127 to 128, with 0x80 as the top. The scaling below maps that span onto
    // -100 to 100: -127 gives -100, 128 gives 100, and 0 gives about -0.4.
    auto signedByte = [](uint8_t v) { return v == 0x80 ? 128 : int(int8_t(v)); };
    double l = lByte * 100.0 / 255;
    double a = (signedByte(aByte) + 127) * 200.0 / 255 - 100;
    double b = (signedByte(bByte) + 127) * 200.0 / 255 - 100;
    double fy = (l + 16) / 116;
    double x, y, z;
    // Near black the cube gives way to a straight line. The two meet at this lightness: both give
    // about 0.008856 for y.
    if (l >= 7.9996) {
        x = std::pow(fy + a / 500, 3);
        y = fy * fy * fy;
        z = std::pow(fy - b / 200, 3);
    } else {
        x = l / 903.3 + a / 3893.5;
        y = l / 903.3;
        z = l / 903.3 - b / 1557.4;
    }
    // From XYZ to linear red, green and blue. Each row's factors add up to 1, so white (x = y = z
    // = 1) gives 255 in all three; LabChannel clamps results outside 0 to 1.
    rgb[0] = LabChannel(2.69 * x - 1.276 * y - 0.414 * z);
    rgb[1] = LabChannel(-1.022 * x + 1.978 * y + 0.044 * z);
    rgb[2] = LabChannel(0.061 * x - 0.224 * y + 1.163 * z);
}

// Writes decoded rows into the bitmap.
class TPixelWriter {
public:
    // The kind is worked out once here. Both arguments are kept by reference and must outlive the
    // writer, and the bitmap must have its final size before the first Put.
    TPixelWriter(const TTIFFVars& v, TBitmap& bitmap) : m_v(v), m_bitmap(bitmap), m_kind(KindOf(v)) {}

    TSampleKind Kind() const { return m_kind; }

    // `count` pixels of a row at column x of bitmap row y; pixels beyond the
    // image are dropped.
    void Put(const std::vector<uint8_t>& row, int64_t y, int64_t x, int64_t count) {
        // Also keeps the count below from turning negative.
        if (y >= m_bitmap.Height() || x >= m_bitmap.Width())
            return;
        // Tiles overhang the right edge: at width 100, a 64-pixel tile at column 64 keeps 36
        // pixels.
        count = std::min<int64_t>(count, m_bitmap.Width() - x);
        uint8_t* line = m_bitmap.ScanLine(int32_t(y));
        // This kind goes with the 1-bit bitmap that ReadTiff makes; the other kinds write three
        // bytes a pixel into a 24-bit one.
        if (m_kind == TSampleKind::Bilevel) {
            PutBilevel(row, line, x, count);
            return;
        }
        uint8_t* out = line + 3 * x;
        uint32_t s = m_v.SamplesPerPixel;
        bool little = m_v.LittleEndian;
        auto sample16 = [&](size_t i) {
            return little ? uint32_t(row[2 * i] | row[2 * i + 1] << 8) : uint32_t(row[2 * i] << 8 | row[2 * i + 1]);
        };
        for (int64_t i = 0; i < count; ++i, out += 3) {
            size_t k = size_t(i);
            uint8_t red = 0, green = 0, blue = 0;
            switch (m_kind) {
            case TSampleKind::Rgb8:
                red = row[k * s], green = row[k * s + 1], blue = row[k * s + 2];
                break;
            case TSampleKind::Rgb16: {
                // Where the more significant byte of each 16-bit sample lies; the other byte is
                // dropped.
                size_t high = little ? 1 : 0;
                red = row[2 * (k * s) + high], green = row[2 * (k * s + 1) + high], blue = row[2 * (k * s + 2) + high];
                break;
            }
            case TSampleKind::Rgb555: {
                uint32_t value = sample16(k);
                red = uint8_t((value >> 10 & 31) * 8), green = uint8_t((value >> 5 & 31) * 8), blue = uint8_t((value & 31) * 8);
                break;
            }
            case TSampleKind::Palette: {
                // One-bit indexes are still packed, eight to a byte with the leftmost highest:
                // pixel 10 is bit 5 of row[1]. Wider ones already take a byte each.
                uint32_t index = m_v.BitsPerSample == 1 ? (row[k >> 3] >> (7 - (k & 7)) & 1) : row[k];
                // Clamped to the last colour, so no index reads past the map.
                const TPaletteEntry& e = m_v.ColorMap[std::min<size_t>(index, m_v.ColorMap.size() - 1)];
                red = e.Red, green = e.Green, blue = e.Blue;
                break;
            }
            case TSampleKind::Grey: {
                // Four-bit samples arrive here already multiplied by 16 in NextRow.
                uint8_t value = row[k];
                if (m_v.Photometric == kWhiteIsZero)
                    value = uint8_t(255 - value);
                red = green = blue = value;
                break;
            }
            case TSampleKind::Cmyk: {
                const uint8_t* c = &row[4 * k];
                // Black scales what the ink leaves: with black 55 and cyan 155, red is 200 * 100 /
                // 255 = 78.
                red = uint8_t((255 - c[3]) * (255 - c[0]) / 255);
                green = uint8_t((255 - c[3]) * (255 - c[1]) / 255);
                blue = uint8_t((255 - c[3]) * (255 - c[2]) / 255);
                break;
            }
            case TSampleKind::Lab: {
                uint8_t rgb[3];
                LabToRgb(row[3 * k], row[3 * k + 1], row[3 * k + 2], rgb);
                red = rgb[0], green = rgb[1], blue = rgb[2];
                break;
            }
            case TSampleKind::Grey16: {
                uint32_t value = sample16(k);
                // Inverted at full width, before the shift below narrows the value.
                if (m_v.Photometric == kWhiteIsZero)
                    value = 0xFFFF - value;
                // Files whose software text starts this way are shifted by 4 instead of 8, so
                // 0x0FFF becomes 255; the cap holds larger values at 255. A shorter text simply
                // compares unequal.
                bool scaled12 = m_v.Software.compare(0, 15, "Look@Molli v1.1") == 0;
                red = green = blue = uint8_t(std::min<uint32_t>(255, value >> (scaled12 ? 4 : 8)));
                break;
            }
            case TSampleKind::Bilevel:
            case TSampleKind::None: break;
            }
            out[0] = blue, out[1] = green, out[2] = red;
        }
    }

    // Planar RGB: one row of each plane.
    void PutPlanes(const std::vector<uint8_t> (&rows)[3], int64_t y, int64_t count) {
        if (y >= m_bitmap.Height())
            return;
        count = std::min<int64_t>(count, m_bitmap.Width());
        uint8_t* out = m_bitmap.ScanLine(int32_t(y));
        for (int64_t i = 0; i < count; ++i, out += 3) {
            // Planes come as red, green, blue, while the bitmap stores blue first.
            out[0] = rows[2][size_t(i)];
            out[1] = rows[1][size_t(i)];
            out[2] = rows[0][size_t(i)];
        }
    }

private:
    // Copies packed bits whole bytes at a time, into a bitmap whose palette has 0 as black and 1
    // as white. Uncompressed white-is-zero rows are therefore inverted, and fax-coded ones are
    // not; for black-is-zero it is the other way round.
    void PutBilevel(const std::vector<uint8_t>& row, uint8_t* line, int64_t x, int64_t count) {
        // Fax decoding gives 1 for the runs coded as white, which are samples of
        // 0: white in a white-is-zero picture, black in a black-is-zero one.
        bool invert = (m_v.Photometric == kWhiteIsZero) != IsFaxCompression(m_v.Compression);
        size_t bytes = size_t((count + 7) / 8);
        uint8_t* out = line + x / 8; // x is a multiple of 16 for tiles, 0 for strips
        for (size_t i = 0; i < bytes; ++i)
            out[i] = invert ? uint8_t(~row[i]) : row[i];
        // Clears the unused bits of the last byte: a count of 10 leaves two pixels there, so the
        // mask is 0xC0.
        if (count % 8 != 0)
            out[bytes - 1] &= uint8_t(0xFF << (8 - count % 8));
    }

    const TTIFFVars& m_v;
    TBitmap& m_bitmap;
    TSampleKind m_kind;
};

// --- Strips and tiles ----------------------------------------------------------

uint64_t BytesPerRow(uint64_t pixels, uint32_t samples, uint32_t bits) { return (pixels * samples * bits + 7) / 8; }

// The bytes of strip or tile i: from its offset, its byte count long, or to the
// end of the stream when it has no count.
std::pair<const uint8_t*, size_t> Segment(TByteReader& stream, const std::vector<uint32_t>& offsets,
                                          const std::vector<uint32_t>& counts, size_t i) {
    uint64_t offset = offsets[i];
    // Must precede the subtractions below, which would wrap for an offset past the end.
    if (offset > stream.Size())
        throw EAbort();
    // Taking the rest is enough, since the callers stop after the rows they need: offset 400 in a
    // stream of 1000 bytes gives 600.
    uint64_t size = i < counts.size() && counts[i] != 0 ? counts[i] : stream.Size() - offset;
    if (size > stream.Size() - offset)
        throw EAbort();
    // The result points into the stream's bytes, so several segments can be in use at once
    // although the stream's position moves on.
    stream.Seek(size_t(offset));
    return {stream.Here(), size_t(size)};
}

TTiffCoding CodingOf(const TTIFFVars& v) {
    return {v.Compression, v.T4Options, uint16_t(v.FillOrder)};
}

// A decoded row turned into samples of whole bytes, the predictor undone.
bool NextRow(TTiffRowDecoder& decoder, const TTIFFVars& v, uint64_t pixels, uint32_t samplesPerRowPixel,
             uint32_t predictorDistance, std::vector<uint8_t>& row) {
    // False means that no further row could be decoded, which the callers turn into EAbort. The
    // steps below must keep their order: the predictor works on unpacked samples, and grey is
    // scaled only once the differences are summed.
    if (!decoder.DecodeRow(row))
        return false;
    // Fax rows already are one bit a pixel, the form that PutBilevel takes.
    if (!IsFaxCompression(v.Compression))
        UnpackTiffSamples(row, v.BitsPerSample, size_t(pixels * samplesPerRowPixel));
    // The distance is the number of samples between a value and the one it was stored relative to:
    // 3 for interleaved RGB, 1 within a plane.
    if (v.Predictor == 2 && v.Compression == kTiffLzw)
        UndoTiffPredictor(row, v.BitsPerSample, predictorDistance, v.LittleEndian);
    // Spreads 0 to 15 over 0 to 240. Palette samples must stay as they are, being indexes.
    if (v.BitsPerSample == 4 && (v.Photometric == kWhiteIsZero || v.Photometric == kBlackIsZero))
        for (uint8_t& b : row)
            b = uint8_t(b * 16);
    return true;
}

void ReadStrips(TByteReader& stream, const TTIFFVars& v, TPixelWriter& writer) {
    uint64_t rowsPerStrip = v.RowsPerStrip;
    TTiffCoding coding = CodingOf(v);
    // With one sample per pixel both configurations lay out the same bytes.
    if (v.PlanarConfiguration == 2 && v.SamplesPerPixel > 1) {
        // The strips of the first plane come first, then the second's, then the third's. Six
        // strips make two a plane, and i = 1 combines strips 1, 3 and 5.
        size_t perPlane = v.StripOffsets.size() / 3;
        if (perPlane == 0) // not a strip for each plane: nothing to show
            throw EAbort();
        uint64_t bytesPerRow = BytesPerRow(v.Width, 1, v.BitsPerSample);
        for (size_t i = 0; i < perPlane; ++i) {
            uint64_t first = i * rowsPerStrip;
            // Strips that start below the picture are ignored.
            if (first >= v.Height)
                break;
            // The last strip may be shorter: at height 100 with 64 rows a strip, the second has
            // 36.
            uint64_t rows = std::min<uint64_t>(rowsPerStrip, v.Height - first);
            // All three are open together because a bitmap row needs one row from each plane.
            std::unique_ptr<TTiffRowDecoder> decoders[3];
            for (size_t plane = 0; plane < 3; ++plane) {
                auto [data, size] = Segment(stream, v.StripOffsets, v.StripByteCounts, plane * perPlane + i);
                decoders[plane] = std::make_unique<TTiffRowDecoder>(data, size, coding, size_t(bytesPerRow), v.Width);
            }
            std::vector<uint8_t> planeRows[3];
            for (uint64_t r = 0; r < rows; ++r) {
                // Each plane holds one sample per pixel, so its differences run from byte to byte.
                for (size_t plane = 0; plane < 3; ++plane)
                    if (!NextRow(*decoders[plane], v, v.Width, 1, 1, planeRows[plane]))
                        throw EAbort();
                writer.PutPlanes(planeRows, int64_t(first + r), v.Width);
            }
        }
        return;
    }
    uint64_t bytesPerRow = BytesPerRow(v.Width, v.SamplesPerPixel, v.BitsPerSample);
    std::vector<uint8_t> row;
    for (size_t i = 0; i < v.StripOffsets.size(); ++i) {
        uint64_t first = i * rowsPerStrip;
        if (first >= v.Height)
            break;
        uint64_t rows = std::min<uint64_t>(rowsPerStrip, v.Height - first);
        auto [data, size] = Segment(stream, v.StripOffsets, v.StripByteCounts, i);
        TTiffRowDecoder decoder(data, size, coding, size_t(bytesPerRow), v.Width);
        for (uint64_t r = 0; r < rows; ++r) {
            // Interleaved samples differ from the same channel of the previous pixel, hence the
            // samples per pixel as the distance.
            if (!NextRow(decoder, v, v.Width, v.SamplesPerPixel, v.SamplesPerPixel, row))
                throw EAbort();
            writer.Put(row, int64_t(first + r), 0, v.Width);
        }
    }
}

void ReadTiles(TByteReader& stream, const TTIFFVars& v, TPixelWriter& writer) {
    // ReadTiff has checked that both are positive multiples of 16, so the casts keep their values
    // and each tile starts on a whole byte of a 1-bit line.
    uint64_t tileWidth = uint32_t(v.TileWidth), tileLength = uint32_t(v.TileLength);
    uint64_t bytesPerRow = BytesPerRow(tileWidth, v.SamplesPerPixel, v.BitsPerSample);
    TTiffCoding coding = CodingOf(v);
    std::vector<uint8_t> row;
    // Tiles run left to right, then down. At width 100 with 64-pixel tiles the columns are 0 and
    // 64; the next would be 128, so the third tile starts a new band.
    uint64_t column = 0, top = 0;
    for (size_t i = 0; i < v.TileOffsets.size() && top < v.Height; ++i) {
        auto [data, size] = Segment(stream, v.TileOffsets, v.TileByteCounts, i);
        TTiffRowDecoder decoder(data, size, coding, size_t(bytesPerRow), uint32_t(tileWidth));
        // Rows below the picture's bottom edge are not even decoded, so a tile whose data ends
        // there does no harm.
        for (uint64_t r = 0; r < tileLength && top + r < v.Height; ++r) {
            if (!NextRow(decoder, v, tileWidth, v.SamplesPerPixel, v.SamplesPerPixel, row))
                throw EAbort();
            writer.Put(row, int64_t(top + r), int64_t(column), int64_t(tileWidth));
        }
        column += tileWidth;
        if (column >= v.Width) {
            column = 0;
            top += tileLength;
        }
    }
}

void ReadTiff(TByteReader& stream, TBitmap& bitmap) {
    // Offsets in the file count from its first byte.
    stream.Seek(0);
    uint8_t order[2];
    // Read as raw bytes, since these two letters decide the order in which all later numbers are
    // read.
    stream.Read(order, 2);
    bool little;
    if (order[0] == 'I' && order[1] == 'I')
        little = true;
    else if (order[0] == 'M' && order[1] == 'M')
        little = false;
    else
        throw EAbort();
    TTiffReader reader(stream, little);
    reader.U16(); // the version is not checked
    uint32_t first = reader.U32();
    std::vector<TTiffEntry> entries = reader.ReadLastDirectory(first);
    TTIFFVars v = ReadVars(reader, entries);

    // An absent size tag reads as 0 and is refused here too.
    if (v.Width == 0 || v.Height == 0)
        throw EAbort();
    // Comes before any buffer or bitmap is sized from the file's numbers.
    CheckPictureSize(v.Width, v.Height);
    // JPEG, Deflate and the rest would give pixels nobody decoded.
    if (!IsKnownTiffCompression(v.Compression))
        throw EAbort();
    // Either tag marks the picture as tiled; if the other is missing it is -1 and fails the check
    // below.
    bool tiled = v.TileWidth > 0 || v.TileLength > 0;
    if (tiled) {
        if (v.TileOffsets.empty() || v.PlanarConfiguration == 2)
            throw EAbort();
        if (v.TileWidth <= 0 || v.TileLength <= 0 || v.TileWidth % 16 != 0 || v.TileLength % 16 != 0)
            throw EAbort();
    } else if (v.StripOffsets.empty()) {
        throw EAbort();
    }

    // A 1-bit palette picture goes to 24 bits instead, because its two colours need not be black
    // and white.
    bool bilevel = v.SamplesPerPixel == 1 && v.BitsPerSample == 1 && v.Photometric != kPalette;
    TBitmap result(0, 0, bilevel ? TPixelFormat::pf1bit : TPixelFormat::pf24bit);
    if (bilevel)
        result.SetPalette({{0, 0, 0, 0}, {255, 255, 255, 0}});
    result.SetSize(int32_t(v.Width), int32_t(v.Height));
    TPixelWriter writer(v, result);
    // The bitmap's format and the writer's kind must agree before a row is written; a 1-bit
    // picture with no conversion stops here.
    if (!Readable(v, writer.Kind()))
        throw EAbort();
    if (tiled)
        ReadTiles(stream, v, writer);
    else
        ReadStrips(stream, v, writer);
    bitmap.TakePixels(result);
}

// --- Writing -------------------------------------------------------------------

void PutU16(std::vector<uint8_t>& out, size_t at, uint16_t value) {
    // Overwrites bytes that already exist, low byte first to match the "II" mark; the vector is
    // not enlarged.
    out[at] = uint8_t(value);
    out[at + 1] = uint8_t(value >> 8);
}

void PutU32(std::vector<uint8_t>& out, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out[at + size_t(i)] = uint8_t(value >> (8 * i));
}

// Appends one 12-byte entry. A SHORT may be passed as a 32-bit value because little-endian order
// puts its two bytes first in the field: 8 becomes 08 00 00 00.
void AppendEntry(std::vector<uint8_t>& out, uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
    AppendU16LE(out, tag);
    AppendU16LE(out, type);
    AppendU32LE(out, count);
    AppendU32LE(out, value);
}

} // namespace

void TTiffImage::LoadFromStream(TByteReader& stream) {
    TBitmap read;
    ReadTiff(stream, read);
    TakePixels(read);
}

// Lays out header, bit depths, one LZW strip, rationals and directory, appending to the stream.
// The bitmap itself is turned into 24 bits on the way and stays so.
void TTiffImage::SaveToStream(std::vector<uint8_t>& stream) {
    SetPixelFormat(TPixelFormat::pf24bit);
    const uint32_t width = uint32_t(Width()), height = uint32_t(Height());
    const size_t start = stream.size();
    auto position = [&](size_t at) { return uint32_t(at); };
    // Room for the header, filled in once the directory's offset is known.
    stream.resize(start + 8, 0);
    // Three SHORTs take six bytes, too many for an entry's value field, so they stand here and the
    // entry holds their offset.
    const size_t bitsAt = stream.size();
    for (int i = 0; i < 3; ++i)
        AppendU16LE(stream, 8);

    const size_t stripAt = stream.size();
    {
        TTiffLzwEncoder encoder(stream);
        std::vector<uint8_t> row(size_t(width) * 3);
        for (uint32_t y = 0; y < height; ++y) {
            const uint8_t* line = ScanLine(int32_t(y));
            // Starts again at zero on each row, as the predictor does, so the first pixel is
            // stored whole.
            uint8_t previous[3] = {0, 0, 0};
            for (uint32_t x = 0; x < width; ++x) {
                // From the bitmap's blue, green, red to the file's red, green, blue.
                const uint8_t rgb[3] = {line[3 * x + 2], line[3 * x + 1], line[3 * x]};
                for (int c = 0; c < 3; ++c) {
                    // Differences wrap modulo 256: reds 10, 13, 12 are stored as 10, 3, 255, and
                    // adding them up in bytes gives the reds back.
                    row[3 * x + size_t(c)] = uint8_t(rgb[c] - previous[c]);
                    previous[c] = rgb[c];
                }
            }
            encoder.Feed(row.data(), row.size());
        }
        // Must come before the strip's length is measured, so that the length covers what the
        // encoder writes at the end.
        encoder.Finish();
    }
    const size_t stripLength = stream.size() - stripAt;

    const size_t rationalsAt = stream.size();
    uint32_t ppi = uint32_t(platform::ScreenPixelsPerInch());
    // Four rationals of eight bytes, numerator first: both resolutions as ppi / 1, then both
    // positions as 0 / 10000. The entries below reach them at steps of 8.
    for (uint32_t value : {ppi, 1u, ppi, 1u, 0u, 10000u, 0u, 10000u})
        AppendU32LE(stream, value);
    // The format wants a directory to start at an even offset, and the strip may have an odd
    // length.
    if (stream.size() % 2 != 0)
        stream.push_back(0);

    const size_t directoryAt = stream.size();
    stream[start] = 'I';
    stream[start + 1] = 'I';
    PutU16(stream, start + 2, 42);
    PutU32(stream, start + 4, position(directoryAt));

    // The number of entries below; it must change with them, and they must stay in ascending tag
    // order, as the format demands.
    AppendU16LE(stream, 15);
    AppendEntry(stream, kTagImageWidth, kTypeLong, 1, width);
    AppendEntry(stream, kTagImageLength, kTypeLong, 1, height);
    AppendEntry(stream, kTagBitsPerSample, kTypeShort, 3, position(bitsAt));
    AppendEntry(stream, kTagCompression, kTypeShort, 1, kTiffLzw);
    AppendEntry(stream, kTagPhotometric, kTypeShort, 1, kRgb);
    AppendEntry(stream, kTagStripOffsets, kTypeLong, 1, position(stripAt));
    AppendEntry(stream, kTagSamplesPerPixel, kTypeShort, 1, 3);
    // As many rows as the picture has, which makes it a single strip.
    AppendEntry(stream, kTagRowsPerStrip, kTypeLong, 1, height);
    AppendEntry(stream, kTagStripByteCounts, kTypeLong, 1, uint32_t(stripLength));
    AppendEntry(stream, kTagXResolution, kTypeRational, 1, position(rationalsAt));
    AppendEntry(stream, kTagYResolution, kTypeRational, 1, position(rationalsAt + 8));
    AppendEntry(stream, kTagXPosition, kTypeRational, 1, position(rationalsAt + 16));
    AppendEntry(stream, kTagYPosition, kTypeRational, 1, position(rationalsAt + 24));
    // 2 means inches, matching the pixels per inch stored above.
    AppendEntry(stream, kTagResolutionUnit, kTypeShort, 1, 2);
    // 2 declares the horizontal differences made in the row loop; without it readers would show
    // the differences themselves.
    AppendEntry(stream, kTagPredictor, kTypeShort, 1, 2);
    // No further directory: ReadLastDirectory ends its chain on this 0.
    AppendU32LE(stream, 0);
}

void RegisterTiffPictureFormat() {
    auto make = []() -> std::unique_ptr<TPicture> { return std::make_unique<TTiffImage>(); };
    RegisterPictureFormat("tif", make);
    RegisterPictureFormat("tiff", make);
}
