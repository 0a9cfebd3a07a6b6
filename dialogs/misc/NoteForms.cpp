/*
 * Runs the footnote and endnote dialog, the conversion dialog and the insertion of a note.
 * RunInsertNoteCommand collects the current section's settings, ShowNotesDialog lets TFootnoteFrm
 * edit copies of them and writes them back unless cancelled, and the command then applies the
 * settings and, for Insert, adds the note in the same undo step. In the form one set of controls
 * serves both kinds of note: m_kind says whose settings are shown, ControlChange stores the
 * controls and RefreshControls fills them. m_guard keeps changes made by the code from being taken
 * for the user's.
 */
#include "dialogs/misc/NoteForms.h"

#include "dialogs/formatting/FontFormatForm.h"
#include "dialogs/formatting/InsertSymbolFrm.h"
#include "dialogs/misc/FormPlacing.h"
#include "document/Document.h"
#include "document/Fields.h"
#include "editing/EditOperations.h"
#include "editing/OperationEntry.h"
#include "editing/Operations.h"
#include "foundation/dialogs/StrEdit.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/text/NumberText.h"

#include <algorithm>

namespace {

using namespace platform;
using namespace form_placing;

constexpr int32_t kHelpNotes = 37600;
constexpr int32_t kHelpNoteMarkFont = 14000;
constexpr int32_t kMaxNoteStart = 16383;

// The codes the start edit can show; any other is shown as note symbols.
int32_t EditStyleOf(int32_t code) { return code >= 0 && code <= 4 ? code : kEditNoteSymbols; }

TFontSpec Arial(const TFontSpec& base) {
    TFontSpec font = base;
    font.Name = "Arial";
    return font;
}

// Selects by the stored code rather than by position or text. A code that is not in the list
// clears the selection, and ControlChange takes an index of -1 as "leave the stored value alone".
void SelectData(TComboBox& box, intptr_t data) {
    for (int i = 0; i < box.ItemCount(); ++i)
        if (box.ItemData(i) == data) {
            box.SetItemIndex(i);
            return;
        }
    box.SetItemIndex(-1);
}

bool HasNotes(TDoc& doc, int story) { return !NotesOfStory(doc, story).empty(); }

} // namespace

// The "Apply changes to" choice, kept while the program runs. The reference lets ShowNotesDialog
// write it and RunInsertNoteCommand read it.
uint8_t& NotesApplyTo() {
    static uint8_t choice = kApplyNone;
    return choice;
}

// Footnotes and endnotes are the same kind of field; what tells them apart is the story in which
// the note's start paragraph lies. The result follows the order of FieldsByStart, and a handle
// without a field is skipped.
std::vector<TObjectHandle> NotesOfStory(TDoc& doc, int story) {
    std::vector<TObjectHandle> notes;
    for (TObjectHandle h : doc.FieldsByStart()) {
        const TField* f = doc.Fields.Get(h);
        if (f && f->Kind == kFieldNote && doc.StoryOfParagraph(f->StartPar) == story)
            notes.push_back(h);
    }
    return notes;
}

// Works on copies of the settings and formats, so a cancelled dialog has nothing to restore. Any
// story other than 2 counts as footnotes. In the reduced form the conversion, custom mark, symbol
// and "apply to" controls exist but are hidden, so code that touches them needs no null test.
TFootnoteFrm::TFootnoteFrm(TDoc& doc, const TNoteSettings& footnotes, const TNoteSettings& endnotes, bool reduced,
                           const TInsertNote_Options& options, const std::array<TCharFormat, 2>& referenceFormats,
                           uint8_t applyTo)
    : TStdDlgForm(nullptr, 340, 330), m_doc(doc), m_footnotes(footnotes), m_endnotes(endnotes), m_reduced(reduced),
      m_refFormats(referenceFormats), m_kind(options.Story == 2 ? 2 : 1) {
    SetCaption("Footnote & Endnote");
    SetHelpContext(kHelpNotes);
    // Insert, Apply, Cancel; the section panel's form keeps Apply as its OK.
    ButtonRow->ButtonIndexes = reduced ? " 10" : "021";
    ButtonRow->CreateButtons();
    // The buttons are looked up by kind after they have been created, and each pointer is tested,
    // because the two layouts do not hold the same set.
    if (TDlgButton* insert = ButtonRow->ButtonsByKind[kDlgOK])
        insert->SetCaption("&Insert");
    if (TDlgButton* apply = ButtonRow->ButtonsByKind[kDlgApply]) {
        apply->SetCaption(reduced ? "OK" : "&Apply");
        apply->SetDefault(reduced);
    }

    AddLabel(this, "Location", 8, 8, 200);
    FootnoteRBtn = Place(new TRadioButton(this), this, 8, 28, 100, 20);
    FootnoteRBtn->SetText("&Footnotes:");
    FtnLocCmbBx = Place(new TComboBox(this, TComboStyle::DropDownList), this, 110, 26, 220, 22);
    FtnLocCmbBx->AddItem(u"Bottom of page", kNotesBottomOfPage);
    FtnLocCmbBx->AddItem(u"Below text", kNotesBeneathText);
    EndnoteRBtn = Place(new TRadioButton(this), this, 8, 56, 100, 20);
    EndnoteRBtn->SetText("&Endnotes:");
    EndLocCmbBx = Place(new TComboBox(this, TComboStyle::DropDownList), this, 110, 54, 220, 22);
    EndLocCmbBx->AddItem(u"End of section", kNotesEndOfSection);
    EndLocCmbBx->AddItem(u"End of document", kNotesEndOfDocument);
    ConvertBtn = Place(new TButton(this), this, 250, 82, 80, 24);
    ConvertBtn->SetCaption("Con&vert...");

    AddLabel(this, "Format", 8, 114, 200);
    AddLabel(this, "Number f&ormat:", 8, 136, 100);
    NumFmtCmbBx = Place(new TComboBox(this, TComboStyle::DropDownList), this, 110, 134, 220, 22);
    NumFmtCmbBx->SetFont(Arial(NumFmtCmbBx->Font()));
    // Each format is shown by its first seven numbers, so plain digits read "1, 2, 3, 4, 5, 6, 7,
    // ...". The code travels as item data, which is what SelectData and ControlChange use.
    for (int32_t code : kNoteNumberFormats) {
        std::string text;
        for (int32_t n = 1; n <= 7; ++n)
            text += FormatNumberByCode(n, code) + ", ";
        NumFmtCmbBx->AddItem(Wide(text + "..."), code);
    }
    AddLabel(this, "Custom mark:", 8, 164, 100);
    CustomMarkEdt = Place(new TEdit(this), this, 110, 162, 70, 22);
    CustomMarkEdt->SetWideText(options.CustomMark);
    // The edit's normal font is saved here, since choosing a symbol replaces it and
    // CustomMarkTyped has to bring it back.
    m_markFont = CustomMarkEdt->Font();
    SymbolBtn = Place(new TButton(this), this, 186, 162, 68, 24);
    SymbolBtn->SetCaption("&Symbol...");
    FontBtn = Place(new TButton(this), this, 260, 162, 70, 24);
    FontBtn->SetCaption("F&ont...");
    AddLabel(this, "S&tart at:", 8, 194, 100);
    StartUpDnEdt = Place(new TUpDownEdit(this), this, 110, 192, 80, 22);
    StartUpDnEdt->SetFont(Arial(StartUpDnEdt->Font()));
    StartUpDnEdt->SetNrOfDigitsAfterSeparator(0);
    StartUpDnEdt->Min = 1;
    StartUpDnEdt->Max = kMaxNoteStart;
    StartUpDnEdt->Increment = 1;
    StartUpDnEdt->AttachUpDown();
    AddLabel(this, "&Numbering:", 8, 222, 100);
    NumberingCmbBx = Place(new TComboBox(this, TComboStyle::DropDownList), this, 110, 220, 220, 22);
    AddLabel(this, "Appl&y changes to:", 8, 256, 100);
    ApplyToCmbBx = Place(new TComboBox(this, TComboStyle::DropDownList), this, 110, 254, 220, 22);

    if (reduced) {
        ConvertBtn->SetVisible(false);
        CustomMarkEdt->SetVisible(false);
        SymbolBtn->SetVisible(false);
        ApplyToCmbBx->SetVisible(false);
    } else {
        uint8_t choice = applyTo;
        FillApplyToChoices(doc, kApplyNoteSettings, m_choices, choice);
        uint8_t wanted = applyTo;
        // Note settings belong to whole sections, so the two choices that can cut a section become
        // "selected sections" where that is offered, else the whole document.
        if (wanted == kApplyThisPointForward || wanted == kApplySelectedText)
            wanted = std::find(m_choices.begin(), m_choices.end(), kApplySelectedSections) != m_choices.end()
                         ? kApplySelectedSections
                         : kApplyWholeDocument;
        // If the wanted choice is not on offer, the first item stays selected.
        int selected = 0;
        for (size_t i = 0; i < m_choices.size(); ++i) {
            ApplyToCmbBx->AddItem(Wide(ApplyToText(m_choices[i])), m_choices[i]);
            if (m_choices[i] == wanted)
                selected = int(i);
        }
        ApplyToCmbBx->SetItemIndex(m_choices.empty() ? -1 : selected);
        // With the selection outside the main text, inserting a note and its custom mark are
        // switched off, while Apply stays usable for the settings.
        if (doc.SelectionStory() != kStoryMain) {
            CustomMarkEdt->SetEnabled(false);
            SymbolBtn->SetEnabled(false);
            if (TDlgButton* insert = ButtonRow->ButtonsByKind[kDlgOK])
                insert->SetEnabled(false);
        }
        ConvertBtn->SetEnabled(HasNotes(doc, kStoryFootnotes) || HasNotes(doc, kStoryEndnotes));
    }
    (m_kind == 2 ? EndnoteRBtn : FootnoteRBtn)->SetChecked(true);
    // The controls are filled before the handlers are attached, so the first fill cannot be
    // mistaken for input.
    RefreshControls();

    auto change = [this](TComponent* s) { ControlChange(s); };
    for (TRadioButton* b : {FootnoteRBtn, EndnoteRBtn})
        b->OnClick = change;
    for (TComboBox* b : {FtnLocCmbBx, EndLocCmbBx, NumFmtCmbBx, NumberingCmbBx})
        b->OnChange = change;
    StartUpDnEdt->OnValueChanged = change;
    ConvertBtn->OnClick = [this](TComponent* s) { ConvertBtnClick(s); };
    SymbolBtn->OnClick = [this](TComponent*) { SymbolBtnClick(); };
    FontBtn->OnClick = [this](TComponent*) { FontBtnClick(); };
    CustomMarkEdt->OnChange = [this](TComponent*) { CustomMarkTyped(); };
    // A double click on either kind acts as Insert, but only if that button exists, is showing and
    // is enabled, so it cannot get round the restriction to the main text.
    auto insertOnDouble = [this](TComponent*) {
        TDlgButton* insert = ButtonRow->ButtonsByKind[kDlgOK];
        if (insert && insert->Showing() && insert->Enabled())
            insert->Click();
    };
    FootnoteRBtn->OnDblClick = insertOnDouble;
    EndnoteRBtn->OnDblClick = insertOnDouble;
}

void TFootnoteFrm::RefreshControls() {
    m_guard = true;
    SelectData(*FtnLocCmbBx, m_footnotes.Position);
    SelectData(*EndLocCmbBx, m_endnotes.Position);
    FtnLocCmbBx->SetEnabled(m_kind == 1);
    EndLocCmbBx->SetEnabled(m_kind == 2);
    const TNoteSettings& s = Current();
    SelectData(*NumFmtCmbBx, s.NumberFormat);
    const int32_t style = EditStyleOf(s.NumberFormat);
    // The start edit is rewritten only if its style, value or validity calls for it. Otherwise
    // every digit typed would come back through ControlChange and have its text replaced under the
    // user's hands.
    if (StartUpDnEdt->NumberStyle != style || StartUpDnEdt->Value() != s.StartNumber || !StartUpDnEdt->IsValid()) {
        StartUpDnEdt->NumberStyle = style;
        StartUpDnEdt->SetValue(s.StartNumber);
        StartUpDnEdt->UpdateText();
    }
    NumberingCmbBx->ClearItems();
    NumberingCmbBx->AddItem(u"Continuous", 0);
    // Endnotes are not offered a restart on each page, so the list is rebuilt whenever the kind
    // may have changed. A stored value of 2 then selects nothing for endnotes and stays stored.
    NumberingCmbBx->AddItem(u"Restart each section", 1);
    if (m_kind == 1)
        NumberingCmbBx->AddItem(u"Restart each page", 2);
    SelectData(*NumberingCmbBx, s.Restart);
    m_guard = false;
}

void TFootnoteFrm::ControlChange(TComponent* sender) {
    if (m_guard)
        return;
    // Held while values are taken over, so that a change raised by TakeValueFromText returns at
    // once instead of entering here again.
    m_guard = true;
    if (sender == FtnLocCmbBx && FtnLocCmbBx->ItemIndex() >= 0)
        m_footnotes.Position = int32_t(FtnLocCmbBx->ItemData(FtnLocCmbBx->ItemIndex()));
    if (sender == EndLocCmbBx && EndLocCmbBx->ItemIndex() >= 0)
        m_endnotes.Position = int32_t(EndLocCmbBx->ItemData(EndLocCmbBx->ItemIndex()));
    // The format, start and numbering belong to the kind shown before the change.
    TNoteSettings& s = Current();
    if (NumFmtCmbBx->ItemIndex() >= 0)
        s.NumberFormat = int32_t(NumFmtCmbBx->ItemData(NumFmtCmbBx->ItemIndex()));
    // A half-typed or empty number is no error yet: the last valid start stays stored, and the
    // edit is not refreshed, so the user can finish typing. DlgButtonClick does the final check.
    if (!StartUpDnEdt->IsValid()) {
        m_guard = false;
        return;
    }
    StartUpDnEdt->TakeValueFromText();
    s.StartNumber = StartUpDnEdt->Value();
    if (NumberingCmbBx->ItemIndex() >= 0)
        s.Restart = uint8_t(NumberingCmbBx->ItemData(NumberingCmbBx->ItemIndex()));
    // Switched only after the values are stored. If footnotes start at 3 and the user clicks
    // Endnotes, the 3 goes into the footnote settings first, and RefreshControls then shows the
    // endnotes' own start.
    m_kind = EndnoteRBtn->Checked() ? 2 : 1;
    m_guard = false;
    RefreshControls();
}

void TFootnoteFrm::SymbolBtnClick() {
    TInternalOptions& o = Options().Internal;
    std::string font = o.Ftn_CustomMarkFont;
    const int32_t code = ChooseSymbol(font, o.Ftn_CustMarkSymb, nullptr, 1);
    // The mark is stored as one char16_t, so codes above 0xFFFF do not fit, and codes below 32 are
    // control characters. Either leaves the mark and the remembered symbol as they were.
    if (code < 32 || code > 0xFFFF)
        return;
    o.Ftn_CustomMarkFont = font;
    o.Ftn_CustMarkSymb = code;
    // Without the guard, setting the text would reach CustomMarkTyped, which resets the font if a
    // symbol had been chosen before.
    m_guard = true;
    TFontSpec shown = m_markFont;
    shown.Name = font;
    CustomMarkEdt->SetFont(shown);
    CustomMarkEdt->SetWideText(std::u16string(1, char16_t(code)));
    m_guard = false;
    m_symbolChosen = true;
}

// The current kind's reference format, previewed on the start number as
// the edit shows it.
void TFootnoteFrm::FontBtnClick() {
    // Index 0 holds the footnote format and index 1 the endnote format, the same order in which
    // RunInsertNoteCommand fills the array.
    TCharFormat& format = m_refFormats[m_kind == 2 ? 1 : 0];
    FontPreviewText() = StartUpDnEdt->WideText();
    try {
        ShowFontFormatDialog(format, kFontDlgUndefinedAllowed, kHelpNoteMarkFont);
    } catch (...) {
        // The preview text is shared with other uses of the font dialog, so it is cleared on the
        // way out even when an exception passes through.
        FontPreviewText().clear();
        throw;
    }
    FontPreviewText().clear();
}

// Typing makes the mark plain text again.
void TFootnoteFrm::CustomMarkTyped() {
    if (m_guard || !m_symbolChosen)
        return;
    m_symbolChosen = false;
    CustomMarkEdt->SetFont(m_markFont);
}

void TFootnoteFrm::ConvertBtnClick(TComponent*) {
    if (!ShowConvertNotesDialog(m_doc))
        return;
    // The conversion is already done in the document and Cancel does not take it back, so the
    // button now reads "Close". The notes are counted anew for the Convert button.
    if (TDlgButton* cancel = ButtonRow->ButtonsByKind[kDlgCancel])
        cancel->SetCaption("Close");
    ConvertBtn->SetEnabled(HasNotes(m_doc, kStoryFootnotes) || HasNotes(m_doc, kStoryEndnotes));
}

void TFootnoteFrm::DlgButtonClick(TComponent* sender) {
    TStdDlgForm::DlgButtonClick(sender);
    auto* button = dynamic_cast<TDlgButton*>(sender);
    // A sender that is not a dialog button, such as a control passed on by the base form, must not
    // close the dialog.
    if (!button) {
        SetModalResult(0);
        return;
    }
    if (button->Kind == kDlgCancel) {
        m_result = kNotesCancelled;
        return;
    }
    if (!StartUpDnEdt->IsValid()) {
        StartUpDnEdt->ShowValidationError();
        SetModalResult(0);
        return;
    }
    // Takes the number from the text once more, so that what is returned matches what the edit
    // shows at the moment of the click.
    StartUpDnEdt->TakeValueFromText();
    Current().StartNumber = StartUpDnEdt->Value();
    // Only the OK kind inserts. In the reduced form the button captioned "OK" is the Apply button,
    // so it yields kNotesApply.
    m_result = button->Kind == kDlgOK ? kNotesInsert : kNotesApply;
}

uint8_t TFootnoteFrm::ApplyTo() const {
    const int index = ApplyToCmbBx->ItemIndex();
    return index >= 0 ? uint8_t(ApplyToCmbBx->ItemData(index)) : uint8_t(kApplyWholeDocument);
}

std::u16string TFootnoteFrm::CustomMark() const { return CustomMarkEdt->WideText(); }

// The reference parameters are written only when the dialog was not cancelled. In the reduced form
// the custom mark and applyTo keep the caller's values, since their controls are hidden.
uint8_t ShowNotesDialog(TDoc& doc, TNoteSettings& footnotes, TNoteSettings& endnotes, bool reduced,
                        TInsertNote_Options& options, std::array<TCharFormat, 2>& referenceFormats, uint8_t& applyTo) {
    TFootnoteFrm form(doc, footnotes, endnotes, reduced, options, referenceFormats, applyTo);
    RunSmallDialog(form);
    const uint8_t result = form.Result();
    if (result == kNotesCancelled)
        return result;
    footnotes = form.Settings(1);
    endnotes = form.Settings(2);
    referenceFormats = form.ReferenceFormats();
    options.Story = form.Kind();
    if (!reduced) {
        options.CustomMark = form.CustomMark();
        // Cleared first, so that a typed mark carries no symbol font. A chosen symbol takes the
        // font that SymbolBtnClick put into the options, not one kept in the form.
        options.SymbolFont.clear();
        options.Language = 0;
        if (form.SymbolChosen()) {
            options.SymbolFont = Options().Internal.Ftn_CustomMarkFont;
            options.Language = Options().Internal.Ftn_CustomMarkLang;
        }
        applyTo = form.ApplyTo();
        NotesApplyTo() = applyTo;
    }
    return result;
}

void RunInsertNoteCommand(TDoc& doc) {
    // The section lookup below depends on current section ranges, so they are rebuilt first.
    doc.RebuildSectionRanges();
    // A caret inside a note lies past the main text and has no section of its own here. With 40 as
    // the last main paragraph, a caret in paragraph 43 uses the section of paragraph 40.
    const int32_t par = std::min(doc.HasSelection() ? doc.Selection.First().Start.Par : doc.Caret.Par,
                                 doc.StoryLastParagraph(kStoryMain));
    const TSection& section = doc.SectionOfParagraph(std::max(par, 0));
    TSectionSettings settings;
    settings.Footnotes = section.Footnotes;
    settings.Endnotes = section.Endnotes;
    TInsertNote_Options options;
    options.Story = Options().Internal.NoteKind == 2 ? 2 : 1;
    std::array<TCharFormat, 2> formats{doc.FootnoteRefFormat, doc.EndnoteRefFormat};
    uint8_t applyTo = NotesApplyTo();
    const uint8_t result =
        ShowNotesDialog(doc, settings.Footnotes, settings.Endnotes, false, options, formats, applyTo);
    if (result == kNotesCancelled)
        return;
    settings.NoteRefFormats = formats;
    // The kind is remembered for Apply as well as Insert, and the next dialog opens with it.
    Options().Internal.NoteKind = options.Story;
    const bool changed = ApplySectionFormatting(doc, applyTo, nullptr, settings, kApplyNoteSettings);
    if (result != kNotesInsert)
        return;
    // Read after the settings were applied, so a different serial later can only come from the
    // note. If the insertion adds nothing, the settings remain a step of their own.
    const uint32_t before = LastOperationSerial(doc);
    ExecuteCommand(doc, TInsertNoteArgs{&options});
    // The settings change and the note are undone together.
    if (changed && doc.Flag(kFlagOperationCommitted) && LastOperationSerial(doc) != before)
        UndoList(doc).back()->JoinedWithPrevious = 1;
}

TConvertNotesForm::TConvertNotesForm(TDoc& doc) : TStdDlgForm(nullptr, 300, 120), m_doc(doc) {
    SetCaption("Convert Notes");
    ToEndnotesRBtn = Place(new TRadioButton(this), this, 8, 10, 284, 20);
    ToEndnotesRBtn->SetText("Convert all &footnotes to endnotes");
    ToFootnotesRBtn = Place(new TRadioButton(this), this, 8, 36, 284, 20);
    ToFootnotesRBtn->SetText("Convert all &endnotes to footnotes");
    SwapRBtn = Place(new TRadioButton(this), this, 8, 62, 284, 20);
    SwapRBtn->SetText("&Swap footnotes and endnotes");
    const bool footnotes = HasNotes(doc, kStoryFootnotes), endnotes = HasNotes(doc, kStoryEndnotes);
    ToEndnotesRBtn->SetEnabled(footnotes);
    ToFootnotesRBtn->SetEnabled(endnotes);
    SwapRBtn->SetEnabled(footnotes && endnotes);
    // Preselects a direction that has notes, footnotes first. With no notes at all nothing is
    // checked, and the list of notes to convert stays empty.
    if (footnotes)
        ToEndnotesRBtn->SetChecked(true);
    else if (endnotes)
        ToFootnotesRBtn->SetChecked(true);
}

// The command gets only handles and no direction, so the choice is expressed by which notes are
// listed. Swap meets both conditions and lists the footnotes followed by the endnotes.
std::vector<TObjectHandle> TConvertNotesForm::NotesToConvert() const {
    std::vector<TObjectHandle> notes;
    if (ToEndnotesRBtn->Checked() || SwapRBtn->Checked())
        notes = NotesOfStory(m_doc, kStoryFootnotes);
    if (ToFootnotesRBtn->Checked() || SwapRBtn->Checked()) {
        const std::vector<TObjectHandle> more = NotesOfStory(m_doc, kStoryEndnotes);
        notes.insert(notes.end(), more.begin(), more.end());
    }
    return notes;
}

bool ShowConvertNotesDialog(TDoc& doc) {
    TConvertNotesForm form(doc);
    if (RunSmallDialog(form) != 1)
        return false;
    const std::vector<TObjectHandle> notes = form.NotesToConvert();
    if (notes.empty())
        return false;
    // The arguments hold a pointer to this vector, so it must live until ExecuteCommand has
    // returned.
    const std::vector<uint32_t> handles(notes.begin(), notes.end());
    ExecuteCommand(doc, TConvertNotesArgs{&handles});
    // True only if the command changed the document, which is what ConvertBtnClick needs to know
    // before it renames Cancel.
    return doc.Flag(kFlagOperationCommitted);
}
