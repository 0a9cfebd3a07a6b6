#pragma once

// Private to platform/*.cpp: how a check box lays out its caption.

#include <QRect>

class QCheckBox;

namespace platform {

// A check box made at least two lines high wraps its caption beside the box.
bool WrapsCaption(const QCheckBox& box);
// Where its caption goes: right of the box, the box's full height.
QRect CaptionRect(const QCheckBox& box);

} // namespace platform
