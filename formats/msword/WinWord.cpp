/*
 * Reads and builds the binary structures of Word files: the information block, string tables,
 * position tables, the piece table and the pages of formatting runs. Readers take a TWordBytes
 * view and a word97 flag that selects between the Word 97 layout and the older Word 6/95 one; the
 * writers produce the Word 97 layout. Numbers are little-endian and pass through the Put and
 * Append helpers. The piece table is built on the position table in both directions, while small
 * converters translate dates, zoom modes and page-number styles.
 */
#include "formats/msword/WinWord.h"

#include <algorithm>

// Shortens a range that runs past the end, and gives an empty view when it starts there. Comparing
// with m_size - at avoids an overflow of at + count.
TWordBytes TWordBytes::Clip(uint64_t at, uint64_t count) const {
    if (at >= m_size)
        return {};
    return TWordBytes(m_data + at, static_cast<size_t>(std::min<uint64_t>(count, m_size - at)));
}

// Overwrites in place, low byte first, and grows the buffer with zeros when the position lies past
// its end.
void PutWord16(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    if (out.size() < at + 2)
        out.resize(at + 2, 0);
    out[at] = static_cast<uint8_t>(v);
    out[at + 1] = static_cast<uint8_t>(v >> 8);
}
void PutWord32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    if (out.size() < at + 4)
        out.resize(at + 4, 0);
    for (size_t i = 0; i < 4; ++i)
        out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
void AppendWord8(std::vector<uint8_t>& out, uint32_t v) { out.push_back(static_cast<uint8_t>(v)); }
void AppendWord16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void AppendWord32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// --- File information block -------------------------------------------------------------

const TWordFibOffsets kWordFib97{
    0,     0x4C,  0x50,  0x54,  0x5C,  0x60,  0x64,  0x68,  0xA2,  0xAA,  0xB2,  0xCA,
    0xF2,  0xFA,  0x102, 0x112, 0x11A, 0x122, 0x12A, 0x142, 0x14A, 0x152, 0x192, 0x19A,
    0x1A2, 0x20A, 0x212, 0x21A, 0x1DA, 0x1E2, 0x22A, 0x2E2, 0x2EA,
};
// The entries are positional: the same place in both tables is the same member of TWordFibOffsets,
// so a new member needs a number in each. The zeros at the end give no usable position, as the
// block starts with its identifier.
const TWordFibOffsets kWordFib95{
    0x18,  0x34,  0x38,  0x3C,  0x44,  0x48,  0x4C,  0x50,  0x60,  0x68,  0x70,  0x88,
    0xB0,  0xB8,  0xC0,  0xD0,  0xD8,  0xE0,  0xE8,  0x100, 0x108, 0x110, 0x150, 0x158,
    0x160, 0x1D2, 0x1DA, 0x1E2, 0,     0,     0,     0,     0,
};

// Creates a block of zeros with the fixed fields filled in; the positions of the tables remain 0.
// The plain index writes need the full size reserved here, because only the Put helpers can grow
// the buffer.
std::vector<uint8_t> NewWordFib() {
    std::vector<uint8_t> fib(kWordFibSize, 0);
    PutWord16(fib, 0x00, kWordIdent97);
    PutWord16(fib, 0x02, kFibNFibWritten);
    PutWord16(fib, 0x06, 1033);
    PutWord16(fib, 0x0A, kFibWhichTblStm | kFibExtChar);
    PutWord16(fib, 0x0C, kFibNFibBack);
    PutWord32(fib, 0x18, kWordFibSize);
    PutWord32(fib, kFibOffsetFcMac, kWordFibSize);
    PutWord16(fib, 0x20, 14);
    PutWord16(fib, 0x3E, 22);
    PutWord16(fib, 0x98, 164);
    fib[0x3FA] = 2;
    fib[0x3FC] = 0xD9;
    PutWord16(fib, 0x5BA, 2);
    PutWord16(fib, 0x5BC, 0x010C);
    return fib;
}

// --- Document properties ---------------------------------------------------------------

int32_t WordZoomKindToZoomMode(uint32_t zk) {
    // The mask keeps the index within the four entries.
    static constexpr int32_t kMap[4] = {0, 3, 1, 2};
    return kMap[zk & 3];
}

uint32_t ZoomModeToWordZoomKind(int32_t mode) {
    switch (mode) {
    case 1: return 2;
    case 2: return 3;
    case 3:
    // Modes 3 and 4 share one Word value, so mode 4 reads back as 3.
    case 4: return 1;
    default: return 0;
    }
}

// --- Packed date-time -----------------------------------------------------------------

TDateTime DttmToDateTime(uint32_t dttm) {
    // Zero means "no date" in both directions.
    if (dttm == 0)
        return 0;
    // From the low bit up: 6 bits of minutes, 5 of hours, 5 of days, 4 of months and 9 of years
    // since 1900. 0x064110C4 is 2 January 2000, 03:04. The top three bits are not read.
    TDateParts parts;
    parts.Minute = static_cast<int>(dttm & 0x3F);
    parts.Hour = static_cast<int>((dttm >> 6) & 0x1F);
    parts.Day = static_cast<int>((dttm >> 11) & 0x1F);
    parts.Month = static_cast<int>((dttm >> 16) & 0x0F);
    parts.Year = static_cast<int>((dttm >> 20) & 0x1FF) + 1900;
    TDateTime value = 0;
    // Fields that form no real date, such as month 0, give the current time instead of an error.
    if (!TryEncodeDateTime(parts, value))
        return Now();
    return value;
}

// Packs the same fields; seconds are lost and the top three bits stay 0.
uint32_t DateTimeToDttm(TDateTime value) {
    if (value == 0)
        return 0;
    const TDateParts p = DecodeDateTime(value);
    // Nine bits hold 0 to 511, so years outside 1900 to 2411 are moved to the nearest end.
    const uint32_t year = static_cast<uint32_t>(std::clamp(p.Year - 1900, 0, 511));
    return static_cast<uint32_t>(p.Minute & 0x3F) | static_cast<uint32_t>(p.Hour & 0x1F) << 6 |
           static_cast<uint32_t>(p.Day & 0x1F) << 11 | static_cast<uint32_t>(p.Month & 0x0F) << 16 | year << 20;
}

// --- String tables ----------------------------------------------------------------------

namespace {

// Where the strings of a table start and how to step over them. The initial values describe an
// empty table, which is what a header cut short yields.
struct TSttbLayout {
    bool Wide = false;
    uint32_t Count = 0;
    uint32_t CbExtra = 0;
    size_t First = 0;
    // Word 6/95: where the table ends by its own length.
    size_t End = 0;
};

TSttbLayout SttbLayout(const TWordBytes& t, bool word97) {
    TSttbLayout l;
    l.End = t.Size();
    if (!word97) {
        // The old table begins with its length in bytes and stores no count, so the count is left
        // open and End stops the walk.
        l.Count = UINT32_MAX;
        l.First = 2;
        if (t.Has(0, 2))
            l.End = std::min<size_t>(t.U16(0), t.Size());
        return l;
    }
    if (!t.Has(0, 4))
        return l;
    // 0xFFFF in front marks 16-bit strings, with the count after it; otherwise the first word is
    // the count and the strings are bytes.
    if (t.U16(0) == 0xFFFF) {
        l.Wide = true;
        if (!t.Has(0, 6))
            return l;
        l.Count = t.U16(2);
        l.CbExtra = t.U16(4);
        l.First = 6;
    } else {
        l.Count = t.U16(0);
        l.CbExtra = t.U16(2);
        l.First = 4;
    }
    return l;
}

} // namespace

int32_t WordSttbCount(const TWordBytes& table, bool word97) {
    const TSttbLayout l = SttbLayout(table, word97);
    if (word97)
        return static_cast<int32_t>(l.Count);
    int32_t count = 0;
    // Each string is a length byte and its text: a table of 7 bytes holding "ab" and "c" is walked
    // from 2 to 5 to 7, so the count is 2.
    for (size_t at = l.First; at < l.End && table.Has(at, 1); at += 1 + table.U8(at))
        ++count;
    return count;
}

// Strings differ in length, so those before the index must be walked over. A bad index or a table
// cut short gives an empty string with IsWide still set.
TWordString ReadWordSttbString(const TWordBytes& table, int32_t index, bool word97) {
    TWordString result;
    const TSttbLayout l = SttbLayout(table, word97);
    result.IsWide = l.Wide;
    if (index < 0 || static_cast<uint32_t>(index) >= l.Count)
        return result;
    size_t at = l.First;
    for (int32_t i = 0;; ++i) {
        if (at >= l.End)
            return result;
        size_t length = 0, bytes = 0;
        if (l.Wide) {
            if (!table.Has(at, 2))
                return result;
            length = table.U16(at);
            bytes = 2 + 2 * length;
        } else {
            length = table.U8(at);
            bytes = 1 + length;
        }
        if (!table.Has(at, bytes))
            return result;
        if (i == index) {
            if (l.Wide)
                for (size_t k = 0; k < length; ++k)
                    result.Wide.push_back(static_cast<char16_t>(table.U16(at + 2 + 2 * k)));
            else
                result.Bytes.assign(reinterpret_cast<const char*>(table.Data() + at + 1), length);
            return result;
        }
        // Each string is followed by CbExtra bytes of other data, which must be stepped over as
        // well.
        at += bytes + l.CbExtra;
    }
}

// Writes the wide form, which ReadWordSttbString recognizes by its 0xFFFF. The extra bytes after
// each string are zeros, and a string is cut at the 65535 characters its length field can hold.
std::vector<uint8_t> WriteWordSttb(const std::vector<std::u16string>& strings, uint16_t cbExtra) {
    std::vector<uint8_t> out;
    AppendWord16(out, 0xFFFF);
    AppendWord16(out, static_cast<uint32_t>(strings.size()));
    AppendWord16(out, cbExtra);
    for (const std::u16string& s : strings) {
        const size_t length = std::min<size_t>(s.size(), 0xFFFF);
        AppendWord16(out, static_cast<uint32_t>(length));
        for (size_t i = 0; i < length; ++i)
            AppendWord16(out, s[i]);
        out.insert(out.end(), cbExtra, 0);
    }
    return out;
}

// --- PLCF -------------------------------------------------------------------------------

TWordPlcf::TWordPlcf(TWordBytes bytes, size_t elementSize) : m_bytes(bytes), m_elementSize(elementSize) {
    // The table holds one position more than it has elements. With elements of 8 bytes, 28 bytes
    // give (28 - 4) / 12 = 2.
    if (bytes.Size() >= 4)
        m_count = (bytes.Size() - 4) / (4 + elementSize);
}

// Gives the last element that starts at or before cp, or -1 if cp lies before the first. The
// closing position is not compared, so a cp past the end gives the last element.
int32_t TWordPlcf::Find(int32_t cp) const {
    // CPs ascend in a sound file; a binary search on a damaged one still ends.
    size_t lo = 0, hi = m_count;
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        if (Cp(mid) <= cp)
            lo = mid + 1;
        else
            hi = mid;
    }
    return static_cast<int32_t>(lo) - 1;
}

// Expects one position more than there are elements, with the elements already packed.
std::vector<uint8_t> WriteWordPlcf(const std::vector<int32_t>& cps, const std::vector<uint8_t>& elements) {
    std::vector<uint8_t> out;
    out.reserve(cps.size() * 4 + elements.size());
    for (int32_t cp : cps)
        AppendWord32(out, static_cast<uint32_t>(cp));
    out.insert(out.end(), elements.begin(), elements.end());
    return out;
}

// --- Piece table -------------------------------------------------------------------------

TWordPieceTable ReadWordPieceTable(const TWordBytes& clx, bool word97) {
    // Property blocks, marked 1, may precede the pieces, marked 2; any other mark is an error. The
    // blocks are kept in order of appearance.
    TWordPieceTable table;
    size_t at = 0;
    while (true) {
        const uint8_t type = clx.U8(at);
        if (type == 1) {
            const uint16_t cb = clx.U16(at + 1);
            const TWordBytes grpprl = clx.Slice(at + 3, cb);
            table.Grpprls.emplace_back(grpprl.Data(), grpprl.Data() + grpprl.Size());
            at += 3 + cb;
            continue;
        }
        if (type != 2)
            throw EWordFormat("The piece table of the text is damaged.");
        const uint32_t lcb = clx.U32(at + 1);
        const TWordPlcf plcf(clx.Slice(at + 5, lcb), kWordPcdSize);
        if (plcf.Count() == 0)
            throw EWordFormat("The piece table of the text is empty.");
        table.Pieces.reserve(plcf.Count());
        for (size_t i = 0; i < plcf.Count(); ++i) {
            TWordPiece piece;
            piece.CpStart = plcf.Cp(i);
            piece.CpEnd = plcf.Cp(i + 1);
            const TWordBytes pcd = plcf.Element(i);
            uint32_t fc = pcd.U32(2);
            piece.Prm = pcd.U16(6);
            if (!word97) {
                piece.Compressed = true;
            } else if (fc & 0x40000000) {
                // The flag marks text of one byte per character, and the stored offset is then
                // twice the real one: 0x40000800 means offset 0x400.
                piece.Compressed = true;
                fc = (fc & ~0x40000000u) / 2;
            }
            piece.Fc = fc;
            // A negative or backward range would give a piece a negative length.
            if (piece.CpEnd < piece.CpStart || piece.CpStart < 0)
                throw EWordFormat("The piece table of the text is damaged.");
            table.Pieces.push_back(piece);
        }
        return table;
    }
}

// The reverse of the reader for pieces only, without property blocks. Offsets of compressed pieces
// are doubled and flagged again.
std::vector<uint8_t> WriteWordPieceTable(const std::vector<TWordPiece>& pieces) {
    std::vector<int32_t> cps;
    std::vector<uint8_t> pcds;
    for (const TWordPiece& p : pieces) {
        cps.push_back(p.CpStart);
        AppendWord16(pcds, 0);
        AppendWord32(pcds, p.Compressed ? (p.Fc * 2) | 0x40000000u : p.Fc);
        AppendWord16(pcds, p.Prm);
    }
    // The closing position comes from the last piece; the starts of the others serve as the ends
    // of those before them, so pieces must be contiguous.
    cps.push_back(pieces.empty() ? 0 : pieces.back().CpEnd);
    const std::vector<uint8_t> plcf = WriteWordPlcf(cps, pcds);
    std::vector<uint8_t> out;
    AppendWord8(out, 2);
    AppendWord32(out, static_cast<uint32_t>(plcf.size()));
    out.insert(out.end(), plcf.begin(), plcf.end());
    return out;
}

// --- Formatted disk pages --------------------------------------------------------------

namespace {
constexpr size_t kBx97 = 13;
constexpr size_t kBx95 = 7;
} // namespace

// A page holds crun + 1 file positions, then one entry per run, with the property blocks at the
// far end and the run count in the last byte.
std::vector<TWordFkpRun> ReadWordFkp(const TWordBytes& page, bool paragraphs, bool word97) {
    std::vector<TWordFkpRun> runs;
    if (page.Size() < kWordFkpSize)
        throw EWordFormat("A page of character or paragraph properties is cut short.");
    const size_t crun = page.U8(kWordFkpSize - 1);
    const size_t entry = paragraphs ? (word97 ? kBx97 : kBx95) : 1;
    // Keeps positions and entries clear of the count byte: in 512 bytes, 29 Word 97 paragraph runs
    // need 497 and 30 would need 514.
    if (4 * (crun + 1) + crun * entry > kWordFkpSize - 1)
        throw EWordFormat("A page of character or paragraph properties is damaged.");
    runs.reserve(crun);
    const size_t offsets = 4 * (crun + 1);
    for (size_t i = 0; i < crun; ++i) {
        TWordFkpRun run;
        run.FcStart = page.U32(4 * i);
        run.FcEnd = page.U32(4 * (i + 1));
        // The entry's first byte counts in units of two bytes, and 0 means the run has no
        // properties.
        const size_t offset = size_t(page.U8(offsets + i * entry)) * 2;
        if (offset != 0 && offset < kWordFkpSize - 1) {
            const TWordBytes rest = page.Slice(offset, kWordFkpSize - 1 - offset);
            size_t at = 0, length = 0;
            if (!paragraphs) {
                length = rest.U8(0);
                at = 1;
            } else if (!word97) {
                length = 2 * size_t(rest.U8(0));
                at = 1;
            } else if (rest.U8(0) != 0) {
                // In Word 97 a paragraph length byte of 3 means 2 * 3 - 1 = 5 bytes; a 0 puts the
                // length in the next byte, where 2 means 4 bytes.
                length = 2 * size_t(rest.U8(0)) - 1;
                at = 1;
            } else {
                length = 2 * size_t(rest.U8(1));
                at = 2;
            }
            // A length that runs past the page is cut off instead of failing.
            const TWordBytes props = rest.Clip(at, length);
            run.Props.assign(props.Data(), props.Data() + props.Size());
        }
        runs.push_back(std::move(run));
    }
    return runs;
}

// Puts as many runs as fit on one page, starting at first, and returns their number, so the caller
// goes on at first + taken. It is at least 1 while runs remain.
size_t WriteWordFkp(const std::vector<TWordFkpRun>& runs, size_t first, bool paragraphs, std::vector<uint8_t>& page) {
    page.assign(kWordFkpSize, 0);
    if (first >= runs.size())
        return 0;
    const size_t entry = paragraphs ? kBx97 : 1;
    // Property blocks grow down from the end; the fcs and offsets grow up.
    size_t top = kWordFkpSize - 1;
    std::vector<uint8_t> offsets;
    size_t taken = 0;
    const std::vector<uint8_t>* previous = nullptr;
    uint8_t previousOffset = 0;
    // The run count is one byte.
    for (size_t i = first; i < runs.size() && taken < 255; ++i) {
        const std::vector<uint8_t>& props = runs[i].Props;
        // The fcs and entries with this run added.
        const size_t fixed = 4 * (taken + 2) + entry * (taken + 1);
        if (fixed > top)
            break;
        uint8_t offset = 0;
        // Neighbouring runs with equal properties share one block.
        if (!props.empty() && previous && *previous == props) {
            offset = previousOffset;
        } else if (!props.empty()) {
            std::vector<uint8_t> block;
            if (!paragraphs) {
                const size_t length = std::min<size_t>(props.size(), 255);
                block.push_back(static_cast<uint8_t>(length));
                block.insert(block.end(), props.begin(), props.begin() + static_cast<std::ptrdiff_t>(length));
            } else if (props.size() % 2 == 1) {
                block.push_back(static_cast<uint8_t>((props.size() + 1) / 2));
                block.insert(block.end(), props.begin(), props.end());
            } else {
                block.push_back(0);
                block.push_back(static_cast<uint8_t>(props.size() / 2));
                block.insert(block.end(), props.begin(), props.end());
            }
            // The size test comes first because top - block.size() would wrap around. Blocks start
            // at even positions: 6 bytes below 511 go to 504, stored as 252.
            const bool fits = block.size() <= top && (top - block.size()) / 2 * 2 >= fixed;
            // Properties that do not fit move to the next page with their run. On an empty page
            // that would never end, so there the run is written without them.
            if (!fits && taken > 0)
                break;
            if (fits) {
                top = (top - block.size()) / 2 * 2;
                std::copy(block.begin(), block.end(), page.begin() + static_cast<std::ptrdiff_t>(top));
                offset = static_cast<uint8_t>(top / 2);
            }
        }
        PutWord32(page, 4 * taken, runs[i].FcStart);
        offsets.push_back(offset);
        offsets.insert(offsets.end(), entry - 1, 0);
        previous = &props;
        previousOffset = offset;
        ++taken;
    }
    // The end of the last run closes the positions. The entries can only be placed now, since
    // their start depends on the number of runs.
    PutWord32(page, 4 * taken, runs[first + taken - 1].FcEnd);
    std::copy(offsets.begin(), offsets.end(), page.begin() + static_cast<std::ptrdiff_t>(4 * (taken + 1)));
    page[kWordFkpSize - 1] = static_cast<uint8_t>(taken);
    return taken;
}

// --- Section defaults and page-number formats -----------------------------------------

TWordSepDefaults WordSepDefaults;

// Puts the shared section defaults back to their initial values.
void InitWinWord() { WordSepDefaults = TWordSepDefaults{}; }

// Styles outside the table become 0.
uint8_t WordNfcToPageNumberStyle(uint8_t nfc) {
    static constexpr uint8_t kMap[5] = {0, 4, 3, 2, 1};
    return nfc < 5 ? kMap[nfc] : 0;
}

// The table is its own inverse: 1 and 4 change places, as do 2 and 3.
uint8_t PageNumberStyleToWordNfc(uint8_t style) { return WordNfcToPageNumberStyle(style); }
