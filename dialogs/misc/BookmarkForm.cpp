/*
 * Lets the user pick an existing bookmark from a list or by typing its name, and holds the rules
 * for naming and ordering bookmarks that the dialog builds on. ChooseBookmark creates the form,
 * calls Fill to load the names, and reads Chosen after the dialog ends. m_names mirrors the list
 * box row for row, so a list index is also an index into m_names. Updating is raised while code
 * changes the controls, which makes their handlers return at once. Names are compared without
 * regard to case throughout.
 */
#include "dialogs/misc/BookmarkForm.h"

#include "commands/CommandManager.h"
#include "document/Document.h"
#include "editing/Bookmarks.h"
#include "editing/Marks.h"
#include "foundation/dialogs/StrEdit.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/text/CodePages.h"
#include "foundation/ui/MessageBoxes.h"
#include "platform/Controls.h"
#include "platform/Screen.h"

#include <algorithm>
#include <strings.h>

namespace {

// Layout sizes are written for 96 pixels per inch and the division truncates: at 120, Scaled(218)
// gives 26160 / 96 = 272.
int Scaled(int value) { return value * platform::ScreenPixelsPerInch() / 96; }

template <class T>
T* Make(platform::TWinControl* parent, int left, int top, int width, int height) {
    auto* control = new T(parent);
    control->SetParent(parent);
    control->SetBounds(left, top, width, height);
    return control;
}

bool SameName(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

// An empty prefix matches any text.
bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && strncasecmp(text.c_str(), prefix.c_str(), prefix.size()) == 0;
}

// Straight, typographic and angle quotes, apostrophes and the backquote.
bool IsQuoteChar(uint8_t c) {
    for (uint8_t q : {34, 39, 96, 132, 145, 146, 147, 148, 171, 187})
        if (c == q)
            return true;
    return false;
}

std::string Narrow(const std::u16string& text) {
    std::string result;
    WideToAnsi(text, 1252, result);
    return result;
}

} // namespace

// The name is rewritten in place, so the caller's string can be changed even when a message comes
// back.
std::string CheckNewBookmarkName(std::string& name, const std::vector<std::string>& others) {
    if (name.empty())
        return "Please specify a name for the bookmark.";
    if (SameName(name, kReservedBookmarkName))
        return "\"" + name + "\" is a reserved bookmark name. Please choose another name.";
    if (name[0] >= '0' && name[0] <= '9')
        return "Sorry but bookmark names must begin with a letter.";
    // Replacement has to come before the duplicate test, because two different inputs can end up
    // as one name: "my note" becomes "my_note" and then collides with an existing "My_Note". The
    // casts keep characters above 127 from turning negative where char is signed.
    for (char& c : name)
        if (c == ' ' || IsQuoteChar(uint8_t(c)) || !IsBookmarkNameChar(uint8_t(c)))
            c = '_';
    for (const std::string& other : others)
        if (SameName(other, name))
            return "Bookmark \"" + name + "\" already exists. Please choose another name.";
    return {};
}

void FollowBookmarkSortSetting(TDoc& doc) {
    const TBookmarkOrder order = Options().Internal.BkmkSort == 0 ? TBookmarkOrder::ByName : TBookmarkOrder::ByPosition;
    // The order is shared state outside the document, so it is compared with the setting first and
    // left alone when it already agrees.
    if (BookmarkOrder() != order) {
        TDoc* docs[] = {&doc};
        SetBookmarkOrder(order, docs);
    }
}

std::vector<std::string> BookmarkNames(TDoc& doc) {
    // The order is settled and the index rebuilt before the names are read, since the index
    // supplies both the names and their sequence.
    FollowBookmarkSortSetting(doc);
    doc.RebuildMarksIndex();
    std::vector<std::string> names;
    for (const auto& entry : BookmarkNameIndex(doc))
        names.push_back(entry.first);
    return names;
}

// The list stays empty until Fill is called, so a caller must do that before running the dialog.
TBookmarkForm::TBookmarkForm(TDoc& doc) : TStdDlgForm(nullptr, 307, 196), m_doc(doc) {
    SetCaption("Bookmarks");
    NameLbl = Make<platform::TLabel>(this, Scaled(8), Scaled(8), Scaled(200), Scaled(16));
    NameLbl->SetCaption("Bookmark &name:");
    NameEdt = Make<platform::TEdit>(this, Scaled(8), Scaled(24), Scaled(200), Scaled(22));
    NameEdt->OnChange = [this](platform::TComponent*) { NameEdtChange(); };
    NameEdt->OnKeyDown = [this](platform::TComponent*, uint16_t& key, platform::TShiftState) { NameEdtKeyDown(key); };
    NameLstBx = Make<platform::TListBox>(this, Scaled(8), Scaled(50), Scaled(200), Scaled(104));
    NameLstBx->OnClick = [this](platform::TComponent*) { NameLstBxClick(); };
    NameLstBx->OnDblClick = [this](platform::TComponent* sender) {
        DlgButtonClick(sender);
        // A double click counts as OK, but a refused name sets the result back to 0 and the dialog
        // then stays open.
        if (ModalResult() == 1)
            Close();
    };
    SortByLbl = Make<platform::TLabel>(this, Scaled(218), Scaled(50), Scaled(80), Scaled(16));
    SortByLbl->SetCaption("Sort by:");
    SortByNameRadBtn = Make<platform::TRadioButton>(this, Scaled(218), Scaled(68), Scaled(84), Scaled(18));
    SortByNameRadBtn->SetText("Na&me");
    SortByLocatRadBtn = Make<platform::TRadioButton>(this, Scaled(218), Scaled(88), Scaled(84), Scaled(18));
    SortByLocatRadBtn->SetText("&Location");
    // The buttons are set before their OnClick handlers are attached, so this setup cannot run the
    // sort command.
    SortByNameRadBtn->SetChecked(Options().Internal.BkmkSort == 0);
    SortByLocatRadBtn->SetChecked(Options().Internal.BkmkSort == 1);
    for (platform::TRadioButton* b : {SortByNameRadBtn, SortByLocatRadBtn})
        b->OnClick = [this](platform::TComponent*) { SortByRadBtnClick(); };
}

void TBookmarkForm::Fill(const std::string& name) {
    Updating = true;
    m_names = BookmarkNames(m_doc);
    NameLstBx->ClearItems();
    // The first row is the fallback and -1 means an empty list. In that case the edit keeps its
    // text and OK is disabled below.
    int selected = m_names.empty() ? -1 : 0;
    for (size_t i = 0; i < m_names.size(); ++i) {
        NameLstBx->AddItem(AnsiToWide(m_names[i], 1252));
        if (!name.empty() && SameName(m_names[i], name))
            selected = int(i);
    }
    NameLstBx->SetItemIndex(selected);
    if (selected >= 0)
        NameEdt->SetText(m_names[size_t(selected)]);
    if (TDlgButton* ok = ButtonRow->ButtonsByKind[kDlgOK])
        ok->SetEnabled(!m_names.empty());
    Updating = false;
}

void TBookmarkForm::NameEdtChange() {
    if (Updating)
        return;
    const std::string typed = NameEdt->Text();
    // Scrolls to the first name that starts with the typed text without selecting it. OK still
    // needs the whole name, as DlgButtonClick does not complete a partial one.
    for (size_t i = 0; i < m_names.size(); ++i)
        if (StartsWithNoCase(m_names[i], typed)) {
            NameLstBx->SetTopIndex(int(i));
            break;
        }
}

void TBookmarkForm::NameEdtKeyDown(uint16_t& key) {
    if (key != platform::kVkUp && key != platform::kVkDown)
        return;
    const int count = NameLstBx->ItemCount();
    if (count > 0) {
        // The clamp stops the selection at both ends: with 5 rows, Down on row 4 gives 5 and is
        // held at 4. With nothing selected (-1), either key lands on row 0.
        const int index = std::clamp(NameLstBx->ItemIndex() + (key == platform::kVkUp ? -1 : 1), 0, count - 1);
        NameLstBx->SetItemIndex(index);
        NameLstBxClick();
    }
    // Clearing the key keeps the edit from acting on it as well, even when the list is empty.
    key = 0;
}

void TBookmarkForm::NameLstBxClick() {
    if (Updating)
        return;
    const int index = NameLstBx->ItemIndex();
    if (index < 0)
        return;
    // Without the guard, NameEdtChange would scroll the list and move the row the user has just
    // clicked.
    Updating = true;
    NameEdt->SetText(Narrow(NameLstBx->ItemText(index)));
    Updating = false;
}

void TBookmarkForm::SortByRadBtnClick() {
    if (Updating)
        return;
    const int index = NameLstBx->ItemIndex();
    // The selection is remembered by name, because its index means nothing once the list is
    // reordered and Fill replaces m_names.
    const std::string keep = index >= 0 ? m_names[size_t(index)] : std::string();
    // Fill takes its order from the BkmkSort setting and not from the radio buttons, so the
    // command has to run first.
    CommandManager().ExecuteCommand(SortByLocatRadBtn->Checked() ? 4535 : 4534);
    Fill(keep);
}

void TBookmarkForm::DlgButtonClick(platform::TComponent* sender) {
    // The base class handles the click first, and the name is checked only if that leaves the
    // result at 1, which stands for OK.
    TStdDlgForm::DlgButtonClick(sender);
    if (ModalResult() != 1)
        return;
    const std::string name = NameEdt->Text();
    std::string message;
    if (name.empty())
        message = "Please specify a name for the bookmark.";
    else if (std::none_of(m_names.begin(), m_names.end(), [&](const std::string& n) { return SameName(n, name); }))
        message = "The \"" + name + "\" bookmark could not be found in this document.";
    if (!message.empty()) {
        ShowInfo(message);
        // A result of 0 withdraws the OK, so the user can correct the name in the edit.
        SetModalResult(0);
        NameEdt->SetFocus();
        return;
    }
    // Chosen keeps the letter case as typed, which may differ from that in the list.
    Chosen = name;
}

// On entry the name is the one to preselect. It is overwritten on OK and left as it was on cancel.
bool ChooseBookmark(TDoc& doc, std::string& name) {
    TBookmarkForm form(doc);
    form.Fill(name);
    if (RunSmallDialog(form) != 1 || form.Chosen.empty())
        return false;
    name = form.Chosen;
    return true;
}
