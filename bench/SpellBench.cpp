// The spell checker's speed: every word of the 2,000-page document and of
// English text, one word as it is typed, suggestions, and the hunspell engine.
// The checkers come from a private spell-checker folder, provided as on a
// first run, over the lexicons the build made.
#include "BigRtf.h"
#include "bench/BenchStartup.h"
#include "document/DocScript.h"
#include "document/Document.h"
#include "document/SharedServices.h"
#include "editing/EditingStartup.h"
#include "files/FilesStartup.h"
#include "files/RtfReader.h"
#include "foundation/system/Files.h"
#include "foundation/text/CharTables.h"
#include "foundation/text/LanguageTags.h"
#include "foundation/text/TextUtils.h"
#include "language/LanguageStartup.h"
#include "language/SpellcheckManager.h"
#include "platform/Application.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

// The checker of the language; for English only when its lexicons are
// loaded: without them every word is misspelt, and the figures would time
// far less work than a user's checks cost.
TSpellchecker* Checker(int32_t language) {
    TSpellcheckManager& manager = GetSpellcheckManager();
    TSpellchecker* checker = manager.HasSpellchecker(language) ? manager.FindSpellchecker(language, true) : nullptr;
    if (checker && PrimaryLanguage(language) == 9 &&
        checker->CheckWord("the", nullptr, false, nullptr, language) != kWordCorrect)
        return nullptr;
    return checker;
}

std::vector<std::string> DocumentWords(const TDoc& doc) {
    std::vector<std::string> words;
    for (int32_t p = 0; p < doc.ParCount(); ++p) {
        const TPar& par = doc.Par(p);
        const char* text = reinterpret_cast<const char*>(par.PlainText().Data());
        int32_t start = -1;
        for (int32_t i = 0; i <= par.CharCount(); ++i) {
            const bool word = i < par.CharCount() && !WordDelimiterChars[static_cast<uint8_t>(text[i])];
            if (word && start < 0)
                start = i;
            if (!word && start >= 0) {
                words.emplace_back(text + start, static_cast<size_t>(i - start));
                start = -1;
            }
        }
    }
    return words;
}

void CheckAll(benchmark::State& state, TSpellchecker* checker, const std::vector<std::string>& words,
              bool useCache, int32_t language) {
    if (!checker || words.empty()) {
        state.SkipWithError("no checker with its lexicons, or no words");
        return;
    }
    int64_t misspelt = 0;
    for (auto _ : state)
        for (const std::string& w : words)
            misspelt += checker->CheckWord(w, nullptr, useCache, nullptr, language) == kWordMisspelt;
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(words.size()));
    state.counters["misspelt"] = static_cast<double>(misspelt) / static_cast<double>(state.iterations());
}

// Goal: at least 1 million words a second; the document's Latin words are
// misspelt for English, so the word caches never answer.
void BM_CheckBigDocument(benchmark::State& state) {
    static std::vector<std::string> words;
    if (words.empty()) {
        const std::string rtf = BigRtf();
        TDoc doc(THeadless::Yes);
        if (!rtf.empty() && ReadRtfFromMemory(doc, rtf.data(), rtf.size()))
            words = DocumentWords(doc);
    }
    CheckAll(state, Checker(1033), words, true, 1033);
}
BENCHMARK(BM_CheckBigDocument)->Unit(benchmark::kMillisecond);

// English words of scowl's common sizes in a fixed random order.
const std::vector<std::string>& EnglishText() {
    static std::vector<std::string> words;
    if (words.empty()) {
        std::ifstream in("/usr/share/dict/scowl/english-words.35");
        for (std::string line; std::getline(in, line);)
            if (!line.empty() && line.find_first_of("'\xC3") == std::string::npos)
                words.push_back(line);
        std::shuffle(words.begin(), words.end(), std::mt19937(7));
    }
    return words;
}

void BM_CheckEnglishText(benchmark::State& state) {
    CheckAll(state, Checker(1033), EnglishText(), state.range(0) != 0, 1033);
}
BENCHMARK(BM_CheckEnglishText)->Arg(0)->Arg(1)->ArgNames({"cache"})->Unit(benchmark::kMillisecond);

// One misspelt word as it is typed: the checked word with the caches, then
// its context. Goal: median under 50 microseconds.
void BM_TypedMisspeltWord(benchmark::State& state) {
    TSpellchecker* checker = Checker(1033);
    TDoc doc(THeadless::Yes);
    BuildDocumentFromScript("par\ntext \"The quick brown fox jumps over the lazzy dog near the river bank.\"\n", doc);
    TFragment range;
    MakeFragment(0, 35, 0, 40, range); // "lazzy"
    const std::string word = "lazzy";
    if (!checker) {
        state.SkipWithError("no checker with its lexicons");
        return;
    }
    for (auto _ : state) {
        int32_t result = checker->CheckWord(word, &range, true, nullptr, 1033);
        if (result == kWordMisspelt)
            result = checker->CheckWordInContext(doc, range, 1033, nullptr, word);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_TypedMisspeltWord)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_SuggestEightLetters(benchmark::State& state) {
    TSpellchecker* checker = Checker(1033);
    if (!checker) {
        state.SkipWithError("no checker with its lexicons");
        return;
    }
    std::vector<std::string> list;
    for (auto _ : state)
        checker->CheckWord("absolutly", nullptr, false, &list, 1033);
    state.SetLabel(list.empty() ? "none" : list[0]);
}
BENCHMARK(BM_SuggestEightLetters)->Unit(benchmark::kMicrosecond);

void BM_HunspellWords(benchmark::State& state) {
    static const std::vector<std::string> words = {
        "Haus", "Straße", "Mädchen", "schön", "Bahnhof", "Hauss", "Wörterbuch", "Donaudampfschifffahrt",
        "und", "der", "die", "das", "Rechtschreibung", "Fehler", "Kindergarten", "Zeitung"};
    TSpellchecker* checker = Checker(1031);
    std::vector<std::string> bytes;
    if (checker)
        for (const std::string& w : words)
            bytes.push_back(checker->FromWideText(Utf8ToWide(w)));
    CheckAll(state, checker, bytes, false, 1031);
}
BENCHMARK(BM_HunspellWords)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    char folder[] = "/tmp/qul-spellbench-XXXXXX";
    setenv("XDG_DOCUMENTS_DIR", mkdtemp(folder), 1);
    {
        TBenchEngine engine(argc, argv);
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
    }
    std::filesystem::remove_all(folder);
    return 0;
}
