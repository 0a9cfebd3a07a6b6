/*
 * Shows a modal message window built from Qt widgets: an icon, wrapped text, an optional check
 * box, a row of buttons and an explanation panel that the check box folds out. The form's
 * constructor copies the request and lays out every widget at fixed positions, so the request must
 * be complete by then. Execute runs the window, and each way of answering it ends in Press or
 * Close, which store the result and finish the dialog. Further functions simulate input and report
 * the controls' bounds. The free functions at the end share the owner callback and the quit flag
 * kept at the top.
 */
#include "platform/MessageDialog.h"

#include "platform/Application.h"
#include "platform/CodePage.h"
#include "platform/FormFont.h"
#include "platform/RichViewerWidget.h"
#include "platform/Screen.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace platform {
namespace {

// Asked again for each window that is made. The pointer it returns must come from a QWidget*,
// because OwnerWidget casts it straight back from void*.
std::function<void*()> g_owner;
bool g_terminating = false;
// Keeps WatchForQuit, which several entry points call, from connecting its handler more than once.
bool g_quitWatched = false;

constexpr int kIconSize = 32;
constexpr int kExplanationMargin = 4;
constexpr int kExplanationPointSize = 8;
// Shared by the measuring in Build and Controls and by the painting in TTextView. Different flags
// in one of them would wrap the lines differently from the room made for them.
constexpr int kTextFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap | Qt::TextExpandTabs;

QString ToQt(const std::string& text) {
    QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    // The pair has to go first: replacing the single "\r" before it would turn "a\r\nb" into two
    // line breaks.
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return s;
}

std::string FromQt(const QString& text) {
    QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

// number * numerator / denominator rounded half up; all three are positive
// here.
int MulDiv(int number, int numerator, int denominator) {
    // The product is 64 bits wide so that it cannot overflow before the division. With 10 * 7 / 4
    // the code computes (70 + 2) / 4 = 18, for 17.5.
    int64_t product = int64_t(number) * numerator;
    return static_cast<int>((product + denominator / 2) / denominator);
}

void WatchForQuit() {
    // Without an application object the flag stays unset, so a later call can still connect.
    if (g_quitWatched || !QCoreApplication::instance())
        return;
    g_quitWatched = true;
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] { g_terminating = true; });
}

QWidget* OwnerWidget() { return g_owner ? static_cast<QWidget*>(g_owner()) : nullptr; }

QFont MakeFormFont() {
    QFont font;
    QStringList families;
    for (const std::string& family : FormFontFamilies())
        families << QString::fromStdString(family);
    font.setFamilies(families);
    // A size in pixels, which Qt does not scale by the screen's resolution as it does a point
    // size. The layout in Build is derived from this font.
    font.setPixelSize(FormFontPixelSize());
    return font;
}

// The explanation without its marks: "^p" ends a line, any other "^" code
// has no visible effect.
QString PlainExplanation(const std::string& marked) {
    std::string plain;
    for (size_t i = 0; i < marked.size(); ++i) {
        if (marked[i] != '^') {
            plain += marked[i];
            continue;
        }
        if (i + 1 < marked.size() && marked[i + 1] == 'p')
            plain += '\n';
        // Skips the code's character along with the "^", so "a^pb^^c" gives "a", a line break and
        // "bc". A lone "^" at the end is dropped.
        ++i;
    }
    return ToQt(plain);
}

// Every value without a case of its own gets the question mark, None included, so Build asks for a
// picture only after ruling None out.
QStyle::StandardPixmap IconPixmap(TMessageIcon icon) {
    switch (icon) {
    case TMessageIcon::Warning: return QStyle::SP_MessageBoxWarning;
    case TMessageIcon::Error: return QStyle::SP_MessageBoxCritical;
    case TMessageIcon::Information: return QStyle::SP_MessageBoxInformation;
    default: return QStyle::SP_MessageBoxQuestion;
    }
}

// Draws the message exactly as it was measured, so that the wrapped lines
// are the ones the layout made room for.
class TTextView final : public QWidget {
public:
    TTextView(const QString& text, QWidget* parent) : QWidget(parent), m_text(text) {}
    const QString& Text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setFont(font());
        painter.drawText(rect(), kTextFlags, m_text);
    }

private:
    QString m_text;
};

// The letter a caption marks with "&", or none ("&&" is a plain "&").
QChar MnemonicOf(const QString& caption) {
    // Stops one short of the end, so the next character exists and a trailing "&" marks nothing.
    // "Save && &Quit" gives "q".
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != u'&')
            continue;
        if (caption[i + 1] != u'&')
            return caption[i + 1].toLower();
        // Steps over the second "&" of a pair; otherwise "&&Q" would count as marking the "Q".
        ++i;
    }
    return QChar();
}

// Esc presses the cancel button (there may be none); the close box leaves
// the window without pressing one. A plain letter presses the button whose
// caption marks it, as in the desktop's own message boxes.
class TDialog final : public QDialog {
public:
    using QDialog::QDialog;
    std::function<void()> OnEscKey;
    // Gets the letter in lower case and returns true when a button took it; false passes the key
    // on to QDialog.
    std::function<bool(QChar)> OnLetterKey;
    std::function<void()> OnClose;

    // Qt's handling of the close box arrives here. The base method is not called, so the window
    // closes only if OnClose finishes the dialog.
    void reject() override {
        if (OnClose)
            OnClose();
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        // Taken before QDialog sees it, since QDialog answers Esc with reject(), which here means
        // the close box. The key is used up even when there is no cancel button.
        if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
            if (OnEscKey)
                OnEscKey();
            return;
        }
        // Shift and the keypad are disregarded, so "Y" works like "y" and keypad digits count.
        // Combinations with Ctrl or Alt stay with Qt.
        const Qt::KeyboardModifiers plain = event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
        if (plain == Qt::NoModifier && event->text().size() == 1 && event->text()[0].isLetterOrNumber() &&
            OnLetterKey && OnLetterKey(event->text()[0].toLower()))
            return;
        QDialog::keyPressEvent(event);
    }
};

// Right and bottom lie one past the last pixel: x = 10 and width 75 give 85, where QRect::right()
// would give 84. For a child widget the position is relative to its parent.
TScreenRect Bounds(const QWidget* w) {
    QRect g = w->geometry();
    return TScreenRect{g.x(), g.y(), g.x() + g.width(), g.y() + g.height()};
}

} // namespace

// The explanation panel: the marked-up text viewer when its module has
// installed it, else the text without its marks in a plain label.
struct TExplanationPanel {
    QFrame* Bevel = nullptr;
    QWidget* View = nullptr;
    QString Text; // without the marks, for inspection
    std::unique_ptr<TRichViewerWidget> Viewer;

    TExplanationPanel(QWidget* parent, const std::string& marked) {
        // Created before the view, so it lies beneath it among the parent's children.
        Bevel = new QFrame(parent);
        Bevel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        Text = PlainExplanation(marked);
        QPalette palette = parent->palette();
        // There are two ways to end up with the plain label: no factory is installed, or the
        // factory returns no content for this text.
        if (MarkedTextViewerFactory()) {
            QColor back = palette.color(QPalette::ToolTipBase);
            TMarkedTextLook look{0, kExplanationMargin, Rgb(back.red(), back.green(), back.blue()),
                                 kExplanationPointSize};
            if (std::unique_ptr<TViewerContent> content = MarkedTextViewerFactory()(marked, look)) {
                Viewer = std::make_unique<TRichViewerWidget>(parent, std::move(content));
                View = static_cast<QWidget*>(Viewer->NativeWidget());
            }
        }
        if (!View) {
            auto* label = new QLabel(Text, parent);
            label->setTextFormat(Qt::PlainText);
            label->setWordWrap(true);
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            label->setContentsMargins(kExplanationMargin, kExplanationMargin, kExplanationMargin, kExplanationMargin);
            label->setAutoFillBackground(true);
            // The label fills its background with the Window colour and writes in WindowText, so
            // the tool-tip colours have to be stored under those two roles.
            palette.setColor(QPalette::Window, palette.color(QPalette::ToolTipBase));
            palette.setColor(QPalette::WindowText, palette.color(QPalette::ToolTipText));
            label->setPalette(palette);
            QFont font = parent->font();
            font.setPointSize(kExplanationPointSize);
            label->setFont(font);
            View = label;
        }
        SetVisible(false);
    }

    // The height of the laid-out lines and the margins at that width.
    int HeightForWidth(int width) const {
        return Viewer ? Viewer->Content().HeightForWidth(width) : View->heightForWidth(width);
    }

    void Place(int left, int top, int width, int height) {
        View->setGeometry(left, top, width, height);
        // The frame reaches 2 pixels beyond the view on each side, hence 4 more in width and
        // height.
        Bevel->setGeometry(left - 2, top - 2, width + 4, height + 4);
    }

    void SetVisible(bool visible) {
        View->setVisible(visible);
        Bevel->setVisible(visible);
    }
};

// Holds the request, the widgets and the answer. The dialog's handlers and the signal connections
// capture this object's address, so it must stay where it was allocated. The widgets held as raw
// pointers are children of Dialog, which deletes them.
struct TMessageDlgForm::TImpl {
    TMessageDlgRequest Request;
    std::unique_ptr<TDialog> Dialog;
    QLabel* Icon = nullptr;
    TTextView* Text = nullptr;
    QCheckBox* CheckBox = nullptr;
    // Declared after Dialog and so destroyed before it, while the panel's parent window still
    // exists.
    std::unique_ptr<TExplanationPanel> Explanation;
    // In the order of Request.Buttons; an index into one is used for the other.
    std::vector<QPushButton*> Buttons;
    // Also the client height of the window while the explanation is folded away.
    int ExplanationTop = 0;
    int ExplanationHeight = 0;
    TMessageDlgResult Result;

    bool Ticked() const { return CheckBox && CheckBox->isChecked(); }

    void Press(int index, bool byEscKey) {
        // Esc without a cancel button arrives as index -1 and ends here, leaving the window open.
        if (index < 0 || index >= static_cast<int>(Buttons.size()))
            return;
        uint16_t modalResult = Request.Buttons[index].ModalResult;
        if (modalResult == 0)
            return; // such a button does not answer the message
        Result = TMessageDlgResult{modalResult, index, byEscKey, Ticked()};
        Dialog->done(modalResult);
    }

    void Close() {
        // Index -1 tells the close box from a button whose modal result is also 2. It works
        // whether or not the request has a cancel button.
        Result = TMessageDlgResult{2, -1, false, Ticked()};
        Dialog->done(2);
    }

    // The first button marked as cancel wins when several are; -1 means there is none.
    int CancelIndex() const {
        for (size_t i = 0; i < Request.Buttons.size(); ++i)
            if (Request.Buttons[i].Cancel)
                return static_cast<int>(i);
        return -1;
    }

    void ToggleExplanation() {
        if (!Explanation)
            return;
        // Follows the check box rather than flipping a state of its own, so the tick and the panel
        // cannot disagree.
        bool open = Ticked();
        // The bevel takes 2 of the 8 extra pixels, leaving 6 below it. A closed height of 120 and
        // an explanation of 60 give 188.
        Dialog->setFixedHeight(open ? ExplanationTop + ExplanationHeight + 8 : ExplanationTop);
        Explanation->SetVisible(open);
        int height = Dialog->frameGeometry().height();
        // Moves the window up when its frame would pass the bottom limit. With the limit at 1040
        // and a frame of 300, a window at 800 goes to 760. Folding the panel away does not bring
        // it back down.
        int top = std::min(Dialog->y(), Request.WorkArea.Bottom + Request.Screen.Top - height);
        Dialog->move(Dialog->x(), top);
    }

    void Build();
};

void TMessageDlgForm::TImpl::Build() {
    Dialog = std::make_unique<TDialog>(OwnerWidget());
    Dialog->setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    Dialog->setWindowTitle(ToQt(Request.Caption));
    // Must come before the metrics and the child widgets: the layout units are measured in this
    // font and the children inherit it.
    Dialog->setFont(MakeFormFont());
    Dialog->OnEscKey = [this] { Press(CancelIndex(), true); };
    Dialog->OnLetterKey = [this](QChar letter) {
        for (QPushButton* button : Buttons)
            if (MnemonicOf(button->text()) == letter) {
                // Goes through the clicked signal, so a letter ends in Press just as the mouse
                // does. The first button with that letter is taken.
                button->click();
                return true;
            }
        return false;
    };
    Dialog->OnClose = [this] { Close(); };

    // Dialog units from the form font, as the layout rules count them.
    QFontMetrics metrics(Dialog->font());
    std::string run;
    for (int c = 32; c <= 255; ++c)
        run += static_cast<char>(c);
    QString allChars = QString::fromStdU16String(CodePageToUtf16(1252, run));
    // The average advance of the 224 characters from 32 to 255, kept at 1 or more so that the
    // widths derived from it do not vanish.
    int charWidth = std::max(1, metrics.horizontalAdvance(allChars) / 224);
    int charHeight = metrics.height();
    // Horizontal sizes count in quarters of the character width, vertical ones in eighths of its
    // height. A 7 by 16 character gives margins of 18 and 16, buttons of 96 by 28 and a spacing of
    // 7.
    int hMargin = MulDiv(10, charWidth, 4);
    int vMargin = MulDiv(8, charHeight, 8);
    int buttonWidth = MulDiv(55, charWidth, 4);
    int buttonHeight = MulDiv(14, charHeight, 8);
    int buttonSpacing = MulDiv(4, charWidth, 4);
    int count = static_cast<int>(Request.Buttons.size());
    // Spacing goes between buttons but not after the last: three buttons of 96 with a spacing of 7
    // take 302.
    int buttonsWidth = count > 0 ? (buttonWidth + buttonSpacing) * (count - 1) + buttonWidth : 0;

    QString text = ToQt(Request.Text);
    int maxTextWidth = std::min(450, ScreenWidth() / 2);
    // The rectangle's height of 0 is no limit, as the result grows downwards with the wrapped
    // lines.
    QRect measured = metrics.boundingRect(QRect(0, 0, maxTextWidth, 0), kTextFlags, text);
    int textRight = measured.x() + measured.width();
    int textBottom = measured.y() + measured.height();
    QRect textRect(0, 0, textRight, textBottom);
    if (Request.Icon != TMessageIcon::None) {
        textRight += hMargin + kIconSize;
        textRect.translate(hMargin + kIconSize, 0);
        Icon = new QLabel(Dialog.get());
        QIcon icon = Dialog->style()->standardIcon(IconPixmap(Request.Icon), nullptr, Dialog.get());
        Icon->setPixmap(icon.pixmap(kIconSize, kIconSize));
        Icon->setGeometry(hMargin, vMargin, kIconSize, kIconSize);
        // Keeps the buttons below the icon when the text is shorter than it. textRect was taken
        // earlier and keeps the text's own height.
        textBottom = std::max(textBottom, kIconSize);
    }
    textRect.translate(hMargin, vMargin);
    // The three margins lie above the text, between text and buttons, and below the buttons. With
    // an 18 pixel line beside the icon this is 32 + 28 + 48 = 108.
    int clientHeight = textBottom + buttonHeight + 3 * vMargin;

    int checkBoxRoom = 0;
    if (!Request.CheckBox.empty()) {
        CheckBox = new QCheckBox(ToQt(Request.CheckBox), Dialog.get());
        // The fixed widths were made for a narrower check mark; the caption
        // is never cut off.
        QSize hint = CheckBox->sizeHint();
        int width = std::max(Request.CheckBoxWidth, hint.width());
        // Lines up the bottom edge of the check box with that of the buttons.
        CheckBox->setGeometry(hMargin / 2, textBottom + 2 * vMargin + buttonHeight - hint.height(), width,
                              hint.height());
        // The clicked signal comes from the user or from click(), not from a tick set by
        // setChecked().
        QObject::connect(CheckBox, &QCheckBox::clicked, [this] { ToggleExplanation(); });
        checkBoxRoom = width + 2 * hMargin;
    }
    int clientWidth = std::max(textRight, buttonsWidth + checkBoxRoom) + 2 * hMargin;

    Text = new TTextView(text, Dialog.get());
    Text->setGeometry(textRect);

    // Without a check box the buttons are centred; with one they start after its room plus a
    // quarter of the space left over. A room of 136, a client width of 474 and buttons of 302 give
    // 136 + 36 / 4 = 145.
    int left = checkBoxRoom ? checkBoxRoom + (clientWidth - checkBoxRoom - buttonsWidth) / 4
                            : (clientWidth - buttonsWidth) / 2;
    int top = textBottom + 2 * vMargin;
    for (int i = 0; i < count; ++i) {
        const TMessageDlgButton& b = Request.Buttons[i];
        auto* button = new QPushButton(ToQt(b.Caption), Dialog.get());
        button->setGeometry(left, top, buttonWidth, buttonHeight);
        if (b.Default) {
            button->setDefault(true);
            button->setFocus();
        }
        QObject::connect(button, &QPushButton::clicked, [this, i] { Press(i, false); });
        Buttons.push_back(button);
        left += buttonWidth + buttonSpacing;
    }

    if (!Request.Explanation.empty()) {
        Explanation = std::make_unique<TExplanationPanel>(Dialog.get(), Request.Explanation);
        // Makes the bevel end half a margin from both sides. A client width of 338 and a margin of
        // 18 put the view at 11 with width 316, and the bevel from 9 to 329.
        int width = clientWidth - hMargin - 4;
        // The panel starts where the closed window ends, so it needs the greater height set by
        // ToggleExplanation to be seen.
        ExplanationTop = clientHeight;
        ExplanationHeight = Explanation->HeightForWidth(width);
        Explanation->Place(hMargin / 2 + 2, ExplanationTop, width, ExplanationHeight);
    }

    Dialog->setFixedSize(clientWidth, clientHeight);
    const TScreenRect& screen = Request.Screen;
    Dialog->move(screen.Left + (screen.Right - screen.Left) / 2 - clientWidth / 2,
                 screen.Top + (screen.Bottom - screen.Top) / 2 - clientHeight / 2);
}

TMessageDlgForm::TMessageDlgForm(const TMessageDlgRequest& request) : m_impl(std::make_unique<TImpl>()) {
    // Widgets need a full QApplication; a plain QCoreApplication is refused too. Throwing here
    // gives the caller an error to catch before the first widget is made.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        throw std::runtime_error("The message window needs the application object");
    WatchForQuit();
    m_impl->Request = request;
    m_impl->Build();
}

// Defined here because destroying the unique_ptr needs the complete TImpl.
TMessageDlgForm::~TMessageDlgForm() = default;

TMessageDlgResult TMessageDlgForm::Execute() {
    // Clears the answer of an earlier run. The widgets are kept, so the check box stays as it was
    // left.
    m_impl->Result = TMessageDlgResult{};
    m_impl->Dialog->exec();
    return m_impl->Result;
}

void TMessageDlgForm::ClickButton(int index) {
    if (index >= 0 && index < static_cast<int>(m_impl->Buttons.size()))
        m_impl->Buttons[index]->click();
}

void TMessageDlgForm::PressEscKey() {
    QKeyEvent event(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(m_impl->Dialog.get(), &event);
}

void TMessageDlgForm::PressLetterKey(char letter) {
    const QString text(QChar::fromLatin1(letter));
    // Qt's key codes for Latin letters are those of the capitals, so "y" and "Y" send the same key
    // and differ in text and Shift.
    const int key = QChar::fromLatin1(letter).toUpper().unicode();
    const Qt::KeyboardModifiers modifiers = QChar::fromLatin1(letter).isUpper() ? Qt::ShiftModifier : Qt::NoModifier;
    QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
    QWidget* target = QApplication::focusWidget();
    // The key goes to the control with the focus, as typed input would, but not to one in another
    // window. A control that ignores it lets it travel up to the dialog.
    if (!target || target->window() != m_impl->Dialog.get())
        target = m_impl->Dialog.get();
    QCoreApplication::sendEvent(target, &event);
}

void TMessageDlgForm::ClickCheckBox() {
    if (m_impl->CheckBox)
        m_impl->CheckBox->click();
}

void TMessageDlgForm::CloseWithCloseBox() { m_impl->Close(); }

TMessageDlgResult TMessageDlgForm::Result() const { return m_impl->Result; }

std::string TMessageDlgForm::Caption() const { return FromQt(m_impl->Dialog->windowTitle()); }
int TMessageDlgForm::Left() const { return m_impl->Dialog->x(); }
int TMessageDlgForm::Top() const { return m_impl->Dialog->y(); }
// The size leaves out the window frame, while the position above is that of the frame's corner.
int TMessageDlgForm::ClientWidth() const { return m_impl->Dialog->width(); }
int TMessageDlgForm::ClientHeight() const { return m_impl->Dialog->height(); }

std::vector<TMessageDlgControl> TMessageDlgForm::Controls() const {
    using TKind = TMessageDlgControl::TKind;
    const TImpl& d = *m_impl;
    std::vector<TMessageDlgControl> controls;
    // The returned pointer holds until the next call, since growing the vector may move its
    // elements.
    auto add = [&](TKind kind, const QWidget* w, const QString& text, QSize needed) {
        // Tests for not hidden rather than visible, so controls count as shown even before the
        // dialog itself is on the screen.
        TMessageDlgControl c{kind, FromQt(text), Bounds(w), needed.width(), needed.height(),
                             !w->isHidden(), false, false, d.Dialog->focusWidget() == w};
        controls.push_back(c);
        return &controls.back();
    };
    if (d.Icon)
        add(TKind::Icon, d.Icon, QString(), QSize(kIconSize, kIconSize));
    QFontMetrics metrics(d.Text->font());
    // Measured again at the width the text really got, so a text that wraps into more lines than
    // planned shows a needed height above its own.
    QRect textNeeds = metrics.boundingRect(QRect(0, 0, d.Text->width(), 0), kTextFlags, d.Text->Text());
    add(TKind::Text, d.Text, d.Text->Text(), textNeeds.size());
    if (d.CheckBox)
        add(TKind::CheckBox, d.CheckBox, d.CheckBox->text(), d.CheckBox->sizeHint());
    if (d.Explanation) {
        QWidget* view = d.Explanation->View;
        add(TKind::Explanation, view, d.Explanation->Text,
            QSize(view->width(), d.Explanation->HeightForWidth(view->width())));
        add(TKind::Bevel, d.Explanation->Bevel, QString(), QSize());
    }
    for (size_t i = 0; i < d.Buttons.size(); ++i) {
        QPushButton* b = d.Buttons[i];
        // A button needs room for its caption; the style's minimum button
        // width is a preference, not a need.
        QSize hint = b->sizeHint();
        QStyleOptionButton option;
        option.initFrom(b);
        option.text = b->text();
        QSize textSize = b->fontMetrics().size(Qt::TextShowMnemonic, b->text());
        QSize needed = b->style()->sizeFromContents(QStyle::CT_PushButton, &option, textSize, b);
        needed.setHeight(std::min(needed.height(), hint.height()));
        TMessageDlgControl* c = add(TKind::Button, b, b->text(), needed);
        c->Default = b->isDefault();
        c->Cancel = d.Request.Buttons[i].Cancel;
    }
    return controls;
}

// Takes effect for windows made from now on; an empty function makes them parentless.
void SetMessageDialogOwner(std::function<void*()> owner) { g_owner = std::move(owner); }

bool CanShowModalWindows() {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;
    WatchForQuit();
    QString name = QGuiApplication::platformName();
    // These two Qt platforms show nothing on a screen, so a modal window would wait for an answer
    // nobody can give.
    return name != QLatin1String("offscreen") && name != QLatin1String("minimal");
}

bool ApplicationTerminating() {
    WatchForQuit();
    // closingDown() also covers the time when the application object is being destroyed.
    return g_terminating || QCoreApplication::closingDown();
}

void SetApplicationTerminating(bool terminating) { g_terminating = terminating; }

void ShowPlainMessage(const std::string& text) {
    if (CanShowModalWindows()) {
        QMessageBox box(QMessageBox::NoIcon, ToQt(ApplicationTitle()), ToQt(text),
                        QMessageBox::Ok, OwnerWidget());
        // Otherwise Qt guesses the format, and a text that looks like HTML would be rendered as
        // such.
        box.setTextFormat(Qt::PlainText);
        box.exec();
        return;
    }
    // The round trip turns all line ends into "\n", so that "a\r\nb" is written as "a b" on a
    // single line.
    std::string line = FromQt(ToQt(text));
    std::replace(line.begin(), line.end(), '\n', ' ');
    std::fprintf(stderr, "%s\n", line.c_str());
}

void BringActiveWindowToFront() {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    // A modal window comes first because it blocks input to the windows behind it.
    QWidget* window = QApplication::activeModalWidget();
    if (!window)
        window = QApplication::activeWindow();
    if (!window || !window->isVisible() || !window->isEnabled())
        return;
    window->raise();
    window->activateWindow();
}

} // namespace platform
