/*
 * Runs commands that carry a value, such as a zoom percent, a style name or a font size, through
 * the command manager and checks what they do to a document, the Format Brush or the favourites
 * folder. A test opens a document, sets a selection where one is needed, and calls Run with a
 * TVarCommand_Param. Questions the commands ask go to a scripted dialog that logs the text and
 * takes its reply from a queue. The mouse mode decides whether character and style values go to
 * the selection or to the brush. The favourites tests add a data folder of their own on top of the
 * same fixture.
 */
#include "CommandsTestSupport.h"
#include "commands/CommandIds.h"
#include "commands/ValueCommands.h"
#include "document/CharFormats.h"
#include "document/Paragraph.h"
#include "document/Styles.h"
#include "editing/Operations.h"
#include "foundation/system/Files.h"
#include "foundation/system/WebLinks.h"
#include "foundation/ui/KeyboardLayouts.h"
#include "foundation/ui/MessageBoxes.h"
#include "platform/KeyboardLayouts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>

namespace {

// Five paragraphs: 0 to 2 use "heading 1" and 3 and 4 use "Normal", which is style 0. The tests
// rely on these indexes.
const char* const kStyledRtf = "{\\rtf1{\\stylesheet{\\s0 Normal;}{\\s1 heading 1;}{\\s2 Quote;}}"
                               "\\pard\\s1 Head one\\par\\pard\\s1 Head two\\par\\pard\\s1 Head three\\par"
                               "\\pard\\s0 Body one\\par\\pard\\s0 Body two\\par}";

// The real value commands over the recording handlers of the other blocks;
// questions are answered by a script, and the Format Brush mode is faked
// where a test needs it.
class ValueCommandsTest : public CommandsTest {
protected:
    void SetUp() override {
        CommandsTest::SetUp();
        // Has to follow the base SetUp, so that the real handler is the one left in place for the
        // Value block.
        CommandManager().SetHandler(TCommandBlock::Value, MakeValueCommandHandler());
        ClearShownMessages();
        SetMessageDialog([this](const TShownMessage& m) {
            // The text is logged before a reply is looked for, so a question nobody scripted still
            // shows in Asked. It is answered with Cancel.
            Asked.push_back(m.Text);
            if (Answers.empty())
                return TMessageAnswer(kResultCancel);
            const uint16_t answer = Answers.front();
            Answers.pop_front();
            return TMessageAnswer(answer);
        });
        m_savedMode = TypingServices().MouseToolMode;
    }
    void TearDown() override {
        TypingServices().MouseToolMode = m_savedMode;
        // The callback holds this fixture's address, so it must be gone before the fixture is.
        SetMessageDialog(nullptr);
        CommandsTest::TearDown();
    }

    void BrushMode() {
        // Stays in force until TearDown puts the saved function back.
        TypingServices().MouseToolMode = [] { return int32_t(kMouseToolFormatBrush); };
    }
    static void Run(int32_t id, const TVarCommand_Param& param) { CommandManager().ExecuteCommandWithParam(id, param); }
    static TVarCommand_Param Zoom(int32_t percent, uint8_t mode) {
        TVarCommand_Param p("", percent);
        p.mode = mode;
        return p;
    }

    // Used up from the front, one for each question; a test fills it before the command that asks.
    std::deque<uint16_t> Answers;
    std::vector<std::string> Asked;

private:
    std::function<int32_t()> m_savedMode;
};

TEST_F(ValueCommandsTest, ZoomIsClampedAndModesIgnoreThePercent) {
    TDoc& doc = OpenActive("{\\rtf1 text\\par}");
    // A Zoom of -1 means that the exact percent is not checked, because it follows from the page;
    // such a row just makes sure that the given 77 was not taken over.
    struct Case { int32_t Percent; uint8_t Mode; int32_t Zoom; uint8_t Kind; const char* Why; };
    for (const Case& c : std::vector<Case>{
             {5, kZoomPercent, 10, kZoomPercent, "below 10 percent is clamped up"},
             {900, kZoomPercent, 500, kZoomPercent, "above 500 percent is clamped down"},
             {150, kZoomPercent, 150, kZoomPercent, "inside the range as given"},
             {77, kZoomWholePage, -1, kZoomWholePage, "a mode ignores the percent"}}) {
        SCOPED_TRACE(c.Why);
        Run(kCmdZoomValue, Zoom(c.Percent, c.Mode));
        EXPECT_EQ(doc.ZoomKind, c.Kind);
        if (c.Zoom >= 0)
            EXPECT_EQ(doc.Zoom, c.Zoom);
        else
            EXPECT_NE(doc.Zoom, 77);
    }
}

// The layout menu's pair reaches the conversion: not the default from the
// active layout to the one before it (German here).
TEST_F(ValueCommandsTest, ConvertLayoutsUsesTheChosenPair) {
    // Layout indexes follow this list: 0 is us, 1 is ru and 2 is de. The manager must be refreshed
    // after the override, and again after its removal at the end, to pick up the change.
    platform::SetDesktopLayoutsOverride(std::string("us,ru,de"), std::string());
    LayoutManager().Refresh();
    TDoc& doc = OpenActive("{\\rtf1\\ansi\\deflang1033 ghbdtn\\par}");
    // The arguments are start paragraph, start offset, mode, end offset and end paragraph, so this
    // selects the six letters of paragraph 0.
    doc.SetSelection(0, 0, TDoc::kSelReplace, 6, 0);
    TVarCommand_Param pair;
    pair.fromLayout = 0;
    pair.toLayout = 1;
    Run(kCmdConvertLayoutValue, pair);
    TCharFormat format;
    doc.CharFormatInParagraph(0, 1, format);
    EXPECT_EQ(format[kCharLanguage], 0x0419) << "converted to Russian";
    // The text itself must change too, not just the language attribute: the first byte is no
    // longer that of "g".
    EXPECT_NE(doc.Par(0).PlainText().Data()[0], uint8_t('g'));
    platform::SetDesktopLayoutsOverride(std::nullopt);
    LayoutManager().Refresh();
}

TEST_F(ValueCommandsTest, ZoomStepStopsAtTheLimit) {
    TDoc& doc = OpenActive("{\\rtf1 text\\par}");
    struct Case { int32_t From; uint8_t In; int32_t Step; int32_t Zoom; const char* Why; };
    // In is 1 for zooming in and 0 for out. The step is added or taken off first and the sum then
    // clamped: 490 + 25 = 515 becomes 500, and 20 - 25 = -5 becomes 10.
    for (const Case& c : std::vector<Case>{
             {490, 1, 25, 500, "zooming in past 500 gives 500"},
             {500, 1, 25, 500, "at 500 nothing happens"},
             {20, 0, 25, 10, "zooming out below 10 gives 10"},
             {100, 0, 10, 90, "out by the step"}}) {
        SCOPED_TRACE(c.Why);
        // Sets the starting zoom of the row through the command tested above.
        Run(kCmdZoomValue, Zoom(c.From, kZoomPercent));
        TVarCommand_Param step("", c.Step);
        step.mode = c.In;
        Run(kCmdZoomStepValue, step);
        EXPECT_EQ(doc.Zoom, c.Zoom);
        EXPECT_EQ(doc.ZoomKind, kZoomPercent);
    }
    // Leaves the percent kind on purpose, so that the step has a mode to get out of.
    Run(kCmdZoomValue, Zoom(0, kZoomPageWidth));
    TVarCommand_Param step("", 25);
    step.mode = 1;
    Run(kCmdZoomStepValue, step);
    EXPECT_EQ(doc.ZoomKind, kZoomPercent) << "a step leaves the page-width mode";
}

TEST_F(ValueCommandsTest, StyleByNameIgnoresCaseAndAsksForAnUnknownOne) {
    TDoc& doc = OpenActive(kStyledRtf);
    doc.SetSelection(3, 0, 0, 2, 3); // in "Body one"
    // Looked up and not written as a number, since the position in the style list is up to the RTF
    // reader.
    const int32_t quote = doc.Styles->IndexOfName("Quote");
    ASSERT_GE(quote, 0);
    Run(kCmdStyleValue, TVarCommand_Param("qUOTE"));
    EXPECT_EQ(doc.Par(3).Format[kParStyle], quote) << "the name in another case";
    EXPECT_TRUE(Asked.empty());
    doc.UpdateSelectionFormats(); // a headless document is not refreshed after a change

    const int32_t styles = doc.Styles->Count();
    // Refusing must leave both the style list and the paragraph as they were; the last part of the
    // test needs paragraph 3 to be still in "Quote".
    Answers = {kResultNo};
    Run(kCmdStyleValue, TVarCommand_Param("Nonesuch"));
    ASSERT_EQ(Asked.size(), 1u);
    EXPECT_EQ(Asked[0], "Style with name \"Nonesuch\" is absent from the document style list.\rAdd as new style to "
                        "the document style list using the formatting of the selected text?");
    EXPECT_EQ(doc.Styles->Count(), styles) << "No adds nothing";
    EXPECT_EQ(doc.Par(3).Format[kParStyle], quote);

    // The new style takes its base from the caret paragraph. That is "Quote" from the first
    // command, since the No in between changed nothing.
    Answers = {kResultYes};
    Run(kCmdStyleValue, TVarCommand_Param("Mine"));
    const int32_t mine = doc.Styles->IndexOfName("Mine");
    ASSERT_GE(mine, 0) << "Yes adds the style";
    EXPECT_EQ(doc.Par(3).Format[kParStyle], mine) << "and applies it";
    EXPECT_EQ((*doc.Styles)[mine].BasedOn, quote) << "based on the caret paragraph's style";
}

TEST_F(ValueCommandsTest, EmptyStyleNameIsRefused) {
    TDoc& doc = OpenActive(kStyledRtf);
    // Runs from paragraph 2, a heading, into paragraph 3, which is Normal. With no single current
    // style the command stays silent; the same empty name in paragraph 3 alone brings the message.
    doc.SetSelection(2, 0, 0, 3, 3); // a heading and a body paragraph: mixed styles
    Run(kCmdStyleValue, TVarCommand_Param(""));
    EXPECT_TRUE(Asked.empty()) << "silent when the current style is mixed";
    EXPECT_EQ(doc.Par(3).Format[kParStyle], 0);

    doc.SetSelection(3, 0, 0, 2, 3);
    Run(kCmdStyleValue, TVarCommand_Param(""));
    ASSERT_EQ(Asked.size(), 1u);
    EXPECT_EQ(Asked[0], "Style name cannot be blank.");
}

TEST_F(ValueCommandsTest, FormatBrushTakesTheCharacterValues) {
    OpenActive(kStyledRtf);
    BrushMode();
    TCommandManager& m = CommandManager();
    // Set by hand, so that the size command below has a style name to drop. Brush styles and brush
    // attributes exclude each other: setting one kind clears the other.
    m.FormatBrush.StyleName = "Quote";
    Run(kCmdFontSizeValue, TVarCommand_Param("", 28));
    EXPECT_EQ(m.FormatBrush.Chars[kCharSize], 28);
    EXPECT_TRUE(m.FormatBrush.StyleName.empty()) << "a defined attribute drops the style name";
    Run(kCmdUnderlineValue, TVarCommand_Param("", kUnderlineDouble));
    EXPECT_EQ(m.FormatBrush.Chars[kCharSize], 28) << "the brush keeps what it held";
    EXPECT_EQ(m.FormatBrush.Chars[kCharUnderline], kUnderlineDouble);
    // kUndefinedAttr as a value takes the attribute out of the brush and does not set a size.
    Run(kCmdFontSizeValue, TVarCommand_Param("", kUndefinedAttr));
    EXPECT_EQ(m.FormatBrush.Chars[kCharSize], kUndefinedAttr) << "0x80000000 removes the size";

    Run(kCmdStyleValue, TVarCommand_Param("heading 1"));
    EXPECT_EQ(m.FormatBrush.StyleName, "heading 1");
    EXPECT_TRUE(IsCharFormatUndefined(m.FormatBrush.Chars)) << "a style empties the brush's formats";
}

TEST_F(ValueCommandsTest, CharacterValuesChangeTheSelectionOutsideTheBrush) {
    // RTF gives sizes in half-points, and the size attribute uses the same unit: \fs20 is 10 point
    // and reads as 20, and the 32 set below is 16 point.
    TDoc& doc = OpenActive("{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 Some text\\par}");
    doc.SetSelection(0, 0, 0, 4, 0);
    // No BrushMode here, so the values go to the selected characters 0 to 3. Offset 1 is checked
    // as inside and offset 6 as outside.
    Run(kCmdUnderlineValue, TVarCommand_Param("", -1));
    EXPECT_EQ(FormatOfChar(doc, 0, 1)[kCharUnderline], kUnderlineNone) << "-1 leaves the slot undefined";
    Run(kCmdFontSizeValue, TVarCommand_Param("", 32));
    EXPECT_EQ(FormatOfChar(doc, 0, 1)[kCharSize], 32);
    EXPECT_EQ(FormatOfChar(doc, 0, 6)[kCharSize], 20) << "outside the selection";
    Run(kCmdUnderlineValue, TVarCommand_Param("", kUnderlineSingle));
    EXPECT_EQ(FormatOfChar(doc, 0, 1)[kCharUnderline], kUnderlineSingle);
    EXPECT_EQ(CommandManager().FormatBrush.Chars[kCharSize], kUndefinedAttr) << "the brush is left alone";
}

TEST_F(ValueCommandsTest, OutlineLevelIsOneUndoStepOrNone) {
    TDoc& doc = OpenActive(kStyledRtf);
    doc.SetSelection(0, 0, 0, 3, 4);
    // Opening the document may have left steps behind, so the counts are compared with this one
    // and not with zero.
    const size_t before = UndoList(doc).size();
    BrushMode(); // the outline level changes the document in every mode
    // The selection covers all five paragraphs, and the command handles headings and body text as
    // separate runs. Without one common step the user would have to undo twice.
    Run(kCmdOutlineLevelValue, TVarCommand_Param("", 1));
    ASSERT_EQ(UndoList(doc).size(), before + 1) << "the heading run and the body run in one step";
    for (int32_t p = 0; p < 5; ++p)
        EXPECT_EQ(doc.Par(p).Format[kParOutlineLevel], 1) << p;
    Run(kCmdOutlineLevelValue, TVarCommand_Param("", 1));
    EXPECT_EQ(UndoList(doc).size(), before + 1) << "nothing to change makes no step";
    Undo(doc, TUndoRefresh::No);
    EXPECT_NE(doc.Par(3).Format[kParOutlineLevel], 1) << "one undo takes both runs back";
    EXPECT_NE(doc.Par(0).Format[kParOutlineLevel], 1);
}

// The favourites folder is below the user's data folder, which the test
// points at a folder of its own.
class FavoritesTest : public ValueCommandsTest {
protected:
    void SetUp() override {
        ValueCommandsTest::SetUp();
        // The process id keeps test programs running side by side out of each other's folder;
        // leftovers under the same name are removed first.
        m_data = std::filesystem::temp_directory_path() / ("qul-favorites-" + std::to_string(::getpid()));
        std::filesystem::remove_all(m_data);
        // getenv points into the environment, which setenv may change, so the text is copied
        // before. The flag keeps an unset variable apart from an empty one, so that TearDown can
        // unset it again.
        const char* old = std::getenv("XDG_DATA_HOME");
        m_oldData = old ? old : "";
        m_hadData = old != nullptr;
        setenv("XDG_DATA_HOME", m_data.c_str(), 1);
        // Folder paths may already be cached, so the caches are dropped after the variable
        // changes, here and in TearDown.
        ResetFolderCaches();
    }
    void TearDown() override {
        if (m_hadData)
            setenv("XDG_DATA_HOME", m_oldData.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        ResetFolderCaches();
        std::filesystem::remove_all(m_data);
        ValueCommandsTest::TearDown();
    }
    std::filesystem::path m_data;
    std::string m_oldData;
    bool m_hadData = false;
};

TEST_F(FavoritesTest, AddingWritesALinkInTheSubfolder) {
    // This document is never created: the link is written from the path alone.
    const std::string letter = (m_data / "Docs" / "Letter.rtf").string();
    TVarCommand_Param param(letter);
    param.folder = "Work";
    // Cleared first, so that a set flag afterwards must come from this command.
    CommandManager().SetState(kCmdStateFavoritesChanged, false);
    Run(kCmdAddToFavorites, param);
    // The link keeps the document's full name, extension included, and adds .desktop.
    const std::string link = FavoritesFolder() + "Work/Letter.rtf.desktop";
    ASSERT_TRUE(std::filesystem::exists(link)) << link;
    std::string target;
    ReadShellLinkTarget(link, target);
    EXPECT_EQ(target, letter);
    EXPECT_TRUE(CommandManager().HasState(kCmdStateFavoritesChanged));
}

TEST_F(FavoritesTest, SubfolderMayNotLeaveTheFavoritesFolder) {
    struct Case { const char* Folder; bool Allowed; };
    // A subfolder is judged by where it ends up: "Work/../../x" goes down one level and up two, so
    // it leaves the folder, while "Work/Old" stays inside. An absolute path is refused as well.
    // FavoriteLinkFile returns an empty string for a refusal.
    for (const Case& c : std::vector<Case>{{"", true}, {"Work/Old", true}, {"..", false}, {"Work/../../x", false},
                                           {"/tmp", false}}) {
        SCOPED_TRACE(c.Folder);
        EXPECT_EQ(FavoriteLinkFile("/d/Letter.rtf", c.Folder).empty(), !c.Allowed);
    }
    // The same rule through the command: it makes no folder, leaves the changed flag unset and
    // shows one message.
    TVarCommand_Param param("/d/Letter.rtf");
    param.folder = "../escape";
    CommandManager().SetState(kCmdStateFavoritesChanged, false);
    Run(kCmdAddToFavorites, param);
    EXPECT_FALSE(CommandManager().HasState(kCmdStateFavoritesChanged));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(FavoritesFolder()).parent_path() / "escape"));
    EXPECT_EQ(Asked.size(), 1u) << "the user is told";
}

TEST_F(ValueCommandsTest, EditingBlocksDropClickAndType) {
    OpenActive(kStyledRtf);
    int cleared = 0;
    // Counts the calls instead of clearing anything. Zooming changes just the view and must leave
    // click-and-type alone, while the editing and go-to commands must drop it once each.
    CommandShellServices().ClearClickAndType = [&](TDoc&) { ++cleared; };
    struct Case { int32_t Id; TVarCommand_Param Param; int Cleared; };
    for (const Case& c : std::vector<Case>{{kCmdZoomValue, Zoom(120, kZoomPercent), 0},
                                           {kCmdOutlineLevelValue, TVarCommand_Param("", 3), 1},
                                           {kCmdFontSizeValue, TVarCommand_Param("", 24), 1},
                                           {kCmdGoToValue, TVarCommand_Param("", 0), 1}}) {
        SCOPED_TRACE(c.Id);
        cleared = 0;
        Run(c.Id, c.Param);
        EXPECT_EQ(cleared, c.Cleared);
    }
}

TEST_F(ValueCommandsTest, DisabledOrUnknownIdsDoNothing) {
    Now = 4000;
    Run(kCmdZoomValue, Zoom(200, kZoomPercent)); // no document: disabled
    EXPECT_EQ(LastUserActivity(), 4000u) << "the last-action time is renewed all the same";
    TDoc& doc = OpenActive("{\\rtf1 text\\par}");
    const int32_t zoom = doc.Zoom;
    // Neither id stands for a value command, so the zoom parameters they carry must have no
    // effect.
    Run(206150, Zoom(200, kZoomPercent));
    Run(215000, Zoom(200, kZoomPercent));
    EXPECT_EQ(doc.Zoom, zoom);
}

} // namespace
