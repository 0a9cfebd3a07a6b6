/*
 * Keeps a picture that the owner renders, paints it into a Qt widget, and passes mouse input and
 * hint requests to the owner's callbacks. A paint event first calls OnPaint, whose handler may
 * hand over a new face through SetFace, and then draws the stored face. Control and widget share
 * one TImpl, which holds the face, the hint last given and the timer that asks for the hint again.
 * SendMouseToControl works the other way round and turns a message into a Qt event for a control's
 * widget.
 */
#include "platform/RulerControl.h"

#include <QApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QToolTip>
#include <QWidget>

#include <algorithm>
#include <cstring>

namespace platform {

// Owned by the control; the widget holds only a plain pointer to it.
struct TRulerControl::TImpl {
    QImage Face;
    QTimer HintTimer;
    QString Hint;
    // Set while the owner renders from a paint event: the face it hands over
    // is drawn by that same paint.
    bool Painting = false;
};

namespace {

class TQtRuler final : public QWidget {
public:
    TQtRuler() {
        setMouseTracking(true);
        setFocusPolicy(Qt::NoFocus);
        // The ruler paints every pixel itself.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    // Separate from the constructor because the widget is created for the base class, before the
    // control's TImpl exists.
    void SetControl(TRulerControl* control, TRulerControl::TImpl* impl) {
        m_control = control;
        m_impl = impl;
        QObject::connect(&impl->HintTimer, &QTimer::timeout, this, [this] { ReevaluateHint(); });
    }
    // Asks the owner for the hint at a point in widget coordinates, touches the tooltip only when
    // the text differs from the last one, and sets the timer for the next question.
    void ShowHint(const QPoint& local) {
        if (!m_control || !m_control->OnHint)
            return;
        // Stands when the handler leaves the interval alone. Below, anything shorter than 50 ms is
        // raised: 10 becomes 50, while 500 stays.
        int32_t again = 500;
        const std::u16string text = m_control->OnHint(local.x(), local.y(), again);
        const QString hint = QString::fromUtf16(text.data(), qsizetype(text.size()));
        if (hint.isEmpty()) {
            if (!m_impl->Hint.isEmpty())
                QToolTip::hideText();
        } else if (hint != m_impl->Hint) {
            QToolTip::showText(mapToGlobal(local), hint, this);
        }
        m_impl->Hint = hint;
        // Started for an empty hint too, so that a text which turns up under a resting pointer is
        // still shown.
        m_impl->HintTimer.start(std::max(50, again));
    }

protected:
    bool event(QEvent* e) override {
        // Qt sends this event once the pointer has rested over the widget. It starts the cycle of
        // hint questions that the timer then keeps going.
        if (e->type() == QEvent::ToolTip) {
            ShowHint(static_cast<QHelpEvent*>(e)->pos());
            return true;
        }
        return QWidget::event(e);
    }
    void paintEvent(QPaintEvent*) override {
        if (m_control && m_control->OnPaint) {
            // The destructor clears the flag however the block is left, by an exception too; were
            // it to stay set, SetFace would no longer ask for paints.
            struct TPaintingScope {
                bool& Flag;
                explicit TPaintingScope(bool& flag) : Flag(flag) { Flag = true; }
                ~TPaintingScope() { Flag = false; }
            } painting(m_impl->Painting);
            m_control->OnPaint();
        }
        // The face is looked at only after OnPaint has returned, as the handler may just have
        // replaced it.
        QPainter painter(this);
        // Before the first face arrives the widget still has to fill its whole area, because the
        // opaque paint attribute stops Qt from erasing it.
        if (m_impl->Face.isNull())
            painter.fillRect(rect(), palette().button());
        else
            painter.drawImage(0, 0, m_impl->Face);
    }
    void mousePressEvent(QMouseEvent* e) override {
        // Buttons other than left and right are reported neither to the owner nor to the base
        // class.
        if (e->button() == Qt::LeftButton)
            Mouse(e, TMouseMessage::LeftDown);
        else if (e->button() == Qt::RightButton)
            Mouse(e, TMouseMessage::RightDown);
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton)
            Mouse(e, TMouseMessage::LeftUp);
        else if (e->button() == Qt::RightButton)
            Mouse(e, TMouseMessage::RightUp);
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton)
            Mouse(e, TMouseMessage::LeftDouble);
    }
    void mouseMoveEvent(QMouseEvent* e) override { Mouse(e, TMouseMessage::Move); }
    void enterEvent(QEnterEvent*) override {
        if (m_control && m_control->OnMouseInside)
            m_control->OnMouseInside(true);
    }
    void leaveEvent(QEvent*) override {
        StopHint();
        if (m_control && m_control->OnMouseInside)
            m_control->OnMouseInside(false);
    }

private:
    // Ends the cycle of hint questions; the next tooltip event starts it again. Clearing the text
    // lets the same hint be shown anew later.
    void StopHint() {
        m_impl->HintTimer.stop();
        if (!m_impl->Hint.isEmpty())
            QToolTip::hideText();
        m_impl->Hint.clear();
    }
    // While the pointer rests the element under it may change its value (a
    // drag elsewhere, typing): the hint is asked for again.
    void ReevaluateHint() {
        const QPoint local = mapFromGlobal(QCursor::pos());
        // The timer brings no point, so the live cursor position decides. A pointer outside the
        // widget or a held button ends the cycle, which keeps hints away during a drag.
        if (!rect().contains(local) || QApplication::mouseButtons() != Qt::NoButton) {
            StopHint();
            return;
        }
        ShowHint(local);
    }
    void Mouse(QMouseEvent* e, TMouseMessage::TKind kind) {
        e->accept();
        // Presses, releases and double clicks take the hint away even when no OnMouse handler is
        // set; plain moves leave it up.
        if (kind != TMouseMessage::Move)
            StopHint();
        if (!m_control || !m_control->OnMouse)
            return;
        TMouseMessage m;
        m.Kind = kind;
        const QPoint at = e->position().toPoint();
        // Coordinates are held to the signed 16-bit range: an x of 40000 is reported as 32767.
        m.X = std::clamp(at.x(), -32768, 32767);
        m.Y = std::clamp(at.y(), -32768, 32767);
        // Qt gives the state after the event: a left press comes with kLeft set, and its release
        // comes without it.
        const Qt::MouseButtons buttons = e->buttons();
        const Qt::KeyboardModifiers mods = e->modifiers();
        if (buttons & Qt::LeftButton)
            m.Keys |= TMouseMessage::kLeft;
        if (buttons & Qt::RightButton)
            m.Keys |= TMouseMessage::kRight;
        if (mods & Qt::ShiftModifier)
            m.Keys |= TMouseMessage::kShift;
        if (mods & Qt::ControlModifier)
            m.Keys |= TMouseMessage::kControl;
        if (mods & Qt::AltModifier)
            m.Keys |= TMouseMessage::kAlt;
        m_control->OnMouse(m);
    }

    TRulerControl* m_control = nullptr;
    TRulerControl::TImpl* m_impl = nullptr;
};

} // namespace

TRulerControl::TRulerControl(TComponent* owner) : TControl(owner, new TQtRuler), m_impl(std::make_unique<TImpl>()) {
    static_cast<TQtRuler*>(Widget())->SetControl(this, m_impl.get());
}

TRulerControl::~TRulerControl() { m_impl->HintTimer.stop(); }

// Compares before it copies, so handing over the same picture again costs no repaint. A size
// beyond the image is cut down to it, and an empty size leaves the old face in place.
void TRulerControl::SetFace(const TImage& image, int32_t width, int32_t height) {
    width = std::clamp(width, 0, image.Width());
    height = std::clamp(height, 0, image.Height());
    if (width <= 0 || height <= 0)
        return;
    QImage& face = m_impl->Face;
    const uint8_t* src = image.Bits();
    const size_t row = size_t(width) * 4;
    bool changed = face.width() != width || face.height() != height;
    // The pixels of a new QImage are undefined, but with `changed` already true the loop below
    // fills every row.
    if (changed)
        face = QImage(width, height, QImage::Format_RGB32);
    // The first differing row sets `changed`, and the rows after it are copied without comparison.
    // If row 5 of 20 is the first to differ, rows 0 to 4 are left alone and rows 5 to 19 are
    // copied.
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* from = src + size_t(y) * size_t(image.BytesPerLine());
        // Rows equal to the face shown stay: an unchanged face asks for no paint.
        if (!changed && std::memcmp(face.constScanLine(y), from, row) == 0)
            continue;
        changed = true;
        std::memcpy(face.scanLine(y), from, row);
    }
    // A face handed over from a paint event is drawn by that paint; asking
    // for another would repaint for ever.
    if (changed && !m_impl->Painting)
        static_cast<QWidget*>(Widget())->update();
}

TImage TRulerControl::Face() const {
    const QImage& face = m_impl->Face;
    if (face.isNull())
        return TImage();
    // Copied row by row, since the line lengths of the two images need not match. The result is
    // independent of later SetFace calls.
    TImage out(face.width(), face.height(), TImageFormat::Argb32);
    for (int y = 0; y < face.height(); ++y)
        std::memcpy(out.Bits() + size_t(y) * size_t(out.BytesPerLine()), face.constScanLine(y),
                    size_t(face.width()) * 4);
    return out;
}

void TRulerControl::Invalidate() { static_cast<QWidget*>(Widget())->update(); }

void TRulerControl::ReleaseCapture() {
    QWidget* w = static_cast<QWidget*>(Widget());
    // Only a grab held by this very widget is released; one held by another widget stays.
    if (QWidget::mouseGrabber() == w)
        w->releaseMouse();
}

std::u16string TRulerControl::ShownHint() const {
    const QString& hint = m_impl->Hint;
    // Both string types hold UTF-16 units, so the length carries over unchanged, surrogate pairs
    // included.
    return std::u16string(reinterpret_cast<const char16_t*>(hint.utf16()), size_t(hint.size()));
}

bool TRulerControl::AnyCapture() {
    // A held button counts as capture without an explicit grab, because Qt keeps sending moves to
    // the pressed widget until the release.
    return QWidget::mouseGrabber() != nullptr || QApplication::mouseButtons() != Qt::NoButton;
}

void SendMouseToControl(TControl& control, const TMouseMessage& message) {
    QWidget* w = static_cast<QWidget*>(control.Widget());
    // A move, or a kind the switch does not list, keeps these two values.
    Qt::MouseButton button = Qt::NoButton;
    QEvent::Type type = QEvent::MouseMove;
    switch (message.Kind) {
    case TMouseMessage::LeftDown: type = QEvent::MouseButtonPress; button = Qt::LeftButton; break;
    case TMouseMessage::LeftUp: type = QEvent::MouseButtonRelease; button = Qt::LeftButton; break;
    case TMouseMessage::LeftDouble: type = QEvent::MouseButtonDblClick; button = Qt::LeftButton; break;
    case TMouseMessage::RightDown: type = QEvent::MouseButtonPress; button = Qt::RightButton; break;
    case TMouseMessage::RightUp: type = QEvent::MouseButtonRelease; button = Qt::RightButton; break;
    case TMouseMessage::MiddleDown: type = QEvent::MouseButtonPress; button = Qt::MiddleButton; break;
    case TMouseMessage::MiddleUp: type = QEvent::MouseButtonRelease; button = Qt::MiddleButton; break;
    default: break;
    }
    // The held buttons come from Keys alone and are not derived from the kind: a LeftDown without
    // kLeft arrives as a press with no button held.
    Qt::MouseButtons buttons;
    if (message.Keys & TMouseMessage::kLeft)
        buttons |= Qt::LeftButton;
    if (message.Keys & TMouseMessage::kRight)
        buttons |= Qt::RightButton;
    if (message.Keys & TMouseMessage::kMiddle)
        buttons |= Qt::MiddleButton;
    Qt::KeyboardModifiers mods;
    if (message.Keys & TMouseMessage::kShift)
        mods |= Qt::ShiftModifier;
    if (message.Keys & TMouseMessage::kControl)
        mods |= Qt::ControlModifier;
    if (message.Keys & TMouseMessage::kAlt)
        mods |= Qt::AltModifier;
    const QPointF local(message.X, message.Y);
    QMouseEvent event(type, local, w->mapToGlobal(local), button, buttons, mods);
    // sendEvent runs the handlers before it returns, so the event can live on the stack and the
    // effects are visible to the caller at once.
    QApplication::sendEvent(w, &event);
}

} // namespace platform
