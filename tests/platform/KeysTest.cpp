/*
 * Checks how toolkit key codes become virtual keys and key messages, what the keys are called, and
 * which of them type a character. A message is built from a key, the modifier bits and whether it
 * went down; its shift byte and kind follow from these.
 */
#include "platform/Keys.h"

#include <gtest/gtest.h>

#include <vector>

using namespace platform;

// Qt::Key values, written out: tests include no toolkit header.
namespace {
constexpr int kQtKeyEscape = 0x01000000, kQtKeyTab = 0x01000001, kQtKeyReturn = 0x01000004,
              kQtKeyEnter = 0x01000005, kQtKeyF5 = 0x01000034, kQtKeyShift = 0x01000020,
              kQtKeyClear = 0x0100000b, kQtKeyPeriod = 0x2e, kQtKeyColon = 0x3a, kQtKeyExclam = 0x21;
// Modifiers are single bits, so they can be combined with | into one argument.
constexpr int kQtShift = 0x02000000, kQtCtrl = 0x04000000, kQtAlt = 0x08000000, kQtKeypad = 0x20000000;
} // namespace

TEST(KeysTest, ToolkitKeysMapToVirtualKeys) {
    struct Case { int Key; bool Keypad; uint16_t Vk; const char* Why; };
    // The keypad flag decides between two keys with the same code: '7' stays '7' on the main block
    // but is 96 + 7 = 103 on the pad. Shifted symbols go back to the key that carries them on a us
    // keyboard.
    for (const Case& c : std::vector<Case>{
             {'A', false, 'A', "letters"}, {'7', false, '7', "digits"}, {'7', true, 103, "pad digits"},
             {kQtKeyF5, false, 116, "function keys"}, {kQtKeyEscape, false, 27, "Esc"},
             {kQtKeyTab, false, 9, "Tab"}, {kQtKeyReturn, false, 13, "Return"},
             {kQtKeyEnter, true, 13, "the pad's Enter"}, {kQtKeyClear, true, 12, "the pad's 5 without Num Lock"},
             {kQtKeyPeriod, true, 110, "the pad's decimal"}, {kQtKeyPeriod, false, 190, "the period"},
             {kQtKeyColon, false, 186, "a shifted symbol is its key"}, {kQtKeyExclam, false, '1', "Shift+1"},
             {0x01000123, false, 0, "no virtual key"},
         }) {
        SCOPED_TRACE(c.Why);
        EXPECT_EQ(VirtualKeyOfToolkitKey(c.Key, c.Keypad), c.Vk);
    }
}

TEST(KeysTest, MessagesCarryTheShiftByteAndTheirKind) {
    TKeyMessage m = MakeKeyMessage('A', kQtCtrl | kQtShift, true);
    EXPECT_EQ(m.Shift, kShiftByteCtrl | kShiftByteShift);
    EXPECT_EQ(m.Kind, TKeyNotification::KeyDown);
    m = MakeKeyMessage('A', kQtAlt, true);
    EXPECT_EQ(m.Kind, TKeyNotification::SysKeyDown) << "Alt without Ctrl";
    // Ctrl together with Alt makes it an ordinary key message again.
    m = MakeKeyMessage('A', kQtAlt | kQtCtrl, true);
    EXPECT_EQ(m.Kind, TKeyNotification::KeyDown);
    // The modifiers passed in describe the state before the event: none when Shift goes down,
    // Shift still set when it comes up. The message has to report the state after it.
    m = MakeKeyMessage(kQtKeyShift, 0, true);
    EXPECT_EQ(m.Shift, kShiftByteShift) << "pressing Shift holds it";
    m = MakeKeyMessage(kQtKeyShift, kQtShift, false);
    EXPECT_EQ(m.Shift, 0) << "releasing it no longer";
    EXPECT_EQ(m.Kind, TKeyNotification::KeyUp);
    // The keypad bit arrives among the modifiers here and gives 96 + 5 = 101.
    EXPECT_EQ(MakeKeyMessage('5', kQtKeypad, true).Key, 101);
}

TEST(KeysTest, UsLayoutNames) {
    EXPECT_EQ(LayoutKeyName(kVkDecimal), u"Num Del");
    EXPECT_EQ(LayoutKeyName(kVkCapital), u"Caps Lock");
    EXPECT_EQ(LayoutKeyName(200), std::nullopt) << "no key sends it";
    // The override replaces the name of every key for the whole process, so it is removed at the
    // end for later tests.
    SetLayoutKeyNameOverride([](uint16_t) { return std::u16string(u"x"); });
    EXPECT_EQ(LayoutKeyName(kVkDecimal), u"x");
    SetLayoutKeyNameOverride(nullptr);
}

TEST(KeysTest, WhatTypesACharacter) {
    EXPECT_TRUE(KeyTypesCharacter('A', 0));
    EXPECT_TRUE(KeyTypesCharacter('A', kShiftByteShift));
    EXPECT_FALSE(KeyTypesCharacter('A', kShiftByteCtrl));
    EXPECT_TRUE(KeyTypesCharacter(kVkSpace, kShiftByteCtrl)) << "Space types its blank with Ctrl";
    EXPECT_FALSE(KeyTypesCharacter(kVkF1, 0));
    // 186 is the key with the semicolon and colon on a us keyboard.
    EXPECT_TRUE(KeyTypesCharacter(186, 0));
}
