/*
 * Changes the sections of a document: format, break kind, header and footer areas, merging and
 * deleting, and the import of header and footer styles. Most changes take one path: a step object
 * is built from the document, run with Redo and passed to AddSubOperation, so it joins the
 * operation in progress. DeleteSection opens and commits an operation of its own. Paragraph bounds
 * of sections are shared state on the document, so the code calls RebuildSectionRanges before
 * reading them and again after text is removed. InstallSectionCommands makes the functions
 * reachable as commands and as editing services.
 */
#include "editing/SectionCommands.h"

#include "document/Document.h"
#include "document/Page.h"
#include "document/ParStream.h"
#include "document/PostActions.h"
#include "document/Styles.h"
#include "document/TabManager.h"
#include "editing/EditOperations.h"
#include "editing/Marks.h"
#include "editing/OperationEntry.h"
#include "editing/Operations.h"
#include "editing/Primitives.h"
#include "editing/SectionSteps.h"
#include "editing/ShellHooks.h"
#include "editing/StyleCommands.h"
#include "editing/StyleSteps.h"
#include "foundation/base/Seams.h"

#include <algorithm>
#include <memory>

namespace {

// Decides whether FormatSections records anything. A field added to TSectionFormat has to be
// compared here too, or a change to that field alone would be dropped as no change.
bool SameFormat(const TSectionFormat& a, const TSectionFormat& b) {
    return a.BreakKind == b.BreakKind && a.LineBetween == b.LineBetween && a.EqualWidth == b.EqualWidth &&
           ColumnsEqual(a, b);
}

// Writes the present caret and selection into the latest post actions, then merges them, so a
// command that moves no text leaves both where they are.
void KeepCaretAndSelection(TDoc& doc) {
    TPostActions& latest = doc.LatestPostActions();
    latest.Caret = doc.Caret;
    latest.Selection.Assign(doc.Selection);
    doc.MergePostActions();
}

// The section of the page the caret is on while a header or footer is edited.
TSection& CaretPageSection(TDoc& doc) {
    doc.RebuildSectionRanges();
    // The edited page number is checked against the page count before use, and a page without a
    // section falls through to the section of paragraph 0.
    if (doc.EditedPage >= 0 && doc.EditedPage < doc.PageCount())
        if (TSection* s = doc.Pages[static_cast<size_t>(doc.EditedPage)]->Section())
            return *s;
    return doc.SectionOfParagraph(0);
}

// Matches by handle, so it finds only the section that holds the area itself. A section that
// merely shows the area of an earlier one yields -1.
int SlotHolding(const TSection& s, TObjectHandle area) {
    for (int slot = 0; slot < kHeaderFooterSlotCount; ++slot)
        if (s.Slots[static_cast<size_t>(slot)] == area)
            return slot;
    return -1;
}

// The fields of a range, with places relative to its start paragraph, so
// that a copy of the range can be given fields of its own.
struct TFieldCopy {
    uint8_t Type;
    std::string Instruction;
    // Paragraphs are relative, offsets are not. In a range starting at paragraph 10, a field
    // starting at paragraph 12, offset 3 is kept as StartPar 2, StartOffset 3. This fits because
    // UnlinkHeaderFooter copies from the start of a paragraph.
    int32_t StartPar, StartOffset, EndPar, EndOffset;
};

std::vector<TFieldCopy> FieldsWithin(TDoc& doc, const TFragment& range) {
    std::vector<TFieldCopy> out;
    for (TObjectHandle h : doc.FieldsByStart()) {
        const TField* f = doc.Fields.Get(h);
        TFragment r;
        // Header and footer areas are marks in the same list, so the kind test keeps the area
        // being copied from being taken for one of its own fields.
        if (!f || f->Kind != kFieldOrdinary || !MarkRange(doc, h, r))
            continue;
        // Both ends must lie within the range; a field that only overlaps it is left out.
        if (CompareTextPos(r.Start, range.Start) < 0 || CompareTextPos(range.End, r.End) < 0)
            continue;
        out.push_back({f->Type, f->Instruction, r.Start.Par - range.Start.Par, r.Start.Offset,
                       r.End.Par - range.Start.Par, r.End.Offset});
    }
    return out;
}

} // namespace

// Gives the section its own copy of the edited area, at the front of the header and footer story,
// and makes that copy the edited one. For a story starting at paragraph 20 and a source in 22 to
// 23, the new mark goes in at 20, the source moves to 23 to 24, and the copy fills 20 to 21.
void UnlinkHeaderFooter(TDoc& doc, TSection& section, int slot) {
    TFragment source;
    if (!MarkRange(doc, doc.EditedHeaderFooter, source))
        throw std::runtime_error("The header or footer could not be copied.");
    const int32_t storyStart = doc.StoryFirstParagraph(kStoryHeadersFooters);
    // The clamp keeps the paragraph index valid when the area ends beyond the last paragraph.
    const int32_t lastPar = std::min(source.End.Par, doc.ParCount() - 1);
    const int32_t paragraphs = lastPar - source.Start.Par + 1;
    // Collected before any text goes in, while the paragraph numbers of the source still hold.
    const std::vector<TFieldCopy> fields = FieldsWithin(doc, source);

    // An empty paragraph to hold the copy, first in the story; its mark ends the copy.
    // The areas that start the story stay with their paragraph.
    TMemory enter;
    enter.AppendByte(13);
    const TTextPos at{storyStart, 0, 0, 0};
    const TTextPos below{storyStart + 1, 0, 0, 0};
    // The two flags apply to this insertion alone and are popped together below; the copy further
    // down pushes its own.
    doc.PushFlags(kFlagInsertHeaderFooter);
    doc.PushFlags(kFlagInsertKeepsMarks);
    BeginMarkCut(doc, at, at, TMarkCutMode::AllMarks);
    InsertPlainText(doc, enter, at, 0);
    EndMarkCut(doc, below, below);
    doc.PopFlagsN(2);
    // The original moved down by the paragraph just made.
    TFragment moved = source;
    moved.Start.Par += 1;
    moved.End.Par += 1;
    const int32_t movedLast = lastPar + 1;
    TTextPos a{moved.Start.Par, 0, 0, 0};
    TTextPos b{movedLast, doc.Par(movedLast).CharCount() - 1, 0, 0};
    // An area of one empty paragraph gives equal places here. There is nothing to copy then, and
    // the paragraph just inserted is the whole copy.
    if (CompareTextPos(a, b) < 0) {
        TTextPos t{storyStart, 0, 0, 0};
        // The arguments hold pointers to these local places, so the places must outlive the call.
        const TCommandArgs args = TDuplicateTextArgs{nullptr, &a, &b, &t, 0};
        TCommandContext context(doc, args);
        doc.PushFlags(kFlagInsertHeaderFooter);
        if (const TCommandRoutine& copy = CommandRoutine(kOpDuplicateText))
            copy(context);
        doc.PopFlags();
    }
    auto area = std::make_unique<TField>();
    area->Kind = kFieldHeaderFooter;
    const TObjectHandle handle = doc.Fields.Add(std::move(area));
    const int32_t last = storyStart + paragraphs - 1;
    // The area runs to the full character count of its last paragraph, so that paragraph's mark
    // belongs to it.
    InsertFieldMarks(doc, handle, storyStart, 0, last, doc.Par(last).CharCount());
    for (const TFieldCopy& f : fields) {
        auto field = std::make_unique<TField>();
        field->Kind = kFieldOrdinary;
        field->Type = f.Type;
        field->Instruction = f.Instruction;
        const TObjectHandle h = doc.Fields.Add(std::move(field));
        InsertFieldMarks(doc, h, storyStart + f.StartPar, f.StartOffset, storyStart + f.EndPar, f.EndOffset);
    }
    THeaderFooterSlots slots = section.Slots;
    slots[static_cast<size_t>(slot)] = handle;
    // The slot is changed through a step, so undo restores the link to the earlier area.
    ChangeSectionHeaders(doc, section, slots);
    doc.EditedHeaderFooter = handle;
}

// The step works out the new format of each section in Blocks when it is built. These are compared
// with the present formats before Redo, and if none differs the step is dropped and nothing is
// recorded.
bool FormatSections(TDoc& doc, const TFragment& range, const TSectionFormat& format) {
    auto step = std::make_unique<TFormatSectOperation>(doc, range, format);
    const std::vector<TSection*> sections = doc.SectionsInRange(range);
    bool changed = false;
    for (size_t i = 0; i < sections.size() && i < step->Blocks.size(); ++i)
        changed |= !SameFormat(sections[i]->Format, step->Blocks[i]);
    if (!changed)
        return false;
    step->Redo();
    AddSubOperation(doc, std::move(step));
    return true;
}

// Returns false without recording anything if the paragraph is out of range, ends no section, or
// its section already has this break kind.
bool ChangeSectionBreak(TDoc& doc, int32_t paragraph, int32_t kind) {
    if (paragraph < 0 || paragraph >= doc.ParCount())
        return false;
    const auto handle = doc.Par(paragraph).EndingSection();
    const TSection* s = handle ? doc.SectionByHandle(*handle) : nullptr;
    if (!s || s->Format.BreakKind == kind)
        return false;
    auto step = std::make_unique<TChangeSectBreakOperation>(doc, static_cast<uint8_t>(kind), paragraph);
    step->Redo();
    AddSubOperation(doc, std::move(step));
    KeepCaretAndSelection(doc);
    return true;
}

// Takes the whole set of slots, so a caller copies section.Slots and alters one entry. An equal
// set records no step.
void ChangeSectionHeaders(TDoc& doc, TSection& section, const THeaderFooterSlots& slots) {
    if (section.Slots == slots)
        return;
    auto step = std::make_unique<TChangeSectHeadersOperation>(doc, section, slots);
    step->Redo();
    AddSubOperation(doc, std::move(step));
}

namespace {

// A paragraph mark typed in front of the section break that ends the
// paragraph, in the format there; the break is left in a paragraph of its
// own. Returns where the mark went.
TTextPos GiveBreakItsOwnParagraph(TDoc& doc, int32_t par) {
    // The break is the last character of its paragraph. With "abc" and a break the count is 4, so
    // the mark goes in at offset 3: the paragraph keeps "abc" and the mark, and the next one holds
    // just the break.
    const TTextPos at{par, doc.Par(par).CharCount() - 1, 0, 0};
    doc.SetCaretAt(at.Par, at.Offset, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
    doc.PrepareTypingFormat(at, TDoc::TTypingStart::Fresh);
    TMemory enter;
    enter.AppendByte(13);
    InsertPlainText(doc, enter, at, 0);
    return at;
}

} // namespace

// Runs the assignment step on the two sections, then removes the break between them. For sections
// in paragraphs 0 to 4 and 5 to 9, p is 4. Splitting leaves the break alone in paragraph 5, and
// deleting from 5 to the start of 6 removes it while the text of 4 keeps a mark.
void MergeSections(TDoc& doc, TSection& a, TSection& b) {
    if (&a == &b)
        return;
    doc.RebuildSectionRanges();
    auto step = std::make_unique<TAssignSectOperation>(doc, a, b);
    step->Redo();
    AddSubOperation(doc, std::move(step));
    doc.RebuildSectionRanges();
    // The smaller end belongs to the earlier section, so the order of the two arguments doesn't
    // matter for finding the break.
    const int32_t p = std::min(a.LastPar, b.LastPar);
    if (p >= doc.StoryLastParagraph(kStoryMain))
        return;
    // A paragraph mark before the break, then the break's own paragraph goes.
    const TTextPos at = GiveBreakItsOwnParagraph(doc, p);
    DeleteText(doc, nullptr, TTextPos{p + 1, 0, 0, 0}, kDeleteKeepNoteTexts, TTextPos{p + 2, 0, 0, 0});
    doc.SetFlag(kFlagSectionRangesStale, true);
    doc.RebuildSectionRanges();
    TPostActions& latest = doc.LatestPostActions();
    // The caret is put where the break was, at the end of the text of the earlier section.
    latest.Caret = TTextPos{p, at.Offset, 0, 0};
    latest.Selection.SetSingle(p, at.Offset, p, at.Offset);
    doc.MergePostActions();
}

void DeleteSection(TDoc& doc, TSection& section) {
    constexpr uint8_t kNameDeleteText = 20;
    doc.RebuildSectionRanges();
    const auto& ranges = doc.SectionRanges();
    const auto at = std::find(ranges.begin(), ranges.end(), &section);
    // A section that is not in the ranges, or is the only one, is left alone.
    if (at == ranges.end() || ranges.size() < 2)
        return;
    const bool last = at + 1 == ranges.end();
    // Null only for the first section. The branch that uses it handles the last of at least two
    // sections, so it is set there.
    TSection* previous = at == ranges.begin() ? nullptr : *(at - 1);
    const int32_t first = section.FirstPar;
    int32_t lastPar = section.LastPar;
    auto op = std::make_unique<TOperation>(doc, kNameDeleteText);
    doc.BeginSensitiveOperation();
    BeginOperation(doc, op.get());
    try {
        if (last) {
            // The previous break gets a paragraph of its own, which then
            // ends the document in place of the deleted section.
            GiveBreakItsOwnParagraph(doc, first - 1);
            auto exchange = std::make_unique<TExchangeSectFormattingOperation>(doc, section, *previous);
            exchange->Redo();
            AddSubOperation(doc, std::move(exchange));
            // The break's own paragraph now starts the range.
            ++lastPar;
        }
        // With sections in 0 to 4 and 5 to 9 and the second deleted, the split puts the break in 5
        // and the old text in 6 to 10. first stays 5 and lastPar becomes 10, so the break goes too
        // and paragraph 4 ends the document.
        DeleteText(doc, nullptr, TTextPos{first, 0, 0, 0}, kDeleteLastParMark | kDeleteKeepSections,
                   TTextPos{lastPar, doc.Par(lastPar).CharCount(), 0, 0});
        doc.SetFlag(kFlagSectionRangesStale, true);
        doc.RebuildSectionRanges();
    } catch (...) {
        // The operation is closed before it is undone, which takes back the steps already made.
        // The sensitive state ends on this path as well, before the exception goes on.
        EndOperation(doc);
        op->Undo();
        doc.EndSensitiveOperation();
        throw;
    }
    EndOperation(doc);
    // An operation that recorded nothing is not committed, so it leaves no entry to undo.
    if (!op->IsEmpty()) {
        op->Finish();
        if (!doc.IsHeadless())
            doc.RefreshAfterChange();
        CommitOperation(doc, std::move(op));
    }
    doc.EndSensitiveOperation();
}

void ToggleSameAsPrevious(TDoc& doc) {
    if (!doc.IsEditingHeaderFooter())
        return;
    doc.RebuildSectionRanges();
    TSection& caretSection = CaretPageSection(doc);
    const auto& ranges = doc.SectionRanges();
    auto it = std::find(ranges.begin(), ranges.end(), &caretSection);
    int slot = -1;
    // Walks back from the caret's section to the nearest one holding the edited area. If section 0
    // holds it and the caret is in section 2, sections 2, 1 and 0 are tried and the slot found in
    // 0 is used. The break at the first section stops the iterator from moving before the start.
    for (auto s = it; slot < 0; --s) {
        slot = SlotHolding(**s, doc.EditedHeaderFooter);
        if (s == ranges.begin())
            break;
    }
    if (slot < 0)
        return;
    THeaderFooterSlots slots = caretSection.Slots;
    // Holding the area means the section is unlinked now, so the toggle links it. Otherwise the
    // area is inherited and the section gets a copy.
    const bool own = slots[static_cast<size_t>(slot)] == doc.EditedHeaderFooter;
    if (own) {
        if (it == ranges.begin())
            return; // the first section has nothing to link to
        const TObjectHandle old = doc.EditedHeaderFooter;
        // An empty slot is what makes a section use the area of an earlier one.
        slots[static_cast<size_t>(slot)] = kNoObject;
        ChangeSectionHeaders(doc, caretSection, slots);
        TFragment range;
        if (MarkRange(doc, old, range)) {
            RemoveMark(doc, old);
            const int32_t last = std::min(range.End.Par, doc.ParCount() - 1);
            // Whole paragraphs go: up to the start of the next paragraph, or to the end of the
            // text if there is none.
            const TTextPos end = last + 1 < doc.ParCount() ? TTextPos{last + 1, 0, 0, 0}
                                                           : TTextPos{last, doc.Par(last).CharCount(), 0, 0};
            DeleteText(doc, nullptr, TTextPos{range.Start.Par, 0, 0, 0}, kDeleteLastParMark, end);
        }
        // The edited area becomes that of the nearest earlier section with this slot filled, which
        // is what the linked section now shows.
        for (auto s = it; s != ranges.begin();) {
            --s;
            if ((*s)->Slots[static_cast<size_t>(slot)] != kNoObject) {
                doc.EditedHeaderFooter = (*s)->Slots[static_cast<size_t>(slot)];
                break;
            }
        }
    } else {
        UnlinkHeaderFooter(doc, caretSection, slot);
    }
    // The pages choose their header and footer again: the edited one follows its page.
    doc.ClearPages();
    TFragment edited;
    if (MarkRange(doc, doc.EditedHeaderFooter, edited)) {
        doc.Caret = TTextPos{edited.Start.Par, 0, 0, 0};
        TPostActions& latest = doc.LatestPostActions();
        latest.Caret = doc.Caret;
        latest.Selection.SetSingle(edited.Start.Par, 0, edited.Start.Par, 0);
        latest.FullRefresh = true;
        doc.MergePostActions();
    }
}

// Works on a copy of the style list, so a failed import leaves the document's own list as it was.
// The finished copy then replaces the list through one FormatStyleList call. With no styles
// chosen, only adjust is run.
bool ImportStylesAsOneChange(TDoc& doc, const TStyleList& source, const std::vector<int32_t>& styles, bool replace,
                             const std::function<void(TStyleList&, const std::vector<int32_t>&)>& adjust) {
    auto copy = std::make_unique<TStyleList>(&doc);
    copy->Assign(*doc.Styles);
    std::vector<int32_t> added;
    if (!styles.empty()) {
        TImportStylesInfo info(source);
        info.Mode = replace ? TImportStylesInfo::kReplaceExisting : TImportStylesInfo::kAddMissing;
        info.StylesToImport = styles;
        info.ReplaceOnlyChosen = 1;
        if (!copy->Import(info, false))
            return false;
        added = info.StylesAdded;
        // From here the list holds the replaced styles as well as the new ones, and adjust
        // receives both.
        added.insert(added.end(), info.StylesReplaced.begin(), info.StylesReplaced.end());
    }
    if (adjust)
        adjust(*copy, added);
    if (added.empty() && copy->Count() == doc.Styles->Count())
        return false;
    auto change = std::make_unique<TFormatStyleListInfo>();
    // The raw pointer carries ownership of the copy with it, hence the release.
    change->NewStyles = copy.release();
    FormatStyleList(doc, nullptr, nullptr, std::move(change));
    return true;
}

void EnsureHeaderFooterStyles(TDoc& doc) {
    const int32_t ids[] = {kStyleHeader, kStyleFooter};
    // Looks at the document's styles afresh on each call, so the second source is asked only for
    // what the first did not supply. If the template has just the header style, the defaults add
    // just the footer style.
    auto missing = [&doc](int32_t id) { return doc.Styles->IndexOfBuiltIn(id) < 0; };
    if (!missing(kStyleHeader) && !missing(kStyleFooter))
        return;
    // The shared pointer keeps the template alive while its style list is read in the loop.
    std::shared_ptr<TDoc> templ = EditingShellHooks().TemplateDocument(doc, std::string());
    const TStyleList* sources[2] = {templ && templ->Styles ? templ->Styles.get() : nullptr,
                                    StyleManager() ? &StyleManager()->DefaultStyles() : nullptr};
    for (int k = 0; k < 2; ++k) {
        const TStyleList* source = sources[k];
        if (!source)
            continue;
        std::vector<int32_t> chosen;
        for (int32_t id : ids)
            if (missing(id) && source->IndexOfBuiltIn(id) >= 0)
                chosen.push_back(source->IndexOfBuiltIn(id));
        if (chosen.empty())
            continue;
        const bool defaults = k == 1;
        doc.RebuildSectionRanges();
        const TPageParams& page = doc.FirstSectionOfSequence(doc.Caret.Par).PageParams;
        const int32_t textWidth = page.PageWidth - page.LeftMargin - page.RightMargin;
        ImportStylesAsOneChange(doc, *source, chosen, false,
                                [&](TStyleList& list, const std::vector<int32_t>& added) {
                                    // Only styles from the defaults get tab stops fitted to the
                                    // page; those from the template keep their own.
                                    if (!defaults || !TabManager())
                                        return;
                                    TTabTable tabs;
                                    // For a page 600 wide with margins of 50 on both sides, the
                                    // text width is 500: the centre stop goes to 250 and the right
                                    // stop to 500.
                                    tabs.Add(PackTabStop(textWidth / 2, kTabCenter, kLeaderNone));
                                    tabs.Add(PackTabStop(textWidth, kTabRight, kLeaderNone));
                                    tabs.Sort();
                                    const int32_t table = TabManager()->Intern(tabs);
                                    for (int32_t i : added)
                                        if (list.ValidIndex(i) && (list[i].BuiltInId == kStyleHeader ||
                                                                   list[i].BuiltInId == kStyleFooter))
                                            list[i].ParFormat[kParTabTable] = table;
                                });
    }
}

void InstallSectionCommands() {
    SetCommandRoutine<kOpFormatSections>([](TCommandContext& c, const TFormatSectionsArgs& a) {
        if (!a.Format)
            return;
        // Without a given range the command formats the sections of the selection's span.
        const TFragment range = a.Range ? *a.Range : c.Doc.Selection.GetSpan();
        if (FormatSections(c.Doc, range, *a.Format))
            KeepCaretAndSelection(c.Doc);
    });
    // Needs no caret handling here, since ChangeSectionBreak records caret and selection itself.
    SetCommandRoutine<kOpChangeSectionBreak>([](TCommandContext& c, const TChangeSectionBreakArgs& a) {
        ChangeSectionBreak(c.Doc, a.Paragraph, a.Kind);
    });
    SetCommandRoutine<kOpSameAsPrevious>([](TCommandContext& c, const TSameAsPreviousArgs&) { ToggleSameAsPrevious(c.Doc); });
    SetCommandRoutine<kOpMergeSections>([](TCommandContext& c, const TMergeSectionsArgs& a) {
        if (a.A && a.B)
            MergeSections(c.Doc, *a.A, *a.B);
    });
    TDocEditingServices& e = DocEditingServices();
    // Unlike the command above, this service leaves caret and selection to its caller.
    e.FormatSections = [](TDoc& doc, const TFragment& range, const TSectionFormat& format) {
        return FormatSections(doc, range, format);
    };
    e.ChangeSectionBreak = [](TDoc& doc, int32_t par, int32_t kind) { return ChangeSectionBreak(doc, par, kind); };
    e.ChangeSectionHeaders = [](TDoc& doc, TSection& section, const THeaderFooterSlots& slots) {
        ChangeSectionHeaders(doc, section, slots);
    };
    e.EnsureHeaderFooterStyles = [](TDoc& doc) { EnsureHeaderFooterStyles(doc); };
    RecordSeams({"TDocEditingServices.FormatSections", "TDocEditingServices.ChangeSectionBreak",
                 "TDocEditingServices.ChangeSectionHeaders", "TDocEditingServices.EnsureHeaderFooterStyles"});
}
