#include "platform/Controls.h"
#include "platform/ComboList.h"
#include "platform/Keys.h"

#include "platform/CheckBoxCaption_p.h"
#include "platform/CodePage.h"
#include "platform/DeviceContext.h"
#include "platform/FormFont.h"
#include "platform/Forms.h"
#include "platform/Image.h"
#include "platform/Screen.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QCheckBox>
#include <QStyleOptionButton>
#include <QRadioButton>
#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QStyledItemDelegate>
#include <QIcon>
#include <QToolTip>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <map>

namespace platform {

// ---------------------------------------------------------------- shared state

namespace {

TVirtualKeyTranslator g_translator;
TKeyRouteHook g_routeHook;
uint32_t g_codePage = 1252;

QString ToQt(const std::u16string& text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

std::u16string FromQt(const QString& text) { return text.toStdU16String(); }

uint16_t DefaultVirtualKey(int key) {
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return static_cast<uint16_t>('0' + (key - Qt::Key_0));
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return static_cast<uint16_t>('A' + (key - Qt::Key_A));
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return static_cast<uint16_t>(kVkF1 + (key - Qt::Key_F1));
    switch (key) {
    case Qt::Key_Backspace: return kVkBack;
    case Qt::Key_Tab: case Qt::Key_Backtab: return kVkTab;
    case Qt::Key_Return: case Qt::Key_Enter: return kVkReturn;
    case Qt::Key_Escape: return kVkEscape;
    case Qt::Key_Space: return kVkSpace;
    case Qt::Key_PageUp: return kVkPrior;
    case Qt::Key_PageDown: return kVkNext;
    case Qt::Key_End: return kVkEnd;
    case Qt::Key_Home: return kVkHome;
    case Qt::Key_Left: return kVkLeft;
    case Qt::Key_Up: return kVkUp;
    case Qt::Key_Right: return kVkRight;
    case Qt::Key_Down: return kVkDown;
    case Qt::Key_Delete: return kVkDelete;
    default: return 0;
    }
}

TShiftState ShiftOf(Qt::KeyboardModifiers modifiers) {
    TShiftState shift = 0;
    if (modifiers & Qt::ShiftModifier)
        shift |= ssShift;
    if (modifiers & Qt::ControlModifier)
        shift |= ssCtrl;
    if (modifiers & Qt::AltModifier)
        shift |= ssAlt;
    return shift;
}

QFont ToQtFont(const TFontSpec& spec) {
    QFont font;
    if (spec.Name == "MS Sans Serif") {
        QStringList families;
        for (const std::string& family : FormFontFamilies())
            families << QString::fromStdString(family);
        font.setFamilies(families);
    } else {
        font.setFamily(QString::fromStdString(spec.Name));
    }
    int height = spec.Height < 0 ? -spec.Height : spec.Height;
    if (height == 11 && spec.Name == "MS Sans Serif")
        font.setPixelSize(FormFontPixelSize());
    else if (height > 0)
        font.setPixelSize(std::max(1, (height * ScreenPixelsPerInch() + 48) / 96));
    font.setBold(spec.Style & 1);
    font.setItalic(spec.Style & 2);
    font.setUnderline(spec.Style & 4);
    font.setStrikeOut(spec.Style & 8);
    return font;
}

// A widget of the toolkit that reports its keys and double clicks to its
// control. Containers leave keys alone: a key that a child ignored reaches
// them on its way to the form, and was offered to the child already.
// What every bound widget shares, so that a control going away can tell its
// widget to stop reporting.
struct TBinding {
    explicit TBinding(TControl* control) : m_control(control) {}
    virtual ~TBinding() = default;
    void Unbind() { m_control = nullptr; }
    TControl* m_control;
};

template <class Widget>
class TBound : public Widget, public TBinding {
public:
    template <class... Args>
    explicit TBound(TControl* control, Args&&... args) : Widget(std::forward<Args>(args)...), TBinding(control) {}

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (m_control && m_control->HandleToolkitKeyEvent(event))
            return;
        Widget::keyPressEvent(event);
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        Widget::mouseDoubleClickEvent(event);
        if (m_control && m_control->OnDblClick)
            m_control->OnDblClick(m_control);
    }
};

QWidget* W(const TControl* control) { return static_cast<QWidget*>(control->Widget()); }

// A label's caption marks its access key with "&" and writes a "&" of its
// own as "&&". The label keeps the caption as given and shows it without the
// marks: every "&" goes, except one right after a "&" that went.
class TLabelWidget : public TBound<QLabel> {
public:
    using TBound<QLabel>::TBound;

    const QString& Caption() const { return m_caption; }
    void SetCaption(const QString& caption) {
        m_caption = caption;
        QString shown;
        shown.reserve(caption.size());
        bool removed = false;
        for (const QChar c : caption) {
            if (c == u'&' && !removed) {
                removed = true;
                continue;
            }
            shown += c;
            removed = false;
        }
        setText(shown);
    }

private:
    QString m_caption;
};

} // namespace

void SetVirtualKeyTranslator(TVirtualKeyTranslator translator) { g_translator = std::move(translator); }

uint16_t TranslateToolkitKey(int toolkitKey) {
    if (g_translator)
        return g_translator(toolkitKey);
    // The key tables know every key; the short list is for keys they leave out.
    const uint16_t key = VirtualKeyOfToolkitKey(toolkitKey, false);
    return key ? key : DefaultVirtualKey(toolkitKey);
}

void SetKeyRouteHook(TKeyRouteHook hook) { g_routeHook = std::move(hook); }

void SetControlCodePage(uint32_t codePage) {
    if (IsCodePageSupported(codePage))
        g_codePage = codePage;
}

uint32_t ControlCodePage() { return g_codePage; }

// ---------------------------------------------------------------- TComponent

TComponent::TComponent(TComponent* owner) {
    if (owner)
        owner->InsertComponent(this);
}

TComponent::~TComponent() {
    while (!m_components.empty()) {
        TComponent* last = m_components.back();
        m_components.pop_back();
        last->m_owner = nullptr;
        delete last;
    }
    if (m_owner)
        m_owner->RemoveComponent(this);
}

void TComponent::InsertComponent(TComponent* component) {
    if (!component || component->m_owner == this)
        return;
    if (component->m_owner)
        component->m_owner->RemoveComponent(component);
    component->m_owner = this;
    m_components.push_back(component);
}

void TComponent::RemoveComponent(TComponent* component) {
    auto it = std::find(m_components.begin(), m_components.end(), component);
    if (it == m_components.end())
        return;
    m_components.erase(it);
    component->m_owner = nullptr;
}

void TComponent::BeginLoading() {
    m_loading = true;
    for (TComponent* c : m_components)
        c->m_loading = true;
}

void TComponent::EndLoading() {
    m_loading = false;
    for (TComponent* c : m_components)
        c->m_loading = false;
    Loaded();
    std::vector<TComponent*> components = m_components; // Loaded may add components
    for (TComponent* c : components)
        c->Loaded();
}

// ---------------------------------------------------------------- TControl

namespace {

// Takes the menu requests of a control's widget to the control's
// OnContextPopup; those of the widgets inside it (a box's edit, a list's
// viewport) reach it when they decline them. Without a handler the request
// goes on to the toolkit.
class TContextPopupFilter : public QObject {
public:
    TContextPopupFilter(TControl* control, QWidget* widget) : QObject(widget), m_control(control), m_widget(widget) {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::ContextMenu && event->type() != QEvent::KeyPress)
            return false;
        if (!m_control->OnContextPopup || !m_widget->isEnabled())
            return false;
        QPoint at;
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            const bool menuKey = key->key() == Qt::Key_Menu && !(key->modifiers() & ~Qt::KeypadModifier);
            const bool shiftF10 = key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier;
            if (!menuKey && !shiftF10)
                return false;
            at = m_widget->mapToGlobal(QPoint(0, m_widget->height()));
        } else {
            auto* menu = static_cast<QContextMenuEvent*>(event);
            at = menu->reason() == QContextMenuEvent::Keyboard ? m_widget->mapToGlobal(QPoint(0, m_widget->height()))
                                                               : menu->globalPos();
        }
        event->accept();
        // A copy: the handler may replace itself.
        auto handler = m_control->OnContextPopup;
        handler(m_control, at.x(), at.y());
        return true;
    }

private:
    TControl* m_control;
    QWidget* m_widget;
};

} // namespace

struct TControl::TImpl {
    QPointer<QWidget> Widget;
};

TControl::TControl(TComponent* owner, void* widget) : TComponent(owner), m_impl(std::make_unique<TImpl>()) {
    m_impl->Widget = static_cast<QWidget*>(widget);
    // Every control starts with the form font, wherever it is placed later:
    // a box made before its parent must not take the desktop's larger font.
    if (m_impl->Widget)
        m_impl->Widget->setFont(ToQtFont(m_font));
    if (m_impl->Widget)
        new TContextPopupFilter(this, m_impl->Widget); // freed with the widget
}

TControl::~TControl() {
    if (m_parent)
        m_parent->RemoveChild(this);
    if (QWidget* w = m_impl->Widget.data()) {
        if (auto* bound = dynamic_cast<TBinding*>(w))
            bound->Unbind();
        delete w;
    }
}

void* TControl::Widget() const { return m_impl->Widget.data(); }

void TControl::ForgetWidget() { m_impl->Widget = nullptr; }

void TControl::SetParent(TWinControl* parent) {
    if (parent == m_parent)
        return;
    if (m_parent)
        m_parent->RemoveChild(this);
    m_parent = parent;
    if (m_parent)
        m_parent->AddChild(this);
    QWidget* w = m_impl->Widget.data();
    if (!w)
        return;
    if (auto* page = dynamic_cast<TTabSheet*>(this); page && page->PageControl() == parent)
        return; // the page control holds its sheets itself
    QRect geometry = w->geometry();
    w->setParent(parent ? W(parent) : nullptr);
    w->setGeometry(geometry);
    if (parent)
        w->setVisible(m_visible);
}

TForm* TControl::ParentForm() const {
    const TControl* c = this;
    while (c) {
        if (auto* form = dynamic_cast<const TForm*>(c))
            return const_cast<TForm*>(form);
        c = c->Parent();
    }
    return nullptr;
}

int TControl::Left() const { return W(this) ? W(this)->x() : 0; }
int TControl::Top() const { return W(this) ? W(this)->y() : 0; }
int TControl::Width() const { return W(this) ? W(this)->width() : 0; }
int TControl::Height() const { return W(this) ? W(this)->height() : 0; }
int TControl::ClientWidth() const { return W(this) ? W(this)->contentsRect().width() : 0; }
int TControl::ClientHeight() const { return W(this) ? W(this)->contentsRect().height() : 0; }
void TControl::SetLeft(int left) { SetBounds(left, Top(), Width(), Height()); }
void TControl::SetTop(int top) { SetBounds(Left(), top, Width(), Height()); }
void TControl::SetWidth(int width) { SetBounds(Left(), Top(), width, Height()); }
void TControl::SetHeight(int height) { SetBounds(Left(), Top(), Width(), height); }

void TControl::SetBounds(int left, int top, int width, int height) {
    QWidget* w = W(this);
    if (!w)
        return;
    if (w->isWindow()) {
        // A window's position is that of its frame, as x() and y() report it.
        w->resize(std::max(0, width), std::max(0, height));
        w->move(left, top);
        return;
    }
    w->setGeometry(left, top, std::max(0, width), std::max(0, height));
}

void TControl::SetVisible(bool visible) {
    if (visible == m_visible)
        return;
    m_visible = visible;
    if (QWidget* w = W(this); w && (!w->isWindow() || !visible))
        w->setVisible(visible);
    VisibleChanged();
}

bool TControl::Showing() const { return W(this) && W(this)->isVisible(); }

void TControl::SetEnabled(bool enabled) {
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    if (QWidget* w = W(this))
        w->setEnabled(enabled);
    EnabledChanged();
}

std::u16string TControl::WideText() const {
    QWidget* w = W(this);
    if (!w)
        return {};
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return FromQt(e->text());
    if (auto* m = qobject_cast<QPlainTextEdit*>(w))
        return FromQt(m->toPlainText());
    if (auto* c = qobject_cast<QComboBox*>(w))
        return FromQt(c->currentText());
    if (auto* l = dynamic_cast<TLabelWidget*>(w))
        return FromQt(l->Caption());
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        return FromQt(b->text());
    if (auto* sheet = dynamic_cast<const TTabSheet*>(this); sheet && sheet->PageControl()) {
        auto* tabs = static_cast<QTabWidget*>(sheet->PageControl()->Widget());
        return FromQt(tabs->tabText(tabs->indexOf(w)));
    }
    return FromQt(w->windowTitle());
}

void TControl::SetWideText(const std::u16string& text) {
    QWidget* w = W(this);
    if (!w || text == WideText() || !AcceptTextWrite())
        return;
    QString s = ToQt(text);
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        QSignalBlocker block(e);
        e->setText(s);
    } else if (auto* m = qobject_cast<QPlainTextEdit*>(w)) {
        QSignalBlocker block(m);
        m->setPlainText(s);
    } else if (auto* c = qobject_cast<QComboBox*>(w)) {
        QSignalBlocker block(c);
        if (c->isEditable()) {
            c->setEditText(s);
            // A narrow box shows the start of a text the program wrote.
            if (c->lineEdit() && !c->hasFocus())
                c->lineEdit()->setCursorPosition(0);
        } else {
            c->setCurrentIndex(c->findText(s));
        }
    } else if (auto* l = dynamic_cast<TLabelWidget*>(w)) {
        l->SetCaption(s);
    } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        b->setText(s);
    } else if (auto* sheet = dynamic_cast<TTabSheet*>(this); sheet && sheet->PageControl()) {
        auto* tabs = static_cast<QTabWidget*>(sheet->PageControl()->Widget());
        tabs->setTabText(tabs->indexOf(w), s);
    } else {
        w->setWindowTitle(s);
    }
    TextChanged();
}

std::string TControl::Text() const { return Utf16ToCodePage(g_codePage, WideText()); }

void TControl::SetText(const std::string& text) { SetWideText(CodePageToUtf16(g_codePage, text)); }

void TControl::SetFont(const TFontSpec& font) {
    m_font = font;
    if (QWidget* w = W(this))
        w->setFont(ToQtFont(font));
}

bool TControl::Focused() const { return W(this) && W(this)->hasFocus(); }

void TControl::SetFocus() {
    if (QWidget* w = W(this))
        w->setFocus(Qt::OtherFocusReason);
}

void TControl::Click() {
    if (OnClick)
        OnClick(this);
}

void TControl::PostKeyDown(uint16_t key, TShiftState shift) {
    QPointer<QWidget> guard = W(this);
    QTimer::singleShot(0, guard.data(), [this, guard, key, shift] {
        if (guard)
            DispatchKeyDown(key, shift);
    });
}

bool TControl::KeyDown(uint16_t& key, TShiftState shift) {
    if (OnKeyDown)
        OnKeyDown(this, key, shift);
    return key == 0;
}

void TControl::KeyPress(char& key) {
    if (OnKeyPress)
        OnKeyPress(this, key);
}

bool TControl::DispatchKeyDown(uint16_t key, TShiftState shift) {
    if (key == 0)
        return false;
    if (g_routeHook && g_routeHook(*this, key, shift))
        return true;
    return KeyDown(key, shift);
}

bool TControl::DispatchKeyPress(char16_t& character) {
    // Handlers see one byte; a character beyond that comes as 255 and is
    // typed as itself unless a handler changed or swallowed it.
    char key = static_cast<char>(character >= 256 ? 255 : character);
    char original = key;
    KeyPress(key);
    if (key == 0)
        return true;
    if (key != original)
        character = static_cast<unsigned char>(key);
    return false;
}

bool TControl::HandleToolkitKeyEvent(void* keyEvent) {
    auto* event = static_cast<QKeyEvent*>(keyEvent);
    uint16_t key = TranslateToolkitKey(event->key());
    if (DispatchKeyDown(key, ShiftOf(event->modifiers()))) {
        event->accept();
        return true;
    }
    QString text = event->text();
    if (text.size() != 1 || text[0].unicode() < 32 || text[0].unicode() == 127)
        return false;
    char16_t c = text[0].unicode();
    char16_t typed = c;
    if (DispatchKeyPress(typed)) {
        event->accept();
        return true;
    }
    if (typed == c)
        return false;
    // A handler replaced the character: type that one instead.
    QKeyEvent replaced(event->type(), 0, event->modifiers(), QString(QChar(typed)));
    QCoreApplication::sendEvent(W(this), &replaced);
    event->accept();
    return true;
}

// ---------------------------------------------------------------- TWinControl

TWinControl::TWinControl(TComponent* owner, void* widget) : TControl(owner, widget) {}

TWinControl::~TWinControl() {
    for (TControl* child : std::vector<TControl*>(m_children))
        child->SetParent(nullptr);
}

void TWinControl::AddChild(TControl* child) {
    if (std::find(m_children.begin(), m_children.end(), child) == m_children.end())
        m_children.push_back(child);
}

void TWinControl::RemoveChild(TControl* child) {
    m_children.erase(std::remove(m_children.begin(), m_children.end(), child), m_children.end());
}

// ---------------------------------------------------------------- simple controls

TPanel::TPanel(TComponent* owner) : TWinControl(owner, new QFrame) {}

TLabel::TLabel(TComponent* owner) : TControl(owner, new TLabelWidget(this)) {
    static_cast<QLabel*>(Widget())->setTextFormat(Qt::PlainText);
}

std::u16string TLabel::ShownText() const { return FromQt(static_cast<QLabel*>(Widget())->text()); }

void TLabel::SetAlignment(TAlignment alignment) {
    m_alignment = alignment;
    Qt::Alignment a = alignment == TAlignment::RightJustify ? Qt::AlignRight
                      : alignment == TAlignment::Center     ? Qt::AlignHCenter
                                                            : Qt::AlignLeft;
    static_cast<QLabel*>(Widget())->setAlignment(a | Qt::AlignTop);
}

void TLabel::SetWordWrap(bool wrap) { static_cast<QLabel*>(Widget())->setWordWrap(wrap); }

TButton::TButton(TComponent* owner) : TControl(owner, new TBound<QPushButton>(this)) {
    auto* b = static_cast<QPushButton*>(Widget());
    b->setAutoDefault(false); // the form presses its buttons on Enter itself
    QObject::connect(b, &QPushButton::clicked, b, [this] { Click(); });
}

void TButton::SetDefault(bool value) {
    m_default = value;
    static_cast<QPushButton*>(Widget())->setDefault(value);
}

void TButton::Click() {
    if (TForm* form = ParentForm())
        form->SetModalResult(ModalResult);
    TControl::Click();
}

namespace {

// A check box made taller than one line wraps its caption beside the box, as
// the dialogs' two-line boxes expect; the toolkit's own box keeps one line.
class TQtCheckBox final : public TBound<QCheckBox> {
public:
    using TBound<QCheckBox>::TBound;

protected:
    void paintEvent(QPaintEvent* event) override {
        if (!WrapsCaption(*this))
            return QCheckBox::paintEvent(event);
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        const QRect indicator = style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, this);
        option.rect = QRect(indicator.left(), (height() - indicator.height()) / 2, indicator.width(),
                            indicator.height());
        painter.drawPrimitive(QStyle::PE_IndicatorCheckBox, option);
        const QRect text = CaptionRect(*this);
        painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
        painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap | Qt::TextShowMnemonic, this->text());
    }
    // Every point of the box takes the click, the caption's second line too.
    bool hitButton(const QPoint& pos) const override {
        return WrapsCaption(*this) ? rect().contains(pos) : QCheckBox::hitButton(pos);
    }
};

} // namespace

bool WrapsCaption(const QCheckBox& box) { return box.height() >= 2 * box.fontMetrics().height(); }

QRect CaptionRect(const QCheckBox& box) {
    QStyleOptionButton option;
    option.initFrom(&box);
    const QRect indicator = box.style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, &box);
    const int left = indicator.right() + 1 + box.style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &option, &box);
    return QRect(left, 0, std::max(0, box.width() - left), box.height());
}

TCheckBox::TCheckBox(TComponent* owner) : TControl(owner, new TQtCheckBox(this)) {
    auto* b = static_cast<QCheckBox*>(Widget());
    QObject::connect(b, &QCheckBox::stateChanged, b, [this](int) { TControl::Click(); });
}

bool TCheckBox::Checked() const { return static_cast<QCheckBox*>(Widget())->checkState() == Qt::Checked; }
void TCheckBox::SetChecked(bool checked) { SetState(checked ? TCheckBoxState::Checked : TCheckBoxState::Unchecked); }
bool TCheckBox::AllowGrayed() const { return static_cast<QCheckBox*>(Widget())->isTristate(); }
void TCheckBox::SetAllowGrayed(bool allow) { static_cast<QCheckBox*>(Widget())->setTristate(allow); }

TCheckBoxState TCheckBox::State() const {
    switch (static_cast<QCheckBox*>(Widget())->checkState()) {
    case Qt::Checked: return TCheckBoxState::Checked;
    case Qt::PartiallyChecked: return TCheckBoxState::Grayed;
    default: return TCheckBoxState::Unchecked;
    }
}

void TCheckBox::SetState(TCheckBoxState state) {
    auto* b = static_cast<QCheckBox*>(Widget());
    b->setCheckState(state == TCheckBoxState::Checked ? Qt::Checked
                     : state == TCheckBoxState::Grayed ? Qt::PartiallyChecked
                                                        : Qt::Unchecked);
}

TRadioButton::TRadioButton(TComponent* owner) : TControl(owner, new TBound<QRadioButton>(this)) {
    auto* b = static_cast<QRadioButton*>(Widget());
    QObject::connect(b, &QRadioButton::toggled, b, [this](bool on) {
        if (on)
            TControl::Click();
    });
}

bool TRadioButton::Checked() const { return static_cast<QRadioButton*>(Widget())->isChecked(); }
void TRadioButton::SetChecked(bool checked) {
    auto* button = static_cast<QRadioButton*>(Widget());
    // The toolkit keeps one button of a group checked; clearing the checked
    // one must leave the whole group clear.
    if (!checked && button->isChecked() && button->autoExclusive()) {
        button->setAutoExclusive(false);
        button->setChecked(false);
        button->setAutoExclusive(true);
        return;
    }
    button->setChecked(checked);
}

// ---------------------------------------------------------------- edits

TCustomEdit::TCustomEdit(TComponent* owner, void* widget) : TControl(owner, widget) {}

void TCustomEdit::Change() {
    if (OnChange)
        OnChange(this);
}

bool TCustomEdit::ReadOnly() const {
    if (auto* e = qobject_cast<QLineEdit*>(W(this)))
        return e->isReadOnly();
    return static_cast<QPlainTextEdit*>(Widget())->isReadOnly();
}

void TCustomEdit::SetReadOnly(bool readOnly) {
    if (auto* e = qobject_cast<QLineEdit*>(W(this)))
        e->setReadOnly(readOnly);
    else
        static_cast<QPlainTextEdit*>(Widget())->setReadOnly(readOnly);
}

int TCustomEdit::SelStart() const {
    if (auto* e = qobject_cast<QLineEdit*>(W(this)))
        return e->hasSelectedText() ? e->selectionStart() : e->cursorPosition();
    return static_cast<QPlainTextEdit*>(Widget())->textCursor().selectionStart();
}

int TCustomEdit::SelLength() const {
    if (auto* e = qobject_cast<QLineEdit*>(W(this)))
        return e->hasSelectedText() ? static_cast<int>(e->selectedText().size()) : 0;
    QTextCursor c = static_cast<QPlainTextEdit*>(Widget())->textCursor();
    return c.selectionEnd() - c.selectionStart();
}

void TCustomEdit::SetSelection(int start, int length) {
    if (auto* e = qobject_cast<QLineEdit*>(W(this))) {
        e->setSelection(start, length);
        return;
    }
    auto* m = static_cast<QPlainTextEdit*>(Widget());
    QTextCursor c = m->textCursor();
    c.setPosition(start);
    c.setPosition(start + length, QTextCursor::KeepAnchor);
    m->setTextCursor(c);
}

void TCustomEdit::SelectAll() {
    if (auto* e = qobject_cast<QLineEdit*>(W(this)))
        e->selectAll();
    else
        static_cast<QPlainTextEdit*>(Widget())->selectAll();
}

void TCustomEdit::ReplaceSelection(const std::u16string& text) {
    if (auto* e = qobject_cast<QLineEdit*>(W(this))) {
        e->insert(ToQt(text));
        return;
    }
    auto* m = static_cast<QPlainTextEdit*>(Widget());
    QTextCursor c = m->textCursor();
    c.insertText(ToQt(text));
}

TEdit::TEdit(TComponent* owner) : TCustomEdit(owner, new TBound<QLineEdit>(this)) {
    auto* e = static_cast<QLineEdit*>(Widget());
    QObject::connect(e, &QLineEdit::textChanged, e, [this] { DispatchTextChanged(); });
}

TMemo::TMemo(TComponent* owner) : TCustomEdit(owner, new TBound<QPlainTextEdit>(this)) {
    auto* m = static_cast<QPlainTextEdit*>(Widget());
    QObject::connect(m, &QPlainTextEdit::textChanged, m, [this] { DispatchTextChanged(); });
}

// ---------------------------------------------------------------- combo box

namespace {

class TQtComboBox : public TBound<QComboBox> {
public:
    explicit TQtComboBox(TComboBox* control) : TBound<QComboBox>(control) {}
    void showPopup() override;
    void hidePopup() override;
    void ShowListOnly() { QComboBox::showPopup(); }
    void HideListOnly() { QComboBox::hidePopup(); }
    bool m_accepting = false;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace

// The combo box's widget reports opening, highlighting and the end of a
// choice to the control, which decides what the choice changes.
struct TComboAccess {
    static void DropDown(TComboBox& c) { c.DoDropDown(); }
    static void EndChoice(TComboBox& c, bool accept) { c.DoEndChoice(accept); }
    static bool Dropped(const TComboBox& c) { return c.m_dropped; }
};

constexpr const char* kIndexAtDrop = "qulIndexAtDrop";

void TQtComboBox::showPopup() {
    if (auto* c = static_cast<TComboBox*>(m_control); c && !TComboAccess::Dropped(*c)) {
        TComboAccess::DropDown(*c); // opens the list too
        return;
    }
    QComboBox::showPopup();
}

void TQtComboBox::hidePopup() {
    QComboBox::hidePopup();
    auto* c = static_cast<TComboBox*>(m_control);
    if (!c || !TComboAccess::Dropped(*c))
        return;
    // The list reports a chosen item through activated() right after it
    // closes; whatever closed it without that was a cancel.
    QPointer<QComboBox> guard = this;
    QTimer::singleShot(0, this, [guard, c] {
        if (guard && TComboAccess::Dropped(*c))
            TComboAccess::EndChoice(*c, false);
    });
}

TComboBox::TComboBox(TComponent* owner, TComboStyle style)
    : TControl(owner, new TQtComboBox(this)), m_style(style) {
    auto* c = static_cast<TQtComboBox*>(Widget());
    c->setEditable(style == TComboStyle::DropDown);
    c->setInsertPolicy(QComboBox::NoInsert);
    QObject::connect(c, &QComboBox::highlighted, c, [this](int index) {
        if (m_dropped)
            DoHighlight(index);
    });
    QObject::connect(c, &QComboBox::activated, c, [this](int index) {
        if (m_dropped) {
            m_highlighted = index;
            DoEndChoice(true);
        }
    });
    if (c->lineEdit())
        QObject::connect(c->lineEdit(), &QLineEdit::textEdited, c, [this] { DispatchTextChanged(); });
}

int TComboBox::ItemCount() const { return static_cast<QComboBox*>(Widget())->count(); }

std::vector<TListItem> TComboBox::Items() const {
    std::vector<TListItem> items;
    for (int i = 0; i < ItemCount(); ++i)
        items.push_back({ItemText(i), ItemData(i)});
    return items;
}

void TComboBox::SetItems(const std::vector<TListItem>& items) {
    auto* c = static_cast<QComboBox*>(Widget());
    QSignalBlocker block(c);
    QString text = c->currentText();
    c->clear();
    for (const TListItem& item : items)
        c->addItem(ToQt(item.Text), QVariant::fromValue<qlonglong>(item.Data));
    c->setCurrentIndex(-1);
    if (c->isEditable())
        c->setEditText(text);
}

void TComboBox::AddItem(const std::u16string& text, intptr_t data) {
    auto* c = static_cast<QComboBox*>(Widget());
    QSignalBlocker block(c);
    QString current = c->currentText();
    int index = c->currentIndex();
    c->addItem(ToQt(text), QVariant::fromValue<qlonglong>(data));
    c->setCurrentIndex(index);
    if (c->isEditable())
        c->setEditText(current);
}

void TComboBox::ClearItems() { SetItems({}); }

std::u16string TComboBox::ItemText(int index) const {
    return FromQt(static_cast<QComboBox*>(Widget())->itemText(index));
}

intptr_t TComboBox::ItemData(int index) const {
    return static_cast<intptr_t>(static_cast<QComboBox*>(Widget())->itemData(index).toLongLong());
}

int TComboBox::ItemIndex() const { return static_cast<QComboBox*>(Widget())->currentIndex(); }

void TComboBox::SetItemIndex(int index) {
    auto* c = static_cast<QComboBox*>(Widget());
    QSignalBlocker block(c);
    c->setCurrentIndex(index < ItemCount() ? index : -1);
}

bool TComboBox::DroppedDown() const { return m_dropped; }

void TComboBox::SetDroppedDown(bool dropped) {
    if (dropped)
        DoDropDown();
    else
        DoEndChoice(false);
}

constexpr const char* kListPadding = "qulListPadding";

void SetComboListPadding(TComboBox& combo, int padding) {
    static_cast<QComboBox*>(combo.Widget())->setProperty(kListPadding, padding);
}

int TComboBox::DropDownWidth() const {
    auto* c = static_cast<QComboBox*>(Widget());
    const QVariant padding = c->property(kListPadding);
    if (!padding.isValid() || padding.toInt() < 0 || !c->view())
        return c->width();
    int widest = 0;
    const QFontMetrics metrics(c->view()->font());
    for (int i = 0; i < c->count(); ++i)
        widest = std::max(widest, metrics.horizontalAdvance(c->itemText(i)));
    // What the list itself takes beside the text: its frame, the items'
    // margins and, when it scrolls, the scroll bar.
    QStyle* style = c->view()->style();
    int chrome = 2 * c->view()->frameWidth() + 2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1);
    if (c->count() > c->maxVisibleItems())
        chrome += style->pixelMetric(QStyle::PM_ScrollBarExtent);
    return std::max(c->width(), widest + padding.toInt() + chrome);
}

void TComboBox::DoDropDown() {
    if (m_dropped)
        return;
    m_dropped = true;
    m_highlighted = ItemIndex();
    auto* c = static_cast<TQtComboBox*>(Widget());
    // The list moves the widget's current item itself before it reports the
    // choice, so the item the choice started from is kept aside.
    c->setProperty(kIndexAtDrop, m_highlighted);
    DropDown();
    // Measured when the list opens: the items may have changed since.
    if (c->view())
        c->view()->setMinimumWidth(DropDownWidth());
    if (m_dropped && c->isVisible())
        c->ShowListOnly();
}

void TComboBox::DoHighlight(int index) {
    if (m_dropped && index >= -1 && index < ItemCount())
        m_highlighted = index;
}

void TComboBox::DoEndChoice(bool accept) {
    if (!m_dropped)
        return;
    m_dropped = false;
    auto* c = static_cast<TQtComboBox*>(Widget());
    if (c->view() && c->view()->isVisible())
        c->HideListOnly();
    const QVariant atDrop = c->property(kIndexAtDrop);
    const int before = atDrop.isValid() ? atDrop.toInt() : ItemIndex();
    if (!accept) {
        if (ItemIndex() != before) {
            QSignalBlocker block(c);
            c->setCurrentIndex(before);
        }
        SelectionCancelled();
        CloseUp();
        return;
    }
    CloseUp();
    if (m_highlighted >= 0 && m_highlighted != before) {
        {
            QSignalBlocker block(c);
            c->setCurrentIndex(m_highlighted);
        }
        SelectionChanged();
    }
}

void TComboBox::DropDown() {
    if (OnDropDown)
        OnDropDown(this);
}

void TComboBox::CloseUp() {
    if (OnCloseUp)
        OnCloseUp(this);
}

void TComboBox::SelectionChanged() {
    if (OnChange)
        OnChange(this);
    if (OnSelect)
        OnSelect(this);
}

void TComboBox::TextChanged() {
    if (OnChange)
        OnChange(this);
}

bool TComboBox::KeyDown(uint16_t& key, TShiftState shift) {
    if (TControl::KeyDown(key, shift))
        return true;
    if (m_dropped && (key == kVkReturn || key == kVkEscape)) {
        DoEndChoice(key == kVkReturn);
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- list box

namespace {

// A list whose items can be dragged out: with DragSource set, the left
// button's press, moves and release are reported, and moves no longer
// change the chosen item.
QImage ToQtImage(const TImage& image) {
    QImage picture(image.Width(), image.Height(), QImage::Format_ARGB32);
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x)
            picture.setPixel(x, y, image.Pixel(x, y));
    return picture;
}

uint32_t ToArgb(const QColor& color) { return 0xFF000000u | (color.rgb() & 0xFFFFFFu); }

// Hands an owner-drawn list's items to its OnDrawItem, on a picture of the cell.
class TListItemPainter final : public QStyledItemDelegate {
public:
    TListItemPainter(TListBox* box, QObject* parent) : QStyledItemDelegate(parent), m_box(box) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        if (!m_box->OnDrawItem || option.rect.width() <= 0 || option.rect.height() <= 0) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        const bool selected = option.state & QStyle::State_Selected;
        TImage cell(option.rect.width(), option.rect.height(), TImageFormat::Argb32);
        cell.Fill(ToArgb(option.palette.color(selected ? QPalette::Highlight : QPalette::Base)));
        m_box->OnDrawItem(*m_box, cell, index.row(), selected);
        painter->drawImage(option.rect.topLeft(), ToQtImage(cell));
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        if (m_box->OnMeasureItem)
            size.setHeight(std::max(1, m_box->OnMeasureItem(*m_box, index.row())));
        return size;
    }

private:
    TListBox* m_box;
};

// Hands an owner-drawn combo box's list items to its painter.
class TComboItemPainter final : public QStyledItemDelegate {
public:
    TComboItemPainter(TComboBox* box, QObject* parent) : QStyledItemDelegate(parent), m_box(box) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        if (!m_box->ItemPainter() || option.rect.width() <= 0 || option.rect.height() <= 0) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        const bool selected = option.state & (QStyle::State_Selected | QStyle::State_MouseOver);
        TImage cell(option.rect.width(), option.rect.height(), TImageFormat::Argb32);
        cell.Fill(ToArgb(option.palette.color(selected ? QPalette::Highlight : QPalette::Base)));
        m_box->ItemPainter()(*m_box, cell, index.row(), selected);
        painter->drawImage(option.rect.topLeft(), ToQtImage(cell));
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        if (m_box->ItemHeight() > 0)
            size.setHeight(m_box->ItemHeight());
        return size;
    }

private:
    TComboBox* m_box;
};

// A fixed list with an item painter shows its chosen item the same way.
void TQtComboBox::paintEvent(QPaintEvent* event) {
    auto* c = static_cast<TComboBox*>(m_control);
    if (!c || !c->ItemPainter() || isEditable()) {
        QComboBox::paintEvent(event);
        return;
    }
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    option.currentText.clear();
    option.currentIcon = QIcon();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    if (currentIndex() < 0 || field.width() <= 0 || field.height() <= 0)
        return;
    TImage cell(field.width(), field.height(), TImageFormat::Argb32);
    cell.Fill(ToArgb(palette().color(QPalette::Base)));
    c->ItemPainter()(*c, cell, currentIndex(), false);
    painter.drawImage(field.topLeft(), ToQtImage(cell));
}

class TListBoxWidget final : public TBound<QListWidget> {
public:
    TListBoxWidget(TListBox* box) : TBound<QListWidget>(box), m_box(box) {
        setItemDelegate(new TListItemPainter(box, this));
    }

protected:
    bool viewportEvent(QEvent* e) override {
        if (e->type() != QEvent::ToolTip || !m_box->OnHint)
            return TBound<QListWidget>::viewportEvent(e);
        auto* help = static_cast<QHelpEvent*>(e);
        const std::u16string text = m_box->OnHint(*m_box, help->pos().x(), help->pos().y());
        if (text.empty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), QString::fromStdU16String(text), this);
        return true;
    }
    void mousePressEvent(QMouseEvent* e) override {
        TBound<QListWidget>::mousePressEvent(e);
        if (m_box->DragSource && e->button() == Qt::LeftButton && m_box->OnMouseDown)
            m_box->OnMouseDown(*m_box, e->position().toPoint().x(), e->position().toPoint().y());
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (!m_box->DragSource || !(e->buttons() & Qt::LeftButton)) {
            TBound<QListWidget>::mouseMoveEvent(e);
            return;
        }
        if (m_box->OnMouseMove)
            m_box->OnMouseMove(*m_box, e->position().toPoint().x(), e->position().toPoint().y());
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        TBound<QListWidget>::mouseReleaseEvent(e);
        if (m_box->DragSource && e->button() == Qt::LeftButton && m_box->OnMouseUp)
            m_box->OnMouseUp(*m_box, e->position().toPoint().x(), e->position().toPoint().y());
    }

private:
    TListBox* m_box;
};

} // namespace

void TComboBox::Repaint() { static_cast<QComboBox*>(Widget())->update(); }

void TComboBox::SetItemPainter(TItemPainter painter) {
    m_itemPainter = std::move(painter);
    auto* c = static_cast<QComboBox*>(Widget());
    if (m_itemPainter && !dynamic_cast<TComboItemPainter*>(c->itemDelegate()))
        c->setItemDelegate(new TComboItemPainter(this, c));
    c->update();
}

TListBox::TListBox(TComponent* owner) : TControl(owner, new TListBoxWidget(this)) {
    auto* l = static_cast<QListWidget*>(Widget());
    QObject::connect(l, &QListWidget::currentRowChanged, l, [this] { TControl::Click(); });
    QObject::connect(l, &QListWidget::itemChanged, l, [this, l](QListWidgetItem* item) {
        CheckedIndex = l->row(item);
        if (OnItemCheck)
            OnItemCheck(this);
    });
}

void TListBox::SetItemChecked(int index, bool checked) {
    auto* l = static_cast<QListWidget*>(Widget());
    QSignalBlocker block(l);
    if (QListWidgetItem* item = l->item(index)) {
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    }
}

void TListBox::ClickItemCheck(int index) {
    if (QListWidgetItem* item = static_cast<QListWidget*>(Widget())->item(index))
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

bool TListBox::ItemChecked(int index) const {
    QListWidgetItem* item = static_cast<QListWidget*>(Widget())->item(index);
    return item && item->checkState() == Qt::Checked;
}

int TListBox::ItemCount() const { return static_cast<QListWidget*>(Widget())->count(); }

std::vector<TListItem> TListBox::Items() const {
    auto* l = static_cast<QListWidget*>(Widget());
    std::vector<TListItem> items;
    for (int i = 0; i < l->count(); ++i)
        items.push_back({FromQt(l->item(i)->text()), static_cast<intptr_t>(l->item(i)->data(Qt::UserRole).toLongLong())});
    return items;
}

void TListBox::SetItems(const std::vector<TListItem>& items) {
    auto* l = static_cast<QListWidget*>(Widget());
    QSignalBlocker block(l);
    l->clear();
    for (const TListItem& item : items)
        AddItem(item.Text, item.Data);
}

void TListBox::AddItem(const std::u16string& text, intptr_t data) {
    auto* l = static_cast<QListWidget*>(Widget());
    auto* item = new QListWidgetItem(ToQt(text));
    item->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(data));
    l->addItem(item);
}

void TListBox::ClearItems() { SetItems({}); }

std::u16string TListBox::ItemText(int index) const {
    auto* l = static_cast<QListWidget*>(Widget());
    QListWidgetItem* item = l->item(index);
    return item ? FromQt(item->text()) : std::u16string();
}

int TListBox::ItemIndex() const { return static_cast<QListWidget*>(Widget())->currentRow(); }

void TListBox::SetItemIndex(int index) {
    auto* l = static_cast<QListWidget*>(Widget());
    QSignalBlocker block(l);
    l->setCurrentRow(index);
}

int TListBox::TopIndex() const {
    auto* l = static_cast<QListWidget*>(Widget());
    int top = l->verticalScrollBar()->value();
    return std::min(top, std::max(0, l->count() - 1));
}

void TListBox::SetTopIndex(int index) {
    auto* l = static_cast<QListWidget*>(Widget());
    l->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    l->verticalScrollBar()->setValue(index);
}

int TListBox::ItemHeight() const {
    auto* l = static_cast<QListWidget*>(Widget());
    int h = l->sizeHintForRow(0);
    return h > 0 ? h : l->fontMetrics().height();
}

void TListBox::SetItemHeight(int height) {
    auto* l = static_cast<QListWidget*>(Widget());
    l->setUniformItemSizes(true);
    for (int i = 0; i < l->count(); ++i)
        l->item(i)->setSizeHint(QSize(0, height));
    l->setStyleSheet(QStringLiteral("QListView::item { height: %1px; }").arg(height));
}

intptr_t TListBox::ItemData(int index) const {
    QListWidgetItem* item = static_cast<QListWidget*>(Widget())->item(index);
    return item ? static_cast<intptr_t>(item->data(Qt::UserRole).toLongLong()) : 0;
}

bool TListBox::MultiSelect() const {
    return static_cast<QListWidget*>(Widget())->selectionMode() == QAbstractItemView::ExtendedSelection;
}

void TListBox::SetMultiSelect(bool on) {
    static_cast<QListWidget*>(Widget())->setSelectionMode(on ? QAbstractItemView::ExtendedSelection
                                                             : QAbstractItemView::SingleSelection);
}

bool TListBox::Selected(int index) const {
    QListWidgetItem* item = static_cast<QListWidget*>(Widget())->item(index);
    return item && item->isSelected();
}

void TListBox::SetSelected(int index, bool selected) {
    auto* l = static_cast<QListWidget*>(Widget());
    QSignalBlocker block(l);
    if (QListWidgetItem* item = l->item(index))
        item->setSelected(selected);
}

int TListBox::ItemAt(int x, int y) const {
    const QModelIndex index = static_cast<QListWidget*>(Widget())->indexAt(QPoint(x, y));
    return index.isValid() ? index.row() : -1;
}

bool TListBox::HasVerticalScrollBar() const {
    auto* l = static_cast<QListWidget*>(Widget());
    return l->count() > 0 && l->verticalScrollBar()->maximum() > 0;
}

TImage TListBox::Render() {
    auto* l = static_cast<QListWidget*>(Widget());
    const QImage grabbed = l->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    TImage image(std::max(1, grabbed.width()), std::max(1, grabbed.height()), TImageFormat::Argb32);
    for (int y = 0; y < grabbed.height(); ++y)
        for (int x = 0; x < grabbed.width(); ++x)
            image.SetPixel(x, y, grabbed.pixel(x, y));
    return image;
}

void TListBox::Repaint() { static_cast<QListWidget*>(Widget())->viewport()->update(); }

void TListBox::SetEmptyAreaColor(uint32_t rgb) {
    m_emptyColor = rgb;
    auto* l = static_cast<QListWidget*>(Widget());
    QPalette p = l->palette();
    if (rgb == 0x80000000u)
        p.setColor(QPalette::Base, QApplication::palette().color(QPalette::Base));
    else
        p.setColor(QPalette::Base, QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF));
    l->setPalette(p);
}

// ---------------------------------------------------------------- pages

TPageControl::TPageControl(TComponent* owner) : TWinControl(owner, new QTabWidget) {
    auto* tabs = static_cast<QTabWidget*>(Widget());
    QObject::connect(tabs, &QTabWidget::currentChanged, tabs, [this] {
        if (!m_settingPage && OnChange)
            OnChange(this);
    });
}

int TPageControl::ActivePageIndex() const {
    if (m_pages.empty())
        return -1;
    return static_cast<QTabWidget*>(Widget())->currentIndex();
}

void TPageControl::SetActivePageIndex(int index) {
    if (index < 0 || index >= PageCount())
        return;
    m_settingPage = true;
    static_cast<QTabWidget*>(Widget())->setCurrentIndex(index);
    m_settingPage = false;
}

void TPageControl::SetActivePage(TTabSheet* page) {
    auto it = std::find(m_pages.begin(), m_pages.end(), page);
    if (it != m_pages.end())
        SetActivePageIndex(static_cast<int>(it - m_pages.begin()));
}

void TPageControl::AddPage(TTabSheet* page) {
    m_pages.push_back(page);
    m_settingPage = true;
    static_cast<QTabWidget*>(Widget())->addTab(static_cast<QWidget*>(page->Widget()), QString());
    m_settingPage = false;
}

void TPageControl::RemovePage(TTabSheet* page) {
    m_pages.erase(std::remove(m_pages.begin(), m_pages.end(), page), m_pages.end());
    auto* tabs = static_cast<QTabWidget*>(Widget());
    int index = tabs->indexOf(static_cast<QWidget*>(page->Widget()));
    if (index >= 0) {
        m_settingPage = true;
        tabs->removeTab(index);
        m_settingPage = false;
    }
}

TTabSheet::TTabSheet(TComponent* owner, TPageControl* pageControl, const std::string& caption)
    : TWinControl(owner, new QWidget), m_pageControl(pageControl) {
    if (!m_pageControl)
        return;
    m_pageControl->AddPage(this);
    SetParent(m_pageControl);
    SetText(caption);
}

TTabSheet::~TTabSheet() {
    if (m_pageControl)
        m_pageControl->RemovePage(this);
}

int TTabSheet::PageIndex() const {
    if (!m_pageControl)
        return -1;
    for (int i = 0; i < m_pageControl->PageCount(); ++i)
        if (m_pageControl->Page(i) == this)
            return i;
    return -1;
}

// ---------------------------------------------------------------- tree view

struct TTreeView::TNodes {
    std::map<TNodeId, QTreeWidgetItem*> Items;
    TNodeId Next = 1;
};

namespace {

// Tracks a left-button drag itself rather than through the toolkit's drag and
// drop, which would move the items: the control's owner decides what a drop
// means.
class TTreeWidget : public TBound<QTreeWidget> {
public:
    TTreeWidget(TTreeView* tree) : TBound<QTreeWidget>(tree), m_tree(tree) {}

protected:
    void mousePressEvent(QMouseEvent* event) override {
        TBound<QTreeWidget>::mousePressEvent(event);
        m_dragging = false;
        m_source = nullptr;
        if (event->button() == Qt::LeftButton) {
            m_source = itemAt(event->position().toPoint());
            m_start = event->position().toPoint();
        }
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (!m_source || !(event->buttons() & Qt::LeftButton)) {
            TBound<QTreeWidget>::mouseMoveEvent(event);
            return;
        }
        if (!m_dragging &&
            (event->position().toPoint() - m_start).manhattanLength() < QApplication::startDragDistance())
            return;
        m_dragging = true;
        m_target = nullptr;
        QTreeWidgetItem* over = itemAt(event->position().toPoint());
        if (over && m_tree->OnDragOver && m_tree->OnDragOver(Id(m_source), Id(over))) {
            m_target = over;
            setCurrentItem(over);
        }
        viewport()->setCursor(m_target ? Qt::DragMoveCursor : Qt::ForbiddenCursor);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        const bool dropped = m_dragging && m_target && event->button() == Qt::LeftButton;
        QTreeWidgetItem* source = m_source;
        QTreeWidgetItem* target = m_target;
        m_dragging = false;
        m_source = m_target = nullptr;
        viewport()->unsetCursor();
        TBound<QTreeWidget>::mouseReleaseEvent(event);
        if (dropped && m_tree->OnDragDrop)
            m_tree->OnDragDrop(Id(source), Id(target));
    }

private:
    static TTreeView::TNodeId Id(QTreeWidgetItem* item) { return item->data(0, Qt::UserRole + 1).toInt(); }

    TTreeView* m_tree;
    QTreeWidgetItem* m_source = nullptr;
    QTreeWidgetItem* m_target = nullptr;
    QPoint m_start;
    bool m_dragging = false;
};

} // namespace

TTreeView::TTreeView(TComponent* owner)
    : TControl(owner, new TTreeWidget(this)), m_nodes(std::make_unique<TNodes>()) {
    auto* t = static_cast<QTreeWidget*>(Widget());
    t->setHeaderHidden(true);
    QObject::connect(t, &QTreeWidget::currentItemChanged, t, [this] {
        if (OnChange)
            OnChange(this);
    });
}

TTreeView::~TTreeView() = default;

TTreeView::TNodeId TTreeView::AddNode(TNodeId parent, const std::u16string& text, intptr_t data) {
    auto* t = static_cast<QTreeWidget*>(Widget());
    QTreeWidgetItem* item = nullptr;
    auto it = m_nodes->Items.find(parent);
    if (parent != 0 && it == m_nodes->Items.end())
        return 0;
    item = parent == 0 ? new QTreeWidgetItem(t) : new QTreeWidgetItem(it->second);
    item->setText(0, ToQt(text));
    TNodeId id = m_nodes->Next++;
    item->setData(0, Qt::UserRole, QVariant::fromValue<qlonglong>(data));
    item->setData(0, Qt::UserRole + 1, id);
    m_nodes->Items[id] = item;
    return id;
}

void TTreeView::Clear() {
    static_cast<QTreeWidget*>(Widget())->clear();
    m_nodes->Items.clear();
}

int TTreeView::NodeCount() const { return static_cast<int>(m_nodes->Items.size()); }

std::u16string TTreeView::NodeText(TNodeId node) const {
    auto it = m_nodes->Items.find(node);
    return it == m_nodes->Items.end() ? std::u16string() : FromQt(it->second->text(0));
}

intptr_t TTreeView::NodeData(TNodeId node) const {
    auto it = m_nodes->Items.find(node);
    return it == m_nodes->Items.end() ? 0 : static_cast<intptr_t>(it->second->data(0, Qt::UserRole).toLongLong());
}

TTreeView::TNodeId TTreeView::Selected() const {
    QTreeWidgetItem* item = static_cast<QTreeWidget*>(Widget())->currentItem();
    return item ? item->data(0, Qt::UserRole + 1).toInt() : 0;
}

void TTreeView::SetSelected(TNodeId node) {
    auto it = m_nodes->Items.find(node);
    static_cast<QTreeWidget*>(Widget())->setCurrentItem(it == m_nodes->Items.end() ? nullptr : it->second);
}

TTreeView::TNodeId TTreeView::ParentNode(TNodeId node) const {
    auto it = m_nodes->Items.find(node);
    if (it == m_nodes->Items.end() || !it->second->parent())
        return 0;
    return it->second->parent()->data(0, Qt::UserRole + 1).toInt();
}

void TTreeView::FullExpand() { static_cast<QTreeWidget*>(Widget())->expandAll(); }

void TTreeView::SetShowLines(bool on) { static_cast<QTreeWidget*>(Widget())->setRootIsDecorated(on); }

void TTreeView::SetIndent(int pixels) { static_cast<QTreeWidget*>(Widget())->setIndentation(pixels); }

// ---------------------------------------------------------------- up-down

TUpDown::TUpDown(TComponent* owner) : TControl(owner, new QWidget) {
    auto* w = static_cast<QWidget*>(Widget());
    auto* layout = new QVBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (TUDBtnType type : {TUDBtnType::btNext, TUDBtnType::btPrev}) {
        auto* b = new QToolButton(w);
        b->setArrowType(type == TUDBtnType::btNext ? Qt::UpArrow : Qt::DownArrow);
        b->setAutoRepeat(true);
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
    TQtScrollBar(TScrollBar* control, Qt::Orientation o) : QScrollBar(o), m_control(control) {}
    TScrollBar* m_control;

protected:
    void wheelEvent(QWheelEvent* event) override {
        int delta = event->angleDelta().y() != 0 ? event->angleDelta().y() : event->angleDelta().x();
        m_control->DoMouseWheel(delta);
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
        DoScroll(code, s->sliderPosition());
        s->setSliderPosition(m_position);
    });
    QObject::connect(s, &QAbstractSlider::sliderReleased, s, [this, s] {
        DoScroll(TScrollCode::ThumbPosition, s->sliderPosition());
        DoReleaseCapture();
    });
    SyncWidget();
}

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
    m_page = std::max(0, page);
    SyncWidget();
}

void TScrollBar::SyncWidget() {
    auto* s = static_cast<QScrollBar*>(Widget());
    QSignalBlocker block(s);
    // The toolkit's range leaves out the visible part, as the thumb then
    // covers the rest of the track.
    int32_t top = m_page > 0 ? std::max(m_min, m_max - m_page + 1) : m_max;
    s->setRange(m_min, top);
    s->setPageStep(std::max(1, m_page));
    s->setSingleStep(std::max(1, SmallChange));
    s->setValue(std::min(m_position, top));
}

void TScrollBar::DoScroll(TScrollCode code, int32_t thumbPosition) {
    m_track = thumbPosition;
    Scroll(code);
}

void TScrollBar::Scroll(TScrollCode code) {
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
    SetParams(static_cast<int32_t>(std::clamp<int64_t>(position, m_min, m_max)), m_min, m_max);
}

void TScrollBar::DoMouseWheel(int delta) { MouseWheel(delta); }

void TScrollBar::MouseWheel(int delta) {
    int64_t steps = int64_t(delta) / 120 * WheelScrollLines();
    int64_t position = int64_t(m_position) - steps * SmallChange;
    SetParams(static_cast<int32_t>(std::clamp<int64_t>(position, m_min, m_max)), m_min, m_max);
}

void TScrollBar::DoReleaseCapture() { CaptureLost(); }

// ---------------------------------------------------------------- hint window

namespace {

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

struct THintWindow::TImpl {
    QPointer<TQtHint> Widget;
};

THintWindow::THintWindow(TComponent* owner) : TComponent(owner), m_impl(std::make_unique<TImpl>()) {
    m_impl->Widget = new TQtHint(this);
}

THintWindow::~THintWindow() { delete m_impl->Widget.data(); }

void THintWindow::SetBounds(int left, int top, int width, int height) {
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

void THintWindow::Repaint() {
    ++m_paints;
    TImage image;
    // A painter may grow the window for what it draws; it then paints once
    // more at the new size.
    for (int pass = 0; pass < 2; ++pass) {
        image = TImage(Width(), Height(), TImageFormat::Argb32);
        image.Fill(0xFF000000u | ((Color & 0xFF) << 16) | (Color & 0xFF00) | ((Color >> 16) & 0xFF));
        if (OnPaint) {
            std::unique_ptr<TMemoryDC> dc = CreateMemoryDC(&image);
            OnPaint(*this, *dc);
        }
        if (image.Width() == Width() && image.Height() == Height())
            break;
    }
    if (!m_impl->Widget)
        return;
    QImage picture(image.Width(), image.Height(), QImage::Format_ARGB32);
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x)
            picture.setPixel(x, y, image.Pixel(x, y));
    m_impl->Widget->Picture = picture;
    m_impl->Widget->update();
}

// ---------------------------------------------------------------- screen and idle

void ClientOriginOnScreen(const TControl& control, int& x, int& y) {
    QWidget* w = W(&control);
    QPoint p = w ? w->mapToGlobal(w->contentsRect().topLeft()) : QPoint();
    x = p.x();
    y = p.y();
}

void SendContextMenuToControl(TControl& control, int32_t x, int32_t y) {
    QWidget* w = W(&control);
    if (!w)
        return;
    const QPoint local(x, y);
    QWidget* target = w->childAt(local);
    if (!target)
        target = w;
    const QPoint inner = target->mapFrom(w, local);
    QContextMenuEvent event(QContextMenuEvent::Mouse, inner, target->mapToGlobal(inner));
    QCoreApplication::sendEvent(target, &event);
}

// SetIdleHandler and IdleHandler live beside the other event-loop hooks.

void ProcessPendingEvents() {
    if (!QCoreApplication::instance())
        return;
    // Deferred deletes are not run by processEvents outside an event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

int WheelScrollLines() { return QApplication::wheelScrollLines(); }

} // namespace platform
