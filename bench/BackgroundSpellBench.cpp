// Background spelling of a whole document as the program does it: the main
// window's frame offscreen, the document opened as the user opens it, and the
// spell checkers the program provides on a first run (the lexicons the build
// made and the machine's hunspell dictionaries), in a private spell-checker
// folder. Documents: the 2,000-page one of Latin filler, which every English
// word list rejects, so the language scan runs over it; and 2,000 paragraphs
// of English words with a name every third paragraph.
//
// An iteration is what the user waits for after opening the document: the
// main window's spelling steps from a fresh pass to its end and through the
// language scan it asks for. The user rests between steps, so the clock
// jumps over the waits for idleness between them; the time is the steps'
// own. The "after an edit" runs type a word into the first paragraph through
// the window first, as the user does once the document was checked.
// Counters: the pass's and the scan's share, the longest step (what a key
// may wait for), the steps, the dictionaries loaded at the end, the marks,
// the language questions asked (none is right for either document), the
// heap the program holds after it and how much of it came after the opening.
#include "BenchStartup.h"
#include "BigRtf.h"
#include "document/Document.h"
#include "files/FormatCodes.h"
#include "foundation/ui/MessageBoxes.h"
#include "language/SpellcheckManager.h"
#include "language/Spellchecker.h"
#include "platform/Clock.h"
#include "platform/Controls.h"
#include "platform/Keys.h"
#include "shell/BackgroundSpelling.h"
#include "shell/DocDispatcher.h"
#include "shell/DocForm.h"
#include "shell/MainForm.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

constexpr uint8_t kChecking = 5;

std::string g_folder;

double HeapMegabytes() {
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

// English words of scowl's common sizes, 55 a paragraph, with a name every
// third paragraph; empty without the word list.
std::string EnglishDocumentPath() {
    std::vector<std::string> words;
    std::ifstream in("/usr/share/dict/scowl/english-words.35");
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line.find_first_of("'\x80\x81\xC3") == std::string::npos)
            words.push_back(line);
    if (words.empty())
        return {};
    const std::vector<std::string> names = {"Zembla", "Kravitz", "Oduya", "Brankov", "Ilsabet", "Vossberg"};
    std::mt19937 random(3);
    const std::string path = g_folder + "/english.rtf";
    std::ofstream out(path, std::ios::binary);
    out << "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Times New Roman;}}\\deflang1033\n";
    for (int p = 0; p < 2000; ++p) {
        out << "\\pard\\plain\\f0\\fs24\\lang1033 ";
        for (int w = 0; w < 55; ++w) {
            const bool name = p % 3 == 0 && w == 20;
            out << (w ? " " : "") << (name ? names[size_t(p / 3) % names.size()] : words[random() % words.size()]);
        }
        out << ".\\par\n";
    }
    out << "}\n";
    return out ? path : std::string();
}

// Steps as the timer would, the user resting between them. False when the
// steps did not end.
bool RunSteps(benchmark::State& state, TMainForm& main, TDoc& doc, double& passMs, double& scanMs, double& longestMs,
              int64_t& steps) {
    int64_t skipped = 0;
    platform::SetTickSource([&skipped] {
        return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(TClock::now().time_since_epoch()).count() +
                        skipped);
    });
    bool ended = false;
    for (int64_t i = 0; i < 10'000'000; ++i) {
        if (doc.SpellCheckState != kChecking && !doc.SpellProgress.ScanRequested) {
            ended = true;
            break;
        }
        const bool passing = doc.SpellCheckState == kChecking;
        const auto start = TClock::now();
        main.SpellCheckStep();
        const double ms = std::chrono::duration<double, std::milli>(TClock::now() - start).count();
        (passing ? passMs : scanMs) += ms;
        longestMs = std::max(longestMs, ms);
        ++steps;
        skipped += 6000;
    }
    platform::SetTickSource({});
    if (!ended)
        state.SkipWithError("the background check did not end");
    return ended;
}

int64_t MarkCount(TDoc& doc) {
    int64_t marks = 0;
    for (int32_t p = 0; p < doc.ParCount(); ++p)
        marks += doc.Par(p).MisspellingCount();
    return marks;
}

size_t LoadedCheckers() {
    size_t loaded = 0;
    for (const auto& checker : GetSpellcheckManager().Checkers())
        loaded += checker->IsLoaded();
    return loaded;
}

// The word typed into the first paragraph's start, through the window.
void TypeWord(TDoc& doc) {
    TDocForm* form = TDocForm::Of(doc);
    if (!form)
        return;
    doc.SetCaretAt(0, 0, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
    for (const char c : std::string("ad ")) {
        const uint16_t key = c == ' ' ? uint16_t(' ') : uint16_t(c - 'a' + 'A');
        platform::SendKeyToWidget(form->Native().NativeWidget(), key, 0);
        platform::SendKeyToWidget(form->Native().NativeWidget(), key, 0, true);
    }
    platform::ProcessPendingEvents();
}

void BackgroundSpelling(benchmark::State& state, const std::string& path, bool afterEdit) {
    if (path.empty()) {
        state.SkipWithError("no document");
        return;
    }
    TMainForm& main = CreateMainForm();
    main.Frame().SetClientSize(1000, 800);
    main.Show();
    TDocDispatcher* registry = GetDocDispatcher();
    if (!registry || !registry->OpenDocument(path, kFormatDetect, kOpenFromUser) || !registry->ActiveDocument()) {
        state.SkipWithError("the document did not open");
        FreeMainForm();
        return;
    }
    TDoc& doc = *registry->ActiveDocument();
    platform::ProcessPendingEvents();
    main.StopTimers();
    const double heapOpened = HeapMegabytes();
    TSpellcheckManager& manager = GetSpellcheckManager();
    TSpellchecker* english = manager.HasSpellchecker(1033) ? manager.FindSpellchecker(1033, true) : nullptr;
    if (!english || english->CheckWord("the", nullptr, false, nullptr, 1033) != kWordCorrect ||
        manager.Checkers().size() < 2) {
        state.SkipWithError("no English checker with its lexicons, or no second language");
    } else {
        double passMs = 0, scanMs = 0, longestMs = 0;
        int64_t steps = 0, questions = 0;
        // The language question is counted and answered No.
        SetMessageDialog([&questions](const TShownMessage&) {
            ++questions;
            return TMessageAnswer(kResultNo);
        });
        for (auto _ : state) {
            // A new pass with cold word caches, as after opening.
            manager.LexiconsChanged();
            RestartBackgroundSpellcheck(doc);
            if (afterEdit) {
                double unused = 0;
                int64_t before = 0;
                if (!RunSteps(state, main, doc, unused, unused, unused, before))
                    break;
                TypeWord(doc);
            }
            const auto start = TClock::now();
            if (!RunSteps(state, main, doc, passMs, scanMs, longestMs, steps))
                break;
            state.SetIterationTime(std::chrono::duration<double>(TClock::now() - start).count());
        }
        const double n = double(std::max<int64_t>(1, state.iterations()));
        state.counters["pass_ms"] = passMs / n;
        state.counters["scan_ms"] = scanMs / n;
        state.counters["longest_step_ms"] = longestMs;
        state.counters["steps"] = double(steps) / n;
        state.counters["loaded_checkers"] = double(LoadedCheckers());
        state.counters["installed_checkers"] = double(manager.Checkers().size());
        state.counters["marks"] = double(MarkCount(doc));
        state.counters["heap_mb"] = HeapMegabytes();
        state.counters["heap_growth_mb"] = HeapMegabytes() - heapOpened;
        state.counters["questions"] = double(questions);
        SetMessageDialog(nullptr);
    }
    registry->CloseDocument(doc, true);
    platform::ProcessPendingEvents();
    FreeMainForm();
}

void BM_BackgroundSpellLatin(benchmark::State& state) { BackgroundSpelling(state, BigRtfPath(), false); }
void BM_BackgroundSpellEnglish(benchmark::State& state) { BackgroundSpelling(state, EnglishDocumentPath(), false); }
void BM_BackgroundSpellLatinAfterEdit(benchmark::State& state) { BackgroundSpelling(state, BigRtfPath(), true); }
void BM_BackgroundSpellEnglishAfterEdit(benchmark::State& state) {
    BackgroundSpelling(state, EnglishDocumentPath(), true);
}
BENCHMARK(BM_BackgroundSpellLatin)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_BackgroundSpellEnglish)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_BackgroundSpellLatinAfterEdit)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_BackgroundSpellEnglishAfterEdit)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char** argv) {
    // The spell-checker folder lies in a private documents folder, filled as
    // on a first run.
    char pattern[] = "/tmp/qul-bgspellbench-XXXXXX";
    const char* root = mkdtemp(pattern);
    if (!root)
        return 1;
    g_folder = root;
    setenv("XDG_DOCUMENTS_DIR", root, 1);
    {
        TBenchEngine engine(argc, argv);
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    std::filesystem::remove_all(root);
    return 0;
}
