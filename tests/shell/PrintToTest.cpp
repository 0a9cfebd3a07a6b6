#include "ProgramTestSupport.h"
#include "shell/Program.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <ranges>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// The print-to switch prints the file on the named printer without a
// dialog and ends the program; the file printer writes beside the file.
TEST_F(ProgramTest, ThePrintToSwitchPrintsTheFileAndCloses) {
    RecordMessages();
    const fs::path folder = fs::temp_directory_path() / ("qul-printto-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const std::string file = (folder / "two.rtf").string();
    std::ofstream(file) << "{\\rtf1 one\\page two\\par}";
    EXPECT_EQ(RunProgram({"quillane", "-dls", "-dss", "-pt", file, "Print to file"}), 0);
    const fs::path pdf = folder / "two.pdf";
    ASSERT_TRUE(fs::exists(pdf));
    std::ifstream in(pdf, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string text = bytes.str();
    // Page objects, whichever spacing the writer uses: "/Type/Page" not followed by "s".
    const std::regex page("/Type\\s*/Page(?![s])");
    const auto pages =
        size_t(std::distance(std::sregex_iterator(text.begin(), text.end(), page), std::sregex_iterator()));
    EXPECT_EQ(text.rfind("%PDF", 0), 0u);
    EXPECT_EQ(pages, 2u);
    EXPECT_TRUE(Shown.empty()) << (Shown.empty() ? std::string() : Shown.front());
    fs::remove_all(folder);
}

} // namespace
