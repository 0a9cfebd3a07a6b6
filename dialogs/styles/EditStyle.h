#pragma once

#include "document/AutoLists.h"
#include "document/Styles.h"
#include "foundation/ui/FormBase.h"
#include "foundation/ui/KeyRouting.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Flags of ShowEditStyleDialog.
constexpr uint8_t kEditStyleNew = 1;
constexpr uint8_t kEditStyleRename = 2;

// "New Style" / "Edit Style": one style of a list that is itself being
// edited. It works on its own copy; Result() is what OK leaves.
class TEditStyleForm : public TStdDlgForm {
public:
    TEditStyleForm(const TStyle& style, int32_t index, uint8_t flags);
    ~TEditStyleForm() override;

    const TStyle& Result() const { return *m_style; }

    platform::TEdit* StyleNameEdt;
    platform::TComboBox* BasedOnCmbBx;
    platform::TComboBox* NextStyleCmbBx;
    std::unique_ptr<THotKey> HotKey;
    platform::TButton* FontBtn;
    platform::TButton* ParagraphBtn;
    platform::TButton* TabsBtn;
    platform::TButton* ListBtn;
    platform::TLabel* DescStrLbl;

    void NameChanged();
    void BasedOnChosen();
    void NextStyleChosen();
    // The hot key box was left.
    void HotKeyExit();
    void FontBtnClick();
    void ParagraphBtnClick();
    void TabsBtnClick();
    void ListBtnClick();
    // Every list of the document back as the dialog found it.
    void RestoreLists();
    void DlgButtonClick(platform::TComponent* sender) override;

private:
    void FillControls();
    void RefreshDescription();
    bool CheckName();
    bool CheckHotKey();
    void RefuseHotKey();
    int ItemOfIndex(const platform::TComboBox& box, int32_t index) const;

    std::unique_ptr<TStyle> m_style;
    TStyleList& m_list;
    int32_t m_index;
    std::vector<int32_t> m_derived;
    int32_t m_openingHotKey;
    std::vector<std::pair<TAutoListHandle, std::unique_ptr<TAutoList>>> m_savedLists;
};

// Edits `style`, a copy of the style at `index` of its owner list; on OK the
// copy holds the result, which the caller assigns to the list's style.
bool ShowEditStyleDialog(TStyle& style, int32_t index, uint8_t flags);
