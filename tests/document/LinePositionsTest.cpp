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

TEST(LinePositionsTest, FinishedPositionsReadBackWhateverTheirSpan) {
    struct Case { std::vector<int32_t> Values; bool Narrow; const char* Why; };
    for (const Case& c : std::vector<Case>{
             {{0, 64, 128, 192}, true, "an ordinary line"},
             {{-400, -336, 0, 65135}, true, "a hanging indent: the span counts, not the sign"},
             {{100, 65635}, true, "a span of exactly 65,535"},
             {{0, 65536}, false, "one unit too wide for 16 bits"},
             {{-2000000, 2000000}, false, "far outside 16 bits"},
             {{}, false, "no positions"}}) {
        SCOPED_TRACE(c.Why);
        const TLinePositions p = Built(c.Values);
        EXPECT_EQ(p, c.Values);
        EXPECT_EQ(p.HeapBytes(), c.Values.size() * (c.Narrow ? 2 : 4));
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

TEST(LinePositionsTest, CopiesAndSwapsCarryTheValues) {
    TLinePositions a = Built({1, 2, 3});
    TLinePositions b = Built({0, 100000});
    a.swap(b);
    EXPECT_EQ(a, (std::vector<int32_t>{0, 100000}));
    EXPECT_EQ(b, (std::vector<int32_t>{1, 2, 3}));
    const TLinePositions copy = a;
    EXPECT_EQ(copy, a);
    TLinePositions moved = std::move(b);
    EXPECT_EQ(moved, (std::vector<int32_t>{1, 2, 3}));
    EXPECT_TRUE(b.empty());
}

} // namespace
