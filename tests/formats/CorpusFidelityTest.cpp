// Every readable file of the shared corpus, opened by its reader as the Open
// command opens it, against the text that LibreOffice extracts from it. Ours
// is the main story with the list labels that the plain-text writer writes
// (a number, or "*" for a bullet) and the note references' numbers, which
// LibreOffice's text keeps. Both sides are normalised alike (white space runs
// one blank, a bullet at a paragraph's start one and the same mark), then
// compared in order by difflib's ratio over the first 60,000 characters. A file below 0.99 is a fault unless the table below names its
// cause; a named file that falls below the ratio it reached is a fault too,
// so that a reader change that costs fidelity fails here.
#include "FormatFileFixture.h"

#include "document/AutoLists.h"
#include "document/Document.h"
#include "document/Paragraph.h"
#include "editing/EditingStartup.h"
#include "files/FileServices.h"
#include "files/FilesStartup.h"
#include "files/FormatCodes.h"
#include "files/OpenDriver.h"
#include "formats/FormatsStartup.h"
#include "foundation/drawing/FontManager.h"
#include "foundation/ui/MessageBoxes.h"
#include "platform/FontEngine.h"
#include "support/CorpusText.h"
#include "support/SharedServicesFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kCorpus = fs::path(QUL_SHARED_DIR) / "corpus";

// What makes a file's text differ from LibreOffice's.
enum class TCause {
    LeftOut,     // what the program does not read, as the README lists it
    KnownMiss,   // a reader fault, being mended
    PeerDiffers, // ours follows the file where LibreOffice does not
};

struct TException {
    const char* Folder;
    const char* File;
    TCause Cause;
    const char* Why;
    // The ratio the file reaches with the cause; less is a loss. 0 for a file
    // that the reader refuses.
    double Floor;
};

// Causes the program's rules give (tables read flat, nested-table fallback
// text, what the README lists as left out), reader faults that are being
// mended, and a file where LibreOffice departs from what the file says. A file that reaches 0.99 must not stand here.
const std::vector<TException>& Exceptions() {
    static const std::vector<TException> table = {
        {"rtf", "pandoc__table_nested.rtf", TCause::LeftOut,
         "RTF nested tables are read flat: their cells run together, with the file's fallback text beside them",
         0.75},
        {"docx", "tika__testWORD_embedded_pics.docx", TCause::LeftOut,
         "tracked deletions are left out; LibreOffice shows the deleted text", 0.92},
        {"doc", "poi__word2.doc", TCause::LeftOut, "Word 2 files do not open", 0.0},
        {"wri", "poi__MSWriteOld.wri", TCause::LeftOut,
         "its line-drawing figures carry the bit of a Write picture paragraph, and their text is no picture "
         "header: the Write rules refuse it",
         0.0},
        {"docx", "tika__testWORD_numbered_list.docx", TCause::PeerDiffers,
         "a list level's own text \"Some-%1-CrazyFormat\" is shown as the file gives it (\"Some-1-CrazyFormat\"); "
         "LibreOffice shows \"1.\"",
         0.91},
        {"odt", "pandoc__trackedChanges.odt", TCause::LeftOut,
         "tracked changes are left out; LibreOffice shows the deleted text", 0.89},
        {"odt", "tika__testODFwithOOo3.odt", TCause::LeftOut,
         "tracked changes and indexes other than tables of contents (its bibliography) are left out", 0.85},
        {"doc", "tika__testWORD_override_list_numbering.doc", TCause::PeerDiffers,
         "its lines repeat the labels Word shows (0th, 00, 2.18.2.1, 1.b.III, 01..1), which ours show and "
         "LibreOffice does not; a level restarting only after some levels and a format override of a list "
         "that shares its counter are beyond the list model",
         0.9},
    };
    return table;
}

const TException* ExceptionOf(const std::string& folder, const std::string& file) {
    for (const TException& e : Exceptions())
        if (folder == e.Folder && file == e.File)
            return &e;
    return nullptr;
}

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// difflib.SequenceMatcher(None, a, b).ratio() of each pair of files, a and b
// cut to their first 60,000 characters; one process for all pairs. Empty
// when python3 is missing.
std::vector<double> DifflibRatios(const std::vector<std::pair<fs::path, fs::path>>& pairs, const fs::path& folder) {
    const fs::path list = folder / "pairs.txt";
    {
        std::ofstream out(list);
        for (const auto& [a, b] : pairs)
            out << a.string() << "\t" << b.string() << "\n";
    }
    const std::string command =
        "/usr/bin/python3 -c \"import sys, difflib\n"
        "for line in open(sys.argv[1], encoding='utf-8'):\n"
        "  a, b = line.rstrip('\\n').split('\\t')\n"
        "  x = open(a, encoding='utf-8', errors='replace').read()[:60000]\n"
        "  y = open(b, encoding='utf-8', errors='replace').read()[:60000]\n"
        "  print(1.0 if x == y else difflib.SequenceMatcher(None, x, y).ratio(), flush=True)\n\" '" +
        list.string() + "'";
    std::vector<double> ratios;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return ratios;
    char line[256];
    while (std::fgets(line, sizeof line, pipe))
        ratios.push_back(std::atof(line));
    if (::pclose(pipe) != 0)
        ratios.clear();
    return ratios;
}

// One reader's files: the folder, how the Open command is asked for them,
// and how many of them match LibreOffice's text exactly today: fewer is a
// loss even where every file stays above 0.99.
struct TReaderRow {
    const char* Reader;
    const char* Folder;
    int32_t Format;
    int Exact;
};

class CorpusFidelityTest : public FormatsEngineTest {
protected:
    void SetUp() override {
        FormatsEngineTest::SetUp();
        // No question is answered: a file that asks is not read as it stands.
        SetMessageDialog([this](const TShownMessage& m) {
            Shown.push_back(m.Text);
            return TMessageAnswer(kResultCancel);
        });
        char pattern[] = "/tmp/qul-fidelity-XXXXXX";
        Folder = fs::path(::mkdtemp(pattern));
    }
    void TearDown() override {
        SetMessageDialog(nullptr);
        fs::remove_all(Folder);
        SharedServicesTest::TearDown();
    }

    // Our text of a file, normalised; false when the file does not open.
    // Each file is opened from a copy of its own: an open document keeps its
    // file, and the corpus may be read-only.
    bool OurText(const fs::path& file, int32_t format, std::string& text) {
        const fs::path copy = Folder / (std::to_string(m_count++) + "-" + file.filename().string());
        fs::copy_file(file, copy, fs::copy_options::overwrite_existing);
        TDoc doc(THeadless::Yes);
        TDocOpeningOptions o;
        o.Source = kSourceFile;
        o.Format = format;
        o.FileName = copy.string();
        const std::string bytes = format == kFormatWrite ? ReadAll(file) : std::string();
        if (format == kFormatWrite) {
            o.Source = kSourceMemory;
            o.Buffer = reinterpret_cast<const uint8_t*>(bytes.data());
            o.Length = static_cast<int32_t>(bytes.size());
        }
        if (!OpenDocument(doc, o)) {
            m_refusals[file.filename().string()] = Shown.empty() ? std::string("no message") : Shown.back();
            return false;
        }
        // Note references are numbered as the pages are laid out.
        doc.RepaginateAll();
        const auto label = [&doc](int32_t i) -> std::u16string {
            TPar& par = doc.Par(i);
            const auto info = doc.Lists.LevelInfo(par.Format[kParList], par.Format[kParListLevel]);
            if (!info || !par.ListMarker || par.ListMarker->CharCount() == 0)
                return {};
            std::u16string text = info->Numbered ? par.ListNumberText() : u"*";
            return text + u" ";
        };
        text = corpus_text::Normalize(corpus_text::BodyText(doc, label), corpus_text::TListLabels::Compare);
        return true;
    }

    std::string Refusal(const std::string& file) const {
        const auto it = m_refusals.find(file);
        return it == m_refusals.end() ? std::string() : it->second;
    }

    fs::path Folder;
    std::vector<std::string> Shown;

private:
    int m_count = 0;
    std::map<std::string, std::string> m_refusals;
};

struct TFileResult {
    std::string Reader;
    std::string Folder;
    std::string File;
    bool Opened = false;
    std::string Difference; // where the texts part, empty when equal
    size_t Pair = 0;        // index into the compared pairs
};

} // namespace

TEST_F(CorpusFidelityTest, EveryReaderMatchesLibreOfficesTextOrNamesItsCause) {
    if (!fs::is_directory(kCorpus / "_reference_txt"))
        GTEST_SKIP() << "no corpus with reference texts in " << kCorpus;
    if (std::system("test -x /usr/bin/python3") != 0)
        GTEST_SKIP() << "python3 (its difflib is the measure) is not installed";
    for (const TException& e : Exceptions())
        EXPECT_TRUE(fs::exists(kCorpus / e.Folder / e.File)) << e.File << ": a row of the table names no file";

    // Both Write files carry a page count of 0, which the probe of a Write
    // file refuses: their bytes are read as Write, as a paste of them is.
    // The text reader reads what LibreOffice wrote of the RTF files: UTF-8
    // with a byte order mark, which must come back as it stands.
    const std::vector<TReaderRow> readers = {
        {"RTF", "rtf", kFormatDetect, 19},
        {"DOCX", "docx", kFormatDetect, 18},
        {"DOC", "doc", kFormatDetect, 25},
        {"ODT", "odt", kFormatDetect, 7},
        // LibreOffice reads these files with its Word for DOS filter, in the
        // OEM code page; Write text is in the ANSI one: characters above 127
        // differ.
        {"WRI", "wri", kFormatWrite, 0},
        {"text", "_reference_txt/rtf", kFormatPlainText, 20},
    };
    std::vector<TFileResult> results;
    std::vector<std::pair<fs::path, fs::path>> pairs;
    for (const TReaderRow& row : readers) {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(kCorpus / row.Folder))
            if (entry.is_regular_file())
                files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        for (const fs::path& file : files) {
            const bool text = row.Format == kFormatPlainText;
            const fs::path reference =
                text ? file : kCorpus / "_reference_txt" / row.Folder / (file.stem().string() + ".txt");
            if (!fs::exists(reference))
                continue; // an encrypted file, or one LibreOffice could not read
            TFileResult r;
            r.Reader = row.Reader;
            r.Folder = row.Folder;
            r.File = file.filename().string();
            std::string ours;
            Shown.clear();
            r.Opened = OurText(file, row.Format, ours);
            if (r.Opened) {
                const std::string theirs =
                    corpus_text::Normalize(corpus_text::Utf8ToUtf16(ReadAll(reference)), corpus_text::TListLabels::Compare);
                r.Difference = corpus_text::FirstDifference(ours, theirs);
                const fs::path a = Folder / ("ours-" + std::to_string(pairs.size()) + ".txt");
                const fs::path b = Folder / ("theirs-" + std::to_string(pairs.size()) + ".txt");
                std::ofstream(a, std::ios::binary) << ours;
                std::ofstream(b, std::ios::binary) << theirs;
                r.Pair = pairs.size();
                pairs.emplace_back(a, b);
            }
            results.push_back(r);
        }
    }
    const std::vector<double> ratios = DifflibRatios(pairs, Folder);
    ASSERT_EQ(ratios.size(), pairs.size()) << "python3's difflib gave no ratio for every file";

    struct TTally {
        int Files = 0, Opened = 0, Exact = 0, Close = 0;
    };
    std::map<std::string, TTally> tallies;
    for (const TFileResult& r : results) {
        SCOPED_TRACE(r.Folder + "/" + r.File);
        TTally& t = tallies[r.Reader];
        ++t.Files;
        const TException* known = ExceptionOf(r.Folder, r.File);
        if (!r.Opened) {
            EXPECT_TRUE(known && known->Floor == 0.0) << "does not open: " << Refusal(r.File);
            continue;
        }
        ++t.Opened;
        const double ratio = ratios[r.Pair];
        t.Exact += r.Difference.empty();
        t.Close += ratio >= 0.99;
        if (!known) {
            EXPECT_GE(ratio, 0.99) << r.Difference;
            continue;
        }
        SCOPED_TRACE(known->Why);
        EXPECT_LT(ratio, 0.99) << "reaches 0.99 now: take it off the table";
        EXPECT_GE(ratio, known->Floor) << "lost fidelity " << r.Difference;
        std::cout << "[corpus] " << r.Folder << "/" << r.File << ": " << ratio << " ("
                  << (known->Cause == TCause::LeftOut     ? "left out: "
                      : known->Cause == TCause::KnownMiss ? "known miss: "
                                                          : "LibreOffice differs: ")
                  << known->Why << ")\n";
    }
    for (const TReaderRow& row : readers) {
        const TTally& t = tallies[row.Reader];
        std::cout << "[corpus] " << row.Reader << ": " << t.Files << " files, opened " << t.Opened << ", exact "
                  << t.Exact << ", >= 0.99 " << t.Close << "\n";
        RecordProperty(std::string(row.Reader) + "_opened", t.Opened);
        RecordProperty(std::string(row.Reader) + "_exact", t.Exact);
        RecordProperty(std::string(row.Reader) + "_close", t.Close);
        EXPECT_GT(t.Files, 0) << row.Reader << ": no corpus files";
        EXPECT_GE(t.Exact, row.Exact) << row.Reader << ": fewer files match exactly than before";
    }
}

// The defaults of every DOCX since 2007, through the theme's fonts: the
// headings in Calibri and the body in Cambria draw in their metric twins,
// so the lines break where the author's did (page 1 of this file breaks its
// lines where LibreOffice's PDF of it does).
TEST_F(CorpusFidelityTest, CalibriAndCambriaDocumentDrawsInTheirMetricTwins) {
    const fs::path file = kCorpus / "docx" / "pandoc__headers.docx";
    if (!fs::exists(file))
        GTEST_SKIP() << "no " << file;
    const fs::path copy = Folder / file.filename();
    fs::copy_file(file, copy);
    TDoc doc(THeadless::Yes);
    TDocOpeningOptions o;
    o.Format = kFormatDetect;
    o.FileName = copy.string();
    ASSERT_TRUE(OpenDocument(doc, o));
    std::map<std::string, std::string> faces; // asked for -> drawn in
    for (int32_t i = 0; i < doc.StoryCounts[kStoryMain]; ++i) {
        TCharFormat format;
        for (int32_t offset = 1; offset <= doc.Par(i).CharCount(); ++offset) {
            doc.CharFormatInParagraph(i, offset, format);
            const std::string name = FontManager().Entry(format[kCharFont]).FaceName;
            faces[name] = platform::ResolveFace(name, 400, false).FamilyName;
        }
    }
    EXPECT_EQ(faces, (std::map<std::string, std::string>{{"Calibri", "Carlito"}, {"Cambria", "Caladea"}}));
}
