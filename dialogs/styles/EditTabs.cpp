/*
 * Edits a table of tab stops and the default tab distance, with a small second dialog for entering
 * one position. The tabs form works on its own copy of the table, with list rows in the same order
 * as the stops; a change builds or sorts the table and then refreshes the controls from it.
 * Positions are stored in twips and shown in the measurement unit. Nothing reaches the caller's
 * settings until OK, when ShowTabsDialog converts the default distance back and has the manager
 * intern the table.
 */
#include "dialogs/styles/EditTabs.h"

#include "document/PaperSizes.h"
#include "foundation/dialogs/StrEdit.h"
#include "foundation/text/TextUtils.h"
#include "foundation/ui/MessageBoxes.h"

#include <cstdio>
#include <string>

namespace {

using namespace platform;

constexpr int32_t kHelpTabs = 11000;
// In twips, 1440 to the inch, so 22 inches.
constexpr int32_t kLargestPosition = 31680;

template <class T>
T* Place(T* control, TWinControl* parent, int left, int top, int width, int height) {
    control->SetParent(parent);
    control->SetBounds(left, top, width, height);
    return control;
}

TLabel* AddLabel(TComponent* owner, TWinControl* parent, const std::string& caption, int left, int top,
                 int width = 140) {
    auto* label = Place(new TLabel(owner), parent, left, top, width, 16);
    label->SetCaption(caption);
    return label;
}

// Both position boxes: hundredths of the measurement unit, 15 twips to the
// widest page.
void SetUpPositionEdit(TUpDownEdit& edit) {
    edit.SetNrOfDigitsAfterSeparator(2);
    edit.SetTailString(MeasureUnitSuffix());
    edit.Min = TwipsToMeasureUnit(kMinTabPosition);
    edit.Max = TwipsToMeasureUnit(kLargestPosition);
    // Counted in hundredths like the value itself, so one step is 0.10 of the unit.
    edit.Increment = 10;
}

} // namespace

// --- Tabs --------------------------------------------------------------------------

TEditTabsForm::TEditTabsForm(const TTabChange& settings, const TTabManager& manager, int32_t selectIndex,
                             bool hideDefault)
    : TStdDlgForm(nullptr, 380, 250) {
    SetCaption("Tabs");
    SetHelpContext(kHelpTabs);
    // If the manager has no table for these settings, the form starts with an empty list. The
    // manager's own table is not touched.
    if (const TTabTable* table = manager.Table(settings.TabTable))
        m_table.Assign(*table);

    AddLabel(this, this, "&Tab positions:", 8, 8);
    TabStopLstBx = Place(new TListBox(this), this, 8, 26, 130, 150);
    DefTabStopLbl = AddLabel(this, this, "Default tab &positions:", 8, 184);
    DefTabStopUpDnEdt = Place(new TUpDownEdit(this), this, 8, 202, 110, 22);
    // Has to be set up before the list is filled, even when it stays hidden, because FillList
    // formats the positions with this box.
    SetUpPositionEdit(*DefTabStopUpDnEdt);
    DefTabStopUpDnEdt->AttachUpDown();
    DefTabStopUpDnEdt->SetValue(TwipsToMeasureUnit(settings.DefaultTab));
    if (hideDefault) {
        DefTabStopLbl->SetVisible(false);
        DefTabStopUpDnEdt->SetVisible(false);
    }

    // One panel per group, so that each group's radio buttons exclude only
    // one another.
    AddLabel(this, this, "Alignment", 150, 8, 100);
    auto* alignments = Place(new TPanel(this), this, 150, 26, 100, 120);
    const char* alignCaptions[] = {"&left", "&center", "&right", "d&ecimal", "&bar"};
    // The array order matters: a button's index is compared with the stop's type, and below with
    // its leader, when the state is shown and read back.
    for (int i = 0; i < 5; ++i) {
        m_align[size_t(i)] = Place(new TRadioButton(this), alignments, 4, 4 + 22 * i, 92, 20);
        m_align[size_t(i)]->SetText(alignCaptions[i]);
    }
    AddLabel(this, this, "Leader", 262, 8, 100);
    auto* leaders = Place(new TPanel(this), this, 262, 26, 110, 98);
    const char* leaderCaptions[] = {"&1 none", "&2 ..........", "&3 ----------", "&4 _____"};
    for (int i = 0; i < 4; ++i) {
        m_leader[size_t(i)] = Place(new TRadioButton(this), leaders, 4, 4 + 22 * i, 102, 20);
        m_leader[size_t(i)]->SetText(leaderCaptions[i]);
    }
    LeftAlignRadBtn = m_align[0];
    CenterAlignRadBtn = m_align[1];
    RightAlignRadBtn = m_align[2];
    DecimalAlignRadBtn = m_align[3];
    BarAlignRadBtn = m_align[4];
    NoneLeaderRadBtn = m_leader[0];
    DotsLeaderRadBtn = m_leader[1];
    HyphenLeaderRadBtn = m_leader[2];
    UlineLeaderRadBtn = m_leader[3];

    AddTabStopBtn = Place(new TButton(this), this, 150, 160, 70, 24);
    AddTabStopBtn->SetCaption("&Add...");
    EditTabStopBtn = Place(new TButton(this), this, 226, 160, 70, 24);
    EditTabStopBtn->SetCaption("&Modify...");
    DelTabStopBtn = Place(new TButton(this), this, 302, 160, 70, 24);
    DelTabStopBtn->SetCaption("&Delete");

    // Selects the first stop, if there is one; a valid selectIndex then overrides it. The click
    // handlers are attached afterwards, so this set-up does not count as user input.
    FillList(m_table.Count() > 0 ? 0 : -1);
    if (selectIndex >= 0 && selectIndex < m_table.Count()) {
        TabStopLstBx->SetItemIndex(selectIndex);
        UpdateControls();
    }

    AddTabStopBtn->OnClick = [this](TComponent*) { AddTabStopBtnClick(); };
    EditTabStopBtn->OnClick = [this](TComponent*) { EditTabStopBtnClick(); };
    DelTabStopBtn->OnClick = [this](TComponent*) { DelTabStopBtnClick(); };
    TabStopLstBx->OnDblClick = [this](TComponent*) { EditTabStopBtnClick(); };
    TabStopLstBx->OnClick = [this](TComponent*) { UpdateControls(); };
    for (TRadioButton* button : m_align)
        button->OnClick = [this](TComponent*) { KindChanged(); };
    for (TRadioButton* button : m_leader)
        button->OnClick = [this](TComponent*) { KindChanged(); };
}

// The list box index checked against the table, so that callers can use it with Stop directly. -1
// means no selection or an empty table.
int32_t TEditTabsForm::SelectedIndex() const {
    const int index = TabStopLstBx->ItemIndex();
    return index >= 0 && index < m_table.Count() ? index : -1;
}

// Rebuilds the rows from the table. A negative index selects the first stop and one past the end
// the last: after deleting index 2 of three stops, 2 becomes 1. With an empty table the result is
// -1, no selection.
void TEditTabsForm::FillList(int32_t select) {
    TabStopLstBx->ClearItems();
    for (uint32_t stop : m_table.Stops())
        TabStopLstBx->AddItem(Utf8ToWide(DefTabStopUpDnEdt->FormatValue(TwipsToMeasureUnit(TabStopPosition(stop)))));
    if (select < 0 && m_table.Count() > 0)
        select = 0;
    TabStopLstBx->SetItemIndex(select < m_table.Count() ? select : m_table.Count() - 1);
    UpdateControls();
}

void TEditTabsForm::SelectPosition(int32_t position) { FillList(m_table.IndexOf(position)); }

// Sets the buttons from the selected stop. A bar stop shows no leader, so its leader buttons are
// disabled and unchecked although the stored leader remains.
void TEditTabsForm::UpdateControls() {
    // Checking a button by code may fire its click handler; the flag makes KindChanged ignore
    // that, so half-updated buttons are not read back into the table.
    m_updating = true;
    const bool any = m_table.Count() > 0;
    const int32_t selected = SelectedIndex();
    const TTabStop stop = selected >= 0 ? UnpackTabStop(m_table.Stop(selected)) : TTabStop{};
    const bool bar = selected >= 0 && stop.Type == kTabBar;
    for (TRadioButton* button : m_align)
        button->SetEnabled(any);
    for (TRadioButton* button : m_leader)
        button->SetEnabled(any && !bar);
    EditTabStopBtn->SetEnabled(any);
    DelTabStopBtn->SetEnabled(any);
    for (size_t i = 0; i < m_align.size(); ++i)
        m_align[i]->SetChecked(selected >= 0 && stop.Type == i);
    for (size_t i = 0; i < m_leader.size(); ++i)
        m_leader[i]->SetChecked(selected >= 0 && !bar && stop.Leader == i);
    m_updating = false;
}

// Reads both groups of buttons and replaces the selected stop in a rebuilt table. Turning a left
// stop with dots into a bar still stores the dots, since the old type had leader buttons to read;
// turning it back takes them from the stored stop.
void TEditTabsForm::KindChanged() {
    const int32_t selected = SelectedIndex();
    if (m_updating || selected < 0)
        return;
    const TTabStop old = UnpackTabStop(m_table.Stop(selected));
    // Bar is the answer when none of the first four buttons is checked, which is why the loop
    // leaves out the fifth. The leader below is found the same way, with underline as the
    // remainder.
    uint8_t type = kTabBar;
    for (uint8_t i = 0; i < 4; ++i)
        if (m_align[i]->Checked())
            type = i;
    uint8_t leader = old.Leader;
    // A bar stop has no leader buttons to read; it keeps its stored leader.
    if (old.Type != kTabBar) {
        leader = kLeaderUnderline;
        for (uint8_t i = 0; i < 3; ++i)
            if (m_leader[i]->Checked())
                leader = i;
    }
    // Sorting is not needed: the position stays.
    TTabTable table;
    for (int32_t i = 0; i < m_table.Count(); ++i)
        table.Add(i == selected ? PackTabStop(old.Position, type, leader) : m_table.Stop(i));
    m_table.Assign(table);
    UpdateControls();
}

void TEditTabsForm::AddTabStopBtnClick() {
    if (m_table.Count() >= MaxTabStops) {
        char text[128];
        std::snprintf(text, sizeof text, "The Number of Tab Positions in a Tab Table cannot exceed %d.", MaxTabStops);
        ShowInfo(text);
        return;
    }
    // Makes the position dialog open with an empty box instead of a value.
    uint32_t stop = kNoTabStop;
    if (!ShowTabPositionDialog(stop))
        return;
    const int32_t position = TabStopPosition(stop);
    // A position already in the table is only selected, so its alignment and leader are kept. A
    // new one starts left-aligned without a leader and is sorted into place.
    if (!m_table.Exists(position)) {
        m_table.Add(PackTabStop(position, kTabLeft, kLeaderNone));
        m_table.Sort();
    }
    SelectPosition(position);
}

// Changes the position only. The small dialog hands back a stop with default alignment and leader,
// so those are taken from the old stop.
void TEditTabsForm::EditTabStopBtnClick() {
    const int32_t selected = SelectedIndex();
    if (selected < 0)
        return;
    const TTabStop old = UnpackTabStop(m_table.Stop(selected));
    uint32_t stop = m_table.Stop(selected);
    if (!ShowTabPositionDialog(stop))
        return;
    const int32_t position = TabStopPosition(stop);
    // Built without the edited stop, so that confirming its own position does not look like a
    // clash. With stops at 720 and 1440, moving the first to 1440 leaves one stop, with the
    // alignment and leader of the second.
    TTabTable table;
    for (int32_t i = 0; i < m_table.Count(); ++i)
        if (i != selected)
            table.Add(m_table.Stop(i));
    // Onto another stop's position the two merge into the one already there.
    if (!table.Exists(position)) {
        table.Add(PackTabStop(position, old.Type, old.Leader));
        table.Sort();
    }
    m_table.Assign(table);
    SelectPosition(position);
}

void TEditTabsForm::DelTabStopBtnClick() {
    const int32_t selected = SelectedIndex();
    if (selected < 0)
        return;
    TTabTable table;
    for (int32_t i = 0; i < m_table.Count(); ++i)
        if (i != selected)
            table.Add(m_table.Stop(i));
    m_table.Assign(table);
    // The same index now belongs to the following stop, which becomes selected; after deleting the
    // last one, FillList steps back.
    FillList(selected);
}

void TEditTabsForm::DlgButtonClick(TComponent* sender) {
    TStdDlgForm::DlgButtonClick(sender);
    auto* button = dynamic_cast<TDlgButton*>(sender);
    if (button && button->Kind == kDlgCancel)
        return;
    // A hidden default box is not validated, as ShowTabsDialog does not read it either.
    if (!DefTabStopUpDnEdt->Visible())
        return;
    if (!DefTabStopUpDnEdt->IsValid()) {
        DefTabStopUpDnEdt->ShowValidationError();
        // Undoes the closing result of the button, so the dialog stays open for a correction.
        SetModalResult(0);
        return;
    }
    // Typed text becomes the box's value here, before ShowTabsDialog reads it.
    DefTabStopUpDnEdt->TakeValueFromText();
}

// --- Tab position ------------------------------------------------------------------

TEditTabStopForm::TEditTabStopForm(uint32_t stop) : TStdDlgForm(nullptr, 220, 60) {
    SetCaption("Tab position");
    AddLabel(this, this, "&Tab position:", 8, 12, 90);
    TabStopUpDnEdt = Place(new TUpDownEdit(this), this, 100, 10, 100, 22);
    SetUpPositionEdit(*TabStopUpDnEdt);
    TabStopUpDnEdt->AttachUpDown();
    if (stop == kNoTabStop) {
        // A new stop has no position to suggest, so the box is marked empty and its text cleared.
        TabStopUpDnEdt->SetEmpty(true);
        TabStopUpDnEdt->SetText("");
    } else {
        TabStopUpDnEdt->SetValue(TwipsToMeasureUnit(TabStopPosition(stop)));
    }
}

void TEditTabStopForm::DlgButtonClick(TComponent* sender) {
    TStdDlgForm::DlgButtonClick(sender);
    auto* button = dynamic_cast<TDlgButton*>(sender);
    if (button && button->Kind == kDlgCancel)
        return;
    // An empty box is refused separately from an invalid one, because a stop cannot be made
    // without a position.
    if (TabStopUpDnEdt->Empty() || TabStopUpDnEdt->Text().empty() || !TabStopUpDnEdt->IsValid()) {
        TabStopUpDnEdt->ShowValidationError();
        SetModalResult(0);
        return;
    }
    TabStopUpDnEdt->TakeValueFromText();
}

// --- Entries -----------------------------------------------------------------------

bool ShowTabPositionDialog(uint32_t& stop) {
    TEditTabStopForm form(stop);
    if (RunSmallDialog(form) != kResultOK)
        return false;
    // Converting to hundredths and back can leave the allowed range, so the limits are applied
    // again in twips. In inches, 0.01 is 14.4 twips, below the minimum of 15.
    int32_t position = MeasureUnitToTwips(form.TabStopUpDnEdt->Value());
    if (position < kMinTabPosition)
        position = kMinTabPosition;
    if (position > kLargestPosition)
        position = kLargestPosition;
    // Only the position is meaningful here; callers put in their own alignment and leader.
    stop = PackTabStop(position, kTabLeft, kLeaderNone);
    return true;
}

// Cancel leaves both settings and manager unchanged. With hideDefault the default distance in the
// settings is kept as it was. The table reference is replaced by what Intern returns for the
// edited table.
bool ShowTabsDialog(TTabChange& settings, TTabManager& manager, int32_t selectIndex, bool hideDefault) {
    TEditTabsForm form(settings, manager, selectIndex, hideDefault);
    if (RunSmallDialog(form) != kResultOK)
        return false;
    if (!hideDefault)
        settings.DefaultTab = MeasureUnitToTwips(form.DefTabStopUpDnEdt->Value());
    settings.TabTable = manager.Intern(form.Table());
    return true;
}
