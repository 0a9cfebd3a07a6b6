/*
 * Compiles search patterns, runs them over scripted text and compares what was found.
 * CompileFindPattern leaves its result in shared state that SearchFrom then uses, and FindOptions
 * and FindFormat are shared in the same way. Options are therefore set before the pattern is
 * compiled, and the fixture resets everything around each test. Forward tests collect successive
 * matches through FindAll, while the backward test calls SearchFrom with a limit.
 */
#include "editing/PatternMatcher.h"
#include "editing/SearchPattern.h"

#include "tests/editing/EditingTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The found text as the user would read it: ^p for a paragraph end, ^- for
// an optional hyphen.
std::u16string TextOf(TDoc& doc, TTextPos from, const TTextPos& to) {
    std::u16string out;
    while (from < to) {
        TPar& par = doc.Par(from.Par);
        // The paragraph end counts as a character, so it is written out as ^p before this branch
        // moves on to the next paragraph.
        if (from.Offset >= par.CharCount()) {
            ++from.Par;
            from.Offset = 0;
            continue;
        }
        par.BuildWideText();
        const char16_t c = par.WideChar(from.Offset);
        out += c == kCodeParEnd ? u"^p" : c == kCodeOptionalHyphen ? u"^-" : std::u16string(1, c);
        ++from.Offset;
    }
    return out;
}

class PatternMatcherTest : public EditingTest {
protected:
    void SetUp() override {
        EditingTest::SetUp();
        // These settings are globals that outlive a test, so they are cleared both here and in
        // TearDown.
        FindOptions = {};
        FindFormat.Clear();
        ResetSearchHooks();
    }
    void TearDown() override {
        FindOptions = {};
        FindFormat.Clear();
        ResetSearchHooks();
        EditingTest::TearDown();
    }

    // Every match of a forward search from the start, each search going on
    // after the one before.
    std::vector<std::u16string> FindAll(const std::u16string& pattern) {
        EXPECT_TRUE(CompileFindPattern(pattern)) << PatternError;
        std::vector<std::u16string> found;
        TSearchState state;
        TTextPos pos;
        // The cap ends the loop even if a match fails to advance the position, so a faulty search
        // fails the comparison instead of hanging.
        for (int guard = 0; guard < 100; ++guard) {
            TSearchResult result;
            // The empty limit does not bound the search here; only the backward test passes a real
            // one.
            SearchFrom(*m_doc, state, pos, {}, result, 0, false);
            if (!result.Found)
                break;
            found.push_back(TextOf(*m_doc, result.Start, result.End));
            // Going on from the end keeps matches from overlapping: a{1,3} on aaaa takes aaa first
            // and then the single a that is left.
            pos = result.End;
        }
        return found;
    }
};

TEST_F(PatternMatcherTest, MatchTable) {
    struct Case {
        std::string Script;
        std::u16string Pattern;
        bool Wildcards, Exact, WholeWords;
        std::vector<std::u16string> Found;
    };
    // Without ExactMatch an accented letter matches its plain form and an en dash matches a
    // hyphen; with it, neither does.
    const std::string naive = "par\ntext \"na\\u00EFve\"\n";
    const std::string dash = "par\ntext \"a\\u2013b\"\n";
    const std::string twoPars = "par\ntext \"a\"\npar\ntext \"c\"\n";
    // Some rows fix less obvious rules. A ? does not match a paragraph end, though ^p and the
    // negated set [!a] do. Counted repeats take as much as they can, while @ takes as little,
    // giving four single letters for aaaa. *b on xxb is expected to give xb, although xxb would
    // fit too. x{0,1} could match nothing at all, and such an empty match is not reported. \1
    // ignores case unless ExactMatch is set.
    for (const Case& c : std::vector<Case>{
             {naive, u"naive", false, false, false, {u"na\u00EFve"}},
             {naive, u"naive", false, true, false, {}},
             {naive, u"NAIVE", false, false, false, {u"na\u00EFve"}},
             {dash, u"a-b", false, false, false, {u"a\u2013b"}},
             {dash, u"a-b", false, true, false, {}},
             {twoPars, u"a?c", true, false, false, {}},
             {twoPars, u"a^pc", false, false, false, {u"a^pc"}},
             {"par\ntext \"xxb\"\n", u"*b", true, false, false, {u"xb"}},
             {"par\ntext \"aaaa\"\n", u"a{1,3}", true, false, false, {u"aaa", u"a"}},
             {"par\ntext \"aaaa\"\n", u"a@", true, false, false, {u"a", u"a", u"a", u"a"}},
             {"par\ntext \"aab\"\n", u"a{2}b", true, false, false, {u"aab"}},
             {"par\ntext \"abab abAB\"\n", u"(ab)\\1", true, false, false, {u"abab", u"abAB"}},
             {"par\ntext \"abab abAB\"\n", u"(ab)\\1", true, true, false, {u"abab"}},
             {"par\ntext \"abc\"\n", u"x{0,1}", true, false, false, {}},
             {"par\ntext \"abcdef def\"\n", u"abc|def", true, false, false, {u"def"}},
             {"par\ntext \"cat concat cats cat\"\n", u"cat", false, false, true, {u"cat", u"cat"}},
             {"par\ntext \"cat concat\"\n", u"<cat>", true, false, false, {u"cat"}},
             {"par\ntext \"ab\"\npar\ntext \"ab\"\n", u"<<ab", true, false, false, {u"ab", u"ab"}},
             {"par\ntext \"x1 y22\"\n", u"[0-9]{1,}", true, false, false, {u"1", u"22"}},
             {"par\ntext \"Ab\"\n", u"^U^L", false, false, false, {u"Ab"}},
             {"par\ntext \"a \\t b\"\n", u"a^wb", false, false, false, {u"a \t b"}},
             {"par\ntext \"1+2\"\n", u"^#^?^#", false, false, false, {u"1+2"}},
             {"par\ntext \"a(b)\"\n", u"(b)", false, false, false, {u"(b)"}},
             {"par\ntext \"ab\"\n", u"[!a]", true, false, false, {u"b", u"^p"}},
         }) {
        // Narrowing each character to a byte is harmless because all the patterns in the table are
        // ASCII.
        SCOPED_TRACE(c.Script + " / " + std::string(c.Pattern.begin(), c.Pattern.end()));
        BuildFromScript(c.Script);
        // All three options are assigned for each row, so none carries over from the row before,
        // and before FindAll compiles the pattern.
        FindOptions.UseWildcards = c.Wildcards;
        FindOptions.ExactMatch = c.Exact;
        FindOptions.WholeWords = c.WholeWords;
        EXPECT_EQ(FindAll(c.Pattern), c.Found);
    }
}

TEST_F(PatternMatcherTest, OptionalHyphensAreSteppedOverAndTrimmed) {
    BuildFromScript("par\ntext \"ab xab\"\n");
    Caret(0, 1);
    Type("\x1f"); // a, optional hyphen, b
    // The first hyphen moved the second a from offset 4 to 5.
    Caret(0, 5);
    Type("\x1f"); // before the second a
    ASSERT_EQ(m_doc->Par(0).PlainText().Data()[1], kCodeOptionalHyphen);
    // The hyphen inside the first match belongs to the found text, but the one before the second a
    // is left out of it. A hyphen written in the pattern, as in the next check, must really be
    // there.
    EXPECT_EQ(FindAll(u"ab"), (std::vector<std::u16string>{u"a^-b", u"ab"}));
    EXPECT_EQ(FindAll(u"a^-b"), (std::vector<std::u16string>{u"a^-b"}));
}

TEST_F(PatternMatcherTest, BackwardSearchNeverPassesTheLimit) {
    BuildFromScript("par\ntext \"ab ab ab\"\n");
    FindOptions.Backward = true;
    ASSERT_TRUE(CompileFindPattern(u"ab"));
    struct Case {
        int32_t Limit;
        int32_t Start;
    };
    // The matches cover offsets 0 to 2, 3 to 5 and 6 to 8. With limit 4 the middle one would end
    // at 5, past the limit, so the first is found; with limit 5 it just fits.
    for (const Case& c : std::vector<Case>{{4, 0}, {5, 3}, {8, 6}}) {
        SCOPED_TRACE(c.Limit);
        TSearchState state;
        // The search starts on the last character before the limit.
        TTextPos pos{0, c.Limit - 1, 0, 0};
        TTextPos limit{0, c.Limit, 0, 0};
        TSearchResult result;
        SearchFrom(*m_doc, state, pos, limit, result, 0, false);
        ASSERT_TRUE(result.Found);
        EXPECT_EQ(result.Start.Offset, c.Start);
        EXPECT_LE(result.End.Offset, c.Limit);
    }
}

TEST_F(PatternMatcherTest, FindFormatWithAStyle) {
    BuildFromScript("style Quote italic\npar\ntext \"word\"\npar style=Quote\ntext \"word\"\n");
    FindFormat.StyleName = "Quote";
    ASSERT_TRUE(CompileFindPattern(u"word"));
    TSearchState state;
    TTextPos pos;
    TSearchResult result;
    SearchFrom(*m_doc, state, pos, {}, result, 0, false);
    ASSERT_TRUE(result.Found);
    // Both paragraphs contain the word, so only the style can rule out paragraph 0.
    EXPECT_EQ(result.Start.Par, 1);

    // A bold run found by its format alone, as the longest run.
    FindFormat.Clear();
    BuildFromScript("par\ntext \"ab\"\ntext \"cde\" bold\ntext \"f\"\n");
    FindFormat.Chars[kCharBold] = 1;
    EXPECT_EQ(FindAll(u""), (std::vector<std::u16string>{u"cde"}));
}

TEST_F(PatternMatcherTest, StopRequestEndsTheSearch) {
    BuildFromScript("par\ntext \"abc\"\n");
    // A fake stop request, as Esc would set it.
    SearchHooks().StopRequested = [] { return true; };
    // The letter is in the text, so an empty result can only come from the stop request. The hook
    // stays set until TearDown resets it.
    EXPECT_TRUE(FindAll(u"b").empty());
}

} // namespace
