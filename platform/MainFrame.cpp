#include "platform/MainFrame.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QProgressBar>
#include <QScreen>
#include <QStatusBar>

namespace platform {
namespace {

class TFrameWindow final : public QMainWindow {
public:
    explicit TFrameWindow(TMainFrame& owner) : m_owner(owner) {}

protected:
    void closeEvent(QCloseEvent* event) override {
        if (m_owner.OnCloseQuery && !m_owner.OnCloseQuery()) {
            event->ignore();
            return;
        }
        event->accept();
        if (m_owner.OnClosed)
            m_owner.OnClosed();
    }

private:
    TMainFrame& m_owner;
};

} // namespace

struct TMainFrame::TImpl {
    std::unique_ptr<TFrameWindow> Window;
    QMdiArea* Area = nullptr;
    QLabel* Simple = nullptr;
    QProgressBar* Progress = nullptr;
    std::vector<QLabel*> Panels;
};

TMainFrame::TMainFrame() : m_impl(std::make_unique<TImpl>()) {
    m_impl->Window = std::make_unique<TFrameWindow>(*this);
    m_impl->Area = new QMdiArea(m_impl->Window.get());
    m_impl->Window->setCentralWidget(m_impl->Area);
    QStatusBar* bar = m_impl->Window->statusBar();
    bar->setSizeGripEnabled(true);
    m_impl->Simple = new QLabel(bar);
    m_impl->Simple->hide();
    bar->addWidget(m_impl->Simple, 1);
    m_impl->Progress = new QProgressBar(bar);
    m_impl->Progress->setTextVisible(false);
    m_impl->Progress->setFixedWidth(150);
    m_impl->Progress->hide();
}

TMainFrame::~TMainFrame() = default;

void TMainFrame::SetCaption(const std::string& text) { m_impl->Window->setWindowTitle(QString::fromStdString(text)); }
std::string TMainFrame::Caption() const { return m_impl->Window->windowTitle().toStdString(); }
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
    const QRect r = m_impl->Window->normalGeometry().isValid() ? m_impl->Window->normalGeometry()
                                                                : m_impl->Window->geometry();
    x = r.x();
    y = r.y();
    width = r.width();
    height = r.height();
}
bool TMainFrame::Visible() const { return m_impl->Window->isVisible(); }
void TMainFrame::Close() {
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
    return bar->isHidden() ? 0 : bar->height();
}

void* TMainFrame::NativeWidget() const { return m_impl->Window.get(); }
void TMainFrame::SetMenuBar(void* menuBar) {
    if (auto* bar = static_cast<QMenuBar*>(menuBar))
        m_impl->Window->setMenuBar(bar);
}
void* TMainFrame::DocumentArea() const { return m_impl->Area; }
bool TMainFrame::ActiveSubWindowMaximized() const {
    const QMdiSubWindow* sub = m_impl->Area->activeSubWindow();
    return sub && sub->isMaximized();
}

void TMainFrame::SetPanels(const std::vector<TFramePanel>& panels) {
    QStatusBar* bar = m_impl->Window->statusBar();
    for (QLabel* label : m_impl->Panels) {
        bar->removeWidget(label);
        delete label;
    }
    m_impl->Panels.clear();
    for (const TFramePanel& panel : panels) {
        auto* label = new QLabel(bar);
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
        m_impl->Progress->move(left, (m_impl->Window->statusBar()->height() - m_impl->Progress->height()) / 2);
        m_impl->Progress->raise();
    }
}
void TMainFrame::SetProgressRange(int32_t minimum, int32_t maximum) { m_impl->Progress->setRange(minimum, maximum); }
void TMainFrame::SetProgressPosition(int32_t position) { m_impl->Progress->setValue(position); }
int32_t TMainFrame::ProgressPosition() const { return m_impl->Progress->value(); }
bool TMainFrame::ProgressVisible() const { return !m_impl->Progress->isHidden(); }

} // namespace platform
