#include "files/OutputWriter.h"

#include "document/Document.h"
#include "files/EncryptedDocument.h"
#include "files/FileServices.h"
#include "foundation/base/Errors.h"
#include "foundation/drawing/FontManager.h"
#include "foundation/text/CodePages.h"
#include "foundation/ui/MessageBoxes.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace {

const char kHexDigits[] = "0123456789abcdef";

bool IsFile(const TDocWriteContext& c) { return c.SaveOptions.Target == kTargetFile; }

void AddColor(TDocWriteContext& c, int32_t value) {
    const auto color = static_cast<uint32_t>(value);
    if (std::find(c.Colors.begin(), c.Colors.end(), color) == c.Colors.end())
        c.Colors.push_back(color);
}

void MarkFontUsed(int32_t index) {
    if (!FontManagerExists() || index < 0)
        return;
    auto& registry = FontManager().Registry();
    if (index < static_cast<int32_t>(registry.size()))
        registry[static_cast<size_t>(index)]->UsedMark = 1;
}

// How much of a write reaches the file: all of it, unless the test hook
// cuts it short and names the error it then fails with.
struct TWriteLimit {
    int32_t Count = 0;
    bool Faulty = false;
    int Error = 0;
};

TWriteLimit ConsultWriteHooks(int32_t count, int64_t offset) {
    TOutputWriteHooks& hooks = OutputWriteHooks();
    if (hooks.Observer)
        hooks.Observer(count);
    TWriteLimit limit{count, false, 0};
    int32_t allowed = count;
    if (hooks.Fault && hooks.Fault(offset, count, allowed, limit.Error)) {
        limit.Faulty = true;
        limit.Count = std::clamp(allowed, 0, count);
    }
    return limit;
}

// Writes the limit's bytes at the offset; false with errno set when a write
// fails or the limit is a fault.
bool WriteLimited(int fd, const uint8_t* bytes, const TWriteLimit& limit, int64_t offset) {
    int32_t done = 0;
    while (done < limit.Count) {
        ssize_t n = ::pwrite(fd, bytes + done, static_cast<size_t>(limit.Count - done), offset + done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<int32_t>(n);
    }
    if (limit.Faulty) {
        errno = limit.Error;
        return false;
    }
    return true;
}

// Writes all bytes at the offset, or fails with errno; the test hook may
// cut the write short.
bool WriteAt(int fd, const uint8_t* bytes, int32_t count, int64_t offset) {
    return WriteLimited(fd, bytes, ConsultWriteHooks(count, offset), offset);
}

// The output buffer and its spare: while the writing thread copies one
// full block into the file, the writer fills the other.
struct TOutputBuffers {
    TMemory Blocks[2];
    int Filling = 0;
};

TOutputBuffers& Buffers() {
    static TOutputBuffers buffers;
    return buffers;
}

// A full block handed to the writing thread.
struct TBlock {
    int Fd = -1;
    const uint8_t* Bytes = nullptr;
    int32_t Count = 0;
    int64_t Offset = 0;
    TWriteLimit Limit;
};

// Writes one block at a time on a thread of its own, so that the kernel's
// copy into the file overlaps the making of the next block. The thread
// lives from a save's first full block until its last one is written; it
// also starts the file's writeback as it goes, so that the save's sync
// finds most of the file on its way to the disk. Used from the main
// thread only; hooks are consulted there, before a block is handed over.
class TBlockWriter {
public:
    ~TBlockWriter() { Stop(); }

    bool Busy() const { return m_busy; }
    const TBlock& InFlight() const { return m_block; }

    // False when no thread can be had: the caller writes the block itself.
    bool Start(const TBlock& block) {
        if (!m_thread.joinable()) {
            m_stop = false;
            m_syncedTo = block.Offset;
            try {
                m_thread = std::thread([this] { Run(); });
            } catch (const std::system_error&) {
                return false;
            }
        }
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_block = block;
            m_pending = true;
        }
        m_busy = true;
        m_changed.notify_all();
        return true;
    }

    // Waits for the block in flight; false when it did not reach the file
    // whole.
    bool Wait() {
        if (!m_busy)
            return true;
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return !m_pending; });
        m_busy = false;
        return !m_failed;
    }

    // Waits for the block in flight, whatever became of it, and ends the
    // thread.
    void Stop() {
        Wait();
        if (!m_thread.joinable())
            return;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }

private:
    // Writeback is started a megabyte or more at a time: each start
    // allocates the range's disk blocks, and fewer starts keep the file in
    // fewer pieces.
    static constexpr int64_t kWritebackStep = 1 << 20;

    void Run() {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [this] { return m_pending || m_stop; });
            if (!m_pending)
                return;
            const TBlock block = m_block;
            lock.unlock();
            const bool ok = WriteLimited(block.Fd, block.Bytes, block.Limit, block.Offset);
            const int64_t end = block.Offset + block.Count;
            m_syncedTo = std::min(m_syncedTo, block.Offset);
            if (ok && end - m_syncedTo >= kWritebackStep) {
                // Only a start: the save's own sync still waits for it all.
                ::sync_file_range(block.Fd, m_syncedTo, end - m_syncedTo, SYNC_FILE_RANGE_WRITE);
                m_syncedTo = end;
            }
            lock.lock();
            m_failed = !ok;
            m_pending = false;
            m_changed.notify_all();
        }
    }

    // The main thread's alone.
    bool m_busy = false;
    // The thread's alone while it runs.
    int64_t m_syncedTo = 0;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    // Under the mutex.
    TBlock m_block;
    bool m_pending = false;
    bool m_stop = false;
    bool m_failed = false;
    std::thread m_thread;
};

TBlockWriter& BlockWriter() {
    static TBlockWriter writer;
    return writer;
}

// Asks the user after a failed write and writes again while told to retry;
// cancelling raises EAbort.
void RetryFailedWrite(const TDocWriteContext& c, const uint8_t* bytes, int32_t count, int64_t offset) {
    do {
        const std::string text = FillMessage("Error writing file \"%s\".", {c.FileName});
        if (ShowMessageBox(text, kMsgError, kButtonsCancelRetry) != kResultRetry)
            throw EAbort();
    } while (!WriteAt(c.Fd, bytes, count, offset));
}

// Waits for the block the thread is writing; its failure is met as a
// failed write of the writer's own: asked about, retried, or EAbort.
void SettleBlockInFlight(const TDocWriteContext& c) {
    TBlockWriter& writer = BlockWriter();
    if (!writer.Busy())
        return;
    const TBlock block = writer.InFlight();
    if (writer.Wait())
        return;
    RetryFailedWrite(c, block.Bytes, block.Count, block.Offset);
}

void EncipherBuffered(TDocWriteContext& c, uint8_t* data) {
    if (c.SaveOptions.Format != kFormatEncrypted)
        return;
    const int32_t skip = c.FlushedBytes == 0 ? std::min(kEncryptedHeaderSize, c.BufferedBytes) : 0;
    EncipherDocumentBlock(data + skip, c.BufferedBytes - skip);
}

// Hands the full buffer to the writing thread and goes on in the spare.
void HandOffOutputBuffer(TDocWriteContext& c) {
    if (c.BufferedBytes == 0)
        return;
    SettleBlockInFlight(c);
    TOutputBuffers& buffers = Buffers();
    TMemory& full = buffers.Blocks[buffers.Filling];
    EncipherBuffered(c, full.Data());
    TBlock block{c.Fd, full.Data(), c.BufferedBytes, c.FlushedBytes, ConsultWriteHooks(c.BufferedBytes, c.FlushedBytes)};
    if (!BlockWriter().Start(block)) {
        if (!WriteLimited(block.Fd, block.Bytes, block.Limit, block.Offset))
            RetryFailedWrite(c, block.Bytes, block.Count, block.Offset);
    } else {
        buffers.Filling ^= 1;
        TMemory& next = buffers.Blocks[buffers.Filling];
        if (next.Size() < full.Size())
            next.SetSize(full.Size());
    }
    c.FlushedBytes += c.BufferedBytes;
    c.BufferedBytes = 0;
}

} // namespace

TMemory& OutputBuffer() {
    TOutputBuffers& buffers = Buffers();
    return buffers.Blocks[buffers.Filling];
}

TOutputWriteHooks& OutputWriteHooks() {
    static TOutputWriteHooks hooks;
    return hooks;
}

void EnsureOutputRoom(int32_t count, TDocWriteContext& c) {
    if (int64_t{c.BufferedBytes} + count > OutputBuffer().Size())
        HandOffOutputBuffer(c);
    TMemory& buffer = OutputBuffer();
    if (count > buffer.Size())
        buffer.SetSize(count + (count & 1));
}

void WriteOutBytes(const void* bytes, int32_t count, TDocWriteContext& c) {
    if (count <= 0)
        return;
    if (!IsFile(c)) {
        c.SaveOptions.MemoryTarget->Append(bytes, count);
        return;
    }
    EnsureOutputRoom(count, c);
    std::memcpy(OutputBuffer().Data() + c.BufferedBytes, bytes, static_cast<size_t>(count));
    c.BufferedBytes += count;
}

void WriteOutByte(uint8_t value, TDocWriteContext& c) { WriteOutBytes(&value, 1, c); }

void WriteOutWord(uint16_t value, TDocWriteContext& c) {
    const uint8_t bytes[2] = {static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>(value >> 8)};
    WriteOutBytes(bytes, 2, c);
}

void WriteOutString(std::string_view text, TDocWriteContext& c) {
    WriteOutBytes(text.data(), static_cast<int32_t>(text.size()), c);
}

void WriteOutHex(const void* data, int32_t count, TDocWriteContext& c) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (count <= 0)
        return;
    if (!IsFile(c)) {
        TMemory& target = *c.SaveOptions.MemoryTarget;
        const int32_t at = target.Size();
        target.SetSize(at + 2 * count);
        for (int32_t i = 0; i < count; ++i) {
            target.Data()[at + 2 * i] = static_cast<uint8_t>(kHexDigits[bytes[i] >> 4]);
            target.Data()[at + 2 * i + 1] = static_cast<uint8_t>(kHexDigits[bytes[i] & 15]);
        }
        return;
    }
    int32_t done = 0;
    while (done < count) {
        TMemory& buffer = OutputBuffer();
        const int32_t room = buffer.Size() - c.BufferedBytes;
        const int32_t fit = std::min(room / 2, count - done);
        uint8_t* out = buffer.Data() + c.BufferedBytes;
        for (int32_t i = 0; i < fit; ++i) {
            out[2 * i] = static_cast<uint8_t>(kHexDigits[bytes[done + i] >> 4]);
            out[2 * i + 1] = static_cast<uint8_t>(kHexDigits[bytes[done + i] & 15]);
        }
        c.BufferedBytes += 2 * fit;
        done += fit;
        if (done < count)
            HandOffOutputBuffer(c);
    }
}

int32_t WriteOutEscapedRun(const uint8_t* bytes, int32_t count, TDocWriteContext& c, TEscapeSkip skip,
                           TEscapeRaw raw) {
    int32_t n = 0;
    while (n < count && bytes[n] >= 128)
        ++n;
    n = std::max(n, 1);
    if (skip == TEscapeSkip::Yes)
        return n;
    if (raw == TEscapeRaw::Yes) {
        WriteOutBytes(bytes, n, c);
        return n;
    }
    for (int32_t i = 0; i < n; ++i) {
        const char escape[4] = {'\\', '\'', kHexDigits[bytes[i] >> 4], kHexDigits[bytes[i] & 15]};
        WriteOutBytes(escape, 4, c);
    }
    return n;
}

void FlushOutputBuffer(TDocWriteContext& c) {
    SettleBlockInFlight(c);
    BlockWriter().Stop();
    if (c.BufferedBytes == 0)
        return;
    uint8_t* data = OutputBuffer().Data();
    EncipherBuffered(c, data);
    if (!WriteAt(c.Fd, data, c.BufferedBytes, c.FlushedBytes))
        RetryFailedWrite(c, data, c.BufferedBytes, c.FlushedBytes);
    c.FlushedBytes += c.BufferedBytes;
    c.BufferedBytes = 0;
}

bool EndOutputWrites() {
    TBlockWriter& writer = BlockWriter();
    const bool whole = writer.Wait();
    writer.Stop();
    return whole;
}

void ReportSaveProgress(TDocWriteContext& c) {
    if (!IsFile(c) || FileServices().BatchConversion())
        return;
    // Writers report after every paragraph; the bar moves in fiftieths of
    // the range, so only a report that reaches the next one is passed on.
    const int64_t total = int64_t{c.SaveOptions.Range.End.Par} - c.SaveOptions.Range.Start.Par + 1;
    const int32_t step = total > 0 ? static_cast<int32_t>(std::min<int64_t>(int64_t{c.ProgressCount} * 50 / total, 50)) : 50;
    if (step == c.ProgressStep)
        return;
    c.ProgressStep = step;
    DocShellServices().UpdateProgress(c.ProgressCount);
}

void StartSaveProgress(TDocWriteContext& c) {
    TDoc& doc = *c.Doc;
    const auto shorten = FileServices().ShortenPathForDisplay;
    std::string text;
    if (doc.Flag(kFlagBackupInProgress))
        text = FillMessage("Creating backup for \"%s\" ...", {shorten(c.SaveOptions.DocumentName)});
    else if (doc.Flag(kFlagSafeCopyInProgress))
        text = FillMessage("Creating a Safe Copy for \"%s\" ...", {shorten(c.SaveOptions.DocumentName)});
    else
        text = FillMessage("Saving document \"%s\" ...", {shorten(doc.FileName)});
    DocShellServices().SetStatusText(text);
    DocShellServices().StartProgress(c.SaveOptions.Range.End.Par - c.SaveOptions.Range.Start.Par + 1);
}

void PrepareWriterTables(TDocWriteContext& c) {
    TDoc& doc = *c.Doc;
    // The marks' places as the text holds them, before any stream is walked:
    // a rescan normalises paragraphs and must not run under a walk.
    doc.RebuildMarksIndex();
    if (FontManagerExists()) {
        for (auto& entry : FontManager().Registry())
            entry->UsedMark = 0;
    }
    MarkFontUsed(doc.DefaultCharFormat[kCharFont]);
    std::vector<int32_t> usedLists;
    auto useList = [&](int32_t list) {
        if (list != kNoAutoList && list != kUndefinedAttr && doc.Lists.Get(list) &&
            std::find(usedLists.begin(), usedLists.end(), list) == usedLists.end())
            usedLists.push_back(list);
    };
    for (int32_t i = 0; i < doc.Styles->Count(); ++i) {
        const TStyle& style = (*doc.Styles)[i];
        if (style.CharFormat[kCharFont] != kUndefinedAttr)
            MarkFontUsed(style.CharFormat[kCharFont]);
        for (int slot : {kCharColor, kCharHighlight, kCharUnderlineColor}) {
            if (style.CharFormat[slot] != kUndefinedAttr)
                AddColor(c, style.CharFormat[slot]);
        }
        if (style.HasList())
            useList(style.ParFormat[kParList]);
    }
    for (const auto& par : doc.Paragraphs) {
        useList(par->Format[kParList]);
        TStreamWalker walker(par->Stream);
        TStreamElement e;
        while (walker.Next(e)) {
            if (!e.IsItem)
                continue;
            if (e.Kind == kCharFont)
                MarkFontUsed(static_cast<int32_t>(e.Value));
            else if (e.Kind == kCharUnderlineColor || e.Kind == kCharColor || e.Kind == kCharHighlight)
                AddColor(c, static_cast<int32_t>(e.Value));
        }
    }
    c.NextListId = 0;
    c.ListIds.clear();
    if (doc.Flag(kFlagAllLists)) {
        for (int32_t h = 1; h <= doc.Lists.End(); ++h)
            useList(h);
    }
    // Lists in the order of the document's list table.
    std::sort(usedLists.begin(), usedLists.end());
    for (int32_t handle : usedLists) {
        TAutoList& list = *doc.Lists.Get(handle);
        for (int32_t level = list.LevelCount() - 1; level >= 0; --level) {
            const TCharFormat& marker = list.Levels[static_cast<size_t>(level)].MarkerFormat;
            MarkFontUsed(marker[kCharFont]);
            for (int slot : {kCharColor, kCharHighlight}) {
                if (marker[slot] != kUndefinedAttr)
                    AddColor(c, marker[slot]);
            }
        }
        c.ListIds[handle] = ++c.NextListId;
    }
    if (c.SaveOptions.Format == kFormatWordDoc && FontManagerExists()) {
        MarkFontUsed(FontManager().TimesNewRomanEntry());
        MarkFontUsed(FontManager().SymbolEntry());
    }
    c.UsesFarEastFonts = false;
    if (FontManagerExists()) {
        for (auto& entry : FontManager().Registry()) {
            const int32_t set = entry->Charset;
            if (entry->UsedMark && (set == kShiftJisCharset || set == kGb2312Charset || set == kChineseBig5Charset))
                c.UsesFarEastFonts = true;
        }
    }
    std::erase_if(c.Colors, [](uint32_t v) { return v == static_cast<uint32_t>(kUndefinedAttr) || v == kAutoColor; });
    c.Colors.insert(c.Colors.begin(), kAutoColor);
}

bool MarkInEmptyParagraph(uint32_t mark, TDocWriteContext& c) {
    TDoc& doc = *c.Doc;
    const TField* field = doc.LocatedField(mark);
    if (!field)
        return false;
    const int32_t par = field->StartPar;
    if (par < 0 || par >= doc.ParCount() || doc.Par(par).CharCount() != 1)
        return false;
    // The mark's end item lies in the same paragraph.
    TStreamWalker walker(doc.Par(par).Stream);
    TStreamElement e;
    while (walker.Next(e)) {
        if (e.IsItem && e.Kind == kItemRangeEnd && e.Value == mark)
            return true;
    }
    return false;
}

uint32_t FontCodePage(int32_t fontIndex) {
    if (!FontManagerExists() || fontIndex < 0 ||
        fontIndex >= static_cast<int32_t>(FontManager().Registry().size()))
        return UserCodePage;
    const int32_t set = FontManager().Registry()[static_cast<size_t>(fontIndex)]->Charset;
    if (set == kSymbolCharset)
        return 1252;
    return CharsetToCodePage(static_cast<uint8_t>(set));
}
