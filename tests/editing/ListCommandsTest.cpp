/*
 * Runs the list commands against small scripted documents and reads the outcome back from
 * paragraph formats, labels and text. A typical test builds a document, adds a list to its table,
 * points paragraphs or styles at that list and then calls ExecuteCommand or a query function.
 * Assigning a list by hand leaves the labels as they were, so a label is read after a command, an
 * undo or a RenumberLists call. Undo is checked by comparing model snapshots or by reading single
 * slots again. Message and list dialogs are replaced by callbacks held in shared hooks.
 */
#include "editing/ListCommands.h"

#include "document/Styles.h"
#include "editing/ListNumbers.h"
#include "editing/StyleSteps.h"
#include "foundation/ui/MessageBoxes.h"

#include "tests/editing/EditingTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class ListCommandsTest : public EditingTest {
protected:
    void TearDown() override {
        // Both hooks can hold lambdas that capture locals of a test body by reference. Emptying
        // them here keeps a later test from calling into a frame that is gone. The
        // cancelled-dialog test also depends on finding no list dialog installed.
        SetMessageDialog(nullptr);
        SetListDialog(nullptr);
        EditingTest::TearDown();
    }

public:
    // A numbered outline list whose levels indent by 360 twips each.
    TAutoListHandle AddNumberedList(int32_t start = 1) {
        auto list = std::make_unique<TAutoList>();
        for (int32_t level = 0; level < kListLevelCount; ++level) {
            TListLevel& l = list->Levels[static_cast<size_t>(level)];
            l.NumberFormat = kFormatArabic;
            l.StartNumber = start;
            // A unit in LevelText equal to a level index is a placeholder for that level's number;
            // other units are literal. Each level here names just itself, so a first item at level
            // 2 reads "1." and not "1.1.1.".
            l.LevelText = {static_cast<char16_t>(level), u'.'};
            // Level n gets a left indent of 360 * (n + 1), and the first-line indent of -360 takes
            // one step back. The label of level 2 therefore starts at 1080 - 360 = 720 while its
            // text starts at 1080.
            l.LevelParFormat[kParLeftIndent] = 360 * (level + 1);
            l.LevelParFormat[kParFirstIndent] = -360;
        }
        // The table takes over the list and the unique_ptr is empty afterwards, so tests reach the
        // list again through the returned handle.
        return m_doc->Lists.Add(std::move(list));
    }
    // Gives the same levels under a different handle. The tests for equal lists need exactly this:
    // two lists that compare equal but count separately.
    TAutoListHandle AddCopyOf(TAutoListHandle handle) {
        auto copy = std::make_unique<TAutoList>();
        copy->AssignLevels(*m_doc->Lists.Get(handle));
        return m_doc->Lists.Add(std::move(copy));
    }
    // Writes the two slots directly, outside any operation. No undo step is recorded, the
    // paragraph's indents stay as they are, and its label is stale until something renumbers.
    void SetList(int32_t par, TAutoListHandle list, int32_t level = 0) {
        m_doc->Par(par).Format[kParList] = list;
        m_doc->Par(par).Format[kParListLevel] = level;
    }
    int32_t Slot(int32_t par, int slot) { return m_doc->Par(par).Format[slot]; }
    // Returns "-" both for a missing marker and for one without characters, so a caller cannot
    // tell the two apart. The trailing tab that follows a number is part of the result, as in
    // "1.\t".
    std::u16string Label(int32_t par) {
        TPar* label = m_doc->Par(par).ListMarker.get();
        if (!label || label->CharCount() == 0)
            return u"-";
        label->BuildWideText();
        std::u16string text;
        for (int32_t i = 0; i < label->CharCount(); ++i)
            text += label->WideChar(i);
        return text;
    }
};

// --- Applying a list ------------------------------------------------------------

TEST_F(ListCommandsTest, ApplyingAListTakesTypedMarkersOffTheParagraphs) {
    struct Case { std::string Typed, Left; };
    // The cases draw the line between a marker and ordinary text. A marker needs white space after
    // it, so "-x" and "10.5 m" stay whole, while "- 5" loses its dash although a number follows.
    // Something must also remain behind the marker: "- " on its own is kept.
    for (const Case& c : std::vector<Case>{{"1. Alpha", "Alpha"},
                                           {"2. Beta", "Beta"},
                                           {"a) x", "x"},
                                           {"(iv) y", "y"},
                                           {"10.5 m", "10.5 m"},
                                           {"- x", "x"},
                                           {"-\tx", "x"},
                                           {"- 5", "5"},
                                           {"-x", "-x"},
                                           {"* star", "star"},
                                           {"> quoted", "quoted"},
                                           {"- ", "- "},
                                           {"Plain words", "Plain words"}}) {
        SCOPED_TRACE(c.Typed);
        BuildFromScript("par\ntext \"" + c.Typed + "\"\n");
        const TAutoListHandle list = AddNumberedList();
        // Offset 3 lies just behind the marker in "1. Alpha". When those three characters go, a
        // caret left at its old offset could end up beyond the text of a short paragraph such as
        // "x".
        Caret(0, 3);
        ExecuteCommand(*m_doc, TApplyListArgs{list});
        EXPECT_EQ(Text(*m_doc, 0), c.Left);
        EXPECT_EQ(Slot(0, kParList), list);
        EXPECT_LE(m_doc->Caret.Offset, m_doc->Par(0).CharCount()) << "the caret follows the deleted characters";
    }
}

TEST_F(ListCommandsTest, IndentDepthsBecomeListLevels) {
    struct Case { std::vector<int32_t> Lefts; std::vector<int32_t> Levels; const char* Why; };
    // The distinct left indents of the selection are ranked in ascending order and the rank
    // becomes the level: 0, 720 and 1440 give 0, 1 and 2, and the second 720 gives 1 again. With a
    // single depth there is nothing to rank, so 720 stays at level 0.
    for (const Case& c : std::vector<Case>{{{0, 720, 1440, 720}, {0, 1, 2, 1}, "three depths rank as levels"},
                                           {{720, 720}, {0, 0}, "one depth keeps the levels"}}) {
        SCOPED_TRACE(c.Why);
        std::string script;
        for (int32_t left : c.Lefts)
            script += "par left=" + std::to_string(left) + "\ntext \"item\"\n";
        BuildFromScript(script);
        const TAutoListHandle list = AddNumberedList();
        Select(0, 0, static_cast<int32_t>(c.Lefts.size()) - 1, 4);
        ExecuteCommand(*m_doc, TApplyListArgs{list});
        for (size_t p = 0; p < c.Levels.size(); ++p) {
            EXPECT_EQ(Slot(static_cast<int32_t>(p), kParList), list);
            EXPECT_EQ(Slot(static_cast<int32_t>(p), kParListLevel), c.Levels[p]) << "paragraph " << p;
            // The old indents serve for the ranking and are then replaced by the list's own. The
            // paragraph that stood at 1440 gets level 2 and moves to 360 * 3 = 1080, and the one
            // at 0 moves to 360.
            EXPECT_EQ(Slot(static_cast<int32_t>(p), kParLeftIndent), 360 * (c.Levels[p] + 1))
                << "the level's indent";
        }
    }
}

TEST_F(ListCommandsTest, NewItemsTakeTheIndentsTheListsItemsShare) {
    BuildFromScript("par left=900 first=-300\ntext \"one\"\npar\ntext \"two\"\n");
    const TAutoListHandle list = AddNumberedList();
    // The level itself says 360 and -360, but the existing item stands at 900 and -300. The new
    // item must follow its neighbour in the list, so the expected values differ from the level's
    // on purpose.
    SetList(0, list);
    Caret(1, 0);
    ExecuteCommand(*m_doc, TApplyListArgs{list});
    EXPECT_EQ(Slot(1, kParLeftIndent), 900);
    EXPECT_EQ(Slot(1, kParFirstIndent), -300);
    // Nothing here calls RenumberLists, so the label also shows that applying a list renumbers by
    // itself.
    EXPECT_EQ(Label(1), u"2.\t");
}

TEST_F(ListCommandsTest, ApplyingAListUndoesExactly) {
    BuildFromScript("par\ntext \"1. one\"\npar\ntext \"2. two\"\npar\ntext \"three\"\n");
    const TAutoListHandle list = AddNumberedList();
    // Taken after the list is in the table, so the snapshot contains it and undoing has to take
    // back just the command's own work: deleted markers, list slots and indents.
    const TModelSnapshot before = SnapshotOf(*m_doc);
    Select(0, 0, 1, 3);
    ExecuteCommand(*m_doc, TApplyListArgs{list});
    EXPECT_EQ(Texts(*m_doc), (std::vector<std::string>{"one", "two", "three"}));
    // The typed "1. " and "2. " are gone from the text and come back as labels, while the third
    // paragraph lies outside the selection and keeps its text.
    EXPECT_EQ(Label(0), u"1.\t");
    EXPECT_EQ(Label(1), u"2.\t");
    const TModelSnapshot after = SnapshotOf(*m_doc);
    Undo(*m_doc);
    EXPECT_EQ(SnapshotOf(*m_doc), before);
    EXPECT_EQ(Label(0), u"-");
    Redo(*m_doc);
    EXPECT_EQ(SnapshotOf(*m_doc), after);
}

TEST_F(ListCommandsTest, ParagraphsOfAStyleWithAListAreLeftAlone) {
    BuildFromScript("style Listed\npar style=Listed\ntext \"styled\"\npar\ntext \"plain\"\n");
    const TAutoListHandle styleList = AddNumberedList();
    // The list goes into the style after the paragraphs are built, and paragraph 0's own slot is
    // not written. The command must look at the style to know that the paragraph already has a
    // list; finding kNoAutoList in the slot afterwards proves it was skipped.
    Styles()[StyleIndex("Listed")].ParFormat[kParList] = styleList;
    const TAutoListHandle list = AddNumberedList();
    Select(0, 0, 1, 5);
    ExecuteCommand(*m_doc, TApplyListArgs{list});
    EXPECT_EQ(Slot(0, kParList), kNoAutoList);
    EXPECT_EQ(Slot(1, kParList), list);
}

// --- Styles imported from another document ---------------------------------------

// Regression: an imported style lost its list between two documents.
TEST_F(ListCommandsTest, StylesImportedFromAnotherDocumentKeepTheirListsShared) {
    BuildFromScript("style OutlineA\nstyle OutlineB\npar\ntext \"numbered\"\n");
    const TAutoListHandle own = AddNumberedList();
    SetList(0, own);
    // Moving the document out lets BuildFromScript fill m_doc with the second one. From here on
    // Styles() means the source document, and target has to stay alive as long as the style list
    // built on it.
    std::unique_ptr<TDoc> target = std::move(m_doc);
    BuildFromScript("style OutlineA\nstyle OutlineB\npar\ntext \"source\"\n");
    const TAutoListHandle outline = AddNumberedList();
    for (const char* name : {"OutlineA", "OutlineB"})
        Styles()[StyleIndex(name)].ParFormat[kParList] = outline;

    // A working style list tied to the destination. List handles belong to one document, so the
    // import cannot carry the source's handle over; it has to copy the list into the destination's
    // table and point the styles at that copy.
    TStyleList copy(target.get());
    TImportStylesInfo info(Styles());
    info.Mode = TImportStylesInfo::kReplaceExisting;
    info.StylesToImport = {StyleIndex("OutlineA"), StyleIndex("OutlineB")};
    ASSERT_TRUE(copy.Import(info, false));
    const TAutoListHandle a = copy[copy.IndexOfKeyName("OutlineA")].ParFormat[kParList];
    const TAutoListHandle b = copy[copy.IndexOfKeyName("OutlineB")].ParFormat[kParList];
    ASSERT_NE(target->Lists.Get(a), nullptr) << "a list of the destination";
    EXPECT_EQ(a, b) << "styles that shared a list share its copy";
    // The destination already holds an equal list, used by its numbered paragraph. Were the styles
    // joined to it, that paragraph and the imported styles would share one list and changing it
    // would affect both.
    EXPECT_NE(a, own) << "the equal list of the destination's text is not taken over";
    EXPECT_TRUE(AutoListsEqual(*target->Lists.Get(a), *m_doc->Lists.Get(outline), TStartNumbers::Compare));

    // Source and destination are now the same document, so the handle remains valid and no copy is
    // needed. Index 0 is the style just imported into the new list.
    TStyleList sameDocument(m_doc.get());
    TImportStylesInfo again(Styles());
    again.StylesToImport = {StyleIndex("OutlineA")};
    ASSERT_TRUE(sameDocument.Import(again, false));
    EXPECT_EQ(sameDocument[0].ParFormat[kParList], outline) << "within one document the list stays";
}

// --- Taking paragraphs out of lists -----------------------------------------------

TEST_F(ListCommandsTest, LeavingAListRestoresTheIndentsAround) {
    struct Case { std::string Script; int32_t Left; const char* Why; };
    const std::string items = "par list=number left=360\ntext \"a\"\npar list=number left=360\ntext \"b\"\n";
    // The paragraph directly before the removed items decides if it is no list item itself.
    // Otherwise the first one after them does, and without either the style's indent applies. In
    // the third case "z" is a list item and blocks the way to "x" with 720, so the 100 of "y" is
    // taken.
    for (const Case& c : std::vector<Case>{
             {"par left=720\ntext \"before\"\n" + items + "par left=100\ntext \"after\"\n", 720,
              "the paragraph just before"},
             {items + "par left=100\ntext \"after\"\n", 100, "none before: the first after"},
             {"par left=720\ntext \"x\"\npar list=number\ntext \"z\"\n" + items + "par left=100\ntext \"y\"\n",
              100, "the one before is not adjacent but the one after qualifies"},
             {items, 0, "none at all: the style's own"}}) {
        SCOPED_TRACE(c.Why);
        BuildFromScript(c.Script);
        int32_t first = 0;
        // The scripts put zero, one or two paragraphs before the items, so the first item is found
        // by its text. The loop has no bound: a new case must contain a paragraph reading exactly
        // "a".
        while (Text(*m_doc, first) != "a")
            ++first;
        // Both items leave together and must get the same indent. The second one may not take its
        // indent from the first, which was an item of the list a moment before.
        Select(first, 0, first + 1, 1);
        const TModelSnapshot before = SnapshotOf(*m_doc);
        ExecuteCommand(*m_doc, TRemoveListFromSelectionArgs{});
        EXPECT_EQ(Slot(first, kParList), kNoAutoList);
        EXPECT_EQ(Slot(first, kParLeftIndent), c.Left);
        EXPECT_EQ(Slot(first + 1, kParLeftIndent), c.Left);
        EXPECT_EQ(Label(first), u"-");
        Undo(*m_doc);
        EXPECT_EQ(SnapshotOf(*m_doc), before);
    }
}

TEST_F(ListCommandsTest, RemovingAListClearsItsStylesAndParagraphs) {
    BuildFromScript("style Listed\npar list=number\ntext \"a\"\npar style=Listed\ntext \"b\"\npar\ntext \"c\"\n");
    const TAutoListHandle list = m_doc->Par(0).Format[kParList];
    // Paragraph 1 has the list through its style alone. Removing the list thus has to clear the
    // style as well as the formats of paragraphs that name it directly, and one undo has to bring
    // both back.
    Styles()[StyleIndex("Listed")].ParFormat[kParList] = list;
    ExecuteCommand(*m_doc, TRemoveListArgs{list});
    EXPECT_FALSE(StyleUsesList(*m_doc, list));
    EXPECT_EQ(Slot(0, kParList), kNoAutoList);
    EXPECT_TRUE(ParagraphsOfList(*m_doc, list, kListScopeAll).empty());
    Undo(*m_doc);
    EXPECT_TRUE(StyleUsesList(*m_doc, list));
    EXPECT_EQ(Slot(0, kParList), list);
}

// --- A new list, a list's definition and its number size --------------------------------

TEST_F(ListCommandsTest, StartingANewListRestartsTheNumbers) {
    BuildFromScript("par list=number\ntext \"a\"\npar list=number\ntext \"b\"\npar list=number\ntext \"c\"\n");
    const TAutoListHandle list = m_doc->Par(0).Format[kParList];
    RenumberLists(*m_doc);
    // A bare caret in "b" moves that one paragraph to a new list. "c" stays behind in the old list
    // and closes up from "3." to "2.", so the two lists interleave.
    Caret(1, 0);
    ExecuteCommand(*m_doc, TStartNewListArgs{list});
    EXPECT_NE(Slot(1, kParList), list);
    EXPECT_EQ(Slot(0, kParList), list);
    EXPECT_EQ(Label(0), u"1.\t");
    EXPECT_EQ(Label(1), u"1.\t") << "the new list counts from its start";
    EXPECT_EQ(Label(2), u"2.\t");
    Undo(*m_doc);
    EXPECT_EQ(Label(1), u"2.\t");
}

TEST_F(ListCommandsTest, FormattingAListGivesItsItemsTheChangedIndents) {
    BuildFromScript("par\ntext \"a\"\npar\ntext \"b\"\n");
    const TAutoListHandle list = AddNumberedList();
    SetList(0, list, 0);
    SetList(1, list, 1);
    TAutoList definition;
    // Starting from a copy of the current levels leaves exactly two differences for the command to
    // find: the left indent of level 1 and the number format of level 0.
    definition.AssignLevels(*m_doc->Lists.Get(list));
    definition.Levels[1].LevelParFormat[kParLeftIndent] = 2000;
    definition.Levels[0].NumberFormat = kFormatUpperRoman;
    ExecuteCommand(*m_doc, TFormatAutoListArgs{list, &definition});
    // SetList wrote no indents into the items, so the 2000 can come just from the command, which
    // passes a changed level indent on to the items at that level.
    EXPECT_EQ(Slot(1, kParLeftIndent), 2000);
    // The handle stays the same and the list behind it changes, so paragraphs need no new
    // reference. Undo must restore the list's definition and also the labels made from it.
    EXPECT_EQ(m_doc->Lists.Get(list)->Levels[0].NumberFormat, kFormatUpperRoman);
    EXPECT_EQ(Label(0), u"I.\t");
    Undo(*m_doc);
    EXPECT_EQ(m_doc->Lists.Get(list)->Levels[0].NumberFormat, kFormatArabic);
    EXPECT_EQ(Label(0), u"1.\t");
}

TEST_F(ListCommandsTest, NumberSizeStepsByFifteenPercentWithinLimits) {
    struct Case { int32_t Size; bool Larger; int32_t Expected; };
    // The step is 15 percent but no smaller than 4, and the result is held between 2 and 2000. So
    // 100 grows by 15 to 115, 10 shrinks by 4 to 6 rather than by 1.5, 5 would reach 1 and is
    // raised to 2, and 1999 stops at 2000.
    for (const Case& c : std::vector<Case>{{24, false, 20},
                                           {24, true, 28},
                                           {10, false, 6},
                                           {5, false, 2},
                                           {2, false, 2},
                                           {100, true, 115},
                                           {1999, true, 2000},
                                           {2000, true, 2000}}) {
        SCOPED_TRACE(std::to_string(c.Size) + (c.Larger ? " larger" : " smaller"));
        BuildFromScript("par list=number\ntext \"a\"\n");
        const TAutoListHandle list = m_doc->Par(0).Format[kParList];
        m_doc->Lists.Get(list)->Levels[0].MarkerFormat[kCharSize] = c.Size;
        const bool changes = c.Expected != c.Size;
        // With TApplyChange::No the function just answers whether a step would have an effect. At
        // a limit, such as 2 made smaller, the answer is false.
        EXPECT_EQ(ChangeListNumberSize(*m_doc, c.Larger, TApplyChange::No), changes);
        EXPECT_EQ(m_doc->Lists.Get(list)->Levels[0].MarkerFormat[kCharSize], c.Size) << "asking changes nothing";
        ExecuteCommand(*m_doc, TChangeListNumberSizeArgs{static_cast<uint8_t>(c.Larger)});
        EXPECT_EQ(m_doc->Lists.Get(list)->Levels[0].MarkerFormat[kCharSize], c.Expected);
        // The size was set directly on the list, so the count covers the command alone. A command
        // that changes nothing must not leave an empty undo step.
        EXPECT_EQ(UndoCount(), changes ? 1u : 0u);
    }
}

TEST_F(ListCommandsTest, NumberSizeWithoutALevelSizeStartsFromTheParagraphMarks) {
    BuildFromScript("par list=number\ntext \"a\" size=10\npar list=number\ntext \"b\" size=20\n");
    m_doc->Par(0).Normalize();
    const TAutoListHandle list = m_doc->Par(0).Format[kParList];
    TCharFormat mark0, mark1;
    m_doc->CharFormatInParagraph(0, m_doc->Par(0).CharCount(), mark0);
    m_doc->CharFormatInParagraph(1, m_doc->Par(1).CharCount(), mark1);
    // The level has no size of its own here, so the sizes at the paragraph marks stand in and the
    // smaller one is the starting point. The step from it is the minimum of 4.
    const int32_t smallest = std::min(mark0[kCharSize], mark1[kCharSize]);
    Select(0, 0, 1, 1);
    ExecuteCommand(*m_doc, TChangeListNumberSizeArgs{0});
    EXPECT_EQ(m_doc->Lists.Get(list)->Levels[0].MarkerFormat[kCharSize], smallest - 4);
}

// --- Equal lists nearby -------------------------------------------------------------------

TEST_F(ListCommandsTest, APastedEqualListJoinsOnlyTheListJustBeforeIt) {
    struct Case { int32_t Gap; bool Joins; const char* Why; };
    // A list of several items is joined if the pasted paragraph follows it directly; a single
    // paragraph in between is enough to prevent it.
    for (const Case& c : std::vector<Case>{{0, true, "directly after the list"},
                                           {1, false, "a paragraph between them"},
                                           {30, false, "30 paragraphs after a list of several items"}}) {
        SCOPED_TRACE(c.Why);
        std::string script = "par list=number\ntext \"a\"\npar list=number\ntext \"b\"\npar list=number\ntext \"c\"\n";
        for (int32_t i = 0; i < c.Gap; ++i)
            script += "par\ntext \"gap\"\n";
        script += "par\ntext \"pasted\"\n";
        BuildFromScript(script);
        const TAutoListHandle list = m_doc->Par(0).Format[kParList];
        const TAutoListHandle pasted = AddCopyOf(list);
        // Three items and the gap come first, so the pasted paragraph has index 3 without a gap
        // and 33 with a gap of 30.
        const int32_t p = 3 + c.Gap;
        SetList(p, pasted);
        RenumberLists(*m_doc);
        ASSERT_EQ(Label(p), u"1.\t");
        EXPECT_EQ(FindEquivalentList(*m_doc, pasted, ParagraphsOfList(*m_doc, pasted, kListScopeAll)),
                  c.Joins ? list : kNoAutoList);
        // The merge changes the document and so runs inside an operation. It is also called for
        // the cases that must not join, where it has to leave the paragraph in its own list. No
        // renumbering follows by hand, yet a joined item goes from "1." to "4.".
        TOperation op(*m_doc, 0);
        BeginOperation(*m_doc, &op);
        MergeEquivalentLists(*m_doc, nullptr, pasted);
        EndOperation(*m_doc);
        EXPECT_EQ(Slot(p, kParList), c.Joins ? list : pasted);
        EXPECT_EQ(Label(p), c.Joins ? u"4.\t" : u"1.\t");
    }
}

TEST_F(ListCommandsTest, AListOfOneItemNearbyOrABulletListAnywhereQualifies) {
    struct Case { std::string First; int32_t Gap; bool Joins; const char* Why; };
    // The item is paragraph 0 and the pasted one is paragraph 1 + Gap. A gap of 9 puts them 10
    // apart, which still counts as near; a gap of 12 puts them 13 apart, which does not. Bullets
    // have no count to disturb, and 31 apart still qualifies.
    for (const Case& c : std::vector<Case>{{"number", 9, true, "one item within ten paragraphs"},
                                           {"number", 12, false, "one item further away"},
                                           {"bullet", 30, true, "a bullet list anywhere in the story"}}) {
        SCOPED_TRACE(c.Why);
        std::string script = "par list=" + c.First + "\ntext \"a\"\n";
        for (int32_t i = 0; i < c.Gap; ++i)
            script += "par\ntext \"gap\"\n";
        script += "par\ntext \"pasted\"\n";
        BuildFromScript(script);
        const TAutoListHandle list = m_doc->Par(0).Format[kParList];
        const TAutoListHandle pasted = AddCopyOf(list);
        SetList(1 + c.Gap, pasted);
        EXPECT_EQ(FindEquivalentList(*m_doc, pasted, ParagraphsOfList(*m_doc, pasted, kListScopeAll)),
                  c.Joins ? list : kNoAutoList);
    }
}

TEST_F(ListCommandsTest, AListWithOtherStartNumbersOrAStyleIsNoEqual) {
    BuildFromScript("par list=number\ntext \"a\"\npar\ntext \"pasted\"\n");
    const TAutoListHandle list = m_doc->Par(0).Format[kParList];
    const TAutoListHandle pasted = AddCopyOf(list);
    m_doc->Lists.Get(pasted)->Levels[0].StartNumber = 5;
    SetList(1, pasted);
    EXPECT_EQ(FindEquivalentList(*m_doc, pasted, ParagraphsOfList(*m_doc, pasted, kListScopeAll)), kNoAutoList);
    // With the start number back at 1 the two lists are equal and adjacent again and would join.
    // The second result therefore depends on the style reference alone.
    m_doc->Lists.Get(pasted)->Levels[0].StartNumber = 1;
    Styles()[0].ParFormat[kParList] = list;
    EXPECT_EQ(FindEquivalentList(*m_doc, pasted, ParagraphsOfList(*m_doc, pasted, kListScopeAll)), kNoAutoList)
        << "a list a style refers to";
}

// --- Selections and levels -----------------------------------------------------------------

TEST_F(ListCommandsTest, LevelFormatsAndListInSelection) {
    BuildFromScript("par list=number left=400\ntext \"a\"\npar list=number left=400\ntext \"b\"\n"
                    "par list=number level=1 left=800\ntext \"c\"\npar list=number level=1 left=900\ntext \"d\"\n");
    const TAutoListHandle list = m_doc->Par(0).Format[kParList];
    std::array<TParFormat, 9> pars;
    std::array<TCharFormat, 9> chars;
    GetListLevelFormats(*m_doc, list, pars, chars);
    // A slot keeps its value when the items of the level agree on it, as with 400 twice. 800
    // against 900 at level 1 gives kUndefinedAttr. The list slot is undefined although the items
    // share it, so the result describes formatting without membership.
    EXPECT_EQ(pars[0][kParLeftIndent], 400);
    EXPECT_EQ(pars[1][kParLeftIndent], kUndefinedAttr) << "differing slots are undefined";
    EXPECT_EQ(pars[0][kParList], kUndefinedAttr);
    EXPECT_EQ(pars[2][kParLeftIndent], kUndefinedAttr) << "a level without items";

    Select(0, 0, 1, 1);
    // A level number asks whether the selected items are at that level. kUndefinedAttr does not
    // mean "any level": it matches a selection of mixed levels, so it fails for two items at level
    // 0 and succeeds once level 1 is included.
    EXPECT_TRUE(ListInSelection(*m_doc, list, 0));
    EXPECT_FALSE(ListInSelection(*m_doc, list, kUndefinedAttr));
    Select(0, 0, 3, 1);
    EXPECT_TRUE(ListInSelection(*m_doc, list, kUndefinedAttr));
    EXPECT_FALSE(ListInSelection(*m_doc, AddNumberedList(), kUndefinedAttr)) << "a list without paragraphs";
}

// --- The style-controlled question -----------------------------------------------------------

TEST_F(ListCommandsTest, AStyleControlledListIsNotEditableAndOffersTheStyle) {
    BuildFromScript("style Steps\npar style=Steps\ntext \"a\"\npar\ntext \"b\"\n");
    const TAutoListHandle list = AddNumberedList();
    const int32_t steps = StyleIndex("Steps");
    Styles()[steps].ParFormat[kParList] = list;
    Styles()[steps].ParFormat[kParListLevel] = 2;

    std::vector<std::string> questions;
    SetMessageDialog([&questions](const TShownMessage& m) {
        questions.push_back(m.Text);
        return TMessageAnswer(kResultYes);
    });
    std::string caption;
    int32_t level = -1;
    // The request works in both directions: Caption and Level arrive filled in, ChosenList and
    // ChosenLevel are the answer, and returning true confirms the dialog.
    SetListDialog([&](TDoc&, TListDialogRequest& request) {
        caption = request.Caption;
        level = request.Level;
        // ChosenList is one below the handle, so handle 1 is answered as 0.
        request.ChosenList = static_cast<int32_t>(list - 1);
        request.ChosenLevel = 4;
        return true;
    });
    // Paragraph 1 has no list style, so its format may be edited and no question may appear. This
    // is checked first, while the list of questions is still empty.
    Caret(1, 0);
    EXPECT_TRUE(ListFormatEditable(*m_doc));
    EXPECT_TRUE(questions.empty());

    Caret(0, 0);
    EXPECT_FALSE(ListFormatEditable(*m_doc));
    ASSERT_EQ(questions.size(), 1u);
    const std::string& q = questions[0];
    // Finding the sentence at position 0 with a search limited to position 0 is a test for a
    // prefix. The style's name must then appear in two further places.
    EXPECT_EQ(q.rfind("The list format of the selected paragraphs is style-controlled.", 0), 0u);
    EXPECT_NE(q.find("select the associated \"Steps\" style"), std::string::npos);
    EXPECT_NE(q.find("characteristics of the \"Steps\" style right now?"), std::string::npos);
    EXPECT_EQ(caption, "\"Steps\" Style - List Format");
    EXPECT_EQ(level, 2) << "the style's own level is shown";
    const TStyle& style = Styles()[steps];
    // The dialog chose the very list the style had, yet the style ends up with another handle. The
    // query still returned false, since the change went to the style and not to the paragraphs.
    EXPECT_NE(style.ParFormat[kParList], list) << "the style takes a new list";
    EXPECT_TRUE(m_doc->Lists.Get(style.ParFormat[kParList]));
    EXPECT_EQ(style.ParFormat[kParListLevel], 4);
    EXPECT_EQ(UndoCount(), 1u);
}

TEST_F(ListCommandsTest, NoAnswerOrACancelledDialogChangesNothing) {
    BuildFromScript("style Steps\npar style=Steps\ntext \"a\"\n");
    const TAutoListHandle list = AddNumberedList();
    Styles()[StyleIndex("Steps")].ParFormat[kParList] = list;
    // Two ways to the same outcome: No ends at the question, while Yes goes on to the list dialog,
    // and with no handler installed that counts as cancelled. Both must leave the style and the
    // undo stack as they were.
    for (uint16_t answer : {kResultNo, kResultYes}) {
        SetMessageDialog([answer](const TShownMessage&) { return TMessageAnswer(answer); });
        EXPECT_FALSE(ListFormatEditable(*m_doc));
        EXPECT_EQ(Styles()[StyleIndex("Steps")].ParFormat[kParList], list);
        EXPECT_EQ(UndoCount(), 0u);
    }
}

} // namespace
