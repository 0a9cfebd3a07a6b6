// Files that bear the signature of a format we read and that its reader
// refuses: the reader says what is wrong, and nobody offers a package's
// bytes as plain text.
#include "FormatFileFixture.h"
#include "ZipFixtures.h"

#include "document/Document.h"
#include "editing/EditingStartup.h"
#include "files/FilesStartup.h"
#include "files/FormatCodes.h"
#include "files/OpenDriver.h"
#include "formats/FormatsStartup.h"
#include "foundation/base/CompoundFile.h"
#include "foundation/ui/MessageBoxes.h"
#include "support/SharedServicesFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The shared folder comes from the build as a macro. The tests here that read the corpus check for
// it first and skip when it is absent, while those that build their own bytes run without it.
const fs::path kCorpus = fs::path(QUL_SHARED_DIR) / "corpus";
// A fragment looked for with find, and used both ways: it must be absent for damaged packages and
// for the corpus's damaged files, and present for files that belong to no word-processing format.
constexpr char kPlainTextOffer[] = "does not seem to be a valid text document";
// Matched as a fragment for the built files, but also as the exact tail of a whole message for the
// corpus file, so its final full stop counts.
constexpr char kEncrypted[] = "does not support MS Word encrypted documents.";

// Each test opens files through Open or OpenBytes and then reads in Shown what the program would
// have told the user. The documents stay alive in Docs until the test ends, refused ones too.
class DamagedFilesTest : public FormatsEngineTest {
protected:
    void SetUp() override {
        FormatsEngineTest::SetUp();
        SetMessageDialog([this](const TShownMessage& m) {
            Shown.push_back(m.Text);
            // Cancel declines whatever is asked, so a file that is merely offered as plain text
            // counts as not opened, and Open returns false for it.
            return TMessageAnswer(kResultCancel);
        });
        // A writable array and not a pointer to a literal, because mkdtemp puts the generated name
        // in place of the X's.
        char pattern[] = "/tmp/qul-damaged-XXXXXX";
        Folder = ::mkdtemp(pattern);
    }
    void TearDown() override {
        // The documents go first: an open one holds its file in Folder, and they should be gone
        // before the shared services are torn down.
        Docs.clear();
        // The handler captures this fixture, so it must not outlive it.
        SetMessageDialog(nullptr);
        fs::remove_all(Folder);
        SharedServicesTest::TearDown();
    }
    // Opened as the Open dialog opens a file: its format detected.
    bool Open(const fs::path& path) {
        // Forgets the messages of the previous open, so that the checks for exactly one message
        // speak of this file alone.
        Shown.clear();
        // Added before the opening is tried, so Docs grows by one on each call even when the file
        // is refused. OpenBytes relies on that for its distinct names: the first file is
        // "0-damaged.docx", the next "1-damaged.docx".
        Docs.push_back(std::make_unique<TDoc>(THeadless::Yes));
        TDocOpeningOptions o;
        o.Source = kSourceFile;
        o.Format = kFormatDetect;
        o.FileName = path.string();
        return OpenDocument(*Docs.back(), o);
    }
    bool OpenBytes(const std::string& bytes, const std::string& name) {
        // A distinct file each time: an open document keeps its file locked.
        const fs::path path = Folder / (std::to_string(Docs.size()) + "-" + name);
        // The stream is a temporary that closes at the end of this statement, so the bytes are on
        // disk before Open reads them.
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return Open(path);
    }
    std::string AllShown() const {
        std::string all;
        for (const std::string& s : Shown)
            all += s + "\n";
        return all;
    }

    fs::path Folder;
    std::vector<std::string> Shown;
    std::vector<std::unique_ptr<TDoc>> Docs;
};

// Declares word/document.xml as the main part, which is why a package holding this part alone is
// refused with that name in the message.
const TBytes kTypes =
    "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
    "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>";
const TBytes kDocument =
    "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body><w:p><w:r>"
    "<w:t>Hello</w:t></w:r></w:p></w:body></w:document>";

// For cases that need no offsets. Those that cut or overwrite the directory keep the whole
// TRawArchive, since they need CentralAt.
TBytes Docx(std::vector<TRawEntry> entries) { return BuildArchive(entries).Bytes; }

TEST_F(DamagedFilesTest, DamagedPackagesSayWhichPartIsWrong) {
    const TRawArchive whole = BuildArchive({{"[Content_Types].xml", kTypes, true}, {"word/document.xml", kDocument, true}});
    const TRawArchive odt = BuildArchive(
        {{"mimetype", "application/vnd.oasis.opendocument.text"},
         {"content.xml", "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\"/>",
          true}});
    // Only the start of the first central record changes. The end of the file stays in place, so
    // the reader must report a damaged directory and not a file cut short.
    TBytes badDirectory = whole.Bytes;
    Put32(badDirectory, whole.CentralAt[0], 0x12345678);
    struct Case {
        TBytes Bytes;
        const char* Reason; // null: the file opens
        const char* Why;
        const char* Name = "damaged.docx";
    };
    // Cutting at CentralAt[0] keeps the parts whole and loses the directory behind them, while
    // cutting at 200 bytes loses part data as well. Where the exact wording may vary, the row
    // gives just the common beginning, "The file is cut short".
    for (const Case& c : std::vector<Case>{
             {whole.Bytes, nullptr, "the whole package opens"},
             {whole.Bytes.substr(0, whole.CentralAt[0]),
              "The file is cut short: the package ends before the directory of its parts.", "cut before the directory"},
             {whole.Bytes.substr(0, 200), "The file is cut short", "cut inside the first part"},
             {badDirectory, "The directory of the package's parts is damaged.", "a central record overwritten"},
             {Docx({{"[Content_Types].xml", kTypes, true}}), "Part \"word/document.xml\" is missing from the package.",
              "the main part missing"},
             {Docx({{"[Content_Types].xml", kTypes, true},
                    {"word/document.xml", kDocument, true, 0, 0, 0x1234}}),
              "Part \"word/document.xml\" of the package is damaged or cut short.", "the main part fails its CRC"},
             {odt.Bytes.substr(0, odt.CentralAt[0]), "The file is cut short",
              "an OpenDocument text cut before the directory", "damaged.odt"}}) {
        SCOPED_TRACE(c.Why);
        const bool ok = OpenBytes(c.Bytes, c.Name);
        EXPECT_EQ(ok, c.Reason == nullptr) << AllShown();
        EXPECT_EQ(AllShown().find(kPlainTextOffer), std::string::npos) << "a package is no plain text";
        if (c.Reason) {
            // An assertion and not an expectation, because the lines below index Shown[0]. It also
            // proves that no second message follows the reader's reason.
            ASSERT_EQ(Shown.size(), 1u) << AllShown();
            // Searching backwards from position 0 can match only at 0, so this tests that the
            // message starts with the text.
            EXPECT_EQ(Shown[0].rfind("Error opening document \"", 0), 0u) << Shown[0];
            EXPECT_NE(Shown[0].find(c.Reason), std::string::npos) << Shown[0];
        }
    }
}

// The same damaged compound file is opened under two names: as .doc it gets the structural reason,
// as .bin the plain-text offer. For the cut package the name other.docx does not help, as its only
// part is notes.txt.
TEST_F(DamagedFilesTest, OnlyWordProcessingSignaturesAreClaimed) {
    TCompoundWriter word;
    word.AddStream(u"WordDocument", std::vector<uint8_t>(4096, 0));
    // Built sound, then patched in its header below. The four bytes read, lowest first, as sector
    // 0x0FFFFFFF, or 268,435,455, far beyond a file this small. The signature at the start is
    // untouched, so the file is still known as a compound file.
    std::vector<uint8_t> storage = word.Build();
    // The sector allocation table's first sector points outside the file.
    storage[0x4C] = 0xFF, storage[0x4D] = 0xFF, storage[0x4E] = 0xFF, storage[0x4F] = 0x0F;
    const TBytes damagedStorage(storage.begin(), storage.end());
    // A ZIP part's header takes 30 bytes and this name 9, so the cut to 200 bytes below still
    // leaves the part's name readable.
    const TBytes otherZip = BuildArchive({{"notes.txt", TBytes(300, '\x01'), false}}).Bytes;
    struct Case {
        TBytes Bytes;
        const char* Name;
        // The fragment expected in the message, not to be confused with the fixture's Shown, which
        // holds the messages received.
        const char* Shown;
        const char* Why;
    };
    for (const Case& c : std::vector<Case>{
             {damagedStorage, "broken.doc", "The file's compound structure (its sector tables or directory) is damaged.",
              "a damaged compound file named as a Word document"},
             {damagedStorage, "broken.bin", kPlainTextOffer, "a damaged compound file of no format of ours"},
             {otherZip, "other.zip", kPlainTextOffer, "a package that is no document"},
             {otherZip.substr(0, 200), "other.docx", kPlainTextOffer, "a cut package whose parts name no document"}}) {
        SCOPED_TRACE(c.Why);
        EXPECT_FALSE(OpenBytes(c.Bytes, c.Name));
        ASSERT_EQ(Shown.size(), 1u) << AllShown();
        EXPECT_NE(Shown[0].find(c.Shown), std::string::npos) << Shown[0];
    }
}

TEST_F(DamagedFilesTest, AnEncryptedOoxmlPackageIsNamedEncrypted) {
    // A password-protected DOCX: a compound file with the package encrypted
    // inside, whatever the name says.
    TCompoundWriter file;
    // Both streams are filled with one repeated byte and hold no real encryption data, so the file
    // has to be recognised without decrypting anything.
    file.AddStream(u"EncryptionInfo", std::vector<uint8_t>(64, 4));
    file.AddStream(u"EncryptedPackage", std::vector<uint8_t>(4096, 0x5A));
    const std::vector<uint8_t> image = file.Build();
    for (const char* name : {"secret.docx", "secret.doc", "secret"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(OpenBytes(std::string(image.begin(), image.end()), name));
        ASSERT_EQ(Shown.size(), 1u) << AllShown();
        EXPECT_NE(Shown[0].find(kEncrypted), std::string::npos) << Shown[0];
    }
    // Comes after the built files, so that those are checked even where the corpus is absent and
    // the test ends as skipped.
    const fs::path corpus = kCorpus / "docx" / "tika__testWORD_protected_passtika.docx";
    if (!fs::exists(corpus))
        GTEST_SKIP() << "no " << corpus;
    EXPECT_FALSE(Open(corpus));
    ASSERT_EQ(Shown.size(), 1u) << AllShown();
    // The whole message is compared here, path included, where the built files are checked for the
    // fragment alone.
    EXPECT_EQ(Shown[0], "Document \"" + corpus.string() + "\" " + "cannot be opened because Quillane " + kEncrypted);
}

// Every file of the corpus's damaged folder: it opens, or its reader's
// reason is shown; none bearing a signature is offered as plain text.
TEST_F(DamagedFilesTest, CorpusDamagedFilesGetTheirReadersReason) {
    const fs::path folder = kCorpus / "bad";
    if (!fs::is_directory(folder))
        GTEST_SKIP() << "no " << folder;
    struct Row {
        const char* File;
        const char* Reason; // null: the file opens
    };
    // A reason is matched as a fragment, so "The file is cut short" also accepts the longer
    // message that goes on to name the directory.
    const std::vector<Row> rows = {
        {"pandoc__table_nested_malformed_itap.rtf", nullptr},
        {"poi__51921-Word-Crash067.doc", nullptr},
        {"poi__Fuzzed.doc", "A structure of the file lies outside its stream"},
        {"poi__clusterfuzz-testcase-minimized-POIHWPFFuzzer-4947285593948160.doc", nullptr},
        {"poi__clusterfuzz-testcase-minimized-POIHWPFFuzzer-5074346559012864.doc",
         "The header gives the text a length beyond the file."},
        {"poi__clusterfuzz-testcase-minimized-POIHWPFFuzzer-5440721166139392.doc",
         "A structure of the file lies outside its stream"},
        {"poi__clusterfuzz-testcase-minimized-POIXWPFFuzzer-4791943399604224.docx",
         "The directory of the package's parts is damaged."},
        {"poi__clusterfuzz-testcase-minimized-POIXWPFFuzzer-6442791109263360.docx",
         "The directory of the package's parts is damaged."},
        {"poi__crash-517626e815e0afa9decd0ebb6d1dee63fb9907dd.docx", "The file is cut short"},
        {"poi__truncated62886.docx", "The file is cut short: the package ends before the directory of its parts."},
        {"poi__word95err.doc", nullptr},
        // No signature: plain text it is.
        {"tika__testODTnotaZipFile.odt", nullptr},
        {"tika__testRTFCorruptListOverride.rtf", nullptr},
        {"tika__testRTFInvalidUnicode.rtf", nullptr},
        {"tika__testWORD_truncated.docx", "The file is cut short"},
    };
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        const auto row = std::find_if(rows.begin(), rows.end(), [&](const Row& r) { return name == r.File; });
        if (row == rows.end()) {
            // Each file in the folder needs a row, so adding one to the corpus fails here until
            // its outcome is written down. The loop goes on, to report the others too.
            ADD_FAILURE() << "a damaged file without a row";
            continue;
        }
        // A copy of our own: another test program opening the same shared
        // file at the same moment would hold it, and the open would ask
        // whether to make a copy instead of reading it.
        const fs::path copy = fs::path(Folder) / name;
        // The copy keeps the file's own name, and so its extension, and its path is the one the
        // message must quote.
        fs::copy_file(entry.path(), copy, fs::copy_options::overwrite_existing);
        const bool ok = Open(copy);
        EXPECT_EQ(AllShown().find(kPlainTextOffer), std::string::npos);
        if (!row->Reason) {
            // Messages shown while a file opens are not counted here; they appear in the output if
            // it fails to open.
            EXPECT_TRUE(ok) << AllShown();
            continue;
        }
        EXPECT_FALSE(ok);
        // A wrong count ends the test at this file, leaving the rest of the folder unvisited,
        // because the checks below need Shown[0].
        ASSERT_EQ(Shown.size(), 1u) << AllShown();
        EXPECT_EQ(Shown[0].rfind("Error opening document \"" + copy.string() + "\". ", 0), 0u) << Shown[0];
        EXPECT_NE(Shown[0].find(row->Reason), std::string::npos) << Shown[0];
    }
}

} // namespace
