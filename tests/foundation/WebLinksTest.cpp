/*
 * Follows a hyperlink from its text to whatever opens it. Tables check the text functions that
 * split, resolve and recognise addresses. The OpenLink tests then replace the desktop and the
 * message box with recorders, so that each test sees which URL would have been opened and which
 * question was asked. The remaining tests write shortcut files, read their targets back, and
 * choose a folder through a scripted picker. Dialogs, opener, options and the request queue are
 * shared by the whole process, so the fixture resets them before each of its tests.
 */
#include "foundation/system/WebLinks.h"

#include "foundation/settings/OptionsHolder.h"
#include "foundation/settings/StoredFileNames.h"
#include "foundation/ui/MessageBoxes.h"
#include "foundation/ui/OptionalMessages.h"
#include "platform/DesktopOpen.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

TEST(WebLinksTest, SplitUrl) {
    struct Case {
        const char* Text;
        // Values are listed as scheme, host, path, parameters, query, fragment, RootPath, IsFile.
        TURLComponents Want;
    };
    // A leading slash is taken off the path and kept as RootPath, so "/abs/b.png" gives
    // "abs/b.png" and true. A drive letter comes out as a scheme, "C", and its path keeps the
    // backslashes, while a file URL has them turned into slashes.
    for (const Case& c : std::vector<Case>{
             {"http://www.example.com/dir/page.htm;p=1?q=2#top",
              {"http", "www.example.com", "dir/page.htm", "p=1", "q=2", "top", true, false}},
             {"  HTTPS://host  ", {"https", "host", "", "", "", "", false, false}},
             {"C:\\Docs\\a.txt", {"C", "", "\\Docs\\a.txt", "", "", "", false, false}},
             {"file://server\\share\\a.txt", {"file", "server", "share/a.txt", "", "", "", true, true}},
             // Three slashes: a local file, no host.
             {"file:///home/u/a.txt", {"file", "", "home/u/a.txt", "", "", "", true, true}},
             {"../img/a.gif", {"", "", "../img/a.gif", "", "", "", false, false}},
             {"/abs/b.png?x#y", {"", "", "abs/b.png", "", "x", "y", true, false}},
             {"#frag", {"", "", "", "", "", "frag", false, false}},
             {"mailto:a@b.org", {"mailto", "", "a@b.org", "", "", "", false, false}},
             // The fragment is cut first, so a "?" inside it stays there.
             {"page#a?b;c", {"", "", "page", "", "", "a?b;c", false, false}},
         }) {
        SCOPED_TRACE(c.Text);
        TURLComponents got;
        // A leftover host must not survive in rows whose URL has none, so SplitUrl has to reset
        // what it does not find.
        got.Host = "stale";
        SplitUrl(c.Text, got);
        EXPECT_EQ(got.Scheme, c.Want.Scheme);
        EXPECT_EQ(got.Host, c.Want.Host);
        EXPECT_EQ(got.Path, c.Want.Path);
        EXPECT_EQ(got.Params, c.Want.Params);
        EXPECT_EQ(got.Query, c.Want.Query);
        EXPECT_EQ(got.Fragment, c.Want.Fragment);
        EXPECT_EQ(got.RootPath, c.Want.RootPath);
        EXPECT_EQ(got.IsFile, c.Want.IsFile);
    }
}

TEST(WebLinksTest, ResolveRelativeUrl) {
    // The base carries parameters, a query and a fragment, so each row shows which of them
    // survive.
    const char* page = "http://host.org/dir/sub/page.htm;pp?q=1#old";
    struct Case {
        const char* Base;
        const char* Url;
        const char* Result;
        const char* Why;
    };
    // For "../img/a.gif" the base's "page.htm" is dropped, leaving dir/sub/; ".." takes off sub/,
    // which gives dir/img/a.gif. Four ".." against two folders stop at the root instead of
    // failing. A fragment alone replaces "#old" and keeps ";pp?q=1", while "?z" keeps ";pp" but
    // replaces the query.
    for (const Case& c : std::vector<Case>{
             {page, "../img/a.gif", "http://host.org/dir/img/a.gif", "parent folder"},
             {page, "#frag", "http://host.org/dir/sub/page.htm;pp?q=1#frag", "fragment only"},
             {page, "?z", "http://host.org/dir/sub/page.htm;pp?z", "own query keeps the base's parameters"},
             {page, "/root/b.png", "http://host.org/root/b.png", "rooted path keeps only scheme and host"},
             {page, "a.gif", "http://host.org/dir/sub/a.gif", "same folder"},
             {page, "./x/./a.gif", "http://host.org/dir/sub/x/a.gif", "dot segments"},
             {page, "x/.", "http://host.org/dir/sub/x/", "final dot"},
             {page, "x/..", "http://host.org/dir/sub/", "final parent"},
             {page, "../../../../a.gif", "http://host.org/a.gif", "above the root"},
             {page, "../../", "http://host.org/", "back to the root"},
             {page, "//cdn.net/c.gif", "http://cdn.net/c.gif", "own host"},
             {page, "ftp://other/x", "ftp://other/x", "own scheme: unchanged"},
             {page, "  ", page, "empty URL: the base"},
             {"", " rel/a.gif ", "rel/a.gif", "empty base: the URL"},
             {"http://host.org", "a.gif", "http://host.org/a.gif", "base without a path"},
             {"file:///home/u/page.htm", "img/a.gif", "file:///home/u/img/a.gif", "local file base keeps no host"},
             {"/home/u/page.htm", "../a.gif", "/home/a.gif", "plain path base"},
         }) {
        SCOPED_TRACE(c.Why);
        TURLComponents parts;
        std::string result;
        ResolveRelativeUrl(c.Base, c.Url, parts, result);
        EXPECT_EQ(result, c.Result);
    }

    TURLComponents parts;
    std::string result;
    // parts receives the pieces of the relative URL before it is merged with the base: the path
    // still has its ".." and the host is empty, although result names host.org.
    ResolveRelativeUrl(page, "../img/a.gif?s", parts, result);
    EXPECT_EQ(parts.Path, "../img/a.gif") << "the components are the URL's own";
    EXPECT_EQ(parts.Query, "s");
    EXPECT_TRUE(parts.Host.empty());
}

TEST(WebLinksTest, RecognisesAddresses) {
    struct Case {
        const char* Text;
        bool Scheme, Internet;
        const char* WithHttp;
    };
    for (const Case& c : std::vector<Case>{
             {"www.example.ru", true, true, "www.example.ru"},
             {"WWW.x", true, false, "WWW.x"},
             {"example.com", false, true, "http://example.com"},
             {"example.COM", false, true, "http://example.COM"},
             {"example.Com", false, false, "http://example.Com"},
             {"example.ru", false, false, "http://example.ru"},
             {"report.doc", false, false, "http://report.doc"},
             {"user@mail.ru", false, true, "http://user@mail.ru"},
             {"HTTP://localhost", true, false, "HTTP://localhost"},
             {"http://10.0.0.1/", true, true, "http://10.0.0.1/"},
             {"prospero:x.ab", true, true, "prospero:x.ab"},
             {"httpx://a.bc", false, false, "http://httpx://a.bc"},
             {"notes.txt", false, false, "http://notes.txt"},
             {"a.c", false, false, "http://a.c"},
             {"", false, false, "http://"},
         }) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(HasUrlScheme(c.Text), c.Scheme);
        EXPECT_EQ(IsInternetAddress(c.Text), c.Internet);
        EXPECT_EQ(AddHttpIfNoScheme(c.Text), c.WithHttp);
    }
}

TEST(WebLinksTest, DomainSuffixList) {
    EXPECT_EQ(KnownDomainSuffixes(), (std::vector<std::string>{"au", "com", "de", "edu", "fr", "gov", "net", "nz",
                                                               "org", "tv", "uk"}));
    // The text is cut at "\r" and sorted without regard to case; plain byte order would put "IO"
    // before "be".
    EXPECT_EQ(DomainSuffixesFromText("ru\rIO\rbe"), (std::vector<std::string>{"be", "IO", "ru"}));
    // KnownDomainSuffixes() gives access to the shared list itself, so it is saved and put back
    // for the other tests. The checks in between are EXPECTs, which do not leave the function
    // before that happens.
    std::vector<std::string> saved = KnownDomainSuffixes();
    KnownDomainSuffixes() = DomainSuffixesFromText("RU");
    EXPECT_TRUE(IsInternetAddress("example.ru")) << "looked up without regard to case";
    EXPECT_FALSE(IsInternetAddress("example.com"));
    KnownDomainSuffixes() = saved;
}

// OpenLink with the desktop replaced by a recorder and the person by a script.
class OpenLinkTest : public testing::Test {
protected:
    void SetUp() override {
        ResetOptionsHolder();
        MessageDlgInfo() = TMessageDlgInfo{};
        ClearShownMessages();
        LinkRequests().clear();
        SetLinkServices({});
        // No is the default, so a test that does not expect a question opens nothing if one
        // appears.
        Answer(TMessageAnswer(kResultNo));
        Desktop(platform::TDesktopOpenResult::Opened);
        // The process id keeps test programs running at the same time out of each other's folder.
        m_folder = fs::temp_directory_path() / ("weblinks-" + std::to_string(::getpid()));
        fs::create_directories(m_folder);
    }
    // The dialog and the opener hold a pointer to this fixture, so they have to be taken away
    // before it is destroyed.
    void TearDown() override {
        SetMessageDialog(nullptr);
        platform::SetDesktopOpener(nullptr);
        SetLinkServices({});
        fs::remove_all(m_folder);
    }

    // Replaces the answer for later boxes but leaves m_asked as it is; a test that counts
    // questions in several steps clears the list itself.
    void Answer(TMessageAnswer answer) {
        SetMessageDialog([this, answer](const TShownMessage& m) {
            m_asked.push_back(m);
            return answer;
        });
    }
    // Records the URL and returns the given result without starting anything, so failures can be
    // played without a browser.
    void Desktop(platform::TDesktopOpenResult result) {
        platform::SetDesktopOpener([this, result](const std::string& url) {
            m_opened.push_back(url);
            return result;
        });
    }
    // By default the file has no executable bit, so only its name and contents can make it count
    // as code. The stream is a temporary that closes at the end of its statement, so the contents
    // are written before the mode is set.
    std::string MakeFile(const std::string& name, const std::string& contents = "data",
                         fs::perms perms = fs::perms::owner_read | fs::perms::owner_write) {
        fs::path path = m_folder / name;
        std::ofstream(path) << contents;
        fs::permissions(path, perms);
        return path.string();
    }
    // A reference, so tests can both read and preset the remembered answer. Index 15 is the same
    // number as the warning's OptionalId.
    uint8_t& RememberedOpenAnswer() { return Options().Internal.OptMsgs.at(15); }
    // Puts the target in place of the first "%s" as plain text, without formatting, so percent
    // signs in the target stay as they are. A message without "%s" would make replace throw.
    std::string Warning(const std::string& target) {
        std::string text = OptionalMessage(15).Text;
        return text.replace(text.find("%s"), 2, target);
    }

    fs::path m_folder;
    std::vector<TShownMessage> m_asked;
    std::vector<std::string> m_opened;
};

TEST_F(OpenLinkTest, AddressesGoToTheDesktop) {
    struct Case {
        const char* Target;
        const char* Opened;
    };
    for (const Case& c : std::vector<Case>{
             {"  www.example.org ", "www.example.org"},
             {"example.com", "http://example.com"},
             {"https://a.b.org/x?y", "https://a.b.org/x?y"},
             {"joe@example.org", "MAILTO:joe@example.org"},
             {"mailTo:joe@example.org", "mailTo:joe@example.org"},
             {"http://joe@example.org", "http://joe@example.org"},
         }) {
        SCOPED_TRACE(c.Target);
        m_opened.clear();
        OpenLink(c.Target);
        EXPECT_EQ(m_opened, std::vector<std::string>{c.Opened});
    }
    // Neither list is cleared in the loop, so these two checks cover every row.
    EXPECT_TRUE(m_asked.empty());
    EXPECT_TRUE(LinkRequests().empty());
}

TEST_F(OpenLinkTest, BrowserFailureLeavesTheAddressOnTheClipboard) {
    Answer(TMessageAnswer(kResultOK));
    Desktop(platform::TDesktopOpenResult::Failed);
    OpenLink("example.com");
    ASSERT_EQ(m_asked.size(), 1u);
    EXPECT_EQ(m_asked[0].Kind, kMsgError);
    EXPECT_EQ(m_asked[0].Text, "Error launching Web browser.\rYou might wish to visit this URL manually:\r\r"
                               "http://example.com\r\rQuillane has placed this URL onto the clipboard.");
    EXPECT_EQ(LinkRequests(),
              (std::vector<TLinkRequest>{{TLinkRequestKind::PutTextOnClipboard, "http://example.com"}}));

    // "File not found" from the shell is not reported.
    m_asked.clear();
    LinkRequests().clear();
    Desktop(platform::TDesktopOpenResult::NotFound);
    OpenLink("example.com");
    EXPECT_TRUE(m_asked.empty());
    EXPECT_TRUE(LinkRequests().empty());

    Desktop(platform::TDesktopOpenResult::Failed);
    OpenLink("joe@example.org");
    ASSERT_EQ(m_asked.size(), 1u);
    // The mail failure has its own short text, with no address to visit by hand.
    EXPECT_EQ(m_asked[0].Text, "Error launching Mail client.");
}

TEST_F(OpenLinkTest, OpenDocumentsAndDocumentsInPlace) {
    std::vector<std::string> activated;
    TLinkServices services;
    // Stands for the program's list of open documents; returning true means the document was found
    // and brought forward.
    services.ActivateOpenDocument = [&](const std::string& name) {
        activated.push_back(name);
        return name == "/docs/open.exe";
    };
    SetLinkServices(services);
    // The name arrives without its surrounding spaces. The ".exe" ending would normally bring up a
    // warning, so the lack of one shows that open documents are tried first.
    OpenLink(" /docs/open.exe ");
    EXPECT_EQ(activated, std::vector<std::string>{"/docs/open.exe"});
    EXPECT_TRUE(m_opened.empty());
    EXPECT_TRUE(m_asked.empty()) << "an open document is only activated";

    // Also drops the callback, which refers to the local list activated.
    SetLinkServices({});
    // With the option on, documents and pictures are only queued for the program, ".RTF" in
    // capitals included. The two files do not exist, and no error is shown for that here.
    Options().LoadSave.OpenHLinksInPlace = true;
    OpenLink("/docs/a.RTF");
    OpenLink("/docs/b.png");
    EXPECT_EQ(LinkRequests(), (std::vector<TLinkRequest>{{TLinkRequestKind::OpenPathInProgram, "/docs/a.RTF"},
                                                         {TLinkRequestKind::OpenPathInProgram, "/docs/b.png"}}));
    EXPECT_TRUE(m_opened.empty());

    // Without the option a picture goes to the desktop, unasked.
    LinkRequests().clear();
    Options().LoadSave.OpenHLinksInPlace = false;
    std::string picture = MakeFile("b.png");
    OpenLink(picture);
    EXPECT_TRUE(LinkRequests().empty());
    EXPECT_EQ(m_opened, std::vector<std::string>{platform::LocalFileUrl(picture)});
    EXPECT_TRUE(m_asked.empty());
}

TEST_F(OpenLinkTest, WarnsBeforeOtherFiles) {
    std::string exe = MakeFile("setup.exe");
    OpenLink(exe);
    ASSERT_EQ(m_asked.size(), 1u);
    EXPECT_EQ(m_asked[0].Text, Warning(exe));
    EXPECT_EQ(m_asked[0].Kind, kMsgConfirm);
    EXPECT_EQ(m_asked[0].OptionalId, 15);
    EXPECT_EQ(m_asked[0].DefaultButton, kBtnNo);
    // The default button is a shared preset, set to No for this one question; left there, it would
    // carry over to the next box.
    EXPECT_EQ(MessageDlgInfo().DefaultButton, kNoButton) << "the preset is put back";
    EXPECT_TRUE(m_opened.empty()) << "No opens nothing";

    Answer(TMessageAnswer(kResultYes));
    OpenLink(exe);
    EXPECT_EQ(m_opened, std::vector<std::string>{platform::LocalFileUrl(exe)})
        << "the desktop gets a URL, not a command line";

    m_asked.clear();
    m_opened.clear();
    // An ending on the quiet list opens without a question, whatever its case.
    std::string song = MakeFile("song.MP3");
    OpenLink(song);
    EXPECT_TRUE(m_asked.empty());
    EXPECT_EQ(m_opened, std::vector<std::string>{platform::LocalFileUrl(song)});
}

TEST_F(OpenLinkTest, CodeIsConfirmedWhateverWasRemembered) {
    fs::perms exec = fs::perms::owner_all;
    struct Case {
        std::string Target;
        bool Runs;
        const char* Why;
    };
    // "\x7f" and "ELF" are separate literals because E is a hex digit and would be read as part of
    // the escape. The first five rows show that mode, first line and ending are judged separately:
    // "run.txt" counts through its "#!" and "page.html" through its mode. "run.sh" counts by name
    // without existing, and a ".zip" counts once it lies on another host.
    std::vector<Case> cases = {
        {MakeFile("tool", "\x7f" "ELF", exec), true, "executable bit"},
        {MakeFile("run.txt", "#!/bin/sh\necho\n"), true, "interpreter line"},
        {MakeFile("launcher.desktop", "[Desktop Entry]\n"), true, "desktop entry"},
        {MakeFile("page.pl", "print 1;"), true, "script on the quiet list"},
        {MakeFile("page.html", "<p>", exec), true, "quiet extension, executable"},
        {"x-custom-handler:do?it", true, "unknown scheme"},
        {"file:///nonexistent/run.sh", true, "file URL of a script"},
        {"file://otherhost/share/a.zip", true, "file URL on another host"},
        {MakeFile("archive.zip"), false, "plain file"},
        {MakeFile("notes.txt"), false, "document"},
        {"http://localhost/x", false, "known scheme"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Why);
        EXPECT_EQ(CouldRunCode(c.Target), c.Runs);
    }

    // A remembered Yes silences the warning for plain files only.
    RememberedOpenAnswer() = 0x80 | kBtnYes;
    // With a remembered Yes and a scripted No, the two groups come out opposite: code is asked
    // about once and not opened, while the rest opens without a question.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Why);
        m_asked.clear();
        m_opened.clear();
        Answer(TMessageAnswer(kResultNo));
        OpenLink(c.Target);
        EXPECT_EQ(m_asked.size(), c.Runs ? 1u : 0u);
        EXPECT_EQ(m_opened.empty(), c.Runs);
        // The No given for code must not replace the Yes remembered for plain files.
        EXPECT_EQ(RememberedOpenAnswer(), 0x80 | kBtnYes) << "the remembered answer is kept";
    }

    // Confirmed code opens as a URL.
    m_opened.clear();
    Answer(TMessageAnswer(kResultYes));
    OpenLink("x-custom-handler:do?it");
    EXPECT_EQ(m_opened, std::vector<std::string>{"x-custom-handler:do?it"});
}

TEST_F(OpenLinkTest, FileUrlThatLooksLikeAnAddressIsStillConfirmed) {
    std::string script = MakeFile("evil.sh", "#!/bin/sh\n");
    // The path begins with a slash, so the URL has three and names no host.
    std::string url = "file://" + script;
    // The test means something only if the URL passes as an address. It must be checked for code
    // before it can go to the desktop as one.
    ASSERT_TRUE(IsInternetAddress(url));
    OpenLink(url);
    ASSERT_EQ(m_asked.size(), 1u);
    // The warning shows the link as it was given, not the path taken out of it.
    EXPECT_EQ(m_asked[0].Text, Warning(url));
    EXPECT_TRUE(m_opened.empty());
}

TEST_F(OpenLinkTest, AnswerRememberedNowIsKept) {
    std::string exe = MakeFile("setup.exe");
    // The second argument stands for the ticked box that remembers the answer.
    Answer(TMessageAnswer(kResultYes, true));
    OpenLink(exe);
    EXPECT_EQ(RememberedOpenAnswer(), 0x80 | kBtnYes);
    m_asked.clear();
    // A ".zip" is not on the quiet list, so the silence here comes from the remembered Yes.
    OpenLink(MakeFile("a.zip"));
    EXPECT_TRUE(m_asked.empty()) << "plain files follow the remembered answer";
    OpenLink(exe);
    EXPECT_EQ(m_asked.size(), 1u) << "code is asked again";
}

// Two boxes are expected: the warning, answered Yes, and then the error. For a file, NotFound is
// reported, unlike for a web address.
TEST_F(OpenLinkTest, FailureToOpenAFileIsReported) {
    Answer(TMessageAnswer(kResultYes));
    Desktop(platform::TDesktopOpenResult::NotFound);
    OpenLink("/gone/old.zip");
    ASSERT_EQ(m_asked.size(), 2u);
    EXPECT_EQ(m_asked[1].Text, "Unable to open \"/gone/old.zip\".\rHyperlink might be associated with an obsolete file.");
}

// The target goes through both messages. If either used it as a format string, "%s%d%n" would be
// taken as conversions for arguments that were not passed.
TEST_F(OpenLinkTest, PercentSignsInTargetsAreText) {
    Answer(TMessageAnswer(kResultYes));
    Desktop(platform::TDesktopOpenResult::Failed);
    OpenLink("/tmp/%s%d%n.zip");
    ASSERT_EQ(m_asked.size(), 2u);
    EXPECT_EQ(m_asked[0].Text, Warning("/tmp/%s%d%n.zip"));
    EXPECT_EQ(m_asked[1].Text, "Unable to open \"/tmp/%s%d%n.zip\".\rHyperlink might be associated with an obsolete file.");
}

// Gives each test a folder for real shortcut files and removes it afterwards; no dialogs or
// desktop are involved.
class LinkFilesTest : public testing::Test {
protected:
    void SetUp() override {
        m_folder = fs::temp_directory_path() / ("linkfiles-" + std::to_string(::getpid()));
        fs::create_directories(m_folder);
    }
    void TearDown() override { fs::remove_all(m_folder); }
    fs::path m_folder;
};

TEST_F(LinkFilesTest, ShellLinks) {
    // The ending of the last path part decides, in either case. A bare "desktop" has no ending,
    // and a folder named "x.desktop" does not make the file in it a link.
    EXPECT_TRUE(IsShellLinkFile("/a/b.desktop"));
    EXPECT_TRUE(IsShellLinkFile("B.DESKTOP"));
    EXPECT_FALSE(IsShellLinkFile("b.desktop.txt"));
    EXPECT_FALSE(IsShellLinkFile("desktop"));
    EXPECT_FALSE(IsShellLinkFile("/x.desktop/file"));

    std::string link = (m_folder / "My doc.desktop").string();
    ASSERT_TRUE(CreateShellLink(link, "/home/u/My doc.rtf", "", "/home/u", "A document"));
    std::string target;
    ReadShellLinkTarget(link, target);
    EXPECT_EQ(target, "/home/u/My doc.rtf");

    // A stored name in the arguments wins over the path.
    std::string stored = "%Letters/a b.rtf";
    // Makes sure that decoding changes the name; otherwise the checks below could not tell a
    // decoded target from a copied one.
    ASSERT_NE(DecodeStoredFileName(stored), stored);
    ASSERT_TRUE(CreateShellLink(link, "/old/drive/Letters/a b.rtf", stored, "/old/drive", ""));
    ReadShellLinkTarget(link, target);
    EXPECT_EQ(target, DecodeStoredFileName(stored));

    // The same through an application entry, as for a link to a program.
    std::string program = (m_folder / "quillane").string();
    // Unlike the documents above, this target exists and is executable, so the link is one that
    // starts a program with arguments.
    std::ofstream(program) << "#!/bin/sh\n";
    fs::permissions(program, fs::perms::owner_all);
    ASSERT_TRUE(CreateShellLink(link, program, stored, m_folder.string(), ""));
    ReadShellLinkTarget(link, target);
    EXPECT_EQ(target, DecodeStoredFileName(stored));
    // The same program with empty arguments: there is no stored name to prefer, so the program
    // itself is the target.
    ASSERT_TRUE(CreateShellLink(link, program, "", m_folder.string(), ""));
    ReadShellLinkTarget(link, target);
    EXPECT_EQ(target, program);

    std::string missing = (m_folder / "none.desktop").string();
    // When no target can be read, because the file is missing or is no desktop entry, the link's
    // own name comes back, so the caller always has something to open.
    ReadShellLinkTarget(missing, target);
    EXPECT_EQ(target, missing);
    std::string notALink = (m_folder / "text.desktop").string();
    std::ofstream(notALink) << "hello\n";
    ReadShellLinkTarget(notALink, target);
    EXPECT_EQ(target, notALink);
}

TEST_F(LinkFilesTest, InternetShortcuts) {
    std::string file = (m_folder / "site.url").string();
    // The first "URL=" line wins, its value runs to the line end including the second "=", and the
    // "\r" is dropped.
    std::ofstream(file, std::ios::binary) << "[InternetShortcut]\r\nIconIndex=0\r\nURL=http://a.org/x=1\r\nURL=http://b\r\n";
    std::string none = (m_folder / "none.url").string();
    // The key is matched by case, so "url=" is not found and the row expects an empty result.
    std::ofstream(none, std::ios::binary) << "[InternetShortcut]\r\nurl=http://lower\r\n";

    struct Case {
        std::string File;
        const char* Text; // null: read the file
        const char* Url;
    };
    // Text that is passed in takes the place of the file, even when the file holds an address.
    // Text without a "URL=" line is returned whole, while a file without one gives an empty
    // string.
    for (const Case& c : std::vector<Case>{
             {file, nullptr, "http://a.org/x=1"},
             {none, nullptr, ""},
             {(m_folder / "missing.url").string(), nullptr, ""},
             {"", "[X]\nURL=http://given\n", "http://given"},
             {file, "no address here", "no address here"},
             {"", "URL=", ""},
         }) {
        SCOPED_TRACE(c.Text ? c.Text : c.File.c_str());
        std::string text = c.Text ? c.Text : "";
        // The result must be overwritten in every row, also when the file is missing.
        std::string url = "stale";
        ReadInternetShortcutUrl(c.File, c.Text ? &text : nullptr, url);
        EXPECT_EQ(url, c.Url);
    }
}

TEST(WebLinksFolderTest, BrowseForFolder) {
    std::string seenTitle, seenStart;
    bool pick = false;
    // The picker refers to the local variables of this test, so it is taken away again at the end.
    platform::SetFolderPicker([&](const std::string& title, const std::string& start, std::string& folder) {
        seenTitle = title;
        seenStart = start;
        if (pick)
            folder = "/chosen/folder";
        return pick;
    });
    std::string folder = "/home/u/docs/file.rtf";
    // A cancelled choice returns false and leaves folder untouched. The picker starts in
    // "/home/u/docs", the folder part of the name passed in.
    EXPECT_FALSE(BrowseForFolder("Pick one", folder));
    EXPECT_EQ(folder, "/home/u/docs/file.rtf");
    EXPECT_EQ(seenTitle, "Pick one");
    EXPECT_EQ(seenStart, "/home/u/docs");

    pick = true;
    EXPECT_TRUE(BrowseForFolder("Pick one", folder));
    EXPECT_EQ(folder, "/chosen/folder");
    platform::SetFolderPicker(nullptr);
}

} // namespace
