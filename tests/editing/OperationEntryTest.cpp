/*
 * Drives editing commands through ExecuteCommand and checks what comes of them: one undo entry and
 * one shell refresh when a routine records steps, nothing when it records none. The arguments
 * carry the operation's code; the code selects a routine and a table row with the name and the
 * view behaviour. Cases that need a special course of events install a routine of their own for
 * some code and then run it. Static assertions cover the argument types, so a wrong type fails the
 * build and not a run.
 */
#include "editing/OperationEntry.h"

#include "document/Styles.h"
#include "editing/Operations.h"
#include "editing/StyleSteps.h"
#include "editing/Typing.h"

#include "tests/editing/EditingTestSupport.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace {

class OperationEntryTest : public EditingTest {
protected:
    void SetUp() override {
        EditingTest::SetUp();
        // The caret stands behind "Hello", so a character typed first lands at offset 5 and moves
        // the caret to 6.
        BuildFromScript("par\ntext \"Hello world\"\npar\ntext \"Second\"\n", {.Caret = TCaretAt{0, 5}});
        DocShellServices().Calls.clear();
    }
};

TEST(OperationTableTest, NamesFollowTheTableAndTheirArguments) {
    struct Case {
        TCommandArgs Args;
        uint8_t Name;
        const char* Why;
    };
    // For some codes the name depends on the contents of the arguments. Converting text takes 29
    // plus the kind, as kinds 0 and 3 give 29 and 32, and resetting to the style takes 9 for
    // characters and 5 for paragraphs.
    for (const Case& c : std::vector<Case>{
             {TChangePageSettingsArgs{}, 1, "change page settings"},
             {TInputTextArgs{}, 15, "text input"},
             {TInputContentStreamArgs{}, 15, "a content stream is text input too"},
             {TReplaceRangeWithTextArgs{}, 15, "replacing is text input"},
             {TDeleteTextArgs{}, 20, "delete text"},
             {TPasteRezudiDudeArgs{}, 13, "paste"},
             {TResetToStyleFormatArgs{.Characters = 0}, 5, "reset paragraphs: format paragraph"},
             {TResetToStyleFormatArgs{.Characters = 1}, 9, "reset characters: font format"},
             {TStepParAttributeArgs{.Kind = 5}, 5, "step kinds below 6: format paragraph"},
             {TStepParAttributeArgs{.Kind = 6}, 60, "step kind 6: Lists"},
             {TStepParAttributeArgs{.Kind = 7}, 60, "step kind 7: Lists"},
             {TConvertTextArgs{.Kind = 0}, 29, "keyboard layouts"},
             {TConvertTextArgs{.Kind = 3}, 32, "kind 3: invert case"},
             {TChangeMarkTextArgs{}, 0, "stays operation"},
             {TMoveParagraphsArgs{}, 61, "move paragraphs"},
             {TConvertNotesArgs{}, 62, "footnotes/endnotes"},
         }) {
        SCOPED_TRACE(c.Why);
        EXPECT_EQ(OperationNameIndex(c.Args), c.Name);
    }
}

TEST(OperationTableTest, EveryCodeHasItsRowAndOnlyThreeKeepTheView) {
    std::vector<int> keeping;
    for (int code = 0; code < kEditOperationCount; ++code) {
        const TEditOperationInfo& info = EditOperationInfo(static_cast<uint8_t>(code));
        // Rows are looked up by code, so a row out of place would give a command the name and view
        // behaviour of another. The first code past the table, 60, throws here, while
        // ExecuteCommand accepts it and does nothing.
        EXPECT_EQ(info.Code, code);
        EXPECT_LT(info.NameIndex, kOperationNameCount);
        if (info.KeepsView)
            keeping.push_back(code);
    }
    EXPECT_EQ(keeping, (std::vector<int>{0, 5, 11}));
    EXPECT_THROW(EditOperationInfo(60), std::out_of_range);
}

TEST(OperationTableTest, StyleListNameDependsOnTheChangedStyles) {
    TFormatStyleListInfo with, without;
    with.NewStyles = new TStyleList;
    // Only an info with a NewStyles list gives 8. An info without one and arguments without any
    // info both give 7, so the lookup of the name has to cope with a null pointer.
    EXPECT_EQ(OperationNameIndex(TFormatStyleListArgs{&with}), 8);
    EXPECT_EQ(OperationNameIndex(TFormatStyleListArgs{&without}), 7);
    EXPECT_EQ(OperationNameIndex(TFormatStyleListArgs{}), 7);
}

// A command's arguments are built only from what it reads, at the width it
// reads them; a routine is installed only for its own code's arguments.
template <class A, class... Entries>
concept BuildsFrom = requires(Entries... entries) { A{entries...}; };
// The concept tries a braced list, where C++ forbids narrowing, so an int32_t offered for 16-bit
// flags makes it false instead of being cut down silently. This first assertion shows that the
// concept can be true; without it the negative ones below could hold for a wrong reason.
static_assert(BuildsFrom<TInputTextArgs, const TMemory*, uint16_t>);
static_assert(!BuildsFrom<TInputTextArgs, const TMemory*, int32_t>, "an int32_t where 16-bit flags are read");
static_assert(!BuildsFrom<TInputTextArgs, const TMemory*, const uint16_t*>, "a pointer where a value is read");
static_assert(!BuildsFrom<TApplyStyleArgs, int64_t>, "a wider style index");
static_assert(!BuildsFrom<TFormatParagraphsArgs, std::nullptr_t, std::nullptr_t, const TCharFormat*>,
              "a character format where a paragraph format is read");
static_assert(!std::is_constructible_v<TCommandArgs, const TMemory*>, "no untyped entries");

template <uint8_t Code, class Routine>
concept InstallsFor = requires(Routine routine) { SetCommandRoutine<Code>(routine); };
// A mismatch has to show in the declaration of SetCommandRoutine. An error that arises only inside
// its body would stop the build instead of making the concept false.
static_assert(InstallsFor<kOpInputText, void (*)(TCommandContext&, const TInputTextArgs&)>);
static_assert(!InstallsFor<kOpInputText, void (*)(TCommandContext&, const TDeleteTextArgs&)>,
              "another code's arguments");

TEST(CommandArgsTest, TheArgumentsNameTheirOperation) {
    const TMemory text;
    const TCommandArgs args = TInputTextArgs{&text, kInsertUtf16};
    EXPECT_EQ(args.Code(), kOpInputText);
    ASSERT_NE(args.Get<TInputTextArgs>(), nullptr);
    EXPECT_EQ(args.Get<TInputTextArgs>()->Text, &text);
    EXPECT_EQ(args.Of<kOpInputText>().Flags, kInsertUtf16);
    EXPECT_EQ(args.Get<TInputContentStreamArgs>(), nullptr) << "not the arguments of another code";
    EXPECT_EQ(TCommandArgs(TConvertNotesArgs{}).Code(), kOpConvertNotes);
}

TEST_F(OperationEntryTest, TypedCharacterIsOneOperationWithOneRefresh) {
    const std::vector<std::string> before = Streams(*m_doc);
    Type("X");

    EXPECT_EQ(Text(*m_doc, 0), "HelloX world");
    EXPECT_EQ(m_doc->Caret, (TTextPos{0, 6, 0, 0}));
    EXPECT_EQ(ShellCalls("PushStatus"), 1) << "one refresh per operation";
    // The committed flag outlasts the command, while both running flags must be down again; a
    // failing command leaves the edit one set.
    EXPECT_TRUE(m_doc->Flag(kFlagOperationCommitted));
    EXPECT_FALSE(m_doc->Flag(kFlagEditOperationRunning));
    EXPECT_FALSE(m_doc->Flag(kFlagOperationRunning));
    ASSERT_EQ(UndoList(*m_doc).size(), 1u);
    EXPECT_EQ(UndoList(*m_doc).back()->NameIndex, 15);
    EXPECT_TRUE(m_doc->Modified);
    EXPECT_EQ(DocShellServices().SensitiveCount, 0);

    const std::vector<std::string> after = Streams(*m_doc);
    Undo(*m_doc);
    EXPECT_EQ(Streams(*m_doc), before);
    Redo(*m_doc);
    EXPECT_EQ(Streams(*m_doc), after);
}

TEST_F(OperationEntryTest, TypedUtf16CharacterIsOneOperation) {
    const std::vector<std::string> before = Streams(*m_doc);
    TypeWide(u"\u00e9");
    EXPECT_EQ(m_doc->Par(0).CharCount(), 13);
    EXPECT_EQ(m_doc->Caret.Offset, 6);
    EXPECT_EQ(ShellCalls("PushStatus"), 1);
    ASSERT_EQ(UndoList(*m_doc).size(), 1u);
    const std::vector<std::string> after = Streams(*m_doc);
    Undo(*m_doc);
    EXPECT_EQ(Streams(*m_doc), before);
    Redo(*m_doc);
    EXPECT_EQ(Streams(*m_doc), after);
}

TEST_F(OperationEntryTest, NothingIsRecordedWhenNothingChanges) {
    struct Case {
        uint8_t Code;
        const char* Why;
    };
    for (const Case& c : std::vector<Case>{
             {60, "codes above 59 perform nothing"},
             {255, "the highest code"},
             {kOpFormatTabs, "a code without a routine"},
         }) {
        SCOPED_TRACE(c.Why);
        ExecuteCommand(*m_doc, c.Code);
        EXPECT_FALSE(m_doc->Flag(kFlagOperationCommitted));
        EXPECT_TRUE(UndoList(*m_doc).empty());
        EXPECT_FALSE(m_doc->Modified);
        EXPECT_EQ(ShellCalls("PushStatus"), 0);
        EXPECT_EQ(DocShellServices().SensitiveCount, 0);
    }
}

TEST_F(OperationEntryTest, ANumberRunsItsCodeWithEmptyArguments) {
    std::vector<uint8_t> seen;
    // The list stays empty if the routine never runs, so the comparison below also proves the
    // call. A bare number brings default arguments, here all zero.
    SetCommandRoutine<kOpSortParagraphs>([&](TCommandContext& c, const TSortParagraphsArgs& a) {
        seen = {c.Code, static_cast<uint8_t>(a.First), static_cast<uint8_t>(a.Last), a.Descending};
    });
    ExecuteCommand(*m_doc, kOpSortParagraphs);
    EXPECT_EQ(seen, (std::vector<uint8_t>{kOpSortParagraphs, 0, 0, 0}));
}

TEST_F(OperationEntryTest, EmptyTextRecordsNothing) {
    Type("");
    EXPECT_FALSE(m_doc->Flag(kFlagOperationCommitted));
    EXPECT_TRUE(UndoList(*m_doc).empty());
}

// The routine inserts a Z and then throws. ExecuteCommand must undo that step, drop the operation
// and pass the exception on, or the Z would stay in the text without an entry that could remove
// it.
TEST_F(OperationEntryTest, FailingCommandTakesBackItsSteps) {
    SetCommandRoutine(kOpFormatTabs, [](TCommandContext& c) {
        TMemory x;
        x.SetData("Z", 1);
        c.Doc.PrepareTypingFormat(c.Doc.Caret, TDoc::TTypingStart::Continue);
        InsertPlainText(c.Doc, x, c.Doc.Caret, 0);
        throw std::runtime_error("command failed");
    });
    EXPECT_THROW(ExecuteCommand(*m_doc, TFormatTabsArgs{}), std::runtime_error);
    EXPECT_EQ(Text(*m_doc, 0), "Hello world");
    EXPECT_TRUE(UndoList(*m_doc).empty());
    EXPECT_EQ(CurrentOperation(*m_doc), nullptr);
    // Left entered for the emergency save of the exception hook.
    EXPECT_EQ(DocShellServices().SensitiveCount, 1);
    EXPECT_TRUE(m_doc->Flag(kFlagEditOperationRunning));
}

TEST_F(OperationEntryTest, KeepViewCodesCommitWithoutScrolling) {
    // The command's own routine is replaced by one that inserts a character, because only an
    // operation with a step is committed and has a ScrollToCaret to read.
    SetCommandRoutine(kOpShrinkPageCount, [](TCommandContext& c) {
        TMemory x;
        x.SetData("Z", 1);
        c.Doc.PrepareTypingFormat(c.Doc.Caret, TDoc::TTypingStart::Continue);
        InsertPlainText(c.Doc, x, c.Doc.Caret, 0);
    });
    ExecuteCommand(*m_doc, TShrinkPageCountArgs{});
    ASSERT_EQ(UndoList(*m_doc).size(), 1u);
    EXPECT_EQ(UndoList(*m_doc).back()->ScrollToCaret, 0);
    EXPECT_EQ(UndoList(*m_doc).back()->NameIndex, 4);
    EXPECT_FALSE(m_doc->Flag(kFlagKeepView)) << "popped after the commit";

    Type("Y");
    EXPECT_EQ(UndoList(*m_doc).back()->ScrollToCaret, 1);
}

TEST_F(OperationEntryTest, NameOverrideIsTakenOnceAndReset) {
    UndoStoreOf(*m_doc).UndoNameOverride = 21;
    Type("a");
    EXPECT_EQ(UndoList(*m_doc).back()->NameIndex, 21);
    EXPECT_EQ(UndoStoreOf(*m_doc).UndoNameOverride, kNoNameOverride);
    Type("b");
    EXPECT_EQ(UndoList(*m_doc).back()->NameIndex, 15);
}

TEST_F(OperationEntryTest, NestedCallIsCommittedBeforeTheOuterOne) {
    SetCommandRoutine(kOpFormatTabs, [](TCommandContext& c) {
        TMemory x;
        x.SetData("Q", 1);
        // The inner command has an operation of its own and commits it before control returns, so
        // it becomes entry 0 with name 15. The outer routine then adds its step to the outer
        // operation, which becomes entry 1 with name 6. The caret moves with both insertions, from
        // 5 to 7.
        ExecuteCommand(c.Doc, TInputTextArgs{&x, 0});
        c.Doc.PrepareTypingFormat(c.Doc.Caret, TDoc::TTypingStart::Continue);
        InsertPlainText(c.Doc, x, c.Doc.Caret, 0);
    });
    ExecuteCommand(*m_doc, TFormatTabsArgs{});
    ASSERT_EQ(UndoList(*m_doc).size(), 2u);
    EXPECT_EQ(UndoList(*m_doc)[0]->NameIndex, 15);
    EXPECT_EQ(UndoList(*m_doc)[1]->NameIndex, 6);
    EXPECT_EQ(Text(*m_doc, 0), "HelloQQ world");
}

TEST_F(OperationEntryTest, ResizeDuringTheOperationAsksForAFullRefresh) {
    int resized = 0;
    EditingShellHooks().WindowResizedDuringOperation = [&](TDoc&) { ++resized; };
    // The routine raises the flag itself, in place of a window that is resized while the command
    // runs. The flag must be cleared afterwards, or the next command would ask for the refresh
    // again.
    SetCommandRoutine(kOpFormatTabs, [](TCommandContext& c) { c.Doc.SetFlag(kFlagResizedDuringOperation, true); });
    ExecuteCommand(*m_doc, TFormatTabsArgs{});
    EXPECT_EQ(resized, 1);
    EXPECT_FALSE(m_doc->Flag(kFlagResizedDuringOperation));
}

TEST_F(OperationEntryTest, HeadlessDocumentRecordsNothing) {
    TDoc headless(THeadless::Yes);
    BuildDocumentFromScript("par\ntext \"abc\"\n", headless);
    headless.SetCaretAt(0, 1, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
    TMemory x;
    x.SetData("Z", 1);
    // The insertion itself takes place as usual; a headless document just gets no undo entry and
    // no committed flag from ExecuteCommand.
    ExecuteCommand(headless, TInputTextArgs{&x, 0});
    EXPECT_EQ(Text(headless, 0), "aZbc");
    EXPECT_TRUE(UndoList(headless).empty());
    EXPECT_FALSE(headless.Flag(kFlagOperationCommitted));
}

} // namespace
