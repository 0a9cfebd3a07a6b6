// The up-down arrows and the scroll bar, with the scroll codes the owner
// is told.
#include "platform/Controls.h"
#include "platform/ControlWidget_p.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace platform {

// Stacks two tool buttons without a gap, the up arrow for btNext above the down arrow for btPrev.
// Each lambda captures its own `type`, so both buttons share ClickArrow.
TUpDown::TUpDown(TComponent* owner) : TControl(owner, new QWidget) {
    auto* w = static_cast<QWidget*>(Widget());
    auto* layout = new QVBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (TUDBtnType type : {TUDBtnType::btNext, TUDBtnType::btPrev}) {
        auto* b = new QToolButton(w);
        b->setArrowType(type == TUDBtnType::btNext ? Qt::UpArrow : Qt::DownArrow);
        // While an arrow is held down its click repeats, so OnArrowClick is called again and again
        // until the release.
        b->setAutoRepeat(true);
        // Clicking an arrow leaves the keyboard focus where it was.
        b->setFocusPolicy(Qt::NoFocus);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        layout->addWidget(b);
        QObject::connect(b, &QToolButton::clicked, b, [this, type] { ClickArrow(type); });
    }
    w->resize(17, 21);
}

void TUpDown::ClickArrow(TUDBtnType button) {
    if (Enabled() && OnArrowClick)
        OnArrowClick(this, button);
}

// ---------------------------------------------------------------- scroll bar

namespace {

class TQtScrollBar : public QScrollBar {
public:
    // The control is still under construction when it passes itself in, so the pointer may only be
    // stored here, not used.
    TQtScrollBar(TScrollBar* control, Qt::Orientation o) : QScrollBar(o), m_control(control) {}
    TScrollBar* m_control;

protected:
    void wheelEvent(QWheelEvent* event) override {
        // Vertical movement wins; the horizontal one counts only when there is none, so a sideways
        // wheel moves the bar as well.
        int delta = event->angleDelta().y() != 0 ? event->angleDelta().y() : event->angleDelta().x();
        m_control->DoMouseWheel(delta);
        // Accepting the event keeps it from going on to the parent widget, which might scroll a
        // second time.
        event->accept();
    }
    // A right press stays with the bar: its menu follows, not the view's.
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::RightButton) {
            event->accept();
            return;
        }
        QScrollBar::mousePressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::RightButton) {
            event->accept();
            return;
        }
        QScrollBar::mouseReleaseEvent(event);
    }
    // The program's menu, taken by the control's filter, in place of the
    // toolkit's scrolling menu.
    void contextMenuEvent(QContextMenuEvent* event) override { event->accept(); }
};

} // namespace

TScrollBar::TScrollBar(TComponent* owner, TScrollBarKind kind)
    : TControl(owner, new TQtScrollBar(this, kind == TScrollBarKind::Horizontal ? Qt::Horizontal : Qt::Vertical)),
      m_kind(kind) {
    auto* s = static_cast<QScrollBar*>(Widget());
    // Every change goes through Scroll; the slider only shows the result.
    QObject::connect(s, &QAbstractSlider::actionTriggered, s, [this, s](int action) {
        TScrollCode code;
        switch (action) {
        case QAbstractSlider::SliderSingleStepSub: code = TScrollCode::LineUp; break;
        case QAbstractSlider::SliderSingleStepAdd: code = TScrollCode::LineDown; break;
        case QAbstractSlider::SliderPageStepSub: code = TScrollCode::PageUp; break;
        case QAbstractSlider::SliderPageStepAdd: code = TScrollCode::PageDown; break;
        case QAbstractSlider::SliderToMinimum: code = TScrollCode::Top; break;
        case QAbstractSlider::SliderToMaximum: code = TScrollCode::Bottom; break;
        case QAbstractSlider::SliderMove: code = TScrollCode::ThumbTrack; break;
        default: return;
        }
        // Qt sends this signal when the slider position has already moved but the value has not
        // yet followed. DoScroll works out the position the control wants, and the next line puts
        // it back into the slider before Qt takes it over as the value.
        DoScroll(code, s->sliderPosition());
        s->setSliderPosition(m_position);
    });
    // Letting go of the thumb reports the final position first and the end of the capture after
    // it.
    QObject::connect(s, &QAbstractSlider::sliderReleased, s, [this, s] {
        DoScroll(TScrollCode::ThumbPosition, s->sliderPosition());
        DoReleaseCapture();
    });
    SyncWidget();
}

// Scroll and MouseWheel both end here. A max below min is raised to min, which gives the clamp a
// valid range. OnChange comes last, when fields and widget already agree, and only if the position
// moved: a new range alone does not call it.
void TScrollBar::SetParams(int32_t position, int32_t min, int32_t max) {
    if (max < min)
        max = min;
    position = std::clamp(position, min, max);
    bool moved = position != m_position;
    m_min = min;
    m_max = max;
    m_position = position;
    SyncWidget();
    if (moved && OnChange)
        OnChange(this);
}

void TScrollBar::SetControlPageSize(int32_t page) {
    // A negative page counts as 0, which SyncWidget treats as having no visible part.
    m_page = std::max(0, page);
    SyncWidget();
}

void TScrollBar::SyncWidget() {
    auto* s = static_cast<QScrollBar*>(Widget());
    // Holds back the slider's signals while range and value are set, as the widget merely mirrors
    // the fields here.
    QSignalBlocker block(s);
    // The toolkit's range leaves out the visible part, as the thumb then
    // covers the rest of the track.
    int32_t top = m_page > 0 ? std::max(m_min, m_max - m_page + 1) : m_max;
    // With min 0, max 99 and a page of 10, top is 90, and the thumb there stands for 90 to 99. A
    // page longer than the range makes top equal to m_min.
    s->setRange(m_min, top);
    s->setPageStep(std::max(1, m_page));
    s->setSingleStep(std::max(1, SmallChange));
    // The position may run up to m_max, past top; the slider then rests at top while m_position
    // keeps its value.
    s->setValue(std::min(m_position, top));
}

void TScrollBar::DoScroll(TScrollCode code, int32_t thumbPosition) {
    // Hands the slider position over to Scroll, which reads it only for the two thumb codes, so it
    // must be set before the call.
    m_track = thumbPosition;
    Scroll(code);
}

void TScrollBar::Scroll(TScrollCode code) {
    // Computed in 64 bits, so a step near the end of the int32_t range cannot wrap before the
    // clamp below.
    int64_t position = m_position;
    switch (code) {
    case TScrollCode::LineUp: position -= SmallChange; break;
    case TScrollCode::LineDown: position += SmallChange; break;
    case TScrollCode::PageUp: position -= LargeChange; break;
    case TScrollCode::PageDown: position += LargeChange; break;
    case TScrollCode::ThumbPosition:
    case TScrollCode::ThumbTrack: position = m_track; break;
    case TScrollCode::Top: position = m_min; break;
    case TScrollCode::Bottom: position = m_max; break;
    default: break;
    }
    // At an end of the range a further step is clamped back to the same position, and SetParams
    // then calls no OnChange.
    SetParams(static_cast<int32_t>(std::clamp<int64_t>(position, m_min, m_max)), m_min, m_max);
}

void TScrollBar::DoMouseWheel(int delta) { MouseWheel(delta); }

void TScrollBar::MouseWheel(int delta) {
    // A wheel notch is 120 units: a delta of 240 at three lines per notch makes 6 steps. A
    // positive delta lowers the position, towards m_min, when SmallChange is positive.
    int64_t steps = int64_t(delta) / 120 * WheelScrollLines();
    int64_t position = int64_t(m_position) - steps * SmallChange;
    SetParams(static_cast<int32_t>(std::clamp<int64_t>(position, m_min, m_max)), m_min, m_max);
}

void TScrollBar::DoReleaseCapture() { CaptureLost(); }

} // namespace platform
