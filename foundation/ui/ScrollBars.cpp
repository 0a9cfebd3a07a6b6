/*
 * Gives a scroll bar whole thumb positions and clamped wheel steps, and gives combo boxes cancel
 * handling and a preview window beside the open list. The combo boxes and the preview share one
 * set of toolbar services, which tells them whether they sit on a toolbar and whether previews are
 * on. Opening the list shows the preview and chains into the idle handler; each idle moment then
 * compares the current index and repaints on a change. Closing the list puts the former idle
 * handler back.
 */
#include "foundation/ui/ScrollBars.h"

#include "foundation/drawing/Colors.h"
#include "foundation/sound/Sounds.h"
#include "foundation/ui/FormBase.h"

#include <algorithm>

using namespace platform;

// ---------------------------------------------------------------- TScrollBar95

TScrollBar95::TScrollBar95(TComponent* owner, TScrollBarKind kind) : TScrollBar(owner, kind) {
    SetPageSize(18);
}

void TScrollBar95::SetPageSize(int32_t n) {
    m_pageSize = n;
    SetControlPageSize(n);
}

void TScrollBar95::Scroll(TScrollCode code) {
    // The thumb's position comes whole, never through a 16-bit field.
    if (code == TScrollCode::ThumbTrack && OnTrackBarDragEvent)
        OnTrackBarDragEvent(this, TrackPosition());
    TScrollBar::Scroll(code);
}

// Only whole notches of 120 count: a delta of 60 gives 0 and is dropped, not saved up. From
// position 50, with 3 wheel lines and SmallChange 1, a delta of 240 moves to 44.
void TScrollBar95::MouseWheel(int delta) {
    int64_t notches = delta / 120;
    if (notches == 0)
        return;
    int64_t position = int64_t(Position()) - notches * WheelScrollLines() * SmallChange;
    // Max 100 and page 18 stop the wheel at 82. A page larger than the range would put this below
    // Min, and std::clamp needs ordered bounds, so Min is the floor.
    int64_t top = std::max<int64_t>(Min(), int64_t(Max()) - m_pageSize);
    SetPosition(static_cast<int32_t>(std::clamp<int64_t>(position, Min(), top)));
}

void TScrollBar95::CaptureLost() {
    if (OnCancelMode)
        OnCancelMode(this);
}

void TScrollBar95::CancelMode() { CaptureLost(); }

// ---------------------------------------------------------------- toolbar services

namespace {

TToolbarListServices DefaultToolbarServices() {
    TToolbarListServices s;
    s.IsOnToolbar = [](const TControl&) { return false; };
    s.IsOnPopupToolbar = [](const TControl&) { return false; };
    s.KeepPopupToolbarOpen = [] {};
    s.ListPreviewsOn = [] { return true; };
    return s;
}

// The callers below invoke these functions without testing them, so each must stay set; calling an
// empty std::function throws.
TToolbarListServices g_toolbar = DefaultToolbarServices();

} // namespace

TToolbarListServices& ToolbarListServices() { return g_toolbar; }
void ResetToolbarListServices() { g_toolbar = DefaultToolbarServices(); }

// ---------------------------------------------------------------- TAdvComboBox

constexpr int32_t kEventListDrop = 410;

TAdvComboBox::TAdvComboBox(TComponent* owner, TComboStyle style) : TComboBoxW(owner, style) {}

void TAdvComboBox::DropDown() {
    ClosedByCancel = false;
    PlayEvent(kEventListDrop);
    TComboBoxW::DropDown();
}

void TAdvComboBox::SelectionChanged() {
    // The first change reported after a cancel is swallowed and uses up the flag; later ones go
    // through.
    if (ClosedByCancel) {
        ClosedByCancel = false;
        return;
    }
    TComboBoxW::SelectionChanged();
}

void TAdvComboBox::SelectionCancelled() {
    ClosedByCancel = true;
    if (!g_toolbar.IsOnToolbar(*this))
        return;
    if (g_toolbar.IsOnPopupToolbar(*this))
        g_toolbar.KeepPopupToolbarOpen();
    // The toolbar's own Esc handling ends the choice.
    PostKeyDown(kVkEscape);
}

bool TAdvComboBox::AcceptTextWrite() { return !(Style() == TComboStyle::DropDown && ClosedByCancel); }

bool TAdvComboBox::KeyDown(uint16_t& key, TShiftState shift) {
    if ((key == kVkUp || key == kVkDown) && !DroppedDown() && !(shift & ssAlt)) {
        // From the keyboard the list opens rather than choosing the next item.
        if (OnKeyDown) {
            // The handler runs here because this branch returns without reaching the base KeyDown.
            // By setting key to 0 it keeps the list closed.
            OnKeyDown(this, key, shift);
            if (key == 0)
                return true;
        }
        DoDropDown();
        return true;
    }
    return TComboBoxW::KeyDown(key, shift);
}

// ---------------------------------------------------------------- TComboBoxHint

int ComboHintLeft(int comboLeft, int comboWidth, int listWidth, int hintWidth, const TScreenRect& screen) {
    // On a screen from 0 to 1920, a combo box at 1700, 100 wide, with a 150 wide list and a 200
    // wide hint, gives 1850; the hint would end at 2050, so it moves to 1500.
    int left = comboLeft + listWidth;
    int width = screen.Right - screen.Left;
    if (left + hintWidth > screen.Left + width && comboLeft + comboWidth / 2 > width / 2)
        left = comboLeft - hintWidth;
    return left;
}

TComboBoxHint::TComboBoxHint(TAdvComboBox& comboBox, TComboHintPaint paint, int height, int width)
    : THintWindow(&comboBox), m_combo(comboBox), m_paint(std::move(paint)), m_width(width), m_height(height) {
    // These assignments replace any handlers the combo box already had for the two events.
    m_combo.OnDropDown = [this](TComponent*) { ShowHint(); };
    m_combo.OnCloseUp = [this](TComponent*) { HideHint(); };
    OnPaint = [this](THintWindow&, TDeviceContext& dc) {
        if (m_paint)
            m_paint(*this, dc, m_lastIndex);
    };
}

TComboBoxHint::~TComboBoxHint() {
    if (m_hooked)
        SetIdleHandler(m_previousIdle);
}

void TComboBoxHint::ShowHint() {
    if (g_toolbar.IsOnToolbar(m_combo) && !g_toolbar.ListPreviewsOn())
        return;
    uint32_t background = static_cast<uint32_t>(SystemColor(TSystemColor::Window));
    if (TColorManager* colors = ColorManager())
        background = static_cast<uint32_t>(colors->CurrentPalette().Item(kSchemePageBackground).Color());
    Color = background;
    int x = 0, y = 0;
    ClientOriginOnScreen(m_combo, x, y);
    TScreenRect screen = FormServices().MainWindowScreen();
    int left = ComboHintLeft(x, m_combo.Width(), m_combo.DropDownWidth(), m_width, screen);
    SetBounds(left, y + m_combo.Height(), m_width, m_height);
    ShowNoActivate();
    // Hooking twice would save this handler as its own predecessor, and it would then call itself
    // without end.
    if (!m_hooked) {
        m_previousIdle = IdleHandler();
        m_hooked = true;
        SetIdleHandler([this] {
            Idle();
            if (m_previousIdle)
                m_previousIdle();
        });
    }
}

void TComboBoxHint::HideHint() {
    if (g_toolbar.IsOnToolbar(m_combo) && !g_toolbar.ListPreviewsOn())
        return;
    if (m_hooked) {
        m_hooked = false;
        SetIdleHandler(m_previousIdle);
        m_previousIdle = nullptr;
    }
    Hide();
}

void TComboBoxHint::Idle() {
    // While the list is open the highlighted item is the one to preview.
    int index = m_combo.DroppedDown() ? m_combo.HighlightedIndex() : m_combo.ItemIndex();
    if (index == m_lastIndex)
        return;
    m_lastIndex = index;
    Repaint();
}
