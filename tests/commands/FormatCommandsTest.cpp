/*
 * Runs numbered view, paragraph, character, section and window commands through the command
 * manager on small in-memory RTF documents and compares formats, undo position, options and window
 * states with expected values. Open loads a document and makes it the active one, Select places
 * the caret or selection, Run executes an id and refreshes the selection formats, and Char or Par
 * reads the result back. The command manager and the dialog and shell services are reached through
 * global accessors, so SetUp installs handlers there and TearDown resets the services, the copied
 * formats and the brush. Many commands depend on the current selection, so a test selects first
 * and runs second.
 */
#include "CommandsTestSupport.h"
#include "commands/CharacterCommands.h"
#include "commands/CommandDialogServices.h"
#include "commands/CommandIds.h"
#include "commands/ParagraphCommands.h"
#include "commands/Toolbars.h"
#include "commands/ValueCommands.h"
#include "commands/ViewCommands.h"
#include "commands/WindowCommands.h"
#include "document/CharFormats.h"
#include "document/Paragraph.h"
#include "editing/Operations.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/text/Languages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace {

// Two paragraphs: "Plain bold" with "bold" bold, and "Second".
const char* const kRtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}"
                         "\\pard Plain {\\b bold}\\par\\pard Second\\par}";

// The program's handlers of the view, paragraph, character, picture and
// window blocks over the recording handlers of the others.
class FormatCommandsTest : public CommandsTest {
protected:
    // The base fixture comes first, because the five handlers set here must end up on top of the
    // recording ones. The value block keeps its recorder, which lets a test see which value
    // command was forwarded and with what parameter.
    void SetUp() override {
        CommandsTest::SetUp();
        TCommandManager& m = CommandManager();
        m.SetHandler(TCommandBlock::View, MakeViewCommandHandler());
        m.SetHandler(TCommandBlock::Paragraph, MakeParagraphCommandHandler());
        m.SetHandler(TCommandBlock::Character, MakeCharacterCommandHandler());
        m.SetHandler(TCommandBlock::PictureSection, MakePictureSectionCommandHandler());
        m.SetHandler(TCommandBlock::Window, MakeWindowCommandHandler());
        // BrushMode overwrites this global callback, so the one in force before the test is kept
        // here and put back in TearDown.
        m_savedMode = TypingServices().MouseToolMode;
    }
    // Fakes installed by the tests capture locals of the test body by reference. Those locals are
    // gone by now, so the services are reset before anything can call them again. The base fixture
    // is torn down last because the steps before it still use the command and toolbar managers.
    void TearDown() override {
        TypingServices().MouseToolMode = m_savedMode;
        ResetCommandDialogServices();
        ResetCommandShellServices();
        // Copied formats and the brush belong to the command manager and not to a document, so
        // they do not go away with the document. Tests that expect paste command 9040 or 12040 to
        // be disabled at their start rely on this reset.
        CommandManager().ParFormatCopied = CommandManager().CharFormatCopied = false;
        ResetCharFormat(CommandManager().FormatBrush.Chars);
        ResetParFormat(CommandManager().FormatBrush.Pars);
        // Rows a rebuild made go before the application does.
        ToolbarManager().FreeToolbars();
        CommandsTest::TearDown();
    }

    // A document with a window, as the registry opens one: only such a
    // document keeps undo steps.
    TDoc& Open(const std::string& rtf = kRtf) {
        // Docs owns the document through a unique_ptr, so the returned reference stays valid when
        // a test opens more documents and Docs grows.
        Docs.push_back(std::make_unique<TDoc>());
        TDoc& doc = *Docs.back();
        TDocOpeningOptions o;
        o.Source = kSourceMemory;
        o.Format = 0;
        // The buffer is borrowed from the caller's string. For a literal or the default argument
        // that string is a temporary which lives until the call to Open ends.
        o.Buffer = reinterpret_cast<const uint8_t*>(rtf.data());
        o.Length = static_cast<int32_t>(rtf.size());
        // EXPECT and not ASSERT, because a fatal gtest assertion returns without a value and
        // cannot stand in a function that returns a reference.
        EXPECT_TRUE(OpenDocument(doc, o));
        // The document opened last becomes the active one. With several documents open, as in the
        // window tests, this decides which one a command takes as its own.
        DocShellServices().ActiveDocument = [&doc] { return &doc; };
        return doc;
    }
    // The document window refreshes the selection's formats after every
    // change; a headless document leaves that to its caller.
    static void Run(int32_t id) {
        // The active document is looked up after the command has run, and a null result means
        // there are no formats to refresh. Without the refresh, a following command would see the
        // selection formats from before the change.
        CommandManager().ExecuteCommand(id);
        if (TDoc* doc = CommandManager().ActiveDoc())
            doc->UpdateSelectionFormats();
    }
    static void Select(TDoc& doc, int32_t par, int32_t from, int32_t to) {
        // Equal offsets mean a bare caret; anything else is a selection inside one paragraph,
        // whose number is passed as both the first and the last argument. A selection across
        // paragraphs has to call SetSelection itself and then UpdateSelectionFormats.
        if (from == to)
            doc.SetCaretAt(par, from, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
        else
            doc.SetSelection(par, from, 0, to, par);
        doc.UpdateSelectionFormats();
    }
    static int32_t Char(TDoc& doc, int32_t par, int32_t index, int slot) { return FormatOfChar(doc, par, index)[slot]; }
    void BrushMode() {
        TypingServices().MouseToolMode = [] { return int32_t(kMouseToolFormatBrush); };
    }

private:
    std::function<int32_t()> m_savedMode;
};

TEST_F(FormatCommandsTest, EnabledAndCheckedOnASmallDocument) {
    TDoc& doc = Open();
    struct Case {
        const char* Situation;
        int32_t Id;
        bool Enabled;
        TCheckState State;
    };
    // In "Plain bold" the bold word covers offsets 6 to 10. Offsets 0 to 10 therefore mix plain
    // and bold and 12120 reports mixed, 6 to 10 is bold throughout and reports checked, and a
    // caret at 1 stands in plain text.
    const std::vector<Case> cases = {
        {"bare caret in plain text", 12120, true, kUnchecked},
        {"bare caret in plain text", 9080, true, kChecked},
        {"bare caret in plain text", 9081, true, kUnchecked},
        {"bare caret in plain text", 6000, true, kUnchecked},
        {"bare caret in plain text", 8101, true, kChecked},
        {"bare caret in plain text", 7200, true, kUnchecked},
        {"bare caret in plain text", 7300, false, kUnchecked},
        {"bare caret in plain text", 9040, false, kUnchecked},
        {"bare caret in plain text", 12040, false, kUnchecked},
        {"selection over plain and bold", 12120, true, kMixed},
        {"selection of the bold word", 12120, true, kChecked},
        {"header being edited", 7300, true, kUnchecked},
        {"header being edited", 7200, true, kChecked},
        {"header being edited", 12310, false, kUnchecked},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Situation) + " " + std::to_string(c.Id));
        const std::string situation = c.Situation;
        // Cleared for each row, otherwise a header row would pass its state on to the row after
        // it. The header rows assign a handle directly instead of opening a header, and they keep
        // the selection of the row before.
        doc.EditedHeaderFooter = kNoObject;
        if (situation == "bare caret in plain text")
            Select(doc, 0, 1, 1);
        else if (situation == "selection over plain and bold")
            Select(doc, 0, 0, 10);
        else if (situation == "selection of the bold word")
            Select(doc, 0, 6, 10);
        else
            doc.EditedHeaderFooter = 1;
        EXPECT_EQ(CommandManager().IsCommandEnabled(c.Id), c.Enabled);
        EXPECT_EQ(CommandManager().GetCommandState(c.Id), c.State);
    }
    doc.EditedHeaderFooter = kNoObject;
}

// Index 0 lies in the plain part and index 7 in the bold word. The first switch takes the pair
// from 0/1 to 1/1 and the second to 0/0; two undos go back through 1/1 to 0/1. That last state
// shows that undo restores each run's own value and not one value for the whole selection.
TEST_F(FormatCommandsTest, AttributeSwitchesAndTheirUndo) {
    TDoc& doc = Open();
    Select(doc, 0, 0, 10);
    Run(12120);
    EXPECT_EQ(Char(doc, 0, 0, kCharBold), 1) << "mixed bold becomes bold";
    EXPECT_EQ(Char(doc, 0, 7, kCharBold), 1);
    Run(12120);
    EXPECT_EQ(Char(doc, 0, 0, kCharBold), 0) << "and then regular";
    EXPECT_EQ(Char(doc, 0, 7, kCharBold), 0);
    Undo(doc);
    EXPECT_EQ(Char(doc, 0, 0, kCharBold), 1) << "each switch is one undo step";
    Undo(doc);
    EXPECT_EQ(Char(doc, 0, 0, kCharBold), 0);
    EXPECT_EQ(Char(doc, 0, 7, kCharBold), 1) << "back as it was";
}

TEST_F(FormatCommandsTest, ExclusiveAttributesAndUnderlineKinds) {
    TDoc& doc = Open();
    Select(doc, 1, 0, 6);
    struct Step {
        int32_t Id;
        int Slot;
        int32_t Expected;
        const char* Why;
    };
    // The steps build on each other in one document, so their order matters: 12160 first finds a
    // double underline and sets single, then finds single and removes it. Dropping or moving a
    // step changes what the later ones start from.
    for (const Step& s : std::vector<Step>{
             {12171, kCharDoubleStrikeout, 1, "double strikeout on"},
             {12170, kCharStrikeout, 1, "strikeout on"},
             {12170, kCharDoubleStrikeout, 0, "strikeout cleared the double one"},
             {12162, kCharUnderline, kUnderlineDouble, "double underline"},
             {12160, kCharUnderline, kUnderlineSingle, "single replaces double"},
             {12160, kCharUnderline, kUnderlineNone, "single again removes it"},
             {12210, kCharSmallCaps, 1, "small caps"},
             {12215, kCharSmallCaps, 0, "all caps clears small caps"},
             {12180, kCharScript, 1, "superscript"},
             {12200, kCharScript, 2, "subscript replaces it"},
             {12200, kCharScript, 0, "subscript again: normal"},
         }) {
        SCOPED_TRACE(s.Why);
        // This row reads a second slot after the strikeout step before it; running 12170 again
        // would switch strikeout itself off. The std::string makes the comparison go by text,
        // since two const char pointers would compare addresses.
        if (s.Why != std::string("strikeout cleared the double one"))
            Run(s.Id);
        EXPECT_EQ(Char(doc, 1, 2, s.Slot), s.Expected);
    }
}

TEST_F(FormatCommandsTest, HighlightTwiceRemovesIt) {
    TDoc& doc = Open();
    // The command takes its colour from the options, so the test sets it first. A second run over
    // text that already has this colour stores kAutoColor, the value for no highlight.
    Options().Internal.HiliteCol = 0x00FFFF;
    Select(doc, 1, 0, 6);
    Run(kCmdApplyHighlight);
    EXPECT_EQ(Char(doc, 1, 1, kCharHighlight), 0x00FFFF);
    Select(doc, 1, 0, 6);
    Run(kCmdApplyHighlight);
    EXPECT_EQ(Char(doc, 1, 1, kCharHighlight), kAutoColor);
}

TEST_F(FormatCommandsTest, SizeStepsAndReset) {
    TDoc& doc = Open();
    Select(doc, 1, 0, 6);
    const int32_t before = Char(doc, 1, 0, kCharSize);
    // One step up and two down, 2 units each, take the size to +2, 0 and -2 relative to the start.
    // Comparing with the size read beforehand keeps the test independent of the document's default
    // size.
    Run(12240);
    EXPECT_EQ(Char(doc, 1, 0, kCharSize), before + 2);
    Run(12220);
    Run(12220);
    EXPECT_EQ(Char(doc, 1, 0, kCharSize), before - 2);
    Select(doc, 0, 0, 10);
    // The selection now covers plain and bold text. Index 7 is checked because it had an attribute
    // to lose, and undo has to bring it back.
    Run(12320);
    EXPECT_EQ(Char(doc, 0, 7, kCharBold), 0) << "reset takes the bold off";
    Undo(doc);
    EXPECT_EQ(Char(doc, 0, 7, kCharBold), 1);
}

TEST_F(FormatCommandsTest, CopiedFontFormatPastesOntoOtherText) {
    TDoc& doc = Open();
    Select(doc, 0, 6, 10);
    // Paste is disabled until a font format has been copied, so the checks on both sides of 12020
    // show that copying enables it. The copied format outlives the selection, which then moves to
    // the other paragraph.
    EXPECT_FALSE(CommandManager().IsCommandEnabled(12040));
    Run(12020);
    EXPECT_TRUE(CommandManager().IsCommandEnabled(12040));
    Select(doc, 1, 0, 6);
    Run(12040);
    EXPECT_EQ(Char(doc, 1, 3, kCharBold), 1);
}

TEST_F(FormatCommandsTest, ParagraphCommandsAndTheirUndo) {
    TDoc& doc = Open();
    Select(doc, 0, 1, 1);
    struct Step {
        int32_t Id;
        int Slot;
        int32_t Expected;
        const char* Why;
    };
    // Two kinds of command are mixed here. Alignment sets a value and can be repeated without
    // effect, while 9170, 9240 and 9270 switch between their value and 0. Distances are in twips,
    // 20 to a point: 12 points are 240.
    for (const Step& s : std::vector<Step>{
             {9081, kParAlignment, 1, "centred"},
             {9081, kParAlignment, 1, "centred again is no switch"},
             {9100, kParLeftIndent, 360, "indent steps"},
             {9100, kParLeftIndent, 720, "and steps again"},
             {9120, kParLeftIndent, 360, "and back"},
             {9170, kParFirstIndent, 720, "first-line indent"},
             {9170, kParFirstIndent, 0, "and off"},
             {9200, kParLineSpacing, 360, "1.5 lines"},
             {9240, kParSpaceBefore, 240, "12 pt before"},
             {9240, kParSpaceBefore, 0, "and none"},
             {9270, kParKeepWithNext, 1, "keep with next"},
             {9270, kParKeepWithNext, 0, "switched off"},
         }) {
        SCOPED_TRACE(s.Why);
        Run(s.Id);
        EXPECT_EQ(doc.Par(0).Format[s.Slot], s.Expected);
    }
    // Line spacing takes two slots: 360 means one and a half lines of 240 because the multiple
    // slot is 1.
    EXPECT_EQ(doc.Par(0).Format[kParLineSpacingMultiple], 1);
    EXPECT_EQ(doc.Par(1).Format[kParAlignment], 0) << "only the caret's paragraph";
    Undo(doc); // keep with next on
    Undo(doc); // keep with next off
    Undo(doc); // 0 before
    Undo(doc); // 240 before
    // The four undos take back 9270 twice and then 9240 twice. Space before thus goes from 0 to
    // 240 and to 0 again, while the earlier 9200 step keeps its 360.
    EXPECT_EQ(doc.Par(0).Format[kParSpaceBefore], 0);
    EXPECT_EQ(doc.Par(0).Format[kParLineSpacing], 360);
}

TEST_F(FormatCommandsTest, SpacingOfAMixedSelectionBecomesTwelvePoints) {
    TDoc& doc = Open();
    Select(doc, 0, 1, 1);
    // Gives the first paragraph 240 while the second keeps 0, so that a selection across both has
    // no common value and reports kUndefinedAttr.
    Run(9240);
    Select(doc, 0, 0, 0);
    doc.SetSelection(0, 0, 0, 3, 1);
    doc.UpdateSelectionFormats();
    ASSERT_EQ(doc.CurParFormat[kParSpaceBefore], kUndefinedAttr);
    // An undefined value counts as not set: the command writes 240 to both paragraphs instead of
    // switching the first one, which already has 240, back to 0.
    Run(9240);
    EXPECT_EQ(doc.Par(0).Format[kParSpaceBefore], 240);
    EXPECT_EQ(doc.Par(1).Format[kParSpaceBefore], 240);
}

TEST_F(FormatCommandsTest, CopiedParagraphFormatLeavesTheStyleAlone) {
    TDoc& doc = Open();
    Select(doc, 0, 1, 1);
    Run(9082);
    ASSERT_EQ(doc.CurParFormat[kParAlignment], 2);
    Run(9020);
    ASSERT_EQ(ParFormatClipboard().Format[kParAlignment], 2);
    Select(doc, 1, 1, 1);
    // The target has to start at 0, so that the 2 found after pasting can be put down to the
    // copied format.
    ASSERT_EQ(doc.CurParFormat[kParAlignment], 0);
    Run(9040);
    EXPECT_EQ(doc.Par(1).Format[kParAlignment], 2);
    // An undefined slot means that the clipboard holds no style, so pasting has none to apply to
    // the target paragraph.
    EXPECT_EQ(ParFormatClipboard().Format[kParStyle], kUndefinedAttr);
}

TEST_F(FormatCommandsTest, InTheFormatBrushModeAlignmentEditsTheBrush) {
    TDoc& doc = Open();
    Select(doc, 0, 1, 1);
    BrushMode();
    // Left alignment is the value 0, so a brush that asks for left must stay distinguishable from
    // one that leaves alignment alone. The second run therefore returns the slot to kUndefinedAttr
    // and not to 0.
    Run(9080);
    EXPECT_EQ(CommandManager().FormatBrush.Pars[kParAlignment], 0) << "the brush takes left alignment";
    Run(9080);
    EXPECT_EQ(CommandManager().FormatBrush.Pars[kParAlignment], kUndefinedAttr) << "and drops it again";
    Run(12120);
    EXPECT_EQ(CommandManager().FormatBrush.Chars[kCharBold], 1);
    EXPECT_EQ(Char(doc, 0, 0, kCharBold), 0) << "the document is left alone";
    // UndoPos is the index of the latest undo step: -1 means none, 0 one step, 1 two steps.
    EXPECT_EQ(doc.UndoPos, -1);
}

TEST_F(FormatCommandsTest, DialogCommandsNeedTheirDialogsAndCancelChangesNothing) {
    TDoc& doc = Open();
    Select(doc, 1, 0, 6);
    // Both commands are disabled while no dialog callback is installed. Installing the fake font
    // dialog below is enough to enable 12000, with the document unchanged.
    EXPECT_FALSE(CommandManager().IsCommandEnabled(12000));
    EXPECT_FALSE(CommandManager().IsCommandEnabled(9000));
    // A fake dialog on top: it reports what it was given and answers as told.
    bool confirm = false;
    // Starts at a value other than the expected 0, so the later check also proves that the dialog
    // was opened.
    uint8_t givenFlags = 255;
    // The fake edits the format before it answers, even when it cancels, so the command has to
    // drop the edited format on false. Because confirm is captured by reference, the test can turn
    // later runs from cancel to OK without installing the fake again.
    CommandDialogServices().ShowFontFormatDialog = [&](TCharFormat& f, uint8_t flags, int32_t) {
        givenFlags = flags;
        EXPECT_EQ(f[kCharLanguage], kUndefinedAttr);
        f[kCharItalic] = 1;
        return confirm;
    };
    CommandDialogServices().ShowParagraphFormatDialog = [&](TParFormat& f, const TPageParams&, uint8_t, int32_t) {
        f[kParAlignment] = 3;
        return confirm;
    };
    ASSERT_TRUE(CommandManager().IsCommandEnabled(12000));
    Run(12000);
    Run(9000);
    EXPECT_EQ(givenFlags, 0);
    EXPECT_EQ(Char(doc, 1, 1, kCharItalic), 0);
    EXPECT_EQ(doc.Par(1).Format[kParAlignment], 0);
    EXPECT_EQ(doc.UndoPos, -1) << "cancel leaves no step";
    confirm = true;
    Run(12000);
    Run(9000);
    EXPECT_EQ(Char(doc, 1, 1, kCharItalic), 1);
    EXPECT_EQ(doc.Par(1).Format[kParAlignment], 3);
    EXPECT_EQ(doc.UndoPos, 1) << "one step each";
}

TEST_F(FormatCommandsTest, ViewRecordsOfEachMode) {
    TDoc& doc = Open();
    TLooseSettings& o = Options().Loose;
    // Normal view and print preview keep separate records, and doc.PrintPreview selects the one
    // that a command changes. ScrollBars is a set of bits: 6080 clears 1 from 3 and leaves 2, then
    // 6081 clears 2 and leaves 0.
    o.ViewFlags = TViewFlags{true, true, 3, true, 0};
    o.PreviewViewFlags = TViewFlags{true, true, 3, true, 3};
    Run(6080);
    EXPECT_EQ(o.ViewFlags.ScrollBars, 2) << "both bars: the horizontal one goes";
    Run(6081);
    EXPECT_EQ(o.ViewFlags.ScrollBars, 0);
    doc.PrintPreview = true;
    Run(6060);
    EXPECT_FALSE(o.PreviewViewFlags.Ruler);
    EXPECT_TRUE(o.ViewFlags.Ruler) << "the preview's ruler is its own";
    // AppliedViewFlags follows the record of the current mode, so the ruler is off here although
    // the normal view's record still has it on.
    EXPECT_FALSE(AppliedViewFlags.Ruler);
    doc.PrintPreview = false;
    Run(6140);
    EXPECT_FALSE(o.ViewFlags.StatusBar);
}

TEST_F(FormatCommandsTest, ViewSwitchesAndModes) {
    TDoc& doc = Open();
    // The starting value is read and not assumed, so the check holds whatever state the options
    // were in before.
    const bool symbols = Options().SpecSymbols;
    Run(6000);
    EXPECT_NE(Options().SpecSymbols, symbols);
    Run(kCmdDraftView);
    EXPECT_EQ(doc.ViewMode, kViewDraft);
    EXPECT_EQ(CommandManager().GetCommandState(kCmdDraftView), kChecked);
    Run(kCmdPrintLayoutView);
    EXPECT_EQ(doc.ViewMode, kViewPrintLayout);
    Run(6523);
    EXPECT_EQ(Options().DocMap_Lvls, 3);
    EXPECT_EQ(CommandManager().GetCommandState(6523), kChecked);
    const bool visible = ToolbarManager().Settings.Slots[1].Visible;
    Run(6041);
    EXPECT_NE(ToolbarManager().Settings.Slots[1].Visible, visible);
    Run(6174);
    // The value block still has its recording handler in this test, so it can be seen that 6174
    // forwards to kCmdZoomValue with 100 as its number.
    EXPECT_TRUE(std::find(Ran.begin(), Ran.end(), kCmdZoomValue) != Ran.end()) << "zoom goes through its value";
    EXPECT_EQ(ValueHandler->LastParam.number, 100);
}

TEST_F(FormatCommandsTest, HeaderAndFooterEditingSwitches) {
    TDoc& doc = Open("{\\rtf1{\\header Head\\par}{\\footer Foot\\par}Body\\par}");
    Run(7200);
    ASSERT_TRUE(doc.IsEditingHeaderFooter());
    // Header and footer are told apart by their object handles, so the first handle is kept to
    // recognise the header on return.
    const TObjectHandle header = doc.EditedHeaderFooter;
    Run(7350);
    ASSERT_TRUE(doc.IsEditingHeaderFooter());
    EXPECT_NE(doc.EditedHeaderFooter, header) << "the footer is edited";
    Run(7350);
    EXPECT_EQ(doc.EditedHeaderFooter, header) << "and the header again";
    Run(7300);
    EXPECT_TRUE(doc.Flag(kFlagHideMainText));
    Run(7200);
    EXPECT_FALSE(doc.IsEditingHeaderFooter());
    EXPECT_EQ(doc.Caret.Par, doc.StoryFirstParagraph(kStoryMain)) << "the caret is back in the body";
}

TEST_F(FormatCommandsTest, NextAndPreviousHeaderGoToTheOtherSectionsOwn) {
    // The first section has a header and a footer, the second a header of its own. The section
    // defaults start a new page, so the second header belongs to page index 1; the page count is
    // asserted below because the moves depend on it.
    TDoc& doc = Open("{\\rtf1{\\header Head one\\par}{\\footer Foot one\\par}Body one\\par\\sect\\sectd"
                     "{\\header Head two\\par}Body two\\par}");
    Run(7200);
    ASSERT_TRUE(doc.IsEditingHeaderFooter());
    ASSERT_GE(doc.PageCount(), 2);
    const TObjectHandle first = doc.EditedHeaderFooter;
    // Both ends are tried: going back from the first header and forward from the last one leaves
    // the edited handle as it is, without wrapping round.
    Run(7400);
    EXPECT_EQ(doc.EditedHeaderFooter, first) << "no header before the first page";
    Run(7401);
    EXPECT_NE(doc.EditedHeaderFooter, first);
    EXPECT_EQ(doc.EditedPage, 1);
    const TObjectHandle second = doc.EditedHeaderFooter;
    Run(7401);
    EXPECT_EQ(doc.EditedHeaderFooter, second) << "no later section";
    Run(7400);
    EXPECT_EQ(doc.EditedHeaderFooter, first);
    EXPECT_EQ(doc.EditedPage, 0);
}

TEST_F(FormatCommandsTest, ClearLanguageHistory) {
    // An entry is added first, since the check on an already empty history would pass without the
    // command doing anything.
    GetLangManager().AddToHistory(1031);
    Run(12600);
    EXPECT_TRUE(GetLangManager().History().empty());
}

// The window commands over a fake window manager on top of the program's
// configuration: it keeps each document's show state.
TEST_F(FormatCommandsTest, UndoMinimizeAllLeavesWindowsTheUserRestored) {
    TDoc& a = Open();
    TDoc& b = Open();
    TDoc& c = Open();
    // Show states are 0 for normal, 1 for minimised and 2 for maximised. Undoing must use the
    // state each window had before: a goes from 0 to 1, is set to 0 by hand and is left alone, b
    // goes 2, 1, 2, and c stays at 1 throughout.
    std::map<TDoc*, int32_t> state{{&a, 0}, {&b, 2}, {&c, 1}};
    TCommandShellServices& shell = CommandShellServices();
    shell.Documents = [&] { return std::vector<TDoc*>{&a, &b, &c}; };
    shell.WindowShowState = [&](TDoc& d) { return state[&d]; };
    shell.SetWindowShowState = [&](TDoc& d, int32_t s) { state[&d] = s; };
    shell.SomeWindowNotMinimized = [&] { return true; };
    shell.SomeWindowMinimized = [&](bool) { return true; };
    Run(90060);
    EXPECT_EQ(state[&a], 1);
    EXPECT_EQ(state[&b], 1);
    state[&a] = 0; // the user puts one back himself
    Run(90080);
    EXPECT_EQ(state[&a], 0);
    EXPECT_EQ(state[&b], 2) << "maximised again";
    EXPECT_EQ(state[&c], 1) << "it was minimised before";
}

TEST_F(FormatCommandsTest, SideBySideWithTwoDocumentsAsksNothing) {
    TDoc& a = Open();
    TDoc& b = Open();
    TDoc* first = nullptr;
    TDoc* second = nullptr;
    TCommandShellServices& shell = CommandShellServices();
    shell.Documents = [&] { return std::vector<TDoc*>{&a, &b}; };
    shell.OpenDocumentCount = [] { return 2; };
    // The fake reports back the pair that was last set, and a null first document means that no
    // arrangement is active. This is how one command can both start and end the mode.
    shell.SideBySide = [&](TDoc*& f, TDoc*& s, bool&) {
        f = first;
        s = second;
        return first != nullptr;
    };
    shell.SetSideBySide = [&](TDoc* f, TDoc* s) {
        first = f;
        second = s;
    };
    // b was opened last and is therefore the active document. With two documents open the partner
    // can be none but a, so there is nothing to choose.
    Run(kCmdSideBySide);
    EXPECT_EQ(first, &b) << "the active document first";
    EXPECT_EQ(second, &a);
    Run(90406);
    Run(90406);
    EXPECT_EQ(first, &b) << "swapping twice restores the arrangement";
    Run(kCmdSideBySide);
    EXPECT_EQ(first, nullptr) << "a second time ends it";
}


// Three sections, one paragraph each; the last breaks to an odd page.
const char* const kThreeSections = "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}"
                                   "\\pard One\\sect\\sectd\\sbknone\\pard Two\\sect\\sectd\\sbkodd\\pard Three\\par}";

// The body's letters, paragraph by paragraph.
std::string Letters(const TDoc& doc) {
    // Puts a bar after each paragraph, as in One|Two|Three|, so that both lost text and joined
    // paragraphs show up in one string comparison.
    std::string out;
    for (int32_t p = 0; p < doc.ParCount(); ++p) {
        const TMemory& t = doc.Par(p).PlainText();
        // Codes below 'A' are skipped, which drops spaces, digits and control codes such as
        // breaks. The test documents consist of plain words, so nothing that matters is lost.
        for (int32_t i = 0; i < t.Size(); ++i)
            if (t.Data()[i] >= 'A')
                out += char(t.Data()[i]);
        out += '|';
    }
    return out;
}

TEST_F(FormatCommandsTest, SectionPanelCommandsWorkOnTheHighlightedSectionAndUndo) {
    struct Case {
        int32_t Id;
        int32_t Highlighted;
        int32_t Sections;    // after the command
        const char* Letters; // after the command
        const char* Why;
    };
    // Merging removes a break and keeps the text, so the letters stay the same while the count
    // drops from 3 to 2; deleting also takes the section's paragraph. Each row opens its own
    // document, so no row depends on the edits of another.
    for (const Case& c : std::vector<Case>{
             {15662, 1, 2, "One|Two|Three|", "merge with the previous"},
             {15663, 1, 2, "One|Two|Three|", "merge with the next"},
             {15664, 0, 2, "Two|Three|", "delete the first section"},
             {15664, 1, 2, "One|Three|", "delete a middle section"},
             {15664, 2, 2, "One|Two|", "delete the last section"}}) {
        SCOPED_TRACE(c.Why);
        TDoc& doc = Open(kThreeSections);
        // Section ranges have to be rebuilt before they are read: here, after the command and
        // after the undo. Without that the count could still be the one from before the change.
        doc.RebuildSectionRanges();
        ASSERT_EQ(doc.SectionRanges().size(), 3u);
        const std::string before = Letters(doc);
        // The control board's sections list stands in for the shell's.
        CommandShellServices().HighlightedSection = [&] { return c.Highlighted; };
        ASSERT_TRUE(CommandManager().IsCommandEnabled(c.Id));
        const int32_t undoBefore = doc.UndoPos;
        Run(c.Id);
        doc.RebuildSectionRanges();
        EXPECT_EQ(int32_t(doc.SectionRanges().size()), c.Sections);
        EXPECT_EQ(Letters(doc), c.Letters);
        ASSERT_EQ(doc.UndoPos, undoBefore + 1) << "one undo step";
        // BreakKind 3 is the odd-page break that the third section starts with. When that section
        // goes, the second one becomes the last and takes this kind over in place of its own.
        if (c.Id == 15664 && c.Highlighted == 2) {
            EXPECT_EQ(doc.SectionRanges().back()->Format.BreakKind, 3) << "the last section keeps the deleted one's break";
        }
        Undo(doc);
        doc.RebuildSectionRanges();
        EXPECT_EQ(doc.SectionRanges().size(), 3u);
        EXPECT_EQ(Letters(doc), before);
    }
}

TEST_F(FormatCommandsTest, SelectAndGoToTheHighlightedSection) {
    TDoc& doc = Open(kThreeSections);
    CommandShellServices().HighlightedSection = [] { return 1; };
    Select(doc, 0, 1, 1);
    Run(15661);
    ASSERT_TRUE(doc.HasSelection());
    // Each section holds one paragraph, so section 1 is paragraph 1. The selection runs to
    // CharCount and so takes in the section break behind the letters. The extra parentheses keep
    // the commas inside the braces from splitting the macro's arguments.
    EXPECT_EQ(doc.Selection.First().Start, (TTextPos{1, 0, 0, 0}));
    EXPECT_EQ(doc.Selection.Last().End.Par, 1);
    EXPECT_EQ(doc.Selection.Last().End.Offset, doc.Par(1).CharCount());
    Select(doc, 0, 2, 2);
    Run(15660);
    EXPECT_EQ(doc.Caret.Par, 1);
    EXPECT_EQ(doc.Caret.Offset, 0);
    // From here the caret starts inside the highlighted section. 15660 then leaves it at offset 2,
    // while 15675 moves it to the start even so.
    Select(doc, 1, 2, 2);
    Run(15660);
    EXPECT_EQ(doc.Caret.Offset, 2) << "a caret already in the section stays";
    Run(15675);
    EXPECT_EQ(doc.Caret.Offset, 0) << "the list's double click goes to the section's start";
    // -1 stands for no highlighted section, and with nothing to act on the command is disabled.
    CommandShellServices().HighlightedSection = [] { return -1; };
    EXPECT_FALSE(CommandManager().IsCommandEnabled(15661));
}

TEST_F(FormatCommandsTest, BreakKindCommandsWorkOnTheBreakAtTheCaret) {
    TDoc& doc = Open(kThreeSections);
    struct Case { int32_t Par, Offset; bool Enabled; const char* Why; };
    // "One" has three letters followed by its break: offset 3 is in front of the break and 4
    // behind it, and both count as being at the break. "Three" ends at 5 with no section break
    // after it, so there is no kind to change.
    for (const Case& c : std::vector<Case>{{0, 3, true, "on the break"},
                                           {0, 4, true, "behind the paragraph's last character"},
                                           {0, 1, false, "inside the text"},
                                           {2, 5, false, "a paragraph that ends without a break"}}) {
        SCOPED_TRACE(c.Why);
        Select(doc, c.Par, c.Offset, c.Offset);
        EXPECT_EQ(CommandManager().IsCommandEnabled(15652), c.Enabled);
    }
    auto kinds = [&doc] {
        doc.RebuildSectionRanges();
        std::vector<int> out;
        for (const TSection* section : doc.SectionRanges())
            out.push_back(section->Format.BreakKind);
        return out;
    };
    const std::vector<int> before = kinds();
    // No section may have the even-page kind 2 beforehand, so the single 2 counted later comes
    // from the command. Comparing whole lists after the undo also covers the sections that were
    // not meant to change.
    ASSERT_EQ(std::count(before.begin(), before.end(), 2), 0);
    Select(doc, 0, 3, 3);
    Run(15652);
    const std::vector<int> after = kinds();
    EXPECT_EQ(std::count(after.begin(), after.end(), 2), 1) << "the first break now starts an even page";
    Undo(doc);
    EXPECT_EQ(kinds(), before);
}

TEST_F(FormatCommandsTest, UnderlineColorGivesPlainTextASingleUnderlineInOneUndoStep) {
    // The program's value handler replaces the recording one, because this test needs the colour
    // applied to the text and not just noted.
    CommandManager().SetHandler(TCommandBlock::Value, MakeValueCommandHandler());
    TDoc& doc = Open();
    // The dialogs' colour palette stands in as a user who picks blue at once.
    int32_t shownFor = 0;
    CommandDialogServices().OpenColorPalette = [&](int32_t id, int32_t, int32_t, int32_t, TColorPicked picked) {
        shownFor = id;
        // The callback is called before the palette returns, so the change is complete when Run
        // comes back.
        picked(0x00FF0000);
    };
    Select(doc, 1, 0, 6);
    const int32_t undoBefore = doc.UndoPos;
    ASSERT_TRUE(CommandManager().IsCommandEnabled(12150));
    // The text has no underline for the colour to show on, so the command also sets the single
    // kind, 1. Both changes must form one step, or the one undo below would leave one of them
    // behind.
    Run(12150);
    EXPECT_EQ(shownFor, 12150);
    EXPECT_EQ(Char(doc, 1, 2, kCharUnderlineColor), 0x00FF0000);
    EXPECT_EQ(Char(doc, 1, 2, kCharUnderline), 1);
    Undo(doc);
    EXPECT_EQ(doc.UndoPos, undoBefore) << "colour and underline go back together";
    EXPECT_EQ(Char(doc, 1, 2, kCharUnderline), 0);
    BrushMode();
    EXPECT_FALSE(CommandManager().IsCommandEnabled(12150));
}

} // namespace
