/*
 * Checks a cache file that keeps font face traits between starts, each entry good for one font
 * file and face index while the file's size and time stay the same. List plays one start: it opens
 * the cache file, asks for a face and saves. Traits turns to the given reader when it has no valid
 * entry, so the count in Reads and the traits returned show together where an answer came from.
 */
#include "platform/FaceTraitsCache.h"

#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace platform;

namespace {

const TListedFaceTraits kRoman{true, {0, 238, 204}, 0x12, false};
const TListedFaceTraits kOther{true, {2}, 0x52, true};

// A scratch folder per test with a stand-in font file: the cache looks only
// at the file's size and time, and the traits come from the test's reader.
class FaceTraitsCacheTest : public ::testing::Test {
protected:
    // The folder is named after the test and emptied first, so neither another test nor an earlier
    // run leaves a cache file that would spare a read.
    void SetUp() override {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        Folder = ScratchFolder() / (std::string("traits-") + test->name());
        std::filesystem::remove_all(Folder);
        std::filesystem::create_directories(Folder);
        Font = (Folder / "face.ttf").string();
        Cache = (Folder / "faces.cache").string();
        WriteTextFile(Font, "not really a font");
    }

    // What one start lists of the font file, counting the faces read.
    TListedFaceTraits List(const std::string& cacheFile, const TListedFaceTraits& fresh, int32_t index = 0) {
        // Built anew on each call, so nothing passes from one start to the next except through the
        // cache file.
        TFaceTraitsCache cache(cacheFile);
        const TListedFaceTraits got = cache.Traits(Font, index, Reading(fresh));
        Saved = cache.Save();
        return got;
    }

    // A reader of the traits that counts its reads.
    std::function<TListedFaceTraits()> Reading(const TListedFaceTraits& traits) {
        return [this, traits] {
            ++Reads;
            return traits;
        };
    }

    std::filesystem::path Folder;
    std::string Font, Cache;
    int Reads = 0;
    bool Saved = false;
};

void SetModified(const std::string& path, const timespec& when) {
    const timespec times[2] = {when, when};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

timespec Modified(const std::string& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mtim;
}

// A cache file with a correct header over the given body, for damage that
// the checksum does not catch.
std::string CacheFileOf(const std::string& body, uint32_t version = 1) {
    // Writes the low byte first: 2 becomes 02 00 00 00.
    auto put32 = [](std::string& out, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    std::string file = "QULFACES";
    put32(file, version);
    // The checksum covers the body alone, so a file with version 2 still carries a matching one
    // and has to be refused for its version.
    put32(file, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
    return file + body;
}

} // namespace

TEST_F(FaceTraitsCacheTest, KeptTraitsServeUntilTheFontFileChanges) {
    struct Case { const char* Why; std::function<void(const std::string&)> Change; bool ReadAgain; };
    for (const Case& c : std::vector<Case>{
             {"unchanged", [](const std::string&) {}, false},
             {"grown by a byte", [](const std::string& f) { WriteTextFile(f, "not really a font!"); }, true},
             {"same size, a nanosecond later",
              [](const std::string& f) {
                  timespec t = Modified(f);
                  // Wraps 999,999,999 to 0, as the nanosecond field must stay below 1,000,000,000;
                  // the time differs either way.
                  t.tv_nsec = (t.tv_nsec + 1) % 1'000'000'000;
                  SetModified(f, t);
              },
              true},
             {"same size, an earlier time", [](const std::string& f) { SetModified(f, {1'000'000, 5}); }, true}}) {
        SCOPED_TRACE(c.Why);
        // Each case begins without a cache file and with the original font text, whatever the case
        // before did to them.
        std::filesystem::remove(Cache);
        WriteTextFile(Font, "not really a font");
        Reads = 0;
        EXPECT_EQ(List(Cache, kRoman), kRoman);
        EXPECT_EQ(Reads, 1);
        c.Change(Font);
        EXPECT_EQ(List(Cache, kOther), c.ReadAgain ? kOther : kRoman);
        EXPECT_EQ(Reads, c.ReadAgain ? 2 : 1);
        // What was read again is what the next start is given.
        EXPECT_EQ(List(Cache, kRoman), c.ReadAgain ? kOther : kRoman);
        EXPECT_EQ(Reads, c.ReadAgain ? 2 : 1);
    }
}

TEST_F(FaceTraitsCacheTest, KeepsEachFaceOfACollectionAndWhatIsNotListed) {
    // Default traits stand for a face that is not listed. They are kept like the others; otherwise
    // such a face would be read again at each start.
    const TListedFaceTraits notListed{};
    EXPECT_EQ(List(Cache, kRoman, 0), kRoman);
    {
        TFaceTraitsCache cache(Cache);
        EXPECT_EQ(cache.Traits(Font, 0, Reading(kOther)), kRoman);
        EXPECT_EQ(cache.Traits(Font, 1, Reading(notListed)), notListed);
        EXPECT_TRUE(cache.Save());
    }
    EXPECT_EQ(Reads, 2) << "the second face only";
    TFaceTraitsCache cache(Cache);
    EXPECT_EQ(cache.Traits(Font, 1, Reading(kOther)), notListed);
    EXPECT_EQ(cache.Traits(Font, 0, Reading(kOther)), kRoman);
    EXPECT_EQ(Reads, 2);
}

TEST_F(FaceTraitsCacheTest, FacesNoLongerAskedForAreDropped) {
    const std::string second = (Folder / "second.ttf").string();
    WriteTextFile(second, "another");
    {
        TFaceTraitsCache cache(Cache);
        cache.Traits(Font, 0, [] { return kRoman; });
        cache.Traits(second, 0, [] { return kOther; });
        ASSERT_TRUE(cache.Save());
    }
    // Save writes just the faces asked for through its own cache object, so this start drops the
    // entry of the second file.
    EXPECT_EQ(List(Cache, kOther), kRoman) << "only the first file is listed now";
    TFaceTraitsCache cache(Cache);
    EXPECT_EQ(cache.Traits(second, 0, Reading(kRoman)), kRoman);
    EXPECT_EQ(Reads, 1) << "the second file is read again";
}

TEST_F(FaceTraitsCacheTest, DamagedOrForeignCacheIsReadAsEmptyAndReplaced) {
    List(Cache, kRoman);
    const std::string good = ReadTextFile(Cache);
    // The header takes 16 bytes: 8 of magic, 4 of version and 4 of checksum. The rest is the body.
    ASSERT_GT(good.size(), 16u);
    const std::string body = good.substr(16);

    struct Case { std::string Why; std::string Bytes; };
    // Bodies passed through CacheFileOf get a matching checksum, so the parsing has to refuse
    // them. Literals with zero bytes are given their length, as the string would otherwise end at
    // the first zero. A body starting 02 00 00 00 counts two entries where one may follow. The
    // three character sets of kRoman end the body with 3 * 4 = 12 bytes, so the byte 13 from the
    // end belongs to their count.
    std::vector<Case> cases{
        {"empty", ""},
        {"text", "font list\n"},
        {"foreign magic", "XULFACES" + good.substr(8)},
        {"a later version", CacheFileOf(body, 2)},
        {"a flipped bit in the traits", good.substr(0, good.size() - 1) + char(good.back() ^ 1)},
        {"a byte after the last entry", CacheFileOf(body + '\0')},
        {"a count past the file", CacheFileOf(std::string("\xFF\xFF\xFF\x7F", 4) + body.substr(4))},
        {"a path longer than the file", CacheFileOf(std::string("\x01\0\0\0\xFF\x0F\0\0", 8) + body.substr(8))},
        {"two entries counted, one there", CacheFileOf(std::string("\x02\0\0\0", 4) + body.substr(4))},
        {"the same face twice", CacheFileOf(std::string("\x02\0\0\0", 4) + body.substr(4) + body.substr(4))},
        {"a character set past a byte", CacheFileOf(body.substr(0, body.size() - 4) + std::string("\0\x01\0\0", 4))},
        {"more character sets than bytes",
         CacheFileOf(body.substr(0, body.size() - 13) + char(4) + body.substr(body.size() - 12))},
    };
    for (size_t size = 0; size < good.size(); ++size)
        cases.push_back({"cut after " + std::to_string(size) + " bytes", good.substr(0, size)});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Why);
        WriteTextFile(Cache, c.Bytes);
        Reads = 0;
        EXPECT_EQ(List(Cache, kRoman), kRoman);
        EXPECT_EQ(Reads, 1) << "nothing of it is trusted";
        EXPECT_TRUE(Saved);
        // Equal to the byte, so the saved file may depend on nothing but the font file and its
        // traits; a time of saving in it would fail here.
        EXPECT_EQ(ReadTextFile(Cache), good) << "a sound file takes its place";
    }
}

TEST_F(FaceTraitsCacheTest, AnUnwritableFolderOnlyMeansNoCache) {
    // A folder below a file cannot be made, whoever runs the test.
    const std::string blocked = (Folder / "face.ttf" / "faces.cache").string();
    EXPECT_EQ(List(blocked, kRoman), kRoman);
    EXPECT_FALSE(Saved);
    EXPECT_EQ(List(blocked, kOther), kOther);
    EXPECT_EQ(Reads, 2);
    EXPECT_EQ(List("", kRoman), kRoman) << "no file named";
    EXPECT_TRUE(Saved);
    EXPECT_EQ(Reads, 3);
}

TEST_F(FaceTraitsCacheTest, AFontFileThatIsGoneIsReadEveryTime) {
    std::filesystem::remove(Font);
    EXPECT_EQ(List(Cache, kRoman), kRoman);
    // With no size and time to compare, the first start's traits cannot be shown to be current, so
    // the reader is asked again.
    EXPECT_EQ(List(Cache, kOther), kOther);
    EXPECT_EQ(Reads, 2);
}
