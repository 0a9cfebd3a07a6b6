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
#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr int32_t kLanguageNone = 1024;
constexpr int32_t kSkipParagraphs = 1025;
constexpr uint64_t kScanSliceMs = 10;
// A step of the pass judges pieces for this long: the document is done in
// time proportional to its text, and a key waits at most this long.
constexpr uint64_t kPassSliceMs = 5;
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

// A pass or a scan makes and drops a word list, verdicts and marks for every
// paragraph it visits; what the heap keeps free afterwards goes back.
void NoteHeapTrimDue() {
    if (TMainForm* main = GetMainForm())
        main->HeapTrimDue = true;
}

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

// The language scan. One runs at a time, for the active document; a scan of
// another document starts again from its beginning, which costs little: each
// paragraph keeps its verdict per checker that judged it (the errors, and the
// paragraph's fingerprint when judged) until its text, its formatting or the
// spelling options change.
//
// Each checker takes three rounds over the body paragraphs, in an order
// spread over the whole document: the verdicts kept; new verdicts, from a
// sample of each paragraph's words; then, for a checker still in the race,
// every word, so that the question is only ever asked on exact counts. A
// checker is out of the race once it has too many errors to be offered: at
// the bound of the question's test, or, before the exact round, when the
// paragraphs judged so far promise twice that over the body. A checker that
// the scan loaded is unloaded when its rounds end, so at most one dictionary
// more than the document uses is held at a time.
enum class TScanRound : uint8_t { Kept, Sampled, Exact };

struct TLanguageScan {
    const TDoc* Doc = nullptr;
    const TSpellcheckManager* Manager = nullptr;
    int32_t Generation = 0;
    size_t Installed = 0;
    // The candidates, as indices into the manager's list, in its order, and
    // what their verdicts' fingerprints start from: a kept verdict is never
    // taken for another checker's that came to stand at its index.
    std::vector<size_t> Checkers;
    std::vector<uint32_t> Seeds;
    std::vector<int64_t> Errors;
    std::vector<int64_t> JudgedChars;
    std::vector<uint8_t> Out;
    std::vector<int32_t> Order;
    int64_t Characters = 0;
    // A checker with this many errors would never be offered.
    int64_t Bound = 0;
    // The candidate being judged counts down from the last listed.
    size_t Left = 0;
    size_t Visit = 0;
    TScanRound Round = TScanRound::Kept;
    TSpellchecker* LoadedByScan = nullptr;
};

std::unique_ptr<TLanguageScan> g_scan;

// The words of a paragraph judged at most before the exact round; a longer
// paragraph is judged from this many spread over it, its errors scaled to
// all its words.
constexpr size_t kSampleWords = 16;
// How much text a checker must have judged before its errors so far are
// taken to speak for the whole body.
constexpr int64_t kMinJudgedChars = 2000;
// The bit of a kept fingerprint that says its verdict counted every word.
constexpr int32_t kExactVerdict = 2;

bool ScanManagerMatches(const TLanguageScan& scan) {
    return SpellcheckManagerExists() && &GetSpellcheckManager() == scan.Manager &&
           GetSpellcheckManager().Generation() == scan.Generation &&
           GetSpellcheckManager().Checkers().size() == scan.Installed;
}

// Gives the memory of the checker the scan loaded back, while it is still
// installed: also when a change of the lexicons makes the scan start over,
// which would otherwise leave the dictionary loaded for good.
void UnloadScanChecker(TLanguageScan& scan) {
    TSpellchecker* checker = std::exchange(scan.LoadedByScan, nullptr);
    if (!checker || !SpellcheckManagerExists() || &GetSpellcheckManager() != scan.Manager)
        return;
    for (const auto& installed : GetSpellcheckManager().Checkers())
        if (installed.get() == checker)
            checker->Unload();
}

void DropLanguageScan(const TDoc& doc) {
    if (!g_scan || g_scan->Doc != &doc)
        return;
    UnloadScanChecker(*g_scan);
    g_scan.reset();
}

// The body paragraphs with a bit-reversed index: the first few already lie
// spread over the whole body.
std::vector<int32_t> SpreadBodyOrder(const TDoc& doc) {
    std::vector<int32_t> body;
    for (int32_t p = 0; p < doc.ParCount(); ++p)
        if (IsBodyParagraph(doc, p))
            body.push_back(p);
    uint32_t bits = 0;
    while ((size_t{1} << bits) < body.size())
        ++bits;
    std::vector<int32_t> order;
    order.reserve(body.size());
    for (uint32_t i = 0; i < (uint32_t{1} << bits); ++i) {
        uint32_t reversed = 0;
        for (uint32_t b = 0; b < bits; ++b)
            reversed |= ((i >> b) & 1u) << (bits - 1 - b);
        if (reversed < body.size())
            order.push_back(body[reversed]);
    }
    return order;
}

// The threshold of the question in FinishScan: the chosen errors must lie
// below the body's problems less 10, below 90 % of them and below a tenth of
// the body's characters divided by 7.
int64_t OfferBound(int64_t problems, int64_t characters) {
    const int32_t problems32 = static_cast<int32_t>(std::min<int64_t>(problems, INT32_MAX));
    return std::min({problems - 10, int64_t{MulDiv(problems32, 90, 100)}, characters / 7 / 10});
}

std::unique_ptr<TLanguageScan> StartLanguageScan(TDoc& doc) {
    auto scan = std::make_unique<TLanguageScan>();
    TSpellcheckManager& manager = GetSpellcheckManager();
    scan->Doc = &doc;
    scan->Manager = &manager;
    scan->Generation = manager.Generation();
    const auto& installed = manager.Checkers();
    scan->Installed = installed.size();
    for (size_t i = 0; i < installed.size(); ++i) {
        if (!installed[i]->IsReady())
            installed[i]->ReadPackageInfo();
        if (!installed[i]->IsReady())
            continue;
        scan->Checkers.push_back(i);
        uint32_t seed = 2166136261u;
        for (const char c : installed[i]->PackagePath())
            seed = (seed ^ static_cast<uint8_t>(c)) * 16777619u;
        scan->Seeds.push_back(seed);
    }
    const size_t n = scan->Checkers.size();
    scan->Errors.assign(n, 0);
    scan->JudgedChars.assign(n, 0);
    scan->Out.assign(n, 0);
    scan->Left = n;
    scan->Order = SpreadBodyOrder(doc);
    int64_t problems = 0;
    for (int32_t p : scan->Order) {
        problems += RecordedProblems(doc.Par(p));
        scan->Characters += doc.Par(p).CharCount() - 1;
    }
    scan->Bound = OfferBound(problems, scan->Characters);
    return scan;
}

// Identifies what a verdict was made from: the checker's seed; the stream,
// which holds the text and its languages; the options, which decide which
// words count. Its lowest bit is set, so it is never 0, the value of a
// paragraph never judged.
int32_t VerdictFingerprint(const TPar& par, uint32_t seed) {
    uint32_t hash = seed ^ SpellOptions();
    const uint8_t* bytes = par.Stream.Data();
    for (int32_t i = 0; i < par.Stream.Size(); ++i)
        hash = (hash ^ bytes[i]) * 16777619u;
    return static_cast<int32_t>((hash & ~uint32_t(kExactVerdict)) | 1u);
}

// The errors the checker would report in the paragraph, each word once: all
// its words when few or `exact`, else a sample spread over them, scaled.
int32_t JudgeParagraph(TDoc& doc, int32_t p, TSpellchecker& checker, bool& exact) {
    TPar& par = doc.Par(p);
    const int32_t chars = par.CharCount() - 1;
    const uint8_t* text = par.PlainText().Data();
    std::vector<std::pair<int32_t, int32_t>> words;
    for (int32_t i = 0; i < chars;) {
        if (par.IsWordDelimiter(text[i], i)) {
            ++i;
            continue;
        }
        int32_t end = i;
        while (end < chars && !par.IsWordDelimiter(text[end], end))
            ++end;
        words.emplace_back(i, end);
        i = end;
    }
    const size_t sampled = exact ? words.size() : std::min(words.size(), kSampleWords);
    exact = sampled == words.size();
    if (words.empty())
        return 0;
    TSpellcheckManager& manager = GetSpellcheckManager();
    int64_t misspelt = 0;
    for (size_t s = 0; s < sampled; ++s) {
        const auto [from, to] = words[s * words.size() / sampled];
        TFragment word;
        MakeFragment(p, from, p, to, word);
        misspelt += manager.RunSpellcheck(doc, kSpellRunRange, &word, &checker);
    }
    const int64_t scaled = (misspelt * int64_t(words.size()) + int64_t(sampled / 2)) / int64_t(sampled);
    return static_cast<int32_t>(std::min<int64_t>(scaled, INT32_MAX));
}

bool IsOutOfRace(const TLanguageScan& scan, size_t k) {
    const int64_t errors = scan.Errors[k];
    if (errors >= scan.Bound)
        return true;
    // From kept verdicts half as much text will do: a checker that went out
    // of the race stays out after an edit of a few of the paragraphs it judged.
    const int64_t judged = scan.JudgedChars[k];
    const int64_t enough = scan.Round == TScanRound::Kept ? kMinJudgedChars / 2 : kMinJudgedChars;
    return scan.Round != TScanRound::Exact && judged >= enough && errors * scan.Characters >= 2 * scan.Bound * judged;
}

// The candidate's rounds are over, or it is out of the race.
void NextRound(TLanguageScan& scan) {
    const size_t k = scan.Left - 1;
    scan.Visit = 0;
    if (!scan.Out[k] && scan.Round != TScanRound::Exact) {
        scan.Round = scan.Round == TScanRound::Kept ? TScanRound::Sampled : TScanRound::Exact;
        if (scan.Round == TScanRound::Exact)
            scan.Errors[k] = 0;
        return;
    }
    UnloadScanChecker(scan);
    --scan.Left;
    scan.Round = TScanRound::Kept;
}

enum class TVisit { Done, NeedsChecker };

// One paragraph for the candidate, by the round.
TVisit VisitParagraph(TDoc& doc, TLanguageScan& scan, TSpellchecker& checker) {
    const size_t k = scan.Left - 1;
    const int32_t p = scan.Order[scan.Visit];
    if (p >= doc.ParCount())
        return TVisit::Done;
    TPar& par = doc.Par(p);
    par.ResetSpellState();
    const size_t index = scan.Checkers[k];
    if (index >= GetSpellcheckManager().Checkers().size())
        return TVisit::Done;
    TScanVerdict verdict = par.ScanVerdict(index);
    const int32_t fingerprint = VerdictFingerprint(par, scan.Seeds[k]);
    const bool kept = (verdict.Fingerprint & ~kExactVerdict) == fingerprint;
    const bool keptExact = kept && (verdict.Fingerprint & kExactVerdict);
    // The sampled round takes the paragraphs the first one left; the exact
    // round counts every paragraph again.
    if ((scan.Round == TScanRound::Kept && !kept) || (scan.Round == TScanRound::Sampled && kept))
        return TVisit::Done;
    if (!kept || (scan.Round == TScanRound::Exact && !keptExact)) {
        if (!checker.IsLoaded())
            return TVisit::NeedsChecker;
        bool exact = scan.Round == TScanRound::Exact;
        // The scan reads every paragraph of the body, several times: one
        // that had given its text up gives it up again once judged.
        const bool released = par.PlainTextReleased();
        verdict.Errors = JudgeParagraph(doc, p, checker, exact);
        if (released)
            par.ReleasePlainText();
        verdict.Fingerprint = fingerprint | (exact ? kExactVerdict : 0);
        par.SetScanVerdict(index, verdict);
    }
    scan.Errors[k] += verdict.Errors;
    scan.JudgedChars[k] += par.CharCount() - 1;
    if (IsOutOfRace(scan, k))
        scan.Out[k] = 1;
    return TVisit::Done;
}

// One slice of the language scan, at most 10 ms; false when it did nothing
// but wait for the user to rest.
bool ScanSlice(TDoc& doc, TLanguageScan& scan) {
    const auto& installed = GetSpellcheckManager().Checkers();
    const uint64_t start = platform::TickCount();
    bool worked = false;
    while (scan.Left > 0 && platform::TickCount() - start < kScanSliceMs) {
        const size_t k = scan.Left - 1;
        TSpellchecker& checker = *installed[scan.Checkers[k]];
        if (scan.Out[k] || scan.Visit >= scan.Order.size()) {
            NextRound(scan);
            continue;
        }
        if (VisitParagraph(doc, scan, checker) == TVisit::NeedsChecker) {
            // Loading a dictionary takes long: only once the user rests, one
            // per step.
            if (worked || !TimeSinceUserActivity(kScanIdleMs))
                return worked;
            checker.Load();
            if (checker.IsLoaded())
                scan.LoadedByScan = &checker;
            else
                scan.Out[k] = 1;
            return true;
        }
        worked = true;
        ++scan.Visit;
    }
    return worked;
}

// The scan is over: the checker with the fewest errors, offered when it
// would report far fewer problems than the document's own languages do.
void FinishScan(TDoc& doc, const TLanguageScan& scan) {
    TSpellProgress& progress = doc.SpellProgress;
    progress.ScanRequested = false;
    const auto& installed = GetSpellcheckManager().Checkers();
    int64_t total = 0, characters = 0;
    for (int32_t p = 0; p < doc.ParCount(); ++p) {
        if (!IsBodyParagraph(doc, p))
            continue;
        total += RecordedProblems(doc.Par(p));
        characters += doc.Par(p).CharCount() - 1;
    }
    // Among those still in the race; on equal counts the user's language
    // wins, else the one listed last.
    const int32_t userLanguage = UserDefaultLangId();
    size_t best = SIZE_MAX;
    for (size_t k = scan.Checkers.size(); k-- > 0;) {
        if (scan.Out[k])
            continue;
        if (best == SIZE_MAX) {
            best = k;
            continue;
        }
        const bool userK = installed[scan.Checkers[k]]->LanguageId() == userLanguage;
        const bool userBest = installed[scan.Checkers[best]]->LanguageId() == userLanguage;
        if (scan.Errors[k] < scan.Errors[best] || (scan.Errors[k] == scan.Errors[best] && userK && !userBest))
            best = k;
    }
    if (best == SIZE_MAX || !(scan.Errors[best] < OfferBound(total, characters)))
        return;
    progress.Warned = true;
    const int32_t language = installed[scan.Checkers[best]]->LanguageId();
    const std::string question = WrongLanguageQuestion(GetLangManager().LanguageName(language));
    if (ShowOptionalMessage(question, kMsgConfirm, kWrongLanguageMessage) == kResultYes)
        ApplyLanguageToBody(doc, language);
}

// The language scan's step: the candidates one after the other, then, once
// the user rests, the outcome.
void LanguageScanStep(TDoc& doc) {
    TSpellProgress& progress = doc.SpellProgress;
    if (!g_scan || g_scan->Doc != &doc || !ScanManagerMatches(*g_scan)) {
        if (g_scan)
            UnloadScanChecker(*g_scan);
        g_scan = StartLanguageScan(doc);
    }
    TLanguageScan& scan = *g_scan;
    if (scan.Checkers.empty()) {
        progress.ScanRequested = false;
        g_scan.reset();
        return;
    }
    if (scan.Left > 0) {
        if (ScanSlice(doc, scan))
            NoteUserActivity();
        return;
    }
    if (!TimeSinceUserActivity(kScanIdleMs))
        return;
    const std::unique_ptr<TLanguageScan> done = std::move(g_scan);
    FinishScan(doc, *done);
    NoteHeapTrimDue();
}

// The end of a pass: its state, and the scan when many problems were found.
void EndPass(TDoc& doc) {
    NoteHeapTrimDue();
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
        DropLanguageScan(doc);
        progress.ScanRequested = true;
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
        if (par.HasMisspellings())
            progress.SeenMisspelling = true;
        MakeTextPos(p + 1, 0, progress.Reached);
        ++skipped;
    }
    return skipped > 0;
}

void CheckStep(TDoc& doc) {
    TSpellProgress& progress = doc.SpellProgress;
    if (std::exchange(progress.ScanRequested, false))
        DropLanguageScan(doc);
    if (progress.PendingWordSet && platform::TickCount() - progress.PendingWordTick >= kPendingWordMs)
        CheckPendingWord(doc, true);
    const int32_t last = std::min(progress.LastPar, doc.ParCount() - 1);
    if (progress.Reached.Par <= last) {
        // Every piece moves the reached position on, so the slice ends.
        const uint64_t start = platform::TickCount();
        do {
            const bool atStart = progress.Reached.Offset == 0 && !doc.IsEditingHeaderFooter();
            if (!(atStart && SkipCheckedParagraphs(doc)))
                GetSpellcheckManager().RunSpellcheck(doc, kSpellRunBackground, nullptr);
        } while (progress.Reached.Par <= std::min(progress.LastPar, doc.ParCount() - 1) &&
                 platform::TickCount() - start < kPassSliceMs);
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

bool BackgroundSpellingReads(const TDoc& doc) {
    // The language scan is waited for too: the records it makes would
    // otherwise take the pages the released texts gave back.
    return (SpellOptions() & kSpellAsYouType) && (doc.SpellCheckState == kCheckRunning ||
                                                  doc.SpellProgress.PendingWordSet || doc.SpellProgress.ScanRequested);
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
