#include "platform/DocViewWindow.h"

#include "platform/Image.h"

#include <QApplication>
#include <QFocusEvent>
#include <QImage>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QRegion>
#include <QResizeEvent>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace platform {
namespace {

int32_t ViewKey(int key) {
    switch (key) {
    case Qt::Key_End: return kViewKeyEnd;
    case Qt::Key_Home: return kViewKeyHome;
    case Qt::Key_Left: return kViewKeyLeft;
    case Qt::Key_Up: return kViewKeyUp;
    case Qt::Key_Right: return kViewKeyRight;
    case Qt::Key_Down: return kViewKeyDown;
    case Qt::Key_PageUp: return kViewKeyPageUp;
    case Qt::Key_PageDown: return kViewKeyPageDown;
    default: break;
    }
    if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z))
        return key; // the same codes as ASCII
    return 0;
}

class TViewWidget final : public QWidget {
public:
    TViewWidget(TDocViewHandler& handler, TImage& surface, std::unique_ptr<TMemoryDC>& dc)
        : m_handler(handler), m_surface(surface), m_dc(dc) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::StrongFocus);
    }

    // Parts of the surface the handler must paint before they are shown.
    QRegion Stale;

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        Resize();
    }

    void paintEvent(QPaintEvent* event) override {
        if (width() <= 0 || height() <= 0)
            return;
        if (m_surface.Width() != width() || m_surface.Height() != height())
            Resize();
        const QRegion todo = Stale.intersected(event->region());
        Stale -= todo;
        for (const QRect& r : todo)
            m_handler.Paint(*m_dc, {r.left(), r.top(), r.right() + 1, r.bottom() + 1});
        const QImage view(m_surface.Bits(), m_surface.Width(), m_surface.Height(), m_surface.BytesPerLine(),
                          QImage::Format_ARGB32_Premultiplied);
        QPainter painter(this);
        for (const QRect& r : event->region())
            painter.drawImage(r.topLeft(), view, r);
    }

    void keyPressEvent(QKeyEvent* event) override {
        const int32_t key = ViewKey(event->key());
        if (key == 0) {
            QWidget::keyPressEvent(event);
            return;
        }
        const Qt::KeyboardModifiers m = event->modifiers();
        m_handler.KeyDown(key, (m & Qt::ShiftModifier) != 0, (m & Qt::ControlModifier) != 0);
    }

    void focusInEvent(QFocusEvent* event) override {
        QWidget::focusInEvent(event);
        m_handler.FocusChanged(true);
    }
    void focusOutEvent(QFocusEvent* event) override {
        QWidget::focusOutEvent(event);
        m_handler.FocusChanged(false);
    }

private:
    void Resize() {
        if (m_surface.Width() == width() && m_surface.Height() == height())
            return;
        m_dc->SelectImage(nullptr);
        m_surface = TImage(std::max(1, width()), std::max(1, height()), TImageFormat::Argb32);
        m_dc->SelectImage(&m_surface);
        Stale = QRegion(rect());
        m_handler.Resized(width(), height());
    }

    TDocViewHandler& m_handler;
    TImage& m_surface;
    std::unique_ptr<TMemoryDC>& m_dc;
};

} // namespace

struct TDocViewWindow::TImpl {
    TImage Surface{1, 1, TImageFormat::Argb32};
    std::unique_ptr<TMemoryDC> DC;
    QPointer<TViewWidget> Widget;
    QPointer<QMdiSubWindow> Sub;
    QTimer CaretTimer;
    ~TImpl() {
        if (Sub)
            delete Sub.data();
        else
            delete Widget.data();
    }
};

TDocViewWindow::TDocViewWindow(TDocViewHandler& handler, int32_t width, int32_t height, const std::string& title)
    : m_impl(std::make_unique<TImpl>()) {
    m_impl->DC = CreateMemoryDC(&m_impl->Surface);
    m_impl->Widget = new TViewWidget(handler, m_impl->Surface, m_impl->DC);
    m_impl->Widget->setWindowTitle(QString::fromStdString(title));
    m_impl->Widget->resize(std::max(1, width), std::max(1, height));
    QObject::connect(&m_impl->CaretTimer, &QTimer::timeout, [&handler] { handler.CaretTimer(); });
}

TDocViewWindow::~TDocViewWindow() {
    m_impl->CaretTimer.stop();
    if (m_impl->DC)
        m_impl->DC->SelectImage(nullptr);
}

void TDocViewWindow::PlaceInFrame(void* documentArea) {
    auto* area = static_cast<QMdiArea*>(documentArea);
    if (!area || !m_impl->Widget || m_impl->Sub)
        return;
    const QSize size = m_impl->Widget->size();
    m_impl->Sub = area->addSubWindow(m_impl->Widget);
    m_impl->Sub->setWindowTitle(m_impl->Widget->windowTitle());
    m_impl->Sub->resize(m_impl->Sub->sizeHint().expandedTo(size));
}

void TDocViewWindow::SetTitle(const std::string& title) {
    const QString text = QString::fromStdString(title);
    if (m_impl->Widget)
        m_impl->Widget->setWindowTitle(text);
    if (m_impl->Sub)
        m_impl->Sub->setWindowTitle(text);
}

void TDocViewWindow::Show() {
    if (m_impl->Sub)
        m_impl->Sub->show();
    if (m_impl->Widget)
        m_impl->Widget->show();
}

void TDocViewWindow::ShowMaximized() {
    if (m_impl->Sub)
        m_impl->Sub->showMaximized();
    else if (m_impl->Widget)
        m_impl->Widget->showMaximized();
    if (m_impl->Widget)
        m_impl->Widget->show();
}

void TDocViewWindow::Close() {
    if (m_impl->Widget)
        m_impl->Widget->close();
}

bool TDocViewWindow::IsVisible() const { return m_impl->Widget && m_impl->Widget->isVisible(); }

TRect TDocViewWindow::ClientRect() const {
    if (!m_impl->Widget)
        return {};
    return {0, 0, m_impl->Widget->width(), m_impl->Widget->height()};
}

bool TDocViewWindow::HasFocus() const { return m_impl->Widget && m_impl->Widget->hasFocus(); }

void TDocViewWindow::SetFocus() {
    if (m_impl->Widget)
        m_impl->Widget->setFocus();
}

void TDocViewWindow::Invalidate(const TRect* rect) {
    TViewWidget* w = m_impl->Widget;
    if (!w)
        return;
    const QRect r = rect ? QRect(rect->Left, rect->Top, rect->Width(), rect->Height()) : w->rect();
    w->Stale += r.intersected(w->rect());
    w->update(r);
}

void TDocViewWindow::Scroll(int32_t dx, int32_t dy) {
    TViewWidget* w = m_impl->Widget;
    if (!w)
        return;
    const int32_t width = m_impl->Surface.Width();
    const int32_t height = m_impl->Surface.Height();
    if (std::abs(dx) >= width || std::abs(dy) >= height) {
        Invalidate(nullptr);
        return;
    }
    m_impl->DC->BitBlt(dx, dy, width, height, *m_impl->DC, 0, 0, TRop::SrcCopy);
    QRegion uncovered(w->rect());
    uncovered -= QRegion(QRect(dx, dy, width, height));
    w->Stale.translate(dx, dy);
    w->Stale += uncovered;
    w->update();
}

TDeviceContext& TDocViewWindow::Surface() { return *m_impl->DC; }

void TDocViewWindow::Update(const TRect& rect) {
    if (m_impl->Widget)
        m_impl->Widget->update(QRect(rect.Left, rect.Top, rect.Width(), rect.Height()));
}

void TDocViewWindow::SetCaretTimer(int32_t ms) {
    if (ms <= 0)
        m_impl->CaretTimer.stop();
    else
        m_impl->CaretTimer.start(ms);
}

int TDocViewWindow::Run(int32_t quitAfterMs) {
    if (!QApplication::instance() || !m_impl->Widget)
        return 0;
    if (quitAfterMs >= 0)
        QTimer::singleShot(quitAfterMs, m_impl->Widget, [w = m_impl->Widget] { w->close(); });
    QObject::connect(m_impl->Widget, &QObject::destroyed, QApplication::instance(), &QApplication::quit);
    QApplication::setQuitOnLastWindowClosed(true);
    QApplication::exec();
    return 0;
}

} // namespace platform
