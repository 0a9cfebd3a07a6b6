// The DOCX reader on packages built here part by part, on hostile packages,
// and on the real files of the shared corpus against LibreOffice's text.
#include "FormatFileFixture.h"
#include "ZipFixtures.h"

#include "document/AutoLists.h"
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
#include "foundation/base/DateTime.h"
#include "foundation/drawing/FontManager.h"
#include "foundation/text/CodePages.h"
#include "foundation/ui/MessageBoxes.h"
#include "support/CorpusText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Wrap binds kW and kR to the prefixes w and r. kTypes is just the common front of the content
// types: "styles+xml" or "document.main+xml" has to be appended before it names a type.
constexpr const char* kW = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
constexpr const char* kR = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr const char* kTypes = "application/vnd.openxmlformats-officedocument.wordprocessingml.";

// A package of hand-written parts. Each part given gets its content type;
// "document" is the body of the main document.
struct TDocxParts {
    // XML that goes inside w:body as it stands. A w:sectPr for the last section is therefore
    // appended by the test after its paragraphs.
    std::string Body;
    std::string MainType = "document.main+xml";
    // Written with its leading slash, which BuildDocx cuts off for the archive entry and puts back
    // for the content type. An empty name would make substr(1) throw.
    std::string MainName = "/word/document.xml";
    // False leaves the main part without an Override, so its type can come only from what the test
    // puts in Defaults.
    bool DeclareMain = true;
    // An empty string leaves its part out of the package altogether. The strings hold the inner
    // XML, without a root element; Rels belongs to the main document, not to the styles or the
    // numbering.
    std::string Styles, Settings, Numbering, Footnotes, Rels;
    // These names have no leading slash and the content is stored unwrapped, so a test calls Wrap
    // itself where a w: root is needed. No content type comes with an entry here.
    std::map<std::string, std::string> Extra; // archive name -> content
    // Unlike the names in Extra, these part names begin with a slash, because they are copied
    // straight into the PartName attribute. The type is the full one, without kTypes being added.
    std::vector<std::pair<std::string, std::string>> ExtraTypes; // part name -> full type
    std::string Defaults; // "Default" elements of the content types
};

// Binds w and r and no other prefix. The picture tests use wp, a, pic and v without declaring
// them, so they also depend on the reader accepting undeclared prefixes.
std::string Wrap(const char* root, const std::string& inner) {
    return std::string("<?xml version=\"1.0\"?><w:") + root + " xmlns:w=\"" + kW + "\" xmlns:r=\"" + kR + "\">" +
           inner + "</w:" + root + ">";
}

// Turns the parts into the bytes of a package. The content types grow as parts are added and are
// written out last. No package-level _rels/.rels is made, so the main document has to be found by
// its content type or by its name.
TBytes BuildDocx(const TDocxParts& p) {
    std::string types = "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">";
    std::vector<TRawEntry> entries;
    // Stores a part and, if a type is given, its Override. The relationships part and an
    // undeclared main document pass an empty type and get no Override.
    auto add = [&](const std::string& name, const std::string& content, const std::string& type) {
        if (!type.empty())
            types += "<Override PartName=\"/" + name + "\" ContentType=\"" + type + "\"/>";
        entries.push_back({name, content, true});
    };
    // Archive names have no leading slash: "/word/document.xml" is stored as "word/document.xml".
    const std::string mainName = p.MainName.substr(1);
    add(mainName, Wrap("document", "<w:body>" + p.Body + "</w:body>"),
        p.DeclareMain ? std::string(kTypes) + p.MainType : std::string());
    // The path is fixed and does not follow MainName, so relationships take effect for a main
    // document in its usual place.
    if (!p.Rels.empty())
        add("word/_rels/document.xml.rels",
            "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
                p.Rels + "</Relationships>",
            "");
    if (!p.Styles.empty())
        add("word/styles.xml", Wrap("styles", p.Styles), std::string(kTypes) + "styles+xml");
    if (!p.Settings.empty())
        add("word/settings.xml", Wrap("settings", p.Settings), std::string(kTypes) + "settings+xml");
    if (!p.Numbering.empty())
        add("word/numbering.xml", Wrap("numbering", p.Numbering), std::string(kTypes) + "numbering+xml");
    if (!p.Footnotes.empty())
        add("word/footnotes.xml", Wrap("footnotes", p.Footnotes), std::string(kTypes) + "footnotes+xml");
    // Stored without an Override; pictures and relationship parts are left that way, while headers
    // and core properties are declared through ExtraTypes.
    for (const auto& [name, content] : p.Extra)
        entries.push_back({name, content, true});
    // No slash is added here, in contrast to the Override that add writes, as these names already
    // carry one.
    for (const auto& [name, type] : p.ExtraTypes)
        types += "<Override PartName=\"" + name + "\" ContentType=\"" + type + "\"/>";
    types += p.Defaults + "</Types>";
    // The list is complete only now, yet it goes in front, so that it is the first entry of the
    // archive.
    entries.insert(entries.begin(), TRawEntry{"[Content_Types].xml", types, true});
    return BuildArchive(entries).Bytes;
}

// Without properties no w:pPr is written at all, rather than an empty one. The runs are inserted
// unescaped, so they can hold any paragraph content, such as hyperlinks and bookmarks.
std::string Para(const std::string& runs, const std::string& pPr = {}) {
    return "<w:p>" + (pPr.empty() ? std::string() : "<w:pPr>" + pPr + "</w:pPr>") + runs + "</w:p>";
}
// The preserve attribute keeps spaces at the ends, which texts like " after" rely on. The text is
// not escaped: an ampersand or angle bracket must come in as an entity.
std::string TextRun(const std::string& text, const std::string& rPr = {}) {
    return "<w:r>" + (rPr.empty() ? std::string() : "<w:rPr>" + rPr + "</w:rPr>") + "<w:t xml:space=\"preserve\">" +
           text + "</w:t></w:r>";
}

// Adds an opening helper for packages that are expected to open. Tests in which opening may fail
// call OpenBytes or OpenDocument themselves, since Open reports a failure as a test error.
class DocxReaderTest : public FormatFileTest {
protected:
    DocxReaderTest() : FormatFileTest("docx", "test.docx") {}

    // The checks are EXPECTs, so a failed opening is recorded and the test still goes on with the
    // returned document. With the default format, the DocFormat check also shows that the bytes
    // were detected as DOCX.
    TDoc& Open(const TDocxParts& parts, int32_t format = kFormatDetect) {
        bool ok = false;
        TDoc& doc = OpenBytes(BuildDocx(parts), ok, "test.docx", format);
        EXPECT_TRUE(ok);
        EXPECT_EQ(doc.DocFormat, kFormatDocx);
        return doc;
    }
};

// --- Package, settings and properties ---------------------------------------------------

TEST_F(DocxReaderTest, MainDocumentIsFoundByTypeOrByItsUsualName) {
    // A template differs from a document here in nothing but the content type of its main part,
    // and has to open the same way.
    TDocxParts templ;
    templ.Body = Para(TextRun("From a template"));
    templ.MainType = "template.main+xml";
    EXPECT_EQ(MainText(Open(templ)), "From a template");

    TDocxParts undeclared;
    undeclared.Body = Para(TextRun("Found by name"));
    undeclared.DeclareMain = false;
    // This Default gives the main document's type to the whole xml extension, so the type names no
    // particular part and the usual name has to decide.
    undeclared.Defaults = std::string("<Default Extension=\"xml\" ContentType=\"") + kTypes + "document.main+xml\"/>";
    EXPECT_EQ(MainText(Open(undeclared)), "Found by name");
}

TEST_F(DocxReaderTest, SettingsDefaultTabAndZoom) {
    // Tab widths are brought into 15 to 31680: 5 becomes 15 and 31681 becomes 31680. A tab stop
    // without a value leaves the default of 720. The fit to the page width keeps its percentage,
    // 120, beside the kind.
    struct TCase {
        const char* Settings;
        int32_t Tab;
        uint8_t ZoomKind;
        int32_t Zoom;
    } cases[] = {
        {"<w:defaultTabStop w:val=\"5\"/>", 15, kZoomPercent, 100},
        {"<w:defaultTabStop w:val=\"31681\"/>", 31680, kZoomPercent, 100},
        {"<w:defaultTabStop/>", 720, kZoomPercent, 100},
        {"<w:zoom w:val=\"bestFit\" w:percent=\"120\"/>", 720, kZoomPageWidth, 120},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Settings);
        TDocxParts p;
        p.Body = Para(TextRun("x"));
        p.Settings = c.Settings;
        // Each case gets a package and a document of its own, so no setting carries over from the
        // case before.
        TDoc& doc = Open(p);
        EXPECT_EQ(doc.DefaultTabWidth, c.Tab);
        EXPECT_EQ(doc.ZoomKind, c.ZoomKind);
        EXPECT_EQ(doc.Zoom, c.Zoom);
    }
}

TEST_F(DocxReaderTest, UnknownHighlightIsNoHighlight) {
    TDocxParts p;
    p.Body = Para(TextRun("marked", "<w:highlight w:val=\"yellow\"/>") + TextRun("plain", "<w:highlight w:val=\"glowing\"/>"));
    TDoc& doc = Open(p);
    // Collects the highlight items in stream order: the state at the start of the paragraph,
    // yellow for the first run, and none again for the second. Colours have red in the lowest
    // byte, so yellow is 0x00FFFF. An unknown name that was merely ignored would let the yellow
    // run on over "plain".
    std::vector<uint32_t> values;
    for (const TStreamElement& e : Elements(doc.Par(0)))
        if (e.IsItem && e.Kind == kCharHighlight)
            values.push_back(e.Value);
    // The paragraph starts without highlight: no run, style or default sets one.
    EXPECT_EQ(values, (std::vector<uint32_t>{0xFF000000u, 0x00FFFF, 0xFF000000u}));
}

TEST_F(DocxReaderTest, PackagesWithoutContentFailWithAMessage) {
    // The main document's type is declared, but no such part is there.
    TDocxParts p;
    p.Body = TextRun("never read");
    // Resolved, this name is /elsewhere.xml, but the archive entry is given the spelling with the
    // dots in it.
    p.MainName = "/word/missing/../../elsewhere.xml";
    TBytes bytes = BuildDocx(p);
    // Starts as true, so that the check below proves that the opening itself reported the failure.
    bool ok = true;
    OpenBytes(bytes, ok);
    EXPECT_FALSE(ok);
    // An ASSERT, because back() on an empty list is undefined.
    ASSERT_FALSE(Shown.empty());
    EXPECT_NE(Shown.back().find("Error opening document"), std::string::npos) << Shown.back();
}

TEST_F(DocxReaderTest, CorePropertiesAndTheCaret) {
    TDocxParts p;
    p.Body = Para(TextRun("x"));
    // The two times differ in the final Z alone, which makes the first UTC and the second local.
    // The print time is no date at all, and the package must open in spite of it.
    p.Extra["docProps/core.xml"] =
        "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
        "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\">"
        "<dc:title>The title</dc:title>"
        "<dc:creator>Ann</dc:creator><dcterms:created>2024-05-01T10:20:30Z</dcterms:created>"
        "<dcterms:modified>2024-05-01T10:20:30</dcterms:modified><cp:lastPrinted>garbage</cp:lastPrinted>"
        "</cp:coreProperties>";
    // Entries of Extra are not declared by themselves; this gives the part the type of core
    // properties.
    p.ExtraTypes.push_back({"/docProps/core.xml", "application/vnd.openxmlformats-package.core-properties+xml"});
    TDoc& doc = Open(p);
    EXPECT_EQ(doc.Props.Title, "The title");
    EXPECT_EQ(doc.Props.Author, "Ann");
    // A time in UTC is kept as local time; one without a zone is local already.
    EXPECT_DOUBLE_EQ(doc.Props.Created, UnixTimeToLocalDateTime(1714558830));
    // Encoded from the same digits that stand in the file, with no shift of zone. The created time
    // goes through the conversion from Unix time instead, so both checks hold in whatever zone the
    // test runs.
    TDateParts local;
    local.Year = 2024, local.Month = 5, local.Day = 1, local.Hour = 10, local.Minute = 20, local.Second = 30;
    TDateTime saved = 0;
    ASSERT_TRUE(TryEncodeDateTime(local, saved));
    EXPECT_DOUBLE_EQ(doc.Props.Saved, saved);
}

// --- Paragraph and run properties -------------------------------------------------------

TEST_F(DocxReaderTest, ParagraphProperties) {
    // Two slots are checked per case, as one attribute often sets or overrules another. A hanging
    // indent wins over a first-line indent and is stored negative. An exact line height is
    // negative, 276 to -276, and "at least" positive, both with the multiple flag off; a line of 0
    // falls back to 240 as a multiple. Automatic space wins over the 100 given beside it, and a
    // huge indent is cut to 31680.
    struct TCase {
        const char* PPr;
        int Slot;
        int32_t Value;
        int Slot2;
        int32_t Value2;
    } cases[] = {
        {"<w:ind w:left=\"720\" w:firstLine=\"360\" w:hanging=\"360\"/>", kParFirstIndent, -360, kParLeftIndent, 720},
        {"<w:spacing w:line=\"0\"/>", kParLineSpacing, 240, kParLineSpacingMultiple, 1},
        {"<w:spacing w:line=\"276\" w:lineRule=\"exact\"/>", kParLineSpacing, -276, kParLineSpacingMultiple, 0},
        {"<w:spacing w:line=\"276\" w:lineRule=\"atLeast\"/>", kParLineSpacing, 276, kParLineSpacingMultiple, 0},
        {"<w:spacing w:beforeAutospacing=\"1\" w:before=\"100\" w:after=\"80\"/>", kParSpaceBefore, kAutoParSpace,
         kParSpaceAfter, 80},
        {"<w:jc w:val=\"both\"/>", kParAlignment, 3, kParKeepWithNext, 0},
        {"<w:ind w:left=\"99999999\"/>", kParLeftIndent, 31680, kParFirstIndent, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.PPr);
        TDocxParts p;
        p.Body = Para(TextRun("x"), c.PPr);
        TDoc& doc = Open(p);
        EXPECT_EQ(doc.Par(0).Format[c.Slot], c.Value);
        EXPECT_EQ(doc.Par(0).Format[c.Slot2], c.Value2);
    }
}

// Style and paragraph stops are merged. The style's left stop at 720 goes, because the paragraph
// clears it, and its right stop at 1440 stays. "start" at 2000 is a kind the reader does not know
// and is dropped; the centre stop at 3000 is added.
TEST_F(DocxReaderTest, TabStopsSkipUnknownKindsAndClearStopsHideTheStyles) {
    TDocxParts p;
    p.Styles = "<w:style w:type=\"paragraph\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/><w:pPr><w:tabs>"
               "<w:tab w:val=\"left\" w:pos=\"720\"/><w:tab w:val=\"right\" w:pos=\"1440\"/></w:tabs></w:pPr></w:style>";
    p.Body = Para(TextRun("x"), "<w:tabs><w:tab w:val=\"clear\" w:pos=\"720\"/><w:tab w:val=\"start\" w:pos=\"2000\"/>"
                            "<w:tab w:val=\"center\" w:pos=\"3000\" w:leader=\"dot\"/></w:tabs>");
    TDoc& doc = Open(p);
    // The paragraph holds just a reference to its table; the stops themselves are in the tab
    // manager's table, which may be null and is asserted before use.
    const TTabTable* tabs = TabManager()->Table(doc.Par(0).Format[kParTabTable]);
    ASSERT_NE(tabs, nullptr);
    std::vector<std::pair<int32_t, int>> stops;
    for (int32_t i = 0; i < tabs->Count(); ++i)
        stops.push_back({TabStopPosition(tabs->Stop(i)), TabStopType(tabs->Stop(i))});
    EXPECT_EQ(stops, (std::vector<std::pair<int32_t, int>>{{1440, kTabRight}, {3000, kTabCenter}}));
}

TEST_F(DocxReaderTest, RunSizesAndScalesOutOfRangeAreLeftUndefined) {
    // Sizes of 1 and 2001 are refused, not cut to the nearest limit as indents and tab widths are.
    // The size stays in half-points, so 28 is kept as 28, while the offset is halved towards zero:
    // -7 gives -3. FF0000 is stored as 0x0000FF, with red in the lowest byte.
    struct TCase {
        const char* RPr;
        int Slot;
        int32_t Value; // kUndefinedAttr: no item for the slot
    } cases[] = {
        {"<w:sz w:val=\"1\"/>", kCharSize, kUndefinedAttr},
        {"<w:sz w:val=\"2001\"/>", kCharSize, kUndefinedAttr},
        {"<w:sz w:val=\"28\"/>", kCharSize, 28},
        {"<w:w w:val=\"700\"/>", kCharScale, 100}, // refused: the default scale
        {"<w:w w:val=\"150\"/>", kCharScale, 150},
        {"<w:u w:val=\"wavyDouble\"/>", kCharUnderline, 43},
        {"<w:color w:val=\"FF0000\"/>", kCharColor, 0x0000FF},
        {"<w:position w:val=\"-7\"/>", kCharVerticalOffset, -3},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.RPr);
        TDocxParts p;
        p.Body = Para(TextRun("x", c.RPr));
        TDoc& doc = Open(p);
        EXPECT_EQ(SlotAtText(doc.Par(0), c.Slot), c.Value);
    }
}

// --- Styles and numbering -----------------------------------------------------------

TEST_F(DocxReaderTest, StylesTogglesBasesAndSkippedKinds) {
    TDocxParts p;
    // Indexes follow the order of the file with the table style passed over: Normal 0, Strong 1,
    // Undone 2 and Orphan 3. The checks below count on this order.
    p.Styles = "<w:style w:type=\"paragraph\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/></w:style>"
               "<w:style w:type=\"paragraph\" w:styleId=\"Strong\"><w:name w:val=\"Strong\"/><w:basedOn w:val=\"Normal\"/>"
               "<w:rPr><w:b/></w:rPr></w:style>"
               "<w:style w:type=\"paragraph\" w:styleId=\"Undone\"><w:name w:val=\"Undone\"/><w:basedOn w:val=\"Strong\"/>"
               "<w:rPr><w:b/></w:rPr></w:style>"
               "<w:style w:type=\"table\" w:styleId=\"Grid\"><w:name w:val=\"Grid\"/></w:style>"
               "<w:style w:type=\"paragraph\" w:styleId=\"Orphan\"><w:name w:val=\"Orphan\"/><w:basedOn w:val=\"Missing\"/></w:style>";
    // The paragraph names its style by identifier and ends up with index 2, past which the skipped
    // table style lies.
    p.Body = Para(TextRun("x"), "<w:pStyle w:val=\"Undone\"/>");
    TDoc& doc = Open(p);
    const TStyleList& styles = *doc.Styles;
    // An ASSERT, since the lines below index up to 3.
    ASSERT_EQ(styles.Count(), 4) << "the table style is not made";
    EXPECT_EQ(styles[1].CharFormat[kCharBold], 1) << "a toggle over no bold base is bold";
    EXPECT_EQ(styles[2].CharFormat[kCharBold], 0) << "a toggle over a bold base is not bold";
    EXPECT_EQ(styles[2].BasedOn, 1);
    // A base that does not exist leaves the style without one, -1, and does not fail the opening.
    EXPECT_EQ(styles[3].BasedOn, -1);
    EXPECT_EQ(doc.Par(0).Format[kParStyle], 2);
}

// A hostile package: 100,000 paragraph styles, each based on the one
// before. The paragraph in the last one takes the first one's bold.
TEST_F(DocxReaderTest, HundredThousandLongBasedOnChainReadsWithTheRootsFormat) {
    // Long enough that resolving bases by one nested call per style would take 100,000 stack
    // frames, and that walking the whole chain again for each style would take about five billion
    // steps.
    constexpr int kLength = 100000;
    TDocxParts p;
    p.Styles = "<w:style w:type=\"paragraph\" w:styleId=\"S0\"><w:name w:val=\"S0\"/><w:rPr><w:b/></w:rPr></w:style>";
    // The styles after S0 set no format of their own, so bold found in the last one can only have
    // come down the whole chain.
    for (int i = 1; i < kLength; ++i)
        p.Styles += "<w:style w:type=\"paragraph\" w:styleId=\"S" + std::to_string(i) + "\"><w:name w:val=\"S" +
                    std::to_string(i) + "\"/><w:basedOn w:val=\"S" + std::to_string(i - 1) + "\"/></w:style>";
    p.Body = Para(TextRun("deep"), "<w:pStyle w:val=\"S" + std::to_string(kLength - 1) + "\"/>");
    TDoc& doc = Open(p);
    const TStyleList& styles = *doc.Styles;
    // Taken from the paragraph and checked for validity, so the test does not assume at which
    // index the last style lies.
    const int32_t style = doc.Par(0).Format[kParStyle];
    ASSERT_TRUE(styles.ValidIndex(style));
    EXPECT_EQ(styles[style].CharFormatAsRead[kCharBold], 1);
    std::vector<int32_t> ancestors;
    styles.GetAncestors(style, ancestors);
    // The style itself is not among its ancestors: 100,000 styles give 99,999.
    EXPECT_EQ(ancestors.size(), static_cast<size_t>(kLength - 1));
}

TEST_F(DocxReaderTest, LevelTextPlaceholdersReferAtMostToTheirLevel) {
    TDocxParts p;
    // Level 0 mentions %2, a level deeper than itself. In level 1 the start stands behind the
    // level text, out of the schema's order, and must still be read.
    p.Numbering = "<w:abstractNum w:abstractNumId=\"3\">"
                  "<w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"lowerRoman\"/><w:lvlText w:val=\"%1.%2.\"/></w:lvl>"
                  "<w:lvl w:ilvl=\"1\"><w:lvlText w:val=\"%1.%2.\"/><w:start w:val=\"4\"/></w:lvl></w:abstractNum>"
                  "<w:num w:numId=\"7\"><w:abstractNumId w:val=\"3\"/></w:num>";
    p.Body = Para(TextRun("item"), "<w:numPr><w:ilvl w:val=\"1\"/><w:numId w:val=\"7\"/></w:numPr>");
    TDoc& doc = Open(p);
    const TAutoList* list = doc.Lists.Get(doc.Par(0).Format[kParList]);
    ASSERT_NE(list, nullptr);
    // The identifier is that of the w:num, 7, which the paragraph refers to, and not the 3 of the
    // abstract definition behind it.
    EXPECT_EQ(list->Identifier, 7);
    EXPECT_EQ(doc.Par(0).Format[kParListLevel], 1);
    // A placeholder becomes the character whose code is the level counted from 0, so %1 is 0 and
    // %2 is 1. On level 0 the %2 is brought down to 0. The length of 4 is given because the text
    // starts with a null character, which would otherwise end the literal at once.
    EXPECT_EQ(list->Levels[0].LevelText, std::u16string(u"\u0000.\u0000.", 4));
    EXPECT_EQ(list->Levels[1].LevelText, std::u16string(u"\u0000.\u0001.", 4));
    EXPECT_EQ(list->Levels[0].NumberFormat, 2);
    EXPECT_EQ(list->Levels[1].StartNumber, 4);
}

TEST_F(DocxReaderTest, StartOverridesStartTheirListsOwnCount) {
    TDocxParts p;
    // Three lists share one abstract definition. The first has no override, the second starts at
    // 5, and the third has both a start override of 9 and a replacement level with start 3 and its
    // own text.
    p.Numbering = "<w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/>"
                  "<w:numFmt w:val=\"decimal\"/><w:lvlText w:val=\"%1.\"/></w:lvl></w:abstractNum>"
                  "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>"
                  "<w:num w:numId=\"2\"><w:abstractNumId w:val=\"0\"/><w:lvlOverride w:ilvl=\"0\">"
                  "<w:startOverride w:val=\"5\"/></w:lvlOverride></w:num>"
                  "<w:num w:numId=\"3\"><w:abstractNumId w:val=\"0\"/><w:lvlOverride w:ilvl=\"0\">"
                  "<w:startOverride w:val=\"9\"/><w:lvl w:ilvl=\"0\"><w:start w:val=\"3\"/>"
                  "<w:lvlText w:val=\"(%1)\"/></w:lvl></w:lvlOverride></w:num>";
    const auto item = [](const char* text, int num) {
        return Para(TextRun(text), "<w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"" + std::to_string(num) +
                                       "\"/></w:numPr>");
    };
    // List 1 counts 1 and 2. List 2 starts at its own 5 and goes on to 6 instead of continuing
    // with 3, and list 3 shows 9 in the brackets of its replaced level.
    p.Body = item("a", 1) + item("b", 1) + item("c", 2) + item("d", 2) + item("e", 3);
    TDoc& doc = Open(p);
    // The labels read below are the result of this numbering pass, so it comes before the loop.
    RenumberLists(doc);
    std::vector<std::string> labels;
    for (int32_t i = 0; i < doc.StoryCounts[kStoryMain]; ++i) {
        TPar& par = doc.Par(i);
        std::string label;
        // A paragraph without a marker still adds an empty label, which keeps the list in step
        // with the paragraphs.
        if (par.ListMarker) {
            // The characters are read through the wide form of the marker, so that form is built
            // first.
            par.ListMarker->BuildWideText();
            // The tab between label and text is left out. The narrowing cast below is enough for
            // these labels, which are plain ASCII.
            for (int32_t k = 0; k < par.ListMarker->CharCount(); ++k)
                if (const char16_t c = par.ListMarker->WideChar(k); c != u'\t')
                    label += static_cast<char>(c);
        }
        labels.push_back(label);
    }
    // The override's start wins over the start of the level it overrides.
    EXPECT_EQ(labels, (std::vector<std::string>{"1.", "2.", "5.", "6.", "(9)"}));
}

// --- Body ---------------------------------------------------------------------------

TEST_F(DocxReaderTest, NoteReferenceCoversOnlyItsMark) {
    TDocxParts p;
    p.Styles = "<w:style w:type=\"character\" w:styleId=\"FR\"><w:name w:val=\"footnote reference\"/>"
               "<w:rPr><w:vertAlign w:val=\"superscript\"/></w:rPr></w:style>";
    p.Footnotes = "<w:footnote w:id=\"1\">" + Para(TextRun("The note")) + "</w:footnote>";
    p.Body = Para(TextRun("Text") + "<w:r><w:rPr><w:rStyle w:val=\"FR\"/></w:rPr><w:footnoteReference w:id=\"1\"/></w:r>" +
                  TextRun(" after"));
    TDoc& doc = Open(p);
    std::string covered, behind;
    // 0 before the reference, 1 within its range and 2 behind it. "Text" comes while this is 0 and
    // goes into neither string.
    int inside = 0;
    const TPar& par = doc.Par(0);
    for (const TStreamElement& e : Elements(par)) {
        // A range item holds the handle of a field, and bookmarks and hyperlinks are fields too,
        // so the kind is looked up before the state changes.
        if (e.IsItem && (e.Kind == kItemRangeStart || e.Kind == kItemRangeEnd)) {
            const TField* f = doc.Fields.Get(e.Value);
            if (f && f->Kind == kFieldNoteReference)
                inside = e.Kind == kItemRangeStart ? 1 : 2;
        } else if (!e.IsItem && inside) {
            (inside == 1 ? covered : behind)
                .append(reinterpret_cast<const char*>(par.Stream.Data()) + e.Offset, static_cast<size_t>(e.Length));
        }
    }
    // Run on to the paragraph's end, the reference took the text behind it
    // into its superscript mark.
    EXPECT_EQ(covered, "");
    // The range must be closed right after the mark. The document is not paginated here, so the
    // reference has no number yet and covers no text.
    EXPECT_EQ(behind, " after");
}

TEST_F(DocxReaderTest, BreaksByPart) {
    TDocxParts p;
    // The reader has to resolve the target against the folder of the main document, which leads to
    // word/header1.xml.
    p.Rels = "<Relationship Id=\"h1\" Type=\"header\" Target=\"header1.xml\"/>";
    p.Extra["word/header1.xml"] = Wrap("hdr", Para("<w:r><w:t>Head</w:t><w:br w:type=\"page\"/><w:t>er</w:t></w:r>"));
    p.ExtraTypes.push_back({"/word/header1.xml", std::string(kTypes) + "header+xml"});
    // The same page break stands in the header and in the body, to show that the part decides what
    // becomes of it.
    p.Body = Para("<w:r><w:t>a</w:t><w:br w:type=\"page\"/><w:t>b</w:t><w:br/><w:t>c</w:t></w:r>") +
             "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"h1\"/></w:sectPr>";
    TDoc& doc = Open(p);
    // A page break in the body is 0x08, a plain break 0x07 and the end of the paragraph 0x02. The
    // literals are joined from pieces because "b" and "c" are hexadecimal digits and would be
    // taken into the escape before them.
    EXPECT_EQ(PlainOf(doc.Par(0)), std::string("a\x08") + "b\x07" + "c\x02");
    const int32_t header = doc.StoryFirstParagraph(kStoryHeadersFooters);
    ASSERT_EQ(doc.StoryCounts[kStoryHeadersFooters], 1);
    // In the header the page break is dropped without splitting the word. Six characters are
    // compared, which leaves out what follows the text, such as the end of the paragraph.
    EXPECT_EQ(PlainOf(doc.Par(header)).substr(0, 6), "Header");
    EXPECT_NE(doc.FinalSection().Slots[kSlotHeader], kNoObject);
}

TEST_F(DocxReaderTest, GreekAndLatinInOneTextAreTwoRuns) {
    TDocxParts p;
    // One run in the file with one font name. The Greek letters and the Latin ones need different
    // charsets, so the reader has to split it.
    p.Body = Para(TextRun("\xCE\xB1\xCE\xB2\xCE\xB3 abc", "<w:rFonts w:ascii=\"Arial\"/>"));
    TDoc& doc = Open(p);
    std::vector<int32_t> fonts;
    std::string text;
    for (const TStreamElement& e : Elements(doc.Par(0))) {
        if (e.IsItem && e.Kind == kCharFont)
            fonts.push_back(static_cast<int32_t>(e.Value));
        else if (!e.IsItem)
            text += "|";
    }
    ASSERT_GE(fonts.size(), 2u);
    // Earlier font items may belong to the start of the paragraph, so the last two are taken. They
    // must be different entries of the same face: 1253 is the Greek code page, and the equal
    // FaceId shows that Arial was kept for both.
    const TRegFont& greek = FontManager().Entry(fonts[fonts.size() - 2]);
    const TRegFont& latin = FontManager().Entry(fonts.back());
    EXPECT_EQ(CharsetToCodePage(static_cast<uint8_t>(greek.Charset)), 1253u);
    EXPECT_EQ(greek.FaceId, latin.FaceId);
    EXPECT_EQ(MainText(doc), "\xCE\xB1\xCE\xB2\xCE\xB3 abc");
}

// DOCX text keeps a soft hyphen as its byte, where ODT text makes it the
// optional hyphen; a character that no code page holds is a wide character.
TEST_F(DocxReaderTest, SoftHyphenAndCharactersWithoutACodePage) {
    // In stream text the soft hyphen is 0xAD, the wide character 0x12 and the no-break space 0x0C,
    // and 0x02 ends the paragraph. Literals are split where a following "b" would be read as part
    // of the hexadecimal escape.
    const struct {
        const char* Text;
        const char* Plain;
    } cases[] = {
        {"hy\xC2\xAD" "phen", "hy\xAD" "phen\x02"},
        {"a\xE2\x98\x83" "b", "a\x12" "b\x02"},
        {"a\xC2\xA0" "b", "a\x0C" "b\x02"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        TDocxParts p;
        p.Body = Para(TextRun(c.Text));
        EXPECT_EQ(PlainOf(Open(p).Par(0)), c.Plain);
    }
}

TEST_F(DocxReaderTest, FieldsHyperlinksAndBookmarks) {
    TDocxParts p;
    // A PAGE field nested in the instruction of an IF field, with no result of its own. It becomes
    // plain text of the outer instruction, not a second field. The hyperlink's relationship does
    // not exist, so its anchor alone has to carry it. The bookmark ends in the paragraph after the
    // one it marks.
    p.Body = Para("<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\">IF </w:instrText></w:r>"
                  "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\">PAGE</w:instrText></w:r>"
                  "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r><w:r><w:instrText xml:space=\"preserve\"> = 1 yes</w:instrText></w:r>"
                  "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>" + TextRun("yes") +
                  "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>") +
             Para("<w:hyperlink r:id=\"rMissing\" w:anchor=\"there\">" + TextRun("link") + "</w:hyperlink>") +
             Para("<w:bookmarkStart w:id=\"4\" w:name=\"mark\"/>" + TextRun("marked")) +
             Para("<w:bookmarkEnd w:id=\"4\"/>" + TextRun("after"));
    TDoc& doc = Open(p);
    std::vector<const TField*> fields;
    // Handles start at 1 and End is one past the last. Get may return null for a handle, and such
    // handles are skipped.
    for (TObjectHandle h = 1; h < doc.Fields.End(); ++h)
        if (const TField* f = doc.Fields.Get(h))
            fields.push_back(f);
    // Used only as the message of the count check, to show which fields were made when there are
    // not three.
    std::string listed;
    for (const TField* f : fields)
        listed += std::to_string(f->Kind) + ":" + f->Instruction + "; ";
    // Three stand for the IF, the hyperlink and the bookmark. A fourth would mean that the nested
    // PAGE was kept as a field.
    ASSERT_EQ(fields.size(), 3u) << listed;
    EXPECT_EQ(fields[0]->Instruction, "IF PAGE = 1 yes");
    EXPECT_EQ(fields[1]->Type, kFieldTypeHyperlink);
    EXPECT_NE(fields[1]->Instruction.find("there"), std::string::npos);
    EXPECT_EQ(fields[2]->Kind, kFieldBookmark);
    // The bookmark ends at the end of the paragraph before the empty start.
    const TObjectHandle mark = 3;
    // Looks for the end of the bookmark's range by the handle in the item, so that the ends of the
    // other fields do not count.
    auto endsIn = [&](int32_t par) {
        for (const TStreamElement& e : Elements(doc.Par(par)))
            if (e.IsItem && e.Kind == kItemRangeEnd && e.Value == mark)
                return true;
        return false;
    };
    EXPECT_TRUE(endsIn(2));
    EXPECT_FALSE(endsIn(3));
    // The text shows the results of fields and not their instructions, so the first paragraph
    // gives "yes".
    EXPECT_EQ(MainText(doc), "yes link marked after");
}

TEST_F(DocxReaderTest, FootnoteWithCustomMark) {
    TDocxParts p;
    p.Footnotes = "<w:footnote w:id=\"1\">" + Para(TextRun("The note")) + "</w:footnote>";
    // The custom mark is the text behind the reference in the same run. It must become the covered
    // text, in place of an automatic number.
    p.Body = Para(TextRun("Text") + "<w:r><w:footnoteReference w:customMarkFollows=\"1\" w:id=\"1\"/><w:t>*</w:t></w:r>");
    TDoc& doc = Open(p);
    ASSERT_EQ(doc.StoryCounts[kStoryFootnotes], 1);
    EXPECT_EQ(PlainOf(doc.Par(doc.StoryFirstParagraph(kStoryFootnotes))), "The note\x02");
    // The reference covers the custom mark.
    std::string covered;
    bool inside = false;
    const TPar& par = doc.Par(0);
    for (const TStreamElement& e : Elements(par)) {
        if (e.IsItem && (e.Kind == kItemRangeStart || e.Kind == kItemRangeEnd)) {
            const TField* f = doc.Fields.Get(e.Value);
            // True from the start item to the end item, so text behind the reference would be left
            // out, and text wrongly drawn into the range would show up in the comparison.
            if (f && f->Kind == kFieldNoteReference)
                inside = e.Kind == kItemRangeStart;
        } else if (!e.IsItem && inside) {
            covered.append(reinterpret_cast<const char*>(par.Stream.Data()) + e.Offset, static_cast<size_t>(e.Length));
        }
    }
    EXPECT_EQ(covered, "*");
}

TEST_F(DocxReaderTest, TwoSectionPropertiesMakeConsecutiveSections) {
    TDocxParts p;
    // The properties of the first section stand in its last paragraph and those of the last
    // section at the end of the body, as the format has it.
    p.Body = Para(TextRun("one"), "<w:sectPr><w:pgSz w:w=\"16838\" w:h=\"11906\" w:orient=\"landscape\"/>"
                              "<w:cols w:num=\"2\"/></w:sectPr>") +
             Para(TextRun("two")) + "<w:sectPr><w:type w:val=\"continuous\"/><w:pgMar w:left=\"1000\"/></w:sectPr>";
    TDoc& doc = Open(p);
    // The section list is read from the ranges, which are rebuilt first.
    doc.RebuildSectionRanges();
    ASSERT_EQ(doc.SectionCount(), 2);
    const TSection& first = *doc.SectionRanges()[0];
    const TSection& second = *doc.SectionRanges()[1];
    EXPECT_EQ(first.PageParams.PageWidth, 16838);
    EXPECT_EQ(first.PageParams.Orientation, 1);
    EXPECT_EQ(first.Format.ColumnCount, 2);
    // The file gives "continuous" in the second section's properties, but the document keeps a
    // break with the section that it ends, so the value is found on the first.
    EXPECT_EQ(first.Format.BreakKind, kBreakContinuous);
    EXPECT_EQ(second.PageParams.LeftMargin, 1000);
    EXPECT_EQ(MainText(doc), "one two");
}

// --- Pictures -----------------------------------------------------------------------

TEST_F(DocxReaderTest, PicturesTakeTheirScalesFromTheirFrames) {
    // The picture is 1440 twips, one inch, each way. 914400 EMU is one inch and gives 100 percent,
    // 457200 gives 50. In VML both 72pt and 1in give 100, 0.5in gives 50, and a height that is not
    // stated leaves 100.
    struct TCase {
        const char* Name;
        std::string Run;
        int32_t Horizontal, Vertical;
    } cases[] = {
        {"DrawingML", "<w:drawing><wp:inline><wp:extent cx=\"914400\" cy=\"457200\"/><a:graphic><a:graphicData>"
                      "<pic:pic><pic:blipFill><a:blip r:embed=\"img\"/></pic:blipFill></pic:pic>"
                      "</a:graphicData></a:graphic></wp:inline></w:drawing>", 100, 50},
        {"VML", "<w:pict><v:shape style=\"position:absolute; width:72pt;height:1in\"><v:imagedata r:id=\"img\"/>"
                "</v:shape></w:pict>", 100, 100},
        {"VML in inches", "<w:pict><v:shape style=\"width:0.5in\"><v:imagedata r:id=\"img\"/></v:shape></w:pict>",
         50, 100},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TDocxParts p;
        // The relationship has no Type and the picture no declared content type, so identifier and
        // target have to be enough.
        p.Rels = "<Relationship Id=\"img\" Target=\"media/image1.png\"/>";
        p.Extra["word/media/image1.png"] = GreyPng();
        p.Body = Para("<w:r>" + c.Run + "</w:r>");
        TDoc& doc = Open(p);
        // A picture stands in the text as the one character 0x0A, followed by the end of the
        // paragraph.
        ASSERT_EQ(PlainOf(doc.Par(0)), "\x0A\x02");
        const TDocObject* picture = nullptr;
        for (const TStreamElement& e : Elements(doc.Par(0)))
            if (e.IsItem && e.Kind == kItemPicture)
                picture = doc.Objects.Get(e.Value);
        ASSERT_NE(picture, nullptr);
        // The frame does not change the stored size, which stays that of the picture. It goes into
        // the scales alone.
        EXPECT_EQ(picture->Width, 1440);
        EXPECT_EQ(picture->Height, 1440);
        EXPECT_EQ(picture->HorizontalScale, c.Horizontal);
        EXPECT_EQ(picture->VerticalScale, c.Vertical);
    }
}

TEST_F(DocxReaderTest, PictureBulletComesFromTheNumberingPartsRelationships) {
    TDocxParts p;
    p.Numbering = "<w:numPicBullet w:numPicBulletId=\"0\"><w:pict><v:shape style=\"width:9pt;height:9pt\">"
                  "<v:imagedata r:id=\"bullet\"/></v:shape></w:pict></w:numPicBullet>"
                  "<w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"bullet\"/>"
                  "<w:lvlPicBulletId w:val=\"0\"/></w:lvl></w:abstractNum>"
                  "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>";
    // The main document has no relationships here, so looking up "bullet" there would find
    // nothing. The target is relative to the folder of the numbering part and leads to
    // word/media/bullet.png.
    p.Extra["word/_rels/numbering.xml.rels"] =
        "<Relationships><Relationship Id=\"bullet\" Target=\"media/bullet.png\"/></Relationships>";
    p.Extra["word/media/bullet.png"] = GreyPng();
    p.Body = Para(TextRun("item"), "<w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr>");
    TDoc& doc = Open(p);
    const TAutoList* list = doc.Lists.Get(doc.Par(0).Format[kParList]);
    ASSERT_NE(list, nullptr);
    const TDocObject* bullet = doc.Objects.Get(list->Levels[0].PictureBullet);
    ASSERT_NE(bullet, nullptr);
    // 9pt is 180 twips, and 180 of 1440 is 12.5 percent, kept as 12.
    EXPECT_EQ(bullet->HorizontalScale, 12) << "9pt of a 1-inch picture";
}

// The reader reads no linked file itself; the field keeps the link.
TEST_F(DocxReaderTest, LinkedPictureBecomesAnIncludePictureField) {
    TDocxParts p;
    // The target has an escaped space, which must be decoded in the instruction of the field. The
    // test never creates the file, so the result cannot depend on its content.
    p.Rels = "<Relationship Id=\"img\" TargetMode=\"External\" Target=\"file:///" + Folder + "linked%20pic.png\"/>";
    p.Body = Para("<w:r><w:drawing><wp:inline><a:graphic><a:graphicData><pic:pic><pic:blipFill>"
                  "<a:blip r:link=\"img\"/></pic:blipFill></pic:pic></a:graphicData></a:graphic></wp:inline>"
                  "</w:drawing></w:r>");
    TDoc& doc = Open(p);
    // The link is the sole field of the document and takes the first handle, 1. The same handle
    // among the objects must be free, as no picture is loaded.
    const TField* field = doc.Fields.Get(1);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->Type, kFieldTypeIncludePicture);
    EXPECT_EQ(field->Instruction, "INCLUDEPICTURE \"file:///" + Folder + "linked pic.png\"");
    EXPECT_EQ(doc.Objects.Get(1), nullptr);
}

// --- Hostile packages ----------------------------------------------------------------

TEST_F(DocxReaderTest, HostilePackagesOpenOrFailCleanly) {
    // A file beside the package that no part name may reach.
    std::ofstream(Folder + "x") << "SENTINEL";
    // Both files are named like the last piece of a target used below, so a reader that cut "../"
    // or the folders off a name and looked on the disk would pick up the sentinel.
    std::ofstream(Folder + "hostname") << "SENTINEL";
    std::string deep;
    // The end tags are added by a second loop after the paragraph, so the XML is well formed and
    // depth is all that is unusual about it.
    for (int i = 0; i < 10000; ++i)
        deep += "<w:sdt>";
    deep += Para(TextRun("deep"));
    for (int i = 0; i < 10000; ++i)
        deep += "</w:sdt>";
    std::string fields;
    // Each field begins in the result of the one before, as its end comes only after the innermost
    // text. All 1,000 are thus open at the same time.
    for (int i = 0; i < 1000; ++i)
        fields += "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\">PAGE</w:instrText></w:r>"
                  "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>";
    fields += TextRun("inner");
    for (int i = 0; i < 1000; ++i)
        fields += "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";

    struct TCase {
        const char* Name;
        std::function<void(TDocxParts&)> Make;
    } cases[] = {
        {"part name above the root", [](TDocxParts& p) { p.MainName = "/../../x"; p.Body = Para(TextRun("main")); }},
        {"targets outside the package", [](TDocxParts& p) {
             // One target climbs out of the package and the other is an external file address.
             // Header and footer references make the reader follow them.
             p.Rels = "<Relationship Id=\"h1\" Target=\"../../x\"/>"
                      "<Relationship Id=\"h2\" Target=\"file:///etc/hostname\" TargetMode=\"External\"/>";
             p.Body = Para(TextRun("main")) + "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"h1\"/>"
                                         "<w:footerReference w:type=\"default\" r:id=\"h2\"/></w:sectPr>";
         }},
        {"10,000-deep nesting", [&](TDocxParts& p) { p.Body = deep; }},
        {"100,000 columns", [](TDocxParts& p) {
             p.Body = Para(TextRun("main")) + "<w:sectPr><w:cols w:num=\"100000\"/></w:sectPr>";
         }},
        {"1,000 nested fields", [&](TDocxParts& p) { p.Body = Para(fields) + Para(TextRun("after")); }},
        {"one header for 2,000 sections", [](TDocxParts& p) {
             // If each section took its own copy of the 20,000 characters, the 2,000 sections
             // would come to 40 million characters.
             p.Rels = "<Relationship Id=\"h1\" Target=\"header1.xml\"/>";
             p.Extra["word/header1.xml"] = Wrap("hdr", Para(TextRun(std::string(20000, 'h'))));
             for (int i = 0; i < 2000; ++i)
                 p.Body += Para(TextRun("s"), "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"h1\"/></w:sectPr>");
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TDocxParts p;
        c.Make(p);
        bool ok = false;
        TDoc& doc = OpenBytes(BuildDocx(p), ok);
        // Refusing such a package is an accepted outcome. What matters then is that the call
        // returns; the checks below are for documents that did open.
        if (!ok)
            continue;
        const std::string text = MainText(doc);
        EXPECT_EQ(text.find("SENTINEL"), std::string::npos);
        // MainText covers the main text, so the paragraphs are searched one by one as well, for a
        // sentinel that came in through a header or footer.
        for (int32_t i = 0; i < doc.ParCount(); ++i)
            EXPECT_EQ(PlainOf(doc.Par(i)).find("SENTINEL"), std::string::npos);
        doc.RebuildSectionRanges();
        // 100,000 columns may be asked for, but no section may hold more than the limit.
        for (const TSection* s : doc.SectionRanges())
            EXPECT_LE(s->Format.ColumnCount, kMaxColumns);
        // Handles start at 1 and End lies one past the last, so 65 allows at most 64 fields out of
        // the 1,000.
        if (std::string(c.Name) == "1,000 nested fields") {
            EXPECT_LE(doc.Fields.End(), 65);
        }
    }
}

// --- The corpus -----------------------------------------------------------------------

// Where our text differs from LibreOffice's by a rule of the reader.
struct TDocxExpected {
    // The file name with its extension, compared as a whole with the name in the corpus folder.
    const char* File;
    const char* Rule;
};
// An entry demands a difference and does not merely allow one: the corpus test fails when a listed
// file begins to match.
const TDocxExpected kDocxExpected[] = {
    // Only "t" is text: deleted runs ("delText") are left out, where
    // LibreOffice shows the tracked deletion.
    {"tika__testWORD_embedded_pics.docx", "deleted text is not read"},
    // LibreOffice writes the labels of deeper levels ("1.1.1."), which the
    // normalisation keeps; ours are one bullet, which it drops.
    {"tika__testWORD_numbered_list.docx", "multi-level list labels"},
};

TEST_F(DocxReaderTest, CorpusFilesMatchTheirReferenceText) {
    const fs::path corpus = fs::path(QUL_SHARED_DIR) / "corpus";
    // Without the shared corpus the test is skipped, not failed.
    if (!fs::is_directory(corpus / "docx"))
        GTEST_SKIP() << "no DOCX files in " << corpus;
    for (const auto& entry : fs::directory_iterator(corpus / "docx")) {
        const std::string name = entry.path().filename().string();
        // The protected file cannot give text to compare; it is opened by the test of damaged
        // files instead.
        if (name.find("protected") != std::string::npos)
            continue;
        SCOPED_TRACE(name);
        std::ifstream in(entry.path(), std::ios::binary);
        const TBytes bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        bool ok = false;
        TDoc& doc = OpenBytes(bytes, ok, name);
        ASSERT_TRUE(ok);
        EXPECT_EQ(doc.DocFormat, kFormatDocx);
        const fs::path reference = corpus / "_reference_txt" / "docx" / (entry.path().stem().string() + ".txt");
        // A corpus file without a reference text fails here, so adding a document means adding its
        // text too. The ASSERT also ends the loop for the files after it.
        ASSERT_TRUE(fs::exists(reference));
        std::ifstream ref(reference, std::ios::binary);
        const std::string theirs = corpus_text::Normalize(
            corpus_text::Utf8ToUtf16({std::istreambuf_iterator<char>(ref), std::istreambuf_iterator<char>()}));
        // Note references are numbered as the pages are laid out.
        doc.RepaginateAll();
        const std::string ours = MainText(doc);
        const bool expected = std::any_of(std::begin(kDocxExpected), std::end(kDocxExpected),
                                          [&](const TDocxExpected& e) { return name == e.File; });
        // A listed file has to differ and the others have to match. The difference itself is the
        // failure message, as it is compared with an empty string.
        if (expected)
            EXPECT_NE(corpus_text::FirstDifference(ours, theirs), "") << "matches now: take it off the table";
        else
            EXPECT_EQ(corpus_text::FirstDifference(ours, theirs), "");
    }
}

TEST_F(DocxReaderTest, DamagedAndProtectedFilesOpenOrFailWithAMessage) {
    const fs::path corpus = fs::path(QUL_SHARED_DIR) / "corpus";
    if (!fs::is_directory(corpus / "bad"))
        GTEST_SKIP() << "no damaged files in " << corpus;
    // The protected file lies among the good documents and is named here; the folder of damaged
    // ones adds what it holds in DOCX.
    std::vector<fs::path> files = {corpus / "docx" / "tika__testWORD_protected_passtika.docx"};
    for (const auto& entry : fs::directory_iterator(corpus / "bad"))
        if (entry.path().extension() == ".docx")
            files.push_back(entry.path());
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        // Cleared for each file, or a message left by the one before would pass for this one's.
        Shown.clear();
        Docs.push_back(std::make_unique<TDoc>(THeadless::Yes));
        TDocOpeningOptions o;
        // The format is set and not detected, so a file too damaged to be recognised still goes to
        // the DOCX reader.
        o.Format = kFormatDocx;
        o.FileName = file.string();
        // Opening is accepted without looking at the content, as damage may leave a document
        // readable. What is ruled out is a failure with no message.
        if (!OpenDocument(*Docs.back(), o)) {
            EXPECT_FALSE(Shown.empty()) << "a failure says so";
        }
    }
}

} // namespace
