/*
 * Runs the Columns dialog, which edits a copy of a section format and applies it to the document
 * only when confirmed. The handlers change m_format and then call WriteControls, which refreshes
 * the controls and the preview from it; m_writing keeps those updates from coming back as user
 * edits. Three edit rows serve as a window onto the columns, starting at column m_offset.
 * ShowColumnsDialog opens the form, fits the resulting widths to the page and applies them to the
 * chosen range.
 */
#include "dialogs/formatting/ColumnsForm.h"

#include "dialogs/misc/FormPlacing.h"
#include "document/ColumnGeometry.h"
#include "document/Document.h"
#include "document/PageView.h"
#include "document/PaperSizes.h"
#include "foundation/dialogs/StrEdit.h"
#include "platform/DeviceContext.h"

#include <algorithm>
#include <string>

namespace {

using namespace platform;
using namespace form_placing;

constexpr int32_t kHelpColumns = 15100;
// Lengths in the format are in twips, 1440 to the inch, so the presets leave half an inch between
// columns.
constexpr int32_t kPresetSpacing = 720;
constexpr int32_t kShownRows = 3;
constexpr uint32_t kButtonFace = 0xF0F0F0;
constexpr uint32_t kWindowColor = 0xFFFFFF;
constexpr TColorRef kHighlight = 0xD77800;

TSectionFormat EqualPreset(int32_t count) {
    TSectionFormat f;
    f.ColumnCount = count;
    f.EqualWidth = 1;
    f.Spacing = kPresetSpacing;
    return f;
}

// Divides the text width less the gap one to two. A text width of 9360 leaves 8640, giving columns
// of 2880 and 5760; the division may drop a twip.
TSectionFormat SidePreset(int32_t textWidth, bool narrowFirst) {
    TSectionFormat f;
    f.ColumnCount = 2;
    f.EqualWidth = 0;
    f.Spacing = kPresetSpacing;
    const int32_t room = textWidth - kPresetSpacing;
    const int32_t narrow = room / 3, wide = room * 2 / 3;
    f.Columns[0].Width = narrowFirst ? narrow : wide;
    f.Columns[0].SpaceAfter = kPresetSpacing;
    f.Columns[1].Width = narrowFirst ? wide : narrow;
    return f;
}

// A rectangle outline one pixel wide.
void Frame(TDeviceContext& dc, const TRect& r, TColorRef color) {
    dc.FillRect({r.Left, r.Top, r.Right, r.Top + 1}, color);
    dc.FillRect({r.Left, r.Bottom - 1, r.Right, r.Bottom}, color);
    dc.FillRect({r.Left, r.Top, r.Left + 1, r.Bottom}, color);
    dc.FillRect({r.Right - 1, r.Top, r.Right, r.Bottom}, color);
}

} // namespace

// Writes the widths an equal layout would give into the separate column entries, replacing what
// they held. EqualWidth itself is left to the caller. A count below 2 or above kMaxColumns,
// including a mixed one outside that range, changes nothing.
void MakeColumnWidthsExplicit(TSectionFormat& format, const TPageParams& params) {
    if (format.ColumnCount < 2 || format.ColumnCount > kMaxColumns)
        return;
    // Measured on a copy with equal width forced on, so the result doesn't depend on the entries
    // being overwritten in the loop.
    TSectionFormat equal = format;
    equal.EqualWidth = 1;
    for (int32_t n = 0; n < format.ColumnCount; ++n) {
        TColumnEntry bounds;
        GetColumnBounds(equal, params, n, bounds);
        format.Columns[size_t(n)].Width = bounds.Width;
        // The last column has no neighbour to its right, so its space is 0: three columns with
        // spacing 720 get 720, 720 and 0.
        format.Columns[size_t(n)].SpaceAfter = n + 1 < format.ColumnCount ? format.Spacing : 0;
    }
}

// The order is fixed: the form uses the position as the preset's number for its names, its boxes
// and LoadPreset.
std::array<TSectionFormat, 5> ColumnPresets(const TPageParams& params) {
    return {EqualPreset(1), EqualPreset(2), EqualPreset(3), SidePreset(params.TextWidth, true),
            SidePreset(params.TextWidth, false)};
}

// Returns a reference to one value kept while the program runs, so the next dialog can propose the
// range chosen last.
uint8_t& ColumnsApplyTo() {
    static uint8_t choice = kApplyWholeDocument;
    return choice;
}

TColumnEditForm::TColumnEditForm(TDoc& doc, bool thisSectionOnly) : TStdDlgForm(nullptr, 470, 330), m_doc(doc) {
    SetCaption("Columns");
    SetHelpContext(kHelpColumns);
    // Section ranges are rebuilt first because the lookups below go by paragraph. The caret is
    // clamped to the main story, and to 0 if that has no valid last paragraph.
    doc.RebuildSectionRanges();
    const int32_t caretPar = std::clamp(doc.Caret.Par, 0, std::max(0, doc.StoryLastParagraph(kStoryMain)));
    m_params = doc.FirstSectionOfSequence(caretPar).PageParams;
    if (thisSectionOnly)
        m_format = doc.SectionOfParagraph(caretPar).Format;
    else
        doc.GetSectionFormat(m_format);
    // Needs m_params, since the Left and Right presets hold widths worked out from its text width.
    m_presets = ColumnPresets(m_params);

    AddLabel(this, "Presets", 8, 8, 300);
    static const char* const kPresetNames[] = {"&One", "T&wo", "&Three", "&Left", "&Right"};
    for (int i = 0; i < 5; ++i) {
        auto* box = Place(new TPaintBox(this), this, 8 + i * 56, 26, 50, 56);
        box->Color = kWindowColor;
        box->OnPaint = [this, i](TPaintBox& b, TDeviceContext& dc) {
            // Thumbnails on the default page, cut to three quarters of its
            // height, with a wider gap so that the columns read as such.
            TPageParams page;
            InitPageParams(page);
            page.PageHeight = page.PageHeight * 3 / 4;
            // Left and Right carry absolute widths for the document's page, so they are worked out
            // again for the thumbnail's page. The equal presets hold only a count and a spacing
            // and can be used as they are.
            TSectionFormat shown = i >= 3 ? ColumnPresets(page)[size_t(i)] : m_presets[size_t(i)];
            if (i == 1 || i == 2)
                shown.Spacing += 360;
            DrawPagePreview(dc, {2, 2, b.Width() - 2, b.Height() - 2}, page, 0, kApplyWholeDocument, nullptr, &shown);
            if (MatchingPreset() == i)
                for (int inset : {1, 2})
                    Frame(dc, {inset, inset, b.Width() - inset, b.Height() - inset}, kHighlight);
        };
        box->OnMouseDown = [this, i](TPaintBox&, int, int) { LoadPreset(i); };
        box->OnDblClick = [this, i](TComponent*) {
            LoadPreset(i);
            // The paint box is passed as the sender; as it is not a dialog button, DlgButtonClick
            // takes this as a confirmation.
            DlgButtonClick(PresetBoxes[size_t(i)]);
        };
        PresetBoxes[size_t(i)] = box;
        AddLabel(this, kPresetNames[i], 8 + i * 56, 84, 50);
    }

    AddLabel(this, "&Number of columns:", 8, 112, 120);
    ColCountUpDownEdit = Place(new TUpDownEdit(this), this, 130, 110, 60, 22);
    ColCountUpDownEdit->SetNrOfDigitsAfterSeparator(0);
    ColCountUpDownEdit->Min = 1;
    ColCountUpDownEdit->Max = kMaxColumns;
    ColCountUpDownEdit->Increment = 1;
    LineBetweenChkBx = Place(new TCheckBox(this), this, 210, 112, 120, 20);
    LineBetweenChkBx->SetText("Line &between");
    EqualWidthChkBx = Place(new TCheckBox(this), this, 8, 250, 200, 20);
    EqualWidthChkBx->SetText("&Equal column width");
    // The third state is offered only when the value starts out mixed; otherwise a click switches
    // between on and off.
    LineBetweenChkBx->SetAllowGrayed(m_format.LineBetween == kUndefinedAttr);
    EqualWidthChkBx->SetAllowGrayed(m_format.EqualWidth == kUndefinedAttr);

    ColLabel = AddLabel(this, "Col #:", 8, 142, 50);
    WidthLabel = AddLabel(this, "W&idth:", 60, 142, 90);
    SpacingLabel = AddLabel(this, "&Spacing:", 160, 142, 90);
    const int32_t maxUnits = TwipsToMeasureUnit(TextWidth());
    for (int row = 0; row < kShownRows; ++row) {
        ColNumLabels[size_t(row)] = AddLabel(this, "", 8, 164 + row * 28, 40);
        for (int kind = 0; kind < 2; ++kind) {
            auto* edit = Place(new TUpDownEdit(this), this, kind ? 160 : 60, 162 + row * 28, 80, 22);
            edit->SetNrOfDigitsAfterSeparator(2);
            edit->SetTailString(MeasureUnitSuffix());
            edit->Min = 0;
            edit->Max = maxUnits;
            (kind ? SpacingEdits : WidthEdits)[size_t(row)] = edit;
        }
    }
    ScrollBar = Place(new TScrollBar(this, TScrollBarKind::Vertical), this, 264, 162, 16, 78);

    AddLabel(this, "&Apply to:", 8, 280, 80);
    ApplyToCmbBx = Place(new TComboBox(this, TComboStyle::DropDownList), this, 90, 278, 190, 22);
    if (thisSectionOnly) {
        m_choices = {kApplyThisSection};
    } else {
        uint8_t proposed = kApplyNone;
        FillApplyToChoices(doc, kApplySectionFormat, m_choices, proposed);
    }
    // If the remembered range isn't offered this time, the first entry is selected.
    int selected = 0;
    for (size_t i = 0; i < m_choices.size(); ++i) {
        ApplyToCmbBx->AddItem(Wide(ApplyToText(m_choices[i])), m_choices[i]);
        if (m_choices[i] == ColumnsApplyTo())
            selected = int(i);
    }
    ApplyToCmbBx->SetItemIndex(selected);
    ApplyToCmbBx->SetEnabled(!thisSectionOnly);

    AddLabel(this, "Preview", 330, 8, 130);
    PreviewImg = Place(new TPaintBox(this), this, 330, 26, 132, 160);
    PreviewImg->Color = kButtonFace;
    PreviewImg->OnPaint = [this](TPaintBox& b, TDeviceContext& dc) {
        DrawPagePreview(dc, {0, 0, b.Width(), b.Height()}, m_params, kPreviewFrame, ApplyTo(), nullptr, &m_format);
    };

    DlgFormManager = new TDlgFormManager(this);
    DlgFormManager->AddEdit(ColCountUpDownEdit);
    for (int row = 0; row < kShownRows; ++row) {
        DlgFormManager->AddEdit(WidthEdits[size_t(row)]);
        DlgFormManager->AddEdit(SpacingEdits[size_t(row)]);
    }
    DlgFormManager->OnGetDataFromControls = [this](TComponent* s) { DlgFormManagerGetDataFromControls(s); };
    DlgFormManager->OnSetDataToControls = [this](TComponent* s) { DlgFormManagerSetDataToControls(s); };
    for (TComponent* component : Components())
        if (auto* edit = dynamic_cast<TUpDownEdit*>(component))
            edit->AttachUpDown();
    // The controls are filled before the form manager is active and before the change handlers
    // below are attached, so the first values don't count as edits.
    WriteControls();
    DlgFormManager->Active = true;

    ColCountUpDownEdit->OnValueChanged = [this](TComponent* s) { ColCountUpDownEditValueChanged(s); };
    EqualWidthChkBx->OnClick = [this](TComponent* s) { EqualWidthChkBxClick(s); };
    LineBetweenChkBx->OnClick = [this](TComponent* s) { DlgFormManagerGetDataFromControls(s); };
    ScrollBar->OnChange = [this](TComponent* s) { DlgFormManagerGetDataFromControls(s); };
    ApplyToCmbBx->OnChange = [this](TComponent*) { PreviewImg->Invalidate(); };
    for (int row = 0; row < kShownRows; ++row) {
        WidthEdits[size_t(row)]->OnValueChanged = [this, row](TComponent*) { WidthChanged(row); };
        SpacingEdits[size_t(row)]->OnValueChanged = [this, row](TComponent*) { SpacingChanged(row); };
    }
}

uint8_t TColumnEditForm::ApplyTo() const {
    const int index = ApplyToCmbBx->ItemIndex();
    return index >= 0 ? uint8_t(ApplyToCmbBx->ItemData(index)) : uint8_t(kApplyWholeDocument);
}

int TColumnEditForm::MatchingPreset() const {
    for (size_t i = 0; i < m_presets.size(); ++i)
        if (ColumnsEqual(m_presets[i], m_format))
            return int(i);
    return -1;
}

// Replaces the columns but keeps the line between them, which has its own check box. The rows go
// back to the first column, as the old offset may not fit the new count.
void TColumnEditForm::LoadPreset(int index) {
    const int32_t line = m_format.LineBetween;
    m_format = m_presets[size_t(index)];
    m_format.LineBetween = line;
    m_offset = 0;
    WriteControls();
}

// The reverse of setCheck in WriteControls: grayed stands for kUndefinedAttr both ways, so a mixed
// setting the user leaves alone stays undefined.
static int32_t CheckValue(const TCheckBox& box) {
    switch (box.State()) {
    case TCheckBoxState::Checked: return 1;
    case TCheckBoxState::Grayed: return kUndefinedAttr;
    default: return 0;
    }
}

void TColumnEditForm::DlgFormManagerGetDataFromControls(TComponent*) {
    if (m_writing)
        return;
    m_format.LineBetween = CheckValue(*LineBetweenChkBx);
    m_format.EqualWidth = CheckValue(*EqualWidthChkBx);
    // Equal columns are edited through the first one only, so the rows return to it; otherwise the
    // scroll bar gives the first column shown.
    m_offset = m_format.EqualWidth == 1 ? 0 : ScrollBar->Position();
    WriteControls();
}

void TColumnEditForm::DlgFormManagerSetDataToControls(TComponent*) { WriteControls(); }

// Every change to m_format ends here. Setting a control may raise its change event, so m_writing
// stays on until all of them are written. The order matters as well: m_offset is clamped before
// the rows use it.
void TColumnEditForm::WriteControls() {
    m_writing = true;
    for (TPaintBox* box : PresetBoxes)
        box->Invalidate();
    const int32_t count = m_format.ColumnCount;
    const bool mixed = count == kUndefinedAttr;
    if (mixed) {
        ColCountUpDownEdit->SetEmpty(true);
    } else {
        ColCountUpDownEdit->SetEmpty(false);
        ColCountUpDownEdit->SetValue(count);
    }
    auto setCheck = [](TCheckBox& box, int32_t value) {
        // Undefined is tested first, because any other nonzero value counts as checked.
        box.SetState(value == kUndefinedAttr ? TCheckBoxState::Grayed
                                              : value ? TCheckBoxState::Checked : TCheckBoxState::Unchecked);
    };
    setCheck(*LineBetweenChkBx, m_format.LineBetween);
    setCheck(*EqualWidthChkBx, m_format.EqualWidth);
    LineBetweenChkBx->SetVisible(count != 1);
    EqualWidthChkBx->SetVisible(count != 1);
    // Keeps the last row within the columns: with 5 columns the offset is at most 2, which shows
    // columns 3 to 5. Three or fewer, or a mixed count, give 0.
    m_offset = std::clamp(m_offset, 0, std::max(0, (mixed ? 0 : count) - kShownRows));

    ColLabel->SetVisible(!mixed);
    WidthLabel->SetVisible(!mixed);
    SpacingLabel->SetVisible(!mixed && count >= 2);
    ScrollBar->SetVisible(!mixed && count > kShownRows);
    if (!mixed && count > kShownRows) {
        ScrollBar->SetEnabled(m_format.EqualWidth != 1);
        ScrollBar->SetParams(m_offset, 0, count - kShownRows);
    }
    const bool equal = m_format.EqualWidth == 1;
    for (int row = 0; row < kShownRows; ++row) {
        const int32_t column = m_offset + row;
        const bool shown = !mixed && column < count;
        TUpDownEdit& width = *WidthEdits[size_t(row)];
        TUpDownEdit& spacing = *SpacingEdits[size_t(row)];
        ColNumLabels[size_t(row)]->SetVisible(shown);
        width.SetVisible(shown);
        // Spacing is the gap after a column, so the last column shows none.
        spacing.SetVisible(shown && column + 1 < count);
        if (!shown)
            continue;
        ColNumLabels[size_t(row)]->SetCaption(std::to_string(column + 1) + ":");
        // With equal widths only the first column's boxes are open, and they act for all columns.
        // A single column shows the full text width but can't be changed.
        width.SetEnabled(count >= 2 && !(equal && column > 0));
        spacing.SetEnabled(!(equal && column > 0));
        int32_t widthTwips = TextWidth();
        if (count > 1) {
            TColumnEntry bounds;
            GetColumnBounds(m_format, m_params, column, bounds);
            widthTwips = bounds.Width;
        }
        width.SetValue(TwipsToMeasureUnit(widthTwips));
        const int32_t space = equal ? m_format.Spacing : m_format.Columns[size_t(column)].SpaceAfter;
        spacing.SetValue(TwipsToMeasureUnit(space));
    }
    PreviewImg->Invalidate();
    m_writing = false;
}

void TColumnEditForm::ColCountUpDownEditValueChanged(TComponent*) {
    if (m_writing)
        return;
    // While the box is empty or holds an invalid number, as in the middle of typing, the last good
    // count stays in m_format.
    if (ColCountUpDownEdit->Empty() || ColCountUpDownEdit->Text().empty())
        return;
    if (!ColCountUpDownEdit->IsValid())
        return;
    const int32_t v = ColCountUpDownEdit->Value();
    if (v == 1) {
        LoadPreset(0);
        return;
    }
    const int32_t before = m_format.ColumnCount;
    m_format.ColumnCount = v;
    // New columns have no widths of their own yet, so all are laid out evenly: going from 2 to 3
    // replaces custom widths, while going from 3 to 2 keeps those of the first two.
    if (before == kUndefinedAttr || v > before)
        MakeColumnWidthsExplicit(m_format, m_params);
    WriteControls();
}

void TColumnEditForm::EqualWidthChkBxClick(TComponent* sender) {
    if (m_writing)
        return;
    // Must run before the call below, which stores the new state in m_format: the old value there
    // shows that equal width is just being switched off. The separate widths then start from the
    // equal layout, so the columns don't jump.
    if (!EqualWidthChkBx->Checked() && m_format.EqualWidth == 1)
        MakeColumnWidthsExplicit(m_format, m_params);
    DlgFormManagerGetDataFromControls(sender);
}

void TColumnEditForm::WidthChanged(int row) {
    TUpDownEdit& edit = *WidthEdits[size_t(row)];
    if (m_writing || !edit.IsValid() || m_format.ColumnCount == kUndefinedAttr)
        return;
    const int32_t v = MeasureUnitToTwips(edit.Value());
    const int32_t count = m_format.ColumnCount;
    if (m_format.EqualWidth == 1) {
        if (count > 1)
            m_format.Spacing = std::max(0, TextWidth() - v * count) / (count - 1);
    } else {
        m_format.Columns[size_t(m_offset + row)].Width = v;
    }
    WriteControls();
}

void TColumnEditForm::SpacingChanged(int row) {
    TUpDownEdit& edit = *SpacingEdits[size_t(row)];
    if (m_writing || !edit.IsValid() || m_format.ColumnCount == kUndefinedAttr)
        return;
    const int32_t v = MeasureUnitToTwips(edit.Value());
    // Equal columns share one spacing; otherwise the value belongs to the column this row shows at
    // the current offset.
    if (m_format.EqualWidth == 1)
        m_format.Spacing = v;
    else
        m_format.Columns[size_t(m_offset + row)].SpaceAfter = v;
    WriteControls();
}

void TColumnEditForm::DlgButtonClick(TComponent* sender) {
    TStdDlgForm::DlgButtonClick(sender);
    auto* button = dynamic_cast<TDlgButton*>(sender);
    if (button && button->Kind == kDlgCancel)
        return;
    // Cancel has already returned, so bad input can't block it. A result of 0 keeps the dialog
    // open; 1 is set only for a sender that is no button, as on a preset's double-click.
    if (!DlgFormManager->ValidateEdits())
        SetModalResult(0);
    else if (!button)
        SetModalResult(1);
}

bool ShowColumnsDialog(TDoc& doc, bool thisSectionOnly) {
    TColumnEditForm form(doc, thisSectionOnly);
    // Any other result leaves before the view mode, the remembered range or the section formatting
    // is changed.
    if (RunSmallDialog(form) != 1)
        return false;
    doc.SetViewMode(kViewPrintLayout);
    const uint8_t applyTo = form.ApplyTo();
    if (!thisSectionOnly)
        ColumnsApplyTo() = applyTo;
    TSectionSettings settings;
    settings.Format = form.Format();
    settings.Format.BreakKind = 255;
    doc.RebuildSectionRanges();
    const int32_t caretPar = std::clamp(doc.Caret.Par, 0, std::max(0, doc.StoryLastParagraph(kStoryMain)));
    // The column boxes are checked one by one, so together the widths may not match the page; they
    // are fitted to the text width before being applied.
    FitColumnWidths(settings.Format, doc.FirstSectionOfSequence(caretPar).PageParams);
    ApplySectionFormatting(doc, applyTo, nullptr, settings, kApplySectionFormat);
    return true;
}
