/*
 * Puts PAGE fields into the headers or footers of the document's sections, and changes the number
 * style and start value of one section. Both forms edit their own copy of a small record, and the
 * caller gets it back on OK. The commands then turn the record into editing operations. Inserting
 * runs in two steps, first the page settings and then the fields, and a serial number taken before
 * them lets the later operations be joined to the earlier ones. The preview and the format command
 * both work on the section that CaretSection picks.
 */
#include "dialogs/misc/PageNumForms.h"

#include "commands/CommandManager.h"
#include "dialogs/misc/FormPlacing.h"
#include "document/Document.h"
#include "document/Page.h"
#include "document/PageView.h"
#include "document/Sections.h"
#include "editing/EditOperations.h"
#include "editing/FieldUpdates.h"
#include "editing/FormatCommands.h"
#include "editing/Marks.h"
#include "editing/OperationEntry.h"
#include "editing/Operations.h"
#include "editing/PageCommands.h"
#include "editing/Primitives.h"
#include "foundation/dialogs/StrEdit.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/text/NumberText.h"
#include "foundation/ui/MessageBoxes.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace {

using namespace platform;
using namespace form_placing;

constexpr int32_t kHelpPageNumbers = 21000;
constexpr int32_t kPageNumberFormatCount = 5;
constexpr int32_t kMaxStart = 32766;
constexpr uint32_t kButtonFaceColor = 0xF0F0F0;

// "1, 2, 3, 4, 5, 6, 7, ..." in the number style.
std::u16string SampleNumbers(int32_t style) {
    std::string text;
    for (int32_t n = 1; n <= 7; ++n)
        text += FormatNumberAs(n, style) + ", ";
    return Wide(text + "...");
}

// The page settings of the section at the caret, or of the edited page's
// section while a header or footer is edited.
const TSection& CaretSection(TDoc& doc) {
    // The ranges are brought up to date before the lookups below use them. The result refers to
    // the document's own section, so a caller that goes on to edit should first copy the values it
    // needs, as RunPageNumberFormatCommand does.
    doc.RebuildSectionRanges();
    // An edited page that is out of range or has no section falls through to the lookup by caret.
    if (doc.IsEditingHeaderFooter() && doc.EditedPage >= 0 && doc.EditedPage < doc.PageCount())
        if (const TSection* s = doc.Pages[static_cast<size_t>(doc.EditedPage)]->Section())
            return *s;
    int32_t par = doc.HasSelection() ? doc.Selection.First().Start.Par : doc.Caret.Par;
    // A paragraph past the main story is clamped to its last one, and a negative number becomes 0
    // below. With 40 as the last main paragraph, a caret in paragraph 57 yields the section of
    // paragraph 40.
    par = std::min(par, doc.StoryLastParagraph(kStoryMain));
    return doc.SectionOfParagraph(std::max(par, 0));
}

} // namespace

// The stored bytes later serve as combo box indexes, so they are clamped to the last item of each
// list: a stored alignment of 9 becomes 4, outside.
TPageNumPlacement StoredPageNumPlacement() {
    const TOptions& o = Options();
    TPageNumPlacement p;
    p.Position = std::min<uint8_t>(o.PageNumPos, 1);
    p.Alignment = std::min<uint8_t>(o.PageNumAlign, 4);
    p.FirstPage = o.FirstPage ? 1 : 0;
    return p;
}

void StorePageNumPlacement(const TPageNumPlacement& placement) {
    TOptions& o = Options();
    o.PageNumPos = placement.Position;
    o.PageNumAlign = placement.Alignment;
    o.FirstPage = placement.FirstPage != 0;
}

TPageNumForm::TPageNumForm(TDoc* doc, const TPageNumPlacement& placement)
    : TStdDlgForm(nullptr, 360, 170), m_doc(doc), m_placement(placement) {
    SetCaption("Insert Page Numbers");
    SetHelpContext(kHelpPageNumbers);
    AddLabel(this, "&Position:", 8, 8, 200);
    PositionCmbBx = Place(new TComboBox(this, TComboStyle::DropDownList), this, 8, 26, 200, 22);
    // The item index is the value stored in the record, so the order of the items here and in the
    // alignment list must follow the numbering in TPageNumPlacement.
    for (const char16_t* name : {u"Top of page (Header)", u"Bottom of page (Footer)"})
        PositionCmbBx->AddItem(name);
    AddLabel(this, "&Alignment:", 8, 56, 200);
    AlignmentCmbBx = Place(new TComboBox(this, TComboStyle::DropDownList), this, 8, 74, 200, 22);
    for (const char16_t* name : {u"Left", u"Center", u"Right", u"Inside", u"Outside"})
        AlignmentCmbBx->AddItem(name);
    FirstPageChkBx = Place(new TCheckBox(this), this, 8, 106, 200, 20);
    FirstPageChkBx->SetText("&Show number on first page");
    FmtBtn = Place(new TButton(this), this, 8, 134, 90, 24);
    FmtBtn->SetCaption("&Format...");
    // The format command edits a document directly, so it is offered only when there is one. The
    // preview does without by drawing default page settings.
    FmtBtn->SetEnabled(m_doc != nullptr);
    AddLabel(this, "Preview", 224, 8, 120);
    PreviewImg = Place(new TPaintBox(this), this, 224, 26, 128, 132);
    PreviewImg->Color = kButtonFaceColor;
    PreviewImg->OnPaint = [this](TPaintBox& box, TDeviceContext& dc) {
        TPageParams params;
        if (m_doc)
            params = CaretSection(*m_doc).PageParams;
        else
            InitPageParams(params);
        // This changes the local copy, not the section. Inside and outside can be told apart only
        // on facing pages, so alignments 3 and 4 draw mirrored pages.
        params.MirrorMargins = FacingPreview() ? 1 : 0;
        const TPageNumberPosition number{m_placement.Position == 1, m_placement.Alignment};
        DrawPagePreview(dc, {0, -10, box.Width(), box.Height()}, params, kPreviewFrame, kApplyWholeDocument, &number,
                        nullptr);
    };

    // The controls are set before the handlers exist. Otherwise setting the position could run
    // ControlChange while the alignment box still has no selection, and overwrite the given
    // alignment with 0.
    PositionCmbBx->SetItemIndex(m_placement.Position);
    AlignmentCmbBx->SetItemIndex(m_placement.Alignment);
    FirstPageChkBx->SetChecked(m_placement.FirstPage != 0);
    auto change = [this](TComponent* s) { ControlChange(s); };
    PositionCmbBx->OnChange = change;
    AlignmentCmbBx->OnChange = change;
    FirstPageChkBx->OnClick = change;
    FmtBtn->OnClick = [this](TComponent* s) { FmtBtnClick(s); };
}

// Reads back all three controls whichever one changed, then repaints, since the preview draws from
// m_placement. An index of -1, no selection, counts as 0.
void TPageNumForm::ControlChange(TComponent*) {
    m_placement.Position = uint8_t(std::max(0, PositionCmbBx->ItemIndex()));
    m_placement.Alignment = uint8_t(std::max(0, AlignmentCmbBx->ItemIndex()));
    m_placement.FirstPage = FirstPageChkBx->Checked() ? 1 : 0;
    PreviewImg->Invalidate();
}

void TPageNumForm::FmtBtnClick(TComponent*) {
    // The format change is its own undo step; cancelling here cannot take it back.
    if (m_doc && RunPageNumberFormatCommand(*m_doc))
        if (TDlgButton* cancel = ButtonRow->ButtonsByKind[kDlgCancel])
            cancel->SetCaption("Close");
}

bool ShowPageNumbersDialog(TPageNumPlacement& placement) {
    TPageNumForm form(CommandManager().ActiveDoc(), placement);
    if (RunSmallDialog(form) != 1)
        return false;
    placement = form.Placement();
    return true;
}

TPgnFmtForm::TPgnFmtForm(const TPageNumbering& numbering) : TStdDlgForm(nullptr, 300, 130), m_numbering(numbering) {
    SetCaption("Page Numbering Format");
    AddLabel(this, "Default &format:", 8, 12, 100);
    FormatCmbBx = Place(new TComboBox(this, TComboStyle::DropDownList), this, 110, 10, 182, 22);
    for (int32_t style = 0; style < kPageNumberFormatCount; ++style)
        FormatCmbBx->AddItem(SampleNumbers(style));
    ContinueRBtn = Place(new TRadioButton(this), this, 8, 46, 280, 20);
    ContinueRBtn->SetText("&Continue from previous section");
    RestartRBtn = Place(new TRadioButton(this), this, 8, 72, 90, 20);
    RestartRBtn->SetText("Start &at:");
    StartUpDnEdt = Place(new TUpDownEdit(this), this, 110, 70, 80, 22);
    StartUpDnEdt->SetNrOfDigitsAfterSeparator(0);
    StartUpDnEdt->Min = 0;
    StartUpDnEdt->Max = kMaxStart;
    StartUpDnEdt->Increment = 1;
    StartUpDnEdt->AttachUpDown();
    // No handler is attached yet at this point; later calls come from the handlers themselves and
    // rely on m_writing.
    WriteControls();

    FormatCmbBx->OnChange = [this](TComponent*) {
        const int index = FormatCmbBx->ItemIndex();
        // Only the style byte is replaced and the higher bits stay: 0x0103 with item 1 chosen
        // becomes 0x0101.
        if (index >= 0)
            m_numbering.Format = (m_numbering.Format & ~0xFF) | index;
    };
    ContinueRBtn->OnClick = [this](TComponent*) {
        if (m_writing || !ContinueRBtn->Checked())
            return;
        m_numbering.Start = -1;
        WriteControls();
    };
    RestartRBtn->OnClick = [this](TComponent*) {
        // Without the m_writing test, showing a stored start of 5 could come back through this
        // handler and reset it to 1.
        if (m_writing || !RestartRBtn->Checked())
            return;
        m_numbering.Start = 1;
        WriteControls();
        StartUpDnEdt->SetFocus();
    };
    // Any typing in the edit chooses the restart; a valid number is kept.
    StartUpDnEdt->OnChange = [this](TComponent*) {
        if (m_writing)
            return;
        // The flag keeps the radio button's handler from replacing the number being typed with 1.
        m_writing = true;
        RestartRBtn->SetChecked(true);
        m_writing = false;
        // While the text is not valid, the record keeps its last good start; DlgButtonClick makes
        // the final check.
        if (StartUpDnEdt->IsValid()) {
            StartUpDnEdt->TakeValueFromText();
            m_numbering.Start = StartUpDnEdt->Value();
        }
    };
}

// Shows the record in the controls, with m_writing set so that the handlers ignore the changes
// made here. A style byte beyond the list is shown as the last item without altering the record,
// so 7 selects item 4. A negative start means continuing and leaves the number edit empty.
void TPgnFmtForm::WriteControls() {
    m_writing = true;
    FormatCmbBx->SetItemIndex(std::clamp(m_numbering.Format & 0xFF, 0, kPageNumberFormatCount - 1));
    if (m_numbering.Start < 0) {
        ContinueRBtn->SetChecked(true);
        StartUpDnEdt->SetEmpty(true);
    } else {
        RestartRBtn->SetChecked(true);
        StartUpDnEdt->SetEmpty(false);
        StartUpDnEdt->SetValue(m_numbering.Start);
    }
    m_writing = false;
}

// The base class acts on the button first, so a bad start number is refused afterwards by putting
// the modal result back to 0, which keeps the dialog open.
void TPgnFmtForm::DlgButtonClick(TComponent* sender) {
    TStdDlgForm::DlgButtonClick(sender);
    auto* button = dynamic_cast<TDlgButton*>(sender);
    // Cancel needs no valid number, and neither does a continued numbering. A sender that is not a
    // TDlgButton casts to null and is checked like OK.
    if ((button && button->Kind == kDlgCancel) || !RestartRBtn->Checked())
        return;
    if (!StartUpDnEdt->IsValid()) {
        StartUpDnEdt->ShowValidationError();
        SetModalResult(0);
        return;
    }
    StartUpDnEdt->TakeValueFromText();
    m_numbering.Start = StartUpDnEdt->Value();
}

bool ShowPageNumberFormatDialog(TPageNumbering& numbering) {
    TPgnFmtForm form(numbering);
    if (RunSmallDialog(form) != 1)
        return false;
    const TPageNumbering& result = form.Numbering();
    if ((result.Format & 0xFF) != (numbering.Format & 0xFF) || result.Start != numbering.Start)
        numbering = result;
    return true;
}

bool RunPageNumberFormatCommand(TDoc& doc) {
    const TSection& section = CaretSection(doc);
    // The values are copied out, so the section reference is not needed once the dialog and the
    // edit have run.
    TPageNumbering numbering{section.PageNumberFormat, section.PageNumberStart};
    const TPageNumbering before = numbering;
    if (!ShowPageNumberFormatDialog(numbering))
        return false;
    // OK without a change is reported like a cancel, and no operation is made.
    if (numbering.Format == before.Format && numbering.Start == before.Start)
        return false;
    ExecuteCommand(doc, TPageNumbersArgs{numbering.Format & 0xFF, numbering.Start});
    // The command may end without committing anything, so the answer comes from the document's
    // flag. FmtBtnClick renames its cancel button on the strength of it.
    return doc.Flag(kFlagOperationCommitted);
}

// --- Insert Page Numbers --------------------------------------------------------------

namespace {

constexpr uint8_t kNamePageNumbers = 55;
constexpr int32_t kCmdHeaderFooter = 7200;
constexpr int32_t kCmdSwitchHeaderFooter = 7350;

// The order matters when two slots hold the same handle: the insert command fills a handle once,
// with the alignment of the first slot that applies.
std::vector<int> SlotsOfKind(bool header) {
    if (header)
        return {kSlotEvenHeader, kSlotHeader, kSlotFirstHeader};
    return {kSlotEvenFooter, kSlotFooter, kSlotFirstFooter};
}

// The characters of the paragraph before its end character.
int32_t ContentLength(const TDoc& doc, int32_t par) { return std::max(0, doc.Par(par).CharCount() - 1); }

// An empty paragraph, or one that an ordinary PAGE field fills.
bool ParagraphIsPageNumber(TDoc& doc, int32_t par) {
    const int32_t length = ContentLength(doc, par);
    if (length == 0)
        return true;
    // The field must start at offset 0 and reach the end of the content. With a content length of
    // 3, a range from 0 to 3 passes and one from 0 to 2 does not; a field after the word "Page"
    // fails on its start offset.
    for (const TObjectHandle h : doc.FieldsByStart()) {
        const TField* field = doc.Fields.Get(h);
        TFragment range;
        if (field && field->Kind == kFieldOrdinary && field->Type == kFieldTypePage && MarkRange(doc, h, range) &&
            range.Start.Par == par && range.Start.Offset == 0 &&
            (range.End.Par > par || range.End.Offset >= length))
            return true;
    }
    return false;
}

// Looks at all sections and at all three slots of the kind, even those that SlotAlignment would
// leave alone. A slot without an object or range has no content to protect and is skipped.
bool SlotsHoldOnlyPageNumbers(TDoc& doc, bool header) {
    for (TSection* section : doc.SectionRanges())
        for (int slot : SlotsOfKind(header)) {
            TFragment range;
            const TObjectHandle h = section->Slots[size_t(slot)];
            if (h == kNoObject || !MarkRange(doc, h, range))
                continue;
            for (int32_t p = range.Start.Par; p <= range.End.Par && p < doc.ParCount(); ++p)
                if (!ParagraphIsPageNumber(doc, p))
                    return false;
        }
    return true;
}

// The alignment a slot's page number gets; -1 leaves the slot alone.
int32_t SlotAlignment(const TPageNumPlacement& placement, int slot) {
    const bool even = slot == kSlotEvenHeader || slot == kSlotEvenFooter;
    const bool first = slot == kSlotFirstHeader || slot == kSlotFirstFooter;
    // Inside is the binding edge, which lies right on even pages and left on odd ones: alignment 3
    // gives 2 for an even slot and 0 for the ordinary slot. First-page slots are left alone for 3
    // and 4, and for the other alignments when the first page is to have no number.
    switch (placement.Alignment) {
    case 3: return first ? -1 : even ? 2 : 0; // inside
    case 4: return first ? -1 : even ? 0 : 2; // outside
    default: return first && !placement.FirstPage ? -1 : placement.Alignment;
    }
}

// Empties the slot's paragraphs and puts a PAGE field at its start, with
// the slot's paragraphs aligned.
void PutPageNumber(TDoc& doc, TObjectHandle slot, int32_t alignment) {
    TFragment range;
    if (!MarkRange(doc, slot, range))
        return;
    // Each paragraph keeps its end character, and so the range its marks.
    for (int32_t p = range.End.Par; p >= range.Start.Par; --p)
        if (p < doc.ParCount() && ContentLength(doc, p) > 0)
            DeleteText(doc, nullptr, TTextPos{p, 0, 0, 0}, 0, TTextPos{p, ContentLength(doc, p), 0, 0});
    // Edits can move the slot's marks, so the range is looked up again after the deletion and once
    // more after the field is inserted. If it cannot be found, the work on this slot stops.
    if (!MarkRange(doc, slot, range))
        return;
    // InsertField takes no position, so the caret and the selection are first set to the start of
    // the slot.
    doc.Selection.SetSingle(range.Start.Par, 0, range.Start.Par, 0);
    doc.Caret = TTextPos{range.Start.Par, 0, 0, 0};
    doc.UpdateSelectionFormats();
    InsertField(doc, kFieldTypePage, std::string());
    if (!MarkRange(doc, slot, range))
        return;
    TParFormat format;
    ResetParFormat(format);
    format[kParAlignment] = alignment;
    // Runs from the first to the last paragraph of the slot, so the paragraphs emptied above are
    // aligned along with the one that holds the field.
    const TFragment pars{TTextPos{range.Start.Par, 0, 0, 0}, TTextPos{range.End.Par, 0, 0, 0}};
    FormatParagraphs(doc, nullptr, &pars, format);
}

// Runs the change as one operation "Page Numbers", joined to the one before
// when that one came since `serial`.
void RunPageNumbersStep(TDoc& doc, uint32_t serial, const TTextPos& caret, const TCompoundFragment& selection,
                        const std::function<void()>& change) {
    doc.BeginSensitiveOperation();
    auto op = std::make_unique<TOperation>(doc, kNamePageNumbers);
    BeginOperation(doc, op.get());
    // The begin and end calls must pair up on both paths. When the change throws, the operation
    // and then the sensitive section are closed before the exception goes on, and op is destroyed
    // without being committed.
    try {
        change();
    } catch (...) {
        EndOperation(doc);
        doc.EndSensitiveOperation();
        throw;
    }
    EndOperation(doc);
    doc.Caret = caret;
    // The change may have moved the selection for its own use, as PutPageNumber does.
    doc.Selection.Assign(selection);
    // A change that recorded nothing leaves no entry in the undo list.
    if (!op->IsEmpty()) {
        // If the serial was 7 before the command and is still 7, this operation stands alone. If
        // it has moved on, the last operation in the undo list belongs to the same command, so it
        // takes the common name and this one is joined to it.
        if (LastOperationSerial(doc) != serial && !UndoList(doc).empty()) {
            UndoList(doc).back()->NameIndex = kNamePageNumbers;
            op->JoinedWithPrevious = 1;
        }
        op->Finish();
        doc.RefreshAfterChange();
        CommitOperation(doc, std::move(op));
    }
    doc.EndSensitiveOperation();
}

} // namespace

bool RunInsertPageNumbersCommand(TDoc& doc) {
    TPageNumPlacement placement = StoredPageNumPlacement();
    if (!ShowPageNumbersDialog(placement))
        return false;
    // The choice is remembered as soon as OK is pressed, even when the insertion is refused below.
    StorePageNumPlacement(placement);
    const bool header = placement.Position == 0;
    doc.RebuildSectionRanges();
    // Tested before the settings or slots are edited, because PutPageNumber deletes whatever text
    // a slot holds.
    if (!SlotsHoldOnlyPageNumbers(doc, header)) {
        ShowInfo("This document contains one or more nonempty headers or footers. Page numbers cannot be inserted "
                 "automatically in the existing headers/footers because this might affect the current contents of "
                 "these headers or footers badly.\r\rTo insert a page number, please\r\r a) activate the \"View | "
                 "Header and Footer\" mode,\r b) place the caret within the target header or footer,\r c) use the "
                 "\"Insert Page Number\" button from the \"Header/Footer\" toolbar.");
        return false;
    }
    // Taken before the mode switch, so that an operation made while entering header and footer
    // editing is joined as well.
    const uint32_t serial = LastOperationSerial(doc);
    if (!doc.IsEditingHeaderFooter())
        CommandManager().ExecuteCommand(kCmdHeaderFooter);
    // The switch goes through a command that may not take effect; without the mode there is no
    // edited range to work in.
    if (!doc.IsEditingHeaderFooter())
        return false;
    const TTextPos caret = doc.Caret;
    TCompoundFragment selection;
    selection.Assign(doc.Selection);
    RunPageNumbersStep(doc, serial, caret, selection, [&doc, &placement] {
        TSection& first = doc.SectionOfParagraph(0);
        TPageParams request = first.PageParams;
        // Inside and outside need separate even-page slots, so the setting is turned on for them;
        // other alignments leave it as it was. A different first page, by contrast, follows the
        // choice both ways, because a numbered first page can use the ordinary slot.
        if (placement.Alignment == 3 || placement.Alignment == 4)
            request.DifferentOddEven = 1;
        request.DifferentFirstPage = placement.FirstPage ? 0 : 1;
        ChangePageSettings(doc, request,
                           TFragment{TTextPos{first.FirstPar, 0, 0, 0},
                                     TTextPos{first.LastPar, doc.Par(first.LastPar).CharCount(), 0, 0}});
    });
    // The kind of range edited follows the choice.
    const TSection* section = SectionOfEditedPage(doc);
    if (section) {
        // The edited range counts as a header when its handle is in one of the three header slots
        // of this section, otherwise as a footer. The switch command toggles, so it runs only when
        // the two kinds differ.
        bool editingHeader = false;
        for (int slot : SlotsOfKind(true))
            editingHeader = editingHeader || section->Slots[size_t(slot)] == doc.EditedHeaderFooter;
        if (editingHeader != header)
            CommandManager().ExecuteCommand(kCmdSwitchHeaderFooter);
    }
    RunPageNumbersStep(doc, serial, doc.Caret, selection, [&doc, &placement, header] {
        doc.RebuildSectionRanges();
        std::vector<TObjectHandle> done;
        // A copy of the list, so that a rebuild during the edits cannot invalidate the iterators.
        const std::vector<TSection*> sections = doc.SectionRanges();
        for (auto it = sections.rbegin(); it != sections.rend(); ++it)
            for (int slot : SlotsOfKind(header)) {
                const TObjectHandle h = (*it)->Slots[size_t(slot)];
                const int32_t alignment = SlotAlignment(placement, slot);
                // Slots can share a handle, and filling it twice would wipe the field just
                // inserted. A handle passed over for its alignment is not recorded, so another
                // slot can still fill it.
                if (h == kNoObject || alignment < 0 || std::find(done.begin(), done.end(), h) != done.end())
                    continue;
                done.push_back(h);
                PutPageNumber(doc, h, alignment);
            }
    });
    return true;
}
