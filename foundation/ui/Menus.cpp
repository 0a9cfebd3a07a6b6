#include "foundation/ui/Menus.h"

#include "foundation/base/Errors.h"
#include "foundation/system/Resources.h"
#include "foundation/system/SystemInfo.h"
#include "foundation/text/CodePages.h"

#include <algorithm>

using platform::TMenuSurface;
using platform::TColorRef;
using platform::TRect;

namespace {

constexpr uint8_t kSubmenuStart = 254;
constexpr uint8_t kLevelEnd = 255;

// Items whose caption the command manager gives while menus are customised.
constexpr int32_t kCaptionFromHint[] = {660, 90400, 1300, 1310, 1250, 6030, 90300};

bool TakesHintCaption(int32_t id) {
    return std::find(std::begin(kCaptionFromHint), std::end(kCaptionFromHint), id) != std::end(kCaptionFromHint);
}

// A submenu filled from a resource, and how many items that gave it.
struct TRunTimeSubmenu {
    TMenuItem* Item;
    int Count;
};

int32_t ReadInt32(const uint8_t* p) {
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

} // namespace

// --- Items -----------------------------------------------------------------

TMenu* TMenuItem::Menu() const {
    const TMenuItem* item = this;
    while (item->m_parent)
        item = item->m_parent;
    return item->m_menu;
}

TMenuItem& TMenuItem::Add(std::unique_ptr<TMenuItem> item) {
    item->m_parent = this;
    m_items.push_back(std::move(item));
    return *m_items.back();
}

TMenuItem& TMenuItem::Insert(int index, std::unique_ptr<TMenuItem> item) {
    item->m_parent = this;
    const size_t at = std::min(m_items.size(), size_t(std::max(0, index)));
    return **m_items.insert(m_items.begin() + std::ptrdiff_t(at), std::move(item));
}

int TMenuItem::IndexInParent() const {
    if (!m_parent)
        return -1;
    for (size_t i = 0; i < m_parent->m_items.size(); ++i)
        if (m_parent->m_items[i].get() == this)
            return int(i);
    return -1;
}

std::unique_ptr<TMenuItem> TMenuItem::Extract(int index) {
    std::unique_ptr<TMenuItem> item = std::move(m_items.at(size_t(index)));
    m_items.erase(m_items.begin() + index);
    item->m_parent = nullptr;
    return item;
}

std::u16string TMenuItem::ShownText() const {
    return WideCaption.empty() ? AnsiToWide(Caption, UserCodePage) : WideCaption;
}

TMenuServices& MenuServices() {
    static TMenuServices services;
    return services;
}

// --- Building --------------------------------------------------------------

namespace {

void WriteMenuLevel(const TMenuItem& level, std::vector<uint8_t>& out) {
    for (int i = 0; i < level.Count(); ++i) {
        const TMenuItem& item = level.Item(i);
        const size_t length = std::min<size_t>(item.Caption.size(), kSubmenuStart - 1);
        out.push_back(uint8_t(length));
        out.insert(out.end(), item.Caption.begin(), item.Caption.begin() + std::ptrdiff_t(length));
        const uint32_t id = static_cast<uint32_t>(item.Tag);
        for (int b = 0; b < 4; ++b)
            out.push_back(uint8_t(id >> (8 * b)));
        // The project and toolbar lists are filled when the menu is built.
        if (item.Count() == 0 || item.Tag == kDocProjectCommand || item.Tag == kToolbarsCommand)
            continue;
        out.push_back(kSubmenuStart);
        WriteMenuLevel(item, out);
        out.push_back(kLevelEnd);
    }
}

} // namespace

std::vector<uint8_t> MenuToData(const TMenu& menu) {
    std::vector<uint8_t> out;
    WriteMenuLevel(menu.Items(), out);
    return out;
}

bool BuildMenuFromData(TMenu& menu, const uint8_t* data, size_t size) {
    const TMenuServices& services = MenuServices();
    const bool customizing = services.CustomizingMenus();
    // Built aside, so that damaged data leaves the menu as it was.
    TMenuItem root;
    std::vector<TMenuItem*> levels{&root};
    std::vector<TRunTimeSubmenu> runTime;
    size_t pos = 0;
    while (pos < size) {
        const uint8_t first = data[pos];
        TMenuItem& level = *levels.back();
        if (first == kLevelEnd) {
            ++pos;
            if (levels.size() == 1)
                break; // the top level has no end mark: nothing follows
            levels.pop_back();
            continue;
        }
        if (first == kSubmenuStart) {
            if (level.Count() == 0)
                throw EFormatError("a submenu without an item to hang on", pos);
            ++pos;
            levels.push_back(&level.Item(level.Count() - 1));
            continue;
        }
        if (size - pos < size_t(first) + 5)
            throw EFormatError("a menu item cut short", pos);
        auto item = std::make_unique<TMenuItem>(std::string(reinterpret_cast<const char*>(data + pos + 1), first),
                                                ReadInt32(data + pos + 1 + first));
        pos += size_t(first) + 5;
        const int32_t id = item->Tag;
        if (customizing) {
            if (TakesHintCaption(id))
                item->Caption = services.CommandHint(id);
            if (id == kEmptyPlaceholderCommand) {
                item->Caption = "(Empty)";
                item->Enabled = false;
            }
            level.Add(std::move(item));
            continue;
        }
        if (id == kEmptyPlaceholderCommand)
            continue;
        if (id == kDocProjectCommand || id == kToolbarsCommand) {
            const bool project = id == kDocProjectCommand;
            item->Caption = project ? "Document Project" : "Toolbars";
            LoadSubmenuFromResource(*item, project ? "DOCPROJECT" : "TLBAR");
            runTime.push_back({item.get(), item->Count()});
        }
        level.Add(std::move(item));
    }
    bool removed = false;
    for (const TRunTimeSubmenu& submenu : runTime) {
        while (submenu.Item->Count() > submenu.Count) {
            submenu.Item->Delete(submenu.Item->Count() - 1);
            removed = true;
        }
    }
    while (root.Count() > 0)
        menu.Items().Add(root.Extract(0));
    return removed;
}

bool LoadMenuFromResource(TMenu& menu, const std::string& name, bool ownerDraw) {
    MenuServices().SetMenuImages(menu, ownerDraw);
    const TResourceBlock block = LoadResourceData(name, "_MENU");
    return BuildMenuFromData(menu, block.Data, block.Size);
}

void LoadSubmenuFromResource(TMenuItem& item, const std::string& name) {
    TMenu loaded;
    LoadMenuFromResource(loaded, name, true);
    while (loaded.Items().Count() > 0)
        item.Add(loaded.Items().Extract(0));
}

namespace {

TMenuItem* FindInItem(TMenuItem& parent, int32_t command) {
    for (int i = parent.Count() - 1; i >= 0; --i) {
        TMenuItem& child = parent.Item(i);
        if (TMenuItem* found = FindInItem(child, command))
            return found;
        if (child.Tag == command)
            return &child;
    }
    return nullptr;
}

} // namespace

TMenuItem* FindMenuItemByTag(TMenu& menu, int32_t command) { return FindInItem(menu.Items(), command); }

// --- Drawing ---------------------------------------------------------------

namespace {

constexpr int32_t kImageSide = 16;
// The desktop shows access keys at all times, so they are never hidden.
constexpr bool kKeyboardCues = true;

std::u16string_view MeasuredText(std::u16string_view text, std::u16string& scratch) {
    // An empty text, or "&" alone, is measured as if a space followed.
    if (text.empty() || text == u"&") {
        scratch = std::u16string(text) + u" ";
        return scratch;
    }
    return text;
}

int32_t TextWidth(TMenuSurface& surface, std::u16string_view text, bool bold) {
    std::u16string scratch;
    return surface.TextWidth(MeasuredText(text, scratch), bold);
}

int32_t TextHeight(TMenuSurface& surface, std::u16string_view text, bool bold) {
    std::u16string scratch;
    return surface.TextHeight(MeasuredText(text, scratch), bold);
}

// The gaps of a drop-down item's text: between the caption and its
// shortcut, right of the right-aligned shortcut, and right of a caption
// without one (the toolkit's submenu arrow goes there), and right of a
// menu-bar caption.
constexpr int32_t kShortcutGap = 15;
constexpr int32_t kShortcutRightGap = 20;
const int32_t kTextRightGap = 1 + std::max(7, platform::SubmenuArrowRoom());
constexpr int32_t kBarTextRightGap = 4;

// Where the text of an item of height h starts: right of the glyph box
// (from 2 to h - 1, one wider when checked, framed by one pixel left and two
// right) and a gap, or after a gap alone without a glyph column.
int32_t TextLeft(int32_t h, bool glyphColumn, bool topLevel) {
    const int32_t glyphRight = glyphColumn ? h - 1 + 1 + 2 : 2;
    return glyphRight + 1 + (topLevel ? 1 : 3);
}

// The item's toolbar image index, 0 and below for none.
int32_t ImageIndex(const TMenuItem& item) { return MenuServices().ButtonImageIndex(item.Tag); }

void DrawItemText(TMenuSurface& surface, const TMenuItem& item, const TRect& rect, std::u16string_view text,
                  bool rightAligned, bool selected, bool hidePrefix, TColorRef color) {
    const platform::TMenuColors colors = platform::MenuColors();
    if (item.Enabled) {
        surface.DrawText(rect, text, color, item.Default, rightAligned, hidePrefix);
        return;
    }
    if (!selected) {
        const TRect offset{rect.Left + 1, rect.Top + 1, rect.Right + 1, rect.Bottom + 1};
        surface.DrawText(offset, text, colors.BtnHighlight, item.Default, rightAligned, hidePrefix);
    }
    const TColorRef shade =
        selected && colors.Highlight == colors.BtnShadow ? colors.BtnHighlight : colors.BtnShadow;
    surface.DrawText(rect, text, shade, item.Default, rightAligned, hidePrefix);
}

void DrawCheckGlyph(TMenuSurface& surface, const TRect& box, bool enabled) {
    const platform::TMenuColors colors = platform::MenuColors();
    const int32_t x = box.Left + (box.Width() - surface.CheckGlyphWidth()) / 2;
    const int32_t y = box.Top + (box.Height() - surface.CheckGlyphHeight()) / 2 + 1;
    if (!enabled) {
        surface.DrawCheckGlyph(x + 1, y + 1, colors.WindowText);
        return;
    }
    // A light halo around the mark, then the mark.
    for (const auto& [dx, dy] : {std::pair{0, 0}, {1, 0}, {2, 0}, {0, 2}, {1, 2}, {2, 2}})
        surface.DrawCheckGlyph(x + dx, y + dy, colors.Window);
    surface.DrawCheckGlyph(x + 1, y + 1, colors.BtnText);
}

} // namespace

void MeasureItem(TMenuItem& item, TMenuSurface& surface, int32_t& width, bool topLevel, int32_t& height) {
    const std::u16string text = item.ShownText();
    const bool bold = item.Default;
    const int32_t below = topLevel ? 0 : 1;
    if (text == u"-") {
        height = 8 + below;
        width = -2 + TextWidth(surface, text, bold) + 7;
    } else {
        height = platform::MenuItemHeight() + below;
        // The width is that of the item as AdvancedDrawItem lays it out at
        // this height, so that no caption is cut: nothing beside the item
        // adds room for it.
        const TMenu* menu = item.Menu();
        const bool column = menu && menu->Images && (!topLevel || ImageIndex(item) > 0);
        width = TextLeft(height, column, topLevel);
        const size_t tab = text.find(u'\t');
        if (tab != std::u16string::npos && !topLevel)
            width += TextWidth(surface, std::u16string_view(text).substr(0, tab), bold) + kShortcutGap +
                     TextWidth(surface, std::u16string_view(text).substr(tab + 1), bold) + kShortcutRightGap;
        else
            width += TextWidth(surface, text, bold) + (topLevel ? kBarTextRightGap : kTextRightGap);
    }
    if (item.OnMeasureItem)
        item.OnMeasureItem(item, surface, width, height);
}

void AdvancedDrawItem(TMenuItem& item, TMenuSurface& surface, const TRect& rect, uint32_t state, bool topLevel) {
    TMenu* menu = item.Menu();
    if (menu && menu->OwnerDraw && item.OnDrawItem) {
        item.OnDrawItem(item, surface, rect, state);
        return;
    }
    platform::TDeviceContext& dc = surface.DC();
    const platform::TMenuColors colors = platform::MenuColors();
    const bool selected = state & (platform::kOdsSelected | platform::kOdsHotLight);
    TColorRef brush = selected ? colors.MenuHighlight : topLevel ? colors.MenuBar : colors.Menu;
    const TColorRef textColor = selected ? colors.HighlightText : colors.MenuText;
    dc.FillRect(rect, brush);

    const int32_t h = rect.Height();
    TRect glyph{rect.Left + 2, rect.Top + 1, rect.Left + h - 1, rect.Top + h - 2};
    const std::u16string text = item.ShownText();
    if (text == u"-") {
        surface.DrawEdge(TRect{rect.Left, rect.Top + 4, rect.Right, rect.Top + 6}, platform::TMenuEdge::EtchedTop);
        return;
    }

    const bool images = menu && menu->Images;
    const int32_t index = ImageIndex(item);
    const platform::TImage* image = nullptr;
    if (images && index > 0) {
        const TMenuImageList* list = item.Enabled || !menu->DisabledImages ? menu->Images.get()
                                                                           : menu->DisabledImages.get();
        image = list->Image(index);
    }
    const bool hasGlyph = images && (image || item.Checked);
    if (hasGlyph) {
        dc.FillRect(TRect{rect.Left + h + 2, rect.Top, rect.Right, rect.Bottom}, brush);
        dc.FillRect(TRect{rect.Left, rect.Top, glyph.Right + 3, rect.Bottom}, colors.Menu);
        if (item.Checked) {
            ++glyph.Right;
            ++glyph.Bottom;
            dc.FillRect(glyph, colors.BtnFace);
            if (!selected)
                for (int32_t y = glyph.Top; y < glyph.Bottom; ++y)
                    for (int32_t x = glyph.Left; x < glyph.Right; ++x)
                        if ((x - glyph.Left + y - glyph.Top) % 2 == 1)
                            dc.SetPixel(x, y, colors.Window);
        }
        if (image) {
            const int32_t shift = item.Checked ? 1 : 0;
            surface.DrawPicture(glyph.Left + (glyph.Width() - kImageSide) / 2 + shift,
                                glyph.Top + (glyph.Height() - kImageSide) / 2 + shift, *image);
        } else {
            DrawCheckGlyph(surface, glyph, item.Enabled);
        }
    } else if (topLevel || !images) {
        glyph = TRect{rect.Left, rect.Top, rect.Left, rect.Top};
    } else {
        glyph = TRect{glyph.Left, glyph.Top, glyph.Left + h - 3, glyph.Top + h - 3};
    }
    glyph = TRect{glyph.Left - 1, glyph.Top - 1, glyph.Right + 2, glyph.Bottom + 2};
    if (item.Enabled && hasGlyph && (item.Checked || selected))
        surface.DrawEdge(glyph, item.Checked ? platform::TMenuEdge::SunkenOuter : platform::TMenuEdge::RaisedInner);
    if (selected && !topLevel)
        brush = colors.Highlight;

    TRect area{glyph.Right + 1 + (topLevel ? 1 : 3), rect.Top, rect.Right - 1, rect.Bottom};
    const bool hidePrefix = menu && menu->Kind() == TMenu::TKind::Main && (state & platform::kOdsNoAccel) &&
                            !kKeyboardCues;
    const int32_t textHeight = TextHeight(surface, text, item.Default);
    area.Top = rect.Top + (rect.Height() - textHeight) / 2;
    area.Bottom = area.Top + textHeight;
    const size_t tab = text.find(u'\t');
    if (tab == std::u16string::npos) {
        DrawItemText(surface, item, area, text, false, selected, hidePrefix, textColor);
        return;
    }
    DrawItemText(surface, item, area, std::u16string_view(text).substr(0, tab), false, selected, hidePrefix,
                 textColor);
    TRect right = area;
    right.Right = rect.Right - 20;
    DrawItemText(surface, item, right, std::u16string_view(text).substr(tab + 1), true, selected, hidePrefix,
                 textColor);
}

// --- The toolkit's menu ------------------------------------------------------

TMenuView::TMenuView(TMenu& menu, void* parent)
    : m_menu(menu),
      m_native(std::make_unique<platform::TNativeMenu>(
          menu.Kind() == TMenu::TKind::Main ? platform::TMenuKind::Bar : platform::TMenuKind::Popup, parent)) {
    m_native->SetOnClick([this](int32_t id) {
        if (TMenuItem* item = ItemOf(id); item && OnClick)
            OnClick(*item);
    });
    Build();
}

TMenuView::~TMenuView() { m_native->SetPainter(nullptr); }

void TMenuView::Build() {
    m_items.clear();
    std::function<std::vector<platform::TNativeMenuEntry>(TMenuItem&)> entries = [&](TMenuItem& parent) {
        std::vector<platform::TNativeMenuEntry> list;
        for (int i = 0; i < parent.Count(); ++i) {
            TMenuItem& item = parent.Item(i);
            m_items.push_back(&item);
            if (!item.Visible)
                continue;
            platform::TNativeMenuEntry entry;
            entry.Text = item.ShownText();
            entry.Separator = entry.Text == u"-";
            entry.Enabled = item.Enabled;
            entry.Checked = item.Checked;
            entry.Default = item.Default;
            entry.BreakColumn = item.BreakColumn;
            entry.Id = int32_t(m_items.size());
            entry.HasSubmenu = item.Count() > 0;
            entry.Children = entries(item);
            list.push_back(std::move(entry));
        }
        return list;
    };
    m_native->Build(entries(m_menu.Items()));
    m_native->SetPainter(m_menu.OwnerDraw ? this : nullptr);
}

TMenuItem* TMenuView::ItemOf(int32_t id) const {
    return id >= 1 && size_t(id) <= m_items.size() ? m_items[size_t(id) - 1] : nullptr;
}

int32_t TMenuView::IdOf(const TMenuItem& item) const {
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i] == &item)
            return int32_t(i + 1);
    return 0;
}

void TMenuView::Measure(int32_t id, TMenuSurface& surface, bool topLevel, int32_t& width, int32_t& height) {
    if (TMenuItem* item = ItemOf(id))
        MeasureItem(*item, surface, width, topLevel, height);
}

void TMenuView::Paint(int32_t id, TMenuSurface& surface, const TRect& rect, uint32_t state, bool topLevel) {
    if (TMenuItem* item = ItemOf(id))
        AdvancedDrawItem(*item, surface, rect, state, topLevel);
}
