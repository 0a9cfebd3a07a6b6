/*
 * Fills a TPrintSettings from the print dialog, from the same form run without being shown, or
 * directly from the command line. ShowPrintDialog chooses the way; both ways through the form end
 * in Accept, which makes the checks that can refuse first and stores the remaining settings and
 * the program's options after them. Some controls depend on others: booklets force two-sided
 * printing and a shorter pages-per-sheet list, and several pages per sheet force collating, so the
 * user's earlier choices are remembered and put back. Two-sided settings are recorded for each
 * printer in one option text.
 */
#include "dialogs/printing/PrintDialog.h"

#include "dialogs/printing/DialogControls.h"
#include "dialogs/printing/SheetLayout.h"
#include "dialogs/printing/TwoSidedForms.h"
#include "document/Document.h"
#include "document/PaperSizes.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/system/CommandLine.h"
#include "foundation/text/TextUtils.h"
#include "foundation/ui/MessageBoxes.h"
#include "foundation/ui/OptionalMessages.h"
#include "platform/FileDialog.h"
#include "platform/Printing.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>

using namespace printing_controls;

namespace {

constexpr uint8_t kTwoSidedPaperMessage = 8;
constexpr int32_t kPrintHelpContext = 4100;
// Larger numbers typed as copies are cut down to this in Accept.
constexpr int32_t kMaxCopies = 9999;

// The position in this list is what the settings store, not the number of pages. The booklet list
// below holds such positions too: 1, 2, 4 and 5 stand for 2, 4, 8 and 16 pages.
const std::vector<std::string> kPagesPerSheetNames = {"1 page", "2 pages", "4 pages", "6 pages", "8 pages", "16 pages"};
// A booklet's sheet side holds pairs of facing pages.
const std::vector<int32_t> kBookletPagesPerSheet = {1, 2, 4, 5};

// Null while no dialog exists. The form's constructor sets it and the destructor clears it, so
// UpdatePrintDialogCollate can find the form from outside.
TPrintDlgForm*& OpenDialog() {
    static TPrintDlgForm* open = nullptr;
    return open;
}

std::string Lower(std::string text) {
    // The step through unsigned char is needed because tolower is undefined for negative values,
    // which bytes above 127 can be where char is signed.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The number a piece of a range gives; not a number counts as 0.
int64_t NumberOf(const std::string& piece) {
    // At most ten digits are taken, so the conversion cannot overflow 64 bits. Empty text, "3a"
    // and "-5" all give 0, which the page range refuses and the number of copies treats as 1.
    if (piece.empty() || piece.size() > 10 || !std::all_of(piece.begin(), piece.end(), ::isdigit))
        return 0;
    return std::stoll(piece);
}

// The format must take exactly one string. Longer results are cut to fit the buffer, closing zero
// included.
std::string Formatted(const char* format, const std::string& value) {
    char buffer[2048];
    std::snprintf(buffer, sizeof buffer, format, value.c_str());
    return buffer;
}

std::string Formatted(const char* format, int32_t value) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, format, static_cast<int>(value));
    return buffer;
}

// Without a dialog the file printer writes beside the document.
std::string BesideTheDocument(const TDoc& doc) {
    // Replaces the extension and keeps the folder: letter.txt becomes letter.pdf next to it.
    return std::filesystem::path(doc.FileName).replace_extension(".pdf").string();
}

// The file the file printer writes, chosen by the user.
bool ChooseOutputFile(const TDoc& doc, std::string& file) {
    platform::TFileDialogSpec spec;
    spec.Save = true;
    spec.Title = "Print to File";
    spec.Filters = {{"PDF files (*.pdf)", {"*.pdf"}}};
    spec.DefaultExt = "pdf";
    spec.ConfirmOverwrite = true;
    // Proposes the document's own folder and its name with the pdf extension; the user may change
    // both.
    const std::filesystem::path name(doc.FileName);
    spec.Folder = name.parent_path().string();
    spec.FileName = name.stem().string() + ".pdf";
    const platform::TFileDialogResult result = platform::RunFileDialog(spec, nullptr, nullptr, {});
    // On cancel the caller's file name is left untouched.
    if (!result.Ok || result.Files.empty())
        return false;
    file = result.Files.front();
    return true;
}

} // namespace

// Turns typed text into 0-based ranges in the order typed: "1,3-5" in a document of ten pages
// gives 0 to 0 and 2 to 4. Blank text is accepted and gives no ranges. After a false result the
// list may still hold the items before the bad one, so the caller must not use it.
bool ParsePageRange(const std::string& typed, int32_t pageCount, std::vector<TPageRange>& ranges) {
    ranges.clear();
    std::string text = typed.substr(0, kMaxPageRangeText);
    // Spaces go before the text is split, so "1 - 3" reads as "1-3".
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    if (text.empty())
        return true;
    std::vector<std::string> items;
    std::string item;
    for (char c : text) {
        if (c == ',' || c == ';') {
            items.push_back(item);
            item.clear();
        } else {
            item += c;
        }
    }
    // A trailing separator ends the list; an empty item between two is invalid.
    if (!item.empty())
        items.push_back(item);
    for (const std::string& piece : items) {
        int64_t first = 0;
        int64_t last = 0;
        const size_t dash = piece.find('-');
        if (dash == std::string::npos) {
            first = last = NumberOf(piece);
        } else {
            first = NumberOf(piece.substr(0, dash));
            const size_t next = piece.find('-', dash + 1);
            // Anything from a second dash on is ignored: "2-5-9" is read as 2 to 5.
            last = NumberOf(piece.substr(dash + 1, next == std::string::npos ? std::string::npos : next - dash - 1));
        }
        // A piece that is not a number came back as 0 and fails here: "x" through the first test,
        // "5-" through the second because its end is 0. As last is at most pageCount, the casts
        // below cannot lose anything.
        if (first < 1 || first > last || last > pageCount)
            return false;
        ranges.push_back({int32_t(first - 1), int32_t(last - 1)});
    }
    return true;
}

// The three digits are Duplex, Tablet and Feed, in that order: "103" gives 1, 0 and 3. Feed goes
// up to 3 because it holds two bits. A digit out of range counts as 0, and a code that is too
// short, such as that of an unknown printer, gives all zeros.
TTwoSidedSettings DecodeTwoSidedCode(const std::string& code) {
    if (code.size() < 3)
        return {};
    auto digit = [&](size_t i, uint8_t most) {
        const int v = code[i] - '0';
        return uint8_t(v < 0 || v > most ? 0 : v);
    };
    return {digit(0, 1), digit(1, 1), digit(2, 3)};
}

// The reverse of DecodeTwoSidedCode. Each field has to be a single digit for the code to keep its
// three characters.
std::string EncodeTwoSidedCode(const TTwoSidedSettings& s) {
    return {char('0' + s.Duplex), char('0' + s.Tablet), char('0' + s.Feed)};
}

// Splits the option text into lines that alternate between a printer name and its code. A last
// line without a line break still counts, and a closing line break adds no empty line.
TDuplexRecords::TDuplexRecords(const std::string& optionText) {
    const std::string text = UnescapeLineBreaks(optionText);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        m_lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
}

// Ends every line with a break and escapes the whole, the reverse of what the constructor does, so
// a stored text reads back as the same lines.
std::string TDuplexRecords::OptionText() const {
    std::string text;
    for (const std::string& line : m_lines)
        text += line + "\r\n";
    return EscapeLineBreaks(text);
}

bool TDuplexRecords::Find(const std::string& printer, std::string& code) const {
    const std::string wanted = Lower(printer);
    // Steps by two to look at names only; a code can thus never be taken for a printer. Upper and
    // lower case do not matter.
    for (size_t i = 0; i < m_lines.size(); i += 2)
        if (Lower(m_lines[i]) == wanted) {
            // A name on the last line without a code counts as found and gives an empty code,
            // which decodes to zeros.
            code = i + 1 < m_lines.size() ? m_lines[i + 1] : std::string();
            return true;
        }
    return false;
}

// Removes the printer's old entry, if there is one, and puts the new one in front, so the printer
// set up last comes first.
void TDuplexRecords::Put(const std::string& printer, const TTwoSidedSettings& settings) {
    const std::string wanted = Lower(printer);
    for (size_t i = 0; i < m_lines.size(); i += 2)
        if (Lower(m_lines[i]) == wanted) {
            // The limit matters when the name is the last line and has no code after it; then one
            // line is erased instead of two.
            m_lines.erase(m_lines.begin() + long(i), m_lines.begin() + long(std::min(i + 2, m_lines.size())));
            break;
        }
    m_lines.insert(m_lines.begin(), {printer, EncodeTwoSidedCode(settings)});
}

// Brings a stored size to one the list offers: a multiple of 4 from 4 to 64, or unlimited. 3
// becomes 4, 30 becomes 28 and 70 becomes 64.
int32_t NormalizedBookletSize(int32_t value) {
    if (value == kUnlimitedBooklet)
        return value;
    if (value < 4)
        return 4;
    if (value < 65)
        return value / 4 * 4;
    return 64;
}

// True means the user answered No and wants to choose another paper, so Accept stops. Only the
// first section's page size is looked at, and a document without sections raises no question.
bool CheckTwoSidedPaperSize(TDoc& doc) {
    if (doc.SectionCount() == 0)
        return false;
    const TPageParams& params = doc.SectionRanges().front()->PageParams;
    const int32_t code = PaperSizeCode(params.PageWidth, params.PageHeight);
    // Papers with these two codes pass without the message.
    if (code == 1 || code == 9)
        return false;
    return ShowOptionalMessage(OptionalMessage(kTwoSidedPaperMessage).Text, kMsgInformation, kTwoSidedPaperMessage) ==
           kResultNo;
}

// --- The form ------------------------------------------------------------------

TPrintDlgForm::TPrintDlgForm(TDoc& doc, const TPrintSettings& settings)
    : TStdDlgForm(nullptr, 470, 440), Settings(settings), Records(Options().Print.PrnDuplexInfoEx), m_doc(doc) {
    SetCaption("Print");
    SetHelpContext(kPrintHelpContext);
    m_pages = doc.PageCount();
    // In a document without pages this gives 0, and since 0 is not below a page count of 0, the
    // current-page button is then disabled.
    m_caretPage = std::clamp(doc.Caret.Page, 0, std::max(0, m_pages - 1));

    Label(this, "Printer", 8, 8, 200);
    Label(this, "&Name:", 16, 32, 60);
    const std::vector<std::string> printers = platform::PrinterNames();
    PrinterCmbBx = List(this, 80, 30, 280, printers);
    // Without a printer in the settings the default printer is looked for; the name must match a
    // list entry exactly to be selected.
    std::string chosen = settings.PrinterName.empty() ? platform::DefaultPrinterName() : settings.PrinterName;
    for (size_t i = 0; i < printers.size(); ++i)
        if (printers[i] == chosen)
            PrinterCmbBx->SetItemIndex(int(i));
    PrintToFileChkBx = CheckBox(this, "Print to fi&le", 370, 32, 100);

    Label(this, "Print range", 8, 66, 200);
    AllRadBtn = Radio(this, Formatted("&All pages (%d)", m_pages), 16, 88, 200);
    CurrentPageRadBtn = Radio(this, Formatted("Curr&ent page (%d)", m_caretPage + 1), 16, 110, 200);
    CurrentPageRadBtn->SetEnabled(m_caretPage < m_pages);
    SelectionRadBtn = Radio(this, "&Selection", 16, 132, 200);
    SelectionRadBtn->SetEnabled(doc.HasSelection());
    // The button and the box work together: clicking the button moves the focus to the box, and
    // typing in the box selects the button.
    PagesRadBtn = Radio(this, "Pa&ges:", 16, 154, 70, [this] { PagesEdt->SetFocus(); });
    PagesEdt = Place<platform::TEdit>(this, "", 90, 152, 140, 22);
    PagesEdt->OnChange = [this](platform::TComponent*) { PagesRadBtn->SetChecked(true); };
    AllRadBtn->SetChecked(true);
    auto* hint = Label(this, "Enter page numbers and/or page ranges separated by commas. For example, 1,3,7-14", 16,
                       178, 220);
    hint->SetWordWrap(true);
    hint->SetHeight(44);
    ReverseChkBx = CheckBox(this, "Re&verse page order (... 3, 2, 1)", 16, 226, 220);
    ReverseChkBx->SetChecked(settings.Reverse);
    Label(this, "Pr&int:", 16, 252, 50);
    // The row number is stored as the filter in Accept, so the rows must stay in the order of
    // TPageFilter: all, odd, even.
    FilterCmbBx = List(this, 70, 250, 160, {"All pages in range", "Odd pages only", "Even pages only"});

    TwoSidedChkBx = CheckBox(this, "T&wo-sided printing", 250, 88, 150, [this] { UpdatePagesPerSheetLabel(); });
    TwoSidedChkBx->SetChecked(Options().Print.TwoSided);
    OptionsBtn = Button(this, "Op&tions...", 400, 86, 64, [this] { EditPrinterTwoSidedSettings(); });
    BookletsChkBx = CheckBox(this, "Print &booklets:", 250, 114, 120, [this] { BookletsChkBxClick(); });
    std::vector<std::string> sizes;
    // Rows 0 to 15 stand for 4 to 64 pages and row 16 for no limit; Accept turns rows back into
    // sizes by the same rule.
    for (int32_t n = 4; n <= 64; n += 4)
        sizes.push_back(std::to_string(n));
    sizes.push_back("Max");
    BookletSizeCmbBx = List(this, 270, 138, 60, sizes);
    const int32_t bookletSize = NormalizedBookletSize(Options().Print.BookletSize);
    // A size of 28 selects row (28 - 4) / 4 = 6, which Accept reads back as 6 * 4 + 4 = 28.
    BookletSizeCmbBx->SetItemIndex(bookletSize == kUnlimitedBooklet ? 16 : (bookletSize - 4) / 4);
    // The booklet box starts unticked, so its size and cut-line controls start disabled;
    // BookletsChkBxClick switches them.
    BookletSizeCmbBx->SetEnabled(false);
    Label(this, "pages per boo&klet", 336, 141, 120);
    CutLinesChkBx = CheckBox(this, "Print c&ut lines", 270, 164, 150);
    CutLinesChkBx->SetChecked(Options().Print.CutGrid);
    CutLinesChkBx->SetEnabled(false);

    Label(this, "Copies", 250, 200, 200);
    Label(this, "Number of &copies:", 258, 222, 110);
    CopiesEdt = Place<platform::TEdit>(this, "1", 372, 220, 60, 22);
    CollateChkBx = CheckBox(this, "C&ollate", 258, 248, 120);
    CollateChkBx->SetChecked(Options().Print.Collate);
    CollateChkBx->SetEnabled(m_pages > 1);

    Label(this, "Zoom", 8, 280, 200);
    PagesPerSheetLbl = Label(this, "", 16, 304, 150);
    PagesPerSheetCmbBx = List(this, 170, 302, 150, {});
    FillPagesPerSheet(false, 0);
    PagesPerSheetCmbBx->OnSelect = [this](platform::TComponent*) { ApplyPagesPerSheetCollate(); };
    Label(this, "Actual paper si&ze:", 16, 332, 150);
    std::vector<std::string> papers = {"Same as document page size"};
    for (int row = 0; row < kCustomPaperRow; ++row)
        papers.push_back(PaperSizeName(row, false));
    PaperCmbBx = List(this, 170, 330, 290, papers);
    UpdatePagesPerSheetLabel();
    // Taken after the box has its stored value, so that returning to one page per sheet brings
    // that value back.
    m_rememberedCollate = CollateChkBx->Checked();
    // Registered last, when all the controls that UpdateCollate touches exist.
    OpenDialog() = this;
}

TPrintDlgForm::~TPrintDlgForm() {
    if (OpenDialog() == this)
        OpenDialog() = nullptr;
}

// Refills the list and selects the entry whose index is asked for. Rows and indexes differ once
// entries are left out, so each row carries its index as item data: 16 pages is index 5 but row 3
// for booklets. If the index is not offered, as with 6 pages for booklets, the first row is
// selected.
void TPrintDlgForm::FillPagesPerSheet(bool booklets, int32_t select) {
    PagesPerSheetCmbBx->ClearItems();
    int found = 0;
    int row = 0;
    for (int32_t index = 0; index < kPagesPerSheetCount; ++index) {
        if (booklets && std::find(kBookletPagesPerSheet.begin(), kBookletPagesPerSheet.end(), index) ==
                            kBookletPagesPerSheet.end())
            continue;
        PagesPerSheetCmbBx->AddItem(Utf8ToWide(kPagesPerSheetNames[size_t(index)]), index);
        if (index == select)
            found = row;
        ++row;
    }
    PagesPerSheetCmbBx->SetItemIndex(found);
}

void TPrintDlgForm::UpdatePagesPerSheetLabel() {
    PagesPerSheetLbl->SetCaption(TwoSidedChkBx->Checked() ? "Pages per s&heet side:" : "Pages per s&heet:");
}

// Several pages per sheet side force collating on and lock the box; one page gives the user's own
// choice back.
void TPrintDlgForm::ApplyPagesPerSheetCollate() {
    const int index = PagesPerSheetCmbBx->ItemIndex();
    const intptr_t perSheet = index >= 0 ? PagesPerSheetCmbBx->ItemData(index) : 0;
    if (perSheet > 0) {
        // A disabled box may show the forced state and not the user's choice, so it is remembered
        // only while enabled. Otherwise a second change from 2 to 4 pages would overwrite the
        // choice with the forced one.
        if (CollateChkBx->Enabled())
            m_rememberedCollate = CollateChkBx->Checked();
        CollateChkBx->SetChecked(true);
        CollateChkBx->SetEnabled(false);
    } else {
        CollateChkBx->SetChecked(m_rememberedCollate);
        CollateChkBx->SetEnabled(m_pages > 1);
    }
}

// Brings the enabled state of the collate box in line with the selected row and leaves its tick
// alone. While the list is open the choice is not final, so nothing happens.
void TPrintDlgForm::UpdateCollate() {
    if (PagesPerSheetCmbBx->DroppedDown())
        return;
    const int index = PagesPerSheetCmbBx->ItemIndex();
    const bool several = index >= 0 && PagesPerSheetCmbBx->ItemData(index) > 0;
    if (!several && !CollateChkBx->Enabled() && m_pages > 1)
        CollateChkBx->SetEnabled(true);
    else if (several && CollateChkBx->Enabled())
        CollateChkBx->SetEnabled(false);
}

void TPrintDlgForm::BookletsChkBxClick() {
    const bool on = BookletsChkBx->Checked();
    // A click on the box that is already in this state changes nothing.
    if (on == m_bookletsShown)
        return;
    m_bookletsShown = on;
    BookletSizeCmbBx->SetEnabled(on);
    CutLinesChkBx->SetEnabled(on);
    const int index = PagesPerSheetCmbBx->ItemIndex();
    // Both choices have to be remembered before they are overwritten: the list is about to be
    // refilled and two-sided printing ticked.
    if (on) {
        m_rememberedIndex = index >= 0 ? int32_t(PagesPerSheetCmbBx->ItemData(index)) : 0;
        FillPagesPerSheet(true, m_rememberedIndex);
        m_rememberedTwoSided = TwoSidedChkBx->Checked();
        TwoSidedChkBx->SetChecked(true);
    } else {
        // Returns to the choices made before booklets were switched on, not to those made in
        // between.
        FillPagesPerSheet(false, m_rememberedIndex);
        TwoSidedChkBx->SetChecked(m_rememberedTwoSided);
    }
    UpdatePagesPerSheetLabel();
    // Booklets need both sides of the sheet, so the two-sided box is locked while they are on.
    TwoSidedChkBx->SetEnabled(!on);
    // Comes last because the refill may have changed the selected row, on which the collate box
    // depends.
    ApplyPagesPerSheetCollate();
}

// Runs the wizard on the recorded settings of the selected printer, or on zeros when there are
// none. Returns false, with the records unchanged, when the wizard is not completed.
bool TPrintDlgForm::EditPrinterTwoSidedSettings() {
    const std::string printer = WideToUtf8(PrinterCmbBx->ItemText(PrinterCmbBx->ItemIndex())).substr(0, 256);
    std::string code;
    Records.Find(printer, code);
    TTwoSidedSettings settings = DecodeTwoSidedCode(code);
    if (!ShowTwoSidedOptionsWizard(settings, printer))
        return false;
    Records.Put(printer, settings);
    return true;
}

// Stores the printer name even for one-sided printing, as Accept relies on it afterwards. For
// two-sided printing the printer needs a record; if it has none, the wizard is run, and leaving
// the wizard refuses the OK.
bool TPrintDlgForm::ValidateTwoSidedSettings() {
    Settings.PrinterName = WideToUtf8(PrinterCmbBx->ItemText(PrinterCmbBx->ItemIndex())).substr(0, 256);
    if (!TwoSidedChkBx->Checked())
        return true;
    std::string code;
    if (!Records.Find(Settings.PrinterName, code)) {
        ShowInfo(Formatted("The Two-Sided Printing options are printer-dependent. These have not been defined for "
                           "\"%s\" yet.\rPlease click on OK to specify adequate settings for your printer.\rQuillane "
                           "will memorize them once and for all.",
                           Settings.PrinterName));
        if (!EditPrinterTwoSidedSettings())
            return false;
        // The record has just been made by the wizard, so it is looked up again to get its code.
        Records.Find(Settings.PrinterName, code);
    }
    Settings.Printer = DecodeTwoSidedCode(code);
    return true;
}

// Fills Settings and the stored options from the controls. False means that something was refused
// or cancelled and the dialog has to stay open; the stored options are not touched until
// everything that can fail is done.
bool TPrintDlgForm::Accept() {
    if (!ValidateTwoSidedSettings())
        return false;
    std::vector<TPageRange> ranges;
    // Cleared on each attempt, since an earlier OK that was refused may have set it.
    Settings.Selection = false;
    if (PagesRadBtn->Checked()) {
        if (!ParsePageRange(PagesEdt->Text(), m_pages, ranges)) {
            ShowWarning("Page range is invalid.");
            PagesEdt->SetFocus();
            return false;
        }
    } else if (CurrentPageRadBtn->Checked()) {
        ranges.push_back({m_caretPage, m_caretPage});
    } else if (SelectionRadBtn->Checked()) {
        // For a selection the flag does the work and the list of ranges stays empty.
        Settings.Selection = true;
    } else if (m_pages > 0) {
        ranges.push_back({0, m_pages - 1});
    }
    // Asked only while row 0, the document's own page size, is chosen. If the user wants another
    // paper, the list is opened for them and the OK is withdrawn.
    if (TwoSidedChkBx->Checked() && PaperCmbBx->ItemIndex() == 0 && CheckTwoSidedPaperSize(m_doc)) {
        PaperCmbBx->SetFocus();
        PaperCmbBx->SetDroppedDown(true);
        return false;
    }
    std::string output;
    // Choosing the file printer in the list has the same effect as ticking the box.
    const bool toFile = PrintToFileChkBx->Checked() || Settings.PrinterName == platform::kFilePrinterName;
    if (toFile && Unattended)
        output = BesideTheDocument(m_doc);
    else if (toFile && !ChooseOutputFile(m_doc, output))
        return false;
    // Nothing below can be refused, so settings and options change together.
    TPrintOptions& options = Options().Print;
    Settings.Ranges = ranges;
    Settings.Filter = uint8_t(std::max(0, FilterCmbBx->ItemIndex()));
    Settings.Reverse = ReverseChkBx->Checked();
    options.TwoSided = TwoSidedChkBx->Checked();
    Settings.TwoSided = options.TwoSided;
    // Wizard answers reach the options here, so those given in a dialog that is then cancelled are
    // dropped with the form.
    options.PrnDuplexInfoEx = Records.OptionText();
    Settings.Booklets = BookletsChkBx->Checked();
    options.BookletSize = BookletSizeCmbBx->ItemIndex() == 16 ? kUnlimitedBooklet : BookletSizeCmbBx->ItemIndex() * 4 + 4;
    Settings.BookletSize = options.BookletSize;
    options.CutGrid = CutLinesChkBx->Checked();
    Settings.CutLines = options.CutGrid;
    const std::string copies = CopiesEdt->Text().substr(0, 8);
    const int64_t typed = NumberOf(copies);
    // "12" gives 12, "12000" gives 9999, and "0" or text that is no number gives 1.
    Settings.TypedCopies = typed > 0 ? int32_t(std::min<int64_t>(typed, kMaxCopies)) : 1;
    Settings.Copies = Settings.TypedCopies;
    options.Collate = CollateChkBx->Checked();
    Settings.Collate = options.Collate;
    CollateChkBx->SetEnabled(true);
    const int perSheet = PagesPerSheetCmbBx->ItemIndex();
    // The item data is stored, not the row, because rows shift when the booklet list is shown.
    Settings.PagesPerSheetIndex = perSheet >= 0 ? int32_t(PagesPerSheetCmbBx->ItemData(perSheet)) : 0;
    Settings.ActualPaperIndex = std::max(0, PaperCmbBx->ItemIndex());
    // Comes after the two-sided lookup, which needed the name of the printer chosen in the list.
    if (toFile) {
        Settings.PrinterName = platform::kFilePrinterName;
        Settings.OutputFile = output;
    }
    return true;
}

// Only a result of 1 is checked; putting it back to 0 keeps the dialog open after a refusal.
void TPrintDlgForm::DlgButtonClick(platform::TComponent* sender) {
    TStdDlgForm::DlgButtonClick(sender);
    if (ModalResult() == 1 && !Accept())
        SetModalResult(0);
}

// Can be called when no dialog is open and then does nothing.
void UpdatePrintDialogCollate() {
    if (TPrintDlgForm* form = OpenDialog())
        form->UpdateCollate();
}

// Gives Chosen with settings filled, or Cancelled or NoPrinter with the caller's settings
// unchanged. The print-to switch on the command line takes precedence over the form.
TPrintDialogResult ShowPrintDialog(TDoc& doc, TPrintSettings& settings) {
    if (IsSwitchPresent(TSwitch::PrintTo)) {
        const std::vector<std::string>& args = CommandLineArgs();
        const size_t at = FindSwitchArgument("pt") != 0 ? FindSwitchArgument("pt") : FindSwitchArgument("PrintTo");
        // The printer is the second argument after the switch: with the switch at 3, it is
        // argument 5. An index of 0 means the switch was not found, and too few arguments give an
        // empty name.
        const std::string printer = at != 0 && at + 2 < args.size() ? args[at + 2] : std::string();
        if (!platform::PrinterExists(printer))
            return TPrintDialogResult::NoPrinter;
        // Starts from defaults, so nothing from an earlier print job carries over; just the
        // collate and cut-line options are taken from the stored ones.
        settings = TPrintSettings();
        settings.PrinterName = printer;
        if (printer == platform::kFilePrinterName)
            settings.OutputFile = BesideTheDocument(doc);
        settings.Collate = Options().Print.Collate;
        settings.CutLines = Options().Print.CutGrid;
        Options().Print.TwoSided = false;
        return TPrintDialogResult::Chosen;
    }
    TPrintDlgForm form(doc, settings);
    bool accepted = false;
    if (CommandLineFileMode == kFileModePrint && IsSwitchPresent(TSwitch::NoPrintDialog)) {
        // The form is built but not shown, so Accept works on the controls as the constructor left
        // them: all pages and one copy. The flag makes printing to a file use the name beside the
        // document instead of asking for one.
        form.Unattended = true;
        accepted = form.Accept();
    }
    else
        accepted = form.ShowModal() == 1;
    if (!accepted)
        return TPrintDialogResult::Cancelled;
    settings = form.Settings;
    return TPrintDialogResult::Chosen;
}
