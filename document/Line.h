#pragma once

#include "document/LinePositions.h"
#include "foundation/text/Formats.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

class TDoc;
class TPar;
class TPage;
namespace platform {
class TDeviceContext;
}

// The 32-bit value of a stream item that names an object (a field, a section,
// a picture, an OLE object): an index into the document's table of such
// objects, so that items keep their 8-byte layout on every system. 0 is none.
using TObjectHandle = uint32_t;
constexpr TObjectHandle kNoObject = 0;

// A field of a record kept narrower than the int32_t its readers and writers
// use, for values bounded by construction; a value beyond the narrow type's
// range is stored as the nearest one it can hold.
template <class TNarrow>
class TNarrowInt {
public:
    constexpr TNarrowInt(int32_t value = 0) : m_value(Narrow(value)) {}
    constexpr operator int32_t() const { return m_value; }
    constexpr TNarrowInt& operator=(int32_t value) {
        m_value = Narrow(value);
        return *this;
    }
    constexpr TNarrowInt& operator+=(int32_t delta) { return *this = int32_t{m_value} + delta; }
    constexpr TNarrowInt& operator-=(int32_t delta) { return *this = int32_t{m_value} - delta; }

private:
    static constexpr TNarrow Narrow(int32_t value) {
        return static_cast<TNarrow>(std::clamp<int32_t>(value, std::numeric_limits<TNarrow>::min(),
                                                        std::numeric_limits<TNarrow>::max()));
    }
    TNarrow m_value;
};

// Where line building stands in a paragraph's content stream.
struct TStreamCursor {
    const uint8_t* Bytes = nullptr;
    int32_t Remaining = 0;
};

// The page a line lies on, as its readers see it: none while that page is set
// aside by pagination (waiting to be taken back or dropped), so that setting
// a page aside need not touch each of its lines. Written through
// TLine::SetPage.
class TLinePage {
public:
    TLinePage() = default;
    TLinePage(const TLinePage&) = delete;
    TLinePage& operator=(const TLinePage&) = delete;

    operator TPage*() const { return Get(); }
    TPage* operator->() const { return Get(); }
    TPage* Get() const;
    // The page that lists the line, even while it is set aside.
    TPage* Listing() const { return m_page; }

private:
    friend class TLine;
    TPage* m_page = nullptr;
};

// One laid-out line of a paragraph. Layout works in layout units (eighths of
// an unzoomed pixel); once a line is finished its vertical metrics are in
// unzoomed pixels. Only line layout creates lines; the paragraph owns them.
class TLine {
public:
    explicit TLine(TPar* paragraph);
    ~TLine();
    TLine(const TLine&) = delete;
    TLine& operator=(const TLine&) = delete;
    // Lines come from chunks of their own, many to a chunk: a document
    // holds tens of thousands, made and freed together, and the general
    // heap would add a header and a search to each.
    static void* operator new(std::size_t size);
    static void operator delete(void* line, std::size_t size) noexcept;

    // A document holds tens of thousands of lines, so the record is kept
    // small: fields bounded by construction are narrow, and what only lines
    // of notes (see TopExtra) or drawn lines (see DisplayWidths) have lies
    // beside the line. What pagination reads or writes for every line it
    // places comes first, within one cache line.
    TPar* Par = nullptr;
    TLinePage Page;             // not owned
    int32_t LineIndex = 0;
    int32_t PageSlot = 0;
    int32_t AvailWidth = 0;     // layout units
    // Heights and the top on the page in pixels: unzoomed ones up to 341
    // inches at 96 dots an inch, past anything a page holds (22 inches at
    // most, a picture fitted to it), and zoomed ones while a line is measured
    // again at up to 500 %, which keeps only its positions; a picture scaled
    // beyond that is kept as the tallest line these hold. Layout units,
    // eight to the pixel, stay in 32 bits in the line builder while it runs.
    TNarrowInt<int16_t> Y;
    TNarrowInt<int16_t> Height;
    TNarrowInt<int16_t> SpacingOverlap;
    TNarrowInt<int16_t> Ascent;
    TNarrowInt<int16_t> Descent;
    TNarrowInt<int16_t> TextAscent; // text runs only, objects excluded
    TNarrowInt<int8_t> Column{-1}; // -1, or below kMaxColumns
    // Which break characters the line begins and ends with, noted when it is
    // built (kBreakChars* bits): pagination asks for every line it places,
    // and reading the text there costs a memory access a line.
    uint8_t BreakChars = 0;
    uint8_t PaintFlag : 1 = 0;
    uint8_t ObjectFitted : 1 = 0;
    uint8_t ExtendedRepaint : 1 = 0; // drawing may reach outside the line's box
    uint8_t Hyphenated : 1 = 0;

private:
    uint8_t m_hasNoteFields : 1 = 0;
    uint8_t m_hasDisplayWidths : 1 = 0;
    // LayoutAscent less eight times the ascent: the ascent is that in layout
    // units rounded to pixels, so it lies between -4 and 3.
    TNarrowInt<int8_t> m_layoutAscentRest;

public:
    int32_t FirstChar = 0;
    int32_t CharCount = 0;
    int32_t StreamOffset = 0;
    int32_t StreamLength = 0;
    int32_t FormatIndex = 0;    // of the format at the line's first character
    // Position k is the x of the left edge of character k in layout units;
    // there are CharCount + 1 of them.
    TLinePositions Positions;

    // The ascent before the conversion to pixels, in layout units; set after
    // the ascent, which it follows.
    int32_t LayoutAscent() const { return int32_t{Ascent} * 8 + m_layoutAscentRest; }
    void SetLayoutAscent(int32_t units) {
        m_layoutAscentRest = static_cast<int32_t>(std::clamp<int64_t>(int64_t{units} - int64_t{Ascent} * 8, -128, 127));
    }

    // Device pixels at the display key's zoom, with that key and the origin.
    // Only lines that have been drawn or measured on screen have them, a few
    // pages' worth, so they lie beside the line, made when first written.
    const TDisplayWidths& DisplayWidths() const;
    TDisplayWidths& MutableDisplayWidths();
    // Forgets the widths, the key and the origin.
    void ClearDisplayWidths();
    // Exchanges the line's widths, key and origin with the others.
    void SwapDisplayWidths(TDisplayWidths& other);

    // Horizontal zoom * 65536 + zoom of the display widths; kNoDisplayKey
    // before they are made.
    int32_t DisplayKey() const { return m_hasDisplayWidths ? DisplayWidths().Key() : kNoDisplayKey; }
    // Unzoomed pixels, set with the display widths.
    int32_t XOrigin() const { return m_hasDisplayWidths ? DisplayWidths().Origin() : 0; }

    // The room above the line's text that notes make (TopExtra: for the
    // separator above a page's notes; TopExtra2: what moves footnotes down
    // to the page's bottom), and the last note references the line holds.
    // Only lines of notes and lines with references have any, so they are
    // kept beside the line, made when one of them is first set.
    int32_t TopExtra() const { return m_hasNoteFields ? NoteFields().TopExtra : 0; }
    int32_t TopExtra2() const { return m_hasNoteFields ? NoteFields().TopExtra2 : 0; }
    TObjectHandle LastFootnoteRef() const { return m_hasNoteFields ? NoteFields().LastFootnoteRef : kNoObject; }
    TObjectHandle LastEndnoteRef() const { return m_hasNoteFields ? NoteFields().LastEndnoteRef : kNoObject; }
    TObjectHandle LastNoteRef(bool endnote) const { return endnote ? LastEndnoteRef() : LastFootnoteRef(); }
    void SetTopExtra(int32_t value) { SetNoteField(&TNoteFields::TopExtra, value); }
    void SetTopExtra2(int32_t value) { SetNoteField(&TNoteFields::TopExtra2, value); }
    void SetLastFootnoteRef(TObjectHandle value) { SetNoteField(&TNoteFields::LastFootnoteRef, value); }
    void SetLastEndnoteRef(TObjectHandle value) { SetNoteField(&TNoteFields::LastEndnoteRef, value); }
    void SetLastNoteRef(bool endnote, TObjectHandle value) {
        endnote ? SetLastEndnoteRef(value) : SetLastFootnoteRef(value);
    }

    // A line that leaves a page set aside stops being listed there, so that
    // such a page only ever lists lines that still lie on it.
    void SetPage(TPage* page) {
        if (Page.m_page != page)
            ChangePage(page);
    }

    // Gives up the positions (TLinePositions::Release) and the display
    // widths, which drawing makes again from them.
    void ReleasePositions() {
        Positions.Release();
        ClearDisplayWidths();
    }

    // A new line that starts where the paragraph's last line ends.
    static std::unique_ptr<TLine> Create(TPar& paragraph);

    void Build(TStreamCursor& cursor);
    void ApplyAlignment();
    void FinishMetrics();

    int32_t TextTop() const;
    int32_t TextBottom() const { return TextTop() + Ascent + Descent; }
    // The same for a line of a paragraph of the document itself (not a list
    // marker's), which pagination asks for every line it places.
    int32_t OwnTextTop() const;
    int32_t OwnTextBottom() const { return OwnTextTop() + Ascent + Descent; }
    bool IsFirstTextLine() const;
    // The bits of BreakChars, read from the text when not noted yet.
    enum : uint8_t {
        kStartsWithBreak = 1,             // a section, column or page break
        kStartsWithColumnOrPageBreak = 2,
        kEndsWithColumnOrPageBreak = 4,
        kEndsWithSectionBreak = 8,
        kBreakCharsNoted = 0x80,
    };
    uint8_t BreakCharsAtEnds() const;
    // Notes the break characters at the line's ends once its characters are known.
    void NoteBreakChars();
    bool EndsWithBreak() const;
    bool EndsWithForcedBreak() const {
        // Noted bits answer most lines without reading further into the record.
        if ((BreakChars & kBreakCharsNoted) && !(BreakChars & (kEndsWithColumnOrPageBreak | kEndsWithSectionBreak)))
            return false;
        return EndsWithForcedBreakByText();
    }
    bool IsLoneForcedBreak() const { return EndsWithForcedBreak() && CharCount == 1; }
    bool ShowsListMarker() const;

    // Display widths and positions at the document's zoom.
    void ComputeDisplayWidths();
    int32_t CharX(int32_t n);
    int32_t CharIndexAtX(int32_t x);
    void ColumnBlockRange(int32_t& first, int32_t& last);
    int32_t DrawHeight() const;
    int32_t ColumnLeft() const;
    bool IsInLastUsedColumn() const;
    bool HoldsSelectedObject() const;

    // Drawing (LineDrawing.cpp): at the view position of the line's band on
    // screen, or offset by x and y on a device.
    void Paint(platform::TDeviceContext& target, int32_t x, int32_t y);
    bool SelectedFragmentRange(int32_t& first, int32_t& last) const;

private:
    struct TNoteFields {
        int32_t TopExtra = 0;
        int32_t TopExtra2 = 0;
        TObjectHandle LastFootnoteRef = kNoObject;
        TObjectHandle LastEndnoteRef = kNoObject;
    };
    const TNoteFields& NoteFields() const;
    TNoteFields& MutableNoteFields();
    void DropNoteFieldsIfDefault();
    void SetNoteField(int32_t TNoteFields::*field, int32_t value);
    void SetNoteField(TObjectHandle TNoteFields::*field, TObjectHandle value);

    void ChangePage(TPage* page);
    bool EndsWithForcedBreakByText() const;
};
static_assert(sizeof(void*) != 8 || sizeof(TLine) == 72, "a line's record grew");

// Makes a line's released positions again (TLinePositions::Release): the
// line is built again from its start, as breaking again from it would.
void RemakeLinePositions(TLine& line);
// The line whose own positions these are.
TLine& LineOfPositions(TLinePositions& positions);

using TLineList = std::vector<std::unique_ptr<TLine>>;

// Where one line lies, taken before a paragraph is broken again so that the
// new lines can take the old places when nothing moved.
class TLineOnPageInfo {
public:
    explicit TLineOnPageInfo(const TLine& line);
    void RestoreTo(TLine& line) const;

    TPage* Page = nullptr;
    int32_t PageSlot = 0;
    int32_t StoryIndex[3] = {-1, -1, -1}; // in the page's main, footnote and endnote lists
    int32_t Y = 0;
    uint8_t ExtendedRepaint = 0;
    uint8_t ObjectFitted = 0;
    // Which break characters the line begins and ends with, noted when it is
    // built (kBreakChars* bits): pagination asks for every line it places,
    // and reading the text there costs a memory access a line.
    uint8_t BreakChars = 0;
    // Whether the line's spelling waves could reach the line below: they
    // are to be taken off there too when the line is redrawn.
    uint8_t WavesReachBelow = 0;
    int32_t Column = -1;
    int32_t Height = 0;
    int32_t CharCount = 0;
};

// The bytes before the next 0 byte: a run of plain characters.
int32_t GetPlainRunLength(const uint8_t* bytes, int32_t length);

// The document's table of layout formats (size and kerning threshold in
// layout units). Records are only appended, so an index stays valid.
int32_t FindOrAddFormat(TDoc& document, const TCharFormat& format);
// The record with size and kerning threshold back in half-points.
void LoadFormat(const TDoc& document, int32_t index, TCharFormat& format);
