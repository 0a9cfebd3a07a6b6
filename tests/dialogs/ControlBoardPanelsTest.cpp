// The control board's format palette and list pages as the program installs
// them; messages and small dialogs are answered by scripts in the user's place.
#include "commands/CommandDialogServices.h"
#include "commands/CommandManager.h"
#include "dialogs/formatting/FontFormatForm.h"
#include "dialogs/formatting/FormatPalette.h"
#include "dialogs/misc/NoteForms.h"
#include "dialogs/panels/FormatPalPanel.h"
#include "dialogs/panels/ListPanel.h"
#include "dialogs/panels/PanelList.h"
#include "dialogs/panels/SectionDescription.h"
#include "dialogs/panels/SectionPanel.h"
#include "dialogs/panels/StylePanel.h"
#include "document/CharFormats.h"
#include "document/DocWindowServices.h"
#include "document/Document.h"
#include "document/Styles.h"
#include "editing/Marks.h"
#include "editing/Operations.h"
#include "files/FormatCodes.h"
#include "files/OpenDriver.h"
#include "foundation/dialogs/StrEdit.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/ui/MessageBoxes.h"
#include "platform/Toolbar.h"
#include "support/SharedServicesFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace platform;

// One section with one paragraph on a single page, which the header tests below rely on as much as
// the palette tests do.
constexpr const char* kTwoWords = "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}\\f0 plain words\\par}";
// Paragraphs 0 and 2 in a bulleted list, 1 plain; a style that uses a
// numbered list no paragraph has.
constexpr const char* kListed =
    "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}"
    "{\\*\\listtable{\\list\\listsimple1{\\listlevel\\levelnfc23{\\leveltext\\'01\\'b7;}{\\levelnumbers;}}\\listid5}"
    "{\\list\\listsimple1{\\listlevel\\levelnfc0{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}}\\listid6}}"
    "{\\*\\listoverridetable{\\listoverride\\listid5\\listoverridecount0\\ls1}"
    "{\\listoverride\\listid6\\listoverridecount0\\ls2}}"
    "{\\stylesheet{\\s0 Normal;}{\\s1\\ls2 Numbered;}}"
    "\\pard\\ls1 one\\par\\pard plain\\par\\pard\\ls1 two\\par}";

// Beta is based on Alpha, Alpha on Normal; only Alpha formats a paragraph.
constexpr const char* kStyled =
    "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}"
    "{\\stylesheet{\\s0 Normal;}{\\s1\\sbasedon0\\b Alpha;}{\\s2\\sbasedon1\\i Beta;}{\\s3\\sbasedon0 Gamma;}}"
    "\\pard\\s1 one\\par\\pard\\s0 two\\par}";

// `\sbknone` makes the second section start without a page break, so the two sections are joined
// by a continuous break.
constexpr const char* kTwoSections =
    "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard one\\par\\sect\\sectd\\sbknone two\\par}";

// The fixture owns one document and up to four panels. A helper below builds each panel, gives it
// a size, fills it and registers it as the program's current one, so that command ids and link
// codes reach it as they would from the menus. Questions are answered with `Answer`, and the texts
// shown are collected in `Messages`.
class ControlBoardPanelsTest : public SharedServicesTest {
protected:
    void SetUp() override {
        SharedServicesTest::SetUp();
        // `Answer` is read at the moment a message appears, so a test can say No to one question
        // and Yes to the next without installing another script.
        SetMessageDialog([this](const TShownMessage& m) {
            Messages.push_back(m.Text);
            return TMessageAnswer(Answer);
        });
    }
    // The registrations are raw pointers, so they are cleared before the panels they point to are
    // destroyed. The rest puts back program-wide state that tests change: options, the palette,
    // the copied-format flags, the mouse tool and the active document.
    void TearDown() override {
        SetFormatPalManager(nullptr);
        SetListManager(nullptr);
        SetStylePanel(nullptr);
        SetSectionPanel(nullptr);
        Sections.reset();
        Styles.reset();
        // Each bit keeps one group of the section description open; 255 opens them all, which is
        // the state the section tests start from.
        Options().Internal.SectMan_PropCategories = 255;
        Palette.reset();
        Lists.reset();
        // The palette is shared by the whole program. Dropping it keeps the renames, moves and
        // deletions of one test out of the next.
        FreeFormatPalette();
        SetDialogFormScript(nullptr);
        SetMessageDialog(nullptr);
        CommandManager().CharFormatCopied = CommandManager().ParFormatCopied = false;
        ParFormatClipboard().Full = false;
        TypingServices().MouseToolMode = SavedMode;
        DocShellServices().ActiveDocument = nullptr;
        Options().LstMan_ShowLists = 3;
        SharedServicesTest::TearDown();
    }

    // A document with a window, as the registry opens one: only such a
    // document keeps undo steps.
    TDoc& Open(const std::string& rtf) {
        Doc = std::make_unique<TDoc>();
        TDocOpeningOptions o;
        o.Source = kSourceMemory;
        o.Format = kFormatRtf;
        // The options borrow the caller's characters. A string literal passed in becomes a
        // temporary that lives until the call to Open ends, so the document has to be loaded by
        // then.
        o.Buffer = reinterpret_cast<const uint8_t*>(rtf.data());
        o.Length = static_cast<int32_t>(rtf.size());
        EXPECT_TRUE(OpenDocument(*Doc, o));
        TDoc* doc = Doc.get();
        // The hook holds the bare pointer, so it is good as long as `Doc` keeps this document; a
        // second call to Open replaces both together.
        DocShellServices().ActiveDocument = [doc] { return doc; };
        return *Doc;
    }
    TFormatPalManager& PalettePanel() {
        Palette = std::make_unique<TFormatPalManager>(nullptr);
        Palette->SetBounds(0, 0, 200, 400);
        // No window lays the panel out here, so it gets its size and arrangement by hand. The row
        // rectangles that the click and drawing tests use depend on it.
        Palette->Arrange(200, 400);
        SetFormatPalManager(Palette.get());
        return *Palette;
    }
    TListManager& ListPanel(TDoc& doc) {
        Lists = std::make_unique<TListManager>(nullptr);
        Lists->SetBounds(0, 0, 200, 400);
        Lists->Arrange(200, 400);
        // The lists are collected once, at this moment. A test that changes an option or the
        // document's lists has to refresh the panel again before it looks at the rows.
        Lists->RefreshLists(&doc);
        SetListManager(Lists.get());
        return *Lists;
    }
    TStylePanel& StylesOf(TDoc& doc) {
        Styles = std::make_unique<TStylePanel>(nullptr);
        Styles->SetBounds(0, 0, 200, 400);
        Styles->Arrange(200, 400);
        // Filling the panel also highlights the style of the caret's paragraph, which the first
        // styles test checks.
        Styles->RefreshStyles(&doc);
        SetStylePanel(Styles.get());
        return *Styles;
    }
    // The section list is filled by hand here, one row for each section, and `highlighted` counts
    // from 0. The ranges are rebuilt before the sections are counted, and the row is highlighted
    // before the description is refreshed, as the text describes the highlighted section.
    TSectionPanel& SectionsOf(TDoc& doc, int32_t highlighted) {
        Sections = std::make_unique<TSectionPanel>(nullptr);
        Sections->SetBounds(0, 0, 200, 400);
        Sections->ArrangeControls(200, 400);
        doc.RebuildSectionRanges();
        for (int32_t i = 0; i < doc.SectionCount(); ++i)
            Sections->SectionList->AddItem(u"Section " + std::u16string(1, char16_t(u'1' + i)));
        Sections->SectionList->SetItemIndex(highlighted);
        Sections->RefreshDescription(&doc);
        SetSectionPanel(Sections.get());
        return *Sections;
    }
    // Reduces a description to the codes of its links, so a test can ask which actions are on
    // offer without comparing the whole text.
    static std::vector<int32_t> Codes(const std::string& text) {
        std::vector<int32_t> codes;
        for (const TSectPropHLink& l : ScanSectPropLinks(text))
            codes.push_back(l.Code);
        return codes;
    }
    static bool Has(const std::vector<int32_t>& codes, int32_t code) {
        return std::find(codes.begin(), codes.end(), code) != codes.end();
    }
    // Gives a negative number when no style has the name; the undo test for new styles counts on
    // that.
    static int32_t StyleIndex(TDoc& doc, const std::string& name) { return doc.Styles->IndexOfName(name); }
    // Takes an item number, not a row. Item 0 of the palette has no row in the panel, so row r
    // shows item r + 1: row 0 is Bold, which is item 1.
    static std::string Name(int32_t item) { return CurrentFormatPalette().Item(item).KeyName; }

    // Taken while the fixture is being constructed, before SetUp or a test can replace the hook,
    // so TearDown can put the real one back.
    std::function<int32_t()> SavedMode = TypingServices().MouseToolMode;
    std::vector<std::string> Messages;
    uint16_t Answer = kResultYes;
    std::unique_ptr<TDoc> Doc;
    std::unique_ptr<TFormatPalManager> Palette;
    std::unique_ptr<TListManager> Lists;
    std::unique_ptr<TStylePanel> Styles;
    std::unique_ptr<TSectionPanel> Sections;
};

// --- Format palette page ---

TEST_F(ControlBoardPanelsTest, AddedFormatsTakeTheLowestFreeNumber) {
    TFormatPalManager& panel = PalettePanel();
    TFormatPalette& palette = CurrentFormatPalette();
    const int32_t builtIn = palette.Count();
    // With "Format 2" taken, three additions have to be named 1, 3 and 4: the numbering fills gaps
    // and steps over names in use.
    palette.Item(3).KeyName = "Format 2";
    for (int i = 0; i < 3; ++i)
        panel.AddFormat(nullptr);
    EXPECT_EQ(Name(builtIn), "Format 1");
    EXPECT_EQ(Name(builtIn + 1), "Format 3");
    EXPECT_EQ(Name(builtIn + 2), "Format 4");
    // Three items were added after `builtIn` items, so the last is item builtIn + 2. Item 0 has no
    // row, which makes it row builtIn + 1 and the number of rows builtIn + 2.
    EXPECT_EQ(panel.Highlighted(), builtIn + 1) << "the new last row";
    EXPECT_EQ(panel.List->Count(), builtIn + 2);
    EXPECT_TRUE(palette.Customised);

    TCharFormat bold;
    ResetCharFormat(bold);
    bold[kCharBold] = 1;
    panel.AddFormat(&bold);
    // A format passed to AddFormat ends up in the new last item, while the null passed above adds
    // an item without one being given.
    EXPECT_EQ(palette.Item(palette.Count() - 1).CharFormat[kCharBold], 1);
}

TEST_F(ControlBoardPanelsTest, PaletteMoveButtonsHaveHints) {
    // The arrows alone do not say what they move.
    TFormatPalManager& panel = PalettePanel();
    EXPECT_EQ(ControlHint(*panel.UpButton), "Move highlighted format up");
    EXPECT_EQ(ControlHint(*panel.DownButton), "Move highlighted format down");
}

TEST_F(ControlBoardPanelsTest, AddCommandRunsThroughTheCommandManager) {
    Open(kTwoWords);
    TFormatPalManager& panel = PalettePanel();
    const int32_t before = CurrentFormatPalette().Count();
    CommandManager().ExecuteCommand(15800);
    EXPECT_EQ(CurrentFormatPalette().Count(), before + 1);
    // After the addition there are before + 1 items and `before` rows, so the new last row is
    // before - 1.
    EXPECT_EQ(panel.Highlighted(), before - 1);
}

TEST_F(ControlBoardPanelsTest, FormatNamesAreChecked) {
    TFormatPalette& palette = CurrentFormatPalette();
    // Item 1 is the format being renamed, Bold. For accepted names `Message` is just a note to the
    // reader and is not compared.
    struct Case {
        std::string Name;
        int32_t Item;
        bool Accepted;
        std::string Message;
    };
    // The cases lie on both sides of the 255-character limit. Names are compared without regard to
    // case, but an item may keep its own name, so "BOLD" passes for item 1 while "italic" collides
    // with another item. The message quotes the name as the palette stores it, "Italic".
    for (const Case& c : std::vector<Case>{
             {"", 1, false, "Format name cannot be blank."},
             {std::string(256, 'x'), 1, false, "Format name cannot be longer than 255 characters."},
             {std::string(255, 'x'), 1, true, ""},
             {"BOLD", 1, true, "its own name in other case"},
             {"italic", 1, false,
              "The Format Palette already includes a format with the \"Italic\" name.\rPlease choose another name."},
             {"Something new", 1, true, ""}}) {
        SCOPED_TRACE(c.Name.substr(0, 20));
        Messages.clear();
        EXPECT_EQ(CheckFormatName(palette, c.Name, c.Item), c.Accepted);
        if (!c.Accepted) {
            ASSERT_EQ(Messages.size(), 1u);
            EXPECT_EQ(Messages[0], c.Message);
        } else {
            EXPECT_TRUE(Messages.empty());
        }
    }
}

TEST_F(ControlBoardPanelsTest, RenameKeepsTheInputOpenUntilTheNameIsFree) {
    TFormatPalManager& panel = PalettePanel();
    panel.SetHighlighted(0); // Bold
    std::vector<std::string> typed = {"Italic", "Heavy"};
    SetDialogFormScript([&typed](TForm& form) -> uint16_t {
        auto& edit = dynamic_cast<TStrEditForm&>(form);
        // OK is pressed once for each name on the same open form. A refused name leaves the modal
        // result at something other than 1, so the loop goes on to the next; if none is accepted,
        // the script returns 2 as Cancel would.
        for (const std::string& name : typed) {
            edit.StrEdt->SetText(name);
            edit.ButtonRow->ButtonsByKind[kDlgOK]->Click();
            if (edit.ModalResult() == 1)
                return 1;
        }
        return 2;
    });
    EXPECT_TRUE(panel.EditHighlightedItem(15813));
    // The highlighted row 0 is item 1, so the new name has to appear there.
    EXPECT_EQ(Name(1), "Heavy");
    ASSERT_EQ(Messages.size(), 1u) << "the first name was refused";
}

TEST_F(ControlBoardPanelsTest, DeleteMovesTheHighlightUpFromTheLastRow) {
    TFormatPalManager& panel = PalettePanel();
    TFormatPalette& palette = CurrentFormatPalette();
    // Item 0 has no row, hence the - 1. With the built-in 22 items there are 21 rows and the last
    // one is row 20; deleting it leaves 20 rows and moves the highlight to row 19, which is rows -
    // 2.
    const int32_t rows = palette.Count() - 1;
    panel.SetHighlighted(rows - 1);
    Answer = kResultNo;
    panel.DeleteHighlightedItem();
    EXPECT_EQ(palette.Count() - 1, rows) << "No keeps the item";
    Answer = kResultYes;
    panel.DeleteHighlightedItem();
    EXPECT_EQ(palette.Count() - 1, rows - 1);
    EXPECT_EQ(panel.Highlighted(), rows - 2);
    panel.SetHighlighted(0);
    panel.DeleteHighlightedItem();
    EXPECT_EQ(panel.Highlighted(), 0) << "a row that is not the last keeps its place";
    EXPECT_EQ(Name(1), "Italic");
    // Item 0 is not offered for deletion, so the palette is down to its last row when Count
    // reaches 1. `Answer` is still Yes here, so each pass removes an item.
    while (palette.Count() > 1)
        panel.DeleteHighlightedItem();
    EXPECT_EQ(panel.Highlighted(), -1);
    EXPECT_EQ(panel.List->Count(), 0);
    EXPECT_TRUE(palette.Customised);

    panel.RestoreDefaultPalette();
    // The 22 items include item 0. Restoring also clears the Customised flag, which the deletions
    // had set.
    EXPECT_EQ(palette.Count(), 22);
    EXPECT_EQ(panel.Highlighted(), 0);
    EXPECT_FALSE(palette.Customised);
}

TEST_F(ControlBoardPanelsTest, MovingStopsAtTheEnds) {
    TFormatPalManager& panel = PalettePanel();
    TFormatPalette& palette = CurrentFormatPalette();
    panel.SetHighlighted(0);
    // Row 0 has nowhere to go up to. The call must leave the order alone and must not mark the
    // palette as customised either.
    panel.MoveHighlighted(-1);
    EXPECT_EQ(Name(1), "Bold");
    EXPECT_FALSE(palette.Customised) << "nothing moved";
    panel.MoveHighlighted(+1);
    EXPECT_EQ(Name(1), "Italic");
    EXPECT_EQ(Name(2), "Bold");
    EXPECT_EQ(palette.Item(2).CharFormat[kCharBold], 1) << "the formats move with the name";
    EXPECT_EQ(panel.Highlighted(), 1);
    EXPECT_TRUE(palette.Customised);
    // Count - 2 is the last row, since the last item is Count - 1 and rows lag one behind items.
    panel.SetHighlighted(palette.Count() - 2);
    const std::string last = Name(palette.Count() - 1);
    panel.MoveHighlighted(+1);
    EXPECT_EQ(Name(palette.Count() - 1), last);
}

TEST_F(ControlBoardPanelsTest, ClickWithTheBrushOnLoadsTheBrushOnly) {
    TDoc& doc = Open(kTwoWords);
    TFormatPalManager& panel = PalettePanel();
    int32_t mode = kMouseToolFormatBrush;
    // The hook reads the local by reference, so the assignment to `mode` further down switches the
    // brush off without a new hook.
    TypingServices().MouseToolMode = [&mode] { return mode; };
    // The undo list stands in for the document: if the click had formatted the text as well, a
    // step would have been added.
    const size_t before = UndoList(doc).size();
    const TRect row = panel.List->ItemRect(3); // Bold Red
    panel.List->ClickAt(row.Left + 5, row.Top + 5);
    EXPECT_EQ(UndoList(doc).size(), before);
    EXPECT_TRUE(CommandManager().CharFormatCopied);
    // Colours in a format keep red in the lowest byte, so 0x0000FF is red here. In rendered images
    // the same number means blue.
    EXPECT_EQ(CommandManager().FormatBrush.Chars[kCharColor], 0x0000FF);
    // Row 3 is item 4, so the match is asked for item 4.
    EXPECT_TRUE(CurrentFormatPalette().ItemMatchesCopiedFormat(4));

    mode = 0;
    CommandManager().CharFormatCopied = false;
    // One row height further down is row 4. The copied flag was cleared just before, so if it is
    // set again, this click did it.
    panel.List->ClickAt(row.Left + 5, row.Top + 5 + TFormatPalManager::kRowHeight);
    EXPECT_EQ(panel.Highlighted(), 4);
    EXPECT_FALSE(CommandManager().CharFormatCopied) << "with the brush off a click only highlights";
}

TEST_F(ControlBoardPanelsTest, HintsFollowTheSwitch) {
    TFormatPalManager& panel = PalettePanel();
    // The switch is program-wide and this fixture's TearDown does not reset it, so the test turns
    // it off again at its end.
    Options().Internal.FmtPal_ShowDesc = false;
    EXPECT_TRUE(panel.RowHint(0).empty());
    Options().Internal.FmtPal_ShowDesc = true;
    const std::u16string hint = panel.RowHint(0);
    ASSERT_FALSE(hint.empty());
    EXPECT_EQ(hint[0], u'B') << "first letter in upper case";
    Options().Internal.FmtPal_ShowDesc = false;
}

TEST_F(ControlBoardPanelsTest, RowsAreDrawnWithTheSelectionFrame) {
    TFormatPalManager& panel = PalettePanel();
    panel.SetHighlighted(0);
    const TImage image = panel.List->Render();
    const TRect row = panel.List->ItemRect(0);
    // The sample lies one pixel in from the left edge and ten pixels down, on the frame's upright
    // side and away from the corners. The mask removes the alpha byte before the colour is
    // compared.
    EXPECT_EQ(image.Pixel(row.Left + 1, row.Top + 10) & 0xFFFFFF, 0x0000FFu) << "blue frame at inset 1";
    const TRect other = panel.List->ItemRect(1);
    EXPECT_NE(image.Pixel(other.Left + 1, other.Top + 10) & 0xFFFFFF, 0x0000FFu);
}

// --- Lists page ---

TEST_F(ControlBoardPanelsTest, GridFollowsThePanelSize) {
    struct Case {
        int32_t Width, Available;
        TListPanelGrid Grid;
        const char* Why;
    };
    // A height of 300 is where a second row appears: 299 stays one row, 300 becomes two of 150. A
    // width of 279 still gives one column and 420 gives three. In the last case 17 and 2 come off
    // the height before it is halved, (300 - 17 - 2) / 2 = 140 in whole numbers.
    for (const Case& c : std::vector<Case>{{270, 299, {1, 1, 299}, "narrow: one column, one row"},
                                           {270, 300, {2, 1, 150}, "two rows of 150"},
                                           {279, 150, {1, 1, 150}, "below 280 still one column"},
                                           {420, 300, {2, 3, (300 - 17 - 2) / 2}, "three columns"}}) {
        SCOPED_TRACE(c.Why);
        const TListPanelGrid g = ListPanelGrid(c.Width, c.Available, 17);
        EXPECT_EQ(g.Rows, c.Grid.Rows);
        EXPECT_EQ(g.Columns, c.Grid.Columns);
        EXPECT_EQ(g.ItemHeight, c.Grid.ItemHeight);
    }
}

TEST_F(ControlBoardPanelsTest, ListsAreShownInParagraphOrderThenStyles) {
    TDoc& doc = Open(kListed);
    const TAutoListHandle bullets = doc.Par(0).Format[kParList];
    ASSERT_NE(bullets, kNoAutoList);
    // The second argument chooses the lists: 0 gives those used by paragraphs, 1 those used by
    // styles, and 3 both, paragraph lists first. The option LstMan_ShowLists takes the same
    // values.
    const std::vector<TAutoListHandle> all = ListsForPanel(doc, 3);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0], bullets);
    EXPECT_EQ(ListsForPanel(doc, 0), std::vector<TAutoListHandle>{bullets});
    EXPECT_EQ(ListsForPanel(doc, 1), std::vector<TAutoListHandle>{all[1]});
    EXPECT_TRUE(ListsForPanel(doc, 2).empty());

    TListManager& panel = ListPanel(doc);
    EXPECT_EQ(panel.List->Count(), 2);
    // Choice 2 matches nothing in this document. The panel then shows one placeholder row and is
    // disabled, so a row count of 1 does not mean that a list is there; HighlightedList tells the
    // two apart.
    Options().LstMan_ShowLists = 2;
    panel.RefreshLists(&doc);
    EXPECT_EQ(panel.List->Count(), 1) << "the <No list in document> row";
    EXPECT_FALSE(panel.List->Enabled());
    EXPECT_EQ(panel.HighlightedList(), kNoAutoList);
}

TEST_F(ControlBoardPanelsTest, SelectingAListsParagraphs) {
    TDoc& doc = Open(kListed);
    TListManager& panel = ListPanel(doc);
    panel.List->SetItemIndex(0);
    // The command's enabled state comes from the shell; the panel runs it.
    panel.SelectListParagraphs();
    // Paragraph 1 lies between the two list paragraphs, so a single range from the first to the
    // last would wrongly take it in.
    ASSERT_EQ(doc.Selection.Count(), 2) << "paragraphs 0 and 2, not joined over the plain one";
    EXPECT_EQ(doc.Selection.Item(0).Start.Par, 0);
    EXPECT_EQ(doc.Selection.Item(1).Start.Par, 2);
    EXPECT_EQ(doc.Caret.Par, 0);
    EXPECT_TRUE(Messages.empty());

    panel.List->SetItemIndex(1); // used only by a style
    panel.SelectListParagraphs();
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_NE(Messages[0].find("this list actually includes no paragraphs"), std::string::npos);
    // A list without paragraphs gives a message and leaves the two ranges from the previous step
    // in place.
    EXPECT_EQ(doc.Selection.Count(), 2) << "the selection stays";
}

TEST_F(ControlBoardPanelsTest, ListPageCommandsWorkOnTheHighlightedList) {
    TDoc& doc = Open(kListed);
    const TAutoListHandle bullets = doc.Par(0).Format[kParList];
    TListManager& panel = ListPanel(doc);
    TCommandDialogServices& s = CommandDialogServices();
    // The page's commands run through the shared dialog services. The service itself is tested
    // first, as calling an empty function object would throw.
    for (int32_t id : {9330, 9331, 9332, 9333, 9334, 9335})
        EXPECT_TRUE(s.HasDocumentDialog && s.HasDocumentDialog(id)) << id;
    // The caret goes into the plain paragraph, which makes paragraph 1 the one that command 9331
    // tries to add to the highlighted list.
    doc.SetCaretAt(1, 0, TDoc::kCaretClearSelection, TDoc::kNoLineHint);

    // The style's list is refused, the plain paragraph keeps no list.
    panel.List->SetItemIndex(1);
    // Row 1 is the list that belongs to a style. Paragraphs get such a list through the style, so
    // the command answers with a message and paragraph 1 stays without a list.
    s.RunDocumentDialog(9331, doc);
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0], "Sorry but you cannot include the document selection in a style-controlled list.");
    EXPECT_EQ(doc.Par(1).Format[kParList], kNoAutoList);

    // The bulleted list takes the caret's paragraph in.
    panel.List->SetItemIndex(0);
    s.RunDocumentDialog(9331, doc);
    EXPECT_EQ(doc.Par(1).Format[kParList], bullets);

    // The highlighted list removed from every paragraph.
    panel.RefreshLists(&doc);
    panel.List->SetItemIndex(0);
    ASSERT_EQ(panel.HighlightedList(), bullets);
    s.RunDocumentDialog(9335, doc);
    // By now all three paragraphs are in the bulleted list, paragraph 1 having joined it above, so
    // each of them has to lose it.
    for (int32_t p = 0; p < 3; ++p)
        EXPECT_NE(doc.Par(p).Format[kParList], bullets) << p;
}

TEST_F(ControlBoardPanelsTest, CellsAreCaptionedAndFramed) {
    TDoc& doc = Open(kListed);
    TListManager& panel = ListPanel(doc);
    panel.List->SetItemIndex(0);
    const TImage image = panel.List->Render();
    const TRect cell = panel.List->ItemRect(0);
    EXPECT_NE(image.Pixel(cell.Left + 1, cell.Top + 20) & 0xFFFFFF, 0xFFFFFFu) << "the selection frame";
    bool dark = false;
    // Which pixels the letters cover depends on the font, so any dark pixel in the caption strip
    // will do. The strip starts four pixels in, so the selection frame at the cell's edge is not
    // taken for text.
    for (int x = cell.Left + 4; x < cell.Left + 40; ++x)
        for (int y = cell.Top + 2; y < cell.Top + 14; ++y)
            dark = dark || (image.Pixel(x, y) & 0xFF) < 0x80;
    EXPECT_TRUE(dark) << "the caption is drawn";
}

// A cut-off outline list under the mouse offers its whole view; a simple
// list that fits its cell does not.
TEST_F(ControlBoardPanelsTest, ACutOffListShowsWholeUnderTheMouse) {
    // The second list is given with a template id and two defined levels, and as an outline list
    // it still counts nine. The first is a simple list with one level.
    TDoc& doc = Open("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}"
                     "{\\*\\listtable{\\list\\listsimple1{\\listlevel\\levelnfc23{\\leveltext\\'01\\'b7;}"
                     "{\\levelnumbers;}}\\listid5}{\\list\\listtemplateid1{\\listlevel\\levelnfc0"
                     "{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}}{\\listlevel\\levelnfc4"
                     "{\\leveltext\\'02\\'01.;}{\\levelnumbers\\'01;}}\\listid6}}"
                     "{\\*\\listoverridetable{\\listoverride\\listid5\\listoverridecount0\\ls1}"
                     "{\\listoverride\\listid6\\listoverridecount0\\ls2}}"
                     "\\pard\\ls1 bullet\\par\\pard\\ls2\\ilvl0 outline\\par}");
    TListManager& panel = ListPanel(doc);
    ASSERT_EQ(panel.List->Count(), 2);
    panel.List->Render();
    const TRect simple = panel.List->ItemRect(0), outline = panel.List->ItemRect(1);
    panel.HoverAt(simple.Left + 10, simple.Bottom - 10);
    // The button may not have been created yet at this point, so a missing button counts as a
    // hidden one.
    EXPECT_TRUE(!panel.FullPreviewBtn || !panel.FullPreviewBtn->Visible()) << "one level fits";

    panel.HoverAt(outline.Left + 10, outline.Bottom - 10);
    ASSERT_TRUE(panel.FullPreviewBtn && panel.FullPreviewBtn->Visible()) << "nine levels do not fit a cell";
    // ItemRect is relative to the list, so the list's own position is added to get panel
    // coordinates. The button's corner lies 30 pixels in from the right and bottom edges of the
    // cell.
    EXPECT_EQ(panel.FullPreviewBtn->Left(), panel.List->Left() + outline.Right - 30);
    EXPECT_EQ(panel.FullPreviewBtn->Top(), panel.List->Top() + outline.Bottom - 30);
    panel.FullPreviewBtn->Click();
    // The click hides the button and brings up the full view in its place. That view stays until
    // the list is clicked.
    EXPECT_FALSE(panel.FullPreviewBtn->Visible());
    const THintWindow* full = panel.FullPreview();
    ASSERT_TRUE(full && full->Visible());
    EXPECT_GT(full->Height(), outline.Height() - 20) << "as tall as all nine levels";
    EXPECT_GT(full->PaintCount(), 0);
    panel.List->ClickAt(simple.Left + 10, simple.Top + 10);
    EXPECT_FALSE(full->Visible()) << "a click puts it away";
}

// --- Styles page ---

TEST_F(ControlBoardPanelsTest, StylesAreListedByNameWithTheCaretsStyle) {
    TDoc& doc = Open(kStyled);
    TStylePanel& panel = StylesOf(doc);
    ASSERT_EQ(panel.List->Count(), doc.Styles->Count());
    EXPECT_EQ(panel.HighlightedStyle(), StyleIndex(doc, "Alpha")) << "the caret's paragraph style";
    // The rows are sorted, so Alpha comes first although Normal is style 0. Rows and style indexes
    // are therefore different numbers, and RowOfStyle converts between them.
    EXPECT_EQ(panel.RowOfStyle(StyleIndex(doc, "Alpha")), 0) << "sorted by name";
    EXPECT_EQ(panel.Tree->NodeCount(), doc.Styles->Count());

    panel.HighlightStyle(StyleIndex(doc, "Gamma"));
    // Showing an empty document in between makes the panel switch away and back. If the highlight
    // were worked out afresh on return, it would be Alpha, the style at the caret, and not Gamma.
    // The panel is back on `doc` before `other` goes out of scope.
    TDoc other;
    panel.RefreshStyles(&other);
    panel.RefreshStyles(&doc);
    EXPECT_EQ(panel.HighlightedStyle(), StyleIndex(doc, "Gamma")) << "each document keeps its highlight";
}

TEST_F(ControlBoardPanelsTest, DroppingAStyleRebasesItInOneUndoStep) {
    TDoc& doc = Open(kStyled);
    TStylePanel& panel = StylesOf(doc);
    const int32_t normal = 0, alpha = StyleIndex(doc, "Alpha"), beta = StyleIndex(doc, "Beta"),
                  gamma = StyleIndex(doc, "Gamma");
    struct Case {
        int32_t Style, Target;
        bool Accepted;
        const char* Why;
    };
    // A style cannot be dropped on itself or on the base it already has, as nothing would change.
    // It cannot go onto a style derived from it either: Alpha based on Beta while Beta is based on
    // Alpha would be a loop. CanDrop just answers, so the cases do not affect one another.
    for (const Case& c : std::vector<Case>{{beta, beta, false, "onto itself"},
                                           {beta, alpha, false, "its present base"},
                                           {alpha, beta, false, "a style derived from it"},
                                           {beta, gamma, true, "a sibling branch"},
                                           {beta, normal, true, "the root"}}) {
        SCOPED_TRACE(c.Why);
        EXPECT_EQ(panel.CanDrop(c.Style, c.Target), c.Accepted);
    }
    ASSERT_TRUE(panel.DropStyle(beta, normal));
    EXPECT_EQ((*doc.Styles)[beta].BasedOn, normal);
    EXPECT_EQ(panel.HighlightedStyle(), beta);
    CommandManager().ExecuteCommand(3840); // Undo
    EXPECT_EQ((*doc.Styles)[beta].BasedOn, alpha);
    // This refusal depends on the undo above. While Beta was based on Normal, it was no longer
    // derived from Alpha; now that its old base is back, the loop would exist again.
    EXPECT_FALSE(panel.DropStyle(alpha, beta));
}

TEST_F(ControlBoardPanelsTest, SelectingAStylesParagraphs) {
    TDoc& doc = Open(kStyled);
    TStylePanel& panel = StylesOf(doc);
    panel.HighlightStyle(StyleIndex(doc, "Alpha"));
    panel.SelectStyleParagraphs();
    ASSERT_EQ(doc.Selection.Count(), 1);
    // Alpha formats paragraph 0 alone. Beta is based on Alpha, but being derived from it would not
    // count as using it.
    EXPECT_EQ(doc.Selection.Item(0).Start.Par, 0);
    EXPECT_TRUE(Messages.empty());
    // Gamma exists in the style sheet but no paragraph uses it, so the panel explains this in a
    // message and names the style.
    panel.HighlightStyle(StyleIndex(doc, "Gamma"));
    panel.SelectStyleParagraphs();
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0], "Sorry but no paragraphs are formatted with the \"Gamma\" style, or such paragraphs are "
                           "part of currently unavailable portions of this document.");
}

TEST_F(ControlBoardPanelsTest, StyleHintsFollowTheSwitch) {
    TDoc& doc = Open(kStyled);
    TStylePanel& panel = StylesOf(doc);
    // The option is program-wide and this fixture's TearDown does not touch it, so the old value
    // is kept and put back at the end.
    const bool saved = Options().Internal.StlPal_ShowDesc;
    Options().Internal.StlPal_ShowDesc = false;
    EXPECT_TRUE(panel.StyleHint(StyleIndex(doc, "Beta")).empty());
    Options().Internal.StlPal_ShowDesc = true;
    const std::u16string hint = panel.StyleHint(StyleIndex(doc, "Beta"));
    // The hint has the style's name on its first line and the description after the line break.
    EXPECT_EQ(hint.substr(0, 5), u"Beta\n");
    EXPECT_NE(hint.find(u"Alpha"), std::u16string::npos) << "the description names the base";
    Options().Internal.StlPal_ShowDesc = saved;
}

TEST_F(ControlBoardPanelsTest, TheTreeHintsLikeTheList) {
    TDoc& doc = Open(kStyled);
    TStylePanel& panel = StylesOf(doc);
    // Node ids run from 1 to NodeCount, so 0 can mean both "not found yet" here and "no node under
    // the mouse" in the check below.
    TTreeView::TNodeId beta = 0;
    for (TTreeView::TNodeId node = 1; node <= panel.Tree->NodeCount(); ++node)
        if (panel.Tree->NodeData(node) == StyleIndex(doc, "Beta"))
            beta = node;
    ASSERT_NE(beta, 0);
    const bool saved = Options().Internal.StlPal_ShowDesc;
    Options().Internal.StlPal_ShowDesc = true;
    EXPECT_EQ(panel.NodeHint(beta), panel.StyleHint(StyleIndex(doc, "Beta")));
    EXPECT_EQ(panel.NodeHint(0), u"") << "no node under the mouse";
    Options().Internal.StlPal_ShowDesc = false;
    EXPECT_EQ(panel.NodeHint(beta), u"");
    Options().Internal.StlPal_ShowDesc = saved;
}

TEST_F(ControlBoardPanelsTest, ModifyingAStyleIsOneUndoStep) {
    TDoc& doc = Open(kStyled);
    TStylePanel& panel = StylesOf(doc);
    const int32_t gamma = StyleIndex(doc, "Gamma");
    panel.HighlightStyle(gamma);
    // The scripts leave the form as it is and just return its result, 2 for Cancel and 1 for OK.
    SetDialogFormScript([](TForm&) -> uint16_t { return 2; });
    EXPECT_FALSE(panel.EditStyle(9601)) << "Cancel changes nothing";
    // The length is taken after the cancelled edit, so the comparison below measures the new style
    // alone.
    const size_t before = UndoList(doc).size();
    SetDialogFormScript([](TForm&) -> uint16_t { return 1; });
    // Command 9600 adds a new style, unlike 9601 above, which works on the highlighted one. The
    // new style goes to the end of the style list and takes the highlight.
    EXPECT_TRUE(panel.EditStyle(9600));
    EXPECT_EQ(doc.Styles->IndexOfName("Style 1"), doc.Styles->Count() - 1);
    EXPECT_EQ(panel.HighlightedStyle(), doc.Styles->Count() - 1);
    EXPECT_EQ(UndoList(doc).size(), before + 1);
    CommandManager().ExecuteCommand(3840);
    EXPECT_LT(doc.Styles->IndexOfName("Style 1"), 0);
}

// --- Sections page ---

TEST_F(ControlBoardPanelsTest, DescriptionCarriesTheGroupsAndTheirLinks) {
    TDoc& doc = Open(kTwoSections);
    doc.RebuildSectionRanges();
    ASSERT_EQ(doc.SectionCount(), 2);
    const std::string second = DescribeSection(doc, 1);
    const std::vector<int32_t> codes = Codes(second);
    // These are the links of a last section with a section before it. Code 6 is the break before
    // the section and 7 the break after it, so 7 is missing here and 6 is missing from the first
    // section.
    for (int32_t code : {0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 38, 39, 40, 41}) {
        SCOPED_TRACE(code);
        EXPECT_TRUE(Has(codes, code));
    }
    EXPECT_FALSE(Has(codes, 7)) << "the last section has no break after it";
    // \x01 is the control character that ends a link's text, so finding it right after "section
    // break" shows that the words before it are part of the link.
    EXPECT_NE(second.find(" section break\x01 before."), std::string::npos) << "the break kind is the link";
    EXPECT_FALSE(Has(Codes(DescribeSection(doc, 0)), 6)) << "the first has none before it";

    TDoc single;
    InitNewDocument(single);
    single.RebuildSectionRanges();
    // Code 0 belongs to the group about breaks, which a document with a single section does not
    // have.
    EXPECT_FALSE(Has(Codes(DescribeSection(single, 0)), 0)) << "breaks only with more than one section";

    // Clearing bit 2 gives 251 and closes one group. Its heading stays, with the mark for a
    // collapsed group, and its link 8 goes.
    Options().Internal.SectMan_PropCategories = 255 & ~(1 << 2);
    const std::string collapsed = DescribeSection(doc, 1);
    EXPECT_FALSE(Has(Codes(collapsed), 8)) << "a collapsed group keeps only its heading";
    EXPECT_NE(collapsed.find(std::string(1, char(kSpCollapsed))), std::string::npos);
    // The document has sections 0 and 1. An index outside them gives a fixed text instead of
    // reading past the end.
    EXPECT_EQ(DescribeSection(doc, 5), "<No section selected>");
}

TEST_F(ControlBoardPanelsTest, DescriptionNotesContinuousRunsAndBottomFootnotes) {
    TDoc& doc = Open("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard one\\par\\sect\\sectd two\\par\\sect\\sectd "
                     "three\\par}");
    doc.RebuildSectionRanges();
    ASSERT_EQ(doc.SectionCount(), 3);
    const auto& sections = doc.SectionRanges();
    for (TSection* section : sections)
        section->Format.BreakKind = kBreakNextPage;
    const std::string note = "The above settings are those of Section ";
    EXPECT_EQ(DescribeSection(doc, 1).find(note), std::string::npos) << "a page break: its own pages";

    // A section's BreakKind is the break at its end. Setting it on the first two sections
    // therefore joins the second to the first by one continuous break, and the third to the first
    // by a series of two.
    sections[0]->Format.BreakKind = kBreakContinuous;
    sections[1]->Format.BreakKind = kBreakContinuous;
    const std::string second = DescribeSection(doc, 1), third = DescribeSection(doc, 2);
    EXPECT_NE(second.find(note + "2."), std::string::npos);
    EXPECT_NE(second.find("by a \tContinuous\t Section Break."), std::string::npos);
    EXPECT_NE(third.find("by a series of \tContinuous\t Section Breaks."), std::string::npos);
    // A section reference has the code 42 plus the section's index, so 42 links to Section 1 and
    // 43 to Section 2. The literal is split after \x02 because a hex escape would otherwise take
    // the digits 4 and 2 into itself.
    EXPECT_NE(third.find("format of \x01\x02" "42\x03Section 1\x01"), std::string::npos) << "the run's first, linked";
    EXPECT_NE(third.find("\x01\x02" "6\x03" "Click here to change break type\x01"), std::string::npos);
    EXPECT_EQ(DescribeSection(doc, 0).find(note), std::string::npos);

    const std::string footnotes = "includes bottom-aligned footnotes on its last page";
    EXPECT_EQ(second.find(footnotes), std::string::npos);
    // `second` is a copy of the text from before this change, so the descriptions are built again
    // below. Both sections mention the footnotes, and each links to the other one while naming
    // itself in plain text.
    doc.SetSectionBottomFootnotes(*sections[0], true);
    const std::string after = DescribeSection(doc, 1), before = DescribeSection(doc, 0);
    EXPECT_NE(after.find("\x01\x02" "42\x03Section 1\x01 " + footnotes), std::string::npos);
    EXPECT_NE(after.find("Section 2 will start on a new page"), std::string::npos);
    EXPECT_NE(before.find("Section 1 " + footnotes), std::string::npos) << "and the other way round";
    EXPECT_NE(before.find("\x01\x02" "43\x03Section 2\x01 will start on a new page"), std::string::npos);
}

TEST_F(ControlBoardPanelsTest, AHeaderNoPageShowsCanBePreviewed) {
    // Section 2's own even-page header, while odd and even pages do not differ.
    TDoc& doc = Open("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard one\\par\\sect\\sectd{\\headerl\\pard Even top {\\field{\\*\\fldinst PAGE}{\\fldrslt ?}}\\par}"
                     "\\pard two\\par}");
    // Pages are laid out first, as the note under test is about which pages use the header.
    doc.RepaginateAll();
    doc.RebuildSectionRanges();
    ASSERT_EQ(doc.SectionCount(), 2);
    const TObjectHandle even = doc.SectionRanges()[1]->Slots[kSlotEvenHeader];
    ASSERT_NE(even, kNoObject);
    EXPECT_NE(DescribeSection(doc, 1).find("\v\tNote:\t currently, none of the document pages use this header.\v"),
              std::string::npos);
    SectionsOf(doc, 1);
    Answer = kResultNo;
    // The codes from 14 on are grouped in fours, one group for each header or footer slot. Within
    // a group the offset is the action: 0 creates, 1 views or edits, 2 makes the section's own
    // copy and 3 deletes.
    RunSectionPropertyAction(14 + 4 * kSlotEvenHeader + 1); // View / Edit
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_NE(Messages[0].find("Would you like to preview the contents of this header in a separate window?"),
              std::string::npos);
    EXPECT_EQ(doc.EditedHeaderFooter, kNoObject) << "not edited";

    // The margin is changed in this section alone, so the preview can show 2880 further down if it
    // took its page settings from this section.
    doc.SectionRanges()[1]->PageParams.LeftMargin = 2880;
    const std::unique_ptr<TDoc> preview = HeaderFooterPreviewDocument(doc, *doc.SectionRanges()[1], even);
    ASSERT_NE(preview, nullptr);
    std::u16string text;
    preview->ParagraphDisplayText(0, text);
    // The file stores "?" as the field's result. The "1" can come just from working out the field
    // anew, on the first page of the preview.
    EXPECT_EQ(text, u"Even top 1") << "the page number counts the preview's page";
    EXPECT_EQ(preview->SectionRanges().back()->PageParams.LeftMargin, 2880) << "the section's page settings";
    EXPECT_GE(preview->PageCount(), 1);
    EXPECT_TRUE(preview->Flag(kFlagRendersPreview));
}

TEST_F(ControlBoardPanelsTest, BoxScrollsOnlyWhenTheLinesDoNotFit) {
    TDoc& doc = Open(kTwoSections);
    TSectionPanel& panel = SectionsOf(doc, 1);
    TSectPropBox& box = *panel.Box;
    ASSERT_GT(int32_t(box.Lines().size()), box.VisibleLines());
    EXPECT_TRUE(box.ScrollBarShown());
    // A line far past the end is pulled back so that the last line sits at the bottom of the box:
    // the highest top line is the number of lines minus the visible ones.
    box.SetTopLine(1000);
    EXPECT_EQ(box.TopLine(), int32_t(box.Lines().size()) - box.VisibleLines());
    // With all groups closed just the headings are left, and they fit. The scroll position from
    // before no longer exists then, so it has to go back to 0.
    Options().Internal.SectMan_PropCategories = 0;
    panel.RefreshDescription(&doc);
    EXPECT_FALSE(box.ScrollBarShown());
    EXPECT_EQ(box.TopLine(), 0) << "back within range";
}

TEST_F(ControlBoardPanelsTest, LinksRunTheirActions) {
    TDoc& doc = Open(kTwoSections);
    TSectionPanel& panel = SectionsOf(doc, 0);
    // 43 is 42 + 1, the reference to the section with index 1. The highlight moves there, and the
    // actions that follow work on that section.
    RunSectionPropertyAction(43);
    EXPECT_EQ(panel.SectionList->ItemIndex(), 1) << "a section reference highlights it";

    RunSectionPropertyAction(1);
    // Code 1 flips bit 1, so the first run gives 253 and the second brings back 255.
    EXPECT_EQ(Options().Internal.SectMan_PropCategories, 255 & ~(1 << 1));
    EXPECT_EQ(panel.Box->PropertyText(), DescribeSection(doc, 1)) << "the box follows at once";
    RunSectionPropertyAction(1);
    EXPECT_EQ(Options().Internal.SectMan_PropCategories, 255);

    doc.RebuildSectionRanges();
    ASSERT_EQ(doc.SectionRanges()[1]->PageParams.DifferentFirstPage, 0);
    RunSectionPropertyAction(38);
    // The ranges are rebuilt before each look at a section, because the action and the undo have
    // changed the document in between.
    doc.RebuildSectionRanges();
    EXPECT_EQ(doc.SectionRanges()[1]->PageParams.DifferentFirstPage, 1);
    CommandManager().ExecuteCommand(3840); // Undo
    doc.RebuildSectionRanges();
    EXPECT_EQ(doc.SectionRanges()[1]->PageParams.DifferentFirstPage, 0) << "one undo step";
}

// The panel's notes dialog takes a changed reference font to the document.
TEST_F(ControlBoardPanelsTest, NotesLinkKeepsTheReferenceFont) {
    TDoc& doc = Open(kTwoSections);
    SectionsOf(doc, 1);
    // Acts as a mouse press would: the form first takes on the button's modal result, then its
    // handler runs and may still change it, and the result left over is returned.
    auto press = [](TStdDlgForm& form, uint8_t kind) {
        TDlgButton* button = form.ButtonRow->ButtonsByKind[kind];
        form.SetModalResult(button->ModalResult);
        form.DlgButtonClick(button);
        return form.ModalResult();
    };
    // The script runs twice, one call inside the other: the click on FontBtn opens the font form
    // while the notes form is still being worked. It therefore has to look at the type of the form
    // first to know which one it has been given.
    SetDialogFormScript([&](TForm& form) -> uint16_t {
        if (auto* font = dynamic_cast<TFontFormatForm*>(&form)) {
            font->ItalicChkBx->SetChecked(true);
            return press(*font, kDlgOK);
        }
        auto& notes = dynamic_cast<TFootnoteFrm&>(form);
        EXPECT_TRUE(notes.EndnoteRBtn->Checked());
        notes.FontBtn->Click();
        return press(notes, kDlgApply);
    });
    RunSectionPropertyAction(41);
    // The script refers to locals of this test, so it is removed once the dialog is done.
    SetDialogFormScript(nullptr);
    EXPECT_EQ(doc.EndnoteRefFormat[kCharItalic], 1);
    // The link opened the dialog on endnotes, so the footnote format must still have no italic
    // setting of its own.
    EXPECT_EQ(doc.FootnoteRefFormat[kCharItalic], kUndefinedAttr);
    CommandManager().ExecuteCommand(3840); // Undo
    EXPECT_EQ(doc.EndnoteRefFormat[kCharItalic], kUndefinedAttr) << "one undo step";
}

TEST_F(ControlBoardPanelsTest, DoubleClickOnAHeadingTogglesItsGroup) {
    TDoc& doc = Open(kTwoSections);
    TSectionPanel& panel = SectionsOf(doc, 0);
    TSectPropBox& box = *panel.Box;
    // Find a point over the "Page Settings" heading (a double-click target).
    int32_t hitX = -1, hitY = -1;
    // The heading's position depends on the font, so the upper ten lines are searched in small
    // steps. Both loops stop at the first hit, and hitX keeps -1 if there is none, which the
    // assertion below catches.
    for (int32_t y = 4; y < 4 + 10 * box.LineHeight() && hitX < 0; y += 2)
        for (int32_t x = 5; x < 150 && hitX < 0; ++x)
            if (const int32_t l = box.LinkAt(x, y); l >= 0 && box.Links()[size_t(l)].Inactive &&
                                                    box.Links()[size_t(l)].Code == 1) {
                hitX = x;
                hitY = y;
            }
    ASSERT_GE(hitX, 0);
    EXPECT_TRUE(box.HintAt(hitX, hitY).empty()) << "no hint over a heading";
    // Headings are links marked Inactive: they answer to a double click and ignore a single one,
    // so the option has to be unchanged in between.
    box.MouseUp(hitX, hitY);
    EXPECT_EQ(Options().Internal.SectMan_PropCategories, 255) << "a click on a heading does nothing";
    box.DoubleClick(hitX, hitY);
    EXPECT_EQ(Options().Internal.SectMan_PropCategories, 255 & ~(1 << 1));
}

TEST_F(ControlBoardPanelsTest, DeletingAHeaderIsOneUndoStep) {
    TDoc& doc = Open("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard one\\par\\sect\\sectd{\\header\\pard Top\\par}"
                     "\\pard two\\par}");
    doc.RebuildSectionRanges();
    ASSERT_EQ(doc.SectionCount(), 2);
    const TObjectHandle header = doc.SectionRanges()[1]->Slots[kSlotHeader];
    ASSERT_NE(header, kNoObject);
    // The header's text is kept in the document's own paragraphs, at the very end. The paragraph
    // count and the last paragraph therefore show whether the text went and came back with the
    // slot.
    const int32_t pars = doc.ParCount();
    SectionsOf(doc, 1);
    RunSectionPropertyAction(14 + 4 * kSlotHeader + 3);
    doc.RebuildSectionRanges();
    EXPECT_EQ(doc.SectionRanges()[1]->Slots[kSlotHeader], kNoObject);
    EXPECT_LE(doc.Par(doc.ParCount() - 1).CharCount(), 1) << "its text went";
    CommandManager().ExecuteCommand(3840); // Undo
    doc.RebuildSectionRanges();
    // Undo has to restore the same handle, not a new header with equal text, since the slot is
    // compared with the value read at the start.
    EXPECT_EQ(doc.SectionRanges()[1]->Slots[kSlotHeader], header);
    EXPECT_EQ(doc.ParCount(), pars);
    // Three letters and the paragraph mark make four characters.
    EXPECT_EQ(doc.Par(doc.ParCount() - 1).CharCount(), 4) << "\"Top\" and its mark are back";
}

TEST_F(ControlBoardPanelsTest, CreatingTheFirstHeaderFillsTheFirstSection) {
    TDoc& doc = Open(kTwoWords);
    SectionsOf(doc, 0);
    // Asking for one header in a document without any fills all the slots of the first section,
    // though just the requested one is opened for editing.
    RunSectionPropertyAction(14 + 4 * kSlotHeader); // Create
    doc.RebuildSectionRanges();
    const TSection& first = *doc.SectionRanges()[0];
    for (int slot = 0; slot < kHeaderFooterSlotCount; ++slot) {
        SCOPED_TRACE(slot);
        EXPECT_NE(first.Slots[size_t(slot)], kNoObject);
    }
    EXPECT_EQ(doc.EditedHeaderFooter, first.Slots[kSlotHeader]) << "editing starts on its page";
    EXPECT_TRUE(Messages.empty());
}

TEST_F(ControlBoardPanelsTest, CreatingAFirstPageHeaderAsksForTheFlag) {
    TDoc& doc = Open(kTwoWords);
    SectionsOf(doc, 0);
    // A first-page header needs a first page that differs. The panel offers to set that, and No
    // must leave the section as it was, with neither the setting nor the header.
    Answer = kResultNo;
    RunSectionPropertyAction(14 + 4 * kSlotFirstHeader);
    doc.RebuildSectionRanges();
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_NE(Messages[0].find("before a First Page header can be created"), std::string::npos);
    EXPECT_EQ(doc.SectionRanges()[0]->Slots[kSlotFirstHeader], kNoObject) << "No ends it";
    Answer = kResultYes;
    // The same request with Yes does both steps: it turns the setting on and then creates the
    // header.
    RunSectionPropertyAction(14 + 4 * kSlotFirstHeader);
    doc.RebuildSectionRanges();
    EXPECT_EQ(doc.SectionRanges()[0]->PageParams.DifferentFirstPage, 1);
    EXPECT_NE(doc.SectionRanges()[0]->Slots[kSlotFirstHeader], kNoObject);
}

TEST_F(ControlBoardPanelsTest, AHeaderNoPageUsesIsUndoneAndExplained) {
    TDoc& doc = Open(kTwoWords);
    SectionsOf(doc, 0);
    RunSectionPropertyAction(39); // odd and even pages differ
    // The length is taken after the odd and even setting has been made, so it covers the failed
    // creation alone.
    const size_t before = UndoList(doc).size();
    Messages.clear();
    // The document has a single page, page 1, which is odd. The new header would be used by no
    // page, so the creation is taken back together with its undo step, and a message tells why.
    RunSectionPropertyAction(14 + 4 * kSlotEvenHeader); // one page: no even page
    doc.RebuildSectionRanges();
    EXPECT_EQ(doc.SectionRanges()[0]->Slots[kSlotEvenHeader], kNoObject);
    EXPECT_EQ(UndoList(doc).size(), before) << "the undo list is as before";
    ASSERT_EQ(Messages.size(), 1u);
    // Just the start of the message is compared; 57 is the length of the expected text.
    EXPECT_EQ(Messages[0].substr(0, 57), "This header cannot be created because currently no page o");
}

TEST_F(ControlBoardPanelsTest, CreateOwnCopiesTheInheritedHeader) {
    TDoc& doc = Open("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\header\\pard Top\\par}\\pard one\\par\\sect\\sectd"
                     "\\pard two\\par}");
    doc.RebuildSectionRanges();
    ASSERT_EQ(doc.SectionCount(), 2);
    const TObjectHandle inherited = doc.SectionRanges()[0]->Slots[kSlotHeader];
    ASSERT_NE(inherited, kNoObject);
    // An empty slot in a later section means that it uses the header of the section before it,
    // which is why the link for an own copy is on offer.
    ASSERT_EQ(doc.SectionRanges()[1]->Slots[kSlotHeader], kNoObject);
    SectionsOf(doc, 1);
    EXPECT_TRUE(Has(Codes(DescribeSection(doc, 1)), 14 + 4 * kSlotHeader + 2));
    const size_t before = UndoList(doc).size();
    RunSectionPropertyAction(14 + 4 * kSlotHeader + 2);
    EXPECT_EQ(UndoList(doc).size(), before + 1) << "one operation";
    doc.RebuildSectionRanges();
    const TObjectHandle own = doc.SectionRanges()[1]->Slots[kSlotHeader];
    ASSERT_NE(own, kNoObject);
    // The new handle has to differ, or editing the second section's header would change the first
    // section's as well.
    EXPECT_NE(own, inherited);
    TFragment range;
    ASSERT_TRUE(MarkRange(doc, own, range));
    // The wide text is built before a character is read from it.
    doc.Par(range.Start.Par).BuildWideText();
    EXPECT_EQ(doc.Par(range.Start.Par).WideChar(0), u'T') << "a copy of the text";
    // Creating the header may leave the document in header editing. That mode is ended first, so
    // that Undo works on the document itself.
    if (doc.IsEditingHeaderFooter())
        doc.ToggleHeaderFooterMode(kNoObject, 0, nullptr);
    CommandManager().ExecuteCommand(3840); // Undo
    doc.RebuildSectionRanges();
    EXPECT_EQ(doc.SectionRanges()[1]->Slots[kSlotHeader], kNoObject);
}

} // namespace
