/*
 * Checks an indexed list of UTF-16 strings that keeps an object pointer beside each text. MakeList
 * fills a list in the given order, and Texts reads it back through Count and GetString, so one
 * comparison covers length, order and content. The cases go from plain edits to the growth of the
 * capacity, the index checks and the lookup rules.
 */
#include "foundation/text/WideStringList.h"

#include "platform/Environment.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace {

TWideStringList MakeList(std::initializer_list<const char16_t*> texts) {
    TWideStringList list;
    for (const char16_t* text : texts)
        list.Add(text);
    return list;
}

std::vector<std::u16string> Texts(const TWideStringList& list) {
    std::vector<std::u16string> out;
    for (int i = 0; i < list.Count(); ++i)
        out.push_back(list.GetString(i));
    return out;
}

} // namespace

TEST(WideStringListTest, AddInsertDeleteKeepOrderAndObjects) {
    int a = 1, b = 2;
    TWideStringList list = MakeList({u"one", u"two"});
    EXPECT_EQ(list.AddObject(u"three", &a), 2);
    list.Insert(0, u"zero");
    EXPECT_EQ(Texts(list), (std::vector<std::u16string>{u"zero", u"one", u"two", u"three"}));
    EXPECT_EQ(list.GetObject(3), &a);
    EXPECT_EQ(list.GetObject(0), nullptr);
    // Text and pointer are replaced independently of each other; both then move from index 1 to 0
    // when Delete closes the gap.
    list.PutObject(1, &b);
    list.PutString(1, u"ONE");
    list.Delete(0);
    EXPECT_EQ(Texts(list), (std::vector<std::u16string>{u"ONE", u"two", u"three"}));
    EXPECT_EQ(list.GetObject(0), &b);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Capacity(), 0);
}

TEST(WideStringListTest, MoveCarriesTheObject) {
    int a = 1;
    TWideStringList list = MakeList({u"a", u"b", u"c", u"d"});
    list.PutObject(0, &a);
    // The target index counts after the removal: taking a out leaves b c d, and putting it back at
    // 2 gives b c a d.
    list.Move(0, 2);
    EXPECT_EQ(Texts(list), (std::vector<std::u16string>{u"b", u"c", u"a", u"d"}));
    EXPECT_EQ(list.GetObject(2), &a);
    list.Move(3, 0);
    EXPECT_EQ(Texts(list), (std::vector<std::u16string>{u"d", u"b", u"c", u"a"}));
    list.Move(1, 1);
    EXPECT_EQ(Texts(list), (std::vector<std::u16string>{u"d", u"b", u"c", u"a"}));
}

TEST(WideStringListTest, GrowthSteps) {
    TWideStringList list;
    std::vector<int> capacities;
    for (int i = 0; i < 100; ++i) {
        // An empty list has count and capacity both 0, so the first round is skipped; later,
        // equality means the list is full and the next Add must grow it.
        if (list.Count() == list.Capacity() && i > 0)
            capacities.push_back(list.Capacity());
        list.Add(u"x");
    }
    capacities.push_back(list.Capacity());
    // The steps are 4 up to 12, then 16 up to 76, then a quarter rounded down: 76 + 19 = 95 and 95
    // + 23 = 118.
    EXPECT_EQ(capacities, (std::vector<int>{4, 8, 12, 28, 44, 60, 76, 95, 118}));
}

TEST(WideStringListTest, IndexOutsideTheListThrows) {
    TWideStringList list = MakeList({u"a"});
    EXPECT_THROW(list.GetString(1), std::out_of_range);
    EXPECT_THROW(list.GetObject(-1), std::out_of_range);
    EXPECT_THROW(list.Delete(1), std::out_of_range);
    EXPECT_THROW(list.Insert(3, u"b"), std::out_of_range);
    EXPECT_THROW(list.Move(0, 1), std::out_of_range);
    EXPECT_EQ(Texts(list), (std::vector<std::u16string>{u"a"}));
    TWideStringList empty;
    EXPECT_THROW(empty.Delete(0), std::out_of_range);
    // Insert accepts an index equal to the count, here 0 of 0, while Delete needs an existing
    // item.
    empty.Insert(0, u"first");
    EXPECT_EQ(empty.Count(), 1);
}

TEST(WideStringListTest, IndexOfIgnoresCaseUnlessAsked) {
    platform::SetUserLocaleTagOverride("en-US");
    TWideStringList list = MakeList({u"Apple", u"caf\u00E9", u"\u0416\u0443\u043A"});
    EXPECT_EQ(list.IndexOf(u"apple"), 0);
    EXPECT_EQ(list.IndexOf(u"CAF\u00C9"), 1);
    // Case is ignored but the accent still counts.
    EXPECT_EQ(list.IndexOf(u"cafe"), -1);
    EXPECT_EQ(list.IndexOf(u"\u0436\u0443\u043A"), 2);
    EXPECT_EQ(list.IndexOf(u"pear"), -1);
    list.CaseSensitive = true;
    EXPECT_EQ(list.IndexOf(u"apple"), -1);
    EXPECT_EQ(list.IndexOf(u"Apple"), 0);
    list.LocaleId = 0x041F;
    list.CaseSensitive = false;
    EXPECT_EQ(list.IndexOf(u"APPLE"), 0);
    platform::SetUserLocaleTagOverride("");
}
