#include "platform/Application.h"
#include "platform/Keys.h"
#include "platform/MessageDialog.h"
#include "support/MachineFonts.h"

#if QUL_TEST_TOP_LIBRARY >= 1
#include "document/Document.h"
#include "foundation/ui/MessageBoxes.h"
#endif
#if QUL_TEST_TOP_LIBRARY >= 2
#include "editing/EditingStartup.h"
#endif
#if QUL_TEST_TOP_LIBRARY >= 3
#include "files/FilesStartup.h"
#endif
// Library levels: 0 platform, 1 core, 2 editing, 3 files, 4 formats, 5
// language, 6 commands, 7 dialogs, 8 shell.
#if QUL_TEST_TOP_LIBRARY >= 4
#include "formats/FormatsStartup.h"
#endif
#if QUL_TEST_TOP_LIBRARY >= 5
#include "language/LanguageStartup.h"
#endif
#if QUL_TEST_TOP_LIBRARY >= 6
#include "commands/CommandsStartup.h"
#endif
#if QUL_TEST_TOP_LIBRARY >= 7
#include "dialogs/DialogsStartup.h"
#endif
#if QUL_TEST_TOP_LIBRARY >= 8
#include "shell/ShellStartup.h"
#endif

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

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

// Every test starts in the program's configuration: the start-up call of each
// library this test program links installs its services again before the
// test, so a fake a test put on top never outlives it.
class TProgramConfiguration : public testing::EmptyTestEventListener {
public:
    TProgramConfiguration() : m_startFolder(std::filesystem::current_path()) {}

private:
    void OnTestStart(const testing::TestInfo&) override {
        // A program starts in the folder it was started from; loading the
        // options in an earlier test entered the stored start folder, which
        // may have been removed since.
        std::error_code ignored;
        std::filesystem::current_path(m_startFolder, ignored);
        // A program run in this process ended its loop, which marks the
        // application as ending; a run starts live again, and so does a test.
        platform::SetApplicationTerminating(false);
        // Keys an earlier test sent with Ctrl or Shift leave them held; a
        // program starts with no key down.
        platform::LetGoOfModifiers();
#if QUL_TEST_TOP_LIBRARY >= 1
        // A message an earlier test queued would be shown by this one's idle
        // window; a program starts with none.
        MessageQueue().clear();
        StartDocumentEngine();
#endif
#if QUL_TEST_TOP_LIBRARY >= 2
        InstallEditing();
#endif
#if QUL_TEST_TOP_LIBRARY >= 3
        InstallFileFormats();
#endif
#if QUL_TEST_TOP_LIBRARY >= 4
        InstallFormats();
#endif
#if QUL_TEST_TOP_LIBRARY >= 5
        InstallLanguage();
#endif
#if QUL_TEST_TOP_LIBRARY >= 6
        InstallCommands();
#endif
#if QUL_TEST_TOP_LIBRARY >= 7
        InstallDialogs();
#endif
#if QUL_TEST_TOP_LIBRARY >= 8
        InstallShell();
#endif
    }

    std::filesystem::path m_startFolder;
};

} // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    platform::StartApplication(argc, argv, platform::TDisplay::Offscreen);
    testing::UnitTest::GetInstance()->listeners().Append(new TMissingFontsNote);
    testing::UnitTest::GetInstance()->listeners().Append(new TProgramConfiguration);
    int result = RUN_ALL_TESTS();
    platform::StopApplication();
    return result;
}
