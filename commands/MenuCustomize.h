#pragma once

// The user's own main menu: the Menus dialog that rearranges a copy of it,
// the menu data it is stored as, and the New Commands dialog.

#include "foundation/ui/Menus.h"
#include "platform/DeviceContext.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class TMemory;

// The command list's entry that stands for a separator.
constexpr int32_t kSeparatorEntry = 0x7FFFFFFF;
// A submenu holds at most this many items; submenus are made at most this
// many levels below the menu bar.
constexpr int kMaxSubmenuItems = 64;
constexpr int kMaxSubmenuDepth = 5;

// The menu's items as menu data: each caption up to its TAB (hot-key texts
// are never stored), the run-time lists and the "(Empty)" placeholder as
// "?", the children of a run-time list left out.
void WriteMenuData(const TMenu& menu, TMemory& out);

// The upper-cased access key of a caption: the character after the first "&"
// that is not doubled; 0 for none.
char CaptionAccelerator(const std::string& caption);
// Gives the item an access key that no other item of its submenu has, when
// its own clashes.
void FixAccelerator(TMenuItem& item);

// True while the Menus dialog is open: menus are loaded for editing then.
bool CustomizingMenus();
void SetCustomizingMenus(bool on);

// The Menus dialog's copy of the main menu and every edit of it, apart
// from its picture.
class TMenuEditor {
public:
    TMenuEditor();

    TMenu& Menu() { return *m_menu; }
    TMenuItem* Selected() const { return m_selected; }
    bool Modified = false;
    const std::vector<TMenuItem*>& Duplicates() const { return m_duplicates; }

    // The copy from the user's menu data, else the built-in "MAIN".
    void Load();
    // How many levels below the menu bar: 0 for the bar's own items.
    static int Depth(const TMenuItem& item);
    static bool OnBar(const TMenuItem& item) { return Depth(item) == 0; }

    // A bar item stands for its first child.
    void Select(TMenuItem* item);
    struct TButtons {
        bool Add = false, Delete = false, Up = false, Down = false, Rename = false, NewSubmenu = false;
    };
    TButtons Buttons() const;

    // "<<": the command (or kSeparatorEntry) after the selected item.
    TMenuItem* AddCommand(int32_t id);
    // ">>"
    void DeleteSelected();
    // Up (-1) and down (+1).
    void MoveSelected(int delta);
    // The caption's part before its TAB becomes the text; an empty text is
    // refused with its message (false).
    bool RenameSelected(const std::string& text);
    bool NewSubmenu(const std::string& caption);
    // "&Restore Default" after the user agreed: the built-in menu, the stored
    // one discarded at once.
    void RestoreDefault();
    // "Display command &hot keys in menus": edits not saved are dropped.
    void ToggleHotKeys();

    // Dragging: whether the item under the pointer takes the drop (below:
    // the pointer is in its lower half), with the submenu and index it would
    // go to. `dragged` is null for a command from the list.
    bool DropTarget(TMenuItem* target, bool below, const TMenuItem* dragged, TMenuItem*& parent, int& index) const;
    void DropItem(TMenuItem& dragged, TMenuItem& parent, int index);
    TMenuItem* DropCommand(int32_t id, TMenuItem& parent, int index);

    // Page Up/Home, Page Down/End, Left, Right, Up, Down.
    void NavigateKey(uint16_t key);

    // Marks the selected submenu's duplicate commands; the message when any.
    std::string CheckDuplicates();

    // The stored data of the edited menu.
    std::vector<uint8_t> Result() const;

    // The items' rectangles: the bar in one row from x = 5, each submenu a
    // column beside or under its parent, all of one width.
    using TMeasure = std::function<void(TMenuItem& item, bool topLevel, int32_t& width, int32_t& height)>;
    void LayOut(const TMeasure& measure);
    const std::map<const TMenuItem*, platform::TRect>& Rects() const { return m_rects; }
    platform::TRect RectOf(const TMenuItem& item) const;
    platform::TPoint Extent() const { return m_extent; }
    // The shown item under a point of the picture, or null.
    TMenuItem* ItemAt(int32_t x, int32_t y) const;
    // The submenus the picture shows: the selected item's own (when it has
    // children) and every one from its parent up to the bar.
    std::vector<TMenuItem*> ShownSubmenus() const;

private:
    std::unique_ptr<TMenuItem> NewItem(int32_t id) const;
    void Inserted(TMenuItem& item);

    std::unique_ptr<TMenu> m_menu;
    TMenuItem* m_selected = nullptr;
    std::vector<TMenuItem*> m_duplicates;
    std::map<const TMenuItem*, platform::TRect> m_rects;
    platform::TPoint m_extent;
};

// A submenu without items gets the disabled "(Empty)" item; one with two or
// more items loses it.
void AdjustPlaceholders(TMenuItem& submenu);

// Command 635.
void ShowMenusDialog();

// The New Commands dialog's rows in the list's order (newest first): each
// command's hint with its category, and its id.
std::vector<std::pair<std::string, int32_t>> NewCommandRows(const std::vector<int32_t>& ids);
