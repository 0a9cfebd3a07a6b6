/*
 * Drives the numeric edits and the form manager the way a user and a dialog would: text is typed,
 * values are set or stepped, and the resulting text, value and validity are compared. In the
 * decimal style an edit holds an integer scaled by its digits after the separator, so "0.5" is 50
 * with the two digits most tests rely on. The fixture fixes the locale and answers message boxes,
 * because both influence the results. The later tests bind several edits to a manager, which on a
 * change runs a read handler and then a write handler, sparing edits whose text can't be read.
 */
#include "foundation/ui/NumericInput.h"

#include "foundation/ui/MessageBoxes.h"
#include "platform/Environment.h"
#include "platform/Forms.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace platform;

namespace {

// Locale, dialog handler and message list are shared by the whole process, not held by an edit, so
// they are set up afresh for each test.
class NumericInputTest : public testing::Test {
protected:
    void SetUp() override {
        SetUserLocaleTagOverride("en-US");
        // Answering at once keeps a test from waiting for a user.
        SetMessageDialog([](const TShownMessage&) { return TMessageAnswer(kResultOK); });
        ClearShownMessages();
    }
    // Tests may switch the locale inside their loops without restoring it, since it is reset here.
    void TearDown() override {
        SetUserLocaleTagOverride("");
        SetMessageDialog(nullptr);
    }
    // The value the edit takes when the user types the text.
    static std::optional<int32_t> Typed(TValidationEdit& edit, const std::string& text) {
        // Validity has to be asked before the value. Unreadable text leaves the previous number in
        // Value(), which would otherwise look like the result of the typing.
        edit.SetText(text);
        if (!edit.IsValid())
            return std::nullopt;
        return edit.Value();
    }
};

} // namespace

// The value is divided by ten to the power of the digits and trailing zeros are dropped: 1250 with
// 2 digits is 12.50 and shows "12.5", while 1200 loses its separator too. -5 is the delicate row:
// its whole part is 0, which has no sign, yet the minus must still appear.
TEST_F(NumericInputTest, DecimalsShowWithTheirTail) {
    struct Case { int32_t Value; int32_t Digits; const char* Tail; const char* Locale; const char* Text; };
    for (const Case& c : std::vector<Case>{
             {1250, 2, "", "en-US", "12.5"},
             {1200, 2, "", "en-US", "12"},
             {5, 2, "", "en-US", "0.05"},
             {-5, 2, "", "en-US", "-0.05"},
             {0, 2, "", "en-US", "0"},
             {1000, 2, "", "en-US", "10"},
             {1250, 2, " pt", "de-DE", "12,5 pt"},
             {-42, 0, " cm", "en-US", "-42 cm"},
             {std::numeric_limits<int32_t>::min(), 0, "", "en-US", "-2147483648"}}) {
        SCOPED_TRACE(c.Text);
        SetUserLocaleTagOverride(c.Locale);
        TValidationEdit edit(nullptr);
        edit.SetNrOfDigitsAfterSeparator(c.Digits);
        edit.SetTailString(c.Tail);
        EXPECT_EQ(edit.FormatValue(c.Value), c.Text);
    }
}

// These styles show the bare number, without the tail and without decimals, so 1250 in style 5 is
// not "12.5". Note symbols go round in fours: 1 is one star, 5 two stars, and 6 is the second
// symbol doubled. Zero and negative numbers show nothing in that style.
TEST_F(NumericInputTest, OtherStylesShowListNumbers) {
    struct Case { int32_t Style; int32_t Value; const char* Text; };
    for (const Case& c : std::vector<Case>{{kEditUpperRoman, 14, "XIV"},
                                           {kEditLowerRoman, 14, "xiv"},
                                           {kEditUpperLetter, 29, "CC"},
                                           {kEditLowerLetter, 3, "c"},
                                           {kEditLeadingZero, 7, "07"},
                                           {kEditLeadingZero, 12, "12"},
                                           {kEditNoteSymbols, 1, "*"},
                                           {kEditNoteSymbols, 6, "\x86\x86"},
                                           {kEditNoteSymbols, 0, ""},
                                           {kEditNoteSymbols, -3, ""},
                                           {5, 1250, "1250"}}) {
        SCOPED_TRACE(c.Text);
        TValidationEdit edit(nullptr);
        // The tail is set so that the rows prove it is left out.
        edit.SetTailString(" pt");
        edit.NumberStyle = c.Style;
        EXPECT_EQ(edit.FormatValue(c.Value), c.Text);
    }
}

// Decimal text is scaled by 100 and cut, not rounded: "12.257" gives 1225, not 1226. List styles
// are not scaled, so "xiv" is 14 and "CC" is 26 + 3 = 29.
TEST_F(NumericInputTest, TypedTextGivesTheValue) {
    struct Case { int32_t Style; const char* Locale; const char* Text; std::optional<int32_t> Value; const char* Why; };
    for (const Case& c : std::vector<Case>{
             {0, "de-DE", "12,25 pt", 1225, "German separator with the unit"},
             {0, "en-US", "12.257", 1225, "extra digits are cut"},
             {0, "en-US", "12", 1200, "no separator"},
             {0, "en-US", ",5", 50, "a comma when the locale's separator is absent"},
             {0, "en-US", "-.5", -50, "a leading zero is put in"},
             {0, "en-US", "12pt", 1200, "the unit without its blank"},
             {0, "en-US", "abc", std::nullopt, "letters alone"},
             {0, "en-US", "", std::nullopt, "nothing typed"},
             {0, "en-US", "99999999999", std::nullopt, "beyond 32 bits"},
             {0, "en-US", "+7", 700, "a plus sign"},
             {0, "en-US", "1001", std::nullopt, "above Max"},
             {kEditLowerRoman, "en-US", "xiv", 14, "Roman, lower case"},
             {kEditUpperRoman, "en-US", "XJV", std::nullopt, "no Roman digit"},
             {kEditUpperLetter, "en-US", "c", 3, "a letter"},
             {kEditUpperLetter, "en-US", "CC", 29, "a doubled letter"},
             {kEditUpperLetter, "en-US", "CD", std::nullopt, "two letters"},
             {kEditNoteSymbols, "en-US", "**", 5, "doubled star"},
             {kEditNoteSymbols, "en-US", "*\x86", std::nullopt, "mixed symbols"},
             {kEditNoteSymbols, "en-US", "x", std::nullopt, "no note symbol"}}) {
        SCOPED_TRACE(c.Why);
        SetUserLocaleTagOverride(c.Locale);
        TValidationEdit edit(nullptr);
        // The limits are in scaled units: 100000 stands for 1000.00, so "1001" becomes 100100 and
        // is refused. The negative minimum lets "-.5" through as -50.
        edit.Min = -1000;
        edit.Max = 100000;
        edit.SetTailString(" pt");
        edit.NumberStyle = c.Style;
        EXPECT_EQ(Typed(edit, c.Text), c.Value);
    }
}

// The result is the scaled number as text, with the separator removed and the fraction cut or
// padded to N digits: "3." with 1 digit gives "30". A missing whole part becomes 0, hence "050".
// With 0 digits the text comes back unchanged, separator included.
TEST_F(NumericInputTest, FixedPointText) {
    struct Case { const char* Text; int32_t N; const char* Result; };
    for (const Case& c : std::vector<Case>{{"12.345", 2, "1234"}, {"12", 2, "1200"}, {",5", 2, "050"},
                                           {"abc", 2, ""}, {"12.5", 0, "12.5"}, {"3.", 1, "30"}}) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(DecimalToFixedPointText(c.Text, c.N), c.Result);
    }
}

TEST_F(NumericInputTest, ParseTextHandlerReadsItsOwnNotation) {
    TValidationEdit edit(nullptr);
    // Returning false leaves the text to the usual reading, which is why "0.3" still gives 30.
    edit.ParseText = [](const std::string& text, int32_t& value) {
        if (text != "auto")
            return false;
        value = 0;
        return true;
    };
    // Starting from 50 makes the 0 below visibly the handler's result.
    edit.SetValue(50);
    EXPECT_EQ(Typed(edit, "auto"), 0);
    EXPECT_EQ(Typed(edit, "0.3"), 30);
}

TEST_F(NumericInputTest, InvalidTextKeepsTheLastValue) {
    TValidationEdit edit(nullptr);
    int changes = 0;
    edit.OnValueChanged = [&](TComponent*) { ++changes; };
    edit.SetText("0.4");
    EXPECT_EQ(edit.Value(), 40);
    edit.SetText("0.4x");
    EXPECT_FALSE(edit.IsValid());
    EXPECT_EQ(edit.Value(), 40);
    EXPECT_EQ(edit.Text(), "0.4x");
    // Unreadable text is reported as a change as well, although the value stays at 40.
    EXPECT_EQ(changes, 2);
}

// A value out of range is ignored, not moved to the nearest limit: 150 leaves 10 in place instead
// of giving 100. The limits are the edit's defaults, and a value equal to the upper one is
// accepted.
TEST_F(NumericInputTest, SetValueHonoursTheRange) {
    struct Case { bool RangeCheck; int32_t Set; int32_t Expect; };
    for (const Case& c : std::vector<Case>{{true, 150, 10}, {false, 150, 150}, {true, 100, 100}, {true, -1, 10}}) {
        SCOPED_TRACE(c.Set);
        TValidationEdit edit(nullptr);
        // The starting value tells a refused call from one that clamps.
        edit.SetValue(10);
        edit.RangeCheck = c.RangeCheck;
        edit.SetValue(c.Set);
        EXPECT_EQ(edit.Value(), c.Expect);
    }
}

// Being empty hides the number without discarding it, so 25 is shown again as "0.25" once the
// state is lifted.
TEST_F(NumericInputTest, EmptyEditShowsNothing) {
    TValidationEdit edit(nullptr);
    edit.SetValue(25);
    edit.SetEmpty(true);
    EXPECT_EQ(edit.Text(), "");
    EXPECT_TRUE(edit.Empty());
    // Change tracking must still be on after the text was cleared by code, or later typing would
    // go unnoticed.
    EXPECT_TRUE(edit.TrackChanges);
    edit.SetEmpty(false);
    EXPECT_EQ(edit.Text(), "0.25");
    edit.SetEmpty(true);
    // Loading must not bring the hidden number back into the text.
    edit.Loaded();
    EXPECT_EQ(edit.Text(), "");
    // Typing into an empty edit gives it a value again.
    edit.SetText("0.5");
    EXPECT_FALSE(edit.Empty());
    EXPECT_EQ(edit.Value(), 50);
}

// The value is first cut to a multiple of the step, then moved, then clamped. 155 becomes 150 and
// goes to 160 or 140. -155 is cut toward zero to -150 and goes to -140. 5 down by 10 is cut to 0,
// reaches -10 and ends at Min. A step of 0 has to return early, since nothing can be cut to a
// multiple of 0.
TEST_F(NumericInputTest, StepsCutToTheStepFirst) {
    struct Case { int32_t From, Step, Min, Max, To; const char* Why; };
    for (const Case& c : std::vector<Case>{{155, 10, 0, 1000, 160, "up from between"},
                                           {155, -10, 0, 1000, 140, "down from between"},
                                           {150, 10, 0, 1000, 160, "up from a multiple"},
                                           {150, -10, 0, 1000, 140, "down from a multiple"},
                                           {1000, 10, 0, 1000, 1000, "at Max"},
                                           {5, -10, 0, 1000, 0, "below Min clamps"},
                                           {-155, 10, -1000, 1000, -140, "negative values cut toward zero"},
                                           {150, 0, 0, 1000, 150, "a step of 0 changes nothing"}}) {
        SCOPED_TRACE(c.Why);
        TUpDownEdit edit(nullptr);
        // The limits go in before the value, because a range check against the old ones could
        // refuse it.
        edit.Min = c.Min;
        edit.Max = c.Max;
        edit.SetValue(c.From);
        int steps = 0;
        edit.OnStep = [&](TComponent*) { ++steps; };
        edit.StepValue(c.Step);
        EXPECT_EQ(edit.Value(), c.To);
        EXPECT_TRUE(edit.TrackChanges);
        // The event reports the step, not a change of value: it also fires at Max, where 1000
        // stays 1000.
        EXPECT_EQ(steps, c.Step != 0 ? 1 : 0);
    }
}

// Stepping rewrites the text from the number, which carries no plus, so the sign has to be taken
// over from what was typed.
TEST_F(NumericInputTest, StepKeepsALeadingPlus) {
    TUpDownEdit edit(nullptr);
    edit.Min = -1000;
    edit.SetText("+0.5");
    edit.StepValue(10);
    EXPECT_EQ(edit.Text(), "+0.6");
    EXPECT_EQ(edit.Value(), 60);
}

// Up and Down move by 10, the page keys by 100. A true result from the dispatch means that the
// edit handled the key.
TEST_F(NumericInputTest, KeysAndArrowsStep) {
    struct Case { uint16_t Key; int32_t Expect; };
    for (const Case& c : std::vector<Case>{{kVkUp, 510}, {kVkDown, 490}, {kVkPrior, 600}, {kVkNext, 400}}) {
        SCOPED_TRACE(c.Key);
        TUpDownEdit edit(nullptr);
        edit.Max = 1000;
        edit.SetValue(500);
        EXPECT_TRUE(edit.DispatchKeyDown(c.Key, 0));
        EXPECT_EQ(edit.Value(), c.Expect);
    }
    TForm form(nullptr);
    auto* edit = new TUpDownEdit(&form);
    edit->SetParent(&form);
    edit->SetBounds(10, 20, 70, 21);
    // Disabled before the arrows exist, so that attaching has to take over the current state. The
    // later calls show that changes are passed on as well.
    edit->SetEnabled(false);
    edit->AttachUpDown();
    EXPECT_EQ(edit->UpDown->Parent(), &form);
    // The arrows sit one pixel right of the edit: 10 + 70 + 1 = 81.
    EXPECT_EQ(edit->UpDown->Left(), 81);
    EXPECT_EQ(edit->UpDown->Top(), 20);
    EXPECT_EQ(edit->UpDown->Height(), 21);
    EXPECT_FALSE(edit->UpDown->Enabled());
    edit->SetEnabled(true);
    EXPECT_TRUE(edit->UpDown->Enabled());
    edit->SetValue(50);
    // An arrow click steps by 10, like the Up key.
    edit->UpDown->ClickArrow(TUDBtnType::btNext);
    EXPECT_EQ(edit->Value(), 60);
    edit->SetVisible(false);
    EXPECT_FALSE(edit->UpDown->Visible());
}

// The message gives the limits as the user would type them, so 100 and 7200 appear as 1 and 72.
// "99" is therefore 9900 and too large. The edit sits on the second page, and a failed validation
// must bring that page to the front.
TEST_F(NumericInputTest, ValidationErrorsNameTheFault) {
    TForm form(nullptr);
    auto* pages = new TPageControl(&form);
    pages->SetParent(&form);
    new TTabSheet(&form, pages, "First");
    auto* second = new TTabSheet(&form, pages, "Second");
    auto* edit = new TValidationEdit(&form);
    edit->SetParent(second);
    edit->Min = 100;
    edit->Max = 7200;
    TDlgFormManager manager(nullptr);
    manager.AddEdit(edit);

    struct Case { const char* Text; bool Valid; const char* Message; };
    for (const Case& c : std::vector<Case>{{"12", true, nullptr},
                                           {"1x", false, "The specified number is invalid."},
                                           {"99", false, "The number must be between 1 and 72."}}) {
        SCOPED_TRACE(c.Text);
        // Messages pile up and the page stays switched, so both are reset for each row. Otherwise
        // the count of one and the page index would prove nothing.
        ClearShownMessages();
        pages->SetActivePageIndex(0);
        edit->SetText(c.Text);
        EXPECT_EQ(manager.ValidateEdits(), c.Valid);
        if (c.Valid) {
            EXPECT_TRUE(ShownMessages().empty());
            continue;
        }
        // This must be fatal, since the next lines index the first message.
        ASSERT_EQ(ShownMessages().size(), 1u);
        EXPECT_EQ(ShownMessages()[0].Text, c.Message);
        EXPECT_EQ(ShownMessages()[0].Kind, kMsgWarning);
        EXPECT_EQ(pages->ActivePageIndex(), 1);
    }
    // The edit still has the refused "99" from the last row, so it is the empty state that makes
    // it valid.
    edit->SetEmpty(true);
    EXPECT_TRUE(manager.ValidateEdits()) << "an empty edit counts as valid";
}

namespace {

// A dialog with two edits bound to one number and a mirror of it: every
// change reads all controls and writes the data back.
struct TBoundDialog {
    // The handlers capture this, so a dialog must stay where it was built: a copy's handlers would
    // still work on the first object.
    TBoundDialog() : Size(nullptr), Mirror(nullptr), Manager(nullptr) {
        Manager.AddEdit(&Size);
        Manager.AddEdit(&Mirror);
        Manager.OnGetDataFromControls = [this](TComponent* sender) {
            Reads.push_back(sender);
            // The list of unreadable edits is renewed before the write handler runs, because
            // CanSetControl goes by it.
            Manager.CollectInvalidEdits();
            // Only the sender's number is taken. When Size changes from 30 to 50, Mirror still
            // holds 30 and, being read second, would put the old number back into Data.
            if (Manager.IsUsableValue(&Size) && sender == &Size)
                Data = Size.Value();
            if (Manager.IsUsableValue(&Mirror) && sender == &Mirror)
                Data = Mirror.Value();
        };
        Manager.OnSetDataToControls = [this](TComponent*) {
            ++Writes;
            // Without this question SetValue would replace text the user is still typing.
            if (Manager.CanSetControl(&Size))
                Size.SetValue(Data);
            if (Manager.CanSetControl(&Mirror))
                Mirror.SetValue(Data);
        };
        Size.OnValueChanged = [this](TComponent*) { Manager.ControlChanged(&Size); };
        Mirror.OnValueChanged = [this](TComponent*) { Manager.ControlChanged(&Mirror); };
    }
    TValidationEdit Size, Mirror;
    TDlgFormManager Manager;
    // In the same scaled units as the edits: 30 is shown as "0.3".
    int32_t Data = 0;
    int Writes = 0;
    std::vector<TComponent*> Reads;
};

} // namespace

// A dialog can fill its controls before Active is set without its handlers reading half-filled
// controls back.
TEST_F(NumericInputTest, ManagerIsQuietUntilActive) {
    TBoundDialog dialog;
    dialog.Size.SetValue(30);
    dialog.Mirror.SetValue(40);
    EXPECT_EQ(dialog.Writes, 0);
    EXPECT_TRUE(dialog.Reads.empty());
}

TEST_F(NumericInputTest, ManagerLeavesTheEditedControlAndTypedNumbersAlone) {
    TBoundDialog dialog;
    dialog.Manager.Active = true;

    dialog.Size.SetText("0.3");
    EXPECT_EQ(dialog.Data, 30);
    EXPECT_EQ(dialog.Mirror.Text(), "0.3") << "the other control follows";
    EXPECT_EQ(dialog.Size.Text(), "0.3");
    // The manager knows a changing control only while a change is being handled.
    EXPECT_EQ(dialog.Manager.ChangingControl, nullptr);
    EXPECT_TRUE(dialog.Manager.UntouchedControls().empty());

    // A number being typed in the mirror is kept while the size changes.
    dialog.Mirror.SetText("0.");
    // "0." is valid and counts as a full change, so it takes a further character to get unreadable
    // text. Both checks are fatal because the rest depends on that state.
    ASSERT_TRUE(dialog.Mirror.IsValid()) << "a separator alone still reads as a number";
    dialog.Mirror.SetText("0.-");
    ASSERT_FALSE(dialog.Mirror.IsValid());
    dialog.Size.SetText("0.5");
    EXPECT_EQ(dialog.Mirror.Text(), "0.-");
    EXPECT_EQ(dialog.Data, 50);

    // WriteAll rewrites every control.
    dialog.Manager.WriteAll = true;
    dialog.Manager.CollectInvalidEdits();
    EXPECT_TRUE(dialog.Manager.UntouchedControls().empty());
    dialog.Mirror.SetValue(dialog.Data);
    EXPECT_EQ(dialog.Mirror.Text(), "0.5");
}

TEST_F(NumericInputTest, ManagerRulesForControls) {
    TDlgFormManager manager(nullptr);
    TValidationEdit typed(nullptr), empty(nullptr), hidden(nullptr), fine(nullptr);
    for (TValidationEdit* e : {&typed, &empty, &hidden, &fine})
        manager.AddEdit(e);
    typed.SetText("x");
    // The text comes before SetEmpty, since typing into an empty edit would end its empty state.
    empty.SetText("y");
    empty.SetEmpty(true);
    hidden.SetText("z");
    hidden.SetVisible(false);
    manager.CollectInvalidEdits();
    // Just one of three edits given unreadable text is listed: being empty or hidden takes the
    // other two out.
    EXPECT_EQ(manager.UntouchedControls(), std::vector<TControl*>{&typed});
    EXPECT_FALSE(manager.CanSetControl(&typed));
    EXPECT_FALSE(manager.IsUsableValue(&typed));
    EXPECT_FALSE(manager.IsUsableValue(&empty)) << "an empty edit's value is never read";
    EXPECT_TRUE(manager.IsUsableValue(&fine));
    // Releasing lifts the protection for this one control, although its text is still "x".
    manager.ReleaseControl(&typed);
    EXPECT_TRUE(manager.CanSetControl(&typed));

    // A write-back that empties the list does not upset the manager.
    manager.Active = true;
    manager.OnGetDataFromControls = [](TComponent*) {};
    manager.OnSetDataToControls = [&](TComponent*) { manager.CollectInvalidEdits(); };
    manager.ControlChanged(&fine);
    // The list must be empty once the change is handled, even though the handler collected it anew
    // while "x" was still in place.
    EXPECT_EQ(manager.UntouchedControls(), std::vector<TControl*>{});
}
