/*
 * Checks the low-level pieces of the Word binary format one at a time, mostly on byte arrays built
 * in memory, with no document opened. The writers' output goes straight back into the matching
 * readers, so a layout error on one side alone shows up as a changed value. Hand-made arrays cover
 * older forms and damaged input. Damage is answered in two ways: piece tables and formatted disk
 * pages throw EWordFormat, while string tables and position tables give an empty result.
 */
#include "formats/msword/WinWord.h"

#include <gtest/gtest.h>

TEST(WinWordTest, DttmPacksMinutesToYears) {
    const TDateParts parts{2003, 7, 14, 16, 42, 0, 0, 0};
    TDateTime value = 0;
    ASSERT_TRUE(TryEncodeDateTime(parts, value));
    const uint32_t dttm = DateTimeToDttm(value);
    // From the lowest bit up: minute in 6 bits, hour in 5, day in 5, month in 4, then the year
    // counted from 1900, so 2003 is stored as 103.
    EXPECT_EQ(dttm, 42u | 16u << 6 | 14u << 11 | 7u << 16 | 103u << 20);
    EXPECT_DOUBLE_EQ(DttmToDateTime(dttm), value);
    // The mask sets the top three bits, just above the 9-bit year that starts at bit 20. A reader
    // that didn't mask the year would get a far later date.
    EXPECT_DOUBLE_EQ(DttmToDateTime(dttm | 0xE0000000u), value) << "the weekday bits are ignored";
    EXPECT_EQ(DttmToDateTime(0), 0);
    EXPECT_EQ(DateTimeToDttm(0), 0u);
    // Month 13 is no date: the current time stands in.
    const TDateTime now = Now();
    // Four bits can hold month 13, so such a value can occur in a file. The tolerance is one hour,
    // a twenty-fourth of a day, because the clock moves on between the two readings.
    EXPECT_NEAR(DttmToDateTime(1u << 11 | 13u << 16 | 100u << 20), now, 1.0 / 24);
}

TEST(WinWordTest, CodeMaps) {
    struct Case {
        uint8_t Nfc, Style;
    };
    // Codes 1 to 4 map in reverse order, to 4 down to 1. Codes without a counterpart, such as 9
    // and 255, fall back to style 0.
    for (const Case& c : std::vector<Case>{{0, 0}, {1, 4}, {2, 3}, {3, 2}, {4, 1}, {9, 0}, {255, 0}}) {
        SCOPED_TRACE(int(c.Nfc));
        EXPECT_EQ(WordNfcToPageNumberStyle(c.Nfc), c.Style);
    }
    EXPECT_EQ(PageNumberStyleToWordNfc(4), 1);
    for (uint32_t zk = 0; zk < 4; ++zk)
        EXPECT_EQ(ZoomModeToWordZoomKind(WordZoomKindToZoomMode(zk)), zk);
    // The zoom maps are inverse only for kinds 0 to 3. Mode 4 has no kind of its own and shares 1,
    // so it doesn't come back as 4.
    EXPECT_EQ(ZoomModeToWordZoomKind(4), 1u) << "two pages are saved as whole page";
}

TEST(WinWordTest, StringTablesOfAllThreeForms) {
    // The second argument puts two extra bytes after each string. The third string is found only
    // if the reader steps over the extras of the first two.
    const std::vector<uint8_t> wide = WriteWordSttb({u"one", u"", u"thr\u00e9e"}, 2);
    const TWordBytes w(wide);
    EXPECT_EQ(WordSttbCount(w, true), 3);
    EXPECT_EQ(ReadWordSttbString(w, 0, true).Wide, u"one");
    EXPECT_EQ(ReadWordSttbString(w, 1, true).Wide, u"");
    EXPECT_EQ(ReadWordSttbString(w, 2, true).Wide, u"thr\u00e9e") << "cbExtra bytes are skipped";
    EXPECT_EQ(ReadWordSttbString(w, 3, true).Wide, u"") << "past the end";
    EXPECT_TRUE(ReadWordSttbString(w, 0, true).IsWide);

    // 8-bit Word 97 form: cData, cbExtra, count-byte strings.
    const std::vector<uint8_t> narrow{2, 0, 0, 0, 2, 'a', 'b', 1, 'c'};
    EXPECT_EQ(ReadWordSttbString(TWordBytes(narrow), 1, true).Bytes, "c");
    // Word 6/95 form: a total length, count-byte strings.
    const std::vector<uint8_t> old{9, 0, 3, 'x', 'y', 'z', 2, 'p', 'q'};
    EXPECT_EQ(WordSttbCount(TWordBytes(old), false), 2);
    EXPECT_EQ(ReadWordSttbString(TWordBytes(old), 1, false).Bytes, "pq");
    // A string whose count runs past the table gives nothing.
    const std::vector<uint8_t> cut{0xFF, 0xFF, 1, 0, 0, 0, 50, 0, 'a', 0};
    EXPECT_EQ(ReadWordSttbString(TWordBytes(cut), 0, true).Wide, u"");
}

TEST(WinWordTest, PieceTableRoundTripAndDamage) {
    std::vector<TWordPiece> pieces{{0, 10, 1536, true, 0}, {10, 25, 4000, false, 0x0A01}};
    const std::vector<uint8_t> clx = WriteWordPieceTable(pieces);
    const TWordPieceTable table = ReadWordPieceTable(TWordBytes(clx), true);
    ASSERT_EQ(table.Pieces.size(), 2u);
    EXPECT_EQ(table.Pieces[0].Fc, 1536u);
    EXPECT_TRUE(table.Pieces[0].Compressed);
    EXPECT_EQ(table.Pieces[1].Fc, 4000u);
    EXPECT_FALSE(table.Pieces[1].Compressed);
    EXPECT_EQ(table.Pieces[1].CpEnd, 25);
    EXPECT_EQ(table.Pieces[1].Prm, 0x0A01);

    // Entry type 1, a 16-bit length of 2, then two property bytes. Such entries stand before the
    // piece table, and the reader has to collect them and go on.
    std::vector<uint8_t> withPrc{1, 2, 0, 0x2A, 0x01};
    withPrc.insert(withPrc.end(), clx.begin(), clx.end());
    const TWordPieceTable t2 = ReadWordPieceTable(TWordBytes(withPrc), true);
    ASSERT_EQ(t2.Grpprls.size(), 1u);
    EXPECT_EQ(t2.Grpprls[0], (std::vector<uint8_t>{0x2A, 0x01}));

    struct Case {
        std::vector<uint8_t> Clx;
        const char* Why;
    };
    std::vector<uint8_t> longPlc = clx;
    // Byte 0 is the entry type and bytes 1 to 4 the table's length. Two pieces take three 4-byte
    // positions and two 8-byte descriptors, 28 bytes in all, so a length of 255 runs past the end.
    longPlc[1] = 0xFF;
    std::vector<uint8_t> backwards = clx;
    // Positions start after the 5 header bytes, so byte 9 is the low byte of the second. It turns
    // 10 into 30, and the second piece would run from 30 to 25.
    backwards[5 + 4] = 30; // the second CP beyond the third
    for (const Case& c : std::vector<Case>{{{}, "empty"},
                                           {{7, 0, 0}, "unknown entry type"},
                                           {{1, 0xFF, 0x7F, 0}, "a Prc longer than the CLX"},
                                           {longPlc, "a PlcPcd longer than the CLX"},
                                           {backwards, "a piece that ends before it starts"}}) {
        SCOPED_TRACE(c.Why);
        EXPECT_THROW(ReadWordPieceTable(TWordBytes(c.Clx), true), EWordFormat);
    }
}

TEST(WinWordTest, FormattedDiskPagesRoundTrip) {
    for (const bool paragraphs : {false, true}) {
        SCOPED_TRACE(paragraphs ? "PAPX pages" : "CHPX pages");
        std::vector<TWordFkpRun> runs;
        for (uint32_t i = 0; i < 100; ++i) {
            TWordFkpRun run{1536 + 10 * i, 1536 + 10 * (i + 1), {}};
            // Every third run has no properties; the others have 5 bytes at odd i and 8 at even i.
            // Runs 4 and 5 both hold the value 2 but differ in length, so mixing them up would
            // show.
            if (i % 3 != 0)
                run.Props = std::vector<uint8_t>(i % 2 ? 5 : 8, static_cast<uint8_t>(i / 2));
            runs.push_back(run);
        }
        size_t first = 0;
        std::vector<TWordFkpRun> back;
        int pages = 0;
        while (first < runs.size()) {
            std::vector<uint8_t> page;
            const size_t taken = WriteWordFkp(runs, first, paragraphs, page);
            // The loop moves on by the number of runs the page took, so a page that took none
            // would repeat it for ever.
            ASSERT_GT(taken, 0u);
            ASSERT_EQ(page.size(), kWordFkpSize);
            const std::vector<TWordFkpRun> read = ReadWordFkp(TWordBytes(page), paragraphs, true);
            ASSERT_EQ(read.size(), taken);
            back.insert(back.end(), read.begin(), read.end());
            first += taken;
            ++pages;
        }
        // With a single page, the restart at a later run would go untested.
        EXPECT_GT(pages, 1);
        ASSERT_EQ(back.size(), runs.size());
        for (size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(back[i].FcStart, runs[i].FcStart);
            EXPECT_EQ(back[i].FcEnd, runs[i].FcEnd);
            // An odd PAPX is padded to whole words by the count byte.
            std::vector<uint8_t> props = back[i].Props;
            EXPECT_EQ(props, runs[i].Props) << i;
        }
    }
    // A damaged page: a run count whose offsets overrun the page.
    std::vector<uint8_t> page(kWordFkpSize, 0);
    // The last byte of a page is its run count. 200 runs need 201 offsets of 4 bytes, 804 bytes in
    // a 512-byte page.
    page[kWordFkpSize - 1] = 200;
    EXPECT_THROW(ReadWordFkp(TWordBytes(page), true, true), EWordFormat);
}

TEST(WinWordTest, PlcfCountsAndFinds) {
    // Four positions bound three elements of 2 bytes each, 22 bytes in all. The count follows from
    // the size: (22 - 4) / (4 + 2) = 3.
    const std::vector<uint8_t> plcf = WriteWordPlcf({0, 5, 9, 20}, {1, 0, 2, 0, 3, 0});
    const TWordPlcf p(TWordBytes(plcf), kWordFrdSize);
    ASSERT_EQ(p.Count(), 3u);
    // A position belongs to the element whose start is the last one not above it: 8 lies between 5
    // and 9 and gives 1. Before the first start the answer is -1, and past the end it stays at the
    // last element.
    EXPECT_EQ(p.Find(-1), -1);
    EXPECT_EQ(p.Find(0), 0);
    EXPECT_EQ(p.Find(8), 1);
    EXPECT_EQ(p.Find(100), 2);
    EXPECT_EQ(p.Element(2).U16(0), 3);
    EXPECT_EQ(TWordPlcf(TWordBytes(plcf.data(), 3), 2).Count(), 0u) << "shorter than one CP";
}

TEST(WinWordTest, NewFibAndDefaults) {
    const std::vector<uint8_t> fib = NewWordFib();
    const TWordBytes b(fib);
    EXPECT_EQ(b.U16(0), kWordIdent97);
    EXPECT_EQ(b.U16(2), 193);
    EXPECT_EQ(b.U16(0x0A), 0x1200);
    EXPECT_EQ(b.U16(0x98), 164);
    EXPECT_EQ(WordSepDefaults.PageWidth, 12240);
    // This default is the marker for an unset value and not a number to start notes from.
    EXPECT_EQ(WordSepDefaults.FootnoteStart, kWordUndefined);
    EXPECT_EQ(WordSepDefaults.EndnotesPerSection, 1);
}
