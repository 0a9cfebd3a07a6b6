#include "BenchDocuments.h"
#include "LongParagraph.h"
#include "document/DocWindowServices.h"
#include "document/Document.h"
#include "document/Pagination.h"
#include "editing/OperationEntry.h"
#include "foundation/drawing/FontManager.h"
#include "platform/DeviceContext.h"
#include "platform/Image.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// The whole road of typed characters with the caret and the view on page
// 1,000 of a 2,000-page document: operation 13 with the re-layout and the
// pagination of the visible pages it asks for, the repaint of what changed
// into a memory device context of the window's size, and then the
// pagination of the rest, after which the page count of the whole document
// is known again (what the status bar, Go To and printing need next).
// These are the document model's share of a keystroke; what the user waits
// for, from the key event through word completion to the widget's paint and
// the status refresh, is timed through the window in WindowBench.cpp.
namespace {

constexpr int32_t kParagraphs = 20000;
// The ordinary paragraph on page 1,000 of about 2,200.
constexpr int32_t kOrdinaryAt = 9080;
// A paragraph of about 150 pages from about page 930 on.
constexpr int32_t kLongAt = 8450;
constexpr int32_t kLongGroups = 1360;
constexpr char kTyped[] = "the quick brown fox jumps over the lazy dog ";

struct TTimes {
    std::vector<double> Values;

    void Add(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to) {
        Values.push_back(std::chrono::duration<double, std::micro>(to - from).count());
    }
    void Report(benchmark::State& state, const char* name) {
        if (Values.empty())
            return;
        std::sort(Values.begin(), Values.end());
        const std::string key = name;
        state.counters[key + "_median_us"] = Values[Values.size() / 2];
        state.counters[key + "_p99_us"] = Values[std::min(Values.size() - 1, Values.size() * 99 / 100)];
        state.counters[key + "_max_us"] = Values.back();
    }
};

enum class TWhere { OrdinaryParagraph, LongParagraph };

// A fake on top of the recording window: it keeps the area the engine asks
// it to repaint, so that the benchmark paints what a window's paint event
// would, and keeps no call log that would grow with every keystroke.
class TInvalidatedAreaWindow : public TRecordingDocWindow {
public:
    void Invalidate(const platform::TRect* rect) override {
        const platform::TRect r = rect ? *rect : ClientRect();
        if (r.IsEmpty())
            return;
        Area = Area.IsEmpty() ? r
                              : platform::TRect{std::min(Area.Left, r.Left), std::min(Area.Top, r.Top),
                                                std::max(Area.Right, r.Right), std::max(Area.Bottom, r.Bottom)};
    }
    void HideCaret() override {}
    void HideTransientMarks() override {}

    platform::TRect Area{0, 0, 0, 0};
};

void TypeOnPage1000(benchmark::State& state, TWhere where) {
    // The program's main (EditingBench.cpp) has made the application, the
    // shared services and started every library.
    TDocShellServices& shell = DocShellServices();
    const auto createWindow = shell.CreateDocWindow;
    TInvalidatedAreaWindow* window = nullptr;
    shell.CreateDocWindow = [&window](TDoc&) {
        auto made = std::make_unique<TInvalidatedAreaWindow>();
        window = made.get();
        return made;
    };
    TDoc doc; // with a window of 800 x 600 pixels
    shell.CreateDocWindow = createWindow;
    // About 55 words a paragraph at 12 points, without runs.
    int32_t par = kOrdinaryAt;
    if (where == TWhere::LongParagraph) {
        FillBenchDocumentWithLongParagraph(doc, kParagraphs, kLongAt, kLongGroups, TBenchRuns::Plain);
        par = kLongAt;
    } else {
        FillBenchDocument(doc, kParagraphs, TBenchRuns::Plain);
    }
    doc.Paginate(0, 0x7FFFFFFF, 0);
    const int32_t offset = where == TWhere::LongParagraph ? doc.Par(par).CharCount() / 2 : 100;
    doc.SetCaretAt(par, offset, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
    // As a click there does: the refresh takes the caret and scrolls to it.
    RefreshAfterDirectChange(doc);
    platform::TImage view(800, 600, platform::TImageFormat::Argb32);
    std::unique_ptr<platform::TMemoryDC> dc = platform::CreateMemoryDC(&view);
    // What the window's paint event does with the area it was asked to paint.
    const auto paint = [&] {
        if (!window || window->Area.IsEmpty())
            return;
        doc.SetPaintRegion(window->Area);
        doc.PaintView(dc.get());
        window->Area = platform::TRect{0, 0, 0, 0};
    };
    paint();
    state.counters["first_visible_page"] = double(doc.FirstVisiblePage());
    const TPar& typedIn = doc.Par(par);
    state.counters["caret_page"] =
        double(typedIn.Lines[size_t(typedIn.LineOfChar(offset, 0, false))]->Page->PageIndex);

    TMemory text;
    const uint16_t flags = 0;
    TTimes keystroke, edit, painting, pageCount;
    int64_t paginated = 0;
    size_t next = 0;
    using TClock = std::chrono::steady_clock;
    for (auto _ : state) {
        text.SetData(&kTyped[next], 1);
        next = (next + 1) % (sizeof kTyped - 1);
        const int64_t runs = PaginationHooks().PaginateRuns;
        const auto start = TClock::now();
        ExecuteCommand(doc, TInputTextArgs{&text, flags});
        const auto edited = TClock::now();
        paint();
        const auto painted = TClock::now();
        paginated += PaginationHooks().PaginateRuns != runs ? 1 : 0;
        doc.RepaginateAll();
        const auto counted = TClock::now();
        edit.Add(start, edited);
        painting.Add(edited, painted);
        keystroke.Add(start, painted);
        pageCount.Add(painted, counted);
    }
    keystroke.Report(state, "keystroke");
    edit.Report(state, "edit");
    painting.Report(state, "paint");
    pageCount.Report(state, "page_count");
    state.counters["paginating_keystrokes"] = double(paginated);
    state.counters["pages"] = double(doc.PageCount());
    state.counters["last_visible_page"] = double(doc.LastVisiblePage());
}

void BM_TypeOnPage1000(benchmark::State& state) { TypeOnPage1000(state, TWhere::OrdinaryParagraph); }
void BM_TypeOnPage1000InLongParagraph(benchmark::State& state) { TypeOnPage1000(state, TWhere::LongParagraph); }
BENCHMARK(BM_TypeOnPage1000)->Unit(benchmark::kMicrosecond)->Iterations(2000);
BENCHMARK(BM_TypeOnPage1000InLongParagraph)->Unit(benchmark::kMicrosecond)->Iterations(2000);

} // namespace
