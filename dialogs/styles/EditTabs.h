#pragma once

#include "document/TabManager.h"
#include "editing/PageSteps.h"
#include "foundation/ui/FormBase.h"
#include "foundation/ui/NumericInput.h"

#include <array>
#include <cstdint>

// No stop to preselect, no position to start from.
constexpr uint32_t kNoTabStop = 0x80000000u;

// "Tabs": edits a working copy of one tab table and, unless hidden, the
// default tab width. The settings record's fragments pass through unchanged.
class TEditTabsForm : public TStdDlgForm {
public:
    TEditTabsForm(const TTabChange& settings, const TTabManager& manager, int32_t selectIndex, bool hideDefault);

    const TTabTable& Table() const { return m_table; }
    // The stop of the list's selection; -1 when none.
    int32_t SelectedIndex() const;

    platform::TListBox* TabStopLstBx;
    platform::TLabel* DefTabStopLbl;
    TUpDownEdit* DefTabStopUpDnEdt;
    platform::TRadioButton* LeftAlignRadBtn;
    platform::TRadioButton* CenterAlignRadBtn;
    platform::TRadioButton* RightAlignRadBtn;
    platform::TRadioButton* DecimalAlignRadBtn;
    platform::TRadioButton* BarAlignRadBtn;
    platform::TRadioButton* NoneLeaderRadBtn;
    platform::TRadioButton* DotsLeaderRadBtn;
    platform::TRadioButton* HyphenLeaderRadBtn;
    platform::TRadioButton* UlineLeaderRadBtn;
    platform::TButton* AddTabStopBtn;
    platform::TButton* EditTabStopBtn;
    platform::TButton* DelTabStopBtn;

    void AddTabStopBtnClick();
    void EditTabStopBtnClick();
    void DelTabStopBtnClick();
    void KindChanged();
    void DlgButtonClick(platform::TComponent* sender) override;

private:
    void FillList(int32_t select);
    void SelectPosition(int32_t position);
    void UpdateControls();

    TTabTable m_table;
    std::array<platform::TRadioButton*, 5> m_align{};
    std::array<platform::TRadioButton*, 4> m_leader{};
    bool m_updating = false;
};

// "Tab position": one position in the measurement unit.
class TEditTabStopForm : public TStdDlgForm {
public:
    explicit TEditTabStopForm(uint32_t stop);
    TUpDownEdit* TabStopUpDnEdt;
    void DlgButtonClick(platform::TComponent* sender) override;
};

// The tab dialog on the manager's table `settings.TabTable` (-1 for none). On
// OK the settings get the default width (unless hidden) and the edited
// table's index in the manager, -1 for an empty table.
bool ShowTabsDialog(TTabChange& settings, TTabManager& manager, int32_t selectIndex, bool hideDefault);
// On OK the stop becomes a left stop without leader at the entered position;
// kNoTabStop starts with an empty box.
bool ShowTabPositionDialog(uint32_t& stop);
