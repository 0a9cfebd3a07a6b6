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
#include <cstring>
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

// Writes all bytes at the offset, or fails with errno; the test hook may
// cut the write short.
bool WriteAt(int fd, const uint8_t* bytes, int32_t count, int64_t offset) {
    TOutputWriteHooks& hooks = OutputWriteHooks();
    if (hooks.Observer)
        hooks.Observer(count);
    int32_t limit = count;
    int error = 0;
    int32_t allowed = count;
    const bool faulty = hooks.Fault && hooks.Fault(offset, count, allowed, error);
    if (faulty)
        limit = std::clamp(allowed, 0, count);
    int32_t done = 0;
    while (done < limit) {
        ssize_t n = ::pwrite(fd, bytes + done, static_cast<size_t>(limit - done), offset + done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<int32_t>(n);
    }
    if (faulty) {
        errno = error;
        return false;
    }
    return true;
}

} // namespace

TMemory& OutputBuffer() {
    static TMemory buffer;
    return buffer;
}

TOutputWriteHooks& OutputWriteHooks() {
    static TOutputWriteHooks hooks;
    return hooks;
}

void EnsureOutputRoom(int32_t count, TDocWriteContext& c) {
    TMemory& buffer = OutputBuffer();
    if (int64_t{c.BufferedBytes} + count > buffer.Size())
        FlushOutputBuffer(c);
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
    TMemory& buffer = OutputBuffer();
    int32_t done = 0;
    while (done < count) {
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
            FlushOutputBuffer(c);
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
    if (c.BufferedBytes == 0)
        return;
    uint8_t* data = OutputBuffer().Data();
    if (c.SaveOptions.Format == kFormatEncrypted) {
        const int32_t skip = c.FlushedBytes == 0 ? std::min(kEncryptedHeaderSize, c.BufferedBytes) : 0;
        EncipherDocumentBlock(data + skip, c.BufferedBytes - skip);
    }
    while (!WriteAt(c.Fd, data, c.BufferedBytes, c.FlushedBytes)) {
        const std::string text = FillMessage("Error writing file \"%s\".", {c.FileName});
        if (ShowMessageBox(text, kMsgError, kButtonsCancelRetry) != kResultRetry)
            throw EAbort();
    }
    c.FlushedBytes += c.BufferedBytes;
    c.BufferedBytes = 0;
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
