#include "platform/PdfDevice.h"

#include <gtest/gtest.h>

#include <array>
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
