// The bookmark name rules of renaming, the "Bookmarks" dialog and the
// board's bookmark panel on documents opened as the program opens them.
// Dialogs and questions are answered by scripts.
#include "DocWindowTestSupport.h"

#include "commands/CommandManager.h"
#include "dialogs/misc/BookmarkForm.h"
#include "document/Fields.h"
#include "editing/Bookmarks.h"
#include "editing/Marks.h"
#include "editing/Operations.h"
#include "foundation/dialogs/StrEdit.h"
#include "shell/BookmarkPanel.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>

namespace {

// CheckNewBookmarkName takes the name by reference and rewrites it, so each case checks both the
// message and what became of the name. "My Mark" comes back as "My_Mark", while the refused names
// are left as typed. The comparison with existing names ignores case: "other" collides with
// "Other", and the message quotes the typed spelling.
TEST(BookmarkNameRulesTest, RefusedAndCleanedNames) {
    const std::vector<std::string> others = {"Other", "Intro"};
    const struct {
        const char* Name;
        const char* Cleaned;
        const char* Message; // empty: taken
    } cases[] = {
        {"My Mark", "My_Mark", ""},
        {"it's", "it_s", ""},
        {"2nd", "2nd", "Sorry but bookmark names must begin with a letter."},
        {"_picturebullets", "_picturebullets",
         "\"_picturebullets\" is a reserved bookmark name. Please choose another name."},
        {"", "", "Please specify a name for the bookmark."},
        {"other", "other", "Bookmark \"other\" already exists. Please choose another name."},
        {"Intro", "Intro", "Bookmark \"Intro\" already exists. Please choose another name."},
    };
    for (const auto& c : cases) {
        // The check needs a writable copy, and its result is read back from that copy on the
        // second expectation.
        std::string name = c.Name;
        EXPECT_EQ(CheckNewBookmarkName(name, others), c.Message) << c.Name;
        EXPECT_EQ(name, c.Cleaned) << c.Name;
    }
}

// Fixture that registers one parentless panel as the board's bookmark panel, so that commands run
// by number act on it. Message texts collect in Shown and take their replies from Answers.
class BookmarkPanelTest : public DocWindowTest {
protected:
    void SetUp() override {
        DocWindowTest::SetUp();
        // Zero is the order by name, which the expected lists rely on. The dialog test at the end
        // moves it to 1.
        Options().Internal.BkmkSort = 0;
        SetMessageDialog([this](const TShownMessage& m) {
            Shown.push_back(m.Text);
            // Replies are used up from the front. Once the queue is empty a message gets OK, so a
            // test that expects plain notices need not fill it.
            if (Answers.empty())
                return TMessageAnswer(kResultOK);
            const uint16_t a = Answers.front();
            Answers.pop_front();
            return TMessageAnswer(a);
        });
        Panel = std::make_unique<TBookmarkPanel>(nullptr);
        SetBookmarkPanel(Panel.get());
    }
    void TearDown() override {
        // The registration goes before the panel is destroyed, otherwise the registered pointer
        // would refer to a freed object.
        SetBookmarkPanel(nullptr);
        Panel.reset();
        SetDialogFormScript(nullptr);
        DocWindowTest::TearDown();
    }
    // Bookmarks over the words of paragraph 0 ("alpha bravo boxer ...").
    TDoc& OpenMarked(const std::string& extra = "") {
        // The bookmarks cover offsets 0 to 5, 6 to 11 and 12 to 17. They stand in the order Alpha,
        // Bravo, Boxer, which differs from the order by name, so a list shows which sorting is in
        // force. The extra text follows "boxer" directly and has to bring its own space or
        // paragraph break.
        TDoc& doc = Open("{\\*\\bkmkstart Alpha}alpha{\\*\\bkmkend Alpha} {\\*\\bkmkstart Bravo}bravo{\\*\\bkmkend "
                         "Bravo} {\\*\\bkmkstart Boxer}boxer{\\*\\bkmkend Boxer}" + extra);
        Panel->RefreshBookmarks(&doc);
        return doc;
    }
    // The names come from the document and not from the panel, yet in the order the sort option
    // asks for.
    std::vector<std::string> Names(TDoc& doc) { return BookmarkNames(doc); }
    // The one-line prompt gets the texts in turn, each confirmed with OK,
    // until one is taken; it is cancelled when none is. Its caption and the
    // text it proposed are kept.
    void TypeIntoPrompt(std::deque<std::string> texts) {
        // The queue is captured by value because the argument is gone when the prompt opens, and
        // the lambda is mutable so that it can use the texts up.
        SetDialogFormScript([this, texts](platform::TForm& form) mutable -> uint16_t {
            auto& edit = dynamic_cast<TStrEditForm&>(form);
            PromptCaption = edit.Caption();
            // The proposal has to be read before the first SetText replaces it.
            Proposed = edit.StrEdt->Text();
            while (!texts.empty()) {
                edit.StrEdt->SetText(texts.front());
                texts.pop_front();
                // Clicking the real button runs the form's own check. A refused name leaves the
                // result other than 1 and the loop tries the next text: with "2nd" and "My Mark"
                // the first brings up a message and the second closes the prompt.
                edit.ButtonRow->ButtonsByKind[kDlgOK]->Click();
                if (edit.ModalResult() == 1)
                    return 1;
            }
            return 2;
        });
    }
    std::string PromptCaption, Proposed;

    std::unique_ptr<TBookmarkPanel> Panel;
    std::vector<std::string> Shown;
    std::deque<uint16_t> Answers;
};

// The placeholder is an item of the list itself, so an item count of 1 does not mean that there is
// a bookmark; Empty tells the two apart.
TEST_F(BookmarkPanelTest, EmptyDocumentShowsThePlaceholder) {
    TDoc& doc = Open("no marks");
    Panel->RefreshBookmarks(&doc);
    ASSERT_EQ(Panel->ItemCount(), 1);
    EXPECT_EQ(Panel->ItemText(0), u"<No bookmark in document>");
    EXPECT_FALSE(Panel->Enabled());
    EXPECT_TRUE(Panel->Empty());
}

// The typed characters gather into a prefix: "b" finds Boxer and "br" finds Bravo. When the longer
// prefix matches nothing, the last character alone becomes the prefix, and the selection stays if
// that fails too. So "x" followed by "a" ends as "a" and not "xa".
TEST_F(BookmarkPanelTest, TypeAheadRestartsWithTheNewCharacter) {
    OpenMarked();
    ASSERT_EQ(Panel->ItemCount(), 3); // Alpha, Boxer, Bravo by name
    Panel->SetItemIndex(0);
    Panel->TypeAhead('b');
    EXPECT_EQ(Panel->SelectedName(), "Boxer");
    Panel->TypeAhead('r');
    EXPECT_EQ(Panel->SelectedName(), "Bravo");
    // No name begins with "brx": the prefix starts again at "x", which none has.
    Panel->TypeAhead('x');
    EXPECT_EQ(Panel->TypedPrefix(), "x");
    EXPECT_EQ(Panel->SelectedName(), "Bravo");
    Panel->TypeAhead('a');
    EXPECT_EQ(Panel->TypedPrefix(), "a");
    EXPECT_EQ(Panel->SelectedName(), "Alpha");
}

TEST_F(BookmarkPanelTest, DeletingTheLastItemSelectsTheOneBeforeAndUndoes) {
    TDoc& doc = OpenMarked();
    // By name, index 2 is Bravo. Once it is deleted that index no longer exists, and the selection
    // falls back to index 1, Boxer.
    Panel->SetItemIndex(2);
    CommandManager().ExecuteCommand(4533);
    EXPECT_EQ(Names(doc), (std::vector<std::string>{"Alpha", "Boxer"}));
    EXPECT_EQ(Panel->SelectedName(), "Boxer");
    Undo(doc);
    Panel->RefreshBookmarks(&doc);
    EXPECT_EQ(Names(doc).size(), 3u);
}

TEST_F(BookmarkPanelTest, DeleteKeyOnTheLastBookmarkFocusesTheBoard) {
    TDoc& doc = Open("{\\*\\bkmkstart Only}x{\\*\\bkmkend Only}");
    bool boardFocused = false;
    Panel->FocusBoard = [&] { boardFocused = true; };
    Panel->RefreshBookmarks(&doc);
    ASSERT_TRUE(Panel->Enabled());
    Panel->PostKeyDown(platform::kVkDelete);
    // The key was only queued; it takes effect when the pending events are processed, so the
    // expectations have to come after this.
    platform::ProcessPendingEvents();
    EXPECT_TRUE(Names(doc).empty());
    EXPECT_FALSE(Panel->Enabled());
    EXPECT_TRUE(boardFocused);
}

// Renaming also moves the entry: Alpha was first and My_Mark sorts last, so the selection has to
// follow the name and not the index.
TEST_F(BookmarkPanelTest, RenameCleansTheNameAndRefusesADigit) {
    TDoc& doc = OpenMarked();
    Panel->SetItemIndex(0);
    TypeIntoPrompt({"2nd", "My Mark"});
    CommandManager().ExecuteCommand(4532);
    ASSERT_FALSE(Shown.empty());
    EXPECT_EQ(Shown.front(), "Sorry but bookmark names must begin with a letter.");
    EXPECT_EQ(Names(doc), (std::vector<std::string>{"Boxer", "Bravo", "My_Mark"}));
    EXPECT_EQ(Panel->SelectedName(), "My_Mark");
    Undo(doc);
    EXPECT_EQ(Names(doc).front(), "Alpha");
}

TEST_F(BookmarkPanelTest, NewBookmarkProposesTheWordChecksTheNameAndHighlightsIt) {
    TDoc& doc = OpenMarked(" charlie");
    // In "alpha bravo boxer charlie" the last word starts at offset 18, so offset 20 is inside it.
    // The prompt proposes the whole word although nothing is selected.
    doc.PlaceCaret(TTextPos{0, 20, 0, 0}, TDoc::kCaretClearSelection);
    TypeIntoPrompt({"Bravo", "new mark"});
    ASSERT_TRUE(CommandManager().IsCommandEnabled(4531));
    CommandManager().ExecuteCommand(4531);
    EXPECT_EQ(PromptCaption, "New bookmark");
    EXPECT_EQ(Proposed, "charlie") << "the word at the caret";
    ASSERT_FALSE(Shown.empty());
    EXPECT_EQ(Shown.front(), "Bookmark \"Bravo\" already exists. Please choose another name.");
    EXPECT_EQ(Names(doc), (std::vector<std::string>{"Alpha", "Boxer", "Bravo", "new_mark"}));
    EXPECT_EQ(Panel->SelectedName(), "new_mark");
    TFragment range;
    // The proposal came from a word, but the bookmark does not stretch over it: its range starts
    // at the caret and not at 18.
    ASSERT_TRUE(doc.MarkRange(FindBookmarkByName(doc, "new_mark"), range));
    EXPECT_EQ(range.Start.Offset, 20) << "an empty bookmark at the caret";
    Undo(doc);
    EXPECT_EQ(Names(doc).size(), 3u);

    // Cancel adds nothing.
    SetDialogFormScript([](platform::TForm&) -> uint16_t { return 2; });
    CommandManager().ExecuteCommand(4531);
    EXPECT_EQ(Names(doc).size(), 3u);
}

TEST_F(BookmarkPanelTest, RenameOffersOnceToUpdateTheLinks) {
    // The two links spell the target "Alpha" and "alpha". Both belong to the renamed bookmark,
    // because locations are matched without regard to case.
    const std::string link = " {\\field{\\*\\fldinst HYPERLINK \\\\l \"Alpha\"}{\\fldrslt one}}"
                             " {\\field{\\*\\fldinst HYPERLINK \\\\l \"alpha\"}{\\fldrslt two}}";
    TDoc& doc = OpenMarked(link);
    Panel->SetItemIndex(0);
    SetDialogFormScript([](platform::TForm& form) -> uint16_t {
        auto& edit = dynamic_cast<TStrEditForm&>(form);
        edit.StrEdt->SetText("Start");
        return 1;
    });
    Answers = {kResultYes};
    CommandManager().ExecuteCommand(4532);
    int asked = 0;
    // Each matching message adds one, so a question asked once per link would give 2 here.
    for (const std::string& text : Shown)
        asked += text.find("these hyperlinks are now inoperative") != std::string::npos;
    EXPECT_EQ(asked, 1);
    int toStart = 0;
    for (TObjectHandle h : doc.FieldsByStart()) {
        const TField* f = doc.Fields.Get(h);
        if (f->Kind != kFieldOrdinary)
            continue;
        std::string address, location, tip;
        ParseHyperlinkField(f->Instruction, address, location, tip);
        toStart += location == "Start";
    }
    EXPECT_EQ(toStart, 2);
}

TEST_F(BookmarkPanelTest, LinkNeedsASelection) {
    TDoc& doc = OpenMarked("\\par target text");
    Panel->SetItemIndex(0);
    CaretAt(doc, 1, 0);
    Panel->LinkSelectionToSelected();
    ASSERT_EQ(Shown.size(), 1u);
    EXPECT_NE(Shown[0].find("operation can only be applied to a selection of text."), std::string::npos);
    // Offsets 0 to 6 of paragraph 1 are the word "target", which gives the second attempt the
    // selection that the first one lacked.
    doc.SetSelection(1, 0, TDoc::kSelReplace, 6, 1);
    Panel->LinkSelectionToSelected();
    std::vector<TObjectHandle> links;
    doc.SetSelection(1, 0, TDoc::kSelReplace, 11, 1);
    CollectMarks(doc, doc.Selection, kFieldOrdinary, links, kFieldTypeHyperlink);
    ASSERT_EQ(links.size(), 1u);
    std::string address, location, tip;
    ParseHyperlinkField(doc.Fields.Get(links[0])->Instruction, address, location, tip);
    EXPECT_EQ(location, "Alpha");
    // A link within the document has a location and no address.
    EXPECT_TRUE(address.empty());
}

TEST_F(BookmarkPanelTest, DialogRefusesUnknownNamesAndFollowsTheSortOrder) {
    TDoc& doc = OpenMarked();
    std::u16string shownFirst;
    SetDialogFormScript([&](platform::TForm& form) -> uint16_t {
        auto& dialog = dynamic_cast<TBookmarkForm&>(form);
        // Read before the radio button is touched, while the list is still by name; by location,
        // index 1 would be Bravo.
        shownFirst = dialog.NameLstBx->ItemText(1);
        dialog.SortByLocatRadBtn->SetChecked(true);
        dialog.NameEdt->SetText("nope");
        dialog.ButtonRow->ButtonsByKind[kDlgOK]->Click();
        // A result of 0 means that the dialog is still open, so the same run can go on and enter
        // another name.
        EXPECT_EQ(dialog.ModalResult(), 0);
        dialog.NameEdt->SetText("bravo");
        dialog.ButtonRow->ButtonsByKind[kDlgOK]->Click();
        return dialog.ModalResult();
    });
    std::string name;
    ASSERT_TRUE(ChooseBookmark(doc, name));
    // The lookup ignores case, but the caller gets the name as typed and not as the document
    // spells it.
    EXPECT_EQ(name, "bravo");
    EXPECT_EQ(shownFirst, u"Boxer");
    ASSERT_FALSE(Shown.empty());
    EXPECT_EQ(Shown.front(), "The \"nope\" bookmark could not be found in this document.");
    // The radio button ran "Sort bookmarks by location".
    EXPECT_EQ(Options().Internal.BkmkSort, 1);
    EXPECT_EQ(Names(doc), (std::vector<std::string>{"Alpha", "Bravo", "Boxer"}));
}

} // namespace
