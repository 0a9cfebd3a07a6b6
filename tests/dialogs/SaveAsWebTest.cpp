// Save As Web Page as the command runs it: the save dialog and the form are
// answered by scripts in the user's place.
#include "dialogs/misc/SaveAsWeb.h"

#include "commands/CommandManager.h"
#include "dialogs/formatting/EditColPal.h"
#include "document/Document.h"
#include "files/OpenDriver.h"
#include "foundation/dialogs/ExtDialogs.h"
#include "foundation/dialogs/StrEdit.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/system/Files.h"
#include "foundation/ui/MessageBoxes.h"
#include "platform/Controls.h"
#include "support/PictureSupport.h"
#include "support/SharedServicesFixture.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {


std::string ReadAll(const std::string& path) {
    // Binary mode keeps the line ends as written, which matters where a test looks for "\r\n". A
    // file that cannot be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// As the user picks an entry from the list.
// What the user does: opens the colour box's palette and clicks the button
// of the colour.
void PickColor(TColorPalComboBox& box, int32_t color) {
    // The palette is reached only after the drop-down has been opened. The assertion below leaves
    // just this helper, not the calling test, so the caller carries on after a failure.
    box.DoDropDown();
    ASSERT_NE(box.Palette(), nullptr);
    const std::vector<TColorPalButton>& buttons = box.Palette()->Buttons();
    for (size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i].Color == color) {
            box.Palette()->PickButton(i);
            return;
        }
    ADD_FAILURE() << "no button of colour " << color;
}

// Gives each test a temporary folder, a private cache, and scripted answers to the message box and
// the save dialog. The form's own script is left to each test.
class SaveAsWebTest : public SharedServicesTest {
protected:
    void SetUp() override {
        SharedServicesTest::SetUp();
        // mkdtemp replaces the X's in place, so the pattern has to be a writable array and not a
        // string literal. The folder name gets a trailing slash, and tests simply append file
        // names to it.
        char pattern[] = "/tmp/qul-web-XXXXXX";
        Folder = std::string(::mkdtemp(pattern)) + "/";
        // The clipboard copy folder of this test's own: others use it beside it.
        PrivateCache.emplace("XDG_CACHE_HOME", Folder + "cache");
        // Folder paths are cached, so the cache is dropped after the variable changes, and again
        // in TearDown once the old value is back.
        ResetFolderCaches();
        // Tests and the form itself write to the global options, so a full copy is kept here and
        // restored in TearDown.
        Saved = Options();
        SetMessageDialog([this](const TShownMessage& m) {
            Shown.push_back(m.Text);
            return TMessageAnswer(kResultOK);
        });
        SetFileDialogScript([this](const TFileDialogRequest&) {
            TFileDialogAnswer a;
            a.Ok = true;
            // The user always picks the same name, which is why each saved page is Report.htm and
            // its pictures go to Report_files.
            a.Files = {Folder + "Report.htm"};
            return a;
        });
    }
    void TearDown() override {
        // These scripts refer to the fixture or to local variables of the test, so they are
        // removed before anything else is taken down.
        SetFileDialogScript(nullptr);
        SetDialogFormScript(nullptr);
        SetMessageDialog(nullptr);
        Options() = Saved;
        // Left to the fixture's destructor, the documents would outlive the shared services, which
        // end in the base TearDown below.
        Docs.clear();
        fs::remove_all(Folder);
        SharedServicesTest::TearDown();
        PrivateCache.reset();
        ResetFolderCaches();
    }
    std::optional<TScopedEnv> PrivateCache;
    TDoc& Open(const std::string& body) {
        // Wraps the body in the smallest RTF the tests need: a header and one font, so a test
        // writes only its paragraphs.
        const std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}" + body + "}";
        Docs.push_back(std::make_unique<TDoc>(THeadless::Yes));
        TDocOpeningOptions o;
        o.Source = kSourceMemory;
        o.Format = kFormatRtf;
        // The buffer points into the local string, so the bytes last only until this method
        // returns; the document is opened before that.
        o.Buffer = reinterpret_cast<const uint8_t*>(rtf.data());
        o.Length = static_cast<int32_t>(rtf.size());
        EXPECT_TRUE(OpenDocument(*Docs.back(), o));
        // The vector holds pointers, so this reference stays valid when a later call makes the
        // vector grow.
        return *Docs.back();
    }
    // The form's controls set by the test, then the button pressed.
    void AnswerForm(std::function<void(TSaveAsWebForm&)> fill, uint16_t button) {
        // Both values are captured by copy because the script runs later, from inside
        // SaveAsWebPage, when this method has long returned.
        SetDialogFormScript([fill, button](platform::TForm& form) -> uint16_t {
            auto& web = dynamic_cast<TSaveAsWebForm&>(form);
            if (fill)
                fill(web);
            // Only OK goes through the form's own button handler. Any other button ends the dialog
            // with its number and leaves the controls unread.
            if (button != 1)
                return button;
            // The result is set before the click because the handler may set it back to 0 to keep
            // the form open, as the missing picture test shows. Reading it afterwards returns that
            // decision.
            web.SetModalResult(1);
            web.DlgButtonClick(web.ButtonRow->ButtonsByKind[kDlgOK]);
            return web.ModalResult();
        });
    }

    std::string Folder;
    TOptions Saved;
    std::vector<std::string> Shown;
    std::vector<std::unique_ptr<TDoc>> Docs;
};

TEST_F(SaveAsWebTest, SaveWritesThePageWithTheFormsTitleAndPicturesFolder) {
    TDoc& doc = Open(std::string("\\pard First line\\par\\pard {\\pict\\pngblip\\picw192\\pich96 ") + kSmallPngHex + "}\\par");
    AnswerForm([](TSaveAsWebForm& f) {
        EXPECT_EQ(f.TitleEdit->Text(), "First line") << "the suggested title";
        f.KeywordsEdit->SetText("alpha, beta");
        f.AuthorEdit->SetText("Ann");
    }, 1);
    EXPECT_EQ(SaveAsWebPage(doc), Folder + "Report.htm");
    const std::string page = ReadAll(Folder + "Report.htm");
    EXPECT_NE(page.find("<title>First line</title>"), std::string::npos) << page;
    EXPECT_NE(page.find("content=\"alpha, beta\""), std::string::npos);
    EXPECT_NE(page.find("src=\"Report_files/Img000001.png\""), std::string::npos) << page;
    EXPECT_TRUE(fs::exists(Folder + "Report_files/Img000001.png"));
    EXPECT_EQ(Options().SaveAsWeb.KWrds, "alpha, beta") << "remembered";
    EXPECT_EQ(Options().SaveAsWeb.Author, "Ann");
}

TEST_F(SaveAsWebTest, CancelLeavesTheOptionsAsTheyWere) {
    TDoc& doc = Open("\\pard x\\par");
    // A copy taken before the form opens, to compare every web option at once after cancelling.
    const TSaveAsWebOptions before = Options().SaveAsWeb;
    AnswerForm([](TSaveAsWebForm& f) {
        f.SeparateFolderCheck->SetChecked(!f.SeparateFolderCheck->Checked());
        // A colour is written to the options as soon as it is picked, so Cancel has to undo it and
        // not merely skip saving.
        PickColor(*f.ColorCombo, 0x000000);
        f.KeywordsEdit->SetText("changed");
        EXPECT_NE(Options().SaveAsWeb.BkClr, kUndefinedAttr) << "the colour takes effect at once";
    }, 2);
    EXPECT_EQ(SaveAsWebPage(doc), "");
    EXPECT_EQ(Options().SaveAsWeb, before);
    EXPECT_FALSE(fs::exists(Folder + "Report.htm"));
}

TEST_F(SaveAsWebTest, AMissingBackgroundPictureStopsSave) {
    TDoc& doc = Open("\\pard x\\par");
    Options().SaveAsWeb.BkImg = Folder + "gone.png";
    bool stayed = false;
    SetDialogFormScript([&stayed](platform::TForm& form) -> uint16_t {
        auto& web = dynamic_cast<TSaveAsWebForm&>(form);
        web.SetModalResult(1);
        web.DlgButtonClick(web.ButtonRow->ButtonsByKind[kDlgOK]);
        // A result of 0 means that OK was refused and the form stays open. The script then returns
        // 2, Cancel, so that the dialog comes to an end.
        stayed = web.ModalResult() == 0;
        return 2;
    });
    SaveAsWebPage(doc);
    EXPECT_TRUE(stayed);
    ASSERT_EQ(Shown.size(), 1u);
    EXPECT_EQ(Shown[0], "Cannot open file \"" + Folder + "gone.png\".");
}

TEST_F(SaveAsWebTest, BackgroundColourAndPictureGoOnThePage) {
    TDoc& doc = Open("\\pard x\\par");
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // it is used. Its content is no real picture, which shows that the bytes are copied and not
    // converted.
    std::ofstream(Folder + "Tile.PNG", std::ios::binary) << "png bytes";
    Options().SaveAsWeb.BkImg = Folder + "Tile.PNG";
    // Colours are stored with red in the lowest byte, then green, then blue, so 0xFFFF00 is green
    // plus blue and is written as aqua. The picture's extension comes out in lower case.
    Options().SaveAsWeb.BkClr = 0xFFFF00;
    AnswerForm(nullptr, 1);
    ASSERT_EQ(SaveAsWebPage(doc), Folder + "Report.htm");
    const std::string page = ReadAll(Folder + "Report.htm");
    EXPECT_NE(page.find("<body bgcolor=aqua background=\"Report_files/Img000001.png\">"), std::string::npos) << page;
    EXPECT_EQ(ReadAll(Folder + "Report_files/Img000001.png"), "png bytes");
}

TEST_F(SaveAsWebTest, ClipboardModeWritesClipHtmWithoutDialogsOrBackground) {
    TDoc& doc = Open("\\pard x\\par");
    // Zero is black, a real colour and not the mark for none. A plain body tag therefore shows
    // that the background was left out on purpose.
    Options().SaveAsWeb.BkClr = 0x000000;
    Options().SmrtClrs = true;
    bool formShown = false;
    SetDialogFormScript([&formShown](platform::TForm&) -> uint16_t {
        formShown = true;
        return 2;
    });
    // This state switches SaveAsWebPage to clipboard mode. It is global, so it is on only for the
    // one call and cleared before the checks.
    CommandManager().SetState(kCmdStateCopyHtml, true);
    const std::string file = SaveAsWebPage(doc);
    CommandManager().SetState(kCmdStateCopyHtml, false);
    EXPECT_FALSE(formShown);
    EXPECT_EQ(file, HtmlClipboardFolder() + "clip.htm");
    const std::string page = ReadAll(file);
    EXPECT_NE(page.find("<body>\r\n<!--StartFragment-->"), std::string::npos) << page;
    EXPECT_EQ(Options().SaveAsWeb.BkClr, 0x000000) << "put back afterwards";
    EXPECT_TRUE(Options().SmrtClrs);
}

TEST_F(SaveAsWebTest, PreviewShowsTheBackgroundColourOrTheWindow) {
    TDoc& doc = Open("\\pard x\\par");
    TSaveAsWebForm form(doc, Folder + "Report.htm");
    EXPECT_EQ(form.PreviewBox->Render().Pixel(3, 3) & 0xFFFFFF, 0xFFFFFFu) << "none: the window colour";
    // The option keeps red in the low byte, while image pixels keep it in the high one, so
    // 0x0000FF here is read as 0xFF0000 from the preview.
    PickColor(*form.ColorCombo, 0x0000FF); // red
    EXPECT_EQ(Options().SaveAsWeb.BkClr, 0x0000FF);
    EXPECT_EQ(form.PreviewBox->Render().Pixel(3, 3) & 0xFFFFFF, 0xFF0000u) << "red, as the image stores it";
    EXPECT_FALSE(form.ClearButton->Enabled()) << "no picture to clear";
}

TEST_F(SaveAsWebTest, ColourBoxOffersTheUsersPaletteAndShowsTheColour) {
    TDoc& doc = Open("\\pard x\\par");
    // The first entry, 0xFF000000, stands for (None) in the palette. When picked it is stored in
    // the options as 0x80000000, so the two values must not be mixed up.
    UserColorPalette() = {0xFF000000u, 0x0000FF, 0x00FF00, 0x123456};
    Options().SaveAsWeb.BkClr = 0x654321; // chosen once, since gone from the palette
    TSaveAsWebForm form(doc, Folder + "Report.htm");
    TColorPalComboBox& box = *form.ColorCombo;
    // The box takes its colour from the options even when no palette button matches it.
    EXPECT_EQ(box.Color(), 0x654321);
    box.DoDropDown();
    ASSERT_NE(box.Palette(), nullptr);
    EXPECT_FALSE(box.DroppedDown()) << "the pop-up stands in for the list";
    std::vector<int32_t> offered;
    for (const TColorPalButton& b : box.Palette()->Buttons())
        offered.push_back(b.Color);
    EXPECT_EQ(offered, (std::vector<int32_t>{int32_t(0xFF000000u), 0x0000FF, 0x00FF00, 0x123456}))
        << "(None), then the user's colours";
    EXPECT_EQ(box.Palette()->Specials[0].Caption, "(None)");
    // The index counts all buttons, (None) being 0, so 2 is the second colour after it. Picking
    // also closes the pop-up.
    box.Palette()->PickButton(2);
    EXPECT_EQ(Options().SaveAsWeb.BkClr, 0x00FF00);
    EXPECT_FALSE(box.Palette()->Visible());

    platform::TImage face(150, 20, platform::TImageFormat::Argb32);
    box.PaintFace(face);
    EXPECT_EQ(face.Pixel(75, 10), 0xFF00FF00u) << "a colour's swatch fills the box";
    PickColor(box, int32_t(0xFF000000u));
    EXPECT_EQ(Options().SaveAsWeb.BkClr, int32_t(0x80000000u)) << "no background";
    box.PaintFace(face);
    EXPECT_EQ(face.Pixel(8, 10), 0xFFFFFFFFu) << "(None) in the window colour";
    int ink = 0;
    // Starts at column 30 to look for the caption alone, since the check at column 8 covers the
    // area to its left.
    for (int x = 30; x < 150; ++x)
        for (int y = 0; y < 20; ++y)
            ink += face.Pixel(x, y) != 0xFFFFFFFFu;
    EXPECT_GT(ink, 10) << "with its caption";
}

TEST_F(SaveAsWebTest, PreviewTilesTheBackgroundPictureOverTheColour) {
    TDoc& doc = Open("\\pard x\\par");
    const std::vector<uint8_t> png = PngBytes(300, 300);
    std::ofstream(Folder + "tile.png", std::ios::binary).write(reinterpret_cast<const char*>(png.data()), png.size());
    Options().SaveAsWeb.BkClr = 0x0000FF;
    Options().SaveAsWeb.BkImg = Folder + "tile.png";
    TSaveAsWebForm form(doc, Folder + "Report.htm");
    const platform::TImage face = form.PreviewBox->Render();
    // A 300-pixel picture on a page 816 pixels wide covers about 55 of the
    // 150 pixels of the preview, and repeats across it.
    int red = 0;
    // Two pixels are skipped on each side to keep the edge of the preview out of the count.
    for (int y = 2; y < face.Height() - 2; ++y)
        for (int x = 2; x < face.Width() - 2; ++x)
            red += (face.Pixel(x, y) & 0xFFFFFF) == 0xFF0000u;
    EXPECT_LT(red, 40) << "the picture covers the colour";
    EXPECT_EQ(face.Pixel(3, 3), face.Pixel(3 + 55, 3)) << "tiled" ;
    // Two differing pixels rule out a flat fill, which would pass the tiling check as well.
    EXPECT_NE(face.Pixel(3, 3), face.Pixel(30, 30)) << "the picture's own pixels, scaled";
}

} // namespace
