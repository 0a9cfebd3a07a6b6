#pragma once

#include "document/Line.h"
#include "document/ParStream.h"
#include "document/SpellingMarks.h"
#include "foundation/base/Memory.h"
#include "foundation/text/Formats.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

class TDoc;
class TPar;

// What the paragraph code needs to know of a field.
enum TFieldKind : int32_t {
    kFieldOrdinary = 0,
    kFieldBookmark = 1,
    kFieldNote = 2,
    kFieldNoteReference = 3,
    kFieldNoteMark = 4,
};
constexpr int32_t kFieldTypeSymbol = 57;

struct TFieldInfo {
    int32_t Kind = kFieldOrdinary;
    int32_t Type = 0;           // field type number of an ordinary field
    bool AutoNumbered = false;  // a note reference that takes its section's numbering
};

// Follow codes of a list level: what stands between the number and the text.
enum TListFollow : int32_t { kFollowTab = 0, kFollowSpace = 1, kFollowNothing = 2 };

struct TListLevelInfo {
    bool Numbered = false; // false for a bullet
    int32_t Follow = kFollowNothing;
};

// What a paragraph asks of the language tools. The language tools install
// theirs when they start; the defaults are the answers of an engine without
// them. Fonts, fields, notes, lists and the sentence finder are asked
// directly.
struct TParServices {
    std::function<int32_t()> ActiveSpellChecker;
    std::function<int32_t()> SpellCheckerCount;
    std::function<bool(uint8_t c, int32_t language)> IsApostropheChar;
    std::function<bool(int32_t language)> IsElisionLanguage;
    std::function<bool(int32_t language, const std::string& word)> CheckWord;
    std::function<std::string(const std::string& word)> NormalizeApostrophes;
    // Whether the word is a number followed by an ending such as an ordinal's.
    std::function<bool(int32_t language, const std::string& word)> SplitOrdinal;
    std::function<std::string(int32_t language, const std::string& word)> WordBaseForm;
};

// How many plain texts paragraphs have made from their streams so far, by
// an edit or when read after they gave theirs up: what the idle upkeep
// weighs before it walks the document to release them again.
uint64_t PlainTextsMadeSoFar();

// The installed services; ResetParServices puts the defaults back.
TParServices& ParServices();
void ResetParServices();

// A paragraph's content handed over by DetachContent, so that an undo step can
// swap the whole content of a paragraph.
struct TParContent {
    TLineList Lines;
    TMemory Stream;
    TMemory PlainText;
    uint8_t Flags = 0;
};

// What the language scan found in a paragraph with one installed checker: the
// errors, and the fingerprint of what they were counted from (0 while none is
// kept).
struct TScanVerdict {
    int32_t Errors = 0;
    int32_t Fingerprint = 0;
};

// A word or phrase of the paragraph for the overused-words checker.
struct TWordEntry {
    int32_t ParIndex = 0;
    int32_t Start = 0; // first character
    int32_t End = 0;   // behind the last character
    bool IsNumber = false;
    bool IsPhrase = false;
};
constexpr int32_t kWordEntrySize = 16;

// Entries sorted by text, then by start; each refers to a 16-byte record in
// the entry buffer: paragraph index, start, end (32 bits each), is-number,
// is-phrase, two spare bytes.
class TWordList {
public:
    TWordList() = default;
    TWordList(const TWordList&) = delete;
    TWordList& operator=(const TWordList&) = delete;

    int32_t Count() const { return static_cast<int32_t>(m_entries.size()); }
    const std::string& Text(int32_t index) const { return m_entries[index].first; }
    int32_t RecordOffset(int32_t index) const { return m_entries[index].second; }
    TWordEntry Entry(int32_t index) const;
    // The same texts kept sorted for lookups.
    const std::vector<std::string>& Sorted() const { return m_sorted; }
    const TMemory& Records() const { return m_records; }

    void Clear();
    // Appends unsorted; the paragraph sorts when its list is complete.
    void Add(std::string text, const TWordEntry& entry);

private:
    friend class TPar;

    std::vector<std::pair<std::string, int32_t>> m_entries;
    std::vector<std::string> m_sorted;
    TMemory m_records;
};

// One sentence as the word list walks it: its words in text order (an empty
// text keeps the place of a link or "&", the entry its offsets) and the
// separator texts around them: Separators[i] stands before word i, the last
// one after the last word.
struct TSentenceWords {
    std::vector<TWordEntry> Words;
    std::vector<std::string> Texts;
    std::vector<std::string> Separators;
};

class TPar {
public:
    static constexpr uint8_t kLinesValid = 1;
    static constexpr uint8_t kNormalized = 2;
    // Text in a symbol-set font, 16-bit characters or SYMBOL fields.
    static constexpr uint8_t kHasSymbols = 8;
    static constexpr uint8_t kWideTextValid = 16;
    static constexpr uint8_t kWordListValid = 32;
    static constexpr uint8_t kHasVerticalOffset = 64;

    // The caller fills the stream and sets the format.
    explicit TPar(TDoc* document);
    ~TPar();
    TPar(const TPar&) = delete;
    TPar& operator=(const TPar&) = delete;

    // Ordered to leave as little padding as can be: a document holds one of
    // these for each of its paragraphs.
    TDoc* Document;
    TLineList Lines;
    int32_t Index = 0;
    // Of a list marker paragraph: how far a centred or right-aligned marker
    // sits left of the number position (in layout units; 0 for a
    // left-aligned or empty marker), and the alignment of its list level.
    int32_t MarkerShift = 0;
    TParFormat Format{};
    int32_t EffectiveSpaceBefore = 0;
    int32_t EffectiveSpaceAfter = 0;
    TMemory Stream;
    // The list number text as 16-bit character items; null when unnumbered.
    std::unique_ptr<TPar> ListMarker;
    uint8_t Flags = 0;
    uint8_t MarkerAlignment = 0;

private:
    // The character count while the plain text is released, -1 while it is
    // held. Here, where the record has room for it.
    mutable int32_t m_releasedChars = -1;
    // One byte per character, made from the stream.
    mutable TMemory m_plainText;

public:
    // The plain text, made again from the stream when the paragraph gave it
    // up. Only the idle upkeep releases it, never during an operation, so a
    // reference taken by a reader stays valid for the operation. Paragraphs
    // are read on the main thread only: making the text is not guarded.
    const TMemory& PlainText() const {
        // Read for every character that lines are broken at: the held text
        // is the path to keep short.
        if (m_releasedChars >= 0) [[unlikely]]
            MakePlainText();
        return m_plainText;
    }
    // For what fills or changes the plain text itself: a reader appending it
    // beside the stream, drawing that shows other characters for a moment.
    // Taken before the stream changes: a released text is made from the
    // stream as it is then.
    TMemory& MutablePlainText() {
        PlainText();
        return m_plainText;
    }
    int32_t CharCount() const { return m_releasedChars >= 0 ? m_releasedChars : m_plainText.Size(); }
    bool PlainTextReleased() const { return m_releasedChars >= 0; }
    // Gives the plain text's memory back while it is exactly what the stream
    // makes, so that reading it again gives the same bytes; false when it is
    // not, or was released already.
    bool ReleasePlainText();

    // The word count's figures of the whole paragraph, kept so that a count
    // after an edit reads only the paragraphs that changed. Key names the
    // rules they were counted under (0: not counted); whatever changes the
    // stream or the plain text sets it back to 0.
    struct TTextCounts {
        uint64_t Key = 0;
        int32_t Words = 0;
        int32_t CharsWithoutSpaces = 0;
        int32_t CharsWithSpaces = 0;
    };
    TTextCounts TextCounts;

    // Replaces the stream, or tells the paragraph that its stream was changed
    // in place: rebuilds the plain text and drops what depended on the old
    // stream (normalised state, UTF-16 copy, word list).
    void SetStream(const void* bytes, int32_t length);
    void StreamChanged();
    // The same for a stream filled together with its plain text (a reader
    // that appends both): only what depended on the old stream is dropped.
    void StreamFilled();
    // Puts stream bytes in at the stream offset of the character. Plain
    // characters (no item among them, or only items that repeat the format
    // in force there, which are left out) put into a normalised stream leave
    // it normalised, and their plain text goes in beside them: a key typed
    // into a paragraph pages long is not paid for by the whole paragraph.
    void InsertStreamBytes(int32_t streamOffset, int32_t charIndex, const TMemory& bytes);
    // Gives the room beyond the bytes in use of stream and plain text back,
    // for a paragraph that is filled once and then mostly read: a reader's
    // buffers grow by doubling and would keep up to half their room unused.
    void ShrinkBuffers();
    // The same for a reader about to fill the next paragraph, which is given
    // the grown blocks to fill in turn (see TMemory::ShrinkToFitPassingBlock).
    void ShrinkBuffersLeavingRoomTo(TPar& next);

    // Drops repeated and overridden attribute items and those after the end
    // character, and orders the range marks; also removes damaged items (see
    // ParStream.h). Nothing happens while the stream is marked normalised.
    void Normalize();
    // Normalises, then builds the UTF-16 copy unless it is valid.
    void BuildWideText();
    // The copy's units; null before BuildWideText.
    const TMemory* WideText() const;
    char16_t WideChar(int32_t index) const;

    // The offset of the character (clamped to the paragraph), behind the
    // zero-width items before it.
    int32_t StreamOffsetOfChar(int32_t charIndex) const;
    // False when the paragraph surely holds no range-start or range-end item
    // (fields, bookmarks, notes): known without a walk for a long paragraph.
    bool MayHaveRangeMarks() const;
    // The same offset, with every attribute item before it applied to
    // format (format[kind] = value): a character's format in one walk, from
    // the nearest checkpoint of a long normalised paragraph.
    int32_t ApplyAttributesBeforeChar(int32_t charIndex, TCharFormat& format) const;
    // The line holding the character; -1 without lines. At the first character
    // of a wrapped line the caret may stay at the end of the line before it.
    int32_t LineOfChar(int32_t charIndex, int32_t hint, bool preferPrevious) const;
    // The default format changed by the attribute items before the first
    // character or range mark.
    TCharFormat LeadingCharFormat() const;
    // The section whose last paragraph this one is.
    std::optional<TObjectHandle> EndingSection() const;
    bool IsPaginated() const;
    int32_t LineCount() const { return static_cast<int32_t>(Lines.size()); }
    // Frees the lines; with build set, normalises and breaks the whole
    // paragraph for the width in twips less the right indent.
    void RebuildLines(bool build, int32_t width);
    // Breaks again from the line (0 = all), keeping the lines before it;
    // the width is in layout units.
    void BreakLines(int32_t firstLine, int32_t width);
    bool RenumberNoteReferences(int32_t firstLine, int32_t& nextFootnote, int32_t& nextEndnote);
    bool SyncNoteMarkText(TObjectHandle noteReference);
    bool HasNoteMark() const;
    // Whether a page, column or line break character lies at or after the
    // character: a long paragraph's index counts them, so the answer comes
    // without a scan of its tail while it holds none.
    bool HasBreakCharsFrom(int32_t charIndex) const;
    // Empty unless the symbol flag is set.
    std::vector<int32_t> SymbolCharPositions() const;
    bool IsNumbered() const;
    std::u16string ListNumberText();

    // Hands the lines over and copies stream and plain text; RestoreContent
    // puts such a record back.
    void DetachContent(TParContent& content);
    void RestoreContent(TParContent& content);

    // Background spell checking: what was checked, and what was found, for
    // the spell checker recorded here.
    void ResetSpellState();
    void AddCheckedRange(int32_t from, int32_t to);
    void AddMisspelling(int32_t start, int32_t length, int32_t kind);
    bool IsSpellChecked(int32_t from, int32_t to) const;
    int32_t SpellCheckerId() const;
    std::pair<int32_t, int32_t> CheckedRange() const;
    int32_t MisspellingCount() const;
    // The marks in the order they were found.
    TSpellingMarks::TReader Misspellings() const;
    // Reads the marks up to the index: for one look, not for a walk.
    TMisspelling Misspelling(int32_t index) const;
    bool HasMisspellings() const;
    bool HasGrammarMarks() const;
    // The language scan's verdicts, by the checker's index among those
    // installed; one for an index past them is not kept.
    TScanVerdict ScanVerdict(size_t checker) const;
    void SetScanVerdict(size_t checker, TScanVerdict verdict);

    bool IsWordDelimiter(uint8_t c, int32_t charIndex) const;
    void BuildWordList();
    // Null before BuildWordList.
    const TWordList* WordList() const;
    // The walk of BuildWordList, sentence by sentence, without joining
    // phrases or keeping anything: for callers that join them their own way.
    void WalkSentenceWords(const std::function<void(const TSentenceWords&)>& visit);

private:
    int32_t LanguageAt(int32_t charIndex) const;
    // Builds the plain text from the stream; it is held from then on.
    void MakePlainText() const;

    struct TSpellState;
    const TSpellState& Spell() const;
    TSpellState& MutableSpell();

    // Checkpoints of a long normalised paragraph from character offsets to
    // stream offsets and attribute items, so that a lookup near the end does
    // not walk the whole stream; made on first use, shifted by plain typing,
    // dropped with any other change of the stream.
    struct TCharIndex;
    const TCharIndex* CharIndex() const;
    void DropCharIndex() const;
    // The run of bytes to put in whose attribute items all repeat the format
    // in force at the stream offset (start and length in bytes); none when
    // there is any other item, more than one run, or another format.
    std::optional<std::pair<int32_t, int32_t>> RunOfRepeatedFormat(int32_t streamOffset, int32_t charIndex,
                                                                   const TMemory& bytes) const;
    // After plain characters went in at the stream offset and character.
    void ShiftCharIndex(int32_t streamOffset, int32_t charIndex, int32_t length);
    // What only some paragraphs make (the checkpoints of a long one, the
    // UTF-16 copy, the word list), in one record made on first use: most
    // paragraphs of a document that is only read never get one.
    struct TMadeOnDemand;
    TMadeOnDemand& OnDemand() const;
    mutable std::unique_ptr<TMadeOnDemand> m_onDemand;

    // Background spell checking's record, made on first use: most
    // paragraphs of a document that is only read never get one.
    std::unique_ptr<TSpellState> m_spell;
    // The stream as Normalize last left it: a hash of its bytes and of the
    // default format, with the flags normalising set in its low bits; 0 when
    // unknown or when the result also hangs on field records (range marks).
    // Normalising the same bytes again changes nothing, so dropping the lines
    // (which clears the normalised flag) costs no second walk of the stream.
    uint64_t m_normalKey = 0;
    uint64_t NormalKey() const;
};
