/*
 * Checks TMemory, a growable byte buffer, through its size, capacity, content and block address.
 * Growth takes a capacity of 128 bytes or a larger power of two, Reserve and ShrinkToFit set an
 * exact one, and emptying a filled buffer frees the block. Some tests replace the allocator
 * through SetBlockRealloc to make growth fail, and then expect the bytes to be still in place.
 * Helpers fill a buffer with a known pattern and read it back as a vector, so content is compared
 * whole. The file tests work in a temporary folder that is removed after the test.
 */
#include "foundation/base/Memory.h"

#include "foundation/base/Errors.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using TBytes = std::vector<uint8_t>;

TBytes Bytes(const TMemory& m) { return TBytes(m.Data(), m.Data() + m.Size()); }

void Fill(TMemory& m, const TBytes& bytes) { m.SetData(bytes.data(), static_cast<int32_t>(bytes.size())); }

// The pattern is 1, 8, 15 and so on, wrapping at 256 (index 37 holds 260 - 256 = 4). As 7 is odd,
// a value comes back only after 256 bytes, so content shifted by a few places does not compare
// equal. A shorter sequence is the beginning of a longer one.
TBytes Sequence(int n) {
    TBytes bytes(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(i * 7 + 1);
    return bytes;
}

// Every growth fails while one of these lives.
class TOutOfMemory {
public:
    // SetBlockRealloc returns the function it replaces; keeping that lets the destructor put it
    // back even when a test leaves the scope early. Objects of this type must end in the reverse
    // order of their creation, as scopes do.
    TOutOfMemory() : m_previous(SetBlockRealloc([](void*, std::size_t) -> void* { return nullptr; })) {}
    ~TOutOfMemory() { SetBlockRealloc(m_previous); }

private:
    TBlockRealloc m_previous;
};

}  // namespace

TEST(MemoryTest, GrowthDoublesFrom128AndShrinkingKeepsTheBlock) {
    struct Step { int32_t Size; int32_t Capacity; const char* Why; };
    TMemory m;
    EXPECT_EQ(m.Capacity(), 0);
    EXPECT_EQ(m.Data(), nullptr);
    // The rows run on one buffer, so a row starts from the capacity the row before it left: 1000
    // is reached from 256 by way of 512, and 10 keeps 1024 only because 1000 was there first.
    for (const Step& s : std::vector<Step>{
             {1, 128, "first block is 128 bytes"},
             {128, 128, "exactly full"},
             {129, 256, "one byte over doubles"},
             {256, 256, "a power of two is kept"},
             {1000, 1024, "doubles until it fits"},
             {10, 1024, "shrinking keeps the block"},
             {0, 0, "emptying frees"},
             {5, 128, "growth after emptying starts again at 128"},
             {(1 << 20) + 1, 1 << 21, "large sizes stay powers of two"}}) {
        SCOPED_TRACE(s.Why);
        m.SetSize(s.Size);
        EXPECT_EQ(m.Size(), s.Size);
        EXPECT_EQ(m.Capacity(), s.Capacity);
        EXPECT_EQ(m.Data() == nullptr, s.Capacity == 0);
    }
}

TEST(MemoryTest, ReserveAndShrinkToFitSizeTheBlockExactly) {
    struct Step { const char* Op; int32_t Arg; int32_t Size; int32_t Capacity; const char* Why; };
    TMemory m;
    const TBytes bytes = Sequence(302); // the longest fill below
    // These rows also build on one another. Growth from an exact 300 goes to 512, the next power
    // of two, not to twice 300; the same rule takes 301 to 512 after the shrink.
    for (const Step& s : std::vector<Step>{
             {"reserve", 300, 0, 300, "an empty buffer takes exactly the room asked for"},
             {"fill", 300, 300, 300, "filling to the reserved size does not regrow"},
             {"reserve", 200, 300, 300, "less room than held changes nothing"},
             {"fill", 301, 301, 512, "past the room, growth follows the power-of-two rule"},
             {"shrink", 0, 301, 301, "shrinking leaves exactly the bytes in use"},
             {"fill", 302, 302, 512, "and growth after it follows the rule again"},
             {"fill", 0, 0, 0, "emptying still frees"},
             {"reserve", 50, 0, 50, "room without bytes"},
             {"shrink", 0, 0, 0, "shrinking an empty buffer frees its block"}}) {
        SCOPED_TRACE(s.Why);
        if (std::string(s.Op) == "reserve")
            m.Reserve(s.Arg);
        else if (std::string(s.Op) == "shrink")
            m.ShrinkToFit();
        else
            m.SetData(bytes.data(), s.Arg);
        EXPECT_EQ(m.Size(), s.Size);
        EXPECT_EQ(m.Capacity(), s.Capacity);
        EXPECT_EQ(m.Data() == nullptr, s.Capacity == 0);
        EXPECT_EQ(Bytes(m), TBytes(bytes.begin(), bytes.begin() + s.Size));
    }
}

TEST(MemoryTest, ReserveAndShrinkToFitSurviveAFailingAllocator) {
    TMemory m;
    Fill(m, Sequence(200));
    {
        // The inner scope ends the failing allocator before the content is compared and before the
        // last Reserve, whose exception thus comes from its argument alone.
        TOutOfMemory out;
        EXPECT_THROW(m.Reserve(4096), std::bad_alloc);
        EXPECT_EQ(m.Capacity(), 256) << "a failed reserve leaves the block";
        // ShrinkToFit does not throw where Reserve does: the bytes are still held in the larger
        // block, whereas a Reserve that returned normally would promise room that is not there.
        m.ShrinkToFit();
        EXPECT_EQ(m.Capacity(), 256) << "a shrink that cannot be had keeps the block";
    }
    EXPECT_EQ(Bytes(m), Sequence(200));
    EXPECT_THROW(m.Reserve(-1), std::out_of_range);
}

TEST(MemoryTest, ShrinkingPassesTheGrownBlockToTheNextBuffer) {
    struct Case { int32_t Filled, Reserved; bool NextOwnsOne; int32_t Largest; bool Passed; const char* Why; };
    // 300 bytes sit in a block of 512 after growth, so a limit of 256 frees the block and a limit
    // of 65536 passes it. 256 bytes fill their block exactly and leave nothing to hand over.
    for (const Case& c : std::vector<Case>{
             {300, 0, false, 1 << 16, true, "the grown block goes to the next buffer, emptied"},
             {0, 50, false, 1 << 16, true, "room without bytes goes too, and nothing is left to copy"},
             {300, 0, true, 1 << 16, false, "a next buffer with a block of its own keeps it"},
             {300, 0, false, 256, false, "a block above the largest passed is freed"},
             {256, 0, false, 1 << 16, false, "a block already exact has nothing to pass"},
             {0, 0, false, 1 << 16, false, "an empty buffer has no block"}}) {
        SCOPED_TRACE(c.Why);
        TMemory done, next;
        if (c.Reserved > 0)
            done.Reserve(c.Reserved);
        // Filling with no bytes must leave the 50 reserved bytes in place; if it freed them, grown
        // would be null and the later check that done has left it would compare null with null.
        Fill(done, Sequence(c.Filled));
        if (c.NextOwnsOne)
            next.Reserve(10);
        const uint8_t* grown = done.Data();
        const int32_t grownCapacity = done.Capacity();
        done.ShrinkToFitPassingBlock(next, c.Largest);
        EXPECT_EQ(Bytes(done), Sequence(c.Filled)) << "the bytes stay";
        EXPECT_EQ(done.Capacity(), c.Filled) << "in a block of their own size";
        EXPECT_EQ(next.Size(), 0);
        if (c.Passed) {
            EXPECT_EQ(next.Data(), grown);
            EXPECT_EQ(next.Capacity(), grownCapacity);
            EXPECT_NE(done.Data(), grown);
        } else {
            EXPECT_EQ(next.Capacity(), c.NextOwnsOne ? 10 : 0);
        }
        Fill(next, Sequence(200));
        EXPECT_EQ(Bytes(next), Sequence(200)) << "the next buffer fills as any other";
    }
}

TEST(MemoryTest, TheNextBufferFillsTheRoomItWasPassedWithoutGrowing) {
    TMemory m, next;
    Fill(m, Sequence(300));
    m.ShrinkToFitPassingBlock(next, 1 << 16);
    const uint8_t* room = next.Data();
    Fill(next, Sequence(512));
    EXPECT_EQ(next.Data(), room);
    EXPECT_EQ(next.Capacity(), 512);
    m.ShrinkToFitPassingBlock(m, 1 << 16);
    EXPECT_EQ(Bytes(m), Sequence(300)) << "a buffer does not pass its block to itself";
}

TEST(MemoryTest, PassingTheBlockSurvivesAFailingAllocator) {
    TMemory done, next;
    Fill(done, Sequence(300));
    const uint8_t* block = done.Data();
    {
        TOutOfMemory out;
        // The exact block has to be obtained before the grown one is given away. With that
        // allocation failing, done keeps all 512 bytes of room, next gets nothing and no exception
        // leaves the call.
        done.ShrinkToFitPassingBlock(next, 1 << 16);
    }
    EXPECT_EQ(done.Data(), block) << "without an exact block the bytes stay where they are";
    EXPECT_EQ(Bytes(done), Sequence(300));
    EXPECT_EQ(done.Capacity(), 512);
    EXPECT_EQ(next.Data(), nullptr);
}

TEST(MemoryTest, GrowingAndShrinkingKeepTheBytes) {
    TMemory m;
    const TBytes start = Sequence(100);
    Fill(m, start);
    m.SetSize(1000);
    EXPECT_EQ(TBytes(m.Data(), m.Data() + 100), start);
    m.SetSize(10);
    EXPECT_EQ(Bytes(m), TBytes(start.begin(), start.begin() + 10));
}

TEST(MemoryTest, AppendsStoreLittleEndian) {
    TMemory m;
    m.AppendByte(0xAB);
    m.AppendWord(0x1234);
    m.AppendDWord(0xDEADBEEF);
    const uint8_t tail[] = {9, 8};
    m.Append(tail, 2);
    TMemory other;
    other.AppendByte(0x77);
    m.AppendMemory(other);
    EXPECT_EQ(Bytes(m), (TBytes{0xAB, 0x34, 0x12, 0xEF, 0xBE, 0xAD, 0xDE, 9, 8, 0x77}));
    EXPECT_EQ(m.Capacity(), 128);
}

TEST(MemoryTest, InsertDeleteAndReadAt) {
    TMemory m;
    Fill(m, {1, 2, 3, 4, 5});
    const uint8_t two[] = {8, 9};
    m.Insert(two, 5, 2);
    EXPECT_EQ(Bytes(m), (TBytes{1, 2, 3, 4, 5, 8, 9})) << "insert at Size appends";
    m.Insert(two, 0, 2);
    EXPECT_EQ(Bytes(m), (TBytes{8, 9, 1, 2, 3, 4, 5, 8, 9}));
    // Position 4 counts bytes of the present content, 8 9 1 2 3 4 5 8 9, so the pair lands before
    // the 3. The Delete below then removes four bytes from position 2: 1 2 8 9.
    m.Insert(two, 4, 2);
    EXPECT_EQ(Bytes(m), (TBytes{8, 9, 1, 2, 8, 9, 3, 4, 5, 8, 9}));
    m.Delete(2, 4);
    EXPECT_EQ(Bytes(m), (TBytes{8, 9, 3, 4, 5, 8, 9}));
    uint8_t out[3] = {};
    m.ReadAt(out, 2, 3);
    EXPECT_EQ(TBytes(out, out + 3), (TBytes{3, 4, 5}));
    m.Delete(0, m.Size());
    EXPECT_EQ(m.Size(), 0);
    EXPECT_EQ(m.Capacity(), 0) << "deleting everything frees the block";
    EXPECT_EQ(m.Data(), nullptr);
}

TEST(MemoryTest, InsertAcrossACapacityStepMovesTheTail) {
    TMemory m;
    const TBytes start = Sequence(128);
    Fill(m, start);
    const TBytes middle = {0xF0, 0xF1, 0xF2};
    // 131 bytes no longer fit in 128, so the block grows while the 68 bytes from position 60 on
    // move up by three.
    m.Insert(middle.data(), 60, 3);
    TBytes expected = start;
    expected.insert(expected.begin() + 60, middle.begin(), middle.end());
    EXPECT_EQ(Bytes(m), expected);
    EXPECT_EQ(m.Capacity(), 256);
}

// A source inside the buffer itself must survive the block moving as it grows.
TEST(MemoryTest, SourcesInsideTheOwnBlock) {
    const TBytes start = Sequence(100);
    {
        SCOPED_TRACE("AppendMemory of itself doubles the content");
        TMemory m;
        Fill(m, start);
        // 200 bytes exceed the block of 128. Both the source address and its length belong to the
        // buffer being changed, so the old content must stay readable until it is copied, and the
        // length is the one before the growth.
        m.AppendMemory(m);
        TBytes expected = start;
        expected.insert(expected.end(), start.begin(), start.end());
        EXPECT_EQ(Bytes(m), expected);
    }
    {
        SCOPED_TRACE("Insert of its own tail ahead of itself");
        TMemory m;
        Fill(m, start);
        // Two things happen to the source at once: growth to 150 bytes may move the block, and
        // opening the gap at 10 shifts the bytes from 50 on. The inserted bytes must still be the
        // original ones.
        m.Insert(m.Data() + 50, 10, 50);
        TBytes expected = start;
        expected.insert(expected.begin() + 10, start.begin() + 50, start.end());
        EXPECT_EQ(Bytes(m), expected);
    }
    {
        SCOPED_TRACE("SetData from its own middle");
        TMemory m;
        Fill(m, start);
        // Source and target overlap (bytes 10 to 29 go to 0 to 19), so a plain memcpy would not
        // do.
        m.SetData(m.Data() + 10, 20);
        EXPECT_EQ(Bytes(m), TBytes(start.begin() + 10, start.begin() + 30));
    }
    {
        SCOPED_TRACE("Assign to itself");
        TMemory m;
        Fill(m, start);
        m.Assign(m);
        EXPECT_EQ(Bytes(m), start);
    }
}

TEST(MemoryTest, AssignCopiesAndSetDataReplaces) {
    TMemory a, b;
    Fill(a, Sequence(300));
    b.Assign(a);
    EXPECT_EQ(Bytes(b), Sequence(300));
    EXPECT_EQ(b.Capacity(), 512);
    TMemory empty;
    b.Assign(empty);
    EXPECT_EQ(b.Size(), 0);
    EXPECT_EQ(b.Data(), nullptr);
}

TEST(MemoryTest, AttachTakesOwnershipOfTheBlock) {
    TMemory m;
    Fill(m, Sequence(10));
    // The block comes from malloc because the buffer takes it over and later resizes or frees it;
    // the test itself does not free it.
    auto* block = static_cast<uint8_t*>(std::malloc(100));
    std::memset(block, 0x5A, 100);
    m.Attach(block, 100);
    EXPECT_EQ(m.Data(), block);
    EXPECT_EQ(m.Size(), 100);
    EXPECT_EQ(m.Capacity(), 100);
    m.AppendByte(1);
    EXPECT_EQ(m.Capacity(), 128) << "growth from an attached block follows the rule";
    EXPECT_EQ(m.Data()[99], 0x5A);

    // A zero-length block is owned too (the sanitizer run checks it is freed).
    m.Attach(static_cast<uint8_t*>(std::malloc(1)), 0);
    EXPECT_EQ(m.Size(), 0);
    m.AppendByte(3);
    EXPECT_EQ(Bytes(m), TBytes{3});

    // Attaching the buffer's own block must not free it.
    m.Attach(m.Data(), 1);
    EXPECT_EQ(Bytes(m), TBytes{3});
}

TEST(MemoryTest, ObjectRecords) {
    TMemory m;
    AppendObjectRecord(m, 23, 2);
    // A record is eight bytes: 0, the first number, 0, the second number in four bytes with the
    // low one first, then 1. Thus 0x01020304 below appears as 4 3 2 1.
    EXPECT_EQ(Bytes(m), (TBytes{0x00, 0x17, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01}));
    m.SetData("abcd", 4);
    InsertObjectRecord(m, 2, 26, 0x01020304);
    EXPECT_EQ(Bytes(m), (TBytes{'a', 'b', 0, 26, 0, 4, 3, 2, 1, 1, 'c', 'd'}));
    EXPECT_THROW(InsertObjectRecord(m, 13, 1, 1), std::out_of_range);
    EXPECT_EQ(m.Size(), 12);
}

TEST(MemoryTest, GrowBufferWorksOnAnOutsideBlock) {
    TMemory m;
    Fill(m, {1, 2, 3});
    const TBytes start = Sequence(100);
    auto* block = static_cast<uint8_t*>(std::malloc(100));
    std::memcpy(block, start.data(), 100);
    int32_t capacity = 100;

    // GrowBuffer is static and changes the caller's pointer and capacity, so a copy of the old
    // address must not be used after it. 150 bytes take the capacity past 128 to 256.
    m.GrowBuffer(block, capacity, 150);
    EXPECT_EQ(capacity, 256);
    EXPECT_EQ(TBytes(block, block + 100), start);

    m.GrowBuffer(block, capacity, 20);
    EXPECT_EQ(capacity, 256) << "shrinking keeps the block";
    EXPECT_EQ(TBytes(block, block + 20), TBytes(start.begin(), start.begin() + 20));

    m.GrowBuffer(block, capacity, 0);
    EXPECT_EQ(capacity, 0);
    EXPECT_EQ(block, nullptr);

    TMemory::GrowBuffer(block, capacity, 1);
    EXPECT_EQ(capacity, 128) << "a null block gets a fresh one";
    std::free(block);

    EXPECT_EQ(Bytes(m), (TBytes{1, 2, 3})) << "the buffer it runs on is left alone";
    EXPECT_EQ(m.Capacity(), 128);
}

TEST(MemoryTest, OutOfRangeArgumentsThrowAndLeaveTheBuffer) {
    struct Case { const char* Why; std::function<void(TMemory&)> Call; };
    uint8_t scratch[64] = {};
    // The buffer holds 10 bytes, so 8 + 3 and 5 + 6 overrun it by one. 5 + INT32_MAX does not fit
    // in 32 bits and would turn negative in a wrapped sum, slipping past a simple comparison with
    // the size. Insert accepts position 10, since inserting at Size appends, but not 11.
    for (const Case& c : std::vector<Case>{
             {"read past the end", [&](TMemory& m) { m.ReadAt(scratch, 8, 3); }},
             {"read before the start", [&](TMemory& m) { m.ReadAt(scratch, -1, 1); }},
             {"read of a negative length", [&](TMemory& m) { m.ReadAt(scratch, 0, -1); }},
             {"read whose end wraps", [&](TMemory& m) { m.ReadAt(scratch, 5, INT32_MAX); }},
             {"delete past the end", [](TMemory& m) { m.Delete(5, 6); }},
             {"delete of a negative length", [](TMemory& m) { m.Delete(2, -1); }},
             {"delete before the start", [](TMemory& m) { m.Delete(-1, 2); }},
             {"insert behind the end", [&](TMemory& m) { m.Insert(scratch, 11, 1); }},
             {"insert before the start", [&](TMemory& m) { m.Insert(scratch, -1, 1); }},
             {"insert of a negative length", [&](TMemory& m) { m.Insert(scratch, 0, -4); }},
             {"append of a negative length", [&](TMemory& m) { m.Append(scratch, -1); }},
             {"negative size", [](TMemory& m) { m.SetSize(-1); }},
             {"negative SetData", [&](TMemory& m) { m.SetData(scratch, -2); }},
             {"append of own bytes past the end", [](TMemory& m) { m.Append(m.Data() + 5, 6); }}}) {
        SCOPED_TRACE(c.Why);
        TMemory m;
        Fill(m, Sequence(10));
        EXPECT_THROW(c.Call(m), std::out_of_range);
        EXPECT_EQ(Bytes(m), Sequence(10));
        EXPECT_EQ(m.Capacity(), 128);
    }
}

TEST(MemoryTest, SizesBeyond32BitsAreRefused) {
    TMemory m;
    Fill(m, Sequence(10));
    uint8_t byte = 0;
    EXPECT_THROW(m.Append(&byte, INT32_MAX), std::length_error);
    // 10 + (INT32_MAX - 9) is INT32_MAX + 1, the smallest total that is too large. The source is a
    // single byte, so the check must come before the bytes are read.
    EXPECT_THROW(m.Insert(&byte, 0, INT32_MAX - 9), std::length_error);
    EXPECT_EQ(Bytes(m), Sequence(10));

    int32_t capacity = -1;
    uint8_t* block = nullptr;
    EXPECT_THROW(TMemory::GrowBuffer(block, capacity, 10), std::out_of_range);
}

TEST(MemoryTest, FailedAllocationLeavesTheBufferAsItWas) {
    TMemory m;
    // 128 bytes fill the block to the brim, so a single further byte already needs an allocation.
    Fill(m, Sequence(128));
    const uint8_t* before = m.Data();
    uint8_t* block = static_cast<uint8_t*>(std::malloc(100));
    int32_t capacity = 100;
    {
        TOutOfMemory exhausted;
        EXPECT_THROW(m.AppendByte(1), std::bad_alloc);
        EXPECT_THROW(m.SetSize(5000), std::bad_alloc);
        EXPECT_THROW(AppendObjectRecord(m, 23, 2), std::bad_alloc);
        EXPECT_THROW(TMemory::GrowBuffer(block, capacity, 101), std::bad_alloc);
        m.SetSize(50);  // shrinking needs no memory
    }
    EXPECT_EQ(m.Data(), before);
    EXPECT_EQ(m.Size(), 50);
    EXPECT_EQ(m.Capacity(), 128);
    const TBytes start = Sequence(128);
    EXPECT_EQ(Bytes(m), TBytes(start.begin(), start.begin() + 50));
    EXPECT_EQ(capacity, 100);
    std::free(block);
    m.AppendByte(1);  // and it grows again once memory is back
    EXPECT_EQ(m.Size(), 51);
}

class MemoryFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process number and the test's name keep runs and tests that go on at the same time
        // out of one another's folders.
        m_dir = std::filesystem::temp_directory_path() /
                ("quillane-memory-" + std::to_string(::getpid()) + "-" + info->name());
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }
    std::string PathOf(const char* name) const { return (m_dir / name).string(); }

    std::filesystem::path m_dir;
};

TEST_F(MemoryFileTest, SaveAndLoadRoundTrip) {
    const std::string path = PathOf("bytes.bin");
    TMemory out;
    Fill(out, Sequence(1000));
    out.SaveToFile(path);
    EXPECT_EQ(std::filesystem::file_size(path), 1000u);

    TMemory in;
    Fill(in, Sequence(3));
    in.LoadFromFile(path);
    EXPECT_EQ(Bytes(in), Sequence(1000));
    EXPECT_EQ(in.Capacity(), 1024);

    // The file holds 1000 bytes at this point; an empty buffer with no block must still cut it to
    // 0.
    TMemory empty;
    empty.SaveToFile(path);
    EXPECT_EQ(std::filesystem::file_size(path), 0u) << "saving truncates";
    in.LoadFromFile(path);
    EXPECT_EQ(in.Size(), 0);
}

TEST_F(MemoryFileTest, FilesThatCannotBeReadOrWrittenAbort) {
    TMemory m;
    Fill(m, Sequence(10));
    EXPECT_THROW(m.LoadFromFile(PathOf("missing.bin")), EAbort);
    EXPECT_EQ(Bytes(m), Sequence(10)) << "a file that cannot be opened leaves the buffer";
    EXPECT_THROW(m.SaveToFile(PathOf("no/such/folder.bin")), EAbort);

    struct stat info {};
    ASSERT_EQ(::stat(m_dir.c_str(), &info), 0);
    // The size reported for a folder depends on the file system. With 0 there would be nothing to
    // read and so nothing to fall short, hence the condition.
    if (info.st_size > 0) {
        EXPECT_THROW(m.LoadFromFile(m_dir.string()), EAbort) << "a folder reads short";
    }
    // On Linux, writes to this device fail for lack of space, but buffered output may notice only
    // when it is flushed, so success cannot be judged from the write call alone.
    if (std::filesystem::exists("/dev/full")) {
        EXPECT_THROW(m.SaveToFile("/dev/full"), EAbort) << "a device that takes no bytes";
    }
}
