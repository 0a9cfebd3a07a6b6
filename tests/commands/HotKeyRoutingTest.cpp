// Keys as the toolkit delivers them to a routed control, through the key
// notifications, to the hot-key manager.
#include "CommandsTestSupport.h"
#include "commands/CommandIds.h"
#include "document/CharFormats.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/ui/KeyRouting.h"
#include "platform/Controls.h"
#include "platform/Forms.h"
#include "platform/Keyboard.h"
#include "platform/KeyboardLayouts.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// Puts an edit box on a form, with key routing switched on for it, and sends keys to its widget. A
// test then reads three results: Ran, the ids of the commands that ran; Codes, the character codes
// handed to the shell hook; and the text that reached the box itself.
class HotKeyRoutingTest : public CommandsTest {
protected:
    void SetUp() override {
        CommandsTest::SetUp();
        Form = std::make_unique<TForm>(nullptr);
        Edit = std::make_unique<TEdit>(Form.get());
        Edit->SetParent(Form.get());
        SetRouteKeys(Edit->Widget(), true);
        CommandShellServices().InsertCharacterByCode = [this](TDoc&, const std::string& code) {
            Codes.push_back(code);
        };
    }
    // The key-state override is cleared here for the tests that set it, so Num Lock does not carry
    // over into the next test. The edit box goes before the form it was created on.
    void TearDown() override {
        SetInputStateOverride(std::nullopt);
        Edit.reset();
        Form.reset();
        CommandsTest::TearDown();
    }
    void Press(uint16_t key, uint8_t shift = 0) { SendKeyToWidget(Edit->Widget(), key, shift); }
    void Release(uint16_t key, uint8_t shift = 0) { SendKeyToWidget(Edit->Widget(), key, shift, true); }
    void Tap(uint16_t key, uint8_t shift = 0) {
        Press(key, shift);
        Release(key, shift);
    }
    void NumLock(bool on) {
        TInputState state;
        state.NumLock = on;
        SetInputStateOverride(state);
    }

    std::unique_ptr<TForm> Form;
    std::unique_ptr<TEdit> Edit;
    std::vector<std::string> Codes;
};

TEST_F(HotKeyRoutingTest, TwoStrokeKeys) {
    OpenActive("{\\rtf1 text\\par}");
    Tap('K', kShiftByteCtrl);
    EXPECT_TRUE(Ran.empty()) << "the prefix runs nothing";
    Tap('Y');
    EXPECT_EQ(Ran, std::vector<int32_t>{3280});
    Tap('Y');
    EXPECT_EQ(Ran, std::vector<int32_t>{3280}) << "the next key is a single key again";
    EXPECT_EQ(Edit->Text(), "y") << "and reached the control";

    Ran.clear();
    Tap('K', kShiftByteCtrl);
    Tap(kVkF1 + 11);
    EXPECT_TRUE(Ran.empty()) << "Ctrl+K, F12 runs nothing";
    Tap('Y');
    EXPECT_TRUE(Ran.empty()) << "F12 ended the combination";

    // Shift goes down after the prefix, and Y follows with the Shift bit set. The pair still
    // resolves to 3280, so neither the Shift key nor the modifiers of the second stroke count.
    // PendingKey is back at 0 once the command has run.
    Tap('K', kShiftByteCtrl);
    Press(kVkShiftKey, kShiftByteShift);
    Tap('Y', kShiftByteShift);
    Release(kVkShiftKey);
    EXPECT_EQ(Ran, std::vector<int32_t>{3280}) << "Shift alone leaves the combination pending";
    EXPECT_EQ(HotKeyManager().PendingKey, 0u);
}

TEST_F(HotKeyRoutingTest, AltGrKeysAreNeverHotKeys) {
    OpenActive("{\\rtf1 text\\par}");
    // Both strokes are sent with the last argument true. That flag is the difference from the Tap
    // below, where the same key and modifiers run 3011; the Alt release in between ends the AltGr
    // state.
    SendKeyToWidget(Edit->Widget(), kVkAltKey, 0, false, true);
    SendKeyToWidget(Edit->Widget(), 189, kShiftByteCtrl | kShiftByteAlt, false, true);
    EXPECT_TRUE(Ran.empty()) << "Ctrl+Alt+- under AltGr is a character";
    SendKeyToWidget(Edit->Widget(), kVkAltKey, 0, true, true);
    Tap(189, kShiftByteCtrl | kShiftByteAlt);
    EXPECT_EQ(Ran, std::vector<int32_t>{3011}) << "without AltGr: Insert long dash";
}

TEST_F(HotKeyRoutingTest, TheClearKey) {
    OpenActive("{\\rtf1 text\\par}");
    // With Num Lock off the pad's 5 arrives as Clear instead of as a digit.
    NumLock(false);
    Tap(kVkClear, kShiftByteAlt);
    Tap(kVkClear, kShiftByteCtrl);
    EXPECT_EQ(Ran, (std::vector<int32_t>{4220, 3740})) << "Alt+Clear; Ctrl+Clear is Ctrl+Num 5";
}

TEST_F(HotKeyRoutingTest, AltNumericPadCodes) {
    OpenActive("{\\rtf1 text\\par}");
    NumLock(true);
    // Digits typed while Alt is held gather into one text, and the Alt release hands it over
    // whole: 0, 2, 3, 3 gives "0233", with the leading zero kept.
    Press(kVkAltKey, kShiftByteAlt);
    for (uint16_t digit : {0, 2, 3, 3})
        Tap(uint16_t(kVkNumpad0 + digit), kShiftByteAlt);
    EXPECT_TRUE(Codes.empty()) << "committed on the Alt release";
    Release(kVkAltKey);
    EXPECT_EQ(Codes, std::vector<std::string>{"0233"});

    // Letters join the entry just as digits do. The entry also starts empty again after a release:
    // "X1A9" carries nothing of "0233".
    Press(kVkAltKey, kShiftByteAlt);
    Tap('X', kShiftByteAlt);
    Tap(kVkNumpad0 + 1, kShiftByteAlt);
    Tap('A', kShiftByteAlt);
    Tap(kVkNumpad0 + 9, kShiftByteAlt);
    Release(kVkAltKey);
    EXPECT_EQ(Codes, (std::vector<std::string>{"0233", "X1A9"}));
    EXPECT_TRUE(Ran.empty()) << "Alt+X and Alt+A ran no hot key";
    EXPECT_EQ(Edit->Text(), "") << "and typed nothing";
}

TEST_F(HotKeyRoutingTest, AltWithTheNumericPadAndNumLockOff) {
    OpenActive("{\\rtf1 text\\par}");
    CommandShellServices().CanNavigate = [](TDoc&, bool) { return true; }; // a history to go back in
    NumLock(false);
    Press(kVkAltKey, kShiftByteAlt);
    Tap(kVkLeft, kShiftByteAlt); // Num 4 without Num Lock
    // The arrow is noted as a pad key under the held Alt, yet with Num Lock off no code comes of
    // it. Ran is read only after the release, so the test does not fix the moment at which Back
    // runs.
    EXPECT_TRUE(HotKeyManager().AltNumpadDigit);
    Release(kVkAltKey);
    EXPECT_TRUE(Codes.empty()) << "no code entry";
    EXPECT_EQ(Ran, std::vector<int32_t>{4546}) << "Alt+Left, Back";
}

TEST_F(HotKeyRoutingTest, EscLeavesFullScreen) {
    CommandShellServices().FullScreen = [] { return true; };
    Tap(kVkEscape);
    EXPECT_EQ(Ran, std::vector<int32_t>{7000});
}

TEST_F(HotKeyRoutingTest, SymbolLinesOutOfShapeGoAtTheFirstLook) {
    OpenActive("{\\rtf1 text\\par}");
    THotKeyManager& h = HotKeyManager();
    // A line is font, character and key, parted by tabs. The third has no font and the fourth no
    // numeric character. The key pressed is 0x4C07, which matches none of them, so the result is
    // 0, but the look through the list has already cut it down to the first line, in the options
    // too.
    h.SymbolHotKeys = {"Symbol\t169\t12345", "Symbol\t20\t777", "\t65\t1", "Symbol\tx\t2"};
    EXPECT_EQ(h.ProcessKey(kShiftByteCtrl | kShiftByteShift | kShiftByteAlt, 'L'), 0);
    EXPECT_EQ(h.SymbolHotKeys, std::vector<std::string>{"Symbol\t169\t12345"});
    EXPECT_EQ(Options().Loose.SymbolHotKeys, "Symbol\t169\t12345");
}

TEST_F(HotKeyRoutingTest, ValueCommandKeys) {
    TDoc& doc = OpenActive("{\\rtf1 text\\par}");
    THotKeyManager& h = HotKeyManager();
    // A value line is the value, a tab and the key in decimal. ProcessKey joins its arguments into
    // the same form: modifiers 7 and 'L' (0x4C) make 0x4C07, so the font line matches and its
    // command receives "Arial".
    h.ComplexHotKeys[kValueFont] = {"Arial\t" + std::to_string(0x4C07)};
    h.ComplexHotKeys[kValueFontColor] = {"255\t" + std::to_string(0x4B07)};
    int32_t mode = 0;
    TypingServices().MouseToolMode = [&] { return mode; };

    EXPECT_EQ(h.ProcessKey(kShiftByteCtrl | kShiftByteShift | kShiftByteAlt, 'L'), 1);
    EXPECT_EQ(Ran, std::vector<int32_t>{212100});
    EXPECT_EQ(ValueHandler->LastParam.text, "Arial");

    Ran.clear();
    doc.SetSelection(0, 0, 0, 4, 0);
    h.ProcessKey(kShiftByteCtrl | kShiftByteShift | kShiftByteAlt, 'K');
    EXPECT_EQ(Ran, std::vector<int32_t>{705}) << "the first press switches the Font Color mode on";
    EXPECT_EQ(Options().Internal.FontCol, 255);
    // Running 705 does not change this variable, so the test sets the mode itself; the same key
    // then takes the other branch.
    mode = kMouseToolFontColor;
    h.ProcessKey(kShiftByteCtrl | kShiftByteShift | kShiftByteAlt, 'K');
    EXPECT_EQ(Ran, (std::vector<int32_t>{705, 12520})) << "the second applies the colour";
    // The hook refers to the local variable mode, so it has to go before that variable does.
    ResetTypingServices();
}

TEST_F(HotKeyRoutingTest, ApplicationWideHotKeys) {
    THotKeyManager& h = HotKeyManager();
    h.RegisterGlobalHotKeys(GlobalHotKeyCommands());
    EXPECT_TRUE(h.RegisteredIds.empty()) << "845 has no key";

    // The first call found no key to register, so the registration is repeated once 845 has F4,
    // which is 0x73 with no modifiers.
    h.SetCommandKeys(845, {0x7300});
    h.RegisterGlobalHotKeys(GlobalHotKeyCommands());
    EXPECT_EQ(h.RegisteredIds, std::vector<int32_t>{845});
    OpenActive("{\\rtf1 text\\par}");
    // With routing off, the manager no longer gets keys through the control, so F4 can only arrive
    // as an application hot key.
    SetRouteKeys(Edit->Widget(), false);
    Tap(kVkF1 + 3);
    EXPECT_EQ(Ran, std::vector<int32_t>{845}) << "F4 reaches the command from an unrouted control too";
    h.UnregisterGlobalHotKeys();
    EXPECT_FALSE(IsApplicationHotKeyRegistered(845));

    h.RegisterEscapeHotKey();
    // Registering twice and unregistering once leaves nothing registered: the calls are not
    // counted.
    h.RegisterEscapeHotKey();
    EXPECT_TRUE(IsApplicationHotKeyRegistered(kEscapeHotKeyId));
    CommandManager().SetState(kCmdStateStopRequested, false);
    Tap(kVkEscape);
    EXPECT_TRUE(CommandManager().HasState(kCmdStateStopRequested)) << "Esc asks the long run to stop";
    h.UnregisterEscapeHotKey();
    EXPECT_FALSE(IsApplicationHotKeyRegistered(kEscapeHotKeyId));
}

} // namespace

namespace {

TEST_F(HotKeyRoutingTest, SystemCharactersOfTheLayoutsUpperHalf) {
    OpenActive("{\\rtf1 text\\par}");
    CommandShellServices().OpenDocumentCount = [] { return 2; };
    // The character lies above 127, so the keyboard layout has to tell which key typed it. Under
    // "fr" that is the key of 2, and Alt+2 runs 90106. Two open documents are reported because the
    // command activates the second.
    SetDesktopLayoutsOverride(std::string("fr"), std::string());
    TKeyMessage m;
    m.Kind = TKeyNotification::SysChar;
    m.Key = u'\u00E9'; // typed by the key of 2 on a French keyboard
    m.Shift = kShiftByteAlt;
    HotKeyManager().WMSysChar(m);
    SetDesktopLayoutsOverride(std::nullopt);
    EXPECT_EQ(Ran, std::vector<int32_t>{90106}) << "Alt+2: activate document 2";
    EXPECT_EQ(m.Result, 1);

    Ran.clear();
    HotKeyManager().WMSysChar(m);
    EXPECT_TRUE(Ran.empty()) << "a character after a hot key ran is not taken again";
    TKeyMessage alt;
    alt.Kind = TKeyNotification::SysKeyDown;
    alt.Key = kVkAltKey;
    alt.Shift = kShiftByteAlt;
    // The mark left by the last hot key makes the manager pass over characters, as with the
    // repeated one above. This key-down clears it, so the '=' that follows is looked at.
    HotKeyManager().WMSysKeyDown(alt); // the next key-down starts afresh
    TKeyMessage equals;
    equals.Kind = TKeyNotification::SysChar;
    equals.Key = '=';
    equals.Shift = kShiftByteAlt;
    HotKeyManager().WMSysChar(equals);
    EXPECT_EQ(Ran, std::vector<int32_t>{4120}) << "below 128 the character is the key: 0x3D02";
}

} // namespace
