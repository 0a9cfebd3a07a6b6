/*
 * Dialogs that keep address books as text files and pick addresses out of them. The manager lists
 * the book files and creates, edits or deletes whole books; the book dialog serves as editor of
 * one book or as chooser across books; a small form edits one title and address. The editor
 * changes its Addresses list in memory, and EditAddressBook writes it back after OK. Lists on
 * screen mirror the Books and Addresses vectors index for index, so the controls must be refreshed
 * after a change to either. The envelope options remember the last choice for the next run.
 */
#include "dialogs/envelopes/AddressBookForms.h"

#include "dialogs/envelopes/ImportCsvForm.h"
#include "dialogs/printing/DialogControls.h"
#include "foundation/dialogs/ExtDialogs.h"
#include "foundation/dialogs/StrEdit.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/system/Files.h"
#include "foundation/text/CodePages.h"
#include "foundation/text/TextUtils.h"
#include "foundation/ui/MessageBoxes.h"
#include "foundation/ui/OptionalMessages.h"
#include "platform/DesktopOpen.h"
#include "platform/DeviceContext.h"
#include "platform/FontEngine.h"
#include "platform/Keyboard.h"
#include "platform/Menus.h"
#include "platform/Toolbar.h"

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;
using namespace platform;
using printing_controls::Button;
using printing_controls::Place;

namespace {

constexpr int32_t kHelpAddressBooks = 36500;
constexpr uint8_t kMsgDeleteAddresses = 21;
constexpr uint8_t kMsgAddDeliveryAddress = 13;
// Placeholder rows for empty lists. They sit in the control as an ordinary item, so code must test
// Books or Addresses for emptiness and not trust the control's item count or index.
constexpr const char* kNoBooks = "(No Address Books available)";
constexpr const char* kNoAddresses = "(No Addresses in this Address Book)";
constexpr int32_t kImportFromBook = 1;
constexpr int32_t kImportFromCsv = 2;

// True while the manager dialog runs. The book dialog reads it on construction and then hides its
// Manage button, which keeps a second manager from being opened on top of the first.
bool g_managerOpen = false;

TLabel* Label(TWinControl* parent, const std::string& text, int left, int top, int width, bool bold = false) {
    TLabel* label = printing_controls::Label(parent, text, left, top, width);
    if (bold) {
        TFontSpec font = label->Font();
        font.Style |= 1;
        label->SetFont(font);
    }
    return label;
}

void UseArial(TControl& control) {
    TFontSpec font = control.Font();
    font.Name = "Arial";
    control.SetFont(font);
}

// Items keep the order of the vector, which lets callers use a control's ItemIndex directly as an
// index into Books.
std::vector<TListItem> BookItems(const std::vector<std::string>& books) {
    std::vector<TListItem> items;
    for (size_t i = 0; i < books.size(); ++i)
        items.push_back({Utf8ToWide(AddressBookName(books[i])), static_cast<intptr_t>(i)});
    return items;
}

// Books sorted by the name they are shown by.
std::vector<std::string> BooksByName(const std::string& leaveOut) {
    std::vector<std::string> books = ListAddressBooks();
    std::erase(books, leaveOut);
    std::stable_sort(books.begin(), books.end(), [](const std::string& a, const std::string& b) {
        return Utf8ToWide(AddressBookName(a)) < Utf8ToWide(AddressBookName(b));
    });
    return books;
}

// Compares resolved paths, so ".." or a symbolic link makes no difference, and the file itself
// need not exist yet. A subfolder of the book folder does not count.
bool InAddressBookFolder(const std::string& file) {
    std::error_code ec;
    const fs::path folder = fs::weakly_canonical(AddressBooksFolder(true), ec);
    const fs::path parent = fs::weakly_canonical(fs::path(file).parent_path(), ec);
    return folder == parent;
}

// The button callbacks carry no key state, so it is read from the keyboard when the click is
// handled.
TShiftState HeldShift() {
    const TInputState state = CurrentInputState();
    return TShiftState((state.Shift ? ssShift : 0) | (state.Control ? ssCtrl : 0) | (state.Alt ? ssAlt : 0));
}

// The caption with a small black triangle after it: the button opens a menu.
TImage ImportButtonGlyph(const std::string& caption) {
    TFontRequest request;
    request.FaceName = "MS Sans Serif";
    request.Height = -11;
    const TFontRef font = MakeFont(request);
    const std::u16string text = Utf8ToWide(caption);
    const int textWidth = font ? font->TextWidth(text) : int(text.size()) * 6;
    const int height = font ? font->Metrics().Height : 13;
    TImage glyph(textWidth + 14, std::max(height, 7), TImageFormat::Argb32);
    glyph.Fill(0x00FFFFFF);
    if (font) {
        std::unique_ptr<TMemoryDC> dc = CreateMemoryDC(&glyph);
        dc->SelectFont(font);
        dc->SetBkMode(TBkMode::Transparent);
        dc->SetTextColor(Rgb(0, 0, 0));
        dc->ExtTextOut(0, 0, text);
    }
    // The triangle's rows are 7, 5, 3 and 1 pixels wide. It starts 6 pixels after the text, so the
    // 14 extra columns hold the gap, the triangle and one spare column.
    const int top = (glyph.Height() - 4) / 2;
    for (int y = 0; y < 4; ++y)
        for (int x = y; x < 7 - y; ++x)
            glyph.SetPixel(textWidth + 6 + x, top + y, 0xFF000000);
    return glyph;
}

// Current folder kept and restored around a nested dialog.
struct TKeptFolder {
    TKeptFolder() { PushCurrentFolder(); }
    ~TKeptFolder() { PopCurrentFolder(); }
};

} // namespace

// Carriage returns are dropped and line feeds expanded, so LF and CRLF input both come out as CRLF
// and no break is doubled.
std::string MemoTextToAddress(const std::string& memo) {
    std::string out;
    for (char c : memo) {
        if (c == '\r')
            continue;
        if (c == '\n')
            out += "\r\n";
        else
            out.push_back(c);
    }
    return out;
}

// The reverse step: CRLF counts as one break, a lone CR also as one, and a lone LF passes through.
std::string AddressToMemoText(const std::string& address) {
    std::string out;
    for (size_t i = 0; i < address.size(); ++i) {
        if (address[i] == '\r') {
            if (i + 1 < address.size() && address[i + 1] == '\n')
                ++i;
            out.push_back('\n');
        } else {
            out.push_back(address[i]);
        }
    }
    return out;
}

// Puts a single space on blank lines inside the address, so that no line but the last can be
// empty. The lines "A", "" and "B" become "A", " " and "B"; a line break at the very end stays as
// it is. Breaks come out as CRLF whether they came in as LF or CRLF.
std::string AddressWithBlankLinesKept(const std::string& address) {
    std::vector<std::string> lines;
    std::string line;
    // Runs one step past the end so that the last line is stored as well; empty input gives one
    // empty line and so an empty result.
    for (size_t i = 0; i <= address.size(); ++i) {
        if (i == address.size() || address[i] == '\n') {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            lines.push_back(line);
            line.clear();
        } else {
            line.push_back(address[i]);
        }
    }
    std::string out;
    for (size_t k = 0; k < lines.size(); ++k) {
        const bool last = k + 1 == lines.size();
        if (lines[k].empty() && !last)
            lines[k] = " ";
        out += lines[k];
        if (!last)
            out += "\r\n";
    }
    return out;
}

// ---------------------------------------------------------------------------

TManageAddrBookFrm::TManageAddrBookFrm() : TFormEx(nullptr) {
    SetCaption("Address Books");
    SetHelpContext(kHelpAddressBooks);
    SetBorderStyle(TBorderStyle::Dialog);
    SetBounds(0, 0, 420, 330);
    Label(this, "Address Book &folder:", 10, 10, 300);
    FldrEdt = Place<TEdit>(this, "", 10, 28, 300, 22);
    FldrEdt->SetReadOnly(true);
    Button(this, "&View...", 320, 27, 90, [this] { ViewBtnClick(); });
    Label(this, "Available Address &Books:", 10, 60, 300);
    AvailLstBx = Place<TListBox>(this, "", 10, 78, 300, 200);
    AvailLstBx->OnDblClick = [this](TComponent*) { EditBtnClick(); };
    NewBtn = Button(this, "&New...", 320, 78, 90, [this] { NewBtnClick(); });
    EditBtn = Button(this, "&Edit...", 320, 108, 90, [this] { EditBtnClick(); });
    DelBtn = Button(this, "&Delete", 320, 138, 90, [this] { DelBtnClick(); });
    CloseBtn = Button(this, "Close", 320, 254, 90, [] {});
    CloseBtn->ModalResult = 1;
    CloseBtn->SetCancel(true);
    // Comes last because it touches the folder edit, the list and two of the buttons, which must
    // exist by then.
    Refresh();
}

// Book files can change outside the dialog, for instance in the folder that View opens, so the
// list is read again on activation.
void TManageAddrBookFrm::Activate(bool active) {
    if (active)
        Refresh();
}

void TManageAddrBookFrm::Refresh() {
    const std::string folder = AddressBooksFolder(true);
    FldrEdt->SetText(folder);
    SetControlHint(*FldrEdt, folder);
    // The selection is remembered by path before Books is replaced, as the old index means nothing
    // in the new list. A path that has gone falls back to the first book.
    std::string selected;
    const int index = AvailLstBx->ItemIndex();
    if (index >= 0 && index < int(Books.size()))
        selected = Books[size_t(index)];
    Books = BooksByName("");
    if (Books.empty()) {
        AvailLstBx->SetItems({{Utf8ToWide(kNoBooks), 0}});
        AvailLstBx->SetEnabled(false);
    } else {
        AvailLstBx->SetItems(BookItems(Books));
        AvailLstBx->SetEnabled(true);
        const auto it = std::find(Books.begin(), Books.end(), selected);
        AvailLstBx->SetItemIndex(it != Books.end() ? int(it - Books.begin()) : 0);
    }
    EditBtn->SetEnabled(!Books.empty());
    DelBtn->SetEnabled(!Books.empty());
}

void TManageAddrBookFrm::ViewBtnClick() {
    const std::string folder = AddressBooksFolder(true);
    OpenWithDesktop(LocalFileUrl(folder));
}

// Asks again until the file lies in the book folder or the user cancels. After a wrong folder the
// dialog opens again in the book folder with the same file name, because just the filename part of
// proposed is used.
void TManageAddrBookFrm::NewBtnClick() {
    TKeptFolder kept;
    std::string proposed = NewAddressBookName();
    for (;;) {
        TExSaveDialog dialog;
        dialog.Title = "Create New Address Book";
        dialog.Filter = "Text Files (*.txt)|*.txt";
        dialog.InitialDir = AddressBooksFolder(true);
        dialog.FileName = fs::path(proposed).filename().string();
        dialog.Options = kOfnPathMustExist | kOfnOverwritePrompt;
        if (!dialog.Execute())
            return;
        std::string chosen = dialog.FileName;
        // A bare name is taken as relative to the book folder, and a missing extension is added,
        // so "Friends" becomes "Friends.txt" in that folder.
        if (fs::path(chosen).is_relative())
            chosen = dialog.InitialDir + "/" + chosen;
        if (fs::path(chosen).extension() != ".txt")
            chosen += ".txt";
        if (!InAddressBookFolder(chosen)) {
            ShowInfo("All Address Books should be saved to their assigned folder:\r\"" + AddressBooksFolder(true) +
                     "\"");
            proposed = chosen;
            continue;
        }
        // The empty book is written first, so that the file exists when Refresh lists the folder
        // and can then be selected by its path.
        WriteAddressBook(chosen, {});
        Refresh();
        const auto it = std::find(Books.begin(), Books.end(), chosen);
        if (it != Books.end())
            AvailLstBx->SetItemIndex(int(it - Books.begin()));
        return;
    }
}

// Also reached by a double-click in the list, so the index is checked here and not left to the
// button's enabled state.
void TManageAddrBookFrm::EditBtnClick() {
    const int index = AvailLstBx->ItemIndex();
    if (Books.empty() || index < 0 || index >= int(Books.size()))
        return;
    EditAddressBook(Books[size_t(index)]);
    Refresh();
}

void TManageAddrBookFrm::DelBtnClick() {
    const int index = AvailLstBx->ItemIndex();
    if (Books.empty() || index < 0 || index >= int(Books.size()))
        return;
    if (ShowMessageBox("Are you sure that you want to delete the selected Address Book?", kMsgConfirm,
                       kButtonsYesNo) != kResultYes)
        return;
    MoveToRecycleBin(Books[size_t(index)]);
    Refresh();
    // Refresh falls back to the first book once the selected one is gone. This keeps the position
    // instead: deleting index 2 of three books selects index 1.
    if (!Books.empty())
        AvailLstBx->SetItemIndex(std::min(index, int(Books.size()) - 1));
}

// The previous flag value is restored, also when an exception passes through, so a nested call
// does not clear the flag for the outer one.
void ShowAddressBooksDialog() {
    TManageAddrBookFrm form;
    const bool was = g_managerOpen;
    g_managerOpen = true;
    try {
        RunSmallDialog(form);
    } catch (...) {
        g_managerOpen = was;
        throw;
    }
    g_managerOpen = was;
}

bool AddressBooksManagerOpen() { return g_managerOpen; }

// ---------------------------------------------------------------------------

TEditAddrForm::TEditAddrForm(const std::string& title, const std::string& address, const std::string& book,
                             bool chooseBook)
    : TStdDlgForm(nullptr, 380, 340), m_chooseBook(chooseBook), m_book(book) {
    // An empty title means a new address. The book chooser is built in either case and hidden when
    // chooseBook is false; the address panel then takes its place at the top.
    SetCaption(title.empty() ? "New Address" : "Modify Address");
    BookPanel = Place<TPanel>(this, "", 0, 0, 380, 56);
    Label(BookPanel, "Address &Book:", 10, 8, 300);
    BookCmbBx = new TComboBox(BookPanel, TComboStyle::DropDownList);
    BookCmbBx->SetParent(BookPanel);
    BookCmbBx->SetBounds(10, 26, 360, 22);
    const int top = chooseBook ? 56 : 0;
    AddrPanel = Place<TPanel>(this, "", 0, top, 380, 284);
    Label(AddrPanel, "Address &Title", 10, 6, 120, true);
    Label(AddrPanel, "(e.g., \"Milky Way Co.\" or \"My Home Address\"):", 112, 6, 260);
    AddrNameEdt = Place<TEdit>(AddrPanel, "", 10, 24, 360, 22);
    AddrNameEdt->SetText(title.substr(0, kMaxAddressTitle));
    Label(AddrPanel, "&Address:", 10, 54, 200, true);
    AddrMemo = Place<TMemo>(AddrPanel, "", 10, 72, 220, 120);
    UseArial(*AddrMemo);
    AddrMemo->SetText(AddressToMemoText(address.substr(0, kMaxAddressText)));
    Label(AddrPanel, "Example:", 240, 72, 130);
    auto* sample = Place<TLabel>(AddrPanel, "Milky Way Co.\rAttn: Accounts\r12 Orbit Road\rStarfield, SF 10101", 240,
                                 90, 130, 80);
    sample->SetWordWrap(true);
    BookPanel->SetVisible(chooseBook);
    // The form shrinks by the height of the hidden book panel, and the buttons are created again
    // after that change.
    if (!chooseBook) {
        SetHeight(Height() - 56);
        ButtonRow->CreateButtons();
    }
    RefreshBooks();
}

void TEditAddrForm::Activate(bool active) {
    if (active && m_chooseBook)
        RefreshBooks();
}

void TEditAddrForm::RefreshBooks() {
    if (!m_chooseBook)
        return;
    // Read before Books is replaced, because the combo index refers to the old vector. While the
    // combo has no selection, the book passed to the constructor stands in.
    const std::string previous = BookCmbBx->ItemIndex() >= 0 ? ChosenBook() : m_book;
    Books = BooksByName("");
    TButton* ok = ButtonRow->ButtonsByKind[kDlgOK];
    if (Books.empty()) {
        BookCmbBx->SetItems({{Utf8ToWide(kNoBooks), 0}});
        BookCmbBx->SetItemIndex(0);
        BookCmbBx->SetEnabled(false);
        if (ok)
            ok->SetEnabled(false);
        return;
    }
    BookCmbBx->SetItems(BookItems(Books));
    BookCmbBx->SetEnabled(true);
    if (ok)
        ok->SetEnabled(true);
    const auto it = std::find(Books.begin(), Books.end(), previous);
    BookCmbBx->SetItemIndex(it != Books.end() ? int(it - Books.begin()) : 0);
}

// Empty while the placeholder is shown, as Books has no entry for it; a caller that needs a book
// has to test for that.
std::string TEditAddrForm::ChosenBook() const {
    const int index = BookCmbBx->ItemIndex();
    return index >= 0 && index < int(Books.size()) ? Books[size_t(index)] : std::string();
}

// The base class handles the button first; resetting the modal result to 0 then keeps the dialog
// open when a field is missing. Just line breaks are stripped for the address test, so a memo
// holding a space counts as filled.
void TEditAddrForm::DlgButtonClick(TComponent* sender) {
    TStdDlgForm::DlgButtonClick(sender);
    if (ModalResult() != 1)
        return;
    if (AddrNameEdt->Text().empty()) {
        ShowInfo("Please specify address title.");
        AddrNameEdt->SetFocus();
        SetModalResult(0);
        return;
    }
    std::string bare = AddrMemo->Text();
    std::erase_if(bare, [](char c) { return c == '\r' || c == '\n'; });
    if (bare.empty()) {
        ShowInfo("Please specify address.");
        AddrMemo->SetFocus();
        SetModalResult(0);
    }
}

// The reference arguments change on OK alone, and book only if the chooser was shown. The address
// is cut to kMaxAddressText last, because turning LF into CRLF and filling blank lines both make
// it longer.
bool EditAddressDialog(std::string& title, std::string& address, std::string& book, bool chooseBook) {
    TEditAddrForm form(title, address, book, chooseBook);
    if (RunSmallDialog(form) != 1)
        return false;
    title = form.AddrNameEdt->Text().substr(0, kMaxAddressTitle);
    address = AddressWithBlankLinesKept(MemoTextToAddress(form.AddrMemo->Text())).substr(0, kMaxAddressText);
    if (chooseBook)
        book = form.ChosenBook();
    return true;
}

// ---------------------------------------------------------------------------

TEditAddrBookFrm::TEditAddrBookFrm(const std::string& fileName, bool multiple, TAddrBookMode mode,
                                   const std::string& leaveOut)
    : TStdDlgForm(nullptr, 480, 390), Mode(mode), Multiple(multiple), CurrentBook(fileName), LeaveOut(leaveOut) {
    // Both modes build the same controls and then hide or move what they do not need. The editor
    // has no book chooser, so its address panel starts at the top; the chooser hides the editing
    // buttons and gives the memo their space.
    BookPanel = Place<TPanel>(this, "", 0, 0, 480, 56);
    Label(BookPanel, "Address &Book:", 10, 8, 300);
    BookCmbBx = new TComboBox(BookPanel, TComboStyle::DropDownList);
    BookCmbBx->SetParent(BookPanel);
    BookCmbBx->SetBounds(10, 26, 300, 22);
    BookCmbBx->OnSelect = [this](TComponent*) { BookCmbBxChange(); };
    const bool edit = mode == TAddrBookMode::Edit;
    AddrPanel = Place<TPanel>(this, "", 0, edit ? 0 : 56, 480, 290);
    Label(AddrPanel, "&Addresses:", 10, 6, 200);
    AddrLstBx = Place<TListBox>(AddrPanel, "", 10, 24, 220, multiple ? 200 : 232);
    AddrLstBx->SetMultiSelect(multiple);
    AddrLstBx->OnClick = [this](TComponent*) { Refresh(); };
    // A double-click modifies the entry in the editor and acts as OK in the chooser. The Enabled
    // test keeps a double-click on the placeholder row from confirming an empty choice.
    AddrLstBx->OnDblClick = [this](TComponent* sender) {
        if (Mode == TAddrBookMode::Edit)
            EditBtnClick(HeldShift());
        else if (AddrLstBx->Enabled()) {
            SetModalResult(1);
            DlgButtonClick(sender);
        }
    };
    AddrLstBx->OnKeyDown = [this](TComponent*, uint16_t& key, TShiftState shift) { FormKeyDown(key, shift); };
    HintLbl = Place<TLabel>(AddrPanel,
                            "Hold Ctrl then click addresses to make multiple selections. Press Ctrl+A to select all "
                            "addresses.",
                            10, 228, 220, 48);
    HintLbl->SetWordWrap(true);
    HintLbl->SetVisible(multiple);
    Label(AddrPanel, "&Selected Address:", 240, 6, 200);
    AddrMemo = Place<TMemo>(AddrPanel, "", 240, 24, 230, edit ? 150 : 232);
    AddrMemo->SetReadOnly(true);
    UseArial(*AddrMemo);
    NewBtn = Button(AddrPanel, "&New...", 240, 182, 74, [this] { NewBtnClick(); });
    EditBtn = Button(AddrPanel, "&Modify...", 318, 182, 74, [this] { EditBtnClick(HeldShift()); });
    DelBtn = Button(AddrPanel, "&Delete", 396, 182, 74, [this] { DelBtnClick(); });
    AddBtn = Place<TSpeedButton>(AddrPanel, "", 240, 212, 230, 24);
    AddBtn->SetCaption("Import Addresses");
    AddBtn->SetGlyph(ImportButtonGlyph("Import Addresses"));
    m_addMenu = std::make_unique<TNativeMenu>(TMenuKind::Popup, AddBtn->Widget());
    m_addMenu->Build({{u"From another &Quillane Address Book...", false, true, false, false, kImportFromBook, {}, false,
                       false},
                      {u"From a CSV file...", false, true, false, false, kImportFromCsv, {}, false, false}});
    m_addMenu->SetOnClick([this](int32_t id) {
        if (id == kImportFromBook)
            ImportFromBook();
        else if (id == kImportFromCsv)
            ImportFromCsv();
    });
    AddBtn->OnClick = [this](TComponent*) {
        const TScreenRect r = AddBtn->ScreenRect();
        m_addMenu->Popup(r.Left, r.Bottom);
    };
    EditMailListBtn = Button(AddrPanel, "&Manage Address Books...", 240, 262, 230, [this] { EditMailListBtnClick(); });
    EditMailListBtn->SetVisible(!AddressBooksManagerOpen());
    // The editor holds a single book, so Books gets just that file. This also makes Refresh show
    // the "no addresses" text, and not the "no books" one, when the book is empty.
    if (edit) {
        BookPanel->SetVisible(false);
        SetHeight(Height() - 56);
        ButtonRow->CreateButtons();
        SetCaption("Edit Address Book - " + AddressBookName(fileName));
        Books = {fileName};
        ReadAddressBook(fileName, Addresses);
    } else {
        SetCaption(multiple ? "Choose Addresses" : "Choose Address From Address Book");
        for (TControl* c : std::initializer_list<TControl*>{NewBtn, EditBtn, DelBtn, AddBtn})
            c->SetVisible(false);
        LoadBookList(fileName);
    }
    // Choose mode starts on the title chosen last; the editor on the first.
    SelectTitle(mode == TAddrBookMode::Choose ? Options().Internal.Envelopes.LastAddr : std::string());
    // SelectTitle returns at once when there are no addresses, so this call is what then shows the
    // placeholder and disables the buttons.
    Refresh();
}

TEditAddrBookFrm::~TEditAddrBookFrm() = default;

// Keeps the current book if it is still listed, then tries preferred, then takes the first.
// Addresses is emptied and read again; that loses no edits, as the callers come here in Choose
// mode, where the editing buttons are hidden.
void TEditAddrBookFrm::LoadBookList(const std::string& preferred) {
    const std::string previous = !CurrentBook.empty() ? CurrentBook : preferred;
    Books = BooksByName(LeaveOut);
    Addresses.clear();
    if (Books.empty()) {
        BookCmbBx->SetItems({{Utf8ToWide(kNoBooks), 0}});
        BookCmbBx->SetItemIndex(0);
        BookCmbBx->SetEnabled(false);
        CurrentBook.clear();
        return;
    }
    BookCmbBx->SetItems(BookItems(Books));
    BookCmbBx->SetEnabled(true);
    auto it = std::find(Books.begin(), Books.end(), previous);
    if (it == Books.end())
        it = std::find(Books.begin(), Books.end(), preferred);
    const int index = it != Books.end() ? int(it - Books.begin()) : 0;
    BookCmbBx->SetItemIndex(index);
    CurrentBook = Books[size_t(index)];
    ReadAddressBook(CurrentBook, Addresses);
}

void TEditAddrBookFrm::BookCmbBxChange() {
    const int index = BookCmbBx->ItemIndex();
    if (index < 0 || index >= int(Books.size()))
        return;
    CurrentBook = Books[size_t(index)];
    Addresses.clear();
    ReadAddressBook(CurrentBook, Addresses);
    // Refresh keeps the old selection when the row count is unchanged. Emptying the control first
    // stops the previous book's selection from carrying over to a book of equal length.
    AddrLstBx->ClearItems();
    Refresh();
    if (!Addresses.empty())
        SelectTitle("");
}

// Indexes come out in ascending order, which DelBtnClick relies on. The placeholder row is never
// reported, since an empty Addresses returns early.
std::vector<int> TEditAddrBookFrm::SelectedIndexes() const {
    std::vector<int> out;
    if (Addresses.empty())
        return out;
    if (!Multiple) {
        const int index = AddrLstBx->ItemIndex();
        if (index >= 0 && index < int(Addresses.size()))
            out.push_back(index);
        return out;
    }
    for (int i = 0; i < int(Addresses.size()) && i < AddrLstBx->ItemCount(); ++i)
        if (AddrLstBx->Selected(i))
            out.push_back(i);
    return out;
}

// A title that is not found selects the first entry, and of equal titles the last one wins. The
// first Refresh brings the rows in line with Addresses before they are selected; the second
// updates the memo and buttons for the new selection.
void TEditAddrBookFrm::SelectTitle(const std::string& title) {
    if (Addresses.empty())
        return;
    int index = 0;
    for (size_t i = 0; i < Addresses.size(); ++i)
        if (Addresses[i]->Title == title)
            index = int(i);
    Refresh();
    if (Multiple)
        for (int i = 0; i < AddrLstBx->ItemCount(); ++i)
            AddrLstBx->SetSelected(i, i == index);
    AddrLstBx->SetItemIndex(index);
    Refresh();
}

// Brings list, memo and buttons in line with Addresses. It also runs on a click in the list, so
// the rows are replaced only if a text or the count has changed; otherwise the selection just made
// would be disturbed.
void TEditAddrBookFrm::Refresh() {
    std::vector<TListItem> items;
    for (const auto& entry : Addresses)
        items.push_back({AnsiToWide(entry->Title, ControlCodePage()), 0});
    const bool empty = items.empty();
    if (empty)
        items.push_back({Utf8ToWide(Books.empty() ? kNoBooks : kNoAddresses), 0});
    const std::vector<TListItem> shown = AddrLstBx->Items();
    bool same = shown.size() == items.size();
    for (size_t i = 0; same && i < items.size(); ++i)
        same = shown[i].Text == items[i].Text;
    if (!same) {
        // A list of unchanged length keeps what was selected.
        const int index = AddrLstBx->ItemIndex();
        std::vector<bool> marks;
        for (int i = 0; i < AddrLstBx->ItemCount(); ++i)
            marks.push_back(AddrLstBx->Selected(i));
        const bool keep = shown.size() == items.size();
        AddrLstBx->SetItems(items);
        // With equal length the rows still correspond, as after a renamed title, so the marks and
        // the current index are put back. After a change of length nothing is restored, and
        // callers select an entry themselves.
        if (keep) {
            for (int i = 0; Multiple && i < int(marks.size()); ++i)
                AddrLstBx->SetSelected(i, marks[size_t(i)]);
            AddrLstBx->SetItemIndex(index);
        }
    }
    AddrLstBx->SetEnabled(!empty);
    AddrMemo->SetEnabled(!empty);
    const std::vector<int> selected = SelectedIndexes();
    // The memo shows text for exactly one selected address; with several selected it is empty and
    // Modify is disabled.
    const bool one = selected.size() == 1;
    AddrMemo->SetText(one ? AddressToMemoText(Addresses[size_t(selected[0])]->Address) : std::string());
    EditBtn->SetEnabled(!empty && selected.size() <= 1);
    DelBtn->SetEnabled(!empty);
    // The editor may save a book that has been emptied, so its OK stays enabled; the chooser needs
    // at least one address in the list.
    if (TButton* ok = ButtonRow->ButtonsByKind[kDlgOK])
        ok->SetEnabled(Mode == TAddrBookMode::Edit || !empty);
}

void TEditAddrBookFrm::NewBtnClick() {
    std::string title, address, book;
    if (!EditAddressDialog(title, address, book, false))
        return;
    Addresses.push_back(std::make_unique<TEnvAddress>(TEnvAddress{title, address}));
    // Kept for comparison and never dereferenced, because UniqueAddressTitles may delete the
    // entry. It may also change the title, so the one to select is read back from the list.
    const TEnvAddress* added = Addresses.back().get();
    UniqueAddressTitles(Addresses);
    // The entry may have gone as a duplicate; then its twin is selected.
    std::string final = title;
    for (const auto& entry : Addresses)
        if (entry.get() == added)
            final = entry->Title;
    SelectTitle(final);
}

void TEditAddrBookFrm::EditBtnClick(TShiftState shift) {
    // Ctrl or Shift with a click only changes the selection.
    if (shift & (ssCtrl | ssShift))
        return;
    // Modify is enabled with nothing selected too, so the count is checked again here. The dialog
    // works on copies, and a cancel leaves the entry untouched.
    const std::vector<int> selected = SelectedIndexes();
    if (selected.size() != 1)
        return;
    TEnvAddress& entry = *Addresses[size_t(selected[0])];
    std::string title = entry.Title, address = entry.Address, book;
    if (!EditAddressDialog(title, address, book, false))
        return;
    entry.Title = title;
    entry.Address = address;
    // Once the titles are made unique, entry may refer to a deleted object; the pointer serves for
    // comparison alone, and title keeps the typed text if the entry has gone.
    const TEnvAddress* edited = &entry;
    UniqueAddressTitles(Addresses);
    for (const auto& e : Addresses)
        if (e.get() == edited)
            title = e->Title;
    SelectTitle(title);
}

void TEditAddrBookFrm::DelBtnClick() {
    const std::vector<int> selected = SelectedIndexes();
    if (selected.empty())
        return;
    if (ShowOptionalMessage(OptionalMessage(kMsgDeleteAddresses).Text, kMsgConfirm, kMsgDeleteAddresses) !=
        kResultYes)
        return;
    // Erased from the highest index down, so the lower ones stay valid: for a selection of 1 and
    // 3, entry 3 goes first.
    for (auto it = selected.rbegin(); it != selected.rend(); ++it)
        Addresses.erase(Addresses.begin() + *it);
    AddrLstBx->ClearItems();
    Refresh();
    if (Addresses.empty())
        return;
    // Aims at what moved into the place of the first deleted entry. Deleting 1 and 3 of five
    // leaves three, and index 1 now holds the old entry 2; past the end, the last entry is taken.
    const int index = std::min(selected.front(), int(Addresses.size()) - 1);
    SelectTitle(Addresses[size_t(index)]->Title);
}

// The manager may have added or deleted books, so the chooser loads its book list again. The
// editor stays on its one book and keeps the unsaved Addresses.
void TEditAddrBookFrm::EditMailListBtnClick() {
    ShowAddressBooksDialog();
    if (Mode == TAddrBookMode::Choose)
        LoadBookList(CurrentBook);
    AddrLstBx->ClearItems();
    Refresh();
}

// Takes over the entries. UniqueAddressTitles may drop some, so the one selected is the last that
// remains, which need not be the last one added.
void TEditAddrBookFrm::AppendAndSelectLast(TAddressList added) {
    for (auto& entry : added)
        Addresses.push_back(std::move(entry));
    UniqueAddressTitles(Addresses);
    AddrLstBx->ClearItems();
    Refresh();
    if (!Addresses.empty())
        SelectTitle(Addresses.back()->Title);
}

void TEditAddrBookFrm::ImportFromBook() {
    std::vector<std::string> others = ListAddressBooks();
    // The book being edited is left out, here and in the chooser opened below, so it is not
    // offered for import into itself.
    std::erase(others, CurrentBook);
    if (others.empty()) {
        ShowInfo("Sorry but no other Quillane Address Book is available. Note that you can only import addresses "
                 "from proprietary Quillane Address Books.");
        return;
    }
    TAddressList chosen;
    if (!ChooseAddresses(CurrentBook, chosen, true))
        return;
    AppendAndSelectLast(std::move(chosen));
}

void TEditAddrBookFrm::ImportFromCsv() {
    TExOpenDialog dialog;
    dialog.Title = "Open CSV File";
    dialog.Filter = "Comma Separated Values Files (*.csv)|*.csv";
    dialog.DefaultExt = "csv";
    dialog.Options = kOfnPathMustExist | kOfnFileMustExist;
    dialog.ShowPreview = false;
    if (!dialog.Execute())
        return;
    // No value means that there is nothing to take over, and the book stays unchanged; an empty
    // list goes on and is reported as 0 addresses.
    std::optional<TAddressList> imported = ImportAddressesFromCsv(dialog.FileName);
    if (!imported)
        return;
    // Read before the move, which leaves the source list empty.
    const size_t count = imported->size();
    AppendAndSelectLast(std::move(*imported));
    ShowInfo("Imported " + std::to_string(count) + " address(es).");
}

// The modifier test is exact, so Ctrl+Shift+A does nothing here. Refresh is called to bring the
// memo and buttons in line with the new selection.
void TEditAddrBookFrm::FormKeyDown(uint16_t key, TShiftState shift) {
    if (Multiple && key == 'A' && shift == ssCtrl) {
        for (int i = 0; i < AddrLstBx->ItemCount(); ++i)
            AddrLstBx->SetSelected(i, true);
        Refresh();
    }
}

// Changes to the entries live in the form until OK; with any other result they are dropped with
// the form and nothing is written.
void EditAddressBook(const std::string& fileName) {
    TKeptFolder kept;
    TEditAddrBookFrm form(fileName, true, TAddrBookMode::Edit, "");
    if (RunSmallDialog(form) == 1)
        WriteAddressBook(fileName, form.Addresses);
}

// Returns false even when the user has just created a book in the manager, so a caller that wants
// to go on must list the books again, as OfferToAddDeliveryAddress does.
bool AddressBooksAvailable() {
    if (!ListAddressBooks().empty())
        return true;
    if (ShowMessageBox("No address books are currently available.\rCreating Address Books is easy with the Address "
                       "Book Editor.\rWould you like to launch the Address Book Editor right now?",
                       kMsgConfirm, kButtonsYesNo) == kResultYes)
        ShowAddressBooksDialog();
    return false;
}

// On cancel neither list nor the options change. On OK the chosen entries are moved to the caller,
// which leaves null pointers in the form's own list, so the form must not be refreshed after that.
bool ChooseAddresses(const std::string& leaveOut, TAddressList& list, bool multiple) {
    TEnvelopeOptions& options = Options().Internal.Envelopes;
    TEditAddrBookFrm form(options.LastAddrBook, multiple, TAddrBookMode::Choose, leaveOut);
    if (RunSmallDialog(form) != 1)
        return false;
    list.clear();
    const std::vector<int> selected = form.SelectedIndexes();
    for (int index : selected)
        list.push_back(std::move(form.Addresses[size_t(index)]));
    options.LastAddrBook = form.CurrentBook;
    // The address title is remembered for a single choice alone; a choice of several leaves the
    // earlier one in place.
    if (list.size() == 1)
        options.LastAddr = list.front()->Title;
    return true;
}

// Ends silently if a book already holds the address, compared without regard to case. Otherwise it
// asks, makes sure that a book exists, and lets the user edit the entry before it is stored.
void OfferToAddDeliveryAddress(const std::string& address) {
    const std::vector<std::string> books = ListAddressBooks();
    for (auto it = books.rbegin(); it != books.rend(); ++it) {
        TAddressList entries;
        ReadAddressBook(*it, entries);
        for (const auto& entry : entries)
            if (SameTextIgnoringCase(entry->Address, address))
                return;
    }
    std::string text = OptionalMessage(kMsgAddDeliveryAddress).Text;
    // The message text must contain %s: without it find returns npos and replace throws
    // out_of_range.
    text.replace(text.find("%s"), 2, address);
    if (ShowOptionalMessage(text, kMsgConfirm, kMsgAddDeliveryAddress) != kResultYes)
        return;
    // The result is ignored, as it is false even after a book was created; the books are listed
    // again instead.
    AddressBooksAvailable();
    if (ListAddressBooks().empty())
        return;
    std::string title, edited = address, book = Options().Internal.Envelopes.LastAddrBook;
    if (!EditAddressDialog(title, edited, book, true) || book.empty())
        return;
    // The book is read after the dialog has closed, so the new entry joins its current contents
    // before the whole book is written back.
    TAddressList entries;
    ReadAddressBook(book, entries);
    entries.push_back(std::make_unique<TEnvAddress>(TEnvAddress{title, edited}));
    UniqueAddressTitles(entries);
    WriteAddressBook(book, entries);
}
