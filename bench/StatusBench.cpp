// The status bar's refresh after a typed character in the 2,000-page
// document opened as the user opens it: the key goes through the document
// window and its repaint first, untimed; then the idle work's refresh of the
// status bar, toolbars and rulers, timed, whose Words panel reads the whole
// text's count. The caret stands in an ordinary paragraph in the middle of
// the document.
#include "BigRtf.h"
#include "document/Document.h"
#include "document/Paragraph.h"
#include "files/FormatCodes.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/settings/OptionsIo.h"
#include "language/SpellcheckManager.h"
#include "language/Spellchecker.h"
#include "platform/EventLoopHooks.h"
#include "platform/Keys.h"
#include "platform/MainFrame.h"
#include "shell/DocDispatcher.h"
#include "shell/DocForm.h"
#include "shell/MainForm.h"
#include "shell/StatusPanels.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace {

constexpr char kTypedWords[] = "the quick brown fox jumps over the lazy dog ";

uint16_t KeyOfChar(char c) { return c == ' ' ? platform::kVkSpace : uint16_t(c - 'a' + 'A'); }

bool EnglishLexiconsLoaded() {
    TSpellchecker* checker = GetSpellcheckManager().FindSpellchecker(1033, true);
    return checker && checker->IsLoaded() && checker->CheckWord("the", nullptr, false, nullptr, 1033) == kWordCorrect;
}

// The number the Words panel shows, or -1 without that panel.
int64_t ShownWords(TMainForm& main) {
    const int32_t index = main.FindPanel(kPanelWords);
    if (index < 0)
        return -1;
    std::string digits;
    for (char c : main.Frame().PanelText(index))
        if (c >= '0' && c <= '9')
            digits += c;
    return digits.empty() ? -1 : std::stoll(digits);
}

void BM_StatusRefreshAfterKeyInBigDocument(benchmark::State& state) {
    if (!EnglishLexiconsLoaded()) {
        state.SkipWithError("the English lexicons are missing: build the lexicons target");
        return;
    }
    const std::string path = BigRtfPath();
    if (path.empty()) {
        state.SkipWithError("no big RTF file");
        return;
    }
    // The panels the program shows unless the user chose others; the
    // benchmarks load no settings.
    const uint16_t panels = Options().SBarPanels;
    Options().SBarPanels = OptionsDefaultStatusBarPanels();
    if (!(Options().SBarPanels & (1u << kPanelWords))) {
        state.SkipWithError("the default status bar shows no Words panel");
        Options().SBarPanels = panels;
        return;
    }
    TMainForm& main = CreateMainForm();
    main.Frame().SetClientSize(1000, 800);
    main.Show();
    TDocDispatcher* registry = GetDocDispatcher();
    TDoc* doc = nullptr;
    if (registry && registry->OpenDocument(path, kFormatDetect, kOpenFromUser))
        doc = registry->ActiveDocument();
    TDocForm* form = doc ? TDocForm::Of(*doc) : nullptr;
    if (!form) {
        state.SkipWithError("the document did not open in a window");
        FreeMainForm();
        Options().SBarPanels = panels;
        return;
    }
    doc->RepaginateAll();
    const int32_t par = std::max(0, doc->StoryLastParagraph(kStoryMain) / 2);
    doc->SetCaretAt(par, std::min(10, doc->Par(par).CharCount() - 1), TDoc::kCaretClearSelection,
                    TDoc::kNoLineHint);
    doc->ScrollCaretIntoView(1);
    platform::ProcessPendingEvents();
    // The first refresh counts every paragraph; the user waits for it once.
    main.UpdateUI();
    const int64_t wordsBefore = ShownWords(main);

    void* widget = form->Native().NativeWidget();
    std::vector<double> times;
    size_t next = 0;
    using TClock = std::chrono::steady_clock;
    for (auto _ : state) {
        const uint16_t key = KeyOfChar(kTypedWords[next]);
        next = (next + 1) % (sizeof kTypedWords - 1);
        platform::SendKeyToWidget(widget, key, 0);
        platform::ProcessPendingEvents();
        platform::SendKeyToWidget(widget, key, 0, true);
        const auto start = TClock::now();
        main.UpdateUI();
        const auto refreshed = TClock::now();
        const double us = std::chrono::duration<double, std::micro>(refreshed - start).count();
        times.push_back(us);
        state.SetIterationTime(us / 1e6);
        platform::ProcessPendingEvents();
    }
    std::sort(times.begin(), times.end());
    if (!times.empty()) {
        state.counters["median_us"] = times[times.size() / 2];
        state.counters["p99_us"] = times[std::min(times.size() - 1, times.size() * 99 / 100)];
    }
    state.counters["words_shown"] = double(ShownWords(main));
    state.counters["words_typed"] = double(ShownWords(main) - wordsBefore);
    state.counters["words_counted"] = double(CountStatusText(*doc).Words);
    // What a count costs when no paragraph changed: the pass that adds up
    // the kept counts, which grows with the paragraphs.
    std::vector<double> passes;
    for (int i = 0; i < 50; ++i) {
        const auto start = TClock::now();
        benchmark::DoNotOptimize(CountStatusText(*doc));
        passes.push_back(std::chrono::duration<double, std::micro>(TClock::now() - start).count());
    }
    std::sort(passes.begin(), passes.end());
    state.counters["kept_sum_us"] = passes[passes.size() / 2];
    registry->CloseDocument(*doc, true);
    platform::ProcessPendingEvents();
    FreeMainForm();
    Options().SBarPanels = panels;
}
BENCHMARK(BM_StatusRefreshAfterKeyInBigDocument)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(300);

} // namespace
