#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Names of the package formats resolved by namespace. A file may bind any
// prefix to a namespace ("xl:href" for XLink, a default namespace for
// WordprocessingML); the readers match names in one spelling, the prefix
// that this table gives each namespace they know ("xlink:href", "w:p").
// Every reader of XML (the element tree and any streaming reader) turns the
// written names into that spelling through a TXMLNameScope.

// The prefix that names of the namespace carry for the readers; empty for
// the package namespaces whose names stand bare ("Relationship",
// "Override"). False when the namespace is none the readers know.
bool KnownXMLPrefix(std::string_view uri, std::string_view& prefix);

enum class TXMLNameKind { Element, Attribute };

// The namespace declarations in force at one point of a file, innermost
// last. A prefix that the file never declares keeps its spelling, so that
// hand-made parts without declarations still read. A name of a namespace
// the readers do not know keeps its spelling too, unless its prefix is one
// the table gives another namespace: such a name gets the reserved prefix
// "xml-" before its own ("xml-w:p" for a "w" bound elsewhere) and matches
// nothing.
class TXMLNameScope {
public:
    // A declaration of the element being opened: "xmlns" (prefix empty, the
    // default namespace) or "xmlns:prefix". The prefix is copied.
    void Declare(std::string_view prefix, std::u16string_view uri);
    // The declarations made since Mark() are dropped by Restore(mark): an
    // element's end takes back what its start tag declared.
    size_t Mark() const { return m_bindings.size(); }
    void Restore(size_t mark);
    // Changes whenever the declarations do, so that a cache of resolved
    // names knows when it is stale.
    uint32_t Generation() const { return m_generation; }
    bool Empty() const { return m_bindings.empty(); }

    // The name as the readers match it. Returns false and leaves `out` alone
    // when that is the written name itself. An attribute without a prefix
    // belongs to no namespace and never changes.
    bool Resolve(std::string_view written, TXMLNameKind kind, std::string& out) const;

private:
    struct TBinding {
        std::string Prefix;
        std::string_view Known; // the readers' prefix when the namespace is known
        bool IsKnown = false;
    };
    const TBinding* Find(std::string_view prefix) const;

    std::vector<TBinding> m_bindings;
    uint32_t m_generation = 0;
};
