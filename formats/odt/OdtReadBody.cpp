// The body of an OpenDocument text: paragraphs, runs, lists, frames and tables.

#include "formats/odt/OdtReadState.h"

#include "document/DocObjects.h"
#include "document/Document.h"
#include "document/Fields.h"
#include "document/ParStream.h"
#include "editing/Bookmarks.h"
#include "files/ReaderServices.h"
#include "files/RtfReader.h"
#include "formats/PackagePicture.h"
#include "formats/odt/OdtNames.h"
#include "foundation/base/Arithmetic.h"
#include "foundation/drawing/FontManager.h"
#include "foundation/text/CharTables.h"
#include "foundation/text/CodePages.h"
#include "foundation/text/LocaleDates.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Works on whichever paragraph list m_pars points to: normally the story being read, and the
// note's own list while ReadNote has redirected it. Callers therefore need not know where the text
// is going.
void TOdtReader::NewParagraph() {
    NewParagraphIn(*m_pars);
}

// Gives the last but one paragraph, and only while the current paragraph is the last of m_pars.
// With fewer than two paragraphs, or when the current one is not the last, the result is null and
// the caller has to test it.
TPar* TOdtReader::PreviousParagraph() {
    return m_pars->size() >= 2 && m_pars->back().get() == m_c.CurrentPar ? (*m_pars)[m_pars->size() - 2].get() : nullptr;
}

// Looks only at the last character of the plain text; an empty paragraph ends no section.
bool TOdtReader::EndsSection(const TPar& par) const {
    const int32_t n = par.CharCount();
    return n > 0 && par.PlainText().Data()[n - 1] == kCodeSectionBreak;
}

namespace {

// The slots whose value in a text style is a switch, read as 0 or 1.
constexpr bool IsToggleSlot(int slot) {
    return (slot >= kCharBold && slot <= kCharDoubleStrikeout) || (slot >= kCharSmallCaps && slot <= kCharEngrave);
}

// The value of a slot: the run's own, else the text style's (a switch as 0
// or 1; the style slot itself is never taken from the style), else the
// paragraph's.
int32_t RunSlotValue(int slot, int32_t run, int32_t styled, int32_t base) {
    if (run != kUndefinedAttr)
        return run;
    if (styled != kUndefinedAttr && slot != kCharStyle)
        return IsToggleSlot(slot) ? (styled != 0 ? 1 : 0) : styled;
    return base;
}

} // namespace

// Works out the value of each slot in layers (run, text style, paragraph base) and writes only
// those that differ from m_last, which holds what the stream already says. Callers change m_run or
// m_base first and call this afterwards. A value still undefined after all layers writes nothing
// and leaves m_last alone.
void TOdtReader::EmitRunFormat() {
    static const TCharFormat kNoStyle = [] {
        TCharFormat none;
        none.Slot.fill(kUndefinedAttr);
        return none;
    }();
    // Stays null when the run names no text style or an index outside the list; the lookups then
    // go to kNoStyle, whose slots are all undefined, so the paths below need no test for a missing
    // style.
    const TStyle* style = nullptr;
    if (m_textStyles && m_run[kCharStyle] != kUndefinedAttr && m_textStyles->ValidIndex(m_run[kCharStyle]))
        style = &(*m_textStyles)[m_run[kCharStyle]];
    const int32_t* const run = m_run.Slot.data();
    const int32_t* const styled = (style ? style->CharFormat : kNoStyle).Slot.data();
    const int32_t* const base = m_base.Slot.data();
    // Asked at every span's start and end: the slots are worked out four at
    // a time, and only those whose value changes are looked at one by one.
    std::array<int32_t, kCharSlotCount> values;
    int slot = 0;
#if defined(__SSE2__)
    // All bits are set for switch slots and none for the others, so the vector loop can choose per
    // slot without branching. The two mask tables carry the same rules as RunSlotValue and must
    // change with it.
    static const std::array<int32_t, kCharSlotCount> kToggles = [] {
        std::array<int32_t, kCharSlotCount> masks{};
        for (int i = 0; i < kCharSlotCount; ++i)
            masks[static_cast<size_t>(i)] = IsToggleSlot(i) ? -1 : 0;
        return masks;
    }();
    static const std::array<int32_t, kCharSlotCount> kOwnSlots = [] {
        std::array<int32_t, kCharSlotCount> masks{};
        for (int i = 0; i < kCharSlotCount; ++i)
            masks[static_cast<size_t>(i)] = i == kCharStyle ? 0 : -1;
        return masks;
    }();
    const auto load = [](const int32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
    // Takes a where the mask has ones and b where it has zeros.
    const auto pick = [](__m128i mask, __m128i a, __m128i b) {
        return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
    };
    const __m128i undefined = _mm_set1_epi32(kUndefinedAttr);
    const __m128i zero = _mm_setzero_si128();
    const __m128i one = _mm_set1_epi32(1);
    for (; slot + 4 <= kCharSlotCount; slot += 4) {
        const __m128i own = load(styled + slot);
        // A slot counts as given by the style when it is not undefined and is not the style slot
        // itself, whose mask is 0 in kOwnSlots. The layers are then stacked from the bottom: base,
        // style over it, run over both.
        const __m128i defined = _mm_andnot_si128(_mm_cmpeq_epi32(own, undefined), load(kOwnSlots.data() + slot));
        // Turns any value other than zero into 1, as RunSlotValue does for switches: a style value
        // of -1 or 5 becomes 1, and 0 stays 0.
        const __m128i switched = _mm_andnot_si128(_mm_cmpeq_epi32(own, zero), one);
        const __m128i fromStyle = pick(load(kToggles.data() + slot), switched, own);
        const __m128i fallback = pick(defined, fromStyle, load(base + slot));
        const __m128i r = load(run + slot);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(values.data() + slot), pick(_mm_cmpeq_epi32(r, undefined), fallback, r));
    }
#endif
    // Takes the slots left over when the count is no multiple of four, and all of them where SSE2
    // is not available. Both ways must give the same values.
    for (; slot < kCharSlotCount; ++slot)
        values[static_cast<size_t>(slot)] = RunSlotValue(slot, run[slot], styled[slot], base[slot]);
    // A relative size of a text style is taken of the paragraph's size.
    int32_t& size = values[kCharSize];
    // A negative size is a percentage: -50 in a paragraph of size 24 gives 50 * 24 / 100 = 12. A
    // base size that is not positive counts as 24, and the result is held between 2 and 3276. The
    // undefined marker is tested first so that it is never scaled.
    if (size != kUndefinedAttr && size < 0)
        size = std::clamp(MulDiv(-size, m_base[kCharSize] > 0 ? m_base[kCharSize] : 24, 100), 2, 3276);
    // The slots to write, from the last one down.
    uint32_t changed = 0;
    slot = 0;
#if defined(__SSE2__)
    for (; slot + 4 <= kCharSlotCount; slot += 4) {
        const __m128i v = load(values.data() + slot);
        const __m128i same = _mm_or_si128(_mm_cmpeq_epi32(v, load(m_last.Slot.data() + slot)), _mm_cmpeq_epi32(v, undefined));
        // The move mask has a bit set for each slot that needs no writing, so it is inverted and
        // moved to the group's place. If only slot 6 differs in the group 4 to 7, the four bits
        // are 0100 and shifting by 4 sets bit 6.
        changed |= static_cast<uint32_t>(~_mm_movemask_ps(_mm_castsi128_ps(same)) & 0xF) << slot;
    }
#endif
    for (; slot < kCharSlotCount; ++slot) {
        const int32_t value = values[static_cast<size_t>(slot)];
        if (value != kUndefinedAttr && value != m_last[slot])
            changed |= uint32_t{1} << slot;
    }
    while (changed != 0) {
        // Takes the highest set bit first. With bits 2 and 5 set, countl_zero gives 26, so slot 5
        // is written, its bit is cleared, and slot 2 follows.
        slot = 31 - std::countl_zero(changed);
        changed &= ~(uint32_t{1} << slot);
        const int32_t value = values[static_cast<size_t>(slot)];
        m_last[slot] = value;
        AppendItem(static_cast<uint8_t>(slot), static_cast<uint32_t>(value));
    }
}

// Returns the number of units kept; out and narrow must each have room for the whole input, since
// dropped spaces are written before they are passed over. The units met are ORed into seen, so
// seen below 0x80 means that narrow holds the full text. Folding starts afresh at each call: a
// space ending the previous text is not considered here.
size_t TOdtReader::FoldWhiteSpace(std::u16string_view input, char16_t* out, char* narrow, char16_t& seen) {
    // White space of the markup (line ends, tabs) is one space, as the
    // format has it; spaces that count are written as elements. Every unit
    // is written, narrowed too in case the run is all ASCII, and its place
    // kept only when it is not a second space.
    const char16_t* in = input.data();
    const size_t n = input.size();
    size_t length = 0;
    size_t i = 0;
    char16_t previous = 0;
#if defined(__SSE2__)
    // Eight units at a time while they hold no tab, CR or LF and no space
    // follows a space: most of a text is such words, copied as they are.
    const __m128i space = _mm_set1_epi16(u' ');
    const __m128i tab = _mm_set1_epi16(u'\t');
    const __m128i cr = _mm_set1_epi16(u'\r');
    const __m128i lf = _mm_set1_epi16(u'\n');
    const __m128i lowBytes = _mm_set1_epi16(0x00FF);
    __m128i units = _mm_setzero_si128();
    while (n - i >= 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        const __m128i spaces = _mm_cmpeq_epi16(v, space);
        const __m128i breaks =
            _mm_or_si128(_mm_cmpeq_epi16(v, tab), _mm_or_si128(_mm_cmpeq_epi16(v, cr), _mm_cmpeq_epi16(v, lf)));
        // Shifting by two bytes moves each unit's mark to its right neighbour, so a lane tells
        // whether the unit before it is a space. The first lane has no neighbour in the register
        // and takes the answer from previous, which carries it across blocks.
        const __m128i spaceBefore =
            _mm_or_si128(_mm_slli_si128(spaces, 2), _mm_cvtsi32_si128(previous == u' ' ? 0xFFFF : 0));
        if (_mm_movemask_epi8(_mm_or_si128(breaks, _mm_and_si128(spaces, spaceBefore))) != 0) {
            // One unit the long way, then words again.
            char16_t c = in[i++];
            if (c == u'\t' || c == u'\r' || c == u'\n')
                c = u' ';
            out[length] = c;
            narrow[length] = static_cast<char>(c);
            seen |= c;
            length += !(c == u' ' && previous == u' ');
            previous = c;
            continue;
        }
        // Writes eight units at the kept length, which is never ahead of i, so the store stays
        // within a buffer as long as the input.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + length), v);
        // The high bytes are masked off first because packing saturates: the unit 0x0141 would
        // pack to 0xFF, while the scalar cast gives 0x41. Both paths must narrow in the same way.
        const __m128i low = _mm_and_si128(v, lowBytes);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(narrow + length), _mm_packus_epi16(low, low));
        units = _mm_or_si128(units, v);
        length += 8;
        previous = in[i + 7];
        i += 8;
    }
    // Folds the eight ORed units into one by halves: the upper four onto the lower four, then two,
    // then one. The lowest unit then holds the bits of all of them.
    units = _mm_or_si128(units, _mm_srli_si128(units, 8));
    units = _mm_or_si128(units, _mm_srli_si128(units, 4));
    units = _mm_or_si128(units, _mm_srli_si128(units, 2));
    seen |= static_cast<char16_t>(_mm_cvtsi128_si32(units));
#endif
    for (; i < n; ++i) {
        char16_t c = in[i];
        if (c == u'\t' || c == u'\r' || c == u'\n')
            c = u' ';
        out[length] = c;
        narrow[length] = static_cast<char>(c);
        seen |= c;
        // A second space is written but does not advance the length, so the next unit overwrites
        // it. For "a", tab, space, "b" the length goes 1, 2, 2, 3 and the result is "a b".
        length += !(c == u' ' && previous == u' ');
        previous = c;
    }
    return length;
}

// Copies the text to bytes only if it needs no folding: every unit is from 32 to 0x7F and no space
// follows another. On false, narrow may already be partly written, and the caller has to fill it
// again through FoldWhiteSpace.
bool TOdtReader::NarrowUnfolded(std::u16string_view input, char* narrow) {
    const char16_t* in = input.data();
    const size_t n = input.size();
    size_t i = 0;
    bool spaceBefore = false;
#if defined(__SSE2__)
    // Sixteen units packed to bytes at a time: a unit from 0x80 on packs to
    // a byte that is negative as signed, as those below 32 are.
    const __m128i controls = _mm_set1_epi8(32);
    const __m128i space = _mm_set1_epi8(' ');
    const auto sixteen = [&](size_t at, bool spaceBefore) {
        // Packing treats units as signed and saturates, so no wide unit can pass for ASCII: 0x00E9
        // stays 0xE9 and 0x2014 becomes 0xFF, both negative as signed bytes, while 0xD800 becomes
        // 0. All three are below 32 in the signed comparison.
        const __m128i bytes = _mm_packus_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + at)),
                                               _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + at + 8)));
        const __m128i spaces = _mm_cmpeq_epi8(bytes, space);
        const __m128i after = _mm_or_si128(_mm_slli_si128(spaces, 1), _mm_cvtsi32_si128(spaceBefore ? 0xFF : 0));
        if (_mm_movemask_epi8(_mm_or_si128(_mm_cmplt_epi8(bytes, controls), _mm_and_si128(spaces, after))) != 0)
            return false;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(narrow + at), bytes);
        return true;
    };
    if (n >= 16) {
        for (; n - i >= 16; i += 16) {
            if (!sixteen(i, spaceBefore))
                return false;
            spaceBefore = in[i + 15] == u' ';
        }
        // The last sixteen as a whole, over units already seen.
        return i == n || sixteen(n - 16, n > 16 && in[n - 17] == u' ');
    }
#endif
    for (; i < n; ++i) {
        const char16_t c = in[i];
        if (c < 32 || c >= 0x80 || (c == u' ' && spaceBefore))
            return false;
        narrow[i] = static_cast<char>(c);
        spaceBefore = c == u' ';
    }
    return true;
}

// Keeps one answer, valid only for the same font, the same code page and an unchanged registry
// size. Without a font manager the size counts as 0.
int32_t TOdtReader::FontForCodePage(int32_t font, uint32_t codePage) {
    // Asked for every text run, mostly of one font and code page; a font
    // registered since may be the answer, so a grown registry asks again.
    const size_t registered = FontManagerExists() ? FontManager().Registry().size() : 0;
    if (font != m_fontAsked || codePage != m_codePageAsked || registered != m_fontsRegistered) {
        m_fontAsked = font;
        m_codePageAsked = codePage;
        m_fontsRegistered = registered;
        m_fontAnswered = FontInCodePage(font, codePage);
    }
    return m_fontAnswered;
}

// Folds white space, splits the text into runs by code page and appends each run in a font that
// can show it. Empty input leaves the stream untouched.
void TOdtReader::AppendText(std::u16string_view input) {
    if (input.empty())
        return;
    // The scratch only grows: what lies past the folded length is stale.
    std::u16string& wide = m_textWide;
    std::string& bytes = m_textBytes;
    // Both scratch buffers grow together, since either path may write as many units or bytes as
    // the input has.
    if (wide.size() < input.size()) {
        wide.resize(input.size());
        bytes.resize(input.size());
    }
    // Most runs are plain ASCII words between single spaces: narrowed as
    // they are, without a folded copy.
    char16_t seen = 0;
    const bool unfolded = NarrowUnfolded(input, bytes.data());
    const size_t length = unfolded ? input.size() : FoldWhiteSpace(input, wide.data(), bytes.data(), seen);
    const std::u16string_view text = unfolded ? input : std::u16string_view(wide.data(), length);
    const std::string_view narrow(bytes.data(), length);
    ChargeDocumentMemory(m_c, static_cast<int64_t>(length) * 2);
    std::vector<size_t>& ends = m_runEnds;
    std::vector<uint32_t>& codePages = m_runCodePages;
    // An unfolded text leaves seen at 0 and so comes this way; wide has not been filled then, and
    // the other branch, which reads it, is reached only after folding.
    if (seen < 0x80) {
        // One run of ASCII, narrowed already.
        ends.assign(1, length);
        codePages.assign(1, AsciiRunCodePage());
    } else {
        WideToAnsiRuns(wide.data(), bytes.data(), length, ends, codePages);
    }
    size_t from = 0;
    for (size_t run = 0; run < ends.size(); ++run) {
        // The end of a run is capped at the text length, so the slices below stay inside the text.
        // A run without a listed code page is treated as one that has none and is written wide.
        const size_t to = std::min(ends[run], length);
        const uint32_t codePage = run < codePages.size() ? codePages[run] : kNoCodePage;
        const std::u16string_view part = text.substr(from, to - from);
        if (codePage == kNoCodePage) {
            AppendWideRun(part, TControlChars::Dropped);
            from = to;
            continue;
        }
        // Text of another character set is written in the run's font of that
        // set, and the run's own font comes back after it.
        int32_t restore = kUndefinedAttr;
        const int32_t font = RegisteredFont(m_last[kCharFont]);
        // A font is switched only when another registered entry exists for the code page; a
        // negative answer means none was found, and the run keeps its font.
        if (const int32_t entry = FontForCodePage(font, codePage); entry >= 0 && entry != font) {
            AppendItem(kCharFont, static_cast<uint32_t>(entry));
            restore = font;
        }
        // A soft hyphen is the stream's optional hyphen, never its byte.
        AppendCodePageRun(part, narrow.substr(from, to - from), TSoftHyphen::Optional);
        if (restore != kUndefinedAttr)
            AppendItem(kCharFont, static_cast<uint32_t>(restore));
        from = to;
    }
}

void TOdtReader::ReadElements(const TXML& e) {
    for (size_t i = 0; i < e.Count(); ++i)
        ReadElement(e.Child(i));
}

// Sends each element to its reader by name. Elements that only wrap content pass their children
// on, and a name that is not listed is skipped together with everything inside it.
void TOdtReader::ReadElement(const TXML& e) {
    // The tree is no deeper than its own limit; this guards the walk as well.
    if (m_walkDepth >= kXMLMaxDepth)
        return;
    ++m_walkDepth;
    // The destructor lowers the depth at each of the many returns below, and also when a reader
    // throws.
    struct TLeave {
        size_t& Depth;
        ~TLeave() { --Depth; }
    } leave{m_walkDepth};
    const int name = OdtNameIndex(e.Name());
    switch (name) {
    case kOnContentQwp: AppendText(e.Text()); return;
    case kOnTextP:
    case kOnTextH: ReadParagraph(e); return;
    case kOnTextList: ReadList(e); return;
    case kOnTextListItem: ReadListItem(e); return;
    case kOnTextListHeader: {
        // The flag is put back rather than cleared, so a header inside another header does not end
        // the outer one early. While it is set, paragraphs take no list number.
        const bool saved = m_listHeader;
        m_listHeader = true;
        ReadElements(e);
        m_listHeader = saved;
        return;
    }
    case kOnTextSpan: ReadSpan(e); return;
    case kOnTextS: {
        // A missing count means one space and an unreadable one means none. The limit of 65536
        // bounds the string built here, whatever the attribute says.
        const int32_t n = HasAttr(e, "text:c") ? std::clamp(IntOr(Attr(e, "text:c"), 0), 0, 65536) : 1;
        ChargeDocumentMemory(m_c, n);
        const std::string spaces(static_cast<size_t>(n), ' ');
        AppendBytes(spaces.data(), n);
        return;
    }
    case kOnTextTab: AppendSpecial(kCodeTab); return;
    case kOnTextLineBreak: {
        const TPar& par = Current();
        // A paragraph with alignment 3, a tab table of -1 and no tab in its text so far gets a tab
        // before the line break.
        if (par.Format[kParAlignment] == 3 && par.Format[kParTabTable] == -1 &&
            std::find(par.PlainText().Data(), par.PlainText().Data() + par.CharCount(), kCodeTab) ==
                par.PlainText().Data() + par.CharCount())
            AppendSpecial(kCodeTab);
        AppendSpecial(kCodeLineBreak);
        return;
    }
    case kOnTextA:
    case kOnDrawA: ReadHyperlink(e); return;
    case kOnTextBookmark:
    case kOnTextBookmarkStart:
    case kOnTextBookmarkEnd: ReadBookmark(e, name); return;
    case kOnTextNote: {
        std::u16string kind;
        // Every class other than "footnote" is read as an endnote; a note that gives no class is
        // left out.
        if (e.FindAttribute("text:note-class", kind))
            ReadNote(e, kind == u"footnote" ? 1 : 2);
        return;
    }
    case kOnTextTableOfContent: ReadToc(e); return;
    case kOnTextChapter:
    case kOnTextCharacterCount:
    case kOnTextPageCount:
    case kOnTextPageNumber:
    case kOnTextWordCount:
    case kOnTextCreationDate:
    case kOnTextCreationTime:
    case kOnTextModificationDate:
    case kOnTextModificationTime:
    case kOnTextPrintDate:
    case kOnTextPrintTime:
    case kOnTextDate:
    case kOnTextTime:
    case kOnTextCreator:
    case kOnTextDescription:
    case kOnTextInitialCreator:
    case kOnTextKeywords:
    case kOnTextSubject:
    case kOnTextTitle:
    case kOnTextFileName: ReadField(e, name); return;
    case kOnDrawFrame:
        ReadFrame(e);
        return;
    case kOnTableTable:
    case kOnTableTableRow:
    case kOnTableTableCell:
    case kOnTableTableColumn:
    case kOnTableTableHeaderRows:
        // Tables have no structure of their own here: only a table element may ask for a page
        // break, and the cells' paragraphs are then read one after another as plain text flow.
        ReadTableBreak(e);
        ReadElements(e);
        return;
    case kOnTextSection: ReadSection(e); return;
    case kOnDcTitle:
    case kOnDcSubject:
    case kOnDcCreator:
    case kOnDcDescription:
    case kOnDcDate:
    case kOnMetaInitialCreator:
    case kOnMetaKeyword:
    case kOnMetaCreationDate:
    case kOnMetaPrintDate: ReadMetaElement(e, name); return;
    case kOnDrawG:
    case kOnTextIndexBody:
    case kOnTextIndexTitle:
    case kOnTextNoteRef:
    case kOnTextReferenceRef:
    case kOnTextBookmarkRef:
    case kOnTextSequence:
    case kOnTextSequenceRef:
    case kOnTextNumberedParagraph:
    case kOnTextConditionalText:
    case kOnTextDropDown:
    case kOnTextTextInput:
    case kOnTextUserDefined:
    case kOnTextUserFieldGet:
    case kOnTextTemplateName:
    case kOnTextPrintedBy:
    case kOnTextPageContinuation:
    case kOnTextAuthorName:
    case kOnTextAuthorInitials:
    case kOnTextBibliographyMark:
    case kOnTextEditingCycles:
    case kOnTextEditingDuration:
    case kOnTextImageCount:
    case kOnTextObjectCount:
    case kOnTextParagraphCount:
    case kOnTextTableCount:
    case kOnTextTableIndex:
        ReadElements(e);
        return;
    default:
        if (e.Name().starts_with("text:sender-") && name != kOnUnknown)
            ReadElements(e);
        return;
    }
}

void TOdtReader::ReadMetaElement(const TXML& e, int name) {
    TDocProps& p = m_doc.Props;
    const std::u16string text = TextOf(e);
    switch (name) {
    case kOnDcTitle: p.Title = Narrow(text); break;
    case kOnDcSubject: p.Subject = Narrow(text); break;
    case kOnMetaInitialCreator: p.Author = Narrow(text); break;
    case kOnDcCreator: p.LastSavedBy = Narrow(text); break;
    case kOnMetaKeyword:
        // Each keyword may come as an element of its own; they are joined as in "red, blue".
        if (!p.Keywords.empty())
            p.Keywords += ", ";
        p.Keywords += Narrow(text);
        break;
    case kOnDcDescription: p.Comments = Narrow(text); break;
    case kOnMetaCreationDate: ParseIsoDateTime(Narrow(text), p.Created); break;
    case kOnDcDate: ParseIsoDateTime(Narrow(text), p.Saved); break;
    case kOnMetaPrintDate: ParseIsoDateTime(Narrow(text), p.Printed); break;
    default: break;
    }
}

// Sets up the paragraph's format from its style and list, writes the starting run format, reads
// the children, closes the paragraph and opens the next one. The last paragraph of m_pars is
// therefore the one waiting to be filled between calls.
void TOdtReader::ReadParagraph(const TXML& e) {
    // A paragraph met inside another, for example in a text box, cannot be put into the middle of
    // its text. It is queued by pointer and read once the outer paragraph has ended, so the XML
    // tree must stay alive until then.
    if (m_inParagraph) {
        m_deferred.push_back(&e);
        return;
    }
    TPar& par = Current();
    const bool heading = OdtNameIndex(e.Name()) == kOnTextH;
    int32_t level = kBodyTextLevel;
    // The attribute counts from 1 and the level from 0: "1" gives 0 and "3" gives 2. An unreadable
    // value falls back to 10 and so gives 9; "0" is raised to 0 instead of -1.
    if (std::u16string_view outline; e.FindAttribute("text:outline-level", outline))
        level = std::min(9, std::max(0, IntOr(outline, 10) - 1));
    else if (heading)
        level = 0;
    const std::u16string_view styleName = AttrView(e, "text:style-name");
    const TStyleList& styles = *m_doc.Styles;
    const TStyle* style = nullptr;
    const TStyle* ownStyle = nullptr; // the style as the paragraph names it, for its own indents
    if (styleName.empty() && heading && level < kBodyTextLevel) {
        const std::string wanted = "Heading " + std::to_string(level + 1);
        // A heading without a style name is matched by its level: level 1 looks for "Heading_20_2"
        // first, the escaped form of the name, and then for "Heading 2".
        int32_t i = FindStyle(&styles, false, Wide("Heading_20_" + std::to_string(level + 1)));
        if (i < 0)
            i = styles.IndexOfName(wanted);
        if (i >= 0)
            style = &styles[i];
    } else if (const int32_t i = FindStyle(&styles, false, styleName); i >= 0) {
        style = &styles[i];
    } else if (const int32_t k = FindStyle(m_autoPar.get(), true, styleName); k >= 0) {
        style = &(*m_autoPar)[k];
    }
    // Whichever lookup failed, the first style in the list serves as the fallback; style stays
    // null only when the document has no styles at all.
    if (!style && styles.Count() > 0)
        style = &styles[0];
    ownStyle = style;
    ResetParFormat(par.Format);
    if (style)
        par.Format = style->ParFormatAsRead;
    // Fills what the style left open, so the code below can compute with indents and alignment
    // without meeting the undefined marker.
    FillUndefinedParAttrs(par.Format, DefaultParFormat());
    if (!styles.ValidIndex(par.Format[kParStyle]))
        par.Format[kParStyle] = 0;
    par.Format[kParOutlineLevel] = level;
    if (par.Format[kParList] == kUndefinedAttr)
        par.Format[kParList] = kNoAutoList;
    if (style)
        m_base = style->CharFormatAsRead;
    else
        m_base = DefaultCharFormat();
    FillUndefinedCharAttrs(m_base, DefaultCharFormat());

    // Lists.
    const TAutoList* list = m_list != kNoAutoList ? m_doc.Lists.Get(m_list) : nullptr;
    // Only the first paragraph of an item takes the number, since the flag is cleared further
    // down. Later paragraphs of the item still get the level's left indent, but neither number nor
    // first line indent.
    const bool numbered = list && m_numberedItem && !m_listHeader;
    if (numbered) {
        par.Format[kParList] = m_list;
        // A list may be nested deeper than the nine levels a list holds; the level stops at 8.
        par.Format[kParListLevel] = std::min(8, m_depth);
    }
    if (list && m_depth >= 0 && m_depth <= 8) {
        const TListLevel& l = list->Levels[static_cast<size_t>(m_depth)];
        const TParFormat& lf = l.LevelParFormat;
        const auto flags = m_spaceBefore.find(list);
        const bool fromSpaceBefore = flags != m_spaceBefore.end() && flags->second[static_cast<size_t>(m_depth)];
        // For a level marked in m_spaceBefore the indent is added to the paragraph's own: 300 with
        // a level indent of 200 gives 500. Otherwise the level's indent replaces it, and only if
        // the style does not set a left indent itself.
        if (fromSpaceBefore) {
            if (lf[kParLeftIndent] != kUndefinedAttr)
                par.Format[kParLeftIndent] = RtfLength(par.Format[kParLeftIndent] + lf[kParLeftIndent]);
        } else if (!ownStyle || ownStyle->ParFormat[kParLeftIndent] == kUndefinedAttr) {
            if (lf[kParLeftIndent] != kUndefinedAttr)
                par.Format[kParLeftIndent] = lf[kParLeftIndent];
            if (numbered && lf[kParFirstIndent] != kUndefinedAttr)
                par.Format[kParFirstIndent] = lf[kParFirstIndent];
        }
    }
    m_numberedItem = false;

    // A new paragraph's stream starts from the default format, so m_last is reset first;
    // EmitRunFormat then writes only what differs from the defaults.
    m_last = DefaultCharFormat();
    m_run = m_base;
    EmitRunFormat();
    // ReadNote leaves the note's opening marks here for its first paragraph. Stream and plain text
    // are extended together. The prefix brings format items of its own, so the run format is
    // written again after it, compared with the defaults.
    if (m_prefixPending) {
        TMemory& plainText = Current().MutablePlainText();
        Current().Stream.Append(m_prefixStream.data(), static_cast<int32_t>(m_prefixStream.size()));
        plainText.Append(m_prefixText.data(), static_cast<int32_t>(m_prefixText.size()));
        if (par.Format[kParFirstIndent] != 0)
            AppendSpecial(kCodeTab);
        m_prefixPending = false;
        m_prefixStream.clear();
        m_prefixText.clear();
        m_last = DefaultCharFormat();
        EmitRunFormat();
    }
    if (m_mode == kModeMain && !Restricted()) {
        // A master page already pending, such as one from a table, takes precedence over the
        // paragraph's style. A plain break before the paragraph leads back to "Standard" only if
        // the current section uses a named master page.
        if (!m_masterPending && style) {
            if (!style->MasterPageName.empty()) {
                m_pendingMaster = style->MasterPageName;
                m_masterPending = true;
            } else if (style->ParFormatAsRead[kParPageBreakBefore] == 1 && !m_masterNames[m_sections.back()].empty()) {
                m_pendingMaster = u"Standard";
                m_masterPending = true;
            }
        }
        // The first paragraph of the body always needs a master page, so "Standard" is taken when
        // nothing else has asked for one.
        if (!m_masterPending && m_pars == &m_doc.Paragraphs && m_pars->size() == 1) {
            m_pendingMaster = u"Standard";
            m_masterPending = true;
        }
        ApplyMasterPage();
    }
    m_inParagraph = true;
    ReadElements(e);
    m_inParagraph = false;
    AppendSpecial(kCodeParEnd);
    NewParagraph();
    // Deferred elements are read outside any list, then the list state comes back for the items
    // that follow. m_flushing keeps the paragraphs read here from starting a second flush of the
    // same queue.
    if (!m_flushing && !m_deferred.empty()) {
        m_flushing = true;
        const TAutoListHandle savedList = m_list;
        const int savedDepth = m_depth;
        m_list = kNoAutoList;
        m_depth = -1;
        // Deferred elements may defer more of their own; they join the queue.
        for (size_t i = 0; i < m_deferred.size(); ++i)
            ReadElement(*m_deferred[i]);
        m_deferred.clear();
        m_list = savedList;
        m_depth = savedDepth;
        m_flushing = false;
    }
}

// The depth is -1 outside lists, so the outermost list has depth 0. It alone chooses or makes a
// list; inner ones use the same list at a deeper level.
void TOdtReader::ReadList(const TXML& e) {
    if (m_inParagraph) {
        m_deferred.push_back(&e);
        return;
    }
    const TAutoListHandle saved = m_list;
    ++m_depth;
    if (m_depth == 0) {
        const std::u16string styleName = Attr(e, "text:style-name");
        const std::u16string id = Attr(e, "xml:id");
        const std::u16string continueList = Attr(e, "text:continue-list");
        if (Attr(e, "text:continue-numbering") == u"true" && !m_lists.empty()) {
            // The newest list is the default. The search below goes back over the paragraphs for
            // the last one in a known list, of the same style if a style is named.
            m_list = m_lists.back().Handle;
            // Starts at the last but one paragraph, as the last is the one still to be filled:
            // with five paragraphs it looks at indices 3 down to 0. m_pars must hold at least one
            // paragraph, or the subtraction would wrap.
            for (size_t i = m_pars->size() - 1; i-- > 0;) {
                const TAutoListHandle h = (*m_pars)[i]->Format[kParList];
                if (h == kUndefinedAttr || h == kNoAutoList)
                    continue;
                const auto info = std::find_if(m_lists.begin(), m_lists.end(), [&](const TOdtListInfo& l) { return l.Handle == h; });
                if (info != m_lists.end() && (styleName.empty() || info->StyleName == styleName)) {
                    m_list = h;
                    break;
                }
            }
        } else if (!continueList.empty()) {
            // If no list has the id, the items are read as paragraphs without numbers.
            m_list = kNoAutoList;
            for (size_t i = m_lists.size(); i-- > 0;) {
                if (m_lists[i].Id == continueList) {
                    m_list = m_lists[i].Handle;
                    // The entry takes over the id of the continuing list, so a third list that
                    // names the second one still finds the same handle.
                    if (!id.empty())
                        m_lists[i].Id = id;
                    break;
                }
            }
        } else {
            auto list = std::make_unique<TAutoList>();
            TAutoList& made = *list;
            const TXML& style = FindListStyle(styleName);
            for (size_t i = 0; i < style.Count(); ++i) {
                const int kind = OdtNameIndex(style.Child(i).Name());
                if (kind == kOnTextListLevelStyleNumber || kind == kOnTextListLevelStyleBullet ||
                    kind == kOnTextListLevelStyleImage || kind == kOnTextOutlineLevelStyle)
                    ReadListLevelStyle(style.Child(i), made);
            }
            ChargeDocumentMemory(m_c, static_cast<int64_t>(sizeof(TAutoList)));
            m_list = m_doc.Lists.Add(std::move(list));
            m_c.HasListTable = true;
            m_lists.push_back({m_list, id, styleName});
        }
    }
    ReadElements(e);
    --m_depth;
    // Also drops a copy that RestartList put into m_list while the items were read.
    m_list = saved;
}

void TOdtReader::ReadListItem(const TXML& e) {
    // The levels are indexed by depth further on, in RestartList too, so items outside 0 to 8 go
    // past the numbering and only their content is read.
    if (m_list == kNoAutoList || m_depth < 0 || m_depth > 8) {
        ReadElements(e);
        return;
    }
    if (HasAttr(e, "text:start-value"))
        RestartList(IntOr(Attr(e, "text:start-value"), 1));
    m_numberedItem = true;
    ReadElements(e);
    // An item without a paragraph never uses up the flag; clearing it here keeps the number from
    // going to text after the item.
    m_numberedItem = false;
}

// An item that gives its own number starts the count again: it and the
// items after it belong to a copy of the list whose level starts there, and
// lists that continue this one by its id or style continue the copy.
void TOdtReader::RestartList(int32_t number) {
    const TAutoList* current = m_doc.Lists.Get(m_list);
    if (!current)
        return;
    auto copy = std::make_unique<TAutoList>();
    copy->AssignLevels(*current);
    // Relies on ReadListItem having checked that the depth is from 0 to 8. The start number is
    // held between 0 and 32767.
    copy->Levels[static_cast<size_t>(m_depth)].StartNumber = std::clamp(number, 0, 32767);
    TOdtListInfo info;
    // Carries over the id and style name, and only the handle changes. The new entry goes to the
    // end, where ReadList's backward search by id meets it before the old one.
    if (const auto known = std::find_if(m_lists.begin(), m_lists.end(),
                                        [&](const TOdtListInfo& l) { return l.Handle == m_list; });
        known != m_lists.end())
        info = *known;
    ChargeDocumentMemory(m_c, static_cast<int64_t>(sizeof(TAutoList)));
    m_list = m_doc.Lists.Add(std::move(copy));
    info.Handle = m_list;
    m_lists.push_back(std::move(info));
}

// Lays the style's defined slots over the current run, so nested spans add up: an italic span
// inside a bold one gives both. Afterwards the saved formats return, and a second EmitRunFormat
// writes the slots that have to change back. An unknown style leaves the format as it is but still
// reads the text.
void TOdtReader::ReadSpan(const TXML& e) {
    const TStyle* style = FindTextStyle(AttrView(e, "text:style-name"));
    if (!style) {
        ReadElements(e);
        return;
    }
    const TCharFormat savedBase = m_base, savedRun = m_run;
    int slot = 0;
#if defined(__SSE2__)
    // The style's defined slots over the run's, four at a time.
    const __m128i undefined = _mm_set1_epi32(kUndefinedAttr);
    for (; slot + 4 <= kCharSlotCount; slot += 4) {
        auto* const run = reinterpret_cast<__m128i*>(m_run.Slot.data() + slot);
        const __m128i own = _mm_loadu_si128(reinterpret_cast<const __m128i*>(style->CharFormat.Slot.data() + slot));
        const __m128i keep = _mm_cmpeq_epi32(own, undefined);
        _mm_storeu_si128(run, _mm_or_si128(_mm_and_si128(keep, _mm_loadu_si128(run)), _mm_andnot_si128(keep, own)));
    }
#endif
    for (; slot < kCharSlotCount; ++slot)
        if (style->CharFormat[slot] != kUndefinedAttr)
            m_run[slot] = style->CharFormat[slot];
    EmitRunFormat();
    ReadElements(e);
    m_base = savedBase;
    m_run = savedRun;
    EmitRunFormat();
}
// Searches from the newest handle down, so a picture added just before is found at once. Valid
// handles start at 1.
TObjectHandle TOdtReader::HandleOf(const TDocObject* object) const {
    for (TObjectHandle h = m_doc.Objects.End() - 1; h >= 1; --h)
        if (m_doc.Objects.Get(h) == object)
            return h;
    return kNoObject;
}

TDocObject* TOdtReader::LoadPicture(const std::u16string& href) {
    // Only entries of the package: a link outside it is never fetched.
    std::string name = Narrow(href);
    if (name.starts_with("./"))
        name.erase(0, 2);
    // Refuses names with a colon, a leading slash or ".." anywhere, even inside a file name.
    // "./Pictures/a.png" has already become "Pictures/a.png" and is looked up in the package.
    if (name.empty() || name.find(':') != std::string::npos || name.front() == '/' || name.find("..") != std::string::npos)
        return nullptr;
    std::vector<uint8_t> bytes;
    // An entry of fewer than 8 bytes is not taken as a picture.
    if (!m_zip.Find(name) || !m_zip.ReadEntry(name, bytes) || bytes.size() < 8)
        return nullptr;
    return AddPackagePicture(m_c, bytes);
}

void TOdtReader::ReadFrame(const TXML& e) {
    const TXML& image = e.FindChild("draw:image");
    std::u16string width, height, href;
    if (e.FindAttribute("svg:width", width) && e.FindAttribute("svg:height", height) && image.FindAttribute("xlink:href", href)) {
        if (TDocObject* picture = LoadPicture(href)) {
            // The scale is a percentage of the picture's own size: a frame 1440 wide around a
            // picture 2880 wide gives 50. It is held between 1 and 1000.
            picture->HorizontalScale = std::clamp(MulDiv(std::max(1, Length(width)), 100, picture->Width), 1, 1000);
            picture->VerticalScale = std::clamp(MulDiv(std::max(1, Length(height)), 100, picture->Height), 1, 1000);
            if (const TObjectHandle handle = HandleOf(picture); handle != kNoObject)
                AppendChar(kItemPicture, static_cast<uint32_t>(handle), kCodePicture);
        }
    }
    // Within a paragraph, the paragraphs of the text box are deferred and so come after it.
    ReadElements(e.FindChild("draw:text-box"));
}

// Only notes the master page as pending; ReadParagraph applies it at the next paragraph read,
// usually the table's first. A master page named by the table's style counts before a plain page
// break, which leads to "Standard".
void TOdtReader::ReadTableBreak(const TXML& e) {
    if (OdtNameIndex(e.Name()) != kOnTableTable || m_mode != kModeMain || Restricted())
        return;
    const TXML& style = ChildWith(m_content->FindChild("office:automatic-styles"), "style:style", "style:name",
                                  Attr(e, "table:style-name"));
    if (!Exists(style))
        return;
    std::u16string master;
    if (style.FindAttribute("style:master-page-name", master) && !master.empty()) {
        m_pendingMaster = master;
        m_masterPending = true;
    } else if (Attr(style.FindChild("style:table-properties"), "fo:break-before") == u"page") {
        m_pendingMaster = u"Standard";
        m_masterPending = true;
    }
}

