// Field instructions come from documents: every parser must take any bytes.
#include "FuzzerFlags.h"
#include "document/Fields.h"
#include "foundation/settings/Options.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Every parser splits the whole instruction into argument strings, so a run
// costs a few microseconds a byte under the sanitizers; the parsers reach all
// their branches within 256 bytes, and longer inputs only slow the search.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    AddFuzzerFlags(argc, argv, {"-max_len=256"});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    SplitFieldArguments(text);
    std::string a, b, c;
    ParseHyperlinkField(text, a, b, c);
    TGenerateTOC_Options toc;
    ParseTOCField(text, toc);
    BuildTOCField(toc);
    int32_t code = 0;
    ParseSymbolField(text, code, a);
    bool x = false, y = false;
    ParsePageRefField(text, x, y, a);
    ParseNoteRefField(text, x, y, a);
    NumberStyleFromSwitches(text, 0);
    DateFormatSwitch(text);
    EscapeFieldArgument(text);
    return 0;
}
