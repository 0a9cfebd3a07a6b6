#pragma once

// Private to platform/*.cpp: what the control classes' widgets share.

#include "platform/Controls.h"

#include <QString>
#include <QWidget>

#include <string>
#include <utility>

class QKeyEvent;
class QMouseEvent;

namespace platform {

inline QString ToQt(const std::u16string& text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::u16string FromQt(const QString& text) { return text.toStdU16String(); }

// What every bound widget shares, so that a control going away can tell its
// widget to stop reporting.
struct TBinding {
    explicit TBinding(TControl* control) : m_control(control) {}
    virtual ~TBinding() = default;
    void Unbind() { m_control = nullptr; }
    TControl* m_control;
};

// A widget of the toolkit that reports its keys and double clicks to its
// control. Containers leave keys alone: a key that a child ignored reaches
// them on its way to the form, and was offered to the child already.
template <class Widget>
class TBound : public Widget, public TBinding {
public:
    template <class... Args>
    explicit TBound(TControl* control, Args&&... args) : Widget(std::forward<Args>(args)...), TBinding(control) {}

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (m_control && m_control->HandleToolkitKeyEvent(event))
            return;
        Widget::keyPressEvent(event);
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        Widget::mouseDoubleClickEvent(event);
        if (m_control && m_control->OnDblClick)
            m_control->OnDblClick(m_control);
    }
};

inline QWidget* W(const TControl* control) { return static_cast<QWidget*>(control->Widget()); }

} // namespace platform
