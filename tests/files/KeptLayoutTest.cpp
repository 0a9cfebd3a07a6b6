// Pagination keeps what it laid out (lines on no page that still fit their
// width, pages it can take back after an edit): after each change below, and
// after its undo, the pages the program reaches are those a layout from
// scratch of the same document gives.

#include "FilesTestSupport.h"

#include "document/Page.h"
#include "document/ParStream.h"
#include "document/Sections.h"
#include "editing/EditOperations.h"
#include "editing/OperationEntry.h"
#include "editing/Operations.h"
#include "files/RtfReader.h"
#include "foundation/text/Formats.h"

#include <functional>
#include <sstream>

namespace {

// What each page holds, line by line.
std::string PagesOf(TDoc& doc) {
    // The listing is the whole basis of comparison: two layouts count as equal when these texts
    // are equal. Heights, positions and line ends are therefore included, not just which text is
    // on which page.
    std::ostringstream out;
    out << "pages " << doc.PageCount() << "\n";
    for (const auto& page : doc.Pages) {
        out << "page " << page->PageIndex << " body=" << page->BodyHeight << " footnotes=" << page->FootnoteAreaHeight
            << "\n";
        for (const TLine* line : page->Lines) {
            // A line without a paragraph is listed as paragraph -1 and story -1, so the story is
            // not looked up for it.
            const int32_t par = line->Par ? line->Par->Index : -1;
            out << "  story " << (par >= 0 ? doc.StoryOfParagraph(par) : -1) << " par " << par << " line "
                << line->LineIndex << " chars " << line->FirstChar << "+" << line->CharCount << " y " << line->Y
                << " height " << line->Height << " column " << line->Column << " right "
                << (line->Positions.empty() ? 0 : line->Positions.back()) << "\n";
        }
    }
    return out.str();
}

// The first line where two listings part.
std::string FirstDifference(const std::string& a, const std::string& b) {
    std::istringstream ia(a), ib(b);
    std::string la, lb, page;
    for (int n = 1;; ++n) {
        // Both streams are read before either is tested, which keeps them in step: line n of one
        // is compared with line n of the other.
        const bool ha = static_cast<bool>(std::getline(ia, la));
        const bool hb = static_cast<bool>(std::getline(ib, lb));
        // Both ended together, so the listings are equal and the result is empty, which is what
        // the callers expect.
        if (!ha && !hb)
            return {};
        // A listing that ends early differs too, and its side is shown as "(end)".
        if (!ha || !hb || la != lb)
            return "line " + std::to_string(n) + " after \"" + page + "\": kept \"" + (ha ? la : "(end)") +
                   "\", from scratch \"" + (hb ? lb : "(end)") + "\"";
        // Remembers the last page heading both sides share, so the message can name the page. The
        // blank in "page " matters: the opening "pages 30" is no heading.
        if (la.rfind("page ", 0) == 0)
            page = la;
    }
}

// Must not be a multiple of 9, since those turns of the loop write a heading and skip the note.
// 104 leaves 5, so it is a body paragraph, with 12 + 3848 % 90 = 80 words.
constexpr int kNoteParagraph = 104;

// About thirty pages: chapters whose headings keep with the next paragraph,
// paragraphs of varying length with widow control, and a footnote near the
// bottom of page 12.
std::string Document() {
    std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Times New Roman;}{\\f1\\fswiss Arial;}}"
                      "{\\stylesheet{\\s0\\f0\\fs24 Normal;}{\\s1\\sb240\\sa60\\keepn\\b\\f1\\fs32 heading 1;}}"
                      "\\paperw12240\\paperh15840\\margl1440\\margr1440\\margt1440\\margb1440\n";
    const char* words[] = {"lorem", "ipsum", "dolor", "sit", "amet", "consectetur", "adipiscing", "elit", "sed", "do"};
    // Every ninth paragraph from 0 to 252 is a heading, which makes 29 headings and 231 body
    // paragraphs.
    for (int i = 0; i < 260; ++i) {
        if (i % 9 == 0) {
            rtf += "\\pard\\plain\\s1\\sb240\\sa60\\keepn\\b\\f1\\fs32 Chapter " + std::to_string(i / 9 + 1) + "\\par\n";
            continue;
        }
        rtf += "\\pard\\plain\\s0\\sa120\\widctlpar\\f0\\fs24 ";
        // Gives 12 to 101 words, varied but the same on each call: 49 for i = 1, 86 for i = 2, 33
        // for i = 3. Two documents built this way can therefore be compared page by page.
        const int count = 12 + (i * 37) % 90;
        for (int w = 0; w < count; ++w) {
            // A step of 3 through ten words visits all of them before repeating; paragraph 1
            // begins "ipsum amet elit lorem".
            rtf += words[(i + w * 3) % 10];
            rtf += ' ';
        }
        if (i == kNoteParagraph)
            rtf += "note{\\super\\chftn}{\\footnote\\pard\\plain\\s0\\f0\\fs20 {\\super\\chftn} The note's own text, "
                   "long enough for two lines of the note area at the foot of the page it starts on.}";
        rtf += "end.\\par\n";
    }
    return rtf + "}";
}

class KeptLayoutTest : public ProgramFilesTest {
protected:
    // Reads from memory, so no file is involved, then lays out to the end; the tests can look up
    // pages and lines as soon as this returns.
    TDoc& Open() {
        Docs.push_back(std::make_unique<TDoc>());
        TDoc& doc = *Docs.back();
        const std::string rtf = Document();
        EXPECT_TRUE(ReadRtfFromMemory(doc, rtf.data(), rtf.size()));
        doc.RebuildSectionRanges();
        doc.Paginate(0, INT32_MAX, 0);
        return doc;
    }

    // The pages the program reaches (its refresh, then the rest of the
    // count), against every paragraph broken and every page placed afresh.
    static void ExpectAsFromScratch(TDoc& doc, const char* when) {
        SCOPED_TRACE(when);
        // The pages under test come from here, and their listing must be taken before the lines
        // and pages are dropped below.
        doc.RepaginateAll();
        const std::string kept = PagesOf(doc);
        // Broken lines and placed pages are kept separately, so both have to go; with either left,
        // the layout below could reuse it and the comparison would prove less.
        doc.DropParagraphLines();
        doc.ClearPages();
        doc.Paginate(0, INT32_MAX, 0);
        // The document is left with the pages laid out from scratch. Callers that list it
        // afterwards, or undo a change, start from those.
        EXPECT_EQ(FirstDifference(kept, PagesOf(doc)), "");
    }
};

void TypeText(TDoc& doc, const std::string& text) {
    TMemory memory;
    memory.SetData(text.data(), static_cast<int32_t>(text.size()));
    // Typing goes through the command, as opposed to changing the text directly, so it lands in
    // the undo list that the tests check and take back.
    ExecuteCommand(doc, TInputTextArgs{&memory, 0});
}

// The first main-text paragraph that starts on the page.
int32_t ParagraphStartingOn(TDoc& doc, int32_t page) {
    // The page index counts from 0, so 10 is the eleventh page. LineIndex 0 marks a paragraph's
    // first line; if one long paragraph fills the page, the fallback returns the paragraph that
    // continues there.
    for (const TLine* line : doc.Pages.at(static_cast<size_t>(page))->MainLines)
        if (line && line->LineIndex == 0)
            return line->Par->Index;
    return doc.Pages.at(static_cast<size_t>(page))->MainLines.front()->Par->Index;
}

// The paragraph that holds the footnote reference.
int32_t NoteParagraph(TDoc& doc) {
    // Searches the broken lines, not the text, so the document must have been laid out. Gives -1
    // if no line holds a reference.
    for (int32_t p = 0; p < doc.StoryCounts[kStoryMain]; ++p)
        for (const auto& line : doc.Par(p).Lines)
            if (line->LastFootnoteRef() != kNoObject)
                return p;
    return -1;
}

// The page of the line that holds the footnote reference.
int32_t NotePage(TDoc& doc, int32_t p) {
    // Gives -1 in two cases: no line holds the reference, or the line that does is on no page at
    // the moment.
    for (const auto& line : doc.Par(p).Lines)
        if (line->LastFootnoteRef() != kNoObject)
            return line->Page ? line->Page->PageIndex : -1;
    return -1;
}

TEST_F(KeptLayoutTest, EveryChangeAndItsUndoPaginateAsFromScratch) {
    struct Change {
        const char* Name;
        std::function<void(TDoc&)> Do;
    };
    const std::vector<Change> changes = {
        {"a line typed on page 10",
         [](TDoc& doc) {
             doc.SetCaretAt(ParagraphStartingOn(doc, 10), 5, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
             // Seventy letters without a blank form one long word, enough to push the paragraph's
             // later lines along.
             TypeText(doc, std::string(70, 'w') + " ");
         }},
        {"a word deleted on page 10",
         [](TDoc& doc) {
             const int32_t p = ParagraphStartingOn(doc, 10);
             // Selects the first six characters, whatever word begins the paragraph.
             doc.SetSelection(p, 0, TDoc::kSelReplace, 6, p);
             ExecuteCommand(doc, TDeleteTextArgs{&doc.Selection, nullptr, 0});
         }},
        {"a page break typed on page 5",
         [](TDoc& doc) {
             doc.SetCaretAt(ParagraphStartingOn(doc, 5) + 1, 10, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
             doc.PushFlags(kFlagPlainInsert);
             // A paragraph end goes in first, so the page break starts a paragraph of its own;
             // both are typed while the pushed flag is in force.
             TypeText(doc, std::string("\r") + char(kCodePageBreak));
             doc.PopFlags();
         }},
        {"lines typed above the footnote's reference until it moves to the next page",
         [](TDoc& doc) {
             // The index stays right during the loop because the typed text contains no paragraph
             // end.
             const int32_t p = NoteParagraph(doc);
             // A failed ASSERT leaves this lambda only; the loop over the changes then carries on
             // with its own checks.
             ASSERT_GE(p, 0);
             const int32_t page = NotePage(doc, p);
             doc.SetCaretAt(ParagraphStartingOn(doc, page), 0, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
             // Repaginating in each turn is what lets NotePage see the move. The limit of 60 ends
             // the loop should the reference stay where it is, and the check after it then fails.
             for (int i = 0; i < 60 && NotePage(doc, p) == page; ++i) {
                 TypeText(doc, std::string(70, 'x') + " ");
                 doc.RepaginateAll();
             }
             ASSERT_EQ(NotePage(doc, p), page + 1);
         }},
        {"the body style its paragraphs use, made larger",
         [](TDoc& doc) {
             const int32_t p = ParagraphStartingOn(doc, 8) + 1;
             // CharCount includes the paragraph's end character, so one less selects the text
             // alone.
             doc.SetSelection(p, 0, TDoc::kSelReplace, doc.Par(p).CharCount() - 1, p);
             TCharFormat larger;
             ResetCharFormat(larger);
             larger[kCharSize] = 28;
             // Formats the one paragraph first, at 14 points against the body's 12; the style
             // update that follows carries the size to the other paragraphs that use the style, so
             // the order matters.
             ExecuteCommand(doc, TFormatCharactersArgs{nullptr, nullptr, &larger, 0});
             ExecuteCommand(doc, TUpdateStyleArgs{-1});
         }},
        {"wider margins",
         [](TDoc& doc) {
             TPageParams request;
             request.PageWidth = request.PageHeight = request.TopMargin = request.BottomMargin = kUndefinedAttr;
             request.HeaderDistance = request.FooterDistance = kUndefinedAttr;
             // These are the only fields given a value. The text narrows from 9360 to 7440 twips,
             // so every paragraph has to be broken again.
             request.LeftMargin = request.RightMargin = 2400;
             const TFragment all = doc.MainTextRange();
             ExecuteCommand(doc, TChangePageSettingsArgs{&request, &all});
         }},
        {"a shorter page",
         [](TDoc& doc) {
             TPageParams request;
             request.PageWidth = request.LeftMargin = request.RightMargin = kUndefinedAttr;
             request.TopMargin = request.BottomMargin = kUndefinedAttr;
             request.HeaderDistance = request.FooterDistance = kUndefinedAttr;
             // The height available to text drops from 12960 to 9120 twips while its width stays,
             // so lines keep their breaks and move between pages.
             request.PageHeight = 12000;
             const TFragment all = doc.MainTextRange();
             ExecuteCommand(doc, TChangePageSettingsArgs{&request, &all});
         }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.Name);
        TDoc& doc = Open();
        // The changes reach as far as the footnote's page, so there must be pages well behind them
        // for the layout to take back.
        ASSERT_GE(doc.PageCount(), 20);
        const std::string before = PagesOf(doc);
        change.Do(doc);
        ASSERT_FALSE(UndoList(doc).empty()) << "the change was made";
        ExpectAsFromScratch(doc, "after the change");
        // Without this, a change that did nothing would pass every comparison.
        EXPECT_NE(PagesOf(doc), before) << "the change moved something";
        // Some changes run several commands, such as the loop of typed lines, so one Undo would
        // not be enough.
        UndoAll(doc);
        ExpectAsFromScratch(doc, "after its undo");
        EXPECT_EQ(FirstDifference(before, PagesOf(doc)), "") << "the undo gives the pages back";
        // Needs the document, so it comes before pop_back destroys it and leaves the reference
        // dangling.
        ForgetDocumentFile(doc);
        Docs.pop_back();
    }
}

TEST_F(KeptLayoutTest, ZoomAndViewModePaginateAsFromScratch) {
    struct View {
        const char* Name;
        std::function<void(TDoc&)> Set;
    };
    for (const View& view : std::vector<View>{
             {"zoom 150 %", [](TDoc& doc) { doc.SetZoom(150); }},
             {"zoom 50 %", [](TDoc& doc) { doc.SetZoom(50); }},
             {"draft view", [](TDoc& doc) { doc.SetViewMode(kViewDraft); }},
             {"draft view and back", [](TDoc& doc) {
                  doc.SetViewMode(kViewDraft);
                  // Lays out the draft pages in between, so the switch back meets pages made for
                  // another view.
                  doc.RepaginateAll();
                  doc.SetViewMode(kViewPrintLayout);
              }}}) {
        SCOPED_TRACE(view.Name);
        TDoc& doc = Open();
        // A line typed first: the pages after it are the ones taken back.
        doc.SetCaretAt(ParagraphStartingOn(doc, 6), 5, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
        TypeText(doc, std::string(70, 'w') + " ");
        view.Set(doc);
        ExpectAsFromScratch(doc, "in the new view");
        ForgetDocumentFile(doc);
        Docs.pop_back();
    }
}

// Kept pages go through many edits in a row: a document typed into line
// after line, its pages never laid out afresh, against a second copy laid out
// from scratch after each edit. Widow control and headings kept with their
// text move the breaks differently on each page.
TEST_F(KeptLayoutTest, LinesTypedOneAfterAnotherKeepThePagesAsFromScratch) {
    TDoc& kept = Open();
    TDoc& fresh = Open();
    // Found in one copy and used for both, which holds because they are built from the same text.
    const int32_t par = ParagraphStartingOn(kept, 10);
    for (TDoc* doc : {&kept, &fresh})
        doc->SetCaretAt(par, 5, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
    for (int i = 0; i < 40; ++i) {
        SCOPED_TRACE("line " + std::to_string(i + 1));
        // The lengths run 20, 29, 38 up to 74 letters and start again at the eighth line, so some
        // typed words add a line and others may not.
        const std::string line = std::string(20 + i % 7 * 9, 'w') + " ";
        TypeText(kept, line);
        // This copy is never laid out afresh, so an error in the kept pages would carry over from
        // one line to the next.
        kept.RepaginateAll();
        TypeText(fresh, line);
        fresh.DropParagraphLines();
        fresh.ClearPages();
        fresh.Paginate(0, INT32_MAX, 0);
        // Stops at the first difference, since the lines typed after it would mostly repeat it.
        ASSERT_EQ(FirstDifference(PagesOf(kept), PagesOf(fresh)), "");
    }
    for (TDoc* doc : {&kept, &fresh})
        ForgetDocumentFile(*doc);
}

} // namespace
