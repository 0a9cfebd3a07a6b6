/*
 * Shows on screen what a content object paints: a paint event has the content draw into a memory
 * device context over a fresh image, then draws that image on the widget in one call. The content
 * hears the size on a resize, or at the latest just before a paint. The outer object reaches its
 * Qt widget through a guarded pointer, since a Qt parent may delete the widget first.
 */
#include "platform/RichViewerWidget.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QResizeEvent>
#include <QWidget>

#include <cstring>

namespace platform {
namespace {

TMarkedTextViewerFactory g_factory;

class TViewerWidget final : public QWidget {
public:
    TViewerWidget(QWidget* parent, TViewerContent& content) : QWidget(parent), m_content(content) {
        // Painting covers every pixel, so nothing is erased beforehand.
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        TellSize();
    }

    void paintEvent(QPaintEvent*) override {
        if (width() <= 0 || height() <= 0)
            return;
        // A hidden widget may be painted (grabbed) before it had its resize event.
        if (m_laidOutFor != size())
            TellSize();
        TImage image(width(), height(), TImageFormat::Argb32);
        std::unique_ptr<TMemoryDC> dc = CreateMemoryDC(&image);
        m_content.Paint(*dc);
        dc->SelectImage(nullptr);
        // This QImage wraps the pixels of `image` without copying them, so `image` must stay alive
        // until drawImage is done.
        QImage view(image.Bits(), image.Width(), image.Height(), image.BytesPerLine(),
                    QImage::Format_ARGB32_Premultiplied);
        QPainter painter(this);
        painter.drawImage(0, 0, view);
    }

private:
    void TellSize() {
        m_laidOutFor = size();
        m_content.Resized(width(), height());
    }

    TViewerContent& m_content;
    // No widget has this size, so the first paint tells the content its size even if no resize
    // event came before.
    QSize m_laidOutFor{-1, -1};
};

} // namespace

struct TRichViewerWidget::TImpl {
    QPointer<TViewerWidget> Widget;
    // The pointer is null once a Qt parent has deleted the widget, and deleting null does nothing.
    ~TImpl() { delete Widget.data(); }
};

TRichViewerWidget::TRichViewerWidget(void* parent, std::unique_ptr<TViewerContent> content)
    : m_content(std::move(content)), m_impl(std::make_unique<TImpl>()) {
    m_impl->Widget = new TViewerWidget(static_cast<QWidget*>(parent), *m_content);
}

// Members go in reverse order of declaration: m_impl deletes the widget while the content it
// refers to still exists.
TRichViewerWidget::~TRichViewerWidget() = default;

void* TRichViewerWidget::NativeWidget() const { return m_impl->Widget.data(); }

void TRichViewerWidget::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) {
    if (m_impl->Widget)
        m_impl->Widget->setGeometry(left, top, width, height);
}

void TRichViewerWidget::SetVisible(bool visible) {
    if (m_impl->Widget)
        m_impl->Widget->setVisible(visible);
}

void TRichViewerWidget::Repaint() {
    if (m_impl->Widget)
        m_impl->Widget->update();
}

TImage TRichViewerWidget::Grab() const {
    if (!m_impl->Widget)
        return TImage();
    // The conversion guarantees four bytes per pixel, which the row copy below relies on. Rows are
    // copied singly because the two images may differ in line length.
    QImage grabbed = m_impl->Widget->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    TImage image(grabbed.width(), grabbed.height(), TImageFormat::Argb32);
    for (int y = 0; y < grabbed.height(); ++y)
        std::memcpy(image.Bits() + size_t(y) * image.BytesPerLine(), grabbed.constScanLine(y),
                    size_t(grabbed.width()) * 4);
    return image;
}

void SetMarkedTextViewerFactory(TMarkedTextViewerFactory factory) { g_factory = std::move(factory); }

const TMarkedTextViewerFactory& MarkedTextViewerFactory() { return g_factory; }

} // namespace platform
