#pragma once

#include "document/AutoLists.h"
#include "document/DocObjects.h"
#include "document/TabManager.h"
#include "files/RtfTokenizer.h"
#include "foundation/drawing/Colors.h"
#include "foundation/text/Formats.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

class TDoc;
class TPar;
class TSection;
class TStyle;
class TStyleList;
class TField;
struct TDocReadContext;

// What the RTF reader needs of one opening operation: the bytes, the
// paragraph being filled and what the reader reports back.
struct TRtfReadContext {
    TDoc* Doc = nullptr;
    int32_t Format = 0;        // 0 RTF, 4 the RTF body of an encrypted document
    bool FileSource = false;   // failures show the error box only for files
    std::string FileName;
    uint8_t* Buffer = nullptr; // the reader lower-cases words and decodes escapes in place
    int32_t BufferLength = 0;
    int32_t Position = 0;
    // Refills the buffer (a file source); empty for a memory block.
    std::function<void()> ReadNextChunk;
    std::function<void()> ReportLoadingProgress;
    TPar* CurrentPar = nullptr;
    TStyleList* ReaderStyles = nullptr;
    TTabTable ReaderTabs;
    int32_t CaretPar = 0;
    int32_t CaretOffset = 0;
    int32_t OriginalFormat = static_cast<int32_t>(0x80000000u);
    bool HasListTable = false;
    bool KeepStyleFormats = true;
    // Set only by the program's own loads (the clip store, a restored safe
    // copy): the words that change how the program treats the document are
    // honoured then and ignored in any other file.
    bool TrustPrivateWords = false;
    // Settings the document record has no field for yet; the open driver
    // takes them from here.
    uint8_t DefaultWidowControl = 0;
    // The open driver's context; ReadRtf makes a private one when null.
    TDocReadContext* Services = nullptr;
};

// One font of the file's font table.
// A font table entry that no text has used yet has no font manager entry:
// a table may name thousands of fonts, and each costs a look-up of the
// installed faces.
constexpr int32_t kFontNotLookedUp = -1;

struct TDocFontInfo {
    int32_t Number = 0;    // in the file
    int32_t FontIndex = 0; // font manager entry, or kFontNotLookedUp
    std::string Name;
    int32_t Charset = 0;
};

// Rows are not kept as tables; a row only counts its cells.
struct TTableRow {
    int32_t CellCount = 0;
};

// Reader flags.
enum TRtfReaderFlag : uint32_t {
    kRtfMacText = 0x1,
    kRtfInStylesheet = 0x2,
    kRtfEndnoteNote = 0x4,
    kRtfInHeaderFooter = 0x8,
    kRtfSkipText = 0x10,
    kRtfInTocField = 0x20,
    kRtfInFieldInstruction = 0x40,
    kRtfInListPicture = 0x80,
    kRtfInObject = 0x100,
    kRtfInListOverride = 0x200,
    kRtfOverrideStartAt = 0x400,
};

// Groups nested deeper than this are skipped, so that no input makes the
// reader recurse without bound.
constexpr int32_t kMaxRtfGroupDepth = 200;

// Lengths from a file are held to what a page can hold, so that no later
// sum or scaling of them (the writer's twips to hundredths of a millimetre)
// overflows.
constexpr int32_t kMaxRtfLength = 31680;
inline int32_t RtfPositiveLength(int32_t n) { return n < 0 ? 0 : n > kMaxRtfLength ? kMaxRtfLength : n; }
inline int32_t RtfLength(int32_t n) { return n < -kMaxRtfLength ? -kMaxRtfLength : n > kMaxRtfLength ? kMaxRtfLength : n; }
// A raised or lowered text in points, and the kerning threshold in half-points.
constexpr int32_t kMaxRtfVerticalOffset = 1584;
constexpr int32_t kMaxRtfKerning = 2000;

struct TRtfSavedState {
    TCharFormat CharFormat;
    TParFormat ParFormat;
    int32_t UnicodeSkip = 1;
    bool SkipText = false;
};

struct TRtfDate {
    int32_t Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0;
};

struct TRtfReaderState {
    TRtfReaderState(TRtfReadContext& context, TDoc& doc) : Context(context), Doc(doc) {}

    TRtfReadContext& Context;
    TDoc& Doc;
    TCharFormat CharFormat{};
    int32_t UnicodeSkip = 1;
    uint32_t Flags = 0;
    std::vector<TRtfSavedState> States;
    TRtfToken Token;
    std::vector<TDocFontInfo> Fonts; // sorted by number
    std::vector<TColor> Colors;
    std::unique_ptr<TTableRow> TableRow;
    int32_t ColumnIndex = 0;
    TRtfDate Date;
    int32_t FileVersion = 0;
    TStyle* CurrentStyle = nullptr;
    TField* CurrentField = nullptr;
    TDocPicture* CurrentPicture = nullptr;
    TDocOLEObject* CurrentObject = nullptr;
    // Object kind and display size until the object itself is made.
    int32_t ObjectKind = 0;
    int32_t ObjectWidth = 0;
    int32_t ObjectHeight = 0;
    // List-table values for the list readers.
    int32_t ListId = 0;
    int32_t ListSimple = 0;
    bool ListHybrid = false;
    int32_t LevelStartAt = 1;
    int32_t OverrideNumber = 0;
    // The number as the file wrote it: some writers count overrides from 0,
    // and their paragraphs' \ls words name the same numbers.
    int32_t OverrideNumberWritten = 0;
    int32_t PendingTabKind = 0;
    int32_t PendingTabLeader = 0;
    // The document's sections in order; section words act on the last.
    std::vector<TSection*> Sections;
    // The paragraph list being filled; destinations swap in their own.
    std::vector<std::unique_ptr<TPar>>* Pars = nullptr;
    int32_t GroupDepth = 0;
    // Stream and plain-text sizes of the paragraph finished last.
    int32_t StreamSizeHint = 0;
    int32_t TextSizeHint = 0;
    // The file's own lists; list overrides copy them into the document.
    std::vector<std::unique_ptr<TAutoList>> FileLists;
    int32_t FileLevelsRead = 0;
    std::array<TListLevel, kListLevelCount> OverrideLevels;
    int32_t OverrideListId = 0;
    int32_t LevelIndex = 0;
    TListLevel* CurrentLevel = nullptr;
    std::vector<TObjectHandle> ListPictures;
    bool ListPicturesRead = false;
    // Old-style numbering being read.
    TListLevel* PnLevel = nullptr;
    TParFormat* PnTarget = nullptr;
    std::string PnTextBefore, PnTextAfter;
    // Picture data being read.
    int32_t PictureDataKind = -1; // kImage..., -1 none
    int32_t PictureMapMode = 0;
    std::vector<uint8_t> HexData;
    std::vector<uint8_t> JpegData;

    // Indexes kept beside the tables, so that a lookup costs no scan of a
    // table that a file can make large.
    // Font number -> the first and the last position in Fonts with it.
    std::map<int32_t, std::pair<size_t, size_t>> FontNumbers;
    // Folded key names of the style sheet being read.
    std::unordered_map<std::u16string, int32_t> StyleKeys;
    // The file's style number -> the last style with it, for the style list StyleIdsOf
    // with StyleIdsCount styles; rebuilt when either differs.
    std::unordered_map<int32_t, int32_t> StyleIds;
    const TStyleList* StyleIdsOf = nullptr;
    int32_t StyleIdsCount = -1;
    int32_t StyleSheetsRead = 0;
    int32_t StyleIdsSheet = -1;
    // File list identifier -> the last position in FileLists of a list read whole;
    // OpenFileLists holds those still being read.
    std::unordered_map<int32_t, size_t> FileListsById;
    std::vector<size_t> OpenFileLists;
    // Document lists by identifier and by source list index (the highest
    // handle of each), caught up to ListsIndexedTo on each lookup.
    std::unordered_map<int32_t, TAutoListHandle> ListsByIdentifier;
    std::unordered_map<int32_t, TAutoListHandle> ListsBySource;
    TAutoListHandle ListsIndexedTo = 1;
    // Bookmark names of the document, caught up to BookmarksIndexedTo, and
    // the open bookmarks by name.
    std::unordered_set<std::string> BookmarkNames;
    TObjectHandle BookmarksIndexedTo = 1;
    std::unordered_map<std::string, TObjectHandle> OpenBookmarks;
    // Each open mark's place in the open driver's list of open marks.
    std::unordered_map<TObjectHandle, size_t> OpenFieldPlaces;
    // The field whose instruction was read last, with its handle.
    TObjectHandle CurrentFieldHandle = 0;
    // The last character item of a paragraph, scanned up to ScannedTo: a
    // later scan goes on from there. Whatever changes the stream before
    // ScannedTo updates or forgets it.
    struct TLastCharacterScan {
        const TPar* Par = nullptr;
        int32_t ScannedTo = 0;
        bool Found = false;
        bool TextAfter = false;
        int32_t Offset = 0;
        uint8_t Kind = 0;
        uint32_t Value = 0;
    } LastCharacter;

    bool SkipText() const { return (Flags & kRtfSkipText) != 0; }
    const uint8_t* Here() const { return Context.Buffer + Context.Position; }
    const uint8_t* End() const { return Context.Buffer + Context.BufferLength; }
    int32_t Left() const { return Context.BufferLength - Context.Position; }
};

// A control word cut out of the buffer and copied (a refill may move the
// bytes it came from).
struct TRtfWordCopy {
    std::array<uint8_t, kMaxRtfTokenLength> Bytes{};
    TRtfToken Token;
    int32_t Word = -1;
};
// At a backslash that starts a control word: copies it and steps behind it.
// "\binN" data are stepped over too (Word is then -1). False for any other byte.
bool TakeControlWord(TRtfReaderState& state, TRtfWordCopy& out);
// Steps n bytes and refills the buffer when a file is read.
void StepRtf(TRtfReaderState& state, int32_t n);
// Steps over one text byte, or the two bytes of a control symbol ("\~",
// "\'"); what follows a control symbol is text.
inline void StepRtfByte(TRtfReaderState& state) { StepRtf(state, *state.Here() == '\\' ? 2 : 1); }

// Reads a group's body up to and including its "}". onWord(copy) gets each
// control word, taken whole (Word is -1 for a word the reader does not know
// and for "\binN", whose data are stepped over); onGroup(state) each nested
// "{", which it must read or skip whole; onText(byte) each other byte (a
// backslash there starts a control symbol), which it must step over.
template <typename OnWord, typename OnGroup, typename OnText>
void ReadRtfGroupWords(TRtfReaderState& state, OnWord onWord, OnGroup onGroup, OnText onText) {
    while (state.Left() > 0) {
        const uint8_t b = *state.Here();
        if (b == '}') {
            StepRtf(state, 1);
            return;
        }
        if (b == '{') {
            onGroup(state);
            continue;
        }
        if (b == '\\') {
            TRtfWordCopy copy;
            if (TakeControlWord(state, copy)) {
                onWord(copy);
                continue;
            }
        }
        onText(b);
    }
}

// The same with text and control symbols stepped over.
template <typename OnWord, typename OnGroup>
void ReadRtfGroupWords(TRtfReaderState& state, OnWord onWord, OnGroup onGroup) {
    ReadRtfGroupWords(state, onWord, onGroup, [&state](uint8_t) { StepRtfByte(state); });
}

// Steps over a group's body up to and including its "}" byte by byte,
// without taking its words; onGroup(state) gets each nested "{", which it
// must read or skip whole.
template <typename OnGroup>
void PassRtfGroup(TRtfReaderState& state, OnGroup onGroup) {
    while (state.Left() > 0) {
        const uint8_t b = *state.Here();
        if (b == '}') {
            StepRtf(state, 1);
            return;
        }
        if (b == '{')
            onGroup(state);
        else
            StepRtfByte(state);
    }
}

// What the reader adds to the document model counts against the opening's
// memory budget; past it EDocumentTooLarge ends the reading.
void ChargeRtfParagraph(TRtfReaderState& state, const TPar& par);
void ChargeRtfModel(TRtfReaderState& state, int64_t bytes);
// The current paragraph is complete: its buffers give back their spare room
// (a loaded document holds no growth slack) and it is charged.
void FinishRtfParagraph(TRtfReaderState& state);
// A new paragraph's buffers get room for about what the last one took, so
// that filling them costs one allocation each.
void ReserveRtfParagraph(TRtfReaderState& state, TPar& par);

// The destination readers of the tables and of the document content.
void InstallRtfTableReaders();
void InstallRtfContentReaders();
// The services of the open driver that the destination readers share; the
// current paragraph is brought up to date first.
TDocReadContext& RtfServices(TRtfReaderState& state);

// Reads the RTF document of the context into its document; false after an
// error, which a file source reports with "Error opening document \"%s\".".
bool ReadRtf(TRtfReadContext& context);

// The reader of the open driver: format 0 and the body of format 4.
bool ReadRtf(TDocReadContext& context);

// Fills a freshly made document from an RTF block in memory (the bytes are
// copied: the reader works in place).
bool ReadRtfFromMemory(TDoc& doc, const void* data, size_t length, bool trustPrivateWords = false);

// The destination readers of the tables, fields, notes, headers, pictures
// and objects install themselves here. A handler is called with Position
// behind the destination's control word and reads up to and including the
// group's "}". A destination without a handler is skipped.
using TRtfDestinationHandler = std::function<void(TRtfReaderState& state, int32_t word)>;
std::array<TRtfDestinationHandler, kRtfWordCount>& RtfDestinationHandlers();
bool IsRtfDestinationWord(int32_t word);

// The group, text and state routines the destination readers build on.
void ReadRtfGroup(bool push, TRtfReaderState& state);
void ReadRtfDestination(int32_t word, int32_t tokenLength, TRtfReaderState& state);
int32_t FindDestinationWord(TRtfReaderState& state);
void SkipRtfGroup(TRtfReaderState& state);
// Reads a group's body (text, words, groups) up to and including its "}".
void ReadRtfGroupBody(TRtfReaderState& state);
// Exactly one of narrow and wide is given; terminator < 0 for none.
void ReadRtfText(std::string* narrow, std::u16string* wide, int32_t terminator, TRtfReaderState& state);
void ReadRtfTextGroup(std::string* narrow, std::u16string* wide, TRtfReaderState& state);
void ReadNestedDestination(TRtfReaderState& state);
void ApplyRtfControlWord(const TRtfToken& token, int32_t word, TCharFormat& charFormat,
                         TParFormat& parFormat, TRtfReaderState& state);
void PushRtfState(TRtfReaderState& state);
void PopRtfState(TRtfReaderState& state);
void ApplyPlain(TCharFormat& charFormat, TRtfReaderState& state);
uint8_t ReadUnicodeChar(const TRtfToken& token, uint32_t& codePage, char16_t& c, TRtfReaderState& state);
bool AppendSpecialByte(uint8_t byte, TRtfReaderState& state);

// Appending to the current paragraph: text to stream and plain text, an
// attribute item to the stream only, a character item to both.
void AppendRtfText(const uint8_t* bytes, int32_t count, TRtfReaderState& state);
void AppendAttributeItem(int slot, int32_t value, TRtfReaderState& state);
void AppendCharacterItem(uint8_t kind, uint32_t value, uint8_t plainByte, TRtfReaderState& state);
// A 16-bit character: a special character where the document has one for it.
void AppendRtfWideChar(char16_t c, TRtfReaderState& state);
// Ends the current paragraph and starts the next one.
void EndRtfParagraph(TRtfReaderState& state);
// The interned tab stops collected so far go into the current paragraph.
void FlushReaderTabs(TRtfReaderState& state);
// The tables' lookups, each through its index. A font number names the
// first font read with it (an unknown one the font of the lowest number);
// a built-in id the last style with it (0 when none); a source list index
// the last document list that names it.
void AddRtfFont(TRtfReaderState& state, TDocFontInfo font);
// The font manager entry of the table's font number (of the lowest number
// when the table has no such number), looked up on first use.
int32_t RtfFontOfNumber(TRtfReaderState& state, int32_t number);
// The style that the file's style sheet numbered number; 0 (Normal) when none.
int32_t RtfStyleOfSourceNumber(TRtfReaderState& state, int32_t number);
TAutoListHandle RtfListOfSource(TRtfReaderState& state, int32_t alias);
// Brings the indexes of the document's lists up to its last list.
void IndexDocumentLists(TRtfReaderState& state);

// The code page of the font in the current character format.
uint32_t CurrentFontCodePage(const TRtfReaderState& state);
