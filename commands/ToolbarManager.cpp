#include "commands/Toolbars.h"

#include "commands/CommandManager.h"
#include "commands/CommandShellServices.h"
#include "commands/ToolbarShellServices.h"
#include "document/CharFormats.h"
#include "document/Document.h"
#include "foundation/drawing/Colors.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/settings/SettingsStorage.h"
#include "foundation/sound/Sounds.h"
#include "foundation/system/CommandLine.h"
#include "foundation/system/UserActivity.h"
#include "foundation/ui/ScrollBars.h"
#include "platform/DocViewWindow.h"
#include "platform/Toolbar.h"

#include <algorithm>

using platform::ScaleByDpi;
using platform::TDropDownPanel;
using platform::TPanel;
using platform::TSpeedButton;
using platform::TToolBar;
using platform::TToolButton;
using platform::TToolButtonStyle;

namespace {

constexpr int32_t kSeparatorWidth = 8;
constexpr int32_t kRowPadding = 6; // a row is this much higher than its buttons
constexpr int32_t kOverflowRowWidth = 150;
constexpr int32_t kBackCommand = 4546, kForwardCommand = 4547;
constexpr int32_t kCustomizeToolbarsCommand = 6220;
constexpr int32_t kSoundSwitchToolbars = 300;

TToolbarShellServices g_shell;

// A box goes with the panel it sits in.
void FreeControl(const TToolbarControl& c) {
    if (c.Box)
        delete c.Control->Parent();
    else
        delete c.Control;
}

bool IsCommandButtonId(int32_t id) { return id > 0 && id <= 199999; }
bool IsBoxTag(int32_t id) { return id >= 200000 && id <= 300000; }

platform::TColorRef ButtonFaceColor() {
    return platform::TColorRef(uint32_t(SystemColor(TSystemColor::ButtonFace)) & 0xFFFFFF);
}

} // namespace

TToolbarShellServices& ToolbarShellServices() { return g_shell; }
void ResetToolbarShellServices() { g_shell = TToolbarShellServices(); }

const std::vector<int32_t>& ToolbarDropDownIds() {
    static const std::vector<int32_t> ids = {100,  120,  200,  300,  1260, 3360,  3485,  4020,
                                             3960, 3540, 3560, 3580, 3600, 3620,  702,   704,
                                             705,  12440, 12445, 15600, 9320, 9321, 9322, 12160};
    return ids;
}

const std::vector<int32_t>& FormatBrushIds() {
    static const std::vector<int32_t> ids = {
        702,   209050, 9000,  9080,  9081,  9082,  9083,  9180,  9200,   9220,   9270,   9271,  9272, 9273,
        209150, 12000, 704,   705,   12120, 12140, 12160, 12161, 12162,  12163,  12164,  12165, 12166,
        12167, 12168,  12170, 12171, 12180, 12200, 12210, 12215, 12520, 212100, 212200, 212400, 12285};
    return ids;
}

TToolbarManager::TToolbarManager() {
    // A stored list may only keep what a toolbar can show.
    Settings.IsKnownCommand = [](int32_t id) { return !CommandManager().GetCommandHint(id, kHintUnknownEmpty).empty(); };
    if (IsSwitchPresent(TSwitch::DontLoadSettings)) {
        Settings.SetDefaults();
        return;
    }
    TSettingsStorage& store = GetSettingsStorage();
    store.RootPath = kToolbarsRootPath;
    const bool available = Settings.Load(store);
    store.RootPath = kSettingsRootPath;
    if (!available)
        Settings.SetDefaults();
}

TToolbarManager::~TToolbarManager() { FreeToolbars(); }

void TToolbarManager::FreeToolbars() {
    const bool handling = m_handlingClicks;
    m_handlingClicks = false;
    for (int slot = 0; slot < kToolbarSlotCount; ++slot) {
        FreeRows(slot, 0);
        m_panels[size_t(slot)].reset();
    }
    for (auto& view : m_menuViews)
        view.reset();
    m_menuActions.clear();
    m_shownSlots = 0;
    m_handlingClicks = handling;
}

void TToolbarManager::UpdateToolbars() {
    uint8_t wanted = 0;
    for (int slot = 0; slot < kToolbarSlotCount; ++slot)
        if (IsToolbarShown(slot))
            wanted |= uint8_t(1u << slot);
    const bool backForward = !(Flags & kTbBackForwardAdded) && (CommandManager().IsCommandEnabled(kBackCommand) ||
                                                              CommandManager().IsCommandEnabled(kForwardCommand));
    if (wanted != m_shownSlots || backForward)
        RebuildToolbars();
    UpdateButtonStates();
}

TToolbarButtonImages& TToolbarManager::GetButtonImages() {
    if (!m_images) {
        m_images = std::make_unique<TToolbarButtonImages>();
        m_images->LoadImages(Settings);
        m_firstGeneric = m_images->ButtonImageIndex(kFirstGenericPicture);
        m_nextGeneric = m_firstGeneric;
    }
    return *m_images;
}

bool TToolbarManager::HasDropDown(int32_t id) const {
    if (id == 702 || id == 704 || id == 705)
        return true;
    const std::vector<int32_t>& ids = ToolbarDropDownIds();
    return Settings.DropDownMenus && std::find(ids.begin(), ids.end(), id) != ids.end();
}

bool TToolbarManager::ShowsFormat(int32_t id) const {
    const std::vector<int32_t>& ids = FormatBrushIds();
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

int32_t TToolbarManager::ButtonSize() const { return ScaleByDpi(Settings.LargeButtons ? 46 : 23); }

// --- Which slots show -----------------------------------------------------

bool TToolbarManager::IsToolbarShown(int slot) const {
    if (g_shell.ToolbarsHiddenByFullScreen && g_shell.ToolbarsHiddenByFullScreen())
        return false;
    TDoc* doc = CommandManager().ActiveDoc();
    if (slot == kToolbarPreview)
        return doc && doc->PrintPreview;
    if (slot == kToolbarHeaderFooter)
        return doc && doc->IsEditingHeaderFooter();
    return Settings.Slots[size_t(slot)].Visible && !Settings.Slots[size_t(slot)].ActiveCommands().empty() &&
           !(doc && doc->PrintPreview);
}

int TToolbarManager::LastVisibleMainSlot() const {
    for (int slot = kToolbarExtended; slot >= 0; --slot)
        if (Settings.Slots[size_t(slot)].Visible)
            return slot;
    return -1;
}

int32_t TToolbarManager::GetDockedToolbarsHeight() const {
    int32_t height = 0;
    for (const auto& rows : m_rows)
        if (!rows.empty() && rows.front().Bar->Visible())
            height += rows.front().Bar->Height();
    return height;
}

// --- Building the rows ------------------------------------------------------

int32_t TToolbarManager::RowWidth(int rowIndex) const {
    if (rowIndex > 0)
        return ScaleByDpi(kOverflowRowWidth);
    const int32_t client = g_shell.ClientWidth ? g_shell.ClientWidth() : 0;
    return std::max(0, client - 6);
}

TDropDownPanel& TToolbarManager::PanelOf(int slot) {
    std::unique_ptr<TDropDownPanel>& panel = m_panels[size_t(slot)];
    if (!panel) {
        panel = std::make_unique<TDropDownPanel>(nullptr);
        panel->RouteKeys = true;
        panel->CanHide = [this] { return !(Flags & kTbOpeningPopup); };
        panel->OnHide = [](platform::TComponent* sender) {
            auto* p = static_cast<TDropDownPanel*>(sender);
            if (auto* button = reinterpret_cast<TSpeedButton*>(p->Tag))
                button->SetDown(false);
            p->Tag = 0;
            if (g_shell.SetDropDownOpen)
                g_shell.SetDropDownOpen(false);
        };
    }
    return *panel;
}

void TToolbarManager::ClearControls(TToolbarRow& row) {
    // The controls belong to the row's bar; freeing them leaves its list.
    for (TToolbarControl& c : row.Controls)
        FreeControl(c);
    row.Controls.clear();
    delete row.RightEnd;
    row.RightEnd = nullptr;
}

void TToolbarManager::FreeRows(int slot, size_t from) {
    std::vector<TToolbarRow>& rows = m_rows[size_t(slot)];
    while (rows.size() > from) {
        ClearControls(rows.back());
        rows.pop_back();
    }
}

std::string TToolbarManager::HintOf(int32_t id) {
    return CommandManager().GetCommandHint(id, Settings.ShowHotKeys ? kHintWithHotKey : kHintPlain);
}

void TToolbarManager::RebuildToolbars() {
    if (Flags & kTbRebuilding)
        return;
    Flags |= kTbRebuilding;
    // An open panel would keep the button it was opened by, which goes now.
    for (auto& panel : m_panels)
        if (panel && panel->IsShown()) {
            panel->CanHide = nullptr;
            panel->Hide();
            panel->CanHide = [this] { return !(Flags & kTbOpeningPopup); };
        }
    const bool handling = m_handlingClicks;
    m_handlingClicks = false;
    m_shownSlots = 0;
    GetButtonImages();
    m_nextGeneric = m_firstGeneric;
    const bool large = Settings.LargeButtons;
    if (large)
        m_images->LoadImages(Settings);
    const platform::TImageList& normal = large ? m_images->LargeNormal() : m_images->Normal();
    const platform::TImageList& greyed = large ? m_images->LargeGreyed() : m_images->Greyed();
    const int32_t buttonHeight = ScaleByDpi(large ? 44 : 22);
    const int32_t rowHeight = buttonHeight + ScaleByDpi(kRowPadding);
    void* area = g_shell.ToolbarArea ? g_shell.ToolbarArea() : nullptr;
    int32_t top = 0;

    for (int slot = 0; slot < kToolbarSlotCount; ++slot) {
        if (!IsToolbarShown(slot)) {
            FreeRows(slot, 0);
            continue;
        }
        m_shownSlots |= uint8_t(1u << slot);
        std::vector<TToolbarRow>& rows = m_rows[size_t(slot)];
        size_t next = 0;
        size_t used = 0;
        int32_t panelTop = 2;
        for (int rowIndex = 0;; ++rowIndex) {
            if (rows.size() <= size_t(rowIndex)) {
                TToolbarRow row;
                row.Bar = std::make_unique<TToolBar>(nullptr);
                if (rowIndex == 0) {
                    row.Bar->Tag = slot;
                    row.Bar->OnContextMenu = [](int32_t x, int32_t y) {
                        if (g_shell.ShowToolbarMenu)
                            g_shell.ShowToolbarMenu(x, y);
                    };
                    row.Bar->SetParentWidget(area);
                } else {
                    row.Bar->SetParent(&PanelOf(slot));
                }
                row.Bar->SetColor(ButtonFaceColor());
                rows.push_back(std::move(row));
            }
            TToolbarRow& row = rows[size_t(rowIndex)];
            ClearControls(row);
            row.Bar->SetImages(&normal, &greyed);
            row.Bar->ButtonWidth = ButtonSize();
            row.Bar->ButtonHeight = buttonHeight;
            const int32_t width = RowWidth(rowIndex);
            if (rowIndex == 0) {
                row.Bar->SetBounds(0, top, width + 6, rowHeight);
                top += rowHeight;
            } else {
                row.Bar->SetBounds(2, panelTop, width + 2, rowHeight);
                panelTop += rowHeight;
            }
            row.Bar->SetVisible(true);
            used = size_t(rowIndex) + 1;
            if (FillRow(slot, row, rowIndex, next))
                break;
            if (rowIndex > 200)
                break; // a row that takes nothing cannot go on forever
        }
        FreeRows(slot, used);
        if (used > 1) {
            TDropDownPanel& panel = PanelOf(slot);
            const int32_t overflow = int32_t(used) - 1;
            const int32_t width = RowWidth(1) + 6;
            const int32_t height = overflow * rowHeight + 25;
            panel.SetClientSize(width, height);
            // The bevel and the Customize Toolbars button under the rows.
            std::vector<platform::TControl*> old(panel.Controls());
            for (platform::TControl* c : old)
                if (!dynamic_cast<TToolBar*>(c))
                    delete c;
            auto* bevel = new TPanel(&panel);
            bevel->SetParent(&panel);
            bevel->SetBounds(2, height - 22, width - 4, 2);
            auto* customize = new TSpeedButton(&panel);
            customize->SetParent(&panel);
            customize->Tag = slot;
            customize->SetCaption(CommandManager().GetCommandHint(kCustomizeToolbarsCommand));
            customize->SetBounds(2, height - 19, width - 4, 17);
            customize->OnClick = [this](platform::TComponent* sender) {
                CustomizeSlot = static_cast<TSpeedButton*>(sender)->Tag;
                HideDropDownForms();
                CommandManager().ExecuteCommand(kCustomizeToolbarsCommand);
                if (g_shell.FocusActiveControl)
                    g_shell.FocusActiveControl();
            };
        }
    }
    if (g_shell.SetToolbarAreaHeight)
        g_shell.SetToolbarAreaHeight(top);
    m_handlingClicks = handling;
    Flags &= ~kTbRebuilding;
    // New buttons start enabled; a rebuild while a message box waits (the
    // window was resized) must not offer commands that cannot run.
    UpdateButtonStates();
}

bool TToolbarManager::FillRow(int slot, TToolbarRow& row, int rowIndex, size_t& next) {
    ClearControls(row);
    std::vector<int32_t> list = Settings.Slots[size_t(slot)].ActiveCommands();
    if (slot == LastVisibleMainSlot() &&
        ((Flags & kTbBackForwardAdded) || CommandManager().IsCommandEnabled(kBackCommand) ||
         CommandManager().IsCommandEnabled(kForwardCommand))) {
        auto at = list.end();
        if (!list.empty() && list.back() == kSwitchToolbarsId)
            --at;
        std::vector<int32_t> added;
        if (at != list.begin() && *(at - 1) != kToolbarSeparator)
            added.push_back(kToolbarSeparator);
        added.push_back(kBackCommand);
        added.push_back(kForwardCommand);
        list.insert(at, added.begin(), added.end());
        Flags |= kTbBackForwardAdded;
    }
    const int32_t rowWidth = RowWidth(rowIndex);
    int32_t used = 1;
    while (next < list.size()) {
        const int32_t id = list[next];
        const size_t before = row.Controls.size();
        bool fitted;
        if (IsToolbarValueBoxId(id))
            fitted = AddToolbarBox(id, row, rowIndex, used, rowWidth);
        else if (id == kSwitchToolbarsId && rowIndex == 0 && next + 1 == list.size()) {
            // Coming last, Switch Toolbars sits at the row's right end.
            fitted = used + ButtonSize() <= rowWidth;
            if (fitted)
                AddRightEndButton(row, id);
        } else
            fitted = AddButton(slot, row, rowIndex, id, used, rowWidth);
        if (!fitted)
            break;
        ++next;
        if (row.Controls.size() > before)
            used += row.Controls.back().Width;
    }
    const bool all = next >= list.size();
    if (rowIndex == 0 && !all) {
        const int32_t moreRoom = ScaleByDpi(Settings.LargeButtons ? 24 : 12);
        const int32_t switchRoom = ScaleByDpi(Settings.LargeButtons ? 70 : 35);
        while (!row.Controls.empty() && used + moreRoom > rowWidth)
            RemoveLast(row, next, used);
        if (std::find(list.begin() + std::ptrdiff_t(next), list.end(), kSwitchToolbarsId) != list.end()) {
            while (!row.Controls.empty() && used + moreRoom + switchRoom > rowWidth)
                RemoveLast(row, next, used);
            AddRightEndButton(row, kSwitchToolbarsId);
        }
        AddRightEndButton(row, kMoreButtonsId);
    }
    PlaceRightEnd(row, rowWidth);
    return all;
}

void TToolbarManager::RemoveLast(TToolbarRow& row, size_t& next, int32_t& used) {
    TToolbarControl c = row.Controls.back();
    row.Controls.pop_back();
    used -= c.Width;
    --next;
    if (c.Generic) {
        m_nextGeneric = m_nextGeneric == m_firstGeneric ? m_firstGeneric + kGenericPictureCount - 1 : m_nextGeneric - 1;
    }
    FreeControl(c);
}

bool TToolbarManager::AddButton(int slot, TToolbarRow& row, int rowIndex, int32_t id, int32_t usedWidth,
                                int32_t rowWidth) {
    (void)slot;
    const bool separator = id == kToolbarSeparator;
    int32_t image = GetButtonImages().ButtonImageIndex(id);
    bool generic = false;
    if (image < 0 && !separator && id != kMoreButtonsId && !CommandManager().GetCommandHint(id, kHintUnknownEmpty).empty()) {
        image = m_nextGeneric;
        generic = true;
    }
    const bool arrow = !separator && HasDropDown(id);
    const int32_t width = separator ? ScaleByDpi(kSeparatorWidth) : arrow ? ButtonSize() * 3 / 2 : ButtonSize();
    const bool alwaysFits = separator || id == kMoreButtonsId || (rowIndex > 0 && id == kSwitchToolbarsId);
    if (!alwaysFits && usedWidth + width > rowWidth)
        return false;
    if (generic && m_nextGeneric >= 0)
        m_nextGeneric = m_nextGeneric + 1 >= m_firstGeneric + kGenericPictureCount ? m_firstGeneric : m_nextGeneric + 1;
    if (rowIndex > 0 && (separator || id == kSwitchToolbarsId))
        return true;
    if (id == kMoreButtonsId) {
        AddRightEndButton(row, id);
        return true;
    }
    auto* button = new TToolButton(row.Bar.get(), *row.Bar, separator ? TToolButtonStyle::Separator : TToolButtonStyle::Button);
    button->Tag = id;
    const int32_t height = row.Bar->ButtonHeight;
    button->SetBounds(usedWidth, (row.Bar->Height() - height) / 2, width, height);
    if (!separator) {
        button->ImageIndex = image < 0 ? 0 : image;
        button->SetArrow(arrow);
        button->SetHint(HintOf(id));
        button->OnClick = [this](platform::TComponent* sender) { ButtonClick(sender); };
        button->OnDropDown = [this](platform::TComponent* sender) { OpenDropDown(*static_cast<TToolButton*>(sender)); };
        button->OnAfterPaint = [this](TToolButton& b, platform::TDeviceContext& dc, const platform::TRect& r) {
            PaintButton(b, dc, r);
        };
    }
    button->SetVisible(true);
    row.Controls.push_back({id, button, button, nullptr, nullptr, width, generic});
    return true;
}

void TToolbarManager::AddRightEndButton(TToolbarRow& row, int32_t id) {
    if (!row.RightEnd) {
        row.RightEnd = new TPanel(row.Bar.get());
        row.RightEnd->SetParent(row.Bar.get());
        row.RightEnd->Color = ButtonFaceColor();
    }
    auto* button = new TSpeedButton(row.RightEnd);
    button->SetParent(row.RightEnd);
    button->Tag = id;
    if (id == kMoreButtonsId) {
        const TResourceBlock block = LoadResourceData("MORECMDS", "BITMAP");
        button->SetGlyph(platform::DecodePngImage(block.Data, block.Size));
        button->SetHint(HintOf(id));
        button->OnClick = [this](platform::TComponent* sender) { ShowMoreButtons(*static_cast<TSpeedButton*>(sender)); };
    } else {
        if (const platform::TImage* picture =
                (Settings.LargeButtons ? m_images->LargeNormal() : m_images->Normal()).Image(m_images->ButtonImageIndex(id)))
            button->SetGlyph(*picture);
        button->SetHint(HintOf(id));
        button->OnClick = [this](platform::TComponent* sender) { ButtonClick(sender); };
    }
    const int32_t width = id == kMoreButtonsId ? ScaleByDpi(Settings.LargeButtons ? 24 : 12) : ButtonSize();
    button->SetWidth(width);
    row.Controls.push_back({id, button, nullptr, button, nullptr, 0, false});
}

void TToolbarManager::PlaceRightEnd(TToolbarRow& row, int32_t rowWidth) {
    if (!row.RightEnd)
        return;
    // Switch Toolbars left of More buttons, the pair flush with the row's end.
    int32_t width = 0;
    for (const TToolbarControl& c : row.Controls)
        if (c.Speed)
            width += c.Speed->Width();
    const int32_t height = row.Bar->ButtonHeight;
    row.RightEnd->SetBounds(rowWidth + 6 - width - 2, (row.Bar->Height() - height) / 2, width, height);
    int32_t x = 0;
    for (const TToolbarControl& c : row.Controls)
        if (c.Speed) {
            c.Speed->SetBounds(x, 0, c.Speed->Width(), height);
            x += c.Speed->Width();
        }
    row.RightEnd->SetVisible(true);
}

const TToolbarControl* TToolbarManager::FindControl(int slot, int32_t id, int* rowIndex) const {
    const std::vector<TToolbarRow>& rows = m_rows[size_t(slot)];
    for (size_t r = 0; r < rows.size(); ++r)
        for (const TToolbarControl& c : rows[r].Controls)
            if (c.Id == id) {
                if (rowIndex)
                    *rowIndex = int(r);
                return &c;
            }
    return nullptr;
}

// --- States -------------------------------------------------------------------

void TToolbarManager::UpdateButtonStates() {
    const bool handling = m_handlingClicks;
    m_handlingClicks = false;
    TCommandManager& commands = CommandManager();
    const bool customizing = Flags & kTbCustomizing;
    const bool captured = g_shell.MouseCaptured && g_shell.MouseCaptured();
    bool refreshLater = false;
    for (int slot = 0; slot < kToolbarSlotCount; ++slot) {
        if (!(m_shownSlots & (1u << slot)))
            continue;
        for (TToolbarRow& row : m_rows[size_t(slot)])
            for (TToolbarControl& c : row.Controls) {
                if (c.Id <= 0 || c.Id == kSwitchToolbarsId || c.Id == kToolbarSeparator || c.Id == kMoreButtonsId)
                    continue;
                if (IsCommandButtonId(c.Id)) {
                    const TCheckState state = commands.GetCommandState(c.Id);
                    if (c.Button) {
                        c.Button->SetDown(state == kChecked && !customizing);
                        c.Button->SetMixed(state == kMixed && !customizing);
                    } else if (c.Speed) {
                        c.Speed->SetDown(state == kChecked && !customizing);
                    }
                } else if (IsBoxTag(c.Id) && c.Box) {
                    RefreshBox(*c.Box);
                }
                const bool enabled = customizing || commands.IsCommandEnabled(c.Id);
                if (enabled != c.Control->Enabled()) {
                    if (c.Box && captured) {
                        refreshLater = true;
                        continue;
                    }
                    c.Control->SetEnabled(enabled);
                    if (c.Box)
                        c.Control->Parent()->SetEnabled(enabled);
                }
                if ((c.Id == 3840 || c.Id == 3860) && c.Button && g_shell.MainMenuCaption) {
                    // The main menu's item names the operation that would be undone.
                    std::string caption;
                    const std::string marked = g_shell.MainMenuCaption(c.Id);
                    for (size_t i = 0; i < marked.size(); ++i) {
                        if (marked[i] == '&') {
                            if (i + 1 < marked.size() && marked[i + 1] == '&')
                                caption += marked[++i];
                            continue;
                        }
                        caption += marked[i];
                    }
                    if (!caption.empty() && caption != c.Button->Hint())
                        c.Button->SetHint(caption);
                }
            }
    }
    if (refreshLater && CommandShellServices().InvalidateUI)
        CommandShellServices().InvalidateUI();
    if (g_shell.ClearStyleBoxRefresh)
        g_shell.ClearStyleBoxRefresh();
    m_handlingClicks = handling;
}

void TToolbarManager::InvalidateToolbars() {
    for (int slot = 0; slot < kToolbarSlotCount; ++slot)
        if (m_shownSlots & (1u << slot))
            for (TToolbarRow& row : m_rows[size_t(slot)])
                row.Bar->Repaint();
}

void TToolbarManager::SwitchToolbars() {
    AlternativeSet = !AlternativeSet;
    CtrlState = 0;
    PlayEvent(kSoundSwitchToolbars);
    RebuildToolbars();
    if (CommandShellServices().UpdateUI)
        CommandShellServices().UpdateUI();
}

void TToolbarManager::HideDropDownForms() {
    if (Flags & kTbOpeningPopup)
        return;
    for (auto& panel : m_panels)
        if (panel && panel->IsShown())
            panel->Hide();
}

// --- Clicks and painting -----------------------------------------------------

void TToolbarManager::ButtonClick(platform::TComponent* sender) {
    if (!m_handlingClicks)
        return;
    int32_t id = 0;
    if (auto* button = dynamic_cast<TToolButton*>(sender)) {
        id = button->Tag;
        static constexpr int32_t kShownDownAtOnce[] = {9080, 9082, 9081, 9083, 9180, 9200, 9220};
        if (!button->Down() && std::find(std::begin(kShownDownAtOnce), std::end(kShownDownAtOnce), id) !=
                                   std::end(kShownDownAtOnce)) {
            m_handlingClicks = false;
            button->SetDown(true);
            m_handlingClicks = true;
        }
    } else if (auto* speed = dynamic_cast<TSpeedButton*>(sender)) {
        id = speed->Tag;
    }
    if (g_shell.FocusActiveControl)
        g_shell.FocusActiveControl();
    if (id > 0)
        CommandManager().ExecuteCommand(id);
}

void TToolbarManager::ShowMoreButtons(TSpeedButton& button) {
    int slot = -1;
    for (int s = 0; s < kToolbarSlotCount && slot < 0; ++s)
        if (!m_rows[size_t(s)].empty())
            for (const TToolbarControl& c : m_rows[size_t(s)].front().Controls)
                if (c.Speed == &button)
                    slot = s;
    if (slot < 0 || !m_panels[size_t(slot)])
        return;
    TDropDownPanel& panel = *m_panels[size_t(slot)];
    button.SetDown(true);
    const platform::TScreenRect r = button.ScreenRect();
    panel.Tag = reinterpret_cast<intptr_t>(&button);
    Flags |= kTbOpeningPopup;
    if (g_shell.SetDropDownOpen)
        g_shell.SetDropDownOpen(true);
    panel.PopupAt(r.Right - panel.Width(), r.Bottom + 2);
}

void TToolbarManager::PaintButton(TToolButton& button, platform::TDeviceContext& dc, const platform::TRect& rect) {
    platform::TRect r = rect;
    if (button.HasArrow())
        r.Right = r.Left + r.Width() * 2 / 3;
    if (button.Down() || button.Pressed()) {
        r.Left += 1;
        r.Right += 1;
    }
    DrawColorBar(dc, r, button.Tag);
    TTypingServices& typing = TypingServices();
    if (!typing.MouseToolMode || typing.MouseToolMode() != kMouseToolFormatBrush || !ShowsFormat(button.Tag))
        return;
    constexpr platform::TColorRef kAqua = 0xFFFF00, kRed = 0x0000FF, kBlue = 0xFF0000;
    const TCharFormat brush = typing.FormatBrush ? typing.FormatBrush() : TCharFormat();
    platform::TColorRef color;
    switch (button.Tag) {
    case 702: color = kAqua; break;
    case 704: color = brush[kCharHighlight] == kUndefinedAttr ? kAqua : kRed; break;
    case 705: color = brush[kCharColor] == kUndefinedAttr ? kAqua : kRed; break;
    case 12160:
        color = brush[kCharUnderline] == kUndefinedAttr ? kAqua : brush[kCharUnderline] == 0 ? kBlue : kRed;
        break;
    default:
        if (button.Tag == 9000 || button.Tag == 12000 || button.Mixed())
            color = kAqua;
        else
            color = button.Down() ? kRed : kBlue;
    }
    for (int inset = 0; inset < 2; ++inset) {
        const platform::TRect f{rect.Left + inset, rect.Top + inset, rect.Right - inset, rect.Bottom - inset};
        dc.FillRect({f.Left, f.Top, f.Right, f.Top + 1}, color);
        dc.FillRect({f.Left, f.Bottom - 1, f.Right, f.Bottom}, color);
        dc.FillRect({f.Left, f.Top, f.Left + 1, f.Bottom}, color);
        dc.FillRect({f.Right - 1, f.Top, f.Right, f.Bottom}, color);
    }
}

bool TToolbarManager::OpenToolbarControl(int32_t id) {
    for (int pass = 0; pass < 2; ++pass) {
        for (int slot = kToolbarSlotCount - 1; slot >= 0; --slot) {
            if (!IsToolbarShown(slot))
                continue;
            const TSingleToolbarSettings& s = Settings.Slots[size_t(slot)];
            const std::vector<int32_t>& list =
                pass == 0 ? s.ActiveCommands() : (AlternativeSet ? s.Commands : s.AlternativeCommands);
            if (std::find(list.begin(), list.end(), id) == list.end())
                continue;
            if (pass == 1)
                SwitchToolbars();
            int rowIndex = 0;
            const TToolbarControl* c = FindControl(slot, id, &rowIndex);
            if (c && (c->Box || (c->Button && c->Button->HasArrow()))) {
                if (rowIndex > 0 && !m_rows[size_t(slot)].empty())
                    for (const TToolbarControl& more : m_rows[size_t(slot)].front().Controls)
                        if (more.Id == kMoreButtonsId && more.Speed)
                            ShowMoreButtons(*more.Speed);
                if (c->Box) {
                    c->Box->SetFocus();
                    c->Box->DoDropDown();
                } else {
                    OpenDropDown(*c->Button);
                }
                return true;
            }
            break;
        }
    }
    return false;
}

// --- Double Ctrl ------------------------------------------------------------------

void TToolbarManager::KeyDown(const platform::TKeyMessage& message) {
    if (g_shell.ToolbarsHiddenByFullScreen && g_shell.ToolbarsHiddenByFullScreen())
        return;
    if (TDoc* doc = CommandManager().ActiveDoc(); doc && doc->IsMouseTracking())
        return;
    if (Settings.DblCtrl && message.Key == platform::kVkControlKey && message.Shift == platform::kShiftByteCtrl) {
        if (CtrlState == 0)
            CtrlState = 1;
        else if (CtrlState == 2)
            CtrlState = 3;
        return;
    }
    CtrlState = 0;
}

void TToolbarManager::KeyUp(const platform::TKeyMessage& message) {
    if (message.Key == platform::kVkControlKey && message.Shift == 0) {
        if (CtrlState == 1) {
            CtrlState = 2;
            CtrlTime = TickCount();
            return;
        }
        if (CtrlState == 3) {
            const uint64_t now = TickCount();
            if (now - CtrlTime > uint64_t(platform::DoubleClickTime())) {
                CtrlTime = now;
                CtrlState = 2;
            } else {
                CtrlState = 0;
                CommandManager().ExecuteCommand(kSwitchToolbarsId);
            }
            return;
        }
    }
    CtrlState = 0;
}

void InstallToolbarListServices() {
    // The row of a list that sits on a toolbar; -1 for any other list.
    static const auto rowOf = [](const platform::TControl& list) {
        TToolbarManager& m = ToolbarManager();
        for (int slot = 0; slot < kToolbarSlotCount; ++slot)
            for (size_t r = 0; r < m.Rows(slot).size(); ++r)
                for (const TToolbarControl& c : m.Rows(slot)[r].Controls)
                    if (c.Control == &list)
                        return int(r);
        return -1;
    };
    TToolbarListServices& lists = ToolbarListServices();
    lists.IsOnToolbar = [](const platform::TControl& list) { return rowOf(list) >= 0; };
    lists.IsOnPopupToolbar = [](const platform::TControl& list) { return rowOf(list) > 0; };
    lists.KeepPopupToolbarOpen = [] { ToolbarManager().Flags |= kTbOpeningPopup; };
    lists.ListPreviewsOn = [] { return ToolbarManager().Settings.ComboBoxHints; };
}
