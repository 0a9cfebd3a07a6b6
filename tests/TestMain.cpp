#include "platform/Application.h"
#include "support/MachineFonts.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// Many tests measure text in the machine's fonts: when one fails on a machine
// that lacks some of them, it says which packages to install.
class TMissingFontsNote : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override { m_told = false; }
    void OnTestPartResult(const testing::TestPartResult& result) override {
        if (!result.failed() || m_told)
            return;
        m_told = true;
        static const std::string missing = MissingMachineFonts();
        if (!missing.empty())
            std::printf("note: this machine lacks the fonts %s, which tools/setup installs\n", missing.c_str());
    }
    bool m_told = false;
};

} // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    platform::StartApplication(argc, argv, platform::TDisplay::Offscreen);
    testing::UnitTest::GetInstance()->listeners().Append(new TMissingFontsNote);
    int result = RUN_ALL_TESTS();
    platform::StopApplication();
    return result;
}
