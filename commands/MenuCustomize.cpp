/*
 * Keeps an editable copy of the main menu, applies the user's changes to it and turns it back into
 * menu data. Edits start from one selected item or a drop position: Buttons and DropTarget say
 * what is allowed, then the item list changes, placeholders and access keys are brought in line,
 * and Modified is set. The selection, the duplicate marks and the rectangle map hold plain
 * pointers into the copy, so whatever replaces or removes items must reset them. LayOut has to run
 * again after an edit, because RectOf and ItemAt only read the rectangles it stored.
 */
#include "commands/MenuCustomize.h"

#include "commands/CommandManager.h"
#include "commands/CommandShellServices.h"
#include "commands/HotKeys.h"
#include "files/FileServices.h"
#include "foundation/base/Errors.h"
#include "foundation/base/Memory.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/text/TextUtils.h"
#include "foundation/ui/MessageBoxes.h"
#include "platform/Controls.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace {

// Both stand where the next item's length byte would be: 254 opens the children of the item just
// written, 255 closes them.
constexpr uint8_t kSubmenuStart = 254, kLevelEnd = 255;
// The longest caption a length byte can carry without reading as a mark.
constexpr size_t kLongestCaption = kSubmenuStart - 1;

bool g_customizing = false;

bool IsEmptyPlaceholder(const TMenuItem& item) { return item.Tag == kEmptyPlaceholderCommand; }

std::string BeforeTab(const std::string& caption) { return caption.substr(0, caption.find('\t')); }

// An item becomes a length byte, the caption's bytes and its Tag as a 32-bit number, followed by
// its children between the two marks. The caption "&Open\tCtrl+O" is written as 5, the five bytes
// of "&Open" and the Tag.
void WriteLevel(const TMenuItem& level, TMemory& out) {
    for (int i = 0; i < level.Count(); ++i) {
        const TMenuItem& item = level.Item(i);
        const bool runTime = IsPlaceholderCommand(item.Tag);
        std::string caption = runTime || IsEmptyPlaceholder(item) ? "?" : BeforeTab(item.Caption);
        // Cutting at 253 bytes also keeps the length within its byte; 300 would otherwise be
        // written as 44.
        if (caption.size() > kLongestCaption)
            caption.resize(kLongestCaption);
        out.AppendByte(uint8_t(caption.size()));
        out.Append(caption.data(), int32_t(caption.size()));
        out.AppendDWord(uint32_t(item.Tag));
        if (item.Count() == 0 || runTime)
            continue;
        out.AppendByte(kSubmenuStart);
        WriteLevel(item, out);
        out.AppendByte(kLevelEnd);
    }
}

bool IsAlphaNumeric(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    // Letters of the ANSI page above 127 count as letters too.
    return std::isalnum(u) || u >= 0xC0;
}

char Upper(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    // In the upper half of the Western code page capitals lie 0x20 below their small letters: 0xE9
    // becomes 0xC9. 0xF7 is a sign, not a letter, and 0xFF minus 0x20 would give 0xDF, a different
    // letter.
    if (u >= 0xE0 && u != 0xF7 && u != 0xFF)
        return char(u - 0x20);
    return char(std::toupper(u));
}

// Where the caption's access key sits (the index of its "&"), or npos.
size_t AcceleratorPos(const std::string& caption) {
    // The bound leaves out a trailing "&", which has no character to mark, and copes with an empty
    // caption. In "&&File &Open" the pair at 0 is stepped over and 7 is returned.
    for (size_t i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != '&')
            continue;
        if (caption[i + 1] == '&') {
            ++i;
            continue;
        }
        return i;
    }
    return std::string::npos;
}

TMenuItem* TopLevelAncestor(TMenuItem* item) {
    while (item && item->Parent() && item->Parent()->Parent())
        item = item->Parent();
    return item;
}

} // namespace

void WriteMenuData(const TMenu& menu, TMemory& out) {
    out.Clear();
    WriteLevel(menu.Items(), out);
}

bool CustomizingMenus() { return g_customizing; }

char CaptionAccelerator(const std::string& caption) {
    const size_t at = AcceleratorPos(caption);
    return at == std::string::npos ? 0 : Upper(caption[at + 1]);
}

void FixAccelerator(TMenuItem& item) {
    TMenuItem* parent = item.Parent();
    if (!parent)
        return;
    // The item itself is left out, so it can't clash with its own key. Keys are compared in upper
    // case: "&open" and "&Options" clash.
    std::set<char> taken;
    for (int i = 0; i < parent->Count(); ++i)
        if (&parent->Item(i) != &item)
            if (const char a = CaptionAccelerator(parent->Item(i).Caption))
                taken.insert(a);
    const char own = CaptionAccelerator(item.Caption);
    if (!own || !taken.count(own))
        return;
    // Every single "&" goes; a doubled one is a literal ampersand.
    std::string caption;
    for (size_t i = 0; i < item.Caption.size(); ++i) {
        if (item.Caption[i] == '&') {
            if (i + 1 < item.Caption.size() && item.Caption[i + 1] == '&') {
                caption += "&&";
                ++i;
            }
            continue;
        }
        caption += item.Caption[i];
    }
    // Only the part before the TAB may receive the new key, never a letter of the hot-key text.
    // Beside "&Open", "&Options" is stripped to "Options", O is taken, and P gives "O&ptions".
    // When no letter or digit is free, the caption stays without a key.
    const size_t tab = caption.find('\t');
    const size_t end = tab == std::string::npos ? caption.size() : tab;
    for (size_t i = 0; i < end; ++i) {
        if (caption[i] == '&' && i + 1 < end && caption[i + 1] == '&') {
            ++i;
            continue;
        }
        if (IsAlphaNumeric(caption[i]) && !taken.count(Upper(caption[i]))) {
            caption.insert(i, 1, '&');
            break;
        }
    }
    item.Caption = caption;
}

// Has to be called after the item list has changed. A submenu with exactly one item is left alone,
// whether that is a command or the placeholder.
void AdjustPlaceholders(TMenuItem& submenu) {
    if (submenu.Count() == 0) {
        auto empty = std::make_unique<TMenuItem>("(Empty)", kEmptyPlaceholderCommand);
        empty->Enabled = false;
        submenu.Add(std::move(empty));
        return;
    }
    if (submenu.Count() < 2)
        return;
    // Runs from the end, because Delete moves the later items down by one index.
    for (int i = submenu.Count() - 1; i >= 0; --i)
        if (IsEmptyPlaceholder(submenu.Item(i)))
            submenu.Delete(i);
}

// --- The editor ---------------------------------------------------------------------

TMenuEditor::TMenuEditor() { Load(); }

// The old menu goes away with its items, so everything that points into it is dropped here as
// well. Modified is not touched; that is up to the caller.
void TMenuEditor::Load() {
    m_menu = std::make_unique<TMenu>(TMenu::TKind::Popup);
    m_selected = nullptr;
    m_duplicates.clear();
    m_rects.clear();
    const std::vector<uint8_t>& stored = Options().Internal.MainMenu;
    bool built = false;
    if (!stored.empty()) {
        // Items read before a format error are cleared, so that the built-in menu isn't added
        // behind half of the damaged one. Other exceptions are not caught.
        try {
            MenuServices().SetMenuImages(*m_menu, true);
            BuildMenuFromData(*m_menu, stored.data(), stored.size());
            built = true;
        } catch (const EFormatError&) {
            // Damaged data: the built-in menu is edited instead.
            m_menu->Items().Clear();
        }
    }
    if (!built)
        LoadMenuFromResource(*m_menu, "MAIN", true);
    CommandManager().AttachMenu(*m_menu);
    // Every menu of the bar is a submenu, if only of its placeholder.
    for (int i = 0; i < m_menu->Items().Count(); ++i)
        if (m_menu->Items().Item(i).Count() == 0)
            AdjustPlaceholders(m_menu->Items().Item(i));
    Select(m_menu->Items().Count() > 0 ? &m_menu->Items().Item(0) : nullptr);
}

int TMenuEditor::Depth(const TMenuItem& item) {
    // Starts at -1 so that the root isn't counted: a bar item has one parent and gives 0, a
    // command in a bar menu has two and gives 1.
    int depth = -1;
    for (const TMenuItem* p = item.Parent(); p; p = p->Parent())
        ++depth;
    return std::max(0, depth);
}

void TMenuEditor::Select(TMenuItem* item) {
    // The marks belong to the submenu that was checked and may point at an item just removed, so a
    // new selection drops them. CheckDuplicates therefore has to follow an edit, not precede it.
    m_duplicates.clear();
    if (item && OnBar(*item) && item->Count() > 0)
        item = &item->Item(0);
    m_selected = item;
}

TMenuEditor::TButtons TMenuEditor::Buttons() const {
    TButtons b;
    const TMenuItem* s = m_selected;
    if (!s || !s->Parent())
        return b;
    // New items become siblings of the selected one, so its submenu must have room: with 63 items
    // one more fits, with 64 none. A new submenu may still go beside an item at depth 5; its own
    // items then lie at depth 6, where no further submenu can be made.
    const int count = s->Parent()->Count();
    b.Add = count < kMaxSubmenuItems;
    b.NewSubmenu = Depth(*s) <= kMaxSubmenuDepth && count < kMaxSubmenuItems;
    b.Rename = !s->IsSeparator() && !IsEmptyPlaceholder(*s) && !IsPlaceholderCommand(s->Tag);
    b.Delete = !IsEmptyPlaceholder(*s);
    b.Up = s->IndexInParent() > 0;
    b.Down = s->IndexInParent() < count - 1;
    return b;
}

std::unique_ptr<TMenuItem> TMenuEditor::NewItem(int32_t id) const {
    // A separator is stored as "-" with Tag 0, so kSeparatorEntry itself never gets into the menu.
    if (id == kSeparatorEntry)
        return std::make_unique<TMenuItem>("-", 0);
    const std::string caption = CommandManager().GetMenuCaption(id, TAmpersands::Keep);
    return std::make_unique<TMenuItem>(HotKeyManager().CaptionWithHotKey(id, caption), id);
}

// The item must already be in its submenu, since each step needs its parent. The placeholder
// removed here may be the selected item, so nothing may read m_selected before Select sets it
// again.
void TMenuEditor::Inserted(TMenuItem& item) {
    AdjustPlaceholders(*item.Parent());
    FixAccelerator(item);
    Select(&item);
    Modified = true;
}

TMenuItem* TMenuEditor::AddCommand(int32_t id) {
    if (!m_selected || !Buttons().Add)
        return nullptr;
    TMenuItem& parent = *m_selected->Parent();
    TMenuItem& item = parent.Insert(m_selected->IndexInParent() + 1, NewItem(id));
    Inserted(item);
    return &item;
}

void TMenuEditor::DeleteSelected() {
    if (!m_selected || !Buttons().Delete)
        return;
    TMenuItem& parent = *m_selected->Parent();
    const int index = m_selected->IndexInParent();
    parent.Delete(index);
    m_selected = nullptr;
    // A bar menu loses its last item to a placeholder, never itself.
    if (parent.Count() == 0 && parent.Parent())
        AdjustPlaceholders(parent);
    Modified = true;
    // Still empty here means that the parent is the bar itself, because a submenu has just been
    // given its placeholder.
    if (parent.Count() == 0) {
        Select(m_menu->Items().Count() > 0 ? &m_menu->Items().Item(0) : nullptr);
        return;
    }
    // Selects the item that moved into the gap, or the new last one: after removing index 4 of 5
    // items, min(4, 3) gives 3.
    Select(&parent.Item(std::min(index, parent.Count() - 1)));
}

void TMenuEditor::MoveSelected(int delta) {
    if (!m_selected)
        return;
    TMenuItem& parent = *m_selected->Parent();
    const int from = m_selected->IndexInParent(), to = from + delta;
    if (to < 0 || to >= parent.Count())
        return;
    // The target index is the one after the extraction, which suits both directions: moving 2 to 3
    // first shifts the old 3 to 2, and the item then lands behind it.
    TMenuItem& moved = parent.Insert(to, parent.Extract(from));
    Select(&moved);
    Modified = true;
}

bool TMenuEditor::RenameSelected(const std::string& text) {
    if (!m_selected)
        return false;
    if (text.empty()) {
        ShowInfo("Please specify a nonempty menu item caption.");
        return false;
    }
    // The hot-key text is carried over with its TAB: "&Open\tCtrl+O" renamed to "Load" becomes
    // "Load\tCtrl+O". Whether the item may be renamed at all is for the caller to ask from
    // Buttons.
    const size_t tab = m_selected->Caption.find('\t');
    m_selected->Caption = text + (tab == std::string::npos ? std::string() : m_selected->Caption.substr(tab));
    FixAccelerator(*m_selected);
    Modified = true;
    return true;
}

bool TMenuEditor::NewSubmenu(const std::string& caption) {
    if (!m_selected || !Buttons().NewSubmenu)
        return false;
    if (caption.empty()) {
        ShowInfo("Please specify a nonempty menu item caption.");
        return false;
    }
    TMenuItem& parent = *m_selected->Parent();
    TMenuItem& item = parent.Insert(m_selected->IndexInParent() + 1, std::make_unique<TMenuItem>(caption, 0));
    // The parent may lose its placeholder, while the new submenu is empty and gets one. With that
    // one selected, the next command added lands inside the new submenu.
    AdjustPlaceholders(parent);
    AdjustPlaceholders(item);
    FixAccelerator(item);
    Select(&item.Item(0));
    Modified = true;
    return true;
}

void TMenuEditor::RestoreDefault() {
    // Must be empty before Load, which would otherwise read the user's menu again. With Modified
    // false, a later OK doesn't store the built-in menu as the user's own.
    Options().Internal.MainMenu.clear();
    Load();
    Modified = false;
}

void TMenuEditor::ToggleHotKeys() {
    // Changed before the menu is loaded again. ShowMenusDialog puts the old value back when the
    // dialog is cancelled.
    Options().Internal.ShowHotKeys = !Options().Internal.ShowHotKeys;
    const bool modified = Modified;
    Load();
    Modified = modified;
}

bool TMenuEditor::DropTarget(TMenuItem* target, bool below, const TMenuItem* dragged, TMenuItem*& parent,
                             int& index) const {
    if (!target || OnBar(*target))
        return false;
    parent = target->Parent();
    if (parent->Count() >= kMaxSubmenuItems)
        return false;
    if (dragged) {
        // Never into itself or its own submenus.
        for (const TMenuItem* p = target; p; p = p->Parent())
            if (p == dragged)
                return false;
    }
    // Counted with the dragged item still in place, which DropItem allows for. The upper half of
    // item 2 gives 2, its lower half 3.
    index = target->IndexInParent() + (below ? 1 : 0);
    // The places right before and right after the dragged item would change nothing: with the item
    // at 2, both 2 and 3 are refused.
    if (dragged && dragged->Parent() == parent) {
        const int own = dragged->IndexInParent();
        if (index == own || index == own + 1)
            return false;
    }
    return true;
}

void TMenuEditor::DropItem(TMenuItem& dragged, TMenuItem& parent, int index) {
    TMenuItem& from = *dragged.Parent();
    const int own = dragged.IndexInParent();
    // Taking the item out moves everything behind it down by one, so going from 1 to index 4 of
    // the same submenu means inserting at 3.
    if (&from == &parent && index > own)
        --index;
    std::unique_ptr<TMenuItem> item = from.Extract(own);
    TMenuItem& placed = parent.Insert(index, std::move(item));
    AdjustPlaceholders(from);
    Inserted(placed);
}

TMenuItem* TMenuEditor::DropCommand(int32_t id, TMenuItem& parent, int index) {
    // Relies on DropTarget for the position and the item limit; neither is checked again here.
    TMenuItem& item = parent.Insert(index, NewItem(id));
    Inserted(item);
    return &item;
}

void TMenuEditor::NavigateKey(uint16_t key) {
    TMenuItem* s = m_selected;
    if (!s || !s->Parent())
        return;
    TMenuItem& parent = *s->Parent();
    TMenuItem& bar = m_menu->Items();
    const int index = s->IndexInParent(), count = parent.Count();
    switch (key) {
    case platform::kVkPrior:
    case platform::kVkHome: Select(&parent.Item(0)); break;
    case platform::kVkNext:
    case platform::kVkEnd: Select(&parent.Item(count - 1)); break;
    case platform::kVkLeft:
        // From a nested submenu Left returns to the item that opens it, otherwise it goes to the
        // bar menu before. Adding bar.Count() - 1 keeps the sum from going negative: menu 0 of 8
        // gives 7.
        if (Depth(*s) > 1) {
            Select(&parent);
        } else if (bar.Count() > 0) {
            const int top = TopLevelAncestor(s)->IndexInParent();
            Select(&bar.Item((top + bar.Count() - 1) % bar.Count()));
        }
        break;
    case platform::kVkRight:
        if (s->Count() > 0) {
            Select(&s->Item(0));
        } else if (bar.Count() > 0) {
            const int top = TopLevelAncestor(s)->IndexInParent();
            Select(&bar.Item((top + 1) % bar.Count()));
        }
        break;
    case platform::kVkUp:
        if (count >= 2)
            Select(&parent.Item((index + count - 1) % count));
        break;
    case platform::kVkDown:
        if (count >= 2)
            Select(&parent.Item((index + 1) % count));
        break;
    default: break;
    }
}

std::string TMenuEditor::CheckDuplicates() {
    m_duplicates.clear();
    if (!m_selected || !m_selected->Parent())
        return std::string();
    const TMenuItem& parent = *m_selected->Parent();
    std::vector<int32_t> named;
    for (int i = 0; i < parent.Count(); ++i) {
        TMenuItem& a = parent.Item(i);
        if (a.Count() > 0 || a.IsSeparator())
            continue;
        // Only direct items of the submenu are compared, by Tag. Three copies of a command give
        // three marks but one line in the message, because each Tag is named once. The break keeps
        // an item from being marked twice.
        for (int k = 0; k < parent.Count(); ++k) {
            TMenuItem& b = parent.Item(k);
            if (k == i || b.Count() > 0 || b.IsSeparator() || b.Tag != a.Tag)
                continue;
            m_duplicates.push_back(&a);
            if (std::find(named.begin(), named.end(), a.Tag) == named.end())
                named.push_back(a.Tag);
            break;
        }
    }
    if (named.empty())
        return std::string();
    std::string list;
    for (int32_t id : named)
        list += "\r" + CommandManager().GetCommandHint(id);
    return FillMessage("The current menu contains the following duplicate command(s):\r%s\r\rYou might wish to remove "
                       "duplicate entries.",
                       {list});
}

std::vector<uint8_t> TMenuEditor::Result() const {
    TMemory data;
    WriteMenuData(*m_menu, data);
    return std::vector<uint8_t>(data.Data(), data.Data() + data.Size());
}

// --- Layout -----------------------------------------------------------------------

namespace {

void LayOutColumn(TMenuItem& submenu, int32_t left, int32_t top, const TMenuEditor::TMeasure& measure,
                  std::map<const TMenuItem*, platform::TRect>& rects, platform::TPoint& extent) {
    std::vector<int32_t> heights;
    int32_t widest = 0;
    // Measured in a pass of its own, because every row takes the width of the widest: items 60 and
    // 90 wide both become 100 wide.
    for (int i = 0; i < submenu.Count(); ++i) {
        int32_t w = 0, h = 0;
        measure(submenu.Item(i), false, w, h);
        heights.push_back(std::max(10, h));
        widest = std::max(widest, w + 10);
    }
    int32_t y = top;
    for (int i = 0; i < submenu.Count(); ++i) {
        const platform::TRect r{left, y, left + widest, y + heights[size_t(i)]};
        rects[&submenu.Item(i)] = r;
        extent.X = std::max(extent.X, r.Right);
        extent.Y = std::max(extent.Y, r.Bottom);
        y = r.Bottom;
    }
    // Submenus that aren't shown get rectangles too, so columns may overlap; ShownSubmenus decides
    // which of them count.
    for (int i = 0; i < submenu.Count(); ++i) {
        TMenuItem& child = submenu.Item(i);
        if (child.Count() > 0) {
            const platform::TRect& r = rects[&child];
            LayOutColumn(child, r.Right + 4, r.Top, measure, rects, extent);
        }
    }
}

} // namespace

void TMenuEditor::LayOut(const TMeasure& measure) {
    m_rects.clear();
    m_extent = {0, 0};
    TMenuItem& bar = m_menu->Items();
    int32_t x = 5;
    for (int i = 0; i < bar.Count(); ++i) {
        TMenuItem& item = bar.Item(i);
        int32_t w = 0, h = 0;
        measure(item, true, w, h);
        const platform::TRect r{x, 5, x + w + 10, 5 + std::max(10, h)};
        m_rects[&item] = r;
        m_extent.X = std::max(m_extent.X, r.Right);
        m_extent.Y = std::max(m_extent.Y, r.Bottom);
        x = r.Right;
    }
    for (int i = 0; i < bar.Count(); ++i) {
        TMenuItem& item = bar.Item(i);
        const platform::TRect& r = m_rects[&item];
        LayOutColumn(item, r.Left + 2, r.Bottom + 2, measure, m_rects, m_extent);
    }
    m_extent.X += 7;
    m_extent.Y += 7;
}

platform::TRect TMenuEditor::RectOf(const TMenuItem& item) const {
    // An item not laid out yet gives an empty rectangle, which ItemAt can't hit.
    const auto it = m_rects.find(&item);
    return it == m_rects.end() ? platform::TRect{} : it->second;
}

std::vector<TMenuItem*> TMenuEditor::ShownSubmenus() const {
    std::vector<TMenuItem*> shown;
    if (!m_selected)
        return shown;
    if (m_selected->Count() > 0)
        shown.push_back(m_selected);
    // Stops before the root, which is added last. ItemAt depends on this order from the deepest
    // up: where columns overlap, the one drawn on top gets the hit.
    for (TMenuItem* p = m_selected->Parent(); p && p->Parent(); p = p->Parent())
        shown.push_back(p);
    shown.push_back(&m_menu->Items());
    return shown;
}

TMenuItem* TMenuEditor::ItemAt(int32_t x, int32_t y) const {
    for (TMenuItem* submenu : ShownSubmenus())
        for (int i = 0; i < submenu->Count(); ++i) {
            TMenuItem& item = submenu->Item(i);
            const platform::TRect r = RectOf(item);
            // Right and bottom edges are left out, so a point on the border of two rows belongs to
            // only one of them.
            if (x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom)
                return &item;
        }
    return nullptr;
}

// --- New commands -----------------------------------------------------------------

std::vector<std::pair<std::string, int32_t>> NewCommandRows(const std::vector<int32_t>& ids) {
    std::vector<std::pair<std::string, int32_t>> rows;
    for (int32_t id : ids)
        rows.emplace_back(CommandManager().GetCommandHint(id, kHintWithCategory | kHintUnknownEmpty), id);
    return rows;
}

void SetCustomizingMenus(bool on) { g_customizing = on; }
