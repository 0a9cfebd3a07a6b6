/*
 * Tests the Word reader by building small .doc files in memory, opening them through the fixture's
 * OpenBytes() and checking the resulting TDoc, or the messages collected in Shown. TWordFixture
 * writes the Word 97 files and Word6File() the older ones; InlinePicture() and OfficeArtRecord()
 * supply nested picture records. A test fills in the fixture first and then calls Build(), whose
 * damage callback can still alter the finished FIB and table stream. The last two tests read real
 * files from a shared corpus instead, and skip themselves when its folder is absent.
 */
#include "FormatFileFixture.h"

#include "document/AutoLists.h"
#include "document/DocObjects.h"
#include "document/Document.h"
#include "document/Fields.h"
#include "document/ParStream.h"
#include "document/Sections.h"
#include "editing/EditingStartup.h"
#include "files/FilesStartup.h"
#include "files/FormatCodes.h"
#include "files/OpenDriver.h"
#include "formats/FormatsStartup.h"
#include "formats/msword/WinWord.h"
#include "foundation/base/CompoundFile.h"
#include "foundation/drawing/FontManager.h"
#include "foundation/pictures/Png.h"
#include "foundation/ui/MessageBoxes.h"
#include "support/CorpusText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A Word 97 file of one 8-bit piece. Tables go into the table stream at
// their FIB pair; character runs (fcs counted from the text's start) into one
// disk page behind the text.
struct TWordFixture {
    // One byte is one character here, so an index into this string is both a CP and an offset from
    // the text's start. The closing \r counts: "Hello world\r" has 12 characters.
    std::string Text = "Hello world\r";
    // The flag makes the reader look for "1Table", the one table stream that Build() writes. A
    // test that clears it gets a file whose table stream cannot be found.
    uint16_t Flags = kFibWhichTblStm;
    // Each pair is the FIB offset of a table's position field and the table's bytes. The tables
    // are laid down in this order, behind the piece table.
    std::vector<std::pair<uint16_t, std::vector<uint8_t>>> Tables;
    // Runs must be in ascending order without gaps, because Build() takes only the first run's
    // start and each page's last end for the page index.
    std::vector<TWordFkpRun> CharRuns;
    // An empty vector means that the file gets no "Data" stream at all; the same holds for Summary
    // and its stream.
    std::vector<uint8_t> Data;
    std::vector<TPropertyValue> Summary;
    // Each section's end CP and its SEPX sprms.
    std::vector<std::pair<int32_t, std::vector<uint8_t>>> Sections;
    using TDamage = std::function<void(std::vector<uint8_t>& fib, std::vector<uint8_t>& table)>;

    void AddTable(uint16_t fibOffset, std::vector<uint8_t> bytes) { Tables.emplace_back(fibOffset, std::move(bytes)); }

    // Lays out "WordDocument" as FIB, text, padded character pages and section properties, while
    // the tables collect in a second buffer. The FIB is patched along the way and written over the
    // front of the stream at the end. The method is const and works on copies, so one fixture can
    // be built repeatedly with the same result.
    std::vector<uint8_t> Build(const TDamage& damage = nullptr) const {
        std::vector<uint8_t> fib = NewWordFib();
        PutWord16(fib, 0x0A, Flags);
        // This copy of the FIB only reserves its space, so that the text begins at kWordFibSize.
        // Its contents are out of date as soon as the first offset is patched into `fib`.
        std::vector<uint8_t> main = fib;
        main.insert(main.end(), Text.begin(), Text.end());
        const int32_t ccp = static_cast<int32_t>(Text.size());
        // A single piece covers every character, even when a test later divides the characters
        // among several stories by changing the FIB's counts.
        std::vector<uint8_t> table = WriteWordPieceTable({TWordPiece{0, ccp, static_cast<uint32_t>(kWordFibSize), true, 0}});
        PutWord32(fib, kWordFib97.CcpText, static_cast<uint32_t>(ccp));
        // The piece table is the first thing in the table stream, hence offset 0. The damage test
        // counts on this when it patches a byte position inside `table`.
        PutWord32(fib, kWordFib97.FcClx, 0);
        PutWord32(fib, kWordFib97.FcClx + kWordLcb, static_cast<uint32_t>(table.size()));
        // Appends a table and records where it went: the stream's size before the insertion is the
        // offset, and the length follows it in the FIB at kWordLcb. The two PutWord32() calls must
        // therefore come before the insert.
        auto place = [&](uint16_t offset, const std::vector<uint8_t>& bytes) {
            PutWord32(fib, offset, static_cast<uint32_t>(table.size()));
            PutWord32(fib, offset + kWordLcb, static_cast<uint32_t>(bytes.size()));
            table.insert(table.end(), bytes.begin(), bytes.end());
        };
        for (const auto& [offset, bytes] : Tables)
            place(offset, bytes);
        if (!CharRuns.empty()) {
            // The runs are shifted on a copy, since the fixture counts from the text's start and
            // the file format from the start of the stream. A run {0, 2} becomes {kWordFibSize,
            // kWordFibSize + 2}.
            std::vector<TWordFkpRun> runs = CharRuns;
            for (TWordFkpRun& r : runs) {
                r.FcStart += kWordFibSize;
                r.FcEnd += kWordFibSize;
            }
            // Pages are addressed by number, not by byte, so the first one has to start on a
            // multiple of the page size. With pages of 512 bytes, a stream of 1000 bytes is padded
            // to 1024 and the page gets number 2.
            main.resize((main.size() + kWordFkpSize - 1) / kWordFkpSize * kWordFkpSize, 0);
            // The index needs one position more than it has pages: the start of the first run,
            // then the end of the last run on each page.
            std::vector<int32_t> fcs{static_cast<int32_t>(runs.front().FcStart)};
            std::vector<uint8_t> pages;
            for (size_t first = 0; first < runs.size();) {
                std::vector<uint8_t> fkp;
                // The page's number has to be taken before the page itself is appended to `main`.
                AppendWord32(pages, static_cast<uint32_t>(main.size() / kWordFkpSize));
                // WriteWordFkp() returns how many runs it put on this page; the loop starts
                // another page with the first run left over.
                first += WriteWordFkp(runs, first, false, fkp);
                fcs.push_back(static_cast<int32_t>(runs[first - 1].FcEnd));
                main.insert(main.end(), fkp.begin(), fkp.end());
            }
            place(kWordFib97.FcPlcfbteChpx, WriteWordPlcf(fcs, pages));
        }
        if (!Sections.empty()) {
            // Section ends are given as CPs, so with the leading 0 there is one CP more than there
            // are sections.
            std::vector<int32_t> cps{0};
            std::vector<uint8_t> seds;
            for (const auto& [end, sprms] : Sections) {
                cps.push_back(end);
                // Each descriptor takes 12 bytes: 2 unused here, 4 for the position of the
                // section's properties, then 2 and 4 more that are filled with constants.
                // WriteWordPlcf() gets them as one flat array, so a changed size would shift every
                // later entry.
                AppendWord16(seds, 0);
                // This is the position of the length word appended just below, so it must be read
                // from `main` before that append. Section properties need no alignment and come
                // after the character pages, which do.
                AppendWord32(seds, static_cast<uint32_t>(main.size()));
                AppendWord16(seds, 0);
                AppendWord32(seds, 0xFFFFFFFF);
                AppendWord16(main, static_cast<uint32_t>(sprms.size()));
                main.insert(main.end(), sprms.begin(), sprms.end());
            }
            place(kWordFib97.FcPlcfsed, WriteWordPlcf(cps, seds));
        }
        // Runs after every table is placed and before the FIB is copied into the stream, so a
        // change to either buffer reaches the file. A callback may also overwrite values set
        // above, such as the character count of the main text.
        if (damage)
            damage(fib, table);
        // Puts the finished FIB over the reserved bytes. Without this step the file would hold no
        // character count and no table positions.
        std::copy(fib.begin(), fib.end(), main.begin());
        TCompoundWriter writer;
        writer.AddStream(u"WordDocument", main);
        writer.AddStream(u"1Table", table);
        if (!Data.empty())
            writer.AddStream(u"Data", Data);
        if (!Summary.empty())
            writer.AddStream(kSummaryInformationName, WriteSummaryInformation(Summary));
        return writer.Build();
    }
};

// One property as it is stored: the 16-bit opcode, low byte first, then the operand bytes as
// given. Sprm(0x0835, {1}) yields 35 08 01. Operands wider than a byte must be written low byte
// first by the caller.
std::vector<uint8_t> Sprm(uint16_t op, std::initializer_list<uint8_t> operand) {
    std::vector<uint8_t> out;
    AppendWord16(out, op);
    out.insert(out.end(), operand);
    return out;
}
// Joins byte strings in the given order. For sprms the order matters, because a later one acts on
// what the earlier ones left.
std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The value of a character slot in force at each character of the first
// paragraph (kUndefinedAttr until an item sets it).
std::vector<int32_t> SlotPerChar(const TPar& par, int slot) {
    // A stretch of text adds one entry for each character, and an item that is itself a character
    // adds one. Items that only set formatting add none, so indexes into the result match
    // character positions in the paragraph.
    std::vector<int32_t> out;
    int32_t value = kUndefinedAttr;
    TStreamWalker walker(par.Stream);
    TStreamElement e;
    while (walker.Next(e)) {
        if (!e.IsItem) {
            out.insert(out.end(), static_cast<size_t>(e.Length), value);
            continue;
        }
        // The slot is tested first, so a change of its value takes effect from the next character
        // on and takes no position itself.
        if (e.Kind == slot)
            value = static_cast<int32_t>(e.Value);
        else if (IsCharacterKind(e.Kind))
            out.push_back(value);
    }
    return out;
}

class WordReaderTest : public FormatFileTest {
protected:
    WordReaderTest() : FormatFileTest("doc", "test.doc") {}

    // The characters 19, 20 and 21 of the text carry the special flag;
    // `types` gives the FLD type of a field begin at a CP.
    TDoc& OpenWithFields(const std::string& text, const std::vector<std::pair<int32_t, uint8_t>>& types) {
        TWordFixture f;
        f.Text = text;
        // One run for each field character, one for each stretch between them.
        for (size_t i = 0; i < text.size();) {
            // A field character closes its run at once, and other text runs on to the next field
            // character. For "a\x13 PAGE \x14" the runs are {0, 1}, {1, 2}, {2, 8} and {8, 9}.
            const bool special = text[i] == 19 || text[i] == 20 || text[i] == 21;
            size_t end = i + 1;
            while (!special && end < text.size() && text[end] != 19 && text[end] != 20 && text[end] != 21)
                ++end;
            f.CharRuns.push_back({static_cast<uint32_t>(i), static_cast<uint32_t>(end),
                                  special ? Sprm(0x0855, {1}) : std::vector<uint8_t>{}});
            i = end;
        }
        std::vector<int32_t> cps;
        std::vector<uint8_t> flds;
        for (const auto& [cp, type] : types) {
            cps.push_back(cp);
            // Each entry is two bytes, the field character and the type. Only begins are listed;
            // the separators and ends of a field get no entry.
            flds.push_back(19);
            flds.push_back(type);
        }
        if (!cps.empty()) {
            // The closing CP that a table of this kind needs after its last entry.
            cps.push_back(static_cast<int32_t>(text.size()));
            f.AddTable(kWordFib97.FcPlcffldMom, WriteWordPlcf(cps, flds));
        }
        bool ok = false;
        TDoc& doc = OpenBytes(f.Build(), ok);
        EXPECT_TRUE(ok);
        return doc;
    }
};

// The simplest path through the reader: \r ends a paragraph, a tab stays a tab, and a file that
// opens must not show a message.
TEST_F(WordReaderTest, TextOfAPieceOpens) {
    TWordFixture f;
    f.Text = "First\rSecond\tpart\r";
    bool ok = false;
    TDoc& doc = OpenBytes(f.Build(), ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(doc.DocFormat, kFormatWordDoc);
    EXPECT_EQ(MainText(doc), corpus_text::Normalize(u"First\nSecond\tpart"));
    EXPECT_TRUE(Shown.empty());
}

// Each case breaks one thing in an otherwise good file, and the test checks for the message as
// well as the failure, so a file refused for the wrong reason is noticed.
TEST_F(WordReaderTest, EncryptedAndDamagedFilesFailWithTheirMessage) {
    struct TCase {
        const char* Why;
        uint16_t Flags;
        // Takes the same arguments as TWordFixture::TDamage and is handed to Build(); a null
        // function leaves the file as built.
        std::function<void(std::vector<uint8_t>&, std::vector<uint8_t>&)> Damage;
        const char* Message;
    };
    const std::vector<TCase> cases{
        {"encrypted", kFibWhichTblStm | kFibEncrypted, nullptr, "does not support MS Word encrypted documents"},
        {"piece table outside the table stream", kFibWhichTblStm,
         [](std::vector<uint8_t>& fib, std::vector<uint8_t>&) { PutWord32(fib, kWordFib97.FcClx, 100000); },
         "Error opening document"},
        {"piece beyond the text", kFibWhichTblStm,
         [](std::vector<uint8_t>&, std::vector<uint8_t>& table) { PutWord32(table, 5 + 8 + 2, 1u << 24); },
         "Error opening document"},
        {"no table stream named by the flag", 0, nullptr, "Error opening document"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Why);
        // Messages pile up over the cases, so without this the second case could pass on the first
        // one's message.
        Shown.clear();
        TWordFixture f;
        f.Flags = c.Flags;
        // Starts as true so that the check below proves that the open set it to false.
        bool ok = true;
        OpenBytes(f.Build(c.Damage), ok);
        EXPECT_FALSE(ok);
        // An ASSERT, because front() on an empty list would be undefined.
        ASSERT_FALSE(Shown.empty());
        EXPECT_NE(Shown.front().find(c.Message), std::string::npos) << Shown.front();
    }
}

// Each run covers two characters and tries one rule; the checks read the first character of a run,
// at index 0, 2, 4, 6 and 8. The last run also takes in the paragraph mark, which makes it {8,
// 11}.
TEST_F(WordReaderTest, CharacterRunsTakeToggleUnderlineAndScaleRules) {
    TWordFixture f;
    f.Text = "aabbccddee\r";
    f.CharRuns = {
        {0, 2, Sprm(0x0835, {1})},                             // bold
        {2, 4, Concat({Sprm(0x0835, {129}), Sprm(0x0835, {129})})}, // two inversions cancel
        {4, 6, Sprm(0x2A3E, {5})},                             // an underline kind not in the list
        {6, 8, Sprm(0x4852, {0xBC, 0x02})},                    // scale 700: outside 1..600
        {8, 11, Sprm(0x4852, {150, 0})},
    };
    bool ok = false;
    TDoc& doc = OpenBytes(f.Build(), ok);
    ASSERT_TRUE(ok);
    // The three lists have the same length, since the walk over the stream is the same for each
    // slot; checking the size of one is enough.
    const std::vector<int32_t> bold = SlotPerChar(doc.Par(0), kCharBold);
    const std::vector<int32_t> underline = SlotPerChar(doc.Par(0), kCharUnderline);
    const std::vector<int32_t> scale = SlotPerChar(doc.Par(0), kCharScale);
    ASSERT_GE(bold.size(), 10u);
    EXPECT_EQ(bold[0], 1);
    EXPECT_EQ(bold[2], 0) << "129 twice leaves the style's value";
    EXPECT_EQ(underline[4], kUnderlineSingle);
    // The first character must have an explicit value rather than kUndefinedAttr, although its run
    // says nothing about underlining.
    EXPECT_EQ(underline[0], kUnderlineNone);
    EXPECT_EQ(scale[6], 100) << "a scale of 700 leaves the default";
    EXPECT_EQ(scale[8], 150);
}

// Zoom and zoom kind share one 16-bit word: the zoom starts at bit 3 and the kind at bit 12. The
// expected kind is the document's own value, not the file's: 2 in the file opens as 1.
TEST_F(WordReaderTest, DocumentPropertiesBlock) {
    struct TCase {
        const char* Why;
        std::vector<uint8_t> Dop;
        int32_t Zoom, ZoomKind, Tab;
    };
    // The zero-filled blocks leave the tab width at 0, for which the first case expects 720. In
    // the 700-byte block every bit is set: the zoom reads as 511 and opens at 100, while the tab
    // width of 0xFFFF is taken as it is.
    std::vector<uint8_t> zoom5(kWordDopSize, 0), zoom150(kWordDopSize, 0), shortDop(12, 0), longDop(700, 0xFF);
    PutWord16(zoom5, kDopZoom, 5 << 3);
    // Gives 1200 + 8192 = 9392: a zoom of 150 in the middle bits and kind 2 above them.
    PutWord16(zoom150, kDopZoom, 150 << 3 | 2 << 12);
    PutWord16(zoom150, kDopDxaTab, 360);
    // The tab width still lies within the 12 bytes, so it has to survive, while the zoom comes
    // from the padding and falls back to 100.
    PutWord16(shortDop, kDopDxaTab, 500);
    for (const TCase& c : std::vector<TCase>{{"zoom 5 opens at 100", zoom5, 100, 0, 720},
                                             {"zoom 150, page width, tab 360", zoom150, 150, 1, 360},
                                             {"a short block reads as padded", shortDop, 100, 0, 500},
                                             {"a long block is cut at 500 bytes", longDop, 100, 2, 0xFFFF}}) {
        SCOPED_TRACE(c.Why);
        TWordFixture f;
        f.AddTable(kWordFib97.FcDop, c.Dop);
        bool ok = false;
        TDoc& doc = OpenBytes(f.Build(), ok);
        ASSERT_TRUE(ok);
        EXPECT_EQ(doc.Zoom, c.Zoom);
        EXPECT_EQ(doc.ZoomKind, c.ZoomKind);
        EXPECT_EQ(doc.DefaultTabWidth, c.Tab);
    }
}

// One bookmark needs two CPs in each table, its own and a closing one. With a single end CP the
// table has room for no entry, so the document opens but the bookmark is dropped.
TEST_F(WordReaderTest, BookmarksNeedTwoEndCps) {
    for (const int ends : {1, 2}) {
        SCOPED_TRACE(ends);
        TWordFixture f;
        f.Text = "one two\r";
        f.AddTable(kWordFib97.FcSttbfbkmk, WriteWordSttb({u"Mark"}));
        // "Mark" starts at CP 0; 8 is the closing CP, equal to the length of the text. The four
        // zero bytes are the entry that goes with the start.
        f.AddTable(kWordFib97.FcPlcfbkf, WriteWordPlcf({0, 8}, {0, 0, 0, 0}));
        f.AddTable(kWordFib97.FcPlcfbkl, ends == 1 ? WriteWordPlcf({3}, {}) : WriteWordPlcf({3, 8}, {}));
        bool ok = false;
        TDoc& doc = OpenBytes(f.Build(), ok);
        ASSERT_TRUE(ok);
        EXPECT_EQ(doc.Fields.FindBookmark("Mark") != kNoObject, ends == 2);
    }
}

// A title can come from the summary stream or from the table of associated strings. Every case
// supplies both: the summary's title wins for code pages 65001 and 1252, and for 932 the table's
// title is used.
TEST_F(WordReaderTest, SummaryInformationCodePages) {
    struct TCase {
        int32_t CodePage;
        // Title holds bytes in the case's code page, Expected the document's own one-byte form:
        // the two UTF-8 bytes C3 A9 become the single byte E9.
        std::string Title, Expected;
    };
    for (const TCase& c : std::vector<TCase>{{932, "\x93\xfa", "From the table"},
                                             {65001, "Caf\xC3\xA9", "Caf\xE9"},
                                             {1252, "Plain", "Plain"}}) {
        SCOPED_TRACE(c.CodePage);
        TWordFixture f;
        // The title is the string at index 2, so the two empty ones before it are needed.
        f.AddTable(kWordFib97.FcSttbfAssoc,
                   WriteWordSttb({u"", u"", u"From the table", u"", u"", u"", u"", u""}));
        // The code page property comes first, ahead of the text that it governs.
        f.Summary.resize(2);
        f.Summary[0].Id = kPidCodePage;
        f.Summary[0].Type = kVtI2;
        f.Summary[0].Int = c.CodePage;
        f.Summary[1].Id = kPidTitle;
        f.Summary[1].Type = kVtLpstr;
        f.Summary[1].Text = c.Title;
        bool ok = false;
        TDoc& doc = OpenBytes(f.Build(), ok);
        ASSERT_TRUE(ok);
        EXPECT_EQ(doc.Props.Title, c.Expected);
    }
}

// A PICF of 68 bytes with mapping mode 100 (Office Art follows), then a BSE
// whose blip is the picture.
std::vector<uint8_t> InlinePicture(uint16_t blipType, uint16_t instance, const std::vector<uint8_t>& image,
                                   int32_t mx, bool metafileHeader = false, uint8_t compression = 0xFE) {
    // The records are built from the inside out, because every header holds the length of what it
    // encloses. For an image of N bytes without a metafile header the blip is 17 + N bytes, its
    // record 25 + N, the BSE 61 + N, the BSE's record 69 + N and the whole result 137 + N.
    std::vector<uint8_t> blip;
    blip.insert(blip.end(), 16, 0x11); // the UID
    if (metafileHeader) {
        std::vector<uint8_t> header(34, 0);
        header[32] = compression;
        blip.insert(blip.end(), header.begin(), header.end());
    } else {
        blip.push_back(0xFF); // the tag
    }
    blip.insert(blip.end(), image.begin(), image.end());
    std::vector<uint8_t> blipRecord;
    // The instance occupies the upper 12 bits of the word and the version the lower 4, here 0. An
    // instance of 0x6E0 is stored as 0x6E00.
    AppendWord16(blipRecord, static_cast<uint32_t>(instance << 4));
    AppendWord16(blipRecord, blipType);
    AppendWord32(blipRecord, static_cast<uint32_t>(blip.size()));
    blipRecord.insert(blipRecord.end(), blip.begin(), blip.end());
    std::vector<uint8_t> bse(36, 0);
    // The size includes the blip record's own 8-byte header, not just its body.
    PutWord32(bse, 20, static_cast<uint32_t>(blipRecord.size()));
    bse.insert(bse.end(), blipRecord.begin(), blipRecord.end());
    std::vector<uint8_t> bseRecord;
    AppendWord16(bseRecord, 0x0002);
    AppendWord16(bseRecord, 0xF007);
    AppendWord32(bseRecord, static_cast<uint32_t>(bse.size()));
    bseRecord.insert(bseRecord.end(), bse.begin(), bse.end());
    std::vector<uint8_t> picf(68, 0);
    // The total length covers the 68 header bytes as well. A caller that inserts records
    // afterwards has to write this field again.
    PutWord32(picf, 0, static_cast<uint32_t>(68 + bseRecord.size()));
    PutWord16(picf, 4, 68);
    PutWord16(picf, 6, 100);
    // The picture's natural size in twips, 1440 by 720, which does not depend on the pixels of the
    // image.
    PutWord16(picf, 28, 1440);
    PutWord16(picf, 30, 720);
    // Scales are in tenths of a percent, so 1000 is 100 percent. Only the horizontal one can be
    // chosen.
    PutWord16(picf, 32, static_cast<uint32_t>(mx));
    PutWord16(picf, 34, 1000);
    picf.insert(picf.end(), bseRecord.begin(), bseRecord.end());
    return picf;
}

// Width and height stay at the natural size whatever the scale, which is kept in a field of its
// own. A mapping of 2000 gives 200 percent, and 20000 would give 2000 but is held at 1000.
TEST_F(WordReaderTest, InlinePicturesTakeTheirScaleAndKind) {
    TPNGImage png(2, 2);
    std::vector<uint8_t> pngBytes;
    png.SaveToStream(pngBytes);
    struct TCase {
        const char* Why;
        int32_t Mx;
        bool Ole;
        // 0 stands for "no picture expected"; it is not a scale that the reader should produce.
        int32_t Scale;
    };
    for (const TCase& c : std::vector<TCase>{{"200 percent", 2000, false, 200},
                                             {"clamped at 1000 percent", 20000, false, 1000},
                                             {"an embedded object gives no picture", 1000, true, 0}}) {
        SCOPED_TRACE(c.Why);
        TWordFixture f;
        f.Text = "x\x01y\r";
        f.Data = InlinePicture(0xF01E, 0x6E0, pngBytes, c.Mx);
        // The character 1 is a picture only with the special flag and a position in the "Data"
        // stream, here 0, where InlinePicture()'s bytes begin.
        std::vector<uint8_t> props = Concat({Sprm(0x0855, {1}), Sprm(0x6A03, {0, 0, 0, 0})});
        if (c.Ole)
            props = Concat({props, Sprm(0x080A, {1})});
        f.CharRuns = {{0, 1, {}}, {1, 2, props}, {2, 4, {}}};
        bool ok = false;
        TDoc& doc = OpenBytes(f.Build(), ok);
        ASSERT_TRUE(ok);
        const TDocObject* picture = nullptr;
        // Handles start at 1, and Get() can return null for one of them. The loop keeps the last
        // object found, which will do for a text with a single picture.
        for (TObjectHandle h = 1; h < doc.Objects.End(); ++h)
            if (doc.Objects.Get(h))
                picture = doc.Objects.Get(h);
        if (c.Scale == 0) {
            EXPECT_EQ(picture, nullptr);
            continue;
        }
        // Stops here on null, because the checks below dereference the pointer.
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->Picture->Kind, kImagePng);
        EXPECT_EQ(picture->HorizontalScale, c.Scale);
        EXPECT_EQ(picture->VerticalScale, 100);
        EXPECT_EQ(picture->Width, 1440);
        EXPECT_EQ(picture->Height, 720);
    }
}

// A DIB becomes PNG data at opening, decoded whole: one whose pixels would
// not fit in what the budget leaves is left out, however small it is packed.
TEST_F(WordReaderTest, DibPicturesWithinTheMemoryBudgetOnly) {
    // An 8-bit run-length DIB of side × side pixels that ends at once: a few
    // bytes for any size.
    auto dib = [](uint32_t side) {
        // The header is followed by two palette entries of 4 bytes and a 2-byte end-of-bitmap
        // code, 50 bytes in all. There is no bitmap file header in front, and the claimed side is
        // the only thing that varies.
        std::vector<uint8_t> d(40, 0);
        PutWord32(d, 0, 40);
        PutWord32(d, 4, side);
        PutWord32(d, 8, side);
        PutWord16(d, 12, 1);
        PutWord16(d, 14, 8);
        PutWord32(d, 16, 1);
        PutWord32(d, 32, 2);
        d.insert(d.end(), {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0});
        d.insert(d.end(), {0, 1});
        return d;
    };
    // The budget is a global setting, so a destructor puts it back. It also runs when an ASSERT
    // leaves the test early, which a plain call at the end would not do.
    struct TBudget {
        TBudget() { SetDocumentMemoryBudgetForTests(8 << 20); }
        ~TBudget() { SetDocumentMemoryBudgetForTests(0); }
    } budget;
    struct TCase {
        uint32_t Side;
        bool Kept;
        const char* Why;
    };
    // The larger case claims 2000 × 2000 = 4 million pixels. The document must still open; only
    // the picture is left out.
    for (const TCase& c : std::vector<TCase>{{4, true, "a small DIB becomes a picture"},
                                             {2000, false, "32 MB to decode and code, in a budget of 8 MB"}}) {
        SCOPED_TRACE(c.Why);
        TWordFixture f;
        f.Text = "x\x01y\r";
        f.Data = InlinePicture(0xF01F, 0x7A8, dib(c.Side), 1000);
        f.CharRuns = {{0, 1, {}}, {1, 2, Concat({Sprm(0x0855, {1}), Sprm(0x6A03, {0, 0, 0, 0})})}, {2, 4, {}}};
        bool ok = false;
        TDoc& doc = OpenBytes(f.Build(), ok);
        ASSERT_TRUE(ok);
        int32_t pictures = 0;
        for (TObjectHandle h = 1; h < doc.Objects.End(); ++h)
            pictures += doc.Objects.Get(h) != nullptr;
        EXPECT_EQ(pictures, c.Kept ? 1 : 0);
    }
}

// Any change in the bytes that the fixture or its writers produce makes this test fail until the
// seeds are written again, so the stored seeds cannot drift from the code unnoticed.
TEST_F(WordReaderTest, FuzzSeedsAreTheFixtures) {
    // The fuzz target packs "WordDocument" and "1Table" split at "\n----\n";
    // its seeds are these fixtures, written again when asked.
    struct TSeed {
        const char* Name;
        TWordFixture Fixture;
    };
    TWordFixture text;
    text.Text = "Seed text\rSecond\r";
    TWordFixture runs;
    runs.Text = "bold plain\r";
    runs.CharRuns = {{0, 4, Sprm(0x0835, {1})}, {4, 11, {}}};
    runs.AddTable(kWordFib97.FcSttbfbkmk, WriteWordSttb({u"Mark"}));
    runs.AddTable(kWordFib97.FcPlcfbkf, WriteWordPlcf({0, 8}, {0, 0, 0, 0}));
    runs.AddTable(kWordFib97.FcPlcfbkl, WriteWordPlcf({3, 8}, {}));
    const fs::path folder = fs::path(QUL_TEST_DATA) / "fuzz" / "doc";
    for (const TSeed& seed : std::vector<TSeed>{{"text.bin", text}, {"runs.bin", runs}}) {
        SCOPED_TRACE(seed.Name);
        // Must stay alive while the reader is in use, because the source below only points into
        // it.
        const std::vector<uint8_t> file = seed.Fixture.Build();
        TCompoundReader reader;
        TByteSource source;
        source.Bytes = file.data();
        source.Size = static_cast<int64_t>(file.size());
        ASSERT_TRUE(reader.Open(source));
        std::vector<uint8_t> main, table;
        // The streams are read back from the finished file instead of being taken from the
        // fixture, so the seeds hold exactly what a reader gets.
        ASSERT_TRUE(reader.ReadStream(u"WordDocument", main));
        ASSERT_TRUE(reader.ReadStream(u"1Table", table));
        std::vector<uint8_t> packed = main;
        const std::string split = "\n----\n";
        packed.insert(packed.end(), split.begin(), split.end());
        packed.insert(packed.end(), table.begin(), table.end());
        if (std::getenv("QUL_WRITE_FUZZ_SEEDS")) {
            fs::create_directories(folder);
            // The stream is a temporary and closes at the end of this statement, so the file is
            // complete before it is opened for reading below.
            std::ofstream(folder / seed.Name, std::ios::binary)
                .write(reinterpret_cast<const char*>(packed.data()), static_cast<std::streamsize>(packed.size()));
        }
        std::ifstream in(folder / seed.Name, std::ios::binary);
        // A missing seed file reads as empty and so shows up as a mismatch.
        const std::vector<uint8_t> stored{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        EXPECT_EQ(stored, packed) << "run with QUL_WRITE_FUZZ_SEEDS=1 to write the seeds again";
    }
}

// A non-complex Word 6 file: the text at fcMin, the tables in "WordDocument",
// and one paragraph disk page whose single run carries `papx` (the style
// index and sprms).
std::vector<uint8_t> Word6File(const std::string& text, uint16_t flags, const std::vector<uint8_t>& papx) {
    std::vector<uint8_t> main(kWordFibSize, 0);
    PutWord16(main, 0, kWordIdent95);
    PutWord16(main, 2, 104);
    PutWord16(main, 0x0A, flags);
    // The text's start is stated explicitly here, where the Word 97 files rely on their piece
    // table.
    PutWord32(main, kWordFib95.FcMin, kWordFibSize);
    PutWord32(main, kWordFib95.CcpText, static_cast<uint32_t>(text.size()));
    main.insert(main.end(), text.begin(), text.end());
    if (!papx.empty()) {
        main.resize((main.size() + kWordFkpSize - 1) / kWordFkpSize * kWordFkpSize, 0);
        const uint32_t page = static_cast<uint32_t>(main.size() / kWordFkpSize);
        std::vector<uint8_t> fkp(kWordFkpSize, 0);
        // The run's bounds are positions in the stream, so both include the FIB's size.
        PutWord32(fkp, 0, kWordFibSize);
        PutWord32(fkp, 4, static_cast<uint32_t>(kWordFibSize + text.size()));
        fkp[8] = 0x80; // the PAPX at word 128
        // The length is counted in 16-bit words and rounded up: 90 bytes give 45, and 91 would
        // give 46.
        fkp[256] = static_cast<uint8_t>((papx.size() + 1) / 2);
        std::copy(papx.begin(), papx.end(), fkp.begin() + 257);
        // The last byte of a page says how many runs it holds.
        fkp[kWordFkpSize - 1] = 1;
        main.insert(main.end(), fkp.begin(), fkp.end());
        std::vector<uint8_t> pages;
        // Page numbers are 16 bits wide in this format, while Build() writes 32 bits for Word 97.
        AppendWord16(pages, page);
        const std::vector<uint8_t> bin =
            WriteWordPlcf({static_cast<int32_t>(kWordFibSize), static_cast<int32_t>(kWordFibSize + text.size())}, pages);
        // Here `main` already contains the real FIB, so it is patched in place. The position must
        // be taken before the index is appended.
        PutWord32(main, kWordFib95.FcPlcfbtePapx, static_cast<uint32_t>(main.size()));
        PutWord32(main, kWordFib95.FcPlcfbtePapx + kWordLcb, static_cast<uint32_t>(bin.size()));
        main.insert(main.end(), bin.begin(), bin.end());
    }
    TCompoundWriter writer;
    writer.AddStream(u"WordDocument", main);
    return writer.Build();
}

TEST_F(WordReaderTest, Word6FilesOpenOrAreRefusedAsWord97Files) {
    bool ok = false;
    TDoc& doc = OpenBytes(Word6File("Old text\r", 0, {}), ok, "old.doc");
    ASSERT_TRUE(ok);
    EXPECT_EQ(MainText(doc), "Old text");

    // Drops whatever the first file left, so the exact count of one below belongs to the encrypted
    // file.
    Shown.clear();
    OpenBytes(Word6File("Secret\r", kFibEncrypted, {}), ok, "secret.doc");
    EXPECT_FALSE(ok);
    ASSERT_EQ(Shown.size(), 1u);
    EXPECT_NE(Shown[0].find("does not support MS Word encrypted documents"), std::string::npos);
}

// Both files carry the same ANLD and differ only in the level byte, which decides whether the
// paragraph gets a list. The numbering's start, trailing text and bold are then looked for in the
// document's own list.
TEST_F(WordReaderTest, Word6AutomaticNumbering) {
    // An ANLD: arabic, one character after the number, bold set, start 3.
    std::vector<uint8_t> anld(84, 0);
    anld[0] = 0;     // nfc
    anld[2] = 1;     // cxchTextAfter
    anld[3] = 0x10;  // bold is given
    anld[4] = 0x08;  // bold
    anld[10] = 3;    // start
    // The text before the number has length 0, so the first character of the text area is already
    // the one that follows the number.
    anld[20] = ')';
    // Two bytes of style index, then the one-byte opcodes of this format: 13 with the level as
    // operand, and 12 with a length byte followed by the ANLD.
    std::vector<uint8_t> numbered{0, 0, 13, 1, 12, static_cast<uint8_t>(anld.size())};
    numbered.insert(numbered.end(), anld.begin(), anld.end());
    std::vector<uint8_t> unnumbered{0, 0, 13, 12, 12, static_cast<uint8_t>(anld.size())};
    unnumbered.insert(unnumbered.end(), anld.begin(), anld.end());
    for (const bool withNumber : {true, false}) {
        SCOPED_TRACE(withNumber);
        bool ok = false;
        TDoc& doc = OpenBytes(Word6File("Item\r", 0, withNumber ? numbered : unnumbered), ok, "list.doc");
        ASSERT_TRUE(ok);
        const int32_t list = doc.Par(0).Format[kParList];
        if (!withNumber) {
            EXPECT_EQ(list, kNoAutoList) << "level 12 means no number";
            continue;
        }
        ASSERT_NE(list, kNoAutoList);
        const TAutoList* l = doc.Lists.Get(list);
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->Levels[0].StartNumber, 3);
        EXPECT_EQ(l->Levels[0].TextAfter, u")");
        EXPECT_EQ(l->Levels[0].MarkerFormat[kCharBold], 1);
    }
}

// The fields of a text whose characters 19, 20 and 21 carry the special
// flag; `types` gives the FLD type at each field begin.

TEST_F(WordReaderTest, FieldsFromTheirCharacters) {
    struct TCase {
        const char* Why;
        std::string Text;
        std::vector<std::pair<int32_t, uint8_t>> Types;
        std::vector<std::string> Instructions;
        std::string Plain;
    };
    const std::vector<TCase> cases{
        {"a result", "a\x13 PAGE \x14" "7\x15" "b\r", {{1, 33}}, {"PAGE"}, "a7b"},
        {"an empty result reads as a space", "\x13 DATE \x14\x15\r", {{0, 31}}, {"DATE"}, " "},
        {"a field inside an instruction makes none of its own",
         "\x13 IF \x13 PAGE \x14" "1\x15 = 1 \"x\" \x14x\x15\r", {{0, 7}, {5, 33}}, {"IF  = 1 \"x\""}, "x"},
        {"no separator: no field", "\x13 TC \"entry\" \x15" "z\r", {{0, 9}}, {}, "z"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Why);
        TDoc& doc = OpenWithFields(c.Text, c.Types);
        std::vector<std::string> instructions;
        for (TObjectHandle h = 1; h < doc.Fields.End(); ++h)
            if (const TField* f = doc.Fields.Get(h); f && f->Kind == kFieldOrdinary)
                instructions.push_back(f->Instruction);
        EXPECT_EQ(instructions, c.Instructions);
        const TPar& par = doc.Par(0);
        std::string plain(reinterpret_cast<const char*>(par.PlainText().Data()), static_cast<size_t>(par.CharCount()));
        // The paragraph's closing mark is part of its plain text and is taken off before the
        // comparison.
        if (!plain.empty() && plain.back() == kCodeParEnd)
            plain.pop_back();
        EXPECT_EQ(plain, c.Plain);
    }
}

// The text is read a window of 64K characters at a time: what crosses a
// window's end reads as it would inside one.
TEST_F(WordReaderTest, TextAndFieldsAcrossTheReadingWindows) {
    constexpr size_t kWindow = size_t{64} << 10;
    // Puts the field's begin at CP 65532, four characters before the first window ends. The
    // window's end at 65536 then falls inside the instruction: "PA" lies before it and "GE" after.
    const std::string before(kWindow - 4, 'a');
    const std::string longWord(kWindow + 100, 'q');
    struct TCase {
        const char* Why;
        std::string Text;
        std::vector<std::string> Instructions;
        std::string Plain;
    };
    const std::vector<TCase> cases{
        {"an instruction that crosses a window's end", before + "\x13 PAGE \x14" "7\x15" "b\r", {"PAGE"},
         before + "7b"},
        {"an instruction longer than a window", "\x13 QUOTE " + longWord + " \x14r\x15\r", {"QUOTE " + longWord}, "r"},
        {"a result and text that go on past the window", before + "\x13 DATE \x14" + longWord + "\x15" "z\r",
         {"DATE"}, before + longWord + "z"},
        {"plain text of three windows", std::string(3 * kWindow, 'x') + "\r", {}, std::string(3 * kWindow, 'x')},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Why);
        // No types are passed, so these fields have to be recognised without a field table.
        TDoc& doc = OpenWithFields(c.Text, {});
        std::vector<std::string> instructions;
        for (TObjectHandle h = 1; h < doc.Fields.End(); ++h)
            if (const TField* f = doc.Fields.Get(h); f && f->Kind == kFieldOrdinary)
                instructions.push_back(f->Instruction);
        EXPECT_EQ(instructions, c.Instructions);
        const TPar& par = doc.Par(0);
        std::string plain(reinterpret_cast<const char*>(par.PlainText().Data()), static_cast<size_t>(par.CharCount()));
        if (!plain.empty() && plain.back() == kCodeParEnd)
            plain.pop_back();
        EXPECT_EQ(plain, c.Plain);
    }
}

// Forty fields, each inside the result of the one before. The reader may turn at most 17 of them
// into fields, but must make at least one and still open the file.
TEST_F(WordReaderTest, DeepFieldNestingStaysBounded) {
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += "\x13 QUOTE \x14";
    text += "deep";
    for (int i = 0; i < 40; ++i)
        text += "\x15";
    text += "\r";
    TDoc& doc = OpenWithFields(text, {});
    int32_t fields = 0;
    for (TObjectHandle h = 1; h < doc.Fields.End(); ++h)
        if (const TField* f = doc.Fields.Get(h); f && f->Kind == kFieldOrdinary)
            ++fields;
    EXPECT_LE(fields, 17);
    EXPECT_GT(fields, 0);
}

TEST_F(WordReaderTest, SectionsTakeTheirPropertiesAndBreaks) {
    TWordFixture f;
    f.Text = "one\x0Ctwo\r";
    // The first section ends at CP 4, just after the break character; the 8 of the second is the
    // length of the text. The width's bytes D0 3D are read low byte first as 0x3DD0 = 15824.
    f.Sections = {{4, Concat({Sprm(0x301D, {2}), Sprm(0xB01F, {0xD0, 0x3D})})}, // landscape, 15824 wide
                  {8, Sprm(0x3009, {0})}};                                      // the second starts continuous
    bool ok = false;
    TDoc& doc = OpenBytes(f.Build(), ok);
    ASSERT_TRUE(ok);
    // SectionRanges() is read only after this call, here and in the two cases below.
    doc.RebuildSectionRanges();
    ASSERT_EQ(doc.SectionRanges().size(), 2u);
    const TSection& first = *doc.SectionRanges()[0];
    const TSection& second = *doc.SectionRanges()[1];
    EXPECT_EQ(first.PageParams.Orientation, 1);
    EXPECT_EQ(first.PageParams.PageWidth, 15824);
    // The file stores the kind with the section that starts after the break, while the document
    // keeps it on the section that the break ends. So the second section's sprm turns up on the
    // first.
    EXPECT_EQ(first.Format.BreakKind, kBreakContinuous) << "the kind of the section after the break";
    EXPECT_EQ(second.PageParams.Orientation, 0) << "no orientation sprm: portrait";
    EXPECT_EQ(second.PageParams.PageWidth, 12240);

    // A break just before the closing mark leaves no empty section behind.
    TWordFixture last;
    // The second section would hold only the closing paragraph mark. The one that remains must be
    // the first, with its landscape setting.
    last.Text = "one\x0C\r";
    last.Sections = {{4, Sprm(0x301D, {2})}, {5, {}}};
    TDoc& single = OpenBytes(last.Build(), ok);
    ASSERT_TRUE(ok);
    single.RebuildSectionRanges();
    ASSERT_EQ(single.SectionRanges().size(), 1u);
    EXPECT_EQ(single.SectionRanges()[0]->PageParams.Orientation, 1);
    EXPECT_EQ(MainText(single), "one");

    // Word may close a main text that ends with a break with a break
    // character in place of the last mark; it leaves no page break behind,
    // neither in the body nor in the story after it.
    TWordFixture closed;
    // Eleven characters: the main text takes CP 0 to 4 and ends with the second break, and the
    // note with its two marks takes the remaining 6.
    closed.Text = "one\x0C\x0Cnote\r\r";
    closed.Sections = {{4, {}}, {5, {}}};
    TDoc& closedDoc = OpenBytes(closed.Build([](std::vector<uint8_t>& fib, std::vector<uint8_t>&) {
        // Build() has counted all 11 characters as main text; these two values divide them into 5
        // and 6.
        PutWord32(fib, kWordFib97.CcpText, 5);
        PutWord32(fib, kWordFib97.CcpFtn, 6);
    }), ok);
    ASSERT_TRUE(ok);
    closedDoc.RebuildSectionRanges();
    EXPECT_EQ(closedDoc.SectionRanges().size(), 1u);
    EXPECT_EQ(MainText(closedDoc), "one");
    // Goes through the paragraphs of every story, since a break left over could also end up at the
    // start of the note.
    for (int32_t p = 0; p < closedDoc.ParCount(); ++p) {
        const TMemory& plain = closedDoc.Par(p).PlainText();
        for (int32_t i = 0; i < plain.Size(); ++i)
            EXPECT_NE(plain.Data()[i], kCodePageBreak) << "paragraph " << p << " character " << i;
    }
}

TEST_F(WordReaderTest, FontsFallBackToTheirAlternativeName) {
    struct TCase {
        std::u16string Name, Alternative;
        std::string Face;
    };
    for (const TCase& c : std::vector<TCase>{{u"NoSuchFaceAnywhere", u"Arial", "Arial"},
                                             {u"Times New Roman", u"Arial", "Times New Roman"}}) {
        SCOPED_TRACE(c.Face);
        // Each u'\0' is added as a character, so both names end with a terminator in the file; an
        // empty-looking literal u"\0" would add nothing.
        std::u16string names = c.Name + u'\0' + c.Alternative + u'\0';
        std::vector<uint8_t> ffn(40, 0);
        // Counted in characters from the start of the names, past the first terminator: the 18
        // letters of the first case give 19.
        ffn[5] = static_cast<uint8_t>(c.Name.size() + 1); // the alternative name's character offset
        for (char16_t ch : names)
            AppendWord16(ffn, ch);
        // The length byte does not count itself. It is set last, once the names are in, and limits
        // an entry to 256 bytes.
        ffn[0] = static_cast<uint8_t>(ffn.size() - 1);
        std::vector<uint8_t> table;
        // The low word is the number of entries, 1, and the high word is zero.
        AppendWord32(table, 1);
        table.insert(table.end(), ffn.begin(), ffn.end());
        TWordFixture f;
        f.Text = "x\r";
        f.AddTable(kWordFib97.FcSttbfffn, table);
        // Points the text at entry 0 of the font table, the only one there is.
        f.CharRuns = {{0, 2, Sprm(0x4A4F, {0, 0})}};
        bool ok = false;
        TDoc& doc = OpenBytes(f.Build(), ok);
        ASSERT_TRUE(ok);
        const std::vector<int32_t> fonts = SlotPerChar(doc.Par(0), kCharFont);
        ASSERT_FALSE(fonts.empty());
        // Entry() is called with this value below, so an unset font has to stop the test here.
        ASSERT_GE(fonts[0], 0);
        EXPECT_EQ(FontManager().Entry(fonts[0]).FaceName, c.Face);
    }
}

// Wraps a body in the 8-byte Office Art header. The low 4 bits of `verInst` are the version, with
// 0xF marking a container, and the rest is the instance: 0x23 is version 3 with instance 2, the
// number of properties in the body.
std::vector<uint8_t> OfficeArtRecord(uint16_t verInst, uint16_t type, const std::vector<uint8_t>& body) {
    std::vector<uint8_t> out;
    AppendWord16(out, verInst);
    AppendWord16(out, type);
    AppendWord32(out, static_cast<uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// The text holds only an anchor character; the reader has to go from its CP to the anchor's shape
// number, from there to the shape, and from the shape's blip number to the picture store. The
// second half uses the same image inline to check the aspect lock.
TEST_F(WordReaderTest, FloatingPictureFoundThroughItsDrawing) {
    TPNGImage png(3, 2);
    std::vector<uint8_t> pngBytes;
    png.SaveToStream(pngBytes);
    // The BSE of InlinePicture(), without its PICF.
    const std::vector<uint8_t> picf = InlinePicture(0xF01E, 0x6E0, pngBytes, 1000);
    const std::vector<uint8_t> bse(picf.begin() + 68, picf.end());
    std::vector<uint8_t> sp(8, 0);
    PutWord32(sp, 0, 2050);
    std::vector<uint8_t> opt;
    AppendWord16(opt, 0x4104); // the blip, by number
    // Numbers in the picture store start at 1, so this names the first and only BSE.
    AppendWord32(opt, 1);
    AppendWord16(opt, 127); // aspect lock off
    AppendWord32(opt, 0);
    const std::vector<uint8_t> drawing = Concat(
        {OfficeArtRecord(0xF, 0xF000, OfficeArtRecord(0xF, 0xF001, bse)),
         OfficeArtRecord(0xF, 0xF002,
                         OfficeArtRecord(0xF, 0xF004, Concat({OfficeArtRecord(0x2, 0xF00A, sp),
                                                              OfficeArtRecord(0x23, 0xF00B, opt)})))});
    std::vector<uint8_t> spa(26, 0);
    // 3074 is 2050 + 1024. The anchor's number does not match the shape's directly, and the reader
    // has to find the shape all the same.
    PutWord32(spa, 0, 3074); // found again as 2050
    // Right and bottom edges; left and top stay 0, so the picture is 2880 by 1440. The size comes
    // from the anchor, not from the 3 × 2 pixels of the image.
    PutWord32(spa, 12, 2880);
    PutWord32(spa, 16, 1440);
    TWordFixture f;
    f.Text = "a\x08" "b\r";
    f.CharRuns = {{0, 1, {}}, {1, 2, Sprm(0x0855, {1})}, {2, 4, {}}};
    // The anchor is at CP 1, where the character 8 stands, and 4 closes the table at the end of
    // the text.
    f.AddTable(kWordFib97.FcPlcspaMom, WriteWordPlcf({1, 4}, spa));
    f.AddTable(kWordFib97.FcDggInfo, drawing);
    bool ok = false;
    TDoc& doc = OpenBytes(f.Build(), ok);
    ASSERT_TRUE(ok);
    const TDocObject* picture = nullptr;
    for (TObjectHandle h = 1; h < doc.Objects.End(); ++h)
        if (doc.Objects.Get(h))
            picture = doc.Objects.Get(h);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->Width, 2880);
    EXPECT_EQ(picture->Height, 1440);
    EXPECT_EQ(picture->HorizontalScale, 100);

    // Inline, a shape container before the BSE turns the aspect lock off.
    std::vector<uint8_t> unlocked(picf.begin(), picf.begin() + 68);
    std::vector<uint8_t> aspect;
    AppendWord16(aspect, 127);
    AppendWord32(aspect, 0);
    const std::vector<uint8_t> shape = OfficeArtRecord(0xF, 0xF004, OfficeArtRecord(0x13, 0xF00B, aspect));
    unlocked.insert(unlocked.end(), shape.begin(), shape.end());
    unlocked.insert(unlocked.end(), bse.begin(), bse.end());
    // The copied header still has the length without the shape container, so it is written again.
    PutWord32(unlocked, 0, static_cast<uint32_t>(unlocked.size()));
    for (const bool locked : {true, false}) {
        SCOPED_TRACE(locked);
        TWordFixture inl;
        inl.Text = "x\x01y\r";
        inl.Data = locked ? picf : unlocked;
        inl.CharRuns = {{0, 1, {}}, {1, 2, Concat({Sprm(0x0855, {1}), Sprm(0x6A03, {0, 0, 0, 0})})}, {2, 4, {}}};
        TDoc& d = OpenBytes(inl.Build(), ok);
        ASSERT_TRUE(ok);
        const TDocObject* p = nullptr;
        for (TObjectHandle h = 1; h < d.Objects.End(); ++h)
            if (d.Objects.Get(h))
                p = d.Objects.Get(h);
        ASSERT_NE(p, nullptr);
        // Without a property that says otherwise, the aspect lock is on.
        EXPECT_EQ(p->UniformScale, locked ? 1 : 0);
    }
}

TEST_F(WordReaderTest, AnEmptyMainTextBeforeOtherStoriesKeepsAParagraph) {
    // Regression: the main story counted no paragraph, and the open driver
    // looked at paragraph -1.
    TWordFixture f;
    f.Text = "note\r\r";
    bool ok = false;
    // All 6 characters are assigned to the notes and none to the main text, whose story must still
    // count at least one paragraph.
    TDoc& doc = OpenBytes(f.Build([](std::vector<uint8_t>& fib, std::vector<uint8_t>&) {
        PutWord32(fib, kWordFib97.CcpText, 0);
        PutWord32(fib, kWordFib97.CcpFtn, 6);
    }), ok);
    ASSERT_TRUE(ok);
    EXPECT_GE(doc.StoryCounts[kStoryMain], 1);
}

// Where our text differs from LibreOffice's by a rule of the reader.
struct TDocExpected {
    const char* File;
    const char* Rule;
};
// A file listed here has to go on failing or differing. Once its text matches, the test fails and
// asks for the entry's removal, so the table cannot go stale for files with a reference text.
const TDocExpected kDocExpected[] = {
    {"poi__word2.doc", "a Word 2 file: not one of the versions read"},
    // LibreOffice writes the labels of deeper levels ("1.1.1.", "Some-1-"),
    // which the normalisation keeps; ours come from the layout.
    {"poi__Lists.doc", "multi-level list labels"},
    {"tika__testWORD_numbered_list.doc", "multi-level list labels"},
    {"tika__testWORD_override_list_numbering.doc", "multi-level list labels"},
};

TEST_F(WordReaderTest, CorpusFilesOpenWithTheirText) {
    const fs::path corpus = fs::path(QUL_SHARED_DIR) / "corpus";
    if (!fs::is_directory(corpus / "doc"))
        GTEST_SKIP() << "no DOC files in " << corpus;
    int matched = 0, total = 0;
    for (const auto& entry : fs::directory_iterator(corpus / "doc")) {
        const std::string name = entry.path().filename().string();
        // Files with "protected" in their name have no text to compare; one of them is opened in
        // the test for damaged files.
        if (name.find("protected") != std::string::npos)
            continue;
        SCOPED_TRACE(name);
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        bool ok = false;
        TDoc& doc = OpenBytes(bytes, ok, name);
        const bool expected = std::any_of(std::begin(kDocExpected), std::end(kDocExpected),
                                          [&](const TDocExpected& e) { return name == e.File; });
        // Only a listed file may fail to open, and its text is then not compared.
        if (!ok) {
            EXPECT_TRUE(expected) << "fails to open";
            continue;
        }
        // The reference has the same name with another extension: "poi__Lists.doc" is compared
        // with "poi__Lists.txt". Without one, the file only has to open.
        const fs::path reference = corpus / "_reference_txt" / "doc" / (entry.path().stem().string() + ".txt");
        if (!fs::exists(reference))
            continue;
        std::ifstream ref(reference, std::ios::binary);
        const std::string theirs = corpus_text::Normalize(
            corpus_text::Utf8ToUtf16({std::istreambuf_iterator<char>(ref), std::istreambuf_iterator<char>()}));
        // List labels come from the layout, so the text is complete only after this.
        doc.RepaginateAll();
        const std::string ours = MainText(doc);
        // Counts the files that were really compared, not those that failed to open or had no
        // reference.
        ++total;
        const std::string difference = corpus_text::FirstDifference(ours, theirs);
        if (difference.empty())
            ++matched;
        if (expected)
            EXPECT_NE(difference, "") << "matches now: take it off the table";

        else if (!difference.empty())
            ADD_FAILURE() << difference;

    }
    RecordProperty("matched", matched);
    RecordProperty("total", total);
}

// Either outcome is accepted for these files. What the test rules out is a crash or a failure
// without a message.
TEST_F(WordReaderTest, DamagedAndProtectedFilesOpenOrFailWithAMessage) {
    const fs::path corpus = fs::path(QUL_SHARED_DIR) / "corpus";
    if (!fs::is_directory(corpus / "bad"))
        GTEST_SKIP() << "no damaged files in " << corpus;
    std::vector<fs::path> files = {corpus / "doc" / "tika__testWORD_protected_passtika.doc"};
    for (const auto& entry : fs::directory_iterator(corpus / "bad"))
        if (entry.path().extension() == ".doc")
            files.push_back(entry.path());
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        // Keeps a message about an earlier file from covering for a silent failure of this one.
        Shown.clear();
        std::ifstream in(file, std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        bool ok = false;
        OpenBytes(bytes, ok, file.filename().string());
        if (!ok) {
            EXPECT_FALSE(Shown.empty()) << "a failure says so";
        }
    }
}

} // namespace
