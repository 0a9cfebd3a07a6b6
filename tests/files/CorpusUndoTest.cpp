// Real RTF files paginate after an edit and its undo exactly as they did
// before the edit: nothing the layout reads may keep a position of the edited
// text.

#include "FilesTestSupport.h"

#include "document/Page.h"
#include "editing/OperationEntry.h"
#include "editing/Operations.h"
#include "editing/Primitives.h"
#include "foundation/text/Formats.h"

#include <filesystem>
#include <functional>
#include <sstream>

namespace {

namespace fs = std::filesystem;

const fs::path kCorpus = fs::path(QUL_SHARED_DIR) / "corpus";

// What a page holds, line by line, with its header, footer and note areas.
std::string PagesOf(TDoc& doc) {
    std::ostringstream out;
    for (const auto& page : doc.Pages) {
        out << "page " << page->PageIndex << " header=" << page->Header << "+" << page->HeaderExtra
            << " footer=" << page->Footer << "+" << page->FooterExtra << " body=" << page->BodyHeight
            << " footnotes=" << page->FootnoteAreaHeight << " endnotes=" << page->EndnoteAreaHeight << "\n";
        for (const TLine* line : page->Lines) {
            const int32_t par = line->Par ? line->Par->Index : -1;
            out << "  story " << (par >= 0 ? doc.StoryOfParagraph(par) : -1) << " par " << par << " line "
                << line->LineIndex << " chars " << line->FirstChar << "+" << line->CharCount << " y " << line->Y
                << " height " << line->Height << " column " << line->Column << "\n";
        }
    }
    return out.str();
}

class CorpusUndoTest : public ProgramFilesTest {
protected:
    // Opens a copy of the file in a document with a window, as the program
    // opens a file (each test keeps its own copy: an open document locks its
    // file against writers).
    TDoc& OpenWithWindow(const fs::path& file) {
        const fs::path copy = fs::path(Folder) / file.filename();
        fs::copy_file(file, copy, fs::copy_options::overwrite_existing);
        Docs.push_back(std::make_unique<TDoc>());
        TDoc& doc = *Docs.back();
        TDocOpeningOptions o;
        o.Source = kSourceFile;
        o.Format = kFormatDetect;
        o.FileName = copy.string();
        EXPECT_TRUE(OpenDocument(doc, o));
        return doc;
    }
};

void Paginate(TDoc& doc) {
    doc.RebuildSectionRanges();
    doc.Paginate(0, INT32_MAX, 0);
}

void TypeText(TDoc& doc, const std::string& text) {
    TMemory memory;
    memory.SetData(text.data(), static_cast<int32_t>(text.size()));
    const uint16_t flags = 0;
    ExecuteCommand(doc, TInputTextArgs{&memory, flags});
}

// An offset inside the paragraph's text: at most `wanted`, never past its mark.
int32_t Inside(TDoc& doc, int32_t par, int32_t wanted) {
    return std::clamp(wanted, 0, std::max(0, doc.Par(par).CharCount() - 1));
}

// The first main-text paragraph with text; the last one when none has.
int32_t FirstWithText(TDoc& doc) {
    const int32_t last = doc.StoryCounts[kStoryMain] - 1;
    for (int32_t p = 0; p < last; ++p)
        if (doc.Par(p).CharCount() > 1)
            return p;
    return last;
}

// The first line where two page listings part, with the page line above it.
std::string FirstChangedLine(const std::string& a, const std::string& b) {
    std::istringstream ia(a), ib(b);
    std::string la, lb, page;
    for (int n = 1;; ++n) {
        const bool ha = static_cast<bool>(std::getline(ia, la));
        const bool hb = static_cast<bool>(std::getline(ib, lb));
        if (!ha && !hb)
            return {};
        if (!ha || !hb || la != lb)
            return "line " + std::to_string(n) + " after \"" + page + "\": \"" + (ha ? la : "(end)") + "\" became \"" +
                   (hb ? lb : "(end)") + "\"";
        if (la.rfind("page ", 0) == 0)
            page = la;
    }
}

} // namespace

TEST_F(CorpusUndoTest, EditsUndoneLeaveThePaginationAsItWas) {
    std::vector<fs::path> files;
    if (fs::is_directory(kCorpus / "rtf"))
        for (const auto& entry : fs::directory_iterator(kCorpus / "rtf"))
            if (entry.path().extension() == ".rtf")
                files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    if (files.empty())
        GTEST_SKIP() << "no RTF corpus in " << kCorpus;

    // Each edit starts in paragraph p and may reach two paragraphs further.
    struct Edit {
        const char* Name;
        std::function<void(TDoc&, int32_t p)> Do;
    };
    const std::vector<Edit> edits = {
        {"Enter",
         [](TDoc& doc, int32_t p) {
             doc.SetCaretAt(p, 0, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
             TypeText(doc, "\r");
         }},
        {"typed text",
         [](TDoc& doc, int32_t p) {
             doc.SetCaretAt(p, Inside(doc, p, 3), TDoc::kCaretClearSelection, TDoc::kNoLineHint);
             TypeText(doc, "Typed words ");
         }},
        {"deletion across paragraphs",
         [](TDoc& doc, int32_t p) {
             doc.SetSelection(p, Inside(doc, p, 2), TDoc::kSelReplace, Inside(doc, p + 2, 2), p + 2);
             const uint16_t flags = 0;
             ExecuteCommand(doc, TDeleteTextArgs{&doc.Selection, nullptr, flags});
         }},
        {"bold",
         [](TDoc& doc, int32_t p) {
             doc.SetSelection(p, 0, TDoc::kSelReplace, Inside(doc, p + 2, 4), p + 2);
             // The opposite of what the selection starts with, so that the
             // edit changes something.
             TCharFormat at;
             doc.CharFormatInParagraph(p, 0, at);
             TCharFormat bold;
             ResetCharFormat(bold);
             bold[kCharBold] = at[kCharBold] == 1 ? 0 : 1;
             const uint8_t flags = 0;
             ExecuteCommand(doc, TFormatCharactersArgs{nullptr, nullptr, &bold, flags});
         }},
    };

    // Near the start (every later mark moves) and in the middle.
    for (const fs::path& file : files) {
        for (const bool middle : {false, true}) {
            for (const Edit& edit : edits) {
                TDoc& doc = OpenWithWindow(file);
                const int32_t last = doc.StoryCounts[kStoryMain] - 1;
                const int32_t p = std::clamp(middle ? last / 2 : FirstWithText(doc), 0, std::max(0, last - 2));
                SCOPED_TRACE(file.filename().string() + ", " + edit.Name + " in paragraph " + std::to_string(p));
                Paginate(doc);
                const std::string before = PagesOf(doc);
                if (last >= 2) {
                    edit.Do(doc, p);
                    EXPECT_FALSE(UndoList(doc).empty()) << "the edit was made";
                    UndoAll(doc);
                    // The pages the refreshes left, completed; then all of
                    // them laid out afresh.
                    doc.RepaginateAll();
                    EXPECT_EQ(FirstChangedLine(before, PagesOf(doc)), "") << "after the refreshes";
                    Paginate(doc);
                    EXPECT_EQ(FirstChangedLine(before, PagesOf(doc)), "") << "paginated again";
                }
                ForgetDocumentFile(doc);
                Docs.pop_back();
            }
        }
    }
}

// Select All and Delete, as the Delete key does it, then undo and redo: the
// notes' texts go with their references and come back with them.
TEST_F(CorpusUndoTest, DeletingEverythingUndoesAndRedoes) {
    std::vector<fs::path> files;
    if (fs::is_directory(kCorpus / "rtf"))
        for (const auto& entry : fs::directory_iterator(kCorpus / "rtf"))
            if (entry.path().extension() == ".rtf")
                files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    if (files.empty())
        GTEST_SKIP() << "no RTF corpus in " << kCorpus;

    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        TDoc& doc = OpenWithWindow(file);
        Paginate(doc);
        const std::string before = PagesOf(doc);
        doc.SelectAll();
        const std::unique_ptr<TCompoundFragment> selection = doc.SelectionFragments();
        const uint16_t flags = kDeleteLastParMark;
        EXPECT_NO_THROW(ExecuteCommand(doc, TDeleteTextArgs{selection.get(), nullptr, flags}));
        EXPECT_EQ(doc.StoryCounts[kStoryMain], 1);
        doc.RepaginateAll();
        const std::string after = PagesOf(doc);
        EXPECT_NO_THROW(Undo(doc));
        doc.RepaginateAll();
        EXPECT_EQ(FirstChangedLine(before, PagesOf(doc)), "") << "undone";
        EXPECT_NO_THROW(Redo(doc));
        doc.RepaginateAll();
        EXPECT_EQ(FirstChangedLine(after, PagesOf(doc)), "") << "redone";
        ForgetDocumentFile(doc);
        Docs.pop_back();
    }
}
