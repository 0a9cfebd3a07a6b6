/*
 * Draws the rows of a TDocMap in a paint box with two scroll bars and turns the mouse into clicks,
 * folds, level drags and move drags. RowsChanged has to follow a change of the map, since it works
 * out the bars and m_listHeight, on which scrolling and dragging depend. MouseDown records a
 * press, MouseMove may turn it into a drag, and MouseUp either clicks or hands the drag's result
 * to the map. Scroll positions live in the map's list, and a level drag previews itself through
 * the items' NewLevel.
 */
#include "shell/DocMapView.h"

#include "foundation/drawing/Colors.h"
#include "foundation/drawing/Drawing.h"
#include "foundation/settings/OptionsHolder.h"
#include "platform/Cursor.h"
#include "platform/EventLoopHooks.h"
#include "platform/FormFont.h"
#include "platform/Keyboard.h"
#include "shell/DocMap.h"
#include "shell/MainForm.h"

#include <algorithm>
#include <cstdlib>

using platform::TDeviceContext;
using platform::TRect;

namespace {

constexpr platform::TCursorId kCursorFinger = 20;
constexpr platform::TCursorId kCursorDragText = 8;
constexpr platform::TCursorId kCursorShiftHor = 45;
constexpr int32_t kFontPoints[5] = {16, 14, 11, 9, 8};
constexpr int32_t kBarSize = 16;
// Leaves room for the fold box, which PaintRow starts 11 pixels left of the text: at level 0 and
// unscrolled it begins at 7.
constexpr int32_t kTextLeft = 18;
constexpr int32_t kTop = 5;
constexpr int32_t kBoxSize = 9;
constexpr int32_t kAutoScrollMs = 200;

platform::TColorRef Ref(TColor color) { return platform::TColorRef(uint32_t(color)); }

const platform::TColorRef kHighlight = platform::Rgb(0x00, 0x78, 0xD7);
const platform::TColorRef kHighlightText = platform::Rgb(0xFF, 0xFF, 0xFF);
const platform::TColorRef kGrayText = platform::Rgb(0x80, 0x80, 0x80);

int32_t ShownLevels() { return Options().DocMap_Lvls; }

} // namespace

TDocMapView::TDocMapView(platform::TComponent* owner, TDocMap& map)
    : platform::TPanel(owner), m_map(map), m_autoScroll(std::make_unique<platform::TIntervalTimer>()) {
    Box = new platform::TPaintBox(this);
    Box->SetParent(this);
    Box->Color = uint32_t(SystemColor(TSystemColor::Window));
    VBar = new platform::TScrollBar(this, platform::TScrollBarKind::Vertical);
    VBar->SetParent(this);
    VBar->SetVisible(false);
    HBar = new platform::TScrollBar(this, platform::TScrollBarKind::Horizontal);
    HBar->SetParent(this);
    HBar->SetVisible(false);
    // m_suppressScroll marks positions set by the view itself, which must not be taken for the
    // user's scrolling.
    VBar->OnChange = [this](platform::TComponent*) {
        if (!m_suppressScroll)
            SetTopRow(VBar->Position());
    };
    HBar->OnChange = [this](platform::TComponent*) {
        if (m_suppressScroll || !m_map.Items())
            return;
        const int32_t page = HBar->ControlPageSize();
        m_map.Items()->HScroll = std::clamp(HBar->Position(), 0, std::max(0, m_contentWidth - page));
        Box->Invalidate();
    };
    Box->OnPaint = [this](platform::TPaintBox&, TDeviceContext& dc) { Paint(dc); };
    Box->OnMouseDown = [this](platform::TPaintBox&, int x, int y) { MouseDown(x, y); };
    Box->OnMouseMove = [this](platform::TPaintBox&, int x, int y) { MouseMove(x, y); };
    Box->OnMouseUp = [this](platform::TPaintBox&, int x, int y) {
        const platform::TInputState keys = platform::CurrentInputState();
        MouseUp(x, y, keys.Control, keys.Shift);
    };
    // The event brings no position, so the place of the last press is used.
    Box->OnDblClick = [this](platform::TComponent*) { DoubleClick(m_downX, m_downY); };
    Box->OnRightMouseDown = [this](platform::TPaintBox& box, int x, int y) {
        // The right button ends a drag; otherwise it opens the map's menu.
        if (m_dragging || m_captured) {
            CancelDrag();
            return;
        }
        if (TMainForm* main = GetMainForm()) {
            const platform::TPoint at = box.ClientToScreen({x, y});
            main->GetPopupMenu("DOCMAP").Native().Popup(at.X, at.Y);
        }
    };
    Box->OnMouseWheel = [this](platform::TPaintBox&, int delta, platform::TShiftState shift) {
        Wheel(delta, (shift & platform::ssShift) != 0);
    };
    Box->OnHint = [this](platform::TPaintBox&, int x, int y) { return CutOffHint(x, y); };
    MakeFont();
}

TDocMapView::~TDocMapView() = default;

void TDocMapView::MakeFont() {
    const int32_t size = std::clamp<int32_t>(Options().DocMap_FntSize, 0, 4);
    if (size == m_fontSize && m_font)
        return;
    m_fontSize = size;
    platform::TFontRequest request;
    request.FaceName = platform::FormFontFamilies().front();
    // Points become pixels at 96 to the inch, rounded by the added 36: 11 points give 1092 / 72,
    // so 15.
    request.Height = -(kFontPoints[size] * 96 + 36) / 72;
    m_font = platform::MakeFont(request);
    // The lower limit keeps the height from being 0, as rows are counted by dividing by it.
    m_rowHeight = std::max(11, m_font ? m_font->Metrics().Height : 11);
}

int32_t TDocMapView::TextWidth(const std::u16string& text) const {
    return m_font ? m_font->TextWidth(text) : int32_t(text.size()) * 6;
}

int32_t TDocMapView::TopRow() const { return m_map.Items() ? m_map.Items()->TopRow : 0; }

int32_t TDocMapView::HOffset() const { return m_needH && m_map.Items() ? m_map.Items()->HScroll : 0; }

void TDocMapView::SetTopRow(int32_t row) {
    TDocMapItems* items = m_map.Items();
    if (!items)
        return;
    const int32_t rows = int32_t(m_map.Rows().size());
    // With 30 rows, a list height of 100 and rows of 16 pixels, 6 rows fit and the top row may go
    // from 0 to 24.
    items->TopRow = std::clamp(row, 0, std::max(0, rows - m_listHeight / m_rowHeight));
    m_suppressScroll = true;
    if (m_needV)
        VBar->SetPosition(items->TopRow);
    m_suppressScroll = false;
    Box->Invalidate();
}

void TDocMapView::Arrange(int32_t width, int32_t height) {
    m_width = std::max(0, width);
    m_height = std::max(0, height);
    SetBounds(Left(), Top(), m_width, m_height);
    Box->SetBounds(0, 0, m_width, m_height);
    RowsChanged();
}

void TDocMapView::UpdateScrollBars() {
    const std::vector<int32_t>& rows = m_map.Rows();
    const TDocMapItems* items = m_map.Items();
    m_contentWidth = 0;
    for (int32_t index : rows) {
        const TDocMapItem& item = items->Items[size_t(index)];
        m_contentWidth = std::max(m_contentWidth, TextWidth(item.Text) + item.Level * kIndent + 15);
    }
    if (rows.empty())
        m_contentWidth = TextWidth(kNoHeading) + 4;
    m_contentWidth += 9;
    // Each bar takes 16 pixels from the other direction, so the horizontal one is tested again
    // once the vertical one is needed: content of 190 fits a width of 200 but not the 184 left
    // beside the bar. No third test is required, as m_needV is set by then.
    m_needH = m_width < m_contentWidth;
    m_listHeight = m_height - 10 - (m_needH ? kBarSize : 0);
    m_needV = m_listHeight < int32_t(rows.size()) * m_rowHeight;
    if (m_needV && !m_needH) {
        m_needH = m_width - kBarSize < m_contentWidth;
        if (m_needH)
            m_listHeight -= kBarSize;
    }
    m_suppressScroll = true;
    if (m_needH) {
        const int32_t page = m_width - (m_needV ? kBarSize : 0);
        HBar->SetBounds(2, m_height - kBarSize - 2, std::max(0, m_width - 4 - (m_needV ? kBarSize : 0)), kBarSize);
        // A bar that was hidden starts at 0; RowsChanged puts the list's own HScroll back
        // afterwards.
        if (!HBar->Visible())
            HBar->SetPosition(0);
        HBar->SetParams(HBar->Position(), 0, m_contentWidth);
        HBar->SetControlPageSize(page);
        HBar->SmallChange = kIndent;
        HBar->LargeChange = std::max(1, page * 9 / 10);
        HBar->SetVisible(true);
    } else {
        HBar->SetVisible(false);
    }
    if (m_needV) {
        const int32_t page = std::max(1, m_listHeight / m_rowHeight);
        VBar->SetBounds(m_width - kBarSize - 2, 2, kBarSize, std::max(0, m_height - 4 - (m_needH ? kBarSize : 0)));
        VBar->SetParams(VBar->Position(), 0, int32_t(rows.size()));
        VBar->SetControlPageSize(page);
        VBar->LargeChange = std::max(1, page * 9 / 10);
        VBar->SetVisible(true);
    } else {
        VBar->SetVisible(false);
    }
    m_suppressScroll = false;
}

void TDocMapView::RowsChanged() {
    // The font comes first, as the row height and text widths feed the layout below.
    MakeFont();
    TDocMapItems* items = m_map.Items();
    if (!items)
        return;
    UpdateScrollBars();
    const int32_t rows = int32_t(m_map.Rows().size());
    // The current row is brought into view when the map was refreshed; a mere change of size
    // leaves the user's scroll position alone.
    const bool refreshed = m_map.RefreshCount() != m_seenRefresh;
    m_seenRefresh = m_map.RefreshCount();
    if (refreshed && items->Current >= 0 && rows > 0) {
        const auto& list = m_map.Rows();
        const int32_t fit = std::max(1, m_listHeight / m_rowHeight);
        int32_t top = std::min(items->TopRow, rows - 1);
        while (top > 0 && list[size_t(top)] > items->Current)
            --top;
        const int32_t lowest = std::max(0, rows - fit);
        // Scrolls no further than needed: with 20 rows for items 0 to 19, 5 of them fitting, top 0
        // and Current 7, the loop stops at 3, where the last fitting row is 7.
        while (top < lowest && list[size_t(std::min(rows - 1, top + fit - 1))] < items->Current)
            ++top;
        items->TopRow = top;
    }
    m_suppressScroll = true;
    if (m_needH)
        HBar->SetPosition(items->HScroll);
    m_suppressScroll = false;
    SetTopRow(items->TopRow);
}

int32_t TDocMapView::RowAt(int32_t y) const {
    if (y < kTop)
        return -1;
    // With rows of 16 pixels and top row 3, y 37 gives (37 - 5) / 16 + 3, row 5. Space below the
    // last row gives -1.
    const int32_t row = (y - kTop) / m_rowHeight + TopRow();
    return row < int32_t(m_map.Rows().size()) ? row : -1;
}

int32_t TDocMapView::TextRowAt(int32_t x, int32_t y) const {
    const int32_t row = RowAt(y);
    if (row < 0)
        return -1;
    const TDocMapItem& item = m_map.Items()->Items[size_t(m_map.Rows()[size_t(row)])];
    // The same cell that PaintRow fills, so a hit matches what is drawn.
    const int32_t x0 = item.Level * kIndent - HOffset() + kTextLeft;
    return x >= x0 && x < x0 + TextWidth(item.Text) + 4 ? row : -1;
}

std::u16string TDocMapView::CutOffHint(int32_t x, int32_t y) const {
    const int32_t right = m_width - 2 - (m_needV ? kBarSize : 0);
    if (x <= 2 || x >= right || y < kTop || (m_needH && y >= m_height - 2 - kBarSize))
        return {};
    const int32_t row = TextRowAt(x, y);
    if (row < 0)
        return {};
    const TDocMapItem& item = m_map.Items()->Items[size_t(m_map.Rows()[size_t(row)])];
    const int32_t x0 = item.Level * kIndent - HOffset() + kTextLeft;
    const int32_t top = (row - TopRow()) * m_rowHeight + kTop;
    // A row at the bottom may stick out by up to a third of its height before it counts as cut.
    const bool cut = x0 + TextWidth(item.Text) + 4 > right || x0 < 2 ||
                     top + m_rowHeight > kTop + m_listHeight + m_rowHeight / 3;
    return cut ? item.Text : std::u16string();
}

bool TDocMapView::HasChildren(int32_t index, int32_t level) const {
    const TDocMapItems& items = *m_map.Items();
    // The search goes on past headings too deep to be shown: with levels 0 and 1 shown, a level 0
    // heading followed by levels 3 and 1 has a child to unfold, one followed by 3 and 0 has none.
    for (int32_t i = index + 1; i < items.Count(); ++i) {
        const int32_t l = items.Items[size_t(i)].Level;
        if (l <= level)
            return false;
        if (l <= ShownLevels())
            return true;
    }
    return false;
}

// --- Painting ---------------------------------------------------------------------

void TDocMapView::Paint(TDeviceContext& dc) {
    MakeFont();
    dc.SelectFont(m_font);
    dc.SetBkMode(platform::TBkMode::Transparent);
    const int32_t right = m_width - 2 - (m_needV ? kBarSize : 0);
    const int32_t bottom = m_height - 2 - (m_needH ? kBarSize : 0);
    dc.FillRect({2, 2, right, bottom}, Ref(SystemColor(TSystemColor::Window)));
    dc.IntersectClipRect({2, 2, right, bottom});
    const std::vector<int32_t>& rows = m_map.Rows();
    if (rows.empty()) {
        dc.SetTextColor(kGrayText);
        dc.ExtTextOut(7 - HOffset(), kTop, kNoHeading);
    }
    // Rounded up, so a row partly in view is painted as well; the clip region keeps it off the
    // frame and the bars.
    const int32_t fit = (m_height - (m_needH ? kBarSize : 0) - 7 + m_rowHeight - 1) / m_rowHeight;
    for (int32_t row = TopRow(); row < int32_t(rows.size()) && row < TopRow() + fit; ++row)
        PaintRow(dc, row, right);
    if (m_dragging && !m_levelDrag && m_targetRow != kNone) {
        // The drop mark is a two pixel line on the border above the target row; for a target equal
        // to the row count it lies below the last row.
        const int32_t y = (m_targetRow - TopRow()) * m_rowHeight + 4;
        dc.InvertRect({2, y, right, y + 2});
    }
    dc.RemoveClipRegion();
    if (m_needH && m_needV)
        dc.FillRect({right, bottom, m_width - 2, m_height - 2}, Ref(SystemColor(TSystemColor::ButtonFace)));
    Draw3DFrame(dc, {0, 0, m_width, m_height}, RgbColor(0x80, 0x80, 0x80), RgbColor(0xFF, 0xFF, 0xFF));
    Draw3DFrame(dc, {1, 1, m_width - 1, m_height - 1}, RgbColor(0x40, 0x40, 0x40), RgbColor(0xC0, 0xC0, 0xC0));
}

void TDocMapView::PaintRow(TDeviceContext& dc, int32_t row, int32_t) {
    const TDocMapItems& items = *m_map.Items();
    const int32_t index = m_map.Rows()[size_t(row)];
    const TDocMapItem& item = items.Items[size_t(index)];
    // During a level drag the row moves to the level it would get, while the item's Level stays
    // unchanged.
    const int32_t level = m_dragging && m_levelDrag ? item.NewLevel : item.Level;
    const int32_t x = level * kIndent - HOffset() + kTextLeft;
    const int32_t y = (row - TopRow()) * m_rowHeight + kTop;
    const platform::TColorRef text = Ref(SystemColor(TSystemColor::WindowText));
    if (HasChildren(index, item.Level)) {
        const int32_t bx = x - 11, by = y + (m_rowHeight - kBoxSize) / 2;
        dc.FillRect({bx, by, bx + kBoxSize, by + kBoxSize}, text);
        dc.FillRect({bx + 1, by + 1, bx + kBoxSize - 1, by + kBoxSize - 1}, Ref(SystemColor(TSystemColor::Window)));
        // The horizontal stroke alone is a minus; the vertical one added for a collapsed heading
        // makes it a plus.
        dc.FillRect({bx + 2, by + 4, bx + 7, by + 5}, text);
        if (item.Collapsed)
            dc.FillRect({bx + 4, by + 2, bx + 5, by + 7}, text);
    }
    const bool highlighted = item.Selected || (index == items.Current && SelectedCount(items) == 0);
    const TRect cell{x, y, x + TextWidth(item.Text) + 4, y + m_rowHeight};
    dc.FillRect(cell, highlighted ? kHighlight : Ref(SystemColor(TSystemColor::Window)));
    dc.SetTextColor(highlighted ? kHighlightText : text);
    dc.ExtTextOut(x + 2, y, item.Text);
    if (index == items.Current)
        dc.DrawFocusRect(cell);
}

// --- Mouse ------------------------------------------------------------------------

void TDocMapView::ClickAt(int32_t x, int32_t y, bool doubleClick, bool ctrl, bool shift) {
    if ((m_needV && x >= m_width - 2 - kBarSize) || (m_needH && y >= m_height - 2 - kBarSize))
        return;
    const int32_t row = RowAt(y);
    if (row < 0)
        return;
    const int32_t index = m_map.Rows()[size_t(row)];
    const TDocMapItem& item = m_map.Items()->Items[size_t(index)];
    const int32_t x0 = item.Level * kIndent - HOffset() + kTextLeft;
    if (x >= x0 && x < x0 + TextWidth(item.Text) + 4) {
        if (doubleClick)
            m_map.ToggleCollapsed(row);
        else
            m_map.ClickRow(row, ctrl, shift, false);
    } else if (!doubleClick && x >= x0 - 11 && x < x0 - 2 && HasChildren(index, item.Level)) {
        // The 9 pixels of the fold box were hit. It reacts to single clicks, so a double click
        // there does not fold a second time.
        m_map.ToggleCollapsed(row);
    } else {
        return;
    }
    RowsChanged();
}

void TDocMapView::MouseDown(int32_t x, int32_t y) {
    // A cancelled drag swallows its own release; a new press starts afresh.
    m_ignoreButtonUp = false;
    m_downX = x;
    m_downY = y;
    // A press off the text, on the fold box for example, cannot become a drag but still clicks on
    // release.
    m_captured = TextRowAt(x, y) >= 0;
}

void TDocMapView::StartLevelDrag() {
    const TDocMapItems& items = *m_map.Items();
    const std::vector<int32_t> affected = m_map.AffectedItems();
    if (affected.empty())
        return;
    m_lowest = 8;
    m_room = 8;
    m_sameLevel = true;
    const int32_t first = items.Items[size_t(affected.front())].Level;
    for (int32_t index : affected) {
        const int32_t level = items.Items[size_t(index)].Level;
        m_lowest = std::min(m_lowest, level);
        // The heading with the least room limits the rest: levels 1 and 3 with 0 to 5 shown give a
        // room of 2 and a lowest of 1, so the drag runs from -1 to 2. Headings already deeper than
        // the shown levels, inside a collapsed one, may go down to 8.
        m_room = std::min(m_room, (level <= ShownLevels() ? ShownLevels() : 8) - level);
        m_sameLevel = m_sameLevel && level == first;
    }
    m_room = std::max(0, m_room);
    m_dragging = true;
    m_levelDrag = true;
    // kNone stands for no position yet, so the first tracking is not taken for an unchanged one.
    m_levelDelta = kNone;
    platform::SetCursorNow(*Box, kCursorShiftHor);
}

void TDocMapView::MouseMove(int32_t x, int32_t y) {
    if (!m_captured) {
        platform::SetCursorNow(*Box, TextRowAt(x, y) >= 0 ? kCursorFinger : platform::crArrow);
        return;
    }
    if (m_dragging) {
        if (m_levelDrag)
            TrackLevelDrag(x);
        else
            TrackMoveDrag(y);
        return;
    }
    const int32_t dx = std::abs(x - m_downX), dy = std::abs(y - m_downY);
    if (dx <= 1 && dy <= 1)
        return;
    // Dragging starts from a selected heading.
    const int32_t downRow = RowAt(m_downY);
    // An unselected heading is clicked first, which clears the other marks; otherwise the drag
    // would move the earlier selection instead of the heading under the pointer.
    if (downRow >= 0 && !m_map.Items()->Items[size_t(m_map.Rows()[size_t(downRow)])].Selected)
        ClickAt(m_downX, m_downY, false, false, false);
    const int32_t rows = int32_t(m_map.Rows().size());
    // The first clear direction decides: 5 pixels up or down start a move, more than 4 sideways
    // with less than 5 of height a level change. With fewer than two rows there is nothing to
    // reorder, so a sideways drag counts whatever the height.
    if ((dy < 5 || rows < 2) && dx > 4 && ShownLevels() > 0) {
        StartLevelDrag();
        if (m_dragging)
            TrackLevelDrag(x);
    } else if (dy >= 5 && rows >= 2) {
        m_dragging = true;
        m_levelDrag = false;
        m_targetRow = kNone;
        platform::SetCursorNow(*Box, kCursorDragText);
        TrackMoveDrag(y);
    }
}

void TDocMapView::TrackLevelDrag(int32_t x) {
    const int32_t distance = std::abs(x - m_downX);
    // A remainder of more than 10 pixels counts as one more step.
    int32_t steps = distance / kIndent + (distance % kIndent > 10 ? 1 : 0);
    if (x < m_downX)
        steps = -steps;
    // The pointer is held to the levels the headings can reach.
    steps = std::clamp(steps, -m_lowest, m_room);
    if (steps * kIndent == m_levelDelta)
        return;
    m_levelDelta = steps * kIndent;
    TDocMapItems& items = *m_map.Items();
    // Starts again from the real levels, so steps are counted from the press and do not add up
    // from one movement to the next.
    for (TDocMapItem& item : items.Items)
        item.NewLevel = item.Level;
    for (int32_t index : m_map.AffectedItems())
        items.Items[size_t(index)].NewLevel = items.Items[size_t(index)].Level + steps;
    if (m_sameLevel)
        ShowLevelHint();
    Box->Invalidate();
}

std::u16string TDocMapView::LevelHintText() const {
    if (!m_dragging || !m_levelDrag || !m_sameLevel || m_levelDelta == kNone)
        return {};
    const std::vector<int32_t> affected = m_map.AffectedItems();
    if (affected.empty())
        return {};
    // Levels count from 0 inside and from 1 for the user, so NewLevel 0 reads "Level 1".
    const int32_t level = m_map.Items()->Items[size_t(affected.front())].NewLevel + 1;
    std::string text = "Level " + std::to_string(level);
    return std::u16string(text.begin(), text.end());
}

void TDocMapView::ShowLevelHint() {
    const std::u16string text = LevelHintText();
    if (text.empty())
        return;
    if (!m_levelHint) {
        // Created once and reused; its painting asks for the text anew, so it shows the level of
        // the moment.
        m_levelHint = std::make_unique<platform::THintWindow>(nullptr);
        m_levelHint->Color = 0xE1FFFF; // the tool-tip background
        m_levelHint->OnPaint = [this](platform::THintWindow&, TDeviceContext& dc) {
            dc.SelectFont(m_font);
            dc.SetBkMode(platform::TBkMode::Transparent);
            dc.SetTextColor(0);
            dc.ExtTextOut(3, 1, LevelHintText());
        };
    }
    const std::vector<int32_t> affected = m_map.AffectedItems();
    // front() is allowed here, because LevelHintText gives an empty text when nothing is affected.
    const int32_t newLevel = m_map.Items()->Items[size_t(affected.front())].NewLevel;
    const int32_t downRow = std::max(0, RowAt(m_downY));
    const platform::TPoint at =
        Box->ClientToScreen({newLevel * kIndent - HOffset() + kTextLeft, (downRow - TopRow() + 1) * m_rowHeight + kTop + 3});
    m_levelHint->SetBounds(at.X, at.Y, TextWidth(text) + 8, m_rowHeight + 2);
    m_levelHint->ShowNoActivate();
    m_levelHint->Repaint();
}

bool TDocMapView::AutoScrolling() const { return m_autoScroll->IsActive(); }

void TDocMapView::TrackMoveDrag(int32_t y) {
    const int32_t rows = int32_t(m_map.Rows().size());
    if (y >= 0 && y < kTop + m_listHeight) {
        m_autoScroll->Stop();
        // The target is a gap between rows, taken from the nearest border: with rows of 16 pixels
        // and top row 0, y 12 gives 0 and y 13 gives 1. The row count itself means after the last
        // row.
        const int32_t target =
            std::clamp(int32_t((y - kTop + m_rowHeight / 2) / m_rowHeight) + TopRow(), 0, rows);
        if (target != m_targetRow) {
            m_targetRow = target;
            Box->Invalidate();
        }
        return;
    }
    // Outside the list the timer scrolls on even with the mouse held still, and AutoScrollTick
    // sets the target meanwhile.
    m_scrollDirection = y < 0 ? -1 : 1;
    if (m_needV && !m_autoScroll->IsActive())
        m_autoScroll->Start(kAutoScrollMs, [this] { AutoScrollTick(); });
}

void TDocMapView::AutoScrollTick() {
    if (!m_dragging || m_levelDrag) {
        m_autoScroll->Stop();
        return;
    }
    SetTopRow(TopRow() + m_scrollDirection);
    const int32_t fit = std::max(1, m_listHeight / m_rowHeight);
    // Upwards the gap is the one above the first row in view, downwards the one below the last
    // that fits.
    m_targetRow = m_scrollDirection < 0 ? TopRow() : std::min(int32_t(m_map.Rows().size()), TopRow() + fit);
    Box->Invalidate();
}

void TDocMapView::EndDrag() {
    m_autoScroll->Stop();
    if (m_levelHint)
        m_levelHint->Hide();
    m_captured = false;
    m_dragging = false;
    m_targetRow = kNone;
    m_levelDelta = kNone;
    platform::SetCursorNow(*Box, platform::crArrow);
}

void TDocMapView::MouseUp(int32_t x, int32_t y, bool ctrl, bool shift) {
    if (m_ignoreButtonUp) {
        m_ignoreButtonUp = false;
        m_captured = false;
        return;
    }
    if (!m_dragging) {
        m_captured = false;
        ClickAt(x, y, false, ctrl, shift);
        return;
    }
    // Read before EndDrag, which resets the target row and the level offset.
    const bool level = m_levelDrag;
    const int32_t steps = LevelSteps();
    const int32_t target = m_targetRow;
    EndDrag();
    if (level && steps != kNone && steps != 0)
        m_map.ShiftLevelsByDrag(steps);
    else if (!level && target != kNone)
        m_map.MoveHeadings(target);
    // The preview values go back to the items' levels, so they do not outlast the drag.
    if (TDocMapItems* items = m_map.Items())
        for (TDocMapItem& item : items->Items)
            item.NewLevel = item.Level;
    RowsChanged();
}

void TDocMapView::DoubleClick(int32_t x, int32_t y) { ClickAt(x, y, true, false, false); }

void TDocMapView::CancelDrag() {
    // Has to be worked out before EndDrag clears these fields.
    const bool repaint = m_dragging && (m_targetRow != kNone || m_levelDelta != kNone);
    EndDrag();
    if (TDocMapItems* items = m_map.Items())
        for (TDocMapItem& item : items->Items)
            item.NewLevel = item.Level;
    // The release of the button still to come must neither click nor drop.
    m_ignoreButtonUp = true;
    if (repaint)
        Box->Invalidate();
}

void TDocMapView::Wheel(int32_t delta, bool shift) {
    if (!m_needV || delta == 0)
        return;
    const int32_t page = std::max(1, m_listHeight / m_rowHeight);
    const int32_t lines = platform::WheelScrollLines();
    // A full notch is 120: 240 makes 2, and a smaller turn such as 40 still counts as 1.
    const int32_t notches = delta / 120 != 0 ? delta / 120 : (delta > 0 ? 1 : -1);
    const int32_t step = shift || lines <= 0 || lines >= page ? page : lines;
    // Positive deltas go up: one notch at 3 lines takes top row 10 to 7. SetTopRow holds the
    // position at either end.
    SetTopRow(TopRow() - notches * step);
}
