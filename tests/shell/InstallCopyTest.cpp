// The drive and folder lists and the copy that installs the program elsewhere.
// The drive lists are fed a made-up machine where a case needs one.
#include "commands/CommandIds.h"
#include "commands/CommandManager.h"
#include "commands/ToolbarImages.h"
#include "foundation/base/DateTime.h"
#include "foundation/dialogs/StrEdit.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/system/Files.h"
#include "foundation/system/ProgramLocation.h"
#include "foundation/system/Resources.h"
#include "foundation/text/LocaleDates.h"
#include "foundation/ui/MessageBoxes.h"
#include "language/HyphManager.h"
#include "platform/Controls.h"
#include "platform/EventLoopHooks.h"
#include "platform/Folders.h"
#include "platform/PaintBox.h"
#include "shell/DriveLists.h"
#include "shell/InstallCopy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Each UTF-16 unit is narrowed to one char, so the result is right only for ASCII. That is enough
// for the made-up drive names these tests compare.
std::string Text(const std::u16string& wide) { return std::string(wide.begin(), wide.end()); }

// Gives each test an empty folder of its own and deletes it afterwards. The process id in its name
// keeps test processes running side by side apart. Tests within one process use the same path one
// after another and rely on TearDown having emptied it.
class InstallCopyTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_root = (fs::temp_directory_path() / ("qul-inst-" + std::to_string(::getpid()))).string();
        fs::create_directories(m_root);
    }
    // remove_all deletes a symbolic link itself and does not follow it, so a test may leave a link
    // that points back at this folder.
    void TearDown() override { fs::remove_all(m_root); }
    // Has no slash at its end, so tests add one before a name.
    std::string m_root;
};

// A machine with a system disk, a CD drive, a USB stick and a network share.
const std::vector<TDriveEntry> kMachine = {
    {"/", TDriveKind::Fixed, "System", ""},
    {"/media/cd", TDriveKind::CdRom, "Disc", ""},
    {"/media/stick", TDriveKind::Removable, "MY STICK", ""},
    {"/mnt/share", TDriveKind::Remote, "", "//Server/Docs"},
};

// The CD drive appears under none of the three filters. Filter 0 keeps the other three drives, 1
// keeps the fixed and remote ones and 2 keeps only the stick, in the order of the machine's list.
// A volume label is put in brackets, while a network path stands without them.
TEST_F(InstallCopyTest, DriveBoxFiltersByKindAndNamesInLowerCase) {
    struct Case { uint8_t Filter; std::vector<std::string> Items; };
    for (const Case& c : {Case{0, {"/: [system]", "/media/stick: [my stick]", "/mnt/share: //server/docs"}},
                          Case{1, {"/: [system]", "/mnt/share: //server/docs"}},
                          Case{2, {"/media/stick: [my stick]"}}}) {
        SCOPED_TRACE(int(c.Filter));
        TDriveComboBox box(nullptr);
        box.DriveFilter = c.Filter;
        box.BuildList(kMachine);
        std::vector<std::string> items;
        for (int i = 0; i < box.ItemCount(); ++i)
            items.push_back(Text(box.ItemText(i)));
        EXPECT_EQ(items, c.Items);
    }
    // With neither a label nor a network path there is nothing to put in brackets, so the name is
    // empty rather than "[]".
    EXPECT_EQ(DriveDisplayName({"/x", TDriveKind::Fixed, "", ""}), "");
}

// How many ancestor rows come first depends on where the temporary folder lies, so the subfolders
// are counted from the end of the list. They are made in the order gone, c2, c1 and expected as
// c1, c2, gone, which shows that the list sorts them.
TEST_F(InstallCopyTest, FolderListShowsAncestorsThenSubfoldersAndFallsBackToAParent) {
    fs::create_directories(m_root + "/a/b/gone");
    fs::create_directories(m_root + "/a/b/c2");
    fs::create_directories(m_root + "/a/b/c1");
    TDirectoryListBox list(nullptr);
    list.SetDirectory(m_root + "/a/b");
    const std::vector<std::string>& paths = list.ItemPaths();
    // The current folder and its three subfolders make at least four rows. With fewer than three,
    // size() - 3 below would wrap round to a huge index, so the test has to stop here.
    ASSERT_GE(paths.size(), 4u);
    EXPECT_EQ(paths[list.ItemIndex()], m_root + "/a/b");
    EXPECT_EQ(paths[paths.size() - 3], m_root + "/a/b/c1");
    EXPECT_EQ(paths[paths.size() - 2], m_root + "/a/b/c2");
    EXPECT_EQ(paths.back(), m_root + "/a/b/gone");

    // The folder goes away after it was listed. Asking for it then settles on its parent, which
    // still exists.
    fs::remove(m_root + "/a/b/gone");
    list.SetDirectory(m_root + "/a/b/gone");
    EXPECT_EQ(list.Directory(), m_root + "/a/b");
}

TEST_F(InstallCopyTest, DriveItemsShowThePictureOfTheirKind) {
    TDriveComboBox box(nullptr);
    box.BuildList(kMachine);
    // The CD drive is left out, so the stick, third in the machine's list, is item 1. The loop
    // below relies on item 0 being the fixed disk and item 1 the stick.
    ASSERT_EQ(box.Listed()[1].Kind, TDriveKind::Removable);
    ASSERT_GT(box.FixedBitmap().Width(), 0);
    ASSERT_GT(box.RemovableBitmap().Width(), 0);
    EXPECT_GE(box.ItemHeight(), box.FixedBitmap().Height());
    for (int index : {0, 1}) {
        SCOPED_TRACE(index);
        const TBitmap& picture = index == 0 ? box.FixedBitmap() : box.RemovableBitmap();
        const TBitmap& other = index == 0 ? box.RemovableBitmap() : box.FixedBitmap();
        platform::TImage cell(200, box.ItemHeight(), platform::TImageFormat::Argb32);
        box.DrawItem(cell, index);
        // The picture is centred in the height of the row: a 16 pixel picture in a 20 pixel row
        // would start at 2.
        const int top = (cell.Height() - picture.Height()) / 2;
        int same = 0, differs = 0;
        for (int y = 0; y < picture.Height(); ++y)
            for (int x = 0; x < picture.Width(); ++x) {
                // The colour of the picture's bottom left pixel counts as its background. Pixels
                // of that colour are skipped, because the row shows through there and they say
                // nothing about the picture.
                const uint32_t c = picture.PixelColor(x, y);
                if (c == picture.PixelColor(0, picture.Height() - 1))
                    continue;
                // The top byte of the cell's pixel is its alpha, which is masked off so that only
                // the colour is compared.
                const uint32_t shown = cell.Pixel(2 + x, top + y) & 0xFFFFFFu;
                same += shown == c;
                differs += shown != other.PixelColor(x, y);
            }
        EXPECT_GT(same, 10) << "the kind's picture at 2 pixels from the left";
        // Matching pixels alone could come from parts that both pictures share. At least one drawn
        // pixel must therefore differ from the other kind's picture.
        EXPECT_GT(differs, 0) << "not the other kind's";
    }
}

TEST_F(InstallCopyTest, FolderItemsAreIndentedByDepthWithOpenAndClosedFolders) {
    fs::create_directories(m_root + "/a/b/c1");
    TDirectoryListBox list(nullptr);
    list.SetDirectory(m_root + "/a/b");
    const int current = list.ItemIndex();
    // c1 is the only subfolder, so it takes the row right after the current folder.
    const int sub = current + 1;
    ASSERT_EQ(list.ItemPaths()[static_cast<size_t>(sub)], m_root + "/a/b/c1");
    EXPECT_EQ(list.ItemIndent(0), 3);
    // Ancestors take one row each from the root down, so the row number of the current folder is
    // also its depth. Each level adds 12 pixels to a margin of 3: a current folder in row 3 starts
    // at 39 and its subfolders at 51.
    EXPECT_EQ(list.ItemIndent(current), current * 12 + 3);
    EXPECT_EQ(list.ItemIndent(sub), (current + 1) * 12 + 3) << "one step below the current folder";
    EXPECT_GE(list.ItemHeight(), list.OpenFolderBitmap().Height() + 1);
    // If both pictures were the same, the comparison below would pass even with the wrong one
    // drawn.
    ASSERT_FALSE(list.OpenFolderBitmap() == list.ClosedFolderBitmap());
    for (const auto& [index, picture] : {std::pair{current, &list.OpenFolderBitmap()},
                                         std::pair{sub, &list.ClosedFolderBitmap()}}) {
        SCOPED_TRACE(index);
        platform::TImage cell(400, list.ItemHeight(), platform::TImageFormat::Argb32);
        // A known white ground lets the last check of the loop tell whether anything was drawn
        // left of the indent.
        cell.Fill(0xFFFFFFFFu);
        list.DrawItem(cell, index, false);
        const int left = list.ItemIndent(index), top = (cell.Height() - picture->Height()) / 2;
        int same = 0, shown = 0;
        for (int y = 0; y < picture->Height(); ++y)
            for (int x = 0; x < picture->Width(); ++x)
                if (picture->Pixel(x, y) != kGlyphMaskArgb) {
                    // Pixels in the mask colour are the transparent part of the picture and are
                    // left out. Every other pixel must reach the cell unchanged, so both counters
                    // have to end equal.
                    ++shown;
                    // The cell holds opaque pixels, so full alpha is added to the picture's pixel
                    // before comparing.
                    same += cell.Pixel(left + x, top + y) == (picture->Pixel(x, y) | 0xFF000000u);
                }
        EXPECT_GT(shown, 10);
        EXPECT_EQ(same, shown);
        EXPECT_EQ(cell.Pixel(left - 1, cell.Height() / 2), 0xFFFFFFFFu) << "nothing left of the indent";
    }
}

// The panel is divided into three equal bands with one picture centred in each. The test works out
// where each picture must lie and compares its middle column with the panel as rendered.
TEST_F(InstallCopyTest, InstallPanelShowsTheSourceAboveTheArrowAboveTheDestination) {
    TInstallToForm form(nullptr);
    ASSERT_FALSE(form.ToPC) << "an installed copy makes a portable one";
    const platform::TImage face = form.Img->Render();
    const int w = face.Width(), third = face.Height() / 3;
    // Each picture's middle column, top to bottom: the PC, the arrow, the stick.
    std::vector<std::string> order;
    for (const auto& [name, bandTop] : {std::pair{"PC", 0}, {"DOWNARROW", third}, {"FLASHDRIVE", 2 * third}}) {
        TBitmap picture;
        const TResourceBlock block = LoadResourceData(name, "BITMAP");
        ASSERT_NE(block.Data, nullptr) << name;
        TByteReader reader(block.Data, block.Size);
        picture.LoadFromStream(reader);
        // The outer pictures are moved 10 pixels towards the arrow. On a panel 300 high with
        // pictures 40 high, the PC starts at 0 + 30 + 10 = 40, the arrow at 130 and the stick at
        // 200 + 30 - 10 = 220.
        const int shift = bandTop == 0 ? 10 : bandTop == third ? 0 : -10;
        const int left = (w - picture.Width()) / 2, top = bandTop + (third - picture.Height()) / 2 + shift;
        int same = 0;
        for (int y = 0; y < picture.Height(); ++y)
            same += (face.Pixel(left + picture.Width() / 2, top + y) & 0xFFFFFFu) ==
                    picture.PixelColor(picture.Width() / 2, y);
        EXPECT_EQ(same, picture.Height()) << name;
    }
    EXPECT_EQ(face.Pixel(1, 1) & 0xFFFFFFu, 0xFFFFFFu) << "painted white";
    EXPECT_LE(form.Img->Left() + form.Img->Width(), form.IntroLbl->Left());
}

// A bare drive root gets the program's folder added. Outer spaces and a final slash are dropped. A
// relative path, or one on another drive, is moved onto the chosen drive, and the root of a known
// drive is taken off first: /media/stick/x on drive / becomes /x, while /home/me/Apps on the stick
// keeps its whole path.
TEST_F(InstallCopyTest, DestinationIsMadeWhole) {
    struct Case { const char* Typed; const char* Drive; bool ToPC; const char* Result; };
    for (const Case& c : {
             Case{"/media/stick", "/media/stick", false, "/media/stick/Quillane"},
             Case{"  /media/stick/Apps/ ", "/media/stick", false, "/media/stick/Apps"},
             Case{"/home/me/Apps", "/media/stick", false, "/media/stick/home/me/Apps"},
             Case{"Apps", "/media/stick", false, "/media/stick/Apps"},
             Case{"/media/stick/x", "/", true, "/x"},
         }) {
        SCOPED_TRACE(c.Typed);
        EXPECT_EQ(NormalizeDestination(c.Typed, c.Drive, c.ToPC, kMachine), c.Result);
    }
    // The shared folder for programs is treated like a bare root: the program gets a folder of its
    // own inside it.
    EXPECT_EQ(NormalizeDestination(ProgramFilesFolder(), "/", true, kMachine), ProgramFilesFolder() + "/Quillane");
}

TEST_F(InstallCopyTest, CopyListsKeepTheProgramApartFromTheUserFiles) {
    const std::string program = m_root + "/prog/";
    fs::create_directories(program + "Templates/empty");
    std::ofstream(program + "Templates/letter.rtf") << "x";
    std::ofstream(program + "notes.txt") << "x";
    std::ofstream(program + "scratch.tmp") << "x";
    std::ofstream(program + "License.txt") << "x";
    const TCopyList list = CopyListToPC(program, "/dest/", "/docs/");
    std::vector<std::pair<std::string, std::string>> entries;
    // The two lists run in parallel: Sources[i] is copied to Targets[i]. The common folder is cut
    // from each source to keep the expected table short. An empty folder has an entry of its own,
    // marked by a final slash.
    for (size_t i = 0; i < list.Sources.size(); ++i)
        entries.emplace_back(list.Sources[i].substr(program.size()), list.Targets[i]);
    const std::string exe = fs::path(ProgramFileName()).filename().string();
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Templates/empty/", "/docs/Templates/empty/"},
        {"Templates/letter.rtf", "/docs/Templates/letter.rtf"},
        {"notes.txt", "/docs/notes.txt"},
        {exe, "/dest/" + exe},
        {"Hyphenation.dat", "/dest/Hyphenation.dat"},
    };
    EXPECT_EQ(entries, expected);
}

// An installed program keeps its hyphenation module and lexicons in its share
// folder; a copy made from it finds them beside itself, and a copy installed
// from a portable one keeps its lexicons beside the program too.
TEST_F(InstallCopyTest, CopiesTakeTheProgramsDataAlongToWhereTheyLookForIt) {
    const std::string prefix = m_root + "/usr/";
    fs::create_directories(prefix + "bin");
    fs::create_directories(prefix + "share/quillane/lexicons");
    std::ofstream(prefix + "share/quillane/Hyphenation.dat") << "h";
    std::ofstream(prefix + "share/quillane/lexicons/us.zlx") << "l";
    const std::string documents = m_root + "/docs/";
    fs::create_directories(documents);
    // Only the bin folder is passed as the program's place. The data must be found in
    // share/quillane next to it and end up directly beside the program on the stick.
    const TCopyList removable = CopyListToRemovable(prefix + "bin/", "/stick/Q/", documents, m_root + "/s.ini");
    std::vector<std::pair<std::string, std::string>> entries;
    for (size_t i = 0; i < removable.Sources.size(); ++i)
        entries.emplace_back(removable.Sources[i], removable.Targets[i]);
    // Looks for a source together with its own target, wherever the pair stands, so this test does
    // not fix the order of the list.
    const auto has = [&](const std::string& source, const std::string& target) {
        return std::find(entries.begin(), entries.end(), std::make_pair(source, target)) != entries.end();
    };
    EXPECT_TRUE(has(prefix + "share/quillane/Hyphenation.dat", "/stick/Q/Hyphenation.dat"));
    EXPECT_TRUE(has(prefix + "share/quillane/lexicons/us.zlx", "/stick/Q/lexicons/us.zlx"));

    const std::string stick = m_root + "/stick/";
    fs::create_directories(stick + "lexicons");
    std::ofstream(stick + "lexicons/us.zlx") << "l";
    const TCopyList toPC = CopyListToPC(stick, "/dest/", "/docs/");
    ASSERT_FALSE(toPC.Sources.empty());
    // Unlike Templates, a lexicons folder beside the program belongs to the program. It comes
    // first in the list and goes to the destination.
    EXPECT_EQ(toPC.Sources.front(), stick + "lexicons/us.zlx");
    EXPECT_EQ(toPC.Targets.front(), "/dest/lexicons/us.zlx") << "not among the user's documents";
}

TEST_F(InstallCopyTest, CopyStaysInsideTheChosenFolder) {
    std::ofstream(m_root + "/src.txt") << "data";
    const std::string dest = m_root + "/dest/";
    // Neither the destination nor sub exists yet, so the copy has to make the missing folders. The
    // last argument names the folders in which writing is allowed.
    EXPECT_TRUE(CopyOneFile(m_root + "/src.txt", dest + "sub/file.txt", {dest}));
    EXPECT_TRUE(fs::exists(dest + "sub/file.txt"));
    // The result tells whether copying may go on, not whether a file was written: true here
    // although nothing was copied.
    EXPECT_TRUE(CopyOneFile(m_root + "/missing.txt", dest + "x.txt", {dest})) << "a missing source is skipped";
    EXPECT_FALSE(fs::exists(dest + "x.txt"));

    // Outside the folder, or through a link out of it: the user is asked,
    // and Ignore skips the file while Abort ends the copy.
    fs::create_symlink(m_root, dest + "link");
    struct Case { std::string Target; uint16_t Answer; bool Result; };
    // The first target begins with the allowed folder as text, yet its ".." leads to escaped.txt
    // beside that folder. Comparing only the beginnings of the paths would let it through.
    for (const Case& c : {Case{dest + "../escaped.txt", kResultIgnore, true},
                          Case{dest + "link", kResultAbort, false}}) {
        SCOPED_TRACE(c.Target);
        std::vector<std::string> asked;
        SetMessageDialog([&](const TShownMessage& m) {
            asked.push_back(m.Text);
            return TMessageAnswer(c.Answer);
        });
        EXPECT_EQ(CopyOneFile(m_root + "/src.txt", c.Target, {dest}), c.Result);
        // The handler refers to locals of this loop, so it is removed before the assertion below,
        // which can leave the test early.
        SetMessageDialog(nullptr);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0], "Error writing file \"" + c.Target + "\".");
    }
    EXPECT_FALSE(fs::exists(m_root + "/escaped.txt"));
    // The link must still be a link: the refused copy neither replaced nor removed it.
    EXPECT_TRUE(fs::is_symlink(dest + "link"));
}

// A line already in the log is dropped and a new one goes to the end, so the order of first
// appearance is kept.
TEST_F(InstallCopyTest, LogLinesAreNotRepeated) {
    std::vector<std::string> log = {"Made Dir: /x", "File Copy: /x/a"};
    AddLogLine(log, "File Copy: /x/a");
    AddLogLine(log, "File Copy: /x/b");
    EXPECT_EQ(log, (std::vector<std::string>{"Made Dir: /x", "File Copy: /x/a", "File Copy: /x/b"}));
}

} // namespace

namespace {

// The Help and File commands open the two dialogs; the script stands in for
// the person and cancels each.
TEST(UpdateAndInstallCommandsTest, OpenTheirDialogs) {
    std::vector<std::string> captions;
    // The script answers each dialog at once, so the commands return without waiting for a person,
    // and the captions show which dialogs opened and in which order.
    SetDialogFormScript([&](platform::TForm& form) -> uint16_t {
        captions.push_back(form.Caption());
        return kResultCancel;
    });
    TInternalOptions& internal = Options().Internal;
    const int32_t saved = internal.LastChkForUpd;
    // Starting from 0 makes the new day number visible. The options are shared by the whole
    // process, so the old value is put back afterwards.
    internal.LastChkForUpd = 0;
    CommandManager().ExecuteCommand(101210);
    // The day is recorded even though the dialog was cancelled.
    EXPECT_EQ(internal.LastChkForUpd, ApproxDayNumber(Now()));
    internal.LastChkForUpd = saved;
    CommandManager().ExecuteCommand(kCmdInstallTo);
    SetDialogFormScript(nullptr);
    EXPECT_EQ(captions, (std::vector<std::string>{"Check for Updates", "Install to Removable Drive"}));
}

} // namespace

namespace {

// A portable copy in a folder of the test installs itself into another
// folder of the test; the messages are answered with their first button.
class InstallToPCTest : public InstallCopyTest {
protected:
    // The base class goes first because every path here is built on m_root. The old environment is
    // saved before it is changed, and the folder caches are reset last so that folders are looked
    // up again under the new home.
    void SetUp() override {
        InstallCopyTest::SetUp();
        m_program = ProgramFileName();
        // Documents, menu and desktop of a home of this test's own, so that
        // tests running beside it keep theirs.
        for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
            const char* value = std::getenv(name);
            // The value is copied because a later setenv may invalidate the pointer from getenv.
            // nullopt marks a variable that was not set at all, which differs from an empty one:
            // TearDown unsets the first and restores the second.
            m_environment.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
        fs::create_directories(m_root + "/home");
        ::setenv("HOME", (m_root + "/home").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (m_root + "/home/data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (m_root + "/home/config").c_str(), 1);
        m_folder = m_root + "/stick/";
        fs::create_directories(m_folder + "Templates");
        std::ofstream(m_folder + "quillane") << "program";
        std::ofstream(m_folder + "Hyphenation.dat") << "patterns";
        std::ofstream(m_folder + "Templates/letter.rtf") << "{\\rtf1 letter}";
        SetProgramFileName(m_folder + "quillane");
        // A portable program makes the form install to the PC; otherwise it offers a removable
        // drive.
        SetPortable(true);
        ResetFolderCaches();
        // The handler keeps a pointer to this fixture, so TearDown has to remove it before the
        // object goes away.
        SetMessageDialog([this](const TShownMessage& m) -> TMessageAnswer {
            Messages.push_back(m.Text);
            return ButtonResult(m.ButtonOrder.front());
        });
    }
    void TearDown() override {
        SetMessageDialog(nullptr);
        // The hyphenation module was looked for beside the portable copy.
        FreeHyphManager();
        SetProgramFileName(m_program);
        SetPortable(false);
        ResetFolderCaches();
        for (const auto& [name, value] : m_environment) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
        // The caches are cleared again once the environment is back, so that no later test gets a
        // folder inside the home deleted next.
        ResetFolderCaches();
        InstallCopyTest::TearDown();
    }
    // The paths follow the current environment, so they are right only between SetUp and TearDown.
    static std::vector<std::string> Links() {
        return {platform::XdgDataHome() + "/applications/Quillane Word Processor.desktop",
                platform::XdgUserFolder("DESKTOP", "Desktop") +
                    "/Quillane Word Processor.desktop"};
    }
    // Goes through the form as a person would and returns its result. The copy finishes while
    // events are processed, so the loop keeps them running until the form has a result. After 20
    // seconds it gives up and returns 0, which fails the caller's check instead of hanging the
    // run.
    uint16_t Install(const std::string& destination) {
        TInstallToForm form(nullptr);
        EXPECT_EQ(form.Caption(), "Install to PC");
        form.NextBtnClick();
        form.DestDirEdt->SetText(destination);
        form.InstallBtnClick();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (form.ModalResult() == 0 && std::chrono::steady_clock::now() < deadline)
            platform::ProcessEventsWaiting(20);
        return form.ModalResult();
    }
    // m_folder ends in a slash, unlike m_root.
    std::string m_program, m_folder;
    std::vector<std::pair<std::string, std::optional<std::string>>> m_environment;
    std::vector<std::string> Messages;
};

TEST_F(InstallToPCTest, CopiesProgramAndUserFilesAndLogsEachFileOnce) {
    const std::string dest = m_root + "/installed";
    // The second run installs over the first, with the earlier files and Install.log already
    // there. The checks must hold again, above all that no log line appears twice.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        ASSERT_EQ(Install(dest), kResultOK);
        EXPECT_TRUE(fs::exists(dest + "/quillane"));
        EXPECT_TRUE(fs::exists(dest + "/Hyphenation.dat"));
        EXPECT_TRUE(fs::exists(UserDocumentsFolder() + "Templates/letter.rtf"));
        EXPECT_FALSE(fs::exists(dest + "/Templates")) << "user files go to the documents folder";
        for (const std::string& link : Links())
            EXPECT_TRUE(fs::exists(link)) << link;
        std::ifstream log(dest + "/Install.log");
        std::vector<std::string> lines;
        for (std::string line; std::getline(log, line);)
            lines.push_back(line.substr(0, line.find('\r')));
        // adjacent_find compares neighbours only, so equal lines have to be brought together
        // first. A copy is sorted.
        std::vector<std::string> sorted = lines;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "no line twice";
        EXPECT_NE(std::find(lines.begin(), lines.end(), "File Copy: " + dest + "/quillane"), lines.end());
        EXPECT_NE(std::find(lines.begin(), lines.end(), "File Copy: " + Links()[0]), lines.end());
    }
    ASSERT_FALSE(Messages.empty());
    // rfind with position 0 can match only at the very start, so this tests the beginning of the
    // message and leaves the rest open.
    EXPECT_EQ(Messages.back().rfind("A non-portable copy of Quillane has been successfully installed", 0), 0u);
}

// A plain file stands where the parent folder would have to be, so creating the folder must fail.
// The failure shows within the click itself, with no events processed. The result stays 0 and the
// button enabled, so another folder can be tried.
TEST_F(InstallToPCTest, AFolderThatCannotBeMadeKeepsTheDialogOpen) {
    std::ofstream(m_root + "/file") << "x";
    TInstallToForm form(nullptr);
    form.NextBtnClick();
    form.DestDirEdt->SetText(m_root + "/file/sub");
    form.InstallBtnClick();
    EXPECT_EQ(form.ModalResult(), 0);
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0], "Cannot create folder \"" + m_root + "/file/sub\".");
    EXPECT_TRUE(form.InstallBtn->Enabled());
}

} // namespace

namespace {

// The drive box is fed made-up drives: a stick is plugged in while the page
// asks for one.
TEST_F(InstallCopyTest, APluggedInStickIsChosenAndEnablesInstall) {
    TInstallToForm form(nullptr);
    ASSERT_FALSE(form.ToPC);
    form.NextBtnClick();
    const std::vector<TDriveEntry> fixedOnly = {{"/", TDriveKind::Fixed, "", ""}};
    // The box is filled directly here, so the page has to be told to work out its state again.
    form.DestDirCmbBx->BuildList(fixedOnly);
    form.UpdateDestination();
    EXPECT_FALSE(form.InstallBtn->Enabled());
    EXPECT_EQ(form.DestLbl->Caption(), "\n\nPlease connect a removable drive to your computer.");
    EXPECT_FALSE(form.DestDirCmbBx->Visible());

    const std::string stick = m_root + "/stick";
    fs::create_directories(stick);
    // This one call has to do it all: refill the box, choose the stick, fill in the destination
    // and enable the button. The stick is a real folder of the test under a made-up drive entry.
    form.DrivesChanged({{"/", TDriveKind::Fixed, "", ""}, {stick, TDriveKind::Removable, "USB", ""}});
    EXPECT_TRUE(form.InstallBtn->Enabled());
    EXPECT_EQ(form.DestDirCmbBx->Drive(), stick);
    EXPECT_EQ(form.DestDirEdt->Text(), stick + "/Quillane");
}

} // namespace
