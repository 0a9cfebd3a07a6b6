// The hint window: a tool-tip sized and painted by its owner, shown
// without taking the focus.
#include "platform/Controls.h"
#include "platform/DeviceContext.h"
#include "platform/Image.h"
#include "platform/ControlWidget_p.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QToolTip>

namespace platform {

namespace {

// Holds the last picture Repaint made, so that Qt can redraw the window at any time without
// calling the owner's OnPaint.
class TQtHint : public QWidget {
public:
    explicit TQtHint(THintWindow* hint)
        : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_hint(hint) {
        setAttribute(Qt::WA_ShowWithoutActivating);
        // Its own hints show although the window is never active.
        setAttribute(Qt::WA_AlwaysShowToolTips);
        setFocusPolicy(Qt::NoFocus);
    }
    QImage Picture;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.drawImage(0, 0, Picture);
    }
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton && m_hint->OnMouseDown)
            m_hint->OnMouseDown(*m_hint, e->position().toPoint().x(), e->position().toPoint().y());
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton && m_hint->OnMouseUp)
            m_hint->OnMouseUp(*m_hint, e->position().toPoint().x(), e->position().toPoint().y());
    }
    // With an OnHint handler the tool-tip event is always consumed; an empty text also hides a tip
    // still showing from another spot.
    bool event(QEvent* e) override {
        if (e->type() != QEvent::ToolTip || !m_hint->OnHint)
            return QWidget::event(e);
        auto* help = static_cast<QHelpEvent*>(e);
        const std::u16string text = m_hint->OnHint(*m_hint, help->pos().x(), help->pos().y());
        if (text.empty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), QString::fromStdU16String(text), this);
        return true;
    }

private:
    THintWindow* m_hint;
};

} // namespace

// The QPointer turns null if the toolkit destroys the widget first; the methods then do nothing or
// report 0, and the destructor deletes a null pointer, which is harmless.
struct THintWindow::TImpl {
    QPointer<TQtHint> Widget;
};

THintWindow::THintWindow(TComponent* owner) : TComponent(owner), m_impl(std::make_unique<TImpl>()) {
    m_impl->Widget = new TQtHint(this);
}

THintWindow::~THintWindow() { delete m_impl->Widget.data(); }

void THintWindow::SetBounds(int left, int top, int width, int height) {
    // Sizes are held to at least 1 pixel, so a width of 0 or less becomes 1.
    if (m_impl->Widget)
        m_impl->Widget->setGeometry(left, top, std::max(1, width), std::max(1, height));
}

int THintWindow::Left() const { return m_impl->Widget ? m_impl->Widget->x() : 0; }
int THintWindow::Top() const { return m_impl->Widget ? m_impl->Widget->y() : 0; }
int THintWindow::Width() const { return m_impl->Widget ? m_impl->Widget->width() : 0; }
int THintWindow::Height() const { return m_impl->Widget ? m_impl->Widget->height() : 0; }

void THintWindow::ShowNoActivate() {
    if (m_impl->Widget) {
        m_impl->Widget->show();
        m_impl->Widget->raise();
    }
}

void THintWindow::Hide() {
    if (m_impl->Widget)
        m_impl->Widget->hide();
}

bool THintWindow::Visible() const { return m_impl->Widget && m_impl->Widget->isVisible(); }

// Paints into an image and hands a copy to the widget, whose paint event draws it later. m_paints
// counts calls, not passes.
void THintWindow::Repaint() {
    ++m_paints;
    TImage image;
    // A painter may grow the window for what it draws; it then paints once
    // more at the new size.
    for (int pass = 0; pass < 2; ++pass) {
        image = TImage(Width(), Height(), TImageFormat::Argb32);
        // Color keeps red in its low byte while the image wants it in bits 16 to 23, so red and
        // blue change places and alpha is set to opaque: 0x00E1FFFF becomes 0xFFFFFFE1.
        image.Fill(0xFF000000u | ((Color & 0xFF) << 16) | (Color & 0xFF00) | ((Color >> 16) & 0xFF));
        if (OnPaint) {
            // The context lives only inside this block, so it is gone before the image is replaced
            // or copied.
            std::unique_ptr<TMemoryDC> dc = CreateMemoryDC(&image);
            OnPaint(*this, *dc);
        }
        // OnPaint may have called SetBounds; an unchanged size ends the loop after one pass. A
        // size changed again in the second pass is not followed, and the picture keeps that pass's
        // size.
        if (image.Width() == Width() && image.Height() == Height())
            break;
    }
    if (!m_impl->Widget)
        return;
    // Copied pixel by pixel into an image of its own, so the widget's picture does not depend on
    // the local image, which ends with this call.
    QImage picture(image.Width(), image.Height(), QImage::Format_ARGB32);
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x)
            picture.setPixel(x, y, image.Pixel(x, y));
    m_impl->Widget->Picture = picture;
    m_impl->Widget->update();
}

} // namespace platform
