/*
 * Reads and writes PNG pictures, using zlib for the image data. Loading collects the known chunks,
 * checks the header, builds a palette with gamma and transparency already applied, then inflates,
 * unfilters and places one row at a time. Transparency is blended over white where it is used,
 * since the bitmaps hold no alpha. A reduced load runs the same decoder over a one-row bitmap and
 * averages blocks of pixels as the rows arrive. Saving tries several filters per row and deflates
 * the one whose output has the most long runs.
 */
#include "foundation/pictures/Png.h"

#include "foundation/base/Errors.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>

namespace {

constexpr uint8_t kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};

// The chunk kinds the reader keeps; every other chunk is skipped.
enum class TChunkKind { IEND, IHDR, gAMA, IDAT, PLTE, tRNS };

struct TChunkClass {
    char Code[4];
    TChunkKind Kind;
};

// Codes compare byte for byte, so case matters.
constexpr TChunkClass kChunkClasses[] = {
    {{'I', 'E', 'N', 'D'}, TChunkKind::IEND}, {{'I', 'H', 'D', 'R'}, TChunkKind::IHDR},
    {{'g', 'A', 'M', 'A'}, TChunkKind::gAMA}, {{'I', 'D', 'A', 'T'}, TChunkKind::IDAT},
    {{'P', 'L', 'T', 'E'}, TChunkKind::PLTE}, {{'t', 'R', 'N', 'S'}, TChunkKind::tRNS},
};

// `code` is four raw bytes without a terminator, hence `memcmp`.
std::optional<TChunkKind> LookupChunkClass(const char* code) {
    for (const TChunkClass& c : kChunkClasses)
        if (std::memcmp(c.Code, code, 4) == 0)
            return c.Kind;
    return std::nullopt;
}

struct TChunk {
    TChunkKind Kind;
    std::vector<uint8_t> Data;
};

// The chunks of one file in file order, IDAT data joined into the first IDAT.
struct TChunkList {
    std::vector<TChunk> Chunks;

    // Used for PLTE and tRNS, so when a file repeats one of them the last counts. Gives -1 when
    // there is none.
    int IndexOfLast(TChunkKind kind) const {
        for (int i = int(Chunks.size()) - 1; i >= 0; --i)
            if (Chunks[size_t(i)].Kind == kind)
                return i;
        return -1;
    }
    int IndexOfFirst(TChunkKind kind) const {
        for (size_t i = 0; i < Chunks.size(); ++i)
            if (Chunks[i].Kind == kind)
                return int(i);
        return -1;
    }
};

// Each byte is widened before the shift, as a shifted `int` could run into its sign bit. Needs
// four readable bytes.
uint32_t BigEndian32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// The bytes a chunk holds before its data is read over them: a short header
// or gAMA chunk keeps the rest of these.
std::vector<uint8_t> InitialData(TChunkKind kind) {
    // `ParseHeader` reads up to byte 12 and the gamma lookup reads four bytes without checking
    // sizes; these starting lengths make that possible for short chunks.
    switch (kind) {
    case TChunkKind::IHDR: return std::vector<uint8_t>(13, 0);
    case TChunkKind::gAMA: return {0, 0, 0, 1};
    default: return {};
    }
}

TChunkList ReadChunks(TByteReader& s) {
    TChunkList list;
    int firstIdat = -1;
    // Reading ends at IEND or at the end of the stream, so a file without IEND is accepted.
    while (!s.AtEnd()) {
        uint32_t length = s.U32BE();
        char code[4];
        s.Read(code, 4);
        std::optional<TChunkKind> kind = LookupChunkClass(code);
        if (!kind) {
            // The 4 covers the CRC after the data.
            s.SkipClamped(size_t(length) + 4);
            continue;
        }
        // Must come before `data` is used: the copies below read `length` bytes straight from the
        // stream's memory.
        if (length > s.Remaining())
            throw EAbort();
        const uint8_t* data = s.Here();
        s.Skip(length);
        s.SkipClamped(4); // the CRC is not checked
        // Image data split over several chunks is a single zlib stream, so the later parts are
        // appended to the first, even when other chunks lie between.
        if (*kind == TChunkKind::IDAT && firstIdat >= 0) {
            std::vector<uint8_t>& joined = list.Chunks[size_t(firstIdat)].Data;
            joined.insert(joined.end(), data, data + length);
            continue;
        }
        TChunk chunk{*kind, InitialData(*kind)};
        // The data grows but never shrinks: a two-byte gAMA chunk overwrites the first two
        // starting bytes and keeps the last two.
        if (chunk.Data.size() < length)
            chunk.Data.resize(length);
        std::copy(data, data + length, chunk.Data.begin());
        // The index is taken before the push, when the size of the list is the place the chunk
        // will get.
        if (*kind == TChunkKind::IDAT)
            firstIdat = int(list.Chunks.size());
        list.Chunks.push_back(std::move(chunk));
        if (*kind == TChunkKind::IEND)
            break;
    }
    return list;
}

struct THeader {
    uint32_t Width;
    uint32_t Height;
    uint8_t BitDepth;
    uint8_t ColorType;
    uint8_t Interlace;
};

int Channels(uint8_t colorType) {
    switch (colorType) {
    case 2: return 3;
    case 4: return 2;
    case 6: return 4;
    default: return 1;
    }
}

// The colour types and depths the reader turns into bitmaps. Any other pair
// would make the row conversion read samples the row does not hold.
bool ValidDepth(uint8_t colorType, uint8_t depth) {
    switch (colorType) {
    case 0: return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case 3: return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case 2: case 4: case 6: return depth == 8 || depth == 16;
    default: return false;
    }
}

THeader ParseHeader(const std::vector<uint8_t>& d) {
    // Needs at least 13 bytes, which `InitialData` provides for IHDR.
    THeader h{BigEndian32(&d[0]), BigEndian32(&d[4]), d[8], d[9], d[12]};
    // The size is checked here, before bitmaps and row buffers are sized from it.
    CheckPictureSize(h.Width, h.Height);
    if (h.ColorType > 6 || !ValidDepth(h.ColorType, h.BitDepth))
        throw EAbort();
    if (h.Interlace > 1)
        throw EAbort();
    return h;
}

// Counts the bytes of a row without its leading filter byte. Ten pixels take 2 bytes at one bit
// and 60 as 16-bit RGB. The 64-bit width keeps the products from wrapping.
size_t RowBytes(const THeader& h, uint64_t width) {
    if (h.ColorType == 0 || h.ColorType == 3)
        return size_t((width * h.BitDepth + 7) / 8);
    return size_t(width * uint64_t(Channels(h.ColorType)) * h.BitDepth / 8);
}

using TGammaTable = std::array<uint8_t, 256>;

// `gamma` is the file's value, scaled by 100000. 45455 gives an exponent of about 1 / (0.45455 ×
// 2.2) = 1, so the table changes almost nothing. It must not be 0, which would divide by zero.
TGammaTable MakeGammaTable(uint32_t gamma) {
    TGammaTable table{};
    double exponent = 1.0 / (double(gamma) * 0.00001 * 2.2);
    for (int i = 0; i < 256; ++i) {
        double v = std::nearbyint(255.0 * std::pow(i / 255.0, exponent));
        table[size_t(i)] = uint8_t(std::clamp(v, 0.0, 255.0));
    }
    return table;
}

// Alpha 255 keeps the colour and 0 gives white. Colour 100 at alpha 51 gives (5100 + 52020) / 255
// = 224. The sum is formed in `int`, so it does not overflow.
uint8_t BlendOverWhite(uint8_t c, uint8_t alpha) {
    return uint8_t((alpha * c + 255 * (255 - alpha)) / 255);
}

// Two-bit pictures are stored as 4-bit bitmaps; their palette repeats the
// four colours so that index 5 × s shows colour s.
TPalette SpreadTo16(TPalette palette) {
    // A shorter palette is filled up with default entries, so that the index below stays in range.
    palette.resize(4);
    TPalette spread(16);
    for (size_t i = 0; i < 16; ++i)
        spread[i] = palette[i % 4];
    return spread;
}

// Bundles what `PlaceRow` needs for one image. It holds references and a pointer, so header, table
// and bitmap must outlive it.
struct TDecoder {
    const THeader& Header;
    const TGammaTable* Gamma; // null without gAMA
    TBitmap& Bitmap;

    uint8_t G(uint8_t v) const { return Gamma ? (*Gamma)[v] : v; }
};

// Gamma goes into the palette here, which is why `PlaceRow` stores grey samples uncorrected.
// Sixteen-bit grey uses 256 entries, since just the high byte of a sample is kept.
TPalette MakeGreyPalette(const THeader& h, const TGammaTable* gamma) {
    int count = h.BitDepth >= 8 ? 256 : 1 << h.BitDepth;
    TPalette ramp = GreyRamp(count, kPaletteNoCollapse);
    if (gamma)
        for (TPaletteEntry& e : ramp)
            e.Red = e.Green = e.Blue = (*gamma)[e.Red];
    return h.BitDepth == 2 ? SpreadTo16(ramp) : ramp;
}

// Gamma comes first and blending over white second, the same order `PlaceRow` uses for pixels with
// alpha.
TPalette MakePalette(const THeader& h, const TChunkList& list, const TGammaTable* gamma) {
    int plte = list.IndexOfLast(TChunkKind::PLTE);
    if (plte < 0)
        throw EAbort();
    const std::vector<uint8_t>& d = list.Chunks[size_t(plte)].Data;
    if (d.size() % 3 != 0)
        throw EAbort();
    // Entries beyond 256 can never be addressed.
    size_t entries = std::min<size_t>(d.size() / 3, 256);
    int trns = list.IndexOfLast(TChunkKind::tRNS);
    const std::vector<uint8_t>* alpha = trns >= 0 ? &list.Chunks[size_t(trns)].Data : nullptr;
    TPalette palette(entries);
    for (size_t i = 0; i < entries; ++i) {
        TPaletteEntry& e = palette[i];
        e.Red = d[3 * i];
        e.Green = d[3 * i + 1];
        e.Blue = d[3 * i + 2];
        if (gamma) {
            e.Red = (*gamma)[e.Red];
            e.Green = (*gamma)[e.Green];
            e.Blue = (*gamma)[e.Blue];
        }
        // tRNS may be shorter than the palette; the entries it does not reach stay opaque.
        if (alpha && i < alpha->size()) {
            uint8_t a = (*alpha)[i];
            e.Red = BlendOverWhite(e.Red, a);
            e.Green = BlendOverWhite(e.Green, a);
            e.Blue = BlendOverWhite(e.Blue, a);
        }
    }
    // Spreading comes last because the transparency values are matched to the original four
    // entries.
    if (h.BitDepth == 2)
        palette = SpreadTo16(std::move(palette));
    return palette;
}

// Inflates the joined image data on demand, one row at a time.
class TInflater {
public:
    // zlib reads directly from `data`, so the vector must stay alive and unchanged as long as this
    // object.
    explicit TInflater(const std::vector<uint8_t>& data) {
        m_stream.next_in = const_cast<Bytef*>(data.data());
        m_stream.avail_in = uInt(data.size());
        if (inflateInit(&m_stream) != Z_OK)
            throw EAbort();
    }
    ~TInflater() { inflateEnd(&m_stream); }
    // zlib's state belongs to one stream; a copy would free it twice.
    TInflater(const TInflater&) = delete;
    TInflater& operator=(const TInflater&) = delete;

    // False when the data ends first; damaged data raises EAbort.
    bool Read(uint8_t* out, size_t count) {
        while (count > 0) {
            if (m_ended)
                return false;
            // zlib counts in `uInt`, so very large requests are served in parts.
            uInt chunk = uInt(std::min<size_t>(count, 1u << 30));
            m_stream.next_out = out;
            m_stream.avail_out = chunk;
            int result = inflate(&m_stream, Z_NO_FLUSH);
            // Taken before the result is examined, because the call that reports the end may also
            // deliver the last bytes. If those complete the request, this read still succeeds and
            // the next one returns false.
            size_t got = chunk - m_stream.avail_out;
            out += got;
            count -= got;
            if (result == Z_STREAM_END)
                m_ended = true;
            else if (result == Z_BUF_ERROR && got == 0)
                m_ended = true; // input used up: truncated data
            else if (result != Z_OK && result != Z_BUF_ERROR)
                throw EAbort();
        }
        return true;
    }

private:
    z_stream m_stream{};
    bool m_ended = false;
};

// Picks whichever of left, above and upper left is nearest to a + b - c. For 10, 20 and 15 the
// estimate is 15, so c wins. Ties go to a, then b; the format fixes this order, and `Filter` must
// predict exactly as `Unfilter` does.
uint8_t Paeth(int a, int b, int c) {
    int p = a + b - c;
    int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc)
        return uint8_t(a);
    if (pb <= pc)
        return uint8_t(b);
    return uint8_t(c);
}

// Works in place from left to right, so `row[i - bpp]` is already restored when it is used.
// `prior` must be the unfiltered row above, or zeros for the first row. Sums wrap modulo 256 on
// purpose.
void Unfilter(uint8_t type, uint8_t* row, const uint8_t* prior, size_t length, size_t bpp) {
    switch (type) {
    case 0: break;
    // The first `bpp` bytes have no left neighbour and stand as they are.
    case 1:
        for (size_t i = bpp; i < length; ++i)
            row[i] = uint8_t(row[i] + row[i - bpp]);
        break;
    case 2:
        for (size_t i = 0; i < length; ++i)
            row[i] = uint8_t(row[i] + prior[i]);
        break;
    case 3:
        for (size_t i = 0; i < length; ++i) {
            int left = i >= bpp ? row[i - bpp] : 0;
            // The average is formed in `int`: 200 and 100 give 150, where a byte sum would have
            // wrapped.
            row[i] = uint8_t(row[i] + (left + prior[i]) / 2);
        }
        break;
    case 4:
        for (size_t i = 0; i < length; ++i) {
            int left = i >= bpp ? row[i - bpp] : 0;
            int upLeft = i >= bpp ? prior[i - bpp] : 0;
            row[i] = uint8_t(row[i] + Paeth(left, prior[i], upLeft));
        }
        break;
    default: throw EAbort();
    }
}

// Samples are packed from the high bits down. At depth 2, index 5 lies in byte 1 and is shifted
// down by 4.
uint32_t Sample(const uint8_t* row, size_t index, int depth) {
    switch (depth) {
    case 1: return row[index >> 3] >> (7 - (index & 7)) & 1;
    case 2: return row[index >> 2] >> (6 - 2 * (index & 3)) & 3;
    case 4: return row[index >> 1] >> (4 - 4 * (index & 1)) & 15;
    case 8: return row[index];
    default: return row[2 * index]; // 16 bits: the high byte
    }
}

// Puts one unfiltered row of `pixels` samples into scan line y at columns
// first, first + step, ...
void PlaceRow(const TDecoder& d, const uint8_t* row, uint32_t pixels, int32_t y, uint32_t first, uint32_t step) {
    const THeader& h = d.Header;
    uint8_t* out = d.Bitmap.ScanLine(y);
    int depth = h.BitDepth;
    // Here the packed row already has the layout of the scan line. Two-bit samples must be
    // widened, 16-bit ones cut to a byte, and interlaced ones spread out, so they take the loop.
    if ((h.ColorType == 0 || h.ColorType == 3) && step == 1 && depth != 2 && depth != 16) {
        std::memcpy(out, row, RowBytes(h, pixels));
        return;
    }
    // Sixteen-bit samples are big-endian, so the first byte of each pair is the high one.
    size_t sampleBytes = depth == 16 ? 2 : 1;
    for (uint32_t i = 0; i < pixels; ++i) {
        int32_t x = int32_t(first + i * step);
        switch (h.ColorType) {
        case 0:
        case 3: {
            uint32_t s = Sample(row, i, depth);
            d.Bitmap.SetPixelIndex(x, y, uint8_t(depth == 2 ? s * 5 : s));
            break;
        }
        // Just the grey sample is taken; gamma reaches it through the palette.
        case 4: out[x] = row[i * 2 * sampleBytes]; break;
        default: {
            const uint8_t* p = row + size_t(i) * size_t(Channels(h.ColorType)) * sampleBytes;
            // Colour pixels have no palette, so gamma is applied to each sample here, before any
            // blending.
            uint8_t r = d.G(p[0]), g = d.G(p[sampleBytes]), b = d.G(p[2 * sampleBytes]);
            if (h.ColorType == 6) {
                uint8_t a = p[3 * sampleBytes];
                r = BlendOverWhite(r, a);
                g = BlendOverWhite(g, a);
                b = BlendOverWhite(b, a);
            }
            uint8_t* q = out + size_t(x) * 3;
            q[0] = b;
            q[1] = g;
            q[2] = r;
        }
        }
    }
}

// Where a pass starts and how far apart its rows and columns lie. The second entry of the table
// takes rows 0, 8, 16 and columns 4, 12, 20.
struct TPass {
    uint32_t Row, RowStep, Column, ColumnStep;
};
constexpr TPass kAdam7[7] = {{0, 8, 0, 8}, {0, 8, 4, 8}, {4, 8, 0, 4}, {0, 4, 2, 4},
                             {2, 4, 0, 2}, {0, 2, 1, 2}, {1, 2, 0, 1}};

// Without `rowDone` every row goes to its own scan line; with it each goes
// to scan line 0 of a one-row bitmap, and rowDone takes it from there.
void DecodeImage(const TDecoder& d, const std::vector<uint8_t>& idat,
                 const std::function<void(uint32_t)>& rowDone = {}) {
    const THeader& h = d.Header;
    TInflater inflater(idat);
    // Filters look back one whole pixel, or one byte when pixels are smaller than that.
    size_t bpp = std::max<size_t>(1, size_t(Channels(h.ColorType)) * h.BitDepth / 8);
    size_t fullRow = RowBytes(h, h.Width);
    // The extra byte holds the filter type in front of each row. A full row is the widest any pass
    // can have, so the buffers serve them all.
    std::vector<uint8_t> current(fullRow + 1), prior(fullRow + 1);
    const TPass single{0, 1, 0, 1};
    const TPass* passes = h.Interlace ? kAdam7 : &single;
    int passCount = h.Interlace ? 7 : 1;
    for (int p = 0; p < passCount; ++p) {
        const TPass& pass = passes[p];
        // Besides skipping the pass, this keeps the unsigned subtraction below from wrapping.
        if (pass.Column >= h.Width || pass.Row >= h.Height)
            continue; // an empty pass has no rows at all
        // Rounds up: at width 10, the pass starting at column 4 with step 8 has (10 - 4 + 7) / 8 =
        // 1 pixel.
        uint32_t pixels = (h.Width - pass.Column + pass.ColumnStep - 1) / pass.ColumnStep;
        size_t rowBytes = RowBytes(h, pixels);
        // Every pass is filtered as a picture of its own, so its first row must see zeros above,
        // not the last row of the pass before.
        std::fill(prior.begin(), prior.end(), 0);
        for (uint32_t y = pass.Row; y < h.Height; y += pass.RowStep) {
            // Rows the data does not reach keep their zero pixels.
            if (!inflater.Read(current.data(), rowBytes + 1))
                return;
            Unfilter(current[0], current.data() + 1, prior.data() + 1, rowBytes, bpp);
            PlaceRow(d, current.data() + 1, pixels, rowDone ? 0 : int32_t(y), pass.Column, pass.ColumnStep);
            if (rowDone)
                rowDone(y);
            // The restored row becomes the one above for the next round, and its old buffer is
            // reused.
            std::swap(current, prior);
        }
    }
}

// There is no two-bit bitmap format, so depth 2 goes into 4 bits. Sixteen-bit samples end up in 8.
TPixelFormat FormatFor(const THeader& h) {
    switch (h.ColorType) {
    case 2: case 6: return TPixelFormat::pf24bit;
    case 4: return TPixelFormat::pf8bit;
    default:
        return h.BitDepth == 1 ? TPixelFormat::pf1bit : h.BitDepth <= 4 ? TPixelFormat::pf4bit : TPixelFormat::pf8bit;
    }
}

// --- Writing -----------------------------------------------------------------

void WriteChunk(std::vector<uint8_t>& out, const char* code, const uint8_t* data, size_t length) {
    // The length covers the data alone, while the CRC covers code and data but not the length.
    AppendU32BE(out, uint32_t(length));
    out.insert(out.end(), code, code + 4);
    if (length > 0)
        out.insert(out.end(), data, data + length);
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(code), 4);
    if (length > 0) // a null buffer would restart the CRC
        crc = crc32_z(crc, data, length);
    AppendU32BE(out, uint32_t(crc));
}

// The number of positions j >= 4 at which bytes j-4 .. j are all equal.
size_t RunScore(const uint8_t* row, size_t length) {
    // Long runs compress well, so this serves as a cheap estimate for choosing a filter. Six equal
    // bytes score 2.
    size_t score = 0, run = 1;
    for (size_t j = 1; j < length; ++j) {
        run = row[j] == row[j - 1] ? run + 1 : 1;
        if (run >= 5)
            ++score;
    }
    return score;
}

// The inverse of `Unfilter`, but into a separate buffer, because predictions need the raw
// neighbours. Differences wrap modulo 256: 5 predicted as 10 is stored as 251, and adding 10 gives
// 5 again.
void Filter(uint8_t type, const uint8_t* raw, const uint8_t* prior, size_t length, size_t bpp, uint8_t* out) {
    for (size_t i = 0; i < length; ++i) {
        int left = i >= bpp ? raw[i - bpp] : 0;
        int upLeft = i >= bpp ? prior[i - bpp] : 0;
        int predictor = 0;
        switch (type) {
        case 1: predictor = left; break;
        case 3: predictor = (left + prior[i]) / 2; break;
        case 4: predictor = Paeth(left, prior[i], upLeft); break;
        default: break;
        }
        out[i] = uint8_t(raw[i] - predictor);
    }
}

class TDeflater {
public:
    // Output is appended to `out`, which must outlive this object.
    explicit TDeflater(std::vector<uint8_t>& out) : m_out(out) {
        if (deflateInit2(&m_stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            throw std::bad_alloc();
    }
    ~TDeflater() { deflateEnd(&m_stream); }
    TDeflater(const TDeflater&) = delete;
    TDeflater& operator=(const TDeflater&) = delete;

    // May be called many times with `finish` false and then once with it true; that last call
    // writes out what zlib still holds along with the stream's checksum.
    void Write(const uint8_t* data, size_t length, bool finish) {
        m_stream.next_in = const_cast<Bytef*>(data);
        m_stream.avail_in = uInt(length);
        int flush = finish ? Z_FINISH : Z_NO_FLUSH;
        for (;;) {
            uint8_t buffer[65536];
            m_stream.next_out = buffer;
            m_stream.avail_out = sizeof buffer;
            int result = deflate(&m_stream, flush);
            m_out.insert(m_out.end(), buffer, buffer + (sizeof buffer - m_stream.avail_out));
            // A full buffer may mean more output is waiting, so without `finish` the loop ends
            // only when all input is used and room is left over. `Z_BUF_ERROR` just means no
            // progress and is not a failure.
            if (result == Z_STREAM_END || (!finish && m_stream.avail_in == 0 && m_stream.avail_out != 0))
                return;
            if (result != Z_OK && result != Z_BUF_ERROR)
                throw std::bad_alloc();
        }
    }

private:
    std::vector<uint8_t>& m_out;
    z_stream m_stream{};
};

std::vector<uint8_t> EncodeImage(const TBitmap& bitmap, bool rgb) {
    size_t rowBytes = rgb ? size_t(bitmap.Width()) * 3
                          : (size_t(bitmap.Width()) * size_t(BitsPerPixel(bitmap.PixelFormat())) + 7) / 8;
    // Palette pictures filter byte by byte, matching the distance `DecodeImage` derives for depths
    // of 8 bits or less.
    size_t bpp = rgb ? 3 : 1;
    std::vector<uint8_t> compressed;
    TDeflater deflater(compressed);
    std::vector<uint8_t> raw(rowBytes), prior(rowBytes, 0);
    std::vector<uint8_t> candidates[4];
    for (auto& c : candidates)
        c.resize(rowBytes + 1);
    constexpr uint8_t kTried[4] = {0, 1, 3, 4}; // Up is never tried
    for (int32_t y = 0; y < bitmap.Height(); ++y) {
        const uint8_t* line = bitmap.ScanLine(y);
        if (rgb) {
            // PNG wants red first, while the bitmap stores blue first.
            for (size_t x = 0; x < rowBytes; x += 3) {
                raw[x] = line[x + 2];
                raw[x + 1] = line[x + 1];
                raw[x + 2] = line[x];
            }
        } else {
            std::memcpy(raw.data(), line, rowBytes);
        }
        // The comparison below is strict, so ties go to the earlier candidate, and a row without
        // runs is stored unfiltered.
        int best = 0;
        size_t bestScore = 0;
        for (int k = 0; k < 4; ++k) {
            candidates[k][0] = kTried[k];
            Filter(kTried[k], raw.data(), prior.data(), rowBytes, bpp, candidates[k].data() + 1);
            size_t score = RunScore(candidates[k].data() + 1, rowBytes);
            if (score > bestScore) {
                bestScore = score;
                best = k;
            }
        }
        deflater.Write(candidates[best].data(), rowBytes + 1, false);
        // The next row is predicted from the raw row, not the filtered one, as the reader will
        // have the restored row at that point.
        std::swap(raw, prior);
    }
    deflater.Write(nullptr, 0, true);
    return compressed;
}

} // namespace

void TPNGImage::LoadFromStream(TByteReader& stream) { LoadReduced(stream, 1); }

// A factor of 1 or less loads at full size in the file's matching format. Larger factors give a
// 24-bit bitmap in which each pixel is the average of a factor × factor block, without ever
// holding the full picture.
void TPNGImage::LoadReduced(TByteReader& stream, int32_t factor) {
    uint8_t signature[8];
    stream.Read(signature, 8);
    if (std::memcmp(signature, kSignature, 8) != 0)
        throw EAbort();
    TChunkList list = ReadChunks(stream);
    if (list.Chunks.empty() || list.Chunks.front().Kind != TChunkKind::IHDR)
        throw EAbort();
    int idat = list.IndexOfFirst(TChunkKind::IDAT);
    if (idat < 0)
        throw EAbort();
    THeader header = ParseHeader(list.Chunks.front().Data);

    // Only a gAMA chunk before the image data counts, as the standard says;
    // a gamma of 0 means none.
    std::optional<TGammaTable> gamma;
    // Walks back from the first IDAT, so the gAMA chunk nearest to it decides. The search stops
    // there even if its value is 0.
    for (int i = idat - 1; i >= 0; --i) {
        if (list.Chunks[size_t(i)].Kind != TChunkKind::gAMA)
            continue;
        uint32_t value = BigEndian32(list.Chunks[size_t(i)].Data.data());
        if (value != 0)
            gamma = MakeGammaTable(value);
        break;
    }
    // Points into `gamma`, which must therefore stay in scope until decoding is done.
    const TGammaTable* table = gamma ? &*gamma : nullptr;

    TPixelFormat format = FormatFor(header);
    TBitmap bitmap(0, 0, format);
    if (header.ColorType == 3)
        bitmap.SetPalette(MakePalette(header, list, table));
    else if (IsPaletteFormat(format))
        bitmap.SetPalette(MakeGreyPalette(header, table));
    if (factor <= 1) {
        bitmap.SetSize(int32_t(header.Width), int32_t(header.Height));
        DecodeImage(TDecoder{header, table, bitmap}, list.Chunks[size_t(idat)].Data);
        TakePixels(bitmap);
        return;
    }
    // The averaging needs complete rows in order from top to bottom, which interlaced passes do
    // not deliver.
    if (header.Interlace || factor > kMaxPictureReduction)
        throw EAbort();
    const uint32_t step = uint32_t(factor);
    // Rounds up, so a partial block at the edge gets its own pixel: width 10 at factor 4 gives 3,
    // the last made from 2 columns.
    const int32_t width = int32_t((header.Width + step - 1) / step);
    const int32_t height = int32_t((header.Height + step - 1) / step);
    TBitmap reduced(width, height, TPixelFormat::pf24bit);
    bitmap.SetSize(int32_t(header.Width), 1);
    // Blue, green and red sums of the blocks of the output row being made.
    std::vector<uint32_t> sums(size_t(width) * 3, 0);
    const bool direct = format == TPixelFormat::pf24bit;
    auto addRow = [&](uint32_t y) {
        const uint8_t* row = bitmap.ScanLine(0);
        for (int32_t block = 0; block < width; ++block) {
            const uint32_t first = uint32_t(block) * step;
            const uint32_t last = std::min(first + step, header.Width);
            uint32_t blue = 0, green = 0, red = 0;
            if (direct) {
                for (const uint8_t* p = row + 3 * size_t(first); p < row + 3 * size_t(last); p += 3) {
                    blue += p[0];
                    green += p[1];
                    red += p[2];
                }
            } else {
                for (uint32_t x = first; x < last; ++x) {
                    // Palette pictures are averaged as colours, since an average of indexes would
                    // mean nothing. Blue is in the low byte here.
                    const uint32_t color = bitmap.PixelColor(int32_t(x), 0);
                    blue += color & 0xFF;
                    green += color >> 8 & 0xFF;
                    red += color >> 16;
                }
            }
            uint32_t* sum = &sums[size_t(block) * 3];
            sum[0] += blue;
            sum[1] += green;
            sum[2] += red;
        }
        // An output row is written when its last source row arrives, which for the bottom block
        // may come early.
        if ((y + 1) % step != 0 && y + 1 != header.Height)
            return;
        // With height 10 and factor 4, the last block ends at y = 9 and has 9 % 4 + 1 = 2 rows.
        const uint32_t rows = y % step + 1;
        uint8_t* out = reduced.ScanLine(int32_t(y / step));
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t columns = std::min(step, header.Width - uint32_t(x) * step);
            const uint32_t count = rows * columns;
            // Adding half the count rounds to nearest: a sum of 7 over 4 pixels gives 2, not 1.
            for (int k = 0; k < 3; ++k)
                out[3 * x + k] = uint8_t((sums[size_t(x) * 3 + size_t(k)] + count / 2) / count);
        }
        // The sums serve one block row at a time and must start the next from zero.
        std::fill(sums.begin(), sums.end(), 0);
    };
    DecodeImage(TDecoder{header, table, bitmap}, list.Chunks[size_t(idat)].Data, addRow);
    TakePixels(reduced);
}

// Reads the size from the first 24 bytes without decoding anything. `width` and `height` are left
// untouched when it returns false.
bool ReadPngPixelSize(const uint8_t* data, size_t size, int32_t& width, int32_t& height) {
    // The signature, then IHDR's length and type, then its width and height.
    if (size < 24 || std::memcmp(data, kSignature, 8) != 0 || std::memcmp(data + 12, "IHDR", 4) != 0)
        return false;
    const uint32_t w = BigEndian32(data + 16);
    const uint32_t h = BigEndian32(data + 20);
    // Both values must be positive and fit the signed results.
    if (w == 0 || h == 0 || w > uint32_t(INT32_MAX) || h > uint32_t(INT32_MAX))
        return false;
    width = int32_t(w);
    height = int32_t(h);
    return true;
}

// Appends to `stream`, keeping what it already holds. A picture without a palette is itself
// converted to 24 bits, so saving can change this object.
void TPNGImage::SaveToStream(std::vector<uint8_t>& stream) {
    bool rgb = !IsPaletteFormat(PixelFormat());
    if (rgb)
        SetPixelFormat(TPixelFormat::pf24bit);
    stream.insert(stream.end(), kSignature, kSignature + 8);

    std::vector<uint8_t> ihdr;
    AppendU32BE(ihdr, uint32_t(Width()));
    AppendU32BE(ihdr, uint32_t(Height()));
    ihdr.push_back(uint8_t(rgb ? 8 : BitsPerPixel(PixelFormat())));
    // Colour type 2 is RGB and 3 is palette; greyscale pictures are therefore written with a
    // palette too.
    ihdr.push_back(rgb ? 2 : 3);
    // Compression method, filter method and interlace, all zero: rows are written in plain order.
    ihdr.insert(ihdr.end(), {0, 0, 0});
    WriteChunk(stream, "IHDR", ihdr.data(), ihdr.size());

    if (!rgb) {
        std::vector<uint8_t> plte;
        for (const TPaletteEntry& e : Palette())
            plte.insert(plte.end(), {e.Red, e.Green, e.Blue});
        WriteChunk(stream, "PLTE", plte.data(), plte.size());
    }

    std::vector<uint8_t> idat = EncodeImage(*this, rgb);
    // A chunk holds at most 2^31 - 1 bytes; only pictures far beyond the
    // default size limit need a second one.
    constexpr size_t kMostChunk = 0x7FFFFFFF;
    size_t at = 0;
    // The test comes last, so at least one IDAT chunk is written.
    do {
        size_t length = std::min(kMostChunk, idat.size() - at);
        WriteChunk(stream, "IDAT", idat.data() + at, length);
        at += length;
    } while (at < idat.size());
    WriteChunk(stream, "IEND", nullptr, 0);
}
