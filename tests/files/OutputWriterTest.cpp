/*
 * Drives the output writer, which gathers small pieces in one shared buffer and sends them on as
 * blocks. The fixture opens a real file, and its observer notes the size of each block in Writes,
 * so tests can check both the split into blocks and the bytes on disk. What is still in the buffer
 * reaches the file through FlushOutputBuffer, so tests flush before they read the file back. A
 * fault hook fakes write errors, and a memory target takes the place of the file.
 */
#include "FilesTestSupport.h"

#include "files/OutputWriter.h"
#include "foundation/base/Errors.h"

#include <fcntl.h>

namespace {

class OutputWriterTest : public FilesTest {
protected:
    void SetUp() override {
        FilesTest::SetUp();
        // The buffer is shared and LargeItemGrowsTheBuffer enlarges it, so the size is set again
        // for each test; the expected block sizes depend on it.
        OutputBuffer().SetSize(kOutputBufferSize);
        OutputWriteHooks().Observer = [this](int32_t count) { Writes.push_back(count); };
        Context.Doc = &NewDoc();
        Context.Fd = ::open((Folder + "out.bin").c_str(), O_RDWR | O_CREAT, 0600);
        Context.FileName = Folder + "out.bin";
    }
    void TearDown() override {
        // The observer holds this fixture, and a fault hook can refer to locals of a finished
        // test, so the hooks go before anything else is torn down.
        OutputWriteHooks() = {};
        ::close(Context.Fd);
        FilesTest::TearDown();
    }
    TDocWriteContext Context;
    std::vector<int32_t> Writes;
};

TEST_F(OutputWriterTest, PiecesThatDoNotFitFlushFirst) {
    const std::string piece(1000, 'p');
    // Rounded down, because a piece is not split: the first block takes this many whole pieces,
    // and the other 35 make the block of 35,000 bytes.
    const int32_t perBlock = kOutputBufferSize / 1000;
    for (int i = 0; i < perBlock + 35; ++i)
        WriteOutBytes(piece.data(), 1000, Context);
    FlushOutputBuffer(Context);
    EXPECT_EQ(Writes, (std::vector<int32_t>{perBlock * 1000, 35000}));
    EXPECT_EQ(ReadFile(Folder + "out.bin").size(), static_cast<size_t>(perBlock + 35) * 1000);
}

TEST_F(OutputWriterTest, LargeItemGrowsTheBuffer) {
    // Longer than the buffer by 100,000 bytes, and still expected as one write of its full size.
    const int32_t size = kOutputBufferSize + 100000;
    const std::string item(static_cast<size_t>(size), 'i');
    WriteOutBytes(item.data(), size, Context);
    EXPECT_GE(OutputBuffer().Size(), size);
    FlushOutputBuffer(Context);
    EXPECT_EQ(Writes, (std::vector<int32_t>{size}));
}

TEST_F(OutputWriterTest, HexDigitsAreNeverSplitAcrossFlushes) {
    const std::string odd(3, 'x');
    WriteOutBytes(odd.data(), 3, Context);
    // Two digits a byte make kOutputBufferSize + 40,000 characters, so with the three bytes before
    // them two blocks are needed. The odd start is what could put a block end between the digits
    // of a pair.
    const std::vector<uint8_t> picture(kOutputBufferSize / 2 + 20000, 0xAB);
    WriteOutHex(picture.data(), static_cast<int32_t>(picture.size()), Context);
    FlushOutputBuffer(Context);
    ASSERT_EQ(Writes.size(), 2u);
    EXPECT_EQ(Writes[0] % 2, 1); // the three bytes and whole digit pairs
    const std::string file = ReadFile(Folder + "out.bin");
    EXPECT_EQ(file.size(), 2 * picture.size() + 3);
    EXPECT_EQ(file.substr(3, 4), "abab");
}

// Pieces of many sizes, each of its own bytes, and hex runs between them:
// what the file holds is what was written, in order, whichever block each
// piece went out in.
TEST_F(OutputWriterTest, BytesKeepTheirOrderOverManyBlocks) {
    std::string expected;
    for (int i = 0; expected.size() < 12u * kOutputBufferSize; ++i) {
        // Sizes run from 1 to 40,000: i = 0 gives 1, i = 1 gives 7,920 and i = 6 gives 7,515.
        const std::string piece(static_cast<size_t>(1 + (i * 7919) % 40000), static_cast<char>('A' + i % 26));
        WriteOutBytes(piece.data(), static_cast<int32_t>(piece.size()), Context);
        expected += piece;
        if (i % 5 == 0) {
            const std::vector<uint8_t> bytes(static_cast<size_t>(3000 + i), static_cast<uint8_t>(i));
            WriteOutHex(bytes.data(), static_cast<int32_t>(bytes.size()), Context);
            static const char kDigits[] = "0123456789abcdef";
            for (uint8_t b : bytes)
                expected += {kDigits[b >> 4], kDigits[b & 15]};
        }
    }
    FlushOutputBuffer(Context);
    // The data fills at least 12 buffers, and pieces kept whole leave some blocks partly empty, so
    // more than 12 writes are needed.
    EXPECT_GT(Writes.size(), 12u);
    EXPECT_TRUE(ReadFile(Folder + "out.bin") == expected) << "the file differs from what was written";
    EXPECT_EQ(Context.FlushedBytes, static_cast<int64_t>(expected.size()));
}

// A block that fails while the next is being filled is reported before the
// writing goes on: retried as the user asks, or given up with EAbort.
TEST_F(OutputWriterTest, FailedBlockInFlightIsRetriedOrAborts) {
    const std::string piece(1000, 'q');
    const int32_t perBlock = kOutputBufferSize / 1000;
    // File offset at which the second block starts, which is also the length of the first.
    const int64_t second = int64_t{perBlock} * 1000;
    struct Case {
        uint16_t Answer;
        bool Aborts;
        const char* Why;
    };
    for (const Case& c : std::vector<Case>{{kResultRetry, false, "retried, the whole file is written"},
                                           {kResultCancel, true, "cancelled, the save stops"}}) {
        SCOPED_TRACE(c.Why);
        ::ftruncate(Context.Fd, 0);
        Context.BufferedBytes = 0;
        Context.FlushedBytes = 0;
        Shown.clear();
        Answers = {c.Answer};
        int failures = 0;
        // The second block's first write gets half its bytes onto the disk.
        OutputWriteHooks().Fault = [&](int64_t offset, int32_t count, int32_t& written, int& error) {
            // "failures" goes up only at the offset of the second block. The first attempt there
            // fails, and later ones go through to the real write.
            if (offset != second || failures++ > 0)
                return false;
            written = count / 2;
            error = EIO;
            return true;
        };
        bool aborted = false;
        try {
            for (int i = 0; i < 5 * perBlock; ++i)
                WriteOutBytes(piece.data(), 1000, Context);
            FlushOutputBuffer(Context);
        } catch (const EAbort&) {
            aborted = true;
        }
        // Called after an abort as well, and before the next round truncates the file and replaces
        // the hook, which refers to locals of this round.
        EXPECT_TRUE(EndOutputWrites());
        EXPECT_EQ(aborted, c.Aborts);
        ASSERT_EQ(Shown.size(), 1u);
        EXPECT_EQ(Shown[0], "Error writing file \"" + Folder + "out.bin\".");
        if (!c.Aborts) {
            EXPECT_TRUE(ReadFile(Folder + "out.bin") == std::string(5u * static_cast<size_t>(second), 'q'));
        }
    }
}

TEST_F(OutputWriterTest, MemoryTargetAppendsEverything) {
    TMemory out;
    Context.SaveOptions.Target = kTargetMemory;
    Context.SaveOptions.MemoryTarget = &out;
    WriteOutString("ab", Context);
    // The low byte goes first, so 0x0A0D comes out as "\r\n".
    WriteOutWord(0x0A0D, Context);
    const uint8_t bytes[] = {0x0F, 0xE9};
    WriteOutHex(bytes, 2, Context);
    const uint8_t high[] = {0xE9, 0xFC, 0x41};
    // The run ends at the first byte that needs no escape: 0xE9 and 0xFC are written, 0x41 is
    // left, and the result is 2. With TEscapeSkip::Yes the next call passes over that byte,
    // returns 1 and writes nothing.
    EXPECT_EQ(WriteOutEscapedRun(high, 3, Context, TEscapeSkip::No, TEscapeRaw::No), 2);
    EXPECT_EQ(WriteOutEscapedRun(high + 2, 1, Context, TEscapeSkip::Yes, TEscapeRaw::No), 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.Data()), static_cast<size_t>(out.Size())),
              "ab\r\n0fe9\\'e9\\'fc");
    EXPECT_TRUE(Writes.empty());
}

TEST_F(OutputWriterTest, WriteErrorCancelledAborts) {
    OutputWriteHooks().Fault = [](int64_t, int32_t, int32_t& written, int& error) {
        written = 10;
        error = ENOSPC;
        return true;
    };
    // These 28 bytes wait in the buffer. The write, and the fault after 10 of them, come with the
    // flush, so that is where EAbort is expected.
    WriteOutString("some bytes that will not fit", Context);
    Answers = {kResultCancel};
    EXPECT_THROW(FlushOutputBuffer(Context), EAbort);
    ASSERT_EQ(Shown.size(), 1u);
    EXPECT_EQ(Shown[0], "Error writing file \"" + Folder + "out.bin\".");
}

TEST_F(OutputWriterTest, ColourTableStartsWithAutomatic) {
    PrepareWriterTables(Context);
    EXPECT_EQ(Context.Colors, (std::vector<uint32_t>{kAutoColor}));
    // The document now uses 0x0000FF first and the automatic colour second. The second preparation
    // must still put the automatic colour at the front and list it once.
    AppendObjectRecord(Context.Doc->Par(0).Stream, kCharColor, 0x0000FF);
    AppendObjectRecord(Context.Doc->Par(0).Stream, kCharColor, kAutoColor);
    PrepareWriterTables(Context);
    EXPECT_EQ(Context.Colors, (std::vector<uint32_t>{kAutoColor, 0x0000FF}));
}

} // namespace
