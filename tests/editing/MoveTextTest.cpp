/*
 * Exercises editing commands that move, duplicate, join, split and sort text or paragraphs on a
 * document held by the fixture. A typical test builds the document from a small script, takes a
 * snapshot, runs one command through ExecuteCommand, then compares paragraph texts, selection,
 * caret and undo count with literal values. Successful edits mostly end in ExpectUndoRedo, which
 * needs the snapshot taken between building and the command. Message boxes are answered by a
 * handler instead of a user, and their texts are read back where a refusal or a question is
 * expected.
 */
#include "tests/editing/EditingTestSupport.h"

#include "foundation/ui/MessageBoxes.h"

#include <gtest/gtest.h>

namespace {

class MoveTextTest : public EditingTest {
protected:
    // The base fixture is set up first. Clearing the recorded messages then makes Messages() start
    // empty for the test, and the handler answers OK, so a command that shows a message box gets
    // its answer at once.
    void SetUp() override {
        EditingTest::SetUp();
        ClearShownMessages();
        SetMessageDialog([](const TShownMessage&) { return TMessageAnswer(kResultOK); });
    }
    void TearDown() override {
        // The handler is removed before the base teardown, so it does not stay installed after the
        // test that set it.
        SetMessageDialog(nullptr);
        EditingTest::TearDown();
    }
    std::vector<std::string> Messages() {
        std::vector<std::string> out;
        for (const TShownMessage& m : ShownMessages())
            out.push_back(m.Text);
        return out;
    }
    // The command takes pointers to its positions. They point at this function's own by-value
    // parameters, which live until ExecuteCommand has returned, and whatever the command writes
    // through them does not reach the caller's values.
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
        // The moved state must be captured before Undo, since it is what Redo is measured against.
        // One Undo and one Redo are issued, so the command under test must be the latest step and
        // must have recorded itself as a single one. Afterwards the document is back in its edited
        // state.
        const TModelSnapshot after = SnapshotOf(*m_doc);
        Undo(*m_doc);
        EXPECT_EQ(SnapshotOf(*m_doc), before);
        Redo(*m_doc);
        EXPECT_EQ(SnapshotOf(*m_doc), after);
    }
};

// Offsets count from 0 and lie between characters. In "ghij" offset 4 is the end of the text,
// before the paragraph mark, and offset 5 takes the mark in.
TTextPos P(int32_t par, int32_t offset) { return TTextPos{par, offset, 0, 0}; }

// A and B bound the range and T is the target, all three given in the positions of the document
// before the command. Expected holds the paragraph texts afterwards; the refusal test leaves it
// empty and compares snapshots instead.
struct TMoveCase {
    const char* Name;
    TTextPos A, B, T;
    uint16_t Flags;
    std::vector<std::string> Expected;
};

constexpr const char* kTwoPars = "par\ntext \"abcdef\"\npar\ntext \"ghij\"\n";

TEST_F(MoveTextTest, MovesTextAndUndoRestoresStreams) {
    // The target is not adjusted for the text taken out: "ab" moved to offset 5 of "abcdef" lands
    // between e and f, giving "cdeabf". In the third case the range is "ef", the mark and "g"; the
    // rest closes up to "abcdhij", and inserting before j splits it into "abcdhief" and "gj".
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
        // Rebuilding in each pass also resets the undo history, so the count covers this one move.
        EXPECT_EQ(UndoCount(), 1u);
        ExpectUndoRedo(before);
    }
}

TEST_F(MoveTextTest, SmartSpacingKeepsOneBlankBetweenWords) {
    BuildFromScript("par\ntext \"the quick brown fox\"\n");
    const TModelSnapshot before = SnapshotOf(*m_doc);
    // "brown " to the end of the paragraph, selected at its new place.
    Move(P(0, 10), P(0, 16), P(0, 19), 0x0020 | 0x0002);
    // The range 10 to 16 carries its trailing blank, and a plain move would give "the quick
    // foxbrown ". The blank is expected before the word instead, so the text keeps its 19
    // characters and the selection, 14 to 19, covers "brown" without it.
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
    // The moved "ab" occupies offsets 3 to 5 of "cdeabf". With flags 0 the caret stands before it,
    // and with 0x1000, below, behind it.
    EXPECT_EQ(m_doc->Caret.Offset, 3);
    BuildFromScript(kTwoPars);
    Move(P(0, 0), P(0, 2), P(0, 5), 0x1000);
    EXPECT_EQ(m_doc->Caret.Offset, 5);
}

TEST_F(MoveTextTest, RefusedMovesRecordNothing) {
    // A target at the range's end is refused like one inside it, because the text would not change
    // place. Duplicating to that same spot is a real edit, as the duplicate test's first case
    // shows.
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
    // The range runs to offset 5 and so includes the last mark, yet only "ghij" travels. The mark
    // stays behind as an empty last paragraph.
    EXPECT_EQ(Texts(*m_doc), (std::vector<std::string>{"ghijabcdef", ""}));
    ExpectUndoRedo(before);
}

// Builds one paragraph per text. The texts go between quotes unescaped, so they must not contain a
// quote themselves, while a backslash followed by n passes through to the script and becomes a
// line break there.
std::string ParsScript(std::initializer_list<const char*> texts) {
    std::string script;
    for (const char* t : texts)
        script += std::string("par\ntext \"") + t + "\"\n";
    return script;
}

TEST_F(MoveTextTest, DuplicatesTextAndUndoRestoresStreams) {
    // The original stays, so the copy is simply inserted at the target. In the third case "ef",
    // the mark and "g" are added after "ghij", which gives "ghijef" and "g". In the last one the
    // range takes in the final mark, but only "ghij" is copied and no extra paragraph appears.
    const TMoveCase cases[] = {
        {"after itself", P(0, 1), P(0, 3), P(0, 3), 0, {"abcbcdef", "ghij"}},
        {"into another paragraph", P(0, 0), P(0, 2), P(1, 2), 0, {"abcdef", "ghabij"}},
        {"a paragraph mark with it", P(0, 4), P(1, 1), P(1, 4), 0, {"abcdef", "ghijef", "g"}},
        {"the story's last mark stays single", P(1, 0), P(1, 5), P(0, 0), 0, {"ghijabcdef", "ghij"}},
    };
    for (const TMoveCase& c : cases) {
        SCOPED_TRACE(c.Name);
        BuildFromScript(kTwoPars);
        const TModelSnapshot before = SnapshotOf(*m_doc);
        // The case is const, so the command gets the addresses of local copies.
        TTextPos a = c.A, b = c.B, t = c.T;
        ExecuteCommand(*m_doc, TDuplicateTextArgs{nullptr, &a, &b, &t, c.Flags});
        EXPECT_EQ(Texts(*m_doc), c.Expected);
        EXPECT_EQ(UndoCount(), 1u);
        ExpectUndoRedo(before);
    }
}

TEST_F(MoveTextTest, DuplicateKeepsTheCopysFormatAndLeavesMarksWithTheOriginal) {
    BuildFromScript("par\ntext \"ab\"\nbookmark Here\ntext \"cd\" bold\nendbookmark Here\ntext \"ef\"\n");
    const TModelSnapshot before = SnapshotOf(*m_doc);
    const size_t marks = m_doc->FieldsByStart().size();
    TTextPos a = P(0, 2), b = P(0, 4), t = P(0, 6);
    ExecuteCommand(*m_doc, TDuplicateTextArgs{nullptr, &a, &b, &t, 0x0002});
    EXPECT_EQ(Texts(*m_doc), (std::vector<std::string>{"abcdefcd"}));
    // Offset 6 is the copied c, which must be bold like its source, while offset 5 is the plain f
    // before it, so the format must not spread backwards.
    EXPECT_NE(CharSlot(0, 6, kCharBold), 0);
    EXPECT_EQ(CharSlot(0, 5, kCharBold), 0);
    // The bookmark around "cd" is not duplicated with the text, so the number of fields stays as
    // it was.
    EXPECT_EQ(m_doc->FieldsByStart().size(), marks);
    EXPECT_EQ(m_doc->Selection.First().Start.Offset, 6);
    EXPECT_EQ(m_doc->Selection.First().End.Offset, 8);
    ExpectUndoRedo(before);
}

TEST_F(MoveTextTest, JoinKeepsBlankParagraphsBetweenBlocks) {
    BuildFromScript(ParsScript({"one", "two", "", "three", "four", "end"}));
    const TModelSnapshot before = SnapshotOf(*m_doc);
    Select(0, 0, 4, 4);
    ExecuteCommand(*m_doc, TJoinParagraphsArgs{0, 4});
    // The empty paragraph separates two blocks: "one" and "two" are joined with a blank, as are
    // "three" and "four", and the empty one survives between them. "end" lies outside the range 0
    // to 4 and is untouched.
    EXPECT_EQ(Texts(*m_doc), (std::vector<std::string>{"one two", "", "three four", "end"}));
    EXPECT_EQ(m_doc->Selection.First().Start.Par, 0);
    EXPECT_EQ(m_doc->Selection.First().End.Par, 2);
    ExpectUndoRedo(before);
}

TEST_F(MoveTextTest, JoinInsideOneParagraphKeepsDoubleLineBreaks) {
    BuildFromScript(ParsScript({"a\\nb\\n\\nc"}));
    const TModelSnapshot before = SnapshotOf(*m_doc);
    Select(0, 0, 0, 6);
    ExecuteCommand(*m_doc, TJoinParagraphsArgs{0, 0});
    // In the document's text a line break is the character 0x07. The single break after a turns
    // into a blank and the double one after b stays. The literal is cut before "c" because c is a
    // hex digit and would otherwise be read as part of the escape.
    EXPECT_EQ(Texts(*m_doc), (std::vector<std::string>{"a b\x07\x07" "c"}));
    ExpectUndoRedo(before);
}

TEST_F(MoveTextTest, JoinOfSelectedLinesMakesThemAParagraph) {
    BuildFromScript(ParsScript({"a\\nb\\n\\nc"}));
    const TModelSnapshot before = SnapshotOf(*m_doc);
    // Offsets 2 to 3 select just the "b", which is a line of its own. The breaks on either side of
    // it become paragraph marks, and the second break of the double one is left at the start of
    // the last paragraph.
    Select(0, 2, 0, 3);
    ExecuteCommand(*m_doc, TJoinParagraphsArgs{0, 0});
    EXPECT_EQ(Texts(*m_doc), (std::vector<std::string>{"a", "b", "\x07" "c"}));
    EXPECT_EQ(m_doc->Selection.First().Start.Par, 1);
    ExpectUndoRedo(before);
}

TEST_F(MoveTextTest, JoinOfOneParagraphWithoutLineBreaksIsRefused) {
    BuildFromScript(ParsScript({"abc", "def"}));
    Select(0, 0, 0, 2);
    ExecuteCommand(*m_doc, TJoinParagraphsArgs{0, 0});
    EXPECT_EQ(Messages(), std::vector<std::string>{"The \"join paragraphs\" operation can only be applied to a "
                                                   "multiple selection of paragraphs.\rMake a selection of "
                                                   "paragraphs and try again."});
    EXPECT_EQ(UndoCount(), 0u);
}

TEST_F(MoveTextTest, SplitMakesEachDisplayedLineAParagraph) {
    std::string words;
    for (int i = 0; i < 40; ++i)
        words += "word" + std::to_string(i) + " ";
    words += "last";
    BuildFromScript(ParsScript({words.c_str(), "end"}));
    // How many lines the text wraps into depends on the layout, so the number is read from the
    // document. At least three are required, so that there is a line which is neither first nor
    // last.
    const int32_t lines = m_doc->Par(0).LineCount();
    ASSERT_GE(lines, 3);
    const TModelSnapshot before = SnapshotOf(*m_doc);
    ExecuteCommand(*m_doc, TSplitParagraphsArgs{0, 0});
    // The split paragraphs plus "end". This is an assertion because the loop below reads
    // paragraphs by index up to that count.
    ASSERT_EQ(m_doc->ParCount(), lines + 1);
    std::string joined;
    for (int32_t p = 0; p < lines; ++p) {
        const std::string t = Text(*m_doc, p);
        EXPECT_FALSE(t.empty() || t.back() == ' ' || t.front() == ' ') << p << ": " << t;
        // Each split replaces the blank at a line's end, so putting the pieces together with
        // single blanks must give the original text back.
        joined += (p ? " " : "") + t;
    }
    EXPECT_EQ(joined, words);
    EXPECT_EQ(m_doc->Selection.Last().End.Par, lines - 1);
    ExpectUndoRedo(before);
}

TEST_F(MoveTextTest, SplitOfAOneLineParagraphChangesNothing) {
    BuildFromScript(ParsScript({"short", "end"}));
    ExecuteCommand(*m_doc, TSplitParagraphsArgs{0, 0});
    EXPECT_EQ(Texts(*m_doc), (std::vector<std::string>{"short", "end"}));
    EXPECT_EQ(UndoCount(), 0u);
}

TEST_F(MoveTextTest, SortsParagraphsAscendingAndDescending) {
    for (const uint8_t descending : {uint8_t(0), uint8_t(1)}) {
        SCOPED_TRACE(int(descending));
        BuildFromScript(ParsScript({"b", "a", "c", "end"}));
        const TModelSnapshot before = SnapshotOf(*m_doc);
        // Both bounds are inclusive: 0 to 2 sorts three paragraphs, and "end" must keep its place.
        ExecuteCommand(*m_doc, TSortParagraphsArgs{0, 2, descending});
        EXPECT_EQ(Texts(*m_doc), descending ? (std::vector<std::string>{"c", "b", "a", "end"})
                                            : (std::vector<std::string>{"a", "b", "c", "end"}));
        EXPECT_EQ(m_doc->Selection.First().Start.Par, 0);
        EXPECT_EQ(m_doc->Selection.Last().End.Par, 2);
        ExpectUndoRedo(before);
    }
}

TEST_F(MoveTextTest, SortRefusals) {
    // First and Last are inclusive paragraph indexes. Message is compared in full, including its
    // carriage return and capitals. In the bookmark script the mark opens in paragraph 0, after
    // "b", and closes in paragraph 1, so it spans a boundary that sorting could tear apart.
    struct TCase {
        const char* Name;
        std::string Script;
        int32_t First, Last;
        std::string Message;
    } cases[] = {
        {"one paragraph", ParsScript({"b", "a"}), 1, 1,
         "The \"sort paragraphs\" operation can only be applied to a multiple selection of paragraphs.\rMake a "
         "selection of paragraphs and try again."},
        {"a page break", ParsScript({"b", "xy", "a"}), 0, 2,
         "The \"Sort paragraphs\" operation cannot be applied to paragraphs containing page, column or section "
         "breaks."},
        {"a bookmark across paragraphs",
         "par\ntext \"b\"\nbookmark Span\ntext \"x\"\npar\ntext \"a\"\nendbookmark Span\npar\ntext \"c\"\n", 0, 2,
         "The \"sort paragraphs\" operation cannot be applied to a selection containing complex bookmarks and "
         "fields."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // SetUp runs once per test and not once per case, so the messages of the previous pass
        // have to be dropped here.
        ClearShownMessages();
        BuildFromScript(c.Script);
        if (std::string(c.Name) == "a page break") {
            Caret(1, 1);
            Type("\f"); // a form feed types a page break
        }
        // Typing the page break may already have added to the undo history, so the count is taken
        // after it and compared with itself, not with 0.
        const size_t undoCount = UndoCount();
        const TModelSnapshot before = SnapshotOf(*m_doc);
        ExecuteCommand(*m_doc, TSortParagraphsArgs{c.First, c.Last, 0});
        EXPECT_EQ(Messages(), std::vector<std::string>{c.Message});
        EXPECT_EQ(SnapshotOf(*m_doc), before);
        EXPECT_EQ(UndoCount(), undoCount);
    }
}

TEST_F(MoveTextTest, MovesParagraphsUpAndDown) {
    BuildFromScript(ParsScript({"one", "two", "three", "four"}));
    const TModelSnapshot before = SnapshotOf(*m_doc);
    // The selection covers paragraphs 1 and 2 only in part, yet both move as whole paragraphs, and
    // "one" ends up below them.
    Select(1, 1, 2, 2);
    ExecuteCommand(*m_doc, TMoveParagraphsArgs{-1});
    EXPECT_EQ(Texts(*m_doc), (std::vector<std::string>{"two", "three", "one", "four"}));
    EXPECT_EQ(m_doc->Selection.First().Start.Par, 0);
    EXPECT_EQ(m_doc->Selection.First().End.Par, 1);
    EXPECT_EQ(m_doc->Caret.Par, 0);
    ExpectUndoRedo(before);

    BuildFromScript(ParsScript({"one", "two", "three", "four"}));
    Caret(1, 2);
    ExecuteCommand(*m_doc, TMoveParagraphsArgs{1});
    EXPECT_EQ(Texts(*m_doc), (std::vector<std::string>{"one", "three", "two", "four"}));
    // With just a caret, its paragraph is the one that moves, and the caret goes along at the same
    // offset.
    EXPECT_EQ(m_doc->Caret.Par, 2);
    EXPECT_EQ(m_doc->Caret.Offset, 2);
}

TEST_F(MoveTextTest, RefusedParagraphMovesRecordNothing) {
    struct TCase {
        const char* Name;
        int32_t CaretPar, Direction;
    } cases[] = {{"first paragraph up", 0, -1}, {"last paragraph down", 2, 1}, {"into the last paragraph", 1, 1}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        BuildFromScript(ParsScript({"one", "two", "three"}));
        Caret(c.CaretPar, 0);
        const TModelSnapshot before = SnapshotOf(*m_doc);
        ExecuteCommand(*m_doc, TMoveParagraphsArgs{c.Direction});
        // The third case is the counterpart to the two refusals: moving paragraph 1 down past the
        // last one is allowed, so there the snapshot must differ. The comparison's result is
        // therefore checked against the case's name.
        EXPECT_EQ(SnapshotOf(*m_doc) == before, std::string(c.Name) != "into the last paragraph");
        if (std::string(c.Name) != "into the last paragraph") {
            EXPECT_EQ(UndoCount(), 0u);
        }
    }
}

} // namespace

namespace {

// The sort's result reaches the entry, which offers to select the repeated
// paragraphs (never their first occurrence).
TEST_F(MoveTextTest, SortOffersToSelectTheDuplicates) {
    // Sorting "b", "a", "b", "a" gives "a", "a", "b", "b", so the repeated items are at 1 and 3.
    // An empty Selected means that the sorted range as a whole stays selected, whether the answer
    // was No or there was no question.
    struct TCase {
        const char* Name;
        std::initializer_list<const char*> Pars;
        uint16_t Answer;
        std::vector<int32_t> Selected; // the paragraphs selected afterwards
    } cases[] = {
        {"duplicates, Yes", {"b", "a", "b", "a", "end"}, kResultYes, {1, 3}},
        {"duplicates, No", {"b", "a", "b", "a", "end"}, kResultNo, {}},
        {"no duplicates", {"c", "a", "b", "d", "end"}, kResultYes, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        ClearShownMessages();
        // Replaces the OK handler from SetUp with the answer of this case.
        SetMessageDialog([&](const TShownMessage&) { return TMessageAnswer(c.Answer); });
        BuildFromScript(ParsScript(c.Pars));
        ExecuteCommand(*m_doc, TSortParagraphsArgs{0, 3, 0});
        // The cases with repeated paragraphs are the ones whose list begins with "b"; a new case
        // has to keep to this.
        const bool repeats = std::string(*c.Pars.begin()) == "b";
        // Stops the test on a wrong count, so that reading the first message below is valid.
        ASSERT_EQ(ShownMessages().size(), repeats ? 1u : 0u);
        if (repeats) {
            EXPECT_EQ(ShownMessages()[0].Text, "The current selection includes several paragraphs with identical "
                                               "text. Would you like Quillane to select all the duplicate items?");
        }
        if (c.Selected.empty()) {
            EXPECT_EQ(m_doc->Selection.First().Start.Par, 0);
            EXPECT_EQ(m_doc->Selection.Last().End.Par, 3);
            continue;
        }
        // Each duplicate is a selection item of its own, and the count must match before the items
        // are read by index.
        ASSERT_EQ(m_doc->Selection.Count(), int32_t(c.Selected.size()));
        for (size_t i = 0; i < c.Selected.size(); ++i) {
            EXPECT_EQ(m_doc->Selection.Item(int32_t(i)).Start.Par, c.Selected[i]);
            EXPECT_EQ(m_doc->Selection.Item(int32_t(i)).Start.Offset, 0);
        }
        EXPECT_EQ(m_doc->Caret.Par, c.Selected.front());
    }
}

} // namespace
