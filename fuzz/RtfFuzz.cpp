// An RTF file is untrusted: any bytes end in a loaded document or a failed
// read, never in a crash, a hang or unbounded memory.
#include "document/Document.h"
#include "files/RtfReader.h"
#include "foundation/CharTables.h"
#include "foundation/LanguageTags.h"
#include "foundation/SharedServices.h"
#include "platform/Application.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    platform::StartApplication(*argc, *argv, platform::TDisplay::Offscreen);
    BuildCharTables(UserDefaultLangId());
    StartSharedServices();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TDoc doc(THeadless::Yes);
    ReadRtfFromMemory(doc, data, size);
    return 0;
}
