/*
 * Puts toolbar rows, their buttons, flat speed buttons and a pop-up panel on Qt widgets. Each
 * control creates a private widget that keeps a pointer back to it; the control holds the state,
 * and the widget reads that state when it paints or takes a mouse or key event. Setters therefore
 * store a value and ask for a repaint, while clicks travel the other way, from the widget to the
 * control's handlers. Pictures pass between TImage and QImage through two helpers, one sharing the
 * pixels and the other copying them.
 */
#include "platform/Toolbar.h"

#include "platform/ImageList.h"
#include "platform/Screen.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QToolButton>
#include <QWidget>

#include <cstring>

namespace platform {
namespace {

// Wraps the pixels without copying them, so the TImage must outlive the result; callers that keep
// the picture longer add copy(). The image must already be in the Argb32 format, as nothing is
// converted here.
QImage AsQImage(const TImage& image) {
    return QImage(image.Bits(), image.Width(), image.Height(), image.BytesPerLine(),
                  QImage::Format_ARGB32_Premultiplied);
}

TImage FromQImage(const QImage& source) {
    const QImage image = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    TImage out(image.width(), image.height(), TImageFormat::Argb32);
    // Rows are copied one by one because the two images may pad their lines differently; the
    // smaller line length keeps each copy inside both buffers.
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(out.Bits() + size_t(y) * size_t(out.BytesPerLine()), image.constScanLine(y),
                    size_t(std::min(int(out.BytesPerLine()), int(image.bytesPerLine()))));
    return out;
}

// Red sits in the lowest byte: 0x00FF8000 gives red 0, green 128, blue 255.
QColor FromColorRef(TColorRef c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

// Right and bottom lie one past the last pixel: a 23 by 22 widget at (100, 50) gives {100, 50,
// 123, 72}. A null widget gives a default rectangle.
TScreenRect ScreenRectOf(const QWidget* w) {
    if (!w)
        return {};
    const QPoint topLeft = w->mapToGlobal(QPoint(0, 0));
    return {topLeft.x(), topLeft.y(), topLeft.x() + w->width(), topLeft.y() + w->height()};
}

// The after-paint hook draws on a transparent surface laid over the button.
void PaintOver(QWidget* widget, const std::function<void(TDeviceContext&, const TRect&)>& paint) {
    // At least one pixel each way, so that a widget of no size still gets a usable surface.
    TImage layer(std::max(1, widget->width()), std::max(1, widget->height()), TImageFormat::Argb32);
    layer.Fill(0);
    {
        // The inner block destroys the device context before the layer's pixels are read for
        // drawing.
        auto dc = CreateMemoryDC(&layer);
        paint(*dc, TRect{0, 0, layer.Width(), layer.Height()});
    }
    QPainter painter(widget);
    painter.drawImage(0, 0, AsQImage(layer));
}

class TRowWidget final : public QWidget {
public:
    // Auto-fill makes Qt paint the background from the palette's Window colour, which is the one
    // TToolBar::SetColor changes.
    explicit TRowWidget(TToolBar* owner) : m_owner(owner) { setAutoFillBackground(true); }

protected:
    void contextMenuEvent(QContextMenuEvent* event) override {
        if (m_owner && m_owner->OnContextMenu)
            m_owner->OnContextMenu(event->globalPos().x(), event->globalPos().y());
    }

private:
    TToolBar* m_owner;
};

class TButtonWidget final : public QToolButton {
public:
    explicit TButtonWidget(TToolButton* owner) : m_owner(owner) {
        setAutoRaise(true);
        // Without focus a click leaves the keyboard where it was, for instance in the text being
        // edited.
        setFocusPolicy(Qt::NoFocus);
        connect(this, &QToolButton::clicked, [this] {
            // A separator is the same kind of widget and also receives clicks; they stop here.
            if (m_owner->Style() == TToolButtonStyle::Button)
                m_owner->Click();
        });
    }

protected:
    // A left press on the arrow part acts at once and never reaches QToolButton, so the button
    // does not go down and no clicked signal follows. With a width of 36 the arrow part starts at
    // x = 24.
    void mousePressEvent(QMouseEvent* event) override {
        if (m_owner->HasArrow() && event->button() == Qt::LeftButton &&
            event->position().x() >= ArrowLeft()) {
            m_owner->ClickArrow();
            return;
        }
        QToolButton::mousePressEvent(event);
    }

    void paintEvent(QPaintEvent*) override {
        // Two adjoining lines, dark and light, form a groove: at width 8 they stand at x = 3 and
        // 4. The early return also means that OnAfterPaint is not called for separators.
        if (m_owner->Style() == TToolButtonStyle::Separator) {
            QPainter painter(this);
            const int x = width() / 2;
            painter.setPen(palette().color(QPalette::Mid));
            painter.drawLine(x - 1, 2, x - 1, height() - 3);
            painter.setPen(palette().color(QPalette::Light));
            painter.drawLine(x, 2, x, height() - 3);
            return;
        }
        {
            // The enclosing block ends this painter before PaintOver opens its own on the same
            // widget; Qt allows one active painter per paint device.
            QStylePainter painter(this);
            QStyleOptionToolButton option;
            initStyleOption(&option);
            const int arrowLeft = m_owner->HasArrow() ? ArrowLeft() : width();
            // Only the part left of the arrow is given to the style, so the picture is centred
            // there and not over the full width.
            option.rect = QRect(0, 0, arrowLeft, height());
            option.icon = Icon();
            option.iconSize = QSize(m_owner->Row().Images() ? m_owner->Row().Images()->Size() : 16,
                                    m_owner->Row().Images() ? m_owner->Row().Images()->Size() : 16);
            option.toolButtonStyle = Qt::ToolButtonIconOnly;
            // Down is the control's own flag, not Qt's checked state, so the style bits are added
            // by hand at each paint.
            if (m_owner->Down())
                option.state |= QStyle::State_On | QStyle::State_Sunken | QStyle::State_Raised;
            painter.drawComplexControl(QStyle::CC_ToolButton, option);
            if (m_owner->Mixed()) {
                // The mixed look: a dotted frame over a lighter face.
                painter.fillRect(option.rect.adjusted(1, 1, -1, -1), QBrush(QColor(255, 255, 255, 110), Qt::Dense4Pattern));
                painter.setPen(QPen(palette().color(QPalette::Mid), 1, Qt::DotLine));
                painter.drawRect(option.rect.adjusted(0, 0, -1, -1));
            }
            if (m_owner->HasArrow()) {
                // For a 36 by 22 button the centre is (30, 11), and the triangle runs from (27,
                // 10) and (33, 10) down to (30, 13).
                const int cx = arrowLeft + (width() - arrowLeft) / 2, cy = height() / 2;
                painter.setPen(Qt::NoPen);
                painter.setBrush(isEnabled() ? palette().color(QPalette::ButtonText) : palette().color(QPalette::Mid));
                const QPoint arrow[3] = {{cx - 3, cy - 1}, {cx + 3, cy - 1}, {cx, cy + 2}};
                painter.drawPolygon(arrow, 3);
                if (underMouse()) {
                    painter.setPen(palette().color(QPalette::Mid));
                    painter.drawLine(arrowLeft, 2, arrowLeft, height() - 3);
                }
            }
        }
        // Runs last, so the hook draws over the finished button; its rectangle covers the whole
        // widget, arrow included.
        if (m_owner->OnAfterPaint)
            PaintOver(this, [this](TDeviceContext& dc, const TRect& rect) { m_owner->OnAfterPaint(*m_owner, dc, rect); });
    }

private:
    // Whole-number division rounds down: a width of 23 puts the arrow at 15 and leaves it 8
    // pixels. Painting and mouse presses share this value and must agree.
    int ArrowLeft() const { return width() * 2 / 3; }
    // Built anew for each paint, so a changed ImageIndex or image list shows at the next one. The
    // copies free the icon from the list's pixels. Without a disabled picture, Qt derives a greyed
    // one from the normal picture.
    QIcon Icon() const {
        QIcon icon;
        if (const TImageList* list = m_owner->Row().Images())
            if (const TImage* picture = list->Image(m_owner->ImageIndex))
                icon.addPixmap(QPixmap::fromImage(AsQImage(*picture).copy()), QIcon::Normal);
        if (const TImageList* list = m_owner->Row().DisabledImages())
            if (const TImage* picture = list->Image(m_owner->ImageIndex))
                icon.addPixmap(QPixmap::fromImage(AsQImage(*picture).copy()), QIcon::Disabled);
        return icon;
    }
    TToolButton* m_owner;
};

class TSpeedWidget final : public QToolButton {
public:
    explicit TSpeedWidget(TSpeedButton* owner) : m_owner(owner) {
        setAutoRaise(true);
        setFocusPolicy(Qt::NoFocus);
        connect(this, &QToolButton::clicked, [this] { m_owner->Click(); });
    }
    // The widget's own copy of the picture, set by SetGlyph; while it is null the caption is drawn
    // instead.
    QImage Glyph;

protected:
    void paintEvent(QPaintEvent*) override {
        QStylePainter painter(this);
        QStyleOptionToolButton option;
        initStyleOption(&option);
        if (m_owner->Down())
            option.state |= QStyle::State_On | QStyle::State_Sunken | QStyle::State_Raised;
        if (!Glyph.isNull()) {
            option.icon = QIcon(QPixmap::fromImage(Glyph));
            option.iconSize = Glyph.size();
            option.toolButtonStyle = Qt::ToolButtonIconOnly;
        } else {
            option.toolButtonStyle = Qt::ToolButtonTextOnly;
        }
        painter.drawComplexControl(QStyle::CC_ToolButton, option);
    }

private:
    TSpeedButton* m_owner;
};

class TPanelWidget final : public QFrame {
public:
    explicit TPanelWidget(TDropDownPanel* owner)
        : QFrame(nullptr, Qt::Popup | Qt::FramelessWindowHint), m_owner(owner) {
        setFrameStyle(QFrame::Panel | QFrame::Raised);
        setLineWidth(1);
        setAutoFillBackground(true);
    }

protected:
    // Esc and Qt's own closing of a popup on an outside click both arrive here, where CanHide may
    // refuse. TDropDownPanel::Hide hides the widget directly and does not ask.
    void closeEvent(QCloseEvent* event) override {
        if (m_owner->CanHide && !m_owner->CanHide()) {
            event->ignore();
            return;
        }
        QFrame::closeEvent(event);
    }
    // Reached however the panel disappears, by close or by Hide, so OnHide needs no call
    // elsewhere.
    void hideEvent(QHideEvent* event) override {
        QFrame::hideEvent(event);
        if (m_owner->OnHide)
            m_owner->OnHide(m_owner);
    }
    void keyPressEvent(QKeyEvent* event) override {
        // Esc is taken before the usual key routing, so no other handler can claim it while the
        // panel has the key.
        if (event->key() == Qt::Key_Escape) {
            close();
            return;
        }
        if (!m_owner->HandleToolkitKeyEvent(event))
            QFrame::keyPressEvent(event);
    }

private:
    TDropDownPanel* m_owner;
};

} // namespace

// Sets the palette's Base and Text roles, the ones entry fields and lists draw with. Both are set
// on each call, so passing kInvalidColor for one resets it rather than leaving it alone.
void SetControlColors(TControl& control, TColorRef face, TColorRef text) {
    auto* w = static_cast<QWidget*>(control.Widget());
    if (!w)
        return;
    QPalette palette = w->palette();
    const QPalette standard = QApplication::palette(w);
    palette.setColor(QPalette::Base, face == kInvalidColor ? standard.color(QPalette::Base) : FromColorRef(face));
    palette.setColor(QPalette::Text, text == kInvalidColor ? standard.color(QPalette::Text) : FromColorRef(text));
    w->setPalette(palette);
}

void SetControlHint(TControl& control, const std::string& hint) {
    if (auto* w = static_cast<QWidget*>(control.Widget()))
        w->setToolTip(QString::fromStdString(hint));
}

std::string ControlHint(const TControl& control) {
    const auto* w = static_cast<QWidget*>(control.Widget());
    return w ? w->toolTip().toStdString() : std::string();
}

// Does nothing when the control's widget is not a QComboBox.
void SetComboListRows(TComboBox& combo, int rows) {
    if (auto* c = qobject_cast<QComboBox*>(static_cast<QWidget*>(combo.Widget())))
        c->setMaxVisibleItems(rows);
}

// Multiplies before dividing to keep precision, then drops the fraction: 23 at 144 dots per inch
// gives 3312 / 96 = 34.
int32_t ScaleByDpi(int32_t value) { return value * ScreenPixelsPerInch() / 96; }

// --- TToolBar ---------------------------------------------------------------

TToolBar::TToolBar(TComponent* owner) : TWinControl(owner, new TRowWidget(this)) {}

void TToolBar::SetParentWidget(void* widget) {
    auto* w = static_cast<QWidget*>(Widget());
    w->setParent(static_cast<QWidget*>(widget));
    // Qt hides a widget when its parent changes, so a visible row has to be shown again.
    if (widget && Visible())
        w->show();
}

// Only the pointers are kept. The buttons look their pictures up through the row while painting,
// hence the repaint.
void TToolBar::SetImages(const TImageList* normal, const TImageList* disabled) {
    m_images = normal;
    m_disabled = disabled;
    Repaint();
}

void TToolBar::SetColor(TColorRef color) {
    auto* w = static_cast<QWidget*>(Widget());
    QPalette palette = w->palette();
    palette.setColor(QPalette::Window, FromColorRef(color));
    w->setPalette(palette);
}

void TToolBar::Repaint() {
    auto* w = static_cast<QWidget*>(Widget());
    w->update();
    // findChildren goes through all depths, so controls nested inside others are refreshed too.
    for (QWidget* child : w->findChildren<QWidget*>())
        child->update();
}

TImage TToolBar::Grab() { return FromQImage(static_cast<QWidget*>(Widget())->grab().toImage()); }

// --- TToolButton --------------------------------------------------------------

TToolButton::TToolButton(TComponent* owner, TToolBar& row, TToolButtonStyle style)
    : TControl(owner, new TButtonWidget(this)), m_row(row), m_style(style) {
    SetParent(&row);
}

void TToolButton::SetArrow(bool arrow) {
    m_arrow = arrow;
    static_cast<QWidget*>(Widget())->update();
}

void TToolButton::SetDown(bool down) {
    if (down == m_down)
        return;
    m_down = down;
    static_cast<QWidget*>(Widget())->update();
}

void TToolButton::SetMixed(bool mixed) {
    if (mixed == m_mixed)
        return;
    m_mixed = mixed;
    static_cast<QWidget*>(Widget())->update();
}

void TToolButton::SetHint(const std::string& hint) {
    static_cast<QWidget*>(Widget())->setToolTip(QString::fromStdString(hint));
}
std::string TToolButton::Hint() const { return static_cast<QWidget*>(Widget())->toolTip().toStdString(); }

// Qt's momentary press, unrelated to Down(). It turns false when the mouse is dragged off the
// button, and a press on the arrow never sets it.
bool TToolButton::Pressed() const {
    const auto* w = static_cast<const QToolButton*>(Widget());
    return w->isDown() && w->underMouse();
}

// Shared by the mouse and by code that opens the menu itself; a disabled button ignores both.
void TToolButton::ClickArrow() {
    if (OnDropDown && Enabled())
        OnDropDown(this);
}

TScreenRect TToolButton::ScreenRect() const { return ScreenRectOf(static_cast<QWidget*>(Widget())); }
TImage TToolButton::Grab() { return FromQImage(static_cast<QWidget*>(Widget())->grab().toImage()); }

// --- TSpeedButton ---------------------------------------------------------------

TSpeedButton::TSpeedButton(TComponent* owner) : TControl(owner, new TSpeedWidget(this)) {}

void TSpeedButton::SetGlyph(const TImage& glyph) {
    auto* w = static_cast<TSpeedWidget*>(Widget());
    // The copy is needed because the wrapped pixels belong to the caller's image or to a temporary
    // that ends with this statement.
    w->Glyph = glyph.IsNull() ? QImage() : AsQImage(glyph.Format() == TImageFormat::Argb32 ? glyph : glyph.ToArgb32()).copy();
    w->update();
}

void TSpeedButton::SetDown(bool down) {
    if (down == m_down)
        return;
    m_down = down;
    static_cast<QWidget*>(Widget())->update();
}

void TSpeedButton::SetHint(const std::string& hint) {
    static_cast<QWidget*>(Widget())->setToolTip(QString::fromStdString(hint));
}
std::string TSpeedButton::Hint() const { return static_cast<QWidget*>(Widget())->toolTip().toStdString(); }
TScreenRect TSpeedButton::ScreenRect() const { return ScreenRectOf(static_cast<QWidget*>(Widget())); }

// --- TDropDownPanel ----------------------------------------------------------------

TDropDownPanel::TDropDownPanel(TComponent* owner) : TWinControl(owner, new TPanelWidget(this)) {}

void TDropDownPanel::PopupAt(int32_t x, int32_t y) {
    auto* w = static_cast<QWidget*>(Widget());
    w->move(x, y);
    SetVisible(true);
    // Shown explicitly as well, since a close by Esc or an outside click does not go through
    // SetVisible here.
    w->show();
    w->raise();
    w->activateWindow();
}

void TDropDownPanel::Hide() {
    auto* w = static_cast<QWidget*>(Widget());
    // OnHide runs inside hide(), thus before SetVisible(false) below.
    if (w->isVisible())
        w->hide();
    SetVisible(false);
}

TImage TDropDownPanel::Grab() { return FromQImage(static_cast<QWidget*>(Widget())->grab().toImage()); }

// Asks the widget, which also knows of closings that did not come through Hide.
bool TDropDownPanel::IsShown() const { return static_cast<QWidget*>(Widget())->isVisible(); }

void TDropDownPanel::SetClientSize(int32_t width, int32_t height) {
    static_cast<QWidget*>(Widget())->resize(std::max(1, width), std::max(1, height));
}

} // namespace platform
