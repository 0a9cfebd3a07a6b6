#include "document/Line.h"

#include "document/Document.h"
#include "document/Page.h"
#include "document/Paragraph.h"
#include "document/Sections.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_map>

namespace {

int32_t HalfUpDiv8(int32_t v) { return v >= 0 ? (v + 4) / 8 : -((-v + 4) / 8); }

uint8_t CharAt(const TPar& par, int32_t index) {
    if (index < 0 || index >= par.CharCount())
        return 0;
    return par.PlainText().Data()[index];
}

bool IsColumnOrPageBreak(uint8_t c) { return c == kCodeColumnBreak || c == kCodePageBreak; }

// Empties the entries of a set-aside page that list the line: its page slot
// in the page's list and, a main line being at the same index in the main
// list unless the page holds notes, the story list.
void ForgetListing(TPage& page, const TLine& line) {
    const size_t slot = static_cast<size_t>(line.PageSlot);
    const auto forget = [&line](std::vector<TLine*>& list, size_t at) {
        if (at < list.size() && list[at] == &line) {
            list[at] = nullptr;
            return true;
        }
        auto it = std::find(list.begin(), list.end(), &line);
        if (it == list.end())
            return false;
        *it = nullptr;
        return true;
    };
    forget(page.Lines, slot);
    if (!forget(page.MainLines, slot) && !forget(page.FootnoteLines, SIZE_MAX))
        forget(page.EndnoteLines, SIZE_MAX);
}

} // namespace

// ---- Line storage ----

#if defined(__SANITIZE_ADDRESS__)
#define QUL_LINES_FROM_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUL_LINES_FROM_HEAP 1
#endif
#endif

#ifndef QUL_LINES_FROM_HEAP
namespace {

// A chunk is aligned to its size, so that a line finds its chunk from its
// own address. Chunks with free slots are listed; an emptied chunk is freed
// unless it is the only spare one.
constexpr size_t kChunkBytes = 32 * 1024;

struct TLineChunk {
    TLineChunk* Previous = nullptr;
    TLineChunk* Next = nullptr;
    void* FreeSlots = nullptr; // each free slot holds the next one's address
    uint32_t Used = 0;
    uint32_t Bumped = 0;       // slots handed out from the untouched end
    bool Listed = false;
};

constexpr size_t kSlotBytes = (sizeof(TLine) + alignof(TLine) - 1) / alignof(TLine) * alignof(TLine);
constexpr size_t kFirstSlot = (sizeof(TLineChunk) + alignof(TLine) - 1) / alignof(TLine) * alignof(TLine);
constexpr uint32_t kSlotsPerChunk = static_cast<uint32_t>((kChunkBytes - kFirstSlot) / kSlotBytes);

TLineChunk* g_withRoom = nullptr;
TLineChunk* g_spareChunk = nullptr;

void List(TLineChunk& chunk) {
    chunk.Previous = nullptr;
    chunk.Next = g_withRoom;
    if (g_withRoom)
        g_withRoom->Previous = &chunk;
    g_withRoom = &chunk;
    chunk.Listed = true;
}

void Unlist(TLineChunk& chunk) {
    if (chunk.Previous)
        chunk.Previous->Next = chunk.Next;
    else
        g_withRoom = chunk.Next;
    if (chunk.Next)
        chunk.Next->Previous = chunk.Previous;
    chunk.Previous = chunk.Next = nullptr;
    chunk.Listed = false;
}

TLineChunk& ChunkWithRoom() {
    if (g_withRoom)
        return *g_withRoom;
    void* memory = g_spareChunk;
    g_spareChunk = nullptr;
    if (!memory)
        memory = std::aligned_alloc(kChunkBytes, kChunkBytes);
    if (!memory)
        throw std::bad_alloc();
    TLineChunk* chunk = new (memory) TLineChunk;
    List(*chunk);
    return *chunk;
}

} // namespace
#endif

void* TLine::operator new(std::size_t size) {
#ifdef QUL_LINES_FROM_HEAP
    return ::operator new(size);
#else
    if (size != sizeof(TLine))
        return ::operator new(size);
    TLineChunk& chunk = ChunkWithRoom();
    void* slot = chunk.FreeSlots;
    if (slot) {
        std::memcpy(&chunk.FreeSlots, slot, sizeof(void*));
    } else {
        slot = reinterpret_cast<uint8_t*>(&chunk) + kFirstSlot + size_t{chunk.Bumped} * kSlotBytes;
        ++chunk.Bumped;
    }
    ++chunk.Used;
    if (!chunk.FreeSlots && chunk.Bumped == kSlotsPerChunk)
        Unlist(chunk);
    return slot;
#endif
}

void TLine::operator delete(void* line, std::size_t size) noexcept {
#ifdef QUL_LINES_FROM_HEAP
    // Unsized: not every compiler turns on sized deallocation by default.
    (void)size;
    ::operator delete(line);
#else
    if (!line)
        return;
    if (size != sizeof(TLine)) {
        ::operator delete(line);
        return;
    }
    auto* chunk = reinterpret_cast<TLineChunk*>(reinterpret_cast<uintptr_t>(line) & ~uintptr_t{kChunkBytes - 1});
    --chunk->Used;
    if (chunk->Used == 0) {
        if (chunk->Listed)
            Unlist(*chunk);
        chunk->~TLineChunk();
        if (g_spareChunk)
            std::free(chunk);
        else
            g_spareChunk = chunk;
        return;
    }
    std::memcpy(line, &chunk->FreeSlots, sizeof(void*));
    chunk->FreeSlots = line;
    if (!chunk->Listed)
        List(*chunk);
#endif
}

// ---- Fields of note lines ----

namespace {

// Keyed by the line: the few lines that have note fields find theirs here,
// and every other line reads their defaults from its own flag. Never freed,
// so that a line freed late in the program's exit still finds it.
template <class TFields>
std::unordered_map<const TLine*, TFields>& NoteFieldTable() {
    static auto* table = new std::unordered_map<const TLine*, TFields>;
    return *table;
}

} // namespace

const TLine::TNoteFields& TLine::NoteFields() const { return NoteFieldTable<TNoteFields>().at(this); }

TLine::TNoteFields& TLine::MutableNoteFields() {
    m_hasNoteFields = 1;
    return NoteFieldTable<TNoteFields>()[this];
}

void TLine::DropNoteFieldsIfDefault() {
    const TNoteFields& fields = NoteFields();
    if (fields.TopExtra == 0 && fields.TopExtra2 == 0 && fields.LastFootnoteRef == kNoObject &&
        fields.LastEndnoteRef == kNoObject) {
        NoteFieldTable<TNoteFields>().erase(this);
        m_hasNoteFields = 0;
    }
}

void TLine::SetNoteField(int32_t TNoteFields::*field, int32_t value) {
    if (!m_hasNoteFields && value == 0)
        return;
    MutableNoteFields().*field = value;
    DropNoteFieldsIfDefault();
}

void TLine::SetNoteField(TObjectHandle TNoteFields::*field, TObjectHandle value) {
    if (!m_hasNoteFields && value == kNoObject)
        return;
    MutableNoteFields().*field = value;
    DropNoteFieldsIfDefault();
}

// ---- Display widths ----

namespace {

// Keyed by the line, as the note fields are. Nodes stay where they are until
// erased, so the last line looked up keeps its entry's address: drawing and
// hit-testing ask for one line's widths many times in a row.
std::unordered_map<const TLine*, TDisplayWidths>& DisplayWidthTable() {
    static auto* table = new std::unordered_map<const TLine*, TDisplayWidths>;
    return *table;
}
const TLine* g_lastWidthsLine = nullptr;
TDisplayWidths* g_lastWidths = nullptr;

const TDisplayWidths& NoDisplayWidths() {
    static const TDisplayWidths none;
    return none;
}

} // namespace

const TDisplayWidths& TLine::DisplayWidths() const {
    if (!m_hasDisplayWidths)
        return NoDisplayWidths();
    if (g_lastWidthsLine != this) {
        g_lastWidths = &DisplayWidthTable().at(this);
        g_lastWidthsLine = this;
    }
    return *g_lastWidths;
}

TDisplayWidths& TLine::MutableDisplayWidths() {
    if (m_hasDisplayWidths)
        return const_cast<TDisplayWidths&>(DisplayWidths());
    m_hasDisplayWidths = 1;
    g_lastWidths = &DisplayWidthTable()[this];
    g_lastWidthsLine = this;
    return *g_lastWidths;
}

void TLine::ClearDisplayWidths() {
    if (!m_hasDisplayWidths)
        return;
    if (g_lastWidthsLine == this) {
        g_lastWidthsLine = nullptr;
        g_lastWidths = nullptr;
    }
    DisplayWidthTable().erase(this);
    m_hasDisplayWidths = 0;
}

void TLine::SwapDisplayWidths(TDisplayWidths& other) {
    if (!m_hasDisplayWidths && !other.Holds())
        return;
    MutableDisplayWidths().swap(other);
    if (!DisplayWidths().Holds())
        ClearDisplayWidths();
}

TPage* TLinePage::Get() const { return m_page && !m_page->SetAside ? m_page : nullptr; }

void TLine::ChangePage(TPage* page) {
    TPage* old = Page.m_page;
    if (old)
        old->LinesTouched = true;
    if (old && old->SetAside)
        ForgetListing(*old, *this);
    Page.m_page = page;
}

TLine::TLine(TPar* paragraph) : Par(paragraph) {}

TLine& LineOfPositions(TLinePositions& positions) {
    // A line is no standard-layout class, but its members lie at fixed
    // offsets all the same, as they do for every class without virtual bases.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
    constexpr size_t offset = offsetof(TLine, Positions);
#pragma GCC diagnostic pop
    return *reinterpret_cast<TLine*>(reinterpret_cast<char*>(&positions) - offset);
}

// A line freed while a page still lists it (its paragraph's content freed
// with an undo step, say) takes itself off that page, so that the page never
// holds a freed line. The lines after it move up, and their page slots with
// them: an in-place reflow puts its new lines back by slot.
TLine::~TLine() {
    if (m_hasNoteFields)
        NoteFieldTable<TNoteFields>().erase(this);
    ClearDisplayWidths();
    TPage* page = Page.Listing();
    if (!page)
        return;
    page->LinesTouched = true;
    if (page->SetAside) {
        ForgetListing(*page, *this);
        return;
    }
    std::vector<TLine*>& lines = page->Lines;
    const size_t from = static_cast<size_t>(std::find(lines.begin(), lines.end(), this) - lines.begin());
    for (std::vector<TLine*>* list : {&page->Lines, &page->MainLines, &page->FootnoteLines, &page->EndnoteLines})
        list->erase(std::remove(list->begin(), list->end(), this), list->end());
    // An entry may stand empty while a reflow replaces its line.
    for (size_t i = from; i < lines.size(); ++i)
        if (lines[i])
            lines[i]->PageSlot = static_cast<int32_t>(i);
}

std::unique_ptr<TLine> TLine::Create(TPar& paragraph) {
    auto line = std::make_unique<TLine>(&paragraph);
    if (!paragraph.Lines.empty()) {
        const TLine& last = *paragraph.Lines.back();
        line->StreamOffset = last.StreamOffset + last.StreamLength;
        line->FirstChar = last.FirstChar + last.CharCount;
    }
    return line;
}

bool TLine::IsFirstTextLine() const {
    if (!Par)
        return LineIndex == 0;
    for (int32_t i = 0; i < FirstChar; ++i)
        if (!IsColumnOrPageBreak(CharAt(*Par, i)))
            return false;
    return true;
}

bool TLine::EndsWithBreak() const {
    if (!Par || CharCount <= 0)
        return false;
    const uint8_t c = CharAt(*Par, FirstChar + CharCount - 1);
    return c == kCodeColumnBreak || c == kCodeLineBreak || c == kCodePageBreak;
}

uint8_t TLine::BreakCharsAtEnds() const {
    if (BreakChars & kBreakCharsNoted)
        return BreakChars;
    uint8_t bits = 0;
    if (!Par)
        return 0;
    const uint8_t first = CharAt(*Par, FirstChar);
    if (first == kCodeSectionBreak || IsColumnOrPageBreak(first))
        bits |= kStartsWithBreak;
    if (IsColumnOrPageBreak(first))
        bits |= kStartsWithColumnOrPageBreak;
    if (CharCount > 0) {
        const uint8_t last = CharAt(*Par, FirstChar + CharCount - 1);
        if (IsColumnOrPageBreak(last))
            bits |= kEndsWithColumnOrPageBreak;
        if (last == kCodeSectionBreak)
            bits |= kEndsWithSectionBreak;
    }
    return bits;
}

void TLine::NoteBreakChars() {
    BreakChars = 0;
    BreakChars = static_cast<uint8_t>(BreakCharsAtEnds() | kBreakCharsNoted);
}

bool TLine::EndsWithForcedBreakByText() const {
    if (!Par || CharCount <= 0)
        return false;
    const uint8_t bits = BreakCharsAtEnds();
    if (bits & kEndsWithColumnOrPageBreak)
        return true;
    if (!(bits & kEndsWithSectionBreak) || !Par->Document)
        return false;
    const auto handle = Par->EndingSection();
    if (!handle)
        return false;
    const TSection* section = Par->Document->SectionByHandle(*handle);
    return section && section->Format.BreakKind >= kBreakNextPage && section->Format.BreakKind <= kBreakOddPage;
}


TLineOnPageInfo::TLineOnPageInfo(const TLine& line)
    : Page(line.Page), PageSlot(line.PageSlot), Y(line.Y), ExtendedRepaint(line.ExtendedRepaint),
      ObjectFitted(line.ObjectFitted), Column(line.Column), Height(line.Height), CharCount(line.CharCount) {}

void TLineOnPageInfo::RestoreTo(TLine& line) const {
    line.SetPage(Page);
    if (Page)
        Page->LinesTouched = true;
    line.PageSlot = PageSlot;
    line.Y = Y;
    line.Column = Column;
}

int32_t GetPlainRunLength(const uint8_t* bytes, int32_t length) {
    const void* zero = length > 0 ? std::memchr(bytes, 0, static_cast<size_t>(length)) : nullptr;
    return zero ? static_cast<int32_t>(static_cast<const uint8_t*>(zero) - bytes) : std::max(0, length);
}

int32_t FindOrAddFormat(TDoc& document, const TCharFormat& format) {
    auto& table = document.FormatRecords;
    for (size_t i = table.size(); i-- > 0;)
        if (table[i].Slot == format.Slot)
            return static_cast<int32_t>(i);
    table.push_back(format);
    return static_cast<int32_t>(table.size() - 1);
}

void LoadFormat(const TDoc& document, int32_t index, TCharFormat& format) {
    const auto& table = document.FormatRecords;
    if (index < 0 || static_cast<size_t>(index) >= table.size()) {
        format = DefaultCharFormat();
        return;
    }
    format = table[static_cast<size_t>(index)];
    format[kCharSize] = HalfUpDiv8(format[kCharSize]);
    if (format[kCharKerning] > 0)
        format[kCharKerning] = HalfUpDiv8(format[kCharKerning]);
}
