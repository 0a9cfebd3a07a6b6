// The main window's timers, the hooks it hangs on the application and the
// requests other instances send it.
#include "shell/MainForm.h"

#include "dialogs/printing/PrintDialog.h"
#include "dialogs/printing/PrintJob.h"

#include "commands/CommandIds.h"
#include "commands/CommandManager.h"
#include "commands/HotKeys.h"
#include "document/Document.h"
#include "editing/FieldUpdates.h"
#include "files/BackupCopies.h"
#include "files/DocumentFiles.h"
#include "files/FormatCodes.h"
#include "files/SaveCommands.h"
#include "foundation/base/Errors.h"
#include "foundation/drawing/FontManager.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/sound/Sounds.h"
#include "foundation/system/CommandLine.h"
#include "foundation/system/Files.h"
#include "foundation/system/Instances.h"
#include "foundation/system/UserActivity.h"
#include "foundation/ui/MessageBoxes.h"
#include "platform/Clipboard.h"
#include "platform/Clock.h"
#include "platform/EventLoopHooks.h"
#include "shell/BackgroundSpelling.h"
#include "shell/DocBar.h"
#include "shell/DocDispatcher.h"

#include <malloc.h>
#include <unistd.h>

#include <limits>

bool EmergencySaveRunning = false;

namespace {

struct TTimerSpec {
    int32_t Id;
    int32_t IntervalMs;
};
// The timers that tick from the start. The auto-scroll step only has work
// while a window pans, so its timer runs only then: ticking while idle woke
// the program 60 times a second for nothing.
constexpr TTimerSpec kTimers[] = {
    {kTimerUpkeep, 100}, {kTimerFontSort, 15000}, {kTimerSpellStep, 10}, {kTimerSpellAnim, 300},
    {kTimerCallback, 150}, {kTimerPeriodic, 100},
};

// Layout in the background: five pages more at a time, within 50 ms.
constexpr int32_t kUpkeepPagesPerStep = 5;
constexpr uint64_t kUpkeepSliceMs = 50;

} // namespace

void TMainForm::StartTimers() {
    // The first safe copies come "AutoSave" minutes after the window.
    LastSafeCopyTick = platform::TickCount();
    for (const TTimerSpec& spec : kTimers) {
        auto& timer = m_timers[spec.Id];
        if (!timer)
            timer = std::make_unique<platform::TIntervalTimer>();
        const int32_t id = spec.Id;
        timer->Start(spec.IntervalMs, [this, id] { OnTimer(id); });
    }
}

void TMainForm::StopTimers() {
    for (auto& [id, timer] : m_timers)
        if (timer)
            timer->Stop();
}

void TMainForm::StartTimer(int32_t id, int32_t intervalMs) {
    auto& timer = m_timers[id];
    if (!timer)
        timer = std::make_unique<platform::TIntervalTimer>();
    timer->Start(intervalMs, [this, id] { OnTimer(id); });
}

void TMainForm::StopTimer(int32_t id) {
    if (const auto it = m_timers.find(id); it != m_timers.end() && it->second)
        it->second->Stop();
}

bool TMainForm::IsTimerRunning(int32_t id) const {
    const auto it = m_timers.find(id);
    return it != m_timers.end() && it->second && it->second->IsActive();
}

int32_t TMainForm::TimerInterval(int32_t id) const {
    const auto it = m_timers.find(id);
    return it != m_timers.end() && it->second && it->second->IsActive() ? it->second->Interval() : 0;
}

void TMainForm::OnTimer(int32_t id) {
    if (Terminating || EmergencySaveRunning || StartupInProgress || HotKeyManager().EscRegistered)
        return;
    switch (id) {
    case kTimerUpkeep:
        UpdatePrintDialogCollate();
        // The document is drawn at the printer's zoom while a job runs.
        if (IsPrinting())
            break;
        if (TDoc* doc = GetActiveDocument())
            DocumentUpkeep(*doc);
        if (HeapTrimDue && TimeSinceUserActivity(1000)) {
            HeapTrimDue = false;
            malloc_trim(0);
        }
        break;
    case kTimerFontSort:
        if (FontManagerExists())
            FontManager().SortSharedFonts();
        break;
    case kTimerSpellStep:
        // The synthetic Down key waits until the user rests.
        if (SendDownKeyPending && TimeSinceUserActivity(100))
            SendDownKeyPending = false;
        SpellCheckStep();
        break;
    case kTimerSpellAnim:
        SpellAnimationStep();
        break;
    case kTimerCallback:
        if (Timer12Callback)
            Timer12Callback();
        break;
    case kTimerPeriodic:
        PeriodicPass();
        break;
    case kTimerDocBarHover:
        // Something rested on a document button: its document comes forward.
        StopTimer(kTimerDocBarHover);
        DocToActivate = DocBar().DragOverDoc;
        break;
    default:
        break;
    }
}

void TMainForm::DocumentUpkeep(TDoc& doc) {
    if (doc.IsMouseTracking())
        return;
    if (!doc.Flag(kFlagPaginationComplete) && TimeSinceUserActivity(300)) {
        PushStatus();
        const uint64_t start = platform::TickCount();
        while (!doc.Flag(kFlagPaginationComplete) && platform::TickCount() - start < kUpkeepSliceMs) {
            const int32_t count = doc.PageCount();
            doc.Paginate(count, count + kUpkeepPagesPerStep, count);
            if (doc.PageCount() == count)
                break;
        }
        PopStatus();
    }
    // Once every page is placed, lines far from the view give up their
    // positions, and the heap hands the pages they held back.
    if (doc.Flag(kFlagPaginationComplete) && TimeSinceUserActivity(1000) && doc.ReleaseFarLinePositionsIfDue() > 0)
        malloc_trim(0);
    // So do their paragraphs' plain texts, once background spelling is done
    // with them.
    if (doc.Flag(kFlagPaginationComplete) && TimeSinceUserActivity(1000) && !BackgroundSpellingReads(doc) &&
        doc.ReleaseFarPlainTextIfDue() > 0)
        malloc_trim(0);
    if (TimeSinceUserActivity(5000))
        RefreshDependentFields(doc);
}

void TMainForm::PeriodicPass() {
    BackupPass();
    SafeCopyPass();
}

void TMainForm::BackupPass() {
    if (!Options().LoadSave.CreateBackup || BackupPassRunning)
        return;
    TDocDispatcher* registry = GetDocDispatcher();
    if (!registry)
        return;
    BackupPassRunning = true;
    // A closed document's address may come back for a new one.
    for (auto it = m_lastBackup.begin(); it != m_lastBackup.end();)
        it = registry->IsRegistered(it->first) ? std::next(it) : m_lastBackup.erase(it);
    const uint64_t interval = uint64_t(BackupIntervalMinutes(Options().LoadSave.Backup_MinDiff)) * 60 * 1000;
    const uint64_t now = platform::TickCount();
    // A copy: a backup may run a message loop, in which documents come and go.
    std::vector<TDoc*> docs;
    for (const auto& doc : registry->Documents())
        docs.push_back(doc.get());
    try {
        for (TDoc* doc : docs) {
            if (!registry->IsRegistered(doc))
                continue;
            // A document never backed up is due at once.
            const auto last = m_lastBackup.find(doc);
            if ((last != m_lastBackup.end() && now - last->second < interval) || !doc->Modified ||
                doc->UndoPos == doc->FurtherUndoPos || doc->Flag(kFlagIsClipStore))
                continue;
            m_lastBackup[doc] = now;
            if (!BackUpDocument(*doc))
                break;
        }
    } catch (...) {
        BackupPassRunning = false;
        throw;
    }
    BackupPassRunning = false;
}

bool TMainForm::BackUpDocument(TDoc& doc) {
    const TDocFileState& file = DocumentFile(doc);
    const std::string diskFile = file.Path.empty() ? doc.FileName : file.Path;
    // The file on disk first: the backup folder keeps the last saved state too.
    if (file.Fd >= 0 && ::lseek(file.Fd, 0, SEEK_SET) == 0)
        MakeBackupCopy(doc, doc.FileName, diskFile);
    const std::string temp = MakeTempFileNameOfKind(0);
    doc.PushFlags(kFlagBackupInProgress);
    int32_t written = kSaveFailed;
    try {
        written = SaveCopyToFile(doc, temp, 0);
    } catch (const EAbort&) {
    }
    doc.PopFlags();
    if (written != kSaveDone) {
        // Postponed by a full interval: the time of this attempt stays.
        ::unlink(temp.c_str());
        return false;
    }
    // Formats that are read but not written are kept as RTF.
    std::string name = doc.FileName;
    if (doc.DocFormat == kFormatOdt || doc.DocFormat == kFormatWrite)
        name = ChangeFileExt(name, "rtf");
    MakeBackupCopy(doc, name, temp);
    doc.FurtherUndoPos = doc.UndoPos;
    ::unlink(temp.c_str());
    return true;
}

void TMainForm::SafeCopyPass() {
    const int32_t minutes = Options().LoadSave.AutoSave;
    if (minutes <= 0)
        return;
    const uint64_t now = platform::TickCount();
    if (now - LastSafeCopyTick < uint64_t(minutes) * 60 * 1000)
        return;
    TDocDispatcher* registry = GetDocDispatcher();
    if (!registry)
        return;
    // Nothing else starts a pass while this one writes.
    LastSafeCopyTick = std::numeric_limits<uint64_t>::max();
    try {
        for (const auto& doc : registry->Documents()) {
            const bool stale = doc->Flag(kFlagSafeCopyStale);
            WriteSafeCopy(*doc);
            if (stale && !doc->Flag(kFlagSafeCopyStale))
                PlayEvent(kEventAutoSave);
        }
    } catch (...) {
        LastSafeCopyTick = platform::TickCount();
        throw;
    }
    LastSafeCopyTick = platform::TickCount();
}
