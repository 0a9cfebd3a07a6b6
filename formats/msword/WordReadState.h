#pragma once

// The state of one reading of an MS Word binary file, shared by the steps
// of the reader: the file's layout and settings, the styles and lists, the
// property engine, the text, the stories and the fields.

#include "document/AutoLists.h"
#include "document/Document.h"
#include "document/ObjectTable.h"
#include "document/Paragraph.h"
#include "document/Sections.h"
#include "document/Styles.h"
#include "document/TabManager.h"
#include "files/OpenDriver.h"
#include "formats/ReaderText.h"
#include "formats/msword/WinWord.h"
#include "foundation/base/CompoundFile.h"
#include "foundation/text/Formats.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TDocObject;
class TField;

constexpr int32_t kU = kUndefinedAttr;
constexpr int32_t kNoEvent = 0x1FFFFFFF;
// Instruction texts kept per nesting depth; deeper fields are only counted.
constexpr size_t kFieldDepths = 17;
constexpr uint32_t kAutoColor = 0xFF000000u;

constexpr uint32_t kColorIndex[17] = {kAutoColor, 0x000000, 0xFF0000, 0xFFFF00, 0x00FF00, 0xFF00FF,
                                      0x0000FF,   0x00FFFF, 0xFFFFFF, 0x800000, 0x808000, 0x008000,
                                      0x800080,   0x000080, 0x008080, 0x808080, 0xC0C0C0};

// Operand sizes of the Word 6/95 sprms by opcode; kVar means the size byte
// follows.
constexpr uint8_t kVar = 255;
const std::array<uint8_t, 256>& Word6SprmSizes();
// A Word 6/95 opcode to the Word 97-2003 one for the sprms the engine reads;
// 0 for the rest.
uint16_t Word6ToWord97(uint8_t op);

// --- Working records ---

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

class TWordReader : private TReaderText {
public:
    explicit TWordReader(TDocReadContext& c) : TReaderText(c), m_doc(*c.Doc) {
        // Until a disk page says otherwise a run has no properties of its own.
        m_runPar.Reset();
        m_runChar.Reset();
        ResetCharFormat(m_styleChar);
    }
    // False with the message shown.
    bool Read();

private:
    // --- Streams and the FIB (WordReader.cpp) ---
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

    // --- Settings (WordReader.cpp), styles and lists (WordReadStyles.cpp) ---
    void ReadDop();
    void ReadBookmarks();
    void ReadFontTable();
    void ReadProperties();
    void ReadStyleSheet();
    void ReadLists();
    size_t ReadLevel(const TWordBytes& b, size_t at, TListLevel& level, uint8_t unused, uint8_t* what = nullptr);

    // --- Property engine (WordReadProps.cpp; sprms in WordReadSprms.cpp) ---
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

    // --- Text (WordReadText.cpp; sections in WordReadStories.cpp) ---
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

    // --- Marks, notes (WordReadStories.cpp), fields (WordReadFields.cpp) ---
    void LoadMarkTables(const TStoryInfo& story);
    int32_t NextEvent(int32_t from) const;
    void HandleEvents(int32_t cp);
    void HandleNoteText(int kind, size_t j);
    void HandleHeaderBoundary(int32_t cp);
    void PrepareHeaderTable();
    void HandleSpecial(uint16_t ch, int32_t cp, bool wide);
    void FieldBegin(int32_t cp, const uint8_t* rest, size_t restCount, size_t& skip);
    void FieldSeparator();
    void FieldEnd(int32_t cp);
    void AppendPicture(TDocObject* picture);
    bool EnclosingInInstruction() const;
    int32_t FieldType(int32_t cp) const;

    // --- Paragraph helpers (WordReadText.cpp) ---
    TPar* Previous() {
        const int32_t index = Current().Index;
        return index > 0 ? m_doc.Paragraphs[static_cast<size_t>(index - 1)].get() : nullptr;
    }
    bool Restricted() const { return m_doc.Flag(kFlagInsertHeaderFooter); }
    void AppendEndItem(TObjectHandle mark, bool here);
    void NewParagraph();

    TDoc& m_doc;
    TCompoundReader m_storage;
    // The WordDocument stream is read where it is needed: its text a window
    // at a time, its property pages one at a time. Only a Word 6/95 file,
    // whose tables live in it, has it held whole in m_main.
    TCompoundStream m_mainStream;
    std::vector<uint8_t> m_main, m_table, m_data, m_fibCopy;
    std::vector<uint8_t> m_mainScratch;
    std::u16string m_wideWindow;
    std::string m_byteWindow;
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
