// An edit re-breaks a paragraph only until its new line breaks meet the old
// ones, and pagination keeps the pages after the edit where its page breaks
// meet the earlier ones: whatever the edit, the lines and pages must be
// those of a layout made from nothing.

#include "FilesTestSupport.h"

#include "document/AutoLists.h"
#include "document/Page.h"
#include "document/ParStream.h"
#include "editing/ListNumbers.h"
#include "editing/OperationEntry.h"
#include "editing/Operations.h"
#include "foundation/text/Formats.h"

#include <functional>
#include <sstream>

namespace {

// Every line of every paragraph of the main text as layout left it, then
// every page with the lines it lists, and whether each listed line names
// that page and slot.
std::string LayoutOf(TDoc& doc) {
    std::ostringstream out;
    for (int32_t p = 0; p < doc.StoryCounts[kStoryMain]; ++p) {
        const TPar& par = doc.Par(p);
        out << "par " << p << " lines " << par.LineCount() << " space " << par.EffectiveSpaceBefore << "/"
            << par.EffectiveSpaceAfter << "\n";
        for (const auto& line : par.Lines) {
            uint64_t positions = 0; // a hash: wrapping is fine
            for (int32_t x : line->Positions)
                positions = positions * 31 + uint64_t(int64_t(x));
            out << "  line " << line->LineIndex << " chars " << line->FirstChar << "+" << line->CharCount << " stream "
                << line->StreamOffset << "+" << line->StreamLength << " format " << line->FormatIndex << " width "
                << line->AvailWidth << " ascent " << line->Ascent << " descent " << line->Descent << " height "
                << line->Height << " repaint " << int(line->ExtendedRepaint) << " hyphen " << int(line->Hyphenated)
                << " x " << positions << " breaks " << int(line->BreakCharsAtEnds() & ~TLine::kBreakCharsNoted)
                << (line->EndsWithForcedBreak() ? " forced" : "") << "\n";
        }
    }
    for (size_t i = 0; i < doc.Pages.size(); ++i) {
        const TPage& page = *doc.Pages[i];
        out << "page " << page.PageIndex << (page.PageIndex == int32_t(i) ? "" : " (misnumbered)") << " header "
            << page.HeaderExtra << " footer " << page.FooterExtra << " body " << page.BodyHeight << " size "
            << page.PageWidth << "x" << page.PageHeight << "\n";
        for (size_t slot = 0; slot < page.Lines.size(); ++slot) {
            const TLine* line = page.Lines[slot];
            out << "  par " << (line->Par ? line->Par->Index : -1) << " line " << line->LineIndex << " y " << line->Y
                << " overlap " << line->SpacingOverlap << " column " << line->Column
                << (line->Page == &page && line->PageSlot == int32_t(slot) ? "" : " (names another place)") << "\n";
        }
    }
    return out.str();
}

// The first line where two layouts part, with the paragraph or page above it.
std::string FirstDifference(const std::string& a, const std::string& b) {
    std::istringstream ia(a), ib(b);
    std::string la, lb, heading;
    for (int n = 1;; ++n) {
        const bool ha = static_cast<bool>(std::getline(ia, la));
        const bool hb = static_cast<bool>(std::getline(ib, lb));
        if (!ha && !hb)
            return {};
        if (!ha || !hb || la != lb)
            return "after \"" + heading + "\": \"" + (ha ? la : "(end)") + "\" from nothing, \"" + (hb ? lb : "(end)") +
                   "\" after the edit";
        if (la.rfind("par ", 0) == 0 || la.rfind("page ", 0) == 0)
            heading = la;
    }
}

// Words of two to nine letters, the same for the same seed.
std::string Words(int32_t count, uint32_t seed) {
    std::string text;
    for (int32_t w = 0; w < count; ++w) {
        seed = seed * 1103515245u + 12345u;
        const int32_t length = 2 + int32_t((seed >> 16) % 8);
        for (int32_t i = 0; i < length; ++i)
            text += char('a' + (seed >> (i % 16)) % 26);
        text += w + 1 < count ? " " : ".";
    }
    return text;
}

// The paragraph the edits are made in: about three pages long.
constexpr int32_t kLong = 6;
// A paragraph with a page break after its first half.
constexpr int32_t kWithPageBreak = 20;

// Some 14 pages: short and middling paragraphs, some with widow control and
// space after, and one long paragraph.
std::string DocumentRtf() {
    std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Times New Roman;}}"
                      "\\paperw12240\\paperh15840\\margl1440\\margr1440\\margt1440\\margb1440\n";
    for (int32_t p = 0; p < 40; ++p) {
        const int32_t words = p == kLong ? 1500 : 20 + (p * 37) % 260;
        rtf += "\\pard\\plain";
        rtf += p % 3 == 0 ? "\\widctlpar" : "";
        rtf += p % 4 == 1 ? "\\sa240" : "";
        rtf += "\\f0\\fs24 " + Words(words, uint32_t(p) * 7919u + 1u);
        // One paragraph holds a page break.
        rtf += p == kWithPageBreak ? "\\page " + Words(40, 5) + "\\par\n" : "\\par\n";
    }
    rtf += "}";
    return rtf;
}

class IncrementalLayoutTest : public ProgramFilesTest {
protected:
    // A document with a window, as the program opens one, laid out whole.
    TDoc& Open() {
        Docs.push_back(std::make_unique<TDoc>());
        TDoc& doc = *Docs.back();
        const std::string rtf = DocumentRtf();
        TDocOpeningOptions o;
        o.Source = kSourceMemory;
        o.Format = kFormatRtf;
        o.Buffer = reinterpret_cast<const uint8_t*>(rtf.data());
        o.Length = static_cast<int32_t>(rtf.size());
        EXPECT_TRUE(OpenDocument(doc, o));
        doc.RebuildSectionRanges();
        doc.Paginate(0, INT32_MAX, 0);
        return doc;
    }
};

void Type(TDoc& doc, int32_t p, int32_t offset, const std::string& text) {
    doc.SetCaretAt(p, offset, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
    TMemory memory;
    memory.SetData(text.data(), static_cast<int32_t>(text.size()));
    const uint16_t flags = 0;
    ExecuteCommand(doc, TInputTextArgs{&memory, flags});
}

// Types the text one key at a time, as the keyboard does.
void TypeKeys(TDoc& doc, int32_t p, int32_t offset, const std::string& text) {
    doc.SetCaretAt(p, offset, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
    const uint16_t flags = 0;
    for (char c : text) {
        TMemory memory;
        memory.SetData(&c, 1);
        ExecuteCommand(doc, TInputTextArgs{&memory, flags});
    }
}

void Delete(TDoc& doc, int32_t p, int32_t from, int32_t endPar, int32_t to) {
    doc.SetSelection(p, from, TDoc::kSelReplace, to, endPar);
    const uint16_t flags = 0;
    ExecuteCommand(doc, TDeleteTextArgs{&doc.Selection, nullptr, flags});
}

void Format(TDoc& doc, int32_t p, int32_t from, int32_t to, int slot, int32_t value) {
    doc.SetSelection(p, from, TDoc::kSelReplace, to, p);
    TCharFormat format;
    ResetCharFormat(format);
    format[slot] = value;
    const uint8_t flags = 0;
    ExecuteCommand(doc, TFormatCharactersArgs{nullptr, nullptr, &format, flags});
}

int32_t Middle(TDoc& doc, int32_t p) { return doc.Par(p).CharCount() / 2; }
int32_t PageBreakAt(TDoc& doc, int32_t p) {
    const TPar& par = doc.Par(p);
    for (int32_t i = 0; i < par.CharCount(); ++i)
        if (par.PlainText().Data()[i] == kCodePageBreak)
            return i;
    ADD_FAILURE() << "no page break in paragraph " << p;
    return 0;
}
int32_t End(TDoc& doc, int32_t p) { return doc.Par(p).CharCount() - 1; }

// The paragraph whose last line ends the first page, so that one more line
// moves the page break.
int32_t EndsFirstPage(TDoc& doc) {
    const TLine* last = doc.Pages[0]->MainLines.back();
    return last->Par->Index;
}

// Makes paragraphs [first, last] items of a new numbered list on the first
// level and lays the document out again; returns the list.
TAutoList& MakeList(TDoc& doc, int32_t first, int32_t last) {
    auto list = std::make_unique<TAutoList>();
    TListLevel& level = list->Levels[0];
    level.NumberFormat = kFormatArabic;
    level.LevelText = {u'\0', u'.'};
    const TAutoListHandle handle = doc.Lists.Add(std::move(list));
    for (int32_t p = first; p <= last; ++p) {
        doc.Par(p).Format[kParList] = handle;
        doc.Par(p).Format[kParListLevel] = 0;
    }
    RenumberLists(doc);
    RefreshAfterDirectChange(doc);
    doc.RepaginateAll();
    return *doc.Lists.Get(handle);
}

// Renumbers after the list's first number became `start`; `kept` says
// whether the first line of paragraph `p` is the line it was (labels as wide
// as before leave their paragraphs' lines alone).
void Renumber(TDoc& doc, TAutoList& list, int32_t start, int32_t p, bool kept) {
    const TLine* before = doc.Par(p).Lines.front().get();
    list.Levels[0].StartNumber = start;
    RenumberLists(doc);
    RefreshAfterDirectChange(doc);
    EXPECT_EQ(doc.Par(p).Lines.front().get() == before, kept) << "paragraph " << p;
}

TEST_F(IncrementalLayoutTest, EditsLeaveTheLayoutOfOneMadeFromNothing) {
    struct Edit {
        const char* Name;
        std::function<void(TDoc&)> Do;
    };
    const std::vector<Edit> edits = {
        {"a character at the start", [](TDoc& d) { Type(d, kLong, 0, "x"); }},
        {"a character in the middle", [](TDoc& d) { Type(d, kLong, Middle(d, kLong), "x"); }},
        {"a character at the end", [](TDoc& d) { Type(d, kLong, End(d, kLong), "x"); }},
        {"a sentence key by key in the middle",
         [](TDoc& d) { TypeKeys(d, kLong, Middle(d, kLong), "the quick brown fox jumps over the lazy dog "); }},
        {"lines of words in the middle", [](TDoc& d) { Type(d, kLong, Middle(d, kLong), Words(60, 99) + " "); }},
        {"a long word that cannot be broken",
         [](TDoc& d) { Type(d, kLong, Middle(d, kLong), std::string(150, 'w')); }},
        {"a character deleted at the start", [](TDoc& d) { Delete(d, kLong, 0, kLong, 1); }},
        {"a character deleted in the middle",
         [](TDoc& d) { Delete(d, kLong, Middle(d, kLong), kLong, Middle(d, kLong) + 1); }},
        {"a character deleted at the end",
         [](TDoc& d) { Delete(d, kLong, End(d, kLong) - 1, kLong, End(d, kLong)); }},
        {"three lines deleted in the middle",
         [](TDoc& d) { Delete(d, kLong, Middle(d, kLong), kLong, Middle(d, kLong) + 260); }},
        {"a word made bold in the middle",
         [](TDoc& d) { Format(d, kLong, Middle(d, kLong), Middle(d, kLong) + 8, kCharBold, 1); }},
        {"a taller word in the middle",
         [](TDoc& d) { Format(d, kLong, Middle(d, kLong), Middle(d, kLong) + 8, kCharSize, 48); }},
        {"a page break moved by one more line",
         [](TDoc& d) {
             const int32_t p = EndsFirstPage(d);
             Type(d, p, End(d, p), " " + Words(14, 7));
         }},
        // The pages after the first run's stop wait, listing lines that
        // later edits move or free, until the page count takes them back or
        // drops them.
        {"a line added and taken away again before the page count",
         [](TDoc& d) {
             const int32_t at = Middle(d, kLong);
             const std::string words = Words(14, 7) + " ";
             Type(d, kLong, at, words);
             EXPECT_FALSE(d.SetAsidePages.empty()) << "pages wait for the page count";
             Delete(d, kLong, at, kLong, at + int32_t(words.size()));
         }},
        {"a line added, then a paragraph on a waiting page broken again",
         [](TDoc& d) {
             Type(d, kLong, Middle(d, kLong), Words(14, 7) + " ");
             EXPECT_FALSE(d.SetAsidePages.empty()) << "pages wait for the page count";
             Type(d, 30, Middle(d, 30), Words(30, 3) + " ");
         }},
        {"a line added, then paragraphs on waiting pages deleted",
         [](TDoc& d) {
             Type(d, kLong, Middle(d, kLong), Words(14, 7) + " ");
             EXPECT_FALSE(d.SetAsidePages.empty()) << "pages wait for the page count";
             Delete(d, 28, 0, 32, 0);
         }},
        {"a line added, then one taken away further on",
         [](TDoc& d) {
             Type(d, kLong, Middle(d, kLong), Words(14, 7) + " ");
             EXPECT_FALSE(d.SetAsidePages.empty()) << "pages wait for the page count";
             Delete(d, 20, 0, 20, Middle(d, 20));
         }},
        // Every label changes; where the text still starts at the same place
        // (the label's tab reaches the same stop) the lines are kept.
        {"list numbers changed, labels as wide as before",
         [](TDoc& d) { Renumber(d, MakeList(d, 0, 7), 2, 3, true); }},
        {"list numbers changed, labels past their tab stop",
         [](TDoc& d) { Renumber(d, MakeList(d, 0, 7), 88888888, 3, false); }},
        {"list numbers changed on several pages",
         [](TDoc& d) { Renumber(d, MakeList(d, 2, 32), 2, 20, true); }},
        {"a list's labels taken away",
         [](TDoc& d) {
             MakeList(d, 0, 7);
             for (int32_t p = 0; p <= 7; ++p)
                 d.Par(p).Format[kParList] = 0;
             RenumberLists(d);
             RefreshAfterDirectChange(d);
         }},
        {"words typed before a page break",
         [](TDoc& d) { Type(d, kWithPageBreak, PageBreakAt(d, kWithPageBreak) - 3, Words(12, 4) + " "); }},
        {"a page break deleted",
         [](TDoc& d) {
             const int32_t at = PageBreakAt(d, kWithPageBreak);
             Delete(d, kWithPageBreak, at, kWithPageBreak, at + 1);
         }},
        {"words typed after a page break",
         [](TDoc& d) { Type(d, kWithPageBreak, PageBreakAt(d, kWithPageBreak) + 1, Words(12, 4) + " "); }},
        {"a paragraph split in the middle", [](TDoc& d) { Type(d, kLong, Middle(d, kLong), "\r"); }},
        {"two paragraphs joined",
         [](TDoc& d) { Delete(d, kLong, End(d, kLong), kLong + 1, 0); }},
        {"a short paragraph joined to the long one",
         [](TDoc& d) { Delete(d, kLong - 1, End(d, kLong - 1), kLong, 0); }},
    };
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.Name);
        TDoc& doc = Open();
        ASSERT_GT(doc.PageCount(), 10);
        ASSERT_GT(doc.Par(kLong).Lines.back()->Page->PageIndex, doc.Par(kLong).Lines.front()->Page->PageIndex + 1)
            << "the long paragraph covers pages";
        edit.Do(doc);
        // What the next whole-document need (the page count) brings about.
        doc.RepaginateAll();
        const std::string incremental = LayoutOf(doc);
        doc.DropParagraphLines();
        // List labels go with the lines; renumbering builds them again.
        RenumberLists(doc);
        doc.ClearPages();
        doc.Paginate(0, INT32_MAX, 0);
        EXPECT_EQ(FirstDifference(LayoutOf(doc), incremental), "");
        Docs.pop_back();
    }
}

} // namespace
