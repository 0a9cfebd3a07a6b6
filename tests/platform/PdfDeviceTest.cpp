#include "platform/PdfDevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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
