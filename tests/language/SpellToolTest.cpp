/*
 * Runs the qtool program as a child process and checks what its spell command prints for correct
 * words, misspelt words and an unknown language.
 */
#include "SpellFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

namespace {

class SpellToolTest : public SpellFolderTest {
protected:
    // Error output is merged into the result, so messages written there can be searched too. If
    // the pipe cannot be opened, the result is empty.
    std::string Run(const std::string& args) {
        std::string out;
        FILE* pipe = ::popen((std::string(QUL_QTOOL_FILE) + " " + args + " 2>&1").c_str(), "r");
        if (!pipe)
            return out;
        char buffer[512];
        while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
            out.append(buffer, n);
        ::pclose(pipe);
        return out;
    }
};

// The tool runs as a child in this test's spell-checker folder, which it
// fills on its first run as the program would.
TEST_F(SpellToolTest, PrintsResultsAndSuggestions) {
    if (::access(QUL_QTOOL_FILE, X_OK) != 0)
        GTEST_SKIP() << "qtool is not built";
    const std::string out = Run("spell en-US hello wrold");
    EXPECT_NE(out.find("hello: correct\n"), std::string::npos) << out;
    EXPECT_NE(out.find("wrold: misspelt: world"), std::string::npos) << out;
    if (std::filesystem::exists("/usr/share/hunspell/de_DE.dic")) {
        // The literal is split after \x9F because a hex escape takes in every hex digit that
        // follows, and the "e" would become part of it.
        const std::string german = Run("spell de-DE Stra\xC3\x9F" "e Hauss");
        EXPECT_NE(german.find("Stra\xC3\x9F" "e: correct"), std::string::npos) << german;
        EXPECT_NE(german.find("Hauss: misspelt: Haus"), std::string::npos) << german;
    }
    EXPECT_NE(Run("spell xx-nowhere word").find("unknown language"), std::string::npos);
}

} // namespace
