#pragma once

#include <cstdint>
#include <string>

// Shortcut values and their texts. A shortcut value is 16 bits: the virtual
// key in bits 0 to 7, 0x2000 Shift, 0x4000 Ctrl, 0x8000 Alt. The shift byte
// of a key message is 1 Shift, 2 Alt, 4 Ctrl. Texts are in the user's ANSI
// code page.

constexpr uint16_t kShortCutShift = 0x2000, kShortCutCtrl = 0x4000, kShortCutAlt = 0x8000;

// 0 when the key does not fit its low byte.
uint16_t MakeShortCut(uint16_t virtualKey, uint8_t shift);

// "Ctrl+Shift+Alt+F5", "5 (NumPad)"; the modifiers always in the order Ctrl,
// Shift, Alt. Empty when the key has no name (then without modifiers).
std::string ShortCutToText(uint16_t shortCut);

// "Ctrl+", "Shift+", "Alt+" for the modifiers of the shift byte, in that order.
std::string ShiftPrefixText(uint8_t shift);
