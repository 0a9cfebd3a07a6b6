#include "formats/msword/WordReader.h"

#include "document/AutoLists.h"
#include "document/DocObjects.h"
#include "document/DocWindowServices.h"
#include "document/Document.h"
#include "document/Fields.h"
#include "document/ParStream.h"
#include "document/Sections.h"
#include "document/Styles.h"
#include "document/TabManager.h"
#include "files/DamagedFiles.h"
#include "files/FileServices.h"
#include "files/OpenDriver.h"
#include "files/ReaderServices.h"
#include "formats/msword/WinWord.h"
#include "formats/msword/WordReadPictures.h"
#include "foundation/base/CompoundFile.h"
#include "foundation/base/Errors.h"
#include "foundation/drawing/FontManager.h"
#include "foundation/text/CharTables.h"
#include "foundation/text/CodePages.h"
#include "foundation/text/TextUtils.h"
#include "foundation/ui/MessageBoxes.h"

#include <algorithm>
#include <functional>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int32_t kU = kUndefinedAttr;
constexpr int32_t kNoEvent = 0x1FFFFFFF;
// Instruction texts kept per nesting depth; deeper fields are only counted.
constexpr size_t kFieldDepths = 17;
constexpr uint32_t kAutoColor = 0xFF000000u;

constexpr uint32_t kColorIndex[17] = {kAutoColor, 0x000000, 0xFF0000, 0xFFFF00, 0x00FF00, 0xFF00FF,
                                      0x0000FF,   0x00FFFF, 0xFFFFFF, 0x800000, 0x808000, 0x008000,
                                      0x800080,   0x000080, 0x008080, 0x808080, 0xC0C0C0};

// Operand sizes of the Word 6/95 sprms; 255 means the size byte follows.
constexpr uint8_t kVar = 255;
const std::array<uint8_t, 256>& Word6SprmSizes() {
    static const std::array<uint8_t, 256> table = [] {
        std::array<uint8_t, 256> t{};
        auto set = [&](int from, int to, uint8_t size) {
            for (int i = from; i <= to; ++i)
                t[static_cast<size_t>(i)] = size;
        };
        set(2, 2, 2);
        set(3, 3, kVar);
        set(4, 11, 1);
        set(12, 12, kVar);
        set(13, 14, 1);
        set(15, 15, kVar);
        set(16, 19, 2);
        set(20, 20, 4);
        set(21, 22, 2);
        set(24, 25, 1);
        set(26, 28, 2);
        set(29, 29, 1);
        set(30, 36, 2);
        set(37, 37, 1);
        set(38, 43, 2);
        set(44, 44, 1);
        set(45, 49, 2);
        set(50, 51, 1);
        set(65, 67, 1);
        set(68, 68, kVar);
        set(69, 69, 2);
        set(70, 70, 4);
        set(71, 71, 1);
        set(72, 72, 2);
        set(73, 73, 3);
        set(74, 74, kVar);
        set(75, 75, 1);
        set(80, 80, 2);
        set(81, 82, kVar);
        set(85, 92, 1);
        set(93, 93, 2);
        set(94, 94, 1);
        set(95, 95, 3);
        set(96, 97, 2);
        set(98, 98, 1);
        set(99, 99, 2);
        set(100, 102, 1);
        set(103, 103, kVar);
        set(104, 104, 1);
        set(105, 106, kVar);
        set(107, 107, 2);
        set(108, 108, kVar);
        set(109, 110, 2);
        set(117, 119, 1);
        set(120, 120, kVar);
        set(121, 124, 2);
        set(131, 132, 1);
        set(133, 133, kVar);
        set(136, 137, 3);
        set(138, 139, 1);
        set(140, 141, 2);
        set(142, 143, 1);
        set(144, 145, 2);
        set(146, 147, 1);
        set(148, 149, 2);
        set(150, 153, 1);
        set(154, 157, 2);
        set(158, 159, 1);
        set(160, 161, 2);
        set(162, 163, 1);
        set(164, 171, 2);
        set(182, 184, 2);
        set(185, 186, 1);
        set(187, 187, 12);
        set(189, 189, 2);
        set(191, 191, kVar);
        set(192, 192, 4);
        set(193, 193, 5);
        set(194, 194, 4);
        set(195, 195, 2);
        set(196, 196, 4);
        set(197, 198, 2);
        set(199, 199, 5);
        set(200, 200, 4);
        return t;
    }();
    return table;
}

// The operand length of a tab-change sprm from its first byte on.
size_t ChgTabsOperandLength(const TWordBytes& b, size_t operand) {
    const uint8_t c = b.U8(operand);
    if (c != 255)
        return size_t(c) + 1;
    const size_t d = b.U8(operand + 1);
    return 4 * d + 3 * size_t(b.U8(operand + 4 * d + 2)) + 3;
}

} // namespace

// The length of the sprm at `at`, opcode included.
size_t WordSprmLength(const TWordBytes& b, size_t at, bool word97) {
    if (!word97) {
        const uint8_t op = b.U8(at);
        if (op == 23)
            return ChgTabsOperandLength(b, at + 1) + 1;
        if (op == 188 || op == 190)
            return size_t(b.U16(at + 1)) + 3;
        const uint8_t size = Word6SprmSizes()[op];
        if (size == kVar)
            return size_t(b.U8(at + 1)) + 2;
        return size_t(size) + 1;
    }
    const uint16_t op = b.U16(at);
    switch (op >> 13) {
    case 0:
    case 1: return 3;
    case 2:
    case 4:
    case 5: return 4;
    case 3: return 6;
    case 7: return 5;
    default:
        if (op == 0xC615)
            return ChgTabsOperandLength(b, at + 2) + 2;
        if (op == 0xD606 || op == 0xD608)
            return size_t(b.U16(at + 2)) + 3;
        return size_t(b.U8(at + 2)) + 3;
    }
}

namespace {

// --- Working records ----------------------------------------------------------------------

struct TCharExtras {
    int32_t Spec = kU, Symbol = kU, Obj = kU, Data = kU, Ole2 = kU, PicLocation = kU, ObjLocation = kU,
            Deleted = kU, SecondFont = kU, ScriptHint = kU;
    static TCharExtras Defaults() {
        TCharExtras x;
        x.Spec = x.Symbol = x.Obj = x.Data = x.Ole2 = x.ObjLocation = x.Deleted = x.ScriptHint = 0;
        x.PicLocation = -1;
        x.SecondFont = -1;
        return x;
    }
    void LayOver(const TCharExtras& o) {
        auto take = [](int32_t& a, int32_t b) {
            if (b != kU)
                a = b;
        };
        take(Spec, o.Spec);
        take(Symbol, o.Symbol);
        take(Obj, o.Obj);
        take(Data, o.Data);
        take(Ole2, o.Ole2);
        take(PicLocation, o.PicLocation);
        take(ObjLocation, o.ObjLocation);
        take(Deleted, o.Deleted);
        take(SecondFont, o.SecondFont);
        take(ScriptHint, o.ScriptHint);
    }
};

struct TCharRecord {
    TCharFormat F;
    TCharExtras X;
    void Reset() {
        ResetCharFormat(F);
        X = TCharExtras{};
    }
};

struct TParRecord {
    TParFormat F;
    int32_t TableEnd = kU;
    // Word 6/95: the paragraph's level says it has no number.
    bool Unnumbered = false;
    void Reset() {
        ResetParFormat(F);
        TableEnd = kU;
        Unnumbered = false;
    }
};

struct TColumnRecord {
    int32_t Width = 0, Spacing = 0;
};

struct TSepRecord {
    TWordSepDefaults S;
    std::array<TColumnRecord, kMaxColumns> Columns{};
};

struct TPicScale {
    int32_t X = 0, Y = 0;
};

// The index of the last style whose number in the file is `number`; 0 when
// none has it.
int32_t StyleIndexByFileNumber(const TStyleList& list, int32_t number) {
    for (int32_t i = list.Count() - 1; i >= 0; --i)
        if (list[i].SourceNumber == number)
            return i;
    return 0;
}

bool IsToggleSlot(int slot) {
    return (slot >= kCharBold && slot <= kCharDoubleStrikeout) || (slot >= kCharSmallCaps && slot <= kCharEngrave);
}

void SetToggle(TCharFormat& f, int slot, int32_t value) {
    if (value == 129 && f[slot] == 129)
        f[slot] = kU;
    else
        f[slot] = value;
}

bool IsKnownUnderline(int32_t v) {
    switch (v) {
    case 0: case 1: case 2: case 3: case 4: case 6: case 7: case 9: case 10: case 11:
    case 20: case 23: case 25: case 26: case 27: case 39: case 43: case 55: return true;
    default: return false;
    }
}

// A Word 6/95 opcode to the Word 97-2003 one for the sprms the engine reads;
// 0 for the rest.
uint16_t Word6ToWord97(uint8_t op) {
    switch (op) {
    case 2: return 0x4600;
    case 5: return 0x2403;
    case 7: return 0x2405;
    case 8: return 0x2406;
    case 9: return 0x2407;
    case 15: return 0xC60D;
    case 16: return 0x840E;
    case 17: return 0x840F;
    case 19: return 0x8411;
    case 20: return 0x6412;
    case 21: return 0xA413;
    case 22: return 0xA414;
    case 23: return 0xC615;
    case 25: return 0x2417;
    case 44: return 0x242A;
    case 51: return 0x2431;
    case 65: return 0x0800;
    case 68: return 0x6A03;
    case 71: return 0x0806;
    case 74: return 0x6A09;
    case 75: return 0x080A;
    case 80: return 0x4A30;
    case 85: return 0x0835;
    case 86: return 0x0836;
    case 87: return 0x0837;
    case 88: return 0x0838;
    case 89: return 0x0839;
    case 90: return 0x083A;
    case 91: return 0x083B;
    case 93: return 0x4A4F;
    case 94: return 0x2A3E;
    case 96: return 0x8840;
    case 97: return 0x486D;
    case 98: return 0x2A42;
    case 99: return 0x4A43;
    case 101: return 0x4845;
    case 104: return 0x2A48;
    case 107: return 0x484B;
    case 117: return 0x0855;
    case 118: return 0x0856;
    case 120: return 0xCE01;
    case 136: return 0xF203;
    case 137: return 0xF204;
    case 138: return 0x3005;
    case 142: return 0x3009;
    case 143: return 0x300A;
    case 144: return 0x500B;
    case 145: return 0x900C;
    case 147: return 0x300E;
    case 150: return 0x3011;
    case 151: return 0x3012;
    case 156: return 0xB017;
    case 157: return 0xB018;
    case 158: return 0x3019;
    case 161: return 0x501C;
    case 162: return 0x301D;
    case 164: return 0xB01F;
    case 165: return 0xB020;
    case 166: return 0xB021;
    case 167: return 0xB022;
    case 168: return 0x9023;
    case 169: return 0x9024;
    default: return 0;
    }
}

enum class TGrpprl { Paragraph, Character, Section, Picture };

struct TStoryInfo {
    int Story = kStoryMain;
    int32_t Base = 0;
    int32_t Length = 0;
    uint16_t FieldTable = 0;
};

struct TMarkTable {
    TWordPlcf Plcf;
    int32_t Base = 0;
    // The entries that are events (the rest are closing CPs).
    size_t Count = 0;
};

enum TMarkKind : int { kMarkBkf, kMarkBkl, kMarkFtnRef, kMarkFtnTxt, kMarkEdnRef, kMarkEdnTxt, kMarkHdd, kMarkKinds };

class TWordReader {
public:
    explicit TWordReader(TDocReadContext& c) : m_c(c), m_doc(*c.Doc) {
        // Until a disk page says otherwise a run has no properties of its own.
        m_runPar.Reset();
        m_runChar.Reset();
        ResetCharFormat(m_styleChar);
    }
    // False with the message shown.
    bool Read();

private:
    // --- Streams and the FIB ---
    uint32_t Fc(uint16_t offset) const { return offset ? m_fib.U32(offset) : 0; }
    uint32_t Lcb(uint16_t offset) const { return offset ? m_fib.U32(offset + kWordLcb) : 0; }
    // The table at an fc/lcb pair of the table stream; empty for lcb 0.
    TWordBytes TableAt(uint16_t offset) const;
    TWordBytes DataStream() const { return m_w97 ? TWordBytes(m_data) : TWordBytes(m_main); }
    bool MainHas(uint64_t at, uint64_t count) const {
        return at <= m_mainStream.Size() && count <= m_mainStream.Size() - at;
    }
    // The range of the WordDocument stream, in `scratch` unless the stream
    // is held whole; it must lie inside, as TWordBytes::Slice wants.
    TWordBytes MainRange(uint64_t at, uint64_t count, std::vector<uint8_t>& scratch) const;
    // As much of the range as lies inside.
    TWordBytes MainClip(uint64_t at, uint64_t count, std::vector<uint8_t>& scratch) const;
    std::function<TWordBytes(uint64_t, uint64_t)> MainClipper() {
        return [this](uint64_t at, uint64_t count) { return MainClip(at, count, m_mainScratch); };
    }

    void ReadDop();
    void ReadBookmarks();
    void ReadFontTable();
    void ReadProperties();
    void ReadStyleSheet();
    void ReadLists();
    size_t ReadLevel(const TWordBytes& b, size_t at, TListLevel& level, uint8_t unused, uint8_t* what = nullptr);

    // --- Property engine ---
    void ApplySprm(const TWordBytes& b, size_t at, size_t length, TGrpprl kind);
    void ApplyGrpprl(const TWordBytes& b, TGrpprl kind);
    void ApplyParSprm(uint16_t op, const TWordBytes& s);
    void ApplyCharSprm(uint16_t op, const TWordBytes& s);
    void ApplySepSprm(uint16_t op, const TWordBytes& s);
    void ApplyTabs(uint16_t op, const TWordBytes& s);
    void ApplyList(int32_t ilfo);
    void ApplyAnld(const TWordBytes& anld);
    void ApplyCharStyle(int32_t istd);
    void ApplyPapx(const TWordBytes& b, TParRecord& record, bool styleDefinition);
    void ReadCharGrpprl(const TWordBytes& b, TCharRecord& record);
    int32_t FontOf(int32_t index) const;
    bool PropsAt(bool paragraphs, uint32_t fc);
    void ResetRunProps();
    void ComposeChar();
    void ApplyPieceProps();

    // --- Text ---
    void ReadText();
    void ReadStory(const TStoryInfo& story);
    void ReadPiece(int32_t cp, uint32_t fc, int32_t count, bool compressed, const TStoryInfo& story);
    void EndParagraph(bool withMark);
    void StartParagraphFormat();
    void EmitChar();
    void FitFont(uint32_t codePage);
    void StartSection(int32_t cp);
    void ApplySectionProps(TSection& section, int32_t cp);
    void ReadSepAt(int32_t cp, TSepRecord& sep);

    // --- Marks, notes, fields ---
    void LoadMarkTables(const TStoryInfo& story);
    int32_t NextEvent(int32_t from) const;
    void HandleEvents(int32_t cp);
    void HandleNoteText(int kind, size_t j);
    void HandleHeaderBoundary(int32_t cp);
    void PrepareHeaderTable();
    void HandleSpecial(uint16_t ch, int32_t cp, bool wide, const uint8_t* rest, size_t restCount);
    void FieldBegin(int32_t cp, const uint8_t* rest, size_t restCount, size_t& skip);
    void FieldSeparator();
    void FieldEnd(int32_t cp);
    void AppendPicture(TDocObject* picture);
    bool EnclosingInInstruction() const;
    int32_t FieldType(int32_t cp) const;

    // --- Paragraph helpers ---
    TPar& Current() { return *m_c.CurrentPar; }
    TPar* Previous() {
        const int32_t index = Current().Index;
        return index > 0 ? m_doc.Paragraphs[static_cast<size_t>(index - 1)].get() : nullptr;
    }
    bool Restricted() const { return m_doc.Flag(kFlagInsertHeaderFooter); }
    void AppendItem(uint8_t kind, uint32_t value) { AppendObjectRecord(Current().Stream, kind, value); }
    void AppendChar(uint8_t kind, uint32_t value, uint8_t text) {
        AppendItem(kind, value);
        Current().PlainText.AppendByte(text);
    }
    void AppendSpecial(uint8_t code) { AppendChar(kItemSpecialChar, code, code); }
    void AppendBytes(const char* bytes, int32_t n) {
        Current().Stream.Append(bytes, n);
        Current().PlainText.Append(bytes, n);
    }
    void AppendEndItem(TObjectHandle mark, bool here);
    void ForgetOpenMark(TObjectHandle mark);
    TObjectHandle AddField(std::unique_ptr<TField> field);
    void NewParagraph();

    TDocReadContext& m_c;
    TDoc& m_doc;
    TCompoundReader m_storage;
    // The WordDocument stream is read where it is needed: its text a window
    // at a time, its property pages one at a time. Only a Word 6/95 file,
    // whose tables live in it, has it held whole in m_main.
    TCompoundStream m_mainStream;
    std::vector<uint8_t> m_main, m_table, m_data, m_fibCopy;
    std::vector<uint8_t> m_mainScratch;
    std::u16string m_wideWindow;
    std::vector<size_t> m_windowEnds;
    std::vector<uint32_t> m_windowPages;
    TWordBytes m_fib;
    const TWordFibOffsets* m_fo = &kWordFib97;
    bool m_w97 = true;
    bool m_complex = false;
    std::array<uint8_t, kWordDopSize> m_dop{};
    int32_t m_ccpText = 0, m_ccpFtn = 0, m_ccpHdd = 0, m_ccpAtn = 0, m_ccpEdn = 0;

    std::vector<int32_t> m_fonts;
    std::vector<TObjectHandle> m_bookmarks;
    std::vector<int32_t> m_bookmarkIbkl;
    std::unique_ptr<TStyleList> m_ownCharStyles;
    TStyleList* m_charStyles = nullptr;
    const TStyle* m_baseStyle = nullptr;
    std::vector<std::unique_ptr<TAutoList>> m_listDefs;

    // The record being filled by the sprm handlers.
    TParRecord* m_parRecord = nullptr;
    TCharRecord* m_charRecord = nullptr;
    TSepRecord* m_sepRecord = nullptr;
    TPicScale* m_picRecord = nullptr;
    bool m_styleDefinition = false;
    bool m_pieceProps = false;
    TTabTable m_tabs;

    // FKP lookup per kind (0 paragraphs, 1 characters).
    struct TBin {
        TWordPlcf Table;
        int32_t CachedPage = -1;
        std::vector<TWordFkpRun> Runs;
        uint32_t RunStart = 1, RunEnd = 0;
        bool Sequential = false;
    } m_bins[2];
    TParRecord m_runPar;
    TCharRecord m_runChar;
    TCharFormat m_styleChar{};
    // What the current run has, composed.
    TParFormat m_curPar{};
    TCharFormat m_curChar{};
    TCharExtras m_curX;
    TPicScale m_curPic;
    TCharFormat m_lastWritten{};
    std::vector<uint8_t> m_piecePrm;
    bool m_pieceWide = false;

    // Sections.
    TWordPlcf m_sed;
    std::vector<TSection*> m_sections;
    std::vector<int32_t> m_headerMasks;

    // Marks.
    TMarkTable m_marks[kMarkKinds];
    int32_t m_nextEvent = -1;
    const TStoryInfo* m_story = nullptr;
    std::vector<TObjectHandle> m_refs[2];
    std::vector<int32_t> m_hdd;
    TObjectHandle m_pendingRef = kNoObject;
    int32_t m_pendingEnd = -1;
    TObjectHandle m_openNote = kNoObject;
    TObjectHandle m_openHeader = kNoObject;
    int32_t m_headerStartPars = 0;
    TWordPlcf m_fields;

    std::vector<TObjectHandle> m_fieldStack;
    size_t m_depth = 0;
    std::array<int32_t, kFieldDepths> m_fieldStart{};
    std::array<std::string, kFieldDepths> m_instruction;
    std::array<bool, kFieldDepths> m_inInstruction{};

    int32_t m_progressStep = 0;
    bool m_progress = false;
    bool m_lastSectionFilled = false;
    // What the character sprms of the list level being read say of a
    // picture bullet.
    bool m_pictureBullet = false;
    int32_t m_pictureBulletIndex = 0;
    bool m_skipFinalMark = false;
};

// --- Streams ----------------------------------------------------------------------------------

TWordBytes TWordReader::MainRange(uint64_t at, uint64_t count, std::vector<uint8_t>& scratch) const {
    if (!m_main.empty() || !MainHas(at, count))
        return TWordBytes(m_main).Slice(at, count); // throws outside the stream
    scratch.resize(static_cast<size_t>(count));
    if (!m_mainStream.Read(at, static_cast<size_t>(count), scratch.data()))
        throw EWordFormat("A structure of the file lies outside its stream: the file is damaged or cut short.");
    return TWordBytes(scratch);
}

TWordBytes TWordReader::MainClip(uint64_t at, uint64_t count, std::vector<uint8_t>& scratch) const {
    if (!m_main.empty() || at >= m_mainStream.Size())
        return TWordBytes(m_main).Clip(at, count);
    return MainRange(at, std::min<uint64_t>(count, m_mainStream.Size() - at), scratch);
}

TWordBytes TWordReader::TableAt(uint16_t offset) const {
    if (!offset)
        return {};
    const uint32_t lcb = Lcb(offset);
    if (lcb == 0)
        return {};
    const TWordBytes table = m_w97 ? TWordBytes(m_table) : TWordBytes(m_main);
    return table.Slice(Fc(offset), lcb);
}

// --- Settings --------------------------------------------------------------------------------

void TWordReader::ReadDop() {
    const uint32_t lcb = Lcb(m_fo->FcDop);
    if (static_cast<int32_t>(lcb) > 0) {
        const TWordBytes dop = TableAt(m_fo->FcDop).Clip(0, kWordDopSize);
        std::copy(dop.Data(), dop.Data() + dop.Size(), m_dop.begin());
    }
    const TWordBytes d(m_dop.data(), m_dop.size());
    TSection& first = *m_sections.front();
    first.PageParams.DifferentOddEven = d.U8(kDopFlags0) & 1;
    if (d.U16(kDopDxaTab) != 0)
        m_doc.DefaultTabWidth = d.U16(kDopDxaTab);
    const uint16_t zoom = d.U16(kDopZoom);
    const int32_t percent = (zoom >> 3) & 0x1FF;
    m_doc.Zoom = percent >= kMinZoom && percent <= kMaxZoom ? percent : 100;
    m_doc.ZoomKind = static_cast<uint8_t>(WordZoomKindToZoomMode((zoom >> 12) & 3));
    m_doc.Props.Created = DttmToDateTime(d.U32(kDopDttmCreated));
    m_doc.Props.Saved = DttmToDateTime(d.U32(kDopDttmRevised));
    m_doc.Props.Printed = DttmToDateTime(d.U32(kDopDttmLastPrint));
    first.PageParams.MirrorMargins = (d.U8(kDopFlags6) >> 5) & 1;
    TNoteSettings& fn = first.Footnotes;
    TNoteSettings& en = first.Endnotes;
    fn.Position = (d.U8(kDopFlags0) >> 5) & 3;
    const uint16_t ftn = d.U16(kDopFootnote);
    const uint16_t edn = d.U16(kDopEndnote);
    const uint16_t ednFlags = d.U16(kDopEndnoteFlags);
    fn.NumberFormat = m_w97 ? d.U16(kDopNfcFtnRef) : (ednFlags >> 2) & 15;
    fn.StartNumber = std::clamp<int32_t>(ftn >> 2, 1, 16383);
    fn.Restart = static_cast<uint8_t>(ftn & 3);
    en.Position = ednFlags & 3;
    en.NumberFormat = m_w97 ? d.U16(kDopNfcEdnRef) : (ednFlags >> 6) & 15;
    en.StartNumber = std::clamp<int32_t>(edn >> 2, 1, 16383);
    en.Restart = static_cast<uint8_t>(edn & 3);
    m_doc.AutoHyphenation = (d.U8(kDopFlags5) >> 4) & 1;
    m_doc.HyphenateCaps = (d.U8(kDopFlags5) >> 3) & 1;
    m_doc.HyphenationZone = d.U16(kDopDxaHotZ);
    m_doc.ConsecutiveHyphenLimit = d.U16(kDopConsecHypLim);
}

void TWordReader::ReadBookmarks() {
    const TWordBytes names = TableAt(m_fo->FcSttbfbkmk);
    // The end table must lie in the table stream before its count is used.
    const size_t lcbEnds = TableAt(m_fo->FcPlcfbkl).Size();
    if (lcbEnds <= 7)
        return;
    const size_t count = lcbEnds / 4 - 1;
    for (size_t i = 0; i < count; ++i) {
        ChargeDocumentMemory(m_c, static_cast<int64_t>(sizeof(TField)) + 32);
        const TWordString s = ReadWordSttbString(names, static_cast<int32_t>(i), m_w97);
        auto mark = std::make_unique<TField>();
        mark->Kind = kFieldBookmark;
        if (s.IsWide)
            WideToAnsi(s.Wide, 0, mark->Instruction);
        else
            mark->Instruction = s.Bytes;
        m_bookmarks.push_back(m_doc.Fields.Add(std::move(mark)));
        m_bookmarkIbkl.push_back(-1);
    }
}

void TWordReader::ReadFontTable() {
    const TWordBytes t = TableAt(m_fo->FcSttbfffn);
    if (t.Size() == 0 || !FontManagerExists())
        return;
    auto add = [&](std::string name, std::string alt, uint8_t charset) {
        if (!alt.empty() && FontManager().FindRegFontByName(name) < 0)
            name = alt;
        m_fonts.push_back(FontManager().FontIndex(name, charset, TFontManager::TShortening::No));
    };
    auto cut = [](std::string s) { return s.substr(0, s.find('\0')); };
    if (!m_w97) {
        size_t at = 2;
        const size_t end = std::min<size_t>(t.U16(0), t.Size());
        while (at < end && t.Has(at, 6)) {
            const size_t cb = size_t(t.U8(at)) + 1;
            const uint8_t chs = t.U8(at + 4);
            const uint8_t altAt = t.U8(at + 5);
            const TWordBytes names = t.Clip(at + 6, cb > 6 ? cb - 6 : 0);
            const std::string all(reinterpret_cast<const char*>(names.Data()), names.Size());
            add(cut(all), altAt && altAt < all.size() ? cut(all.substr(altAt)) : std::string(), chs);
            at += cb;
        }
        return;
    }
    const uint32_t count = std::min<uint32_t>(t.U32(0), 0xFFFF);
    size_t at = 4;
    for (uint32_t i = 0; i < count && t.Has(at, 1); ++i) {
        const size_t cb = size_t(t.U8(at)) + 1;
        if (cb < 40 || !t.Has(at, cb))
            break;
        const uint8_t chs = t.U8(at + 4);
        const uint8_t altAt = t.U8(at + 5);
        const size_t chars = (cb - 1 - 39) / 2;
        std::u16string wide;
        for (size_t k = 0; k < chars && t.Has(at + 40 + 2 * k, 2); ++k)
            wide.push_back(static_cast<char16_t>(t.U16(at + 40 + 2 * k)));
        std::string all;
        WideToAnsi(wide, 0, all);
        add(cut(all), altAt && altAt < all.size() ? cut(all.substr(altAt)) : std::string(), chs);
        at += cb;
    }
}

void TWordReader::ReadProperties() {
    const TWordBytes assoc = TableAt(m_fo->FcSttbfAssoc);
    if (assoc.Size() > 0) {
        auto text = [&](int32_t index) {
            const TWordString s = ReadWordSttbString(assoc, index, m_w97);
            std::string out;
            if (s.IsWide)
                WideToAnsi(s.Wide, 0, out);
            else
                out = s.Bytes;
            return out;
        };
        const std::pair<int32_t, std::string TDocProps::*> slots[] = {
            {2, &TDocProps::Title},    {3, &TDocProps::Subject}, {4, &TDocProps::Keywords},
            {5, &TDocProps::Comments}, {6, &TDocProps::Author},  {7, &TDocProps::LastSavedBy}};
        for (const auto& [index, member] : slots) {
            const std::string value = text(index);
            if (!value.empty())
                m_doc.Props.*member = value;
        }
    }
    if (!m_w97)
        return;
    std::vector<uint8_t> stream;
    std::vector<TPropertyValue> props;
    if (!m_storage.ReadStream(kSummaryInformationName, stream, 1u << 20) || !ReadPropertySet(stream, props))
        return;
    int32_t codePage = 0;
    for (const TPropertyValue& p : props)
        if (p.Id == kPidCodePage && (p.Type == kVtI2 || p.Type == kVtI4))
            codePage = p.Type == kVtI2 ? static_cast<uint16_t>(p.Int) : p.Int;
    if (!((codePage >= 1250 && codePage <= 1257) || codePage == 65001))
        return;
    for (const TPropertyValue& p : props) {
        if (p.Type != kVtLpstr)
            continue;
        std::string TDocProps::*member = nullptr;
        switch (p.Id) {
        case kPidTitle: member = &TDocProps::Title; break;
        case kPidSubject: member = &TDocProps::Subject; break;
        case kPidAuthor: member = &TDocProps::Author; break;
        case kPidKeywords: member = &TDocProps::Keywords; break;
        case kPidComments: member = &TDocProps::Comments; break;
        case kPidLastAuthor: member = &TDocProps::LastSavedBy; break;
        default: break;
        }
        if (!member)
            continue;
        const std::u16string wide = codePage == 65001 ? Utf8ToWide(p.Text) : AnsiToWide(p.Text, codePage);
        std::string value;
        WideToAnsi(wide, 0, value);
        m_doc.Props.*member = value;
    }
}

// --- Styles -------------------------------------------------------------------------------------

void TWordReader::ReadStyleSheet() {
    const TWordBytes stsh = TableAt(m_fo->FcStshf);
    if (stsh.Size() >= 2) {
        const uint16_t cbStshi = stsh.U16(0);
        const TWordBytes stshi = stsh.Clip(2, cbStshi);
        const uint16_t cstd = stshi.Has(0, 2) ? stshi.U16(0) : 0;
        const uint16_t cbBase = stshi.Has(2, 2) ? stshi.U16(2) : (m_w97 ? 10 : 4);
        // Each STD with its bytes; empty for an empty slot.
        std::vector<TWordBytes> stds;
        size_t at = 2 + size_t(cbStshi);
        for (uint16_t i = 0; i < cstd && stsh.Has(at, 2); ++i) {
            const uint16_t cb = stsh.U16(at);
            stds.push_back(stsh.Clip(at + 2, cb));
            at += 2 + size_t(cb);
        }
        auto sgcOf = [](const TWordBytes& s) { return s.Size() >= 4 ? s.U16(2) & 15 : 0; };
        TStyleList& paragraphs = *m_doc.Styles;
        while (paragraphs.Count() > 0)
            paragraphs.Delete(paragraphs.Count() - 1);
        for (int sgc : {1, 2}) {
            TStyleList& list = sgc == 1 ? paragraphs : *m_charStyles;
            std::vector<std::pair<int32_t, size_t>> made;
            for (size_t istd = 0; istd < stds.size(); ++istd) {
                const TWordBytes& s = stds[istd];
                if (s.Size() < 6 || sgcOf(s) != sgc)
                    continue;
                auto style = std::make_unique<TStyle>(&list);
                ResetCharFormat(style->CharFormat);
                ResetParFormat(style->ParFormat);
                style->SourceNumber = static_cast<int32_t>(istd);
                const int32_t sti = s.U16(0) & 0xFFF;
                style->BuiltInId = sti != 4094 && sti < 91 ? sti : kUserStyle;
                style->IsCharStyle = sgc == 2;
                made.emplace_back(list.Add(std::move(style)), istd);
            }
            for (int pass = 0; pass < (sgc == 1 ? 2 : 1); ++pass) {
                for (const auto& [index, istd] : made) {
                    const TWordBytes& s = stds[istd];
                    TStyle& style = list[index];
                    const int32_t base = s.U16(2) >> 4;
                    style.BasedOn = base == 4095 ? -1 : StyleIndexByFileNumber(list, base);
                    if (style.BasedOn == index)
                        style.BasedOn = -1;
                    m_baseStyle = style.BasedOn >= 0 ? &list[style.BasedOn] : nullptr;
                    style.CharStyleNumber = s.U16(4) >> 4;
                    size_t p = cbBase;
                    std::string name;
                    if (m_w97) {
                        const size_t length = s.Has(p, 2) ? s.U16(p) : 0;
                        std::u16string wide;
                        for (size_t k = 0; k < length && s.Has(p + 2 + 2 * k, 2); ++k)
                            wide.push_back(static_cast<char16_t>(s.U16(p + 2 + 2 * k)));
                        WideToAnsi(wide, 0, name);
                        p += 2 + 2 * length + 2;
                    } else {
                        const size_t length = s.Has(p, 1) ? s.U8(p) : 0;
                        const TWordBytes bytes = s.Clip(p + 1, length);
                        name.assign(reinterpret_cast<const char*>(bytes.Data()), bytes.Size());
                        p += 1 + length + 1;
                    }
                    if (style.BuiltInId == kUserStyle)
                        style.DisplayName = name.substr(0, name.find(','));
                    else
                        style.DisplayName = BuiltInStyleDisplayName(style.BuiltInId);
                    style.KeyName = style.DisplayName;
                    p = (p + 1) & ~size_t(1);
                    if (sgc == 1 && s.Has(p, 2)) {
                        const uint16_t cb = s.U16(p);
                        TParRecord record;
                        ApplyPapx(s.Clip(p + 2, cb), record, true);
                        style.ParFormat = record.F;
                        p = (p + 2 + cb + 1) & ~size_t(1);
                    }
                    if (s.Has(p, 2)) {
                        const uint16_t cb = s.U16(p);
                        TCharRecord record;
                        ReadCharGrpprl(s.Clip(p + 2, cb), record);
                        style.CharFormat = record.F;
                    }
                    if (sgc == 1 && style.BasedOn < 0 && style.CharFormat[kCharSize] == kU)
                        style.CharFormat[kCharSize] = 20;
                }
            }
            m_baseStyle = nullptr;
        }
        for (int32_t i = 0; i < m_charStyles->Count(); ++i) {
            TStyle& s = (*m_charStyles)[i];
            if (s.BasedOn >= 0)
                s.EffectiveFormats(&s.CharFormat, nullptr, kEffectiveFromUndefined);
        }
        for (int32_t i = 0; i < paragraphs.Count(); ++i) {
            TStyle& s = paragraphs[i];
            const int32_t next = StyleIndexByFileNumber(paragraphs, s.CharStyleNumber);
            s.NextStyle = next;
            s.CharStyleNumber = -1;
            s.ParFormat[kParStyle] = i;
        }
        if (paragraphs.Count() > 0) {
            std::unique_ptr<TStyleList> charStyles = std::move(m_c.ReaderStyles);
            m_c.ReaderStyles = std::move(m_doc.Styles);
            FixUpLoadedStyles(m_c);
            m_doc.Styles = std::move(m_c.ReaderStyles);
            m_c.ReaderStyles = std::move(charStyles);
            m_charStyles = m_c.ReaderStyles.get();
        }
    }
    if (m_doc.Styles->Count() == 0 && StyleManager())
        StyleManager()->EnsureNormalStyle(*m_doc.Styles);
    if (StyleManager())
        StyleManager()->BindBuiltInStyles(*m_doc.Styles);
    for (int32_t i = 0; i < m_doc.Styles->Count(); ++i) {
        TStyle& s = (*m_doc.Styles)[i];
        s.ParFormat[kParStyle] = i;
        s.CharFormatAsRead = s.CharFormat;
        s.ParFormatAsRead = s.ParFormat;
    }
}

// --- Property engine ----------------------------------------------------------------------------

int32_t TWordReader::FontOf(int32_t index) const {
    if (index >= 0 && static_cast<size_t>(index) < m_fonts.size())
        return m_fonts[static_cast<size_t>(index)];
    return m_doc.DefaultCharFormat[kCharFont] != kU ? m_doc.DefaultCharFormat[kCharFont]
                                                    : DefaultCharFormat()[kCharFont];
}

void TWordReader::ApplyGrpprl(const TWordBytes& b, TGrpprl kind) {
    const size_t minimum = m_w97 ? 2 : 1;
    size_t at = 0;
    while (at + minimum <= b.Size()) {
        size_t length = 0;
        try {
            length = WordSprmLength(b, at, m_w97);
        } catch (const EWordFormat&) {
            return;
        }
        // A sprm cut by the end of its block is dropped, with the rest.
        if (length == 0 || !b.Has(at, length))
            return;
        ApplySprm(b, at, length, kind);
        at += length;
    }
}

void TWordReader::ApplySprm(const TWordBytes& b, size_t at, size_t length, TGrpprl kind) {
    uint16_t op = 0;
    TWordBytes operand;
    if (m_w97) {
        op = b.U16(at);
        operand = b.Slice(at + 2, length - 2);
    } else {
        op = Word6ToWord97(b.U8(at));
        const bool variable = Word6SprmSizes()[b.U8(at)] == kVar;
        // Word 97 variable operands keep their size byte; so do ours.
        operand = b.Slice(at + 1, length - 1);
        if (op == 0 && b.U8(at) != 12 && b.U8(at) != 13 && b.U8(at) != 153)
            return;
        if (!variable && (op == 0x6A03 || op == 0x6A09 || op == 0xCE01))
            return;
        if (b.U8(at) == 101) {
            // The vertical offset is one signed byte in Word 6/95.
            if (m_charRecord && kind == TGrpprl::Character)
                m_charRecord->F[kCharVerticalOffset] = static_cast<int8_t>(operand.U8(0)) / 2;
            return;
        }
        if (b.U8(at) == 68 || b.U8(at) == 74) {
            // Word 6/95 picture location and symbol: after the size byte.
            if (!m_charRecord || kind != TGrpprl::Character)
                return;
            if (b.U8(at) == 68 && operand.Has(1, 4)) {
                m_charRecord->X.PicLocation = operand.S32(1);
                m_charRecord->X.Spec = 1;
            } else if (b.U8(at) == 74 && operand.Has(1, 3)) {
                const int32_t font = operand.U16(1);
                m_charRecord->X.Symbol = font | int32_t(operand.U8(3)) << 16;
                if (static_cast<size_t>(font) < m_fonts.size())
                    m_charRecord->F[kCharFont] = m_fonts[static_cast<size_t>(font)];
                m_charRecord->X.Spec = 1;
            }
            return;
        }
        if (b.U8(at) == 12 || b.U8(at) == 13) {
            if (m_parRecord && kind == TGrpprl::Paragraph) {
                if (b.U8(at) == 13) {
                    const uint8_t v = operand.U8(0);
                    m_parRecord->F[kParListLevel] = v >= 1 && v <= 9 ? v - 1 : 0;
                    if (v == 12)
                        m_parRecord->Unnumbered = true;
                } else if (!m_parRecord->Unnumbered) {
                    ApplyAnld(operand.Clip(1, operand.Size()));
                }
            }
            return;
        }
        if (b.U8(at) == 153) {
            if (m_sepRecord && kind == TGrpprl::Section)
                m_sepRecord->S.HeaderMask95 = operand.U8(0);
            return;
        }
    }
    try {
        switch (kind) {
        case TGrpprl::Paragraph: ApplyParSprm(op, operand); break;
        case TGrpprl::Character: ApplyCharSprm(op, operand); break;
        case TGrpprl::Section: ApplySepSprm(op, operand); break;
        case TGrpprl::Picture:
            if (op == 0xCE01 && m_picRecord && operand.Has(1, 4)) {
                m_picRecord->X = operand.U16(1);
                m_picRecord->Y = operand.U16(3);
            }
            break;
        }
    } catch (const EWordFormat&) {
        // A sprm whose operand is shorter than its kind is skipped.
    }
}

void TWordReader::ApplyParSprm(uint16_t op, const TWordBytes& s) {
    if (!m_parRecord)
        return;
    TParFormat& f = m_parRecord->F;
    switch (op) {
    case 0x4600: {
        const int32_t istd = m_w97 ? s.U16(0) : s.U16(0);
        if (m_styleDefinition) {
            f[kParStyle] = istd;
            break;
        }
        const int32_t index = StyleIndexByFileNumber(*m_doc.Styles, istd);
        if (m_doc.Styles->ValidIndex(index)) {
            (*m_doc.Styles)[index].EffectiveFormats(nullptr, &f, kEffectiveFromUndefined);
            f[kParStyle] = index;
        }
        break;
    }
    case 0x2403:
    case 0x2461: f[kParAlignment] = m_w97 && s.U8(0) >= 4 ? 0 : s.U8(0); break;
    case 0x2405: f[kParKeepIntact] = s.U8(0); break;
    case 0x2406: f[kParKeepWithNext] = s.U8(0); break;
    case 0x2407: f[kParPageBreakBefore] = s.U8(0); break;
    case 0xC60D:
    case 0xC615: ApplyTabs(op, s); break;
    case 0x840E:
    case 0x845D: f[kParRightIndent] = s.S16(0); break;
    case 0x840F:
    case 0x845E: f[kParLeftIndent] = s.S16(0); break;
    case 0x8411:
    case 0x8460: f[kParFirstIndent] = s.S16(0); break;
    case 0x6412:
        f[kParLineSpacing] = s.S16(0);
        f[kParLineSpacingMultiple] = s.U16(2);
        break;
    case 0xA413: f[kParSpaceBefore] = s.U16(0); break;
    case 0xA414: f[kParSpaceAfter] = s.U16(0); break;
    case 0x2417: m_parRecord->TableEnd = s.U8(0); break;
    case 0x242A: f[kParNoHyphenation] = s.U8(0); break;
    case 0x2431: f[kParWidowControl] = s.U8(0); break;
    case 0x245B:
    case 0x245C: {
        const int slot = op == 0x245B ? kParSpaceBefore : kParSpaceAfter;
        if (s.U8(0) == 1)
            f[slot] = kAutoParSpace;
        else if (f[slot] == kAutoParSpace)
            f[slot] = 0;
        break;
    }
    case 0x246D: f[kParNoSpaceSameStyle] = s.U8(0); break;
    case 0x260A: f[kParListLevel] = s.U8(0) > 8 ? 0 : s.U8(0); break;
    case 0x460B: ApplyList(s.U16(0)); break;
    case 0x2640: f[kParOutlineLevel] = s.U8(0); break;
    case 0x6645:
    case 0x6646: {
        // The properties are too long for a page and stand in the data stream.
        const TWordBytes data = DataStream();
        const uint32_t at = s.U32(0);
        const uint16_t cb = data.U16(at);
        ApplyGrpprl(data.Slice(size_t(at) + 2, cb), TGrpprl::Paragraph);
        break;
    }
    default: break;
    }
}

void TWordReader::ApplyTabs(uint16_t op, const TWordBytes& s) {
    TParFormat& f = m_parRecord->F;
    const TTabManager* tabs = TabManager();
    if (!tabs)
        return;
    auto tableOf = [&](int32_t index) -> const TTabTable* { return index >= 0 ? tabs->Table(index) : nullptr; };
    if (m_styleDefinition) {
        m_tabs.Clear();
        if (m_baseStyle)
            if (const TTabTable* t = tableOf(m_baseStyle->ParFormat[kParTabTable]))
                m_tabs.Assign(*t);
    } else if (op == 0xC60D) {
        m_tabs.Clear();
        const int32_t style = f[kParStyle];
        const TTabTable* own = m_doc.Styles->ValidIndex(style) ? tableOf((*m_doc.Styles)[style].ParFormat[kParTabTable])
                                                              : nullptr;
        if (!own)
            own = tableOf(f[kParTabTable]);
        if (own)
            m_tabs.Assign(*own);
    }
    // Both operands start with their size byte.
    size_t at = 1;
    const size_t deleted = s.U8(at);
    const size_t firstPos = at + 1;
    if (op == 0xC615) {
        for (size_t k = 0; k < deleted; ++k) {
            const int32_t pos = s.S16(firstPos + 2 * k);
            const int32_t tolerance = s.S16(firstPos + 2 * deleted + 2 * k);
            for (int32_t t = m_tabs.Count() - 1; t >= 0; --t) {
                const int32_t p = TabStopPosition(m_tabs.Stop(t));
                if (p >= pos - tolerance && p <= pos + tolerance)
                    m_tabs.Remove(p);
            }
        }
        at = firstPos + 4 * deleted;
    } else {
        for (size_t k = 0; k < deleted; ++k)
            m_tabs.Remove(s.S16(firstPos + 2 * k));
        at = firstPos + 2 * deleted;
    }
    const size_t added = s.U8(at);
    for (size_t k = 0; k < added; ++k) {
        const int32_t pos = s.S16(at + 1 + 2 * k);
        const uint8_t desc = s.U8(at + 1 + 2 * added + k);
        uint8_t align = desc & 7;
        if (align == 6)
            continue;
        if (align == 5 || align == 7)
            align = 0;
        uint8_t leader = (desc >> 3) & 7;
        if (leader > 3)
            leader = 3;
        m_tabs.Remove(pos);
        m_tabs.Add(PackTabStop(pos, align, leader));
    }
    m_tabs.Sort();
    f[kParTabTable] = TabManager()->Intern(m_tabs);
}

void TWordReader::ApplyList(int32_t ilfo) {
    TParFormat& f = m_parRecord->F;
    if (ilfo <= 0)
        return;
    for (TAutoListHandle h = m_doc.Lists.End() - 1; h >= 1; --h) {
        TAutoList* list = m_doc.Lists.Get(h);
        if (!list || std::find(list->SourceListIndexes.begin(), list->SourceListIndexes.end(), ilfo - 1) ==
                         list->SourceListIndexes.end())
            continue;
        const int32_t level = f[kParListLevel] == kU ? 0 : std::clamp(f[kParListLevel], 0, 8);
        const TParFormat& lf = list->Levels[static_cast<size_t>(level)].LevelParFormat;
        for (int slot = 0; slot < kParSlotCount; ++slot)
            if (slot != kParListLevel && slot != kParGroup && slot != kParTabTable && lf[slot] != kU)
                f[slot] = lf[slot];
        // The level's stops join the paragraph's own.
        if (lf[kParTabTable] != kU && lf[kParTabTable] >= 0 && TabManager()) {
            TTabTable merged;
            if (f[kParTabTable] != kU && f[kParTabTable] >= 0)
                if (const TTabTable* own = TabManager()->Table(f[kParTabTable]))
                    merged.Assign(*own);
            if (const TTabTable* level = TabManager()->Table(lf[kParTabTable]))
                for (uint32_t stop : level->Stops())
                    merged.Add(stop);
            merged.Sort();
            f[kParTabTable] = TabManager()->Intern(merged);
        }
        f[kParList] = h;
        return;
    }
}

void TWordReader::ApplyAnld(const TWordBytes& a) {
    TParFormat& f = m_parRecord->F;
    const int32_t levelIndex = f[kParListLevel] == kU ? 0 : std::clamp(f[kParListLevel], 0, 8);
    auto list = std::make_unique<TAutoList>();
    TListLevel& level = list->Levels[static_cast<size_t>(levelIndex)];
    level.NumberFormat = a.U8(0);
    const uint8_t b3 = a.U8(3), b4 = a.U8(4), b5 = a.U8(5);
    level.Alignment = static_cast<uint8_t>(std::min(b3 & 3, 2));
    level.Legal = (b3 >> 2) & 1;
    ResetCharFormat(level.MarkerFormat);
    TCharFormat& m = level.MarkerFormat;
    if (b3 & 0x10)
        m[kCharBold] = (b4 >> 3) & 1;
    if (b3 & 0x20)
        m[kCharItalic] = (b4 >> 4) & 1;
    if (b3 & 0x40)
        m[kCharSmallCaps] = (b4 >> 5) & 1;
    if (b3 & 0x80)
        m[kCharAllCaps] = (b4 >> 6) & 1;
    if (b4 & 0x01)
        m[kCharStrikeout] = (b4 >> 7) & 1;
    if (b4 & 0x02)
        m[kCharUnderline] = b5 & 7;
    if ((b5 >> 3) <= 16)
        m[kCharColor] = static_cast<int32_t>(kColorIndex[b5 >> 3]);
    const uint16_t ftc = a.U16(6);
    if (ftc < m_fonts.size())
        m[kCharFont] = m_fonts[ftc];
    if (a.U16(8) != 0)
        m[kCharSize] = a.U16(8);
    level.StartNumber = a.U16(10);
    const size_t before = a.U8(1), after = a.U8(2);
    const TWordBytes chars = a.Clip(20, before + after);
    const std::string_view text(reinterpret_cast<const char*>(chars.Data()), chars.Size());
    const size_t split = std::min(before, text.size());
    level.TextBefore = AnsiToWide(text.substr(0, split), UserCodePage);
    level.TextAfter = AnsiToWide(text.substr(split), UserCodePage);
    if (level.TextAfter == std::u16string(1, u'\0'))
        level.TextAfter.assign(1, u'.');
    ResetParFormat(level.LevelParFormat);
    level.LevelParFormat[kParFirstIndent] = f[kParFirstIndent];
    level.LevelParFormat[kParLeftIndent] = f[kParLeftIndent];
    list->SingleLevel = levelIndex == 0;
    ChargeDocumentMemory(m_c, static_cast<int64_t>(sizeof(TAutoList)));
    f[kParList] = m_doc.Lists.Add(std::move(list));
}

void TWordReader::ApplyCharStyle(int32_t istd) {
    if (!m_charStyles || m_charStyles->Count() == 0)
        return;
    const int32_t index = StyleIndexByFileNumber(*m_charStyles, istd);
    const TStyle& style = (*m_charStyles)[index];
    if (style.BuiltInId == 85)
        for (TObjectHandle h : m_fieldStack)
            if (const TField* field = h != kNoObject ? m_doc.Fields.Get(h) : nullptr)
                if (field->Type == kFieldTypeTOC)
                    return;
    // The character style lies over the paragraph style: its own slots win,
    // the paragraph style's fill the rest.
    TCharFormat composed = style.CharFormat;
    const int32_t parStyle = m_parRecord ? m_parRecord->F[kParStyle] : m_runPar.F[kParStyle];
    if (parStyle != kU && m_doc.Styles->ValidIndex(parStyle)) {
        TCharFormat paragraph;
        (*m_doc.Styles)[parStyle].EffectiveFormats(&paragraph, nullptr, kEffectiveFromUndefined);
        FillUndefinedCharAttrs(composed, paragraph);
    }
    for (int slot = 0; slot < kCharSlotCount; ++slot)
        if (composed[slot] != kU) {
            if (IsToggleSlot(slot))
                SetToggle(m_charRecord->F, slot, composed[slot]);
            else
                m_charRecord->F[slot] = composed[slot];
        }
    m_charRecord->F[kCharStyle] = index;
}

void TWordReader::ApplyCharSprm(uint16_t op, const TWordBytes& s) {
    if (!m_charRecord)
        return;
    TCharFormat& f = m_charRecord->F;
    TCharExtras& x = m_charRecord->X;
    switch (op) {
    case 0x0800: x.Deleted = s.U8(0); break;
    case 0x6A03:
        x.PicLocation = s.S32(0);
        x.Spec = 1;
        break;
    case 0x0806: x.Data = s.U8(0); break;
    case 0x6A09: {
        const int32_t font = s.U16(0);
        x.Symbol = font | int32_t(s.U16(2)) << 16;
        if (static_cast<size_t>(font) < m_fonts.size())
            f[kCharFont] = m_fonts[static_cast<size_t>(font)];
        x.Spec = 1;
        break;
    }
    case 0x080A: x.Ole2 = s.U8(0); break;
    case 0x4A30: ApplyCharStyle(s.U16(0)); break;
    case 0x0835: SetToggle(f, kCharBold, s.U8(0)); break;
    case 0x0836: SetToggle(f, kCharItalic, s.U8(0)); break;
    case 0x0837: SetToggle(f, kCharStrikeout, s.U8(0)); break;
    case 0x0838: SetToggle(f, kCharOutline, s.U8(0)); break;
    case 0x0839: SetToggle(f, kCharShadow, s.U8(0)); break;
    case 0x083A: SetToggle(f, kCharSmallCaps, s.U8(0)); break;
    case 0x083B: SetToggle(f, kCharAllCaps, s.U8(0)); break;
    case 0x0854: SetToggle(f, kCharEngrave, s.U8(0)); break;
    case 0x0858: SetToggle(f, kCharEmboss, s.U8(0)); break;
    case 0x2A53: SetToggle(f, kCharDoubleStrikeout, s.U8(0)); break;
    case 0x4A4F: f[kCharFont] = FontOf(s.U16(0)); break;
    case 0x4A50: x.SecondFont = FontOf(s.U16(0)); break;
    case 0x2A3E: f[kCharUnderline] = IsKnownUnderline(s.U8(0)) ? int32_t{s.U8(0)} : int32_t{kUnderlineSingle}; break;
    case 0x8840: f[kCharSpacing] = s.S16(0); break;
    case 0x486D: f[kCharLanguage] = NormalizeLanguageId(s.U16(0)); break;
    case 0x2A42: f[kCharColor] = static_cast<int32_t>(s.U8(0) <= 16 ? kColorIndex[s.U8(0)] : kAutoColor); break;
    case 0x6870: f[kCharColor] = s.S32(0); break;
    case 0x6877: f[kCharUnderlineColor] = s.S32(0); break;
    case 0x2A0C: {
        const uint8_t v = s.U8(0) & 31;
        f[kCharHighlight] = static_cast<int32_t>(v <= 16 ? kColorIndex[v] : kAutoColor);
        break;
    }
    case 0x4A43: f[kCharSize] = s.U16(0); break;
    case 0x4845: f[kCharVerticalOffset] = s.S16(0) / 2; break;
    case 0x2A48: f[kCharScript] = s.U8(0); break;
    case 0x484B: f[kCharKerning] = s.U16(0); break;
    case 0x4852:
        if (s.U16(0) >= 1 && s.U16(0) <= 600)
            f[kCharScale] = s.U16(0);
        break;
    case 0x0855: x.Spec = s.U8(0); break;
    case 0x0856: x.Obj = s.U8(0); break;
    case 0x680E: x.ObjLocation = s.S32(0); break;
    case 0x286F: x.ScriptHint = s.U8(0); break;
    case 0x4888: m_pictureBullet = s.U16(0) & 1; break;
    case 0x6887: m_pictureBulletIndex = s.S32(0); break;
    default: break;
    }
}

void TWordReader::ApplySepSprm(uint16_t op, const TWordBytes& s) {
    if (!m_sepRecord)
        return;
    TWordSepDefaults& d = m_sepRecord->S;
    switch (op) {
    case 0xF203:
    case 0xF204: {
        const uint8_t n = s.U8(0);
        if (n < kMaxColumns)
            (op == 0xF203 ? m_sepRecord->Columns[n].Width : m_sepRecord->Columns[n].Spacing) = s.U16(1);
        break;
    }
    case 0x3005: d.EvenlySpaced = s.U8(0); break;
    case 0x3009: d.BreakKind = s.U8(0); break;
    case 0x300A: d.TitlePage = s.U8(0); break;
    case 0x500B: d.ColumnCount = s.U16(0) + 1; break;
    case 0x900C: d.ColumnSpacing = s.U16(0); break;
    case 0x300E: d.PageNumberFormat = s.U8(0); break;
    case 0x3011: d.PageNumberRestart = s.U8(0); break;
    case 0x3012: d.EndnotesPerSection = s.U8(0); break;
    case 0xB017: d.HeaderDistance = s.U16(0); break;
    case 0xB018: d.FooterDistance = s.U16(0); break;
    case 0x3019: d.LineBetween = s.U8(0); break;
    case 0x501C: d.PageNumberStart = s.U16(0); break;
    case 0x301D: d.Orientation = s.U8(0); break;
    case 0xB01F: d.PageWidth = s.U16(0); break;
    case 0xB020: d.PageHeight = s.U16(0); break;
    case 0xB021: d.LeftMargin = s.U16(0); break;
    case 0xB022: d.RightMargin = s.U16(0); break;
    case 0x9023: d.TopMargin = s.U16(0); break;
    case 0x9024: d.BottomMargin = s.U16(0); break;
    case 0x303B: d.FootnotePosition = s.U8(0); break;
    case 0x5040: d.FootnoteFormat = s.U16(0); break;
    case 0x503F: d.FootnoteStart = s.U16(0); break;
    case 0x303C: d.FootnoteRestart = s.U8(0); break;
    case 0x5042: d.EndnoteFormat = s.U16(0); break;
    case 0x5041: d.EndnoteStart = s.U16(0); break;
    case 0x303E: d.EndnoteRestart = s.U8(0); break;
    default: break;
    }
}

void TWordReader::ApplyPapx(const TWordBytes& b, TParRecord& record, bool styleDefinition) {
    record.Reset();
    TParRecord* savedPar = m_parRecord;
    const bool savedMode = m_styleDefinition;
    m_parRecord = &record;
    m_styleDefinition = styleDefinition;
    if (styleDefinition) {
        if (m_baseStyle)
            record.F[kParTabTable] = m_baseStyle->ParFormat[kParTabTable];
        else
            record.F[kParWidowControl] = 1;
    } else if (b.Size() >= 2) {
        const int32_t istd = m_w97 ? b.U16(0) : b.U8(0);
        const int32_t index = StyleIndexByFileNumber(*m_doc.Styles, istd);
        if (m_doc.Styles->ValidIndex(index)) {
            (*m_doc.Styles)[index].EffectiveFormats(nullptr, &record.F, kEffectiveFromUndefined);
            record.F[kParStyle] = index;
        }
    }
    if (b.Size() > 2)
        ApplyGrpprl(b.Slice(2, b.Size() - 2), TGrpprl::Paragraph);
    if (!styleDefinition && record.F[kParFirstIndent] != kU && record.F[kParLeftIndent] == kU)
        record.F[kParLeftIndent] = 0;
    m_parRecord = savedPar;
    m_styleDefinition = savedMode;
}

void TWordReader::ReadCharGrpprl(const TWordBytes& b, TCharRecord& record) {
    record.Reset();
    TCharRecord* saved = m_charRecord;
    m_charRecord = &record;
    ApplyGrpprl(b, TGrpprl::Character);
    m_charRecord = saved;
}

bool TWordReader::PropsAt(bool paragraphs, uint32_t fc) {
    TBin& bin = m_bins[paragraphs ? 0 : 1];
    if (fc >= bin.RunStart && fc < bin.RunEnd)
        return false;
    auto loadPage = [&](int32_t page) -> bool {
        if (page == bin.CachedPage)
            return true;
        if (page < 0 || !MainHas(uint64_t(page) * kWordFkpSize, kWordFkpSize))
            return false;
        bin.Runs = ReadWordFkp(MainRange(uint64_t(page) * kWordFkpSize, kWordFkpSize, m_mainScratch), paragraphs, m_w97);
        bin.CachedPage = page;
        return true;
    };
    auto findRun = [&]() -> const TWordFkpRun* {
        for (const TWordFkpRun& run : bin.Runs)
            if (run.FcStart <= fc && fc < run.FcEnd)
                return &run;
        return nullptr;
    };
    const TWordFkpRun* run = nullptr;
    if (!bin.Sequential) {
        const int32_t i = bin.Table.Find(static_cast<int32_t>(fc));
        if (i >= 0 && static_cast<size_t>(i) < bin.Table.Count() && fc < static_cast<uint32_t>(bin.Table.Cp(i + 1))) {
            const TWordBytes e = bin.Table.Element(static_cast<size_t>(i));
            const int32_t page = m_w97 ? static_cast<int32_t>(e.U32(0) & 0x3FFFFF) : e.U16(0);
            if (loadPage(page))
                run = findRun();
        }
    }
    if (!run && !m_complex) {
        bin.Sequential = true;
        if (bin.CachedPage >= 0)
            run = findRun();
        if (!run && bin.CachedPage >= 0 && loadPage(bin.CachedPage + 1))
            run = findRun();
    }
    if (!run) {
        // Nothing covers it: keep the properties, and look again further on.
        bin.RunStart = fc;
        bin.RunEnd = fc + 1;
        return false;
    }
    bin.RunStart = run->FcStart;
    bin.RunEnd = run->FcEnd;
    const TWordBytes props(run->Props);
    if (paragraphs) {
        if (props.Size() == 0)
            ApplyPapx(TWordBytes(), m_runPar, false);
        else
            ApplyPapx(props, m_runPar, false);
        m_styleChar = TCharFormat{};
        ResetCharFormat(m_styleChar);
        const int32_t style = m_runPar.F[kParStyle];
        if (style != kU && m_doc.Styles->ValidIndex(style))
            (*m_doc.Styles)[style].EffectiveFormats(&m_styleChar, nullptr,
                                                    kEffectiveFromUndefined | kEffectiveKeepLanguage);
        m_styleChar[kCharScript] = 0;
    } else {
        ReadCharGrpprl(props, m_runChar);
    }
    return true;
}

void TWordReader::ComposeChar() {
    TCharFormat c = DefaultCharFormat();
    c[kCharSize] = 20;
    c[kCharLanguage] = NormalizeLanguageId(m_fib.U16(0x06));
    for (int slot = 0; slot < kCharSlotCount; ++slot)
        if (m_styleChar[slot] != kU)
            c[slot] = IsToggleSlot(slot) ? (m_styleChar[slot] & 1) : m_styleChar[slot];
    auto layOver = [&](const TCharFormat& f) {
        for (int slot = 0; slot < kCharSlotCount; ++slot) {
            int32_t v = f[slot];
            if (v == kU)
                continue;
            if (IsToggleSlot(slot)) {
                if (v == 128)
                    v = m_styleChar[slot] != kU ? (m_styleChar[slot] & 1) : 0;
                else if (v == 129)
                    v = (c[slot] & 1) ^ 1;
                else
                    v &= 1;
            }
            c[slot] = v;
        }
    };
    layOver(m_runChar.F);
    m_curX = TCharExtras::Defaults();
    m_curX.LayOver(m_runChar.X);
    if (!m_piecePrm.empty()) {
        TCharRecord piece;
        m_pieceProps = true;
        ReadCharGrpprl(TWordBytes(m_piecePrm), piece);
        m_pieceProps = false;
        layOver(piece.F);
        m_curX.LayOver(piece.X);
    }
    if (m_curX.ScriptHint == 1 && FontManagerExists()) {
        if (m_curX.SecondFont >= 0) {
            c[kCharFont] = m_curX.SecondFont;
        } else {
            auto farEast = [&](int32_t font) {
                if (font < 0 || font >= static_cast<int32_t>(FontManager().Registry().size()))
                    return false;
                const int32_t cs = FontManager().Entry(font).Charset;
                return cs == 128 || cs == 134 || cs == 136;
            };
            if (!farEast(c[kCharFont]))
                for (int32_t font : m_fonts)
                    if (farEast(font)) {
                        c[kCharFont] = font;
                        break;
                    }
        }
    }
    m_curChar = c;
}

void TWordReader::ResetRunProps() {
    TParFormat p = DefaultParFormat();
    for (int slot = 0; slot < kParSlotCount; ++slot)
        if (m_runPar.F[slot] != kU)
            p[slot] = m_runPar.F[slot];
    if (!m_piecePrm.empty()) {
        TParRecord piece = m_runPar;
        TParRecord* saved = m_parRecord;
        m_parRecord = &piece;
        m_pieceProps = true;
        ApplyGrpprl(TWordBytes(m_piecePrm), TGrpprl::Paragraph);
        m_pieceProps = false;
        m_parRecord = saved;
        for (int slot = 0; slot < kParSlotCount; ++slot)
            if (piece.F[slot] != kU)
                p[slot] = piece.F[slot];
    }
    if (p[kParList] == kU)
        p[kParList] = kNoAutoList;
    m_curPar = p;
    ComposeChar();
    m_curPic = TPicScale{};
    if (!m_piecePrm.empty()) {
        m_picRecord = &m_curPic;
        ApplyGrpprl(TWordBytes(m_piecePrm), TGrpprl::Picture);
        m_picRecord = nullptr;
    }
}

// --- Paragraph helpers ------------------------------------------------------------------------

void TWordReader::NewParagraph() {
    ChargeReadParagraph(m_c, Current());
    auto par = std::make_unique<TPar>(&m_doc);
    par->Index = m_doc.ParCount();
    m_c.CurrentPar = par.get();
    m_doc.Paragraphs.push_back(std::move(par));
}

void TWordReader::AppendEndItem(TObjectHandle mark, bool here) {
    TPar* par = m_c.CurrentPar;
    if (!here)
        if (TPar* previous = Previous())
            par = previous;
    AppendObjectRecord(par->Stream, kItemRangeEnd, mark);
}

void TWordReader::ForgetOpenMark(TObjectHandle mark) { ForgetOpenField(m_c, mark); }

TObjectHandle TWordReader::AddField(std::unique_ptr<TField> field) {
    return AddReadField(m_c, std::move(field));
}

void TWordReader::EmitChar() {
    for (int slot = 0; slot < kCharSlotCount; ++slot) {
        const int32_t v = m_curChar[slot];
        if (v == kU || v == m_lastWritten[slot])
            continue;
        m_lastWritten[slot] = v;
        AppendItem(static_cast<uint8_t>(slot), static_cast<uint32_t>(v));
    }
}

void TWordReader::FitFont(uint32_t codePage) {
    if (!m_w97 || !FontManagerExists())
        return;
    const int32_t font = m_curChar[kCharFont];
    if (font < 0 || font >= static_cast<int32_t>(FontManager().Registry().size()))
        return;
    const TRegFont& entry = FontManager().Entry(font);
    // A symbol font keeps its own character set.
    if (entry.Charset == 2)
        return;
    if (codePage != kNoCodePage && CharsetToCodePage(static_cast<uint8_t>(entry.Charset)) == codePage)
        return;
    const int32_t charset = codePage == kNoCodePage ? 1 : CodePageToCharset(codePage);
    const int32_t fitted = FontManager().FontIndexWithCharset(entry.FaceId, charset);
    if (fitted >= 0)
        m_curChar[kCharFont] = fitted;
}

void TWordReader::StartParagraphFormat() {
    TPar& par = Current();
    par.Format = m_curPar;
    ResetCharFormat(m_lastWritten);
}

void TWordReader::EndParagraph(bool withMark) {
    if (withMark)
        AppendSpecial(kCodeParEnd);
    NewParagraph();
    StartParagraphFormat();
    if (m_progress && m_c.CurrentPar->Index % 64 == 0)
        DocShellServices().UpdateProgress(m_progressStep);
}

// --- Sections -----------------------------------------------------------------------------------

void TWordReader::ReadSepAt(int32_t cp, TSepRecord& sep) {
    sep = TSepRecord{};
    sep.S = WordSepDefaults;
    if (m_sed.Count() == 0)
        return;
    size_t i = m_sed.Count() - 1;
    if (cp >= 0) {
        i = 0;
        while (i + 1 < m_sed.Count() && m_sed.Cp(i + 1) <= cp)
            ++i;
    }
    const int32_t fcSepx = m_sed.Element(i).S32(2);
    if (fcSepx != -1) {
        std::vector<uint8_t> sepx;
        const uint16_t cb = MainRange(static_cast<uint32_t>(fcSepx), 2, sepx).U16(0);
        m_sepRecord = &sep;
        sep.S = TWordSepDefaults{};
        // Undefined first, so the defaults fill only what the SEPX leaves.
        TWordSepDefaults undefined;
        std::fill_n(reinterpret_cast<int32_t*>(&undefined), sizeof undefined / sizeof(int32_t), kU);
        sep.S = undefined;
        ApplyGrpprl(MainRange(static_cast<uint32_t>(fcSepx) + 2u, cb, sepx), TGrpprl::Section);
        int32_t* values = reinterpret_cast<int32_t*>(&sep.S);
        const int32_t* defaults = reinterpret_cast<const int32_t*>(&WordSepDefaults);
        for (size_t k = 0; k < sizeof sep.S / sizeof(int32_t); ++k)
            if (values[k] == kU)
                values[k] = defaults[k];
        m_sepRecord = nullptr;
    }
    if (!m_piecePrm.empty()) {
        m_sepRecord = &sep;
        m_pieceProps = true;
        ApplyGrpprl(TWordBytes(m_piecePrm), TGrpprl::Section);
        m_pieceProps = false;
        m_sepRecord = nullptr;
    }
}

void TWordReader::ApplySectionProps(TSection& section, int32_t cp) {
    TSepRecord sep;
    ReadSepAt(cp, sep);
    const TWordSepDefaults& s = sep.S;
    TPageParams& page = section.PageParams;
    const TPageParams& first = m_sections.front()->PageParams;
    page.Orientation = s.Orientation != 1;
    page.PageWidth = std::max(s.PageWidth, 1);
    page.PageHeight = std::max(s.PageHeight, 1);
    // A negative top or bottom margin (stored as a large unsigned value)
    // keeps its size: the text does not move for headers then.
    auto margin = [](int32_t v) { return v > 32767 ? 65536 - v : v; };
    page.LeftMargin = margin(s.LeftMargin);
    page.RightMargin = margin(s.RightMargin);
    page.TopMargin = margin(s.TopMargin);
    page.BottomMargin = margin(s.BottomMargin);
    page.HeaderDistance = s.HeaderDistance;
    page.FooterDistance = s.FooterDistance;
    page.DifferentFirstPage = s.TitlePage != 0;
    page.SuppressEndnotes = s.EndnotesPerSection == 0;
    if (&section != m_sections.front()) {
        page.MirrorMargins = first.MirrorMargins;
        page.DifferentOddEven = first.DifferentOddEven;
    }
    m_headerMasks.push_back(s.HeaderMask95);
    TSectionFormat& f = section.Format;
    f.ColumnCount = std::clamp(s.ColumnCount, 1, kMaxColumns);
    f.EqualWidth = s.EvenlySpaced;
    f.Spacing = s.ColumnSpacing;
    for (int i = 0; i < kMaxColumns; ++i) {
        f.Columns[static_cast<size_t>(i)].Width = sep.Columns[static_cast<size_t>(i)].Width;
        f.Columns[static_cast<size_t>(i)].SpaceAfter = sep.Columns[static_cast<size_t>(i)].Spacing;
    }
    f.LineBetween = s.LineBetween;
    section.PageNumberFormat = WordNfcToPageNumberStyle(static_cast<uint8_t>(s.PageNumberFormat));
    section.PageNumberStart = s.PageNumberRestart ? s.PageNumberStart : -1;
    const TSection& firstSection = *m_sections.front();
    if (&section != &firstSection) {
        section.Footnotes = firstSection.Footnotes;
        section.Endnotes = firstSection.Endnotes;
    }
    auto take = [](int32_t v, int32_t& into) {
        if (v != kU)
            into = v;
    };
    take(s.FootnotePosition, section.Footnotes.Position);
    take(s.FootnoteFormat, section.Footnotes.NumberFormat);
    if (s.FootnoteStart != kU)
        section.Footnotes.StartNumber = std::clamp(s.FootnoteStart, 1, 16383);
    if (s.FootnoteRestart != kU)
        section.Footnotes.Restart = static_cast<uint8_t>(std::clamp(s.FootnoteRestart, 0, 2));
    take(s.EndnoteFormat, section.Endnotes.NumberFormat);
    if (s.EndnoteStart != kU)
        section.Endnotes.StartNumber = std::clamp(s.EndnoteStart, 1, 16383);
    if (s.EndnoteRestart != kU)
        section.Endnotes.Restart = static_cast<uint8_t>(std::clamp(s.EndnoteRestart, 0, 2));
    section.Endnotes.Position = firstSection.Endnotes.Position;
}

void TWordReader::StartSection(int32_t cp) {
    TSection& ending = *m_sections.back();
    AppendChar(kItemSectionBreak, static_cast<uint32_t>(m_doc.SectionHandle(&ending)), kCodeSectionBreak);
    ChargeDocumentMemory(m_c, static_cast<int64_t>(sizeof(TSection)) + 48);
    TSection& next = m_doc.AddSection();
    next.ResetFormat();
    m_doc.MakeFinalSection(next);
    TSepRecord sep;
    ReadSepAt(cp + 1, sep);
    switch (sep.S.BreakKind) {
    case 0: ending.Format.BreakKind = kBreakContinuous; break;
    case 2: ending.Format.BreakKind = kBreakNextPage; break;
    case 3: ending.Format.BreakKind = kBreakEvenPage; break;
    case 4: ending.Format.BreakKind = kBreakOddPage; break;
    default: break;
    }
    const int32_t kind = ending.Format.BreakKind;
    ApplySectionProps(ending, cp);
    ending.Format.BreakKind = kind;
    m_sections.push_back(&next);
    EndParagraph(false);
}

// --- Marks ------------------------------------------------------------------------------------------

void TWordReader::LoadMarkTables(const TStoryInfo& story) {
    auto load = [&](TMarkKind kind, uint16_t offset, size_t elementSize, int32_t base) {
        TMarkTable& t = m_marks[kind];
        t = TMarkTable{};
        t.Plcf = TWordPlcf(TableAt(offset), elementSize);
        t.Base = base;
        t.Count = t.Plcf.Count();
    };
    load(kMarkBkf, m_fo->FcPlcfbkf, kWordBkfSize, 0);
    load(kMarkBkl, m_fo->FcPlcfbkl, 0, 0);
    load(kMarkFtnRef, m_fo->FcPlcffndRef, kWordFrdSize, 0);
    load(kMarkEdnRef, m_fo->FcPlcfendRef, kWordFrdSize, 0);
    m_marks[kMarkFtnTxt] = TMarkTable{};
    m_marks[kMarkEdnTxt] = TMarkTable{};
    m_marks[kMarkHdd] = TMarkTable{};
    m_marks[kMarkHdd].Base = m_ccpText + m_ccpFtn;
    if (story.Story == kStoryFootnotes)
        load(kMarkFtnTxt, m_fo->FcPlcffndTxt, 0, m_ccpText);
    if (story.Story == kStoryEndnotes)
        load(kMarkEdnTxt, m_fo->FcPlcfendTxt, 0, m_ccpText + m_ccpFtn + m_ccpHdd + m_ccpAtn);
    m_fields = TWordPlcf(TableAt(story.FieldTable), kWordFldSize);
}

int32_t TWordReader::NextEvent(int32_t from) const {
    int32_t next = kNoEvent;
    for (int k = 0; k < kMarkKinds; ++k) {
        const TMarkTable& t = m_marks[k];
        if (k == kMarkHdd) {
            if (m_story && m_story->Story == kStoryHeadersFooters)
                for (int32_t cp : m_hdd)
                    if (cp + t.Base >= from) {
                        next = std::min(next, cp + t.Base);
                        break;
                    }
            continue;
        }
        // Tables sorted by CP: the first one at or after the position.
        size_t lo = 0, hi = t.Count;
        while (lo < hi) {
            const size_t mid = (lo + hi) / 2;
            if (t.Plcf.Cp(mid) + t.Base < from)
                lo = mid + 1;
            else
                hi = mid;
        }
        if (lo < t.Count)
            next = std::min(next, t.Plcf.Cp(lo) + t.Base);
    }
    return next;
}

void TWordReader::HandleNoteText(int kind, size_t j) {
    const bool endnote = kind == kMarkEdnTxt;
    if (m_openNote != kNoObject) {
        AppendEndItem(m_openNote, false);
        ForgetOpenMark(m_openNote);
        m_openNote = kNoObject;
    }
    const std::vector<TObjectHandle>& refs = m_refs[endnote ? 1 : 0];
    if (j >= refs.size())
        return;
    auto text = std::make_unique<TField>();
    text->Kind = kFieldNote;
    text->Endnote = endnote;
    text->Reference = refs[j];
    const TObjectHandle handle = AddField(std::move(text));
    if (refs[j] != kNoObject)
        if (TField* ref = m_doc.Fields.Get(refs[j]))
            ref->Note = handle;
    AppendItem(kItemRangeStart, handle);
    m_c.OpenFields.push_back(handle);
    m_openNote = handle;
}

void TWordReader::HandleHeaderBoundary(int32_t cp) {
    const int32_t base = m_marks[kMarkHdd].Base;
    if (m_openHeader != kNoObject) {
        if (Current().Index - m_headerStartPars >= 2)
            if (TPar* previous = Previous(); previous && previous->PlainText.Size() <= 1) {
                // Word ends every header story with a paragraph of its own.
                const int32_t at = previous->Index;
                m_doc.Paragraphs.erase(m_doc.Paragraphs.begin() + at);
                for (size_t k = static_cast<size_t>(at); k < m_doc.Paragraphs.size(); ++k)
                    m_doc.Paragraphs[k]->Index = static_cast<int32_t>(k);
            }
        AppendEndItem(m_openHeader, false);
        ForgetOpenMark(m_openHeader);
        m_openHeader = kNoObject;
    }
    // Of several stories that start here the last one holds the text.
    int32_t entry = -1;
    for (size_t i = 0; i < m_hdd.size(); ++i)
        if (m_hdd[i] + base == cp)
            entry = static_cast<int32_t>(i);
    if (entry < 0 || static_cast<size_t>(entry) + 1 >= m_hdd.size())
        return;
    const size_t section = static_cast<size_t>(entry) / 6;
    const int slot = entry % 6;
    if (section >= m_sections.size())
        return;
    auto story = std::make_unique<TField>();
    story->Kind = kFieldHeaderFooter;
    const TObjectHandle handle = AddField(std::move(story));
    AppendItem(kItemRangeStart, handle);
    m_c.OpenFields.push_back(handle);
    m_sections[section]->Slots[static_cast<size_t>(slot)] = handle;
    m_openHeader = handle;
    m_headerStartPars = Current().Index;
}

void TWordReader::HandleEvents(int32_t cp) {
    if (m_pendingRef != kNoObject && cp == m_pendingEnd) {
        if (!Restricted())
            AppendItem(kItemRangeEnd, m_pendingRef);
        ForgetOpenMark(m_pendingRef);
        m_pendingRef = kNoObject;
    }
    if (cp != m_nextEvent)
        return;
    const bool inHeader = m_story->Story == kStoryHeadersFooters;
    auto entriesAt = [&](TMarkKind kind, auto&& handle) {
        const TMarkTable& t = m_marks[kind];
        for (size_t j = 0; j < t.Count; ++j)
            if (t.Plcf.Cp(j) + t.Base == cp)
                handle(j);
    };
    entriesAt(kMarkBkf, [&](size_t j) {
        if (inHeader || j >= m_bookmarks.size())
            return;
        TField* mark = m_doc.Fields.Get(m_bookmarks[j]);
        if (!mark)
            return;
        mark->StartPar = Current().Index;
        mark->StartOffset = Current().PlainText.Size();
        AppendItem(kItemRangeStart, m_bookmarks[j]);
        m_c.OpenFields.push_back(m_bookmarks[j]);
        m_bookmarkIbkl[j] = m_marks[kMarkBkf].Plcf.Element(j).U16(0);
    });
    entriesAt(kMarkBkl, [&](size_t j) {
        for (size_t b = m_bookmarks.size(); b-- > 0;) {
            if (m_bookmarkIbkl[b] != static_cast<int32_t>(j) && !(inHeader && b == j))
                continue;
            const TObjectHandle handle = m_bookmarks[b];
            if (inHeader) {
                // Bookmarks in headers and footers are not kept.
                if (m_doc.Fields.Get(handle))
                    m_doc.Fields.Remove(handle);
                ForgetOpenMark(handle);
                m_bookmarkIbkl[b] = -2;
                return;
            }
            const bool here = Current().PlainText.Size() > 0 || MarkStartsCurrentParagraph(handle, m_c);
            AppendEndItem(handle, here);
            ForgetOpenMark(handle);
            m_bookmarkIbkl[b] = -2;
            return;
        }
    });
    bool reference = false;
    for (const TMarkKind kind : {kMarkFtnRef, kMarkEdnRef}) {
        entriesAt(kind, [&](size_t j) {
            if (Restricted() || reference)
                return;
            reference = true;
            std::vector<TObjectHandle>& refs = m_refs[kind == kMarkEdnRef ? 1 : 0];
            if (m_curX.Deleted == 1) {
                refs.push_back(kNoObject);
                return;
            }
            auto ref = std::make_unique<TField>();
            ref->Kind = kFieldNoteReference;
            ref->Automatic = m_marks[kind].Plcf.Element(j).U16(0) != 0;
            ref->Endnote = kind == kMarkEdnRef;
            const TObjectHandle handle = AddField(std::move(ref));
            AppendItem(kItemRangeStart, handle);
            m_c.OpenFields.push_back(handle);
            refs.push_back(handle);
            m_pendingRef = handle;
            m_pendingEnd = cp + 1;
        });
    }
    if (reference) {
        m_nextEvent = NextEvent(cp + 1);
        return;
    }
    entriesAt(kMarkFtnTxt, [&](size_t j) { HandleNoteText(kMarkFtnTxt, j); });
    entriesAt(kMarkEdnTxt, [&](size_t j) { HandleNoteText(kMarkEdnTxt, j); });
    if (inHeader)
        HandleHeaderBoundary(cp);
    m_nextEvent = NextEvent(cp + 1);
}

void TWordReader::PrepareHeaderTable() {
    const TWordPlcf table(TableAt(m_fo->FcPlcfhdd), 0);
    std::vector<int32_t> cps;
    for (size_t i = 0; i <= table.Count() && table.Count() > 0; ++i)
        cps.push_back(table.Cp(i));
    if (!m_w97 && !cps.empty()) {
        std::vector<int32_t> wide;
        size_t at = 0;
        auto group = [&](int32_t mask) {
            for (int k = 0; k < 6; ++k) {
                const int32_t cp = cps[std::min(at, cps.size() - 1)];
                wide.push_back(cp);
                if ((mask >> k) & 1)
                    at = std::min(at + 1, cps.size() - 1);
            }
        };
        group(m_dop[kDopGrpfIhdt] & 0xE0);
        for (int32_t mask : m_headerMasks)
            group(mask);
        for (; at < cps.size(); ++at)
            wide.push_back(cps[at]);
        cps = std::move(wide);
    }
    if (cps.size() > 6)
        cps.erase(cps.begin(), cps.begin() + 6);
    else
        cps.clear();
    m_hdd = std::move(cps);
}

// --- Fields and special characters -------------------------------------------------------------

bool TWordReader::EnclosingInInstruction() const {
    const size_t d = std::min(m_depth, kFieldDepths);
    for (size_t k = 0; k + 1 < d; ++k)
        if (m_inInstruction[k])
            return true;
    return false;
}

int32_t TWordReader::FieldType(int32_t cp) const {
    const int32_t at = cp - m_story->Base;
    for (size_t i = m_fields.Count(); i-- > 0;)
        if (m_fields.Cp(i) == at)
            return m_fields.Element(i).U8(1);
    return 255;
}

void TWordReader::FieldBegin(int32_t cp, const uint8_t* rest, size_t restCount, size_t& skip) {
    m_fieldStack.push_back(kNoObject);
    const size_t d = m_depth;
    skip = 0;
    if (d < kFieldDepths) {
        m_fieldStart[d] = cp;
        m_instruction[d].clear();
        while (skip < restCount && rest[skip] != 19 && rest[skip] != 20 && rest[skip] != 21) {
            if (rest[skip] >= 32)
                m_instruction[d].push_back(static_cast<char>(rest[skip]));
            ++skip;
        }
        m_inInstruction[d] = true;
    }
    ++m_depth;
}

void TWordReader::FieldSeparator() {
    if (m_depth == 0)
        return;
    const size_t d = m_depth - 1;
    if (d >= kFieldDepths)
        return;
    m_inInstruction[d] = false;
    if (EnclosingInInstruction())
        return;
    if (CreateFieldFromCode(m_instruction[d], FieldType(m_fieldStart[d]), m_c) && !m_fieldStack.empty())
        m_fieldStack.back() = m_c.OpenFields.back();
}

void TWordReader::FieldEnd(int32_t cp) {
    if (m_depth > 0) {
        const size_t d = m_depth - 1;
        if (d < kFieldDepths) {
            if (d == 0 && m_inInstruction[0] && FieldType(m_fieldStart[0]) == kFieldTypeSymbol &&
                FontManagerExists()) {
                if (CreateFieldFromCode(m_instruction[0], kFieldTypeSymbol, m_c) && !m_fieldStack.empty()) {
                    m_fieldStack.back() = m_c.OpenFields.back();
                    int32_t code = 0;
                    std::string fontName;
                    ParseSymbolField(m_instruction[0], code, fontName);
                    const int32_t font = FontManager().FontIndex(
                        fontName, LocaleCharset(0, TCharsetFallback::System), TFontManager::TShortening::No);
                    AppendItem(kCharFont, static_cast<uint32_t>(font));
                    if (code > 255)
                        AppendChar(kItemWideChar, static_cast<uint32_t>(code), kCodeWideChar);
                    else if (code > 0) {
                        const char byte = static_cast<char>(code);
                        AppendBytes(&byte, 1);
                    }
                    AppendItem(kCharFont, static_cast<uint32_t>(m_curChar[kCharFont]));
                    m_lastWritten[kCharFont] = m_curChar[kCharFont];
                }
            }
            m_inInstruction[d] = false;
        }
        if (!EnclosingInInstruction() && !m_fieldStack.empty()) {
            const TObjectHandle top = m_fieldStack.back();
            if (top != kNoObject)
                if (TField* field = m_doc.Fields.Get(top)) {
                    TPar& par = Current();
                    if (field->StartPar == par.Index && field->StartOffset == par.PlainText.Size())
                        AppendBytes(" ", 1);
                    const bool here = par.PlainText.Size() > 0 || m_doc.ParCount() == 1;
                    AppendEndItem(top, here);
                    ForgetOpenMark(top);
                }
        }
        if (!m_fieldStack.empty())
            m_fieldStack.pop_back();
        --m_depth;
    }
    if (m_pendingRef != kNoObject)
        m_pendingEnd = cp + 1;
}

void TWordReader::AppendPicture(TDocObject* picture) {
    if (!picture)
        return;
    // The object was just added: the search ends at once.
    for (TObjectHandle h = m_doc.Objects.End() - 1; h >= 1; --h)
        if (m_doc.Objects.Get(h) == picture) {
            AppendChar(kItemPicture, static_cast<uint32_t>(h), kCodePicture);
            return;
        }
}

void TWordReader::HandleSpecial(uint16_t ch, int32_t cp, bool wide, const uint8_t* rest, size_t restCount) {
    (void)rest;
    (void)restCount;
    switch (ch) {
    case 1:
        if (m_curX.Ole2 != 1 && m_curX.PicLocation >= 0) {
            const TWordPictureSource source{DataStream(), MainClipper(), m_w97, &m_c};
            AppendPicture(ReadWordInlinePicture(m_doc, source, static_cast<uint32_t>(m_curX.PicLocation), m_curPic.X,
                                                m_curPic.Y));
        }
        return;
    case 8:
        if (m_w97) {
            const TWordPictureSource source{DataStream(), MainClipper(), m_w97, &m_c};
            const bool header = m_story->Story == kStoryHeadersFooters;
            AppendPicture(ReadWordShapePicture(m_doc, source, TableAt(header ? m_fo->FcPlcspaHdr : m_fo->FcPlcspaMom),
                                               TableAt(m_fo->FcDggInfo), cp - m_story->Base));
        }
        return;
    case 2: AppendSpecial(kCodeNoteMark); return;
    case 9: case 13: case 17: case 18: case 31: case 32: case 40: break;
    default:
        if (ch < 42 || ch > 255)
            return;
        break;
    }
    if (m_curX.Symbol == 0 || m_curX.Symbol == kU) {
        if (m_w97 && wide) {
            const uint8_t code = SpecialCharCode(ch);
            if (code != 255)
                AppendSpecial(code);
        }
        return;
    }
    const int32_t symbol = static_cast<int32_t>(static_cast<uint32_t>(m_curX.Symbol) >> 16);
    const int32_t fontIndex = m_curX.Symbol & 0xFFFF;
    const int32_t c = symbol != 0 ? symbol : ch;
    if (c < 32)
        return;
    std::string fontName;
    const int32_t font = static_cast<size_t>(fontIndex) < m_fonts.size() ? m_fonts[static_cast<size_t>(fontIndex)]
                                                                         : m_curChar[kCharFont];
    if (FontManagerExists() && font >= 0 && font < static_cast<int32_t>(FontManager().Registry().size()))
        fontName = FontManager().Entry(font).FaceName;
    auto field = std::make_unique<TField>();
    field->Kind = kFieldOrdinary;
    field->Type = kFieldTypeSymbol;
    field->Instruction = BuildSymbolField(c, fontName);
    const TObjectHandle handle = AddField(std::move(field));
    AppendItem(kItemRangeStart, handle);
    if (c > 255) {
        AppendChar(kItemWideChar, static_cast<uint32_t>(c), kCodeWideChar);
    } else {
        const char byte = static_cast<char>(c);
        AppendBytes(&byte, 1);
    }
    AppendItem(kItemRangeEnd, handle);
}

// --- Text ----------------------------------------------------------------------------------------

void TWordReader::ReadPiece(int32_t cp, uint32_t fc, int32_t count, bool compressed, const TStoryInfo& story) {
    // Cut the piece to the story; the closing mark of the side stories is
    // not read.
    int32_t storyStart = story.Base;
    const int32_t storyEnd = story.Base + story.Length - (story.Story == kStoryMain ? 0 : 1);
    if (story.Story == kStoryHeadersFooters && !m_hdd.empty())
        storyStart = std::max(storyStart, story.Base + m_hdd.front());
    int32_t first = std::max(cp, storyStart);
    const int32_t last = std::min(cp + count, storyEnd);
    if (first >= last)
        return;
    const uint32_t unit = compressed ? 1 : 2;
    fc += static_cast<uint32_t>(first - cp) * unit;
    const size_t n = static_cast<size_t>(last - first);
    if (!MainHas(fc, uint64_t(n) * unit))
        throw EWordFormat("A structure of the file lies outside its stream: the file is damaged or cut short.");
    ChargeDocumentMemory(m_c, static_cast<int64_t>(n) * 2);

    // One byte per character with its code page runs. Wide text is read a
    // window at a time: a piece of the whole text is never held as read.
    constexpr size_t kWindow = size_t{64} << 10;
    std::string text(n, '\0');
    std::vector<size_t> runEnds;
    std::vector<uint32_t> codePages;
    size_t window = SIZE_MAX;
    const auto loadWindow = [&](size_t index) {
        const size_t from = index * kWindow;
        const size_t count = std::min(kWindow, n - from);
        const TWordBytes bytes = MainRange(fc + 2 * uint64_t(from), 2 * uint64_t(count), m_mainScratch);
        m_wideWindow.resize(count);
        for (size_t i = 0; i < count; ++i)
            m_wideWindow[i] = static_cast<char16_t>(bytes.U16(2 * i));
        window = index;
    };
    const auto wideAt = [&](size_t i) {
        if (i / kWindow != window)
            loadWindow(i / kWindow);
        return static_cast<uint16_t>(m_wideWindow[i % kWindow]);
    };
    if (compressed) {
        const TWordBytes bytes = MainRange(fc, n, m_mainScratch);
        std::memcpy(text.data(), bytes.Data(), n);
        runEnds.assign(1, n);
        codePages.assign(1, UserCodePage);
    } else {
        // Runs are those of the whole text: one that goes on past a window's
        // end is joined to its rest.
        for (size_t index = 0; index * kWindow < n; ++index) {
            loadWindow(index);
            const size_t from = index * kWindow;
            WideToAnsiRuns(m_wideWindow.data(), text.data() + from, m_wideWindow.size(), m_windowEnds, m_windowPages);
            for (size_t r = 0; r < m_windowEnds.size(); ++r) {
                if (r == 0 && !codePages.empty() && codePages.back() == m_windowPages[0] && runEnds.back() == from)
                    runEnds.back() = from + m_windowEnds[0];
                else {
                    runEnds.push_back(from + m_windowEnds[r]);
                    codePages.push_back(m_windowPages[r]);
                }
            }
        }
    }
    m_pieceWide = !compressed;

    PropsAt(true, fc);
    PropsAt(false, fc);
    ResetRunProps();
    if (Current().PlainText.Size() == 0 && Current().Stream.Size() == 0)
        StartParagraphFormat();
    else
        Current().Format = m_curPar;
    size_t run = 0;
    FitFont(codePages.empty() ? kNoCodePage : codePages[0]);
    EmitChar();
    if (m_nextEvent < 0)
        m_nextEvent = NextEvent(first);

    const uint8_t* t = reinterpret_cast<const uint8_t*>(text.data());
    size_t i = 0;
    while (i < n) {
        const int32_t at = first + static_cast<int32_t>(i);
        const uint32_t charFc = fc + static_cast<uint32_t>(i) * unit;
        while (run < runEnds.size() && i >= runEnds[run]) {
            ++run;
            if (run < codePages.size()) {
                ComposeChar();
                FitFont(codePages[run]);
                EmitChar();
            }
        }
        const uint32_t codePage = run < codePages.size() ? codePages[run] : kNoCodePage;
        const size_t runEnd = run < runEnds.size() ? std::min(runEnds[run], n) : n;
        if (PropsAt(false, charFc)) {
            ComposeChar();
            FitFont(codePage);
            EmitChar();
        }
        HandleEvents(at);
        if (m_curX.Deleted == 1 && !(m_sed.Find(at + 1) >= 0 && m_sed.Cp(static_cast<size_t>(m_sed.Find(at + 1))) == at + 1)) {
            ++i;
            continue;
        }
        const uint16_t ch = compressed ? t[i] : wideAt(i);
        if (m_curX.Spec == 1) {
            size_t skip = 0;
            if (ch == 19)
                FieldBegin(at, t + i + 1, runEnd - i - 1, skip);
            else if (ch == 20)
                FieldSeparator();
            else if (ch == 21)
                FieldEnd(at);
            else
                HandleSpecial(ch, at, !compressed, t + i + 1, runEnd - i - 1);
            i += 1 + skip;
            continue;
        }
        const size_t depth = std::min(m_depth, kFieldDepths);
        bool inInstruction = false;
        for (size_t d = 0; d < depth; ++d)
            inInstruction |= m_inInstruction[d];
        if (inInstruction) {
            if (depth > 0 && ch >= 32)
                m_instruction[depth - 1].push_back(static_cast<char>(t[i]));
            ++i;
            continue;
        }
        if (codePage == kNoCodePage) {
            const uint8_t code = SpecialCharCode(static_cast<char16_t>(ch));
            if (code != 255)
                AppendSpecial(code);
            else if (ch >= 32)
                AppendChar(kItemWideChar, ch, kCodeWideChar);
            else if (ch == 13 || ch == 7)
                EndParagraph(true);
            else if (ch == 9)
                AppendSpecial(kCodeTab);
            else if (ch == 11)
                AppendSpecial(kCodeLineBreak);
            ++i;
            continue;
        }
        const uint8_t b = t[i];
        switch (b) {
        case 7:
        case 13:
            if (m_skipFinalMark && story.Story == kStoryMain && at + 1 == m_ccpText) {
                ++i;
                continue;
            }
            EndParagraph(true);
            if (i + 1 < n && PropsAt(true, charFc + unit)) {
                ResetRunProps();
                Current().Format = m_curPar;
            }
            FitFont(codePage);
            EmitChar();
            ++i;
            continue;
        case 9: AppendSpecial(kCodeTab); break;
        case 11: AppendSpecial(kCodeLineBreak); break;
        case 12: {
            const int32_t s = m_sed.Find(at + 1);
            const bool section = m_sed.Count() > 0 && s >= 0 && m_sed.Cp(static_cast<size_t>(s)) == at + 1 &&
                                 story.Story == kStoryMain && at + 1 < m_ccpText;
            if (section && at + 2 == m_ccpText && !Restricted()) {
                // A break just before the closing mark ends the text: no
                // empty section after it.
                EndParagraph(true);
                ApplySectionProps(*m_sections.back(), at);
                m_lastSectionFilled = true;
                m_skipFinalMark = true;
            } else if (section && Restricted()) {
                EndParagraph(true);
            } else if (section) {
                StartSection(at);
                if (i + 1 < n && PropsAt(true, charFc + unit)) {
                    ResetRunProps();
                    Current().Format = m_curPar;
                }
                FitFont(codePage);
                EmitChar();
            } else if (!Restricted() && story.Story == kStoryMain) {
                AppendSpecial(kCodePageBreak);
            }
            break;
        }
        case 14:
            if (!Restricted())
                AppendSpecial(kCodeColumnBreak);
            break;
        case 19: {
            // A field character without its flag: its instruction is skipped.
            size_t k = i + 1;
            while (k < n && t[k] != 19 && t[k] != 20 && t[k] != 21)
                ++k;
            i = k;
            continue;
        }
        case 30: AppendSpecial(kCodeNonBreakingHyphen); break;
        case 31: AppendSpecial(kCodeOptionalHyphen); break;
        case 150: AppendSpecial(kCodeEnDash); break;
        case 151: AppendSpecial(kCodeEmDash); break;
        case 160: AppendSpecial(kCodeNoBreakSpace); break;
        default: {
            if (b < 32)
                break;
            // A run of ordinary characters up to the next event, property
            // change or code page run end.
            size_t limit = runEnd;
            if (m_nextEvent > at)
                limit = std::min<size_t>(limit, static_cast<size_t>(std::min<int64_t>(m_nextEvent - first, n)));
            if (m_pendingRef != kNoObject && m_pendingEnd > at)
                limit = std::min<size_t>(limit, static_cast<size_t>(m_pendingEnd - first));
            const TBin& chars = m_bins[1];
            if (chars.RunEnd > charFc)
                limit = std::min<size_t>(limit, i + (chars.RunEnd - charFc + unit - 1) / unit);
            size_t k = i + 1;
            while (k < limit && t[k] >= 32 && IsPlainTextByte(t[k]))
                ++k;
            AppendBytes(text.data() + i, static_cast<int32_t>(k - i));
            i = k;
            continue;
        }
        }
        ++i;
    }
    HandleEvents(last);
}

void TWordReader::ReadStory(const TStoryInfo& story) {
    m_story = &story;
    LoadMarkTables(story);
    m_nextEvent = -1;
    const int32_t storyStart = story.Base;
    const int32_t storyEnd = story.Base + story.Length;
    if (m_complex || m_w97) {
        const TWordPieceTable pieces = ReadWordPieceTable(TableAt(m_fo->FcClx), m_w97);
        for (const TWordPiece& piece : pieces.Pieces) {
            if (piece.CpEnd <= storyStart || piece.CpStart >= storyEnd)
                continue;
            m_piecePrm.clear();
            if (piece.Prm & 1) {
                const size_t index = piece.Prm >> 1;
                if (index < pieces.Grpprls.size())
                    m_piecePrm = pieces.Grpprls[index];
            } else if (piece.Prm != 0) {
                // One sprm: the Word 6/95 opcode and a byte operand.
                const uint8_t op = static_cast<uint8_t>((piece.Prm >> 1) & 0x7F);
                const uint16_t w97 = Word6ToWord97(op);
                if (m_w97 && w97) {
                    m_piecePrm = {static_cast<uint8_t>(w97), static_cast<uint8_t>(w97 >> 8),
                                  static_cast<uint8_t>(piece.Prm >> 8), 0, 0, 0};
                } else if (!m_w97) {
                    m_piecePrm = {op, static_cast<uint8_t>(piece.Prm >> 8), 0, 0, 0};
                }
            }
            ReadPiece(piece.CpStart, piece.Fc, piece.CpEnd - piece.CpStart, piece.Compressed, story);
        }
        m_piecePrm.clear();
    } else {
        const int32_t total = m_ccpText + m_ccpFtn + m_ccpHdd + m_ccpEdn + m_ccpAtn;
        ReadPiece(0, Fc(m_fo->FcMin), total, true, story);
    }
    if (m_openNote != kNoObject) {
        AppendEndItem(m_openNote, Current().PlainText.Size() > 0);
        ForgetOpenMark(m_openNote);
        m_openNote = kNoObject;
    }
    if (m_openHeader != kNoObject) {
        AppendEndItem(m_openHeader, Current().PlainText.Size() > 0);
        ForgetOpenMark(m_openHeader);
        m_openHeader = kNoObject;
    }
}

void TWordReader::ReadText() {
    m_sed = TWordPlcf(TableAt(m_fo->FcPlcfsed), kWordSedSize);
    m_bins[0].Table = TWordPlcf(TableAt(m_fo->FcPlcfbtePapx), m_w97 ? 4 : 2);
    m_bins[1].Table = TWordPlcf(TableAt(m_fo->FcPlcfbteChpx), m_w97 ? 4 : 2);
    TStoryInfo main{kStoryMain, 0, m_ccpText, m_fo->FcPlcffldMom};
    TStoryInfo footnotes{kStoryFootnotes, m_ccpText, m_ccpFtn, m_fo->FcPlcffldFtn};
    TStoryInfo headers{kStoryHeadersFooters, m_ccpText + m_ccpFtn, m_ccpHdd, m_fo->FcPlcffldHdr};
    TStoryInfo endnotes{kStoryEndnotes, m_ccpText + m_ccpFtn + m_ccpHdd + m_ccpAtn, m_ccpEdn, m_fo->FcPlcffldEdn};

    ReadStory(main);
    if (!m_lastSectionFilled)
        ApplySectionProps(*m_sections.back(), -1);
    // The main text has a paragraph of its own, however empty.
    if (m_doc.ParCount() == 1)
        EndParagraph(true);
    m_doc.StoryCounts = {m_doc.ParCount() - 1, 0, 0, 0};
    int lastStory = kStoryMain;
    if (!Restricted()) {
        for (const TStoryInfo* story : {&footnotes, &endnotes, &headers}) {
            if (story->Length <= 0)
                continue;
            if (story == &headers)
                PrepareHeaderTable();
            const int32_t start = m_doc.ParCount() - 1;
            ReadStory(*story);
            m_doc.StoryCounts[static_cast<size_t>(story->Story)] = m_doc.ParCount() - 1 - start;
            if (m_doc.ParCount() - 1 > start)
                lastStory = story->Story;
        }
    }
    // The paragraph still open: the driver drops an empty one at the end of
    // the main text; behind the other stories its marks go to the paragraph
    // before it.
    TPar& open = Current();
    if (lastStory == kStoryMain) {
        ++m_doc.StoryCounts[kStoryMain];
    } else if (open.PlainText.Size() == 0 && m_doc.ParCount() > 1) {
        TPar& before = *m_doc.Paragraphs[m_doc.Paragraphs.size() - 2];
        TStreamWalker walker(open.Stream);
        TStreamElement e;
        while (walker.Next(e))
            if (e.IsItem && IsRangeMarkKind(e.Kind))
                AppendObjectRecord(before.Stream, e.Kind, e.Value);
        m_doc.Paragraphs.pop_back();
        m_c.CurrentPar = &before;
    } else {
        AppendSpecial(kCodeParEnd);
        ++m_doc.StoryCounts[static_cast<size_t>(lastStory)];
    }
}

// --- Lists ----------------------------------------------------------------------------------------

namespace {
constexpr size_t kLstfSize = 28;
constexpr size_t kLvlfSize = 28;
constexpr size_t kLfoSize = 16;
} // namespace


void TWordReader::ReadLists() {
    const uint32_t from = Fc(m_fo->FcPlcfLst);
    const uint32_t to = Fc(m_fo->FcPlfLfo);
    const uint32_t lcbLfo = Lcb(m_fo->FcPlfLfo);
    if (to <= from || lcbLfo == 0)
        return;
    // The lists keep their own levels: the fix-up for files without a list
    // table would make every one single-level.
    m_c.HasListTable = true;
    const TWordBytes table(m_table);
    const TWordBytes lst = table.Slice(from, to - from);
    const TWordBytes lfo = table.Slice(to, lcbLfo);
    const size_t count = lst.U16(0);
    size_t at = 2 + count * kLstfSize;
    for (size_t i = 0; i < count; ++i) {
        const TWordBytes lstf = lst.Slice(2 + i * kLstfSize, kLstfSize);
        auto list = std::make_unique<TAutoList>();
        list->Identifier = lstf.S32(0);
        list->SingleLevel = lstf.U8(26) & 1;
        const int levels = list->SingleLevel ? 1 : 9;
        for (int l = 0; l < levels; ++l)
            at = ReadLevel(lst, at, list->Levels[static_cast<size_t>(l)], 7);
        m_listDefs.push_back(std::move(list));
    }
    const uint32_t n = std::min<uint32_t>(lfo.U32(0), 0x7FFF);
    size_t data = 4 + size_t(n) * kLfoSize;
    for (uint32_t j = 0; j < n; ++j) {
        const TWordBytes rec = lfo.Slice(4 + size_t(j) * kLfoSize, kLfoSize);
        const int32_t lsid = rec.S32(0);
        const size_t overrides = rec.U8(12);
        struct TOverride {
            int32_t StartAt;
            uint8_t Flags;
            TListLevel Level;
            uint8_t What;
        };
        std::vector<TOverride> read;
        for (size_t k = 0; k < overrides; ++k) {
            while (lfo.Has(data, 4) && lfo.U32(data) == 0xFFFFFFFF)
                data += 4;
            TOverride o{lfo.S32(data), lfo.U8(data + 4), TListLevel(), 0};
            data += 8;
            if (o.Flags & 0x20)
                data = ReadLevel(lfo, data, o.Level, 0, &o.What);
            read.push_back(std::move(o));
        }
        const TAutoList* def = nullptr;
        for (size_t d = m_listDefs.size(); d-- > 0;)
            if (m_listDefs[d]->Identifier == lsid) {
                def = m_listDefs[d].get();
                break;
            }
        if (!def)
            continue;
        const bool restarts = std::any_of(read.begin(), read.end(), [](const TOverride& o) { return o.Flags & 0x10; });
        if (!restarts) {
            bool shared = false;
            for (TAutoListHandle h = 1; h < m_doc.Lists.End() && !shared; ++h)
                if (TAutoList* list = m_doc.Lists.Get(h); list && list->Identifier == lsid) {
                    list->SourceListIndexes.push_back(static_cast<int32_t>(j));
                    shared = true;
                }
            if (shared)
                continue;
        }
        auto list = std::make_unique<TAutoList>();
        list->AssignLevels(*def);
        list->Identifier = lsid;
        list->SingleLevel = def->SingleLevel;
        list->SourceListIndexes = {static_cast<int32_t>(j)};
        for (const TOverride& o : read) {
            TListLevel& level = list->Levels[static_cast<size_t>(std::min(o.Flags & 15, 8))];
            if ((o.Flags & 0x10) && !(o.Flags & 0x20))
                level.StartNumber = o.StartAt;
            if (o.Flags & 0x20) {
                level.StartNumber = o.Level.StartNumber;
                level.NumberFormat = o.Level.NumberFormat;
                level.Alignment = o.Level.Alignment;
                level.Legal = o.Level.Legal;
                level.Follow = o.Level.Follow;
                if (o.What & 1) {
                    level.MarkerFormat = o.Level.MarkerFormat;
                    level.PendingPicture = o.Level.PendingPicture;
                }
                if (o.What & 2)
                    level.LevelParFormat = o.Level.LevelParFormat;
                if (o.What & 4)
                    level.LevelText = o.Level.LevelText;
            }
        }
        m_doc.Lists.Add(std::move(list));
    }
}

// Reads one LVL at `at` and returns where it ends; `what` tells which of
// its character format (1), paragraph format (2) and number text (4) it
// holds.
size_t TWordReader::ReadLevel(const TWordBytes& b, size_t at, TListLevel& level, uint8_t, uint8_t* what) {
    const TWordBytes lvlf = b.Slice(at, kLvlfSize);
    level.StartNumber = lvlf.S32(0);
    level.NumberFormat = lvlf.U8(4);
    level.Alignment = static_cast<uint8_t>(std::min(lvlf.U8(5) & 3, 2));
    level.Legal = (lvlf.U8(5) >> 2) & 1;
    level.NoRestart = (lvlf.U8(5) >> 3) & 1;
    level.Follow = std::min<uint8_t>(lvlf.U8(15), 2);
    const size_t cbChpx = lvlf.U8(24);
    const size_t cbPapx = lvlf.U8(25);
    at += kLvlfSize;
    uint8_t has = 0;
    TParRecord par;
    par.Reset();
    {
        TParRecord* saved = m_parRecord;
        m_parRecord = &par;
        m_tabs.Clear();
        ApplyGrpprl(b.Slice(at, cbPapx), TGrpprl::Paragraph);
        m_parRecord = saved;
    }
    if (par.F[kParTabTable] == -1)
        par.F[kParTabTable] = kU;
    level.LevelParFormat = par.F;
    if (cbPapx)
        has |= 2;
    at += cbPapx;
    TCharRecord chars;
    m_pictureBullet = false;
    m_pictureBulletIndex = 0;
    ReadCharGrpprl(b.Slice(at, cbChpx), chars);
    level.MarkerFormat = chars.F;
    if (m_pictureBullet)
        level.PendingPicture = m_pictureBulletIndex;
    if (cbChpx)
        has |= 1;
    at += cbChpx;
    const size_t length = b.U16(at);
    std::u16string text;
    for (size_t k = 0; k < length; ++k) {
        char16_t c = static_cast<char16_t>(b.U16(at + 2 + 2 * k));
        if (c >= 0xF000 && c <= 0xF0FF)
            c = static_cast<char16_t>(c & 0xFF);
        if (text.size() < 255)
            text.push_back(c);
    }
    level.LevelText = text;
    if (length)
        has |= 4;
    if (what)
        *what = has;
    return at + 2 + 2 * length;
}

// --- The reading -------------------------------------------------------------------------------

bool TWordReader::Read() {
    TByteSource source;
    if (m_c.Options && m_c.Options->Source == kSourceMemory) {
        source.Bytes = m_c.Buffer;
        source.Size = std::max(0, m_c.BufferLength);
    } else {
        source.Fd = m_c.Fd;
        source.Size = m_c.FileSize;
    }
    // A Word 6/95 header is shorter than 1536 bytes: the copy is padded.
    if (!m_storage.Open(source) || !m_storage.OpenStream(u"WordDocument", m_mainStream))
        throw EWordFormat(StorageDamage(source).c_str());
    if (m_mainStream.Size() < 0x200)
        throw EWordFormat("The \"WordDocument\" stream is too short to hold its header.");
    m_fibCopy.assign(kWordFibSize, 0);
    if (!m_mainStream.Read(0, std::min<size_t>(m_mainStream.Size(), kWordFibSize), m_fibCopy.data()))
        throw EWordFormat(StorageDamage(source).c_str());
    m_fib = TWordBytes(m_fibCopy);
    const uint16_t flags = m_fib.U16(0x0A);
    if (flags & kFibEncrypted) {
        ShowInfo(FillMessage("Document \"%s\" cannot be opened because Quillane does not support MS Word encrypted "
                             "documents.",
                             {m_c.Options->FileName}));
        return false;
    }
    m_w97 = m_fib.U16(0) == kWordIdent97;
    // A Word 6/95 file keeps its tables and pictures in the stream, and is
    // small: it is held whole.
    if (!m_w97 && !m_storage.ReadStream(u"WordDocument", m_main))
        throw EWordFormat(StorageDamage(source).c_str());
    m_complex = (flags & kFibComplex) != 0;
    m_fo = m_w97 ? &kWordFib97 : &kWordFib95;
    if (m_w97) {
        if (!m_storage.ReadStream(flags & kFibWhichTblStm ? u"1Table" : u"0Table", m_table))
            throw EWordFormat(flags & kFibWhichTblStm ? "The table stream \"1Table\" is missing or damaged."
                                                      : "The table stream \"0Table\" is missing or damaged.");
        // Without a data stream only the pictures and long paragraph
        // properties that live there are missing.
        m_storage.ReadStream(u"Data", m_data);
    }
    m_ccpText = m_fib.S32(m_fo->CcpText);
    m_ccpFtn = m_fib.S32(m_fo->CcpFtn);
    m_ccpHdd = m_fib.S32(m_fo->CcpHdd);
    m_ccpAtn = m_fib.S32(m_fo->CcpAtn);
    m_ccpEdn = m_fib.S32(m_fo->CcpEdn);
    for (int32_t ccp : {m_ccpText, m_ccpFtn, m_ccpHdd, m_ccpAtn, m_ccpEdn})
        if (ccp < 0 || ccp > static_cast<int32_t>(kCompoundMaxStreamSize))
            throw EWordFormat("The header gives the text a length beyond the file.");

    if (!m_c.ReaderStyles)
        m_c.ReaderStyles = std::make_unique<TStyleList>(&m_doc);
    m_charStyles = m_c.ReaderStyles.get();
    m_doc.RebuildSectionRanges();
    if (m_doc.SectionRanges().empty())
        throw EWordFormat("The document has no section.");
    m_sections.push_back(m_doc.SectionRanges().back());

    ReadDop();
    if (m_doc.Flag(kFlagReadNoContent))
        return true;
    ReadBookmarks();
    ReadFontTable();
    if (m_w97)
        ReadLists();
    ReadProperties();
    ReadStyleSheet();

    m_progress = !FileServices().BatchConversion();
    if (m_progress)
        DocShellServices().StartProgress(m_ccpText + m_ccpFtn + m_ccpHdd + m_ccpEdn);
    if (!m_c.CurrentPar)
        m_c.CurrentPar = m_doc.Paragraphs.back().get();
    SetCodePageRunSplitting(true);
    struct TSplitting {
        ~TSplitting() { SetCodePageRunSplitting(false); }
    } splitting;
    ReadText();
    return true;
}

} // namespace

bool ReadWordDoc(TDocReadContext& c) {
    bool ok = false;
    bool messageShown = false;
    // What is wrong with the file, for the message; empty lets the message
    // look at the compound file itself.
    std::string reason;
    try {
        TWordReader reader(c);
        ok = reader.Read();
        messageShown = !ok;
    } catch (const EDocumentTooLarge&) {
        throw;
    } catch (const EAbort&) {
        return false;
    } catch (const EWordFormat& e) {
        reason = e.what();
    } catch (const std::exception&) {
        ok = false;
    }
    if (!ok && !messageShown)
        ShowReadFailure(c, reason);
    CloseOpenFields(c);
    return ok;
}
