/*
 * Opens a package for a document reader and feeds one of its parts to a pull parser without
 * holding the whole part as a tree. OpenReadPackage gives the archive, OpenStreamedPart ties one
 * entry to a parser through TEntryInPlace, and ReadStreamedChildren drives that parser child by
 * child. The adapter only refers to the entry reader, so the reader has to outlive the parser.
 */
#include "formats/PackageParts.h"

#include "document/DocWindowServices.h"
#include "files/FileServices.h"
#include "files/OpenDriver.h"
#include "formats/PackageMemory.h"
#include "formats/XML.h"
#include "formats/Zip.h"
#include "foundation/base/Errors.h"

#include <algorithm>
#include <cstdint>
#include <unistd.h>
#include <vector>

std::unique_ptr<TUnpackedZip> OpenReadPackage(TDocReadContext& c) {
    if (c.Options->Source == kSourceMemory)
        return std::make_unique<TUnpackedZip>(std::vector<uint8_t>(c.Buffer, c.Buffer + std::max(0, c.BufferLength)),
                                              std::string());
    // The seek rewinds the descriptor and also tests that it can be positioned at all: a pipe
    // fails here and ends in the format error.
    if (::lseek(c.Fd, 0, SEEK_SET) == 0)
        return std::make_unique<TUnpackedZip>(c.Fd, std::string());
    throw EFormatError("package cannot be read", 0);
}

namespace {

// The entry read where it is inflated: the parser copies none of it.
class TEntryInPlace final : public TXMLBytesInPlace {
public:
    TEntryInPlace(TZipEntryReader& reader, size_t offset) : m_reader(reader), m_offset(offset) {}

    // Damage is thrown rather than returned as false, since false means a normal end and would
    // make a truncated part look complete.
    bool More(size_t count) override {
        if (m_reader.Reveal(count) != TZipRead::Done)
            throw EDecompressionError("An entry of the archive is damaged.", m_offset);
        return !m_reader.AtEnd();
    }
    std::span<const uint8_t> Readable() const override { return {m_reader.Revealed(), m_reader.RevealedSize()}; }
    void Release(size_t offset) override { m_reader.Release(offset); }

private:
    TZipEntryReader& m_reader;
    const size_t m_offset;
};

} // namespace

std::unique_ptr<TXMLPullParser> OpenStreamedPart(TDocReadContext& c, TUnpackedZip& zip, const std::string& name,
                                                 TXMLContext& xml, std::unique_ptr<TZipEntryReader>& entry) {
    const TPackedFile* packed = name.empty() ? nullptr : zip.Find(name);
    if (!packed)
        return nullptr;
    ChargeDocumentMemory(c, static_cast<int64_t>(packed->Entry.Size));
    entry = zip.OpenEntry(name);
    const size_t offset = static_cast<size_t>(packed->Entry.DataOffset);
    return std::make_unique<TXMLPullParser>(xml, std::make_unique<TEntryInPlace>(*entry, offset), packed->Entry.Size,
                                            name);
}

void ReadStreamedChildren(TXMLPullParser& part, TXMLContext& childXml, TTreeCharge& charge,
                          const std::function<void(const TXML&)>& read) {
    const bool progress = !FileServices().BatchConversion();
    if (progress)
        DocShellServices().StartProgress(static_cast<int32_t>(part.Size() >> 10));
    int32_t shown = 0;
    while (const TXML* child = part.Next(childXml)) {
        read(*child);
        // `read` must keep no pointer into the child, because this reset releases the arena that
        // holds its nodes and texts.
        childXml.Reset();
        charge.Released();
        // Compared in whole kilobytes, so small children do not each cause an update: offsets 2048
        // and 3000 both give 2, 3072 gives 3.
        const int32_t done = static_cast<int32_t>(part.Offset() >> 10);
        if (progress && done != shown)
            DocShellServices().UpdateProgress(shown = done);
    }
}
