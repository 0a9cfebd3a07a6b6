/*
 * Translates between toolkit key events and virtual-key messages, and lets a notifier handle a key
 * before the widget does. One event filter on the application sees the key events: at the first
 * receiver it updates the lock keys and looks for a hot key, then, for widgets marked by a
 * property, it builds a message and a TWidgetKeyTarget and calls the notifier, whose non-zero
 * Result consumes the event. SendKeyToWidget goes the opposite way, building toolkit events that
 * pass the same filter. The state is global and unlocked, so it belongs to the user-interface
 * thread, and the filter can be installed only once the application object exists.
 */
#include "platform/Keys.h"

#include "platform/Keyboard.h"
#include "platform/KeyboardLayouts.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTabBar>
#include <QTextEdit>
#include <QWidget>

#include <array>
#include <map>
#include <utility>

namespace platform {
namespace {

constexpr const char* kRouteKeysProperty = "qulRouteKeys";
constexpr const char* kDialogCodeProperty = "qulDialogCode";
constexpr const char* kNotifyProperty = "qulKeyNotifications";

struct TKeyPair {
    // A Qt key in the first two tables, but an XKB key code in kLayoutKeys.
    int Toolkit;
    // Several toolkit keys may share one virtual key. The way back takes the first row, so the
    // order of rows sharing a virtual key matters.
    uint16_t Virtual;
};

// Keys whose number is not their virtual key. Letters, digits and function
// keys follow by arithmetic below.
constexpr TKeyPair kKeyTable[] = {
    {Qt::Key_Backspace, kVkBack}, {Qt::Key_Tab, kVkTab}, {Qt::Key_Backtab, kVkTab},
    {Qt::Key_Clear, kVkClear}, {Qt::Key_Return, kVkReturn}, {Qt::Key_Enter, kVkReturn},
    {Qt::Key_Shift, kVkShiftKey}, {Qt::Key_Control, kVkControlKey}, {Qt::Key_Alt, kVkAltKey},
    {Qt::Key_AltGr, kVkAltKey}, {Qt::Key_Pause, kVkPause}, {Qt::Key_CapsLock, kVkCapital},
    {Qt::Key_Escape, kVkEscape}, {Qt::Key_Space, kVkSpace}, {Qt::Key_PageUp, kVkPrior},
    {Qt::Key_PageDown, kVkNext}, {Qt::Key_End, kVkEnd}, {Qt::Key_Home, kVkHome},
    {Qt::Key_Left, kVkLeft}, {Qt::Key_Up, kVkUp}, {Qt::Key_Right, kVkRight},
    {Qt::Key_Down, kVkDown}, {Qt::Key_Cancel, kVkCancel}, {Qt::Key_Execute, kVkExecute},
    {Qt::Key_Print, kVkSnapshot}, {Qt::Key_SysReq, kVkSnapshot}, {Qt::Key_Insert, kVkInsert},
    {Qt::Key_Delete, kVkDelete}, {Qt::Key_Meta, kVkLWin}, {Qt::Key_Super_L, kVkLWin},
    {Qt::Key_Super_R, 92}, {Qt::Key_Menu, kVkApps}, {Qt::Key_NumLock, kVkNumLock},
    {Qt::Key_ScrollLock, kVkScroll},
    // The symbol keys of a US keyboard, unshifted and shifted.
    {Qt::Key_Semicolon, 186}, {Qt::Key_Colon, 186}, {Qt::Key_Equal, 187}, {Qt::Key_Plus, 187},
    {Qt::Key_Comma, 188}, {Qt::Key_Less, 188}, {Qt::Key_Minus, 189}, {Qt::Key_Underscore, 189},
    {Qt::Key_Period, 190}, {Qt::Key_Greater, 190}, {Qt::Key_Slash, 191}, {Qt::Key_Question, 191},
    {Qt::Key_QuoteLeft, 192}, {Qt::Key_AsciiTilde, 192}, {Qt::Key_BracketLeft, 219},
    {Qt::Key_BraceLeft, 219}, {Qt::Key_Backslash, 220}, {Qt::Key_Bar, 220},
    {Qt::Key_BracketRight, 221}, {Qt::Key_BraceRight, 221}, {Qt::Key_Apostrophe, 222},
    {Qt::Key_QuoteDbl, 222},
    // Shifted digits of a US keyboard.
    {Qt::Key_Exclam, '1'}, {Qt::Key_At, '2'}, {Qt::Key_NumberSign, '3'}, {Qt::Key_Dollar, '4'},
    {Qt::Key_Percent, '5'}, {Qt::Key_AsciiCircum, '6'}, {Qt::Key_Ampersand, '7'},
    {Qt::Key_Asterisk, '8'}, {Qt::Key_ParenLeft, '9'}, {Qt::Key_ParenRight, '0'},
};

// The numeric pad reports the same toolkit keys as the main block.
constexpr TKeyPair kKeypadTable[] = {
    {Qt::Key_Asterisk, kVkMultiply}, {Qt::Key_Plus, kVkAdd}, {Qt::Key_Minus, kVkSubtract},
    {Qt::Key_Slash, kVkDivide}, {Qt::Key_Period, kVkDecimal}, {Qt::Key_Comma, kVkDecimal},
    {Qt::Key_Clear, kVkClear}, {Qt::Key_Enter, kVkReturn},
};

// XKB key codes of the keys whose label depends on the layout, by their
// place on a US keyboard.
constexpr TKeyPair kLayoutKeys[] = {
    {47, 186}, {21, 187}, {59, 188}, {20, 189}, {60, 190}, {61, 191},
    {49, 192}, {34, 219}, {51, 220}, {35, 221}, {48, 222}, {94, 226},
};

// Labels of the keys that type nothing, as the layout names them.
struct TKeyLabel {
    uint16_t Virtual;
    const char16_t* Name;
};
constexpr TKeyLabel kKeyLabels[] = {
    {kVkBack, u"Backspace"}, {kVkTab, u"Tab"}, {kVkClear, u"Num 5"}, {kVkReturn, u"Enter"},
    {kVkShiftKey, u"Shift"}, {kVkControlKey, u"Ctrl"}, {kVkAltKey, u"Alt"}, {kVkPause, u"Pause"},
    {kVkCapital, u"Caps Lock"}, {kVkEscape, u"Esc"}, {kVkSpace, u"Space"},
    {kVkPrior, u"Page Up"}, {kVkNext, u"Page Down"}, {kVkEnd, u"End"}, {kVkHome, u"Home"},
    {kVkLeft, u"Left"}, {kVkUp, u"Up"}, {kVkRight, u"Right"}, {kVkDown, u"Down"},
    {kVkSnapshot, u"Print Screen"}, {kVkInsert, u"Insert"}, {kVkDelete, u"Delete"},
    {kVkLWin, u"Left Windows"}, {92, u"Right Windows"}, {kVkApps, u"Application"},
    {kVkNumpad0, u"Num 0"}, {97, u"Num 1"}, {98, u"Num 2"}, {99, u"Num 3"}, {100, u"Num 4"},
    {101, u"Num 5"}, {102, u"Num 6"}, {103, u"Num 7"}, {104, u"Num 8"}, {105, u"Num 9"},
    {kVkMultiply, u"Num *"}, {kVkAdd, u"Num +"}, {kVkSubtract, u"Num -"},
    {kVkDecimal, u"Num Del"}, {kVkDivide, u"Num /"}, {kVkNumLock, u"Num Lock"},
    {kVkScroll, u"Scroll Lock"}, {160, u"Shift"}, {161, u"Right Shift"}, {162, u"Ctrl"},
    {163, u"Right Ctrl"}, {164, u"Alt"}, {165, u"Right Alt"},
};

// When set, it replaces the whole lookup of key names, fixed labels included.
std::function<std::optional<std::u16string>(uint16_t)> g_nameOverride;
TKeyNotifier g_notifier;
// Set while a key is handed to a top-level form, which must not be routed again.
bool g_offering = false;

// Tries the fixed labels, then letters and digits, function keys and last the symbol keys, whose
// label depends on the layout. An empty string means a known symbol key that types nothing by
// itself, such as a dead key; nullopt means that the key is not known at all.
std::optional<std::u16string> NameFromLayout(uint16_t vk) {
    for (const TKeyLabel& label : kKeyLabels)
        if (label.Virtual == vk)
            return std::u16string(label.Name);
    if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z'))
        return std::u16string(1, char16_t(vk));
    if (vk >= kVkF1 && vk <= kVkF24)
        return u"F" + QString::number(vk - kVkF1 + 1).toStdU16String();
    for (const TKeyPair& key : kLayoutKeys) {
        if (key.Virtual != vk)
            continue;
        // Read once, when the first symbol key is named, and kept for the rest of the process.
        static const std::vector<int32_t> layouts = DesktopLayoutLanguages();
        const int32_t lang = layouts.empty() ? 0x0409 : layouts.front();
        // Toolkit is an XKB key code here. With a German layout first, 186 leads to key code 47,
        // which types ö, and the label becomes "Ö".
        const char32_t c = KeyboardLayoutChar(lang, uint8_t(key.Toolkit), false);
        if (c == 0)
            return std::u16string();
        return QString::fromUcs4(&c, 1).toUpper().toStdU16String();
    }
    return std::nullopt;
}

// The widget that a key event first reached, to tell it from the same event
// travelling on to the parents.
const QEvent* g_lastEvent = nullptr;
// A QPointer, since the receiver may be destroyed while its event is handled; it then reads as
// null and nothing counts as propagation.
QPointer<QObject> g_lastReceiver;

// An equal address alone is not enough, as a later event can be built at the same place. The
// receiver must also be an ancestor of the first one; the first receiver itself does not count, so
// a new event for the same widget is handled afresh.
bool IsPropagation(QObject* receiver, const QEvent* event) {
    if (event != g_lastEvent || !g_lastReceiver)
        return false;
    for (QObject* o = g_lastReceiver->parent(); o; o = o->parent())
        if (o == receiver)
            return true;
    return false;
}

// Presents one widget and one event to the notifier. It refers to both without owning them, so it
// must not be kept after the notifier returns.
class TWidgetKeyTarget final : public TKeyTarget {
public:
    TWidgetKeyTarget(QWidget* widget, const QKeyEvent& event) : m_widget(widget), m_event(event) {}

    bool RouteKeys() const override { return WidgetRouteKeys(m_widget); }
    // The toolkit has no parent that claims a child's keys.
    bool TakesAsChildKey(const TKeyMessage&) override { return false; }
    bool WantsSpecialKey(uint16_t) override { return false; }

    uint32_t DialogCode() override {
        // A code set with SetWidgetDialogCode replaces the defaults by widget class below. A code
        // of 0 counts as set too, since the property is then valid.
        const QVariant set = m_widget->property(kDialogCodeProperty);
        if (set.isValid())
            return set.toUInt();
        // Multi-line editors claim every key, but leave Tab alone when they are set up to move the
        // focus with it.
        if (auto* text = qobject_cast<QTextEdit*>(m_widget))
            return kDlgcWantArrows | kDlgcWantChars | kDlgcWantAllKeys |
                   (text->tabChangesFocus() ? 0 : kDlgcWantTab);
        if (auto* plain = qobject_cast<QPlainTextEdit*>(m_widget))
            return kDlgcWantArrows | kDlgcWantChars | kDlgcWantAllKeys |
                   (plain->tabChangesFocus() ? 0 : kDlgcWantTab);
        if (qobject_cast<QLineEdit*>(m_widget) || qobject_cast<QAbstractSpinBox*>(m_widget))
            return kDlgcWantArrows | kDlgcWantChars;
        if (qobject_cast<QAbstractItemView*>(m_widget) || qobject_cast<QComboBox*>(m_widget) ||
            qobject_cast<QAbstractSlider*>(m_widget) || qobject_cast<QTabBar*>(m_widget))
            return kDlgcWantArrows;
        return 0;
    }

    // The form's own key handling (closing on Esc, the default button on
    // Enter, moving the focus on Tab) is the top-level window's: the key is
    // handed to it, and it took the key when it accepted it.
    bool OfferDialogKey(const TKeyMessage&) override {
        QWidget* form = m_widget->window();
        // A widget that is its own window has no form above it, and a key for it will reach it
        // anyway. A popup is not treated as a form.
        if (!form || form == m_widget || form->windowType() == Qt::Popup)
            return false;
        // A copy is sent because the original is still on its way to the control and its accepted
        // flag must stay untouched.
        QKeyEvent copy(QEvent::KeyPress, m_event.key(), m_event.modifiers(), m_event.text(),
                       m_event.isAutoRepeat(), ushort(m_event.count()));
        // New events start out accepted; without this, a form that ignores the key could seem to
        // have taken it.
        copy.setAccepted(false);
        // The filter sees the copy as well. The flag keeps it from firing a hot key or calling the
        // notifier a second time for the same key.
        g_offering = true;
        QCoreApplication::sendEvent(form, &copy);
        g_offering = false;
        return copy.isAccepted();
    }

    // Access keys are the toolkit's shortcuts, which ran before the key
    // reached the control.
    bool OfferDialogChar(const TKeyMessage&) override { return false; }

private:
    QWidget* m_widget;
    const QKeyEvent& m_event;
};

} // namespace

// Builds the message for one key event. A toolkit key without a virtual key gives Key 0 with the
// other fields still filled in, so callers must test Key before using the message.
TKeyMessage MakeKeyMessage(int toolkitKey, int modifiers, bool press) {
    TKeyMessage message;
    message.Key = VirtualKeyOfToolkitKey(toolkitKey, modifiers & Qt::KeypadModifier);
    uint8_t shift = ShiftByteOfToolkitModifiers(modifiers);
    // The state goes with the key: pressing Ctrl holds Ctrl, releasing it no longer.
    uint8_t own = message.Key == kVkShiftKey ? kShiftByteShift
                  : message.Key == kVkControlKey ? kShiftByteCtrl
                  : message.Key == kVkAltKey ? kShiftByteAlt : 0;
    shift = press ? uint8_t(shift | own) : uint8_t(shift & ~own);
    message.Shift = shift;
    // For AltGr itself the event decides. For other keys the modifier bit is enough, and the
    // tracked state fills in where the toolkit does not set that bit.
    message.AltGr = toolkitKey == Qt::Key_AltGr ? press
                    : (modifiers & Qt::GroupSwitchModifier) || CurrentInputState().AltGr;
    // The key is tested as well as the bit, because releasing Alt has just cleared its bit and
    // must still count as a system key.
    const bool alt = (shift & kShiftByteAlt) || message.Key == kVkAltKey;
    // Alt+A is a system key and Ctrl+Alt+A is not; F10 is one whatever is held with it.
    const bool system = (alt && !(shift & kShiftByteCtrl)) || message.Key == kVkF10;
    if (press)
        message.Kind = system ? TKeyNotification::SysKeyDown : TKeyNotification::KeyDown;
    else
        message.Kind = system ? TKeyNotification::SysKeyUp : TKeyNotification::KeyUp;
    return message;
}

namespace {

// Ordered by id: when two ids share a combination, the lowest one gets the key.
std::map<int32_t, std::pair<uint8_t, uint16_t>> g_appHotKeys; // id: shift, key
TApplicationHotKeyHandler g_appHotKeyHandler;
// Kept apart from g_lastEvent, which is set only for widgets that take part in notification, while
// this one is set for every kind of receiver.
const QEvent* g_lastTracked = nullptr;
QPointer<QObject> g_lastTrackedReceiver;

// The same event travelling on to a parent of the widget it reached first.
bool IsTrackedPropagation(QObject* receiver, const QEvent* event) {
    if (event != g_lastTracked || !g_lastTrackedReceiver)
        return false;
    for (QObject* o = g_lastTrackedReceiver->parent(); o; o = o->parent())
        if (o == receiver)
            return true;
    return false;
}

// The id of the application hot key the press is, or none.
std::optional<int32_t> ApplicationHotKeyOf(const QKeyEvent& key) {
    // Keys reach the program only while one of its windows is active.
    if (g_appHotKeys.empty())
        return std::nullopt;
    const TKeyMessage message = MakeKeyMessage(key.key(), int(key.modifiers()), true);
    // The modifiers must match exactly, so Ctrl+Shift+S does not set off a hot key for Ctrl+S.
    for (const auto& [id, combination] : g_appHotKeys)
        if (message.Key != 0 && combination.first == message.Shift && combination.second == message.Key)
            return id;
    return std::nullopt;
}

// Installed on the application object, so it sees an event before its receiver does. Returning
// true ends the event there; returning false lets it go on to the receiver.
class TKeyFilter final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
            return false;
        // Each event once, at its first receiver: the lock keys' state and
        // the application hot keys.
        if (!IsTrackedPropagation(receiver, event)) {
            g_lastTracked = event;
            g_lastTrackedReceiver = receiver;
            auto& key = static_cast<QKeyEvent&>(*event);
            const bool press = event->type() == QEvent::KeyPress;
            TrackLockKeys(key.key(), int(key.modifiers()), press);
            // Only presses fire. A release goes on as usual, even the one that follows a press
            // used up by a hot key.
            if (press && !g_offering)
                if (const std::optional<int32_t> id = ApplicationHotKeyOf(key)) {
                    // The press of a registered combination is used up even when no handler is
                    // set.
                    if (g_appHotKeyHandler)
                        g_appHotKeyHandler(*id);
                    return true;
                }
        }
        // Without the propagation test, a marked parent would be notified again of a key that its
        // marked child had already reported and then ignored.
        if (g_offering || !g_notifier || !receiver->isWidgetType() || IsPropagation(receiver, event))
            return false;
        if (!receiver->property(kRouteKeysProperty).toBool() &&
            !receiver->property(kNotifyProperty).toBool())
            return false;
        // Recorded only for marked widgets: a key ignored by an unmarked child is still new to a
        // marked parent. It is set before the notifier runs, as the event may travel on
        // afterwards.
        g_lastEvent = event;
        g_lastReceiver = receiver;
        auto* widget = static_cast<QWidget*>(receiver);
        auto& key = static_cast<QKeyEvent&>(*event);
        const bool press = event->type() == QEvent::KeyPress;
        TKeyMessage message = MakeKeyMessage(key.key(), int(key.modifiers()), press);
        // Keys without a virtual key go to the widget as if no notifier were set.
        if (message.Key == 0)
            return false;
        // The notifier may destroy the widget, and target holds only a plain pointer to it; the
        // character below must not be offered to a widget that is gone.
        QPointer<QWidget> alive(widget);
        TWidgetKeyTarget target(widget, key);
        g_notifier(target, message);
        // A key taken here also sends no character message.
        if (message.Result != 0)
            return true;
        if (!press || !alive)
            return false;
        // A key that types a character also sends the character.
        const QString text = key.text();
        // Leaves out control characters, such as the carriage return of Enter or the code that
        // Ctrl with a letter gives, and text that is not exactly one UTF-16 unit.
        if (text.size() != 1 || text[0].unicode() < 32 || text[0].unicode() == 127)
            return false;
        TKeyMessage character;
        character.Kind = message.Kind == TKeyNotification::SysKeyDown ? TKeyNotification::SysChar
                                                                       : TKeyNotification::Char;
        // Here Key holds the character and not a virtual key: an unshifted A is first reported as
        // 65, then as 97.
        character.Key = text[0].unicode();
        character.Shift = message.Shift;
        g_notifier(target, character);
        return character.Result != 0;
    }
};

void EnsureFilter() {
    // The filter is a child of the application object. When that is destroyed the pointer turns
    // null, and the next call installs a new filter on the new application. Without an application
    // nothing happens, and a later call tries again.
    static QPointer<TKeyFilter> filter;
    if (filter || !QCoreApplication::instance())
        return;
    filter = new TKeyFilter(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(filter);
}

// The reverse of VirtualKeyOfToolkitKey, used to build events. The number pad's own virtual keys
// are looked up first; 0 means that no toolkit key matches.
int ToolkitKeyOf(uint16_t vk) {
    if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z'))
        return vk;
    if (vk >= kVkNumpad0 && vk <= kVkNumpad0 + 9)
        return Qt::Key_0 + (vk - kVkNumpad0);
    if (vk >= kVkF1 && vk <= kVkF24)
        return Qt::Key_F1 + (vk - kVkF1);
    // Return is passed over here so that it becomes Key_Return of the main block and not the
    // number pad's Key_Enter.
    for (const TKeyPair& pair : kKeypadTable)
        if (pair.Virtual == vk && vk != kVkReturn)
            return pair.Toolkit;
    // The first row wins: kVkTab gives Key_Tab and not Key_Backtab, and 186 gives Key_Semicolon
    // even when Shift is held.
    for (const TKeyPair& pair : kKeyTable)
        if (pair.Virtual == vk)
            return pair.Toolkit;
    return 0;
}

// The text a US keyboard would put into the event. Symbol keys are not covered and give an empty
// text, as does anything pressed with Ctrl or Alt.
QString UsTextOf(uint16_t vk, uint8_t shift) {
    if (shift & (kShiftByteCtrl | kShiftByteAlt))
        return {};
    const bool shifted = shift & kShiftByteShift;
    if (vk >= 'A' && vk <= 'Z')
        return QString(QChar(shifted ? vk : vk - 'A' + 'a'));
    // Indexed by the digit: '2' - '0' is 2, which picks '@'.
    static const char* kDigitShifts = ")!@#$%^&*(";
    if (vk >= '0' && vk <= '9')
        return QString(QChar(shifted ? kDigitShifts[vk - '0'] : vk));
    if (vk >= kVkNumpad0 && vk <= kVkNumpad0 + 9)
        return QString(QChar('0' + vk - kVkNumpad0));
    if (vk == kVkSpace)
        return QStringLiteral(" ");
    if (vk == kVkTab)
        return QStringLiteral("\t");
    if (vk == kVkReturn)
        return QStringLiteral("\r");
    if (vk == kVkEscape)
        return QString(QChar(27));
    return {};
}

} // namespace

// Number pad keys are tried first, so Key_5 gives kVkNumpad0 + 5 with the keypad flag and '5'
// without it. A pad key not in that table, such as Home with Num Lock off, falls through to the
// main table. 0 means that the key has no virtual key.
uint16_t VirtualKeyOfToolkitKey(int toolkitKey, bool keypad) {
    if (keypad) {
        if (toolkitKey >= Qt::Key_0 && toolkitKey <= Qt::Key_9)
            return uint16_t(kVkNumpad0 + (toolkitKey - Qt::Key_0));
        for (const TKeyPair& pair : kKeypadTable)
            if (pair.Toolkit == toolkitKey)
                return pair.Virtual;
    }
    // Qt numbers letters and digits by their ASCII codes, as the virtual keys do, so no conversion
    // is needed.
    if ((toolkitKey >= Qt::Key_0 && toolkitKey <= Qt::Key_9) ||
        (toolkitKey >= Qt::Key_A && toolkitKey <= Qt::Key_Z))
        return uint16_t(toolkitKey);
    if (toolkitKey >= Qt::Key_F1 && toolkitKey <= Qt::Key_F24)
        return uint16_t(kVkF1 + (toolkitKey - Qt::Key_F1));
    for (const TKeyPair& pair : kKeyTable)
        if (pair.Toolkit == toolkitKey)
            return pair.Virtual;
    return 0;
}

// Goes by the key's place on a US keyboard, whatever layout the desktop uses. Symbol keys come
// from kLayoutKeys; the others take the character of the US layout, so key code 38 types 'a' and
// gives 'A'. Anything else gives 0.
uint16_t VirtualKeyOfLayoutKey(uint8_t xkbKey) {
    for (const TKeyPair& key : kLayoutKeys)
        if (key.Toolkit == xkbKey)
            return key.Virtual;
    const char32_t c = KeyboardLayoutChar(0x0409, xkbKey, false);
    if (c >= 'a' && c <= 'z')
        return uint16_t(c - 'a' + 'A');
    if ((c >= '0' && c <= '9') || c == ' ')
        return uint16_t(c);
    return 0;
}

// Only Shift, Alt and Ctrl have a bit here. AltGr is left out and travels in the message's own
// AltGr field.
uint8_t ShiftByteOfToolkitModifiers(int modifiers) {
    uint8_t shift = 0;
    if (modifiers & Qt::ShiftModifier)
        shift |= kShiftByteShift;
    if (modifiers & Qt::AltModifier)
        shift |= kShiftByteAlt;
    if (modifiers & Qt::ControlModifier)
        shift |= kShiftByteCtrl;
    return shift;
}

std::optional<std::u16string> LayoutKeyName(uint16_t virtualKey) {
    if (g_nameOverride)
        return g_nameOverride(virtualKey);
    return NameFromLayout(virtualKey);
}

void SetLayoutKeyNameOverride(std::function<std::optional<std::u16string>(uint16_t)> names) {
    g_nameOverride = std::move(names);
}

bool KeyTypesCharacter(uint16_t vk, uint8_t shift) {
    // Space types its blank even with Ctrl; other keys with Ctrl type a
    // control code or nothing.
    if (vk == kVkSpace)
        return true;
    if (shift & kShiftByteCtrl)
        return false;
    // The plain numbers are the virtual keys listed in kLayoutKeys; a key added there has to be
    // added here as well. Alt is not looked at, so Alt with a letter counts as typing.
    return (vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z') ||
           (vk >= kVkNumpad0 && vk <= kVkDivide && vk != kVkSeparator) ||
           (vk >= 186 && vk <= 192) || (vk >= 219 && vk <= 222) || vk == 226;
}

void SetKeyNotifier(TKeyNotifier notifier) {
    // An empty notifier ends the notifications, but the filter stays for hot keys and lock keys.
    g_notifier = std::move(notifier);
    EnsureFilter();
}

void SetWidgetRouteKeys(void* widget, bool on) {
    // Stored as a property of the widget, so the setting goes away with it and the filter reads
    // the current value at each key.
    if (auto* w = static_cast<QWidget*>(widget))
        w->setProperty(kRouteKeysProperty, on);
}

void SetWidgetKeyNotifications(void* widget, bool on) {
    if (auto* w = static_cast<QWidget*>(widget))
        w->setProperty(kNotifyProperty, on);
}

void SetWidgetDialogCode(void* widget, uint32_t code) {
    if (auto* w = static_cast<QWidget*>(widget))
        w->setProperty(kDialogCodeProperty, code);
}

bool WidgetRouteKeys(void* widget) {
    auto* w = static_cast<QWidget*>(widget);
    return w && w->property(kRouteKeysProperty).toBool();
}

namespace {

// The application learns the held modifiers from a delivered key's press
// only: a keyless press to a widget that nobody sees sets them.
void SetHeldModifiers(Qt::KeyboardModifiers held) {
    // Never shown and without any marking property, so the filter does not report its key to the
    // notifier.
    QWidget sink;
    // Key_unknown has no virtual key and therefore cannot match a hot key, which is never
    // registered with key 0.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, held);
    QCoreApplication::sendEvent(&sink, &press);
}

} // namespace

void LetGoOfModifiers() {
    // A QWidget can exist only under a QApplication, so a weaker application object is not enough
    // for the sink.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        SetHeldModifiers(Qt::NoModifier);
}

// Sends a made-up key through the same path as a typed one, filter and hot keys included, and
// returns when it has been handled. `shift` is the state after the key: pressing Ctrl passes the
// Ctrl bit, releasing it does not.
void SendKeyToWidget(void* widget, uint16_t virtualKey, uint8_t shift, bool release, bool altGr) {
    auto* w = static_cast<QWidget*>(widget);
    if (!w)
        return;
    Qt::KeyboardModifiers modifiers;
    // AltGr has its own toolkit key, which MakeKeyMessage turns back into kVkAltKey with AltGr
    // set. The shift byte is not used for it.
    if (altGr && virtualKey == kVkAltKey) {
        QKeyEvent event(release ? QEvent::KeyRelease : QEvent::KeyPress, Qt::Key_AltGr, modifiers);
        QCoreApplication::sendEvent(w, &event);
        return;
    }
    if (altGr)
        modifiers |= Qt::GroupSwitchModifier;
    if (shift & kShiftByteShift)
        modifiers |= Qt::ShiftModifier;
    if (shift & kShiftByteCtrl)
        modifiers |= Qt::ControlModifier;
    if (shift & kShiftByteAlt)
        modifiers |= Qt::AltModifier;
    // Without this flag kVkNumpad0 + 5 would come back as the main block's '5', since ToolkitKeyOf
    // gives Key_5 for both.
    if (virtualKey >= kVkNumpad0 && virtualKey <= kVkDivide)
        modifiers |= Qt::KeypadModifier;
    // The toolkit reports a modifier key's own event with that modifier
    // flipped, as the window system gives the state before the key; made
    // flipped, the event reports `shift`, the state after it, as a typed
    // modifier key's does.
    const int toolkitKey = ToolkitKeyOf(virtualKey);
    const Qt::KeyboardModifiers own = toolkitKey == Qt::Key_Shift     ? Qt::ShiftModifier
                                      : toolkitKey == Qt::Key_Control ? Qt::ControlModifier
                                      : toolkitKey == Qt::Key_Alt     ? Qt::AltModifier
                                                                      : Qt::NoModifier;
    // Pressing Shift with the Shift bit given builds the event without modifiers, and the event
    // then reports Shift. For keys that are not modifiers `own` is empty and changes nothing.
    QKeyEvent event(release ? QEvent::KeyRelease : QEvent::KeyPress, toolkitKey, modifiers ^ own,
                    release ? QString() : UsTextOf(virtualKey, shift));
    QCoreApplication::sendEvent(w, &event);
    // Else a released modifier would stay held for every later mouse click.
    if (release && own != Qt::NoModifier)
        SetHeldModifiers(modifiers);
}

bool RegisterApplicationHotKey(int32_t id, uint8_t shift, uint16_t virtualKey) {
    // An id in use must be unregistered before it can get another combination. Two ids may hold
    // the same combination.
    if (virtualKey == 0 || g_appHotKeys.count(id))
        return false;
    g_appHotKeys[id] = {shift, virtualKey};
    // Hot keys work without a notifier, so the filter is asked for here too.
    EnsureFilter();
    return true;
}

void UnregisterApplicationHotKey(int32_t id) { g_appHotKeys.erase(id); }

bool IsApplicationHotKeyRegistered(int32_t id) { return g_appHotKeys.count(id) != 0; }

void SetApplicationHotKeyHandler(TApplicationHotKeyHandler handler) { g_appHotKeyHandler = std::move(handler); }

} // namespace platform
