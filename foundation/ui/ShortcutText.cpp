/*
 * Turns a key and its modifiers into a 16-bit shortcut value, and such a value into readable text.
 * The low byte holds the key and the modifier flags are added to it. A key's name comes from the
 * fixed names and ranges first and from the keyboard layout last; a key without a name makes the
 * whole text empty.
 */
#include "foundation/ui/ShortcutText.h"

#include "foundation/text/CodePages.h"
#include "platform/Keys.h"

#include <array>

namespace {

bool IsNumPadKey(uint8_t key) { return key >= 96 && key <= 111; }

// The layout's name of a key that has no fixed name.
std::string SystemKeyName(uint8_t key) {
    const std::optional<std::u16string> name = platform::LayoutKeyName(key);
    if (!name)
        return key == 0 ? std::string() : std::string(1, char(key));
    std::string ansi;
    // A pad key whose layout name is longer than one character counts as nameless.
    WideToAnsi(*name, UserCodePage, ansi);
    // The pad's keys read as a one-character name and " (NumPad)".
    if (IsNumPadKey(key) && ansi.size() != 1)
        return {};
    return ansi;
}

std::string KeyName(uint8_t key) {
    static constexpr std::array<const char*, 9> kMoves = {"Space", "PgUp", "PgDn", "End", "Home",
                                                          "Left",  "Up",   "Right", "Down"};
    switch (key) {
    case 8: return "BkSp";
    case 9: return "Tab";
    // This name carries its own suffix, because key 12 lies outside the 96 to 111 range that gets
    // one in ShortCutToText.
    case 12: return "5 (NumPad)";
    case 13: return "Enter";
    case 19: return "Pause";
    case 27: return "Esc";
    case 45: return "Ins";
    case 46: return "Del";
    case 106: return "*";
    case 107: return "+";
    case 109: return "-";
    case 111: return "/";
    default: break;
    }
    if (key >= 32 && key <= 40)
        return kMoves[key - 32];
    if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z'))
        return std::string(1, char(key));
    if (key >= 96 && key <= 105)
        return std::string(1, char('0' + key - 96));
    // 112 gives F1 and 135 gives F24.
    if (key >= 112 && key <= 135)
        return "F" + std::to_string(key - 111);
    return SystemKeyName(key);
}

} // namespace

uint16_t MakeShortCut(uint16_t virtualKey, uint8_t shift) {
    // A key above 255 would run into the modifier flags, so it yields 0.
    if (virtualKey & 0xFF00)
        return 0;
    uint16_t value = virtualKey;
    if (shift & platform::kShiftByteShift)
        value += kShortCutShift;
    if (shift & platform::kShiftByteCtrl)
        value += kShortCutCtrl;
    if (shift & platform::kShiftByteAlt)
        value += kShortCutAlt;
    return value;
}

std::string ShortCutToText(uint16_t shortCut) {
    const uint8_t key = uint8_t(shortCut & 0xFF);
    std::string name = KeyName(key);
    if (name.empty())
        return {};
    if (IsNumPadKey(key))
        name += " (NumPad)";
    // Prefixes go on from the inside out, so the text reads Ctrl+Shift+Alt+ and then the key, the
    // same order ShiftPrefixText builds by appending.
    if (shortCut & kShortCutAlt)
        name = "Alt+" + name;
    if (shortCut & kShortCutShift)
        name = "Shift+" + name;
    if (shortCut & kShortCutCtrl)
        name = "Ctrl+" + name;
    return name;
}

std::string ShiftPrefixText(uint8_t shift) {
    std::string text;
    if (shift & platform::kShiftByteCtrl)
        text += "Ctrl+";
    if (shift & platform::kShiftByteShift)
        text += "Shift+";
    if (shift & platform::kShiftByteAlt)
        text += "Alt+";
    return text;
}
