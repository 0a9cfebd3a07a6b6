#include "foundation/ui/KeyRouting.h"

#include "foundation/text/CodePages.h"
#include "foundation/ui/ShortcutText.h"

using platform::TKeyMessage;
using platform::TKeyNotification;
using platform::TKeyTarget;

namespace {

bool IsArrow(uint16_t key) { return key >= platform::kVkLeft && key <= platform::kVkDown; }

bool IsModifierKey(uint16_t key) {
    return key == platform::kVkShiftKey || key == platform::kVkControlKey || key == platform::kVkAltKey;
}

// The keys that a form uses itself when the control does not want them.
bool IsDialogKey(uint16_t key) {
    using namespace platform;
    return key == kVkTab || IsArrow(key) || key == kVkReturn || key == kVkCancel || key == kVkExecute;
}

uint32_t DialogCodeNeeded(uint16_t key) {
    if (key == platform::kVkTab)
        return platform::kDlgcWantTab;
    if (IsArrow(key))
        return platform::kDlgcWantArrows;
    return platform::kDlgcWantAllKeys;
}



} // namespace

THotKeyServices& HotKeyServices() {
    static THotKeyServices services;
    return services;
}

std::string DefaultKeyCodeText(uint32_t keyCode) {
    const uint8_t shift = uint8_t(keyCode);
    std::string text = ShortCutToText(MakeShortCut(uint8_t(keyCode >> 8), shift));
    if (const uint8_t second = uint8_t(keyCode >> 16))
        text += ", " + ShortCutToText(second);
    return text;
}

// --- Key notifications ------------------------------------------------------

void CNKeyDown(TKeyTarget& control, TKeyMessage& message) {
    message.Result = 1;
    if (control.TakesAsChildKey(message))
        return;
    const uint16_t key = message.Key;
    // Esc goes to the form whatever the control wants, so that it closes a dialog.
    bool offer = key == platform::kVkEscape;
    if (!offer && IsDialogKey(key))
        offer = !control.WantsSpecialKey(key) && !(control.DialogCode() & DialogCodeNeeded(key));
    if (offer && control.OfferDialogKey(message))
        return;
    message.Result = 0;
    // Enter and Delete keep their meaning in the control.
    if (control.RouteKeys() && key != platform::kVkReturn && key != platform::kVkDelete)
        HotKeyServices().CNKeyDown(message);
}

void CNKeyUp(TKeyTarget& control, TKeyMessage& message) {
    const uint16_t key = message.Key;
    if (key == platform::kVkEscape || IsDialogKey(key))
        message.Result = control.WantsSpecialKey(key) ? 1 : 0;
    if (control.RouteKeys() && message.Result == 0)
        HotKeyServices().CNKeyUp(message);
}

void CNChar(TKeyTarget& control, TKeyMessage& message) {
    message.Result = 0;
    if (!(control.DialogCode() & platform::kDlgcWantChars) && control.OfferDialogChar(message))
        message.Result = 1;
}

void CNSysKeyDown(TKeyTarget& control, TKeyMessage& message) {
    message.Result = 1;
    if (control.TakesAsChildKey(message) || control.OfferDialogKey(message))
        return;
    message.Result = 0;
    if (control.RouteKeys())
        HotKeyServices().WMSysKeyDown(message);
}

void CNSysChar(TKeyTarget& control, TKeyMessage& message) {
    if (message.Key != ' ')
        message.Result = control.OfferDialogChar(message) ? 1 : 0;
    if (control.RouteKeys() && message.Result == 0)
        HotKeyServices().WMSysChar(message);
}

void CNSysKeyUp(TKeyTarget& control, TKeyMessage& message) {
    if (control.RouteKeys())
        HotKeyServices().WMSysKeyUp(message);
}

void NotifyKey(TKeyTarget& control, TKeyMessage& message) {
    switch (message.Kind) {
    case TKeyNotification::KeyDown: CNKeyDown(control, message); break;
    case TKeyNotification::KeyUp: CNKeyUp(control, message); break;
    case TKeyNotification::Char: CNChar(control, message); break;
    case TKeyNotification::SysKeyDown: CNSysKeyDown(control, message); break;
    case TKeyNotification::SysChar: CNSysChar(control, message); break;
    case TKeyNotification::SysKeyUp: CNSysKeyUp(control, message); break;
    }
}

void InstallKeyRouting() { platform::SetKeyNotifier(&NotifyKey); }

void SetRouteKeys(void* control, bool on) {
    InstallKeyRouting();
    platform::SetWidgetRouteKeys(control, on);
}

bool RouteKeys(void* control) { return platform::WidgetRouteKeys(control); }

// --- Key-combination box ----------------------------------------------------

THotKey::THotKey(void* parent) {
    InstallKeyRouting();
    m_edit = std::make_unique<platform::TKeyEdit>(parent, *this);
    ShowText(m_noneText, false);
}

THotKey::~THotKey() = default;

void THotKey::SetHotKey(uint32_t keyCode) {
    const uint8_t first = uint8_t(keyCode >> 8);
    if (first == platform::kVkCapital || first == platform::kVkEscape || first == platform::kVkNumLock ||
        first == platform::kVkScroll)
        keyCode = 0;
    m_shownKeyCode = keyCode;
    std::string text = m_noneText;
    if (keyCode != 0) {
        const THotKeyServices& services = HotKeyServices();
        text = services.KeyCodeToText ? services.KeyCodeToText(keyCode) : DefaultKeyCodeText(keyCode);
    }
    m_awaitingSecondKey = false;
    ShowText(text, m_edit->HasParent());
}

std::string THotKey::Text() const {
    std::string text;
    WideToAnsi(m_edit->Text(), UserCodePage, text);
    return text;
}

int32_t THotKey::CaretPosition() const { return m_edit->CaretPosition(); }

void THotKey::ShowText(const std::string& text, bool caretToEnd) {
    m_edit->SetText(AnsiToWide(text, UserCodePage));
    if (caretToEnd)
        m_edit->MoveCaretToEnd();
}

void THotKey::KeyPressed(const TKeyMessage& message) {
    Capture(message);
    if (OnChange)
        OnChange();
}

void THotKey::Capture(const TKeyMessage& message) {
    const uint8_t shift = message.Shift;
    uint16_t key = message.Key;
    if (key == platform::kVkClear && shift != platform::kShiftByteAlt)
        key = platform::kVkNumpad5;
    if (m_awaitingSecondKey) {
        if (IsModifierKey(key))
            return;
        SetHotKey(m_shownKeyCode | (uint32_t(uint8_t(key)) << 16));
        return;
    }
    if (IsModifierKey(key)) {
        m_shownKeyCode = 0;
        ShowText(ShiftPrefixText(shift), true);
        return;
    }
    // Plain typing, with or without Shift, is no combination.
    const bool counts = !platform::KeyTypesCharacter(key, shift) || (shift & platform::kShiftByteAlt) ||
                        (key == platform::kVkSpace && shift == platform::kShiftByteCtrl);
    if (!counts || key > 0xFF)
        return;
    const uint32_t code = MakeKeyCode(shift, uint8_t(key));
    if (!HotKeyServices().IsPrefixKey(code)) {
        SetHotKey(code);
    } else if (m_supportsComplexHotKeys) {
        SetHotKey(code);
        ShowText(Text() + ", ", true);
        m_awaitingSecondKey = true;
    } else {
        SetHotKey(0);
    }
}

void THotKey::KeyReleased(const TKeyMessage& message) {
    if (!IsModifierKey(message.Key) || m_shownKeyCode != 0 || m_awaitingSecondKey)
        return;
    const std::string prefix = ShiftPrefixText(message.Shift);
    ShowText(prefix.empty() ? m_noneText : prefix, true);
}

void THotKey::FocusLost() {
    if (m_awaitingSecondKey) {
        m_awaitingSecondKey = false;
        m_shownKeyCode = 0;
    }
    if (m_shownKeyCode == 0)
        ShowText(m_noneText, false);
    if (OnExit)
        OnExit();
}
