/*
 * Lists a document's sections above a marked-up property text whose links change the highlighted
 * section. DescribeSection supplies the text, the box breaks it into lines and scans it for links,
 * and a click hands a link's code to RunSectionPropertyAction, which opens a dialog, runs a
 * command, flips a flag or changes a header or footer. Header and footer changes run as one
 * operation that ends by dropping the pages, so EditOnItsPage paginates again before it searches
 * them. Box, list and actions meet through one registered panel pointer, which may be null, and
 * afterwards the text is built anew.
 */
#include "dialogs/panels/SectionPanel.h"

#include "commands/CommandManager.h"
#include "commands/CommandShellServices.h"
#include "dialogs/misc/NoteForms.h"
#include "dialogs/panels/PanelText.h"
#include "dialogs/panels/SectionDescription.h"
#include "dialogs/printing/PageSettingsDialog.h"
#include "document/DocWindowServices.h"
#include "document/Document.h"
#include "document/Page.h"
#include "document/ParStream.h"
#include "document/Sections.h"
#include "editing/EditOperations.h"
#include "editing/FieldUpdates.h"
#include "editing/Marks.h"
#include "editing/NoteCommands.h"
#include "editing/OperationEntry.h"
#include "editing/Operations.h"
#include "editing/Primitives.h"
#include "editing/SectionCommands.h"
#include "files/FileServices.h"
#include "files/RtfReader.h"
#include "files/RtfWriter.h"
#include "foundation/base/Memory.h"
#include "foundation/dialogs/FilePreview.h"
#include "foundation/drawing/Drawing.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/ui/FormBase.h"
#include "foundation/ui/MessageBoxes.h"
#include "platform/Cursor.h"
#include "platform/FontEngine.h"
#include "platform/Menus.h"

#include <algorithm>
#include <functional>
#include <memory>

using namespace platform;

namespace {

constexpr int32_t kBarWidth = 16;
// The colours are in blue-green-red byte order, so 0xFF0000 draws the links in blue, not red.
constexpr TColorRef kWindowText = 0x000000, kGrayText = 0x808080, kLinkColor = 0xFF0000, kWindow = 0xFFFFFF;
constexpr int32_t kCmdLeaveHeaderFooter = 7200;
// The first of four consecutive command ids: break kind k runs command 15650 + k, so kind 2 runs
// 15652.
constexpr int32_t kCmdFirstBreakKind = 15650;
constexpr int32_t kCmdColumns = 15600;
constexpr int32_t kCmdPageNumbering = 15700;
constexpr int32_t kCmdSectionDoubleClick = 15675;
constexpr TCursorId kFingerCursor = 8;
constexpr int32_t kOperationFormatSections = 53; // the operation's name
constexpr uint8_t kMsgPreviewUnusedHeaderFooter = 44;

// The single registered panel, null until SetSectionPanel is called. It is a plain pointer that
// owns nothing, so whoever destroys the panel has to reset it first. Users of it in this code test
// for null.
TSectionPanel*& Instance() {
    static TSectionPanel* panel = nullptr;
    return panel;
}

// Measures one byte of the property text for BuildSectPropLines. Paint advances by the widths
// stored in the lines, so the fonts chosen here must match those Paint selects, or links and
// underlines drift away from the letters. The fonts are looked up once, on the first call; without
// a font a character counts as 6 pixels.
int32_t CharWidth(uint8_t c, const TSectPropFontState& state) {
    static TFontRef regular = PanelFont(false), bold = PanelFont(true);
    const TFontRef& font = state.Bold ? bold : regular;
    const char16_t wide = PanelWide(std::string(1, char(c)))[0];
    return font ? font->TextWidth(std::u16string_view(&wide, 1)) : 6;
}

void InvalidateUI() {
    if (CommandShellServices().InvalidateUI)
        CommandShellServices().InvalidateUI();
}

TDoc* ActiveDoc() { return CommandManager().ActiveDoc(); }

// Gives -1 when there is no panel or the list is disabled, so a stale selection in a disabled list
// counts as no section.
int32_t HighlightedIndex() {
    TSectionPanel* panel = Instance();
    return panel && panel->SectionList->Enabled() ? panel->SectionList->ItemIndex() : -1;
}

// Rebuilds the ranges before indexing them, since the list may have been filled before the last
// edit. An index past the current sections gives null rather than a wrong section.
TSection* HighlightedSection(TDoc& doc) {
    doc.RebuildSectionRanges();
    const int32_t index = HighlightedIndex();
    const auto& sections = doc.SectionRanges();
    return index >= 0 && index < int32_t(sections.size()) ? sections[size_t(index)] : nullptr;
}

void FocusDocument(TDoc& doc) {
    if (doc.Window())
        doc.Window()->SetFocus();
}

// The caret goes into the section unless it is already there.
void CaretIntoSection(TDoc& doc, const TSection& section) {
    // With a selection the caret is moved even if it lies inside the section, because the
    // selection could reach beyond it. The move also clears the selection.
    if (!doc.HasSelection() && doc.Caret.Par >= section.FirstPar && doc.Caret.Par <= section.LastPar)
        return;
    doc.SetCaretAt(section.FirstPar, 0, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
}

// Covers the section from the start of its first paragraph to the end of its last, as whole
// paragraphs.
TFragment SectionRange(TDoc& doc, const TSection& section) {
    return TFragment{TTextPos{section.FirstPar, 0, 0, 0},
                     TTextPos{section.LastPar, doc.Par(section.LastPar).CharCount(), 0, 0}};
}

// Page settings are passed as a complete set, so callers copy the section's current settings,
// alter the copy and hand it in. The explicit range makes the change independent of the selection.
void ApplyPageParams(TDoc& doc, const TSection& section, const TPageParams& params) {
    const TFragment range = SectionRange(doc, section);
    ExecuteCommand(doc, TChangePageSettingsArgs{&params, &range});
}

// Each group owns one bit of the option, so group 2 flips the value 4 and leaves the others as
// they were. The description is built again at once because a closed group's details are left out
// of the text, not just hidden.
void ToggleGroup(int32_t group) {
    Options().Internal.SectMan_PropCategories ^= uint8_t(1u << group);
    if (TSectionPanel* panel = Instance())
        panel->RefreshDescription(ActiveDoc());
    InvalidateUI();
}

// Offers the four break kinds for the break before the section (code 6) or after it (code 7). A
// break belongs to the section it ends, so the one before section 3 is read from section 2, and
// the first section has none before it.
void ShowBreakMenu(TDoc& doc, const TSection& section, int32_t code) {
    if (doc.IsEditingHeaderFooter())
        CommandManager().ExecuteCommand(kCmdLeaveHeaderFooter);
    const auto& sections = doc.SectionRanges();
    const auto at = std::find(sections.begin(), sections.end(), &section);
    if (code == 6 && at == sections.begin())
        return;
    const TSection& holder = code == 6 ? **(at - 1) : section;
    const int32_t par = holder.LastPar;
    // The caret goes just before the last character of the section that holds the break, or to 0
    // in an empty paragraph. It has to be there before the menu opens, because the chosen command
    // receives an id and no section.
    doc.SetCaretAt(par, std::max(0, doc.Par(par).CharCount() - 1), TDoc::kCaretClearSelection, TDoc::kNoLineHint);
    if (code == 6)
        doc.ScrollCaretIntoView(1);
    // Static, so that the menu outlives this function should its click arrive after Popup has
    // returned. The next call replaces it.
    static std::unique_ptr<TNativeMenu> menu;
    menu = std::make_unique<TNativeMenu>(TMenuKind::Popup);
    std::vector<TNativeMenuEntry> entries;
    const char16_t* const names[4] = {u"&Continuous", u"&Next Page", u"&Even Page", u"&Odd Page"};
    for (int k = 0; k < 4; ++k) {
        TNativeMenuEntry e;
        e.Text = names[k];
        e.Id = kCmdFirstBreakKind + k;
        e.Checked = holder.Format.BreakKind == k;
        entries.push_back(e);
    }
    menu->Build(entries);
    menu->SetOnClick([](int32_t id) { CommandManager().ExecuteCommand(id); });
    const TPoint mouse = CursorPosition();
    menu->Popup(mouse.X, mouse.Y);
}

// The dialog works on a copy of the settings, so cancelling leaves the section untouched.
void EditPageSettings(TDoc& doc, const TSection& section) {
    CaretIntoSection(doc, section);
    TPageParams params = section.PageParams;
    uint8_t applyTo = kApplyThisSection;
    TFragment sequence;
    if (!ShowPageSettingsDialog(doc, params, applyTo, sequence))
        return;
    ApplyPageParams(doc, section, params);
}

// Flips one page flag in a copy of the settings and applies the whole copy. Codes 11, 39 and 38
// have their own fields and the remaining caller code, 12, falls through to SuppressEndnotes. A
// new code routed here would flip that one too unless it gets its own case.
void ToggleFlag(TDoc& doc, const TSection& section, int32_t code) {
    CaretIntoSection(doc, section);
    TPageParams params = section.PageParams;
    uint8_t& flag = code == 11   ? params.MirrorMargins
                    : code == 39 ? params.DifferentOddEven
                    : code == 38 ? params.DifferentFirstPage
                                 : params.SuppressEndnotes;
    flag = flag ? 0 : 1;
    ApplyPageParams(doc, section, params);
}

// Opens the notes dialog for footnotes (kind 1) or endnotes (kind 2). Both sets of settings are
// loaded whichever kind is asked for, since they are applied together and an unloaded one would
// overwrite the section's own values with defaults. Results other than kNotesApply change nothing
// but the caret.
void EditHighlightedSectionNotes(TDoc& doc, const TSection& section, int kind) {
    TSectionSettings settings;
    settings.Footnotes = section.Footnotes;
    settings.Endnotes = section.Endnotes;
    TInsertNote_Options options;
    options.Story = uint8_t(kind);
    std::array<TCharFormat, 2> formats{doc.FootnoteRefFormat, doc.EndnoteRefFormat};
    CaretIntoSection(doc, section);
    uint8_t applyTo = kApplyThisSection;
    if (ShowNotesDialog(doc, settings.Footnotes, settings.Endnotes, true, options, formats, applyTo) != kNotesApply)
        return;
    settings.NoteRefFormats = formats;
    ApplySectionFormatting(doc, kApplyThisSection, nullptr, settings, kApplyNoteSettings);
}

// Starts editing the header or footer on the first page that shows it;
// false when no page does.
bool EditOnItsPage(TDoc& doc, TObjectHandle handle) {
    // Header and footer changes clear the pages, so without this the loop could find none and
    // report a fresh header as unused.
    doc.RepaginateAll();
    for (int32_t p = 0; p < doc.PageCount(); ++p) {
        const TPage& page = *doc.Pages[size_t(p)];
        if (page.Header != handle && page.Footer != handle)
            continue;
        // The option is shared by the program and stays off after the editing ends.
        if (Options().HideWhiteSpace)
            Options().HideWhiteSpace = false;
        doc.ToggleHeaderFooterMode(handle, p, nullptr);
        FocusDocument(doc);
        return true;
    }
    return false;
}

} // namespace

// Builds a separate document by writing the range as RTF into memory and reading it back, so the
// preview shares no paragraphs with the source. Returns null when the handle has no range or when
// writing or reading fails. The caller owns the result.
std::unique_ptr<TDoc> HeaderFooterPreviewDocument(TDoc& doc, const TSection& section, TObjectHandle handle) {
    TFragment range;
    if (!MarkRange(doc, handle, range))
        return nullptr;
    TRtfWriteRequest request;
    request.Doc = &doc;
    // The range is widened to whole paragraphs, so offsets within the first and last one play no
    // part.
    request.Range = TFragment{TTextPos{range.Start.Par, 0, 0, 0},
                              TTextPos{range.End.Par, doc.Par(range.End.Par).CharCount(), 0, 0}};
    request.Flags = 1; // a copy the document does not adopt
    std::string rtf;
    request.Sink = [&](const uint8_t* bytes, size_t count) { rtf.append(reinterpret_cast<const char*>(bytes), count); };
    PrepareRtfWriterTables(request);
    if (WriteRtf(request) != 0)
        return nullptr;
    auto preview = std::make_unique<TDoc>(THeadless::Yes);
    if (!ReadRtfFromMemory(*preview, rtf.data(), rtf.size()))
        return nullptr;
    preview->RebuildSectionRanges();
    // The last section takes the source section's format, so the text is laid out with that
    // section's page size and margins rather than those of a new document. This must come before
    // the metrics and pages are computed.
    if (!preview->SectionRanges().empty())
        preview->SectionRanges().back()->AssignFormat(section);
    preview->SetFlag(kFlagRendersPreview, true);
    preview->SetZoom(100);
    preview->UpdateSectionPixelMetrics();
    preview->RepaginateAll();
    // Page numbers and counts that showed "?" outside any page get values.
    UpdateDependentFields(*preview, preview->MainTextRange());
    // Pagination runs twice: the fields need pages to get their values from, and the new values
    // can change the length of the text and so the layout.
    preview->RepaginateAll();
    return preview;
}

namespace {

// Views or edits a header or footer on the first page that uses it; one
// that no page shows can be previewed in a window of its own.
void ViewHeaderFooter(TDoc& doc, TSection& section, int32_t index, int slot) {
    const TObjectHandle handle = section.Slots[size_t(slot)];
    const std::string word = IsHeaderSlot(slot) ? "header" : "footer";
    if (handle == kNoObject)
        return;
    if (doc.IsEditingHeaderFooter()) {
        // A header that is already being edited is left alone. Another one is closed first, so
        // that two are not open at once.
        if (doc.EditedHeaderFooter == handle)
            return;
        CommandManager().ExecuteCommand(kCmdLeaveHeaderFooter);
    }
    if (EditOnItsPage(doc, handle))
        return;
    const std::string number = std::to_string(index + 1);
    // Sections count from 0 in the code and from 1 in messages, so index 2 is shown as Section 3.
    const std::string explanation = FillMessage(
        "Currently, none of the document pages use this %s. Accordingly, it cannot be viewed or edited in the "
        "document window.\r\rTo view or edit this %s in the document window, please create the appropriate pages "
        "for Section %s, and try again. You might also need to adjust the settings at the bottom of the \"Section "
        "properties\" box.",
        {word, word, number});
    // A blank header has nothing to preview, so the user gets the explanation without the
    // question.
    if (HeaderFooterIsBlank(doc, handle)) {
        ShowInfo(explanation);
        return;
    }
    const std::string question =
        explanation + FillMessage("\r\rWould you like to preview the contents of this %s in a separate window?", {word});
    if (ShowOptionalMessage(question, kMsgConfirm, kMsgPreviewUnusedHeaderFooter) != kResultYes)
        return;
    if (std::unique_ptr<TDoc> preview = HeaderFooterPreviewDocument(doc, section, handle))
        ShowDocPreview(*preview);
}

void AsOneSectionsOperation(TDoc& doc, const std::function<void()>& change);

// Deletes the section's own header or footer of the slot, as one operation;
// the section then shows the one of an earlier section, if any.
void DeleteHeaderFooter(TDoc& doc, TSection& section, int slot) {
    const TObjectHandle old = section.Slots[size_t(slot)];
    if (old == kNoObject)
        return;
    if (doc.IsEditingHeaderFooter())
        CommandManager().ExecuteCommand(kCmdLeaveHeaderFooter);
    // The slot is cleared first, then the mark and its paragraphs go, so no section slot still
    // names the range while it is being removed. The early return inside leaves just the lambda;
    // AsOneSectionsOperation still closes the operation.
    AsOneSectionsOperation(doc, [&] {
        THeaderFooterSlots slots = section.Slots;
        slots[size_t(slot)] = kNoObject;
        ChangeSectionHeaders(doc, section, slots);
        TFragment range;
        // The range is read before RemoveMark, because the handle can no longer be used to find
        // the text afterwards.
        if (!MarkRange(doc, old, range))
            return;
        RemoveMark(doc, old);
        const int32_t last = std::min(range.End.Par, doc.ParCount() - 1);
        // Deletes up to the start of the next paragraph, so the last paragraph goes with its mark.
        // For a range of paragraphs 40 to 41 the end is paragraph 42, offset 0. If 41 is the last
        // of the document there is no 42, and the end is the end of 41.
        const TTextPos end = last + 1 < doc.ParCount() ? TTextPos{last + 1, 0, 0, 0}
                                                       : TTextPos{last, doc.Par(last).CharCount(), 0, 0};
        DeleteText(doc, nullptr, TTextPos{range.Start.Par, 0, 0, 0}, kDeleteLastParMark, end);
    });
    if (doc.Window())
        doc.Window()->Invalidate(nullptr);
}

// A new empty header or footer range first in story 3.
TObjectHandle NewHeaderFooterRange(TDoc& doc, int slot) {
    auto field = std::make_unique<TField>();
    field->Kind = kFieldHeaderFooter;
    const TObjectHandle handle = doc.Fields.Add(std::move(field));
    doc.PushFlags(kFlagInsertHeaderFooter);
    TPar& par = doc.InsertParagraph(doc.StoryFirstParagraph(kStoryHeadersFooters), kStoryHeadersFooters);
    doc.PopFlags();
    par.Format = DefaultParFormat();
    const int32_t style = doc.Styles->IndexOfBuiltIn(IsHeaderSlot(slot) ? kStyleHeader : kStyleFooter);
    // A missing built-in style leaves the default paragraph format in place.
    if (style >= 0)
        par.Format[kParStyle] = style;
    AppendObjectRecord(par.Stream, kItemRangeStart, handle);
    AppendObjectRecord(par.Stream, kItemSpecialChar, kCodeParEnd);
    AppendObjectRecord(par.Stream, kItemRangeEnd, handle);
    par.StreamChanged();
    return handle;
}

// The ranges' start places after new paragraphs were put first in story 3.
void LocateHeaderFooterStarts(TDoc& doc) {
    for (int32_t p = doc.StoryFirstParagraph(kStoryHeadersFooters); p < doc.ParCount(); ++p) {
        TStreamWalker walker(doc.Par(p).Stream);
        TStreamElement el;
        while (walker.Next(el))
            if (el.IsItem && el.Kind == kItemRangeStart)
                if (TField* f = doc.Fields.Get(el.Value)) {
                    f->StartPar = p;
                    f->StartOffset = 0;
                }
    }
}

// Inside an open operation: the first section gets an empty header or
// footer for each slot it lacks.
void FillFirstSectionSlots(TDoc& doc) {
    doc.RebuildSectionRanges();
    TSection& first = *doc.SectionRanges().front();
    THeaderFooterSlots slots = first.Slots;
    bool added = false;
    // Fills the gaps alone and keeps the existing handles. Since later sections fall back on
    // earlier ones, a full first section means each slot has something to fall back on. When
    // nothing is missing the function leaves without recording a change.
    for (int k = 0; k < kHeaderFooterSlotCount; ++k)
        if (slots[size_t(k)] == kNoObject) {
            slots[size_t(k)] = NewHeaderFooterRange(doc, k);
            added = true;
        }
    if (!added)
        return;
    // Once after the loop is enough, but it has to precede ChangeSectionHeaders, which would
    // otherwise run while the ranges still hold outdated places.
    LocateHeaderFooterStarts(doc);
    ChangeSectionHeaders(doc, first, slots);
}

// Runs the change as one "format sections" operation; the selection and the
// caret stay where they were.
void AsOneSectionsOperation(TDoc& doc, const std::function<void()>& change) {
    // Caret and selection are kept as copies and put back as paragraph numbers and offsets. That
    // suits changes in the header story that leave the paragraphs at the caret where they are; a
    // change that moves those would need its own handling.
    const TTextPos caret = doc.Caret;
    TCompoundFragment selection;
    selection.Assign(doc.Selection);
    TDocEditingServices& e = DocEditingServices();
    doc.BeginSensitiveOperation();
    e.BeginOperation(doc, kOperationFormatSections);
    // The change runs between BeginOperation and EndOperation, so all its steps are undone
    // together. The change must not throw, as the closing calls below are plain statements and
    // would be skipped.
    change();
    doc.SetFlag(kFlagMarksStale, true);
    RefreshAfterDirectChange(doc);
    e.EndOperation(doc, true);
    doc.EndSensitiveOperation();
    doc.Selection.Assign(selection);
    doc.Caret = caret;
    // The pages choose their headers and footers again.
    doc.ClearPages();
}

// Gives the section an empty header or footer of the slot, and the first
// section one of each kind it lacks, as one operation.
void CreateHeaderFooter(TDoc& doc, TSection& section, int slot) {
    AsOneSectionsOperation(doc, [&] {
        EnsureHeaderFooterStyles(doc);
        THeaderFooterSlots slots = section.Slots;
        slots[size_t(slot)] = NewHeaderFooterRange(doc, slot);
        LocateHeaderFooterStarts(doc);
        // The new handle is stored before FillFirstSectionSlots runs. If this section is the first
        // one, the filling would otherwise still see the slot as empty and make a second range for
        // it.
        ChangeSectionHeaders(doc, section, slots);
        FillFirstSectionSlots(doc);
    });
}

// "Create own": the section gets a copy of the header or footer it shows
// from an earlier section, as one operation; the copy stays even when no
// page shows it.
void CreateOwnHeaderFooter(TDoc& doc, TSection& section, int32_t index, int slot) {
    const auto& sections = doc.SectionRanges();
    TObjectHandle source = kNoObject;
    // Searches backwards and stops at the nearest section with its own header or footer. For index
    // 3, with the slot filled in sections 0 and 1, the source is the one from section 1. No
    // source, or a slot of its own already, ends the function without a change.
    for (int32_t k = index - 1; k >= 0 && source == kNoObject; --k)
        source = sections[size_t(k)]->Slots[size_t(slot)];
    if (source == kNoObject || section.Slots[size_t(slot)] != kNoObject)
        return;
    // The header editor has to be closed first, because the code below borrows EditedHeaderFooter
    // to pass the source in and get the copy out.
    if (doc.IsEditingHeaderFooter())
        CommandManager().ExecuteCommand(kCmdLeaveHeaderFooter);
    TObjectHandle copy = kNoObject;
    AsOneSectionsOperation(doc, [&] {
        EnsureHeaderFooterStyles(doc);
        // The copy is made from the one being shown, as from the header editor.
        doc.EditedHeaderFooter = source;
        UnlinkHeaderFooter(doc, section, slot);
        copy = doc.EditedHeaderFooter;
        // Reset so that the document does not count as editing a header; EditOnItsPage starts the
        // editing properly afterwards.
        doc.EditedHeaderFooter = kNoObject;
        FillFirstSectionSlots(doc);
    });
    EditOnItsPage(doc, copy);
}

// "Create": asks for the page kind the slot needs, makes the header or
// footer and starts editing it on its first page; undone and explained when
// no page of the section is of that kind.
void CreateAndEditHeaderFooter(TDoc& doc, TSection& section, int32_t index, int slot) {
    const std::string word = IsHeaderSlot(slot) ? "header" : "footer";
    const std::string number = std::to_string(index + 1);
    // A first-page slot needs the first-page option and an even slot the odd/even option. A slot
    // is of one kind at most, so no more than one question is asked, and answering no leaves the
    // document unchanged. Code 38 is a toggle, which is why it is sent just when the flag is off.
    if ((slot == kSlotFirstHeader || slot == kSlotFirstFooter) && !section.PageParams.DifferentFirstPage) {
        if (ShowMessageBox(FillMessage("You need to activate \"Different header and footer on the first page of "
                                       "Section %s\" before a First Page %s can be created.\r\rWould you like "
                                       "Quillane to activate this option for you?",
                                       {number, word}),
                           kMsgConfirm, kButtonsYesNo) != kResultYes)
            return;
        RunSectionPropertyAction(38);
    }
    if ((slot == kSlotEvenHeader || slot == kSlotEvenFooter) && !section.PageParams.DifferentOddEven) {
        if (ShowMessageBox("You need to activate \"All the document sections have different headers/footers on odd "
                           "and even pages\" before specific headers or footers can be created for odd or even "
                           "pages.\r\rWould you like Quillane to activate this option for you?",
                           kMsgConfirm, kButtonsYesNo) != kResultYes)
            return;
        RunSectionPropertyAction(39);
    }
    doc.RebuildSectionRanges();
    // Looked up again by index, because the nested action and the rebuild may have changed the
    // ranges since the caller found its section. The index stays valid as these steps neither add
    // nor remove sections.
    TSection* target = doc.SectionRanges()[size_t(index)];
    if (target->Slots[size_t(slot)] != kNoObject)
        return;
    if (doc.IsEditingHeaderFooter())
        CommandManager().ExecuteCommand(kCmdLeaveHeaderFooter);
    CreateHeaderFooter(doc, *target, slot);
    doc.RebuildSectionRanges();
    target = doc.SectionRanges()[size_t(index)];
    if (EditOnItsPage(doc, target->Slots[size_t(slot)]))
        return;
    // One Undo matches the single operation CreateHeaderFooter opened, including the headers it
    // gave the first section. The redo history is cleared so that Redo cannot bring back a header
    // that no page shows.
    Undo(doc);
    ClearRedoHistory(doc);
    if (TSectionPanel* panel = Instance())
        panel->SectionList->SetItemIndex(index);
    ShowInfo(FillMessage("This %s cannot be created because currently no page of the required type belongs to "
                         "Section %s.\rPlease create the required page type for Section %s, and try again.",
                         {word, number, number}));
}

} // namespace

// --- The property box ------------------------------------------------------------

TSectPropBox::TSectPropBox(TComponent* owner) : TPanel(owner) {
    m_box = new TPaintBox(this);
    m_box->SetParent(this);
    m_box->Color = kWindow;
    m_bar = new TScrollBar(this, TScrollBarKind::Vertical);
    m_bar->SetParent(this);
    m_bar->SetVisible(false);
    if (TFontRef font = PanelFont(false))
        m_lineHeight = std::max(1, font->Metrics().Height);
    m_bar->OnChange = [this](TComponent*) {
        if (m_guard)
            SetTopLine(m_bar->Position());
    };
    m_box->OnPaint = [this](TPaintBox&, TDeviceContext& dc) { Paint(dc); };
    m_box->OnMouseMove = [this](TPaintBox&, int x, int y) { MouseMove(x, y); };
    m_box->OnMouseUp = [this](TPaintBox&, int x, int y) { MouseUp(x, y); };
    // The double-click event brings no position, so the last one stored by MouseMove or MouseUp is
    // used.
    m_box->OnDblClick = [this](TComponent*) { DoubleClick(m_lastX, m_lastY); };
    // Turning the wheel forward gives a positive delta and moves the text towards its start. One
    // notch of 120 is 120 / 40 = 3 lines; a delta below 40 moves nothing.
    m_box->OnMouseWheel = [this](TPaintBox&, int delta, TShiftState) { SetTopLine(m_top - delta / 40); };
    m_box->OnHint = [this](TPaintBox&, int x, int y) { return HintAt(x, y); };
    m_guard = true;
}

void TSectPropBox::SetBounds(int left, int top, int width, int height) {
    TControl::SetBounds(left, top, width, height);
    m_box->SetBounds(0, 0, width, height);
}

// Leaves 5 pixels on either side, the left ones being the start position Paint uses.
int32_t TSectPropBox::TextWidth() const { return Width() - 10; }

// An unchanged text skips the layout, so repeated refreshes cost little. A new text keeps the
// scroll position as far as its length allows, so the view does not jump to the top when a flag
// changes.
void TSectPropBox::SetPropertyText(const std::string& text, bool grey) {
    if (text == m_text && grey == m_grey)
        return;
    m_text = text;
    m_grey = grey;
    UpdateLayout();
}

// Lines are first built at full width. If they don't fit, they are built again 16 pixels narrower
// to make room for the bar, which may give still more lines. Must run after a change of text, size
// or visible lines, because painting and hit testing use the stored lines and links.
void TSectPropBox::UpdateLayout() {
    // Setting the bar's range and position below can fire its OnChange, and the guard keeps that
    // from scrolling while the layout is half done.
    m_guard = false;
    m_lines = BuildSectPropLines(m_text, TextWidth(), CharWidth);
    if (int32_t(m_lines.size()) > m_visible) {
        m_lines = BuildSectPropLines(m_text, TextWidth() - kBarWidth, CharWidth);
        m_top = std::clamp(m_top, 0, std::max(0, int32_t(m_lines.size()) - m_visible));
        m_bar->SetBounds(Width() - kBarWidth - 2, 2, kBarWidth, std::max(0, Height() - 4));
        m_bar->LargeChange = std::max(1, m_visible - 1);
        m_bar->SetControlPageSize(m_visible);
        // With 30 lines and 12 visible, the top line can go up to 18. The bar runs from 0 to 29
        // with a page of 12, and 29 - 12 + 1 is again 18.
        m_bar->SetParams(m_top, 0, int32_t(m_lines.size()) - 1);
        m_bar->SetVisible(true);
    } else {
        m_top = std::clamp(m_top, 0, std::max(0, int32_t(m_lines.size()) - m_visible));
        m_bar->SetVisible(false);
    }
    m_links = ScanSectPropLinks(m_text);
    m_guard = true;
    m_box->Invalidate();
}

void TSectPropBox::SetTopLine(int32_t line) {
    line = std::clamp(line, 0, std::max(0, int32_t(m_lines.size()) - m_visible));
    if (line == m_top)
        return;
    m_top = line;
    m_box->Invalidate();
}

// Returns -1 or another negative number for no link, otherwise an index into m_links. Lines and
// links must come from the same text, which UpdateLayout sees to.
int32_t TSectPropBox::LinkAt(int32_t x, int32_t y) const {
    return SectPropLinkAt(m_lines, m_links, m_top, m_lineHeight, x, y);
}

std::u16string TSectPropBox::HintAt(int32_t x, int32_t y) const {
    const int32_t link = LinkAt(x, y);
    if (link < 0 || m_links[size_t(link)].Inactive || m_links[size_t(link)].Code <= 5)
        return {};
    return PanelWide(SectPropLinkHint(m_links[size_t(link)].Code));
}

void TSectPropBox::MouseMove(int32_t x, int32_t y) {
    m_lastX = x;
    m_lastY = y;
    const int32_t link = LinkAt(x, y);
    const bool finger = link >= 0 && !m_links[size_t(link)].Inactive && SectPropLinkShowsFinger(m_links[size_t(link)].Code);
    SetCursorNow(*m_box, finger ? kFingerCursor : crArrow);
}

// A single click runs active links, group codes included. The action can rebuild the text and with
// it m_links, so the code is passed by value and no link is read after the call.
void TSectPropBox::MouseUp(int32_t x, int32_t y) {
    m_lastX = x;
    m_lastY = y;
    const int32_t link = LinkAt(x, y);
    if (link >= 0 && !m_links[size_t(link)].Inactive)
        RunSectionPropertyAction(m_links[size_t(link)].Code);
}

// Takes inactive links with a group code of 0 to 5, the ones MouseUp ignores. That split keeps a
// double click on an active group link, which already runs on its clicks, from flipping the group
// once more.
void TSectPropBox::DoubleClick(int32_t x, int32_t y) {
    const int32_t link = LinkAt(x, y);
    if (link < 0 || !m_links[size_t(link)].Inactive || m_links[size_t(link)].Code > 5)
        return;
    Options().Internal.SectMan_PropCategories ^= uint8_t(1u << m_links[size_t(link)].Code);
    if (TSectionPanel* panel = Instance())
        panel->RefreshDescription(ActiveDoc());
    InvalidateUI();
}

// Walks each visible line byte by byte: printable characters gather into a run, while control
// bytes switch the style or draw a symbol. A line begins with the style saved in StartState, so
// bold or a link can continue over a line break. The stored widths move x, which keeps the drawing
// in step with LinkAt.
void TSectPropBox::Paint(TDeviceContext& dc) {
    const TColorRef textColor = m_grey ? kGrayText : kWindowText;
    TFontRef regular = PanelFont(false), bold = PanelFont(true);
    dc.SetBkMode(TBkMode::Transparent);
    const int32_t right = Width() - (m_bar->Visible() ? kBarWidth + 2 : 0);
    for (int32_t i = m_top; i < int32_t(m_lines.size()) && (i - m_top) * m_lineHeight < Height(); ++i) {
        const TSectPropLine& line = m_lines[size_t(i)];
        TSectPropFontState state = line.StartState;
        const int32_t y = (i - m_top) * m_lineHeight + 4;
        int32_t x = 5;
        bool inCode = false;
        // Trailing spaces are not drawn.
        int32_t end = line.Length;
        // The trimming matters for links, whose underline would otherwise run on below the spaces
        // at the end of the line.
        while (end > 0 && m_text[size_t(line.Start + end - 1)] == ' ')
            --end;
        std::u16string run;
        int32_t runX = x;
        // Draws the gathered run in the current style, from runX to x, where x is already the end
        // of the run. It has to be called before the style or x changes. Grey text turns black
        // when the whole box is grey, so it still stands out.
        auto flush = [&] {
            if (run.empty())
                return;
            dc.SelectFont(state.Bold ? bold : regular);
            const TColorRef color = state.Link ? kLinkColor : state.Grey ? (textColor == kGrayText ? kWindowText : kGrayText) : textColor;
            dc.SetTextColor(color);
            dc.ExtTextOut(runX, y, run);
            if (state.Link)
                dc.FillRect({runX, y + m_lineHeight - 2, x, y + m_lineHeight - 1}, color);
            run.clear();
        };
        for (int32_t k = 0; k < end; ++k) {
            const uint8_t c = uint8_t(m_text[size_t(line.Start + k)]);
            const int32_t w = line.Widths[size_t(k)];
            // The bytes between the code marks hold the link's number. They are skipped without
            // drawing or moving x.
            if (inCode) {
                inCode = c != kSpCodeEnd;
                continue;
            }
            if (c >= 32 && w > 0) {
                if (run.empty())
                    runX = x;
                run += c == 160 ? u' ' : PanelWide(std::string(1, char(c)))[0];
                x += w;
                continue;
            }
            flush();
            switch (c) {
            case kSpLink: state.Link = !state.Link; break;
            case kSpCodeStart: inCode = true; break;
            case kSpBold: state.Bold = !state.Bold; break;
            case kSpGrey: state.Grey = !state.Grey; break;
            case kSpExpanded:
            case kSpCollapsed: {
                // Centres a 9-pixel box in the line, so a line of 15 pixels puts it 3 below the
                // top. The horizontal bar alone makes a minus for an open group, and the vertical
                // bar added for a closed one makes it a plus.
                const int32_t top = y + (m_lineHeight - 9) / 2;
                const TRect r{x + 1, top, x + 10, top + 9};
                Draw3DFrame(dc, r, TColor(0x808080), TColor(0x808080));
                dc.FillRect({r.Left + 2, top + 4, r.Left + 7, top + 5}, kWindowText);
                if (c == kSpCollapsed)
                    dc.FillRect({r.Left + 4, top + 2, r.Left + 5, top + 7}, kWindowText);
                break;
            }
            case kSpUnchecked:
            case kSpChecked: {
                const int32_t top = y + (m_lineHeight - 13) / 2;
                const TRect r{x + 1, top, x + 14, top + 13};
                Draw3DFrame(dc, r, TColor(0x808080), TColor(0xFFFFFF));
                if (c == kSpChecked)
                    for (int d = 0; d < 3; ++d) {
                        dc.FillRect({r.Left + 3 + d, top + 6 + d, r.Left + 4 + d, top + 8 + d}, kWindowText);
                        dc.FillRect({r.Left + 6 + d, top + 7 - d, r.Left + 7 + d, top + 9 - d}, kWindowText);
                    }
                break;
            }
            default: break;
            }
            x += w;
        }
        flush();
    }
    // The frame, leaving the scroll bar out.
    Draw3DFrame(dc, {0, 0, right, Height()}, TColor(0x808080), TColor(0xFFFFFF));
    Draw3DFrame(dc, {1, 1, right - 1, Height() - 1}, TColor(4210752), TColor(0xC0C0C0));
}

// --- The panel -------------------------------------------------------------------

TSectionPanel::TSectionPanel(TComponent* owner) : TPanel(owner) {
    SectionsLabel = new TLabel(this);
    SectionsLabel->SetParent(this);
    SectionsLabel->SetCaption("Sections:");
    SectionList = new TListBox(this);
    SectionList->SetParent(this);
    SectionList->SetItemHeight(18);
    PropertiesLabel = new TLabel(this);
    PropertiesLabel->SetParent(this);
    PropertiesLabel->SetCaption("Section properties:");
    Box = new TSectPropBox(this);
    Box->SetParent(this);
    SetControlFontTree(*this, "Arial");
    for (TLabel* label : {SectionsLabel, PropertiesLabel}) {
        TFontSpec bold = label->Font();
        bold.Style |= 1;
        label->SetFont(bold);
    }
    SectionList->OnClick = [this](TComponent*) {
        RefreshDescription(ActiveDoc());
        InvalidateUI();
    };
    SectionList->OnDblClick = [](TComponent*) { CommandManager().ExecuteCommand(kCmdSectionDoubleClick); };
}

// Splits the height between list and box. At 300 pixels, 40% is 120, capped at 100 and rounded
// down to 90, five whole rows of 18. The label then starts at 109, and at 14 pixels a line the box
// gets (300 - 109 - 27) / 14 = 11 lines. The 27 covers the label's 17, the box's 8 of margin and 2
// spare.
void TSectionPanel::ArrangeControls(int32_t width, int32_t height) {
    SectionsLabel->SetBounds(2, 0, std::max(0, width - 4), 16);
    const int32_t listHeight = std::min(100, height * 40 / 100) / 18 * 18;
    SectionList->SetBounds(2, 17, std::max(0, width - 4), listHeight);
    const int32_t labelTop = 17 + listHeight + 2;
    PropertiesLabel->SetBounds(2, labelTop, std::max(0, width - 4), 16);
    const int32_t visible = std::max(1, (height - labelTop - 27) / Box->LineHeight());
    Box->SetVisibleLines(visible);
    Box->SetBounds(2, labelTop + 17, std::max(0, width - 4), visible * Box->LineHeight() + 8);
    // Last, because setting the bounds does not lay out the text, and the layout depends on both
    // the width and the number of visible lines.
    Box->UpdateLayout();
}

// Shows a grey notice when there is no document or no usable selection. Otherwise the ranges are
// rebuilt first, so the index is applied to the sections as they are now.
void TSectionPanel::RefreshDescription(TDoc* doc) {
    const int32_t index = SectionList->Enabled() ? SectionList->ItemIndex() : -1;
    if (!doc || index < 0) {
        Box->SetPropertyText("<No section selected>", true);
        return;
    }
    doc->RebuildSectionRanges();
    Box->SetPropertyText(DescribeSection(*doc, index), false);
}

TSectionPanel* SectionPanel() { return Instance(); }
void SetSectionPanel(TSectionPanel* panel) { Instance() = panel; }

// Carries out a link's code. Codes 0 to 5 fold groups and codes from 42 select a section, 42 being
// the first and 44 the third. These return before a highlighted section is required; the rest do
// nothing without one.
void RunSectionPropertyAction(int32_t code) {
    TDoc* active = ActiveDoc();
    if (!active || code < 0)
        return;
    TDoc& doc = *active;
    if (code <= 5) {
        ToggleGroup(code);
        return;
    }
    if (code >= 42) {
        if (TSectionPanel* panel = Instance())
            if (code - 42 < panel->SectionList->ItemCount()) {
                panel->SectionList->SetItemIndex(code - 42);
                panel->RefreshDescription(&doc);
            }
        InvalidateUI();
        return;
    }
    TSection* section = HighlightedSection(doc);
    if (!section)
        return;
    const int32_t index = HighlightedIndex();
    switch (code) {
    case 6:
    case 7: ShowBreakMenu(doc, *section, code); break;
    case 8:
        CaretIntoSection(doc, *section);
        CommandManager().ExecuteCommand(kCmdColumns);
        break;
    case 9:
    case 10: EditPageSettings(doc, *section); break;
    case 11:
    case 12:
    case 38:
    case 39: ToggleFlag(doc, *section, code); break;
    case 13:
        CaretIntoSection(doc, *section);
        CommandManager().ExecuteCommand(kCmdPageNumbering);
        break;
    case 40:
    case 41: EditHighlightedSectionNotes(doc, *section, code == 40 ? 1 : 2); break;
    default: {
        // Codes 14 to 37 give each of six slots four actions: 0 creates, 1 views, 2 makes an own
        // copy and 3 deletes. Code 27 is (27 - 14) / 4 = slot 3 with remainder 1, so it views slot
        // 3. New codes must stay out of this block.
        const int slot = (code - 14) / 4, action = (code - 14) % 4;
        if (action == 1) {
            ViewHeaderFooter(doc, *section, index, slot);
            InvalidateUI();
            // Viewing returns early because the section itself has not changed, and EditOnItsPage
            // has already moved the focus if editing began.
            return;
        }
        if (action == 3) {
            doc.SetViewMode(kViewPrintLayout);
            DeleteHeaderFooter(doc, *section, slot);
            break;
        }
        if (action == 0) {
            doc.SetViewMode(kViewPrintLayout);
            CreateAndEditHeaderFooter(doc, *section, index, slot);
            break;
        }
        doc.SetViewMode(kViewPrintLayout);
        CreateOwnHeaderFooter(doc, *section, index, slot);
        break;
    }
    }
    // Reached after the changing actions. The description is built again from the document even if
    // a dialog was cancelled, and then the focus returns to the text.
    if (TSectionPanel* panel = Instance())
        panel->RefreshDescription(&doc);
    InvalidateUI();
    FocusDocument(doc);
}
