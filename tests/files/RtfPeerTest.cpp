// LibreOffice reads the RTF we write with the same text we have: every RTF
// fixture and corpus file is opened, written as a saved file and as a copy,
// and all results go through one headless LibreOffice run.

#include "FilesTestSupport.h"
#include "support/CorpusText.h"
#include "support/LibreOffice.h"

#include "files/RtfReader.h"
#include "files/RtfWriter.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>

namespace {

namespace fs = std::filesystem;
using namespace corpus_text;

std::vector<fs::path> RtfFiles(const fs::path& folder) {
    std::vector<fs::path> files;
    if (fs::is_directory(folder))
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            if (entry.path().extension() == ".rtf")
                files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

struct TPeerCase {
    std::string Label;   // source file and the way it was written
    std::string Stem;    // name of the written file without extension
    std::string Ours;    // our normalised text of the document
};

class RtfPeerTest : public FilesTest {
protected:
    void SetUp() override {
        FilesTest::SetUp();
    }
};

} // namespace

TEST_F(RtfPeerTest, LibreOfficeReadsOurRtfWithOurText) {
    std::vector<fs::path> files = RtfFiles(QUL_TEST_DATA);
    const auto corpus = RtfFiles(fs::path(QUL_SHARED_DIR) / "corpus" / "rtf");
    files.insert(files.end(), corpus.begin(), corpus.end());
    if (files.empty())
        GTEST_SKIP() << "no RTF files";
    if (!libre_office::Installed())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed";

    const fs::path in = fs::path(Folder) / "in";
    const fs::path out = fs::path(Folder) / "out";
    fs::create_directories(in);
    fs::create_directories(out);
    std::vector<TPeerCase> cases;
    for (size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i].string());
        const std::string bytes = ReadFile(files[i].string());
        TDoc& doc = NewDoc();
        ASSERT_TRUE(ReadRtfFromMemory(doc, bytes.data(), bytes.size()));
        // Note references are numbered as the pages are laid out.
        doc.RepaginateAll();
        const std::string ours = Normalize(BodyText(doc));
        // A saved file is compact (raw 8-bit text, "\" CR paragraph ends);
        // a copy escapes its 8-bit text and ends paragraphs with "par".
        for (const bool fileTarget : {true, false}) {
            const std::string stem = std::to_string(i) + (fileTarget ? "-file" : "-copy");
            std::ofstream(in / (stem + ".rtf"), std::ios::binary) << WriteRtfToString(doc, fileTarget);
            cases.push_back({files[i].filename().string() + (fileTarget ? " (file)" : " (copy)"), stem, ours});
        }
    }

    std::vector<fs::path> written;
    for (const TPeerCase& c : cases)
        written.push_back(in / (c.Stem + ".rtf"));
    ASSERT_TRUE(libre_office::Convert(written, out, "txt:Text", fs::path(Folder) / "profile"))
        << "LibreOffice did not convert the files";

    int matched = 0;
    for (const TPeerCase& c : cases) {
        SCOPED_TRACE(c.Label);
        const fs::path text = out / (c.Stem + ".txt");
        if (!fs::exists(text)) {
            ADD_FAILURE() << "LibreOffice wrote no text";
            std::cout << "[peer] " << c.Label << ": no text from LibreOffice\n";
            continue;
        }
        const std::string theirs = Normalize(libre_office::UndefinedBytesAsControls(Utf8ToUtf16(ReadFile(text.string()))));
        const std::string difference = FirstDifference(c.Ours, theirs);
        EXPECT_EQ(difference, "");
        matched += difference.empty();
        std::cout << "[peer] " << c.Label << ": " << (difference.empty() ? "match" : "differs " + difference)
                  << "\n";
    }
    std::cout << "[peer] " << matched << " of " << cases.size() << " match\n";
}
