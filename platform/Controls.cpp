// The control classes' common ground: components and their owners, the
// control and its widget, keys on their way to the form, and the simple
// controls (panel, label, button, check box, radio button, edits).
#include "platform/Controls.h"
#include "platform/Keys.h"

#include "platform/CheckBoxCaption_p.h"
#include "platform/CodePage.h"
#include "platform/ControlWidget_p.h"
#include "platform/FormFont.h"
#include "platform/Forms.h"
#include "platform/Screen.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>

namespace platform {

// ---------------------------------------------------------------- shared state

namespace {

TVirtualKeyTranslator g_translator;
TKeyRouteHook g_routeHook;
// Shared by all controls: Text and SetText convert through this page.
uint32_t g_codePage = 1252;

// Digits, letters and function keys are numbered in a row on both sides, so an offset is enough:
// Key_A + 2 gives "C". 0 means no virtual key, and DispatchKeyDown reports nothing for it.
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

// The sign of Height is dropped and the value scaled from 96 pixels per inch with rounding: 16 at
// 120 per inch gives (1920 + 48) / 96 = 20. Height 0 leaves the toolkit's default size. "MS Sans
// Serif" is swapped for the form font's families, and at height 11 also takes that font's own
// pixel size, unscaled. Style is a set of bits, tested below.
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

// A label's caption marks its access key with "&" and writes a "&" of its
// own as "&&". The label keeps the caption as given and shows it without the
// marks: every "&" goes, except one right after a "&" that went.
class TLabelWidget : public TBound<QLabel> {
public:
    using TBound<QLabel>::TBound;

    // WideText reads this and not the shown text, so a caption is read back with its marks.
    const QString& Caption() const { return m_caption; }
    // "&Save" shows as "Save". In "A && B" the first "&" goes and the second is kept, giving "A &
    // B"; keeping it clears removed, so a third "&" in a row would go again.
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
    // An installed translator decides alone, even when it answers 0.
    if (g_translator)
        return g_translator(toolkitKey);
    // The key tables know every key; the short list is for keys they leave out.
    const uint16_t key = VirtualKeyOfToolkitKey(toolkitKey, false);
    return key ? key : DefaultVirtualKey(toolkitKey);
}

void SetKeyRouteHook(TKeyRouteHook hook) { g_routeHook = std::move(hook); }

// An unsupported page is ignored and the current one stays; under such a page Text would return an
// empty string for every control.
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

// Deletes the owned components from the last inserted to the first. Each one leaves the list and
// loses its owner before the delete, so its own destructor does not come back to RemoveComponent
// here. The list is tested afresh each round, because a destructor may delete siblings and so
// shorten it.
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

// A component has at most one owner: it leaves the former one before it joins this list, and
// inserting it again under the same owner does nothing.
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

// Marks this component and those it owns directly; the components owned by those are not reached.
void TComponent::BeginLoading() {
    m_loading = true;
    for (TComponent* c : m_components)
        c->m_loading = true;
}

// All the flags go down before the first Loaded() runs, so none of these calls finds a sibling
// still marked as loading. The owner's Loaded() comes first, then its components' in order of
// insertion.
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
        // Tested at each event, so a handler may be set or removed at any time; without one, or
        // while the widget is disabled, the event goes its usual way.
        if (!m_control->OnContextPopup || !m_widget->isEnabled())
            return false;
        QPoint at;
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            // The keypad flag is masked out because it only tells where the key sits; with Ctrl,
            // Shift or Alt held the menu key is left to others.
            const bool menuKey = key->key() == Qt::Key_Menu && !(key->modifiers() & ~Qt::KeypadModifier);
            const bool shiftF10 = key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier;
            if (!menuKey && !shiftF10)
                return false;
            // A request from the keyboard has no mouse position, so the menu is placed at the
            // widget's bottom left corner, in screen coordinates.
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
    // Turns null by itself when the toolkit deletes the widget first, as it does with the children
    // of a deleted widget, so the control's destructor does not delete it a second time.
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

// The parent forgets this control first. Then the widget is unbound, so that key and double click
// events arriving while it is deleted no longer reach a control that is half gone.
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

// Lets go of the widget without deleting it; from then on the control behaves as one that has no
// widget, and its destructor leaves the widget alone.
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
    // The toolkit's setParent moves a widget to the corner of its new parent and hides it, so the
    // geometry is put back afterwards and the visibility set again below. Without a new parent the
    // widget stays hidden; shown, it would be a window of its own.
    QRect geometry = w->geometry();
    w->setParent(parent ? W(parent) : nullptr);
    w->setGeometry(geometry);
    if (parent)
        w->setVisible(m_visible);
}

// The search starts at the control itself, so a form is its own ParentForm. The result is null
// when the chain of parents ends without a form.
TForm* TControl::ParentForm() const {
    const TControl* c = this;
    while (c) {
        if (auto* form = dynamic_cast<const TForm*>(c))
            return const_cast<TForm*>(form);
        c = c->Parent();
    }
    return nullptr;
}

// The position and size are not stored in the control but asked of the widget, so they follow what
// the toolkit does with it; without a widget they are 0.
int TControl::Left() const { return W(this) ? W(this)->x() : 0; }
int TControl::Top() const { return W(this) ? W(this)->y() : 0; }
int TControl::Width() const { return W(this) ? W(this)->width() : 0; }
int TControl::Height() const { return W(this) ? W(this)->height() : 0; }
int TControl::ClientWidth() const { return W(this) ? W(this)->contentsRect().width() : 0; }
int TControl::ClientHeight() const { return W(this) ? W(this)->contentsRect().height() : 0; }
// Each of the four setters reads the other three values back and goes through SetBounds, so the
// rules there hold for them too.
void TControl::SetLeft(int left) { SetBounds(left, Top(), Width(), Height()); }
void TControl::SetTop(int top) { SetBounds(Left(), top, Width(), Height()); }
void TControl::SetWidth(int width) { SetBounds(Left(), Top(), width, Height()); }
void TControl::SetHeight(int height) { SetBounds(Left(), Top(), Width(), height); }

// Negative sizes count as 0. A child's position is relative to its parent's widget.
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
    // A child widget follows both ways, but a top-level window is only hidden here, not shown;
    // VisibleChanged runs in either case.
    if (QWidget* w = W(this); w && (!w->isWindow() || !visible))
        w->setVisible(visible);
    VisibleChanged();
}

// m_visible holds what was asked for; this holds what the toolkit shows, and is false while a
// parent widget is hidden.
bool TControl::Showing() const { return W(this) && W(this)->isVisible(); }

void TControl::SetEnabled(bool enabled) {
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    if (QWidget* w = W(this))
        w->setEnabled(enabled);
    EnabledChanged();
}

// The kind of widget decides where the text lives; a tab sheet's text is the label of its tab, and
// whatever matches nothing else uses the window title. SetWideText tests the kinds in the same
// order, so a new kind has to be added to both at the same place.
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
    // Text equal to the current one ends here, so writing it again does not call TextChanged.
    if (!w || text == WideText() || !AcceptTextWrite())
        return;
    QString s = ToQt(text);
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        // Keeps the toolkit's own change signal quiet, so a write by the program is announced
        // once, by TextChanged at the end. The other branches with a blocker do the same.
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
            // A fixed list takes a text by selecting the item that equals it. For a text not in
            // the list findText gives -1, which leaves nothing selected.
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

// Loses what the code page lacks: such characters come out as "?". WideText gives the text in
// full.
std::string TControl::Text() const { return Utf16ToCodePage(g_codePage, WideText()); }

void TControl::SetText(const std::string& text) { SetWideText(CodePageToUtf16(g_codePage, text)); }

void TControl::SetFont(const TFontSpec& font) {
    // Kept even without a widget, so the font asked for is not lost.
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
    // A delay of 0 runs the call from the event loop, after the current event is done. The widget
    // is the timer's context, so the call is dropped when the widget goes first and the captured
    // control is not touched; the guard also stops a control that had no widget to begin with.
    QTimer::singleShot(0, guard.data(), [this, guard, key, shift] {
        if (guard)
            DispatchKeyDown(key, shift);
    });
}

// The key goes to the handler by reference: setting it to 0 swallows it, and true tells the caller
// so.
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
    // The hook is asked before the control's own handler; when it answers true, OnKeyDown does not
    // see the key.
    if (g_routeHook && g_routeHook(*this, key, shift))
        return true;
    return KeyDown(key, shift);
}

// True means that a handler swallowed the character by setting it to 0. Otherwise character
// changes only if the handler put another byte in its place, and the caller compares it with the
// original to find out.
bool TControl::DispatchKeyPress(char16_t& character) {
    // Handlers see one byte; a character beyond that comes as 255 and is
    // typed as itself unless a handler changed or swallowed it.
    char key = static_cast<char>(character >= 256 ? 255 : character);
    char original = key;
    KeyPress(key);
    if (key == 0)
        return true;
    // The cast to unsigned char matters for bytes above 127: 0xE9 has to become U+00E9, where a
    // negative char would widen to U+FFE9.
    if (key != original)
        character = static_cast<unsigned char>(key);
    return false;
}

// Offers a key event first as a key down, then, if nobody took it, as a character. True means the
// event is used up; false lets the bound widget handle it in the toolkit's way. A key swallowed in
// the first step therefore never reaches OnKeyPress.
bool TControl::HandleToolkitKeyEvent(void* keyEvent) {
    auto* event = static_cast<QKeyEvent*>(keyEvent);
    uint16_t key = TranslateToolkitKey(event->key());
    if (DispatchKeyDown(key, ShiftOf(event->modifiers()))) {
        event->accept();
        return true;
    }
    QString text = event->text();
    // Only a single printable unit goes to OnKeyPress. Enter, whose text is a control character,
    // and keys without text, such as the arrows, are offered as key down alone.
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
    // A bound widget brings this event through the same method again, so the handler also sees the
    // new character. "a" changed to "A" comes back as "A", is left alone this time and gets typed.
    // A handler has to settle on a character in this way, or the exchange would go on.
    QCoreApplication::sendEvent(W(this), &replaced);
    event->accept();
    return true;
}

// ---------------------------------------------------------------- TWinControl

TWinControl::TWinControl(TComponent* owner, void* widget) : TControl(owner, widget) {}

// Works on a copy, because SetParent(nullptr) takes each child out of m_children. Detaching the
// children first also moves their widgets out of this one, which would otherwise delete them along
// with itself in the base destructor.
TWinControl::~TWinControl() {
    for (TControl* child : std::vector<TControl*>(m_children))
        child->SetParent(nullptr);
}

// Adding a child twice keeps one entry, so the order of the children is that of their first
// adding.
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
    // Without this the toolkit guesses the format, and a caption that contains tags would be shown
    // as rich text.
    static_cast<QLabel*>(Widget())->setTextFormat(Qt::PlainText);
}

std::u16string TLabel::ShownText() const { return FromQt(static_cast<QLabel*>(Widget())->text()); }

void TLabel::SetAlignment(TAlignment alignment) {
    m_alignment = alignment;
    Qt::Alignment a = alignment == TAlignment::RightJustify ? Qt::AlignRight
                      : alignment == TAlignment::Center     ? Qt::AlignHCenter
                                                            : Qt::AlignLeft;
    // setAlignment sets both directions at once, so the top has to be named with every horizontal
    // choice or the text would lose its place at the top.
    static_cast<QLabel*>(Widget())->setAlignment(a | Qt::AlignTop);
}

void TLabel::SetWordWrap(bool wrap) { static_cast<QLabel*>(Widget())->setWordWrap(wrap); }

TButton::TButton(TComponent* owner) : TControl(owner, new TBound<QPushButton>(this)) {
    auto* b = static_cast<QPushButton*>(Widget());
    b->setAutoDefault(false); // the form presses its buttons on Enter itself
    // The button is also the connection's context, so the connection ends with the widget.
    QObject::connect(b, &QPushButton::clicked, b, [this] { Click(); });
}

void TButton::SetDefault(bool value) {
    m_default = value;
    static_cast<QPushButton*>(Widget())->setDefault(value);
}

// The form gets the modal result before OnClick runs, so a handler can still replace it, for
// instance to keep a dialog open.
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
        // Boxes of ordinary height are left to the toolkit; only the tall ones are drawn by hand
        // below.
        if (!WrapsCaption(*this))
            return QCheckBox::paintEvent(event);
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        const QRect indicator = style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, this);
        // The indicator keeps its size and left edge and is centred in the height: 14 pixels in a
        // box of 34 start at (34 - 14) / 2 = 10.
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

// With a font 15 pixels high a box wraps from 30 pixels on. Painting and the click test both ask
// here, so they cannot disagree about a box.
bool WrapsCaption(const QCheckBox& box) { return box.height() >= 2 * box.fontMetrics().height(); }

QRect CaptionRect(const QCheckBox& box) {
    QStyleOptionButton option;
    option.initFrom(&box);
    const QRect indicator = box.style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, &box);
    // QRect::right() is the last column inside the rectangle, hence the + 1. An indicator from 0,
    // 13 wide, with a spacing of 6 puts the caption at 12 + 1 + 6 = 19.
    const int left = indicator.right() + 1 + box.style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &option, &box);
    return QRect(left, 0, std::max(0, box.width() - left), box.height());
}

TCheckBox::TCheckBox(TComponent* owner) : TControl(owner, new TQtCheckBox(this)) {
    auto* b = static_cast<QCheckBox*>(Widget());
    // Runs on each change of state, whether the user or SetState made it, so setting a box from
    // the program also calls OnClick. Setting the state it already has does not.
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

// Setting Grayed also makes the toolkit's box a three-state one, so AllowGrayed() answers true
// afterwards.
void TCheckBox::SetState(TCheckBoxState state) {
    auto* b = static_cast<QCheckBox*>(Widget());
    b->setCheckState(state == TCheckBoxState::Checked ? Qt::Checked
                     : state == TCheckBoxState::Grayed ? Qt::PartiallyChecked
                                                        : Qt::Unchecked);
}

TRadioButton::TRadioButton(TComponent* owner) : TControl(owner, new TBound<QRadioButton>(this)) {
    auto* b = static_cast<QRadioButton*>(Widget());
    QObject::connect(b, &QRadioButton::toggled, b, [this](bool on) {
        // When the choice moves within a group, one button goes off and another on, and both send
        // the signal; only the one going on counts as clicked.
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
        // Back on, so that the next button checked in the group clears the others again.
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
    // The edits stand over two toolkit classes. This and the methods below try QLineEdit first and
    // take any other widget for a QPlainTextEdit without a test, so a derived class must pass one
    // of the two to the constructor.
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

// Without a selection this is the caret's position; the line edit has to be asked for it
// separately, since its selectionStart() is then -1.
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
    // The first call puts caret and anchor at start, the second moves the caret and leaves the
    // anchor: start 3 and length 4 select from 3 to 7.
    c.setPosition(start);
    c.setPosition(start + length, QTextCursor::KeepAnchor);
    // textCursor() gave a copy, so the selection shows only once the cursor is set back.
    m->setTextCursor(c);
}

void TCustomEdit::SelectAll() {
    if (auto* e = qobject_cast<QLineEdit*>(W(this)))
        e->selectAll();
    else
        static_cast<QPlainTextEdit*>(Widget())->selectAll();
}

// The text takes the place of the selection, or goes in at the caret when nothing is selected; an
// empty text just deletes the selection.
void TCustomEdit::ReplaceSelection(const std::u16string& text) {
    if (auto* e = qobject_cast<QLineEdit*>(W(this))) {
        e->insert(ToQt(text));
        return;
    }
    auto* m = static_cast<QPlainTextEdit*>(Widget());
    QTextCursor c = m->textCursor();
    // Unlike a selection, an insertion through the copied cursor acts on the document itself, so
    // the cursor need not be set back.
    c.insertText(ToQt(text));
}

TEdit::TEdit(TComponent* owner) : TCustomEdit(owner, new TBound<QLineEdit>(this)) {
    auto* e = static_cast<QLineEdit*>(Widget());
    // Typing and ReplaceSelection arrive here; SetWideText does not, since it blocks the signal
    // while it writes.
    QObject::connect(e, &QLineEdit::textChanged, e, [this] { DispatchTextChanged(); });
}

TMemo::TMemo(TComponent* owner) : TCustomEdit(owner, new TBound<QPlainTextEdit>(this)) {
    auto* m = static_cast<QPlainTextEdit*>(Widget());
    QObject::connect(m, &QPlainTextEdit::textChanged, m, [this] { DispatchTextChanged(); });
}

// ---------------------------------------------------------------- screen and idle

void ClientOriginOnScreen(const TControl& control, int& x, int& y) {
    // The corner of the contents, not of the widget, so a frame around them is counted in. A
    // control without a widget gives 0, 0.
    QWidget* w = W(&control);
    QPoint p = w ? w->mapToGlobal(w->contentsRect().topLeft()) : QPoint();
    x = p.x();
    y = p.y();
}

// x and y are relative to the control's widget. The event goes to the innermost widget at that
// point, as a real right click would, and comes up to the control's popup filter only if that
// widget declines it.
void SendContextMenuToControl(TControl& control, int32_t x, int32_t y) {
    QWidget* w = W(&control);
    if (!w)
        return;
    const QPoint local(x, y);
    QWidget* target = w->childAt(local);
    if (!target)
        target = w;
    const QPoint inner = target->mapFrom(w, local);
    // The receiver expects the position in its own coordinates, next to the one on the screen, so
    // the point is mapped into the target first.
    QContextMenuEvent event(QContextMenuEvent::Mouse, inner, target->mapToGlobal(inner));
    QCoreApplication::sendEvent(target, &event);
}

// SetIdleHandler and IdleHandler live beside the other event-loop hooks.

void ProcessPendingEvents() {
    if (!QCoreApplication::instance())
        return;
    // Deferred deletes are not run by processEvents outside an event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Runs after the deletes, so widgets already given up are gone before the remaining events are
    // handed out.
    QCoreApplication::processEvents();
}

int WheelScrollLines() { return QApplication::wheelScrollLines(); }

} // namespace platform
