#include "document/TextPos.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

TFragment F(int32_t startPar, int32_t startOffset, int32_t endPar, int32_t endOffset) {
    return TFragment{{startPar, startOffset, 0, 0}, {endPar, endOffset, 0, 0}};
}

TFragment Caret(int32_t par, int32_t offset) { return F(par, offset, par, offset); }

std::string Str(const TTextPos& p) { return "(" + std::to_string(p.Par) + "," + std::to_string(p.Offset) + ")"; }

std::string Str(const TFragment& f) { return Str(f.Start) + "-" + Str(f.End); }

std::string Str(const TCompoundFragment& c) {
    std::string text;
    for (int32_t i = 0; i < c.Count(); ++i) text += (i > 0 ? " " : "") + Str(c.Item(i));
    return text;
}

void Set(TCompoundFragment& c, const std::vector<TFragment>& fragments) {
    c.SetCount(static_cast<int32_t>(fragments.size()));
    for (size_t i = 0; i < fragments.size(); ++i) c.SetItem(static_cast<int32_t>(i), fragments[i]);
}

}  // namespace

TEST(TextPosTest, OrderingIgnoresLayoutCaches) {
    struct Case { TTextPos A, B; bool Equal, Less; int Compare; const char* Why; };
    for (const Case& c : std::vector<Case>{
             {{3, 5, 0, 0}, {3, 5, 7, 2}, true,  false, 0,  "page and line are caches"},
             {{2, 9, 0, 0}, {3, 0, 0, 0}, false, true,  -1, "paragraph first"},
             {{3, 4, 9, 9}, {3, 5, 0, 0}, false, true,  -1, "then offset"},
             {{3, 6, 0, 0}, {3, 5, 0, 0}, false, false, 1,  "later offset"},
             {{4, 0, 0, 0}, {3, 99, 0, 0}, false, false, 1, "later paragraph beats any offset"}}) {
        SCOPED_TRACE(c.Why);
        EXPECT_EQ(c.A == c.B, c.Equal);
        EXPECT_EQ(c.A < c.B, c.Less);
        EXPECT_EQ(CompareTextPos(c.A, c.B), c.Compare);
        EXPECT_EQ(CompareTextPos(c.B, c.A), -c.Compare);
    }
}

TEST(TextPosTest, BuildersKeepOrCopyTheCaches) {
    TTextPos pos{1, 2, 30, 40};
    MakeTextPos(5, 6, pos);
    EXPECT_EQ(pos.Par, 5);
    EXPECT_EQ(pos.Offset, 6);
    EXPECT_EQ(pos.Page, 30) << "MakeTextPos leaves the page";
    EXPECT_EQ(pos.Line, 40);

    TFragment f{{0, 0, 1, 2}, {0, 0, 3, 4}};
    MakeFragment(1, 2, 3, 4, f);
    EXPECT_EQ(Str(f), "(1,2)-(3,4)");
    EXPECT_EQ(f.Start.Page, 1);
    EXPECT_EQ(f.End.Line, 4);

    FragmentFromPosAndLength(TTextSpan{{7, 3, 11, 12}, 5}, f);
    EXPECT_EQ(Str(f), "(7,3)-(7,8)");
    EXPECT_EQ(f.Start.Page, 11) << "the span's position is copied whole";
    EXPECT_EQ(f.End.Line, 12);
}

TEST(TextPosTest, IsPosInFragment) {
    struct Case { TTextPos Pos; TFragment Fragment; bool Inside; const char* Why; };
    for (const Case& c : std::vector<Case>{
             {{0, 2}, F(0, 2, 0, 5), true, "the start is inside"},
             {{0, 4}, F(0, 2, 0, 5), true, "before the end"},
             {{0, 5}, F(0, 2, 0, 5), false, "the end is not inside"},
             {{0, 1}, F(0, 2, 0, 5), false, "before the start"},
             {{0, 3}, Caret(0, 3), false, "a caret holds nothing"},
             {{1, 999}, F(0, 2, 2, 0), true, "a middle paragraph of a range"},
             {{2, 0}, F(0, 2, 2, 0), false, "the end in a later paragraph"}}) {
        SCOPED_TRACE(c.Why);
        EXPECT_EQ(IsPosInFragment(c.Pos, c.Fragment), c.Inside);
    }
}

TEST(TextPosTest, IntersectFragments) {
    struct Case { TFragment A, B; bool Overlap; const char* Expected; };
    for (const Case& c : std::vector<Case>{
             {F(0, 2, 0, 5), F(0, 5, 0, 8), false, "(0,5)-(0,5)"},
             {F(0, 2, 0, 6), F(0, 4, 0, 8), true, "(0,4)-(0,6)"},
             {F(0, 0, 0, 9), F(0, 3, 0, 5), true, "(0,3)-(0,5)"},
             {F(0, 6, 0, 9), F(0, 0, 0, 2), false, "(0,6)-(0,2)"},
             {F(1, 0, 3, 0), F(2, 4, 5, 0), true, "(2,4)-(3,0)"}}) {
        SCOPED_TRACE(Str(c.A) + " and " + Str(c.B));
        TFragment out = F(9, 9, 9, 9);
        EXPECT_EQ(IntersectFragments(&out, c.A, c.B), c.Overlap);
        EXPECT_EQ(Str(out), c.Expected) << "written also when empty";
        EXPECT_EQ(IntersectFragments(nullptr, c.A, c.B), c.Overlap);
    }

    // On ties the start comes from A and the end from B, caches and all.
    const TFragment a{{0, 2, 1, 0}, {0, 8, 1, 0}};
    const TFragment b{{0, 2, 2, 0}, {0, 8, 2, 0}};
    TFragment out;
    EXPECT_TRUE(IntersectFragments(&out, a, b));
    EXPECT_EQ(out.Start.Page, 1);
    EXPECT_EQ(out.End.Page, 2);
}

TEST(TextPosTest, FragmentDifference) {
    struct Case { TFragment A, B; int Count; const char* Expected; const char* Why; };
    for (const Case& c : std::vector<Case>{
             {Caret(0, 3), Caret(1, 1), 0, "", "two carets"},
             {Caret(0, 3), F(0, 2, 0, 5), 1, "(0,2)-(0,5)", "from a caret"},
             {F(0, 2, 0, 5), Caret(0, 9), 1, "(0,2)-(0,5)", "to a caret"},
             {F(0, 0, 0, 2), F(0, 4, 0, 6), 2, "(0,0)-(0,2) (0,4)-(0,6)", "disjoint"},
             {F(0, 4, 0, 6), F(0, 0, 0, 2), 2, "(0,0)-(0,2) (0,4)-(0,6)", "disjoint, earlier one first"},
             {F(0, 0, 0, 4), F(0, 4, 0, 8), 2, "(0,0)-(0,4) (0,4)-(0,8)", "touching"},
             {F(0, 2, 0, 7), F(0, 2, 0, 7), 0, "", "equal"},
             {F(0, 0, 0, 9), F(0, 0, 0, 4), 1, "(0,4)-(0,9)", "same start, A longer"},
             {F(0, 0, 0, 4), F(0, 0, 0, 9), 1, "(0,4)-(0,9)", "same start, B longer"},
             {F(0, 0, 0, 9), F(0, 3, 0, 9), 1, "(0,0)-(0,3)", "same end"},
             {F(0, 3, 0, 9), F(0, 0, 0, 9), 1, "(0,0)-(0,3)", "same end, B first"},
             {F(0, 0, 0, 9), F(0, 3, 0, 5), 2, "(0,0)-(0,3) (0,5)-(0,9)", "B inside A"},
             {F(0, 3, 0, 5), F(0, 0, 0, 9), 2, "(0,0)-(0,3) (0,5)-(0,9)", "A inside B"},
             {F(0, 0, 0, 4), F(0, 2, 0, 8), 2, "(0,0)-(0,2) (0,4)-(0,8)", "overlapping"},
             {F(1, 5, 3, 2), F(2, 0, 4, 0), 2, "(1,5)-(2,0) (3,2)-(4,0)", "overlapping paragraphs"}}) {
        SCOPED_TRACE(c.Why);
        TFragment p = F(-1, -1, -1, -1), q = F(-1, -1, -1, -1);
        const int count = FragmentDifference(p, q, c.A, c.B);
        ASSERT_EQ(count, c.Count);
        std::string got = count >= 1 ? Str(p) : "";
        if (count == 2) got += " " + Str(q);
        EXPECT_EQ(got, c.Expected);
    }
}

TEST(TextPosTest, FragmentDifferenceAllowsOutputsThatAliasInputs) {
    TFragment a = F(0, 0, 0, 4), b = F(0, 2, 0, 8);
    EXPECT_EQ(FragmentDifference(a, b, a, b), 2);
    EXPECT_EQ(Str(a) + " " + Str(b), "(0,0)-(0,2) (0,4)-(0,8)");
}

TEST(CompoundFragmentTest, NewAndClearedSelectionIsTheCaretAtTheStart) {
    TCompoundFragment c;
    EXPECT_EQ(c.Count(), 1);
    EXPECT_TRUE(c.IsCaretOnly());
    EXPECT_EQ(Str(c), "(0,0)-(0,0)");
    EXPECT_FALSE(c.ColumnBlock);

    Set(c, {F(1, 2, 1, 5), F(3, 0, 3, 4)});
    c.ColumnBlock = true;
    EXPECT_FALSE(c.IsCaretOnly());
    c.Clear();
    EXPECT_TRUE(c.IsCaretOnly());
    EXPECT_EQ(Str(c), "(0,0)-(0,0)");
    EXPECT_EQ(c.First().Start.Page, 0);
    EXPECT_FALSE(c.ColumnBlock);

    Set(c, {F(1, 2, 1, 2), F(3, 0, 3, 0)});
    EXPECT_FALSE(c.IsCaretOnly()) << "a caret is exactly one empty fragment";
}

TEST(CompoundFragmentTest, FragmentsArePackedLittleEndian) {
    TCompoundFragment c;
    Set(c, {F(0, 0, 0, 0), TFragment{{1, 0x0203, -1, 0x7FFFFFFF}, {4, 5, 6, 7}}});
    ASSERT_EQ(c.Size(), 64);
    const uint8_t* b = c.Data() + 32;
    EXPECT_EQ(std::vector<uint8_t>(b, b + 16),
              (std::vector<uint8_t>{1, 0, 0, 0, 3, 2, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}));
    EXPECT_EQ(b[16], 4);
    EXPECT_EQ(b[28], 7);
    EXPECT_EQ(c.Last().Start.Page, -1);
}

TEST(CompoundFragmentTest, InsertDeleteAndTheEnds) {
    TCompoundFragment c;
    c.SetSingle(2, 0, 2, 4);
    c.Insert(1, F(5, 0, 5, 1));
    c.Insert(0, F(0, 1, 0, 3));
    EXPECT_EQ(Str(c), "(0,1)-(0,3) (2,0)-(2,4) (5,0)-(5,1)");
    EXPECT_EQ(Str(c.First()), "(0,1)-(0,3)");
    EXPECT_EQ(Str(c.Last()), "(5,0)-(5,1)");
    EXPECT_EQ(Str(c.GetSpan()), "(0,1)-(5,1)");
    EXPECT_TRUE(IsPosInCompoundFragment({2, 3}, c));
    EXPECT_FALSE(IsPosInCompoundFragment({2, 4}, c));
    EXPECT_FALSE(IsPosInCompoundFragment({3, 0}, c));

    c.Delete(2);
    EXPECT_EQ(Str(c.Last()), "(2,0)-(2,4)") << "Last follows the count";
    c.Delete(0);
    EXPECT_EQ(Str(c.First()), "(2,0)-(2,4)");

    EXPECT_THROW(c.Item(1), std::out_of_range);
    EXPECT_THROW(c.Delete(-1), std::out_of_range);
    EXPECT_THROW(c.Insert(2, F(0, 0, 0, 0)), std::out_of_range);
    EXPECT_THROW(c.SetCount(-1), std::out_of_range);
    EXPECT_THROW(c.SetCount(INT32_MAX / 32 + 1), std::length_error);
    EXPECT_EQ(Str(c), "(2,0)-(2,4)");
}

TEST(CompoundFragmentTest, SetSingleKeepsTheCachesOfTheFirstFragment) {
    TCompoundFragment c;
    Set(c, {TFragment{{1, 1, 7, 8}, {1, 2, 9, 10}}, F(4, 0, 4, 2)});
    c.ColumnBlock = true;
    c.SetSingle(3, 4, 5, 6);
    EXPECT_EQ(Str(c), "(3,4)-(5,6)");
    EXPECT_EQ(c.First().Start.Page, 7);
    EXPECT_EQ(c.First().Start.Line, 8);
    EXPECT_EQ(c.First().End.Page, 9);
    EXPECT_EQ(c.First().End.Line, 10);
    EXPECT_FALSE(c.ColumnBlock);
}

TEST(CompoundFragmentTest, AssignAndEquals) {
    TCompoundFragment a, b;
    Set(a, {F(0, 1, 0, 2), F(1, 0, 1, 3)});
    a.ColumnBlock = true;
    EXPECT_FALSE(a.Equals(b));
    b.Assign(a);
    EXPECT_TRUE(b.Equals(a));
    EXPECT_TRUE(b.ColumnBlock);
    EXPECT_EQ(Str(b.Last()), "(1,0)-(1,3)");

    TTextPos cached = b.First().Start;
    cached.Page = 42;
    b.SetItem(0, TFragment{cached, b.First().End});
    EXPECT_TRUE(b.Equals(a)) << "the caches do not count";
    b.SetItem(0, F(0, 1, 0, 3));
    EXPECT_FALSE(b.Equals(a));

    // Through the base class, as a plain buffer of fragments.
    TMemory& base = b;
    TMemory plain;
    plain.Assign(a);
    base.Assign(plain);
    EXPECT_TRUE(b.Equals(a));
    EXPECT_FALSE(b.ColumnBlock);

    for (int32_t size : {0, 31, 33}) {
        SCOPED_TRACE(size);
        plain.SetSize(size);
        EXPECT_THROW(b.Assign(plain), std::invalid_argument);
        EXPECT_TRUE(b.Equals(a)) << "a refused source leaves the selection";
    }
}

TEST(CompoundFragmentTest, Normalize) {
    struct Case { std::vector<TFragment> Before; const char* After; const char* Why; };
    for (const Case& c : std::vector<Case>{
             {{F(0, 0, 0, 5), F(0, 5, 0, 9)}, "(0,0)-(0,9)", "touching ranges merge"},
             {{Caret(0, 3), Caret(0, 7)}, "(0,3)-(0,3)", "of two carets one remains"},
             {{Caret(0, 3), Caret(0, 3)}, "(0,3)-(0,3)", "equal carets merge"},
             {{F(0, 0, 0, 2), F(0, 4, 0, 6)}, "(0,0)-(0,2) (0,4)-(0,6)", "disjoint ranges stay"},
             {{F(0, 0, 0, 3), F(0, 2, 0, 6), F(0, 6, 1, 0)}, "(0,0)-(1,0)", "a chain merges"},
             {{F(0, 0, 0, 2), Caret(0, 4), F(0, 6, 0, 8)}, "(0,0)-(0,2) (0,6)-(0,8)", "a caret among ranges goes"},
             {{F(0, 0, 0, 5), Caret(0, 5)}, "(0,0)-(0,5)", "a caret at a range's end merges"},
             // Regression: the merge used to take the inner fragment's end.
             {{F(0, 0, 0, 9), F(0, 3, 0, 5)}, "(0,0)-(0,9)", "a fragment inside its predecessor"}}) {
        SCOPED_TRACE(c.Why);
        TCompoundFragment s;
        Set(s, c.Before);
        s.Normalize();
        EXPECT_EQ(Str(s), c.After);
    }
}

TEST(CompoundFragmentTest, AdjustForCharReplace) {
    struct Case { std::vector<TFragment> Before; TTextPos Pos; int32_t Old, New; const char* After; const char* Why; };
    for (const Case& c : std::vector<Case>{
             {{Caret(3, 12)}, {3, 10}, 5, 2, "(3,11)-(3,11)", "inside the run: clamped into the new one"},
             {{Caret(3, 15)}, {3, 10}, 5, 2, "(3,12)-(3,12)", "behind the run: shifted"},
             {{Caret(3, 10)}, {3, 10}, 5, 2, "(3,10)-(3,10)", "at the run's start: stays"},
             {{Caret(4, 12)}, {3, 10}, 5, 2, "(4,12)-(4,12)", "another paragraph: stays"},
             {{F(3, 5, 3, 20)}, {3, 10}, 5, 2, "(3,5)-(3,17)", "a range over the run"},
             {{Caret(3, 12)}, {3, 10}, 5, 0, "(3,10)-(3,10)", "run removed"},
             {{Caret(3, 11)}, {3, 10}, 2, 5, "(3,11)-(3,11)", "inside a growing run"},
             {{Caret(3, 12)}, {3, 10}, 2, 5, "(3,15)-(3,15)", "behind a growing run"},
             {{Caret(3, 12)}, {3, 10}, 3, 3, "(3,12)-(3,12)", "same count: nothing moves"},
             {{F(3, 11, 3, 12), F(3, 13, 3, 14)}, {3, 10}, 5, 0, "(3,10)-(3,10)", "collapsed fragments merge"}}) {
        SCOPED_TRACE(c.Why);
        TCompoundFragment s;
        Set(s, c.Before);
        s.AdjustForCharReplace(c.Pos, c.Old, c.New);
        EXPECT_EQ(Str(s), c.After);
    }
}

TEST(CompoundFragmentTest, AdjustForRangeReplace) {
    struct Case { std::vector<TFragment> Before; TFragment Old, New; const char* After; const char* Why; };
    for (const Case& c : std::vector<Case>{
             {{Caret(2, 3)}, F(2, 0, 2, 5), F(2, 0, 2, 5), "(2,3)-(2,3)", "old equals new: nothing moves"},
             {{Caret(2, 4)}, Caret(2, 4), F(2, 4, 2, 9), "(2,4)-(2,9)", "a caret at the insertion point covers the text"},
             {{F(1, 0, 1, 5)}, Caret(1, 5), F(1, 5, 1, 8), "(1,0)-(1,8)", "a range ending there grows over it"},
             {{Caret(2, 6)}, F(2, 4, 2, 8), F(2, 4, 2, 6), "(2,4)-(2,6)", "a caret inside a shrunk result"},
             {{Caret(2, 10)}, F(2, 4, 2, 8), F(2, 4, 2, 6), "(2,8)-(2,8)", "behind a shrunk result"},
             {{Caret(2, 2)}, F(2, 4, 2, 8), F(2, 4, 2, 6), "(2,2)-(2,2)", "before the range"},
             {{Caret(3, 7), Caret(4, 3)}, F(1, 5, 3, 2), Caret(1, 5), "(1,10)-(1,10)", "deleted paragraphs"},
             {{F(0, 2, 0, 9), F(1, 8, 2, 0)}, Caret(1, 5), F(1, 5, 3, 2), "(0,2)-(0,9) (3,5)-(4,0)",
              "inserted paragraphs"}}) {
        SCOPED_TRACE(c.Why);
        TCompoundFragment s;
        Set(s, c.Before);
        s.AdjustForRangeReplace(c.Old, c.New);
        EXPECT_EQ(Str(s), c.After);
    }
}
