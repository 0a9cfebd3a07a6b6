// An RTF file is untrusted: any bytes end in a loaded document or a failed
// read, never in a crash, a hang or unbounded memory.
#include "document/Document.h"
#include "document/TabManager.h"
#include "editing/EditingStartup.h"
#include "files/FilesStartup.h"
#include "files/RtfReader.h"
#include "foundation/text/CharTables.h"
#include "foundation/text/LanguageTags.h"

#include <cstddef>
#include <cstdint>

// The reader needs only the character tables and the tab manager; without
// the font manager text keeps its fonts as read.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    BuildCharTables(UserDefaultLangId());
    CreateTabManager();
    // The start-up of every library linked, as the program's.
    StartDocumentEngine();
    InstallEditing();
    InstallFileFormats();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TDoc doc(THeadless::Yes);
    ReadRtfFromMemory(doc, data, size);
    return 0;
}
