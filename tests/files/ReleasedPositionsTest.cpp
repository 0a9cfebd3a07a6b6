// Lines that give up their character positions make the same ones again
// when read, whatever laid them out: alignment, indents, tabs, fonts, lists,
// notes, tables, hyphenation, breaks, exact spacing; and the program draws,
// edits and lays out such lines as it does lines that kept them.

#include "FilesTestSupport.h"

#include "document/Layout.h"
#include "document/Page.h"
#include "document/Paragraph.h"
#include "editing/EditOperations.h"
#include "editing/OperationEntry.h"
#include "editing/Operations.h"
#include "files/RtfReader.h"
#include "platform/DeviceContext.h"
#include "platform/Image.h"

#include <sstream>

namespace {

// Leaves the outer group open, as Open adds the closing brace after the body. The text is 9360
// twips wide: 12240 of paper less two margins of 1440.
const char* const kHead = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Times New Roman;}{\\f1\\fswiss Arial;}"
                          "{\\f2\\fmodern Courier New;}}\\paperw12240\\paperh15840\\margl1440\\margr1440\n";

const char* const kWords = "lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod tempor incididunt "
                           "ut labore et dolore magna aliqua ut enim ad minim veniam quis nostrud exercitation ";

// Everything a line's layout holds, its positions included.
std::string LineRecord(const TLine& line) {
    std::ostringstream out;
    out << "chars " << line.FirstChar << "+" << line.CharCount << " stream " << line.StreamOffset << "+"
        << line.StreamLength << " height " << line.Height << " ascent " << line.Ascent << "/" << line.LayoutAscent()
        << "/" << line.TextAscent << " descent " << line.Descent << " avail " << line.AvailWidth << " hyphen "
        << int(line.Hyphenated) << " repaint " << int(line.ExtendedRepaint) << " breaks " << int(line.BreakChars)
        << " notes " << line.LastFootnoteRef() << "/" << line.LastEndnoteRef() << " format " << line.FormatIndex
        << " at";
    // Going through the positions is what makes released ones again, so writing a record also
    // restores the line it describes. Since the line's other measures are in the same record, a
    // rebuild that disturbed one of them would show too.
    for (const int32_t x : line.Positions)
        out << ' ' << x;
    return out.str();
}

// The paragraph number in front of each record makes a line that moved to another paragraph count
// as a difference, even if its measures are the same. After this call the lines it read have their
// positions back.
std::vector<std::string> AllLines(const TDoc& doc) {
    std::vector<std::string> lines;
    for (int32_t p = 0; p < doc.ParCount(); ++p)
        for (const auto& line : doc.Par(p).Lines)
            lines.push_back("par " + std::to_string(p) + ": " + LineRecord(*line));
    return lines;
}

// Every line of the document's own paragraphs lets its positions go.
int32_t ReleaseAll(TDoc& doc) {
    int32_t released = 0;
    for (int32_t p = 0; p < doc.ParCount(); ++p)
        for (const auto& line : doc.Par(p).Lines)
            if (!line->Positions.empty()) {
                // Lines without positions are passed over and not counted, so a result above zero
                // means that some line really had something to give up.
                line->ReleasePositions();
                ++released;
            }
    return released;
}

// Works on a page that pagination has already made. The image starts opaque white and the update
// region covers all of it, so two calls differ only where the drawing itself does.
std::vector<uint32_t> PagePixels(TDoc& doc, int32_t index) {
    TPage& page = *doc.Pages.at(static_cast<size_t>(index));
    const int32_t width = doc.TwipsToZoomedX(page.PageWidth);
    const int32_t height = doc.TwipsToZoomedY(page.PageHeight);
    platform::TImage image(width, height, platform::TImageFormat::Argb32);
    image.Fill(0xFFFFFFFF);
    auto dc = platform::CreateMemoryDC(&image);
    doc.UpdateRegion = platform::TRegion(platform::TRect{0, 0, width, height});
    page.Paint(*dc, 0, kAllParagraphs, 0);
    std::vector<uint32_t> pixels;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            pixels.push_back(image.Pixel(x, y));
    return pixels;
}

void TypeText(TDoc& doc, const std::string& text) {
    TMemory memory;
    memory.SetData(text.data(), static_cast<int32_t>(text.size()));
    ExecuteCommand(doc, TInputTextArgs{&memory, 0});
}

// Each paragraph starts with its own index, so paragraph 40 reads "40 lorem ipsum" and so on. The
// word text has 171 characters and the length asked for runs from 60 to 219, so the longer
// requests simply get all of it. The mix gives paragraphs of different line counts.
std::string Paragraphs(int count) {
    std::string body;
    for (int i = 0; i < count; ++i)
        body += "\\pard\\sa120 " + std::to_string(i) + " " + std::string(kWords).substr(0, 60 + (i * 53) % 160) +
                "\\par\n";
    return body;
}

class ReleasedPositionsTest : public ProgramFilesTest {
protected:
    TDoc& Open(const std::string& body) {
        Docs.push_back(std::make_unique<TDoc>());
        TDoc& doc = *Docs.back();
        const std::string rtf = kHead + body + "}";
        // Hands the bytes straight to the RTF reader with their length. Failure is an expectation
        // and not an assertion, because the function must return a reference.
        EXPECT_TRUE(ReadRtfFromMemory(doc, rtf.data(), rtf.size()));
        doc.RebuildSectionRanges();
        // Lays out the whole document from the start, so that the tests find lines to release and
        // pages to draw.
        doc.Paginate(0, INT32_MAX, 0);
        return doc;
    }
};

TEST_F(ReleasedPositionsTest, LinesMakeTheSamePositionsAgain) {
    const std::string words = kWords;
    struct Case { std::string Body; const char* Why; };
    for (const Case& c : std::vector<Case>{
             {"\\pard\\qj " + words + words + "\\par\\pard\\qc " + words + "\\par\\pard\\qr " + words + "\\par",
              "justified, centred and right-aligned lines"},
             {"\\pard\\li720\\fi-360\\ri1440 " + words + words + "\\par\\pard\\fi1440 " + words + "\\par",
              "indents and a first line of its own"},
             {"\\pard\\tx1500\\tqr\\tx5000\\tqdec\\tx7500 a\\tab right\\tab 12.345\\tab " + words +
                  "\\par\\pard\\tqc\\tx4000 \\tab centred\\tab past the last stop\\par",
              "tab stops of every kind, and one past the last"},
             {"\\pard {\\f1\\fs32 large} {\\b bold} {\\i\\fs16 small} {\\super up}{\\sub down} {\\scaps Small Caps} "
              "{\\f2 mono} {\\expndtw40 spaced} {\\kerning1 AVATAR WAVE} " + words + "\\par",
              "fonts, sizes, scripts, small capitals, spacing and kerning in one paragraph"},
             {"{\\*\\pn\\pnlvlblt\\pnf1{\\pntxtb B}}\\pard{\\pntext B\\tab}{\\*\\pn\\pnlvlblt{\\pntxtb B}}\\fi-360\\li720 " +
                  words + "\\par\\pard{\\pntext 1.\\tab}{\\*\\pn\\pnlvlbody\\pndec\\pnstart1{\\pntxta .}}\\fi-360\\li720 " +
                  words + "\\par",
              "a bulleted and a numbered paragraph"},
             {"\\pard " + words + "note{\\super\\chftn}{\\footnote\\pard\\plain\\fs20 {\\super\\chftn} " + words +
                  "}" + words + "\\par",
              "a paragraph with a footnote, and the note's own lines"},
             {"\\trowd\\cellx3000\\cellx9000\\pard\\intbl " + words + "\\cell\\pard\\intbl\\qj " + words + words +
                  "\\cell\\row\\pard after\\par",
              "cells of two widths"},
             {"\\hyphauto1\\pard\\ri7000 incomprehensibilities extraordinarily internationalisation "
              "characteristically " + words + "\\par",
              "words hyphenated at a narrow margin"},
             {"\\pard one\\line two\\page three\\column four " + words + "\\par\\sect\\sbknone\\cols2 " + words +
                  words + "\\par",
              "line, page and column breaks, then two columns"},
             {"\\pard\\sl-180\\slmult0 " + words + words + "\\par\\pard\\sl480\\slmult1 " + words + "\\par",
              "exact and double line spacing"},
         }) {
        SCOPED_TRACE(c.Why);
        TDoc& doc = Open(c.Body);
        const std::vector<std::string> before = AllLines(doc);
        // Without a release the comparison below would hold lines that kept their positions
        // against themselves and prove nothing.
        ASSERT_GT(ReleaseAll(doc), 0);
        // The last paragraph first: a line needs nothing of those before it.
        std::vector<std::string> after;
        // AllLines would read from the front and let each line follow one that is already
        // restored, so this loop goes backwards and puts each record at the front. With lines a
        // and b in paragraph 0 and c in paragraph 1, they are read as c, b, a and the list ends as
        // a, b, c, the order of the first reading.
        for (int32_t p = doc.ParCount() - 1; p >= 0; --p)
            for (auto it = doc.Par(p).Lines.rbegin(); it != doc.Par(p).Lines.rend(); ++it)
                after.insert(after.begin(), "par " + std::to_string(p) + ": " + LineRecord(**it));
        EXPECT_EQ(after, before);
    }
}

TEST_F(ReleasedPositionsTest, PagesDrawTheSameFromReleasedLines) {
    const std::string words = kWords;
    TDoc& doc = Open("\\pard\\qj " + words + words + "\\par\\pard\\tx2000\\tqr\\tx7000 a\\tab b\\tab c\\par"
                     "\\pard {\\b\\f1 bold} {\\ul underlined} " + words + "\\par");
    // Both pictures are taken at the same zoom, after it is set, so a difference can come only
    // from the release between them. The second round starts from the lines as the first round's
    // drawing left them.
    for (const int32_t zoom : {100, 150}) {
        SCOPED_TRACE(zoom);
        doc.SetZoom(zoom);
        const std::vector<uint32_t> kept = PagePixels(doc, 0);
        ReleaseAll(doc);
        EXPECT_EQ(PagePixels(doc, 0), kept);
    }
}

TEST_F(ReleasedPositionsTest, FarParagraphsReleaseAndTheCaretsKeepTheirs) {
    TDoc& doc = Open(Paragraphs(600));
    doc.SetCaretAt(300, 0, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
    doc.SelectionAnchor = doc.Caret;
    const std::vector<std::string> before = AllLines(doc);
    // Asks for the state without reading a position, which would restore it. For a paragraph
    // without lines this would be true as well; the checks on the first line of paragraph 450 show
    // that it has some.
    const auto released = [&doc](int32_t p) {
        const auto& lines = doc.Par(p).Lines;
        return std::all_of(lines.begin(), lines.end(), [](const auto& l) { return l->Positions.Released(); });
    };
    EXPECT_GT(doc.ReleaseFarLinePositionsIfDue(), 0);
    EXPECT_FALSE(released(300)) << "the caret's paragraph";
    EXPECT_FALSE(released(320)) << "a paragraph near it";
    EXPECT_TRUE(released(450));
    // Being marked as released is not enough: the memory must be gone too. This has to come before
    // AllLines, which makes the positions again.
    EXPECT_EQ(doc.Par(450).Lines.front()->Positions.HeapBytes(), 0u);
    // The line's display key is cleared along with its positions.
    EXPECT_EQ(doc.Par(450).Lines.front()->DisplayKey(), kNoDisplayKey);
    EXPECT_EQ(doc.ReleaseFarLinePositionsIfDue(), 0) << "nothing was built since";
    EXPECT_EQ(AllLines(doc), before);
    // AllLines has just restored every position, yet that alone does not make a walk due.
    // Otherwise reading through a long document would set off one release after another.
    EXPECT_EQ(doc.ReleaseFarLinePositionsIfDue(), 0) << "what reading made again is not enough for another walk";
    doc.RepaginateAll();
    // Pages refer to lines, so the lines and the pages are dropped together before pagination
    // builds both anew. That gives a complete new layout, which makes the next walk due.
    doc.DropParagraphLines();
    doc.ClearPages();
    doc.Paginate(0, INT32_MAX, 0);
    EXPECT_GT(doc.ReleaseFarLinePositionsIfDue(), 0) << "once the lines were all built again";
}

// The layout after each edit is compared with one built from nothing in the same document. No
// expected numbers are needed, and a line that was wrongly reused among released neighbours would
// differ from its fresh counterpart.
TEST_F(ReleasedPositionsTest, EditsAmongReleasedLinesLayOutAsFromScratch) {
    struct Change { const char* Name; std::function<void(TDoc&)> Do; };
    for (const Change& c : std::vector<Change>{
             {"words typed into a released paragraph",
              [](TDoc& doc) {
                  doc.SetCaretAt(40, 3, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
                  // Ninety times the letter w without a break is wider than the text area, so the
                  // layout has to divide a single word, and the lines after it shift.
                  TypeText(doc, std::string(90, 'w') + " ");
              }},
             {"a paragraph split and joined again by undo",
              [](TDoc& doc) {
                  doc.SetCaretAt(41, 10, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
                  TypeText(doc, "\r");
                  // The undo is part of the change, so what gets compared is the paragraph after
                  // it was joined again and not the split one.
                  UndoAll(doc);
              }},
             {"text deleted across released paragraphs",
              [](TDoc& doc) {
                  doc.SetSelection(40, 5, TDoc::kSelReplace, 20, 43);
                  ExecuteCommand(doc, TDeleteTextArgs{&doc.Selection, nullptr, 0});
              }},
         }) {
        SCOPED_TRACE(c.Name);
        TDoc& doc = Open(Paragraphs(80));
        ReleaseAll(doc);
        c.Do(doc);
        doc.RepaginateAll();
        // Must be recorded before the lines are dropped, since it is the only trace of the layout
        // that the edit left behind.
        const std::vector<std::string> kept = AllLines(doc);
        doc.DropParagraphLines();
        doc.ClearPages();
        doc.Paginate(0, INT32_MAX, 0);
        // The right-hand side is read now, from the lines just built; the paragraph numbers in the
        // records also make a difference in paragraph count visible.
        EXPECT_EQ(kept, AllLines(doc));
    }
}

} // namespace
