#include "platform/PdfDevice.h"
#include "platform/Image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>

using namespace platform;

namespace {

bool HavePdfToText() { return std::system("command -v pdftotext >/dev/null 2>&1") == 0; }

// The text pdftotext reads from the file, white space run together.
// Read in content order (-raw), so the test sees the order of drawing.
std::string PdfText(const std::string& path, const char* options = "") {
    const std::string command = std::string("pdftotext -raw ") + options + " '" + path + "' - 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe)
        return {};
    std::string out;
    std::array<char, 4096> buffer{};
    size_t n = 0;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe.get())) > 0)
        out.append(buffer.data(), n);
    std::string normal;
    for (char c : out) {
        const bool blank = c == ' ' || c == '\n' || c == '\t' || c == '\f' || c == '\r';
        if (blank) {
            if (!normal.empty() && normal.back() != ' ')
                normal += ' ';
        } else {
            normal += c;
        }
    }
    while (!normal.empty() && normal.back() == ' ')
        normal.pop_back();
    return normal;
}

class PdfDeviceTest : public testing::Test {
protected:
    void SetUp() override {
        m_dir = std::filesystem::temp_directory_path() / ("qul-pdf-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }
    std::string Path(const char* name) const { return (m_dir / name).string(); }

    std::filesystem::path m_dir;
};

TFontRef SerifFont(int32_t emHeight) {
    TFontRequest request;
    request.Height = -emHeight;
    request.FaceName = "Times New Roman";
    return MakeFont(request);
}

} // namespace

TEST_F(PdfDeviceTest, RefusesPagesWithoutSize) {
    EXPECT_EQ(CreatePdfDevice(Path("a.pdf"), 0, 100, 96), nullptr);
    EXPECT_EQ(CreatePdfDevice(Path("a.pdf"), 100, 100, 0), nullptr);
    EXPECT_EQ(CreatePdfDevice((m_dir / "no" / "such" / "folder.pdf").string(), 100, 100, 96), nullptr);
}

TEST_F(PdfDeviceTest, TextIsWrittenAsCharactersInOrder) {
    if (!HavePdfToText())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    const std::string path = Path("text.pdf");
    {
        auto pdf = CreatePdfDevice(path, 816, 1056, 96); // a Letter page at 96 pixels per inch
        ASSERT_NE(pdf, nullptr);
        pdf->SelectFont(SerifFont(16));
        pdf->SetBkMode(TBkMode::Transparent);
        pdf->ExtTextOut(96, 96, u"Quillane draws");
        // With explicit advances, as the line painter gives them.
        const std::u16string wide = u"spaced out";
        std::vector<int32_t> advances;
        pdf->Font()->Advances(wide, advances);
        for (int32_t& a : advances)
            a += 1;
        pdf->ExtTextOut(96, 130, wide, advances);
        // 8-bit text of code page 1252: the e acute is byte 0xE9.
        pdf->ExtTextOutBytes(96, 164, "caf\xE9 na\xEFve", 1252);
        pdf->NewPage();
        pdf->SelectFont(SerifFont(16));
        pdf->ExtTextOut(96, 96, u"second page");
        EXPECT_TRUE(pdf->Finish());
    }
    EXPECT_EQ(PdfText(path), "Quillane draws spaced out caf\xC3\xA9 na\xC3\xAFve second page");
    EXPECT_EQ(PdfText(path, "-f 2 -l 2"), "second page") << "one page per NewPage";
}

// Japanese text in a Latin font was written in the Latin face, as boxes.
TEST_F(PdfDeviceTest, CharactersTheFaceLacksAreWrittenInTheFaceStandingIn) {
    if (std::system("command -v pdffonts >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "pdffonts (poppler-utils) is not installed";
    const TFontRef latin = SerifFont(16);
    const TFont& standIn = latin->FontFor(U'\u65E5');
    if (&standIn == latin.get())
        GTEST_SKIP() << "no installed face has U+65E5 (Debian package fonts-noto-cjk)";
    const std::string path = Path("japanese.pdf");
    {
        auto pdf = CreatePdfDevice(path, 816, 1056, 96);
        ASSERT_NE(pdf, nullptr);
        pdf->SelectFont(latin);
        pdf->SetBkMode(TBkMode::Transparent);
        pdf->ExtTextOut(96, 96, u"Ab\u65E5\u672C");
        ASSERT_TRUE(pdf->Finish());
    }
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(("pdffonts '" + path + "'").c_str(), "r"), pclose);
    ASSERT_TRUE(pipe);
    std::string fonts;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe.get()) != nullptr)
        fonts += buffer;
    // Embedded under their PostScript names: "Liberation Serif" as "LiberationSerif".
    auto listed = [&](std::string family) {
        std::erase(family, ' ');
        return fonts.find(family.substr(0, 9)) != std::string::npos;
    };
    EXPECT_TRUE(listed(latin->Face().FamilyName)) << fonts;
    EXPECT_TRUE(listed(standIn.Face().FamilyName)) << fonts;
}

TEST_F(PdfDeviceTest, ThePaperHasThePixelSizeAtTheResolution) {
    if (std::system("command -v pdfinfo >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "pdfinfo (poppler-utils) is not installed";
    const std::string path = Path("size.pdf");
    {
        auto pdf = CreatePdfDevice(path, 1224, 1584, 144); // 8.5 x 11 inches
        ASSERT_NE(pdf, nullptr);
        pdf->FillRect({0, 0, 10, 10}, 0);
        ASSERT_TRUE(pdf->Finish());
    }
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(("pdfinfo '" + path + "'").c_str(), "r"), pclose);
    ASSERT_TRUE(pipe);
    std::string info;
    std::array<char, 4096> buffer{};
    size_t n = 0;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe.get())) > 0)
        info.append(buffer.data(), n);
    EXPECT_NE(info.find("612 x 792 pts"), std::string::npos) << info;
}

namespace {

// A page of the file as grey pixels at the device's resolution.
struct TGreyPage {
    int32_t Width = 0, Height = 0;
    std::vector<uint8_t> Pixels;
    int32_t Ink(int32_t left, int32_t top, int32_t right, int32_t bottom) const {
        int32_t dark = 0;
        for (int32_t y = std::max(0, top); y < std::min(bottom, Height); ++y)
            for (int32_t x = std::max(0, left); x < std::min(right, Width); ++x)
                dark += Pixels[size_t(y) * Width + x] < 128;
        return dark;
    }
};

bool HavePoppler() { return std::system("command -v pdftotext >/dev/null && command -v pdftoppm >/dev/null") == 0; }

TGreyPage RenderPage(const std::string& pdf, int32_t ppi) {
    const std::string base = pdf + "-grey";
    const std::string command =
        "pdftoppm -gray -singlefile -r " + std::to_string(ppi) + " '" + pdf + "' '" + base + "' 2>/dev/null";
    TGreyPage page;
    if (std::system(command.c_str()) != 0)
        return page;
    std::ifstream in(base + ".pgm", std::ios::binary);
    std::string magic;
    int maxValue = 0;
    in >> magic >> page.Width >> page.Height >> maxValue;
    in.get();
    page.Pixels.resize(size_t(page.Width) * page.Height);
    in.read(reinterpret_cast<char*>(page.Pixels.data()), static_cast<std::streamsize>(page.Pixels.size()));
    return page;
}

// An installed family that has no bold and no italic file.
std::string FamilyWithoutStyles() {
    for (const char* name : {"DejaVu Math TeX Gyre", "Noto Mono", "Droid Sans Fallback", "OpenSymbol"}) {
        const TFaceInfo bold = ResolveFace(name, 700, true);
        if (bold.Match == TFontMatch::SameFamily && bold.SyntheticBold && bold.SyntheticItalic)
            return name;
    }
    return {};
}

TFontRef FontOf(const std::string& face, int32_t emHeight, int32_t weight, bool italic) {
    TFontRequest request;
    request.Height = -emHeight;
    request.FaceName = face;
    request.Weight = weight;
    request.Italic = italic;
    return MakeFont(request);
}

} // namespace

// The installed stand-in for "Symbol" maps its glyphs in the Symbol layout:
// asked for U+F0B7 as it was, a PDF showed and held nothing where the
// screen showed a bullet.
TEST_F(PdfDeviceTest, SymbolFaceTextShowsItsGlyphsAndReadsBackAsUnicode) {
    if (!HavePoppler())
        GTEST_SKIP() << "pdftotext and pdftoppm (poppler-utils) are not installed";
    const TFontRef symbol = FontOf("Symbol", 32, 400, false);
    if (!symbol->Face().Symbol)
        GTEST_SKIP() << "no symbol-encoded face stands for Symbol (Debian package fonts-urw-base35)";
    const std::string path = Path("bullets.pdf");
    const int32_t bulletWidth = symbol->CharWidth(0xF0B7);
    {
        auto pdf = CreatePdfDevice(path, 400, 200, 96);
        ASSERT_NE(pdf, nullptr);
        pdf->SetBkMode(TBkMode::Transparent);
        pdf->SelectFont(symbol);
        pdf->ExtTextOutBytes(40, 40, "\xB7", 1252); // a list bullet, as 8-bit symbol text
        pdf->ExtTextOut(40, 120, u"\uF0B7\uF061\uF062"); // as private-use characters
        pdf->SelectFont(SerifFont(32));
        pdf->ExtTextOut(40 + 2 * bulletWidth, 40, u"item");
        ASSERT_TRUE(pdf->Finish());
    }
    EXPECT_EQ(PdfText(path), "\u2022 \u2022\u03B1\u03B2 item"); // in the order of drawing
    const TGreyPage page = RenderPage(path, 96);
    ASSERT_EQ(page.Width, 400);
    const int32_t height = symbol->Metrics().Height;
    EXPECT_GT(page.Ink(40, 40, 40 + bulletWidth, 40 + height), 20) << "no bullet drawn";
    EXPECT_GT(page.Ink(40, 120, 40 + bulletWidth, 120 + height), 20) << "no bullet drawn";
}

// A face without bold or italic files printed its bold and italic text as
// plain text.
TEST_F(PdfDeviceTest, SyntheticBoldAndItalicShowInPrintAndKeepTheirText) {
    if (!HavePoppler())
        GTEST_SKIP() << "pdftotext and pdftoppm (poppler-utils) are not installed";
    const std::string family = FamilyWithoutStyles();
    if (family.empty())
        GTEST_SKIP() << "no installed family lacks bold and italic files";
    const std::string path = Path("styles.pdf");
    const TFontRef plain = FontOf(family, 48, 400, false);
    const int32_t height = plain->Metrics().Height, ascent = plain->Metrics().Ascent;
    struct TRow {
        int32_t Weight;
        bool Italic;
        int32_t Top;
    };
    const std::vector<TRow> rows{{400, false, 0}, {700, false, height}, {400, true, 2 * height}};
    {
        auto pdf = CreatePdfDevice(path, 400, 3 * height, 96);
        ASSERT_NE(pdf, nullptr);
        pdf->SetBkMode(TBkMode::Transparent);
        for (const TRow& row : rows) {
            pdf->SelectFont(FontOf(family, 48, row.Weight, row.Italic));
            pdf->ExtTextOut(20, row.Top, u"lll");
        }
        ASSERT_TRUE(pdf->Finish());
    }
    EXPECT_EQ(PdfText(path), "lll lll lll");
    const TGreyPage page = RenderPage(path, 96);
    ASSERT_EQ(page.Width, 400);
    const int32_t regular = page.Ink(0, 0, 400, height);
    ASSERT_GT(regular, 50);
    EXPECT_GT(page.Ink(0, height, 400, 2 * height), regular + regular / 10) << "bold is not heavier";
    // Slanted: the top of the strokes lies further right than their foot.
    auto leftmostInk = [&](int32_t top, int32_t bottom) {
        for (int32_t x = 0; x < page.Width; ++x)
            if (page.Ink(x, top, x + 1, bottom) > 0)
                return x;
        return page.Width;
    };
    auto lean = [&](int32_t top) {
        return leftmostInk(top + ascent - 30, top + ascent - 25) - leftmostInk(top + ascent - 5, top + ascent);
    };
    // Serifs make an upright stroke's foot stick out: compare with upright.
    EXPECT_GE(lean(2 * height) - lean(0), 4);
}

namespace {

// What a command prints on standard output, and whether it exited with 0.
struct TCommandOutput {
    std::string Text;
    bool Ok = false;
};

TCommandOutput RunCommand(const std::string& command) {
    TCommandOutput result;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return result;
    std::array<char, 4096> buffer{};
    size_t n = 0;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        result.Text.append(buffer.data(), n);
    result.Ok = pclose(pipe) == 0;
    return result;
}

bool Installed(const char* program) { return RunCommand(std::string("command -v ") + program + " >/dev/null 2>&1").Ok; }

std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

size_t Occurrences(const std::string& text, const std::string& what) {
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

// A structural check by an outside reader: qpdf where installed, else
// poppler's pdfinfo, which reports damage on its error output.
std::string DamageOf(const std::string& path) {
    if (Installed("qpdf")) {
        const TCommandOutput check = RunCommand("qpdf --check '" + path + "' 2>&1");
        return check.Ok ? std::string() : check.Text;
    }
    const TCommandOutput info = RunCommand("pdfinfo '" + path + "' 2>&1 >/dev/null");
    return info.Ok && info.Text.empty() ? std::string() : "pdfinfo: " + info.Text;
}

// A checkerboard of 4-pixel squares in two colours.
TImage Checkerboard(int32_t side, uint32_t a, uint32_t b) {
    TImage image(side, side, TImageFormat::Argb32);
    for (int32_t y = 0; y < side; ++y)
        for (int32_t x = 0; x < side; ++x)
            image.SetPixel(x, y, (x / 4 + y / 4) % 2 ? a : b);
    return image;
}

} // namespace

// Text of several faces, styles, a symbol face and Japanese, with a picture
// among it, reads back as the characters drawn, in order; the file passes
// an outside reader's structural check.
TEST_F(PdfDeviceTest, AMixedPageReadsBackAsItsTextAndIsSound) {
    if (!HavePoppler())
        GTEST_SKIP() << "pdftotext and pdftoppm (poppler-utils) are not installed";
    const TFontRef serif = SerifFont(20);
    const TFontRef symbol = FontOf("Symbol", 20, 400, false);
    const bool japanese = &serif->FontFor(U'\u65E5') != serif.get();
    const std::string path = Path("mixed.pdf");
    {
        auto pdf = CreatePdfDevice(path, 800, 600, 96);
        ASSERT_NE(pdf, nullptr);
        pdf->SetBkMode(TBkMode::Transparent);
        struct TLine {
            TFontRef Font;
            std::u16string Text;
        };
        std::vector<TLine> lines{{serif, u"Plain (serif) \\ text"},
                                 {FontOf("Times New Roman", 20, 700, false), u"Bold words"},
                                 {FontOf("Times New Roman", 20, 400, true), u"Italic words"},
                                 {FontOf("Arial", 24, 700, true), u"Sans bold italic \u00E9\u00E8\u20AC"}};
        if (symbol->Face().Symbol)
            lines.push_back({symbol, u"\uF0B7\uF061"});
        if (japanese)
            lines.push_back({serif, u"Ab\u65E5\u672C\u8A9E"});
        int32_t top = 20;
        for (const TLine& line : lines) {
            pdf->SelectFont(line.Font);
            pdf->ExtTextOut(20, top, line.Text);
            top += 40;
        }
        const TImage picture = Checkerboard(32, 0xFFFF0000, 0xFF0000FF);
        pdf->DrawImage(20, top, picture, {0, 0, 32, 32}, TRop::SrcCopy);
        pdf->SelectFont(serif);
        pdf->ExtTextOut(70, top, u"after the picture");
        ASSERT_TRUE(pdf->Finish());
    }
    std::string expected = "Plain (serif) \\ text Bold words Italic words Sans bold italic \u00E9\u00E8\u20AC";
    if (symbol->Face().Symbol)
        expected += " \u2022\u03B1";
    if (japanese)
        expected += " Ab\u65E5\u672C\u8A9E";
    expected += " after the picture";
    EXPECT_EQ(PdfText(path), expected);
    EXPECT_EQ(DamageOf(path), "");
}

// Characters that no face has are all drawn as the face's missing glyph;
// each still reads back as itself, not as the first drawn with that glyph.
TEST_F(PdfDeviceTest, CharactersSharingAGlyphReadBackAsThemselves) {
    if (!HavePdfToText())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    const TFontRef serif = SerifFont(20);
    const std::u16string text = u"a\U000F0001b\U000F0002c\U000F0001";
    ASSERT_EQ(serif->GlyphIndex(U'\U000F0001'), 0u);
    ASSERT_EQ(serif->GlyphIndex(U'\U000F0002'), 0u);
    const std::string path = Path("missing.pdf");
    {
        auto pdf = CreatePdfDevice(path, 400, 100, 96);
        ASSERT_NE(pdf, nullptr);
        pdf->SetBkMode(TBkMode::Transparent);
        pdf->SelectFont(serif);
        pdf->ExtTextOut(10, 10, text);
        ASSERT_TRUE(pdf->Finish());
    }
    EXPECT_EQ(PdfText(path), "a\U000F0001b\U000F0002c\U000F0001");
}

// Every face is embedded once, however many sizes and pages use it, and
// only with the glyphs drawn; each font says which characters its glyphs are.
TEST_F(PdfDeviceTest, EachFaceIsEmbeddedOnceAsASubset) {
    if (!Installed("pdffonts"))
        GTEST_SKIP() << "pdffonts (poppler-utils) is not installed";
    const std::string path = Path("fonts.pdf");
    const TFontRef bold = FontOf("Times New Roman", 14, 700, false);
    {
        auto pdf = CreatePdfDevice(path, 816, 1056, 96);
        ASSERT_NE(pdf, nullptr);
        for (const int32_t size : {12, 16, 30}) {
            pdf->SelectFont(SerifFont(size));
            pdf->ExtTextOut(96, 96, u"the same face");
            pdf->SelectFont(bold);
            pdf->ExtTextOut(96, 200, u"bold");
            pdf->NewPage();
        }
        ASSERT_TRUE(pdf->Finish());
    }
    const std::string file = FileBytes(path);
    EXPECT_EQ(Occurrences(file, "/FontFile2") + Occurrences(file, "/FontFile3"), 2u) << "regular and bold, once each";
    // The whole face is hundreds of kilobytes; a dozen glyphs are a few.
    EXPECT_LT(file.size(), SerifFont(12)->FaceFileData().size() / 8);
    const TCommandOutput fonts = RunCommand("pdffonts '" + path + "'");
    ASSERT_TRUE(fonts.Ok);
    std::istringstream rows(fonts.Text);
    std::string row;
    size_t listed = 0;
    while (std::getline(rows, row)) {
        if (row.find("Liberation") == std::string::npos)
            continue;
        ++listed;
        EXPECT_NE(row.find("+Liberation"), std::string::npos) << "a subset's name has its tag: " << row;
        EXPECT_NE(row.find("yes yes yes"), std::string::npos) << "embedded, subset, with characters: " << row;
    }
    EXPECT_GE(listed, 2u) << fonts.Text;
}

namespace {

// The page drawn by the memory device, as grey pixels.
TGreyPage GreyOf(const TImage& image) {
    TGreyPage page;
    page.Width = image.Width();
    page.Height = image.Height();
    page.Pixels.resize(size_t(page.Width) * page.Height);
    for (int32_t y = 0; y < page.Height; ++y)
        for (int32_t x = 0; x < page.Width; ++x) {
            const uint32_t p = image.Pixel(x, y);
            page.Pixels[size_t(y) * page.Width + x] = uint8_t((((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF)) / 3);
        }
    return page;
}

// Draws the same thing on the screen's memory device and into a PDF page of
// the same pixels (96 per inch), and gives both as grey pixels.
template <typename TDraw>
std::pair<TGreyPage, TGreyPage> ScreenAndPrint(const std::string& path, int32_t width, int32_t height, TDraw draw) {
    TImage image(width, height, TImageFormat::Argb32);
    image.Fill(0xFFFFFFFF);
    {
        auto screen = CreateMemoryDC(&image);
        draw(*screen);
    }
    {
        auto pdf = CreatePdfDevice(path, width, height, 96);
        if (!pdf)
            return {};
        draw(*pdf);
        if (!pdf->Finish())
            return {};
    }
    return {GreyOf(image), RenderPage(path, 96)};
}

// The column at the centre of the ink between columns left and right (all
// rows, weighted by darkness), or -1 where there is none.
double InkCentre(const TGreyPage& page, int32_t left, int32_t right) {
    double sum = 0, weight = 0;
    for (int32_t x = std::max(0, left); x < std::min(right, page.Width); ++x)
        for (int32_t y = 0; y < page.Height; ++y) {
            const double dark = 255 - page.Pixels[size_t(y) * page.Width + x];
            sum += dark * x;
            weight += dark;
        }
    return weight > 0 ? sum / weight : -1;
}

// The dark pixels of `page` with no inked pixel within one pixel of them
// in `other`: edges may fall half a pixel apart and shade differently, and
// a thin pen's centre lies half a pixel off on paper, but no more.
int32_t InkMissingFrom(const TGreyPage& page, const TGreyPage& other) {
    int32_t missing = 0;
    for (int32_t y = 0; y < page.Height; ++y)
        for (int32_t x = 0; x < page.Width; ++x) {
            if (page.Pixels[size_t(y) * page.Width + x] >= 100)
                continue;
            bool near = false;
            for (int32_t dy = -1; dy <= 1 && !near; ++dy)
                for (int32_t dx = -1; dx <= 1 && !near; ++dx) {
                    const int32_t nx = x + dx, ny = y + dy;
                    near = nx >= 0 && ny >= 0 && nx < other.Width && ny < other.Height &&
                           other.Pixels[size_t(ny) * other.Width + nx] < 160;
                }
            missing += !near;
        }
    return missing;
}

} // namespace

// Each glyph lies where the layout put it, as the screen draws it: over a
// long line of advances that are not the font's own, nothing drifts.
TEST_F(PdfDeviceTest, GlyphsLieWhereTheScreenDrawsThem) {
    if (!HavePoppler())
        GTEST_SKIP() << "pdftotext and pdftoppm (poppler-utils) are not installed";
    struct TCase {
        const char* Why;
        int32_t EmHeight, Width; // a width stretches the glyphs
        int32_t Extra;           // added to every advance
        std::u16string Text;
    };
    const std::vector<TCase> cases{
        {"the font's own advances", 17, 0, 0, std::u16string(70, u'l')},
        {"wider by a pixel each", 13, 0, 1, std::u16string(90, u'i')},
        {"narrower, as a squeezed line", 40, 0, -3, u"lillilillililliillilliill"},
        {"justified spaces", 19, 0, 0, u"l l l l l l l l l l l l l l l l l l l l l l l l"},
        {"stretched glyphs", 24, 20, 2, std::u16string(40, u'l')},
        // Drawn by the face standing in (an OpenType face with CFF outlines, numbered anew in its subset).
        {"Japanese", 30, 0, 4, u"\u65E5\u672C\u8A9E\u306E\u6587\u5B57\u3068\u8A18\u53F7\u65E5\u672C\u8A9E\u306E"
                               u"\u6587\u5B57\u3068\u8A18\u53F7\u65E5\u672C\u8A9E\u306E\u6587\u5B57\u3068"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Why);
        TFontRequest request;
        request.Height = -c.EmHeight;
        request.Width = c.Width;
        request.FaceName = "Times New Roman";
        const TFontRef font = MakeFont(request);
        if (&font->FontFor(c.Text[0]) == font.get() && c.Text[0] > 0x3000)
            continue; // no installed face has Japanese (Debian package fonts-noto-cjk)
        std::vector<int32_t> advances;
        font->Advances(c.Text, advances);
        for (size_t i = 0; i < advances.size(); ++i)
            advances[i] += c.Text[i] == u' ' ? 9 : c.Extra;
        const auto [screen, print] = ScreenAndPrint(Path("places.pdf"), 1400, 100, [&](TDeviceContext& dc) {
            dc.SetBkMode(TBkMode::Transparent);
            dc.SelectFont(font);
            dc.ExtTextOut(10, 20, c.Text, advances);
        });
        ASSERT_EQ(print.Width, screen.Width);
        int32_t at = 10, checked = 0;
        for (size_t i = 0; i < c.Text.size(); at += advances[i], ++i) {
            if (c.Text[i] == u' ')
                continue;
            const double seen = InkCentre(screen, at - 1, at + advances[i] - 1);
            const double printed = InkCentre(print, at - 1, at + advances[i] - 1);
            ASSERT_GE(seen, 0) << "glyph " << i;
            EXPECT_NEAR(printed, seen, 0.5) << "glyph " << i << " at " << at;
            ++checked;
        }
        EXPECT_GT(checked, 20);
    }
}

// Fills, lines, shapes, pictures and clipping print as the screen shows them.
TEST_F(PdfDeviceTest, ShapesPicturesAndClippingPrintAsOnScreen) {
    if (!HavePoppler())
        GTEST_SKIP() << "pdftotext and pdftoppm (poppler-utils) are not installed";
    // Squares below the diagonal: a picture upside down or mirrored shows.
    TImage picture = Checkerboard(40, 0xFF000000, 0xFFFFFFFF);
    for (int32_t y = 0; y < 40; ++y)
        for (int32_t x = 0; x < 40; ++x)
            if (x > y)
                picture.SetPixel(x, y, 0xFFFFFFFF);
    // Light noise, which barely deflates (written as a JPEG picture), with a dark triangle.
    TImage photo(64, 48, TImageFormat::Argb32);
    uint32_t seed = 12345;
    for (int32_t y = 0; y < 48; ++y)
        for (int32_t x = 0; x < 64; ++x) {
            seed = seed * 1103515245 + 12345;
            const uint32_t light = 210 + (seed >> 16) % 46;
            photo.SetPixel(x, y, x < y ? 0xFF101010 : 0xFF000000 | light << 16 | ((light * 7) % 46 + 210) << 8 | light);
        }
    struct TScene {
        const char* Why;
        std::function<void(TDeviceContext&)> Draw;
    };
    const std::vector<TScene> scenes{
        {"rectangles and a region",
         [](TDeviceContext& dc) {
             dc.FillRect({10, 10, 110, 60}, Rgb(0, 0, 0));
             dc.FillRect({130, 10, 131, 90}, Rgb(40, 40, 40));
             dc.FillRegion(TRegion({200, 20, 260, 80}), Rgb(0, 0, 0));
         }},
        {"pens",
         [](TDeviceContext& dc) {
             for (const int32_t width : {1, 3, 6}) {
                 dc.SetPen({TPenStyle::Solid, width, Rgb(0, 0, 0)});
                 dc.MoveTo(10, 10 + 12 * width);
                 dc.LineTo(280, 10 + 12 * width);
             }
             dc.SetPen({TPenStyle::Dash, 2, Rgb(0, 0, 0)});
             dc.MoveTo(10, 95);
             dc.LineTo(280, 95);
         }},
        {"rectangle and ellipse",
         [](TDeviceContext& dc) {
             dc.SetPen({TPenStyle::Solid, 2, Rgb(0, 0, 0)});
             dc.SetBrush({TBrushStyle::Solid, Rgb(90, 90, 90)});
             dc.Rectangle({10, 10, 120, 90});
             dc.Ellipse({150, 10, 280, 90});
         }},
        {"clipped fills",
         [](TDeviceContext& dc) {
             dc.IntersectClipRect({50, 0, 250, 70});
             dc.ExcludeClipRect({100, 20, 150, 50});
             dc.FillRect({0, 0, 300, 100}, Rgb(0, 0, 0));
             dc.RemoveClipRegion();
             dc.FillRect({0, 90, 300, 100}, Rgb(0, 0, 0));
         }},
        {"a picture, whole and in part",
         [&](TDeviceContext& dc) {
             dc.DrawImage(10, 10, picture, {0, 0, 40, 40}, TRop::SrcCopy);
             dc.DrawImage(100, 10, picture, {4, 4, 28, 36}, TRop::SrcCopy);
             dc.DrawImage(200, 10, picture, {0, 0, 40, 40}, TRop::SrcCopy);
         }},
        {"a photograph", [&](TDeviceContext& dc) { dc.DrawImage(30, 20, photo, {0, 0, 64, 48}, TRop::SrcCopy); }},
        {"clipped text",
         [](TDeviceContext& dc) {
             dc.SetBkMode(TBkMode::Transparent);
             dc.SelectFont(SerifFont(40));
             dc.IntersectClipRect({0, 0, 120, 100});
             dc.ExtTextOut(10, 10, u"Clipped words");
         }},
    };
    for (const TScene& scene : scenes) {
        SCOPED_TRACE(scene.Why);
        const auto [screen, print] = ScreenAndPrint(Path("scene.pdf"), 300, 100, scene.Draw);
        ASSERT_EQ(print.Width, screen.Width);
        ASSERT_EQ(print.Height, screen.Height);
        const int32_t ink = screen.Ink(0, 0, screen.Width, screen.Height);
        EXPECT_GT(ink, 100);
        const int32_t unprinted = InkMissingFrom(screen, print), unseen = InkMissingFrom(print, screen);
        EXPECT_LE(unprinted, ink / 100) << unprinted << " of " << ink << " inked pixels do not print";
        EXPECT_LE(unseen, ink / 100) << unseen << " printed pixels are not on the screen";
    }
}

// The file carries the title of the job that printed it, as printers show it.
TEST_F(PdfDeviceTest, TheFileHasTheTitleItWasGiven) {
    if (!Installed("pdfinfo"))
        GTEST_SKIP() << "pdfinfo (poppler-utils) is not installed";
    const std::string path = Path("titled.pdf");
    {
        auto pdf = CreatePdfDevice(path, 400, 400, 96, "Br\xC3\xBC" "cken (2).docx");
        ASSERT_NE(pdf, nullptr);
        pdf->FillRect({0, 0, 10, 10}, 0);
        ASSERT_TRUE(pdf->Finish());
    }
    const TCommandOutput info = RunCommand("pdfinfo '" + path + "'");
    EXPECT_NE(info.Text.find("Title:           Br\xC3\xBC" "cken (2).docx\n"), std::string::npos) << info.Text;
    EXPECT_NE(info.Text.find("CreationDate:"), std::string::npos) << info.Text;
}
