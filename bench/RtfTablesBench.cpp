// Reading RTF whose tables and destinations hold many entries: the time per
// entry must not grow with their count. Each document is generated in memory
// with 1k, 10k and 40k of one construct.
#include "document/Document.h"
#include "files/RtfReader.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <string>

namespace {

// A 1 x 1 PNG.
const char* const kPng = "89504e470d0a1a0a0000000d4948445200000001000000010802000000907753de0000000c49444154"
                         "08d763f8ffff3f0005fe02fedccc59e70000000049454e44ae426082";

std::string Repeat(int n, const std::function<std::string(int)>& one) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += one(i);
    return out;
}

std::string Styles(int n) {
    return "{\\rtf1{\\stylesheet{\\s0 Normal;}" +
           Repeat(n, [](int i) { return "{\\s" + std::to_string(i + 1) + "\\sbasedon0 Style name " + std::to_string(i) + ";}"; }) +
           "}" + Repeat(n, [](int i) { return "\\pard\\s" + std::to_string(i % 4096 + 1) + " x\\par"; }) + "}";
}

std::string Sections(int n) {
    return "{\\rtf1 " + Repeat(n, [](int) { return "\\sect\\sectd\\cols2 A section of a few words.\\par "; }) + "}";
}

// Empty sections take hundreds of times their bytes: past 30,000 or so the
// file passes its memory budget and is refused.
std::string EmptySections(int n) { return "{\\rtf1 " + Repeat(n, [](int) { return "\\sect"; }) + "}"; }

std::string Footnotes(int n) {
    return "{\\rtf1 Text" + Repeat(n, [](int) { return "\\chftn{\\footnote\\pard\\chftn  Note.\\par}"; }) + "\\par}";
}

std::string Bookmarks(int n) {
    return "{\\rtf1 " + Repeat(n, [](int i) {
               const std::string name = "mark" + std::to_string(i);
               return "{\\*\\bkmkstart " + name + "}w{\\*\\bkmkend " + name + "} ";
           }) + "\\par}";
}

// Bookmarks closed in the order they were opened.
std::string CrossedBookmarks(int n) {
    return "{\\rtf1 " + Repeat(n, [](int i) { return "{\\*\\bkmkstart m" + std::to_string(i) + "}w"; }) +
           Repeat(n, [](int i) { return "{\\*\\bkmkend m" + std::to_string(i) + "}"; }) + "\\par}";
}

std::string Fonts(int n) {
    return "{\\rtf1{\\fonttbl" + Repeat(n, [](int i) { return "{\\f" + std::to_string(i) + " Face " + std::to_string(i) + ";}"; }) +
           "}" + Repeat(n, [](int i) { return "\\f" + std::to_string(i) + " x"; }) + "\\par}";
}

std::string Colors(int n) {
    return "{\\rtf1{\\colortbl;" + Repeat(n, [](int i) { return "\\red" + std::to_string(i % 256) + "\\green1\\blue2;"; }) +
           "}" + Repeat(n, [](int i) { return "\\cf" + std::to_string(i + 1) + " x"; }) + "\\par}";
}

std::string Lists(int n) {
    return "{\\rtf1{\\*\\listtable" +
           Repeat(n, [](int i) { return "{\\list\\listid" + std::to_string(i) + "{\\listlevel\\levelnfc0{\\leveltext\\'02\\'00.;}}}"; }) +
           "}{\\*\\listoverridetable" +
           Repeat(n, [](int i) { return "{\\listoverride\\listid" + std::to_string(i % 4096) + "\\ls" + std::to_string(i + 1) + "}"; }) +
           "}" + Repeat(n, [](int i) { return "\\pard\\ls" + std::to_string(i + 1) + " x\\par"; }) + "}";
}

std::string Fields(int n) {
    return "{\\rtf1 " + Repeat(n, [](int) { return "{\\field{\\*\\fldinst PAGE}{\\fldrslt 1}}"; }) + "\\par}";
}

// Pictures each followed by an empty link that takes the picture.
std::string LinkedPictures(int n) {
    const std::string picture = std::string("{\\pict\\pngblip\\picwgoal100\\pichgoal100 ") + kPng + "}";
    return "{\\rtf1 " + Repeat(n, [&](int) { return picture + "{\\field{\\*\\fldinst HYPERLINK \"u\"}{\\fldrslt }}"; }) +
           "\\par}";
}

std::string Objects(int n) {
    const std::string object = std::string("{\\object\\objemb{\\*\\objclass Paint}{\\*\\objdata 0102}{\\result{\\pict"
                                           "\\pngblip\\picwgoal100\\pichgoal100 ") + kPng + "}}}";
    return "{\\rtf1 " + Repeat(n, [&](int) { return object; }) + "\\par}";
}

void ReadGenerated(benchmark::State& state, std::string (*make)(int)) {
    const int n = static_cast<int>(state.range(0));
    const std::string rtf = make(n);
    for (auto _ : state) {
        TDoc doc(THeadless::Yes);
        benchmark::DoNotOptimize(ReadRtfFromMemory(doc, rtf.data(), rtf.size()));
    }
    state.counters["per_item"] =
        benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetLabel(std::to_string(rtf.size() / 1024) + " KB");
}

// A font table of n names no face has, of which the text uses one: only the
// used name is looked up. The names are new in each run, as in a file opened
// once, since looked-up names are kept.
void BM_ReadUnusedFontNames(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string prefix = "Unused " + std::to_string(n) + " " + std::to_string(run++) + " ";
        const std::string rtf = "{\\rtf1{\\fonttbl" +
                                Repeat(n, [&](int i) { return "{\\f" + std::to_string(i) + " " + prefix + std::to_string(i) + ";}"; }) +
                                "}\\f1 x\\par}";
        state.ResumeTiming();
        TDoc doc(THeadless::Yes);
        benchmark::DoNotOptimize(ReadRtfFromMemory(doc, rtf.data(), rtf.size()));
    }
}
BENCHMARK(BM_ReadUnusedFontNames)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->MinTime(0.2);

#define QUL_TABLE_BENCH(name, make)                                                                       \
    void BM_Read##name(benchmark::State& state) { ReadGenerated(state, make); }                          \
    BENCHMARK(BM_Read##name)->Arg(1000)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond)->MinTime(0.2)

QUL_TABLE_BENCH(Styles, Styles);
QUL_TABLE_BENCH(Sections, Sections);
QUL_TABLE_BENCH(EmptySections, EmptySections);
QUL_TABLE_BENCH(Footnotes, Footnotes);
QUL_TABLE_BENCH(Bookmarks, Bookmarks);
QUL_TABLE_BENCH(CrossedBookmarks, CrossedBookmarks);
QUL_TABLE_BENCH(Fonts, Fonts);
QUL_TABLE_BENCH(Colors, Colors);
QUL_TABLE_BENCH(Lists, Lists);
QUL_TABLE_BENCH(Fields, Fields);
QUL_TABLE_BENCH(LinkedPictures, LinkedPictures);
QUL_TABLE_BENCH(Objects, Objects);

} // namespace
