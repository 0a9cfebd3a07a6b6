/*
 * Shows a pop-up list of strings and hands the index of the chosen one to a callback. The
 * constructor lays out the rows, and scroll arrows when the list is too tall, then routes the
 * paint box's events to the methods here. Mouse, keys and typed text all move the selection
 * through SelectIndex, while the arrows only scroll. The scroll position and selection outlive the
 * form in a file-wide memory, which the destructor fills and the next constructor reads.
 */
#include "foundation/dialogs/BrowseStringList.h"

#include "platform/AudioOutput.h"
#include "platform/DeviceContext.h"
#include "platform/FontEngine.h"
#include "platform/Screen.h"

#include <algorithm>
#include <cctype>

namespace {

// The last pop-up's first row and selection, with their texts.
struct TMemory {
    int FirstRow = -1;
    std::string FirstText;
    int Selected = -1;
    std::string SelectedText;
} g_memory;

bool g_open = false;

// Compares byte by byte, and an empty prefix matches everything. The casts matter because tolower
// is undefined for negative char values.
bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
    if (prefix.size() > text.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

// Right and bottom are exclusive, so a point on the border of two adjoining rectangles belongs to
// one of them only.
bool Contains(const platform::TRect& r, int x, int y) { return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom; }

} // namespace

bool StringListPopupOpen() { return g_open; }

TBrowseStrListForm::TBrowseStrListForm(const std::vector<std::string>& items, int x, int y, TPickCallback pick,
                                       int textHeight, int screenWidth, int screenHeight)
    : TPopupStayOnTopForm(nullptr), m_items(items), m_pick(std::move(pick)) {
    SetBorderStyle(platform::TBorderStyle::None);
    const int sw = screenWidth > 0 ? screenWidth : platform::ScreenWidth();
    const int sh = screenHeight > 0 ? screenHeight : platform::ScreenHeight();
    RowHeight = textHeight + 6;
    int widest = 0;
    for (const std::string& item : m_items)
        widest = std::max(widest, static_cast<int>(item.size()) * 7);
    // Estimates 7 pixels per byte rather than measuring, and Paint shortens texts by the same 7
    // and 40: a longest item of 20 bytes gives a width of 180 and room for exactly 20.
    const int width = std::min(sw * 2 / 3, widest) + 40;
    const int count = static_cast<int>(m_items.size());
    int height;
    const int r = RowHeight;
    // Beyond three quarters of the screen height, two rows are given up to arrows, one above and
    // one below the list. With a screen height of 600, rows of 20 and 30 items, 606 exceeds 450:
    // 22 rows fit, 20 show items and the height is 446.
    if (count * r + 6 > sh * 3 / 4) {
        HasArrows = true;
        const int rows = (sh * 3 / 4 - 6) / r;
        VisibleRows = rows - 2;
        height = rows * r + 6;
        ArrowRects[0] = {3, 3, 3 + r, 3 + r};
        ArrowRects[1] = {3 + r, 3, 3 + 2 * r, 3 + r};
        ArrowRects[2] = {3 + 2 * r, 3, width - 3, 3 + r};
        ArrowRects[3] = {3, height - r - 3, 3 + width - 2 * r - 6, height - 3};
        ArrowRects[4] = {ArrowRects[3].Right, height - r - 3, ArrowRects[3].Right + r, height - 3};
        ArrowRects[5] = {ArrowRects[4].Right, height - r - 3, ArrowRects[4].Right + r, height - 3};
        ListRect = {3, r + 3, width - 3, r + 3 + r * VisibleRows};
    } else {
        VisibleRows = count;
        height = count * r + 6;
        ListRect = {3, 3, width - 3, 3 + r * count};
    }
    // The old position is taken up only if a full page still fits below it and the same text
    // stands there, so a different list normally starts at the top. The count is tested first,
    // which keeps the index in range.
    if (g_memory.FirstRow >= 0 && count >= g_memory.FirstRow + VisibleRows &&
        m_items[static_cast<size_t>(g_memory.FirstRow)] == g_memory.FirstText)
        FirstRow = g_memory.FirstRow;
    Selected = g_memory.Selected >= 0 && count > g_memory.Selected &&
                       m_items[static_cast<size_t>(g_memory.Selected)] == g_memory.SelectedText
                   ? g_memory.Selected
                   : FirstRow;
    g_open = true;
    if (x + width > sw)
        x = sw - width;
    x = std::max(0, x);
    // A list that would run off the bottom goes above y if it fits there, else against the
    // screen's lower edge. With a screen height of 600, y 500 and height 200 give y 300.
    if (y + height > sh)
        y = height < y ? y - height : sh - height;
    y = std::max(0, y);
    SetBounds(x, y, width, height);
    m_box = new platform::TPaintBox(this);
    m_box->SetParent(this);
    m_box->SetBounds(0, 0, width, height);
    m_box->Color = 0xC0C0C0;
    m_box->OnPaint = [this](platform::TPaintBox&, platform::TDeviceContext& dc) { Paint(dc); };
    m_box->OnMouseDown = [this](platform::TPaintBox&, int mx, int my) { MouseDown(mx, my); };
    m_box->OnMouseMove = [this](platform::TPaintBox&, int mx, int my) { MouseMove(mx, my); };
    m_box->OnMouseUp = [this](platform::TPaintBox&, int mx, int my) { MouseUp(mx, my); };
    m_box->OnKeyDown = [this](platform::TComponent*, uint16_t& key, platform::TShiftState) { ListKeyDown(key); };
    m_box->OnKeyPress = [this](platform::TComponent*, char& c) {
        // Control characters such as Enter and Escape are left to the key-down handler and stay
        // out of the search text.
        if (static_cast<unsigned char>(c) >= 32)
            TypeCharacter(c);
    };
}

TBrowseStrListForm::~TBrowseStrListForm() {
    if (!m_items.empty()) {
        g_memory.FirstRow = FirstRow;
        g_memory.FirstText = m_items[static_cast<size_t>(std::clamp(FirstRow, 0, int(m_items.size()) - 1))];
        g_memory.Selected = Selected;
        g_memory.SelectedText = m_items[static_cast<size_t>(std::clamp(Selected, 0, int(m_items.size()) - 1))];
    }
    g_open = false;
}

// Scrolls just far enough to show the new row: with FirstRow 5 and 10 visible rows, index 15 makes
// FirstRow 6. The index is not checked here, so callers must keep it within the list.
void TBrowseStrListForm::SelectIndex(int index) {
    if (index == Selected)
        return;
    if (index < FirstRow)
        FirstRow = index;
    else if (index >= FirstRow + VisibleRows)
        FirstRow = index - VisibleRows + 1;
    Selected = index;
    m_box->Invalidate();
}

// Arrows 0 to 5 mean top, page up, line up, line down, page down and bottom. A page keeps one row
// in common with the last: with 20 visible rows, FirstRow goes from 0 to 19. Arrows exist only
// when there are more items than visible rows, so count - VisibleRows stays positive.
void TBrowseStrListForm::ScrollBy(int arrow) {
    const int count = static_cast<int>(m_items.size());
    const int before = FirstRow;
    switch (arrow) {
    case 0: FirstRow = 0; break;
    case 1: FirstRow = std::max(0, FirstRow - VisibleRows + 1); break;
    case 2: FirstRow = std::max(0, FirstRow - 1); break;
    case 3: FirstRow = std::min(count - VisibleRows, FirstRow + 1); break;
    case 4: FirstRow = std::min(count - VisibleRows, FirstRow + VisibleRows - 1); break;
    case 5: FirstRow = count - VisibleRows; break;
    default: break;
    }
    if (FirstRow != before)
        m_box->Invalidate();
}

void TBrowseStrListForm::ListKeyDown(uint16_t key) {
    const int count = static_cast<int>(m_items.size());
    switch (key) {
    case platform::kVkReturn: Pick(); break;
    case platform::kVkEscape: Close(); break;
    case platform::kVkPrior: SelectIndex(std::max(0, Selected - VisibleRows + 1)); break;
    case platform::kVkNext: SelectIndex(std::min(count - 1, Selected + VisibleRows - 1)); break;
    case platform::kVkEnd: SelectIndex(count - 1); break;
    case platform::kVkHome: SelectIndex(0); break;
    case platform::kVkUp: SelectIndex(std::max(0, Selected - 1)); break;
    case platform::kVkDown: SelectIndex(std::min(count - 1, Selected + 1)); break;
    default: break;
    }
}

void TBrowseStrListForm::TypeCharacter(char c) {
    Beeped = false;
    // If the selection no longer matches what was typed, it was moved by other means, and a new
    // search begins with this character.
    if (!StartsWithNoCase(m_items[static_cast<size_t>(Selected)], SearchText))
        SearchText.clear();
    SearchText += c;
    auto it = std::find_if(m_items.begin(), m_items.end(),
                           [&](const std::string& item) { return StartsWithNoCase(item, SearchText); });
    if (it == m_items.end()) {
        SearchText.clear();
        Beeped = true;
        platform::Beep();
        return;
    }
    // A selection that still matches the longer text stays, even when an earlier item matches too.
    if (!StartsWithNoCase(m_items[static_cast<size_t>(Selected)], SearchText))
        SelectIndex(static_cast<int>(it - m_items.begin()));
}

int TBrowseStrListForm::RowAt(int x, int y) const {
    if (!Contains(ListRect, x, y))
        return -1;
    // With ListRect.Top 23 and rows of 20, y 45 gives (45 - 23) / 20 = 1, the second visible row.
    const int row = FirstRow + (y - ListRect.Top) / RowHeight;
    return row < static_cast<int>(m_items.size()) ? row : -1;
}

int TBrowseStrListForm::ArrowAt(int x, int y) const {
    if (!HasArrows)
        return -1;
    for (int i = 0; i < 6; ++i)
        if (Contains(ArrowRects[static_cast<size_t>(i)], x, y))
            return i;
    return -1;
}

void TBrowseStrListForm::MouseDown(int x, int y) {
    if (int row = RowAt(x, y); row >= 0)
        SelectIndex(row);
    else if (int arrow = ArrowAt(x, y); arrow >= 0)
        PressedArrow = arrow;
    ButtonDownHere = true;
}

void TBrowseStrListForm::MouseMove(int x, int y) {
    // 6, one past the last arrow, means no arrow is held. The selection then follows the pointer,
    // whether or not a button is down.
    if (PressedArrow != 6)
        return;
    if (int row = RowAt(x, y); row >= 0)
        SelectIndex(row);
}

void TBrowseStrListForm::MouseUp(int x, int y) {
    // A release whose press did not begin in this box must not pick a row.
    if (!ButtonDownHere)
        return;
    ButtonDownHere = false;
    if (PressedArrow == 6) {
        if (RowAt(x, y) >= 0)
            Pick();
        return;
    }
    // Releasing away from the arrow does not scroll. Line arrows 2 and 3 also skip this step once
    // RepeatTick has scrolled, so holding one does not add an extra line at the end.
    if (ArrowAt(x, y) == PressedArrow && (PressedArrow == 0 || PressedArrow == 1 || PressedArrow == 4 ||
                                          PressedArrow == 5 || RepeatCount < 2))
        ScrollBy(PressedArrow);
    PressedArrow = 6;
    RepeatCount = 0;
}

void TBrowseStrListForm::RepeatTick() {
    if (PressedArrow == 6)
        return;
    ++RepeatCount;
    // The first tick only counts, which gives a short click time to end before repeating starts.
    if (RepeatCount >= 2)
        ScrollBy(PressedArrow);
}

void TBrowseStrListForm::Pick() {
    // The callback runs before the form is closed and released, and callers touch no members after
    // Pick returns.
    if (m_pick)
        m_pick(Selected);
    Close();
    Release();
}

void TBrowseStrListForm::Paint(platform::TDeviceContext& dc) {
    const int width = Width();
    dc.FillRect({0, 0, width, 1}, 0xFFFFFF);
    dc.FillRect({0, 0, 1, Height()}, 0xFFFFFF);
    dc.FillRect({0, Height() - 1, width, Height()}, 0x404040);
    dc.FillRect({width - 1, 0, width, Height()}, 0x404040);
    platform::TFontRequest request;
    request.FaceName = "Liberation Sans";
    request.Height = -11;
    dc.SelectFont(platform::MakeFont(request));
    dc.SetBkMode(platform::TBkMode::Transparent);
    for (int row = 0; row < VisibleRows; ++row) {
        const int index = FirstRow + row;
        if (index >= static_cast<int>(m_items.size()))
            break;
        const int top = ListRect.Top + row * RowHeight;
        const bool selected = index == Selected;
        dc.FillRect({3, top, width - 3, top + RowHeight}, selected ? 0x6A240A : 0xC0C0C0);
        dc.SetTextColor(selected ? 0xFFFFFF : 0);
        std::string text = m_items[static_cast<size_t>(index)];
        // The lower bound of 1 keeps a narrow width from turning into a huge unsigned number. With
        // room for 20, a text of 25 bytes becomes its first 17 and three dots.
        const size_t room = static_cast<size_t>(std::max(1, (width - 6 - 34) / 7));
        if (text.size() > room)
            text = text.substr(0, room > 3 ? room - 3 : 0) + "...";
        dc.ExtTextOutBytes(3 + 17, top + 3, text, 1252);
    }
}

TBrowseStrListForm* ShowStringListPopup(const std::vector<std::string>& items, int x, int y, TPickCallback pick) {
    // The form needs at least one item, since typing reads the selected text without checking for
    // an empty list.
    if (items.empty())
        return nullptr;
    auto* form = new TBrowseStrListForm(items, x, y, std::move(pick));
    form->Show();
    return form;
}
