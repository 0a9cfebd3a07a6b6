#pragma once

#include "files/FormatCodes.h"
#include "foundation/base/Memory.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

class TDoc;

// A block of a save's file output. Large writes let the page cache take
// the bytes in large pieces, which costs the kernel much less per byte.
constexpr int32_t kOutputBufferSize = 256 * 1024;
// The clear header of an encrypted container.
constexpr int32_t kEncryptedHeaderSize = 42;
constexpr uint32_t kAutoColor = 0xFF000000u;

// The state of one write, handed to every format writer.
struct TDocWriteContext {
    TDoc* Doc = nullptr;
    TDocSavingOptions SaveOptions;
    int32_t BufferedBytes = 0;
    int64_t FlushedBytes = 0;
    int32_t ProgressCount = 0;
    // The fiftieth of the range last shown on the progress bar; -1 before
    // the first report.
    int32_t ProgressStep = -1;
    bool RangeHasFootnotes = false;
    bool RangeHasEndnotes = false;
    std::vector<uint32_t> Colors;
    int32_t NextListId = 0;
    bool UsesFarEastFonts = false;
    // The identifier each used list got, by list handle.
    std::map<int32_t, int32_t> ListIds;
    // File output: the descriptor the buffer is written to and the name
    // messages show.
    int Fd = -1;
    std::string FileName;
};

// The program's one output buffer.
TMemory& OutputBuffer();

void WriteOutBytes(const void* bytes, int32_t count, TDocWriteContext& context);
void WriteOutByte(uint8_t value, TDocWriteContext& context);
void WriteOutWord(uint16_t value, TDocWriteContext& context);
void WriteOutString(std::string_view text, TDocWriteContext& context);
void WriteOutHex(const void* bytes, int32_t count, TDocWriteContext& context);
// Writes the leading bytes of 128 or more (at least one) raw or as \'xx
// escapes and returns their number; with skip nothing is written.
enum class TEscapeSkip { No, Yes };
enum class TEscapeRaw { No, Yes };
int32_t WriteOutEscapedRun(const uint8_t* bytes, int32_t count, TDocWriteContext& context, TEscapeSkip skip,
                           TEscapeRaw raw);
void EnsureOutputRoom(int32_t count, TDocWriteContext& context);
// Writes the buffered bytes, and waits for those handed to the writing
// thread before; a write error the user cancels raises EAbort.
void FlushOutputBuffer(TDocWriteContext& context);
// Waits for any block still being written and ends the writing thread,
// before the file is closed, whatever the save's outcome; false when that
// block did not reach the file whole.
bool EndOutputWrites();
void ReportSaveProgress(TDocWriteContext& context);
void StartSaveProgress(TDocWriteContext& context);
void PrepareWriterTables(TDocWriteContext& context);
// Whether the mark starts and ends in one paragraph that holds nothing but
// its paragraph mark.
bool MarkInEmptyParagraph(uint32_t mark, TDocWriteContext& context);
uint32_t FontCodePage(int32_t fontIndex);

// Tests watch and break the writes to files: the observer sees the size of
// every write; the fault, when set, decides how many of the bytes a write
// gets onto the disk before it fails with the error number (a full disk is
// ENOSPC). Cleared with empty functions.
struct TOutputWriteHooks {
    std::function<void(int32_t count)> Observer;
    std::function<bool(int64_t offset, int32_t count, int32_t& written, int& error)> Fault;
};
TOutputWriteHooks& OutputWriteHooks();
