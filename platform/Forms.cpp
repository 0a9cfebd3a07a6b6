/*
 * Runs top-level windows on Qt: a form creates a TQtForm widget, which turns Qt's key, wheel,
 * close, show and activation events into calls on the form. Close asks CloseQuery first; a modal
 * form then ends its nested event loop, while another form just hides. ShowModal, SetModalResult
 * and TryEndModal share the modal result, the modal flag and the loop pointer, and use them to
 * agree on whether the showing is over. TOtherWindowsDisabled separately keeps the other windows
 * from taking input during a long task.
 */
#include "platform/Forms.h"

#include "platform/DocViewWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QWheelEvent>
#include <QWhatsThis>
#include <QWidget>

#include <vector>

namespace platform {

// Gives the widget class, which the header cannot name as a friend because it sits in an unnamed
// namespace, a way to the private NotifyShowing.
struct TFormAccess {
    static void ShowingChanged(TForm& form) { form.NotifyShowing(); }
};

namespace {

// m_form becomes null when the form's destructor calls Unbind, so each handler tests it before
// use: the widget can still receive events after that.
class TQtForm : public QWidget {
public:
    explicit TQtForm(TForm* form) : QWidget(nullptr, Qt::Window), m_form(form) {}
    void Unbind() { m_form = nullptr; }
    TForm* Form() const { return m_form; }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (!m_form)
            return QWidget::keyPressEvent(event);
        // A key reaches the form itself only when no control has the focus;
        // keys a control ignored were offered to that control already.
        QWidget* focus = QApplication::focusWidget();
        if ((!focus || focus == this) && m_form->HandleToolkitKeyEvent(event))
            return;
        uint16_t key = TranslateToolkitKey(event->key());
        // Keys of the numeric keypad carry KeypadModifier; it is masked out so that it does not
        // count as a held modifier in the tests below.
        Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
        if ((key == kVkReturn || key == kVkEscape) && mods == Qt::NoModifier && m_form->PressDialogKey(key)) {
            event->accept();
            return;
        }
        if (key == kVkF1 && mods == Qt::NoModifier) {
            m_form->DoHelp();
            event->accept();
            return;
        }
        QWidget::keyPressEvent(event);
    }

    void wheelEvent(QWheelEvent* event) override {
        // A purely horizontal turn has a y delta of 0 and is left to QWidget, as is every turn
        // when no handler is set.
        if (!m_form || !m_form->OnMouseWheel || event->angleDelta().y() == 0)
            return QWidget::wheelEvent(event);
        event->accept();
        TWheelMessage message;
        message.Delta = event->angleDelta().y();
        const Qt::MouseButtons buttons = event->buttons();
        const Qt::KeyboardModifiers mods = event->modifiers();
        message.Keys = (buttons & Qt::LeftButton ? TMouseMessage::kLeft : 0) |
                       (buttons & Qt::RightButton ? TMouseMessage::kRight : 0) |
                       (buttons & Qt::MiddleButton ? TMouseMessage::kMiddle : 0) |
                       (mods & Qt::ShiftModifier ? TMouseMessage::kShift : 0) |
                       (mods & Qt::ControlModifier ? TMouseMessage::kControl : 0) |
                       (mods & Qt::AltModifier ? TMouseMessage::kAlt : 0);
        const QPoint global = event->globalPosition().toPoint();
        message.ScreenX = global.x();
        message.ScreenY = global.y();
        m_form->OnMouseWheel(message);
    }

    void closeEvent(QCloseEvent* event) override {
        // Ignoring the event keeps Qt from hiding the window itself; Close decides, and may refuse
        // through CloseQuery.
        event->ignore();
        if (m_form)
            m_form->Close();
    }

    void showEvent(QShowEvent* event) override {
        QWidget::showEvent(event);
        if (m_form)
            TFormAccess::ShowingChanged(*m_form);
    }

    void hideEvent(QHideEvent* event) override {
        QWidget::hideEvent(event);
        if (m_form)
            TFormAccess::ShowingChanged(*m_form);
    }

    void changeEvent(QEvent* event) override {
        QWidget::changeEvent(event);
        if (m_form && event->type() == QEvent::ActivationChange)
            m_form->DoActivate(isActiveWindow());
    }

private:
    TForm* m_form;
};

// The title bar's help button asks for help on the window rather than
// entering the pointer's what's-this mode.
class THelpButtonFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::EnterWhatsThisMode) {
            if (auto* form = dynamic_cast<TQtForm*>(QApplication::activeWindow()); form && form->Form()) {
                // The event comes while the mode is being entered, so leaving it waits for the
                // event loop. With the widget as context the call is dropped if the widget is
                // destroyed first, and Form() is tested again because the form may have unbound
                // meanwhile.
                QTimer::singleShot(0, form, [form] {
                    QWhatsThis::leaveWhatsThisMode();
                    if (form->Form())
                        form->Form()->DoHelp();
                });
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

void InstallHelpButtonFilter() {
    static bool installed = false;
    // Without an application object the flag stays false, so a later form tries again. The filter
    // is a child of the application, which deletes it.
    if (installed || !QCoreApplication::instance())
        return;
    installed = true;
    QCoreApplication::instance()->installEventFilter(new THelpButtonFilter(QCoreApplication::instance()));
}

TQtForm* Q(const TForm* form) { return static_cast<TQtForm*>(form->Widget()); }

// Searches depth first in the order of Controls(), so when several buttons pass the test the first
// one met wins, even if it is nested inside an earlier panel.
template <class Test>
TButton* FindButton(const TWinControl& parent, Test test) {
    for (TControl* c : parent.Controls()) {
        if (auto* b = dynamic_cast<TButton*>(c); b && test(*b))
            return b;
        if (auto* w = dynamic_cast<TWinControl*>(c))
            if (TButton* b = FindButton(*w, test))
                return b;
    }
    return nullptr;
}

bool Usable(const TButton& b) { return b.Visible() && b.Enabled(); }

} // namespace

TForm::TForm(TComponent* owner) : TWinControl(owner, new TQtForm(this)) {
    InstallHelpButtonFilter();
    Q(this)->resize(320, 240);
    SetFont(Font());
    // A form is hidden until shown; its controls keep their own flags.
    SetVisible(false);
}

TForm::~TForm() {
    // Quitting the loop lets a ShowModal still waiting in it return.
    if (m_loop)
        static_cast<QEventLoop*>(m_loop)->quit();
    if (TQtForm* w = Q(this))
        w->Unbind();
}

void TForm::SetBorderStyle(TBorderStyle style) {
    m_borderStyle = style;
    Qt::WindowFlags flags = Qt::Window;
    switch (style) {
    case TBorderStyle::Sizeable: flags = Qt::Window; break;
    case TBorderStyle::Dialog: flags = Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint; break;
    case TBorderStyle::ToolWindow: flags = Qt::Tool; break;
    case TBorderStyle::None: flags = Qt::Window | Qt::FramelessWindowHint; break;
    }
    if (m_helpButton)
        flags |= Qt::WindowContextHelpButtonHint;
    // The flags are built afresh from the style, so the stay-on-top flag, which SetFormStyle keeps
    // only in the widget, has to be carried over.
    if (Q(this)->windowFlags() & Qt::WindowStaysOnTopHint)
        flags |= Qt::WindowStaysOnTopHint;
    Q(this)->setWindowFlags(flags);
}

void TForm::SetFormStyle(TFormStyle style) {
    Q(this)->setWindowFlag(Qt::WindowStaysOnTopHint, style == TFormStyle::StayOnTop);
}

void TForm::SetHelpButton(bool shown) {
    m_helpButton = shown;
    Q(this)->setWindowFlag(Qt::WindowContextHelpButtonHint, shown);
}

void TForm::SetDropShadow(bool shadow) { m_dropShadow = shadow; }

void TForm::SetModalResult(uint16_t result) {
    m_modalResult = result;
    // One queued check is enough, since it reads the result current when it runs: a handler that
    // sets 1 and then 0 leaves the form open.
    if (!m_modal || result == 0 || m_endCheckQueued)
        return;
    // A click handler may still take the result back: decide afterwards.
    m_endCheckQueued = true;
    QTimer::singleShot(0, Q(this), [this] { TryEndModal(); });
}

void TForm::TryEndModal() {
    // Cleared before the close query, so that a result set from inside the query can queue a check
    // of its own.
    m_endCheckQueued = false;
    if (!m_modal || m_modalResult == 0)
        return;
    if (!CloseQuery()) {
        // A refused close forgets the result; the form stays modal and waits for a new one.
        m_modalResult = 0;
        return;
    }
    m_modal = false; // ended, whether or not the loop runs yet
    if (m_loop)
        static_cast<QEventLoop*>(m_loop)->quit();
}

uint16_t TForm::ShowModal() {
    QEventLoop loop;
    m_modalResult = 0;
    m_modal = true;
    m_loop = &loop;
    // Turns null when the widget is destroyed. After the loop it is tested before any member is
    // touched, because the form may no longer exist.
    QPointer<QWidget> guard = Q(this);
    // Set before showing, as Qt does not apply a change of modality to a window already visible.
    Q(this)->setWindowModality(Qt::ApplicationModal);
    Show();
    // OnShow may already have closed the form. Quitting a loop that is not running has no effect,
    // so entering it then would wait with nothing left to end it.
    if (m_modal)
        loop.exec();
    if (!guard)
        return 2; // the form was freed while it was shown
    // The loop is a local of this call, so the pointer must not outlast it.
    m_loop = nullptr;
    m_modal = false;
    Hide();
    Q(this)->setWindowModality(Qt::NonModal);
    return m_modalResult;
}

void TForm::Show() {
    SetVisible(true);
    Q(this)->show();
    Q(this)->raise();
    Q(this)->activateWindow();
    if (OnShow)
        OnShow(this);
}

void TForm::Hide() {
    // Read before hiding, so that OnHide fires only on a real change; OnShow, by contrast, fires
    // on every Show.
    bool was = Q(this)->isVisible();
    SetVisible(false);
    Q(this)->hide();
    if (was && OnHide)
        OnHide(this);
}

void TForm::SetPopupParent(TForm* parent) {
    QWidget* w = Q(this);
    QWidget* to = parent ? Q(parent) : nullptr;
    // setParent hides the widget even when the parent is the same, so an unchanged parent is left
    // alone.
    if (w->parentWidget() == to)
        return;
    // Without the Window flag a widget given a parent would become a child drawn inside it.
    w->setParent(to, w->windowFlags() | Qt::Window);
}

void TForm::BringToFront() {
    Q(this)->raise();
    Q(this)->activateWindow();
}

bool TForm::Active() const { return Q(this)->isActiveWindow(); }

void TForm::Close() {
    // The query runs at once here rather than from the queue; if it refuses, TryEndModal sets the
    // result 2 back to 0.
    if (m_modal) {
        m_modalResult = 2;
        TryEndModal();
        return;
    }
    if (CloseQuery())
        Hide();
}

void TForm::Release() {
    if (m_released)
        return;
    m_released = true;
    QPointer<QWidget> guard = Q(this);
    // The application is the timer's context, so the guard is what stops a second delete when the
    // form was destroyed before the timer fires.
    QTimer::singleShot(0, QCoreApplication::instance(), [this, guard] {
        if (guard)
            delete this;
    });
}

TButton* TForm::DefaultButton() const {
    return FindButton(*this, [](const TButton& b) { return b.Default() && Usable(b); });
}

TButton* TForm::CancelButton() const {
    return FindButton(*this, [](const TButton& b) { return b.Cancel() && Usable(b); });
}

bool TForm::PressDialogKey(uint16_t key) {
    TButton* button = nullptr;
    if (key == kVkReturn) {
        // Enter presses the focused button ahead of the default one: with the focus on Cancel, it
        // presses Cancel.
        button = FindButton(*this, [](const TButton& b) { return b.Focused() && Usable(b); });
        if (!button)
            button = DefaultButton();
    } else if (key == kVkEscape) {
        button = CancelButton();
    }
    if (!button)
        return false;
    // The click may free the form, so no member is used after it.
    button->Click();
    return true;
}

bool TForm::CloseQuery() {
    bool canClose = true;
    if (OnCloseQuery)
        OnCloseQuery(this, canClose);
    return canClose;
}

void TForm::NotifyShowing() { ShowingChanged(); }

void TForm::DoHelp() { Help(); }
void TForm::DoActivate(bool active) { Activate(active); }
void TForm::DoCancelMode() { CancelMode(); }
bool TForm::DoClipboardRequest(TClipboardRequest request) { return ClipboardRequest(request); }

struct TOtherWindowsDisabled::TImpl {
    std::vector<QPointer<QWidget>> Disabled;
};

TOtherWindowsDisabled::TOtherWindowsDisabled(const TForm* keep) : m_impl(std::make_unique<TImpl>()) {
    const QWidget* kept = keep ? static_cast<const QWidget*>(keep->Widget()) : nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // Hints and pop-ups take no input of their own.
        const Qt::WindowType type = w->windowType();
        // Windows already disabled are not recorded, so a nested instance leaves those of the
        // outer one disabled when it ends.
        if (w == kept || !w->isVisible() || !w->isEnabled() || type == Qt::ToolTip || type == Qt::Popup)
            continue;
        w->setEnabled(false);
        m_impl->Disabled.emplace_back(w);
    }
}

TOtherWindowsDisabled::~TOtherWindowsDisabled() {
    // A window destroyed during the task has left a null pointer here and is skipped.
    for (const QPointer<QWidget>& w : m_impl->Disabled)
        if (w)
            w->setEnabled(true);
}

// Reads the enabled state of the top-level window, not of the control itself; a control without a
// widget gives false.
bool WindowTakesInput(const TControl& control) {
    const QWidget* w = static_cast<const QWidget*>(control.Widget());
    return w && w->window()->isEnabled();
}

} // namespace platform
