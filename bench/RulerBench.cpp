// One ruler update that finds nothing changed, with the caret on the last
// page of the 2,000-page document, fully paginated, in the main window's
// frame, offscreen: what typing costs the rulers on every refresh.
#include "BenchStartup.h"
#include "BigRtf.h"
#include "document/Document.h"
#include "document/Paragraph.h"
#include "files/FormatCodes.h"
#include "platform/Controls.h"
#include "shell/DocDispatcher.h"
#include "shell/DocForm.h"
#include "shell/MainForm.h"
#include "shell/Ruler.h"

#include <benchmark/benchmark.h>

namespace {

// All set-up runs before the timed loop, so opening, paginating and the first ruler drawing stay
// out of the figures.
void BM_UnchangedRulerUpdate(benchmark::State& state) {
    const std::string path = BigRtfPath();
    if (path.empty()) {
        state.SkipWithError("no big RTF file");
        return;
    }
    TMainForm& main = CreateMainForm();
    main.Frame().SetClientSize(1000, 800);
    main.Show();
    TDocDispatcher* registry = GetDocDispatcher();
    // The main form already exists here, so a failed opening must free it before returning; the
    // missing-file exit above comes before its creation and has nothing to free.
    if (!registry || !registry->OpenDocument(path, kFormatDetect, kOpenFromUser) || !registry->ActiveDocument()) {
        state.SkipWithError("the big document did not open");
        FreeMainForm();
        return;
    }
    TDoc& doc = *registry->ActiveDocument();
    TDocForm* form = TDocForm::Of(doc);
    doc.Paginate(0, 0x7FFFFFFF, 0);
    doc.ArrangePagesInView();
    const int32_t last = doc.StoryLastParagraph(kStoryMain);
    doc.SetCaretAt(last, 0, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
    platform::ProcessPendingEvents();
    TRuler& ruler = *form->HorizontalRuler();
    TRuler& verRuler = *form->VerticalRuler();
    // These two updates take in the caret's move before the render counts are read, so that
    // drawing is not charged to the loop.
    ruler.Update();
    verRuler.Update();
    const int32_t renders = ruler.RenderCount() + verRuler.RenderCount();
    for (auto _ : state) {
        form->UpdateRulers();
        benchmark::DoNotOptimize(ruler.RenderCount());
    }
    // Renders made since the loop began, both rulers together: 0 means every pass found nothing to
    // draw, 20000 would average one a pass. The counters are read while the document is still
    // open, as the rulers come from its form.
    state.counters["renders"] = double(ruler.RenderCount() + verRuler.RenderCount() - renders);
    state.counters["pages"] = double(doc.PageCount());
    registry->CloseDocument(doc, true);
    platform::ProcessPendingEvents();
    FreeMainForm();
}
BENCHMARK(BM_UnchangedRulerUpdate)->Unit(benchmark::kMicrosecond)->Iterations(20000);

} // namespace

int main(int argc, char** argv) {
    {
        // The inner block destroys the engine after the benchmarks shut down and before main
        // returns.
        TBenchEngine engine(argc, argv);
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    return 0;
}
