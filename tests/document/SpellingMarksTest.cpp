/*
 * Checks that misspelling marks, each a start, a length and a kind, survive being packed into
 * bytes. Marks go in through Add, which refuses one whose start and length are already held, and
 * come out in adding order through a reader or by index. Memory use, trimming and clearing are
 * checked as well.
 */
#include "document/SpellingMarks.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

namespace {

std::vector<TMisspelling> ReadAll(const TSpellingMarks& marks) {
    std::vector<TMisspelling> read;
    TSpellingMarks::TReader reader = marks.Read();
    for (TMisspelling mark; reader.Next(mark);)
        read.push_back(mark);
    return read;
}

std::string Describe(const std::vector<TMisspelling>& marks) {
    std::string text;
    for (const TMisspelling& m : marks)
        text += "(" + std::to_string(m.Start) + "," + std::to_string(m.Length) + "," + std::to_string(m.Kind) + ")";
    return text;
}

// Every sequence is read back exactly as it was added, less the repeats: a
// packing that loses a bit of a gap, a length or a kind, or that misreads the
// mark after a long one, shows here.
TEST(SpellingMarksTest, MarksReadBackAsTheyCame) {
    // An empty Kept means that nothing is dropped. Gaps count from the end of the mark before: in
    // the second case 0 to 7, 22 to 29 and 29 to 36 are gaps of 7, while 52 to 60 is 8. Equal
    // starts still count as start order.
    struct Case {
        std::vector<TMisspelling> Added;
        std::vector<TMisspelling> Kept;
        bool InStartOrder;
        const char* Why;
    };
    // Start plus length does not fit 32 bits here, and the mark after it starts at 0, so the gap
    // back from this end does not fit either.
    const TMisspelling huge{INT32_MAX - 4, INT32_MAX, 0};
    for (const Case& c : std::vector<Case>{
             {{{0, 3, 0}, {4, 5, 0}, {10, 2, 0}, {13, 15, 0}}, {}, true, "words a space apart, in order"},
             {{{7, 15, 0}, {29, 0, 0}, {36, 16, 0}, {60, 1, 0}}, {}, true,
              "the largest gap and length of one byte, and one past each"},
             {{{40, 4, 0}, {10, 3, 0}, {50, 2, 0}, {0, 1, 0}}, {}, false, "out of order: gaps that go back"},
             {{{10, 20, 0}, {12, 3, 0}, {12, 5, 0}}, {}, true, "marks inside a longer one"},
             {{{3, 4, 1}, {3, 4, 2}, {3, 5, kGrammarMarkKind}, {9, 2, 0x00FFFFFF}},
              {{3, 4, 1}, {3, 5, kGrammarMarkKind}, {9, 2, 0x00FFFFFF}}, true,
              "kinds kept, a repeat with another kind dropped"},
             {{{20, 3, 0}, {5, 2, 0}, {20, 3, 0}, {30, 1, 0}, {5, 2, 7}},
              {{20, 3, 0}, {5, 2, 0}, {30, 1, 0}}, false, "repeats found once the order is broken"},
             {{{70000, 6, 0}, {70007, 9, 0}, {1 << 20, 100000, 0}, {(1 << 20) + 100001, 3, 0}}, {}, true,
              "offsets and lengths past 64K"},
             {{huge, {0, 0, 0}, {INT32_MAX, 1, INT32_MIN}, {-5, 3, -1}, {INT32_MIN, INT32_MAX, 0}, {7, 1, 0}}, {},
              false, "the extremes of every field"},
         }) {
        SCOPED_TRACE(c.Why);
        const std::vector<TMisspelling>& kept = c.Kept.empty() ? c.Added : c.Kept;
        TSpellingMarks marks;
        for (const TMisspelling& mark : c.Added)
            marks.Add(mark);
        EXPECT_EQ(marks.Count(), static_cast<int32_t>(kept.size()));
        EXPECT_EQ(Describe(ReadAll(marks)), Describe(kept));
        EXPECT_EQ(marks.Read().InStartOrder(), c.InStartOrder);
        for (size_t i = 0; i < kept.size(); ++i)
            EXPECT_EQ(Describe({marks.At(static_cast<int32_t>(i))}), Describe({kept[i]})) << "at " << i;
        EXPECT_EQ(Describe({marks.At(marks.Count())}), Describe({TMisspelling{}})) << "past the last";
        marks.ShrinkToFit();
        EXPECT_EQ(Describe(ReadAll(marks)), Describe(kept)) << "trimming keeps the bytes";
    }
}

// Start and length alone identify a mark: {10, 5} is new beside {10, 4}, but {10, 4, 3} is refused
// although its kind differs and two other marks came in between.
TEST(SpellingMarksTest, AddSaysWhetherTheMarkIsNew) {
    TSpellingMarks marks;
    EXPECT_TRUE(marks.Add({10, 4, 0}));
    EXPECT_FALSE(marks.Add({10, 4, 0})) << "the last again";
    EXPECT_TRUE(marks.Add({10, 5, 0})) << "same start, longer";
    EXPECT_TRUE(marks.Add({2, 1, 0}));
    EXPECT_FALSE(marks.Add({10, 4, 3})) << "an earlier one, whatever its kind";
    EXPECT_EQ(marks.Count(), 3);
}

// A document whose every word is misspelt keeps a byte a word, trimmed to
// that once the paragraph is checked.
TEST(SpellingMarksTest, AWordAfterASpaceTakesOneByte) {
    TSpellingMarks marks;
    int32_t at = 0;
    for (int32_t word = 0; word < 1000; ++word) {
        // Lengths run from 2 to 13 and gaps are 1 or 2, all within what one byte holds, so 1000
        // marks take 1000 bytes.
        const int32_t length = 2 + word % 12;
        marks.Add({at, length, 0});
        at += length + 1 + word % 2;
    }
    EXPECT_EQ(marks.ByteSize(), 1000);
    marks.ShrinkToFit();
    EXPECT_EQ(marks.ByteCapacity(), 1000);
}

TEST(SpellingMarksTest, ClearingStartsAfresh) {
    TSpellingMarks marks;
    marks.Add({100, 4, 0});
    // Going back from 100 to 50 breaks the start order, so the check after Clear shows that this
    // state is reset along with the marks.
    marks.Add({50, 4, 0});
    marks.Clear();
    EXPECT_EQ(marks.Count(), 0);
    EXPECT_EQ(marks.ByteCapacity(), 0) << "the block is given back";
    EXPECT_TRUE(marks.Read().InStartOrder());
    EXPECT_TRUE(marks.Add({3, 2, 0})) << "the old marks no longer count as repeats";
    EXPECT_EQ(Describe(ReadAll(marks)), Describe({{3, 2, 0}})) << "counted from the paragraph's start again";
}

} // namespace
