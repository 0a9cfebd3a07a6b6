/*
 * Catches key combinations in a read-only line edit: the key events that reach the widget become
 * calls on the owner instead of edits. A key passes the application-wide key filter first; what
 * that lets through is converted by MakeKeyMessage and ends in KeyPressed or KeyReleased. Both the
 * Qt parent and the wrapper may destroy the widget, so the wrapper holds it through a QPointer,
 * and its methods do nothing or return an empty value once the parent has deleted it.
 */
#include "platform/KeyEdit.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPalette>
#include <QPointer>

namespace platform {
namespace {

class TKeyLineEdit final : public QLineEdit {
public:
    TKeyLineEdit(QWidget* parent, TKeyEditEvents& events) : QLineEdit(parent), m_events(events) {
        setReadOnly(true);
        // Esc goes to the form first; Tab is part of a combination.
        SetWidgetKeyNotifications(this, true);
        SetWidgetDialogCode(this, kDlgcWantArrows | kDlgcWantChars | kDlgcWantTab);
    }

protected:
    bool event(QEvent* event) override {
        switch (event->type()) {
        // The toolkit sends this ahead of a press that could be a shortcut; accepting it makes the
        // press arrive as an ordinary KeyPress.
        case QEvent::ShortcutOverride:
            // Every combination is a key for the box, none a shortcut.
            event->accept();
            return true;
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            auto* key = static_cast<QKeyEvent*>(event);
            const bool press = event->type() == QEvent::KeyPress;
            TKeyMessage message = MakeKeyMessage(key->key(), int(key->modifiers()), press);
            // A key without a virtual key gives 0 and is swallowed without telling the owner.
            if (message.Key != 0) {
                if (press)
                    m_events.KeyPressed(message);
                else
                    m_events.KeyReleased(message);
            }
            // QLineEdit never sees the key, so Tab cannot move the focus and the cursor keys
            // cannot move the caret.
            event->accept();
            return true;
        }
        default:
            return QLineEdit::event(event);
        }
    }

    void focusOutEvent(QFocusEvent* event) override {
        m_events.FocusLost();
        QLineEdit::focusOutEvent(event);
    }

private:
    TKeyEditEvents& m_events;
};

} // namespace

struct TKeyEdit::TImpl {
    QPointer<TKeyLineEdit> Edit;
    // Null when the parent has already deleted the widget, so it is not deleted twice.
    ~TImpl() { delete Edit.data(); }
};

TKeyEdit::TKeyEdit(void* parent, TKeyEditEvents& events) : m_impl(std::make_unique<TImpl>()) {
    m_impl->Edit = new TKeyLineEdit(static_cast<QWidget*>(parent), events);
}

TKeyEdit::~TKeyEdit() = default;

void* TKeyEdit::NativeWidget() const { return m_impl->Edit.data(); }

bool TKeyEdit::HasParent() const { return m_impl->Edit && m_impl->Edit->parentWidget(); }

void TKeyEdit::SetText(const std::u16string& text) {
    if (m_impl->Edit)
        m_impl->Edit->setText(QString::fromStdU16String(text));
}

std::u16string TKeyEdit::Text() const {
    return m_impl->Edit ? m_impl->Edit->text().toStdU16String() : std::u16string();
}

void TKeyEdit::MoveCaretToEnd() {
    if (m_impl->Edit)
        m_impl->Edit->end(false);
}

int32_t TKeyEdit::CaretPosition() const { return m_impl->Edit ? m_impl->Edit->cursorPosition() : 0; }

void TKeyEdit::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) {
    if (m_impl->Edit)
        m_impl->Edit->setGeometry(left, top, width, height);
}

void TKeyEdit::SetFocus() {
    if (m_impl->Edit)
        m_impl->Edit->setFocus(Qt::OtherFocusReason);
}

void TKeyEdit::SetEnabled(bool enabled) {
    if (m_impl->Edit)
        m_impl->Edit->setEnabled(enabled);
}

bool TKeyEdit::Enabled() const { return m_impl->Edit && m_impl->Edit->isEnabled(); }

void TKeyEdit::SetFaceColor(uint32_t color) {
    if (!m_impl->Edit)
        return;
    QPalette p = m_impl->Edit->palette();
    // The marker is tested before the bytes are split, as its low three bytes would give black.
    // 0xFF8000 gives red 0x00, green 0x80, blue 0xFF. The system colour comes from the
    // application's palette, because the widget's own may hold an earlier face colour.
    const QColor face = color == 0x80000000u ? QApplication::palette().color(QPalette::Base)
                                             : QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
    // The disabled group too: the box is greyed exactly while it is disabled.
    p.setColor(QPalette::Active, QPalette::Base, face);
    p.setColor(QPalette::Inactive, QPalette::Base, face);
    p.setColor(QPalette::Disabled, QPalette::Base, face);
    m_impl->Edit->setPalette(p);
}

} // namespace platform
