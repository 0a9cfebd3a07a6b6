/*
 * Finds out why a document could not be read and tells the user, and recognises damaged files that
 * still show what format they were. Two container kinds are told apart by their first bytes: ZIP
 * packages (DOCX and ODT) and compound files (Word documents and encrypted packages). For a
 * package, the format is guessed from the local headers at its start, which survive when the end
 * is lost, while the damage is looked for through the directory at its end. The checks run from
 * the container inwards and stop at the first fault, whose sentence becomes the reason in the
 * message; an empty reason means none was found.
 */
#include "files/DamagedFiles.h"

#include "document/Document.h"
#include "files/FileServices.h"
#include "files/FormatCodes.h"
#include "files/OpenDriver.h"
#include "foundation/base/CompoundFile.h"
#include "foundation/ui/MessageBoxes.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace {

constexpr uint8_t kCompoundSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr std::string_view kOdtMimeType = "application/vnd.oasis.opendocument.text";
// This and the template type are searched for as fragments inside the content types, not compared
// as a whole.
constexpr std::string_view kDocxMainType = "wordprocessingml.document.main+xml";
constexpr std::string_view kDocxTemplateType = "wordprocessingml.template.main+xml";
constexpr std::string_view kContentTypes = "[Content_Types].xml";
// Set when an entry's sizes stand behind its data, so that its header cannot tell where the next
// entry begins.
constexpr uint16_t kZipFlagDataDescriptor = 0x0008;
// Parts read to find out what is wrong: the readers' own caps, never more.
constexpr TZipLimits kDiagnosisLimits{64u << 20, 1u << 20, 1000};
// The local headers walked to see what a package without a directory holds.
constexpr size_t kMaxLocalHeaders = 4096;
// 8 MB, read into memory in one piece.
constexpr int64_t kMaxScanned = 8 << 20;

// Put together byte by byte, so neither the alignment of the pointer nor the byte order of the
// machine matters.
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t Le32(const uint8_t* p) {
    // Each byte is widened before the shift, as a top byte of 0x80 or more would not fit a signed
    // int. The bytes 50 4B 03 04 give 0x04034B50.
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

TByteSource SourceOf(const TDocReadContext& c) {
    TByteSource source;
    // Without options the source is taken to be the open file. A negative buffer length counts as
    // empty.
    if (c.Options && c.Options->Source == kSourceMemory) {
        source.Bytes = c.Buffer;
        source.Size = std::max(0, c.BufferLength);
    } else {
        source.Fd = c.Fd;
        source.Size = c.FileSize;
    }
    return source;
}

bool StartsWith(const TByteSource& source, const void* signature, size_t length) {
    // A source that cannot supply that many bytes simply does not match.
    std::vector<uint8_t> head(length);
    return source.Read(0, head.data(), length) && std::memcmp(head.data(), signature, length) == 0;
}

bool IsZip(const TByteSource& source) {
    uint8_t head[4];
    // Looks at the very first entry only, so an archive with other data in front of it, or one
    // without entries, does not count as a ZIP here.
    return source.Read(0, head, sizeof head) && Le32(head) == kZipLocalSignature;
}

bool IsCompound(const TByteSource& source) { return StartsWith(source, kCompoundSignature, sizeof kCompoundSignature); }

// The entries as their local headers give them, from the archive's start:
// what a package still shows of itself when its directory is gone. An entry
// that leaves its sizes to a descriptor behind its data is followed by the
// next local signature; the walk ends at anything else, and within the
// first kMaxScanned bytes.
std::vector<TZipDirectoryEntry> LocalEntries(const TByteSource& source) {
    // Also bounds the offsets below: they are checked against this buffer, not against the size of
    // the file.
    std::vector<uint8_t> head(static_cast<size_t>(std::clamp<int64_t>(source.Size, 0, kMaxScanned)));
    std::vector<TZipDirectoryEntry> entries;
    if (!source.Read(0, head.data(), head.size()))
        return entries;
    size_t at = 0;
    // The room for a whole header is tested before the signature is read. An offset that jumped
    // past the buffer ends the walk here as well.
    while (entries.size() < kMaxLocalHeaders && at + kZipLocalHeaderSize <= head.size() &&
           Le32(&head[at]) == kZipLocalSignature) {
        const uint8_t* local = &head[at];
        TZipDirectoryEntry entry;
        entry.Flags = Le16(local + 6);
        entry.Method = Le16(local + 8);
        entry.Crc32 = Le32(local + 14);
        entry.CompressedSize = Le32(local + 18);
        entry.Size = Le32(local + 22);
        entry.LocalOffset = static_cast<uint32_t>(at);
        const size_t nameAt = at + kZipLocalHeaderSize;
        const size_t nameLength = Le16(local + 26);
        // A name that is cut off could be mistaken for another part, so the entry is dropped.
        if (nameAt + nameLength > head.size())
            break;
        entry.Name.assign(reinterpret_cast<const char*>(&head[nameAt]), nameLength);
        const size_t data = nameAt + nameLength + Le16(local + 28);
        entry.DataOffset = static_cast<int64_t>(data);
        const bool sized = !(entry.Flags & kZipFlagDataDescriptor);
        // The sizes in such a header are not to be relied on, so they are cleared rather than
        // passed on.
        if (!sized)
            entry.CompressedSize = entry.Size = 0;
        entries.push_back(std::move(entry));
        if (sized) {
            // With a header of 30 bytes at 0, the name "mimetype" (8), no extra field and 39 bytes
            // of data, the data begins at 38 and the next header is expected at 77.
            at = data + entries.back().CompressedSize;
            continue;
        }
        static constexpr uint8_t kLocal[4] = {0x50, 0x4B, 0x03, 0x04};
        // The name and extra field may already reach past the buffer, and then there is nothing to
        // search. When no signature follows, the offset becomes the buffer's size and the walk
        // ends.
        const auto next = data < head.size() ? std::search(head.begin() + static_cast<std::ptrdiff_t>(data), head.end(),
                                                           std::begin(kLocal), std::end(kLocal))
                                             : head.end();
        at = static_cast<size_t>(next - head.begin());
    }
    return entries;
}

const TZipDirectoryEntry* Named(const std::vector<TZipDirectoryEntry>& entries, std::string_view name) {
    // The case must match, and the first of several equal names wins. The pointer leads into the
    // vector, so it is good only as long as that lives unchanged.
    for (const TZipDirectoryEntry& e : entries)
        if (e.Name == name)
            return &e;
    return nullptr;
}

std::string Text(const TByteSource& source, const TZipDirectoryEntry* entry) {
    std::vector<uint8_t> bytes;
    // A missing part, an unreadable one and an empty one all come back as an empty string; the
    // callers take that to mean that the part tells nothing.
    if (!entry || ReadZipEntryData(source, *entry, kDiagnosisLimits, bytes) != TZipRead::Done)
        return {};
    return std::string(bytes.begin(), bytes.end());
}

bool HasExtension(const std::string& name, std::initializer_list<std::string_view> extensions) {
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return false;
    std::string ext = name.substr(dot);
    // Only the name's extension is lowered, so the list must be given in lower case, with the
    // dots.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return std::find(extensions.begin(), extensions.end(), ext) != extensions.end();
}

// The package format its first parts name: the "mimetype" of an OpenDocument
// text, or the content types or "word/" parts of a word-processing DOCX.
// When the parts that would tell are cut short themselves, the package's
// kind (the first part of each) and the file's extension decide.
int32_t PackageFormatOf(const TByteSource& source, const std::string& fileName) {
    // Works from the local headers because the directory may be the very thing that is lost.
    const std::vector<TZipDirectoryEntry> local = LocalEntries(source);
    if (local.empty())
        return -1;
    if (local.front().Name == "mimetype") {
        const std::string type = Text(source, &local.front());
        // A readable type that is something else, such as a spreadsheet's, is final; the extension
        // is asked only when the type could not be read.
        if (type == kOdtMimeType || (type.empty() && HasExtension(fileName, {".odt", ".ott"})))
            return kFormatOdt;
        return -1;
    }
    const TZipDirectoryEntry* types = Named(local, kContentTypes);
    // As the probe takes it: nothing behind a zero byte counts.
    std::string text = Text(source, types);
    // Without a zero byte find gives npos, the larger of the two, and the text keeps its full
    // length.
    text.resize(std::min(text.size(), text.find('\0')));
    if (text.find(kDocxMainType) != std::string::npos || text.find(kDocxTemplateType) != std::string::npos)
        return kFormatDocx;
    // Covers packages whose content types are missing, unreadable or name neither of the two
    // types.
    for (const TZipDirectoryEntry& e : local)
        if (e.Name.rfind("word/", 0) == 0)
            return kFormatDocx;
    // Reached when the walk met the content types but could not read them, and no "word/" part
    // came up either.
    if (types && text.empty() && HasExtension(fileName, {".docx", ".docm", ".dotx", ".dotm"}))
        return kFormatDocx;
    return -1;
}

// True when the archive's end record is there: "entries" then counts the
// parts its directory lists.
bool FindEndRecord(const TByteSource& source, uint32_t& entries) {
    // A comment of up to 0xFFFF bytes may follow the end record, so the record can begin that much
    // before the last place where it would fit.
    const int64_t span = std::min<int64_t>(source.Size, int64_t{kZipEndRecordSize} + 0xFFFF);
    if (span < static_cast<int64_t>(kZipEndRecordSize))
        return false;
    std::vector<uint8_t> tail(static_cast<size_t>(span));
    if (!source.Read(source.Size - span, tail.data(), tail.size()))
        return false;
    // Runs backwards, so that the record nearest the end of the file is taken. The index is
    // signed, since the loop ends by going below zero.
    for (int64_t i = span - static_cast<int64_t>(kZipEndRecordSize); i >= 0; --i)
        if (Le32(tail.data() + i) == kZipEndSignature) {
            entries = Le16(tail.data() + i + 10);
            return true;
        }
    return false;
}

std::string MissingPart(std::string_view name) {
    return "Part \"" + std::string(name) + "\" is missing from the package.";
}

std::string DamagedPart(std::string_view name) {
    return "Part \"" + std::string(name) + "\" of the package is damaged or cut short.";
}

// The main document part that the content types name, without its leading
// "/"; "word/document.xml" when they name none.
std::string DocxMainPart(const std::string& types) {
    for (std::string_view type : {kDocxMainType, kDocxTemplateType}) {
        const size_t at = types.find(type);
        if (at == std::string::npos)
            continue;
        // Steps back from the type to the start of its element, then forward to the part's name.
        // <Override PartName="/word/document.xml" ContentType="..."> gives "word/document.xml";
        // the 10 added below is the length of PartName=" with its quote.
        const size_t open = types.rfind('<', at);
        const size_t name = types.find("PartName=\"", open);
        if (open == std::string::npos || name == std::string::npos || name > at)
            continue;
        const size_t from = name + 10;
        const size_t end = types.find('"', from);
        std::string part = types.substr(from, end - from);
        // Names in the content types begin with a slash, those in the archive do not.
        if (!part.empty() && part.front() == '/')
            part.erase(0, 1);
        return part;
    }
    return "word/document.xml";
}

} // namespace

bool IsEncryptedPackage(const TByteSource& source) {
    if (!IsCompound(source))
        return false;
    TCompoundReader file;
    // An encrypted DOCX is no ZIP on the outside: it is a compound file holding these two streams,
    // and both must be there.
    return file.Open(source) && file.Find(u"EncryptionInfo") >= 0 && file.Find(u"EncryptedPackage") >= 0;
}

int32_t FormatBySignature(const TDocReadContext& c) {
    const TByteSource source = SourceOf(c);
    const std::string name = c.Options ? c.Options->FileName : std::string();
    if (IsZip(source)) {
        // A whole package of another type stays what the probes found.
        const int32_t format = PackageFormatOf(source, name);
        // The format is named only when damage is found as well. This reads through the parts of
        // the package, so it costs far more than the signature test.
        return format >= 0 && !PackageDamage(source, format).empty() ? format : -1;
    }
    if (!IsCompound(source))
        return -1;
    TCompoundReader file;
    // Nothing inside can be looked up when the structure does not open, so the extension alone
    // decides.
    if (!file.Open(source))
        return HasExtension(name, {".doc", ".dot"}) ? kFormatWordDoc : -1;
    // Answering DOCX lets ShowReadFailure reach its test for encryption, provided the document
    // carries that format.
    if (file.Find(u"EncryptionInfo") >= 0 && file.Find(u"EncryptedPackage") >= 0)
        return kFormatDocx;
    if (file.Find(u"WordDocument") < 0)
        return -1;
    std::vector<uint8_t> header;
    // Four bytes are enough for the two words tested below. A stream too damaged to give them
    // still marks the file as a Word document.
    if (!file.ReadStream(u"WordDocument", header, 4) || header.size() < 4)
        return kFormatWordDoc;
    // A Word header of a version before Word 6 is a format we do not read.
    const uint16_t ident = Le16(header.data());
    // With one of the two marks, a second word of 100 is turned away and 101 is accepted. A header
    // with any other mark counts as Word whatever its second word holds.
    return (ident == 0xA5EC || ident == 0xA5DC) && Le16(header.data() + 2) <= 100 ? -1 : kFormatWordDoc;
}

std::string PackageDamage(const TByteSource& source, int32_t format) {
    // An empty answer therefore means either that no damage was found or that this is no ZIP at
    // all.
    if (!IsZip(source))
        return {};
    uint32_t listed = 0;
    if (!FindEndRecord(source, listed))
        return "The file is cut short: the package ends before the directory of its parts.";
    const std::vector<TZipDirectoryEntry> entries = ReadZipDirectory(source);
    // An end record that counts 12 parts when only 9 can be read shows a broken directory. The
    // second test catches a record that counts none.
    if (entries.size() < listed || entries.empty())
        return "The directory of the package's parts is damaged.";
    const std::string_view first = format == kFormatOdt ? std::string_view("mimetype") : kContentTypes;
    const TZipDirectoryEntry* head = Named(entries, first);
    if (!head)
        return MissingPart(first);
    const std::string text = Text(source, head);
    if (text.empty())
        return DamagedPart(first);
    const std::string main = format == kFormatOdt ? "content.xml" : DocxMainPart(text);
    if (!Named(entries, main))
        return MissingPart(main);
    // Every part is unpacked just to see whether it can be, and the bytes are thrown away. Only
    // the result Damaged counts; a part refused for another reason is not reported as broken.
    for (const TZipDirectoryEntry& e : entries) {
        std::vector<uint8_t> bytes;
        if (ReadZipEntryData(source, e, kDiagnosisLimits, bytes) == TZipRead::Damaged)
            return DamagedPart(e.Name);
    }
    return {};
}

std::string StorageDamage(const TByteSource& source) {
    TCompoundReader file;
    if (!file.Open(source))
        return "The file's compound structure (its sector tables or directory) is damaged.";
    if (file.Find(u"WordDocument") < 0)
        return "The file holds no \"WordDocument\" stream.";
    // Reads the whole stream, since a break further along would not show in its first bytes.
    std::vector<uint8_t> main;
    if (!file.ReadStream(u"WordDocument", main))
        return "The \"WordDocument\" stream is damaged or cut short.";
    return {};
}

void ShowReadFailure(const TDocReadContext& c, std::string reason) {
    const std::string name = c.Options ? c.Options->FileName : std::string();
    const TByteSource source = SourceOf(c);
    const int32_t format = c.Doc ? c.Doc->DocFormat : -1;
    // A reason handed in by the caller is shown as it is, and the file is not examined.
    if (reason.empty() && (format == kFormatDocx || format == kFormatOdt)) {
        // Must come before PackageDamage, which finds no ZIP in an encrypted file and would leave
        // the message without a reason.
        if (IsEncryptedPackage(source)) {
            ShowInfo(FillMessage("Document \"%s\" cannot be opened because Quillane does not support MS Word "
                                 "encrypted documents.",
                                 {name}));
            return;
        }
        reason = PackageDamage(source, format);
    } else if (reason.empty() && format == kFormatWordDoc) {
        reason = StorageDamage(source);
    }
    std::string text = FillMessage("Error opening document \"%s\".", {name});
    if (!reason.empty())
        text += " " + reason;
    ShowError(text);
}
