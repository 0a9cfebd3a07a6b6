/*
 * Applies and takes back changes to the formatting, page setup, headers, breaks and page numbering
 * of sections. The two range steps prepare one entry per section in their constructors; their Undo
 * looks the sections up again and pairs them with the entries by position. The exchange and assign
 * steps move a section's carried state as a unit through SectionStateOf and SetSectionState. A
 * step that finds its sections also marks the paragraph from which layout must run again and ends
 * by invalidating the UI.
 */
#include "editing/SectionSteps.h"

#include "document/ColumnGeometry.h"
#include "document/Document.h"
#include "document/PostActions.h"
#include "document/Sections.h"
#include "editing/UndoServices.h"

#include <algorithm>

namespace {

bool Keeps(int32_t value) { return value == kUndefinedAttr; }

// Equal columns laid out for the page of the section's continuous sequence,
// so that switching to unequal widths starts from what was shown.
void ComputeEqualColumns(TDoc& doc, const TSection& section, TSectionFormat& block) {
    const TPageParams& page = doc.FirstSectionOfSequence(section.FirstPar).PageParams;
    // The widths are worked out on a copy with EqualWidth 1, so `block` can stay at unequal widths
    // while it receives them.
    TSectionFormat equal = block;
    equal.EqualWidth = 1;
    const int32_t count = std::clamp(block.ColumnCount, 1, kMaxColumns);
    for (int32_t n = 0; n < count; ++n) {
        TColumnEntry column;
        GetColumnBounds(equal, page, n, column);
        block.Columns[static_cast<size_t>(n)].Width = column.Width;
        // The last column gets no space after it: with three columns, entries 0 and 1 take the
        // computed gap and entry 2 takes 0.
        block.Columns[static_cast<size_t>(n)].SpaceAfter = n + 1 < count ? column.SpaceAfter : 0;
    }
}

// The column count decides the base: if it is kept, the section's own format with its column
// entries is the start, otherwise the given one. Equal width, the line between and the break kind
// are then settled one by one, so a field left undefined falls back to the section's value on
// either base.
TSectionFormat BuildBlock(TDoc& doc, const TSection& s, const TSectionFormat& given) {
    const bool countKept = Keeps(given.ColumnCount);
    TSectionFormat block = countKept ? s.Format : given;
    if (Keeps(given.EqualWidth)) {
        block.EqualWidth = s.Format.EqualWidth;
    } else if (given.EqualWidth == -1) {
        // With -1, a section of two equal columns that is given three stays equal. A section of
        // one column that is given three becomes unequal, with three computed widths.
        const bool equalSeveral = s.Format.ColumnCount > 1 && s.Format.EqualWidth == 1;
        if (equalSeveral) {
            block.EqualWidth = 1;
        } else {
            block.EqualWidth = 0;
            ComputeEqualColumns(doc, s, block);
        }
    } else {
        block.EqualWidth = given.EqualWidth;
        // Widths are computed only if the count is kept, since a given count brings its own column
        // entries in `block`.
        if (countKept && given.EqualWidth == 0 && s.Format.EqualWidth == 1)
            ComputeEqualColumns(doc, s, block);
    }
    block.LineBetween = Keeps(given.LineBetween) ? s.Format.LineBetween : given.LineBetween;
    if (Keeps(given.BreakKind) || given.BreakKind == 255)
        block.BreakKind = s.Format.BreakKind;
    return block;
}

} // namespace

// --- TFormatSectOperation -------------------------------------------------------

TFormatSectOperation::TFormatSectOperation(TDoc& doc, const TFragment& range, const TSectionFormat& format)
    : TSubOperation(doc), Range(range) {
    // The blocks are resolved against the formatting the sections have now, so the step must be
    // built before that formatting changes.
    for (TSection* s : doc.SectionsInRange(range))
        Blocks.push_back(BuildBlock(doc, *s, format));
}

void TFormatSectOperation::Undo() {
    const std::vector<TSection*> sections = Doc.SectionsInRange(Range);
    // Blocks and sections are matched by index; the smaller count keeps both accesses in bounds if
    // the range now yields another number of sections.
    const size_t count = std::min(sections.size(), Blocks.size());
    if (count == 0)
        return;
    Doc.MarkParagraphDirty(sections.front()->FirstPar);
    for (size_t i = 0; i < count; ++i)
        std::swap(sections[i]->Format, Blocks[i]);
    Doc.SetFlag(kFlagColumnWidthsStale, true);
    UndoServices().InvalidateUI();
}

// --- TExchangeSectFormattingOperation -----------------------------------------------

TSectionState SectionStateOf(const TSection& s) {
    // The values are listed in the order in which TSectionState declares its fields. A new field
    // must be added here and in SetSectionState, or it is lost when a section is exchanged or
    // restored.
    return {s.Format, s.PageParams, s.Slots, s.PageNumberFormat, s.PageNumberStart, s.Footnotes, s.Endnotes};
}

void SetSectionState(TSection& s, const TSectionState& state) {
    s.Format = state.Format;
    s.PageParams = state.PageParams;
    s.Slots = state.Slots;
    s.PageNumberFormat = state.PageNumberFormat;
    s.PageNumberStart = state.PageNumberStart;
    s.Footnotes = state.Footnotes;
    s.Endnotes = state.Endnotes;
}

void TExchangeSectFormattingOperation::Undo() {
    Doc.MarkParagraphDirty(0);
    // A's state is copied out first because the next line overwrites it. The exchange is its own
    // inverse, so no direction needs to be stored.
    const TSectionState a = SectionStateOf(*SectionA);
    SetSectionState(*SectionA, SectionStateOf(*SectionB));
    SetSectionState(*SectionB, a);
    Doc.SetFlag(kFlagColumnWidthsStale, true);
    Doc.RecomputePageExtents();
    UndoServices().InvalidateUI();
}

// --- TAssignSectOperation ---------------------------------------------------------------

void TAssignSectOperation::MarkFromLowerSection() {
    // The ranges are rebuilt before FirstPar is read, since both sections' positions depend on
    // them. Either section may come first, hence the minimum.
    Doc.RebuildSectionRanges();
    Doc.MarkParagraphDirty(std::min(Target->FirstPar, Source->FirstPar));
}

void TAssignSectOperation::Redo() {
    MarkFromLowerSection();
    // The target's state is saved afresh on each Redo, before it is overwritten, so Undo is
    // meaningful only after a Redo.
    Saved = SectionStateOf(*Target);
    SetSectionState(*Target, SectionStateOf(*Source));
    Doc.SetFlag(kFlagColumnWidthsStale, true);
    Doc.RecomputePageExtents();
    UndoServices().InvalidateUI();
}

void TAssignSectOperation::Undo() {
    MarkFromLowerSection();
    SetSectionState(*Target, Saved);
    Doc.SetFlag(kFlagColumnWidthsStale, true);
    Doc.RecomputePageExtents();
    UndoServices().InvalidateUI();
}

// --- TChangeSectHeadersOperation -------------------------------------------------------

void TChangeSectHeadersOperation::Undo() {
    std::swap(Section->Slots, Headers);
    Doc.SetFlag(kFlagSectionRangesStale, true);
    // The rebuild comes before the section's FirstPar is read for the dirty mark.
    Doc.RebuildSectionRanges();
    Doc.MarkParagraphDirty(Section->FirstPar);
    UndoServices().InvalidateUI();
}

// --- TChangeSectBreakOperation ---------------------------------------------------------

void TChangeSectBreakOperation::Undo() {
    // If the paragraph ends no section, or its handle finds none, nothing is swapped and Kind
    // stays as it was.
    const auto handle = Doc.Par(Paragraph).EndingSection();
    TSection* s = handle ? Doc.SectionByHandle(*handle) : nullptr;
    if (!s)
        return;
    const int32_t old = s->Format.BreakKind;
    s->Format.BreakKind = Kind;
    Kind = static_cast<uint8_t>(old);
    Doc.SetFlag(kFlagSectionRangesStale, true);
    // A continuous break changes which sections share page settings, so the
    // section is laid out again from its start.
    if (old != kBreakContinuous && s->Format.BreakKind != kBreakContinuous)
        Doc.MarkParagraphDirty(Paragraph);
    else
        Doc.MarkParagraphDirty(Doc.SectionOfParagraph(Paragraph).FirstPar);
    UndoServices().InvalidateUI();
}

// --- TFormatPageNumberOperation ----------------------------------------------------------

TFormatPageNumberOperation::TFormatPageNumberOperation(TDoc& doc, std::pair<int32_t, int32_t> numbering,
                                                       const TFragment& range)
    : TSubOperation(doc), Range(range) {
    Numbering.assign(doc.SectionsInRange(range).size(), numbering);
}

void TFormatPageNumberOperation::Undo() {
    const std::vector<TSection*> sections = Doc.SectionsInRange(Range);
    const size_t count = std::min(sections.size(), Numbering.size());
    if (count == 0)
        return;
    // Page numbers count on from the first section changed.
    Doc.MarkParagraphDirty(sections.front()->FirstPar);
    for (size_t i = 0; i < count; ++i) {
        TSection& s = *sections[i];
        // The section's pair is read before it is overwritten, then stored in the entry for the
        // next call.
        const std::pair<int32_t, int32_t> live{s.PageNumberFormat, s.PageNumberStart};
        s.PageNumberFormat = static_cast<uint8_t>(Numbering[i].first);
        s.PageNumberStart = Numbering[i].second;
        Numbering[i] = live;
    }
    UndoServices().InvalidateUI();
}
