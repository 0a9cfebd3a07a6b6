/*
 * Shows the two modal forms of two-sided printing, the options wizard and the prompt before a
 * pass, and paints their pictures pixel by pixel. The wizard works on its own copy of the
 * settings: a click on a choice changes that copy, and Refresh then sets the buttons and the
 * heading. The copy reaches the caller only when the form closes with result 1. The prompt just
 * reads the settings, to choose the text and picture of its second page.
 */
#include "dialogs/printing/TwoSidedForms.h"

#include "dialogs/printing/DialogControls.h"
#include "foundation/ui/MessageBoxes.h"
#include "platform/DeviceContext.h"

#include <cstdio>

using namespace printing_controls;

namespace {

constexpr int kPictureSize = 64;
constexpr int kOverlaySize = 28;

// The format must hold exactly one %s. A result over 1023 characters is cut off, so a very long
// printer name shortens the caption instead of overrunning the buffer.
std::string Formatted(const char* format, const std::string& value) {
    char buffer[1024];
    std::snprintf(buffer, sizeof buffer, format, value.c_str());
    return buffer;
}

// Right and bottom are exclusive, and the edge is one pixel wide, inside the rectangle. A
// rectangle only one or two pixels thick is therefore all edge and its fill does not show. Parts
// outside the image are dropped.
void Frame(platform::TImage& image, const platform::TRect& r, uint32_t fill, uint32_t edge) {
    for (int32_t y = r.Top; y < r.Bottom; ++y)
        for (int32_t x = r.Left; x < r.Right; ++x) {
            if (x < 0 || y < 0 || x >= image.Width() || y >= image.Height())
                continue;
            const bool border = x == r.Left || y == r.Top || x == r.Right - 1 || y == r.Bottom - 1;
            image.SetPixel(x, y, border ? edge : fill);
        }
}

// The overlay of one bit: sheets, the printed side and the way they go.
void DrawOverlay(platform::TImage& image, int bit, int left, int top) {
    const uint32_t paper = 0xFFFFFFFF;
    const uint32_t ink = 0xFF202020;
    const uint32_t accent = 0xFF2060C0;
    const int s = kOverlaySize;
    switch (bit) {
    case 0: // a sheet printed on one side
        Frame(image, {left + 4, top + 4, left + s - 4, top + s - 2}, paper, ink);
        Frame(image, {left + 8, top + 9, left + s - 8, top + 11}, ink, ink);
        break;
    case 1: // printed on the other side too
        Frame(image, {left + 2, top + 2, left + s - 8, top + s - 6}, paper, ink);
        Frame(image, {left + 8, top + 8, left + s - 2, top + s - 2}, paper, accent);
        break;
    case 2: // the printed side up
    case 3: // the printed side down
        Frame(image, {left + 3, top + s / 2 - 2, left + s - 3, top + s / 2 + 2}, paper, ink);
        // The sheet is seen edge on, 12 to 16 pixels below the overlay's top. The coloured bar
        // runs from 2 to 12 for bit 2, or from 16 to 26 for bit 3.
        Frame(image, {left + s / 2 - 2, bit == 2 ? top + 2 : top + s / 2 + 2, left + s / 2 + 2,
                      bit == 2 ? top + s / 2 - 2 : top + s - 2},
              accent, accent);
        break;
    case 4: // a stack of blank sheets
        // Each sheet is drawn over the one before, two pixels further right and three higher, so
        // the third lies on top.
        for (int i = 0; i < 3; ++i)
            Frame(image, {left + 2 + 2 * i, top + 14 - 3 * i, left + s - 8 + 2 * i, top + s - 2 - 3 * i}, paper, ink);
        break;
    default: // sheets in the output tray, printed side up (bit 5) or down (bit 6)
        Frame(image, {left, top, left + s, top + 6}, paper, ink);
        if (bit == 5)
            Frame(image, {left + 4, top + 2, left + s - 4, top + 3}, ink, ink);
        break;
    }
}

} // namespace

void ComposeDuplexPicture(platform::TImage& bitmap, uint8_t bits) {
    // 0x60 covers bits 5 and 6; either one brings the tray into the picture.
    const bool tray = (bits & 0x60) != 0;
    bitmap = platform::TImage(kPictureSize, kPictureSize, platform::TImageFormat::Argb32);
    bitmap.Fill(0xFFF0F0F0);
    // The printer; with its output tray on top.
    Frame(bitmap, {6, 24, kPictureSize - 6, kPictureSize - 8}, 0xFFB0B0B0, 0xFF404040);
    if (tray)
        Frame(bitmap, {10, 14, kPictureSize - 10, 24}, 0xFFD0D0D0, 0xFF404040);
    for (int bit = 0; bit <= 6; ++bit) {
        if ((bits & (1u << bit)) == 0)
            continue;
        if (bit >= 5)
            DrawOverlay(bitmap, bit, 1, 1);
        else
            DrawOverlay(bitmap, bit, kPictureSize - kOverlaySize, kPictureSize - kOverlaySize);
    }
}

namespace {

platform::TPaintBox* PictureBox(platform::TWinControl* parent, uint8_t bits, int left, int top) {
    auto* box = new platform::TPaintBox(parent);
    box->SetParent(parent);
    box->SetBounds(left, top, kPictureSize, kPictureSize);
    platform::TImage picture;
    ComposeDuplexPicture(picture, bits);
    // The handler keeps its own copy of the picture, since the local one is gone by the time the
    // box is painted. Composing happens once; a paint only copies the result.
    box->OnPaint = [picture](platform::TPaintBox&, platform::TDeviceContext& dc) {
        dc.DrawImage(0, 0, picture, {0, 0, picture.Width(), picture.Height()}, platform::TRop::SrcCopy);
    };
    return box;
}

} // namespace

// --- The wizard ------------------------------------------------------------------

platform::TPaintBox* TTwoSidePrnOptFrm::Picture(platform::TWinControl* parent, uint8_t bits, int left, int top,
                                                std::function<void()> click) {
    platform::TPaintBox* box = PictureBox(parent, bits, left, top);
    box->OnMouseDown = [click](platform::TPaintBox&, int, int) { click(); };
    return box;
}

// Values starts as a copy of the given settings, so the pages open with the earlier answers, and
// the caller's settings stay as they are until ShowTwoSidedOptionsWizard copies Values back.
TTwoSidePrnOptFrm::TTwoSidePrnOptFrm(const TTwoSidedSettings& settings, const std::string& printer)
    : TFormEx(nullptr), Values(settings) {
    Position = TFormPosition::ScreenCenter;
    SetCaption(Formatted("Two-sided Printing Options for \"%s\"", printer));
    SetBorderStyle(platform::TBorderStyle::Dialog);
    SetBounds(0, 0, 520, 380);
    MainLbl = Label(this, "", 8, 8, 500);
    MainLbl->SetWordWrap(true);
    MainLbl->SetHeight(40);
    platform::TFontSpec bold = MainLbl->Font();
    bold.Style |= 1;
    MainLbl->SetFont(bold);
    PageCtrl = Place<platform::TPageControl>(this, "", 8, 52, 500, 260);
    MainTabSheet = new platform::TTabSheet(this, PageCtrl, "");
    NonDuplexTabSheet1 = new platform::TTabSheet(this, PageCtrl, "");
    NonDuplexTabSheet2 = new platform::TTabSheet(this, PageCtrl, "");
    DuplexTabSheet = new platform::TTabSheet(this, PageCtrl, "");

    // Each page: two choices, each with its picture and its text.
    auto choice = [this](platform::TTabSheet* page, int top, uint8_t bits, const std::string& text,
                         std::function<void()> set) {
        // The button, the picture and the text all do the same: store the answer in Values, then
        // let Refresh set the check marks. Without that Refresh, a click on the picture or text
        // would change the answer but not move the mark. Each handler holds its own copy of set, a
        // parameter that ends with this call.
        auto* radio = Radio(page, "", 8, top + 24, 20, [this, set] {
            set();
            Refresh();
        });
        Picture(page, bits, 32, top, [this, set] {
            set();
            Refresh();
        });
        auto* label = Label(page, text, 104, top, 380);
        label->SetWordWrap(true);
        label->SetHeight(kPictureSize);
        label->OnClick = [this, set](platform::TComponent*) {
            set();
            Refresh();
        };
        return radio;
    };
    // Duplex decides the way through the wizard: 0 leads to the two pages about the trays, 1 to
    // the binding page.
    NonDuplexRadBtn = choice(MainTabSheet, 8, 1,
                             "This is not a duplex printer, ie it cannot print on both sides of a paper sheet "
                             "automatically.\nOr this is a duplex printer but you want to print in single-sided mode.",
                             [this] { Values.Duplex = 0; });
    DuplexRadBtn = choice(MainTabSheet, 100, 3,
                          "This is a duplex printer, ie it has full support for automatic double-sided printing "
                          "(please check in your printer's manual).",
                          [this] { Values.Duplex = 1; });
    // Bit 0 of Feed holds the answer about the input tray, bit 1 the one about the output tray.
    // Each choice touches only its own bit: clearing bit 0 of Feed 3 leaves 2, so the answer on
    // the other page is kept.
    PrintsToTopRadBtn = choice(NonDuplexTabSheet1, 8, 1,
                               "This printer prints on the front side of sheets from the input tray",
                               [this] { Values.Feed |= 1; });
    PrintsToBtmRadBtn = choice(NonDuplexTabSheet1, 100, 2,
                               "This printer prints on the reverse side of sheets from the input tray",
                               [this] { Values.Feed &= uint8_t(~1u); });
    Button(NonDuplexTabSheet1, "&Help...", 8, 196, 90, [this] { TipBtnClick(); });
    OutputTopPrintedRadBtn = choice(NonDuplexTabSheet2, 8, 96,
                                    "This printer sends sheets to the output tray with the printed side facing UP",
                                    [this] { Values.Feed |= 2; });
    OutputTopBlankRadBtn = choice(NonDuplexTabSheet2, 100, 64,
                                  "This printer sends sheets to the output tray with the printed side facing DOWN",
                                  [this] { Values.Feed &= uint8_t(~2u); });
    // DuplexModeFor compares Tablet with the page's orientation: 0 gives the long edge in portrait
    // and the short edge in landscape, 1 gives the reverse.
    BookRadBtn = choice(DuplexTabSheet, 8, 3,
                        "Binding or stapling can be done either along the short or long edge of pages. With Quillane, "
                        "the choice of short or long-edge book binding is actually determined by the page orientation.",
                        [this] { Values.Tablet = 0; });
    TabletRadBtn = choice(DuplexTabSheet, 100, 2,
                          "You want to print tablets with the binding along the short edge of the pages. This option "
                          "reverses the back side of the page so that the pages can be read calendar-style.",
                          [this] { Values.Tablet = 1; });
    BackBtn = Button(this, "< &Back", 250, 322, 80, [this] { BackBtnClick(); });
    NextBtn = Button(this, "&Next >", 336, 322, 80, [this] { NextBtnClick(); });
    NextBtn->SetDefault(true);
    CancelBtn = Button(this, "Cancel", 422, 322, 80, [this] { SetModalResult(2); });
    CancelBtn->SetCancel(true);
    PageCtrl->SetActivePage(MainTabSheet);
    // This has to come after the controls are made and the first page is active, because Refresh
    // uses them all.
    Refresh();
}

// Brings the form in line with Values and the active page, so it must run after either changes;
// nothing else sets the check marks or the heading.
void TTwoSidePrnOptFrm::Refresh() {
    platform::TTabSheet* page = PageCtrl->Page(std::max(0, PageCtrl->ActivePageIndex()));
    MainLbl->SetCaption(page == DuplexTabSheet
                            ? "Duplex printers allow to print double-sided documents in two ways. Please select the "
                              "appropriate radio button below."
                            : "In order to print the document pages in the correct order, Quillane requires the "
                              "following information about your printer (please click on the appropriate radio "
                              "button below).");
    // A Duplex or Tablet value other than 0 and 1 checks neither button of its pair, while each
    // Feed bit checks exactly one.
    NonDuplexRadBtn->SetChecked(Values.Duplex == 0);
    DuplexRadBtn->SetChecked(Values.Duplex == 1);
    PrintsToTopRadBtn->SetChecked((Values.Feed & 1) != 0);
    PrintsToBtmRadBtn->SetChecked((Values.Feed & 1) == 0);
    OutputTopPrintedRadBtn->SetChecked((Values.Feed & 2) != 0);
    OutputTopBlankRadBtn->SetChecked((Values.Feed & 2) == 0);
    BookRadBtn->SetChecked(Values.Tablet == 0);
    TabletRadBtn->SetChecked(Values.Tablet == 1);
    BackBtn->SetEnabled(page != MainTabSheet);
    // The tray path ends at NonDuplexTabSheet2 and the duplex path at DuplexTabSheet; there the
    // button reads OK and NextBtnClick closes the form.
    NextBtn->SetCaption(page == MainTabSheet || page == NonDuplexTabSheet1 ? "&Next >" : "OK");
}

// Duplex 1 goes from the first page straight to the binding page; otherwise the two tray pages
// follow. Answers on the path not taken stay in Values as they were.
void TTwoSidePrnOptFrm::NextBtnClick() {
    platform::TTabSheet* page = PageCtrl->Page(std::max(0, PageCtrl->ActivePageIndex()));
    if (page == MainTabSheet)
        PageCtrl->SetActivePage(Values.Duplex == 1 ? DuplexTabSheet : NonDuplexTabSheet1);
    else if (page == NonDuplexTabSheet1)
        PageCtrl->SetActivePage(NonDuplexTabSheet2);
    else {
        SetModalResult(1);
        return;
    }
    Refresh();
}

void TTwoSidePrnOptFrm::BackBtnClick() {
    platform::TTabSheet* page = PageCtrl->Page(std::max(0, PageCtrl->ActivePageIndex()));
    // The binding page goes back to the first page, although the tray pages lie before it in tab
    // order.
    PageCtrl->SetActivePage(page == NonDuplexTabSheet2 ? NonDuplexTabSheet1 : MainTabSheet);
    Refresh();
}

void TTwoSidePrnOptFrm::TipBtnClick() {
    // Outcomes a) and b) stand for the two choices of NonDuplexTabSheet1, so a change to those
    // labels belongs here too.
    ShowInfo("To determine which way your printer works, you might want to conduct this little printing test:\r\r1) "
             "place a sheet of paper in the input tray of your printer. Pencil a cross or any mark on the upper "
             "surface of that sheet.\r2) create a new document in Quillane, and type a few words.\r3) call the "
             "Quillane Print dialog up (File | Print...)\r4) print the document.\r\rNow take a look at the resulting "
             "page.\r\ra) Did the document text get printed on the same side as the pencilled cross or mark? Then "
             "this printer prints on the front side of sheets from the input tray.\r\rb) Did the document text get "
             "printed on the blank side of the sheet (no pencilled cross or mark)? This printer prints on the "
             "reverse side of sheets from the input tray.");
}

// --- The prompt -------------------------------------------------------------------

std::string SecondPassText(int32_t sheets, const TTwoSidedSettings& settings) {
    // A printer that prints on the front of a sheet needs the blank side up for the second pass;
    // one that prints on the reverse needs it down. Only bit 0 counts: Feed 1 and 3 give UP, 0 and
    // 2 give DOWN.
    const char* side = (settings.Feed & 1) != 0 ? "UP" : "DOWN";
    char buffer[512];
    // A count other than 1, zero included, takes the wording with the number.
    if (sheets == 1)
        std::snprintf(buffer, sizeof buffer,
                      "When printing of the first side is complete, please move the sheet of paper back into the "
                      "input tray with the blank side facing %s, then click OK.",
                      side);
    else
        std::snprintf(buffer, sizeof buffer,
                      "When printing of the %d page(s) is complete, please move the stack of printed pages back into "
                      "the input tray with the blank side facing %s, then click OK.",
                      static_cast<int>(sheets), side);
    return buffer;
}

// Both pages are built whatever the pass, which only chooses the one shown: 0 for the blank sheets
// to load, another value for the printed stack to put back.
TTwoSidePrintFrm::TTwoSidePrintFrm(const std::string& printer, int32_t sheets, int32_t pass,
                                   const TTwoSidedSettings& settings)
    : TStdDlgForm(nullptr, 420, 190) {
    SetCaption(Formatted("Two-Sided Printing (%s)", printer));
    PageCtrl = Place<platform::TPageControl>(this, "", 8, 8, 404, 140);
    auto* pageA = new platform::TTabSheet(this, PageCtrl, "");
    auto* pageB = new platform::TTabSheet(this, PageCtrl, "");
    PictureBox(pageA, 16, 8, 8);
    char buffer[256];
    std::snprintf(buffer, sizeof buffer,
                  "Please place %d blank paper sheet(s) in the input tray of your printer, then click OK.",
                  static_cast<int>(sheets));
    Step1Lbl = Label(pageA, buffer, 84, 8, 300);
    Step1Lbl->SetWordWrap(true);
    Step1Lbl->SetHeight(80);
    // 20 sets bits 4 and 2, 24 sets bits 4 and 3. The choice hangs on the same Feed bit as in
    // SecondPassText, so the two must change together.
    PictureBox(pageB, (settings.Feed & 1) != 0 ? 20 : 24, 8, 8);
    Step2Lbl = Label(pageB, SecondPassText(sheets, settings), 84, 8, 300);
    Step2Lbl->SetWordWrap(true);
    Step2Lbl->SetHeight(80);
    Button(pageB, "Important &Tip...", 84, 92, 120, [this] { TipBtnClick(); });
    for (platform::TLabel* label : {Step1Lbl, Step2Lbl}) {
        platform::TFontSpec font = label->Font();
        font.Style |= 1;
        label->SetFont(font);
    }
    PageCtrl->SetActivePage(pass == 0 ? pageA : pageB);
}

void TTwoSidePrintFrm::TipBtnClick() {
    ShowInfo("Depending on your printer's make and model and on the current printing mode (portrait or landscape), "
             "you might also need to rotate the stack of pages through 180 degrees before reinserting it into the "
             "input tray. To find out about your printer's specific behavior, we suggest that you first print short "
             "test documents both in portrait and landscape mode.");
}

// True only when the user went through to OK; on false the caller's settings are untouched.
bool ShowTwoSidedOptionsWizard(TTwoSidedSettings& settings, const std::string& printer) {
    TTwoSidePrnOptFrm form(settings, printer);
    if (form.ShowModal() != 1)
        return false;
    settings = form.Values;
    return true;
}

// The parameters are those of TTwoSidedPromptHandler, so this function can itself be installed as
// the handler. Passes count from 0. A result other than 1 returns false, which tells the job not
// to go on.
bool ShowTwoSidedPrintPrompt(const std::string& printer, int32_t sheets, int32_t pass,
                             const TTwoSidedSettings& settings) {
    TTwoSidePrintFrm form(printer, sheets, pass, settings);
    return form.ShowModal() == 1;
}
