#include "dialogs/misc/PageNumForms.h"

#include "commands/CommandManager.h"
#include "dialogs/misc/FormPlacing.h"
#include "document/Document.h"
#include "document/Page.h"
#include "document/PageView.h"
#include "editing/EditOperations.h"
#include "editing/OperationEntry.h"
#include "foundation/dialogs/StrEdit.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/text/NumberText.h"

#include <algorithm>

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
    doc.RebuildSectionRanges();
    if (doc.IsEditingHeaderFooter() && doc.EditedPage >= 0 && doc.EditedPage < doc.PageCount())
        if (const TSection* s = doc.Pages[static_cast<size_t>(doc.EditedPage)]->Section())
            return *s;
    int32_t par = doc.HasSelection() ? doc.Selection.First().Start.Par : doc.Caret.Par;
    par = std::min(par, doc.StoryLastParagraph(kStoryMain));
    return doc.SectionOfParagraph(std::max(par, 0));
}

} // namespace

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
        params.MirrorMargins = FacingPreview() ? 1 : 0;
        const TPageNumberPosition number{m_placement.Position == 1, m_placement.Alignment};
        DrawPagePreview(dc, {0, -10, box.Width(), box.Height()}, params, kPreviewFrame, kApplyWholeDocument, &number,
                        nullptr);
    };

    PositionCmbBx->SetItemIndex(m_placement.Position);
    AlignmentCmbBx->SetItemIndex(m_placement.Alignment);
    FirstPageChkBx->SetChecked(m_placement.FirstPage != 0);
    auto change = [this](TComponent* s) { ControlChange(s); };
    PositionCmbBx->OnChange = change;
    AlignmentCmbBx->OnChange = change;
    FirstPageChkBx->OnClick = change;
    FmtBtn->OnClick = [this](TComponent* s) { FmtBtnClick(s); };
}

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
    WriteControls();

    FormatCmbBx->OnChange = [this](TComponent*) {
        const int index = FormatCmbBx->ItemIndex();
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
        m_writing = true;
        RestartRBtn->SetChecked(true);
        m_writing = false;
        if (StartUpDnEdt->IsValid()) {
            StartUpDnEdt->TakeValueFromText();
            m_numbering.Start = StartUpDnEdt->Value();
        }
    };
}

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

void TPgnFmtForm::DlgButtonClick(TComponent* sender) {
    TStdDlgForm::DlgButtonClick(sender);
    auto* button = dynamic_cast<TDlgButton*>(sender);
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
    TPageNumbering numbering{section.PageNumberFormat, section.PageNumberStart};
    const TPageNumbering before = numbering;
    if (!ShowPageNumberFormatDialog(numbering))
        return false;
    if (numbering.Format == before.Format && numbering.Start == before.Start)
        return false;
    ExecuteCommand(doc, TPageNumbersArgs{numbering.Format & 0xFF, numbering.Start});
    return doc.Flag(kFlagOperationCommitted);
}
