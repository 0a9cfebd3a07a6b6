#include "formats/XML.h"

#include "formats/XMLNames.h"

#include "foundation/base/Errors.h"
#include "foundation/system/Files.h"
#include "foundation/text/CodePages.h"
#include "foundation/text/TextUtils.h"
#include "platform/AtomicFile.h"

#include <algorithm>
#include <array>
#include <bit>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/mman.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

bool IsBlank(uint8_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Bytes the text decoder copies as they are: printable ASCII other than the
// reference start and the two terminators.
constexpr auto kPlain = [] {
    std::array<bool, 256> plain{};
    for (int c = 32; c < 0x80; ++c)
        plain[static_cast<size_t>(c)] = c != '&' && c != '<' && c != '"';
    return plain;
}();

// Bytes that end a name in a tag: blanks, "/", ">" and, for attributes, "=".
constexpr auto kNameEnd = [] {
    std::array<bool, 256> end{};
    for (const char c : {' ', '\t', '\r', '\n', '/', '>', '='})
        end[static_cast<uint8_t>(c)] = true;
    return end;
}();

// The first byte from `p` that ends a name (of an element when `equalsEnds`
// is false, where "=" ends none); `end` when none does.
const uint8_t* NameEnd(const uint8_t* p, const uint8_t* end, bool equalsEnds) {
#if defined(__SSE2__)
    const __m128i space = _mm_set1_epi8(' ');
    const __m128i tab = _mm_set1_epi8('\t');
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i slash = _mm_set1_epi8('/');
    const __m128i close = _mm_set1_epi8('>');
    const __m128i equals = _mm_set1_epi8(equalsEnds ? '=' : ' ');
    for (; end - p >= 16; p += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i blank = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, space), _mm_cmpeq_epi8(v, tab)),
                                           _mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)));
        const __m128i mark = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, slash), _mm_cmpeq_epi8(v, close)),
                                          _mm_cmpeq_epi8(v, equals));
        if (const uint32_t mask = static_cast<uint32_t>(_mm_movemask_epi8(_mm_or_si128(blank, mark))))
            return p + std::countr_zero(mask);
    }
#endif
    while (p < end && (!kNameEnd[*p] || (!equalsEnds && *p == '=')))
        ++p;
    return p;
}

constexpr uint64_t kOnes = 0x0101010101010101ull;
constexpr uint64_t kHighs = 0x8080808080808080ull;

// The high bit of each byte of `w` that is zero (and maybe of a few bytes
// above one, which only matters for a word that has one: it is then not
// plain either way).
constexpr uint64_t ZeroBytes(uint64_t w) { return (w - kOnes) & ~w & kHighs; }

// True when all eight bytes are plain: in 32..0x7F and none of "&", "<"
// and the quote.
constexpr bool AllPlain(uint64_t w) {
    const uint64_t other = w & kHighs;
    const uint64_t control = (w - 32 * kOnes) & ~w & kHighs;
    const uint64_t special =
        ZeroBytes(w ^ ('&' * kOnes)) | ZeroBytes(w ^ ('<' * kOnes)) | ZeroBytes(w ^ ('"' * kOnes));
    return (other | control | special) == 0;
}

// The length of the plain bytes from `p`, eight at a time while a word is
// all plain; most text of a part is one such run up to its next tag.
size_t PlainRun(const uint8_t* p, const uint8_t* end) {
    const uint8_t* q = p;
#if defined(__SSE2__)
    // Sixteen at a time: below 32 and from 0x80 on are both below 32 as
    // signed bytes.
    const __m128i controls = _mm_set1_epi8(32);
    const __m128i amp = _mm_set1_epi8('&');
    const __m128i lt = _mm_set1_epi8('<');
    const __m128i quote = _mm_set1_epi8('"');
    const auto specials = [&](const uint8_t* at) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        const __m128i special = _mm_or_si128(
            _mm_cmplt_epi8(v, controls),
            _mm_or_si128(_mm_cmpeq_epi8(v, amp), _mm_or_si128(_mm_cmpeq_epi8(v, lt), _mm_cmpeq_epi8(v, quote))));
        return static_cast<uint32_t>(_mm_movemask_epi8(special));
    };
    if (end - p >= 16) {
        // The first byte that is not plain ends the run where it lies; the
        // last sixteen bytes are looked at as a whole, over those seen.
        for (; end - q >= 16; q += 16)
            if (const uint32_t mask = specials(q))
                return static_cast<size_t>(q - p) + static_cast<size_t>(std::countr_zero(mask));
        if (q == end)
            return static_cast<size_t>(end - p);
        const uint32_t mask = specials(end - 16);
        return mask ? static_cast<size_t>(end - 16 - p) + static_cast<size_t>(std::countr_zero(mask))
                    : static_cast<size_t>(end - p);
    }
#endif
    while (end - q >= 8) {
        uint64_t w;
        std::memcpy(&w, q, 8);
        if (!AllPlain(w))
            break;
        q += 8;
    }
    while (q < end && kPlain[*q])
        ++q;
    return static_cast<size_t>(q - p);
}

// Where decoded text goes: Grow(n) gives room for n more units after those
// written, push_back writes one.
class TStringUnits {
public:
    explicit TStringUnits(std::u16string& text) : m_text(text) {}
    char16_t* Grow(size_t n) {
        const size_t at = m_text.size();
        m_text.resize(at + n);
        return m_text.data() + at;
    }
    void push_back(char16_t c) { m_text.push_back(c); }

private:
    std::u16string& m_text;
};

std::u16string_view TrimmedSpaces(std::u16string_view text) {
    while (!text.empty() && text.front() == u' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == u' ')
        text.remove_suffix(1);
    return text;
}

template <class TOut>
void AppendCodePoint(TOut& out, uint32_t c) {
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

// Bytes below 0x80 as the UTF-16 units they are; the two never overlap.
void Widen(const uint8_t* __restrict from, size_t n, char16_t* __restrict to) {
    size_t k = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; n - k >= 16; k += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + k));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + k), _mm_unpacklo_epi8(v, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + k + 8), _mm_unpackhi_epi8(v, zero));
    }
#endif
    for (; k < n; ++k)
        to[k] = from[k];
}

uint64_t Load8(const char* p) {
    uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// A hash of a name from its length and its first and last eight bytes: the
// names of a part differ there, and a longer one costs no more.
uint32_t NameHash(std::string_view name) {
    const size_t n = name.size();
    uint64_t h = n * 0x9E3779B97F4A7C15ull;
    if (n >= 8) {
        h ^= Load8(name.data()) * 0xC2B2AE3D27D4EB4Full;
        h = (h << 29 | h >> 35) ^ Load8(name.data() + n - 8) * 0x165667B19E3779F9ull;
    } else {
        for (const char c : name)
            h = (h ^ static_cast<uint8_t>(c)) * 0x100000001B3ull;
    }
    h ^= h >> 32;
    return static_cast<uint32_t>(h * 0x9E3779B97F4A7C15ull >> 32);
}

// Two names compared without a call: most are a few bytes long.
bool SameName(std::string_view a, std::string_view b) {
    const size_t n = a.size();
    if (n != b.size())
        return false;
    if (n < 8) {
        for (size_t i = 0; i < n; ++i)
            if (a[i] != b[i])
                return false;
        return true;
    }
    return Load8(a.data()) == Load8(b.data()) && Load8(a.data() + n - 8) == Load8(b.data() + n - 8) &&
           (n <= 16 || std::memcmp(a.data() + 8, b.data() + 8, n - 16) == 0);
}

} // namespace

// The arena's blocks hold many small pieces; a large piece has a block of
// its own.
constexpr size_t kXMLPieceBlock = size_t{4} << 10;

inline void* TXMLContext::Allocate(size_t bytes, size_t alignment) {
    const size_t pad = (alignment - reinterpret_cast<uintptr_t>(m_free) % alignment) % alignment;
    if (pad + bytes > m_freeSize)
        return AllocateBlock(bytes, alignment);
    void* place = m_free + pad;
    m_free += pad + bytes;
    m_freeSize -= pad + bytes;
    return place;
}

void* TXMLContext::AllocateBlock(size_t bytes, size_t alignment) {
    if (bytes > kXMLPieceBlock / 4)
        return m_arena.allocate(bytes, alignment);
    m_free = static_cast<std::byte*>(m_arena.allocate(kXMLPieceBlock, alignof(std::max_align_t)));
    m_freeSize = kXMLPieceBlock;
    return Allocate(bytes, alignment);
}

// Units laid straight into an arena. The room first asked for is the bytes
// up to the terminator, which a text decodes to at most: a reference that
// runs past it makes a larger block, the first one left behind.
class TXMLArenaUnits {
public:
    TXMLArenaUnits(TXMLContext& context, size_t room) : m_context(context), m_room(room) {}
    char16_t* Grow(size_t n) {
        if (m_size + n > m_capacity)
            Regrow(m_size + n);
        char16_t* at = m_data + m_size;
        m_size += n;
        return at;
    }
    void push_back(char16_t c) { *Grow(1) = c; }
    std::u16string_view View() const { return {m_data, m_size}; }
    // The units the arena gave, written or not.
    size_t Taken() const { return m_taken; }

private:
    void Regrow(size_t needed) {
        const size_t capacity = std::max(needed, m_capacity ? 2 * m_capacity : m_room);
        auto* grown = static_cast<char16_t*>(m_context.Allocate(capacity * sizeof(char16_t), alignof(char16_t)));
        std::copy(m_data, m_data + m_size, grown);
        m_data = grown;
        m_capacity = capacity;
        m_taken += capacity;
    }

    TXMLContext& m_context;
    const size_t m_room;
    char16_t* m_data = nullptr;
    size_t m_size = 0;
    size_t m_capacity = 0;
    size_t m_taken = 0;
};

// --- Reading ---------------------------------------------------------------------

// Scans the bytes in place with one moving position; no token list. The
// nesting is kept on an explicit stack, so hostile depth costs no C++ stack.
// Children are gathered on one shared stack and each element's go into the
// arena in one piece when it closes.
class TXMLParser {
public:
    TXMLParser(TXMLContext& context, const uint8_t* data, size_t size)
        : m_elements(&context), m_names(context), m_start(data), m_p(data) {
        // A zero byte ends the data, as it ends every scan.
        const void* zero = size > 0 ? std::memchr(data, 0, size) : nullptr;
        m_end = zero ? static_cast<const uint8_t*>(zero) : data + size;
    }

    std::unique_ptr<TXML> ParseRoot() {
        TConstruct c;
        std::unique_ptr<TXML> root = StartRoot(c);
        if (root && c.Open)
            ParseContent(*root, c.ScopeMark);
        return root;
    }

private:
    struct TConstruct {
        TXML* Element = nullptr;
        bool Open = false; // a start tag: content follows
        // The namespace declarations before the start tag, restored at the end tag.
        size_t ScopeMark = 0;
    };
    struct TOpen {
        TXML* Element;
        size_t FirstChild; // in m_children
        size_t ScopeMark;
        // The text once a second run joined it, kept at the close.
        std::u16string Joined;
        bool Joining = false;
    };

    bool SkipTo(uint8_t c) {
        const void* at = m_p < m_end ? std::memchr(m_p, c, static_cast<size_t>(m_end - m_p)) : nullptr;
        m_p = at ? static_cast<const uint8_t*>(at) : m_end;
        return at != nullptr;
    }
    void SkipPast(uint8_t c) {
        if (SkipTo(c))
            ++m_p;
    }

    void Close() {
        TOpen& top = m_open.back();
        TXML& e = *top.Element;
        const size_t count = m_children.size() - top.FirstChild;
        if (count > 0) {
            e.m_children = static_cast<TXML**>(m_elements->Allocate(count * sizeof(TXML*), alignof(TXML*)));
            std::copy(m_children.begin() + static_cast<std::ptrdiff_t>(top.FirstChild), m_children.end(),
                      e.m_children);
            e.m_childCount = e.m_childCapacity = static_cast<uint32_t>(count);
            m_children.resize(top.FirstChild);
        }
        if (top.Joining)
            e.m_text = m_elements->Keep(top.Joined);
        m_scope.Restore(top.ScopeMark);
        m_open.pop_back();
    }

    // The content of an open element and of everything opened inside it, up
    // to its end tag or the end of the data. Elements nested beyond the
    // depth limit are parsed into nothing.
    void ParseContent(TXML& top, size_t scopeMark) {
        m_open.push_back({&top, m_children.size(), scopeMark, {}, false});
        ParseContentUntil(0);
    }

    // Parses until only `depth` elements are open (or the data ends, which
    // closes the rest down to that depth).
    void ParseContentUntil(size_t depth) {
        size_t skipped = 0;
        while (m_open.size() > depth && m_p < m_end) {
            if (*m_p != '<') {
                ParseText(skipped ? nullptr : &m_open.back());
                continue;
            }
            if (m_p + 1 < m_end && m_p[1] == '/') {
                // An end tag closes the current element whatever its name.
                SkipPast('>');
                if (skipped)
                    --skipped;
                else
                    Close();
                continue;
            }
            const bool tooDeep = skipped > 0 || m_open.size() >= kXMLMaxDepth;
            TConstruct c = ParseConstruct(tooDeep ? nullptr : m_open.back().Element, tooDeep);
            if (tooDeep) {
                skipped += c.Open ? 1 : 0;
                continue;
            }
            if (!c.Element)
                continue;
            m_children.push_back(c.Element);
            if (c.Open)
                m_open.push_back({c.Element, m_children.size(), c.ScopeMark, {}, false});
        }
        // Elements whose data ended before their end tags are complete as read.
        while (m_open.size() > depth)
            Close();
    }

public:
    // --- One child at a time -------------------------------------------------

    // The root's start tag; its content is left for Enter and NextChild.
    std::unique_ptr<TXML> OpenRoot() {
        TConstruct c;
        std::unique_ptr<TXML> root = StartRoot(c);
        if (root && c.Open)
            m_open.push_back({root.get(), m_children.size(), c.ScopeMark, {}, false});
        return root;
    }

    enum class TEnterStep { Entered, Passed, Ended };

    // One construct inside the open element on the way to a child of that
    // name: Entered when that child starts (it is then the open element),
    // Passed for anything else, given in `passed` when it is an element or
    // extension comment, and Ended at the open element's end tag or the end
    // of the data.
    TEnterStep EnterStep(std::string_view name, TXML*& passed) {
        passed = nullptr;
        const size_t depth = m_open.size();
        if (depth == 0 || m_p >= m_end)
            return TEnterStep::Ended;
        if (*m_p != '<') {
            ParseText(nullptr);
            return TEnterStep::Passed;
        }
        if (AtEndTag()) {
            SkipPast('>');
            Close();
            return TEnterStep::Ended;
        }
        TOpen& open = m_open.back();
        const size_t before = m_children.size();
        TConstruct c = ParseConstruct(open.Element, false);
        if (m_children.size() > before)
            passed = m_children.back(); // an extension comment
        m_children.resize(open.FirstChild);
        if (!c.Element)
            return TEnterStep::Passed;
        passed = c.Element;
        if (!c.Open)
            return TEnterStep::Passed;
        m_open.push_back({c.Element, m_children.size(), c.ScopeMark, {}, false});
        if (c.Element->m_name == name) {
            passed = nullptr;
            return TEnterStep::Entered;
        }
        ParseContentUntil(depth);
        return TEnterStep::Passed;
    }

    // Children of the open element are read until one of that name starts,
    // which is then the open element; false at the open element's end. The
    // children passed are kept as its children or dropped.
    bool Enter(std::string_view name, TXMLPassed passed) {
        for (;;) {
            TXML* child = nullptr;
            const TEnterStep step = EnterStep(name, child);
            if (step != TEnterStep::Passed)
                return step == TEnterStep::Entered;
            if (child && passed == TXMLPassed::Kept)
                m_open.back().Element->AppendChild(child);
        }
    }

    // The next child of the open element, whole, as an element of `into`;
    // null at the open element's end or the end of the data.
    TXML* NextChild(TXMLContext& into) {
        const size_t depth = m_open.size();
        if (depth == 0)
            return nullptr;
        TXMLContext* const saved = m_elements;
        m_elements = &into;
        TXML* child = nullptr;
        while (!child && m_p < m_end) {
            if (*m_p != '<') {
                // Text beside the children is kept only where the tree
                // keeps it, as a child of its own.
                if (!m_names.XMLMixedContent) {
                    ParseText(nullptr);
                    continue;
                }
                const size_t before = m_children.size();
                ParseText(&m_open.back());
                child = m_children[before];
                m_children.resize(before);
                continue;
            }
            if (AtEndTag()) {
                SkipPast('>');
                Close();
                break;
            }
            const size_t before = m_children.size();
            TConstruct c = ParseConstruct(m_open.back().Element, depth >= kXMLMaxDepth);
            if (m_children.size() > before) {
                child = m_children.back(); // an extension comment
                m_children.resize(before);
                continue;
            }
            if (!c.Element)
                continue;
            if (c.Open) {
                m_open.push_back({c.Element, m_children.size(), c.ScopeMark, {}, false});
                ParseContentUntil(depth);
            }
            child = c.Element;
        }
        m_elements = saved;
        return child;
    }

    size_t Position() const { return static_cast<size_t>(m_p - m_start); }
    size_t Depth() const { return m_open.size(); }
    TXML& OpenElement() { return *m_open.back().Element; }
    bool AtDataEnd() const { return m_p >= m_end; }
    void Seek(size_t position) { m_p = m_start + position; }
    // The data moved or grew (and holds no zero byte); the position is kept.
    void Rebase(const uint8_t* data, size_t size, size_t position) {
        m_start = data;
        m_p = data + position;
        m_end = data + size;
    }

private:
    // The root's start tag. Anything before the first "<" (a byte-order
    // mark, stray text) and every construct that is no element is skipped.
    std::unique_ptr<TXML> StartRoot(TConstruct& c) {
        for (;;) {
            if (!SkipTo('<'))
                return nullptr;
            c = ParseConstruct(nullptr, false);
            if (c.Element)
                return std::unique_ptr<TXML>(c.Element);
        }
    }

    bool AtEndTag() const { return m_p + 1 < m_end && m_p[1] == '/'; }

    // At a "<": a comment, another construct that is skipped, or an element
    // with its attributes. `discard` parses without keeping anything.
    TConstruct ParseConstruct(TXML* parent, bool discard) {
        ++m_p;
        const uint8_t* nameStart = m_p;
        // "=" ends no element name.
        m_p = NameEnd(m_p, m_end, false);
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
            // The root is its caller's; everything below it is the arena's.
            c.Element = parent ? TXML::NewInArena(*m_elements, KeepName(name)) : new TXML(*m_elements, name);
            if (parent)
                c.Element->m_preserveSpace = parent->m_preserveSpace;
        }
        c.ScopeMark = m_scope.Mark();
        // A root is the caller's only once returned: a refused charge among
        // its attributes must not leak it.
        std::unique_ptr<TXML> root(parent ? nullptr : c.Element);
        c.Open = ParseAttributes(c.Element);
        if (c.Element)
            ResolveNames(*c.Element);
        if (!c.Open)
            m_scope.Restore(c.ScopeMark);
        root.release();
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
        TXML* element = TXML::NewInArena(*m_elements, KeepName(inner.substr(0, equals)));
        element->m_preserveSpace = parent->m_preserveSpace;
        const std::string_view value = inner.substr(equals + 1);
        // Written as UTF-8; a value in the program's code page still reads.
        element->m_text = m_elements->Keep(IsValidUtf8(value) ? Utf8ToWide(value) : AnsiToWide(value, UserCodePage));
        m_children.push_back(element);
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
            m_p = NameEnd(m_p, m_end, true);
            const std::string_view name(reinterpret_cast<const char*>(nameStart),
                                        static_cast<size_t>(m_p - nameStart));
            while (m_p < m_end && (IsBlank(*m_p) || *m_p == '='))
                ++m_p;
            // Single quotes and bare names give no attribute; what follows is
            // read as further names.
            if (m_p >= m_end || *m_p != '"')
                continue;
            ++m_p;
            if (!element || name.empty()) {
                m_scratch.clear();
                TStringUnits discarded(m_scratch);
                Decode('"', discarded);
                if (m_p < m_end)
                    ++m_p;
                continue;
            }
            const int32_t index = element->NextAttributeIndex();
            const std::u16string_view value = DecodeKept('"');
            if (m_p < m_end)
                ++m_p;
            // Both pools, with the room they grow by.
            m_elements->Charge(4 * sizeof(std::string_view));
            m_elements->XMLAttrNames.push_back(KeepName(name));
            m_elements->XMLAttrValues.push_back(value);
            element->TakeAttribute(index);
            if (!m_names.XMLOdtMode && name == "xml:space")
                element->m_preserveSpace = value != u"default";
            if (name == "xmlns")
                m_scope.Declare({}, value);
            else if (name.starts_with("xmlns:"))
                m_scope.Declare(name.substr(6), value);
        }
    }

    void ParseText(TOpen* open) {
        if (!open) {
            m_scratch.clear();
            TStringUnits discarded(m_scratch);
            Decode('<', discarded);
            return;
        }
        TXML& element = *open->Element;
        const bool trim = m_names.XMLOdtMode ? !OdtKeepsSpaces(element.m_name) : !element.m_preserveSpace;
        if (m_names.XMLMixedContent) {
            if (m_runName.empty())
                m_runName = KeepName("content:qwp");
            TXML* run = TXML::NewInArena(*m_elements, m_runName);
            run->m_preserveSpace = element.m_preserveSpace;
            const std::u16string_view text = DecodeKept('<');
            run->m_text = trim ? TrimmedSpaces(text) : text;
            m_children.push_back(run);
            return;
        }
        // The first run goes straight into the arena; later ones (text
        // around children) are joined in the parser, trimmed as a whole,
        // and kept when the element closes.
        if (!open->Joining && element.m_text.empty()) {
            const std::u16string_view text = DecodeKept('<');
            element.m_text = trim ? TrimmedSpaces(text) : text;
            return;
        }
        if (!open->Joining) {
            open->Joined.assign(element.m_text);
            open->Joining = true;
        }
        TStringUnits joined(open->Joined);
        Decode('<', joined);
        if (trim)
            TrimSpaces(open->Joined);
    }

    // A part repeats a few dozen names a million times: each is kept once.
    std::string_view KeepName(std::string_view name) {
        const uint32_t hash = NameHash(name);
        // A few probes, so that two names of one slot do not keep each
        // other out, copied again at every meeting.
        const size_t home = hash % m_nameSlots.size();
        for (size_t k = 0; k < 4; ++k) {
            std::string_view& slot = m_nameSlots[(home + k) % m_nameSlots.size()];
            if (!slot.empty() && SameName(slot, name))
                return slot;
            if (slot.empty()) {
                slot = m_names.Keep(name);
                return slot;
            }
        }
        std::string_view& slot = m_nameSlots[home];
        slot = m_names.Keep(name);
        return slot;
    }

    // The element's and its attributes' names as the readers match them, once
    // its start tag has declared what it declares.
    void ResolveNames(TXML& element) {
        if (m_scope.Empty())
            return;
        element.m_name = Resolved(element.m_name, TXMLNameKind::Element);
        for (int32_t k = element.m_firstAttribute; k >= 0 && k <= element.m_lastAttribute; ++k) {
            std::string_view& name = element.m_context->XMLAttrNames[static_cast<size_t>(k)];
            if (name.find(':') != std::string_view::npos)
                name = Resolved(name, TXMLNameKind::Attribute);
        }
    }

    std::string_view Resolved(std::string_view written, TXMLNameKind kind) {
        // Names come kept once per spelling: the place of the kept bytes
        // tells the spelling without reading it (a spelling kept twice only
        // takes a second slot).
        const uintptr_t at = reinterpret_cast<uintptr_t>(written.data());
        const uint32_t hash = static_cast<uint32_t>((at ^ at >> 9 ^ written.size() << 3) * 2654435761u) ^
                              static_cast<uint32_t>(kind);
        TResolvedName& slot = m_resolved[(hash >> 8) % m_resolved.size()];
        if (slot.Generation == m_scope.Generation() && slot.Kind == kind && !slot.Written.empty() &&
            slot.Written.size() == written.size() &&
            (slot.Written.data() == written.data() || slot.Written == written))
            return slot.Name;
        slot.Written = written;
        slot.Kind = kind;
        slot.Generation = m_scope.Generation();
        slot.Name = m_scope.Resolve(written, kind, m_nameScratch) ? KeepName(m_nameScratch) : written;
        return slot.Name;
    }

    uint8_t At(size_t k) const { return m_p + k < m_end ? m_p[k] : 0; }
    void Advance(size_t k) { m_p += std::min<size_t>(k, static_cast<size_t>(m_end - m_p)); }

    // UTF-8 up to the terminator or the end of the data, appended to `out`.
    // Continuation bytes are taken as they come.
    template <class TOut>
    void Decode(uint8_t terminator, TOut& out) {
        while (m_p < m_end) {
            // Plain printable ASCII in one go, widened as a whole.
            if (const size_t n = PlainRun(m_p, m_end)) {
                Widen(m_p, n, out.Grow(n));
                m_p += n;
            }
            if (m_p >= m_end)
                return;
            const uint8_t c = *m_p;
            if (c == terminator)
                return;
            if (c == '&') {
                DecodeReference(out);
            } else if (c < 0x80 && c >= 32) {
                out.push_back(c); // the other terminator
                ++m_p;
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

    // Text up to the terminator, decoded straight into the elements' arena
    // and charged to their context.
    std::u16string_view DecodeKept(uint8_t terminator) {
        // Most texts and values are plain up to their terminator: widened
        // into a block of their length.
        const size_t plain = PlainRun(m_p, m_end);
        if (plain == static_cast<size_t>(m_end - m_p) || m_p[plain] == terminator) {
            if (plain == 0)
                return {};
            auto* place = static_cast<char16_t*>(m_elements->Allocate(plain * sizeof(char16_t), alignof(char16_t)));
            m_elements->Charge(plain * sizeof(char16_t));
            Widen(m_p, plain, place);
            m_p += plain;
            return {place, plain};
        }
        const void* at = std::memchr(m_p, terminator, static_cast<size_t>(m_end - m_p));
        const size_t room = static_cast<size_t>((at ? static_cast<const uint8_t*>(at) : m_end) - m_p);
        TXMLArenaUnits out(*m_elements, room);
        Decode(terminator, out);
        m_elements->Charge(out.Taken() * sizeof(char16_t));
        return out.View();
    }

    // From "&" to the next ";" or the end of the data.
    template <class TOut>
    void DecodeReference(TOut& out) {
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

    // Elements, texts and attributes go to the one context, names (a few
    // dozen, met a million times) to the other, which lives as long as the
    // parser: a parser that gives a part one child at a time puts each child
    // into a context of its own and keeps the names.
    TXMLContext* m_elements;
    TXMLContext& m_names;
    const uint8_t* m_start;
    const uint8_t* m_p;
    const uint8_t* m_end;
    std::vector<TOpen> m_open;
    std::vector<TXML*> m_children;
    std::u16string m_scratch;
    std::array<std::string_view, 1024> m_nameSlots{};
    // The name of the elements that hold text runs of mixed content.
    std::string_view m_runName;
    TXMLNameScope m_scope;
    struct TResolvedName {
        std::string_view Written; // kept in the context
        std::string_view Name;
        uint32_t Generation = 0;
        TXMLNameKind Kind = TXMLNameKind::Element;
    };
    std::array<TResolvedName, 256> m_resolved{};
    std::string m_nameScratch;
};

namespace {

TXML& Keep(TXMLContext& context, std::unique_ptr<TXML> root, std::string_view name, TXMLRoots* list) {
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

TXMLPullParser::TXMLPullParser(TXMLContext& context, std::span<const uint8_t> bytes, const std::string& name)
    : m_bytes(bytes), m_context(context), m_size(bytes.size()), m_parser(std::make_unique<TXMLParser>(context, bytes.data(), bytes.size())) {
    m_root = m_parser->OpenRoot();
    if (m_root)
        m_root->SetFileName(name);
}

TXMLPullParser::TXMLPullParser(TXMLContext& context, TMoreBytes more, size_t size, const std::string& name)
    : m_context(context), m_size(size), m_more(std::move(more)), m_moreToCome(true) {
    // Charged before it is taken, as the window's growth is.
    m_context.Charge(kXMLPullLead);
    m_window.reserve(kXMLPullLead);
    m_chargedWindow = m_window.capacity();
    while (m_moreToCome && m_window.size() < kXMLPullLead)
        m_moreToCome = m_more(m_window, kXMLPullLead - m_window.size());
    CutAtZero();
    m_parser = std::make_unique<TXMLParser>(context, m_window.data(), m_window.size());
    m_root = m_parser->OpenRoot();
    if (m_root)
        m_root->SetFileName(name);
}

TXMLPullParser::TXMLPullParser(TXMLContext& context, std::unique_ptr<TXMLBytesInPlace> bytes, size_t size,
                               const std::string& name)
    : m_context(context), m_size(size), m_moreToCome(true), m_inPlace(std::move(bytes)) {
    m_context.Charge(kXMLPullLead);
    m_chargedWindow = kXMLPullLead;
    while (m_moreToCome && m_inPlace->Readable().size() < kXMLPullLead)
        m_moreToCome = m_inPlace->More(kXMLPullLead - m_inPlace->Readable().size());
    const std::span<const uint8_t> readable = m_inPlace->Readable();
    m_parser = std::make_unique<TXMLParser>(context, readable.data(), CutInPlace(readable));
    m_root = m_parser->OpenRoot();
    if (m_root)
        m_root->SetFileName(name);
}

TXMLPullParser::~TXMLPullParser() = default;

// In place, the window runs from what was given up to what is readable.
void TXMLPullParser::FillInPlace(size_t ahead) {
    const size_t position = m_parser->Position();
    // Nothing before the child about to be read is read again.
    if (position - m_released >= (size_t{1} << 20)) {
        m_inPlace->Release(position);
        m_released = position;
    }
    bool changed = false;
    while (m_moreToCome && m_scanned - position < ahead) {
        m_moreToCome = m_inPlace->More(std::max(ahead - (m_scanned - position), size_t{256} << 10));
        const std::span<const uint8_t> readable = m_inPlace->Readable();
        m_parser->Rebase(readable.data(), CutInPlace(readable), position);
        changed = true;
    }
    if (changed && m_scanned - m_released > m_chargedWindow) {
        m_context.Charge(m_scanned - m_released - m_chargedWindow);
        m_chargedWindow = m_scanned - m_released;
    }
}

// The readable bytes up to a zero byte, which ends the data; m_scanned
// becomes their count.
size_t TXMLPullParser::CutInPlace(std::span<const uint8_t> readable) {
    if (!m_moreToCome && m_scanned == readable.size())
        return m_scanned;
    const void* zero = readable.size() > m_scanned
                           ? std::memchr(readable.data() + m_scanned, 0, readable.size() - m_scanned)
                           : nullptr;
    if (zero) {
        m_scanned = static_cast<size_t>(static_cast<const uint8_t*>(zero) - readable.data());
        m_moreToCome = false;
    } else {
        m_scanned = readable.size();
    }
    return m_scanned;
}

// At least `ahead` bytes after the position, unless the data ends first;
// what was read before goes once it is most of the window.
void TXMLPullParser::Fill(size_t ahead) {
    if (m_inPlace) {
        FillInPlace(ahead);
        return;
    }
    size_t position = m_parser->Position();
    bool changed = false;
    if (position > (size_t{1} << 20) && position > m_window.size() / 2) {
        m_window.erase(m_window.begin(), m_window.begin() + static_cast<std::ptrdiff_t>(position));
        m_dropped += position;
        m_scanned -= position;
        position = 0;
        changed = true;
    }
    while (m_moreToCome && m_window.size() - position < ahead) {
        m_moreToCome = m_more(m_window, std::max(ahead - (m_window.size() - position), size_t{256} << 10));
        changed = true;
    }
    if (!changed)
        return;
    if (m_window.capacity() > m_chargedWindow) {
        m_context.Charge(m_window.capacity() - m_chargedWindow);
        m_chargedWindow = m_window.capacity();
    }
    CutAtZero();
    m_parser->Rebase(m_window.data(), m_window.size(), position);
}

// A zero byte ends the data, as it does for a part read whole.
void TXMLPullParser::CutAtZero() {
    const void* zero = std::memchr(m_window.data() + m_scanned, 0, m_window.size() - m_scanned);
    if (zero) {
        m_window.resize(static_cast<size_t>(static_cast<const uint8_t*>(zero) - m_window.data()));
        m_moreToCome = false;
    }
    m_scanned = m_window.size();
}

TXML& TXMLPullParser::Root() { return m_root ? *m_root : EmptyElementForWriting(); }

bool TXMLPullParser::Enter(std::string_view name, TXMLPassed passed) {
    if (!m_root)
        return false;
    if (!m_more && !m_inPlace)
        return m_parser->Enter(name, passed);
    // As in Next: a child cut by the window's end is read again in a longer
    // one, and is kept only once whole.
    for (;;) {
        Fill(m_ahead);
        const size_t start = m_parser->Position();
        const size_t depth = m_parser->Depth();
        TXML* child = nullptr;
        const auto step = m_parser->EnterStep(name, child);
        if (m_moreToCome && m_parser->AtDataEnd() && m_parser->Depth() == depth) {
            m_parser->Seek(start);
            m_ahead *= 2;
            continue;
        }
        if (step != TXMLParser::TEnterStep::Passed)
            return step == TXMLParser::TEnterStep::Entered;
        if (child && passed == TXMLPassed::Kept)
            m_parser->OpenElement().AppendChild(child);
    }
}

const TXML* TXMLPullParser::Next(TXMLContext& into) {
    if (!m_root)
        return nullptr;
    for (;;) {
        if (m_more || m_inPlace)
            Fill(m_ahead);
        const size_t start = m_parser->Position();
        const size_t depth = m_parser->Depth();
        const TXML* child = m_parser->NextChild(into);
        if (!m_moreToCome || !m_parser->AtDataEnd() || m_parser->Depth() < depth)
            return child;
        // The child is longer than the window: it is read again, from its
        // start, in one twice as long (what the first try left in `into`
        // goes with the caller's next reset).
        m_parser->Seek(start);
        m_ahead *= 2;
    }
}

size_t TXMLPullParser::Offset() const { return m_dropped + m_parser->Position(); }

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
        if (e.m_serialised) {
            m_out.append(e.m_name);
            return;
        }
        const bool lineBreaks = m_context && m_context->XMLWriteLineBreaks;
        if (lineBreaks)
            m_out += "\r\n";
        if (e.m_extensionComment) {
            m_out += "<!-- ";
            m_out.append(e.m_name);
            m_out += '=';
            AppendUtf8(e.m_text, nullptr);
            m_out += " -->";
            return;
        }
        WriteOpening(e);
        if (e.m_text.empty() && e.m_childCount == 0) {
            m_out += "/>";
            return;
        }
        m_out += '>';
        AppendUtf8(e.m_text, "");
        if (m_parallel && e.m_childCount >= kParallelChildren)
            WriteChildrenInBlocks(e);
        else
            for (uint32_t i = 0; i < e.m_childCount; ++i)
                Write(*e.m_children[i]);
        WriteEndTag(e, e.m_childCount > 0);
    }

    void WriteStartTag(const TXML& e) {
        if (m_context && m_context->XMLWriteLineBreaks)
            m_out += "\r\n";
        WriteOpening(e);
        m_out += '>';
        AppendUtf8(e.m_text, "");
    }

    void WriteEndTag(const TXML& e, bool children) {
        if (children && m_context && m_context->XMLWriteLineBreaks)
            m_out += "\r\n";
        m_out += "</";
        m_out.append(e.m_name);
        m_out += '>';
    }

private:
    // The start tag up to its closing bracket.
    void WriteOpening(const TXML& e) {
        m_out += '<';
        m_out.append(e.m_name);
        for (int32_t k = e.m_firstAttribute; k >= 0 && k <= e.m_lastAttribute; ++k) {
            m_out += ' ';
            m_out.append(m_context->XMLAttrNames[static_cast<size_t>(k)]);
            m_out += "=\"";
            AppendUtf8(m_context->XMLAttrValues[static_cast<size_t>(k)], "\"'");
            m_out += '"';
        }
        if (m_context && m_context->XMLWritePreserveSpace && !e.m_text.empty() &&
            (e.m_text.front() == u' ' || e.m_text.back() == u' '))
            m_out += " xml:space=\"preserve\"";
    }

private:
    // `escapeQuotes` null writes unescaped (comments); otherwise "&", "<"
    // and ">" are escaped, and so are the quotes it lists. Characters that
    // XML 1.0 does not allow are left out; a lone surrogate becomes U+FFFD.
    void AppendUtf8(std::u16string_view text, const char* escapeQuotes) {
        for (size_t i = 0; i < text.size(); ++i) {
            // Plain ASCII, the bulk of any part, goes in one piece.
            size_t plain = i;
            while (plain < text.size() && text[plain] >= 32 && text[plain] < 0x80 && text[plain] != '&' &&
                   text[plain] != '<' && text[plain] != '>' && text[plain] != '"' && text[plain] != '\'')
                ++plain;
            if (plain > i) {
                const size_t at = m_out.size();
                m_out.resize(at + (plain - i));
                for (size_t k = i; k < plain; ++k)
                    m_out[at + k - i] = static_cast<char>(text[k]);
                i = plain;
                if (i == text.size())
                    break;
            }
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

    // The children of an element with very many (the body of a long
    // document) are written in blocks on several threads, then joined in
    // order: the tree is only read, and the bytes are those of one writer.
    static constexpr uint32_t kParallelChildren = 4096;

    void WriteChildrenInBlocks(const TXML& e) {
        const uint32_t threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
        const uint32_t blocks = threads * 4;
        std::vector<std::string> out(blocks);
        std::atomic<uint32_t> next{0};
        auto work = [&] {
            for (uint32_t b = next++; b < blocks; b = next++) {
                const uint32_t from = static_cast<uint32_t>(uint64_t{e.m_childCount} * b / blocks);
                const uint32_t to = static_cast<uint32_t>(uint64_t{e.m_childCount} * (b + 1) / blocks);
                TXMLWriter writer(m_context, out[b]);
                for (uint32_t i = from; i < to; ++i)
                    writer.Write(*e.m_children[i]);
            }
        };
        std::vector<std::thread> helpers;
        for (uint32_t t = 1; t < threads; ++t)
            helpers.emplace_back(work);
        work();
        for (std::thread& helper : helpers)
            helper.join();
        for (const std::string& block : out)
            m_out += block;
    }

    const TXMLContext* m_context;
    std::string& m_out;
    bool m_parallel = false;

public:
    void AllowParallel() { m_parallel = true; }

    // A little more than the tree writes, so that a large part is written
    // into one block.
    static size_t SizeEstimate(const TXML& e) {
        size_t size = 2 * e.Name().size() + 5 + 3 * e.Text().size();
        for (size_t k = 0; k < e.AttributeCount(); ++k)
            size += e.AttributeName(k).size() + 4 + 3 * e.AttributeValue(k).size();
        for (size_t i = 0; i < e.Count(); ++i)
            size += SizeEstimate(e.Child(i));
        return size;
    }
};

// --- The element -----------------------------------------------------------------

namespace {

// Large blocks of the arena come straight from the kernel, marked for huge
// pages: a big part touches hundreds of megabytes once, and faulting them in
// 4 KiB at a time would cost more than parsing.
class THugeBlocks final : public std::pmr::memory_resource {
    static constexpr size_t kHuge = size_t{2} << 20;
    void* do_allocate(size_t bytes, size_t alignment) override {
        if (bytes < 2 * kHuge)
            return std::pmr::new_delete_resource()->allocate(bytes, alignment);
        void* block = ::mmap(nullptr, Rounded(bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (block == MAP_FAILED)
            throw std::bad_alloc();
        ::madvise(block, Rounded(bytes), MADV_HUGEPAGE);
        return block;
    }
    void do_deallocate(void* block, size_t bytes, size_t alignment) override {
        if (bytes < 2 * kHuge)
            std::pmr::new_delete_resource()->deallocate(block, bytes, alignment);
        else
            ::munmap(block, Rounded(bytes));
    }
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }
    static size_t Rounded(size_t bytes) { return (bytes + kHuge - 1) / kHuge * kHuge; }
};

std::pmr::memory_resource* HugeBlocks() {
    static THugeBlocks blocks;
    return &blocks;
}

} // namespace

TXMLContext::TXMLContext() : m_arena(size_t{64} << 10, HugeBlocks()) {}
TXMLContext::TXMLContext(size_t keptBlock)
    : m_keptBlock(new std::byte[keptBlock]), m_arena(m_keptBlock.get(), keptBlock, HugeBlocks()) {}
TXMLContext::~TXMLContext() = default;

void TXMLContext::Reset() {
    Roots.clear();
    XMLAttrNames.clear();
    XMLAttrValues.clear();
    m_arena.release();
    m_free = nullptr;
    m_freeSize = 0;
}

void TXMLContext::Charge(size_t bytes) {
    constexpr size_t kStep = size_t{64} << 10;
    m_uncharged += bytes;
    if (m_uncharged < kStep || !ChargeNodes)
        return;
    const size_t charged = m_uncharged;
    m_uncharged = 0;
    ChargeNodes(charged);
}

std::string_view TXMLContext::Keep(std::string_view text) {
    if (text.empty())
        return {};
    Charge(text.size());
    auto* place = static_cast<char*>(Allocate(text.size(), 1));
    std::copy(text.begin(), text.end(), place);
    return {place, text.size()};
}

std::u16string_view TXMLContext::Keep(std::u16string_view text) {
    if (text.empty())
        return {};
    Charge(text.size() * sizeof(char16_t));
    auto* place = static_cast<char16_t*>(Allocate(text.size() * sizeof(char16_t), alignof(char16_t)));
    std::copy(text.begin(), text.end(), place);
    return {place, text.size()};
}

TXML::TXML() { m_relationships = this; }

TXML::TXML(TXMLContext& context, std::string_view name) : m_context(&context), m_name(context.Keep(name)) {}

// The children are the arena's: they go when the context does.
TXML::~TXML() = default;

TXML* TXML::NewInArena(TXMLContext& context, std::string_view keptName) {
    // The element and its places in the parser's child stack and in its
    // parent's child array.
    context.Charge(sizeof(TXML) + 2 * sizeof(TXML*));
    void* place = context.Allocate(sizeof(TXML), alignof(TXML));
    TXML* e = new (place) TXML(context, {});
    e->m_name = keptName;
    return e;
}

const TXML& EmptyXMLElement() {
    static TXML empty;
    return empty;
}

void TXML::CheckWritable() const {
    if (this == &EmptyXMLElement())
        throw std::logic_error("the empty XML element cannot be changed");
}

void TXML::SetText(std::u16string_view text) {
    CheckWritable();
    m_text = m_context->Keep(text);
}

void TXML::SetExtensionComment(bool on) {
    CheckWritable();
    m_extensionComment = on;
}

void TXML::SetFileName(std::string_view fileName) {
    CheckWritable();
    void* place = m_context->Allocate(sizeof(std::string_view), alignof(std::string_view));
    m_fileName = new (place) std::string_view(m_context->Keep(fileName));
}

const TXML& TXML::Relationships() const { return m_relationships ? *m_relationships : EmptyXMLElement(); }

void TXML::SetRelationships(const TXML& relationships) {
    if (this != &EmptyXMLElement())
        m_relationships = &relationships;
}

size_t TXML::AttributeCount() const {
    return m_firstAttribute < 0 ? 0 : static_cast<size_t>(m_lastAttribute - m_firstAttribute + 1);
}

std::string_view TXML::AttributeName(size_t index) const {
    return m_context->XMLAttrNames.at(static_cast<size_t>(m_firstAttribute) + index);
}

std::u16string_view TXML::AttributeValue(size_t index) const {
    return m_context->XMLAttrValues.at(static_cast<size_t>(m_firstAttribute) + index);
}

const TXML& TXML::FindChild(std::string_view name) const {
    for (uint32_t i = 0; i < m_childCount; ++i)
        if (m_children[i]->m_name == name)
            return *m_children[i];
    return EmptyXMLElement();
}

const TXML& TXML::FindChildWithAttribute(std::string_view name, std::string_view attribute,
                                         std::u16string_view value) const {
    for (uint32_t i = 0; i < m_childCount; ++i) {
        const TXML* child = m_children[i];
        if (child->m_name != name)
            continue;
        for (size_t k = 0; k < child->AttributeCount(); ++k)
            if (child->AttributeName(k) == attribute && child->AttributeValue(k) == value)
                return *child;
    }
    return EmptyXMLElement();
}

bool TXML::FindAttribute(std::string_view name, std::u16string& value) const {
    std::u16string_view found;
    if (!FindAttribute(name, found))
        return false;
    value = found;
    return true;
}

bool TXML::FindAttribute(std::string_view name, std::u16string_view& value) const {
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
        const std::string_view n = AttributeName(k);
        if (n.size() == name.size() + 2 && n.starts_with("w:") && n.substr(2) == name) {
            // Nearly every value is ASCII, which every code page keeps as it is.
            const std::u16string_view wide = AttributeValue(k);
            if (std::all_of(wide.begin(), wide.end(), [](char16_t c) { return c < 0x80; }))
                value.assign(wide.begin(), wide.end());
            else
                WideToAnsi(wide, UserCodePage, value);
            return true;
        }
    }
    return false;
}

void TXML::AppendChild(TXML* child) {
    if (m_childCount == m_childCapacity) {
        const uint32_t capacity = m_childCapacity ? 2 * m_childCapacity : 4;
        auto** grown =
            static_cast<TXML**>(m_context->Allocate(capacity * sizeof(TXML*), alignof(TXML*)));
        std::copy(m_children, m_children + m_childCount, grown);
        m_children = grown;
        m_childCapacity = capacity;
    }
    m_children[m_childCount++] = child;
}

TXML& TXML::AddChild(std::string_view name) {
    CheckWritable();
    TXML* child = NewInArena(*m_context, m_context->Keep(name));
    AppendChild(child);
    return *child;
}

TXML& TXML::AddWChild(std::string_view name) { return AddChild("w:" + std::string(name)); }

void TXML::AddSerialisedChild(std::string_view xml) {
    AddChild(xml).m_serialised = true;
}

TXML& TXML::InsertChild(size_t index, std::string_view name) {
    TXML& child = AddChild(name);
    index = std::min<size_t>(index, m_childCount - 1);
    std::rotate(m_children + index, m_children + m_childCount - 1, m_children + m_childCount);
    return child;
}

int32_t TXML::NextAttributeIndex() const {
    const int32_t index = static_cast<int32_t>(m_context->XMLAttrNames.size());
    if (m_firstAttribute >= 0 && m_lastAttribute != index - 1)
        throw std::logic_error("attributes of an XML element must be added together");
    return index;
}

void TXML::TakeAttribute(int32_t index) {
    if (m_firstAttribute < 0)
        m_firstAttribute = index;
    m_lastAttribute = index;
}

void TXML::AddAttribute(std::string_view name, std::string_view value) {
    AddAttributeW(name, AnsiToWide(value, UserCodePage));
}

void TXML::AddWAttribute(std::string_view name, std::string_view value) { AddAttribute("w:" + std::string(name), value); }

void TXML::AddAttributeW(std::string_view name, std::u16string_view value) {
    CheckWritable();
    const int32_t index = NextAttributeIndex();
    m_context->XMLAttrNames.push_back(m_context->Keep(name));
    m_context->XMLAttrValues.push_back(m_context->Keep(value));
    TakeAttribute(index);
}


std::string TXML::SaveToString(std::string_view header) const {
    std::string out;
    out.reserve(header.size() + TXMLWriter::SizeEstimate(*this));
    out = header;
    TXMLWriter writer(m_context, out);
    writer.AllowParallel();
    writer.Write(*this);
    return out;
}

void TXML::AppendTo(std::string& out) const {
    TXMLWriter writer(m_context, out);
    writer.Write(*this);
}

void TXML::AppendStartTag(std::string& out) const {
    TXMLWriter writer(m_context, out);
    writer.WriteStartTag(*this);
}

void TXML::AppendEndTag(std::string& out) const {
    TXMLWriter writer(m_context, out);
    writer.WriteEndTag(*this, true);
}

void TXML::SaveToFile(std::string_view header) const {
    const std::string bytes = SaveToString(header);
    const std::string fileName(FileName());
    CreateFolderTree(platform::FolderOf(fileName));
    std::string error;
    if (!platform::WriteFileAtomically(fileName, bytes, &error))
        throw EFileError("Error writing file \"" + fileName + "\".", fileName, true);
}
