/*
 * Runs the encrypted document container through its whole life on real files in a temporary
 * folder: bytes are enciphered, written, probed, checked, opened through the password loop and
 * saved again. The fixture replaces the password dialog and the message box with scripts that feed
 * on queues, so a test first fills Typed and Answers, then acts, then reads Questions and
 * DialogsShown. Options, remembered passwords, save hooks and open services are shared by the
 * whole process, which is why the fixture resets them around the tests. The later tests drive the
 * dialog forms directly, and the last ones save over an existing target.
 */
#include "files/EncryptedDocument.h"

#include "document/Document.h"
#include "files/PasswordDialogs.h"
#include "foundation/base/Errors.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/ui/MessageBoxes.h"
#include "platform/MessageDialog.h"
#include "platform/TextFit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <filesystem>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> Bytes(std::string_view s) { return {s.begin(), s.end()}; }

// Starts with the twelve characters of "{\rtf1 text}" and repeats them, each round raised by one:
// byte 0 is '{', byte 12 is '{' + 1, byte 24 is '{' + 2. The start therefore reads as RTF, which
// the check uses to recognise a fitting password, while the rest varies enough to show blocks that
// were swapped or repeated. The cast wraps large sums to a byte.
std::vector<uint8_t> Body(size_t size) {
    std::vector<uint8_t> body(size);
    for (size_t i = 0; i < size; ++i)
        body[i] = static_cast<uint8_t>("{\\rtf1 text}"[i % 12] + i / 12);
    return body;
}

// Kept for the test's lifetime, like a document's password.
const TSecretText& Scrambled(std::string_view clear) {
    // A deque keeps references to its elements valid when another is added at the end. With a
    // vector, a second call could move the password that the first caller still refers to.
    static std::deque<TSecretText> kept;
    ScramblePassword(clear, kept.emplace_back());
    return kept.back();
}

std::vector<uint8_t> ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty vector rather than an error, so comparisons with
    // expected contents fail instead.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A folder of its own, typed passwords and message answers from queues, and
// a record of the dialogs and questions.
class EncryptedDocumentTest : public testing::Test {
protected:
    void SetUp() override {
        // Process id and test name together keep test processes running side by side out of each
        // other's folders. The removal below clears what an earlier process with the same id may
        // have left.
        m_dir = fs::temp_directory_path() / ("qul-crypt-" + std::to_string(getpid()) + "-" +
                                             testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        Options().LoadSave.ReuseEncPass = 0;
        RememberedOpeningPassword().Clear();
        RememberedSavingPassword().Clear();
        ResetEncryptedOpenServices();
        ClearShownMessages();
        // Each message is recorded before it is answered, so Questions also shows messages for
        // which no answer was queued. With an empty queue the answer is OK.
        SetMessageDialog([this](const TShownMessage& m) {
            Questions.push_back(m.Text);
            if (Answers.empty())
                return TMessageAnswer(kResultOK);
            const uint16_t a = Answers.front();
            Answers.pop_front();
            return TMessageAnswer(a);
        });
        // Plays the person at the opening dialog: types the next queued password and clicks OK, or
        // clicks Cancel when none is left. Cancelling on an empty queue also ends a password loop
        // that asks more often than a test expects. The cast to a reference throws for another
        // kind of form, so a saving dialog cannot pass unnoticed.
        SetPasswordDialogScript([this](platform::TForm& form) {
            ++DialogsShown;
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
        // Both scripts capture this fixture and must be gone before it is destroyed, or a later
        // dialog would call into a dead object.
        SetPasswordDialogScript(nullptr);
        SetMessageDialog(nullptr);
        // An AfterWrite hook left in place would go on damaging the files saved by the next test.
        EncryptedSaveHooks() = {};
        ResetEncryptedOpenServices();
        Options().LoadSave.ReuseEncPass = 0;
        RememberedOpeningPassword().Clear();
        if (m_fd >= 0)
            close(m_fd);
        fs::remove_all(m_dir);
    }

    fs::path Write(const std::vector<uint8_t>& bytes, const char* name = "doc.cod") {
        const fs::path path = m_dir / name;
        WriteFile(path, bytes);
        return path;
    }
    // The fixture owns the descriptor it returns and closes it on the next call or in TearDown.
    // Callers must neither close it nor keep it across another Open, Check or OpenWithLoop.
    int Open(const fs::path& path) {
        if (m_fd >= 0)
            close(m_fd);
        m_fd = open(path.c_str(), O_RDONLY);
        return m_fd;
    }
    bool Check(const std::vector<uint8_t>& file, std::string_view password) {
        return CheckEncryptedFile(Open(Write(file)), "doc.cod", Scrambled(password));
    }
    // The password loop on a file, then its body deciphered as the reader
    // would receive it; throws EAbort like the loop.
    std::vector<uint8_t> OpenWithLoop(TDoc& doc, const std::vector<uint8_t>& file) {
        // The loop gets a copy of the bytes written to disk, so the caller's file stays as it was
        // and can be opened again with another password.
        std::vector<uint8_t> buffer = file;
        AskPasswordAndVerify(doc, Open(Write(file)), (m_dir / "doc.cod").string(), buffer.data(), buffer.size());
        // Must follow the loop, which leaves the shared encryption manager set up for the password
        // that fitted. Only the bytes between header and trailer are deciphered: a file of 158
        // bytes gives a body of 100. The subtraction is unsigned and would wrap for a buffer
        // shorter than header and trailer together.
        GetEncryptionManager().DecipherBlock(buffer.data() + kEncryptionHeaderSize,
                                             buffer.size() - kEncryptionHeaderSize - kEncryptedTrailerSize);
        return {buffer.begin() + kEncryptionHeaderSize, buffer.end() - kEncryptedTrailerSize};
    }
    // Counts the target as well, so 1 after a save means that no temporary file stayed behind.
    size_t FilesInFolder() const {
        return static_cast<size_t>(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()));
    }

    fs::path m_dir;
    int m_fd = -1;
    std::deque<std::string> Typed;
    std::deque<uint16_t> Answers;
    std::vector<std::string> Questions;
    int DialogsShown = 0;
};

constexpr const char* kIncorrect =
    "Incorrect password. Would you like to try opening this encrypted document with another password?";

} // namespace

TEST_F(EncryptedDocumentTest, FileLayout) {
    const std::vector<uint8_t> body = Body(300);
    const std::vector<uint8_t> file = EncryptDocumentBytes(body, Scrambled("pw"));
    // Literal numbers pin the format on disk: 42 bytes of header, the body at its own length
    // without padding, 16 bytes of trailer. A body of 300 makes 358 bytes. Named constants would
    // follow a change of the format and hide it.
    ASSERT_EQ(file.size(), 42 + body.size() + 16);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 10), "987D Ttcad");
    EXPECT_NE(std::vector<uint8_t>(file.begin() + 42, file.end() - 16), body);
}

TEST_F(EncryptedDocumentTest, BodiesOfEverySizeVerifyUnderTheirPasswordOnly) {
    // The sizes lie around multiples of 16384, counted with and without the header. A body of
    // 16342 bytes ends at file offset 16384 exactly, one of 16343 goes a byte past it, and 2 *
    // 16384 - 42 ends at the second multiple. Mistakes in carrying the cipher or the checksum
    // across a block would show there.
    for (size_t size : {size_t(1), size_t(16384 - 42), size_t(16384), size_t(16384 - 41),
                        size_t(2 * 16384 - 42), size_t(100000)}) {
        SCOPED_TRACE(size);
        const std::vector<uint8_t> file = EncryptDocumentBytes(Body(size), Scrambled("Correct Horse"));
        EXPECT_TRUE(Check(file, "Correct Horse"));
        // The two passwords differ in case alone, so this also shows that case counts.
        EXPECT_FALSE(Check(file, "correct horse"));
        EXPECT_FALSE(Check(file, ""));
    }
    // An empty body makes a file of header and trailer only, which is not
    // taken as an encrypted document.
    EXPECT_FALSE(Check(EncryptDocumentBytes({}, Scrambled("pw")), "pw"));
}

// Damage fails the check under the right password too. Where the body still
// deciphers to RTF the password fits, so the file is damaged; where the
// damage reaches the salts or the body's first bytes, a damaged file cannot
// be told from a wrong password.
TEST_F(EncryptedDocumentTest, DamageFailsWithTheRightPassword) {
    using enum TEncryptedCheck;
    const std::vector<uint8_t> file = EncryptDocumentBytes(Body(20000), Scrambled("pw"));
    // Right is the verdict expected under the password the file was made with, Wrong the one under
    // another password.
    struct Case { std::function<void(std::vector<uint8_t>&)> Damage; TEncryptedCheck Right, Wrong; const char* Why; };
    // The body has 20000 bytes and the file 20058, so size - 17 is offset 20041, the last body
    // byte before the trailer. The signature takes the body's first five bytes, "{\rtf": a change
    // at 42 hides the fitting password, one at 42 + 5 does not. At 59 bytes a single body byte
    // remains, too little for the signature, so the verdict is WrongPassword. At 58 or fewer there
    // is no body to try a password on, and the verdict is Damaged under both.
    for (const Case& c : std::vector<Case>{
             {[](auto&) {}, Valid, WrongPassword, "intact"},
             {[](auto& f) { f[42 + 5000] ^= 0x01; }, Damaged, WrongPassword, "one body byte changed"},
             {[](auto& f) { f[42] ^= 0x80; }, WrongPassword, WrongPassword, "first body byte changed"},
             {[](auto& f) { f[42 + 5] ^= 0x01; }, Damaged, WrongPassword, "the byte after the RTF signature changed"},
             {[](auto& f) { f[f.size() - 17] ^= 0x01; }, Damaged, WrongPassword, "last body byte changed"},
             {[](auto& f) { f[12] ^= 0x01; }, WrongPassword, WrongPassword, "first salt changed"},
             {[](auto& f) { f[40] ^= 0x01; }, WrongPassword, WrongPassword, "second salt changed"},
             {[](auto& f) { f.back() ^= 0x01; }, Damaged, WrongPassword, "trailer changed"},
             {[](auto& f) { f.pop_back(); }, Damaged, WrongPassword, "truncated by one byte"},
             {[](auto& f) { f.resize(f.size() / 2); }, Damaged, WrongPassword, "truncated in the middle"},
             {[](auto& f) { f.push_back(0); }, Damaged, WrongPassword, "a byte appended"},
             {[](auto& f) { f.resize(59); }, WrongPassword, WrongPassword, "only header, one byte and trailer space"},
             {[](auto& f) { f.resize(58); }, Damaged, Damaged, "no room for a body"},
             {[](auto& f) { f.clear(); }, Damaged, Damaged, "empty"},
         }) {
        SCOPED_TRACE(c.Why);
        std::vector<uint8_t> damaged = file;
        c.Damage(damaged);
        const fs::path path = Write(damaged);
        EXPECT_EQ(VerifyEncryptedFile(Open(path), "doc.cod", Scrambled("pw")), c.Right);
        EXPECT_EQ(VerifyEncryptedFile(Open(path), "doc.cod", Scrambled("px")), c.Wrong);
        // The yes-or-no check must agree with the detailed verdict: true for Valid, false for
        // damage and wrong password alike.
        EXPECT_EQ(CheckEncryptedFile(Open(path), "doc.cod", Scrambled("pw")), c.Right == Valid);
    }
    EXPECT_TRUE(Questions.empty()) << "a damaged file is not a read error";
}

TEST_F(EncryptedDocumentTest, CheckLeavesTheFilePositionAlone) {
    const int fd = Open(Write(EncryptDocumentBytes(Body(500), Scrambled("pw"))));
    // Any position other than the start would do. A check that rewound the file, or left it at the
    // end, would return something other than 123 below.
    ASSERT_EQ(lseek(fd, 123, SEEK_SET), 123);
    EXPECT_TRUE(CheckEncryptedFile(fd, "doc.cod", Scrambled("pw")));
    EXPECT_EQ(lseek(fd, 0, SEEK_CUR), 123);
}

TEST_F(EncryptedDocumentTest, ProbeNeedsTheSignatureAndMoreThanFiftyEightBytes) {
    std::vector<uint8_t> file = Bytes("987D Ttcad");
    file.resize(100, 'x');
    struct Case { uint64_t Size; bool Signature; bool Expect; const char* Why; };
    // The limit comes from the layout: 42 + 16 = 58 bytes hold no body, and 59 is the smallest
    // size that can be an encrypted document. Signature and size must both fit.
    for (const Case& c : std::vector<Case>{
             {58, true, false, "header and trailer only: plain text"},
             {59, true, true, "one body byte: asks for a password"},
             {100, true, true, "longer"},
             {59, false, false, "no signature"},
         }) {
        SCOPED_TRACE(c.Why);
        std::vector<uint8_t> bytes(file.begin(), file.begin() + static_cast<long>(c.Size));
        // One changed character at the front is enough to make the signature fail, while the size
        // stays acceptable.
        if (!c.Signature)
            bytes[0] = '8';
        EXPECT_EQ(ProbeEncryptedDocument(bytes.data(), bytes.size(), c.Size), c.Expect);
    }
}

TEST_F(EncryptedDocumentTest, LoopDeciphersTheBodyWithATypedPassword) {
    const std::vector<uint8_t> body = Body(70000);
    const std::vector<uint8_t> file = EncryptDocumentBytes(body, Scrambled("typed"));
    TDoc doc(THeadless::Yes);
    Typed = {"typed"};
    EXPECT_EQ(OpenWithLoop(doc, file), body);
    EXPECT_EQ(DialogsShown, 1);
    EXPECT_TRUE(Questions.empty());
    ASSERT_FALSE(doc.Password.Empty());
    // Reveal gives the stored form of the password. The clear text comes back through
    // TClearPassword, as on the next line.
    EXPECT_NE(doc.Password.Reveal(), "typed") << "kept scrambled";
    EXPECT_EQ(TClearPassword(doc.Password).View(), "typed");
}

TEST_F(EncryptedDocumentTest, WrongTypedPasswordAsksWhetherToTryAnother) {
    const std::vector<uint8_t> body = Body(100);
    const std::vector<uint8_t> file = EncryptDocumentBytes(body, Scrambled("right"));
    {
        TDoc doc(THeadless::Yes);
        Typed = {"wrong", "right"};
        // Yes leads back to the dialog, which takes "right" from the queue: two dialogs, but one
        // question, since the second password fits.
        Answers = {kResultYes};
        EXPECT_EQ(OpenWithLoop(doc, file), body);
        EXPECT_EQ(DialogsShown, 2);
        EXPECT_EQ(Questions, std::vector<std::string>{kIncorrect});
    }
    {
        TDoc doc(THeadless::Yes);
        Questions.clear();
        DialogsShown = 0;
        Typed = {"wrong"};
        // No ends the loop with EAbort, and the password that failed must not stay in the
        // document.
        Answers = {kResultNo};
        EXPECT_THROW(OpenWithLoop(doc, file), EAbort);
        EXPECT_EQ(Questions, std::vector<std::string>{kIncorrect});
        EXPECT_TRUE(doc.Password.Empty());
    }
    {
        TDoc doc(THeadless::Yes);
        Questions.clear();
        // With nothing to type the script cancels the dialog. That is already a refusal, so the
        // question about another password must not follow.
        Typed = {};
        EXPECT_THROW(OpenWithLoop(doc, file), EAbort) << "the dialog cancelled";
        EXPECT_TRUE(Questions.empty());
    }
}

// A read error that the person cancelled ends the check without a verdict
// on the password: the person already said no.
TEST_F(EncryptedDocumentTest, CancelledReadErrorIsNoWrongPassword) {
    // A descriptor open for writing only fails every read.
    const int writeOnly = open(Write(EncryptDocumentBytes(Body(100), Scrambled("pw"))).c_str(), O_WRONLY);
    ASSERT_GE(writeOnly, 0);
    // Cancel on the read error has a verdict of its own. If it came back as WrongPassword, the
    // loop would go on to ask about another password.
    Answers = {kResultCancel};
    EXPECT_EQ(VerifyEncryptedFile(writeOnly, "doc.cod", Scrambled("pw")), TEncryptedCheck::ReadCancelled);
    // This descriptor was opened outside the fixture's Open, so TearDown does not know it.
    close(writeOnly);
    EXPECT_EQ(Questions, std::vector<std::string>{"Error reading file \"doc.cod\"."});
}

// What the person sees when the file does not verify: the question about
// another password only where another one could help.
TEST_F(EncryptedDocumentTest, DamagedFileIsAnOpeningErrorNotAWrongPassword) {
    const std::vector<uint8_t> file = EncryptDocumentBytes(Body(3000), Scrambled("right"));
    const std::string opening = "Error opening document \"" + (m_dir / "doc.cod").string() + "\".";
    // Truncate is the number of bytes cut off the end, Flip the offset of a byte to change. Flip 0
    // means no change, so the first byte of the file cannot be chosen.
    struct Case { size_t Truncate; size_t Flip; const char* Typed; std::vector<std::string> Shown; int Dialogs; const char* Why; };
    for (const Case& c : std::vector<Case>{
             {0, 0, "right", {}, 1, "intact"},
             {0, 0, "wrong", {kIncorrect}, 1, "a wrong password"},
             {0, 42 + 100, "right", {opening}, 1, "a changed body byte"},
             {100, 0, "right", {opening}, 1, "truncated"},
             {100, 0, "wrong", {kIncorrect}, 1, "truncated, with a wrong password"},
         }) {
        SCOPED_TRACE(c.Why);
        std::vector<uint8_t> damaged = file;
        damaged.resize(damaged.size() - c.Truncate);
        if (c.Flip)
            damaged[c.Flip] ^= 0x04;
        Questions.clear();
        DialogsShown = 0;
        Typed = {c.Typed};
        // Set anew for each case, because the intact file shows no message and leaves its answer
        // in the queue.
        Answers = {kResultNo};
        TDoc doc(THeadless::Yes);
        if (c.Shown.empty())
            EXPECT_NO_THROW(OpenWithLoop(doc, damaged));
        else
            EXPECT_THROW(OpenWithLoop(doc, damaged), EAbort);
        EXPECT_EQ(Questions, c.Shown);
        EXPECT_EQ(DialogsShown, c.Dialogs) << "another password is not asked for a damaged file";
        // The document holds a password exactly when the opening succeeded.
        EXPECT_EQ(doc.Password.Empty(), !c.Shown.empty());
    }
}

// On the offscreen display a modal password dialog would wait for nobody.
TEST_F(EncryptedDocumentTest, WithoutAWayToAskTheOpeningFailsAtOnce) {
    // Checked before the script is removed: on a real display the loop below would open a modal
    // dialog and block the test run.
    if (platform::CanShowModalWindows())
        GTEST_SKIP() << "a real display: the dialog would wait for a person";
    SetPasswordDialogScript(nullptr);
    const std::vector<uint8_t> file = EncryptDocumentBytes(Body(100), Scrambled("right"));
    TDoc doc(THeadless::Yes);
    EXPECT_THROW(OpenWithLoop(doc, file), EAbort);
    EXPECT_EQ(Questions, std::vector<std::string>{"The password of the encrypted document \"" +
                                                  (m_dir / "doc.cod").string() +
                                                  "\" cannot be asked for: there is no display to show the "
                                                  "password dialog on."});
    TSecretText password;
    // For saving, the missing display is reported by an exception of its own type, not by EAbort,
    // and the caller's password stays empty.
    EXPECT_THROW(AskPasswordForSaving(password), ENoPasswordPrompt);
    EXPECT_TRUE(password.Empty());
}

TEST_F(EncryptedDocumentTest, RememberedPasswords) {
    const std::vector<uint8_t> body = Body(100);
    const std::vector<uint8_t> file = EncryptDocumentBytes(body, Scrambled("right"));
    struct Case {
        uint8_t Reuse; const char* Remembered; const char* SaveAs; int Dialogs; const char* Why;
    };
    // The cases fix the order of the sources: the Save As password for this file, then the
    // remembered one if reuse is on, then the dialog. In the last case "stale" from Save As fails
    // and the dialog comes next, although the remembered "right" would have fitted. Passwords the
    // person did not type just now are dropped without a question, so Questions stays empty
    // throughout.
    for (const Case& c : std::vector<Case>{
             {1, "right", nullptr, 0, "reuse on and fitting: no dialog"},
             {1, "stale", nullptr, 1, "reuse on, not fitting: dropped without the question"},
             {0, "right", nullptr, 1, "reuse off: the remembered password is not tried"},
             {0, nullptr, "right", 0, "the Save As dialog's password for this file"},
             {1, "right", "stale", 1, "the Save As password goes first and is dropped silently"},
         }) {
        SCOPED_TRACE(c.Why);
        Options().LoadSave.ReuseEncPass = c.Reuse;
        if (c.Remembered)
            ScramblePassword(c.Remembered, RememberedOpeningPassword());
        else
            RememberedOpeningPassword().Clear();
        const std::string expectedName = (m_dir / "doc.cod").string();
        // Captures the case and the expected name by reference, so it is valid for this round
        // only. The next round replaces it, and TearDown resets the services after the last.
        // Returning false means there is no Save As password for that name.
        EncryptedOpenServices().SaveAsPassword = [&](const std::string& name, TSecretText& out) {
            if (!c.SaveAs || name != expectedName)
                return false;
            ScramblePassword(c.SaveAs, out);
            return true;
        };
        DialogsShown = 0;
        Questions.clear();
        Typed = {"right"};
        TDoc doc(THeadless::Yes);
        EXPECT_EQ(OpenWithLoop(doc, file), body);
        EXPECT_EQ(DialogsShown, c.Dialogs);
        EXPECT_TRUE(Questions.empty());
    }
}

TEST_F(EncryptedDocumentTest, OpeningDialogKeepsAnEmptyPasswordOpen) {
    TEncPswdForOpeningForm dialog(nullptr);
    EXPECT_EQ(dialog.Caption(), "Specify Password");
    dialog.ButtonRow->ButtonsByKind[kDlgOK]->Click();
    // A modal result of 0 keeps the dialog open, so the person can correct the entry. A closing
    // click sets it to 1.
    EXPECT_EQ(dialog.ModalResult(), 0);
    EXPECT_EQ(Questions, std::vector<std::string>{"Please specify a non-blank password."});
    dialog.PasswordEdt->SetPassword("abc");
    dialog.ButtonRow->ButtonsByKind[kDlgOK]->Click();
    EXPECT_EQ(dialog.ModalResult(), 1);
    // The OK click itself stores the password as the remembered one, whether or not the memory box
    // is checked.
    EXPECT_EQ(TClearPassword(RememberedOpeningPassword()).View(), "abc");
}

TEST_F(EncryptedDocumentTest, OpeningDialogMemoryBox) {
    TEncPswdForOpeningForm dialog(nullptr);
    EXPECT_FALSE(dialog.MemChkBx->Checked());
    dialog.PasswordEdt->SetPassword("kept");
    dialog.MemChkBx->SetChecked(true);
    // Checking the box takes effect at once, without OK: the lowest bit of the option is set and
    // the typed password is remembered. Cancel could no longer undo that, and the button now reads
    // "Close".
    EXPECT_EQ(Options().LoadSave.ReuseEncPass & 1, 1);
    EXPECT_EQ(TClearPassword(RememberedOpeningPassword()).View(), "kept");
    EXPECT_EQ(dialog.ButtonRow->ButtonsByKind[kDlgCancel]->Caption(), "Close");
    // A new dialog takes the state of its box from the option, not from the dialog before it.
    TEncPswdForOpeningForm again(nullptr);
    EXPECT_TRUE(again.MemChkBx->Checked());
}

TEST_F(EncryptedDocumentTest, PasswordDialogsShowTheirTextsWhole) {
    TEncPswdForOpeningForm opening(nullptr);
    TEncPswdForSavingForm saving(nullptr);
    // Sizes are measured with the fonts of the platform in use, so a longer text or another font
    // shows up here as a cut label.
    for (platform::TControl* c : std::vector<platform::TControl*>{
             opening.PromptLbl, opening.MemChkBx, opening.InfoLbl, saving.PromptLbl, saving.PasswordLbl,
             saving.ConfirmLbl, saving.SuggestChkBx, saving.InfoLbl}) {
        SCOPED_TRACE(c->Text());
        EXPECT_LE(platform::NeededTextHeight(*c), c->Height()) << "lines cut off below";
        // A check box shows its caption on one line.
        if (dynamic_cast<platform::TCheckBox*>(c)) {
            EXPECT_LE(platform::NeededTextWidth(*c), c->Width()) << "cut off at the right";
        }
        EXPECT_LE(c->Left() + c->Width(), c->Parent()->ClientWidth()) << "beyond the window's edge";
    }
}

TEST_F(EncryptedDocumentTest, PasswordEditShowsOnlyStars) {
    TEncPswdForOpeningForm dialog(nullptr);
    TPasswordEdit& edit = *dialog.PasswordEdt;
    for (char16_t c : std::u16string(u"se\u00E9ret")) {
        char16_t typed = c;
        edit.DispatchKeyPress(typed);
    }
    // Each typed character is kept as one byte, U+00E9 as E9, so six keys give six stars. Stored
    // as UTF-8 the password would have seven bytes.
    EXPECT_EQ(edit.Password(), "se\xE9ret");
    EXPECT_EQ(edit.Text(), "******");
    edit.DispatchKeyDown(platform::kVkBack, 0);
    EXPECT_EQ(edit.Password(), "se\xE9re");
    EXPECT_EQ(edit.Text(), "*****");
    edit.SetText("pasted");
    EXPECT_EQ(edit.Text(), "*****") << "text from outside typing is refused";
    EXPECT_EQ(edit.Password(), "se\xE9re");
    // The length is limited to 64 whichever way the text arrives: 70 characters set from code are
    // cut, and a key typed at the limit is ignored.
    edit.SetPassword(std::string(70, 'p'));
    EXPECT_EQ(edit.Password().size(), 64u);
    char16_t more = u'q';
    edit.DispatchKeyPress(more);
    EXPECT_EQ(edit.Password().size(), 64u);
}

TEST_F(EncryptedDocumentTest, SavingDialogChecksItsEntries) {
    TEncPswdForSavingForm dialog(nullptr);
    struct Case { const char* Password; const char* Confirm; uint16_t Result; const char* Message; };
    // The rows follow the order of the checks: blank, shorter than 8, confirmation missing,
    // entries different. The first that fails gives the only message. "seven77" has 7 characters
    // and "eight888" exactly 8, the shortest accepted. The fourth row differs in case alone.
    for (const Case& c : std::vector<Case>{
             {"", "", 0, "Please specify a non-blank password."},
             {"seven77", "seven77", 0, "The password cannot be shorter than 8 characters."},
             {"eight888", "", 0, "Please reenter password."},
             {"eight888", "Eight888", 0, "Both password entries must match."},
             {"eight888", "eight888", 1, nullptr},
         }) {
        SCOPED_TRACE(c.Password);
        Questions.clear();
        // The same dialog serves all rows, so a result left from the row before must not be taken
        // for this one's.
        dialog.SetModalResult(0);
        dialog.PasswordEdt->SetPassword(c.Password);
        dialog.ConfirmEdt->SetPassword(c.Confirm);
        dialog.ButtonRow->ButtonsByKind[kDlgOK]->Click();
        EXPECT_EQ(dialog.ModalResult(), c.Result);
        EXPECT_EQ(Questions, c.Message ? std::vector<std::string>{c.Message} : std::vector<std::string>{});
    }
}

TEST_F(EncryptedDocumentTest, SaveWritesAVerifiedFileWithFreshSalts) {
    const fs::path target = m_dir / "saved.cod";
    TDoc doc(THeadless::Yes);
    ScramblePassword("pw", doc.Password);
    const std::vector<uint8_t> body = Body(5000);
    // Set so that the check after the save shows the flag being cleared, not merely never set.
    doc.SetModified(true);
    ASSERT_EQ(SaveEncryptedDocument(doc, target.string(), body), 0);
    EXPECT_FALSE(doc.Modified);
    const std::vector<uint8_t> first = ReadFile(target);
    ASSERT_EQ(SaveEncryptedDocument(doc, target.string(), body), 0);
    const std::vector<uint8_t> second = ReadFile(target);
    ASSERT_EQ(first.size(), second.size());
    // Bytes 10 to 41 lie between the signature and the body and hold the salts. Body and password
    // are the same in both saves, so a difference here comes from new salts.
    EXPECT_NE(std::vector<uint8_t>(first.begin() + 10, first.begin() + 42),
              std::vector<uint8_t>(second.begin() + 10, second.begin() + 42));
    EXPECT_TRUE(CheckEncryptedFile(Open(target), "saved.cod", doc.Password));
    EXPECT_EQ(FilesInFolder(), 1u) << "nothing left beside the target";
}

TEST_F(EncryptedDocumentTest, SavingUnderTheEmptyPasswordIsRefused) {
    const fs::path target = m_dir / "open.cod";
    const std::vector<uint8_t> old = Bytes("the old contents of the file");
    WriteFile(target, old);
    TDoc doc(THeadless::Yes);
    doc.SetModified(true);
    // The document was never given a password. The result 2 stands for a failed save, against 0
    // for success, and the target must not even be opened for truncation.
    EXPECT_EQ(SaveEncryptedDocument(doc, target.string(), Body(1000)), 2);
    EXPECT_EQ(ReadFile(target), old);
    EXPECT_TRUE(doc.Modified);
    EXPECT_EQ(FilesInFolder(), 1u);
    EXPECT_EQ(Questions, std::vector<std::string>{"The encrypted document \"" + target.string() +
                                                  "\" cannot be saved without a password."});
}

TEST_F(EncryptedDocumentTest, FailedVerificationKeepsTheOldFile) {
    const fs::path target = m_dir / "kept.cod";
    const std::vector<uint8_t> old = Bytes("the old contents of the file");
    WriteFile(target, old);
    TDoc doc(THeadless::Yes);
    ScramblePassword("pw", doc.Password);
    doc.SetModified(true);
    // Runs on the written file before it is verified, and changes one bit at offset 100, which is
    // byte 58 of the body. The descriptor must allow both reading and writing. pread and pwrite
    // leave its position alone, so the verification starts from where it would have started
    // without the hook.
    EncryptedSaveHooks().AfterWrite = [](int fd, const std::string&) {
        uint8_t b = 0;
        ASSERT_EQ(pread(fd, &b, 1, 100), 1);
        b ^= 0x20;
        ASSERT_EQ(pwrite(fd, &b, 1, 100), 1);
    };
    EXPECT_EQ(SaveEncryptedDocument(doc, target.string(), Body(1000)), 2);
    // The old contents survive because the target is replaced only after the new file has
    // verified.
    EXPECT_EQ(ReadFile(target), old);
    EXPECT_TRUE(doc.Modified);
    EXPECT_EQ(FilesInFolder(), 1u);
    ASSERT_EQ(Questions.size(), 1u);
    // rfind with position 0 matches at the very start or not at all, so this compares the
    // beginning of the message and leaves the rest open.
    EXPECT_EQ(Questions[0].rfind("CRC check failed. The \"" + target.string() + "\" file might be corrupted.", 0),
              0u);
}
