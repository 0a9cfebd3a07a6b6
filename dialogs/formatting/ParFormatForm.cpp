/*
 * Runs the modal paragraph format dialog over an array of paragraph slots, in which kUndefinedAttr
 * marks a slot without a value. Changes in most controls pass through the form manager's two
 * callbacks: one reads the sending control into its slots, the other writes the slots back to the
 * controls. The first-line controls and the line-spacing box have handlers of their own, since one
 * choice there can change several slots or the unit of an edit. While slots are being written out,
 * m_writing is set and the change handlers return at once. The caller's format is replaced when
 * the dialog closes with result 1.
 */
#include "dialogs/formatting/ParFormatForm.h"

#include "commands/CommandManager.h"
#include "commands/CommandShellServices.h"
#include "document/Document.h"
#include "document/PaperSizes.h"
#include "editing/EditOperations.h"
#include "editing/OperationEntry.h"
#include "foundation/dialogs/StrEdit.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

using namespace platform;

// Twips, half an inch; used for an indent as well as an outdent when the "at" edit holds no usable
// number.
constexpr int32_t kDefaultOutdent = 720;
constexpr int32_t kAutoSpaceHundredths = -100; // -1 pt, stored as automatic spacing
// Hundredths of a line, so 3.00. It equals the 720 that choosing "Multiple" stores: 720 * 100 /
// 240 = 300.
constexpr int32_t kLinesModeStart = 300;

// The line-spacing choices in the box's order.
enum TLineSpacingEntry : int { kSingle, kOneAndHalf, kDouble, kAtLeast, kExactly, kMultiple };

// The numbers are item indexes of FICmbBx, so this order and the order in which the constructor
// adds the items must stay the same.
enum TFirstLineEntry : int { kFirstNone, kFirstIndent, kFirstOutdent };

// Returns the control it was given, so that creating, placing and keeping the pointer fit in one
// expression. The parent is set before the bounds, which are coordinates within that parent.
template <class T>
T* Place(T* control, TWinControl* parent, int left, int top, int width, int height) {
    control->SetParent(parent);
    control->SetBounds(left, top, width, height);
    return control;
}

void AddLabel(TComponent* owner, TWinControl* parent, const std::string& caption, int left, int top, int width = 100) {
    auto* label = Place(new TLabel(owner), parent, left, top, width, 16);
    label->SetCaption(caption);
}

TCheckBox* AddCheck(TComponent* owner, TWinControl* parent, const std::string& caption, int left, int top,
                    int width = 300) {
    auto* box = Place(new TCheckBox(owner), parent, left, top, width, 20);
    box->SetText(caption);
    return box;
}

std::string Lower(std::string text) {
    // std::tolower is undefined for negative values other than EOF, which a plain char above 127
    // can have, hence the cast to uint8_t.
    for (char& c : text)
        c = char(std::tolower(uint8_t(c)));
    return text;
}

// "Auto" (any case) is the automatic spacing.
bool ParseSpacing(const std::string& text, int32_t& value) {
    std::string trimmed = text;
    // Text made of spaces alone ends up empty: the first search returns npos and everything is
    // erased, the second returns npos, whose + 1 wraps to 0. The result is then false and `value`
    // stays untouched, as for any other text than "auto".
    trimmed.erase(0, trimmed.find_first_not_of(' '));
    trimmed.erase(trimmed.find_last_not_of(' ') + 1);
    if (Lower(trimmed) != "auto")
        return false;
    value = kAutoSpaceHundredths;
    return true;
}

// Space in twips from an edit's hundredths of a point; the bit below 0 pt
// is the automatic spacing.
int32_t SpaceFromEdit(int32_t hundredths) {
    // A value such as -0.50 pt lies between the automatic marker and zero and is pulled down to
    // the marker. Zero, positive values and the marker itself go through unchanged.
    const int32_t twips = HundredthPtToTwips(hundredths);
    return twips < 0 && twips > kAutoParSpace ? kAutoParSpace : twips;
}

} // namespace

// The controls are built and given their ranges first, then filled from the slots, and their
// change handlers are connected last, so the first fill cannot be taken for user input. Without
// kParDlgUndefinedAllowed the check boxes get no grayed state and the other controls no menu for
// the undefined state.
TParFormatForm::TParFormatForm(const TParFormat& format, const TPageParams& page, uint8_t flags, int32_t helpContext)
    : TStdDlgForm(nullptr, 420, 330), m_format(format), m_page(page), m_flags(flags) {
    SetCaption("Paragraph Format");
    SetHelpContext(helpContext);
    const bool undefinedAllowed = flags & kParDlgUndefinedAllowed;

    PageControl = Place(new TPageControl(this), this, 8, 8, 404, 270);
    // The doubled ampersand shows as one; a single one would mark the next character as the
    // shortcut key.
    auto* indents = new TTabSheet(this, PageControl, "  Indents && Intervals  ");
    auto* breaks = new TTabSheet(this, PageControl, "  Line && Page Breaks  ");

    AddLabel(this, indents, "&Alignment:", 8, 12);
    AlignCmbBx = Place(new TComboBox(this, TComboStyle::DropDownList), indents, 100, 10, 110, 22);
    // The item index goes into kParAlignment as it is, from 0 for "Left" to 3 for "Justified", so
    // the order of these names is part of the stored format.
    for (const char16_t* name : {u"Left", u"Centered", u"Right", u"Justified"})
        AlignCmbBx->AddItem(name);
    AddLabel(this, indents, "&Outline level:", 220, 12, 80);
    OutlineLvlCmbBx = Place(new TComboBox(this, TComboStyle::DropDownList), indents, 300, 10, 90, 22);
    OutlineLvlCmbBx->AddItem(u"Body text", kBodyTextLevel);
    for (int level = 1; level <= 9; ++level) {
        // The item data holds the stored level, one less than the number shown: "Level 1" stores 0
        // and "Level 9" stores 8. The text is plain ASCII, so widening it byte by byte is enough.
        const std::string text = "Level " + std::to_string(level);
        OutlineLvlCmbBx->AddItem(std::u16string(text.begin(), text.end()), level - 1);
    }

    AddLabel(this, indents, "&Left:", 8, 48);
    LIUpDnEdt = Place(new TUpDownEdit(this), indents, 100, 46, 90, 22);
    AddLabel(this, indents, "&Right:", 8, 76);
    RIUpDnEdt = Place(new TUpDownEdit(this), indents, 100, 74, 90, 22);
    AddLabel(this, indents, "&First line:", 220, 48, 80);
    FICmbBx = Place(new TComboBox(this, TComboStyle::DropDownList), indents, 300, 46, 90, 22);
    for (const char16_t* name : {u"(none)", u"Indent", u"Outdent"})
        FICmbBx->AddItem(name);
    AddLabel(this, indents, "a&t:", 220, 76, 80);
    FIUpDnEdt = Place(new TUpDownEdit(this), indents, 300, 74, 80, 22);

    AddLabel(this, indents, "&Before:", 8, 120);
    SpaceBeforeUpDnEdt = Place(new TUpDownEdit(this), indents, 100, 118, 90, 22);
    AddLabel(this, indents, "Aft&er:", 8, 148);
    SpaceAfterUpDnEdt = Place(new TUpDownEdit(this), indents, 100, 146, 90, 22);
    AddLabel(this, indents, "Line &spacing:", 220, 120, 80);
    LineSpacingCmbBx = Place(new TComboBox(this, TComboStyle::DropDownList), indents, 300, 118, 90, 22);
    for (const char16_t* name : {u"Single", u"1.5 lines", u"Double", u"At least", u"Exactly", u"Multiple"})
        LineSpacingCmbBx->AddItem(name);
    LineSpacingValUpDnEdt = Place(new TUpDownEdit(this), indents, 300, 146, 80, 22);
    ContextSpaceChkBx =
        AddCheck(this, indents, "Don't add space between paragraphs of the same st&yle", 8, 186, 380);

    KeepWithNextChkBx = AddCheck(this, breaks, "Keep with ne&xt", 8, 12);
    KeepIntactChkBx = AddCheck(this, breaks, "&Keep lines together", 8, 36);
    PageBreakChkBx = AddCheck(this, breaks, "&Page break before", 8, 60);
    WidowOrphanChkBx = AddCheck(this, breaks, "&Widow/Orphan control", 8, 84);
    DontHyphChkBx = AddCheck(this, breaks, "&Don't hyphenate", 8, 108);

    CopyFrmtBtn = Place(new TButton(this), this, 8, 292, 60, 24);
    CopyFrmtBtn->SetCaption("Cop&y");
    CopyFrmtBtn->OnClick = [this](TComponent* s) { CopyFrmtBtnClick(s); };
    PasteFrmtBtn = Place(new TButton(this), this, 72, 292, 60, 24);
    PasteFrmtBtn->SetCaption("P&aste");
    PasteFrmtBtn->OnClick = [this](TComponent* s) { PasteFrmtBtnClick(s); };
    DefBtn = Place(new TButton(this), this, 136, 292, 80, 24);
    DefBtn->SetCaption("&Default...");
    DefBtn->OnClick = [this](TComponent* s) { DefBtnClick(s); };

    // Indents in the user's unit, spacing in points, both in hundredths.
    const int32_t textWidth = TwipsToMeasureUnit(m_page.TextWidth);
    for (TUpDownEdit* edit : {LIUpDnEdt, RIUpDnEdt, FIUpDnEdt}) {
        edit->SetNrOfDigitsAfterSeparator(2);
        edit->SetTailString(MeasureUnitSuffix());
        // Left and right indents may be negative and reach into the margins. The first-line edit
        // holds a size without a sign; the direction is in FICmbBx.
        edit->Min = edit == FIUpDnEdt ? 0 : -textWidth;
        edit->Max = textWidth;
    }
    for (TUpDownEdit* edit : {SpaceBeforeUpDnEdt, SpaceAfterUpDnEdt}) {
        edit->SetNrOfDigitsAfterSeparator(2);
        edit->SetTailString(" pt");
        // The lowest value is the one that stands for "Auto", so automatic spacing lies inside the
        // range.
        edit->Min = kAutoSpaceHundredths;
        edit->Max = TwipsToHundredthPt(m_page.PageHeight);
        edit->Increment = 100;
        edit->ParseText = ParseSpacing;
    }
    LineSpacingValUpDnEdt->SetNrOfDigitsAfterSeparator(2);
    // Unit and range are set before the value, as the range depends on the mode: 3.00 lies within
    // the 0.10 to 20.00 of the lines mode.
    SetLinesMode(true);
    LineSpacingValUpDnEdt->SetValue(kLinesModeStart);

    for (TCheckBox* box : {ContextSpaceChkBx, KeepWithNextChkBx, KeepIntactChkBx, PageBreakChkBx, WidowOrphanChkBx,
                           DontHyphChkBx})
        box->SetAllowGrayed(undefinedAllowed);

    DlgFormManager = new TDlgFormManager(this);
    // The first-line edit is on the manager's list like the others, although its changes go to
    // FIChanged and not through ControlChange.
    for (TUpDownEdit* edit : {LIUpDnEdt, RIUpDnEdt, FIUpDnEdt, SpaceBeforeUpDnEdt, SpaceAfterUpDnEdt,
                              LineSpacingValUpDnEdt})
        DlgFormManager->AddEdit(edit);
    DlgFormManager->OnGetDataFromControls = [this](TComponent* s) { DlgFormManagerGetDataFromControls(s); };
    DlgFormManager->OnSetDataToControls = [this](TComponent* s) { DlgFormManagerSetDataToControls(s); };
    // The arrows sit beside their edits once these are placed.
    for (TComponent* component : Components())
        if (auto* edit = dynamic_cast<TUpDownEdit*>(component))
            edit->AttachUpDown();

    // Values outside the ranges are shown as they are.
    for (TValidationEdit* edit : DlgFormManager->Edits())
        edit->RangeCheck = false;
    RewriteAll();
    for (TValidationEdit* edit : DlgFormManager->Edits())
        edit->RangeCheck = true;
    // FICmbBxChange, FIChanged and LineSpacingCmbBxChange do nothing until this is set.
    DlgFormManager->Active = true;

    auto change = [this](TComponent* sender) { ControlChange(sender); };
    for (TComboBox* box : {AlignCmbBx, OutlineLvlCmbBx})
        box->OnChange = change;
    FICmbBx->OnChange = [this](TComponent* s) { FICmbBxChange(s); };
    LineSpacingCmbBx->OnChange = [this](TComponent* s) { LineSpacingCmbBxChange(s); };
    FIUpDnEdt->OnValueChanged = [this](TComponent* s) { FIChanged(s); };
    for (TUpDownEdit* edit : {LIUpDnEdt, RIUpDnEdt, SpaceBeforeUpDnEdt, SpaceAfterUpDnEdt, LineSpacingValUpDnEdt})
        edit->OnValueChanged = change;
    for (TCheckBox* box : {ContextSpaceChkBx, KeepWithNextChkBx, KeepIntactChkBx, PageBreakChkBx, WidowOrphanChkBx,
                           DontHyphChkBx})
        box->OnClick = change;
    // Each of these controls can make its slot undefined from its menu.
    if (undefinedAllowed) {
        // The check boxes are not attached, because they have the grayed state for an undefined
        // slot.
        m_undefinedMenu =
            std::make_unique<TUndefinedStateMenu>([this](TComponent* s) { SetUndefValMenuItemClick(s); });
        for (TControl* c : std::initializer_list<TControl*>{
                 AlignCmbBx, OutlineLvlCmbBx, LIUpDnEdt, RIUpDnEdt, FICmbBx, FIUpDnEdt, SpaceBeforeUpDnEdt,
                 SpaceAfterUpDnEdt, LineSpacingCmbBx, LineSpacingValUpDnEdt})
            m_undefinedMenu->Attach(*c);
    }
}

// With an outdent the left slot holds the indent of the lines after the first, while the edit
// shows where the first line starts. A left of 1080 with a first of -720 shows as 360; with a
// first of 0, 720 or undefined it shows as 1080.
int32_t TParFormatForm::ShownLeft() const {
    const int32_t left = m_format[kParLeftIndent], first = m_format[kParFirstIndent];
    if (left == kUndefinedAttr)
        return kUndefinedAttr;
    return first != kUndefinedAttr && first < 0 ? left + first : left;
}

// Inverse of ShownLeft, so kParFirstIndent must already hold its new value: 360 shown with a first
// of -720 stores 360 + 720 = 1080. An undefined indent leaves the slot alone.
void TParFormatForm::SetStoredLeftFromShown(int32_t shown) {
    if (shown == kUndefinedAttr)
        return;
    const int32_t first = m_format[kParFirstIndent];
    m_format[kParLeftIndent] = first != kUndefinedAttr && first < 0 ? shown - first : shown;
}

// For changes that reach beyond one control, such as a paste or another kind of first line.
// WriteAll is on for this single pass and must be off again afterwards, when the manager is to
// decide per control.
void TParFormatForm::RewriteAll() {
    DlgFormManager->WriteAll = true;
    DlgFormManagerSetDataToControls(this);
    DlgFormManager->WriteAll = false;
}

// One edit serves two units, and m_linesMode tells DlgFormManagerGetDataFromControls which of them
// a number is in. Both count in hundredths: lines run from 0.10 to 20.00 in steps of 0.25, points
// from 0.10 to the page height in steps of 1. Switch the mode before setting a value, not after.
void TParFormatForm::SetLinesMode(bool lines) {
    m_linesMode = lines;
    if (lines) {
        LineSpacingValUpDnEdt->SetTailString(std::string());
        LineSpacingValUpDnEdt->Min = 10;
        LineSpacingValUpDnEdt->Max = 2000;
        LineSpacingValUpDnEdt->Increment = 25;
    } else {
        LineSpacingValUpDnEdt->SetTailString(" pt");
        LineSpacingValUpDnEdt->Min = 10;
        LineSpacingValUpDnEdt->Max = TwipsToHundredthPt(m_page.PageHeight);
        LineSpacingValUpDnEdt->Increment = 100;
    }
}

// An undefined slot empties the edit, the automatic marker shows as a word, and other values show
// in points, 240 twips as 12.00.
void TParFormatForm::SetSpacingEdit(TUpDownEdit& edit, int32_t twips) {
    if (!DlgFormManager->CanSetControl(&edit))
        return;
    edit.SetEmpty(twips == kUndefinedAttr);
    if (twips == kUndefinedAttr)
        return;
    if (twips == kAutoParSpace) {
        // The number is set first and the word then replaces its text. TrackChanges is off for
        // that step, as "Auto" is another display of the same value and no new input.
        edit.SetValue(kAutoSpaceHundredths);
        edit.TrackChanges = false;
        edit.SetText("Auto");
        edit.TrackChanges = true;
        return;
    }
    edit.SetValue(TwipsToHundredthPt(twips));
}

void TParFormatForm::ReadCheck(TCheckBox& box, int slot) {
    switch (box.State()) {
    case TCheckBoxState::Checked: m_format[slot] = 1; break;
    case TCheckBoxState::Grayed: m_format[slot] = kUndefinedAttr; break;
    case TCheckBoxState::Unchecked: m_format[slot] = 0; break;
    }
}

void TParFormatForm::WriteCheck(TCheckBox& box, int32_t value) {
    if (!DlgFormManager->CanSetControl(&box))
        return;
    // Values other than 0 and 1, the undefined one among them, show as grayed; ReadCheck turns
    // grayed back into kUndefinedAttr.
    box.SetState(value == 0 ? TCheckBoxState::Unchecked
                 : value == 1 ? TCheckBoxState::Checked
                              : TCheckBoxState::Grayed);
}

// Reads just the control that sent the change, so slots the user has not touched keep their
// values, undefined ones included. An emptied indent or space edit makes its slot undefined if the
// flags allow it; otherwise the slot keeps its last value. The first-line controls and
// LineSpacingCmbBx have no branch here because their own handlers store the slots.
void TParFormatForm::DlgFormManagerGetDataFromControls(TComponent* sender) {
    const bool undefinedAllowed = m_flags & kParDlgUndefinedAllowed;
    auto emptied = [&](TValidationEdit& edit) { return edit.Empty() || edit.Text().empty(); };
    if (sender == AlignCmbBx) {
        if (AlignCmbBx->ItemIndex() >= 0)
            m_format[kParAlignment] = AlignCmbBx->ItemIndex();
        else if (undefinedAllowed)
            m_format[kParAlignment] = kUndefinedAttr;
    } else if (sender == OutlineLvlCmbBx) {
        // A level fixed by the caller is not overwritten, and a box without a selection leaves the
        // slot as it was.
        if (!(m_flags & kParDlgOutlineFixed) && OutlineLvlCmbBx->ItemIndex() >= 0)
            m_format[kParOutlineLevel] = int32_t(OutlineLvlCmbBx->ItemData(OutlineLvlCmbBx->ItemIndex()));
    } else if (sender == LIUpDnEdt) {
        if (!emptied(*LIUpDnEdt))
            SetStoredLeftFromShown(MeasureUnitToTwips(LIUpDnEdt->Value()));
        else if (undefinedAllowed)
            m_format[kParLeftIndent] = kUndefinedAttr;
    } else if (sender == RIUpDnEdt) {
        if (!emptied(*RIUpDnEdt))
            m_format[kParRightIndent] = MeasureUnitToTwips(RIUpDnEdt->Value());
        else if (undefinedAllowed)
            m_format[kParRightIndent] = kUndefinedAttr;
    } else if (sender == SpaceBeforeUpDnEdt || sender == SpaceAfterUpDnEdt) {
        auto* edit = static_cast<TUpDownEdit*>(sender);
        const int slot = edit == SpaceBeforeUpDnEdt ? kParSpaceBefore : kParSpaceAfter;
        if (!emptied(*edit))
            m_format[slot] = SpaceFromEdit(edit->Value());
        else if (undefinedAllowed)
            m_format[slot] = kUndefinedAttr;
    } else if (sender == LineSpacingValUpDnEdt) {
        // The edit is empty under "Single", "1.5 lines" and "Double", so an empty edit must not
        // disturb the stored spacing.
        if (emptied(*LineSpacingValUpDnEdt) || !LineSpacingValUpDnEdt->IsValid())
            return;
        const int32_t value = LineSpacingValUpDnEdt->Value();
        if (m_linesMode) {
            // 240 units make one line: 1.50 arrives as 150 and is stored as 150 * 240 / 100 = 360.
            m_format[kParLineSpacingMultiple] = 1;
            m_format[kParLineSpacing] = value * 240 / 100;
        } else {
            const int32_t twips = HundredthPtToTwips(value);
            // Without the multiple flag, the sign tells the two kinds apart: 12 pt is stored as
            // 240 for "At least" and as -240 for "Exactly".
            m_format[kParLineSpacingMultiple] = 0;
            m_format[kParLineSpacing] = LineSpacingCmbBx->ItemIndex() == kAtLeast ? twips : -twips;
        }
    } else if (sender == ContextSpaceChkBx) {
        ReadCheck(*ContextSpaceChkBx, kParNoSpaceSameStyle);
    } else if (sender == KeepWithNextChkBx) {
        ReadCheck(*KeepWithNextChkBx, kParKeepWithNext);
    } else if (sender == KeepIntactChkBx) {
        ReadCheck(*KeepIntactChkBx, kParKeepIntact);
    } else if (sender == PageBreakChkBx) {
        ReadCheck(*PageBreakChkBx, kParPageBreakBefore);
    } else if (sender == WidowOrphanChkBx) {
        ReadCheck(*WidowOrphanChkBx, kParWidowControl);
    } else if (sender == DontHyphChkBx) {
        ReadCheck(*DontHyphChkBx, kParNoHyphenation);
    }
}

void TParFormatForm::DlgFormManagerSetDataToControls(TComponent*) {
    // What the program writes into the controls is no change of the user's.
    const bool wasWriting = m_writing;
    // The earlier value is put back afterwards, not false, so a nested call cannot end the guard
    // of the outer one.
    m_writing = true;
    WriteControls();
    m_writing = wasWriting;
}

// Writes the slots to the controls that the manager lets it set, so that an edit being typed in is
// not rewritten under the user's hands. Undefined slots show as a blank box, an empty edit or a
// grayed check box.
void TParFormatForm::WriteControls() {
    TDlgFormManager& m = *DlgFormManager;
    const int32_t alignment = m_format[kParAlignment];
    if (m.CanSetControl(AlignCmbBx))
        AlignCmbBx->SetItemIndex(alignment >= 0 && alignment <= 3 ? alignment : -1);
    OutlineLvlCmbBx->SetEnabled(!(m_flags & kParDlgOutlineFixed));
    if (m.CanSetControl(OutlineLvlCmbBx)) {
        // Searches by item data, not by position; a level that matches no entry leaves -1 and a
        // blank box.
        int index = -1;
        for (int i = 0; i < OutlineLvlCmbBx->ItemCount(); ++i)
            if (int32_t(OutlineLvlCmbBx->ItemData(i)) == m_format[kParOutlineLevel])
                index = i;
        OutlineLvlCmbBx->SetItemIndex(index);
    }

    const int32_t shownLeft = ShownLeft();
    if (m.CanSetControl(LIUpDnEdt)) {
        LIUpDnEdt->SetEmpty(shownLeft == kUndefinedAttr);
        if (shownLeft != kUndefinedAttr)
            LIUpDnEdt->SetValue(TwipsToMeasureUnit(shownLeft));
    }
    const int32_t right = m_format[kParRightIndent];
    if (m.CanSetControl(RIUpDnEdt)) {
        RIUpDnEdt->SetEmpty(right == kUndefinedAttr);
        if (right != kUndefinedAttr)
            RIUpDnEdt->SetValue(TwipsToMeasureUnit(right));
    }
    const int32_t first = m_format[kParFirstIndent];
    if (m.CanSetControl(FICmbBx))
        FICmbBx->SetItemIndex(first == kUndefinedAttr ? -1 : first < 0 ? kFirstOutdent : first > 0 ? kFirstIndent : kFirstNone);
    if (m.CanSetControl(FIUpDnEdt)) {
        // Zero and undefined both empty the edit; the box tells them apart, with "(none)" for zero
        // and no selection for undefined. An outdent of -720 shows the plain size of 720 twips
        // here.
        FIUpDnEdt->SetEmpty(first == kUndefinedAttr || first == 0);
        if (first != kUndefinedAttr && first != 0)
            FIUpDnEdt->SetValue(TwipsToMeasureUnit(std::abs(first)));
    }

    SetSpacingEdit(*SpaceBeforeUpDnEdt, m_format[kParSpaceBefore]);
    SetSpacingEdit(*SpaceAfterUpDnEdt, m_format[kParSpaceAfter]);

    const int32_t spacing = m_format[kParLineSpacing], multiple = m_format[kParLineSpacingMultiple];
    const bool setBox = m.CanSetControl(LineSpacingCmbBx), setEdit = m.CanSetControl(LineSpacingValUpDnEdt);
    // The two slots have a meaning only together, so one undefined slot blanks both controls. The
    // edit goes back to lines mode, in which a number typed next is stored as a multiple.
    if (spacing == kUndefinedAttr || multiple == kUndefinedAttr) {
        if (setBox)
            LineSpacingCmbBx->SetItemIndex(-1);
        if (setEdit) {
            SetLinesMode(true);
            LineSpacingValUpDnEdt->SetEmpty(true);
        }
    } else if (multiple == 1) {
        // Must be read before the box is written. Typing 1.00 under "Multiple" stores 240, which
        // would otherwise switch the box to "Single". Under another entry 240, 360 and 480 select
        // their named entries, while 276 selects "Multiple" with 276 * 100 / 240 = 115, shown as
        // 1.15.
        const bool keepMultiple = LineSpacingCmbBx->ItemIndex() == kMultiple;
        int entry = kMultiple;
        if (!keepMultiple)
            entry = spacing == 240 ? kSingle : spacing == 360 ? kOneAndHalf : spacing == 480 ? kDouble : kMultiple;
        if (setBox)
            LineSpacingCmbBx->SetItemIndex(entry);
        if (setEdit) {
            SetLinesMode(true);
            LineSpacingValUpDnEdt->SetEmpty(entry != kMultiple);
            if (entry == kMultiple)
                LineSpacingValUpDnEdt->SetValue(spacing * 100 / 240);
        }
    } else {
        // The sign selects the entry and the edit gets the size without it: -240 shows as
        // "Exactly" and 12.00 pt.
        if (setBox)
            LineSpacingCmbBx->SetItemIndex(spacing > 0 ? kAtLeast : kExactly);
        if (setEdit) {
            SetLinesMode(false);
            LineSpacingValUpDnEdt->SetEmpty(false);
            LineSpacingValUpDnEdt->SetValue(TwipsToHundredthPt(std::abs(spacing)));
        }
    }

    WriteCheck(*ContextSpaceChkBx, m_format[kParNoSpaceSameStyle]);
    WriteCheck(*KeepWithNextChkBx, m_format[kParKeepWithNext]);
    WriteCheck(*KeepIntactChkBx, m_format[kParKeepIntact]);
    WriteCheck(*PageBreakChkBx, m_format[kParPageBreakBefore]);
    WriteCheck(*WidowOrphanChkBx, m_format[kParWidowControl]);
    WriteCheck(*DontHyphChkBx, m_format[kParNoHyphenation]);
    PasteFrmtBtn->SetEnabled(ParFormatClipboard().Full);
}

void TParFormatForm::ControlChange(TComponent* sender) {
    if (m_writing)
        return;
    DlgFormManager->ControlChanged(static_cast<TControl*>(sender));
}

// Another kind of first line changes the first-line slot and, for an outdent, the left slot as
// well, but must not move the left indent that the user sees.
void TParFormatForm::FICmbBxChange(TComponent*) {
    if (m_writing || !DlgFormManager->Active)
        return;
    // Taken before the first-line slot changes, as ShownLeft depends on it. Going from no indents
    // at all to "Outdent" stores a first of -720 and a left of 720, and the left edit still shows
    // 0.
    const int32_t shown = ShownLeft();
    // Zero does not count as usable: an indent or outdent of 0 would be shown as "(none)" and undo
    // the choice just made.
    const bool usable = !FIUpDnEdt->Empty() && FIUpDnEdt->IsValid() && FIUpDnEdt->Value() != 0;
    const int32_t magnitude = usable ? MeasureUnitToTwips(FIUpDnEdt->Value()) : kDefaultOutdent;
    switch (FICmbBx->ItemIndex()) {
    case kFirstNone: m_format[kParFirstIndent] = 0; break;
    case kFirstIndent: m_format[kParFirstIndent] = magnitude; break;
    case kFirstOutdent: m_format[kParFirstIndent] = -magnitude; break;
    default: return;
    }
    SetStoredLeftFromShown(shown);
    RewriteAll();
}

// Stores the size typed for the first line with the sign that FICmbBx gives it, and moves the box
// to match: zero selects "(none)", and a number typed under "(none)" or a blank box selects
// "Indent". Text that is not valid changes neither the slots nor the box.
void TParFormatForm::FIChanged(TComponent*) {
    if (m_writing || !DlgFormManager->Active || !DlgFormManager->CanSetControl(FIUpDnEdt))
        return;
    DlgFormManager->ChangingControl = FIUpDnEdt;
    // Has to come before the new first-line value. When an outdent grows from 360 to 720 with 0
    // shown, the stored left follows from 360 to 720.
    const int32_t shown = ShownLeft();
    if (FIUpDnEdt->Text().empty() || FIUpDnEdt->Empty()) {
        // Clearing the edit means no first-line indent, even where undefined values are allowed;
        // the undefined state is set from the menu.
        m_format[kParFirstIndent] = 0;
        SetStoredLeftFromShown(shown);
        FICmbBx->SetItemIndex(kFirstNone);
    } else if (FIUpDnEdt->IsValid()) {
        const int32_t twips = MeasureUnitToTwips(FIUpDnEdt->Value());
        m_format[kParFirstIndent] = FICmbBx->ItemIndex() == kFirstOutdent ? -twips : twips;
        SetStoredLeftFromShown(shown);
        if (twips == 0)
            FICmbBx->SetItemIndex(kFirstNone);
        else if (FICmbBx->ItemIndex() == kFirstNone || FICmbBx->ItemIndex() < 0)
            FICmbBx->SetItemIndex(kFirstIndent);
    }
    DlgFormManager->ChangingControl = nullptr;
    // The left edit follows an outdent; the edit being typed in stays.
    if (LIUpDnEdt && DlgFormManager->CanSetControl(LIUpDnEdt)) {
        const int32_t left = ShownLeft();
        LIUpDnEdt->SetEmpty(left == kUndefinedAttr);
        if (left != kUndefinedAttr)
            LIUpDnEdt->SetValue(TwipsToMeasureUnit(left));
    }
}

void TParFormatForm::LineSpacingCmbBxChange(TComponent*) {
    if (m_writing || !DlgFormManager->Active)
        return;
    // The value edit's unit follows the slots when the controls are rewritten.
    struct TChoice { int32_t Spacing, Multiple; };
    // The box's item index selects the row, so the rows must follow TLineSpacingEntry. "At least"
    // and "Exactly" both start at 12 pt, the second with the negative sign, and "Multiple" starts
    // at 3 lines.
    static constexpr TChoice kChoices[] = {{240, 1}, {360, 1}, {480, 1}, {240, 0}, {-240, 0}, {720, 1}};
    const int entry = LineSpacingCmbBx->ItemIndex();
    if (entry < 0)
        return;
    m_format[kParLineSpacing] = kChoices[entry].Spacing;
    m_format[kParLineSpacingMultiple] = kChoices[entry].Multiple;
    RewriteAll();
}

void TParFormatForm::SetUndefValMenuItemClick(TComponent*) {
    // PopupComponent() names the control the menu was opened on; without one there is no slot to
    // clear.
    if (m_undefinedMenu && m_undefinedMenu->PopupComponent())
        SetUndefinedState(m_undefinedMenu->PopupComponent());
}

void TParFormatForm::SetUndefinedState(TControl* control) {
    if (!(m_flags & kParDlgUndefinedAllowed))
        return;
    if (control == AlignCmbBx) {
        m_format[kParAlignment] = kUndefinedAttr;
    } else if (control == OutlineLvlCmbBx) {
        m_format[kParOutlineLevel] = kUndefinedAttr;
    } else if (control == LIUpDnEdt) {
        m_format[kParLeftIndent] = kUndefinedAttr;
    } else if (control == RIUpDnEdt) {
        m_format[kParRightIndent] = kUndefinedAttr;
    } else if (control == FICmbBx || control == FIUpDnEdt) {
        // ShownLeft no longer adds the first-line value once that is undefined, so the shown
        // indent is moved into the left slot beforehand. A left of 1080 with a first of -720
        // becomes a left of 360, and the edit shows 360 before and after.
        if (m_format[kParFirstIndent] != kUndefinedAttr && m_format[kParFirstIndent] < 0)
            m_format[kParLeftIndent] = ShownLeft();
        m_format[kParFirstIndent] = kUndefinedAttr;
    } else if (control == SpaceBeforeUpDnEdt) {
        m_format[kParSpaceBefore] = kUndefinedAttr;
    } else if (control == SpaceAfterUpDnEdt) {
        m_format[kParSpaceAfter] = kUndefinedAttr;
    } else if (control == LineSpacingCmbBx || control == LineSpacingValUpDnEdt) {
        // This slot alone is enough for WriteControls to blank both controls; when the request
        // comes from the value edit, the multiple flag keeps its value.
        m_format[kParLineSpacing] = kUndefinedAttr;
        if (control == LineSpacingCmbBx)
            m_format[kParLineSpacingMultiple] = kUndefinedAttr;
    }
    RewriteAll();
}

// The base handler runs first, so that this one has the last word on the modal result. Cancel
// skips the validation. Otherwise a failed check sets the result to 0, which keeps the dialog
// open, and a sender that is no TDlgButton closes it with 1.
void TParFormatForm::DlgButtonClick(TComponent* sender) {
    TStdDlgForm::DlgButtonClick(sender);
    auto* button = dynamic_cast<TDlgButton*>(sender);
    if (button && button->Kind == kDlgCancel)
        return;
    if (!DlgFormManager->ValidateEdits())
        SetModalResult(0);
    else if (!button)
        SetModalResult(1);
}

void TParFormatForm::CopyFrmtBtnClick(TComponent*) {
    if (!DlgFormManager->ValidateEdits())
        return;
    // The clipboard has to be stored first, because the format brush is filled from the
    // clipboard's copy and not from m_format.
    StoreParFormatClipboard(m_format, std::string());
    CommandManager().FormatBrush.Pars = ParFormatClipboard().Format;
    CommandManager().ParFormatCopied = true;
    CommandShellServices().InvalidateUI();
    // The controls are not rewritten here, so WriteControls does not get to enable the button.
    PasteFrmtBtn->SetEnabled(true);
}

void TParFormatForm::PasteFrmtBtnClick(TComponent*) {
    const TParFormatClipboard& copied = ParFormatClipboard();
    if (!copied.Full)
        return;
    // The slots between these two are copied as one run, so a slot added inside the range is
    // pasted too. Undefined values overwrite defined ones. The tab table is copied on its own
    // below.
    for (int slot = kParFirstIndent; slot <= kParNoSpaceSameStyle; ++slot)
        m_format[slot] = copied.Format[slot];
    m_format[kParTabTable] = copied.Format[kParTabTable];
    RewriteAll();
}

void TParFormatForm::DefBtnClick(TComponent*) {
    if (!DlgFormManager->ValidateEdits())
        return;
    // A copy, so that clearing the style slot leaves the dialog's own format alone. The lambda
    // takes it by value as well and does not depend on the form.
    TParFormat format = m_format;
    format[kParStyle] = kUndefinedAttr;
    CommandShellServices().ApplyToDefaultTemplate(
        "Do you want the current paragraph settings to become the default paragraph settings?",
        [format](TDoc& doc) {
            // The range and the format are handed over by address, so both must live until
            // ExecuteCommand returns.
            const TFragment whole = doc.BodyRange();
            ExecuteCommand(doc, TFormatParagraphsArgs{nullptr, &whole, &format});
        });
}

// `format` is input and result in one. It keeps its old content, and the function returns false,
// unless the dialog closes with 1.
bool ShowParagraphFormatDialog(TParFormat& format, const TPageParams& page, uint8_t flags, int32_t helpContext) {
    TParFormatForm form(format, page, flags, helpContext);
    if (RunSmallDialog(form) != 1)
        return false;
    TParFormat result = form.Format();
    // SetUndefinedState writes the outline slot without looking at kParDlgOutlineFixed, so the
    // caller's level is put back before the result is handed over.
    if (flags & kParDlgOutlineFixed)
        result[kParOutlineLevel] = format[kParOutlineLevel];
    format = result;
    return true;
}
