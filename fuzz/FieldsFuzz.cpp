// Field instructions come from documents: every parser must take any bytes.
#include "document/Fields.h"
#include "foundation/Options.h"

#include <cstddef>
#include <cstdint>
#include <string>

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
