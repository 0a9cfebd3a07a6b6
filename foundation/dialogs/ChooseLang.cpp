#include "foundation/dialogs/ChooseLang.h"

#include "foundation/dialogs/StrEdit.h"
#include "foundation/text/Languages.h"

#include <algorithm>

namespace {
std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }
} // namespace

TChooseLangForm::TChooseLangForm(int32_t language, uint8_t options) : TStdDlgForm(nullptr, 320, 199) {
    LangLstBx = new platform::TListBox(this);
    LangLstBx->SetParent(this);
    LangLstBx->SetBounds(8, 8, 304, 150);
    LangLstBx->OnDblClick = [this](platform::TComponent* sender) { DlgButtonClick(sender); };
    TLangManager& langs = GetLangManager();
    std::vector<int32_t> listed;
    auto add = [&](const std::string& name, int32_t id) {
        LangLstBx->AddItem(Wide(name), id);
        listed.push_back(id);
    };
    for (int32_t id : langs.History())
        add(langs.LanguageName(id), id);
    RecentCount = static_cast<int>(listed.size());
    if (options & kChooseLangAddNone)
        add("<none>", kLanguageNone);
    for (const TLangManager::TName& name : langs.Names())
        add(name.Name, name.Id);
    if (language != kNoLanguage && std::find(listed.begin(), listed.end(), language) == listed.end())
        add(langs.LanguageName(language), language);
    // A language can be listed twice, as recent and by name; the search stops at the first row, so
    // the recent one is selected.
    auto it = std::find(listed.begin(), listed.end(), language);
    LangLstBx->SetItemIndex(it == listed.end() ? -1 : static_cast<int>(it - listed.begin()));
}

int32_t TChooseLangForm::SelectedLanguage() const {
    const int index = LangLstBx->ItemIndex();
    if (index < 0)
        return kNoLanguage;
    return static_cast<int32_t>(LangLstBx->Items()[static_cast<size_t>(index)].Data);
}

bool ChooseLanguage(int32_t& language, uint8_t options, const std::string& caption, int32_t helpContext) {
    TChooseLangForm form(language, options);
    form.SetCaption(caption);
    form.SetHelpContext(helpContext);
    if (RunSmallDialog(form) != 1)
        return false;
    const int32_t chosen = form.SelectedLanguage();
    // Comes before the comparison below, so confirming the unchanged language still counts as a
    // use.
    if (chosen != kNoLanguage)
        GetLangManager().AddToHistory(chosen);
    if (chosen == language && !(options & kChooseLangOkIsChoice))
        return false;
    language = chosen;
    return true;
}
