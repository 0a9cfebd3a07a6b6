// LibreOffice reads our RTF of a document with a table of contents,
// hyperlinks, page references and section breaks with the entries and the
// page numbers we stored.

#include "FilesTestSupport.h"
#include "support/LibreOffice.h"

#include "editing/FieldUpdates.h"
#include "editing/OperationEntry.h"
#include "editing/Operations.h"
#include "editing/TableOfContents.h"
#include "files/RtfReader.h"
#include "files/RtfWriter.h"
#include "foundation/settings/Options.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

namespace {

namespace fs = std::filesystem;

class FieldsPeerTest : public FilesTest {};

TEST_F(FieldsPeerTest, LibreOfficeShowsOurTableOfContentsAndPageNumbers) {
    if (!libre_office::Installed())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    // The three headings are parted by page-breaking sections, which puts them on pages 1, 2 and
    // 3. The stored result of the PAGEREF is a question mark, so a 2 in its place can come only
    // from the update.
    const std::string rtf =
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}"
        "{\\stylesheet{\\s0 Normal;}{\\s1\\b\\fs32 heading 1;}{\\s2\\b\\fs28 heading 2;}}"
        "\\pard\\plain\\s0 Contents follow.\\par"
        "\\pard\\plain\\s1\\b\\fs32 First chapter\\par"
        "\\pard\\plain\\s0 See {\\field{\\*\\fldinst HYPERLINK \"http://example.org/\"}{\\fldrslt the site}} and page "
        "{\\field{\\*\\fldinst PAGEREF Target}{\\fldrslt ?}}.\\par"
        "\\sect\\sbkpage\\pard\\plain\\s2\\b\\fs28 {\\*\\bkmkstart Target}Second part{\\*\\bkmkend Target}\\par"
        "\\sect\\sbkpage\\pard\\plain\\s1\\b\\fs32 Third chapter\\par}";
    TDoc& doc = NewDoc();
    ASSERT_TRUE(ReadRtfFromMemory(doc, rtf.data(), rtf.size()));
    doc.RebuildSectionRanges();
    // The table goes in at the caret. At the very start its entries become paragraphs 0 to 2,
    // which the checks below index directly.
    doc.SetCaretAt(0, 0, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
    TGenerateTOC_Options options;
    // A title would be a paragraph of its own and push the entries down by one.
    options.ShowTitle = false;
    // A document without a window records nothing, so the joined update of
    // the page numbers is made here as the entry makes it after the commit.
    ExecuteCommand(doc, TTableOfContentsArgs{&options});
    // Page references are filled from the layout, so the pages must be settled, with the table
    // already in place, before the fields are updated.
    doc.RepaginateAll();
    TFieldTypeSet pageRefs;
    pageRefs.set(kFieldTypePageRef);
    const TFragment all = doc.MainTextRange();
    UpdateFields(doc, nullptr, &all, pageRefs);

    std::vector<std::string> ours;
    for (int32_t p = 0; p < doc.StoryCounts[kStoryMain]; ++p)
        ours.push_back(PlainOf(doc.Par(p)).substr(0, doc.Par(p).CharCount() - 1));
    ASSERT_GE(ours.size(), 3u);
    EXPECT_EQ(ours[0], "First chapter\t1");
    EXPECT_EQ(ours[1], "Second part\t2");
    EXPECT_EQ(ours[2], "Third chapter\t3");

    const fs::path in = fs::path(Folder) / "in";
    const fs::path out = fs::path(Folder) / "out";
    fs::create_directories(in);
    fs::create_directories(out);
    // The temporary stream is closed at the end of this statement, so the file is complete on disk
    // before the conversion starts.
    std::ofstream(in / "toc.rtf", std::ios::binary) << WriteRtfToString(doc, true);
    ASSERT_TRUE(libre_office::Convert({in / "toc.rtf"}, out, "txt:Text", fs::path(Folder) / "profile"))
        << "LibreOffice did not convert the file";
    std::ifstream text(out / "toc.txt", std::ios::binary);
    std::vector<std::string> theirs;
    for (std::string line; std::getline(text, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // A UTF-8 byte order mark would make the first entry unequal. Searching backwards from
        // position 0 can match only at the start of the line.
        if (line.rfind("\xEF\xBB\xBF", 0) == 0)
            line.erase(0, 3);
        theirs.push_back(line);
    }
    // Stops the test here if the output is too short, since the loop below indexes three lines
    // unchecked.
    ASSERT_GE(theirs.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(theirs[i], ours[i]) << "entry " << i;
    const auto has = [&theirs](const std::string& s) {
        return std::any_of(theirs.begin(), theirs.end(), [&s](const std::string& l) { return l.find(s) != std::string::npos; });
    };
    EXPECT_TRUE(has("See the site and page 2.")) << "the hyperlink's text and the page reference";
}

} // namespace

namespace {

std::vector<std::string> AllParagraphText(TDoc& doc) {
    std::vector<std::string> out;
    // Runs over the paragraphs of the whole document, not just the main text, so a change left
    // behind in a header shows up too.
    for (int32_t p = 0; p < doc.ParCount(); ++p) {
        // Brings each stream into its normal form before it is copied, so that two snapshots
        // compare like with like. This works on the document itself, not on a copy.
        doc.Par(p).Normalize();
        out.emplace_back(reinterpret_cast<const char*>(doc.Par(p).Stream.Data()), doc.Par(p).Stream.Size());
    }
    return out;
}

// The real documents get a table of contents and every field updated, all
// taken back: the streams are as they were.
TEST_F(FieldsPeerTest, FieldCommandsOnTheCorpusAreUndoneExactly) {
    const fs::path folder = fs::path(QUL_SHARED_DIR) / "corpus" / "rtf";
    if (!fs::is_directory(folder))
        GTEST_SKIP() << "no corpus";
    int updated = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() != ".rtf")
            continue;
        SCOPED_TRACE(entry.path().filename().string());
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        TDoc& doc = NewDoc();
        // Files the reader refuses are passed over without a failure, as this test is about
        // undoing.
        if (!ReadRtfFromMemory(doc, bytes.data(), bytes.size()))
            continue;
        doc.RebuildSectionRanges();
        doc.RepaginateAll();
        // Taken after the repagination, so anything the layout did to the streams is not blamed on
        // the operation.
        const std::vector<std::string> before = AllParagraphText(doc);
        // The operation is built by hand and stays owned here. The document gets just the bare
        // pointer, and the test goes on using the object after EndOperation.
        auto op = std::make_unique<TOperation>(doc, 51);
        BeginOperation(doc, op.get());
        doc.SetCaretAt(0, 0, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
        TGenerateTOC_Options options;
        BuildTableOfContents(doc, options, nullptr, false);
        const TFragment all = doc.WholeRange();
        UpdateFields(doc, nullptr, &all, StandardFieldTypes());
        EndOperation(doc);
        // Asked before the undo, while the operation stands as it was recorded. The count is
        // printed, not checked.
        updated += op->IsEmpty() ? 0 : 1;
        op->Undo();
        {
            const auto now = AllParagraphText(doc);
            EXPECT_EQ(now.size(), before.size());
            // The size check above does not stop the test, so the loop keeps to the shorter list.
            // It reports the first paragraph that differs and then stops, to keep the output
            // short.
            for (size_t i = 0; i < std::min(now.size(), before.size()); ++i)
                if (now[i] != before[i]) {
                    ADD_FAILURE() << "paragraph " << i << " differs";
                    break;
                }
        }
        // A second round shows that redoing leaves a state that can itself be taken back
        // completely.
        op->Redo();
        op->Undo();
        EXPECT_EQ(AllParagraphText(doc), before);
    }
    std::cout << "[fields] corpus documents changed: " << updated << "\n";
}

} // namespace
