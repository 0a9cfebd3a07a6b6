// The clip library's tree, its thumbnails and the insertion of the current
// clip, on a library folder made for each test.
#include "DocWindowTestSupport.h"

#include "commands/CommandManager.h"
#include "editing/Operations.h"
#include "foundation/dialogs/StrEdit.h"
#include "foundation/text/TextUtils.h"
#include "foundation/ui/MessageBoxes.h"
#include "platform/Clipboard.h"
#include "platform/ControlDrag.h"
#include "platform/Keyboard.h"
#include "shell/ClipLibPanel.h"
#include "shell/ClipLibrary.h"
#include "shell/ClipPopup.h"
#include "shell/ClipboardManager.h"
#include "shell/ControlBoard.h"
#include "shell/DocPreviewer.h"

#include <chrono>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

constexpr uint16_t kVkReturn = 13, kVkEscape = 27, kVkLeft = 37, kVkDown = 40;

// Fixture with a library folder of its own below the test folder. The library, the thumbnail cache
// and the popup are reached through global functions, so they are emptied around each test and
// nothing from an earlier folder shows up in the next.
class ClipLibraryTest : public DocWindowTest {
protected:
    void SetUp() override {
        DocWindowTest::SetUp();
        Root = Folder + "Clip Library/";
        Options().ClipLib.ClipLibraryFolder = Root;
        // The library is freed after the folder option has been set, so the next call of
        // ClipLibrary works on the new folder.
        FreeClipLibrary();
        InlinePreviewCache().Clear();
    }
    void TearDown() override {
        // The program's main window frees the popup before the application goes.
        FreeClipPopup();
        FreeClipLibrary();
        InlinePreviewCache().Clear();
        DocWindowTest::TearDown();
    }
    // Missing parent folders are made on the way. The stream is a temporary that closes at the end
    // of its statement, so the file is complete when its path is returned, ready to serve as the
    // current clip.
    std::string Put(const std::string& relative, const std::string& bytes = "x") {
        const std::string path = Root + relative;
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // A bitmap file of one colour, its top-left pixel black.
    std::string PutPicture(const std::string& relative, int32_t width, int32_t height) {
        TBitmap bitmap(width, height);
        // Every row is filled with a value other than 255, so no pixel is white and Drawn finds
        // the full extent of the picture.
        for (int32_t y = 0; y < height; ++y)
            std::fill_n(bitmap.ScanLine(y), bitmap.BytesPerLine(), uint8_t(0x80));
        const std::string path = Root + relative;
        fs::create_directories(fs::path(path).parent_path());
        bitmap.SaveToFile(path);
        return path;
    }
    // Lists the direct subfolders in the library's own order, so a comparison checks the sorting
    // as well.
    static std::vector<std::string> Names(const TClipLibFolder& folder) {
        std::vector<std::string> out;
        for (const auto& f : folder.Folders)
            out.push_back(f->Name);
        return out;
    }
    // The bounds of the thumbnail's pixels that are not white.
    static platform::TRect Drawn(const TBitmap& bitmap) {
        // The rectangle starts inside out, with left and top at the bitmap's size and right and
        // bottom at 0. An all-white bitmap of 40 by 40 therefore gives {40, 40, 0, 0}. Right and
        // bottom lie one past the last pixel: a single dot at (3, 4) gives {3, 4, 4, 5}.
        platform::TRect r{bitmap.Width(), bitmap.Height(), 0, 0};
        for (int32_t y = 0; y < bitmap.Height(); ++y)
            for (int32_t x = 0; x < bitmap.Width(); ++x)
                if (bitmap.PixelColor(x, y) != 0xFFFFFF) {
                    r.Left = std::min(r.Left, x);
                    r.Top = std::min(r.Top, y);
                    r.Right = std::max(r.Right, x + 1);
                    r.Bottom = std::max(r.Bottom, y + 1);
                }
        return r;
    }
    // With the asterisk, Shift and 8 on a US keyboard.
    static void TypeName(TDoc& doc, const std::string& text) {
        // The popup follows the typing key by key, so the text cannot go in as one piece. It is
        // taken byte by byte, which suits ASCII names.
        for (char c : text)
            if (c == '*')
                Press(doc, '8', platform::kShiftByteShift);
            else
                Type(doc, std::string(1, c));
    }
    // The control board shown on its clip page, the clip current.
    TClipLibPanel* ShowClipPage(const std::string& recentClip) {
        // The options are set before command 6500 shows the board, so that the panel finds its
        // page and the current clip when it appears. Callers have to check the returned panel for
        // null.
        Options().ClipLib.RecentClip = recentClip;
        Options().ControlBoard = false;
        Options().ControlBoardTab = TControlBoard::kClipPage;
        Open("x");
        CommandManager().ExecuteCommand(6500);
        Main->UpdateUI();
        return ClipLibPanel();
    }
    std::string Root;
};

// No file was put into Images, so its presence shows that the scan itself creates the folder.
// Paths of folders end in a slash at each depth, which lets a clip's path be formed by appending
// its name.
TEST_F(ClipLibraryTest, TheRootListsItsOwnFoldersBeforeImagesAndSymbolsAndMakesImages) {
    Put("Symbols/omega.rtf");
    Put("Archive/b.txt");
    Put("Archive/A.txt");
    Put("Archive/Deep/er/z.txt");
    Put(".hidden");
    EXPECT_EQ(ClipLibrary().Rescan(), 2) << "the first scan";
    const TClipLibFolder& root = *ClipLibrary().Root();
    EXPECT_EQ(root.Name, "Clip Library");
    EXPECT_EQ(Names(root), (std::vector<std::string>{"Archive", "Images", "Symbols"}));
    EXPECT_TRUE(fs::is_directory(Root + "Images"));
    // The file directly in the library folder belongs to the root node; those in subfolders are
    // not repeated there.
    ASSERT_EQ(root.Clips.size(), 1u);
    EXPECT_EQ(root.Clips[0].Name, ".hidden") << "hidden files are clips too";
    const TClipLibFolder& archive = *root.Folders[0];
    ASSERT_EQ(archive.Clips.size(), 2u);
    EXPECT_EQ(archive.Clips[0].Name, "A.txt");
    EXPECT_EQ(archive.Path, Root + "Archive/");
    EXPECT_EQ(archive.Folders[0]->Folders[0]->Path, Root + "Archive/Deep/er/");
    EXPECT_TRUE(IsSymbolsFolder(root.Folders[2].get()));
    EXPECT_TRUE(IsImagesFolder(root.Folders[1].get()));
    EXPECT_FALSE(IsImagesFolder(&root));
    EXPECT_FALSE(IsSymbolsFolder(archive.Folders[0].get()));
}

// Rescan returns 0 when nothing changed, 1 when just clips did and 2 when the folders did. After 0
// or 1 the folder nodes are still the same objects, so pointers held by a tree remain usable;
// after 2 a caller has to look its folders up again.
TEST_F(ClipLibraryTest, ARescanTellsWhatChangedAndKeepsTheNodesWhenOnlyClipsDid) {
    Put("Archive/Letter.txt");
    ClipLibrary().Rescan();
    // The raw pointer is kept on purpose and compared after the next scan to see whether the node
    // was kept.
    TClipLibFolder* archive = ClipLibrary().Root()->Folders[0].get();
    EXPECT_EQ(ClipLibrary().Rescan(), 0);

    fs::rename(Root + "Archive/Letter.txt", Root + "Archive/letter.txt");
    EXPECT_EQ(ClipLibrary().Rescan(), 1) << "a change of case only";
    EXPECT_EQ(ClipLibrary().Root()->Folders[0].get(), archive) << "the tree's items stay valid";
    EXPECT_EQ(archive->Clips[0].Name, "letter.txt");

    // The time is set five seconds ahead instead of writing the file again, since two writes in
    // quick succession could get the same time on a coarse clock.
    const auto later = fs::last_write_time(Root + "Archive/letter.txt") + std::chrono::seconds(5);
    fs::last_write_time(Root + "Archive/letter.txt", later);
    EXPECT_EQ(ClipLibrary().Rescan(), 1) << "a rewritten clip";

    fs::create_directories(Root + "Archive/New");
    EXPECT_EQ(ClipLibrary().Rescan(), 2);
    // The folder is found although the case differs and the slash at the end is left out.
    EXPECT_NE(FindClipLibFolder(ClipLibrary().Root(), Root + "ARCHIVE/new"), nullptr) << "paths ignore case";
}

TEST_F(ClipLibraryTest, ClipsAndFoldersAreFoundByTheBeginningOfTheirNames) {
    Put("Letters/Address home.rtf");
    Put("Letters/addr work.txt");
    Put("Letters/Other.rtf");
    Put("Addresses/Address old.rtf");
    Put("Images/address.png");
    ClipLibrary().Rescan();
    struct TCase {
        int32_t mode;
        std::string prefix, listed;
        std::vector<std::string> expected;
    };
    // Mode 1 looks for clips in the whole library, mode 2 for folders and mode 3 for clips in the
    // one listed folder, where an empty prefix takes them all. The extension is not part of the
    // name compared: "address." finds nothing although Images holds address.png.
    const TCase cases[] = {
        {1, "addr", "", {"Letters/addr work.txt", "Letters/Address home.rtf", "Addresses/Address old.rtf",
                         "Images/address.png"}},
        {1, "address.", "", {}},
        {2, "ADD", "", {"Addresses/"}},
        {3, "", Root + "Letters/", {"Letters/Other.rtf", "Letters/addr work.txt", "Letters/Address home.rtf"}},
        {3, "addr", Root + "Images/", {"Images/address.png"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.prefix + " mode " + std::to_string(c.mode));
        TClipMatches matches;
        CollectClipsByPrefix(ClipLibrary().Root(), c.prefix, c.mode, c.listed, matches);
        std::vector<std::string> got;
        for (const auto& [path, folder] : matches) {
            // The path of a match has to begin with the path of the folder given along with it.
            EXPECT_EQ(path.rfind(folder->Path, 0), 0u);
            got.push_back(path.substr(Root.size()));
        }
        // The folders are searched in their order, Images last; Addresses
        // sorts before Letters.
        std::vector<std::string> expected = c.expected;
        // Both lists are sorted before they are compared, so this checks which entries are found
        // and not their order.
        std::sort(expected.begin(), expected.end());
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, expected);
    }
}

TEST_F(ClipLibraryTest, APictureThumbnailIsScaledIntoItsBoxAndItsHintGivesTheHeightFirst) {
    const std::string wide = PutPicture("Images/wide.bmp", 800, 400);
    const std::string symbol = PutPicture("Symbols/wide.bmp", 800, 400);
    const std::string small = PutPicture("Images/small.bmp", 10, 6);
    const std::string tall = PutPicture("Images/tall.bmp", 800, 600);
    ClipLibrary().Rescan();
    TClipLibFolder* images = FindClipLibFolder(ClipLibrary().Root(), Root + "Images/");
    TClipLibFolder* symbols = FindClipLibFolder(ClipLibrary().Root(), Root + "Symbols/");
    struct TCase {
        std::string path;
        TClipLibFolder* folder;
        platform::TRect drawn;
    };
    // A picture of 800 by 400 becomes 40 by 20 and is centred: (40 - 20) / 2 = 10 rows stay free
    // above it. In the symbols folder the box is 30 wide, which gives 30 by 15 with 5 columns free
    // on the left and 12 rows above. The picture of 10 by 6 is not enlarged, just centred at (15,
    // 17).
    for (const TCase& c : {TCase{wide, images, {0, 10, 40, 30}}, TCase{symbol, symbols, {5, 12, 35, 27}},
                           TCase{small, images, {15, 17, 25, 23}}}) {
        SCOPED_TRACE(c.path);
        TBitmap thumb;
        InlinePreviewCache().GetThumbnail(c.path, c.folder, thumb);
        EXPECT_EQ(thumb.Width(), 40);
        EXPECT_EQ(thumb.Height(), 40);
        EXPECT_EQ(Drawn(thumb), c.drawn);
    }
    TBitmap thumb;
    // The thumbnail is requested first, as the hint reports a size learned while drawing. A path
    // that was not drawn gives an empty hint.
    InlinePreviewCache().GetThumbnail(tall, images, thumb);
    EXPECT_EQ(InlinePreviewCache().GetHint(tall), "tall.bmp\rSize: 600x800 pixels");
    EXPECT_EQ(InlinePreviewCache().GetHint(Root + "Images/none.bmp"), "");
}

TEST_F(ClipLibraryTest, ADamagedClipGivesAWhiteSquareAndAChangedOneIsDrawnAgain) {
    const std::string damaged = Put("Images/broken.png", "not a picture at all");
    const std::string letter = Put("Letters/A.rtf", "{\\rtf1\\ansi{\\fonttbl{\\f0 " + std::string(kTestFontName) +
                                                        ";}}\\pard\\plain\\f0\\b W\\par}");
    const std::string empty = Put("Letters/empty.txt", "");
    // One byte more than 16 MiB, a size for which no character is drawn.
    const std::string huge = Put("Letters/huge.txt", std::string((16u << 20) + 1, 'W'));
    ClipLibrary().Rescan();
    TBitmap thumb;
    InlinePreviewCache().GetThumbnail(damaged, nullptr, thumb);
    InlinePreviewCache().GetThumbnail(empty, nullptr, thumb);
    InlinePreviewCache().GetThumbnail(huge, nullptr, thumb);
    // This is the untouched starting rectangle of Drawn, so there is no pixel other than white.
    EXPECT_EQ(Drawn(thumb), (platform::TRect{40, 40, 0, 0}));
    // Failures are not kept, so a clip repaired later is not hidden behind an old white square.
    EXPECT_EQ(InlinePreviewCache().Count(), 0) << "a failure is tried again next time";

    InlinePreviewCache().GetThumbnail(letter, nullptr, thumb);
    const platform::TRect glyph = Drawn(thumb);
    EXPECT_LT(glyph.Left, glyph.Right) << "the first character is drawn";
    // The middle of the glyph has to lie near 20, half the width of the thumbnail. The tolerance
    // of 4 allows for the side bearings of the letter.
    EXPECT_NEAR((glyph.Left + glyph.Right) / 2, 20, 4) << "centred";
    EXPECT_EQ(InlinePreviewCache().Count(), 1);

    const auto later = fs::last_write_time(letter) + std::chrono::seconds(5);
    fs::last_write_time(letter, later);
    // The scan notices the new time and also removes the cached thumbnail. Without that the old
    // picture would stay until the cache is cleared.
    EXPECT_EQ(ClipLibrary().Rescan(), 1);
    EXPECT_EQ(InlinePreviewCache().Count(), 0) << "a changed clip's thumbnail is dropped";
}

// The desktop's drag would wait for the mouse: a stand-in records what the
// list offers instead.
TEST_F(ClipLibraryTest, AClipIsDraggedOutOfTheListWithTheLeftButtonAlone) {
    Put("Letters/Dear.rtf");
    Put("Letters/Closing.txt");
    TClipLibPanel* panel = ShowClipPage(Root + "Letters/Dear.rtf");
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(panel->ClipList->ItemCount(), 2);
    std::vector<std::vector<std::string>> drags;
    // The override receives the source control and the offered types in place of a real drag. It
    // refers to local variables, so it has to be removed before the test returns.
    platform::SetMarkerDragOverride([&](platform::TControl& source, const std::vector<std::string>& types) {
        EXPECT_EQ(&source, panel->ClipList);
        drags.push_back(types);
        return true;
    });
    struct Case {
        bool Ctrl, DragDropOption;
        int32_t MoveBy;
        bool Drags;
        const char* Why;
    };
    for (const Case& c : std::vector<Case>{{false, true, 6, true, "the left button alone"},
                                           {true, true, 6, false, "Ctrl held"},
                                           {false, false, 6, false, "drag and drop switched off"},
                                           {false, true, 1, false, "a shaking click"}}) {
        SCOPED_TRACE(c.Why);
        // Emptied for each case, so the count below belongs to one press alone.
        drags.clear();
        platform::TInputState keys;
        keys.LeftButton = true;
        keys.Control = c.Ctrl;
        platform::SetInputStateOverride(keys);
        Options().DragDrop = c.DragDropOption;
        panel->ClipList->SetItemIndex(0);
        // The press is on the first row, which is Closing, while Dear is still current. A move of
        // 6 pixels starts a drag and a move of 1 does not.
        panel->ClipMouseDown(10, 3);
        panel->ClipMouseMove(*panel->ClipList, 10, 3 + c.MoveBy);
        ASSERT_EQ(drags.size(), c.Drags ? 1u : 0u);
        if (c.Drags) {
            EXPECT_EQ(drags[0], std::vector<std::string>{mime::ClipLib()});
            EXPECT_EQ(Options().ClipLib.RecentClip, Root + "Letters/Closing.txt") << "the pressed clip is current";
        }
        if (c.Drags) {
            // The button is still down, so this further move belongs to the same press and must
            // not start a second drag.
            panel->ClipMouseMove(*panel->ClipList, 10, 20);
            EXPECT_EQ(drags.size(), 1u) << "one drag per press";
        }
    }
    Options().DragDrop = true;
    // Input state and drag override are global to the platform layer, so they are reset here and
    // do not reach the tests that follow.
    platform::SetInputStateOverride(std::nullopt);
    platform::SetMarkerDragOverride(nullptr);
}

TEST_F(ClipLibraryTest, TheInsertClipCommandInsertsTheCurrentClipAsOneUndoStep) {
    TDoc& doc = Open("Dear reader");
    CaretAt(doc, 0, 5);
    // Counted before anything is inserted, because the test is about what the command adds and not
    // about how many steps an opened document has.
    const size_t steps = UndoList(doc).size();
    EXPECT_FALSE(CommandManager().IsCommandEnabled(5200)) << "no current clip";

    Options().ClipLib.RecentClip = Put("Letters/greeting.txt", "kind ");
    ASSERT_TRUE(CommandManager().IsCommandEnabled(5200));
    CommandManager().ExecuteCommand(5200);
    EXPECT_EQ(Text(doc, 0), "Dear kind reader");
    ASSERT_EQ(UndoList(doc).size(), steps + 1);
    EXPECT_EQ(std::string(OperationNames[UndoList(doc).back()->NameIndex]), "Insert Clip");
    // These flags hold while a clip is being inserted. One left set would make later commands
    // behave as if an insertion were still going on.
    EXPECT_EQ(Registry().Flags & (kDispInsertingClip | kDispSymbolClip | kDispClipCtrlHeld), 0);

    Options().ClipLib.RecentClip = PutPicture("Images/dot.bmp", 4, 4);
    CommandManager().ExecuteCommand(5200);
    ASSERT_EQ(UndoList(doc).size(), steps + 2);
    EXPECT_EQ(std::string(OperationNames[UndoList(doc).back()->NameIndex]), "Insert Clip");
    // A picture stands in the plain text as a byte of value 10, so finding that byte shows that it
    // was inserted into this paragraph.
    const TMemory& text = doc.Par(0).PlainText();
    EXPECT_NE(std::find(text.Data(), text.Data() + text.Size(), uint8_t(10)), text.Data() + text.Size())
        << "the picture is in the text";
}

} // namespace

namespace {

TEST(ClipTypingTest, TheAsterisksAndTheNameBeforeTheCaretAskForThePopup) {
    struct TCase {
        std::u16string before;
        bool shown;
        int32_t mode, start;
        std::string name;
    };
    // The number of asterisks, one to three, is the mode, and four are refused. With one asterisk
    // two letters are too few, while with three the name may even be empty. Start is the index of
    // the first asterisk of the last run: in "a*b *déjà" that is 4, and the earlier asterisk does
    // not count.
    const TCase cases[] = {
        {u"Dear *ad", false, 0, 0, ""},        {u"Dear *addr", true, 1, 5, "addr"},
        {u"***", true, 3, 0, ""},              {u"x ****addr", false, 0, 0, ""},
        {u"**Lett", true, 2, 0, "Lett"},       {u"no stars", false, 0, 0, ""},
        {u"a*b *déjà", true, 1, 4, "déjà"},    {u"***a", true, 3, 0, "a"},
    };
    for (const TCase& c : cases) {
        TClipTyping typing;
        EXPECT_EQ(ParseClipTyping(c.before, typing), c.shown) << WideToUtf8(c.before);
        // The fields are compared only for accepted text; after a refusal the parser's result is
        // not looked at.
        if (c.shown) {
            EXPECT_EQ(typing.Mode, c.mode);
            EXPECT_EQ(typing.Start, c.start);
            EXPECT_EQ(typing.Name, c.name);
        }
    }
}

TEST_F(ClipLibraryTest, EnterPutsTheClipInPlaceOfTheTypedNameAndOneUndoTakesAllBack) {
    Options().ClipLib.ReplaceAsYouType = true;
    Options().AsYouType = false;
    Put("Letters/address.txt", "12 Main Street");
    TDoc& doc = Open("To ");
    CaretAt(doc, 0, 3);
    TypeName(doc, "*ad");
    EXPECT_FALSE(IsClipPopupShown()) << "a name of two letters";
    // The third letter is the one that brings up the popup: "*ad" was still too short.
    TypeName(doc, "d");
    ASSERT_TRUE(IsClipPopupShown());
    ASSERT_EQ(ClipPopup()->Items.size(), 1u);
    EXPECT_EQ(ClipPopup()->Label(), "Press Enter to insert highlighted clip:");

    Press(doc, kVkEscape);
    EXPECT_FALSE(IsClipPopupShown());
    EXPECT_EQ(Text(doc, 0), "To ") << "Esc removes the typed name";

    TypeName(doc, "*addr");
    ASSERT_TRUE(IsClipPopupShown());
    // Inserting works through the current clip, which is therefore changed for a moment. The value
    // is noted here to check that it is restored.
    const std::string recent = Options().ClipLib.RecentClip;
    Press(doc, kVkReturn);
    EXPECT_FALSE(IsClipPopupShown());
    EXPECT_EQ(Text(doc, 0), "To 12 Main Street");
    EXPECT_EQ(Options().ClipLib.RecentClip, recent) << "the current clip is put back";
    // One undo returns to the text from before the asterisk, so typing, removal and insertion have
    // to be joined in a single step; otherwise "*addr" would reappear.
    CommandManager().ExecuteCommand(3840); // Undo
    EXPECT_EQ(Text(doc, 0), "To ") << "the clip, the removal and the typing go back together";
}

TEST_F(ClipLibraryTest, TwoAsterisksListFoldersAndEnterOpensOne) {
    Options().ClipLib.ReplaceAsYouType = true;
    Options().AsYouType = false;
    Put("Letters/one.txt", "1");
    Put("Letters/two.txt", "2");
    fs::create_directories(Root + "Lettuce");
    TDoc& doc = Open("x");
    CaretAt(doc, 0, 1);
    // The prefix fits Letters and Lettuce in spite of its small letter.
    TypeName(doc, "**let");
    ASSERT_TRUE(IsClipPopupShown());
    ASSERT_EQ(ClipPopup()->Items.size(), 2u);
    EXPECT_TRUE(ClipPopup()->ListsFolders());
    EXPECT_EQ(ClipPopup()->Label(), "Press Enter to open highlighted folder:");
    Press(doc, kVkReturn);
    ASSERT_TRUE(IsClipPopupShown());
    // There are two entries before and after Enter, so the count alone would not show that the
    // folder was opened. ListsFolders and the first path do.
    EXPECT_EQ(ClipPopup()->Items.size(), 2u);
    EXPECT_FALSE(ClipPopup()->ListsFolders());
    EXPECT_EQ(ClipPopup()->Items[0].first, Root + "Letters/one.txt");

    Press(doc, kVkDown);
    Press(doc, kVkDown);
    // The two clips have the indexes 0 and 1, so the second press leaves the highlight on the last
    // one.
    EXPECT_EQ(ClipPopup()->ItemIndex, 1) << "the arrows steer the list, not the caret";
    Press(doc, kVkLeft);
    EXPECT_FALSE(IsClipPopupShown()) << "moving the caret closes the popup";
    // Earlier messages are cleared, so the last one shown has to come from the call that follows.
    ClearShownMessages();
    ShowClipPopup(FindClipLibFolder(ClipLibrary().Root(), Root + "Lettuce/"));
    EXPECT_FALSE(IsClipPopupShown());
    ASSERT_FALSE(ShownMessages().empty());
    EXPECT_EQ(ShownMessages().back().Text, "Sorry but this folder is empty.");
}

} // namespace

namespace {

TEST_F(ClipLibraryTest, TheControlBoardsClipPageListsFoldersAndClipsAndTakesTheCurrentClip) {
    Put("Letters/Dear.rtf");
    Put("Letters/Closing.txt");
    fs::create_directories(Root + "Empty");
    PutPicture("Images/dot.bmp", 8, 8);
    TClipLibPanel* panel = ShowClipPage(Root + "Letters/Dear.rtf");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->FolderTree->NodeCount(), 4) << "the root, Empty, Letters and Images";
    ASSERT_NE(panel->GetSelectedFolder(), nullptr);
    EXPECT_EQ(panel->GetSelectedFolder()->Path, Root + "Letters/") << "the current clip's folder";
    ASSERT_EQ(panel->ClipList->ItemCount(), 2);
    // The list shows clip names without their extension, sorted, which puts Closing before Dear.
    EXPECT_EQ(panel->ClipList->ItemText(0), u"Closing");
    EXPECT_EQ(panel->ClipList->ItemIndex(), 1) << "the current clip stays chosen";
    EXPECT_FALSE(panel->ThumbnailsBox->Visible());

    panel->ClipList->SetItemIndex(0);
    // SelectionChanged carries the list's choice over to the current clip, so it is called after
    // the index has been set by hand.
    panel->SelectionChanged();
    EXPECT_EQ(Options().ClipLib.RecentClip, Root + "Letters/Closing.txt");

    panel->SelectFolder(FindClipLibFolder(ClipLibrary().Root(), Root + "Empty/"));
    panel->FillList();
    ASSERT_EQ(panel->ClipList->ItemCount(), 1);
    // The notice occupies a row of its own. The list is disabled along with it, so that it cannot
    // be picked as if it were a clip, and SelectionChanged clears the current clip instead of
    // forming a path from it.
    EXPECT_EQ(panel->ClipList->ItemText(0), u"(No clips in this folder)");
    EXPECT_FALSE(panel->ClipList->Enabled());
    panel->SelectionChanged();
    EXPECT_EQ(Options().ClipLib.RecentClip, "") << "no clip is chosen in an empty folder";

    PutPicture("Images/two.bmp", 8, 8);
    ClipLibrary().Rescan();
    panel->FillTree();
    // The folder is looked up again after the scan, and the list is filled once the selection in
    // the tree is right, since its contents come from the selected folder.
    panel->SelectFolder(FindClipLibFolder(ClipLibrary().Root(), Root + "Images/"));
    panel->FillList();
    panel->Layout(300, 600);
    EXPECT_TRUE(panel->ThumbnailsBox->Visible());
    EXPECT_TRUE(panel->ThumbGrid->Visible()) << "thumbnails in place of the list";
    EXPECT_FALSE(panel->ClipList->Visible());
    // The width of 300 given to Layout makes 300 / 50 = 6 columns. So x = 60 falls into column 1,
    // and y = 50 is below the single row that two clips fill.
    EXPECT_EQ(panel->ThumbColumns(), 6) << "50 pixels a column";
    EXPECT_EQ(panel->ThumbAt(5, 5), 0);
    EXPECT_EQ(panel->ThumbAt(60, 5), 1);
    EXPECT_EQ(panel->ThumbAt(5, 50), -1) << "no third clip";
    panel->ThumbGrid->OnMouseDown(*panel->ThumbGrid, 60, 5);
    EXPECT_EQ(Options().ClipLib.RecentClip, Root + "Images/two.bmp");
    const platform::TImage grid = panel->ThumbGrid->Render();
    // The mask removes the top byte, so only the colour is compared with white.
    EXPECT_NE(grid.Pixel(25, 21) & 0xFFFFFF, 0xFFFFFFu) << "the first thumbnail is drawn";
    // Clearing the box writes the option and swaps the grid for the list in the same step, without
    // another call of Layout.
    panel->ThumbnailsBox->SetChecked(false);
    EXPECT_FALSE(Options().ClipLib.Thumbnails);
    EXPECT_TRUE(panel->ClipList->Visible());
    panel->ClipList->SetItemIndex(0);
    panel->SelectionChanged();
    panel->RefreshPreview();
    EXPECT_TRUE(panel->PreviewShown) << "the picture is drawn";

    // The current clip may name a file that does not exist. The preview then has to drop the
    // picture it showed before.
    Options().ClipLib.RecentClip = Root + "Images/gone.bmp";
    panel->RefreshPreview();
    EXPECT_FALSE(panel->PreviewShown) << "(None)";
}

TEST_F(ClipLibraryTest, ClipsShowOneIconPerFileTypeAndCutOffNamesAsHints) {
    TClipIconCache icons;
    const platform::TImage first = icons.GetIcon(Root + "a.txt");
    EXPECT_EQ(icons.GetIcon(Root + "b.TXT"), first) << "one icon per file type";
    // Both paths share one picture, as the type is compared without regard to case, yet the count
    // is 2 because each path has its own entry.
    EXPECT_EQ(icons.Count(), 2);
    EXPECT_EQ(icons.GetIcon(Root + "a.txt"), first);
    EXPECT_EQ(icons.Count(), 2) << "a path asked again is found";

    Put("Letters/Short.txt");
    Put("Letters/A rather long clip name that the list cannot show whole.txt");
    PutPicture("Images/dot.bmp", 8, 8);
    Options().ClipLib.RecentClip = Root + "Letters/Short.txt";
    Options().ControlBoard = false;
    Options().ControlBoardTab = TControlBoard::kClipPage;
    Open("x");
    CommandManager().ExecuteCommand(6500);
    Main->UpdateUI();
    TClipLibPanel* panel = ClipLibPanel();
    ASSERT_NE(panel, nullptr);
    // The panel is laid out 200 wide, so that the long name is cut off and the short one is not.
    // Only a name that is cut off has a hint.
    panel->Layout(200, 600);
    ASSERT_EQ(panel->ClipList->ItemCount(), 2);
    const int32_t row = panel->ClipList->ItemHeight();
    // The point is in the first row, which holds the long name since "A" sorts before "Short".
    // Adding the row height moves to the second row.
    EXPECT_EQ(panel->ClipListHint(30, 2), u"A rather long clip name that the list cannot show whole");
    EXPECT_EQ(panel->ClipListHint(30, row + 2), u"") << "a name that fits has no hint";
    EXPECT_EQ(panel->ClipListHint(30, 20 * row), u"") << "below the last clip";

    panel->SelectFolder(FindClipLibFolder(ClipLibrary().Root(), Root + "Images/"));
    panel->FillList();
    panel->Layout(300, 600);
    ASSERT_TRUE(panel->ThumbnailMode);
    TBitmap thumb;
    // The thumbnail is requested before the hint, which takes the picture's size from the cache.
    // The cache separates the two lines with \r and the panel passes them on with \n.
    InlinePreviewCache().GetThumbnail(Root + "Images/dot.bmp", panel->GetSelectedFolder(), thumb);
    EXPECT_EQ(panel->ThumbHint(5, 5), u"dot.bmp\nSize: 8x8 pixels");
    EXPECT_EQ(panel->ThumbHint(5, 200), u"");
    EXPECT_EQ(panel->PreviewButton->Hint(), "Preview");
    const platform::TImage* glyph = TClipLibPanel::PreviewGlyph();
    ASSERT_NE(glyph, nullptr) << "the preview buttons have their own picture";
    EXPECT_EQ(glyph->Width(), 16);
    EXPECT_EQ(glyph->Height(), 16);
}

TEST_F(ClipLibraryTest, TheClipPopupHasAPreviewButtonBesideItsLabel) {
    Options().ClipLib.ReplaceAsYouType = true;
    Options().AsYouType = false;
    Put("Letters/address.txt", "12 Main Street");
    fs::create_directories(Root + "Lettuce");
    TDoc& doc = Open("x");
    CaretAt(doc, 0, 1);
    TypeName(doc, "*addr");
    ASSERT_TRUE(IsClipPopupShown());
    TReplaceClipFileNameForm& popup = *ClipPopup();
    const platform::TRect button = popup.PreviewBtnRect();
    EXPECT_TRUE(popup.PreviewBtnShown());
    // The button is the rightmost part of the popup, with five pixels left beside it.
    EXPECT_EQ(popup.Width(), button.Right + 5);
    EXPECT_EQ(button.Right - button.Left, 16);
    // This reference is used again after Esc and a second popup, so closing has to hide the form
    // and keep its window alive. FreeClipPopup is what destroys it, in TearDown.
    platform::THintWindow& window = popup.Window();
    EXPECT_EQ(window.OnHint(window, button.Left + 4, button.Top + 4), u"Preview");
    EXPECT_EQ(window.OnHint(window, 4, 40), u"") << "the list has no hint";
    Press(doc, kVkEscape);
    TypeName(doc, "**let");
    ASSERT_TRUE(IsClipPopupShown());
    EXPECT_FALSE(ClipPopup()->PreviewBtnShown()) << "folders have no preview";
    // The place where the button was must not give its hint any longer, although it is the same
    // window.
    EXPECT_EQ(window.OnHint(window, button.Left + 4, button.Top + 4), u"");
}

TEST_F(ClipLibraryTest, ThePreviewerPaintsTheFirstPageAndTheCropKeepsTheContent) {
    const std::string clip = Put("Letters/Hello.rtf", "{\\rtf1\\ansi{\\fonttbl{\\f0 " + std::string(kTestFontName) +
                                                          ";}}\\pard\\plain\\f0\\fs48 Hello\\par}");
    TDocPreviewer previewer;
    // Opening a file that does not exist returns false and leaves nothing loaded, and the same
    // previewer can still open another clip afterwards.
    EXPECT_FALSE(previewer.Open(Root + "missing.rtf", kFormatDetect));
    EXPECT_FALSE(previewer.Loaded());
    ASSERT_TRUE(previewer.Open(clip, kFormatDetect));
    TBitmap painted;
    previewer.PaintToBitmap(painted);
    ASSERT_GT(previewer.PageWidth, 100);
    EXPECT_GE(painted.Width(), previewer.PageWidth + 20);
    TBitmap page(previewer.PageWidth, previewer.PageHeight);
    // The page is copied out of the painted picture, starting PageTop rows down and 3 * PageLeft
    // bytes in, as a pixel takes three bytes. With the surroundings left in, the crop would take
    // them for content.
    for (int32_t y = 0; y < page.Height(); ++y)
        std::copy_n(painted.ScanLine(previewer.PageTop + y) + 3 * previewer.PageLeft, 3 * page.Width(),
                    page.ScanLine(y));
    int32_t placement = -1;
    const TBitmap cropped = CropToContent(page, 0xFFFFFF, placement);
    // The crop has to be clearly smaller than the page: one short word needs less than half its
    // width and a quarter of its height.
    EXPECT_LT(cropped.Width(), page.Width() / 2) << "the text alone, with its margin";
    EXPECT_LT(cropped.Height(), page.Height() / 4);
    EXPECT_EQ(placement, 0) << "left-aligned text";
}

TEST(CropToContentTest, ContentKeepsAFivePixelMarginAndItsPlaceOnThePage) {
    struct TCase {
        int32_t left, width;
        int32_t placement;
    };
    // The placement compares the free space on both sides. A block 10 wide at 45 has 45 on each
    // side and is centred, 1. At 20 it has 20 against 70 and is on the left, 0. At 75 it has 75
    // against 15 and is on the right, 2.
    for (const TCase& c : {TCase{45, 10, 1}, TCase{20, 10, 0}, TCase{75, 10, 2}}) {
        TBitmap page(100, 60);
        for (int32_t y = 0; y < 60; ++y)
            std::fill_n(page.ScanLine(y), page.BytesPerLine(), uint8_t(255));
        for (int32_t y = 20; y < 30; ++y)
            for (int32_t x = c.left; x < c.left + c.width; ++x)
                std::fill_n(page.ScanLine(y) + 3 * x, 3, uint8_t(0));
        // It starts at a value that no case expects, so a call that left it alone would be
        // noticed.
        int32_t placement = -1;
        const TBitmap cropped = CropToContent(page, 0xFFFFFF, placement);
        EXPECT_EQ(placement, c.placement) << c.left;
        // Five pixels on each side make 10 + 10 = 20. The height is the same, from the ten black
        // rows 20 to 29 and their margins.
        EXPECT_EQ(cropped.Width(), c.width + 10) << c.left;
        EXPECT_EQ(cropped.Height(), 20) << c.left;
        EXPECT_EQ(cropped.PixelColor(5, 5), 0u) << "the content starts after the margin";
    }
    TBitmap blank(50, 50);
    for (int32_t y = 0; y < 50; ++y)
        std::fill_n(blank.ScanLine(y), blank.BytesPerLine(), uint8_t(255));
    int32_t placement = -1;
    // With no content there is nothing to measure, and a smallest size keeps the result from being
    // an empty bitmap.
    EXPECT_EQ(CropToContent(blank, 0xFFFFFF, placement).Width(), 10) << "at least 10 pixels";
}

} // namespace

namespace {

// Commands 5205, 5212 and 5213 on the current clip, with the board on its
// clip page as they require.
class ClipCommandsTest : public ClipLibraryTest {
protected:
    void SetUp() override {
        ClipLibraryTest::SetUp();
        Options().ControlBoard = true;
        Options().ControlBoardTab = 6;
        // Answer is read when the message appears and not when the script is set, so a test can
        // change its reply between two commands.
        SetMessageDialog([this](const TShownMessage& m) {
            Asked.push_back(m.Text);
            return TMessageAnswer(Answer);
        });
    }
    void TearDown() override {
        // Both scripts are removed before the base class tears down, since they refer to the
        // fixture or to variables of a test that has already ended.
        SetMessageDialog(nullptr);
        SetDialogFormScript(nullptr);
        ClipLibraryTest::TearDown();
    }
    std::vector<std::string> Asked;
    uint16_t Answer = kResultYes;
};

TEST_F(ClipCommandsTest, DeletingAClipMovesItAwayAndChoosesItsNeighbour) {
    const std::string first = Put("Letters/Alpha.txt"), second = Put("Letters/Beta.txt");
    ClipLibrary().Rescan();
    Options().ClipLib.RecentClip = first;
    Open("");
    // The clip is first refused and then confirmed, so the same command is seen to leave the file
    // alone and to remove it.
    Answer = kResultNo;
    ASSERT_TRUE(CommandManager().IsCommandEnabled(5205));
    CommandManager().ExecuteCommand(5205);
    ASSERT_EQ(Asked, std::vector<std::string>{"Are you sure that you want to delete the \"Alpha\" clip?"});
    EXPECT_TRUE(fs::exists(first)) << "No keeps it";
    Answer = kResultYes;
    CommandManager().ExecuteCommand(5205);
    EXPECT_FALSE(fs::exists(first));
    // The current clip has to move on with the deletion, or it would name a file that is gone and
    // the next command would act on nothing.
    EXPECT_EQ(Options().ClipLib.RecentClip, second) << "the one after it";
}

TEST_F(ClipCommandsTest, RenamingKeepsTheExtensionAndNeverOverwrites) {
    const std::string clip = Put("Letters/Alpha.txt", "alpha"), other = Put("Letters/Beta.txt", "beta");
    ClipLibrary().Rescan();
    Options().ClipLib.RecentClip = clip;
    Open("");
    std::string answer = "Gamma";
    // The answer is captured by reference, so assigning to it later changes what the same script
    // types at the next prompt.
    SetDialogFormScript([&answer](platform::TForm& form) -> uint16_t {
        auto& names = dynamic_cast<TStrEditForm&>(form);
        names.StrEdt->SetText(answer);
        names.ButtonRow->ButtonsByKind[kDlgOK]->Click();
        return names.ModalResult();
    });
    // "Gamma" is typed without an extension and the file becomes Gamma.txt: the prompt covers the
    // name alone, and the type of the clip cannot be lost by renaming.
    CommandManager().ExecuteCommand(5212);
    EXPECT_TRUE(fs::exists(Root + "Letters/Gamma.txt"));
    EXPECT_EQ(Options().ClipLib.RecentClip, Root + "Letters/Gamma.txt");
    answer = "Beta";
    // The target Beta.txt exists, so both files have to stay as they were. Reading the contents of
    // Beta.txt shows that it was not replaced, which its mere existence would not.
    CommandManager().ExecuteCommand(5212);
    EXPECT_TRUE(fs::exists(Root + "Letters/Gamma.txt")) << "an existing name fails";
    std::ifstream in(other);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "beta");
    EXPECT_TRUE(Asked.empty()) << "without a message when nothing is locked";
}

TEST_F(ClipCommandsTest, CopyingAPlainTextClipPutsOnlyTextOnTheClipboard) {
    const std::string clip = Put("Notes/Hello.txt", "Hello from a clip");
    ClipLibrary().Rescan();
    Options().ClipLib.RecentClip = clip;
    Open("");
    CommandManager().ExecuteCommand(5213);
    EXPECT_EQ(platform::ClipboardText(), "Hello from a clip");
    auto source = platform::ClipboardSource();
    // The source is dereferenced in the loop below, so a missing one has to end the test here.
    ASSERT_TRUE(source);
    for (const std::string& format : source->Formats())
        EXPECT_EQ(format.find("rtf"), std::string::npos) << format;
    // The state that marks a plain clip holds during the copy. Left set, it would also apply to
    // whatever is copied next.
    EXPECT_FALSE(CommandManager().HasState(kCmdStatePlainClip));
}

} // namespace
