/*
 * Builds compound files in memory with TCompoundWriter, opens them with TCompoundReader and
 * compares what comes back with what went in. Contents come from Pattern, which makes the same
 * bytes again from a size and a seed, so the tests need not keep them. The damage tests patch
 * single fields of a built file with Set32, at offsets taken from the header and the FAT, and
 * expect a refusal at the open or at the read. The last two tests do the same for property sets,
 * which are written and read as plain byte vectors.
 */
#include "foundation/base/CompoundFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

std::vector<uint8_t> Pattern(size_t size, uint8_t seed) {
    std::vector<uint8_t> v(size);
    // The term i / 251 keeps sectors from looking alike. Without it the bytes would repeat every
    // 256, so two 512-byte sectors would be equal and a reader that mixed them up would pass. With
    // it, bytes 0 and 512 differ by 2.
    for (size_t i = 0; i < size; ++i)
        v[i] = static_cast<uint8_t>(seed + i * 7 + i / 251);
    return v;
}

// The source points into the vector and copies nothing, so the vector has to outlive its use and
// must not be resized meanwhile.
TByteSource SourceOf(const std::vector<uint8_t>& bytes) {
    TByteSource s;
    s.Bytes = bytes.data();
    s.Size = static_cast<int64_t>(bytes.size());
    return s;
}

// Reads four bytes, lowest first: 10 02 00 00 gives 0x210. The top byte is made unsigned before
// the shift because a value of 0x80 or more would otherwise run into the sign bit of an int.
uint32_t Get32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
// The inverse of Get32: 0xFFFFFFFE is stored as FE FF FF FF.
void Set32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// The FAT's entry for a sector, in a file of 512-byte sectors whose FAT is
// the first sector the header names.
size_t FatEntryOffset(const std::vector<uint8_t>& file, uint32_t sector) {
    const uint32_t fatSector = Get32(file, 0x4C);
    // Sector 0 comes after the 512-byte header, hence the + 1. With the FAT in sector 3, the entry
    // of sector 5 is at 4 * 512 + 20 = 2068. One FAT sector holds 128 entries, so this works for
    // sectors 0 to 127.
    return (size_t(fatSector) + 1) * 512 + 4 * sector;
}

} // namespace

TEST(CompoundFileTest, StreamsAndStoragesSurviveARoundTrip) {
    // Size decides where the content is stored. Below 4096 bytes it goes to the mini stream in
    // pieces of 64 bytes, from 4096 on to regular sectors. 130 bytes need three pieces, since two
    // hold 128.
    struct Case {
        std::u16string Path;
        size_t Size;
        const char* Why;
    };
    const std::vector<Case> cases{
        {u"WordDocument", 9000, "a big stream in regular sectors"},
        {u"1Table", 4095, "just under the cutoff: mini stream"},
        {u"Data", 4096, "exactly the cutoff: regular sectors"},
        {u"\x05SummaryInformation", 130, "a small stream spanning three mini sectors"},
        {u"Empty", 0, "an empty stream"},
        {u"ObjectPool/_1234/\x01Ole", 20, "a stream two storages deep"},
        {u"ObjectPool/_1234/CONTENTS", 70000, "a big stream in a storage"},
    };
    TCompoundWriter writer;
    // Each stream gets its own seed, so a stream returned under another's name is noticed. The
    // reading loop starts again at 1 and has to go through the cases in the same order.
    uint8_t seed = 1;
    for (const Case& c : cases)
        writer.AddStream(c.Path, Pattern(c.Size, seed++));
    const std::vector<uint8_t> file = writer.Build();

    TCompoundReader reader;
    ASSERT_TRUE(reader.Open(SourceOf(file)));
    seed = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Why);
        std::vector<uint8_t> content;
        ASSERT_TRUE(reader.ReadStream(c.Path, content));
        EXPECT_EQ(content, Pattern(c.Size, seed++));
    }
    std::vector<uint8_t> content;
    // The last argument limits the bytes read: 16 of the 9000 are returned, and the read still
    // counts as a success.
    EXPECT_TRUE(reader.ReadStream(u"worddocument", content, 16)) << "names compare without case";
    EXPECT_EQ(content.size(), 16u);
    EXPECT_FALSE(reader.ReadStream(u"ObjectPool", content)) << "a storage is no stream";
    EXPECT_FALSE(reader.ReadStream(u"Missing", content));
    // WordDocument is a stream, so a path cannot lead through it.
    EXPECT_FALSE(reader.ReadStream(u"WordDocument/x", content));
    const int32_t pool = reader.Find(u"ObjectPool/_1234");
    // Entry 0 is the root, so a storage that was found has a higher index.
    ASSERT_GT(pool, 0);
    EXPECT_EQ(reader.Children(static_cast<uint32_t>(pool)).size(), 2u);
}

TEST(CompoundFileTest, ManyStreamsNeedMoreThanOneFatAndDirectorySector) {
    TCompoundWriter writer;
    // The names run from SA0 to SZ0 and on from SA1, so the last one, i = 39, is SN1: 39 % 26 = 13
    // is N and 39 / 26 = 1.
    for (int i = 0; i < 40; ++i) {
        std::u16string name = u"S";
        name += static_cast<char16_t>(u'A' + i % 26);
        name += static_cast<char16_t>(u'0' + i / 26);
        // The sizes add up to 860,000 bytes, about 1,680 sectors. At 128 entries in each FAT
        // sector, that takes more than 13 of them.
        writer.AddStream(name, Pattern(2000 + 1000 * i, static_cast<uint8_t>(i)));
    }
    const std::vector<uint8_t> file = writer.Build();
    EXPECT_GT(Get32(file, 0x2C), 1u) << "the file needs several FAT sectors";
    TCompoundReader reader;
    ASSERT_TRUE(reader.Open(SourceOf(file)));
    std::vector<uint8_t> content;
    ASSERT_TRUE(reader.ReadStream(u"SN1", content));
    EXPECT_EQ(content, Pattern(2000 + 1000 * 39, 39));
}

// A stream read in parts gives the bytes of the whole stream, across
// sectors that lie apart in the file, in the mini stream, and to its end.
TEST(CompoundFileTest, PartsOfAStreamAreItsBytes) {
    TCompoundWriter writer;
    writer.AddStream(u"Big", Pattern(5000, 3));
    writer.AddStream(u"Small", Pattern(300, 4));
    std::vector<uint8_t> file = writer.Build();
    TCompoundReader probe;
    ASSERT_TRUE(probe.Open(SourceOf(file)));
    // The swap relies on the writer laying the ten sectors of this stream one after another from
    // Start.
    const uint32_t start = probe.Entries()[static_cast<size_t>(probe.Find(u"Big"))].Start;
    // Sectors 2 and 3 of the stream change places in the file, the chain
    // going round them: 0 1 3 2 4 ...
    const uint32_t s1 = start + 1, s2 = start + 2, s3 = start + 3, s4 = start + 4;
    // These three links give the chain s1, s3, s2, s4. The contents of s2 and s3 are exchanged
    // below, so the stream keeps its bytes while their order in the file differs.
    Set32(file, FatEntryOffset(file, s1), s3);
    Set32(file, FatEntryOffset(file, s3), s2);
    Set32(file, FatEntryOffset(file, s2), s4);
    std::vector<uint8_t> sector(512);
    // The buffer keeps s2 while s3 is copied over it.
    std::memcpy(sector.data(), &file[(size_t(s2) + 1) * 512], 512);
    std::memmove(&file[(size_t(s2) + 1) * 512], &file[(size_t(s3) + 1) * 512], 512);
    std::memcpy(&file[(size_t(s3) + 1) * 512], sector.data(), 512);

    TCompoundReader reader;
    ASSERT_TRUE(reader.Open(SourceOf(file)));
    // Inside tells whether At + Count stays within the stream: 4990 + 10 = 5000 does, one byte
    // more does not. The range from 1000 to 1599 touches sectors 1, 2 and 3 and so crosses both
    // places where the chain jumps.
    struct Case { std::u16string Stream; uint64_t At; size_t Count; bool Inside; const char* Why; };
    const std::vector<Case> cases{
        {u"Big", 0, 5000, true, "the whole stream"},
        {u"Big", 1000, 600, true, "across the sectors that changed places"},
        {u"Big", 511, 2, true, "across one sector's end"},
        {u"Big", 4990, 10, true, "to the end, in the last sector"},
        {u"Big", 4990, 11, false, "past the end"},
        {u"Big", 6000, 0, false, "starting past the end"},
        {u"Small", 10, 250, true, "in the mini stream"},
        {u"Small", 290, 20, false, "past the end of a small stream"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Why);
        std::vector<uint8_t> whole;
        ASSERT_TRUE(reader.ReadStream(c.Stream, whole));
        TCompoundStream stream;
        ASSERT_TRUE(reader.OpenStream(c.Stream, stream));
        EXPECT_EQ(stream.Size(), whole.size());
        // The filler makes bytes that Read reports as read but did not write stand out.
        std::vector<uint8_t> part(c.Count, 0xEE);
        ASSERT_EQ(stream.Read(c.At, c.Count, part.data()), c.Inside);
        // The slice of the whole stream exists only for a range inside it.
        if (c.Inside) {
            EXPECT_EQ(part, std::vector<uint8_t>(whole.begin() + static_cast<std::ptrdiff_t>(c.At),
                                                 whole.begin() + static_cast<std::ptrdiff_t>(c.At + c.Count)));
        }
    }
    TCompoundStream none;
    EXPECT_FALSE(reader.OpenStream(u"Missing", none));
}

TEST(CompoundFileTest, DamageFailsTheReadWithoutHanging) {
    TCompoundWriter writer;
    writer.AddStream(u"Big", Pattern(5000, 3));
    writer.AddStream(u"Small", Pattern(300, 4));
    const std::vector<uint8_t> good = writer.Build();
    TCompoundReader probe;
    ASSERT_TRUE(probe.Open(SourceOf(good)));
    const uint32_t bigStart = probe.Entries()[static_cast<size_t>(probe.Find(u"Big"))].Start;

    // Opens tells where the damage is noticed. Faults in the header, the directory or the FAT's
    // size fail Open; a bad chain shows only when its stream is asked for.
    struct Case {
        const char* Why;
        std::function<void(std::vector<uint8_t>&)> Damage;
        bool Opens;
        std::u16string Stream;
    };
    // Big needs ten sectors. In the loop, the chain returns to its start after three, so counting
    // sectors alone would fill the stream with repeated data. In the chain that ends early, four
    // sectors give 2048 of the 5000 bytes.
    const std::vector<Case> cases{
        {"a chain that loops back on itself",
         [&](std::vector<uint8_t>& f) { Set32(f, FatEntryOffset(f, bigStart + 2), bigStart); }, true, u"Big"},
        {"a chain that points to a sector outside the file",
         [&](std::vector<uint8_t>& f) { Set32(f, FatEntryOffset(f, bigStart + 1), 0x00FFFFFF); }, true, u"Big"},
        {"a chain that ends before the stream's size",
         [&](std::vector<uint8_t>& f) { Set32(f, FatEntryOffset(f, bigStart + 3), 0xFFFFFFFE); }, true, u"Big"},
        {"a directory that starts outside the file", [](std::vector<uint8_t>& f) { Set32(f, 0x30, 5000); }, false,
         u"Big"},
        {"a FAT count larger than the file", [](std::vector<uint8_t>& f) { Set32(f, 0x2C, 100000); }, false, u"Big"},
        {"a bad sector size", [](std::vector<uint8_t>& f) { f[0x1E] = 10; }, false, u"Big"},
        {"no signature", [](std::vector<uint8_t>& f) { f[0] = 0; }, false, u"Big"},
        {"a file cut after the header", [](std::vector<uint8_t>& f) { f.resize(600); }, false, u"Big"},
        {"a mini FAT that loops",
         [&](std::vector<uint8_t>& f) {
             const uint32_t miniFat = Get32(f, 0x3C);
             // Small is the only stream under the cutoff, so its five pieces start at mini sector
             // 0. Pointing entry 1 back to 0 makes the chain 0, 1, 0, 1 and so on.
             Set32(f, (size_t(miniFat) + 1) * 512 + 4 * 1, 0);
         },
         true, u"Small"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Why);
        // Each case damages its own copy, so the faults do not add up.
        std::vector<uint8_t> file = good;
        c.Damage(file);
        TCompoundReader reader;
        const bool opened = reader.Open(SourceOf(file));
        EXPECT_EQ(opened, c.Opens);
        std::vector<uint8_t> content;
        if (opened) {
            EXPECT_FALSE(reader.ReadStream(c.Stream, content));
            TCompoundStream stream;
            EXPECT_FALSE(reader.OpenStream(c.Stream, stream)) << "refused when opened, as when read whole";
        }
    }
}

TEST(CompoundFileTest, DirectorySiblingLoopsAreWalkedOnce) {
    TCompoundWriter writer;
    writer.AddStream(u"A", Pattern(10, 1));
    writer.AddStream(u"B", Pattern(10, 2));
    writer.AddStream(u"C", Pattern(10, 3));
    std::vector<uint8_t> file = writer.Build();
    const size_t dir = (size_t(Get32(file, 0x30)) + 1) * 512;
    // Every entry's left and right sibling link points back at the root's child.
    const uint32_t child = Get32(file, dir + 0x4C);
    // Entry 0 is the root and entries 1 to 3 are the streams, 128 bytes each. The four fill one
    // 512-byte sector, so a single directory offset reaches them.
    for (size_t i = 1; i <= 3; ++i) {
        Set32(file, dir + i * 128 + 0x44, child);
        Set32(file, dir + i * 128 + 0x48, child);
    }
    TCompoundReader reader;
    ASSERT_TRUE(reader.Open(SourceOf(file)));
    // With the links bent, some streams can no longer be reached, so the test asks for an upper
    // limit instead of an exact count. A walk that followed the loop would not return.
    EXPECT_LE(reader.Children(0).size(), 3u);
}

TEST(CompoundFileTest, SummaryInformationRoundTrip) {
    std::vector<TPropertyValue> in(4);
    in[0].Id = kPidCodePage;
    in[0].Type = kVtI2;
    in[0].Int = 1252;
    in[1].Id = kPidTitle;
    in[1].Type = kVtLpstr;
    in[1].Text = "A title";
    in[2].Id = kPidAuthor;
    in[2].Type = kVtLpstr;
    // An empty text has to come back as a property of its own and not be dropped, or the count
    // below would differ.
    in[2].Text = "";
    in[3].Id = 12;
    in[3].Type = kVtFiletime;
    in[3].FileTime = 0x01D2345678901234ull;
    std::vector<TPropertyValue> out;
    ASSERT_TRUE(ReadPropertySet(WriteSummaryInformation(in), out));
    ASSERT_EQ(out.size(), in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        // The fields that a type does not use are compared too; they keep their defaults on both
        // sides.
        EXPECT_EQ(out[i].Id, in[i].Id);
        EXPECT_EQ(out[i].Type, in[i].Type);
        EXPECT_EQ(out[i].Int, in[i].Int);
        EXPECT_EQ(out[i].Text, in[i].Text);
        EXPECT_EQ(out[i].FileTime, in[i].FileTime);
    }
}

TEST(CompoundFileTest, DamagedPropertySetsStopAtTheDamage) {
    std::vector<TPropertyValue> in(2);
    in[0].Id = kPidTitle;
    in[0].Type = kVtLpstr;
    in[0].Text = "First";
    in[1].Id = kPidSubject;
    in[1].Type = kVtLpstr;
    in[1].Text = "Second";
    const std::vector<uint8_t> good = WriteSummaryInformation(in);
    std::vector<TPropertyValue> out;

    std::vector<uint8_t> bad = good;
    // Offset 44 holds the position of the section, after a 28-byte header and a 16-byte format
    // identifier.
    Set32(bad, 44, 0x7FFFFFF0);
    EXPECT_FALSE(ReadPropertySet(bad, out)) << "a section outside the stream";

    bad = good;
    // The second string's length now reaches far past the stream.
    const size_t second = 48 + Get32(good, 48 + 8 + 12);
    Set32(bad, second + 4, 0x00100000);
    // Damage inside one property is no failure of the whole set: the properties before it are kept
    // and the call succeeds.
    ASSERT_TRUE(ReadPropertySet(bad, out));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].Text, "First");

    EXPECT_FALSE(ReadPropertySet(std::vector<uint8_t>(10, 0), out));
}
