/*
 * Edits a list of strings in a modal form, with entries either typed freely or picked from a
 * predefined set. The list box itself holds the data: each change reads all items back, alters and
 * sorts them, and fills the box again through SetItems. ListClick or UpdateButtons must follow to
 * bring the buttons up to date. m_reacting keeps changes made by the code from being handled like
 * the user's. The caller's list is replaced only when the dialog ends with OK.
 */
#include "foundation/dialogs/StrListEdit.h"

#include "foundation/dialogs/ExtDialogs.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/text/CodePages.h"
#include "foundation/ui/ControlText.h"
#include "foundation/ui/MessageBoxes.h"
#include "foundation/ui/OptionalMessages.h"

#include <algorithm>
#include <cctype>
#include <fstream>

// Read once, while the form is being built, so it has to be set before EditStringList is called.
std::string StrLstEditInitialText;

namespace {

// Counts the equal leading characters byte by byte: "Apple" and "apricot" give 2. The casts matter
// because tolower is undefined for negative char values.
size_t CommonPrefixNoCase(const std::string& a, const std::string& b) {
    size_t n = 0;
    while (n < a.size() && n < b.size() &&
           std::tolower(static_cast<unsigned char>(a[n])) == std::tolower(static_cast<unsigned char>(b[n])))
        ++n;
    return n;
}

} // namespace

TStrLstEditForm::TStrLstEditForm(const std::vector<std::string>& list, const std::vector<std::string>* predefined,
                                 TStringValidator validator, uint32_t codePage)
    : TStdDlgForm(nullptr, 294, 222), m_predefined(predefined != nullptr), m_validator(std::move(validator)),
      m_codePage(codePage) {
    MainLbl = new platform::TLabel(this);
    MainLbl->SetParent(this);
    MainLbl->SetBounds(8, 8, 180, 16);
    StrEdt = new platform::TEdit(this);
    StrEdt->SetParent(this);
    StrEdt->SetBounds(8, 26, 180, 22);
    StrEdt->OnChange = [this](platform::TComponent*) {
        if (m_reacting)
            UpdateButtons();
    };
    PredefCmbBx = new platform::TComboBox(this, platform::TComboStyle::DropDownList);
    PredefCmbBx->SetParent(this);
    PredefCmbBx->SetBounds(8, 26, 180, 22);
    PredefCmbBx->OnChange = [this](platform::TComponent*) {
        if (m_reacting)
            UpdateButtons();
    };
    StrLstBx = new platform::TListBox(this);
    StrLstBx->SetParent(this);
    StrLstBx->SetBounds(8, 52, 180, 130);
    StrLstBx->OnClick = [this](platform::TComponent*) { ListClick(); };
    auto button = [this](const std::string& caption, int top, std::function<void()> click) {
        auto* b = new platform::TButton(this);
        b->SetParent(this);
        b->SetCaption(caption);
        b->SetBounds(196, top, 90, 24);
        // The function is captured by value, as the parameter is gone by the time the button is
        // clicked.
        b->OnClick = [click](platform::TComponent*) { click(); };
        return b;
    };
    AddBtn = button("&Add", 26, [this] { AddClick(); });
    DelBtn = button("&Delete", 54, [this] { DeleteClick(); });
    DelAllBtn = button("D&elete All", 82, [this] { DeleteAllClick(); });
    LoadBtn = button("Load From File...", 124, [this] {
        TExOpenDialog dialog;
        dialog.Title = "Load From File";
        dialog.DefaultExt = "txt";
        dialog.Filter = "Text files (*.txt)|*.txt|All files (*.*)|*.*";
        dialog.Options = kOfnPathMustExist | kOfnFileMustExist;
        dialog.ShowPreview = false;
        dialog.InitialDir = GetDocumentFolder();
        if (dialog.Execute())
            LoadFromFile(dialog.FileName);
    });
    SaveBtn = button("Save To File...", 152, [this] {
        TExSaveDialog dialog;
        dialog.Title = "Save To File";
        dialog.DefaultExt = "txt";
        dialog.Filter = "Text files (*.txt)|*.txt";
        dialog.ShowPreview = false;
        dialog.InitialDir = GetDocumentFolder();
        std::string name = Caption();
        // The dialog's caption serves as the proposed file name without its colons: "Names:"
        // becomes "Names.txt".
        std::erase(name, ':');
        dialog.FileName = name + ".txt";
        if (dialog.Execute())
            SaveToFile(dialog.FileName);
    });
    if (predefined) {
        for (const std::string& item : *predefined)
            PredefCmbBx->AddItem(Wide(item));
        StrEdt->SetVisible(false);
    } else {
        PredefCmbBx->SetVisible(false);
    }
    std::vector<std::string> sorted = list;
    // Sorts a copy by byte value, so capitals come before small letters; the caller's list is
    // untouched.
    std::sort(sorted.begin(), sorted.end());
    SetItems(sorted, {});
    if (!sorted.empty())
        StrLstBx->SetItemIndex(-1);
    SetControlTextIn(*StrEdt, StrLstEditInitialText, m_codePage);
    // Set after the controls are filled, and before UpdateButtons, which restores the value it
    // finds on entry.
    m_reacting = true;
    UpdateButtons();
}

// Returns the text in the form's code page, the same form that Items gives, so the two can be
// compared directly.
std::string TStrLstEditForm::CurrentText() const {
    if (m_predefined) {
        const int i = PredefCmbBx->ItemIndex();
        return i < 0 ? std::string() : Narrow(PredefCmbBx->ItemText(i));
    }
    return ControlTextIn(*StrEdt, m_codePage);
}

std::u16string TStrLstEditForm::Wide(const std::string& text) const { return AnsiToWide(text, m_codePage); }

std::string TStrLstEditForm::Narrow(const std::u16string& text) const {
    std::string result;
    WideToAnsi(text, m_codePage, result);
    return result;
}

std::vector<std::string> TStrLstEditForm::Items() const {
    std::vector<std::string> items;
    for (int i = 0; i < StrLstBx->ItemCount(); ++i)
        items.push_back(Narrow(StrLstBx->ItemText(i)));
    return items;
}

// Selects the first item equal to select; an empty or unlisted text leaves nothing selected.
void TStrLstEditForm::SetItems(std::vector<std::string> items, const std::string& select) {
    StrLstBx->ClearItems();
    for (const std::string& item : items)
        StrLstBx->AddItem(Wide(item));
    auto it = std::find(items.begin(), items.end(), select);
    StrLstBx->SetItemIndex(select.empty() || it == items.end() ? -1 : static_cast<int>(it - items.begin()));
}

void TStrLstEditForm::UpdateButtons() {
    // The old value is put back at the end, so a call made while reactions are off does not turn
    // them on.
    const bool reacting = m_reacting;
    m_reacting = false;
    const std::string text = CurrentText();
    const std::vector<std::string> items = Items();
    // Scrolls to the item that shares the longest start with the text, the first one on a tie.
    // With "apple", "apricot" and "banana", typing "apr" gives 2, 3 and 0 and brings "apricot" to
    // the top; no match at all scrolls to the first item.
    if (!m_filling && !items.empty()) {
        size_t best = 0, bestIndex = 0;
        for (size_t i = 0; i < items.size(); ++i) {
            size_t n = CommonPrefixNoCase(items[i], text);
            if (n > best) {
                best = n;
                bestIndex = i;
            }
        }
        StrLstBx->SetTopIndex(static_cast<int>(bestIndex));
    }
    const bool listed = std::find(items.begin(), items.end(), text) != items.end();
    // With a predefined set, deleting goes by the selected row; with free text, by the text in the
    // edit box. DeleteClick makes the same distinction.
    if (m_predefined) {
        AddBtn->SetEnabled(PredefCmbBx->ItemIndex() >= 0 && !listed);
        DelBtn->SetEnabled(StrLstBx->ItemIndex() >= 0);
    } else {
        // The validator runs last, only for a text that is neither empty nor listed.
        AddBtn->SetEnabled(!text.empty() && !listed && (!m_validator || m_validator(text)));
        DelBtn->SetEnabled(listed);
    }
    DelAllBtn->SetEnabled(!items.empty());
    m_reacting = reacting;
}

void TStrLstEditForm::ListClick() {
    if (!m_reacting)
        return;
    if (!m_predefined) {
        m_filling = true;
        const int i = StrLstBx->ItemIndex();
        // Keeps the edit box's change handler quiet while the item is copied in; the one update at
        // the end covers it.
        m_reacting = false;
        StrEdt->SetWideText(i < 0 ? std::u16string() : StrLstBx->ItemText(i));
        m_reacting = true;
        m_filling = false;
    }
    UpdateButtons();
}

// Does not look for duplicates itself: it relies on UpdateButtons, which disables the button for a
// text already listed.
void TStrLstEditForm::AddClick() {
    const std::string text = CurrentText();
    std::vector<std::string> items = Items();
    items.push_back(text);
    std::sort(items.begin(), items.end());
    SetItems(items, text);
    ListClick();
}

void TStrLstEditForm::DeleteClick() {
    std::vector<std::string> items = Items();
    // A text that is not found gives an index equal to the number of items, which the range test
    // below turns away.
    int index = m_predefined ? StrLstBx->ItemIndex()
                             : static_cast<int>(std::find(items.begin(), items.end(), CurrentText()) - items.begin());
    if (index < 0 || index >= static_cast<int>(items.size()))
        return;
    items.erase(items.begin() + index);
    SetItems(items, {});
    // Selects the item that moved into the gap, or the new last one: deleting index 2 of three
    // items selects index 1. ListClick then copies it to the edit box, so repeated deleting works.
    if (!items.empty())
        StrLstBx->SetItemIndex(std::min(index, static_cast<int>(items.size()) - 1));
    ListClick();
}

void TStrLstEditForm::DeleteAllClick() {
    if (ShowMessageBox("Are you sure that you want to delete all items in this list?", kMsgConfirm, kButtonsYesNo) !=
        kResultYes)
        return;
    // An empty list also clears the edit box, through ListClick.
    SetItems({}, {});
    ListClick();
}

void TStrLstEditForm::LoadFromFile(const std::string& fileName) {
    std::ifstream in(fileName);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        // Files with CR LF line ends leave the CR on each line; it would make equal entries
        // differ.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    std::sort(lines.begin(), lines.end());
    // Goes from the end, so an erase does not shift the lines still to be checked. Sorting has put
    // equal lines side by side: of "a", "a", "b" the second "a" goes. The remaining lines replace
    // the list and are not merged with it.
    for (size_t i = lines.size(); i-- > 0;)
        if (lines[i].empty() || (m_validator && !m_validator(lines[i])) || (i > 0 && lines[i] == lines[i - 1]))
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
    SetItems(lines, {});
    UpdateButtons();
}

bool TStrLstEditForm::SaveToFile(const std::string& fileName) const {
    // Binary mode writes the line ends as they are, on any platform.
    std::ofstream out(fileName, std::ios::binary);
    for (const std::string& item : Items())
        out << item << '\n';
    return static_cast<bool>(out);
}

void TStrLstEditForm::DlgButtonClick(platform::TComponent* sender) {
    TStdDlgForm::DlgButtonClick(sender);
    if (ModalResult() != 1)
        return;
    // An enabled Add button means that the box holds an acceptable entry not yet in the list, so
    // the user is asked before it is dropped. Answering No returns to the dialog; any other answer
    // lets it close without adding the entry.
    if (AddBtn->Enabled()) {
        const std::string text = OptionalMessage(42).Text;
        std::string message = text;
        const size_t at = message.find("%s");
        // Only the first placeholder is filled, with the text turned into UTF-8 for the message.
        if (at != std::string::npos)
            message.replace(at, 2, CodePageTextUtf8(CurrentText(), m_codePage));
        if (ShowOptionalMessage(message, kMsgConfirm, 42) == kResultNo) {
            SetModalResult(0);
            return;
        }
    }
    // Asked last, once the question about a pending entry is settled; a false answer keeps the
    // dialog open.
    if (CloseCheck && !CloseCheck())
        SetModalResult(0);
}

bool EditStringList(std::vector<std::string>& list, const std::vector<std::string>* predefined,
                    const std::string& caption, TStringValidator validator, bool showLoadSave,
                    int32_t helpContext, const std::string& labelText, uint32_t codePage) {
    TStrLstEditForm form(list, predefined, std::move(validator), codePage);
    form.SetCaption(caption);
    form.SetHelpContext(helpContext);
    form.MainLbl->SetCaption(labelText);
    form.LoadBtn->SetVisible(showLoadSave);
    form.SaveBtn->SetVisible(showLoadSave);
    if (RunSmallDialog(form) != 1)
        return false;
    // The items come back sorted, so the order in which the caller passed them is not kept.
    list = form.Items();
    return true;
}
