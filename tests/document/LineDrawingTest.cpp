#include "document/Document.h"
#include "document/Layout.h"
#include "document/LineDrawing.h"
#include "document/Paragraph.h"
#include "document/ParStream.h"
#include "document/RenderGolden.h"
#include "foundation/FontManager.h"
#include "foundation/OptionsHolder.h"

#include "tests/support/SharedServicesFixture.h"
#include "tests/support/TestFont.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class TStreamText {
public:
    TStreamText& Item(uint8_t kind, uint32_t value) {
        const uint8_t bytes[8] = {0, kind, 0, uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16),
                                  uint8_t(value >> 24), 1};
        m_bytes.insert(m_bytes.end(), bytes, bytes + 8);
        return *this;
    }
    TStreamText& Text(const std::string& text) {
        m_bytes.insert(m_bytes.end(), text.begin(), text.end());
        return *this;
    }
    TStreamText& Special(uint8_t code) { return Item(kItemSpecialChar, code); }
    TStreamText& End() { return Special(kCodeParEnd); }
    const std::vector<uint8_t>& Bytes() const { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};

class LineDrawingTest : public SharedServicesTest {
protected:
    void SetUp() override {
        SharedServicesTest::SetUp();
        ASSERT_TRUE(LoadTestFont());
        m_font = TestFontEntry();
        m_doc = std::make_unique<TDoc>(THeadless::Yes);
        m_savedMarks = Options().SpecSymbols;
    }
    void TearDown() override {
        Options().SpecSymbols = m_savedMarks;
        m_doc.reset();
        ResetLayoutServices();
        ResetLineDrawingServices();
        SharedServicesTest::TearDown();
    }
    TStreamText Mono(int32_t halfPoints = 24) {
        TStreamText s;
        s.Item(kCharFont, uint32_t(m_font)).Item(kCharSize, uint32_t(halfPoints));
        return s;
    }
    TLine& Layout(const TStreamText& stream, int32_t widthTwips = 9000) {
        TPar& par = m_doc->Par(0);
        par.SetStream(stream.Bytes().data(), int32_t(stream.Bytes().size()));
        par.RebuildLines(true, widthTwips);
        return *par.Lines.at(0);
    }
    // The line painted at the left edge of a white picture.
    platform::TImage Paint(TLine& line, int32_t width = 160, int32_t height = 24) {
        platform::TImage image(width, height, platform::TImageFormat::Argb32);
        auto dc = platform::CreateMemoryDC(&image);
        dc->FillRect({0, 0, width, height}, 0xFFFFFF);
        line.Paint(*dc, 0, 0);
        return image;
    }

    int32_t m_font = 0;
    std::unique_ptr<TDoc> m_doc;
    bool m_savedMarks = false;
};

bool Dark(const platform::TImage& image, int32_t x, int32_t y) {
    const uint32_t p = image.Pixel(x, y);
    return ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 3 * 128;
}


} // namespace

TEST_F(LineDrawingTest, DrawingNeverChangesTheDocument) {
    TLine& line = Layout(Mono().Text("a b").Special(kCodeNoBreakSpace).Special(kCodeEnSpace).Text("c")
                             .Special(kCodeTab).Text("d").End());
    const TPar& par = m_doc->Par(0);
    const std::vector<uint8_t> stream(par.Stream.Data(), par.Stream.Data() + par.Stream.Size());
    const std::vector<uint8_t> text(par.PlainText.Data(), par.PlainText.Data() + par.PlainText.Size());
    for (bool marks : {false, true}) {
        Options().SpecSymbols = marks;
        Paint(line);
        EXPECT_EQ(std::vector<uint8_t>(par.Stream.Data(), par.Stream.Data() + par.Stream.Size()), stream);
        EXPECT_EQ(std::vector<uint8_t>(par.PlainText.Data(), par.PlainText.Data() + par.PlainText.Size()), text);
        EXPECT_EQ(line.PaintFlag, 0);
    }
    EXPECT_EQ(Options().SpecSymbols, true) << "the setting is the caller's";
}

TEST_F(LineDrawingTest, SelectionWithItalicEndLeans) {
    TLine& line = Layout(Mono().Text("ab").Item(kCharItalic, 1).Text("cd").Item(kCharItalic, 0).Text("ef").End());
    m_doc->Selection.SetSingle(0, 1, 0, 4);
    const platform::TImage image = Paint(line);
    // The test font's glyphs fill their cells, so the inverted cells are the
    // white ones. The italic end leans right at the top and left at the
    // bottom; the upright start stays straight.
    // The last inverted pixel of a row: the first glyph pixel after the
    // selection's start, less one.
    auto selectionEnd = [&](int32_t y) {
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
    EXPECT_FALSE(Dark(image, 8, 16));
    int32_t frame = 0;
    for (int32_t x = 0; x < 40; ++x)
        frame += Dark(image, x, 16) ? 1 : 0;
    EXPECT_GE(frame, 2);
}

TEST_F(LineDrawingTest, UnderlinedTextGolden) {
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
    EXPECT_GT(dark, 0);
    EXPECT_LT(dark, 64 * 24 / 3);
}
