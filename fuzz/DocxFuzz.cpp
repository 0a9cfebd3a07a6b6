// A DOCX package is untrusted: any bytes end in a loaded document or a failed
// open, never in a crash, a hang or unbounded memory. An input that is not a
// ZIP archive is taken as the parts of one, split at "\n----\n", and packed
// here, so that the fuzzer works on the XML rather than on the archive.
#include "FuzzerFlags.h"
#include "document/Document.h"
#include "document/TabManager.h"
#include "editing/EditingStartup.h"
#include "files/FilesStartup.h"
#include "files/FormatCodes.h"
#include "files/OpenDriver.h"
#include "formats/FormatsStartup.h"
#include "foundation/text/CharTables.h"
#include "foundation/text/LanguageTags.h"
#include "foundation/ui/MessageBoxes.h"

#include "StoredZip.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr const char* kPartNames[] = {
    "word/document.xml", "word/styles.xml", "word/numbering.xml", "word/settings.xml",
    "word/footnotes.xml", "word/_rels/document.xml.rels", "word/header1.xml", "docProps/core.xml",
};

constexpr const char* kContentTypes =
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Override PartName=\"/word/document.xml\" ContentType=\"application/vnd.openxmlformats-officedocument."
    "wordprocessingml.document.main+xml\"/>"
    "<Override PartName=\"/word/styles.xml\" ContentType=\"application/vnd.openxmlformats-officedocument."
    "wordprocessingml.styles+xml\"/>"
    "<Override PartName=\"/word/numbering.xml\" ContentType=\"application/vnd.openxmlformats-officedocument."
    "wordprocessingml.numbering+xml\"/>"
    "<Override PartName=\"/word/settings.xml\" ContentType=\"application/vnd.openxmlformats-officedocument."
    "wordprocessingml.settings+xml\"/>"
    "<Override PartName=\"/word/footnotes.xml\" ContentType=\"application/vnd.openxmlformats-officedocument."
    "wordprocessingml.footnotes+xml\"/>"
    "<Override PartName=\"/docProps/core.xml\" ContentType=\"application/vnd.openxmlformats-package."
    "core-properties+xml\"/></Types>";

} // namespace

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
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::string package;
    if (input.substr(0, 2) == "PK") {
        package.assign(input);
    } else {
        std::vector<std::pair<std::string, std::string_view>> entries = {{"[Content_Types].xml", kContentTypes}};
        size_t from = 0;
        for (const char* name : kPartNames) {
            if (from > input.size())
                break;
            const size_t end = std::min(input.find("\n----\n", from), input.size());
            entries.emplace_back(name, input.substr(from, end - from));
            from = end + 6;
        }
        package = fuzz_zip::PackStored(entries);
    }
    TDoc doc(THeadless::Yes);
    TDocOpeningOptions options;
    options.Source = kSourceMemory;
    options.Format = kFormatDocx;
    options.Buffer = reinterpret_cast<const uint8_t*>(package.data());
    options.Length = static_cast<int32_t>(package.size());
    OpenDocument(doc, options);
    return 0;
}
