// Encrypted documents through the open and save drivers: the RTF body inside
// the container, the password asked on opening, and a save that counts only
// once the written file reads back.

#include "FilesTestSupport.h"

#include "files/EncryptedDocument.h"
#include "files/FilesStartup.h"
#include "files/OutputWriter.h"
#include "files/PasswordDialogs.h"
#include "files/RtfReader.h"
#include "files/SaveDriver.h"
#include "foundation/settings/OptionsHolder.h"

#include <deque>
#include <filesystem>
#include <functional>
#include <unistd.h>

namespace {

constexpr const char* kIncorrect =
    "Incorrect password. Would you like to try opening this encrypted document with another password?";

// Adds scripted passwords to the common files fixture, whose Answers and Shown serve the message
// boxes. Typed must be filled before a file is opened, since an empty queue cancels the dialog.
class EncryptedSaveTest : public FilesTest {
protected:
    void SetUp() override {
        // The base fixture comes first here and last in TearDown, so the folder and the message
        // script exist for as long as this class uses them.
        FilesTest::SetUp();
        InstallFileFormats();
        Options().LoadSave.ReuseEncPass = 0;
        RememberedOpeningPassword().Clear();
        RememberedSavingPassword().Clear();
        SetPasswordDialogScript([this](platform::TForm& form) {
            ++Dialogs;
            auto& dialog = dynamic_cast<TEncPswdForOpeningForm&>(form);
            if (Typed.empty()) {
                dialog.ButtonRow->ButtonsByKind[kDlgCancel]->Click();
                return;
            }
            dialog.PasswordEdt->SetPassword(Typed.front());
            Typed.pop_front();
            dialog.ButtonRow->ButtonsByKind[kDlgOK]->Click();
        });
    }
    void TearDown() override {
        // The script captures this fixture and must not outlive it.
        SetPasswordDialogScript(nullptr);
        EncryptedSaveHooks() = {};
        ResetEncryptedOpenServices();
        RememberedOpeningPassword().Clear();
        RememberedSavingPassword().Clear();
        FilesTest::TearDown();
    }

    TDoc& MakeDocument(const std::string& rtf, std::string_view password) {
        // Opened as a file is, so that the reopened copy is compared with
        // a document that went through the same steps.
        TDoc& doc = OpenMemory(rtf, kFormatRtf);
        ScramblePassword(password, doc.Password);
        return doc;
    }
    // A copy, unless adopted: an adopted file stays open and locked by the
    // saving document, and the tests open it again.
    static TDocSavingOptions EncryptedSave(const TDoc& doc, bool adopt = false) {
        TDocSavingOptions o;
        o.Format = kFormatEncrypted;
        o.Flags = adopt ? 0 : kSaveCopy;
        // The range runs to the end of the last paragraph of the main story: with two paragraphs,
        // last is 1 and the end is that paragraph's character count. The story must have at least
        // one paragraph, or last would be -1.
        const int32_t last = doc.StoryCounts[kStoryMain] - 1;
        o.Range.End = {last, doc.Par(last).CharCount(), 0, 0};
        return o;
    }
    // Puts "|" behind each paragraph, so two paragraphs joined into one, or one split in two, give
    // a different string even when the letters are the same.
    static std::string Text(TDoc& doc) {
        std::string text;
        for (int32_t p = 0; p < doc.StoryCounts[kStoryMain]; ++p)
            text += PlainOf(doc.Par(p)) + "|";
        return text;
    }

    std::deque<std::string> Typed;
    int Dialogs = 0;
};

const std::string kRtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}\\f0\\fs24 Secret {\\b words}\\par second\\par}";

} // namespace

TEST_F(EncryptedSaveTest, RoundTripThroughTheRtfWriterAndReader) {
    TDoc& doc = MakeDocument(kRtf, "pass");
    const std::string path = Folder + "doc.cod";
    ASSERT_EQ(WriteDocumentToFile(doc, EncryptedSave(doc), path), kSaveDone);
    const std::string bytes = ReadFile(path);
    // Larger than header and trailer together means that a body was written at all. The search for
    // "Secret" below would also succeed on an empty one.
    ASSERT_GT(bytes.size(), kEncryptedEnvelopeSize);
    EXPECT_EQ(bytes.substr(0, kEncryptedSignatureSize), kEncryptedSignature);
    EXPECT_EQ(bytes.find("Secret"), std::string::npos) << "the body is enciphered";

    Typed = {"pass"};
    bool ok = false;
    // Handed to the driver by pointer, so that the format it detected can be read back. The file
    // is opened with kFormatDetect, and the signature alone has to lead to the password dialog.
    TDocOpeningOptions options;
    TDoc& back = Open(path, kFormatDetect, ok, &options);
    ASSERT_TRUE(ok);
    EXPECT_EQ(Dialogs, 1);
    EXPECT_EQ(options.Format, kFormatEncrypted);
    // The open driver drops the empty paragraph behind the last "\par".
    EXPECT_EQ(Text(back), "Secret words\x02|second\x02|");
}

// The body is enciphered block by block as it goes out, each block while
// the one before may still be on its way to the file: the file reads back
// only if every block was enciphered once, in order.
TEST_F(EncryptedSaveTest, BodyOfManyBlocksRoundTrips) {
    std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}";
    std::string expected;
    // The source grows to six output buffers, while the saved file is required to exceed four. The
    // margin is there because the writer produces its own RTF, which need not be as long as the
    // source. The number in each line makes a lost, repeated or swapped block visible.
    for (int i = 0; rtf.size() < 6u * kOutputBufferSize; ++i) {
        const std::string line = "paragraph " + std::to_string(i) + " of a long secret";
        rtf += "\\pard " + line + "\\par\n";
        expected += line + "\x02|";
    }
    rtf += "}";
    TDoc& doc = MakeDocument(rtf, "pass");
    const std::string path = Folder + "long.cod";
    ASSERT_EQ(WriteDocumentToFile(doc, EncryptedSave(doc), path), kSaveDone);
    ASSERT_GT(ReadFile(path).size(), 4u * kOutputBufferSize);

    Typed = {"pass"};
    bool ok = false;
    TDoc& back = Open(path, kFormatDetect, ok);
    ASSERT_TRUE(ok);
    // Compared inside EXPECT_TRUE so that a failure prints the short message instead of two very
    // long texts.
    EXPECT_TRUE(Text(back) == expected) << "the text read back differs";
}

TEST_F(EncryptedSaveTest, WrongPasswordAsksWhetherToTryAnother) {
    TDoc& doc = MakeDocument(kRtf, "right");
    const std::string path = Folder + "doc.cod";
    ASSERT_EQ(WriteDocumentToFile(doc, EncryptedSave(doc), path), kSaveDone);
    Typed = {"wrong"};
    // No ends the opening after the first attempt. The question must appear exactly once, and the
    // driver reports the refusal through ok.
    Answers = {kResultNo};
    Shown.clear();
    // Starts as true, so that the false expected below must have been set by the driver.
    bool ok = true;
    Open(path, kFormatDetect, ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(Shown, std::vector<std::string>{kIncorrect});
}

TEST_F(EncryptedSaveTest, DamagedFileWithTheRightPasswordIsAnOpeningError) {
    TDoc& doc = MakeDocument(kRtf, "pass");
    ASSERT_EQ(WriteDocumentToFile(doc, EncryptedSave(doc), Folder + "doc.cod"), kSaveDone);
    const std::string saved = ReadFile(Folder + "doc.cod");
    struct Case { std::function<void(std::string&)> Damage; const char* Why; };
    for (const Case& c : std::vector<Case>{
             {[](std::string& f) { f[kEncryptionHeaderSize + 5] ^= 0x20; }, "a body byte changed"},
             {[](std::string& f) { f.resize(f.size() - 7); }, "truncated"},
             {[](std::string& f) { f += "more"; }, "bytes appended"},
         }) {
        SCOPED_TRACE(c.Why);
        std::string bytes = saved;
        c.Damage(bytes);
        const std::string damaged = WriteFile("damaged.cod", bytes);
        Typed = {"pass"};
        // Yes is queued to catch a wrong turn: if the question about another password were asked,
        // this answer would bring up a second dialog and Dialogs would be 2.
        Answers = {kResultYes};
        Shown.clear();
        Dialogs = 0;
        bool ok = true;
        Open(damaged, kFormatDetect, ok);
        EXPECT_FALSE(ok);
        EXPECT_EQ(Shown, std::vector<std::string>{"Error opening document \"" + damaged + "\"."});
        EXPECT_EQ(Dialogs, 1);
    }
}

// An encrypted document under the empty password is open to anyone: every
// way of saving one refuses, before anything is written.
TEST_F(EncryptedSaveTest, SavingWithoutAPasswordIsRefusedOnEveryPath) {
    // Each case returns the result of its own save call, so one set of checks covers drivers and
    // container writer alike.
    struct Case { std::function<int32_t(TDoc&, const std::string&)> Save; const char* Why; };
    for (const Case& c : std::vector<Case>{
             {[](TDoc& doc, const std::string& path) { return WriteDocumentToFile(doc, EncryptedSave(doc), path); },
              "a copy to a named file"},
             {[](TDoc& doc, const std::string& path) {
                  return WriteDocumentToFile(doc, EncryptedSave(doc, true), path);
              },
              "Save As"},
             {[](TDoc& doc, const std::string& path) {
                  // This way of saving takes its target from the document, so the name has to be
                  // set before the call.
                  doc.FileName = path;
                  return WriteDocumentFile(doc, EncryptedSave(doc, true));
              },
              "Save to the document's own file"},
             {[](TDoc& doc, const std::string& path) {
                  return SaveEncryptedDocument(doc, path, std::vector<uint8_t>(kRtf.begin(), kRtf.end()));
              },
              "the container writer itself"},
         }) {
        SCOPED_TRACE(c.Why);
        // Written anew for each case, so that damage done by one path cannot be blamed on the
        // next.
        const std::string path = WriteFile("doc.cod", "the old file");
        TDoc& doc = MakeDocument(kRtf, "");
        doc.SetModified(true);
        Shown.clear();
        EXPECT_EQ(c.Save(doc, path), kSaveFailed);
        EXPECT_EQ(Shown, std::vector<std::string>{"The encrypted document \"" + path +
                                                  "\" cannot be saved without a password."});
        EXPECT_EQ(ReadFile(path), "the old file");
        EXPECT_TRUE(doc.Modified);
        std::string left;
        // Lists the folder by name rather than by count, so a failure shows which file was left
        // behind.
        for (const auto& entry : std::filesystem::directory_iterator(Folder))
            left += entry.path().filename().string() + " ";
        EXPECT_EQ(left, "doc.cod ") << "nothing written beside it";
    }
}

TEST_F(EncryptedSaveTest, TwoSavesHaveDifferentSalts) {
    TDoc& doc = MakeDocument(kRtf, "pass");
    ASSERT_EQ(WriteDocumentToFile(doc, EncryptedSave(doc), Folder + "a.cod"), kSaveDone);
    ASSERT_EQ(WriteDocumentToFile(doc, EncryptedSave(doc), Folder + "b.cod"), kSaveDone);
    const std::string a = ReadFile(Folder + "a.cod"), b = ReadFile(Folder + "b.cod");
    ASSERT_EQ(a.size(), b.size());
    // Compares what lies between the signature and the end of the header, which is where the salts
    // are.
    EXPECT_NE(a.substr(kEncryptedSignatureSize, kEncryptionHeaderSize - kEncryptedSignatureSize),
              b.substr(kEncryptedSignatureSize, kEncryptionHeaderSize - kEncryptedSignatureSize));
    // The same text under the same password must also encipher differently, so equal documents
    // cannot be recognised by comparing their files.
    EXPECT_NE(a.substr(kEncryptionHeaderSize), b.substr(kEncryptionHeaderSize));
}

TEST_F(EncryptedSaveTest, FailedVerificationKeepsTheOldFileAndTheDocumentModified) {
    const std::string path = WriteFile("doc.cod", "the old file");
    TDoc& doc = MakeDocument(kRtf, "pass");
    doc.SetModified(true);
    // Changes one bit in the fourth byte of the body after writing and before the file is read
    // back. The verification has to notice it, although the write itself succeeded.
    EncryptedSaveHooks().AfterWrite = [](int fd, const std::string&) {
        uint8_t byte = 0;
        ASSERT_EQ(::pread(fd, &byte, 1, kEncryptionHeaderSize + 3), 1);
        byte ^= 1;
        ASSERT_EQ(::pwrite(fd, &byte, 1, kEncryptionHeaderSize + 3), 1);
    };
    Shown.clear();
    // Saved with adoption, not as a copy: the target would become the document's own file, so both
    // the old contents and the Modified flag depend on the failure being noticed in time.
    EXPECT_EQ(WriteDocumentToFile(doc, EncryptedSave(doc, true), path), kSaveFailed);
    EXPECT_EQ(ReadFile(path), "the old file");
    EXPECT_TRUE(doc.Modified);
    ASSERT_EQ(Shown.size(), 1u);
    // Only the beginning of the message is compared; the position 0 given to rfind rules out a
    // match further on.
    EXPECT_EQ(Shown[0].rfind("CRC check failed.", 0), 0u);
}
