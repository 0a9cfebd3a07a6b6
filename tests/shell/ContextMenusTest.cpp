/*
 * Checks the pop-up a right click or the menu key brings up in a document window, where that
 * pop-up is placed, and what the mouse wheel does there. Most tests open a small document, turn a
 * character offset into a window point, send input to the form and then read back the pop-up shown
 * last as caption lines. The wheel tests build on the same fixture and add a handler that records
 * zoom commands instead of carrying them out. Pop-up placement is tested apart from that, on plain
 * rectangles without a document.
 */
#include "SpellDocWindowTestSupport.h"

#include "commands/CommandManager.h"
#include "document/DocView.h"
#include "document/Line.h"
#include "document/Page.h"
#include "foundation/ui/ScrollBars.h"
#include "platform/Menus.h"
#include "platform/Screen.h"
#include "shell/ContextMenus.h"
#include "support/DrawnMenuItems.h"
#include "commands/ToolbarImages.h"
#include "commands/Toolbars.h"

#include <sstream>

using platform::TMouseMessage;
using platform::TPoint;

namespace {

// The words the spelling check accepts. A word in a test body that is missing here counts as
// misspelt, and a right click on it brings up the spelling menu instead of the composed one, so a
// new body needs its words added.
const std::vector<std::string> kWords = {"the", "quick", "brown", "fox", "jumps", "over", "lazy", "dog",
                                         "hello", "world", "see", "page", "link", "contents", "text"};

// The menu helpers keep no state of their own. They read whichever pop-up was shown last, so a
// test has to send its click before it asks about captions.
class ContextMenusTest : public SpellDocWindowTest {
protected:
    void SetUp() override {
        SpellDocWindowTest::SetUp();
        English(kWords);
    }

    // Gives the window point of a character by adding its zoomed x within the line to the line's
    // origin. Only the first line of the paragraph is looked at, so the offset must lie on that
    // line. The 2 added to x and dy added to y move the point off the character's left edge and
    // the line's top, into the text.
    static TPoint PointAt(TDoc& doc, int32_t par, int32_t offset, int32_t dy = 4) {
        TLine& line = *doc.Par(par).Lines.front();
        const TPoint view{LineOriginX(doc, line) + ZoomedCharX(line, offset - line.FirstChar) + 2,
                          LineTopY(doc, line) + dy};
        return Form(doc).DocToWindow(view);
    }
    // Hands the message straight to the form, so the menu has been dealt with by the time this
    // returns. The right button's own flag is added to the keys, and callers pass only modifiers.
    static void RightClick(TDoc& doc, TPoint at, uint32_t keys = 0) {
        TMouseMessage m;
        m.Kind = TMouseMessage::RightDown;
        m.X = at.X;
        m.Y = at.Y;
        m.Keys = keys | TMouseMessage::kRight;
        Form(doc).MouseMessage(m);
    }
    // The top-level lines of the pop-up shown last, without the hot-key
    // texts menu upkeep adds.
    static std::vector<std::string> TopLevel() {
        std::vector<std::string> lines;
        // With no pop-up the list is empty and Shows answers false for any caption. A check that a
        // caption is absent therefore means something only after a pop-up is known to exist.
        TMenuView* view = LastCompositePopup();
        if (!view)
            return lines;
        std::istringstream in(view->Native().Dump());
        // Indented lines of the dump belong to deeper levels and are skipped. The rest is cut at
        // the first " [" or at a backslash followed by t, whichever comes first, so "C&ut\tCtrl+X"
        // becomes "C&ut". If neither occurs, both searches give npos and the line stays whole.
        for (std::string line; std::getline(in, line);)
            if (!line.empty() && line[0] != ' ')
                lines.push_back(line.substr(0, std::min(line.find(" ["), line.find("\\t"))));
        return lines;
    }
    // A line with that caption; menu upkeep may add what the item is about
    // in brackets ("&Field (PAGEREF ...)").
    static bool Shows(const std::string& caption) {
        // The " (" must follow the caption directly, so "&Hyperlink" matches "&Hyperlink (...)"
        // but not "&Hyperlinks (0)".
        for (const std::string& line : TopLevel())
            if (line == caption || line.rfind(caption + " (", 0) == 0)
                return true;
        return false;
    }
    static TMenuView* Popup() { return LastCompositePopup(); }
};

TEST_F(ContextMenusTest, PartsAreJoinedWithSeparatorsExceptInsideTheFieldGroup) {
    OpenEnglish("hello");
    struct Case {
        uint32_t Parts;
        std::vector<std::string> Expected;
        const char* Why;
    };
    const std::vector<std::string> clip = {"C&ut", "&Copy", "&Paste", "Paste As &Environment", "&Delete", "-",
                                           "Append to Rezudi &Dude", "&Add to Clip Library...",
                                           "&Save Selection As..."};
    // Each case lists only what follows the clipboard entries, including the "-" that divides it
    // from them.
    auto with = [&](std::vector<std::string> tail) {
        std::vector<std::string> all = clip;
        all.insert(all.end(), tail.begin(), tail.end());
        return all;
    };
    // No hit test ran, so menu upkeep counts no link under the pointer.
    for (const Case& c : std::vector<Case>{
             {kPartClipboard | kPartField | kPartHyperlink | kPartContents,
              with({"-", "&Field", "&Hyperlinks (0)", "Tab&le Of Contents"}),
              "field, link and contents read as one group"},
             {kPartClipboard | kPartHyperlink | kPartContents, with({"-", "&Hyperlinks (0)", "Tab&le Of Contents"}),
              "no separator before TOC after HLINK"},
             {kPartClipboard | kPartNoteRef | kPartNote, with({"-", "&Footnote Reference", "-", "&Footnote"}),
              "notes stand apart"},
             {kPartClipboard | kPartList, with({"-", "Simple Bulleted &List"}), "the list part last"},
         }) {
        SCOPED_TRACE(c.Why);
        // The menu is built from the part flags directly, without a click, so the joining rules
        // are tested apart from hit testing.
        ShowCompositePopup(ContextMenuSlots(c.Parts), {10, 10}, nullptr);
        EXPECT_EQ(TopLevel(), c.Expected);
    }
}

TEST_F(ContextMenusTest, RightClickOnTheSelectionKeepsItAndOutsideMovesTheCaret) {
    TDoc& doc = OpenEnglish("the quick brown fox jumps");
    doc.SetSelection(0, 4, 0, 15, 0); // "quick brown"
    RightClick(doc, PointAt(doc, 0, 6));
    ASSERT_NE(Popup(), nullptr);
    EXPECT_TRUE(Shows("C&ut"));
    EXPECT_TRUE(Shows("&Font...")) << "text formatting follows the clipboard";
    EXPECT_TRUE(doc.HasSelection());
    EXPECT_EQ(doc.Selection.Item(0).Start.Offset, 4);
    EXPECT_EQ(doc.Selection.Item(0).End.Offset, 15);

    // Offset 21 is the "u" of "jumps", well past the selection's end at 15, so the caret is
    // expected to land there.
    RightClick(doc, PointAt(doc, 0, 21));
    EXPECT_FALSE(doc.HasSelection()) << "a click beside the selection clears it";
    EXPECT_EQ(doc.Caret.Offset, 21);
    EXPECT_TRUE(Shows("&Font..."));
    EXPECT_FALSE(Shows("Sect&ion Break")) << "shown only on a section break";
}

TEST_F(ContextMenusTest, TheMenuIsDrawnWithTheToolbarPictures) {
    TDoc& doc = OpenEnglish("the quick brown fox jumps");
    doc.SetSelection(0, 4, 0, 15, 0);
    RightClick(doc, PointAt(doc, 0, 6));
    ASSERT_NE(Popup(), nullptr);
    TMenu& menu = *LastCompositeMenu();
    EXPECT_TRUE(menu.OwnerDraw);
    ASSERT_TRUE(menu.Images);
    const TToolbarButtonImages& images = ToolbarManager().GetButtonImages();
    TMenuItem* copy = FindMenuItemByTag(menu, 3340);
    ASSERT_NE(copy, nullptr);
    // The picture is looked up by the item's command tag, the same key the toolbar buttons use,
    // which ties the menu's image to the toolbar's.
    const platform::TImage* picture = images.Normal().Image(images.ButtonImageIndex(copy->Tag));
    ASSERT_NE(picture, nullptr);
    const platform::TImage drawn = Popup()->Native().PaintItem(Popup()->IdOf(*copy), false);
    EXPECT_TRUE(FindPicture(drawn, *picture, drawn.Height() + 2));
    EXPECT_EQ(InkedPixels(drawn), InkedPixels(DrawnWide(*copy, drawn.Height())));
}

TEST_F(ContextMenusTest, FieldsLinksAndContentsAddTheirParts) {
    struct Case {
        std::string Body;
        int32_t Offset;
        std::vector<std::string> Present, Absent;
        const char* Why;
    };
    // In the displayed text "see link text", offset 5 is the "i" of "link". In "contents 12 text",
    // offset 10 is the "2" of the inner page reference, so that click is inside both fields at
    // once.
    for (const Case& c : std::vector<Case>{
             {"see {\\field{\\*\\fldinst HYPERLINK \"http://example.com/\"}{\\fldrslt link}} text", 5,
              {"&Hyperlink", "&Font..."}, {"&Field", "Tab&le Of Contents"},
              "a link is no field for the field part"},
             {"{\\field{\\*\\fldinst TOC \\\\o}{\\fldrslt contents {\\field{\\*\\fldinst PAGEREF _Toc1 \\\\h}"
              "{\\fldrslt 12}}}} text",
              10, {"&Field", "Tab&le Of Contents"}, {"&Hyperlink"}, "a page reference inside a table of contents"},
         }) {
        SCOPED_TRACE(c.Why);
        TDoc& doc = OpenEnglish(c.Body);
        RightClick(doc, PointAt(doc, 0, c.Offset));
        ASSERT_NE(Popup(), nullptr);
        for (const std::string& caption : c.Present)
            EXPECT_TRUE(Shows(caption)) << caption;
        for (const std::string& caption : c.Absent)
            EXPECT_FALSE(Shows(caption)) << caption;
        const std::vector<std::string> lines = TopLevel();
        const auto field = std::find(lines.begin(), lines.end(), "&Field");
        if (field != lines.end()) {
            EXPECT_EQ(*(field + 1), "Tab&le Of Contents") << "no separator between FIELD and TOC";
        }
    }
}

// "qwick" is not in kWords while "quick" is, which makes the word both misspelt and correctable.
// Offset 6 falls inside it.
TEST_F(ContextMenusTest, MisspeltWordShowsTheSpellingMenuAlone) {
    TDoc& doc = OpenEnglish("the qwick brown fox");
    RightClick(doc, PointAt(doc, 0, 6));
    ASSERT_NE(Popup(), nullptr);
    EXPECT_TRUE(Shows("&Ignore All"));
    EXPECT_TRUE(Shows("quick")) << "the suggestion heads the menu";
    EXPECT_FALSE(Shows("C&ut")) << "the spelling menu replaces the composed one";

    // Clears just this bit and leaves the other options alone. The cast is needed because ~ yields
    // an int. The same word is then clicked again, so the option is the only thing that differs.
    SpellOptions() &= static_cast<uint16_t>(~kSpellAsYouType);
    RightClick(doc, PointAt(doc, 0, 6));
    EXPECT_TRUE(Shows("C&ut")) << "without spelling as you type the word is plain text";
}

TEST_F(ContextMenusTest, RightClickInAnotherPagesHeaderSwitchesTheEditedHeader) {
    TDoc& doc = OpenEnglish("{\\header hello world}the fox\\page the dog");
    ASSERT_GE(doc.PageCount(), 2);
    TPage& first = *doc.Pages[0];
    ASSERT_NE(first.Header, kNoObject);
    // Editing has to start in the first page's header, since the test is about moving from one
    // header to another rather than entering one.
    doc.ToggleHeaderFooterMode(first.Header, 0, nullptr);
    ASSERT_EQ(doc.EditedPage, 0);
    platform::TRect page{};
    doc.PageRect(1, page);
    const int32_t headerTop = doc.TwipsToZoomedY(doc.Pages[1]->Params().HeaderDistance);
    // The point is built from page geometry: 1800 twips (1.25 inches) plus 10 from the left edge
    // of the second page, and 6 below the top of its header.
    const TPoint at = Form(doc).DocToWindow({page.Left + doc.TwipsToZoomedX(1800) + 10, page.Top + headerTop + 6});
    RightClick(doc, at);
    EXPECT_EQ(doc.EditedPage, 1) << "editing moved to the clicked page's header";
    ASSERT_NE(Popup(), nullptr);
    EXPECT_TRUE(Shows("C&ut"));
}

TEST_F(ContextMenusTest, KeyboardMenuMovesTheCaretIntoTheSelectionAndKeepsOffItsLine) {
    TDoc& doc = OpenEnglish("the quick brown fox jumps over the lazy dog");
    doc.SetSelection(0, 4, 0, 9, 0);
    // The caret is put outside the selection 4 to 9 on purpose. The menu key must bring it back to
    // 9 - 1 = 8, inside the selected word.
    doc.SetCaretAt(0, 20, 0, TDoc::kNoLineHint);
    platform::SendContextMenuKeyToWidget(Widget(doc));
    EXPECT_EQ(doc.Caret.Offset, 8) << "one character before the selection's end";
    ASSERT_NE(Popup(), nullptr);
    EXPECT_TRUE(Shows("&Font..."));
    // The caret has just moved, so its point is worked out afresh before being read. It is then
    // taken from document to window to screen coordinates, to be compared with the pop-up's
    // position.
    doc.CalcCaretPoint();
    const TPoint caret = Form(doc).Native().ClientToScreen(Form(doc).DocToWindow(doc.CaretPoint));
    const TPoint menu = Popup()->Native().PopupPosition();
    EXPECT_TRUE(menu.Y >= caret.Y + doc.CaretSize.Y || menu.Y + 10 <= caret.Y)
        << "the menu covers neither the caret's line; at " << menu.Y << ", caret " << caret.Y;
}

TEST(PopupPlacementTest, TheExclusionBandIsNeverCovered) {
    const platform::TRect screen{0, 0, 1000, 800};
    const platform::TRect band{0, 300, 1000, 320};
    struct Case {
        TPoint Size, Point;
        const platform::TRect* Band;
        TPoint Expected;
        const char* Why;
    };
    // In the first case the top moves from 310 to the band's end at 320, and 320 + 100 still fits
    // in 800. In the second 320 + 600 = 920 does not fit, and 300 - 600 is negative, so the top
    // becomes 0. Without a band, 900 + 200 and 750 + 100 both overrun the screen, so the menu
    // flips to 900 - 200 = 700 and 750 - 100 = 650.
    for (const Case& c : std::vector<Case>{
             {{200, 100}, {50, 310}, &band, {50, 320}, "below the band"},
             {{200, 600}, {50, 310}, &band, {50, 0}, "too tall below: above it, clipped"},
             {{200, 100}, {50, 100}, &band, {50, 100}, "clear of the band already"},
             {{200, 600}, {50, 321}, &band, {50, 0}, "flipped up from below the band: above it, not over it"},
             {{200, 100}, {900, 750}, nullptr, {700, 650}, "flipped at the screen's corner"},
         }) {
        SCOPED_TRACE(c.Why);
        const TPoint at = platform::PlacePopupMenu(c.Size, c.Point, c.Band, screen);
        EXPECT_EQ(at.X, c.Expected.X);
        EXPECT_EQ(at.Y, c.Expected.Y);
    }
}

// --- Wheel ---------------------------------------------------------------------------------

// The zoom commands' handler is a fake on top, recording what runs.
class TRecordingHandler final : public TCommandHandler {
public:
    explicit TRecordingHandler(std::vector<int32_t>& ran) : m_ran(ran) {}
    void Execute(TCommandManager&, int32_t id) override { m_ran.push_back(id); }

private:
    // Refers to the caller's list, which must outlive the handler.
    std::vector<int32_t>& m_ran;
};

class WheelTest : public ContextMenusTest {
protected:
    void SetUp() override {
        ContextMenusTest::SetUp();
        // The handler is set for the whole block that holds 6195, and the tests expect 6196 to
        // reach it too. As it only records, the zoom stays unchanged between cases.
        CommandManager().SetHandler(*CommandBlockOf(6195), std::make_unique<TRecordingHandler>(Ran));
    }
    std::vector<int32_t> Ran;
};

TEST_F(WheelTest, NotchesScrollZoomOrPage) {
    TDoc& doc = OpenEnglish(Paragraphs(300, "the quick brown fox"));
    PaginateToPageCount(doc, 20);
    doc.ArrangePagesInView();
    TDocForm& form = Form(doc);
    const int lines = platform::WheelScrollLines();
    const TPoint in = PointAt(doc, 0, 1);
    struct Case {
        int32_t Delta;
        uint32_t Keys;
        int32_t Scroll; // expected change of the vertical position; INT32_MIN: the large change
        int32_t Command; // the command run, 0 for none
        const char* Why;
    };
    // With 3 lines per notch a step is 48, so a delta of -240, two notches of 120, is expected to
    // scroll by 96. A delta of -40 is a third of a notch yet still counts as 48.
    const int32_t step = 16 * lines;
    for (const Case& c : std::vector<Case>{
             {-120, 0, step, 0, "a notch towards the user scrolls down"},
             {120, 0, -step, 0, "and back up"},
             {-40, 0, step, 0, "a partial notch is a whole step"},
             {-240, 0, 2 * step, 0, "two notches"},
             {-120, TMouseMessage::kShift, INT32_MIN, 0, "Shift pages"},
             {120, TMouseMessage::kControl, 0, 6196, "Ctrl zooms in"},
             {-120, TMouseMessage::kControl, 0, 6195, "and out"},
             {-120, TMouseMessage::kControl | TMouseMessage::kShift, 0, 0, "Ctrl+Shift does nothing"},
         }) {
        SCOPED_TRACE(c.Why);
        // Starting each case at 400 leaves room to scroll up as well as down. The position is read
        // back afterwards, so the check measures the change from where the view really stands.
        doc.ScrollTo({0, 400});
        const int32_t y = doc.ScrollPos.Y;
        Ran.clear();
        platform::SendWheelToWidget(Widget(doc), in, c.Delta, c.Keys);
        const int32_t expected = c.Scroll == INT32_MIN ? form.VerScrlBar95().LargeChange : c.Scroll;
        EXPECT_EQ(doc.ScrollPos.Y - y, expected);
        EXPECT_EQ(Ran, c.Command ? std::vector<int32_t>{c.Command} : std::vector<int32_t>{});
    }
}

TEST_F(WheelTest, TheOtherWindowUnderThePointerScrolls) {
    TDoc& a = OpenEnglish(Paragraphs(300, "the quick brown fox"));
    TDoc& b = OpenEnglish(Paragraphs(300, "the lazy dog"));
    // Side by side, each in its half of the frame.
    Form(a).Native().SetFrameGeometry({0, 0, 480, 700});
    Form(b).Native().SetFrameGeometry({490, 0, 970, 700});
    // Lets the new window geometry take effect before the point over the second window is
    // converted to screen coordinates.
    platform::ProcessPendingEvents();
    const int32_t ay = a.ScrollPos.Y, by = b.ScrollPos.Y;
    const TPoint overB = Form(b).Native().ClientToScreen({100, 100});
    platform::TWheelMessage m;
    m.Delta = -120;
    m.ScreenX = overB.X;
    m.ScreenY = overB.Y;
    // The message goes to the first window although its screen point lies over the second, so the
    // handler itself has to find the window under the pointer and pass the scrolling on.
    Form(a).WMMouseWheel(m);
    EXPECT_EQ(a.ScrollPos.Y, ay) << "the window that got the wheel stays";
    EXPECT_GT(b.ScrollPos.Y, by) << "the window under the pointer scrolls";
}

} // namespace
