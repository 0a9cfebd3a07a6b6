/*
 * Checks how keys become shortcut texts, in which order a key notification is handed round, and
 * how the key-combination box builds a code from keystrokes. NotifyKey is driven with a
 * FakeControl that answers from plain fields and a ManagerSpy that counts what reaches the hot-key
 * manager; the box and dialog tests send keys to the native widget instead. The hot-key services
 * and the key-name override outlive a single test, so a test that changes either holds a
 * HotKeyServicesGuard from its start. In a key message, Result 1 means the key was consumed and 0
 * lets it go on to the control.
 */
#include "foundation/ui/FormBase.h"
#include "foundation/ui/KeyRouting.h"
#include "foundation/ui/ShortcutText.h"

#include <gtest/gtest.h>

#include <vector>

using namespace platform;

namespace {

// Restores the hot-key manager's defaults and the layout's key names.
class HotKeyServicesGuard {
public:
    // Copies the whole set of hooks, so the guard must be constructed before a test installs its
    // own; otherwise the test's hooks would be saved and put back.
    HotKeyServicesGuard() : m_saved(HotKeyServices()) {}
    ~HotKeyServicesGuard() {
        HotKeyServices() = m_saved;
        SetLayoutKeyNameOverride(nullptr);
    }

private:
    THotKeyServices m_saved;
};

} // namespace

// The key sits in the low byte and the modifiers in the top bits: Shift 0x2000, Ctrl 0x4000, Alt
// 0x8000. F5 is 0x74, so all three together give 0xE074. 0x141 is refused with 0 and not cut down
// to its low byte, which would be 'A'.
TEST(ShortcutTextTest, MakeShortCutAddsTheModifierBits) {
    EXPECT_EQ(MakeShortCut(kVkF1 + 4, kShiftByteCtrl | kShiftByteShift | kShiftByteAlt), 0xE074);
    EXPECT_EQ(MakeShortCut('A', kShiftByteCtrl), 0x4041);
    EXPECT_EQ(MakeShortCut('A', kShiftByteAlt), 0x8041);
    EXPECT_EQ(MakeShortCut('A', kShiftByteShift), 0x2041);
    EXPECT_EQ(MakeShortCut(0x141, kShiftByteCtrl), 0) << "a key beyond its low byte";
}

TEST(ShortcutTextTest, TextsOfFixedNames) {
    HotKeyServicesGuard guard;
    // An empty optional means that the layout has no name for the key. That leaves the fixed names
    // and makes the result independent of the keyboard in use.
    SetLayoutKeyNameOverride([](uint16_t) { return std::optional<std::u16string>(); });
    struct Case { uint16_t Value; const char* Text; };
    // Prefixes come in the order Ctrl, Shift, Alt. The pad's own plus sign follows the one that
    // ends the prefix, hence the double plus in Ctrl++ (NumPad).
    for (const Case& c : std::vector<Case>{
             {0xE074, "Ctrl+Shift+Alt+F5"},
             {0x6074, "Ctrl+Shift+F5"},
             {0xA041, "Shift+Alt+A"},
             {0xC041, "Ctrl+Alt+A"},
             {8, "BkSp"}, {9, "Tab"}, {12, "5 (NumPad)"}, {13, "Enter"}, {19, "Pause"}, {27, "Esc"},
             {32, "Space"}, {33, "PgUp"}, {34, "PgDn"}, {35, "End"}, {36, "Home"},
             {37, "Left"}, {38, "Up"}, {39, "Right"}, {40, "Down"}, {45, "Ins"}, {46, "Del"},
             {'0', "0"}, {'9', "9"}, {'Z', "Z"},
             {96, "0 (NumPad)"}, {105, "9 (NumPad)"}, {106, "* (NumPad)"}, {107, "+ (NumPad)"},
             {109, "- (NumPad)"}, {111, "/ (NumPad)"}, {0x4000 | 107, "Ctrl++ (NumPad)"},
             {112, "F1"}, {135, "F24"},
             {0x4000 | 200, "Ctrl+\xC8"}, // no physical key: the character of the code
             {0x4000, ""},                // key 0 has no name, and no prefixes either
         }) {
        SCOPED_TRACE(c.Value);
        EXPECT_EQ(ShortCutToText(c.Value), c.Text);
    }
}

TEST(ShortcutTextTest, SystemNamesAndTheNumericPad) {
    HotKeyServicesGuard guard;
    struct Case { std::optional<std::u16string> Name; uint16_t Value; const char* Text; const char* Why; };
    // Code 110 is the pad's decimal key, whose layout name is used only if it is exactly one
    // character long; outside the pad a long name such as Caps Lock passes. A refused name drops
    // the modifiers too: 0x2000 | 110 gives an empty text, not Shift+.
    for (const Case& c : std::vector<Case>{
             {u";", 0x4000 | 186, "Ctrl+;", "a layout's symbol key"},
             {u"Caps Lock", 20, "Caps Lock", "long names outside the pad"},
             {u",", 110, ", (NumPad)", "a one-character pad name"},
             {u"Num Del", 110, "", "a longer pad name gives no text"},
             {u"", 0x2000 | 110, "", "an empty pad name gives no text"},
             {u"\u00D6", 192, "\xD6", "in the user's code page"},
         }) {
        SCOPED_TRACE(c.Why);
        SetLayoutKeyNameOverride([&](uint16_t) { return c.Name; });
        EXPECT_EQ(ShortCutToText(c.Value), c.Text);
    }
}

// No override is set here, so the name comes from the layout itself and the one-character rule for
// pad names refuses it.
TEST(ShortcutTextTest, TheUsLayoutNamesThePadsDecimalKeyTooLong) {
    EXPECT_EQ(ShortCutToText(kVkDecimal), "");
}

// A bit mask has no order, so the order of the prefixes is fixed by the function. In a two-stroke
// code the modifiers stand before the first key, and a comma and a blank separate the second.
TEST(ShortcutTextTest, ShiftPrefixTextAlwaysCtrlShiftAlt) {
    EXPECT_EQ(ShiftPrefixText(0), "");
    EXPECT_EQ(ShiftPrefixText(kShiftByteAlt | kShiftByteShift | kShiftByteCtrl), "Ctrl+Shift+Alt+");
    EXPECT_EQ(ShiftPrefixText(kShiftByteAlt | kShiftByteShift), "Shift+Alt+");
    EXPECT_EQ(DefaultKeyCodeText(MakeKeyCode(kShiftByteCtrl, 'K', 'B')), "Ctrl+K, B");
}

// --- Key notifications ------------------------------------------------------

namespace {

// A control whose answers are set field by field. Offered records each key or character the form
// is asked about, even one it then refuses through FormTakes, so an empty list means the form was
// not asked. By default the form takes what it is offered and keys are not routed to the manager.
struct FakeControl final : TKeyTarget {
    bool Route = false;
    bool ChildKey = false;
    bool SpecialKey = false;
    uint32_t Code = 0;
    bool FormTakes = true;
    std::vector<uint16_t> Offered;

    bool RouteKeys() const override { return Route; }
    bool TakesAsChildKey(const TKeyMessage&) override { return ChildKey; }
    bool WantsSpecialKey(uint16_t) override { return SpecialKey; }
    uint32_t DialogCode() override { return Code; }
    bool OfferDialogKey(const TKeyMessage& m) override {
        Offered.push_back(m.Key);
        return FormTakes;
    }
    bool OfferDialogChar(const TKeyMessage& m) override {
        Offered.push_back(m.Key);
        return FormTakes;
    }
};

// Counts what reaches the hot-key manager and consumes it.
struct ManagerSpy {
    int KeyDowns = 0, KeyUps = 0, SysKeyDowns = 0, SysChars = 0;
    // The hooks keep this spy's address, so it must not be moved after Install, and no key may be
    // sent once it is gone.
    void Install() {
        THotKeyServices& s = HotKeyServices();
        s.CNKeyDown = [this](TKeyMessage& m) { ++KeyDowns; m.Result = 1; };
        // Unlike the other hooks, this one leaves Result alone, so a counted key-up is not marked
        // as consumed.
        s.CNKeyUp = [this](TKeyMessage&) { ++KeyUps; };
        s.WMSysKeyDown = [this](TKeyMessage& m) { ++SysKeyDowns; m.Result = 1; };
        s.WMSysChar = [this](TKeyMessage& m) { ++SysChars; m.Result = 1; };
    }
};

TKeyMessage Key(TKeyNotification kind, uint16_t key, uint8_t shift = 0) {
    TKeyMessage m;
    m.Kind = kind;
    m.Key = key;
    m.Shift = shift;
    return m;
}

} // namespace

// Whether the form is asked depends on the key, the control's dialog code and WantsSpecialKey. The
// control is not routed here and the form takes what it is offered, so Result is 1 exactly when
// the key was offered.
TEST(KeyNotificationTest, KeyDownOffersDialogKeysTheControlDoesNotWant) {
    HotKeyServicesGuard guard;
    struct Case { uint16_t Key; uint32_t Code; bool Special; bool Offered; const char* Why; };
    // Tab needs kDlgcWantTab even when the control wants all keys, while kDlgcWantAllKeys is
    // enough to keep Enter. Esc goes to the form although the control asks for all keys and also
    // claims it as a special key.
    for (const Case& c : std::vector<Case>{
             {kVkEscape, kDlgcWantAllKeys | kDlgcWantChars, true, true, "Esc always"},
             {kVkTab, 0, false, true, "Tab unwanted"},
             {kVkTab, kDlgcWantTab, false, false, "Tab wanted by dialog code"},
             {kVkTab, kDlgcWantAllKeys, false, true, "all keys do not cover Tab"},
             {kVkLeft, kDlgcWantArrows, false, false, "arrows wanted"},
             {kVkDown, kDlgcWantTab, false, true, "arrows need their own code"},
             {kVkReturn, kDlgcWantAllKeys, false, false, "Enter wanted by all keys"},
             {kVkCancel, 0, false, true, "Cancel"},
             {kVkExecute, 0, true, false, "a special key the control asks for"},
             {'A', 0, false, false, "letters are no dialog keys"},
         }) {
        SCOPED_TRACE(c.Why);
        FakeControl control;
        control.Code = c.Code;
        control.SpecialKey = c.Special;
        TKeyMessage m = Key(TKeyNotification::KeyDown, c.Key);
        NotifyKey(control, m);
        EXPECT_EQ(!control.Offered.empty(), c.Offered);
        EXPECT_EQ(m.Result, c.Offered ? 1 : 0) << "a form that takes the key consumes it";
    }
}

TEST(KeyNotificationTest, RoutedKeysReachTheManagerButEnterAndDelete) {
    HotKeyServicesGuard guard;
    ManagerSpy spy;
    spy.Install();
    FakeControl control;
    control.Route = true;
    // These codes keep Tab and Enter away from the form, which would otherwise take them before
    // the manager was asked. Of the five keys below, A, F1 and Tab are then counted, which gives
    // 3.
    control.Code = kDlgcWantAllKeys | kDlgcWantArrows | kDlgcWantTab;
    for (uint16_t key : {uint16_t('A'), kVkF1, kVkTab, kVkReturn, kVkDelete}) {
        TKeyMessage m = Key(TKeyNotification::KeyDown, key, kShiftByteCtrl);
        NotifyKey(control, m);
    }
    EXPECT_EQ(spy.KeyDowns, 3) << "Enter and Delete are never offered";

    // The same Ctrl+A was counted above, so the unchanged count shows that routing alone makes the
    // difference.
    control.Route = false;
    TKeyMessage m = Key(TKeyNotification::KeyDown, 'A', kShiftByteCtrl);
    NotifyKey(control, m);
    EXPECT_EQ(spy.KeyDowns, 3);
    EXPECT_EQ(m.Result, 0) << "an unrouted key goes on to the control";
}

// Goes down the order of precedence by switching off one taker at a time: the child key first,
// then the form, last the manager. The counters are not reset, so KeyDowns at 0 after Esc also
// shows that the child key A did not get through.
TEST(KeyNotificationTest, ChildKeysAndFormsTakeKeysBeforeTheManager) {
    HotKeyServicesGuard guard;
    ManagerSpy spy;
    spy.Install();
    FakeControl control;
    control.Route = true;
    control.ChildKey = true;
    TKeyMessage down = Key(TKeyNotification::KeyDown, 'A');
    NotifyKey(control, down);
    EXPECT_EQ(down.Result, 1);
    EXPECT_TRUE(control.Offered.empty()) << "a child key ends the handling at once";

    control.ChildKey = false;
    TKeyMessage esc = Key(TKeyNotification::KeyDown, kVkEscape);
    NotifyKey(control, esc);
    EXPECT_EQ(esc.Result, 1);
    EXPECT_EQ(spy.KeyDowns, 0) << "the form took Esc";

    // With the form refusing, one message passes both stages: it is recorded in Offered first,
    // then the manager consumes it and sets Result to 1.
    control.FormTakes = false;
    TKeyMessage sys = Key(TKeyNotification::SysKeyDown, 'F', kShiftByteAlt);
    NotifyKey(control, sys);
    EXPECT_EQ(control.Offered.back(), 'F') << "every system key is offered to the form";
    EXPECT_EQ(spy.SysKeyDowns, 1);
    EXPECT_EQ(sys.Result, 1);
}

TEST(KeyNotificationTest, KeyUpCharAndSysChar) {
    HotKeyServicesGuard guard;
    ManagerSpy spy;
    spy.Install();
    FakeControl control;
    control.Route = true;
    control.FormTakes = false;

    TKeyMessage up = Key(TKeyNotification::KeyUp, kVkTab);
    // On key-up, too, the control's wish for a special key comes before the manager. Result 1 must
    // come from that path, because the spy's key-up hook sets no Result.
    control.SpecialKey = true;
    NotifyKey(control, up);
    EXPECT_EQ(up.Result, 1);
    EXPECT_EQ(spy.KeyUps, 0) << "a special key the control wants stays with it";
    control.SpecialKey = false;
    up = Key(TKeyNotification::KeyUp, 'A');
    NotifyKey(control, up);
    EXPECT_EQ(spy.KeyUps, 1);

    // The same message is sent twice, so only the fields changed in between can explain the two
    // outcomes. Without kDlgcWantChars the character goes to the form.
    TKeyMessage c = Key(TKeyNotification::Char, 'a');
    control.Code = kDlgcWantChars;
    NotifyKey(control, c);
    EXPECT_TRUE(control.Offered.empty()) << "a control that wants characters keeps them";
    control.Code = 0;
    control.FormTakes = true;
    NotifyKey(control, c);
    EXPECT_EQ(c.Result, 1);

    // The character above was recorded, so the list is emptied first. FormTakes is still true: if
    // Alt+Space were offered, the form would take it and SysChars would stay 0.
    control.Offered.clear();
    TKeyMessage space = Key(TKeyNotification::SysChar, ' ', kShiftByteAlt);
    NotifyKey(control, space);
    EXPECT_TRUE(control.Offered.empty()) << "Alt+Space is the window menu, never a dialog character";
    EXPECT_EQ(spy.SysChars, 1);
}

// --- Key-combination box ----------------------------------------------------

namespace {

// Guard is declared before Box, so the hooks are saved before the box exists and put back after it
// is destroyed. The shift argument is the modifier state sent along with the key; the final true
// in Release makes the event a key-up.
struct HotKeyBox : ::testing::Test {
    HotKeyServicesGuard Guard;
    THotKey Box{nullptr};

    void Press(uint16_t key, uint8_t shift = 0) { SendKeyToWidget(Box.NativeWidget(), key, shift); }
    void Release(uint16_t key, uint8_t shift = 0) { SendKeyToWidget(Box.NativeWidget(), key, shift, true); }
};

} // namespace

TEST_F(HotKeyBox, StartsWithNone) {
    EXPECT_EQ(Box.Text(), "(None)");
    EXPECT_EQ(Box.ShownKeyCode(), 0u);
    EXPECT_TRUE(Box.SupportsComplexHotKeys());
}

// The key itself counts together with the state passed along. Pressing Shift with Ctrl held shows
// both prefixes. A release still carries the bit of the key being released and the box drops it:
// Ctrl released with Ctrl and Shift passed leaves Shift+.
TEST_F(HotKeyBox, ModifiersShowTheCombinationBeingBuilt) {
    Press(kVkControlKey);
    EXPECT_EQ(Box.Text(), "Ctrl+");
    // Ctrl+ has five characters, so the caret stands behind the text.
    EXPECT_EQ(Box.CaretPosition(), 5);
    Press(kVkShiftKey, kShiftByteCtrl);
    EXPECT_EQ(Box.Text(), "Ctrl+Shift+");
    Release(kVkControlKey, kShiftByteCtrl | kShiftByteShift);
    EXPECT_EQ(Box.Text(), "Shift+");
    Release(kVkShiftKey, kShiftByteShift);
    EXPECT_EQ(Box.Text(), "(None)");
}

// A keystroke that would type a character is refused and leaves code 0; with Ctrl or Alt it
// becomes a combination. Ctrl+Shift+Space is still refused, while F5 and Tab are taken without a
// modifier.
TEST_F(HotKeyBox, TakesCombinationsNotTyping) {
    struct Case { uint16_t Key; uint8_t Shift; uint32_t Code; const char* Text; const char* Why; };
    for (const Case& c : std::vector<Case>{
             {'A', 0, 0, "(None)", "plain typing"},
             {'A', kShiftByteShift, 0, "(None)", "Shift with a character key"},
             {kVkSpace, 0, 0, "(None)", "Space alone"},
             {kVkSpace, kShiftByteCtrl | kShiftByteShift, 0, "(None)", "Space types with Ctrl+Shift"},
             {'A', kShiftByteCtrl, MakeKeyCode(kShiftByteCtrl, 'A'), "Ctrl+A", "Ctrl+A"},
             {'A', kShiftByteAlt, MakeKeyCode(kShiftByteAlt, 'A'), "Alt+A", "Alt+A"},
             {kVkSpace, kShiftByteCtrl, MakeKeyCode(kShiftByteCtrl, kVkSpace), "Ctrl+Space", "Ctrl+Space"},
             {kVkF1 + 4, 0, MakeKeyCode(0, kVkF1 + 4), "F5", "a key that types nothing"},
             {kVkTab, 0, MakeKeyCode(0, kVkTab), "Tab", "Tab is part of a combination"},
             {kVkCapital, 0, 0, "(None)", "Caps Lock"},
             {kVkEscape, 0, 0, "(None)", "Esc outside a dialog clears"},
             {kVkScroll, kShiftByteCtrl, 0, "(None)", "Scroll Lock"},
         }) {
        SCOPED_TRACE(c.Why);
        // The rows share one box, so each has to start from an empty combination.
        Box.SetHotKey(0);
        Press(c.Key, c.Shift);
        EXPECT_EQ(Box.ShownKeyCode(), c.Code);
        EXPECT_EQ(Box.Text(), c.Text);
    }
}

TEST_F(HotKeyBox, APrefixKeyWaitsForTheSecondStroke) {
    const uint32_t prefix = MakeKeyCode(kShiftByteCtrl, 'K');
    // Makes Ctrl+K the one prefix key; the box then waits for a second stroke instead of treating
    // the code as complete.
    HotKeyServices().IsPrefixKey = [&](uint32_t code) { return code == prefix; };
    Press('K', kShiftByteCtrl);
    EXPECT_EQ(Box.Text(), "Ctrl+K, ");
    EXPECT_TRUE(Box.AwaitingSecondKey());
    Press(kVkControlKey, kShiftByteCtrl);
    EXPECT_EQ(Box.Text(), "Ctrl+K, ") << "a modifier alone changes nothing";
    // Ctrl is still held for the second stroke, yet only its key is kept: the code holds a plain
    // 'B' and the text ends in B, not in Ctrl+B.
    Press('B', kShiftByteCtrl);
    EXPECT_EQ(Box.ShownKeyCode(), MakeKeyCode(kShiftByteCtrl, 'K', 'B'));
    EXPECT_EQ(Box.Text(), "Ctrl+K, B");
    EXPECT_FALSE(Box.AwaitingSecondKey());

    Box.SetSupportsComplexHotKeys(false);
    // The hook still calls Ctrl+K a prefix. With complex hot keys off no second stroke can follow,
    // so the box refuses the key and does not keep it as a single stroke.
    Press('K', kShiftByteCtrl);
    EXPECT_EQ(Box.Text(), "(None)") << "no prefix keys without two strokes";
}

TEST_F(HotKeyBox, ClearKeyIsThePadsFiveUnlessAltAlone) {
    // The pad's 5 sends the Clear key when Num Lock is off, so the box stores it as kVkNumpad5.
    // With Alt as the only modifier the Clear code itself is kept.
    Press(kVkClear, kShiftByteCtrl);
    EXPECT_EQ(Box.ShownKeyCode(), MakeKeyCode(kShiftByteCtrl, kVkNumpad5));
    EXPECT_EQ(Box.Text(), "Ctrl+5 (NumPad)");
    Press(kVkClear, kShiftByteAlt);
    EXPECT_EQ(Box.ShownKeyCode(), MakeKeyCode(kShiftByteAlt, kVkClear));
}

// The hook ignores the code it gets, so reading custom for F1 shows that the manager's text
// replaces the default one.
TEST_F(HotKeyBox, TheManagersTextIsShown) {
    HotKeyServices().KeyCodeToText = [](uint32_t) { return std::string("custom"); };
    Box.SetHotKey(MakeKeyCode(0, kVkF1));
    EXPECT_EQ(Box.Text(), "custom");
}

// --- In a dialog ------------------------------------------------------------

TEST(HotKeyInDialogTest, EscClosesADialogWithACancelButton) {
    HotKeyServicesGuard guard;
    TStdDlgForm dialog(nullptr, 300, 120);
    // The box sits on the dialog's widget and is declared after the dialog, so it is destroyed
    // before its parent.
    THotKey box(dialog.Widget());
    dialog.Show();
    SendKeyToWidget(box.NativeWidget(), kVkControlKey, 0);
    EXPECT_EQ(box.Text(), "Ctrl+");
    // Outside a dialog the box clears itself on Esc, so the unchanged Ctrl+ shows that the key
    // stopped at the form.
    SendKeyToWidget(box.NativeWidget(), kVkEscape, 0);
    EXPECT_EQ(dialog.ModalResult(), 2) << "Esc went to the form first and pressed Cancel";
    EXPECT_EQ(box.Text(), "Ctrl+") << "the box never saw Esc";
}
