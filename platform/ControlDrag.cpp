/*
 * Starts a drag whose data lists types with empty contents, or hands the whole request to the
 * override when one is set; a control without a widget drags nothing.
 */
#include "platform/ControlDrag.h"

#include <QDrag>
#include <QMimeData>
#include <QWidget>

namespace platform {

namespace {

std::function<bool(TControl&, const std::vector<std::string>&)>& Override() {
    static std::function<bool(TControl&, const std::vector<std::string>&)> drag;
    return drag;
}

} // namespace

bool StartMarkerDrag(TControl& source, const std::vector<std::string>& types) {
    if (Override())
        return Override()(source, types);
    auto* widget = static_cast<QWidget*>(source.Widget());
    if (!widget)
        return false;
    auto* data = new QMimeData;
    for (const std::string& type : types)
        data->setData(QString::fromStdString(type), QByteArray());
    // The drag takes over data, and the toolkit deletes the drag once it has ended.
    auto* drag = new QDrag(widget);
    drag->setMimeData(data);
    return drag->exec(Qt::CopyAction, Qt::CopyAction) == Qt::CopyAction;
}

void SetMarkerDragOverride(std::function<bool(TControl&, const std::vector<std::string>&)> drag) {
    Override() = std::move(drag);
}

} // namespace platform
