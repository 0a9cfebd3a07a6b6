/*
 * Asks the command manager whether ids are enabled or checked, without executing them. Each test
 * brings a document, an option or a faked shell service into a known state, queries, changes one
 * thing and queries again. Most fakes read local variables by reference, so assigning the variable
 * is enough to change the next answer. Where an answer depends on the formats at the caret or
 * selection, UpdateSelectionFormats() comes between the move and the query.
 */
#include "CommandsTestSupport.h"
#include "document/CharFormats.h"
#include "document/Fields.h"
#include "document/ParStream.h"
#include "document/Paragraph.h"
#include "foundation/settings/OptionsHolder.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace {

class CommandEnabledTest : public CommandsTest {
protected:
    // Uses EXPECT, so one wrong id does not hide the rest; the id is printed because the line
    // number is the same for every pair.
    void ExpectEnabled(const std::vector<std::pair<int32_t, bool>>& cases) {
        for (const auto& [id, enabled] : cases)
            EXPECT_EQ(CommandManager().IsCommandEnabled(id), enabled) << id;
    }
};

TEST_F(CommandEnabledTest, WithoutADocument) {
    // The block alone does not decide: of the two value commands here, 200100 works without a
    // document and 206100 does not.
    ExpectEnabled({{100, true}, {120, true}, {360, true}, {7000, true}, {6040, true}, {180, false},
                   {3340, false}, {6000, false}, {9080, false}, {206100, false}, {200100, true}});
}

// The category ids only have to be not mixed, since some may be checked for reasons outside a
// document. The list below is stricter and demands unchecked.
TEST_F(CommandEnabledTest, CheckStatesWithoutADocumentAreUnchecked) {
    // Every id of the category rows, and the format ids whose states could be
    // mixed: nothing a document decides is checked or mixed.
    for (const TCommandCategory& row : CommandCategories())
        for (int32_t id : row.Ids)
            EXPECT_NE(CommandManager().GetCommandState(id), kMixed) << id;
    for (int32_t id : {290, 875, 7200, 8100, 8101, 9080, 9180, 9270, 9320, 12120, 12160, 12180, 6170, 6174})
        EXPECT_EQ(CommandManager().GetCommandState(id), kUnchecked) << id;
}

TEST_F(CommandEnabledTest, SaveFollowsTheDocumentsState) {
    TDoc& doc = OpenActive("{\\rtf1 text\\par}");
    // All three are set because Save must find nothing to do: no change, no untitled flag and a
    // file name.
    doc.SetModified(false);
    doc.SetFlag(kFlagUntitled, false);
    doc.FileName = "/tmp/saved.rtf";
    EXPECT_FALSE(CommandManager().IsCommandEnabled(180)) << "unchanged and saved";
    TDoc fresh(THeadless::Yes);
    fresh.SetFlag(kFlagUntitled, true); // as the registry makes a new document
    // Makes the manager ask about the fresh document instead of the one opened above.
    DocShellServices().ActiveDocument = [&fresh] { return &fresh; };
    EXPECT_TRUE(CommandManager().IsCommandEnabled(180)) << "a new empty document";
}

// Tried with neither format, then with the paragraph format alone, then with both; only the last
// enables the command.
TEST_F(CommandEnabledTest, PasteAllFormattingNeedsBothFormats) {
    OpenActive("{\\rtf1 text\\par}");
    TCommandManager& m = CommandManager();
    EXPECT_FALSE(m.IsCommandEnabled(3511));
    m.ParFormatCopied = true;
    EXPECT_FALSE(m.IsCommandEnabled(3511));
    m.CharFormatCopied = true;
    EXPECT_TRUE(m.IsCommandEnabled(3511));
}

// 750 runs opposite to the other three: it is enabled only during preview. The flag is read at
// each query, so setting it is enough.
TEST_F(CommandEnabledTest, Preview) {
    TDoc& doc = OpenActive("{\\rtf1 text\\par}");
    doc.PrintPreview = true;
    ExpectEnabled({{845, false}, {6000, false}, {8100, false}, {750, true}});
    doc.PrintPreview = false;
    ExpectEnabled({{845, true}, {6000, true}, {8100, true}, {750, false}});
}

// Showing the addresses is offered only while some link under the pointer
// shows other text; the shell's context list is a fake here.
TEST_F(CommandEnabledTest, ShowAddressesNeedsALinkShowingOtherText) {
    TDoc& doc = OpenActive("{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \"http://a.example/\"}{\\fldrslt click here}} and "
                           "{\\field{\\*\\fldinst HYPERLINK \"http://b.example/\" \\\\l \"top\"}"
                           "{\\fldrslt http://b.example/#top}}\\par}");
    std::vector<uint32_t> links;
    // Handles count from 1, and a handle without a field gives null, hence the test of f. The
    // table below relies on the order found: links[0] reads "click here", links[1] shows its own
    // address.
    for (TObjectHandle h = 1; h < doc.Fields.End(); ++h)
        if (const TField* f = doc.Fields.Get(h); f && f->Type == kFieldTypeHyperlink)
            links.push_back(h);
    ASSERT_EQ(links.size(), 2u);
    std::vector<uint32_t> under;
    CommandShellServices().ContextHyperlinks = [&](TDoc&) { return under; };
    CommandShellServices().ContextHyperlinkCount = [&](TDoc&) { return int32_t(under.size()); };
    struct TCase {
        std::vector<uint32_t> Under;
        bool Enabled;
        const char* Why;
    };
    // The second link's text is its address, a number sign and its place "top", which counts as
    // showing the address. The last row puts that link first, so a check that stopped at the first
    // link would fail.
    for (const TCase& c : {TCase{{}, false, "no link under the pointer"},
                           TCase{{links[0]}, true, "the text is not the address"},
                           TCase{{links[1]}, false, "already shows its address with its place"},
                           TCase{{links[1], links[0]}, true, "one of them shows other text"}}) {
        SCOPED_TRACE(c.Why);
        under = c.Under;
        EXPECT_EQ(CommandManager().IsCommandEnabled(4561), c.Enabled);
    }
}

// With a selection, Add to Dictionary follows what the document's window
// finds at its caret; the window is a fake here.
TEST_F(CommandEnabledTest, AddToDictionaryWithASelectionAsksTheWindow) {
    TDoc& doc = OpenActive("{\\rtf1 some words\\par}");
    doc.SetSelection(0, 0, TDoc::kSelReplace, 4, 0);
    ASSERT_TRUE(doc.HasSelection());
    int asked = 0;
    bool misspelt = false;
    CommandShellServices().CaretOnMisspeltWord = [&](TDoc& asking) {
        EXPECT_EQ(&asking, &doc);
        ++asked;
        return misspelt;
    };
    EXPECT_FALSE(CommandManager().IsCommandEnabled(816));
    misspelt = true;
    EXPECT_TRUE(CommandManager().IsCommandEnabled(816));
    // Two queries, two calls: this answer is asked for afresh each time, unlike the paste answer,
    // which is kept.
    EXPECT_EQ(asked, 2);
}

TEST_F(CommandEnabledTest, FullScreenKeepsOnlyWhatFsGuiNames) {
    OpenActive("{\\rtf1 text\\par}");
    bool fullScreen = true;
    CommandShellServices().FullScreen = [&] { return fullScreen; };
    // With no bit set the five view commands and 6500 go off, while 7000 stays available in full
    // screen.
    Options().FS_GUI = 0;
    ExpectEnabled({{6040, false}, {6060, false}, {6080, false}, {6100, false}, {6140, false}, {6500, false},
                   {7000, true}});
    // The mask 0x26 brings back 6040, 6060 and 6100; 6140 is not covered by these bits and stays
    // off.
    Options().FS_GUI = 0x02 | 0x04 | 0x20;
    ExpectEnabled({{6040, true}, {6060, true}, {6100, true}, {6140, false}});
    // Outside full screen the mask does not count: 6140 is enabled though its bit is still
    // missing.
    fullScreen = false;
    ExpectEnabled({{6140, true}, {6500, true}});
    // The options outlive this test, so the trial mask must not stay behind for the tests after
    // it.
    Options().FS_GUI = 128;
}

// Promote and demote need room in an outline list; bullet size and removal
// any list item at the caret.
TEST_F(CommandEnabledTest, ListItemCommandsFollowTheCaretsList) {
    // Paragraph 0 is plain, 1 and 2 are levels 0 and 1 of an outline list with numbers and
    // letters, and 3 belongs to a simple list with a bullet as its one level.
    TDoc& doc = OpenActive(
        "{\\rtf1{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc0{\\leveltext\\'02\\'00.;}"
        "{\\levelnumbers\\'01;}}{\\listlevel\\levelnfc4{\\leveltext\\'02\\'01.;}{\\levelnumbers\\'01;}}\\listid1}"
        "{\\list\\listsimple1{\\listlevel\\levelnfc23{\\leveltext\\'01\\'b7;}{\\levelnumbers;}}\\listid2}}"
        "{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}"
        "{\\listoverride\\listid2\\listoverridecount0\\ls2}}"
        "\\fs24 plain\\par\\pard\\ls1\\ilvl0 first\\par\\pard\\ls1\\ilvl1 second\\par\\pard\\ls2 bullet\\par}");
    struct Case {
        int32_t Par;
        bool Promote, Demote, Remove, Larger, Bullet;
        const char* Why;
    };
    // Promote needs a level above, so it is off at level 0. Demote is still on at level 1,
    // although the list table spells out only two levels.
    for (const Case& c : std::vector<Case>{{0, false, false, false, false, false, "no list"},
                                           {1, false, true, true, true, false, "outline level 0"},
                                           {2, true, true, true, true, false, "outline level 1"},
                                           {3, false, false, true, true, true, "a single-level list has no levels"}}) {
        SCOPED_TRACE(c.Why);
        // SetCaretAt takes the paragraph first and then the offset; SetSelection takes the offset
        // first.
        doc.SetCaretAt(c.Par, 0, 0, 0);
        doc.UpdateSelectionFormats();
        // Remove stands for two ids, 9535 and 9534, which must agree; 9532 stays off in every row.
        ExpectEnabled({{9340, c.Promote}, {9341, c.Demote}, {9535, c.Remove}, {9371, c.Larger}, {9534, c.Remove},
                       {9530, c.Bullet}, {9531, c.Bullet}, {9532, false}});
    }
    // The bullet commands need one list and one level.
    doc.SetSelection(0, 1, TDoc::kSelReplace, 2, 3);
    doc.UpdateSelectionFormats();
    ExpectEnabled({{9530, false}, {9534, true}});
}

// The break-kind commands act on the section break at the caret.
TEST_F(CommandEnabledTest, SectionBreakKindsNeedTheCaretOnABreak) {
    TDoc& doc = OpenActive("{\\rtf1 one\\sect two\\par}");
    // The break is the last character of its paragraph: after "one" it stands at offset 3. Offsets
    // 3 and 4, before and behind it, both count as on the break; the start of the next paragraph
    // does not.
    const int32_t breakAt = doc.Par(0).CharCount() - 1;
    ASSERT_EQ(doc.Par(0).PlainText().Data()[breakAt], kCodeSectionBreak);
    for (const auto& [par, offset, enabled] : std::vector<std::tuple<int32_t, int32_t, bool>>{
             {0, breakAt, true}, {0, breakAt + 1, true}, {0, 0, false}, {1, 0, false}}) {
        doc.SetCaretAt(par, offset, 0, 0);
        SCOPED_TRACE(std::to_string(par) + ":" + std::to_string(offset));
        ExpectEnabled({{15650, enabled}, {15653, enabled}});
    }
}

TEST_F(CommandEnabledTest, BreaksNeedTheMainText) {
    TDoc& doc = OpenActive("{\\rtf1{\\header Head\\par}Body{\\footnote Note}\\par}");
    // Both stories must exist, or the paragraphs looked up below would not be the note and the
    // header.
    ASSERT_GT(doc.StoryCounts[kStoryFootnotes], 0);
    ASSERT_GT(doc.StoryCounts[kStoryHeadersFooters], 0);
    EXPECT_TRUE(CommandManager().IsCommandEnabled(3002));
    EXPECT_FALSE(CommandManager().IsCommandEnabled(7300));

    const int32_t note = doc.StoryFirstParagraph(kStoryFootnotes);
    doc.SetCaretAt(note, 0, 0, 0);
    EXPECT_FALSE(CommandManager().IsCommandEnabled(3002)) << "the caret in a footnote";

    const int32_t header = doc.StoryFirstParagraph(kStoryHeadersFooters);
    doc.SetCaretAt(header, 0, 0, 0);
    // The caret's place and the header being edited are separate state, so the test sets both.
    // 7300 is the reverse of 3002 here: off in the main text, on while a header is edited.
    doc.EditedHeaderFooter = 1;
    EXPECT_FALSE(CommandManager().IsCommandEnabled(3002)) << "the caret in a header being edited";
    EXPECT_TRUE(CommandManager().IsCommandEnabled(7300));
    EXPECT_FALSE(CommandManager().IsCommandEnabled(5051)) << "no footnote in a header";
    doc.EditedHeaderFooter = kNoObject;
}

TEST_F(CommandEnabledTest, ActivateDocumentByNumber) {
    OpenActive("{\\rtf1 text\\par}");
    // 90107 needs a third open document: it is off with two and on with three, while 90400 is
    // already on with two.
    int32_t open = 2;
    CommandShellServices().OpenDocumentCount = [&] { return open; };
    EXPECT_FALSE(CommandManager().IsCommandEnabled(90107));
    EXPECT_TRUE(CommandManager().IsCommandEnabled(90400));
    open = 3;
    EXPECT_TRUE(CommandManager().IsCommandEnabled(90107));
}

TEST_F(CommandEnabledTest, ThePasteAnswerIsKeptUntilTheClipboardChanges) {
    OpenActive("{\\rtf1 text\\par}");
    int asked = 0;
    bool canPaste = true;
    CommandShellServices().CanPaste = [&](bool& current) {
        ++asked;
        // The fake reports its answer as current, so the manager may keep it.
        current = true;
        return canPaste;
    };
    EXPECT_TRUE(CommandManager().IsCommandEnabled(3360));
    // The fake would now say no, but 3400 and 203500 are answered from the one kept answer, so
    // asked stays at 1. Setting the stale bit forces the second call.
    canPaste = false;
    EXPECT_TRUE(CommandManager().IsCommandEnabled(3400)) << "the answer stays";
    EXPECT_TRUE(CommandManager().IsCommandEnabled(203500)) << "paste in a format follows paste";
    EXPECT_EQ(asked, 1);
    CommandManager().SetState(kCmdStatePasteStale, true);
    EXPECT_FALSE(CommandManager().IsCommandEnabled(3360));
    EXPECT_EQ(asked, 2);
}

TEST_F(CommandEnabledTest, CheckStatesOfTheSelection) {
    // The paragraph is centred by \qc; the first four characters are bold and the next five are
    // plain.
    TDoc& doc = OpenActive("{\\rtf1 \\qc {\\b bold}plain\\par}");
    doc.SetSelection(0, 0, 0, 4, 0);
    doc.UpdateSelectionFormats();
    TCommandManager& m = CommandManager();
    EXPECT_EQ(m.GetCommandState(12120), kChecked);
    EXPECT_EQ(m.GetCommandState(9081), kChecked);
    EXPECT_EQ(m.GetCommandState(9080), kUnchecked);
    // Now ends at offset 9, taking in "bold" and "plain", so the bold state has no single answer.
    doc.SetSelection(0, 0, 0, 9, 0);
    doc.UpdateSelectionFormats();
    EXPECT_EQ(m.GetCommandState(12120), kMixed) << "bold and plain text";
    EXPECT_EQ(m.GetCommandState(8101), kChecked);
    EXPECT_EQ(m.GetCommandState(8100), kUnchecked);
}

} // namespace
