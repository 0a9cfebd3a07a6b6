/*
 * Checks the packed settings blocks and the helpers beneath them. Entries are packed into a
 * compressed byte block and unpacked again, and hand-made content goes straight to the decoders to
 * reach layouts the packer would not produce. Damaged input must give fewer entries or none, not
 * an error. Pruning also depends on process-wide state, the portable switch and the program drive,
 * so that test sets both before it starts.
 */
#include "foundation/base/ZlibStream.h"
#include "foundation/settings/SettingsBlocks.h"
#include "foundation/system/Files.h"
#include "foundation/system/ProgramLocation.h"
#include "foundation/text/PrefixLists.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
// The day number goes into record bytes 8 to 11, lowest byte first: 700000 is 0x0AAE60 and is
// stored as 60 AE 0A 00. The first byte is free for a mark that tells records apart after sorting.
TWritingDataEntry Writing(const std::string& name, int32_t day, uint8_t first = 1) {
    TWritingDataEntry e;
    e.FileName = name;
    e.Record[0] = first;
    for (int i = 0; i < 4; ++i)
        e.Record[8 + i] = static_cast<uint8_t>(static_cast<uint32_t>(day) >> (8 * i));
    return e;
}
} // namespace

TEST(PrefixListsTest, ExpandAndCompress) {
    struct Case { std::vector<std::string> In, Out; const char* Why; };
    // A leading control byte stands for 13 plus the number of characters taken from the line
    // before: 0x10 is 16, so three characters, and "asst." becomes "ass" plus "t.". With a tab,
    // the key takes from the previous key and the value from the previous value.
    for (const Case& c : std::vector<Case>{
             {{"assoc.", "\x10t."}, {"assoc.", "asst."}, "three characters of the previous line"},
             {{"\x10x"}, {"\x10x"}, "a single line stays"},
             {{"\x10x", "\x0Ey"}, {"\x10x", "\x10y"}, "the first line stays as it is"},
             {{"key\tvalue", "\x0F" "b\t\x10ue"}, {"key\tvalue", "keb\tvalue"}, "keys and values separately"},
             {{"ab", "\x1Fz"}, {"ab", "abz"}, "a count beyond the previous line takes all of it"}}) {
        SCOPED_TRACE(c.Why);
        std::vector<std::string> lines = c.In;
        ExpandPrefixCompressedList(lines);
        EXPECT_EQ(lines, c.Out);
    }
    // The first two names share 19 characters, one more than the code can express, so the last
    // slash is written out again. The fourth name is compared with "/x" and not with the first
    // name, so it shares a single character.
    std::vector<std::string> names{"/home/user/Letters/a.rtf", "/home/user/Letters/b.rtf", "/x", "/home/user/Letters/a.rtf"};
    std::vector<std::string> packed = PrefixCompressNames(names);
    EXPECT_EQ(packed[1], std::string(1, char(13 + 18)) + "/b.rtf") << "at most 18 characters are shared";
    EXPECT_EQ(packed[2], "/x") << "one shared character is not coded";
    ExpandPrefixCompressedList(packed);
    EXPECT_EQ(packed, names);
}

TEST(SettingsBlocksTest, WritingDataRoundTrip) {
    std::vector<TWritingDataEntry> entries{Writing("/d/Letters/b.rtf", 700000, 2), Writing("/d/Letters/a.rtf", 700001, 3),
                                           Writing(std::string(300, 'x'), 1)};
    std::vector<uint8_t> block = PackWritingData(entries);
    std::vector<TWritingDataEntry> back = UnpackWritingData(block);
    ASSERT_EQ(back.size(), 2u) << "a name too long for its length byte is left out";
    EXPECT_EQ(back[0].FileName, "/d/Letters/a.rtf") << "sorted after reading";
    EXPECT_EQ(back[0].DayNumber(), 700001);
    EXPECT_EQ(back[0].Record[0], 3);
    EXPECT_EQ(back[1].FileName, "/d/Letters/b.rtf");
    EXPECT_TRUE(PackWritingData({}).empty());
    EXPECT_TRUE(UnpackWritingData({}).empty());
}

TEST(SettingsBlocksTest, DamagedContent) {
    std::vector<uint8_t> corrupt{0x78, 0x9c, 0x01, 0x02, 0x03};
    EXPECT_TRUE(UnpackWritingData(corrupt).empty());
    EXPECT_TRUE(UnpackEbookMeta(corrupt).empty());

    // A stored record size of 16: 12 bytes are kept and the reader steps 16.
    std::vector<uint8_t> content{16, 0};
    // Each entry is a length byte, the name and the record, here numbered 0 to 15. Stepping by 12
    // instead of the stored 16 would take the leftover bytes 12 to 15 for the start of the next
    // entry.
    for (const char* name : {"/a", "/b"}) {
        content.push_back(2);
        content.insert(content.end(), name, name + 2);
        for (int i = 0; i < 16; ++i)
            content.push_back(static_cast<uint8_t>(i));
    }
    content.push_back(40); // a name that runs past the end
    content.push_back('/');
    std::vector<TWritingDataEntry> back = DecodeWritingData(content);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[1].FileName, "/b");
    EXPECT_EQ(back[1].Record[11], 11);

    // After the two-character name comes a four-byte length, lowest byte first: 0x7FFFFFFF, with
    // one byte behind it. Adding such a length to a 32-bit position would overflow.
    std::vector<uint8_t> ebook{2, '/', 'e', 0xFF, 0xFF, 0xFF, 0x7F, 1};
    EXPECT_TRUE(DecodeEbookMeta(ebook).empty()) << "a length beyond the block is not read";
}

TEST(SettingsBlocksTest, EbookMetaRoundTrip) {
    std::vector<TEbookMetaEntry> entries(2);
    entries[0].FileName = "/books/one.rtf";
    entries[0].Data = {1, 2, 3};
    entries[1].FileName = "/books/two.rtf";
    std::vector<TEbookMetaEntry> back = UnpackEbookMeta(PackEbookMeta(entries));
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].Data, (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_TRUE(back[1].Data.empty());
}

TEST(SettingsBlocksTest, Pruning) {
    fs::path dir = fs::temp_directory_path() / ("qul-blocks-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::string here = (dir / "here.rtf").string();
    std::ofstream(here) << "x";
    SetProgramDrive("");
    SetPortable(false);
    // The entries cover an existing file of today, the same file 181 days back, a missing file
    // beside it, and a missing file on another drive. The first and the last survive.
    std::vector<TWritingDataEntry> entries{Writing(here, 1000), Writing(here, 819), Writing((dir / "gone.rtf").string(), 1000),
                                           Writing("/media/u/STICK/a.rtf", 1000)};
    PruneWritingData(entries, 1000);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].FileName, here);
    EXPECT_EQ(entries[1].FileName, "/media/u/STICK/a.rtf") << "another drive is not looked at";
    SetPortable(true);
    PruneWritingData(entries, 1000);
    EXPECT_EQ(entries.size(), 1u) << "a portable copy looks at every file";
    SetPortable(false);
    SetProgramFileName(ProgramFileName());
    fs::remove_all(dir);
}

TEST(ZlibStreamTest, RoundTripAndLimits) {
    std::vector<uint8_t> data(100000, 'a');
    std::vector<uint8_t> packed = ZlibCompress(data.data(), data.size());
    std::vector<uint8_t> out;
    ASSERT_TRUE(ZlibDecompress(packed.data(), packed.size(), out));
    EXPECT_EQ(out, data);
    // The limit counts unpacked bytes, 100000 here. The output still holds the earlier result, so
    // finding it empty shows that a failed call clears it.
    EXPECT_FALSE(ZlibDecompress(packed.data(), packed.size(), out, 1000)) << "beyond the output limit";
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(ZlibDecompress(packed.data(), packed.size() / 2, out)) << "truncated";
}
