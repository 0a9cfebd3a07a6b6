#include "FilesTestSupport.h"

#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// qtool lies beside the test program's folder in the build tree.
std::string QToolPath() {
    char self[PATH_MAX] = {};
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return {};
    std::string path(self, static_cast<size_t>(n));
    path = path.substr(0, path.rfind('/'));
    path = path.substr(0, path.rfind('/')) + "/app/qtool";
    return ::access(path.c_str(), X_OK) == 0 ? path : std::string();
}

class ConvertToolTest : public FilesTest {};

TEST_F(ConvertToolTest, PlainTextRoundTripsByteForByte) {
    const std::string tool = QToolPath();
    if (tool.empty())
        GTEST_SKIP() << "qtool is not built";
    struct Case {
        const char* Name;
        std::string Bytes;
    };
    for (const Case& c : std::vector<Case>{
             {"ascii.txt", "Hello\r\nWorld\tand a tab\r\n\r\nlast line"},
             {"utf8.txt", "Gr\xC3\xBC\xC3\x9F" "e \xE2\x80\x93 \xE2\x80\x9Cquoted\xE2\x80\x9D \xF0\x9D\x84\x9E\r\nzweite"},
             {"bom.txt", "\xEF\xBB\xBF" "caf\xC3\xA9\r\nmenu"},
             {"cp.txt", "caf\xE9 na\xEFve\r\nend"},
         }) {
        SCOPED_TRACE(c.Name);
        const std::string in = WriteFile(c.Name, c.Bytes);
        const std::string out = in + ".out.txt";
        ASSERT_EQ(std::system((tool + " convert '" + in + "' '" + out + "' 2>/dev/null").c_str()), 0);
        EXPECT_EQ(ReadFile(out), c.Bytes);
    }
}

TEST_F(ConvertToolTest, UnknownTargetFormatIsRefused) {
    const std::string tool = QToolPath();
    if (tool.empty())
        GTEST_SKIP() << "qtool is not built";
    const std::string in = WriteFile("a.txt", "x");
    EXPECT_NE(std::system((tool + " convert '" + in + "' '" + Folder + "a.odt' 2>/dev/null").c_str()), 0);
}

// The tool never writes over a file the user made read-only, even as the
// superuser.
TEST_F(ConvertToolTest, ReadOnlyTargetIsRefused) {
    const std::string tool = QToolPath();
    if (tool.empty())
        GTEST_SKIP() << "qtool is not built";
    const std::string in = WriteFile("a.txt", "new words");
    const std::string out = WriteFile("b.txt", "old words");
    ::chmod(out.c_str(), 0444);
    const std::string messages = Folder + "messages.txt";
    const int status = std::system((tool + " convert '" + in + "' '" + out + "' 2>'" + messages + "'").c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(ReadFile(messages).find("qtool: Document \"" + out + "\" was opened as read-only.\n"),
              std::string::npos)
        << ReadFile(messages);
    EXPECT_EQ(ReadFile(out), "old words");
}

// The dump verb opens a document file as the program does.
TEST_F(ConvertToolTest, DumpOpensDocumentFiles) {
    const std::string tool = QToolPath();
    if (tool.empty())
        GTEST_SKIP() << "qtool is not built";
    const std::string in = WriteFile("a.rtf", "{\\rtf1{\\stylesheet{\\s0 Normal;}{\\s1 My Style;}}"
                                              "\\pard\\s1 styled{\\*\\bkmkstart here}{\\*\\bkmkend here}\\par}");
    const std::string out = Folder + "dump.txt";
    ASSERT_EQ(std::system((tool + " dump '" + in + "' >'" + out + "' 2>/dev/null").c_str()), 0);
    const std::string dump = ReadFile(out);
    EXPECT_NE(dump.find("text \"styled"), std::string::npos) << dump;
    EXPECT_NE(dump.find("\"My Style\""), std::string::npos) << dump;
    EXPECT_NE(dump.find("here"), std::string::npos) << dump;
    EXPECT_NE(std::system((tool + " dump '" + Folder + "missing.rtf' 2>/dev/null").c_str()), 0);
}

} // namespace
