#pragma once

// The state one Word binary writing shares between the entry, the text,
// the style and the story writers, and the routines each offers the others.

#include "document/Line.h"
#include "document/ObjectTable.h"
#include "document/TextPos.h"
#include "formats/msword/WinWord.h"
#include "foundation/text/Formats.h"

#include <array>
#include <map>
#include <cstdint>
#include <string>
#include <vector>

class TDoc;
class TDocObject;
class TSection;
struct TDocWriteContext;

using TWordSprms = std::vector<uint8_t>;

// A stream of the compound file, built in memory: the whole file is handed
// to the output in one piece once every stream is complete.
class TWordStream {
public:
    uint32_t Size() const { return static_cast<uint32_t>(m_bytes.size()); }
    uint32_t Position() const { return m_position; }
    // Seeking past the end pads with zeros, as a sparse file reads.
    void Seek(uint32_t position);
    void Write(const void* bytes, size_t count);
    void Write(const std::vector<uint8_t>& bytes) { Write(bytes.data(), bytes.size()); }
    void WriteU16(uint32_t value);
    void WriteU32(uint32_t value);
    // Seeks the end, padded to a multiple.
    void SeekEndAligned(uint32_t multiple);
    const std::vector<uint8_t>& Bytes() const { return m_bytes; }
    std::vector<uint8_t> Take() { return std::move(m_bytes); }
    bool Created = false;

private:
    std::vector<uint8_t> m_bytes;
    uint32_t m_position = 0;
};

constexpr uint16_t kFibOffsetFlags = 0x0A;

// The stories in the order their text follows the main text.
enum TWordStory : int { kWordMain = 0, kWordHeaders = 1, kWordFootnotes = 2, kWordEndnotes = 3 };

struct TWordOpenMark {
    TObjectHandle Handle = kNoObject;
    uint8_t Kind = 0;
    int32_t Bookmark = -1; // index in the bookmark list
    TCharFormat FieldFormat{};
};

struct TWordBookmark {
    std::u16string Name;
    uint32_t StartCp = 0;
    int32_t EndIndex = -1; // ibkl once ended
};

struct TWordNotes {
    std::vector<uint32_t> RefCps;
    std::vector<uint16_t> Frds;
    std::vector<TObjectHandle> Texts; // note-text fields
    std::vector<uint32_t> TextCps;
};

struct TWordFields {
    std::vector<uint32_t> Cps;
    std::vector<uint16_t> Flds;
};

struct WordWriteState {
    WordWriteState(TDocWriteContext& context, TDoc& doc);

    TDocWriteContext& Context;
    TDoc& Doc;
    TFragment Range;

    TWordStream WordDocument;
    TWordStream Table;
    TWordStream Data;
    std::vector<uint8_t> Fib = NewWordFib();
    void SetFib16(uint32_t offset, uint32_t value) { PutWord16(Fib, offset, value); }
    void SetFib32(uint32_t offset, uint32_t value) { PutWord32(Fib, offset, value); }
    void SetFibPair(uint32_t offset, uint32_t fc, uint32_t lcb) {
        SetFib32(offset, fc);
        SetFib32(offset + kWordLcb, lcb);
    }

    // Text: 16-bit or 8-bit characters, chosen once.
    bool Wide = false;
    uint32_t CodePage = 1252;
    uint32_t FcMin = kWordFibSize;
    uint32_t FcMac = kWordFibSize;
    uint32_t Cp() const { return (FcMac - FcMin) / (Wide ? 2 : 1); }

    // The CHPX run being written and the group's comparison base.
    uint32_t RunStartFc = kWordFibSize;
    TCharFormat LastFormat{};
    TCharFormat GroupChar{};
    int32_t GroupStyle = 0;
    // Where the next paragraph run starts.
    uint32_t PapStartFc = kWordFibSize;
    std::vector<TWordFkpRun> Chpx;
    std::vector<TWordFkpRun> Papx;

    // The CP after each section break with the section it ends.
    std::vector<std::pair<uint32_t, const TSection*>> Sections;
    std::array<TWordNotes, 2> Notes; // footnotes, endnotes
    std::vector<uint32_t> HeaderCps;
    std::vector<TWordBookmark> Bookmarks;
    std::vector<uint32_t> BookmarkEndCps;
    std::vector<TWordOpenMark> OpenMarks;
    std::array<TWordFields, 4> Fields; // by TWordStory
    int Story = kWordMain;
    uint32_t StoryBase = 0;
    bool NoteReference = false;
    bool EndnoteReference = false;
    uint32_t CcpText = 0, CcpFtn = 0, CcpHdd = 0, CcpEdn = 0;

    // Huge PAPX blocks stored in "Data": their sprms and offsets.
    std::vector<std::pair<TWordSprms, uint32_t>> HugePapx;

    // Styles: the written istd of each style, and the effective formats
    // that runs and paragraphs are compared with.
    std::vector<int32_t> Istds;
    std::vector<TCharFormat> StyleChars;
    std::vector<TParFormat> StylePars;
    int32_t AddedStylesFrom = -1;
    int32_t FootnoteRefIstd = 11;
    int32_t EndnoteRefIstd = 12;

    std::vector<TDocObject*> PictureBullets;
    // The picture-bullet index of each (list handle, level) that has one.
    std::map<std::pair<int32_t, int32_t>, int32_t> BulletIndexes;
    // The two bookmarks the writer adds for itself, written at the end of
    // the saving range: their paragraph and character offset.
    std::string CaretBookmark;
    int32_t SpecialPar = -1;
    int32_t SpecialOffset = 0;
    bool SpecialsWritten = false;
};

// --- Text and runs (WordWriteText.cpp) ---
// A sprm with its operand of one, two or four bytes.
void PutSprm8(TWordSprms& grpprl, uint16_t sprm, uint32_t value);
void PutSprm16(TWordSprms& grpprl, uint16_t sprm, uint32_t value);
void PutSprm32(TWordSprms& grpprl, uint16_t sprm, uint32_t value);
bool NeedsWordUnicodeText(TDoc& doc);
void WriteWordText(WordWriteState& s);
uint32_t WriteWordRange(const TFragment& range, WordWriteState& s);
void WriteWordParagraphMark(int32_t par, WordWriteState& s);
void WriteWordCharSprms(const TCharFormat& format, TWordSprms& grpprl, WordWriteState& s);
// Style definition: the style whose ancestors' tabs are replaced; -1 for a
// paragraph, whose group style's tabs are the base.
void WriteWordParSprms(const TParFormat& format, TWordSprms& grpprl, bool styleDefinition, int32_t style,
                       WordWriteState& s, const std::vector<uint32_t>* ownTabs = nullptr);
void CloseWordCharRun(WordWriteState& s, const TWordSprms* extra = nullptr);
void AppendWordChar(char16_t c, WordWriteState& s);
void AppendWordBytes(const uint8_t* bytes, size_t count, uint32_t codePage, WordWriteState& s);
// One character as a run of its own, with sprmCFSpec and any extra sprms.
void WriteWordSpecialChar(char16_t c, WordWriteState& s, const TWordSprms& extra = {});
void WriteWordClx(WordWriteState& s);
const TCharFormat& WordStyleChars(const WordWriteState& s, int32_t style);
const TParFormat& WordStylePars(const WordWriteState& s, int32_t style);
int32_t WordIstdOf(const WordWriteState& s, int32_t style);

// --- Styles and lists (WordWriteStyles.cpp) ---
void PrepareWordStyles(WordWriteState& s);
void RemoveWordStyles(WordWriteState& s);
void PrepareWordPictureBullets(WordWriteState& s);
void WriteWordStyleSheet(WordWriteState& s);
void WriteWordLists(WordWriteState& s);
int32_t WordStyleByIstd(const WordWriteState& s, int32_t istd);

// --- Stories, marks and pictures (WordWriteStories.cpp) ---
void WriteWordMark(bool start, TObjectHandle handle, const TCharFormat& resultFormat, WordWriteState& s);
void EndOpenWordMarks(size_t base, WordWriteState& s);
void WriteWordPicture(TDocObject& picture, bool bullet, WordWriteState& s);
void WriteWordNotes(bool endnotes, WordWriteState& s);
void WriteWordHeaders(WordWriteState& s);
void WriteWordSections(WordWriteState& s);
void WriteWordNoteTables(WordWriteState& s);
void WriteWordBookmarkTables(WordWriteState& s);
void WriteWordFieldTables(WordWriteState& s);
void AddWordSpecialBookmarks(WordWriteState& s);
// Writes the special bookmarks and the picture bullets at the current place.
void WriteWordSpecialBookmarks(WordWriteState& s);
