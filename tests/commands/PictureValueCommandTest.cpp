// The value command that inserts picture files, with the program's own
// handlers. The main window's picture dialog is the shell's; a fake answers
// in its place.

#include "CommandsTestSupport.h"

#include "commands/CommandIds.h"
#include "commands/CommandShellServices.h"
#include "document/ParStream.h"
#include "foundation/dialogs/ExtDialogs.h"
#include "foundation/pictures/Png.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/system/Files.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

class PictureValueCommandTest : public CommandsTest {
protected:
    // The base set-up has to run first, so that the handlers installed after it are the ones left
    // in place when the test body starts.
    void SetUp() override {
        CommandsTest::SetUp();
        // The program's handlers in place of the recording ones.
        InstallCommands();
    }
    void TearDown() override {
        CommandsTest::TearDown();
    }
    // Walks the stream of paragraph 0 only, so a picture put into another paragraph would not be
    // counted. The test on each element converts to 0 or 1, which is what gets added.
    static int32_t PictureItems(const TDoc& doc) {
        int32_t n = 0;
        TStreamWalker walker(doc.Par(0).Stream);
        TStreamElement e;
        while (walker.Next(e))
            n += e.IsItem && e.Kind == kItemPicture;
        return n;
    }
};

TEST_F(PictureValueCommandTest, InsertsEveryChosenFile) {
    EXPECT_FALSE(CommandManager().IsCommandEnabled(kCmdInsertPicturesValue)) << "no document";
    TDoc& doc = OpenActive("{\\rtf1 ab\\par}");
    EXPECT_TRUE(CommandManager().IsCommandEnabled(kCmdInsertPicturesValue));

    const std::filesystem::path folder = ScratchFolder() / "qul-picture-command";
    std::filesystem::create_directories(folder);
    TPNGImage png;
    // The picture is encoded here, so the file offered to the command holds a real PNG of 4 by 3
    // pixels.
    png.Assign(TBitmap(4, 3, TPixelFormat::pf24bit));
    std::vector<uint8_t> bytes;
    png.SaveToStream(bytes);
    const std::string file = (folder / "dot.png").string();
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the command reads it.
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));

    std::vector<std::string> asked;
    bool choose = true;
    // The fake captures by reference, so changing choose later changes its answer without
    // installing it again. It fills the file list even when it answers false, so the cancelled run
    // shows that the answer decides, not the list.
    CommandShellServices().ChoosePictureFiles = [&](const std::string& from, std::vector<std::string>& files,
                                                     int32_t& filterIndex) {
        asked.push_back(from);
        // The same path twice must give two pictures: duplicates are not merged.
        files = {file, file};
        filterIndex = 1;
        return choose;
    };
    TVarCommand_Param param;
    param.text = folder.string();
    CommandManager().ExecuteCommandWithParam(kCmdInsertPicturesValue, param);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], folder.string());
    EXPECT_EQ(PictureItems(doc), 2) << "each chosen file is inserted";

    choose = false;
    // The dialog is still asked, which makes two calls, but the picture count has to stay at 2.
    CommandManager().ExecuteCommandWithParam(kCmdInsertPicturesValue, TVarCommand_Param{});
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_EQ(PictureItems(doc), 2) << "a cancelled dialog inserts nothing";

    // Insert Picture asks the same dialog from where it was last used.
    ASSERT_TRUE(CommandManager().IsCommandEnabled(3600));
    choose = true;
    // Two more pictures join the two already there, hence 4 below.
    CommandManager().ExecuteCommand(3600);
    EXPECT_EQ(asked.size(), 3u);
    EXPECT_EQ(PictureItems(doc), 4);
    std::filesystem::remove_all(folder);
}

// The clipart gallery opens the picture dialog in the clip library's
// "Images" folder, made when missing.
TEST_F(PictureValueCommandTest, ClipartGalleryStartsInTheClipLibrarysImages) {
    OpenActive("{\\rtf1 ab\\par}");
    const std::filesystem::path root = ScratchFolder() / "qul-clipart-gallery";
    // A folder left from an earlier run would make the final directory check pass without the
    // command doing anything.
    std::filesystem::remove_all(root);
    Options().ClipLib.ClipLibraryFolder = root.string();
    std::vector<std::string> asked;
    CommandShellServices().ChoosePictureFiles = [&](const std::string& from, std::vector<std::string>&, int32_t&) {
        asked.push_back(from);
        // Answering false means nothing is chosen, so the folder must exist without a picture
        // being picked.
        return false;
    };
    ASSERT_TRUE(CommandManager().IsCommandEnabled(3605));
    CommandManager().ExecuteCommand(3605);
    ASSERT_EQ(asked.size(), 1u);
    // Comparing as paths keeps a different spelling of the separators from failing the test.
    EXPECT_EQ(std::filesystem::path(asked[0]), root / "Images");
    EXPECT_TRUE(std::filesystem::is_directory(root / "Images"));
    std::filesystem::remove_all(root);
}

} // namespace
