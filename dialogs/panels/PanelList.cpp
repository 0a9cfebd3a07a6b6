/*
 * Lays out, paints and scrolls a grid of equal cells, and turns mouse input into a highlight and
 * callbacks. Cells fill a row from left to right before the next row starts, and m_top is the
 * index of the first cell shown. Changes of size, count, cell height, columns or top item all end
 * in UpdateScrollBar, which brings m_top, the bar and the paint box back into agreement.
 */
#include "dialogs/panels/PanelList.h"

#include <algorithm>

using namespace platform;

namespace {
constexpr int32_t kBarWidth = 16;
} // namespace

TPanelList::TPanelList(TComponent* owner) : TPanel(owner) {
    m_box = new TPaintBox(this);
    m_box->SetParent(this);
    m_bar = new TScrollBar(this, TScrollBarKind::Vertical);
    m_bar->SetParent(this);
    m_bar->SetVisible(false);
    // UpdateScrollBar sets m_top before it sets the bar, so a change it causes itself matches here
    // and is ignored.
    m_bar->OnChange = [this](TComponent*) {
        if (m_bar->Position() != m_top) {
            m_top = m_bar->Position();
            m_box->Invalidate();
        }
    };
    m_box->OnPaint = [this](TPaintBox&, TDeviceContext& dc) {
        if (OnDrawBackground)
            OnDrawBackground(dc);
        // One row more than fits whole, so that a cut-off row at the bottom is painted too.
        const int32_t rows = VisibleRows() + 1;
        for (int32_t i = m_top; i < m_count && i < m_top + rows * m_columns; ++i) {
            const TRect r = ItemRect(i);
            if (r.IsEmpty() || !OnDrawItem)
                continue;
            dc.IntersectClipRect(r);
            OnDrawItem(dc, i, r, i == m_index);
            dc.RemoveClipRegion();
        }
    };
    m_box->OnMouseDown = [this](TPaintBox&, int x, int y) { ClickAt(x, y); };
    m_box->OnMouseMove = [this](TPaintBox&, int x, int y) {
        m_lastX = x;
        m_lastY = y;
        if (OnMouseMoveAt)
            OnMouseMoveAt(x, y);
    };
    // The double-click event brings no position, so the last one seen is used.
    m_box->OnDblClick = [this](TComponent*) { DoubleClickAt(m_lastX, m_lastY); };
    m_box->OnMouseWheel = [this](TPaintBox&, int delta, TShiftState) {
        // A delta of 120 goes up one row and -240 goes down two; the division drops any remainder.
        SetTopIndex(m_top - (delta / 120) * m_columns);
    };
    m_box->OnHint = [this](TPaintBox&, int x, int y) -> std::u16string {
        const int32_t item = ItemAt(x, y);
        return item >= 0 && OnHint ? OnHint(item) : std::u16string();
    };
}

void TPanelList::SetBounds(int left, int top, int width, int height) {
    TControl::SetBounds(left, top, width, height);
    UpdateScrollBar();
}

int32_t TPanelList::ListWidth() const { return std::max(0, Width() - (m_bar->Visible() ? kBarWidth : 0)); }

int32_t TPanelList::VisibleRows() const { return std::max(1, Height() / std::max(1, m_itemHeight)); }

void TPanelList::UpdateScrollBar() {
    // Rounded up: 7 items in 3 columns take 3 rows.
    const int32_t rows = (m_count + m_columns - 1) / m_columns;
    const bool bar = rows > VisibleRows();
    // Comes before the box is sized, because ListWidth depends on whether the bar is visible.
    m_bar->SetVisible(bar);
    m_bar->SetBounds(std::max(0, Width() - kBarWidth), 0, kBarWidth, Height());
    m_box->SetBounds(0, 0, ListWidth(), Height());
    const int32_t lastTop = std::max(0, rows - VisibleRows()) * m_columns;
    // The top item has to start a row: with 3 columns, 7 becomes 6. The clamp then keeps the last
    // page full where there are enough rows.
    m_top = std::clamp(m_top - m_top % m_columns, 0, lastTop);
    m_bar->LargeChange = std::max(1, VisibleRows() - 1) * m_columns;
    m_bar->SmallChange = m_columns;
    m_bar->SetControlPageSize(VisibleRows() * m_columns);
    m_bar->SetParams(m_top, 0, lastTop);
    m_box->Invalidate();
}

void TPanelList::SetCount(int32_t count) {
    m_count = std::max(0, count);
    // A highlight past the new end moves to the last item, or to -1 when the list is empty.
    if (m_index >= m_count)
        m_index = m_count - 1;
    UpdateScrollBar();
}

void TPanelList::SetItemHeight(int32_t height) {
    m_itemHeight = std::max(1, height);
    UpdateScrollBar();
}

void TPanelList::SetColumns(int32_t columns) {
    // At least 1, since the layout divides by it.
    m_columns = std::max(1, columns);
    UpdateScrollBar();
}

void TPanelList::SetItemIndex(int32_t index) {
    m_index = index >= 0 && index < m_count ? index : -1;
    // The highlighted item is scrolled into view.
    if (m_index >= 0) {
        const int32_t row = m_index / m_columns, top = m_top / m_columns;
        if (row < top)
            SetTopIndex(row * m_columns);
        else if (row >= top + VisibleRows())
            SetTopIndex((row - VisibleRows() + 1) * m_columns);
    }
    m_box->Invalidate();
}

void TPanelList::SetTopIndex(int32_t index) {
    m_top = index;
    UpdateScrollBar();
}

TRect TPanelList::ItemRect(int32_t index) const {
    // Items above the top or past the end get an empty rectangle, which painting skips.
    if (index < m_top || index >= m_count)
        return {};
    const int32_t cell = index - m_top;
    const int32_t width = ListWidth() / m_columns;
    const int32_t row = cell / m_columns, column = cell % m_columns;
    return {column * width, row * m_itemHeight, m_columns == 1 ? ListWidth() : (column + 1) * width,
            (row + 1) * m_itemHeight};
}

int32_t TPanelList::ItemAt(int32_t x, int32_t y) const {
    if (x < 0 || y < 0 || x >= ListWidth() || y >= Height())
        return -1;
    const int32_t width = std::max(1, ListWidth() / m_columns);
    // A width of 100 in 3 columns gives cells of 33; x = 99 would fall in a fourth column, so it
    // counts as the third.
    const int32_t column = std::min(m_columns - 1, x / width);
    const int32_t index = m_top + (y / m_itemHeight) * m_columns + column;
    return index < m_count ? index : -1;
}

void TPanelList::Invalidate() { m_box->Invalidate(); }

void TPanelList::ClickAt(int32_t x, int32_t y) {
    m_lastX = x;
    m_lastY = y;
    const int32_t item = ItemAt(x, y);
    // A click beside the items keeps the highlight, yet the click event still fires.
    if (item >= 0)
        SetItemIndex(item);
    if (OnItemClick)
        OnItemClick(this);
}

void TPanelList::DoubleClickAt(int32_t x, int32_t y) {
    m_lastX = x;
    m_lastY = y;
    if (OnItemDblClick)
        OnItemDblClick(this);
}
