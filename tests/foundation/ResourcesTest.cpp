/*
 * Checks embedded-resource lookup and saving, the packed id-to-text tables stored as resources,
 * and a few small number, memory and frequency-list helpers. Lookups return a block of pointer and
 * size; LookupIdText and LoadIdTable then read such a block, which comes either from the built-in
 * resources or from bytes assembled by hand. The hand-made tables show the layout: a count word,
 * that many id words, that many entry words, then the text pool. An entry word holds the text's
 * offset from the start of the block in its upper 24 bits and its length in the low 8.
 */
#include "foundation/system/Resources.h"

#include "foundation/system/Files.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

// The built-in test table (resources/data/TESTIDTABLE/TESTIDTABLE.idtable).
TResourceBlock TestTable() { return LoadResourceData("TESTIDTABLE", "TESTIDTABLE"); }

// Little-endian words, then raw pool bytes: a hand-made table for damage tests.
struct TTableBytes {
    std::vector<uint8_t> Bytes;
    TTableBytes& Word(uint32_t v) {
        // Lowest byte first: the entry word 12 << 8 | 1 is 0x0C01 and is stored as 01 0C 00 00.
        for (int k = 0; k < 4; ++k)
            Bytes.push_back(static_cast<uint8_t>(v >> (8 * k)));
        return *this;
    }
    TTableBytes& Text(const std::string& s) {
        Bytes.insert(Bytes.end(), s.begin(), s.end());
        return *this;
    }
    // The block only points into Bytes, so it is valid while this object lives and nothing more is
    // appended; a further Word or Text may reallocate the vector.
    TResourceBlock Block() const { return {Bytes.data(), static_cast<uint32_t>(Bytes.size())}; }
};

std::string ReadFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

} // namespace

TEST(ResourcesTest, LoadResourceDataFindsByNameAndTypeIgnoringCase) {
    TResourceBlock rtf = LoadResourceData("SAMPLE", "TESTDOC");
    ASSERT_NE(rtf.Data, nullptr);
    std::string text(reinterpret_cast<const char*>(rtf.Data), rtf.Size);
    // rfind with start position 0 can match only at the very beginning, which makes this a prefix
    // test.
    EXPECT_EQ(text.rfind("{\\rtf1", 0), 0u);
    EXPECT_EQ(text.back(), '\n');

    TResourceBlock lower = LoadResourceData("sample", "testdoc");
    // Compares addresses, not contents: both spellings must lead to the same stored resource.
    EXPECT_EQ(lower.Data, rtf.Data);
    EXPECT_EQ(lower.Size, rtf.Size);

    // Binary resources keep every byte, zeros included.
    TResourceBlock bin = LoadResourceData("BYTES", "TESTBIN");
    // Must be an ASSERT, because the reads below go up to index 17 and need all 18 bytes.
    ASSERT_EQ(bin.Size, 18u);
    EXPECT_EQ(bin.Data[0], 0x00);
    EXPECT_EQ(bin.Data[6], 0xFF);
    EXPECT_EQ(bin.Data[17], 0xAA);
}

TEST(ResourcesTest, LoadResourceDataOfUnknownNameOrTypeIsEmpty) {
    // The cases fail on the name, on the type, or on a pair whose halves exist only separately.
    // SAMPL and SAMPLEX are one letter off the real name in either direction, so a prefix
    // comparison would be caught.
    for (auto [name, type] : std::vector<std::pair<std::string, std::string>>{
             {"NOSUCH", "TESTDOC"}, {"SAMPLE", "NOSUCH"}, {"SAMPLE", "TESTBIN"}, {"", ""},
             {"SAMPL", "TESTDOC"}, {"SAMPLEX", "TESTDOC"}}) {
        SCOPED_TRACE(name + "/" + type);
        TResourceBlock block = LoadResourceData(name, type);
        EXPECT_EQ(block.Data, nullptr);
        EXPECT_EQ(block.Size, 0u);
    }
}

TEST(ResourcesTest, LookupIdTextFindsExactIdsOnly) {
    TResourceBlock table = TestTable();
    ASSERT_NE(table.Data, nullptr);
    struct Case { int32_t Id; std::string Text; const char* Why; };
    // An id that is absent and an id whose text is empty give the same answer here. Id 10 is
    // really in the table, and only LoadIdTable can show that, where it appears with an empty
    // text.
    for (const Case& c : std::vector<Case>{
             {-40, "Negative ids sort first", "first id; ids compare signed"},
             {1000, "Last", "last id"},
             {2, "Save", "middle"},
             {7, "Caf\xE9 \x96 price in \x80", "texts are stored in code page 1252"},
             {100, "Tab\there", "escaped tab"},
             {-41, "", "below the first id"},
             {1001, "", "above the last id"},
             {5, "", "between two ids"},
             {INT32_MIN, "", "smallest id"},
             {INT32_MAX, "", "largest id"},
             {10, "", "an entry with an empty text"}}) {
        SCOPED_TRACE(c.Why);
        EXPECT_EQ(LookupIdText(table, c.Id), c.Text);
    }
}

TEST(ResourcesTest, TextOf255BytesIsReturnedWhole) {
    std::string text = LookupIdText(TestTable(), 255);
    // 255 is the longest text an entry can describe, since the length has only 8 bits. The closing
    // exclamation mark differs from the filler, so a lost or shifted last byte shows up.
    ASSERT_EQ(text.size(), 255u);
    EXPECT_EQ(text, std::string(254, 'x') + "!");
}

TEST(ResourcesTest, LoadIdTableListsEntriesInTableOrder) {
    // Starts with a foreign entry to prove that loading replaces the list instead of appending to
    // it.
    std::vector<TIdText> list{{99, "left over"}};
    LoadIdTable(TestTable(), list);
    // The ids in order are -40, 1, 2, 7, 10, 100, 255 and 1000. The entry with the empty text
    // counts too, which puts id 10 at index 4.
    ASSERT_EQ(list.size(), 8u);
    EXPECT_EQ(list[0].Id, -40);
    EXPECT_EQ(list[0].Text, "Negative ids sort first");
    EXPECT_EQ(list[1].Id, 1);
    EXPECT_EQ(list[1].Text, "Open");
    EXPECT_EQ(list[4].Id, 10);
    EXPECT_EQ(list[4].Text, "");
    EXPECT_EQ(list[7].Id, 1000);
    EXPECT_EQ(list[7].Text, "Last");
}

TEST(ResourcesTest, EmptyTableFindsNothing) {
    TResourceBlock empty = LoadResourceData("EMPTY", "TESTIDTABLE");
    ASSERT_NE(empty.Data, nullptr);
    // Four bytes are the count word alone, so this is a valid table with zero entries and not a
    // missing resource.
    ASSERT_EQ(empty.Size, 4u);
    EXPECT_EQ(LookupIdText(empty, 0), "");
    std::vector<TIdText> list{{1, "old"}};
    LoadIdTable(empty, list);
    EXPECT_TRUE(list.empty());
}

// A damaged table must never be read outside its block; the sanitizer build
// turns any such read into a failure.
TEST(ResourcesTest, DamagedTablesGiveNotFound) {
    struct Case { TTableBytes Table; int32_t Id; const char* Why; };
    std::vector<Case> cases;
    cases.push_back({TTableBytes{}, 1, "no bytes at all"});
    // Three bytes cannot hold the count word, so not even the count may be read.
    cases.push_back({TTableBytes{{1, 0, 0}}, 1, "shorter than the count"});
    // Apart from the count, this is a sound one-entry table. With one id and one entry the pool
    // starts at 4 + 4 + 4 = 12, hence the offset 12.
    cases.push_back({TTableBytes{}.Word(0xFFFFFFFF).Word(1).Word(12 << 8 | 1).Text("a"), 1,
                     "negative count"});
    // Two entries need 4 + 8 + 8 = 20 bytes before the pool, but four words supply only 16.
    cases.push_back({TTableBytes{}.Word(2).Word(1).Word(2).Word(20 << 8 | 1), 1,
                     "count larger than the ids and entries that fit"});
    // 4 + 8 * 0x20000000 is 0x100000004, which becomes 4 in 32 bits. A size check done in 32-bit
    // arithmetic would therefore accept this 13-byte block.
    cases.push_back({TTableBytes{}.Word(0x20000000).Word(1).Word(12 << 8 | 1).Text("a"), 1,
                     "count whose table size wraps 32 bits"});
    // The text would occupy bytes 12 and 13, but the block is 13 bytes long and ends at byte 12.
    cases.push_back({TTableBytes{}.Word(1).Word(1).Word(12 << 8 | 2).Text("a"), 1,
                     "text one byte longer than the block"});
    cases.push_back({TTableBytes{}.Word(1).Word(1).Word(0xFFFFFF00u | 1).Text("a"), 1,
                     "offset far beyond the block"});
    for (Case& c : cases) {
        SCOPED_TRACE(c.Why);
        EXPECT_EQ(LookupIdText(c.Table.Block(), c.Id), "");
        // The old entry must disappear even when the table is rejected, so a caller never mistakes
        // earlier contents for the result.
        std::vector<TIdText> list{{7, "old"}};
        LoadIdTable(c.Table.Block(), list);
        EXPECT_TRUE(list.empty());
    }
    EXPECT_EQ(LookupIdText(TResourceBlock{}, 1), "");
}

TEST(ResourcesTest, DamagedEntrySparesTheOthers) {
    TTableBytes t;
    // Here the pool starts at 20. The first entry covers bytes 20 and 21, which is exactly the end
    // of the 22-byte block; the second starts at 22 and claims 9 bytes that do not exist. Damage
    // is judged per entry, so id 1 stays readable and only id 2 is dropped from the list.
    t.Word(2).Word(1).Word(2).Word(20 << 8 | 2).Word(22 << 8 | 9).Text("ok");
    EXPECT_EQ(LookupIdText(t.Block(), 1), "ok");
    EXPECT_EQ(LookupIdText(t.Block(), 2), "");
    std::vector<TIdText> list;
    LoadIdTable(t.Block(), list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].Id, 1);
    EXPECT_EQ(list[0].Text, "ok");
}

TEST(ResourcesTest, SaveResourceToFileWritesTheBytes) {
    std::filesystem::path dir = ScratchFolder() / "qul-resources-test";
    std::filesystem::create_directories(dir);
    std::string file = (dir / "sample.bin").string();
    {
        // The inner scope closes the stream, so the old contents are on disk before the resource
        // is saved over them.
        std::ofstream old(file, std::ios::binary);
        old << std::string(100, 'z'); // longer than the resource: must be truncated
    }
    ASSERT_TRUE(SaveResourceToFile("BYTES", "TESTBIN", file));
    TResourceBlock bin = LoadResourceData("BYTES", "TESTBIN");
    EXPECT_EQ(ReadFile(file), std::string(reinterpret_cast<const char*>(bin.Data), bin.Size));

    std::string missing = (dir / "missing.rtf").string();
    EXPECT_FALSE(SaveResourceToFile("NOSUCH", "TESTDOC", missing));
    // The resource has to be found before the file is opened; otherwise a failed save would leave
    // an empty file behind.
    EXPECT_FALSE(std::filesystem::exists(missing));

    // Missing parent folders are not created; the save just reports failure.
    EXPECT_FALSE(SaveResourceToFile("SAMPLE", "TESTDOC", (dir / "no" / "such" / "folder.rtf").string()));
    std::filesystem::remove_all(dir);
}

TEST(ResourcesTest, MulDivPercentRoundsHalvesAwayFromZero) {
    struct Case { int32_t Value, Percent, Result; };
    // 7 * 150 / 100 is 10.5 and becomes 11, and -10.5 becomes -11, so the sign does not change the
    // size of the result. 3 at 15% is 0.45 and gives 0, while 4 gives 0.6 and thus 1. Twice
    // INT32_MAX does not fit in 32 bits, which is reported as -1.
    for (const Case& c : std::vector<Case>{{7, 150, 11},
                                           {-7, 150, -11},
                                           {7, -150, -11},
                                           {100, 15, 15},
                                           {3, 15, 0},
                                           {4, 15, 1},
                                           {0, 80, 0},
                                           {INT32_MAX, 200, -1}}) {
        SCOPED_TRACE(std::to_string(c.Value) + " * " + std::to_string(c.Percent) + "%");
        EXPECT_EQ(MulDivPercent(c.Value, c.Percent), c.Result);
    }
}

TEST(ResourcesTest, DWordHelpers) {
    std::vector<uint32_t> words{1, 2, 3, 4, 5, 0};
    // The arguments are source, destination and count. Source and destination overlap by four
    // words, so a plain front-to-back copy would spread the first 1 over the whole array; the next
    // move overlaps the other way and would break a back-to-front copy.
    MoveDWords(words.data(), words.data() + 1, 5);
    EXPECT_EQ(words, (std::vector<uint32_t>{1, 1, 2, 3, 4, 5})) << "destination one word after the source";
    MoveDWords(words.data() + 1, words.data(), 5);
    EXPECT_EQ(words, (std::vector<uint32_t>{1, 2, 3, 4, 5, 5})) << "destination one word before the source";
    MoveDWords(words.data(), words.data() + 3, 0);
    EXPECT_EQ(words, (std::vector<uint32_t>{1, 2, 3, 4, 5, 5}));

    FillUndefined(words.data() + 1, 2);
    EXPECT_EQ(words, (std::vector<uint32_t>{1, 0x80000000u, 0x80000000u, 4, 5, 5}));
    FillDWords(words.data(), 6, 7);
    EXPECT_EQ(words, std::vector<uint32_t>(6, 7));
    // A negative count writes nothing. Taken as unsigned it would be a huge length.
    FillDWords(words.data(), -1, 9);
    EXPECT_EQ(words, std::vector<uint32_t>(6, 7));
}

TEST(ResourcesTest, FrequencyListKeepsTheEarlierRecordOnATie) {
    struct Rec { uint8_t Bytes[3]; };
    // a and b differ only in their last byte, so records must be compared over their full length
    // to be told apart.
    Rec a{{1, 2, 3}}, b{{1, 2, 4}}, c{{9, 9, 9}};
    TFrequencyMemList list(sizeof(Rec));
    EXPECT_EQ(list.MaxIndex(), -1);
    EXPECT_EQ(list.IndexOf(&a), -1);

    list.Add(&a, 5);
    list.Add(&b, 3);
    EXPECT_EQ(list.MaxIndex(), 0);
    // Adding a known record raises its count instead of appending: b goes from 3 to 6 and passes
    // a's 5. The maximum moves only when a count becomes strictly greater, so c, arriving later
    // with 6, does not displace b.
    list.Add(&b, 3);
    EXPECT_EQ(list.MaxIndex(), 1) << "6 > 5";
    EXPECT_EQ(list.MaxCount(), 6);
    list.Add(&c, 6);
    EXPECT_EQ(list.MaxIndex(), 1) << "6 is not greater than 6";
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.IndexOf(&c), 2);
    EXPECT_EQ(list.RecordCount(0), 5);
    EXPECT_EQ(list.Record(2)[0], 9);
    // Valid indexes are 0 to 2; the index equal to Count already throws.
    EXPECT_THROW(list.Record(3), std::out_of_range);

    // The list keeps copies, not the caller's records.
    b.Bytes[2] = 7;
    EXPECT_EQ(list.Record(1)[2], 4);
}

TEST(ResourcesTest, FirstRecordIsTheMostFrequentWhateverItsWeight) {
    uint32_t x = 1, y = 2;
    TFrequencyMemList list(sizeof(uint32_t));
    list.Add(&x, 0);
    // A weight of 0 still makes the first record the maximum, so -1 is left to mean an empty list.
    // The second record's 0 is not greater and changes nothing.
    EXPECT_EQ(list.MaxIndex(), 0);
    EXPECT_EQ(list.MaxCount(), 0);
    list.Add(&y, 0);
    EXPECT_EQ(list.MaxIndex(), 0);
}

TEST(ResourcesTest, DesktopFacts) {
    platform::TScreenRect area;
    GetWorkArea(area);
    // The values depend on the machine that runs the test, so only their order and sign can be
    // checked.
    EXPECT_LT(area.Left, area.Right);
    EXPECT_LT(area.Top, area.Bottom);
    EXPECT_EQ(ThemedPaddedBorderWidth(), 0);
    EXPECT_GT(TotalPhysicalMemory(), 0);
}
