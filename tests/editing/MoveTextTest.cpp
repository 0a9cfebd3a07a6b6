#include "tests/editing/EditingTestSupport.h"

#include <gtest/gtest.h>

namespace {

class MoveTextTest : public EditingTest {
protected:
    void Move(TTextPos a, TTextPos b, TTextPos t, uint16_t flags) {
        TDragMoveTextArgs args;
        args.Start = &a;
        args.End = &b;
        args.Target = &t;
        args.Flags = flags;
        ExecuteCommand(*m_doc, args);
    }
    // Undo gives back the streams as they were, redo the moved ones.
    void ExpectUndoRedo(const TModelSnapshot& before) {
        const TModelSnapshot after = SnapshotOf(*m_doc);
        Undo(*m_doc);
        EXPECT_EQ(SnapshotOf(*m_doc), before);
        Redo(*m_doc);
        EXPECT_EQ(SnapshotOf(*m_doc), after);
    }
};

TTextPos P(int32_t par, int32_t offset) { return TTextPos{par, offset, 0, 0}; }

struct TMoveCase {
    const char* Name;
    TTextPos A, B, T;
    uint16_t Flags;
    std::vector<std::string> Expected;
};

constexpr const char* kTwoPars = "par\ntext \"abcdef\"\npar\ntext \"ghij\"\n";

TEST_F(MoveTextTest, MovesTextAndUndoRestoresStreams) {
    const TMoveCase cases[] = {
        {"forwards in a paragraph", P(0, 0), P(0, 2), P(0, 5), 0, {"cdeabf", "ghij"}},
        {"backwards into the paragraph above", P(1, 1), P(1, 3), P(0, 1), 0, {"ahibcdef", "gj"}},
        {"across a paragraph mark", P(0, 4), P(1, 1), P(1, 3), 0, {"abcdhief", "gj"}},
    };
    for (const TMoveCase& c : cases) {
        SCOPED_TRACE(c.Name);
        BuildFromScript(kTwoPars);
        const TModelSnapshot before = SnapshotOf(*m_doc);
        Move(c.A, c.B, c.T, c.Flags);
        EXPECT_EQ(Texts(*m_doc), c.Expected);
        EXPECT_EQ(UndoCount(), 1u);
        ExpectUndoRedo(before);
    }
}

TEST_F(MoveTextTest, SmartSpacingKeepsOneBlankBetweenWords) {
    BuildFromScript("par\ntext \"the quick brown fox\"\n");
    const TModelSnapshot before = SnapshotOf(*m_doc);
    // "brown " to the end of the paragraph, selected at its new place.
    Move(P(0, 10), P(0, 16), P(0, 19), 0x0020 | 0x0002);
    EXPECT_EQ(Texts(*m_doc), (std::vector<std::string>{"the quick fox brown"}));
    const TFragment sel = m_doc->Selection.First();
    EXPECT_EQ(sel.Start.Offset, 14);
    EXPECT_EQ(sel.End.Offset, 19);
    EXPECT_EQ(m_doc->Caret.Offset, 19);
    ExpectUndoRedo(before);
}

TEST_F(MoveTextTest, CaretGoesToStartOrEndOfMovedText) {
    BuildFromScript(kTwoPars);
    Move(P(0, 0), P(0, 2), P(0, 5), 0);
    EXPECT_EQ(m_doc->Caret.Offset, 3);
    BuildFromScript(kTwoPars);
    Move(P(0, 0), P(0, 2), P(0, 5), 0x1000);
    EXPECT_EQ(m_doc->Caret.Offset, 5);
}

TEST_F(MoveTextTest, RefusedMovesRecordNothing) {
    const TMoveCase cases[] = {
        {"empty range", P(0, 2), P(0, 2), P(1, 0), 0, {}},
        {"onto its own end", P(0, 1), P(0, 3), P(0, 3), 0, {}},
        {"into itself", P(0, 1), P(0, 4), P(0, 2), 0, {}},
    };
    for (const TMoveCase& c : cases) {
        SCOPED_TRACE(c.Name);
        BuildFromScript(kTwoPars);
        const TModelSnapshot before = SnapshotOf(*m_doc);
        Move(c.A, c.B, c.T, c.Flags);
        EXPECT_EQ(SnapshotOf(*m_doc), before);
        EXPECT_EQ(UndoCount(), 0u);
    }
}

TEST_F(MoveTextTest, LastParagraphMarkStaysInPlace) {
    BuildFromScript(kTwoPars);
    const TModelSnapshot before = SnapshotOf(*m_doc);
    // The whole last paragraph, mark included, to the document's start.
    Move(P(1, 0), P(1, 5), P(0, 0), 0);
    EXPECT_EQ(Texts(*m_doc), (std::vector<std::string>{"ghijabcdef", ""}));
    ExpectUndoRedo(before);
}

} // namespace
