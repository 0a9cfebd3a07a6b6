#include "document/LinePositions.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <vector>

namespace {

TLinePositions Built(const std::vector<int32_t>& values) {
    TLinePositions growing;
    for (int32_t v : values)
        growing.push_back(v);
    TLinePositions finished;
    finished.AssignCompact(growing);
    return finished;
}

// Positions that grow by 0 to 255 a character, as a line of text does.
std::vector<int32_t> Growing(size_t count, int32_t from, const std::vector<int32_t>& steps) {
    std::vector<int32_t> values;
    for (size_t i = 0; i < count; ++i)
        values.push_back(i == 0 ? from : values.back() + steps[i % steps.size()]);
    return values;
}

TEST(LinePositionsTest, FinishedPositionsReadBackWhateverTheirSpan) {
    // Bytes: 4 a position at full width after an 8-byte header (count and
    // room); narrow ones after a 12-byte header (where the block starts,
    // count, smallest), 2 a position in 16 bits or, in steps, one a position
    // and one more for every 16th, rounded up to 4.
    struct Case { std::vector<int32_t> Values; size_t Bytes; const char* Why; };
    for (const Case& c : std::vector<Case>{
             {{0, 64, 128, 192}, 12 + 8, "an ordinary line: in steps"},
             {{-400, -336, 0, 65135}, 12 + 8, "a hanging indent: the span counts, not the sign"},
             {{100, 65635}, 12 + 4, "a span of exactly 65,535"},
             {{0, 65536}, 8 + 8, "one unit too wide for 16 bits"},
             {{-2000000, 2000000}, 8 + 8, "far outside 16 bits"},
             {{}, 0, "no positions"},
             {{5}, 12 + 4, "one position: steps would take no less"},
             {{0, 255, 510, 765, 1020}, 12 + 8, "steps of 255 fit a byte"},
             {{0, 256, 300, 310, 320}, 12 + 12, "a step of 256 does not: 16 bits"},
             {{0, 64, 60, 128}, 12 + 8, "a step back (kerning, a hanging mark): 16 bits"},
             {Growing(17, 1000, {0, 37, 255, 1}), 12 + 20, "the 17th position starts a second group"},
             {Growing(86, -50, {48, 64, 21, 0, 90}), 12 + 92, "a long line, from left of the margin"},
             {Growing(300, 0, {255}), 8 + 1200, "steps whose sum passes 16 bits: full width"}}) {
        SCOPED_TRACE(c.Why);
        const TLinePositions p = Built(c.Values);
        EXPECT_EQ(p, c.Values);
        EXPECT_EQ(p.ToVector(), c.Values) << "read one by one";
        for (size_t i = 0; i < c.Values.size(); ++i)
            ASSERT_EQ(p[i], c.Values[i]) << "position " << i;
        EXPECT_EQ(p.HeapBytes(), c.Bytes);
    }
}

TEST(LinePositionsTest, WritesToNarrowPositionsKeepEveryValue) {
    TLinePositions p = Built({10, 20, 30});
    p[1] += 5;
    EXPECT_EQ(p, (std::vector<int32_t>{10, 25, 30})) << "within the span";
    EXPECT_EQ(p.HeapBytes(), 12u + 8u) << "16 bits after a 12-byte header";
    p[0] = 9;
    EXPECT_EQ(p, (std::vector<int32_t>{9, 25, 30})) << "below the smallest: widened";
    p = Built({0, 8});
    p.back() += 70000;
    EXPECT_EQ(p, (std::vector<int32_t>{0, 70008})) << "past the span: widened";
    p = Built({5, 6, 7});
    p.push_back(8);
    p.resize(6, 1);
    EXPECT_EQ(p, (std::vector<int32_t>{5, 6, 7, 8, 1, 1}));
    p.resize(2);
    p.assign(3, -4);
    EXPECT_EQ(p, (std::vector<int32_t>{-4, -4, -4}));
}

// Lines are aligned after they are built: each write must leave every
// other position as it was, whichever way the positions are kept.
TEST(LinePositionsTest, WritesToPositionsInStepsKeepEveryValue) {
    std::vector<int32_t> expected = Growing(40, 100, {60, 20, 0, 90});
    TLinePositions p = Built(expected);
    ASSERT_LT(p.HeapBytes(), expected.size() * 2) << "kept in steps";
    for (size_t k = 0; k < expected.size(); ++k) {
        const int32_t shift = static_cast<int32_t>(k) * 300; // more than any step: passes the next position
        p[k] += shift;
        expected[k] += shift;
        ASSERT_EQ(p, expected) << "after writing position " << k;
    }
    p = Built(Growing(20, 0, {10}));
    p[19] = -5;
    EXPECT_EQ(p[19], -5) << "below the smallest: widened";
    EXPECT_EQ(p[18], 180);
    p = Built(Growing(20, 0, {10}));
    p.resize(5);
    EXPECT_EQ(p, (std::vector<int32_t>{0, 10, 20, 30, 40})) << "cut short";
    p.push_back(7);
    EXPECT_EQ(p, (std::vector<int32_t>{0, 10, 20, 30, 40, 7})) << "then grown";
    p = Built(Growing(20, 0, {10}));
    p.clear();
    p.push_back(3);
    EXPECT_EQ(p, std::vector<int32_t>{3}) << "cleared and built again";
}

// Steps are kept in groups of 16, each starting from its own mark: a step
// into the next group's mark is free, any step within a group must fit a
// byte. Bytes: a 12-byte header, then one a position and one more a group, or
// 2 a position in 16 bits, rounded up to 4.
TEST(LinePositionsTest, ParagraphStepsFitWithinTheirGroups) {
    // The positions with the step into `at` made `step`, those after moved along.
    const auto with = [](std::vector<int32_t> values, size_t at, int32_t step) {
        const int32_t shift = step - (values[at] - values[at - 1]);
        for (size_t i = at; i < values.size(); ++i)
            values[i] += shift;
        return values;
    };
    const std::vector<int32_t> line = Growing(33, 0, {64});
    const std::vector<int32_t> shorter = Growing(32, 0, {64});
    struct Case { std::vector<int32_t> Values; size_t Bytes; const char* Why; };
    for (const Case& c : std::vector<Case>{
             {line, 12 + 36, "three groups of steps"},
             {with(line, 16, 256), 12 + 36, "a big step into the second group's mark"},
             {with(line, 32, -70), 12 + 36, "a step back into the last group's mark"},
             {with(line, 17, 255), 12 + 36, "a step of 255 fits a byte"},
             {with(line, 15, 256), 12 + 68, "the last step of the first group"},
             {with(line, 31, 256), 12 + 68, "the last step of the second group"},
             {with(line, 1, -1), 12 + 68, "a step back at the first group's start"},
             {with(line, 20, 1 << 16), 8 + 132, "a step of 65,536 in the middle: full width"},
             {with(shorter, 31, 256), 12 + 64, "the last step of a last group that is full"},
             {with(shorter, 30, 0), 12 + 36, "a step of nothing"}}) {
        SCOPED_TRACE(c.Why);
        TLinePositions p;
        p.StartBuilding();
        for (int32_t v : c.Values)
            p.push_back(v);
        TLinePositions* one = &p;
        TLinePositions::CompactTogether(&one, 1);
        EXPECT_EQ(p.ToVector(), c.Values);
        EXPECT_EQ(p.HeapBytes(), c.Bytes);
    }
}

TEST(LinePositionsTest, CopiesAndSwapsCarryTheValues) {
    TLinePositions a = Built({1, 2, 3});
    TLinePositions b = Built({0, 100000});
    a.swap(b);
    EXPECT_EQ(a, (std::vector<int32_t>{0, 100000}));
    EXPECT_EQ(b, (std::vector<int32_t>{1, 2, 3}));
    const TLinePositions copy = a;
    EXPECT_EQ(copy, a);
    TLinePositions steps = Built(Growing(33, 7, {9, 200}));
    const TLinePositions stepsCopy = steps;
    EXPECT_EQ(stepsCopy, Growing(33, 7, {9, 200}));
    steps.swap(a);
    EXPECT_EQ(a, Growing(33, 7, {9, 200}));
    EXPECT_EQ(steps, (std::vector<int32_t>{0, 100000}));
    TLinePositions moved = std::move(b);
    EXPECT_EQ(moved, (std::vector<int32_t>{1, 2, 3}));
    EXPECT_TRUE(b.empty());
}

// The lines of one paragraph keep their positions in one block: each stays
// readable and writable alone, whichever of the others go first.
TEST(LinePositionsTest, PositionsCompactedTogetherStayApart) {
    const std::vector<std::vector<int32_t>> values{
        Growing(40, 100, {60, 20, 0, 90}), {0, 70000}, {}, {10, 5, 20}, Growing(17, -8, {255, 3}), {42},
        {0, 300, 310, 65535}, {INT32_MAX - 1, INT32_MIN, INT32_MIN + 1}};
    std::vector<std::unique_ptr<TLinePositions>> lines;
    std::vector<TLinePositions*> pointers;
    for (const std::vector<int32_t>& v : values) {
        lines.push_back(std::make_unique<TLinePositions>());
        lines.back()->StartBuilding();
        for (int32_t x : v)
            lines.back()->push_back(x);
        pointers.push_back(lines.back().get());
    }
    const TLinePositions alreadyNarrow = Built({1, 2, 3});
    *pointers[5] = alreadyNarrow;
    TLinePositions::CompactTogether(pointers.data(), pointers.size());
    for (size_t k = 0; k < values.size(); ++k)
        EXPECT_EQ(*lines[k], k == 5 ? alreadyNarrow.ToVector() : values[k]) << "line " << k;
    EXPECT_EQ(lines[6]->HeapBytes(), 12u + 8u) << "a step past a byte: 16 bits";
    EXPECT_EQ(lines[7]->HeapBytes(), 8u + 12u) << "a step back that wraps round in 32 bits: full width";
    EXPECT_LT(lines[0]->HeapBytes(), values[0].size() * 2) << "in steps";
    EXPECT_EQ(lines[1]->HeapBytes(), 8u + 8u) << "too wide for 16 bits: full width, of its own size";

    std::vector<int32_t> first = values[0];
    (*lines[0])[3] += 1000;
    first[3] += 1000;
    (*lines[3])[1] = 6;
    lines[4].reset();
    EXPECT_EQ(*lines[0], first) << "written after a neighbour went";
    EXPECT_EQ(*lines[3], (std::vector<int32_t>{10, 6, 20})) << "written in place";
    lines[0].reset();
    lines[3].reset();
    EXPECT_EQ(*lines[1], values[1]);

    TLinePositions next;
    next.StartBuilding();
    EXPECT_TRUE(next.empty());
    EXPECT_GT(next.HeapBytes(), 0u) << "room that a compacted line gave up";
}

} // namespace
