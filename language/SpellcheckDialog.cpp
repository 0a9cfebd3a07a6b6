/*
 * Asks the user about one word of a spelling run and turns the click into an answer code.
 * ShowSpellingDialog passes the caller's TSpellingQuestion to Prepare, runs the kept form, and
 * reads the outcome from the modal result and m_replace together. The buttons share ButtonClick,
 * which works through the m_question pointer, so Prepare has to run before each showing. Words
 * travel as the checker's 8-bit text and are widened just for the controls; without a checker,
 * UTF-8 is used.
 */
#include "language/SpellcheckDialog.h"

#include "foundation/dialogs/StrEdit.h"
#include "foundation/dialogs/StrListEdit.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/system/Files.h"
#include "foundation/system/SystemInfo.h"
#include "foundation/text/Languages.h"
#include "foundation/text/TextUtils.h"
#include "foundation/ui/ControlText.h"
#include "foundation/ui/MessageBoxes.h"
#include "language/AutocorrectData.h"
#include "language/AutocorrectManager.h"
#include "language/Spellchecker.h"

#include <algorithm>
#include <filesystem>
#include <memory>

namespace {

constexpr int32_t kHelpContext = 20000;
// Counted in bytes before widening: a 70-byte word shows its first 63. The buttons still hand the
// full m_question->Word to the checker.
constexpr int kMaxWordLength = 63;

// Holds the single form. After a reset the pointer is empty, which makes SpellcheckForm build a
// new one.
std::unique_ptr<TSpellcheckForm>& FormStore() {
    static std::unique_ptr<TSpellcheckForm> form;
    return form;
}

template <class T>
T* Make(TSpellcheckForm* form, int left, int top, int width, int height) {
    auto* control = new T(form);
    control->SetParent(form);
    control->SetBounds(left, top, width, height);
    return control;
}

// Fills each %s from left to right in a single pass, so a "%s" inside an inserted word stays as
// text. With {"teh", "the"}, "%s with %s" gives "teh with the". Missing values become empty and
// surplus ones are ignored.
std::string Substitute(std::string pattern, const std::vector<std::string>& values) {
    std::string out;
    size_t next = 0;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 's') {
            out += next < values.size() ? values[next] : std::string();
            ++next;
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

// Used both when Prepare fills the combo box and when a new dictionary is appended, so the names
// look alike.
std::string DictionaryName(const std::string& path) {
    return RemoveFileExt(std::filesystem::path(path).filename().string());
}

} // namespace

// Builds the controls and wires their events. No question is attached yet, so the handlers have to
// cope with a null m_question.
TSpellcheckForm::TSpellcheckForm() : TFormEx(nullptr) {
    SetBorderStyle(platform::TBorderStyle::Dialog);
    SetBounds(Left(), Top(), ScaleByDpi(364), ScaleByDpi(176));
    SetHelpContext(kHelpContext);
    // The word and its replacements on the left, the actions on the right.
    MisspeltWordLbl = Make<platform::TLabel>(this, 8, 6, 148, 14);
    MisspeltWordEdt = Make<platform::TEdit>(this, 8, 22, 148, 20);
    MisspeltWordEdt->SetReadOnly(true);
    Make<platform::TLabel>(this, 8, 46, 148, 14)->SetCaption("Suggested &replacement:");
    RplcWithEdt = Make<platform::TEdit>(this, 8, 62, 148, 20);
    SuggestLstBx = Make<platform::TListBox>(this, 8, 84, 148, 62);
    // Made by hand because Make passes the owner alone, and this constructor also needs the style.
    LexCmbBx = new platform::TComboBox(this, platform::TComboStyle::DropDownList);
    LexCmbBx->SetParent(this);
    LexCmbBx->SetBounds(8, 150, 148, 20);
    // The row order sets the tags that ButtonClick switches on, 0 for Change to 7 for Cancel;
    // moving a row changes what its button does.
    const struct {
        platform::TButton** Button;
        const char* Caption;
        int Left, Top, Width;
    } buttons[] = {{&ChangeBtn, "&Change", 164, 6, 94},        {&ChangeAllBtn, "C&hange All", 262, 6, 94},
                   {&IgnoreBtn, "&Ignore", 164, 34, 94},       {&IgnoreAllBtn, "Ignore A&ll", 262, 34, 94},
                   {&AddToLexBtn, "&Add Document Word to Dictionary", 164, 66, 192},
                   {&AddReplacementToLexBtn, "Add Sugg. R&eplacement to Dictionary", 164, 94, 192},
                   {&EditLexBtn, "E&dit...", 164, 148, 94},   {&CancelBtn, "Cancel", 262, 148, 94}};
    int tag = 0;
    for (const auto& b : buttons) {
        *b.Button = Make<platform::TButton>(this, b.Left, b.Top, b.Width, 24);
        (*b.Button)->SetCaption(b.Caption);
        // Each handler needs its own copy, since tag has already moved on to the next button.
        const int mine = tag++;
        (*b.Button)->OnClick = [this, mine](platform::TComponent*) { ButtonClick(mine); };
    }
    ChangeBtn->SetDefault(true);
    CancelBtn->SetCancel(true);
    // "(no suggestions)" is an ordinary list item, so m_hasSuggestions keeps it from being copied
    // into the replacement.
    SuggestLstBx->OnClick = [this](platform::TComponent*) {
        const int index = SuggestLstBx->ItemIndex();
        if (m_hasSuggestions && index >= 0)
            RplcWithEdt->SetWideText(SuggestLstBx->ItemText(index));
    };
    SuggestLstBx->OnDblClick = [this](platform::TComponent*) {
        if (m_hasSuggestions && SuggestLstBx->ItemIndex() >= 0)
            ButtonClick(0);
    };
    RplcWithEdt->OnChange = [this](platform::TComponent*) { UpdateHints(); };
    MisspeltWordEdt->OnChange = [this](platform::TComponent*) { UpdateHints(); };
    LexCmbBx->OnChange = [this](platform::TComponent*) { UpdateHints(); };
    OnCloseQuery = [this](platform::TComponent* sender, bool& canClose) { HandleCloseQuery(sender, canClose); };
    // Below the text being checked: centred on the main window, on its bottom
    // edge or on the status bar's top.
    FormServices().PlaceFormAtBottom(*this, true);
}

std::string TSpellcheckForm::ReplacementText() const {
    return m_question && m_question->Checker ? m_question->Checker->FromWideText(RplcWithEdt->WideText())
                                             : WideToUtf8(RplcWithEdt->WideText());
}

// Stores a pointer to the caller's question, which must therefore live as long as the dialog uses
// it. The form is reused, so whatever an earlier run left in the controls and flags is set again
// here.
void TSpellcheckForm::Prepare(TSpellingQuestion& question) {
    m_question = &question;
    m_replace = false;
    TSpellchecker* checker = question.Checker;
    const auto wide = [&](const std::string& text) {
        return checker ? checker->ToWideText(text) : Utf8ToWide(text);
    };
    SetCaption("Spellcheck - " + GetLangManager().LanguageName(question.Language));
    MisspeltWordLbl->SetCaption(question.Doubled ? "&Doubled words:" : "&Missing from the dictionary:");
    MisspeltWordEdt->SetWideText(wide(question.Word.substr(0, kMaxWordLength)));
    RplcWithEdt->SetWideText(wide(question.Replacement.substr(0, kMaxWordLength)));
    RplcWithEdt->SelectAll();

    SuggestLstBx->ClearItems();
    // A doubled word has exactly one choice, its replacement; question.Suggestions is not looked
    // at then.
    const std::vector<std::string> items =
        question.Doubled ? std::vector<std::string>{question.Replacement} : question.Suggestions;
    m_hasSuggestions = !items.empty();
    for (const std::string& item : items)
        SuggestLstBx->AddItem(wide(item));
    if (m_hasSuggestions) {
        // Searches the full 8-bit texts, not the shortened wide ones. With "the" proposed and
        // {"tea", "the"} listed, row 1 is selected; a proposal that is not listed selects nothing.
        const auto it = std::find(items.begin(), items.end(), question.Replacement);
        SuggestLstBx->SetItemIndex(it == items.end() ? -1 : static_cast<int>(it - items.begin()));
    } else {
        SuggestLstBx->AddItem(u"(no suggestions)");
    }
    SuggestLstBx->SetEnabled(m_hasSuggestions);

    // A single-word run turns off Ignore alone. Ignore All stays, and Change All asks about the
    // whole document in ButtonClick.
    IgnoreBtn->SetEnabled(!question.SingleWord);
    std::vector<platform::TListItem> dictionaries;
    if (checker)
        for (const TLexiconRef& ref : checker->EditableLexicons())
            dictionaries.push_back({Utf8ToWide(DictionaryName(ref.Path)), 0});
    LexCmbBx->SetItems(dictionaries);
    LexCmbBx->SetEnabled(!dictionaries.empty());
    EditLexBtn->SetEnabled(!dictionaries.empty());
    // Names exist only when there is a checker, so it can be used here without a test. The
    // remembered index may come from a longer list: 3 with two dictionaries becomes 1.
    if (!dictionaries.empty())
        LexCmbBx->SetItemIndex(std::clamp(checker->LastUserDictionary, 0, static_cast<int>(dictionaries.size()) - 1));
    // Comes last because the hints are built from the edits and from the combo box selection set
    // above.
    UpdateHints();
}

// Rebuilds the hints from the current texts. A button without an entry gets an empty string from
// Hint, which replaces its former tip.
void TSpellcheckForm::UpdateHints() {
    CollectHints();
    // The hints are the checker's 8-bit text; the tool tips show them as written.
    const uint32_t codePage = m_question && m_question->Checker ? m_question->Checker->CodePage() : 0;
    for (platform::TButton* button : {ChangeBtn, ChangeAllBtn, IgnoreBtn, IgnoreAllBtn, AddToLexBtn, AddReplacementToLexBtn})
        SetControlHintIn(*button, Hint(button), codePage);
}

void TSpellcheckForm::CollectHints() {
    m_hints.clear();
    if (!m_question)
        return;
    // With a checker the word is read back from the edit, so a long one appears in the hints as
    // shortened there.
    const std::string word =
        m_question->Checker ? m_question->Checker->FromWideText(MisspeltWordEdt->WideText()) : m_question->Word;
    const std::string replacement = ReplacementText();
    m_hints.push_back({ChangeBtn, Substitute("Replace current document occurrence of \"%s\" with \"%s\"", {word, replacement})});
    m_hints.push_back({ChangeAllBtn, Substitute("Replace all document occurrences of \"%s\" with \"%s\"", {word, replacement})});
    m_hints.push_back({IgnoreBtn, Substitute("Ignore current document occurrence of \"%s\"", {word})});
    m_hints.push_back({IgnoreAllBtn, Substitute("Ignore all document occurrences of \"%s\"", {word})});
    // With no dictionary selected, the two buttons that add words get no hint.
    if (LexCmbBx->ItemIndex() < 0)
        return;
    m_hints.push_back({AddToLexBtn, Substitute("Add document word \"%s\" to current user dictionary", {word})});
    if (!replacement.empty())
        m_hints.push_back({AddReplacementToLexBtn,
                           Substitute("Suggested replacement \"%s\"\ris added to the current user dictionary\rand "
                                      "substitutes for the document word",
                                      {replacement})});
}

std::string TSpellcheckForm::Hint(const platform::TButton* button) const {
    for (const auto& [b, hint] : m_hints)
        if (b == button)
            return hint;
    return {};
}

// True means that a checker exists and has at least one editable dictionary; ButtonClick relies on
// this when it uses the checker without a test. False covers no checker, a refusal, and a
// dictionary that did not get added.
bool TSpellcheckForm::EnsureUserDictionary() {
    TSpellchecker* checker = m_question ? m_question->Checker : nullptr;
    if (!checker)
        return false;
    if (!checker->EditableLexicons().empty())
        return true;
    const std::string question = Substitute(
        "No custom dictionary is currently available for this language (%s). Would you like to create one?",
        {GetLangManager().LanguageName(checker->LanguageId())});
    if (ShowMessageBox(question, kMsgConfirm, kButtonsYesNo) != kResultYes)
        return false;
    const std::string path = checker->NewUserDictionaryName();
    checker->AddLexiconFile(path, TLexiconAddKind::EditableCreate);
    if (checker->EditableLexicons().empty())
        return false;
    // Appends to the combo box directly; calling Prepare again would overwrite a replacement the
    // user has typed.
    LexCmbBx->AddItem(Utf8ToWide(DictionaryName(path)));
    LexCmbBx->SetItemIndex(LexCmbBx->ItemCount() - 1);
    LexCmbBx->SetEnabled(true);
    EditLexBtn->SetEnabled(true);
    return true;
}

// OK closes the dialog with m_replace telling replace from leave, and Cancel ends it without
// either. A case that sets no modal result leaves the dialog open.
void TSpellcheckForm::ButtonClick(int tag) {
    TSpellchecker* checker = m_question ? m_question->Checker : nullptr;
    const auto closeOk = [this] { SetModalResult(kResultOK); };
    // Taken before EnsureUserDictionary can add a dictionary, so the two adding cases read the
    // selection again.
    const int dictionary = std::max(0, LexCmbBx->ItemIndex());
    switch (tag) {
    case 0:
        m_replace = true;
        closeOk();
        break;
    case 1:
        // Nothing is replaced here. Yes sets the flag and closes as Cancel, so the caller has to
        // check WholeDocumentRequested on a cancel answer; No returns to the dialog.
        if (m_question && m_question->SingleWord) {
            if (ShowMessageBox("This function requires spellchecking of the entire document.\r\rDo you want "
                               "Quillane to start spellchecking the whole document?",
                               kMsgConfirm, kButtonsYesNo) == kResultYes) {
                m_question->WholeDocumentRequested = true;
                SetModalResult(kResultCancel);
            }
            break;
        }
        if (checker && m_question) {
            const std::string replacement = ReplacementText();
            checker->AddChangeAll(m_question->Word, replacement);
            // With this option on, the pair is also entered in the autocorrect list of the
            // question's language.
            if (Options().SplChkrAdds)
                SetReplacement(AutocorrectManager().LangOptions(m_question->Language), m_question->Word, replacement);
        }
        m_replace = true;
        closeOk();
        break;
    case 2:
        m_replace = false;
        closeOk();
        break;
    case 3:
        if (checker && m_question)
            checker->IgnoreAll(m_question->Word);
        m_replace = false;
        closeOk();
        break;
    case 4:
        // If the word cannot be added, the dialog stays open and the user can choose another
        // action.
        if (EnsureUserDictionary() && m_question &&
            checker->AddWordToLexicon(m_question->Word, std::max(0, LexCmbBx->ItemIndex()))) {
            m_replace = false;
            closeOk();
        }
        break;
    case 5: {
        const std::string replacement = ReplacementText();
        if (replacement.empty()) {
            RplcWithEdt->SetFocus();
            ShowInfo("Please specify the word you want added to the dictionary.");
            break;
        }
        // Once added, the replacement is also applied to the document through the Change case.
        if (EnsureUserDictionary() && checker->AddWordToLexicon(replacement, std::max(0, LexCmbBx->ItemIndex())))
            ButtonClick(0);
        break;
    }
    case 6:
        // Sets no modal result, so the question is still open after the dictionary has been
        // edited.
        if (checker && m_question) {
            StrLstEditInitialText = m_question->Word;
            checker->EditLexicon(dictionary);
        }
        break;
    case 7:
        SetModalResult(kResultCancel);
        break;
    default:
        break;
    }
}

// The reference holds until FreeSpellcheckForm; fetch it again after that.
TSpellcheckForm& SpellcheckForm() {
    if (!FormStore())
        FormStore() = std::make_unique<TSpellcheckForm>();
    return *FormStore();
}

void FreeSpellcheckForm() { FormStore().reset(); }

int32_t ShowSpellingDialog(TSpellingQuestion& question) {
    TSpellcheckForm& form = SpellcheckForm();
    form.Prepare(question);
    form.RplcWithEdt->SetFocus();
    const uint16_t result = RunSmallDialog(form);
    // Remembered for every answer, Cancel included, so the next question starts on the same
    // dictionary, even one created during this run.
    if (question.Checker && !question.Checker->EditableLexicons().empty())
        question.Checker->LastUserDictionary = std::max(0, form.LexCmbBx->ItemIndex());
    if (result != kResultOK)
        return kSpellAnswerCancel;
    if (!form.ReplaceChosen())
        return kSpellAnswerLeave;
    // Written for the replace answer alone; otherwise the proposal stays as it was. If the user
    // emptied the edit, the result is an empty string.
    question.Replacement =
        question.Checker ? question.Checker->FromWideText(form.RplcWithEdt->WideText()) : WideToUtf8(form.RplcWithEdt->WideText());
    return kSpellAnswerReplace;
}
