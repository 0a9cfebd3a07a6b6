#pragma once

#include "platform/Image.h"
#include "platform/Menus.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The program's menus: item trees built from the binary menu description,
// each item carrying a command id in its Tag, drawn by the program itself.
//
// Binary menu description, read from the start one level at a time: a
// first byte L of 0 to 253 is an item of L caption bytes (ANSI code page,
// "&" access key, "-" separator) followed by its command id as a 32-bit
// little-endian signed number; 254 starts the submenu of the item added last
// on the current level; 255 ends the current level. The top level ends with
// the data.

// Command ids with a meaning in menus.
constexpr int32_t kDocProjectCommand = 1310;
constexpr int32_t kToolbarsCommand = 6030;
constexpr int32_t kEmptyPlaceholderCommand = 1000002000;

class TMenu;
class TMenuItem;

// Button images of 16 x 16 pixels by index.
class TMenuImageList {
public:
    virtual ~TMenuImageList() = default;
    // Null when the list holds no image at that index.
    virtual const platform::TImage* Image(int32_t index) const = 0;
};

using TMeasureItemEvent = std::function<void(TMenuItem& item, platform::TMenuSurface& surface,
                                             int32_t& width, int32_t& height)>;
using TDrawItemEvent = std::function<void(TMenuItem& item, platform::TMenuSurface& surface,
                                          const platform::TRect& rect, uint32_t state)>;

class TMenuItem {
public:
    TMenuItem() = default;
    TMenuItem(std::string caption, int32_t tag) : Caption(std::move(caption)), Tag(tag) {}
    TMenuItem(const TMenuItem&) = delete;
    TMenuItem& operator=(const TMenuItem&) = delete;

    std::string Caption;        // in the user's ANSI code page
    std::u16string WideCaption; // shown instead of Caption when not empty
    int32_t Tag = 0;            // command id
    bool Checked = false;
    bool Enabled = true;
    bool Visible = true; // a hidden item stays in the tree but is not shown
    bool Default = false;
    bool BreakColumn = false; // starts a new column of its menu
    TMeasureItemEvent OnMeasureItem;
    TDrawItemEvent OnDrawItem; // the item's own drawing
    std::function<void(TMenuItem& item)> OnClick;

    int Count() const { return int(m_items.size()); }
    TMenuItem& Item(int index) const { return *m_items.at(size_t(index)); }
    TMenuItem* Parent() const { return m_parent; }
    // The menu of the tree the item is in; null while it is in none.
    TMenu* Menu() const;
    TMenuItem& Add(std::unique_ptr<TMenuItem> item);
    // At the index (the end when it is past the last item).
    TMenuItem& Insert(int index, std::unique_ptr<TMenuItem> item);
    // The item's index among its parent's items; -1 without a parent.
    int IndexInParent() const;
    std::unique_ptr<TMenuItem> Extract(int index);
    void Delete(int index) { Extract(index); }
    void Clear() { m_items.clear(); }

    // The text that is shown: the 16-bit caption, else Caption.
    std::u16string ShownText() const;
    bool IsSeparator() const { return ShownText() == u"-"; }

private:
    friend class TMenu;
    std::vector<std::unique_ptr<TMenuItem>> m_items;
    TMenuItem* m_parent = nullptr;
    TMenu* m_menu = nullptr; // set on the root only
};

class TMenu {
public:
    enum class TKind { Main, Popup };
    explicit TMenu(TKind kind = TKind::Popup) : m_kind(kind) { m_items.m_menu = this; }
    TMenu(const TMenu&) = delete;
    TMenu& operator=(const TMenu&) = delete;

    TKind Kind() const { return m_kind; }
    TMenuItem& Items() { return m_items; }
    const TMenuItem& Items() const { return m_items; }

    bool OwnerDraw = false;
    std::shared_ptr<const TMenuImageList> Images;         // normal button images
    std::shared_ptr<const TMenuImageList> DisabledImages; // greyed button images

private:
    TKind m_kind;
    TMenuItem m_items;
};

// What the menus need of the command manager and the toolbar manager. They
// install their own functions when they start; until then menus have no
// images and are never being customised.
struct TMenuServices {
    // Stores the owner-draw flag and gives the menu the toolbar images (or
    // takes them away).
    std::function<void(TMenu& menu, bool on)> SetMenuImages = [](TMenu& menu, bool on) {
        menu.OwnerDraw = on;
        if (!on) {
            menu.Images = nullptr;
            menu.DisabledImages = nullptr;
        }
    };
    // The index of a command's toolbar image; -1 (and 0) for none.
    std::function<int32_t(int32_t command)> ButtonImageIndex = [](int32_t) { return -1; };
    // A command's hint, without hot key and category.
    std::function<std::string(int32_t command)> CommandHint = [](int32_t) { return std::string(); };
    // True while the menu customisation dialog is open.
    std::function<bool()> CustomizingMenus = [] { return false; };
};

TMenuServices& MenuServices();

// Builds the description's items under the menu's root item, after the
// items already there. True when items that the description placed under a
// submenu filled at run time were dropped. A description that is cut short
// or starts a level with 254 throws EFormatError, with the menu unchanged.
bool BuildMenuFromData(TMenu& menu, const uint8_t* data, size_t size);

// The description of the menu's items, which BuildMenuFromData reads back.
// The submenus filled at run time are written without their items; a
// caption is cut to 253 bytes.
std::vector<uint8_t> MenuToData(const TMenu& menu);

// Sets the images for the flag, then builds the menu resource of type "_MENU"
// with that name (nothing when there is none).
bool LoadMenuFromResource(TMenu& menu, const std::string& name, bool ownerDraw);

// Moves the items of the named menu resource into the item, in their order.
void LoadSubmenuFromResource(TMenuItem& item, const std::string& name);

// Searches the whole tree: at each level from the last item to the first,
// an item's submenu before the item itself. Null when none has the id.
TMenuItem* FindMenuItemByTag(TMenu& menu, int32_t command);

// --- Drawing ---------------------------------------------------------------

// The size of an item for the menu it is in.
void MeasureItem(TMenuItem& item, platform::TMenuSurface& surface, int32_t& width, bool topLevel,
                 int32_t& height);

// Draws the item into the rectangle.
void AdvancedDrawItem(TMenuItem& item, platform::TMenuSurface& surface, const platform::TRect& rect,
                      uint32_t state, bool topLevel);

// The toolkit's menu of a menu tree, drawn by AdvancedDrawItem when the menu
// is owner-drawn. Build again after the tree changed.
class TMenuView final : private platform::TMenuPainter {
public:
    explicit TMenuView(TMenu& menu, void* parent = nullptr);
    ~TMenuView() override;

    void Build();
    platform::TNativeMenu& Native() { return *m_native; }
    // The item of a number that the native menu reports; null when none.
    TMenuItem* ItemOf(int32_t id) const;
    int32_t IdOf(const TMenuItem& item) const;
    std::function<void(TMenuItem& item)> OnClick;

private:
    void Measure(int32_t id, platform::TMenuSurface& surface, bool topLevel, int32_t& width,
                 int32_t& height) override;
    void Paint(int32_t id, platform::TMenuSurface& surface, const platform::TRect& rect, uint32_t state,
               bool topLevel) override;

    TMenu& m_menu;
    std::vector<TMenuItem*> m_items; // by number - 1
    std::unique_ptr<platform::TNativeMenu> m_native;
};
