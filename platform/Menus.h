#pragma once

#include "platform/DeviceContext.h"
#include "platform/Image.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Menus of the toolkit, built from the program's own item tree. Items may be
// drawn by the program: then the menu asks its painter for each item's size
// and has it paint the item on a surface of the item's size.
namespace platform {

// One item of a native menu. Text holds the access-key "&" and, after a
// tab, the shortcut text.
struct TNativeMenuEntry {
    std::u16string Text;
    bool Separator = false;
    bool Enabled = true;
    bool Checked = false;
    bool Default = false;
    int32_t Id = 0; // the owner's number of the item, reported on a click
    std::vector<TNativeMenuEntry> Children;
    bool HasSubmenu = false; // also when it has no children yet
    // The item starts a new column of the pop-up (galleries, palettes).
    bool BreakColumn = false;
};

// Owner-draw states of an item.
constexpr uint32_t kOdsSelected = 0x0001, kOdsDisabled = 0x0004, kOdsChecked = 0x0008,
                   kOdsNoAccel = 0x0100, kOdsHotLight = 0x0040;

enum class TMenuEdge { RaisedInner, SunkenOuter, EtchedTop };

// What the program draws an item with: a device context of the item's size
// and the menu's font.
class TMenuSurface {
public:
    virtual ~TMenuSurface() = default;
    virtual TDeviceContext& DC() = 0;
    // Single-line text extent in the menu font, "&" marking the access key.
    virtual int32_t TextWidth(std::u16string_view text, bool bold) = 0;
    virtual int32_t TextHeight(std::u16string_view text, bool bold) = 0;
    // Draws single-line text into the rectangle, left- or right-aligned,
    // with the access key underlined unless hidden.
    virtual void DrawText(const TRect& rect, std::u16string_view text, TColorRef color, bool bold,
                          bool rightAligned, bool hidePrefix) = 0;
    virtual void DrawEdge(const TRect& rect, TMenuEdge edge) = 0;
    // A 32-bit picture with its top-left at (x, y), blended by its alpha.
    virtual void DrawPicture(int32_t x, int32_t y, const TImage& picture) = 0;
    // The check mark glyph with its cell's top-left at (x, y).
    virtual void DrawCheckGlyph(int32_t x, int32_t y, TColorRef color) = 0;
    virtual int32_t CheckGlyphWidth() = 0;
    virtual int32_t CheckGlyphHeight() = 0;
};

// Menu metrics and colours of the desktop.
struct TMenuColors {
    TColorRef Menu, MenuBar, MenuHighlight, HighlightText, Highlight, MenuText;
    TColorRef BtnFace, BtnText, BtnHighlight, BtnShadow, Window, WindowText;
};
TMenuColors MenuColors();
// The height of a menu-bar item.
int32_t MenuItemHeight();
// The room at the right end of a drawn drop-down item where the toolkit
// draws the arrow of its submenu, over what the painter drew.
int32_t SubmenuArrowRoom();
// A surface for measuring only, without pixels.
std::unique_ptr<TMenuSurface> CreateMeasuringSurface();
// A surface that draws menu items onto a 32-bit image, which outlives it.
std::unique_ptr<TMenuSurface> CreateImageMenuSurface(TImage* image);

class TMenuPainter {
public:
    virtual ~TMenuPainter() = default;
    virtual void Measure(int32_t id, TMenuSurface& surface, bool topLevel, int32_t& width, int32_t& height) = 0;
    virtual void Paint(int32_t id, TMenuSurface& surface, const TRect& rect, uint32_t state, bool topLevel) = 0;
};

enum class TMenuKind { Bar, Popup };

// Where a pop-up menu of the size goes for a screen point: its top-left at
// the point, flipped above or to the left of it where the screen area ends.
// With an exclusion band the menu never covers the band's rows: a menu that
// would is moved below the band, or above it when there is no room below.
TPoint PlacePopupMenu(TPoint size, TPoint point, const TRect* exclusion, const TRect& screen);

class TNativeMenu {
public:
    explicit TNativeMenu(TMenuKind kind, void* parent = nullptr);
    ~TNativeMenu();
    TNativeMenu(const TNativeMenu&) = delete;
    TNativeMenu& operator=(const TNativeMenu&) = delete;

    // Replaces all items.
    void Build(const std::vector<TNativeMenuEntry>& entries);
    // A painter draws every item; none leaves drawing to the toolkit. It
    // outlives the menu or is removed first.
    void SetPainter(TMenuPainter* painter);
    void SetOnClick(std::function<void(int32_t id)> onClick);

    void* NativeWidget() const;
    // Shows a pop-up menu at the screen point and returns at once; the
    // choice comes through the click handler. Items that start a column
    // make it a drawn pop-up of columns.
    void Popup(int32_t screenX, int32_t screenY);
    // The same, kept off the exclusion band's rows (PlacePopupMenu) on the
    // screen that holds the point.
    void Popup(int32_t screenX, int32_t screenY, const TRect* exclusion);
    bool IsPoppedUp() const;
    // The shown pop-up as the screen has it, and how many columns it has
    // (0 unless it breaks into columns); for tests and screenshots.
    TImage GrabPopup() const;
    int32_t PopupColumnCount() const;
    // The top-left corner of the last pop-up.
    TPoint PopupPosition() const;
    // The items as the toolkit holds them, one line each, two blanks deeper
    // per level: the text (tab as "\t"), then " [-]" disabled, " [x]"
    // checked, " [d]" default, " [|]" starting a column, separators as "-".
    std::string Dump() const;
    // Clicks the item with that owner's number, as the user would.
    bool Trigger(int32_t id);
    // Has the item (a top-level item of a bar, or any item of a pop-up menu)
    // painted through the painter into an image of its size; null image
    // when there is no such item.
    TImage PaintItem(int32_t id, bool selected);
    // The size the toolkit gives the item.
    TRect ItemRect(int32_t id);

private:
    struct TImpl;
    std::unique_ptr<TImpl> m_impl;
};

} // namespace platform
