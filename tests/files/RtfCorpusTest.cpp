// Real RTF files open through the open driver, and their body text matches
// what LibreOffice extracts from them.

#include "FilesTestSupport.h"
#include "support/CorpusText.h"

#include "document/Fields.h"
#include "document/ParStream.h"
#include "files/FilesStartup.h"
#include "files/PostLoad.h"
#include "files/RtfReader.h"

#include <filesystem>
#include <iostream>
#include <map>
#include <regex>

namespace {

namespace fs = std::filesystem;
using namespace corpus_text;

const fs::path kCorpus = fs::path(QUL_SHARED_DIR) / "corpus";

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
    }
    // An open document keeps its file locked against writers, as the
    // program does, so a test process that opens a shared corpus file while
    // another has it open would be asked to make a copy: each test opens its
    // own copy.
    TDoc& OpenCopy(const fs::path& file, bool& ok) {
        const fs::path copy = fs::path(Folder) / file.filename();
        fs::copy_file(file, copy, fs::copy_options::overwrite_existing);
        return Open(copy.string(), kFormatDetect, ok);
    }
};

// The files whose text differs from LibreOffice's, each with the rule of
// ours that makes it differ. A file that matches must not stand here.
const std::map<std::string, std::string>& ExpectedDifferences() {
    static const std::map<std::string, std::string> differences = {
        {"pandoc__table_nested.rtf",
         "nested tables are unknown to the reader: \\nestcell ends no cell, so nested cells run together, "
         "and the \\nonesttables fallback text is read as text"},
        {"pandoc__writer.rtf", "note numbers: fixed by the engine start-up"},
        {"tika__testRTFVarious.rtf", "note numbers: fixed by the engine start-up"},
    };
    return differences;
}

// The 16-bit text the plain-text writer put into a file.
std::u16string Utf16LeText(const std::string& written) {
    std::u16string text;
    for (size_t i = 0; i + 1 < written.size(); i += 2)
        text += static_cast<char16_t>(static_cast<uint8_t>(written[i]) | static_cast<uint8_t>(written[i + 1]) << 8);
    return text;
}

} // namespace

TEST_F(RtfCorpusTest, TextEqualsLibreOfficesOrDiffersByOurRule) {
    const auto files = RtfFiles(kCorpus / "rtf");
    if (files.empty())
        GTEST_SKIP() << "no RTF corpus in " << kCorpus;
    InstallFileFormats();
    int compared = 0;
    for (const fs::path& file : files) {
        const std::string name = file.filename().string();
        SCOPED_TRACE(name);
        bool ok = false;
        TDoc& doc = OpenCopy(file, ok);
        EXPECT_TRUE(ok);
        const fs::path reference = kCorpus / "_reference_txt" / "rtf" / (file.stem().string() + ".txt");
        if (!ok || !fs::exists(reference))
            continue;
        // Note references are numbered as the pages are laid out.
        doc.RepaginateAll();
        const std::string written = WriteToFile(doc, file.stem().string() + ".txt", kSaveWideText);
        const std::string ours = Normalize(Utf16LeText(written), TListLabels::Compare);
        const std::string theirs = Normalize(Utf8ToUtf16(ReadFile(reference.string())), TListLabels::Compare);
        const std::string difference = FirstDifference(ours, theirs);
        const auto expected = ExpectedDifferences().find(name);
        if (difference.empty())
            EXPECT_EQ(expected, ExpectedDifferences().end()) << "matches now: drop its expected difference";
        else
            EXPECT_NE(expected, ExpectedDifferences().end()) << "differs " << difference;
        ++compared;
    }
    EXPECT_GT(compared, 0);
}

// The open driver takes the reader's plain text as it stands: in every real
// file, sound or damaged, it must be what the stream gives.
TEST_F(RtfCorpusTest, ReaderKeepsThePlainTextInStepWithTheStream) {
    std::vector<fs::path> files = RtfFiles(kCorpus / "rtf");
    const std::vector<fs::path> damaged = RtfFiles(kCorpus / "bad");
    files.insert(files.end(), damaged.begin(), damaged.end());
    if (files.empty())
        GTEST_SKIP() << "no RTF corpus in " << kCorpus;
    InstallFileFormats();
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        bool ok = false;
        TDoc& doc = OpenCopy(file, ok);
        if (!ok)
            continue;
        for (int32_t i = 0; i < doc.ParCount(); ++i) {
            const TPar& par = doc.Par(i);
            TMemory rebuilt;
            BuildPlainText(par.Stream, rebuilt);
            ASSERT_EQ(std::string(reinterpret_cast<const char*>(rebuilt.Data()), size_t(rebuilt.Size())),
                      std::string(reinterpret_cast<const char*>(par.PlainText().Data()), size_t(par.CharCount())))
                << "paragraph " << i;
        }
    }
}

TEST_F(RtfCorpusTest, DamagedFilesOpenOrFailWithTheMessage) {
    const auto files = RtfFiles(kCorpus / "bad");
    if (files.empty())
        GTEST_SKIP() << "no damaged RTF files in " << kCorpus;
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        Shown.clear();
        bool ok = false;
        OpenCopy(file, ok);
        if (!ok) {
            ASSERT_FALSE(Shown.empty());
            EXPECT_EQ(Shown.back(), "Error opening document \"" + file.string() + "\".");
        }
        std::cout << "[corpus] " << file.filename().string() << ": " << (ok ? "opened" : "failed") << "\n";
    }
}

namespace {

// What the model holds beyond the text of one document.
struct TModelCounts {
    int Styles = 0;
    int Lists = 0;
    int Footnotes = 0;
    int HeaderFooterStories = 0;
    int Fields = 0;
    int Bookmarks = 0;
    int Pictures = 0;
    int Objects = 0;
};

TModelCounts CountModel(TDoc& doc) {
    TModelCounts c;
    c.Styles = doc.Styles ? doc.Styles->Count() : 0;
    for (TAutoListHandle h = 1; h < doc.Lists.End(); ++h)
        c.Lists += doc.Lists.Get(h) != nullptr;
    for (TObjectHandle h = 1; h < doc.Fields.End(); ++h) {
        const TField* f = doc.Fields.Get(h);
        if (!f)
            continue;
        c.Footnotes += f->Kind == kFieldNote && !f->Endnote;
        c.HeaderFooterStories += f->Kind == kFieldHeaderFooter;
        c.Fields += f->Kind == kFieldOrdinary;
        c.Bookmarks += f->Kind == kFieldBookmark;
    }
    for (const auto& par : doc.Paragraphs) {
        TStreamWalker walker(par->Stream);
        TStreamElement e;
        while (walker.Next(e)) {
            c.Pictures += e.IsItem && e.Kind == kItemPicture;
            c.Objects += e.IsItem && e.Kind == kItemOleObject;
        }
    }
    return c;
}

std::string Describe(const TModelCounts& c) {
    return "styles " + std::to_string(c.Styles) + ", lists " + std::to_string(c.Lists) + ", footnotes " +
           std::to_string(c.Footnotes) + ", headers/footers " + std::to_string(c.HeaderFooterStories) + ", fields " +
           std::to_string(c.Fields) + ", bookmarks " + std::to_string(c.Bookmarks) + ", pictures " +
           std::to_string(c.Pictures) + ", objects " + std::to_string(c.Objects);
}

} // namespace

TEST_F(RtfCorpusTest, FormattedFilesHoldWhatLibreOfficeFinds) {
    // Established from the files and from LibreOffice's HTML conversion of
    // them (its footnote anchors, images, links and headers), per file:
    // styles, lists, footnotes, header/footer stories, fields, bookmarks,
    // pictures, objects. Accepted differences:
    // - header/footer stories: the model keeps every header and footer
    //   group of the file (6 in the Word files); LibreOffice's HTML shows
    //   only those its first page uses (2).
    // - tika__testRTFEmbeddedFiles: the file has 14 embedded objects, each
    //   with its display picture; LibreOffice's HTML shows 13 images.
    // - tika__testRTFVarious: 3 fields in the file (HYPERLINK, CITATION,
    //   SEQ), 2 in the model: CITATION names no field type the reader
    //   knows, so only its result text is kept.
    // - styles: a file without a style sheet gets "Normal" alone.
    struct Case {
        const char* File;
        TModelCounts Expected;
    };
    const std::vector<Case> cases = {
        {"pandoc__writer.rtf", {1, 35, 5, 0, 29, 0, 2, 0}},
        {"tika__testRTFEmbeddedFiles.rtf", {3, 0, 0, 6, 0, 0, 0, 14}},
        {"tika__testRTFHyperlink.rtf", {1, 0, 0, 0, 14, 0, 0, 0}},
        {"tika__testRTFRegularImages.rtf", {3, 0, 0, 6, 0, 0, 2, 0}},
        {"tika__testRTFVarious.rtf", {7, 3, 1, 2, 2, 0, 0, 0}},
        {"tika__testRTFJapanese.rtf", {12, 1, 0, 1, 0, 0, 0, 0}},
        {"tika__testRTFListLibreOffice.rtf", {7, 3, 0, 0, 0, 0, 0, 0}},
        {"tika__testRTFListMicrosoftWord.rtf", {6, 4, 0, 0, 0, 0, 0, 0}},
    };
    int checked = 0;
    for (const Case& c : cases) {
        const fs::path file = kCorpus / "rtf" / c.File;
        if (!fs::exists(file))
            continue;
        SCOPED_TRACE(c.File);
        bool ok = false;
        TDoc& doc = OpenCopy(file, ok);
        ASSERT_TRUE(ok);
        const TModelCounts found = CountModel(doc);
        EXPECT_EQ(Describe(found), Describe(c.Expected));
        ++checked;
    }
    if (checked == 0)
        GTEST_SKIP() << "no formatted RTF corpus in " << kCorpus;
}
