/*
 * Connects a Qt widget to the callbacks of a paint box. The widget translates the events it
 * overrides into client coordinates and simple flags, then calls the box's handler if one is set.
 * The box's constructor creates the widget first and hands it the box afterwards, so the event
 * handlers allow for a null box. Painting runs through Render, which lets OnPaint draw into an
 * image that the widget then copies to the screen.
 */
#include "platform/PaintBox.h"

#include "platform/DeviceContext.h"

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>
#include <QWheelEvent>
#include <QWidget>

#include <algorithm>

namespace platform {
namespace {

class TQtPaintBox final : public QWidget {
public:
    TQtPaintBox() {
        // Without tracking, Qt reports moves only while a button is held, and OnMouseMove would
        // miss plain hovering. StrongFocus lets both Tab and a click give the box the keyboard.
        setMouseTracking(true);
        setFocusPolicy(Qt::StrongFocus);
    }
    void SetBox(TPaintBox* box) { m_box = box; }

protected:
    // Takes over only the tooltip event, and only when OnHint is set. Returning true tells Qt that
    // the event is dealt with, even when the empty text just hid the tip.
    bool event(QEvent* e) override {
        if (e->type() != QEvent::ToolTip || !m_box || !m_box->OnHint)
            return QWidget::event(e);
        auto* help = static_cast<QHelpEvent*>(e);
        const std::u16string text = m_box->OnHint(*m_box, help->pos().x(), help->pos().y());
        if (text.empty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), QString::fromStdU16String(text), this);
        return true;
    }
    void paintEvent(QPaintEvent*) override {
        if (!m_box || width() <= 0 || height() <= 0)
            return;
        // The whole face is rendered anew for each paint event, whatever part was exposed. The
        // size test above is needed because Render gives an image of at least one pixel even for a
        // box without area.
        TImage image = m_box->Render();
        QImage picture(image.Width(), image.Height(), QImage::Format_ARGB32);
        for (int y = 0; y < image.Height(); ++y)
            for (int x = 0; x < image.Width(); ++x)
                picture.setPixel(x, y, image.Pixel(x, y));
        QPainter(this).drawImage(0, 0, picture);
    }
    void keyPressEvent(QKeyEvent* e) override {
        // The box sees the key first; one it does not handle goes to QWidget, which lets it pass
        // on to the parent widget.
        if (m_box && m_box->HandleToolkitKeyEvent(e))
            return;
        QWidget::keyPressEvent(e);
    }
    void mousePressEvent(QMouseEvent* e) override {
        if (m_box && e->button() == Qt::RightButton && m_box->OnRightMouseDown)
            m_box->OnRightMouseDown(*m_box, e->position().toPoint().x(), e->position().toPoint().y());
        if (m_box && e->button() == Qt::LeftButton && m_box->OnMouseDown)
            m_box->OnMouseDown(*m_box, e->position().toPoint().x(), e->position().toPoint().y());
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (m_box && m_box->OnMouseMove)
            m_box->OnMouseMove(*m_box, e->position().toPoint().x(), e->position().toPoint().y());
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (!m_box || e->button() != Qt::LeftButton)
            return;
        // A left release gives OnMouseUp first and OnClick second.
        if (m_box->OnMouseUp)
            m_box->OnMouseUp(*m_box, e->position().toPoint().x(), e->position().toPoint().y());
        if (m_box->OnClick)
            m_box->OnClick(m_box);
    }
    void dragEnterEvent(QDragEnterEvent* e) override { AnswerDrag(e); }
    void dragMoveEvent(QDragMoveEvent* e) override { AnswerDrag(e); }
    void dragLeaveEvent(QDragLeaveEvent*) override {
        if (m_box && m_box->OnDragLeave)
            m_box->OnDragLeave(*m_box);
    }
    void dropEvent(QDropEvent* e) override {
        if (m_box && m_box->OnDrop)
            m_box->OnDrop(*m_box, Info(e));
        // The source is told that nothing was moved, whatever OnDrop did. With a move reported, a
        // source may delete its original.
        e->setDropAction(Qt::IgnoreAction);
        e->accept();
    }
    void leaveEvent(QEvent* e) override {
        QWidget::leaveEvent(e);
        if (m_box && m_box->OnMouseLeave)
            m_box->OnMouseLeave(*m_box);
    }
    void wheelEvent(QWheelEvent* e) override {
        if (!m_box || !m_box->OnMouseWheel) {
            QWidget::wheelEvent(e);
            return;
        }
        const Qt::KeyboardModifiers m = e->modifiers();
        const TShiftState shift = TShiftState((m & Qt::ShiftModifier ? ssShift : 0) |
                                              (m & Qt::AltModifier ? ssAlt : 0) | (m & Qt::ControlModifier ? ssCtrl : 0));
        m_box->OnMouseWheel(*m_box, e->angleDelta().y(), shift);
    }
    void focusInEvent(QFocusEvent* e) override {
        QWidget::focusInEvent(e);
        if (m_box && m_box->OnFocusChange)
            m_box->OnFocusChange(*m_box, true);
    }
    void focusOutEvent(QFocusEvent* e) override {
        QWidget::focusOutEvent(e);
        if (m_box && m_box->OnFocusChange)
            m_box->OnFocusChange(*m_box, false);
    }
    // Qt sends this event in place of the second press, so a double click reaches the box as
    // OnMouseDown, OnMouseUp, OnClick, OnDblClick, OnMouseUp, OnClick.
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        if (m_box && e->button() == Qt::LeftButton && m_box->OnDblClick)
            m_box->OnDblClick(m_box);
    }

private:
    // Serves enter, move and drop alike, since Qt derives the enter and move events from
    // QDropEvent.
    static TBoxDragInfo Info(const QDropEvent* e) {
        TBoxDragInfo info;
        const QPoint at = e->position().toPoint();
        info.X = at.x();
        info.Y = at.y();
        info.CanCopy = e->possibleActions() & Qt::CopyAction;
        info.CanMove = e->possibleActions() & Qt::MoveAction;
        info.Ctrl = e->modifiers() & Qt::ControlModifier;
        info.Shift = e->modifiers() & Qt::ShiftModifier;
        info.HasFiles = e->mimeData() && e->mimeData()->hasUrls();
        return info;
    }
    void AnswerDrag(QDropEvent* e) {
        // A box without an OnDragOver handler answers None.
        const TBoxDropEffect effect = m_box && m_box->OnDragOver ? m_box->OnDragOver(*m_box, Info(e)) : TBoxDropEffect::None;
        if (effect == TBoxDropEffect::None) {
            // Accepted still, so that moves keep coming while nothing would drop.
            e->setDropAction(Qt::IgnoreAction);
            e->accept();
            return;
        }
        // The action is set before a plain accept(); acceptProposedAction() would put the source's
        // proposal in place of the box's choice.
        e->setDropAction(effect == TBoxDropEffect::Move ? Qt::MoveAction : Qt::CopyAction);
        e->accept();
    }

    // Not owned; the box sets it from its constructor.
    TPaintBox* m_box = nullptr;
};

} // namespace

TPaintBox::TPaintBox(TComponent* owner) : TControl(owner, new TQtPaintBox) {
    static_cast<TQtPaintBox*>(Widget())->SetBox(this);
}

void TPaintBox::SetAcceptsDrags(bool accept) { static_cast<QWidget*>(Widget())->setAcceptDrops(accept); }

TPoint TPaintBox::ClientToScreen(TPoint p) const {
    const QPoint at = static_cast<QWidget*>(Widget())->mapToGlobal(QPoint(p.X, p.Y));
    return {at.x(), at.y()};
}

TPoint TPaintBox::ScreenToClient(TPoint p) const {
    const QPoint at = static_cast<QWidget*>(Widget())->mapFromGlobal(QPoint(p.X, p.Y));
    return {at.x(), at.y()};
}

// update() only schedules the painting, and Qt merges several calls into one paint event, so
// calling this after each small change is cheap.
void TPaintBox::Invalidate() { static_cast<QWidget*>(Widget())->update(); }

TImage TPaintBox::Render() {
    TImage image(std::max(1, ClientWidth()), std::max(1, ClientHeight()), TImageFormat::Argb32);
    // Swaps red and blue, as the image wants red in the high byte, and makes the pixel opaque:
    // Color 0x123456 becomes 0xFF563412.
    image.Fill(0xFF000000u | ((Color & 0xFF) << 16) | (Color & 0xFF00) | ((Color >> 16) & 0xFF));
    if (OnPaint) {
        // The device context draws into the local image, so it is confined to this block and is
        // gone before the image is returned.
        std::unique_ptr<TMemoryDC> dc = CreateMemoryDC(&image);
        OnPaint(*this, *dc);
    }
    return image;
}

} // namespace platform
