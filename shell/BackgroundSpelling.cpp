// Spell checking in the background: the active document is checked in small
// pieces from the main window's timer, and a document whose many problems
// another installed spell checker would not report is offered that
// checker's language.
#include "shell/BackgroundSpelling.h"

#include "document/DocFlags.h"
#include "document/DocView.h"
#include "document/Document.h"
#include "document/ParStream.h"
#include "document/Paragraph.h"
#include "editing/ClickAndType.h"
#include "editing/FormatCommands.h"
#include "editing/Operations.h"
#include "foundation/base/Arithmetic.h"
#include "foundation/system/UserActivity.h"
#include "foundation/text/Formats.h"
#include "foundation/text/LanguageTags.h"
#include "foundation/text/Languages.h"
#include "foundation/ui/MessageBoxes.h"
#include "foundation/ui/OptionalMessages.h"
#include "language/SpellcheckManager.h"
#include "language/Spellchecker.h"
#include "language/ZovorOder.h"
#include "platform/Clock.h"
#include "platform/EventLoopHooks.h"
#include "shell/DocDispatcher.h"
#include "shell/MainForm.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr int32_t kLanguageNone = 1024;
constexpr int32_t kSkipParagraphs = 1025;
constexpr int32_t kScanPieceChars = 32;
constexpr uint64_t kScanSliceMs = 10;
constexpr int32_t kSpellStepMs = 10;
// With nothing to check the step only looks for a document that needs a
// pass; ticking at the working pace then kept an idle program awake.
constexpr int32_t kSpellIdlePollMs = 250;
constexpr int32_t kScanThreshold = 9;
// The undo name "change default language".
constexpr uint8_t kChangeDefaultLanguageName = 41;

enum TCheckState : uint8_t {
    kCheckOff = 1,
    kCheckClean = 2,
    kCheckNoChecker = 3,
    kCheckMisspelt = 4,
    kCheckRunning = 5,
};

// Back to the working pace at once. A stopped timer means a step is running
// (perhaps its own message loop): it sets the pace itself when it ends.
void WakeSpellCheckSteps() {
    if (TMainForm* main = GetMainForm(); main && main->IsTimerRunning(kTimerSpellStep))
        main->StartTimer(kTimerSpellStep, kSpellStepMs);
}

bool IsOpenInRegistry(const TDoc& doc) {
    const TDocDispatcher* registry = GetDocDispatcher();
    if (!registry)
        return false;
    const auto& docs = registry->Documents();
    return std::any_of(docs.begin(), docs.end(), [&](const auto& open) { return open.get() == &doc; });
}

std::vector<TSpellchecker*> ReadyCheckers() {
    std::vector<TSpellchecker*> ready;
    for (const auto& checker : GetSpellcheckManager().Checkers()) {
        if (!checker->IsReady())
            checker->ReadPackageInfo();
        if (checker->IsReady())
            ready.push_back(checker.get());
    }
    return ready;
}

bool IsBodyParagraph(const TDoc& doc, int32_t par) { return doc.StoryOfParagraph(par) == kStoryMain; }

int32_t RecordedProblems(TPar& par) { return par.MisspellingCount(); }

// The body paragraphs' recorded problems, counted from the last paragraph
// backwards; stops once it passed `enough`.
int32_t CountBodyProblems(TDoc& doc, int32_t enough) {
    int32_t total = 0;
    for (int32_t p = doc.ParCount(); p-- > 0 && total <= enough;)
        if (IsBodyParagraph(doc, p))
            total += RecordedProblems(doc.Par(p));
    return total;
}

// The runs of the body whose language is not "no proofing", as a selection.
void ProofedBodyRuns(TDoc& doc, TCompoundFragment& list) {
    std::vector<TFragment> runs;
    for (int32_t p = 0; p < doc.ParCount(); ++p) {
        if (!IsBodyParagraph(doc, p))
            continue;
        TPar& par = doc.Par(p);
        const int32_t chars = par.CharCount();
        int32_t start = -1, at = 0;
        TStreamWalker walker(par.Stream);
        TStreamElement element;
        auto close = [&](int32_t end) {
            if (start >= 0 && end > start)
                runs.push_back({{p, start, 0, 0}, {p, end, 0, 0}});
            start = -1;
        };
        while (walker.Next(element)) {
            if (element.IsItem)
                continue;
            const bool proofed = doc.LanguageAt(p, at + 1) != kLanguageNone;
            if (proofed && start < 0)
                start = at;
            else if (!proofed)
                close(at);
            at += element.Length;
        }
        close(std::min(at, chars));
    }
    if (runs.empty())
        return;
    list.SetCount(static_cast<int32_t>(runs.size()));
    for (size_t i = 0; i < runs.size(); ++i)
        list.SetItem(static_cast<int32_t>(i), runs[i]);
}

// Gives the body the language, except where it is marked "no proofing", as
// one undoable operation; the selection stays as it was.
void ApplyLanguageToBody(TDoc& doc, int32_t language) {
    TDocDispatcher* registry = GetDocDispatcher();
    if (registry)
        registry->EnterSensitiveOperation(doc);
    struct TLeave {
        TDocDispatcher* Registry;
        ~TLeave() {
            if (Registry)
                Registry->LeaveSensitiveOperation();
        }
    } leave{registry};
    TCompoundFragment runs;
    runs.SetCount(0);
    ProofedBodyRuns(doc, runs);
    if (runs.Count() == 0)
        return;
    auto op = std::make_unique<TOperation>(doc, kChangeDefaultLanguageName);
    BeginOperation(doc, op.get());
    TCharFormat format;
    ResetCharFormat(format);
    format[kCharLanguage] = language;
    FormatFont(doc, &runs, nullptr, format, 0);
    SetDefaultLanguage(doc, language);
    EndOperation(doc);
    op->Finish();
    CommitOperation(doc, std::move(op));
}

// One slice of the language scan: every checker judges the body paragraphs
// from the last to the first, 32 characters at a time, within 10 ms.
void ScanSlice(TDoc& doc, const std::vector<TSpellchecker*>& checkers) {
    TSpellProgress& progress = doc.SpellProgress;
    TSpellcheckManager& manager = GetSpellcheckManager();
    const uint64_t start = platform::TickCount();
    const size_t n = checkers.size();
    while (progress.ScanPar >= 0) {
        const int32_t p = progress.ScanPar;
        if (!IsBodyParagraph(doc, p)) {
            --progress.ScanPar;
            continue;
        }
        TPar& par = doc.Par(p);
        par.ResetSpellState();
        std::vector<int32_t>& errors = par.CheckerValues(0);
        std::vector<int32_t>& reached = par.CheckerValues(1);
        errors.resize(n, 0);
        reached.resize(n, 0);
        const int32_t end = par.CharCount() - 1;
        for (size_t k = n; k-- > 0;) {
            if (reached[k] >= end)
                continue;
            TFragment piece;
            MakeFragment(p, reached[k], p, std::min(end, reached[k] + kScanPieceChars), piece);
            errors[k] += manager.RunSpellcheck(doc, kSpellRunRange, &piece, checkers[k]);
            reached[k] = piece.End.Offset;
        }
        if (reached[0] >= end)
            --progress.ScanPar;
        if (platform::TickCount() - start >= kScanSliceMs)
            return;
    }
}

// The scan is over: the checker with the fewest errors, offered when it
// would report far fewer problems than the document's own languages do.
void FinishScan(TDoc& doc, const std::vector<TSpellchecker*>& checkers) {
    TSpellProgress& progress = doc.SpellProgress;
    progress.ScanRequested = false;
    progress.ScanPar = INT32_MAX;
    progress.ScanCheckersReady = 0;
    if (checkers.empty())
        return;
    std::vector<int64_t> sums(checkers.size(), 0);
    int64_t total = 0, characters = 0;
    for (int32_t p = 0; p < doc.ParCount(); ++p) {
        if (!IsBodyParagraph(doc, p))
            continue;
        TPar& par = doc.Par(p);
        total += RecordedProblems(par);
        characters += par.CharCount() - 1;
        const std::vector<int32_t>& errors = par.CheckerValues(0);
        for (size_t k = 0; k < sums.size() && k < errors.size(); ++k)
            sums[k] += errors[k];
    }
    const int32_t userLanguage = UserDefaultLangId();
    size_t best = checkers.size() - 1;
    for (size_t k = checkers.size(); k-- > 0;) {
        if (sums[k] < sums[best] || (sums[k] == sums[best] && checkers[k]->LanguageId() == userLanguage &&
                                     checkers[best]->LanguageId() != userLanguage))
            best = k;
    }
    const int64_t chosen = sums[best];
    const int32_t total32 = static_cast<int32_t>(std::min<int64_t>(total, INT32_MAX));
    if (!(chosen < total - 10 && chosen < MulDiv(total32, 90, 100) && chosen < characters / 7 / 10))
        return;
    progress.Warned = true;
    const int32_t language = checkers[best]->LanguageId();
    const std::string question = WrongLanguageQuestion(GetLangManager().LanguageName(language));
    if (ShowOptionalMessage(question, kMsgConfirm, kWrongLanguageMessage) == kResultYes)
        ApplyLanguageToBody(doc, language);
}

// The language scan's step: the checkers first, then the paragraphs.
void LanguageScanStep(TDoc& doc) {
    TSpellProgress& progress = doc.SpellProgress;
    const std::vector<TSpellchecker*> checkers = ReadyCheckers();
    if (checkers.empty()) {
        progress.ScanRequested = false;
        return;
    }
    if (progress.ScanPar == INT32_MAX) {
        if (!TimeSinceUserActivity(kScanIdleMs))
            return;
        const int32_t count = static_cast<int32_t>(checkers.size());
        if (progress.ScanCheckersReady < count) {
            TSpellchecker& checker = *checkers[size_t(count - 1 - progress.ScanCheckersReady)];
            if (!checker.IsLoaded())
                checker.Load();
            ++progress.ScanCheckersReady;
            NoteUserActivity();
            return;
        }
        progress.ScanPar = doc.ParCount() - 1;
    }
    if (progress.ScanPar >= 0) {
        ScanSlice(doc, checkers);
        NoteUserActivity();
        return;
    }
    if (TimeSinceUserActivity(kScanIdleMs))
        FinishScan(doc, checkers);
}

// The end of a pass: its state, and the scan when many problems were found.
void EndPass(TDoc& doc) {
    TSpellProgress& progress = doc.SpellProgress;
    doc.SpellCheckState = progress.SeenMisspelling ? kCheckMisspelt
                          : progress.SeenNoChecker  ? kCheckNoChecker
                                                    : kCheckClean;
    if (progress.Warned || doc.IsEditingHeaderFooter())
        return;
    const size_t installed = ReadyCheckers().size();
    const bool suspicious = (doc.SpellCheckState == kCheckNoChecker && installed >= 1) ||
                            (doc.SpellCheckState == kCheckMisspelt && installed >= 2);
    if (!suspicious || RememberedOptionalAnswer(kWrongLanguageMessage) == kBtnNo)
        return;
    if (CountBodyProblems(doc, kScanThreshold) > kScanThreshold) {
        progress.ScanRequested = true;
        progress.ScanPar = INT32_MAX;
        progress.ScanCheckersReady = 0;
    }
}

// Skips paragraphs checked already, collecting what they hold; false when
// the first one needs checking.
bool SkipCheckedParagraphs(TDoc& doc) {
    TSpellProgress& progress = doc.SpellProgress;
    int32_t skipped = 0;
    while (skipped < kSkipParagraphs && progress.Reached.Par <= progress.LastPar &&
           progress.Reached.Par < doc.ParCount()) {
        const int32_t p = progress.Reached.Par;
        TPar& par = doc.Par(p);
        if ((progress.PendingWordSet && progress.PendingWord.Start.Par == p) ||
            !par.IsSpellChecked(0, par.CharCount()))
            break;
        for (int32_t i = 0; i < par.MisspellingCount(); ++i)
            if (par.Misspelling(i).Kind != kGrammarMarkKind)
                progress.SeenMisspelling = true;
        MakeTextPos(p + 1, 0, progress.Reached);
        ++skipped;
    }
    return skipped > 0;
}

void CheckStep(TDoc& doc) {
    TSpellProgress& progress = doc.SpellProgress;
    progress.ScanRequested = false;
    if (progress.PendingWordSet && platform::TickCount() - progress.PendingWordTick >= kPendingWordMs)
        CheckPendingWord(doc, true);
    const int32_t last = std::min(progress.LastPar, doc.ParCount() - 1);
    if (progress.Reached.Par <= last) {
        const bool atStart = progress.Reached.Offset == 0 && !doc.IsEditingHeaderFooter();
        if (!(atStart && SkipCheckedParagraphs(doc)))
            GetSpellcheckManager().RunSpellcheck(doc, kSpellRunBackground, nullptr);
    } else if (!progress.PendingWordSet) {
        EndPass(doc);
        // The status bar shows the outcome; while checking, the animation
        // refreshes it.
        if (TMainForm* main = GetMainForm())
            main->InvalidateUI();
    }
    if (progress.RepaintFrom >= 0)
        RepaintSpellingMarks(doc);
}

} // namespace

std::string WrongLanguageQuestion(const std::string& languageName) {
    std::string text = OptionalMessage(kWrongLanguageMessage).Text;
    const size_t at = text.find("%s");
    if (at != std::string::npos)
        text.replace(at, 2, languageName);
    return text;
}

void RestartBackgroundSpellcheck(TDoc& doc) {
    if (doc.Flag(kFlagNoSpellRestart) || !IsOpenInRegistry(doc))
        return;
    TSpellProgress& progress = doc.SpellProgress;
    MakeTextPos(0, 0, progress.Reached);
    progress.LastPar = doc.ParCount() - 1;
    progress.SeenMisspelling = progress.SeenNoChecker = false;
    if (SpellOptions() & kSpellAsYouType) {
        doc.SpellCheckState = kCheckRunning;
        WakeSpellCheckSteps();
    }
}

void SetPendingWord(TDoc& doc, const TFragment& word) {
    TSpellProgress& progress = doc.SpellProgress;
    progress.PendingWordSet = true;
    progress.PendingWord = word;
    progress.PendingWordTick = platform::TickCount();
    WakeSpellCheckSteps();
}

void RememberWordBeingTyped(TDoc& doc, bool redraw) {
    if (!(SpellOptions() & kSpellAsYouType))
        return;
    TSpellProgress& progress = doc.SpellProgress;
    TSpellcheckManager& manager = GetSpellcheckManager();
    TTextSpan span;
    int32_t language = 0;
    const bool wasExempt = manager.CaretWordExempt();
    manager.SetCaretWordExempt(true);
    manager.ExtractWordAt(doc, doc.Caret, span, language);
    manager.SetCaretWordExempt(wasExempt);
    progress.PendingWordSet = span.Length > 0;
    if (!progress.PendingWordSet)
        return;
    MakeFragment(span.Pos.Par, span.Pos.Offset, span.Pos.Par, span.Pos.Offset + span.Length, progress.PendingWord);
    // A word that wrapped keeps no stale mark on the line before.
    if (redraw && span.Pos.Offset < doc.Caret.Offset)
        doc.RepaintRange(progress.PendingWord);
    progress.PendingWordTick = platform::TickCount();
}

bool CaretLeftPendingWord(const TDoc& doc) {
    const TSpellProgress& progress = doc.SpellProgress;
    if (!progress.PendingWordSet)
        return false;
    const TFragment& word = progress.PendingWord;
    return doc.Caret.Par != word.Start.Par || doc.Caret.Offset < word.Start.Offset ||
           doc.Caret.Offset > word.End.Offset;
}

void CheckPendingWord(TDoc& doc, bool redraw) {
    TSpellProgress& progress = doc.SpellProgress;
    if (!progress.PendingWordSet)
        return;
    progress.PendingWordSet = false;
    const TFragment word = progress.PendingWord;
    if (word.Start.Par >= 0 && word.Start.Par < doc.ParCount() && !doc.IsParagraphInactive(word.Start.Par)) {
        // The word before is judged again too: the typed word may have made
        // a doubled word or been joined to it.
        TFragment range = word;
        range.Start.Offset = std::max(0, word.Start.Offset - 1);
        const int32_t chars = doc.Par(word.Start.Par).CharCount() - 1;
        range.End.Offset = std::min(std::max(word.End.Offset, range.Start.Offset), std::max(0, chars));
        TSpellcheckManager& manager = GetSpellcheckManager();
        manager.BeginPendingWordCheck(doc, range);
        const int32_t misspelt = manager.RunSpellcheck(doc, kSpellRunRange, &range);
        manager.EndPendingWordCheck();
        // A word spelt right teaches word completion its neighbours.
        if (misspelt == 0)
            if (TSpellchecker* checker = manager.FindSpellchecker(doc.LanguageAt(word.Start.Par, word.Start.Offset), false))
                CollectWordSequences(doc, word, *checker);
        if (redraw) {
            doc.RepaintRange(range);
            if (progress.RepaintFrom >= 0)
                RepaintSpellingMarks(doc);
        }
    }
    RestartBackgroundSpellcheck(doc);
}

void RepaintSpellingMarks(TDoc& doc) {
    TSpellProgress& progress = doc.SpellProgress;
    const int32_t from = progress.RepaintFrom, to = std::min(progress.RepaintTo, doc.ParCount() - 1);
    progress.RepaintFrom = progress.RepaintTo = -1;
    if (from < 0 || from > to)
        return;
    TFragment range;
    MakeFragment(from, 0, to, doc.Par(to).CharCount(), range);
    doc.RepaintRange(range);
}

void TMainForm::SpellCheckStep() {
    // Steps never overlap, even when a step runs its own message loop.
    auto& timer = m_timers[kTimerSpellStep];
    if (timer)
        timer->Stop();
    TDoc* doc = GetActiveDocument();
    if (doc && (SpellOptions() & kSpellAsYouType) && m_frame.IsEnabled() && !doc->PrintPreview &&
        !SpellCheckPaused) {
        if (doc->SpellCheckState == kCheckOff)
            RestartBackgroundSpellcheck(*doc);
        if (doc->SpellCheckState == kCheckRunning)
            CheckStep(*doc);
        else if (doc->SpellProgress.ScanRequested)
            LanguageScanStep(*doc);
    }
    doc = GetActiveDocument();
    const bool busy = SendDownKeyPending ||
                      (doc && (doc->SpellCheckState == kCheckRunning || doc->SpellProgress.ScanRequested ||
                               doc->SpellProgress.PendingWordSet));
    if (timer && !Terminating)
        timer->Start(busy ? kSpellStepMs : kSpellIdlePollMs, [this] { OnTimer(kTimerSpellStep); });
}

void TMainForm::SpellAnimationStep() {
    TDoc* doc = GetActiveDocument();
    if (!doc)
        return;
    SpellAnimFrame = static_cast<uint8_t>((SpellAnimFrame + 1) % 6);
    if (doc->SpellCheckState == kCheckRunning)
        InvalidateUI();
}
