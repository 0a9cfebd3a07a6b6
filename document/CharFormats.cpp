#include "document/CharFormats.h"

#include "document/Document.h"
#include "document/Fields.h"
#include "document/ParStream.h"
#include "document/Paragraph.h"

#include <algorithm>
#include <climits>
#include <vector>

namespace {

TTypingServices DefaultTypingServices() {
    TTypingServices s;
    s.ApplyInputLanguage = [](TDoc&, int32_t, int32_t&, int32_t&) {};
    s.MouseToolMode = [] { return static_cast<int32_t>(kMouseToolNone); };
    s.FormatBrush = [] {
        TCharFormat none;
        ResetCharFormat(none);
        return none;
    };
    s.ToolColor = [] { return kColorAuto; };
    return s;
}

TTypingServices g_typing = DefaultTypingServices();

// A mark whose range-start or range-end item lies in the paragraph, in
// character offsets of that paragraph.
struct TParMark {
    static constexpr int32_t kBefore = -1;     // starts in an earlier paragraph
    static constexpr int32_t kAfter = INT32_MAX; // ends in a later paragraph
    TObjectHandle Handle = kNoObject;
    int32_t Kind = kFieldOrdinary;
    int32_t Type = 0;
    int32_t Start = kBefore;
    int32_t End = kAfter;

    bool Contains(int32_t charIndex) const { return Start <= charIndex && charIndex < End; }
};

// Fields, bookmarks and notes seen in one paragraph's stream. A mark that
// spans the whole paragraph leaves no item in it and is not listed: the rules
// here only ask about marks that begin or end in the paragraph.
std::vector<TParMark> ParagraphMarks(TDoc& doc, TPar& par) {
    std::vector<TParMark> marks;
    if (!par.MayHaveRangeMarks())
        return marks;
    int32_t chars = 0;
    TStreamWalker walker(par.Stream);
    TStreamElement element;
    while (walker.Next(element)) {
        if (!element.IsItem) {
            chars += element.Length;
            continue;
        }
        if (IsCharacterKind(element.Kind)) {
            ++chars;
            continue;
        }
        if (!IsRangeMarkKind(element.Kind))
            continue;
        const TFieldInfo info = doc.Fields.Info(element.Value);
        if (info.Kind > kFieldNoteMark) // header and footer ranges are no marks
            continue;
        if (element.Kind == kItemRangeStart) {
            marks.push_back({element.Value, info.Kind, info.Type, chars, TParMark::kAfter});
            continue;
        }
        auto open = std::find_if(marks.rbegin(), marks.rend(), [&](const TParMark& m) {
            return m.Handle == element.Value && m.End == TParMark::kAfter;
        });
        if (open != marks.rend())
            open->End = chars;
        else
            marks.push_back({element.Value, info.Kind, info.Type, TParMark::kBefore, chars});
    }
    return marks;
}

// The innermost mark holding the character: the latest start, then the
// earliest end. Null when none does.
const TParMark* InnermostMark(const std::vector<TParMark>& marks, int32_t charIndex) {
    const TParMark* best = nullptr;
    for (const TParMark& m : marks) {
        if (!m.Contains(charIndex))
            continue;
        if (!best || m.Start > best->Start || (m.Start == best->Start && m.End < best->End))
            best = &m;
    }
    return best;
}

bool InAnyMark(const std::vector<TParMark>& marks, int32_t charIndex, bool* startsEarlier) {
    bool inside = false;
    for (const TParMark& m : marks) {
        if (!m.Contains(charIndex))
            continue;
        inside = true;
        if (startsEarlier && m.Start == TParMark::kBefore)
            *startsEarlier = true;
    }
    return inside;
}

// The format of the nearest text outside the mark: before it in the
// paragraph, else after it. False when every place is inside some mark.
bool FormatOutsideMark(TDoc& doc, int32_t par, const std::vector<TParMark>& marks,
                       const TParMark& mark, TCharFormat& format) {
    for (int32_t p = mark.Start - 1; p >= 0; --p) {
        bool startsEarlier = false;
        if (!InAnyMark(marks, p, &startsEarlier)) {
            format = FormatOfChar(doc, par, p);
            return true;
        }
        if (startsEarlier)
            break;
    }
    const int32_t count = doc.Par(par).CharCount();
    for (int32_t q = mark.End; q < count; ++q) {
        if (!InAnyMark(marks, q, nullptr)) {
            format = FormatOfChar(doc, par, q);
            return true;
        }
    }
    return false;
}

bool IsRealHighlight(int32_t highlight) {
    return highlight != kUndefinedAttr && highlight != kColorAuto;
}

// Merges one attribute item's value into the slot it sets; the font keeps
// its slot when the new entry is the same face.
void MergeItem(TCharFormat& format, uint8_t kind, int32_t value) {
    if (format[kind] == value)
        return;
    TCharFormat other = format;
    other[kind] = value;
    MergeCharAttrs(format, other);
}

// Calls visit(kind, value) for every attribute item in [from, to) of the stream.
template <typename Visit>
void ForEachAttribute(const TPar& par, int32_t from, int32_t to, Visit visit) {
    TStreamWalker walker(par.Stream, from);
    TStreamElement element;
    while (walker.Next(element) && element.Offset < to)
        if (element.IsItem && IsAttributeKind(element.Kind))
            visit(element.Kind, static_cast<int32_t>(element.Value));
}

// The stream offset just behind a character: after its byte in a run or
// after its item. 0 before the first character.
int32_t OffsetAfterChar(const TPar& par, int32_t charIndex) {
    if (charIndex < 0 || par.CharCount() == 0)
        return 0;
    const int32_t at = par.StreamOffsetOfChar(charIndex);
    TStreamWalker walker(par.Stream, at);
    TStreamElement element;
    if (!walker.Next(element, 1))
        return at;
    return element.IsItem ? element.Offset + element.Length : at + 1;
}

// The plain format at a position: that of the character before it.
TCharFormat PlainFormatAt(TDoc& doc, int32_t par, int32_t offset) {
    return FormatOfChar(doc, par, std::max(0, offset - 1));
}

// One paragraph's part of a range: characters [from, to) with to == INT32_MAX
// for the rest of the stream.
struct TParPart {
    int32_t Par;
    int32_t From;
    bool WholeRest;
    int32_t To; // exclusive end offset when not WholeRest
};

std::vector<TParPart> RangeParts(int32_t startPar, int32_t startOffset, int32_t endPar,
                                 int32_t endOffset) {
    std::vector<TParPart> parts;
    if (endPar < startPar)
        return parts;
    if (startPar == endPar) {
        parts.push_back({startPar, startOffset, false, endOffset});
        return parts;
    }
    parts.push_back({startPar, startOffset, true, 0});
    for (int32_t p = startPar + 1; p < endPar; ++p)
        parts.push_back({p, 0, true, 0});
    if (endOffset > 0)
        parts.push_back({endPar, 0, false, endOffset});
    return parts;
}

// The stream range of the attribute items that change the format within a
// part: from behind the character before it (the items that give its first
// character its format count as well) up to its last character.
std::pair<int32_t, int32_t> PartItemRange(const TPar& par, const TParPart& part) {
    const int32_t from = OffsetAfterChar(par, part.From - 1);
    if (part.WholeRest)
        return {from, par.Stream.Size()};
    if (part.To <= part.From || par.CharCount() == 0)
        return {from, from};
    return {from, std::max(from, par.StreamOffsetOfChar(part.To - 1))};
}

} // namespace

TTypingServices& TypingServices() { return g_typing; }
void ResetTypingServices() { g_typing = DefaultTypingServices(); }

TCharFormat FormatOfChar(TDoc& doc, int32_t par, int32_t charIndex) {
    TPar& p = doc.Par(par);
    p.Normalize();
    TCharFormat format = doc.DefaultCharFormat;
    if (p.CharCount() == 0)
        return format;
    p.ApplyAttributesBeforeChar(charIndex, format);
    return format;
}

// --- Formats at positions ------------------------------------------------------

void TDoc::CharFormatInParagraph(int32_t par, int32_t offset, TCharFormat& format) {
    const int32_t charIndex = std::max(0, offset - 1);
    format = FormatOfChar(*this, par, charIndex);
    if (Flag(kFlagPlainFormats))
        return;

    TPar& p = Par(par);
    const std::vector<TParMark> marks = ParagraphMarks(*this, p);
    const TParMark* mark = InnermostMark(marks, charIndex);
    if (!mark)
        return;
    const bool atEnd = offset > 0 ? mark->End == offset
                                  : mark->Start == 0 && mark->End != TParMark::kAfter;
    if (!atEnd)
        return;
    const bool noteReference = mark->Kind == kFieldNoteReference || mark->Kind == kFieldNoteMark;
    const bool symbol = mark->Kind == kFieldOrdinary && mark->Type == kFieldTypeSymbol;
    const bool hyperlink = mark->Kind == kFieldOrdinary && mark->Type == kFieldTypeHyperlink;
    if (!noteReference && !symbol && !hyperlink)
        return;
    TCharFormat outside;
    if (!FormatOutsideMark(*this, par, marks, *mark, outside))
        return;
    if (noteReference)
        format[kCharScript] = outside[kCharScript];
    if (symbol)
        format[kCharFont] = outside[kCharFont];
    if (hyperlink) {
        format[kCharUnderline] = outside[kCharUnderline];
        format[kCharColor] = outside[kCharColor];
    }
}

void TDoc::CharFormatAt(const TTextPos& pos, TCharFormat& format) {
    CharFormatInParagraph(pos.Par, pos.Offset, format);
}

int32_t TDoc::LanguageAt(int32_t par, int32_t offset) const {
    // The marks' corrections of CharFormatInParagraph never touch the
    // language, so only the items before the character are read: layout
    // asks this for every word it tries to hyphenate.
    TPar& p = const_cast<TDoc&>(*this).Par(par);
    p.Normalize();
    TCharFormat format = DefaultCharFormat;
    if (p.CharCount() > 0)
        p.ApplyAttributesBeforeChar(offset - 1, format);
    return format[kCharLanguage];
}

bool TDoc::IsItalicAt(int32_t par, int32_t offset) {
    TCharFormat format;
    CharFormatInParagraph(par, offset, format);
    return format[kCharItalic] != 0;
}

// --- Merging over ranges -------------------------------------------------------

void TDoc::MergeRangeParFormat(const TFragment& range, TParFormat& format, TMergeStart start) {
    const int32_t first = range.Start.Par;
    const int32_t last = std::min(range.End.Par, ParCount() - 1);
    if (start == TMergeStart::Fresh)
        format = Par(first).Format;
    for (int32_t p = first; p <= last; ++p)
        MergeParAttrs(format, Par(p).Format);
}

void TDoc::MergeRangeCharFormat(const TFragment& range, TCharFormat& format, TMergeStart start) {
    const TCharFormat first = FormatOfChar(*this, range.Start.Par, range.Start.Offset);
    if (start == TMergeStart::Continue)
        MergeCharAttrs(format, first);
    else
        format = first;

    const int32_t endPar = std::min(range.End.Par, ParCount() - 1);
    const int32_t endOffset = endPar == range.End.Par ? range.End.Offset : INT32_MAX;
    for (const TParPart& part : RangeParts(range.Start.Par, range.Start.Offset, endPar, endOffset)) {
        TPar& p = Par(part.Par);
        p.Normalize();
        if (part.Par != range.Start.Par)
            MergeCharAttrs(format, FormatOfChar(*this, part.Par, 0));
        const auto [from, to] = PartItemRange(p, part);
        ForEachAttribute(p, from, to, [&](uint8_t kind, int32_t value) { MergeItem(format, kind, value); });
    }
}

bool TDoc::RangeChangesCharFormat(int32_t startPar, int32_t startOffset, int32_t endPar,
                                  int32_t endOffset, const TCharFormat& format) {
    endPar = std::min(endPar, ParCount() - 1);
    for (const TParPart& part : RangeParts(startPar, startOffset, endPar, endOffset)) {
        TPar& p = Par(part.Par);
        p.Normalize();
        if ((part.Par != startPar || part.From == 0) &&
            !CharAttrsEqual(FormatOfChar(*this, part.Par, 0), format))
            return true;
        bool changes = false;
        const auto [from, to] = PartItemRange(p, part);
        ForEachAttribute(p, from, to, [&](uint8_t kind, int32_t value) {
            changes = changes || value != format[kind];
        });
        if (changes)
            return true;
    }
    return false;
}

// --- The typing format ---------------------------------------------------------

namespace {

// What stands between the character before the caret and the next character:
// whether a field or note reference ends there, and whether the first item
// there opens a mark.
struct TItemsBeforeCaret {
    bool FieldEnds = false;
    bool MarkStartsFirst = false;
};

TItemsBeforeCaret InspectItemsBeforeCaret(TDoc& doc, TPar& par, int32_t offset) {
    TItemsBeforeCaret result;
    par.Normalize();
    const int32_t from = OffsetAfterChar(par, std::min(offset, par.CharCount()) - 1);
    TStreamWalker walker(par.Stream, from);
    TStreamElement element;
    bool first = true;
    while (walker.Next(element) && element.IsItem && IsZeroWidthKind(element.Kind)) {
        if (first && element.Kind == kItemRangeStart)
            result.MarkStartsFirst = true;
        first = false;
        if (element.Kind != kItemRangeEnd)
            continue;
        const int32_t kind = doc.Fields.Info(element.Value).Kind;
        if (kind == kFieldOrdinary || kind == kFieldNoteReference || kind == kFieldNoteMark)
            result.FieldEnds = true;
    }
    return result;
}

} // namespace

void TDoc::PrepareTypingFormat(const TTextPos& position, TTypingStart start) {
    TTextPos pos = position;
    if (pos.Par >= ParCount() && ParCount() > 0) {
        pos.Par = ParCount() - 1;
        pos.Offset = std::max(0, Par(pos.Par).CharCount() - 1);
    }
    const int32_t parEnd = std::max(0, Par(pos.Par).CharCount() - 1);

    auto plainAt = [this](int32_t par, int32_t offset) { return PlainFormatAt(*this, par, offset); };
    auto inputLanguage = [this](TCharFormat& format) {
        int32_t language = format[kCharLanguage];
        int32_t font = format[kCharFont];
        g_typing.ApplyInputLanguage(*this, format[kCharFont], language, font);
        format[kCharLanguage] = language;
        format[kCharFont] = font;
    };

    const bool fresh = start == TTypingStart::Fresh;
    if (HasSelection() && !fresh) {
        const TFragment first = Selection.First();
        TTextPos reference = first.Start;
        if (Flag(kFlagTypeAtParEnd)) {
            reference.Par = first.End.Par;
            reference.Offset = std::max(0, Par(reference.Par).CharCount() - 1);
        }
        CharFormatAt(reference, InsertionFormat);
        TypingBeforeFormat = first.Start.Offset == 0 ? DefaultCharFormat : InsertionFormat;
        int32_t afterPar = first.End.Par;
        int32_t afterChar = first.End.Offset;
        if (afterChar >= Par(afterPar).CharCount() && afterPar + 1 < StoryCounts[kStoryMain]) {
            ++afterPar;
            afterChar = 0;
        }
        TypingAfterFormat = FormatOfChar(*this, afterPar, afterChar);
        const int32_t highlight = CurCharFormat[kCharHighlight];
        InsertionFormat[kCharHighlight] = highlight == kUndefinedAttr ? kColorAuto : highlight;
    } else if (fresh || pos != Caret) {
        TypingBeforeFormat = plainAt(pos.Par, pos.Offset);
        TypingAfterFormat = TypingBeforeFormat;
        CharFormatAt(pos, InsertionFormat);
        if (pos.Offset < parEnd)
            InsertionFormat[kCharHighlight] = FormatOfChar(*this, pos.Par, pos.Offset)[kCharHighlight];
    } else {
        if (Flag(kFlagTypeAtParEnd)) {
            CharFormatInParagraph(pos.Par, parEnd, InsertionFormat);
        } else {
            InsertionFormat = CurCharFormat;
            inputLanguage(InsertionFormat);
        }
        const TItemsBeforeCaret items = InspectItemsBeforeCaret(*this, Par(pos.Par), pos.Offset);
        if (items.FieldEnds) {
            TypingBeforeFormat = plainAt(pos.Par, pos.Offset);
            TypingAfterFormat = plainAt(pos.Par, pos.Offset + 1);
        } else if (items.MarkStartsFirst) {
            TypingAfterFormat = plainAt(pos.Par, pos.Offset + 1);
            TypingBeforeFormat =
                pos.Offset == 0 ? TypingAfterFormat : plainAt(pos.Par, pos.Offset - 1);
        } else if (Flag(kFlagPendingFormatChanged)) {
            CharFormatAt(pos, TypingBeforeFormat);
            TypingAfterFormat = TypingBeforeFormat;
        } else {
            TypingBeforeFormat = CurCharFormat;
            CharFormatAt(pos, TypingAfterFormat);
        }
        // Highlighting continues only into highlighted text after the caret,
        // so typing at the end of highlighted text is not highlighted.
        if (IsRealHighlight(InsertionFormat[kCharHighlight]))
            InsertionFormat[kCharHighlight] =
                pos.Offset >= parEnd ? kColorAuto
                                     : FormatOfChar(*this, pos.Par, pos.Offset)[kCharHighlight];
    }

    switch (g_typing.MouseToolMode()) {
    case kMouseToolFormatBrush: {
        const TCharFormat brush = g_typing.FormatBrush();
        for (int slot = 0; slot < kCharSlotCount; ++slot)
            if (brush[slot] != kUndefinedAttr)
                InsertionFormat[slot] = brush[slot];
        inputLanguage(InsertionFormat);
        break;
    }
    case kMouseToolHighlight: InsertionFormat[kCharHighlight] = g_typing.ToolColor(); break;
    case kMouseToolFontColor: InsertionFormat[kCharColor] = g_typing.ToolColor(); break;
    default: break;
    }
}

void TDoc::StoreRangeEdgeFormats(const TFragment& range) {
    RangeStartFormat = FormatOfChar(*this, range.Start.Par, range.Start.Offset);
    RangeEndFormat = FormatOfChar(*this, range.End.Par, range.End.Offset);
}
