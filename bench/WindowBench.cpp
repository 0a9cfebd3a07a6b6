// One typed character through the document window, from the key event to the
// repainted caret: the key's way through the window's key handling and the
// hot-key manager, operation 13 with its refresh, word completion, the paint
// event that shows the changed lines and the caret again, and the idle
// refresh of the status bar and toolbars. The caret stands on page
// 1,000 of a 2,000-page document in the main window's frame, offscreen,
// in an ordinary paragraph or in one of about 150 pages. The spell checker
// and word completion work with the lexicons the build made, as they do in
// the program.
#include "BenchDocuments.h"
#include "BenchStartup.h"
#include "LongParagraph.h"
#include "document/DocView.h"
#include "document/Document.h"
#include "document/Line.h"
#include "document/Page.h"
#include "language/SpellcheckManager.h"
#include "language/Spellchecker.h"
#include "platform/Controls.h"
#include "platform/EventLoopHooks.h"
#include "platform/Keys.h"
#include "shell/DocForm.h"
#include "shell/MainForm.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace {

constexpr int32_t kParagraphs = 20000;
// The ordinary paragraph on page 1,000 of about 2,200.
constexpr int32_t kOrdinaryAt = 9080;
// A paragraph of about 150 pages from about page 930 on.
constexpr int32_t kLongAt = 8450;
constexpr int32_t kLongGroups = 1360;
constexpr char kTyped[] = "the quick brown fox jumps over the lazy dog ";

uint16_t KeyOf(char c) { return c == ' ' ? platform::kVkSpace : uint16_t(c - 'a' + 'A'); }

enum class TWhere { OrdinaryParagraph, LongParagraph };

// Without the lexicons every word is misspelt and word completion has less
// to do: such a run would time less than the user waits for.
bool EnglishLexiconsLoaded() {
    TSpellchecker* checker = GetSpellcheckManager().FindSpellchecker(1033, true);
    return checker && checker->IsLoaded() && checker->CheckWord("the", nullptr, false, nullptr, 1033) == kWordCorrect;
}

void TypeOnPage1000(benchmark::State& state, TWhere where) {
    if (!EnglishLexiconsLoaded()) {
        state.SkipWithError("the English lexicons are missing: build the lexicons target");
        return;
    }
    TMainForm& main = CreateMainForm();
    main.Frame().SetClientSize(1000, 800);
    main.Show();
    {
        TDoc doc;
        TDocForm* form = TDocForm::Of(doc);
        if (!form) {
            state.SkipWithError("the document has no window");
            FreeMainForm();
            return;
        }
        int32_t par = kOrdinaryAt;
        if (where == TWhere::LongParagraph) {
            FillBenchDocumentWithLongParagraph(doc, kParagraphs, kLongAt, kLongGroups, TBenchRuns::Plain);
            par = kLongAt;
        } else {
            FillBenchDocument(doc, kParagraphs, TBenchRuns::Plain);
        }
        doc.Paginate(0, 0x7FFFFFFF, 0);
        form->ShowWindow(false);
        platform::ProcessPendingEvents();
        const int32_t offset = where == TWhere::LongParagraph ? doc.Par(par).CharCount() / 2 : 100;
        doc.SetCaretAt(par, offset, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
        doc.ScrollCaretIntoView(1);
        form->Invalidate(nullptr);
        platform::ProcessPendingEvents();
        const TPar& typedIn = doc.Par(par);
        state.counters["caret_page"] =
            double(typedIn.Lines[size_t(typedIn.LineOfChar(doc.Caret.Offset, 0, false))]->Page->PageIndex);

        void* widget = form->Native().NativeWidget();
        std::vector<double> times;
        size_t next = 0;
        using TClock = std::chrono::steady_clock;
        for (auto _ : state) {
            const uint16_t key = KeyOf(kTyped[next]);
            next = (next + 1) % (sizeof kTyped - 1);
            const auto start = TClock::now();
            platform::SendKeyToWidget(widget, key, 0);
            // The paint event the key asked for, then what the event loop
            // does before it waits again: the idle work's refresh of the
            // status bar and toolbars, and the repaint that asks for.
            platform::ProcessPendingEvents();
            if (const auto& idle = platform::IdleHandler())
                idle();
            platform::ProcessPendingEvents();
            const auto painted = TClock::now();
            platform::SendKeyToWidget(widget, key, 0, true);
            times.push_back(std::chrono::duration<double, std::micro>(painted - start).count());
        }
        std::sort(times.begin(), times.end());
        if (!times.empty()) {
            state.counters["median_us"] = times[times.size() / 2];
            state.counters["p99_us"] = times[std::min(times.size() - 1, times.size() * 99 / 100)];
            state.counters["max_us"] = times.back();
        }
        state.counters["caret_shown"] = form->Has(TDocForm::CaretShown) ? 1 : 0;
        state.counters["pages"] = double(doc.PageCount());
    }
    FreeMainForm();
}
void BM_KeyToRepaintedCaretOnPage1000(benchmark::State& state) { TypeOnPage1000(state, TWhere::OrdinaryParagraph); }
void BM_KeyToRepaintedCaretInLongParagraph(benchmark::State& state) { TypeOnPage1000(state, TWhere::LongParagraph); }
BENCHMARK(BM_KeyToRepaintedCaretOnPage1000)->Unit(benchmark::kMicrosecond)->Iterations(2000);
BENCHMARK(BM_KeyToRepaintedCaretInLongParagraph)->Unit(benchmark::kMicrosecond)->Iterations(2000);

} // namespace

int main(int argc, char** argv) {
    {
        TBenchEngine engine(argc, argv);
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    return 0;
}
