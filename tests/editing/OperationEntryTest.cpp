#include "editing/OperationEntry.h"

#include "editing/Operations.h"
#include "editing/Typing.h"

#include "tests/editing/EditingTestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

class OperationEntryTest : public EditingTest {
protected:
    void SetUp() override {
        EditingTest::SetUp();
        BuildFromScript("par\ntext \"Hello world\"\npar\ntext \"Second\"\n", {.Caret = TCaretAt{0, 5}});
        DocShellServices().Calls.clear();
    }
};

TEST(OperationTableTest, NamesFollowTheTableAndTheirArguments) {
    struct Case {
        uint8_t Code;
        uint8_t Entry2;
        uint8_t Name;
        const char* Why;
    };
    for (const Case& c : std::vector<Case>{
             {kOpChangePageSettings, 0, 1, "change page settings"},
             {kOpInputText, 0, 15, "text input"},
             {kOpInputContentStream, 0, 15, "a content stream is text input too"},
             {kOpReplaceRangeWithText, 0, 15, "replacing is text input"},
             {kOpDeleteText, 0, 20, "delete text"},
             {kOpPasteRezudiDude, 0, 13, "paste"},
             {kOpResetToStyleFormat, 0, 5, "reset paragraphs: format paragraph"},
             {kOpResetToStyleFormat, 1, 9, "reset characters: font format"},
             {kOpStepParAttribute, 5, 5, "step kinds below 6: format paragraph"},
             {kOpStepParAttribute, 6, 60, "step kind 6: Lists"},
             {kOpStepParAttribute, 7, 60, "step kind 7: Lists"},
             {kOpConvertText, 0, 29, "keyboard layouts"},
             {kOpConvertText, 3, 32, "kind 3: invert case"},
             {kOpChangeMarkText, 0, 0, "stays operation"},
             {kOpMoveParagraphs, 0, 61, "move paragraphs"},
             {kOpConvertNotes, 0, 62, "footnotes/endnotes"},
         }) {
        SCOPED_TRACE(c.Why);
        const uint8_t entry2 = c.Entry2;
        EXPECT_EQ(OperationNameIndex(c.Code, TCommandArgs{nullptr, nullptr, &entry2}), c.Name);
    }
}

TEST(OperationTableTest, EveryCodeHasItsRowAndOnlyThreeKeepTheView) {
    std::vector<int> keeping;
    for (int code = 0; code < kEditOperationCount; ++code) {
        const TEditOperationInfo& info = EditOperationInfo(static_cast<uint8_t>(code));
        EXPECT_EQ(info.Code, code);
        EXPECT_LT(info.NameIndex, kOperationNameCount);
        if (info.KeepsView)
            keeping.push_back(code);
    }
    EXPECT_EQ(keeping, (std::vector<int>{0, 5, 11}));
    EXPECT_THROW(EditOperationInfo(60), std::out_of_range);
}

TEST(OperationTableTest, StyleListNameDependsOnTheChangedStyles) {
    struct TInfo {
        const void* ChangedStyles;
    };
    int list = 0;
    const TInfo with{&list}, without{nullptr};
    EXPECT_EQ(OperationNameIndex(kOpFormatStyleList, TCommandArgs{&with}), 8);
    EXPECT_EQ(OperationNameIndex(kOpFormatStyleList, TCommandArgs{&without}), 7);
}

TEST(CommandArgsTest, MissingEntriesReadAsNullAndZero) {
    const int32_t number = 7;
    const TCommandArgs args{&number, nullptr};
    EXPECT_EQ(args.High(), 1);
    EXPECT_EQ(args.Int(0), 7);
    EXPECT_EQ(args.Entry(1), nullptr);
    EXPECT_EQ(args.Entry(4), nullptr); // code 24 with four entries passes null as the fifth
    EXPECT_EQ(args.Word(3), 0);
    EXPECT_EQ(args.String(2), "");
    EXPECT_THROW((TCommandArgs{nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}), std::invalid_argument);
}

TEST_F(OperationEntryTest, TypedCharacterIsOneOperationWithOneRefresh) {
    const std::vector<std::string> before = Streams(*m_doc);
    Type("X");

    EXPECT_EQ(Text(*m_doc, 0), "HelloX world");
    EXPECT_EQ(m_doc->Caret, (TTextPos{0, 6, 0, 0}));
    EXPECT_EQ(ShellCalls("PushStatus"), 1) << "one refresh per operation";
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
        ExecuteCommand(*m_doc, c.Code, TCommandArgs{});
        EXPECT_FALSE(m_doc->Flag(kFlagOperationCommitted));
        EXPECT_TRUE(UndoList(*m_doc).empty());
        EXPECT_FALSE(m_doc->Modified);
        EXPECT_EQ(ShellCalls("PushStatus"), 0);
        EXPECT_EQ(DocShellServices().SensitiveCount, 0);
    }
}

TEST_F(OperationEntryTest, EmptyTextRecordsNothing) {
    Type("");
    EXPECT_FALSE(m_doc->Flag(kFlagOperationCommitted));
    EXPECT_TRUE(UndoList(*m_doc).empty());
}

TEST_F(OperationEntryTest, FailingCommandKeepsItsChangeWithoutUndo) {
    SetCommandRoutine(kOpFormatTabs, [](TCommandContext& c) {
        TMemory x;
        x.SetData("Z", 1);
        c.Doc.PrepareTypingFormat(c.Doc.Caret, TDoc::TTypingStart::Continue);
        InsertPlainText(c.Doc, x, c.Doc.Caret, 0);
        throw std::runtime_error("command failed");
    });
    EXPECT_THROW(ExecuteCommand(*m_doc, kOpFormatTabs, TCommandArgs{}), std::runtime_error);
    EXPECT_EQ(Text(*m_doc, 0), "HelloZ world");
    EXPECT_TRUE(UndoList(*m_doc).empty());
    EXPECT_EQ(CurrentOperation(*m_doc), nullptr);
    // Left entered for the emergency save of the exception hook.
    EXPECT_EQ(DocShellServices().SensitiveCount, 1);
    EXPECT_TRUE(m_doc->Flag(kFlagEditOperationRunning));
}

TEST_F(OperationEntryTest, KeepViewCodesCommitWithoutScrolling) {
    SetCommandRoutine(kOpShrinkPageCount, [](TCommandContext& c) {
        TMemory x;
        x.SetData("Z", 1);
        c.Doc.PrepareTypingFormat(c.Doc.Caret, TDoc::TTypingStart::Continue);
        InsertPlainText(c.Doc, x, c.Doc.Caret, 0);
    });
    ExecuteCommand(*m_doc, kOpShrinkPageCount, TCommandArgs{});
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
        const uint16_t flags = 0;
        ExecuteCommand(c.Doc, kOpInputText, TCommandArgs{&x, &flags});
        c.Doc.PrepareTypingFormat(c.Doc.Caret, TDoc::TTypingStart::Continue);
        InsertPlainText(c.Doc, x, c.Doc.Caret, 0);
    });
    ExecuteCommand(*m_doc, kOpFormatTabs, TCommandArgs{});
    ASSERT_EQ(UndoList(*m_doc).size(), 2u);
    EXPECT_EQ(UndoList(*m_doc)[0]->NameIndex, 15);
    EXPECT_EQ(UndoList(*m_doc)[1]->NameIndex, 6);
    EXPECT_EQ(Text(*m_doc, 0), "HelloQQ world");
}

TEST_F(OperationEntryTest, ResizeDuringTheOperationAsksForAFullRefresh) {
    int resized = 0;
    EditingShellHooks().WindowResizedDuringOperation = [&](TDoc&) { ++resized; };
    SetCommandRoutine(kOpFormatTabs, [](TCommandContext& c) { c.Doc.SetFlag(kFlagResizedDuringOperation, true); });
    ExecuteCommand(*m_doc, kOpFormatTabs, TCommandArgs{});
    EXPECT_EQ(resized, 1);
    EXPECT_FALSE(m_doc->Flag(kFlagResizedDuringOperation));
}

TEST_F(OperationEntryTest, HeadlessDocumentRecordsNothing) {
    TDoc headless(THeadless::Yes);
    BuildDocumentFromScript("par\ntext \"abc\"\n", headless);
    headless.SetCaretAt(0, 1, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
    TMemory x;
    x.SetData("Z", 1);
    const uint16_t flags = 0;
    ExecuteCommand(headless, kOpInputText, TCommandArgs{&x, &flags});
    EXPECT_EQ(Text(headless, 0), "aZbc");
    EXPECT_TRUE(UndoList(headless).empty());
    EXPECT_FALSE(headless.Flag(kFlagOperationCommitted));
}

} // namespace
