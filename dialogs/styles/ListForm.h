#pragma once

#include "dialogs/ListPreview.h"
#include "dialogs/styles/LevelTextEdit.h"
#include "document/AutoLists.h"
#include "foundation/ui/FormBase.h"
#include "foundation/ui/NumericInput.h"
#include "platform/Controls.h"
#include "platform/PaintBox.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TDoc;

// Flags of the Lists dialog.
constexpr uint8_t kListDlgLowerHalf = 1;  // the gallery and style-controlled tabs
constexpr uint8_t kListDlgNoListCell = 2; // the gallery starts with a "no list" cell
constexpr uint8_t kListDlgFixedKind = 4;  // only the given list's kind can be chosen
constexpr uint8_t kListDlgApplyTo = 8;    // "Apply changes to:" is offered

// Another style of the edited style's list that carries a list.
struct TStyleOfList {
    std::string Name;
    const TAutoList* List = nullptr;
    int32_t Level = 0;
};

// The list the dialog edits and what it chose.
struct TListDialogChoice {
    // In: the list to edit (copied, never changed), null or kMixedList.
    const TAutoList* List = nullptr;
    int32_t Level = 0;
    // Out on OK: the chosen list, which the caller owns; null for "no list"
    // (and for a mixed selection where nothing was chosen, with Mixed set).
    std::unique_ptr<TAutoList> Chosen;
    bool Mixed = false;
    // Out: the style-controlled list the edited style is tied to; its levels
    // were replaced by the edited format. Chosen is null then.
    TAutoList* Associated = nullptr;
    // 0 "current/selected paragraphs", 1 "whole list".
    uint8_t ApplyChoice = 0;
    // In, for a style: the lists of the other styles of its list (each once),
    // of which the style's own list is the associated one when present.
    std::vector<TAutoList*> StyleControlled;
    TAutoList* StyleList = nullptr;
    std::string StyleName; // its display name, for the association's caution
    std::vector<TStyleOfList> OtherStyles;
    // In, with kListDlgApplyTo: the selection's situation.
    bool HasSelection = false;
    bool StyleUsesList = false;
    bool ListInSelection = false;
};

// The modal bullets-and-numbering dialog. It never changes a document.
class TListForm : public TStdDlgForm {
public:
    TListForm(TListDialogChoice& choice, TDoc& doc, const std::string& caption,
              const TGenerateListPreviewOptions* options, uint8_t flags);
    ~TListForm() override;

    TAutoList* Current() const { return m_current; }
    int32_t CurrentLevel() const { return m_level; }
    TListLevel* CurrentLevelRecord() const;
    TAutoList* WorkingCopy(int32_t kind) const { return m_working[size_t(kind)].get(); }
    TAutoList* AssociatedList() const { return m_associated; }
    // The panel that shows now: 0 none, 1 bullet, 2 number, 3 no list.
    int32_t ShownPanel() const;
    int32_t ShownNoListText() const { return m_noListText; }
    bool GalleryChanged() const { return m_galleryChanged; }

    // The dialog's reactions, as its controls call them.
    void ChooseKind(int32_t kind);
    void ChooseLevel(int32_t level);
    void ChooseLevelType(bool numbered);
    void ChooseNumberStyle(int32_t code);
    void InsertLevelNumber(int32_t level);
    void LevelTextChanged();
    // The lower half: the cells shown and the gallery index of each (-1 for
    // the "no list" cell); on the second tab, the style-controlled lists.
    void ShowLowerTab(int32_t tab);
    const std::vector<int32_t>& Cells() const { return m_cells; }
    int32_t SelectedCell() const { return m_selectedCell; }
    void SelectCell(int32_t cell);
    // A cell clicked: selected, and loaded by OK unless the list is changed
    // before (OK returns the last thing the user chose).
    void ChooseCell(int32_t cell);
    bool CommandEnabled(int32_t command) const;
    void RunCommand(int32_t command);
    // Checks the visible edits of the current level; false after showing
    // the first error.
    bool ValidateLevelEdits();
    void DlgButtonClick(platform::TComponent* sender) override;
    // The mouse over the preview (record 0) or over the cells (record cell
    // + 1): over a cut-off list the "Full preview" button comes to its
    // bottom-right corner; elsewhere it goes.
    void HoverPreview(platform::TPaintBox& box, int x, int y);
    // The hovered list drawn whole in a window over its place.
    void ShowFullPreview();
    const platform::THintWindow* FullPreview() const { return m_fullPreview.get(); }

    // Controls.
    platform::TPaintBox* PreviewPntBx;
    std::array<platform::TRadioButton*, 3> KindBtns{};
    platform::TListBox* LvlLstBx;
    platform::TRadioButton* BulLvlRadBtn;
    platform::TRadioButton* NumLvlRadBtn;
    platform::TPanel* BulLvlPanel;
    platform::TPaintBox* BulPntBx;
    platform::TButton* BulFntBtn;
    platform::TButton* BulPicSizeBtn;
    platform::TComboBox* FollowBulCmbBx;
    TUpDownEdit* IndentBulUpDnEdt;
    TUpDownEdit* IndentTextUpDnEdt;
    platform::TPanel* NumLvlPanel;
    platform::TComboBox* NumStyleCmbBx;
    TUpDownEdit* StartAtUpDnEdt;
    platform::TPaintBox* LevelTextBox;
    std::unique_ptr<TLevelTextEdit> LevelText;
    platform::TComboBox* PrevLvlNumCmbBx;
    platform::TComboBox* FollowNumCmbBx;
    platform::TCheckBox* RestartChkBx;
    platform::TCheckBox* LegalNumChkBx;
    platform::TComboBox* NumAlignCmbBx;
    TUpDownEdit* NumAlignUpDnEdt;
    TUpDownEdit* IndentParTextUpDnEdt;
    platform::TPanel* NoListPanel;
    platform::TLabel* NoListLbl;
    platform::TLabel* StyleHintLbl;
    platform::TPageControl* TabCtrl2 = nullptr;
    platform::TPaintBox* LstBx = nullptr;
    platform::TScrollBar* LstScroll = nullptr;
    std::vector<std::pair<int32_t, platform::TButton*>> CommandBtns;
    platform::TLabel* ApplyLbl;
    platform::TComboBox* ApplyCmbBx;
    platform::TButton* FullPreviewBtn = nullptr;

private:
    void Refresh();
    void RefreshLowerHalf();
    void Repaint();
    void Touched(); // an undefined indent of the level becomes 0
    void PaintPreview(platform::TDeviceContext& dc);
    void PaintBullet(platform::TDeviceContext& dc);
    void PaintCells(platform::TDeviceContext& dc);
    const TAutoList* CellList(int32_t cell) const;
    void LoadCell(int32_t cell);
    void Associate(int32_t cell);
    void EditInNestedDialog(bool newFormat);
    void FontButton();
    void IndentChanged(TUpDownEdit* edit);
    std::pair<platform::TColorRef, std::u16string> PlaceholderShown(char16_t placeholder) const;
    void InsertPlaceholderForStyle(TListLevel& level);
    void WriteResult();
    // The preview options of a drawn list, with the styles tied to it.
    TGenerateListPreviewOptions OptionsFor(const TAutoList* drawn, bool current) const;
    // Draws a preview record's list into the rectangle.
    void DrawRecord(int32_t record, platform::TDeviceContext& dc, const platform::TRect& rect, uint32_t flags,
                    int32_t rows);
    void HideFullPreview();

    TListDialogChoice& m_choice;
    TDoc& m_doc;
    const TGenerateListPreviewOptions* m_options;
    uint8_t m_flags;
    std::array<std::unique_ptr<TAutoList>, 3> m_working;
    TAutoList* m_current = nullptr;
    int32_t m_level = 0;
    int32_t m_openingLevel = 0;
    TAutoList* m_associated = nullptr;
    std::array<TListLevel, kListLevelCount> m_bulletDefaults;
    std::array<TListLevel, kListLevelCount> m_numberDefaults;
    bool m_refreshing = false;
    int32_t m_noListText = 0;
    int32_t m_lowerTab = 0;
    std::vector<int32_t> m_cells;
    int32_t m_selectedCell = -1;
    bool m_cellChosen = false;
    // While a gallery entry is loaded the cells stay, so that it stays selected.
    bool m_loadingEntry = false;
    int32_t m_firstCell = 0;
    bool m_galleryChanged = false;
    std::vector<ListPreviewInfo> m_previews;
    int32_t m_hoverRecord = -1;
    platform::TRect m_hoverRect{}; // the hovered record's place, in screen pixels
    std::unique_ptr<platform::THintWindow> m_fullPreview;
};

// Runs the dialog; true for OK with the choice written.
bool ShowListDialog(TListDialogChoice& choice, TDoc& doc, const std::string& caption,
                    const TGenerateListPreviewOptions* options, uint8_t flags);

// The bullet of one level: a symbol, a picture file, the size of a picture.
bool ChooseLevelBulletSymbol(TListLevel& level);
bool ChooseLevelBulletPicture(TListLevel& level, TDoc& doc);
bool ShowBulletPictureSizeDialog(TAutoList& list, int32_t levelIndex, TDoc& doc,
                                 const TGenerateListPreviewOptions* options, uint32_t previewFlags);
