#include "platform/TextFit.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetrics>
#include <QPushButton>
#include <QStringList>
#include <QWidget>

#include <algorithm>

namespace platform {
namespace {

QString ShownText(const TControl& control, QWidget* w) {
    QString text = QString::fromStdString(control.Text());
    // Buttons take "&" as the accelerator mark; labels show text as it is.
    if (qobject_cast<QAbstractButton*>(w))
        text.replace("&&", "\x01").remove('&').replace("\x01", "&");
    return text;
}

} // namespace

int NeededTextWidth(const TControl& control) {
    auto* w = static_cast<QWidget*>(control.Widget());
    if (!w)
        return 0;
    QFontMetrics metrics(w->font());
    int width = 0;
    for (const QString& line : ShownText(control, w).split('\n'))
        width = std::max(width, metrics.horizontalAdvance(line));
    if (qobject_cast<QPushButton*>(w))
        width += 8;
    else if (qobject_cast<QCheckBox*>(w))
        width += 20;
    return width;
}

int NeededTextHeight(const TControl& control) {
    auto* w = static_cast<QWidget*>(control.Widget());
    if (!w)
        return 0;
    QFontMetrics metrics(w->font());
    return metrics.height() * static_cast<int>(ShownText(control, w).split('\n').size());
}

} // namespace platform
