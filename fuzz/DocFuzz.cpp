// A Word file is untrusted: any bytes end in a loaded document or a failed
// open with a message, never in a crash, a hang or unbounded memory. An input
// that is not a compound file is taken as the "WordDocument" stream and the
// "1Table" stream, split at "\n----\n", and packed here, so that the fuzzer
// works on the Word structures rather than on the container.
#include "FuzzerFlags.h"
#include "document/Document.h"
#include "document/TabManager.h"
#include "editing/EditingStartup.h"
#include "files/FilesStartup.h"
#include "files/FormatCodes.h"
#include "files/OpenDriver.h"
#include "formats/FormatsStartup.h"
#include "foundation/base/CompoundFile.h"
#include "foundation/text/CharTables.h"
#include "foundation/text/LanguageTags.h"
#include "foundation/ui/MessageBoxes.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // The engine keeps some of what a document brought for the life of the
    // process, so a run ends with more blocks than it began with, and
    // libFuzzer then scans the whole heap for leaks after every
    // run: thirty times the cost of the run. -detect_leaks=1 on the command
    // line still asks for it; the sanitizer suite checks for leaks at exit.
    AddFuzzerFlags(argc, argv, {"-detect_leaks=0"});
    BuildCharTables(UserDefaultLangId());
    CreateTabManager();
    // The start-up of every library linked, as the program's.
    StartDocumentEngine();
    InstallEditing();
    InstallFileFormats();
    InstallFormats();
    SetMessageDialog([](const TShownMessage&) { return TMessageAnswer(kResultCancel); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > static_cast<size_t>(std::numeric_limits<int32_t>::max() / 2))
        return 0;
    std::vector<uint8_t> file;
    if (size >= sizeof kCompoundSignature && std::memcmp(data, kCompoundSignature, sizeof kCompoundSignature) == 0) {
        file.assign(data, data + size);
    } else {
        const std::string_view input(reinterpret_cast<const char*>(data), size);
        const size_t split = std::min(input.find("\n----\n"), input.size());
        TCompoundWriter writer;
        writer.AddStream(u"WordDocument", std::vector<uint8_t>(data, data + split));
        if (split + 6 <= size)
            writer.AddStream(u"1Table", std::vector<uint8_t>(data + split + 6, data + size));
        file = writer.Build();
    }
    TDoc doc(THeadless::Yes);
    TDocOpeningOptions options;
    options.Source = kSourceMemory;
    options.Format = kFormatWordDoc;
    options.Buffer = file.data();
    options.Length = static_cast<int32_t>(file.size());
    OpenDocument(doc, options);
    return 0;
}
