// Encrypted documents through the open and save drivers: the RTF body inside
// the container, the password asked on opening, and a save that counts only
// once the written file reads back.

#include "FilesTestSupport.h"

#include "files/EncryptedDocument.h"
#include "files/FilesStartup.h"
#include "files/PasswordDialogs.h"
#include "files/RtfReader.h"
#include "files/SaveDriver.h"
#include "foundation/OptionsHolder.h"

#include <deque>
#include <unistd.h>

namespace {

constexpr const char* kIncorrect =
    "Incorrect password. Would you like to try opening this encrypted document with another password?";

class EncryptedSaveTest : public FilesTest {
protected:
    void SetUp() override {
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
        const int32_t last = doc.StoryCounts[kStoryMain] - 1;
        o.Range.End = {last, doc.Par(last).CharCount(), 0, 0};
        return o;
    }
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
    ASSERT_GT(bytes.size(), kEncryptedEnvelopeSize);
    EXPECT_EQ(bytes.substr(0, kEncryptedSignatureSize), kEncryptedSignature);
    EXPECT_EQ(bytes.find("Secret"), std::string::npos) << "the body is enciphered";

    Typed = {"pass"};
    bool ok = false;
    TDocOpeningOptions options;
    TDoc& back = Open(path, kFormatDetect, ok, &options);
    ASSERT_TRUE(ok);
    EXPECT_EQ(Dialogs, 1);
    EXPECT_EQ(options.Format, kFormatEncrypted);
    EXPECT_EQ(Text(back), Text(doc));
}

TEST_F(EncryptedSaveTest, WrongPasswordAsksWhetherToTryAnother) {
    TDoc& doc = MakeDocument(kRtf, "right");
    const std::string path = Folder + "doc.cod";
    ASSERT_EQ(WriteDocumentToFile(doc, EncryptedSave(doc), path), kSaveDone);
    Typed = {"wrong"};
    Answers = {kResultNo};
    Shown.clear();
    bool ok = true;
    Open(path, kFormatDetect, ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(Shown, std::vector<std::string>{kIncorrect});
}

TEST_F(EncryptedSaveTest, ChangedBodyByteFailsWithTheRightPassword) {
    TDoc& doc = MakeDocument(kRtf, "pass");
    const std::string path = Folder + "doc.cod";
    ASSERT_EQ(WriteDocumentToFile(doc, EncryptedSave(doc), path), kSaveDone);
    std::string bytes = ReadFile(path);
    bytes[kEncryptionHeaderSize + 5] ^= 0x20;
    const std::string damaged = WriteFile("damaged.cod", bytes);
    Typed = {"pass"};
    Answers = {kResultNo};
    bool ok = true;
    Open(damaged, kFormatDetect, ok);
    EXPECT_FALSE(ok);
}

TEST_F(EncryptedSaveTest, TwoSavesHaveDifferentSalts) {
    TDoc& doc = MakeDocument(kRtf, "pass");
    ASSERT_EQ(WriteDocumentToFile(doc, EncryptedSave(doc), Folder + "a.cod"), kSaveDone);
    ASSERT_EQ(WriteDocumentToFile(doc, EncryptedSave(doc), Folder + "b.cod"), kSaveDone);
    const std::string a = ReadFile(Folder + "a.cod"), b = ReadFile(Folder + "b.cod");
    ASSERT_EQ(a.size(), b.size());
    EXPECT_NE(a.substr(kEncryptedSignatureSize, kEncryptionHeaderSize - kEncryptedSignatureSize),
              b.substr(kEncryptedSignatureSize, kEncryptionHeaderSize - kEncryptedSignatureSize));
    EXPECT_NE(a.substr(kEncryptionHeaderSize), b.substr(kEncryptionHeaderSize));
}

TEST_F(EncryptedSaveTest, FailedVerificationKeepsTheOldFileAndTheDocumentModified) {
    const std::string path = WriteFile("doc.cod", "the old file");
    TDoc& doc = MakeDocument(kRtf, "pass");
    doc.SetModified(true);
    EncryptedSaveHooks().AfterWrite = [](int fd, const std::string&) {
        uint8_t byte = 0;
        ASSERT_EQ(::pread(fd, &byte, 1, kEncryptionHeaderSize + 3), 1);
        byte ^= 1;
        ASSERT_EQ(::pwrite(fd, &byte, 1, kEncryptionHeaderSize + 3), 1);
    };
    Shown.clear();
    EXPECT_EQ(WriteDocumentToFile(doc, EncryptedSave(doc, true), path), kSaveFailed);
    EXPECT_EQ(ReadFile(path), "the old file");
    EXPECT_TRUE(doc.Modified);
    ASSERT_EQ(Shown.size(), 1u);
    EXPECT_EQ(Shown[0].rfind("CRC check failed.", 0), 0u);
}
