/*
 * Checks the ZIP writer and reader against each other, against archives built field by field and
 * against zlib, python3 and the unzip tools. Tests pack through TZipFile or ZipFolder, or alter
 * BuildArchive's bytes, then look at the raw records with ReadZipDirectory or at the contents with
 * TUnpackedZip. The fixture gives each test a temporary folder of its own, so the files on disk
 * can be compared before and after. InflatedBytes and the memory charges show whether refused data
 * was inflated at all. A written archive is opened, filled and finished before it is read.
 */
#include "formats/Zip.h"

#include "ZipFixtures.h"
#include "document/DocWindowServices.h"
#include "platform/AtomicFile.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <set>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class ZipTest : public testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/qul-zip-XXXXXX";
        // mkdtemp replaces the X letters in the array itself, so the pattern must be a writable
        // array, and Folder takes a copy before that array goes out of scope.
        Folder = ::mkdtemp(pattern);
        Folder += "/";
    }
    void TearDown() override { fs::remove_all(Folder); }

    std::string Write(const std::string& name, const TBytes& bytes) {
        WriteTextFile(Folder + name, bytes);
        return Folder + name;
    }
    static std::vector<TZipDirectoryEntry> Directory(const TBytes& archive) {
        // The source refers to the caller's bytes and gives -1 for the descriptor, so the archive
        // must live until ReadZipDirectory returns.
        const TByteSource source{-1, reinterpret_cast<const uint8_t*>(archive.data()),
                                 static_cast<int64_t>(archive.size())};
        return ReadZipDirectory(source);
    }
    static std::vector<std::string> Names(const TUnpackedZip& zip) {
        std::vector<std::string> names;
        for (size_t i = 0; i < zip.Count(); ++i)
            names.push_back(zip.File(i).Name);
        return names;
    }
    static TBytes Read(TUnpackedZip& zip, const std::string& name) {
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(zip.ReadEntry(name, bytes)) << name;
        return {bytes.begin(), bytes.end()};
    }
    // The folder packed into the archive, with the EPUB "mimetype" first when asked.
    std::string Pack(const std::string& folder, const std::string& name, bool mimeType) {
        TZipSwitches switches;
        if (mimeType)
            switches.ZipMimeType = "application/epub+zip";
        const std::string archive = Folder + name;
        EXPECT_TRUE(ZipFolder(folder, archive, switches));
        return archive;
    }
    // Everything below a folder, for "nothing was created outside".
    static std::set<std::string> Tree(const std::string& folder) {
        std::set<std::string> all;
        for (const auto& e : fs::recursive_directory_iterator(folder))
            all.insert(e.path().string());
        return all;
    }

    std::string Folder;
};

TBytes RandomBytes(size_t size, uint32_t seed) {
    // The same seed gives the same bytes on every run, so a failing test can be repeated.
    std::mt19937 random(seed);
    TBytes bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random());
    return bytes;
}

// A raw deflate stream of `chunks` copies of one chunk, each compressed on
// its own (full flush), so that gigabytes cost a moment to build.
struct TBomb {
    TBytes Packed;
    uint64_t Size = 0;
    uint32_t Crc = 0;
};
TBomb MakeBomb(const TBytes& chunk, size_t chunks) {
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
    TBytes once(chunk.size() + 1024, '\0'), last(64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(chunk.data()));
    z.avail_in = static_cast<uInt>(chunk.size());
    z.next_out = reinterpret_cast<Bytef*>(once.data());
    z.avail_out = static_cast<uInt>(once.size());
    // A full flush ends on a byte boundary and forgets the earlier data, so no copy refers back
    // into the one before it and once can be repeated as it stands.
    deflate(&z, Z_FULL_FLUSH);
    once.resize(once.size() - z.avail_out);
    z.next_out = reinterpret_cast<Bytef*>(last.data());
    z.avail_out = static_cast<uInt>(last.size());
    // With no input left, this yields just the closing block that ends the stream after the last
    // copy.
    deflate(&z, Z_FINISH);
    last.resize(last.size() - z.avail_out);
    deflateEnd(&z);
    TBomb bomb;
    bomb.Packed.reserve(once.size() * chunks + last.size());
    for (size_t i = 0; i < chunks; ++i) {
        bomb.Packed += once;
        // The checksum runs on over the copies, so it becomes that of the whole inflated data
        // without that data being held in memory.
        bomb.Crc = ZipCrc32(bomb.Crc, reinterpret_cast<const uint8_t*>(chunk.data()), chunk.size());
    }
    bomb.Packed += last;
    bomb.Size = uint64_t{chunk.size()} * chunks;
    return bomb;
}

} // namespace

// zlib is the trusted peer of the CRC-32: every length and alignment around
// the 16- and 64-byte steps of the folded form, and a running value.
TEST_F(ZipTest, Crc32AgreesWithZlib) {
    const TBytes bytes = RandomBytes(4096 + 64, 5);
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    for (size_t offset = 0; offset < 16; ++offset) {
        for (size_t length = 0; length <= 300; ++length) {
            // A start value other than zero shows that the running checksum is taken in as zlib
            // takes it, also for length 0, where it must come back unchanged.
            const uint32_t expected = static_cast<uint32_t>(crc32(0x12345678, data + offset, static_cast<uInt>(length)));
            ASSERT_EQ(ZipCrc32(0x12345678, data + offset, length), expected) << offset << " " << length;
        }
    }
    EXPECT_EQ(ZipCrc32(0, data, 4096), static_cast<uint32_t>(crc32(0, data, 4096)));
    EXPECT_EQ(ZipCrc32(ZipCrc32(0, data, 1000), data + 1000, 3000), static_cast<uint32_t>(crc32(0, data, 4000)));
}

TEST_F(ZipTest, WrittenEntriesAsTheirRecordsShowThem) {
    struct Case { const char* Name; std::string Content; bool Store; std::string Stored; uint16_t Flags, Method; const char* Why; };
    // Each row is the name and content given, whether to store, then the name, flags and method
    // expected. Rows depend on those above them: the third a.txt becomes a (3).txt because two
    // earlier names already match it without regard to letter case. Flags 0x802 are 0x800 for a
    // UTF-8 name plus the 2 that deflated entries carry.
    const std::vector<Case> cases{
        {"a.txt", "x", false, "a.txt", 2, 8, "deflated"},
        {"A.TXT", "x", false, "A (2).TXT", 2, 8, "a clash in another letter case"},
        {"a.txt", "x", false, "a (3).txt", 2, 8, "the third of a name"},
        {"dir/b.tar.gz", "x", true, "dir/b.tar.gz", 0, 0, "stored"},
        {"dir/B.tar.gz", "x", true, "dir/B.tar (2).gz", 0, 0, "the folder stays, the last extension moves"},
        {"noext", "", false, "noext", 2, 8, "zero-length entry"},
        {"NoExt", "", false, "NoExt (2)", 2, 8, "no extension"},
        {"caf\xC3\xA9.txt", "x", false, "caf\xC3\xA9.txt", 0x802, 8, "a name outside ASCII is UTF-8, flagged"},
    };
    const std::string archive = Folder + "t.zip";
    TZipFile zip;
    ASSERT_TRUE(zip.Open(archive));
    for (const Case& c : cases) {
        zip.SetStore(c.Store);
        EXPECT_TRUE(zip.AddData(c.Name, c.Content)) << c.Why;
    }
    ASSERT_TRUE(zip.Finish());
    const TBytes bytes = ReadTextFile(archive);
    const std::vector<TZipDirectoryEntry> dir = Directory(bytes);
    // The loop below indexes dir by row, so a wrong count has to end the test here.
    ASSERT_EQ(dir.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.Why);
        EXPECT_EQ(dir[i].Name, c.Stored);
        EXPECT_EQ(dir[i].Flags, c.Flags);
        EXPECT_EQ(dir[i].Method, c.Method);
        EXPECT_EQ(dir[i].Size, c.Content.size());
        EXPECT_EQ(dir[i].Crc32, Crc(c.Content));
    }
    // Zero-length entries are written but not listed by the reader.
    TUnpackedZip reader(ToImage(bytes), Folder + "out");
    // Six of the eight rows remain without the two empty ones. The list is sorted, and a space
    // sorts before a dot, which puts a (3).txt ahead of a.txt.
    EXPECT_EQ(Names(reader), (std::vector<std::string>{"A (2).TXT", "a (3).txt", "a.txt", "caf\xC3\xA9.txt",
                                                       "dir/B.tar (2).gz", "dir/b.tar.gz"}));
    // The name asked for has a capital E with acute accent, so letter case is ignored outside
    // ASCII too.
    EXPECT_EQ(Read(reader, "CAF\xC3\x89.TXT"), "x");
}

TEST_F(ZipTest, FilesKeepTheirDateAndBytes) {
    const TBytes big = RandomBytes(100000, 1) + TBytes(200000, 'a');
    const std::string source = Write("src.bin", big);
    struct tm t{};
    t.tm_year = 2020 - 1900, t.tm_mon = 4, t.tm_mday = 17, t.tm_hour = 13, t.tm_min = 45, t.tm_sec = 31;
    // Lets mktime work out whether summer time applies, so that the local time reads 13:45:31 in
    // any zone.
    t.tm_isdst = -1;
    const struct timespec times[2] = {{std::mktime(&t), 0}, {std::mktime(&t), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, source.c_str(), times, 0), 0);
    TZipFile zip;
    ASSERT_TRUE(zip.Open(Folder + "t.zip"));
    ASSERT_TRUE(zip.AddFile(source, "in/src.bin"));
    ASSERT_TRUE(zip.Finish());
    const TBytes bytes = ReadTextFile(Folder + "t.zip");
    const std::vector<TZipDirectoryEntry> dir = Directory(bytes);
    ASSERT_EQ(dir.size(), 1u);
    // Counted back from the end: 22 bytes of end record, then the one central record of 46 fixed
    // bytes and its name. This holds only for a single entry with no comment or extra field.
    const size_t central = bytes.size() - 22 - 46 - dir[0].Name.size();
    // 31 seconds become 15 steps of two, so the odd second is lost. The year field is 2020 - 1980
    // = 40, and the month counts from 1, so May is 5 here but 4 in tm_mon.
    EXPECT_EQ(Get16(bytes, central + 12), 13u << 11 | 45u << 5 | 15u) << "time, two-second steps";
    EXPECT_EQ(Get16(bytes, central + 14), 40u << 9 | 5u << 5 | 17u) << "date from 1980";
    EXPECT_EQ(Get32(bytes, central + 38), 0x20u) << "external attributes";
    // Offset 14 of the first local header is its CRC-32 field, ahead of the data it is computed
    // from.
    EXPECT_EQ(Get32(bytes, 14), Crc(big)) << "local header patched";
    TUnpackedZip reader(ToImage(bytes), Folder);
    EXPECT_EQ(Read(reader, "in/src.bin"), big);
}

TEST_F(ZipTest, ProgressOnlyWhenAskedFor) {
    const std::string source = Write("a.txt", "abc");
    for (const bool show : {true, false}) {
        SCOPED_TRACE(show);
        // The recorded calls are shared between the passes; without clearing them the pass with
        // progress off would find those of the first.
        DocShellServices().Calls.clear();
        TZipSwitches switches;
        switches.ZipShowProgress = show;
        TZipFile zip(switches);
        ASSERT_TRUE(zip.Open(Folder + "t.zip"));
        ASSERT_TRUE(zip.AddFile(source, "a.txt"));
        ASSERT_TRUE(zip.Finish());
        const std::vector<std::string>& calls = DocShellServices().Calls;
        const bool started = std::find(calls.begin(), calls.end(), "StartProgress 3") != calls.end();
        // Only the two ends are compared because the folder in the path between them differs on
        // every run.
        const bool told = std::any_of(calls.begin(), calls.end(), [](const std::string& c) {
            return c.starts_with("SetStatusText Zipping file \"") && c.ends_with("t.zip\" ...");
        });
        EXPECT_EQ(started, show);
        EXPECT_EQ(told, show);
    }
}

TEST_F(ZipTest, AFailedPackLeavesTheOldArchive) {
    const std::string archive = Write("t.zip", "old archive");
    const std::string source = Write("a.txt", "abc");
    TZipFile zip;
    ASSERT_TRUE(zip.Open(archive));
    EXPECT_TRUE(zip.AddFile(source, "a.txt"));
    EXPECT_FALSE(zip.AddFile(Folder + "missing.txt", "m.txt"));
    EXPECT_EQ(zip.Error(), "Cannot open file \"" + Folder + "missing.txt\".");
    EXPECT_FALSE(zip.AddData(std::string(476, 'n'), "x")) << "a name over 475 bytes";
    // One failed entry makes Finish fail, although a.txt was added, and the file under the final
    // name keeps its old bytes.
    EXPECT_FALSE(zip.Finish());
    EXPECT_EQ(ReadTextFile(archive), "old archive");
    EXPECT_EQ(Tree(Folder), (std::set<std::string>{archive, source})) << "no temporary file is left";

    EXPECT_FALSE(ZipFolder(Folder + "missing-folder", archive));
    EXPECT_EQ(ReadTextFile(archive), "old archive");
    EXPECT_FALSE(zip.Open(Folder + "no/such/folder/t.zip"));
}

TEST_F(ZipTest, EntryCountStopsAtTheFormatsLimit) {
    TZipFile zip;
    ASSERT_TRUE(zip.Open(Folder + "t.zip"));
    zip.SetStore(true);
    // Empty stored entries keep this quick; the numbers used as names never clash, so no renaming
    // is involved.
    for (uint32_t i = 0; i < kZipMaxEntries; ++i)
        ASSERT_TRUE(zip.AddData(std::to_string(i), "")) << i;
    EXPECT_FALSE(zip.AddData("one more", ""));
    // The refused entry also spoils the ones accepted before it: Finish fails and no archive
    // appears under the final name.
    EXPECT_FALSE(zip.Finish());
    EXPECT_FALSE(fs::exists(Folder + "t.zip"));
}

TEST_F(ZipTest, PackedFoldersReadBack) {
    const std::string src = Folder + "pkg/";
    // word and Word are two folders on disk that differ in letter case alone, which the order and
    // the lookup below must both cope with.
    WriteTextFile(src + "word/document.xml", "<w:document/>");
    WriteTextFile(src + "Word/z.bin", RandomBytes(40000, 2));
    WriteTextFile(src + "[Content_Types].xml", "<Types/>");
    WriteTextFile(src + "a.txt", "");
    fs::create_directories(src + "empty");
    for (const bool mime : {false, true}) {
        SCOPED_TRACE(mime);
        const TBytes bytes = ReadTextFile(Pack(src, mime ? "m.zip" : "p.zip", mime));
        std::vector<std::string> order;
        for (const TZipDirectoryEntry& e : Directory(bytes))
            order.push_back(e.Name);
        // Names are sorted without regard to letter case, so Word/z.bin follows word/document.xml;
        // by byte values it would come before. The folder named empty leaves no entry, while the
        // empty file a.txt does.
        std::vector<std::string> expected{"[Content_Types].xml", "a.txt", "word/document.xml", "Word/z.bin"};
        if (mime)
            expected.insert(expected.begin(), "mimetype");
        EXPECT_EQ(order, expected);
        if (mime) {
            EXPECT_EQ(Directory(bytes)[0].Method, kZipMethodStored);
            // The name starts after the 30 fixed bytes of the local header; 8 bytes of name and 20
            // of content follow with no extra field between them.
            EXPECT_EQ(bytes.substr(30, 8 + 20), "mimetypeapplication/epub+zip") << "the content is the whole data";
        }
        TUnpackedZip reader(ToImage(bytes), Folder + "out");
        EXPECT_EQ(Read(reader, "word/z.bin"), ReadTextFile(src + "Word/z.bin"));

        EXPECT_EQ(Read(reader, "word/document.xml"), "<w:document/>");
    }
    // A new archive inside the folder does not pack itself while it grows.
    ASSERT_TRUE(ZipFolder(src, src + "inside.zip"));
    TUnpackedZip inside(ToImage(ReadTextFile(src + "inside.zip")), Folder + "out");
    // Four files were in the folder; a.txt is packed but empty and so not listed, and inside.zip
    // itself must not appear, which leaves three.
    EXPECT_EQ(inside.Count(), 3u);
}

TEST_F(ZipTest, ReaderListsWhatItCanUse) {
    // Flag bit 0 marks a record as encrypted. The walk stops there, so third is missing from the
    // list although it is not encrypted.
    TRawArchive encrypted = BuildArchive({{"first", "1"}, {"second", "2", false, 1}, {"third", "3"}});
    // Byte 0x82 is e with an acute accent in code page 437; the second name carries flag 0x800 and
    // is taken as UTF-8.
    TRawArchive cp437 = BuildArchive({{"caf\x82.txt", "x"}, {"\xE2\x82\xAC.txt", "y", false, 0x800}});
    TRawArchive withFolder = BuildArchive({{"dir/", ""}, {"dir\\file", "f", true}, {"zero", ""}});
    TRawArchive moreClaimed = BuildArchive({{"a", "1"}, {"b", "2"}}, 50);
    TRawArchive outside = BuildArchive({{"a", "1"}, {"b", "2"}, {"c", "3"}});
    // Offset 42 of a central record holds the offset of its local header. Entry b now points far
    // beyond the archive, and c after it is dropped as well.
    Put32(outside.Bytes, outside.CentralAt[1] + 42, 0xFFFFFF00);
    TRawArchive cutData = BuildArchive({{"a", "1"}, {"b", "2"}});
    // Offset 20 is the compressed size, so the local header of b is still in place but its data
    // would end beyond the archive.
    Put32(cutData.Bytes, cutData.CentralAt[1] + 20, 0x7FFFFFFF);
    TRawArchive comment = BuildArchive({{"a", "1"}});
    // The low byte of the comment length, the last field of the end record, is set to the 5
    // letters of hello that follow.
    comment.Bytes[comment.Bytes.size() - 2] = 5;
    comment.Bytes += "hello";
    struct Case { TBytes Archive; std::vector<std::string> Names; const char* Why; };
    // Cutting 30 bytes from the commented archive takes the 5 of the comment, the 22 of the end
    // record and 3 more, so no end record remains. The row after it is a lone end record of 22
    // bytes, as an archive without entries has.
    const std::vector<Case> cases{
        {encrypted.Bytes, {"first"}, "an encrypted record ends the walk"},
        {cp437.Bytes, {"caf\xC3\xA9.txt", "\xE2\x82\xAC.txt"}, "code page 437 without the flag, UTF-8 with it"},
        {withFolder.Bytes, {"dir/file"}, "folders and empty entries are not listed; \\ is a separator"},
        {moreClaimed.Bytes, {"a", "b"}, "an entry count beyond the records"},
        {outside.Bytes, {"a"}, "a local header past the end"},
        {cutData.Bytes, {"a"}, "data past the end"},
        {comment.Bytes, {"a"}, "an archive comment"},
        {comment.Bytes.substr(0, comment.Bytes.size() - 30), {}, "no end record"},
        {"PK\x05\x06" + TBytes(18, '\0'), {}, "does not begin with a local header"},
        {"", {}, "empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Why);
        TUnpackedZip zip(ToImage(c.Archive), Folder);
        EXPECT_EQ(Names(zip), c.Names);
    }
}

TEST_F(ZipTest, HostileNamesReachNothingOutside) {
    const std::string target = Folder + "target/";
    fs::create_directories(target);
    // Names that climb out of the folder, are absolute, carry a drive letter or have empty or dot
    // parts. The length 3 keeps the zero byte between x and y, and 476 is one more than the
    // longest name allowed.
    const std::vector<TBytes> hostile{"../x", "/abs", "C:\\x", "c:x", "a\\..\\..\\x", "a/./b", "a//b",
                                      "..", "a/..", TBytes("x\0y", 3), TBytes(476, 'n')};
    std::vector<TRawEntry> entries;
    for (const TBytes& name : hostile)
        entries.push_back({name, "bad"});
    // A good entry at the very end shows that refused names are skipped one by one; an encrypted
    // record, by contrast, ends the walk.
    entries.push_back({"ok/fine.txt", "good"});
    const TRawArchive archive = BuildArchive(entries);
    const std::set<std::string> before = Tree(Folder);
    TUnpackedZip zip(ToImage(archive.Bytes), target);
    EXPECT_EQ(Names(zip), std::vector<std::string>{"ok/fine.txt"});
    for (const TBytes& name : hostile) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(zip.ExtractFile(target + name));
        std::vector<uint8_t> bytes;
        EXPECT_FALSE(zip.ReadEntry(name, bytes));
    }
    EXPECT_EQ(Tree(Folder), before);
    EXPECT_TRUE(zip.ExtractFile(target + "ok/fine.txt"));
    std::set<std::string> after = before;
    after.insert({target + "ok", target + "ok/fine.txt"});
    EXPECT_EQ(Tree(Folder), after);
    struct stat st{};
    ASSERT_EQ(::stat((target + "ok/fine.txt").c_str(), &st), 0);
    // Owner only: no rights for group or others, on the file as on the folder made for it.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat((target + "ok").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(ZipTest, ExtractionOnceToItsPathAndEveryTimeToATarget) {
    const TRawArchive archive = BuildArchive({{"word/document.xml", "<doc/>", true}});
    const std::string target = Folder + "t/";
    fs::create_directories(target);
    TUnpackedZip zip(ToImage(archive.Bytes), target);
    const std::string own = target + "word/document.xml";
    EXPECT_TRUE(zip.ExtractFile(own));
    EXPECT_EQ(ReadTextFile(own), "<doc/>");
    // Altering the file reveals a second write: if it were extracted again the old content would
    // return.
    WriteTextFile(own, "changed");
    EXPECT_TRUE(zip.ExtractFile(target + "WORD/Document.xml")) << "letter case ignored";
    EXPECT_EQ(ReadTextFile(own), "changed") << "written once";
    // A target given by itself may lie outside the extraction folder, and its folder elsewhere is
    // made as needed.
    const std::string copy = Folder + "elsewhere/copy.xml";
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(zip.ExtractFile(own, copy));
        EXPECT_EQ(ReadTextFile(copy), "<doc/>");
        WriteTextFile(copy, "changed");
    }
    EXPECT_FALSE(zip.ExtractFile(target + "word/other.xml"));
    EXPECT_FALSE(zip.ExtractFile(Folder + "word/document.xml")) << "outside the target folder";
    // The content is 6 bytes and was inflated three times: once to its own path and twice to copy.
    // The repeated request and the two refused ones added nothing.
    EXPECT_EQ(zip.InflatedBytes(), 3 * 6u);
}

TEST_F(ZipTest, ArchivesAreReadFromTheDescriptorsPosition) {
    const TRawArchive archive = BuildArchive({{"a", "1"}});
    const std::string file = Write("prefixed.zip", "JUNK" + archive.Bytes);
    const int fd = ::open(file.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // Position 4 is just past JUNK; the offsets recorded in the archive have to be counted from
    // there.
    ASSERT_EQ(::lseek(fd, 4, SEEK_SET), 4);
    TUnpackedZip zip(fd, Folder);
    EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 4) << "the position is left alone";
    EXPECT_EQ(Read(zip, "a"), "1");
    ::lseek(fd, 0, SEEK_SET);
    TUnpackedZip whole(fd, Folder);
    EXPECT_EQ(whole.Count(), 0u) << "not beginning with a local header";
    ::close(fd);
}

TEST_F(ZipTest, DamageAndBombsAreRefusedWithinTheCaps) {
    const TBomb gigabyte = MakeBomb(TBytes(1 << 20, '\0'), 1024);
    ASSERT_LT(gigabyte.Packed.size(), 1100000u);
    TRawEntry declared{"bomb", "", true};
    // BuildArchive copies from this pointer, so the packed bytes have to outlive that call.
    // Content stays empty, and the size and CRC-32 are claimed instead of computed from it.
    declared.Packed = &gigabyte.Packed;
    declared.ClaimedSize = static_cast<uint32_t>(gigabyte.Size);
    declared.ClaimedCrc = gigabyte.Crc;
    TRawEntry lying = declared;
    lying.Name = "lying";
    lying.ClaimedSize = 1 << 20;
    TRawEntry ratio{"ratio", "", true};
    // 200 MiB is below the size cap for one entry, as a later test reads entries of 250 MiB, so
    // the ratio is what refuses it.
    const TBomb dense = MakeBomb(TBytes(1 << 20, '\0'), 200);
    ratio.Packed = &dense.Packed;
    ratio.ClaimedSize = static_cast<uint32_t>(dense.Size);
    ratio.ClaimedCrc = dense.Crc;
    TRawEntry badCrc{"crc", "content", true};
    badCrc.ClaimedCrc = 0x12345678;
    TRawEntry shortStream{"short", "abc", true};
    shortStream.ClaimedSize = 10;
    TRawEntry storedMismatch{"stored", "abc"};
    storedMismatch.ClaimedSize = 2;
    const TRawArchive archive = BuildArchive({declared, lying, ratio, badCrc, shortStream, storedMismatch, {"good", "fine", true}});
    TUnpackedZip zip(ToImage(archive.Bytes), Folder);
    ASSERT_EQ(zip.Count(), 7u);
    struct Case { const char* Name; const char* Why; uint64_t Inflated; };
    // The third column is what the attempt adds to InflatedBytes. short adds the 10 it declares
    // although 3 bytes come out, and stored adds its declared 2 of 3. The total after the last row
    // is 1048576 + 7 + 10 + 2 = 1048595.
    const std::vector<Case> cases{
        {"bomb", "1 GiB declared: beyond the entry cap, nothing inflated", 0},
        {"lying", "inflates beyond what it declares: stops at the declared size", 1u << 20},
        {"ratio", "beyond 1000 bytes per compressed byte", 0},
        {"crc", "CRC-32 mismatch", 7},
        {"short", "inflates to less than declared", 10},
        {"stored", "stored sizes disagree", 2},
    };
    uint64_t inflated = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Why);
        std::vector<uint8_t> bytes;
        EXPECT_THROW(zip.ReadEntry(c.Name, bytes), EDecompressionError);
        EXPECT_TRUE(bytes.empty());
        inflated += c.Inflated;
        EXPECT_EQ(zip.InflatedBytes(), inflated) << "counted up to the declared size at most";
    }
    EXPECT_EQ(Read(zip, "good"), "fine");
}

// Read a piece at a time, an entry gives the bytes ReadEntry gives, and the
// same damage is found: beyond the caps at once, the rest by the last piece.
TEST_F(ZipTest, EntriesReadInPiecesAreReadAsWholeOnes) {
    const TBomb gigabyte = MakeBomb(TBytes(1 << 20, '\0'), 1024);
    TRawEntry declared{"bomb", "", true};
    declared.Packed = &gigabyte.Packed;
    declared.ClaimedSize = static_cast<uint32_t>(gigabyte.Size);
    declared.ClaimedCrc = gigabyte.Crc;
    TRawEntry lying = declared;
    lying.Name = "lying";
    lying.ClaimedSize = 1 << 20;
    TRawEntry badCrc{"crc", "content", true};
    badCrc.ClaimedCrc = 0x12345678;
    TRawEntry shortStream{"short", "abc", true};
    shortStream.ClaimedSize = 10;
    TRawEntry storedMismatch{"stored", "abc"};
    storedMismatch.ClaimedSize = 2;
    TBytes text;
    for (int i = 0; text.size() < 300000; ++i)
        text += "<w:p>" + std::to_string(i * 7919) + "</w:p>";
    // Long entries are inflated ahead on a thread of their own, in blocks.
    TBytes long_;
    // At least three full blocks and a remainder, so the end of the entry does not have to fall on
    // the end of a block.
    for (int i = 0; long_.size() < 3 * kZipReadAheadSize + 12345; ++i)
        long_ += "<w:p>" + std::to_string(i * 7919) + "</w:p>";
    TRawEntry longCrc{"long-crc", long_, true};
    longCrc.ClaimedCrc = 0x12345678;
    TRawEntry longShort{"long-short", long_, true};
    longShort.ClaimedSize = static_cast<uint32_t>(long_.size() + 10);
    TRawEntry longLying{"long-lying", long_, true};
    longLying.ClaimedSize = static_cast<uint32_t>(long_.size() - kZipReadAheadSize);
    const TRawArchive archive = BuildArchive({declared, lying, badCrc, shortStream, storedMismatch,
                                              {"deflated", text, true}, {"stored-ok", text, false}, {"empty", "", true},
                                              {"long", long_, true}, longCrc, longShort, longLying});
    TUnpackedZip zip(ToImage(archive.Bytes), Folder);
    // Too large by its own declaration, so it is refused on opening; the other damaged entries
    // open and fail while being read.
    EXPECT_THROW(zip.OpenEntry("bomb"), EDecompressionError);
    EXPECT_EQ(zip.OpenEntry("missing"), nullptr);
    struct Case { const char* Name; bool Damaged; const char* Why; };
    for (const Case& c : std::vector<Case>{{"lying", true, "more than declared"},
                                           {"crc", true, "CRC-32 mismatch"},
                                           {"short", true, "less than declared"},
                                           {"stored", true, "stored sizes disagree"},
                                           {"deflated", false, "deflated"},
                                           {"stored-ok", false, "stored"},
                                           {"long", false, "long, inflated ahead"},
                                           {"long-crc", true, "long, CRC-32 mismatch"},
                                           {"long-short", true, "long, less than declared"},
                                           {"long-lying", true, "long, more than declared"}}) {
        SCOPED_TRACE(c.Why);
        std::unique_ptr<TZipEntryReader> reader = zip.OpenEntry(c.Name);
        ASSERT_NE(reader, nullptr);
        std::vector<uint8_t> bytes;
        TZipRead result = TZipRead::Done;
        // Pieces of 4093 bytes fall across the boundaries of larger power-of-two blocks. The guard
        // ends the loop should a reader report neither damage nor its end.
        for (int guard = 0; result == TZipRead::Done && !reader->AtEnd() && guard < 1000000; ++guard)
            result = reader->Append(bytes, 4093);
        EXPECT_EQ(result == TZipRead::Damaged, c.Damaged);
        if (!c.Damaged) {
            std::vector<uint8_t> whole;
            ASSERT_TRUE(zip.ReadEntry(c.Name, whole));
            EXPECT_EQ(bytes, whole);
            // Asking again at the end is allowed: the answer is Done and bytes does not grow.
            EXPECT_EQ(reader->Append(bytes, 10), TZipRead::Done) << "nothing more at the end";
            EXPECT_EQ(bytes.size(), whole.size());
        }
        // Read where they lie, the bytes are the same, and giving up those
        // read changes none of those to come.
        std::unique_ptr<TZipEntryReader> inPlace = zip.OpenEntry(c.Name);
        std::vector<uint8_t> seen;
        result = TZipRead::Done;
        for (int guard = 0; result == TZipRead::Done && !inPlace->AtEnd() && guard < 1000000; ++guard) {
            // RevealedSize counts from the start of the entry and still includes what Release gave
            // up, so before marks where the new piece begins.
            const size_t before = inPlace->RevealedSize();
            result = inPlace->Reveal(4093);
            ASSERT_GE(inPlace->RevealedSize(), before);
            // Only this new part is read, since the bytes ahead of it were released on the last
            // round.
            seen.insert(seen.end(), inPlace->Revealed() + before, inPlace->Revealed() + inPlace->RevealedSize());
            inPlace->Release(inPlace->RevealedSize());
        }
        EXPECT_EQ(result == TZipRead::Damaged, c.Damaged);
        if (!c.Damaged) {
            EXPECT_EQ(seen, bytes);
            EXPECT_EQ(inPlace->Reveal(10), TZipRead::Done) << "nothing more at the end";
            EXPECT_EQ(inPlace->RevealedSize(), bytes.size());
        }
    }
    EXPECT_EQ(zip.OpenEntry("empty"), nullptr) << "empty entries are not listed";
    // The blocks read ahead are charged as the reader is opened.
    uint64_t charged = 0;
    zip.SetMemoryCharge([&charged](uint64_t bytes) { charged += bytes; });
    // Setting the callback already charges the archive's own image, so the count starts afresh
    // here.
    charged = 0;
    EXPECT_FALSE(zip.OpenEntry("deflated")->ReadsAhead());
    EXPECT_EQ(charged, 0u) << "a short entry is inflated by its reader";
    EXPECT_TRUE(zip.OpenEntry("long")->ReadsAhead());
    EXPECT_EQ(charged, kZipReadAheadBytes);
    zip.SetMemoryCharge(nullptr);
    // A reader given up half way stops its thread.
    for (const size_t piece : {size_t{1}, size_t{3} << 20}) {
        std::unique_ptr<TZipEntryReader> reader = zip.OpenEntry("long");
        ASSERT_TRUE(reader->ReadsAhead());
        std::vector<uint8_t> bytes;
        EXPECT_EQ(reader->Append(bytes, piece), TZipRead::Done);
        EXPECT_GT(bytes.size(), 0u);
        // The size asked for is an upper limit: fewer bytes may come, but at least one does.
        EXPECT_LE(bytes.size(), piece);
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), long_.begin()));
    }
}

TEST_F(ZipTest, OverlappingEntriesCountAgainstTheArchiveCap) {
    // Zeros with a little noise per mebibyte stay below the ratio limit.
    TBytes chunk(1 << 20, '\0');
    // At 1000 bytes out for one in, a mebibyte needs at least 1049 packed bytes. Zeros alone stay
    // under that; 400 bytes of noise, which hardly compress, lift each chunk over it.
    const TBytes noise = RandomBytes(400, 3);
    std::copy(noise.begin(), noise.end(), chunk.begin());
    const TBomb kernel = MakeBomb(chunk, 250);
    std::vector<TRawEntry> shared, distinct;
    for (int i = 0; i < 6; ++i) {
        TRawEntry e{"e" + std::to_string(i), "", true};
        e.Packed = &kernel.Packed;
        e.ClaimedSize = static_cast<uint32_t>(kernel.Size);
        e.ClaimedCrc = kernel.Crc;
        distinct.push_back(e);
        // distinct got its copy before this, so its entries each have a header and data of their
        // own; in shared the last five point at the first.
        e.SharesHeaderOf = i == 0 ? -1 : 0;
        shared.push_back(e);
    }
    // Records that share one local header share its name: one entry.
    TUnpackedZip sharing(ToImage(BuildArchive(shared).Bytes), Folder);
    EXPECT_EQ(Names(sharing), std::vector<std::string>{"e0"});

    TUnpackedZip zip(ToImage(BuildArchive(distinct).Bytes), Folder);
    ASSERT_EQ(zip.Count(), 6u);
    std::vector<uint8_t> bytes;
    // Each read adds 250 MiB. Four make 1000 MiB, within the cap; a fifth would make 1250 MiB and
    // is refused before anything is inflated.
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(zip.ReadEntry("e" + std::to_string(i), bytes));
        EXPECT_EQ(bytes.size(), kernel.Size);
    }
    EXPECT_THROW(zip.ReadEntry("e4", bytes), EDecompressionError);
    EXPECT_EQ(zip.InflatedBytes(), 4 * kernel.Size);
    EXPECT_LE(zip.InflatedBytes(), kZipArchiveCap);
}

// A reader that bounds its memory is told the image at once and each entry's
// size before it is inflated, beyond what its buffer already holds; its
// refusal leaves the entry uninflated.
TEST_F(ZipTest, MemoryIsChargedBeforeEntriesAreInflated) {
    const TRawArchive archive = BuildArchive({{"small", std::string(1000, 'a'), true},
                                              {"large", std::string(5000, 'b'), true},
                                              {"huge", std::string(9000, 'c'), true}});
    TUnpackedZip zip(ToImage(archive.Bytes), Folder);
    std::vector<uint64_t> charged;
    // Notes each request and refuses those above 5000 bytes by throwing; the image itself is small
    // enough to pass when the callback is set.
    zip.SetMemoryCharge([&](uint64_t bytes) {
        charged.push_back(bytes);
        if (bytes > 5000)
            throw std::runtime_error("over the budget");
    });
    EXPECT_EQ(charged, std::vector<uint64_t>{archive.Bytes.size()});
    std::vector<uint8_t> bytes;
    // large comes first so that the buffer has room for 5000 bytes when small needs 1000.
    ASSERT_TRUE(zip.ReadEntry("large", bytes));
    ASSERT_TRUE(zip.ReadEntry("small", bytes));
    EXPECT_EQ(charged, (std::vector<uint64_t>{archive.Bytes.size(), 5000}))
        << "a smaller entry fits in the buffer the larger one left";
    std::vector<uint8_t> fresh;
    EXPECT_THROW(zip.ReadEntry("huge", fresh), std::runtime_error);
    EXPECT_EQ(charged.back(), 9000u);
    EXPECT_TRUE(fresh.empty());
    EXPECT_EQ(zip.InflatedBytes(), 6000u) << "the refused entry was never inflated";
}

// The outside readers: what we pack must be an archive every tool accepts,
// with "mimetype" stored and first when asked for.
TEST_F(ZipTest, OutsideToolsAcceptPackedFolders) {
    const std::string src = Folder + "pkg/";
    WriteTextFile(src + "OEBPS/content.opf", "<package/>");
    WriteTextFile(src + "OEBPS/caf\xC3\xA9.xhtml", RandomBytes(50000, 4) + TBytes(50000, 'z'));
    WriteTextFile(src + "META-INF/container.xml", "<container/>");
    struct Tool { const char* Probe; std::string Command; const char* Package; };
    for (const bool mime : {false, true}) {
        SCOPED_TRACE(mime);
        const std::string archive = Pack(src, mime ? "book.epub" : "pkg.zip", mime);
        const std::vector<Tool> tools{
            {"python3", "python3 -m zipfile -t '" + archive + "'", "python3"},
            {"unzip", "unzip -tq '" + archive + "'", "unzip"},
            {"zipinfo", "LC_ALL=C.UTF-8 zipinfo '" + archive + "'", "unzip"},
        };
        for (const Tool& tool : tools) {
            // A missing tool is noted and passed over, so the test can succeed on machines that
            // lack it.
            if (std::system(("command -v " + std::string(tool.Probe) + " >/dev/null 2>&1").c_str()) != 0) {
                std::printf("note: %s is missing (package %s), its check is skipped\n", tool.Probe, tool.Package);
                continue;
            }
            FILE* pipe = ::popen((tool.Command + " 2>&1").c_str(), "r");
            ASSERT_NE(pipe, nullptr);
            std::string output;
            char line[512];
            // The output is read to its end before pclose, so the tool cannot block on a full pipe
            // or be cut off.
            while (std::fgets(line, sizeof line, pipe))
                output += line;
            EXPECT_EQ(::pclose(pipe), 0) << tool.Command << "\n" << output;
            if (std::string(tool.Probe) != "zipinfo")
                continue;
            EXPECT_NE(output.find("caf\xC3\xA9.xhtml"), std::string::npos) << output;
            // zipinfo prints two lines about the archive before the entries, so the first entry
            // starts after the second newline.
            const size_t first = output.find('\n', output.find('\n') + 1) + 1;
            const std::string firstEntry = output.substr(first, output.find('\n', first) - first);
            if (mime) {
                EXPECT_TRUE(firstEntry.ends_with(" mimetype")) << output;
                EXPECT_NE(firstEntry.find(" stor "), std::string::npos) << output;
            } else {
                EXPECT_TRUE(firstEntry.ends_with(" META-INF/container.xml")) << output;
                // Flag bit 1 marks the deflated entries, which zipinfo reads as "maximum".
                EXPECT_NE(firstEntry.find(" defX "), std::string::npos) << output;
            }
        }
    }
}

// Large data is deflated in pieces on several threads; the pieces must join
// into one stream that every reader takes, across the pieces' seams.
TEST_F(ZipTest, LargeDataDeflatedInPiecesReadsBackWhole) {
    TBytes large;
    const TBytes noise = RandomBytes(3000, 7);
    // 13 << 19 is 6.5 MiB. The 40 bytes of noise start at a position below 2000, so they stay
    // inside its 3000, and the repeated text around them still compresses well.
    for (uint32_t i = 0; large.size() < (size_t{13} << 19); ++i)
        large += "<w:p><w:r><w:t>paragraph " + std::to_string(i) + "</w:t></w:r></w:p>" + noise.substr(i % 2000, 40);
    const std::string archive = Folder + "large.zip";
    TZipFile zip;
    ASSERT_TRUE(zip.Open(archive));
    ASSERT_TRUE(zip.AddData("word/document.xml", large));
    ASSERT_TRUE(zip.AddData("small.xml", "<small/>"));
    ASSERT_TRUE(zip.Finish());
    const TBytes bytes = ReadTextFile(archive);
    const std::vector<TZipDirectoryEntry> dir = Directory(bytes);
    ASSERT_EQ(dir.size(), 2u);
    EXPECT_EQ(dir[0].Crc32, Crc(large));
    EXPECT_LT(dir[0].CompressedSize, large.size() / 4);
    TUnpackedZip reader(ToImage(bytes), Folder + "out");
    // Compared as a truth value so that a mismatch does not print megabytes.
    EXPECT_TRUE(Read(reader, "word/document.xml") == large) << "the inflated entry differs";
    EXPECT_EQ(Read(reader, "small.xml"), "<small/>");
    TZipFile memory;
    ASSERT_TRUE(memory.OpenInMemory("large.zip"));
    ASSERT_TRUE(memory.AddData("word/document.xml", large));
    ASSERT_TRUE(memory.AddData("small.xml", "<small/>"));
    ASSERT_TRUE(memory.Finish());
    const TBytes inMemory(memory.Bytes().begin(), memory.Bytes().end());
    // Only the entries' times may differ from the file's bytes.
    EXPECT_EQ(inMemory.size(), bytes.size());
    if (std::system("command -v python3 >/dev/null 2>&1") == 0) {
        EXPECT_EQ(std::system(("python3 -m zipfile -t '" + archive + "' >/dev/null 2>&1").c_str()), 0);
    }
}

// Bytes deflated while they are made, given in blocks of any size, become
// the very entry AddData makes of the whole: the same pieces at the same
// seams, the same last piece, the same small-entry stream below the pieces.
TEST_F(ZipTest, DataDeflatedWhileMadeIsTheEntryOfTheWhole) {
    const TBytes noise = RandomBytes(3000, 11);
    TBytes all;
    // 9.5 MiB, enough for the largest case of 9 MiB and 12345 bytes.
    for (uint32_t i = 0; all.size() < (size_t{19} << 19); ++i)
        all += "<w:p><w:t>line " + std::to_string(i) + "</w:t></w:p>" + noise.substr(i % 2000, 30);
    // Size is set against pieces of 1 MiB: 4 MiB less one byte is still one stream, 4 MiB makes
    // four pieces, and 5 MiB and one byte leaves a last piece of a single byte. Block is how much
    // each Append gets; 3 MiB blocks cover 9 MiB and 12345 bytes in four calls, the last with
    // 12345.
    struct TCase {
        const char* What;
        size_t Size;
        size_t Block;
    } cases[] = {
        {"small, deflated as one stream", 300000, 4096},
        {"one byte short of the pieces", (size_t{4} << 20) - 1, 65536},
        {"exactly four pieces", size_t{4} << 20, size_t{1} << 20},
        {"one byte past a seam", (size_t{5} << 20) + 1, 777777},
        {"a block far larger than a piece", (size_t{9} << 20) + 12345, size_t{3} << 20},
    };
    // The entry's times are the only bytes that may differ.
    auto withoutTimes = [](TBytes archive) {
        // The end record is the last 22 bytes as there is no comment, and its offset 16 holds
        // where the directory starts.
        const size_t end = archive.size() - 22;
        const size_t directory = static_cast<uint8_t>(archive[end + 16]) |
                                 static_cast<size_t>(static_cast<uint8_t>(archive[end + 17])) << 8 |
                                 static_cast<size_t>(static_cast<uint8_t>(archive[end + 18])) << 16 |
                                 static_cast<size_t>(static_cast<uint8_t>(archive[end + 19])) << 24;
        // Time and date fill four bytes at offset 10 of the local header and at offset 12 of the
        // central record. This covers archives of one entry, whose header starts at 0.
        std::fill_n(archive.begin() + 10, 4, '\0');
        std::fill_n(archive.begin() + static_cast<std::ptrdiff_t>(directory) + 12, 4, '\0');
        return archive;
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        const std::string_view data(all.data(), c.Size);
        TZipFile whole;
        ASSERT_TRUE(whole.OpenInMemory("whole.zip"));
        ASSERT_TRUE(whole.AddData("word/document.xml", data));
        ASSERT_TRUE(whole.Finish());
        TZipFile made;
        ASSERT_TRUE(made.OpenInMemory("made.zip"));
        TDeflatingEntry entry;
        for (size_t at = 0; at < data.size(); at += c.Block)
            entry.Append(data.substr(at, c.Block));
        EXPECT_EQ(entry.Size(), c.Size);
        ASSERT_TRUE(made.AddData("word/document.xml", entry));
        ASSERT_TRUE(made.Finish());
        const TBytes a(whole.Bytes().begin(), whole.Bytes().end());
        const TBytes b(made.Bytes().begin(), made.Bytes().end());
        ASSERT_EQ(a.size(), b.size());
        EXPECT_TRUE(withoutTimes(a) == withoutTimes(b)) << "the archives differ";
    }
}

// An entry given up before it is packed stops its helpers.
TEST_F(ZipTest, AnEntryGivenUpWhileDeflatingStopsItsHelpers) {
    const TBytes noise = RandomBytes(1 << 20, 5);
    auto entry = std::make_unique<TDeflatingEntry>();
    for (int i = 0; i < 12; ++i)
        entry->Append(noise);
    // 12 MiB were given and no AddData takes them; the test has passed once this destruction
    // returns.
    entry.reset();
}
