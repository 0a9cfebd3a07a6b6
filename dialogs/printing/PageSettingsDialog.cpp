/*
 * Edits one TPageParams record for some of a document's sections and applies it once accepted.
 * Params is the working copy: GetDataFromControls reads the controls into it, SetDataToControls
 * writes it out again, and handlers such as paste or orientation change Params first and then
 * refresh the controls. On OK the edits are validated, then read, then checked against page size
 * and printer, and last the section range is settled; a refusal at any of these stages keeps the
 * dialog open. The tab shown last and a copied record outlive the dialog in the static that Run
 * returns.
 */
#include "dialogs/printing/PageSettingsDialog.h"

#include "dialogs/printing/DialogControls.h"
#include "dialogs/printing/PrintShellServices.h"
#include "dialogs/printing/PrinterSetup.h"
#include "document/Document.h"
#include "document/Page.h"
#include "document/PageView.h"
#include "document/PaperSizes.h"
#include "document/Sections.h"
#include "foundation/drawing/Colors.h"
#include "foundation/ui/MessageBoxes.h"
#include "foundation/ui/OptionalMessages.h"

#include <algorithm>
#include <cstdio>

using namespace printing_controls;

namespace {

constexpr int32_t kPageSettingsHelpContext = 4000;
constexpr int32_t kMinTextExtent = 180; // twips the margins must leave
// Page sides are in twips, 1440 to the inch, so a side runs from 1 inch to 22 inches.
constexpr int32_t kMinPageSide = 1440;
constexpr int32_t kMaxPageSide = 31680;
// The same number picks the text in OptionalMessage and identifies the message to
// ShowOptionalMessage, so the two calls must agree.
constexpr uint8_t kContinuousSequenceMessage = 7;
constexpr uint8_t kPrintableAreaMessage = 23;

// Kept for the run: the page shown last and the page-settings clipboard.
struct TPageSettingsRun {
    // Written when the dialog ends with OK; a cancelled dialog leaves the old tab number.
    int LastPage = 0;
    // Set by the first Copy and not reset here, so Paste stays enabled in later dialogs too,
    // whichever document they are opened for.
    bool ClipboardFull = false;
    TPageParams Clipboard;
};

TPageSettingsRun& Run() {
    static TPageSettingsRun run;
    return run;
}

bool SameRange(const TFragment& a, const TFragment& b) {
    return a.Start.Par == b.Start.Par && a.Start.Offset == b.Start.Offset && a.End.Par == b.End.Par &&
           a.End.Offset == b.End.Offset;
}

// One page with a header or footer is enough. With no pages the answer is false, and
// CheckPageMargins then leaves the header and footer distances out of its comparison.
bool DocumentShowsHeaderOrFooter(const TDoc& doc) {
    return std::any_of(doc.Pages.begin(), doc.Pages.end(), [](const std::unique_ptr<TPage>& page) {
        return page->Header != kNoObject || page->Footer != kNoObject;
    });
}

// A sheet with a turned-down corner and lines of text, drawn on the face of
// the page it stands on; the box's shape gives the orientation.
platform::TPaintBox* OrientationPicture(platform::TWinControl* page, int left, int top, int width, int height) {
    auto* box = new platform::TPaintBox(page);
    box->SetParent(page);
    box->SetBounds(left, top, width, height);
    box->Color = uint32_t(SystemColor(TSystemColor::ButtonFace));
    box->OnPaint = [](platform::TPaintBox& b, platform::TDeviceContext& dc) {
        // A quarter of the shorter side: both pictures, 32 by 42 and 42 by 32, get a fold of 8.
        const int w = b.Width(), h = b.Height(), fold = std::min(w, h) / 4;
        // Two black rectangles make the sheet without its top right corner. The white ones painted
        // next lie one pixel further in and leave the black as an outline, so black has to come
        // first.
        dc.FillRect({0, 0, w - fold, h}, 0x000000);
        dc.FillRect({w - fold, fold, w, h}, 0x000000);
        dc.FillRect({1, 1, w - fold - 1, h - 1}, 0xFFFFFF);
        // Starts one pixel left of the black part, which wipes out the first rectangle's right
        // edge below the fold. Otherwise a vertical line would run down through the sheet.
        dc.FillRect({w - fold - 1, fold + 1, w - 1, h - 1}, 0xFFFFFF);
        // The turned-down corner: a small triangle against the cut.
        for (int i = 0; i < fold; ++i)
            dc.FillRect({w - fold - 1, i, w - fold + i + 1, i + 1}, i == fold - 1 ? 0x000000 : 0xC0C0C0);
        // Redraws the upright edge of the fold, because the triangle's rows start in this column
        // and have just painted over it.
        dc.FillRect({w - fold - 1, 0, w - fold, fold}, 0x000000);
        // A line of text every four pixels below the fold. The upright picture, 42 high with a
        // fold of 8, gets seven lines from y = 12 to 36; the one on its side gets four, from 12 to
        // 24.
        for (int y = fold + 4; y + 2 < h - 3; y += 4)
            dc.FillRect({4, y, w - 5, y + 1}, 0x808080);
    };
    return box;
}

} // namespace

// Builds one caption and number box for a length. The box works in the user's measure unit while
// Params holds twips, so each limit or value is converted on its way in or out. Pass label when
// the caption has to change later, as it does for the left and right margins.
TUpDownEdit* TPageFormatForm::LengthBox(platform::TWinControl* page, const std::string& caption, int left, int top,
                                        platform::TLabel** label) {
    platform::TLabel* l = Label(page, caption, left, top + 3, 70);
    if (label)
        *label = l;
    auto* box = new TUpDownEdit(page);
    box->SetParent(page);
    box->SetBounds(left + 74, top, 80, 22);
    box->SetNrOfDigitsAfterSeparator(2);
    box->SetTailString(MeasureUnitSuffix());
    box->Min = 0;
    // A first limit for every length; SetDataToControls narrows it for margins and distances once
    // the page size is known.
    box->Max = TwipsToMeasureUnit(kMaxPageSide);
    // Capturing box lets one handler serve all the number boxes, each reporting itself to
    // ControlChange.
    box->OnValueChanged = [this, box](platform::TComponent*) { ControlChange(box); };
    box->AttachUpDown();
    return box;
}

// Works on a copy of params, so the caller's record stays as it was unless ShowPageSettingsDialog
// copies the result back.
TPageFormatForm::TPageFormatForm(TDoc& doc, const TPageParams& params, uint8_t applyTo)
    : TStdDlgForm(nullptr, 500, 330), Params(params), m_doc(doc) {
    SetCaption("Page Settings");
    SetHelpContext(kPageSettingsHelpContext);
    SetBorderStyle(platform::TBorderStyle::Dialog);
    PageCtrl = Place<platform::TPageControl>(this, "", 8, 8, 300, 250);
    MarginTabSheet = new platform::TTabSheet(this, PageCtrl, "Margins");
    PageFormatTabSheet = new platform::TTabSheet(this, PageCtrl, "Page Format");
    LayoutTabSheet = new platform::TTabSheet(this, PageCtrl, "Layout");

    TopMarginUpDnEdt = LengthBox(MarginTabSheet, "&Top:", 8, 10);
    BottomMarginUpDnEdt = LengthBox(MarginTabSheet, "&Bottom:", 8, 38);
    LeftMarginUpDnEdt = LengthBox(MarginTabSheet, "&Left:", 8, 66, &LeftMarginLbl);
    RightMarginUpDnEdt = LengthBox(MarginTabSheet, "&Right:", 8, 94, &RightMarginLbl);
    // The handler looks the member up when it runs, not when it is created, so it can name the box
    // this statement is still building.
    MirrorMarginChkBx = CheckBox(MarginTabSheet, "&Mirror margins", 8, 124, 200,
                                 [this] { ControlChange(MirrorMarginChkBx); });
    Label(MarginTabSheet, "From edge", 8, 152, 200);
    HeadMargUpDnEdt = LengthBox(MarginTabSheet, "&Header:", 16, 172);
    FootMargUpDnEdt = LengthBox(MarginTabSheet, "&Footer:", 16, 200);

    Label(PageFormatTabSheet, "Paper &format:", 8, 10, 200);
    // Lists the rows before kCustomPaperRow. The custom row is left out here because
    // SetDataToControls adds and removes it to suit the page size.
    std::vector<std::string> papers;
    for (int row = 0; row < kCustomPaperRow; ++row)
        papers.push_back(PaperSizeName(row, false));
    PredefPageInfoCmbBx = List(PageFormatTabSheet, 8, 28, 280, papers);
    PredefPageInfoCmbBx->OnSelect = [this](platform::TComponent*) { PredefPageInfoCmbBxChange(); };
    PageWidthUpDnEdt = LengthBox(PageFormatTabSheet, "&Width:", 8, 62);
    PageHeightUpDnEdt = LengthBox(PageFormatTabSheet, "&Height:", 8, 90);
    // Page sides need a lower limit as well; the other lengths may go down to 0.
    for (TUpDownEdit* size : {PageWidthUpDnEdt, PageHeightUpDnEdt}) {
        size->Min = TwipsToMeasureUnit(kMinPageSide);
        size->Max = TwipsToMeasureUnit(kMaxPageSide);
    }
    Label(PageFormatTabSheet, "Page orientation", 8, 124, 200);
    // The arguments 0 and 1 are the values Params.Orientation takes for portrait and landscape.
    PortraitRadBtn = Radio(PageFormatTabSheet, "&Portrait", 16, 146, 120, [this] { OrientRadBtnsClick(0); });
    LandscapeRadBtn = Radio(PageFormatTabSheet, "&Landscape", 16, 170, 120, [this] { OrientRadBtnsClick(1); });
    PortraitImg = OrientationPicture(PageFormatTabSheet, 150, 142, 32, 42);
    LandscapeImg = OrientationPicture(PageFormatTabSheet, 145, 147, 42, 32);

    Label(LayoutTabSheet, "Headers and footers", 8, 10, 200);
    DifferHeadFootChkBx = CheckBox(LayoutTabSheet, "Different &odd and even", 16, 32, 220,
                                   [this] { ControlChange(DifferHeadFootChkBx); });
    DifferFirstPageChkBx = CheckBox(LayoutTabSheet, "Different &first page", 16, 56, 220,
                                    [this] { ControlChange(DifferFirstPageChkBx); });
    SuppressEndnotesChkBx = CheckBox(LayoutTabSheet, "&Suppress endnotes", 8, 90, 220,
                                     [this] { ControlChange(SuppressEndnotesChkBx); });

    Label(this, "Preview", 318, 8, 170);
    PreviewImg = new platform::TPaintBox(this);
    PreviewImg->SetParent(this);
    PreviewImg->SetBounds(318, 28, 170, 180);
    PreviewImg->Color = 0xF0F0F0;
    // Paints from Params, not from the boxes, so a change shows up once it has been read into
    // Params and the picture has been invalidated.
    PreviewImg->OnPaint = [this](platform::TPaintBox& box, platform::TDeviceContext& dc) {
        dc.FillRect({0, 0, box.Width(), box.Height()}, 0xF0F0F0);
        DrawPagePreview(dc, {0, 0, box.Width(), box.Height()}, Params, kPreviewFrame, ApplyTo(), nullptr, nullptr);
    };
    Label(this, "&Apply to:", 318, 216, 170);
    ApplyToCmbBx = List(this, 318, 234, 170, {});
    uint8_t proposed = applyTo;
    FillApplyToChoices(doc, kApplyPageSettings, m_choices, proposed);
    // Selected text is not proposed, as the settings are applied to sections; the whole document
    // is proposed in its place.
    if (proposed == kApplySelectedText)
        proposed = kApplyWholeDocument;
    // Each row carries its apply-to code as item data, so the row number means nothing by itself.
    // If the proposed code is not among the choices, the first row stays selected.
    int selected = 0;
    for (size_t i = 0; i < m_choices.size(); ++i) {
        ApplyToCmbBx->AddItem(Utf8ToWide(ApplyToText(m_choices[i])), m_choices[i]);
        if (m_choices[i] == proposed)
            selected = int(i);
    }
    ApplyToCmbBx->SetItemIndex(selected);
    // The choice is not part of Params; the preview asks ApplyTo when it paints, so a repaint is
    // all that is needed.
    ApplyToCmbBx->OnSelect = [this](platform::TComponent*) { PreviewImg->Invalidate(); };

    Button(this, "&Default...", 8, 296, 90, [this] { DefBtnClick(); });
    Button(this, "Copy", 104, 296, 70, [this] { CopyBtnClick(); });
    PasteBtn = Button(this, "Paste", 180, 296, 70, [this] { PasteBtnClick(); });

    // Marks the range as absent. It stays so unless the user agrees to a wider range in
    // ConfirmContinuousSequence, and RunPageSettingsCommand turns the mark into a null range.
    Sequence.Start.Par = kNoSequence;
    DlgFormManager = new TDlgFormManager(this);
    // Registers all eight number boxes; paste and the margin correction later walk the manager's
    // edits to release them.
    for (TUpDownEdit* box : {TopMarginUpDnEdt, BottomMarginUpDnEdt, LeftMarginUpDnEdt, RightMarginUpDnEdt,
                             HeadMargUpDnEdt, FootMargUpDnEdt, PageWidthUpDnEdt, PageHeightUpDnEdt})
        DlgFormManager->AddEdit(box);
    DlgFormManager->OnSetDataToControls = [this](platform::TComponent*) { SetDataToControls(); };
    DlgFormManager->OnGetDataFromControls = [this](platform::TComponent*) { GetDataFromControls(); };
    // The first fill happens before the manager becomes active, so ControlChange ignores the
    // events it causes.
    SetDataToControls();
    DlgFormManager->Active = true;
    // The clamp to 0..2 matches the three tabs created above.
    PageCtrl->SetActivePageIndex(std::clamp(Run().LastPage, 0, 2));
}

// With no row selected the code is that of the whole document, so callers always get a usable one.
uint8_t TPageFormatForm::ApplyTo() const {
    const int index = ApplyToCmbBx->ItemIndex();
    return index >= 0 ? uint8_t(ApplyToCmbBx->ItemData(index)) : uint8_t(kApplyWholeDocument);
}

// Brings all controls, limits and captions in line with Params. Number boxes the form manager does
// not let it set keep their text, so a caller that wants its new values shown must release those
// boxes first.
void TPageFormatForm::SetDataToControls() {
    // The controls' own change events do not read them back half-filled.
    const bool updating = m_updating;
    m_updating = true;
    // Each margin by itself may use the page side less 180 twips: a height of 15840 allows 15660.
    // Two margins of 10000 both pass this limit, although together they do not fit;
    // CheckPageMargins tests the sum.
    TopMarginUpDnEdt->Max = TwipsToMeasureUnit(Params.PageHeight - kMinTextExtent);
    BottomMarginUpDnEdt->Max = TopMarginUpDnEdt->Max;
    LeftMarginUpDnEdt->Max = TwipsToMeasureUnit(Params.PageWidth - kMinTextExtent);
    RightMarginUpDnEdt->Max = LeftMarginUpDnEdt->Max;
    HeadMargUpDnEdt->Max = TopMarginUpDnEdt->Max;
    FootMargUpDnEdt->Max = TopMarginUpDnEdt->Max;
    const bool mirror = Params.MirrorMargins != 0;
    LeftMarginLbl->SetCaption(mirror ? "I&nside:" : "&Left:");
    RightMarginLbl->SetCaption(mirror ? "&Outside:" : "&Right:");
    const std::pair<TUpDownEdit*, int32_t> values[] = {
        {TopMarginUpDnEdt, Params.TopMargin},   {BottomMarginUpDnEdt, Params.BottomMargin},
        {LeftMarginUpDnEdt, Params.LeftMargin}, {RightMarginUpDnEdt, Params.RightMargin},
        {HeadMargUpDnEdt, Params.HeaderDistance}, {FootMargUpDnEdt, Params.FooterDistance},
        {PageWidthUpDnEdt, Params.PageWidth},   {PageHeightUpDnEdt, Params.PageHeight}};
    for (const auto& [box, twips] : values)
        if (DlgFormManager->CanSetControl(box)) {
            // Tracking is off while the program writes the value and then goes back to whatever it
            // was before.
            const bool tracking = box->TrackChanges;
            box->TrackChanges = false;
            box->SetValue(TwipsToMeasureUnit(twips));
            box->TrackChanges = tracking;
        }
    MirrorMarginChkBx->SetChecked(mirror);
    // An orientation code other than 0 or 1 checks neither button but shows the upright sheet.
    PortraitRadBtn->SetChecked(Params.Orientation == 0);
    LandscapeRadBtn->SetChecked(Params.Orientation == 1);
    PortraitImg->SetVisible(Params.Orientation != 1);
    LandscapeImg->SetVisible(Params.Orientation == 1);
    // The custom row sits behind the listed papers and exists only while the size matches none of
    // them. An item count above kCustomPaperRow therefore means it is there. It must be added
    // before the row is selected below.
    const int row = FindPaperSize(Params.PageWidth, Params.PageHeight);
    const bool hasCustom = PredefPageInfoCmbBx->ItemCount() > kCustomPaperRow;
    if (row == kCustomPaperRow && !hasCustom)
        PredefPageInfoCmbBx->AddItem(u"custom", kCustomPaperRow);
    else if (row != kCustomPaperRow && hasCustom) {
        std::vector<platform::TListItem> items = PredefPageInfoCmbBx->Items();
        items.resize(kCustomPaperRow);
        PredefPageInfoCmbBx->SetItems(items);
    }
    PredefPageInfoCmbBx->SetItemIndex(row);
    DifferHeadFootChkBx->SetChecked(Params.DifferentOddEven != 0);
    DifferFirstPageChkBx->SetChecked(Params.DifferentFirstPage != 0);
    SuppressEndnotesChkBx->SetChecked(Params.SuppressEndnotes != 0);
    PasteBtn->SetEnabled(Run().ClipboardFull);
    PreviewImg->Invalidate();
    // Restores the earlier value, not plain false, so a nested call does not end the protection of
    // the call around it.
    m_updating = updating;
}

// Reads the number boxes and check boxes into Params. A box without a usable value leaves its
// field at the last good one. Orientation and the listed paper are not read here, because their
// handlers write to Params directly.
void TPageFormatForm::GetDataFromControls() {
    const std::pair<TUpDownEdit*, int32_t*> fields[] = {
        {TopMarginUpDnEdt, &Params.TopMargin},     {BottomMarginUpDnEdt, &Params.BottomMargin},
        {LeftMarginUpDnEdt, &Params.LeftMargin},   {RightMarginUpDnEdt, &Params.RightMargin},
        {HeadMargUpDnEdt, &Params.HeaderDistance}, {FootMargUpDnEdt, &Params.FooterDistance},
        {PageWidthUpDnEdt, &Params.PageWidth},     {PageHeightUpDnEdt, &Params.PageHeight}};
    for (const auto& [box, field] : fields)
        if (DlgFormManager->IsUsableValue(box))
            *field = MeasureUnitToTwips(box->Value());
    Params.MirrorMargins = MirrorMarginChkBx->Checked();
    Params.DifferentOddEven = DifferHeadFootChkBx->Checked();
    Params.DifferentFirstPage = DifferFirstPageChkBx->Checked();
    Params.SuppressEndnotes = SuppressEndnotesChkBx->Checked();
}

// Passes a user's change on to the form manager, which holds the read and fill functions as its
// callbacks. Changes made before the dialog is ready or during a fill are dropped.
void TPageFormatForm::ControlChange(platform::TControl* control) {
    if (!DlgFormManager->Active || m_updating)
        return;
    DlgFormManager->ControlChanged(control);
}

// Turns the chosen paper into a page width and height; margins and orientation stay as they are.
void TPageFormatForm::PredefPageInfoCmbBxChange() {
    if (m_updating)
        return;
    const int row = PredefPageInfoCmbBx->ItemIndex();
    // The custom row merely describes the present size, so choosing it changes nothing, like
    // having no row at all.
    if (row < 0 || row >= kCustomPaperRow)
        return;
    const TPredefinedPageInfo& info = kPredefinedPages[row];
    // Table sizes are taken as upright and exchanged for landscape: an entry of 12240 by 15840
    // gives a page 15840 wide and 12240 high.
    const bool landscape = Params.Orientation == 1;
    Params.PageWidth = landscape ? info.Height : info.Width;
    Params.PageHeight = landscape ? info.Width : info.Height;
    // Releases both size boxes so that the refresh can overwrite what the user may have typed in
    // them.
    DlgFormManager->ReleaseControl(PageWidthUpDnEdt);
    DlgFormManager->ReleaseControl(PageHeightUpDnEdt);
    SetDataToControls();
}

// Exchanges the page sides if needed and records the new orientation. A click on the orientation
// already set does nothing, and the margins stay with their own sides.
void TPageFormatForm::OrientRadBtnsClick(uint8_t orientation) {
    if (m_updating || orientation == Params.Orientation)
        return;
    // Typed values must reach Params before it is changed, or the refresh at the end would bring
    // back older ones.
    GetDataFromControls();
    // The sides are exchanged only when the shape contradicts the new orientation. Going to
    // landscape, 12240 by 15840 becomes 15840 by 12240, while a page already wider than high, or a
    // square one, keeps its size.
    const bool suits = orientation == 0 ? Params.PageWidth <= Params.PageHeight : Params.PageWidth >= Params.PageHeight;
    if (!suits)
        std::swap(Params.PageWidth, Params.PageHeight);
    Params.Orientation = orientation;
    DlgFormManager->ReleaseControl(PageWidthUpDnEdt);
    DlgFormManager->ReleaseControl(PageHeightUpDnEdt);
    SetDataToControls();
}

// Reads the boxes first, so the copy holds what is on screen and not the state of the last
// refresh.
void TPageFormatForm::CopyBtnClick() {
    GetDataFromControls();
    Run().Clipboard = Params;
    Run().ClipboardFull = true;
    PasteBtn->SetEnabled(true);
}

void TPageFormatForm::PasteBtnClick() {
    if (!Run().ClipboardFull)
        return;
    Params = Run().Clipboard;
    // Releases every edit, so that pasted values also replace text the user was in the middle of
    // changing. The apply-to choice is not part of the record and stays.
    for (TValidationEdit* edit : DlgFormManager->Edits())
        DlgFormManager->ReleaseControl(edit);
    SetDataToControls();
}

void TPageFormatForm::DefBtnClick() {
    GetDataFromControls();
    // The service is an optional function; while it is not set, the button has no effect.
    const auto& apply = PrintShellServices().ApplyToDefaultTemplate;
    if (!apply)
        return;
    // The callback gets its own copy of the record and so does not depend on the dialog or on
    // later edits.
    const TPageParams params = Params;
    apply("Do you want the current page settings to become the default page settings?", [params](TDoc& templateDoc) {
        TSectionSettings settings;
        settings.PageParams = params;
        ApplySectionFormatting(templateDoc, kApplyWholeDocument, nullptr, settings, kApplyPageSettings);
    });
}

// Returns true when OK may go on. Margins that leave too little room for text are refused
// outright; margins outside the printer's printable area are put to the user, who may keep them.
bool TPageFormatForm::CheckPageMargins() {
    // With a width of 12240, margins of 1800 and 1800 need 3780 and pass; 6100 and 6100 need 12380
    // and are refused.
    if (Params.PageWidth < Params.LeftMargin + Params.RightMargin + kMinTextExtent) {
        ShowInfo("The left/right margins are too large for the page width.");
        return false;
    }
    if (Params.PageHeight < Params.TopMargin + Params.BottomMargin + kMinTextExtent) {
        ShowInfo("The top/bottom margins are too large for the page height.");
        return false;
    }
    // Header and footer distances matter to the printer check only if some page shows a header or
    // footer.
    const bool headers = DocumentShowsHeaderOrFooter(m_doc);
    const TMinMargins minimum =
        GetPrinterMinMargins("", {Params.PageWidth, Params.PageHeight, Params.Orientation == 1});
    const bool outside = Params.LeftMargin < minimum.Left || Params.TopMargin < minimum.Top ||
                         Params.RightMargin < minimum.Right || Params.BottomMargin < minimum.Bottom ||
                         (headers && (Params.HeaderDistance < minimum.Top || Params.FooterDistance < minimum.Bottom));
    if (!outside)
        return true;
    // Brings the margins into view before asking about them, as OK may have been pressed on
    // another tab.
    PageCtrl->SetActivePage(MarginTabSheet);
    const uint16_t answer =
        ShowOptionalMessage(OptionalMessage(kPrintableAreaMessage).Text, kMsgConfirm, kPrintableAreaMessage);
    // No keeps the margins as typed and lets OK continue.
    if (answer == kResultNo)
        return true;
    // Yes raises each value that is too small to the printer's minimum and lowers none: with a
    // minimum of 360, a margin of 200 becomes 360 and one of 500 stays.
    if (answer == kResultYes) {
        Params.LeftMargin = std::max(Params.LeftMargin, minimum.Left);
        Params.TopMargin = std::max(Params.TopMargin, minimum.Top);
        Params.RightMargin = std::max(Params.RightMargin, minimum.Right);
        Params.BottomMargin = std::max(Params.BottomMargin, minimum.Bottom);
        if (headers) {
            Params.HeaderDistance = std::max(Params.HeaderDistance, minimum.Top);
            Params.FooterDistance = std::max(Params.FooterDistance, minimum.Bottom);
        }
        for (TValidationEdit* edit : DlgFormManager->Edits())
            DlgFormManager->ReleaseControl(edit);
        SetDataToControls();
    }
    // Reached after Yes as well: the dialog stays open with the corrected values, and the user
    // confirms them with another OK.
    return false;
}

// Asks whether the settings should reach beyond the chosen sections when ExpandRangeToSections
// finds a wider run. Returns false only on Cancel. The question does not arise for other apply-to
// codes.
bool TPageFormatForm::ConfirmContinuousSequence() {
    const uint8_t code = ApplyTo();
    if (code != kApplyThisSection && code != kApplySelectedSections)
        return true;
    // Without paragraphs, last would be -1 and the clamps below would have an upper bound under
    // their lower one.
    if (m_doc.SectionCount() == 0 || m_doc.ParCount() == 0)
        return true;
    const int32_t last = m_doc.ParCount() - 1;
    TFragment range;
    if (code == kApplyThisSection) {
        const TSection& section = m_doc.SectionOfParagraph(std::clamp(m_doc.Caret.Par, 0, last));
        range.Start.Par = section.FirstPar;
        range.End.Par = section.LastPar;
    } else {
        // The selection is rounded out to whole sections: from the first paragraph of the section
        // it starts in to the last paragraph of the section it ends in.
        const TFragment span = m_doc.Selection.GetSpan();
        range.Start.Par = m_doc.SectionOfParagraph(std::clamp(span.Start.Par, 0, last)).FirstPar;
        range.End.Par = m_doc.SectionOfParagraph(std::clamp(span.End.Par, 0, last)).LastPar;
    }
    TFragment widened;
    ExpandRangeToSections(m_doc, range, widened);
    if (SameRange(range, widened))
        return true;
    // Counts the sections that overlap the widened range, both ends included. For paragraphs 10 to
    // 40 and sections 0-9, 10-25, 26-40 and 41-60, the count is 2.
    int32_t sections = 0;
    for (const TSection* section : m_doc.SectionRanges())
        if (section->LastPar >= widened.Start.Par && section->FirstPar <= widened.End.Par)
            ++sections;
    char text[2048];
    std::snprintf(text, sizeof text, OptionalMessage(kContinuousSequenceMessage).Text, static_cast<int>(sections));
    const uint16_t answer = ShowOptionalMessage(text, kMsgConfirm, kContinuousSequenceMessage);
    if (answer == kResultCancel)
        return false;
    // Any answer but Yes and Cancel goes on without a range, so the apply-to code alone decides
    // what is changed.
    if (answer == kResultYes)
        Sequence = widened;
    else
        Sequence.Start.Par = kNoSequence;
    return true;
}

// The base class sets the modal result first. Only a result of 1 is checked here, and putting it
// back to 0 keeps the dialog open.
void TPageFormatForm::DlgButtonClick(platform::TComponent* sender) {
    TStdDlgForm::DlgButtonClick(sender);
    if (ModalResult() != 1)
        return;
    // Must come before the reading: GetDataFromControls skips unusable values silently, and a
    // mistyped number would pass as the old one.
    if (!DlgFormManager->ValidateEdits()) {
        SetModalResult(0);
        return;
    }
    GetDataFromControls();
    // Margins go first, so the question about sections is not asked for settings that are then
    // refused.
    if (!CheckPageMargins() || !ConfirmContinuousSequence())
        SetModalResult(0);
}

// Nothing is written to the arguments or to the remembered tab unless the dialog ends with OK.
bool ShowPageSettingsDialog(TDoc& doc, TPageParams& params, uint8_t& applyTo, TFragment& sequence) {
    TPageFormatForm form(doc, params, applyTo);
    if (form.ShowModal() != 1)
        return false;
    Run().LastPage = std::max(0, form.PageCtrl->ActivePageIndex());
    params = form.Params;
    applyTo = form.ApplyTo();
    sequence = form.Sequence;
    return true;
}

void RunPageSettingsCommand(TDoc& doc) {
    TPageParams params;
    doc.GetPageParams(params);
    uint8_t applyTo = kApplyNone;
    TFragment sequence{};
    if (!ShowPageSettingsDialog(doc, params, applyTo, sequence))
        return;
    TSectionSettings settings;
    settings.PageParams = params;
    // The pointer refers to the local range, which lives until the call below returns.
    const TFragment* range = sequence.Start.Par == kNoSequence ? nullptr : &sequence;
    ApplySectionFormatting(doc, applyTo, range, settings, kApplyPageSettings);
}
