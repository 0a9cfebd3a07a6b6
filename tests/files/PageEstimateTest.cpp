// After an edit only the pages near it are placed; the page count of the rest
// comes from the paragraphs' kept line heights until placement finishes. For
// plain text that count is the one placement gives; where notes, keep chains,
// tables or sections make it a guess, placing every page gives the count and
// the pages of a layout from scratch.

#include "FilesTestSupport.h"

#include "document/Page.h"
#include "document/Sections.h"
#include "editing/EditOperations.h"
#include "editing/OperationEntry.h"
#include "editing/Operations.h"
#include "files/RtfReader.h"

#include <functional>
#include <sstream>

namespace {

const char* const kWords[] = {"lorem", "ipsum", "dolor", "sit", "amet", "consectetur", "adipiscing", "elit", "sed", "do"};

std::string Words(int i, int count) {
    std::string text;
    for (int w = 0; w < count; ++w) {
        // Steps of 3 through ten words meet all ten before one repeats: i = 0 takes 0, 3, 6, 9, 2,
        // 5, 8, 1, 4, 7. Neighbouring paragraphs start on different words.
        text += kWords[(i + w * 3) % 10];
        text += ' ';
    }
    return text;
}

// About thirty pages of body paragraphs of varying length; `extra` adds
// what makes the page count harder to foresee every so many paragraphs.
enum class TExtra { None, KeepTogether, PageBreakBefore, HeaderFooter, Headings, Footnotes, Table, Sections, OddPageSections };

// The page is 12240 by 15840 twips with margins of 1440, which leaves 9360 by 12960 for text. The
// same argument gives the same bytes, so two documents made from it can be compared page by page.
std::string Document(TExtra extra) {
    std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Times New Roman;}{\\f1\\fswiss Arial;}}"
                      "\\paperw12240\\paperh15840\\margl1440\\margr1440\\margt1440\\margb1440\n";
    if (extra == TExtra::HeaderFooter)
        rtf += "{\\header\\pard\\plain\\f0\\fs24 A header of two lines\\line on every page\\par}"
               "{\\footer\\pard\\plain\\f0\\fs20 A footer\\par}\n";
    for (int i = 0; i < 240; ++i) {
        // True for ten of the 240 paragraphs: 11, 34, 57 and so on up to 218. They are spread out,
        // so extras stand both before and after the pages that are edited.
        const bool special = i % 23 == 11;
        if (special && extra == TExtra::Headings)
            rtf += "\\pard\\plain\\sb240\\sa60\\keepn\\b\\f1\\fs32 Heading " + std::to_string(i) + "\\par\n";
        if (special && extra == TExtra::Table)
            rtf += "\\trowd\\cellx3000\\cellx6000\\pard\\plain\\intbl\\f0\\fs24 " + Words(i, 30) + "\\cell " +
                   Words(i + 1, 12) + "\\cell\\row\n";
        // \pard ends the table and heading settings written just before, so the body paragraph
        // starts from plain values again.
        rtf += "\\pard\\plain\\sa120\\widctlpar";
        if (special && extra == TExtra::KeepTogether)
            rtf += "\\keep";
        if (special && extra == TExtra::PageBreakBefore)
            rtf += "\\pagebb";
        // Between 12 and 101 words: i = 0 gives 12, i = 1 gives 49, i = 3 gives 33. The changing
        // line counts let paragraphs meet the page ends in different ways.
        rtf += "\\f0\\fs24 " + Words(i, 12 + (i * 37) % 90);
        if (special && extra == TExtra::Footnotes)
            rtf += "note{\\super\\chftn}{\\footnote\\pard\\plain\\f0\\fs20 {\\super\\chftn} A note long enough for "
                   "two lines of the note area at the foot of the page it starts on.}";
        rtf += "end.\\par\n";
        // The properties after \sect belong to the text that follows, so from paragraph 12 on the
        // document is set in two columns, in sections that go on without a new page.
        if (special && extra == TExtra::Sections)
            rtf += "\\sect\\sectd\\sbknone\\cols2\n";
        // A section that must start on an odd page can leave an even page blank before it, and
        // that blank page counts too.
        if (special && extra == TExtra::OddPageSections)
            rtf += "\\sect\\sectd\\sbkodd\n";
    }
    return rtf + "}";
}

// What each page holds, line by line.
std::string PagesOf(TDoc& doc) {
    // Positions and heights are listed beside the indexes, so two layouts with equal page counts
    // still differ if one line sits elsewhere. A line without a paragraph is listed as -1.
    std::ostringstream out;
    for (const auto& page : doc.Pages) {
        out << "page " << page->PageIndex << " body=" << page->BodyHeight << "\n";
        for (const TLine* line : page->Lines)
            out << "  par " << (line->Par ? line->Par->Index : -1) << " line " << line->LineIndex << " y " << line->Y
                << " height " << line->Height << "\n";
    }
    return out.str();
}

// The first line where two listings part.
std::string FirstDifference(const std::string& a, const std::string& b) {
    std::istringstream ia(a), ib(b);
    std::string la, lb, page;
    for (int n = 1;; ++n) {
        // The two ends are read apart, so a listing that stops early is reported as "(end)"
        // against the other's next line. An empty result means that both are equal.
        const bool ha = static_cast<bool>(std::getline(ia, la));
        const bool hb = static_cast<bool>(std::getline(ib, lb));
        if (!ha && !hb)
            return {};
        if (!ha || !hb || la != lb)
            return "after \"" + page + "\": kept \"" + (ha ? la : "(end)") + "\", from scratch \"" +
                   (hb ? lb : "(end)") + "\"";
        // Reached when the lines agree, so the message names the last page heading that both
        // listings share.
        if (la.rfind("page ", 0) == 0)
            page = la;
    }
}

// Goes through the input command, as typing does, so the edit can be undone and marks the layout
// as changed. "memory" has to live until the command returns.
void TypeText(TDoc& doc, const std::string& text) {
    TMemory memory;
    memory.SetData(text.data(), static_cast<int32_t>(text.size()));
    ExecuteCommand(doc, TInputTextArgs{&memory, 0});
}

// "page" is an index from 0. The paragraph wanted is the first one that begins on that page; if
// the page holds nothing but the middle of a long paragraph, that paragraph is taken.
int32_t ParagraphStartingOn(TDoc& doc, int32_t page) {
    for (const TLine* line : doc.Pages.at(static_cast<size_t>(page))->MainLines)
        if (line && line->LineIndex == 0)
            return line->Par->Index;
    return doc.Pages.at(static_cast<size_t>(page))->MainLines.front()->Par->Index;
}

class PageEstimateTest : public ProgramFilesTest {
protected:
    // Reads the RTF straight from memory, rebuilds the section ranges and then places the whole
    // document, so a test starts with complete pages. The reference stays good while Docs grows,
    // because Docs holds pointers to the documents.
    TDoc& Open(TExtra extra) {
        Docs.push_back(std::make_unique<TDoc>());
        TDoc& doc = *Docs.back();
        const std::string rtf = Document(extra);
        EXPECT_TRUE(ReadRtfFromMemory(doc, rtf.data(), rtf.size()));
        doc.RebuildSectionRanges();
        doc.Paginate(0, INT32_MAX, 0);
        return doc;
    }

    // The count placing every page gives, and the pages against a layout
    // from scratch.
    static int32_t PlacedCount(TDoc& doc) {
        // Places what the edit left open, building on the lines and pages that were kept. The
        // listing must be taken before these are dropped.
        doc.RepaginateAll();
        EXPECT_EQ(doc.EstimatedPageCount(), doc.PageCount()) << "placed pages give the count";
        const std::string kept = PagesOf(doc);
        const int32_t keptCount = doc.PageCount();
        // Lines and pages both have to go, or the second layout could reuse the very state it is
        // meant to check. Afterwards the document is left completely placed.
        doc.DropParagraphLines();
        doc.ClearPages();
        doc.Paginate(0, INT32_MAX, 0);
        EXPECT_EQ(FirstDifference(kept, PagesOf(doc)), "") << "the pages are those of a layout from scratch";
        EXPECT_EQ(keptCount, doc.PageCount());
        return doc.PageCount();
    }
};

struct TEdit {
    const char* Name;
    std::function<void(TDoc&)> Do;
};

// Built once and shared by the tests. An edit finds its paragraph in the document it is given, so
// it has to run while the pages it looks up are placed.
const std::vector<TEdit>& Edits() {
    static const std::vector<TEdit> edits = {
        {"a line typed on page 4",
         [](TDoc& doc) {
             doc.SetCaretAt(ParagraphStartingOn(doc, 4), 5, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
             TypeText(doc, std::string(70, 'w') + " ");
         }},
        {"a paragraph's words deleted on page 4",
         [](TDoc& doc) {
             const int32_t p = ParagraphStartingOn(doc, 4);
             // Stops one short of CharCount, which spares the paragraph mark: the words go and an
             // empty paragraph stays.
             doc.SetSelection(p, 0, TDoc::kSelReplace, doc.Par(p).CharCount() - 1, p);
             ExecuteCommand(doc, TDeleteTextArgs{&doc.Selection, nullptr, 0});
         }},
        {"a paragraph split on page 3",
         [](TDoc& doc) {
             doc.SetCaretAt(ParagraphStartingOn(doc, 3), 20, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
             TypeText(doc, "\r");
         }},
        {"two paragraphs joined on page 3",
         [](TDoc& doc) {
             const int32_t p = ParagraphStartingOn(doc, 3);
             // Runs from the mark of one paragraph to the start of the next, so the deletion takes
             // just the mark and joins the two.
             doc.SetSelection(p, doc.Par(p).CharCount() - 1, TDoc::kSelReplace, 0, p + 1);
             ExecuteCommand(doc, TDeleteTextArgs{&doc.Selection, nullptr, 0});
         }},
        {"lines typed on page 2, then on page 9",
         [](TDoc& doc) {
             // Looked up before the first typing, which can leave page 9 unplaced. The typing adds
             // no paragraph, so the index still fits afterwards. The count read between the two
             // edits makes the second one start from an estimate already worked out.
             const int32_t later = ParagraphStartingOn(doc, 9);
             doc.SetCaretAt(ParagraphStartingOn(doc, 2), 0, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
             TypeText(doc, std::string(150, 'x') + " ");
             (void)doc.EstimatedPageCount();
             doc.SetCaretAt(later, 0, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
             TypeText(doc, std::string(150, 'y') + " ");
         }},
        {"a short page of text typed on page 2",
         [](TDoc& doc) {
             doc.SetCaretAt(ParagraphStartingOn(doc, 2), 0, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
             // Twelve words of 30 to 107 letters, 834 characters with their spaces, typed as
             // twelve separate commands.
             for (int i = 0; i < 12; ++i)
                 TypeText(doc, std::string(30 + i * 7, 'x') + " ");
         }},
    };
    return edits;
}

TEST_F(PageEstimateTest, PlainTextCountsAsPlacementDoes) {
    struct Case {
        const char* Name;
        TExtra Extra;
    };
    // Counts the rounds in which an edit left pages unplaced. If placement finished at once each
    // time, estimate and count would agree without the estimate being tested.
    int guessed = 0;
    for (const Case& c : std::vector<Case>{{"widow control", TExtra::None},
                                           {"paragraphs kept together", TExtra::KeepTogether},
                                           {"page breaks before paragraphs", TExtra::PageBreakBefore},
                                           {"a header and a footer", TExtra::HeaderFooter}}) {
        SCOPED_TRACE(c.Name);
        for (const TEdit& edit : Edits()) {
            SCOPED_TRACE(edit.Name);
            TDoc& doc = Open(c.Extra);
            // The edits look up pages as far as index 9, and pages must remain behind them for the
            // estimate to cover.
            ASSERT_GE(doc.PageCount(), 20);
            edit.Do(doc);
            // Read before PlacedCount, which completes the pagination.
            guessed += doc.Flag(kFlagPaginationComplete) ? 0 : 1;
            // Kept in a variable because PlacedCount lays the document out anew, after which the
            // estimate is no longer one.
            const int32_t estimate = doc.EstimatedPageCount();
            EXPECT_EQ(estimate, PlacedCount(doc));
            UndoAll(doc);
            EXPECT_EQ(doc.EstimatedPageCount(), PlacedCount(doc)) << "after the undo";
            // The file is let go before the document is freed; "doc" must not be used after the
            // pop.
            ForgetDocumentFile(doc);
            Docs.pop_back();
        }
    }
    EXPECT_GE(guessed, 3) << "edits left later pages to place";
}

// Notes, keep chains, tables and sections are not followed line by line: the
// count is near before placement and exact after it.
TEST_F(PageEstimateTest, GuessesBecomeExactOncePlaced) {
    struct Case {
        const char* Name;
        TExtra Extra;
        int32_t Slack; // how far the count may be off before placement
    };
    for (const Case& c : std::vector<Case>{{"headings kept with the next paragraph", TExtra::Headings, 2},
                                           {"footnotes", TExtra::Footnotes, 2},
                                           {"a table row", TExtra::Table, 3},
                                           {"sections of two columns", TExtra::Sections, 6},
                                           {"sections that start on odd pages", TExtra::OddPageSections, 3}}) {
        SCOPED_TRACE(c.Name);
        for (const TEdit& edit : Edits()) {
            SCOPED_TRACE(edit.Name);
            TDoc& doc = Open(c.Extra);
            ASSERT_GE(doc.PageCount(), 20);
            edit.Do(doc);
            const int32_t estimate = doc.EstimatedPageCount();
            // Also checks that the estimate equals the page count once everything is placed; the
            // slack applies to the value taken before that.
            const int32_t placed = PlacedCount(doc);
            EXPECT_NEAR(estimate, placed, c.Slack);
            ForgetDocumentFile(doc);
            Docs.pop_back();
        }
    }
}

// Line after line typed on one page, the count read after each without the
// rest placed, against the count of the same document placed from scratch.
TEST_F(PageEstimateTest, LinesTypedOneAfterAnotherKeepTheCount) {
    // "kept" is edited and not placed completely again, while "fresh" gets the same typing and a
    // new layout after each line.
    TDoc& kept = Open(TExtra::None);
    TDoc& fresh = Open(TExtra::None);
    const int32_t par = ParagraphStartingOn(kept, 6);
    for (TDoc* doc : {&kept, &fresh})
        doc->SetCaretAt(par, 5, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
    int32_t moved = 0;
    for (int i = 0; i < 60; ++i) {
        SCOPED_TRACE("line " + std::to_string(i + 1));
        // Lengths go from 20 to 74 letters in steps of 9 and start again after seven lines, so
        // some typed words add a line to the paragraph and others do not.
        const std::string line = std::string(20 + i % 7 * 9, 'w') + " ";
        TypeText(kept, line);
        TypeText(fresh, line);
        fresh.DropParagraphLines();
        fresh.ClearPages();
        fresh.Paginate(0, INT32_MAX, 0);
        // Counts the rounds in which the estimate has left the count of the last complete
        // placement. With none, a count that simply stood still would pass the test.
        moved += kept.EstimatedPageCount() != kept.LastCompletePageCount ? 1 : 0;
        // ASSERT stops at the first line that differs, since the later ones build on the same
        // state.
        ASSERT_EQ(kept.EstimatedPageCount(), fresh.PageCount());
    }
    EXPECT_GT(moved, 0) << "the typing added a page";
    for (TDoc* doc : {&kept, &fresh})
        ForgetDocumentFile(*doc);
}

// Lines handed from one paragraph to another (as an undo step or a header
// laid out for a page does) reach no page: the summary of the paragraph must
// not outlive them.
TEST_F(PageEstimateTest, SummariesFollowLinesMovedBetweenParagraphs) {
    TDoc& doc = Open(TExtra::None);
    const int32_t p = ParagraphStartingOn(doc, 3);
    const TParSummary* before = doc.ParSummaries.Get(doc, p);
    ASSERT_NE(before, nullptr);
    // Copied out, because the summary is not to be read through the old pointer once the content
    // has moved.
    const int32_t lines = before->Lines;
    ASSERT_EQ(lines, doc.Par(p).LineCount());

    TParContent content;
    doc.Par(p).DetachContent(content);
    EXPECT_EQ(doc.ParSummaries.Get(doc, p), nullptr) << "the paragraph holds no lines now";
    TParContent other;
    // Keeps the second paragraph's own content aside while it holds that of the first, so that
    // both can be given back at the end.
    doc.Par(p + 1).DetachContent(other);
    doc.Par(p + 1).RestoreContent(content);
    const TParSummary* moved = doc.ParSummaries.Get(doc, p + 1);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->Lines, lines) << "the summary is that of the lines it holds now";
    // Undoes the exchange. The summary of the first paragraph must then be there again, with its
    // old number of lines.
    doc.Par(p + 1).DetachContent(content);
    doc.Par(p + 1).RestoreContent(other);
    doc.Par(p).RestoreContent(content);
    EXPECT_EQ(doc.ParSummaries.Get(doc, p)->Lines, lines);
}

} // namespace
