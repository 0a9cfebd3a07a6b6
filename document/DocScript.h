#pragma once

#include <cstdint>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <string_view>

class TDoc;

// A line-based script that describes a small document, for tests and the
// developer driver. The grammar is in docs/doc-script.md.
struct EScriptError : std::runtime_error {
    EScriptError(int32_t line, const std::string& message)
        : std::runtime_error(message), Line(line) {}
    int32_t Line; // 1-based
};

// Fills a freshly made document with what the script describes, through the
// document's public API; the style list receives "Normal" first. Needs the
// shared services (fonts, styles). Throws EScriptError at the first fault.
void BuildDocumentFromScript(std::string_view script, TDoc& doc);

// The model as stable text: stories, paragraphs with their format, text and
// character runs, then sections, styles, fields and lists. It reads the
// section ranges as they stand, so rebuild them first.
void DumpDocument(const TDoc& doc, std::ostream& out);
