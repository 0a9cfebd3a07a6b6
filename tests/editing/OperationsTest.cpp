/*
 * Checks the undo list by building operations step by step, without the command entry. An
 * operation is begun, takes steps, is ended, finished and committed; Undo and Redo then move
 * UndoPos, the index of the last operation in effect, with -1 for none. Marks and links on the
 * committed operations decide how many of them go together in one call. The Modified flag follows
 * from comparing UndoPos with the position at the last save.
 */
#include "document/DocScript.h"
#include "document/Document.h"
#include "editing/Operations.h"
#include "editing/TextSteps.h"
#include "editing/UndoServices.h"
#include "foundation/settings/OptionsHolder.h"

#include "tests/support/SharedServicesFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class OperationsTest : public SharedServicesTest {
protected:
    void SetUp() override {
        SharedServicesTest::SetUp();
        ResetUndoServices();
        m_groupUndo = Options().GroupUndo;
        NewDoc();
    }
    void NewDoc() {
        // The document is headless and still gets undo entries, because these cases open and
        // commit the operations themselves; run through ExecuteCommand, such a document records
        // nothing.
        m_doc = std::make_unique<TDoc>(THeadless::Yes);
        BuildDocumentFromScript("par\ntext \"x\"\npar\ntext \"y\"\n", *m_doc);
        m_doc->RebuildSectionRanges();
        m_doc->Caret = TTextPos{0, 0, 0, 0};
    }
    void TearDown() override {
        m_doc.reset();
        Options().GroupUndo = m_groupUndo;
        ResetUndoServices();
        SharedServicesTest::TearDown();
    }

    // One operation that inserts one character, committed, then marked by
    // hand as a word or a space character. The undo list only groups
    // operations so marked; the document window's key handling sets the
    // marks after each typed character (tested with the window), these tests
    // check the grouping that given marks lead to.
    void InsertMarked(char c) {
        TDoc& doc = *m_doc;
        auto op = std::make_unique<TOperation>(doc, 15);
        BeginOperation(doc, op.get());
        auto step = std::make_unique<TInsDelOperation>(doc, false);
        step->StartParagraph = doc.Caret.Par;
        step->StartOffset = doc.Caret.Offset;
        step->Content.AppendByte(static_cast<uint8_t>(c));
        // Redo carries out the insertion the first time too. GetPosition, read after it, gives the
        // place behind the new character, which becomes the caret, so in a row of calls each
        // character lands behind the one before.
        step->Redo();
        doc.Caret = step->GetPosition();
        doc.Selection.SetSingle(doc.Caret.Par, doc.Caret.Offset, doc.Caret.Par, doc.Caret.Offset);
        AddSubOperation(doc, std::move(step));
        EndOperation(doc);
        op->Finish();
        CommitOperation(doc, std::move(op));
        // The commit has taken over the operation and op is empty, so the marks are set on the
        // entry in the list.
        TOperation& last = *UndoList(doc).back();
        (c == ' ' ? last.SpaceChar : last.WordChar) = 1;
    }
    void InsertMarked(const std::string& text) {
        for (char c : text)
            InsertMarked(c);
    }
    void MoveCaret(int32_t par, int32_t offset) {
        m_doc->Caret = TTextPos{par, offset, 0, 0};
        m_doc->Selection.SetSingle(par, offset, par, offset);
    }
    std::string Text(int32_t par) {
        const TPar& p = m_doc->Par(par);
        return std::string(reinterpret_cast<const char*>(p.PlainText().Data()), p.CharCount() - 1);
    }

    std::unique_ptr<TDoc> m_doc;
    bool m_groupUndo = true;
};

TEST_F(OperationsTest, GroupedUndoTakesBackCharactersMarkedAsTypedWordByWord) {
    struct Case {
        bool Group;
        const char* Inserted;
        std::vector<std::string> AfterEachUndo;
        std::vector<std::string> AfterEachRedo;
    };
    // On undo a space goes with the word after it, on redo with the word before it. Undoing "ab
    // cd" takes back the space together with "cd" and leaves "ab", while the first redo brings
    // "ab" back with its space and stops at "ab ". With grouping off, each character is an undo of
    // its own.
    for (const Case& c : std::vector<Case>{
             {true, "ab cd", {"ab", ""}, {"ab ", "ab cd"}},
             {true, "ab ", {""}, {"ab "}},
             {false, "ab c", {"ab ", "ab", "a", ""}, {"a", "ab", "ab ", "ab c"}},
         }) {
        SCOPED_TRACE(c.Inserted);
        NewDoc();
        Options().GroupUndo = c.Group;
        InsertMarked(c.Inserted);
        for (const std::string& expected : c.AfterEachUndo) {
            Undo(*m_doc);
            EXPECT_EQ(Text(0), expected + "x");
        }
        EXPECT_FALSE(CanUndo(*m_doc));
        for (const std::string& expected : c.AfterEachRedo) {
            Redo(*m_doc);
            EXPECT_EQ(Text(0), expected + "x");
        }
        EXPECT_FALSE(CanRedo(*m_doc));
    }
}

TEST_F(OperationsTest, MarkedCharactersDoNotGroupAcrossParagraphsOrWithDeletions) {
    InsertMarked("ab");
    MoveCaret(1, 0);
    InsertMarked("cd");
    // The list holds a, b, c, d, and this undo takes d and c but stops at the change of paragraph.
    // Entry 1, marked below, is the b; as a deletion it no longer groups with the a, so two more
    // undos are needed.
    Undo(*m_doc);
    EXPECT_EQ(Text(1), "y");
    EXPECT_EQ(Text(0), "abx");
    // An operation marked as a deletion does not join the insertions before it.
    UndoList(*m_doc)[1]->IsDeletion = 1;
    Undo(*m_doc);
    EXPECT_EQ(Text(0), "ax");
    Undo(*m_doc);
    EXPECT_EQ(Text(0), "x");
}

TEST_F(OperationsTest, JoinedOperationsGoTogetherWhateverTheGrouping) {
    Options().GroupUndo = false;
    MoveCaret(1, 0);
    InsertMarked("c");
    MoveCaret(0, 0);
    InsertMarked("a");
    // The mark belongs on the later of the two. It holds although grouping is off and the
    // insertions are in different paragraphs, and Redo follows it as well: one call brings back
    // both.
    UndoList(*m_doc).back()->JoinedWithPrevious = 1;
    Undo(*m_doc);
    EXPECT_EQ(Text(0), "x");
    EXPECT_EQ(Text(1), "y");
    EXPECT_EQ(m_doc->UndoPos, -1);
    Redo(*m_doc);
    EXPECT_EQ(Text(0), "ax");
    EXPECT_EQ(Text(1), "cy");
}

TEST_F(OperationsTest, SavedMarkerDecidesTheModifiedFlag) {
    Options().GroupUndo = false;
    auto save = [this] {
        m_doc->SavedUndoPos = m_doc->UndoPos;
        m_doc->SetModified(false);
    };
    // Save, type, undo: back at the saved state.
    save();
    InsertMarked("a");
    EXPECT_TRUE(m_doc->Modified);
    Undo(*m_doc);
    EXPECT_FALSE(m_doc->Modified);
    Redo(*m_doc);
    EXPECT_TRUE(m_doc->Modified);

    // Save, undo, type: the saved state is cut off and never comes back.
    save();
    Undo(*m_doc);
    EXPECT_TRUE(m_doc->Modified);
    InsertMarked("b");
    // Without this the flag would go wrong: the saved position was 0, typing b after the undo puts
    // a new entry at 0, and the document would pass for saved although the saved text had the a.
    EXPECT_EQ(m_doc->SavedUndoPos, kNoUndoMarker);
    Undo(*m_doc);
    EXPECT_TRUE(m_doc->Modified);
    Undo(*m_doc);
    EXPECT_TRUE(m_doc->Modified);
}

TEST_F(OperationsTest, ClearingTheHistoryKeepsTheMarkerOfTheCurrentState) {
    Options().GroupUndo = false;
    InsertMarked("ab");
    Undo(*m_doc);
    m_doc->SavedUndoPos = m_doc->UndoPos; // saved with "a"
    m_doc->SetModified(false);
    // Entry 0, the a, is dropped and b becomes entry 0, so both the undo position and the saved
    // marker move from 0 to -1. They must move together, or undoing b would no longer be
    // recognized as a return to the saved state.
    ClearUndoHistory(*m_doc);
    EXPECT_EQ(m_doc->UndoPos, -1);
    EXPECT_EQ(m_doc->SavedUndoPos, -1);
    ASSERT_EQ(UndoList(*m_doc).size(), 1u); // the redo tail stays
    Redo(*m_doc);
    EXPECT_TRUE(m_doc->Modified);
    Undo(*m_doc);
    EXPECT_FALSE(m_doc->Modified);
    EXPECT_EQ(Text(0), "ax");
    ClearRedoHistory(*m_doc);
    EXPECT_FALSE(CanRedo(*m_doc));
}

TEST_F(OperationsTest, AnOperationWithoutStepsIsNeverCommitted) {
    auto op = std::make_unique<TOperation>(*m_doc, 20);
    BeginOperation(*m_doc, op.get());
    EndOperation(*m_doc);
    op->Finish();
    CommitOperation(*m_doc, std::move(op));
    EXPECT_TRUE(UndoList(*m_doc).empty());
    EXPECT_EQ(m_doc->UndoPos, -1);
    EXPECT_FALSE(m_doc->Modified);
    EXPECT_EQ(LastOperationSerial(*m_doc), 0u);
}

TEST_F(OperationsTest, StepsUnderANullOperationAreNotRecorded) {
    auto op = std::make_unique<TOperation>(*m_doc, 15);
    BeginOperation(*m_doc, op.get());
    // A null operation suspends recording until its own EndOperation. The enclosing operation
    // stays open underneath, which is why two ends follow.
    BeginOperation(*m_doc, nullptr);
    EXPECT_TRUE(IsRecordingSuspended(*m_doc));
    auto step = std::make_unique<TInsDelOperation>(*m_doc, false);
    step->Content.AppendByte('z');
    step->Redo();
    AddSubOperation(*m_doc, std::move(step));
    EndOperation(*m_doc);
    EndOperation(*m_doc);
    EXPECT_TRUE(op->IsEmpty());
    EXPECT_EQ(Text(0), "zx"); // the change stays
}

TEST_F(OperationsTest, SerialsAndTheRedoTail) {
    InsertMarked("a");
    const uint32_t first = LastOperationSerial(*m_doc);
    MoveCaret(1, 0);
    InsertMarked("b");
    EXPECT_EQ(LastOperationSerial(*m_doc), first + 1);
    EXPECT_EQ(NextRedoSerial(*m_doc), 0u);
    Undo(*m_doc);
    EXPECT_EQ(NextRedoSerial(*m_doc), first + 1);
    // Typing after an undo cuts off the redo tail, here b. Its serial is not given out again: c
    // gets first + 2 although the list has only two entries.
    InsertMarked("c");
    ASSERT_EQ(UndoList(*m_doc).size(), 2u);
    EXPECT_EQ(LastOperationSerial(*m_doc), first + 2);
    UndoAll(*m_doc);
    EXPECT_EQ(Text(0), "x");
    EXPECT_EQ(Text(1), "y");
    RedoAll(*m_doc);
    EXPECT_EQ(Text(0), "ax");
    EXPECT_EQ(Text(1), "cy");
}

TEST_F(OperationsTest, UndoAllOnAnEmptyListStillRefreshes) {
    UndoAll(*m_doc);
    EXPECT_EQ(m_doc->UndoPos, -1);
    EXPECT_FALSE(m_doc->Modified);
}

TEST_F(OperationsTest, LongOperationsShowProgress) {
    std::vector<std::string> shown;
    UndoServices().StartProgress = [&shown](int32_t, const std::string& text) { shown.push_back(text); };
    // Progress starts at 50 steps. The operation with 49 shows nothing, the one with 50 reports
    // once on undo and once on redo, with the name at index 20 in the text.
    for (int steps : {49, 50}) {
        auto op = std::make_unique<TOperation>(*m_doc, 20);
        BeginOperation(*m_doc, op.get());
        for (int i = 0; i < steps; ++i)
            AddSubOperation(*m_doc, std::make_unique<TNullOperation>(*m_doc, 0));
        EndOperation(*m_doc);
        CommitOperation(*m_doc, std::move(op));
        Undo(*m_doc);
        Redo(*m_doc);
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"Undoing delete text ...", "Redoing delete text ..."}));
}

TEST_F(OperationsTest, LinkedOperationsUndoTogether) {
    auto other = std::make_unique<TDoc>(THeadless::Yes);
    BuildDocumentFromScript("par\ntext \"q\"\n", *other);
    Options().GroupUndo = false;
    InsertMarked("a");
    // InsertMarked and MoveCaret work on m_doc, so the second document takes its place for a
    // moment.
    std::swap(m_doc, other);
    MoveCaret(0, 0);
    InsertMarked("b");
    std::swap(m_doc, other);
    TOperation& here = *UndoList(*m_doc).back();
    TOperation& there = *UndoList(*other).back();
    here.LinkedOperation = &there;
    there.LinkedOperation = &here;
    Undo(*m_doc);
    EXPECT_EQ(other->UndoPos, -1);
    Redo(*m_doc);
    EXPECT_EQ(other->UndoPos, 0);
    // Freeing one half unlinks the other.
    other.reset();
    // Had the link stayed, the next Undo would follow a pointer to a freed operation. The
    // reference named there is equally dead from here on.
    EXPECT_EQ(here.LinkedOperation, nullptr);
    Undo(*m_doc);
    EXPECT_EQ(Text(0), "x");
}

TEST(OperationNamesTest, NamesAreTheMenuTexts) {
    struct Case { int Index; const char* Name; };
    for (const Case& c : std::vector<Case>{{0, "operation"}, {15, "text input"}, {21, "Drag & Drop"},
                                           {23, "Find/Replace"}, {29, "convert between keyboard layouts"},
                                           {33, "change case (sentence)"}, {48, "Table Of Contents"},
                                           {62, "footnotes/endnotes"}, {63, "thesaurus"}}) {
        SCOPED_TRACE(c.Index);
        // Operations keep their name as an index into this table, so a name added in the middle
        // would shift the ones behind it; the size of 64 allows indices 0 to 63.
        EXPECT_EQ(OperationNames[static_cast<size_t>(c.Index)], c.Name);
    }
    EXPECT_EQ(OperationNames.size(), 64u);
}

} // namespace
