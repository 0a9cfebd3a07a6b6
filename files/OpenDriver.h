#pragma once

#include "document/Paragraph.h"
#include "document/Styles.h"
#include "files/FormatCodes.h"
#include "foundation/base/Memory.h"

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

class TDoc;

// The read buffer holds at most this much file data; readers may look up to
// 32 bytes ahead of Position before the next refill is due.
constexpr int32_t kReadBufferDataLimit = 65568;
constexpr int32_t kReadChunkSize = 65536;
constexpr int32_t kReadLookAhead = 32;
constexpr uint32_t kNoOriginalFormat = 0x80000000u;

// The state of one opening operation, handed to every format reader.
struct TDocReadContext {
    TDoc* Doc = nullptr;
    TDocOpeningOptions* Options = nullptr;
    int64_t FileSize = 0;
    int64_t BufferFileOffset = 0;
    // The read buffer (file source) or the caller's block (memory source).
    const uint8_t* Buffer = nullptr;
    int32_t BufferLength = 0;
    int32_t Position = 0;
    bool Detecting = false;
    std::string OpenedFileName;
    std::string CopyFileName;
    bool CopyMade = false;
    int Fd = -1;
    // Format detection's probes of packages and storages.
    int32_t WordStorageState = 0;
    std::string ZipFolder;
    TDoc* TemplateDoc = nullptr;
    bool TemplateOwnedByRegistry = false;
    TPar* CurrentPar = nullptr;
    // Paragraphs of stories 1 to 3, appended behind the main text.
    std::vector<std::unique_ptr<TPar>> StoryPars[3];
    bool StoryParsUsed[3] = {false, false, false};
    std::unique_ptr<TStyleList> ReaderStyles;
    // Fields and bookmarks started and not yet ended, in the order they
    // started; kNoObject where one has ended since.
    std::vector<TObjectHandle> OpenFields;
    int32_t CaretPar = 0;
    int32_t CaretOffset = 0;
    uint32_t OriginalFormat = kNoOriginalFormat;
    bool HasListTable = false;
    bool KeepStyleFormats = true;
    // Set by a reader that finished with every paragraph's plain text in
    // step with its stream, which then is not made again.
    bool PlainTextInStep = false;
    // The size of what is read (file or memory block), which sets the
    // memory budget, and what the readers counted against it so far.
    int64_t SourceSize = 0;
    int64_t ModelBytes = 0;

    // The writable block behind Buffer for a file source.
    TMemory* ReadBlock = nullptr;
    // The fiftieth of the file last shown on the progress bar, which has no
    // finer steps; -1 before the first report.
    int32_t ProgressStep = -1;
    int32_t UnreadBytes() const { return BufferLength - Position; }
};

// The memory that reading a source may make the program spend: 64 MiB plus
// 50 times the source's size, at most 2 GiB. It holds the document model and,
// for a package, the archive, its inflated parts and their XML trees; the
// bitmaps the document's pictures are shown with count against what is left.
int64_t DocumentMemoryBudget(int64_t sourceSize);
// A test gives the budget a fixed size, so that a small fixture passes it;
// 0 goes back to the rule above.
void SetDocumentMemoryBudgetForTests(int64_t bytes);

// Thrown when a reader passes the budget; the opening fails and nothing of
// the document read so far stays.
struct EDocumentTooLarge : std::runtime_error {
    EDocumentTooLarge(const std::string& message, int64_t budget) : std::runtime_error(message), Budget(budget) {}
    int64_t Budget;
};
// The readers count what they add to the model here.
void ChargeDocumentMemory(TDocReadContext& context, int64_t bytes);
// What a finished paragraph takes: the record and its two buffers.
int64_t ParagraphMemoryCost(const TPar& par);
// Gives up a finished paragraph's plain text for the document window, where
// the opening makes the texts again side by side; a reader of the file only
// (a conversion) keeps what it built.
void ReleaseReadPlainText(const TDocReadContext& context, TPar& par);
// A reader is done with the paragraph: its buffers lose their spare room and
// what is left is charged, so that a document of many paragraphs does not
// hold a third of its text room unused while the rest is read. Its plain
// text is given up as above.
void ChargeReadParagraph(TDocReadContext& context, TPar& par);
// The same when the reader goes on with the next paragraph, which takes over
// the grown buffers: the paragraphs read keep blocks of their own size, one
// beside the other, and the heap is not left with freed growth between them.
void ChargeReadParagraph(TDocReadContext& context, TPar& par, TPar& next);
// Empties the document after a refused opening: one empty paragraph, the
// final section, no marks, lists or objects.
void DiscardReadDocument(TDocReadContext& context);

// Fills an empty document from a file or a memory block; true when the
// format's reader succeeded. Options.Format says what was read (-1 when the
// format choice was cancelled).
bool OpenDocument(TDoc& doc, TDocOpeningOptions& options);

// Refills the buffer once fewer than 32 unread bytes remain (file source).
// A read error the user cancels raises EAbort.
void ReadNextChunk(TDocReadContext& context);
void ReportLoadingProgress(TDocReadContext& context);
// Copies a file another program holds to a new temporary file.
bool CopyLockedFile(TDocReadContext& context);
// Whether the buffer holds a byte in 0..8 or 17..30.
bool HasBinaryBytes(const TDocReadContext& context);

// Sets up a fresh document, or one whose opening failed.
void InitNewDocument(TDoc& doc);

// The read buffer that opening uses: the engine's shared one, or a fresh one
// while an opening must run inside another (a template, a password check).
TMemory& CurrentReadBuffer();
class TFreshReadBuffer {
public:
    TFreshReadBuffer();
    ~TFreshReadBuffer();
    TFreshReadBuffer(const TFreshReadBuffer&) = delete;
    TFreshReadBuffer& operator=(const TFreshReadBuffer&) = delete;

private:
    TMemory m_block;
    TMemory* m_saved;
};
