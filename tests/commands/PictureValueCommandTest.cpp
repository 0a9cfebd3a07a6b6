// The value command that inserts picture files, with the program's own
// handlers: the file dialog is answered by a script in the person's place.

#include "CommandsTestSupport.h"

#include "commands/CommandIds.h"
#include "document/ParStream.h"
#include "foundation/dialogs/ExtDialogs.h"
#include "foundation/pictures/Png.h"
#include "foundation/system/Files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

class PictureValueCommandTest : public CommandsTest {
protected:
    void SetUp() override {
        CommandsTest::SetUp();
        // The program's handlers in place of the recording ones.
        InstallCommands();
    }
    void TearDown() override {
        SetFileDialogScript(nullptr);
        CommandsTest::TearDown();
    }
    static int32_t PictureItems(const TDoc& doc) {
        int32_t n = 0;
        TStreamWalker walker(doc.Par(0).Stream);
        TStreamElement e;
        while (walker.Next(e))
            n += e.IsItem && e.Kind == kItemPicture;
        return n;
    }
};

TEST_F(PictureValueCommandTest, InsertsEveryChosenFileAndIsTheOnlyValueCommandEnabled) {
    EXPECT_FALSE(CommandManager().IsCommandEnabled(kCmdInsertPictureFiles)) << "no document";
    TDoc& doc = OpenActive("{\\rtf1 ab\\par}");
    EXPECT_TRUE(CommandManager().IsCommandEnabled(kCmdInsertPictureFiles));
    EXPECT_FALSE(CommandManager().IsCommandEnabled(kCmdZoomValue)) << "the other value commands are not built";

    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "qul-picture-command";
    std::filesystem::create_directories(folder);
    TPNGImage png;
    png.Assign(TBitmap(4, 3, TPixelFormat::pf24bit));
    std::vector<uint8_t> bytes;
    png.SaveToStream(bytes);
    const std::string file = (folder / "dot.png").string();
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));

    std::vector<TFileDialogRequest> asked;
    SetFileDialogScript([&](const TFileDialogRequest& request) {
        asked.push_back(request);
        TFileDialogAnswer answer;
        answer.Ok = true;
        answer.Files = {file, file};
        answer.FilterIndex = 1;
        return answer;
    });
    TVarCommand_Param param;
    param.text = folder.string();
    CommandManager().ExecuteCommandWithParam(kCmdInsertPictureFiles, param);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].Kind, TFileDialogKind::OpenPicture);
    EXPECT_EQ(asked[0].InitialDir, folder.string());
    EXPECT_EQ(PictureItems(doc), 2) << "each chosen file is inserted";

    CommandManager().ExecuteCommandWithParam(kCmdInsertPictureFiles, TVarCommand_Param{});
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].InitialDir, GetSpecialFolderPath(TSpecialFolder::Pictures)) << "the user's picture folder";
    std::filesystem::remove_all(folder);
}

} // namespace
