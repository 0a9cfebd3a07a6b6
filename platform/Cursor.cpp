/*
 * Maps cursor ids to Qt cursors and applies them to the widgets behind controls. Ids below 8 take
 * a shape from a fixed table; from 8 on, a registered picture wins over the switch of approximate
 * shapes. Setting an id also stores it as a property on the widget, so it can be read back
 * unchanged, while the cursor on show is read from the native window and converted back through
 * the table. Registered pictures sit in one process-wide map and reach only cursors set
 * afterwards.
 */
#include "platform/Cursor.h"

#include "platform/Controls.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPixmap>
#include <QVariant>
#include <QWidget>
#include <QWindow>

#include <array>
#include <map>
#include <optional>

namespace platform {
namespace {

// The system part of the cursor table, by id.
constexpr std::array<Qt::CursorShape, 8> kSystemCursors = {
    Qt::ArrowCursor,     // crDefault
    Qt::ArrowCursor,     // crArrow
    Qt::SizeBDiagCursor, // crSizeNESW
    Qt::SizeVerCursor,   // crSizeNS
    Qt::SizeFDiagCursor, // crSizeNWSE
    Qt::SizeHorCursor,   // crSizeWE
    Qt::WaitCursor,      // crWait
    Qt::ForbiddenCursor, // crNo
};

// The control's id rides on its widget.
constexpr char kCursorProperty[] = "quillaneCursor";

QWidget* WidgetOf(const TControl& control) { return static_cast<QWidget*>(control.Widget()); }

// The program's own cursors (8 and up) as the nearest shape the desktop has.
Qt::CursorShape ProgramShapeOf(TCursorId cursor) {
    switch (cursor) {
    case 8: case 44: return Qt::DragMoveCursor;
    case 12: return Qt::DragCopyCursor;
    case 9: case 10: case 13: case 14: case 21: case 22: case 25: case 26: return Qt::IBeamCursor;
    case 17: return Qt::OpenHandCursor;
    case 18: return Qt::ClosedHandCursor;
    case 20: case 47: return Qt::PointingHandCursor;
    case 19: case 33: return Qt::CrossCursor;
    case 45: return Qt::SizeHorCursor;
    case 48: case 49: return Qt::SplitVCursor;
    case 34: case 35: case 36: case 37: case 38: case 39: case 40: case 41: case 42: case 43:
        return Qt::SizeAllCursor;
    default: return Qt::ArrowCursor;
    }
}

// The table size is also the first program id: 6 indexes the table and gives the wait shape, 8
// goes to the switch. A negative id has to be caught before the cast to size_t, which would turn
// it into a huge index.
Qt::CursorShape ShapeOf(TCursorId cursor) {
    if (cursor >= static_cast<TCursorId>(kSystemCursors.size()))
        return ProgramShapeOf(cursor);
    if (cursor < 0)
        return Qt::ArrowCursor;
    return kSystemCursors[static_cast<size_t>(cursor)];
}

// The search starts at 1 because the arrow stands in the table twice; from 0, an arrow would come
// back as crDefault, the value ShownCursor uses for no match.
std::optional<TCursorId> IdOf(Qt::CursorShape shape) {
    for (TCursorId id = crArrow; id < static_cast<TCursorId>(kSystemCursors.size()); ++id)
        if (kSystemCursors[static_cast<size_t>(id)] == shape)
            return id;
    return std::nullopt;
}

std::map<TCursorId, QCursor>& ProgramCursors() {
    static std::map<TCursorId, QCursor> cursors;
    return cursors;
}

QCursor CursorOf(TCursorId cursor) {
    const auto found = ProgramCursors().find(cursor);
    return found != ProgramCursors().end() ? found->second : QCursor(ShapeOf(cursor));
}

bool PointerIsOver(const QWidget& widget) {
    return widget.isVisible() && widget.rect().contains(widget.mapFromGlobal(QCursor::pos()));
}

} // namespace

TPoint CursorPosition() {
    // Qt's cursor needs a GUI application; a tool without one has no pointer.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return {};
    const QPoint at = QCursor::pos();
    return {at.x(), at.y()};
}

void SetCursorNow(TControl& control, TCursorId cursor) {
    QWidget* widget = WidgetOf(control);
    if (!widget)
        return;
    // The id is stored as given, so ControlCursor returns it even when the table has no entry and
    // the arrow is shown.
    widget->setProperty(kCursorProperty, cursor);
    if (cursor == crDefault)
        widget->unsetCursor();
    else
        widget->setCursor(CursorOf(cursor));
    // The toolkit changes a window's cursor when the pointer next enters or
    // moves; a control under the pointer shows its new one now.
    if (!PointerIsOver(*widget))
        return;
    // The handle is null until the top-level window has a native window. For crDefault this sets
    // the plain arrow.
    if (QWindow* window = widget->window()->windowHandle())
        window->setCursor(CursorOf(cursor));
}

void SetProgramCursorImage(TCursorId cursor, const uint8_t* png, size_t size, int32_t hotX, int32_t hotY) {
    // Refusing system ids keeps them out of the map, so CursorOf finds their shapes in the table.
    if (cursor < static_cast<TCursorId>(kSystemCursors.size()) || !png || size == 0)
        return;
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    // Decoding comes before the map is touched: bad data leaves an earlier picture in place, good
    // data replaces it.
    QPixmap picture;
    if (!picture.loadFromData(png, static_cast<uint32_t>(size), "PNG"))
        return;
    ProgramCursors()[cursor] = QCursor(picture, hotX, hotY);
}

TCursorId ControlCursor(const TControl& control) {
    const QWidget* widget = WidgetOf(control);
    const QVariant id = widget ? widget->property(kCursorProperty) : QVariant();
    return id.isValid() ? id.toInt() : crDefault;
}

TCursorId ShownCursor(const TControl& control) {
    const QWidget* widget = WidgetOf(control);
    const QWindow* window = widget ? widget->window()->windowHandle() : nullptr;
    if (!window)
        return crDefault;
    // A picture cursor has the bitmap shape, which the table lacks, so it reads as crDefault.
    return IdOf(window->cursor().shape()).value_or(crDefault);
}

} // namespace platform
