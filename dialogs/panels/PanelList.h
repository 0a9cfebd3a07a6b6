#pragma once

#include "platform/Controls.h"
#include "platform/DeviceContext.h"
#include "platform/PaintBox.h"

#include <cstdint>
#include <functional>
#include <string>

// The control board's owner-drawn lists: fixed cells in one or more columns
// (filled top to bottom, then left to right), a scroll bar for the rows
// that do not fit, and a highlighted item.
class TPanelList final : public platform::TPanel {
public:
    explicit TPanelList(platform::TComponent* owner);

    int32_t Count() const { return m_count; }
    void SetCount(int32_t count);
    int32_t ItemHeight() const { return m_itemHeight; }
    void SetItemHeight(int32_t height);
    // One column of the full width when 1; else cells of width / columns.
    int32_t Columns() const { return m_columns; }
    void SetColumns(int32_t columns);
    // -1 for none.
    int32_t ItemIndex() const { return m_index; }
    void SetItemIndex(int32_t index);
    int32_t TopIndex() const { return m_top; }
    void SetTopIndex(int32_t index);
    // The rows of whole cells that fit; at least 1.
    int32_t VisibleRows() const;
    // The item at a point of the list; -1 for none.
    int32_t ItemAt(int32_t x, int32_t y) const;
    platform::TRect ItemRect(int32_t index) const;
    void Invalidate();
    void SetBounds(int left, int top, int width, int height);
    // The list's face as it would be painted now.
    platform::TImage Render() { return m_box->Render(); }

    std::function<void(platform::TDeviceContext& dc, int32_t index, const platform::TRect& rect, bool selected)>
        OnDrawItem;
    // The part of the list that no cell covers, before the cells.
    std::function<void(platform::TDeviceContext& dc)> OnDrawBackground;
    platform::TNotifyEvent OnItemClick;    // after the highlight moved to the clicked item
    platform::TNotifyEvent OnItemDblClick;
    std::function<std::u16string(int32_t index)> OnHint;
    // The mouse moved over the list, in the list's pixels.
    std::function<void(int32_t x, int32_t y)> OnMouseMoveAt;

    // What the user does, also callable without a message loop.
    void ClickAt(int32_t x, int32_t y);
    void DoubleClickAt(int32_t x, int32_t y);

private:
    void UpdateScrollBar();
    int32_t ListWidth() const;

    platform::TPaintBox* m_box;
    platform::TScrollBar* m_bar;
    int32_t m_count = 0;
    int32_t m_itemHeight = 18;
    int32_t m_columns = 1;
    int32_t m_index = -1;
    int32_t m_top = 0;
    int32_t m_lastX = 0, m_lastY = 0;
};
