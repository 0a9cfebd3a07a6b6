#include "document/Document.h"
#include "document/Fields.h"
#include "editing/EditingStartup.h"
#include "files/FilesStartup.h"
#include "files/FormatCodes.h"
#include "files/OpenDriver.h"
#include "formats/FormatsStartup.h"
#include "formats/msword/WinWord.h"
#include "foundation/base/CompoundFile.h"
#include "foundation/ui/MessageBoxes.h"
#include "support/CorpusText.h"
#include "support/SharedServicesFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A Word 97 file of one 8-bit piece, no formatting tables; `damage` may
// change the FIB or the table stream before the file is built.
struct TWordFixture {
    std::string Text = "Hello world\r";
    uint16_t Flags = kFibWhichTblStm;
    std::vector<std::pair<std::string, std::string>> Bookmarks; // not used yet
    std::vector<uint8_t> Build(const std::function<void(std::vector<uint8_t>& fib, std::vector<uint8_t>& table)>&
                                   damage = nullptr) const {
        std::vector<uint8_t> fib = NewWordFib();
        PutWord16(fib, 0x0A, Flags);
        std::vector<uint8_t> main = fib;
        main.insert(main.end(), Text.begin(), Text.end());
        const int32_t ccp = static_cast<int32_t>(Text.size());
        const std::vector<uint8_t> clx =
            WriteWordPieceTable({TWordPiece{0, ccp, static_cast<uint32_t>(kWordFibSize), true, 0}});
        std::vector<uint8_t> table = clx;
        PutWord32(fib, kWordFib97.CcpText, static_cast<uint32_t>(ccp));
        PutWord32(fib, kWordFib97.FcClx, 0);
        PutWord32(fib, kWordFib97.FcClx + kWordLcb, static_cast<uint32_t>(clx.size()));
        if (damage)
            damage(fib, table);
        std::copy(fib.begin(), fib.end(), main.begin());
        TCompoundWriter writer;
        writer.AddStream(u"WordDocument", main);
        writer.AddStream(u"1Table", table);
        return writer.Build();
    }
};

class WordReaderTest : public SharedServicesTest {
protected:
    void SetUp() override {
        SharedServicesTest::SetUp();
        // The program's start-up, as app/Main.cpp runs it.
        StartDocumentEngine();
        InstallEditing();
        InstallFileFormats();
        InstallFormats();
        SetMessageDialog([this](const TShownMessage& m) {
            Shown.push_back(m.Text);
            return TMessageAnswer(kResultCancel);
        });
        char pattern[] = "/tmp/qul-doc-XXXXXX";
        Folder = std::string(::mkdtemp(pattern)) + "/";
    }
    void TearDown() override {
        Docs.clear();
        SetMessageDialog(nullptr);
        fs::remove_all(Folder);
        SharedServicesTest::TearDown();
    }
    TDoc& OpenBytes(const std::vector<uint8_t>& bytes, bool& ok, const std::string& name = "test.doc") {
        const std::string path = Folder + std::to_string(Docs.size()) + "-" + name;
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        Docs.push_back(std::make_unique<TDoc>(THeadless::Yes));
        TDocOpeningOptions o;
        o.Source = kSourceFile;
        o.Format = kFormatDetect;
        o.FileName = path;
        ok = OpenDocument(*Docs.back(), o);
        return *Docs.back();
    }
    static std::string MainText(const TDoc& doc) { return corpus_text::Normalize(corpus_text::BodyText(doc)); }
    std::string Folder;
    std::vector<std::string> Shown;
    std::vector<std::unique_ptr<TDoc>> Docs;
};

TEST_F(WordReaderTest, TextOfAPieceOpens) {
    TWordFixture f;
    f.Text = "First\rSecond\tpart\r";
    bool ok = false;
    TDoc& doc = OpenBytes(f.Build(), ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(doc.DocFormat, kFormatWordDoc);
    EXPECT_EQ(MainText(doc), corpus_text::Normalize(u"First\nSecond\tpart"));
    EXPECT_TRUE(Shown.empty());
}

TEST_F(WordReaderTest, EncryptedAndDamagedFilesFailWithTheirMessage) {
    struct TCase {
        const char* Why;
        uint16_t Flags;
        std::function<void(std::vector<uint8_t>&, std::vector<uint8_t>&)> Damage;
        const char* Message;
    };
    const std::vector<TCase> cases{
        {"encrypted", kFibWhichTblStm | kFibEncrypted, nullptr, "does not support MS Word encrypted documents"},
        {"piece table outside the table stream", kFibWhichTblStm,
         [](std::vector<uint8_t>& fib, std::vector<uint8_t>&) { PutWord32(fib, kWordFib97.FcClx, 100000); },
         "Error opening document"},
        {"piece beyond the text", kFibWhichTblStm,
         [](std::vector<uint8_t>&, std::vector<uint8_t>& table) { PutWord32(table, 5 + 8 + 2, 1u << 24); },
         "Error opening document"},
        {"no table stream named by the flag", 0, nullptr, "Error opening document"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Why);
        Shown.clear();
        TWordFixture f;
        f.Flags = c.Flags;
        bool ok = true;
        OpenBytes(f.Build(c.Damage), ok);
        EXPECT_FALSE(ok);
        ASSERT_FALSE(Shown.empty());
        EXPECT_NE(Shown.front().find(c.Message), std::string::npos) << Shown.front();
    }
}

// Where our text differs from LibreOffice's by a rule of the reader.
struct TDocExpected {
    const char* File;
    const char* Rule;
};
const TDocExpected kDocExpected[] = {
    {"poi__word2.doc", "a Word 2 file: not one of the versions read"},
    // LibreOffice writes the labels of deeper levels ("1.1.1.", "Some-1-"),
    // which the normalisation keeps; ours come from the layout.
    {"poi__Lists.doc", "multi-level list labels"},
    {"tika__testWORD_numbered_list.doc", "multi-level list labels"},
    {"tika__testWORD_override_list_numbering.doc", "multi-level list labels"},
};

TEST_F(WordReaderTest, CorpusFilesOpenWithTheirText) {
    const fs::path corpus = fs::path(QUL_SHARED_DIR) / "corpus";
    if (!fs::is_directory(corpus / "doc"))
        GTEST_SKIP() << "no DOC files in " << corpus;
    int matched = 0, total = 0;
    for (const auto& entry : fs::directory_iterator(corpus / "doc")) {
        const std::string name = entry.path().filename().string();
        if (name.find("protected") != std::string::npos)
            continue;
        SCOPED_TRACE(name);
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        bool ok = false;
        TDoc& doc = OpenBytes(bytes, ok, name);
        const bool expected = std::any_of(std::begin(kDocExpected), std::end(kDocExpected),
                                          [&](const TDocExpected& e) { return name == e.File; });
        if (!ok) {
            EXPECT_TRUE(expected) << "fails to open";
            continue;
        }
        const fs::path reference = corpus / "_reference_txt" / "doc" / (entry.path().stem().string() + ".txt");
        if (!fs::exists(reference))
            continue;
        std::ifstream ref(reference, std::ios::binary);
        const std::string theirs = corpus_text::Normalize(
            corpus_text::Utf8ToUtf16({std::istreambuf_iterator<char>(ref), std::istreambuf_iterator<char>()}));
        doc.RepaginateAll();
        const std::string ours = MainText(doc);
        ++total;
        const std::string difference = corpus_text::FirstDifference(ours, theirs);
        if (difference.empty())
            ++matched;
        if (expected)
            EXPECT_NE(difference, "") << "matches now: take it off the table";

        else if (!difference.empty())
            ADD_FAILURE() << difference;

    }
    RecordProperty("matched", matched);
    RecordProperty("total", total);
}

} // namespace
