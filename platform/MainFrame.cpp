/*
 * Builds the main window from Qt widgets and turns its events into calls of the owner's callbacks.
 * The constructor nests the toolbar strip, docks, side panel and document area in layouts above a
 * status bar; Qt parentage ties them to the window, which the implementation struct alone owns.
 * Small widget subclasses catch closing, resizing, drops, palette changes and status bar clicks,
 * and look up the callback at the moment of the event, so it may be set or replaced at any time.
 * Widgets cross the interface as untyped pointers, so callers must pass real Qt widgets of the
 * type cast to here.
 */
#include "platform/MainFrame.h"

#include <array>

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QIcon>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QProgressBar>
#include <QScreen>
#include <QResizeEvent>
#include <QStatusBar>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <cstring>

namespace platform {
namespace {

// Forwards window events to the owner. An unset callback is a normal state, and calling an empty
// std::function throws, so every handler tests its callback first.
class TFrameWindow final : public QMainWindow {
public:
    explicit TFrameWindow(TMainFrame& owner) : m_owner(owner) {}

protected:
    void changeEvent(QEvent* event) override {
        if (event->type() == QEvent::PaletteChange && m_owner.OnPaletteChanged)
            m_owner.OnPaletteChanged();
        // The base class gets every change event, also the palette one the owner has just heard
        // of.
        QMainWindow::changeEvent(event);
    }
    void dragEnterEvent(QDragEnterEvent* event) override {
        // Qt sends a drop only after the drag was accepted here. Any URL will do at this point;
        // dropEvent sorts out which ones are files.
        if (m_owner.OnFilesDropped && event->mimeData()->hasUrls())
            event->acceptProposedAction();
    }
    void dropEvent(QDropEvent* event) override {
        std::vector<std::string> files;
        // Only local files are passed on: two files dragged together with a web address give two
        // paths, and web addresses alone give no call at all.
        for (const QUrl& url : event->mimeData()->urls())
            if (url.isLocalFile())
                files.push_back(url.toLocalFile().toStdString());
        event->acceptProposedAction();
        if (!files.empty() && m_owner.OnFilesDropped)
            m_owner.OnFilesDropped(files);
    }
    // Qt also sends this with the window's first size when it is shown, so the owner can be called
    // without the user resizing anything.
    void resizeEvent(QResizeEvent* event) override {
        QMainWindow::resizeEvent(event);
        if (m_owner.OnResized)
            m_owner.OnResized();
    }
    void closeEvent(QCloseEvent* event) override {
        // Without a query callback the close is granted.
        if (m_owner.OnCloseQuery && !m_owner.OnCloseQuery()) {
            // An ignored close event leaves the window open, and OnClosed stays silent.
            event->ignore();
            return;
        }
        // Qt hides the window only after this handler returns, so OnClosed runs while the window
        // is still shown and its event is still being handled.
        event->accept();
        if (m_owner.OnClosed)
            m_owner.OnClosed();
    }

private:
    // The frame owns this window through its implementation struct and so outlives it.
    TMainFrame& m_owner;
};

// A 32-bit image's pixels as Qt's, without a copy.
QImage AsQImage(const TImage& image) {
    // The result borrows the pixels: the TImage must stay alive and unchanged in size while the
    // QImage is in use. The format given is fixed, so other pixel layouts would be misread.
    return QImage(image.Bits(), image.Width(), image.Height(), image.BytesPerLine(),
                  QImage::Format_ARGB32_Premultiplied);
}

// A panel; an owner-drawn one is painted by its owner through a device context.
class TPanelLabel final : public QLabel {
public:
    // The index is fixed at creation. SetPanels rebuilds all labels together, which keeps it equal
    // to the label's place in the Panels list.
    TPanelLabel(TMainFrame& owner, int32_t index, bool ownerDrawn, QWidget* parent)
        : QLabel(parent), m_owner(owner), m_index(index), m_ownerDrawn(ownerDrawn) {}

    TImage PaintToImage() {
        // A panel of zero width still gets an image of one pixel, so the owner never draws on an
        // empty one.
        TImage image(std::max(1, width()), std::max(1, height()), TImageFormat::Argb32);
        // Whatever the owner leaves undrawn shows the window colour instead of undefined pixels.
        image.Fill(palette().window().color().rgba());
        if (m_owner.OnDrawPanel) {
            // The device context ends with this block, before the image it draws on is returned.
            auto dc = CreateMemoryDC(&image);
            m_owner.OnDrawPanel(m_index, *dc, TRect{0, 0, image.Width(), image.Height()});
        }
        return image;
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        if (!m_ownerDrawn) {
            QLabel::paintEvent(event);
            return;
        }
        const TImage image = PaintToImage();
        {
            // This painter must end before the frame is painted, because Qt allows one active
            // painter per widget; hence the block. The call after it goes to QFrame, not QLabel,
            // so that no label text lands on the owner's drawing.
            QPainter painter(this);
            painter.drawImage(0, 0, AsQImage(image));
        }
        // The panel's frame over the owner's drawing.
        QFrame::paintEvent(event);
    }

private:
    TMainFrame& m_owner;
    int32_t m_index;
    bool m_ownerDrawn;
};

// The status bar reports double and right clicks at its own points.
class TFrameStatusBar final : public QStatusBar {
public:
    TFrameStatusBar(TMainFrame& owner, QWidget* parent) : QStatusBar(parent), m_owner(owner) {}

protected:
    // SetPanels installs the bar as filter on every panel label, so clicks on a panel come here
    // first, and the watched object is such a label.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonDblClick || event->type() == QEvent::ContextMenu) {
            auto* widget = static_cast<QWidget*>(watched);
            const QPoint local = event->type() == QEvent::ContextMenu
                                     ? static_cast<QContextMenuEvent*>(event)->pos()
                                     : static_cast<QMouseEvent*>(event)->position().toPoint();
            // The point is moved from the label's pixels to the bar's: a click at (10, 5) in a
            // label placed at (200, 2) is reported as (210, 7).
            Report(event->type(), widget->mapTo(this, local));
            // The event ends here. If it went on to the label and from there up to the bar, the
            // handlers below could report the same click again.
            return true;
        }
        return QStatusBar::eventFilter(watched, event);
    }
    // Clicks beside the panels reach the bar directly, with the point already in its own pixels.
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        Report(QEvent::MouseButtonDblClick, event->position().toPoint());
    }
    void contextMenuEvent(QContextMenuEvent* event) override { Report(QEvent::ContextMenu, event->pos()); }

private:
    // A click whose callback is not set is dropped; it never falls through to the other callback.
    void Report(QEvent::Type type, QPoint point) {
        if (type == QEvent::ContextMenu && m_owner.OnStatusBarContextMenu)
            m_owner.OnStatusBarContextMenu(point.x(), point.y());
        else if (type == QEvent::MouseButtonDblClick && m_owner.OnStatusBarDblClick)
            m_owner.OnStatusBarDblClick(point.x(), point.y());
    }
    TMainFrame& m_owner;
};

} // namespace

struct TMainFrame::TImpl {
    // The only owner here. The raw pointers below are widgets in its Qt parent tree and are
    // deleted together with it.
    std::unique_ptr<TFrameWindow> Window;
    QMdiArea* Area = nullptr;
    QWidget* Toolbars = nullptr;
    QWidget* Side = nullptr;
    // The docked strip's places, by side - 1.
    std::array<QWidget*, 4> Docks{};
    QLabel* Simple = nullptr;
    QProgressBar* Progress = nullptr;
    // A label's position in this list is the panel number used throughout the interface.
    std::vector<TPanelLabel*> Panels;
    QStatusBar* Bar = nullptr;
    // The state full screen left.
    bool WasMaximized = false;
};

TMainFrame::TMainFrame() : m_impl(std::make_unique<TImpl>()) {
    // The window gets a reference to a frame still under construction. The callbacks are declared
    // before m_impl, so they already exist as empty functions, and an early event finds nothing to
    // call.
    m_impl->Window = std::make_unique<TFrameWindow>(*this);
    auto* central = new QWidget(m_impl->Window.get());
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_impl->Toolbars = new QWidget(central);
    // The strip takes no room until SetToolbarAreaHeight gives it some.
    m_impl->Toolbars->setFixedHeight(0);
    // The rows are fitted to the window, never the other way round.
    m_impl->Toolbars->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_impl->Toolbars->setMinimumWidth(0);
    m_impl->Area = new QMdiArea(central);
    // Each dock is an empty holder with its own layout, so a strip put into it later fills it. It
    // stays hidden until SetDockedStrip shows it.
    for (QWidget*& dock : m_impl->Docks) {
        dock = new QWidget(central);
        auto* inner = new QVBoxLayout(dock);
        inner->setContentsMargins(0, 0, 0, 0);
        dock->hide();
    }
    // Docks are indexed by side - 1: 0 top, 1 bottom, 2 left, 3 right. Top and bottom go into the
    // column, so they span the full width including the side panel; left and right go into the row
    // beside the document area.
    column->addWidget(m_impl->Toolbars);
    column->addWidget(m_impl->Docks[0]);
    auto* row = new QHBoxLayout();
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_impl->Side = new QWidget(central);
    auto* sideColumn = new QVBoxLayout(m_impl->Side);
    sideColumn->setContentsMargins(0, 0, 0, 0);
    m_impl->Side->hide();
    row->addWidget(m_impl->Side);
    row->addWidget(m_impl->Docks[2]);
    // The stretch factor gives the document area all the width the side panel and docks leave
    // over.
    row->addWidget(m_impl->Area, 1);
    row->addWidget(m_impl->Docks[3]);
    column->addLayout(row, 1);
    column->addWidget(m_impl->Docks[1]);
    m_impl->Window->setCentralWidget(central);
    m_impl->Bar = new TFrameStatusBar(*this, m_impl->Window.get());
    m_impl->Window->setStatusBar(m_impl->Bar);
    QStatusBar* bar = m_impl->Bar;
    bar->setSizeGripEnabled(true);
    m_impl->Simple = new QLabel(bar);
    m_impl->Simple->hide();
    bar->addWidget(m_impl->Simple, 1);
    // The bar is its parent, but it is not added to the bar's layout, so ShowProgress can place it
    // freely over the panels.
    m_impl->Progress = new QProgressBar(bar);
    m_impl->Progress->setTextVisible(false);
    m_impl->Progress->setFixedWidth(150);
    m_impl->Progress->hide();
}

// Defined here because TImpl is complete only in this file. As m_impl is the last member, the
// window goes first, while the callbacks still exist.
TMainFrame::~TMainFrame() = default;

void TMainFrame::SetAcceptsDrops(bool accept) { m_impl->Window->setAcceptDrops(accept); }

void TMainFrame::BringToFront() {
    QMainWindow* w = m_impl->Window.get();
    // Only the minimised bit is cleared, so a window minimised from the maximised state comes back
    // maximised.
    if (w->isMinimized())
        w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
    // A compositor may refuse to hand over the focus; the request is all we can do.
    w->raise();
    w->activateWindow();
}

bool TMainFrame::IsEnabled() const {
    // Qt blocks input to the window under a modal one without marking it disabled, so both
    // conditions are asked.
    return m_impl->Window->isEnabled() && !QApplication::activeModalWidget();
}

void TMainFrame::SetCaption(const std::string& text) { m_impl->Window->setWindowTitle(QString::fromStdString(text)); }
std::string TMainFrame::Caption() const { return m_impl->Window->windowTitle().toStdString(); }
// The size leaves out the window's frame but includes the menu bar, toolbars and status bar.
void TMainFrame::SetClientSize(int32_t width, int32_t height) { m_impl->Window->resize(width, height); }
void TMainFrame::SetMinimumSize(int32_t width, int32_t height) { m_impl->Window->setMinimumSize(width, height); }
void TMainFrame::MinimumSize(int32_t& width, int32_t& height) const {
    width = m_impl->Window->minimumWidth();
    height = m_impl->Window->minimumHeight();
}
void TMainFrame::Show() { m_impl->Window->show(); }
void TMainFrame::ShowMinimized() { m_impl->Window->showMinimized(); }
void TMainFrame::ShowMaximized() { m_impl->Window->showMaximized(); }
bool TMainFrame::IsMaximized() const { return m_impl->Window->isMaximized(); }
bool TMainFrame::IsMinimized() const { return m_impl->Window->isMinimized(); }
void TMainFrame::SetNormalBounds(int32_t x, int32_t y, int32_t width, int32_t height) {
    m_impl->Window->setGeometry(x, y, width, height);
}
void TMainFrame::NormalBounds(int32_t& x, int32_t& y, int32_t& width, int32_t& height) const {
    // For a maximised window this is the rectangle it will return to. When Qt has no valid one,
    // the current geometry is used.
    const QRect r = m_impl->Window->normalGeometry().isValid() ? m_impl->Window->normalGeometry()
                                                                : m_impl->Window->geometry();
    x = r.x();
    y = r.y();
    width = r.width();
    height = r.height();
}
bool TMainFrame::Visible() const { return m_impl->Window->isVisible(); }
void TMainFrame::Close() {
    // A visible window goes through closeEvent, which asks and reports itself; doing it here as
    // well would ask the user twice.
    if (m_impl->Window->isVisible()) {
        m_impl->Window->close();
        return;
    }
    // A window never shown closes all the same.
    if (OnCloseQuery && !OnCloseQuery())
        return;
    if (OnClosed)
        OnClosed();
}

TScreenRect TMainFrame::ScreenRect() const {
    const QScreen* screen = m_impl->Window->screen();
    if (!screen)
        return {};
    const QRect r = screen->geometry();
    // QRect's right() is the last pixel inside, one less than the edge wanted here. A screen at x
    // 1920 and 1920 wide has right() 3839, while this returns 3840.
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

TScreenRect TMainFrame::WorkArea() const {
    const QScreen* screen = m_impl->Window->screen();
    if (!screen)
        return {};
    const QRect r = screen->availableGeometry();
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

TScreenRect TMainFrame::WindowRect() const {
    const QRect r = m_impl->Window->frameGeometry();
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

int32_t TMainFrame::StatusBarHeight() const {
    const QStatusBar* bar = m_impl->Window->statusBar();
    // isHidden tells whether the bar itself was hidden. isVisible would also be false while the
    // window is not shown yet.
    return bar->isHidden() ? 0 : bar->height();
}

void* TMainFrame::NativeWidget() const { return m_impl->Window.get(); }
void TMainFrame::SetMenuBar(void* menuBar) {
    // Null is ignored. The window takes the bar over as its child, so the bar may die with the
    // window; TNativeMenu holds it through a QPointer and notices.
    if (auto* bar = static_cast<QMenuBar*>(menuBar))
        m_impl->Window->setMenuBar(bar);
}
void* TMainFrame::DocumentArea() const { return m_impl->Area; }
void* TMainFrame::ToolbarArea() const { return m_impl->Toolbars; }

void TMainFrame::SetSidePanel(void* widget, int32_t width) {
    QWidget* side = m_impl->Side;
    auto* panel = static_cast<QWidget*>(widget);
    // The panel is moved in once; later calls with the same widget only change the width.
    if (panel && panel->parentWidget() != side) {
        panel->setParent(side);
        side->layout()->addWidget(panel);
    }
    // Hiding keeps the panel in its place. A later call with a positive width shows it again, even
    // with a null widget.
    if (width <= 0) {
        side->hide();
        return;
    }
    side->setFixedWidth(width);
    // Qt hides a widget when its parent changes, so it has to be shown explicitly.
    if (panel)
        panel->show();
    side->show();
}

void TMainFrame::SetDockedStrip(void* widget, int32_t side, int32_t thickness, bool visible) {
    auto* strip = static_cast<QWidget*>(widget);
    if (!strip)
        return;
    // Sides out of range go to the nearest one: 0 becomes 1 (index 0), 9 becomes 4 (index 3). The
    // test of the unclamped side further down picks the matching direction.
    QWidget* dock = m_impl->Docks[size_t(std::clamp(side, 1, 4) - 1)];
    // Changing the parent also takes the strip out of its former dock's layout, which the loop
    // below relies on.
    if (strip->parentWidget() != dock) {
        strip->setParent(dock);
        dock->layout()->addWidget(strip);
    }
    // The dock the strip has just left is now empty and would otherwise remain as a blank band.
    for (QWidget* other : m_impl->Docks)
        if (other != dock && other->layout()->count() == 0)
            other->hide();
    // Only the thickness is fixed; along its side the dock may stretch freely. A thickness of 0 or
    // less becomes one pixel.
    if (side <= 2) {
        dock->setMinimumWidth(0);
        dock->setMaximumWidth(QWIDGETSIZE_MAX);
        dock->setFixedHeight(std::max(1, thickness));
    } else {
        dock->setMinimumHeight(0);
        dock->setMaximumHeight(QWIDGETSIZE_MAX);
        dock->setFixedWidth(std::max(1, thickness));
    }
    strip->setVisible(visible);
    dock->setVisible(visible);
}

int32_t TMainFrame::SidePanelHeight() const { return m_impl->Side->isVisible() ? m_impl->Side->height() : 0; }
int32_t TMainFrame::ClientWidth() const { return m_impl->Window->width(); }
TImage TMainFrame::Grab() {
    const QImage shot = m_impl->Window->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    TImage image(shot.width(), shot.height(), TImageFormat::Argb32);
    // Rows are copied one by one, since the two images may pad their rows differently; the smaller
    // row length keeps both reads and writes inside their buffers.
    for (int y = 0; y < shot.height(); ++y)
        std::memcpy(image.Bits() + size_t(y) * size_t(image.BytesPerLine()), shot.constScanLine(y),
                    size_t(std::min(int(image.BytesPerLine()), int(shot.bytesPerLine()))));
    return image;
}
void TMainFrame::SetToolbarAreaHeight(int32_t height) { m_impl->Toolbars->setFixedHeight(std::max(0, height)); }
TRect TMainFrame::DocumentAreaRect() const {
    // The area lies inside the central widget, so its corner has to be mapped up to the window.
    const QRect r(m_impl->Area->mapTo(m_impl->Window.get(), QPoint(0, 0)), m_impl->Area->size());
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

bool TMainFrame::ActiveSubWindowMaximized() const {
    const QMdiSubWindow* sub = m_impl->Area->activeSubWindow();
    return sub && sub->isMaximized();
}

void TMainFrame::SetPanels(const std::vector<TFramePanel>& panels) {
    QStatusBar* bar = m_impl->Window->statusBar();
    for (QLabel* label : m_impl->Panels) {
        // removeWidget only takes the label out of the bar's layout; the label itself still has to
        // be deleted.
        bar->removeWidget(label);
        delete label;
    }
    m_impl->Panels.clear();
    for (const TFramePanel& panel : panels) {
        // PanelCount grows with each label added below, so the labels get 0, 1, 2 and so on.
        auto* label = new TPanelLabel(*this, PanelCount(), panel.OwnerDrawn, bar);
        // Without the filter, double and right clicks on this panel would not be mapped to the
        // bar's pixels and reported from there.
        label->installEventFilter(bar);
        label->setFixedWidth(panel.Width);
        label->setFrameShape(QFrame::StyledPanel);
        label->setFrameShadow(QFrame::Sunken);
        bar->addPermanentWidget(label);
        label->setVisible(!m_impl->Simple->isVisible());
        m_impl->Panels.push_back(label);
    }
}
int32_t TMainFrame::PanelCount() const { return static_cast<int32_t>(m_impl->Panels.size()); }
void TMainFrame::SetPanelText(int32_t index, const std::string& text) {
    // A wrong index is ignored here, and the getters answer it with an empty value.
    if (index >= 0 && index < PanelCount())
        m_impl->Panels[size_t(index)]->setText(QString::fromStdString(text));
}
std::string TMainFrame::PanelText(int32_t index) const {
    return index >= 0 && index < PanelCount() ? m_impl->Panels[size_t(index)]->text().toStdString() : std::string();
}
int32_t TMainFrame::PanelWidth(int32_t index) const {
    return index >= 0 && index < PanelCount() ? m_impl->Panels[size_t(index)]->width() : 0;
}
void TMainFrame::SetSimpleText(bool simple, const std::string& text) {
    m_impl->Simple->setText(QString::fromStdString(text));
    m_impl->Simple->setVisible(simple);
    // The panels are hidden, not cleared, so their texts return when simple mode ends.
    for (QLabel* label : m_impl->Panels)
        label->setVisible(!simple);
}
std::string TMainFrame::SimpleText() const { return m_impl->Simple->text().toStdString(); }
void TMainFrame::SetStatusBarVisible(bool visible) { m_impl->Window->statusBar()->setVisible(visible); }
bool TMainFrame::StatusBarVisible() const { return !m_impl->Window->statusBar()->isHidden(); }
int32_t TMainFrame::StatusTextWidth(const std::string& text) const {
    return m_impl->Window->statusBar()->fontMetrics().horizontalAdvance(QString::fromStdString(text));
}
void TMainFrame::ShowProgress(bool visible, int32_t left) {
    m_impl->Progress->setVisible(visible);
    if (visible) {
        // Centred in the bar's height at this moment: a bar 24 high and a progress bar 16 high
        // give y 4. The place is not updated until the next call.
        m_impl->Progress->move(left, (m_impl->Window->statusBar()->height() - m_impl->Progress->height()) / 2);
        m_impl->Progress->raise();
    }
}
void TMainFrame::SetProgressRange(int32_t minimum, int32_t maximum) { m_impl->Progress->setRange(minimum, maximum); }
void TMainFrame::SetProgressPosition(int32_t position) { m_impl->Progress->setValue(position); }
int32_t TMainFrame::ProgressPosition() const { return m_impl->Progress->value(); }
bool TMainFrame::ProgressVisible() const { return !m_impl->Progress->isHidden(); }

int32_t TMainFrame::PanelAtPoint(int32_t x, int32_t y) const {
    for (size_t i = 0; i < m_impl->Panels.size(); ++i) {
        const QLabel* label = m_impl->Panels[i];
        // Hidden labels keep their geometry, so without this test simple mode would still find
        // panels under the point.
        if (!label->isHidden() && label->geometry().contains(x, y))
            return static_cast<int32_t>(i);
    }
    return -1;
}

TRect TMainFrame::PanelRect(int32_t index) const {
    if (index < 0 || index >= PanelCount())
        return {};
    const QRect r = m_impl->Panels[size_t(index)]->geometry();
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

TImage TMainFrame::PaintPanel(int32_t index) {
    if (index < 0 || index >= PanelCount())
        return TImage();
    // This is the owner's drawing alone; the label's frame is added only in paintEvent.
    return m_impl->Panels[size_t(index)]->PaintToImage();
}

TPoint TMainFrame::StatusBarToScreen(int32_t x, int32_t y) const {
    const QPoint p = m_impl->Bar->mapToGlobal(QPoint(x, y));
    return {p.x(), p.y()};
}

void TMainFrame::SetFullScreen(bool on) {
    QMainWindow* window = m_impl->Window.get();
    // A second call with the same value must do nothing: full screen replaces the maximised state,
    // so reading it again would overwrite the saved one.
    if (on == window->isFullScreen())
        return;
    if (on) {
        m_impl->WasMaximized = window->isMaximized();
        window->showFullScreen();
    } else if (m_impl->WasMaximized) {
        window->showMaximized();
    } else {
        window->showNormal();
    }
}
bool TMainFrame::IsFullScreen() const { return m_impl->Window->isFullScreen(); }

void TMainFrame::SetMenuBarVisible(bool visible) {
    // menuWidget gives null when no bar was set, whereas menuBar would create an empty one.
    if (QWidget* bar = m_impl->Window->menuWidget())
        bar->setVisible(visible);
}
bool TMainFrame::MenuBarVisible() const {
    const QWidget* bar = m_impl->Window->menuWidget();
    return bar && !bar->isHidden();
}

void TMainFrame::SetIcon(const TImage& icon) {
    // An empty image leaves the icon as it was.
    if (icon.Width() <= 0)
        return;
    // The copy detaches the icon from the caller's pixels, which AsQImage only borrows.
    const QIcon qicon(QPixmap::fromImage(AsQImage(icon).copy()));
    m_impl->Window->setWindowIcon(qicon);
    QApplication::setWindowIcon(qicon);
}

} // namespace platform
