// The Bullets, Numbering and Outline list switches on the program's list
// gallery, and Start new list and Resume previous list, run as commands on
// documents opened from short RTF texts.
#include "commands/CommandManager.h"
#include "dialogs/styles/ListGallery.h"
#include "document/AutoLists.h"
#include "document/DocWindowServices.h"
#include "document/Document.h"
#include "editing/Operations.h"
#include "files/OpenDriver.h"
#include "foundation/settings/OptionsHolder.h"
#include "support/SharedServicesFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Two numbered lists of the same format (ls1 and ls2), one plain paragraph
// between them.
const char* const kTwoLists =
    "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}"
    "{\\*\\listtable{\\list\\listsimple{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext\\'02\\'00.;}"
    "{\\levelnumbers\\'01;}\\fi-360\\li720}\\listid1}"
    "{\\list\\listsimple{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext\\'02\\'00.;}"
    "{\\levelnumbers\\'01;}\\fi-360\\li720}\\listid2}}"
    "{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}{\\listoverride\\listid2\\ls2}}"
    "\\pard\\ls1 One\\par\\pard\\ls1 Two\\par\\pard Plain\\par"
    "\\pard\\ls2 Three\\par\\pard\\ls2 Four\\par\\pard\\ls2 Five\\par}";

// Keeps one document at a time and serves it as the active one, so that commands run by number act
// on it. Caret and Run both refresh the selection's formats, so the next command finds the state
// of the paragraph the caret is in.
class ListSwitchCommandsTest : public SharedServicesTest {
protected:
    void SetUp() override {
        SharedServicesTest::SetUp();
        FreeListGallery();
        Options().Loose.ListGallery.clear();
        Options().Internal.DefBulList = Options().Internal.DefNumList = Options().Internal.DefOutlList = 0;
    }
    void TearDown() override {
        // Goes first because the ActiveDocument hook holds a plain pointer to Doc, which the next
        // line destroys.
        ResetDocShellServices();
        Doc.reset();
        FreeListGallery();
        SharedServicesTest::TearDown();
    }
    TDoc& Open(const std::string& rtf) {
        // With a window, as the registry opens one: only such a document keeps undo steps.
        Doc = std::make_unique<TDoc>();
        TDocOpeningOptions o;
        o.Source = kSourceMemory;
        o.Format = 0;
        // The buffer points into the caller's string, which need only last for this call, as
        // OpenDocument reads it here.
        o.Buffer = reinterpret_cast<const uint8_t*>(rtf.data());
        o.Length = static_cast<int32_t>(rtf.size());
        EXPECT_TRUE(OpenDocument(*Doc, o));
        TDoc* doc = Doc.get();
        // The hook captures this document's address, so it has to be set again for each document
        // opened.
        DocShellServices().ActiveDocument = [doc] { return doc; };
        return *Doc;
    }
    void Caret(int32_t par) {
        Doc->SetCaretAt(par, 0, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
        Doc->UpdateSelectionFormats();
    }
    void Run(int32_t id) {
        CommandManager().ExecuteCommand(id);
        Doc->UpdateSelectionFormats();
    }
    // Handles tell whether two paragraphs share one list; List gives the contents, or null for a
    // paragraph of no list. Two lists can have equal contents under different handles.
    TAutoListHandle ListOf(int32_t par) const { return Doc->Par(par).Format[kParList]; }
    const TAutoList* List(int32_t par) const { return Doc->Lists.Get(ListOf(par)); }

    std::unique_ptr<TDoc> Doc;
};

TEST_F(ListSwitchCommandsTest, EachSwitchAppliesItsKindAndTakesItOffAgain) {
    struct Case {
        int32_t Id;
        int32_t Kind;
    };
    for (const Case& c : {Case{9320, 0}, Case{9321, 1}, Case{9322, 2}}) {
        SCOPED_TRACE(c.Id);
        Open("{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}\\pard Plain\\par}");
        Caret(0);
        Run(c.Id);
        ASSERT_NE(List(0), nullptr);
        EXPECT_EQ(List(0)->Kind(), c.Kind);
        EXPECT_TRUE(AutoListsEqual(*List(0), ListGallery().Entry(ListGallery().DefaultEntry(c.Kind)),
                                   TStartNumbers::Compare));
        // Applying the list is a single undo step. Taking it off adds another, which is why two
        // Undo calls follow to get back to the paragraph as opened.
        EXPECT_EQ(UndoList(*Doc).size(), 1u);
        Run(c.Id);
        EXPECT_EQ(List(0), nullptr) << "the same kind again takes the list off";
        Undo(*Doc);
        Undo(*Doc);
        EXPECT_EQ(List(0), nullptr);
    }
}

TEST_F(ListSwitchCommandsTest, AnotherKindReplacesTheListAndAnEqualListIsReused) {
    Open(kTwoLists);
    Caret(0);
    // End() moves up by one for each list added to the document, so before + 1 below means exactly
    // one new list.
    const TAutoListHandle before = Doc->Lists.End();
    Run(9320);
    ASSERT_NE(List(0), nullptr);
    EXPECT_EQ(List(0)->Kind(), 0) << "numbering becomes bullets";
    const TAutoListHandle bullets = ListOf(0);
    EXPECT_EQ(Doc->Lists.End(), before + 1);
    // Paragraph 4 belongs to the second numbered list, so this run has to find the bullets made
    // for paragraph 0 by their contents.
    Caret(4);
    Run(9320);
    EXPECT_EQ(ListOf(4), bullets) << "the document's equal list, not a second copy";
    EXPECT_EQ(Doc->Lists.End(), before + 1);
}

TEST_F(ListSwitchCommandsTest, TheDropDownsChoiceAppliesEvenOverTheSameKind) {
    Open(kTwoLists);
    Caret(0);
    TCommandManager& m = CommandManager();
    // Paragraph 0 is numbered already, so the plain switch would take its list off. This state
    // makes the command apply the default instead, and it is reset after each run so that it does
    // not affect later commands.
    m.SetState(kCmdStateApplyListAnyway, true);
    Run(9321);
    m.SetState(kCmdStateApplyListAnyway, false);
    ASSERT_NE(List(0), nullptr);
    EXPECT_TRUE(AutoListsEqual(*List(0), ListGallery().Entry(ListGallery().DefaultEntry(1)), TStartNumbers::Compare));
    // "no list" chosen in the drop-down takes the list off.
    Options().Internal.DefNumList = -1;
    m.SetState(kCmdStateApplyListAnyway, true);
    Run(9321);
    m.SetState(kCmdStateApplyListAnyway, false);
    EXPECT_EQ(List(0), nullptr);
}

TEST_F(ListSwitchCommandsTest, StartAndResumeNeedAnEarlierParagraphToPartFromOrJoin) {
    Open(kTwoLists);
    struct Case {
        int32_t Par;
        bool Start, Resume;
        const char* Why;
    };
    // Paragraphs 0 and 1 form the first list, 2 is plain, and 3 to 5 form the second. Starting
    // anew needs an earlier item in the same list; resuming needs an earlier list, which paragraph
    // 3 has and paragraph 0 lacks.
    for (const Case& c : std::vector<Case>{{0, false, false, "the first item has nothing before it"},
                                           {2, false, false, "a paragraph of no list"},
                                           {3, false, true, "the first item of the second list"},
                                           {4, true, true, "an item within the second list"}}) {
        SCOPED_TRACE(c.Why);
        Caret(c.Par);
        EXPECT_EQ(CommandManager().IsCommandEnabled(9350), c.Start);
        EXPECT_EQ(CommandManager().IsCommandEnabled(9351), c.Resume);
    }
}

TEST_F(ListSwitchCommandsTest, StartNewListRestartsTheRestOfTheList) {
    Open(kTwoLists);
    const TAutoListHandle second = ListOf(3);
    Caret(4);
    Run(9350);
    EXPECT_EQ(ListOf(3), second) << "paragraphs before the caret stay";
    EXPECT_NE(ListOf(4), second);
    EXPECT_EQ(ListOf(5), ListOf(4)) << "the rest of the list follows";
    // The new list is a separate one with equal levels and start numbers, so its count begins
    // again from the same number.
    EXPECT_TRUE(AutoListsEqual(*List(4), *List(3), TStartNumbers::Compare));
    EXPECT_EQ(ListOf(2), kNoAutoList);
    // One undo step covers all the paragraphs that were moved, 4 and 5 alike.
    Undo(*Doc);
    EXPECT_EQ(ListOf(4), second);
    EXPECT_EQ(ListOf(5), second);
}

TEST_F(ListSwitchCommandsTest, ResumePreviousListJoinsTheEarlierList) {
    Open(kTwoLists);
    const TAutoListHandle first = ListOf(0);
    ASSERT_NE(ListOf(3), first);
    // The caret is in the middle of the second list, yet paragraph 3 before it joins too: resuming
    // takes the whole list, while starting a new one takes only the rest.
    Caret(4);
    Run(9351);
    for (int32_t par : {3, 4, 5})
        EXPECT_EQ(ListOf(par), first) << par;
    EXPECT_EQ(ListOf(2), kNoAutoList) << "the plain paragraph stays out";
    Caret(0);
    // The command is run directly, without asking whether it is enabled, and must still leave the
    // list as it is.
    Run(9351);
    EXPECT_EQ(ListOf(0), first) << "nothing earlier to resume";
}

} // namespace
