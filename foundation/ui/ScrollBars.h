#pragma once

#include "foundation/ui/UnicodeControls.h"
#include "platform/Controls.h"
#include "platform/WorkArea.h"

#include <cstdint>
#include <functional>

// The document windows' scroll bar with a proportional thumb and 32-bit
// positions, and the toolbars' list boxes with their preview window.

class TScrollBar95 : public platform::TScrollBar {
public:
    explicit TScrollBar95(platform::TComponent* owner,
                          platform::TScrollBarKind kind = platform::TScrollBarKind::Horizontal);
    int32_t PageSize() const { return m_pageSize; }
    void SetPageSize(int32_t n);
    // While the thumb is dragged: the position it is dragged to.
    std::function<void(platform::TComponent* sender, int32_t position)> OnTrackBarDragEvent;
    // The drag ended or was taken away.
    platform::TNotifyEvent OnCancelMode;
    // The system cancelled the mouse mode.
    void CancelMode();

protected:
    void Scroll(platform::TScrollCode code) override;
    void MouseWheel(int delta) override;
    void CaptureLost() override;

private:
    int32_t m_pageSize = 18;
};

// What the toolbar lists need of the toolbar manager. Until it installs its
// own: no list sits on a toolbar and previews are on.
struct TToolbarListServices {
    std::function<bool(const platform::TControl& list)> IsOnToolbar;
    // A toolbar that does not belong to the main window.
    std::function<bool(const platform::TControl& list)> IsOnPopupToolbar;
    std::function<void()> KeepPopupToolbarOpen;
    std::function<bool()> ListPreviewsOn;
};
TToolbarListServices& ToolbarListServices();
void ResetToolbarListServices();

class TAdvComboBox : public TComboBoxW {
public:
    explicit TAdvComboBox(platform::TComponent* owner,
                          platform::TComboStyle style = platform::TComboStyle::DropDown);
    // The last drop-down ended by cancelling.
    bool ClosedByCancel = false;

protected:
    void DropDown() override;
    void SelectionChanged() override;
    void SelectionCancelled() override;
    bool AcceptTextWrite() override;
    bool KeyDown(uint16_t& key, platform::TShiftState shift) override;
};

class TComboBoxHint;
using TComboHintPaint = std::function<void(TComboBoxHint& hint, platform::TDeviceContext& dc, int itemIndex)>;

// A preview beside the open list of one combo box, painted by its owner
// for the highlighted item.
class TComboBoxHint : public platform::THintWindow {
public:
    TComboBoxHint(TAdvComboBox& comboBox, TComboHintPaint paint, int height, int width);
    ~TComboBoxHint() override;
    TAdvComboBox& ComboBox() const { return m_combo; }
    int LastPaintedIndex() const { return m_lastIndex; }
    void ShowHint();
    void HideHint();
    // One idle moment: repaints when the highlighted item changed.
    void Idle();

private:
    TAdvComboBox& m_combo;
    TComboHintPaint m_paint;
    std::function<void()> m_previousIdle;
    bool m_hooked = false;
    int m_lastIndex = -1;
    int m_width, m_height;
};

// Where the preview goes: right of the open list, or left of the combo box
// when it would pass the screen's right edge and the combo box sits in the
// right half.
int ComboHintLeft(int comboLeft, int comboWidth, int listWidth, int hintWidth, const platform::TScreenRect& screen);
