#pragma once

#include "foundation/base/DateTime.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

// The layout of MS Word binary files shared by the reader and the writer:
// the file information block of both versions read, the document properties
// block, string tables, PLCFs, the piece table, bin tables and formatted disk
// pages, packed dates and the default section properties.

constexpr uint16_t kWordIdent97 = 0xA5EC;
constexpr uint16_t kWordIdent95 = 0xA5DC;
constexpr size_t kWordFibSize = 1536;
constexpr size_t kWordDopSize = 500;
constexpr size_t kWordFkpSize = 512;
constexpr int32_t kWordUndefined = static_cast<int32_t>(0x80000000);

// FIB flag bits (word at 0x0A).
constexpr uint16_t kFibComplex = 0x0004;
constexpr uint16_t kFibHasPic = 0x0008;
constexpr uint16_t kFibEncrypted = 0x0100;
constexpr uint16_t kFibWhichTblStm = 0x0200;
constexpr uint16_t kFibExtChar = 0x1000;

// Thrown when a structure of the file lies outside its stream or is
// otherwise damaged; the reader turns it into its error message.
struct EWordFormat : std::runtime_error {
    explicit EWordFormat(const char* what) : std::runtime_error(what) {}
};

// Little-endian access to bytes of a stream; every read outside throws.
class TWordBytes {
public:
    TWordBytes() = default;
    TWordBytes(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    explicit TWordBytes(const std::vector<uint8_t>& v) : m_data(v.data()), m_size(v.size()) {}
    size_t Size() const { return m_size; }
    const uint8_t* Data() const { return m_data; }
    bool Has(uint64_t offset, uint64_t count) const { return offset <= m_size && count <= m_size - offset; }
    uint8_t U8(uint64_t at) const { return Check(at, 1)[0]; }
    uint16_t U16(uint64_t at) const {
        const uint8_t* p = Check(at, 2);
        return static_cast<uint16_t>(p[0] | p[1] << 8);
    }
    uint32_t U32(uint64_t at) const {
        const uint8_t* p = Check(at, 4);
        return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
               static_cast<uint32_t>(p[3]) << 24;
    }
    int16_t S16(uint64_t at) const { return static_cast<int16_t>(U16(at)); }
    int32_t S32(uint64_t at) const { return static_cast<int32_t>(U32(at)); }
    // The sub-range; throws when it does not lie inside.
    TWordBytes Slice(uint64_t at, uint64_t count) const { return TWordBytes(Check(at, count), count); }
    // As much of the range as lies inside (empty when it starts outside).
    TWordBytes Clip(uint64_t at, uint64_t count) const;

private:
    const uint8_t* Check(uint64_t at, uint64_t count) const {
        if (!Has(at, count))
            throw EWordFormat("A structure of the file lies outside its stream: the file is damaged or cut short.");
        return m_data + at;
    }
    const uint8_t* m_data = nullptr;
    size_t m_size = 0;
};

// Little-endian output.
void PutWord16(std::vector<uint8_t>& out, size_t at, uint32_t value);
void PutWord32(std::vector<uint8_t>& out, size_t at, uint32_t value);
void AppendWord8(std::vector<uint8_t>& out, uint32_t value);
void AppendWord16(std::vector<uint8_t>& out, uint32_t value);
void AppendWord32(std::vector<uint8_t>& out, uint32_t value);

// --- File information block -------------------------------------------------------------

// Byte offsets of the FIB fields read, one set per version; 0 where the
// version has no such field.
struct TWordFibOffsets {
    uint16_t FcMin, CcpText, CcpFtn, CcpHdd, CcpAtn, CcpEdn, CcpTxbx, CcpHdrTxbx;
    uint16_t FcStshf, FcPlcffndRef, FcPlcffndTxt, FcPlcfsed, FcPlcfhdd, FcPlcfbteChpx, FcPlcfbtePapx;
    uint16_t FcSttbfffn, FcPlcffldMom, FcPlcffldHdr, FcPlcffldFtn, FcSttbfbkmk, FcPlcfbkf, FcPlcfbkl;
    uint16_t FcDop, FcSttbfAssoc, FcClx, FcPlcfendRef, FcPlcfendTxt, FcPlcffldEdn;
    uint16_t FcPlcspaMom, FcPlcspaHdr, FcDggInfo, FcPlcfLst, FcPlfLfo;
};
// Each lcb stands 4 bytes after its fc.
constexpr uint16_t kWordLcb = 4;

extern const TWordFibOffsets kWordFib97;
extern const TWordFibOffsets kWordFib95;

// Fields the writer sets beyond the fc/lcb pairs of kWordFib97.
constexpr uint16_t kFibNFibWritten = 193;
constexpr uint16_t kFibNFibBack = 101;
constexpr uint16_t kFibOffsetFcMac = 0x1C;
constexpr uint16_t kFibOffsetCbMac = 0x40;
constexpr uint16_t kFibOffsetCpnBteChp = 0x74;
constexpr uint16_t kFibOffsetCpnBtePap = 0x80;
constexpr uint16_t kFibOffsetCpnBteLvc = 0x8C;
constexpr uint16_t kFibOffsetFcPlcfbteLvc = 0x34A;
constexpr uint16_t kFibOffsetFcSttbListNames = 0x372;

// The FIB of a new Word 97-2003 file: fixed fields set, all else zero.
std::vector<uint8_t> NewWordFib();

// --- Document properties (DOP) ----------------------------------------------------------

constexpr uint16_t kDopFlags0 = 0x00;       // bit 0 fFacingPages, bits 5-6 fpc
constexpr uint16_t kDopGrpfIhdt = 0x01;     // Word 6/95
constexpr uint16_t kDopFootnote = 0x02;     // bits 0-1 rncFtn, 2-15 nFtn
constexpr uint16_t kDopFlags5 = 0x05;       // bit 3 fHyphCapitals, bit 4 fAutoHyphen
constexpr uint16_t kDopFlags6 = 0x06;       // bit 5 fMirrorMargins
constexpr uint16_t kDopDxaTab = 0x0A;
constexpr uint16_t kDopDxaHotZ = 0x0E;
constexpr uint16_t kDopConsecHypLim = 0x10;
constexpr uint16_t kDopLangCoding = 0x12;
constexpr uint16_t kDopDttmCreated = 0x14;
constexpr uint16_t kDopDttmRevised = 0x18;
constexpr uint16_t kDopDttmLastPrint = 0x1C;
constexpr uint16_t kDopEndnote = 0x34;      // bits 0-1 rncEdn, 2-15 nEdn
constexpr uint16_t kDopEndnoteFlags = 0x36; // bits 0-1 epc; Word 6/95 bits 2-5, 6-9 nfc
constexpr uint16_t kDopZoom = 0x52;         // bits 3-11 wScaleSaved, 12-13 zkSaved
constexpr uint16_t kDopWritten18 = 0x19A;
constexpr uint16_t kDopNfcFtnRef = 0x1EC;
constexpr uint16_t kDopNfcEdnRef = 0x1EE;

// The document's zoom modes (0 percent, 1 page width, 2 text width, 3 whole
// page, 4 two pages) against the DOP's zkSaved.
int32_t WordZoomKindToZoomMode(uint32_t zk);
uint32_t ZoomModeToWordZoomKind(int32_t mode);

// --- Packed date-time -----------------------------------------------------------------

TDateTime DttmToDateTime(uint32_t dttm);
uint32_t DateTimeToDttm(TDateTime value);

// --- String tables ----------------------------------------------------------------------

// Walks a string table (SttbfBkmk, SttbfAssoc, ...): the index-th string,
// 16-bit characters widened or 8-bit bytes as they are; empty past the end.
struct TWordString {
    std::u16string Wide;
    std::string Bytes;
    bool IsWide = false;
};
TWordString ReadWordSttbString(const TWordBytes& table, int32_t index, bool word97);
// The number of strings a table declares (0 for an empty table).
int32_t WordSttbCount(const TWordBytes& table, bool word97);
// A Word 97-2003 table of 16-bit strings (fExtend 0xFFFF, cbExtra bytes of
// zeros after each string).
std::vector<uint8_t> WriteWordSttb(const std::vector<std::u16string>& strings, uint16_t cbExtra = 0);

// --- PLCF -------------------------------------------------------------------------------

constexpr size_t kWordPcdSize = 8;
constexpr size_t kWordSedSize = 12;
constexpr size_t kWordFrdSize = 2;
constexpr size_t kWordFldSize = 2;
constexpr size_t kWordBkfSize = 4;
constexpr size_t kWordSpaSize = 26;

// A PLCF over its bytes: Count() + 1 CPs, then Count() elements.
class TWordPlcf {
public:
    TWordPlcf() = default;
    TWordPlcf(TWordBytes bytes, size_t elementSize);
    size_t Count() const { return m_count; }
    int32_t Cp(size_t i) const { return m_bytes.S32(4 * i); }
    TWordBytes Element(size_t i) const {
        return m_bytes.Slice(4 * (m_count + 1) + i * m_elementSize, m_elementSize);
    }
    // The last index whose CP is <= cp; -1 when none.
    int32_t Find(int32_t cp) const;

private:
    TWordBytes m_bytes;
    size_t m_elementSize = 0;
    size_t m_count = 0;
};

// Builds a PLCF from n + 1 CPs and n elements of equal size laid end to end.
std::vector<uint8_t> WriteWordPlcf(const std::vector<int32_t>& cps, const std::vector<uint8_t>& elements);

// --- Piece table -------------------------------------------------------------------------

struct TWordPiece {
    int32_t CpStart = 0;
    int32_t CpEnd = 0;
    // Byte offset of the first character in "WordDocument".
    uint32_t Fc = 0;
    bool Compressed = false;
    uint16_t Prm = 0;
};

struct TWordPieceTable {
    std::vector<TWordPiece> Pieces;
    // The sprm blocks (Prc) in file order, which a prm with bit 0 set names.
    std::vector<std::vector<uint8_t>> Grpprls;
};

// Parses a CLX; throws when it is damaged. In Word 6/95 every piece is 8-bit.
TWordPieceTable ReadWordPieceTable(const TWordBytes& clx, bool word97);
// A CLX with no Prc and the given pieces.
std::vector<uint8_t> WriteWordPieceTable(const std::vector<TWordPiece>& pieces);

// --- Bin tables and formatted disk pages ------------------------------------------------

struct TWordFkpRun {
    uint32_t FcStart = 0;
    uint32_t FcEnd = 0;
    // The property bytes: a CHPX's sprms, or a PAPX's istd and sprms; empty
    // for a run without properties.
    std::vector<uint8_t> Props;
};

// The runs of one 512-byte page. `paragraphs` picks PAPX pages.
std::vector<TWordFkpRun> ReadWordFkp(const TWordBytes& page, bool paragraphs, bool word97);
// Packs as many of the runs from `first` on as fit into one page and
// returns how many it took (at least one, 0 only when none is left; a run
// whose properties alone exceed a page goes in without them, so the writer
// keeps such properties elsewhere). The page's last fc is the last taken
// run's end.
size_t WriteWordFkp(const std::vector<TWordFkpRun>& runs, size_t first, bool paragraphs, std::vector<uint8_t>& page);

// --- Section defaults and page-number formats -----------------------------------------

struct TWordSepDefaults {
    int32_t Orientation = 1, PageWidth = 12240, PageHeight = 15840;
    int32_t LeftMargin = 1800, RightMargin = 1800, TopMargin = 1440, BottomMargin = 1440;
    int32_t HeaderDistance = 720, FooterDistance = 720, TitlePage = 0, HeaderMask95 = 0;
    int32_t ColumnCount = 0, BreakKind = 2, EvenlySpaced = 1, ColumnSpacing = 720, LineBetween = 0;
    int32_t PageNumberFormat = 0, PageNumberStart = 1, PageNumberRestart = 0;
    int32_t FootnotePosition = kWordUndefined, FootnoteFormat = kWordUndefined, FootnoteStart = kWordUndefined,
            FootnoteRestart = kWordUndefined, EndnoteFormat = kWordUndefined, EndnoteStart = kWordUndefined,
            EndnoteRestart = kWordUndefined;
    int32_t EndnotesPerSection = 1;
};
extern TWordSepDefaults WordSepDefaults;
void InitWinWord();

uint8_t WordNfcToPageNumberStyle(uint8_t nfc);
uint8_t PageNumberStyleToWordNfc(uint8_t style);
