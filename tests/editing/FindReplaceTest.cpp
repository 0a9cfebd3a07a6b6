#include "editing/FindReplace.h"
#include "editing/PatternMatcher.h"
#include "editing/SearchPattern.h"

#include "tests/editing/EditingTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class FindReplaceTest : public EditingTest {
protected:
    void SetUp() override {
        EditingTest::SetUp();
        Clear();
    }
    void TearDown() override {
        Clear();
        EditingTest::TearDown();
    }
    static void Clear() {
        FindOptions = {};
        FindFormat.Clear();
        ReplaceFormat.Clear();
        ResetSearchHooks();
    }
    void Compile(const std::u16string& find, const std::u16string& replace) {
        ASSERT_TRUE(CompileFindPattern(find)) << PatternError;
        ASSERT_TRUE(CompileReplacePattern(replace)) << PatternError;
    }
    int32_t RunReplaceAll(TAskToContinue ask = nullptr) {
        TSearchState state;
        return ReplaceAll(*m_doc, state, ask, m_message);
    }
    std::string m_message;
};

TEST_F(FindReplaceTest, GroupsInTheReplacement) {
    struct Case {
        std::u16string Replace;
        std::string Text;
    };
    for (const Case& c : std::vector<Case>{{u"\\1x\\2", "axb"},
                                           {u"\\2\\1", "ba"},
                                           {u"\\1\\1", "aa"},
                                           {u"[^&]", "[ab]"},
                                           {u"", ""},
                                           {u"1^t2", "1\t2"}}) {
        SCOPED_TRACE(std::string(c.Replace.begin(), c.Replace.end()));
        BuildFromScript("par\ntext \"a\" bold\ntext \"b\" italic\n");
        FindOptions.UseWildcards = true;
        Compile(u"(a)(b)", c.Replace);
        EXPECT_EQ(RunReplaceAll(), 1);
        EXPECT_EQ(m_message, "Search complete. Replaced 1 occurrence(s).");
        EXPECT_EQ(Text(*m_doc, 0), c.Text);
    }
    // Kept in place, a and b keep their own formats.
    BuildFromScript("par\ntext \"a\" bold\ntext \"b\" italic\n");
    FindOptions.UseWildcards = true;
    Compile(u"(a)(b)", u"\\1x\\2");
    RunReplaceAll();
    ASSERT_EQ(Text(*m_doc, 0), "axb");
    EXPECT_EQ(CharSlot(0, 0, kCharBold), 1);
    EXPECT_EQ(CharSlot(0, 2, kCharItalic), 1);
    EXPECT_NE(CharSlot(0, 2, kCharBold), 1);
}

TEST_F(FindReplaceTest, ReplaceAllUndoSteps) {
    // Nothing replaced: no undo step and the nothing-found message.
    BuildFromScript("par\ntext \"ab ab\"\n");
    Compile(u"zz", u"y");
    const size_t before = UndoCount();
    EXPECT_EQ(RunReplaceAll(), 0);
    EXPECT_EQ(UndoCount(), before);
    EXPECT_EQ(m_message, "No (other) instance of the search item could be found.");

    // Two passes, one undo.
    Caret(0, 3);
    Compile(u"ab", u"c");
    int asked = 0;
    EXPECT_EQ(RunReplaceAll([&] { return ++asked == 1; }), 2);
    EXPECT_EQ(Text(*m_doc, 0), "c c");
    Undo(*m_doc);
    EXPECT_EQ(Text(*m_doc, 0), "ab ab");
}

TEST_F(FindReplaceTest, LaterPassNeverJoinsTheUsersOwnOperation) {
    BuildFromScript("par\ntext \"ab xx\"\n");
    Caret(0, 5);
    Type("y");
    Compile(u"ab", u"c");
    // The first pass, from the caret to the end, replaces nothing.
    EXPECT_EQ(RunReplaceAll([] { return true; }), 1);
    EXPECT_EQ(Text(*m_doc, 0), "c xxy");
    Undo(*m_doc);
    EXPECT_EQ(Text(*m_doc, 0), "ab xxy") << "the typing stays";
}

TEST_F(FindReplaceTest, RefusalsAndFormatOnly) {
    BuildFromScript("par\ntext \"ab\"\n");
    Compile(u"b^p", u"c");
    TSearchState state;
    TTextPos pos;
    TSearchResult result;
    SearchFrom(*m_doc, state, pos, {}, result, 0, false);
    ASSERT_TRUE(result.Found);
    EXPECT_EQ(ReplacementRefusal(*m_doc, {result.Start, result.End}),
              "Sorry but the paragraph end marks contained by the selection cannot be replaced.");
    EXPECT_EQ(RunReplaceAll(), 0);
    EXPECT_EQ(Text(*m_doc, 0), "ab");

    // An empty replacement with a replace format only formats.
    ReplaceFormat.Chars[kCharBold] = 1;
    Compile(u"b^p", u"");
    EXPECT_EQ(ReplacementRefusal(*m_doc, {result.Start, result.End}), "");
    EXPECT_EQ(RunReplaceAll(), 1);
    EXPECT_EQ(Text(*m_doc, 0), "ab");
    EXPECT_EQ(CharSlot(0, 1, kCharBold), 1);
    EXPECT_NE(CharSlot(0, 0, kCharBold), 1);
}

TEST_F(FindReplaceTest, FindAndSelectAll) {
    BuildFromScript("par\ntext \"one two one\"\npar\ntext \"one\"\n");
    Compile(u"one", u"");
    TSearchState state;
    EXPECT_EQ(FindAndSelectAll(*m_doc, state, m_message), 3);
    EXPECT_EQ(m_message, "Search complete. Quillane found and selected 3 occurrence(s).");
    ASSERT_EQ(m_doc->Selection.Count(), 3);
    EXPECT_EQ(m_doc->Selection.Item(2).Start.Par, 1);

    // Past the limit the first 32,767 are selected.
    BuildFromScript("par\ntext \"" + std::string(33000, 'a') + "\"\n");
    Compile(u"a", u"");
    EXPECT_EQ(FindAndSelectAll(*m_doc, state, m_message), 32767);
    EXPECT_EQ(m_message, "Quillane found too many items. They cannot all be selected together.\rOnly the first "
                         "32767 items were actually selected.");
}

TEST_F(FindReplaceTest, StopRequestEndsWithoutMessage) {
    BuildFromScript("par\ntext \"ab ab\"\n");
    Compile(u"ab", u"c");
    // A fake stop request, as Esc would set it.
    SearchHooks().StopRequested = [] { return true; };
    EXPECT_EQ(RunReplaceAll([] { return true; }), 0);
    EXPECT_EQ(m_message, "");
    TSearchState state;
    EXPECT_EQ(FindAndSelectAll(*m_doc, state, m_message), 0);
    EXPECT_EQ(m_message, "");
    EXPECT_EQ(Text(*m_doc, 0), "ab ab");
}

} // namespace

#include "editing/Statistics.h"

namespace {

TEST_F(FindReplaceTest, CountStatisticsOfARange) {
    struct Case {
        std::string Text;
        int32_t From, To, Words, Chars;
    };
    for (const Case& c : std::vector<Case>{{"one two  three", 0, 14, 3, 11},
                                           {"one two  three", 4, 7, 1, 3},
                                           {"a b c d e", 0, 9, 5, 5},
                                           {"   ", 0, 3, 0, 0}}) {
        SCOPED_TRACE(c.Text);
        BuildFromScript("par\ntext \"" + c.Text + "\"\n");
        TFragment range{{0, c.From, 0, 0}, {0, c.To, 0, 0}};
        const TStatisticsCounts counts = CountStatistics(*m_doc, range);
        EXPECT_EQ(counts.Words, c.Words);
        EXPECT_EQ(counts.CharsWithoutSpaces, c.Chars);
    }
}

} // namespace
