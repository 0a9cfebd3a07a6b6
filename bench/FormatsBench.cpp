// The XML tree and the ZIP archives on a 50 MB document part: parsing (goal
// at least 200 MB/s), reading the part deflated from an archive beside
// zlib's raw inflate of the same bytes alone (goal within 1.2 times), and
// packing a folder that holds it (reported). Medians of five runs.
#include "bench/BenchStartup.h"
#include "document/Document.h"
#include "document/SharedServices.h"
#include "editing/EditingStartup.h"
#include "files/FilesStartup.h"
#include "formats/XML.h"
#include "formats/Zip.h"
#include "foundation/text/CharTables.h"
#include "foundation/text/LanguageTags.h"
#include "platform/Application.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// 52,428,800 bytes, as a lower bound: the loop below tests the size before each paragraph, so the
// text ends a little above it.
constexpr size_t kDocumentBytes = size_t{50} << 20;

// A word-processing part: paragraphs with properties, runs of two or three
// formats, words drawn at random so that it deflates as real text does.
std::string MakeDocumentXml() {
    // Some words have letters outside ASCII, so the parser also meets multi-byte UTF-8 sequences.
    static const char* words[] = {"the",   "document", "of",      "paragraph", "text",  "and",    "with",
                                  "format", "table",   "section", "Quillane",  "word",  "page",   "style",
                                  "écrit",  "naïve",   "über",    "за",        "run",   "numbers"};
    // The seed is fixed and the numbers are reduced with %, not with a library distribution whose
    // results may differ between implementations, so the text is the same in every run.
    std::mt19937 random(7);
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
                      "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>";
    while (xml.size() < kDocumentBytes) {
        // The number runs from 100000 to 999999, so with the leading 00 the attribute has eight
        // digits in every paragraph.
        xml += "<w:p w:rsidR=\"00" + std::to_string(random() % 900000 + 100000) +
               "\"><w:pPr><w:pStyle w:val=\"Normal\"/><w:jc w:val=\"both\"/><w:spacing w:after=\"120\"/></w:pPr>";
        const int runs = 1 + static_cast<int>(random() % 3);
        for (int r = 0; r < runs; ++r) {
            xml += "<w:r><w:rPr>";
            xml += random() % 2 ? "<w:b/>" : "<w:i/>";
            xml += "<w:sz w:val=\"" + std::to_string(16 + random() % 12) + "\"/></w:rPr><w:t xml:space=\"preserve\">";
            // From 5 to 34 words in a run.
            const int count = 5 + static_cast<int>(random() % 30);
            for (int w = 0; w < count; ++w) {
                xml += words[random() % std::size(words)];
                // About one word in nine is followed by an entity, which gives the parser
                // something to resolve within the text.
                xml += random() % 9 == 0 ? ", &amp; " : " ";
            }
            xml += "</w:t></w:r>";
        }
        xml += "</w:p>";
    }
    xml += "<w:sectPr/></w:body></w:document>";
    return xml;
}

// The input the benchmarks share, in the forms they need: plain text, a folder on disk, a whole
// archive and the bare compressed stream.
struct TBenchData {
    std::string Xml;
    std::string Folder;
    std::vector<uint8_t> Archive;
    std::vector<uint8_t> Packed; // the raw deflate stream of the part
};

// Made on the first call and kept to the end of the process. The benchmarks call it before their
// loops, so making the data is not timed.
const TBenchData& Data() {
    static const TBenchData* made = [] {
        auto* d = new TBenchData;
        d->Xml = MakeDocumentXml();
        // The process id keeps two runs at the same time out of each other's folder. The slash at
        // the end matters, because file names are appended directly.
        d->Folder = (fs::temp_directory_path() / ("qul-formats-bench-" + std::to_string(::getpid()))).string() + "/";
        fs::create_directories(d->Folder + "pkg/word");
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before anything reads it.
        std::ofstream(d->Folder + "pkg/word/document.xml", std::ios::binary) << d->Xml;
        std::ofstream(d->Folder + "pkg/[Content_Types].xml", std::ios::binary) << "<Types/>";
        TZipFile zip;
        zip.Open(d->Folder + "part.zip");
        zip.AddData("word/document.xml", d->Xml);
        // A ZIP file has its directory at the end, so the archive has to be finished before it is
        // read back.
        zip.Finish();
        std::ifstream in(d->Folder + "part.zip", std::ios::binary);
        d->Archive.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        const TByteSource source{-1, d->Archive.data(), static_cast<int64_t>(d->Archive.size())};
        // The archive has one entry. With an empty directory, at throws where an index would read
        // past the end.
        const TZipDirectoryEntry entry = ReadZipDirectory(source).at(0);
        // Cuts out the compressed bytes alone: an offset of 50 and a size of 1000 would copy bytes
        // 50 to 1049.
        d->Packed.assign(d->Archive.begin() + entry.DataOffset,
                         d->Archive.begin() + entry.DataOffset + entry.CompressedSize);
        return d;
    }();
    return *made;
}

void BM_ParseXml(benchmark::State& state) {
    const std::string& xml = Data().Xml;
    for (auto _ : state) {
        // A new context for each parse, so no tree is carried over; destroying it is timed as
        // well.
        TXMLContext context;
        benchmark::DoNotOptimize(
            &LoadXMLBlock(context, std::span(reinterpret_cast<const uint8_t*>(xml.data()), xml.size()), "d.xml"));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * xml.size()));
}
BENCHMARK(BM_ParseXml)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_ReadEntry(benchmark::State& state) {
    const TBenchData& d = Data();
    std::vector<uint8_t> bytes;
    // Made outside the loop, so the figure is for reading the entry. The output vector is kept
    // too, and its memory can serve the next iteration.
    TUnpackedZip zip(d.Archive, d.Folder);
    for (auto _ : state) {
        zip.ReadEntry("word/document.xml", bytes);
        benchmark::DoNotOptimize(bytes.data());
    }
    // Counted in unpacked bytes, as in BM_ZlibRawInflate, so the two rates compare directly.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * d.Xml.size()));
}
BENCHMARK(BM_ReadEntry)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// zlib alone: the same stream into a buffer made once, no CRC, no copy.
void BM_ZlibRawInflate(benchmark::State& state) {
    const TBenchData& d = Data();
    std::vector<uint8_t> out(d.Xml.size());
    for (auto _ : state) {
        z_stream z{};
        // Negative window bits tell zlib to expect a raw deflate stream, without the zlib header
        // and checksum, which is how ZIP stores an entry.
        inflateInit2(&z, -MAX_WBITS);
        // zlib declares its input pointer non-const by default, but inflate only reads through it.
        z.next_in = const_cast<Bytef*>(d.Packed.data());
        z.avail_in = static_cast<uInt>(d.Packed.size());
        z.next_out = out.data();
        // The buffer holds the whole unpacked text, which lets the single call with Z_FINISH run
        // to the end of the stream.
        z.avail_out = static_cast<uInt>(out.size());
        benchmark::DoNotOptimize(inflate(&z, Z_FINISH));
        inflateEnd(&z);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * d.Xml.size()));
}
BENCHMARK(BM_ZlibRawInflate)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_ZipFolder(benchmark::State& state) {
    const TBenchData& d = Data();
    TZipSwitches switches;
    switches.ZipShowProgress = false;
    // The archive goes beside the packed folder, not into it, so no iteration packs the result of
    // an earlier one.
    for (auto _ : state)
        benchmark::DoNotOptimize(ZipFolder(d.Folder + "pkg", d.Folder + "folder.zip", switches));
    // The few bytes of the second file in the folder are not counted.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * d.Xml.size()));
}
BENCHMARK(BM_ZipFolder)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv) {
    {
        // The inner block ends the engine's life before main returns.
        TBenchEngine engine(argc, argv);
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        // Has to wait for the last benchmark, since BM_ZipFolder reads from this folder and writes
        // to it.
        fs::remove_all(Data().Folder);
    }
    return 0;
}
