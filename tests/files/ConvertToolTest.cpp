/*
 * Drives the command-line tool as a separate process and checks exit code, output, error text and
 * the files left behind. The tests write input files through the base fixture and start the tool
 * with RunTool, which feeds standard input, gathers both output streams under a deadline and
 * returns a TToolRun; the last test goes through the shell instead. Encryption is also checked
 * across two routes: the tool saves a document and the program's own opening code, run in this
 * process with a scripted dialog, reads it back.
 */
#include "FilesTestSupport.h"

#include "files/EncryptedDocument.h"
#include "files/FilesStartup.h"
#include "files/PasswordDialogs.h"
#include "platform/FileLocks.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Gives an empty string when the tool is absent or not executable; the fixture's SetUp turns that
// into a skip.
std::string QToolPath() { return ::access(QUL_QTOOL_FILE, X_OK) == 0 ? QUL_QTOOL_FILE : std::string(); }

struct TToolRun {
    // Stays -1 when the pipes fail or a signal ended the child, so no real exit code (0 to 255)
    // can be mistaken for it.
    int Exit = -1;
    bool Hung = false;
    std::string Out, Err;
};

// Runs qtool with the arguments, the input on its standard input. A child
// still running after 10 s is killed and reported as hung: a guard against
// a dialog that waits for nobody, not a speed check.
TToolRun RunTool(const std::vector<std::string>& args, const std::string& input = {}) {
    TToolRun run;
    int in[2], out[2], err[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0 || ::pipe(err) != 0) {
        ADD_FAILURE() << "no pipes";
        return run;
    }
    // execv takes the program path as argv[0], so it goes before the caller's arguments.
    std::vector<std::string> all{QToolPath()};
    all.insert(all.end(), args.begin(), args.end());
    // These pointers lead into the strings of `all`, so they are taken only once that vector is
    // complete; growing it afterwards would leave them dangling.
    std::vector<char*> argv;
    for (std::string& a : all)
        argv.push_back(a.data());
    // execv finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(in[0], STDIN_FILENO);
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(err[1], STDERR_FILENO);
        // Closing in[1] here matters most: a child holding the write end of its own input would
        // never see that input end. If execv then fails, _exit gives 127 without running the test
        // program's exit handlers in the child.
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]})
            ::close(fd);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    // A child that ends before reading its input must not end the test.
    std::signal(SIGPIPE, SIG_IGN);
    // The whole input goes out before any output is read, so it must be short enough for the pipe
    // to hold. Closing the write end afterwards gives the child its end of file, at once when the
    // input is empty.
    if (!input.empty() && ::write(in[1], input.data(), input.size()) < 0)
        ADD_FAILURE() << "cannot write the child's input";
    ::close(in[1]);

    // One deadline covers the whole run, so a child that keeps printing gets no extra time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Both streams are polled together: reading one to its end first could leave the child blocked
    // on a full pipe of the other.
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* into[2] = {&run.Out, &run.Err};
    // Counts the streams not yet at their end. An end shows only when no process holds the write
    // side, which is why the parent closed out[1] and err[1] after the fork.
    int open = 2;
    while (open > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            run.Hung = true;
            ::kill(pid, SIGKILL);
            break;
        }
        // A timeout or an interrupted wait goes back to the deadline check above, which alone
        // decides that the child hung.
        if (::poll(fds, 2, static_cast<int>(left.count())) <= 0)
            continue;
        for (int i = 0; i < 2; ++i) {
            // POLLHUP may come without POLLIN once the child has closed its side; the read is
            // still needed then, because its 0 is what ends the stream.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP)))
                continue;
            char buffer[4096];
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                into[i]->append(buffer, static_cast<size_t>(n));
            } else {
                ::close(fds[i].fd);
                // poll skips entries with a negative descriptor, so the finished stream no longer
                // wakes the loop.
                fds[i].fd = -1;
                --open;
            }
        }
    }
    // Finds something to close only when the deadline ended the loop; otherwise both entries are
    // already -1.
    for (const pollfd& fd : fds)
        if (fd.fd >= 0)
            ::close(fd.fd);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child killed at the deadline did not exit by itself and gives -1. waitpid also collects
    // it, so no zombie stays behind.
    run.Exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    EXPECT_FALSE(run.Hung) << "qtool hung and was killed after 10 s; it said: " << run.Err;
    return run;
}

class ConvertToolTest : public FilesTest {
protected:
    // A skip raised in SetUp keeps the test body from running, so the tests below can take the
    // tool for granted.
    void SetUp() override {
        FilesTest::SetUp();
        if (QToolPath().empty())
            GTEST_SKIP() << "qtool is not built";
    }
};

TEST_F(ConvertToolTest, PlainTextRoundTripsByteForByte) {
    struct Case {
        const char* Name;
        std::string Bytes;
    };
    // The literals are split after some escapes because a hex escape swallows every hex digit that
    // follows: "\x9Fe" would be read as one escape. The cases are plain ASCII, UTF-8 without and
    // with a byte-order mark, and single-byte text whose E9 before a space is not valid UTF-8.
    for (const Case& c : std::vector<Case>{
             {"ascii.txt", "Hello\r\nWorld\tand a tab\r\n\r\nlast line"},
             {"utf8.txt", "Gr\xC3\xBC\xC3\x9F" "e \xE2\x80\x93 \xE2\x80\x9Cquoted\xE2\x80\x9D \xF0\x9D\x84\x9E\r\nzweite"},
             {"bom.txt", "\xEF\xBB\xBF" "caf\xC3\xA9\r\nmenu"},
             {"cp.txt", "caf\xE9 na\xEFve\r\nend"},
         }) {
        SCOPED_TRACE(c.Name);
        const std::string in = WriteFile(c.Name, c.Bytes);
        const std::string out = in + ".out.txt";
        ASSERT_EQ(RunTool({"convert", in, out}).Exit, 0);
        EXPECT_EQ(ReadFile(out), c.Bytes);
    }
}

// A tool only reads its input: another tool or a window holding the file,
// or another office program's lock file beside it, does not stop it.
TEST_F(ConvertToolTest, AFileHeldByOthersIsStillConverted) {
    const std::string in = WriteFile("held.txt", "shared words");
    // The lock is held by this process while the tool runs as another one, so the tool really
    // meets a foreign lock.
    const int holder = ::open(in.c_str(), O_RDONLY);
    ASSERT_TRUE(platform::LockFileForReading(holder));
    WriteFile(".~lock.held.txt#", ",desk7,jdoe,27.12.2026 22:14,file:///home/jdoe;");
    const TToolRun run = RunTool({"convert", in, Folder + "out.txt"});
    ::close(holder);
    EXPECT_EQ(run.Exit, 0) << run.Err;
    // Not even a warning may appear on the error stream.
    EXPECT_EQ(run.Err, "");
    EXPECT_EQ(ReadFile(Folder + "out.txt"), "shared words");
}

TEST_F(ConvertToolTest, UnknownTargetFormatIsRefused) {
    const std::string in = WriteFile("a.txt", "x");
    EXPECT_NE(RunTool({"convert", in, Folder + "a.odt"}).Exit, 0);
}

// The tool never writes over a file the user made read-only, even as the
// superuser.
TEST_F(ConvertToolTest, ReadOnlyTargetIsRefused) {
    const std::string in = WriteFile("a.txt", "new words");
    const std::string out = WriteFile("b.txt", "old words");
    ::chmod(out.c_str(), 0444);
    const TToolRun run = RunTool({"convert", in, out});
    EXPECT_EQ(run.Exit, 1);
    // The message is searched for, not compared whole, so other lines may stand beside it.
    EXPECT_NE(run.Err.find("qtool: Document \"" + out + "\" was opened as read-only.\n"), std::string::npos)
        << run.Err;
    EXPECT_EQ(ReadFile(out), "old words");
}

// The dump verb opens a document file as the program does.
TEST_F(ConvertToolTest, DumpOpensDocumentFiles) {
    // One paragraph in a named style with an empty bookmark at its end: the dump has to show the
    // text, the style name and the bookmark name.
    const std::string in = WriteFile("a.rtf", "{\\rtf1{\\stylesheet{\\s0 Normal;}{\\s1 My Style;}}"
                                              "\\pard\\s1 styled{\\*\\bkmkstart here}{\\*\\bkmkend here}\\par}");
    const TToolRun run = RunTool({"dump", in});
    ASSERT_EQ(run.Exit, 0);
    EXPECT_NE(run.Out.find("text \"styled"), std::string::npos) << run.Out;
    EXPECT_NE(run.Out.find("\"My Style\""), std::string::npos) << run.Out;
    EXPECT_NE(run.Out.find("here"), std::string::npos) << run.Out;
    EXPECT_NE(RunTool({"dump", Folder + "missing.rtf"}).Exit, 0);
}

// With --utf16 every script comes out as itself, whatever code page its
// font had: text to compare with another program's output.
TEST_F(ConvertToolTest, Utf16TextKeepsEveryScript) {
    const std::string in = WriteFile(
        "scripts.rtf", "{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset0 Times New Roman;}{\\f1\\fcharset238 Times New Roman CE;}"
                       "{\\f2\\fcharset161 Times New Roman Greek;}}"
                       "\\f1 \\'c8esk\\'fd\\par \\f2 \\'e1\\'e2\\'e3\\par \\f0 \\u26085?\\u26412?\\par}");
    const std::u16string expected = u"\u010Cesk\u00FD\r\n\u03B1\u03B2\u03B3\r\n\u65E5\u672C";
    std::string bytes;
    // Low byte first: U+010C becomes 0C 01.
    for (char16_t c : expected) {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
    }
    ASSERT_EQ(RunTool({"convert", in, Folder + "wide.txt", "--utf16"}).Exit, 0);
    EXPECT_EQ(ReadFile(Folder + "wide.txt"), bytes) << "UTF-16 LE without a byte-order mark";
    ASSERT_EQ(RunTool({"convert", in, Folder + "narrow.txt"}).Exit, 0);
    // Only the first line is compared: five letters and CR LF make 7 bytes, with C8 and FD as they
    // stood in the RTF.
    EXPECT_EQ(ReadFile(Folder + "narrow.txt").substr(0, 7), "\xC8" "esk\xFD\r\n") << "the fonts' code pages";

    const TToolRun rtf = RunTool({"convert", in, Folder + "wide.rtf", "--utf16"});
    EXPECT_EQ(rtf.Exit, 2);
    EXPECT_NE(rtf.Err.find("--utf16 needs a .txt target"), std::string::npos) << rtf.Err;
}

// Encrypted documents headless: the password comes on standard input, never
// on the command line, and nothing waits for a dialog.
TEST_F(ConvertToolTest, EncryptedDocumentsTakeTheirPasswordFromStandardInput) {
    const std::string rtf = WriteFile("a.rtf", "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}\\f0 Secret words\\par}");
    const std::string cod = Folder + "a.cod";
    ASSERT_EQ(RunTool({"convert", rtf, cod, "--password-stdin"}, "correct horse\n").Exit, 0);
    std::string bytes = ReadFile(cod);
    ASSERT_EQ(bytes.substr(0, kEncryptedSignatureSize), kEncryptedSignature);
    EXPECT_EQ(bytes.find("Secret"), std::string::npos);
    // Flips one bit behind the header, so the right password still fits but the content does not.
    // The table below expects the general opening error for this file, not "Incorrect password."
    bytes[kEncryptionHeaderSize + 20] ^= 0x10;
    const std::string damaged = WriteFile("damaged.cod", bytes);
    const std::string fresh = Folder + "new.cod";

    struct Case {
        std::vector<std::string> Args;
        std::string Input;
        int Exit;
        std::string Says;
        const char* Why;
    };
    // Exit code 1 stands for a document that could not be opened or saved, 2 for a password line
    // that is refused before that. The length cases sit just outside the limits: "seven77" has 7
    // characters against a minimum of 8, and 65 letters exceed the maximum of 64.
    for (const Case& c : std::vector<Case>{
             {{"dump", cod, "--password-stdin"}, "correct horse\n", 0, "text \"Secret words", "the right password"},
             {{"dump", "--password-stdin", cod}, "correct horse\r\n", 0, "text \"Secret words", "a CR LF line end"},
             {{"dump", cod}, "", 1, "--password-stdin", "no password: fails at once"},
             {{"dump", cod, "--password-stdin"}, "wrong horse\n", 1, "Incorrect password.", "a wrong password"},
             {{"dump", damaged, "--password-stdin"}, "correct horse\n", 1,
              "Error opening document \"" + damaged + "\".", "a damaged file"},
             {{"convert", cod, Folder + "a.txt", "--password-stdin"}, "correct horse\n", 0, "", "decrypted to text"},
             {{"convert", rtf, fresh}, "", 1, "cannot be saved without a password.", "no password for a new file"},
             {{"convert", rtf, fresh, "--password-stdin"}, "\n", 2, "the password is blank", "a blank line"},
             {{"convert", rtf, fresh, "--password-stdin"}, "", 2, "no line", "no line at all"},
             {{"convert", rtf, fresh, "--password-stdin"}, "seven77\n", 2,
              "The password cannot be shorter than 8 characters.", "the saving dialog's rule"},
             {{"convert", rtf, fresh, "--password-stdin"}, std::string(65, 'p') + "\n", 2,
              "longer than 64 characters", "longer than the dialogs take"},
         }) {
        SCOPED_TRACE(c.Why);
        const TToolRun run = RunTool(c.Args, c.Input);
        EXPECT_EQ(run.Exit, c.Exit) << run.Err;
        // Successful runs are searched on standard output, failed ones on the error stream. An
        // empty Says matches anything, so the conversion to text is really checked by the file
        // comparison after the loop.
        EXPECT_NE((c.Exit == 0 ? run.Out : run.Err).find(c.Says), std::string::npos) << run.Out << run.Err;
        EXPECT_FALSE(std::filesystem::exists(fresh)) << "no new file without a good password";
    }
    EXPECT_EQ(ReadFile(Folder + "a.txt"), "Secret words");
}

// A password given on standard input is the one a person types into the
// dialogs: a file saved with one opens with the other.
TEST_F(ConvertToolTest, StandardInputPasswordIsTheTypedOne) {
    const std::string rtf = WriteFile("a.rtf", "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}\\f0 Gru\\'df\\par}");
    const std::string cod = Folder + "a.cod";
    ASSERT_EQ(RunTool({"convert", rtf, cod, "--password-stdin"}, "Gr\xC3\xBC\xC3\x9F" "e aus K\xC3\xB6ln\n").Exit, 0);

    InstallFileFormats();
    int dialogs = 0;
    // The script stands in for the user: it types the password key by key as UTF-16, while the
    // tool got the same words as UTF-8 bytes. The cast to a reference throws if any other form
    // comes up.
    SetPasswordDialogScript([&](platform::TForm& form) {
        ++dialogs;
        auto& dialog = dynamic_cast<TEncPswdForOpeningForm&>(form);
        for (char16_t c : std::u16string(u"Gr\u00FC\u00DFe aus K\u00F6ln"))
            dialog.PasswordEdt->DispatchKeyPress(c);
        dialog.ButtonRow->ButtonsByKind[kDlgOK]->Click();
    });
    bool ok = false;
    TDoc& doc = Open(cod, kFormatDetect, ok);
    // The script refers to the local counter, so it is removed before the function can return. All
    // three resets precede the ASSERT, which would leave the test early and let the state reach
    // later tests.
    SetPasswordDialogScript(nullptr);
    ResetEncryptedOpenServices();
    RememberedOpeningPassword().Clear();
    ASSERT_TRUE(ok) << (Shown.empty() ? "" : Shown.front());
    // One dialog means the first attempt was accepted; a second prompt would count 2.
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(PlainOf(doc.Par(0)).substr(0, 4), "Gru\xDF");
}

// Without a runtime folder in the environment the program names its own
// before the toolkit looks for one, so the toolkit has nothing to say.
TEST_F(ConvertToolTest, NothingIsSaidOfAMissingRuntimeFolder) {
    const std::string tool = QToolPath();
    if (tool.empty())
        GTEST_SKIP() << "qtool is not built";
    const std::string in = WriteFile("a.rtf", "{\\rtf1 one\\par}");
    const std::string err = Folder + "stderr.txt";
    // The shell is needed to drop the variable for this one child and to send its error stream to
    // a file. The quotes keep paths with blanks whole, and a result of 0 means the tool itself
    // exited with 0.
    ASSERT_EQ(std::system(("env -u XDG_RUNTIME_DIR '" + tool + "' dump '" + in + "' >/dev/null 2>'" + err + "'").c_str()), 0);
    const std::string said = ReadFile(err);
    EXPECT_EQ(said.find("XDG_RUNTIME_DIR"), std::string::npos) << said;
    EXPECT_EQ(said.find("QStandardPaths"), std::string::npos) << said;
}

} // namespace
