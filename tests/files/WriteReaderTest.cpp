// The Windows Write reader on files built here from the byte layout, on
// damaged variants of them, and on the real files of the shared corpus.

#include "FilesTestSupport.h"
#include "support/CorpusText.h"

#include "document/DocObjects.h"
#include "document/TabManager.h"
#include "files/FormatDetection.h"
#include "files/WriteReader.h"
#include "foundation/text/CodePages.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>
#include <algorithm>

namespace {

namespace fs = std::filesystem;

using TBytes = std::string;

// Stores the low byte first, so 0xBE31 becomes 31 BE. The buffer must already reach past at + 1:
// operator[] neither grows the string nor checks the index.
void Put16(TBytes& b, size_t at, uint16_t v) {
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>(v >> 8);
}
// Low word first, then the high word two bytes on, which makes the whole value little-endian
// whatever machine runs the test.
void Put32(TBytes& b, size_t at, uint32_t v) {
    Put16(b, at, static_cast<uint16_t>(v & 0xFFFF));
    Put16(b, at + 2, static_cast<uint16_t>(v >> 16));
}

// One run of properties: where it ends (0: the end of the text) and the
// stored prefix of the record, from its first byte (none: the defaults).
struct TRun {
    TRun(uint32_t limit, TBytes props, bool isDefault = false)
        : Limit(limit), Props(std::move(props)), Default(isDefault) {}
    uint32_t Limit;
    TBytes Props;
    // When set, PutRuns stores the offset 0xFFFF for this run and ignores Props, so no record is
    // written.
    bool Default;
};

// Character bytes 0 to 2: the reserved byte, bold, italic and font code,
// then half points.
TBytes CharProps(bool bold, bool italic, uint8_t font, uint8_t halfPoints) {
    // The shift binds tighter than the bitwise or, so the font code sits above the two style bits:
    // font 1 without styles gives 0x04, font 0 with bold and italic gives 0x03. The result is a
    // three-byte prefix, to which tests append further bytes.
    return {'\x01', static_cast<char>((bold ? 1 : 0) | (italic ? 2 : 0) | font << 2), static_cast<char>(halfPoints)};
}

// Paragraph bytes 0 up to the given offset: the reserved bytes as files
// store them, zero unless set.
struct TParBytes {
    // 78 bytes in all, offsets 0 to 77. Set and Set16 do not check their offset, so they must stay
    // within that.
    TBytes Bytes = TBytes{61, 0, 30} + TBytes(75, '\0');
    TParBytes& Set(size_t offset, uint8_t v) { Bytes[offset] = static_cast<char>(v); return *this; }
    TParBytes& Set16(size_t offset, uint16_t v) { Set(offset, v & 0xFF); return Set(offset + 1, v >> 8); }
    // The byte at the offset is included, so Upto(16) yields 17 bytes. Tests pick the offset of
    // the last byte that the stored record should still contain.
    TBytes Upto(size_t offset) const { return Bytes.substr(0, offset + 1); }
};

// A 40-byte header followed by the picture data. The data size at offset 32 is taken from the data
// itself, so a test that wants a wrong size has to patch it in the finished file.
TBytes Picture(uint16_t mapping, const TBytes& data, uint16_t width = 1440, uint16_t height = 720) {
    TBytes h(40, '\0');
    Put16(h, 0, mapping), Put16(h, 2, 100), Put16(h, 4, 50), Put16(h, 10, width), Put16(h, 12, height);
    Put32(h, 32, static_cast<uint32_t>(data.size())), Put16(h, 36, 1000), Put16(h, 38, 500);
    return h + data;
}

// A Windows metafile of its header and the end record.
TBytes TinyMetafile() {
    TBytes m(24, '\0');
    // Metafile sizes count 16-bit words: 9 for the 18-byte header, 12 for all 24 bytes, and 3 for
    // the largest record, which is the end record of 6 bytes at offset 18.
    Put16(m, 0, 1), Put16(m, 2, 9), Put16(m, 4, 0x300), Put32(m, 6, 12), Put16(m, 10, 0), Put32(m, 12, 3);
    Put16(m, 16, 0), Put32(m, 18, 3), Put16(m, 22, 0);
    return m;
}

// Builds a file in 128-byte pages: the header, the text padded to a full page, one page of
// character runs, one of paragraph runs and, if Fonts is filled, one font page. Run limits are
// file offsets and not text offsets, so the first text byte is at 128 and a limit of 131 ends a
// run after three characters.
struct TWriFile {
    explicit TWriFile(TBytes text, std::vector<TRun> charRuns = {}, std::vector<TRun> parRuns = {})
        : Text(std::move(text)), CharRuns(std::move(charRuns)), ParRuns(std::move(parRuns)) {}
    TBytes Text;
    std::vector<TRun> CharRuns;
    std::vector<TRun> ParRuns;
    std::vector<std::string> Fonts; // empty: no font table

    // Fills one page: six-byte entries from offset 4 on, each a limit and a record offset, then
    // the records with a length byte in front, and the entry count in the last byte. Nothing
    // checks the space, so entries and records together must end before byte 127.
    static void PutRuns(TBytes& page, const std::vector<TRun>& runs, uint32_t textEnd) {
        // The first record goes right behind the last entry: with two runs that is 4 + 12 = 16.
        size_t propAt = 4 + 6 * runs.size();
        for (size_t i = 0; i < runs.size(); ++i) {
            const TRun& r = runs[i];
            Put32(page, 4 + 6 * i, r.Limit ? r.Limit : textEnd);
            if (r.Default) {
                Put16(page, 8 + 6 * i, 0xFFFF);
                continue;
            }
            // Record offsets count from byte 4 of the page, where the entries begin. A record at
            // page byte 16 is therefore stored as 12, and the reader has to add the 4 back.
            Put16(page, 8 + 6 * i, static_cast<uint16_t>(propAt - 4));
            page[propAt] = static_cast<char>(r.Props.size());
            std::memcpy(page.data() + propAt + 1, r.Props.data(), r.Props.size());
            propAt += 1 + r.Props.size();
        }
        page[127] = static_cast<char>(runs.size());
    }

    TBytes Build() const {
        // The text end is taken before padding, since the zeros that fill up the page are not
        // text. For the 14 bytes of kTwoParagraphs it is 142.
        const uint32_t textEnd = static_cast<uint32_t>(128 + Text.size());
        TBytes file(128, '\0');
        file += Text;
        // Rounds up to a whole page, because the tables are addressed by page number: 142 becomes
        // 256, while an exact multiple of 128 stays as it is.
        file.resize((file.size() + 127) / 128 * 128, '\0');
        const uint16_t charPage = static_cast<uint16_t>(file.size() / 128);
        TBytes page(128, '\0');
        // Without runs the page still gets one default entry reaching to the end of the text, so
        // the whole text is covered by a run.
        PutRuns(page, CharRuns.empty() ? std::vector<TRun>{{0, {}, true}} : CharRuns, textEnd);
        file += page;
        const uint16_t parPage = static_cast<uint16_t>(file.size() / 128);
        page.assign(128, '\0');
        PutRuns(page, ParRuns.empty() ? std::vector<TRun>{{0, {}, true}} : ParRuns, textEnd);
        file += page;
        // Taken before the font page is added. Without fonts it equals the total page count
        // written below, which is how the header says that there is no font table.
        const uint16_t fontPage = static_cast<uint16_t>(file.size() / 128);
        if (!Fonts.empty()) {
            page.assign(128, '\0');
            // Each font entry is a 16-bit length, one byte, the name and a zero byte; the length
            // leaves out its own two bytes. "Arial" at offset 2 stores 7, and the next entry
            // starts at 2 + 5 + 4 = 11. The names must all fit in this one page.
            size_t at = 2;
            for (const std::string& name : Fonts) {
                Put16(page, at, static_cast<uint16_t>(name.size() + 2));
                page[at + 2] = 1;
                std::memcpy(page.data() + at + 3, name.data(), name.size());
                at += name.size() + 4;
            }
            file += page;
        }
        const uint16_t pages = static_cast<uint16_t>(file.size() / 128);
        // The header is filled in last, when the page numbers are known. It gets no number for the
        // character page, which is simply the first page boundary at or after the end of the text.
        Put16(file, 0, 0xBE31), Put16(file, 4, 0xAB00), Put32(file, 14, textEnd);
        Put16(file, 18, parPage), Put16(file, 28, fontPage), Put16(file, 96, pages);
        (void)charPage;
        return file;
    }
};

// The pictures among the document's objects.
std::vector<const TDocPicture*> Pictures(const TDoc& doc) {
    std::vector<const TDocPicture*> pictures;
    // Handles are tried from 1 up to, but not including, End(). The cast gives null for objects of
    // other kinds and for a null entry, so both drop out. The pointers returned still belong to
    // the document and must not outlive it.
    for (TObjectHandle h = 1; h < doc.Objects.End(); ++h)
        if (const auto* picture = dynamic_cast<const TDocPicture*>(doc.Objects.Get(h)))
            pictures.push_back(picture);
    return pictures;
}

// Each test builds bytes with TWriFile, passes them through Read or ReadOk, and inspects the
// document that comes back. Shown and m_path always belong to the latest Read, so messages have to
// be checked before the next one.
class WriteReaderTest : public FilesTest {
protected:
    void SetUp() override {
        FilesTest::SetUp();
    }
    void TearDown() override { FilesTest::TearDown(); }
    TDoc& Read(const TBytes& bytes, bool& ok) {
        // Drops the messages of earlier reads, so a test can compare the whole list with what this
        // one opening reported.
        Shown.clear();
        // Each opened document keeps its file open and locked.
        m_path = WriteFile("doc" + std::to_string(++m_files) + ".wri", bytes);
        // The format is left to detection, so these tests also cover the recognition of Write
        // files and not just the reader.
        return Open(m_path, kFormatDetect, ok);
    }
    // Uses EXPECT because gtest's ASSERT macros need a function that returns void. After a failed
    // opening the test goes on with whatever document it got.
    TDoc& ReadOk(const TBytes& bytes) {
        bool ok = false;
        TDoc& doc = Read(bytes, ok);
        EXPECT_TRUE(ok);
        EXPECT_EQ(doc.DocFormat, kFormatWrite);
        return doc;
    }
    // Puts "|" after each paragraph, so that a wrong split or an extra empty paragraph shows in
    // the compared string. Control characters stay in the text and are part of the comparison.
    static std::string Text(TDoc& doc) {
        std::string text;
        for (int32_t p = 0; p < doc.StoryCounts[kStoryMain]; ++p)
            text += PlainOf(doc.Par(p)) + "|";
        return text;
    }
    // Counts the items of one kind by walking the paragraph's stream; ordinary text elements add
    // 0.
    static int CountItems(const TPar& par, uint8_t kind) {
        int n = 0;
        TStreamWalker walker(par.Stream);
        TStreamElement e;
        while (walker.Next(e))
            n += e.IsItem && e.Kind == kind;
        return n;
    }
    std::string m_path;
    int m_files = 0;
};

// Seven bytes per paragraph: in a built file "Hello" starts at 128, "World" at 135, and the text
// ends at 142. The run limits 131 and 135 used below rest on these lengths.
const char kTwoParagraphs[] = "Hello\r\nWorld\r\n";

} // namespace

TEST_F(WriteReaderTest, TextParagraphsTabsAndBreaks) {
    // The literal is split after \x0C because a hex escape swallows every hex digit that follows,
    // and "C" is one. The tab must survive, 0x0C must turn into 0x08, 0x01 must vanish, and each
    // CR LF must become the single end mark 0x02.
    TDoc& doc = ReadOk(TWriFile{"A\tB\x0C" "C\x01\r\nnext\r\n"}.Build());
    EXPECT_EQ(Text(doc), "A\tB\x08" "C\x02|next\x02|");
}

TEST_F(WriteReaderTest, WithoutAFontTableOnlyTheDefaultFont) {
    // Font code 3 has nothing to refer to here. The font must fall back to the document's default,
    // while the size from the same record still applies.
    TDoc& doc = ReadOk(TWriFile{kTwoParagraphs, {{0, CharProps(false, false, 3, 24)}}}.Build());
    TCharFormat f{};
    doc.CharFormatInParagraph(1, 2, f);
    EXPECT_EQ(f[kCharFont], doc.DefaultCharFormat[kCharFont]);
    EXPECT_EQ(f[kCharSize], 24);
}

TEST_F(WriteReaderTest, FontTableNamesTheFonts) {
    // Font codes count from 0 in table order, so code 1 must select the second name.
    TWriFile file{kTwoParagraphs, {{0, CharProps(false, false, 1, 24)}}};
    file.Fonts = {"Arial", "Courier New"};
    TDoc& doc = ReadOk(file.Build());
    TCharFormat f{};
    doc.CharFormatInParagraph(0, 1, f);
    EXPECT_EQ(f[kCharFont], FontManager().FindRegFontByName("Courier New"));
}

TEST_F(WriteReaderTest, CharacterRuns) {
    struct Case { TBytes Props; std::vector<std::pair<int, int32_t>> Slots; const char* Why; };
    // The records have different lengths on purpose: a stored record may stop early, and what it
    // leaves out keeps its default. Byte 3 carries the underline, and byte 5 a signed shift, where
    // 0xFA is -6 and so means lowered. The literals with zero bytes pass their length, as they
    // would otherwise end at the first zero.
    const std::vector<Case> cases{
        {CharProps(true, true, 0, 28), {{kCharSize, 28}, {kCharBold, 1}, {kCharItalic, 1}}, "14 pt bold italic"},
        {CharProps(false, false, 0, 20) + '\x01', {{kCharUnderline, kUnderlineSingle}, {kCharBold, 0}}, "underline"},
        {CharProps(false, false, 0, 24) + TBytes("\0\0\x06", 3), {{kCharScript, 1}}, "raised: superscript"},
        {CharProps(false, false, 0, 24) + TBytes("\0\0\xFA", 3), {{kCharScript, 2}}, "lowered: subscript"},
        {TBytes("\x01\x01", 2), {{kCharSize, 24}, {kCharBold, 1}}, "short property keeps the default size"},
        {TBytes("\x00\x61\x14", 3), {{kCharSize, 20}, {kCharBold, 1}, {kCharItalic, 0}},
         "regression: the stored prefix starts at the reserved byte, not after it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Why);
        // "plain" runs from 128 to 133, so the default run covers "pla" and the tested record
        // "in". Positions 1 and 4 fall on either side of that border.
        TDoc& doc = ReadOk(TWriFile{"plain", {{131, {}, true}, {0, c.Props}}}.Build());
        TCharFormat before{}, after{};
        doc.CharFormatInParagraph(0, 1, before);
        doc.CharFormatInParagraph(0, 4, after);
        // The properties must not leak back into the run before them.
        EXPECT_EQ(before[kCharBold], 0);
        for (const auto& [slot, value] : c.Slots)
            EXPECT_EQ(after[slot], value) << "slot " << slot;
    }
}

TEST_F(WriteReaderTest, ParagraphProperties) {
    // Tab stops take four bytes each from offset 22 on: a 16-bit position, then the type byte,
    // which is 28 for the second stop. Ending at offset 33 stores exactly three stops. The
    // first-line indent is signed, so -360 is stored as 65176 and has to come back negative.
    const TBytes three = TParBytes()
                             .Set(1, 1)
                             .Set16(4, 300)
                             .Set16(6, 720)
                             .Set16(8, static_cast<uint16_t>(-360))
                             .Set16(10, 360)
                             .Set16(22, 1440)
                             .Set16(26, 2880)
                             .Set(28, 1)
                             .Set16(30, 4320)
                             .Upto(33);
    // This record reaches into the tab stops, but its first position is 0, which ends the list
    // before any stop. The paragraph must then keep the default tab table.
    const TBytes none = TParBytes().Set(1, 2).Upto(30);
    TDoc& doc = ReadOk(TWriFile{kTwoParagraphs, {}, {{135, three}, {0, none}}}.Build());
    const TParFormat& first = doc.Par(0).Format;
    EXPECT_EQ(first[kParAlignment], 1);
    EXPECT_EQ(first[kParRightIndent], 300);
    EXPECT_EQ(first[kParLeftIndent], 720);
    EXPECT_EQ(first[kParFirstIndent], -360);
    EXPECT_EQ(first[kParLineSpacing], 360);
    const TTabTable* tabs = TabManager()->Table(first[kParTabTable]);
    // These two are ASSERTs because the lines after them dereference the table and read its stops
    // by index.
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->Count(), 3);
    // Stops are numbered from 0, so this is the second one, written at offsets 26 and 28.
    EXPECT_EQ(TabStopPosition(tabs->Stop(1)), 2880);
    EXPECT_EQ(TabStopType(tabs->Stop(1)), kTabDecimal);
    EXPECT_EQ(TabStopType(tabs->Stop(2)), kTabLeft);
    const TParFormat& second = doc.Par(1).Format;
    EXPECT_EQ(second[kParAlignment], 2);
    EXPECT_EQ(second[kParTabTable], DefaultParFormat()[kParTabTable]) << "first tab position 0";
}

TEST_F(WriteReaderTest, HeaderAndFooterTextIsNotRead) {
    const TBytes header = TParBytes().Set(16, 0x02).Upto(16);
    const TBytes footer = TParBytes().Set(16, 0x04).Upto(16);
    // Each of the three paragraphs is six bytes long, which puts the limits at 134 and 140. Byte
    // 16 of the record marks the first two as running text with 0x02 and 0x04; they must leave no
    // empty paragraphs behind.
    TDoc& doc = ReadOk(TWriFile{"Head\r\nFoot\r\nBody\r\n", {}, {{134, header}, {140, footer}, {0, {}, true}}}.Build());
    EXPECT_EQ(Text(doc), "Body\x02|");
}

TEST_F(WriteReaderTest, BitmapsAndObjectsArePassedOver) {
    for (const uint16_t mapping : {0xE3, 0xE4}) {
        SCOPED_TRACE(mapping);
        // The closing CR LF belongs to the picture's paragraph, so the run limit is taken after
        // it: 40 + 30 + 2 bytes give a limit of 200. If the limit fell short, the line end would
        // be read as a paragraph of its own.
        const TBytes pic = Picture(static_cast<uint16_t>(mapping), TBytes(30, '\x7F')) + "\r\n";
        const TBytes picturePar = TParBytes().Set(16, 0x10).Upto(16);
        TDoc& doc = ReadOk(TWriFile{pic + "After\r\n", {}, {{static_cast<uint32_t>(128 + pic.size()), picturePar}, {0, {}, true}}}.Build());
        EXPECT_EQ(Pictures(doc).size(), 0u);
        // The whole picture paragraph disappears, line end included, so "After" becomes paragraph
        // 0.
        EXPECT_EQ(Text(doc), "After\x02|");
        EXPECT_EQ(CountItems(doc.Par(0), kItemPicture), 0);
    }
}

TEST_F(WriteReaderTest, MetafilePictureLandsInTheNextParagraph) {
    const TBytes pic = Picture(8, TinyMetafile()) + "\r\n";
    const TBytes picturePar = TParBytes().Set(16, 0x10).Upto(16);
    TDoc& doc = ReadOk(TWriFile{pic + "After\r\n", {}, {{static_cast<uint32_t>(128 + pic.size()), picturePar}, {0, {}, true}}}.Build());
    const std::vector<const TDocPicture*> received = Pictures(doc);
    ASSERT_EQ(received.size(), 1u) << "the picture joins the document's objects";
    const TDocPicture& p = *received[0];
    EXPECT_EQ(p.Width, 1440);
    // The height stays at the stored 720 although the vertical scale is 50: the scale is kept
    // beside the size and not multiplied in.
    EXPECT_EQ(p.Height, 720);
    // The scales 1000 and 500 at offsets 36 and 38 of the picture header are thousandths, and come
    // out as 100 and 50 percent.
    EXPECT_EQ(p.HorizontalScale, 100);
    EXPECT_EQ(p.VerticalScale, 50);
    EXPECT_TRUE(p.Picture->WindowsMetafile);
    EXPECT_EQ(p.Picture->WindowsMetafileHeader.MappingMode, 8);
    EXPECT_EQ(p.Picture->WindowsMetafileHeader.ExtentX, 100);
    EXPECT_EQ(p.Picture->WindowsMetafileHeader.ExtentY, 50);
    // The picture gets no paragraph of its own. Its item shows as 0x0A in front of the text that
    // follows. The literal is split because the "A" of "After" would otherwise be taken into the
    // hex escape.
    EXPECT_EQ(Text(doc), "\x0A" "After\x02|");
    EXPECT_EQ(CountItems(doc.Par(0), kItemPicture), 1);
}

TEST_F(WriteReaderTest, DamagedFilesFailWithTheMessage) {
    const TBytes good = TWriFile{kTwoParagraphs, {{131, {}, true}, {0, CharProps(true, false, 0, 24)}}}.Build();
    const TBytes picturePar = TParBytes().Set(16, 0x10).Upto(16);
    // Changes a fresh copy of the good file, so each of these cases carries a single kind of
    // damage and the others cannot mask it.
    auto with = [&](auto change) {
        TBytes b = good;
        change(b);
        return b;
    };
    // The 14 bytes of text fill one padded page after the header, so the tables are pages 2 and 3.
    // Within the character page the second entry has its limit at 10 and its offset at 14, and its
    // record's length byte is at 16.
    const size_t charPage = 256, parPage = 384;
    struct Case { TBytes Bytes; const char* Why; };
    // The numbers sit just past what a page allows: 21 entries would need 4 + 126 = 130 bytes,
    // offset 0x7F points to byte 131, and a length of 120 from byte 17 ends at 137. The second
    // limit of 130 lies below the first one of 131. For the font table the page count is raised as
    // well, as otherwise the header would not announce a table.
    const std::vector<Case> cases{
        {with([](TBytes& b) { Put32(b, 14, 0x7FFFFF00); }), "end of text beyond the file"},
        {with([](TBytes& b) { Put32(b, 14, 100); }), "end of text inside the header"},
        {with([](TBytes& b) { Put16(b, 18, 900); }), "paragraph pages beyond the file"},
        {with([](TBytes& b) { Put16(b, 18, 1); }), "paragraph pages before the character pages"},
        {with([&](TBytes& b) { Put32(b, charPage + 10, 130); }), "run limits going back"},
        {with([&](TBytes& b) { Put32(b, charPage + 4, 128); }), "a run ending where the text starts"},
        {with([&](TBytes& b) { Put32(b, charPage + 10, 0x10000000); }), "run limit beyond the file"},
        {with([&](TBytes& b) { b[charPage + 127] = 21; }), "more entries than a page holds"},
        {with([&](TBytes& b) { Put16(b, charPage + 14, 0x7F); }), "property offset outside the page"},
        {with([&](TBytes& b) { b[charPage + 16] = 120; }), "property length outside the page"},
        {with([&](TBytes& b) { Put16(b, 28, 300), Put16(b, 96, 400); }), "font table beyond the file"},
        {TWriFile{Picture(8, TinyMetafile()) + "\r\n", {}, {{0, picturePar}}}.Build().replace(128 + 32, 4, "\xFF\xFF\0\0", 4),
         "picture size beyond its paragraph"},
        {TWriFile{"short\r\n", {}, {{0, picturePar}}}.Build(), "picture header beyond its paragraph"},
    };
    (void)parPage;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Why);
        // Starts as true, so that an opening which fails without setting the flag is noticed.
        bool ok = true;
        Read(c.Bytes, ok);
        EXPECT_FALSE(ok);
        // The lists are compared whole: exactly one message, naming the file just opened.
        EXPECT_EQ(Shown, std::vector<std::string>{"Error opening document \"" + m_path + "\"."});
    }
}

TEST_F(WriteReaderTest, DamagedMetafileCostsOnlyThePicture) {
    // The picture header and its data size are valid, and just the metafile bytes are nonsense.
    // Damage to the Write structure fails the whole file, but here the text has to survive,
    // without a 0x0A in front of it.
    const TBytes pic = Picture(8, TBytes(24, '\x55')) + "\r\n";
    const TBytes picturePar = TParBytes().Set(16, 0x10).Upto(16);
    TDoc& doc = ReadOk(TWriFile{pic + "After\r\n", {}, {{static_cast<uint32_t>(128 + pic.size()), picturePar}, {0, {}, true}}}.Build());
    EXPECT_EQ(Pictures(doc).size(), 0u);
    EXPECT_EQ(Text(doc), "After\x02|");
}

namespace {

// The corpus's two files are Word for DOS documents (their page count is 0),
// which the reader takes by the Write rules when the format is named;
// LibreOffice reads them with its Word for DOS filter. Both start with running
// heads, which their paragraph properties mark as Write marks them: they are
// left out on both sides.
enum TWriDifference : uint8_t {
    // Word for DOS keeps its text in the OEM code page 437 (box drawing, "▒");
    // Write text, and so our reading, is in the ANSI code page.
    kOemText = 1,
};

// One row for a corpus file that departs from its reference text in a known way. Files without a
// row are compared with no allowance.
struct TWriExpected {
    const char* File;
    // A set of TWriDifference bits, tested with a bitwise and.
    unsigned Differences;
    const char* Refused; // why the Write rules cannot read it, or null
};

const std::vector<TWriExpected> kWriExpected = {
    {"tika__testMSWriteFile.wri", kOemText, nullptr},
    {"poi__MSWriteOld.wri", kOemText,
     "its line-drawing figures carry the bit of a Write picture paragraph, and their text is no picture header"},
};

} // namespace

TEST_F(WriteReaderTest, CorpusFilesMatchTheirReferenceText) {
    const fs::path corpus = fs::path(QUL_SHARED_DIR) / "corpus";
    if (!fs::is_directory(corpus / "wri"))
        GTEST_SKIP() << "no Write files in " << corpus;
    // Catches rows left behind when a corpus file is renamed or removed. It is an EXPECT, so all
    // stale rows are reported in one run.
    for (const TWriExpected& e : kWriExpected)
        EXPECT_TRUE(fs::exists(corpus / "wri" / e.File)) << e.File << ": a row of the table names no file";
    for (const auto& entry : fs::directory_iterator(corpus / "wri")) {
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        const fs::path reference = corpus / "_reference_txt" / "wri" / (entry.path().stem().string() + ".txt");
        ASSERT_TRUE(fs::exists(reference)) << "every corpus file has its reference text";
        const auto expected = std::find_if(kWriExpected.begin(), kWriExpected.end(),
                                           [&](const TWriExpected& e) { return name == e.File; });
        // A file added to the corpus without a row must open and match its reference exactly.
        const unsigned differences = expected == kWriExpected.end() ? 0 : expected->Differences;
        // Both carry a page count of 0, which the probe refuses, so they are
        // read as Write by naming the format for their bytes.
        const std::string bytes = ReadFile(entry.path().string());
        Shown.clear();
        bool ok = false;
        TDoc& doc = OpenMemory(bytes, kFormatWrite, ok, name);
        // A listed refusal is itself checked: the file must fail with the usual message. If the
        // reader learns to open it, this fails and the row has to be updated.
        if (expected != kWriExpected.end() && expected->Refused) {
            SCOPED_TRACE(expected->Refused);
            EXPECT_FALSE(ok);
            EXPECT_EQ(Shown, std::vector<std::string>{"Error opening document \"" + name + "\"."});
            continue;
        }
        ASSERT_TRUE(ok);

        std::u16string body = corpus_text::BodyText(doc);
        // The reader has decoded the bytes as code page 1252. Encoding the text back restores
        // those bytes, which are then decoded as 437: byte 0xB1 was read as "±" and becomes "▒".
        if (differences & kOemText) {
            std::string ansi;
            WideToAnsi(body, 1252, ansi);
            body = AnsiToWide(ansi, 437);
        }
        const std::string ours = corpus_text::Normalize(body);
        const std::string theirs = corpus_text::Normalize(corpus_text::Utf8ToUtf16(ReadFile(reference.string())));
        // Compares with the empty string rather than testing for equality, so that a failure
        // prints the place where the texts part.
        EXPECT_EQ(corpus_text::FirstDifference(ours, theirs), "");
    }
}
