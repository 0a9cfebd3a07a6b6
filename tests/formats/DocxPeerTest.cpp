// LibreOffice reads the DOCX we write with the text we have: the corpus
// documents, the RTF fixtures and a few small documents of every construct
// the writer knows are written as DOCX, converted by one headless run to
// text (compared with our own plain text) and by a second one to PDF.
#include "FormatFileFixture.h"

#include "document/Document.h"
#include "editing/EditingStartup.h"
#include "files/FileServices.h"
#include "files/FilesStartup.h"
#include "files/OpenDriver.h"
#include "files/OutputWriter.h"
#include "files/RtfReader.h"
#include "files/SaveDriver.h"
#include "formats/FormatsStartup.h"
#include "foundation/ui/MessageBoxes.h"
#include "support/CorpusText.h"
#include "support/LibreOffice.h"
#include "support/SharedServicesFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace corpus_text;

namespace {

// Small documents of the constructs that the corpus may lack.
const char* const kFixtures[] = {
    "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}{\\f1\\fcharset161 Arial;}}\\pard Plain {\\b bold} "
    "{\\i italic}\\par\\pard\\f1 \\'e1\\'e2\\'e3\\par}",
    "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}\\pard Before {\\field{\\*\\fldinst HYPERLINK "
    "\"http://example.com/\"}{\\fldrslt the link}} after.\\par\\pard {\\*\\bkmkstart here}Marked{\\*\\bkmkend "
    "here}\\tab tabbed\\par}",
    "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}\\pard Text with a note{\\super\\chftn}{\\footnote\\pard"
    "{\\super\\chftn} The note.}.\\par}",
    "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}{\\header \\pard Top line\\par}{\\footer \\pard Bottom "
    "line\\par}\\pard First section\\sect\\sbknone\\pard Second section\\par}",
};

// Where LibreOffice's text differs from ours by a rule of its own.
struct TPeerExpected {
    const char* Label;
    const char* Rule;
};
const TPeerExpected kPeerExpected[] = {
    // The labels of deeper levels and those with literal text
    // ("Some-1-CrazyFormat") stay in LibreOffice's text, which the
    // normalisation keeps; ours are one label, which it drops. LibreOffice
    // reads the original package the same way.
    {"tika__testWORD_numbered_list.docx", "multi-level list labels"},
};

std::vector<fs::path> FilesIn(const fs::path& folder, const std::string& extension) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec))
        if (e.path().extension() == extension)
            files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

struct TPeerCase {
    std::string Label;
    fs::path Written;
    std::string Ours;
};

class DocxPeerTest : public FormatsEngineTest {
protected:
    void SetUp() override {
        FormatsEngineTest::SetUp();
        SetMessageDialog([](const TShownMessage&) { return TMessageAnswer(kResultCancel); });
        char pattern[] = "/tmp/qul-docxpeer-XXXXXX";
        Folder = ::mkdtemp(pattern);
    }
    void TearDown() override {
        Docs.clear();
        SetMessageDialog(nullptr);
        fs::remove_all(Folder);
        SharedServicesTest::TearDown();
    }

    // A copy: an open document locks its file, and other tests open the
    // same corpus files at the same time.
    TDoc* Open(const fs::path& source) {
        const fs::path path = fs::path(Folder) / ("src-" + std::to_string(Docs.size()) + "-" + source.filename().string());
        fs::copy_file(source, path);
        fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
        Docs.push_back(std::make_unique<TDoc>(THeadless::Yes));
        TDocOpeningOptions o;
        o.Source = kSourceFile;
        o.Format = kFormatDetect;
        o.FileName = path.string();
        return OpenDocument(*Docs.back(), o) ? Docs.back().get() : nullptr;
    }
    void Add(TDoc& doc, const std::string& label) {
        // Note references are numbered as the pages are laid out.
        doc.RepaginateAll();
        const fs::path written = fs::path(Folder) / "in" / (std::to_string(Cases.size()) + ".docx");
        TDocSavingOptions o;
        o.Target = kTargetFile;
        o.Format = kFormatDocx;
        o.Range = doc.MainTextRange();
        o.Flags = kSaveCopy;
        ASSERT_EQ(WriteDocumentToFile(doc, o, written.string()), kSaveDone) << label;
        Cases.push_back({label, written, Normalize(BodyText(doc))});
    }

    fs::path Folder;
    std::vector<std::unique_ptr<TDoc>> Docs;
    std::vector<TPeerCase> Cases;
};

} // namespace

TEST_F(DocxPeerTest, LibreOfficeReadsOurDocxWithOurTextAndPrintsIt) {
    if (!libre_office::Installed())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    fs::create_directories(fs::path(Folder) / "in");
    const fs::path corpus = fs::path(QUL_SHARED_DIR) / "corpus";
    // A checkout without the shared corpus beside it has only the fixtures: too few to judge.
    if (!fs::is_directory(corpus))
        GTEST_SKIP() << "no corpus at " << corpus;
    std::vector<fs::path> sources = FilesIn(corpus / "docx", ".docx");
    for (const fs::path& rtf : FilesIn(corpus / "rtf", ".rtf"))
        sources.push_back(rtf);
    for (const fs::path& rtf : FilesIn(QUL_TEST_DATA "/rtf", ".rtf"))
        sources.push_back(rtf);
    for (const fs::path& source : sources)
        if (TDoc* doc = Open(source))
            Add(*doc, source.filename().string());
    for (size_t i = 0; i < std::size(kFixtures); ++i) {
        Docs.push_back(std::make_unique<TDoc>(THeadless::Yes));
        const std::string rtf = kFixtures[i];
        ASSERT_TRUE(ReadRtfFromMemory(*Docs.back(), rtf.data(), rtf.size()));
        Add(*Docs.back(), "fixture " + std::to_string(i));
    }
    ASSERT_GT(Cases.size(), 20u);

    std::vector<fs::path> written;
    for (const TPeerCase& c : Cases)
        written.push_back(c.Written);
    const fs::path text = fs::path(Folder) / "txt";
    const fs::path pdf = fs::path(Folder) / "pdf";
    ASSERT_TRUE(libre_office::Convert(written, text, "txt:Text", fs::path(Folder) / "profile"))
        << "LibreOffice did not convert the files to text";
    ASSERT_TRUE(libre_office::Convert(written, pdf, "pdf", fs::path(Folder) / "profile"))
        << "LibreOffice did not convert the files to PDF";

    int matched = 0;
    for (const TPeerCase& c : Cases) {
        SCOPED_TRACE(c.Label);
        const fs::path theirs = text / c.Written.filename().replace_extension(".txt");
        ASSERT_TRUE(fs::exists(theirs)) << "LibreOffice wrote no text";
        std::ifstream in(theirs, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::string difference =
            FirstDifference(c.Ours, Normalize(libre_office::UndefinedBytesAsControls(Utf8ToUtf16(bytes))));
        const bool expected = std::any_of(std::begin(kPeerExpected), std::end(kPeerExpected),
                                          [&](const TPeerExpected& e) { return c.Label == e.Label; });
        if (expected)
            EXPECT_NE(difference, "") << "matches now: take it off the table";
        else
            EXPECT_EQ(difference, "");
        matched += difference.empty();
        EXPECT_TRUE(fs::exists(pdf / c.Written.filename().replace_extension(".pdf"))) << "no PDF";
        std::cout << "[peer] " << c.Label << ": " << (difference.empty() ? "match" : "differs " + difference) << "\n";
    }
    std::cout << "[peer] " << matched << " of " << Cases.size() << " match\n";
}
