#include "ProgramTestSupport.h"
#include "document/Document.h"
#include "document/Line.h"
#include "document/Page.h"
#include "document/Paragraph.h"
#include "editing/EditOperations.h"
#include "editing/OperationEntry.h"
#include "editing/Primitives.h"
#include "files/FormatCodes.h"
#include "files/OutputWriter.h"
#include "files/SaveCommands.h"
#include "foundation/dialogs/ExtDialogs.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/system/Files.h"
#include "foundation/system/Instances.h"
#include "foundation/system/UserActivity.h"
#include "foundation/ui/MessageBoxes.h"
#include "platform/Clock.h"
#include "platform/EventLoopHooks.h"
#include "shell/BackgroundSpelling.h"
#include "shell/DocBar.h"
#include "shell/DocDispatcher.h"
#include "shell/MainForm.h"
#include "shell/Program.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <optional>
#include <stdexcept>

namespace {

namespace fs = std::filesystem;

// The test's clock on top of the program's: it moves only when told to.
class TTestClock {
public:
    TTestClock() {
        platform::SetTickSource([this] { return Now; });
    }
    ~TTestClock() { platform::SetTickSource(nullptr); }
    TTestClock(const TTestClock&) = delete;
    TTestClock& operator=(const TTestClock&) = delete;
    uint64_t Now = 10'000'000;
};

std::string ParText(const TDoc& doc, int32_t par) {
    const TMemory& t = doc.Par(par).PlainText();
    return std::string(reinterpret_cast<const char*>(t.Data()), size_t(std::max(0, t.Size() - 1)));
}

void TypeInto(TDoc& doc, const std::string& text) {
    TMemory memory;
    memory.SetData(text.data(), static_cast<int32_t>(text.size()));
    ExecuteCommand(doc, TInputTextArgs{&memory, 0});
}

std::vector<std::string> FilesIn(const std::string& folder, const std::string& ext) {
    std::vector<std::string> found;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (ext.empty() || it->path().extension() == ext)
            found.push_back(it->path().filename().string());
    std::sort(found.begin(), found.end());
    return found;
}

// Runs the program on the files with settings neither read nor written;
// `inLoop` runs in the loop once start-up is over; the documents are then
// closed without questions and the window closes.
class MainWindowTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        Folder = m_runtime + "/docs/";
        fs::create_directories(Folder);
        // An unexpected question is cancelled and recorded, never retried
        // for ever; tests that expect one put their own answers on top.
        SetMessageDialog([this](const TShownMessage& m) {
            Shown.push_back(m.Text);
            return TMessageAnswer(kResultCancel);
        });
    }
    void TearDown() override {
        OutputWriteHooks() = {};
        ProgramTest::TearDown();
    }
    std::string Write(const std::string& name, const std::string& text) {
        std::ofstream(Folder + name, std::ios::binary) << "{\\rtf1\\ansi " << text << "\\par}";
        return Folder + name;
    }
    void Run(const std::vector<std::string>& files, const std::function<void(TMainForm&, TDocDispatcher&)>& inLoop,
             const std::vector<std::string>& switches = {"-dls", "-dss"}) {
        std::vector<std::string> args{"quillane"};
        args.insert(args.end(), files.begin(), files.end());
        args.insert(args.end(), switches.begin(), switches.end());
        TProgramHooks hooks;
        hooks.InLoop = [&] {
            inLoop(*GetMainForm(), *GetDocDispatcher());
            CloseAll();
        };
        EXPECT_EQ(RunProgram(args, hooks), 0);
    }
    static void CloseAll() {
        if (TDocDispatcher* registry = GetDocDispatcher())
            while (registry->Count() > 0)
                registry->CloseDocument(*registry->Documents().back(), true);
        if (TMainForm* form = GetMainForm())
            form->Close();
    }
    // Handles events until `done` or about two seconds have passed.
    static void RunLoopUntil(const std::function<bool()>& done) {
        for (int rounds = 0; rounds < 200 && !done(); ++rounds)
            platform::ProcessEventsWaiting(10);
    }
    std::string Folder;
};

// --- Idle work -------------------------------------------------------------------

TEST_F(MainWindowTest, MessagesQueuedDuringALongOperationAppearOneAfterTheOtherOnceIdle) {
    std::vector<std::string> shown;
    bool otherShowing = false;
    SetMessageDialog([&](const TShownMessage& m) {
        shown.push_back(m.Text);
        otherShowing = otherShowing || GetMainForm()->MessageShowing == false;
        return TMessageAnswer(kResultOK);
    });
    std::vector<std::string> shownDuringOperation;
    Run({}, [&](TMainForm&, TDocDispatcher&) {
        QueueMessage("first", kMsgInformation, kButtonsOK);
        QueueMessage("second", kMsgInformation, kButtonsOK);
        shownDuringOperation = shown;
        RunLoopUntil([&] { return shown.size() >= 2; });
    }, {"-dls", "-dss", "-n"});
    EXPECT_TRUE(shownDuringOperation.empty());
    EXPECT_EQ(shown, (std::vector<std::string>{"first", "second"}));
    EXPECT_FALSE(otherShowing) << "each message is shown with MessageShowing set";
}

// A burst of changes asks for a refresh many times; the idle pass refreshes
// once. The refresh also brings the caret's line and column to the status bar.
TEST_F(MainWindowTest, TheInterfaceIsRefreshedOnceAfterABurstOfChanges) {
    // The user keeps typing: the clock stands, so background layout, which
    // waits for a pause, changes nothing meanwhile.
    TTestClock clock;
    const std::string a = Write("a.rtf", "Hello");
    int32_t refreshes = -1;
    std::string lineColumnBefore, lineColumnAfter;
    Run({a}, [&](TMainForm& form, TDocDispatcher& registry) {
        // What start-up and the window's showing asked for is done first.
        RunLoopUntil([&] { return !form.UIRefreshNeeded; });
        ASSERT_FALSE(form.UIRefreshNeeded);
        const int32_t before = form.UIRefreshCount;
        const int32_t panel = form.FindPanel(1);
        lineColumnBefore = panel >= 0 ? form.Frame().PanelText(panel) : "";
        TDoc& doc = *registry.ActiveDocument();
        NoteUserActivity();
        doc.SetCaretAt(0, 5, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
        for (int i = 0; i < 20; ++i)
            TypeInto(doc, "x");
        EXPECT_TRUE(form.UIRefreshNeeded);
        EXPECT_EQ(form.UIRefreshCount, before) << "no refresh while the changes come";
        // The first idle pass after the burst is the one measured: the
        // background spelling's own timers refresh the status bar again later,
        // sooner on a loaded machine. The window's idle work runs beneath.
        const std::function<void()> idleWork = platform::IdleHandler();
        std::optional<int32_t> afterFirstPass;
        platform::SetIdleHandler([&] {
            idleWork();
            if (!afterFirstPass)
                afterFirstPass = form.UIRefreshCount;
        });
        RunLoopUntil([&] { return afterFirstPass.has_value(); });
        platform::SetIdleHandler(idleWork);
        ASSERT_TRUE(afterFirstPass.has_value()) << "no idle pass";
        refreshes = *afterFirstPass - before;
        lineColumnAfter = panel >= 0 ? form.Frame().PanelText(panel) : "";
    });
    EXPECT_EQ(refreshes, 1);
    EXPECT_NE(lineColumnBefore, lineColumnAfter);
}

// --- Timers ----------------------------------------------------------------------

TEST_F(MainWindowTest, TimersRunWithTheWindowAndWaitForTheEndOfStartUp) {
    bool runningInLoop = false;
    Run({}, [&](TMainForm& form, TDocDispatcher&) {
        // The auto-scroll step waits for a window to pan.
        runningInLoop = form.IsTimerRunning(kTimerUpkeep) && !form.IsTimerRunning(kTimerAutoScroll) &&
                        form.IsTimerRunning(kTimerPeriodic) && !form.IsTimerRunning(kTimerDocBarHover);
        EXPECT_FALSE(form.StartupInProgress);
        // During start-up no timer job runs: the periodic pass writes nothing.
        Options().LoadSave.AutoSave = 1;
        TDoc& doc = *GetDocDispatcher()->ActiveDocument();
        TypeInto(doc, "x");
        form.StartupInProgress = true;
        form.LastSafeCopyTick = 0;
        form.OnTimer(kTimerPeriodic);
        EXPECT_TRUE(doc.SafeCopyFileName.empty());
        form.StartupInProgress = false;
    });
    EXPECT_TRUE(runningInLoop);
}

// An idle program is not woken a hundred times a second by a spell check
// that has nothing left to do; new work sets the working pace at once.
TEST_F(MainWindowTest, TheSpellStepSlowsOnceNothingIsLeftToCheck) {
    const std::string file = Write("a.rtf", "hello world");
    Run({file}, [&](TMainForm& form, TDocDispatcher& registry) {
        TDoc& doc = *registry.ActiveDocument();
        const auto slow = [&] { return form.TimerInterval(kTimerSpellStep) > 10; };
        RunLoopUntil(slow);
        EXPECT_TRUE(slow()) << "the pass over the document ended";
        RestartBackgroundSpellcheck(doc);
        EXPECT_EQ(form.TimerInterval(kTimerSpellStep), 10);
        RunLoopUntil(slow);
        EXPECT_TRUE(slow());
    });
}

TEST_F(MainWindowTest, AutoSaveWritesSafeCopiesOfModifiedDocumentsOnly) {
    TTestClock clock;
    const std::string a = Write("a.rtf", "Alpha"), b = Write("b.rtf", "Beta");
    struct TCase {
        int32_t AutoSave;
        uint64_t WaitMs;
        size_t SafeCopies;
        const char* Why;
    };
    for (const TCase& c : {TCase{1, 61'000, 1, "a minute passed: the modified document only"},
                           TCase{1, 30'000, 0, "within the minute: none yet"},
                           TCase{0, 600'000, 0, "AutoSave 0 writes none"}}) {
        SCOPED_TRACE(c.Why);
        std::vector<std::string> copies, copiesAfterSecondPass;
        bool unmodifiedHasNone = false;
        Run({a, b}, [&](TMainForm& form, TDocDispatcher& registry) {
            Options().LoadSave.AutoSave = c.AutoSave;
            Options().LoadSave.CreateBackup = false;
            TDoc& first = *registry.Documents()[0];
            first.SetCaretAt(0, 0, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
            TypeInto(first, "Z");
            clock.Now += c.WaitMs;
            form.OnTimer(kTimerPeriodic);
            copies = FilesIn(GetTempFolder(), ".qvd");
            unmodifiedHasNone = registry.Documents()[1]->SafeCopyFileName.empty();
            // Unchanged since: the next pass writes nothing new.
            clock.Now += c.WaitMs;
            form.OnTimer(kTimerPeriodic);
            copiesAfterSecondPass = FilesIn(GetTempFolder(), ".qvd");
        });
        EXPECT_EQ(copies.size(), c.SafeCopies);
        if (c.SafeCopies > 0) {
            EXPECT_EQ(copiesAfterSecondPass, copies);
        }
        EXPECT_TRUE(unmodifiedHasNone);
        EXPECT_TRUE(FilesIn(GetTempFolder(), ".qvd").empty()) << "closing the documents drops their safe copies";
    }
}

TEST_F(MainWindowTest, BackupsByTimerSkipUnchangedDocumentsAndKeepReadOnlyFormatsAsRtf) {
    TTestClock clock;
    const std::string a = Write("a.rtf", "Alpha");
    // ODT is read by a reader not in this build: an RTF file stands in for
    // a document read from one, with its format set so.
    const std::string odt = Write("spans.odt", "Spans");
    const std::string backups = Folder + "backup/";
    std::vector<std::string> first, second;
    // Writes of each pass after the failed one: postponed, then tried again.
    std::vector<int32_t> writesPerPass;
    // The failed write's question is answered Cancel, as no retry would help.
    SetMessageDialog([](const TShownMessage&) { return TMessageAnswer(kResultCancel); });
    Run({a, odt}, [&](TMainForm& form, TDocDispatcher& registry) {
        Options().LoadSave.AutoSave = 0;
        Options().LoadSave.CreateBackup = true;
        Options().LoadSave.Backup_SepFolders = false;
        Options().LoadSave.Backup_MinDiff = 0; // one minute
        Options().Loose.BackupFolder = backups;
        registry.Documents()[1]->DocFormat = kFormatOdt;
        for (const auto& doc : registry.Documents()) {
            doc->SetCaretAt(0, 0, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
            TypeInto(*doc, "Z");
        }
        form.OnTimer(kTimerPeriodic);
        first = FilesIn(backups, "");
        // Unchanged since its backup: none more, however long it stays open.
        clock.Now += 3'600'000;
        int32_t writes = 0;
        OutputWriteHooks().Observer = [&](int32_t) { ++writes; };
        form.OnTimer(kTimerPeriodic);
        second = FilesIn(backups, "");
        writesPerPass.push_back(writes);
        // A failed write postpones the document by a full interval.
        TypeInto(*registry.Documents()[0], "Y");
        OutputWriteHooks().Fault = [](int64_t, int32_t, int32_t& written, int& error) {
            written = 0;
            error = ENOSPC;
            return true;
        };
        for (uint64_t step : {3'600'000, 30'000, 31'000}) {
            clock.Now += step;
            writes = 0;
            form.OnTimer(kTimerPeriodic);
            writesPerPass.push_back(writes);
            OutputWriteHooks().Fault = nullptr;
        }
        OutputWriteHooks() = {};
    });
    // "a" and "spans" from the documents, "spans" kept as ".rtf"; the ODT
    // file on disk is copied first as it is.
    auto has = [&](const std::string& prefix, const std::string& ext) {
        return std::any_of(first.begin(), first.end(), [&](const std::string& n) {
            return n.rfind(prefix, 0) == 0 && fs::path(n).extension() == ext;
        });
    };
    EXPECT_TRUE(has("a ", ".rtf")) << testing::PrintToString(first);
    EXPECT_TRUE(has("spans ", ".rtf")) << testing::PrintToString(first);
    EXPECT_EQ(second, first);
    EXPECT_EQ(writesPerPass[0], 0) << "unchanged documents are not written";
    EXPECT_GT(writesPerPass[1], 0) << "the changed document is tried";
    EXPECT_EQ(writesPerPass[2], 0) << "after its failure it waits a full interval";
    EXPECT_GT(writesPerPass[3], 0) << "then it is tried again";
}

// A backup is written under a temporary name that the document borrows for
// the write: the document bar must keep showing the document's own name, and
// the next save must write the document's own file.
TEST_F(MainWindowTest, ABackupLeavesTheDocumentBarAndTheNextSaveWithTheDocumentsOwnName) {
    TTestClock clock;
    // The test's folder lies in the system's temporary folder, where Save
    // keeps no document: the shared temporary folder is one of its own here.
    const char* oldTmp = std::getenv("TMPDIR");
    const std::optional<std::string> keptTmp = oldTmp ? std::optional<std::string>(oldTmp) : std::nullopt;
    fs::create_directories(m_runtime + "/systmp");
    ::setenv("TMPDIR", (m_runtime + "/systmp").c_str(), 1);
    const std::string a = Write("list.rtf", "Alpha");
    std::string caption, hint, own;
    int32_t saved = -1;
    Run({a}, [&](TMainForm& form, TDocDispatcher& registry) {
        Options().LoadSave.AutoSave = 0;
        Options().LoadSave.CreateBackup = true;
        Options().LoadSave.Backup_MinDiff = 0;
        Options().Loose.BackupFolder = Folder + "backup/";
        TDoc& doc = *registry.ActiveDocument();
        own = doc.FileName;
        form.UpdateUI();
        doc.SetCaretAt(0, 0, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
        TypeInto(doc, "Z");
        form.OnTimer(kTimerPeriodic);
        ASSERT_FALSE(FilesIn(Folder + "backup/", "").empty()) << "the backup was written";
        // No refresh in between: what the bar shows is what the write left.
        ASSERT_EQ(form.DocBar().ButtonCount(), 1);
        caption = form.DocBar().Button(0).Caption;
        hint = form.DocBar().Button(0).Hint;
        saved = SaveDocument(doc);
    });
    if (keptTmp)
        ::setenv("TMPDIR", keptTmp->c_str(), 1);
    else
        ::unsetenv("TMPDIR");
    EXPECT_EQ(caption, "list");
    EXPECT_EQ(hint, own);
    EXPECT_EQ(saved, kSaveDone) << testing::PrintToString(Shown);
    std::ifstream in(a, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("ZAlpha"), std::string::npos);
}

// Entering header and footer editing lays the edited range out on its page at
// once and scrolls its area, with a margin, into view on the next idle pass.
TEST_F(MainWindowTest, HeaderFooterEditingShowsTheRangeAndScrollsToIt) {
    std::ofstream(Folder + "hf.rtf", std::ios::binary)
        << "{\\rtf1\\ansi{\\footer \\pard Foot words\\par}\\pard Body\\par}";
    bool laidOut = false, visibleBefore = true, visibleAfter = false, pending = false, cleared = false;
    Run({Folder + "hf.rtf"}, [&](TMainForm& form, TDocDispatcher& registry) {
        TDoc& doc = *registry.ActiveDocument();
        for (int i = 0; i < 10; ++i)
            platform::ProcessEventsWaiting(10);
        ASSERT_GT(doc.PageCount(), 0);
        const TObjectHandle footer = doc.Pages[0]->Footer;
        ASSERT_NE(footer, kNoObject);
        doc.SetZoom(400);
        doc.ScrollTo({0, 0});
        doc.ToggleHeaderFooterMode(footer, 0, nullptr);
        pending = form.HeaderFooterScrollPending;
        ASSERT_EQ(doc.EditedPage, 0);
        // Entering may have paginated again: the page as it is now.
        TPage& page = *doc.Pages[0];
        const TFragment range = doc.EditedHeaderFooterRange();
        int32_t top = INT32_MAX, bottom = INT32_MIN;
        for (const TLine* line : page.Lines)
            if (line->Par && line->Par->Index >= range.Start.Par && line->Par->Index <= range.End.Par) {
                laidOut = true;
                const int32_t y = page.ViewRect.Top + doc.ApplyZoom(line->Y);
                top = std::min(top, y);
                bottom = std::max(bottom, y + line->DrawHeight());
            }
        auto visible = [&] {
            const int32_t height = doc.Window()->ViewRect().Height();
            return top - 15 >= doc.ScrollPos.Y && bottom + 15 <= doc.ScrollPos.Y + height;
        };
        visibleBefore = visible();
        form.DoIdleWork();
        cleared = !form.HeaderFooterScrollPending;
        visibleAfter = visible();
        doc.ToggleHeaderFooterMode(kNoObject, 0, nullptr);
    });
    EXPECT_TRUE(pending);
    EXPECT_TRUE(laidOut) << "the footer's lines are on the page before any edit";
    EXPECT_FALSE(visibleBefore) << "the fixture must start with the footer out of view";
    EXPECT_TRUE(visibleAfter);
    EXPECT_TRUE(cleared);
}

// --- The exception hook ---------------------------------------------------------

// The failing editing operation reaches the hook the way a key press's
// would: from an event handler of the loop.
class EmergencySaveTest : public MainWindowTest {
protected:
    struct TOutcome {
        std::vector<std::string> Messages;
        bool StillOpen = false;
        std::string TextAfter;
        std::string SafeCopyText;
        bool EmergencyFile = false;
    };
    enum class TSaveAs { Saved, Cancelled, Fails };
    TOutcome RunFailing(uint16_t saveAnswer, TSaveAs saveAs, bool modifiedBefore) {
        TOutcome out;
        const std::string a = Write("note.rtf", "Hello");
        SetMessageDialog([&](const TShownMessage& m) {
            out.Messages.push_back(m.Text);
            return TMessageAnswer(m.Text.find("Would you like") != std::string::npos ? saveAnswer : kResultOK);
        });
        SetFileDialogScript([&](const TFileDialogRequest& request) {
            TFileDialogAnswer answer;
            answer.Ok = saveAs != TSaveAs::Cancelled;
            const std::string folder = saveAs == TSaveAs::Fails ? Folder + "gone/" : Folder;
            answer.Files = {folder + fs::path(request.FileName).filename().string()};
            answer.FilterIndex = request.FilterIndex;
            return answer;
        });
        Run({a}, [&](TMainForm&, TDocDispatcher& registry) {
            TDoc* doc = registry.ActiveDocument();
            doc->SetCaretAt(0, 5, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
            if (modifiedBefore)
                TypeInto(*doc, " world");
            SetCommandRoutine(kOpFormatTabs, [](TCommandContext& c) {
                TMemory x;
                x.SetData("Z", 1);
                c.Doc.PrepareTypingFormat(c.Doc.Caret, TDoc::TTypingStart::Continue);
                InsertPlainText(c.Doc, x, c.Doc.Caret, 0);
                throw std::runtime_error("injected");
            });
            platform::TIntervalTimer trigger;
            bool fired = false;
            trigger.Start(1, [&] {
                if (fired)
                    return;
                fired = true;
                ExecuteCommand(*doc, TFormatTabsArgs{});
            });
            RunLoopUntil([&] { return fired && !EmergencySaveRunning; });
            ResetCommandRoutines();
            out.StillOpen = registry.IsRegistered(doc);
            if (out.StillOpen) {
                out.TextAfter = ParText(*doc, 0);
                if (!doc->SafeCopyFileName.empty()) {
                    std::ifstream in(doc->SafeCopyFileName, std::ios::binary);
                    out.SafeCopyText.assign(std::istreambuf_iterator<char>(in), {});
                }
            }
            EXPECT_EQ(registry.SensitiveCount, 0);
        });
        SetFileDialogScript(nullptr);
        out.EmergencyFile = fs::exists(Folder + "note_Emergency saving.rtf");
        return out;
    }
};

TEST_F(EmergencySaveTest, TheDocumentsTextIsRecoverableOnEveryPath) {
    const std::string first =
        "Exception with message\r\"injected\"\rraised while executing sensitive operation. Document \"" + Folder +
        "note.rtf\" will be closed.";
    const std::string offer = "Document \"" + Folder +
                              "note.rtf\" was modified. Quillane could try to save it under a different name. "
                              "Would you like to save this document under a different name?";
    struct TCase {
        uint16_t Answer;
        TSaveAs SaveAs;
        bool Modified;
        bool StillOpen;
        bool EmergencyFile;
        const char* Why;
    };
    for (const TCase& c : {TCase{kResultYes, TSaveAs::Saved, true, false, true, "saved under the emergency name, closed"},
                           TCase{kResultNo, TSaveAs::Saved, true, false, false, "an explicit No closes it"},
                           TCase{kResultYes, TSaveAs::Cancelled, true, true, false, "Save As declined: kept open"},
                           TCase{kResultYes, TSaveAs::Fails, true, true, false, "the save failed: kept open"},
                           TCase{kResultNo, TSaveAs::Saved, false, false, false, "unmodified: the first message only"}}) {
        SCOPED_TRACE(c.Why);
        const TOutcome out = RunFailing(c.Answer, c.SaveAs, c.Modified);
        ASSERT_GE(out.Messages.size(), 1u);
        EXPECT_EQ(out.Messages[0], first);
        if (c.Modified) {
            ASSERT_GE(out.Messages.size(), 2u);
            EXPECT_EQ(out.Messages[1], offer);
        } else {
            EXPECT_EQ(out.Messages.size(), 1u);
        }
        EXPECT_EQ(out.StillOpen, c.StillOpen);
        EXPECT_EQ(out.EmergencyFile, c.EmergencyFile);
        if (c.StillOpen) {
            EXPECT_EQ(out.TextAfter, "Hello world") << "the failed operation's step was taken back";
            EXPECT_NE(out.SafeCopyText.find("Hello world"), std::string::npos);
        }
        if (c.EmergencyFile) {
            std::ifstream in(Folder + "note_Emergency saving.rtf", std::ios::binary);
            const std::string saved{std::istreambuf_iterator<char>(in), {}};
            EXPECT_NE(saved.find("Hello world"), std::string::npos);
            EXPECT_EQ(saved.find("Hello worldZ"), std::string::npos);
            fs::remove(Folder + "note_Emergency saving.rtf");
        }
    }
}

TEST_F(MainWindowTest, AnExceptionOutsideASensitiveOperationIsShownPlainly) {
    std::vector<std::string> shown;
    SetMessageDialog([&](const TShownMessage& m) {
        shown.push_back(m.Text);
        return TMessageAnswer(kResultOK);
    });
    bool stillRunning = false;
    Run({}, [&](TMainForm& form, TDocDispatcher&) {
        platform::TIntervalTimer trigger;
        bool fired = false;
        trigger.Start(1, [&] {
            if (!fired) {
                fired = true;
                throw std::runtime_error("outside");
            }
        });
        RunLoopUntil([&] { return fired; });
        stillRunning = GetMainForm() == &form;
    }, {"-dls", "-dss", "-n"});
    EXPECT_EQ(shown, (std::vector<std::string>{"Exception:\routside"}));
    EXPECT_TRUE(stillRunning);
}

// --- Requests from other instances ------------------------------------------------

TEST_F(MainWindowTest, RequestsFromAnotherInstanceAreAnsweredByTheWindow) {
    const std::string a = Write("a.rtf", "Alpha");
    struct TAnswers {
        int32_t CanTake = -1, CanTakeWhileFull = -1, Open = -1, Opened = 0, IsTestCopy = -1, Minimized = -1;
    } got;
    Run({}, [&](TMainForm& form, TDocDispatcher& registry) {
        got.CanTake = AnswerInstanceRequest(kRequestCanTakeDocuments, "");
        got.Open = AnswerInstanceRequest(kRequestOpenFile, a);
        RunLoopUntil([&] { return registry.Count() == 1; });
        got.Opened = registry.Count();
        got.IsTestCopy = AnswerInstanceRequest(kRequestIsTestCopy, "");
        AnswerInstanceRequest(kRequestMinimize, "");
        got.Minimized = AnswerInstanceRequest(kRequestIsMinimized, "");
        while (registry.Count() < kMaxOpenDocuments)
            registry.NewDocument("", 0, false);
        got.CanTakeWhileFull = AnswerInstanceRequest(kRequestCanTakeDocuments, "");
        (void)form;
    }, {"-dls", "-dss", "-n"});
    EXPECT_EQ(got.CanTake, 1);
    EXPECT_EQ(got.Open, 1);
    EXPECT_EQ(got.Opened, 1);
    EXPECT_EQ(got.IsTestCopy, 1);
    EXPECT_EQ(got.Minimized, 1);
    EXPECT_EQ(got.CanTakeWhileFull, 0);
}

// Opening a handed file may ask the user; the other start, waiting for its
// answer, must not wait on that question, and another start meanwhile opens
// its files itself.
TEST_F(MainWindowTest, AHandedFileIsAnsweredBeforeItsQuestionAndNothingIsTakenWhileItIsAsked) {
    const std::string binary = Folder + "binary.txt";
    std::ofstream(binary, std::ios::binary) << std::string("text\0\1\2 and bytes", 18);
    const std::string b = Write("b.rtf", "Beta");
    bool answered = false;
    struct TSeen {
        bool Question = false, AnsweredFirst = false;
        int32_t CanTake = -1, Next = -1;
    } seen;
    SetMessageDialog([&](const TShownMessage& m) {
        if (m.Text.find("binary.txt") != std::string::npos) {
            seen.Question = true;
            seen.AnsweredFirst = answered;
            seen.CanTake = AnswerInstanceRequest(kRequestCanTakeDocuments, "");
            // A start that was told yes before the question hands its next file.
            seen.Next = AnswerInstanceRequest(kRequestOpenFile, b);
        }
        return TMessageAnswer(kResultNo);
    });
    std::vector<std::string> open;
    Run({}, [&](TMainForm&, TDocDispatcher& registry) {
        EXPECT_EQ(AnswerInstanceRequest(kRequestOpenFile, binary), 1);
        answered = true;
        RunLoopUntil([&] { return registry.Count() > 0; });
        for (const auto& doc : registry.Documents())
            open.push_back(doc->FileName);
    }, {"-dls", "-dss", "-n"});
    ASSERT_TRUE(seen.Question);
    EXPECT_TRUE(seen.AnsweredFirst) << "the sender waited on the question";
    EXPECT_EQ(seen.CanTake, 0) << "documents are taken while a question waits";
    EXPECT_EQ(seen.Next, 1);
    EXPECT_EQ(open, std::vector<std::string>{b}) << "the file handed during the question opens after it";
}

} // namespace
