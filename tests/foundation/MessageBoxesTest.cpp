/*
 * Runs the message box functions against a scripted dialog, so no test needs a user. The script
 * set with SetMessageDialog stands where the window would be: it receives the message as built,
 * and its answer travels back through the code under test as a modal result and, if the box was
 * ticked, as a stored answer byte. Options, presets, queue, sound log and shown-message log are
 * global, so each case depends on the reset in SetUp. Presets in MessageDlgInfo must be set after
 * that reset and just before the call they are meant for.
 */
#include "foundation/ui/MessageBoxes.h"

#include "foundation/settings/OptionsHolder.h"
#include "foundation/sound/Sounds.h"
#include "foundation/ui/OptionalMessages.h"
#include "platform/MessageDialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Every test answers from a script and starts from fresh options, no
// presets, an empty queue and no recorded messages or sounds.
class MessageBoxesTest : public testing::Test {
protected:
    // AnswerRules also calls this by hand for each table row, so it has to reset everything a
    // single message can change, not just what the framework's one call per test would need.
    void SetUp() override {
        ResetOptionsHolder();
        MessageDlgInfo() = TMessageDlgInfo{};
        MessagesSuppressed = false;
        MessageQueue().clear();
        ClearShownMessages();
        ClearPlayedEvents();
        platform::SetApplicationTerminating(false);
        m_asked.clear();
        // A default script, so tests that only look at the window built need not set an answer. It
        // replies OK even to button sets without an OK button.
        Answer(TMessageAnswer(kResultOK));
    }
    // The script captures this, and service hooks capture test locals by reference. Both are
    // dropped here so that no later message can call into a finished test.
    void TearDown() override {
        SetMessageDialog(nullptr);
        ResetMessageBoxServices();
        platform::SetApplicationTerminating(false);
        MessagesSuppressed = false;
    }

    // Gives the same answer to each message until replaced. The message is recorded before the
    // answer returns, so m_asked counts windows that reached the script, while ShownMessages also
    // counts those shown by the plain path.
    void Answer(TMessageAnswer answer) {
        SetMessageDialog([this, answer](const TShownMessage& m) {
            m_asked.push_back(m);
            return answer;
        });
    }

    // Bit 7 set means the answer is remembered, and the low bits hold the button kind: 128 is Yes,
    // 129 is No, 130 is OK, 137 is Yes to All. The at() call throws when the vector is shorter
    // than the number, so tests with short vectors check the size first.
    uint8_t& AnswerByte(size_t number) { return Options().Internal.OptMsgs.at(number); }

    // Copies in the order asked, so a test can inspect them after the call has returned.
    std::vector<TShownMessage> m_asked;
};

// Covers both directions of the answer byte: when it answers without a window, and when a shown
// window may change it. Closing, Esc and Cancel leave the byte alone even with the box ticked.
TEST_F(MessageBoxesTest, AnswerRules) {
    struct Case {
        uint16_t Buttons;
        uint8_t Number;    // kNoButton: a plain message
        uint8_t ByteBefore; // the answer byte of message 0
        TMessageAnswer Answer;
        // The modal result, which is numbered differently from the button kind in the byte: Yes is
        // kind 0 but result 6, No is kind 1 but result 7.
        uint16_t Result;
        uint8_t ByteAfter;
        // Also decides whether a sound and a shown-message record are expected, since a remembered
        // answer must leave neither.
        bool Asked;
        const char* Why;
    };
    const uint8_t plain = kNoButton;
    // In the second row 134 is 128 + 6, so bit 7 gives the answer at once and kind 6 maps to
    // result 5, Ignore. In the fourth row 6 is the same kind without bit 7, so the script is asked
    // and its No gives 7.
    for (const Case& c : std::vector<Case>{
             {kButtonsYesNo, 0, 128, TMessageAnswer(kResultNo), 6, 128, false, "remembered Yes answers at once"},
             {kButtonsNoIgnore, 0, 134, TMessageAnswer(kResultNo), 5, 134, false, "the low bits are a kind: 6 is Ignore"},
             {kButtonsYesNo, 0, 0x80 | kBtnYesToAll, TMessageAnswer(kResultNo), 10, 0x89, false, "remembered Yes to All"},
             {kButtonsYesNo, 0, 6, TMessageAnswer(kResultNo), 7, 6, true, "bit 7 clear is asked"},
             {kButtonsYesNo, 0, 0xFF, TMessageAnswer(kResultNo), 7, 0xFF, true,
              "a remembered kind outside 0 to 10 is asked again, never read past the results"},
             {kButtonsYesNo, plain, 134, TMessageAnswer(kResultNo), 7, 134, true, "a plain message ignores the bytes"},
             {kButtonsYesNo, 0, 0, TMessageAnswer::CloseBox(), 7, 0, true, "close box on Yes/No gives No"},
             {kButtonsOK, 0, 0, TMessageAnswer::CloseBox(), 1, 0, true, "close box on OK gives OK"},
             {kButtonsYesNoCancel, 0, 0, TMessageAnswer::CloseBox(), 2, 0, true, "close box with Cancel stays 2"},
             {kButtonsNoIgnore, 0, 0, TMessageAnswer::CloseBox(), 7, 0, true, "No and Ignore: close box gives No"},
             {kButtonsCancelRetry, 0, 0, TMessageAnswer::CloseBox(), 2, 0, true, "Cancel and Retry stays 2"},
             {kButtonsYesNo, 0, 0, TMessageAnswer::CloseBox(true), 7, 0, true, "ticked box and close box remember nothing"},
             {kButtonsYesNo, 0, 0, TMessageAnswer::Esc(true), 7, 0, true, "Esc presses No but remembers nothing"},
             {kButtonsOK, 0, 0, TMessageAnswer::Esc(true), 1, 0, true, "Esc on OK alone presses OK"},
             {kButtonsYesNoCancel, 0, 0, TMessageAnswer(kResultCancel, true), 2, 0, true,
              "ticked box and Cancel remember nothing"},
             {kButtonsYesNo, 0, 0, TMessageAnswer(kResultNo, true), 7, 129, true, "ticked box and No remember No"},
             {kButtonsOK, 0, 0, TMessageAnswer(kResultOK, true), 1, 130, true, "ticked box and OK remember OK"},
             {kButtonsYesNoYesToAll, 0, 0, TMessageAnswer(kResultYesToAll, true), 10, 137, true,
              "ticked box and Yes to All"},
             {kButtonsYesNo, 0, 0, TMessageAnswer(kResultYes, false), 6, 0, true, "unticked box remembers nothing"},
         }) {
        SCOPED_TRACE(c.Why);
        // Clears the logs of the previous row and restores the options. It must come first, as it
        // would otherwise wipe the byte, script and number set below.
        SetUp();
        AnswerByte(0) = c.ByteBefore;
        Answer(c.Answer);
        // The optional number is handed over as a preset, because ShowMessageBox itself has no
        // parameter for it.
        MessageDlgInfo().OptionalId = c.Number;
        EXPECT_EQ(ShowMessageBox("Question?", kMsgConfirm, c.Buttons), c.Result);
        EXPECT_EQ(AnswerByte(0), c.ByteAfter);
        EXPECT_EQ(m_asked.size(), c.Asked ? 1u : 0u);
        EXPECT_EQ(PlayedEvents().size(), c.Asked ? 1u : 0u) << "sound only when shown";
        EXPECT_EQ(ShownMessages().size(), c.Asked ? 1u : 0u);
    }
}

// The second script would say Yes, so getting 7 again proves that the stored No was used and the
// script was not called.
TEST_F(MessageBoxesTest, RememberedAnswerStaysAcrossCalls) {
    Answer(TMessageAnswer(kResultNo, true));
    EXPECT_EQ(ShowOptionalMessage("File \"a\" is used by another program. Make a copy?", kMsgConfirm, 0), 7);
    Answer(TMessageAnswer(kResultYes));
    EXPECT_EQ(ShowOptionalMessage("File \"a\" is used by another program. Make a copy?", kMsgConfirm, 0), 7);
    EXPECT_EQ(m_asked.size(), 1u);
    EXPECT_EQ(AnswerByte(0), 129);
    // The number is cleared after a silently answered message too. Otherwise the next plain
    // message would be taken for optional message 0.
    EXPECT_EQ(MessageDlgInfo().OptionalId, kNoButton);
}

// With 3 bytes stored, message 49 has none. That counts as not remembered, and storing the answer
// lengthens the vector to at least 50 entries.
TEST_F(MessageBoxesTest, ShortAnswerBytesAreAskedAndGrownWhenRemembered) {
    // Bytes from a damaged settings value may be fewer than the messages.
    Options().Internal.OptMsgs.assign(3, 0);
    Answer(TMessageAnswer(kResultYes, true));
    EXPECT_EQ(ShowOptionalMessage("text", kMsgConfirm, 49), 6);
    ASSERT_GE(Options().Internal.OptMsgs.size(), 50u);
    EXPECT_EQ(AnswerByte(49), 128);
}

// Kinds 0 to 3 play events 1000 to 1003, and kind 4 plays nothing. Suppression then has to stop
// the window, sound, queue entry and hook together.
TEST_F(MessageBoxesTest, SoundsAndSuppression) {
    for (uint8_t kind = 0; kind < 5; ++kind) {
        ClearPlayedEvents();
        ShowMessageBox("x", kind, kButtonsOK);
        std::vector<int32_t> expected;
        if (kind < 4)
            expected.push_back(1000 + kind);
        EXPECT_EQ(PlayedEvents(), expected) << int(kind);
    }

    ClearPlayedEvents();
    // The loop above left five recorded messages, which would hide whether the suppressed one was
    // asked.
    m_asked.clear();
    int shownHooks = 0;
    MessageBoxServices().MessageShown = [&] { ++shownHooks; };
    MessagesSuppressed = true;
    // The result is Cancel although the Yes/No set has no such button, so callers must expect it
    // from any set.
    EXPECT_EQ(ShowMessageBox("x", kMsgError, kButtonsYesNo), kResultCancel);
    QueueMessage("queued", kMsgWarning, kButtonsOK);
    EXPECT_TRUE(m_asked.empty());
    EXPECT_TRUE(PlayedEvents().empty());
    EXPECT_TRUE(MessageQueue().empty());
    EXPECT_EQ(shownHooks, 0);
    MessagesSuppressed = false;
    ShowInfo("x");
    EXPECT_EQ(shownHooks, 1);
}

// The shortcuts fix the kind and the OK button, and the caption follows from the kind. Queueing
// only stores the message with its optional number, or kNoButton when none is given.
TEST_F(MessageBoxesTest, ShortcutsAndQueue) {
    ShowInfo("i");
    ShowWarning("w");
    ShowError("e");
    ASSERT_EQ(m_asked.size(), 3u);
    EXPECT_EQ(m_asked[0].Kind, kMsgInformation);
    EXPECT_EQ(m_asked[0].Caption, "Information");
    EXPECT_EQ(m_asked[1].Caption, "Warning");
    EXPECT_EQ(m_asked[2].Caption, "Error");
    for (const TShownMessage& m : m_asked)
        EXPECT_EQ(m.Buttons, kButtonsOK);

    QueueMessage("The Quillane hyphenation module is not installed.", kMsgWarning, kButtonsOK, 26);
    QueueMessage("plain", kMsgError, kButtonsYesNo);
    ASSERT_EQ(MessageQueue().size(), 2u);
    EXPECT_EQ(MessageQueue()[0].OptionalId, 26);
    EXPECT_EQ(MessageQueue()[1].OptionalId, kNoButton);
    EXPECT_EQ(MessageQueue()[1].Buttons, kButtonsYesNo);
    EXPECT_EQ(m_asked.size(), 3u) << "queued messages wait for the main window";
}

// Each ampersand is doubled in MessageDlgInfo().Msg, so one becomes two and two become four. The
// recorded message and the platform request keep the caller's text.
TEST_F(MessageBoxesTest, AmpersandShowsLiterally) {
    ShowInfo("Tom & Jerry && co");
    EXPECT_EQ(MessageDlgInfo().Msg, "Tom && Jerry &&&& co");
    ASSERT_EQ(m_asked.size(), 1u);
    EXPECT_EQ(m_asked[0].Text, "Tom & Jerry && co");
    EXPECT_EQ(MessageDlgRequest(m_asked[0]).Text, "Tom & Jerry && co");
}

// The cancel button is Cancel if present, else No, else OK, else kNoButton. The default falls back
// to kBtnCancel even when that button is not in the set, as the No/Ignore and Abort/Ignore rows
// show.
TEST_F(MessageBoxesTest, DefaultAndCancelButtons) {
    struct Case {
        uint16_t Buttons;
        std::vector<uint8_t> Order;
        uint8_t Default, Cancel;
    };
    for (const Case& c : std::vector<Case>{
             {kButtonsOK, {kBtnOK}, kBtnOK, kBtnOK},
             {kButtonsYesNo, {kBtnYes, kBtnNo}, kBtnYes, kBtnNo},
             {kButtonsYesNoCancel, {kBtnYes, kBtnNo, kBtnCancel}, kBtnYes, kBtnCancel},
             {kButtonsCancelRetry, {kBtnCancel, kBtnRetry}, kBtnRetry, kBtnCancel},
             {kButtonsNoIgnore, {kBtnNo, kBtnIgnore}, kBtnCancel, kBtnNo},
             {uint16_t(1u << kBtnAbort | 1u << kBtnIgnore), {kBtnAbort, kBtnIgnore}, kBtnCancel, kNoButton},
         }) {
        SCOPED_TRACE(c.Buttons);
        // Needed for the size check below, since the fixture is reset only once for the whole
        // table.
        m_asked.clear();
        ShowMessageBox("x", kMsgConfirm, c.Buttons);
        ASSERT_EQ(m_asked.size(), 1u);
        EXPECT_EQ(m_asked[0].ButtonOrder, c.Order);
        EXPECT_EQ(m_asked[0].DefaultButton, c.Default);
        EXPECT_EQ(m_asked[0].CancelButton, c.Cancel);
        // No optional number is set, so neither the check box nor its explanation may appear.
        EXPECT_TRUE(m_asked[0].CheckBox.empty());
        EXPECT_TRUE(m_asked[0].Explanation.empty());
    }
}

// Building a window uses up the caption, default and last-button presets. The second, identical
// call shows the standard values again, so one caller's presets cannot leak into another's
// message.
TEST_F(MessageBoxesTest, PresetsApplyToTheNextWindowOnly) {
    MessageDlgInfo().Caption = "Document Statistics";
    MessageDlgInfo().DefaultButton = kBtnNo;
    MessageDlgInfo().LastButton = kBtnYes;
    ShowMessageBox("x", kMsgInformation, kButtonsYesNo);
    ShowMessageBox("x", kMsgInformation, kButtonsYesNo);
    ASSERT_EQ(m_asked.size(), 2u);
    EXPECT_EQ(m_asked[0].Caption, "Document Statistics");
    EXPECT_EQ(m_asked[0].DefaultButton, kBtnNo);
    EXPECT_EQ(m_asked[0].ButtonOrder, (std::vector<uint8_t>{kBtnNo, kBtnYes}));
    EXPECT_EQ(m_asked[1].Caption, "Information");
    EXPECT_EQ(m_asked[1].DefaultButton, kBtnYes);
    EXPECT_EQ(m_asked[1].ButtonOrder, (std::vector<uint8_t>{kBtnYes, kBtnNo}));

    // The style import puts Cancel last among five buttons.
    MessageDlgInfo().LastButton = kBtnCancel;
    // LastButton moves one button to the end and leaves the others in their order. The two extra
    // buttons are added by bit number to the ready-made set.
    ShowMessageBox("Replace style \"%s\" in destination style list with corresponding style from source style list?",
                   kMsgConfirm, kButtonsYesNoCancel | 1u << kBtnNoToAll | 1u << kBtnYesToAll);
    EXPECT_EQ(m_asked.back().ButtonOrder,
              (std::vector<uint8_t>{kBtnYes, kBtnNo, kBtnNoToAll, kBtnYesToAll, kBtnCancel}));

    // A remembered answer builds nothing, so the preset waits.
    AnswerByte(15) = 0x80 | kBtnYes;
    MessageDlgInfo().DefaultButton = kBtnNo;
    EXPECT_EQ(ShowOptionalMessage("Opening x", kMsgWarning, 15), kResultYes);
    EXPECT_EQ(MessageDlgInfo().DefaultButton, kBtnNo);
}

// ShowOptionalMessage takes no buttons from the caller: number 46 selects Yes, No and Yes to All
// from the table. The preset then puts No behind Yes to All, and the explanation must name the
// buttons in that same order.
TEST_F(MessageBoxesTest, OptionalMessageWindow) {
    MessageDlgInfo().LastButton = kBtnNo;
    ShowOptionalMessage(OptionalMessage(46).Text, kMsgWarning, 46);
    ASSERT_EQ(m_asked.size(), 1u);
    const TShownMessage& m = m_asked[0];
    EXPECT_EQ(m.Buttons, kButtonsYesNoYesToAll);
    EXPECT_EQ(m.OptionalId, 46);
    EXPECT_EQ(m.ButtonOrder, (std::vector<uint8_t>{kBtnYes, kBtnYesToAll, kBtnNo}));
    EXPECT_EQ(m.CheckBox, "Do not a&sk again");
    EXPECT_NE(m.Explanation.find("Please click on the relevant button above (^bYes^d, ^bYes to All^d, or ^bNo^d) and"),
              std::string::npos);
    EXPECT_NE(m.Explanation.find("check box before pressing ^bYes^d, ^bYes to All^d, or ^bNo^d in this dialog."),
              std::string::npos);
    // The button names go into the explanation in two places, so a leftover placeholder would mean
    // that one was not filled.
    EXPECT_EQ(m.Explanation.find("%s"), std::string::npos);
    // Turns the recorded message into what the platform window needs. The width of 110 belongs to
    // the "ask again" wording; the longer text for OK alone gets 180.
    platform::TMessageDlgRequest request = MessageDlgRequest(m);
    EXPECT_EQ(request.CheckBoxWidth, 110);
    EXPECT_EQ(request.Icon, platform::TMessageIcon::Warning);
    ASSERT_EQ(request.Buttons.size(), 3u);
    EXPECT_EQ(request.Buttons[1].Caption, "Yes to &All");
    EXPECT_EQ(request.Buttons[1].ModalResult, kResultYesToAll);
    EXPECT_TRUE(request.Buttons[0].Default);
    // No is marked as cancel here because the set has no Cancel button.
    EXPECT_TRUE(request.Buttons[2].Cancel);

    struct Case {
        uint16_t Buttons;
        const char* Names;
    };
    // Two names are joined by "or" alone, three or more by commas with ", or" before the last.
    // Cancel is left out, in keeping with the rule that it is not remembered. 0x7F0 sets bits 4 to
    // 10, but only six names are expected: bit 10 adds none.
    for (const Case& c : std::vector<Case>{{kButtonsYesNo, "(^bYes^d or ^bNo^d)"},
                                            {kButtonsYesNoCancel, "(^bYes^d or ^bNo^d)"},
                                            {uint16_t(0x7F0), "(^bAbort^d, ^bRetry^d, ^bIgnore^d, ^bAll^d, ^bNo to All^d, or ^bYes to All^d)"}}) {
        SCOPED_TRACE(c.Names);
        // Set again in each round because every message clears it.
        MessageDlgInfo().OptionalId = 3;
        ShowMessageBox("x", kMsgConfirm, c.Buttons);
        EXPECT_NE(m_asked.back().Explanation.find(c.Names), std::string::npos);
    }
}

// With a single button there is no choice to explain, so the box speaks of showing rather than
// asking. Ticking it still stores a byte: 128 + 2 for OK.
TEST_F(MessageBoxesTest, OkAloneOptionalMessageHasNoExplanation) {
    Answer(TMessageAnswer(kResultOK, true));
    ShowOptionalMessage(OptionalMessage(26).Text, kMsgWarning, 26);
    ASSERT_EQ(m_asked.size(), 1u);
    EXPECT_EQ(m_asked[0].CheckBox, "Do not &show this message again");
    EXPECT_TRUE(m_asked[0].Explanation.empty());
    EXPECT_EQ(MessageDlgRequest(m_asked[0]).CheckBoxWidth, 180);
    EXPECT_EQ(AnswerByte(26), 130);
}

// Numbers 11, 17 and 47 are empty slots with no buttons and no text. They keep their place because
// the number is also the index of the stored answer byte, so removing one would shift later
// answers to other messages.
TEST_F(MessageBoxesTest, OptionalMessageTable) {
    for (size_t n : {11u, 17u, 47u}) {
        EXPECT_EQ(OptionalMessage(n).Buttons, 0) << n;
        EXPECT_STREQ(OptionalMessage(n).Text, "") << n;
    }
    EXPECT_EQ(OptionalMessage(8).Buttons, kButtonsNoIgnore);
    EXPECT_EQ(OptionalMessage(46).Buttons, kButtonsYesNoYesToAll);
    EXPECT_EQ(OptionalMessage(35).Buttons, kButtonsOK);
    EXPECT_EQ(OptionalMessage(3).Buttons, kButtonsYesNoCancel);
    EXPECT_STREQ(OptionalMessage(48).Text, "Spellchecking complete.\r%d change(s) made.%s");
    EXPECT_STREQ(OptionalMessage(0).Text, "File \"%s\" is used by another program. Make a copy?");
    EXPECT_TRUE(std::string(OptionalMessage(50).Text).ends_with("language/dialect:\r\r%s"));
    for (size_t n = 0; n < kOptionalMessageCount; ++n) {
        // A zero button set marks an empty slot, which has no text to measure.
        if (OptionalMessage(n).Buttons) {
            EXPECT_GT(std::string(OptionalMessage(n).Text).size(), 20u) << n;
        }
    }
    // The last valid number is 50. ShowOptionalMessage must fail in the same way before it asks
    // anything.
    EXPECT_THROW(OptionalMessage(51), std::out_of_range);
    EXPECT_THROW(ShowOptionalMessage("x", kMsgConfirm, 51), std::out_of_range);
    EXPECT_TRUE(m_asked.empty());
}

// Bit 0x80 of Flags2 is cleared while the message is up and put back afterwards: 0x01F0 becomes
// 0x0170 and then 0x01F0 again. The hook is told true before and false after.
TEST_F(MessageBoxesTest, SpellCheckingPausesWhileTheMessageIsUp) {
    std::vector<bool> paused;
    MessageBoxServices().SetSpellCheckPausedByMessage = [&](bool p) { paused.push_back(p); };
    uint16_t duringFlags = 0;
    SetMessageDialog([&](const TShownMessage&) {
        // Read inside the script, as the change cannot be seen once the call has returned.
        duringFlags = Options().Flags2;
        return TMessageAnswer(kResultOK);
    });
    Options().Flags2 = 0x01F0;
    ShowInfo("x");
    EXPECT_EQ(duringFlags, 0x0170);
    EXPECT_EQ(Options().Flags2, 0x01F0);
    EXPECT_EQ(paused, (std::vector<bool>{true, false}));

    paused.clear();
    // The bit is already off, so there is nothing to pause. The hook gets false both times, and
    // the bit must not be switched on at the end.
    Options().Flags2 = 0x0170;
    ShowInfo("x");
    EXPECT_EQ(Options().Flags2, 0x0170);
    EXPECT_EQ(paused, (std::vector<bool>{false, false}));
}

// While the application terminates, the script is bypassed: the message is recorded as plain, its
// sound still plays and the result is Cancel. A window that throws ends on the same path.
TEST_F(MessageBoxesTest, PlainPathWhenTerminatingOrTheWindowFails) {
    platform::SetApplicationTerminating(true);
    EXPECT_EQ(ShowMessageBox("Bye", kMsgConfirm, kButtonsYesNo), kResultCancel);
    EXPECT_TRUE(m_asked.empty());
    ASSERT_EQ(ShownMessages().size(), 1u);
    EXPECT_TRUE(ShownMessages()[0].Plain);
    EXPECT_EQ(PlayedEvents(), (std::vector<int32_t>{1003}));
    platform::SetApplicationTerminating(false);

    Options().Flags2 = 0x01F0;
    // The return type is spelled out because a lambda that only throws would be deduced as
    // returning void.
    SetMessageDialog([](const TShownMessage&) -> TMessageAnswer { throw std::runtime_error("no window"); });
    EXPECT_EQ(ShowMessageBox("x", kMsgConfirm, kButtonsYesNo), kResultCancel);
    // One record from the terminating case, then two from this call: the window that failed and
    // the plain message that replaced it.
    ASSERT_EQ(ShownMessages().size(), 3u);
    EXPECT_TRUE(ShownMessages()[2].Plain);
    // The flag bit must be restored even when the window is left by an exception.
    EXPECT_EQ(Options().Flags2, 0x01F0);
}

// Without a script the default button answers. For No and Ignore the default is kBtnCancel, which
// is not in the set, so the first button, No, is taken. Each message still counts as shown.
TEST_F(MessageBoxesTest, OffscreenWithoutScriptAnswersTheDefaultButton) {
    SetMessageDialog(nullptr);
    EXPECT_EQ(ShowMessageBox("x", kMsgConfirm, kButtonsNoIgnore), kResultNo) << "no default in the set: the first";
    EXPECT_EQ(ShowError("e"), kResultOK);
    EXPECT_EQ(ShowMessageBox("x", kMsgConfirm, kButtonsYesNo), kResultYes);
    // A question whose safe answer is preset as the default gets that answer.
    MessageDlgInfo().DefaultButton = 1;
    // Button 1 is No, so the preset turns the Yes of the previous call into No.
    EXPECT_EQ(ShowMessageBox("x", kMsgConfirm, kButtonsYesNo), kResultNo);
    EXPECT_EQ(ShownMessages().size(), 4u);

    // Scripts that answer with a bare modal result still work.
    SetMessageDialog([](const TShownMessage&) { return kResultNo; });
    EXPECT_EQ(ShowMessageBox("x", kMsgConfirm, kButtonsYesNoCancel), kResultNo);
}

// The real window for the asynchronous-sound warning, driven through the
// script: Yes, Yes to All, No with the "Do not ask again" box.
TEST_F(MessageBoxesTest, RealWindowForYesYesToAllNo) {
    // Copied out of the script because the form is destroyed when the script returns.
    std::vector<platform::TMessageDlgControl> controls;
    int clientHeightClosed = 0, clientHeightOpen = 0;
    SetMessageDialog([&](const TShownMessage& m) {
        platform::TMessageDlgForm form(MessageDlgRequest(m));
        // Taken before the box is ticked, so the positions checked below are those of the closed
        // window.
        controls = form.Controls();
        clientHeightClosed = form.ClientHeight();
        // Ticking opens the explanation, so the height is read once before and once after.
        form.ClickCheckBox();
        clientHeightOpen = form.ClientHeight();
        // The index follows the window order Yes, Yes to All, No, so 1 presses Yes to All. The
        // preset below, which puts No last, is what makes this hold.
        form.ClickButton(1);
        platform::TMessageDlgResult r = form.Result();
        return TMessageAnswer(r.ModalResult, r.CheckBoxTicked);
    });
    MessageDlgInfo().LastButton = kBtnNo;
    EXPECT_EQ(ShowOptionalMessage(OptionalMessage(46).Text, kMsgWarning, 46), kResultYesToAll);
    EXPECT_EQ(AnswerByte(46), 0x80 | kBtnYesToAll);
    EXPECT_GT(clientHeightOpen, clientHeightClosed);

    using TKind = platform::TMessageDlgControl::TKind;
    std::vector<std::string> buttons;
    // Carries the right edge of the previous button, so each button must start beyond the one
    // before it.
    int lastRight = 0;
    for (const platform::TMessageDlgControl& c : controls) {
        SCOPED_TRACE(c.Text);
        if (c.Kind == TKind::Button) {
            buttons.push_back(c.Text);
            EXPECT_GT(c.Bounds.Left, lastRight) << "left to right, apart";
            lastRight = c.Bounds.Right;
        }
        if (c.Kind == TKind::Explanation || c.Kind == TKind::Bevel)
            continue; // below the visible area until the box is ticked
        EXPECT_TRUE(c.Visible);
        // Compares the space given with the space the text needs, so a longer caption or wider
        // font shows up as clipping.
        EXPECT_GE(c.Bounds.Right - c.Bounds.Left, c.NeededWidth) << "clipped";
        EXPECT_GE(c.Bounds.Bottom - c.Bounds.Top, c.NeededHeight) << "clipped";
    }
    EXPECT_EQ(buttons, (std::vector<std::string>{"&Yes", "Yes to &All", "&No"}));
    auto checkBox = std::find_if(controls.begin(), controls.end(), [&](auto& c) { return c.Kind == TKind::CheckBox; });
    // Stops the test before the iterator is dereferenced when there is no check box.
    ASSERT_NE(checkBox, controls.end());
    EXPECT_EQ(checkBox->Text, "Do not a&sk again");
    auto firstButton = std::find_if(controls.begin(), controls.end(), [&](auto& c) { return c.Kind == TKind::Button; });
    EXPECT_LT(checkBox->Bounds.Right, firstButton->Bounds.Left) << "the box stays left of the buttons";
}

} // namespace
