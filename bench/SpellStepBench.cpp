// One step of the background spell check on the 2,000-page document, in the
// main window's frame, offscreen, with a spell checker of a short word list
// in a spell-checker folder of its own: a step that judges new text for its
// slice, and one that skips paragraphs checked already.
#include "BenchStartup.h"
#include "BigRtf.h"
#include "document/Document.h"
#include "files/FormatCodes.h"
#include "foundation/system/Files.h"
#include "foundation/text/LanguageTags.h"
#include "language/LexiconBuilder.h"
#include "language/LexiconFiles.h"
#include "language/SpellcheckManager.h"
#include "language/Spellchecker.h"
#include "platform/Controls.h"
#include "shell/BackgroundSpelling.h"
#include "shell/DocDispatcher.h"
#include "shell/MainForm.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

void WriteTextFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// A checker of a few common words; everything else is misspelt, so every
// piece records marks.
void WriteWordListChecker() {
    const std::string folder = GetDataFolder(5);
    WriteTextFile(folder + "en-US._sc", "");
    WriteTextFile(folder + "en-GB._sc", "");
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(kSystemHunspellFolder, ec)) {
        std::string tag = entry.path().stem().string();
        std::replace(tag.begin(), tag.end(), '_', '-');
        if (entry.path().extension() == ".dic")
            if (const int32_t language = LanguageTagToLcid(tag))
                WriteTextFile(folder + LcidToLanguageTag(language) + "._sc", "");
    }
    WriteTextFile(folder + "english.zlx",
                  BuildLexicon({"the", "a", "of", "and", "to", "in", "is", "it", "that", "was", "for", "on"}, 1033,
                               false));
    WriteTextFile(folder + "us.zlx", BuildLexicon({"color"}, 1033, false));
    WriteTextFile(folder + "bench-en.qsc",
                  "[General]\r\nLanguage=1033\r\n[Fixed Lexicons]\r\nCount=0\r\n[Editable Lexicons]\r\nCount=0\r\n");
}

void Report(benchmark::State& state, std::vector<double>& times, const TDoc& doc) {
    std::sort(times.begin(), times.end());
    if (!times.empty()) {
        state.counters["median_us"] = times[times.size() / 2];
        state.counters["p99_us"] = times[std::min(times.size() - 1, times.size() * 99 / 100)];
        state.counters["max_us"] = times.back();
    }
    state.counters["paragraphs"] = double(doc.ParCount());
}

// `skipping`: the pass runs once first, so that the measured steps skip
// checked paragraphs; else each measured step judges new text.
void SpellStep(benchmark::State& state, bool skipping) {
    const std::string path = BigRtfPath();
    if (path.empty()) {
        state.SkipWithError("no big RTF file");
        return;
    }
    WriteWordListChecker();
    TMainForm& main = CreateMainForm();
    main.Frame().SetClientSize(1000, 800);
    main.Show();
    TDocDispatcher* registry = GetDocDispatcher();
    if (!registry || !registry->OpenDocument(path, kFormatDetect, kOpenFromUser) || !registry->ActiveDocument()) {
        state.SkipWithError("the big document did not open");
        FreeMainForm();
        return;
    }
    TDoc& doc = *registry->ActiveDocument();
    platform::ProcessPendingEvents();
    main.StopTimers();
    RestartBackgroundSpellcheck(doc);
    if (skipping) {
        while (doc.SpellCheckState == 5)
            main.SpellCheckStep();
    }
    std::vector<double> times;
    for (auto _ : state) {
        if (doc.SpellCheckState != 5)
            RestartBackgroundSpellcheck(doc);
        const auto start = TClock::now();
        main.SpellCheckStep();
        times.push_back(std::chrono::duration<double, std::micro>(TClock::now() - start).count());
    }
    Report(state, times, doc);
    registry->CloseDocument(doc, true);
    platform::ProcessPendingEvents();
    FreeMainForm();
}

void BM_SpellStepNewPiece(benchmark::State& state) { SpellStep(state, false); }
void BM_SpellStepSkipChecked(benchmark::State& state) { SpellStep(state, true); }
BENCHMARK(BM_SpellStepNewPiece)->Unit(benchmark::kMicrosecond)->Iterations(5000);
BENCHMARK(BM_SpellStepSkipChecked)->Unit(benchmark::kMicrosecond)->Iterations(200);

} // namespace

int main(int argc, char** argv) {
    // The spell-checker folder lies in a private documents folder.
    char pattern[] = "/tmp/qul-spellbench-XXXXXX";
    const char* root = mkdtemp(pattern);
    if (root)
        setenv("XDG_DOCUMENTS_DIR", root, 1);
    {
        TBenchEngine engine(argc, argv);
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    if (root)
        std::filesystem::remove_all(root);
    return 0;
}
