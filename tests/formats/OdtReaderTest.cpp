// The OpenDocument reader on packages built here part by part, on hostile
// packages, and on the real files of the shared corpus against LibreOffice's
// text.
#include "FormatFileFixture.h"
#include "ZipFixtures.h"

#include "document/AutoLists.h"
#include "document/DocObjects.h"
#include "document/Document.h"
#include "document/Fields.h"
#include "document/ParStream.h"
#include "document/Sections.h"
#include "document/Styles.h"
#include "document/TabManager.h"
#include "editing/EditingStartup.h"
#include "editing/ListNumbers.h"
#include "files/FileServices.h"
#include "files/FilesStartup.h"
#include "files/OpenDriver.h"
#include "formats/FormatsStartup.h"
#include "formats/XML.h"
#include "formats/odt/OdtReader.h"
#include "foundation/base/Arithmetic.h"
#include "foundation/drawing/FontManager.h"
#include "foundation/text/CodePages.h"
#include "foundation/ui/MessageBoxes.h"
#include "support/CorpusText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Twelve prefix declarations put on the root element of every XML part BuildOdt assembles, whether
// that part uses them or not, so a test fragment may use these prefixes in any part. The text
// starts with a space because it is appended straight after the root element's name. A fragment
// with a further prefix needs its declaration added here first. The xml prefix of xml:id is bound
// by the XML standard itself and needs none.
constexpr const char* kNamespaces =
    " xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
    " xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\""
    " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\""
    " xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\""
    " xmlns:xlink=\"http://www.w3.org/1999/xlink\""
    " xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\""
    " xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\""
    " xmlns:number=\"urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0\""
    " xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\""
    " xmlns:config=\"urn:oasis:names:tc:opendocument:xmlns:config:1.0\""
    " xmlns:dc=\"http://purl.org/dc/elements/1.1/\""
    " xmlns:meta=\"urn:oasis:names:tc:opendocument:xmlns:meta:1.0\"";

// A package of hand-written parts; an empty part is left out.
struct TOdtParts {
    std::string Body;           // inside office:text
    std::string AutoStyles;     // office:automatic-styles of the content
    std::string FontFaces;      // office:font-face-decls of the content
    std::string Styles;         // office:styles
    std::string StylesAuto;     // office:automatic-styles of styles.xml
    std::string MasterStyles;   // office:master-styles
    std::string Settings;       // whole settings.xml body inside office:settings
    std::string Meta;           // inside office:meta
    // Further entries, path in the package to content, such as a picture under Pictures/. BuildOdt
    // adds them last, in the map's sorted order of names.
    std::map<std::string, std::string> Extra;
    // When false, content.xml is not written, and Body, AutoStyles and FontFaces go nowhere, since
    // they are used in that part alone.
    bool WithContent = true;
};

// Joins the fragments as they stand into whole XML parts and packs them. Nothing is escaped or
// checked, so a test can write broken or extreme markup, and must itself write entities for
// characters that XML reserves. The order of the entries is fixed, which makes the same fragments
// give the same list of entries; the fuzz seeds test compares the resulting bytes with files on
// disk.
TBytes BuildOdt(const TOdtParts& p) {
    std::vector<TRawEntry> entries;
    // The OpenDocument package rules want this entry first and stored without compression, hence
    // its place and the false flag, which the XML parts below do not have.
    entries.push_back({"mimetype", "application/vnd.oasis.opendocument.text", false});
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    if (p.WithContent)
        entries.push_back({"content.xml",
                           head + "<office:document-content" + kNamespaces + "><office:font-face-decls>" + p.FontFaces +
                               "</office:font-face-decls><office:automatic-styles>" + p.AutoStyles +
                               "</office:automatic-styles><office:body><office:text>" + p.Body +
                               "</office:text></office:body></office:document-content>",
                           true});
    // Written even when its fragments are all empty: the part then holds three empty containers.
    // Settings and meta data differ, as their parts appear when there is something to put in them,
    // and tests of default values rely on that.
    entries.push_back({"styles.xml",
                       head + "<office:document-styles" + kNamespaces + "><office:styles>" + p.Styles +
                           "</office:styles><office:automatic-styles>" + p.StylesAuto +
                           "</office:automatic-styles><office:master-styles>" + p.MasterStyles +
                           "</office:master-styles></office:document-styles>",
                       true});
    // An empty Settings gives a package without settings.xml. ZoomSettings uses this for its last
    // case, and the tab test for the case where tab positions are relative by default.
    if (!p.Settings.empty())
        entries.push_back({"settings.xml",
                           head + "<office:document-settings" + kNamespaces + "><office:settings>" + p.Settings +
                               "</office:settings></office:document-settings>",
                           true});
    if (!p.Meta.empty())
        entries.push_back({"meta.xml",
                           head + "<office:document-meta" + kNamespaces + "><office:meta>" + p.Meta +
                               "</office:meta></office:document-meta>",
                           true});
    // A name is not compared with the parts already added, so one such as styles.xml would give
    // the archive two entries of that name.
    for (const auto& [name, content] : p.Extra)
        entries.push_back({name, content, true});
    return BuildArchive(entries).Bytes;
}

// One body paragraph around raw markup, so spans, notes, frames or further paragraphs can be
// nested in the content. Without a style the attribute is left out altogether, not written empty,
// and the paragraph then names no style.
std::string P(const std::string& content, const std::string& style = {}) {
    return "<text:p" + (style.empty() ? std::string() : " text:style-name=\"" + style + "\"") + ">" + content + "</text:p>";
}
// A paragraph style whose props are whole elements, paragraph-properties or text-properties or
// both in a row. The extra attributes follow the closing quote of the family directly, so they
// must begin with a space, as in the calls that add a parent or a display name.
std::string ParStyle(const std::string& name, const std::string& props, const std::string& extra = {}) {
    return "<style:style style:name=\"" + name + "\" style:family=\"paragraph\"" + extra + ">" + props + "</style:style>";
}
// Unlike ParStyle this takes bare attributes and wraps them in one text-properties element itself.
// Passing a whole element here would give markup that is not well formed.
std::string TextStyle(const std::string& name, const std::string& textProps) {
    return "<style:style style:name=\"" + name + "\" style:family=\"text\"><style:text-properties " + textProps +
           "/></style:style>";
}

// The same where a slot the stream leaves alone has the program's default.
int32_t AtText(const TPar& par, int slot) {
    const int32_t value = SlotAtText(par, slot);
    // An expected value therefore holds both when the stream states it and when it leaves the slot
    // to the default. A test that must know whether an item was written has to walk Elements
    // instead, as the span tests do.
    return value == kUndefinedAttr ? DefaultCharFormat()[slot] : value;
}

// Collects the fields of one kind in rising order of their handles. Tests index the result and so
// depend on that order, for example links[0] being the first link of the paragraph. The pointers
// are those the field table gave, not copies.
std::vector<const TField*> FieldsOfKind(const TDoc& doc, uint8_t kind) {
    std::vector<const TField*> out;
    // Handles are walked from 1 up to End, which is left out. A handle for which Get gives null is
    // skipped, so gaps in the table do no harm.
    for (TObjectHandle h = 1; h < doc.Fields.End(); ++h)
        if (const TField* f = doc.Fields.Get(h); f && f->Kind == kind)
            out.push_back(f);
    return out;
}

// Fixture for the tests that open a package. Tests that expect a plain success go through Open;
// those that await a message, a refusal or damage call OpenBytes directly and judge the result
// themselves.
class OdtReaderTest : public FormatFileTest {
protected:
    OdtReaderTest() : FormatFileTest("odt", "test.odt") {}

    // Builds the package, opens it and hands back the document ready for reading. The checks are
    // EXPECT and not ASSERT because a fatal assertion returns without a value, which a function
    // returning a reference cannot do. A failed open is thus reported while the test goes on with
    // the document it got.
    TDoc& Open(const TOdtParts& parts) {
        bool ok = false;
        TDoc& doc = OpenBytes(BuildOdt(parts), ok);
        EXPECT_TRUE(ok);
        EXPECT_EQ(doc.DocFormat, kFormatOdt);
        // Tests read SectionCount and SectionRanges right after Open, so the ranges are built
        // here. The hostile packages test, which bypasses Open, makes the same call itself before
        // it looks at the sections.
        doc.RebuildSectionRanges();
        return doc;
    }
};

// --- Values -------------------------------------------------------------------------

TEST(OdtValuesTest, LengthsColoursAndNumberFormats) {
    // One inch is 1440 twips and one point 20, so 2.54cm and 1in agree and 0.1pt is 2. A
    // percentage, a bare number and one in mm come back as the number alone. Text that is no
    // number, or has two decimal points, gives 0. The last row shows a cap on the number: one
    // million centimetres are 1000000 / 2.54 * 1440 = 566929133.9, rounded to 566929134, which
    // still fits 32 bits.
    const struct {
        const char16_t* Text;
        int32_t Twips;
    } lengths[] = {
        {u"2.54cm", 1440}, {u"1in", 1440}, {u"12pt", 240}, {u"50%", 50}, {u"7", 7}, {u"5mm", 5},
        {u"-0.5in", -720}, {u"0.1pt", 2}, {u"abc", 0}, {u"1.2.3cm", 0}, {u"99999999999cm", 566929134},
    };
    // The message copies UTF-16 units into bytes one by one, which is right as long as the texts
    // in the table are ASCII.
    for (const auto& c : lengths)
        EXPECT_EQ(OdtLengthToTwips(c.Text), c.Twips) << std::string(c.Text, c.Text + std::char_traits<char16_t>::length(c.Text));
    EXPECT_EQ(ParseOdtNumber(u"1.5cm").Unit, kOdtCentimetres);
    EXPECT_EQ(ParseOdtNumber(u"150%").Value, 150);
    EXPECT_EQ(ParseOdtNumber(u"3px").Unit, kOdtNoUnit);

    // The result has red in the lowest byte and blue in the third, the reverse of the written
    // order. In the second line red 00, green ff and blue 80 become 0x80FF00; with red and blue
    // exchanged it would be 0x00FF80.
    EXPECT_EQ(OdtColor(u"#FF0000"), 0x0000FFu);
    EXPECT_EQ(OdtColor(u"#00ff80"), 0x80FF00u);
    // Whatever is not a hash with six hexadecimal digits counts as automatic colour: a word, five
    // digits, a letter past F, and nothing at all. The value differs from black, which is 0, by
    // its top byte.
    for (const char16_t* automatic : {u"transparent", u"#12345", u"#GG0000", u""})
        EXPECT_EQ(OdtColor(automatic), 0xFF000000u);

    // Letters are told apart by case, and anything unknown falls back to 0, the code of plain
    // digits. Sections use these codes for page numbers, as the i of a layout gives 3 in
    // MasterPagesMakeSections. List levels and notes have tables of their own: there i is 2 for a
    // list level and a is 4 for footnotes.
    const struct {
        const char16_t* Text;
        int32_t Code;
    } formats[] = {{u"a", 1}, {u"A", 2}, {u"i", 3}, {u"I", 4}, {u"1", 0}, {u"", 0}, {u"x", 0}};
    for (const auto& c : formats)
        EXPECT_EQ(OdtNumberFormatLetter(c.Text), c.Code);
}

// --- Package, settings and meta data ------------------------------------------------

std::string ViewSettings(const std::string& type, const std::string& factor) {
    // Both values are strings and not numbers so that a test can write a factor such as abc. The
    // items sit in an entry of the indexed map Views, the nesting in which view settings are
    // stored, inside the set ooo:view-settings.
    return "<config:config-item-set config:name=\"ooo:view-settings\"><config:config-item-map-indexed "
           "config:name=\"Views\"><config:config-item-map-entry><config:config-item config:name=\"ZoomType\" "
           "config:type=\"short\">" + type + "</config:config-item><config:config-item config:name=\"ZoomFactor\" "
           "config:type=\"short\">" + factor + "</config:config-item></config:config-item-map-entry>"
           "</config:config-item-map-indexed></config:config-item-set>";
}

TEST_F(OdtReaderTest, ZoomSettings) {
    // Types 1, 2 and 3 choose text width, whole page and page width. Type 0 and the unknown type 7
    // both mean a percentage. A factor that is no number gives 100, and 5000 is cut to kMaxZoom
    // instead of being refused.
    const struct {
        const char* Type;
        const char* Factor;
        uint8_t Kind;
        int32_t Zoom;
    } cases[] = {
        {"3", "150", kZoomPageWidth, 150}, {"0", "abc", kZoomPercent, 100}, {"1", "90", kZoomTextWidth, 90},
        {"2", "100", kZoomWholePage, 100}, {"7", "5000", kZoomPercent, kMaxZoom},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Type);
        TOdtParts p;
        p.Body = P("x");
        p.Settings = ViewSettings(c.Type, c.Factor);
        TDoc& doc = Open(p);
        EXPECT_EQ(doc.ZoomKind, c.Kind);
        EXPECT_EQ(doc.Zoom, c.Zoom);
    }
    // With Settings empty the package has no settings.xml, so this shows the values that hold when
    // nothing is said about the view.
    TOdtParts none;
    none.Body = P("x");
    TDoc& doc = Open(none);
    EXPECT_EQ(doc.ZoomKind, kZoomPercent);
    EXPECT_EQ(doc.Zoom, 100);
}

TEST_F(OdtReaderTest, MetaDataBecomesTheDocumentProperties) {
    TOdtParts p;
    p.Body = P("x");
    // The initial creator is the author, while the creator is whoever saved last, so the two names
    // must differ for a mix-up to show. Two keyword elements are joined with a comma and a space.
    // The last date carries nine decimals of a second and must still be understood.
    p.Meta = "<dc:title>The title</dc:title><dc:subject>Subj</dc:subject><meta:initial-creator>Ann</meta:initial-creator>"
             "<dc:creator>Bob</dc:creator><meta:keyword>one</meta:keyword><meta:keyword>two</meta:keyword>"
             "<dc:description>Notes</dc:description><meta:creation-date>2020-01-02T03:04:05</meta:creation-date>"
             "<dc:date>2021-01-02T03:04:05.123456789</dc:date>";
    TDoc& doc = Open(p);
    EXPECT_EQ(doc.Props.Title, "The title");
    EXPECT_EQ(doc.Props.Subject, "Subj");
    EXPECT_EQ(doc.Props.Author, "Ann");
    EXPECT_EQ(doc.Props.LastSavedBy, "Bob");
    EXPECT_EQ(doc.Props.Keywords, "one, two");
    EXPECT_EQ(doc.Props.Comments, "Notes");
    // The dates are only checked for being set, not for their exact value. Printed stays 0 because
    // the meta data names no print date.
    EXPECT_NE(doc.Props.Created, 0);
    EXPECT_NE(doc.Props.Saved, 0);
    EXPECT_EQ(doc.Props.Printed, 0);
}

TEST_F(OdtReaderTest, DecimalSeparatorComesBackAfterReading) {
    // Calling setlocale with a null pointer asks for the current setting without changing it. The
    // answer is copied into a string because a later setlocale call may overwrite the buffer it
    // points to, and opening the document might make one.
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    TOdtParts p;
    p.Body = P("x");
    Open(p);
    EXPECT_EQ(std::setlocale(LC_NUMERIC, nullptr), before);
}

// --- Text ---------------------------------------------------------------------------

TEST_F(OdtReaderTest, SpacesTabsBreaksAndSoftHyphens) {
    // The expected texts use the stream's codes: \x02 ends a paragraph, \x09 is a tab, \x07 a line
    // break, \x10 a soft hyphen, \x0c a no-break space, and \x12 stands for a brace or backslash.
    // Literals are split after some escapes because a hex escape takes in every hex digit that
    // follows: \x09 followed by b in one literal would be read as \x9b. White space in the markup
    // folds to one space, also at the start and end of the paragraph.
    const struct {
        const char* Body;
        const char* Plain;
    } cases[] = {
        {"a<text:s text:c=\"3\"/>b", "a   b\x02"},
        {"a<text:s/>b", "a b\x02"},
        {"a<text:s text:c=\"-4\"/>b", "ab\x02"},
        {"a<text:tab/>b<text:line-break/>c", "a\x09" "b\x07" "c\x02"},
        {"hy\xC2\xAD" "phen", "hy\x10phen\x02"},
        {"line\n   end", "line end\x02"},
        {"\t \r\n lead  and \t trail \n", " lead and trail \x02"},
        {"soft\xC2\xAD" "hyphens\xC2\xAD" "after\xC2\xAD" "plain\xC2\xAD" "runs", "soft\x10hyphens\x10" "after\x10plain\x10runs\x02"},
        {"braces {and} back\\slash, no-break\xC2\xA0space", "braces \x12" "and\x12 back\x12slash, no-break\x0cspace\x02"},
        // Runs folded four units at a time: white space on either side of
        // each boundary, and the codes past the first words.
        {"abc  def", "abc def\x02"},
        {"abcd  efgh", "abcd efgh\x02"},
        {"abc   defg", "abc defg\x02"},
        {"abcdefg hij  klmnop   q", "abcdefg hij klmnop q\x02"},
        {"abcdefgh \n\t ijklmnop", "abcdefgh ijklmnop\x02"},
        {"abcdefghijklmno{pqrstuvwxyz}", "abcdefghijklmno\x12pqrstuvwxyz\x12\x02"},
        {"abcdefghijklmnopqrstuvwxyz\\", "abcdefghijklmnopqrstuvwxyz\x12\x02"},
        {"abcdefgh\xC3\xA9ijkl", "abcdefgh\xE9ijkl\x02"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Body);
        TOdtParts p;
        p.Body = P(c.Body);
        EXPECT_EQ(PlainOf(Open(p).Par(0)), c.Plain);
    }
}

TEST_F(OdtReaderTest, CodesSecondSpacesAndWideTextAreFoundWhereverTheyFall) {
    // Text runs are taken many units at a time: each mark is put at every
    // place of a run longer than two such steps, one paragraph a place.
    struct Case { std::string Written; std::string Plain; const char* Why; };
    // An empty Plain marks text whose stored form is not compared, only its surroundings. The
    // other rows give exactly what the mark must become in the plain text.
    const std::vector<Case> cases{
        {"{", "\x12", "a brace, a code of the stream"},
        {"\\", "\x12", "a backslash"},
        {"  ", " ", "a second space, dropped"},
        {"\xC3\xA9", "\xE9", "a letter of the code page above ASCII"},
        {"\xCE\xB1", "", "a letter of another code page"},
    };
    // Each paragraph has 40 filler letters besides the mark, so the mark passes through every
    // offset from 0 to 39 while the length of the run stays the same.
    constexpr size_t kPlaces = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Why);
        TOdtParts p;
        // Different letters stand before and after the mark, so a letter lost, doubled or moved
        // across it changes the text. For place 3 the paragraph is aaa, the mark and 37 times z.
        for (size_t at = 0; at < kPlaces; ++at)
            p.Body += P(std::string(at, 'a') + c.Written + std::string(kPlaces - at, 'z'));
        TDoc& doc = Open(p);
        for (size_t at = 0; at < kPlaces; ++at) {
            SCOPED_TRACE("at " + std::to_string(at));
            const std::string plain = PlainOf(doc.Par(static_cast<int32_t>(at)));
            if (c.Plain.empty()) {
                // Written in a font of its own set: only the text around it is checked.
                EXPECT_EQ(plain.substr(0, at), std::string(at, 'a'));
                // The end of the text is measured from the back, since the middle has no stated
                // length. At place 10 there are 30 letters z and the paragraph's end code, so the
                // last 31 characters are compared.
                EXPECT_EQ(plain.substr(plain.size() - (kPlaces - at) - 1), std::string(kPlaces - at, 'z') + "\x02");
            } else {
                EXPECT_EQ(plain, std::string(at, 'a') + c.Plain + std::string(kPlaces - at, 'z') + "\x02");
            }
        }
    }
}

TEST_F(OdtReaderTest, JustifiedLineBreakWithoutTabStopsGetsATab) {
    TOdtParts p;
    // The tab-stops element is there but empty, so the style sets no stop, and the alignment is
    // justify. Under these conditions a line break gets a tab before it. The second paragraph has
    // a tab in the line already and must not receive another.
    p.AutoStyles = ParStyle("J", "<style:paragraph-properties fo:text-align=\"justify\"><style:tab-stops/>"
                                 "</style:paragraph-properties>");
    p.Body = P("one<text:line-break/>two", "J") + P("a<text:tab/>b<text:line-break/>c", "J");
    TDoc& doc = Open(p);
    EXPECT_EQ(PlainOf(doc.Par(0)), "one\x09\x07two\x02");
    EXPECT_EQ(PlainOf(doc.Par(1)), "a\x09" "b\x07" "c\x02");
}

TEST_F(OdtReaderTest, GreekInALatinParagraphIsWrittenInTheGreekSetAndTheFontComesBack) {
    TOdtParts p;
    p.Body = P("abc \xCE\xB1\xCE\xB2\xCE\xB3 def");
    TDoc& doc = Open(p);
    std::vector<int32_t> fonts;
    bool text = false;
    // Font items ahead of the first text are the paragraph's opening settings and are passed over
    // by the text flag. What is left are the changes inside the text: one into the Greek set and
    // one back.
    for (const TStreamElement& e : Elements(doc.Par(0))) {
        if (!e.IsItem)
            text = true;
        else if (e.Kind == kCharFont && text)
            fonts.push_back(static_cast<int32_t>(e.Value));
    }
    ASSERT_EQ(fonts.size(), 2u);
    // The Greek letters are written in a font entry whose character set maps to code page 1253.
    // The entry keeps the face of the surrounding font, so two entries differ in character set and
    // share one FaceId. The second change must name the very entry the paragraph began with.
    EXPECT_EQ(CharsetToCodePage(static_cast<uint8_t>(FontManager().Entry(fonts[0]).Charset)), 1253u);
    EXPECT_EQ(FontManager().Entry(fonts[0]).FaceId, FontManager().Entry(fonts[1]).FaceId);
    EXPECT_EQ(fonts[1], AtText(doc.Par(0), kCharFont));
    EXPECT_EQ(MainText(doc), "abc \xCE\xB1\xCE\xB2\xCE\xB3 def");
}

TEST_F(OdtReaderTest, NestedParagraphsOfATextBoxFollowTheirParagraph) {
    TOdtParts p;
    // The frame stands in the middle of a paragraph. The outer paragraph is completed first, with
    // its two halves joined without a space, and the paragraph of the box comes after it, before
    // the next one of the body.
    p.Body = P("before<draw:frame><draw:text-box>" + P("boxed") + "</draw:text-box></draw:frame>after") + P("next");
    TDoc& doc = Open(p);
    EXPECT_EQ(PlainOf(doc.Par(0)), "beforeafter\x02");
    EXPECT_EQ(PlainOf(doc.Par(1)), "boxed\x02");
    EXPECT_EQ(PlainOf(doc.Par(2)), "next\x02");
}

// --- Styles -------------------------------------------------------------------------

TEST_F(OdtReaderTest, CharacterPropertiesOfAutomaticStyles) {
    // Each row is opened as a document of its own with the properties in an automatic paragraph
    // style, so one row cannot colour the next. Sizes are in half points (14pt gives 28), letter
    // spacing in twips (1pt gives 20), and a weight of 600 already counts as bold. Underline is
    // one slot fed by style, type, width and mode together, which is why its rows combine
    // attributes.
    const struct {
        const char* Props;
        int Slot;
        int32_t Value;
    } cases[] = {
        {"fo:font-weight=\"600\"", kCharBold, 1},
        {"fo:font-weight=\"normal\"", kCharBold, 0},
        {"fo:font-style=\"italic\"", kCharItalic, 1},
        {"style:text-underline-style=\"solid\" style:text-underline-type=\"double\" style:text-underline-width=\"bold\"",
         kCharUnderline, 3},
        {"style:text-underline-style=\"wave\" style:text-underline-width=\"bold\"", kCharUnderline, 27},
        {"style:text-underline-style=\"solid\" style:text-line-through-mode=\"skip-white-space\"", kCharUnderline, 2},
        {"style:text-line-through-style=\"solid\" style:text-line-through-type=\"double\"", kCharDoubleStrikeout, 1},
        {"fo:color=\"#FF0000\"", kCharColor, 0x0000FF},
        {"fo:background-color=\"transparent\"", kCharHighlight, static_cast<int32_t>(0xFF000000u)},
        {"style:text-position=\"super 58%\"", kCharScript, 1},
        {"style:text-position=\"-33% 58%\"", kCharScript, 0},
        {"fo:font-size=\"14pt\"", kCharSize, 28},
        {"fo:font-variant=\"small-caps\"", kCharSmallCaps, 1},
        {"fo:text-transform=\"uppercase\"", kCharAllCaps, 1},
        {"style:font-relief=\"engraved\"", kCharEngrave, 1},
        {"fo:letter-spacing=\"1pt\"", kCharSpacing, 20},
        {"style:letter-kerning=\"true\"", kCharKerning, 20},
        {"style:text-scale=\"80%\"", kCharScale, 80},
        {"fo:language=\"zxx\"", kCharLanguage, kLangNoProof},
        {"fo:language=\"de\" fo:country=\"DE\"", kCharLanguage, 1031},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Props);
        TOdtParts p;
        p.AutoStyles = ParStyle("P1", std::string("<style:text-properties ") + c.Props + "/>");
        p.Body = P("x", "P1");
        EXPECT_EQ(AtText(Open(p).Par(0), c.Slot), c.Value);
    }
}

TEST_F(OdtReaderTest, FontNamesComeFromTheirFaceDeclarations) {
    TOdtParts p;
    // A font family may be a list with quoted names: the first name counts, without its quotes. A
    // declaration without a family falls back to the name it was declared under, here F2.
    p.FontFaces = "<style:font-face style:name=\"F1\" svg:font-family=\"'DejaVu Sans', sans-serif\"/>"
                  "<style:font-face style:name=\"F2\"/>";
    p.AutoStyles = ParStyle("A", "<style:text-properties style:font-name=\"F1\"/>") +
                   ParStyle("B", "<style:text-properties style:font-name=\"F2\"/>");
    p.Body = P("x", "A") + P("y", "B");
    TDoc& doc = Open(p);
    EXPECT_EQ(FontManager().Entry(SlotAtText(doc.Par(0), kCharFont)).FaceName, "DejaVu Sans");
    EXPECT_EQ(FontManager().Entry(SlotAtText(doc.Par(1), kCharFont)).FaceName, "F2");
}

TEST_F(OdtReaderTest, PercentageSizesAreTakenOfTheParentOrTheDefault) {
    TOdtParts p;
    // Big takes 150% of its parent's 12pt, that is 18pt or 36 half points. Loose has no parent, so
    // its percentage is taken of the program's default size, computed from DefaultCharFormat to
    // keep the test independent of that default.
    p.Styles = ParStyle("Base", "<style:text-properties fo:font-size=\"12pt\"/>") +
               ParStyle("Big", "<style:text-properties fo:font-size=\"150%\"/>", " style:parent-style-name=\"Base\"") +
               ParStyle("Loose", "<style:text-properties fo:font-size=\"150%\"/>");
    p.Body = P("a", "Big") + P("b", "Loose");
    TDoc& doc = Open(p);
    EXPECT_EQ(SlotAtText(doc.Par(0), kCharSize), 36);
    EXPECT_EQ(SlotAtText(doc.Par(1), kCharSize), MulDiv(DefaultCharFormat()[kCharSize], 150, 100));
}

// Hostile packages: paragraph styles each the child of the one before. A
// chain that the memory budget allows reads whole, the paragraph in its last
// style with the first one's size; 100,000 styles may instead be refused by
// the budget, with its message, rather than read for minutes.
TEST_F(OdtReaderTest, LongParentChainsReadWithTheRootsFormatOrAreRefused) {
    struct Case {
        int Length;
        bool MayBeRefused;
    };
    for (const Case& c : std::vector<Case>{{20000, false}, {100000, true}}) {
        SCOPED_TRACE(c.Length);
        // Shown gathers messages over the whole test, so it is emptied before each length.
        // Otherwise the size check in the refused case would count messages of an earlier round.
        Shown.clear();
        TOdtParts p;
        p.Styles = ParStyle("S0", "<style:text-properties fo:font-size=\"12pt\"/>");
        // Only S0 sets a size. The others have no properties and point at their predecessor, so
        // the size asked for below can reach the last style only by way of the whole chain.
        for (int i = 1; i < c.Length; ++i)
            p.Styles += ParStyle("S" + std::to_string(i), "",
                                 " style:parent-style-name=\"S" + std::to_string(i - 1) + "\"");
        p.Body = P("deep", "S" + std::to_string(c.Length - 1)) + P("half", "S" + std::to_string(c.Length / 2));
        bool ok = false;
        TDoc& doc = OpenBytes(BuildOdt(p), ok);
        // A refusal is accepted for the longer chain alone, and then it must come with exactly one
        // message that names the budget. If the shorter chain fails to open, the assertion after
        // this block stops the test.
        if (!ok && c.MayBeRefused) {
            ASSERT_EQ(Shown.size(), 1u);
            EXPECT_NE(Shown[0].find("cannot be opened: it needs more than the"), std::string::npos) << Shown[0];
            continue;
        }
        ASSERT_TRUE(ok);
        EXPECT_EQ(PlainOf(doc.Par(0)).rfind("deep", 0), 0u);
        const TStyleList& styles = *doc.Styles;
        // One paragraph uses the last style and the other the middle one, so a chain that is
        // resolved from one end only, or up to some depth, would show.
        for (int32_t par : {0, 1}) {
            SCOPED_TRACE(par);
            const int32_t style = doc.Par(par).Format[kParStyle];
            ASSERT_TRUE(styles.ValidIndex(style));
            TCharFormat f;
            // The size is taken in two ways, once worked out by EffectiveFormats and once as kept
            // in CharFormatAsRead. Both must give 24 half points, the 12pt of S0.
            styles[style].EffectiveFormats(&f, nullptr, 0);
            EXPECT_EQ(f[kCharSize], 24);
            EXPECT_EQ(styles[style].CharFormatAsRead[kCharSize], 24);
        }
        std::vector<int32_t> ancestors;
        styles.GetAncestors(doc.Par(0).Format[kParStyle], ancestors);
        // The last of 20000 styles has 19999 ancestors. A smaller count would mean that a link was
        // cut on the way.
        EXPECT_EQ(ancestors.size(), static_cast<size_t>(c.Length - 1));
    }
}

TEST_F(OdtReaderTest, ParagraphPropertiesAndStyleFamilies) {
    TOdtParts p;
    // Expected below: 1in is 1440 twips, -0.5in is -720 and 6pt is 120. A line height of 150%
    // becomes 360 with the multiple flag set, where 240 stands for a single line. An indent may be
    // negative, which makes it hanging.
    p.Styles = ParStyle("Body", "<style:paragraph-properties fo:margin-left=\"1in\" fo:text-indent=\"-0.5in\" "
                                "fo:margin-top=\"6pt\" fo:line-height=\"150%\" fo:text-align=\"end\" "
                                "fo:keep-with-next=\"always\" fo:break-before=\"page\"/>") +
               "<style:style style:name=\"G\" style:family=\"graphic\"/><style:style style:name=\"T\" "
               "style:family=\"table\"/>";
    p.Body = P("x", "Body");
    TDoc& doc = Open(p);
    const TParFormat& f = doc.Par(0).Format;
    EXPECT_EQ(f[kParLeftIndent], 1440);
    EXPECT_EQ(f[kParFirstIndent], -720);
    EXPECT_EQ(f[kParSpaceBefore], 120);
    EXPECT_EQ(f[kParLineSpacing], 360);
    EXPECT_EQ(f[kParLineSpacingMultiple], 1);
    EXPECT_EQ(f[kParAlignment], 2);
    EXPECT_EQ(f[kParKeepWithNext], 1);
    EXPECT_EQ(f[kParPageBreakBefore], 1);
    // The graphic and table styles leave no entry in the style list, so Body is the sole style and
    // has index 0.
    EXPECT_EQ(doc.Styles->Count(), 1);
    EXPECT_EQ((*doc.Styles)[0].DisplayName, "Body");
}

TEST_F(OdtReaderTest, TabsFollowTheIndentUnlessTheSettingSaysOtherwise) {
    // The stop is written at 1cm in a paragraph indented by 2cm. Counted from the indent it lies
    // at 3cm, 3 * 1440 / 2.54 = 1701 twips; counted from the margin it is 567. The relative case
    // writes no settings, so it also shows the default.
    for (const bool relative : {true, false}) {
        SCOPED_TRACE(relative);
        TOdtParts p;
        p.Styles = ParStyle("Ind", "<style:paragraph-properties fo:margin-left=\"2cm\"><style:tab-stops>"
                                   "<style:tab-stop style:position=\"1cm\" style:type=\"right\" style:leader-text=\".\"/>"
                                   "</style:tab-stops></style:paragraph-properties>");
        if (!relative)
            p.Settings = "<config:config-item-set config:name=\"ooo:configuration-settings\"><config:config-item "
                         "config:name=\"TabsRelativeToIndent\" config:type=\"boolean\">false</config:config-item>"
                         "</config:config-item-set>";
        p.Body = P("x", "Ind");
        TDoc& doc = Open(p);
        const TTabTable* tabs = TabManager()->Table(doc.Par(0).Format[kParTabTable]);
        ASSERT_NE(tabs, nullptr);
        ASSERT_EQ(tabs->Count(), 1);
        EXPECT_EQ(TabStopPosition(tabs->Stop(0)), relative ? 1701 : 567);
        EXPECT_EQ(TabStopType(tabs->Stop(0)), kTabRight);
    }
}

TEST_F(OdtReaderTest, AutomaticStylesOfHeadersAndOfTheBodyAreKeptApart) {
    TOdtParts p;
    // Two styles named P1 with different effects, this one in the content and the other in
    // styles.xml. A body paragraph must find the first and a header paragraph the second. Testing
    // that the other effect is absent, too, catches a reader that merges both.
    p.AutoStyles = ParStyle("P1", "<style:text-properties fo:font-weight=\"bold\"/>");
    p.StylesAuto = ParStyle("P1", "<style:text-properties fo:font-style=\"italic\"/>") +
                   "<style:page-layout style:name=\"pm1\"><style:page-layout-properties fo:page-width=\"8.5in\" "
                   "fo:page-height=\"11in\"/></style:page-layout>";
    p.MasterStyles = "<style:master-page style:name=\"Standard\" style:page-layout-name=\"pm1\"><style:header>" +
                     P("head", "P1") + "</style:header></style:master-page>";
    p.Body = P("body", "P1");
    TDoc& doc = Open(p);
    EXPECT_EQ(AtText(doc.Par(0), kCharBold), 1);
    EXPECT_EQ(AtText(doc.Par(0), kCharItalic), 0);
    // Paragraphs of headers and footers are reached through the same index as the main text.
    // StoryFirstParagraph gives the place where their story starts.
    const TPar& header = doc.Par(doc.StoryFirstParagraph(kStoryHeadersFooters));
    EXPECT_EQ(PlainOf(header), "head\x02");
    EXPECT_EQ(AtText(header, kCharItalic), 1);
    EXPECT_EQ(AtText(header, kCharBold), 0);
}

TEST_F(OdtReaderTest, HeadingWithoutAStyleTakesTheHeadingOfItsLevel) {
    TOdtParts p;
    p.Styles = ParStyle("Standard", "") + ParStyle("Heading_20_2", "<style:text-properties fo:font-size=\"20pt\"/>",
                        " style:display-name=\"Heading 2\" style:default-outline-level=\"2\"");
    // The heading names no style and still gets the 20pt, 40 half points, of the style made for
    // level 2. Levels are counted from 1 in the markup and from 0 in the format, so level 2 is
    // stored as 1.
    p.Body = "<text:h text:outline-level=\"2\">Title</text:h>" + P("body");
    TDoc& doc = Open(p);
    EXPECT_EQ(doc.Par(0).Format[kParOutlineLevel], 1);
    EXPECT_EQ(SlotAtText(doc.Par(0), kCharSize), 40);
    EXPECT_EQ(doc.Par(1).Format[kParOutlineLevel], kBodyTextLevel);
}

TEST_F(OdtReaderTest, SpanStylesAreAppliedAndUndone) {
    TOdtParts p;
    p.AutoStyles = TextStyle("T1", "fo:font-weight=\"bold\"");
    p.Styles = TextStyle("Emph", "fo:font-style=\"italic\"");
    p.Body = P("a<text:span text:style-name=\"T1\">b</text:span><text:span text:style-name=\"Emph\">c</text:span>"
               "<text:span text:style-name=\"none\">d</text:span>");
    TDoc& doc = Open(p);
    // The stream is written out as text with marks: a capital letter in brackets where bold or
    // italic is switched on, a small one where it is switched off. Comparing one string checks the
    // order of the changes as well as their number.
    std::string trace;
    for (const TStreamElement& e : Elements(doc.Par(0))) {
        // An element that is no item is a piece of text, given by its offset and length in the
        // bytes of the paragraph's stream.
        if (!e.IsItem)
            trace += std::string(reinterpret_cast<const char*>(doc.Par(0).Stream.Data()) + e.Offset, static_cast<size_t>(e.Length));
        else if (e.Kind == kCharBold)
            trace += e.Value ? "[B]" : "[b]";
        else if (e.Kind == kCharItalic)
            trace += e.Value ? "[I]" : "[i]";
    }
    // Opening settings of the paragraph come before the first letter and are cut off here. T1 is
    // an automatic style and Emph a common one, and both must be undone at the end of their span.
    // The span with the unknown style name leaves no mark before d.
    EXPECT_EQ(trace.substr(trace.find('a')), "a[B]b[b][I]c[i]d");
}

// Styles are looked up by name among many: the last of a name counts, and a
// name the automatic styles lack is found among the common ones.
TEST_F(OdtReaderTest, SpanStylesAreFoundAmongManyByTheirLastName) {
    TOdtParts p;
    // The same name comes first as italic and, after 300 others, as bold. If the first one were
    // taken, the trace would have [I]c[i] in place of [B]c[b].
    p.AutoStyles = TextStyle("Dup", "fo:font-style=\"italic\"");
    // T150 is the only bold one of the series. The rest set a colour, which the trace does not
    // show, so a lookup that lands on a neighbour of T150 loses the mark for b and f, and the
    // letter d shows that T7 adds none.
    for (int i = 0; i < 300; ++i)
        p.AutoStyles += TextStyle("T" + std::to_string(i), i == 150 ? "fo:font-weight=\"bold\"" : "fo:color=\"#000000\"");
    p.AutoStyles += TextStyle("Dup", "fo:font-weight=\"bold\"");
    p.Styles = TextStyle("Emph", "fo:font-style=\"italic\"");
    p.Body = P("a<text:span text:style-name=\"T150\">b</text:span><text:span text:style-name=\"Dup\">c</text:span>"
               "<text:span text:style-name=\"T7\">d</text:span><text:span text:style-name=\"Emph\">e</text:span>"
               "<text:span text:style-name=\"T150\">f</text:span>");
    TDoc& doc = Open(p);
    std::string trace;
    for (const TStreamElement& e : Elements(doc.Par(0))) {
        if (!e.IsItem)
            trace += std::string(reinterpret_cast<const char*>(doc.Par(0).Stream.Data()) + e.Offset, static_cast<size_t>(e.Length));
        else if (e.Kind == kCharBold)
            trace += e.Value ? "[B]" : "[b]";
        else if (e.Kind == kCharItalic)
            trace += e.Value ? "[I]" : "[i]";
    }
    // T150 is used twice with other styles in between, so the second lookup must give the same
    // style as the first. Each span is undone before the next one begins.
    EXPECT_EQ(trace.substr(trace.find('a')), "a[B]b[b][B]c[b]d[I]e[i][B]f[b]");
}

// --- Lists --------------------------------------------------------------------------

const char* const kNumbered =
    "<text:list-style style:name=\"L1\"><text:list-level-style-number text:level=\"1\" style:num-suffix=\".\" "
    "style:num-format=\"1\"><style:list-level-properties text:list-level-position-and-space-mode=\"label-alignment\">"
    "<style:list-level-label-alignment text:label-followed-by=\"listtab\" fo:text-indent=\"-0.25in\" "
    "fo:margin-left=\"0.5in\"/></style:list-level-properties></text:list-level-style-number>"
    "<text:list-level-style-number text:level=\"3\" style:num-format=\"i\" text:display-levels=\"3\" "
    "style:num-suffix=\")\"/><text:list-level-style-bullet text:level=\"2\" text:bullet-char=\"\xE2\x80\xA2\"/>"
    "</text:list-style>";

// A plain list item around raw content. Items that need attributes, such as a start value, are
// written out in the test that uses them.
std::string Item(const std::string& content) { return "<text:list-item>" + content + "</text:list-item>"; }

TEST_F(OdtReaderTest, ListLevelsFromTheListStyle) {
    TOdtParts p;
    // The list style names its levels in the order 1, 3, 2, so a level must be filed under its
    // text:level and not by its place in the markup.
    p.AutoStyles = kNumbered;
    p.Body = "<text:list text:style-name=\"L1\">" + Item(P("one") + P("more")) + Item(P("two")) + "</text:list>";
    TDoc& doc = Open(p);
    const TAutoList* list = doc.Lists.Get(doc.Par(0).Format[kParList]);
    ASSERT_NE(list, nullptr);
    // In a level's text a unit with the value of a level, counted from 0, stands for that level's
    // number, and the other units are literal. The first level is therefore a zero unit and a dot.
    // The length is passed along because the string would otherwise end at the zero.
    EXPECT_EQ(list->Levels[0].LevelText, std::u16string(u"\x00.", 2));
    EXPECT_EQ(list->Levels[0].NumberFormat, 0);
    EXPECT_EQ(list->Levels[1].NumberFormat, 23);
    EXPECT_EQ(list->Levels[1].LevelText, u"\u2022");
    EXPECT_EQ(list->Levels[2].NumberFormat, 2);
    // Level 3 displays three levels: the numbers of levels 0, 1 and 2, with dots between them and
    // its own suffix, the bracket, at the end. That makes six units.
    EXPECT_EQ(list->Levels[2].LevelText, std::u16string(u"\x00.\x01.\x02)", 6));
    // The first level's label alignment sets a margin of 0.5in, 720 twips, and a first line of
    // -0.25in, -360. The paragraphs have no style of their own, so the values can only come from
    // the list.
    EXPECT_EQ(doc.Par(0).Format[kParLeftIndent], 720);
    EXPECT_EQ(doc.Par(0).Format[kParFirstIndent], -360);
    // The item's second paragraph has no number but the level's indent.
    EXPECT_EQ(doc.Par(1).Format[kParList], kNoAutoList);
    EXPECT_EQ(doc.Par(1).Format[kParLeftIndent], 720);
    EXPECT_EQ(doc.Par(2).Format[kParList], doc.Par(0).Format[kParList]);
}

TEST_F(OdtReaderTest, NestedListsAreDeeperLevelsOfTheOuterList) {
    TOdtParts p;
    p.AutoStyles = kNumbered;
    // The inner list names no style. Its paragraph belongs to the list of the outer one and is
    // stored one level deeper, as level 1 when counted from 0.
    p.Body = "<text:list text:style-name=\"L1\">" + Item(P("a") + "<text:list>" + Item(P("b")) + "</text:list>") +
             "</text:list>";
    TDoc& doc = Open(p);
    EXPECT_EQ(doc.Par(1).Format[kParList], doc.Par(0).Format[kParList]);
    EXPECT_EQ(doc.Par(1).Format[kParListLevel], 1);
}

TEST_F(OdtReaderTest, ContinuedListsShareTheirNumbering) {
    TOdtParts p;
    p.AutoStyles = kNumbered;
    // The five paragraphs are the items 1, the gap, 2, 3 and 4. Item 2 goes on with the earlier
    // list by continue-numbering, item 3 by naming that list's id. Item 4 names an id that does
    // not exist and has no list style, so it stays without a list instead of joining some other
    // one.
    p.Body = "<text:list xml:id=\"a\" text:style-name=\"L1\">" + Item(P("1")) + "</text:list>" + P("gap") +
             "<text:list text:style-name=\"L1\" text:continue-numbering=\"true\">" + Item(P("2")) + "</text:list>" +
             "<text:list text:continue-list=\"a\">" + Item(P("3")) + "</text:list>" +
             "<text:list text:continue-list=\"nowhere\">" + Item(P("4")) + "</text:list>";
    TDoc& doc = Open(p);
    const TAutoListHandle first = doc.Par(0).Format[kParList];
    EXPECT_NE(first, kNoAutoList);
    EXPECT_EQ(doc.Par(2).Format[kParList], first);
    EXPECT_EQ(doc.Par(3).Format[kParList], first);
    EXPECT_EQ(doc.Par(4).Format[kParList], kNoAutoList);
}

// Each main-text paragraph as its label, "|" and its text.
std::vector<std::string> Labelled(TDoc& doc) {
    // Markers depend on the paragraphs before them, so the numbering is brought up to date before
    // the labels are read.
    RenumberLists(doc);
    std::vector<std::string> lines;
    for (int32_t i = 0; i < doc.StoryCounts[kStoryMain]; ++i) {
        TPar& par = doc.Par(i);
        std::string label;
        // A paragraph without a marker keeps an empty label and is returned as the bar and its
        // text, such as |gap.
        if (par.ListMarker) {
            par.ListMarker->BuildWideText();
            // The tab that parts the label from the text is left out. The other characters are
            // narrowed to bytes, which suits the digits and dots these lists use.
            for (int32_t k = 0; k < par.ListMarker->CharCount(); ++k)
                if (const char16_t c = par.ListMarker->WideChar(k); c != u'\t')
                    label += static_cast<char>(c);
        }
        std::string text = PlainOf(par);
        // Takes the end code, and any other control code at the end, off the text. The cast
        // matters where char is signed: a letter above 127 would be negative, count as below 32
        // and be dropped as well.
        while (!text.empty() && static_cast<uint8_t>(text.back()) < 32)
            text.pop_back();
        lines.push_back(label + "|" + text);
    }
    return lines;
}

TEST_F(OdtReaderTest, AnItemsStartValueRestartsTheNumbering) {
    TOdtParts p;
    p.AutoStyles = kNumbered;
    // The numbers run 1, 2, then 7 by the start value and 8 after it. The list that continues by
    // id carries on with 9, the one that continues the numbering with 10. The last list uses the
    // same style but continues nothing, so it starts again at 1.
    p.Body = "<text:list xml:id=\"a\" text:style-name=\"L1\">" + Item(P("a")) + Item(P("b")) +
             "<text:list-item text:start-value=\"7\">" + P("c") + "</text:list-item>" + Item(P("d")) +
             "</text:list>" + P("gap") + "<text:list text:continue-list=\"a\">" + Item(P("e")) + "</text:list>" +
             "<text:list text:style-name=\"L1\" text:continue-numbering=\"true\">" + Item(P("f")) +
             "</text:list>" + "<text:list text:style-name=\"L1\">" + Item(P("g")) + "</text:list>";
    TDoc& doc = Open(p);
    EXPECT_EQ(Labelled(doc), (std::vector<std::string>{"1.|a", "2.|b", "7.|c", "8.|d", "|gap", "9.|e", "10.|f",
                                                       "1.|g"}));
}

TEST_F(OdtReaderTest, OutlineNumberingGoesToTheHeadingStyles) {
    TOdtParts p;
    // Outline numbering is written apart from the heading styles, in an outline-style element. The
    // level-2 entry must end up in the paragraph format of the style whose default outline level
    // is 2, as a list with level index 1 that shows both numbers, each followed by a dot.
    p.Styles = ParStyle("Heading_20_2", "", " style:display-name=\"Heading 2\" style:default-outline-level=\"2\"") +
               "<text:outline-style style:name=\"Outline\"><text:outline-level-style text:level=\"2\" "
               "style:num-format=\"1\" text:display-levels=\"2\" style:num-suffix=\".\"/></text:outline-style>";
    p.Body = "<text:h text:style-name=\"Heading_20_2\" text:outline-level=\"2\">H</text:h>";
    TDoc& doc = Open(p);
    const TStyle& heading = (*doc.Styles)[0];
    const TAutoList* outline = doc.Lists.Get(heading.ParFormat[kParList]);
    ASSERT_NE(outline, nullptr);
    EXPECT_EQ(heading.ParFormat[kParListLevel], 1);
    EXPECT_EQ(outline->Levels[1].LevelText, std::u16string(u"\x00.\x01.", 4));
}

// --- Notes, fields, links and bookmarks -----------------------------------------------

TEST_F(OdtReaderTest, FootnoteWithAnAutomaticCitation) {
    TOdtParts p;
    p.AutoStyles = ParStyle("FN", "<style:paragraph-properties fo:text-indent=\"-0.2in\" fo:margin-left=\"0.2in\"/>");
    p.Body = P("Text<text:note text:id=\"n1\" text:note-class=\"footnote\"><text:note-citation>1</text:note-citation>"
               "<text:note-body>" + P("The note", "FN") + "</text:note-body></text:note> after");
    TDoc& doc = Open(p);
    // The citation text 1 is not kept: a mark, \x11, stands in its place, since the number is
    // automatic. The note's own paragraph opens with the same mark and a tab ahead of its text.
    EXPECT_EQ(PlainOf(doc.Par(0)), "Text\x11 after\x02");
    ASSERT_EQ(doc.StoryCounts[kStoryFootnotes], 1);
    const TPar& note = doc.Par(doc.StoryFirstParagraph(kStoryFootnotes));
    EXPECT_EQ(PlainOf(note), "\x11\x09The note\x02");
    const std::vector<const TField*> anchors = FieldsOfKind(doc, kFieldNoteReference);
    ASSERT_EQ(anchors.size(), 1u);
    EXPECT_TRUE(anchors[0]->Automatic);
    // The citation is superscript.
    int32_t script = 0;
    for (const TStreamElement& e : Elements(doc.Par(0))) {
        if (e.IsItem && e.Kind == kCharScript)
            script = static_cast<int32_t>(e.Value);
        if (e.IsItem && e.Kind == kItemSpecialChar && e.Value == kCodeNoteMark) {
            EXPECT_EQ(script, 1);
        }
    }
    EXPECT_EQ(script, 0);
}

TEST_F(OdtReaderTest, EndnoteWithALabelAndANoteWithoutClass) {
    TOdtParts p;
    // Two unusual notes in one paragraph. A label replaces the automatic number and is written as
    // ordinary text. An empty body still yields one paragraph, holding a space. The second note
    // has no class, so it belongs to neither story, and its text appears nowhere.
    p.Body = P("a<text:note text:note-class=\"endnote\"><text:note-citation text:label=\"*\">*</text:note-citation>"
               "<text:note-body/></text:note><text:note><text:note-body>" + P("lost") + "</text:note-body></text:note>");
    TDoc& doc = Open(p);
    EXPECT_EQ(PlainOf(doc.Par(0)), "a*\x02");
    ASSERT_EQ(doc.StoryCounts[kStoryEndnotes], 1);
    EXPECT_EQ(PlainOf(doc.Par(doc.StoryFirstParagraph(kStoryEndnotes))), " \x02");
    EXPECT_EQ(doc.StoryCounts[kStoryFootnotes], 0);
}

TEST_F(OdtReaderTest, FieldCodes) {
    // Each element is turned into a field instruction. A number format adds a switch, and the full
    // display of a file name adds \p. Dates and times get their picture from the data style they
    // name: long day and month parts become dd and MM, and an am-pm part becomes tt. The last
    // element is empty, to show a field without a result.
    const struct {
        const char* Element;
        const char* Code;
    } cases[] = {
        {"<text:page-number style:num-format=\"i\">i</text:page-number>", "PAGE \\* roman"},
        {"<text:page-count>3</text:page-count>", "NUMPAGES"},
        {"<text:date style:data-style-name=\"N1\">1.2.2020</text:date>", "DATE \\@ \"dd.MM.yyyy\""},
        {"<text:time style:data-style-name=\"N2\">10:00 AM</text:time>", "TIME \\@ \"hh:mm tt\""},
        {"<text:title>T</text:title>", "TITLE"},
        {"<text:initial-creator>A</text:initial-creator>", "AUTHOR"},
        {"<text:file-name text:display=\"full\">/x.odt</text:file-name>", "FILENAME \\p"},
        {"<text:word-count style:num-format=\"A\"/>", "NUMWORDS \\* ALPHABETIC"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Element);
        TOdtParts p;
        p.AutoStyles = "<number:date-style style:name=\"N1\"><number:day number:style=\"long\"/><number:text>.</number:text>"
                       "<number:month number:style=\"long\"/><number:text>.</number:text><number:year number:style=\"long\"/>"
                       "</number:date-style><number:time-style style:name=\"N2\"><number:hours/><number:text>:</number:text>"
                       "<number:minutes number:style=\"long\"/><number:text> </number:text><number:am-pm/></number:time-style>";
        p.Body = P(std::string("x") + c.Element);
        TDoc& doc = Open(p);
        const std::vector<const TField*> fields = FieldsOfKind(doc, kFieldOrdinary);
        ASSERT_EQ(fields.size(), 1u);
        EXPECT_EQ(fields[0]->Instruction, c.Code);
        // A field without a result holds a space.
        EXPECT_GE(doc.Par(0).CharCount(), 3);
    }
}

TEST_F(OdtReaderTest, ChapterFieldsAreBoundToTheHeadingStyleInUse) {
    TOdtParts p;
    // Two styles claim outline level 1, but the headings use the second. The chapter field must
    // refer to that one by its display name, because a reference to Heading 1 would find no
    // paragraph.
    p.Styles = ParStyle("Heading_20_1", "", " style:display-name=\"Heading 1\" style:default-outline-level=\"1\"") +
               ParStyle("Title_20_One", "", " style:display-name=\"Title One\" style:default-outline-level=\"1\"");
    p.Body = "<text:h text:style-name=\"Title_20_One\" text:outline-level=\"1\">A</text:h>"
             "<text:h text:style-name=\"Title_20_One\" text:outline-level=\"1\">B</text:h>" +
             P("<text:chapter text:display=\"name\" text:outline-level=\"1\">B</text:chapter>");
    TDoc& doc = Open(p);
    const std::vector<const TField*> fields = FieldsOfKind(doc, kFieldOrdinary);
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_EQ(fields[0]->Instruction, "STYLEREF \"Title One\"");
}

TEST_F(OdtReaderTest, HyperlinksAndBookmarks) {
    TOdtParts p;
    // A target that begins with a hash is a place inside the document and goes to the second
    // argument of BuildHyperlinkField, without the hash. The second link has no text; its field
    // holds a space, which is the gap in the expected text between site and text.
    p.Body = P("<text:a xlink:href=\"http://example.com/\">site</text:a><text:a xlink:href=\"#mark\"></text:a>"
               "<text:bookmark text:name=\"here\"/><text:bookmark-start text:name=\"span\"/>text") +
             P("<text:bookmark-end text:name=\"span\"/>next");
    TDoc& doc = Open(p);
    const std::vector<const TField*> links = FieldsOfKind(doc, kFieldOrdinary);
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(links[0]->Instruction, BuildHyperlinkField("http://example.com/", "", ""));
    EXPECT_EQ(links[1]->Instruction, BuildHyperlinkField("", "mark", ""));
    EXPECT_EQ(PlainOf(doc.Par(0)), "site text\x02");
    const std::vector<const TField*> marks = FieldsOfKind(doc, kFieldBookmark);
    ASSERT_EQ(marks.size(), 2u);
    // The end met before any text of its paragraph goes to the end of the one before.
    const TPar& first = doc.Par(0);
    // Two bookmarks end in the first paragraph: the point bookmark here, and span, although its
    // end is written at the start of the next paragraph. Other ranges, such as links, may end
    // there too, so the kind of the field is checked.
    int ends = 0;
    for (const TStreamElement& e : Elements(first))
        ends += e.IsItem && e.Kind == kItemRangeEnd && doc.Fields.Get(e.Value)->Kind == kFieldBookmark;
    EXPECT_EQ(ends, 2);
}

TEST_F(OdtReaderTest, TableOfContentsLinksToOutlineEntriesBecomeBookmarks) {
    TOdtParts p;
    // The paragraphs are the two entries (0 and 1), the heading One (2), body (3), the heading
    // Deep of level 4 (4) and the heading Two (5). Bookmarks are thus expected at 2 and 5, and
    // none at Deep. The links no longer carry the outline targets but the names h1 and h2 of those
    // bookmarks.
    p.Body = "<text:table-of-content><text:table-of-content-source text:outline-level=\"3\"/><text:index-body>" +
             P("<text:a xlink:href=\"#__RefHeading__1|outline\">One</text:a>") +
             P("<text:a xlink:href=\"#__RefHeading__2|outline\">Two</text:a>") +
             "</text:index-body></text:table-of-content><text:h text:outline-level=\"1\">One</text:h>" + P("body") +
             "<text:h text:outline-level=\"4\">Deep</text:h><text:h text:outline-level=\"2\">Two</text:h>";
    TDoc& doc = Open(p);
    std::vector<std::string> codes;
    for (const TField* f : FieldsOfKind(doc, kFieldOrdinary))
        codes.push_back(f->Instruction);
    ASSERT_EQ(codes.size(), 3u);
    EXPECT_EQ(codes[0], "TOC \\h \\o \"1-9\"");
    EXPECT_EQ(codes[1], BuildHyperlinkField("", "h1", ""));
    EXPECT_EQ(codes[2], BuildHyperlinkField("", "h2", ""));
    const std::vector<const TField*> marks = FieldsOfKind(doc, kFieldBookmark);
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_EQ(marks[0]->StartPar, 2);
    EXPECT_EQ(marks[1]->StartPar, 5);
}

TEST_F(OdtReaderTest, PicturesAreScaledToTheirFrames) {
    TOdtParts p;
    p.Extra["Pictures/grey.png"] = GreyPng();
    // Width and height are scaled apart. Results of 200% for 2in and 50% for 0.5in mean that the
    // picture is one inch square by nature. The second frame points outside the package and leaves
    // nothing, so the paragraph holds one picture code and its end.
    p.Body = P("<draw:frame svg:width=\"2in\" svg:height=\"0.5in\"><draw:image xlink:href=\"Pictures/grey.png\"/>"
               "</draw:frame><draw:frame svg:width=\"1in\" svg:height=\"1in\"><draw:image "
               "xlink:href=\"../outside.png\"/></draw:frame>");
    TDoc& doc = Open(p);
    EXPECT_EQ(PlainOf(doc.Par(0)), "\x0A\x02");
    const TDocObject* picture = nullptr;
    for (const TStreamElement& e : Elements(doc.Par(0)))
        if (e.IsItem && e.Kind == kItemPicture)
            picture = doc.Objects.Get(e.Value);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->HorizontalScale, 200);
    EXPECT_EQ(picture->VerticalScale, 50);
}

// --- Pages, sections, headers and footers -------------------------------------------

const char* const kLayouts =
    "<style:page-layout style:name=\"pm1\"><style:page-layout-properties fo:page-width=\"21cm\" fo:page-height=\"29.7cm\" "
    "style:print-orientation=\"portrait\" fo:margin-top=\"2cm\" fo:margin-bottom=\"2cm\" fo:margin-left=\"2cm\" "
    "fo:margin-right=\"2cm\"/><style:header-style><style:header-footer-properties fo:min-height=\"1cm\" "
    "fo:margin-bottom=\"0.2cm\"/></style:header-style></style:page-layout>"
    "<style:page-layout style:name=\"pm2\"><style:page-layout-properties fo:page-width=\"29.7cm\" fo:page-height=\"21cm\" "
    "style:print-orientation=\"landscape\" style:num-format=\"i\"/></style:page-layout>";

TEST_F(OdtReaderTest, MasterPagesMakeSections) {
    TOdtParts p;
    p.StylesAuto = kLayouts;
    p.MasterStyles = "<style:master-page style:name=\"Standard\" style:page-layout-name=\"pm1\"><style:header>" +
                     P("head") + "</style:header><style:footer>" + P("foot") + "</style:footer></style:master-page>"
                     "<style:master-page style:name=\"Wide\" style:page-layout-name=\"pm2\"><style:header-left>" +
                     P("left") + "</style:header-left></style:master-page>";
    // The paragraph style names a master page, and that is what starts the second section before
    // the paragraph two. The paragraph three has no such style and stays in the section.
    p.AutoStyles = ParStyle("PW", "", " style:parent-style-name=\"Standard\" style:master-page-name=\"Wide\"");
    p.Styles = ParStyle("Standard", "");
    p.Body = P("one") + P("two", "PW") + P("three");
    TDoc& doc = Open(p);
    ASSERT_EQ(doc.SectionCount(), 2);
    const TSection& first = *doc.SectionRanges()[0];
    const TSection& second = *doc.SectionRanges()[1];
    // 21cm is 11906 twips and 29.7cm is 16838, so the landscape page has the two exchanged.
    // Margins and header distance are worked out from the layout: 2cm is 1134 twips and 3cm is
    // 1701.
    EXPECT_EQ(first.PageParams.PageWidth, 11906);
    EXPECT_EQ(first.PageParams.Orientation, 0);
    // Header distance 2 cm, top margin 2 cm + the larger of 1 cm and 0.2 cm.
    EXPECT_EQ(first.PageParams.HeaderDistance, 1134);
    EXPECT_EQ(first.PageParams.TopMargin, 1701);
    EXPECT_NE(first.Slots[kSlotHeader], kNoObject);
    EXPECT_EQ(first.Slots[kSlotEvenHeader], kNoObject);
    EXPECT_FALSE(first.PageParams.DifferentOddEven);
    EXPECT_EQ(second.PageParams.Orientation, 1);
    EXPECT_EQ(second.PageParams.PageWidth, 16838);
    EXPECT_EQ(second.Format.BreakKind, kBreakNextPage);
    EXPECT_EQ(second.PageNumberFormat, 3);
    EXPECT_EQ(second.PageNumberStart, 1);
    EXPECT_NE(second.Slots[kSlotHeader], kNoObject) << "an empty header stops the first one";
    EXPECT_NE(second.Slots[kSlotEvenHeader], kNoObject);
    EXPECT_NE(second.Slots[kSlotFooter], kNoObject) << "an empty footer stops the first one";
    // A paragraph that closes a section ends with \x03 in place of \x02.
    EXPECT_EQ(PlainOf(doc.Par(0)), "one\x03");
    EXPECT_EQ(MainText(doc), "one two three");
}

TEST_F(OdtReaderTest, LeftHeaderMakesOddAndEvenPagesDiffer) {
    TOdtParts p;
    // The master page names no page layout. The left header alone decides that odd and even pages
    // differ; in the test before, a master page with a plain header and footer leaves the setting
    // off.
    p.MasterStyles = "<style:master-page style:name=\"Standard\"><style:header>" + P("h") +
                     "</style:header><style:header-left>" + P("l") + "</style:header-left></style:master-page>";
    p.Body = P("x");
    TDoc& doc = Open(p);
    EXPECT_TRUE(doc.SectionRanges()[0]->PageParams.DifferentOddEven);
}

TEST_F(OdtReaderTest, SectionWithColumns) {
    TOdtParts p;
    // The relative widths 1* and 2* share the text width in three parts. Indents between the
    // columns are taken off the widths and become spacing: 0.25cm is 142 twips, and the two that
    // meet make 284.
    p.AutoStyles = "<style:style style:name=\"Sect1\" style:family=\"section\"><style:section-properties>"
                   "<style:columns fo:column-count=\"2\" fo:column-gap=\"0.5cm\"><style:column style:rel-width=\"1*\" "
                   "fo:start-indent=\"0cm\" fo:end-indent=\"0.25cm\"/><style:column style:rel-width=\"2*\" "
                   "fo:start-indent=\"0.25cm\" fo:end-indent=\"0cm\"/><style:column-sep style:style=\"solid\"/>"
                   "</style:columns></style:section-properties></style:style>";
    p.Body = P("before") + "<text:section text:style-name=\"Sect1\" text:name=\"S\">" + P("in one") + P("in two") +
             "</text:section>" + P("after");
    TDoc& doc = Open(p);
    // The text before, the section and the text after make three sections. The last one has to go
    // back to a single column, which the check on its column count shows.
    ASSERT_EQ(doc.SectionCount(), 3);
    const TSection& own = *doc.SectionRanges()[1];
    EXPECT_EQ(own.Format.BreakKind, kBreakContinuous);
    EXPECT_EQ(own.Format.ColumnCount, 2);
    EXPECT_EQ(own.Format.LineBetween, 1);
    const int32_t w = own.PageParams.PageWidth - own.PageParams.LeftMargin - own.PageParams.RightMargin;
    // Spacing after the first: its end indent plus the second's start indent.
    EXPECT_EQ(own.Format.Columns[0].SpaceAfter, 284);
    EXPECT_EQ(own.Format.Columns[0].Width, MulDiv(1, w, 3) - 142);
    EXPECT_EQ(own.Format.Columns[1].Width, MulDiv(2, w, 3) - 142);
    EXPECT_EQ(doc.SectionRanges()[2]->Format.ColumnCount, 1);
    EXPECT_EQ(MainText(doc), "before in one in two after");
}

TEST_F(OdtReaderTest, DocumentEndingWithASectionHasNoExtraSection) {
    TOdtParts p;
    // Nothing follows the section, so no empty paragraph and no third section may be added. The
    // last paragraph then ends with the ordinary \x02.
    p.Body = P("before") + "<text:section text:name=\"S\">" + P("last") + "</text:section>";
    TDoc& doc = Open(p);
    ASSERT_EQ(doc.SectionCount(), 2);
    EXPECT_EQ(doc.StoryCounts[kStoryMain], 2);
    EXPECT_EQ(PlainOf(doc.Par(1)), "last\x02");
}

TEST_F(OdtReaderTest, NoteSettings) {
    TOdtParts p;
    p.Styles = "<text:notes-configuration text:note-class=\"footnote\" style:num-format=\"a\" text:start-value=\"0\" "
               "text:footnotes-position=\"document\" text:start-numbering-at=\"page\"/>"
               "<text:notes-configuration text:note-class=\"endnote\" style:num-format=\"I\" text:start-value=\"4\"/>";
    p.Body = P("x");
    TDoc& doc = Open(p);
    const TSection& s = *doc.SectionRanges()[0];
    EXPECT_EQ(s.Footnotes.NumberFormat, 4);
    EXPECT_EQ(s.Footnotes.StartNumber, 1);
    EXPECT_EQ(s.Footnotes.Position, kNotesEndOfDocument);
    EXPECT_EQ(s.Footnotes.Restart, 2);
    EXPECT_EQ(s.Endnotes.NumberFormat, 1);
    EXPECT_EQ(s.Endnotes.StartNumber, 5);
}

// --- Hostile packages ---------------------------------------------------------------

// --- A content part read a child at a time ----------------------------------------

// The content is read in windows of a megabyte or more: a body several
// windows long has children cut by every window's end, and each must read
// as it does in a package of its own, with the automatic styles, lists,
// notes, fields, pictures and tables it uses, and the section that ends the
// document.
// Letters that deflate no better than text does, so that a package of
// megabytes of them keeps the memory budget of a real file of its size.
std::string Letters(size_t n, uint32_t seed) {
    // A linear congruential generator in 32-bit unsigned arithmetic, which wraps around without
    // harm. The letter is taken from the upper bits because the low ones repeat after a short
    // period. Equal n and seed give equal text, and the window test needs this to recompute a
    // block's filler. With seed 0 the first step gives 12345, whose upper half is 0, so the text
    // starts with a.
    std::string out(n, ' ');
    for (char& c : out) {
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>('a' + (seed >> 16) % 26);
    }
    return out;
}

TEST_F(OdtReaderTest, ABodyPastTheFirstWindowReadsAsItsBlocksDoAlone) {
    // One block gives four main paragraphs (the mixed one, the list item, the table cell and the
    // filler) and one footnote. The number is padded to five digits so that blocks have the same
    // length and the number can be found again in the text by its digits.
    const auto block = [&](int k) {
        const std::string filler = Letters(2500, static_cast<uint32_t>(k));
        char number[16];
        std::snprintf(number, sizeof number, "%05d", k);
        const std::string n = number;
        return P("Block " + n + " <text:span text:style-name=\"T1\">bold " + n + "</text:span><text:note text:id=\"n" + n +
                     "\" text:note-class=\"footnote\"><text:note-citation>1</text:note-citation><text:note-body>" +
                     P("note " + n) + "</text:note-body></text:note> page <text:page-number>3</text:page-number>"
                     "<draw:frame svg:width=\"1in\" svg:height=\"1in\"><draw:image xlink:href=\"Pictures/grey.png\"/>"
                     "</draw:frame>",
                 "P1") +
               "<text:list text:style-name=\"L1\">" + Item(P("item " + n)) + "</text:list>"
               "<table:table table:name=\"T" + n + "\"><table:table-row><table:table-cell>" + P("cell " + n) +
               "</table:table-cell></table:table-row></table:table>" + P(filler + " " + n);
    };
    // What is kept of a reading. The values are copied out of the document so that two readings
    // can be compared without holding both documents.
    struct TRead {
        std::vector<std::string> Main, Notes;
        std::vector<int32_t> Alignments, Lists;
        size_t Pictures = 0;
        int32_t Sections = 0;
    };
    // Opens a package with the given number of blocks between a start paragraph and a tail,
    // followed by a section that ends the document. Styles, list and picture are the same for any
    // number, so the blocks are the only difference between two readings.
    const auto read = [&](int blocks) {
        TOdtParts p;
        p.Extra["Pictures/grey.png"] = GreyPng();
        p.AutoStyles = ParStyle("P1", "<style:paragraph-properties fo:text-align=\"center\"/>") +
                       TextStyle("T1", "fo:font-weight=\"bold\"") + kNumbered;
        p.Body = P("start");
        for (int k = 0; k < blocks; ++k)
            p.Body += block(k);
        p.Body += P("tail") + "<text:section text:name=\"S\">" + P("end") + "</text:section>";
        TDoc& doc = Open(p);
        TRead r;
        for (int32_t i = 0; i < doc.StoryCounts[kStoryMain]; ++i) {
            const TPar& par = doc.Par(i);
            r.Main.push_back(PlainOf(par));
            r.Alignments.push_back(par.Format[kParAlignment]);
            r.Lists.push_back(par.Format[kParList] != kNoAutoList ? 1 : 0);
            // A picture item counts only if its object exists as well, so an item that points at
            // nothing is noticed as a missing picture.
            for (const TStreamElement& e : Elements(par))
                r.Pictures += e.IsItem && e.Kind == kItemPicture && doc.Objects.Get(e.Value) ? 1 : 0;
        }
        const int32_t first = doc.StoryFirstParagraph(kStoryFootnotes);
        for (int32_t i = 0; i < doc.StoryCounts[kStoryFootnotes]; ++i)
            r.Notes.push_back(PlainOf(doc.Par(first + i)));
        r.Sections = doc.SectionCount();
        return r;
    };
    const TRead alone = read(1);
    // Seven paragraphs: start, the four of the block, tail and end. The arithmetic below takes off
    // the three that belong to no block.
    ASSERT_EQ(alone.Main.size(), 7u);
    ASSERT_EQ(alone.Notes.size(), 1u);
    EXPECT_EQ(alone.Pictures, 1u);
    // Block k reads as block 0 does, with its number and letters in place
    // of block 0's.
    const auto numbered = [](std::string text, int k) {
        char number[8];
        std::snprintf(number, sizeof number, "%05d", k);
        // The search goes on behind the replaced digits. For block 0 the replacement is 00000
        // again, and a search from the same place would find it without end.
        for (size_t at = text.find("00000"); at != std::string::npos; at = text.find("00000", at + 5))
            text.replace(at, 5, number);
        // The filler is letters throughout, so the replacement of digits above has left it whole
        // and it can be found as one piece.
        if (const size_t at = text.find(Letters(2500, 0)); at != std::string::npos)
            text.replace(at, 2500, Letters(2500, static_cast<uint32_t>(k)));
        return text;
    };
    // Divides a length of the pull lead plus three megabytes by the length of one block, so the
    // body runs over several windows. The quotient is rounded down, and block 0 can stand for the
    // others since they have equal lengths.
    const int blocks = static_cast<int>((kXMLPullLead + (size_t{3} << 20)) / block(0).size());
    const TRead big = read(blocks);
    const size_t perBlock = alone.Main.size() - 3;
    ASSERT_EQ(big.Main.size(), 3 + perBlock * static_cast<size_t>(blocks));
    EXPECT_EQ(big.Main.end()[-2], alone.Main.end()[-2]);
    EXPECT_EQ(big.Main.back(), alone.Main.back());
    ASSERT_EQ(big.Notes.size(), static_cast<size_t>(blocks));
    EXPECT_EQ(big.Pictures, static_cast<size_t>(blocks));
    EXPECT_EQ(big.Sections, alone.Sections);
    for (int k = 0; k < blocks; ++k) {
        SCOPED_TRACE(k);
        for (size_t i = 1; i <= perBlock; ++i) {
            // Paragraph 0 is the start, so block k covers k * 4 + 1 to k * 4 + 4. For k = 2 and i
            // = 1 this is paragraph 9.
            const size_t at = static_cast<size_t>(k) * perBlock + i;
            // A fatal check stops at the first paragraph that differs, where otherwise a shift by
            // one would be reported for every paragraph that follows.
            ASSERT_EQ(big.Main[at], numbered(alone.Main[i], k));
            ASSERT_EQ(big.Alignments[at], alone.Alignments[i]);
            ASSERT_EQ(big.Lists[at], alone.Lists[i]);
        }
        ASSERT_EQ(big.Notes[static_cast<size_t>(k)], numbered(alone.Notes[0], k));
    }
}

// What comes before the body is kept whole however long it is: styles past
// the first window still format the paragraphs that name them, and text
// that stands loose in the body between paragraphs is still read.
TEST_F(OdtReaderTest, AutomaticStylesPastTheFirstWindowAndLooseTextAreKept) {
    TOdtParts p;
    std::string padding;
    // Number styles that no paragraph uses fill more than the lead and another megabyte. The
    // paragraph style and the list style come after them, so both lie past the first window. The
    // names come from the seed so that the padding does not deflate to almost nothing.
    for (int i = 0; padding.size() < kXMLPullLead + (size_t{1} << 20); ++i)
        padding += "<number:number-style style:name=\"N" + Letters(40, static_cast<uint32_t>(i)) +
                   "\"><number:number/></number:number-style>";
    p.AutoStyles = padding + ParStyle("P1", "<style:paragraph-properties fo:text-align=\"end\"/>") + kNumbered;
    p.Body = P("one", "P1") + "loose" + "<text:list text:style-name=\"L1\">" + Item(P("two")) + "</text:list>";
    TDoc& doc = Open(p);
    ASSERT_EQ(doc.StoryCounts[kStoryMain], 2);
    EXPECT_EQ(doc.Par(0).Format[kParAlignment], 2);
    // Text between two paragraphs makes no paragraph of its own: it goes to the front of the next
    // one, here the list item, which must keep its list. The count of two above belongs to the
    // same rule.
    EXPECT_EQ(PlainOf(doc.Par(1)), "loosetwo\x02");
    EXPECT_NE(doc.Par(1).Format[kParList], kNoAutoList);
}

TEST_F(OdtReaderTest, HostilePackagesOpenWithWhatTheyHold) {
    struct TCase {
        const char* Name;
        // A plain function pointer is enough since the lambdas below capture nothing; each fills
        // in the parts it needs.
        void (*Make)(TOdtParts&);
        // The main text expected after opening. A null pointer leaves it unchecked, and an empty
        // string demands that there is no text.
        const char* Text;
    } cases[] = {
        {"no content", [](TOdtParts& p) { p.WithContent = false; }, ""},
        {"style loop", [](TOdtParts& p) {
             // Each style names the other as its parent, and both sizes are percentages of the
             // parent. Following the parents must come to an end, and the size must stay above 0,
             // which the loop at the end of the test checks.
             p.Styles = ParStyle("A", "<style:text-properties fo:font-size=\"50%\"/>", " style:parent-style-name=\"B\"") +
                        ParStyle("B", "<style:text-properties fo:font-size=\"200%\"/>", " style:parent-style-name=\"A\"");
             p.Body = P("loop", "A");
         }, "loop"},
        {"huge values", [](TOdtParts& p) {
             // Numbers past the range of twips, a negative page height and a column count far
             // above the limit. The open must succeed, and the checks on the sections below demand
             // a positive page size and no more than kMaxColumns columns.
             p.StylesAuto = "<style:page-layout style:name=\"pm\"><style:page-layout-properties fo:page-width=\"1e300cm\" "
                            "fo:page-height=\"-5in\" fo:margin-left=\"99999999in\"><style:columns fo:column-count=\"100000\">"
                            "<style:column style:rel-width=\"99999999999*\"/></style:columns></style:page-layout-properties>"
                            "</style:page-layout>";
             p.MasterStyles = "<style:master-page style:name=\"Standard\" style:page-layout-name=\"pm\"/>";
             p.AutoStyles = ParStyle("P", "<style:paragraph-properties fo:margin-left=\"99999in\" fo:line-height=\"1e9%\"/>"
                                          "<style:text-properties fo:font-size=\"100000pt\" fo:font-size-asian=\"0pt\"/>");
             p.Body = P("big<text:s text:c=\"999999999\"/>", "P");
         }, nullptr},
        {"deep nesting", [](TOdtParts& p) {
             // The word lies inside 3000 spans and is not expected in the text. What counts here
             // is that the document opens instead of running out of stack.
             std::string body = "deep";
             for (int i = 0; i < 3000; ++i)
                 body = "<text:span>" + body + "</text:span>";
             p.Body = P(body) + "<text:list>" + std::string(2000, ' ') + "</text:list>";
         }, ""},
        {"deeply nested lists", [](TOdtParts& p) {
             // Forty lists inside one another, more than a document would use. In contrast to the
             // spans above, the text at the bottom must be read.
             std::string body = P("x");
             for (int i = 0; i < 40; ++i)
                 body = "<text:list><text:list-item>" + body + "</text:list-item></text:list>";
             p.Body = body;
         }, "x"},
        {"bookmark end without start and notes in notes", [](TOdtParts& p) {
             // The bookmark end has no start, and the note holds a note of its own. The main text
             // must come out as the single letter, with neither note's text in it.
             p.Body = P("<text:bookmark-end text:name=\"x\"/>a<text:note text:note-class=\"footnote\"><text:note-body>" +
                        P("n<text:note text:note-class=\"footnote\"><text:note-body>" + P("inner") +
                          "</text:note-body></text:note>") + "</text:note-body></text:note>");
         }, "a"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TOdtParts p;
        c.Make(p);
        bool ok = false;
        TDoc& doc = OpenBytes(BuildOdt(p), ok);
        ASSERT_TRUE(ok);
        if (c.Text) {
            EXPECT_EQ(MainText(doc), c.Text);
        }
        doc.RebuildSectionRanges();
        for (const TSection* s : doc.SectionRanges()) {
            EXPECT_LE(s->Format.ColumnCount, kMaxColumns);
            EXPECT_GT(s->PageParams.PageWidth, 0);
            EXPECT_GT(s->PageParams.PageHeight, 0);
        }
        // ParCount covers the paragraphs of the other stories too, so sizes in headers and notes
        // are checked along with the main text.
        for (int32_t i = 0; i < doc.ParCount(); ++i)
            for (const TStreamElement& e : Elements(doc.Par(i)))
                if (e.IsItem && e.Kind == kCharSize) {
                    EXPECT_GT(static_cast<int32_t>(e.Value), 0);
                }
    }
}

TEST_F(OdtReaderTest, EncryptedPackageSaysSo) {
    const fs::path file = fs::path(QUL_SHARED_DIR) / "corpus" / "odt" / "tika__testODTEncrypted.odt";
    // Without the shared corpus the test is skipped and does not fail. GTEST_SKIP returns from the
    // test at this point.
    if (!fs::exists(file))
        GTEST_SKIP() << "no " << file;
    std::ifstream in(file, std::ios::binary);
    bool ok = false;
    OpenBytes({std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()}, ok, "encrypted.odt");
    // The open itself reports success; that the content could not be read is said by the one
    // message alone.
    EXPECT_TRUE(ok);
    ASSERT_EQ(Shown.size(), 1u);
    EXPECT_NE(Shown[0].find("Error opening document"), std::string::npos);
}

// The fuzz target's seeds are made here from a fixture with a little of
// everything; QUL_WRITE_FUZZ_SEEDS=1 writes them anew, and otherwise they must
// be what the fixture makes and open without a message.
TEST_F(OdtReaderTest, FuzzSeedsAreTheFixturesPackages) {
    TOdtParts p;
    p.AutoStyles = std::string(kNumbered) + TextStyle("T1", "fo:font-weight=\"bold\" fo:font-size=\"120%\"") +
                   ParStyle("P1", "<style:paragraph-properties fo:margin-left=\"1cm\"/>", " style:parent-style-name=\"Standard\"");
    p.Styles = ParStyle("Standard", "<style:text-properties fo:font-size=\"11pt\"/>");
    p.StylesAuto = kLayouts;
    p.MasterStyles = "<style:master-page style:name=\"Standard\" style:page-layout-name=\"pm1\"><style:header>" +
                     P("head <text:page-number>1</text:page-number>") + "</style:header></style:master-page>";
    p.Settings = ViewSettings("3", "120");
    p.Meta = "<dc:title>Seed</dc:title>";
    p.Body = "<text:h text:outline-level=\"1\">Title</text:h>" +
             P("a <text:span text:style-name=\"T1\">b</text:span><text:s text:c=\"2\"/><text:a xlink:href=\"#x\">c</text:a>"
               "<text:note text:note-class=\"footnote\"><text:note-citation>1</text:note-citation><text:note-body>" +
               P("note") + "</text:note-body></text:note>", "P1") +
             "<text:list text:style-name=\"L1\">" + Item(P("one")) + Item(P("two")) + "</text:list>" +
             "<text:section text:name=\"S\">" + P("in") + "</text:section>" + P("end");
    // The text seed: the content part and the styles part, with a line of four dashes between
    // them, and without XML declarations. It is put together here and not taken from BuildOdt, so
    // a change to the fixture's containers has to be made in both places.
    const std::string parts = "<office:document-content" + std::string(kNamespaces) + "><office:automatic-styles>" +
                              p.AutoStyles + "</office:automatic-styles><office:body><office:text>" + p.Body +
                              "</office:text></office:body></office:document-content>\n----\n<office:document-styles" +
                              kNamespaces + "><office:styles>" + p.Styles + "</office:styles><office:automatic-styles>" +
                              p.StylesAuto + "</office:automatic-styles><office:master-styles>" + p.MasterStyles +
                              "</office:master-styles></office:document-styles>";
    const std::string package = BuildOdt(p);
    const fs::path folder = fs::path(QUL_TEST_DATA) / "fuzz" / "odt";
    // Presence of the variable decides, whatever its value, so a value of 0 writes the files as
    // well.
    if (std::getenv("QUL_WRITE_FUZZ_SEEDS")) {
        fs::create_directories(folder);
        // Each stream is a temporary that is closed at the end of its statement, so the bytes are
        // on disk before they are read back below.
        std::ofstream(folder / "parts.txt", std::ios::binary) << parts;
        std::ofstream(folder / "package.odt", std::ios::binary) << package;
    }
    for (const auto& [name, bytes] : {std::pair<const char*, std::string>{"parts.txt", parts}, {"package.odt", package}}) {
        SCOPED_TRACE(name);
        // A file that cannot be opened reads as an empty string and fails the comparison. As the
        // package is compared byte for byte, a change to the fixture's text, to BuildOdt or to the
        // packing calls for new seeds.
        std::ifstream in(folder / name, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), bytes);
    }
    bool ok = false;
    TDoc& doc = OpenBytes(package, ok);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(Shown.empty());
    // MainText puts a space between paragraphs, and the expected text has the two spaces before c
    // as one and shows no trace of the note's mark or of the header.
    EXPECT_EQ(MainText(doc), "Title a b c one two in end");
}

// --- The corpus ---------------------------------------------------------------------

// Where our text differs from LibreOffice's by a rule of the reader.
struct TOdtExpected {
    // The full file name with its extension, compared exactly. Rule is there for people reading
    // the table; the test looks at the name alone.
    const char* File;
    const char* Rule;
};
const TOdtExpected kOdtExpected[] = {
    // Tracked changes are not read: LibreOffice shows the deleted text.
    {"pandoc__trackedChanges.odt", "deleted text is not read"},
    // The same, and a bibliography index that the reader skips.
    {"tika__testODFwithOOo3.odt", "deleted text and the bibliography are not read"},
};

TEST_F(OdtReaderTest, CorpusFilesMatchTheirReferenceText) {
    const fs::path corpus = fs::path(QUL_SHARED_DIR) / "corpus";
    if (!fs::is_directory(corpus / "odt"))
        GTEST_SKIP() << "no OpenDocument files in " << corpus;
    size_t compared = 0;
    for (const auto& entry : fs::directory_iterator(corpus / "odt")) {
        const std::string name = entry.path().filename().string();
        // Reference texts lie beside the corpus under the same stem, with the ending txt.
        const fs::path reference = corpus / "_reference_txt" / "odt" / (entry.path().stem().string() + ".txt");
        if (!fs::exists(reference))
            continue; // the encrypted file has no text
        SCOPED_TRACE(name);
        std::ifstream in(entry.path(), std::ios::binary);
        bool ok = false;
        TDoc& doc = OpenBytes({std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()}, ok, name);
        ASSERT_TRUE(ok);
        EXPECT_EQ(doc.DocFormat, kFormatOdt);
        std::ifstream ref(reference, std::ios::binary);
        const std::string theirs = corpus_text::Normalize(
            corpus_text::Utf8ToUtf16({std::istreambuf_iterator<char>(ref), std::istreambuf_iterator<char>()}));
        // Note references are numbered as the pages are laid out.
        doc.RepaginateAll();
        const std::string ours = MainText(doc);
        const bool expected = std::any_of(std::begin(kOdtExpected), std::end(kOdtExpected),
                                          [&](const TOdtExpected& e) { return name == e.File; });
        // A listed file has to differ still. Once the texts agree the test fails with a reminder,
        // so the table cannot go on excusing files that need no excuse.
        if (expected)
            EXPECT_NE(corpus_text::FirstDifference(ours, theirs), "") << "matches now: take it off the table";
        else
            EXPECT_EQ(corpus_text::FirstDifference(ours, theirs), "");
        EXPECT_TRUE(Shown.empty());
        ++compared;
    }
    // Guards against passing with little or nothing compared, for instance when the reference
    // texts are not found and each file is passed over.
    EXPECT_GE(compared, 9u);
}

// The open driver takes the plain text the reader built as it stands: on
// every path of the reader, and in every real file, it must be what the
// stream gives.
TEST_F(OdtReaderTest, ThePlainTextIsWhatTheStreamGives) {
    std::vector<std::pair<std::string, std::string>> packages;
    // Builds a package around one body. The header with a page field, the bold style and the
    // picture are put in regardless of the body, so a header paragraph is checked with every case.
    const auto add = [&](const char* name, const std::string& body) {
        TOdtParts p;
        p.AutoStyles = TextStyle("T1", "fo:font-weight=\"bold\"");
        p.MasterStyles = "<style:master-page style:name=\"Standard\"><style:header>" +
                         P("head <text:page-number>1</text:page-number>") + "</style:header></style:master-page>";
        p.Extra["Pictures/grey.png"] = GreyPng();
        p.Body = body;
        packages.emplace_back(name, BuildOdt(p));
    };
    add("codes and spaces", P("a<text:s text:c=\"3\"/>b<text:tab/>c<text:line-break/>hy\xC2\xAD" "phen {x}\\ "
                              "no\xC2\xA0" "break caf\xC3\xA9 \xCE\xB1\xCE\xB2 \xE2\x82\xAC"));
    add("spans, links and notes",
        P("a <text:span text:style-name=\"T1\">b</text:span> <text:a xlink:href=\"#x\">c</text:a>"
          "<text:note text:note-class=\"footnote\"><text:note-citation>1</text:note-citation><text:note-body>" +
          P("note") + P("two") + "</text:note-body></text:note> d"));
    add("fields", P("<text:date>1.1.2020</text:date> <text:chapter text:display=\"name\">x</text:chapter> "
                    "<text:bookmark-start text:name=\"m\"/>in<text:bookmark-end text:name=\"m\"/>"));
    add("picture", P("<draw:frame svg:width=\"1in\" svg:height=\"1in\"><draw:image xlink:href=\"Pictures/grey.png\"/>"
                     "</draw:frame>"));
    add("trailing section", P("before") + "<text:section text:name=\"S\">" + P("last") + "</text:section>");
    add("outline links", "<text:table-of-content><text:index-body>" +
                             P("<text:a xlink:href=\"#__RefHeading__1|outline\">One</text:a>") +
                             "</text:index-body></text:table-of-content><text:h text:outline-level=\"1\">One</text:h>");
    add("list in a paragraph", P("a<text:list><text:list-item>" + P("inner") + "</text:list-item></text:list>b"));
    const fs::path corpus = fs::path(QUL_SHARED_DIR) / "corpus" / "odt";
    // The corpus is optional here. Without it the test still runs on the packages built above, so
    // there is no skip.
    if (fs::is_directory(corpus)) {
        for (const auto& entry : fs::directory_iterator(corpus)) {
            std::ifstream in(entry.path(), std::ios::binary);
            packages.emplace_back(entry.path().filename().string(),
                                  std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
        }
    }
    for (const auto& [name, bytes] : packages) {
        SCOPED_TRACE(name);
        bool ok = false;
        TDoc& doc = OpenBytes(bytes, ok, "plain.odt");
        if (!ok)
            continue; // the encrypted file
        // Covers the paragraphs of headers and notes as well as the main text, because ParCount is
        // not limited to one story.
        for (int32_t i = 0; i < doc.ParCount(); ++i) {
            TMemory rebuilt;
            // Works the plain text out afresh from the stream, to be set against the text the
            // paragraph already holds. If the reader recorded a character in one and not in the
            // other, positions in the text and in the stream would no longer agree.
            BuildPlainText(doc.Par(i).Stream, rebuilt);
            ASSERT_EQ(PlainOf(doc.Par(i)), std::string(reinterpret_cast<const char*>(rebuilt.Data()),
                                                       static_cast<size_t>(rebuilt.Size())))
                << "paragraph " << i;
        }
    }
}

// A content part that inflates well past the first window and then breaks:
// the paragraphs before the damage are kept, each in step with its stream,
// and the damage is said once.
TEST_F(OdtReaderTest, ContentDamagedPartWayKeepsWhatCameBefore) {
    // With more than 300 letters to a paragraph the body exceeds six million bytes. The number at
    // the start of each one tells paragraphs apart, so one that is lost or doubled shows in the
    // comparison.
    constexpr int kParagraphs = 20000;
    std::string body;
    for (int i = 0; i < kParagraphs; ++i)
        body += P("p" + std::to_string(i) + " " + std::string(300, 'x') + " <text:span>end</text:span>");
    TOdtParts p;
    p.Body = body;
    const std::string whole = BuildOdt(p);
    // The same package with content.xml's packed bytes cut to their first
    // three quarters, its claims (size, CRC) those of the whole part. The
    // parser asks for a window ahead of where it reads, so the damage shows
    // some way before the paragraphs it cuts.
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    // Repeats what BuildOdt writes for the same body with the other fragments empty. The
    // paragraphs are compared with those of the sound package later, so the two contents must stay
    // alike if BuildOdt changes.
    const TBytes content = head + "<office:document-content" + kNamespaces +
                           "><office:font-face-decls></office:font-face-decls><office:automatic-styles>"
                           "</office:automatic-styles><office:body><office:text>" + body +
                           "</office:text></office:body></office:document-content>";
    const TBytes packed = RawDeflate(content);
    // Multiplying before dividing keeps the cut at three quarters also when the length is no
    // multiple of four.
    const TBytes cutPacked = packed.substr(0, packed.size() * 3 / 4);
    const TBytes styles = head + "<office:document-styles" + kNamespaces +
                          "><office:styles></office:styles><office:automatic-styles></office:automatic-styles>"
                          "<office:master-styles></office:master-styles></office:document-styles>";
    // The entry holds the whole content, from which its claims are made, while Packed points to
    // the shortened bytes. It is a pointer to a local string, which has to live until BuildArchive
    // has run.
    TRawEntry cut{"content.xml", content, true};
    cut.Packed = &cutPacked;
    const std::string damaged = BuildArchive({{"mimetype", "application/vnd.oasis.opendocument.text", false}, cut,
                                              {"styles.xml", styles, true}})
                                    .Bytes;
    bool ok = false;
    // This document is still read in the loop at the end, after the second open, so the reference
    // has to stay valid across that call.
    TDoc& sound = OpenBytes(whole, ok, "sound.odt");
    ASSERT_TRUE(ok);
    EXPECT_TRUE(Shown.empty());
    EXPECT_EQ(sound.StoryCounts[kStoryMain], kParagraphs);
    TDoc& doc = OpenBytes(damaged, ok, "damaged.odt");
    EXPECT_TRUE(ok);
    // The sound package has left no message, so this one belongs to the damaged package. A second
    // message would mean that the same damage was reported twice.
    ASSERT_EQ(Shown.size(), 1u);
    EXPECT_EQ(Shown[0].rfind("Error opening document \"", 0), 0u) << Shown[0];
    const int32_t read = doc.StoryCounts[kStoryMain];
    // Between 5000 and 15000 paragraphs are expected. Fewer would mean that readable text was
    // thrown away, and the upper bound is the share of the bytes that was kept.
    EXPECT_GT(read, kParagraphs / 4);
    EXPECT_LT(read, kParagraphs * 3 / 4);
    // The last paragraph read is left out of the comparison, because the damage may have cut it
    // short. Those before it must equal the sound ones completely and agree with their own
    // streams.
    for (int32_t i = 0; i + 1 < read; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(PlainOf(doc.Par(i)), PlainOf(sound.Par(i)));
        TMemory rebuilt;
        BuildPlainText(doc.Par(i).Stream, rebuilt);
        ASSERT_EQ(PlainOf(doc.Par(i)),
                  std::string(reinterpret_cast<const char*>(rebuilt.Data()), static_cast<size_t>(rebuilt.Size())));
    }
}

} // namespace
