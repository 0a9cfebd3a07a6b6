/*
 * Runs the dialog that turns addresses into envelopes and prints them, adds them to a document, or
 * prints envelope pages already there. The envelope settings live in the shared options, not in
 * the form: ControlChange writes a control's change into them and Refresh copies them back, with
 * m_refreshing keeping the two from calling each other in a loop. Printing builds a hidden
 * document from the addresses, or takes the open one, and sends its pages to the printer. The
 * return address must be in the options before envelopes are made, as InsertEnvelopes is passed
 * only the delivery addresses.
 */
#include "dialogs/envelopes/EnvelopeForm.h"

#include "commands/CommandManager.h"
#include "dialogs/envelopes/AddressBookForms.h"
#include "dialogs/envelopes/Envelopes.h"
#include "dialogs/formatting/FontFormatForm.h"
#include "dialogs/printing/DialogControls.h"
#include "dialogs/printing/PrintJob.h"
#include "dialogs/printing/PrintShellServices.h"
#include "dialogs/printing/PrinterSetup.h"
#include "document/DocFlags.h"
#include "document/Document.h"
#include "document/Line.h"
#include "document/Page.h"
#include "document/PageView.h"
#include "document/PaperSizes.h"
#include "document/Paragraph.h"
#include "document/Styles.h"
#include "editing/Envelope.h"
#include "files/OpenDriver.h"
#include "files/RtfWriter.h"
#include "foundation/dialogs/ExtDialogs.h"
#include "foundation/dialogs/FilePreview.h"
#include "foundation/dialogs/StrEdit.h"
#include "foundation/drawing/Colors.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/text/TextUtils.h"
#include "foundation/ui/MessageBoxes.h"
#include "platform/PaintBox.h"
#include "platform/Screen.h"
#include "platform/Toolbar.h"
#include "platform/WorkArea.h"

#include <algorithm>
#include <filesystem>

using namespace platform;
using printing_controls::Button;
using printing_controls::Label;
using printing_controls::Place;

namespace {

constexpr int32_t kHelpEnvelopes = 37000;
constexpr int32_t kHelpFontFormat = 9000;
// Twips, 1440 to the inch, so a side may measure 1 to 22 inches. The size boxes get these limits
// in the user's unit, and ControlChange clamps to them again after converting back.
constexpr int32_t kMinSide = 1440;
constexpr int32_t kMaxSide = 31680;
constexpr int32_t kCmdNewDocument = 100;
constexpr const char* kEnvelopeJobName = "Quillane - Envelopes";

void UseArial(TControl& control) {
    TFontSpec font = control.Font();
    font.Name = "Arial";
    control.SetFont(font);
}

std::string MemoToAddress(const TMemo& memo) { return MemoTextToAddress(memo.Text()); }

// The paragraph holds an index into the style table; one outside the table counts as no address
// style. The style itself is recognised by its built-in id.
bool IsAddressStyle(const TDoc& doc, int32_t paragraph) {
    const int32_t style = doc.Par(paragraph).Format[kParStyle];
    if (!doc.Styles->ValidIndex(style))
        return false;
    const int32_t id = (*doc.Styles)[style].BuiltInId;
    return id == kStyleEnvelopeAddress || id == kStyleEnvelopeReturn;
}

int32_t PageOfLine(const TLine& line) {
    const TPage* page = line.Page.Get();
    return page ? page->PageIndex : -1;
}

// The first and last page a paragraph's lines lie on.
std::pair<int32_t, int32_t> PagesOfParagraph(const TDoc& doc, int32_t paragraph) {
    const TPar& par = doc.Par(paragraph);
    if (par.Lines.empty())
        return {-1, -1};
    return {PageOfLine(*par.Lines.front()), PageOfLine(*par.Lines.back())};
}

void MoveCaretToEndOfMainText(TDoc& doc) {
    const int32_t last = doc.StoryLastParagraph(kStoryMain);
    doc.SetCaretAt(last, doc.Par(last).CharCount() - 1, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
}

// A windowless document made for printing or previewing envelopes.
std::unique_ptr<TDoc> EnvelopeDocument(const std::vector<std::string>& addresses) {
    // RepaginateAll comes last because callers go on to count or paint the pages. The caller owns
    // the document.
    auto doc = std::make_unique<TDoc>();
    InitNewDocument(*doc);
    InsertEnvelopes(*doc, addresses, true);
    doc->RepaginateAll();
    return doc;
}

// The printer's physical size depends on the paper in use, so call this after SetUpPaper; w and h
// are the envelope's size in printer pixels.
TFeedOffset FeedOffsetFor(const TEnvelopeOptions& e, const TPrinterDocument& printer, int32_t w, int32_t h) {
    return EnvelopeFeedOffset(e.FeedMethod, e.FeedFace, printer.PhysicalWidth(), printer.PhysicalHeight(), w, h);
}

} // namespace

// Created at the first call and kept until the program ends, so the next print dialog starts from
// the last choices. PrintEnvelopes writes through the reference.
TEnvelopePrintSettings& LastEnvelopePrintSettings() {
    static TEnvelopePrintSettings settings;
    return settings;
}

// ---------------------------------------------------------------------------

TPrintEnvForm::TPrintEnvForm(const TEnvelopePrintSettings& settings)
    : TStdDlgForm(nullptr, 380, 150), Settings(settings) {
    SetCaption("Print Envelopes");
    SetBorderStyle(TBorderStyle::Dialog);
    Label(this, "&Name:", 10, 14, 60);
    PrinterCmbBx = new TComboBox(this, TComboStyle::DropDownList);
    PrinterCmbBx->SetParent(this);
    PrinterCmbBx->SetBounds(70, 10, 200, 22);
    const std::vector<std::string> printers = PrinterNames();
    std::string wanted = Settings.PrinterName.empty() ? DefaultPrinterName() : Settings.PrinterName;
    // Stays 0 when the wanted printer is not in the list, which selects the first one.
    int index = 0;
    for (size_t i = 0; i < printers.size(); ++i) {
        PrinterCmbBx->AddItem(Utf8ToWide(printers[i]), intptr_t(i));
        if (printers[i] == wanted)
            index = int(i);
    }
    PrinterCmbBx->SetItemIndex(index);
    PrintToFileChkBx = Place<TCheckBox>(this, "Print to fi&le", 280, 12, 100, 18);
    Label(this, "Number of &copies:", 10, 54, 120);
    CopiesEdt = Place<TEdit>(this, "1", 130, 50, 60, 22);
    CollateChkBx = Place<TCheckBox>(this, "C&ollate", 210, 52, 100, 18);
    CollateChkBx->SetChecked(Settings.Collate);
    const TScreenRect area = PrimaryWorkArea();
    SetLeft(area.Left + (area.Right - area.Left - Width()) / 2);
    SetTop(area.Top + (area.Bottom - area.Top - Height()) / 2);
}

// The base class handles the click first, since ModalResult is read right after it. Only a result
// of 1 gathers the controls into Settings.
void TPrintEnvForm::DlgButtonClick(TComponent* sender) {
    TStdDlgForm::DlgButtonClick(sender);
    if (ModalResult() != 1)
        return;
    const int index = PrinterCmbBx->ItemIndex();
    Settings.PrinterName = index >= 0 ? WideToUtf8(PrinterCmbBx->ItemText(index)) : std::string();
    // Choosing the file printer in the list counts as ticking the box. A path is asked for only
    // when none is set; cancelling that question takes back the result and leaves before the
    // copies are read.
    const bool toFile = PrintToFileChkBx->Checked() || Settings.PrinterName == kFilePrinterName;
    if (toFile && Settings.OutputFile.empty()) {
        TExSaveDialog dialog;
        dialog.Title = "Print to File";
        dialog.Filter = "PDF files (*.pdf)|*.pdf";
        dialog.DefaultExt = "pdf";
        dialog.FileName = "Envelopes.pdf";
        if (!dialog.Execute()) {
            SetModalResult(0);
            return;
        }
        Settings.OutputFile = dialog.FileName;
    }
    if (toFile)
        Settings.PrinterName = kFilePrinterName;
    const std::string copies = CopiesEdt->Text();
    int32_t n = 0;
    // Digits are gathered and other characters passed over: "12a" gives 12, and an empty box gives
    // 0, which the clamp raises to 1. Reading at most six characters holds n to 999999, so it
    // cannot overflow before the clamp to 9999.
    for (char c : copies.substr(0, 6))
        if (c >= '0' && c <= '9')
            n = n * 10 + (c - '0');
    Settings.Copies = std::clamp(n, 1, 9999);
    Settings.Collate = CollateChkBx->Checked();
}

// ---------------------------------------------------------------------------

bool PrintEnvelopePages(TDoc& doc, const std::vector<int32_t>& pages, int32_t copies, bool collate,
                        TPrinterDocument& printer) {
    // Prints `pages` (indexes into doc.Pages) as one job, making copies by repeating pages in the
    // loop. The document's zoom is left at the printer's resolution, so the caller must save and
    // restore it. False means that the job did not start or end, or that a page got no device
    // context.
    const TEnvelopeOptions& e = Options().Internal.Envelopes;
    std::vector<std::string> temporary;
    if (!printer.StartDoc(kEnvelopeJobName))
        return false;
    // No page has a side of -1, so the first page always sets up the paper; after that only a
    // change of size does.
    int32_t lastW = -1, lastH = -1;
    bool failed = false;
    for (int32_t k : EnvelopePrintOrder(int32_t(pages.size()), copies, collate)) {
        const int32_t index = pages[size_t(k)];
        if (index < 0 || index >= doc.PageCount())
            continue;
        TPage& page = *doc.Pages[size_t(index)];
        const int32_t pw = page.PageWidth > 0 ? page.PageWidth : page.Params().PageWidth;
        const int32_t ph = page.PageHeight > 0 ? page.PageHeight : page.Params().PageHeight;
        if (pw != lastW || ph != lastH) {
            // The short side is sought as the width whichever way the page lies, and the turn is
            // given separately through Landscape: a page of 12960 by 5940 twips asks for a paper
            // 5940 wide and 12960 high. Without a fitting paper the page's own size is used.
            const int32_t tw = TwipsToHundredthCm(std::min(pw, ph));
            const int32_t th = TwipsToHundredthCm(std::max(pw, ph));
            const TFittingPaper fit = FindFittingPaper(printer.PrinterName(), tw, th);
            TPrinterPaper paper;
            paper.Width = fit.NotFound ? tw : fit.Width;
            paper.Height = fit.NotFound ? th : fit.Height;
            paper.Landscape = EnvelopeFeedIsLandscape(e.FeedMethod);
            const int32_t code = PaperSizeCode(HundredthCmToTwips(paper.Width), HundredthCmToTwips(paper.Height));
            // The form's sides are passed in thousandths of a millimetre, hence the factor 100:
            // 1100 hundredths of a centimetre, or 11 cm, become 110000. The names gathered in
            // `temporary` are removed once the job has ended.
            if (code != 1 && code != 9)
                paper.FormName = GetPrinterFormName(printer.PrinterName(), std::min(paper.Width, paper.Height) * 100,
                                                    std::max(paper.Width, paper.Height) * 100, temporary);
            printer.SetUpPaper(paper);
            const int32_t screen = std::max(1, ScreenPixelsPerInch());
            // Zoom is relative to the screen's resolution: 600 dots per inch against a screen of
            // 96 ask for 600 * 100 / 96 = 625, held within the zoom limits. The section metrics
            // are updated after both zooms are set.
            doc.HorizontalZoom = std::clamp(printer.PixelsPerInchX() * 100 / screen, kMinZoom, kMaxZoom);
            doc.SetZoom(std::clamp(printer.PixelsPerInchY() * 100 / screen, kMinZoom, kMaxZoom));
            doc.UpdateSectionPixelMetrics();
            lastW = pw;
            lastH = ph;
        }
        // Twips to printer pixels: 12960 twips, or 9 inches, at 600 dots per inch are 5400. The
        // product is formed in 64 bits so that it cannot overflow before the division.
        const int32_t w = int32_t(int64_t(pw) * printer.PixelsPerInchX() / 1440);
        const int32_t h = int32_t(int64_t(ph) * printer.PixelsPerInchY() / 1440);
        const TFeedOffset offset = FeedOffsetFor(e, printer, w, h);
        TDeviceContext* dc = printer.StartPage();
        // Leaves the loop but not the function, because the job must still be ended and the
        // temporary forms removed.
        if (!dc) {
            failed = true;
            break;
        }
        dc->SetBkMode(TBkMode::Transparent);
        // The device's origin is the corner of the printable area, not of the sheet, so the
        // unprintable margin is taken off: an offset of 300 with a margin of 100 paints at 200.
        page.Paint(*dc, offset.X - printer.PhysicalOffsetX(), kAllParagraphs, offset.Y - printer.PhysicalOffsetY());
        printer.EndPage();
    }
    if (!printer.EndDoc())
        failed = true;
    RemoveTemporaryForms(printer.PrinterName(), temporary);
    return !failed;
}

// Decides whether the dialog offers its third mode. A single selection counts when one of its
// paragraphs has an address style; without a selection, or with several, the page holding the
// first line of the caret's paragraph is searched instead. Outside the main text the answer is
// false.
bool EnvelopeSelected(TDoc& doc) {
    if (doc.StoryOfParagraph(doc.Caret.Par) != kStoryMain)
        return false;
    if (doc.HasSingleSelection()) {
        const TFragment f = doc.Selection.First();
        const int32_t first = std::min(f.Start.Par, f.End.Par);
        const int32_t last = std::max(f.Start.Par, f.End.Par);
        for (int32_t p = first; p <= last; ++p)
            if (IsAddressStyle(doc, p))
                return true;
        return false;
    }
    const int32_t page = PagesOfParagraph(doc, doc.Caret.Par).first;
    if (page < 0 || page >= doc.PageCount())
        return false;
    for (const TLine* line : doc.Pages[size_t(page)]->Lines)
        if (line->Par && IsAddressStyle(doc, line->Par->Index))
            return true;
    return false;
}

// Takes the pages from the first fragment's start to the last fragment's end, including those
// between fragments: a selection from page index 2 to 4 gives 2, 3, 4. The pages are not tested
// for envelopes here.
std::vector<int32_t> SelectedEnvelopePages(TDoc& doc) {
    int32_t first = 0, last = 0;
    if (doc.HasSelection()) {
        const TFragment f = doc.Selection.First();
        const TFragment l = doc.Selection.Last();
        first = PagesOfParagraph(doc, std::min(f.Start.Par, f.End.Par)).first;
        last = PagesOfParagraph(doc, std::max(l.Start.Par, l.End.Par)).second;
    } else {
        first = last = PagesOfParagraph(doc, doc.Caret.Par).first;
    }
    std::vector<int32_t> pages;
    // An end that lies on no page gives last = -1 and so an empty list; such a start is raised to
    // page 0.
    for (int32_t p = std::max(0, first); p <= last && p < doc.PageCount(); ++p)
        pages.push_back(p);
    return pages;
}

// ---------------------------------------------------------------------------

namespace {
// The full layout's feed panel and button row, below the options.
constexpr int kFeedTop = 474;
constexpr int kButtonsTop = 552;
} // namespace

// Builds the controls of all three modes at once, then picks the starting mode and lets Refresh
// fill and arrange them. `doc` may be null; the third mode is then disabled, so being in it means
// that there is a document.
TEnvelopeForm::TEnvelopeForm(TDoc* doc) : TFormEx(nullptr), m_doc(doc) {
    SetCaption("Envelopes");
    SetHelpContext(kHelpEnvelopes);
    SetBorderStyle(TBorderStyle::Dialog);
    SetBounds(0, 0, 640, 520);
    // Set while the controls are made, because their handlers lead to Refresh, which touches
    // controls that do not exist yet.
    m_refreshing = true;
    auto* printPanel = Place<TPanel>(this, "", 8, 8, 624, 86);
    AddresseeRadBtn1 = Place<TRadioButton>(printPanel, "Create envelope for a &single addressee", 6, 6, 400, 20);
    AddresseeRadBtn2 = Place<TRadioButton>(printPanel, "Create envelopes for &multiple addressees", 6, 32, 400, 20);
    AddresseeRadBtn3 = Place<TRadioButton>(printPanel, "Print envelope(s) selected in the document", 6, 58, 400, 20);
    for (TRadioButton* radio : {AddresseeRadBtn1, AddresseeRadBtn2, AddresseeRadBtn3})
        radio->OnClick = [this, radio](TComponent*) {
            if (m_refreshing || !radio->Checked())
                return;
            m_modeChanged = true;
            Refresh();
        };
    AddresseeRadBtn1->SetChecked(true);

    DelivAddrLbl = Label(this, "&Delivery address:", 8, 102, 200);
    SelectDelivAddrSpdBtn = Button(this, "...", 280, 98, 30, [this] { SelectSingleAddrBtnClick(true); });
    SetControlHint(*SelectDelivAddrSpdBtn, "Select delivery address");
    DelivAddrMemo = Place<TMemo>(this, "", 8, 124, 302, 96);
    UseArial(*DelivAddrMemo);
    DelivAddr2Lbl = Label(this, "&Delivery addresses:", 8, 102, 200);
    MailListEdt = Place<TEdit>(this, "", 8, 124, 268, 22);
    MailListEdt->SetReadOnly(true);
    ChooseMailListSpdBtn = Button(this, "...", 280, 123, 30, [this] { ChooseMailListBtnClick(); });
    SetControlHint(*ChooseMailListSpdBtn, "Select delivery addresses");
    DelivAddr3Lbl = Label(this, "Envelopes will be printed for all selected addresses.", 8, 152, 302);
    DelivAddr3Lbl->SetWordWrap(true);

    RetAddrLbl = Label(this, "&Return address:", 330, 102, 150);
    OmitChkBx = Place<TCheckBox>(this, "&Omit", 480, 100, 70, 18);
    OmitChkBx->OnClick = [this](TComponent*) { ControlChange(OmitChkBx); };
    SelectRetAddrSpdBtn = Button(this, "...", 600, 98, 30, [this] { SelectSingleAddrBtnClick(false); });
    SetControlHint(*SelectRetAddrSpdBtn, "Select return address");
    RetAddrMemo = Place<TMemo>(this, "", 330, 124, 300, 96);
    UseArial(*RetAddrMemo);
    // The option holds the address in escaped form; OKBtnClick and PreviewSpdBtnClick escape it
    // again when they store it.
    RetAddrMemo->SetText(AddressToMemoText(UnescapeReturnAddress(Options().Internal.Envelopes.RetAddr)));

    OptionsPanel = Place<TPanel>(this, "", 8, 228, 624, 240);
    Label(OptionsPanel, "Options", 6, 2, 100);
    Label(OptionsPanel, "Envelope si&ze:", 6, 24, 100);
    SizeCmbBx = new TComboBox(OptionsPanel, TComboStyle::DropDownList);
    SizeCmbBx->SetParent(OptionsPanel);
    SizeCmbBx->SetBounds(110, 20, 270, 22);
    // The list keeps the order of the paper table, so list index plus kFirstEnvelopeRow is the
    // table row; Refresh and ControlChange rely on that sum.
    for (int i = 0; i < kEnvelopeRowCount; ++i)
        SizeCmbBx->AddItem(Utf8ToWide(PaperSizeName(kFirstEnvelopeRow + i, true)), kFirstEnvelopeRow + i);
    SizeCmbBx->OnSelect = [this](TComponent*) { ControlChange(SizeCmbBx); };
    // Makes a number box with two decimals. Percentages are held in hundredths, so 4000 reads
    // 40.00% and the increment of 100 is one percent.
    auto box = [this](TWinControl* parent, const std::string& caption, int left, int top, bool length) {
        Label(parent, caption, left, top + 3, 70);
        auto* edit = new TUpDownEdit(parent);
        edit->SetParent(parent);
        edit->SetBounds(left + 70, top, 80, 22);
        edit->SetNrOfDigitsAfterSeparator(2);
        if (length) {
            edit->SetTailString(MeasureUnitSuffix());
            edit->Min = TwipsToMeasureUnit(kMinSide);
            edit->Max = TwipsToMeasureUnit(kMaxSide);
        } else {
            edit->SetTailString("%");
            edit->Increment = 100;
        }
        edit->OnValueChanged = [this, edit](TComponent*) { ControlChange(edit); };
        edit->AttachUpDown();
        // Refresh fills boxes that are empty, so the first Refresh loads these from the options.
        edit->SetEmpty(true);
        return edit;
    };
    WidthUpDnEdt = box(OptionsPanel, "&Width:", 6, 50, true);
    HeightUpDnEdt = box(OptionsPanel, "&Height:", 6, 78, true);
    Label(OptionsPanel, "Delivery address:", 200, 50, 180);
    DelivAddrLeftUpDnEdt = box(OptionsPanel, "From &left:", 200, 70, false);
    DelivAddrTopUpDnEdt = box(OptionsPanel, "From &top:", 200, 96, false);
    DelivAddrFntBtn = Button(OptionsPanel, "&Font...", 200, 124, 80, [this] { AddrFntBtnClick(kStyleEnvelopeAddress); });
    Label(OptionsPanel, "Return address:", 410, 50, 180);
    RetAddrLeftUpDnEdt = box(OptionsPanel, "From l&eft:", 410, 70, false);
    RetAddrTopUpDnEdt = box(OptionsPanel, "From to&p:", 410, 96, false);
    RetAddrFntBtn = Button(OptionsPanel, "Fo&nt...", 410, 124, 80, [this] { AddrFntBtnClick(kStyleEnvelopeReturn); });
    // Hundredths of a percent: the delivery address may start 40 to 80% from the top, the return
    // address only within the top 20%.
    DelivAddrLeftUpDnEdt->Min = 0;
    DelivAddrLeftUpDnEdt->Max = 8000;
    DelivAddrTopUpDnEdt->Min = 4000;
    DelivAddrTopUpDnEdt->Max = 8000;
    RetAddrLeftUpDnEdt->Min = 0;
    RetAddrLeftUpDnEdt->Max = 8000;
    RetAddrTopUpDnEdt->Min = 0;
    RetAddrTopUpDnEdt->Max = 2000;
    const std::array<std::pair<int, int>, 4> labelAt{{{200, 150}, {300, 150}, {410, 150}, {510, 150}}};
    for (size_t i = 0; i < 4; ++i)
        PositionLbls[i] = Label(OptionsPanel, "", labelAt[i].first, labelAt[i].second, 100);
    Label(OptionsPanel, "Preview:", 6, 106, 100);
    PreviewSpdBtn = Button(OptionsPanel, "Preview", 110, 102, 70, [this] { PreviewSpdBtnClick(); });
    SetControlHint(*PreviewSpdBtn, "Preview");
    // Tall enough that the envelope shows at a readable scale.
    PreviewPaintBx = Place<TPaintBox>(OptionsPanel, "", 6, 128, 174, 106);
    PreviewPaintBx->Color = 0xF0F0F0;
    PreviewPaintBx->OnPaint = [](TPaintBox& b, TDeviceContext& dc) {
        const TEnvelopeOptions& e = Options().Internal.Envelopes;
        TPageParams params;
        params.PageWidth = e.Width;
        params.PageHeight = e.Height;
        dc.SetBrush({TBrushStyle::Solid, b.Color});
        DrawPagePreview(dc, {0, 0, b.Width(), b.Height()}, params, kPreviewEnvelope, 0, nullptr, nullptr);
    };
    PreviewPaintBx->OnDblClick = [this](TComponent*) { PreviewSpdBtnClick(); };

    FeedPanel = Place<TPanel>(this, "", 8, kFeedTop, 624, 70);
    Label(FeedPanel, "Feed method:", 6, 4, 100);
    for (int t = 0; t < 6; ++t) {
        auto* feed = Place<TPaintBox>(FeedPanel, "", 100 + t * 64, 4, 60, 60);
        feed->OnPaint = [this, t](TPaintBox& b, TDeviceContext& dc) { DrawFeedBox(dc, t, b.Width(), b.Height()); };
        // The method is stored here because ControlChange has no branch for a feed box; the call
        // then leads to Refresh, which redraws all six.
        feed->OnMouseDown = [this, t, feed](TPaintBox&, int, int) {
            Options().Internal.Envelopes.FeedMethod = uint8_t(t);
            ControlChange(feed);
        };
        FeedBoxes[size_t(t)] = feed;
    }
    FaceUpRadBtn = Place<TRadioButton>(FeedPanel, "Face &up", 500, 10, 100, 20);
    FaceDnRadBtn = Place<TRadioButton>(FeedPanel, "Fa&ce down", 500, 36, 100, 20);
    FaceUpRadBtn->OnClick = [this](TComponent*) { ControlChange(FaceUpRadBtn); };
    FaceDnRadBtn->OnClick = [this](TComponent*) { ControlChange(FaceDnRadBtn); };

    // The handler reads PrintBtn through the form when clicked, by which time the member is set. A
    // false from OKBtnClick keeps the form open.
    PrintBtn = Button(this, "Print", 370, kButtonsTop, 80, [this] {
        if (OKBtnClick(PrintBtn))
            SetModalResult(1);
    });
    PrintBtn->SetDefault(true);
    AddToDocBtn = Button(this, "&Add to Document", 456, kButtonsTop, 100, [this] {
        if (OKBtnClick(AddToDocBtn))
            SetModalResult(1);
    });
    CloseBtn = Button(this, "Close", 562, kButtonsTop, 70, [this] {
        if (OKBtnClick(CloseBtn))
            SetModalResult(1);
    });
    CloseBtn->SetCancel(true);

    // Envelopes already in the document select the third mode.
    bool found = false;
    if (m_doc && m_doc->StoryOfParagraph(m_doc->Caret.Par) == kStoryMain) {
        found = EnvelopeSelected(*m_doc);
        // With nothing selected but envelopes elsewhere in the document, the caret goes to the end
        // of the main text, where AddToDocument also puts it, and the test is repeated.
        if (!found && !m_doc->HasSelection() && CountEnvelopePages(*m_doc) > 0) {
            MoveCaretToEndOfMainText(*m_doc);
            found = EnvelopeSelected(*m_doc);
        }
    }
    if (found)
        AddresseeRadBtn3->SetChecked(true);
    else
        AddresseeRadBtn3->SetEnabled(false);
    m_refreshing = false;
    m_modeChanged = true; // placed in the middle of the work area once
    Refresh();
    if (!found)
        DelivAddrMemo->SetFocus();
}

TEnvelopeForm::~TEnvelopeForm() = default;

TEnvelopeMode TEnvelopeForm::Mode() const {
    if (AddresseeRadBtn3->Checked())
        return TEnvelopeMode::InDocument;
    return AddresseeRadBtn2->Checked() ? TEnvelopeMode::Multiple : TEnvelopeMode::Single;
}

// Brings the controls in line with the mode and the options. m_refreshing is put back to its
// earlier value rather than to false, so a call made while it was set leaves the handlers muted.
void TEnvelopeForm::Refresh() {
    const bool was = m_refreshing;
    m_refreshing = true;
    const TEnvelopeMode mode = Mode();
    const bool single = mode == TEnvelopeMode::Single;
    const bool multiple = mode == TEnvelopeMode::Multiple;
    const bool inDocument = mode == TEnvelopeMode::InDocument;
    DelivAddrLbl->SetVisible(single);
    DelivAddrMemo->SetVisible(single);
    SelectDelivAddrSpdBtn->SetVisible(single);
    DelivAddr2Lbl->SetVisible(multiple);
    MailListEdt->SetVisible(multiple);
    ChooseMailListSpdBtn->SetVisible(multiple);
    DelivAddr3Lbl->SetVisible(multiple);
    MailListEdt->SetText(std::to_string(MailList.size()) + " address(es) selected");
    for (TControl* c : std::initializer_list<TControl*>{RetAddrLbl, OmitChkBx, SelectRetAddrSpdBtn, RetAddrMemo,
                                                         OptionsPanel, AddToDocBtn})
        c->SetVisible(!inDocument);
    // The third mode shows only the feed: the window shrinks to it.
    FeedPanel->SetTop(inDocument ? 102 : kFeedTop);
    // The feed panel moved up to 102 is 70 high and ends at 172, so the buttons fit at 180.
    for (TButton* b : {PrintBtn, AddToDocBtn, CloseBtn})
        b->SetTop(inDocument ? 180 : kButtonsTop);
    SetHeight(inDocument ? 250 : kButtonsTop + 70);

    TEnvelopeOptions& e = Options().Internal.Envelopes;
    OmitChkBx->SetChecked(e.OmitRetAddr);
    RetAddrMemo->SetReadOnly(e.OmitRetAddr);
    SetControlColors(*RetAddrMemo, e.OmitRetAddr ? TColorRef(SystemColor(TSystemColor::ButtonFace)) : kInvalidColor,
                     kInvalidColor);
    // The list has an extra row, "custom", only while the size matches no table row. It is then
    // the last, at index kEnvelopeRowCount; once a known size returns, the list is cut back to the
    // table's rows.
    const int found = FindEnvelopeSize(e.Width, e.Height);
    const bool hasCustom = SizeCmbBx->ItemCount() > kEnvelopeRowCount;
    if (found < 0 && !hasCustom)
        SizeCmbBx->AddItem(u"custom", -1);
    if (found >= 0 && hasCustom) {
        std::vector<TListItem> items = SizeCmbBx->Items();
        items.resize(kEnvelopeRowCount);
        SizeCmbBx->SetItems(items);
    }
    SizeCmbBx->SetItemIndex(found >= 0 ? found - kFirstEnvelopeRow : kEnvelopeRowCount);
    const std::array<std::pair<TUpDownEdit*, int32_t>, 6> values{{{WidthUpDnEdt, TwipsToMeasureUnit(e.Width)},
                                                                  {HeightUpDnEdt, TwipsToMeasureUnit(e.Height)},
                                                                  {DelivAddrLeftUpDnEdt, e.DA_Left},
                                                                  {DelivAddrTopUpDnEdt, e.DA_Top},
                                                                  {RetAddrLeftUpDnEdt, e.RA_Left},
                                                                  {RetAddrTopUpDnEdt, e.RA_Top}}};
    // Only empty or invalid boxes are filled, so a valid entry is not rewritten while the user
    // types. To force a new value, clear the text first, as ControlChange does after a choice of
    // size.
    for (const auto& [edit, value] : values)
        if (edit->Text().empty() || !edit->IsValid()) {
            const bool tracking = edit->TrackChanges;
            edit->TrackChanges = false;
            edit->SetEmpty(false);
            edit->SetValue(value);
            edit->TrackChanges = tracking;
        }
    const std::array<std::pair<int32_t, int32_t>, 4> shares{
        {{e.Width, e.DA_Left}, {e.Height, e.DA_Top}, {e.Width, e.RA_Left}, {e.Height, e.RA_Top}}};
    for (size_t i = 0; i < 4; ++i) {
        // Shares are ten-thousandths of the side: 4000 of a width of 12960 twips gives 12960 *
        // 4000 / 10000 = 5184 twips, shown in the user's unit. Even indexes are widths, odd ones
        // heights.
        const std::string measure = FormatMeasure(int32_t(int64_t(shares[i].first) * shares[i].second / 10000));
        PositionLbls[i]->SetCaption(std::string(i % 2 == 0 ? "of width (" : "of height (") + measure + ")");
    }
    FaceUpRadBtn->SetChecked(e.FeedFace);
    FaceDnRadBtn->SetChecked(!e.FeedFace);
    for (TPaintBox* feed : FeedBoxes)
        feed->Invalidate();
    PreviewPaintBx->Invalidate();
    if (m_modeChanged) {
        // Centred anew when the mode changed the window's size.
        const TScreenRect area = PrimaryWorkArea();
        // Half the spare room goes on each side: a window 640 wide in an area from 0 to 1920
        // starts at 640.
        SetLeft(area.Left + (area.Right - area.Left - Width()) / 2);
        SetTop(area.Top + (area.Bottom - area.Top - Height()) / 2);
        m_modeChanged = false;
    }
    m_refreshing = was;
}

// Takes the change of one control into the options, then refreshes the others. It does nothing
// while m_refreshing is set, since Refresh itself changes controls.
void TEnvelopeForm::ControlChange(TControl* control) {
    if (m_refreshing)
        return;
    TEnvelopeOptions& e = Options().Internal.Envelopes;
    if (auto* edit = dynamic_cast<TUpDownEdit*>(control)) {
        // Returning without Refresh matters: Refresh replaces invalid text with the stored value
        // and would wipe out a half-typed number.
        if (!edit->IsValid())
            return;
        edit->TakeValueFromText();
        const int32_t v = edit->Value();
        if (edit == WidthUpDnEdt)
            e.Width = std::clamp(MeasureUnitToTwips(v), kMinSide, kMaxSide);
        else if (edit == HeightUpDnEdt)
            e.Height = std::clamp(MeasureUnitToTwips(v), kMinSide, kMaxSide);
        else if (edit == DelivAddrLeftUpDnEdt)
            e.DA_Left = v;
        else if (edit == DelivAddrTopUpDnEdt)
            e.DA_Top = v;
        else if (edit == RetAddrLeftUpDnEdt)
            e.RA_Left = v;
        else if (edit == RetAddrTopUpDnEdt)
            e.RA_Top = v;
    } else if (control == SizeCmbBx) {
        const int index = SizeCmbBx->ItemIndex();
        // The "custom" row, at index kEnvelopeRowCount, is passed over and changes no size. For a
        // table row the longer side becomes the width: 5940 by 12960 is stored as 12960 wide and
        // 5940 high.
        if (index >= 0 && index < kEnvelopeRowCount) {
            const TPredefinedPageInfo& row = kPredefinedPages[kFirstEnvelopeRow + index];
            e.Width = std::max(row.Width, row.Height);
            e.Height = std::min(row.Width, row.Height);
            // Emptied so that Refresh fills in the new size; a box with a valid number would keep
            // showing the old one.
            for (TUpDownEdit* edit : {WidthUpDnEdt, HeightUpDnEdt}) {
                const bool tracking = edit->TrackChanges;
                edit->TrackChanges = false;
                edit->SetText("");
                edit->TrackChanges = tracking;
            }
        }
    }
    // Read at each accepted change, whichever control caused it, so the Omit box and the face
    // buttons need no branch above.
    e.OmitRetAddr = OmitChkBx->Checked();
    e.FeedFace = FaceUpRadBtn->Checked();
    Refresh();
}

void TEnvelopeForm::DrawFeedBox(TDeviceContext& dc, int method, int width, int height) {
    const TEnvelopeOptions& e = Options().Internal.Envelopes;
    dc.FillRect({0, 0, width, height}, TColorRef(SystemColor(TSystemColor::Window)));
    // The tray, and the envelope in it as the feed method places it.
    const TRect tray{width / 2 - 14, 6, width / 2 + 14, height - 6};
    dc.SetPen({TPenStyle::Solid, 1, Rgb(96, 96, 96)});
    dc.SetBrush({TBrushStyle::Solid, Rgb(224, 224, 224)});
    dc.Rectangle(tray);
    const bool landscape = EnvelopeFeedIsLandscape(method);
    const int ew = landscape ? 26 : 12;
    const int eh = landscape ? 14 : 26;
    int x = tray.Left + 1, y = tray.Top + 1;
    // Room left inside the tray. In a box of 60 by 60 the tray is 28 by 48, with 26 by 46 inside,
    // so an upright envelope of 12 by 26 can move 14 across and a lying one of 26 by 14 can move
    // 32 down.
    const int freeW = (tray.Right - tray.Left - 2) - ew;
    const int freeH = (tray.Bottom - tray.Top - 2) - eh;
    // Methods 1 and 2 centre the envelope or push it right, and 4 centres it vertically. Method 3
    // puts it at the bottom when face up, method 5 when face down; otherwise it stays at the top.
    if (method == 1)
        x += freeW / 2;
    else if (method == 2)
        x += freeW;
    else if (method == 4)
        y += freeH / 2;
    else if ((method == 3 && e.FeedFace) || (method == 5 && !e.FeedFace))
        y += freeH;
    if (landscape)
        x = tray.Left + 1;
    const TRect env{x, y, x + ew, y + eh};
    dc.SetBrush({TBrushStyle::Solid, e.FeedFace ? Rgb(255, 255, 255) : Rgb(200, 176, 120)});
    dc.Rectangle(env);
    if (e.FeedFace) {
        // The stamp corner of an envelope seen from its face.
        dc.FillRect({env.Right - 5, env.Top + 2, env.Right - 2, env.Top + 5}, Rgb(200, 0, 0));
    } else {
        dc.MoveTo(env.Left, env.Top);
        dc.LineTo((env.Left + env.Right) / 2, (env.Top + env.Bottom) / 2);
        dc.LineTo(env.Right, env.Top);
    }
    if (method == e.FeedMethod) {
        // The null brush keeps the outlines from painting over the picture; two nested ones make a
        // frame two pixels thick.
        dc.SetBrush({TBrushStyle::Null, 0});
        dc.SetPen({TPenStyle::Solid, 1, Rgb(0, 120, 215)});
        dc.Rectangle({1, 1, width - 1, height - 1});
        dc.Rectangle({2, 2, width - 2, height - 2});
    }
}

// Cancelling or choosing nothing leaves the memo as it is; otherwise its text is replaced by the
// first chosen address.
void TEnvelopeForm::SelectSingleAddrBtnClick(bool delivery) {
    if (!AddressBooksAvailable())
        return;
    TAddressList chosen;
    if (!ChooseAddresses("", chosen, false) || chosen.empty())
        return;
    (delivery ? DelivAddrMemo : RetAddrMemo)->SetText(AddressToMemoText(chosen.front()->Address));
}

void TEnvelopeForm::ChooseMailListBtnClick() {
    if (!AddressBooksAvailable())
        return;
    TAddressList chosen;
    // An accepted choice replaces the list, even by an empty one, which Validate then refuses;
    // cancelling keeps the former list.
    if (ChooseAddresses("", chosen, true))
        MailList = std::move(chosen);
    Refresh();
}

// The address fonts are stored as RTF text whose styles carry them. It is opened in a temporary
// document, one style's character format is edited and the whole is written back, so the other
// address keeps its style. The early returns leave the option as it was.
void TEnvelopeForm::AddrFntBtnClick(int32_t styleId) {
    const std::string rtf = EnvelopeAddressFontRtf();
    auto doc = std::make_unique<TDoc>();
    TDocOpeningOptions o;
    o.Source = kSourceMemory;
    o.Format = 0;
    o.Buffer = reinterpret_cast<const uint8_t*>(rtf.data());
    o.Length = int32_t(rtf.size());
    if (!OpenDocument(*doc, o))
        return;
    const int32_t index = doc->Styles->IndexOfBuiltIn(styleId);
    if (index < 0)
        return;
    TStyle& style = (*doc->Styles)[index];
    TCharFormat format = style.CharFormat;
    if (!ShowFontFormatDialog(format, 1, kHelpFontFormat))
        return;
    style.CharFormat = format;
    // This is a shared saving option, so it is switched off just for this write and restored on
    // both ways out, the exception included.
    bool& compact = Options().LoadSave.SuperCmpctSave;
    const bool before = compact;
    compact = false;
    std::string written;
    try {
        written = WriteRtfToString(*doc);
    } catch (...) {
        compact = before;
        throw;
    }
    compact = before;
    std::erase_if(written, [](char c) { return c == '\r' || c == '\n'; });
    Options().Internal.Envelopes.AddrFont = written;
    PreviewPaintBx->Invalidate();
}

std::string TEnvelopeForm::ReturnAddress() const {
    return MemoToAddress(*RetAddrMemo).substr(0, kMaxAddressText);
}

// Single mode gives exactly one entry, even a blank one, which Validate has to catch beforehand;
// the third mode gives none.
std::vector<std::string> TEnvelopeForm::DeliveryAddresses() const {
    std::vector<std::string> out;
    if (Mode() == TEnvelopeMode::Single)
        out.push_back(MemoToAddress(*DelivAddrMemo));
    else if (Mode() == TEnvelopeMode::Multiple)
        for (const auto& entry : MailList)
            out.push_back(entry->Address);
    return out;
}

// Reports the first entry that fails and stops there. The test of the return address does not look
// at the mode, so callers skip Validate in the third mode, where that box is hidden.
bool TEnvelopeForm::Validate() {
    const TEnvelopeMode mode = Mode();
    auto blank = [](std::string text) {
        std::erase_if(text, [](char c) { return c == '\r' || c == '\n' || c == ' '; });
        return text.empty();
    };
    if (mode == TEnvelopeMode::Single && blank(DelivAddrMemo->Text())) {
        ShowInfo("Please specify delivery address.");
        DelivAddrMemo->SetFocus();
        return false;
    }
    if (mode == TEnvelopeMode::Multiple && MailList.empty()) {
        ShowInfo("No addresses are currently selected. Please select addresses and try again.");
        return false;
    }
    if (!OmitChkBx->Checked() && blank(RetAddrMemo->Text())) {
        ShowInfo("Please specify return address, or check the \"Omit\" box.");
        RetAddrMemo->SetFocus();
        return false;
    }
    // An empty box is let through, because the options still hold its last accepted value.
    for (TUpDownEdit* edit : {WidthUpDnEdt, HeightUpDnEdt, DelivAddrLeftUpDnEdt, DelivAddrTopUpDnEdt,
                              RetAddrLeftUpDnEdt, RetAddrTopUpDnEdt})
        if (!edit->Text().empty() && !edit->IsValid()) {
            edit->ShowValidationError();
            return false;
        }
    return true;
}

void TEnvelopeForm::PreviewSpdBtnClick() {
    if (Mode() == TEnvelopeMode::InDocument || !Validate())
        return;
    Options().Internal.Envelopes.RetAddr = EscapeReturnAddress(ReturnAddress());
    std::vector<std::string> addresses = DeliveryAddresses();
    // Validate has made sure of at least one address; the rest are dropped, so 50 chosen addresses
    // still preview one envelope.
    addresses.resize(1);
    std::unique_ptr<TDoc> doc = EnvelopeDocument(addresses);
    doc->SetFlag(kFlagRendersPreview, true);
    doc->SetZoom(100);
    doc->UpdateSectionPixelMetrics();
    ShowDocPreview(*doc);
}

// Returns whether the form may close; false comes only from a failed validation. The return
// address is stored before the button is looked at, so Close keeps it too.
bool TEnvelopeForm::OKBtnClick(TButton* button) {
    Options().Internal.Envelopes.RetAddr = EscapeReturnAddress(ReturnAddress());
    const TEnvelopeMode mode = Mode();
    if (button == CloseBtn)
        return true;
    if (mode != TEnvelopeMode::InDocument && !Validate())
        return false;
    if (button == PrintBtn)
        PrintEnvelopes();
    else if (button == AddToDocBtn)
        AddToDocument();
    return true;
}

void TEnvelopeForm::AddToDocument() {
    TDoc* doc = m_doc;
    // Without a document, one is made by command and fetched as the active one; if there still is
    // none, nothing is added.
    if (!doc) {
        CommandManager().ExecuteCommand(kCmdNewDocument);
        doc = CommandManager().ActiveDoc();
        if (!doc)
            return;
    } else {
        // Header and footer editing is left first, since the caret is about to go to the main
        // text.
        if (doc->IsEditingHeaderFooter())
            doc->ToggleHeaderFooterMode(kNoObject, doc->Caret.Page, nullptr);
        MoveCaretToEndOfMainText(*doc);
    }
    InsertEnvelopes(*doc, DeliveryAddresses(), false);
    if (Mode() == TEnvelopeMode::Single)
        OfferToAddDeliveryAddress(MemoToAddress(*DelivAddrMemo));
}

void TEnvelopeForm::PrintEnvelopes() {
    TEnvelopePrintSettings& last = LastEnvelopePrintSettings();
    TPrintEnvForm dialog(last);
    if (RunSmallDialog(dialog) != 1)
        return;
    // Remembered as soon as the dialog is accepted, whatever becomes of the job. dialog.Settings
    // keeps its own file name, which opening the printer needs.
    last = dialog.Settings;
    // The file printer asks its file anew each time.
    last.OutputFile.clear();
    std::unique_ptr<TPrinterDocument> printer =
        OpenPrinterDocument(dialog.Settings.PrinterName, dialog.Settings.OutputFile);
    if (!printer) {
        ShowError("Cannot initialize printer.");
        return;
    }
    const TEnvelopeMode mode = Mode();
    // Owns a document built for this job and must outlive the last use of `printed`, which points
    // to it or to the open document.
    std::unique_ptr<TDoc> made;
    TDoc* printed = m_doc;
    std::vector<int32_t> pages;
    if (mode == TEnvelopeMode::InDocument && m_doc) {
        pages = SelectedEnvelopePages(*m_doc);
    } else {
        made = EnvelopeDocument(DeliveryAddresses());
        printed = made.get();
        for (int32_t p = 0; p < printed->PageCount(); ++p)
            pages.push_back(p);
    }
    if (!printed)
        return;
    const TPrintShellServices& shell = PrintShellServices();
    // PrintEnvelopePages sets both zooms to suit the printer, so they are noted here and put back
    // after the job.
    const int32_t zoom = printed->Zoom;
    const int32_t horizontalZoom = printed->HorizontalZoom;
    PrintState().Printing = true;
    printed->PushFlags(kFlagNoWindow);
    printed->PushFlags(kFlagDeviceDrawing);
    if (shell.BeginPrinting)
        shell.BeginPrinting();
    bool ok = false;
    // An exception counts as a failed job and goes no further, so the steps below still restore
    // the flags, zoom and print state.
    try {
        ok = PrintEnvelopePages(*printed, pages, dialog.Settings.Copies, dialog.Settings.Collate, *printer);
    } catch (...) {
        ok = false;
    }
    // Closed even after a failed job, and a false from Close is reported in the same way as a
    // failure to print.
    const bool written = printer->Close();
    PrintState().Printing = false;
    printed->PopFlagsN(2);
    printed->HorizontalZoom = horizontalZoom;
    printed->SetZoom(zoom);
    printed->UpdateSectionPixelMetrics();
    if (shell.EndPrinting)
        shell.EndPrinting(*printed);
    if (!ok || !written) {
        ShowError("Cannot initialize printer.");
        return;
    }
    // Reached only after a successful job, so a failed print does not lead to the offer.
    if (mode == TEnvelopeMode::Single)
        OfferToAddDeliveryAddress(MemoToAddress(*DelivAddrMemo));
}

// The form lives on the stack and does its work in its button handlers, so the dialog's result is
// not needed.
void ShowEnvelopesDialog(TDoc* doc) {
    TEnvelopeForm form(doc);
    RunSmallDialog(form);
}
