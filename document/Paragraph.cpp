/*
 * Keeps a paragraph's byte stream in step with what is derived from it: plain text, UTF-16 copy,
 * word list, character index and spelling marks. A change of the stream takes one of two ways: a
 * full rebuild with a reset of the derived state, or, for plain typed characters, the same
 * insertion in both buffers and a shift of the index. Normalising puts the items into a fixed
 * order and drops redundant ones; the UTF-16 copy and the word list are made after it. Flag bits
 * and sizes tell whether a derived part still fits. The spelling services are one global record
 * that the paragraphs share.
 */
#include "document/Paragraph.h"

#include "document/Document.h"
#include "document/Pagination.h"
#include "document/Words.h"
#include "foundation/drawing/FontManager.h"
#include "foundation/text/CharTables.h"
#include "foundation/text/CodePages.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <numeric>
#include <string_view>
#include <tuple>

namespace {

// Fills in each hook, so that callers need not test for a missing one: there are no checkers, no
// word is accepted, no language has elision, and texts come back unchanged.
TParServices DefaultParServices() {
    TParServices s;
    s.ActiveSpellChecker = [] { return 0; };
    s.SpellCheckerCount = [] { return 0; };
    s.IsApostropheChar = [](uint8_t c, int32_t) { return c == '\''; };
    s.IsElisionLanguage = [](int32_t) { return false; };
    s.CheckWord = [](int32_t, const std::string&) { return false; };
    s.NormalizeApostrophes = [](const std::string& word) { return word; };
    s.SplitOrdinal = [](int32_t, const std::string&) { return false; };
    s.WordBaseForm = [](int32_t, const std::string& word) { return word; };
    return s;
}

TParServices g_services = DefaultParServices();
// Goes up with each plain text made from a stream and with each one put back by RestoreContent.
uint64_t g_plainTextsMade = 0;

// A paragraph outside a document holds only ordinary fields and no list.
TFieldInfo FieldInfoOf(const TPar& par, TObjectHandle field) {
    return par.Document ? par.Document->Fields.Info(field) : TFieldInfo{};
}

bool IsSymbolFont(int32_t fontEntry) {
    return FontEntryCharset(fontEntry) == kSymbolCharset;
}

bool IsNoteRelated(int32_t fieldKind) {
    return fieldKind == kFieldNote || fieldKind == kFieldNoteReference ||
           fieldKind == kFieldNoteMark;
}

// The code page a run in this font is converted with: the symbol set and the
// pages below 1250 read as 1252.
uint32_t RunCodePage(int32_t fontEntry) {
    const uint8_t charset = FontEntryCharset(fontEntry);
    if (charset == kSymbolCharset)
        return 1252;
    const uint32_t codePage = CharsetToCodePage(charset);
    // A page number of 874 would give 1252, while 1251 stays as it is.
    return codePage < 1250 ? 1252 : codePage;
}

// One unit per byte, so that the copy stays indexed like the plain text: a
// run that its page cannot convert so (a page the system lacks, a double-byte
// page) is read as 1252.
std::u16string ConvertRun(std::string_view run, uint32_t codePage) {
    std::u16string wide = AnsiToWide(run, codePage);
    if (wide.size() != run.size())
        wide = AnsiToWide(run, 1252);
    // The last resort if even 1252 gave another length: cutting or padding keeps one unit per
    // byte.
    wide.resize(run.size(), u'?');
    return wide;
}

// An element of the stream while it is being normalised.
struct TNormElement {
    // Its offset points into the stream as it was read, so the stream must stay untouched until
    // the kept elements have been copied out.
    TStreamElement E;
    int32_t FieldKind = kFieldOrdinary; // range marks only
    bool Deleted = false;
};

// Whether a range mark moving towards the start may pass the range mark
// before it: note-related ranges open before, and close after, the other
// ranges at the same place.
bool MarkPassesMark(const TNormElement& moving, const TNormElement& earlier) {
    // With an ordinary range start followed by a note-related one, the second moves to the front,
    // so the note-related range encloses the other.
    if (moving.E.Kind == kItemRangeStart && IsNoteRelated(moving.FieldKind)) {
        if (earlier.E.Kind == kItemRangeStart && !IsNoteRelated(earlier.FieldKind))
            return true;
        // A note's start also moves in front of a bookmark's end, so a bookmark that closed right
        // before the note closes just inside it.
        return moving.FieldKind == kFieldNote && earlier.E.Kind == kItemRangeEnd &&
               earlier.FieldKind == kFieldBookmark;
    }
    // The counterpart for ends: an end that is not note-related moves in front of a note-related
    // one, which leaves the note-related range to close last.
    if (moving.E.Kind == kItemRangeEnd && !IsNoteRelated(moving.FieldKind))
        return earlier.E.Kind == kItemRangeEnd && IsNoteRelated(earlier.FieldKind);
    return false;
}

// Each range mark moves back over the attribute items before it (always) and
// over the range marks it may pass. Attribute items never pass each other, so
// within a group of zero-width items this leaves the range marks, in the order
// their passing gives, in front of the attribute items in their own order.
void OrderGroup(std::vector<TNormElement>& elements, size_t first, size_t last) {
    std::vector<TNormElement> marks;
    std::vector<TNormElement> attributes;
    for (size_t i = first; i < last; ++i) {
        const TNormElement& element = elements[i];
        if (!IsRangeMarkKind(element.E.Kind)) {
            attributes.push_back(element);
            continue;
        }
        size_t at = marks.size();
        // Stops at the first mark that may not be passed; marks further to the front are not
        // tried.
        while (at > 0 && MarkPassesMark(element, marks[at - 1]))
            --at;
        marks.insert(marks.begin() + static_cast<std::ptrdiff_t>(at), element);
    }
    // The two lists together are as long as the group, so the copies fill exactly the places from
    // `first` to `last` and leave the neighbours alone.
    std::copy(marks.begin(), marks.end(), elements.begin() + static_cast<std::ptrdiff_t>(first));
    std::copy(attributes.begin(), attributes.end(),
              elements.begin() + static_cast<std::ptrdiff_t>(first + marks.size()));
}

// Lowest byte first, the form ReadLe32 reads back: 0x0102 is written as 2, 1, 0, 0.
void WriteLe32(uint8_t* bytes, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}

bool Contains(const std::string& text, char c) { return text.find(c) != std::string::npos; }

} // namespace

TParServices& ParServices() { return g_services; }
void ResetParServices() { g_services = DefaultParServices(); }

// ---------------------------------------------------------------------------
// Word list

TWordEntry TWordList::Entry(int32_t index) const {
    // The second half of an entry is its record's byte offset, not a record number, so the entries
    // can be sorted while the records stay where they are. `index` must lie within the list; it is
    // not checked here.
    const uint8_t* record = m_records.Data() + m_entries[index].second;
    TWordEntry entry;
    entry.ParIndex = static_cast<int32_t>(ReadLe32(record));
    entry.Start = static_cast<int32_t>(ReadLe32(record + 4));
    entry.End = static_cast<int32_t>(ReadLe32(record + 8));
    entry.IsNumber = record[12] != 0;
    entry.IsPhrase = record[13] != 0;
    return entry;
}

void TWordList::Clear() {
    m_entries.clear();
    m_sorted.clear();
    m_records.Clear();
}

void TWordList::Add(std::string text, const TWordEntry& entry) {
    // The layout is shared with Entry and BuildWordList: paragraph index at 0, start at 4, end at
    // 8, number flag at 12, phrase flag at 13. Starting from zeros gives a defined value to any
    // byte the writes below do not reach.
    uint8_t record[kWordEntrySize] = {};
    WriteLe32(record, static_cast<uint32_t>(entry.ParIndex));
    WriteLe32(record + 4, static_cast<uint32_t>(entry.Start));
    WriteLe32(record + 8, static_cast<uint32_t>(entry.End));
    record[12] = entry.IsNumber ? 1 : 0;
    record[13] = entry.IsPhrase ? 1 : 0;
    // The size before the append is the offset at which the new record will begin, so these two
    // steps cannot change places.
    m_entries.emplace_back(std::move(text), m_records.Size());
    m_records.Append(record, kWordEntrySize);
}

// ---------------------------------------------------------------------------
// The paragraph

// ---------------------------------------------------------------------------
// The character index of a long paragraph

namespace {

// Paragraphs shorter than this are walked from the start: the walk costs
// less than keeping checkpoints for every paragraph of a document.
constexpr int32_t kIndexedChars = 2048;
// Characters between checkpoints as the index is made; plain typing widens
// one gap until it passes kMostCharsBetweenPoints and the index is made again.
constexpr int32_t kCharsBetweenPoints = 256;
constexpr int32_t kMostCharsBetweenPoints = 4 * kCharsBetweenPoints;

} // namespace

// Lets a search in a long paragraph start near its goal instead of at character 0. Each checkpoint
// carries the attribute values gathered up to it, so a walk from there needs nothing from earlier
// bytes. CharIndex builds it, ShiftCharIndex adapts it to typed characters, and DropCharIndex
// discards it.
struct TPar::TCharIndex {
    // A character's offset in the stream and the attribute items before it:
    // the slots they set (bit per kind) and the values.
    struct TPoint {
        int32_t Char = 0;
        int32_t Offset = 0;
        // Tells which values in Items count. A slot whose bit is clear must not be applied, or it
        // would overwrite the default the caller has filled in.
        uint32_t Set = 0;
        TCharFormat Items{};
    };
    std::vector<TPoint> Points; // by Char; the first is character 0
    // The stream the index was made for: a stream of another size was
    // changed without telling the paragraph.
    int32_t StreamSize = 0;
    // Checked against the paragraph's character count, as StreamSize is against the stream's size.
    int32_t Chars = 0;
    // Stays right when plain characters are typed, since they bring no items.
    int32_t RangeMarks = 0;
    // Characters of the plain text that a keystroke's reflow asks about.
    int32_t BreakChars = 0;
    int32_t NoteMarks = 0;

    // Adds to the totals instead of setting them, so it serves both the full build and a later
    // insertion.
    void CountSpecialChars(const uint8_t* text, int32_t length) {
        for (int32_t i = 0; i < length; ++i) {
            const uint8_t c = text[i];
            BreakChars += c == kCodePageBreak || c == kCodeLineBreak || c == kCodeColumnBreak;
            NoteMarks += c == kCodeNoteMark;
        }
    }

    const TPoint& PointAtOrBefore(int32_t charIndex) const {
        // The search finds the first checkpoint behind the character, and the one before it is the
        // answer. For an index of 0 or more that one exists, because a checkpoint stands at
        // character 0. With checkpoints at 0, 256 and 512, character 300 gives 256.
        const auto after = std::upper_bound(Points.begin(), Points.end(), charIndex,
                                            [](int32_t c, const TPoint& p) { return c < p.Char; });
        return *(after - 1);
    }
};

// Kept behind a single pointer, so a paragraph that needs none of the three carries no more than
// that.
struct TPar::TMadeOnDemand {
    std::unique_ptr<TCharIndex> CharIndex;
    std::unique_ptr<TMemory> WideText;
    std::unique_ptr<TWordList> WordList;
};

// Creates the holder at first use. The readers below test the pointer themselves, so that merely
// asking does not allocate.
TPar::TMadeOnDemand& TPar::OnDemand() const {
    if (!m_onDemand)
        m_onDemand = std::make_unique<TMadeOnDemand>();
    return *m_onDemand;
}

const TMemory* TPar::WideText() const { return m_onDemand ? m_onDemand->WideText.get() : nullptr; }

const TWordList* TPar::WordList() const { return m_onDemand ? m_onDemand->WordList.get() : nullptr; }

// Gives an index whose sizes match the present stream, making one if needed, or null when the
// caller has to walk from the start. Null is the answer for a short paragraph, for a stream not
// yet normalised, and for one whose characters do not add up to the plain text's count. The
// pointer must not be kept across a change of the stream.
const TPar::TCharIndex* TPar::CharIndex() const {
    if (CharCount() < kIndexedChars) {
        DropCharIndex();
        return nullptr;
    }
    // Two sizes are compared and no bytes, so code that rewrites the stream without changing
    // either size must drop the index itself.
    if (m_onDemand && m_onDemand->CharIndex && m_onDemand->CharIndex->StreamSize == Stream.Size() &&
        m_onDemand->CharIndex->Chars == CharCount())
        return m_onDemand->CharIndex.get();
    // Streams are indexed once they are complete: not while a reader fills them.
    if (!(Flags & kNormalized))
        return nullptr;
    auto index = std::make_unique<TCharIndex>();
    // For 2048 characters this reserves 9 places, of which 8 are used: characters 0, 256 and so on
    // up to 1792.
    index->Points.reserve(static_cast<size_t>(CharCount() / kCharsBetweenPoints + 1));
    TCharIndex::TPoint at;
    int32_t chars = 0;
    TStreamWalker walker(Stream);
    TStreamElement element;
    while (walker.Next(element)) {
        if (!element.IsItem) {
            // The checkpoints whose characters lie in this run.
            for (int32_t c = (chars + kCharsBetweenPoints - 1) / kCharsBetweenPoints * kCharsBetweenPoints;
                 c < chars + element.Length; c += kCharsBetweenPoints) {
                // The loop starts at the first multiple of 256 at or behind the run's first
                // character. A run of 300 characters that begins with character 250 gets
                // checkpoints at 256 and 512, which are 6 and 262 bytes into the run.
                at.Char = c;
                at.Offset = element.Offset + (c - chars);
                index->Points.push_back(at);
            }
            chars += element.Length;
        } else if (IsCharacterKind(element.Kind)) {
            // The checkpoint is put on the item itself, so that a walk started there meets this
            // character first.
            if (chars % kCharsBetweenPoints == 0) {
                at.Char = chars;
                at.Offset = element.Offset;
                index->Points.push_back(at);
            }
            ++chars;
        } else if (IsAttributeKind(element.Kind)) {
            // `at` is carried through the whole walk and copied into each checkpoint; a later item
            // of the same kind replaces the earlier value.
            at.Set |= uint32_t{1} << element.Kind;
            at.Items[element.Kind] = static_cast<int32_t>(element.Value);
        } else if (IsRangeMarkKind(element.Kind)) {
            ++index->RangeMarks;
        }
    }
    if (chars != CharCount() || index->Points.empty() || index->Points.front().Char != 0) {
        DropCharIndex(); // a stream its plain text does not match: walk it
        return nullptr;
    }
    index->StreamSize = Stream.Size();
    index->Chars = chars;
    // Counted in the plain text, where a code from an item and the same code from a run look
    // alike.
    index->CountSpecialChars(PlainText().Data(), CharCount());
    OnDemand().CharIndex = std::move(index);
    return m_onDemand->CharIndex.get();
}

void TPar::DropCharIndex() const {
    if (m_onDemand)
        m_onDemand->CharIndex.reset();
}

// Without an index the answer is yes: just an index with a count of 0 proves that a search for
// range marks would find nothing.
bool TPar::MayHaveRangeMarks() const {
    const TCharIndex* index = CharIndex();
    return !index || index->RangeMarks > 0;
}

// Adapts the checkpoints after `length` plain characters have gone into both the stream and the
// plain text. The two positions are those at which the characters were put in.
void TPar::ShiftCharIndex(int32_t streamOffset, int32_t charIndex, int32_t length) {
    TCharIndex* index = m_onDemand ? m_onDemand->CharIndex.get() : nullptr;
    if (!index)
        return;
    // Characters put in front of the first have the items before them alone.
    if (charIndex <= 0 || index->StreamSize + length != Stream.Size() || index->Chars + length != CharCount()) {
        // The index still has the old sizes here. If they differ from the new ones by anything but
        // `length`, something else has changed as well and the checkpoints cannot be trusted.
        DropCharIndex();
        return;
    }
    // The plain characters hold no items: the checkpoints behind them move
    // on by their length, and those before them stay.
    auto first = std::lower_bound(index->Points.begin(), index->Points.end(), charIndex,
                                  [](const TCharIndex::TPoint& p, int32_t c) { return p.Char < c; });
    if (first != index->Points.end() && first->Offset < streamOffset) {
        DropCharIndex(); // the bytes went in behind a checkpoint's character
        return;
    }
    // A checkpoint at `charIndex` itself moves too, because its character now follows the new
    // ones: one character typed at 256 turns checkpoint 256 into 257.
    for (auto p = first; p != index->Points.end(); ++p) {
        p->Char += length;
        p->Offset += length;
    }
    index->StreamSize += length;
    index->Chars += length;
    // The insertion has already been made, so the new characters are found at `charIndex`.
    index->CountSpecialChars(m_plainText.Data() + charIndex, length);
    // `first - 1` exists, because `charIndex` is above 0 here and a checkpoint stands at character
    // 0.
    const int32_t gapEnd = first == index->Points.end() ? index->Chars : first->Char;
    // With checkpoints at 256 and 512, typing 769 characters between them makes the gap 1025, one
    // more than the 1024 allowed. The index is then dropped, and the next lookup makes it again.
    if (gapEnd - (first - 1)->Char > kMostCharsBetweenPoints)
        DropCharIndex();
}

// Returns the character's offset in the stream and overwrites in `format` the slots that items
// before it set. The caller fills in the defaults first, since slots without an item are left
// alone. An index out of range is moved to the nearest character; an empty paragraph gives 0 and
// leaves the format as it was.
int32_t TPar::ApplyAttributesBeforeChar(int32_t charIndex, TCharFormat& format) const {
    const int32_t count = CharCount();
    if (count <= 0)
        return 0;
    int32_t remaining = std::clamp(charIndex, 0, count - 1);
    int32_t from = 0;
    if (const TCharIndex* index = CharIndex()) {
        const TCharIndex::TPoint& point = index->PointAtOrBefore(remaining);
        // Takes the set bits from the lowest up and clears one each round, so a set of binary 1010
        // visits kinds 1 and 3.
        for (uint32_t set = point.Set; set != 0; set &= set - 1) {
            const int kind = std::countr_zero(set);
            format[kind] = point.Items[kind];
        }
        remaining -= point.Char;
        from = point.Offset;
    }
    TStreamWalker walker(Stream, from);
    TStreamElement element;
    // A piece of `remaining + 1` bytes is just long enough to hold the character looked for: with
    // 10 characters to pass, it is the last byte of an 11-byte piece.
    while (walker.Next(element, remaining + 1)) {
        if (!element.IsItem) {
            if (remaining < element.Length)
                return element.Offset + remaining;
            remaining -= element.Length;
        } else if (IsCharacterKind(element.Kind)) {
            if (remaining == 0)
                return element.Offset;
            --remaining;
        } else if (IsAttributeKind(element.Kind)) {
            format[element.Kind] = static_cast<int32_t>(element.Value);
        }
    }
    // Reached when the stream yields fewer characters than the plain text has.
    return Stream.Size();
}

TPar::TPar(TDoc* document) : Document(document) {}

TPar::~TPar() = default;

// A template, so that it can be called here while the state's type is still incomplete; the body
// follows further down, behind that type.
template <class TState>
void ForgetSpelling(TState* spell);

void TPar::SetStream(const void* bytes, int32_t length) {
    Stream.SetData(bytes, length);
    StreamChanged();
}

// Has to follow a direct change of Stream: it brings the plain text into line and marks the other
// derived parts as out of date.
void TPar::StreamChanged() {
    MakePlainText();
    StreamFilled();
}

void TPar::MakePlainText() const {
    // A released text comes back in a block of its own size, not rounded up
    // as a buffer grows.
    if (m_releasedChars > 0)
        m_plainText.Reserve(m_releasedChars);
    BuildPlainText(Stream, m_plainText);
    // -1 says that the plain text is present. While it is released, this field holds its character
    // count, which is 1 or more.
    m_releasedChars = -1;
    // Counts the call even if BuildPlainText found the old text to be right.
    ++g_plainTextsMade;
}

// Gives up the plain text, as it can be made again from the stream. This is refused if it is
// already released or empty, and also if it is not what the stream yields, because the rebuild
// would then bring back different bytes.
bool TPar::ReleasePlainText() {
    if (m_releasedChars >= 0 || m_plainText.Size() == 0 || !PlainTextMatches(Stream, m_plainText))
        return false;
    // Taken before the clear, which leaves no size to read.
    m_releasedChars = m_plainText.Size();
    m_plainText.Clear();
    return true;
}

uint64_t PlainTextsMadeSoFar() { return g_plainTextsMade; }

// Tests whether `bytes` hold one run and otherwise just attribute items that repeat the format
// already in force where they go. The result is the run's offset and length within `bytes`, and no
// result means that the bytes must go in with their items. An item that sets slot 1 to 1, followed
// by one letter, gives offset 8 and length 1 if slot 1 already is 1 there.
std::optional<std::pair<int32_t, int32_t>> TPar::RunOfRepeatedFormat(int32_t streamOffset, int32_t charIndex,
                                                                       const TMemory& bytes) const {
    // The format is read off the character that will follow the new bytes, so there has to be one.
    if (charIndex < 0 || charIndex >= CharCount())
        return std::nullopt;
    // The format in force where the bytes go: no attribute item may lie
    // between that place and the character's own offset.
    TCharFormat inForce = DefaultCharFormat();
    const int32_t charOffset = ApplyAttributesBeforeChar(charIndex, inForce);
    // The bytes would go in behind the start of this character, so its format says nothing about
    // the place.
    if (streamOffset > charOffset)
        return std::nullopt;
    TStreamWalker between(Stream, streamOffset);
    TStreamElement element;
    while (between.Offset() < charOffset && between.Next(element))
        if (element.IsItem && IsAttributeKind(element.Kind))
            return std::nullopt;
    std::optional<std::pair<int32_t, int32_t>> run;
    TStreamWalker walker(bytes);
    while (walker.Next(element)) {
        if (!element.IsItem) {
            // A second run, parted from the first by a repeated item, is not joined to it; such
            // bytes take the general way.
            if (run)
                return std::nullopt;
            run = std::pair{element.Offset, element.Length};
        } else if (!IsAttributeKind(element.Kind) || static_cast<int32_t>(element.Value) != inForce[element.Kind]) {
            return std::nullopt;
        }
    }
    // The walker stopped before the cut item, so its bytes have not been compared with the format.
    if (walker.CutShort())
        return std::nullopt;
    return run;
}

// Both positions must name the same place, one in the stream and one in the plain text. Plain
// characters put into a normalised paragraph go straight into both buffers, and the paragraph
// stays normalised. Anything else goes into the stream as it is, and the derived parts are made
// again.
void TPar::InsertStreamBytes(int32_t streamOffset, int32_t charIndex, const TMemory& bytes) {
    int32_t from = 0, length = bytes.Size();
    bool plain = (Flags & kNormalized) && length > 0 && charIndex >= 0 && charIndex <= CharCount();
    // Without a byte 0 there is no item in the bytes, so they are one run as they stand.
    if (plain && std::memchr(bytes.Data(), 0, static_cast<size_t>(length))) {
        // Typed text comes between the items of its format: where that is
        // the format in force, normalising would leave the text alone.
        const auto run = RunOfRepeatedFormat(streamOffset, charIndex, bytes);
        plain = run.has_value();
        if (run)
            std::tie(from, length) = *run;
    }
    if (!plain) {
        Stream.Insert(bytes.Data(), streamOffset, bytes.Size());
        StreamChanged();
        return;
    }
    // Made before the stream changes, if it was released: from the new
    // stream it would hold the bytes already.
    TMemory& plainText = MutablePlainText();
    Stream.Insert(bytes.Data() + from, streamOffset, length);
    try {
        plainText.Insert(bytes.Data() + from, charIndex, length);
    } catch (...) {
        // Takes the characters out of the stream again, so that a failed insertion leaves both
        // buffers as they were.
        Stream.Delete(streamOffset, length);
        throw;
    }
    ForgetSpelling(m_spell.get());
    // kNormalized stays set: this way is taken in a normalised paragraph, and the characters bring
    // no item that could need ordering or removing.
    Flags &= static_cast<uint8_t>(~(kWideTextValid | kWordListValid));
    TextCounts.Key = 0;
    // Comes after both insertions, since it checks the index against the new sizes.
    ShiftCharIndex(streamOffset, charIndex, length);
}

void TPar::ShrinkBuffers() {
    Stream.ShrinkToFit();
    m_plainText.ShrinkToFit();
}

void TPar::ShrinkBuffersLeavingRoomTo(TPar& next) {
    // A block that a long paragraph grew large is given back instead.
    constexpr int32_t kLargestPassedBlock = 64 << 10;
    Stream.ShrinkToFitPassingBlock(next.Stream, kLargestPassedBlock);
    m_plainText.ShrinkToFitPassingBlock(next.m_plainText, kLargestPassedBlock);
}

namespace {

constexpr uint64_t kNormalKeyFlagBits = 0xFFFF; // bit 0 set, the flags from bit 8

uint64_t MixWord(uint64_t h, uint64_t word) {
    // Each step is a bijection of h: bytes that differ in one word always
    // give different hashes, of which the key keeps the top 48 bits.
    h = (h ^ word) * 0x9E3779B97F4A7C15ull;
    return h ^ (h >> 29);
}

} // namespace

// Hashes the stream's size and bytes and the default format. The defaults belong to it because
// Normalize removes items that repeat them, so other defaults can give another result for the same
// bytes.
uint64_t TPar::NormalKey() const {
    uint64_t h = 0x243F6A8885A308D3ull ^ static_cast<uint64_t>(Stream.Size());
    const uint8_t* bytes = Stream.Data();
    const size_t size = static_cast<size_t>(Stream.Size());
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        uint64_t word = 0;
        // Copied instead of read through a cast pointer, as the bytes need not be aligned for a
        // 64-bit read.
        std::memcpy(&word, bytes + i, sizeof word);
        h = MixWord(h, word);
    }
    // The padding with zeros makes a tail of one byte look like that byte with a 0 behind it; the
    // size mixed in at the start keeps the two apart.
    if (i < size) {
        uint64_t word = 0;
        std::memcpy(&word, bytes + i, size - i);
        h = MixWord(h, word);
    }
    for (const int32_t slot : DefaultCharFormat().Slot)
        h = MixWord(h, static_cast<uint32_t>(slot));
    // Bit 0 is set so that a key cannot be 0, which stands for having no key.
    return (h & ~kNormalKeyFlagBits) | 1;
}

// Works in stages: read the elements and leave out unknown kinds, order each group of zero-width
// items, remove attribute items without effect, cut those at the end, and write the stream back if
// anything changed. The symbol and vertical-offset flags are found on the way. A key kept from the
// last pass lets a stream with the same bytes skip the stages.
void TPar::Normalize() {
    if (Flags & kNormalized)
        return;
    // The symbol flag it sets again decides what the word count reads as a
    // delimiter.
    TextCounts.Key = 0;
    constexpr uint8_t kResultFlags = kHasSymbols | kHasVerticalOffset;
    // The result flags are cleared first because the stages below set them and do not clear them.
    Flags &= static_cast<uint8_t>(~(kHasSymbols | kWideTextValid | kWordListValid | kHasVerticalOffset));
    if (m_normalKey != 0) {
        const uint64_t key = NormalKey();
        // The low 16 bits are left out of the comparison, as they hold bit 0 and the flags in one
        // key and not in the other. On a match the flags found last time are taken from the kept
        // key.
        if ((key & ~kNormalKeyFlagBits) == (m_normalKey & ~kNormalKeyFlagBits)) {
            Flags |= static_cast<uint8_t>((m_normalKey >> 8) & kResultFlags) | kNormalized;
            return;
        }
        m_normalKey = 0;
    }
    bool hasRangeMarks = false;

    std::vector<TNormElement> elements;
    // Short streams (list labels, most paragraphs) in one allocation.
    elements.reserve(std::min<size_t>(static_cast<size_t>(Stream.Size()) / kItemSize + 2, 64));
    bool changed = false;
    {
        TStreamWalker walker(Stream);
        TStreamElement element;
        while (walker.Next(element)) {
            if (element.IsItem && !IsKnownKind(element.Kind)) {
                changed = true; // damage: dropped
                continue;
            }
            TNormElement normElement{element};
            if (element.IsItem && IsRangeMarkKind(element.Kind)) {
                // Looked up once for each mark, because the ordering compares marks with one
                // another and would otherwise ask again and again.
                normElement.FieldKind = FieldInfoOf(*this, element.Value).Kind;
                hasRangeMarks = true;
            }
            elements.push_back(normElement);
        }
        // The cut bytes belong to no element, so writing the elements back is what removes them.
        changed = changed || walker.CutShort();
    }

    // Range marks before the attribute items at the same place.
    for (size_t i = 0; i < elements.size();) {
        if (!elements[i].E.IsItem || !IsZeroWidthKind(elements[i].E.Kind)) {
            ++i;
            continue;
        }
        size_t end = i;
        // A group needs ordering if a range mark stands anywhere but first in it. A single mark in
        // front of attribute items, or attribute items alone, are in order already.
        bool sawAttribute = false, needsOrder = false;
        while (end < elements.size() && elements[end].E.IsItem &&
               IsZeroWidthKind(elements[end].E.Kind)) {
            if (IsAttributeKind(elements[end].E.Kind))
                sawAttribute = true;
            else if (sawAttribute || end > i)
                needsOrder = true;
            ++end;
        }
        if (needsOrder) {
            std::vector<int32_t> before;
            // The offsets serve as identities: if each place holds the same offset after the
            // ordering, nothing moved, and the stream need not be written again on this account.
            for (size_t k = i; k < end; ++k)
                before.push_back(elements[k].E.Offset);
            OrderGroup(elements, i, end);
            for (size_t k = i; k < end; ++k)
                changed = changed || elements[k].E.Offset != before[k - i];
        }
        i = end;
    }

    // Redundant attribute items.
    const TCharFormat& defaults = DefaultCharFormat();
    // `current` is the format after the items read so far and `atLastChar` the one the last
    // character had. `pending` gives, for each slot, the element that changed it since that
    // character, or -1; such an item can still turn out to be useless.
    std::array<int32_t, kCharSlotCount> current = defaults.Slot;
    std::array<int32_t, kCharSlotCount> atLastChar = defaults.Slot;
    std::array<int32_t, kCharSlotCount> pending;
    pending.fill(-1);
    int pendingCount = 0;
    auto remove = [&](TNormElement& element) {
        element.Deleted = true;
        changed = true;
    };
    for (size_t i = 0; i < elements.size(); ++i) {
        TNormElement& element = elements[i];
        const uint8_t kind = element.E.Kind;
        if (!element.E.IsItem || IsCharacterKind(kind)) {
            // A character makes use of the items before it, so they have to stay and nothing is
            // pending any more. The test of the count avoids refilling the array at each run.
            atLastChar = current;
            if (pendingCount > 0) {
                pending.fill(-1);
                pendingCount = 0;
            }
            if (element.E.IsItem && kind == kItemWideChar)
                Flags |= kHasSymbols;
            continue;
        }
        if (kind == kItemRangeStart) {
            TFieldInfo info = FieldInfoOf(*this, element.E.Value);
            if (info.Kind == kFieldOrdinary && info.Type == kFieldTypeSymbol)
                Flags |= kHasSymbols;
            continue;
        }
        if (!IsAttributeKind(kind))
            continue;
        const int32_t value = static_cast<int32_t>(element.E.Value);
        if (value == current[kind]) {
            remove(element);
            continue;
        }
        current[kind] = value;
        // Set even if this item is removed further down, so the flag says that symbols may occur,
        // not that they do.
        if (kind == kCharFont && IsSymbolFont(value))
            Flags |= kHasSymbols;
        if (kind == kCharVerticalOffset && value != 0)
            Flags |= kHasVerticalOffset;
        if (pending[kind] < 0) {
            pending[kind] = static_cast<int32_t>(i);
            ++pendingCount;
            continue;
        }
        // Two items for one slot with no character between them: nothing uses the first. If the
        // last character had 0, items with 1 and then 2 leave just the 2, and items with 1 and
        // then 0 leave neither.
        remove(elements[static_cast<size_t>(pending[kind])]);
        if (value == atLastChar[kind]) {
            remove(element);
            pending[kind] = -1;
            --pendingCount;
        } else {
            pending[kind] = static_cast<int32_t>(i);
        }
    }

    // Attribute items at the very end change nothing.
    int64_t total = 0;
    for (const TNormElement& element : elements)
        if (!element.Deleted)
            total += element.E.Length;
    // Removes attribute items from the end until something else comes or at most 15 bytes are
    // left. Three letters with two items behind them are 19 bytes: one item goes, and at 11 bytes
    // the other stays. A stream made of items alone thus does not become empty here.
    for (size_t i = elements.size(); i > 0 && total > 15; --i) {
        TNormElement& element = elements[i - 1];
        if (element.Deleted)
            continue;
        if (!element.E.IsItem || !IsAttributeKind(element.E.Kind))
            break;
        remove(element);
        total -= kItemSize;
    }

    // The elements point into the present stream, so the new one is gathered separately and put in
    // as a whole.
    if (changed) {
        std::vector<uint8_t> out;
        out.reserve(static_cast<size_t>(total));
        const uint8_t* data = Stream.Data();
        for (const TNormElement& element : elements)
            if (!element.Deleted)
                out.insert(out.end(), data + element.E.Offset,
                           data + element.E.Offset + element.E.Length);
        Stream.SetData(out.data(), static_cast<int32_t>(out.size()));
        DropCharIndex();
        // Nothing dropped wrote plain text, but a cut item may have hidden
        // the rest of a damaged stream from an older copy.
        MakePlainText();
    }
    Flags |= kNormalized;
    // With range marks the result also depends on the document's fields, which the key does not
    // cover, so no key is kept. Otherwise it is computed from the stream as it is now, since that
    // is what the next pass will compare with.
    m_normalKey = hasRangeMarks ? 0 : (NormalKey() & ~kNormalKeyFlagBits) | 1 |
                                          (static_cast<uint64_t>(Flags & kResultFlags) << 8);
}

// Makes the UTF-16 copy with one unit per character, so that WideChar can find a character by its
// plain-text index. Normalising comes first because it may rewrite the stream and clear the flag
// that declares the copy valid.
void TPar::BuildWideText() {
    Normalize();
    if ((Flags & kWideTextValid) && WideText())
        return;
    std::u16string wide;
    wide.reserve(static_cast<size_t>(CharCount()));
    // Runs in front of the first font item are in the default font, so the walk starts with its
    // code page.
    int32_t font = DefaultCharFormat()[kCharFont];
    uint32_t codePage = RunCodePage(font);
    TStreamWalker walker(Stream);
    TStreamElement element;
    while (walker.Next(element)) {
        if (!element.IsItem) {
            std::string_view run(reinterpret_cast<const char*>(Stream.Data() + element.Offset),
                                 static_cast<size_t>(element.Length));
            wide += ConvertRun(run, codePage);
        } else if (element.Kind == kCharFont) {
            font = static_cast<int32_t>(element.Value);
            codePage = RunCodePage(font);
        } else if (element.Kind == kItemWideChar) {
            wide += static_cast<char16_t>(element.Value & 0xFFFF);
        } else if (IsCharacterKind(element.Kind)) {
            // The other character items keep their plain-text code as the unit; a tab item gives
            // 9.
            wide += static_cast<char16_t>(PlainTextCode(element.Kind, element.Value));
        }
    }
    std::unique_ptr<TMemory>& copy = OnDemand().WideText;
    if (!copy)
        copy = std::make_unique<TMemory>();
    // Written byte by byte, low byte first, so the stored form does not depend on the machine's
    // byte order.
    copy->SetSize(static_cast<int32_t>(wide.size() * 2));
    uint8_t* bytes = copy->Data();
    for (size_t i = 0; i < wide.size(); ++i) {
        bytes[2 * i] = static_cast<uint8_t>(wide[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<uint8_t>(wide[i] >> 8);
    }
    Flags |= kWideTextValid;
}

// Gives 0 for an index out of range and as long as there is no copy. Whether the copy is up to
// date is not tested, so BuildWideText has to be called first.
char16_t TPar::WideChar(int32_t index) const {
    const TMemory* copy = WideText();
    if (!copy || index < 0 || index >= copy->Size() / 2)
        return 0;
    const uint8_t* bytes = copy->Data() + 2 * index;
    return static_cast<char16_t>(bytes[0] | bytes[1] << 8);
}

// The walk of ApplyAttributesBeforeChar without the format. The offset is that of the character
// itself, behind any zero-width items in front of it: in two letters, an 8-byte item and a third
// letter, character 2 is at offset 10. An index out of range is moved to the nearest character.
int32_t TPar::StreamOffsetOfChar(int32_t charIndex) const {
    const int32_t count = CharCount();
    if (count <= 0)
        return 0;
    int32_t remaining = std::clamp(charIndex, 0, count - 1);
    int32_t from = 0;
    if (const TCharIndex* index = CharIndex()) {
        const TCharIndex::TPoint& point = index->PointAtOrBefore(remaining);
        remaining -= point.Char;
        from = point.Offset;
    }
    TStreamWalker walker(Stream, from);
    TStreamElement element;
    while (walker.Next(element, remaining + 1)) {
        if (!element.IsItem) {
            if (remaining < element.Length)
                return element.Offset + remaining;
            remaining -= element.Length;
        } else if (IsCharacterKind(element.Kind)) {
            if (remaining == 0)
                return element.Offset;
            --remaining;
        }
    }
    return Stream.Size();
}

// Gives -1 if there are no lines. A line's first character marks the same place as the end of the
// line before, and `hint`, a line number or a negative value for none, helps to choose between the
// two.
int32_t TPar::LineOfChar(int32_t charIndex, int32_t hint, bool preferPrevious) const {
    if (Lines.empty())
        return -1;
    // The last line that starts at or before the character.
    int32_t low = 0, high = LineCount() - 1;
    while (low < high) {
        // Rounded up, or the loop would not end: with low 2 and high 3 the middle must be 3, since
        // 2 would leave `low` where it is.
        int32_t mid = low + (high - low + 1) / 2;
        if (Lines[static_cast<size_t>(mid)]->FirstChar <= charIndex)
            low = mid;
        else
            high = mid - 1;
    }
    const int32_t line = low;
    if (line > 0 && charIndex == Lines[static_cast<size_t>(line)]->FirstChar && hint >= 0 &&
        hint < line && (preferPrevious || !Lines[static_cast<size_t>(line) - 1]->EndsWithBreak()))
        return line - 1;
    return line;
}

// Gathers just the attribute items in front of the first character or range mark; an empty stream
// gives the defaults.
TCharFormat TPar::LeadingCharFormat() const {
    TCharFormat format = DefaultCharFormat();
    TStreamWalker walker(Stream);
    TStreamElement element;
    while (walker.Next(element)) {
        if (!element.IsItem || IsCharacterKind(element.Kind) || IsRangeMarkKind(element.Kind))
            break;
        if (IsAttributeKind(element.Kind))
            format[element.Kind] = static_cast<int32_t>(element.Value);
    }
    return format;
}

// Looks backwards from the end, because range marks may stand behind the section break. Any other
// item ends the search, and so does a run, whose last byte cannot be the 1 that closes an item.
std::optional<TObjectHandle> TPar::EndingSection() const {
    int32_t offset = Stream.Size();
    TStreamElement element;
    while (ItemBefore(Stream, offset, element)) {
        if (element.Kind == kItemSectionBreak)
            return element.Value;
        if (!IsRangeMarkKind(element.Kind))
            break;
        offset = element.Offset;
    }
    return std::nullopt;
}

// The page of the last line answers for the whole paragraph, provided that the lines are valid at
// all.
bool TPar::IsPaginated() const {
    return (Flags & kLinesValid) && !Lines.empty() && Lines.back()->Page != nullptr;
}

namespace {

// Gives an automatically numbered note reference the next number of its kind;
// when its text changes, the note's own paragraphs are laid out again.
bool NumberNoteReference(TPar& par, TObjectHandle handle, int32_t& nextFootnote, int32_t& nextEndnote) {
    // Both the document and the reference must exist. The caller has just read the field's kind
    // from the document, which takes care of that.
    TDoc& doc = *par.Document;
    TField* reference = doc.Fields.Get(handle);
    const TField* note = doc.Fields.Get(reference->Note);
    const bool endnote = note != nullptr && note->Endnote != 0;
    // The number is used up whether or not the text changes, so that the references behind this
    // one are counted on correctly.
    const int32_t number = endnote ? nextEndnote++ : nextFootnote++;
    const TSection& section = doc.SectionOfParagraph(par.Index);
    const TNoteNumberFormats formats{section.Footnotes.NumberFormat, section.Endnotes.NumberFormat};
    if (!reference->UpdateNoteNumberText(formats, number, doc.Fields))
        return false;
    // An empty range to begin with: for a reference without a note the loop below has nothing to
    // do.
    int32_t first = 0;
    int32_t last = -1;
    if (note != nullptr)
        FieldParagraphRange(doc, reference->Note, first, last);
    for (int32_t p = std::max(first, 0); p <= last && p < doc.ParCount(); ++p)
        doc.Par(p).RebuildLines(false, 0);
    return true;
}

} // namespace

// Numbers the automatic note references from `firstLine` to the paragraph's end. The counters are
// the caller's and go up by one for each reference, footnotes and endnotes apart. The result says
// whether the text of at least one reference has changed.
bool TPar::RenumberNoteReferences(int32_t firstLine, int32_t& nextFootnote, int32_t& nextEndnote) {
    int32_t offset = 0;
    // Limited to the stream's size, since a line may still carry an offset from a longer stream. A
    // first line of 0 or out of range means the whole paragraph.
    if (firstLine > 0 && firstLine < LineCount())
        offset = std::min(Lines[static_cast<size_t>(firstLine)]->StreamOffset, Stream.Size());
    TStreamElement element;
    // A reference's range may begin among the zero-width items just before the line's first
    // character. Without this step back its start would be missed and the reference left
    // unnumbered.
    while (ItemBefore(Stream, offset, element) && IsZeroWidthKind(element.Kind))
        offset = element.Offset;
    bool changed = false;
    TStreamWalker walker(Stream, offset);
    while (walker.Next(element)) {
        if (!element.IsItem || element.Kind != kItemRangeStart)
            continue;
        TFieldInfo info = FieldInfoOf(*this, element.Value);
        // The call stands in front of `|| changed`, so each reference is numbered even after a
        // change has been found; the other way round, the rest would be skipped.
        if (info.Kind == kFieldNoteReference && info.AutoNumbered)
            changed = NumberNoteReference(*this, element.Value, nextFootnote, nextEndnote) || changed;
    }
    return changed;
}

// Passes the reference on to each note mark field that begins in this paragraph. A reference that
// is not numbered automatically changes nothing.
bool TPar::SyncNoteMarkText(TObjectHandle noteReference) {
    if (!FieldInfoOf(*this, noteReference).AutoNumbered)
        return false;
    bool changed = false;
    TStreamWalker walker(Stream);
    TStreamElement element;
    while (walker.Next(element)) {
        if (element.IsItem && element.Kind == kItemRangeStart &&
            FieldInfoOf(*this, element.Value).Kind == kFieldNoteMark)
            changed = Document->Fields.SyncNoteMark(noteReference, element.Value) || changed;
    }
    return changed;
}

// A long paragraph answers from the index's count, which typing keeps up to date; otherwise the
// plain text is scanned.
bool TPar::HasNoteMark() const {
    if (const TCharIndex* index = CharIndex())
        return index->NoteMarks > 0;
    return CharCount() > 0 &&
           std::memchr(PlainText().Data(), kCodeNoteMark, static_cast<size_t>(CharCount())) != nullptr;
}

// A count of 0 settles the question for any position. A higher count does not say where the breaks
// are, so the rest of the text is scanned all the same.
bool TPar::HasBreakCharsFrom(int32_t charIndex) const {
    const TCharIndex* index = CharIndex();
    if (index && index->BreakChars == 0)
        return false;
    const int32_t from = std::clamp(charIndex, 0, CharCount());
    return ContainsBreakChars(PlainText().Data() + from, CharCount() - from);
}

// Lists the plain-text positions, in rising order, of wide characters, of characters in a symbol
// font and of those inside a symbol field. The early exit relies on kHasSymbols, which Normalize
// sets, so the paragraph has to be normalised first.
std::vector<int32_t> TPar::SymbolCharPositions() const {
    std::vector<int32_t> positions;
    if (!(Flags & kHasSymbols))
        return positions;
    bool symbolFont = IsSymbolFont(DefaultCharFormat()[kCharFont]);
    // A list and not a flag, because symbol fields may nest or overlap: the text counts as symbols
    // until the last open one has ended.
    std::vector<TObjectHandle> openSymbolFields;
    int32_t index = 0;
    TStreamWalker walker(Stream);
    TStreamElement element;
    while (walker.Next(element)) {
        if (!element.IsItem) {
            if (symbolFont || !openSymbolFields.empty())
                for (int32_t i = 0; i < element.Length; ++i)
                    positions.push_back(index + i);
            index += element.Length;
            continue;
        }
        const uint8_t kind = element.Kind;
        if (IsCharacterKind(kind)) {
            if (kind == kItemWideChar || symbolFont || !openSymbolFields.empty())
                positions.push_back(index);
            ++index;
        } else if (kind == kCharFont) {
            symbolFont = IsSymbolFont(static_cast<int32_t>(element.Value));
        } else if (kind == kItemRangeStart) {
            TFieldInfo info = FieldInfoOf(*this, element.Value);
            if (info.Kind == kFieldOrdinary && info.Type == kFieldTypeSymbol)
                openSymbolFields.push_back(element.Value);
        } else if (kind == kItemRangeEnd) {
            // Closes the field opened last under this handle. An end without an open start, such
            // as that of a field of another type, finds nothing and is passed over.
            auto it = std::find(openSymbolFields.rbegin(), openSymbolFields.rend(), element.Value);
            if (it != openSymbolFields.rend())
                openSymbolFields.erase(std::next(it).base());
        }
    }
    return positions;
}

namespace {

std::optional<TListLevelInfo> ListLevelOf(const TDoc* doc, const TParFormat& format) {
    const TAutoListHandle list = format[kParList];
    if (doc == nullptr || list == kNoAutoList || list == kUndefinedAttr)
        return std::nullopt;
    // A single-level list has its one level at 0, whatever level the paragraph's format names.
    const int32_t level = doc->Lists.IsSingleLevel(list) ? 0 : format[kParListLevel];
    return doc->Lists.LevelInfo(list, level);
}

} // namespace

bool TPar::IsNumbered() const {
    std::optional<TListLevelInfo> level = ListLevelOf(Document, Format);
    return level && level->Numbered;
}

// Takes the number from the marker paragraph's text. For a marker with "1.", a tab and an end
// character, in a paragraph with text of its own, the result is "1." and a space. Without a
// numbered level or a marker it is empty.
std::u16string TPar::ListNumberText() {
    std::optional<TListLevelInfo> level = ListLevelOf(Document, Format);
    if (!level || !level->Numbered || !ListMarker)
        return {};
    // WideChar gives 0 for each character until this copy exists.
    ListMarker->BuildWideText();
    std::u16string text;
    for (int32_t i = 0; i < ListMarker->CharCount(); ++i)
        text += ListMarker->WideChar(i);
    // The marker paragraph's own end character is no part of the number.
    if (!text.empty() && (text.back() == kCodeParEnd || text.back() == kCodeSectionBreak))
        text.pop_back();
    // The character that follows the number is still at the end of the marker's text. It gives way
    // to a space, or to nothing if the paragraph holds at most one character.
    if (level->Follow == kFollowTab || level->Follow == kFollowSpace) {
        if (!text.empty())
            text.pop_back();
        if (CharCount() > 1)
            text += u' ';
    }
    return text;
}

// Lines that move between paragraphs change no page: the summaries the page
// count reads must not outlive them.
void TPar::DetachContent(TParContent& content) {
    if (Document)
        Document->ParSummaries.Forget(Index);
    // The lines are moved out, while stream and plain text are copied, so the paragraph keeps its
    // content and loses just its layout.
    content.Lines = std::move(Lines);
    Lines.clear();
    content.Stream.Assign(Stream);
    content.PlainText.Assign(PlainText());
    // Saved before the line flag is cleared, so that RestoreContent brings the flag back together
    // with the lines.
    content.Flags = Flags;
    Flags &= static_cast<uint8_t>(~kLinesValid);
}

// Takes back what DetachContent handed out and leaves the record empty, so a record can be
// restored once.
void TPar::RestoreContent(TParContent& content) {
    if (Document)
        Document->ParSummaries.Forget(Index);
    Lines = std::move(content.Lines);
    content.Lines.clear();
    Stream.Assign(content.Stream);
    m_plainText.Assign(content.PlainText);
    // The text is present again, even if it had been released before.
    m_releasedChars = -1;
    ++g_plainTextsMade;
    // The index belongs to the stream just replaced, whose sizes might happen to equal the new
    // ones, so it cannot be left to the size check.
    DropCharIndex();
    TextCounts.Key = 0;
    content.Stream.Clear();
    content.PlainText.Clear();
    // The UTF-16 copy and the word list are not part of the record: they were
    // made from whatever content the paragraph held last.
    Flags = static_cast<uint8_t>(content.Flags & ~(kWideTextValid | kWordListValid));
}

// Made for every checked paragraph, so kept small.
struct TPar::TSpellState {
    // The marks and the range were made with this checker; ResetSpellState empties them when
    // another one is active.
    int32_t Checker = 0;
    // The checked characters run from CheckedFrom up to, but not including, CheckedTo. Both at 0
    // mean that nothing has been checked.
    int32_t CheckedFrom = 0;
    int32_t CheckedTo = 0;
    bool HasMisspellings = false;
    bool HasGrammarMarks = false;
    TSpellingMarks Marks;
    // Only the checkers the scan judged the paragraph with, by index: most
    // of them drop out of the race after a few paragraphs, so most
    // paragraphs have none.
    struct TVerdict {
        uint32_t Checker = 0;
        TScanVerdict Value;
    };
    // Sorted by checker, with at most one entry for each. Null until a verdict is stored.
    std::unique_ptr<std::vector<TVerdict>> Verdicts;
};

// Changed text is judged again: its old marks and checked range no longer
// fit it. The language scan's values stay.
template <class TState>
void ForgetSpelling(TState* spell) {
    if (!spell)
        return;
    spell->CheckedFrom = spell->CheckedTo = 0;
    spell->Marks.Clear();
    spell->HasMisspellings = spell->HasGrammarMarks = false;
}

// Marks the derived parts as out of date and leaves the plain text alone, so it suffices by itself
// for code that has filled stream and plain text together.
void TPar::StreamFilled() {
    Flags &= static_cast<uint8_t>(~(kNormalized | kWideTextValid | kWordListValid));
    DropCharIndex();
    TextCounts.Key = 0;
    ForgetSpelling(m_spell.get());
}

// Readers get a shared empty state if the paragraph has none, so asking does not allocate; writers
// go through MutableSpell.
const TPar::TSpellState& TPar::Spell() const {
    static const TSpellState kNone;
    return m_spell ? *m_spell : kNone;
}

TPar::TSpellState& TPar::MutableSpell() {
    if (!m_spell)
        m_spell = std::make_unique<TSpellState>();
    return *m_spell;
}

int32_t TPar::SpellCheckerId() const { return Spell().Checker; }
std::pair<int32_t, int32_t> TPar::CheckedRange() const { return {Spell().CheckedFrom, Spell().CheckedTo}; }
int32_t TPar::MisspellingCount() const { return Spell().Marks.Count(); }
TSpellingMarks::TReader TPar::Misspellings() const { return Spell().Marks.Read(); }
TMisspelling TPar::Misspelling(int32_t index) const { return Spell().Marks.At(index); }
bool TPar::HasMisspellings() const { return Spell().HasMisspellings; }
bool TPar::HasGrammarMarks() const { return Spell().HasGrammarMarks; }

// A checker without an entry gives a default verdict.
TScanVerdict TPar::ScanVerdict(size_t checker) const {
    if (const auto& verdicts = Spell().Verdicts)
        for (const TSpellState::TVerdict& verdict : *verdicts)
            if (verdict.Checker == checker)
                return verdict.Value;
    return {};
}

void TPar::SetScanVerdict(size_t checker, TScanVerdict value) {
    // A negative count is raised to 0 before the conversion, which would otherwise turn it into a
    // huge number and let any checker through.
    if (checker >= static_cast<size_t>(std::max(0, g_services.SpellCheckerCount())))
        return;
    std::unique_ptr<std::vector<TSpellState::TVerdict>>& kept = MutableSpell().Verdicts;
    if (!kept)
        kept = std::make_unique<std::vector<TSpellState::TVerdict>>();
    std::vector<TSpellState::TVerdict>& verdicts = *kept;
    // Finds either the checker's own entry or the place where a new one keeps the order: with
    // entries for 0 and 3, one for 2 goes in front of 3.
    const auto at = std::find_if(verdicts.begin(), verdicts.end(),
                                 [&](const TSpellState::TVerdict& verdict) { return verdict.Checker >= checker; });
    const bool found = at != verdicts.end() && at->Checker == checker;
    // Zero in both fields is not stored, and an entry that is already there is removed, which
    // keeps the list short.
    if (value.Errors == 0 && value.Fingerprint == 0) {
        if (found)
            verdicts.erase(at);
        return;
    }
    if (found)
        at->Value = value;
    else
        verdicts.insert(at, {static_cast<uint32_t>(checker), value});
}

// Brings the state into line with the active checker. If that is unchanged, marks and range stay,
// and just the verdicts of checkers beyond the present count go. For a different checker
// everything is emptied.
void TPar::ResetSpellState() {
    const int32_t active = g_services.ActiveSpellChecker();
    const size_t checkers = static_cast<size_t>(std::max(0, g_services.SpellCheckerCount()));
    // Without a record the state is the empty one of checker 0.
    if (!m_spell && active == 0 && checkers == 0)
        return;
    TSpellState& spell = MutableSpell();
    if (active == spell.Checker) {
        if (spell.Verdicts)
            std::erase_if(*spell.Verdicts,
                          [&](const TSpellState::TVerdict& verdict) { return verdict.Checker >= checkers; });
        return;
    }
    spell.Checker = active;
    spell.CheckedFrom = spell.CheckedTo = 0;
    spell.Marks.Clear();
    spell.HasMisspellings = spell.HasGrammarMarks = false;
    spell.Verdicts.reset();
}

// Keeps one connected range, so a new one is joined to it only if the two touch or overlap. With 0
// to 10 kept, adding 10 to 20 gives 0 to 20, while adding 15 to 20 changes nothing.
void TPar::AddCheckedRange(int32_t from, int32_t to) {
    ResetSpellState();
    TSpellState& spell = MutableSpell();
    if (spell.CheckedFrom == 0 && spell.CheckedTo == 0) {
        spell.CheckedFrom = from;
        spell.CheckedTo = to;
    } else if (from <= spell.CheckedTo && to >= spell.CheckedFrom) {
        spell.CheckedFrom = std::min(spell.CheckedFrom, from);
        spell.CheckedTo = std::max(spell.CheckedTo, to);
    }
    // A checked paragraph gets marks again only when its text changes, which
    // forgets them: the room left for more is given back.
    if (spell.CheckedFrom <= 0 && spell.CheckedTo >= CharCount())
        spell.Marks.ShrinkToFit();
}

void TPar::AddMisspelling(int32_t start, int32_t length, int32_t kind) {
    ResetSpellState();
    TSpellState& spell = MutableSpell();
    // A mark that is not taken leaves the flags alone. Of those taken, each kind but the grammar
    // one counts as a misspelling.
    if (!spell.Marks.Add({start, length, kind}))
        return;
    if (kind == kGrammarMarkKind)
        spell.HasGrammarMarks = true;
    else
        spell.HasMisspellings = true;
}

// A state made with another checker does not count. The range asked for must lie wholly within the
// checked one; an overlap is not enough.
bool TPar::IsSpellChecked(int32_t from, int32_t to) const {
    const TSpellState& spell = Spell();
    return spell.Checker == g_services.ActiveSpellChecker() && from >= spell.CheckedFrom && to <= spell.CheckedTo;
}

// An index behind the end answers for the last character, and an empty paragraph gives the default
// language.
int32_t TPar::LanguageAt(int32_t charIndex) const {
    // The items before the character, from the checkpoint before it.
    TCharFormat format = DefaultCharFormat();
    ApplyAttributesBeforeChar(charIndex, format);
    return format[kCharLanguage];
}

bool TPar::IsWordDelimiter(uint8_t c, int32_t charIndex) const {
    if (WordDelimiterChars[c])
        return true;
    // Looked up after the table, because finding the language means a walk through the stream.
    const int32_t language = LanguageAt(charIndex);
    return g_services.IsApostropheChar(c, language) && g_services.IsElisionLanguage(language);
}

// ---------------------------------------------------------------------------
// The word list of the overused-words checker

namespace {

// A phrase thus has at most 33 words, and the entries of a sentence of n words stay below 33 times
// n instead of growing with its square.
constexpr int kMaxPhraseJoins = 32;

struct TListWord {
    std::string Text; // empty for a link or "&": a place in the sequence only
    int32_t Start = 0;
    int32_t End = 0;
    bool IsNumber = false;
};

// Wants a digit first and then nothing but digits and the four signs: "1,000", "3/4" and "10:30"
// pass, "3rd" and "-5" do not.
bool IsNumberText(const std::string& word) {
    if (word.empty() || !DigitChars[static_cast<uint8_t>(word[0])])
        return false;
    for (char c : word)
        if (!DigitChars[static_cast<uint8_t>(c)] && c != ',' && c != '.' && c != '/' && c != ':')
            return false;
    return true;
}

// Run has already turned several other quote codes into '"', so testing for the plain one is
// enough here.
bool EndsPhrases(const std::string& separator) {
    for (char c : separator)
        if (c == '"' || c == '(' || c == ')' || c == '[' || c == ']' || c == '{' || c == '}')
            return true;
    return false;
}

// Builds the words and phrases of one paragraph, sentence by sentence.
class TWordListBuilder {
public:
    TWordListBuilder(TPar& par, TWordList& list) : m_par(par), m_list(list) {}
    // Hands each sentence's words to `visit` instead of adding entries.
    TWordListBuilder(TPar& par, TWordList& list, const std::function<void(const TSentenceWords&)>& visit)
        : m_par(par), m_list(list), m_visit(&visit) {}

    // Walks the stream once and adds each character either to the open word or to the separator
    // before the next one. When the index reaches a sentence's end, that sentence's words are
    // handed on, and the call after the loop does the same for whatever is still open. The plain
    // text is used just to look one character ahead.
    void Run() {
        const auto spans = SentenceSpans(m_par);
        size_t sentence = 0;
        auto sentenceEnd = [&] {
            return sentence < spans.size() ? spans[sentence].first + spans[sentence].second
                                           : INT32_MAX;
        };
        const uint8_t* plain = m_par.PlainText().Data();
        const int32_t count = m_par.CharCount();
        int32_t language = DefaultCharFormat()[kCharLanguage];
        bool symbolFont = IsSymbolFont(DefaultCharFormat()[kCharFont]);
        int32_t index = 0;

        auto beforeChar = [&] {
            // A loop and not a single test, since more than one sentence may end at or before the
            // same character.
            while (index >= sentenceEnd() && sentence < spans.size()) {
                EndSentence();
                ++sentence;
            }
        };
        // The apostrophe test of each byte, asked once per paragraph and
        // language: the walk would ask it of every character.
        std::array<int8_t, 256> apostrophes;
        // -1 stands for not asked yet, 0 and 1 for the answers.
        apostrophes.fill(-1);
        auto isApostrophe = [&](uint8_t c) {
            int8_t& known = apostrophes[c];
            if (known < 0)
                known = g_services.IsApostropheChar(c, language) ? 1 : 0;
            return known == 1;
        };
        TStreamWalker walker(m_par.Stream);
        TStreamElement element;
        while (walker.Next(element)) {
            if (element.IsItem) {
                if (element.Kind == kCharLanguage) {
                    // The answers hold for one language, so a change of language makes them be
                    // asked anew.
                    if (static_cast<int32_t>(element.Value) != language)
                        apostrophes.fill(-1);
                    language = static_cast<int32_t>(element.Value);
                } else if (element.Kind == kCharFont) {
                    symbolFont = IsSymbolFont(static_cast<int32_t>(element.Value));
                } else if (IsCharacterKind(element.Kind)) {
                    beforeChar();
                    const uint8_t code = PlainTextCode(element.Kind, element.Value);
                    // The codes 13 to 16, the hyphens and dashes, count as '-', which the phrase
                    // rules treat specially; the other character items part words like a space.
                    const bool dashLike = element.Kind == kItemSpecialChar &&
                                          code >= kCodeNonBreakingHyphen && code <= kCodeOptionalHyphen;
                    Separator(dashLike ? '-' : ' ');
                    ++index;
                }
                continue;
            }
            const uint8_t* run = m_par.Stream.Data() + element.Offset;
            for (int32_t i = 0; i < element.Length; ++i, ++index) {
                beforeChar();
                uint8_t c = run[i];
                // Bytes in a symbol font spell no words, so each of them counts as a space.
                if (symbolFont) {
                    Separator(' ');
                    continue;
                }
                if (isApostrophe(c))
                    c = '\'';
                else if (c == 132 || c == 147 || c == 148 || c == 171 || c == 187)
                    c = '"';
                // In a language with elision an apostrophe parts words, so that "l'eau" gives "l"
                // and "eau".
                const bool separator =
                    WordDelimiterChars[c] || (c == '\'' && g_services.IsElisionLanguage(language));
                if (!separator) {
                    WordChar(c, index, language);
                    continue;
                }
                // One of these signs stays in the word if digits stand on both sides of it: "3.5"
                // is one word, while in "3. 5" the stop goes into the separator. The comparison
                // with `count` keeps the look ahead inside the plain text.
                const bool inNumber = (c == ',' || c == '.' || c == '/' || c == ':') &&
                                      !m_word.empty() &&
                                      DigitChars[static_cast<uint8_t>(m_word.back())] &&
                                      index + 1 < count && DigitChars[plain[index + 1]];
                if (inNumber)
                    WordChar(c, index, language);
                else
                    Separator(static_cast<char>(c));
            }
        }
        EndSentence();
    }

private:
    // Made at the first word: the paragraph is normalized by then and stays
    // as it is for the walk.
    const TParagraphWords& Links() {
        if (!m_links)
            m_links = std::make_unique<TParagraphWords>(static_cast<const TPar&>(m_par));
        return *m_links;
    }

    void WordChar(uint8_t c, int32_t index, int32_t language) {
        // The first character decides where the word starts and which language it is checked in,
        // even if the language changes within the word.
        if (m_word.empty()) {
            m_wordStart = index;
            m_wordLanguage = language;
        }
        m_word += static_cast<char>(c);
        m_wordEnd = index + 1;
    }

    void Separator(char c) {
        // The open word is closed first, so that the character lands in the separator behind it.
        // '#', '$' and byte 128 end a word as well but are not recorded.
        EndWord();
        if (c != '#' && c != '$' && static_cast<uint8_t>(c) != 128)
            m_separator += c;
    }

    // Turns the gathered characters into a word with the separator before it. Words in a link and
    // a lone "&" are entered with empty text, so they keep their place in the sequence without
    // being read.
    void EndWord() {
        if (m_word.empty())
            return;
        std::string word = std::move(m_word);
        m_word.clear();
        const int32_t language = m_wordLanguage;
        // The word is dropped and m_separator stays as it is: what stood before and behind the
        // word runs together, and separators and words remain paired.
        if (language == kLangNoProof)
            return;
        TListWord entry;
        entry.Start = m_wordStart;
        entry.End = m_wordEnd;
        if (word != "&" && !Links().IsInLink(m_wordStart)) {
            // Leading apostrophes are taken off one at a time until the checker knows the word, so
            // a word that is spelled with one keeps it. At the end a single one is taken off
            // unasked. Start and End still cover the word as it was typed.
            while (!word.empty() && word[0] == '\'' && !g_services.CheckWord(language, word))
                word.erase(0, 1);
            if (!word.empty() && word.back() == '\'')
                word.pop_back();
            if (word.empty())
                return;
            word = g_services.NormalizeApostrophes(word);
            entry.IsNumber = IsNumberText(word) || g_services.SplitOrdinal(language, word);
            entry.Text = g_services.WordBaseForm(language, word);
            if (!m_visit)
                m_list.Add(entry.Text, {m_par.Index, entry.Start, entry.End, entry.IsNumber, false});
        } else if (!m_visit) {
            m_list.Add(std::string(), {m_par.Index, entry.Start, entry.End, false, false});
        }
        m_separators.push_back(std::move(m_separator));
        m_separator.clear();
        m_words.push_back(std::move(entry));
    }

    // separators[i] stands before words[i]; the last one follows the last word.
    void EndSentence() {
        EndWord();
        // Makes the separators one more than the words, which the phrase loop needs: for the last
        // word it reads the separator behind it.
        m_separators.push_back(std::move(m_separator));
        m_separator.clear();
        if (m_visit) {
            VisitSentence();
            return;
        }
        const size_t n = m_words.size();
        for (size_t i = 0; i < n; ++i) {
            // Neither end of a phrase may cut through a hyphen. For "well-known author" the
            // phrases are "well-known" and "well-known author", but not "known author".
            if (Contains(m_separators[i], '-'))
                continue;
            std::string text = m_words[i].Text;
            bool isNumber = m_words[i].IsNumber;
            for (size_t j = i + 1; j < n && j <= i + kMaxPhraseJoins; ++j) {
                if (EndsPhrases(m_separators[j]))
                    break;
                text += m_separators[j];
                text += m_words[j].Text;
                isNumber = isNumber || m_words[j].IsNumber;
                if (!Contains(m_separators[j + 1], '-'))
                    m_list.Add(text, {m_par.Index, m_words[i].Start, m_words[j].End, isNumber, true});
            }
        }
        m_words.clear();
        m_separators.clear();
    }

    // Hands the sentence over as parallel lists, with one separator more than there are words. The
    // lists are the builder's own and are filled again for the next sentence, so the visitor has
    // to copy what it wants to keep.
    void VisitSentence() {
        m_sentence.Words.clear();
        m_sentence.Texts.clear();
        for (TListWord& word : m_words) {
            m_sentence.Words.push_back({m_par.Index, word.Start, word.End, word.IsNumber, false});
            m_sentence.Texts.push_back(std::move(word.Text));
        }
        // Swapped, so that both keep their room for the next sentence.
        m_sentence.Separators.swap(m_separators);
        (*m_visit)(m_sentence);
        m_words.clear();
        m_separators.clear();
    }

    TPar& m_par;
    std::unique_ptr<TParagraphWords> m_links;
    TWordList& m_list;
    // Null while entries go into the list. Otherwise it points to the caller's function, which
    // must outlive the builder.
    const std::function<void(const TSentenceWords&)>* m_visit = nullptr;
    TSentenceWords m_sentence;
    std::string m_word;
    int32_t m_wordStart = 0;
    int32_t m_wordEnd = 0;
    int32_t m_wordLanguage = 0;
    std::string m_separator;
    std::vector<TListWord> m_words;
    std::vector<std::string> m_separators;
};

} // namespace

// `visit` must not change the paragraph, because the walk holds pointers into its stream and plain
// text.
void TPar::WalkSentenceWords(const std::function<void(const TSentenceWords&)>& visit) {
    Normalize();
    // Stays empty: with a visitor the builder adds no entries.
    TWordList unused;
    TWordListBuilder(*this, unused, visit).Run();
}

// Makes the list if the flag says it is out of date, and leaves its entries sorted by text and,
// for equal texts, by start.
void TPar::BuildWordList() {
    Normalize();
    std::unique_ptr<TWordList>& made = OnDemand().WordList;
    if (!made)
        made = std::make_unique<TWordList>();
    TWordList& list = *made;
    if (!(Flags & kWordListValid)) {
        list.Clear();
        TWordListBuilder(*this, list).Run();
        // Positions are sorted and not the entries themselves, because the comparison looks up
        // texts and record offsets in the list as it stands.
        std::vector<size_t> order(list.m_entries.size());
        std::iota(order.begin(), order.end(), size_t{0});
        // Offset 4 of a record is its start, as Add writes it.
        auto start = [&](size_t i) { return ReadLe32(list.m_records.Data() + list.m_entries[i].second + 4); };
        std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            const int compared = list.m_entries[a].first.compare(list.m_entries[b].first);
            if (compared != 0)
                return compared < 0;
            return start(a) < start(b);
        });
        // The texts are moved over after the sort has ended; a text moved away earlier would
        // compare as something else.
        std::vector<std::pair<std::string, int32_t>> sorted;
        sorted.reserve(order.size());
        for (size_t i : order)
            sorted.push_back(std::move(list.m_entries[i]));
        list.m_entries = std::move(sorted);
        // Repeats the texts in the same order, so a position found in m_sorted is also the entry's
        // index.
        list.m_sorted.clear();
        list.m_sorted.reserve(list.m_entries.size());
        for (const auto& entry : list.m_entries)
            list.m_sorted.push_back(entry.first);
        Flags |= kWordListValid;
    }
    // The index is refreshed by layout passes, so every call brings it up to date.
    for (int32_t offset = 0; offset < list.m_records.Size(); offset += kWordEntrySize)
        WriteLe32(list.m_records.Data() + offset, static_cast<uint32_t>(Index));
}
