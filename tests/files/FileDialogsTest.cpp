/*
 * Tests the open and save dialogs, the folder history list and the file preview without a user at
 * the screen. A script set by SetFileDialogScript stands in for the user: it receives the request
 * the dialog built and returns an answer, and the tests check both the request and what the dialog
 * made of the answer. Other tests build the dialog window or a preview panel directly and read its
 * controls. The script is global, so the fixture clears it after each of its tests.
 */
#include "foundation/dialogs/ExtDialogs.h"
#include "foundation/dialogs/ExtDlgs.h"

#include "document/DocObjects.h"
#include "document/Document.h"
#include "foundation/base/Arithmetic.h"
#include "foundation/dialogs/FilePreview.h"
#include "foundation/settings/OptionsHolder.h"
#include "platform/TextFit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Cuts each UTF-16 unit to a char, which keeps ASCII captions intact but nothing beyond them.
std::string Narrow(const std::u16string& w) { return std::string(w.begin(), w.end()); }

class FileDialogsTest : public testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test runs that go on at the same time out of each other's folder.
        m_dir = fs::temp_directory_path() / ("qul-dialogs-" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
    }
    void TearDown() override {
        // Scripts may capture a test's locals by reference, so none may stay set once the test has
        // returned.
        SetFileDialogScript(nullptr);
        // With an error code remove_all does not throw, so a file that cannot be deleted does not
        // fail the test.
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
    std::string Write(const std::string& name, const std::string& text) {
        std::ofstream(m_dir / name, std::ios::binary) << text;
        return (m_dir / name).string();
    }
    fs::path m_dir;
};

TEST(FolderComboTest, ItemsForAHistory) {
    auto width = [](const std::string& s) { return static_cast<int>(s.size()) * 6; };
    TFileList three(true);
    three.Items = {"/home/u/a/", "/home/u/b/", "/home/u/c/"};
    std::vector<std::string> items = FolderComboItems(&three, width, 300);
    // Three folders, one separator and three commands.
    ASSERT_EQ(items.size(), 7u);
    EXPECT_EQ(items[0], "/home/u/a/") << "most recent first";
    EXPECT_EQ(items[3].find_first_not_of('-'), std::string::npos) << "a separator of dashes";
    EXPECT_EQ(std::vector<std::string>(items.begin() + 4, items.end()),
              (std::vector<std::string>{"Remove Obsolete", "Remove All", "Edit History List..."}));
    // With no folders to list, the separator and the two remove commands go as well, and a null
    // history is treated like an empty one.
    TFileList empty(true);
    EXPECT_EQ(FolderComboItems(&empty, width, 300), std::vector<std::string>{"Edit History List..."});
    EXPECT_EQ(FolderComboItems(nullptr, width, 300), std::vector<std::string>{"Edit History List..."});
    struct Case { int Index; TFolderChoice Choice; };
    for (const Case& c : std::vector<Case>{{0, TFolderChoice::Folder},
                                           {2, TFolderChoice::Folder},
                                           {3, TFolderChoice::Separator},
                                           {4, TFolderChoice::RemoveObsolete},
                                           {5, TFolderChoice::RemoveAll},
                                           {6, TFolderChoice::EditList}}) {
        SCOPED_TRACE(c.Index);
        // The choice follows from the index and the item count alone. Of 7 items the last three
        // are the commands, index 3 is the separator and anything before it is a folder.
        EXPECT_EQ(FolderComboChoice(c.Index, 7), c.Choice);
    }
}

TEST(FolderComboTest, DialogSizeIsAShareOfTheScreenAtMost95) {
    int w = 0, h = 0;
    // One number carries both shares, the width times 65536 plus the height. The second call asks
    // for 99 and 97 percent and gets 95 for both.
    DialogSizePercent(80 * 65536 + 60, w, h);
    EXPECT_EQ(w, 80);
    EXPECT_EQ(h, 60);
    DialogSizePercent(99 * 65536 + 97, w, h);
    EXPECT_EQ(w, 95);
    EXPECT_EQ(h, 95);
    EXPECT_EQ(PackDialogSize(80, 60), 80 * 65536 + 60);
}

TEST(FolderComboTest, FilterTextsSplitIntoNamesAndPatterns) {
    // Names and patterns alternate between the bars, and a semicolon parts several patterns of one
    // entry. The pattern *.* comes out as a plain *, which also matches names without a dot.
    std::vector<TFilterEntry> f = ParseFilter("Sound Schemes (*.qsn)|*.qsn|All Files (*.*)|*.*|Pictures|*.png;*.gif");
    ASSERT_EQ(f.size(), 3u);
    EXPECT_EQ(f[0].Name, "Sound Schemes (*.qsn)");
    EXPECT_EQ(f[0].Patterns, std::vector<std::string>{"*.qsn"});
    EXPECT_EQ(f[1].Patterns, std::vector<std::string>{"*"});
    EXPECT_EQ(f[2].Patterns, (std::vector<std::string>{"*.png", "*.gif"}));
}

TEST_F(FileDialogsTest, ScriptAnswersAndTheDialogKeepsItsRules) {
    // Shared by the three cases, so the folders add up from one showing to the next and the order
    // of the cases matters.
    TFileList history(true);
    std::vector<TFileDialogRequest> asked;
    struct Case { const char* Why; bool OfferReadOnly; TFileDialogAnswer Answer; bool Ok; bool ReadOnly; };
    for (const Case& c : std::vector<Case>{
             {"cancel", true, {}, false, false},
             {"open read-only when offered", true, {true, {"/d/one/a.rtf"}, 2, true}, true, true},
             {"read-only not offered", false, {true, {"/d/two/b.rtf"}, 1, true}, true, false}}) {
        SCOPED_TRACE(c.Why);
        SetFileDialogScript([&](const TFileDialogRequest& r) {
            asked.push_back(r);
            return c.Answer;
        });
        // A new dialog for each case, so no file name or read-only flag is carried over from the
        // one before.
        TExOpenDialog dialog;
        dialog.Filter = "Rich Text Format (*.rtf)|*.rtf|All files (*.*)|*.*";
        dialog.FileName = "/d/start/x.rtf";
        dialog.ReadOnly = c.OfferReadOnly;
        dialog.FolderHistory = &history;
        EXPECT_EQ(dialog.Execute(), c.Ok);
        EXPECT_EQ(asked.back().InitialDir, "/d/start/") << "the folder of the file name";
        EXPECT_EQ(asked.back().OffersReadOnly, c.OfferReadOnly);
        // Read-only comes back true when it was both offered and chosen. The third answer chooses
        // it without the offer, and the cancelled dialog loses the true it started with.
        EXPECT_EQ(dialog.ReadOnly, c.ReadOnly);
        EXPECT_TRUE(dialog.InitialDir.empty()) << "emptied after every showing";
        if (c.Ok) {
            EXPECT_EQ(dialog.FileName, c.Answer.Files[0]);
            EXPECT_EQ(dialog.FilterIndex, c.Answer.FilterIndex);
        }
    }
    // The newest folder comes first, and the cancelled showing has added none.
    EXPECT_EQ(history.Items, (std::vector<std::string>{"/d/two/", "/d/one/"}));
}

TEST_F(FileDialogsTest, SavePictureDialogKeepsItsInitialFolder) {
    SetFileDialogScript([](const TFileDialogRequest& r) {
        EXPECT_TRUE(r.ShowPreview);
        // The answer is built from the requested folder, so the file name checked below also
        // proves that InitialDir reached the request.
        return TFileDialogAnswer{true, {r.InitialDir + "p.png"}, 1, false};
    });
    TSavePictureDialog dialog;
    dialog.InitialDir = "/pictures/";
    ASSERT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.InitialDir, "/pictures/");
    EXPECT_EQ(dialog.FileName, "/pictures/p.png");
}

TEST_F(FileDialogsTest, OffscreenWithoutAScriptTheDialogAnswersCancel) {
    TExOpenDialog dialog;
    dialog.FileName = "/d/x.rtf";
    EXPECT_FALSE(dialog.Execute());
    // A cancelled dialog leaves the file name as the caller set it.
    EXPECT_EQ(dialog.FileName, "/d/x.rtf");
}

TEST_F(FileDialogsTest, BuiltOpenDialogShowsPreviewAndFolderHistory) {
    TFileList history(true);
    // The first entry is the folder of the file given to the dialog, which is why item 0 is
    // expected to be selected. Three folders again make seven items.
    history.Items = {m_dir.string() + "/", "/tmp/", "/usr/"};
    const std::string rtf = Write("plain.rtf", "{\\rtf1\\ansi Hello preview}");
    TExOpenDialog dialog;
    dialog.Filter = "Rich Text Format (*.rtf)|*.rtf";
    dialog.FileName = rtf;
    dialog.ReadOnly = true;
    dialog.FolderHistory = &history;
    std::unique_ptr<TBuiltFileDialog> built = BuildFileDialogForShow(dialog);
    ASSERT_NE(built->Window, nullptr);
    EXPECT_EQ(built->FoldersLabel->Caption(), "&Folders:");
    ASSERT_EQ(built->FolderCombo->ItemCount(), 7);
    EXPECT_EQ(Narrow(built->FolderCombo->ItemText(6)), "Edit History List...");
    EXPECT_EQ(built->FolderCombo->ItemIndex(), 0) << "the current folder is selected";
    EXPECT_TRUE(built->ReadOnlyCheck->Visible());
    // Compares the room each text needs with the size of its control, so a longer caption or
    // another font that would be cut off fails here.
    for (platform::TControl* c : std::vector<platform::TControl*>{built->FoldersLabel, built->ReadOnlyCheck}) {
        SCOPED_TRACE(c->Text());
        EXPECT_LE(platform::NeededTextWidth(*c), c->Width()) << "not clipped in the form font";
        EXPECT_LE(platform::NeededTextHeight(*c), c->Height());
    }
    ASSERT_NE(built->Preview, nullptr);
    std::vector<std::string> modes;
    for (const auto& item : built->Preview->ModeCombo->Items())
        modes.push_back(Narrow(item.Text));
    EXPECT_EQ(modes, (std::vector<std::string>{"No preview", "Readable preview", "Page layout preview",
                                                "Document properties"}));
}

TEST_F(FileDialogsTest, PreviewShowsTheDocumentAndItsProperties) {
    const std::string plain = Write("plain.rtf", "{\\rtf1\\ansi Hello preview}");
    const std::string titled = Write("titled.rtf", "{\\rtf1\\ansi{\\info{\\title My Title}{\\author Ann}}Text}");
    TFilePreviewPanel panel(nullptr);
    panel.Setup(0, 0, 300, 360);
    // The mode is set before the file is shown, so the first loading already yields property
    // lines.
    panel.SetMode(kPreviewProperties);
    panel.ShowFile(plain);
    ASSERT_TRUE(panel.FileLoaded());
    ASSERT_GE(panel.PropertyLines().size(), 6u);
    EXPECT_EQ(panel.PropertyLines()[0].Label, "Title:");
    EXPECT_EQ(panel.PropertyLines()[0].Value, "(None)");
    EXPECT_TRUE(panel.PropertyLines()[0].None);
    platform::TImage face = panel.RenderPreview();
    bool silver = false;
    for (int y = 0; y < face.Height() && !silver; ++y)
        for (int x = 0; x < face.Width() && !silver; ++x)
            silver = (face.Pixel(x, y) & 0xFFFFFF) == 0xC0C0C0;
    EXPECT_TRUE(silver) << "\"(None)\" is drawn in silver";
    panel.ShowFile(titled);
    EXPECT_EQ(panel.PropertyLines()[0].Value, "My Title");
    EXPECT_EQ(panel.PropertyLines()[2].Value, "Ann");

    panel.SetMode(kPreviewPageLayout);
    // SetMode was called without another ShowFile, so the panel must have kept the file name
    // itself.
    EXPECT_EQ(panel.ShownFileName(), titled) << "a new mode reloads the same file";
    ASSERT_NE(panel.PreviewDocument(), nullptr);
    EXPECT_GE(panel.PreviewDocument()->PageCount(), 1);
    EXPECT_TRUE(panel.PaintBox->Visible());

    // Shown after a successful loading on purpose: the panel has to drop the earlier document's
    // state, not just fail to load the new one.
    panel.ShowFile((m_dir / "missing.rtf").string());
    EXPECT_FALSE(panel.FileLoaded());
    EXPECT_TRUE(panel.NoneLabel->Visible()) << "an unreadable file shows (None)";
    panel.ShowFile(m_dir.string());
    EXPECT_FALSE(panel.FileLoaded()) << "a folder is not loaded";
}

TEST_F(FileDialogsTest, ReadablePreviewShrinksWidePicturesToThePanel) {
    // A 4 x 2 PNG shown 960 pixels wide, and the same shown 48 pixels wide.
    const std::string png = "89504e470d0a1a0a0000000d4948445200000004000000020802000000f0caea340000001249444154789c63"
                            "6468f8cf00034c0c480000233701832364e8970000000049454e44ae426082";
    // Both pictures hold the same bytes and differ in their goal size. 14400 twips are 10 inches,
    // or 960 pixels at 96 to the inch, and 720 twips are 48 pixels.
    const std::string file = Write("pictures.rtf", "{\\rtf1\\ansi {\\pict\\pngblip\\picw106\\pich53\\picwgoal14400"
                                                   "\\pichgoal7200 " + png + "}\\par {\\pict\\pngblip\\picw106\\pich53"
                                                   "\\picwgoal720\\pichgoal360 " + png + "}\\par}");
    TFilePreviewPanel panel(nullptr);
    panel.Setup(0, 0, 300, 360);
    panel.SetMode(kPreviewReadable);
    panel.ShowFile(file);
    ASSERT_TRUE(panel.FileLoaded());
    TDoc& doc = *panel.PreviewDocument();
    std::vector<TDocObject*> pictures;
    // Handles start at 1 and End() lies past the last one. A handle without an object gives null
    // and is skipped.
    for (TObjectHandle h = 1; h < doc.Objects.End(); ++h)
        if (TDocObject* o = doc.Objects.Get(h))
            pictures.push_back(o);
    ASSERT_EQ(pictures.size(), 2u);
    // The width a picture may take: the paint box less 20 pixels, but at least 40, converted to
    // twips as picture widths are.
    const int32_t room = doc.PixelsToTwips(std::max(40, panel.PaintBox->Width() - 20));
    TDocObject& wide = *pictures[0];
    EXPECT_LT(wide.HorizontalScale, 100);
    EXPECT_LE(MulDiv(wide.Width, wide.HorizontalScale, 100), room) << "no wider than the panel";
    // The scale is a whole percentage, so the picture may fall short by up to one percent of its
    // width. If the room were 4200 twips, a 14400 wide picture would get 29 percent, which is
    // 4176, and the bound would be 4200 - 144 - 1 = 4055.
    EXPECT_GT(MulDiv(wide.Width, wide.HorizontalScale, 100), room - wide.Width / 100 - 1) << "as wide as the panel, to the percent";
    EXPECT_EQ(wide.VerticalScale, wide.HorizontalScale) << "its aspect kept";
    EXPECT_EQ(pictures[1]->HorizontalScale, 100) << "a narrow picture keeps its size";
    EXPECT_EQ(pictures[1]->VerticalScale, 100);
}

TEST_F(FileDialogsTest, APreviewedFileOpensAgainRightAfter) {
    const std::string file = Write("again.rtf", "{\\rtf1\\ansi Twice}");
    TFilePreviewPanel panel(nullptr);
    panel.Setup(0, 0, 300, 360);
    panel.SetMode(kPreviewPageLayout);
    panel.ShowFile(file);
    ASSERT_TRUE(panel.FileLoaded());
    // The regression: the preview's document kept the file locked, so the
    // next opening (the full preview, or the user's Open) was refused.
    std::unique_ptr<TDoc> again = PreviewServices().OpenPreviewDocument(file, 7, false);
    EXPECT_NE(again, nullptr);
}

TEST(FilePreviewTest, PictureFitsItsBox) {
    struct Case { int W, H, BoxW, BoxH, FitW, FitH; };
    // The first picture is smaller than its box and is not enlarged. 400 x 100 is limited by its
    // width and becomes 100 x 25, and 100 x 1000 by its height. 1000 x 1 would shrink to a tenth
    // of a pixel in height, so a minimum of 2 applies.
    for (const Case& c : std::vector<Case>{{50, 40, 100, 100, 50, 40},
                                           {400, 100, 100, 100, 100, 25},
                                           {100, 1000, 100, 100, 10, 100},
                                           {1000, 1, 100, 100, 100, 2}}) {
        int32_t w = 0, h = 0;
        FitPictureSize(c.W, c.H, c.BoxW, c.BoxH, w, h);
        EXPECT_EQ(w, c.FitW) << c.W << "x" << c.H;
        EXPECT_EQ(h, c.FitH) << c.W << "x" << c.H;
    }
}

} // namespace
