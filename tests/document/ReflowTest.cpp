/*
 * Checks what happens to lines, pages and pending requests when one paragraph is laid out again
 * after an edit. A test sets a paragraph's stream, paginates, changes the stream and calls
 * ReflowParagraph, which either swaps the new lines into the existing page or takes the paragraph
 * off it and leaves a request to repaginate. The last two tests cover the requests themselves: how
 * far back they reach and how they are saved and restored.
 */
#include "document/Document.h"
#include "document/Page.h"
#include "document/Pagination.h"
#include "document/PostActions.h"
#include "foundation/settings/Options.h"
#include "foundation/settings/OptionsHolder.h"

#include "tests/document/DocumentTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

// Re-layout of one paragraph with the real line layout and the fixed-width
// test font: at 12 points every character is 120 twips wide, so the default
// text width of 8640 twips holds 72 characters on a line.
namespace {

class ReflowTest : public PaginatedDocTest {
protected:
    void SetUp() override {
        PaginatedDocTest::SetUp();
        UseTestFont();
        m_doc = std::make_unique<TDoc>(THeadless::Yes);
        // Each "\r" starts a new paragraph, giving paragraphs 0 to 2. The tests edit the first,
        // while the others stay on the page as neighbours or serve as targets for requests.
        DocEditingServices().InsertPlainText(*m_doc, "a\rb\rc", TTextPos{0, 0, 0, 0});
        m_doc->RebuildSectionRanges();
        m_doc->UpdateSectionPixelMetrics();
    }

    // The test font at the size, then the text; "\n" is a line break,
    // "#" a note mark.
    void SetText(int32_t par, const std::string& text, int32_t halfPoints = 24) {
        // Font and size items come first so that they apply to all the text. The default of 24
        // half-points is the 12-point size on which the 72-character arithmetic rests.
        std::vector<uint8_t> s = TestFontItems(m_font, halfPoints);
        auto item = [&s](uint8_t kind, uint32_t value) { AppendItem(s, kind, value); };
        for (char c : text) {
            if (c == '\n')
                item(kItemSpecialChar, kCodeLineBreak);
            else if (c == '#')
                item(kItemSpecialChar, kCodeNoteMark);
            else
                s.push_back(uint8_t(c));
        }
        item(kItemSpecialChar, kCodeParEnd);
        // Replaces the stream only; the tests then call Paginate or ReflowParagraph to bring the
        // lines up to date.
        m_doc->Par(par).SetStream(s.data(), int32_t(s.size()));
    }

    std::vector<std::pair<int32_t, int32_t>> Dirty() const {
        std::vector<std::pair<int32_t, int32_t>> out;
        const TMemory& d = m_doc->DirtyLines();
        // Records are two 32-bit values, 8 bytes each. The bound i + 8 <= Size() leaves an empty
        // buffer unread and never reads past a partial record.
        for (int32_t i = 0; i + 8 <= d.Size(); i += 8) {
            int32_t v[2];
            d.ReadAt(v, i, 8);
            out.emplace_back(v[0], v[1]);
        }
        return out;
    }
};

TEST_F(ReflowTest, TheTestFontBreaksByArithmetic) {
    SetText(0, Words(30)); // 180 characters: 12 + 12 + 6 words
    // The upper limit is the largest int32, so pagination runs to the end of the document, as the
    // completion flag confirms below.
    m_doc->Paginate(0, 0x7FFFFFFF, 0);
    ASSERT_EQ(m_doc->Par(0).LineCount(), 3);
    EXPECT_EQ(m_doc->PageCount(), 1);
    EXPECT_TRUE(m_doc->Flag(kFlagPaginationComplete));
}

TEST_F(ReflowTest, TypingThatKeepsTheLinesRepaintsOnlyTheChangedLines) {
    SetText(0, Words(30));
    m_doc->Paginate(0, 0x7FFFFFFF, 0);
    // Kept to compare addresses later: the same page object must still be there, not an equal one
    // built by a new pagination.
    TPage* page = m_doc->Pages[0].get();
    const int32_t pageSlots = int32_t(page->Lines.size());
    const int32_t y2 = m_doc->Par(0).Lines[2]->Y;
    // Cleared so that finding it set at the end shows that the reflow marked the fields stale.
    m_doc->SetFlag(kFlagFieldsStale, false);

    // One more character in the last line: it stays within the line.
    SetText(0, Words(30) + "x");
    m_doc->ReflowParagraph(0, 2);

    const TPar& par = m_doc->Par(0);
    ASSERT_EQ(par.LineCount(), 3);
    EXPECT_EQ(m_doc->PageCount(), 1);
    EXPECT_EQ(m_doc->Pages[0].get(), page) << "no pagination";
    EXPECT_EQ(int32_t(page->Lines.size()), pageSlots);
    for (int32_t i = 0; i < 3; ++i) {
        // Page and line refer to each other, and both directions must agree: the line's slot
        // number has to lead back to that very line, or the page would hold a pointer to a
        // replaced one.
        const TLine* line = par.Lines[size_t(i)].get();
        EXPECT_EQ(line->Page, page);
        EXPECT_EQ(page->Lines[size_t(line->PageSlot)], line) << "the new line takes the old one's slot";
    }
    EXPECT_EQ(par.Lines[2]->Y, y2);
    EXPECT_EQ(Dirty(), (std::vector<std::pair<int32_t, int32_t>>{{0, 2}}));
    EXPECT_EQ(m_doc->PendingPostActions().ReflowFrom, TPostActions::kNone) << "no request left";
    EXPECT_EQ(m_doc->PostActionDepth(), 0);
    EXPECT_TRUE(m_doc->Flag(kFlagFieldsStale));
}

TEST_F(ReflowTest, ChangesThatMoveLinesLeaveARequestToRepaginate) {
    struct Case {
        std::string Text;
        int32_t HalfPoints;
        int32_t FirstLine;
        const char* Why;
    };
    // Each case alters the layout beyond a swap of lines. Words(42) is 252 characters, 12 + 12 +
    // 12 + 6 words, so four lines replace three.
    for (const Case& c : std::vector<Case>{
             {Words(30), 48, 0, "a taller font"},
             {Words(42), 24, 2, "one more line"},
             {Words(10) + "\n" + Words(3), 24, 0, "a line break"},
             {Words(10) + "#", 24, 0, "a note reference"}}) {
        SCOPED_TRACE(c.Why);
        SetText(0, Words(30));
        // The cases share one document, and the previous one ended with different text on the
        // page. Clearing the pages and both sets of requests lets each case start from a fresh
        // three-line layout.
        m_doc->ClearPages();
        m_doc->Paginate(0, 0x7FFFFFFF, 0);
        m_doc->PendingPostActions().Reset();
        m_doc->LatestPostActions().Reset();

        SetText(0, c.Text, c.HalfPoints);
        m_doc->ReflowParagraph(0, c.FirstLine);

        const TPostActions& pending = m_doc->PendingPostActions();
        EXPECT_EQ(pending.ReflowFrom, 0);
        EXPECT_EQ(pending.RepaginateFrom, 0);
        EXPECT_EQ(m_doc->PostActionDepth(), 0) << "the saved requests are dropped, not restored";
        const TPage& page = *m_doc->Pages[0];
        // The neighbours' lines remain, and their slots must be closed up: no null entries, and
        // each line's slot number equal to its new index.
        for (size_t i = 0; i < page.Lines.size(); ++i) {
            ASSERT_NE(page.Lines[i], nullptr);
            EXPECT_NE(page.Lines[i]->Par, &m_doc->Par(0)) << "the page no longer lists the paragraph's lines";
            EXPECT_EQ(page.Lines[i]->PageSlot, int32_t(i));
        }
        // The refresh then paginates again from the paragraph's page.
        m_doc->Paginate(0, 0x7FFFFFFF, 0);
        EXPECT_TRUE(m_doc->Par(0).IsPaginated());
        EXPECT_TRUE(m_doc->Flag(kFlagPaginationComplete));
    }
}

TEST_F(ReflowTest, AParagraphNotOnAPageOnlyLosesItsLines) {
    SetText(0, Words(5));
    // Paginate has not run, so the paragraph is on no page. There is nothing to swap or
    // repaginate, and the call must leave neither lines nor a request behind.
    m_doc->ReflowParagraph(0, static_cast<int32_t>(0x80000000));
    EXPECT_EQ(m_doc->Par(0).LineCount(), 0);
    EXPECT_EQ(m_doc->PendingPostActions().ReflowFrom, TPostActions::kNone);
    EXPECT_EQ(m_doc->PostActionDepth(), 0);
}

TEST_F(ReflowTest, RequestsReachBackOverKeepWithNext) {
    m_doc->Paginate(0, 0x7FFFFFFF, 0);
    m_doc->Par(0).Format[kParKeepWithNext] = 1;
    // Paragraph 0 has to stay with paragraph 1, so a change in 1 can move 0 as well. The request
    // therefore starts at 0, not at the paragraph marked.
    m_doc->MarkParagraphDirty(1);
    EXPECT_EQ(m_doc->PendingPostActions().ReflowFrom, 0);
}

TEST_F(ReflowTest, PushAndPopRestoreTheRequests) {
    m_doc->Paginate(0, 0x7FFFFFFF, 0);
    m_doc->PushPostActions();
    m_doc->MarkParagraphDirty(2);
    EXPECT_EQ(m_doc->PendingPostActions().ReflowFrom, 2);
    // Popping discards the request made since the push and brings back the saved state, here no
    // request, and returns the depth to 0.
    m_doc->PopPostActions();
    EXPECT_EQ(m_doc->PendingPostActions().ReflowFrom, TPostActions::kNone);
    EXPECT_EQ(m_doc->PostActionDepth(), 0);
}

} // namespace
