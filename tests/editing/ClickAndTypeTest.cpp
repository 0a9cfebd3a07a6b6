/*
 * Builds small scripted documents, runs click-and-type records on them as commands, and compares
 * the text, paragraph formats, caret and undo steps that result. Two further tests cover the
 * chosen default language and the jump to the last modification. The document must be built before
 * a record is applied, because the helpers work on the fixture's current document.
 */
#include "editing/ClickAndType.h"

#include "document/TabManager.h"
#include "editing/EditOperations.h"
#include "foundation/text/Languages.h"

#include "tests/editing/EditingTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class ClickAndTypeTest : public EditingTest {
protected:
    // The arguments carry just the address of a local record, so the command has to be finished
    // with it by the time this returns.
    void Apply(int32_t target, std::vector<TClickAndTypeAction> actions) {
        TClickAndTypeRecord record;
        record.TargetPar = target;
        record.Count = static_cast<int32_t>(actions.size());
        for (size_t i = 0; i < actions.size(); ++i)
            record.Actions[i] = actions[i];
        ExecuteCommand(*m_doc, TClickAndTypeArgs{&record});
    }
    // The format slot holds a key into the shared tab manager. Without a table the result is
    // empty; otherwise the type and leader packed into a stop are dropped and its position is
    // kept.
    std::vector<int32_t> TabPositions(int32_t par) {
        std::vector<int32_t> out;
        if (const TTabTable* t = TabManager()->Table(m_doc->Par(par).Format[kParTabTable]))
            for (uint32_t w : t->Stops())
                out.push_back(TabStopPosition(w));
        return out;
    }
};

TEST_F(ClickAndTypeTest, EmptyLinesBelowTheTextEndCentredWithoutListAndTheCaretWhereTheRecordSays) {
    BuildFromScript("par list=bullet\ntext \"item\"\n", {.Caret = TCaretAt{0, 4}});
    const TModelSnapshot before = SnapshotOf(*m_doc);
    // Paragraph 3 does not exist yet: the first action adds three to the single one built, giving
    // indexes 0 to 3. The typed tab then makes offset 1 a valid caret place.
    Apply(3, {{kClickAddParagraphs, 3, 0}, {kClickAlignment, 1, 0}, {kClickTypeTab, 0, 0}, {kClickCaretOffset, 1, 0}});
    ASSERT_EQ(m_doc->StoryCounts[kStoryMain], 4);
    EXPECT_EQ(Texts(*m_doc), (std::vector<std::string>{"item", "", "", "\t"}));
    for (int32_t p = 1; p <= 3; ++p)
        EXPECT_EQ(m_doc->Par(p).Format[kParList], 0) << "paragraph " << p << " takes no list";
    EXPECT_NE(m_doc->Par(0).Format[kParList], 0) << "the clicked paragraph keeps its list";
    EXPECT_EQ(m_doc->Par(3).Format[kParAlignment], 1);
    EXPECT_EQ(m_doc->Par(2).Format[kParAlignment], 0);
    EXPECT_EQ(m_doc->Caret.Par, 3);
    EXPECT_EQ(m_doc->Caret.Offset, 1);
    EXPECT_TRUE(m_doc->Flag(kFlagClickAndTypeApplied));
    EXPECT_EQ(UndoCount(), 1u) << "one undo step";
    Undo(*m_doc);
    EXPECT_EQ(SnapshotOf(*m_doc), before);
}

TEST_F(ClickAndTypeTest, TabStopsAreCutFromTheClickAndOneOfTheRecordsTypeAdded) {
    TBuildOptions options;
    options.Caret = TCaretAt{0, 1};
    options.BeforeLayout = [](TDoc& doc) {
        TTabTable table;
        for (int32_t position : {720, 2880, 4320})
            table.Add(PackTabStop(position, kTabLeft, kLeaderNone));
        doc.Par(0).Format[kParTabTable] = TabManager()->Intern(table);
    };
    BuildFromScript("par\ntext \"a\"\n", options);
    // Cutting from 2880 takes 2880 and 4320 and leaves 720, so the new stop at 3600 becomes index
    // 1. The action of kind 9 must not disturb the stops.
    Apply(0, {{kClickRemoveTabs, 2880, 0}, {kClickSetTab, 3600, kTabRight}, {9, 5, 5}});
    EXPECT_EQ(TabPositions(0), (std::vector<int32_t>{720, 3600}));
    const TTabTable* t = TabManager()->Table(m_doc->Par(0).Format[kParTabTable]);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(TabStopType(t->Stop(1)), kTabRight);
}

TEST_F(ClickAndTypeTest, FirstIndentAloneRecordsOnlyThatSlot) {
    BuildFromScript("par align=right\ntext \"a\"\n", {.Caret = TCaretAt{0, 0}});
    Apply(0, {{kClickFirstIndent, 1440, 0}});
    EXPECT_EQ(m_doc->Par(0).Format[kParFirstIndent], 1440);
    EXPECT_EQ(m_doc->Par(0).Format[kParAlignment], 2);
}

TEST_F(ClickAndTypeTest, TheDefaultLanguageChangesOnceAndUndoes) {
    BuildFromScript("par\ntext \"a\"\n");
    const int32_t plain = m_doc->DefaultCharFormat[kCharLanguage];
    ExecuteCommand(*m_doc, TSetDefaultLanguageArgs{kNoLanguage});
    EXPECT_EQ(UndoCount(), 0u) << "none, which it has already, records nothing";
    ExecuteCommand(*m_doc, TSetDefaultLanguageArgs{1031});
    EXPECT_EQ(m_doc->ChosenLanguage, 1031);
    EXPECT_EQ(m_doc->DefaultCharFormat[kCharLanguage], plain) << "the language of plain text stays";
    EXPECT_EQ(UndoCount(), 1u);
    // This records a second step, so the undos below walk back from 0 to 1031 and then to 0.
    ExecuteCommand(*m_doc, TSetDefaultLanguageArgs{kNoLanguage});
    EXPECT_EQ(m_doc->ChosenLanguage, 0);
    Undo(*m_doc);
    EXPECT_EQ(m_doc->ChosenLanguage, 1031);
    Undo(*m_doc);
    EXPECT_EQ(m_doc->ChosenLanguage, 0);
}

TEST_F(ClickAndTypeTest, GoingBackToTheLastModification) {
    BuildFromScript("par\ntext \"one two three\"\npar\ntext \"four\"\n", {.Caret = TCaretAt{0, 3}});
    Type("X");
    Caret(1, 2);
    Type("Y");
    // Moving the caret away first proves that the jump sets it. Y typed at offset 2 of "four"
    // gives "foYur", hence offset 3.
    Caret(0, 0);
    GoToLastModification(*m_doc);
    EXPECT_EQ(m_doc->Caret.Par, 1);
    EXPECT_EQ(m_doc->Caret.Offset, 3) << "after the last typed character";
    UndoAll(*m_doc);
    Caret(1, 0);
    GoToLastModification(*m_doc);
    EXPECT_EQ(m_doc->Caret.Par, 0);
    EXPECT_EQ(m_doc->Caret.Offset, 3) << "where the first operation started";
}

} // namespace
