#pragma once

#include "platform/Controls.h"
#include "platform/FontEngine.h"
#include "platform/PaintBox.h"

#include <cstdint>
#include <memory>
#include <string>

class TDocMap;

namespace platform {
class TIntervalTimer;
}

// The headings page's face: the map's rows drawn as an outline with fold
// boxes, clicked, scrolled and dragged. A drag up or down moves the dragged
// headings with their text; a drag sideways changes their level.
class TDocMapView final : public platform::TPanel {
public:
    static constexpr int32_t kIndent = 22;
    static constexpr int32_t kNone = INT32_MIN;

    TDocMapView(platform::TComponent* owner, TDocMap& map);
    ~TDocMapView() override;

    // The page's size; lays out the bars and repaints.
    void Arrange(int32_t width, int32_t height);
    // The map's rows changed: the font, the scroll bars and the top row follow.
    void RowsChanged();

    int32_t RowHeight() const { return m_rowHeight; }
    int32_t TopRow() const;
    void SetTopRow(int32_t row);
    int32_t HOffset() const;
    int32_t ListHeight() const { return m_listHeight; }
    // The row under a point of the box; -1 outside the rows.
    int32_t RowAt(int32_t y) const;
    // The row whose text lies under the point; -1 when none.
    int32_t TextRowAt(int32_t x, int32_t y) const;
    int32_t TextWidth(const std::u16string& text) const;
    // The full text of a cut-off heading under the point; empty when the
    // heading shows whole or the point is not on its text.
    std::u16string CutOffHint(int32_t x, int32_t y) const;

    // The mouse, in the box's pixels; the keys held come with the release.
    void MouseDown(int32_t x, int32_t y);
    void MouseMove(int32_t x, int32_t y);
    void MouseUp(int32_t x, int32_t y, bool ctrl, bool shift);
    void DoubleClick(int32_t x, int32_t y);
    // Capture lost or the right button: the drag ends without a drop.
    void CancelDrag();
    void Wheel(int32_t delta, bool shift);

    bool Dragging() const { return m_dragging; }
    bool LevelDrag() const { return m_levelDrag; }
    int32_t TargetRow() const { return m_targetRow; }
    // Levels of a level drag, right positive; kNone before the first step.
    int32_t LevelSteps() const { return m_levelDelta == kNone ? kNone : m_levelDelta / kIndent; }
    // The "Level %d" hint of a level drag of headings of one level.
    std::u16string LevelHintText() const;
    bool AutoScrolling() const;

    platform::TPaintBox* Box = nullptr;
    platform::TScrollBar* VBar = nullptr;
    platform::TScrollBar* HBar = nullptr;

private:
    void MakeFont();
    void UpdateScrollBars();
    void Paint(platform::TDeviceContext& dc);
    void PaintRow(platform::TDeviceContext& dc, int32_t row, int32_t width);
    bool HasChildren(int32_t item, int32_t level) const;
    void ClickAt(int32_t x, int32_t y, bool doubleClick, bool ctrl, bool shift);
    void StartLevelDrag();
    void TrackLevelDrag(int32_t x);
    void TrackMoveDrag(int32_t y);
    void AutoScrollTick();
    void ShowLevelHint();
    void EndDrag();

    TDocMap& m_map;
    platform::TFontRef m_font;
    int32_t m_fontSize = -1;
    int32_t m_rowHeight = 11;
    int32_t m_width = 0, m_height = 0;
    int32_t m_contentWidth = 0;
    int32_t m_listHeight = 0;
    bool m_needH = false, m_needV = false;
    bool m_suppressScroll = false;
    uint32_t m_seenRefresh = 0;

    bool m_captured = false;
    int32_t m_downX = 0, m_downY = 0;
    bool m_dragging = false;
    bool m_levelDrag = false;
    int32_t m_targetRow = kNone;
    int32_t m_levelDelta = kNone;
    int32_t m_lowest = 0, m_room = 0; // levels a level drag may go left and right
    bool m_sameLevel = false;
    bool m_ignoreButtonUp = false;
    int32_t m_scrollDirection = 0;
    std::unique_ptr<platform::TIntervalTimer> m_autoScroll;
    std::unique_ptr<platform::THintWindow> m_levelHint;
};
