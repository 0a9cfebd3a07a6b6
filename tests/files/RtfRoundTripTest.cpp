#include "FilesTestSupport.h"
#include "document/Styles.h"

#include "document/DocObjects.h"
#include "document/DocScript.h"
#include "document/ParStream.h"
#include "files/PostLoad.h"
#include "files/RtfReader.h"
#include "files/RtfWriter.h"
#include "foundation/text/Formats.h"
#include "platform/FontEngine.h"

#include <cstring>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>

namespace fs = std::filesystem;

namespace {

class RtfRoundTripTest : public FilesTest {
protected:
    void SetUp() override {
        FilesTest::SetUp();
    }
    // The model's dump with its character runs replaced by the formats in
    // effect at each character: a reader may restate a format it already has
    // (the defaults after "plain", say) without changing the document.
    static std::string Dump(TDoc& doc) {
        doc.RebuildSectionRanges();
        std::ostringstream out;
        DumpDocument(doc, out);
        std::istringstream in(out.str());
        std::string line, kept;
        // A line that does not start with blanks begins a block; the lines
        // after it with blanks belong to it.
        std::vector<std::vector<std::string>> blocks;
        while (std::getline(in, line)) {
            if (blocks.empty() || line.rfind("  ", 0) != 0)
                blocks.emplace_back();
            blocks.back().push_back(line);
        }
        // The writer leaves out the header and footer stories that hold
        // nothing, and with them their marks.
        const std::regex emptyHeader("  text \"\\[header-footer [0-9]+ start\\]\\[header-footer [0-9]+ end\\]\"");
        const std::regex headerCount(" headers-footers=[0-9]+");
        const std::regex noteMark("\\[note-mark [0-9]+ (start|end)\\]");
        const std::regex objectText("\\[object [0-9]+\\]");
        // One column has no spacing to keep: it is written with columns only.
        const std::regex oneColumn("columns=1 spacing=[0-9]+");
        // List handles are identities: lists are compared in the order in
        // which paragraphs and styles first name them, and the lists nothing
        // names are left out (the writer writes the lists in use).
        const std::regex listRef("list=([1-9][0-9]*)");
        std::map<std::string, int> listOrder;
        for (const auto& block : blocks)
            for (const std::string& l : block)
                for (auto it = std::sregex_iterator(l.begin(), l.end(), listRef); it != std::sregex_iterator(); ++it)
                    listOrder.emplace((*it)[1].str(), static_cast<int>(listOrder.size()) + 1);
        const auto renumber = [&](const std::string& handle) {
            const auto it = listOrder.find(handle);
            return it == listOrder.end() ? std::string("unused") : std::to_string(it->second);
        };
        const std::regex listHead("^list ([0-9]+) ");
        for (const auto& block : blocks) {
            const std::string& head = block.front();
            std::smatch m;
            if (std::regex_search(head, m, listHead) && !listOrder.count(m[1].str()))
                continue;
            if (head.rfind("paragraph ", 0) == 0 && head.find(" story=headers-footers ") != std::string::npos &&
                block.size() >= 3 && std::regex_match(block[2], emptyHeader))
                continue;
            if (head.find(" kind=header-footer ") != std::string::npos)
                continue;
            // A save names the note reference style, so a reopened file has
            // the note marks inside notes in that style, which the fix-ups
            // after reading keep as note-mark runs.
            if (head.find(" kind=note-mark ") != std::string::npos)
                continue;
            for (std::string l : block) {
                if (l.rfind("  runs ", 0) == 0)
                    continue;
                l = std::regex_replace(l, headerCount, "");
                l = std::regex_replace(l, objectText, "[object]");
                l = std::regex_replace(l, noteMark, "");
                l = std::regex_replace(l, oneColumn, "columns=1");
                std::string renumbered;
                auto from = l.cbegin();
                for (auto it = std::sregex_iterator(l.begin(), l.end(), listRef); it != std::sregex_iterator(); ++it) {
                    renumbered.append(from, (*it)[0].first);
                    renumbered += "list=" + renumber((*it)[1].str());
                    from = (*it)[0].second;
                }
                renumbered.append(from, l.cend());
                if (std::regex_search(renumbered, m, listHead))
                    renumbered = "list " + renumber(m[1].str()) + " " + m.suffix().str();
                kept += renumbered + "\n";
            }
        }
        // Only the main text's runs: the other stories are left out above.
        const int32_t mainEnd = doc.MainTextRange().End.Par;
        for (int32_t p = 0; p <= mainEnd && p < doc.ParCount(); ++p) {
            const std::string runs = EffectiveRuns(doc, doc.Par(p));
            if (!runs.empty())
                kept += "par " + std::to_string(p) + " effective" + runs + "\n";
        }
        return kept;
    }
    // A character style is not saved: the stylesheet holds paragraph styles
    // only.
    static bool Compared(int slot) { return slot != kCharStyle; }
    // At every character whose format differs from the one before it (the
    // program's defaults before the first), the slots that changed.
    static std::string EffectiveRuns(const TDoc& doc, const TPar& par) {
        TCharFormat current = doc.DefaultCharFormat;
        FillUndefinedCharAttrs(current, DefaultCharFormat());
        TCharFormat shown = DefaultCharFormat();
        std::string runs;
        int32_t chars = 0;
        const auto character = [&](int32_t count) {
            for (int slot = 0; slot < kCharSlotCount; ++slot)
                if (Compared(slot) && current[slot] != shown[slot]) {
                    runs += " @" + std::to_string(chars);
                    break;
                }
            for (int slot = 0; slot < kCharSlotCount; ++slot)
                if (Compared(slot) && current[slot] != shown[slot])
                    runs += " " + std::to_string(slot) + "=" + std::to_string(current[slot]);
            shown = current;
            chars += count;
        };
        TStreamWalker walker(par.Stream);
        TStreamElement e;
        while (walker.Next(e)) {
            if (!e.IsItem)
                character(e.Length);
            else if (IsAttributeKind(e.Kind))
                current[e.Kind] = static_cast<int32_t>(e.Value);
            else if (IsCharacterKind(e.Kind))
                character(1);
        }
        return runs;
    }
    // Opens the bytes as the program does, fix-ups after reading included,
    // saves them and opens the result: both models agree.
    void CheckRoundTrip(const std::string& bytes) {
        TDoc& first = OpenMemory(bytes, kFormatRtf);
        const std::string written = WriteRtfToString(first);
        TDoc& second = OpenMemory(written, kFormatRtf);
        EXPECT_EQ(Dump(first), Dump(second));
    }
};

std::vector<fs::path> RtfFiles(const fs::path& folder) {
    std::vector<fs::path> files;
    if (fs::is_directory(folder))
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            if (entry.path().extension() == ".rtf")
                files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace

TEST_F(RtfRoundTripTest, FixturesAndCorpus) {
    std::vector<fs::path> files = RtfFiles(QUL_TEST_DATA);
    const auto corpus = RtfFiles(fs::path(QUL_SHARED_DIR) / "corpus" / "rtf");
    files.insert(files.end(), corpus.begin(), corpus.end());
    if (files.empty())
        GTEST_SKIP() << "no RTF files";
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.string());
        CheckRoundTrip(ReadFile(file.string()));
    }
}

TEST_F(RtfRoundTripTest, GeneratedLargeDocument) {
    std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}\\f0\\fs24 ";
    for (int i = 0; i < 20000; ++i)
        rtf += "Paragraph " + std::to_string(i) + " with {\\b bold} and {\\i italic} text.\\par\r\n";
    rtf += "}";
    CheckRoundTrip(rtf);
}

// The comparison sees what a reader sees: an item that restates the format in
// effect changes nothing, a format that differs for one character counts.
TEST_F(RtfRoundTripTest, DumpComparesFormatsInEffect) {
    struct Case { const char* A; const char* B; bool Equal; const char* Why; };
    for (const Case& c : std::vector<Case>{
             {"{\\rtf1\\ansi a\\b0 b\\par}", "{\\rtf1\\ansi ab\\par}", true, "bold off restated"},
             {"{\\rtf1\\ansi {\\b a}\\b b\\par}", "{\\rtf1\\ansi \\b ab\\par}", true, "one bold run in two pieces"},
             {"{\\rtf1\\ansi a{\\b b}c\\par}", "{\\rtf1\\ansi abc\\par}", false, "one bold character"},
             {"{\\rtf1\\ansi ab{\\i\\par}}", "{\\rtf1\\ansi ab\\par}", false, "an italic paragraph mark"}}) {
        SCOPED_TRACE(c.Why);
        TDoc& a = NewDoc();
        ASSERT_TRUE(ReadRtfFromMemory(a, c.A, std::strlen(c.A)));
        TDoc& b = NewDoc();
        ASSERT_TRUE(ReadRtfFromMemory(b, c.B, std::strlen(c.B)));
        EXPECT_EQ(Dump(a) == Dump(b), c.Equal);
    }
}

// Trail bytes of a double-byte code page can be a backslash or a brace; a
// lead byte is written with its trail as two escapes, whatever the target.
TEST_F(RtfRoundTripTest, DoubleByteCharactersKeepTheirTrailBytes) {
    const std::string rtf = "{\\rtf1{\\fonttbl{\\f0\\fcharset128 MS Gothic;}}\\f0 \\'96\\'7b\\'83\\'5c\\'8c\\'52x}";
    CheckRoundTrip(rtf);
    TDoc& doc = NewDoc();
    ASSERT_TRUE(ReadRtfFromMemory(doc, rtf.data(), rtf.size(), true));
    for (const bool fileTarget : {true, false}) {
        const std::string written = WriteRtfToString(doc, fileTarget);
        EXPECT_NE(written.find("\\'96\\'7b\\'83\\'5c\\'8c\\'52x"), std::string::npos) << written;
    }
}

// Symbol bullets once came out as replacement marks in other readers: a
// "Symbol" read without a set was written in the default set 1.
TEST_F(RtfRoundTripTest, FontTableEntriesNameTheirCharacterSet) {
    ASSERT_TRUE(platform::ResolveFace("Symbol", 400, false).Symbol)
        << "\"Symbol\" must resolve to a symbol font (Debian package fonts-urw-base35)";
    struct Case { const char* Entry; const char* Written; const char* Why; };
    for (const Case& c : std::vector<Case>{
             {"\\f1 Symbol;", "\\\\fcharset2 Symbol;", "a symbol face read without a set"},
             {"\\f1\\fcharset2 Symbol;", "\\\\fcharset2 Symbol;", "a symbol face in the symbol set"},
             {"\\f1\\fcharset1 Quillane Ghost;", " Quillane Ghost;", "the default set is no set"},
             {"\\f1\\fcharset1 DejaVu Sans;", "\\\\fcharset0 DejaVu Sans;", "the default set of a family is the family's"},
             {"\\f1\\fcharset204 DejaVu Sans;", "\\\\fcharset204 DejaVu Sans;", "another set stands"}}) {
        SCOPED_TRACE(c.Why);
        const std::string rtf = std::string("{\\rtf1{\\fonttbl{\\f0 Times New Roman;}{") + c.Entry + "}}\\f1 \\'b7}";
        TDoc& doc = NewDoc();
        ASSERT_TRUE(ReadRtfFromMemory(doc, rtf.data(), rtf.size()));
        const std::string written = WriteRtfToString(doc, true);
        EXPECT_TRUE(std::regex_search(written, std::regex(std::string("\\{\\\\f[0-9]+") + c.Written + "\\}")))
            << written.substr(0, written.find("{\\colortbl"));
    }
}

// The reader's sections and the headers that belong to them survive opening
// and saving: the section ranges are rebuilt after reading.
TEST_F(RtfRoundTripTest, SectionsKeepTheirHeaders) {
    const std::string rtf = "{\\rtf1 \\sectd {\\headerr \\pard head\\par}\\pard a\\par\\sect\\sectd b\\par}";
    TDoc& doc = OpenMemory(rtf, kFormatRtf);
    EXPECT_EQ(doc.SectionRanges().size(), 2u);
    EXPECT_NE(WriteRtfToString(doc).find("head"), std::string::npos);
    CheckRoundTrip(rtf);
}

// Both once came back lost: the reader kept the picture's mark in a bit that
// nothing asked, and the chosen language in a field nothing read.
TEST_F(RtfRoundTripTest, FitToPageAndTheChosenLanguageSurviveASave) {
    // A 1 x 1 PNG.
    const std::string png =
        "89504e470d0a1a0a0000000d4948445200000001000000010802000000907753de0000000c49444154"
        "08d763f8ffff3f0005fe02fedccc59e70000000049454e44ae426082";
    const std::string rtf = "{\\rtf1\\deflang1033\\deflangcoding1031 {\\pict\\pngblip\\picwgoal200\\pichgoal200"
                            "\\zoomtofitpage " + png + "}\\par}";
    TDoc& doc = OpenMemory(rtf, kFormatRtf);
    const auto fitted = [](TDoc& d) {
        int n = 0;
        for (TObjectHandle h = 1; h < d.Objects.End(); ++h)
            if (const TDocObject* object = d.Objects.Get(h))
                n += FitsToPage(*object);
        return n;
    };
    EXPECT_EQ(fitted(doc), 1);
    EXPECT_EQ(doc.ChosenLanguage, 1031);
    const std::string written = WriteRtfToString(doc, true);
    EXPECT_NE(written.find("\\zoomtofitpage"), std::string::npos);
    EXPECT_NE(written.find("\\deflangcoding1031"), std::string::npos);
    TDoc& again = OpenMemory(written, kFormatRtf);
    EXPECT_EQ(fitted(again), 1);
    EXPECT_EQ(again.ChosenLanguage, 1031);
    EXPECT_EQ(again.DefaultCharFormat[kCharLanguage], 1033);

    TDoc& none = OpenMemory("{\\rtf1\\deflang1033 a\\par}", kFormatRtf);
    EXPECT_EQ(none.ChosenLanguage, 0);
    EXPECT_EQ(WriteRtfToString(none, true).find("deflangcoding"), std::string::npos);
}

// A list's picture bullet is written in the list table's pictures and read
// back as the same picture.
TEST_F(RtfRoundTripTest, PictureBulletsSurviveSavingAndReading) {
    const std::string png =
        "89504e470d0a1a0a0000000d4948445200000002000000020802000000fdd49a730000001049444154789c63f8cfc000440c10"
        "0a001fee03fd8b5f14d40000000049454e44ae426082";
    const std::string rtf =
        "{\\rtf1{\\*\\listpicture{\\*\\shppict{\\pict\\pngblip\\picw2\\pich2\\picwgoal180\\pichgoal180 " + png +
        "}}}{\\*\\listtable{\\list\\listsimple1{\\listlevel\\levelnfc23\\levelpicture0{\\leveltext\\'01\\'b7;}"
        "{\\levelnumbers;}\\fi-360\\li720}\\listid7}}{\\*\\listoverridetable{\\listoverride\\listid7"
        "\\listoverridecount0\\ls1}}\\pard\\ls1 one\\par}";
    auto bulletOf = [](TDoc& doc) -> TDocObject* {
        const TAutoList* list = doc.Lists.Get(doc.Par(0).Format[kParList]);
        return list ? doc.Objects.Get(list->Levels[0].PictureBullet) : nullptr;
    };
    TDoc& first = OpenMemory(rtf, kFormatRtf);
    TDocObject* read = bulletOf(first);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->Width, 180);
    const std::string written = WriteRtfToString(first);
    EXPECT_NE(written.find("\\listpicture"), std::string::npos);
    EXPECT_NE(written.find("\\levelpicture0"), std::string::npos);
    TDoc& second = OpenMemory(written, kFormatRtf);
    TDocObject* again = bulletOf(second);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->Width, read->Width);
    EXPECT_EQ(again->Height, read->Height);
    EXPECT_TRUE(PictureBulletsEqual(read, again)) << "the same picture data";
    EXPECT_TRUE(AutoListsEqual(*first.Lists.Get(first.Par(0).Format[kParList]),
                               *second.Lists.Get(second.Par(0).Format[kParList]), TStartNumbers::Compare, &first,
                               &second));
}
