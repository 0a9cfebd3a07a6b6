// A user's day with the real program: writing and formatting a document,
// saving it in each format, finding and replacing, printing to a PDF file,
// leaving the program with and without unsaved edits, the recent list, a
// crash and the restore, a second start, and the idle program.
#include "SessionSupport.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <csignal>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace session;
using namespace std::chrono_literals;

// The commands of the main menu's items these tests choose.
constexpr int kFileExit = 360;
constexpr int kInsertFootnote = 5050;
constexpr int kFormatList = 9315;
constexpr int kToolsWordCount = 600;
constexpr int kViewDraft = 8100;
constexpr int kViewPrintLayout = 8101;

class UserDayTest : public SessionTest {
protected:
    // Starts the program on a document and waits for its window.
    std::string Open(const std::string& file) {
        StartProgram({file});
        const std::string window = WaitForMainWindow(fs::path(file).filename().string());
        if (!window.empty())
            Activate(window);
        return window;
    }
    // Save As through the dialog: the file type chosen by its place in the
    // type list (Down presses from the first, Rich Text Format), then the
    // full name typed over the proposed one.
    void SaveAs(const std::string& path, int typeDowns) {
        Keys("F12");
        const std::optional<TWindow> dialog = WaitForWindowNamed("Save Document As");
        ASSERT_TRUE(dialog) << "Save As never opened";
        if (typeDowns > 0) {
            Keys("Tab Home");
            for (int i = 0; i < typeDowns; ++i)
                Keys("Down");
            Keys("shift+Tab");
        }
        Keys("ctrl+a");
        Type(path);
        Keys("Return");
        ASSERT_TRUE(WaitForWindowGone(dialog->Id)) << "Save As stayed open";
        ASSERT_TRUE(WaitUntil([&] { return fs::exists(path) && fs::file_size(path) > 0; })) << path;
    }
    // Where the program asks for a name on saving (a restored copy), the
    // same name, and Yes to replacing it.
    void AnswerSaveAs(const std::string& path) {
        const std::optional<TWindow> saveAs = WaitForWindowNamed("Save Document As", 3000ms);
        if (!saveAs)
            return;
        Keys("ctrl+a");
        Type(path);
        Keys("Return");
        // The file dialog's own question whether to replace the file.
        if (WaitForWindow([&](const TWindow& w) { return w.Id != saveAs->Id && w.Name.rfind("Save Do", 0) == 0; },
                          3000ms))
            Keys("alt+y");
        WaitForWindowGone(saveAs->Id);
    }
    // The program's own folder of temporary files (safe copies among them).
    std::string TempFolder() const { return Folder() + "/cache/quillane/tmp"; }
};

// Typing, bold, a list, a footnote, and the document saved as RTF, DOCX and
// DOC: each file read back holds the text and its formatting. The title
// follows each Save As.
TEST_F(UserDayTest, AWrittenDocumentSavedInEachFormatReadsBackWhole) {
    StartProgram();
    const std::string main = WaitForMainWindow();
    ASSERT_FALSE(main.empty());
    Activate(main);
    Type("Plain words ");
    Keys("ctrl+b");
    Type("strong");
    Keys("ctrl+b");
    Keys("Return");
    Type("Listed item");
    // Format > List..., "Simple bulleted", OK.
    Keys(MenuKeys(kFormatList));
    const std::optional<TWindow> list = WaitForWindow([](const TWindow& w) { return w.Name.rfind("List", 0) == 0; });
    ASSERT_TRUE(list) << "Format > List... never opened";
    const TGeometry g = Geometry(list->Id);
    const int r = ScreenRatio(); // the offsets are the dialog's own pixels
    Click(g.X + 175 * r, g.Y + 15 * r);
    Grab("list-dialog");
    Keys("Return");
    ASSERT_TRUE(WaitForWindowGone(list->Id));
    // Insert > Footnote..., OK, and the note's text.
    Keys("End");
    Keys(MenuKeys(kInsertFootnote));
    const std::optional<TWindow> note = WaitForWindowNamed("Footnote");
    ASSERT_TRUE(note) << "Insert > Footnote... never opened";
    Keys("Return");
    ASSERT_TRUE(WaitForWindowGone(note->Id));
    Type("A note");
    Grab("written");

    struct TCase {
        const char* Name;
        int TypeDowns;
        const char* Magic;
    };
    for (const TCase& c : {TCase{"day.rtf", 0, "{\\rtf"}, TCase{"day.docx", 2, "PK"},
                           TCase{"day.doc", 1, "\xD0\xCF\x11\xE0"}}) {
        SCOPED_TRACE(c.Name);
        const std::string path = Home() + "/" + c.Name;
        SaveAs(path, c.TypeDowns);
        EXPECT_EQ(ReadFile(path).rfind(c.Magic, 0), 0u) << "written in another format";
        EXPECT_TRUE(WaitUntil([&] { return WindowName(main).find(c.Name) != std::string::npos; }, 5000ms))
            << "the title after Save As: " << WindowName(main);
        const std::optional<TDocumentFacts> facts = ReadDocument(path);
        ASSERT_TRUE(facts) << "our reader cannot open it";
        EXPECT_NE(facts->Text.find("Plain words strong"), std::string::npos) << facts->Text;
        EXPECT_NE(facts->Text.find("Listed item"), std::string::npos) << facts->Text;
        EXPECT_TRUE(facts->BoldSomewhere);
        EXPECT_EQ(facts->ListParagraphs, 1);
        EXPECT_NE(facts->NoteText.find("A note"), std::string::npos) << facts->NoteText;
    }
}

// File > Exit with nothing to save ends the program at once.
TEST_F(UserDayTest, ExitWithoutEditsEndsAtOnce) {
    const std::string file = Write("calm.rtf", "{\\rtf1 Calm\\par}");
    TChild& program = StartProgram({file});
    const std::string main = WaitForMainWindow("calm.rtf");
    ASSERT_FALSE(main.empty());
    Activate(main);
    Keys(MenuKeys(kFileExit));
    const std::optional<int> status = program.WaitForExit(10000ms);
    ASSERT_TRUE(status) << "still running after File > Exit";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
}

// File > Exit with an unsaved edit asks; each answer does what it says.
struct TExitAnswer {
    const char* Name;
    const char* Keys;
    bool Ends;
    bool Saved;
};

void PrintTo(const TExitAnswer& answer, std::ostream* out) { *out << answer.Name; }

class ExitQuestionTest : public UserDayTest, public testing::WithParamInterface<TExitAnswer> {};

TEST_P(ExitQuestionTest, ExitWithAnUnsavedEditAsksFirst) {
    const TExitAnswer& answer = GetParam();
    const std::string original = "{\\rtf1 Draft\\par}";
    const std::string file = Write("draft.rtf", original);
    TChild& program = StartProgram({file});
    const std::string main = WaitForMainWindow("draft.rtf");
    ASSERT_FALSE(main.empty());
    Activate(main);
    Type("Edited ");
    Keys(MenuKeys(kFileExit));
    const std::optional<TWindow> question = WaitForWindowNamed("Confirm", 5000ms);
    if (!question) {
        program.WaitForExit(2000ms);
        FAIL() << "File > Exit asked nothing; the program " << (program.Running() ? "runs on" : "ended")
               << " and the file " << (ReadFile(file) == original ? "lost the edit" : "changed");
    }
    Activate(question->Id);
    Keys(answer.Keys);
    if (answer.Ends) {
        const std::optional<int> status = program.WaitForExit(10000ms);
        ASSERT_TRUE(status) << "still running after the answer";
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    } else {
        ASSERT_TRUE(WaitForWindowGone(question->Id));
        EXPECT_TRUE(program.Running());
        EXPECT_TRUE(FindWindow([&](const TWindow& w) { return w.Id == main; })) << "the main window went";
    }
    EXPECT_EQ(DocumentText(file).find("Edited Draft") != std::string::npos, answer.Saved) << DocumentText(file);
}

INSTANTIATE_TEST_SUITE_P(Answers, ExitQuestionTest,
                         testing::Values(TExitAnswer{"Yes", "alt+y", true, true},
                                         TExitAnswer{"No", "alt+n", true, false},
                                         TExitAnswer{"Cancel", "Escape", false, false}),
                         [](const testing::TestParamInfo<TExitAnswer>& info) { return info.param.Name; });

// A document closed comes back from the recent list at the end of the File
// menu (the last three items: the document, "Remove Obsolete", "Remove All").
TEST_F(UserDayTest, AClosedDocumentReopensFromTheRecentList) {
    const std::string file = Write("recent.rtf", "{\\rtf1 Remember me\\par}");
    const std::string main = Open(file);
    ASSERT_FALSE(main.empty());
    Keys("ctrl+w");
    ASSERT_TRUE(WaitUntil([&] { return WindowName(main).find("recent.rtf") == std::string::npos; }))
        << "the document never closed: " << WindowName(main);
    Keys("alt+f Up Up Up Return");
    EXPECT_TRUE(WaitUntil([&] { return WindowName(main).find("recent.rtf") != std::string::npos; }))
        << "not reopened: " << WindowName(main);
}

// Edit > Replace: every match replaced, the document saved and read back.
TEST_F(UserDayTest, ReplaceAllChangesEveryMatchAndTheSavedFile) {
    const std::string file = Write("replace.rtf", "{\\rtf1 one two one three one\\par}");
    const std::string main = Open(file);
    ASSERT_FALSE(main.empty());
    Keys("ctrl+h");
    const std::optional<TWindow> dialog = WaitForWindowNamed("Replace");
    ASSERT_TRUE(dialog) << "Edit > Replace never opened";
    Keys("ctrl+a");
    Type("one");
    const TGeometry g = Geometry(dialog->Id);
    // The "Replace with" box, below the "Find what" box.
    const int r = ScreenRatio(); // the offsets are the dialog's own pixels
    Click(g.X + 200 * r, g.Y + 113 * r);
    Type("six");
    Grab("replace-filled");
    // "Replace All", right of the "Replace with" box.
    Click(g.X + 396 * r, g.Y + 116 * r);
    // A question or report may follow; whatever comes is answered by Enter
    // until the Find / Replace window is the newest again.
    WaitUntil([&] {
        const std::string focus = FocusedWindow();
        if (focus == dialog->Id)
            return true;
        if (WindowName(focus).find("Replace") == std::string::npos && focus != main)
            Keys("Return");
        return false;
    }, 5000ms);
    Grab("replaced");
    Keys("Escape");
    EXPECT_TRUE(WaitForWindowGone(dialog->Id)) << "Esc did not close Find / Replace";
    Activate(main);
    Keys("ctrl+s");
    const bool saved =
        WaitUntil([&] { return DocumentText(file).find("six two six three six") != std::string::npos; }, 10000ms);
    Grab("saved");
    EXPECT_TRUE(saved) << DocumentText(file);
}

// File > Print to the file printer; the PDF's text holds the list bullets
// that the screen shows.
TEST_F(UserDayTest, PrintingToAPdfFileKeepsTheTextAndTheBullets) {
    if (Shell("command -v pdftotext").empty())
        GTEST_SKIP() << "pdftotext is missing: tools/setup installs poppler-utils";
    const std::string file = Write("bullets.rtf",
                                   "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}{\\f1\\fcharset2 Symbol;}}"
                                   "\\pard Groceries\\par"
                                   "{\\pntext\\f1\\'B7\\tab}{\\*\\pn\\pnlvlblt\\pnf1\\pnindent360{\\pntxtb\\'B7}}"
                                   "\\fi-360\\li720 Apples\\par"
                                   "{\\pntext\\f1\\'B7\\tab}{\\*\\pn\\pnlvlblt\\pnf1\\pnindent360{\\pntxtb\\'B7}}"
                                   "\\fi-360\\li720 Pears\\par}");
    const std::string main = Open(file);
    ASSERT_FALSE(main.empty());
    Keys("ctrl+p");
    const std::optional<TWindow> print = WaitForWindow([](const TWindow& w) { return w.Name.rfind("Print", 0) == 0; });
    ASSERT_TRUE(print) << "File > Print never opened";
    Keys("Return");
    const std::optional<TWindow> target = WaitForWindowNamed("Print to File");
    ASSERT_TRUE(target) << "no file name asked for the file printer";
    const std::string pdf = Home() + "/printed.pdf";
    Keys("ctrl+a");
    Type(pdf);
    Keys("Return");
    ASSERT_TRUE(WaitUntil([&] {
        return fs::exists(pdf) && Shell("pdfinfo " + Quote(pdf)).find("Pages:") != std::string::npos;
    }))
        << "no PDF written";
    const std::string text = Shell("pdftotext -layout " + Quote(pdf) + " -");
    EXPECT_NE(text.find("Groceries"), std::string::npos) << text;
    EXPECT_NE(text.find("\xE2\x80\xA2 Apples"), std::string::npos) << "no bullet before Apples:\n" << text;
    EXPECT_NE(text.find("\xE2\x80\xA2 Pears"), std::string::npos) << "no bullet before Pears:\n" << text;
}

// A killed program leaves the safe copy of its unsaved edit; the next start
// asks whether to restore it, and Yes brings the edit back.
TEST_F(UserDayTest, AKilledProgramsEditIsRestoredOnTheNextStart) {
    // Safe copies every minute, the shortest interval a user can choose.
    WriteSettings({{"LoadSave", {"i:AutoSave=1"}}});
    const std::string file = Write("crash.rtf", "{\\rtf1 Before\\par}");
    TChild& program = StartProgram({file});
    const std::string main = WaitForMainWindow("crash.rtf");
    ASSERT_FALSE(main.empty());
    Activate(main);
    Type("Unsaved ");
    // A safe copy (a ".qvd" file; the program's other temporary files are
    // ".tmp") is made as an empty file first and written through a
    // temporary one: it is there once it has content and the write is over.
    const auto safeCopies = [&] {
        int count = 0;
        bool writing = false;
        std::error_code ec;
        for (fs::directory_iterator it(TempFolder(), ec), end; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            writing |= name.rfind(".~Qul", 0) == 0;
            if (name.rfind("~Qul", 0) == 0 && it->path().extension() == ".qvd" && it->is_regular_file() &&
                it->file_size() > 0)
                ++count;
        }
        return writing ? 0 : count;
    };
    ASSERT_TRUE(WaitUntil([&] { return safeCopies() > 0; }, 100000ms, 250ms)) << "no safe copy after a minute";
    program.Kill(SIGKILL);

    TChild& next = StartProgram();
    const std::optional<TWindow> question = WaitForWindowNamed("Confirm");
    ASSERT_TRUE(question) << "the next start offered no restore";
    Activate(question->Id);
    Keys("alt+y");
    const std::string window = WaitForMainWindow("crash");
    Grab("restored");
    ASSERT_FALSE(window.empty()) << "nothing restored";
    Activate(window);
    Keys("ctrl+s");
    AnswerSaveAs(file);
    EXPECT_TRUE(WaitUntil([&] { return DocumentText(file).find("Unsaved Before") != std::string::npos; }))
        << DocumentText(file);
    EXPECT_TRUE(next.Running());
}

// While the running program shows a question, a second start cannot hand it
// its file: it opens a window of its own at once, without a wait.
TEST_F(UserDayTest, ASecondStartWhileAQuestionIsUpOpensItsOwnWindowAtOnce) {
    const std::string first = Write("first.rtf", "{\\rtf1 First\\par}");
    const std::string second = Write("second.rtf", "{\\rtf1 Second\\par}");
    const std::string main = Open(first);
    ASSERT_FALSE(main.empty());
    Type("x");
    Keys("ctrl+w");
    ASSERT_TRUE(WaitForWindowNamed("Confirm")) << "closing an edited document asked nothing";
    const auto start = std::chrono::steady_clock::now();
    TChild& other = StartProgram({second});
    const std::string window = WaitForMainWindow("second.rtf");
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    ASSERT_FALSE(window.empty()) << "the second start showed no window";
    EXPECT_NE(window, main);
    EXPECT_TRUE(other.Running());
    EXPECT_LT(waited.count(), 3000 * SlowBuildFactor()) << "the second window took " << waited.count() << " ms";
}

// The same while the start-up question about the safe copies a crash left
// is up, before any document is open.
TEST_F(UserDayTest, ASecondStartWhileTheRestoreQuestionIsUpOpensItsOwnWindowAtOnce) {
    fs::create_directories(TempFolder());
    std::ofstream(TempFolder() + "/~Qul1.qvd") << "{\\rtf1 Left behind\\par}";
    const std::string second = Write("second.rtf", "{\\rtf1 Second\\par}");
    StartProgram();
    ASSERT_TRUE(WaitForWindowNamed("Confirm")) << "no restore question";
    const auto start = std::chrono::steady_clock::now();
    TChild& other = StartProgram({second});
    const std::string window = WaitForMainWindow("second.rtf");
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    Grab("second-start");
    ASSERT_FALSE(window.empty()) << "the second start showed no window; it " << (other.Running() ? "runs" : "ended");
    EXPECT_TRUE(other.Running());
    EXPECT_LT(waited.count(), 3000 * SlowBuildFactor()) << "the second window took " << waited.count() << " ms";
}

// Select All and Delete on a document with footnotes empties it; the
// document stays open and no error comes up.
TEST_F(UserDayTest, DeletingAllOfADocumentWithFootnotesKeepsItOpen) {
    const fs::path source = fs::path(QUL_SHARED_DIR) / "corpus/rtf/pandoc__writer.rtf";
    if (!fs::exists(source))
        GTEST_SKIP() << source << " is missing";
    const std::string file = Home() + "/writer.rtf";
    fs::copy_file(source, file);
    const std::string main = Open(file);
    ASSERT_FALSE(main.empty());
    // The selection shows as text on black across the page: far more ink
    // than the text alone.
    const TGeometry g = Geometry(main);
    const auto ink = [&](const std::string& name) {
        const int r = ScreenRatio();
        return InkIn(Grab(name), g.X + g.Width / 4, g.Y + 200 * r, g.Width / 2, 300 * r);
    };
    // The page is drawn first: before that the window is black.
    double unselected = 1;
    ASSERT_TRUE(WaitUntil([&] { return (unselected = ink("unselected")) < 0.3; }, 10000ms, 200ms))
        << "the page was never drawn";
    Keys("ctrl+a");
    ASSERT_TRUE(WaitUntil([&] { return ink("selected") > unselected + 0.1; }, 10000ms, 200ms))
        << "Select All showed no selection";
    Keys("Delete");
    const std::optional<TWindow> other = WaitForWindow([&](const TWindow& w) { return w.Id != main; }, 3000ms);
    Grab("deleted");
    EXPECT_FALSE(other) << "\"" << other->Name << "\" came up";
    EXPECT_NE(WindowName(main).find("writer.rtf"), std::string::npos) << "the document closed: " << WindowName(main);
}

// After a command that reports its progress in the status bar, the status
// bar shows the caret's place again, as it did before.
TEST_F(UserDayTest, TheStatusBarReturnsToThePositionAfterACommand) {
    const std::string file = Write("status.rtf", "{\\rtf1 Count these four words.\\par}");
    const std::string main = Open(file);
    ASSERT_FALSE(main.empty());
    const TGeometry g = Geometry(main);
    // The status bar's first panels: page and section, then the caret's place.
    const auto strip = [&](const std::string& name) {
        const std::string grab = Grab(name);
        const std::string out = Folder() + "/grabs/" + name + "-strip.png";
        const int r = ScreenRatio();
        Shell("convert " + Quote(grab) + " -crop " + std::to_string(260 * r) + "x" + std::to_string(18 * r) + "+" +
              std::to_string(g.X) + "+" + std::to_string(g.Y + g.Height - 20 * r) + " +repage " + Quote(out));
        return out;
    };
    const auto same = [&](const std::string& a, const std::string& b) {
        return Shell("convert " + Quote(a) + " " + Quote(b) +
                     " -compose difference -composite -colorspace Gray -format '%[fx:maxima]' info:") == "0";
    };
    const auto drawn = [&](const std::string& a) {
        return Shell("convert " + Quote(a) + " -colorspace Gray -format '%[fx:standard_deviation>0.01]' info:") == "1";
    };
    // The panels are drawn once two grabs in a row show the same panels.
    std::string before;
    int round = 0;
    ASSERT_TRUE(WaitUntil([&] {
        const std::string again = strip("before-" + std::to_string(round++));
        const bool settled = !before.empty() && drawn(again) && same(before, again);
        before = again;
        return settled;
    }, 10000ms, 300ms));
    // Tools > Word Count..., then Esc.
    Keys(MenuKeys(kToolsWordCount));
    const std::optional<TWindow> count = WaitForWindowNamed("Statistics");
    ASSERT_TRUE(count) << "Tools > Word Count... never opened";
    Keys("Escape");
    ASSERT_TRUE(WaitForWindowGone(count->Id));
    EXPECT_TRUE(WaitUntil([&] { return same(before, strip("after")); }, 3000ms, 200ms))
        << "the status bar kept the command's report; see grabs/after.png";
}

// The list markers come back with Print Layout after a look at the
// document in Draft view: the page shows what it showed before.
TEST_F(UserDayTest, ListMarkersSurviveDraftView) {
    // The caret waits in an indented paragraph well below the list, out of
    // the compared part of the page.
    const std::string file = Write("markers.rtf",
                                   "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}{\\f1\\fcharset2 Symbol;}}"
                                   "{\\pntext\\f1\\'B7\\tab}{\\*\\pn\\pnlvlblt\\pnf1\\pnindent360{\\pntxtb\\'B7}}"
                                   "\\fi-360\\li720 Apples\\par"
                                   "{\\pntext\\f1\\'B7\\tab}{\\*\\pn\\pnlvlblt\\pnf1\\pnindent360{\\pntxtb\\'B7}}"
                                   "\\fi-360\\li720 Pears\\par"
                                   "\\pard\\sb3000\\li5000 \\par}");
    const std::string main = Open(file);
    ASSERT_FALSE(main.empty());
    Keys("ctrl+End");
    const TGeometry g = Geometry(main);
    const auto page = [&](const std::string& name) {
        const std::string grab = Grab(name);
        const std::string out = Folder() + "/grabs/" + name + "-page.png";
        const int r = ScreenRatio();
        Shell("convert " + Quote(grab) + " -crop " + std::to_string(g.Width) + "x" + std::to_string(200 * r) + "+" +
              std::to_string(g.X) + "+" + std::to_string(g.Y + 150 * r) + " +repage " + Quote(out));
        return out;
    };
    const auto same = [&](const std::string& a, const std::string& b) {
        return Shell("convert " + Quote(a) + " " + Quote(b) +
                     " -compose difference -composite -colorspace Gray -format '%[fx:maxima]' info:") == "0";
    };
    // A page is drawn when it holds both paper and ink: a window still
    // black from the X server looks settled too.
    const auto drawn = [&](const std::string& a) {
        return Shell("convert " + Quote(a) + " -colorspace Gray -format '%[fx:maxima-minima>0.5]' info:") == "1";
    };
    std::string before = page("layout");
    ASSERT_TRUE(WaitUntil([&] {
        const std::string again = page("layout");
        const bool settled = drawn(again) && same(before, again);
        before = again;
        return settled;
    }, 10000ms, 300ms));
    Keys(MenuKeys(kViewDraft));
    ASSERT_TRUE(WaitUntil([&] { return !same(before, page("draft")); }, 5000ms, 200ms)) << "Draft view showed nothing new";
    Keys(MenuKeys(kViewPrintLayout));
    EXPECT_TRUE(WaitUntil([&] { return same(before, page("layout-again")); }, 5000ms, 200ms))
        << "the page differs from before Draft view; see grabs/layout-page.png and grabs/layout-again-page.png";
}

// An idle window with a document and both rulers uses no processor time to
// speak of, and its memory stays where it is.
TEST_F(UserDayTest, AnIdleWindowStaysIdle) {
    const std::string file = Write("idle.rtf", "{\\rtf1 Nothing happens here.\\par}");
    TChild& program = StartProgram({file});
    const std::string main = WaitForMainWindow("idle.rtf");
    ASSERT_FALSE(main.empty());
    // Start-up work (layout, spelling in the background) settles first: two
    // seconds in a row in which the program used next to no processor time.
    std::optional<TProcessUse> before = ProcessUse(program.Pid());
    int quietSeconds = 0;
    ASSERT_TRUE(WaitUntil([&] {
        std::this_thread::sleep_for(1s);
        const std::optional<TProcessUse> now = ProcessUse(program.Pid());
        quietSeconds = before && now && now->CpuSeconds - before->CpuSeconds < 0.05 ? quietSeconds + 1 : 0;
        before = now;
        return quietSeconds >= 2;
    }, 30000ms, 0ms)) << "the start-up work never ended";
    std::this_thread::sleep_for(5s);
    const std::optional<TProcessUse> after = ProcessUse(program.Pid());
    ASSERT_TRUE(before && after);
    const double cpu = after->CpuSeconds - before->CpuSeconds;
    const double grown = double(after->ResidentBytes - before->ResidentBytes) / (1024 * 1024);
    EXPECT_LT(cpu, 0.25) << "CPU seconds in 5 s of idling";
    EXPECT_LT(grown, 1.0) << "MiB the resident memory grew in 5 s of idling";
}

} // namespace
