// LibreOffice reads the RTF we write with a picture inserted from a file:
// the text around it stays, and the picture arrives as an image of its size.

#include "FilesTestSupport.h"
#include "support/LibreOffice.h"

#include "document/DocObjects.h"
#include "editing/PictureCommands.h"
#include "files/RtfReader.h"
#include "files/RtfWriter.h"
#include "foundation/pictures/Png.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// Returns what the command writes to standard output, read to its end. The bytes are appended by
// count, so nulls survive. If the pipe cannot be opened the result is empty, and the exit status
// is not looked at, so callers must check the text itself.
std::string RunAndRead(const std::string& command) {
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

class PicturePeerTest : public FilesTest {};

TEST_F(PicturePeerTest, LibreOfficeReadsAnInsertedPicture) {
    if (!libre_office::Installed())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    TBitmap bitmap(96, 48, TPixelFormat::pf24bit);
    // Here x counts bytes, three to a pixel, and the sum wraps at 256: the last byte of the last
    // row is 287 + 47 * 5 = 522, stored as 10.
    for (int32_t y = 0; y < 48; ++y)
        for (int32_t x = 0; x < 96 * 3; ++x)
            bitmap.ScanLine(y)[x] = static_cast<uint8_t>(x + y * 5);
    TPNGImage png;
    png.Assign(bitmap);
    std::vector<uint8_t> bytes;
    png.SaveToStream(bytes);
    // Named as a JPEG: the signature decides.
    const std::string picture = WriteFile("photo.jpg", std::string(bytes.begin(), bytes.end()));

    const std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\\f0\\fs24 Before after.\\par}";
    TDoc& doc = NewDoc();
    ASSERT_TRUE(ReadRtfFromMemory(doc, rtf.data(), rtf.size()));
    // Position 7 is just after "Before ", so the picture lands between two pieces of text that can
    // each be looked for afterwards.
    doc.Caret = {0, 7, 0, 0};
    doc.Selection.SetSingle(0, 7, 0, 7);
    TDocPicture* loaded = LoadPictureFile(doc, picture, kPictureDetect, kLoadFitAndInsert | kLoadSilent);
    ASSERT_NE(loaded, nullptr);

    const fs::path in = fs::path(Folder) / "in";
    const fs::path out = fs::path(Folder) / "out";
    fs::create_directories(in);
    fs::create_directories(out);
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // LibreOffice opens it.
    std::ofstream(in / "picture.rtf", std::ios::binary) << WriteRtfToString(doc, true);
    // Converted twice: the text shows that the words survived, the ODT that the picture did. Both
    // results take their name from "picture.rtf".
    ASSERT_TRUE(libre_office::Convert({in / "picture.rtf"}, out, "odt", fs::path(Folder) / "profile"));
    ASSERT_TRUE(libre_office::Convert({in / "picture.rtf"}, out, "txt:Text", fs::path(Folder) / "profile"));

    const std::string text = ReadFile((out / "picture.txt").string());
    EXPECT_NE(text.find("Before "), std::string::npos) << text;
    EXPECT_NE(text.find("after."), std::string::npos) << text;

    // An ODT file is a zip archive, so unzip can list its entries and print content.xml without
    // unpacking to disk.
    const std::string odt = libre_office::ShellQuote((out / "picture.odt").string());
    EXPECT_NE(RunAndRead("unzip -l " + odt).find("Pictures/"), std::string::npos) << "the picture is stored";
    const std::string content = RunAndRead("unzip -p " + odt + " content.xml");
    EXPECT_NE(content.find("<draw:image"), std::string::npos);
    // 96 x 48 pixels at 96 dpi: one inch by half an inch.
    EXPECT_NE(content.find("svg:width=\"1in\""), std::string::npos) << content.substr(content.find("<draw:frame"), 400);
    EXPECT_NE(content.find("svg:height=\"0.5in\""), std::string::npos);
}

} // namespace
