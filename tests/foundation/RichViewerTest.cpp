/*
 * Exercises a small text viewer whose strings carry caret marks for bold, italic, colour and
 * paragraph breaks. Setting the text or the bounds lays it out into lines, each holding a start, a
 * length and the markup state in force at its start; painting then draws those lines into a device
 * context, and the checks count pixels in an image. Expected widths are measured with the same
 * fonts the viewer uses, so the cases don't depend on fixed glyph sizes. The look comes from one
 * shared setting that the fixture resets, so it has to be set before the text is.
 */
#include "foundation/ui/RichViewer.h"

#include "foundation/drawing/FontManager.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/text/CharTables.h"
#include "foundation/ui/MessageBoxes.h"
#include "foundation/ui/OptionalMessages.h"
#include "platform/MessageDialog.h"
#include "platform/RichViewerWidget.h"
#include "support/SharedServicesFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr int32_t kMargin = 4;
constexpr TColor kBack = RgbColor(255, 255, 225);

class RichViewerTest : public SharedServicesTest {
protected:
    void SetUp() override {
        // The base services come first, since the tables and fonts used by the tests build on
        // them; TearDown runs in the opposite order.
        SharedServicesTest::SetUp();
        BuildCharTables(0x409);
        // The fields are header height, margin, background and point size. Writing the shared look
        // before each test also undoes changes made by tests that alter it.
        RichViewerLook() = TRichViewerLook{0, kMargin, kBack, 8};
    }
    void TearDown() override {
        // Removes the factory after each test, so that a message window opened by a later test
        // does not get a viewer it did not ask for.
        platform::SetMarkedTextViewerFactory(nullptr);
        SharedServicesTest::TearDown();
    }

    // Measures at 8 points, the size SetUp puts in the look. A test that chooses another size
    // can't use these widths for its layout.
    static int32_t W(const std::string& text, TMarkupState state = {}) {
        return SelectMarkupFont(state, 8).TextWidth(text);
    }

    // A viewer whose text area is `available` pixels wide.
    static void Show(TRichViewer& viewer, const std::string& text, int32_t available, int32_t height = 200) {
        // Bounds include the margins: 300 pixels of text area need a viewer 308 wide. With the
        // bounds set first, the text is laid out once at its final width.
        viewer.SetBounds(0, 0, available + 2 * kMargin, height);
        viewer.SetText(text);
    }

    // Cuts each line out of the full text by start and length, so the marks inside a line appear
    // in the result as well. This lets the tests see which line a mark was assigned to.
    static std::vector<std::string> LineTexts(const TRichViewer& viewer) {
        std::vector<std::string> texts;
        for (const auto& line : viewer.Lines())
            texts.push_back(viewer.Text().substr(line->Start, line->Length));
        return texts;
    }
};

using TLines = std::vector<std::string>;

TEST_F(RichViewerTest, MarksSetTheStateOfTheNextLine) {
    TMarkupState bold;
    bold.Bold = true;
    TMarkupState styles;
    styles.Italic = styles.Underline = styles.Strikeout = true;
    auto colored = [](uint8_t color) {
        TMarkupState s;
        s.Color = color;
        return s;
    };
    struct Case {
        const char* Marks;
        TMarkupState State;
    };
    // A second ^b turns bold off again, ^d drops styles and colour together, and ^A returns only
    // to the automatic colour. Case matters: ^b is bold and ^B is blue, ^d resets and ^D is
    // unknown.
    for (const Case& c : std::vector<Case>{
             {"^b", bold},
             {"^b^b", {}},
             {"^i^u^s", styles},
             {"^b^i^u^s^F^d", {}},
             {"^R", colored(kMarkupRed)},
             {"^B", colored(kMarkupBlue)},
             {"^G", colored(kMarkupGreen)},
             {"^F", colored(kMarkupFuchsia)},
             {"^R^A", colored(kMarkupAutoColor)},
             {"^b^x^D", bold}, // unknown letters do nothing
         }) {
        SCOPED_TRACE(c.Marks);
        TRichViewer viewer;
        Show(viewer, std::string(c.Marks) + "^pText", 300);
        ASSERT_EQ(viewer.Lines().size(), 2u);
        // A line records the state at its start, so the first line stays plain although the marks
        // stand on it. They show only from the line after ^p.
        EXPECT_EQ(viewer.Lines()[0]->State, TMarkupState{});
        EXPECT_EQ(viewer.Lines()[1]->State, c.State);
        EXPECT_EQ(LineTexts(viewer)[1], "Text");
        EXPECT_EQ(viewer.Lines()[1]->Viewer, &viewer);
    }
}

TEST_F(RichViewerTest, ColoursOfTheMarks) {
    EXPECT_EQ(MarkupTextColor(kMarkupRed), RgbColor(255, 0, 0));
    EXPECT_EQ(MarkupTextColor(kMarkupBlue), RgbColor(0, 0, 255));
    EXPECT_EQ(MarkupTextColor(kMarkupGreen), RgbColor(0, 128, 0));
    EXPECT_EQ(MarkupTextColor(kMarkupFuchsia), RgbColor(255, 0, 255));
    EXPECT_EQ(MarkupTextColor(kMarkupAutoColor), SystemColor(TSystemColor::WindowText));
}

TEST_F(RichViewerTest, FontOfAState) {
    TMarkupState bold;
    bold.Bold = true;
    const TSharedFont& font = SelectMarkupFont(bold, 8);
    // 8 * 96 / 72 is 10.67, rounded to 11, and 9 points give exactly 12. The minus sign follows
    // the Windows font convention in which a negative height means the character height without
    // internal leading.
    EXPECT_EQ(font.Format[kCharSize], -11) << "8 points at 96 pixels per inch";
    EXPECT_EQ(font.Format[kCharBold], 1);
    EXPECT_EQ(font.Format[kCharFont], FontManager().ArialEntry());
    EXPECT_EQ(SelectMarkupFont({}, 9).Format[kCharSize], -12);
    EXPECT_GT(W("Caution", bold), W("Caution")) << "bold is measured in the bold face";
}

TEST_F(RichViewerTest, ParagraphsAndTheEndOfTheText) {
    struct Case {
        const char* Text;
        TLines Lines;
    };
    // A ^p belongs to the line it ends, and a line consisting of nothing else is an empty
    // paragraph. A break at the very end does not open another line, an empty text has no lines at
    // all, and a lone caret at the end is kept as text.
    for (const Case& c : std::vector<Case>{
             {"", {}},
             {"One line", {"One line"}},
             {"First^pSecond", {"First^p", "Second"}},
             {"First^p^pThird", {"First^p", "^p", "Third"}},
             {"Ends in a mark^", {"Ends in a mark^"}},
             {"Ends in a break^p", {"Ends in a break^p"}},
             {"^p", {"^p"}},
         }) {
        SCOPED_TRACE(c.Text);
        TRichViewer viewer;
        Show(viewer, c.Text, 300);
        EXPECT_EQ(LineTexts(viewer), c.Lines);
    }
}

TEST_F(RichViewerTest, LinesBreakAtTheWidth) {
    TMarkupState bold;
    bold.Bold = true;
    // Added up chunk by chunk, each word with its trailing space, because the space counts towards
    // the fit: one pixel less than this sum already sends bbb to the next line.
    const int32_t words = W("aaa ") + W("bbb ");
    struct Case {
        const char* Why;
        const char* Text;
        int32_t Available;
        TLines Lines;
    };
    // Marks have no width and stay on the line where the preceding text ended, which is why ^d
    // remains above when the x after it moves down. Punctuation following a mark may overhang the
    // edge, so a line does not begin with a full stop or closing bracket. The last case makes the
    // viewer -20 + 8 = -12 pixels wide, and the layout must still advance by one word per line
    // instead of looping.
    for (const Case& c : std::vector<Case>{
             {"a word that fits exactly stays", "aaa bbb ccc", words, {"aaa bbb ", "ccc"}},
             {"one pixel less moves it down", "aaa bbb ccc", words - 1, {"aaa ", "bbb ccc"}},
             {"a word wider than the line stands alone and overflows", "aaa wwwwwwwwwwww b", W("aaa ") + 2,
              {"aaa ", "wwwwwwwwwwww ", "b"}},
             {"a break right after an overflowing word stays on its line", "wwwwwwwwwwww^pb", W("www"),
              {"wwwwwwwwwwww^p", "b"}},
             {"a full stop that does not fit stays after the last word", "aaa ^bbbb^d. ccc",
              W("aaa ") + W("bbb", bold), {"aaa ^bbbb^d. ", "ccc"}},
             {"so does a closing mark with its space", "aaa ^bbbb^d) ccc", W("aaa ") + W("bbb", bold),
              {"aaa ^bbbb^d) ", "ccc"}},
             {"a letter is no closing mark", "aaa ^bbbb^dx ccc", W("aaa ") + W("bbb", bold),
              {"aaa ^bbbb^d", "x ccc"}},
             {"a space after a mark is a chunk of its own", "aaa^d bbb", W("aaa"), {"aaa^d ", "bbb"}},
             {"no width at all still gives one word a line", "aa bb", -20, {"aa ", "bb"}},
         }) {
        SCOPED_TRACE(c.Why);
        TRichViewer viewer;
        Show(viewer, c.Text, c.Available);
        EXPECT_EQ(LineTexts(viewer), c.Lines);
    }
}

TEST_F(RichViewerTest, LinesKeepTheStateAtTheirStart) {
    TMarkupState bold;
    bold.Bold = true;
    TRichViewer viewer;
    // The width is the larger of the two words, so each word gets its own line whichever of the
    // plain and bold faces is wider.
    Show(viewer, "aaa ^bbbb ^dccc", std::max(W("aaa "), W("bbb ", bold)));
    ASSERT_EQ(LineTexts(viewer), (TLines{"aaa ^b", "bbb ^d", "ccc"}));
    EXPECT_EQ(viewer.Lines()[1]->State, bold);
    EXPECT_EQ(viewer.Lines()[2]->State, TMarkupState{});
    // "aaa ^b" takes positions 0 to 5 and "bbb ^d" takes 6 to 11, marks included, so ccc starts at
    // 12.
    EXPECT_EQ(viewer.Lines()[2]->Start, 12);
    // One height serves all lines and comes from the plain font, even for a line that starts bold.
    EXPECT_EQ(viewer.LineHeight(), SelectMarkupFont({}, 8).Metrics.Height);
}

TEST_F(RichViewerTest, ResizingLaysOutAgainAndTheLookIsTakenWithTheText) {
    TRichViewer viewer;
    int repaints = 0;
    viewer.SetRepaintRequest([&] { ++repaints; });
    Show(viewer, "aaa bbb ccc", W("aaa bbb ccc"));
    EXPECT_EQ(viewer.Lines().size(), 1u);
    // Show sets the bounds and then the text, yet only one repaint is requested: resizing a viewer
    // that has no text yet asks for none.
    EXPECT_EQ(repaints, 1);
    viewer.SetBounds(0, 0, W("aaa ") + 2 * kMargin, 200);
    EXPECT_EQ(viewer.Lines().size(), 3u);

    // Another owner's look applies to that owner's viewer only.
    RichViewerLook().Margin = 40;
    viewer.SetBounds(0, 0, W("aaa bbb ccc") + 2 * kMargin, 200);
    EXPECT_EQ(viewer.Lines().size(), 1u);
    EXPECT_EQ(viewer.Look().Margin, kMargin);
}

// ---- Painting ----

constexpr uint32_t kWhite = 0xFFFFFFFF;

// All three channels must lie below the middle, so pale antialiased glyph edges are not counted,
// and neither are the background or pure red and blue text.
bool IsDark(uint32_t argb) {
    return ((argb >> 16) & 0xFF) < 128 && ((argb >> 8) & 0xFF) < 128 && (argb & 0xFF) < 128;
}
// The limits leave room for antialiasing: a pixel has to be clearly red, not exactly 255, 0, 0.
// The background has a strong red channel too but fails on its green.
bool IsReddish(uint32_t argb) { return ((argb >> 16) & 0xFF) > 160 && ((argb >> 8) & 0xFF) < 120 && (argb & 0xFF) < 120; }
bool IsBluish(uint32_t argb) { return (argb & 0xFF) > 160 && ((argb >> 16) & 0xFF) < 120 && ((argb >> 8) & 0xFF) < 120; }

// Right and Bottom are exclusive, so adjacent areas such as {0, 0, 120, 40} and {120, 0, 300, 200}
// share no pixel.
template <typename TTest>
int CountPixels(const platform::TImage& image, const platform::TRect& area, TTest test) {
    int count = 0;
    for (int32_t y = area.Top; y < area.Bottom; ++y)
        for (int32_t x = area.Left; x < area.Right; ++x)
            count += test(image.Pixel(x, y)) ? 1 : 0;
    return count;
}

// Image pixels are alpha, red, green, blue from the top byte down, while TColor has its own
// channel order, so the two can't be compared directly. kBack becomes 0xFFFFFFE1.
uint32_t Argb(TColor color) { return 0xFF000000u | (uint32_t(RedOf(color)) << 16) | (uint32_t(GreenOf(color)) << 8) | BlueOf(color); }

TEST_F(RichViewerTest, PaintingStaysInsideTheViewer) {
    platform::TImage image(300, 200, platform::TImageFormat::Argb32);
    image.Fill(kWhite);
    // The context draws into the image through this pointer, so the image must be declared first
    // and outlive it.
    std::unique_ptr<platform::TMemoryDC> dc = platform::CreateMemoryDC(&image);

    TRichViewer viewer;
    viewer.SetBounds(0, 0, 120, 40);
    // Without a text not even the background is painted; the white fill makes any stray pixel
    // visible.
    viewer.Paint(*dc);
    EXPECT_EQ(CountPixels(image, {0, 0, 300, 200}, [](uint32_t p) { return p != kWhite; }), 0)
        << "nothing before a text is set";

    // More lines than fit, and a word wider than the line.
    viewer.SetText("Several words ^bin bold^d and Wwwwwwwwwwwwwwwwwwwwwwwwwwwwww more words that run on below the "
                   "viewer's bottom edge, line after line after line.");
    // Guards the checks that follow: if the lines fitted into 40 pixels, nothing could spill below
    // and the test would prove nothing.
    ASSERT_GT(viewer.Lines().size() * viewer.LineHeight(), 40u);
    viewer.Paint(*dc);
    EXPECT_EQ(CountPixels(image, {120, 0, 300, 200}, [](uint32_t p) { return p != kWhite; }), 0) << "right of it";
    EXPECT_EQ(CountPixels(image, {0, 40, 120, 200}, [](uint32_t p) { return p != kWhite; }), 0) << "below it";
    EXPECT_EQ(CountPixels(image, {0, 0, 120, kMargin}, [](uint32_t p) { return p != Argb(kBack); }), 0)
        << "the top margin is background";
    // Unlike the top margin, which must be pure background, this one tolerates faint glyph edges
    // and rejects only real ink.
    EXPECT_EQ(CountPixels(image, {0, 0, kMargin, 40}, IsDark), 0) << "the left margin has no text";
    EXPECT_GT(CountPixels(image, {kMargin, kMargin, 120, 40}, IsDark), 20) << "the text is drawn";
}

TEST_F(RichViewerTest, PaintingFillsBelowTheLastLine) {
    platform::TImage image(100, 60, platform::TImageFormat::Argb32);
    image.Fill(kWhite);
    std::unique_ptr<platform::TMemoryDC> dc = platform::CreateMemoryDC(&image);
    TRichViewer viewer;
    viewer.SetBounds(0, 0, 100, 60);
    viewer.SetText("Short");
    viewer.Paint(*dc);
    // The image began white, so an area that was skipped shows up here just like stray ink would.
    EXPECT_EQ(CountPixels(image, {0, kMargin + viewer.LineHeight(), 100, 60},
                          [](uint32_t p) { return p != Argb(kBack); }),
              0);
    EXPECT_GT(CountPixels(image, {kMargin, kMargin, kMargin + W("Short"), kMargin + viewer.LineHeight()}, IsDark), 5);
}

TEST_F(RichViewerTest, RunsAreDrawnInTheirColours) {
    platform::TImage image(300, 40, platform::TImageFormat::Argb32);
    std::unique_ptr<platform::TMemoryDC> dc = platform::CreateMemoryDC(&image);
    TRichViewer viewer;
    viewer.SetBounds(0, 0, 300, 40);
    // The ^d ends bold and red together, so the space and the If are measured plain when their
    // positions are worked out below.
    viewer.SetText("^b^RCaution!^d ^BIf");
    viewer.Paint(*dc);
    TMarkupState bold;
    bold.Bold = true;
    const int32_t bottom = kMargin + viewer.LineHeight();
    const int32_t cautionEnd = kMargin + W("Caution!", bold);
    const int32_t ifStart = cautionEnd + W(" ");
    const platform::TRect caution{kMargin, kMargin, cautionEnd, bottom};
    // Drawn in by one pixel on both sides, because antialiased edges of the neighbouring letters
    // may reach into the gap.
    const platform::TRect space{cautionEnd + 1, kMargin, ifStart - 1, bottom};
    const platform::TRect ifRun{ifStart, kMargin, ifStart + W("If"), bottom};
    EXPECT_GT(CountPixels(image, caution, IsReddish), 10);
    EXPECT_EQ(CountPixels(image, caution, IsBluish), 0);
    EXPECT_EQ(CountPixels(image, space, [](uint32_t p) { return p != Argb(kBack); }), 0);
    EXPECT_GT(CountPixels(image, ifRun, IsBluish), 3);
    EXPECT_EQ(CountPixels(image, ifRun, IsReddish), 0);
}

TEST_F(RichViewerTest, UnderlineAndStrikeoutAreDrawn) {
    // Paints the text into a fresh image and returns its dark pixel count, so a decoration can be
    // measured as the ink it adds to the same letters.
    auto ink = [&](const std::string& text) {
        platform::TImage image(200, 40, platform::TImageFormat::Argb32);
        std::unique_ptr<platform::TMemoryDC> dc = platform::CreateMemoryDC(&image);
        TRichViewer viewer;
        viewer.SetBounds(0, 0, 200, 40);
        viewer.SetText(text);
        viewer.Paint(*dc);
        return CountPixels(image, {0, 0, 200, 40}, IsDark);
    };
    const int plain = ink("nnnn");
    // The letter n has no descender, so the underline runs through empty space and adds about one
    // pixel per column. Two pixels are allowed for the ends.
    EXPECT_GE(ink("^unnnn"), plain + W("nnnn") - 2);
    EXPECT_GE(ink("^snnnn"), plain + 2) << "the line crosses the letters, partly over their ink";
}

TEST_F(RichViewerTest, HeaderStripIsPaintedByItsOwner) {
    // A header 20 pixels high, a margin of 5 and 9-point text. The header sits between the top
    // margin and the text, so the text starts at 5 + 20 = 25.
    RichViewerLook() = TRichViewerLook{20, 5, kBack, 9};
    platform::TImage image(100, 80, platform::TImageFormat::Argb32);
    std::unique_ptr<platform::TMemoryDC> dc = platform::CreateMemoryDC(&image);
    TRichViewer viewer;
    platform::TRect given;
    uint32_t backBefore = 0;
    // The painter works in coordinates of the strip itself, with 0, 0 at its corner, and the
    // result is then copied into place. It reads a pixel before drawing to see what the strip held
    // when it was handed over.
    viewer.SetHeaderPainter([&](platform::TDeviceContext& canvas, const platform::TRect& rect) {
        given = rect;
        backBefore = canvas.GetPixel(3, 3);
        canvas.FillRect({10, 2, 30, 12}, platform::Rgb(0, 0, 0));
    });
    viewer.SetBounds(0, 0, 100, 80);
    viewer.SetText("Tip");
    viewer.Paint(*dc);
    EXPECT_EQ(given, (platform::TRect{0, 0, 100, 20}));
    EXPECT_EQ(backBefore, static_cast<uint32_t>(kBack)) << "filled with the background first";
    // Row 2 of the strip lands on row 7 of the image. Column 10 is the first one filled, so column
    // 9 must still show the background.
    EXPECT_EQ(image.Pixel(10, 5 + 2), 0xFF000000u) << "copied below the top margin";
    EXPECT_EQ(image.Pixel(9, 5 + 2), Argb(kBack));
    EXPECT_EQ(CountPixels(image, {0, 0, 100, 5}, [](uint32_t p) { return p != Argb(kBack); }), 0);
    EXPECT_GT(CountPixels(image, {5, 25, 100, 25 + viewer.LineHeight()}, IsDark), 3) << "text below the header";
}

// ---- The message window ----

TEST_F(RichViewerTest, MessageWindowShowsTheExplanationInTheViewer) {
    ResetOptionsHolder();
    MessageDlgInfo() = TMessageDlgInfo{};
    InstallRichViewerInMessageWindow();
    using TKind = platform::TMessageDlgControl::TKind;
    std::vector<platform::TMessageDlgControl> closed, open;
    std::string explanation;
    // Stands in for the modal dialog: it builds the form from the real request, records the
    // controls before and after the check box is clicked, then presses the first button so that
    // the form has a result to return.
    SetMessageDialog([&](const TShownMessage& m) {
        explanation = m.Explanation;
        platform::TMessageDlgForm form(MessageDlgRequest(m));
        closed = form.Controls();
        form.ClickCheckBox();
        open = form.Controls();
        form.ClickButton(0);
        return TMessageAnswer(form.Result().ModalResult, form.Result().CheckBoxTicked);
    });
    ShowOptionalMessage(OptionalMessage(46).Text, kMsgWarning, 46);
    // The handler captures local variables by reference, so it must be gone before they are.
    SetMessageDialog(nullptr);

    // Returns a copy of the explanation control. If there is none, it records a failure and
    // returns an empty control, so the remaining checks can run without a crash.
    auto find = [&](const std::vector<platform::TMessageDlgControl>& controls) {
        for (const auto& c : controls)
            if (c.Kind == TKind::Explanation)
                return c;
        ADD_FAILURE() << "no explanation";
        return platform::TMessageDlgControl{};
    };
    EXPECT_FALSE(find(closed).Visible);
    platform::TMessageDlgControl view = find(open);
    EXPECT_TRUE(view.Visible);

    // The viewer's own layout decides the height: its lines and two margins.
    RichViewerLook() = TRichViewerLook{0, 4, kBack, 8};
    // A second viewer with the same width and text wraps the same way, which gives the expected
    // height without fixed numbers. Ten lines of 14 pixels, for example, would need 10 * 14 + 8 =
    // 148.
    TRichViewer same;
    same.SetBounds(0, 0, view.Bounds.Right - view.Bounds.Left, 100);
    same.SetText(explanation);
    // Makes sure the explanation fills several lines, so the height comparison depends on real
    // wrapping.
    EXPECT_GT(same.Lines().size(), 5u);
    EXPECT_EQ(view.Bounds.Bottom - view.Bounds.Top, int(same.Lines().size()) * same.LineHeight() + 8);
    EXPECT_EQ(view.NeededHeight, view.Bounds.Bottom - view.Bounds.Top);
}

} // namespace
