#include "formats/PackageMemory.h"

#include "files/OpenDriver.h"
#include "formats/XML.h"
#include "formats/Zip.h"

#include <cstdint>

void ChargePackageReading(TDocReadContext& c, TUnpackedZip& zip, TXMLContext& xml) {
    // What the reading needs beside what it keeps: the inflater, the
    // parser's stacks, the tree's blocks rounded up to whole huge pages.
    constexpr int64_t kWorkingMemory = int64_t{8} << 20;
    ChargeDocumentMemory(c, kWorkingMemory);
    zip.SetMemoryCharge([&c](uint64_t bytes) { ChargeDocumentMemory(c, static_cast<int64_t>(bytes)); });
    xml.ChargeNodes = [&c](size_t bytes) { ChargeDocumentMemory(c, static_cast<int64_t>(bytes)); };
}
