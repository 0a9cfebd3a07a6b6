/*
 * Paginates small documents with footnotes and endnotes and checks which page each note line lands
 * on and which number each note gets. The fixture gives main-text paragraphs exact line counts and
 * hangs note references on their first lines; a test then paginates and reads back pages,
 * positions and numbers. Line heights are fixed, so an expected page follows from adding up
 * pixels. Make comes first in a test, because SetLines and AddNote work on the document and the
 * records it sets up.
 */
#include "document/Document.h"
#include "document/Fields.h"
#include "document/Page.h"
#include "document/Pagination.h"
#include "document/Sections.h"
#include "tests/document/DocumentTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

// Notes placed by pagination, in lines of 20 pixels and pages with room for
// ten of them (see PaginationTest).
namespace {

constexpr int32_t kLineHeight = 20;
// The body starts 96 pixels down and is 200 pixels high, which is the 3000 twips Make asks for at
// 15 twips a pixel.
constexpr int32_t kTextBottomPx = 96 + 200;

class NotesTest : public PaginatedDocTest {
protected:
    void SetUp() override {
        PaginatedDocTest::SetUp();
        UseTestFont();
        m_halfPoints = 30; // 20-pixel lines
    }

    // Every paragraph of one line until SetLines says otherwise.
    TDoc& Make(const std::string& text) {
        m_doc = MakePaginatedDocument(text, 3000, [](TSection& s) { s.Endnotes.Position = kNotesEndOfSection; });
        // Must be emptied before SetLines runs, which would otherwise put the handles of an
        // earlier document into the new text; some tests call Make once per case.
        m_refs.clear();
        for (int32_t p = 0; p < m_doc->ParCount(); ++p)
            SetLines({{p, 1}});
        return *m_doc;
    }

    // Main-text paragraph -> its number of lines; the references of its
    // notes stand on its first line.
    void SetLines(const std::map<int32_t, int32_t>& lines) {
        for (const auto& [par, n] : lines) {
            std::vector<TObjectHandle> refs;
            std::string text = "x";
            // Setting the text replaces the whole paragraph, so its references are written again:
            // one # for each handle, in the order the notes were added, since a multimap keeps
            // equal keys in insertion order. Two notes give "x##", then LinesOf(n) without its
            // first character.
            for (auto [it, end] = m_refs.equal_range(par); it != end; ++it) {
                refs.push_back(it->second);
                text += "#";
            }
            SetText(par, text + LinesOf(n).substr(1), refs);
            m_lines[par] = n;
        }
    }

    // A note of `lines` lines whose reference stands on the first line of
    // the main-text paragraph.
    TObjectHandle AddNote(int32_t mainPar, int32_t lines, bool endnote = false) {
        const TObjectHandle ref = PaginatedDocTest::AddNote(LinesOf(lines), endnote, mainPar);
        // Recorded before SetLines, which builds the text from m_refs; the stored line count is
        // passed back in so that the paragraph keeps its height.
        m_refs.emplace(mainPar, ref);
        SetLines({{mainPar, m_lines[mainPar]}});
        return ref;
    }

    int32_t Number(TObjectHandle ref) const { return m_doc->Fields.Get(ref)->Number; }

    std::map<int32_t, int32_t> m_lines;
    std::multimap<int32_t, TObjectHandle> m_refs;
};

TEST_F(NotesTest, NoteParagraphsOfLineFindsTheFootnotesReferencedInIt) {
    TDoc& doc = Make("a");
    const TObjectHandle ref = AddNote(0, 1);
    AddNote(0, 1, true);
    doc.Par(0).RebuildLines(true, 8640);
    const std::vector<TObjectHandle> notes = NoteParagraphsOfLine(doc, *doc.Par(0).Lines[0]);
    ASSERT_EQ(notes.size(), 1u) << "endnotes are not collected";
    EXPECT_EQ(notes[0], doc.Fields.Get(ref)->Note);
}

TEST_F(NotesTest, AFootnoteGoesToTheBottomOfItsReferencesPage) {
    TDoc& doc = Make("a\rb");
    SetLines({{0, 3}, {1, 1}});
    // The text ends at 96 + 4 * 20 = 176. The note needs 18 + 2 * 20 = 58 pixels, so aligned to
    // the bottom it leaves a gap below the text.
    const TObjectHandle ref = AddNote(0, 2);
    doc.Paginate(0, 0x7FFFFFFF, 0);
    ASSERT_EQ(doc.PageCount(), 1);
    const TPage& page = *doc.Pages[0];
    ASSERT_EQ(page.FootnoteLines.size(), 2u);
    const TLine& first = *page.FootnoteLines.front();
    const TLine& last = *page.FootnoteLines.back();
    EXPECT_EQ(first.TopExtra(), 18) << "room for the separator";
    EXPECT_EQ(last.Y + last.Height, kTextBottomPx) << "bottom-aligned";
    EXPECT_EQ(Pages(NotePar(ref)), (std::vector<int32_t>{0, 0}));
    EXPECT_EQ(page.Lines.back(), &last) << "note lines follow the main lines";
    EXPECT_EQ(last.PageSlot, int32_t(page.Lines.size()) - 1);
    EXPECT_EQ(Number(ref), 1);
    EXPECT_TRUE(doc.Flag(kFlagPaginationComplete));
}

TEST_F(NotesTest, AFootnoteTooLongForThePageContinuesOnTheNext) {
    TDoc& doc = Make("a\rb\rc");
    SetLines({{0, 5}, {1, 1}, {2, 1}});
    const TObjectHandle ref = AddNote(1, 8);
    doc.Paginate(0, 0x7FFFFFFF, 0);
    // 80 pixels are left below the six main lines: 18 + 20, then two more lines.
    const std::vector<int32_t> expected{0, 0, 0, 1, 1, 1, 1, 1};
    EXPECT_EQ(Pages(NotePar(ref)), expected);
    // The three note lines use 78 of the 80 pixels, and the 2 left cannot hold another line of
    // text.
    EXPECT_EQ(Pages(2), std::vector<int32_t>{1}) << "the text after the reference goes on";
    EXPECT_TRUE(doc.Flag(kFlagPaginationComplete));
}

TEST_F(NotesTest, ALineWhoseFootnoteCannotStartOnThePageMovesOn) {
    TDoc& doc = Make("a\rb");
    // Nine lines take 180 of the 200 pixels. The tenth would fit alone but leave nothing for the
    // 18 + 20 its note needs to begin, so both move.
    SetLines({{0, 9}, {1, 1}});
    const TObjectHandle ref = AddNote(1, 1);
    doc.Paginate(0, 0x7FFFFFFF, 0);
    EXPECT_EQ(Pages(1), std::vector<int32_t>{1});
    EXPECT_EQ(Pages(NotePar(ref)), std::vector<int32_t>{1});
}

TEST_F(NotesTest, FootnoteNumbersRestartOnEachPageInPrintLayoutOnly) {
    for (uint8_t view : {kViewPrintLayout, kViewDraft}) {
        SCOPED_TRACE(view == kViewDraft ? "draft" : "print layout");
        TDoc& doc = Make("a\rb\rc");
        doc.ViewMode = view;
        for (TSection* s : doc.SectionRanges())
            s->Footnotes.Restart = 2;
        doc.Par(2).Format[kParPageBreakBefore] = 1;
        SetLines({{0, 1}, {1, 1}, {2, 1}});
        if (view == kViewDraft)
            SetLines({{1, 12}}); // a page ends before the third reference
        // The notes come after the line counts: AddNote rewrites each paragraph with the count
        // stored for it.
        const TObjectHandle a = AddNote(0, 1);
        const TObjectHandle b = AddNote(1, 1);
        const TObjectHandle c = AddNote(2, 1);
        doc.Paginate(0, 0x7FFFFFFF, 0);
        EXPECT_EQ(Number(a), 1);
        EXPECT_EQ(Number(b), 2);
        EXPECT_EQ(Number(c), view == kViewDraft ? 3 : 1);
        EXPECT_EQ(doc.Fields.Get(c)->NumberText, view == kViewDraft ? "3" : "1");
    }
}

TEST_F(NotesTest, EndnotesFollowTheirSectionUnlessItSuppressesThem) {
    for (bool suppress : {false, true}) {
        SCOPED_TRACE(suppress ? "suppressed: after the next section" : "after their section");
        // The length is passed because the text holds a zero byte; from the literal alone the
        // string would end after the form feed.
        TDoc& doc = Make(std::string("a\f\0\1b", 5));
        doc.SectionRanges().front()->PageParams.SuppressEndnotes = suppress ? 1 : 0;
        SetLines({{0, 2}, {1, 2}});
        const TObjectHandle ref = AddNote(0, 2, true);
        doc.Paginate(0, 0x7FFFFFFF, 0);
        ASSERT_EQ(doc.PageCount(), 2);
        EXPECT_EQ(Pages(NotePar(ref)), suppress ? (std::vector<int32_t>{1, 1}) : (std::vector<int32_t>{0, 0}));
        const TPage& page = *doc.Pages[suppress ? 1 : 0];
        ASSERT_EQ(page.EndnoteLines.size(), 2u);
        EXPECT_EQ(page.EndnoteLines.front()->Y, 96 + 2 * kLineHeight) << "directly below the section's text";
        EXPECT_TRUE(doc.Flag(kFlagPaginationComplete));
    }
}

TEST_F(NotesTest, AQueuedNoteThatBeginsAPageDropsItsSpaceBeforeOnlyWithoutTextAbove) {
    TDoc& doc = Make("a");
    SetLines({{0, 9}});
    // Twelve lines need 240 pixels, more than a whole body, so the note covers at least two pages.
    const TObjectHandle ref = AddNote(0, 12);
    TPar& note = doc.Par(NotePar(ref));
    note.Format[kParSpaceBefore] = 300;
    doc.Paginate(0, 0x7FFFFFFF, 0);
    EXPECT_TRUE(doc.Flag(kFlagPaginationComplete));
    for (int32_t page : Pages(NotePar(ref)))
        EXPECT_GE(page, 0);
    EXPECT_EQ(note.Lines.front()->SpacingOverlap, 0) << "text stands above it on its first page";
}

} // namespace
