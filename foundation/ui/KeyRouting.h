#pragma once

#include "platform/KeyEdit.h"
#include "platform/Keys.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// Keys belong to the hot-key manager, not to menus: the key notifications of
// every control hand keys to it when the control asks for that, and the
// key-combination box lets the user press a combination for it.
//
// Key code of the hot-key manager (32 bits): byte 0 the shift byte, byte 1
// the virtual key of the first stroke, byte 2 that of the second stroke of a
// two-stroke combination (0 for one stroke). 0 means no key.

constexpr uint32_t MakeKeyCode(uint8_t shift, uint8_t first, uint8_t second = 0) {
    return uint32_t(shift) | (uint32_t(first) << 8) | (uint32_t(second) << 16);
}

// What the key handling needs of the hot-key manager. The manager installs
// its own functions when it starts; until then no key is handled.
struct THotKeyServices {
    // Key down, key up, system key down and system character of a control
    // with RouteKeys set. Each sets Result to 1 when it used the key.
    std::function<void(platform::TKeyMessage&)> CNKeyDown = [](platform::TKeyMessage&) {};
    std::function<void(platform::TKeyMessage&)> CNKeyUp = [](platform::TKeyMessage&) {};
    std::function<void(platform::TKeyMessage&)> WMSysKeyDown = [](platform::TKeyMessage&) {};
    std::function<void(platform::TKeyMessage&)> WMSysChar = [](platform::TKeyMessage&) {};
    // System key up: releasing Alt ends an Alt+numeric-pad character code.
    std::function<void(platform::TKeyMessage&)> WMSysKeyUp = [](platform::TKeyMessage&) {};
    // True for the first stroke of a two-stroke combination.
    std::function<bool(uint32_t keyCode)> IsPrefixKey = [](uint32_t) { return false; };
    // The text of a key code; the default is DefaultKeyCodeText.
    std::function<std::string(uint32_t keyCode)> KeyCodeToText;
};

THotKeyServices& HotKeyServices();

// "Ctrl+K" for one stroke, "Ctrl+K, B" for two.
std::string DefaultKeyCodeText(uint32_t keyCode);

// --- Key notifications ------------------------------------------------------

// What every control does with a key before the key reaches it; Result
// non-zero consumes the key.
void CNKeyDown(platform::TKeyTarget& control, platform::TKeyMessage& message);
void CNKeyUp(platform::TKeyTarget& control, platform::TKeyMessage& message);
void CNChar(platform::TKeyTarget& control, platform::TKeyMessage& message);
void CNSysKeyDown(platform::TKeyTarget& control, platform::TKeyMessage& message);
void CNSysChar(platform::TKeyTarget& control, platform::TKeyMessage& message);
void CNSysKeyUp(platform::TKeyTarget& control, platform::TKeyMessage& message);

// The notification that the message's kind calls for.
void NotifyKey(platform::TKeyTarget& control, platform::TKeyMessage& message);

// Puts the notifications in front of the controls' own key handling. Safe
// to call again.
void InstallKeyRouting();

// Keys that reach the control (its NativeWidget()) are also offered to the
// hot-key manager.
void SetRouteKeys(void* control, bool on);
bool RouteKeys(void* control);

// --- Key-combination box ----------------------------------------------------

// A read-only edit in which the user presses a key combination, with an
// optional second stroke after a prefix key.
class THotKey final : public platform::TKeyEditEvents {
public:
    explicit THotKey(void* parent);
    ~THotKey() override;

    // Shows the key code; Caps Lock, Esc, Num Lock and Scroll Lock as the
    // first stroke show no key.
    void SetHotKey(uint32_t keyCode);

    uint32_t ShownKeyCode() const { return m_shownKeyCode; }
    bool AwaitingSecondKey() const { return m_awaitingSecondKey; }
    const std::string& NoneText() const { return m_noneText; }
    bool SupportsComplexHotKeys() const { return m_supportsComplexHotKeys; }
    void SetSupportsComplexHotKeys(bool on) { m_supportsComplexHotKeys = on; }

    // The shown text, in the user's code page.
    std::string Text() const;
    int32_t CaretPosition() const;
    platform::TKeyEdit& Edit() { return *m_edit; }
    // The box lost the focus, its key settled.
    std::function<void()> OnExit;
    // The user pressed or released a key in the box.
    std::function<void()> OnChange;
    void* NativeWidget() const { return m_edit->NativeWidget(); }

private:
    void KeyPressed(const platform::TKeyMessage& message) override;
    void Capture(const platform::TKeyMessage& message);
    void KeyReleased(const platform::TKeyMessage& message) override;
    void FocusLost() override;
    void ShowText(const std::string& text, bool caretToEnd);

    uint32_t m_shownKeyCode = 0;
    bool m_awaitingSecondKey = false;
    std::string m_noneText = "(None)";
    bool m_supportsComplexHotKeys = true;
    std::unique_ptr<platform::TKeyEdit> m_edit;
};
