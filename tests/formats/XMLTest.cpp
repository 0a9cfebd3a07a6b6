#include "formats/XML.h"

#include "XMLDump.h"
#include "foundation/base/Errors.h"
#include "foundation/text/TextUtils.h"
#include "platform/AtomicFile.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

TXML& Parse(TXMLContext& context, const std::string& text) {
    return LoadXMLBlock(context, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), "part.xml");
}

enum TSwitch { kPlain, kOdt, kMixed, kOdtMixed };

enum class TBytesCome { Appended, InPlace };

// Bytes made readable where they lie, a piece at a time. What the parser
// gives up is overwritten, so that reading it again reads something else.
class TPiecesInPlace final : public TXMLBytesInPlace {
public:
    TPiecesInPlace(const std::string& xml, size_t piece)
        : m_bytes(xml.begin(), xml.end()), m_piece(piece) {}
    bool More(size_t count) override {
        m_given += std::min({count, m_piece, m_bytes.size() - m_given});
        return m_given < m_bytes.size();
    }
    std::span<const uint8_t> Readable() const override { return {m_bytes.data(), m_given}; }
    void Release(size_t offset) override {
        EXPECT_LE(offset, m_given);
        std::fill(m_bytes.begin(), m_bytes.begin() + static_cast<std::ptrdiff_t>(std::min(offset, m_given)), 'Z');
    }

private:
    std::vector<uint8_t> m_bytes;
    size_t m_given = 0;
    const size_t m_piece;
};

// A parser of the bytes given `piece` at a time, appended to its window or
// read in place.
std::unique_ptr<TXMLPullParser> PieceParser(TXMLContext& names, const std::string& xml, size_t piece,
                                            TBytesCome come) {
    if (come == TBytesCome::InPlace)
        return std::make_unique<TXMLPullParser>(names, std::make_unique<TPiecesInPlace>(xml, piece), xml.size(),
                                                "part.xml");
    auto given = std::make_shared<size_t>(0);
    const auto more = [xml, piece, given](std::vector<uint8_t>& buffer, size_t count) {
        const size_t n = std::min({count, piece, xml.size() - *given});
        buffer.insert(buffer.end(), xml.begin() + static_cast<std::ptrdiff_t>(*given),
                      xml.begin() + static_cast<std::ptrdiff_t>(*given + n));
        *given += n;
        return *given < xml.size();
    };
    return std::make_unique<TXMLPullParser>(names, more, xml.size(), "part.xml");
}

// Pulls every child the parser gives and holds each to the whole tree's.
void ExpectPulledChildren(TXMLPullParser& parser, TXMLContext& child, const TXML& tree) {
    size_t i = 0;
    while (const TXML* e = parser.Next(child)) {
        ASSERT_LT(i, tree.Count());
        EXPECT_EQ(Dump(*e), Dump(tree.Child(i)));
        ++i;
        child.Reset();
    }
    EXPECT_EQ(i, tree.Count());
}

} // namespace

TEST(XMLTest, ParsesAsTheTreeReads) {
    struct Case { std::string Xml; TSwitch Mode; std::string Tree; const char* Why; };
    const std::vector<Case> cases{
        {"<a x='1' y=\"2\"/>", kPlain, "a[y=2]", "single-quoted attribute is dropped"},
        {"<a b c=\"3\" = \"4\">t</a>", kPlain, "a[c=3]\"t\"", "bare names and a value without name add nothing"},
        {"<a> t </a>", kPlain, "a\"t\"", "spaces trimmed by default"},
        {"<a xml:space=\"preserve\"> t </a>", kPlain, "a[xml:space=preserve]\" t \"", "preserve keeps spaces"},
        {"<a xml:space=\"preserve\"><b> t </b></a>", kPlain, "a[xml:space=preserve]{b\" t \"}", "child inherits"},
        {"<a xml:space=\"preserve\"><b xml:space=\"default\"> t </b></a>", kPlain,
         "a[xml:space=preserve]{b[xml:space=default]\"t\"}", "default switches preserving off"},
        {"<a>&#x41;&#X42;&#x4a;&#67;&lt;&gt;&amp;&apos;&quot;</a>", kPlain, "a\"AJC<>&'\"\"",
         "hexadecimal, decimal and the five entities; an upper-case X is no reference"},
        {"<a>x&nbsp;y&#9;z&#;&#x;&#12a;</a>", kPlain, "a\"xyz\"", "undefined names, controls, malformed numbers"},
        {"<a v=\"1\t2\r\n3\">4\t5\r\n6</a>", kPlain, "a[v=123]\"456\"", "literal tab, CR and LF are dropped"},
        {"<a>\xC3\xA9\xE2\x82\xAC</a>", kPlain, "a\"\xC3\xA9\xE2\x82\xAC\"", "two- and three-byte characters"},
        {"<a>x\xF0\x9F\x98\x80y</a>", kPlain, "a\"x\xF0\x9F\x98\x80y\"", "four-byte character kept as a pair"},
        {"<a>&#x1F600;</a>", kPlain, "a\"\xF0\x9F\x98\x80\"", "reference beyond U+FFFF kept as a pair"},
        {"<a>&lt<b/>;yyyyyyyyyyyy</a>", kPlain, "a\"yyyyyyyyyyyy\"", "a reference running past the next tag"},
        {"<a x=\"&q\"z;long value\"/>", kPlain, "a[x=long value]", "a reference running past the closing quote"},
        {"<a>x\x80yzwv</a>", kPlain, "a\"xv\"", "a stray continuation byte drops four bytes"},
        {"<a>x<b/>y</a>", kPlain, "a\"xy\"{b}", "runs joined around a child"},
        {"<a> <b/> x <c/> y <d/>z </a>", kPlain, "a\"x yz\"{b,c,d}", "joined runs trimmed as a whole"},
        {"<a>x<b/>y</a>", kMixed, "a{content:qwp\"x\",b,content:qwp\"y\"}", "mixed content keeps order"},
        {"<a><!-- qwp:hotKey=12 --><!-- ordinary --></a>", kPlain, "a{qwp:hotKey\"12\"}", "extension comment"},
        {"<a><!-- qwp:noValue --></a>", kPlain, "a", "extension comment without ="},
        {"<!-- qwp:x=1 --><a/>", kPlain, "a", "extension comment before the root"},
        {"<a><!-- qwp:v=\xC3\xA9 --></a>", kPlain, "a{qwp:v\"\xC3\xA9\"}", "extension value in UTF-8"},
        {"<a><!-- qwp:v=\xE9 --></a>", kPlain, "a{qwp:v\"\xC3\xA9\"}", "extension value in the code page"},
        {"<a><b>t</c>u</a>", kPlain, "a\"u\"{b\"t\"}", "an end tag closes whatever is open"},
        {"\xEF\xBB\xBFjunk<?xml version=\"1.0\"?><!DOCTYPE a [<!ENTITY x \"y\">]><a>&x;</a>", kPlain, "a",
         "byte-order mark, declaration, document type and its entity"},
        {"<a><![CDATA[c]]>t</a>", kPlain, "a\"t\"", "CDATA is skipped"},
        {"<a><b>t", kPlain, "a{b\"t\"}", "data ending inside elements"},
        {std::string("<a>x\0<b/></a>", 13), kPlain, "a\"x\"", "a zero byte ends the data"},
        {"<a/><b/>", kPlain, "a", "after the root the rest is ignored"},
        {"<text:p xml:space=\"default\"> a </text:p>", kOdt, "text:p[xml:space=default]\" a \"",
         "OpenDocument: text:p keeps spaces, xml:space is not read"},
        {"<office:t xml:space=\"preserve\"> a </office:t>", kOdt, "office:t[xml:space=preserve]\"a\"",
         "OpenDocument: other elements are trimmed"},
        {"<r><text:ref-point> a </text:ref-point><text:ref-poin> b </text:ref-poin></r>", kOdt,
         "r{text:ref-point\" a \",text:ref-poin\"b\"}", "the reference prefix needs 14 characters"},
        {"<text:p> a <text:s/> b </text:p>", kOdtMixed, "text:p{content:qwp\" a \",text:s,content:qwp\" b \"}",
         "OpenDocument mixed content"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Why);
        TXMLContext context;
        context.XMLOdtMode = c.Mode == kOdt || c.Mode == kOdtMixed;
        context.XMLMixedContent = c.Mode == kMixed || c.Mode == kOdtMixed;
        EXPECT_EQ(Dump(Parse(context, c.Xml)), c.Tree);
    }
}

// Text is scanned eight bytes at a time: a byte that is no plain ASCII must
// stop the scan wherever it falls in the word, in text and in values.
TEST(XMLTest, EveryByteThatIsNotPlainIsSeenWhereverItFalls) {
    struct Case { std::string Written; std::string Read; const char* Why; };
    const std::vector<Case> cases{
        {"&amp;", "&", "an entity"},
        {"&#x41;", "A", "a character reference"},
        {"\t", "", "a tab, which is dropped"},
        {"\x1F", "", "the last control"},
        {" ", " ", "the first plain byte"},
        {"\x7F", "\x7F", "the last plain byte"},
        {"\xC3\xA9", "\xC3\xA9", "a two-byte character"},
        {"\xE2\x82\xAC", "\xE2\x82\xAC", "a three-byte character"},
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", "a four-byte character"},
    };
    for (const Case& c : cases) {
        for (size_t before = 0; before < 18; ++before) {
            SCOPED_TRACE(std::string(c.Why) + ", after " + std::to_string(before) + " bytes");
            const std::string lead(before, 'a'), tail(11, 'z');
            TXMLContext context;
            context.XMLOdtMode = true; // text:p keeps its spaces
            const TXML& root = Parse(context, "<text:p v=\"" + lead + c.Written + tail + "\">" + lead + c.Written + tail +
                                                  "</text:p>");
            EXPECT_EQ(WideToUtf8(root.Text()), lead + c.Read + tail);
            ASSERT_EQ(root.AttributeCount(), 1u);
            EXPECT_EQ(WideToUtf8(root.AttributeValue(0)), lead + c.Read + tail);
        }
    }
    // The terminator of the other kind is text: a quote in text, "<" in a value.
    for (size_t before = 0; before < 18; ++before) {
        SCOPED_TRACE("terminators after " + std::to_string(before) + " bytes");
        const std::string lead(before, 'a'), tail(11, 'z');
        TXMLContext context;
        const TXML& root = Parse(context, "<a v=\"" + lead + "<" + tail + "\">" + lead + "\"" + tail + "<b/>" + lead +
                                              "</a>");
        EXPECT_EQ(WideToUtf8(root.Text()), lead + "\"" + tail + lead);
        EXPECT_EQ(WideToUtf8(root.AttributeValue(0)), lead + "<" + tail);
        EXPECT_EQ(root.Count(), 1u);
    }
}

// Names are scanned sixteen bytes at a time: whatever byte ends one must
// end it wherever it falls.
TEST(XMLTest, NamesEndWhereverTheirEndFalls) {
    for (size_t length = 1; length < 40; ++length) {
        const std::string n(length, 'n');
        struct Case { std::string Xml; std::string Tree; };
        for (const Case& c : std::vector<Case>{
                 {"<" + n + "/>", n},
                 {"<" + n + ">t</" + n + ">", n + "\"t\""},
                 {"<" + n + "\t" + n + "=\"v\"/>", n + "[" + n + "=v]"},
                 {"<" + n + "\r\n" + n + " = \"v\"\n/>", n + "[" + n + "=v]"},
                 {"<" + n + "=x " + n + "=\"v\">t</" + n + ">", n + "=x[" + n + "=v]\"t\""},
             }) {
            SCOPED_TRACE(c.Xml);
            TXMLContext context;
            EXPECT_EQ(Dump(Parse(context, c.Xml)), c.Tree);
        }
    }
}

TEST(XMLTest, NamesAreSpelledAsTheirNamespaceIsKnown) {
    const std::string xl = "xmlns:q=\"http://www.w3.org/1999/xlink\"";
    const std::string w = "\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
    const std::string rels = "\"http://schemas.openxmlformats.org/package/2006/relationships\"";
    struct Case { std::string Xml; TSwitch Mode; std::string Tree; const char* Why; };
    const std::vector<Case> cases{
        {"<a " + xl + "><b q:href=\"x\"/></a>", kPlain, "a[xmlns:q=http://www.w3.org/1999/xlink]{b[xlink:href=x]}",
         "another prefix for a known namespace"},
        {"<w:p xmlns:w=" + w + "><w:r w:val=\"1\"/></w:p>", kPlain, "w:p[xmlns:w=" + w.substr(1, w.size() - 2) + "]{w:r[w:val=1]}",
         "the usual prefix stays as written"},
        {"<document xmlns=" + w + "><body><p/></body></document>", kPlain,
         "w:document[xmlns=" + w.substr(1, w.size() - 2) + "]{w:body{w:p}}", "a known default namespace"},
        {"<x:document xmlns:x=" + w + " x:a=\"1\" b=\"2\"/>", kPlain,
         "w:document[xmlns:x=" + w.substr(1, w.size() - 2) + " w:a=1 b=2]", "an attribute without prefix is no one's"},
        {"<pr:Relationships xmlns:pr=" + rels + "><pr:Relationship Id=\"1\"/></pr:Relationships>", kPlain,
         "Relationships[xmlns:pr=" + rels.substr(1, rels.size() - 2) + "]{Relationship[Id=1]}",
         "package names stand bare"},
        {"<a><w:p/></a>", kPlain, "a{w:p}", "an undeclared prefix keeps its spelling"},
        {"<s:p xmlns:s=\"http://purl.oclc.org/ooxml/wordprocessingml/main\"/>", kPlain,
         "w:p[xmlns:s=http://purl.oclc.org/ooxml/wordprocessingml/main]", "the strict vocabulary reads as the other"},
        {"<a xmlns:w=\"urn:other\"><w:p w:x=\"1\"/><z:p xmlns:z=\"urn:other\"/></a>", kPlain,
         "a[xmlns:w=urn:other]{xml-w:p[xml-w:x=1],z:p[xmlns:z=urn:other]}",
         "a known prefix bound elsewhere matches nothing; an unknown one keeps its spelling"},
        {"<a xmlns:t=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><b xmlns:t=\"urn:oasis:names:tc:"
         "opendocument:xmlns:office:1.0\"><t:c/></b><t:c/></a>",
         kPlain,
         "a[xmlns:t=urn:oasis:names:tc:opendocument:xmlns:text:1.0]{b[xmlns:t=urn:oasis:names:tc:opendocument:"
         "xmlns:office:1.0]{office:c},text:c}",
         "an inner declaration holds until its element ends"},
        {"<a xmlns:t=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><b xmlns:t=\"urn:oasis:names:tc:"
         "opendocument:xmlns:office:1.0\"/><t:c/></a>",
         kPlain,
         "a[xmlns:t=urn:oasis:names:tc:opendocument:xmlns:text:1.0]{b[xmlns:t=urn:oasis:names:tc:opendocument:"
         "xmlns:office:1.0],text:c}",
         "an empty element's declaration ends with it"},
        {"<d xmlns=" + w + "><p xmlns=\"\"><p/></p><e xmlns=\"urn:other\"/></d>", kPlain,
         "w:d[xmlns=" + w.substr(1, w.size() - 2) + "]{p[xmlns=]{p},e[xmlns=urn:other]}",
         "xmlns=\"\" takes the default back; bare names of other namespaces stay"},
        {"<a xmlns:x=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" xml:space=\"preserve\"><x:p> a </x:p><x:b>"
         " b </x:b></a>",
         kOdt,
         "a[xmlns:x=urn:oasis:names:tc:opendocument:xmlns:text:1.0 xml:space=preserve]{text:p\" a \",text:b\"b\"}",
         "OpenDocument spaces follow the resolved name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Why);
        TXMLContext context;
        context.XMLOdtMode = c.Mode == kOdt || c.Mode == kOdtMixed;
        context.XMLMixedContent = c.Mode == kMixed || c.Mode == kOdtMixed;
        EXPECT_EQ(Dump(Parse(context, c.Xml)), c.Tree);
    }
}

// Each child that the pull parser gives is the child of the whole tree.
TEST(XMLTest, APartReadAChildAtATimeGivesTheChildrenOfTheTree) {
    const std::string w = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
    struct Case { std::string Xml; const char* Path; size_t Children; const char* Why; };
    const std::vector<Case> cases{
        {"<?xml version=\"1.0\"?><x:document xmlns:x=\"" + w + "\"><x:background/><x:body><x:p><x:r><x:t>a</x:t>"
         "</x:r></x:p><!-- qwp:mark=1 --> text <x:p/><x:tbl><x:tr><x:tc><x:p>b</x:p></x:tc></x:tr></x:tbl>"
         "<x:sectPr x:a=\"1\"/></x:body></x:document>",
         "w:body", 5, "children before the body skipped; an extension comment is a child"},
        {"<document><body xmlns=\"" + w + "\"><p/><p xmlns:q=\"" + w + "\"><q:r/></p><p/></body></document>", "w:body", 3,
         "declarations of the body and inside a child"},
        {"<a><b><c/></b>", "b", 1, "data ending inside the element entered"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Why);
        TXMLContext whole;
        const TXML& tree = Parse(whole, c.Xml).FindChild(c.Path);
        ASSERT_EQ(tree.Count(), c.Children);
        TXMLContext names, child;
        TXMLPullParser parser(names, std::span(reinterpret_cast<const uint8_t*>(c.Xml.data()), c.Xml.size()), "part.xml");
        EXPECT_EQ(parser.Root().FileName(), "part.xml");
        ASSERT_TRUE(parser.Enter(c.Path));
        ExpectPulledChildren(parser, child, tree);
        EXPECT_EQ(parser.Next(child), nullptr);
    }
    TXMLContext names;
    const std::string xml = "<a><b/><c>t</c></a>";
    TXMLPullParser parser(names, std::span(reinterpret_cast<const uint8_t*>(xml.data()), xml.size()), "part.xml");
    EXPECT_FALSE(parser.Enter("d")) << "no such child";
    TXMLContext empty;
    TXMLPullParser none(empty, {}, "none.xml");
    EXPECT_EQ(&none.Root(), &EmptyXMLElement());
    EXPECT_FALSE(none.Enter("a"));
}

// Bytes that come in pieces read as bytes held whole: a child that runs
// past the window is read again in a longer one, a zero byte still ends the
// data, and the window stays near the largest child.
TEST(XMLTest, APartThatComesInPiecesReadsAsAWholeOne) {
    // Past the first window: children of 100 KB, then one of 3 MB.
    std::string lead;
    while (lead.size() < kXMLPullLead + (1 << 20))
        lead += "<p>" + std::string(100000, 'y') + "</p>";
    const std::string big(3 << 20, 'x');
    struct Case { std::string Xml; size_t Piece; const char* Why; };
    const std::vector<Case> cases{
        {"<d xmlns:q=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><q:body><q:p>a</q:p><!-- qwp:x=1 -->"
         "<q:p><q:r/></q:p><q:sectPr/></q:body></d>",
         3, "pieces of three bytes"},
        {"<d><b>" + lead + "<p>" + big + "</p><p>after</p></b></d>", 100000, "a child longer than the window"},
        {std::string("<d><b><p>1</p><p>2</p>\0<p>3</p></b></d>", 40), 5, "a zero byte ends the data"},
        {"<d><b>" + lead + "<p>" + big + "</p><p>after</p></b></d>", 1 << 20, "a child longer than the window, read in place"},
        {"<d><b>" + lead + "<p>cut <i>off</i> in the mid", 4096, "a part cut off inside a child"},
    };
    for (const Case& c : cases) {
        for (const TBytesCome come : {TBytesCome::Appended, TBytesCome::InPlace}) {
            SCOPED_TRACE(std::string(c.Why) + (come == TBytesCome::InPlace ? ", in place" : ", appended"));
            TXMLContext wholeNames, wholeChild;
            TXMLPullParser whole(wholeNames, std::span(reinterpret_cast<const uint8_t*>(c.Xml.data()), c.Xml.size()),
                                 "part.xml");
            TXMLContext names, child;
            const std::unique_ptr<TXMLPullParser> parser = PieceParser(names, c.Xml, c.Piece, come);
            TXMLPullParser& pieces = *parser;
            EXPECT_EQ(Dump(pieces.Root()), Dump(whole.Root()));
            const std::string body = whole.Root().Name() == "d" && c.Xml.find("q:body") != std::string::npos ? "w:body" : "b";
            ASSERT_TRUE(whole.Enter(body));
            ASSERT_TRUE(pieces.Enter(body));
            size_t count = 0;
            for (;;) {
                const TXML* a = whole.Next(wholeChild);
                const TXML* b = pieces.Next(child);
                ASSERT_EQ(a == nullptr, b == nullptr);
                if (!a)
                    break;
                EXPECT_EQ(Dump(*b), Dump(*a));
                ++count;
                child.Reset();
                wholeChild.Reset();
            }
            EXPECT_GT(count, 1u);
            EXPECT_LE(pieces.Offset(), c.Xml.size());
        }
    }
}

// A child longer than the window is read again in a longer one: whatever
// construct the window's end cuts, and after whichever of its bytes, the
// child reads as the whole part reads it. The construct repeats through a
// child longer than the first window, each case shifted by a byte or a
// few, so that the cuts fall at the window's end all through it.
TEST(XMLTest, AConstructCutAtTheWindowsEndReadsAsAWholeOne) {
    const std::vector<std::string> constructs{
        "&amp;&lt;&#x41;&#66;&#x1F600;",          // entities and character references
        "<![CDATA[c<d>]]>",                       // CDATA
        "<!-- a comment > -->",                   // a comment
        "<!-- qwp:key=\xC3\xA9 -->",            // an extension comment
        "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", // two-, three- and four-byte characters
        "<q a='1' b=\"2\" c = \"x&quot;y\"/>",   // both quote kinds
        "<q:r xmlns:q=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"/>", // a declaration
        "<r>t</r>",                               // a start and an end tag
    };
    for (const std::string& construct : constructs) {
        std::string pattern;
        while (pattern.size() < kXMLPullLead + kXMLPullLead / 2)
            pattern += construct + "x";
        // Some eight cuts of each: every byte of the characters.
        const size_t step = std::max<size_t>(1, construct.size() / 8);
        for (size_t shift = 0; shift <= construct.size(); shift += step) {
            const bool mixed = shift % 2 == 1;
            SCOPED_TRACE(construct + " shifted by " + std::to_string(shift) + (mixed ? ", mixed" : ""));
            const std::string xml =
                "<d><b><p>" + std::string(shift, 'z') + pattern + "</p><p>after</p></b></d>";
            TXMLContext wholeNames, wholeChild;
            wholeNames.XMLMixedContent = mixed;
            TXMLPullParser whole(wholeNames, std::span(reinterpret_cast<const uint8_t*>(xml.data()), xml.size()),
                                 "part.xml");
            // In place every other time: both cut the window's end alike.
            const TBytesCome come = shift % 4 < 2 ? TBytesCome::Appended : TBytesCome::InPlace;
            TXMLContext names, child;
            names.XMLMixedContent = mixed;
            const std::unique_ptr<TXMLPullParser> parser = PieceParser(names, xml, xml.size(), come);
            TXMLPullParser& pieces = *parser;
            ASSERT_TRUE(whole.Enter("b"));
            ASSERT_TRUE(pieces.Enter("b"));
            size_t children = 0;
            for (;;) {
                const TXML* a = whole.Next(wholeChild);
                const TXML* b = pieces.Next(child);
                ASSERT_EQ(a == nullptr, b == nullptr);
                if (!a)
                    break;
                ASSERT_EQ(Dump(*b), Dump(*a)) << "child " << children;
                ++children;
                child.Reset();
                wholeChild.Reset();
            }
            EXPECT_EQ(children, 2u);
        }
    }
}

// Kept, the children passed on the way in stay the root's, as in the tree,
// whether the bytes come whole or in pieces and however far they run; text
// beside the children of a mixed-content part is a child of its own.
TEST(XMLTest, ChildrenPassedOnTheWayInStayWithTheRoot) {
    std::string styles;
    while (styles.size() < kXMLPullLead + (1 << 20))
        styles += "<s n=\"" + std::to_string(styles.size()) + "\"><t/></s>";
    struct Case { std::string Xml; bool Mixed; size_t Piece; const char* Why; };
    const std::vector<Case> cases{
        {"<d><a x=\"1\"/><!-- qwp:k=v --><styles><s/></styles><body><p>1</p>loose<p>2</p></body><after/></d>", false, 3,
         "small pieces"},
        {"<d><a x=\"1\"/><styles><s/></styles><body><p>1</p> loose <p>2</p></body></d>", true, 3, "mixed content"},
        {"<d><styles>" + styles + "</styles><body><p>1</p><p>2</p></body></d>", false, 100000,
         "children running past the first window"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Why);
        TXMLContext whole;
        whole.XMLMixedContent = c.Mixed;
        const TXML& tree = Parse(whole, c.Xml);
        for (const TBytesCome come : {TBytesCome::Appended, TBytesCome::InPlace}) {
            SCOPED_TRACE(come == TBytesCome::InPlace ? "in place" : "appended");
            TXMLContext names, child;
            names.XMLMixedContent = c.Mixed;
            const std::unique_ptr<TXMLPullParser> parser = PieceParser(names, c.Xml, c.Piece, come);
            TXMLPullParser& pieces = *parser;
            ASSERT_TRUE(pieces.Enter("body", TXMLPassed::Kept));
            const TXML& root = pieces.Root();
            const TXML& body = tree.FindChild("body");
            size_t before = 0;
            while (&tree.Child(before) != &body)
                ++before;
            ASSERT_EQ(root.Count(), before);
            for (size_t i = 0; i < before; ++i)
                EXPECT_EQ(Dump(root.Child(i)), Dump(tree.Child(i)));
            ExpectPulledChildren(pieces, child, body);
        }
    }
}

TEST(XMLTest, LookupsFindNothingAsTheEmptyElement) {
    TXMLContext context;
    const TXML& root = Parse(context, "<w:r w:val=\"on\" other=\"x\"><w:t>a</w:t><w:t k=\"1\" k=\"2\">b</w:t></w:r>");
    std::u16string value = u"untouched";
    EXPECT_TRUE(root.FindAttribute("other", value));
    EXPECT_EQ(value, u"x");
    value = u"untouched";
    EXPECT_FALSE(root.FindAttribute("val", value));
    EXPECT_EQ(value, u"untouched");
    std::string narrow = "x";
    EXPECT_TRUE(root.FindWAttribute("val", narrow));
    EXPECT_EQ(narrow, "on");
    EXPECT_FALSE(root.FindWAttribute("other", narrow));
    EXPECT_EQ(narrow, "");
    EXPECT_EQ(root.FindChildWithAttribute("w:t", "k", u"2").Text(), u"b");
    EXPECT_EQ(&root.FindChildWithAttribute("w:t", "k", u"3"), &EmptyXMLElement());
    EXPECT_EQ(&root.FindChild("w:x").FindChild("w:y").Relationships().FindChild("z"), &EmptyXMLElement());
    EXPECT_EQ(&EmptyXMLElement().Relationships(), &EmptyXMLElement());
}

TEST(XMLTest, MissingFilesAndFoldersGiveTheEmptyElement) {
    TXMLContext context;
    const std::string folder = fs::temp_directory_path() / ("qul-xml-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    TXMLRoots list;
    EXPECT_EQ(&LoadXMLFile(context, folder + "/missing.xml", &list), &EmptyXMLElement());
    EXPECT_EQ(&LoadXMLFile(context, folder, &list), &EmptyXMLElement());
    WriteTextFile(folder + "/none.xml", "no element here");
    EXPECT_EQ(&LoadXMLFile(context, folder + "/none.xml", &list), &EmptyXMLElement());
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(&LoadXMLFile(context, folder + "/missing.xml").FindChild("a"), &EmptyXMLElement());

    WriteTextFile(folder + "/a.xml", "<a><b/></a>");
    TXML& root = LoadXMLFile(context, folder + "/a.xml", &list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].get(), &root);
    EXPECT_EQ(root.FileName(), folder + "/a.xml");
    fs::remove_all(folder);
}

TEST(XMLTest, DeepNestingIsSkippedWithoutRecursion) {
    const size_t depth = 200000;
    std::string xml = "<r>";
    for (size_t i = 0; i < depth; ++i)
        xml += "<a><!-- qwp:x=1 -->";
    xml += "deep";
    for (size_t i = 0; i < depth; ++i)
        xml += "</a>";
    xml += "<z/></r>";
    TXMLContext context;
    const TXML& root = Parse(context, xml);
    size_t levels = 1;
    const TXML* e = &root;
    while (&e->FindChild("a") != &EmptyXMLElement()) {
        e = &e->FindChild("a");
        ++levels;
    }
    EXPECT_EQ(levels, kXMLMaxDepth);
    EXPECT_EQ(e->Text(), u"");
    EXPECT_EQ(e->Count(), 0u) << "nothing is kept below the limit, comments included";
    ASSERT_EQ(root.Count(), 2u);
    EXPECT_EQ(root.Child(1).Name(), "z");
}

// A reader that bounds its memory is told what the nodes take, some
// kilobytes at a time, before they are made: elements, attributes and texts
// all count, and a throw from it ends the parse.
TEST(XMLTest, NodesAreChargedAsTheyAreMade) {
    struct Case { const char* Why; std::string Unit; size_t AtLeastPerUnit; };
    for (const Case& c : std::vector<Case>{
             {"empty elements", "<a/>", sizeof(TXML)},
             {"attributes", " b=\"\"", 4 * sizeof(std::string_view)},
             {"text", "<t>0123456789</t>", sizeof(TXML) + 20}}) {
        SCOPED_TRACE(c.Why);
        const bool attributes = c.Unit[0] == ' ';
        std::string xml = attributes ? "<r" : "<r>";
        for (int i = 0; i < 100000; ++i)
            xml += c.Unit;
        xml += attributes ? "/>" : "</r>";
        TXMLContext context;
        size_t charged = 0;
        context.ChargeNodes = [&](size_t bytes) { charged += bytes; };
        Parse(context, xml);
        EXPECT_GE(charged + (size_t{64} << 10), 100000 * c.AtLeastPerUnit);

        TXMLContext refusing;
        size_t calls = 0;
        refusing.ChargeNodes = [&](size_t) {
            if (++calls == 3)
                throw std::runtime_error("over the budget");
        };
        EXPECT_THROW(Parse(refusing, xml), std::runtime_error);
    }
}

TEST(XMLTest, WritesEscapedUtf8) {
    struct Case { std::u16string Text, Value; TSwitch Mode; bool LineBreaks, PreserveSpace; std::string Xml; const char* Why; };
    const std::vector<Case> cases{
        {u"say \"hi\" & 'bye' <x>", u"\"q\" & 'a' <", kPlain, false, false,
         "<r v=\"&quot;q&quot; &amp; &apos;a&apos; &lt;\">say \"hi\" &amp; 'bye' &lt;x&gt;<e/></r>",
         "quotes stay in text and are escaped in values"},
        {u"", u"", kPlain, false, false, "<r v=\"\"><e/></r>", "empty elements close with />"},
        {u" lead", u"", kPlain, false, true, "<r v=\"\" xml:space=\"preserve\"> lead<e/></r>",
         "preserve-space switch on text with a leading space"},
        {u"mid dle", u"", kPlain, false, true, "<r v=\"\">mid dle<e/></r>", "inner spaces need no attribute"},
        {u"t", u"", kPlain, true, false, "\r\n<r v=\"\">t\r\n<e/>\r\n</r>", "line breaks"},
        {u"\U0001F600\xD800|\xDC00\u00E9", u"\u20AC", kPlain, false, false,
         "<r v=\"\xE2\x82\xAC\">\xF0\x9F\x98\x80\xEF\xBF\xBD|\xEF\xBF\xBD\xC3\xA9<e/></r>",
         "a pair in four bytes, lone surrogates as U+FFFD"},
        {u"a\x01\x1F\tb\nc\rd", u"", kPlain, false, false, "<r v=\"\">a\tb\nc\rd<e/></r>",
         "controls other than tab, LF and CR are left out"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Why);
        TXMLContext context;
        context.XMLWriteLineBreaks = c.LineBreaks;
        context.XMLWritePreserveSpace = c.PreserveSpace;
        TXML root(context, "r");
        root.AddAttributeW("v", c.Value);
        root.SetText(c.Text);
        root.AddChild("e");
        EXPECT_EQ(root.SaveToString(""), c.Xml);
    }
}

TEST(XMLTest, ExtensionCommentsRoundTrip) {
    TXMLContext context;
    TXML root(context, "w:settings");
    root.AddWAttribute("x", "1");
    TXML& ext = root.AddChild("qwp:hotKey");
    ext.SetText(u"12 \u00E9");
    ext.SetExtensionComment(true);
    ext.AddChild("ignored");
    const std::string xml = root.SaveToString("<?xml version=\"1.0\"?>");
    EXPECT_EQ(xml, "<?xml version=\"1.0\"?><w:settings w:x=\"1\"><!-- qwp:hotKey=12 \xC3\xA9 --></w:settings>");
    TXMLContext again;
    EXPECT_EQ(Dump(Parse(again, xml)), "w:settings[w:x=1]{qwp:hotKey\"12 \xC3\xA9\"}");
}

TEST(XMLTest, TreesRoundTripUnderEverySwitch) {
    for (const int mode : {0, 1, 2, 3}) {
        SCOPED_TRACE(mode);
        TXMLContext context;
        context.XMLWriteLineBreaks = mode == 1;
        context.XMLWritePreserveSpace = mode == 2;
        const bool odt = mode == 3;
        TXML root(context, odt ? "office:text" : "w:body");
        TXML& p = root.AddChild(odt ? "text:p" : "w:p");
        p.AddAttribute("style", "Heading 1");
        p.AddAttributeW("title", u"\u00E9t\u00E9 \U0001F600 \"<&>\"");
        p.SetText(mode == 2 || odt ? u" spaced " : u"plain");
        p.AddChild("b").AddAttribute("n", "1");
        p.AddChild("c").SetText(u"second");
        root.AddChild("w:sectPr");
        const std::string xml = root.SaveToString("");
        TXMLContext reading;
        reading.XMLOdtMode = odt;
        const TXML& back = Parse(reading, xml);
        // The preserve-space switch adds the attribute that keeps the spaces.
        EXPECT_EQ(ReplaceAll(Dump(back), " xml:space=preserve", ""), Dump(root));
    }
}

TEST(XMLTest, MisuseOfTheSharedStructuresIsRefused) {
    TXMLContext context;
    TXML root(context, "r");
    TXML& a = root.AddChild("a");
    a.AddAttribute("x", "1");
    root.AddChild("b").AddAttribute("y", "2");
    EXPECT_THROW(a.AddAttribute("z", "3"), std::logic_error);
    TXML& empty = LoadXMLFile(context, "/nonexistent/part.xml");
    EXPECT_THROW(empty.AddChild("x"), std::logic_error);
    EXPECT_THROW(empty.SetText(u"x"), std::logic_error);
    empty.SetRelationships(root);
    EXPECT_EQ(&EmptyXMLElement().Relationships(), &EmptyXMLElement());
}

TEST(XMLTest, SavingReplacesTheFileAtomically) {
    const fs::path folder = fs::temp_directory_path() / ("qul-xmlsave-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    TXMLContext context;
    TXML root(context, "a");
    root.SetText(u"new");
    root.SetFileName((folder / "sub" / "deeper" / "a.xml").string());
    root.SaveToFile("<?xml version=\"1.0\"?>\r\n");
    EXPECT_EQ(ReadTextFile(root.FileName()), "<?xml version=\"1.0\"?>\r\n<a>new</a>");

    root.SetText(u"newer");
    platform::SetAtomicWriteFault({platform::TAtomicFault::AtRename, 0});
    EXPECT_THROW(root.SaveToFile(""), EFileError);
    platform::SetAtomicWriteFault({});
    EXPECT_EQ(ReadTextFile(root.FileName()), "<?xml version=\"1.0\"?>\r\n<a>new</a>");
    fs::remove_all(folder);
}

// xmllint is the outside reader: what we write must be well-formed XML,
// also with characters beyond the BMP and controls in the tree.
TEST(XMLTest, XmllintAcceptsWrittenFiles) {
    if (std::system("command -v xmllint >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xmllint is missing (libxml2-utils; tools/setup --tests installs it)";
    const fs::path file = fs::temp_directory_path() / ("qul-xmllint-" + std::to_string(::getpid()) + ".xml");
    TXMLContext context;
    context.XMLWritePreserveSpace = true;
    TXML root(context, "w:document");
    root.AddAttribute("xmlns:w", "urn:w");
    TXML& t = root.AddWChild("t");
    t.AddAttributeW("w:val", std::u16string(u"\x01\"'<&>\U0001F600\xDC00", 9));
    t.SetText(u" a\x02\x1B\U0001F600\xD800 ");
    TXML& ext = root.AddChild("qwp:setting");
    ext.SetText(u"\u00E9");
    ext.SetExtensionComment(true);
    root.SetFileName(file.string());
    root.SaveToFile("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n");
    const std::string command = "xmllint --noout '" + file.string() + "' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << ReadTextFile(file);
    fs::remove(file);
}

// An element with very many children is written in blocks on several
// threads; the bytes are those of one writer, in order.
TEST(XMLTest, VeryManyChildrenAreWrittenInOrder) {
    TXMLContext context;
    context.XMLWritePreserveSpace = true;
    TXML root(context, "w:body");
    std::string expected = "<w:body>";
    for (int i = 0; i < 20000; ++i) {
        TXML& p = root.AddChild("w:p");
        p.AddAttribute("n", std::to_string(i));
        p.AddChild("w:t").SetText(i % 7 == 0 ? u" a&b " : u"caf\u00E9");
        expected += "<w:p n=\"" + std::to_string(i) + "\"><w:t" +
                    (i % 7 == 0 ? std::string(" xml:space=\"preserve\"> a&amp;b </w:t>") : std::string(">caf\xC3\xA9</w:t>")) +
                    "</w:p>";
    }
    expected += "</w:body>";
    EXPECT_TRUE(root.SaveToString("") == expected);
    EXPECT_EQ(root.SaveToString("<?xml?>").substr(0, 15), "<?xml?><w:body>");
}

// A part written a piece at a time: the start tags, each child on its own
// (built in a context that is then reset) and the end tags give the bytes
// SaveToString gives of the whole tree, under each writing switch.
TEST(XMLTest, APartWrittenAPieceAtATimeIsTheWholeTree) {
    for (const int mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        TXMLContext context;
        context.XMLWriteLineBreaks = mode == 1;
        context.XMLWritePreserveSpace = mode == 2;
        // Small enough that a piece outgrows the kept block and comes back
        // to it after the reset.
        TXMLContext pieces(256);
        pieces.XMLWriteLineBreaks = context.XMLWriteLineBreaks;
        pieces.XMLWritePreserveSpace = context.XMLWritePreserveSpace;
        auto props = [](TXML& parent) {
            TXML& rPr = parent.AddChild("w:rPr");
            rPr.AddChild("w:sz").AddAttribute("w:val", "48");
            rPr.AddChild("w:b");
        };
        // The repeated subtree, serialised once as the pieces write it.
        std::string serialised;
        {
            TXMLContext scratch;
            scratch.XMLWriteLineBreaks = context.XMLWriteLineBreaks;
            scratch.XMLWritePreserveSpace = context.XMLWritePreserveSpace;
            TXML holder(scratch, "holder");
            props(holder);
            holder.Child(0).AppendTo(serialised);
        }
        auto fill = [&](TXML& p, int i, bool once) {
            p.AddAttribute("n", std::to_string(i));
            TXML& run = p.AddChild("w:r");
            if (once)
                run.AddSerialisedChild(serialised);
            else
                props(run);
            run.AddChild("w:t").SetText(i % 2 ? u" spaced & <odd> " : u"caf\u00E9");
            p.AddChild("qwp:x").SetExtensionComment(true);
            EXPECT_EQ(&run.FindChild("w:rPr"), once ? &EmptyXMLElement() : &run.Child(0));
        };
        TXML whole(context, "w:document");
        whole.AddAttribute("xmlns:w", "urn:w");
        TXML& body = whole.AddChild("w:body");
        for (int i = 0; i < 40; ++i)
            fill(body.AddChild("w:p"), i, false);
        body.AddChild("w:sectPr");

        TXML root(context, "w:document");
        root.AddAttribute("xmlns:w", "urn:w");
        TXML& rest = root.AddChild("w:body");
        std::string out = "<?xml?>";
        root.AppendStartTag(out);
        rest.AppendStartTag(out);
        for (int i = 0; i < 40; i += 4) {
            {
                TXML holder(pieces, "w:body");
                for (int k = i; k < i + 4; ++k)
                    fill(holder.AddChild("w:p"), k, true);
                for (size_t k = 0; k < holder.Count(); ++k)
                    holder.Child(k).AppendTo(out);
            }
            pieces.Reset();
        }
        rest.AddChild("w:sectPr").AppendTo(out);
        rest.AppendEndTag(out);
        root.AppendEndTag(out);
        EXPECT_EQ(out, whole.SaveToString("<?xml?>"));
    }
}
