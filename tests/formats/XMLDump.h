#pragma once

#include "formats/XML.h"
#include "foundation/text/TextUtils.h"

#include <string>

// A tree as one line: name[attr=value ...]"text"{children}; texts and values
// in UTF-8, so that the expectation is readable.
inline std::string Dump(const TXML& e) {
    std::string out(e.Name());
    if (e.AttributeCount() > 0) {
        out += '[';
        for (size_t k = 0; k < e.AttributeCount(); ++k)
            out += (k ? " " : "") + std::string(e.AttributeName(k)) + "=" + WideToUtf8(e.AttributeValue(k));
        out += ']';
    }
    if (!e.Text().empty())
        out += "\"" + WideToUtf8(e.Text()) + "\"";
    if (e.Count() > 0) {
        out += '{';
        for (size_t i = 0; i < e.Count(); ++i)
            out += (i ? "," : "") + Dump(e.Child(i));
        out += '}';
    }
    return out;
}

