#pragma once

#include "platform/Controls.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// Keys as the rest of the program knows them. Key codes are stored in the
// settings, so they keep the Windows virtual-key numbering whatever the
// toolkit calls the key; the shift state is the shift byte of a key message.
namespace platform {

// Virtual keys that the key handling names, besides those of the controls.
constexpr uint16_t kVkClear = 12;
constexpr uint16_t kVkShiftKey = 16, kVkControlKey = 17, kVkAltKey = 18;
constexpr uint16_t kVkPause = 19, kVkCapital = 20;
constexpr uint16_t kVkCancel = 3, kVkExecute = 43, kVkSnapshot = 44;
constexpr uint16_t kVkInsert = 45;
constexpr uint16_t kVkLWin = 91, kVkApps = 93;
constexpr uint16_t kVkNumpad0 = 96, kVkNumpad5 = 101, kVkMultiply = 106, kVkAdd = 107;
constexpr uint16_t kVkSeparator = 108, kVkSubtract = 109, kVkDecimal = 110, kVkDivide = 111;
constexpr uint16_t kVkF10 = 121, kVkF24 = 135;
constexpr uint16_t kVkNumLock = 144, kVkScroll = 145;

// Shift byte: the modifiers held with a key.
constexpr uint8_t kShiftByteShift = 1, kShiftByteAlt = 2, kShiftByteCtrl = 4;

// The virtual key of a toolkit key number (Qt::Key values, which tests may
// pass as plain numbers), on the numeric pad or not; 0 when the key has
// none. Symbols typed with Shift map to the key that types them on a US
// keyboard, as the toolkit reports the symbol rather than the key.
uint16_t VirtualKeyOfToolkitKey(int toolkitKey, bool keypad);

// The virtual key of a key of the keyboard layouts (its XKB key code): the
// key's meaning on a US keyboard, as Windows numbers keys; 0 for none.
uint16_t VirtualKeyOfLayoutKey(uint8_t xkbKey);

// The shift byte of the toolkit's modifier bits (Qt::KeyboardModifiers).
uint8_t ShiftByteOfToolkitModifiers(int modifiers);

// The layout's name of a key, as the key's label reads: "Shift", "Caps
// Lock", ";" ... Keys are those of the keyboard layout that served the user
// when the program started. None when no physical key sends the virtual key.
std::optional<std::u16string> LayoutKeyName(uint16_t virtualKey);

// Tests pin the names; an empty function goes back to the layout.
void SetLayoutKeyNameOverride(std::function<std::optional<std::u16string>(uint16_t)> names);

// True when the key, with that shift byte, types exactly one character of
// code 32 or above (plain typing, not a combination).
bool KeyTypesCharacter(uint16_t virtualKey, uint8_t shift);

// --- Key notifications ------------------------------------------------------

enum class TKeyNotification : uint8_t { KeyDown, KeyUp, Char, SysKeyDown, SysKeyUp, SysChar };

// One key message as a control's notifications see it. A non-zero Result
// means the key is consumed and never reaches the control.
struct TKeyMessage {
    TKeyNotification Kind = TKeyNotification::KeyDown;
    uint16_t Key = 0;   // virtual key, or the character for Char and SysChar
    uint8_t Shift = 0;  // shift byte
    // The right Alt key (AltGr, the group switch) is held: the key types a
    // character of the layout's third level and is never a hot key.
    bool AltGr = false;
    int32_t Result = 0;
};

// What a control's dialog code says it handles itself.
constexpr uint32_t kDlgcWantArrows = 0x0001, kDlgcWantTab = 0x0002, kDlgcWantAllKeys = 0x0004,
                   kDlgcWantChars = 0x0080;

// The control that a key reached, and its top-level form, as the key
// notifications ask about them.
class TKeyTarget {
public:
    virtual ~TKeyTarget() = default;
    // Keys that reach the control are also offered to the hot-key manager.
    virtual bool RouteKeys() const = 0;
    // A parent of the control takes the key for itself.
    virtual bool TakesAsChildKey(const TKeyMessage& message) = 0;
    virtual bool WantsSpecialKey(uint16_t key) = 0;
    virtual uint32_t DialogCode() = 0;
    // The top-level form gets the key (Esc, Tab, Enter ...) or character as
    // a dialog key; true when it took it.
    virtual bool OfferDialogKey(const TKeyMessage& message) = 0;
    virtual bool OfferDialogChar(const TKeyMessage& message) = 0;
};

// Gets every key message of a control before the control does. The key
// notifications of the core library install it; none lets every key through.
using TKeyNotifier = std::function<void(TKeyTarget& target, TKeyMessage& message)>;
void SetKeyNotifier(TKeyNotifier notifier);

// The message of a toolkit key event (key number, modifier bits), pressed or
// released; Key is 0 for a key without a virtual key.
TKeyMessage MakeKeyMessage(int toolkitKey, int modifiers, bool press);

// Widgets (NativeWidget() of our controls) carry the routing flag. Only
// widgets with it, and widgets that ask for the notifications themselves,
// get the notifications; every other widget keeps the toolkit's own dialog
// keys, which close, press the default button and move the focus alike.
void SetWidgetRouteKeys(void* widget, bool on);
bool WidgetRouteKeys(void* widget);
void SetWidgetKeyNotifications(void* widget, bool on);
// What the widget answers for its dialog code in place of its kind's answer.
void SetWidgetDialogCode(void* widget, uint32_t code);

// Delivers a key to the widget as if typed, through the same notifications;
// the key's text comes from a US layout. With altGr the Alt key is the AltGr
// key and other keys come with the group switch held. For tests and for
// replaying keys.
void SendKeyToWidget(void* widget, uint16_t virtualKey, uint8_t shift, bool release = false,
                     bool altGr = false);
// Lets go of the modifiers that keys sent to widgets left held, as when the
// person at the keyboard lets go of every key (for tests and replays).
void LetGoOfModifiers();

// --- Application-wide hot keys ----------------------------------------------
//
// A desktop program on Linux cannot take keys from other programs: a hot key
// registered here works while one of the program's windows is active. The
// key (shift byte and virtual key, one stroke) is taken before any control
// sees it and goes to the handler with the id it was registered with.

// False when the id is taken or the key is no key.
bool RegisterApplicationHotKey(int32_t id, uint8_t shift, uint16_t virtualKey);
void UnregisterApplicationHotKey(int32_t id);
bool IsApplicationHotKeyRegistered(int32_t id);
using TApplicationHotKeyHandler = std::function<void(int32_t id)>;
void SetApplicationHotKeyHandler(TApplicationHotKeyHandler handler);

} // namespace platform
