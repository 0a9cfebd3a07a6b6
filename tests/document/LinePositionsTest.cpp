#include "document/LinePositions.h"

#include <gtest/gtest.h>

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
    // Bytes: 4 a position at full width, 2 in 16 bits, and in steps one a
    // position (rounded up to even) with 2 for every 16th.
    struct Case { std::vector<int32_t> Values; size_t Bytes; const char* Why; };
    for (const Case& c : std::vector<Case>{
             {{0, 64, 128, 192}, 6, "an ordinary line: in steps"},
             {{-400, -336, 0, 65135}, 8, "a hanging indent: the span counts, not the sign"},
             {{100, 65635}, 4, "a span of exactly 65,535"},
             {{0, 65536}, 8, "one unit too wide for 16 bits"},
             {{-2000000, 2000000}, 8, "far outside 16 bits"},
             {{}, 0, "no positions"},
             {{5}, 2, "one position: steps would take no less"},
             {{0, 255, 510, 765, 1020}, 8, "steps of 255 fit a byte"},
             {{0, 256, 300, 310, 320}, 10, "a step of 256 does not: 16 bits"},
             {{0, 64, 60, 128}, 8, "a step back (kerning, a hanging mark): 16 bits"},
             {Growing(17, 1000, {0, 37, 255, 1}), 18 + 2 * 2, "the 17th position starts a second group"},
             {Growing(86, -50, {48, 64, 21, 0, 90}), 86 + 6 * 2, "a long line, from left of the margin"},
             {Growing(300, 0, {255}), 1200, "steps whose sum passes 16 bits: full width"}}) {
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
    EXPECT_EQ(p.HeapBytes(), 6u);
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

} // namespace
