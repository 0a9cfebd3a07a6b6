#include "commands/FileAssociationsForm.h"

#include "files/FileServices.h"
#include "foundation/dialogs/StrEdit.h"
#include "foundation/system/FileAssociations.h"
#include "foundation/system/SystemInfo.h"
#include "foundation/text/TextUtils.h"
#include "foundation/ui/MessageBoxes.h"
#include "platform/Controls.h"

#include <algorithm>
#include <sstream>

const char* const kCandidateExtensions = "qdpr,cod,doc,docx,dot,ini,rtf,txt,wri";

namespace {

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool Confirmed(const std::string& question) {
    return ShowMessageBox(question, kMsgConfirm, kButtonsYesNo) == kResultYes;
}

platform::TLabel* BoldLabel(platform::TForm* form, const char* caption, int top) {
    auto* l = new platform::TLabel(form);
    l->SetParent(form);
    l->SetWordWrap(true);
    platform::TFontSpec font = l->Font();
    font.Style |= 1;
    l->SetFont(font);
    l->SetCaption(caption);
    l->SetBounds(10, top, 402, 44);
    return l;
}

} // namespace

std::vector<std::string> AssociatedExtensionList() {
    std::vector<std::string> list;
    std::istringstream in(AssociatedExtensions());
    std::string entry;
    while (in >> entry) {
        entry.erase(std::remove(entry.begin(), entry.end(), '.'), entry.end());
        if (!entry.empty() && IsAssociatedWithProgram(entry))
            list.push_back(entry);
    }
    return list;
}

TAssociateForm::TAssociateForm() : TFormEx(nullptr) {
    SetCaption("File Associations");
    SetBorderStyle(platform::TBorderStyle::Dialog);
    SetBounds(Left(), Top(), ScaleByDpi(422), ScaleByDpi(237));
    BoldLabel(this,
              "Quillane can be associated with any text file type.\rPlease make a selection in the drop-down list "
              "below or type your choice of file extension, then press \"Associate\".",
              8);
    auto* extLbl = new platform::TLabel(this);
    extLbl->SetParent(this);
    extLbl->SetCaption("File &extension:");
    extLbl->SetBounds(10, 59, 100, 18);
    CmbBx = new platform::TComboBox(this, platform::TComboStyle::DropDown);
    CmbBx->SetParent(this);
    CmbBx->SetBounds(115, 56, 170, 22);
    AssocBtn = new platform::TButton(this);
    AssocBtn->SetParent(this);
    AssocBtn->SetCaption("Associate...");
    AssocBtn->SetBounds(295, 55, 117, 24);
    BoldLabel(this,
              "Quillane is currently associated with the following document types.\rTo dissociate Quillane from any "
              "of these file extensions, please make your choice, then press \"Dissociate\".",
              92);
    auto* listLbl = new platform::TLabel(this);
    listLbl->SetParent(this);
    listLbl->SetCaption("File e&xtensions:");
    listLbl->SetBounds(10, 143, 100, 18);
    LstBx = new platform::TListBox(this);
    LstBx->SetParent(this);
    LstBx->SetBounds(115, 140, 170, 60);
    UnAssocBtn = new platform::TButton(this);
    UnAssocBtn->SetParent(this);
    UnAssocBtn->SetCaption("Dissociate...");
    UnAssocBtn->SetBounds(295, 139, 117, 24);
    CloseBtn = new platform::TButton(this);
    CloseBtn->SetParent(this);
    CloseBtn->SetCaption("Close");
    CloseBtn->SetBounds(338, 207, 74, 24);
    CloseBtn->ModalResult = 1;
    CloseBtn->SetCancel(true);

    AssocBtn->OnClick = [this](platform::TComponent*) { AssocBtnClick(); };
    UnAssocBtn->OnClick = [this](platform::TComponent*) { UnAssocBtnClick(); };
    LstBx->OnDblClick = [this](platform::TComponent*) { UnAssocBtnClick(); };
    RefreshLists();
}

void TAssociateForm::RefreshLists() {
    std::vector<std::string> associated = AssociatedExtensionList();
    std::sort(associated.begin(), associated.end());
    std::vector<platform::TListItem> items;
    for (const std::string& ext : associated)
        items.push_back({Utf8ToWide(ext)});
    LstBx->SetItems(items);
    LstBx->SetItemIndex(items.empty() ? -1 : 0);
    LstBx->SetEnabled(!items.empty());
    UnAssocBtn->SetEnabled(!items.empty());

    std::vector<platform::TListItem> offered;
    std::istringstream in(kCandidateExtensions);
    std::string ext;
    while (std::getline(in, ext, ','))
        if (std::none_of(associated.begin(), associated.end(),
                         [&](const std::string& a) { return Lower(a) == ext; }))
            offered.push_back({Utf8ToWide(ext)});
    const std::u16string typed = CmbBx->WideText();
    CmbBx->SetItems(offered);
    CmbBx->SetWideText(typed);
}

// Associations are the user's own (desktop entry and mimeapps.list under the
// user's folders): no raised rights are needed, so there is no restart step.
void TAssociateForm::AssocBtnClick() {
    const std::string ext = CmbBx->Text();
    if (ext.empty()) {
        ShowInfo("Please specify file extension.");
    } else if (Confirmed(FillMessage(
                   "Are you sure that you want Quillane to be the default application for files with the \"%s\" extension?",
                   {ext}))) {
        RegisterProgIds();
        AssociateFileType(ext, TAssocRecord::Yes);
        RefreshLists();
        ShowInfo(FillMessage(
            "File association complete. Quillane is now the default application for files with \"%s\" extension.",
            {ext}));
        CmbBx->SetText("");
    }
    CmbBx->SetFocus();
}

void TAssociateForm::UnAssocBtnClick() {
    const int index = LstBx->ItemIndex();
    if (index < 0)
        return;
    const std::string ext = WideToUtf8(LstBx->ItemText(index));
    if (Confirmed(FillMessage("Are you sure that you want Quillane to dissociate itself from files with \"%s\" extension?",
                              {ext}))) {
        RestoreAssociation(ext);
        ShowInfo(FillMessage("Operation complete. Quillane is no longer associated with \"%s\" files.", {ext}));
        RefreshLists();
    }
    LstBx->SetFocus();
}

void ShowFileAssociationsDialog() {
    TAssociateForm form;
    RunSmallDialog(form);
}
