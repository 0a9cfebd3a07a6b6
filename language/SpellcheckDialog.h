#pragma once

#include "foundation/ui/FormBase.h"

#include <cstdint>
#include <string>
#include <vector>

class TSpellchecker;

// What the interactive spelling run shows for one word, and what the user
// chose: the replacement comes back in `Replacement`.
struct TSpellingQuestion {
    TSpellchecker* Checker = nullptr;
    int32_t Language = 0;
    std::string Word;        // the pair's text for a doubled word
    std::string Replacement; // proposed, then chosen
    std::vector<std::string> Suggestions;
    bool Doubled = false;
    bool SingleWord = false; // the run checks only the word at the caret
    // Set by Change All in a single-word run: the user wants the whole
    // document checked instead.
    bool WholeDocumentRequested = false;
};

// Answers of ShowSpellingDialog.
constexpr int32_t kSpellAnswerLeave = 0;
constexpr int32_t kSpellAnswerReplace = 1;
constexpr int32_t kSpellAnswerCancel = 3;

class TSpellcheckForm : public TFormEx {
public:
    TSpellcheckForm();

    platform::TLabel* MisspeltWordLbl;
    platform::TEdit* MisspeltWordEdt;
    platform::TEdit* RplcWithEdt;
    platform::TListBox* SuggestLstBx;
    platform::TButton* ChangeBtn;
    platform::TButton* ChangeAllBtn;
    platform::TButton* IgnoreBtn;
    platform::TButton* IgnoreAllBtn;
    platform::TButton* AddToLexBtn;
    platform::TButton* AddReplacementToLexBtn;
    platform::TComboBox* LexCmbBx;
    platform::TButton* EditLexBtn;
    platform::TButton* CancelBtn;

    // Fills the controls from the question.
    void Prepare(TSpellingQuestion& question);
    // The buttons' one handler, by the button's tag (0 Change .. 7 Cancel).
    void ButtonClick(int tag);
    void UpdateHints();
    // The hint each button shows, as UpdateHints made it.
    std::string Hint(const platform::TButton* button) const;
    bool ReplaceChosen() const { return m_replace; }

private:
    bool EnsureUserDictionary();
    std::string ReplacementText() const;
    void CollectHints();

    TSpellingQuestion* m_question = nullptr;
    bool m_replace = false;
    bool m_hasSuggestions = false;
    std::vector<std::pair<const platform::TButton*, std::string>> m_hints;
};

// Shows the dialog for the run's word: kSpellAnswerCancel, kSpellAnswerReplace
// (with question.Replacement) or kSpellAnswerLeave.
int32_t ShowSpellingDialog(TSpellingQuestion& question);
// The dialog, made on first use and kept for later runs.
TSpellcheckForm& SpellcheckForm();
void FreeSpellcheckForm();
