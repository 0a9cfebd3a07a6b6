/*
 * Keeps the document's sections and maps paragraphs to them, reports and changes their page,
 * column and note settings, and switches header and footer editing on and off. Section objects are
 * addressed by handles that section breaks in the paragraph text carry; from those breaks
 * RebuildSectionRanges derives the ordered paragraph ranges. Edits set stale flags instead of
 * recomputing, and SectionOfParagraph brings ranges and column widths up to date before it
 * answers. ApplySectionFormatting first turns the chosen scope into ranges, inserting breaks where
 * needed, and then changes the sections through the replaceable functions of DocEditingServices.
 * The plain implementations of those functions are here too and work directly on the paragraph
 * streams.
 */
#include "document/Sections.h"

#include "document/ColumnGeometry.h"
#include "document/Document.h"
#include "document/Page.h"
#include "document/ParStream.h"

#include <algorithm>
#include <set>
#include <stdexcept>
#include <unordered_set>

// --- Section object ------------------------------------------------------------

bool ColumnsEqual(const TSectionFormat& a, const TSectionFormat& b) {
    // Column count, equal-width flag and spacing have to agree whatever the layout, so they are
    // compared before any single column is looked at.
    if (a.ColumnCount != b.ColumnCount || a.EqualWidth != b.EqualWidth || a.Spacing != b.Spacing)
        return false;
    // Equal columns are fully described by count and spacing. The Columns entries may hold
    // differing leftovers then, and comparing them would report a difference that has no effect.
    if (a.EqualWidth == 1)
        return true;
    // The count may be kUndefinedAttr or come unchecked from a caller, so it is bounded before it
    // limits the index into Columns.
    const int count = std::clamp(a.ColumnCount, 0, kMaxColumns);
    for (int i = 0; i < count; ++i) {
        if (a.Columns[static_cast<size_t>(i)].Width != b.Columns[static_cast<size_t>(i)].Width ||
            a.Columns[static_cast<size_t>(i)].SpaceAfter != b.Columns[static_cast<size_t>(i)].SpaceAfter)
            return false;
    }
    return true;
}

TSection::TSection(TDoc* document) : Document(document) { ResetFormat(); }

// Resets the settings only. The header and footer slots, the paragraph range and the ordinal keep
// their values, so a section can be reset while it stays in place.
void TSection::ResetFormat() {
    Format = TSectionFormat{};
    InitPageParams(PageParams);
    PageNumberFormat = 0;
    PageNumberStart = -1;
    Footnotes = TNoteSettings{kNotesBottomOfPage, 0, 1, 0};
    Endnotes = TNoteSettings{kNotesEndOfDocument, 2, 1, 0};
}

// Copies the same members that ResetFormat sets. Slots are left out, so a caller that wants the
// same headers and footers copies them itself, as InsertSectionBreakDirect does; range and ordinal
// belong to the position in the text and come from RebuildSectionRanges.
void TSection::AssignFormat(const TSection& other) {
    Format = other.Format;
    PageParams = other.PageParams;
    PageNumberFormat = other.PageNumberFormat;
    PageNumberStart = other.PageNumberStart;
    Footnotes = other.Footnotes;
    Endnotes = other.Endnotes;
}

// Relies on LastPar, so the section ranges must have been rebuilt since the last edit.
bool TSection::RangeReachesEnd(const TFragment& fragment) const {
    if (fragment.End.Par > LastPar)
        return true;
    if (fragment.End.Par < LastPar)
        return false;
    // CharCount() - 1 is the offset of the paragraph's end character. In a last paragraph of five
    // letters and its end, CharCount is 6 and an end offset of 5 is enough: the end character
    // itself need not be covered.
    return fragment.End.Offset >= Document->Par(LastPar).CharCount() - 1;
}

std::string ApplyToText(uint8_t choice) {
    switch (choice) {
    case kApplyWholeDocument: return "Whole document";
    case kApplyThisPointForward: return "This point forward";
    case kApplySelectedText: return "Selected text";
    case kApplyThisSection: return "This section";
    case kApplySelectedSections: return "Selected sections";
    default: return "";
    }
}

// --- The document's sections ---------------------------------------------------

TSection* TDoc::SectionByHandle(TObjectHandle handle) const {
    // Handles count from 1 and index m_sections, so handle 3 is slot 2. The result is null for
    // kNoObject, for a handle beyond the slots and for a slot that a removed section left empty;
    // callers have to test it.
    if (handle == kNoObject || handle > m_sections.size())
        return nullptr;
    return m_sections[handle - 1].get();
}

// The reverse lookup goes through a map kept in step by AddSection and the two removal methods. A
// section the document does not own yields kNoObject.
TObjectHandle TDoc::SectionHandle(const TSection* section) const {
    const auto it = m_sectionHandles.find(section);
    return it == m_sectionHandles.end() ? kNoObject : it->second;
}

// The section is owned through a unique_ptr, so references to other sections stay valid when
// m_sections grows. The first section ever added becomes the final one; later ones need a break in
// the text that names them, or MakeFinalSection, to get a range at the next rebuild.
TSection& TDoc::AddSection() {
    m_sections.push_back(std::make_unique<TSection>(this));
    TSection& section = *m_sections.back();
    // The size after the push is the new handle, one more than the slot's index, which
    // SectionByHandle undoes.
    m_sectionHandles.emplace(&section, static_cast<TObjectHandle>(m_sections.size()));
    m_sectionRanges.push_back(&section);
    if (!m_final)
        m_final = &section;
    SetFlag(kFlagSectionRangesStale, true);
    SetFlag(kFlagColumnWidthsStale, true);
    return section;
}

void TDoc::RemoveSection(TObjectHandle handle) {
    TSection* section = SectionByHandle(handle);
    // The final section ends no break and is never removed this way.
    if (!section || section == &FinalSection())
        return;
    // m_sectionRanges and FieldPageSection hold plain pointers, so both must let go of the section
    // before the reset below destroys it.
    std::erase(m_sectionRanges, section);
    if (FieldPageSection == section)
        FieldPageSection = nullptr;
    // The slot stays empty so that a stale handle finds nothing.
    m_sectionHandles.erase(section);
    m_sections[handle - 1].reset();
    SetFlag(kFlagSectionRangesStale, true);
}

// Slots are emptied, not erased, so the final section keeps its handle and old handles are not
// given to other sections.
void TDoc::RemoveSectionsButFinal() {
    TSection& final = FinalSection();
    for (auto& section : m_sections) {
        if (!section || section.get() == &final)
            continue;
        if (FieldPageSection == section.get())
            FieldPageSection = nullptr;
        m_sectionHandles.erase(section.get());
        section.reset();
    }
    // The list is replaced at once, since the other pointers in it now refer to destroyed
    // sections. The final section's own paragraph range is corrected by the next rebuild.
    m_sectionRanges = {&final};
    SetFlag(kFlagSectionRangesStale, true);
}

TSection& TDoc::FinalSection() const {
    if (!m_final)
        throw std::logic_error("a document has at least one section");
    return *m_final;
}

// Walks the main text once and closes a section at each paragraph that ends with a valid section
// break; what follows the last break belongs to the final section. With breaks ending paragraphs 4
// and 9 of a main text 0 to 12, the ranges are 0-4, 5-9 and 10-12, with ordinals 0, 1 and 2.
void TDoc::RebuildSectionRanges() {
    if (!Flag(kFlagSectionRangesStale))
        return;
    SetFlag(kFlagSectionRangesStale, false);
    TSection& final = FinalSection();
    std::vector<TSection*> ordered;
    std::unordered_set<const TSection*> placed;
    int32_t first = 0;
    int32_t ordinal = 0;
    const int32_t lastMain = StoryLastParagraph(kStoryMain);
    for (int32_t i = 0; i <= lastMain; ++i) {
        const TPar& par = Par(i);
        // The test for no characters comes first because the index CharCount() - 1 would otherwise
        // be -1.
        if (par.CharCount() == 0 || par.PlainText().Data()[par.CharCount() - 1] != kCodeSectionBreak)
            continue;
        std::optional<TObjectHandle> handle = par.EndingSection();
        TSection* section = handle ? SectionByHandle(*handle) : nullptr;
        // A break that names no section, or names one already placed, or the
        // final section, is damage: its text stays with the next section.
        if (!section || section == &final || !placed.insert(section).second)
            continue;
        section->FirstPar = first;
        section->LastPar = i;
        section->Ordinal = ordinal++;
        ordered.push_back(section);
        first = i + 1;
    }
    // If a break ends the very last main paragraph, first is already lastMain + 1. The minimum
    // keeps the final section on an existing paragraph, which it then shares with the section
    // before it; SectionOfParagraph finds the earlier of the two.
    final.FirstPar = std::min(first, lastMain);
    final.LastPar = lastMain;
    final.Ordinal = ordinal;
    ordered.push_back(&final);
    // Sections that no break names any more keep an empty range before the first.
    m_sectionRanges = ordered;
    // The extents are a maximum over the sections in the list, so they have to follow whenever the
    // list changes.
    RecomputePageExtents();
}

// Each extent is the largest over the sections on its own, so width and height may come from
// different ones: a page of 12240 by 15840 twips and one of 15840 by 12240 together give 15840 by
// 15840.
void TDoc::RecomputePageExtents() {
    TPageExtents e{};
    for (TSection* s : m_sectionRanges) {
        const TPageParams& p = s->PageParams;
        e.WidthTwips = std::max(e.WidthTwips, p.PageWidth);
        e.HeightTwips = std::max(e.HeightTwips, p.PageHeight);
        e.TextWidthTwips = std::max(e.TextWidthTwips, p.PageWidth - p.LeftMargin - p.RightMargin);
    }
    PageExtents = e;
    UpdateSectionPixelMetrics();
}

// The usual way from a paragraph to its section, for any story. It may rebuild the ranges and
// refit column widths on the way, so callers need not do so, but a reference to cached range
// values taken before an edit is outdated after it.
TSection& TDoc::SectionOfParagraph(int32_t index) {
    RebuildSectionRanges();
    if (Flag(kFlagColumnWidthsStale)) {
        // Cleared first: finding a section's sequence comes back here.
        SetFlag(kFlagColumnWidthsStale, false);
        // Widths are fitted to the page of the first section in a continuous sequence, because the
        // sections joined by continuous breaks share that page's width.
        for (TSection* s : m_sectionRanges) {
            TPageParams params = FirstSectionOfSequence(s->FirstPar).PageParams;
            // A reader sets the margins alone and leaves the cached text width behind.
            params.TextWidth = params.PageWidth - params.LeftMargin - params.RightMargin;
            FitColumnWidths(s->Format, params);
        }
    }
    const int story = StoryOfParagraph(index);
    // Note paragraphs lie outside the main text that the ranges cover, so the search below runs
    // with a main text paragraph standing in for them.
    if (story == kStoryFootnotes || story == kStoryEndnotes)
        index = NoteSectionParagraph(index, story);
    // The ranges ascend, so this finds the first one whose LastPar is not below the index. With
    // ranges 0-4, 5-9 and 10-12, index 7 skips 0-4 and stops at 5-9. An index past the main text,
    // such as a header paragraph, finds none and gets the last section.
    auto it = std::lower_bound(m_sectionRanges.begin(), m_sectionRanges.end(), index,
                               [](const TSection* s, int32_t i) { return s->LastPar < i; });
    if (it != m_sectionRanges.end() && (*it)->FirstPar <= index)
        return **it;
    return *m_sectionRanges.back();
}

// A note takes the section of its reference; notes gathered at the end of the
// main text (draft view, endnotes at the end of the document) the last one's.
int32_t TDoc::NoteSectionParagraph(int32_t index, int story) {
    const int32_t mainEnd = StoryLastParagraph(kStoryMain);
    if ((story == kStoryFootnotes && ViewMode == kViewDraft) ||
        (story == kStoryEndnotes && FinalSection().Endnotes.Position == kNotesEndOfDocument))
        return mainEnd;
    // Goes from the note's paragraph to the note field around its start, and from there to the
    // reference in the text. If any link is missing, the note counts as belonging to the end of
    // the main text.
    const TObjectHandle note = MarkAtPosition(TTextPos{index, 0, 0, 0}, nullptr, {}, 255 /* any type */, kFieldNote);
    const TField* field = note != kNoObject ? LocatedField(note) : nullptr;
    const TField* reference = field ? LocatedField(field->Reference) : nullptr;
    if (!reference || reference->Kind != kFieldNoteReference)
        return mainEnd;
    // The result is used to search the section ranges, so it is held within the main text even
    // when the stored start is negative or too large.
    return std::clamp(reference->StartPar, 0, mainEnd);
}

// Walks back over continuous breaks to the section whose page settings hold for the whole run.
// BreakKind describes the break that ends a section, so the section before decides whether this
// one goes on below it. With A ending in a page break and B in a continuous one, C leads to B and
// stops there.
TSection& TDoc::FirstSectionOfSequence(int32_t index) {
    TSection* section = &SectionOfParagraph(index);
    while (section->FirstPar > 0) {
        TSection& before = SectionOfParagraph(section->FirstPar - 1);
        // Getting the same section back for the paragraph before it would repeat the loop without
        // end, so that stops the walk as well.
        if (&before == section || before.Format.BreakKind != kBreakContinuous)
            break;
        section = &before;
    }
    return *section;
}

std::vector<TSection*> TDoc::SectionsInRange(const TFragment& range) {
    std::vector<TSection*> result;
    const int32_t lastMain = StoryLastParagraph(kStoryMain);
    // Both ends are clamped to the main text. A range that lies entirely in a later story shrinks
    // to the last main paragraph and gives the section found there.
    const int32_t from = std::clamp(range.Start.Par, 0, lastMain);
    const int32_t to = std::clamp(range.End.Par, from, lastMain);
    for (int32_t i = from; i <= to; ++i) {
        TSection& s = SectionOfParagraph(i);
        if (result.empty() || result.back() != &s)
            result.push_back(&s);
        // Jumps to the section's last paragraph, so the loop makes one lookup per section. For
        // sections 0-4 and 5-9 and a range from 3 to 7, it looks up 3 and then 5. The maximum
        // keeps the index from moving backwards.
        i = std::max(i, s.LastPar);
    }
    return result;
}

// Pieces of a compound selection can touch the same section, so each is added once, in the order
// in which the pieces first reach it.
std::vector<TSection*> TDoc::SectionsInSelection(const TCompoundFragment& selection) {
    std::vector<TSection*> result;
    for (int32_t i = 0; i < selection.Count(); ++i)
        for (TSection* s : SectionsInRange(selection.Item(i)))
            if (std::find(result.begin(), result.end(), s) == result.end())
                result.push_back(s);
    return result;
}

// Reports the settings of the section that begins the continuous sequence, not those stored in the
// caret's own section, since the former determine the page.
void TDoc::GetPageParams(TPageParams& out) { out = FirstSectionOfSequence(Caret.Par).PageParams; }

void TDoc::GetPageExtents(TPageExtents& out) {
    RebuildSectionRanges();
    out = PageExtents;
}

// Without a selection this is the format at the caret. With one, it starts from the first section
// selected and replaces column count, line between and equal width by kUndefinedAttr where the
// selected sections disagree. FormatSectionsDirect leaves such undefined values alone, so a dialog
// can hand the result back without levelling the differences.
void TDoc::GetSectionFormat(TSectionFormat& out) {
    if (!HasSelection()) {
        out = SectionOfParagraph(Caret.Par).Format;
        return;
    }
    const int32_t lastMain = StoryLastParagraph(kStoryMain);
    out = SectionOfParagraph(Selection.First().Start.Par).Format;
    auto merge = [&out](const TSectionFormat& f) {
        // Once the count is undefined it stays so: comparing the marker with a further section
        // would tell nothing new.
        if (out.ColumnCount != kUndefinedAttr && !ColumnsEqual(out, f))
            out.ColumnCount = kUndefinedAttr;
        if (out.LineBetween != f.LineBetween)
            out.LineBetween = kUndefinedAttr;
        if (out.EqualWidth != f.EqualWidth)
            out.EqualWidth = kUndefinedAttr;
    };
    for (int32_t i = 0; i < Selection.Count(); ++i) {
        const TFragment f = Selection.Item(i);
        TSection* s = &SectionOfParagraph(f.Start.Par);
        // The first piece's starting section is already in out, so merging begins with the second
        // piece.
        if (i > 0)
            merge(s->Format);
        // For a piece that starts after the main text, paragraph numbers cannot be compared with
        // section ends, so only the section found for its start counts.
        if (f.Start.Par > lastMain)
            continue;
        while (s->LastPar < f.End.Par && s->LastPar < lastMain) {
            s = &SectionOfParagraph(s->LastPar + 1);
            merge(s->Format);
        }
    }
}

// --- Ranges and choices --------------------------------------------------------

void ExpandRangeToSections(TDoc& doc, const TFragment& range, TFragment& result) {
    // Only the paragraph numbers are widened; offsets are taken over from the range. With A at 0-4
    // ending in a page break, B at 5-9 ending in a continuous one and C at 10-14 ending in a page
    // break, a range within paragraphs 6 to 7 becomes 5 to 14, because B and C form one sequence.
    result = range;
    result.Start.Par = doc.FirstSectionOfSequence(range.Start.Par).FirstPar;
    const int32_t lastMain = doc.StoryLastParagraph(kStoryMain);
    TSection* s = &doc.SectionOfParagraph(range.End.Par);
    while (s->Format.BreakKind == kBreakContinuous && s->LastPar < lastMain)
        s = &doc.SectionOfParagraph(s->LastPar + 1);
    result.End.Par = s->LastPar;
}

namespace {
// Only the start is looked at, which decides for the whole piece.
bool StartsInNotes(TDoc& doc, const TFragment& f) {
    const int story = doc.StoryOfParagraph(f.Start.Par);
    return story == kStoryFootnotes || story == kStoryEndnotes;
}

// The selection counts as whole even if it stops just before the last paragraph's end character,
// hence the - 1.
bool IsWholeMainText(TDoc& doc, const TFragment& f) {
    const int32_t last = doc.StoryLastParagraph(kStoryMain);
    return f.Start.Par == 0 && f.Start.Offset == 0 && f.End.Par >= last &&
           (f.End.Par > last || f.End.Offset >= doc.Par(last).CharCount() - 1);
}
} // namespace

// The order in which choices are added matters: the first one becomes the default at the end.
// Narrower scopes are therefore added before the whole document, which both branches add, so the
// list does not end up empty.
void FillApplyToChoices(TDoc& doc, int dialogKind, std::vector<uint8_t>& choices, uint8_t& choice) {
    choices.clear();
    // Skips choices already listed. While a header is edited, This section is added up front, and
    // the branches below may add it again.
    auto add = [&choices](uint8_t c) {
        if (std::find(choices.begin(), choices.end(), c) == choices.end())
            choices.push_back(c);
    };
    doc.RebuildSectionRanges();
    const bool severalSections = doc.SectionCount() > 1;
    if (doc.HasSelection()) {
        if (doc.IsEditingHeaderFooter())
            add(kApplyThisSection);
        const TCompoundFragment& sel = doc.Selection;
        if (sel.Count() > 1) {
            // For page settings, a selection of several pieces offers neither selected text nor
            // selected sections.
            if (dialogKind != kApplyPageSettings) {
                bool inNotes = false;
                for (int32_t i = 0; i < sel.Count(); ++i)
                    inNotes = inNotes || StartsInNotes(doc, sel.Item(i));
                if (severalSections && !inNotes)
                    add(kApplySelectedSections);
                if (!inNotes)
                    add(kApplySelectedText);
            }
        } else {
            const TFragment f = sel.First();
            const bool inNotes = StartsInNotes(doc, f);
            if (!severalSections) {
                if (!IsWholeMainText(doc, f) && !inNotes)
                    add(kApplySelectedText);
            } else if (&doc.SectionOfParagraph(f.Start.Par) == &doc.SectionOfParagraph(f.End.Par)) {
                if (!inNotes)
                    add(kApplySelectedText);
                add(kApplyThisSection);
            } else {
                if (!inNotes) {
                    add(kApplySelectedSections);
                    add(kApplySelectedText);
                }
            }
        }
        add(kApplyWholeDocument);
    } else {
        if (severalSections)
            add(kApplyThisSection);
        add(kApplyWholeDocument);
        const int32_t last = doc.StoryLastParagraph(kStoryMain);
        const bool atStart = doc.Caret.Par == 0 && doc.Caret.Offset == 0;
        const bool atEnd = doc.Caret.Par == last && doc.Caret.Offset >= doc.Par(last).CharCount() - 1;
        // At the start or the end of the main text there is nothing to divide, and a header or
        // footer cannot take a section break, so the point-forward choice is left out.
        if (!doc.IsEditingHeaderFooter() && !atStart && !atEnd)
            add(kApplyThisPointForward);
    }
    // The whole document is treated as no real earlier choice when something narrower is
    // available. With a selection inside one of two sections and the whole document passed in, the
    // list begins with selected text and that becomes the choice; an earlier explicit narrower
    // choice is kept.
    const bool previousIsDefault =
        choice == kApplyNone || (choice == kApplyWholeDocument && (doc.HasSelection() || severalSections));
    if (previousIsDefault && !choices.empty())
        choice = choices.front();
}

// --- Direct editing: the defaults until the editing subsystem installs its own ---

namespace {
// The attribute items in force just before the stream offset, so that the
// text split off there keeps its formatting.
void AttributesBefore(const TPar& par, int32_t offset, TMemory& items) {
    // One slot per attribute kind. Elements come in stream order, so a later item overwrites an
    // earlier one of its kind and the value in force at the offset remains; superseded values are
    // not copied to the new paragraph.
    std::array<std::optional<uint32_t>, kLastAttributeKind + 1> values{};
    TStreamWalker walker(par.Stream);
    TStreamElement e;
    while (walker.Next(e) && e.Offset < offset)
        if (e.IsItem && IsAttributeKind(e.Kind))
            values[e.Kind] = e.Value;
    for (size_t kind = 0; kind < values.size(); ++kind)
        if (values[kind])
            AppendObjectRecord(items, static_cast<uint8_t>(kind), *values[kind]);
}

// Splits the paragraph before the character; the first part ends with the
// given character item. Returns the new paragraph (the second part).
TPar& SplitParagraph(TDoc& doc, int32_t parIndex, int32_t charOffset, uint8_t endKind, uint32_t endValue) {
    TPar& par = doc.Par(parIndex);
    const int32_t at = par.StreamOffsetOfChar(charOffset);
    // The new paragraph goes into the same story right after the old one, so paragraphs behind it
    // move down by one and callers must continue with parIndex + 1.
    TPar& next = doc.InsertParagraph(parIndex + 1, doc.StoryOfParagraph(parIndex));
    next.Format = par.Format;
    TMemory tail;
    AttributesBefore(par, at, tail);
    // The tail has to be copied before the old stream is cut at the same offset. Splitting "Hello
    // world" at character 5 leaves "Hello" plus the given end item here, while " world" and the
    // old end item go to the next paragraph.
    tail.Append(par.Stream.Data() + at, par.Stream.Size() - at);
    next.SetStream(tail.Data(), tail.Size());
    par.Stream.SetSize(at);
    AppendObjectRecord(par.Stream, endKind, endValue);
    par.StreamChanged();
    // The laid out lines still describe the undivided text. They are dropped together with the
    // flag that declares them valid, so that nothing reads them as current.
    par.Lines.clear();
    par.Flags &= static_cast<uint8_t>(~TPar::kLinesValid);
    return next;
}

// Rewrites the value of the section break that ends the paragraph.
void RepointSectionBreak(TPar& par, TObjectHandle handle) {
    // Searches backwards from the end, because range marks may follow the break in the stream. Any
    // other item in front of them means that the paragraph does not end with a section break, and
    // it is left unchanged.
    int32_t offset = par.Stream.Size();
    TStreamElement e;
    while (ItemBefore(par.Stream, offset, e)) {
        if (e.Kind == kItemSectionBreak) {
            // The value begins three bytes into the item and is stored lowest byte first: handle
            // 258 becomes 2, 1, 0, 0. Overwriting in place keeps the stream's length and every
            // offset in it.
            uint8_t* value = par.Stream.Data() + e.Offset + 3;
            for (int i = 0; i < 4; ++i)
                value[i] = static_cast<uint8_t>(handle >> (8 * i));
            par.StreamChanged();
            return;
        }
        if (!IsRangeMarkKind(e.Kind))
            return;
        offset = e.Offset;
    }
}

// The section S that holds the position keeps the text before the new break
// (with the new break kind); a new section with S's settings and slots takes
// the text after it, and the break that ended S now ends the new one.
void InsertSectionBreakDirect(TDoc& doc, const TTextPos& pos, int32_t kind) {
    TSection& s = doc.SectionOfParagraph(pos.Par);
    const bool wasFinal = &s == &doc.FinalSection();
    const int32_t oldLast = s.LastPar;
    // Adding a section does not move existing ones, so the reference s stays usable afterwards.
    TSection& added = doc.AddSection();
    added.AssignFormat(s);
    added.Slots = s.Slots;
    if (wasFinal)
        doc.MakeFinalSection(added);
    else
        RepointSectionBreak(doc.Par(oldLast + 1), doc.SectionHandle(&added));
    // Set after AssignFormat has copied the old format: the new section inherits the kind of the
    // break that used to end s, and s gets the kind of the new break.
    s.Format.BreakKind = kind;
    SplitParagraph(doc, pos.Par, pos.Offset, kItemSectionBreak, doc.SectionHandle(&s));
    doc.SetFlag(kFlagSectionRangesStale, true);
    doc.SetFlag(kFlagColumnWidthsStale, true);
}

// Reads the bytes as small instructions. A form feed followed by a zero byte and a kind byte is a
// section break; CR LF or LF CR is one paragraph end, while two equal ones are two; bytes from
// 0x20 up are inserted, one character each, and other control bytes are skipped. "a\r\nb" thus
// splits once after "a", and "b" starts the next paragraph.
void InsertPlainTextDirect(TDoc& doc, const std::string& text, const TTextPos& start) {
    TTextPos pos = start;
    for (size_t i = 0; i < text.size(); ++i) {
        const uint8_t c = static_cast<uint8_t>(text[i]);
        if (c == '\f' && i + 2 < text.size() && text[i + 1] == '\0') {
            InsertSectionBreakDirect(doc, pos, static_cast<uint8_t>(text[i + 2]));
            pos = TTextPos{pos.Par + 1, 0, 0, 0};
            i += 2;
        } else if (c == '\r' || c == '\n') {
            if (i + 1 < text.size() && (text[i + 1] == '\r' || text[i + 1] == '\n') && text[i + 1] != text[i])
                ++i;
            SplitParagraph(doc, pos.Par, pos.Offset, kItemSpecialChar, kCodeParEnd);
            pos = TTextPos{pos.Par + 1, 0, 0, 0};
        } else if (c >= 0x20) {
            TPar& par = doc.Par(pos.Par);
            // The character offset has to be translated for each insertion, since the stream also
            // holds items that take up bytes without being characters.
            par.Stream.Insert(&c, par.StreamOffsetOfChar(pos.Offset), 1);
            par.StreamChanged();
            ++pos.Offset;
        }
    }
}

// Deletes from the start to the end, joining the paragraphs between; a
// section break deleted with them frees its section, whose text joins the
// section after it.
void DeleteTextDirect(TDoc& doc, const TFragment& range) {
    const int32_t last = doc.StoryLastParagraph(doc.StoryOfParagraph(range.Start.Par));
    TTextPos end = range.End;
    if (end.Par > last || (end.Par == last && end.Offset >= doc.Par(last).CharCount())) {
        // The story's final end character stays.
        end = TTextPos{last, doc.Par(last).CharCount() - 1, 0, 0};
    }
    // An empty or reversed range, including one that became so through the clamp above, changes
    // nothing.
    if (CompareTextPos(range.Start, end) >= 0)
        return;
    // The handles are collected first, because they can no longer be read once the breaks are
    // gone. The paragraph at the end of the range is not included: its end character survives the
    // deletion, and so does a break there.
    std::vector<TObjectHandle> freed;
    for (int32_t p = range.Start.Par; p < end.Par; ++p)
        if (auto h = doc.Par(p).EndingSection())
            freed.push_back(*h);
    TPar& first = doc.Par(range.Start.Par);
    const int32_t from = first.StreamOffsetOfChar(range.Start.Offset);
    if (end.Par == range.Start.Par) {
        const int32_t to = first.StreamOffsetOfChar(end.Offset);
        first.Stream.Delete(from, to - from);
    } else {
        TPar& lastPar = doc.Par(end.Par);
        const int32_t to = lastPar.StreamOffsetOfChar(end.Offset);
        // The first paragraph keeps its text up to the start and takes over everything of the last
        // from the end position, including its end item. Deleting from offset 1 of "ab" to offset
        // 1 of "cd" in the next paragraph leaves "ad". The tail must be copied before the loop
        // below deletes its paragraph.
        first.Stream.SetSize(from);
        first.Stream.Append(lastPar.Stream.Data() + to, lastPar.Stream.Size() - to);
        // Goes from the back so that the numbers of the paragraphs still to be deleted do not
        // shift.
        for (int32_t p = end.Par; p > range.Start.Par; --p)
            doc.DeleteParagraph(p);
    }
    first.StreamChanged();
    first.Lines.clear();
    // A handle that finds no section, or the final one, is ignored by RemoveSection.
    for (TObjectHandle h : freed)
        doc.RemoveSection(h);
    doc.SetFlag(kFlagSectionRangesStale, true);
}

// kUndefinedAttr means "leave as it is", the marker for mixed values in a selection. The result
// tells whether the target really changed.
bool SetIfDefined(int32_t& target, int32_t value) {
    if (value == kUndefinedAttr || target == value)
        return false;
    target = value;
    return true;
}

bool FormatSectionsDirect(TDoc& doc, const TFragment& range, const TSectionFormat& format) {
    bool changed = false;
    for (TSection* s : doc.SectionsInRange(range)) {
        changed |= SetIfDefined(s->Format.BreakKind, format.BreakKind);
        changed |= SetIfDefined(s->Format.LineBetween, format.LineBetween);
        // The column settings form one set. An undefined count leaves all of them alone, and equal
        // ones are not written, so they do not count as a change.
        if (format.ColumnCount != kUndefinedAttr && !ColumnsEqual(s->Format, format)) {
            s->Format.ColumnCount = std::clamp(format.ColumnCount, 1, kMaxColumns);
            s->Format.EqualWidth = format.EqualWidth;
            s->Format.Spacing = format.Spacing;
            s->Format.Columns = format.Columns;
            changed = true;
        }
    }
    // Only marked here: SectionOfParagraph fits the widths at the next lookup. The break kind
    // matters for this as well, since it decides which sections share a page.
    if (changed)
        doc.SetFlag(kFlagColumnWidthsStale, true);
    return changed;
}

bool ChangePageSettingsDirect(TDoc& doc, const TFragment& range, const TPageParams& params) {
    bool changed = false;
    for (TSection* s : doc.SectionsInRange(range)) {
        TPageParams& p = s->PageParams;
        // The comparison below uses the state after clamping, so a value that is clamped back to
        // the old one does not count as a change.
        const TPageParams before = p;
        SetIfDefined(p.PageWidth, params.PageWidth);
        SetIfDefined(p.PageHeight, params.PageHeight);
        SetIfDefined(p.LeftMargin, params.LeftMargin);
        SetIfDefined(p.RightMargin, params.RightMargin);
        SetIfDefined(p.TopMargin, params.TopMargin);
        SetIfDefined(p.BottomMargin, params.BottomMargin);
        SetIfDefined(p.HeaderDistance, params.HeaderDistance);
        SetIfDefined(p.FooterDistance, params.FooterDistance);
        // These settings have no undefined state here; the caller's values replace those of each
        // section in the range.
        p.Orientation = params.Orientation;
        p.MirrorMargins = params.MirrorMargins;
        p.DifferentOddEven = params.DifferentOddEven;
        p.DifferentFirstPage = params.DifferentFirstPage;
        p.SuppressEndnotes = params.SuppressEndnotes;
        ClampPageParams(p);
        // The text width is derived and has to follow the clamped values: 12240 wide with margins
        // of 1440 on both sides gives 9360. It is left out of the comparison, because the fields
        // it depends on are compared.
        p.TextWidth = p.PageWidth - p.LeftMargin - p.RightMargin;
        const bool same = before.PageWidth == p.PageWidth && before.PageHeight == p.PageHeight &&
                          before.LeftMargin == p.LeftMargin && before.RightMargin == p.RightMargin &&
                          before.TopMargin == p.TopMargin && before.BottomMargin == p.BottomMargin &&
                          before.HeaderDistance == p.HeaderDistance && before.FooterDistance == p.FooterDistance &&
                          before.Orientation == p.Orientation && before.MirrorMargins == p.MirrorMargins &&
                          before.DifferentOddEven == p.DifferentOddEven &&
                          before.DifferentFirstPage == p.DifferentFirstPage &&
                          before.SuppressEndnotes == p.SuppressEndnotes;
        changed |= !same;
    }
    if (changed) {
        doc.SetFlag(kFlagColumnWidthsStale, true);
        // The section ranges have not become stale, so no rebuild would bring the extents up to
        // date; they are recomputed directly.
        doc.RecomputePageExtents();
    }
    return changed;
}

bool FormatNotesDirect(TDoc& doc, const TFragment& range, const TNoteSettings& footnotes, const TNoteSettings& endnotes,
                       const std::array<TCharFormat, 2>& referenceFormats) {
    bool changed = false;
    for (TSection* s : doc.SectionsInRange(range)) {
        changed |= !(s->Footnotes == footnotes) || !(s->Endnotes == endnotes);
        s->Footnotes = footnotes;
        s->Endnotes = endnotes;
    }
    // The formats of the reference marks belong to the document, not to a section, so they change
    // for all notes whatever the range.
    changed |= doc.FootnoteRefFormat.Slot != referenceFormats[0].Slot ||
               doc.EndnoteRefFormat.Slot != referenceFormats[1].Slot;
    doc.FootnoteRefFormat = referenceFormats[0];
    doc.EndnoteRefFormat = referenceFormats[1];
    return changed;
}

bool ChangeSectionBreakDirect(TDoc& doc, int32_t par, int32_t kind) {
    // The paragraph must end with a section break. The kind is stored in the section that this
    // break ends; a missing section or an unchanged kind returns false.
    auto handle = doc.Par(par).EndingSection();
    TSection* s = handle ? doc.SectionByHandle(*handle) : nullptr;
    if (!s || s->Format.BreakKind == kind)
        return false;
    s->Format.BreakKind = kind;
    return true;
}

// Complete enough to edit without a separate editing subsystem: the hooks for styles, spelling and
// the start of an operation do nothing, and the end of an operation marks the document modified if
// it changed.
void InstallEditingDefaults(TDocEditingServices& e) {
    e.InsertPlainText = InsertPlainTextDirect;
    e.DeleteText = DeleteTextDirect;
    e.FormatSections = FormatSectionsDirect;
    e.ChangePageSettings = ChangePageSettingsDirect;
    e.FormatNotes = FormatNotesDirect;
    e.ChangeSectionBreak = ChangeSectionBreakDirect;
    e.ChangeSectionHeaders = [](TDoc&, TSection& s, const THeaderFooterSlots& slots) { s.Slots = slots; };
    e.EnsureHeaderFooterStyles = [](TDoc&) {};
    e.RestartBackgroundSpellcheck = [](TDoc&) {};
    e.BeginOperation = [](TDoc&, int32_t) {};
    e.EndOperation = [](TDoc& doc, bool changed) {
        if (changed)
            doc.SetModified(true);
    };
}

TDocEditingServices& EditingServices() {
    // Built on the first call, so the table is ready regardless of the order in which other static
    // objects are initialized.
    static TDocEditingServices services = [] {
        TDocEditingServices e;
        InstallEditingDefaults(e);
        return e;
    }();
    return services;
}
} // namespace

TDocEditingServices& DocEditingServices() { return EditingServices(); }
// Overwrites the functions in place. References obtained earlier from DocEditingServices stay
// valid and use the defaults from then on.
void ResetDocEditingServices() { InstallEditingDefaults(EditingServices()); }

// --- Breaks and applying settings ----------------------------------------------

TTextPos InsertSectionBreakAt(TDoc& doc, TTextPos pos) {
    // A position behind a paragraph's end character means the start of the next paragraph, as long
    // as the main text has one.
    if (pos.Offset >= doc.Par(pos.Par).CharCount() && pos.Par < doc.StoryLastParagraph(kStoryMain))
        pos = TTextPos{pos.Par + 1, 0, 0, 0};
    // Keeps the break in front of the paragraph's end character: offset 6 in a last paragraph of 6
    // characters becomes 5.
    pos.Offset = std::min(pos.Offset, doc.Par(pos.Par).CharCount() - 1);
    doc.PushFlags(kFlagPlainInsert);
    // The length is given explicitly because the string contains zero bytes; without it, only the
    // form feed would arrive and would not be read as a section break.
    DocEditingServices().InsertPlainText(doc, std::string("\f\0\0", 3), pos);
    doc.PopFlags();
    TTextPos after{pos.Par + 1, 0, 0, 0};
    auto isEmpty = [&doc](int32_t p) {
        const TPar& par = doc.Par(p);
        return par.CharCount() == 1 && par.PlainText().Data()[0] == kCodeParEnd;
    };
    auto endsWithBreak = [&doc](int32_t p) {
        const TPar& par = doc.Par(p);
        return par.CharCount() > 0 && par.PlainText().Data()[par.CharCount() - 1] == kCodeSectionBreak;
    };
    // Read after the insertion, which has moved the end of the main text down.
    const int32_t lastMain = doc.StoryLastParagraph(kStoryMain);
    if (pos.Offset > 0) {
        // The rest of a paragraph split at its end is left empty; it goes,
        // unless it is the last paragraph of the main text, which stays.
        if (after.Par < lastMain && isEmpty(after.Par))
            DocEditingServices().DeleteText(doc, TFragment{{after.Par, 0, 0, 0}, {after.Par + 1, 0, 0, 0}});
    } else if (pos.Par > 0 && !endsWithBreak(pos.Par - 1)) {
        // A break put at a paragraph's start leaves a paragraph that holds nothing else. Deleting
        // the end character before it joins the two, so that the previous paragraph ends with the
        // break. For a break at the start of 3, the text first moves to 4 and returns to 3, which
        // is why the position is set anew. After another section break this is not done, as it
        // would delete that break.
        const int32_t before = pos.Par - 1;
        DocEditingServices().DeleteText(
            doc, TFragment{{before, doc.Par(before).CharCount() - 1, 0, 0}, {pos.Par, 0, 0, 0}});
        after = TTextPos{pos.Par, 0, 0, 0};
    }
    doc.SetFlag(kFlagSectionRangesStale, true);
    return after;
}

namespace {
bool AtSectionStart(TDoc& doc, const TTextPos& pos) {
    TSection& s = doc.SectionOfParagraph(pos.Par);
    return pos.Par == s.FirstPar && pos.Offset == 0;
}

bool AtSectionEnd(TDoc& doc, const TTextPos& pos) {
    TSection& s = doc.SectionOfParagraph(pos.Par);
    // Standing right before the section's last end character already counts as its end, so no
    // break is inserted there that would split off an empty rest.
    return pos.Par > s.LastPar || (pos.Par == s.LastPar && pos.Offset >= doc.Par(s.LastPar).CharCount() - 1);
}

TFragment MainText(TDoc& doc) {
    const int32_t last = doc.StoryLastParagraph(kStoryMain);
    // The end offset is one past the last end character, so the range takes in the entire main
    // text.
    return TFragment{{0, 0, 0, 0}, {last, doc.Par(last).CharCount(), 0, 0}};
}

// After page settings: the breaks around the range start and end pages.
void MakeBreaksPageBreaks(TDoc& doc, const TFragment& range, bool& changed) {
    TDocEditingServices& e = DocEditingServices();
    TSection& first = doc.SectionOfParagraph(range.Start.Par);
    // Page settings are taken from the first section of a continuous sequence. If the break before
    // the range stayed continuous, the settings just applied to the range would not be used.
    if (first.FirstPar > 0) {
        TSection& before = doc.SectionOfParagraph(first.FirstPar - 1);
        if (before.Format.BreakKind == kBreakContinuous)
            changed |= e.ChangeSectionBreak(doc, first.FirstPar - 1, kBreakNextPage);
    }
    TSection& last = doc.SectionOfParagraph(range.End.Par);
    // Likewise, a continuous break at the end would place the sections after the range under its
    // page settings. The final section ends with no break, so there is nothing to change.
    if (&last != &doc.FinalSection() && last.Format.BreakKind == kBreakContinuous)
        changed |= e.ChangeSectionBreak(doc, last.LastPar, kBreakNextPage);
}
} // namespace

bool ApplySectionFormatting(TDoc& doc, uint8_t applyTo, const TFragment* explicitRange,
                            const TSectionSettings& settings, int kind) {
    TDocEditingServices& e = DocEditingServices();
    static const int32_t kNames[] = {1, 44, 62};
    doc.BeginSensitiveOperation();
    e.BeginOperation(doc, kNames[std::clamp(kind, 0, 2)]);
    bool changed = false;
    // The pieces are copied, because the selection is collapsed below and inserting breaks would
    // disturb it.
    std::vector<TFragment> kept;
    for (int32_t i = 0; i < doc.Selection.Count(); ++i)
        kept.push_back(doc.Selection.Item(i));
    if (applyTo == kApplySelectedText)
        doc.Selection.SetSingle(doc.Caret.Par, doc.Caret.Offset, doc.Caret.Par, doc.Caret.Offset);

    std::vector<TFragment> ranges;
    doc.RebuildSectionRanges();
    if (explicitRange) {
        ranges.push_back(*explicitRange);
    } else {
        switch (applyTo) {
        case kApplyWholeDocument:
            ranges.push_back(MainText(doc));
            break;
        case kApplyThisPointForward: {
            TTextPos from = doc.Caret;
            if (!AtSectionStart(doc, from)) {
                // The returned position is the start of the text after the new break. MainText is
                // asked only afterwards, so its end includes the added paragraph.
                from = InsertSectionBreakAt(doc, from);
                changed = true;
            }
            ranges.push_back(TFragment{from, MainText(doc).End});
            break;
        }
        case kApplySelectedText:
            // Goes from the last piece to the first, so a break inserted for one piece does not
            // shift the pieces still to be handled.
            for (auto it = kept.rbegin(); it != kept.rend(); ++it) {
                TFragment f = *it;
                if (!AtSectionStart(doc, f.Start)) {
                    const TTextPos start = f.Start;
                    const TTextPos after = InsertSectionBreakAt(doc, start);
                    // The break moves the rest of the paragraph into a new one, and the end has to
                    // follow. A selection from offset 4 to 9 in paragraph 2 becomes 0 to 5 in
                    // paragraph 3; an end in a later paragraph keeps its offset and moves by as
                    // many paragraphs as the start.
                    if (f.End.Par == start.Par)
                        f.End = TTextPos{after.Par, f.End.Offset - start.Offset, 0, 0};
                    else
                        f.End.Par += after.Par - start.Par;
                    f.Start = after;
                    changed = true;
                }
                doc.RebuildSectionRanges();
                if (!AtSectionEnd(doc, f.End)) {
                    InsertSectionBreakAt(doc, f.End);
                    changed = true;
                }
                doc.Caret = f.Start;
                ranges.insert(ranges.begin(), f);
            }
            break;
        case kApplyThisSection: {
            const int32_t first = doc.SectionOfParagraph(doc.Caret.Par).FirstPar;
            // A short range at the section's start is enough, since the formatting functions
            // change every section that a range touches as a whole.
            ranges.push_back(TFragment{{first, 0, 0, 0}, {first, 1, 0, 0}});
            break;
        }
        case kApplySelectedSections:
            for (auto it = kept.rbegin(); it != kept.rend(); ++it)
                ranges.push_back(*it);
            break;
        default:
            break;
        }
    }
    doc.RebuildSectionRanges();
    for (const TFragment& range : ranges) {
        switch (kind) {
        case kApplySectionFormat:
            changed |= e.FormatSections(doc, range, settings.Format);
            break;
        case kApplyNoteSettings:
            // If the caller gives no reference formats, the document's current ones are passed,
            // which leaves them unchanged.
            changed |= e.FormatNotes(doc, range, settings.Footnotes, settings.Endnotes,
                                     settings.NoteRefFormats.value_or(
                                         std::array<TCharFormat, 2>{doc.FootnoteRefFormat, doc.EndnoteRefFormat}));
            break;
        default:
            changed |= e.ChangePageSettings(doc, range, settings.PageParams);
            // Has to come after the settings are applied, and for each range, since only page
            // settings need sections that start on a page of their own.
            MakeBreaksPageBreaks(doc, range, changed);
            break;
        }
        doc.RebuildSectionRanges();
    }
    // A headless document is neither refreshed nor reported as changed to EndOperation. The caller
    // still learns of the change from the return value.
    const bool keep = changed && !doc.IsHeadless();
    if (keep)
        RefreshAfterDirectChange(doc);
    e.EndOperation(doc, keep);
    doc.EndSensitiveOperation();
    return changed;
}

// --- Headers and footers -------------------------------------------------------

void TDoc::ToggleHeaderFooterMode(TObjectHandle range, int32_t page, const TTextPos* caret) {
    TDocEditingServices& e = DocEditingServices();
    if (IsEditingHeaderFooter()) {
        PushFlags(kFlagKeepSelection);
        // Leaving the mode first collapses the selection in the header, then clears the edited
        // range, and only then moves the caret back to the body.
        Selection.SetSingle(Caret.Par, Caret.Offset, Caret.Par, Caret.Offset);
        PopFlags();
        EditedHeaderFooter = kNoObject;
        e.RestartBackgroundSpellcheck(*this);
        // A position given by the caller, such as a click in the body, takes precedence over the
        // one remembered on entry.
        if (caret)
            CaretBeforeHeaderFooter = *caret;
        Caret = CaretBeforeHeaderFooter;
        Selection.SetSingle(Caret.Par, Caret.Offset, Caret.Par, Caret.Offset);
        if (TDocWindow* w = Window())
            w->Invalidate(nullptr);
        DocShellServices().InvalidateUI();
        return;
    }
    // Remembered before preview and view mode are switched, so that leaving the mode returns to
    // the place the user came from.
    CaretBeforeHeaderFooter = Caret;
    SetPrintPreview(false);
    SetViewMode(kViewPrintLayout);

    TSection& first = SectionOfParagraph(0);
    BeginSensitiveOperation();
    e.EnsureHeaderFooterStyles(*this);
    e.BeginOperation(*this, 53);
    THeaderFooterSlots slots = first.Slots;
    bool created = false;
    for (int slot = 0; slot < kHeaderFooterSlotCount; ++slot) {
        // A slot whose field still exists is reused. Only empty slots and handles without a field
        // get a new range, so entering the mode again creates nothing.
        if (slots[static_cast<size_t>(slot)] != kNoObject && Fields.Get(slots[static_cast<size_t>(slot)]))
            continue;
        auto field = std::make_unique<TField>();
        field->Kind = kFieldHeaderFooter;
        const TObjectHandle handle = Fields.Add(std::move(field));
        PushFlags(kFlagInsertHeaderFooter);
        // Slot order from the start of story 3: each new range goes first.
        TPar& par = InsertParagraph(StoryFirstParagraph(kStoryHeadersFooters), kStoryHeadersFooters);
        PopFlags();
        par.Format = DefaultParFormat();
        // A negative index means the style was not found; the paragraph then keeps the default
        // format.
        const int32_t style = Styles->IndexOfBuiltIn(IsHeaderSlot(slot) ? kStyleHeader : kStyleFooter);
        if (style >= 0)
            par.Format[kParStyle] = style;
        // The range's marks enclose the paragraph's end character, so even an empty header has a
        // paragraph of its own to hold the caret.
        AppendObjectRecord(par.Stream, kItemRangeStart, handle);
        AppendObjectRecord(par.Stream, kItemSpecialChar, kCodeParEnd);
        AppendObjectRecord(par.Stream, kItemRangeEnd, handle);
        par.StreamChanged();
        slots[static_cast<size_t>(slot)] = handle;
        created = true;
    }
    if (created) {
        // The ranges' paragraphs moved down as each was put first.
        for (TObjectHandle h : slots)
            if (TField* f = Fields.Get(h))
                f->StartPar = -1;
        // Fields reset to -1 take the paragraph of their first start mark. The test for a negative
        // start keeps later marks from overwriting it and leaves ranges that were not reset
        // untouched.
        for (int32_t p = StoryFirstParagraph(kStoryHeadersFooters); p < ParCount(); ++p) {
            TStreamWalker walker(Par(p).Stream);
            TStreamElement el;
            while (walker.Next(el))
                if (el.IsItem && el.Kind == kItemRangeStart)
                    if (TField* f = Fields.Get(el.Value); f && f->StartPar < 0) {
                        f->StartPar = p;
                        f->StartOffset = 0;
                    }
        }
        // Until here slots was a local copy. The section receives all new handles in one step,
        // through the service that the editing subsystem may have replaced.
        e.ChangeSectionHeaders(*this, first, slots);
        SetFlag(kFlagMarksStale, true);
        RefreshAfterDirectChange(*this);
    }
    e.EndOperation(*this, created);
    EndSensitiveOperation();

    DocShellServices().CloseGoToWindows();
    EditedPage = std::max(0, page);
    // The edited page must exist before its header can be laid out on it.
    if (EditedPage >= PageCount() && !Flag(kFlagPaginationComplete))
        Paginate(PageCount(), EditedPage + 1, PageCount());
    // Stays null if the page does not exist even after pagination; the steps that need a page are
    // then skipped, but the mode is still entered.
    TPage* onPage = EditedPage < PageCount() ? Pages[static_cast<size_t>(EditedPage)].get() : nullptr;
    // A range named by the caller comes first, then the header that the page actually shows, and
    // last the first section's ordinary header.
    if (range != kNoObject)
        EditedHeaderFooter = range;
    else if (onPage && onPage->Header != kNoObject && Fields.Get(onPage->Header))
        EditedHeaderFooter = onPage->Header;
    else
        EditedHeaderFooter = first.Slots[kSlotHeader];
    if (onPage) {
        // The page's numbers and section go into the range's fields, then its
        // lines join the page: until they do, the edited range draws nothing.
        UpdateFieldsForPage(*this, EditedPage, &onPage->SettingsSection());
        onPage->LayoutHeaderFooter(EditedHeaderFooter);
    }
    // If the range cannot be located, the caret stays where it was.
    if (TField* f = LocatedField(EditedHeaderFooter))
        Caret = TTextPos{f->StartPar, 0, 0, 0};
    Selection.SetSingle(Caret.Par, Caret.Offset, Caret.Par, Caret.Offset);
    e.RestartBackgroundSpellcheck(*this);
    // The main window scrolls to the whole area afterwards, not to the caret.
    if (onPage) {
        PushFlags(kFlagKeepView);
        SetCaretAt(Caret.Par, 0, 0, 0);
        PopFlags();
    }
    if (TDocWindow* w = Window())
        w->Invalidate(nullptr);
    DocShellServices().InvalidateUI();
    DocShellServices().SetHeaderFooterScrollPending();
}
