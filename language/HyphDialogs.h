#pragma once

#include "foundation/ui/FormBase.h"
#include "foundation/ui/NumericInput.h"
#include "platform/PaintBox.h"

#include <cstdint>
#include <string>
#include <vector>

// The hyphenation options of a document, the user's hyphenation patterns of
// a language, and the window that asks where to break one word.

// A document's hyphenation options as the options dialog edits them.
struct THyphenationOptions {
    uint8_t Automatic = 0;
    uint8_t Caps = 0;
    int32_t Zone = 360;          // twips
    int32_t ConsecutiveLimit = 0; // 0: no limit
};

constexpr int kHyphOptionsConfirmed = 0;
constexpr int kHyphOptionsCancelled = 1;
constexpr int kHyphOptionsManual = 2;
// The modal result of the options dialog's "&Manual..." button.
constexpr uint16_t kManualHyphenationResult = 100;

class THyphOptForm : public TStdDlgForm {
public:
    explicit THyphOptForm(int32_t languageId);

    platform::TCheckBox* AutoChkBx;
    platform::TCheckBox* CapsChkBx;
    TUpDownEdit* HyphZoneUpDnEdt;
    TUpDownEdit* ConsecHyphLimitUpDnEdt;
    platform::TButton* CustomizeBtn;
    platform::TButton* ManualBtn;
    int32_t LanguageId;

    void CustomizeBtnClick();
    void ManualBtnClick();

protected:
    void DlgButtonClick(platform::TComponent* sender) override;

private:
    bool ValuesValid();
};

class TCustomizeHyphForm : public TStdDlgForm {
public:
    TCustomizeHyphForm(int32_t languageId, const std::vector<std::string>& words,
                       const std::vector<std::string>& patterns, const std::string& text);

    platform::TLabel* ExplanationLbl;
    platform::TEdit* PatternEdt;
    platform::TButton* AddBtn;
    platform::TListBox* PatternLstBx;
    platform::TButton* DelBtn;
    platform::TButton* LoadBtn;
    platform::TButton* SaveBtn;

    // The typed text, normalised: no blanks, no doubled, leading or trailing "-".
    std::string NormalisedPattern() const;
    const std::vector<std::string>& Keys() const { return m_keys; }
    const std::vector<std::string>& Patterns() const { return m_patterns; }

    void PatternEdtChange();
    void AddBtnClick();
    void PatternLstBxClick();
    void DelBtnClick();
    void LoadFromFile(const std::string& fileName);
    bool SaveToFile(const std::string& fileName) const;
    // "Hyphenation Patterns N.txt" for the smallest N not in the folder yet.
    static std::string FreeExportName(const std::string& folder);

protected:
    void DlgButtonClick(platform::TComponent* sender) override;

private:
    void UpdateControls();
    void FillList();
    std::string Typed() const;

    int32_t m_languageId;
    uint32_t m_codePage;
    std::vector<std::string> m_keys;
    std::vector<std::string> m_patterns;
    bool m_eventsOn = false;
    bool m_listClick = false;
};

// The word with the breaks, the choice between the limits, a click to move it.
class THyphenationBox : public platform::TPaintBox {
public:
    THyphenationBox(platform::TComponent* owner, const std::string& word, uint32_t codePage,
                    std::vector<int32_t> suggestions, int32_t left, int32_t right);

    static constexpr int32_t kNoChoice = INT32_MIN;
    int32_t Position() const { return m_position; }
    // Clamps to the limits (unless -1, no break) and repaints.
    void SetPosition(int32_t position);
    void SetSuggestions(std::vector<int32_t> suggestions) { m_suggestions = std::move(suggestions); }
    const std::vector<int32_t>& Suggestions() const { return m_suggestions; }
    const std::vector<int32_t>& Edges() const { return m_edges; }
    void ClickAt(int x);
    int32_t TextHeight() const { return m_textHeight; }
    // Tells the form whenever the choice changed.
    std::function<void(int32_t position)> OnPositionChanged;

private:
    void PaintBox(platform::TDeviceContext& dc);

    std::string m_word;
    uint32_t m_codePage;
    std::vector<int32_t> m_edges;
    std::vector<int32_t> m_suggestions;
    int32_t m_left;
    int32_t m_right;
    int32_t m_position = kNoChoice;
    int32_t m_textHeight = 0;
};

class TManualHyphForm : public TFormEx {
public:
    TManualHyphForm(const std::string& word, int32_t languageId, const std::vector<int32_t>& suggestions,
                    int32_t right, int32_t left);

    platform::TLabel* Lbl1;
    platform::TLabel* Lbl2;
    platform::TButton* YesBtn;
    platform::TButton* NoBtn;
    platform::TButton* CustomizeBtn;
    platform::TButton* CancelBtn;
    THyphenationBox* Box;
    int32_t LanguageId;

    void CustomizeBtnClick();

private:
    void PositionChanged(int32_t position);
    // The last suggestion within the limits becomes the choice, else none.
    void ChooseFromSuggestions();

    std::string m_word;
    int32_t m_left;
    int32_t m_right;
};

// 0 confirmed, 1 cancelled, 2 manual hyphenation asked for; the options
// change only for 0 and 2.
int ShowHyphenationOptions(THyphenationOptions& options, int32_t languageId);
// True on OK, with both lists of the language replaced.
bool EditHyphenationPatterns(std::vector<std::string>& words, std::vector<std::string>& patterns, int32_t languageId,
                             const std::string& text);
// True for "&Hyphenate" (the chosen break) or "Do&n't Hyphenate" (-1); false for Cancel.
// The next manual hyphenation window opens at its first place again (tests).
void ForgetManualHyphenationPlacement();
bool ShowManualHyphenation(const std::string& word, int32_t languageId, const std::vector<int32_t>& suggestions,
                           int32_t& chosen, int32_t right, int32_t left);
