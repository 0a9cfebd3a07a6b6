/*
 * Lays out small streams of text and formatting with a test font, paints the lines into memory
 * images or a PDF, and checks pixels, golden pictures or the words read back. The fixture's Layout
 * returns the paragraph's first line, and Paint draws a line on a white picture. Tests steer the
 * painting through shared state: the document's selection and flags, the paragraph's format and
 * the Special Symbols option. Paragraph format is set before Layout, while the option can change
 * between two paintings of the same line.
 */
#include "document/Document.h"
#include "document/Fields.h"
#include "document/Layout.h"
#include "document/LineDrawing.h"
#include "document/ParStream.h"
#include "document/Paragraph.h"
#include "document/RenderGolden.h"
#include "document/TabManager.h"
#include "foundation/drawing/FontManager.h"
#include "foundation/settings/OptionsHolder.h"
#include "platform/PdfDevice.h"

#include "tests/document/DocumentTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

class LineDrawingTest : public TestFontLayoutTest {
protected:
    void SetUp() override {
        TestFontLayoutTest::SetUp();
        // Options() outlives a single test and several tests change the marks; unless it is
        // restored in TearDown, the setting would carry over into the next test.
        m_savedMarks = Options().SpecSymbols;
    }
    void TearDown() override {
        Options().SpecSymbols = m_savedMarks;
        m_doc.reset();
        ResetLineDrawingServices();
        TestFontLayoutTest::TearDown();
    }
    TLine& Layout(const TStreamText& stream, int32_t widthTwips = 9000) {
        // at(0) throws if layout gave no line. The line belongs to the paragraph, so the tests
        // paint it before they lay out the next one. This method hides the base class's Layout,
        // which a test that needs several lines calls by its full name.
        return *TestFontLayoutTest::Layout(stream, widthTwips).Lines.at(0);
    }
    // The line painted at the left edge of a white picture.
    platform::TImage Paint(TLine& line, int32_t width = 160, int32_t height = 24) {
        platform::TImage image(width, height, platform::TImageFormat::Argb32);
        auto dc = platform::CreateMemoryDC(&image);
        dc->FillRect({0, 0, width, height}, 0xFFFFFF);
        line.Paint(*dc, 0, 0);
        return image;
    }

    bool m_savedMarks = false;
};

bool Dark(const platform::TImage& image, int32_t x, int32_t y) {
    const uint32_t p = image.Pixel(x, y);
    // The sum stands for an average channel below 128: three times 127 is 381 and dark, three
    // times 128 is 384 and not. Pure red, with 255, is dark as well.
    return ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 3 * 128;
}


} // namespace

TEST_F(LineDrawingTest, DrawingNeverChangesTheDocument) {
    // Every kind of item a line can hold: attributes, each special
    // character, a 16-bit character, a picture and an object without data,
    // bookmark and field marks, a note reference, a tab with a leader.
    auto bookmark = std::make_unique<TField>();
    bookmark->Kind = kFieldBookmark;
    const TObjectHandle mark = m_doc->Fields.Add(std::move(bookmark));
    TStreamText stream = Mono();
    stream.Text("a b").Item(kCharBold, 1).Item(kCharUnderline, kUnderlineWords).Text("c d")
        .Item(kCharSmallCaps, 1).Text("Small").Item(kCharSmallCaps, 0).Item(kCharStrikeout, 1)
        .Item(kCharOutline, 1).Text("e").Item(kCharOutline, 0).Item(kItemRangeStart, mark).Text("f")
        .Item(kItemRangeEnd, mark).Item(kItemWideChar, 0x263A).Item(kItemWideChar, ' ')
        .Item(kItemPicture, 99).Item(kItemOleObject, 98).Special(kCodeNoteMark);
    for (uint8_t code : {kCodeNoBreakSpace, kCodeNonBreakingHyphen, kCodeEmDash, kCodeEnDash, kCodeOptionalHyphen,
                         kCodeEnSpace, kCodeEmSpace, kCodeQuarterEmSpace, kCodeLineBreak})
        stream.Special(code);
    stream.Item(kItemSpecialChar, kCodeTab | (uint32_t(kLeaderDots) << 4) << 0).Text("g").End();
    TLine& line = Layout(stream, 30000);
    const TPar& par = m_doc->Par(0);
    // These are copies, taken after layout and before the first painting. Pointers into the stream
    // would compare the bytes with themselves and miss a change made in place.
    const std::vector<uint8_t> before(par.Stream.Data(), par.Stream.Data() + par.Stream.Size());
    const std::vector<uint8_t> text(par.PlainText().Data(), par.PlainText().Data() + par.CharCount());
    for (bool marks : {false, true})
        for (bool device : {false, true}) {
            SCOPED_TRACE(std::string(marks ? "marks" : "no marks") + (device ? ", device" : ", screen"));
            Options().SpecSymbols = marks;
            platform::TImage image(600, 24, platform::TImageFormat::Argb32);
            auto dc = platform::CreateMemoryDC(&image);
            if (device)
                PaintLineOnDevice(line, *dc, 0, 0);
            else
                line.Paint(*dc, 0, 0);
            EXPECT_EQ(std::vector<uint8_t>(par.Stream.Data(), par.Stream.Data() + par.Stream.Size()), before);
            EXPECT_EQ(std::vector<uint8_t>(par.PlainText().Data(), par.PlainText().Data() + par.CharCount()), text);
            EXPECT_EQ(line.PaintFlag, 0);
            EXPECT_EQ(Options().SpecSymbols, marks) << "the setting is the caller's";
            EXPECT_TRUE(m_doc->FlagStack().empty()) << "every pushed flag is popped";
        }
}

TEST_F(LineDrawingTest, SelectionWithItalicEndLeans) {
    TLine& line = Layout(Mono().Text("ab").Item(kCharItalic, 1).Text("cd").Item(kCharItalic, 0).Text("ef").End());
    // Selects b, c and d: from character 1 up to 4, the end excluded. The start falls in upright
    // text, the end behind the last italic letter.
    m_doc->Selection.SetSingle(0, 1, 0, 4);
    const platform::TImage image = Paint(line);
    // The test font's glyphs fill their cells, so the inverted cells are the
    // white ones. The italic end leans right at the top and left at the
    // bottom; the upright start stays straight.
    // The last inverted pixel of a row: the first glyph pixel after the
    // selection's start, less one.
    auto selectionEnd = [&](int32_t y) {
        // x 12 lies inside the selection. The scan passes the white inverted cells up to the first
        // dark pixel, and 48 stops it if a row has none.
        int32_t x = 12;
        while (x < 48 && !Dark(image, x, y))
            ++x;
        return x - 1;
    };
    EXPECT_FALSE(Dark(image, 12, 3)) << "the selected cells are inverted";
    EXPECT_GT(selectionEnd(3), selectionEnd(line.Height - 3)) << "the italic end leans";
    ExpectMatchesGolden(image, "selection-italic");
}

TEST_F(LineDrawingTest, CharacterEffectsGolden) {
    struct Case { int Slot; const char* Name; };
    for (const Case& c : std::vector<Case>{{kCharShadow, "effect-shadow"},
                                           {kCharOutline, "effect-outline"},
                                           {kCharEmboss, "effect-emboss"},
                                           {kCharEngrave, "effect-engrave"}}) {
        SCOPED_TRACE(c.Name);
        TLine& line = Layout(Mono(48).Item(uint8_t(c.Slot), 1).Text("HI").End());
        ExpectMatchesGolden(Paint(line, 80, 40), c.Name);
    }
    // Outlined letters are hollow: the test font's box glyph becomes a frame
    // one pixel outside the box with the page background inside.
    TLine& outlined = Layout(Mono(48).Item(kCharOutline, 1).Text("I").End());
    const platform::TImage image = Paint(outlined, 80, 40);
    // This pixel is inside the box and would be dark in a filled letter. Row 16 also crosses the
    // frame's left and right sides, which gives the two dark pixels asked for below.
    EXPECT_FALSE(Dark(image, 8, 16));
    int32_t frame = 0;
    for (int32_t x = 0; x < 40; ++x)
        frame += Dark(image, x, 16) ? 1 : 0;
    EXPECT_GE(frame, 2);
}

TEST_F(LineDrawingTest, UnderlinedTextGolden) {
    // The kind changes twice with no plain text between. The blank after ab still belongs to the
    // single underline, the one between cd and ef to the words-only kind.
    TLine& line = Layout(Mono().Item(kCharUnderline, kUnderlineSingle).Text("ab ")
                             .Item(kCharUnderline, kUnderlineWords).Text("cd ef")
                             .Item(kCharUnderline, kUnderlineDouble).Text("gh").End());
    ExpectMatchesGolden(Paint(line, 200, 24), "underlined-text");
}

TEST_F(LineDrawingTest, SpecialSymbolsGolden) {
    Options().SpecSymbols = true;
    TLine& line = Layout(Mono().Text("a b").Special(kCodeTab).Text("c").Special(kCodeNoBreakSpace).Text("d")
                             .Special(kCodeLineBreak));
    ExpectMatchesGolden(Paint(line, 200, 24), "special-symbols");
    // The same laid-out line is painted with the option on and then off, so a difference comes
    // from painting and not from another layout.
    const platform::TImage marked = Paint(line, 200, 24);
    Options().SpecSymbols = false;
    EXPECT_FALSE(Paint(line, 200, 24) == marked) << "the marks show only in Special Symbols mode";
}

TEST_F(LineDrawingTest, PageBreakLabelOnlyInSpecialSymbolsMode) {
    TLine& line = Layout(Mono().Special(kCodePageBreak).End(), 4000);
    Options().SpecSymbols = true;
    const platform::TImage marked = Paint(line, 300, 30);
    ExpectMatchesGolden(marked, "page-break");
    int32_t inked = 0;
    for (int32_t y = 0; y < marked.Height(); ++y)
        for (int32_t x = 0; x < marked.Width(); ++x)
            inked += Dark(marked, x, y) ? 1 : 0;
    EXPECT_GT(inked, 30);

    // The flag is pushed by hand so that plain Paint draws as for a device while the Special
    // Symbols option is still on: the flag has to win. It is popped before the checks, because a
    // failed ASSERT leaves the test at once.
    m_doc->PushFlags(kFlagDeviceDrawing);
    platform::TImage device(300, 30, platform::TImageFormat::Argb32);
    auto dc = platform::CreateMemoryDC(&device);
    dc->FillRect({0, 0, 300, 30}, 0xFFFFFF);
    line.Paint(*dc, 0, 0);
    m_doc->PopFlags();
    for (int32_t y = 0; y < device.Height(); ++y)
        for (int32_t x = 0; x < device.Width(); ++x)
            ASSERT_FALSE(Dark(device, x, y)) << "nothing for a page break on a device";
}

TEST_F(LineDrawingTest, DeviceDrawingShowsNoSelection) {
    TLine& line = Layout(Mono().Text("abcd").End());
    m_doc->Selection.SetSingle(0, 0, 0, 4);
    platform::TImage image(160, 24, platform::TImageFormat::Argb32);
    auto dc = platform::CreateMemoryDC(&image);
    dc->FillRect({0, 0, 160, 24}, 0xFFFFFF);
    PaintLineOnDevice(line, *dc, 0, 0);
    // Letters are dark, but a selection would darken whole cells.
    int32_t dark = 0;
    for (int32_t y = 0; y < 24; ++y)
        for (int32_t x = 0; x < 64; ++x)
            dark += Dark(image, x, y) ? 1 : 0;
    // Dark pixels must exist, or a line that was not drawn at all would pass. The upper bound is
    // 512 of the 1536 pixels counted.
    EXPECT_GT(dark, 0);
    EXPECT_LT(dark, 64 * 24 / 3);
}

TEST_F(LineDrawingTest, ListMarkerEndsWhereTheTextBegins) {
    TPar& par = m_doc->Par(0);
    // The marker is a small paragraph with its own stream and lines, owned by the paragraph it
    // marks. It has to be in place before Layout runs, since layout moves the text past it.
    par.ListMarker = std::make_unique<TPar>(m_doc.get());
    const TStreamText marker = Mono().Text("1.").Special(kCodeTab).End();
    par.ListMarker->SetStream(marker.Bytes().data(), int32_t(marker.Bytes().size()));
    par.ListMarker->RebuildLines(true, 9000);
    TLine& line = Layout(Mono().Text("ab").End());
    ASSERT_TRUE(line.ShowsListMarker());
    ASSERT_GT(line.Positions.front(), 0) << "layout moved the text past the marker";
    const platform::TImage image = Paint(line);
    ExpectMatchesGolden(image, "list-marker");
    // The marker's glyphs stand left of the text, which starts at XOrigin.
    int32_t inkLeft = 0;
    for (int32_t x = 0; x < line.XOrigin(); ++x)
        inkLeft += Dark(image, x, 10) ? 1 : 0;
    EXPECT_GT(inkLeft, 0);
    const TLine& markerLine = *par.ListMarker->Lines[0];
    EXPECT_EQ(markerLine.Page, nullptr) << "the marker gives its borrowed place back";
    EXPECT_EQ(markerLine.PaintFlag, 0);
}

TEST_F(LineDrawingTest, BarTabsInvertAStripAtTheirStop) {
    // Painted before the tab table is set, this picture is the reference for the same text with
    // the bar.
    TLine& plainLine = Layout(Mono().Text("abcdefghijklmnopqrst").End());
    const platform::TImage plain = Paint(plainLine, 200, 24);
    TTabTable tabs;
    tabs.Add(PackTabStop(1440, kTabBar, kLeaderNone)); // one inch: 96 pixels at zoom 100
    TPar& par = m_doc->Par(0);
    par.Format[kParTabTable] = TabManager()->Intern(tabs);
    TLine& line = Layout(Mono().Text("abcdefghijklmnopqrst").End());
    const platform::TImage image = Paint(line, 200, 24);
    // Top, middle and last row, so the strip must run the line's full height; white 0xFFFFFF has
    // to become 0 there. The text holds no tab character, so the stop alone brings the bar.
    for (int32_t y : {0, 10, line.Height - 1}) {
        SCOPED_TRACE(y);
        EXPECT_EQ(image.Pixel(96, y) & 0xFFFFFF, ~plain.Pixel(96, y) & 0xFFFFFF) << "inverted at the stop";
        EXPECT_EQ(image.Pixel(95, y), plain.Pixel(95, y));
        EXPECT_EQ(image.Pixel(97, y), plain.Pixel(97, y)) << "20 twips is one pixel at zoom 100";
    }
    ExpectMatchesGolden(image, "bar-tab");
}

TEST_F(LineDrawingTest, ALinePartlyOutsideTheVisibleAreaShowsTheSamePixels) {
    TLine& line = Layout(Mono().Item(kCharUnderline, kUnderlineDotted).Text("abc def").End());
    platform::TImage whole(160, 24, platform::TImageFormat::Argb32);
    auto wholeDC = platform::CreateMemoryDC(&whole);
    // Colour values have red in the low byte and pixels have it in bits 16 to 23, so this fill
    // reads back as 0xFF0000.
    wholeDC->FillRect({0, 0, 160, 24}, 0x0000FF);
    line.Paint(*wholeDC, 0, 0);
    platform::TImage part(160, 24, platform::TImageFormat::Argb32);
    auto dc = platform::CreateMemoryDC(&part);
    dc->FillRect({0, 0, 160, 24}, 0x0000FF);
    // The clip cuts into the line from the left and the top. A dot pattern that started at the
    // clip's edge would be shifted against the whole picture.
    dc->SetClipRegion(platform::TRegion(platform::TRect{13, 7, 160, 24}));
    line.Paint(*dc, 0, 0);
    for (int32_t y = 0; y < 24; ++y)
        for (int32_t x = 0; x < 160; ++x) {
            // Rows from line.Height down are inside the clip but outside the line, so they must
            // keep the fill as well.
            const bool visible = x >= 13 && y >= 7 && y < line.Height;
            if (visible)
                ASSERT_EQ(part.Pixel(x, y), whole.Pixel(x, y)) << x << "," << y;
            else
                ASSERT_EQ(part.Pixel(x, y) & 0xFFFFFF, 0xFF0000u) << "nothing drawn outside: " << x << "," << y;
        }
}

namespace {

// The text pdftotext reads from a file in content order, white space run together.
std::string PdfWords(const std::string& path) {
    // With pclose as deleter the pipe is closed on every return, and a null pipe is left alone.
    // The tool's error output is dropped, so a failed run shows only as missing words in the
    // result.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(("pdftotext -raw '" + path + "' - 2>/dev/null").c_str(), "r"),
                                               pclose);
    std::string out, words;
    if (!pipe)
        return words;
    std::array<char, 4096> buffer{};
    size_t n = 0;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe.get())) > 0)
        out.append(buffer.data(), n);
    for (char c : out) {
        // A blank is added only behind a word, so leading white space vanishes and a line end
        // followed by a form feed becomes one blank; the loop below takes off the last. The cast
        // is needed because isspace is undefined for negative values, which a char above 127 can
        // have.
        if (std::isspace(static_cast<unsigned char>(c))) {
            if (!words.empty() && words.back() != ' ')
                words += ' ';
        } else {
            words += c;
        }
    }
    while (!words.empty() && words.back() == ' ')
        words.pop_back();
    return words;
}

} // namespace

TEST_F(LineDrawingTest, LinesDrawnOnAPdfPageKeepTheirWordsInOrder) {
    if (std::system("command -v pdftotext >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    const std::string path =
        (std::filesystem::temp_directory_path() / ("qul-lines-" + std::to_string(::getpid()) + ".pdf")).string();
    m_doc->Selection.SetSingle(0, 0, 0, 5);
    Options().SpecSymbols = true;
    {
        // 816 by 1056 at 96 to the inch is 8.5 by 11 inches, with the text starting one inch in.
        // The block destroys the device, after Finish has reported success, before the file is
        // read.
        auto pdf = platform::CreatePdfDevice(path, 816, 1056, 96);
        ASSERT_NE(pdf, nullptr);
        const std::vector<std::string> texts{"The first line", "draws words", "in their order"};
        int32_t y = 96;
        for (const std::string& t : texts) {
            // Each line is a new layout of the same paragraph, drawn at once. The tab is read back
            // as white space, hence the blank before each "end" in the expected text.
            TLine& line = Layout(Mono().Text(t).Special(kCodeTab).Text("end").End());
            PaintLineOnDevice(line, *pdf, 96, y);
            y += line.Height;
        }
        ASSERT_TRUE(pdf->Finish());
    }
    // No pilcrows, tab arrows or middle dots on paper: the marks are a
    // screen aid.
    EXPECT_EQ(PdfWords(path), "The first line end draws words end in their order end");
    std::filesystem::remove(path);
}

TEST_F(LineDrawingTest, ParagraphAttributeMarksShowInTheMarginInSpecialSymbolsMode) {
    // The text starts 100 pixels in; the marks sit in the 100 pixels left of it.
    auto inkLeftOfText = [&](const platform::TImage& image) {
        int32_t inked = 0;
        for (int32_t y = 0; y < image.Height(); ++y)
            for (int32_t x = 0; x < 100; ++x)
                inked += Dark(image, x, y) ? 1 : 0;
        return inked;
    };
    struct Case {
        int Slot;
        const char* Name;
    };
    for (const Case& c : std::vector<Case>{{kParKeepWithNext, "keep with next"},
                                           {kParKeepIntact, "keep lines together"},
                                           {kParPageBreakBefore, "page break before"}}) {
        SCOPED_TRACE(c.Name);
        TPar& par = m_doc->Par(0);
        par.Format[kParLeftIndent] = 1500; // 100 pixels
        // The cases share one paragraph, so the attribute set by the case before has to be
        // cleared.
        par.Format[kParKeepWithNext] = par.Format[kParKeepIntact] = par.Format[kParPageBreakBefore] = 0;
        par.Format[c.Slot] = 1;
        TLine& line = Layout(Mono().Text("ab").End());
        Options().SpecSymbols = false;
        EXPECT_EQ(inkLeftOfText(Paint(line, 200, 24)), 0) << "no marks outside Special Symbols mode";
        Options().SpecSymbols = true;
        const platform::TImage marked = Paint(line, 200, 24);
        EXPECT_GT(inkLeftOfText(marked), 8);
        // The first mark's left edge is two mark widths before the text.
        int32_t left = 100;
        // Columns are scanned from the left, and 100 means nothing found yet, so left keeps the
        // first dark column. With marks 12 pixels wide it must lie from 76 to 87.
        for (int32_t x = 0; x < 100; ++x)
            for (int32_t y = 0; y < marked.Height() && left == 100; ++y)
                if (Dark(marked, x, y))
                    left = x;
        EXPECT_GE(left, 100 - 24);
        EXPECT_LT(left, 100 - 12);
    }
    // All three side by side, further left each; none on a later line.
    TPar& par = m_doc->Par(0);
    par.Format[kParKeepWithNext] = par.Format[kParKeepIntact] = par.Format[kParPageBreakBefore] = 1;
    // The width is the indent plus 8 characters, enough for "ab ab ab", so the 17 characters wrap
    // and there is a second line to check.
    TestFontLayoutTest::Layout(Mono().Text("ab ab ab ab ab ab").End(), 1500 + Chars(8));
    ASSERT_GT(par.Lines.size(), 1u);
    Options().SpecSymbols = true;
    const platform::TImage all = Paint(*par.Lines[0], 200, 24);
    int32_t left = 100;
    for (int32_t x = 0; x < 100 && left == 100; ++x)
        for (int32_t y = 0; y < all.Height(); ++y)
            if (Dark(all, x, y)) {
                left = x;
                break;
            }
    // Marks 12 pixels wide begin at 76, 64 and 52. Two of them reach no further than 64, so a dark
    // column below that needs the third.
    EXPECT_LT(left, 100 - 24 - 12) << "three marks reach three widths further left";
    EXPECT_EQ(inkLeftOfText(Paint(*par.Lines[1], 200, 24)), 0) << "only the paragraph's first line has them";
}
