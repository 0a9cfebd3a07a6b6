#include "FilesTestSupport.h"

#include "files/OutputWriter.h"
#include "foundation/base/Errors.h"

#include <fcntl.h>

namespace {

class OutputWriterTest : public FilesTest {
protected:
    void SetUp() override {
        FilesTest::SetUp();
        OutputBuffer().SetSize(kOutputBufferSize);
        OutputWriteHooks().Observer = [this](int32_t count) { Writes.push_back(count); };
        Context.Doc = &NewDoc();
        Context.Fd = ::open((Folder + "out.bin").c_str(), O_RDWR | O_CREAT, 0600);
        Context.FileName = Folder + "out.bin";
    }
    void TearDown() override {
        OutputWriteHooks() = {};
        ::close(Context.Fd);
        FilesTest::TearDown();
    }
    TDocWriteContext Context;
    std::vector<int32_t> Writes;
};

TEST_F(OutputWriterTest, PiecesThatDoNotFitFlushFirst) {
    const std::string piece(1000, 'p');
    for (int i = 0; i < 100; ++i)
        WriteOutBytes(piece.data(), 1000, Context);
    FlushOutputBuffer(Context);
    EXPECT_EQ(Writes, (std::vector<int32_t>{65000, 35000}));
    EXPECT_EQ(ReadFile(Folder + "out.bin").size(), 100000u);
}

TEST_F(OutputWriterTest, LargeItemGrowsTheBuffer) {
    const std::string item(100000, 'i');
    WriteOutBytes(item.data(), 100000, Context);
    EXPECT_GE(OutputBuffer().Size(), 100000);
    FlushOutputBuffer(Context);
    EXPECT_EQ(Writes, (std::vector<int32_t>{100000}));
}

TEST_F(OutputWriterTest, HexDigitsAreNeverSplitAcrossFlushes) {
    const std::string odd(3, 'x');
    WriteOutBytes(odd.data(), 3, Context);
    const std::vector<uint8_t> picture(40000, 0xAB);
    WriteOutHex(picture.data(), static_cast<int32_t>(picture.size()), Context);
    FlushOutputBuffer(Context);
    ASSERT_EQ(Writes.size(), 2u);
    EXPECT_EQ(Writes[0] % 2, 1); // the three bytes and whole digit pairs
    const std::string file = ReadFile(Folder + "out.bin");
    EXPECT_EQ(file.size(), 80003u);
    EXPECT_EQ(file.substr(3, 4), "abab");
}

TEST_F(OutputWriterTest, MemoryTargetAppendsEverything) {
    TMemory out;
    Context.SaveOptions.Target = kTargetMemory;
    Context.SaveOptions.MemoryTarget = &out;
    WriteOutString("ab", Context);
    WriteOutWord(0x0A0D, Context);
    const uint8_t bytes[] = {0x0F, 0xE9};
    WriteOutHex(bytes, 2, Context);
    const uint8_t high[] = {0xE9, 0xFC, 0x41};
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
    WriteOutString("some bytes that will not fit", Context);
    Answers = {kResultCancel};
    EXPECT_THROW(FlushOutputBuffer(Context), EAbort);
    ASSERT_EQ(Shown.size(), 1u);
    EXPECT_EQ(Shown[0], "Error writing file \"" + Folder + "out.bin\".");
}

TEST_F(OutputWriterTest, ColourTableStartsWithAutomatic) {
    PrepareWriterTables(Context);
    EXPECT_EQ(Context.Colors, (std::vector<uint32_t>{kAutoColor}));
    AppendObjectRecord(Context.Doc->Par(0).Stream, kCharColor, 0x0000FF);
    AppendObjectRecord(Context.Doc->Par(0).Stream, kCharColor, kAutoColor);
    PrepareWriterTables(Context);
    EXPECT_EQ(Context.Colors, (std::vector<uint32_t>{kAutoColor, 0x0000FF}));
}

} // namespace
