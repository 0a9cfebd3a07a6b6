// The mouse-move path of the document window: the hit test and the cursor
// choice, over the last page of the 2,000-page document, fully paginated,
// in the main window's frame, offscreen.
#include "BenchStartup.h"
#include "BigRtf.h"
#include "document/Document.h"
#include "document/Page.h"
#include "files/FormatCodes.h"
#include "platform/Controls.h"
#include "shell/DocDispatcher.h"
#include "shell/DocForm.h"
#include "shell/MainForm.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

// Opens the document through the dispatcher, builds a grid of window points over its last page,
// then sends one move message per iteration, going through the grid in order.
void BM_MouseMoveOverLastPage(benchmark::State& state) {
    const std::string path = BigRtfPath();
    if (path.empty()) {
        state.SkipWithError("no big RTF file");
        return;
    }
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
    TDocForm* form = TDocForm::Of(doc);
    doc.Paginate(0, 0x7FFFFFFF, 0);
    doc.ArrangePagesInView();
    platform::TRect last{};
    doc.PageRect(doc.PageCount() - 1, last);
    // Asks for a position 20 above and left of the page corner. The clamp may move it, which is
    // why the page's place in the window is worked out afterwards rather than assumed.
    doc.ScrollTo(doc.ClampScrollPos({last.Left - 20, last.Top - 20}));
    platform::ProcessPendingEvents();

    // A walk over the page: down its lines and across its width.
    std::vector<platform::TPoint> points;
    const platform::TPoint origin = form->DocToWindow({last.Left, last.Top});
    // Rows stop at the page's end or the view's bottom, whichever comes first. If the page starts
    // below the view the limit is not positive, no point is added, and the check below ends the
    // run. A page 740 wide gives 20 points a row, at 0, 37 and so on to 703.
    for (int32_t y = 0; y < std::min<int32_t>(last.Height(), form->ViewBottom - origin.Y); y += 7)
        for (int32_t x = 0; x < last.Width(); x += 37)
            points.push_back({origin.X + x, origin.Y + y});
    if (points.empty()) {
        state.SkipWithError("the last page is not in view");
        FreeMainForm();
        return;
    }
    std::vector<double> times;
    size_t next = 0;
    using TClock = std::chrono::steady_clock;
    for (auto _ : state) {
        const platform::TPoint at = points[next];
        // Wraps to the first point, so the fixed 5,000 iterations work with a grid of any size;
        // the empty check above keeps the divisor from being zero.
        next = (next + 1) % points.size();
        platform::TMouseMessage move;
        move.Kind = platform::TMouseMessage::Move;
        move.X = at.X;
        move.Y = at.Y;
        // The samples cover the message alone. The benchmark's own time also includes the cursor
        // query and the storing of the sample.
        const auto start = TClock::now();
        form->MouseMessage(move);
        times.push_back(std::chrono::duration<double, std::micro>(TClock::now() - start).count());
        benchmark::DoNotOptimize(form->MouseCursor());
    }
    std::sort(times.begin(), times.end());
    if (!times.empty()) {
        state.counters["median_us"] = times[times.size() / 2];
        // The index is into the sorted samples: 5,000 of them give 4950 here and 2500 for the
        // median.
        state.counters["p99_us"] = times[std::min(times.size() - 1, times.size() * 99 / 100)];
    }
    // Read before the close below, because doc refers to the document that the dispatcher then
    // closes.
    state.counters["pages"] = double(doc.PageCount());
    registry->CloseDocument(doc, true);
    platform::ProcessPendingEvents();
    FreeMainForm();
}
BENCHMARK(BM_MouseMoveOverLastPage)->Unit(benchmark::kMicrosecond)->Iterations(5000);

} // namespace

int main(int argc, char** argv) {
    {
        // The inner block destroys the engine before main returns, after the benchmark library has
        // shut down.
        TBenchEngine engine(argc, argv);
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    return 0;
}
