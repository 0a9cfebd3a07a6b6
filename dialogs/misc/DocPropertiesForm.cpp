#include "dialogs/misc/DocPropertiesForm.h"

#include "commands/CommandShellServices.h"
#include "document/Document.h"
#include "editing/EditOperations.h"
#include "editing/OperationEntry.h"
#include "foundation/dialogs/StrEdit.h"
#include "foundation/text/Formats.h"
#include "foundation/text/LanguageTags.h"
#include "foundation/text/Languages.h"
#include "foundation/text/TextUtils.h"
#include "platform/Controls.h"

#include <algorithm>

namespace {

// Language names are 8-bit Latin text, as the other language lists show them.
std::u16string LanguageText(const std::string& name) { return std::u16string(name.begin(), name.end()); }

// The properties are 8-bit text in the program's code page, one byte a
// character.
std::string Limited(const std::string& text) { return text.substr(0, std::min(text.size(), kMaxDocPropLength)); }

platform::TLabel* AddLabel(platform::TForm* form, const char* caption, int left, int top, int width) {
    auto* l = new platform::TLabel(form);
    l->SetParent(form);
    l->SetCaption(caption);
    l->SetBounds(left, top, width, 18);
    return l;
}

} // namespace

// --- Document Properties ---------------------------------------------------------------

TDocPropsForm::TDocPropsForm(const TDocProps& props) : TStdDlgForm(nullptr, 380, 290) {
    SetCaption("Document Properties");
    int y = 10;
    // y is captured by reference, so each call moves the next row down by 30: the four edits sit
    // at 10, 40, 70 and 100, and the comments start at 130. The label is set 3 lower than its edit
    // to line up with the text.
    auto edit = [this, &y](const char* caption, const std::string& text) {
        AddLabel(this, caption, 10, y + 3, 80);
        auto* e = new platform::TEdit(this);
        e->SetParent(this);
        e->SetBounds(95, y, 275, 22);
        e->SetText(text);
        y += 30;
        return e;
    };
    TitleEdt = edit("&Title:", props.Title);
    SubjectEdt = edit("&Subject:", props.Subject);
    AuthorEdt = edit("&Author:", props.Author);
    KeywordsEdt = edit("&Keywords:", props.Keywords);
    AddLabel(this, "&Comments:", 10, y + 3, 80);
    CommentsMemo = new platform::TMemo(this);
    CommentsMemo->SetParent(this);
    CommentsMemo->SetBounds(95, y, 275, 90);
    CommentsMemo->SetText(props.Comments);
}

// The length limit is applied here and not while typing: a text of 3000 bytes is shown whole and
// stored as its first 2048. This also shortens an overlong property the user never touched.
void TDocPropsForm::StoreInto(TDocProps& props) const {
    props.Title = Limited(TitleEdt->Text());
    props.Subject = Limited(SubjectEdt->Text());
    props.Author = Limited(AuthorEdt->Text());
    props.Keywords = Limited(KeywordsEdt->Text());
    props.Comments = Limited(CommentsMemo->Text());
}

bool ShowDocPropertiesDialog(TDocProps& props) {
    TDocPropsForm form(props);
    if (RunSmallDialog(form) != 1)
        return false;
    form.StoreInto(props);
    return true;
}

bool EditDocumentProperties(TDoc& doc) {
    if (!ShowDocPropertiesDialog(doc.Props))
        return false;
    // OK marks the document modified even if no text was changed, as the old and new values are
    // not compared.
    doc.SetModified(true);
    return true;
}

// --- Default Language -------------------------------------------------------------------

int32_t DocumentDefaultLanguage(const TDoc& doc) {
    // The document stores 0 for "no default language", which is translated here so that the dialog
    // has one value to test for.
    return doc.ChosenLanguage == 0 ? kNoLanguage : doc.ChosenLanguage;
}

TDefLangForm::TDefLangForm(TDoc& doc) : TStdDlgForm(nullptr, 330, 110), Doc(doc) {
    SetCaption("Default Language");
    AssocChkBx = new platform::TCheckBox(this);
    AssocChkBx->SetParent(this);
    AssocChkBx->SetText("Associate all new text with the following &language:");
    AssocChkBx->SetBounds(10, 10, 310, 20);
    LangCmbBx = new platform::TComboBox(this, platform::TComboStyle::DropDownList);
    LangCmbBx->SetParent(this);
    LangCmbBx->SetBounds(10, 36, 220, 22);
    DefaultBtn = new platform::TButton(this);
    DefaultBtn->SetParent(this);
    DefaultBtn->SetCaption("&Default...");
    DefaultBtn->SetBounds(240, 35, 80, 24);

    const TLangManager& langs = GetLangManager();
    const int32_t current = DocumentDefaultLanguage(doc);
    // The recently used languages first, most recent first; then "<none>";
    // then every language by name.
    std::vector<platform::TListItem> items;
    // The history can itself hold kNeutralLanguage, since ApplyChoice records it, so it needs its
    // own caption here.
    for (int32_t id : langs.History())
        items.push_back({LanguageText(id == kNeutralLanguage ? "<none>" : langs.LanguageName(id)), id});
    m_historyCount = items.size();
    items.push_back({u"<none>", kNeutralLanguage});
    // Tracks whether the current language has an entry among the names. One that is missing there
    // is appended at the end, so that opening the dialog and pressing OK does not replace it with
    // another.
    bool listed = current == kNoLanguage || current == kNeutralLanguage;
    for (const TLangManager::TName& name : langs.Names()) {
        if (name.Id == kNeutralLanguage)
            continue;
        items.push_back({LanguageText(name.Name), name.Id});
        listed = listed || name.Id == current;
    }
    if (!listed)
        items.push_back({LanguageText(langs.LanguageName(current)), current});
    LangCmbBx->SetItems(items);
    // With no default language set, the list proposes the user's own language, though the box
    // stays unchecked and the list disabled.
    const int32_t shown = current == kNoLanguage ? UserDefaultLangId() : current;
    int index = static_cast<int>(m_historyCount);
    for (int i = 0; i < LangCmbBx->ItemCount(); ++i)
        if (LangCmbBx->ItemData(i) == shown) {
            index = i;
            break;
        }
    LangCmbBx->SetItemIndex(index);
    AssocChkBx->SetChecked(current != kNoLanguage);

    AssocChkBx->OnClick = [this](platform::TComponent*) { RefreshControls(); };
    DefaultBtn->OnClick = [this](platform::TComponent*) {
        TCommandShellServices& shell = CommandShellServices();
        // The shell service is optional, and without it the button does nothing.
        if (!shell.ApplyToDefaultTemplate)
            return;
        // The choice is copied into the callback, which applies it to the template it is handed
        // and not to Doc.
        const int32_t choice = Choice();
        shell.ApplyToDefaultTemplate(
            "Do you want the current default language to become that of your default document template?",
            [choice](TDoc& templ) { ExecuteCommand(templ, TSetDefaultLanguageArgs{choice}); });
    };
    RefreshControls();
}

void TDefLangForm::RefreshControls() { LangCmbBx->SetEnabled(AssocChkBx->Checked()); }

int32_t TDefLangForm::Choice() const {
    if (!AssocChkBx->Checked() || LangCmbBx->ItemIndex() < 0)
        return kNoLanguage;
    return static_cast<int32_t>(LangCmbBx->ItemData(LangCmbBx->ItemIndex()));
}

void TDefLangForm::ApplyChoice() {
    const int32_t choice = Choice();
    // kNoLanguage is sent too, since that is how unchecking the box reaches the document. It is
    // kept out of the history because it is not a language that could be listed.
    ExecuteCommand(Doc, TSetDefaultLanguageArgs{choice});
    if (choice != kNoLanguage)
        GetLangManager().AddToHistory(choice);
}

void TDefLangForm::DlgButtonClick(platform::TComponent* sender) {
    // The base class runs first so that ModalResult reflects this click, and the change is made
    // only on OK.
    TStdDlgForm::DlgButtonClick(sender);
    if (ModalResult() == 1)
        ApplyChoice();
}

bool ShowDefaultLanguageDialog(TDoc& doc) {
    TDefLangForm form(doc);
    // By the time this returns true the document has already been changed by DlgButtonClick, so
    // the caller has nothing to store.
    return RunSmallDialog(form) == 1;
}
