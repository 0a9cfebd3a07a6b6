// The colour palette, the format palette and the symbols window as the
// program installs them; the colour chooser, small dialogs and messages are
// answered by scripts in the user's place.
#include "commands/CommandDialogServices.h"
#include "commands/CommandManager.h"
#include "commands/HotKeyDialogs.h"
#include "commands/HotKeys.h"
#include "commands/LanguageCommands.h"
#include "commands/ToolbarSettings.h"
#include "commands/ToolbarShellServices.h"
#include "commands/Toolbars.h"
#include "dialogs/formatting/CharMap.h"
#include "dialogs/formatting/EditColPal.h"
#include "dialogs/formatting/FormatPalette.h"
#include "dialogs/formatting/InsertSymbolFrm.h"
#include "document/CharFormats.h"
#include "document/DocWindowServices.h"
#include "document/Document.h"
#include "document/Paragraph.h"
#include "document/Styles.h"
#include "editing/Operations.h"
#include "files/FormatCodes.h"
#include "files/OpenDriver.h"
#include "foundation/base/Constants.h"
#include "foundation/dialogs/StrEdit.h"
#include "foundation/drawing/FontManager.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/settings/SettingsStorage.h"
#include "foundation/ui/Menus.h"
#include "foundation/ui/MessageBoxes.h"
#include "platform/ColorDialog.h"
#include "platform/Toolbar.h"
#include "support/SharedServicesFixture.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace platform;

// Rebuilds the wide text on each call, so a test can read the first character again after an edit
// or an Undo and see the current one.
char16_t First(TDoc& doc) {
    doc.Par(0).BuildWideText();
    return doc.Par(0).WideChar(0);
}

// Characters 0 to 4 are "plain", 5 is the space and 6 to 10 are "words". The tests index into this
// text, so a change to it moves their positions. No bold, italic or colour is set, which lets a
// test tell an applied format from the original.
constexpr const char* kTwoWords = "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}\\f0 plain words\\par}";

// The options, managers and dialog hooks used here are shared by the whole process. SetUp records
// what the tests change and TearDown puts it back, so a test that touches further shared state has
// to restore it itself, as several below do.
class PalettesTest : public SharedServicesTest {
protected:
    void SetUp() override {
        SharedServicesTest::SetUp();
        SavedPalette = Options().ColPal;
        SavedMoreCols = Options().MoreCols;
        // Answer is read when a message is shown, not when the hook is installed, so a test can
        // change it between two messages. The hook captures the fixture, so TearDown has to remove
        // it.
        SetMessageDialog([this](const TShownMessage& m) {
            Messages.push_back(m.Text);
            return TMessageAnswer(Answer);
        });
    }
    void TearDown() override {
        // Both windows are shared instances that tests alter, for example by overwriting palette
        // items. Freeing them makes the next test start from newly built ones.
        FreeInsertSymbolForm();
        FreeFormatPalette();
        SetColorChooser(nullptr);
        SetDialogFormScript(nullptr);
        SetMessageDialog(nullptr);
        Options().ColPal = SavedPalette;
        Options().MoreCols = SavedMoreCols;
        // A copied format left marked as present would make the next test's palette items match a
        // copy it never took.
        CommandManager().CharFormatCopied = CommandManager().ParFormatCopied = false;
        CommandManager().FormatBrush = TFormatBrushStore{};
        // The brush command left the window's mouse mode on the brush: the
        // same command takes it back to normal.
        if (const int32_t mode = CurrentMouseMode(); mode > 0 && mode <= 6)
            CommandManager().ExecuteCommand(700 + mode);
        // The paragraph half of a copied format lives in its own clipboard, apart from the brush
        // emptied above, and needs its own reset.
        ParFormatClipboard().Full = false;
        TypingServices().MouseToolMode = SavedMode;
        // The function set by Open hands out a raw pointer to Doc, which is destroyed with the
        // fixture after TearDown, so it must go first.
        DocShellServices().ActiveDocument = nullptr;
        SharedServicesTest::TearDown();
    }

    // A document with a window, as the registry opens one: only such a
    // document keeps undo steps.
    TDoc& Open(const std::string& rtf) {
        // A second call within one test destroys the earlier document, so a reference returned
        // before it must not be used any more.
        Doc = std::make_unique<TDoc>();
        TDocOpeningOptions o;
        o.Source = kSourceMemory;
        o.Format = kFormatRtf;
        // The options only point into the caller's string. With kTwoWords that is a temporary,
        // which lives until the full expression calling Open ends.
        o.Buffer = reinterpret_cast<const uint8_t*>(rtf.data());
        o.Length = static_cast<int32_t>(rtf.size());
        // An ASSERT macro cannot be used here because it returns without a value and this function
        // returns a reference.
        EXPECT_TRUE(OpenDocument(*Doc, o));
        TDoc* doc = Doc.get();
        DocShellServices().ActiveDocument = [doc] { return doc; };
        return *Doc;
    }
    // The colour chooser answers with the colour, or cancels.
    void Choose(std::vector<std::optional<uint32_t>> answers) {
        // The queue is held through a shared pointer, so copies of the chooser function take their
        // answers from one list and each answer is used once.
        auto queue = std::make_shared<std::vector<std::optional<uint32_t>>>(std::move(answers));
        SetColorChooser([queue](uint32_t& color, TCustomColors&) {
            // With no answers left the chooser acts as cancelled, so a test that opens it more
            // often than planned gets no colour.
            if (queue->empty())
                return false;
            // An empty optional stands for Cancel: the entry is used up, the colour passed in
            // stays as it was and false is returned.
            const std::optional<uint32_t> next = queue->front();
            queue->erase(queue->begin());
            if (next)
                color = *next;
            return next.has_value();
        });
    }

    std::vector<uint32_t> SavedPalette;
    int32_t SavedMoreCols = 0;
    // Taken when the fixture is constructed, before SetUp or the test body can replace the
    // function.
    std::function<int32_t()> SavedMode = TypingServices().MouseToolMode;
    std::vector<std::string> Messages;
    // The reply to each message box until a test sets another one.
    uint16_t Answer = kResultOK;
    std::unique_ptr<TDoc> Doc;
};

// --- Colour palette ---

TEST_F(PalettesTest, PopupSizeFollowsColoursAndSpecialButtons) {
    struct Case {
        int32_t Colours, Specials, Height;
    };
    // The heights follow 36 + 22 for each special button + 18 for each row of eight swatches.
    // Forty colours make five rows, so 36 + 22 + 90 = 148, and a second special button gives 170.
    // Nine colours need two rows: 36 + 22 + 36 = 94.
    for (const Case& c : {Case{40, 1, 148}, Case{40, 2, 170}, Case{0, 1, 58}, Case{9, 1, 94}}) {
        const TColorPalLayout layout = ColorPalLayout(c.Colours, c.Specials);
        // Eight swatches of 18 or two buttons of 72 both fill 144, and a margin of 7 on each side
        // makes 158. The width therefore does not depend on the number of colours.
        EXPECT_EQ(layout.Width, 158);
        EXPECT_EQ(layout.Height, c.Height) << c.Colours << " colours, " << c.Specials << " specials";
        EXPECT_EQ(int32_t(layout.Swatches.size()), c.Colours);
        // The two bottom buttons share the row and stay inside the pop-up.
        EXPECT_EQ(layout.MoreColors.Top, c.Height - 29);
        EXPECT_EQ(layout.Customize.Right, 7 + 2 * 72);
    }
    // Each special button takes 22 below the top margin of 7, so the swatches start at 7 + 2 * 22
    // = 51 and the second row at 51 + 18 = 69. Swatch 8 is the ninth and opens that row.
    const TColorPalLayout two = ColorPalLayout(10, 2);
    EXPECT_EQ(two.Swatches[0].Top, 51) << "the swatches start below the second special button";
    EXPECT_EQ(two.Swatches[8].Left, 7) << "nine colours wrap to a second row";
    EXPECT_EQ(two.Swatches[8].Top, 69);
}

TEST_F(PalettesTest, ToolbarPopupPicksAColourAndCloses) {
    // The first entry is the automatic colour and gets the special button instead of a swatch. The
    // others hold red in the lowest byte, so 0x0000FF is red.
    Options().ColPal = {0xFF000000u, 0x0000FF, 0x00FF00};
    std::vector<int32_t> picked;
    CommandDialogServices().OpenColorPalette(705, 100, 200, 0x00FF00, [&](int32_t c) { picked.push_back(c); });
    // The form outlives its closing: the reference taken here is used again after the palette has
    // been opened a second time.
    TColorPalForm& form = *ToolbarColorPalette();
    EXPECT_TRUE(ColorPaletteOpen());
    // Button 0 is the special one and swatches follow in palette order, so with one special button
    // the button index equals the index in ColPal.
    ASSERT_EQ(form.Buttons().size(), 3u) << "Auto and two swatches";
    EXPECT_EQ(form.Buttons()[0].Hint, "Auto");
    EXPECT_EQ(form.Buttons()[1].Hint, "Red");
    EXPECT_TRUE(form.Buttons()[2].Down) << "the current colour is shown pressed";
    // One row of swatches, one special button and the fixed 36, as in the layout test.
    EXPECT_EQ(form.Height(), 18 + 22 + 36);
    form.PickButton(1);
    EXPECT_EQ(picked, std::vector<int32_t>{0x0000FF});
    EXPECT_FALSE(ColorPaletteOpen());

    // The highlight's special button is no highlight; a rebuild follows the palette.
    Options().ColPal = {0xFF000000u};
    // Colours reach the callback as signed numbers, so the automatic colour has to be cast here
    // and in the comparison below; 0xFF000000 becomes negative.
    CommandDialogServices().OpenColorPalette(704, 0, 0, int32_t(0xFF000000u), [&](int32_t c) { picked.push_back(c); });
    // Only the automatic entry is left in the palette, so there is a special button and no swatch.
    ASSERT_EQ(form.Buttons().size(), 1u);
    EXPECT_EQ(form.Buttons()[0].Hint, "(None)");
    EXPECT_TRUE(form.Buttons()[0].Down);
    form.PickButton(0);
    EXPECT_EQ(picked.back(), int32_t(0xFF000000u));
}

TEST_F(PalettesTest, ColourBoxFaceFollowsItsColour) {
    TColorPalComboBox box(nullptr);
    box.HasSecond = true; // "(Any)", without a swatch
    platform::TImage face(120, 20, platform::TImageFormat::Argb32);
    // Counts the pixels from the given column to the right edge that are not opaque white.
    // Starting at 20 skips the left border and the place tested for a swatch.
    auto inked = [&](int fromX) {
        int ink = 0;
        for (int y = 0; y < face.Height(); ++y)
            for (int x = fromX; x < face.Width(); ++x)
                ink += face.Pixel(x, y) != 0xFFFFFFFFu;
        return ink;
    };
    struct Case { int32_t Color; bool Swatch; bool Caption; const char* Why; };
    for (const Case& c : {Case{int32_t(0x80000000u), false, false, "undefined: an empty box"},
                          Case{int32_t(kNoSwatchColor), false, true, "(Any): only the caption"},
                          Case{0x0000FF, true, false, "a colour: its swatch across the box"}}) {
        SCOPED_TRACE(c.Why);
        box.SetColor(c.Color);
        EXPECT_EQ(box.Color(), c.Color);
        // Wipes the previous case's picture. A pixel left at 0 is not opaque white and would count
        // as ink, so the empty box passes only if PaintFace covers the area itself.
        face.Fill(0);
        box.PaintFace(face);
        // The colour value has red in its low byte while the image stores alpha, red, green, blue,
        // so 0x0000FF must appear as 0xFFFF0000.
        EXPECT_EQ(face.Pixel(100, 10) == 0xFFFF0000u, c.Swatch);
        EXPECT_EQ(face.Pixel(8, 10) != 0xFFFFFFFFu, c.Swatch) << "no swatch at the left";
        // Ink is looked at only when no swatch is expected, since a swatch fills the same area and
        // would be taken for a caption.
        EXPECT_EQ(!c.Swatch && inked(20) > 0, c.Caption);
    }
    // Picking in its pop-up sets the colour and tells the owner.
    int changes = 0;
    // Attached after the SetColor calls above, so the counter sees only the pick made in the
    // pop-up.
    box.OnColorChange = [&changes](platform::TComponent*) { ++changes; };
    box.DoDropDown();
    ASSERT_NE(box.Palette(), nullptr);
    EXPECT_TRUE(ColorPaletteOpen());
    // HasSecond adds a second special button, which shifts the swatches by one: button 2 is entry
    // 1 of the user palette, because entry 0 is the automatic colour.
    EXPECT_EQ(box.Palette()->Specials.size(), 2u);
    box.Palette()->PickButton(2); // the first user colour
    EXPECT_EQ(box.Color(), int32_t(UserColorPalette()[1]));
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(ColorPaletteOpen());
}

TEST_F(PalettesTest, ToolbarSwatchHintsNameTheirHotKeys) {
    Options().ColPal = {0xFF000000u, 0x0000FF, 0x00FF00};
    // The high byte is the key and the low byte the modifiers, Ctrl 4 and Alt 2 making 6. The
    // dialog test below adds Shift as 1 and gets 7.
    constexpr uint32_t kCtrlAltF11 = 0x7A06, kCtrlAltF12 = 0x7B06;
    TVarCommand_Param red, automatic;
    red.number = 0x0000FF;
    automatic.number = int32_t(0xFF000000u);
    // The binding consists of the command and its parameter, so one command can have a different
    // key for each colour.
    HotKeyManager().AddComplexHotKey(kValueFontColor, red, kCtrlAltF11);
    HotKeyManager().AddComplexHotKey(kValueFontColor, automatic, kCtrlAltF12);
    // The key names come from the manager, so the expected hints do not depend on how it spells
    // them.
    const std::string f11 = HotKeyManager().KeyCodeToText(kCtrlAltF11), f12 = HotKeyManager().KeyCodeToText(kCtrlAltF12);
    struct Case { int32_t Command; bool ShowKeys; std::vector<std::string> Tooltips; const char* Why; };
    for (const Case& c : std::vector<Case>{
             {705, true, {f12, "Red (" + f11 + ")", "Bright Green"}, "font colour keys, the special one alone"},
             {705, false, {"Auto", "Red", "Bright Green"}, "hot keys in hints off"},
             {704, true, {"(None)", "Red", "Bright Green"}, "the keys belong to the font colour, not the highlight"}}) {
        SCOPED_TRACE(c.Why);
        ToolbarManager().Settings.ShowHotKeys = c.ShowKeys;
        // The palette is opened anew for each case, because the command decides both the caption
        // of the special button and whose hot keys are looked up.
        CommandDialogServices().OpenColorPalette(c.Command, 0, 0, 0, [](int32_t) {});
        TColorPalForm& form = *ToolbarColorPalette();
        ASSERT_EQ(form.Buttons().size(), c.Tooltips.size());
        for (size_t i = 0; i < c.Tooltips.size(); ++i)
            EXPECT_EQ(ColorPalButtonTooltip(form.Buttons()[i], i == 0), c.Tooltips[i]) << i;
        // A pick closes the pop-up, so the next case opens it from the closed state.
        form.PickButton(0);
    }
    // The fixture's own TearDown resets neither the hint setting nor the hot keys, and both are
    // shared with other tests.
    ToolbarManager().Settings.ShowHotKeys = true;
    HotKeyManager().RestoreDefaults();
}

TEST_F(PalettesTest, FontColorButtonOpensThePaletteAndTakesThePick) {
    Open(kTwoWords);
    // A fake on top gives the rows a width and no main window to sit on.
    std::function<int32_t()> savedWidth = ToolbarShellServices().ClientWidth;
    ToolbarShellServices().ClientWidth = [] { return 1200; };
    TToolbarManager& toolbars = ToolbarManager();
    // A full copy, since the visibility of each slot and the commands of the first are overwritten
    // below.
    const auto savedSlots = toolbars.Settings.Slots;
    for (int s = 0; s < kStoredToolbarSlots; ++s)
        toolbars.Settings.Slots[s].Visible = s == 0;
    // The standard toolbar is reduced to the font colour button, so the outcome does not depend on
    // the toolbar's usual contents.
    toolbars.Settings.Slots[0].Commands = {705};
    // The controls are built from the settings, so the changes to the slots take effect only with
    // this call.
    toolbars.RebuildToolbars();
    const TToolbarControl* button = toolbars.FindControl(kToolbarStandard, 705);
    ASSERT_TRUE(button && button->Button);
    Options().ColPal = {0xFF000000u, 0x0000FF, 0x00FF00};
    // The arrow opens the palette, so the colours had to be set before this click.
    button->Button->ClickArrow();
    ASSERT_NE(ToolbarColorPalette(), nullptr);
    EXPECT_TRUE(ColorPaletteOpen());
    // Button 0 is the special one, so button 2 is the last of the three palette entries, 0x00FF00.
    ToolbarColorPalette()->PickButton(2);
    EXPECT_EQ(Options().Internal.FontCol, 0x00FF00) << "the button takes the picked colour";
    EXPECT_FALSE(ColorPaletteOpen());
    // The toolbars made from the test's settings are dropped before the saved slots and width
    // function return. The button pointer is not used after this.
    toolbars.FreeToolbars();
    toolbars.Settings.Slots = savedSlots;
    ToolbarShellServices().ClientWidth = savedWidth;
}

TEST_F(PalettesTest, MoreColorsRemembersTheChoiceAndPicksIt) {
    Options().MoreCols = 0x123456;
    std::vector<int32_t> picked;
    uint32_t offered = 0;
    // The colour is passed both ways: on entry it holds the chooser's starting colour, on return
    // the chosen one.
    SetColorChooser([&](uint32_t& color, TCustomColors&) {
        offered = color;
        color = 0x654321;
        return true;
    });
    CommandDialogServices().OpenColorPalette(705, 0, 0, 0, [&](int32_t c) { picked.push_back(c); });
    ToolbarColorPalette()->MoreColorsClick();
    EXPECT_EQ(offered, 0x123456u) << "the chooser starts at the last colour chosen there";
    EXPECT_EQ(Options().MoreCols, 0x654321);
    EXPECT_EQ(picked, std::vector<int32_t>{0x654321});

    // The pop-up form can still be used after the first pick. An empty answer makes the chooser
    // return false, so the callback must not run again.
    Choose({std::nullopt});
    ToolbarColorPalette()->MoreColorsClick();
    EXPECT_EQ(picked.size(), 1u) << "a cancelled chooser picks nothing";
}

TEST_F(PalettesTest, CustomizeColorsEditsTheList) {
    Options().ColPal = {0xFF000000u, 0x0000FF, 0x00FF00, 0xFF0000};
    // The form lists only the colours after the automatic one, so four palette entries give three
    // rows and row 0 is palette entry 1.
    TEditColPalFrm form(UserColorPalette());
    EXPECT_EQ(form.ColLstBx->ItemIndex(), 0);
    EXPECT_FALSE(form.UpBtn->Enabled());
    EXPECT_TRUE(form.DownBtn->Enabled());

    // The answers serve the two New clicks in turn: 0x00FF00 is already in row 1, while 0x808080
    // is new and is added as row 3.
    Choose({0x00FF00u, 0x808080u});
    form.NewBtnClick();
    EXPECT_EQ(form.Colors().size(), 3u) << "a colour already listed is only selected";
    EXPECT_EQ(form.ColLstBx->ItemIndex(), 1);
    form.NewBtnClick();
    EXPECT_EQ(form.Colors().back(), 0x808080u);
    EXPECT_EQ(form.ColLstBx->ItemIndex(), 3);
    EXPECT_EQ(form.ColLstBx->ItemText(3), u"Gray 50%");
    EXPECT_FALSE(form.DownBtn->Enabled());

    // The selected row moves up one place and the selection goes with it, from row 3 to row 2.
    form.MoveBtnClick(-1);
    EXPECT_EQ(form.Colors(), (std::vector<uint32_t>{0x0000FF, 0x00FF00, 0x808080, 0xFF0000}));
    EXPECT_EQ(form.ColLstBx->ItemIndex(), 2);

    // Replaces the chooser together with its used-up list of answers.
    Choose({0x000000u});
    form.ChangeBtnClick();
    EXPECT_EQ(form.Colors()[2], 0x000000u) << "changed in place";

    // Row 3 is the last of four, so no row takes its place when it goes.
    form.ColLstBx->SetItemIndex(3);
    form.DeleteBtnClick();
    EXPECT_EQ(form.ColLstBx->ItemIndex(), 2) << "deleting the last row selects the row above";
    // Each pass has to remove a row, so the loop relies on a row staying selected for as long as
    // the list has one.
    while (!form.Colors().empty())
        form.DeleteBtnClick();
    EXPECT_EQ(form.ColLstBx->ItemIndex(), -1);
    EXPECT_FALSE(form.ChangeBtn->Enabled());
    EXPECT_FALSE(form.DeleteBtn->Enabled());

    // Restore works from an empty list too: it fills in the forty standard colours and selects the
    // first.
    form.RestoreBtnClick();
    EXPECT_EQ(form.Colors().size(), 40u);
    EXPECT_EQ(form.ColLstBx->ItemIndex(), 0);
}

TEST_F(PalettesTest, CustomizeColorPaletteStoresOnlyOnOK) {
    Options().ColPal = {0xFF000000u, 0x0000FF};
    // The script runs in place of the modal loop and its return value is the dialog's result, 2
    // for Cancel and 1 for OK. Both scripts delete the same row, so only the result can make the
    // difference. The cast to a reference throws if another form is shown.
    SetDialogFormScript([](TForm& form) {
        dynamic_cast<TEditColPalFrm&>(form).DeleteBtnClick();
        return uint16_t(2);
    });
    EXPECT_FALSE(CustomizeColorPalette());
    EXPECT_EQ(Options().ColPal, (std::vector<uint32_t>{0xFF000000u, 0x0000FF}));
    SetDialogFormScript([](TForm& form) {
        dynamic_cast<TEditColPalFrm&>(form).DeleteBtnClick();
        return uint16_t(1);
    });
    EXPECT_TRUE(CustomizeColorPalette());
    // The form never listed the automatic colour, so deleting its only row leaves that entry alone
    // in the stored palette.
    EXPECT_EQ(Options().ColPal, std::vector<uint32_t>{0xFF000000u}) << "the automatic colour stays first";
}

// --- Format palette ---

TEST_F(PalettesTest, BuiltInPaletteHasItsItems) {
    TFormatPalette& palette = CurrentFormatPalette();
    // The count includes item 0, which is not among the names below: 21 named items are numbered 1
    // to 21.
    ASSERT_EQ(palette.Count(), 22);
    EXPECT_FALSE(palette.Customised);
    const std::vector<std::string> names = {
        "Bold", "Italic", "Bold Italic", "Bold Red", "Underline", "Strikethrough", "Arial", "Verdana",
        "Times New Roman", "Font Size 8pt", "Font Size 10pt", "Font Size 12pt", "Font Size 14pt", "Condensed",
        "Expanded", "Internet Address", "Shadow", "Outline", "Shadow+Outline", "Embossed", "Engraved"};
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(palette.Item(int32_t(i) + 1).KeyName, names[i]);
    EXPECT_EQ(palette.Item(1).CharFormat[kCharBold], 1);
    EXPECT_EQ(palette.Item(4).CharFormat[kCharColor], 0x0000FF) << "Bold Red";
    // Sizes are stored in half points, so 12 pt is 24.
    EXPECT_EQ(palette.Item(12).CharFormat[kCharSize], 24) << "the default size kept as an override";
    // A format holds the number of a font in the font manager's table, so the face name has to be
    // looked up there.
    EXPECT_EQ(FontManager().Entry(palette.Item(9).CharFormat[kCharFont]).FaceName, "Times New Roman");
    EXPECT_EQ(palette.Item(16).CharFormat[kCharUnderline], 1);
    // An undefined attribute is one the item does not set, unlike 0, which would turn bold off.
    EXPECT_EQ(palette.Item(2).CharFormat[kCharBold], kUndefinedAttr) << "Italic leaves bold as it is";
}

TEST_F(PalettesTest, PaletteGoesThroughTheSettingsOnlyWhenCustomised) {
    TSettingsStorage& store = GetSettingsStorage();
    {
        TFormatPalette palette;
        // Changing an item does not mark the palette as customised. The flag is left false here on
        // purpose, so the new name must be lost on saving.
        palette.Item(1).KeyName = "Heavy";
        palette.SaveToSettings(store);
    }
    EXPECT_EQ(TFormatPalette().Item(1).KeyName, "Bold") << "a palette not customised is written empty";
    {
        TFormatPalette palette;
        palette.Item(1).KeyName = palette.Item(1).DisplayName = "Heavy";
        // Items are styles of the palette's own document. Deleting number 2, Italic, moves the
        // later ones up, so Bold Italic becomes item 2 and the count drops from 22 to 21.
        palette.Document().Styles->Delete(2);
        palette.Customised = true;
        palette.SaveToSettings(store);
    }
    // The constructor reads the settings, so a new object shows what was really stored.
    TFormatPalette loaded;
    EXPECT_TRUE(loaded.Customised);
    EXPECT_EQ(loaded.Count(), 21);
    EXPECT_EQ(loaded.Item(1).KeyName, "Heavy");
    EXPECT_EQ(loaded.Item(1).CharFormat[kCharBold], 1);
    EXPECT_EQ(loaded.Item(2).KeyName, "Bold Italic");
    // Saving the built-in palette replaces the customised one in the shared settings, so palettes
    // created later have their 22 items again.
    loaded.LoadDefault();
    loaded.SaveToSettings(store);
    EXPECT_EQ(TFormatPalette().Count(), 22);
}

TEST_F(PalettesTest, CopiedFormatMatchesItems) {
    TFormatPalette& palette = CurrentFormatPalette();
    // Only the paragraph half is marked as copied at this point, and that is not enough for a
    // match.
    ParFormatClipboard().Full = true;
    EXPECT_FALSE(palette.ItemMatchesCopiedFormat(1)) << "no character format copied";
    EXPECT_EQ(palette.CopiedFormatItemName(), "");

    // Two items of the same formats: the first one names the copy.
    palette.Item(3).CharFormat = palette.Item(1).CharFormat;
    palette.Item(3).ParFormat = palette.Item(1).ParFormat;
    // A match needs both halves: the character format comes from the brush and the paragraph
    // format from the clipboard filled below.
    CommandManager().FormatBrush.Chars = palette.Item(1).CharFormat;
    CommandManager().CharFormatCopied = true;
    StoreParFormatClipboard(palette.Item(1).ParFormat, std::string());
    EXPECT_TRUE(palette.ItemMatchesCopiedFormat(1));
    EXPECT_TRUE(palette.ItemMatchesCopiedFormat(3));
    // Italic differs from the copied bold in its character format, so an equal paragraph format
    // does not make it match.
    EXPECT_FALSE(palette.ItemMatchesCopiedFormat(2));
    EXPECT_EQ(palette.CopiedFormatItemName(), "Bold");
}

TEST_F(PalettesTest, ItemsAreDrawnReadable) {
    TFormatPalette& palette = CurrentFormatPalette();
    // A symbol font would show the item's name as signs, so the drawn format uses Times New Roman
    // instead.
    palette.Item(1).CharFormat[kCharFont] = FontManager().SymbolEntry();
    palette.Item(2).CharFormat[kCharSize] = 144;
    // Two half points are 1 pt, which is raised to 8 half points, or 4 pt, for drawing.
    palette.Item(3).CharFormat[kCharSize] = 2;
    EXPECT_EQ(palette.DisplayFormat(1)[kCharFont], FontManager().TimesNewRomanEntry());
    EXPECT_EQ(palette.DisplayFormat(2)[kCharSize], 28) << "72 pt is drawn at 14 pt";
    EXPECT_EQ(palette.DisplayFormat(3)[kCharSize], 8);
    EXPECT_EQ(palette.DisplayFormat(4)[kCharSize], 22) << "an item without a size is drawn at 11 pt";
    EXPECT_GT(palette.DrawItem(1, nullptr, 1, false, false, false, {}), 10);
}


TEST_F(PalettesTest, ApplyingAnItemIsOneUndoStep) {
    TDoc& doc = Open(kTwoWords);
    // Selects "plain", characters 0 to 4. Character 1 checked below lies inside the selection and
    // character 7, in "words", outside it.
    doc.SetSelection(0, 0, 0, 5, 0);
    doc.UpdateSelectionFormats();
    const size_t before = UndoList(doc).size();
    CommandDialogServices().ApplyFormatPaletteItem(4); // Bold Red
    EXPECT_EQ(FormatOfChar(doc, 0, 1)[kCharBold], 1);
    EXPECT_EQ(FormatOfChar(doc, 0, 1)[kCharColor], 0x0000FF);
    EXPECT_EQ(FormatOfChar(doc, 0, 7)[kCharBold], 0);
    // Undo is run only if the item added a step; otherwise it could take back something else or
    // nothing, and the checks after it would mean little.
    ASSERT_GT(UndoList(doc).size(), before);
    CommandManager().ExecuteCommand(3840); // Undo
    EXPECT_EQ(FormatOfChar(doc, 0, 1)[kCharBold], 0) << "one Undo takes the whole item back";
    EXPECT_NE(FormatOfChar(doc, 0, 1)[kCharColor], 0x0000FF);
}

TEST_F(PalettesTest, ApplyingAnItemAtACaretLoadsTheBrush) {
    TDoc& doc = Open(kTwoWords);
    // A caret without a selection is the case in which the item is loaded into the format brush
    // instead of being applied to text.
    doc.SetCaretAt(0, 2, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
    int32_t mode = 0;
    TypingServices().MouseToolMode = [&mode] { return mode; };
    // The brush command turns the mode on, as the document window would.
    const size_t before = UndoList(doc).size();
    CommandDialogServices().ApplyFormatPaletteItem(2); // Italic
    EXPECT_EQ(UndoList(doc).size(), before) << "nothing changes yet";
    EXPECT_EQ(FormatOfChar(doc, 0, 1)[kCharItalic], 0);
    EXPECT_TRUE(CommandManager().CharFormatCopied);
    EXPECT_EQ(CommandManager().FormatBrush.Chars[kCharItalic], 1);
}

TEST_F(PalettesTest, FormatPaletteHotKeyFindsItsItem) {
    TFormatPalette& palette = CurrentFormatPalette();
    palette.Item(5).HotKey = 0x0442; // Ctrl+B as the hot-key manager codes it
    EXPECT_EQ(CommandDialogServices().FormatPaletteItemOfKey(0x0442), 5);
    // A key that belongs to no item gives -1; 0 would be a valid item number.
    EXPECT_EQ(CommandDialogServices().FormatPaletteItemOfKey(0x0443), -1);
    EXPECT_EQ(CommandDialogServices().FormatPaletteItemName(5), "Underline");
    EXPECT_EQ(CommandDialogServices().FormatPaletteCount(), 22);
}

TEST_F(PalettesTest, FormatBrushMenuOffersThePalette) {
    Open(kTwoWords);
    TToolbarManager& toolbars = ToolbarManager();
    // The menu is filled when it pops up, so its entries are read only after this call.
    toolbars.DropDownMenuPopup(TDropDownMenu::FormatPalette, 702);
    TMenuItem& items = toolbars.Menu(TDropDownMenu::FormatPalette).Items();
    // Item 0 of the palette is not offered, so menu entry n stands for palette item n + 1 and 22
    // items give 21 entries.
    ASSERT_EQ(items.Count(), 21);
    EXPECT_EQ(items.Item(0).Caption, "Bold");
    EXPECT_EQ(items.Item(20).Caption, "Engraved");
    EXPECT_TRUE(items.Item(0).Enabled);
}

// --- Character map ---

// A window that only records what the map tells it.
class RecordingOwner : public TCharMapOwner {
public:
    bool HexCodes() const override { return false; }
    int32_t TypedCode() const override { return 0; }
    // Makes the map under test the current one at all times, since there is no second map to
    // compete with it.
    bool IsCurrentMap(const TCharMap&) const override { return true; }
    // Adds 1 when the code changed and 0 otherwise, so selection calls that keep the same code are
    // not counted.
    void SelectionChanged(TCharMap&, bool codeChanged) override { Changes += codeChanged; }
    void SubsetsChanged(TCharMap&) override {}
    void MapActivated(TCharMap&) override {}
    void MapDoubleClicked(TCharMap&) override { ++DoubleClicks; }
    int Changes = 0;
    int DoubleClicks = 0;
};

// Gives consecutive codes, so in the map tests the cell at index i shows code 32 + i.
std::vector<uint16_t> Codes(uint16_t first, int count) {
    std::vector<uint16_t> codes;
    for (int i = 0; i < count; ++i)
        codes.push_back(uint16_t(first + i));
    return codes;
}

TEST_F(PalettesTest, CharMapRowsAndScrollBar) {
    TForm form(nullptr);
    RecordingOwner owner;
    TCharMap map(&form, &form, &owner, 5, false);
    map.SetCodes(Codes(32, 100));
    // Rows hold 16 cells, so 100 codes need seven. The bar runs to 6 with a page of 5, which
    // leaves positions 0 to 2 for the first row.
    EXPECT_EQ(map.TotalRows(), 7);
    EXPECT_EQ(map.ScrollBar->Max(), 6);
    EXPECT_EQ(map.ScrollBar->ControlPageSize(), 5);
    EXPECT_TRUE(map.ScrollBar->Enabled());
    map.SetCodes(Codes(32, 40));
    // Forty codes fill only three rows, but the count never falls below the five visible ones.
    // Nothing can be scrolled then, so the bar is disabled.
    EXPECT_EQ(map.TotalRows(), 5);
    EXPECT_FALSE(map.ScrollBar->Enabled());
}

TEST_F(PalettesTest, CharMapMouseAndKeys) {
    TForm form(nullptr);
    RecordingOwner owner;
    TCharMap map(&form, &form, &owner, 5, false);
    map.SetCodes(Codes(32, 40)); // rows of 16, 16 and 8
    // Below or beside the short last row the nearest existing cell is taken.
    EXPECT_EQ(map.CellAt(7 * 30 + 5, 3 * 32 + 5, true), 39);
    // Cells are 30 wide and 32 high, so this is column 14 of row 3. The last row ends at column 7,
    // so the nearest cell in that column is in row 1: 16 + 14 = 30.
    EXPECT_EQ(map.CellAt(14 * 30 + 5, 3 * 32 + 5, true), 30);
    // Without the nearest-cell option a point that hits no cell gives -1.
    EXPECT_EQ(map.CellAt(14 * 30 + 5, 3 * 32 + 5, false), -1);
    // A click uses the nearest cell as well, so it selects index 39, code 71. The large preview
    // shown with it must be gone after a key press.
    map.MouseDown(7 * 30 + 5, 3 * 32 + 5);
    EXPECT_EQ(map.SelectedCode(), 32 + 39);
    EXPECT_TRUE(map.LargePreviewShowing());
    map.MouseUp();

    struct Case {
        int32_t From;
        uint16_t Key;
        int32_t To;
    };
    // Up and Down move by 16 and stay put when there is no row to go to. From 30, Down would reach
    // 46, past the end, so the last cell is taken. Page Down does nothing while all rows fit in
    // the window.
    for (const Case& c : {Case{39, kVkDown, 39}, Case{3, kVkUp, 3}, Case{39, kVkRight, 39}, Case{20, kVkUp, 4},
                          Case{20, kVkDown, 36}, Case{30, kVkDown, 39}, Case{5, kVkHome, 0}, Case{5, kVkEnd, 39},
                          Case{5, kVkNext, 5}, Case{0, kVkLeft, 0}}) {
        map.SelectChar(32 + c.From, "", -1, false);
        map.HandleKey(c.Key);
        EXPECT_EQ(map.SelectedIndex(), c.To) << "key " << c.Key << " from " << c.From;
        EXPECT_FALSE(map.LargePreviewShowing());
    }

    // Two hundred codes make 13 rows, of which five are visible, so the first row can be at most
    // 8.
    map.SetCodes(Codes(32, 200));
    map.SelectChar(32, "", -1, false);
    // A page is four rows, one fewer than are visible, so one row of the old page stays in sight.
    map.HandleKey(kVkNext);
    EXPECT_EQ(map.FirstRow(), 4);
    EXPECT_EQ(map.SelectedIndex(), 4 * 16) << "Page Down selects the first cell of the new row";
    map.HandleKey(kVkNext);
    map.HandleKey(kVkNext);
    EXPECT_EQ(map.FirstRow(), 8) << "paging goes on to the last page";
    map.HandleKey(kVkPrior);
    EXPECT_EQ(map.FirstRow(), 4);
    // Index 199 is in row 12, which becomes the bottom row when the first row is 8.
    map.SelectChar(32 + 199, "", -1, false);
    EXPECT_EQ(map.FirstRow(), 13 - 5) << "the selection is scrolled into view";
    map.MouseWheel(-120, true);
    EXPECT_EQ(map.FirstRow(), 8) << "a page down the wheel, held at the last page";
    // Each 120 of wheel movement is one page of four rows here, so 240 goes from row 8 back to row
    // 0.
    map.MouseWheel(240, true);
    EXPECT_EQ(map.FirstRow(), 0) << "two pages up";
    map.SelectChar(5, "", -1, false);
    EXPECT_EQ(map.SelectedIndex(), 0) << "a code not in the list selects the first";
}

TEST_F(PalettesTest, SubsetsFollowTheBlocksOfTheCodes) {
    // Codes of one block share a subset even when they are not adjacent: 0x3B1 and 0x3B2 are
    // parted by 0xFFFF. That code has no block in the table and is listed last as Specials,
    // although it comes before 0x3B2.
    const std::vector<TCharSubset> subsets = CharSubsets({0x41, 0x42, 0x3B1, 0xFFFF, 0x3B2});
    ASSERT_EQ(subsets.size(), 3u);
    EXPECT_EQ(subsets[0].Name, kUnicodeRanges[size_t(UnicodeRangeIndex(0x41))].Name);
    EXPECT_EQ(subsets[1].Block, UnicodeRangeIndex(0x3B1));
    EXPECT_EQ(subsets[2].Name, "Specials");
    EXPECT_EQ(subsets[2].Block, kNoUnicodeRange);
}

// --- Symbols & Characters ---

TEST_F(PalettesTest, CodeBoxSelectsAndSwitchesBase) {
    Open(kTwoWords);
    CommandManager().ExecuteCommand(3580);
    TInsertSymbolForm* form = InsertSymbolForm();
    ASSERT_NE(form, nullptr) << "command 3580 opens the window";
    EXPECT_TRUE(form->Showing()) << "regression: the new window was brought to the front, never shown";
    EXPECT_TRUE(form->Visible());
    form->SelectSymbol("Liberation Sans", 32);
    // Stops the test here when the font gives no characters, since the checks that follow need a
    // filled map.
    ASSERT_FALSE(form->CharMap->Empty()) << "the font's characters come from its own table";
    EXPECT_TRUE(form->CharMap->FromCmap());
    // The base has to be set before the text: read as hexadecimal, 41 is code 65, while in decimal
    // it would be another character.
    form->HexRadBtn->SetChecked(true);
    form->CodeEdt->SetWideText(u"41");
    EXPECT_EQ(form->CharMap->SelectedCode(), 0x41);
    // Switching the base rewrites the box for the same character, so 41 becomes 65 and the
    // selection does not move.
    form->DecRadBtn->SetChecked(true);
    EXPECT_EQ(form->CodeEdt->WideText(), u"65");
    form->CodeEdt->SetWideText(u"x");
    EXPECT_EQ(form->ParseCode(), kInvalidCode);
    EXPECT_EQ(form->CharMap->SelectedCode(), 0x41) << "an invalid code keeps the selection";
}

TEST_F(PalettesTest, HotKeyBoxShowsTheSymbolsKey) {
    // A line holds the face, the character code and the key code, separated by tabs, with both
    // numbers in decimal. 0x4104 is the key A with Ctrl.
    HotKeyManager().SymbolHotKeys = {"Liberation Sans\t169\t" + std::to_string(0x4104)};
    ShowInsertSymbolForm();
    TInsertSymbolForm& form = *InsertSymbolForm();
    form.SelectSymbol("Liberation Sans", 169);
    EXPECT_EQ(form.HotKeyEdt->WideText(), u"Ctrl+A");
    // The font has character 65 but no line names it, which shows as (None). A code without a
    // character leaves the box empty instead.
    form.CodeEdt->SetWideText(u"65");
    EXPECT_EQ(form.HotKeyEdt->WideText(), u"(None)");
    form.CodeEdt->SetWideText(u"1");
    EXPECT_EQ(form.HotKeyEdt->WideText(), u"") << "no such character";
    // The list belongs to the shared manager and would carry this key into later tests.
    HotKeyManager().SymbolHotKeys.clear();
}

TEST_F(PalettesTest, ChangeGivesTheSymbolTheKeyOfTheHotKeyDialog) {
    constexpr uint32_t kCtrlShiftAltF9 = 0x7807;
    ShowInsertSymbolForm();
    TInsertSymbolForm& form = *InsertSymbolForm();
    form.SelectSymbol("Liberation Sans", 169);
    EXPECT_TRUE(form.HotKeyBtn->Enabled());
    std::string title;
    // The script captures this by reference, so setting it to 0 further down makes the same script
    // return an empty key.
    uint32_t answer = kCtrlShiftAltF9;
    SetDialogFormScript([&](TForm& f) -> uint16_t {
        auto& dialog = dynamic_cast<THotKeyForm&>(f);
        title = dialog.ItemName;
        EXPECT_TRUE(dialog.HotKey->SupportsComplexHotKeys());
        dialog.HotKey->SetHotKey(answer);
        return kResultOK;
    });
    form.HotKeyBtn->OnClick(form.HotKeyBtn);
    EXPECT_EQ(title, "'Liberation Sans' symbol #169");
    // The whole list is compared, so a second line for the same symbol would fail the test.
    EXPECT_EQ(HotKeyManager().SymbolHotKeys,
              std::vector<std::string>{"Liberation Sans\t169\t" + std::to_string(kCtrlShiftAltF9)});
    EXPECT_EQ(form.HotKeyEdt->WideText(), u"Ctrl+Shift+Alt+F9");

    answer = 0;
    form.HotKeyBtn->OnClick(form.HotKeyBtn);
    EXPECT_TRUE(HotKeyManager().SymbolHotKeys.empty()) << "no key deletes the symbol's line";
    EXPECT_EQ(form.HotKeyEdt->WideText(), u"(None)");
    form.CodeEdt->SetWideText(u"1");
    EXPECT_FALSE(form.HotKeyBtn->Enabled()) << "no such character";
}

TEST_F(PalettesTest, FavouritesKeepEachPairOnce) {
    // Only the first line is taken. The second has no face, the third has no number for its code,
    // and Symbol with code 10 is left out as well.
    HotKeyManager().FavSymbols = {"Liberation Sans\t66", "\t67", "Symbol\tx", "Symbol\t10"};
    ShowInsertSymbolForm();
    TInsertSymbolForm& form = *InsertSymbolForm();
    EXPECT_EQ(form.FavCharMap->Codes(), std::vector<uint16_t>{66}) << "lines without a face or a code are skipped";
    form.SelectSymbol("Liberation Sans", 65);
    form.AddToFavBtnClick();
    form.AddToFavBtnClick();
    // A favourite is a pair of face and code, so 65 in another face is a new entry, while the
    // repeated click above added nothing.
    form.SelectSymbol("Liberation Serif", 65);
    form.AddToFavBtnClick();
    EXPECT_EQ(form.FavCharMap->Codes(), (std::vector<uint16_t>{66, 65, 65}));
    EXPECT_EQ(form.FavouritesText(), "Liberation Sans\t66\r\nLiberation Sans\t65\r\nLiberation Serif\t65");
    // The options keep the same list joined by two bars, where the window's text uses line breaks.
    // The skipped lines are no longer in either.
    EXPECT_EQ(Options().Loose.FavSymbols, "Liberation Sans\t66||Liberation Sans\t65||Liberation Serif\t65");

    // The favourite added last is selected, so the three deletes remove index 2, then 1, then 0.
    form.DelFavBtnClick();
    EXPECT_EQ(form.FavCharMap->SelectedIndex(), 1) << "deleting the last favourite selects the one before";
    form.DelFavBtnClick();
    form.DelFavBtnClick();
    EXPECT_TRUE(form.FavCharMap->Empty());
    EXPECT_FALSE(form.DelFavBtn->Enabled());
    // With no favourites left, the main map becomes the current one again.
    EXPECT_EQ(form.CurrentMap(), form.CharMap.get());
    HotKeyManager().FavSymbols.clear();
    Options().Loose.FavSymbols.clear();
}

TEST_F(PalettesTest, InsertPutsTheSymbolInTheDocumentAsOneStep) {
    TDoc& doc = Open(kTwoWords);
    // The symbol goes in at the caret, and First reads character 0, so the caret must be at the
    // very start.
    doc.SetCaretAt(0, 0, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
    ShowInsertSymbolForm();
    TInsertSymbolForm& form = *InsertSymbolForm();
    form.SelectSymbol("Liberation Sans", 0xA9);
    form.InsertBtnClick();
    EXPECT_EQ(First(doc), u'\u00A9');
    CommandManager().ExecuteCommand(3840);
    EXPECT_EQ(First(doc), u'p');

    // A code the font lacks, answered No, changes nothing.
    form.CodeEdt->SetWideText(u"1");
    // Set before the click, because the question is asked and answered inside InsertBtnClick.
    Answer = kResultNo;
    form.InsertBtnClick();
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_NE(Messages[0].find("has no character with code 1."), std::string::npos);
    EXPECT_EQ(First(doc), u'p');
    // Text that is not a number is reported with another message than a number the font has no
    // character for.
    form.CodeEdt->SetWideText(u"zz");
    form.InsertBtnClick();
    EXPECT_EQ(Messages.back(), "The specified number is invalid.");
}

TEST_F(PalettesTest, ExportedClipsAreNamedAfterTheirCharacter) {
    // mkdtemp writes the generated name into this buffer, so it has to be a writable array and not
    // a pointer to a literal.
    char pattern[] = "/tmp/qul-clips-XXXXXX";
    // The closing slash is needed because the expected paths below are made by plain joining.
    const std::string folder = std::string(::mkdtemp(pattern)) + "/";
    const std::string saved = Options().ClipLib.ClipLibraryFolder;
    Options().ClipLib.ClipLibraryFolder = folder;
    Open(kTwoWords);
    ShowInsertSymbolForm();
    TInsertSymbolForm& form = *InsertSymbolForm();
    form.PageControl->SetActivePageIndex(1);
    // The entry's name contains a slash, which would be read as a folder, so the file name has an
    // underscore in its place: 1_4.
    form.SpecSymbLstBx->SetItemIndex(7);
    EXPECT_EQ(form.ExportBtnClick(true), folder + "Symbols/1_4 Em Space.rtf");
    form.PageControl->SetActivePageIndex(0);
    // The main page is made active first, because the export takes its character from the page
    // that is showing.
    form.SelectSymbol("Symbol", 169);
    ASSERT_EQ(form.CharMap->SelectedCode(), 169);
    const std::string clip = form.ExportBtnClick(true);
    // The code is padded to five digits, so 169 becomes 00169.
    EXPECT_EQ(clip, folder + "Symbols/Symbol (#00169).rtf");
    std::ifstream in(clip, std::ios::binary);
    const std::string rtf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(rtf.find("Symbol"), std::string::npos) << "the clip keeps the character's font";
    EXPECT_EQ(First(*Doc), u'p') << "the active document is left alone";
    Options().ClipLib.ClipLibraryFolder = saved;
    std::filesystem::remove_all(folder);
}

TEST_F(PalettesTest, SymbolFieldOpensTheWindowOnItsCharacter) {
    struct Case {
        const char* Font;
        int32_t Code;
        const char* Face;
        int32_t Selected;
    };
    // The second case names a font that does not exist: the window falls back to Symbol and keeps
    // the code.
    for (const Case& c : {Case{"Liberation Serif", 0x42, "Liberation Serif", 0x42},
                          Case{"No Such Face At All", 0x61, "Symbol", 0x61}}) {
        ShowSymbolInInsertSymbolForm(c.Font, c.Code);
        TInsertSymbolForm& form = *InsertSymbolForm();
        EXPECT_EQ(form.CharMap->FaceName, c.Face);
        EXPECT_EQ(form.CharMap->SelectedCode(), c.Selected) << c.Font;
        EXPECT_TRUE(form.CharMap->LargePreviewShowing());
        EXPECT_EQ(form.CurrentMap(), form.CharMap.get());
    }
}

TEST_F(PalettesTest, ChooseSymbolPicksAndLeavesTheWindowAsItWas) {
    ShowInsertSymbolForm();
    TInsertSymbolForm& form = *InsertSymbolForm();
    form.SelectSymbol("Liberation Serif", 0x3A9);
    // The code and the scroll position are kept for comparison after the picker. The first row
    // must not be 0, or a picker that fails to restore the position would go unnoticed.
    const int32_t code = form.CharMap->SelectedCode(), first = form.CharMap->FirstRow();
    ASSERT_GT(first, 0);

    // The picker reuses the one symbols window in a changed form, so the script checks and drives
    // the same object that form refers to.
    SetDialogFormScript([](TForm& f) {
        auto& w = dynamic_cast<TInsertSymbolForm&>(f);
        EXPECT_FALSE(w.FavCharMap->Box->Visible());
        EXPECT_FALSE(w.ClipLibBtn->Visible());
        EXPECT_TRUE(w.FontCmbBx->Visible());
        EXPECT_EQ(w.InsertBtn->Caption(), "OK");
        EXPECT_EQ(w.CharMap->SelectedCode(), 0x41) << "the initial code";
        // Changes the initial 0x41 to 66, so the returned code proves that the choice was used and
        // not the starting value.
        w.CodeEdt->SetWideText(u"66");
        w.InsertBtnClick();
        return w.ModalResult();
    });
    std::string font = "Liberation Sans";
    // The font goes in as the starting face and comes back as the chosen one, while the code is
    // the return value. The last argument sets the mode: 1 shows the font box and 2 hides it.
    EXPECT_EQ(ChooseSymbol(font, 0x41, nullptr, 1), 66);
    EXPECT_EQ(font, "Liberation Sans");
    EXPECT_EQ(form.CharMap->FaceName, "Liberation Serif");
    EXPECT_EQ(form.CharMap->SelectedCode(), code);
    EXPECT_EQ(form.CharMap->FirstRow(), first);
    EXPECT_EQ(form.InsertBtn->Caption(), "&Insert");
    EXPECT_TRUE(form.FavCharMap->Box->Visible());
    EXPECT_EQ(form.PickerMode(), 0);

    // With allowed codes and no font box; a code outside them is refused.
    const std::vector<uint16_t> allowed = {65, 66, 67};
    SetDialogFormScript([&allowed](TForm& f) {
        auto& w = dynamic_cast<TInsertSymbolForm&>(f);
        EXPECT_EQ(w.CharMap->Codes(), allowed);
        EXPECT_FALSE(w.FontCmbBx->Visible());
        // The font does have character 68, but it is not among the allowed codes, so it is refused
        // with the same message as a missing one.
        w.CodeEdt->SetWideText(u"68");
        w.InsertBtnClick();
        EXPECT_EQ(w.ModalResult(), 0) << "the picker stays open";
        w.CloseBtnClick();
        return w.ModalResult();
    });
    font = "Liberation Sans";
    // Closing the picker without a choice returns 0.
    EXPECT_EQ(ChooseSymbol(font, 0, &allowed, 2), 0);
    EXPECT_EQ(Messages, std::vector<std::string>{"Sorry but the selected font has no character with code 68."});
    // A restriction left in place would limit the ordinary Insert window to the three codes of
    // this picker.
    EXPECT_FALSE(form.CharMap->AllowedCodes.has_value());
    EXPECT_TRUE(form.FontCmbBx->Visible());
}

TEST_F(PalettesTest, SpecialCharactersRunTheirCommands) {
    TDoc& doc = Open(kTwoWords);
    doc.SetCaretAt(0, 0, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
    ShowInsertSymbolForm();
    TInsertSymbolForm& form = *InsertSymbolForm();
    EXPECT_EQ(form.SpecSymbLstBx->ItemCount(), 22);
    // Insert acts on the page that is showing, so the list of special characters has to be active
    // before the click.
    form.PageControl->SetActivePageIndex(1);
    form.SpecSymbLstBx->SetItemIndex(8); // Copyright
    form.InsertBtnClick();
    // The character arrives through the entry's command and not through the map, yet it lands at
    // the caret just as an inserted symbol does.
    EXPECT_EQ(First(doc), u'\u00A9');
}

} // namespace
