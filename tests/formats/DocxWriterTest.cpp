// The DOCX writer on small documents: each package is saved through the save
// driver, unpacked, checked by xmllint and read back with our XML module.
#include "FormatFileFixture.h"

#include "document/AutoLists.h"
#include "document/DocObjects.h"
#include "document/Document.h"
#include "document/Fields.h"
#include "document/Styles.h"
#include "editing/EditingStartup.h"
#include "files/FileServices.h"
#include "files/FilesStartup.h"
#include "files/OpenDriver.h"
#include "files/OutputWriter.h"
#include "files/RtfReader.h"
#include "files/SaveDriver.h"
#include "formats/FormatsStartup.h"
#include "formats/XML.h"
#include "formats/Zip.h"
#include "formats/docx/DocxWriteState.h"
#include "foundation/base/DateTime.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/text/TextUtils.h"
#include "foundation/ui/MessageBoxes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A 192 by 96 pixel PNG: 2880 by 1440 twips at 96 pixels per inch.
constexpr const char* kPngHex =
    "89504e470d0a1a0a0000000d49484452000000c0000000600802000000c4a2eabe000000c14944415478daedd2310d00000cc3b0"
    "22297f2883350e7bf6583282289916ce220106c2401808038181301006c24060200c8481301018080361200c0406c240180803612"
    "0301006c24018080c8481301006020361200c8481c04018080361200c0406c2401808038181301006c24060200c84813010180803"
    "61200c0406c2401808036120301006c24018080c8481301006020361200c8481c04018080361200c0406c2401808038181301006c"
    "24060200c8481301018080361200c8481c040fc58528a24484e20ecee0000000049454e44ae426082";

std::string Rtf(const std::string& body, const std::string& styles = "") {
    // The extra styles follow Normal, so a test numbers its own from \\s1. Font 1 has the Greek
    // character set, which decides how bytes written with \\f1 are read.
    return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}{\\f1\\fcharset161 Arial Greek;}}"
           "{\\stylesheet{\\s0 Normal;}" + styles + "}" + body + "}";
}

std::string Narrow(std::u16string_view text) { return WideToUtf8(text); }

std::string Attr(const TXML& e, std::string_view name) {
    std::u16string value;
    return e.FindAttribute(name, value) ? Narrow(value) : std::string("<none>");
}

// Searches the whole subtree and adds a parent before its descendants, so the result is in
// document order and includes matches nested in other matches.
void Collect(const TXML& e, std::string_view name, std::vector<const TXML*>& out) {
    for (size_t i = 0; i < e.Count(); ++i) {
        if (e.Child(i).Name() == name)
            out.push_back(&e.Child(i));
        Collect(e.Child(i), name, out);
    }
}
// The pointers lead into the parsed tree and are good only as long as the TPackage that owns it.
std::vector<const TXML*> All(const TXML& e, std::string_view name) {
    std::vector<const TXML*> out;
    Collect(e, name, out);
    return out;
}
// The names of the element's children, in order.
std::string Children(const TXML& e) {
    std::string out;
    for (size_t i = 0; i < e.Count(); ++i)
        out += (out.empty() ? "" : " ") + std::string(e.Child(i).Name());
    return out;
}
// Every descendant's name in document order, the run-level markup of a
// paragraph as one line.
void Flatten(const TXML& e, std::string& out) {
    for (size_t i = 0; i < e.Count(); ++i) {
        const TXML& c = e.Child(i);
        out += (out.empty() ? "" : " ") + std::string(c.Name());
        // Field characters carry their type, as in "w:fldChar=separate", so a test can find where
        // a field's result begins and ends by searching the string.
        if (c.Name() == "w:fldChar")
            out += "=" + Attr(c, "w:fldCharType");
        Flatten(c, out);
    }
}

struct TPackage {
    std::map<std::string, std::string> Files;
    std::vector<std::string> Order; // entry order in the archive
    // The context the parts are parsed with. It lives on the heap, so its address stays the same
    // when the package is returned or moved.
    std::unique_ptr<TXMLContext> Xml = std::make_unique<TXMLContext>();
    TXMLRoots Roots;
    std::map<std::string, const TXML*> Trees;

    bool Has(const std::string& name) const { return Files.contains(name); }
    // Parses a part when first asked for and keeps the root's address for later calls, so elements
    // taken from the same part in two calls can be compared by address.
    const TXML& Part(const std::string& name) {
        if (auto it = Trees.find(name); it != Trees.end())
            return *it->second;
        // Indexing adds an empty entry for a name that is not in the package, after which Has()
        // would say yes. Test for a part with Has() before asking for its tree.
        const std::string& bytes = Files[name];
        const TXML& root = LoadXMLBlock(*Xml, std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
                                        name, &Roots);
        Trees[name] = &root;
        return root;
    }
    const TXML& Body() { return Part("word/document.xml").FindChild("w:body"); }
};

class DocxWriterTest : public FormatFileTest {
protected:
    DocxWriterTest() : FormatFileTest("docxw", "") {}

    // The fixture's Docs owns the document, so the reference outlives the call and stays good when
    // further documents are read.
    TDoc& FromRtf(const std::string& rtf) {
        Docs.push_back(std::make_unique<TDoc>(THeadless::Yes));
        TDoc& doc = *Docs.back();
        EXPECT_TRUE(ReadRtfFromMemory(doc, rtf.data(), rtf.size()));
        doc.RebuildSectionRanges();
        return doc;
    }

    // Saving a copy is the default. Tests that look at the modified flag or the caret pass 0 to
    // get an ordinary save.
    static TDocSavingOptions DocxSave(TDoc& doc, uint8_t flags = kSaveCopy) {
        TDocSavingOptions o;
        o.Target = kTargetFile;
        o.Format = kFormatDocx;
        o.Range = doc.MainTextRange();
        o.Flags = flags;
        return o;
    }

    // Saves, unpacks and checks every XML part with xmllint.
    TPackage Save(TDoc& doc, uint8_t flags = kSaveCopy) {
        // The counter has already moved on when Unpack names its folder: 0.docx is unpacked into
        // parts1. It goes up with every save, so parts of different saves do not mix.
        const std::string path = Folder + std::to_string(m_saves++) + ".docx";
        EXPECT_EQ(WriteDocumentToFile(doc, DocxSave(doc, flags), path), kSaveDone);
        return Unpack(path);
    }

    TPackage Unpack(const std::string& path) {
        TPackage p;
        std::ifstream in(path, std::ios::binary);
        std::vector<uint8_t> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        TUnpackedZip zip(image, std::string());
        std::vector<uint8_t> bytes;
        const fs::path parts = Folder + "parts" + std::to_string(m_saves);
        std::string command = "xmllint --noout";
        for (size_t i = 0; i < zip.Count(); ++i) {
            const std::string& name = zip.File(i).Name;
            EXPECT_TRUE(zip.ReadEntry(name, bytes)) << name;
            p.Files[name] = std::string(bytes.begin(), bytes.end());
            // Media files are kept in Files but not written out, as they are not XML.
            if (name.ends_with(".xml") || name.ends_with(".rels")) {
                const fs::path file = parts / name;
                fs::create_directories(file.parent_path());
                std::ofstream(file, std::ios::binary) << p.Files[name];
                // The quotes keep the shell from taking the brackets in "[Content_Types].xml" as a
                // pattern.
                command += " '" + file.string() + "'";
            }
        }
        // The archive's own order, from the central directory offsets.
        std::vector<std::pair<uint32_t, std::string>> offsets;
        // The entries are sorted by the offset of their local headers, which gives the order in
        // which they lie in the file, whatever order the directory lists them in.
        for (size_t i = 0; i < zip.Count(); ++i)
            offsets.emplace_back(zip.File(i).Entry.LocalOffset, zip.File(i).Name);
        std::sort(offsets.begin(), offsets.end());
        for (const auto& [offset, name] : offsets)
            p.Order.push_back(name);
        // Where xmllint is not installed the check is left out and the rest of the test still
        // runs.
        if (std::system("command -v xmllint >/dev/null 2>&1") == 0) {
            EXPECT_EQ(std::system((command + " 2>&1").c_str()), 0) << "xmllint rejected a part";
        }
        return p;
    }

    TDoc& Reopen(const std::string& path) {
        Docs.push_back(std::make_unique<TDoc>(THeadless::Yes));
        TDocOpeningOptions o;
        o.Source = kSourceFile;
        o.Format = kFormatDetect;
        o.FileName = path;
        EXPECT_TRUE(OpenDocument(*Docs.back(), o));
        return *Docs.back();
    }
    // Writes a file of its own. A test that calls both Save and this saves the document twice, so
    // the second save also shows that the first did no harm to the value tested.
    TDoc& SaveAndReopen(TDoc& doc) {
        const std::string path = Folder + std::to_string(m_saves++) + ".docx";
        EXPECT_EQ(WriteDocumentToFile(doc, DocxSave(doc), path), kSaveDone);
        return Reopen(path);
    }

private:
    int m_saves = 0;
};

// The property writers alone, on a state of their own.
struct TDirect {
    // Members are built in the order they are declared: State needs Context, and Root needs the
    // XML context inside State. Moving a declaration would hand one of them an object not yet
    // built.
    explicit TDirect(TDoc& doc) : State(Context, doc), Root(State.Xml, "root") { Context.Doc = &doc; }
    TDocWriteContext Context;
    DocxWriteState State;
    TXML Root;
};

// The scale is a percentage of the 2880 by 1440 twip goal size, equal in both directions: 50 gives
// 1440 by 720 twips.
std::string PictRtf(int32_t scale) {
    return "{\\pict\\pngblip\\picw5080\\pich2540\\picwgoal2880\\pichgoal1440\\picscalex" + std::to_string(scale) +
           "\\picscaley" + std::to_string(scale) + " " + kPngHex + "}";
}

} // namespace

// --- Package, settings and properties -------------------------------------------------

TEST_F(DocxWriterTest, PackageOfADocumentWithoutListsOrPictures) {
    TPackage p = Save(FromRtf(Rtf("\\pard Hello\\par")));
    EXPECT_FALSE(p.Has("word/numbering.xml")) << "no list, no numbering part";
    // Packed as a folder is: sorted without regard to case.
    EXPECT_EQ(p.Order, (std::vector<std::string>{"_rels/.rels", "[Content_Types].xml", "docProps/app.xml",
                                                  "docProps/core.xml", "word/_rels/document.xml.rels",
                                                  "word/document.xml", "word/settings.xml", "word/styles.xml"}));
    const TXML& package = p.Part("_rels/.rels");
    ASSERT_EQ(package.Count(), 3u);
    // The package's relationships count from rId1, those of the document part below from rId0.
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(Attr(package.Child(i), "Id"), "rId" + std::to_string(i + 1));
    EXPECT_EQ(Attr(package.Child(0), "Target"), "word/document.xml");
    const TXML& rels = p.Part("word/_rels/document.xml.rels");
    ASSERT_EQ(rels.Count(), 2u);
    EXPECT_EQ(Attr(rels.Child(0), "Id") + " " + Attr(rels.Child(0), "Target"), "rId0 settings.xml");
    EXPECT_EQ(Attr(rels.Child(1), "Id") + " " + Attr(rels.Child(1), "Target"), "rId1 styles.xml");
    const TXML& types = p.Part("[Content_Types].xml");
    EXPECT_EQ(Children(types), "Default Default Override Override Override Override Override");
    // The declaration has 55 characters; the 56th is the carriage return.
    EXPECT_EQ(p.Files["word/document.xml"].substr(0, 56),
              "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r") << "the header ends in CR alone";
    EXPECT_EQ(p.Part("docProps/app.xml").FindChild("Application").Text(), u"Quillane Word Processor");
}

TEST_F(DocxWriterTest, TwoPicturesOfOneImageAreTwoFilesWithTheirOwnIds) {
    TPackage p = Save(FromRtf(Rtf("\\pard " + PictRtf(100) + PictRtf(100) + "\\par")));
    EXPECT_TRUE(p.Has("word/media/image1.png"));
    EXPECT_TRUE(p.Has("word/media/image2.png"));
    // Equal bytes are not merged: each picture has its own file, relationship and drawing id.
    EXPECT_EQ(p.Files["word/media/image1.png"], p.Files["word/media/image2.png"]);
    const std::vector<const TXML*> blips = All(p.Body(), "a:blip");
    ASSERT_EQ(blips.size(), 2u);
    EXPECT_NE(Attr(*blips[0], "r:embed"), Attr(*blips[1], "r:embed"));
    // Unique drawing ids: duplicates make consumers repair the file.
    const std::vector<const TXML*> ids = All(p.Body(), "wp:docPr");
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(Attr(*ids[0], "id") + " " + Attr(*ids[1], "id"), "1 2");
    // A result of 0 means the list begins with exactly two Default entries before the first
    // Override.
    EXPECT_EQ(Children(p.Part("[Content_Types].xml")).find("Default Default Override"), 0u);
    EXPECT_NE(p.Files["[Content_Types].xml"].find("Extension=\"png\""), std::string::npos);
}

TEST_F(DocxWriterTest, APictureWithoutDataWritesNoEmptyMediaFile) {
    TDoc& doc = FromRtf(Rtf("\\pard " + PictRtf(100) + PictRtf(100) + "\\par"));
    ASSERT_NE(doc.Objects.Get(1), nullptr);
    // Takes the image away but leaves the object and its place in the text. The other picture must
    // still be number 1 in both file name and drawing id, with no drawing left for the empty one.
    doc.Objects.Get(1)->Picture.reset();
    TPackage p = Save(doc);
    EXPECT_TRUE(p.Has("word/media/image1.png"));
    EXPECT_FALSE(p.Has("word/media/image2.png"));
    EXPECT_EQ(All(p.Body(), "w:drawing").size(), 1u);
    EXPECT_EQ(Attr(*All(p.Body(), "wp:docPr").at(0), "id"), "1");
}

TEST_F(DocxWriterTest, ARelationshipTargetUsedTwiceInOnePartKeepsItsId) {
    TDoc& doc = FromRtf(Rtf("\\pard x\\par"));
    TDirect d(doc);
    TXML& part = NewDocxRoot(d.State, "w:hdr", "word/header1.xml");
    // Ids are looked up by target within one part. The second call finds the first entry and
    // returns rId0 again; the external one is not matched against it although the target text is
    // the same.
    const std::string first = AddDocxRelationship(part, "t", "media/image1.png", false, d.State);
    const std::string again = AddDocxRelationship(part, "t", "media/image1.png", false, d.State);
    const std::string external = AddDocxRelationship(part, "t", "media/image1.png", true, d.State);
    EXPECT_EQ(first, "rId0");
    EXPECT_EQ(again, "rId0");
    EXPECT_EQ(external, "rId1") << "an external target always takes a new id";
    // Relationships are held by the address of the part's root element. The file name comes from
    // the part's own: word/header1.xml gives word/_rels/header1.xml.rels.
    EXPECT_EQ(std::string(d.State.Relationships[&part]->FileName()), "word/_rels/header1.xml.rels");
}

TEST_F(DocxWriterTest, CorePropertiesLeaveOutWhatAddsNothing) {
    // The last saver is written when it differs from the author, and the time of change when the
    // document was ever saved. So Ann and Ann, saved, gives a time and no name; Ann and Bob, not
    // saved, gives a name and no time.
    struct TCase {
        const char* Author;
        const char* LastSavedBy;
        bool Saved;
        bool LastModifiedBy, Modified;
    } cases[] = {
        {"Ann", "Ann", true, false, true},
        {"Ann", "Bob", false, true, false},
        {"", "Bob", true, true, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Author) + "/" + c.LastSavedBy);
        TDoc& doc = FromRtf(Rtf("\\pard x\\par"));
        doc.Props.Author = c.Author;
        doc.Props.LastSavedBy = c.LastSavedBy;
        doc.Props.Created = EncodeDate(2020, 1, 2);
        // Zero stands for a document that was never saved.
        doc.Props.Saved = c.Saved ? EncodeDate(2021, 3, 4) : 0;
        TPackage p = Save(doc);
        const TXML& core = p.Part("docProps/core.xml");
        // A search that finds nothing returns the one shared empty element, so comparing addresses
        // tells whether the child is there. The tests below use the same check throughout.
        EXPECT_EQ(&core.FindChild("cp:lastModifiedBy") != &EmptyXMLElement(), c.LastModifiedBy);
        EXPECT_EQ(&core.FindChild("dcterms:modified") != &EmptyXMLElement(), c.Modified);
        // An empty author leaves out the creator element altogether.
        EXPECT_EQ(&core.FindChild("dc:creator") != &EmptyXMLElement(), std::string(c.Author) != "");
        EXPECT_EQ(Attr(core.FindChild("dcterms:created"), "xsi:type"), "dcterms:W3CDTF");
    }
}

// The stored times are local; the package says UTC ("Z") and must mean it.
TEST_F(DocxWriterTest, CoreTimesAreWrittenInUtcAndReadBackLocal) {
    const char* old = std::getenv("TZ");
    // The value is copied because setenv may make the pointer from getenv invalid.
    const std::string saved = old ? old : "";
    ::setenv("TZ", "America/New_York", 1);
    ::tzset();
    TDoc& doc = FromRtf(Rtf("\\pard x\\par"));
    TDateParts local;
    local.Year = 2024, local.Month = 5, local.Day = 1, local.Hour = 10, local.Minute = 20, local.Second = 30;
    ASSERT_TRUE(TryEncodeDateTime(local, doc.Props.Created));
    TPackage p = Save(doc);
    // On 1 May New York keeps daylight time, four hours behind UTC, so 10:20:30 local becomes
    // 14:20:30Z.
    EXPECT_EQ(p.Part("docProps/core.xml").FindChild("dcterms:created").Text(), u"2024-05-01T14:20:30Z");
    TDoc& back = SaveAndReopen(doc);
    // The reader must turn the time back to local with the same zone, so the zone is restored
    // after this.
    EXPECT_DOUBLE_EQ(back.Props.Created, doc.Props.Created);
    // A variable that was not set is removed again and not set to "", since an empty TZ is not the
    // same as none. The zone belongs to the whole process, so later tests depend on this.
    if (old)
        ::setenv("TZ", saved.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

TEST_F(DocxWriterTest, ZoomModesAndTheirReading) {
    // Whole page and two pages are both written as "fullPage", so two pages comes back as whole
    // page. The other modes survive the trip.
    struct TCase {
        uint8_t Kind;
        const char* Written;
        uint8_t Read;
    } cases[] = {
        {kZoomPercent, "none", kZoomPercent},
        {kZoomPageWidth, "bestFit", kZoomPageWidth},
        {kZoomTextWidth, "textFit", kZoomTextWidth},
        {kZoomWholePage, "fullPage", kZoomWholePage},
        {kZoomTwoPages, "fullPage", kZoomWholePage},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Written);
        TDoc& doc = FromRtf(Rtf("\\pard x\\par"));
        doc.ZoomKind = c.Kind;
        doc.Zoom = 130;
        TPackage p = Save(doc);
        const TXML& zoom = p.Part("word/settings.xml").FindChild("w:zoom");
        EXPECT_EQ(Attr(zoom, "w:val"), c.Written);
        // The percentage is written in every mode, also where the zoom follows the window.
        EXPECT_EQ(Attr(zoom, "w:percent"), "130");
        EXPECT_EQ(SaveAndReopen(doc).ZoomKind, c.Read);
    }
}

TEST_F(DocxWriterTest, CaretExtensionsOnlyAwayFromTheStart) {
    // Options are shared by the whole process, so the old value is put back at the end.
    const bool savedOption = Options().LoadSave.SaveCaretPos;
    Options().LoadSave.SaveCaretPos = true;
    // Paragraph and offset are each left out when zero: at 1:3 both are written, at 0:2 the offset
    // alone, at the start neither. Saving a copy writes neither, wherever the caret is.
    struct TCase {
        TTextPos Caret;
        uint8_t Flags;
        bool Par, Char;
    } cases[] = {
        {{0, 0, 0, 0}, 0, false, false},
        {{1, 3, 0, 0}, 0, true, true},
        {{0, 2, 0, 0}, 0, false, true},
        {{1, 3, 0, 0}, kSaveCopy, false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.Caret.Par) + ":" + std::to_string(c.Caret.Offset));
        TDoc& doc = FromRtf(Rtf("\\pard one\\par two three\\par"));
        doc.Caret = c.Caret;
        // The selection is collapsed onto the caret so that the two agree.
        doc.Selection.SetSingle(c.Caret.Par, c.Caret.Offset, c.Caret.Par, c.Caret.Offset);
        TPackage p = Save(doc, c.Flags);
        const TXML& app = p.Part("docProps/app.xml");
        EXPECT_EQ(&app.FindChild("qwp:caretPosPar") != &EmptyXMLElement(), c.Par);
        EXPECT_EQ(&app.FindChild("qwp:caretPosChar") != &EmptyXMLElement(), c.Char);
    }
    Options().LoadSave.SaveCaretPos = savedOption;
}

// --- Formats ----------------------------------------------------------------------------

TEST_F(DocxWriterTest, ParagraphPropertiesAsAttributes) {
    // The sign and a second slot choose the form. A first indent of -360 is a hanging indent of
    // 360. Line spacing 240 alone is "auto"; with the multiple slot at 0, 300 is "atLeast" and
    // -300 is "exact" with its sign dropped. Automatic space is written as 280 together with the
    // autospacing flag.
    struct TCase {
        std::vector<std::pair<int, int32_t>> Slots;
        const char* Element;
        std::vector<std::pair<const char*, const char*>> Attributes; // "<none>" for absent
    } cases[] = {
        {{{kParFirstIndent, -360}}, "w:ind", {{"w:hanging", "360"}, {"w:firstLine", "<none>"}}},
        {{{kParLeftIndent, 720}}, "w:ind", {{"w:left", "720"}, {"w:hanging", "<none>"}, {"w:right", "<none>"}}},
        {{{kParSpaceBefore, kAutoParSpace}}, "w:spacing", {{"w:before", "280"}, {"w:beforeAutospacing", "1"}}},
        {{{kParSpaceAfter, 120}}, "w:spacing", {{"w:after", "120"}, {"w:afterAutospacing", "0"}}},
        {{{kParLineSpacing, 240}}, "w:spacing", {{"w:line", "240"}, {"w:lineRule", "auto"}}},
        {{{kParLineSpacing, -300}, {kParLineSpacingMultiple, 0}}, "w:spacing", {{"w:line", "300"}, {"w:lineRule", "exact"}}},
        {{{kParLineSpacing, 300}, {kParLineSpacingMultiple, 0}}, "w:spacing", {{"w:line", "300"}, {"w:lineRule", "atLeast"}}},
        {{{kParList, kNoAutoList}}, "w:numPr", {}},
    };
    TDoc& doc = FromRtf(Rtf("\\pard x\\par"));
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Element);
        // A new state and root for each case, so what an earlier case wrote cannot be found by a
        // later one.
        TDirect d(doc);
        TParFormat f;
        // Clears every slot; a slot that is not set writes nothing, as the end of this test shows.
        // The elements found therefore come from the slots of the case.
        ResetParFormat(f);
        for (const auto& [slot, value] : c.Slots)
            f[slot] = value;
        TXML* pPr = WriteDocxParProps(f, d.Root, d.State);
        ASSERT_NE(pPr, nullptr);
        const TXML& e = pPr->FindChild(c.Element);
        ASSERT_NE(&e, &EmptyXMLElement()) << Children(*pPr);
        // For w:numPr the list is empty: the check above, that the element exists, is the whole
        // test.
        for (const auto& [name, value] : c.Attributes)
            EXPECT_EQ(Attr(e, name), value) << name;
    }
    TDirect d(doc);
    TParFormat none;
    ResetParFormat(none);
    // The writer returns null and adds no child, so no empty w:pPr gets into the file. A caller
    // must be ready for the null.
    EXPECT_EQ(WriteDocxParProps(none, d.Root, d.State), nullptr);
    EXPECT_EQ(d.Root.Count(), 0u) << "nothing for a format without a slot";
}

TEST_F(DocxWriterTest, AutomaticSpaceBeforeReadsBackAsAutomatic) {
    TDoc& doc = FromRtf(Rtf("\\pard x\\par"));
    doc.Par(0).Format[kParSpaceBefore] = kAutoParSpace;
    // The file holds both 280 and the automatic flag; the reader has to let the flag win, or the
    // paragraph would come back with a fixed space.
    EXPECT_EQ(SaveAndReopen(doc).Par(0).Format[kParSpaceBefore], kAutoParSpace);
}

TEST_F(DocxWriterTest, TabStopsClearTheStylesAndSkipItsOwn) {
    // The style has stops at 720 and 1440, the paragraph at 1440 and 2880. The difference is
    // written: 720 is cleared, 1440 is inherited, and 2880 is added with its hyphen leader.
    TDoc& doc = FromRtf(Rtf("\\pard\\s1\\tx1440\\tlhyph\\tx2880 a\\tab b\\par",
                            "{\\s1\\tx720\\tx1440 Tabbed;}"));
    TPackage p = Save(doc);
    const TXML& tabs = p.Body().FindChild("w:p").FindChild("w:pPr").FindChild("w:tabs");
    ASSERT_EQ(tabs.Count(), 2u) << "the stop the style has identically is not written";
    EXPECT_EQ(Attr(tabs.Child(0), "w:val") + " " + Attr(tabs.Child(0), "w:pos"), "clear 720");
    EXPECT_EQ(Attr(tabs.Child(1), "w:pos") + " " + Attr(tabs.Child(1), "w:leader"), "2880 hyphen");
    TDoc& back = SaveAndReopen(doc);
    EXPECT_EQ(back.Par(0).Format[kParTabTable], doc.Par(0).Format[kParTabTable]) << "the same stops read back";
}

TEST_F(DocxWriterTest, StyleIdsFromNamesAndForCollisions) {
    // Both heading names shrink to "Heading1" once space and hyphen are dropped, and "***" leaves
    // nothing at all. Working from the end, \\s3 gets the made-up "Style0", \\s2 takes "Heading1",
    // and \\s1 finds that taken and becomes "Style1". The list is still written in style order.
    TPackage p = Save(FromRtf(Rtf("\\pard x\\par", "{\\s1 Heading 1;}{\\s2 Heading-1;}{\\s3 ***;}")));
    std::vector<std::string> ids;
    for (const TXML* style : All(p.Part("word/styles.xml"), "w:style"))
        ids.push_back(Attr(*style, "w:styleId"));
    EXPECT_EQ(ids, (std::vector<std::string>{"Normal", "Style1", "Heading1", "Style0"}))
        << "ids are given from the last style: the later \"Heading-1\" takes \"Heading1\"";
}

TEST_F(DocxWriterTest, RunProperties) {
    // Colours are stored with red in the low byte, so 0x0000FF is written as "FF0000". A highlight
    // that is no named colour takes a near name and keeps its exact value beside it: 0x00FE00 is
    // "green" with 65024. Vertical offsets are doubled, as the file counts in half-points: -3
    // gives "-6". Bold on needs no value, bold off is an explicit "0".
    struct TCase {
        int Slot;
        int32_t Value;
        const char* Element;
        const char* Val;
        const char* Hilite; // the exact colour kept beside the named one, or null
    } cases[] = {
        {kCharHighlight, 0x00FF00, "w:highlight", "green", nullptr},
        {kCharHighlight, 0x00FE00, "w:highlight", "green", "65024"},
        {kCharHighlight, static_cast<int32_t>(0xFF000000u), "w:highlight", "none", nullptr},
        {kCharColor, 0x0000FF, "w:color", "FF0000", nullptr},
        {kCharColor, static_cast<int32_t>(0xFF000000u), "w:color", "auto", nullptr},
        {kCharBold, 0, "w:b", "0", nullptr},
        {kCharBold, 1, "w:b", "<none>", nullptr},
        {kCharVerticalOffset, -3, "w:position", "-6", nullptr},
        {kCharLanguage, kLangNoProof, "w:noProof", "1", nullptr},
        {kCharLanguage, 0x0409, "w:lang", "en-US", nullptr},
        {kCharUnderline, 43, "w:u", "wavyDouble", nullptr},
        {kCharScript, 1, "w:vertAlign", "superscript", nullptr},
    };
    TDoc& doc = FromRtf(Rtf("\\pard x\\par"));
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Element) + " " + std::to_string(c.Value));
        TDirect d(doc);
        TCharFormat f;
        ResetCharFormat(f);
        f[c.Slot] = c.Value;
        WriteDocxRunProps(f, d.Root, d.State);
        const TXML& rPr = d.Root.FindChild("w:rPr");
        EXPECT_EQ(Attr(rPr.FindChild(c.Element), "w:val"), c.Val);
        const TXML& exact = rPr.FindChild("qwp:hilite");
        // The exact colour appears just where the name alone would lose something, so its absence
        // is checked as well.
        EXPECT_EQ(&exact != &EmptyXMLElement(), c.Hilite != nullptr);
        if (c.Hilite) {
            EXPECT_TRUE(exact.ExtensionComment());
            EXPECT_EQ(Narrow(exact.Text()), c.Hilite);
        }
    }
}

TEST_F(DocxWriterTest, PropertyChildrenComeInSchemaOrder) {
    TDoc& doc = FromRtf(Rtf("\\pard x\\par", "{\\s1 Other;}"));
    TDirect d(doc);
    // Both formats below refer to style 1, so the styles are prepared before they are written. The
    // other tests that call the property writers directly set no style slot and do without this.
    PrepareDocxStyles(d.State);
    TCharFormat chars;
    ResetCharFormat(chars);
    // The slots are set in another order than the schema's, which puts bold before size and the
    // style reference first.
    chars[kCharSize] = 30;
    chars[kCharBold] = 1;
    chars[kCharStyle] = 1;
    chars[kCharUnderline] = 1;
    chars[kCharHighlight] = 0x00FFFF;
    chars[kCharScript] = 2;
    WriteDocxRunProps(chars, d.Root, d.State);
    EXPECT_EQ(Children(d.Root.FindChild("w:rPr")), "w:rStyle w:b w:sz w:highlight w:u w:vertAlign");
    TParFormat pars;
    ResetParFormat(pars);
    pars[kParAlignment] = 1;
    pars[kParLeftIndent] = 100;
    pars[kParSpaceAfter] = 100;
    pars[kParKeepWithNext] = 1;
    pars[kParStyle] = 1;
    TXML* pPr = WriteDocxParProps(pars, d.Root, d.State);
    ASSERT_NE(pPr, nullptr);
    // As for runs, a sequence fixed by the schema: the style first, alignment after spacing and
    // indents.
    EXPECT_EQ(Children(*pPr), "w:pStyle w:keepNext w:spacing w:ind w:jc");
}

TEST_F(DocxWriterTest, ToggledStylePropertiesAgainstTheirBase) {
    TPackage p = Save(FromRtf(Rtf("\\pard x\\par", "{\\s1\\b Strong;}{\\s2\\b\\sbasedon1 Bolder;}"
                                                    "{\\s3\\b0\\sbasedon1 Plain;}")));
    std::map<std::string, const TXML*> styles;
    for (const TXML* style : All(p.Part("word/styles.xml"), "w:style"))
        styles[Attr(*style, "w:styleId")] = style;
    // Three styles and Normal. The count comes first because indexing the map with a missing id
    // would give a null pointer in the lines below.
    ASSERT_EQ(styles.size(), 4u);
    EXPECT_EQ(Attr(styles["Strong"]->FindChild("w:rPr").FindChild("w:b"), "w:val"), "<none>");
    EXPECT_EQ(&styles["Bolder"]->FindChild("w:rPr").FindChild("w:b"), &EmptyXMLElement())
        << "bold like its base: a toggle would turn it off";
    // Plain differs from its bold base, so bold off must be stated; leaving it out would inherit
    // the bold.
    EXPECT_EQ(Attr(styles["Plain"]->FindChild("w:rPr").FindChild("w:b"), "w:val"), "0");
    EXPECT_EQ(Attr(styles["Bolder"]->FindChild("w:basedOn"), "w:val"), "Strong");
    EXPECT_EQ(Attr(*styles["Normal"], "w:default"), "1");
    EXPECT_EQ(Attr(*styles["Strong"], "w:default"), "<none>");
}

TEST_F(DocxWriterTest, NumberingLevelTextAndIds) {
    TDoc& doc = FromRtf(Rtf("\\pard one\\par two\\par"));
    TPackage plain = Save(doc);
    EXPECT_FALSE(plain.Has("word/numbering.xml"));
    auto list = std::make_unique<TAutoList>();
    // Characters of value 0 and 1 stand for the numbers of levels 0 and 1. The file counts from
    // one, so they become %1 and %2. The string is built from a list of characters because a plain
    // literal would end at the leading zero character.
    list->Levels[1].LevelText = std::u16string{u'\0', u'.', u'\1', u'.'};
    list->Levels[1].NumberFormat = 2;
    list->Levels[1].StartNumber = 4;
    // The document takes the list over; from here on it is referred to by its handle.
    const TAutoListHandle handle = doc.Lists.Add(std::move(list));
    doc.Par(1).Format[kParList] = handle;
    doc.Par(1).Format[kParListLevel] = 1;
    // The same document again, now with a list in use: the numbering part appears where the first
    // save had none.
    TPackage p = Save(doc);
    ASSERT_TRUE(p.Has("word/numbering.xml"));
    const TXML& numbering = p.Part("word/numbering.xml");
    const TXML& lvl = numbering.FindChild("w:abstractNum").FindChildWithAttribute("w:lvl", "w:ilvl", u"1");
    EXPECT_EQ(Attr(lvl.FindChild("w:lvlText"), "w:val"), "%1.%2.");
    EXPECT_EQ(Attr(lvl.FindChild("w:numFmt"), "w:val"), "lowerRoman");
    EXPECT_EQ(Attr(lvl.FindChild("w:start"), "w:val"), "4");
    // Numbers start at 1, because in WordprocessingML a w:numId of 0 means no list.
    EXPECT_EQ(Attr(numbering.FindChild("w:num"), "w:numId"), "1");
    const TXML& numPr = All(p.Body(), "w:p")[1]->FindChild("w:pPr").FindChild("w:numPr");
    EXPECT_EQ(Attr(numPr.FindChild("w:numId"), "w:val"), "1");
    EXPECT_EQ(Attr(numPr.FindChild("w:ilvl"), "w:val"), "1");
    // Without this relationship a reader would not find the part, even though it is in the
    // package.
    EXPECT_NE(p.Files["word/_rels/document.xml.rels"].find("numbering.xml"), std::string::npos);
}

// --- Body --------------------------------------------------------------------------------

TEST_F(DocxWriterTest, ABoldWordIsThreeRunsAndABoldStyleWritesNoBold) {
    TPackage p = Save(FromRtf(Rtf("\\pard plain {\\b bold} plain\\par\\pard\\s1\\b all bold\\par",
                                  "{\\s1\\b Strong;}")));
    const std::vector<const TXML*> pars = All(p.Body(), "w:p");
    ASSERT_GE(pars.size(), 2u);
    const std::vector<const TXML*> runs = All(*pars[0], "w:r");
    ASSERT_EQ(runs.size(), 3u);
    std::string bold;
    // One letter for each run, B where the run has its own bold element, so a failure shows the
    // whole pattern at once.
    for (const TXML* r : runs)
        bold += &r->FindChild("w:rPr").FindChild("w:b") != &EmptyXMLElement() ? "B" : "-";
    EXPECT_EQ(bold, "-B-");
    EXPECT_EQ(Narrow(runs[1]->FindChild("w:t").Text()), "bold");
    // The bold comes from the paragraph's style. Writing it on the run too would repeat what the
    // style already gives.
    EXPECT_TRUE(All(*pars[1], "w:b").empty());
}

TEST_F(DocxWriterTest, GreekTextIsWrittenAsUnicode) {
    // With the Greek character set of font 1, the bytes e1, e2 and e3 are alpha, beta and gamma.
    // The expected string holds the same letters in UTF-8.
    TPackage p = Save(FromRtf(Rtf("\\pard\\f1 \\'e1\\'e2\\'e3\\par")));
    EXPECT_EQ(Narrow(All(p.Body(), "w:t").at(0)->Text()), "\xce\xb1\xce\xb2\xce\xb3");
}

TEST_F(DocxWriterTest, FieldsBookmarksAndTheFinalSection) {
    TPackage p = Save(FromRtf(Rtf("\\pard {\\field{\\*\\fldinst HYPERLINK \"http://example.com/\"}{\\fldrslt a\\tab b}}"
                                  "\\par\\pard {\\*\\bkmkstart here}marked{\\*\\bkmkend here}\\par\\pard last\\par")));
    const TXML& body = p.Body();
    const std::vector<const TXML*> pars = All(body, "w:p");
    ASSERT_EQ(pars.size(), 4u) << "with the document's final empty paragraph";
    std::string link;
    Flatten(*pars[0], link);
    // The tab must lie between the separator and the end mark. That shows the field's result was
    // written as ordinary runs inside the field, with the tab as an element of its own.
    const size_t separate = link.find("fldChar=separate");
    const size_t tab = link.find("w:tab");
    const size_t end = link.find("fldChar=end");
    ASSERT_NE(separate, std::string::npos) << link;
    EXPECT_LT(separate, tab) << link;
    EXPECT_LT(tab, end) << link;
    EXPECT_EQ(All(body, "w:hyperlink").size(), 0u) << "every field is a complex field";
    EXPECT_EQ(Narrow(All(*pars[0], "w:instrText").at(0)->Text()), " HYPERLINK \"http://example.com/\" ");

    std::string children = Children(*pars[1]);
    // Cut off at the bookmark's start so that paragraph properties before it do not matter. The
    // bookmark must enclose exactly the one run.
    EXPECT_EQ(children.substr(children.find("w:bookmarkStart")), "w:bookmarkStart w:r w:bookmarkEnd");
    EXPECT_EQ(Attr(pars[1]->FindChild("w:bookmarkStart"), "w:name"), "here");

    EXPECT_EQ(body.Child(body.Count() - 1).Name(), "w:sectPr") << "the final section is the body's last child";
    // The last paragraph must not carry section properties as well, or the file would have one
    // section too many.
    EXPECT_EQ(&pars[3]->FindChild("w:pPr").FindChild("w:sectPr"), &EmptyXMLElement());
    const TXML& sectPr = body.Child(body.Count() - 1);
    // The RTF gives no page size, so this is the default width: 12240 twips, or 8.5 inches.
    EXPECT_EQ(Attr(sectPr.FindChild("w:pgSz"), "w:w"), "12240");
}

TEST_F(DocxWriterTest, SectionBreaksHeadersAndFooters) {
    TDoc& doc = FromRtf(Rtf("\\pard one\\sect\\sbknone\\pard two\\par"
                            "{\\header \\pard Top\\par}{\\footer \\pard Bottom\\par}"));
    TPackage p = Save(doc);
    const TXML& body = p.Body();
    // WordprocessingML keeps the properties of every section but the last in the last paragraph of
    // that section, here "one".
    const TXML& inner = All(body, "w:p").at(0)->FindChild("w:pPr").FindChild("w:sectPr");
    ASSERT_NE(&inner, &EmptyXMLElement()) << "the break's section ends its paragraph";
    const TXML& last = body.Child(body.Count() - 1);
    ASSERT_EQ(last.Name(), "w:sectPr");
    // Schema order: the references first.
    EXPECT_EQ(Children(last).substr(0, 17), "w:headerReference");
    // The type belongs to the section that starts at the break, so \\sbknone shows up in the last
    // section and not in the first.
    EXPECT_EQ(Attr(last.FindChild("w:type"), "w:val"), "continuous");
    // The names are gathered into one string so that a failed check prints all header and footer
    // parts found.
    std::string found;
    for (const auto& [name, bytes] : p.Files)
        if (name.starts_with("word/header") || name.starts_with("word/footer"))
            found += name + " ";
    EXPECT_NE(found.find("word/header1.xml"), std::string::npos) << found;
    EXPECT_NE(found.find("word/footer1.xml"), std::string::npos) << found;
    EXPECT_EQ(Narrow(All(p.Part("word/header1.xml"), "w:t").at(0)->Text()), "Top");
}

TEST_F(DocxWriterTest, FootnotesPartAndSettings) {
    TPackage p = Save(FromRtf(Rtf("\\pard Text{\\super\\chftn}{\\footnote\\pard{\\super\\chftn} The note.}\\par")));
    ASSERT_TRUE(p.Has("word/footnotes.xml"));
    const TXML& notes = p.Part("word/footnotes.xml");
    std::vector<std::string> ids;
    for (const TXML* note : All(notes, "w:footnote"))
        ids.push_back(Attr(*note, "w:id"));
    // Ids 0 and 1 go to the two separators, so the document's first note is 2, and the reference
    // in the body must say 2 as well.
    EXPECT_EQ(ids, (std::vector<std::string>{"0", "1", "2"}));
    EXPECT_EQ(Attr(notes.Child(0), "w:type"), "separator");
    EXPECT_EQ(Attr(notes.Child(1), "w:type"), "continuationSeparator");
    const TXML& settings = p.Part("word/settings.xml").FindChild("w:footnotePr");
    // The settings list the two separators by the same ids, and no real note.
    ASSERT_EQ(settings.Count(), 2u);
    EXPECT_EQ(Attr(settings.Child(0), "w:id") + Attr(settings.Child(1), "w:id"), "01");
    EXPECT_EQ(All(notes.Child(2), "w:footnoteRef").size(), 1u) << "the note mark in the note's text";
    const std::vector<const TXML*> refs = All(p.Body(), "w:footnoteReference");
    ASSERT_EQ(refs.size(), 1u);
    EXPECT_EQ(Attr(*refs[0], "w:id"), "2");
    // The mark here is an automatic number, so the attribute for a custom mark must be absent.
    EXPECT_EQ(Attr(*refs[0], "w:customMarkFollows"), "<none>");
    // The reference's run takes the temporary reference style, which the
    // document does not keep.
    EXPECT_NE(p.Files["word/styles.xml"].find("Footnote Reference"), std::string::npos);
}

TEST_F(DocxWriterTest, ACustomNoteMarkFollowsItsReference) {
    TDoc& doc = FromRtf(Rtf("\\pard Text*{\\footnote\\pard Custom.}\\par"));
    // The reference encloses its mark, as editing makes it.
    TPar& par = doc.Par(0);
    TObjectHandle reference = kNoObject;
    // Handles start at 1 and a slot may be empty, so each is tested before use.
    for (TObjectHandle h = 1; h < doc.Fields.End(); ++h)
        if (doc.Fields.Get(h) && doc.Fields.Get(h)->Kind == kFieldNoteReference)
            reference = h;
    ASSERT_NE(reference, kNoObject);
    // The paragraph is rebuilt from nothing: text, start of the reference, its mark, end of the
    // reference, then the paragraph end, which has to be the last record.
    par.Stream.SetSize(0);
    par.Stream.Append("Text", 4);
    AppendObjectRecord(par.Stream, kItemRangeStart, reference);
    par.Stream.Append("*", 1);
    AppendObjectRecord(par.Stream, kItemRangeEnd, reference);
    AppendObjectRecord(par.Stream, kItemSpecialChar, kCodeParEnd);
    // The stream was changed directly, so the paragraph is told and the document's marks are
    // flagged as stale. Otherwise the save could work from what was known about the old stream.
    par.StreamChanged();
    doc.SetFlag(kFlagMarksStale, true);
    // Taken before saving, because the writer adds note reference styles for the time of the save
    // and must remove them again.
    const int32_t styles = doc.Styles->Count();
    TPackage p = Save(doc);
    EXPECT_EQ(doc.Styles->Count(), styles) << "the temporary styles are gone again";
    const std::vector<const TXML*> refs = All(p.Body(), "w:footnoteReference");
    ASSERT_EQ(refs.size(), 1u);
    EXPECT_EQ(Attr(*refs[0], "w:customMarkFollows"), "1");
    std::string run;
    for (const TXML* r : All(p.Body(), "w:r"))
        if (&r->FindChild("w:footnoteReference") != &EmptyXMLElement())
            run = Children(*r) + " " + Narrow(r->FindChild("w:t").Text());
    // Mark and reference share one run, with the mark after the reference. In a separate run it
    // would no longer be tied to the note.
    EXPECT_EQ(run, "w:rPr w:footnoteReference w:t *");
}

TEST_F(DocxWriterTest, PictureExtentInEmu) {
    TPackage p = Save(FromRtf(Rtf("\\pard " + PictRtf(50) + "\\par")));
    const TXML& extent = p.Body().FindChild("w:p").FindChild("w:r").FindChild("w:drawing").FindChild("wp:inline")
                             .FindChild("wp:extent");
    // A twip is 635 EMU. At half size the picture is 1440 by 720 twips, which gives 914400 by
    // 457200.
    EXPECT_EQ(Attr(extent, "cx") + " " + Attr(extent, "cy"), "914400 457200");
}

// --- Failures ------------------------------------------------------------------------------

TEST_F(DocxWriterTest, AFailedWriteLeavesThePreviousFileAndTheDocumentModified) {
    const std::string path = Folder + "kept.docx";
    const std::string old = "the previous file";
    std::ofstream(path, std::ios::binary) << old;
    TDoc& doc = FromRtf(Rtf("\\pard new text\\par"));
    doc.SetModified(true);
    // Imitates a disk that fills up: the write at offset 0 takes 100 bytes and fails, and any
    // later one takes none. So the failure comes after some output has been produced, the case in
    // which the old file could be damaged.
    OutputWriteHooks().Fault = [](int64_t offset, int32_t, int32_t& written, int& error) {
        written = offset == 0 ? 100 : 0;
        error = ENOSPC;
        return true;
    };
    // Flags of 0 make this an ordinary save, which would clear the modified flag if it succeeded.
    EXPECT_EQ(WriteDocumentToFile(doc, DocxSave(doc, 0), path), kSaveFailed);
    // The hook is global; it is removed at once so that no later write fails by it.
    OutputWriteHooks() = {};
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), old);
    EXPECT_TRUE(doc.Modified);
    EXPECT_FALSE(Shown.empty()) << "the save driver reports the write error";
}

TEST_F(DocxWriterTest, AReadOnlyTargetLeavesThePreviousFile) {
    struct TCase {
        const char* What;
        bool Folder; // else the file itself is read-only
    } cases[] = {{"a read-only file", false}, {"a read-only folder", true}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        // The superuser may write into a read-only folder, so that case cannot fail as expected.
        // The read-only file is still tried, and there the refusal cannot come from the system's
        // permission check alone.
        if (c.Folder && ::geteuid() == 0) {
            std::printf("note: folder modes do not bind the superuser; %s is not tried\n", c.What);
            continue;
        }
        const std::string folder = Folder + (c.Folder ? "ro-folder/" : "ro-file/");
        fs::create_directories(folder);
        const std::string path = folder + "kept.docx";
        // The file is created before the mode is changed, as a read-only folder would not accept
        // it. After the save both modes are set back, whichever was changed, so that the folder
        // can be deleted.
        std::ofstream(path, std::ios::binary) << "old";
        ::chmod(c.Folder ? folder.c_str() : path.c_str(), c.Folder ? 0555 : 0444);
        TDoc& doc = FromRtf(Rtf("\\pard new\\par"));
        doc.SetModified(true);
        EXPECT_EQ(WriteDocumentToFile(doc, DocxSave(doc, 0), path), kSaveFailed);
        ::chmod(folder.c_str(), 0755);
        ::chmod(path.c_str(), 0644);
        std::ifstream in(path, std::ios::binary);
        EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), "old");
        EXPECT_TRUE(doc.Modified);
    }
}

// --- The body, written a paragraph at a time --------------------------------------------

// The parts of a varied document byte for byte as the writer wrote them when
// it built the whole body as one tree: notes, header and footer written in
// the middle of a paragraph, fields, a bookmark, a picture, escapes, spaces
// to preserve, two sections.
TEST_F(DocxWriterTest, AVariedDocumentIsWrittenByteForByte) {
    const std::string folder = QUL_TEST_DATA "/docx-golden/";
    TPackage p = Save(Reopen(folder + "varied.rtf"));
    // Parts that hold times or settings are not compared. For these five, even a changed attribute
    // order or a space is a failure, so a wanted change in the output needs new golden files.
    for (const char* part : {"document", "footnotes", "header1", "footer1", "styles"}) {
        SCOPED_TRACE(part);
        std::ifstream golden(folder + "varied/" + part + ".xml", std::ios::binary);
        // A missing file must stop the test here; read as an empty string it would give a
        // misleading difference.
        ASSERT_TRUE(golden.good());
        const std::string expected((std::istreambuf_iterator<char>(golden)), std::istreambuf_iterator<char>());
        EXPECT_EQ(p.Files[std::string("word/") + part + ".xml"], expected);
    }
}

// A body of several megabytes is joined from blocks: no paragraph is lost,
// doubled or moved at a block's edge, and the final section still ends it.
TEST_F(DocxWriterTest, ALongBodyKeepsEveryParagraphInOrder) {
    constexpr int kParagraphs = 12000;
    std::string body;
    // Every seventh paragraph is bold and so has more markup, which makes the paragraphs differ in
    // length.
    for (int i = 0; i < kParagraphs; ++i)
        body += "\\pard " + std::string(i % 7 == 0 ? "{\\b " : "{") + "Paragraph " + std::to_string(i) + "}\\par\n";
    TPackage p = Save(FromRtf(Rtf(body)));
    // More than 3145728 bytes. A more compact output that fell below this would no longer test the
    // joining of blocks, so the size is required and not just expected.
    ASSERT_GT(p.Files["word/document.xml"].size(), size_t{3} << 20) << "long enough for several blocks";
    const TXML& b = p.Body();
    const std::vector<const TXML*> pars = All(b, "w:p");
    ASSERT_EQ(pars.size(), static_cast<size_t>(kParagraphs) + 1) << "with the document's final empty paragraph";
    for (int i = 0; i < kParagraphs; ++i) {
        const std::vector<const TXML*> texts = All(*pars[static_cast<size_t>(i)], "w:t");
        // ASSERT stops at the first wrong paragraph; one lost paragraph would otherwise report an
        // error for each one after it.
        ASSERT_EQ(texts.size(), 1u) << i;
        ASSERT_EQ(Narrow(texts[0]->Text()), "Paragraph " + std::to_string(i));
    }
    EXPECT_EQ(b.Child(b.Count() - 1).Name(), "w:sectPr");
}
