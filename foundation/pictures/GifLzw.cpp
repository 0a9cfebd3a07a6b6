#include "foundation/pictures/GifLzw.h"

#include "foundation/base/Errors.h"

#include <algorithm>
#include <array>
#include <memory>

size_t LzwRowStride(const TLzwBitmapHeader& header) {
    return (size_t(std::max(header.Width, 0)) * size_t(header.BitsPerPixel) + 31) / 32 * 4;
}

namespace {

constexpr int32_t kMaxCodeSize = 12;
constexpr int32_t kTableSize = 1 << kMaxCodeSize;
// Each code's string is at most one pixel longer than an earlier code's, so
// no string is deeper than the table; the check only guards the stack.
constexpr int32_t kStackSize = kTableSize + 1;

// --- Decoding ----------------------------------------------------------------

// Codes packed least significant bit first into length-prefixed sub-blocks.
// A zero length or the end of the bytes ends the data.
class TCodeReader {
public:
    TCodeReader(const uint8_t* data, size_t size) : m_at(data), m_end(data + size) {}

    // False when fewer bits remain than one code needs.
    bool Read(int32_t codeSize, uint32_t& code) {
        while (m_bits < codeSize) {
            if (m_blockLeft == 0 && !NextBlock())
                return false;
            m_buffer |= uint32_t(*m_at++) << m_bits;
            m_bits += 8;
            --m_blockLeft;
        }
        code = m_buffer & ((1u << codeSize) - 1);
        m_buffer >>= codeSize;
        m_bits -= codeSize;
        return true;
    }

    const uint8_t* Position() const { return m_at; }

private:
    bool NextBlock() {
        if (m_ended || m_at >= m_end) {
            m_ended = true;
            return false;
        }
        size_t length = *m_at++;
        // A block that claims more than is there is cut to what is there.
        m_blockLeft = std::min(length, size_t(m_end - m_at));
        if (m_blockLeft == 0)
            m_ended = true;
        return m_blockLeft > 0;
    }

    const uint8_t* m_at;
    const uint8_t* m_end;
    size_t m_blockLeft = 0;
    uint32_t m_buffer = 0;
    int32_t m_bits = 0;
    bool m_ended = false;
};

// Puts pixels left to right into rows counted from the top, in the four
// passes of an interlaced frame; pixels after the last row are dropped.
class TPixelWriter {
public:
    TPixelWriter(const TLzwBitmapHeader& header, bool interlaced, uint8_t* pixels)
        : m_pixels(pixels), m_width(header.Width), m_height(header.Height), m_bits(header.BitsPerPixel),
          m_stride(LzwRowStride(header)), m_maxIndex(uint16_t((1 << header.BitsPerPixel) - 1)),
          m_interlaced(interlaced) {
        m_done = m_width <= 0 || m_height <= 0;
        if (!m_done)
            m_line = RowStart(0);
    }

    bool Done() const { return m_done; }

    void Put(uint16_t index) {
        if (m_done)
            return;
        uint8_t value = uint8_t(std::min(index, m_maxIndex));
        switch (m_bits) {
        case 8: m_line[m_x] = value; break;
        case 4: m_line[m_x >> 1] |= uint8_t(m_x & 1 ? value : value << 4); break;
        default: m_line[m_x >> 3] |= uint8_t(value << (7 - (m_x & 7))); break;
        }
        if (++m_x == m_width)
            NextRow();
    }

private:
    uint8_t* RowStart(int32_t row) const { return m_pixels + size_t(m_height - 1 - row) * m_stride; }

    void NextRow() {
        static constexpr int32_t kPassStart[4] = {0, 4, 2, 1};
        static constexpr int32_t kPassStep[4] = {8, 8, 4, 2};
        m_x = 0;
        if (!m_interlaced) {
            ++m_row;
        } else {
            m_row += kPassStep[m_pass];
            while (m_row >= m_height && m_pass < 3)
                m_row = kPassStart[++m_pass];
        }
        m_done = m_row >= m_height;
        if (!m_done)
            m_line = RowStart(m_row);
    }

    uint8_t* m_pixels;
    int32_t m_width;
    int32_t m_height;
    int32_t m_bits;
    size_t m_stride;
    uint16_t m_maxIndex;
    bool m_interlaced;
    uint8_t* m_line = nullptr;
    int32_t m_row = 0;
    int32_t m_x = 0;
    int32_t m_pass = 0;
    bool m_done = false;
};

struct TDecoderTables {
    std::array<uint16_t, kTableSize> Prefix{};
    std::array<uint16_t, kTableSize> Suffix{};
    std::array<uint16_t, kStackSize> Stack{};
};

} // namespace

void DecodeLzw(TByteReader& stream, const TLzwBitmapHeader& header, bool interlaced, uint8_t* pixels,
               size_t pixelBytes, int32_t colorBits) {
    (void)colorBits; // literal codes are those below the clear code, whatever the table size
    if (header.BitsPerPixel != 1 && header.BitsPerPixel != 4 && header.BitsPerPixel != 8)
        throw EAbort();
    if (header.Width > 0 && header.Height > 0 && pixelBytes / LzwRowStride(header) < size_t(header.Height))
        throw EAbort();

    int32_t minCodeSize = stream.U8();
    bool damaged = false;
    if (minCodeSize < 2 || minCodeSize > 9) {
        minCodeSize = std::clamp(minCodeSize, 2, 9);
        damaged = true;
    }
    const uint32_t clearCode = 1u << minCodeSize;
    const uint32_t endCode = clearCode + 1;

    auto tables = std::make_unique<TDecoderTables>();
    for (uint32_t code = 0; code < clearCode; ++code)
        tables->Suffix[code] = uint16_t(code);

    TCodeReader reader(stream.Here(), stream.Remaining());
    TPixelWriter writer(header, interlaced, pixels);
    int32_t codeSize = minCodeSize + 1;
    uint32_t nextFree = clearCode + 2;
    bool tableOpen = true;
    bool justCleared = false;
    bool havePrevious = false;
    uint32_t previous = 0;
    uint16_t previousFirst = 0;

    for (;;) {
        uint32_t code;
        if (!reader.Read(codeSize, code))
            throw EAbort();
        if (code == endCode || writer.Done())
            break;
        if (code == clearCode) {
            codeSize = minCodeSize + 1;
            nextFree = clearCode + 2;
            tableOpen = true;
            havePrevious = false;
            justCleared = true;
            continue;
        }
        if (damaged && !justCleared)
            break;
        justCleared = false;
        // A code beyond the next free one names no string; the frame ends.
        if (code > nextFree || (!havePrevious && code >= clearCode))
            break;

        // Unwind the string onto the stack, last pixel first.
        int32_t depth = 0;
        uint32_t unwind = code;
        if (code == nextFree) {
            tables->Stack[depth++] = previousFirst;
            unwind = previous;
        }
        while (unwind >= clearCode) {
            if (depth >= kTableSize)
                break;
            tables->Stack[depth++] = tables->Suffix[unwind];
            unwind = tables->Prefix[unwind];
        }
        if (unwind >= clearCode) {
            damaged = true;
            continue;
        }
        uint16_t first = tables->Suffix[unwind];
        tables->Stack[depth++] = first;
        while (depth > 0)
            writer.Put(tables->Stack[--depth]);

        if (havePrevious && tableOpen) {
            tables->Prefix[nextFree] = uint16_t(previous);
            tables->Suffix[nextFree] = first;
            ++nextFree;
            if (nextFree == 1u << codeSize) {
                if (codeSize < kMaxCodeSize)
                    ++codeSize;
                else
                    tableOpen = false;
            }
        }
        havePrevious = true;
        previous = code;
        previousFirst = first;
    }
    stream.Seek(stream.Position() + size_t(reader.Position() - stream.Here()));
}

// --- Encoding ----------------------------------------------------------------

namespace {

constexpr uint32_t kHashSlots = 17777;
// The encoder starts a new table rather than assign this code or above.
constexpr uint32_t kLastCode = 4094;

// A slot is in use when it carries the table's current generation, so
// starting a new table does not have to clear every slot.
struct TStringSlot {
    uint16_t Prefix = 0;
    uint16_t Code = 0;
    uint8_t Suffix = 0;
    uint16_t Generation = 0;
};

// Packs codes least significant bit first into sub-blocks of 255 bytes.
class TCodeWriter {
public:
    explicit TCodeWriter(std::vector<uint8_t>& out) : m_out(out) {}

    void Write(uint32_t code, int32_t codeSize) {
        m_buffer |= uint64_t(code) << m_bits;
        m_bits += codeSize;
        while (m_bits >= 8) {
            m_block[m_blockLength++] = uint8_t(m_buffer);
            m_buffer >>= 8;
            m_bits -= 8;
            if (m_blockLength == 255)
                WriteBlock();
        }
    }

    void Flush() {
        if (m_bits > 0) {
            m_block[m_blockLength++] = uint8_t(m_buffer);
            m_buffer = 0;
            m_bits = 0;
            if (m_blockLength == 255)
                WriteBlock();
        }
        if (m_blockLength > 0)
            WriteBlock();
        m_out.push_back(0);
    }

private:
    void WriteBlock() {
        m_out.push_back(uint8_t(m_blockLength));
        m_out.insert(m_out.end(), m_block.begin(), m_block.begin() + m_blockLength);
        m_blockLength = 0;
    }

    std::vector<uint8_t>& m_out;
    std::array<uint8_t, 255> m_block{};
    size_t m_blockLength = 0;
    uint64_t m_buffer = 0;
    int32_t m_bits = 0;
};

class TLzwEncoder {
public:
    TLzwEncoder(std::vector<uint8_t>& out, int32_t bitsPerPixel)
        : m_writer(out), m_initialCodeSize(bitsPerPixel == 1 ? 3 : bitsPerPixel + 1),
          m_clearCode(1u << (m_initialCodeSize - 1)), m_endCode(m_clearCode + 1),
          m_slots(std::make_unique<TStringSlot[]>(kHashSlots)) {
        out.push_back(uint8_t(m_initialCodeSize - 1));
        Reset();
        m_writer.Write(m_clearCode, m_codeSize);
    }

    void Add(uint8_t pixel) {
        if (m_length == 0) {
            Start(pixel);
            return;
        }
        // The slot depends only on the string's code and the new pixel. A
        // running product over the whole string clusters badly: 17777 is not
        // prime, and once the product is 0 it stays 0, sending every longer
        // string to the same probe chain.
        ++m_length;
        uint32_t slot = ((m_current << 8 | pixel) * 0x9E3779B1u >> 15) % kHashSlots;
        while (m_slots[slot].Generation == m_generation) {
            const TStringSlot& s = m_slots[slot];
            if (s.Prefix == m_current && s.Suffix == pixel) {
                m_current = s.Code;
                return;
            }
            slot = slot + 1 == kHashSlots ? 0 : slot + 1;
        }
        m_writer.Write(m_current, m_codeSize);
        ++m_lastCode;
        m_slots[slot] = {uint16_t(m_current), uint16_t(m_lastCode), pixel, m_generation};
        Start(pixel);
        if (m_lastCode == 1u << m_codeSize) {
            ++m_codeSize;
        } else if (m_lastCode >= kLastCode) {
            m_writer.Write(m_current, m_codeSize);
            m_writer.Write(m_clearCode, m_codeSize);
            Reset();
        }
    }

    void Finish() {
        if (m_length > 0) {
            m_writer.Write(m_current, m_codeSize);
            // A decoder adds an entry for the code just written and widens its
            // codes when that entry fills the current size; the end code has to
            // be written at the width it will be read.
            if (m_lastCode + 1 == 1u << m_codeSize && m_codeSize < kMaxCodeSize)
                ++m_codeSize;
        }
        m_writer.Write(m_endCode, m_codeSize);
        m_writer.Flush();
    }

private:
    void Start(uint8_t pixel) {
        m_current = pixel;
        m_length = 1;
    }

    void Reset() {
        if (++m_generation == 0) {
            std::fill(m_slots.get(), m_slots.get() + kHashSlots, TStringSlot{});
            m_generation = 1;
        }
        m_codeSize = m_initialCodeSize;
        m_lastCode = m_endCode;
        m_length = 0;
    }

    TCodeWriter m_writer;
    int32_t m_initialCodeSize;
    uint32_t m_clearCode;
    uint32_t m_endCode;
    std::unique_ptr<TStringSlot[]> m_slots;
    uint16_t m_generation = 0;
    uint32_t m_length = 0; // pixels in the current string
    uint32_t m_current = 0;
    uint32_t m_lastCode = 0;
    int32_t m_codeSize = 0;
};

} // namespace

void EncodeLzw(std::vector<uint8_t>& stream, const TBitmap& bitmap) {
    if (!IsPaletteFormat(bitmap.PixelFormat()))
        throw EAbort();
    int32_t bits = BitsPerPixel(bitmap.PixelFormat());
    TLzwEncoder encoder(stream, bits);
    for (int32_t y = 0; y < bitmap.Height(); ++y) {
        const uint8_t* row = bitmap.ScanLine(y);
        int32_t width = bitmap.Width();
        switch (bits) {
        case 8:
            for (int32_t x = 0; x < width; ++x)
                encoder.Add(row[x]);
            break;
        case 4:
            for (int32_t x = 0; x < width; ++x)
                encoder.Add(uint8_t(x & 1 ? row[x >> 1] & 0x0F : row[x >> 1] >> 4));
            break;
        default:
            for (int32_t x = 0; x < width; ++x)
                encoder.Add(uint8_t(row[x >> 3] >> (7 - (x & 7)) & 1));
            break;
        }
    }
    encoder.Finish();
}

// --- Colour reduction ----------------------------------------------------------

namespace {

constexpr uint32_t kHistogramSlots = 5191;
constexpr size_t kMaxHistogramColors = 2049;
constexpr uint16_t kEmptySlot = 0xFFFF;

struct THistogramEntry {
    uint8_t Blue = 0;
    uint8_t Green = 0;
    uint8_t Red = 0;
    uint32_t Count = 0;
    uint8_t Index = 0;
};

class THistogram {
public:
    THistogram() : m_slots(kHistogramSlots, kEmptySlot) { m_entries.reserve(kMaxHistogramColors); }

    // Counts every pixel of a 24-bit bitmap, bottom row first; false when a
    // colour beyond the most the histogram holds turns up.
    bool Build(const TBitmap& bitmap) {
        std::fill(m_slots.begin(), m_slots.end(), kEmptySlot);
        m_entries.clear();
        for (int32_t y = bitmap.Height() - 1; y >= 0; --y) {
            const uint8_t* p = bitmap.ScanLine(y);
            uint32_t lastColor = 0xFFFFFFFF;
            uint16_t lastEntry = 0;
            for (int32_t x = 0; x < bitmap.Width(); ++x, p += 3) {
                uint32_t color = Masked(p);
                if (color != lastColor) {
                    lastEntry = Find(color, true);
                    if (lastEntry == kEmptySlot)
                        return false;
                    lastColor = color;
                }
                ++m_entries[lastEntry].Count;
            }
        }
        return true;
    }

    // One more low bit off the channel the order picks: blue, red, green, ...
    void CoarsenMasks() {
        uint8_t& mask = m_red < m_green ? m_green : m_red > m_blue ? m_red : m_blue;
        mask = uint8_t(mask << 1);
    }

    uint32_t Masked(const uint8_t* bgr) const {
        return ColorValue(bgr[2] & m_red, bgr[1] & m_green, bgr[0] & m_blue);
    }

    // The entry of a masked colour; with add, a new entry when there is room.
    uint16_t Find(uint32_t color, bool add) {
        uint32_t r = color >> 16 & 0xFF, g = color >> 8 & 0xFF, b = color & 0xFF;
        uint32_t slot = (r + g) * (g + b) * (b + r) % kHistogramSlots;
        while (m_slots[slot] != kEmptySlot) {
            const THistogramEntry& e = m_entries[m_slots[slot]];
            if (e.Red == r && e.Green == g && e.Blue == b)
                return m_slots[slot];
            slot = slot + 1 == kHistogramSlots ? 0 : slot + 1;
        }
        if (!add || m_entries.size() == kMaxHistogramColors)
            return kEmptySlot;
        m_slots[slot] = uint16_t(m_entries.size());
        m_entries.push_back({uint8_t(b), uint8_t(g), uint8_t(r), 0, 0});
        return m_slots[slot];
    }

    std::vector<THistogramEntry>& Entries() { return m_entries; }

private:
    std::vector<uint16_t> m_slots;
    std::vector<THistogramEntry> m_entries;
    uint8_t m_red = 0xFF;
    uint8_t m_green = 0xFF;
    uint8_t m_blue = 0xFF;
};

// The most frequent colours take the palette in order; every other colour
// takes the nearest of them.
TPalette ChoosePalette(std::vector<THistogramEntry>& entries) {
    TPalette palette(256, TPaletteEntry{128, 128, 128, 0});
    std::vector<bool> chosen(entries.size(), false);
    size_t rounds = std::min<size_t>(256, entries.size());
    for (size_t round = 0; round < rounds; ++round) {
        // Every entry not yet chosen has a count of at least 1; the first of
        // equal counts wins.
        size_t best = entries.size();
        for (size_t i = 0; i < entries.size(); ++i)
            if (!chosen[i] && (best == entries.size() || entries[i].Count > entries[best].Count))
                best = i;
        chosen[best] = true;
        entries[best].Index = uint8_t(round);
        entries[best].Count = 0;
        palette[round] = {entries[best].Red, entries[best].Green, entries[best].Blue, 0};
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        if (chosen[i])
            continue;
        int32_t bestDistance = INT32_MAX;
        for (size_t k = 0; k < 256; ++k) {
            int32_t dr = int32_t(entries[i].Red) - palette[k].Red;
            int32_t dg = int32_t(entries[i].Green) - palette[k].Green;
            int32_t db = int32_t(entries[i].Blue) - palette[k].Blue;
            int32_t distance = dr * dr + dg * dg + db * db;
            if (distance < bestDistance) {
                bestDistance = distance;
                entries[i].Index = uint8_t(k);
            }
        }
    }
    return palette;
}

} // namespace

TBitmap ReduceBitmapByHistogram(const TBitmap& bitmap) {
    TBitmap converted;
    const TBitmap* source = &bitmap;
    if (bitmap.PixelFormat() != TPixelFormat::pf24bit) {
        converted = bitmap;
        converted.SetPixelFormat(TPixelFormat::pf24bit);
        source = &converted;
    }
    if (source->PixelFormat() != TPixelFormat::pf24bit)
        throw EAbort();

    THistogram histogram;
    while (!histogram.Build(*source))
        histogram.CoarsenMasks();
    TPalette palette = ChoosePalette(histogram.Entries());

    TBitmap reduced(0, 0, TPixelFormat::pf8bit);
    reduced.SetPalette(palette);
    reduced.SetSize(source->Width(), source->Height());
    for (int32_t y = 0; y < source->Height(); ++y) {
        const uint8_t* in = source->ScanLine(y);
        uint8_t* out = reduced.ScanLine(y);
        uint32_t lastColor = 0xFFFFFFFF;
        uint8_t lastIndex = 0;
        for (int32_t x = 0; x < source->Width(); ++x, in += 3) {
            uint32_t color = histogram.Masked(in);
            if (color != lastColor) {
                lastIndex = histogram.Entries()[histogram.Find(color, false)].Index;
                lastColor = color;
            }
            out[x] = lastIndex;
        }
    }
    return reduced;
}
