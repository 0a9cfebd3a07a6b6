#pragma once

#include "document/TextPos.h"
#include "editing/WordFrequencies.h"
#include "foundation/ui/FormBase.h"
#include "foundation/ui/NumericInput.h"
#include "platform/PaintBox.h"
#include "platform/Toolbar.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TDoc;
struct TOverusedWords_LangData;

namespace platform {
class TNativeMenu;
}

// What the window needs of the command and hot-key managers, which sit above
// the language tools. Until the shell installs its own, a count cannot be
// stopped and no browse step runs.
struct TOverusedWordsServices {
    // Marks a long operation and registers Esc as the stop key.
    std::function<void()> BeginStoppable = [] {};
    // Undoes that; true when Esc asked to stop (the request is cleared).
    std::function<bool()> EndStoppable = [] { return false; };
    // A browse command runs: finding nothing stays quiet.
    std::function<bool()> BrowseStepRunning = [] { return false; };
    // A command's toolbar picture as a button glyph; an empty image when it
    // has none, and the button keeps its short text.
    std::function<platform::TImage(int32_t command)> ButtonGlyph = [](int32_t) { return platform::TImage(); };
};
TOverusedWordsServices& OverusedWordsServices();

// The frequency list: rows drawn by the window, with a scroll bar.
class TWordFreqListBox : public platform::TPaintBox {
public:
    explicit TWordFreqListBox(platform::TComponent* owner);
    platform::TScrollBar* ScrollBar;
    int ItemCount() const { return m_count; }
    void SetItemCount(int count);
    int ItemIndex() const { return m_index; }
    void SetItemIndex(int index);
    int TopIndex() const { return m_top; }
    void SetTopIndex(int index);
    int ItemHeight() const { return 16; }
    // The row at a client point; -1 below the last row.
    int ItemAt(int y) const;
    int VisibleRows() const;
    void PlaceScrollBar();
    std::function<void(platform::TDeviceContext& dc, int index, const platform::TRect& rect)> OnDrawItem;
    platform::TNotifyEvent OnSelect;

private:
    int m_count = 0;
    int m_index = -1;
    int m_top = 0;
};

// A repetition on show: the two ranges and their language.
struct TShownRepetition {
    TDoc* Doc = nullptr;
    TFragment First;
    TFragment Second;
    int32_t Language = 0;
};

class TOverusedWordsForm final : public TFloatingNonModalForm {
public:
    TOverusedWordsForm();
    ~TOverusedWordsForm() override;

    platform::TPageControl* PgCtrl;
    platform::TTabSheet* TooCloseTabSheet;
    platform::TCheckBox* InflectChkBx;
    platform::TButton* InflectBtn;
    platform::TCheckBox* HomophoneChkBx;
    platform::TButton* HomophoneBtn;
    TUpDownEdit* MinDistUpDnEdt;
    platform::TButton* PrevBtn;
    platform::TButton* NextBtn;
    platform::TButton* IgnoreBtn;
    platform::TButton* IgnoredBtn;
    platform::TTabSheet* StatsTabSheet;
    platform::TSpeedButton* SortAZBtn;
    platform::TSpeedButton* Sort90Btn;
    platform::TSpeedButton* UnwantedToTopBtn;
    platform::TSpeedButton* InflectedBtn;
    platform::TSpeedButton* NumeralsBtn;
    platform::TSpeedButton* PhrasesBtn;
    TWordFreqListBox* WordLstBx;
    platform::TPanel* AbortedPanel;
    platform::TButton* ResumeBtn;
    platform::TButton* PrevOccurBtn;
    platform::TButton* NextOccurBtn;
    platform::TButton* SelAllBtn;
    platform::TButton* UnwantedBtn;
    platform::TButton* AddToUnwantedBtn;
    platform::TButton* RmvFromUnwantedBtn;
    platform::TTabSheet* SentTabSheet;
    TUpDownEdit* SentSizeEdt;
    platform::TButton* SentPrevBtn;
    platform::TButton* SentNextBtn;
    platform::TButton* CloseBtn;
    // The list's pop-up menu and the hint that shows a cut-off row whole.
    std::unique_ptr<platform::TNativeMenu> WordLstBxMenu;
    std::unique_ptr<platform::THintWindow> RowHint;
    int RowHintIndex = -1;

    // Page indexes.
    static constexpr int kRepetitionsPage = 0, kFrequenciesPage = 1, kSentencesPage = 2;

    void UpdateControls();
    void RefreshFrequencies(bool resortOnly);
    // Between the steps of the frequency count.
    void KeepResponsive();

    void FindWordBtnClick(bool next);
    void IgnoreBtnClick();
    // Tag 0 the ignored pairs, 1 the user's inflected forms, 2 homophones.
    void WordlistBtnClick(int tag);
    void OptionBtnClick(int32_t tag);
    void FindWordBtn2Click(bool next);
    void SelAllBtnClick();
    void UnwantedBtnClick();
    void AddRmvUnwantedBtnClick(bool add);
    void ResumeBtnClick();
    void SendToClipboardMenuItemClick();
    // Shows the row under the point whole when its text and number do not
    // fit the list; hides the hint otherwise.
    void UpdateRowHint(int x, int y);
    void HideRowHint();
    // Whether the row's text and number need more than the list's width.
    bool RowCutOff(int index) const;
    void FindSentBtnClick(bool next);
    void PgCtrlChange();

    // The rows as shown: text, count, unwanted.
    struct TRow {
        std::string Text;
        int32_t Count = 0;
        bool Unwanted = false;
    };
    std::vector<TRow> Rows() const;
    // The clipboard text of Send to Clipboard.
    std::string RowsAsText() const;
    bool Aborted() const { return m_aborted; }
    bool RepetitionShown() const;
    const TShownRepetition& ShownRepetition() const { return m_shown; }
    // The language the word-list buttons edit.
    int32_t CurrentLanguage() const;
    // The window's position into the settings.
    void StorePosition() const;
    // A document being freed leaves the window's records.
    void ForgetDocument(TDoc& doc);

protected:
    void Activate(bool active) override;

private:
    struct TShownEntry {
        std::string Text;
        int32_t First = 0; // in m_store
    };
    TDoc* ActiveDoc() const;
    // An invalid size shows the window and says what is wrong.
    bool ValidSize(TUpDownEdit& edit);
    // Searches and selections work on the body.
    static void LeaveHeaderFooter(TDoc& doc);
    void DrawRow(platform::TDeviceContext& dc, int index, const platform::TRect& rect);
    void PaintRowHint(platform::TDeviceContext& dc);
    void ShowRows(const std::string& selectedText, int topDistance);
    void SortRows();
    void BuildGroups(const TWordFrequencyList& list);
    void SetRowUnwanted(size_t row, bool unwanted);
    std::vector<std::string> RowWords(size_t row) const;
    bool RowHasUnwanted(size_t row) const;
    // The selected row's entry when the rows are the active document's.
    const TShownEntry* SelectedEntry(TDoc& doc);

    std::vector<TShownEntry> m_entries;
    std::vector<TWordOccurrence> m_store;
    TOverusedWords_LangData* m_data = nullptr;
    int32_t m_language = 0;
    bool m_building = false;
    bool m_aborted = false;
    bool m_updating = false;
    // The state of the last build.
    TDoc* m_builtDoc = nullptr;
    const TWordFrequencyList* m_builtList = nullptr;
    int32_t m_builtCount = -1;
    bool m_builtUnwantedTop = false, m_builtNumerals = false, m_builtPhrases = false, m_builtGrouped = false;
    TShownRepetition m_shown;
};

// The window, made on first use; none before.
TOverusedWordsForm* OverusedWordsForm();
// Makes the window once and refreshes its controls; the caller shows it
// (ShowFloating).
TOverusedWordsForm& ShowOverusedWordsForm();
void FreeOverusedWordsForm();

// The checks of the word-list editors: tag 0 takes word pairs, 1 and 2 sets
// of two or more words.
bool IsValidWordListEntry(int tag, const std::string& text);
// After the editor: lines trimmed, blanks around commas and empty parts
// dropped, lines of fewer than two words deleted.
std::vector<std::string> CleanWordListLines(const std::vector<std::string>& lines);
