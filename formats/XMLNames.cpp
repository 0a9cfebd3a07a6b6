/*
 * Rewrites the names written in an XML file into the one spelling the readers compare against,
 * whatever prefixes the file chose. Declare looks the namespace up in a fixed table and pushes the
 * result on a stack, and Restore cuts the stack back when an element ends. Resolve splits a
 * written name at its colon, searches the stack from the innermost binding outwards and composes a
 * new spelling only when it differs from the written one. Changes to the stack raise a generation
 * number, on which a cache of resolved names can rely.
 */
#include "formats/XMLNames.h"

#include <algorithm>
#include <array>

namespace {

struct TKnownNamespace {
    std::string_view Uri;
    std::string_view Prefix;
};

// OpenDocument and Office Open XML, with the prefixes their own writers use.
constexpr std::array kKnown{
    TKnownNamespace{"urn:oasis:names:tc:opendocument:xmlns:office:1.0", "office"},
    TKnownNamespace{"urn:oasis:names:tc:opendocument:xmlns:style:1.0", "style"},
    TKnownNamespace{"urn:oasis:names:tc:opendocument:xmlns:text:1.0", "text"},
    TKnownNamespace{"urn:oasis:names:tc:opendocument:xmlns:table:1.0", "table"},
    TKnownNamespace{"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0", "draw"},
    TKnownNamespace{"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0", "fo"},
    TKnownNamespace{"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0", "svg"},
    TKnownNamespace{"urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0", "number"},
    TKnownNamespace{"urn:oasis:names:tc:opendocument:xmlns:meta:1.0", "meta"},
    TKnownNamespace{"urn:oasis:names:tc:opendocument:xmlns:config:1.0", "config"},
    TKnownNamespace{"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0", "manifest"},
    TKnownNamespace{"urn:oasis:names:tc:opendocument:xmlns:chart:1.0", "chart"},
    TKnownNamespace{"urn:oasis:names:tc:opendocument:xmlns:form:1.0", "form"},
    TKnownNamespace{"urn:oasis:names:tc:opendocument:xmlns:script:1.0", "script"},
    TKnownNamespace{"urn:oasis:names:tc:opendocument:xmlns:presentation:1.0", "presentation"},
    TKnownNamespace{"urn:oasis:names:tc:opendocument:xmlns:dr3d:1.0", "dr3d"},
    TKnownNamespace{"http://openoffice.org/2004/office", "ooo"},
    TKnownNamespace{"http://openoffice.org/2004/writer", "ooow"},
    TKnownNamespace{"http://www.w3.org/1999/xlink", "xlink"},
    TKnownNamespace{"http://purl.org/dc/elements/1.1/", "dc"},
    TKnownNamespace{"http://purl.org/dc/terms/", "dcterms"},
    TKnownNamespace{"http://www.w3.org/2001/XMLSchema-instance", "xsi"},
    TKnownNamespace{"http://schemas.openxmlformats.org/wordprocessingml/2006/main", "w"},
    // The strict vocabulary names its elements as the transitional one does.
    TKnownNamespace{"http://purl.oclc.org/ooxml/wordprocessingml/main", "w"},
    TKnownNamespace{"http://purl.oclc.org/ooxml/officeDocument/relationships", "r"},
    TKnownNamespace{"http://purl.oclc.org/ooxml/drawingml/wordprocessingDrawing", "wp"},
    TKnownNamespace{"http://purl.oclc.org/ooxml/drawingml/main", "a"},
    TKnownNamespace{"http://purl.oclc.org/ooxml/drawingml/picture", "pic"},
    TKnownNamespace{"http://purl.oclc.org/ooxml/officeDocument/math", "m"},
    TKnownNamespace{"http://schemas.openxmlformats.org/officeDocument/2006/relationships", "r"},
    TKnownNamespace{"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing", "wp"},
    TKnownNamespace{"http://schemas.openxmlformats.org/drawingml/2006/main", "a"},
    TKnownNamespace{"http://schemas.openxmlformats.org/drawingml/2006/picture", "pic"},
    TKnownNamespace{"http://schemas.openxmlformats.org/officeDocument/2006/math", "m"},
    TKnownNamespace{"http://schemas.openxmlformats.org/markup-compatibility/2006", "mc"},
    TKnownNamespace{"http://schemas.openxmlformats.org/package/2006/metadata/core-properties", "cp"},
    TKnownNamespace{"http://schemas.openxmlformats.org/package/2006/relationships", ""},
    TKnownNamespace{"http://schemas.openxmlformats.org/package/2006/content-types", ""},
    TKnownNamespace{"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties", ""},
    TKnownNamespace{"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes", "vt"},
    TKnownNamespace{"http://schemas.microsoft.com/office/word/2006/wordml", "wne"},
    TKnownNamespace{"urn:schemas-microsoft-com:vml", "v"},
    TKnownNamespace{"urn:schemas-microsoft-com:office:office", "o"},
    TKnownNamespace{"urn:schemas-microsoft-com:office:word", "w10"},
};

// Tells whether the table gives this prefix to some namespace. Resolve asks before it lets a name
// of an unlisted namespace through, since "w:p" with "w" bound elsewhere would otherwise match as
// WordprocessingML.
bool IsKnownPrefix(std::string_view prefix) {
    return std::any_of(kKnown.begin(), kKnown.end(), [&](const TKnownNamespace& k) { return k.Prefix == prefix; });
}

// One byte comes out per UTF-16 unit. The '?' put for a non-ASCII unit occurs in no table entry,
// so such a namespace cannot match by accident.
std::string Narrow(std::u16string_view uri) {
    std::string out;
    out.reserve(uri.size());
    for (const char16_t c : uri)
        out += c < 0x80 ? static_cast<char>(c) : '?'; // no known namespace name leaves ASCII
    return out;
}

// An empty prefix gives the bare local name without a colon, which is how the package namespaces
// are matched: "Override", not ":Override". `out` is overwritten first, so `local` must not point
// into it.
void Compose(std::string_view prefix, std::string_view local, std::string& out) {
    out.assign(prefix);
    if (!prefix.empty())
        out += ':';
    out += local;
}

} // namespace

// The view handed back points into the constant table, so it stays valid after the `uri` passed in
// is gone. On false `prefix` is left as it was.
bool KnownXMLPrefix(std::string_view uri, std::string_view& prefix) {
    for (const TKnownNamespace& k : kKnown) {
        if (k.Uri == uri) {
            prefix = k.Prefix;
            return true;
        }
    }
    return false;
}

void TXMLNameScope::Declare(std::string_view prefix, std::u16string_view uri) {
    TBinding b;
    b.Prefix = prefix;
    // The narrowed string lives only for this statement; b.Known stays valid because it refers to
    // the table. An unlisted namespace is pushed too, so that it hides an outer binding of the
    // same prefix.
    b.IsKnown = KnownXMLPrefix(Narrow(uri), b.Known);
    m_bindings.push_back(std::move(b));
    ++m_generation;
}

void TXMLNameScope::Restore(size_t mark) {
    // A mark at the current depth means nothing was declared since. The generation then stays put,
    // so a cache survives elements that declare nothing.
    if (mark >= m_bindings.size())
        return;
    m_bindings.resize(mark);
    ++m_generation;
}

// Searching from the back lets an inner declaration shadow an outer one of the same prefix. The
// pointer holds only until the stack next changes.
const TXMLNameScope::TBinding* TXMLNameScope::Find(std::string_view prefix) const {
    for (auto it = m_bindings.rbegin(); it != m_bindings.rend(); ++it)
        if (it->Prefix == prefix)
            return &*it;
    return nullptr;
}

bool TXMLNameScope::Resolve(std::string_view written, TXMLNameKind kind, std::string& out) const {
    if (m_bindings.empty())
        return false;
    const size_t colon = written.find(':');
    const bool bare = colon == std::string_view::npos;
    if (bare && kind == TXMLNameKind::Attribute)
        return false;
    const std::string_view prefix = bare ? std::string_view() : written.substr(0, colon);
    const std::string_view local = bare ? written : written.substr(colon + 1);
    // "xml" and "xmlns" are bound by the language itself.
    if (prefix == "xml" || prefix == "xmlns" || (bare && written == "xmlns"))
        return false;
    // With a default namespace bound to WordprocessingML, the element "p" looks up the empty
    // prefix, finds "w" and becomes "w:p".
    const TBinding* b = Find(prefix);
    if (!b)
        return false;
    if (b->IsKnown) {
        if (b->Known == prefix)
            return false;
        Compose(b->Known, local, out);
        return true;
    }
    // A bare name of another vocabulary (an OPF "package") keeps its
    // spelling; so does a prefix that no known namespace uses.
    if (bare || !IsKnownPrefix(prefix))
        return false;
    // Prefixes that begin with "xml" are reserved, so no file's own name
    // looks like this one, and the tree still writes as XML.
    out = "xml-";
    out += written;
    return true;
}
