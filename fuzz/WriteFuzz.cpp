// A Windows Write file is untrusted: any bytes end in a loaded document or a
// failed open, never in a crash, a hang or unbounded memory.
#include "document/Document.h"
#include "document/TabManager.h"
#include "editing/EditingStartup.h"
#include "files/FilesStartup.h"
#include "files/FormatCodes.h"
#include "files/OpenDriver.h"
#include "files/WriteReader.h"
#include "foundation/text/CharTables.h"
#include "foundation/text/LanguageTags.h"
#include "foundation/ui/MessageBoxes.h"

#include <cstddef>
#include <cstdint>
#include <limits>

// The reader needs the character tables and the tab manager; without the
// font manager the font table is passed over. Messages are answered unseen.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    BuildCharTables(UserDefaultLangId());
    CreateTabManager();
    // The start-up of every library linked, as the program's.
    StartDocumentEngine();
    InstallEditing();
    InstallFileFormats();
    SetMessageDialog([](const TShownMessage&) { return TMessageAnswer(kResultCancel); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        return 0;
    TDoc doc(THeadless::Yes);
    TDocOpeningOptions options;
    options.Source = kSourceMemory;
    options.Format = kFormatWrite;
    options.Buffer = data;
    options.Length = static_cast<int32_t>(size);
    OpenDocument(doc, options);
    return 0;
}
