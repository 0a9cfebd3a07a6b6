#pragma once

#include "commands/ToolbarImages.h"
#include "commands/ToolbarSettings.h"
#include "foundation/drawing/Colors.h"
#include "platform/Keys.h"

#include <array>
#include <functional>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TAdvComboBox;
class TComboBoxHint;
class TDoc;
class TMenu;
class TMenuItem;
class TMenuView;
namespace platform {
class TComponent;
class TControl;
class TDeviceContext;
class TDropDownPanel;
class TPanel;
class TSpeedButton;
class TToolBar;
class TToolButton;
struct TRect;
} // namespace platform

// The toolbars' "More buttons" button.
constexpr int32_t kMoreButtonsId = 2000000000;
constexpr int32_t kSwitchToolbarsId = 6263;

// Flags of the toolbar manager.
enum TToolbarFlag : uint32_t {
    kTbCustomizing = 1u << 0,      // the Customize Toolbars dialog is open
    kTbNoNewMarks = 1u << 1,       // the command-list drawer marks no new commands
    kTbOpeningPopup = 1u << 2,     // a toolbar pop-up is opening: panels stay
    kTbBackForwardAdded = 1u << 3, // Back and Forward stay on the last main toolbar
    kTbRebuilding = 1u << 4,
};

// Which menu a drop-down button opens.
enum class TDropDownMenu : uint8_t { General, FormatPalette, Columns, Language, Underline };

// One placed control of a row: a button, a speed button at the right end,
// or a value box in its panel.
struct TToolbarControl {
    int32_t Id = 0;
    platform::TControl* Control = nullptr;
    platform::TToolButton* Button = nullptr;
    platform::TSpeedButton* Speed = nullptr;
    TAdvComboBox* Box = nullptr;
    int32_t Width = 0;   // what the row's used width counted for it
    bool Generic = false; // shows the generic picture dealt last
};

// One row of a toolbar slot: row 0 under the menu bar, the others in the
// slot's drop-down panel.
struct TToolbarRow {
    std::unique_ptr<platform::TToolBar> Bar;
    std::vector<TToolbarControl> Controls;
    // The panel at the right end that holds Switch Toolbars and More buttons.
    platform::TPanel* RightEnd = nullptr;
};

// The toolbars of the main window, made from the layout of the settings and
// kept in step with the commands.
class TToolbarManager {
public:
    // Loads the layout from the settings (the built-in one when none was
    // saved or settings are not to be loaded).
    TToolbarManager();
    ~TToolbarManager();
    TToolbarManager(const TToolbarManager&) = delete;
    TToolbarManager& operator=(const TToolbarManager&) = delete;

    // Made on first use with the pictures of the current button size.
    TToolbarButtonImages& GetButtonImages();
    void CreateDropDownMenus();
    // The rows, panels and menus go with the main window they sit on.
    void FreeToolbars();
    // The main window's interface update: a rebuild when the slots to show
    // changed or Back or Forward just became enabled, then the states.
    void UpdateToolbars();

    void RebuildToolbars();
    void UpdateButtonStates();
    bool IsToolbarShown(int slot) const;
    int32_t GetDockedToolbarsHeight() const;
    void InvalidateToolbars();
    void SwitchToolbars();
    bool OpenToolbarControl(int32_t id);

    // Every key-down and key-up, for switching toolbars by pressing Ctrl twice.
    void KeyDown(const platform::TKeyMessage& message);
    void KeyUp(const platform::TKeyMessage& message);
    // Hides every drop-down panel unless a toolbar pop-up is opening.
    void HideDropDownForms();
    // The names the command manager and the hot keys know these by.
    void CloseDropDownPanels() { HideDropDownForms(); }
    void RepaintToolbars() { InvalidateToolbars(); }

    bool HasDropDown(int32_t id) const;
    // The commands that work on the Format Brush in its mode.
    bool ShowsFormat(int32_t id) const;
    void ButtonClick(platform::TComponent* sender);
    void ShowMoreButtons(platform::TSpeedButton& button);
    void PaintButton(platform::TToolButton& button, platform::TDeviceContext& dc, const platform::TRect& rect);

    // --- Value boxes ---
    bool AddToolbarBox(int32_t id, TToolbarRow& row, int rowIndex, int32_t usedWidth, int32_t rowWidth);
    void BoxChange(TAdvComboBox& box);
    // Enter runs the change, Esc returns the focus; both are swallowed (key 0).
    void BoxKeyPress(TAdvComboBox& box, uint16_t& key);
    void RefreshBox(TAdvComboBox& box);
    void PaintBoxPreview(TComboBoxHint& hint, platform::TDeviceContext& dc, int itemIndex);

    // --- Drop-down menus ---
    // Fills the menu for the button that opens it; true when it has items.
    void DropDownMenuPopup(TDropDownMenu which, int32_t droppedId);
    void OpenDropDown(platform::TToolButton& button);
    // The pop-up of a command that is only a drop-down (12150, 15670, 15810):
    // below its button on a shown toolbar, else at the mouse pointer.
    void OpenCommandDropDown(int32_t id);
    TMenu& Menu(TDropDownMenu which);
    TMenuView& MenuView(TDropDownMenu which);
    // A colour chosen for the dropped button (704, 705, 12150).
    void ColorPicked(int32_t color);

    // --- Read by others and by tests ---
    const std::vector<TToolbarRow>& Rows(int slot) const { return m_rows[size_t(slot)]; }
    platform::TDropDownPanel* Panel(int slot) const { return m_panels[size_t(slot)].get(); }
    // The control of an id in a slot's rows, with its row; null when none.
    const TToolbarControl* FindControl(int slot, int32_t id, int* rowIndex = nullptr) const;
    uint8_t ShownSlots() const { return m_shownSlots; }
    int32_t ButtonSize() const;
    int32_t DroppedId = 0;
    // The slot the Customize Toolbars dialog opens with.
    int32_t CustomizeSlot = 0;
    uint32_t Flags = 0;
    int CtrlState = 0;
    uint64_t CtrlTime = 0;

    // The live layout.
    TToolbarSettings Settings{this};
    // The alternative sets are shown instead of the main ones.
    bool AlternativeSet = false;

private:
    void FreeRows(int slot, size_t from);
    int32_t RowWidth(int rowIndex) const;
    platform::TDropDownPanel& PanelOf(int slot);
    bool FillRow(int slot, TToolbarRow& row, int rowIndex, size_t& next);
    bool AddButton(int slot, TToolbarRow& row, int rowIndex, int32_t id, int32_t usedWidth, int32_t rowWidth);
    void AddRightEndButton(TToolbarRow& row, int32_t id);
    void RemoveLast(TToolbarRow& row, size_t& next, int32_t& used);
    // The drop-down of the id with its top-left at the screen point; the
    // button, when there is one, runs its command without a colour palette.
    void OpenDropDownAt(int32_t id, int32_t left, int32_t top, platform::TToolButton* button);
    void PlaceRightEnd(TToolbarRow& row, int32_t rowWidth);
    std::string HintOf(int32_t id);
    int LastVisibleMainSlot() const;
    void ClearControls(TToolbarRow& row);

    std::unique_ptr<TToolbarButtonImages> m_images;
    int32_t m_firstGeneric = -1;
    int32_t m_nextGeneric = -1;
    bool m_handlingClicks = true;
    uint8_t m_shownSlots = 0;
    std::array<std::vector<TToolbarRow>, kToolbarSlotCount> m_rows;
    std::array<std::unique_ptr<platform::TDropDownPanel>, kToolbarSlotCount> m_panels;
    std::array<std::unique_ptr<TMenu>, 5> m_menus;
    std::array<std::unique_ptr<TMenuView>, 5> m_menuViews;
    // What choosing a generated item of a drop-down menu does; items not
    // listed run their tag as a command.
    std::vector<std::pair<const TMenuItem*, std::function<void()>>> m_menuActions;
};

TToolbarManager& ToolbarManager();
// What the toolbar lists ask of the manager: where a box sits and whether
// previews are on.
void InstallToolbarListServices();

// The drop-down ids: buttons that get an arrow when DropDownMenus is on.
const std::vector<int32_t>& ToolbarDropDownIds();
// The underline kinds the underline box and menu offer, in their order, by
// the codes of the MS Word binary format.
struct TUnderlineKind {
    int32_t Code;
    const char* Name;
};
const std::vector<TUnderlineKind>& ToolbarUnderlineKinds();
// Where a tall drop-down menu of that many items breaks into columns, given
// the room beside its button: equal columns, each as long as fits.
std::vector<int32_t> MenuColumnStarts(int32_t count, int32_t itemHeight, int32_t space);
// What the style box's preview writes for a style: its name, with its hot
// key when it has one; empty for no such style.
std::u16string StylePreviewText(const TDoc& doc, int32_t style);
// That text laid out in a document of its own with the style's character and
// paragraph formats (its list's bullet or number too), cut to the first
// line's ink and text height on the background; empty when nothing shows.
platform::TImage StylePreviewSample(const TDoc& doc, int32_t style, TColor background);

// The 40 ids whose buttons and boxes work on the Format Brush in its mode.
const std::vector<int32_t>& FormatBrushIds();
