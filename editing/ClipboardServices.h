#pragma once

#include "foundation/base/Memory.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TDoc;

// Clipboard format numbers as the paste code compares them: the system's
// standard ones, then the formats the clipboard manager registers.
enum TClipFormat : int32_t {
    kClipFormatNone = 0,
    kClipFormatText = 1,         // 8-bit text in the clipboard's code page
    kClipFormatBitmap = 2,
    kClipFormatUnicodeText = 13, // UTF-16 text, little-endian units
    kClipFormatEnhMetafile = 14,
    kClipFormatFileList = 15,
    kClipFormatRichText = 0xC001,
    kClipFormatColumnBlock = 0xC002,
    kClipFormatNonWholeWords = 0xC003,
    kClipFormatFileGroupDescriptor = 0xC004,
    kClipFormatClipLib = 0xC005,   // a clip of this program's clip library is dragged
    kClipFormatHtml = 0xC006,
};

// What the clipboard holds, as the clipboard manager classes it.
enum TClipContentKind : uint8_t {
    kClipNothing = 0,
    kClipTextOnly = 1, // text or a single dropped link
    kClipRich = 2,
    kClipPicture = 3,
    kClipFiles = 4,
};

// The clipboard manager as the paste command uses it. The shell's manager
// implements it over the system clipboard; the default holds nothing and
// cannot be opened.
class TClipboardService {
public:
    virtual ~TClipboardService() = default;

    // Waits up to waitMs for the clipboard; false when it stays taken.
    virtual bool Open(int32_t waitMs) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    virtual bool HasFormat(int32_t format) const = 0;
    virtual TClipContentKind ContentKind() const = 0;
    // The language of the copied text; 0 when the clipboard names none.
    virtual int32_t Locale() const = 0;
    // An item of the clip history is being pasted, and the format it was kept in.
    virtual bool PastingHistoryItem() const = 0;
    virtual int32_t HistoryItemFormat() const = 0;
    // Reads the content into memory: 8-bit or UTF-16 text in plain mode and
    // for the text formats, an insertion stream otherwise (with its count of
    // paragraph ends). format 0 lets the manager choose. False when it could
    // not be read.
    virtual bool PasteInto(int32_t format, bool plain, TMemory& memory, int32_t& paragraphs,
                           int32_t& formatRead) = 0;
    // The same for a paste into that document: rich text and pictures come as
    // an insertion stream made for it.
    virtual bool PasteIntoDocument(TDoc&, int32_t format, bool plain, TMemory& memory, int32_t& paragraphs,
                                   int32_t& formatRead) {
        return PasteInto(format, plain, memory, paragraphs, formatRead);
    }
    // The local files of a file list, between Open and Close.
    virtual std::vector<std::string> FileList() { return {}; }
    // Puts the document's selection on the clipboard in every format offered;
    // false when this service copies text only (the caller then does).
    virtual bool CopySelection(TDoc&) { return false; }

    // The copy side, between Open and Close: the new content replaces what
    // the clipboard held. 8-bit text is in the Windows code page 1252; UTF-16
    // text ends paragraphs with CR LF. A service that cannot copy ignores them.
    virtual void SetText(const std::string&) {}
    virtual void SetUnicodeText(const std::u16string&) {}
    // Adds an empty item of a marker format (kClipFormatNonWholeWords ...).
    virtual void SetMarker(int32_t) {}
};

TClipboardService& ClipboardService();
// Null puts the empty default back.
void SetClipboardService(std::unique_ptr<TClipboardService> service);
