/*
 * Turns lists of menu entries into Qt menus whose items a painter can measure and draw. Build
 * keeps the entries and brings the Qt actions in line with them; each action carries its entry's
 * number, which clicks, painting and searches go by. A proxy style asks the painter for sizes and
 * pictures, using a surface over a memory image that is then copied to the screen. Pop-ups with
 * column breaks and no submenus use a separate frame instead, made anew from the kept entries at
 * each Popup. The painter is borrowed and must stay alive while a menu can still use it.
 */
#include "platform/Menus.h"

#include "platform/FormFont.h"

#include <algorithm>

#include <QAction>
#include <cstring>
#include <algorithm>
#include <QMouseEvent>
#include <QKeyEvent>
#include <QFrame>
#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProxyStyle>
#include <QScreen>
#include <QGuiApplication>
#include <QStyleOption>

namespace platform {
namespace {

TColorRef ToColorRef(const QColor& c) { return Rgb(uint8_t(c.red()), uint8_t(c.green()), uint8_t(c.blue())); }
// Red sits in the lowest byte: 0xFF8040 gives red 0x40, green 0x80 and blue 0xFF. Higher bits are
// ignored.
QColor ToQColor(TColorRef c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

QFont MenuFont(bool bold) {
    // The list of families must not be empty, as its first name is taken without a check.
    QFont font(QString::fromStdString(FormFontFamilies().front()));
    font.setPixelSize(FormFontPixelSize());
    font.setBold(bold);
    return font;
}

// The text without its access-key marks, and the index of the marked
// character (-1: none). "&&" is one literal "&".
QString StripPrefix(std::u16string_view text, int& accel) {
    QString out;
    accel = -1;
    for (size_t i = 0; i < text.size(); ++i) {
        // A lone "&" at the very end has nothing to mark and is kept as text.
        if (text[i] == u'&' && i + 1 < text.size()) {
            ++i;
            // Only the first mark counts, and its index refers to the stripped text. "&Save &&
            // E&xit" becomes "Save & Exit" with index 0; the mark before the x is dropped.
            if (text[i] != u'&' && accel < 0)
                accel = int(out.size());
        }
        out += QChar(text[i]);
    }
    return out;
}

// Measures and draws text and menu parts with Qt. Without an image it serves for measuring only:
// the drawing methods built on Paint then do nothing.
class TQtMenuSurface final : public TMenuSurface {
public:
    // The image is borrowed, so it must outlive the surface. The device context and Qt's painters
    // work on the same pixels.
    explicit TQtMenuSurface(TImage* image) : m_image(image), m_dc(CreateMemoryDC(image)) {}

    TDeviceContext& DC() override { return *m_dc; }

    int32_t TextWidth(std::u16string_view text, bool bold) override {
        int accel;
        // The marks are stripped first, since they take up no room when drawn.
        return QFontMetrics(MenuFont(bold)).horizontalAdvance(StripPrefix(text, accel));
    }
    int32_t TextHeight(std::u16string_view, bool bold) override { return QFontMetrics(MenuFont(bold)).height(); }

    void DrawText(const TRect& rect, std::u16string_view text, TColorRef color, bool bold, bool rightAligned,
                  bool hidePrefix) override {
        Paint([&](QPainter& p) {
            int accel;
            const QString plain = StripPrefix(text, accel);
            const QFont font = MenuFont(bold);
            p.setFont(font);
            p.setPen(ToQColor(color));
            const QRect r(rect.Left, rect.Top, rect.Width(), rect.Height());
            const QFontMetrics metrics(font);
            // QRect's right() is the last pixel, so one is added to get the edge: in a rectangle
            // from 0 to 100, a text 30 wide starts at 70.
            const int x = rightAligned ? r.right() + 1 - metrics.horizontalAdvance(plain) : r.left();
            const int baseline = r.top() + metrics.ascent();
            // Clipping is to the whole image, not the rectangle, so a text too wide for its
            // rectangle runs on past it.
            p.setClipRect(QRect(0, 0, m_image->Width(), m_image->Height()));
            p.drawText(x, baseline, plain);
            if (accel >= 0 && !hidePrefix) {
                // The underline starts after the text before the marked character: for "Exit" with
                // index 1, after the width of "E". It ends at uw - 1 because the end point is
                // drawn too.
                const int ux = x + metrics.horizontalAdvance(plain.left(accel));
                const int uw = metrics.horizontalAdvance(plain.mid(accel, 1));
                p.drawLine(ux, baseline + 1, ux + uw - 1, baseline + 1);
            }
        });
    }

    void DrawEdge(const TRect& rect, TMenuEdge edge) override {
        const TMenuColors colors = MenuColors();
        const QColor light = ToQColor(colors.BtnHighlight), dark = ToQColor(colors.BtnShadow);
        Paint([&](QPainter& p) {
            // Right and bottom are exclusive in TRect, so the last pixel inside is one less.
            const int l = rect.Left, t = rect.Top, r = rect.Right - 1, b = rect.Bottom - 1;
            // An etched line is two pixels high, dark with light beneath; the rectangle's own
            // height is not used.
            if (edge == TMenuEdge::EtchedTop) {
                p.setPen(dark);
                p.drawLine(l, t, r, t);
                p.setPen(light);
                p.drawLine(l, t + 1, r, t + 1);
                return;
            }
            // Raised has light on the top and left and dark on the bottom and right; any other
            // edge swaps them and looks sunken.
            const bool raised = edge == TMenuEdge::RaisedInner;
            p.setPen(raised ? light : dark);
            p.drawLine(l, t, r, t);
            p.drawLine(l, t, l, b);
            p.setPen(raised ? dark : light);
            p.drawLine(l, b, r, b);
            p.drawLine(r, t, r, b);
        });
    }

    void DrawPicture(int32_t x, int32_t y, const TImage& picture) override {
        if (picture.IsNull())
            return;
        // Qt is told to read premultiplied 32-bit pixels, so other formats are converted. The
        // result is held in a local because the QImage below borrows its pixels.
        const TImage argb = picture.Format() == TImageFormat::Argb32 ? picture : picture.ToArgb32();
        Paint([&](QPainter& p) {
            p.drawImage(x, y, QImage(argb.Bits(), argb.Width(), argb.Height(), argb.BytesPerLine(),
                                     QImage::Format_ARGB32_Premultiplied));
        });
    }

    // A check mark drawn as two strokes, in a cell of the size the symbol
    // font's check character has at 12 points.
    void DrawCheckGlyph(int32_t x, int32_t y, TColorRef color) override {
        Paint([&](QPainter& p) {
            QPen pen(ToQColor(color));
            pen.setWidth(2);
            p.setPen(pen);
            // The strokes run from (2, 6) through (5, 9) to (11, 3), which fits the cell of 13 by
            // 12 given below; change the glyph and the cell size together.
            p.drawLine(x + 2, y + 6, x + 5, y + 9);
            p.drawLine(x + 5, y + 9, x + 11, y + 3);
        });
    }
    int32_t CheckGlyphWidth() override { return 13; }
    int32_t CheckGlyphHeight() override { return 12; }

private:
    // Runs the drawing code with a fresh painter on the image, so no pen, font or clip carries
    // over from one call to the next. The painter ends before the method returns, leaving the
    // image free for the device context.
    template <typename F> void Paint(F&& draw) {
        if (!m_image || m_image->IsNull())
            return;
        QImage target(m_image->Bits(), m_image->Width(), m_image->Height(), m_image->BytesPerLine(),
                      QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&target);
        draw(painter);
    }

    TImage* m_image;
    std::unique_ptr<TMemoryDC> m_dc;
};

// Searches depth first: an action, then its submenu, then the next action, and the first match
// wins. Separators and submenu titles match by their number as well. The owner, if asked for, is
// the menu or bar that directly holds the action, and it is written only on success.
QAction* FindAction(const QList<QAction*>& actions, int32_t id, QWidget** owner, QWidget* parent) {
    for (QAction* action : actions) {
        if (action->data().toInt() == id) {
            if (owner)
                *owner = parent;
            return action;
        }
        if (QMenu* sub = action->menu())
            if (QAction* found = FindAction(sub->actions(), id, owner, sub))
                return found;
    }
    return nullptr;
}

// Has the painter size and draw every item of the menus it is set on.
class TOwnerDrawStyle final : public QProxyStyle {
public:
    // While this is null, every item is sized and drawn by Qt's own style.
    TMenuPainter* Painter = nullptr;

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        // Only items of menus and menu bars go to the painter; everything else keeps Qt's size.
        if (!Painter || !item || (type != CT_MenuItem && type != CT_MenuBarItem) || !widget)
            return QProxyStyle::sizeFromContents(type, option, size, widget);
        // The option names no action: the item is the first one of that text.
        const bool separator = item->menuItemType == QStyleOptionMenuItem::Separator;
        for (QAction* action : widget->actions()) {
            if (action->isSeparator() != separator || (!separator && action->text() != item->text))
                continue;
            int32_t width = 0, height = 0;
            // Qt asks for sizes before there is anything to draw on, so the painter gets a surface
            // without an image.
            std::unique_ptr<TMenuSurface> surface = CreateMeasuringSurface();
            Painter->Measure(action->data().toInt(), *surface, type == CT_MenuBarItem, width, height);
            // Negative sizes from the painter become 0.
            return QSize(std::max(width, 0), std::max(height, 0));
        }
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    }

    // A menu taller than the screen scrolls instead of wrapping into columns.
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override {
        if (hint == SH_Menu_Scrollable)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, data);
    }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (!Painter || !item || (element != CE_MenuItem && element != CE_MenuBarItem) || !widget) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        QAction* action = nullptr;
        // The option does not name the action here either, but the item is already laid out, so
        // the action is found by the centre of its rectangle.
        if (auto* menu = qobject_cast<const QMenu*>(widget))
            action = menu->actionAt(option->rect.center());
        else if (auto* bar = qobject_cast<const QMenuBar*>(widget))
            action = bar->actionAt(option->rect.center());
        // Space that belongs to no action, or an empty rectangle, is left to Qt. The image created
        // below therefore has at least one pixel each way.
        if (!action || option->rect.isEmpty()) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        // Qt's state flags are translated into the bits the painter understands. They can combine,
        // so a checked item under the mouse has two set.
        uint32_t state = 0;
        if (option->state & State_Selected)
            state |= kOdsSelected;
        if (!(option->state & State_Enabled))
            state |= kOdsDisabled;
        if (item->checked)
            state |= kOdsChecked;
        TImage image(option->rect.width(), option->rect.height(), TImageFormat::Argb32);
        TQtMenuSurface surface(&image);
        // The painter draws at the image's origin; the item's real position comes in only when the
        // image is copied to the screen.
        Painter->Paint(action->data().toInt(), surface, TRect{0, 0, image.Width(), image.Height()}, state,
                       element == CE_MenuBarItem);
        painter->drawImage(option->rect.topLeft(), QImage(image.Bits(), image.Width(), image.Height(),
                                                          image.BytesPerLine(), QImage::Format_ARGB32_Premultiplied));
        // The arrow is drawn after the image, which would otherwise cover it.
        if (element == CE_MenuItem && item->menuItemType == QStyleOptionMenuItem::SubMenu)
            DrawSubmenuArrow(*option, painter, widget);
    }

private:
    // The painter leaves the room for it free at the item's right end.
    void DrawSubmenuArrow(const QStyleOption& option, QPainter* painter, const QWidget* widget) const {
        QStyleOption arrow(option);
        // An item 22 high with 16 pixels of room gives a side of 12. In an item 200 wide starting
        // at x 0, right() is 199, so the arrow starts at x 183, and (22 - 12) / 2 puts it 5 below
        // the top.
        const int side = std::min(option.rect.height(), SubmenuArrowRoom()) - 4;
        arrow.rect = QRect(option.rect.right() - side - 4, option.rect.top() + (option.rect.height() - side) / 2,
                           side, side);
        const TMenuColors colors = MenuColors();
        // Disabled is tested first, so a disabled item under the mouse still gets the grey arrow.
        const QColor ink = ToQColor(!(option.state & State_Enabled) ? colors.BtnShadow
                                    : (option.state & State_Selected) ? colors.HighlightText
                                                                      : colors.MenuText);
        // Styles differ in which role they use for the arrow, so the three likely ones get the
        // same colour.
        arrow.palette.setColor(QPalette::ButtonText, ink);
        arrow.palette.setColor(QPalette::WindowText, ink);
        arrow.palette.setColor(QPalette::Text, ink);
        QProxyStyle::drawPrimitive(PE_IndicatorArrowRight, &arrow, painter, widget);
    }
};

// Writes one line per action, indented by two spaces per level. The marks are [-] for disabled,
// [x] for checked, [d] for the bold default item and [|] for a column break; a separator is just
// "-" with no marks.
void DumpActions(const QList<QAction*>& actions, int depth, std::string& out) {
    for (QAction* action : actions) {
        out.append(size_t(depth) * 2, ' ');
        if (action->isSeparator()) {
            out += "-\n";
            continue;
        }
        std::string text = action->text().toStdString();
        // A tab before a shortcut text is written as the two characters \t. The search goes on
        // after both of them, hence at + 2.
        for (size_t at = text.find('\t'); at != std::string::npos; at = text.find('\t', at + 2))
            text.replace(at, 1, "\\t");
        out += text;
        if (!action->isEnabled())
            out += " [-]";
        if (action->isChecked())
            out += " [x]";
        if (action->font().bold())
            out += " [d]";
        if (action->property("columnBreak").toBool())
            out += " [|]";
        out += "\n";
        if (QMenu* sub = action->menu())
            DumpActions(sub->actions(), depth + 1, out);
    }
}

} // namespace

// Reads the palette afresh on each call, so a new desktop theme is used from the next painting on.
// Some roles share a source: the menu and the menu bar both take the window colour.
TMenuColors MenuColors() {
    const QPalette palette = QApplication::palette();
    TMenuColors c;
    c.Menu = c.MenuBar = ToColorRef(palette.color(QPalette::Window));
    c.MenuHighlight = c.Highlight = ToColorRef(palette.color(QPalette::Highlight));
    c.HighlightText = ToColorRef(palette.color(QPalette::HighlightedText));
    c.MenuText = ToColorRef(palette.color(QPalette::WindowText));
    c.BtnFace = ToColorRef(palette.color(QPalette::Button));
    c.BtnText = ToColorRef(palette.color(QPalette::ButtonText));
    c.BtnHighlight = ToColorRef(palette.color(QPalette::Light));
    c.BtnShadow = ToColorRef(palette.color(QPalette::Dark));
    c.Window = ToColorRef(palette.color(QPalette::Base));
    c.WindowText = ToColorRef(palette.color(QPalette::Text));
    return c;
}

int32_t MenuItemHeight() { return QFontMetrics(MenuFont(false)).height() + 6; }

// Room at the right end that a painter must leave free; DrawSubmenuArrow fits its arrow into it.
int32_t SubmenuArrowRoom() { return 16; }

// A surface without an image answers questions about size, and its Qt drawing is skipped.
std::unique_ptr<TMenuSurface> CreateMeasuringSurface() { return std::make_unique<TQtMenuSurface>(nullptr); }
std::unique_ptr<TMenuSurface> CreateImageMenuSurface(TImage* image) { return std::make_unique<TQtMenuSurface>(image); }

namespace {

// A pop-up menu that breaks into columns where its items say: the toolkit's
// menu cannot. Items are drawn by the menu's painter, or as plain text.
class TColumnPopup final : public QFrame {
public:
    // The entry is a copy, so a Build while the pop-up is open leaves what it shows unchanged.
    struct TCell {
        TNativeMenuEntry Entry;
        QRect Rect;
    };
    TColumnPopup(const std::vector<TNativeMenuEntry>& entries, TMenuPainter* painter,
                 std::function<void(int32_t)> onClick)
        : QFrame(nullptr, Qt::Popup | Qt::FramelessWindowHint), m_painter(painter), m_onClick(std::move(onClick)) {
        // Closing also deletes the frame, which is why TNativeMenu keeps it in a QPointer that
        // then turns null.
        setAttribute(Qt::WA_DeleteOnClose);
        setFrameStyle(QFrame::Box | QFrame::Plain);
        // Without tracking, Qt reports mouse moves only while a button is held, and hovering would
        // select nothing.
        setMouseTracking(true);
        std::unique_ptr<TMenuSurface> measuring = CreateMeasuringSurface();
        const QFontMetrics metrics(font());
        // Cells start at 2 to stay clear of the border; the same 2 pixels are added at the right
        // and bottom in the resize below.
        int x = 2, y = 2, columnWidth = 0, height = 0;
        std::vector<size_t> column;
        // A column's width is known only at its end, so its cells are widened then. Items 80 and
        // 120 wide both become 120, and the next column starts at 2 + 120 = 122.
        auto closeColumn = [&] {
            for (size_t i : column)
                m_cells[i].Rect.setWidth(columnWidth);
            x += columnWidth;
            column.clear();
            columnWidth = 0;
        };
        for (const TNativeMenuEntry& e : entries) {
            // A break on the very first entry opens no empty column.
            if (e.BreakColumn && !column.empty()) {
                closeColumn();
                y = 2;
            }
            int32_t w = 0, h = 0;
            if (e.Separator) {
                // A separator asks for no width of its own and is stretched to the column by
                // closeColumn.
                h = 8;
            } else if (m_painter) {
                m_painter->Measure(e.Id, *measuring, false, w, h);
            } else {
                int accel;
                // The extra 40 pixels hold the check mark to the left of the text and a margin to
                // its right; paintEvent indents the text by 20 to match.
                w = metrics.horizontalAdvance(StripPrefix(e.Text, accel)) + 40;
                h = std::max(metrics.height() + 6, 20);
            }
            m_cells.push_back({e, QRect(x, y, w, h)});
            column.push_back(m_cells.size() - 1);
            columnWidth = std::max(columnWidth, int(w));
            y += h;
            // The tallest column decides the frame's height.
            height = std::max(height, y);
        }
        // No break follows the last column, so it is closed here; otherwise its cells would keep
        // their own widths and the frame would be too narrow.
        closeColumn();
        resize(x + 2, height + 2);
    }
    // Index of the cell under the mouse or chosen by the arrow keys, -1 for none. It may point at
    // a disabled item or a separator, so its users test for that.
    int Hovered = -1;

protected:
    void paintEvent(QPaintEvent* event) override {
        QFrame::paintEvent(event);
        QPainter p(this);
        const TMenuColors colors = MenuColors();
        for (size_t i = 0; i < m_cells.size(); ++i) {
            const TCell& c = m_cells[i];
            const bool selected = int(i) == Hovered && c.Entry.Enabled && !c.Entry.Separator;
            // The painter draws real items only; separators are drawn below even when there is a
            // painter.
            if (m_painter && !c.Entry.Separator) {
                // At least one pixel each way, even if the painter measured the item as empty.
                TImage image(std::max(1, c.Rect.width()), std::max(1, c.Rect.height()), TImageFormat::Argb32);
                TQtMenuSurface surface(&image);
                uint32_t state = (selected ? kOdsSelected : 0) | (c.Entry.Enabled ? 0 : kOdsDisabled) |
                                 (c.Entry.Checked ? kOdsChecked : 0);
                m_painter->Paint(c.Entry.Id, surface, TRect{0, 0, image.Width(), image.Height()}, state, false);
                p.drawImage(c.Rect.topLeft(), QImage(image.Bits(), image.Width(), image.Height(),
                                                     image.BytesPerLine(), QImage::Format_ARGB32_Premultiplied));
                continue;
            }
            p.fillRect(c.Rect, ToQColor(selected ? colors.Highlight : colors.Menu));
            if (c.Entry.Separator) {
                p.setPen(ToQColor(colors.BtnShadow));
                p.drawLine(c.Rect.left() + 2, c.Rect.center().y(), c.Rect.right() - 2, c.Rect.center().y());
                continue;
            }
            QFont f = font();
            f.setBold(c.Entry.Default);
            p.setFont(f);
            p.setPen(ToQColor(!c.Entry.Enabled ? colors.BtnShadow : selected ? colors.HighlightText : colors.MenuText));
            int accel;
            // The text starts 20 pixels in, behind the column from 4 to 20 in which the check mark
            // is drawn.
            p.drawText(c.Rect.adjusted(20, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft, StripPrefix(c.Entry.Text, accel));
            if (c.Entry.Checked)
                p.drawText(QRect(c.Rect.left() + 4, c.Rect.top(), 16, c.Rect.height()), Qt::AlignVCenter, QString(QChar(0x2713)));
        }
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        const int at = CellAt(event->position().toPoint());
        // Nothing is repainted while the mouse stays within one cell.
        if (at != Hovered) {
            Hovered = at;
            update();
        }
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        const int at = CellAt(event->position().toPoint());
        // Releasing the button on the border or in the gap under a short column leaves the pop-up
        // open.
        if (at < 0)
            return;
        Choose(at);
    }
    void keyPressEvent(QKeyEvent* event) override {
        switch (event->key()) {
        case Qt::Key_Escape: close(); return;
        case Qt::Key_Down: Step(1); return;
        case Qt::Key_Up: Step(-1); return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Enter does nothing until an item has been reached by mouse or arrow key.
            if (Hovered >= 0)
                Choose(Hovered);
            return;
        default: QFrame::keyPressEvent(event);
        }
    }

private:
    int CellAt(QPoint point) const {
        for (size_t i = 0; i < m_cells.size(); ++i)
            if (m_cells[i].Rect.contains(point))
                return int(i);
        return -1;
    }
    void Step(int delta) {
        // Skips separators and disabled items, with at most one full round, so a menu without any
        // usable item cannot loop forever. An empty menu never enters the loop, which also avoids
        // dividing by zero.
        for (size_t tries = 0, n = m_cells.size(); tries < n; ++tries) {
            // Adding the count keeps the number from going negative before the remainder: with 5
            // items, Up from 0 gives (0 - 1 + 5) % 5 = 4 and Down from 4 gives 0.
            Hovered = int((Hovered + delta + int(n)) % int(n));
            if (!m_cells[size_t(Hovered)].Entry.Separator && m_cells[size_t(Hovered)].Entry.Enabled)
                break;
        }
        update();
    }
    void Choose(int index) {
        const TNativeMenuEntry& e = m_cells[size_t(index)].Entry;
        // Clicking a separator or a disabled item neither closes the menu nor calls anything.
        if (e.Separator || !e.Enabled)
            return;
        // The number and the callback are copied before closing, because the frame goes away with
        // it: a handler that pops the menu up again deletes it at once. No member may be used
        // after close().
        const int32_t id = e.Id;
        std::function<void(int32_t)> onClick = m_onClick;
        close();
        if (onClick)
            onClick(id);
    }

    TMenuPainter* m_painter;
    std::function<void(int32_t)> m_onClick;
    std::vector<TCell> m_cells;
};

} // namespace

// Holds the Qt widget and what belongs to it. The Qt parent may delete the widget first, so users
// of Widget must be ready for null.
struct TNativeMenu::TImpl {
    TMenuKind Kind;
    QPointer<QWidget> Widget; // QMenuBar or QMenu
    // Owned here: a Qt widget does not take over the style set on it.
    TOwnerDrawStyle* Style = nullptr;
    std::function<void(int32_t)> OnClick;
    // The items of the last build, for a pop-up that breaks into columns.
    std::vector<TNativeMenuEntry> Entries;
    QPointer<QWidget> Columns;
    TPoint Position;

    // The widgets go before the style, since they use it until they are gone. A widget its parent
    // has already deleted reads as null here, and deleting null does nothing.
    ~TImpl() {
        delete Columns.data();
        delete Widget.data();
        delete Style;
    }

    // Creates one action per entry and calls itself for submenus. The target widget is the parent
    // of what it creates, so everything goes away with it.
    void AddEntries(QWidget* target, const std::vector<TNativeMenuEntry>& entries) {
        for (const TNativeMenuEntry& entry : entries) {
            QAction* action = nullptr;
            if (entry.Separator) {
                action = new QAction(target);
                action->setSeparator(true);
            } else if (entry.HasSubmenu) {
                auto* sub = new QMenu(QString::fromStdU16String(entry.Text), target);
                // A style set on a widget does not reach its children, so every submenu has to be
                // given it.
                sub->setStyle(Style);
                AddEntries(sub, entry.Children);
                // The submenu's own action stands for it in the parent menu. It belongs to the
                // submenu, which matters when Clear deletes things.
                action = sub->menuAction();
            } else {
                action = new QAction(QString::fromStdU16String(entry.Text), target);
                // The number is read when clicked: an update in place may renumber.
                QObject::connect(action, &QAction::triggered, target, [this, action] {
                    if (OnClick)
                        OnClick(action->data().toInt());
                });
            }
            // The state is set before the action joins the menu, so the number is there when the
            // style first asks for its size.
            SetState(action, entry);
            target->addAction(action);
        }
    }

    static void SetState(QAction* action, const TNativeMenuEntry& entry) {
        action->setData(entry.Id);
        // Only Dump reads this property. The columns themselves are laid out from the kept
        // entries.
        action->setProperty("columnBreak", entry.BreakColumn);
        action->setEnabled(entry.Enabled);
        // Qt ignores setChecked on an action that is not checkable, so this comes first. Qt flips
        // a checkable item when it is clicked; the next Build sets it back to what the entry says.
        action->setCheckable(entry.Checked);
        action->setChecked(entry.Checked);
        QFont font = action->font();
        // Bold marks the default item. The font is set only when it differs, which spares Qt an
        // update of the open menu.
        if (font.bold() != entry.Default) {
            font.setBold(entry.Default);
            action->setFont(font);
        }
    }

    static void Clear(QWidget* target) {
        // actions() returns a copy of the list, so removing actions inside the loop does not
        // disturb it.
        for (QAction* action : target->actions()) {
            target->removeAction(action);
            // Deleting the submenu deletes its action too; deleting that action as well would free
            // it twice.
            if (QMenu* sub = action->menu())
                delete sub;
            else
                delete action;
        }
    }

    // Makes the items those of the entries, level by level: a level whose
    // count, separators and submenus stay keeps its objects and only takes
    // the new texts and states, so that a pop-up the user has open stays
    // open while the interface refreshes (and fills it).
    void Sync(QWidget* target, const std::vector<TNativeMenuEntry>& entries) {
        const QList<QAction*> actions = target->actions();
        // Only this level's count and kinds are compared. If the third of four entries turns from
        // an item into a separator, the whole level is rebuilt; if only texts change, its objects
        // stay.
        bool same = actions.size() == qsizetype(entries.size());
        for (size_t i = 0; same && i < entries.size(); ++i) {
            const QAction* action = actions[qsizetype(i)];
            same = action->isSeparator() == entries[i].Separator &&
                   (action->menu() != nullptr) == entries[i].HasSubmenu;
        }
        if (!same) {
            // This deletes the level's submenus too, so one the user has open closes.
            Clear(target);
            AddEntries(target, entries);
            return;
        }
        for (size_t i = 0; i < entries.size(); ++i) {
            QAction* action = actions[qsizetype(i)];
            const TNativeMenuEntry& entry = entries[i];
            if (entry.Separator) {
                // A separator is drawn by its number too: an old number
                // would draw whichever item has it now.
                SetState(action, entry);
                continue;
            }
            const QString text = QString::fromStdU16String(entry.Text);
            // A submenu's text lives in its title, and its children are compared on their own, so
            // a change deep down rebuilds only that level.
            if (QMenu* sub = action->menu()) {
                if (sub->title() != text)
                    sub->setTitle(text);
                Sync(sub, entry.Children);
            } else if (action->text() != text) {
                // Text is set only when it changed, to avoid laying out an open menu again for
                // nothing.
                action->setText(text);
            }
            SetState(action, entry);
        }
    }
};

TNativeMenu::TNativeMenu(TMenuKind kind, void* parent) : m_impl(std::make_unique<TImpl>()) {
    m_impl->Kind = kind;
    // The style must exist before the widget that is to use it.
    m_impl->Style = new TOwnerDrawStyle;
    auto* parentWidget = static_cast<QWidget*>(parent);
    if (kind == TMenuKind::Bar)
        m_impl->Widget = new QMenuBar(parentWidget);
    else
        m_impl->Widget = new QMenu(parentWidget);
    m_impl->Widget->setStyle(m_impl->Style);
}

TNativeMenu::~TNativeMenu() = default;

void TNativeMenu::Build(const std::vector<TNativeMenuEntry>& entries) {
    // Kept for Popup, which decides on columns from the entries and builds the column frame from
    // them. A column pop-up already open goes on showing its own copies.
    m_impl->Entries = entries;
    QWidget* widget = m_impl->Widget;
    if (!widget)
        return;
    m_impl->Sync(widget, entries);
}

// Borrowed; null returns to Qt's own drawing. A column pop-up already open keeps the painter it
// was created with.
void TNativeMenu::SetPainter(TMenuPainter* painter) { m_impl->Style->Painter = painter; }

// Can be replaced at any time, since both kinds of menu look it up at the moment of the click.
void TNativeMenu::SetOnClick(std::function<void(int32_t)> onClick) { m_impl->OnClick = std::move(onClick); }

void* TNativeMenu::NativeWidget() const { return m_impl->Widget.data(); }

// Chooses a pop-up's top left corner: first at the point, then flipped away from the screen's
// edges and off the excluded rectangle. Right and bottom edges are exclusive.
TPoint PlacePopupMenu(TPoint size, TPoint point, const TRect* exclusion, const TRect& screen) {
    TPoint at = point;
    // A menu 300 high at y 900 would end at 1200 on a screen 1080 high, so it opens upwards from
    // 600.
    if (at.Y + size.Y > screen.Bottom)
        at.Y = point.Y - size.Y;
    // Only the vertical extent is compared. With an excluded button from 100 to 120, a menu 300
    // high at y 110 moves to 120, below it; with a button from 1000 to 1030 there is no room below
    // on 1080, so it goes above, to 700.
    if (exclusion && at.Y < exclusion->Bottom && at.Y + size.Y > exclusion->Top)
        at.Y = exclusion->Bottom + size.Y <= screen.Bottom ? exclusion->Bottom : exclusion->Top - size.Y;
    if (at.X + size.X > screen.Right)
        at.X = point.X - size.X;
    // These come last so that the top left corner stays on the screen: a menu larger than the
    // screen starts at its edge, even if it then covers the excluded rectangle.
    at.X = std::max(at.X, screen.Left);
    at.Y = std::max(at.Y, screen.Top);
    return at;
}

void TNativeMenu::Popup(int32_t screenX, int32_t screenY) { Popup(screenX, screenY, nullptr); }

void TNativeMenu::Popup(int32_t screenX, int32_t screenY, const TRect* exclusion) {
    const std::vector<TNativeMenuEntry>& entries = m_impl->Entries;
    const bool columns = std::any_of(entries.begin(), entries.end(), [](const TNativeMenuEntry& e) { return e.BreakColumn; });
    const bool nested = std::any_of(entries.begin(), entries.end(), [](const TNativeMenuEntry& e) { return e.HasSubmenu; });
    // The column frame has no submenus, so a pop-up with any of them goes to Qt's menu, and its
    // column breaks have no effect there.
    if (columns && !nested && m_impl->Kind == TMenuKind::Popup) {
        // Removes a frame still open from the last time; after a normal close the pointer is
        // already null and this does nothing.
        delete m_impl->Columns.data();
        // The callback is looked up when an item is chosen, not now. The frame cannot outlive this
        // menu, whose implementation deletes it.
        auto* popup = new TColumnPopup(entries, m_impl->Style->Painter, [this](int32_t id) {
            if (m_impl->OnClick)
                m_impl->OnClick(id);
        });
        m_impl->Columns = popup;
        popup->move(screenX, screenY);
        m_impl->Position = {screenX, screenY};
        popup->show();
        return;
    }
    // A menu bar fails this cast, so asking one to pop up does nothing.
    auto* menu = qobject_cast<QMenu*>(m_impl->Widget.data());
    if (!menu)
        return;
    const QPoint point(screenX, screenY);
    QScreen* screen = QGuiApplication::screenAt(point);
    // The point may lie on no screen at all; the primary one then sets the limits.
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    QPoint at = point;
    if (screen) {
        const QRect area = screen->availableGeometry();
        // The size depends on the style and the painter behind it, so both steps come before the
        // size is asked for.
        menu->ensurePolished();
        menu->adjustSize();
        const QSize size = menu->sizeHint();
        const TPoint placed = PlacePopupMenu({size.width(), size.height()}, {screenX, screenY}, exclusion,
                                             {area.left(), area.top(), area.right() + 1, area.bottom() + 1});
        at = QPoint(placed.X, placed.Y);
    }
    m_impl->Position = {at.x(), at.y()};
    // Placed already: the toolkit would move it again for its own reasons.
    menu->popup(at);
    menu->move(at);
}

TPoint TNativeMenu::PopupPosition() const { return m_impl->Position; }

bool TNativeMenu::IsPoppedUp() const {
    // The column frame deletes itself on closing, so a null pointer means it is not open.
    if (m_impl->Columns && m_impl->Columns->isVisible())
        return true;
    const auto* menu = qobject_cast<QMenu*>(m_impl->Widget.data());
    return menu && menu->isVisible();
}

TImage TNativeMenu::GrabPopup() const {
    // An existing column frame takes precedence; once it has closed, the Qt menu is pictured
    // instead.
    QWidget* shown = m_impl->Columns ? m_impl->Columns.data() : m_impl->Widget.data();
    if (!shown)
        return TImage();
    const QImage shot = shown->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    TImage image(shot.width(), shot.height(), TImageFormat::Argb32);
    // Copied row by row, because the row padding of the two images may differ.
    for (int y = 0; y < shot.height(); ++y)
        std::memcpy(image.Bits() + size_t(y) * size_t(image.BytesPerLine()), shot.constScanLine(y),
                    size_t(std::min(int(image.BytesPerLine()), int(shot.bytesPerLine()))));
    return image;
}

int32_t TNativeMenu::PopupColumnCount() const {
    // A menu shown by Qt counts as 0, as does a column frame that has closed.
    if (!m_impl->Columns || !m_impl->Columns->isVisible())
        return 0;
    int32_t count = 0;
    for (const TNativeMenuEntry& e : m_impl->Entries)
        count += e.BreakColumn;
    return count + 1;
}

std::string TNativeMenu::Dump() const {
    std::string out;
    if (m_impl->Widget)
        DumpActions(m_impl->Widget->actions(), 0, out);
    return out;
}

bool TNativeMenu::Trigger(int32_t id) {
    if (!m_impl->Widget)
        return false;
    QAction* action = FindAction(m_impl->Widget->actions(), id, nullptr, m_impl->Widget);
    // Submenu titles and disabled items are refused, so true means that an enabled action was
    // really triggered.
    if (!action || action->menu() || !action->isEnabled())
        return false;
    // Goes through the same signal as a user's click, so OnClick receives the number.
    action->trigger();
    return true;
}

TRect TNativeMenu::ItemRect(int32_t id) {
    QWidget* owner = nullptr;
    QAction* action = m_impl->Widget ? FindAction(m_impl->Widget->actions(), id, &owner, m_impl->Widget) : nullptr;
    if (!action)
        return {};
    // Qt knows an item's place only once its menu is laid out, which may never have happened if it
    // was not shown.
    owner->ensurePolished();
    owner->adjustSize();
    QRect r;
    if (auto* menu = qobject_cast<QMenu*>(owner))
        r = menu->actionGeometry(action);
    else if (auto* bar = qobject_cast<QMenuBar*>(owner))
        r = bar->actionGeometry(action);
    // The rectangle is in the pixels of the menu or bar that holds the item, not in screen pixels.
    return TRect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

TImage TNativeMenu::PaintItem(int32_t id, bool selected) {
    const TRect rect = ItemRect(id);
    // An unknown number gives an empty rectangle, and without a painter there is nothing to call;
    // both return a null image. A widget already deleted ends here too, so it can be used below.
    if (rect.IsEmpty() || !m_impl->Style->Painter)
        return TImage();
    TImage image(rect.Width(), rect.Height(), TImageFormat::Argb32);
    TQtMenuSurface surface(&image);
    QWidget* owner = nullptr;
    // Searched again for the owner only, since the painter must be told whether the item sits in a
    // bar or in a menu.
    FindAction(m_impl->Widget->actions(), id, &owner, m_impl->Widget);
    m_impl->Style->Painter->Paint(id, surface, TRect{0, 0, image.Width(), image.Height()},
                                  selected ? kOdsSelected : 0, qobject_cast<QMenuBar*>(owner) != nullptr);
    return image;
}

} // namespace platform
