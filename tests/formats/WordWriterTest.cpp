// The Word binary writer on small documents: each file is saved through the
// save driver and taken apart again with the compound-file reader and the
// Word layout forms, so that every table is checked where a reader finds it.
#include "FormatFileFixture.h"

#include "document/DocObjects.h"
#include "document/Document.h"
#include "document/Fields.h"
#include "document/ParStream.h"
#include "editing/EditingStartup.h"
#include "files/FileServices.h"
#include "files/FilesStartup.h"
#include "files/OpenDriver.h"
#include "files/OutputWriter.h"
#include "files/RtfReader.h"
#include "files/SaveDriver.h"
#include "formats/FormatsStartup.h"
#include "formats/msword/WinWord.h"
#include "foundation/base/CompoundFile.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/ui/MessageBoxes.h"
#include "support/CorpusText.h"
#include "support/SharedServicesFixture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// A 192 by 96 pixel PNG.
constexpr const char* kPngHex =
    "89504e470d0a1a0a0000000d49484452000000c0000000600802000000c4a2eabe000000c14944415478daedd2310d00000cc3b0"
    "22297f2883350e7bf6583282289916ce220106c2401808038181301006c24060200c8481301018080361200c0406c240180803612"
    "0301006c24018080c8481301006020361200c8481c04018080361200c0406c2401808038181301006c24060200c84813010180803"
    "61200c0406c2401808036120301006c24018080c8481301006020361200c8481c04018080361200c0406c2401808038181301006c"
    "24060200c8481301018080361200c8481c040fc58528a24484e20ecee0000000049454e44ae426082";

// A document of the body, with the styles after Normal and the tables
// (lists) that follow the style sheet.
std::string Rtf(const std::string& body, const std::string& styles = "", const std::string& tables = "") {
    // The \f1 font declares charset 161, so the bytes that follow \f1 in a body are Greek ones,
    // while \f0, the default, stays Western. Extra styles go inside the style sheet group; tables
    // go after it and before the body, because \ls numbers in the body refer back to them.
    return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}{\\f1\\fcharset161 Arial Greek;}}"
           "{\\stylesheet{\\s0 Normal;}" + styles + "}" + tables + body + "}";
}

// One list with one level, tied to \ls1 by its override. The level text is two characters long,
// the number's placeholder and a full stop, and the level itself sets a hanging indent of 360
// twips at 720, which the list test looks for again in the paragraph.
std::string ListRtf(const std::string& body) {
    return Rtf(body, "", "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc0\\levelstartat1"
                     "{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}\\fi-360\\li720}\\listid1}}"
                     "{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}}");
}

uint16_t U16(const std::vector<uint8_t>& b, size_t at) { return TWordBytes(b).U16(at); }
uint32_t U32(const std::vector<uint8_t>& b, size_t at) { return TWordBytes(b).U32(at); }

// A written file taken apart.
struct TWordFile {
    // The streams are whole copies, so a TWordFile can be used after the reader and the file image
    // are gone. HasData keeps the reader's answer for the optional Data stream, which an empty
    // vector could not tell from a stream of no bytes.
    std::vector<uint8_t> WordDocument, Table, Data, Summary;
    bool HasData = false;

    uint32_t Fib32(size_t at) const { return U32(WordDocument, at); }
    uint16_t Fib16(size_t at) const { return U16(WordDocument, at); }
    // A table the FIB points to by its fc offset.
    TWordBytes FromTable(uint16_t fcOffset) const {
        // The FIB holds pairs of offset and byte length, the length kWordLcb bytes after the
        // offset. Passing the offset's position is therefore enough to find both halves.
        const uint32_t fc = Fib32(fcOffset), lcb = Fib32(fcOffset + kWordLcb);
        return TWordBytes(Table).Slice(fc, lcb);
    }
    // A table counts as absent when its length is zero, whatever its offset says.
    bool HasTable(uint16_t fcOffset) const { return Fib32(fcOffset + kWordLcb) != 0; }
    TWordPieceTable Pieces() const { return ReadWordPieceTable(FromTable(kWordFib97.FcClx), true); }
    // The first piece speaks for the whole file, which holds as long as the writer puts its text
    // in a single piece. A file with no piece makes at() throw, and the test fails.
    bool Wide() const { return !Pieces().Pieces.at(0).Compressed; }
    // All characters of all stories.
    std::u16string Text() const {
        // The text is read from piece 0, which starts at character 0, so cp can be added straight
        // to the piece's Fc. With Fc 1536, character 3 lies at byte 1539 in 8-bit text and at byte
        // 1542 in 16-bit text.
        const TWordPiece piece = Pieces().Pieces.at(0);
        std::u16string text;
        // 8-bit characters are widened as bare bytes, with no code page applied, so expected
        // strings hold the byte value itself. Going through at() turns a piece that runs past the
        // stream into an exception.
        for (int32_t cp = piece.CpStart; cp < piece.CpEnd; ++cp)
            text += piece.Compressed ? char16_t(WordDocument.at(piece.Fc + cp))
                                     : char16_t(U16(WordDocument, piece.Fc + 2 * size_t(cp)));
        return text;
    }
    // The main text is the first story, so it starts at character 0. The note and header stories
    // follow it in Text(), and their tests cut them out by adding up the ccp counts.
    std::u16string MainText() const { return Text().substr(0, Fib32(kWordFib97.CcpText)); }
    // The runs of every page of a bin table.
    std::vector<TWordFkpRun> Runs(bool paragraphs) const {
        // The bin table has a 4-byte element for each page, holding a page number rather than a
        // byte offset; the page starts at that number times kWordFkpSize. The paragraph and
        // character tables have the same form and differ in the pages they name.
        const TWordPlcf bte(FromTable(paragraphs ? kWordFib97.FcPlcfbtePapx : kWordFib97.FcPlcfbteChpx), 4);
        std::vector<TWordFkpRun> runs;
        for (size_t i = 0; i < bte.Count(); ++i) {
            const uint32_t page = bte.Element(i).U32(0);
            for (TWordFkpRun& r :
                 ReadWordFkp(TWordBytes(WordDocument).Slice(page * kWordFkpSize, kWordFkpSize), paragraphs, true))
                runs.push_back(std::move(r));
        }
        return runs;
    }
    // The properties of the run holding the main-text character.
    std::vector<uint8_t> PropsAt(bool paragraphs, int32_t cp) const {
        // Runs are bounded by byte offsets in the stream, not by character numbers, so the
        // position must be scaled by the character width first. With Fc 1536, character 11 becomes
        // 1547 in 8-bit text and 1558 in 16-bit text.
        const uint32_t fc = Pieces().Pieces.at(0).Fc + uint32_t(cp) * (Wide() ? 2 : 1);
        for (const TWordFkpRun& r : Runs(paragraphs))
            if (fc >= r.FcStart && fc < r.FcEnd)
                return r.Props;
        // An empty result stands both for a run without properties and for a position that no run
        // covers.
        return {};
    }
};

// Whether the sprm occurs in the property bytes with the operand's first
// bytes, walking from `from` (2 after a PAPX's istd).
bool HasSprm(const std::vector<uint8_t>& props, uint16_t sprm, std::vector<uint8_t> operand, size_t from = 0) {
    // Each entry is a two-byte code and its operand, and the code's top three bits give the
    // operand's size. 0x4A43 shifted right by 13 is 2, so two bytes follow; 0x6A03 gives 3 and
    // four bytes. The walk must start on a code, or everything after it is read out of step.
    for (size_t at = from; at + 2 <= props.size();) {
        const uint16_t code = U16(props, at);
        const int spra = code >> 13;
        static const int kSizes[8] = {1, 1, 2, 4, 2, 2, -1, 3};
        // Size class 6 has no fixed length: its first operand byte counts the bytes after it, and
        // the 1 added covers that byte itself. A count of 5 makes an operand of 6 bytes. If the
        // count byte is missing the size is 0, and the loop ends at the next test.
        size_t size = kSizes[spra] >= 0 ? size_t(kSizes[spra]) : (at + 2 < props.size() ? props[at + 2] + 1u : 0u);
        // Just the given bytes are compared, so a shorter operand matches as a prefix and an empty
        // one asks whether the code occurs at all. After a mismatch the walk goes on, so a later
        // entry with the same code can still match.
        if (code == sprm && at + 2 + operand.size() <= props.size() &&
            std::equal(operand.begin(), operand.end(), props.begin() + long(at) + 2))
            return true;
        at += 2 + size;
    }
    return false;
}

// Builds documents from RTF text, saves them under numbered names and hands back the streams for
// checking. Tests that need the path, another range or an expected failure call
// WriteDocumentToFile themselves and borrow just the options from WordSave.
class WordWriterTest : public FormatFileTest {
protected:
    WordWriterTest() : FormatFileTest("wordw", "") {}

    // The document belongs to Docs, which holds it by pointer, so the returned reference stays
    // good when later documents are added. A value must be returned, so a failed read is recorded
    // with EXPECT and the test goes on.
    TDoc& FromRtf(const std::string& rtf) {
        Docs.push_back(std::make_unique<TDoc>(THeadless::Yes));
        TDoc& doc = *Docs.back();
        EXPECT_TRUE(ReadRtfFromMemory(doc, rtf.data(), rtf.size()));
        doc.RebuildSectionRanges();
        return doc;
    }

    // The range is the whole main text, taken at the time of the call, so the document has to be
    // complete by then. Saving as a copy is the default; it keeps the caret bookmark out of the
    // file, and a test that wants that bookmark passes 0.
    static TDocSavingOptions WordSave(TDoc& doc, uint8_t flags = kSaveCopy) {
        TDocSavingOptions o;
        o.Target = kTargetFile;
        o.Format = kFormatWordDoc;
        o.Range = doc.MainTextRange();
        o.Flags = flags;
        return o;
    }

    // The counter gives each save of a test its own file, so a loop over cases does not overwrite
    // the one before.
    TWordFile Save(TDoc& doc, uint8_t flags = kSaveCopy) {
        const std::string path = Folder + std::to_string(m_saves++) + ".doc";
        EXPECT_EQ(WriteDocumentToFile(doc, WordSave(doc, flags), path), kSaveDone);
        std::ifstream in(path, std::ios::binary);
        const std::vector<uint8_t> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        TByteSource source;
        // The source points into image without owning it. image is declared before the reader and
        // so outlives it, which the stream reads below rely on.
        source.Bytes = image.data();
        source.Size = int64_t(image.size());
        TCompoundReader reader;
        TWordFile f;
        EXPECT_TRUE(reader.Open(source)) << "no compound file";
        EXPECT_TRUE(reader.ReadStream(u"WordDocument", f.WordDocument));
        EXPECT_TRUE(reader.ReadStream(u"1Table", f.Table));
        // No expectation here, because a document without pictures has no Data stream; tests check
        // HasData where it matters.
        f.HasData = reader.ReadStream(u"Data", f.Data);
        reader.ReadStream(kSummaryInformationName, f.Summary);
        return f;
    }

private:
    int m_saves = 0;
};

} // namespace

// --- Header, text and piece table ----------------------------------------------------------

TEST_F(WordWriterTest, FileHeaderOfAPlainDocument) {
    // Five letters and the closing paragraph mark make the 6 characters expected in CcpText below.
    const TWordFile f = Save(FromRtf(Rtf("\\pard Hello")));
    EXPECT_EQ(f.Fib16(0x00), 0xA5EC);
    EXPECT_EQ(f.Fib16(0x02), 193);
    EXPECT_EQ(f.Fib16(0x06), 1033);
    EXPECT_EQ(f.Fib16(0x0A), 0x1200) << "no picture, no fHasPic";
    EXPECT_EQ(f.Fib32(0x18), 1536u);
    EXPECT_EQ(f.Fib32(kFibOffsetCbMac), f.WordDocument.size());
    EXPECT_EQ(f.Fib32(kWordFib97.CcpText), 6u);
    EXPECT_EQ(f.Fib32(kWordFib97.FcDop + kWordLcb), 500u);
    EXPECT_EQ(f.FromTable(kWordFib97.FcDop).U16(kDopWritten18), 18);
    EXPECT_FALSE(f.HasTable(kWordFib97.FcPlcfLst)) << "a document without lists has no list tables";
    EXPECT_FALSE(f.HasData) << "the data stream is made on first use";
    EXPECT_FALSE(f.Summary.empty());
}

TEST_F(WordWriterTest, TextIsEightBitUnlessSomethingNeedsSixteen) {
    struct Case {
        const char* Body;
        bool Wide;
        std::u16string Text;
        const char* Why;
    };
    // Each expected text ends with the mark of the last paragraph. The em dash case expects
    // U+0097, not U+2014, because Text() shows the stored byte; e acute has the same value as a
    // byte and as a character.
    for (const Case& c : std::vector<Case>{
             {"\\pard Plain text.", false, u"Plain text.\r", "ASCII"},
             {"\\pard caf\\'e9", false, u"caf\u00e9\r", "Western bytes above 127"},
             {"\\pard 5 \\'80", true, u"5 \u20ac\r", "the euro sign is the one Western byte that widens"},
             {"\\pard\\f1 \\'e1\\'e2", true, u"\u03b1\u03b2\r", "Greek bytes, converted in their code page"},
             {"\\pard x\\u1488?y", true, u"x\u05d0y\r", "a 16-bit character"},
             {"\\pard a\\emdash b", false, u"a\u0097b\r", "an em dash as its Western byte"},
         }) {
        SCOPED_TRACE(c.Why);
        const TWordFile f = Save(FromRtf(Rtf(c.Body)));
        EXPECT_EQ(f.Wide(), c.Wide);
        const TWordPiece piece = f.Pieces().Pieces.at(0);
        EXPECT_EQ(piece.Fc, 1536u);
        EXPECT_EQ(f.MainText(), c.Text);
        // The text ends where its start and its byte length say: the 12 characters of the first
        // case end at 1548, and the 4 wide characters of the euro case at 1544.
        EXPECT_EQ(f.Fib32(kFibOffsetFcMac), 1536u + f.Text().size() * (c.Wide ? 2 : 1));
    }
}

// A 16-bit text longer than the reader's window of 64K characters reads
// back as written: a Greek run and a field that go on past a window's end
// keep their code page and their characters.
TEST_F(WordWriterTest, WideTextPastTheReadersWindowReadsBack) {
    // The Hebrew letter cannot be stored in 8 bits, so it makes the whole text 16-bit from its
    // first paragraph on.
    std::string body = "\\pard x\\u1488?y\\par ";
    // With its paragraph mark each filler line is 100 characters. After the 4 characters of the
    // opening paragraph, 655 of them put the first Greek run at character 65,504, and its 300
    // letters reach across 65,536.
    const std::string line(99, 'a');
    for (int k = 0; k < 1400; ++k) {
        if (k == 655 || k == 1310) // around characters 65,536 and 131,072
            body += "\\pard\\f1 " + std::string(300, '\xE1') + "\\f0 {\\field{\\*\\fldinst PAGE \\\\* MERGEFORMAT "
                    + std::string(150, 'i') + "}{\\fldrslt 1}} z\\par ";
        else
            body += "\\pard " + line + "\\par ";
    }
    body += "\\pard end";
    std::string rtf = Rtf(body);
    // The Greek letters were put in as raw bytes so that a run could be made by repetition; here
    // each becomes its four-character RTF escape. The search goes on behind the escape just
    // written.
    for (size_t at = rtf.find('\xE1'); at != std::string::npos; at = rtf.find('\xE1', at + 4))
        rtf.replace(at, 1, "\\'e1");
    TDoc& doc = FromRtf(rtf);
    // Save shows that the text is wide but does not tell its path, so the document is written a
    // second time under a known name for the opener.
    ASSERT_TRUE(Save(doc).Wide());
    const std::string path = Folder + "wide.doc";
    ASSERT_EQ(WriteDocumentToFile(doc, WordSave(doc), path), kSaveDone);
    Docs.push_back(std::make_unique<TDoc>(THeadless::Yes));
    TDocOpeningOptions o;
    o.Source = kSourceFile;
    o.Format = kFormatDetect;
    o.FileName = path;
    ASSERT_TRUE(OpenDocument(*Docs.back(), o));
    const TDoc& back = *Docs.back();
    // Both sides pass through the same normalisation, so the comparison is between the two
    // documents and not with a fixed text.
    EXPECT_EQ(corpus_text::Normalize(corpus_text::BodyText(back)), corpus_text::Normalize(corpus_text::BodyText(doc)));
    size_t fields = 0;
    // Handles start at 1, and a slot may be empty, so the pointer is tested before use. Counting
    // the fields catches one that was lost or split, which the check of each instruction's
    // beginning would not show.
    for (TObjectHandle h = 1; h < back.Fields.End(); ++h)
        if (const TField* f = back.Fields.Get(h); f && f->Kind == kFieldOrdinary) {
            EXPECT_EQ(f->Instruction.substr(0, 4), "PAGE");
            ++fields;
        }
    EXPECT_EQ(fields, 2u);
}

TEST_F(WordWriterTest, ASavingRangeWritesItsCharactersOnly) {
    TDoc& doc = FromRtf(Rtf("\\pard abcdef\\par\\pard gh{\\b ij}kl"));
    TDocSavingOptions o = WordSave(doc);
    // Positions are paragraph, then character. The range runs from the c of the first paragraph to
    // just behind the i of the second, so it ends inside the bold run and the writer has to cut
    // that run in two.
    o.Range = TFragment{{0, 2, 0, 0}, {1, 3, 0, 0}};
    const std::string path = Folder + "range.doc";
    ASSERT_EQ(WriteDocumentToFile(doc, o, path), kSaveDone);
    TDoc& read = *Docs.emplace_back(std::make_unique<TDoc>(THeadless::Yes));
    TDocOpeningOptions open;
    open.Source = kSourceFile;
    open.Format = kFormatDetect;
    open.FileName = path;
    ASSERT_TRUE(OpenDocument(read, open));
    ASSERT_GE(read.ParCount(), 2);
    EXPECT_EQ(read.Par(1).CharCount(), 4) << "ghi and the mark that ends the range";
    TMemory plain;
    BuildPlainText(read.Par(0).Stream, plain);
    // Just the first four bytes are compared, so whatever the plain text puts after the paragraph
    // does not matter.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(plain.Data()), 4), "cdef");
}

TEST_F(WordWriterTest, SpecialCharactersAndBreaks) {
    const TWordFile f = Save(FromRtf(Rtf("\\pard a\\tab b\\line c\\~d\\_e\\-f\\page g\\column h")));
    // The literals are split where a hex escape is followed by e or f, since those letters would
    // otherwise be taken as further digits of the escape. Before g and h no split is needed.
    EXPECT_EQ(f.MainText(), u"a\tb\vc\u00a0d\x1e" u"e\x1f" u"f\x0cg\x0eh\r");
}

// --- Formatting runs ---------------------------------------------------------------------------

TEST_F(WordWriterTest, CharacterRunsHoldOnlyWhatDiffersFromTheStyle) {
    // The words lie at fixed places: "plain" at 0, "bold" at 6, the blank at 10 and "big" at 11.
    // The blank after an RTF control word ends the word and is not text.
    const TWordFile f = Save(FromRtf(Rtf("\\pard plain {\\b bold} {\\i\\fs40 big}\\par")));
    EXPECT_TRUE(f.PropsAt(false, 0).empty()) << "a run like its style has no properties";
    EXPECT_TRUE(HasSprm(f.PropsAt(false, 6), 0x0835, {1}));
    // The empty operand makes this a check that the code is absent with whatever value.
    EXPECT_FALSE(HasSprm(f.PropsAt(false, 6), 0x0836, {}));
    const std::vector<uint8_t> big = f.PropsAt(false, 11);
    EXPECT_TRUE(HasSprm(big, 0x0836, {1}));
    EXPECT_TRUE(HasSprm(big, 0x4A43, {40, 0})) << "size in half-points";
    EXPECT_TRUE(f.PropsAt(false, 10).empty()) << "the blank between them";
}

TEST_F(WordWriterTest, ParagraphRunsCarryTheStyleAndItsDifferences) {
    // With their marks the paragraphs take 8, 5 and 5 characters, so they start at 0, 8 and 13.
    // Paragraph properties open with a two-byte istd, which is why the sprm checks start at offset
    // 2.
    TDoc& doc = FromRtf(Rtf("\\pard\\qc\\sb120 centred\\par\\pard\\s1 head\\par\\pard\\sbauto1 auto\\par",
                            "{\\s1 heading 1;}"));
    const TWordFile f = Save(doc);
    const std::vector<uint8_t> centred = f.PropsAt(true, 0);
    ASSERT_GE(centred.size(), 2u);
    EXPECT_EQ(U16(centred, 0), 0) << "istd of Normal";
    EXPECT_TRUE(HasSprm(centred, 0x2403, {1}, 2));
    EXPECT_TRUE(HasSprm(centred, 0xA413, {120, 0}, 2));
    EXPECT_TRUE(HasSprm(centred, 0x245B, {0}, 2)) << "not the automatic spacing";
    const std::vector<uint8_t> head = f.PropsAt(true, 8);
    ASSERT_GE(head.size(), 2u);
    EXPECT_EQ(U16(head, 0), 1) << "Heading 1 keeps istd 1";
    EXPECT_FALSE(HasSprm(head, 0x2403, {}, 2));
    const std::vector<uint8_t> automatic = f.PropsAt(true, 13);
    // Operands have their low byte first: 0x0118 is 280, stored as 0x18, 0x01.
    EXPECT_TRUE(HasSprm(automatic, 0xA413, {0x18, 0x01}, 2)) << "automatic space before as 280 twips";
    EXPECT_TRUE(HasSprm(automatic, 0x245B, {1}, 2));
}

// --- Styles and lists -----------------------------------------------------------------------------

TEST_F(WordWriterTest, StyleSheetGivesBuiltInStylesTheirIstds) {
    TDoc& doc = FromRtf(Rtf("\\pard\\s30 mine\\par", "{\\s1 heading 1;}{\\s30 Mine;}"));
    // Taken before the save, because the writer works on the document's own style list while it
    // builds the sheet.
    const int32_t styles = doc.Styles->Count();
    const TWordFile f = Save(doc);
    EXPECT_EQ(doc.Styles->Count(), styles) << "the note reference styles leave the list again";
    const TWordBytes stsh = f.FromTable(kWordFib97.FcStshf);
    EXPECT_EQ(f.Fib32(kWordFib97.FcStshf) % 512, 0u);
    EXPECT_EQ(stsh.U16(0), 20);
    const uint16_t cstd = stsh.U16(2);
    EXPECT_GE(cstd, 16) << "user styles from 15 on";
    // Walk the entries: the name of each istd.
    std::vector<std::u16string> names;
    // The first entry follows the two-byte size of the header and the header's 20 bytes, at offset
    // 22.
    size_t at = 2 + 20;
    for (uint16_t i = 0; i < cstd; ++i) {
        // An unused istd still takes its place with a size of zero. It adds an empty name below,
        // so that an index into names is the istd itself.
        const uint16_t cb = stsh.U16(at);
        std::u16string name;
        if (cb > 0) {
            // The name's length in characters lies 10 bytes into the entry, behind its two-byte
            // size, and the 16-bit characters follow it.
            const uint16_t length = stsh.U16(at + 2 + 10);
            for (uint16_t k = 0; k < length; ++k)
                name += char16_t(stsh.U16(at + 2 + 12 + 2 * k));
            EXPECT_EQ(cb % 2, 0) << "entries end even";
        }
        names.push_back(name);
        at += 2 + cb;
    }
    // The walk must end exactly at the table's end; one wrong entry size would throw off all
    // entries after it and show up here.
    EXPECT_EQ(at, stsh.Size());
    EXPECT_EQ(names[0], u"Normal");
    EXPECT_EQ(names[1], u"heading 1");
    EXPECT_EQ(names[10], u"Default Paragraph Font");
    EXPECT_EQ(names[11], u"Footnote Reference");
    EXPECT_EQ(names[12], u"Endnote Reference");
    EXPECT_EQ(names[15], u"Mine");
    // \s30 in the RTF has become istd 15, so the paragraph must carry the new number and not the
    // one it was read with.
    EXPECT_EQ(U16(f.PropsAt(true, 0), 0), 15);
}

TEST_F(WordWriterTest, ListTablesAndTheParagraphsThatUseThem) {
    const TWordFile f = Save(FromRtf(ListRtf("\\pard\\ls1\\ilvl0\\fi-360\\li720 one\\par\\pard plain\\par")));
    ASSERT_TRUE(f.HasTable(kWordFib97.FcPlcfLst));
    const TWordBytes lst = f.FromTable(kWordFib97.FcPlcfLst);
    EXPECT_EQ(lst.U16(0), 1);
    EXPECT_EQ(lst.U32(2), 0x10000u) << "lsid: the list number + 0xFFFF";
    const TWordBytes lfo = f.FromTable(kWordFib97.FcPlfLfo);
    EXPECT_EQ(lfo.U32(0), 1u);
    // The count takes four bytes and one 16-byte record follows it. The list id at offset 4 must
    // repeat the one in the list table, since that is how the two are joined; the override data
    // starts at 20.
    EXPECT_EQ(lfo.U32(4), 0x10000u);
    EXPECT_EQ(lfo.U32(4 + 16), 0xFFFFFFFFu);
    const std::vector<uint8_t> item = f.PropsAt(true, 0);
    EXPECT_TRUE(HasSprm(item, 0x460B, {1, 0}, 2));
    EXPECT_TRUE(HasSprm(item, 0x260A, {0}, 2));
    // The leading 5 counts the bytes behind it. Among them 0xD0, 0x02 is 720, the list's left
    // indent.
    EXPECT_TRUE(HasSprm(item, 0xC60D, {5, 0, 1, 0xD0, 0x02, 6}, 2)) << "a list tab at the hanging text";
    EXPECT_TRUE(HasSprm(item, 0x840F, {0xD0, 0x02}, 2)) << "the indents the list level defines stay";
    // "one" and its mark take 4 characters, so this looks at the plain paragraph.
    EXPECT_FALSE(HasSprm(f.PropsAt(true, 4), 0x460B, {1, 0}, 2));
}

// --- Sections, notes, headers, fields and bookmarks ----------------------------------------------

TEST_F(WordWriterTest, SectionTableOfOneAndOfTwoSections) {
    {
        const TWordFile f = Save(FromRtf(Rtf("\\pard one\\par")));
        const TWordPlcf sed(f.FromTable(kWordFib97.FcPlcfsed), kWordSedSize);
        ASSERT_EQ(sed.Count(), 1u);
        EXPECT_EQ(sed.Cp(0), 0);
        // The last section's limit is the length of all the text in the file.
        EXPECT_EQ(uint32_t(sed.Cp(1)), f.Text().size());
        // The section's element holds an offset into the WordDocument stream. At that place a
        // two-byte length comes first, then the properties.
        const uint32_t sepx = sed.Element(0).U32(2);
        const uint16_t length = U16(f.WordDocument, sepx);
        const std::vector<uint8_t> props(f.WordDocument.begin() + sepx + 2, f.WordDocument.begin() + sepx + 2 + length);
        EXPECT_TRUE(HasSprm(props, 0xB01F, {0xD0, 0x2F}));
        EXPECT_FALSE(HasSprm(props, 0xB017, {})) << "default header distance";
    }
    {
        const TWordFile f = Save(FromRtf(Rtf("\\pard one\\sect\\sectd\\sbkodd\\pard two")));
        const TWordPlcf sed(f.FromTable(kWordFib97.FcPlcfsed), kWordSedSize);
        ASSERT_EQ(sed.Count(), 2u);
        // The break takes the place of the first section's paragraph mark, so "one" and the break
        // are 4 characters and the second section starts at 4.
        EXPECT_EQ(sed.Cp(1), 4);
        EXPECT_EQ(f.MainText(), u"one\x0ctwo\r");
    }
}

TEST_F(WordWriterTest, FieldCharactersAndTheirTable) {
    const TWordFile f = Save(FromRtf(Rtf("\\pard p {\\field{\\*\\fldinst PAGE}{\\fldrslt 5}} q")));
    // The instruction is written with a blank on either side. That puts the three marks at 2, 9
    // and 11 and makes the story 15 characters long.
    EXPECT_EQ(f.MainText(), u"p \x13 PAGE \x14" u"5\x15 q\r");
    const TWordPlcf fld(f.FromTable(kWordFib97.FcPlcffldMom), kWordFldSize);
    ASSERT_EQ(fld.Count(), 3u);
    EXPECT_EQ(fld.Cp(0), 2);
    EXPECT_EQ(fld.Cp(1), 9);
    EXPECT_EQ(fld.Cp(2), 11);
    EXPECT_EQ(fld.Cp(3), 15) << "the story length ends the table";
    // The low five bits of each element repeat its mark: 0x13 as it is, 0x94 giving 0x14 and 0x95
    // giving 0x15.
    EXPECT_EQ(fld.Element(0).U16(0), 0x2113);
    EXPECT_EQ(fld.Element(1).U16(0), 0xFF94);
    EXPECT_EQ(fld.Element(2).U16(0), 0x8095);
    EXPECT_TRUE(HasSprm(f.PropsAt(false, 2), 0x0855, {1}));
    EXPECT_FALSE(HasSprm(f.PropsAt(false, 3), 0x0855, {})) << "the instruction is plain text";
}

TEST_F(WordWriterTest, FootnoteStoryAndItsTables) {
    const TWordFile f = Save(FromRtf(Rtf("\\pard A{\\super\\chftn}{\\footnote\\pard{\\super\\chftn} One.}"
                                         " B{\\super\\chftn}{\\footnote\\pard{\\super\\chftn} Two.}")));
    const uint32_t ccpText = f.Fib32(kWordFib97.CcpText);
    const uint32_t ccpFtn = f.Fib32(kWordFib97.CcpFtn);
    EXPECT_EQ(f.MainText(), u"A\x02 B\x02\r");
    // Each note is its reference mark, a blank, four characters and a paragraph mark, 7 in all.
    // The second text therefore starts at 7 and ends at 14, and one more mark ends the story at
    // 15.
    EXPECT_EQ(f.Text().substr(ccpText, ccpFtn), u"\x02 One.\r\x02 Two.\r\r");
    const TWordPlcf refs(f.FromTable(kWordFib97.FcPlcffndRef), kWordFrdSize);
    ASSERT_EQ(refs.Count(), 2u);
    EXPECT_EQ(refs.Cp(0), 1);
    EXPECT_EQ(refs.Cp(1), 4);
    EXPECT_EQ(refs.Element(0).U16(0), 1) << "automatically numbered";
    // The element size is 0 because this table holds positions alone. They count from the start of
    // the footnote story, while those of the reference table above count in the main text.
    const TWordPlcf texts(f.FromTable(kWordFib97.FcPlcffndTxt), 0);
    ASSERT_EQ(texts.Count(), 3u);
    EXPECT_EQ(texts.Cp(1), 7);
    EXPECT_EQ(texts.Cp(2), 14);
    EXPECT_EQ(texts.Cp(3), 17) << "both texts + 3";
    EXPECT_EQ(ccpFtn, 15u) << "both texts + 1";
    // 11 is the istd at which the style sheet test finds Footnote Reference.
    EXPECT_TRUE(HasSprm(f.PropsAt(false, 1), 0x4A30, {11, 0})) << "the Footnote Reference style";
    EXPECT_EQ(f.Text().back(), u'\r') << "one more mark closes the stories";
}

TEST_F(WordWriterTest, HeaderStoryFollowsTheNotes) {
    const TWordFile f = Save(FromRtf(Rtf("{\\header \\pard Top\\par}\\pard Body\\par")));
    const uint32_t ccpText = f.Fib32(kWordFib97.CcpText);
    const uint32_t ccpHdd = f.Fib32(kWordFib97.CcpHdd);
    ASSERT_GT(ccpHdd, 0u);
    // The header is searched for within its own story, so the check does not depend on which slot
    // holds it.
    EXPECT_NE(f.Text().substr(ccpText, ccpHdd).find(u"Top\r"), std::u16string::npos);
    const TWordPlcf hdd(f.FromTable(kWordFib97.FcPlcfhdd), 0);
    EXPECT_EQ(hdd.Count(), 6u + 6u + 1u) << "six separators, six slots, the guard";
    EXPECT_EQ(uint32_t(hdd.Cp(hdd.Count())), ccpHdd);
}

TEST_F(WordWriterTest, BookmarksWithTheirNamesAndEnds) {
    const TWordFile f = Save(FromRtf(Rtf("\\pard a{\\*\\bkmkstart here}bc{\\*\\bkmkend here}d")));
    const TWordBytes names = f.FromTable(kWordFib97.FcSttbfbkmk);
    ASSERT_EQ(WordSttbCount(names, true), 1);
    EXPECT_EQ(ReadWordSttbString(names, 0, true).Wide, u"here");
    const TWordPlcf starts(f.FromTable(kWordFib97.FcPlcfbkf), kWordBkfSize);
    const TWordPlcf ends(f.FromTable(kWordFib97.FcPlcfbkl), 0);
    ASSERT_EQ(starts.Count(), 1u);
    // The start lies before b, at 1, and the end behind c, at 3. Bookmarks add no characters to
    // the text.
    EXPECT_EQ(starts.Cp(0), 1);
    EXPECT_EQ(ends.Cp(0), 3);
    EXPECT_EQ(starts.Element(0).U16(0), 0);
}

TEST_F(WordWriterTest, CaretBookmarkOnlyAwayFromTheStart) {
    // The options are shared by the whole program, so the old value is put back at the end for the
    // tests that follow.
    const bool saved = Options().LoadSave.SaveCaretPos;
    Options().LoadSave.SaveCaretPos = true;
    struct Case {
        TTextPos Caret;
        uint8_t Flags;
        std::u16string Name;
    };
    // The first case differs from the second in the caret and from the third in the flag, so each
    // condition for writing the bookmark is tested by itself.
    for (const Case& c : std::vector<Case>{{{1, 2, 0, 0}, 0, u"_CursorPos_1_2"},
                                            {{0, 0, 0, 0}, 0, u""},
                                            {{1, 2, 0, 0}, kSaveCopy, u""}}) {
        SCOPED_TRACE(std::string(c.Name.begin(), c.Name.end()));
        TDoc& doc = FromRtf(Rtf("\\pard one\\par two"));
        doc.Caret = c.Caret;
        const TWordFile f = Save(doc, c.Flags);
        if (c.Name.empty()) {
            EXPECT_FALSE(f.HasTable(kWordFib97.FcSttbfbkmk));
            continue;
        }
        EXPECT_EQ(ReadWordSttbString(f.FromTable(kWordFib97.FcSttbfbkmk), 0, true).Wide, c.Name);
        const TWordPlcf starts(f.FromTable(kWordFib97.FcPlcfbkf), kWordBkfSize);
        // "one" and its mark take 4 characters and "two" another 3. The bookmark does not sit at
        // the caret, which is at 6; the caret's paragraph and character are carried in its name.
        EXPECT_EQ(starts.Cp(0), 7) << "before the last paragraph mark";
        EXPECT_EQ(doc.Fields.FindBookmark("_CursorPos_1_2"), kNoObject) << "the document is left as it was";
    }
    Options().LoadSave.SaveCaretPos = saved;
}

// --- Pictures -----------------------------------------------------------------------------------------

TEST_F(WordWriterTest, PictureInTheDataStream) {
    const std::string pict = std::string("{\\pict\\pngblip\\picw5080\\pich2540\\picwgoal2880\\pichgoal1440"
                                         "\\picscalex50\\picscaley50 ") + kPngHex + "}";
    struct Case {
        uint8_t Flag;
        uint16_t OptVerInstance;
        const char* Why;
    };
    for (const Case& c : std::vector<Case>{{1, 0x23, "keeps its aspect ratio"},
                                           {0, 0x33, "the aspect lock is turned off explicitly"}}) {
        SCOPED_TRACE(c.Why);
        TDoc& doc = FromRtf(Rtf("\\pard a" + pict + "b"));
        // The flag is set on the objects directly, so both cases share the same RTF. Empty handle
        // slots are skipped.
        for (TObjectHandle h = 1; h < doc.Objects.End(); ++h)
            if (TDocObject* o = doc.Objects.Get(h))
                o->Flag = c.Flag;
        const TWordFile f = Save(doc);
        EXPECT_EQ(f.Fib16(0x0A) & kFibHasPic, kFibHasPic);
        EXPECT_EQ(f.MainText(), u"a\x01" u"b\r");
        ASSERT_TRUE(f.HasData);
        const std::vector<uint8_t> props = f.PropsAt(false, 1);
        EXPECT_TRUE(HasSprm(props, 0x6A03, {0, 0, 0, 0})) << "the picture starts the data stream";
        EXPECT_TRUE(HasSprm(props, 0x0855, {1}));
        // The first field gives the length of the whole picture record, itself included. With one
        // picture that is the whole stream.
        EXPECT_EQ(U32(f.Data, 0), f.Data.size());
        EXPECT_EQ(U16(f.Data, 4), 68);
        EXPECT_EQ(U16(f.Data, 28), 2880);
        EXPECT_EQ(U16(f.Data, 32), 500) << "scale in tenths of a percent";
        EXPECT_EQ(U16(f.Data, 70), 0xF004);
        // The property table lies behind the 68-byte picture header, an 8-byte record header and
        // 16 more bytes, at offset 92.
        const size_t opt = 68 + 8 + 16;
        EXPECT_EQ(U16(f.Data, opt), c.OptVerInstance);
        EXPECT_EQ(U16(f.Data, opt + 2), 0xF00B);
        // The blip: its PNG bytes close the data.
        const size_t properties = c.OptVerInstance >> 4;
        // Two hex digits make one byte.
        const size_t png = std::string(kPngHex).size() / 2;
        EXPECT_EQ(f.Data.size(), 68 + 8 + 36 + 6 * properties + 8 + 36 + 8 + 17 + png);
        EXPECT_EQ(f.Data[f.Data.size() - png], 0x89);
    }
}

// --- Fonts, properties and failure ------------------------------------------------------------------

TEST_F(WordWriterTest, FontTableStartsWithTheDefaultAndSymbolFonts) {
    const TWordFile f = Save(FromRtf(Rtf("\\pard only the default font\\par")));
    const TWordBytes ffn = f.FromTable(kWordFib97.FcSttbfffn);
    EXPECT_EQ(ffn.U32(0), 2u);
    // Each entry: its size less one, a 40-byte header, the name and a zero.
    std::vector<std::u16string> names;
    size_t at = 4;
    while (at < ffn.Size()) {
        // The stored byte is one less than the entry's size, so the 1 has to be added back before
        // stepping on. "Symbol" takes 42 + 12 = 54 bytes and is stored as 53.
        const size_t size = ffn.U8(at) + 1u;
        std::u16string name;
        for (size_t k = at + 40; ffn.U16(k) != 0; k += 2)
            name += char16_t(ffn.U16(k));
        EXPECT_EQ(size, 42 + 2 * name.size());
        names.push_back(name);
        at += size;
    }
    EXPECT_EQ(at, ffn.Size());
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[1], u"Symbol");
}

TEST_F(WordWriterTest, PropertiesInTheAssociatedStringsAndSummary) {
    TDoc& doc = FromRtf(Rtf("\\pard x\\par"));
    // Longer than the associated strings hold, so that the cut there and the whole title in the
    // summary can be told apart.
    doc.Props.Title = std::string(300, 't');
    doc.Props.Author = "Ann";
    doc.Props.LastSavedBy = "Ann";
    const TWordFile f = Save(doc);
    const TWordBytes assoc = f.FromTable(kWordFib97.FcSttbfAssoc);
    EXPECT_EQ(WordSttbCount(assoc, true), 18);
    EXPECT_EQ(ReadWordSttbString(assoc, 2, true).Wide.size(), 256u) << "cut in the associated strings";
    EXPECT_EQ(ReadWordSttbString(assoc, 6, true).Wide, u"Ann");
    EXPECT_EQ(ReadWordSttbString(assoc, 7, true).Wide, u"") << "the last author equals the author";
    std::vector<TPropertyValue> values;
    ASSERT_TRUE(ReadPropertySet(f.Summary, values));
    // Looking up an id that is not there yields an empty value, so the check of the last author
    // accepts both a missing property and a blank one.
    std::map<uint32_t, TPropertyValue> byId;
    for (const TPropertyValue& v : values)
        byId[v.Id] = v;
    EXPECT_EQ(byId[kPidTitle].Text.size(), 300u) << "whole in the summary";
    EXPECT_EQ(byId[kPidLastAuthor].Text, "");
    EXPECT_EQ(byId[kPidAppName].Text, "Quillane Word Processor 1.6.6.4");
    // 65001 does not fit a signed 16-bit number, where it would read as -535; the cast gives the
    // same result for both forms.
    EXPECT_EQ(uint16_t(byId[kPidCodePage].Int), 65001);
}

TEST_F(WordWriterTest, AFailedWriteReportsFailureAndLeavesThePreviousFile) {
    const std::string path = Folder + "kept.doc";
    const std::string old = "the previous file";
    // The stream is a temporary and closes at the end of the statement, so the old text is on disk
    // before the save begins.
    std::ofstream(path, std::ios::binary) << old;
    TDoc& doc = FromRtf(Rtf("\\pard new text\\par"));
    // The write at offset 0 is reported as stopping after 100 bytes and later ones as writing
    // nothing, as on a disk that fills up during the save.
    OutputWriteHooks().Fault = [](int64_t offset, int32_t, int32_t& written, int& error) {
        written = offset == 0 ? 100 : 0;
        error = ENOSPC;
        return true;
    };
    EXPECT_EQ(WriteDocumentToFile(doc, WordSave(doc, 0), path), kSaveFailed);
    // The hook is shared by all writers, so it is cleared before anything else. The check above is
    // an EXPECT and does not leave the test, so this line is reached even when it fails.
    OutputWriteHooks() = {};
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), old);
}

TEST_F(WordWriterTest, PictureBulletsTravelInTheirBookmark) {
    // The level's \levelpicture0 names the first picture in the _PictureBullets bookmark at the
    // end of the text, so the reader has to join the two.
    const std::string rtf = std::string("{\\rtf1{\\fonttbl{\\f0 Times New Roman;}}"
                                        "{\\*\\listtable{\\list\\listid3\\listsimple{\\listlevel\\levelnfc23"
                                        "\\levelpicture0{\\leveltext\\'01\\u-3913 ?;}}\\listid3}}"
                                        "{\\*\\listoverridetable{\\listoverride\\listid3\\listoverridecount0\\ls1}}"
                                        "\\pard\\ls1 Item\\par"
                                        "\\pard{\\*\\bkmkstart _PictureBullets}{\\pict\\pngblip\\picwgoal200"
                                        "\\pichgoal200 ") + kPngHex + "}{\\*\\bkmkend _PictureBullets}\\par}";
    TDoc& doc = *Docs.emplace_back(std::make_unique<TDoc>(THeadless::Yes));
    TDocOpeningOptions o;
    o.Source = kSourceMemory;
    o.Format = kFormatRtf;
    // The buffer points into rtf, which has to stay unchanged until OpenDocument returns.
    o.Buffer = reinterpret_cast<const uint8_t*>(rtf.data());
    o.Length = static_cast<int32_t>(rtf.size());
    ASSERT_TRUE(OpenDocument(doc, o));
    // The document has no such bookmark after reading, so the one found in the saved file below
    // must have been made by the writer.
    ASSERT_EQ(doc.Fields.FindBookmark("_PictureBullets"), kNoObject) << "the bullet lives in its list";
    const TWordFile f = Save(doc);
    const TWordBytes names = f.FromTable(kWordFib97.FcSttbfbkmk);
    ASSERT_EQ(WordSttbCount(names, true), 1);
    EXPECT_EQ(ReadWordSttbString(names, 0, true).Wide, u"_PictureBullets");
    const TWordPlcf starts(f.FromTable(kWordFib97.FcPlcfbkf), kWordBkfSize);
    const TWordPlcf ends(f.FromTable(kWordFib97.FcPlcfbkl), 0);
    const int32_t at = starts.Cp(0);
    EXPECT_EQ(ends.Cp(0), at + 1) << "one picture inside";
    EXPECT_EQ(f.MainText()[size_t(at)], u'\x01');
    EXPECT_TRUE(HasSprm(f.PropsAt(false, at), 0x083C, {1})) << "hidden";
    // The level refers to picture bullet 0.
    const TWordBytes lst = f.FromTable(kWordFib97.FcPlcfLst);
    // The first level follows the two-byte list count and one 28-byte list record, at offset 30.
    // Its own header is 28 bytes and gives the two property lengths at 24 and 25; the paragraph
    // properties come first, so their length is skipped to reach the character properties.
    const size_t lvl = 2 + 28;
    const uint8_t chpxLength = lst.U8(lvl + 24), papxLength = lst.U8(lvl + 25);
    const TWordBytes chpx = lst.Slice(lvl + 28 + papxLength, chpxLength);
    const std::vector<uint8_t> props(chpx.Data(), chpx.Data() + chpx.Size());
    EXPECT_TRUE(HasSprm(props, 0x4888, {1, 0}));
    EXPECT_TRUE(HasSprm(props, 0x6887, {0, 0, 0, 0}));
}
