// Case conversion over every real RTF document: the text keeps its length,
// paragraphs and formats, and one undo gives the document back byte for byte.

#include "FilesTestSupport.h"

#include "document/ParStream.h"
#include "document/Paragraph.h"
#include "editing/ConvertText.h"
#include "editing/EditOperations.h"
#include "editing/OperationEntry.h"
#include "editing/Operations.h"

#include <filesystem>

namespace {

namespace fs = std::filesystem;

const fs::path kCorpus = fs::path(QUL_SHARED_DIR) / "corpus";

// Every character's text byte with its format, and every paragraph's format:
// what the reader sees, whatever order the stream's items stand in.
struct TLook {
    std::vector<std::string> Texts;
    // One flat list per paragraph with kCharSlotCount numbers for each character, so the format of
    // character n starts at n * kCharSlotCount.
    std::vector<std::vector<int32_t>> CharFormats;
    std::vector<std::vector<int32_t>> ParFormats;
    bool operator==(const TLook&) const = default;
};

// Replays each paragraph's stream with a running format: an attribute item changes one slot for
// what follows and adds no character, while a text run or a character item adds a copy of the
// format for each character. A run of 3, a bold item and a run of 2 give three plain copies and
// two bold ones.
TLook LookOf(TDoc& doc) {
    TLook look;
    for (int32_t p = 0; p < doc.ParCount(); ++p) {
        const TPar& par = doc.Par(p);
        // The length is passed explicitly, so a zero byte inside the text does not cut it short.
        look.Texts.emplace_back(reinterpret_cast<const char*>(par.PlainText().Data()), size_t(par.CharCount()));
        look.ParFormats.emplace_back(par.Format.Slot.begin(), par.Format.Slot.end());
        std::vector<int32_t> formats;
        // Starts afresh for each paragraph: attributes do not carry over from the one before.
        TCharFormat format = doc.DefaultCharFormat;
        TStreamWalker walker(par.Stream);
        TStreamElement e;
        auto add = [&](int32_t count) {
            for (int32_t k = 0; k < count; ++k)
                formats.insert(formats.end(), format.Slot.begin(), format.Slot.end());
        };
        while (walker.Next(e)) {
            if (!e.IsItem)
                add(e.Length);
            else if (IsAttributeKind(e.Kind))
                format[e.Kind] = static_cast<int32_t>(e.Value);
            else if (IsCharacterKind(e.Kind))
                add(1);
        }
        look.CharFormats.push_back(std::move(formats));
    }
    return look;
}

// Where two looks first part: paragraph, character and slot.
std::string FirstCharFormatChange(const TLook& a, const TLook& b) {
    // Compares only as far as both looks reach, so a mere difference in length yields "none"; the
    // test checks lengths separately. Dividing the flat index by kCharSlotCount gives the
    // character, the remainder its slot.
    for (size_t p = 0; p < a.CharFormats.size() && p < b.CharFormats.size(); ++p)
        for (size_t k = 0; k < a.CharFormats[p].size() && k < b.CharFormats[p].size(); ++k)
            if (a.CharFormats[p][k] != b.CharFormats[p][k])
                return "paragraph " + std::to_string(p) + " character " + std::to_string(k / kCharSlotCount) +
                       " slot " + std::to_string(k % kCharSlotCount) + ": " + std::to_string(a.CharFormats[p][k]) +
                       " became " + std::to_string(b.CharFormats[p][k]);
    return "none";
}

// The size of the result is the paragraph count, so comparing two results also catches a paragraph
// split or joined.
std::vector<int32_t> LengthsOf(const TDoc& doc) {
    std::vector<int32_t> out;
    for (int32_t p = 0; p < doc.ParCount(); ++p)
        out.push_back(doc.Par(p).CharCount());
    return out;
}

class CorpusConvertTextTest : public ProgramFilesTest {
protected:
    // Works on a copy, which leaves the shared corpus file alone. Docs owns the document, and the
    // returned reference is good until the test pops it.
    TDoc& Open(const fs::path& file) {
        const fs::path copy = fs::path(Folder) / file.filename();
        // Overwriting is needed because the test opens each file once per conversion kind, under
        // the same name.
        fs::copy_file(file, copy, fs::copy_options::overwrite_existing);
        Docs.push_back(std::make_unique<TDoc>());
        TDoc& doc = *Docs.back();
        TDocOpeningOptions o;
        o.Source = kSourceFile;
        o.Format = kFormatDetect;
        o.FileName = copy.string();
        EXPECT_TRUE(OpenDocument(doc, o));
        return doc;
    }
};

} // namespace

TEST_F(CorpusConvertTextTest, WholeDocumentsConvertAndUndo) {
    std::vector<fs::path> files;
    if (fs::is_directory(kCorpus / "rtf"))
        for (const auto& entry : fs::directory_iterator(kCorpus / "rtf"))
            if (entry.path().extension() == ".rtf")
                files.push_back(entry.path());
    // Directory order is unspecified; sorting makes runs and their failure traces comparable.
    std::sort(files.begin(), files.end());
    if (files.empty())
        GTEST_SKIP() << "no RTF corpus in " << kCorpus;
    for (const fs::path& file : files) {
        // Each kind starts from a newly opened document, so no conversion sees the result of
        // another.
        for (uint8_t kind : {kConvertInvertCase, kConvertSentenceCase, kConvertHeadingCase}) {
            SCOPED_TRACE(file.filename().string() + " kind " + std::to_string(kind));
            TDoc& doc = Open(file);
            const TLook before = LookOf(doc);
            const std::vector<int32_t> lengths = LengthsOf(doc);
            doc.SelectAll();
            ExecuteCommand(doc, TConvertTextArgs{nullptr, nullptr, kind, kConvertRestoreSelection, nullptr});
            const TLook after = LookOf(doc);
            // The converted letters themselves are not compared, since their case is meant to
            // change; only the lengths and formats must hold.
            EXPECT_EQ(LengthsOf(doc), lengths) << "the same characters and paragraphs";
            // The comparison is wrapped in EXPECT_TRUE so that a failure prints the first
            // differing slot instead of two very long vectors.
            EXPECT_TRUE(after.CharFormats == before.CharFormats) << "every character keeps its format; "
                                                                   << FirstCharFormatChange(before, after);
            EXPECT_TRUE(after.ParFormats == before.ParFormats) << "every paragraph keeps its format";
            // A single step has to take back the whole conversion, however many paragraphs it
            // touched.
            Undo(doc);
            EXPECT_TRUE(LookOf(doc) == before) << "undo gives the text and its formats back";
            Docs.pop_back();
        }
    }
}
