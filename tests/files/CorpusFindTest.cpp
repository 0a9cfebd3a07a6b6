// Find on real documents opened as the program opens them: a word is found
// in the main text as often as LibreOffice's text of the file shows it.

#include "FilesTestSupport.h"

#include "editing/FindReplace.h"
#include "editing/PatternMatcher.h"
#include "editing/SearchPattern.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

namespace fs = std::filesystem;

const fs::path kCorpus = fs::path(QUL_SHARED_DIR) / "corpus";

// Whole-word, case-blind occurrences of an ASCII word in UTF-8 text.
int32_t CountWord(const std::string& text, const std::string& word) {
    int32_t count = 0;
    const auto isWord = [](unsigned char c) { return std::isalnum(c) || c >= 0x80; };
    for (size_t i = 0; i + word.size() <= text.size(); ++i) {
        bool same = true;
        for (size_t k = 0; k < word.size() && same; ++k)
            same = std::tolower(static_cast<unsigned char>(text[i + k])) == word[k];
        if (same && (i == 0 || !isWord(text[i - 1])) &&
            (i + word.size() == text.size() || !isWord(text[i + word.size()])))
            ++count;
    }
    return count;
}

class CorpusFindTest : public ProgramFilesTest {
protected:
    void TearDown() override {
        FindOptions = {};
        ProgramFilesTest::TearDown();
    }
    TDoc& Open(const fs::path& file) {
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

TEST_F(CorpusFindTest, WordsFoundAsOftenAsTheReferenceTextShowsThem) {
    struct Case {
        const char* File;
        const char* Word;
    };
    for (const Case& c : std::vector<Case>{{"pandoc__writer", "the"},
                                           {"tika__testRTFVarious", "the"},
                                           {"textract__raw_text", "the"}}) {
        SCOPED_TRACE(c.File);
        const fs::path rtf = kCorpus / "rtf" / (std::string(c.File) + ".rtf");
        const fs::path txt = kCorpus / "_reference_txt" / "rtf" / (std::string(c.File) + ".txt");
        if (!fs::exists(rtf) || !fs::exists(txt))
            GTEST_SKIP() << "no corpus file " << rtf;
        std::ifstream in(txt, std::ios::binary);
        const std::string reference{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        TDoc& doc = Open(rtf);
        FindOptions = {};
        FindOptions.WholeWords = true;
        const std::string word = c.Word;
        ASSERT_TRUE(CompileFindPattern(std::u16string(word.begin(), word.end())));
        // The reference text holds the main text alone: notes and headers
        // are searched too when the scope is the whole body.
        TSearchState state;
        const TFragment main = doc.MainTextRange();
        state.Scope.Mode = 1;
        state.Scope.Fragments.SetSingle(main.Start.Par, main.Start.Offset, main.End.Par, main.End.Offset);
        std::string message;
        EXPECT_EQ(FindAndSelectAll(doc, state, message), CountWord(reference, word));
    }
}

} // namespace
