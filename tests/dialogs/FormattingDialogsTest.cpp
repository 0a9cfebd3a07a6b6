/*
 * Runs the font and paragraph formatting dialogs without a person and checks the records they give
 * back. A test builds a record with Chars or Pars and hands it to RunFont or RunPar; the script
 * installed there works the real controls and returns the modal result, and the slots are compared
 * once the dialog call has ended. The hooks, the preview text and the copied formats are global,
 * so TearDown has to put them back. The rule tests walk tables, with a fresh record for each row.
 * The preview tests skip the script and construct the form directly.
 */
#include "commands/CommandDialogServices.h"
#include "commands/CommandManager.h"
#include "dialogs/formatting/FontFormatForm.h"
#include "dialogs/formatting/ParFormatForm.h"
#include "document/PaperSizes.h"
#include "foundation/dialogs/StrEdit.h"
#include "foundation/drawing/FontManager.h"
#include "foundation/ui/MessageBoxes.h"
#include "support/SharedServicesFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace platform;

// The dialogs as the program installs them, worked by a script in place of
// the person; messages are recorded and answered with OK.
class FormattingDialogsTest : public SharedServicesTest {
protected:
    // The hook captures this, which ties it to the life of the fixture object; TearDown has to
    // remove it before the object goes.
    void SetUp() override {
        SharedServicesTest::SetUp();
        SetMessageDialog([this](const TShownMessage& m) {
            Messages.push_back(m.Text);
            return TMessageAnswer(kResultOK);
        });
    }
    // Hooks and global state go first, the base last, in the reverse of SetUp. The installed
    // script may still refer to locals of a test that has ended, so it has to be dropped before
    // another form could run it.
    void TearDown() override {
        SetDialogFormScript(nullptr);
        SetMessageDialog(nullptr);
        FontPreviewText().clear();
        // Only the flags are lowered, here and on the next line; the copied records stay, so a
        // test that pastes stores its own record first.
        CommandManager().CharFormatCopied = false;
        ParFormatClipboard().Full = false;
        SharedServicesTest::TearDown();
    }

    // Gives concrete values to the slots the tests work with, so one that comes back undefined was
    // made so by the test or the dialog. Size is in half-points: 24 is 12 pt. Colours start
    // automatic, which the emboss cases depend on. Slots not named here keep what ResetCharFormat
    // gives them.
    static TCharFormat Chars() {
        TCharFormat f;
        ResetCharFormat(f);
        f[kCharFont] = FontManager().TimesNewRomanEntry();
        f[kCharSize] = 24;
        for (int slot : {kCharBold, kCharItalic, kCharStrikeout, kCharDoubleStrikeout, kCharUnderline, kCharSmallCaps,
                         kCharAllCaps, kCharShadow, kCharOutline, kCharEmboss, kCharEngrave, kCharScript,
                         kCharSpacing, kCharVerticalOffset, kCharKerning})
            f[slot] = 0;
        f[kCharColor] = f[kCharHighlight] = f[kCharUnderlineColor] = kAutoColor;
        f[kCharScale] = 100;
        return f;
    }
    static TParFormat Pars() {
        TParFormat f;
        ResetParFormat(f);
        // Relies on the slots between the two names being numbered without gaps. The assignments
        // below must stay after the loop, or it would put 0 back into those of their slots that
        // lie in the range.
        for (int slot = kParFirstIndent; slot <= kParNoSpaceSameStyle; ++slot)
            f[slot] = 0;
        // Single spacing: with the multiple at 1, 240 stands for one line, which is why 300 reads
        // as 1.25 lines further down.
        f[kParLineSpacing] = 240;
        f[kParLineSpacingMultiple] = 1;
        f[kParStyle] = 0;
        f[kParOutlineLevel] = kBodyTextLevel;
        return f;
    }
    // Opens, highlights and accepts in that order, as a person's pick would. The cases need the
    // form's own reaction to the pick, such as the spacing value it fills in when another kind is
    // chosen.
    static void Choose(TComboBox& box, int index) {
        box.DoDropDown();
        box.DoHighlight(index);
        box.DoEndChoice(true);
    }

    std::vector<std::string> Messages;
};

// Works the font dialog with `work`, then presses OK; the format it returns.
bool RunFont(TCharFormat& format, uint8_t flags, const std::function<uint16_t(TFontFormatForm&)>& work) {
    // The script holds its own copy of work, so it stays callable until the next run replaces it
    // or TearDown clears it. The cast to a reference throws std::bad_cast if another kind of form
    // runs the script, so the wrong dialog cannot pass unnoticed.
    SetDialogFormScript([work](TForm& form) { return work(dynamic_cast<TFontFormatForm&>(form)); });
    // True when the dialog ended with OK, and format then holds the result; after a cancel it is
    // as it was.
    return ShowFontFormatDialog(format, flags, 9000);
}

// The paragraph counterpart of RunFont. The page parameters are made anew for each run, so nothing
// about the page carries over between cases.
bool RunPar(TParFormat& format, uint8_t flags, const std::function<uint16_t(TParFormatForm&)>& work) {
    SetDialogFormScript([work](TForm& form) { return work(dynamic_cast<TParFormatForm&>(form)); });
    TPageParams page;
    return ShowParagraphFormatDialog(format, page, flags, 10000);
}

// Clicks the real button, so the form's own checks run before the result is read. A result of 0
// means the form refused and is still open: the script can correct a control and call this again,
// or return another value to end the run.
uint16_t OK(TStdDlgForm& form) {
    form.ButtonRow->ButtonsByKind[kDlgOK]->Click();
    return form.ModalResult();
}

TEST_F(FormattingDialogsTest, FontRoundTripKeepsEverySlotButTheLanguage) {
    TCharFormat format = Chars();
    // A defined language goes in, so the undefined one expected at the end must have been put
    // there by the dialog.
    format[kCharLanguage] = 1033;
    const TCharFormat before = format;
    ASSERT_TRUE(RunFont(format, 0, [](TFontFormatForm& f) { return OK(f); }));
    // Going by slot number also covers slots that have no control of their own, and the streamed
    // number tells which one a failure is about.
    for (int slot = 0; slot < kCharSlotCount; ++slot)
        if (slot != kCharLanguage) {
            EXPECT_EQ(format[slot], before[slot]) << slot;
        }
    EXPECT_EQ(format[kCharLanguage], kUndefinedAttr) << "applying the result never changes the language";
}

TEST_F(FormattingDialogsTest, FontCancelLeavesTheRecord) {
    TCharFormat format = Chars();
    const TCharFormat before = format;
    EXPECT_FALSE(RunFont(format, 0, [](TFontFormatForm& f) {
        // The tick reaches the control but not the record: the run ends with 2 and the OK button
        // is not clicked.
        f.BoldChkBx->SetChecked(true);
        return uint16_t(2);
    }));
    EXPECT_TRUE(CharAttrsEqual(format, before));
    EXPECT_EQ(format[kCharLanguage], before[kCharLanguage]);
}

TEST_F(FormattingDialogsTest, FontControlsAndTheirRules) {
    struct Case {
        const char* Why;
        // Null when the record from Chars will do. Calling an empty std::function would throw,
        // hence the check before the call.
        std::function<void(TCharFormat&)> Given;
        std::function<void(TFontFormatForm&)> Work;
        int Slot;
        int32_t Expected;
    };
    // The units differ by slot. Spacing counts twentieths of a point, so 1 pt is 20. Size and
    // kerning count half-points: 10 pt is 20, and 10.3 pt gives 20.6, kept as 21. The vertical
    // offset counts whole points.
    const std::vector<Case> cases = {
        {"mixed bold stays undefined", [](TCharFormat& f) { f[kCharBold] = kUndefinedAttr; },
         [](TFontFormatForm& f) { EXPECT_EQ(f.BoldChkBx->State(), TCheckBoxState::Grayed); }, kCharBold,
         kUndefinedAttr},
        {"strikeout clears the double one", [](TCharFormat& f) { f[kCharDoubleStrikeout] = 1; },
         [](TFontFormatForm& f) { f.StrikeChkBx->SetChecked(true); }, kCharDoubleStrikeout, 0},
        {"emboss turns automatic text white", nullptr, [](TFontFormatForm& f) { f.EmbossChkBx->SetChecked(true); },
         kCharColor, 0xFFFFFF},
        {"and clearing it makes it automatic again", nullptr,
         [](TFontFormatForm& f) {
             // Both changes happen in one run: the tick turns the automatic colour into 0xFFFFFF,
             // and the untick has to bring back kAutoColor instead of leaving white behind.
             f.EmbossChkBx->SetChecked(true);
             f.EmbossChkBx->SetChecked(false);
         },
         kCharColor, kAutoColor},
        {"expanded from 0 is one point", nullptr, [](TFontFormatForm& f) { Choose(*f.IntervalTypeCmbBx, 1); },
         kCharSpacing, 20},
        {"compressed from 0", nullptr, [](TFontFormatForm& f) { Choose(*f.IntervalTypeCmbBx, 2); }, kCharSpacing,
         -20},
        {"upper is 3 pt", nullptr, [](TFontFormatForm& f) { Choose(*f.LocatTypeCmbBx, 1); }, kCharVerticalOffset, 3},
        {"lower is -3 pt", nullptr, [](TFontFormatForm& f) { Choose(*f.LocatTypeCmbBx, 2); }, kCharVerticalOffset, -3},
        {"kerning without a size starts at 10 pt", [](TCharFormat& f) { f[kCharSize] = kUndefinedAttr; },
         [](TFontFormatForm& f) { f.KerningChkBx->SetChecked(true); }, kCharKerning, 20},
        {"10.3 pt is 21 half-points", nullptr, [](TFontFormatForm& f) { f.FontSizeEdt->SetText("10.3"); }, kCharSize,
         21},
        {"superscript", nullptr, [](TFontFormatForm& f) { f.SupChkBx->SetChecked(true); }, kCharScript, 1},
        {"all caps clears small caps", [](TCharFormat& f) { f[kCharSmallCaps] = 1; },
         [](TFontFormatForm& f) { f.AllCapsChkBx->SetChecked(true); }, kCharSmallCaps, 0},
        {"underline style", nullptr, [](TFontFormatForm& f) { Choose(*f.UStyleCmbBx, 3); }, kCharUnderline, 3},
    };
    for (const Case& c : cases) {
        // Names the row in failure output. A failing ASSERT below ends the whole test, so the
        // later rows do not run then.
        SCOPED_TRACE(c.Why);
        TCharFormat format = Chars();
        if (c.Given)
            c.Given(format);
        // Capturing the row by reference works because the script runs inside this call, and the
        // next row installs its own.
        ASSERT_TRUE(RunFont(format, 0, [&](TFontFormatForm& f) {
            c.Work(f);
            return OK(f);
        }));
        EXPECT_EQ(format[c.Slot], c.Expected);
    }
}

TEST_F(FormattingDialogsTest, PastedLanguageNeverLeavesTheDialog) {
    TCharFormat copied = Chars();
    // The copied record carries a defined language beside the italic, so the paste has something
    // to leave out: italic must arrive, while the language must come back undefined.
    copied[kCharLanguage] = 1031;
    copied[kCharItalic] = 1;
    CommandManager().FormatBrush.Chars = copied;
    CommandManager().CharFormatCopied = true;
    TCharFormat format = Chars();
    ASSERT_TRUE(RunFont(format, 0, [](TFontFormatForm& f) {
        EXPECT_TRUE(f.PasteFrmtBtn->Enabled());
        // The handler is called without a click, which is why the enabled state of the button is
        // checked separately above.
        f.PasteFrmtBtnClick(nullptr);
        EXPECT_EQ(f.ItalicChkBx->State(), TCheckBoxState::Checked);
        return OK(f);
    }));
    EXPECT_EQ(format[kCharItalic], 1);
    EXPECT_EQ(format[kCharLanguage], kUndefinedAttr);
}

TEST_F(FormattingDialogsTest, ABlankNameOrABadSizeKeepsTheDialogOpen) {
    TCharFormat format = Chars();
    // One run with three presses of OK: two are refused and leave the form open, and the third
    // ends it, so the assertion sees the last result.
    ASSERT_TRUE(RunFont(format, 0, [](TFontFormatForm& f) {
        f.FontNameEdt->SetText("");
        EXPECT_EQ(OK(f), 0) << "a blank name is refused";
        // The name is put right before the size is spoiled, so the second refusal can come only
        // from the size.
        f.FontNameEdt->SetText("Times New Roman");
        f.FontSizeEdt->SetText("abc");
        EXPECT_EQ(OK(f), 0) << "an invalid size is refused";
        f.FontSizeEdt->SetText("12");
        return OK(f);
    }));
    // One message for each refusal and none for the accepted press. The 12 typed last comes back
    // as 24 half-points.
    ASSERT_EQ(Messages.size(), 2u);
    EXPECT_EQ(Messages[0], "Font name cannot be blank.");
    EXPECT_EQ(Messages[1], "The specified number is invalid.");
    EXPECT_EQ(format[kCharSize], 24);
}

TEST_F(FormattingDialogsTest, PreviewSampleFallsBackToPreview) {
    TCharFormat format = Chars();
    format[kCharFont] = kUndefinedAttr;
    // Built directly and not run, so it needs no script.
    TFontFormatForm form(format, kFontDlgUndefinedAllowed, 0);
    EXPECT_EQ(form.PreviewLine(), u"_______\u00A0\u00A0\u00A0Preview\u00A0\u00A0\u00A0_______");
    // The sample is looked up at each PreviewLine call: a text set after the form was built still
    // shows in the line.
    FontPreviewText() = u"1.";
    EXPECT_EQ(form.PreviewLine(), u"_______\u00A0\u00A0\u00A01.\u00A0\u00A0\u00A0_______");
}

// The indents are shown differently from how they are stored. With left 1440 and first line -360,
// the Left edit holds 1440 - 360 = 1080 and the outdent edit 360. OK has to add the outdent back,
// 1080 + 360 = 1440, or the left indent would shrink with each pass through the dialog.
TEST_F(FormattingDialogsTest, ParagraphRoundTripWithAnOutdent) {
    TParFormat format = Pars();
    format[kParLeftIndent] = 1440;
    format[kParFirstIndent] = -360;
    format[kParStyle] = 3;
    format[kParList] = 7;
    ASSERT_TRUE(RunPar(format, 0, [](TParFormatForm& f) {
        EXPECT_EQ(f.LIUpDnEdt->Value(), TwipsToMeasureUnit(1080)) << "Left shows where the first line starts";
        EXPECT_EQ(f.FICmbBx->ItemIndex(), 2) << "Outdent";
        EXPECT_EQ(f.FIUpDnEdt->Value(), TwipsToMeasureUnit(360));
        return OK(f);
    }));
    EXPECT_EQ(format[kParLeftIndent], 1440);
    EXPECT_EQ(format[kParFirstIndent], -360);
    EXPECT_EQ(format[kParStyle], 3) << "slots without a control come back as they went";
    EXPECT_EQ(format[kParList], 7);
}

TEST_F(FormattingDialogsTest, ParagraphControlsAndTheirRules) {
    struct Case {
        const char* Why;
        std::function<void(TParFormat&)> Given;
        std::function<void(TParFormatForm&)> Work;
        // Pairs of slot and value, because one action can change two slots: choosing Outdent on a
        // record without indents gives a first line of -720 and moves the left indent from 0 to
        // 720.
        std::vector<std::pair<int, int32_t>> Expected;
    };
    // Line spacing takes two slots. With the multiple at 1, 240 is one line, so 300 is 1.25 and
    // the edit shows 125. With it at 0 the value is in twips and its sign picks the rule: exactly
    // 12 pt is 12 x 20, stored as -240, and at least 15 pt is stored as 300. The outline box is
    // shifted by one: item 2 stores level 1.
    const std::vector<Case> cases = {
        {"outdent with an empty edit is half an inch", nullptr,
         [](TParFormatForm& f) { Choose(*f.FICmbBx, 2); }, {{kParFirstIndent, -720}, {kParLeftIndent, 720}}},
        {"auto before", nullptr, [](TParFormatForm& f) { f.SpaceBeforeUpDnEdt->SetText("auto"); },
         {{kParSpaceBefore, kAutoParSpace}}},
        {"stepping below 0 pt is automatic too", nullptr,
         [](TParFormatForm& f) { f.SpaceAfterUpDnEdt->StepValue(-100); }, {{kParSpaceAfter, kAutoParSpace}}},
        {"exactly 12 pt", nullptr,
         [](TParFormatForm& f) {
             // No value is typed, so the 12 pt is what the form itself holds after the change of
             // kind. The value no longer counts lines, hence LinesMode turns false.
             Choose(*f.LineSpacingCmbBx, 4);
             EXPECT_FALSE(f.LinesMode());
         },
         {{kParLineSpacing, -240}, {kParLineSpacingMultiple, 0}}},
        {"at least 15 pt typed", nullptr,
         [](TParFormatForm& f) {
             Choose(*f.LineSpacingCmbBx, 3);
             f.LineSpacingValUpDnEdt->SetText("15");
         },
         {{kParLineSpacing, 300}, {kParLineSpacingMultiple, 0}}},
        {"centred", nullptr, [](TParFormatForm& f) { Choose(*f.AlignCmbBx, 1); }, {{kParAlignment, 1}}},
        {"outline level 2", nullptr, [](TParFormatForm& f) { Choose(*f.OutlineLvlCmbBx, 2); },
         {{kParOutlineLevel, 1}}},
        {"keep with next", nullptr, [](TParFormatForm& f) { f.KeepWithNextChkBx->SetChecked(true); },
         {{kParKeepWithNext, 1}}},
        {"multiple 1.25 lines is shown as such",
         [](TParFormat& p) {
             p[kParLineSpacing] = 300;
             p[kParLineSpacingMultiple] = 1;
         },
         [](TParFormatForm& f) {
             // Read before OK is pressed: the form has to find the item from the two slots by
             // itself, and the 300 must then survive the way back through the edit.
             EXPECT_EQ(f.LineSpacingCmbBx->ItemIndex(), 5);
             EXPECT_EQ(f.LineSpacingValUpDnEdt->Value(), 125);
         },
         {{kParLineSpacing, 300}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Why);
        TParFormat format = Pars();
        if (c.Given)
            c.Given(format);
        ASSERT_TRUE(RunPar(format, 0, [&](TParFormatForm& f) {
            c.Work(f);
            return OK(f);
        }));
        // Slots that the row does not list are not compared here.
        for (const auto& [slot, value] : c.Expected)
            EXPECT_EQ(format[slot], value) << "slot " << slot;
    }
}

TEST_F(FormattingDialogsTest, ParagraphPasteKeepsStyleOutlineAndList) {
    // This record has style 0 and the body text level, unlike the 4 and 2 given to the target
    // below, so a paste that took those slots along would show.
    TParFormat copied = Pars();
    copied[kParAlignment] = 2;
    StoreParFormatClipboard(copied, std::string());
    TParFormat format = Pars();
    format[kParStyle] = 4;
    format[kParOutlineLevel] = 2;
    format[kParList] = 5;
    ASSERT_TRUE(RunPar(format, 0, [](TParFormatForm& f) {
        f.PasteFrmtBtnClick(nullptr);
        return OK(f);
    }));
    EXPECT_EQ(format[kParAlignment], 2);
    EXPECT_EQ(format[kParStyle], 4);
    EXPECT_EQ(format[kParOutlineLevel], 2);
    EXPECT_EQ(format[kParList], 5);
}

TEST_F(FormattingDialogsTest, FixedOutlineLevelComesBackUnchanged) {
    TParFormat format = Pars();
    format[kParOutlineLevel] = 0;
    ASSERT_TRUE(RunPar(format, kParDlgOutlineFixed, [](TParFormatForm& f) {
        EXPECT_FALSE(f.OutlineLvlCmbBx->Enabled());
        // The box is disabled for the user, but code can still drive it. The level has to come
        // from the incoming record even when the box shows something else.
        Choose(*f.OutlineLvlCmbBx, 5);
        return OK(f);
    }));
    EXPECT_EQ(format[kParOutlineLevel], 0);
}

TEST_F(FormattingDialogsTest, ParagraphInvalidEditKeepsTheDialogOpen) {
    TParFormat format = Pars();
    const TParFormat before = format;
    EXPECT_FALSE(RunPar(format, 0, [](TParFormatForm& f) {
        // Not readable as a number, so OK is refused with one message. The script then gives up
        // with 2, and the typed text must not reach the record.
        f.LIUpDnEdt->SetText("x1");
        EXPECT_EQ(OK(f), 0);
        return uint16_t(2);
    }));
    EXPECT_EQ(Messages, (std::vector<std::string>{"The specified number is invalid."}));
    EXPECT_TRUE(SameParFormat(format, before)) << "cancel leaves the record";
}

// A right click on the control, then the menu's one item, as the user picks it.
void SetUndefinedFromMenu(TUndefinedStateMenu* menu, TControl& control) {
    // A failing ASSERT returns from this helper only; the calling script goes on and still presses
    // OK.
    ASSERT_NE(menu, nullptr);
    SendContextMenuToControl(control, 3, 3);
    // The controls share one menu, and its popup component tells which of them was clicked. The
    // right click has to come before the trigger, because it sets that component.
    EXPECT_EQ(menu->PopupComponent(), &control);
    EXPECT_TRUE(menu->Native().IsPoppedUp());
    EXPECT_TRUE(menu->Native().Trigger(TUndefinedStateMenu::kSetUndefinedItem));
}

TEST_F(FormattingDialogsTest, FontSetUndefinedStateClearsTheControlsSlotOnly) {
    struct Case {
        // A plain function pointer. The lambdas spell out TControl* as their return type because
        // the controls have different classes, and a lambda converts to this pointer only when the
        // types match exactly.
        TControl* (*Control)(TFontFormatForm&);
        int Slot;
        const char* Why;
    };
    const std::vector<Case> cases = {
        {[](TFontFormatForm& f) -> TControl* { return f.FontNameEdt; }, kCharFont, "the name edit"},
        {[](TFontFormatForm& f) -> TControl* { return f.FontNameLstBx; }, kCharFont, "the name list"},
        {[](TFontFormatForm& f) -> TControl* { return f.FontSizeEdt; }, kCharSize, "the size edit"},
        {[](TFontFormatForm& f) -> TControl* { return f.FontSizeLstBx; }, kCharSize, "the size list"},
        {[](TFontFormatForm& f) -> TControl* { return f.ColorCmbBx; }, kCharColor, "font colour"},
        {[](TFontFormatForm& f) -> TControl* { return f.HiliteCmbBx; }, kCharHighlight, "highlight"},
        {[](TFontFormatForm& f) -> TControl* { return f.UStyleCmbBx; }, kCharUnderline, "underline style"},
        {[](TFontFormatForm& f) -> TControl* { return f.UColorCmbBx; }, kCharUnderlineColor, "underline colour"},
        {[](TFontFormatForm& f) -> TControl* { return f.CharScaleUpDnEdt; }, kCharScale, "scale"},
        {[](TFontFormatForm& f) -> TControl* { return f.IntervalValUpDnEdt; }, kCharSpacing, "spacing value"},
        {[](TFontFormatForm& f) -> TControl* { return f.LocatTypeCmbBx; }, kCharVerticalOffset, "location kind"},
        {[](TFontFormatForm& f) -> TControl* { return f.KerningUpDnEdt; }, kCharKerning, "kerning"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Why);
        TCharFormat format = Chars();
        // These three differ from 0, so a slot wrongly reset to 0 cannot pass for one that was
        // kept.
        format[kCharSpacing] = 40;
        format[kCharVerticalOffset] = 2;
        format[kCharKerning] = 24;
        const TCharFormat before = format;
        // Starts non-empty, so the empty name expected for the font rows must have come from the
        // form.
        std::string face = "?";
        ASSERT_TRUE(RunFont(format, kFontDlgUndefinedAllowed, [&](TFontFormatForm& f) {
            SetUndefinedFromMenu(f.UndefinedStateMenu(), *c.Control(f));
            face = f.FaceName();
            return OK(f);
        }));
        // One slot must be undefined and the others unchanged. The language is left out, since OK
        // makes it undefined whatever went in.
        for (int slot = 0; slot < kCharSlotCount; ++slot)
            if (slot != kCharLanguage) {
                EXPECT_EQ(format[slot], slot == c.Slot ? kUndefinedAttr : before[slot]) << slot;
            }
        if (c.Slot == kCharFont) {
            EXPECT_EQ(face, "") << "the face name goes with the slot";
        }
    }
}

TEST_F(FormattingDialogsTest, WithoutUndefinedValuesTheControlsHaveNoMenu) {
    TCharFormat chars = Chars();
    // With no flag for undefined values there is no menu, and one control in each dialog is
    // sampled to show that its popup handler is empty as well.
    ASSERT_TRUE(RunFont(chars, 0, [](TFontFormatForm& f) {
        EXPECT_EQ(f.UndefinedStateMenu(), nullptr);
        EXPECT_FALSE(bool(f.FontSizeEdt->OnContextPopup));
        return OK(f);
    }));
    TParFormat pars = Pars();
    ASSERT_TRUE(RunPar(pars, 0, [](TParFormatForm& f) {
        EXPECT_EQ(f.UndefinedStateMenu(), nullptr);
        EXPECT_FALSE(bool(f.AlignCmbBx->OnContextPopup));
        return OK(f);
    }));
}

TEST_F(FormattingDialogsTest, ParagraphSetUndefinedStateFollowsTheSlotRules) {
    struct Case {
        TControl* (*Control)(TParFormatForm&);
        // Lists the slots that may change. The first line starts at 1440 - 360 = 1080, so clearing
        // the outdent sets the left indent to 1080, while clearing the left indent leaves the
        // first line at -360.
        std::vector<std::pair<int, int32_t>> Expected;
        const char* Why;
    };
    const std::vector<Case> cases = {
        {[](TParFormatForm& f) -> TControl* { return f.AlignCmbBx; }, {{kParAlignment, kUndefinedAttr}}, "alignment"},
        {[](TParFormatForm& f) -> TControl* { return f.OutlineLvlCmbBx; },
         {{kParOutlineLevel, kUndefinedAttr}},
         "outline level"},
        {[](TParFormatForm& f) -> TControl* { return f.RIUpDnEdt; },
         {{kParRightIndent, kUndefinedAttr}},
         "right indent"},
        {[](TParFormatForm& f) -> TControl* { return f.LIUpDnEdt; },
         {{kParLeftIndent, kUndefinedAttr}, {kParFirstIndent, -360}},
         "left indent"},
        {[](TParFormatForm& f) -> TControl* { return f.FIUpDnEdt; },
         {{kParFirstIndent, kUndefinedAttr}, {kParLeftIndent, 1080}},
         "an undefined outdent leaves the left indent where the first line started"},
        {[](TParFormatForm& f) -> TControl* { return f.FICmbBx; },
         {{kParFirstIndent, kUndefinedAttr}, {kParLeftIndent, 1080}},
         "the box too"},
        {[](TParFormatForm& f) -> TControl* { return f.SpaceBeforeUpDnEdt; },
         {{kParSpaceBefore, kUndefinedAttr}},
         "space before"},
        {[](TParFormatForm& f) -> TControl* { return f.SpaceAfterUpDnEdt; },
         {{kParSpaceAfter, kUndefinedAttr}},
         "space after"},
        {[](TParFormatForm& f) -> TControl* { return f.LineSpacingCmbBx; },
         {{kParLineSpacingMultiple, kUndefinedAttr}, {kParLineSpacing, kUndefinedAttr}},
         "the spacing mode takes the value with it"},
        {[](TParFormatForm& f) -> TControl* { return f.LineSpacingValUpDnEdt; },
         {{kParLineSpacing, kUndefinedAttr}, {kParLineSpacingMultiple, 1}},
         "the value alone keeps the mode"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Why);
        TParFormat format = Pars();
        format[kParLeftIndent] = 1440;
        format[kParFirstIndent] = -360;
        format[kParSpaceAfter] = 120;
        const TParFormat before = format;
        ASSERT_TRUE(RunPar(format, kParDlgUndefinedAllowed, [&](TParFormatForm& f) {
            SetUndefinedFromMenu(f.UndefinedStateMenu(), *c.Control(f));
            return OK(f);
        }));
        for (int slot = 0; slot < kParSlotCount; ++slot) {
            // Begins with the incoming value and lets a listed pair replace it, so a side effect
            // on an unlisted slot fails too.
            int32_t expected = before[slot];
            for (const auto& [s, v] : c.Expected)
                if (s == slot)
                    expected = v;
            EXPECT_EQ(format[slot], expected) << slot;
        }
    }
}

TEST_F(FormattingDialogsTest, TheDialogsStandBehindTheCommandsSeams) {
    // The entries are tested for being set and are not called; the tests above cover how the
    // dialogs behave.
    EXPECT_TRUE(bool(CommandDialogServices().ShowFontFormatDialog));
    EXPECT_TRUE(bool(CommandDialogServices().ShowParagraphFormatDialog));
}

} // namespace

namespace {

// The pixels inside the preview's frame that are not its background.
int PreviewInk(const TCharFormat& format) {
    TFontFormatForm form(format, 0, 0);
    const TImage image = form.RenderPreview();
    // Sampled at the top middle, two rows in, a spot that has to lie inside the frame and above
    // the letters. The mask drops the top byte, so three colour bytes are compared.
    const uint32_t background = image.Pixel(image.Width() / 2, 2) & 0xFFFFFF;
    int ink = 0;
    // Two pixels are left out along each edge to keep the frame from counting as ink: in an image
    // 100 high, rows 2 to 97 are looked at.
    for (int32_t y = 2; y < image.Height() - 2; ++y)
        for (int32_t x = 2; x < image.Width() - 2; ++x)
            ink += (image.Pixel(x, y) & 0xFFFFFF) != background;
    return ink;
}

TEST_F(FormattingDialogsTest, PreviewDrawsTheSampleInItsFormat) {
    TCharFormat regular = Chars();
    // The counts are compared with each other and with a low floor, not with exact numbers, which
    // would depend on how the font is rendered. The floor keeps the bold comparison from passing
    // against an empty picture.
    const int plain = PreviewInk(regular);
    EXPECT_GT(plain, 200) << "the sample and its underscores are drawn";
    regular[kCharBold] = 1;
    EXPECT_GT(PreviewInk(regular), plain) << "bold letters are heavier";
}

} // namespace
