#pragma once

#include "document/TextPos.h"
#include "editing/PatternMatcher.h"
#include "editing/SearchFormats.h"
#include "foundation/ui/FormBase.h"
#include "platform/Image.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

class TDoc;
class TMenu;
class TMenuView;
namespace platform {
class TSpeedButton;
}

// What the window keeps per document: where it searches and the range it
// found last, which tells whether the selection is still a find result.
struct TDocSearch {
    TSearchState State;
    bool HasFound = false;
    TFragment Found;
};

// The find and replace window: the texts with their histories, the options,
// the scope and the drivers of Find next, Replace, Find & select all and
// Replace all.
class TFindReplaceForm final : public TFloatingNonModalForm {
public:
    TFindReplaceForm();
    ~TFindReplaceForm() override;

    // Commands 3640 and 3641 (page 0 find, 1 replace), and 3645 to 3648 as
    // kinds 0 to 3: find next, replace, the last command again, replace all.
    void ShowFindReplace(uint8_t page);
    void RunFindCommand(int32_t kind);
    // A browse step: the last search once more in the given direction (the
    // window's own direction is kept); without one the window is shown.
    void BrowseStep(bool backward);

    void UpdateLayout(bool resize);
    bool CompileFind(bool silent);
    bool CompileReplace();
    // The history rule of both boxes; an empty text is ignored.
    void AddToHistory(platform::TComboBox& box, const std::u16string& text);
    // Both histories cut to "DocsToKeep" entries (emptied at 0), each box
    // keeping its current text.
    void TrimHistories();
    // At the end of the scope: whether to go on from the other end.
    bool AskToContinue(TDoc& doc);
    int32_t DetermineScope(TDoc& doc);
    void UpdateScopeLabel();
    void ApplyScope(TDoc& doc);

    void FindNext();
    void ReplaceCurrent();
    void FindOrReplaceAll(bool replace);

    // The window's state into the options, as the settings store them.
    void SaveState() const;
    TDocSearch& SearchOf(TDoc& doc);
    bool SelectionIsFindResult(TDoc& doc);
    void ForgetDocument(TDoc& doc) { m_searches.erase(&doc); }
    // The selection changed by other means than a search: what the last
    // search found no longer counts as the selection.
    void ForgetFindResult(TDoc& doc);

    // Published handlers.
    void FormActivate();
    void FormDeactivate();
    void FormClose();
    void PageControlChange();
    void AddSymbolClick(bool replaceBox);
    void OptionControlChange();
    void FindNextBtnClick() { FindNext(); }
    void FindAllBtnClick() { FindOrReplaceAll(false); }
    void RplcBtnClick() { ReplaceCurrent(); }
    void RplcAllBtnClick() { FindOrReplaceAll(true); }
    void MoreLessSpdBtnClick();
    void CloseBtnClick() { Close(); }

    platform::TPageControl* PageControl;
    platform::TTabSheet* FindPage;
    platform::TTabSheet* ReplacePage;
    platform::TPanel* Panel;
    platform::TLabel* FindLbl;
    platform::TComboBox* FindCmbBx;
    platform::TButton* AddSymbToFindSpdBtn;
    platform::TCheckBox* FindFmtChkBx;
    platform::TPanel* FindFmtPanel;
    platform::TLabel* ReplaceLbl;
    platform::TComboBox* ReplaceCmbBx;
    platform::TButton* AddSymbToRplcSpdBtn;
    platform::TCheckBox* RplcFmtChkBx;
    platform::TPanel* RplcFmtPanel;
    platform::TButton* FindNextBtn;
    platform::TButton* FindAllBtn;
    platform::TButton* RplcBtn;
    platform::TButton* RplcAllBtn;
    platform::TButton* MoreLessSpdBtn;
    platform::TButton* CloseBtn;
    platform::TPanel* OptPanel;
    platform::TCheckBox* WholeWordsChkBx;
    platform::TCheckBox* MatchChkBx;
    platform::TCheckBox* WildcardChkBx;
    platform::TLabel* DirectionLbl;
    platform::TComboBox* DirectionCmbBx;
    platform::TLabel* SearchScopeLbl;
    platform::TLabel* SearchScopeLbl2;
    platform::TRadioButton* SelRadBtn;
    platform::TRadioButton* WholeDocRadBtn;
    // The format buttons of each panel, made when its box is first checked.
    std::array<platform::TSpeedButton*, kSearchFormatPartCount> FindFmtButtons{};
    std::array<platform::TSpeedButton*, kSearchFormatPartCount> RplcFmtButtons{};
    // Edits the find or the replace format with the part's dialog.
    void FormatButtonClick(TSearchFormatPart part, bool replace);
    void UpdateFormatHints();

    bool Updating = false;
    uint8_t LastCommand = 4; // 0 find next, 1 replace, 3 replace all, 4 none yet
    int32_t WrapCount = 0;
    bool FindDone = false;
    bool ReplaceDone = false;
    uint8_t Page = 0;
    uint8_t Expanded = 0;
    uint8_t OptionFlags = 0; // bit 0 exact, 1 whole words, 2 backward, 3 wildcards
    // The glyph the More/Less button shows.
    platform::TImage MoreLessImage;

    // The symbol menu of the last symbol button pressed (made on first use).
    TMenu* SymbolMenu() const { return m_symbolMenu.get(); }

protected:
    void Activate(bool active) override;

private:
    void RunCommand(const std::function<void(TDoc&)>& body, bool withReplacement);
    void LoadState();
    void SetOptionsFromFlags();
    void PatternTextChanged(platform::TComboBox& box);
    void MakeFormatButtons(bool replace);

    bool m_shownOnce = false;
    bool m_wasVisible = false;
    std::map<TDoc*, TDocSearch> m_searches;
    std::unique_ptr<TMenu> m_symbolMenu;
    std::unique_ptr<TMenuView> m_symbolView;
};

// The two triangles of the More (pointing down) and Less (pointing up)
// button: black on white, 7 pixels wide, 12 or 14 high.
platform::TImage MoreLessGlyph(bool expanded);

// The program's one window, made after the main window and freed at
// shutdown; null outside that time.
TFindReplaceForm* FindReplaceForm();
void CreateFindReplaceForm();
void FreeFindReplaceForm();
