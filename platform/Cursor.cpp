#include "platform/Cursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace platform {

TPoint CursorPosition() {
    // Qt's cursor needs a GUI application; a tool without one has no pointer.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return {};
    const QPoint at = QCursor::pos();
    return {at.x(), at.y()};
}

} // namespace platform
