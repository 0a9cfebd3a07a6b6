// A document whose paragraphs gave up their plain text is saved in every
// format byte for byte as one whose paragraphs kept it.
#include "FormatFileFixture.h"
#include "document/Document.h"
#include "document/Paragraph.h"
#include "files/SaveDriver.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

namespace {

// Each paragraph holds a different construct, so the saves meet text mixed with other items: a
// tab, a line break, bold, a symbol font, a footnote, a two-cell table row and a field beside its
// shown result.
const char* const kRtf =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Times New Roman;}{\\f1\\ftech\\fcharset2 Symbol;}}\n"
    "\\pard\\sa120 lorem ipsum dolor sit amet\\par\n"
    "\\pard\\tx2000 a\\tab b\\line c {\\b bold} {\\f1 abc} \\emdash  dolor\\par\n"
    "\\pard note{\\super\\chftn}{\\footnote\\pard\\plain {\\super\\chftn} the note}\\par\n"
    "\\trowd\\cellx3000\\cellx9000\\pard\\intbl one\\cell\\pard\\intbl two\\cell\\row\n"
    "\\pard{\\field{\\*\\fldinst PAGE}{\\fldrslt 1}} last\\par}";

class ReleasedPlainTextSaveTest : public FormatFileTest {
protected:
    ReleasedPlainTextSaveTest() : FormatFileTest("released-save", "doc.rtf") {}

    // Every call takes the next number from m_count, so the second save of a document gets a file
    // of its own and never reads back the bytes of the first.
    std::string Save(TDoc& doc, int32_t format, uint8_t flags) {
        const std::string path = Folder + "out" + std::to_string(m_count++);
        TDocSavingOptions o;
        o.Target = kTargetFile;
        o.Format = format;
        o.Range = doc.MainTextRange();
        o.Flags = static_cast<uint8_t>(kSaveCopy | flags);
        EXPECT_EQ(WriteDocumentToFile(doc, o, path), kSaveDone);
        std::ifstream in(path, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        // An HTML page names the pictures of its symbols afresh at each save.
        static const std::regex kSymbolPicture("symbol[0-9]+\\.png");
        return std::regex_replace(bytes, kSymbolPicture, "symbol.png");
    }

private:
    int m_count = 0;
};

TEST_F(ReleasedPlainTextSaveTest, EveryFormatWritesTheSameBytes) {
    // Format alone doesn't settle the output: HTML is kFormatRtf with kSaveHtml, and 16-bit text
    // is kFormatPlainText with kSaveWideText.
    struct Case { int32_t Format; uint8_t Flags; const char* Name; };
    for (const Case& c : std::vector<Case>{{kFormatRtf, 0, "RTF"},
                                           {kFormatDocx, 0, "DOCX"},
                                           {kFormatOdt, 0, "ODT"},
                                           {kFormatWordDoc, 0, "DOC"},
                                           {kFormatWrite, 0, "Write"},
                                           {kFormatPlainText, 0, "text"},
                                           {kFormatPlainText, kSaveWideText, "16-bit text"},
                                           {kFormatRtf, kSaveHtml, "HTML"}}) {
        SCOPED_TRACE(c.Name);
        bool ok = false;
        // Opened afresh for each case, because the case ends with its paragraphs released and the
        // next one needs a first save from paragraphs that still hold their text.
        TDoc& doc = OpenBytes(std::string_view(kRtf), ok);
        ASSERT_TRUE(ok);
        const std::string kept = Save(doc, c.Format, c.Flags);
        // Two empty files would compare equal and prove nothing.
        ASSERT_FALSE(kept.empty());
        int32_t released = 0;
        for (int32_t p = 0; p < doc.ParCount(); ++p)
            released += doc.Par(p).ReleasePlainText() ? 1 : 0;
        // Every paragraph must report a release. If some kept their text, the second save would
        // run partly on the old path and the comparison would say less than it seems to.
        ASSERT_EQ(released, doc.ParCount());
        EXPECT_EQ(Save(doc, c.Format, c.Flags), kept);
    }
}

} // namespace
