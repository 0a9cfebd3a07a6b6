#include "document/TabManager.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TTabTable MakeTable(const std::vector<uint32_t>& words) {
    TTabTable table;
    for (uint32_t word : words)
        table.Add(word);
    return table;
}

std::vector<int32_t> Positions(const TTabTable& table) {
    std::vector<int32_t> positions;
    for (uint32_t word : table.Stops())
        positions.push_back(TabStopPosition(word));
    return positions;
}

std::vector<int32_t> Multiples(int32_t step, int32_t from, int32_t last) {
    std::vector<int32_t> result;
    for (int32_t p = from; p <= last; p += step)
        result.push_back(p);
    return result;
}

TParFormat FormatWith(int32_t tableIndex, int32_t rightIndent = 0) {
    TParFormat format = DefaultParFormat();
    format[kParTabTable] = tableIndex;
    format[kParRightIndent] = rightIndent;
    return format;
}

} // namespace

TEST(TabStopTest, PackingClampsThePositionAndKeepsLowBits) {
    struct Case { int32_t Position; uint8_t Type, Leader; uint32_t Word; const char* Why; };
    for (const Case& c : std::vector<Case>{
             {0, 0, 0, 15, "0 becomes 15"},
             {15, 2, 1, 15 | 0x02000000 | 0x10000000, "15 stays"},
             {16, 0, 0, 16, "16 is kept"},
             {-100, 4, 3, 15 | 0x04000000 | 0x30000000, "negative becomes 15"},
             {0x1234567, 0x13, 0x25, 0x234567 | 0x03000000 | 0x50000000, "only the low bits"}}) {
        SCOPED_TRACE(c.Why);
        EXPECT_EQ(PackTabStop(c.Position, c.Type, c.Leader), c.Word);
    }
    TTabStop stop = UnpackTabStop(PackTabStop(1440, kTabDecimal, kLeaderHyphens));
    EXPECT_EQ(stop.Position, 1440);
    EXPECT_EQ(stop.Type, kTabDecimal);
    EXPECT_EQ(stop.Leader, kLeaderHyphens);
}

TEST(TabTableTest, AddIgnoresDuplicatesAndTheLimitAndRaisesSmallPositions) {
    TTabTable table;
    table.Add(PackTabStop(720, kTabLeft, 0));
    table.Add(PackTabStop(720, kTabLeft, 0));
    table.Add(PackTabStop(720, kTabRight, 0));
    table.Add(5); // a word packed elsewhere with a position below 15
    EXPECT_EQ(table.Count(), 3);
    EXPECT_EQ(TabStopPosition(table.Stop(2)), 15);
    EXPECT_EQ(table.IndexOf(720), 1) << "the later of two stops at one position";
    EXPECT_TRUE(table.Exists(15));
    EXPECT_FALSE(table.Exists(100));

    TTabTable full;
    for (int32_t i = 1; i <= 51; ++i)
        full.Add(PackTabStop(i * 100, kTabLeft, 0));
    EXPECT_EQ(full.Count(), 50);
    EXPECT_FALSE(full.Exists(5100));
}

TEST(TabTableTest, RemoveSortAndAssign) {
    TTabTable table = MakeTable({PackTabStop(2000, kTabLeft, 0), PackTabStop(500, kTabCenter, 0),
                                 PackTabStop(1000, kTabLeft, 0), PackTabStop(500, kTabRight, 0)});
    table.Sort();
    EXPECT_EQ(Positions(table), (std::vector<int32_t>{500, 500, 1000, 2000}));
    EXPECT_EQ(TabStopType(table.Stop(0)), kTabCenter) << "equal positions keep their order";
    table.Remove(500);
    EXPECT_EQ(table.Count(), 3);
    EXPECT_EQ(TabStopType(table.Stop(0)), kTabCenter) << "the later one goes";
    table.Remove(777);
    EXPECT_EQ(table.Count(), 3);
    TTabTable copy;
    copy.Add(PackTabStop(99, 0, 0));
    copy.Assign(table);
    EXPECT_EQ(copy.Stops(), table.Stops());
}

TEST(TabTableTest, NextTabStopSkipsBarTabs) {
    TTabTable table = MakeTable({PackTabStop(500, kTabLeft, 0), PackTabStop(1000, kTabBar, 0),
                                 PackTabStop(1500, kTabRight, kLeaderDots)});
    struct Case { int32_t X; bool Inclusive; int32_t Position; };
    for (const Case& c : std::vector<Case>{{0, false, 500},
                                           {500, false, 1500},
                                           {500, true, 500},
                                           {999, false, 1500},
                                           {1000, true, 1500},
                                           {1500, false, 0xFFFFFF}}) {
        SCOPED_TRACE(testing::Message() << "x " << c.X << " inclusive " << c.Inclusive);
        EXPECT_EQ(TabStopPosition(table.NextTabStop(c.X, c.Inclusive)), c.Position);
    }
    EXPECT_EQ(table.NextTabStop(2000, true), 0xFFFFFFu) << "left, no leader when none";
}

TEST(TabManagerTest, InternKeepsOneCopyPerDistinctOrder) {
    TTabManager manager;
    TTabTable a = MakeTable({PackTabStop(500, 0, 0), PackTabStop(900, 1, 0)});
    TTabTable b = MakeTable({PackTabStop(500, 0, 0), PackTabStop(900, 1, 0)});
    TTabTable reversed = MakeTable({PackTabStop(900, 1, 0), PackTabStop(500, 0, 0)});
    EXPECT_EQ(manager.Intern(TTabTable{}), -1);
    EXPECT_EQ(manager.Intern(a), 0);
    EXPECT_EQ(manager.Intern(b), 0);
    EXPECT_EQ(manager.Intern(reversed), 1);
    a.Add(PackTabStop(3000, 0, 0));
    EXPECT_EQ(manager.Table(0)->Count(), 2) << "the manager keeps its own copy";
    EXPECT_EQ(manager.Table(-1), nullptr);
    EXPECT_EQ(manager.Table(2), nullptr);
}

TEST(TabManagerTest, EffectiveTabsFollowTheExplicitStopsWithDefaults) {
    TTabManager manager;
    const int32_t withStops =
        manager.Intern(MakeTable({PackTabStop(1000, kTabRight, 0), PackTabStop(2000, kTabBar, 0),
                                  PackTabStop(2500, kTabLeft, 0)}));
    const int32_t barOnly = manager.Intern(MakeTable({PackTabStop(3000, kTabBar, 0)}));
    const int32_t beyond = manager.Intern(MakeTable({PackTabStop(5000, 0, 0), PackTabStop(9000, 0, 0)}));

    struct Case { int32_t Table, RightIndent, Width; std::vector<int32_t> Expected; const char* Why; };
    std::vector<int32_t> afterStops = {1000, 2500};
    for (int32_t p : Multiples(720, 2880, 31680)) afterStops.push_back(p);
    std::vector<int32_t> beyondLimit = {5000};
    for (const Case& c : std::vector<Case>{
             {-1, 0, 720, Multiples(720, 720, 31680), "defaults reach the last multiple up to 31680"},
             {-1, 1000, 720, Multiples(720, 720, 30240), "the right indent lowers the limit"},
             {withStops, 0, 720, afterStops, "defaults follow the last non-bar stop"},
             {barOnly, 0, 1440, Multiples(1440, 1440, 31680), "a bar tab never enters"},
             {beyond, 31680 - 6000, 720, beyondLimit, "a stop at the limit ends the walk"},
             {-1, 40000, 720, {720}, "never empty"},
             {-1, 0, 0, Multiples(720, 720, 31680), "width 0 counts as 720"},
             {-1, 0, -5, Multiples(720, 720, 31680), "a negative width counts as 720"}}) {
        SCOPED_TRACE(c.Why);
        TTabManager fresh; // no cache between rows
        for (int32_t i = 0; i < manager.TableCount(); ++i)
            fresh.Intern(*manager.Table(i));
        fresh.BuildEffectiveTabs(FormatWith(c.Table, c.RightIndent), c.Width);
        EXPECT_EQ(Positions(fresh.EffectiveTabs()), c.Expected);
        for (uint32_t word : fresh.EffectiveTabs().Stops())
            EXPECT_NE(TabStopType(word), kTabBar);
    }
    EXPECT_EQ(MaxTabStops, 50) << "the limit is restored";
}

TEST(TabManagerTest, FullTableStillGetsDefaultStops) {
    TTabManager manager;
    TTabTable fifty;
    for (int32_t i = 1; i <= 50; ++i)
        fifty.Add(PackTabStop(i * 100, kTabLeft, 0));
    manager.BuildEffectiveTabs(FormatWith(manager.Intern(fifty)), 720);
    std::vector<int32_t> expected = Multiples(100, 100, 5000);
    for (int32_t p : Multiples(720, 5040, 31680)) expected.push_back(p);
    EXPECT_EQ(Positions(manager.EffectiveTabs()), expected);
    EXPECT_EQ(MaxTabStops, 50);
}

TEST(TabManagerTest, EffectiveTabsAreCachedByTableAndWidthOnly) {
    TTabManager manager;
    manager.BuildEffectiveTabs(FormatWith(-1, 0), 720);
    EXPECT_EQ(manager.EffectiveTabs().Count(), 44);
    manager.BuildEffectiveTabs(FormatWith(-1, 10000), 720);
    EXPECT_EQ(manager.EffectiveTabs().Count(), 44) << "the right indent is not part of the key";
    manager.BuildEffectiveTabs(FormatWith(-1, 10000), 1440);
    EXPECT_EQ(Positions(manager.EffectiveTabs()), Multiples(1440, 1440, 21600));
    manager.BuildEffectiveTabs(FormatWith(-1, 0), 0);
    EXPECT_EQ(manager.EffectiveTabs().Count(), 44);
    manager.BuildEffectiveTabs(FormatWith(-1, 10000), 720);
    EXPECT_EQ(manager.EffectiveTabs().Count(), 44) << "width 0 was built and keyed as 720";
}

TEST(TabManagerTest, DamagedWidthsAndIndentsStayBounded) {
    struct Case { int32_t RightIndent, Width; int32_t First, Last; const char* Why; };
    for (const Case& c : std::vector<Case>{
             {INT32_MIN + 1, 0x7FFFFFFF, 0xFFFFFF, 0xFFFFFF, "a width beyond 24 bits gives one far stop"},
             {INT32_MIN + 1, 0x400000, 0x400000, 0xC00000, "no stop beyond 24 bits"},
             {INT32_MAX, 720, 720, 720, "a huge indent leaves one stop"}}) {
        SCOPED_TRACE(c.Why);
        TTabManager manager;
        manager.BuildEffectiveTabs(FormatWith(-1, c.RightIndent), c.Width);
        const TTabTable& tabs = manager.EffectiveTabs();
        ASSERT_GT(tabs.Count(), 0);
        EXPECT_EQ(TabStopPosition(tabs.Stop(0)), c.First);
        EXPECT_EQ(TabStopPosition(tabs.Stop(tabs.Count() - 1)), c.Last);
    }
}

TEST(TabManagerTest, GlobalInstanceLivesBetweenCreateAndFree) {
    EXPECT_EQ(TabManager(), nullptr);
    CreateTabManager();
    ASSERT_NE(TabManager(), nullptr);
    FreeTabManager();
    EXPECT_EQ(TabManager(), nullptr);
}
