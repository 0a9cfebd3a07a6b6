#include "platform/Caret.h"

#include <QGuiApplication>
#include <QStyleHints>

namespace platform {

int CaretBlinkTime() {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return 530;
    const int cycle = QGuiApplication::styleHints()->cursorFlashTime();
    // The desktop gives a whole on-and-off cycle; a value of 0 or below means no blinking.
    return cycle > 0 ? cycle / 2 : 0;
}

} // namespace platform
