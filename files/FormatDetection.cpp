/*
 * Finds out a document's format from its bytes. DetectFileFormat tries the probes in a fixed order
 * and ProbeFormat runs a single one; both go through Probe, which picks the test for a format
 * code. Simple formats are judged by the first bytes in the context's buffer, while packages and
 * compound files are opened through SourceOf to look at one small entry or stream. The ZIP answer
 * is kept for one call in TProbeState, but the Word answer stays in the context's WordStorageState
 * and outlives the call.
 */
#include "files/FormatDetection.h"

#include "files/DamagedFiles.h"
#include "files/EncryptedDocument.h"
#include "files/FileServices.h"
#include "files/FormatCodes.h"
#include "files/OpenDriver.h"
#include "foundation/base/CompoundFile.h"


#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

namespace {

// Low byte first: the bytes 31 BE give 0xBE31.
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t Le32(const uint8_t* p) {
    // Each byte is widened before its shift, so a top byte of 0x80 or more doesn't land in the
    // sign bit of an int.
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// --- The probes ---------------------------------------------------------------------------

// A probe reads small entries only, and none that inflates like a bomb.
constexpr TZipLimits kProbeLimits{kZipMaxEntrySize, 1024, kZipMaxRatio};

constexpr char kOdtMimeType[] = "application/vnd.oasis.opendocument.text";
constexpr char kDocxMainType[] = "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml";
constexpr char kDocxTemplateType[] =
    "application/vnd.openxmlformats-officedocument.wordprocessingml.template.main+xml";
constexpr size_t kWordHeaderSize = 1536;

// For a file the package readers get the descriptor and the full size, because an entry may lie
// far behind the chunk in Buffer.
TProbeSource SourceOf(const TDocReadContext& c) {
    TProbeSource source;
    if (c.Options && c.Options->Source == kSourceMemory) {
        source.Bytes = c.Buffer;
        source.Size = c.BufferLength;
    } else {
        source.Fd = c.Fd;
        source.Size = c.FileSize;
    }
    return source;
}

// Per detection call: whether the file is a ZIP package, found out once.
struct TProbeState {
    std::optional<bool> IsZip;
};

bool IsZipPackage(TDocReadContext& c, TProbeState& state) {
    if (!state.IsZip)
        state.IsZip = c.BufferLength >= 4 && Le32(c.Buffer) == kZipLocalSignature;
    return *state.IsZip;
}

bool ProbeWrite(const TDocReadContext& c) {
    // The last word looked at starts at offset 96, hence the 98 bytes.
    if (c.FileSize <= 0 || c.FileSize % 128 != 0 || c.BufferLength < 98)
        return false;
    const uint16_t id = Le16(c.Buffer);
    return (id == 0xBE31 || id == 0xBE32) && Le16(c.Buffer + 4) == 0xAB00 && Le16(c.Buffer + 96) != 0;
}

bool ProbeOdt(TDocReadContext& c, TProbeState& state) {
    std::vector<uint8_t> content;
    if (!IsZipPackage(c, state) || !ReadZipEntry(SourceOf(c), "mimetype", content))
        return false;
    // The array's closing zero isn't part of the entry. The match is exact, so a single extra
    // byte, such as a line end, makes the answer no.
    const size_t length = sizeof kOdtMimeType - 1;
    return content.size() == length && std::memcmp(content.data(), kOdtMimeType, length) == 0;
}

bool ProbeDocx(TDocReadContext& c, TProbeState& state) {
    std::vector<uint8_t> content;
    if (!IsZipPackage(c, state) || !ReadZipEntry(SourceOf(c), "[Content_Types].xml", content))
        return false;
    // Taken as a zero-terminated text: nothing after a zero byte counts.
    const auto zero = std::find(content.begin(), content.end(), uint8_t{0});
    const std::string_view text(reinterpret_cast<const char*>(content.data()),
                                static_cast<size_t>(zero - content.begin()));
    return text.find(kDocxMainType) != std::string_view::npos ||
           text.find(kDocxTemplateType) != std::string_view::npos;
}

bool ProbeWordDoc(TDocReadContext& c) {
    if (c.WordStorageState == 1)
        return true;
    // State 1 is a remembered yes and 2 a remembered no; with other values the storage is read.
    if (c.WordStorageState == 2)
        return false;
    // Set before the read, so that each failing way out below leaves a remembered no.
    c.WordStorageState = 2;
    std::vector<uint8_t> header;
    try {
        if (!ReadCompoundStream(SourceOf(c), u"WordDocument", kWordHeaderSize, header) || header.size() < 4)
            return false;
    } catch (const std::exception&) {
        return false;
    }
    // Two words are read from the header, which is why fewer than 4 bytes were turned down above.
    const uint16_t ident = Le16(header.data());
    if ((ident != 0xA5DC && ident != 0xA5EC) || Le16(header.data() + 2) <= 100)
        return false;
    c.WordStorageState = 1;
    return true;
}

// A byte that is no ASCII letter becomes 0, which equals none of the letters compared.
uint8_t LowerLetterOrZero(uint8_t b) {
    if (b >= 'A' && b <= 'Z')
        return static_cast<uint8_t>(b + 32);
    return b >= 'a' && b <= 'z' ? b : 0;
}

bool ProbeRtf(const TDocReadContext& c) {
    const int64_t length = c.Options && c.Options->Source == kSourceMemory ? c.Options->Length : c.FileSize;
    // The five bytes of the signature alone are not enough: something must follow them.
    if (length <= 5 || c.BufferLength < 5)
        return false;
    const uint8_t* b = c.Buffer;
    return b[0] == '{' && b[1] == '\\' && LowerLetterOrZero(b[2]) == 'r' && LowerLetterOrZero(b[3]) == 't' &&
           LowerLetterOrZero(b[4]) == 'f';
}

bool Probe(int32_t format, TDocReadContext& c, TProbeState& state) {
    // Without bytes the formats from kFormatRtf to kFormatWrite answer no; codes outside that
    // range still answer yes, as in the default case below.
    if (!c.Buffer)
        return format < kFormatRtf || format > kFormatWrite;
    switch (format) {
    case kFormatWrite: return ProbeWrite(c);
    case kFormatEncrypted:
        // A negative length cast straight to size_t would turn into a huge one.
        return c.FileSize > 0 && ProbeEncryptedDocument(c.Buffer, static_cast<size_t>(std::max(0, c.BufferLength)),
                                                        static_cast<uint64_t>(c.FileSize));
    case kFormatOdt: return ProbeOdt(c, state);
    case kFormatDocx: return ProbeDocx(c, state);
    case kFormatWordDoc: return ProbeWordDoc(c);
    case kFormatRtf: return ProbeRtf(c);
    default: return true;
    }
}

} // namespace

bool ReadZipEntry(const TProbeSource& source, std::string_view name, std::vector<uint8_t>& content) {
    content.clear();
    // The first entry of that name decides; if it can't be unpacked, a later one of the same name
    // isn't tried.
    for (const TZipDirectoryEntry& entry : ReadZipDirectory(source))
        if (entry.Name == name)
            return ReadZipEntryData(source, entry, kProbeLimits, content) == TZipRead::Done;
    return false;
}

bool ReadCompoundStream(const TProbeSource& source, std::u16string_view name, size_t count,
                        std::vector<uint8_t>& content) {
    content.clear();
    TCompoundReader file;
    return file.Open(source) && file.ReadStream(name, content, count);
}

bool ProbeFormat(int32_t format, TDocReadContext& context) {
    TProbeState state;
    return Probe(format, context, state);
}

int32_t DetectFileFormat(TDocReadContext& context) {
    TProbeState state;
    // The order counts, as the first yes wins. One TProbeState serves the whole loop, so the ODT
    // and DOCX probes share one look at the ZIP signature.
    for (const int32_t format : {kFormatWrite, kFormatEncrypted, kFormatOdt, kFormatDocx, kFormatWordDoc, kFormatRtf})
        if (Probe(format, context, state))
            return format;
    // A damaged package or Word file goes to its reader, which says what is
    // wrong with it: its bytes are no plain text.
    if (context.Buffer) {
        // A negative result means that no signature was recognized, and the file falls through to
        // plain text.
        const int32_t format = FormatBySignature(context);
        if (format >= 0)
            return format;
    }
    return kFormatPlainText;
}

