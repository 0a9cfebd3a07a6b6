// Downloads and the update check against a server inside the test (127.0.0.1,
// see LocalHttpServer.h); the message window is answered by a script, and the
// desktop opener is a recorder, so nothing leaves the machine.
#include "../support/LocalHttpServer.h"

#include "commands/CommandManager.h"
#include "files/PictureDownloads.h"
#include "foundation/dialogs/StrEdit.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/system/Files.h"
#include "foundation/system/SystemInfo.h"
#include "foundation/text/LocaleDates.h"
#include "foundation/ui/MessageBoxes.h"
#include "platform/DesktopOpen.h"
#include "platform/EventLoopHooks.h"
#include "platform/HttpClient.h"
#include "platform/PaintBox.h"
#include "platform/ProgressBar.h"
#include "shell/MainForm.h"
#include "shell/UpdateCheck.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <chrono>
#include <cstdio>
#include <thread>
#include <cstdlib>
#include <optional>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Returns an empty string for a file that cannot be opened, the same as for an empty one, so tests
// that care about the difference ask fs::exists as well.
std::string ReadAll(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Makes a body in which misplaced pieces show. The letters advance by 7 within the alphabet and
// shift by one more after each 1000 bytes: index 0 is 'a', 1 is 'h', and 1000 is 'h', where a
// plain cycle would have 'g'. A shorter pattern is the beginning of a longer one, so comparisons
// must cover the length too.
std::string Pattern(size_t size) {
    std::string body(size, '\0');
    for (size_t i = 0; i < size; ++i)
        body[i] = static_cast<char>('a' + (i * 7 + i / 1000) % 26);
    return body;
}

// Answers each message whose text starts with a key with that key's result,
// every other with the first button, and keeps the texts.
class ScriptedMessages {
public:
    explicit ScriptedMessages(std::vector<std::pair<std::string, uint16_t>> answers = {})
        : m_answers(std::move(answers)) {
        // The handler keeps a pointer to this object, so the object has to stay in place for as
        // long as it is installed; the destructor takes the handler out again. Only one such
        // object can be in force at a time, because setting a handler replaces the one before.
        SetMessageDialog([this](const TShownMessage& m) -> TMessageAnswer {
            Texts.push_back(m.Text);
            // The first key that fits wins, so a longer key must stand before a shorter one with
            // the same beginning.
            for (const auto& [start, result] : m_answers)
                if (m.Text.rfind(start, 0) == 0)
                    return result;
            // A message without buttons is answered with OK, because there is no first button to
            // take.
            return m.ButtonOrder.empty() ? kResultOK : ButtonResult(m.ButtonOrder.front());
        });
    }
    ~ScriptedMessages() { SetMessageDialog(nullptr); }
    // Compares beginnings, like the answers do, so a test can leave out the part of a text that
    // varies.
    bool Shown(const std::string& start) const {
        for (const std::string& t : Texts)
            if (t.rfind(start, 0) == 0)
                return true;
        return false;
    }
    std::vector<std::string> Texts;

private:
    std::vector<std::pair<std::string, uint16_t>> m_answers;
};

// The trusted peer's digest, in capitals as a description may write it.
std::string Sha256Upper(const std::string& bytes) {
    // The buffer fits the longest digest of the library; EVP_Digest then sets size to the real
    // length, 32 bytes for SHA-256, which gives 64 hex digits.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr);
    std::string hex;
    for (unsigned int i = 0; i < size; ++i) {
        // Two digits and the closing zero that snprintf writes.
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02X", digest[i]);
        hex += pair;
    }
    return hex;
}

// The test's own certificate authority is put on top of the system's, so
// that its server passes the same certificate checks a real one does.
const std::string& TrustedCertificate() {
    // A static initialised on first use, so the certificate is made and added once for the whole
    // test process however many servers ask for it. The checks are EXPECT because an ASSERT
    // returns without a value, which a function with a result does not allow.
    static const std::string certificate = [] {
        const std::string file = TestCertificate();
        EXPECT_FALSE(file.empty()) << "the openssl tool makes the test certificate";
        EXPECT_TRUE(platform::AddTrustedCertificates(file));
        return file;
    }();
    return certificate;
}

// The downloads speak https to the maker's server: the test serves it so.
struct TLocalHttpsServer : TLocalHttpServer {
    // The base class serves https when it gets a certificate file and plain http with an empty
    // one, which the certificate test further down relies on.
    explicit TLocalHttpsServer(THandler handler) : TLocalHttpServer(std::move(handler), TrustedCertificate()) {}
};

class HttpDownloadTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process number keeps test programs that run side by side apart. Within one process
        // the tests share the name one after another, which works because TearDown deletes the
        // folder.
        m_folder = fs::temp_directory_path() / ("qul-dl-" + std::to_string(::getpid()));
        fs::create_directories(m_folder);
    }
    void TearDown() override { fs::remove_all(m_folder); }
    std::string Local(const std::string& name) const { return (m_folder / name).string(); }
    fs::path m_folder;
};

TEST_F(HttpDownloadTest, FetchesTheBodyIntoTheFile) {
    const std::string body = Pattern(5000);
    TLocalHttpsServer server([&](const THttpTestRequest&) { return THttpTestResponse{200, {}, body}; });
    // Starts with all bits set, so that the 0 expected afterwards proves the download wrote the
    // flags itself.
    uint8_t flags = 0xFF;
    TDownloadProgress progress;
    // The path is passed without its leading slash, and the request is expected to carry it:
    // "files/a.bin" arrives as "/files/a.bin".
    ASSERT_TRUE(DownloadHttpFile(server.Host(), "files/a.bin", Local("a.bin"), flags, kDownloadSilent, &progress));
    EXPECT_EQ(flags, 0);
    EXPECT_EQ(ReadAll(Local("a.bin")), body);
    // Maximum is the announced length and Position what has arrived, so the two meet at 5000 when
    // the download is complete.
    EXPECT_EQ(progress.Maximum.load(), 5000);
    EXPECT_EQ(progress.Position.load(), 5000);
    ASSERT_FALSE(server.Requests().empty());
    EXPECT_EQ(server.Requests().front().Path, "/files/a.bin");
}

// Outside input: every one of these ends without a file left behind.
TEST_F(HttpDownloadTest, RefusedAnswersLeaveNoFile) {
    // Each row brings its own server behaviour and size cap; rows that are not about the size use
    // kDownloadSizeCap so that the cap does not end them.
    struct Case {
        const char* Why;
        std::function<THttpTestResponse(const THttpTestRequest&)> Handler;
        uint64_t MaxBytes;
    };
    const std::vector<Case> cases = {
        {"not found", [](const THttpTestRequest&) { return THttpTestResponse{404, {}, "missing"}; }, kDownloadSizeCap},
        {"announced body above the cap", [](const THttpTestRequest&) { return THttpTestResponse{200, {}, Pattern(4000)}; }, 1000},
        {"unannounced body above the cap",
         [](const THttpTestRequest&) {
             // Without an announced length the cap of 1000 cannot be applied to a header; it has
             // to be noticed while the 4000 bytes come in, when part of the file may already be
             // written.
             THttpTestResponse r{200, {}, Pattern(4000)};
             r.SendLength = false;
             return r;
         },
         1000},
        {"redirect to a local file",
         [](const THttpTestRequest&) { return THttpTestResponse{302, {{"Location", "file:///etc/passwd"}}, ""}; },
         kDownloadSizeCap},
        {"endless redirects",
         [](const THttpTestRequest& r) {
             // The path grows at each hop, /f, /fx, /fxx, so no address comes twice and looking
             // for repeated addresses would not end the chain.
             return THttpTestResponse{302, {{"Location", r.Path + "x"}}, ""};
         },
         kDownloadSizeCap},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Why);
        TLocalHttpsServer server(c.Handler);
        uint8_t flags = 0;
        TDownloadLimits limits;
        limits.MaxBytes = c.MaxBytes;
        // Keeps a case that does not end by itself from holding the test for longer than five
        // seconds.
        limits.TimeoutMs = 5000;
        EXPECT_FALSE(DownloadHttpFile(server.Host(), "f", Local("f"), flags, kDownloadSilent, nullptr, limits));
        // Checked besides the result, because a partial file could be taken for a good download by
        // whoever looks for it later.
        EXPECT_FALSE(fs::exists(Local("f")));
    }
}

TEST_F(HttpDownloadTest, FollowsAFewRedirectsOnTheWeb) {
    TLocalHttpsServer server([](const THttpTestRequest& r) {
        // The new address is given without a host and has to be resolved against the server that
        // sent it.
        if (r.Path == "/old")
            return THttpTestResponse{301, {{"Location", "/new"}}, ""};
        return THttpTestResponse{200, {}, "moved here"};
    });
    uint8_t flags = 0;
    ASSERT_TRUE(DownloadHttpFile(server.Host(), "old", Local("f"), flags, kDownloadSilent, nullptr));
    EXPECT_EQ(ReadAll(Local("f")), "moved here");
}

TEST_F(HttpDownloadTest, PathsWithBlanksOrControlsAreRefused) {
    TLocalHttpsServer server([](const THttpTestRequest&) { return THttpTestResponse{200, {}, "x"}; });
    // The second path holds a line end: put into a request as it is, it would end the request line
    // and add a header of its own.
    for (const char* path : {"a b", "a\r\nHost: elsewhere", "a\\b"}) {
        SCOPED_TRACE(path);
        uint8_t flags = 0;
        EXPECT_FALSE(DownloadHttpFile(server.Host(), path, Local("f"), flags, kDownloadSilent, nullptr));
        // The refusal must come before anything is sent, so the server's list stays empty through
        // all three paths.
        EXPECT_TRUE(server.Requests().empty());
    }
}

// The connection drops after 300,000 of 900,000 bytes and the user answers
// Retry: the same length continues with a range request, another length
// starts again.
TEST_F(HttpDownloadTest, RetryAfterALostConnectionResumesOnlyTheSameBody) {
    for (const bool sameLength : {true, false}) {
        SCOPED_TRACE(sameLength ? "same length" : "length changed");
        const std::string first = Pattern(900'000);
        // The shorter pattern equals the first 800,000 bytes of the longer one, so the two bodies
        // differ in length alone. A client that carried on at byte 300,000 without comparing
        // lengths would go unnoticed by content but end up with the wrong file.
        const std::string second = sameLength ? first : Pattern(800'000);
        int calls = 0;
        TLocalHttpsServer server([&](const THttpTestRequest& r) {
            // The first answer announces 900,000 bytes and breaks off after 300,000; from the
            // second request on the server behaves.
            if (++calls == 1) {
                THttpTestResponse cut{200, {}, first};
                cut.CutAfter = 300'000;
                return cut;
            }
            if (!r.Range.empty() && sameLength) {
                // "bytes=" has six characters, so for "bytes=300000-" the number is read from
                // "300000-" and stops at the dash. The answer then covers bytes 300000 to 899999
                // of 900000.
                const size_t from = std::stoul(r.Range.substr(6));
                return THttpTestResponse{
                    206, {{"Content-Range", "bytes " + std::to_string(from) + "-899999/900000"}}, second.substr(from)};
            }
            // Taken for a request without a range, and in the second round for every request after
            // the first: the whole body with status 200.
            return THttpTestResponse{200, {}, second};
        });
        // Retry is given for as long as the question comes up. The options are 0 below, since a
        // silent download would not ask.
        ScriptedMessages messages({{"The connection to", kResultRetry}});
        uint8_t flags = 0;
        ASSERT_TRUE(DownloadHttpFile(server.Host(), "setup", Local("setup"), flags, 0, nullptr));
        EXPECT_EQ(ReadAll(Local("setup")), second);
        EXPECT_TRUE(messages.Shown("The connection to " + server.Host() + " has been closed."));
        const std::vector<THttpTestRequest> requests = server.Requests();
        // Guards the access to the second request.
        ASSERT_GE(requests.size(), 2u);
        // The retry starts without a range, which lets the client see the length of what the
        // server has now. Only when that is still 900,000 does a later request ask for the part
        // from 300,000 on, so the equal case takes at least three requests.
        EXPECT_EQ(requests[1].Range, "");
        EXPECT_EQ(requests.back().Range, sameLength ? "bytes=300000-" : "");
    }
}

TEST_F(HttpDownloadTest, AbandonedWriteErrorLeavesNoFile) {
    TLocalHttpsServer server([](const THttpTestRequest&) { return THttpTestResponse{200, {}, "data"}; });
    ScriptedMessages messages({{"Error writing file", kResultAbort}});
    // The folder in this path does not exist, so the server's answer is fine and the failure lies
    // in writing the file.
    const std::string target = Local("no-such-folder/f");
    uint8_t flags = 0;
    // Options 0 let the question appear; Abort then ends the download instead of trying again.
    EXPECT_FALSE(DownloadHttpFile(server.Host(), "f", target, flags, 0, nullptr));
    EXPECT_TRUE(messages.Shown("Error writing file \"" + target + "\"."));
    EXPECT_FALSE(fs::exists(target));
}

TEST_F(HttpDownloadTest, UnreachableHostAsksThenNotesTheCancelledUpdate) {
    std::string host;
    {
        // The server lives just for this block. Its address was in use a moment ago and has no
        // listener afterwards, which gives a host that refuses connections without relying on a
        // fixed port.
        TLocalHttpServer closed([](const THttpTestRequest&) { return THttpTestResponse{}; });
        host = closed.Host();
    }
    // Both rows ask about the connection and get Abort. They differ in the note that follows the
    // cancelled update, which kDownloadNoClosingNote holds back.
    struct Case { uint8_t Options; bool Note; };
    for (const Case& c : {Case{0, true}, Case{kDownloadNoClosingNote, false}}) {
        SCOPED_TRACE(int(c.Options));
        ScriptedMessages messages({{"Cannot connect", kResultAbort}});
        uint8_t flags = 0;
        EXPECT_FALSE(DownloadHttpFile(host, "f", Local("f"), flags, c.Options, nullptr));
        EXPECT_TRUE(messages.Shown("Cannot connect to the remote host " + host + "."));
        EXPECT_EQ(messages.Shown("You just canceled updating"), c.Note);
    }
}

// The maker's server is read over https only, and only with a certificate
// that checks out: neither plain http nor a stranger's certificate gets the
// request through.
TEST_F(HttpDownloadTest, TheMakersServerIsReadOnlyOverHttpsWithACertificateThatChecksOut) {
    const auto handler = [](const THttpTestRequest&) { return THttpTestResponse{200, {}, "body"}; };
    // A second certificate, made apart from the one whose authority the test adds, so the client
    // has no reason to accept it.
    const std::string stranger = TestCertificate("stranger");
    ASSERT_FALSE(stranger.empty());
    // The test's own authority is in place before the cases run, so the stranger is refused even
    // though certificates from this test can be accepted.
    TrustedCertificate();
    struct Case { const char* Why; std::string Certificate; bool Fetched; };
    for (const Case& c : std::vector<Case>{{"plain http", "", false},
                                           {"a certificate nobody vouches for", stranger, false},
                                           {"the trusted certificate", TrustedCertificate(), true}}) {
        SCOPED_TRACE(c.Why);
        // An empty certificate makes this a plain http server.
        TLocalHttpServer server(handler, c.Certificate);
        uint8_t flags = 0;
        TDownloadLimits limits;
        limits.TimeoutMs = 5000;
        EXPECT_EQ(DownloadHttpFile(server.Host(), "f", Local("f"), flags, kDownloadSilent, nullptr, limits), c.Fetched);
        // The file must exist in just the case that was fetched, which rules out an empty file
        // left by a refused connection.
        EXPECT_EQ(fs::exists(Local("f")), c.Fetched);
        if (!c.Fetched) {
            // The connection has to fail before the request goes out; a request that was sent and
            // its answer dropped would already have told the server the path.
            EXPECT_TRUE(server.Requests().empty()) << "no request reached the server";
        }
        // The cases share one file name, so it is removed before the next one looks whether it
        // exists.
        fs::remove(Local("f"));
    }
}

// A server that drips, sends without end or redirects slowly cannot hold a
// download past its one deadline, nor past its size cap.
TEST_F(HttpDownloadTest, EveryDownloadEndsWithinItsDeadline) {
    // MaxBytes and WithinMs become the two limits of the download; WithinMs also gives the time
    // the test allows.
    struct Case {
        const char* Why;
        std::function<THttpTestResponse(const THttpTestRequest&)> Handler;
        uint64_t MaxBytes;
        int32_t WithinMs;
    };
    const std::vector<Case> cases = {
        {"a byte every 200 ms of 100",
         [](const THttpTestRequest&) {
             // 100 bytes at 200 ms each would take 20 seconds, and no single wait is long. A limit
             // on silence between bytes would not stop this, a deadline for the whole download
             // does.
             THttpTestResponse r{200, {}, Pattern(100)};
             r.DripMs = 200;
             return r;
         },
         kDownloadSizeCap, 1500},
        {"an endless body",
         [](const THttpTestRequest&) {
             // The body goes on without a length, so neither a header nor the end of the data
             // closes the download.
             THttpTestResponse r{200, {}, Pattern(64 * 1024)};
             r.SendLength = false;
             r.Endless = true;
             return r;
         },
         kDownloadSizeCap, 1500},
        {"an endless body past the cap",
         [](const THttpTestRequest&) {
             // The same endless body under a cap of 256 KB, which is four of its 64 KB pieces, so
             // here the size can end the download before the time does.
             THttpTestResponse r{200, {}, Pattern(64 * 1024)};
             r.SendLength = false;
             r.Endless = true;
             return r;
         },
         256 * 1024, 1500},
        {"a chain of slow redirects",
         [](const THttpTestRequest& r) {
             // Each hop waits 400 ms, well inside the limit on its own; the fourth would end at
             // 1600 ms. The deadline has to run across the hops and not begin anew with each.
             std::this_thread::sleep_for(std::chrono::milliseconds(400));
             return THttpTestResponse{302, {{"Location", r.Path + "x"}}, ""};
         },
         kDownloadSizeCap, 1500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Why);
        TLocalHttpsServer server(c.Handler);
        uint8_t flags = 0;
        TDownloadLimits limits;
        limits.MaxBytes = c.MaxBytes;
        limits.TimeoutMs = c.WithinMs;
        // Measured from after the server is up, so its start does not count, and with the steady
        // clock, which does not jump when the system time is set.
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(DownloadHttpFile(server.Host(), "f", Local("f"), flags, kDownloadSilent, nullptr, limits));
        const auto took =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        // Slack for a loaded machine, far below what the server would take.
        EXPECT_LT(took, c.WithinMs + 1500);
        // Some of these bodies had begun to arrive, so a partial file must have been removed when
        // the time ran out.
        EXPECT_FALSE(fs::exists(Local("f")));
    }
}

// A server that answers "not found" is asked once: the other way of
// reaching it would get the same answer.
TEST_F(HttpDownloadTest, AnAnswerThatRefusesIsNotAskedAgain) {
    TLocalHttpsServer server([](const THttpTestRequest&) { return THttpTestResponse{404, {}, "missing"}; });
    uint8_t flags = 0;
    EXPECT_FALSE(DownloadHttpFile(server.Host(), "f", Local("f"), flags, kDownloadSilent, nullptr));
    EXPECT_EQ(server.Requests().size(), 1u);
}

// --- The description file ---------------------------------------------------------------

class UpdateDescriptionTest : public HttpDownloadTest {
protected:
    TUpdateDescription Read(const std::string& text) {
        // The temporary stream closes with this statement, so the text is on disk before the
        // reader opens the file.
        std::ofstream(Local("d.txt")) << text;
        return ReadUpdateDescription(Local("d.txt"));
    }
};

TEST_F(UpdateDescriptionTest, ListsFromTheFirstNewerReleaseNewestFirst) {
    // The sections stand in the file from oldest to newest, while the text for the user is
    // expected the other way round.
    const TUpdateDescription d = Read(
        "[General]\nUpdate_Count=3\nUpdate_URL=dl/setup.exe\n"
        "[Update_1]\nVersion=1.6.5.0\nRelease_Date=20240101\nDetails=old\n"
        "[Update_2]\nVersion=1.6.7.0\nRelease_Date=20240301\nDetails=first||second\n"
        "[Update_3]\nVersion=1.6.8.0\nRelease_Date=20240501\nDetails=newest\n");
    EXPECT_EQ(d.UpdateURL, "dl/setup.exe");
    EXPECT_EQ(d.NewestVersion, "1.6.8.0");
    // Looks for the beginning of the heading only, because the date after it depends on the
    // locale.
    const size_t newest = d.Details.find("Version 1.6.8.0 (released on ");
    const size_t older = d.Details.find("Version 1.6.7.0 (released on ");
    ASSERT_NE(newest, std::string::npos);
    ASSERT_NE(older, std::string::npos);
    EXPECT_LT(newest, older);
    EXPECT_EQ(d.Details.find("1.6.5.0"), std::string::npos);
    // "first||second" becomes two lines: the double bar is the description's way of writing a line
    // break, since a value there has one line.
    EXPECT_NE(d.Details.find("\r\n-------\r\nfirst\r\nsecond\r\n\r\n"), std::string::npos);
}

TEST_F(UpdateDescriptionTest, AHugeCountStopsAtTheSectionLimit) {
    // The count is the largest signed 32-bit number while the text holds one section. A reader
    // that believed the count would look for more than two billion sections, so the test also
    // fails by not coming to an end.
    const TUpdateDescription d = Read("[General]\nUpdate_Count=2147483647\n[Update_1]\nVersion=1.6.6.3\n");
    EXPECT_TRUE(d.NewestVersion.empty());
}

// --- The dialog ------------------------------------------------------------------------

class CheckUpdateFormTest : public HttpDownloadTest {
protected:
    void SetUp() override {
        // The base set-up creates the folder first, because the paths set below lie in it.
        HttpDownloadTest::SetUp();
        // The setup goes to the temporary and download folders: this test's
        // own, as tests beside it download theirs.
        for (const char* name : {"HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"}) {
            // getenv hands out a pointer into the environment, so the value is copied into a
            // string before setenv changes it. An unset variable is kept as nullopt, apart from
            // one that is set but empty.
            const char* value = std::getenv(name);
            m_environment.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
            ::setenv(name, Local(name).c_str(), 1);
        }
        // Folder paths found before the variables changed must not be used any longer.
        ResetFolderCaches();
        // The tests point the update server to their own address; the host in force before is kept
        // for TearDown.
        m_host = UpdateServerHost();
        // The desktop opener is a recorder: nothing is opened for real.
        platform::SetDesktopOpener([this](const std::string& url) {
            Opened.push_back(url);
            return platform::TDesktopOpenResult::Opened;
        });
    }
    void TearDown() override {
        SetUpdateServerHost(m_host);
        // The recorder captures this fixture and would be left pointing at a destroyed object if
        // it stayed installed.
        platform::SetDesktopOpener(nullptr);
        // Puts back each variable as it was: a value is set again, and one that did not exist is
        // removed instead of being left empty.
        for (const auto& [name, value] : m_environment) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
        // Comes after the variables are back and before the base class deletes the folder they
        // pointed into.
        ResetFolderCaches();
        HttpDownloadTest::TearDown();
    }
    // The addresses handed to the desktop opener, in order; tests read it to see what would have
    // been opened.
    std::vector<std::string> Opened;
    std::string m_host;
    std::vector<std::pair<std::string, std::optional<std::string>>> m_environment;
};

TEST_F(CheckUpdateFormTest, LogoStandsUprightAtTheLeftAndTheWaitWindowShowsItsPicture) {
    TCheckUpdateForm form;
    ASSERT_GT(form.LogoImg->Width(), 0);
    EXPECT_EQ(form.LogoImg->Left(), 0);
    EXPECT_EQ(form.LogoImg->Height(), ScaleByDpi(280)) << "stretched to the dialog's height";
    // At the dialog's unscaled height of 280 the picture must be less than 94 wide, which a banner
    // lying on its side would not be.
    EXPECT_LT(form.LogoImg->Width() * 3, form.LogoImg->Height()) << "the wide banner turned upright";
    // The logo starts at 0, so its width is its right edge, and the controls must begin there or
    // further right.
    for (platform::TControl* c : std::initializer_list<platform::TControl*>{form.IntroLbl, form.AutoCheckChkBx,
                                                                             form.DetailsMemo, form.MoreDetailsBtn})
        EXPECT_GE(c->Left(), form.LogoImg->Width()) << c->Text();
    // Two pixels near the top and the bottom of the middle column have to differ; a box of one
    // colour would have them equal.
    const platform::TImage logo = form.LogoImg->Render();
    EXPECT_NE(logo.Pixel(logo.Width() / 2, 2), logo.Pixel(logo.Width() / 2, logo.Height() - 3))
        << "the picture, not an empty box";

    // The checks below follow from a margin of 15 around and between the parts: height 15 +
    // picture + 15, label at 15 + picture + 15, and width 15 + picture + 15 + label + 15, hence
    // the 30 and the 45.
    TContactingForm wait("Check for Updates", "example.org");
    const TBitmap& picture = wait.Picture();
    ASSERT_GT(picture.Width(), 0);
    EXPECT_EQ(wait.PictureBox->Left(), 15);
    EXPECT_EQ(wait.PictureBox->Top(), 15);
    EXPECT_EQ(wait.ClientHeight(), picture.Height() + 30);
    EXPECT_EQ(wait.WaitLabel->Left(), picture.Width() + 30);
    EXPECT_EQ(wait.ClientWidth(), picture.Width() + wait.WaitLabel->Width() + 45);
    const platform::TImage face = wait.PictureBox->Render();
    const uint32_t back = wait.PictureBox->Color; // red in the low byte
    // The control's colour has red in the low byte and the rendered pixel has it in the high one,
    // so red and blue change places: 0xC08040 becomes 0x4080C0. The mask drops the pixel's top
    // byte, which is no part of the colour.
    EXPECT_EQ(face.Pixel(0, 0) & 0xFFFFFFu, (back & 0xFF) << 16 | (back & 0xFF00) | (back >> 16 & 0xFF))
        << "its top-left colour is left out";
    const int cx = picture.Width() / 2, cy = picture.Height() / 2;
    // The middle of the picture comes through unchanged, so just the background colour is
    // see-through.
    EXPECT_EQ(face.Pixel(cx, cy) & 0xFFFFFFu, picture.PixelColor(cx, cy));
}

TEST_F(CheckUpdateFormTest, NothingNewerSaysSoOrOffersTheBeta) {
    // Beta is the version the description names. The beta's address is in the description both
    // times, so the version alone decides whether it is offered.
    struct Case { const char* Beta; const char* Message; bool Opens; };
    for (const Case& c : {Case{"", "You are using the latest version of Quillane.", false},
                          Case{"1.6.6.5", "You are using the latest public version of Quillane.", true}}) {
        SCOPED_TRACE(c.Beta);
        TLocalHttpsServer server([&](const THttpTestRequest&) {
            return THttpTestResponse{200, {}, std::string("[General]\nUpdate_Count=0\nBeta_Version=") + c.Beta +
                                                  "\nBeta_URL=https://example.org/beta\n"};
        });
        // The form asks this host for the description; TearDown restores the one before.
        SetUpdateServerHost(server.Host());
        // In the first round the message begins "You are using the latest version", which this key
        // does not fit, so it gets its first button. In the second the question about the beta
        // gets Yes.
        ScriptedMessages messages({{"You are using the latest public", kResultYes}});
        // The list belongs to the fixture and lasts across both rounds.
        Opened.clear();
        TCheckUpdateForm form;
        form.ContinueBtnClick();
        EXPECT_TRUE(messages.Shown(c.Message));
        // With nothing to install the dialog ends as cancelled, even when the beta's page was
        // opened.
        EXPECT_EQ(form.ModalResult(), kResultCancel);
        EXPECT_EQ(!Opened.empty(), c.Opens);
        EXPECT_EQ(server.Requests().front().Path, std::string("/") + kUpdateDescriptionFile);
    }
}

TEST_F(CheckUpdateFormTest, BetaAddressesOtherThanWebPagesAreNotOpened) {
    TLocalHttpsServer server([](const THttpTestRequest&) {
        return THttpTestResponse{200, {}, "[General]\nBeta_Version=1.7.0.0\nBeta_URL=file:///bin/sh\n"};
    });
    SetUpdateServerHost(server.Host());
    // The question is answered Yes, so a No cannot be the reason why nothing is opened.
    ScriptedMessages messages({{"You are using the latest public", kResultYes}});
    TCheckUpdateForm form;
    form.ContinueBtnClick();
    EXPECT_TRUE(Opened.empty());
}

TEST_F(CheckUpdateFormTest, UpdateDownloadsTheSetupAndKeepsItForTheUser) {
    const std::string setup = Pattern(20'000);
    // A file of the setup's name is already there: it is left as it is.
    fs::create_directories(Local("HOME") + "/Downloads");
    std::ofstream(Local("HOME") + "/Downloads/Quillane Word Processor Setup.exe") << "older";
    // One server plays both parts: the setup under /dl/setup and the description under any other
    // path. The checksum is written in capitals, so the comparison must not depend on the case of
    // the letters.
    TLocalHttpsServer server([&](const THttpTestRequest& r) {
        if (r.Path == "/dl/setup")
            return THttpTestResponse{200, {}, setup};
        return THttpTestResponse{200, {},
                                 "[General]\nUpdate_Count=1\nUpdate_URL=dl/setup\nUpdate_SHA256=" +
                                     Sha256Upper(setup) +
                                     "\n[Update_1]\nVersion=1.6.8.0\nRelease_Date=20240501\nDetails=news\n"};
    });
    SetUpdateServerHost(server.Host());
    // No answers are scripted, so each message gets its first button.
    ScriptedMessages messages;
    TCheckUpdateForm form;
    form.ContinueBtnClick();
    // Finding a newer version swaps the buttons; the update is started by the one that has just
    // become visible.
    EXPECT_TRUE(form.UpdtBtn->Visible());
    EXPECT_FALSE(form.ContinueBtn->Visible());
    EXPECT_NE(form.NewVerFoundLbl->Caption().find("Version 1.6.8.0 of Quillane is available."), std::string::npos);

    form.UpdtBtnClick();
    // The download runs on a worker while the click returns at once, and the dialog must not be
    // closed under it.
    EXPECT_FALSE(form.MayClose);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The worker's end reaches the form through events, so the test has to process them itself. A
    // modal result other than 0 ends the wait, and the 20 seconds keep a download that does not
    // finish from blocking the test run.
    while (form.ModalResult() == 0 && std::chrono::steady_clock::now() < deadline)
        platform::ProcessEventsWaiting(20);
    EXPECT_EQ(form.ModalResult(), kResultOK);
    EXPECT_TRUE(messages.Shown("Quillane needs to be closed now"));
    // The name was taken, so the setup gets the next free one with a (2). The older file is
    // compared below to show that it was not overwritten.
    ASSERT_EQ(form.KeptSetupFile(), Local("HOME") + "/Downloads/Quillane Word Processor Setup (2).exe");
    EXPECT_EQ(ReadAll(form.KeptSetupFile()), setup);
    EXPECT_EQ(ReadAll(Local("HOME") + "/Downloads/Quillane Word Processor Setup.exe"), "older");
    // The copy in the temporary folder is gone once the setup is in the download folder.
    EXPECT_FALSE(fs::exists(form.SetupFile));
    // The setup is not started when the program closes; the user gets the folder opened and runs
    // it from there.
    EXPECT_TRUE(PendingProgram.empty());
    ASSERT_EQ(Opened.size(), 1u);
    EXPECT_EQ(Opened[0], platform::LocalFileUrl(Local("HOME") + "/Downloads"));
}

// A setup that does not match the description's SHA-256, or a description
// without one, is deleted and never offered.
TEST_F(CheckUpdateFormTest, ASetupThatFailsItsChecksumIsNotKept) {
    const std::string setup = Pattern(5000);
    // The first checksum is a valid one, but of the setup with one byte more; the second round has
    // no checksum line at all. Both must end alike.
    for (const std::string& line : {"Update_SHA256=" + Sha256Upper(setup + "x") + "\n", std::string()}) {
        SCOPED_TRACE(line.empty() ? "no checksum" : "another file's checksum");
        TLocalHttpsServer server([&](const THttpTestRequest& r) {
            if (r.Path == "/dl/setup")
                return THttpTestResponse{200, {}, setup};
            return THttpTestResponse{200, {},
                                     "[General]\nUpdate_Count=1\nUpdate_URL=dl/setup\n" + line +
                                         "[Update_1]\nVersion=1.6.8.0\nRelease_Date=20240501\nDetails=news\n"};
        });
        SetUpdateServerHost(server.Host());
        ScriptedMessages messages;
        TCheckUpdateForm form;
        form.ContinueBtnClick();
        // The dialog still offers the update, because the checksum is compared after the download;
        // the assertion also guards the click that follows.
        ASSERT_TRUE(form.UpdtBtn->Visible());
        form.UpdtBtnClick();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (form.ModalResult() == 0 && std::chrono::steady_clock::now() < deadline)
            platform::ProcessEventsWaiting(20);
        // The result of a refused setup is Cancel, so the program is not asked to close for an
        // update.
        EXPECT_EQ(form.ModalResult(), kResultCancel);
        EXPECT_TRUE(messages.Shown("The downloaded setup does not match"));
        EXPECT_FALSE(messages.Shown("Quillane needs to be closed now"));
        EXPECT_FALSE(fs::exists(form.SetupFile));
        EXPECT_TRUE(form.KeptSetupFile().empty());
        EXPECT_TRUE(Opened.empty());
    }
}

TEST_F(CheckUpdateFormTest, DueOnlyMonthlyWhenReminding) {
    TInternalOptions& internal = Options().Internal;
    // The options are shared by the whole process, so they are copied here and put back at the
    // end. The checks in between are EXPECT, which does not leave the function early.
    const TInternalOptions saved = internal;
    const int32_t today = ApproxDayNumber(Now());
    struct Case { bool Remind; int32_t Last; bool Due; };
    // The limit lies at 30 days: a check 29 days ago is not due again, one 30 days ago is. With
    // reminders off even 300 days make nothing due.
    for (const Case& c : {Case{true, today, false}, Case{true, today - 29, false}, Case{true, today - 30, true},
                          Case{false, today - 300, false}}) {
        internal.ChkForUpdts = c.Remind;
        internal.LastChkForUpd = c.Last;
        EXPECT_EQ(IsUpdateCheckDue(), c.Due) << c.Remind << " " << today - c.Last;
    }
    internal = saved;
}

// --- After an update ------------------------------------------------------------------

class PostUpdateTest : public HttpDownloadTest {
protected:
    static void WriteStamp(const std::string& file, double value) {
        std::ofstream out(file, std::ios::binary);
        // Writes the eight bytes of the double as they lie in memory, without any text form.
        out.write(reinterpret_cast<const char*>(&value), 8);
    }
    static std::string StampLine(double value) {
        // Gives the same eight bytes as hex digits after a star, the line that opens a block in
        // the log. On a little-endian machine 100.0 becomes *0000000000005940.
        uint8_t bytes[8];
        std::memcpy(bytes, &value, 8);
        std::string line = "*";
        char hex[3];
        for (uint8_t b : bytes) {
            std::snprintf(hex, sizeof hex, "%02X", b);
            line += hex;
        }
        return line;
    }
    // These files lie in the program's data folders and not in the test's own folder, so the base
    // class would not remove them. Folders 1 and 2 go as a whole; from 0, 3 and 4 just the files
    // named here are deleted.
    void TearDown() override {
        for (int kind : {1, 2})
            fs::remove_all(GetDataFolder(kind));
        fs::remove(GetDataFolder(3) + "install_stamp");
        fs::remove(GetDataFolder(0) + "Update.log");
        for (const char* name : {"kept.txt", "fresh.txt", "old.txt"})
            fs::remove(GetDataFolder(4) + name);
        HttpDownloadTest::TearDown();
    }
};

TEST_F(PostUpdateTest, CopiesNewerFilesAndKeepsMarkedOnes) {
    // The round with equal stamps comes first and must copy nothing; the second differs in one
    // stamp and must copy the fresh file.
    for (const bool newer : {false, true}) {
        SCOPED_TRACE(newer ? "machine stamp newer" : "equal stamps");
        const std::string pub = GetDataFolder(2);
        const std::string docs = GetDataFolder(4);
        std::ofstream(pub + "kept.txt") << "setup's";
        std::ofstream(pub + "fresh.txt") << "new";
        std::ofstream(pub + "old.txt") << "old block";
        // The user's version has other text than the setup's, so the check at the end can tell
        // whether it was overwritten.
        std::ofstream(docs + "kept.txt") << "user's";
        // Clears what an earlier round or run left behind, so that a file found later was copied
        // by this round.
        fs::remove(docs + "fresh.txt");
        fs::remove(docs + "old.txt");
        // 100 is the stamp the user's files are at. The stamp in folder 1 is either the same, and
        // nothing is done, or 200.
        WriteStamp(GetDataFolder(3) + "install_stamp", 100);
        WriteStamp(GetDataFolder(1) + "install_stamp", newer ? 200 : 100);
        // The log has two blocks. The one stamped 50 is older than the user's 100, so old.txt is
        // passed over. The one stamped 200 is newer: fresh.txt is copied, kept.txt carries the
        // mark "!" that keeps an existing file, and the last line lies outside the folder the
        // files come from.
        std::ofstream(GetDataFolder(0) + "Update.log")
            << StampLine(50) << "\n" << pub << "old.txt\n"
            << StampLine(200) << "\n" << pub << "kept.txt !\n" << pub << "fresh.txt\n/etc/hostname\n";
        PostUpdateActions();
        EXPECT_EQ(ReadAll(docs + "kept.txt"), "user's");
        EXPECT_EQ(fs::exists(docs + "fresh.txt"), newer);
        EXPECT_FALSE(fs::exists(docs + "old.txt"));
        // A path from the log that is not below the public folder must not be copied, even though
        // its block is new enough.
        EXPECT_FALSE(fs::exists(docs + "hostname"));
    }
}

} // namespace

namespace {

// A copy fetched once is taken from the cache when the server is gone and
// the caller allows it; without that option the download fails.
TEST_F(HttpDownloadTest, TheCacheStandsInForAServerThatIsGone) {
    // The process number makes the address new to the cache, so a copy kept by an earlier run does
    // not answer for this one.
    const std::string path = "cached-" + std::to_string(::getpid()) + ".txt";
    std::string host;
    {
        // The server exists in this block alone. Its answer allows keeping for an hour, so the
        // copy is still fresh when the cases below ask for it.
        TLocalHttpsServer server([](const THttpTestRequest&) {
            return THttpTestResponse{200, {{"Cache-Control", "max-age=3600"}, {"Last-Modified", "Mon, 01 Jan 2024 00:00:00 GMT"}}, "kept copy"};
        });
        host = server.Host();
        uint8_t flags = 0;
        ASSERT_TRUE(DownloadHttpFile(host, path, Local("online"), flags, kDownloadSilent, nullptr));
        // 0 here says that the body came from the server and not from the cache.
        EXPECT_EQ(flags, 0);
    }
    struct Case { uint8_t Options; bool Fetched; };
    // The first row shows that the cache is not used unasked. The second tries the server and
    // falls back, while the third is told not to go online at all; both end with the same copy.
    for (const Case& c : {Case{kDownloadSilent, false}, Case{kDownloadSilent | kDownloadCacheFallback, true},
                          Case{kDownloadSilent | kDownloadCacheFallback | kDownloadNoOnline, true}}) {
        SCOPED_TRACE(int(c.Options));
        uint8_t flags = 0;
        EXPECT_EQ(DownloadHttpFile(host, path, Local("offline"), flags, c.Options, nullptr), c.Fetched);
        // The flag lets a caller tell a kept copy from a fresh one, and a failed download must not
        // set it.
        EXPECT_EQ(flags, c.Fetched ? kDownloadedFromCache : 0);
        if (c.Fetched) {
            EXPECT_EQ(ReadAll(Local("offline")), "kept copy");
        }
    }
}

} // namespace

namespace {

// Closing the main window offers the check when it is due; the script
// stands in for the person and closes the dialog at once.
TEST(UpdateCheckAtCloseTest, RunsWhenDueAndNothingWaits) {
    // The whole options are copied, since the form reads and changes them; they are put back at
    // the end.
    const TOptions saved = Options();
    TMainForm& main = CreateMainForm();
    const int32_t today = ApproxDayNumber(Now());
    struct Case { bool Remind; int32_t Last; const char* Pending; bool Shown; };
    // 31 days are past the limit of 30, so the first row is due. The others each take away one
    // condition: too recent, reminders off, or a program already waiting to be started at the end.
    for (const Case& c : {Case{true, today - 31, "", true}, Case{true, today - 5, "", false},
                          Case{false, today - 31, "", false}, Case{true, today - 31, "/bin/true", false}}) {
        SCOPED_TRACE(std::to_string(c.Remind) + " " + std::to_string(today - c.Last) + " " + c.Pending);
        Options().Internal.ChkForUpdts = c.Remind;
        Options().Internal.LastChkForUpd = c.Last;
        PendingProgram = c.Pending;
        std::vector<std::string> shown;
        // Runs in place of showing a dialog. It notes the caption and answers Cancel, so the close
        // does not wait for a person.
        SetDialogFormScript([&](platform::TForm& form) -> uint16_t {
            shown.push_back(form.Caption());
            return kResultCancel;
        });
        // The window may close in all four cases: the check is an offer and does not hold up
        // leaving.
        EXPECT_TRUE(main.FormCloseQuery());
        // The script refers to the list of this round, which ends with the loop's body, so it is
        // taken out before that.
        SetDialogFormScript(nullptr);
        // Exactly one dialog with this caption may have come up. The next line makes sure that in
        // the other rounds there was none at all, not even a different one.
        EXPECT_EQ(shown == std::vector<std::string>{"Check for Updates"}, c.Shown);
        EXPECT_EQ(shown.empty(), !c.Shown);
        if (c.Shown) {
            // The day is noted although the dialog was cancelled, so the next close does not offer
            // the check again.
            EXPECT_EQ(Options().Internal.LastChkForUpd, today);
        }
    }
    // The pending program is shared by the whole process, and the last row left one in it.
    PendingProgram.clear();
    FreeMainForm();
    Options() = saved;
}

} // namespace

namespace {

// The worker's questions reach the person through the dialog's timer; an
// Abort ends the dialog with Cancel and leaves no partial setup.
TEST_F(CheckUpdateFormTest, ALostSetupDownloadAskedOnTheWorkerEndsTheDialog) {
    TLocalHttpsServer server([&](const THttpTestRequest& r) {
        if (r.Path == "/dl/setup") {
            THttpTestResponse cut{200, {}, Pattern(50'000)};
            // The connection breaks after a fifth of the announced 50,000 bytes.
            cut.CutAfter = 10'000;
            return cut;
        }
        // No checksum is given, which does not matter here: the download is lost before there is a
        // file to compare.
        return THttpTestResponse{200, {},
                                 "[General]\nUpdate_Count=1\nUpdate_URL=dl/setup\n[Update_1]\nVersion=1.7.0.0\n"};
    });
    SetUpdateServerHost(server.Host());
    ScriptedMessages messages({{"The connection to", kResultAbort}});
    TCheckUpdateForm form;
    form.ContinueBtnClick();
    // The question about the lost connection arises on the worker, while the handler of the
    // messages belongs to this thread; it is answered during the wait below, which processes the
    // events.
    form.UpdtBtnClick();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (form.ModalResult() == 0 && std::chrono::steady_clock::now() < deadline)
        platform::ProcessEventsWaiting(20);
    EXPECT_EQ(form.ModalResult(), kResultCancel);
    EXPECT_TRUE(messages.Shown("The connection to " + server.Host() + " has been closed."));
    // Abort is followed by the closing note, as in the test with the unreachable host.
    EXPECT_TRUE(messages.Shown("You just canceled updating"));
    EXPECT_FALSE(fs::exists(form.SetupFile));
    EXPECT_TRUE(form.KeptSetupFile().empty());
}

} // namespace

namespace {

// The program's start-up installs the downloader that linked web pictures
// use: it fetches over the web, keeps to the picture cap and stays silent.
TEST_F(HttpDownloadTest, LinkedPicturesComeThroughTheProgramsDownloader) {
    // The signature of a PNG with letters after it is enough, because the downloader is judged by
    // the bytes it returns and not by a picture decoded from them.
    const std::string png = "\x89PNG\r\n\x1a\n" + Pattern(2000);
    TLocalHttpsServer server([&](const THttpTestRequest& r) {
        // One byte above the cap is the smallest body that has to be refused.
        if (r.Path == "/big.png")
            return THttpTestResponse{200, {}, Pattern(kPictureDownloadSizeCap + 1)};
        if (r.Path == "/gone.png")
            return THttpTestResponse{404, {}, ""};
        return THttpTestResponse{200, {}, png};
    });
    ScriptedMessages messages;
    // Goes through the function that linked pictures use, so the test covers the installed
    // downloader and not DownloadHttpFile directly.
    const std::optional<std::vector<uint8_t>> bytes =
        DownloadPicture(server.Url("/red.png"), server.Host(), "red.png");
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), png);
    // An oversized and a refused picture both give no value rather than an empty or shortened list
    // of bytes.
    EXPECT_FALSE(DownloadPicture(server.Url("/big.png"), server.Host(), "big.png").has_value());
    EXPECT_FALSE(DownloadPicture(server.Url("/gone.png"), server.Host(), "gone.png").has_value());
    // Counts for the two failures as well as the success: a document with dead picture links must
    // not put up a message for each of them.
    EXPECT_TRUE(messages.Texts.empty());
}

} // namespace
