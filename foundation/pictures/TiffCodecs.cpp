/*
 * Decodes the rows of one TIFF strip one after another and, for writing, packs bytes into an LZW
 * strip. TTiffRowDecoder::DecodeRow picks the method by compression and keeps its place in the
 * strip between calls, so rows have to be asked for in order. Fax rows go through run and mode
 * lookups on a bit reader, and the two-dimensional ones also need the row decoded before them.
 * UnpackTiffSamples and UndoTiffPredictor then work in place on a decoded row. TTiffLzwEncoder
 * takes its input through Feed, in pieces of any size, and Finish must come last to write out what
 * is still held back.
 */
#include "foundation/pictures/TiffCodecs.h"

#include <algorithm>
#include <array>
#include <cstring>

// These three share the bit reader, the fill order handling and the reference line that the
// TTiffRowDecoder constructor sets up.
bool IsFaxCompression(uint16_t compression) {
    return compression == kTiffModifiedHuffman || compression == kTiffGroup3 || compression == kTiffGroup4;
}

// DecodeRow answers any other compression with a zeroed row and true, so a caller learns of an
// unknown one from this check and not from decoding.
bool IsKnownTiffCompression(uint16_t compression) {
    return compression == kTiffNoCompression || IsFaxCompression(compression) || compression == kTiffLzw ||
           compression == kTiffPackBits;
}

namespace {

// --- Fax code tables -----------------------------------------------------------

struct TRunCode {
    // 64 and above are make-up codes, which need another code after them; 0 to 63 are terminating
    // codes and finish the run.
    uint16_t Run;
    const char* Bits;
};

constexpr TRunCode kWhiteCodes[] = {
    {0, "00110101"}, {1, "000111"}, {2, "0111"}, {3, "1000"}, {4, "1011"}, {5, "1100"},
    {6, "1110"}, {7, "1111"}, {8, "10011"}, {9, "10100"}, {10, "00111"}, {11, "01000"},
    {12, "001000"}, {13, "000011"}, {14, "110100"}, {15, "110101"}, {16, "101010"},
    {17, "101011"}, {18, "0100111"}, {19, "0001100"}, {20, "0001000"}, {21, "0010111"},
    {22, "0000011"}, {23, "0000100"}, {24, "0101000"}, {25, "0101011"}, {26, "0010011"},
    {27, "0100100"}, {28, "0011000"}, {29, "00000010"}, {30, "00000011"}, {31, "00011010"},
    {32, "00011011"}, {33, "00010010"}, {34, "00010011"}, {35, "00010100"}, {36, "00010101"},
    {37, "00010110"}, {38, "00010111"}, {39, "00101000"}, {40, "00101001"}, {41, "00101010"},
    {42, "00101011"}, {43, "00101100"}, {44, "00101101"}, {45, "00000100"}, {46, "00000101"},
    {47, "00001010"}, {48, "00001011"}, {49, "01010010"}, {50, "01010011"}, {51, "01010100"},
    {52, "01010101"}, {53, "00100100"}, {54, "00100101"}, {55, "01011000"}, {56, "01011001"},
    {57, "01011010"}, {58, "01011011"}, {59, "01001010"}, {60, "01001011"}, {61, "00110010"},
    {62, "00110011"}, {63, "00110100"},
    {64, "11011"}, {128, "10010"}, {192, "010111"}, {256, "0110111"}, {320, "00110110"},
    {384, "00110111"}, {448, "01100100"}, {512, "01100101"}, {576, "01101000"},
    {640, "01100111"}, {704, "011001100"}, {768, "011001101"}, {832, "011010010"},
    {896, "011010011"}, {960, "011010100"}, {1024, "011010101"}, {1088, "011010110"},
    {1152, "011010111"}, {1216, "011011000"}, {1280, "011011001"}, {1344, "011011010"},
    {1408, "011011011"}, {1472, "010011000"}, {1536, "010011001"}, {1600, "010011010"},
    {1664, "011000"}, {1728, "010011011"},
};

// The two colours use different codes for the same run, so a reader that loses track of the colour
// misreads what follows. The 13-bit codes here are the longest of the three tables and set
// kLongestRunCode.
constexpr TRunCode kBlackCodes[] = {
    {0, "0000110111"}, {1, "010"}, {2, "11"}, {3, "10"}, {4, "011"}, {5, "0011"}, {6, "0010"},
    {7, "00011"}, {8, "000101"}, {9, "000100"}, {10, "0000100"}, {11, "0000101"},
    {12, "0000111"}, {13, "00000100"}, {14, "00000111"}, {15, "000011000"},
    {16, "0000010111"}, {17, "0000011000"}, {18, "0000001000"}, {19, "00001100111"},
    {20, "00001101000"}, {21, "00001101100"}, {22, "00000110111"}, {23, "00000101000"},
    {24, "00000010111"}, {25, "00000011000"}, {26, "000011001010"}, {27, "000011001011"},
    {28, "000011001100"}, {29, "000011001101"}, {30, "000001101000"}, {31, "000001101001"},
    {32, "000001101010"}, {33, "000001101011"}, {34, "000011010010"}, {35, "000011010011"},
    {36, "000011010100"}, {37, "000011010101"}, {38, "000011010110"}, {39, "000011010111"},
    {40, "000001101100"}, {41, "000001101101"}, {42, "000011011010"}, {43, "000011011011"},
    {44, "000001010100"}, {45, "000001010101"}, {46, "000001010110"}, {47, "000001010111"},
    {48, "000001100100"}, {49, "000001100101"}, {50, "000001010010"}, {51, "000001010011"},
    {52, "000000100100"}, {53, "000000110111"}, {54, "000000111000"}, {55, "000000100111"},
    {56, "000000101000"}, {57, "000001011000"}, {58, "000001011001"}, {59, "000000101011"},
    {60, "000000101100"}, {61, "000001011010"}, {62, "000001100110"}, {63, "000001100111"},
    {64, "0000001111"}, {128, "000011001000"}, {192, "000011001001"}, {256, "000001011011"},
    {320, "000000110011"}, {384, "000000110100"}, {448, "000000110101"},
    {512, "0000001101100"}, {576, "0000001101101"}, {640, "0000001001010"},
    {704, "0000001001011"}, {768, "0000001001100"}, {832, "0000001001101"},
    {896, "0000001110010"}, {960, "0000001110011"}, {1024, "0000001110100"},
    {1088, "0000001110101"}, {1152, "0000001110110"}, {1216, "0000001110111"},
    {1280, "0000001010010"}, {1344, "0000001010011"}, {1408, "0000001010100"},
    {1472, "0000001010101"}, {1536, "0000001011010"}, {1600, "0000001011011"},
    {1664, "0000001100100"}, {1728, "0000001100101"},
};

// Shared by both colours.
constexpr TRunCode kExtendedMakeUpCodes[] = {
    {1792, "00000001000"}, {1856, "00000001100"}, {1920, "00000001101"}, {1984, "000000010010"},
    {2048, "000000010011"}, {2112, "000000010100"}, {2176, "000000010101"}, {2240, "000000010110"},
    {2304, "000000010111"}, {2368, "000000011100"}, {2432, "000000011101"}, {2496, "000000011110"},
    {2560, "000000011111"},
};

constexpr int kLongestRunCode = 13;

// Run lengths by (1 << length) | code for codes of up to 13 bits; -1 where no
// code is.
using TRunTable = std::array<int16_t, 2u << kLongestRunCode>;

// The 1 put in front of the code keeps codes of different length but equal value apart. White run
// 2, "0111", lands at 16 | 7 = 23, while white run 10, "00111", lands at 32 | 7 = 39.
void AddCodes(TRunTable& table, const TRunCode* codes, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        size_t length = std::strlen(codes[i].Bits);
        uint32_t bits = 0;
        for (size_t k = 0; k < length; ++k)
            bits = bits << 1 | uint32_t(codes[i].Bits[k] == '1');
        table[(1u << length) | bits] = int16_t(codes[i].Run);
    }
}

TRunTable MakeRunTable(const TRunCode* codes, size_t count) {
    TRunTable table;
    // 0 is a real run length, so empty places need a negative mark.
    table.fill(-1);
    AddCodes(table, codes, count);
    AddCodes(table, kExtendedMakeUpCodes, std::size(kExtendedMakeUpCodes));
    return table;
}

const TRunTable& RunTable(bool white) {
    // Both tables are built on the first call, whichever colour is asked for, and stay for the
    // life of the program.
    static const TRunTable whiteTable = MakeRunTable(kWhiteCodes, std::size(kWhiteCodes));
    static const TRunTable blackTable = MakeRunTable(kBlackCodes, std::size(kBlackCodes));
    return white ? whiteTable : blackTable;
}

// --- Fax bits --------------------------------------------------------------------

// Most significant bit first; bits past the end read as 0 but AtEnd tells.
class TBitSource {
public:
    // The position is the caller's variable and counts bits, not bytes. DecodeFaxRow makes a new
    // source for each row, and the place in the strip survives only through this reference.
    TBitSource(const uint8_t* data, size_t size, uint64_t& position)
        : m_data(data), m_bits(uint64_t(size) * 8), m_position(position) {}

    bool AtEnd() const { return m_position >= m_bits; }
    bool Has(int count) const { return m_position + uint64_t(count) <= m_bits; }
    // Does not move the position. Since missing bits come back as 0, a match near the end counts
    // only if Has confirms that the bits exist.
    uint32_t Peek(int count) const {
        uint32_t value = 0;
        for (int i = 0; i < count; ++i)
            value = value << 1 | Bit(m_position + uint64_t(i));
        return value;
    }
    uint32_t Take(int count) {
        uint32_t value = Peek(count);
        Skip(count);
        return value;
    }
    // Stopping at the end keeps the position from running past m_bits, which lets AtEnd end the
    // decoding loops and keeps the subtraction-free tests in Has valid.
    void Skip(int count) { m_position = std::min(m_bits, m_position + uint64_t(count)); }
    // Zeros before the next one bit, counting at most `limit`.
    int LeadingZeros(int limit) const {
        // Also stops at the end of the data, so the result alone does not prove that a one bit
        // follows; callers that care ask Has(zeros + 1).
        int zeros = 0;
        while (zeros < limit && m_position + uint64_t(zeros) < m_bits && Bit(m_position + uint64_t(zeros)) == 0)
            ++zeros;
        return zeros;
    }

private:
    uint32_t Bit(uint64_t at) const {
        if (at >= m_bits)
            return 0;
        return m_data[at >> 3] >> (7 - (at & 7)) & 1;
    }

    const uint8_t* m_data;
    uint64_t m_bits;
    uint64_t& m_position;
};

// Skipped is a group of 8 to 10 zeros and a one, which is no run code and too short for an end of
// line. NotFound carries no length, and the callers then move on by a single bit.
enum class TCodeKind { Run, EndOfLine, Skipped, NotFound };

struct TRunLookup {
    TCodeKind Kind;
    int Length = 0;
    int Run = 0;
};

// An end of line is at least this many zeros followed by a one.
constexpr int kEolZeros = 11;

TRunLookup LookUpRun(const TBitSource& bits, bool white) {
    // No run code begins with more than 7 zeros, so 8 or more settle the matter without the table.
    int zeros = bits.LeadingZeros(32);
    if (zeros >= 8) {
        // Longer fill is worked off by the caller's single-bit skips: with 40 zeros before the
        // one, nine skips leave 31 zeros, and the next lookup reports an end of line of 32 bits.
        if (!bits.Has(zeros + 1) || zeros >= 32)
            return {TCodeKind::NotFound};
        // Fill zeros may stand before an end of line, up to 32 bits in all.
        if (zeros >= kEolZeros)
            return {TCodeKind::EndOfLine, zeros + 1};
        return {TCodeKind::Skipped, zeros + 1};
    }
    const TRunTable& table = RunTable(white);
    const uint32_t next = bits.Peek(kLongestRunCode);
    // No code is the beginning of another of the same colour, so the first hit is the right one.
    // For white bits 0111..., the indexes 5 and 11 are empty and length 4 gives index 23, run 2.
    for (int length = 2; length <= kLongestRunCode; ++length) {
        // Without this, the zeros Peek supplies past the end could complete a code that the strip
        // does not hold.
        if (!bits.Has(length))
            break;
        int16_t run = table[(1u << length) | next >> (kLongestRunCode - length)];
        if (run >= 0)
            return {TCodeKind::Run, length, run};
    }
    return {TCodeKind::NotFound};
}

// Sets (white) or clears bits [from, to) of a row of `width` pixels.
void Fill(uint8_t* row, uint32_t width, int64_t from, int64_t to, bool white) {
    // Clamping lets callers pass a start of -1 or a run that overshoots the row; an empty or
    // reversed range changes nothing. For bits 3 to 21, bits 3 to 7 are set singly, byte 1 by
    // memset, and bits 16 to 20 singly again.
    from = std::max<int64_t>(from, 0);
    to = std::min<int64_t>(to, width);
    while (from < to && (from & 7) != 0) {
        uint8_t mask = uint8_t(0x80 >> (from & 7));
        row[from >> 3] = white ? uint8_t(row[from >> 3] | mask) : uint8_t(row[from >> 3] & ~mask);
        ++from;
    }
    if (to - from >= 8) {
        int64_t whole = (to - from) >> 3;
        std::memset(row + (from >> 3), white ? 0xFF : 0x00, size_t(whole));
        from += whole << 3;
    }
    while (from < to) {
        uint8_t mask = uint8_t(0x80 >> (from & 7));
        row[from >> 3] = white ? uint8_t(row[from >> 3] | mask) : uint8_t(row[from >> 3] & ~mask);
        ++from;
    }
}

// A set bit is white throughout the fax code, which is why fresh rows and the first reference line
// are filled with 0xFF.
bool PixelWhite(const uint8_t* row, int64_t x) { return row[x >> 3] >> (7 - (x & 7)) & 1; }

// One row of one-dimensional coding from the current bit. An end of line
// other than at the start is left for the next row.
void Decode1DRow(TBitSource& bits, uint8_t* row, uint32_t width) {
    bool white = true;
    bool atStart = true;
    // Keeps the loop going when a make-up code has already filled the row. An all-white row of
    // 1728 pixels is the code for 1728 followed by the code for 0; if that last code were left
    // unread, the next row would begin with it.
    bool makeUpPending = false;
    int64_t filled = 0;
    while ((filled < width || makeUpPending) && !bits.AtEnd()) {
        TRunLookup code = LookUpRun(bits, white);
        switch (code.Kind) {
        case TCodeKind::EndOfLine:
            // Some pixels are already decoded, so this row was cut short: the rest takes the
            // current colour. The code is not consumed, and the next row skips it as its own
            // leading end of line.
            if (!atStart) {
                Fill(row, width, filled, width, white);
                return;
            }
            bits.Skip(code.Length);
            break;
        case TCodeKind::Skipped: bits.Skip(code.Length); break;
        // Moving one bit at a time looks for the next place where a code fits, and makes sure the
        // loop comes to an end.
        case TCodeKind::NotFound: bits.Skip(1); break;
        case TCodeKind::Run:
            bits.Skip(code.Length);
            atStart = false;
            Fill(row, width, filled, filled + code.Run, white);
            filled += code.Run;
            makeUpPending = code.Run >= 64;
            // Only a terminating code changes the colour. A white run of 70 is 64 and then 6, both
            // looked up in the white table.
            if (!makeUpPending)
                white = !white;
            break;
        }
    }
}

// A run of the horizontal mode: make-up codes ended by a terminating code.
int64_t ReadHorizontalRun(TBitSource& bits, bool white) {
    // Anything that is not a run code, an end of line included, is passed over bit by bit. If the
    // data ends first, the sum so far is returned.
    int64_t run = 0;
    while (!bits.AtEnd()) {
        TRunLookup code = LookUpRun(bits, white);
        if (code.Kind != TCodeKind::Run) {
            bits.Skip(1);
            continue;
        }
        bits.Skip(code.Length);
        run += code.Run;
        if (code.Run < 64)
            break;
    }
    return run;
}

// The changes of a fax row: positions whose colour differs from the pixel
// before (an imaginary white pixel before the row), ending with the width.
void FindChanges(const uint8_t* row, uint32_t width, std::vector<uint32_t>& changes) {
    // With 16 pixels of which 5 to 9 are black, the result is 5, 10, 16. Entries at even indexes
    // turn black and those at odd indexes turn white, except for the closing width.
    changes.clear();
    bool white = true;
    for (uint32_t x = 0; x < width; ++x) {
        // A whole byte of the current colour holds no change. The step is 7 because the loop adds
        // the eighth.
        if ((x & 7) == 0 && x + 8 <= width && row[x >> 3] == (white ? 0xFF : 0x00)) {
            x += 7;
            continue;
        }
        if (PixelWhite(row, x) != white) {
            changes.push_back(x);
            white = !white;
        }
    }
    changes.push_back(width);
}

// The reference line as its changes, for the searches of two-dimensional coding.
struct TReferenceLine {
    // Only refers to the caller's list, which must stay unchanged during the row and must not be
    // empty, since Find leaves out its last entry, the width.
    const std::vector<uint32_t>& Changes;
    uint32_t Width;

    // The first position at or after `from` of the colour (the width when none).
    int64_t Find(int64_t from, bool white) const {
        // -1 is the imaginary white pixel before the row. Returning it for white lets the
        // following search for black find a black pixel at position 0, which a start at 0 would
        // step over.
        if (from < 0) {
            if (white)
                return from;
            from = 0;
        }
        if (from >= Width)
            return Width;
        // Changes at or before `from`: an even count means white there.
        size_t before = size_t(std::upper_bound(Changes.begin(), Changes.end() - 1, uint32_t(from)) - Changes.begin());
        // With changes 5, 10, 16 and a start of 7, one change lies before, so the place is black:
        // asking for black gives 7, asking for white gives 10.
        bool isWhite = before % 2 == 0;
        if (isWhite == white)
            return from;
        return Changes[before];
    }
};

enum class TMode { Pass, Horizontal, Vertical, Uncompressed, EndOfLine, NotFound };

// Offset matters only to Vertical: how far the new change lies to the right of b1, negative for
// left.
struct TModeCode {
    TMode Mode;
    int Length;
    int Offset = 0;
};

TModeCode LookUpMode(const TBitSource& bits) {
    // End of line is tested first because its length varies with the fill before it, so it cannot
    // stand in the list of fixed codes.
    int zeros = bits.LeadingZeros(32);
    if (zeros >= kEolZeros && zeros < 32 && bits.Has(zeros + 1))
        return {TMode::EndOfLine, zeros + 1};
    struct TModeBits {
        uint32_t Value;
        int Length;
        TMode Mode;
        int Offset;
    };
    // The codes as written in the standard, turned into values once.
    static constexpr auto kModes = [] {
        constexpr struct {
            const char* Bits;
            TMode Mode;
            int Offset;
        } kWritten[] = {
            {"1", TMode::Vertical, 0},          {"011", TMode::Vertical, 1},
            {"010", TMode::Vertical, -1},       {"001", TMode::Horizontal, 0},
            {"0001", TMode::Pass, 0},           {"000011", TMode::Vertical, 2},
            {"000010", TMode::Vertical, -2},    {"0000011", TMode::Vertical, 3},
            {"0000010", TMode::Vertical, -3},   {"0000001111", TMode::Uncompressed, 0},
            {"000000001111", TMode::Uncompressed, 0},
        };
        // Worked out at compile time. "000011" becomes value 3 with length 6 and matches when the
        // top 6 of the 12 bits read equal 3.
        std::array<TModeBits, std::size(kWritten)> modes{};
        for (size_t i = 0; i < modes.size(); ++i) {
            uint32_t value = 0;
            int length = 0;
            for (const char* c = kWritten[i].Bits; *c != 0; ++c, ++length)
                value = value << 1 | uint32_t(*c == '1');
            modes[i] = {value, length, kWritten[i].Mode, kWritten[i].Offset};
        }
        return modes;
    }();
    // One read for all the codes: bits past the end read as 0, and Has tells.
    const uint32_t next = bits.Peek(12);
    for (const TModeBits& m : kModes)
        if (bits.Has(m.Length) && next >> (12 - m.Length) == m.Value)
            return {m.Mode, m.Length, m.Offset};
    // The length makes the caller drop 12 bits, the longest code in the list, before it tries
    // again.
    return {TMode::NotFound, 12};
}

// Uncompressed mode inside two-dimensional coding; a0 and the colour move on.
void DecodeUncompressed(TBitSource& bits, uint8_t* row, uint32_t width, int64_t& a0, bool& white) {
    while (!bits.AtEnd()) {
        // The zeros before a one bit tell the pixels: 0 to 4 zeros are that many white pixels and
        // one black, 5 are five white pixels, and 6 to 10 leave the mode after zeros - 6 white
        // pixels. So 0001 gives three white and one black, and a0 moves on by 4.
        int zeros = bits.LeadingZeros(11);
        // At the start of a row a0 is still -1, and pixels are counted from 0.
        int64_t at = std::max<int64_t>(a0, 0);
        if (zeros >= 11) {
            bits.Skip(11);
            return;
        }
        bits.Skip(zeros + 1);
        if (zeros <= 4) {
            Fill(row, width, at, at + zeros, true);
            Fill(row, width, at + zeros, at + zeros + 1, false);
            a0 = at + zeros + 1;
        } else if (zeros == 5) {
            Fill(row, width, at, at + 5, true);
            a0 = at + 5;
        } else {
            Fill(row, width, at, at + zeros - 6, true);
            a0 = at + zeros - 6;
            // The bit after the leaving code gives the colour with which normal coding goes on: 0
            // is white.
            white = bits.Take(1) == 0;
            return;
        }
    }
}

void Decode2DRow(TBitSource& bits, uint8_t* row, uint32_t width, const std::vector<uint32_t>& changes) {
    TReferenceLine reference{changes, width};
    // a0 is the position up to which the row is decoded. It starts on the imaginary white pixel so
    // that a change at pixel 0 can still be found in the reference line.
    int64_t a0 = -1;
    bool white = true;
    bool atStart = true;
    while (a0 < int64_t(width) && !bits.AtEnd()) {
        TModeCode code = LookUpMode(bits);
        if (code.Mode == TMode::EndOfLine) {
            // Mid-row, the end of line stays unread for the next row, and the rest of this one
            // takes the current colour.
            if (!atStart) {
                Fill(row, width, a0, width, white);
                return;
            }
            bits.Skip(code.Length);
            // The bit after an end of line tells how the row is coded: 1 means one-dimensional, 0
            // that mode codes follow. It must be consumed in both cases.
            if (bits.Take(1) == 1) {
                Decode1DRow(bits, row, width);
                return;
            }
            continue;
        }
        atStart = false;
        bits.Skip(code.Length);
        // b1 is the next change in the reference line to the colour opposite to the current one.
        // The inner search first moves to the current colour, so a change of the wrong direction
        // is passed over: with changes 5, 10, 16, a0 = 4 and black, it goes to 5 and the outer one
        // to 10.
        int64_t b1 = reference.Find(reference.Find(a0, white), !white);
        switch (code.Mode) {
        case TMode::Pass: {
            // b2 is the change after b1. The colour stays as it is, because the run goes on below
            // the reference run that was passed.
            int64_t b2 = reference.Find(b1, white);
            Fill(row, width, a0, b2, white);
            a0 = b2;
            break;
        }
        case TMode::Horizontal: {
            // Counting from -1 would make the first run of a row one pixel short.
            int64_t at = std::max<int64_t>(a0, 0);
            int64_t first = ReadHorizontalRun(bits, white);
            int64_t second = ReadHorizontalRun(bits, !white);
            Fill(row, width, at, at + first, white);
            Fill(row, width, at + first, at + first + second, !white);
            // After two runs the colour is again the one before them, so it is not switched.
            a0 = at + first + second;
            break;
        }
        case TMode::Vertical: {
            // With b1 = 10 and an offset of 1, the current colour reaches up to pixel 10 and the
            // other begins at 11.
            int64_t a1 = b1 + code.Offset;
            Fill(row, width, a0, a1, white);
            a0 = a1;
            white = !white;
            break;
        }
        case TMode::Uncompressed: DecodeUncompressed(bits, row, width, a0, white); break;
        // The bits were skipped above and a0 has not moved, so decoding goes on with the next
        // code.
        case TMode::NotFound:
        case TMode::EndOfLine: break;
        }
    }
}

// Swaps the halves, then the pairs, then the neighbours: 0x01 becomes 0x10, 0x40 and at last 0x80.
uint8_t ReverseBits(uint8_t b) {
    b = uint8_t((b & 0xF0) >> 4 | (b & 0x0F) << 4);
    b = uint8_t((b & 0xCC) >> 2 | (b & 0x33) << 2);
    return uint8_t((b & 0xAA) >> 1 | (b & 0x55) << 1);
}

} // namespace

// --- LZW decoding ----------------------------------------------------------------

class TLzwDecoder {
public:
    // A string of the table is kept as its last byte and the code of the string before it. NextRow
    // adds a string only while less than a row is buffered, so the space for one more string of
    // fewer than kMaxCodes bytes is enough.
    TLzwDecoder(const uint8_t* data, size_t size, size_t bytesPerRow)
        : m_data(data), m_bits(uint64_t(size) * 8), m_bytesPerRow(bytesPerRow),
          m_output(bytesPerRow + kMaxCodes) {
        // Codes 256 and 257 are commands and get no string; built-up strings begin at 258.
        for (uint32_t i = 0; i < 256; ++i) {
            m_prefix[i] = 0;
            m_suffix[i] = uint8_t(i);
            m_first[i] = uint8_t(i);
            m_length[i] = 1;
        }
    }

    // The next row; what the strip does not supply stays zero.
    bool NextRow(uint8_t* row) {
        // The previous row leaves the buffer only now. What its last string held beyond the row's
        // end moves to the front and starts this row.
        if (m_given > 0) {
            std::memmove(m_output.data(), m_output.data() + m_given, m_have - m_given);
            m_have -= m_given;
            m_given = 0;
        }
        while (m_have < m_bytesPerRow && !m_ended) {
            // A code that cannot be right ends the call before anything is copied, so the row
            // keeps what the caller put there.
            if (!Step())
                return false;
        }
        m_given = std::min(m_have, m_bytesPerRow);
        std::memcpy(row, m_output.data(), m_given);
        std::memset(row + m_given, 0, m_bytesPerRow - m_given);
        return true;
    }

private:
    static constexpr uint32_t kMaxCodes = 4096;
    static constexpr uint32_t kClear = 256;
    static constexpr uint32_t kEnd = 257;

    // The next code, or kEnd when the strip's bits are used up.
    uint32_t ReadCode() {
        // Fewer bits than a full code count as the end of the strip, so a missing end code is no
        // error.
        if (m_position + uint64_t(m_codeSize) > m_bits) {
            m_ended = true;
            return kEnd;
        }
        uint32_t code = 0;
        uint64_t at = m_position;
        int need = m_codeSize;
        while (need > 0) {
            uint32_t byte = m_data[at >> 3];
            int offset = int(at & 7);
            int take = std::min(need, 8 - offset);
            // Gathers the code from the high bits down, a byte's share at a time. A 9-bit code at
            // bit 0 takes all of the first byte and the top bit of the second; the next code
            // starts at bit 9.
            code = code << take | ((byte >> (8 - offset - take)) & ((1u << take) - 1));
            need -= take;
            at += uint64_t(take);
        }
        m_position = at;
        return code;
    }

    void Output(uint32_t code) {
        uint32_t length = m_length[code];
        // The chain runs from a string's last byte to its first, so it is written backwards from
        // an end that the stored length gives.
        uint8_t* end = m_output.data() + m_have + length;
        for (uint32_t c = code, n = 0; n < length; ++n, c = m_prefix[c])
            *--end = m_suffix[c];
        m_have += length;
    }

    bool Add(uint32_t prefix, uint8_t byte) {
        // The table takes codes up to 4094. An encoder has to send a clear code before that is
        // used up, or the row fails.
        if (m_entries >= kMaxCodes - 1)
            return false;
        m_prefix[m_entries] = uint16_t(prefix);
        m_suffix[m_entries] = byte;
        // Keeping the first byte with each string saves walking the chain whenever a new string
        // needs it.
        m_first[m_entries] = m_first[prefix];
        m_length[m_entries] = uint16_t(m_length[prefix] + 1);
        ++m_entries;
        // Each size takes over one code early.
        if (m_entries == 511)
            m_codeSize = 10;
        else if (m_entries == 1023)
            m_codeSize = 11;
        else if (m_entries == 2047)
            m_codeSize = 12;
        return true;
    }

    bool Step() {
        uint32_t code = ReadCode();
        if (code == kEnd) {
            m_ended = true;
            return true;
        }
        if (code == kClear) {
            // Old strings need no wiping: codes at or above m_entries are refused until Add has
            // written them again.
            m_entries = 258;
            m_codeSize = 9;
            do
                code = ReadCode();
            while (code == kClear);
            if (code == kEnd) {
                m_ended = true;
                return true;
            }
            // Right after a clear only single bytes exist. This code adds no string, as there is
            // none before it to extend.
            if (code >= 256)
                return false;
            Output(code);
            m_previous = int32_t(code);
            return true;
        }
        if (m_previous < 0) { // no clear code first
            if (code >= 256)
                return false;
            Output(code);
            m_previous = int32_t(code);
            return true;
        }
        uint32_t previous = uint32_t(m_previous);
        if (previous >= m_entries)
            return false;
        // The new string is the previous one plus the first byte of the current one.
        if (code < m_entries) {
            Output(code);
            if (!Add(previous, m_first[code]))
                return false;
        } else {
            // The code may be the very string this step creates, which is then the previous one
            // plus its own first byte. For "AAA" the codes are 65 and 258: 258 is added as "AA"
            // and written at once. A code still higher than that is refused.
            if (!Add(previous, m_first[previous]) || code >= m_entries)
                return false;
            Output(code);
        }
        m_previous = int32_t(code);
        return true;
    }

    const uint8_t* m_data;
    uint64_t m_bits;
    uint64_t m_position = 0;
    size_t m_bytesPerRow;
    std::vector<uint8_t> m_output; // a row plus the longest string
    // Bytes in m_output; the first m_given of them went out with the last row and are dropped by
    // the next NextRow.
    size_t m_have = 0;
    size_t m_given = 0;
    uint32_t m_entries = 258;
    int m_codeSize = 9;
    // The code before, or -1 until the first one; this lets a strip start without a clear code.
    int32_t m_previous = -1;
    bool m_ended = false;
    uint16_t m_prefix[kMaxCodes];
    uint8_t m_suffix[kMaxCodes];
    uint8_t m_first[kMaxCodes];
    uint16_t m_length[kMaxCodes];
};

// --- Row decoder -------------------------------------------------------------------

TTiffRowDecoder::TTiffRowDecoder(const uint8_t* strip, size_t size, const TTiffCoding& coding, size_t bytesPerRow,
                                 uint32_t pixelsPerRow)
    : m_coding(coding), m_data(strip), m_size(size), m_bytesPerRow(bytesPerRow), m_pixels(pixelsPerRow) {
    if (IsFaxCompression(coding.Compression)) {
        // Only fax data is turned round; the other methods read the bytes as they stand. m_data
        // then points into m_reversed, which must not change size afterwards. Otherwise it is the
        // caller's strip, which has to outlive the decoder.
        if (coding.FillOrder == 2) {
            m_reversed.resize(size);
            for (size_t i = 0; i < size; ++i)
                m_reversed[i] = ReverseBits(strip[i]);
            m_data = m_reversed.data();
        }
        // The reference line starts all white.
        m_reference.assign(size_t((uint64_t(pixelsPerRow) + 7) / 8), 0xFF);
    }
}

// Stands below TLzwDecoder because destroying m_lzw needs the complete class.
TTiffRowDecoder::~TTiffRowDecoder() = default;

void TTiffRowDecoder::DecodeFaxRow(std::vector<uint8_t>& row) {
    size_t bytes = m_reference.size();
    // Pixels that the strip does not supply stay white. The row has room for m_pixels even if
    // m_bytesPerRow is smaller, since the decoders write by pixel count; DecodeRow cuts it to
    // size.
    row.assign(std::max(bytes, m_bytesPerRow), 0xFF);
    TBitSource bits(m_data, m_size, m_bitPosition);
    switch (m_coding.Compression) {
    case kTiffModifiedHuffman:
        Decode1DRow(bits, row.data(), m_pixels);
        // Rows of this coding start on whole bytes: from bit 13 the next one begins at 16.
        m_bitPosition = (m_bitPosition + 7) & ~uint64_t(7);
        return;
    case kTiffGroup3:
        if ((m_coding.T4Options & kT4TwoDimensional) == 0) {
            Decode1DRow(bits, row.data(), m_pixels);
            return;
        }
        break;
    default: break;
    }
    // Reached by Group 4 and by two-dimensional Group 3.
    FindChanges(m_reference.data(), m_pixels, m_changes);
    Decode2DRow(bits, row.data(), m_pixels, m_changes);
    // The next row is coded against this one, even when this one was itself coded
    // one-dimensionally.
    std::copy(row.begin(), row.begin() + std::ptrdiff_t(bytes), m_reference.begin());
}

// Only a wrong LZW code gives false. A strip that is too short still gives true, with the missing
// part white for fax and zero for the others.
bool TTiffRowDecoder::DecodeRow(std::vector<uint8_t>& row) {
    if (IsFaxCompression(m_coding.Compression)) {
        DecodeFaxRow(row);
        row.resize(m_bytesPerRow);
        return true;
    }
    row.assign(m_bytesPerRow, 0);
    switch (m_coding.Compression) {
    case kTiffNoCompression: {
        size_t count = std::min(m_bytesPerRow, m_size - m_position);
        std::memcpy(row.data(), m_data + m_position, count);
        m_position += count;
        return true;
    }
    case kTiffLzw:
        // Made at the first row and kept, because its string table and leftover bytes carry over
        // from row to row.
        if (!m_lzw)
            m_lzw = std::make_unique<TLzwDecoder>(m_data, m_size, m_bytesPerRow);
        return m_lzw->NextRow(row.data());
    case kTiffPackBits: {
        size_t filled = 0;
        while (filled < m_bytesPerRow && m_position < m_size) {
            // Read as a signed number: 2 means three bytes to copy, -3 means the next byte four
            // times, and -128 means nothing.
            int8_t header = int8_t(m_data[m_position++]);
            if (header >= 0) {
                size_t count = std::min<size_t>(size_t(header) + 1, m_size - m_position);
                size_t fits = std::min(count, m_bytesPerRow - filled);
                std::memcpy(row.data() + filled, m_data + m_position, fits);
                filled += fits;
                // Moves past the whole group even if the row had room for only part of it, so that
                // the next row begins at a header. With 2 places left and a group of 5, two bytes
                // are kept and three dropped.
                m_position += count;
            } else if (header != -128) {
                if (m_position >= m_size)
                    break;
                uint8_t value = m_data[m_position++];
                size_t fits = std::min<size_t>(size_t(1 - header), m_bytesPerRow - filled);
                std::memset(row.data() + filled, value, fits);
                filled += fits;
            }
        }
        return true;
    }
    default: return true;
    }
}

// --- Samples -----------------------------------------------------------------------

void UnpackTiffSamples(std::vector<uint8_t>& row, uint32_t bitsPerSample, size_t samples) {
    // Spreads samples of 2 to 7 bits to one per byte without scaling them: at 4 bits, 0xA3 becomes
    // 0x0A and 0x03. Other depths are left as they are.
    if (bitsPerSample < 2 || bitsPerSample > 7)
        return;
    // The count passed in is ignored for 4 bits; both halves of every byte come out, including any
    // padding at the end of the row.
    if (bitsPerSample == 4)
        samples = row.size() * 2;
    std::vector<uint8_t> unpacked(samples, 0);
    uint64_t bit = 0;
    for (size_t i = 0; i < samples; ++i) {
        uint32_t value = 0;
        for (uint32_t k = 0; k < bitsPerSample; ++k, ++bit) {
            size_t at = size_t(bit >> 3);
            // A row shorter than the requested samples is continued with zero bits.
            uint32_t b = at < row.size() ? (row[at] >> (7 - (bit & 7)) & 1) : 0;
            value = value << 1 | b;
        }
        unpacked[i] = uint8_t(value);
    }
    row.swap(unpacked);
}

bool TiffPredictorSupported(uint32_t bitsPerSample) { return bitsPerSample == 8 || bitsPerSample == 16; }

void UndoTiffPredictor(std::vector<uint8_t>& row, uint32_t bitsPerSample, uint32_t samplesPerPixel,
                       bool littleEndian) {
    const size_t distance = samplesPerPixel;
    // A distance of 0 would add each sample to itself.
    if (distance == 0)
        return;
    if (bitsPerSample == 8) {
        // Runs left to right because each step needs the neighbour already restored. Sums wrap at
        // 256: a difference of 10 after 250 gives 4.
        for (size_t i = distance; i < row.size(); ++i)
            row[i] = uint8_t(row[i] + row[i - distance]);
        return;
    }
    if (bitsPerSample == 16) {
        const size_t samples = row.size() / 2;
        auto get = [&](size_t i) {
            // The carry between the two bytes needs the whole value: 0x00FF plus 0x0001 is 0x0100.
            // It is put together and written back in the file's byte order, so the row stays in
            // that order.
            return littleEndian ? uint16_t(row[2 * i] | row[2 * i + 1] << 8) : uint16_t(row[2 * i] << 8 | row[2 * i + 1]);
        };
        for (size_t i = distance; i < samples; ++i) {
            const uint16_t value = uint16_t(get(i) + get(i - distance));
            row[2 * i] = uint8_t(littleEndian ? value : value >> 8);
            row[2 * i + 1] = uint8_t(littleEndian ? value >> 8 : value);
        }
    }
}

// --- LZW encoding --------------------------------------------------------------------

void TTiffLzwEncoder::ClearHash() {
    // -1 marks a free slot, as keys are never negative.
    m_keys.assign(kHashSize, -1);
    m_codes.assign(kHashSize, 0);
}

void TTiffLzwEncoder::PutCode(uint32_t code) {
    // At most 7 bits are left from before, so with a 12-bit code no more than 19 are in use.
    m_accumulator = m_accumulator << m_codeSize | code;
    m_bits += m_codeSize;
    while (m_bits >= 8) {
        m_bits -= 8;
        m_out.push_back(uint8_t(m_accumulator >> m_bits));
    }
    m_accumulator &= (1u << m_bits) - 1;
    // The clear code itself still goes out in the old width; only what follows has 9 bits.
    if (code == 256) {
        m_codeSize = 9;
        m_maxCode = 511;
    } else if (m_nextCode >= m_maxCode && m_codeSize < 12) {
        ++m_codeSize;
        m_maxCode = (1u << m_codeSize) - 1;
    }
}

void TTiffLzwEncoder::Feed(const uint8_t* data, size_t size) {
    if (size == 0)
        return;
    size_t i = 0;
    // Negative until the first byte arrives, which makes the strip open with a clear code. Later
    // calls go on with the string held in m_prefix, so where the data is cut does not affect the
    // output.
    if (m_prefix < 0) {
        ClearHash();
        m_prefix = data[0];
        PutCode(256);
        i = 1;
    }
    for (; i < size; ++i) {
        uint32_t c = data[i];
        // Prefix codes stay below 4096, so byte and prefix share a key without overlap. Byte 65
        // after prefix 66 gives key 266306 and first slot 1040 ^ 66 = 1106.
        int32_t key = int32_t(c << 12) + m_prefix;
        int slot = int(c << 4) ^ m_prefix;
        if (m_keys[size_t(slot)] == key) {
            m_prefix = m_codes[size_t(slot)];
            continue;
        }
        bool found = false;
        if (m_keys[size_t(slot)] >= 0) {
            // The step stays the same through one search. Slot 0 needs its own, because a step of
            // kHashSize would lead straight back to it.
            int step = slot == 0 ? 1 : kHashSize - slot;
            do {
                slot -= step;
                if (slot < 0)
                    slot += kHashSize;
                if (m_keys[size_t(slot)] == key) {
                    found = true;
                    break;
                }
            } while (m_keys[size_t(slot)] > 0);
        }
        if (found) {
            m_prefix = m_codes[size_t(slot)];
            continue;
        }
        // The string with c added is not in the table: the known part goes out and c starts the
        // next string.
        PutCode(uint32_t(m_prefix));
        m_prefix = int32_t(c);
        // 4093 is the last code given out, so the clear comes before the decoder's table is full.
        // It must follow the pending code, which still belongs to the old table, and the emptied
        // table makes the next code a single byte, as the decoder demands.
        if (m_nextCode > 4093) {
            PutCode(256);
            ClearHash();
            m_nextCode = 258;
        } else {
            m_keys[size_t(slot)] = key;
            m_codes[size_t(slot)] = uint16_t(m_nextCode++);
        }
    }
}

void TTiffLzwEncoder::Finish() {
    // The string still being matched has not been written yet; without this the last bytes would
    // be lost.
    if (m_prefix >= 0)
        PutCode(uint32_t(m_prefix));
    PutCode(257);
    // Leftover bits move to the top of a last byte: 101 becomes 0xA0.
    if (m_bits > 0)
        m_out.push_back(uint8_t(m_accumulator << (8 - m_bits)));
    m_accumulator = 0;
    m_bits = 0;
}
