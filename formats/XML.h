#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <memory_resource>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The small XML tree of the package formats. It knows elements, attributes in
// double quotes, text, the five predefined entities and numeric character
// references, and skips everything else: declarations, processing
// instructions, document types (so no external entity is ever fetched),
// CDATA sections and comments. A comment " qwp:NAME=VALUE " stands for an
// extension element "qwp:NAME" whose text is VALUE; the program keeps its own
// settings in packages that way.

class TXML;
class TXMLParser;
using TXMLRoots = std::vector<std::unique_ptr<TXML>>;

// One reading or writing of a package: the attribute pools all of its trees
// share, its switches, and the roots loaded without a list of the caller's.
// Trees never outlive the context they were built in.
class TXMLContext {
public:
    TXMLContext();
    // A context reset after every small tree keeps a first block of this
    // size across resets instead of going back to the allocator each time.
    explicit TXMLContext(size_t keptBlock);
    ~TXMLContext();
    TXMLContext(const TXMLContext&) = delete;
    TXMLContext& operator=(const TXMLContext&) = delete;

private:
    friend class TXML;
    friend class TXMLParser;
    friend class TXMLPullParser;
    friend class TXMLArenaUnits;
    // Every element below a root, and the names, texts and attribute strings
    // of all trees, live here and are given back at once when the context
    // ends: a part of a million elements costs no million frees. Declared
    // first, so freed last.
    std::unique_ptr<std::byte[]> m_keptBlock;
    std::pmr::monotonic_buffer_resource m_arena;

public:
    // Attribute k of any element has name k and value k; an element owns one
    // contiguous range of indexes. The strings lie in the context.
    std::vector<std::string_view> XMLAttrNames;
    std::vector<std::u16string_view> XMLAttrValues;

    // "xml:space" is not interpreted; whitespace is trimmed by element name.
    bool XMLOdtMode = false;
    // Every text run becomes a child "content:qwp" holding it, so text and
    // child elements keep their order.
    bool XMLMixedContent = false;
    // CR LF before every start tag and before the end tag of an element with
    // children.
    bool XMLWriteLineBreaks = false;
    // xml:space="preserve" on an element whose text begins or ends with a
    // space.
    bool XMLWritePreserveSpace = false;

    // Told, some kilobytes at a time, what the nodes of the context's trees
    // take before they are made; a reader that bounds its memory throws from
    // it to stop the parse.
    std::function<void(size_t)> ChargeNodes;

    // Declared last: freed before the pools.
    TXMLRoots Roots;

    // Forgets every tree, string and attribute of the context at once, its
    // switches kept: a writer that serialises small trees one after another
    // reuses one context. No root built in it may be left.
    void Reset();

private:
    // Bytes of the arena, taken from a block of its own a piece at a time:
    // a part asks for a few small pieces per element.
    void* Allocate(size_t bytes, size_t alignment);
    void* AllocateBlock(size_t bytes, size_t alignment);
    std::byte* m_free = nullptr;
    size_t m_freeSize = 0;
    std::string_view Keep(std::string_view text);
    std::u16string_view Keep(std::u16string_view text);
    void Charge(size_t bytes);
    size_t m_uncharged = 0;
};

// The first window of a part read a piece at a time, which must hold the
// root's start tag; the window then grows only as far as a child needs.
constexpr size_t kXMLPullLead = size_t{1} << 20;

// Nesting deeper than this is skipped, content and all.
constexpr size_t kXMLMaxDepth = 1024;
// The largest file LoadXMLFile reads.
constexpr size_t kXMLMaxFileSize = size_t{256} << 20;

class TXML {
public:
    // A root, owned by its creator; its descendants belong to the context.
    TXML(TXMLContext& context, std::string_view name);
    ~TXML();
    TXML(const TXML&) = delete;
    TXML& operator=(const TXML&) = delete;

    // With its prefix, as written ("w:p", "office:body").
    std::string_view Name() const { return m_name; }
    // All text runs of the element, joined.
    std::u16string_view Text() const { return m_text; }
    void SetText(std::u16string_view text);
    bool PreserveSpace() const { return m_preserveSpace; }
    // Written as an extension comment instead of a tag.
    bool ExtensionComment() const { return m_extensionComment; }
    void SetExtensionComment(bool on);
    // On a root: the file it was read from or is written to.
    std::string_view FileName() const { return m_fileName ? *m_fileName : std::string_view(); }
    void SetFileName(std::string_view fileName);
    // On the root of a package part: the root of the part's relationships;
    // EmptyXMLElement() when none was loaded. Setting it on EmptyXMLElement()
    // changes nothing.
    const TXML& Relationships() const;
    void SetRelationships(const TXML& relationships);

    size_t Count() const { return m_childCount; }
    const TXML& Child(size_t index) const { return *m_children[index]; }
    TXML& Child(size_t index) { return *m_children[index]; }

    // The index range of the attributes in the pools; -1 and -1 for none.
    int32_t FirstAttribute() const { return m_firstAttribute; }
    int32_t LastAttribute() const { return m_lastAttribute; }
    size_t AttributeCount() const;
    std::string_view AttributeName(size_t index) const;
    std::u16string_view AttributeValue(size_t index) const;

    // Lookups compare names and values exactly. What they do not find is
    // EmptyXMLElement(), on which every lookup finds nothing again.
    const TXML& FindChild(std::string_view name) const;
    const TXML& FindChildWithAttribute(std::string_view name, std::string_view attribute,
                                       std::u16string_view value) const;
    // The first attribute of that name; `value` is left alone when there is
    // none.
    bool FindAttribute(std::string_view name, std::u16string& value) const;
    // The same as a view of the value, which lives as long as the tree.
    bool FindAttribute(std::string_view name, std::u16string_view& value) const;
    // The attribute "w:" + name, narrowed through the program's code page;
    // empty when there is none.
    bool FindWAttribute(std::string_view name, std::string& value) const;

    // An element's attributes are added one after another, before any other
    // element gets one: they must stay one range in the pools.
    TXML& AddChild(std::string_view name);
    TXML& AddWChild(std::string_view name);
    // A child written as these bytes, which are serialised XML already (as
    // AppendTo writes them, line break included): a writer that repeats one
    // subtree many times serialises it once. Lookups never find it.
    void AddSerialisedChild(std::string_view xml);
    // A new child before the child at the index (at the end past the last).
    TXML& InsertChild(size_t index, std::string_view name);
    // An 8-bit value is widened through the program's code page.
    void AddAttribute(std::string_view name, std::string_view value);
    void AddWAttribute(std::string_view name, std::string_view value);
    void AddAttributeW(std::string_view name, std::u16string_view value);

    // The element as UTF-8 after what `out` holds, as SaveToString writes it.
    void AppendTo(std::string& out) const;
    // Its start tag and text, and its end tag, as SaveToString writes them
    // around children: a part can be written a piece at a time, its children
    // in between, whether or not they stand in the tree.
    void AppendStartTag(std::string& out) const;
    void AppendEndTag(std::string& out) const;

    // The header text unchanged (the caller's XML declaration), then the tree
    // as UTF-8.
    std::string SaveToString(std::string_view header) const;
    // The same into FileName(), replacing the file atomically; missing
    // folders are made. Raises EFileError when it cannot be written.
    void SaveToFile(std::string_view header) const;

private:
    friend class TXMLParser;
    friend class TXMLPullParser;
    friend class TXMLWriter;
    friend const TXML& EmptyXMLElement();
    TXML();
    // An element of the context's arena, never freed on its own; the name
    // already lies in the context.
    static TXML* NewInArena(TXMLContext& context, std::string_view keptName);
    void CheckWritable() const;
    // The index the next attribute takes, checked to keep the range whole.
    int32_t NextAttributeIndex() const;
    void TakeAttribute(int32_t index);
    void AppendChild(TXML* child);

    TXMLContext* m_context = nullptr;
    std::string_view m_name;
    std::u16string_view m_text;
    // The children: an array in the arena.
    TXML** m_children = nullptr;
    uint32_t m_childCount = 0;
    uint32_t m_childCapacity = 0;
    int32_t m_firstAttribute = -1;
    int32_t m_lastAttribute = -1;
    bool m_preserveSpace = false;
    bool m_extensionComment = false;
    // m_name holds the serialised bytes.
    bool m_serialised = false;
    const TXML* m_relationships = nullptr;
    // Only roots have one; kept in the arena.
    const std::string_view* m_fileName = nullptr;
};

// The one shared element that lookups return when they find nothing: no
// name, text, children or attributes; its relationships are itself. It is
// never written, and changing it is a programming error (std::logic_error).
const TXML& EmptyXMLElement();

enum class TXMLPassed { Dropped, Kept };

// Bytes of a part laid down one after another in memory that stays where it
// is, a piece at a time (a part inflated while it is read): the parser reads
// them where they lie, and says which it will not read again.
class TXMLBytesInPlace {
public:
    virtual ~TXMLBytesInPlace() = default;
    // Makes at least `count` more bytes readable after those before (fewer
    // only at the end); false once no more will come. It may raise to end
    // the reading.
    virtual bool More(size_t count) = 0;
    // The readable bytes, from the part's first.
    virtual std::span<const uint8_t> Readable() const = 0;
    // The bytes before `offset` will not be read again.
    virtual void Release(size_t offset) = 0;
};

// A part read one child at a time: the root's start tag at once, then, inside
// one element of it, each child whole as a tree of its own. A body of a
// million paragraphs costs the memory of one. Names resolve as in the whole
// tree, and the bytes stay the caller's while the parser lives.
class TXMLPullParser {
public:
    // Names, the root and the element entered live in `context`, whose
    // switches apply; `name` becomes the root's file name.
    TXMLPullParser(TXMLContext& context, std::span<const uint8_t> bytes, const std::string& name);
    // Bytes that come a piece at a time: `more` appends up to the count it
    // is given to the buffer and returns false when there are no more (it
    // may raise to end the reading). The parser holds a window of them
    // that grows to the largest child; the root's start tag must lie in the
    // first kXMLPullLead bytes. `size` is the whole size, for Size().
    using TMoreBytes = std::function<bool(std::vector<uint8_t>& buffer, size_t count)>;
    TXMLPullParser(TXMLContext& context, TMoreBytes more, size_t size, const std::string& name);
    // The same for bytes read where they lie; only the bytes from the start
    // of the child being read on are held.
    TXMLPullParser(TXMLContext& context, std::unique_ptr<TXMLBytesInPlace> bytes, size_t size,
                   const std::string& name);
    ~TXMLPullParser();
    TXMLPullParser(const TXMLPullParser&) = delete;
    TXMLPullParser& operator=(const TXMLPullParser&) = delete;

    // The root with its attributes and no children; EmptyXMLElement() when
    // the bytes hold no element.
    TXML& Root();
    // Goes down to the first child of that name of the element entered last
    // (the root at first), past the children before it; false when it ends
    // without one. Kept, the children passed stay children of the element
    // entered last, as in the whole tree, in the parser's context: a part's
    // small leading elements (its automatic styles) stay at hand while its
    // body is read a child at a time.
    bool Enter(std::string_view name, TXMLPassed passed = TXMLPassed::Dropped);
    // The next child of the element entered, in `into`, or null at its end.
    // `into` may be reset between children: the names stay in the parser's
    // context. The window is charged to the parser's context as it grows.
    const TXML* Next(TXMLContext& into);
    // How far the reading has come, in bytes.
    size_t Offset() const;
    size_t Size() const { return m_size; }

private:
    void Fill(size_t ahead);
    void FillInPlace(size_t ahead);
    void CutAtZero();
    size_t CutInPlace(std::span<const uint8_t> readable);

    std::span<const uint8_t> m_bytes;
    TXMLContext& m_context;
    size_t m_size = 0;
    TMoreBytes m_more;
    bool m_moreToCome = false;
    std::vector<uint8_t> m_window;
    std::unique_ptr<TXMLBytesInPlace> m_inPlace;
    size_t m_released = 0; // in place: the bytes before it were given up
    size_t m_dropped = 0;
    size_t m_scanned = 0; // bytes of the window known to hold no zero
    size_t m_chargedWindow = 0;
    size_t m_ahead = size_t{1} << 20;
    std::unique_ptr<TXMLParser> m_parser;
    std::unique_ptr<TXML> m_root;
};

// The root of the file, named after it, appended to `list` (or kept by the
// context when there is none). A file that does not exist, a folder, or a file
// holding no element gives EmptyXMLElement() and keeps nothing. A file that
// cannot be read, or is larger than kXMLMaxFileSize, raises EFileError.
TXML& LoadXMLFile(TXMLContext& context, const std::string& fileName, TXMLRoots* list = nullptr);
// The same for bytes read in memory (a package entry); `name` becomes the
// root's file name.
TXML& LoadXMLBlock(TXMLContext& context, std::span<const uint8_t> bytes, const std::string& name,
                   TXMLRoots* list = nullptr);
