#include "formats/XML.h"

#include "foundation/CodePages.h"
#include "foundation/Errors.h"
#include "foundation/Files.h"
#include "foundation/TextUtils.h"
#include "platform/AtomicFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool IsBlank(uint8_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

void AppendCodePoint(std::u16string& out, uint32_t c) {
    if (c < 0x10000) {
        out.push_back(static_cast<char16_t>(c));
    } else {
        c -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    }
}

void TrimSpaces(std::u16string& text) {
    size_t first = 0;
    while (first < text.size() && text[first] == u' ')
        ++first;
    size_t last = text.size();
    while (last > first && text[last - 1] == u' ')
        --last;
    if (first == 0 && last == text.size())
        return;
    text.erase(last);
    text.erase(0, first);
}

// The OpenDocument elements whose text keeps its spaces.
bool OdtKeepsSpaces(std::string_view name) {
    return name == "text:a" || name == "text:h" || name == "text:p" || name == "text:span" ||
           name == "text:bookmark" || name.starts_with("text:bookmark-e") || name.starts_with("text:bookmark-s") ||
           (name.size() >= 14 && name.starts_with("text:ref-poin")) || name == "number:text";
}

bool IsValidUtf8(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        const uint8_t c = static_cast<uint8_t>(text[i]);
        size_t more = 0;
        if (c < 0x80)
            more = 0;
        else if (c >= 0xC2 && c <= 0xDF)
            more = 1;
        else if (c >= 0xE0 && c <= 0xEF)
            more = 2;
        else if (c >= 0xF0 && c <= 0xF4)
            more = 3;
        else
            return false;
        if (text.size() - i - 1 < more)
            return false;
        for (size_t k = 1; k <= more; ++k)
            if ((static_cast<uint8_t>(text[i + k]) & 0xC0) != 0x80)
                return false;
        i += more + 1;
    }
    return true;
}

TXML& EmptyElementForWriting() { return const_cast<TXML&>(EmptyXMLElement()); }

} // namespace

// --- Reading ---------------------------------------------------------------------

// Scans the bytes in place with one moving position; no token list. The
// nesting is kept on an explicit stack, so hostile depth costs no C++ stack.
class TXMLParser {
public:
    TXMLParser(TXMLContext& context, const uint8_t* data, size_t size) : m_context(context), m_p(data) {
        // A zero byte ends the data, as it ends every scan.
        const void* zero = std::memchr(data, 0, size);
        m_end = zero ? static_cast<const uint8_t*>(zero) : data + size;
    }

    std::unique_ptr<TXML> ParseRoot() {
        std::unique_ptr<TXML> root;
        // Anything before the first "<" (a byte-order mark, stray text) and
        // every construct that is no element is skipped until the root.
        while (!root) {
            if (!SkipTo('<'))
                return nullptr;
            TConstruct c = ParseConstruct(nullptr, false);
            if (!c.Element)
                continue;
            root = std::move(c.Element);
            if (c.Open)
                ParseContent(*root);
        }
        return root;
    }

private:
    struct TConstruct {
        std::unique_ptr<TXML> Element;
        bool Open = false; // a start tag: content follows
    };

    bool SkipTo(uint8_t c) {
        const void* at = std::memchr(m_p, c, static_cast<size_t>(m_end - m_p));
        m_p = at ? static_cast<const uint8_t*>(at) : m_end;
        return at != nullptr;
    }
    void SkipPast(uint8_t c) {
        if (SkipTo(c))
            ++m_p;
    }

    // The content of an open element and of everything opened inside it, up
    // to its end tag or the end of the data. Elements nested beyond the
    // depth limit are parsed into nothing.
    void ParseContent(TXML& top) {
        std::vector<TXML*> open{&top};
        size_t skipped = 0;
        while (!open.empty() && m_p < m_end) {
            TXML* current = skipped ? nullptr : open.back();
            if (*m_p != '<') {
                ParseText(current);
                continue;
            }
            if (m_p + 1 < m_end && m_p[1] == '/') {
                // An end tag closes the current element whatever its name.
                SkipPast('>');
                if (skipped)
                    --skipped;
                else
                    open.pop_back();
                continue;
            }
            const bool tooDeep = skipped > 0 || open.size() >= kXMLMaxDepth;
            TConstruct c = ParseConstruct(current, tooDeep);
            if (tooDeep) {
                skipped += c.Open ? 1 : 0;
                continue;
            }
            if (!c.Element)
                continue;
            TXML* child = c.Element.get();
            current->m_children.push_back(std::move(c.Element));
            if (c.Open)
                open.push_back(child);
        }
    }

    // At a "<": a comment, another construct that is skipped, or an element
    // with its attributes. `discard` parses without keeping anything.
    TConstruct ParseConstruct(TXML* parent, bool discard) {
        ++m_p;
        const uint8_t* nameStart = m_p;
        while (m_p < m_end && !IsBlank(*m_p) && *m_p != '/' && *m_p != '>')
            ++m_p;
        const std::string_view name(reinterpret_cast<const char*>(nameStart), static_cast<size_t>(m_p - nameStart));
        if (name.empty() || name[0] == '!' || name[0] == '?') {
            if (name == "!--")
                ParseComment(nameStart + 3, discard ? nullptr : parent);
            else
                SkipNested();
            return {};
        }
        TConstruct c;
        if (!discard) {
            c.Element.reset(new TXML(m_context, std::string(name)));
            if (parent)
                c.Element->m_preserveSpace = parent->m_preserveSpace;
        }
        c.Open = ParseAttributes(c.Element.get());
        return c;
    }

    // Declarations, document types, processing instructions, CDATA and stray
    // end tags: up to the ">" that balances the opening "<".
    void SkipNested() {
        int depth = 1;
        for (; m_p < m_end; ++m_p) {
            if (*m_p == '<') {
                ++depth;
            } else if (*m_p == '>') {
                if (depth == 1) {
                    ++m_p;
                    return;
                }
                --depth;
            }
        }
    }

    void ParseComment(const uint8_t* textStart, TXML* parent) {
        m_p = textStart;
        const uint8_t* close = nullptr;
        for (const uint8_t* q = m_p; m_end - q >= 3; ++q) {
            q = static_cast<const uint8_t*>(std::memchr(q, '-', static_cast<size_t>(m_end - q)));
            if (!q || m_end - q < 3)
                break;
            if (q[1] == '-' && q[2] == '>') {
                close = q;
                break;
            }
        }
        const uint8_t* textEnd = close ? close : m_end;
        m_p = close ? close + 3 : m_end;
        const std::string_view text(reinterpret_cast<const char*>(textStart), static_cast<size_t>(textEnd - textStart));
        // " qwp:NAME=VALUE ": the first and last characters are the blanks.
        if (!parent || text.size() < 5 || text.substr(1, 4) != "qwp:")
            return;
        const std::string_view inner = text.substr(1, text.size() - 2);
        const size_t equals = inner.find('=');
        if (equals == std::string_view::npos)
            return;
        auto element = std::unique_ptr<TXML>(new TXML(m_context, std::string(inner.substr(0, equals))));
        element->m_preserveSpace = parent->m_preserveSpace;
        const std::string_view value = inner.substr(equals + 1);
        // Written as UTF-8; a value in the program's code page still reads.
        element->m_text = IsValidUtf8(value) ? Utf8ToWide(value) : AnsiToWide(value, UserCodePage);
        parent->m_children.push_back(std::move(element));
    }

    // True when the start tag ended with ">", so that content follows.
    bool ParseAttributes(TXML* element) {
        for (;;) {
            while (m_p < m_end && IsBlank(*m_p))
                ++m_p;
            if (m_p >= m_end)
                return false;
            if (*m_p == '/') {
                SkipPast('>');
                return false;
            }
            if (*m_p == '>') {
                ++m_p;
                return true;
            }
            const uint8_t* nameStart = m_p;
            while (m_p < m_end && !IsBlank(*m_p) && *m_p != '/' && *m_p != '=' && *m_p != '>')
                ++m_p;
            const std::string_view name(reinterpret_cast<const char*>(nameStart),
                                        static_cast<size_t>(m_p - nameStart));
            while (m_p < m_end && (IsBlank(*m_p) || *m_p == '='))
                ++m_p;
            // Single quotes and bare names give no attribute; what follows is
            // read as further names.
            if (m_p >= m_end || *m_p != '"')
                continue;
            ++m_p;
            std::u16string value;
            Decode('"', value);
            if (m_p < m_end)
                ++m_p;
            if (!element || name.empty())
                continue;
            if (!m_context.XMLOdtMode && name == "xml:space")
                element->m_preserveSpace = value != u"default";
            element->AppendAttribute(std::string(name), std::move(value));
        }
    }

    void ParseText(TXML* element) {
        if (!element) {
            m_scratch.clear();
            Decode('<', m_scratch);
            return;
        }
        const bool trim = m_context.XMLOdtMode ? !OdtKeepsSpaces(element->m_name) : !element->m_preserveSpace;
        if (m_context.XMLMixedContent) {
            auto run = std::unique_ptr<TXML>(new TXML(m_context, "content:qwp"));
            run->m_preserveSpace = element->m_preserveSpace;
            Decode('<', run->m_text);
            if (trim)
                TrimSpaces(run->m_text);
            element->m_children.push_back(std::move(run));
            return;
        }
        Decode('<', element->m_text);
        if (trim)
            TrimSpaces(element->m_text);
    }

    uint8_t At(size_t k) const { return m_p + k < m_end ? m_p[k] : 0; }
    void Advance(size_t k) { m_p += std::min<size_t>(k, static_cast<size_t>(m_end - m_p)); }

    // UTF-8 up to the terminator or the end of the data, appended to `out`.
    // Continuation bytes are taken as they come.
    void Decode(uint8_t terminator, std::u16string& out) {
        while (m_p < m_end) {
            // Plain printable ASCII in one go.
            const uint8_t* run = m_p;
            while (m_p < m_end && *m_p >= 32 && *m_p < 0x80 && *m_p != terminator && *m_p != '&')
                ++m_p;
            if (m_p != run)
                out.append(run, m_p);
            if (m_p >= m_end)
                return;
            const uint8_t c = *m_p;
            if (c == terminator)
                return;
            if (c == '&') {
                DecodeReference(out);
            } else if (c < 32) {
                ++m_p; // controls, tab, CR and LF included, are not text here
            } else if (c >= 0xC0 && c <= 0xDF) {
                out.push_back(static_cast<char16_t>((c & 0x1F) << 6 | (At(1) & 0x3F)));
                Advance(2);
            } else if (c >= 0xE0 && c <= 0xEF) {
                out.push_back(static_cast<char16_t>((c & 0x0F) << 12 | (At(1) & 0x3F) << 6 | (At(2) & 0x3F)));
                Advance(3);
            } else if (c >= 0xF0 && c <= 0xF7) {
                const uint32_t code =
                    uint32_t{c & 0x07u} << 18 | uint32_t{At(1) & 0x3Fu} << 12 | uint32_t{At(2) & 0x3Fu} << 6 |
                    (At(3) & 0x3Fu);
                if (code <= 0x10FFFF)
                    AppendCodePoint(out, code);
                Advance(4);
            } else {
                // A continuation byte out of place, or no lead byte at all.
                Advance(4);
            }
        }
    }

    // From "&" to the next ";" or the end of the data.
    void DecodeReference(std::u16string& out) {
        ++m_p;
        const uint8_t* start = m_p;
        SkipTo(';');
        const std::string_view ref(reinterpret_cast<const char*>(start), static_cast<size_t>(m_p - start));
        if (m_p < m_end)
            ++m_p;
        if (ref == "lt")
            out.push_back(u'<');
        else if (ref == "gt")
            out.push_back(u'>');
        else if (ref == "amp")
            out.push_back(u'&');
        else if (ref == "apos")
            out.push_back(u'\'');
        else if (ref == "quot")
            out.push_back(u'"');
        else if (ref.size() >= 2 && ref[0] == '#') {
            const bool hex = ref[1] == 'x';
            const std::string_view digits = ref.substr(hex ? 2 : 1);
            if (digits.empty())
                return;
            uint32_t code = 0;
            for (const char d : digits) {
                uint32_t v;
                if (d >= '0' && d <= '9')
                    v = static_cast<uint32_t>(d - '0');
                else if (hex && d >= 'a' && d <= 'f')
                    v = static_cast<uint32_t>(d - 'a' + 10);
                else if (hex && d >= 'A' && d <= 'F')
                    v = static_cast<uint32_t>(d - 'A' + 10);
                else
                    return;
                code = code * (hex ? 16 : 10) + v;
                if (code > 0x10FFFF)
                    return;
            }
            if (code >= 32)
                AppendCodePoint(out, code);
        }
    }

    TXMLContext& m_context;
    const uint8_t* m_p;
    const uint8_t* m_end;
    std::u16string m_scratch;
};

namespace {

TXML& Keep(TXMLContext& context, std::unique_ptr<TXML> root, const std::string& name, TXMLRoots* list) {
    if (!root)
        return EmptyElementForWriting();
    root->SetFileName(name);
    TXMLRoots& roots = list ? *list : context.Roots;
    roots.push_back(std::move(root));
    return *roots.back();
}

} // namespace

TXML& LoadXMLBlock(TXMLContext& context, std::span<const uint8_t> bytes, const std::string& name, TXMLRoots* list) {
    TXMLParser parser(context, bytes.data(), bytes.size());
    return Keep(context, parser.ParseRoot(), name, list);
}

TXML& LoadXMLFile(TXMLContext& context, const std::string& fileName, TXMLRoots* list) {
    struct stat st{};
    if (::stat(fileName.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
        return EmptyElementForWriting();
    const std::string message = "Error reading file \"" + fileName + "\".";
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        throw EFileError(message, fileName, false);
    std::vector<uint8_t> bytes;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && uint64_t(st.st_size) <= kXMLMaxFileSize;
    if (ok) {
        bytes.resize(static_cast<size_t>(st.st_size));
        size_t done = 0;
        while (ok && done < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            ok = n > 0;
            if (ok)
                done += static_cast<size_t>(n);
        }
    }
    ::close(fd);
    if (!ok)
        throw EFileError(message, fileName, false);
    return LoadXMLBlock(context, bytes, fileName, list);
}

// --- Writing ---------------------------------------------------------------------

class TXMLWriter {
public:
    TXMLWriter(const TXMLContext* context, std::string& out) : m_context(context), m_out(out) {}

    void Write(const TXML& e) {
        const bool lineBreaks = m_context && m_context->XMLWriteLineBreaks;
        if (lineBreaks)
            m_out += "\r\n";
        if (e.m_extensionComment) {
            m_out += "<!-- ";
            m_out += e.m_name;
            m_out += '=';
            AppendUtf8(e.m_text, nullptr);
            m_out += " -->";
            return;
        }
        m_out += '<';
        m_out += e.m_name;
        for (int32_t k = e.m_firstAttribute; k >= 0 && k <= e.m_lastAttribute; ++k) {
            m_out += ' ';
            m_out += m_context->XMLAttrNames[static_cast<size_t>(k)];
            m_out += "=\"";
            AppendUtf8(m_context->XMLAttrValues[static_cast<size_t>(k)], "\"'");
            m_out += '"';
        }
        if (m_context && m_context->XMLWritePreserveSpace && !e.m_text.empty() &&
            (e.m_text.front() == u' ' || e.m_text.back() == u' '))
            m_out += " xml:space=\"preserve\"";
        if (e.m_text.empty() && e.m_children.empty()) {
            m_out += "/>";
            return;
        }
        m_out += '>';
        AppendUtf8(e.m_text, "");
        for (const auto& child : e.m_children)
            Write(*child);
        if (!e.m_children.empty() && lineBreaks)
            m_out += "\r\n";
        m_out += "</";
        m_out += e.m_name;
        m_out += '>';
    }

private:
    // `escapeQuotes` null writes unescaped (comments); otherwise "&", "<"
    // and ">" are escaped, and so are the quotes it lists. Characters that
    // XML 1.0 does not allow are left out; a lone surrogate becomes U+FFFD.
    void AppendUtf8(std::u16string_view text, const char* escapeQuotes) {
        for (size_t i = 0; i < text.size(); ++i) {
            uint32_t c = text[i];
            if (c < 0x80) {
                if (c < 32 && c != '\t' && c != '\n' && c != '\r')
                    continue;
                if (escapeQuotes) {
                    switch (c) {
                    case '&': m_out += "&amp;"; continue;
                    case '<': m_out += "&lt;"; continue;
                    case '>': m_out += "&gt;"; continue;
                    case '"':
                        if (std::strchr(escapeQuotes, '"')) {
                            m_out += "&quot;";
                            continue;
                        }
                        break;
                    case '\'':
                        if (std::strchr(escapeQuotes, '\'')) {
                            m_out += "&apos;";
                            continue;
                        }
                        break;
                    default: break;
                    }
                }
                m_out += static_cast<char>(c);
                continue;
            }
            if (c >= 0xD800 && c <= 0xDFFF) {
                if (c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
                    c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00u);
                    ++i;
                } else {
                    c = 0xFFFD;
                }
            }
            if (c < 0x800) {
                m_out += static_cast<char>(0xC0 | c >> 6);
            } else if (c < 0x10000) {
                m_out += static_cast<char>(0xE0 | c >> 12);
                m_out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            } else {
                m_out += static_cast<char>(0xF0 | c >> 18);
                m_out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
                m_out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            }
            m_out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }

    const TXMLContext* m_context;
    std::string& m_out;
};

// --- The element -----------------------------------------------------------------

TXMLContext::TXMLContext() = default;
TXMLContext::~TXMLContext() = default;

TXML::TXML() { m_relationships = this; }

TXML::TXML(TXMLContext& context, std::string name) : m_context(&context), m_name(std::move(name)) {}

TXML::~TXML() = default;

const TXML& EmptyXMLElement() {
    static TXML empty;
    return empty;
}

void TXML::CheckWritable() const {
    if (this == &EmptyXMLElement())
        throw std::logic_error("the empty XML element cannot be changed");
}

void TXML::SetText(std::u16string text) {
    CheckWritable();
    m_text = std::move(text);
}

void TXML::SetExtensionComment(bool on) {
    CheckWritable();
    m_extensionComment = on;
}

void TXML::SetFileName(std::string fileName) {
    CheckWritable();
    m_fileName = std::move(fileName);
}

const TXML& TXML::Relationships() const { return m_relationships ? *m_relationships : EmptyXMLElement(); }

void TXML::SetRelationships(const TXML& relationships) {
    if (this != &EmptyXMLElement())
        m_relationships = &relationships;
}

size_t TXML::AttributeCount() const {
    return m_firstAttribute < 0 ? 0 : static_cast<size_t>(m_lastAttribute - m_firstAttribute + 1);
}

const std::string& TXML::AttributeName(size_t index) const {
    return m_context->XMLAttrNames.at(static_cast<size_t>(m_firstAttribute) + index);
}

const std::u16string& TXML::AttributeValue(size_t index) const {
    return m_context->XMLAttrValues.at(static_cast<size_t>(m_firstAttribute) + index);
}

const TXML& TXML::FindChild(std::string_view name) const {
    for (const auto& child : m_children)
        if (child->m_name == name)
            return *child;
    return EmptyXMLElement();
}

const TXML& TXML::FindChildWithAttribute(std::string_view name, std::string_view attribute,
                                         std::u16string_view value) const {
    for (const auto& child : m_children) {
        if (child->m_name != name)
            continue;
        for (size_t k = 0; k < child->AttributeCount(); ++k)
            if (child->AttributeName(k) == attribute && child->AttributeValue(k) == value)
                return *child;
    }
    return EmptyXMLElement();
}

bool TXML::FindAttribute(std::string_view name, std::u16string& value) const {
    for (size_t k = 0; k < AttributeCount(); ++k) {
        if (AttributeName(k) == name) {
            value = AttributeValue(k);
            return true;
        }
    }
    return false;
}

bool TXML::FindWAttribute(std::string_view name, std::string& value) const {
    value.clear();
    for (size_t k = 0; k < AttributeCount(); ++k) {
        const std::string& n = AttributeName(k);
        if (n.size() == name.size() + 2 && n.starts_with("w:") && std::string_view(n).substr(2) == name) {
            WideToAnsi(AttributeValue(k), UserCodePage, value);
            return true;
        }
    }
    return false;
}

TXML& TXML::AddChild(std::string name) {
    CheckWritable();
    m_children.push_back(std::make_unique<TXML>(*m_context, std::move(name)));
    return *m_children.back();
}

TXML& TXML::AddWChild(std::string_view name) { return AddChild("w:" + std::string(name)); }

void TXML::AppendAttribute(std::string name, std::u16string value) {
    std::vector<std::string>& names = m_context->XMLAttrNames;
    const int32_t index = static_cast<int32_t>(names.size());
    if (m_firstAttribute >= 0 && m_lastAttribute != index - 1)
        throw std::logic_error("attributes of an XML element must be added together");
    names.push_back(std::move(name));
    m_context->XMLAttrValues.push_back(std::move(value));
    if (m_firstAttribute < 0)
        m_firstAttribute = index;
    m_lastAttribute = index;
}

void TXML::AddAttribute(std::string name, std::string_view value) {
    CheckWritable();
    AppendAttribute(std::move(name), AnsiToWide(value, UserCodePage));
}

void TXML::AddWAttribute(std::string_view name, std::string_view value) { AddAttribute("w:" + std::string(name), value); }

void TXML::AddAttributeW(std::string name, std::u16string value) {
    CheckWritable();
    AppendAttribute(std::move(name), std::move(value));
}

std::string TXML::SaveToString(std::string_view header) const {
    std::string out(header);
    TXMLWriter(m_context, out).Write(*this);
    return out;
}

void TXML::SaveToFile(std::string_view header) const {
    const std::string bytes = SaveToString(header);
    CreateFolderTree(platform::FolderOf(m_fileName));
    std::string error;
    if (!platform::WriteFileAtomically(m_fileName, bytes, &error))
        throw EFileError("Error writing file \"" + m_fileName + "\".", m_fileName, true);
}
