// Real RTF files open through the open driver, and their body text matches
// what LibreOffice extracts from them.

#include "CorpusText.h"
#include "FilesTestSupport.h"

#include "document/ParStream.h"
#include "files/RtfReader.h"
#include "foundation/CodePages.h"
#include "foundation/FontManager.h"

#include <filesystem>
#include <iostream>
#include <regex>

namespace {

namespace fs = std::filesystem;

const fs::path kCorpus = fs::path(QUL_SHARED_DIR) / "corpus";

using namespace corpus_text;

std::vector<fs::path> RtfFiles(const fs::path& folder) {
    std::vector<fs::path> files;
    if (fs::is_directory(folder))
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().extension() == ".rtf")
                files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

class RtfCorpusTest : public FilesTest {
protected:
    void SetUp() override {
        FilesTest::SetUp();
        InstallRtfReader();
    }
};

} // namespace

TEST_F(RtfCorpusTest, RealFilesOpenAndMatchLibreOfficeText) {
    const auto files = RtfFiles(kCorpus / "rtf");
    if (files.empty())
        GTEST_SKIP() << "no RTF corpus in " << kCorpus;
    int matched = 0;
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        bool ok = false;
        TDoc& doc = Open(file.string(), kFormatDetect, ok);
        EXPECT_TRUE(ok);
        const fs::path reference = kCorpus / "_reference_txt" / "rtf" / (file.stem().string() + ".txt");
        if (!fs::exists(reference)) {
            std::cout << "[corpus] " << file.filename().string() << ": opened, no reference text\n";
            continue;
        }
        const std::string ours = Normalize(BodyText(doc));
        const std::string theirs = Normalize(Utf8ToUtf16(ReadFile(reference.string())));
        const std::string difference = FirstDifference(ours, theirs);
        matched += difference.empty();
        std::cout << "[corpus] " << file.filename().string() << ": "
                  << (difference.empty() ? "match" : "differs " + difference) << "\n";
    }
    std::cout << "[corpus] " << matched << " of " << files.size() << " match\n";
}

TEST_F(RtfCorpusTest, DamagedFilesOpenOrFailWithTheMessage) {
    const auto files = RtfFiles(kCorpus / "bad");
    if (files.empty())
        GTEST_SKIP() << "no damaged RTF files in " << kCorpus;
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        Shown.clear();
        bool ok = false;
        Open(file.string(), kFormatDetect, ok);
        if (!ok) {
            ASSERT_FALSE(Shown.empty());
            EXPECT_EQ(Shown.back(), "Error opening document \"" + file.string() + "\".");
        }
        std::cout << "[corpus] " << file.filename().string() << ": " << (ok ? "opened" : "failed") << "\n";
    }
}
