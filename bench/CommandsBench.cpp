/*
 * Times the queries a menu refresh makes, without running a command. An RTF text built in memory
 * becomes the active document through a shared hook, and the command manager gets do-nothing
 * handlers. The timed loop then only asks for states. Hook and manager are shared, so the engine
 * in main must be up first.
 */
#include "bench/BenchStartup.h"
#include "commands/CommandManager.h"
#include "commands/CommandsStartup.h"
#include "document/DocWindowServices.h"
#include "document/Document.h"
#include "document/SharedServices.h"
#include "editing/EditingStartup.h"
#include "files/FilesStartup.h"
#include "files/RtfReader.h"
#include "formats/FormatsStartup.h"
#include "foundation/text/CharTables.h"
#include "foundation/text/LanguageTags.h"
#include "language/LanguageStartup.h"
#include "platform/Application.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Every block's commands as built, so the enabled-state rules answer.
class TBuiltHandler final : public TCommandHandler {
public:
    void Execute(TCommandManager&, int32_t) override {}
};

// One refresh of every menu: the enabled and check state of every id of the
// category rows, with a formatted selection in an open document.
void BM_MenuRefresh(benchmark::State& state) {
    TDoc doc(THeadless::Yes);
    std::string rtf = "{\\rtf1{\\header Head\\par}";
    for (int i = 0; i < 200; ++i)
        rtf += "\\pard\\qj Some {\\b bold} and {\\i italic} text{\\footnote a note} in paragraph.\\par";
    rtf += "}";
    ReadRtfFromMemory(doc, rtf.data(), rtf.size());
    // From the document start to character 30 of paragraph index 3, which takes in plain, bold and
    // italic text.
    doc.SetSelection(0, 0, 0, 30, 3);
    doc.UpdateSelectionFormats();
    // The hook refers to a local document, so it must be replaced before this function returns.
    DocShellServices().ActiveDocument = [&doc] { return &doc; };
    TCommandManager& m = CommandManager();
    for (int b = 0; b < kCommandBlockCount; ++b)
        m.SetHandler(TCommandBlock(b), std::make_unique<TBuiltHandler>());
    int64_t ids = 0;
    for (auto _ : state) {
        for (const TCommandCategory& row : CommandCategories())
            for (int32_t id : row.Ids) {
                // DoNotOptimize keeps the compiler from dropping calls whose results are unused.
                benchmark::DoNotOptimize(m.IsCommandEnabled(id));
                benchmark::DoNotOptimize(m.GetCommandState(id));
                ++ids;
            }
    }
    // An id listed in two rows counts twice: 3 passes over 400 listed ids give 1,200 items.
    state.SetItemsProcessed(ids);
    DocShellServices().ActiveDocument = [] { return static_cast<TDoc*>(nullptr); };
}
BENCHMARK(BM_MenuRefresh)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    {
        TBenchEngine engine(argc, argv);
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
    }
    return 0;
}
