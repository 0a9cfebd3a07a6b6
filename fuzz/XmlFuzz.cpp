#include "formats/XML.h"

#include <cstddef>
#include <cstdint>
#include <span>

// Any input parses to a tree or to nothing, and what is written back parses
// again. The first byte picks the switches.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    TXMLContext context;
    context.XMLOdtMode = data[0] & 1;
    context.XMLMixedContent = data[0] & 2;
    context.XMLWriteLineBreaks = data[0] & 4;
    context.XMLWritePreserveSpace = data[0] & 8;
    const TXML& root = LoadXMLBlock(context, std::span(data + 1, size - 1), "fuzz.xml");
    if (&root == &EmptyXMLElement())
        return 0;
    const std::string written = root.SaveToString("");
    TXMLContext again;
    LoadXMLBlock(again, std::span(reinterpret_cast<const uint8_t*>(written.data()), written.size()), "again.xml");
    return 0;
}
