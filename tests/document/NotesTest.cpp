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

// Notes placed by pagination, with a stand-in layout of 20-pixel lines and
// pages with room for ten of them (see PaginationTest).
namespace {

constexpr int32_t kLineHeight = 20;
constexpr int32_t kTextBottomPx = 96 + 200;

class NotesTest : public PaginatedDocTest {
protected:
    void SetUp() override {
        PaginatedDocTest::SetUp();
        PaginationHooks().RebuildLines = [this](TPar& par, int32_t) { Layout(par); };
        PaginationHooks().BreakLinesFrom = [this](TPar& par, int32_t, int32_t) { Layout(par); };
        PaginationHooks().TextTop = [](const TLine& line) { return line.TopExtra + line.TopExtra2; };
    }

    TDoc& Make(const std::string& text) {
        m_doc = MakePaginatedDocument(text, 3000, [](TSection& s) { s.Endnotes.Position = kNotesEndOfSection; });
        return *m_doc;
    }

    // A note of `lines` lines whose reference stands on the first line of
    // the main-text paragraph.
    TObjectHandle AddNote(int32_t mainPar, int32_t lines, bool endnote = false) {
        TDoc& doc = *m_doc;
        const TObjectHandle refHandle = AddNoteFields(doc, mainPar, endnote, Text("n"));
        m_lines[NotePar(refHandle)] = lines;

        TPar& mp = doc.Par(mainPar);
        std::vector<uint8_t> ms(mp.Stream.Data(), mp.Stream.Data() + mp.Stream.Size() - 8);
        AppendItem(ms, kItemRangeStart, refHandle);
        ms.push_back('1');
        AppendItem(ms, kItemRangeEnd, refHandle);
        // The end item stays: a paragraph end or a section break.
        ms.insert(ms.end(), mp.Stream.Data() + mp.Stream.Size() - 8, mp.Stream.Data() + mp.Stream.Size());
        mp.SetStream(ms.data(), int32_t(ms.size()));
        (endnote ? m_endRefs : m_footRefs)[mainPar] = refHandle;
        return refHandle;
    }

    void Layout(TPar& par) {
        par.Lines.clear();
        const auto it = m_lines.find(par.Index);
        const int32_t n = it == m_lines.end() ? 1 : it->second;
        for (int32_t i = 0; i < n; ++i) {
            auto line = std::make_unique<TLine>(&par);
            line->LineIndex = i;
            line->Ascent = 16;
            line->Descent = 4;
            line->Height = kLineHeight;
            line->StreamOffset = i == 0 ? 0 : par.Stream.Size();
            line->StreamLength = i == 0 ? par.Stream.Size() : 0;
            if (i == 0) {
                if (m_footRefs.count(par.Index))
                    line->LastFootnoteRef = m_footRefs[par.Index];
                if (m_endRefs.count(par.Index))
                    line->LastEndnoteRef = m_endRefs[par.Index];
            }
            par.Lines.push_back(std::move(line));
        }
        par.Flags |= TPar::kLinesValid;
    }

    int32_t Number(TObjectHandle ref) const { return m_doc->Fields.Get(ref)->Number; }

    std::map<int32_t, int32_t> m_lines;
    std::map<int32_t, TObjectHandle> m_footRefs;
    std::map<int32_t, TObjectHandle> m_endRefs;
};

TEST_F(NotesTest, NoteParagraphsOfLineFindsTheFootnotesReferencedInIt) {
    TDoc& doc = Make("a");
    const TObjectHandle ref = AddNote(0, 1);
    AddNote(0, 1, true);
    Layout(doc.Par(0));
    const std::vector<TObjectHandle> notes = NoteParagraphsOfLine(doc, *doc.Par(0).Lines[0]);
    ASSERT_EQ(notes.size(), 1u) << "endnotes are not collected";
    EXPECT_EQ(notes[0], doc.Fields.Get(ref)->Note);
}

TEST_F(NotesTest, AFootnoteGoesToTheBottomOfItsReferencesPage) {
    TDoc& doc = Make("a\rb");
    m_lines = {{0, 3}, {1, 1}};
    const TObjectHandle ref = AddNote(0, 2);
    doc.Paginate(0, 0x7FFFFFFF, 0);
    ASSERT_EQ(doc.PageCount(), 1);
    const TPage& page = *doc.Pages[0];
    ASSERT_EQ(page.FootnoteLines.size(), 2u);
    const TLine& first = *page.FootnoteLines.front();
    const TLine& last = *page.FootnoteLines.back();
    EXPECT_EQ(first.TopExtra, 18) << "room for the separator";
    EXPECT_EQ(last.Y + last.Height, kTextBottomPx) << "bottom-aligned";
    EXPECT_EQ(Pages(NotePar(ref)), (std::vector<int32_t>{0, 0}));
    EXPECT_EQ(page.Lines.back(), &last) << "note lines follow the main lines";
    EXPECT_EQ(last.PageSlot, int32_t(page.Lines.size()) - 1);
    EXPECT_EQ(Number(ref), 1);
    EXPECT_TRUE(doc.Flag(kFlagPaginationComplete));
}

TEST_F(NotesTest, AFootnoteTooLongForThePageContinuesOnTheNext) {
    TDoc& doc = Make("a\rb\rc");
    m_lines = {{0, 5}, {1, 1}, {2, 1}};
    const TObjectHandle ref = AddNote(1, 8);
    doc.Paginate(0, 0x7FFFFFFF, 0);
    // 80 pixels are left below the six main lines: 18 + 20, then two more lines.
    const std::vector<int32_t> expected{0, 0, 0, 1, 1, 1, 1, 1};
    EXPECT_EQ(Pages(NotePar(ref)), expected);
    EXPECT_EQ(Pages(2), std::vector<int32_t>{1}) << "the text after the reference goes on";
    EXPECT_TRUE(doc.Flag(kFlagPaginationComplete));
}

TEST_F(NotesTest, ALineWhoseFootnoteCannotStartOnThePageMovesOn) {
    TDoc& doc = Make("a\rb");
    m_lines = {{0, 9}, {1, 1}};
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
        m_lines = {{0, 1}, {1, 1}, {2, 1}};
        if (view == kViewDraft)
            m_lines[1] = 12; // a page ends before the third reference
        const TObjectHandle a = AddNote(0, 1);
        const TObjectHandle b = AddNote(1, 1);
        const TObjectHandle c = AddNote(2, 1);
        doc.Paginate(0, 0x7FFFFFFF, 0);
        EXPECT_EQ(Number(a), 1);
        EXPECT_EQ(Number(b), 2);
        EXPECT_EQ(Number(c), view == kViewDraft ? 3 : 1);
        EXPECT_EQ(doc.Fields.Get(c)->NumberText, view == kViewDraft ? "3" : "1");
        m_footRefs.clear();
    }
}

TEST_F(NotesTest, EndnotesFollowTheirSectionUnlessItSuppressesThem) {
    for (bool suppress : {false, true}) {
        SCOPED_TRACE(suppress ? "suppressed: after the next section" : "after their section");
        TDoc& doc = Make(std::string("a\f\0\1b", 5));
        doc.SectionRanges().front()->PageParams.SuppressEndnotes = suppress ? 1 : 0;
        m_lines = {{0, 2}, {1, 2}};
        const TObjectHandle ref = AddNote(0, 2, true);
        doc.Paginate(0, 0x7FFFFFFF, 0);
        ASSERT_EQ(doc.PageCount(), 2);
        EXPECT_EQ(Pages(NotePar(ref)), suppress ? (std::vector<int32_t>{1, 1}) : (std::vector<int32_t>{0, 0}));
        const TPage& page = *doc.Pages[suppress ? 1 : 0];
        ASSERT_EQ(page.EndnoteLines.size(), 2u);
        EXPECT_EQ(page.EndnoteLines.front()->Y, 96 + 2 * kLineHeight) << "directly below the section's text";
        EXPECT_TRUE(doc.Flag(kFlagPaginationComplete));
        m_endRefs.clear();
    }
}

TEST_F(NotesTest, AQueuedNoteThatBeginsAPageDropsItsSpaceBeforeOnlyWithoutTextAbove) {
    TDoc& doc = Make("a");
    m_lines = {{0, 9}};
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
