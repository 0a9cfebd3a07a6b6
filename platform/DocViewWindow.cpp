#include "platform/DocViewWindow.h"

#include "platform/Controls.h"
#include "platform/Image.h"
#include "platform/Keyboard.h"
#include "platform/PainterDevice_p.h"

#include <QApplication>
#include <QBackingStore>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCursor>
#include <QHelpEvent>
#include <QToolTip>
#include <QWheelEvent>
#include <QFocusEvent>
#include <QImage>
#include <QInputMethodEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QGuiApplication>
#include <QStyleHints>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeDatabase>
#include <QPaintEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QPolygon>
#include <QPointer>
#include <QRegion>
#include <QResizeEvent>
#include <QShowEvent>
#include <QStyle>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace platform {
namespace {

QRect ToQt(const TRect& r) { return QRect(r.Left, r.Top, r.Width(), r.Height()); }

// A mark laid over the view after the handler's paint (TDocViewWindow::SetMark).
struct TViewMark {
    uint32_t Key = 0;
    QRect Bounds;
    std::function<void(TDeviceContext&)> Draw;
};

// The view's widget. It keeps no pixels of its own: the handler paints
// straight into the toolkit's backing store in the paint event, and what the
// view lays on top (marks, the caret) is state drawn after it. The handler is
// cleared when the window object goes, so that events still queued for a
// widget that is about to be deleted reach nobody.
class TViewWidget final : public QWidget {
public:
    explicit TViewWidget(TDocViewHandler& handler) : m_handler(&handler) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_NoSystemBackground);
        setAttribute(Qt::WA_InputMethodEnabled);
        setFocusPolicy(Qt::StrongFocus);
        setMouseTracking(true);
        setAcceptDrops(true);
        DC = CreateMemoryDC();
        HintTimer.setSingleShot(true);
        QObject::connect(&HintTimer, &QTimer::timeout, this, [this] {
            const QPoint at = mapFromGlobal(QCursor::pos());
            if (rect().contains(at))
                ShowHint(at);
            else
                QToolTip::hideText();
        });
    }

    void Detach() { m_handler = nullptr; }
    TDocViewHandler* Handler() const { return m_handler; }

    // Tells the handler the size it paints for when that changed.
    void EnsureSized() {
        const QSize size(std::max(1, width()), std::max(1, height()));
        if (size == Told)
            return;
        Told = size;
        if (m_handler)
            m_handler->Resized(width(), height());
    }

    // Marks the region for painting through the handler.
    void MarkForPaint(const QRegion& region) {
        const QRegion inside = region.intersected(rect());
        if (inside.isEmpty())
            return;
        Pending += inside;
        update(inside);
    }

    // Shows the rectangle again after what is laid over the view changed
    // there. Inside a paint the change shows in that paint where it paints.
    void ShowAgain(const QRect& r) {
        if (r.isEmpty())
            return;
        if (Painting)
            ChangedWhilePainting += r;
        else
            MarkForPaint(r);
    }

    // The toolkit's pixels of the view, as the screen gets them: the view's
    // top-left at Origin and of it the Size that lies within them (a view
    // larger than its frame's area shows no more). Null where the toolkit
    // keeps none in memory at one pixel a pixel (a scaled screen) or the
    // view starts above or left of them.
    struct TStoreView {
        QImage* Image = nullptr;
        QPoint Origin;
        QSize Size;
    };
    TStoreView Store() const {
        QBackingStore* store = backingStore();
        QPaintDevice* device = store ? store->paintDevice() : nullptr;
        if (!device || device->devType() != QInternal::Image)
            return {};
        auto* image = static_cast<QImage*>(device);
        const QImage::Format format = image->format();
        if (image->devicePixelRatio() != 1.0 ||
            (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32_Premultiplied))
            return {};
        const QPoint origin = mapTo(window(), QPoint(0, 0));
        const QRect within = QRect(origin, size()).intersected(image->rect());
        if (within.isEmpty() || within.topLeft() != origin)
            return {};
        return {image, origin, within.size()};
    }

    // Inverts the caret with the painter; drawn twice it is gone.
    void InvertCaret(QPainter& painter) const {
        if (!CaretOn || Caret.isEmpty())
            return;
        // Inverting keeps the caret visible on any background.
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        if (Slant == 0) {
            painter.drawRect(Caret);
        } else {
            const QPolygon shape({QPoint(Caret.left() + Slant, Caret.top()),
                                  QPoint(Caret.right() + 1 + Slant, Caret.top()),
                                  QPoint(Caret.right() + 1, Caret.bottom() + 1),
                                  QPoint(Caret.left(), Caret.bottom() + 1)});
            painter.drawPolygon(shape);
        }
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }

    std::unique_ptr<TMemoryDC> DC;
    // The size the handler was told last.
    QSize Told{1, 1};
    // Parts marked for painting that no paint into the backing store has
    // painted yet (what PaintNow paints).
    QRegion Pending;
    std::vector<TViewMark> Marks;
    std::u16string Preedit;
    QTimer HintTimer;
    QRect Caret;
    int Slant = 0;
    bool CaretOn = false;
    bool Painting = false;
    // What ShowAgain was asked to show while painting.
    QRegion ChangedWhilePainting;

protected:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::ToolTip) {
            ShowHint(static_cast<QHelpEvent*>(event)->pos());
            return true;
        }
        // Keys belong to the window's own key handling (and through it to
        // the hot-key manager) before any menu shortcut sees them.
        if (event->type() == QEvent::ShortcutOverride && m_handler) {
            auto* key = static_cast<QKeyEvent*>(event);
            const TKeyMessage message = MakeKeyMessage(key->key(), int(key->modifiers()), true);
            if (message.Key != 0 && m_handler->WantsShortcutKey(message)) {
                event->accept();
                return true;
            }
        }
        return QWidget::event(event);
    }

    void showEvent(QShowEvent* event) override {
        QWidget::showEvent(event);
        // Hints show over the view whether or not its window is the active
        // one; the toolkit asks the top-level window.
        window()->setAttribute(Qt::WA_AlwaysShowToolTips);
    }

    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        EnsureSized();
    }

    void paintEvent(QPaintEvent* event) override {
        if (width() <= 0 || height() <= 0)
            return;
        EnsureSized();
        const QRegion region = event->region();
        Painting = true;
        ChangedWhilePainting = QRegion();
        const TStoreView store = Store();
        QPoint redirection;
        if (store.Image && redirected(&redirection) == store.Image && -redirection == store.Origin &&
            QRect(QPoint(0, 0), store.Size).contains(region.boundingRect())) {
            // Straight into the toolkit's pixels: the view's rows within them.
            QImage& image = *store.Image;
            uchar* bits = image.bits() + qsizetype(store.Origin.y()) * image.bytesPerLine() +
                          qsizetype(store.Origin.x()) * 4;
            TImage view = TImage::Over(bits, store.Size.width(), store.Size.height(), int32_t(image.bytesPerLine()));
            PaintOn(view, region);
            Pending -= region;
        } else {
            // Another device (a grab of the widget, a scaled screen) or a view
            // reaching above or left of its frame's area: through a picture
            // of the part asked for, from the view's top-left.
            const QRect box = region.boundingRect().intersected(rect());
            TImage scratch(box.right() + 1, box.bottom() + 1, TImageFormat::Argb32);
            PaintOn(scratch, region);
            const QImage view(scratch.Bits(), scratch.Width(), scratch.Height(), scratch.BytesPerLine(),
                              QImage::Format_ARGB32_Premultiplied);
            QPainter painter(this);
            for (const QRect& r : region)
                painter.drawImage(r.topLeft(), view, r);
        }
        // The handler's painter is done: the view's own starts on its pixels.
        QPainter painter(this);
        InvertCaret(painter);
        if (!Preedit.empty() && m_handler) {
            // The composition is shown where it will go in, underlined, until
            // the input method commits it.
            const QRect at = ToQt(m_handler->InputCursorRect());
            const QString text = QString::fromStdU16String(Preedit);
            QFont font = painter.font();
            font.setPixelSize(std::max(8, at.height() * 3 / 4));
            font.setUnderline(true);
            painter.setFont(font);
            const QRect box(at.left(), at.top(), painter.fontMetrics().horizontalAdvance(text) + 2, at.height());
            painter.fillRect(box, Qt::white);
            painter.setPen(Qt::black);
            painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, text);
        }
        Painting = false;
        // The caret or a mark that moved in the paint, where it did not paint.
        MarkForPaint(ChangedWhilePainting.subtracted(region));
    }

    void closeEvent(QCloseEvent* event) override {
        // A top-level view asks its handler, later: the handler may free it.
        event->ignore();
        QPointer<TViewWidget> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self && self->Handler())
                self->Handler()->CloseRequested();
        });
    }

    // Tab is a key of the document, not a step to the next control.
    bool focusNextPrevChild(bool) override { return false; }

    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton)
            Mouse(event, TMouseMessage::LeftDown);
        else if (event->button() == Qt::MiddleButton)
            Mouse(event, TMouseMessage::MiddleDown);
        else if (event->button() == Qt::RightButton)
            Mouse(event, TMouseMessage::RightDown);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton)
            Mouse(event, TMouseMessage::LeftUp);
        else if (event->button() == Qt::MiddleButton)
            Mouse(event, TMouseMessage::MiddleUp);
        else if (event->button() == Qt::RightButton)
            Mouse(event, TMouseMessage::RightUp);
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton)
            Mouse(event, TMouseMessage::LeftDouble);
        else if (event->button() == Qt::RightButton)
            Mouse(event, TMouseMessage::RightDouble);
    }
    void mouseMoveEvent(QMouseEvent* event) override { Mouse(event, TMouseMessage::Move); }

    void Mouse(QMouseEvent* event, TMouseMessage::TKind kind) {
        event->accept();
        if (!m_handler)
            return;
        TMouseMessage message;
        message.Kind = kind;
        const QPoint at = event->position().toPoint();
        // The key field carries 16-bit signed coordinates.
        message.X = std::clamp(at.x(), -32768, 32767);
        message.Y = std::clamp(at.y(), -32768, 32767);
        message.Keys = KeysOf(event->buttons(), event->modifiers());
        m_handler->MouseMessage(message);
    }

    static uint32_t KeysOf(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods) {
        uint32_t keys = 0;
        if (buttons & Qt::LeftButton)
            keys |= TMouseMessage::kLeft;
        if (buttons & Qt::RightButton)
            keys |= TMouseMessage::kRight;
        if (buttons & Qt::MiddleButton)
            keys |= TMouseMessage::kMiddle;
        if (mods & Qt::ShiftModifier)
            keys |= TMouseMessage::kShift;
        if (mods & Qt::ControlModifier)
            keys |= TMouseMessage::kControl;
        if (mods & Qt::AltModifier)
            keys |= TMouseMessage::kAlt;
        return keys;
    }

    void wheelEvent(QWheelEvent* event) override {
        event->accept();
        if (!m_handler)
            return;
        TWheelMessage message;
        // A wheel tilted sideways has no use here.
        message.Delta = event->angleDelta().y();
        if (message.Delta == 0)
            return;
        message.Keys = KeysOf(event->buttons(), event->modifiers());
        const QPoint global = event->globalPosition().toPoint();
        message.ScreenX = global.x();
        message.ScreenY = global.y();
        m_handler->MouseWheel(message);
    }

    // The pointer's context menu comes with its right button press; only the
    // keyboard's is a message of its own.
    void contextMenuEvent(QContextMenuEvent* event) override {
        event->accept();
        if (event->reason() == QContextMenuEvent::Keyboard && m_handler)
            m_handler->ContextMenuKey();
    }

    // Shows the handler's hint for the point and, when it asks, evaluates it
    // again later at wherever the pointer rests then.
    void ShowHint(const QPoint& at) {
        HintTimer.stop();
        if (!m_handler)
            return;
        int32_t again = 0;
        const std::u16string text = m_handler->HintAt(at.x(), at.y(), again);
        if (text.empty())
            QToolTip::hideText();
        else // the program breaks lines with CR
            QToolTip::showText(mapToGlobal(at), QString::fromStdU16String(text).replace(u'\r', u'\n'), this);
        if (again > 0)
            HintTimer.start(again);
    }

    void dragEnterEvent(QDragEnterEvent* event) override { DragEvent(event, TDragMessage::Enter); }
    void dragMoveEvent(QDragMoveEvent* event) override { DragEvent(event, TDragMessage::Move); }
    void dragLeaveEvent(QDragLeaveEvent* event) override {
        event->accept();
        if (m_handler) {
            TDragMessage message;
            message.Kind = TDragMessage::Leave;
            m_handler->DragMessage(message);
        }
    }
    void dropEvent(QDropEvent* event) override { DragEvent(event, TDragMessage::Drop); }

    void DragEvent(QDropEvent* event, TDragMessage::TKind kind) {
        if (!m_handler) {
            event->ignore();
            return;
        }
        TDragMessage message;
        message.Kind = kind;
        const QPoint at = event->position().toPoint();
        message.X = std::clamp(at.x(), -32768, 32767);
        message.Y = std::clamp(at.y(), -32768, 32767);
        const Qt::KeyboardModifiers mods = event->modifiers();
        if (mods & Qt::ShiftModifier)
            message.Keys |= TMouseMessage::kShift;
        if (mods & Qt::ControlModifier)
            message.Keys |= TMouseMessage::kControl;
        if (event->buttons() & Qt::LeftButton)
            message.Keys |= TMouseMessage::kLeft;
        const Qt::DropActions actions = event->possibleActions();
        message.Allowed = (actions & Qt::CopyAction ? kDropCopy : 0) | (actions & Qt::MoveAction ? kDropMove : 0);
        const std::unique_ptr<TMimeSource> data = MimeSourceOf(event->mimeData());
        message.Data = data.get();
        message.FromThisWindow = event->source() == this;
        const uint32_t effect = m_handler->DragMessage(message);
        if (effect == kDropNone) {
            event->ignore();
            if (kind == TDragMessage::Drop)
                event->setDropAction(Qt::IgnoreAction);
            return;
        }
        event->setDropAction(effect == kDropMove ? Qt::MoveAction : Qt::CopyAction);
        event->accept();
    }

    void keyPressEvent(QKeyEvent* event) override { Key(event, true); }
    void keyReleaseEvent(QKeyEvent* event) override { Key(event, false); }

    void inputMethodEvent(QInputMethodEvent* event) override {
        if (!m_handler) {
            event->ignore();
            return;
        }
        const std::u16string preedit = event->preeditString().toStdU16String();
        if (preedit != Preedit) {
            Preedit = preedit;
            update();
        }
        if (!event->commitString().isEmpty())
            m_handler->InputMethodCommit(event->commitString().toStdU16String());
        event->accept();
    }

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override {
        switch (query) {
        case Qt::ImEnabled: return true;
        case Qt::ImCursorRectangle:
            return m_handler ? ToQt(m_handler->InputCursorRect()) : QRect();
        default: return QWidget::inputMethodQuery(query);
        }
    }

    void focusInEvent(QFocusEvent* event) override {
        QWidget::focusInEvent(event);
        if (m_handler)
            m_handler->FocusChanged(true);
    }
    void focusOutEvent(QFocusEvent* event) override {
        QWidget::focusOutEvent(event);
        if (m_handler)
            m_handler->FocusChanged(false);
    }

private:
    // Paints the region of the view on the image (the view's pixels from its
    // top-left): the handler's parts, then the marks laid over them. Nothing
    // is drawn outside the region: there the image holds what the screen
    // shows (child controls among it), and a mark would be inverted or
    // blended over itself.
    void PaintOn(TImage& image, const QRegion& region) {
        DC->SelectImage(&image);
        const TRegion base = MakeRegion(region);
        DC->SetBaseClip(&base);
        // What the handler leaves unpainted (under the child controls that
        // show what lies beneath them) is black, never an earlier picture.
        DC->FillRegion(base, Rgb(0, 0, 0));
        if (m_handler)
            for (const QRect& r : region)
                m_handler->Paint(*DC, {r.left(), r.top(), r.right() + 1, r.bottom() + 1});
        for (size_t i = 0; i < Marks.size(); ++i)
            if (region.intersects(Marks[i].Bounds))
                Marks[i].Draw(*DC);
        DC->SetBaseClip(nullptr);
        DC->SelectImage(nullptr);
    }

    void Key(QKeyEvent* event, bool press) {
        TrackNativeModifiers(event->key(), event->nativeModifiers(), press);
        TKeyMessage message = MakeKeyMessage(event->key(), int(event->modifiers()), press);
        if (!m_handler || message.Key == 0) {
            event->ignore();
            return;
        }
        TKeyEventInfo info;
        info.AutoRepeat = event->isAutoRepeat();
        info.Text = event->text().toStdU16String();
        QPointer<TViewWidget> alive(this);
        m_handler->KeyMessage(message, info);
        if (message.Result != 0 || !press || !alive || !m_handler) {
            event->accept();
            return;
        }
        // A key that types a character also sends the character.
        if (info.Text.size() == 1 && info.Text[0] >= 32 && info.Text[0] != 127) {
            TKeyMessage character;
            character.Kind = message.Kind == TKeyNotification::SysKeyDown ? TKeyNotification::SysChar
                                                                           : TKeyNotification::Char;
            character.Key = info.Text[0];
            character.Shift = message.Shift;
            m_handler->KeyMessage(character, info);
        }
        event->accept();
    }

    TDocViewHandler* m_handler;
};

// The frame's sub-window: its close button asks the handler, and the
// window is never made smaller than the least size.
class TSubWindow final : public QMdiSubWindow {
public:
    explicit TSubWindow(TViewWidget& view) : m_view(&view) {
        setMinimumSize(TDocViewWindow::kMinimumSize, TDocViewWindow::kMinimumSize);
        setAttribute(Qt::WA_DeleteOnClose, false);
    }

protected:
    void closeEvent(QCloseEvent* event) override {
        event->ignore();
        // The handler may free the window, which must not happen inside its
        // own event.
        QPointer<TViewWidget> view(m_view);
        QTimer::singleShot(0, this, [view] {
            if (view && view->Handler())
                view->Handler()->CloseRequested();
        });
    }

private:
    QPointer<TViewWidget> m_view;
};

// The host control of the child controls is the view widget itself: the
// controls cover the edges that the view rectangle leaves out.
class THostControl final : public TWinControl {
public:
    explicit THostControl(QWidget* widget) : TWinControl(nullptr, widget) {}
};

} // namespace

void SendInputMethodText(void* widget, const std::u16string& preedit, const std::u16string& commit) {
    auto* w = static_cast<QWidget*>(widget);
    if (!w)
        return;
    QInputMethodEvent event(QString::fromStdU16String(preedit), {});
    event.setCommitString(QString::fromStdU16String(commit));
    QCoreApplication::sendEvent(w, &event);
}

void SendWheelToWidget(void* widget, TPoint at, int32_t delta, uint32_t keys) {
    auto* w = static_cast<QWidget*>(widget);
    if (!w)
        return;
    Qt::MouseButtons buttons;
    if (keys & TMouseMessage::kLeft)
        buttons |= Qt::LeftButton;
    if (keys & TMouseMessage::kRight)
        buttons |= Qt::RightButton;
    Qt::KeyboardModifiers mods;
    if (keys & TMouseMessage::kShift)
        mods |= Qt::ShiftModifier;
    if (keys & TMouseMessage::kControl)
        mods |= Qt::ControlModifier;
    const QPointF local(at.X, at.Y);
    QWheelEvent event(local, w->mapToGlobal(local), QPoint(), QPoint(0, delta), buttons, mods, Qt::NoScrollPhase,
                      false);
    QCoreApplication::sendEvent(w, &event);
}

void SendContextMenuKeyToWidget(void* widget) {
    auto* w = static_cast<QWidget*>(widget);
    if (!w)
        return;
    QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(0, 0), w->mapToGlobal(QPoint(0, 0)));
    QCoreApplication::sendEvent(w, &event);
}

void SendHintRequestToWidget(void* widget, TPoint at) {
    auto* w = static_cast<QWidget*>(widget);
    if (!w)
        return;
    const QPoint local(at.X, at.Y);
    QHelpEvent event(QEvent::ToolTip, local, w->mapToGlobal(local));
    QCoreApplication::sendEvent(w, &event);
}

std::u16string ShownToolTip() { return QToolTip::isVisible() ? QToolTip::text().toStdU16String() : std::u16string(); }

struct TDocViewWindow::TImpl {
    QPointer<TViewWidget> Widget;
    QPointer<TSubWindow> Sub;
    QPointer<QMdiArea> Area;
    std::unique_ptr<THostControl> Host;
    QTimer CaretTimer;
    QTimer DragTimer;
    QMetaObject::Connection Activation;
    std::string IconName;
};

TDocViewWindow::TDocViewWindow(TDocViewHandler& handler, int32_t width, int32_t height, const std::string& title)
    : m_impl(std::make_unique<TImpl>()) {
    auto* widget = new TViewWidget(handler);
    m_impl->Widget = widget;
    widget->setWindowTitle(QString::fromStdString(title));
    widget->resize(std::max(1, width), std::max(1, height));
    widget->setMinimumSize(1, 1);
    m_impl->Host = std::make_unique<THostControl>(widget);
    QObject::connect(&m_impl->CaretTimer, &QTimer::timeout, [&handler] { handler.CaretTimer(); });
    QObject::connect(&m_impl->DragTimer, &QTimer::timeout, [&handler] { handler.DragTimer(); });
}

TDocViewWindow::~TDocViewWindow() {
    m_impl->CaretTimer.stop();
    m_impl->DragTimer.stop();
    QObject::disconnect(m_impl->Activation);
    TViewWidget* widget = m_impl->Widget;
    if (widget)
        widget->Detach();
    QPointer<QWidget> top = m_impl->Sub ? static_cast<QWidget*>(m_impl->Sub.data()) : widget;
    THostControl* host = m_impl->Host.release();
    if (!top) {
        delete host;
        return;
    }
    // Deleted once the current event is done: this may run inside one of the
    // window's own events. The host control goes with the widget it wraps,
    // which is already being destroyed then (it is the top widget or inside
    // it), so the host must not delete it again.
    QObject::connect(top, &QObject::destroyed, [host] {
        host->ForgetWidget();
        delete host;
    });
    top->hide();
    top->setParent(nullptr);
    top->deleteLater();
}

void TDocViewWindow::PlaceInFrame(void* documentArea) {
    auto* area = static_cast<QMdiArea*>(documentArea);
    if (!area || !m_impl->Widget || m_impl->Sub)
        return;
    const QSize size = m_impl->Widget->size();
    auto* sub = new TSubWindow(*m_impl->Widget);
    sub->setWidget(m_impl->Widget);
    area->addSubWindow(sub);
    m_impl->Sub = sub;
    m_impl->Area = area;
    sub->setWindowTitle(m_impl->Widget->windowTitle());
    sub->resize(sub->sizeHint().expandedTo(size));
    QPointer<TViewWidget> view(m_impl->Widget);
    m_impl->Activation = QObject::connect(area, &QMdiArea::subWindowActivated, sub, [view, sub](QMdiSubWindow* w) {
        if (w == sub && view && view->Handler())
            view->Handler()->Activated();
    });
}

TPoint TDocViewWindow::ClientToScreen(TPoint p) const {
    if (!m_impl->Widget)
        return p;
    const QPoint g = m_impl->Widget->mapToGlobal(QPoint(p.X, p.Y));
    return {g.x(), g.y()};
}

TPoint TDocViewWindow::ScreenToClient(TPoint p) const {
    if (!m_impl->Widget)
        return p;
    const QPoint l = m_impl->Widget->mapFromGlobal(QPoint(p.X, p.Y));
    return {l.x(), l.y()};
}

TDocViewHandler* TDocViewWindow::HandlerAt(TPoint screen) {
    for (QWidget* w = QApplication::widgetAt(screen.X, screen.Y); w; w = w->parentWidget())
        if (auto* view = dynamic_cast<TViewWidget*>(w))
            return view->Handler();
    return nullptr;
}

int32_t TDocViewWindow::ScrollBarExtent() {
    QStyle* style = QApplication::style();
    return style ? style->pixelMetric(QStyle::PM_ScrollBarExtent) : 16;
}

bool TDocViewWindow::InFrame() const { return m_impl->Sub != nullptr; }

TPoint TDocViewWindow::FrameAreaSize() const {
    if (!m_impl->Area)
        return {};
    const QSize size = m_impl->Area->viewport() ? m_impl->Area->viewport()->size() : m_impl->Area->size();
    return {size.width(), size.height()};
}

TPoint TDocViewWindow::FrameAreaFullSize() const {
    if (!m_impl->Area)
        return {};
    const QSize size = m_impl->Area->contentsRect().size();
    return {size.width(), size.height()};
}

int32_t TDocViewWindow::FrameWindowCount() const {
    return m_impl->Area ? static_cast<int32_t>(m_impl->Area->subWindowList().size()) : 1;
}

int32_t TDocViewWindow::CascadeStep() const {
    QStyle* style = m_impl->Sub ? m_impl->Sub->style() : QApplication::style();
    if (!style)
        return 24;
    return style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, m_impl->Sub) +
           style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, m_impl->Sub);
}

void TDocViewWindow::SetFrameGeometry(const TRect& rect) {
    QWidget* top = m_impl->Sub ? static_cast<QWidget*>(m_impl->Sub.data()) : m_impl->Widget.data();
    if (!top)
        return;
    const int32_t least = m_impl->Sub ? kMinimumSize : 1;
    top->setGeometry(rect.Left, rect.Top, std::max(least, rect.Width()), std::max(least, rect.Height()));
}

TRect TDocViewWindow::FrameGeometry() const {
    QWidget* top = m_impl->Sub ? static_cast<QWidget*>(m_impl->Sub.data()) : m_impl->Widget.data();
    if (!top)
        return {};
    const QRect g = top->geometry();
    return {g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
}

void TDocViewWindow::SetTitle(const std::string& title) {
    const QString text = QString::fromStdString(title);
    if (m_impl->Widget)
        m_impl->Widget->setWindowTitle(text);
    if (m_impl->Sub)
        m_impl->Sub->setWindowTitle(text);
}

void TDocViewWindow::SetFileIcon(const std::string& fileName) {
    const QMimeType type =
        QMimeDatabase().mimeTypeForFile(QString::fromStdString(fileName), QMimeDatabase::MatchExtension);
    QIcon icon = QIcon::fromTheme(type.iconName());
    if (icon.isNull())
        icon = QIcon::fromTheme(type.genericIconName());
    m_impl->IconName = icon.isNull() ? type.genericIconName().toStdString() : icon.name().toStdString();
    if (m_impl->IconName.empty())
        m_impl->IconName = type.iconName().toStdString();
    // Without a theme icon for the type the frame would show the toolkit's
    // logo; the program's own icon stands in.
    if (icon.isNull())
        icon = QApplication::windowIcon();
    if (m_impl->Sub)
        m_impl->Sub->setWindowIcon(icon);
    if (m_impl->Widget)
        m_impl->Widget->setWindowIcon(icon);
}

std::string TDocViewWindow::IconName() const { return m_impl->IconName; }

std::string TDocViewWindow::Title() const {
    return m_impl->Widget ? m_impl->Widget->windowTitle().toStdString() : std::string();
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

int32_t TDocViewWindow::ShowState() const {
    const QWidget* top = m_impl->Sub ? static_cast<QWidget*>(m_impl->Sub.data()) : m_impl->Widget.data();
    if (!top)
        return 0;
    return top->isMinimized() ? 1 : top->isMaximized() ? 2 : 0;
}

void TDocViewWindow::SetShowState(int32_t state) {
    QWidget* top = m_impl->Sub ? static_cast<QWidget*>(m_impl->Sub.data()) : m_impl->Widget.data();
    if (!top)
        return;
    if (state == 1)
        top->showMinimized();
    else if (state == 2)
        top->showMaximized();
    else
        top->showNormal();
    if (m_impl->Widget)
        m_impl->Widget->show();
}

void TDocViewWindow::BringToFront() {
    if (m_impl->Sub)
        m_impl->Sub->raise();
    else if (m_impl->Widget)
        m_impl->Widget->raise();
}

bool TDocViewWindow::IsVisible() const { return m_impl->Widget && m_impl->Widget->isVisible(); }

void TDocViewWindow::RequestClose() {
    if (m_impl->Widget && m_impl->Widget->Handler())
        m_impl->Widget->Handler()->CloseRequested();
}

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

TWinControl& TDocViewWindow::Host() { return *m_impl->Host; }

void TDocViewWindow::KeepFocusOnView() {
    if (!m_impl->Widget)
        return;
    for (QWidget* child : m_impl->Widget->findChildren<QWidget*>())
        child->setFocusPolicy(Qt::NoFocus);
}

void* TDocViewWindow::NativeWidget() const { return m_impl->Widget.data(); }

void TDocViewWindow::Invalidate(const TRect* rect) {
    TViewWidget* w = m_impl->Widget;
    if (!w)
        return;
    w->MarkForPaint(rect ? ToQt(*rect) : w->rect());
}

void TDocViewWindow::Scroll(int32_t dx, int32_t dy, const TRect* rect) {
    TViewWidget* w = m_impl->Widget;
    if (!w)
        return;
    w->EnsureSized();
    const QRect area = (rect ? ToQt(*rect) : w->rect()).intersected(w->rect());
    if (area.isEmpty() || (dx == 0 && dy == 0))
        return;
    if (std::abs(dx) >= area.width() || std::abs(dy) >= area.height()) {
        w->MarkForPaint(area);
        return;
    }
    // The toolkit moves the pixels that stay visible within its backing
    // store, and what was marked there with them; what they leave is painted
    // anew.
    const QRect target = area.translated(dx, dy).intersected(area);
    QRegion pendingInside = w->Pending.intersected(area);
    w->Pending -= pendingInside;
    pendingInside.translate(dx, dy);
    w->Pending += pendingInside.intersected(area);
    w->Pending += QRegion(area).subtracted(QRegion(target));
    w->scroll(dx, dy, area);
}

void TDocViewWindow::PaintNow() {
    TViewWidget* w = m_impl->Widget;
    if (!w || w->Painting)
        return;
    w->EnsureSized();
    if (!w->Pending.isEmpty())
        w->repaint(w->Pending);
}

TImage TDocViewWindow::ShownPixels() const {
    TViewWidget* w = m_impl->Widget;
    if (!w || !w->isVisible())
        return {};
    const TViewWidget::TStoreView store = w->Store();
    if (!store.Image)
        return {};
    TImage shown(w->width(), w->height(), TImageFormat::Argb32);
    QImage view(shown.Bits(), shown.Width(), shown.Height(), shown.BytesPerLine(), QImage::Format_ARGB32_Premultiplied);
    {
        QPainter painter(&view);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QPoint(0, 0), *store.Image, QRect(store.Origin, store.Size));
        // The caret is inverted: inverting it again takes it off.
        w->InvertCaret(painter);
    }
    return shown;
}

void TDocViewWindow::SetMark(uint32_t key, const TRect& bounds, std::function<void(TDeviceContext&)> draw) {
    TViewWidget* w = m_impl->Widget;
    if (!w)
        return;
    const QRect r = ToQt(bounds);
    auto found = std::find_if(w->Marks.begin(), w->Marks.end(), [key](const TViewMark& m) { return m.Key == key; });
    if (found == w->Marks.end()) {
        w->Marks.push_back({key, r, std::move(draw)});
    } else {
        w->ShowAgain(found->Bounds);
        found->Bounds = r;
        found->Draw = std::move(draw);
    }
    w->ShowAgain(r);
}

void TDocViewWindow::RemoveMark(uint32_t key) {
    TViewWidget* w = m_impl->Widget;
    if (!w)
        return;
    auto found = std::find_if(w->Marks.begin(), w->Marks.end(), [key](const TViewMark& m) { return m.Key == key; });
    if (found == w->Marks.end())
        return;
    const QRect bounds = found->Bounds;
    w->Marks.erase(found);
    w->ShowAgain(bounds);
}

bool TDocViewWindow::HasMark(uint32_t key) const {
    const TViewWidget* w = m_impl->Widget;
    return w && std::any_of(w->Marks.begin(), w->Marks.end(), [key](const TViewMark& m) { return m.Key == key; });
}

void TDocViewWindow::SetCaret(const TRect& rect, int32_t slant, bool visible) {
    TViewWidget* w = m_impl->Widget;
    if (!w)
        return;
    const QRect r = ToQt(rect);
    if (r == w->Caret && slant == w->Slant && visible == w->CaretOn)
        return;
    const QRect before = w->Caret.adjusted(0, 0, std::abs(w->Slant), 0);
    w->Caret = r;
    w->Slant = slant;
    w->CaretOn = visible;
    w->ShowAgain(before);
    w->ShowAgain(r.adjusted(0, 0, std::abs(slant), 0));
}

bool TDocViewWindow::CaretVisible() const { return m_impl->Widget && m_impl->Widget->CaretOn; }

TRect TDocViewWindow::CaretRect() const {
    if (!m_impl->Widget)
        return {};
    const QRect& r = m_impl->Widget->Caret;
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

void TDocViewWindow::Update(const TRect& rect) {
    if (m_impl->Widget)
        m_impl->Widget->MarkForPaint(ToQt(rect));
}

void TDocViewWindow::SetCaretTimer(int32_t ms) {
    if (ms <= 0)
        m_impl->CaretTimer.stop();
    else
        m_impl->CaretTimer.start(ms);
}

const std::u16string& TDocViewWindow::PreeditText() const {
    static const std::u16string none;
    return m_impl->Widget ? m_impl->Widget->Preedit : none;
}

int TDocViewWindow::Run(int32_t quitAfterMs) {
    if (!QApplication::instance() || !m_impl->Widget)
        return 0;
    QPointer<TViewWidget> widget = m_impl->Widget;
    if (quitAfterMs >= 0)
        QTimer::singleShot(quitAfterMs, widget, [widget] {
            widget->window()->hide();
            QApplication::quit();
        });
    // Closing the top-level window ends the loop once the handler let it go.
    QObject::connect(widget, &QObject::destroyed, QApplication::instance(), &QApplication::quit);
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::exec();
    return 0;
}


void TDocViewWindow::SetDragTimer(int32_t ms) {
    if (ms <= 0)
        m_impl->DragTimer.stop();
    else
        m_impl->DragTimer.start(ms);
}

bool TDocViewWindow::DragTimerActive() const { return m_impl->DragTimer.isActive(); }

int32_t TDocViewWindow::DragTimerInterval() const {
    return m_impl->DragTimer.isActive() ? m_impl->DragTimer.interval() : 0;
}

int32_t DoubleClickTime() {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return 500;
    return QGuiApplication::styleHints()->mouseDoubleClickInterval();
}

bool AltKeyDown() {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    return (QGuiApplication::queryKeyboardModifiers() & Qt::AltModifier) != 0;
}

} // namespace platform

namespace platform {
namespace {

// Renders a format only when the drop target asks for it.
class TLazyMimeData final : public QMimeData {
public:
    TLazyMimeData(std::vector<std::string> types, std::function<std::string(const std::string&)> render)
        : m_types(std::move(types)), m_render(std::move(render)) {}
    QStringList formats() const override {
        QStringList out;
        for (const std::string& t : m_types)
            out << QString::fromStdString(t);
        return out;
    }
    bool hasFormat(const QString& type) const override { return formats().contains(type); }

protected:
    QVariant retrieveData(const QString& type, QMetaType) const override {
        if (!hasFormat(type) || !m_render)
            return {};
        const std::string bytes = m_render(type.toStdString());
        return QByteArray(bytes.data(), qsizetype(bytes.size()));
    }

private:
    std::vector<std::string> m_types;
    std::function<std::string(const std::string&)> m_render;
};

} // namespace

uint32_t TDocViewWindow::StartDrag(const std::vector<std::string>& types,
                                   std::function<std::string(const std::string&)> render, uint32_t allowed) {
    TViewWidget* widget = m_impl->Widget;
    if (!widget)
        return kDropNone;
    auto* drag = new QDrag(widget);
    drag->setMimeData(new TLazyMimeData(types, std::move(render)));
    Qt::DropActions actions;
    if (allowed & kDropCopy)
        actions |= Qt::CopyAction;
    if (allowed & kDropMove)
        actions |= Qt::MoveAction;
    const Qt::DropAction done = drag->exec(actions, (allowed & kDropMove) ? Qt::MoveAction : Qt::CopyAction);
    return done == Qt::MoveAction ? kDropMove : done == Qt::CopyAction ? kDropCopy : kDropNone;
}

void TDocViewWindow::CancelDrag() { QDrag::cancel(); }

} // namespace platform
