// The eBook export on small documents built from RTF: each book is written,
// unpacked, and its package document, navigation map and content files are
// read back with our XML module (and checked by xmllint where it is
// installed).
#include "document/DocObjects.h"
#include "document/Document.h"
#include "document/Pagination.h"
#include "editing/ListNumbers.h"
#include "editing/Operations.h"
#include "files/RtfReader.h"
#include "formats/BatConv.h"
#include "formats/XML.h"
#include "formats/Zip.h"
#include "formats/ebook/Ebook.h"
#include "formats/ebook/EbookEmbed.h"
#include "formats/ebook/EbookForm.h"
#include "formats/ebook/EbookPass.h"
#include "formats/ebook/EbookPgMarg.h"
#include "foundation/base/Arithmetic.h"
#include "foundation/dialogs/ExtDialogs.h"
#include "foundation/dialogs/StrEdit.h"
#include "foundation/drawing/Colors.h"
#include "foundation/drawing/FontManager.h"
#include "foundation/pictures/Jpeg.h"
#include "foundation/pictures/Png.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/system/ProgramLocation.h"
#include "foundation/text/TextUtils.h"
#include "foundation/ui/MessageBoxes.h"
#include "support/SharedServicesFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A 192 by 96 pixel PNG.
constexpr const char* kPngHex =
    "89504e470d0a1a0a0000000d49484452000000c0000000600802000000c4a2eabe000000c14944415478daedd2310d00000cc3b0"
    "22297f2883350e7bf6583282289916ce220106c2401808038181301006c24060200c8481301018080361200c0406c240180803612"
    "0301006c24018080c8481301006020361200c8481c04018080361200c0406c2401808038181301006c24060200c84813010180803"
    "61200c0406c2401808036120301006c24018080c8481301006020361200c8481c04018080361200c0406c2401808038181301006c"
    "24060200c8481301018080361200c8481c040fc58528a24484e20ecee0000000049454e44ae426082";

// Fonts 0 Times New Roman, 1 Symbol, 2 Liberation Sans; styles Normal and
// the first three headings.
std::string Rtf(const std::string& body, const std::string& extra = "") {
    // The extra text goes between the style sheet and the body, because list tables must come
    // before the paragraphs that use them. The closing \pard has no \par after it, which is what
    // gives each document its empty last paragraph. The body must balance its own braces.
    return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}{\\f1\\fcharset2 Symbol;}{\\f2 Liberation Sans;}}"
           "{\\stylesheet{\\s0 Normal;}{\\s1 heading 1;}{\\s2 heading 2;}{\\s3 heading 3;}}" +
           extra + body + "\\pard}";
}

// The picture shown at 384 by 288 pixels by default: a cover candidate.
std::string Picture(int32_t goalWidth = 5760, int32_t goalHeight = 4320) {
    // \picw and \pich are in hundredths of a millimetre: 192 pixels at 96 per inch are 2 inches,
    // or 5080. The goals are in twips, 15 to a pixel, so 5760 by 4320 is shown at 384 by 288. The
    // blank before the hex data ends the last control word; without it the first digits would be
    // read as part of the height.
    return "{\\pict\\pngblip\\picw5080\\pich2540\\picwgoal" + std::to_string(goalWidth) + "\\pichgoal" +
           std::to_string(goalHeight) + " " + kPngHex + "}";
}

std::string Narrow(std::u16string_view text) { return WideToUtf8(text); }

std::string Attr(const TXML& e, std::string_view name) {
    std::u16string value;
    return e.FindAttribute(name, value) ? Narrow(value) : std::string("<none>");
}

// Walks the tree depth first and adds an element before its descendants, so the result is in
// document order. It goes on below a match, so nested elements of the same name are found too. The
// starting element itself is not tested, and an empty name matches every element.
void Collect(const TXML& e, std::string_view name, std::vector<const TXML*>& out) {
    for (size_t i = 0; i < e.Count(); ++i) {
        if (name.empty() || e.Child(i).Name() == name)
            out.push_back(&e.Child(i));
        Collect(e.Child(i), name, out);
    }
}
// The pointers refer into the tree passed in, so the book that owns that tree must outlive them.
std::vector<const TXML*> All(const TXML& e, std::string_view name) {
    std::vector<const TXML*> out;
    Collect(e, name, out);
    return out;
}

// One unpacked book: the raw bytes of each entry for text searches, and trees parsed on demand for
// structure checks. The XML context is held by pointer, so its address stays the same when a book
// is returned or moved.
struct TBook {
    // Keyed by the full entry name, such as "Ops/001.html". The map sorts by name, so the numbered
    // content files come out in reading order; the archive's own order is kept apart in Order.
    std::map<std::string, std::string> Files;
    std::vector<std::string> Order;
    std::vector<uint16_t> Methods; // in archive order
    std::unique_ptr<TXMLContext> Xml = std::make_unique<TXMLContext>();
    TXMLRoots Roots;
    // Parts already parsed, so that repeated calls give the same tree and references taken earlier
    // keep pointing to what later calls return.
    std::map<std::string, const TXML*> Trees;

    bool Has(const std::string& name) const { return Files.contains(name); }
    // Parses an entry the first time it is asked for. A name the book lacks makes Files.at throw,
    // which fails the test at once instead of letting it go on with an empty tree.
    const TXML& Part(const std::string& name) {
        if (auto it = Trees.find(name); it != Trees.end())
            return *it->second;
        const std::string& bytes = Files.at(name);
        const TXML& root = LoadXMLBlock(*Xml, std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
                                        name, &Roots);
        Trees[name] = &root;
        return root;
    }
    const TXML& Opf() { return Part("Ops/content.opf"); }
    const TXML& Ncx() { return Part("Ops/toc.ncx"); }
    // Takes in every .html entry, so a book with footnotes lists Ops/notes.html here too, after
    // the numbered files.
    std::vector<std::string> ContentFiles() const {
        std::vector<std::string> names;
        for (const auto& [name, bytes] : Files)
            if (name.ends_with(".html"))
                names.push_back(name);
        return names;
    }
    // The navigation map's (label, target) pairs in document order.
    std::vector<std::pair<std::string, std::string>> NavPoints() {
        // Nested points are flattened into the same list, a parent before its children. A test
        // that cares about nesting must look at the tree itself.
        std::vector<std::pair<std::string, std::string>> points;
        for (const TXML* p : All(Ncx(), "navPoint"))
            points.emplace_back(Narrow(p->FindChild("navLabel").FindChild("text").Text()),
                                Attr(p->FindChild("content"), "src"));
        return points;
    }
    // The manifest's addresses in document order, joined by single blanks. They are relative to
    // the package document's folder, so they lack the "Ops/" that the entry names have.
    std::string Manifest() {
        std::string out;
        for (const TXML* item : All(Opf(), "item"))
            out += (out.empty() ? "" : " ") + Attr(*item, "href");
        return out;
    }
};

// Gives each test a temporary folder, owns the documents it makes and puts the load and save
// options back afterwards. The usual path is FromRtf, then Export, which writes a file and hands
// it to Unpack.
class EbookTest : public SharedServicesTest {
protected:
    void SetUp() override {
        SharedServicesTest::SetUp();
        // The whole options record is copied before the test body runs, so a test may change any
        // setting in it without affecting the next one.
        m_saved = Options().LoadSave;
        // mkdtemp writes the final name into its argument, so this has to be a writable array and
        // not a string literal. The slash added below lets tests append file names to Folder
        // directly.
        char pattern[] = "/tmp/qul-ebook-XXXXXX";
        Folder = std::string(::mkdtemp(pattern)) + "/";
    }
    void TearDown() override {
        // The documents go first, before the base class's TearDown runs, so that none of them
        // outlives what the fixture set up for them.
        Docs.clear();
        Options().LoadSave = m_saved;
        fs::remove_all(Folder);
        SharedServicesTest::TearDown();
    }

    TDoc& FromRtf(const std::string& rtf) {
        // Docs holds pointers, so the returned reference stays valid when later calls make the
        // vector grow. It ends with TearDown.
        Docs.push_back(std::make_unique<TDoc>(THeadless::Yes));
        TDoc& doc = *Docs.back();
        // A failed read is only recorded here and the function goes on, because the ASSERT macros
        // cannot be used in a function that returns a value.
        EXPECT_TRUE(ReadRtfFromMemory(doc, rtf.data(), rtf.size()));
        doc.RebuildSectionRanges();
        // As the open driver leaves a document: with its list labels.
        RenumberLists(doc);
        return doc;
    }

    // Only the title is set. The other details stay empty, so the export has to fill or leave out
    // the rest.
    static TSaveDocAsEbook_Options Details(const std::u16string& title = u"The Book") {
        TSaveDocAsEbook_Options o;
        o[TSaveDocAsEbook_Options::kTitle] = title;
        return o;
    }

    TBook Export(TDoc& doc, const TSaveDocAsEbook_Options& options = Details()) {
        // Each export gets its own number, 0.epub then 1.epub, so a test can export several times
        // without overwriting an earlier book.
        const std::string path = Folder + std::to_string(m_exports++) + ".epub";
        ExportDocumentAsEpub(doc, path, options);
        return Unpack(path);
    }

    // Reads the archive into a TBook and copies the package, navigation and container files to
    // disk for xmllint. The HTML files are not among those copied; they are parsed only when a
    // test calls Part on them.
    TBook Unpack(const std::string& path) {
        TBook book;
        std::ifstream in(path, std::ios::binary);
        std::vector<uint8_t> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        TUnpackedZip zip(image, std::string());
        std::vector<uint8_t> bytes;
        // The offset of the local header comes first in the tuple, so the sort below puts the
        // entries in the order in which they physically stand in the file. The position and method
        // of "mimetype" can only be judged from that order.
        std::vector<std::tuple<uint32_t, std::string, uint16_t>> entries;
        // Export has already raised the counter, so the parts of 0.epub go to parts1. A direct
        // call of Unpack uses the counter as it stands.
        const fs::path parts = Folder + "parts" + std::to_string(m_exports);
        // --noout prints nothing but errors, and --nonet keeps xmllint from fetching a DTD over
        // the network.
        std::string command = "xmllint --noout --nonet";
        for (size_t i = 0; i < zip.Count(); ++i) {
            const TPackedFile& file = zip.File(i);
            EXPECT_TRUE(zip.ReadEntry(file.Name, bytes)) << file.Name;
            book.Files[file.Name] = std::string(bytes.begin(), bytes.end());
            entries.emplace_back(file.Entry.LocalOffset, file.Name, file.Entry.Method);
            if (file.Name.ends_with(".opf") || file.Name.ends_with(".ncx") || file.Name.ends_with(".xml")) {
                const fs::path out = parts / file.Name;
                fs::create_directories(out.parent_path());
                std::ofstream(out, std::ios::binary) << book.Files[file.Name];
                command += " '" + out.string() + "'";
            }
        }
        std::sort(entries.begin(), entries.end());
        for (const auto& [offset, name, method] : entries) {
            book.Order.push_back(name);
            book.Methods.push_back(method);
        }
        // The only quotes in the command are those around the paths added above, so looking for
        // one tells whether there is any file to check. Where xmllint is missing the check is left
        // out and the test goes on.
        if (std::system("command -v xmllint >/dev/null 2>&1") == 0 && command.find('\'') != std::string::npos) {
            EXPECT_EQ(std::system((command + " 2>&1").c_str()), 0) << "xmllint rejected a part";
        }
        return book;
    }

    std::string Folder;
    std::vector<std::unique_ptr<TDoc>> Docs;

private:
    TLoadSaveOptions m_saved;
    int m_exports = 0;
};

// The body of a content file: its elements' names with their classes, one
// level per bracket, and the text that stands directly in them.
void Outline(const TXML& e, std::string& out) {
    // For <p class="p1">Hello</p> this adds " p.p1'Hello'". An element's text is written before
    // its children wherever it stands in the source, so the outline cannot show whether an anchor
    // comes before or after the words. Tests that need that search the raw file.
    for (size_t i = 0; i < e.Count(); ++i) {
        const TXML& c = e.Child(i);
        out += " " + std::string(c.Name());
        if (const std::string cls = Attr(c, "class"); cls != "<none>")
            out += "." + cls;
        if (!c.Text().empty())
            out += "'" + Narrow(c.Text()) + "'";
        if (c.Count() > 0) {
            out += "[";
            Outline(c, out);
            out += " ]";
        }
    }
}

// The body element itself is not named; the outline starts with its children.
std::string BodyOutline(TBook& book, const std::string& file) {
    std::string out;
    Outline(book.Part(file).FindChild("body"), out);
    return out;
}

} // namespace

// Every document read from RTF ends in an empty paragraph, written as " p.p1".

// --- Package ------------------------------------------------------------------------

TEST_F(EbookTest, PackageHasMimetypeFirstContainerPackageAndNavigationMap) {
    // The smallest book: one text paragraph and no heading, cover or footnote. What is listed here
    // is therefore what every part of the package holds at the least.
    TBook book = Export(FromRtf(Rtf("\\pard Hello\\par")));
    ASSERT_FALSE(book.Order.empty());
    // A reader recognises an EPUB by this entry, which has to be the first in the archive and
    // uncompressed. ZIP method 0 means stored.
    EXPECT_EQ(book.Order.front(), "mimetype");
    EXPECT_EQ(book.Methods.front(), 0) << "the mimetype entry is stored";
    EXPECT_EQ(book.Files["mimetype"], "application/epub+zip");
    EXPECT_EQ(book.Files["META-INF/container.xml"],
              "<?xml version=\"1.0\"?><container version=\"1.0\" "
              "xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\"><rootfiles><rootfile "
              "full-path=\"Ops/content.opf\" media-type=\"application/oebps-package+xml\"/></rootfiles></container>");
    // ZIP entry names are separated by forward slashes on every platform.
    for (const std::string& name : book.Order)
        EXPECT_EQ(name.find('\\'), std::string::npos) << name;

    const TXML& opf = book.Opf();
    EXPECT_EQ(opf.Name(), "package");
    EXPECT_EQ(Attr(opf, "version"), "2.0");
    EXPECT_EQ(book.Manifest(), "toc.ncx style.css 001.html");
    const auto spine = All(opf.FindChild("spine"), "itemref");
    ASSERT_EQ(spine.size(), 1u);
    EXPECT_EQ(Attr(*spine[0], "idref"), "id001");
    // With no linear attribute the piece belongs to the normal reading order. A cover page, by
    // contrast, is marked "no".
    EXPECT_EQ(Attr(*spine[0], "linear"), "<none>");
    // FindChild gives an element with an empty name when there is no such child, so this shows
    // that the guide is absent.
    EXPECT_EQ(opf.FindChild("guide").Name(), "") << "no cover and no table of contents: no guide";

    // A single piece takes the book's title in the navigation map.
    EXPECT_EQ(book.NavPoints(), (std::vector<std::pair<std::string, std::string>>{{"The Book", "001.html"}}));
    const TXML& html = book.Part("Ops/001.html");
    EXPECT_EQ(html.Name(), "html");
    EXPECT_EQ(Narrow(html.FindChild("head").FindChild("title").Text()), "The Book");
    EXPECT_EQ(BodyOutline(book, "Ops/001.html"), " p.p1'Hello' p.p1");
}

TEST_F(EbookTest, MetadataFollowsTheDetailsAndFillsWhatIsMissing) {
    using F = TSaveDocAsEbook_Options;
    // The ampersand has to be escaped in the package document and must come back as a single
    // character when the document is parsed.
    TSaveDocAsEbook_Options o = Details(u"Tales & more");
    o[F::kPublisher] = u"Quill Press";
    o[F::kDate] = u"2012";
    o[F::kPrice] = u"USD 2.99";
    // The book's language is not among the details. It has to come from the text, where 1031 is
    // German, and is written as "de".
    TDoc& doc = FromRtf(Rtf("{\\lang1031 \\pard\\lang1031 Guten Tag\\par}"));
    TBook book = Export(doc, o);
    const TXML& metadata = book.Opf().FindChild("metadata");
    std::string names;
    for (size_t i = 0; i < metadata.Count(); ++i)
        names += (names.empty() ? "" : " ") + std::string(metadata.Child(i).Name());
    // Details left empty have no element, except the creator, which falls back to "Anonymous". The
    // single meta at the end is the price; a book with a cover would have another.
    EXPECT_EQ(names, "dc:title dc:creator dc:publisher dc:date dc:identifier dc:language meta");
    EXPECT_EQ(Narrow(metadata.FindChild("dc:title").Text()), "Tales & more");
    const TXML& creator = metadata.FindChild("dc:creator");
    EXPECT_EQ(Narrow(creator.Text()), "Anonymous");
    EXPECT_EQ(Attr(creator, "opf:file-as"), "Anonymous");
    EXPECT_EQ(Narrow(metadata.FindChild("dc:date").Text()), "2012");
    EXPECT_EQ(Narrow(metadata.FindChild("dc:language").Text()), "de");
    EXPECT_EQ(Attr(metadata.FindChildWithAttribute("meta", "name", u"price"), "content"), "USD 2.99");
    const std::string id = Narrow(metadata.FindChild("dc:identifier").Text());
    EXPECT_TRUE(id.starts_with("QWP-")) << id;
    // Reading systems match the navigation map to the package by this value, so both must carry
    // the identifier of the same export.
    const TXML& uid = book.Ncx().FindChild("head").FindChildWithAttribute("meta", "name", u"dtb:uid");
    EXPECT_EQ(Attr(uid, "content"), id) << "the identifier and the navigation map's uid agree";
    // A German book's first piece is its title page when the text has several.
    TBook two = Export(FromRtf(Rtf("\\pard\\lang1031 Eins\\par\\pard\\lang1031\\pagebb Zwei\\par")), o);
    ASSERT_FALSE(two.NavPoints().empty());
    EXPECT_EQ(two.NavPoints().front().first, "Titelblatt");
    // The details are the same as in the first export, so the identifier cannot be derived from
    // them alone.
    EXPECT_NE(Narrow(two.Opf().FindChild("metadata").FindChild("dc:identifier").Text()), id)
        << "each export makes a new identifier";
}

TEST(EbookAuthorTest, AuthorFileAsPutsTheSurnameFirst) {
    struct Case {
        const char16_t* Name;
        const char16_t* FileAs;
    };
    // The last word is the surname, with these special cases: "Jr." stays behind the given names,
    // a capitalised particle such as "La" goes with the surname while a lower-case "de" stays
    // behind, and surplus blanks are dropped. A name entered surname first is turned round as
    // well, so "Austen, Jane" becomes "Jane, Austen".
    for (const Case& c : std::vector<Case>{{u"", u""},
                                           {u"Homer", u"Homer"},
                                           {u"Jane Austen", u"Austen, Jane"},
                                           {u"A B C", u"C, A B"},
                                           {u"A B Jr.", u"B, A Jr."},
                                           {u"A de La B", u"La B, A de"},
                                           {u"Austen, Jane", u"Jane, Austen"},
                                           {u"  Mary   Shelley ", u"Shelley, Mary"}}) {
        SCOPED_TRACE(Narrow(c.Name));
        EXPECT_EQ(Narrow(AuthorFileAs(c.Name)), Narrow(c.FileAs));
    }
}

// --- Division ------------------------------------------------------------------------

TEST_F(EbookTest, HeadingsStartFilesAndSubHeadingsStayWithTheirHeading) {
    // Without the size rule every chapter keeps its own file at its page break.
    Options().LoadSave.Ebook300KB = false;
    // Only the second heading has a page break before it, so "One A" and its text stay in the
    // first file and "Two" opens the second.
    TDoc& doc = FromRtf(Rtf("\\pard\\s1 One\\par\\pard\\s2 One A\\par\\pard Text\\par"
                            "\\pard\\s1\\pagebb Two\\par\\pard Text two\\par"));
    TBook book = Export(doc);
    EXPECT_EQ(book.ContentFiles(), (std::vector<std::string>{"Ops/001.html", "Ops/002.html"}));
    // A heading that opens a file is addressed by the file name alone. One further down needs an
    // anchor in that file, here ncx1.
    EXPECT_EQ(book.NavPoints(), (std::vector<std::pair<std::string, std::string>>{
                                    {"One", "001.html"}, {"One A", "001.html#ncx1"}, {"Two", "002.html"}}));
    // The sub-heading nests below its heading.
    const auto top = All(book.Ncx().FindChild("navMap"), "navPoint");
    // The search is recursive, so three counts all levels: One, One A and Two in that order. The
    // next line finds One A again below One, which proves the nesting.
    ASSERT_EQ(top.size(), 3u);
    EXPECT_EQ(All(*top[0], "navPoint").size(), 1u);
    EXPECT_EQ(Attr(book.Ncx().FindChild("head").FindChildWithAttribute("meta", "name", u"dtb:depth"), "content"),
              "2");
    EXPECT_EQ(BodyOutline(book, "Ops/001.html"), " h1.h11'One' h2.h21'One A'[ a ] p.p1'Text'")
        << "the continuation carries its anchor";
    // The outline puts the text before the child elements, so only the raw file shows that the
    // anchor stands in front of the heading's words.
    const std::string& html = book.Files["Ops/001.html"];
    EXPECT_NE(html.find("<h2 class=\"h21\"><a id=\"ncx1\"></a>One A</h2>"), std::string::npos) << html;
}

TEST_F(EbookTest, HardBreaksStartFilesEvenWhenEverythingFits) {
    struct Case {
        const char* Body;
        const char* Why;
    };
    // Each case has two short paragraphs or halves without any heading, and must give two files
    // although both would easily fit in one. In the third the break is in the middle of a
    // paragraph, so the text has to be split there before the files are divided.
    for (const Case& c : std::vector<Case>{
             {"\\pard One\\par\\pard\\pagebb Two\\par", "page break before"},
             {"\\pard One\\par\\pard \\page Two\\par", "a page-break character at the start"},
             {"\\pard One\\page Two\\par", "a page-break character inside a paragraph is cut out first"},
             {"\\pard One\\par\\sect\\sbkpage\\pard Two\\par", "a next-page section break"}}) {
        SCOPED_TRACE(c.Why);
        Options().LoadSave.Ebook300KB = false;
        TBook book = Export(FromRtf(Rtf(c.Body)));
        EXPECT_EQ(book.ContentFiles(), (std::vector<std::string>{"Ops/001.html", "Ops/002.html"}));
        // An untitled piece gets no navigation point of its own, so only the first piece is
        // listed, under the stock title for an opening without a heading.
        ASSERT_EQ(book.NavPoints().size(), 1u) << "the second piece has no title";
        EXPECT_EQ(book.NavPoints()[0].first, "Title page");
    }
}

TEST_F(EbookTest, DivisionCutsBySizeAndNumbersFilesWithoutGaps) {
    // Ten paragraphs of 10 characters (mark included) and a long one.
    std::string body;
    for (int i = 0; i < 10; ++i)
        body += "\\pard Para " + std::to_string(i) + "...\\par";
    body += "\\pard " + std::string(60, 'x') + "\\par\\pard tail....\\par";
    TDoc& doc = FromRtf(Rtf(body));
    // Nine characters and the paragraph mark. The expected piece boundaries below depend on this
    // length, so the test stops here if the reader counts differently.
    ASSERT_EQ(doc.Par(0).CharCount(), 10);
    TSaveDocAsEbook_Options o = Details();
    TEbookPass pass(doc, o);
    // The pass is built by hand so that a tiny limit can be given. Three paragraphs make 30 and a
    // fourth would make 40, so pieces start at 0, 3, 6 and 9. Paragraph 9 is then alone, because
    // the 61 characters of paragraph 10 do not fit beside it, and paragraph 11 starts the last
    // piece with the empty final paragraph.
    DivideBook(pass, 35);
    // The last entry of Names and FirstPars is a sentinel and not a file, so it is cut off before
    // comparing.
    std::vector<std::string> names(pass.Names.begin(), pass.Names.end() - 1);
    EXPECT_EQ(names, (std::vector<std::string>{"001.html", "002.html", "003.html", "004.html", "005.html", "006.html"}));
    EXPECT_EQ(std::vector<int32_t>(pass.FirstPars.begin(), pass.FirstPars.end() - 1),
              (std::vector<int32_t>{0, 3, 6, 9, 10, 11}))
        << "three paragraphs fit under 35; the long one stands alone";
    for (size_t i = 0; i + 1 < pass.Names.size(); ++i) {
        // The piece starting at paragraph 10 holds one paragraph longer than the limit. A
        // paragraph is not cut to meet the size, so this piece is exempt.
        if (pass.FirstPars[i] != 10) {
            EXPECT_LE(pass.Sizes[i], 35) << i;
        }
    }
    EXPECT_TRUE(pass.Names.back().empty()) << "the sentinel";
    // Because the sentinel holds the paragraph count, piece i runs from FirstPars[i] up to but not
    // including FirstPars[i + 1], and this holds for the last piece too.
    EXPECT_EQ(pass.FirstPars.back(), doc.ParCount());

    // Without a limit the text is one file.
    TEbookPass whole(doc, o);
    DivideBook(whole, kEbookNoLimit);
    // Two, because the count includes the sentinel: one file and the end mark.
    EXPECT_EQ(whole.PieceCount(), 2);
    // Numbers are padded to three digits but not cut to them, so a book may have more than 999
    // files.
    EXPECT_EQ(ContentFileName(7), "007.html");
    EXPECT_EQ(ContentFileName(1000), "1000.html");
}

TEST_F(EbookTest, LargeBookIsWrittenInFilesUnderTheSizeGoal) {
    // 3,000 paragraphs of 200 characters: about 600,000 characters, no headings.
    std::string body;
    const std::string line(199, 'w');
    for (int i = 0; i < 3000; ++i)
        body += "\\pard " + line + "\\par";
    // Ebook300KB is not switched off here as it is in the tests of page breaks. The text has
    // neither headings nor breaks, so the cuts come from the size alone.
    TBook book = Export(FromRtf(Rtf(body)));
    const auto files = book.ContentFiles();
    EXPECT_GE(files.size(), 3u);
    // The size is that of the unpacked file with its markup, not the character count the division
    // works with. The division therefore has to leave room for what the tags add.
    for (const std::string& name : files)
        EXPECT_LE(book.Files[name].size(), static_cast<size_t>(kEbookFileSizeGoal)) << name;
}

TEST_F(EbookTest, StruckThroughHeadingNamesItsPieceButIsNotWritten) {
    Options().LoadSave.Ebook300KB = false;
    // The page break before the heading makes it the start of the second file, and its text still
    // serves as that file's title.
    TBook book = Export(FromRtf(Rtf("\\pard Intro\\par\\pard\\s1\\pagebb{\\strike Hidden}\\par\\pard Body\\par")));
    ASSERT_EQ(book.ContentFiles().size(), 2u);
    EXPECT_EQ(book.NavPoints(), (std::vector<std::pair<std::string, std::string>>{{"Title page", "001.html"},
                                                                                   {"Hidden", "002.html"}}));
    // "<title>" has 7 characters, so the first "Hidden" in the file must be the one in the title.
    // If the title were missing, the two sides would be npos and npos + 7, which wraps to 6, and
    // the check would fail as well.
    EXPECT_EQ(book.Files["Ops/002.html"].find("Hidden"), book.Files["Ops/002.html"].find("<title>Hidden") + 7)
        << "only the title names it";
    EXPECT_EQ(BodyOutline(book, "Ops/002.html"), " p.p1'Body' p.p1");
}

// --- Content ---------------------------------------------------------------------------

TEST_F(EbookTest, TextRunsKeepBlanksAndEscapeReservedCharacters) {
    // The first blank after \pard ends the control word and the second is text, so the paragraph
    // really begins with a blank. HTML would drop it and merge the double blank after "two", which
    // is why a no-break space has to replace one blank in each place. \'93 and \'94 are curly
    // quotes in the Windows code page.
    TBook book = Export(FromRtf(Rtf("\\pard  two  blanks & <tags> \\'93quoted\\'94\\line\\line end\\par"
                                    "\\pard\\par\\pard {\\scaps Small} caps\\par")));
    const std::string& html = book.Files["Ops/001.html"];
    EXPECT_NE(html.find(">&nbsp;two&nbsp; blanks &amp; &lt;tags&gt; &ldquo;quoted&rdquo;<br/>&nbsp;<br/>end<"),
              std::string::npos)
        << html;
    EXPECT_NE(html.find("<p class=\"p1\">&nbsp;</p>"), std::string::npos) << "an empty paragraph keeps its height";
    // A line break before another keeps the empty line visible with a no-break
    // space. Small caps: upper case, the originally lower-case letters smaller.
    EXPECT_NE(html.find("S<span class=\"t"), std::string::npos) << html;
    EXPECT_NE(html.find(">MALL</span>"), std::string::npos) << html;
    const std::string& css = book.Files["Ops/style.css"];
    EXPECT_NE(css.find("font-size:"), std::string::npos);
}

TEST_F(EbookTest, NestedSymbolBulletsBecomeHtmlListsAndTextBulletsStayText) {
    // List 100 has two levels with a bullet from font 1, the Symbol font. List 200 uses a plain
    // hyphen from font 0. \levelnfc23 marks a bullet level in both, so only the character and its
    // font tell them apart. The first byte of \leveltext is the length of the label.
    const std::string lists =
        "{\\*\\listtable"
        "{\\list\\listtemplateid1"
        "{\\listlevel\\levelnfc23\\levelstartat1\\levelfollow0{\\leveltext\\'01\\'b7;}{\\levelnumbers;}\\f1\\fi-360\\li720}"
        "{\\listlevel\\levelnfc23\\levelstartat1\\levelfollow0{\\leveltext\\'01\\'b7;}{\\levelnumbers;}\\f1\\fi-360\\li1440}"
        "\\listid100}"
        "{\\list\\listtemplateid2\\listsimple"
        "{\\listlevel\\levelnfc23\\levelstartat1\\levelfollow0{\\leveltext\\'01-;}{\\levelnumbers;}\\f0\\fi-360\\li720}"
        "\\listid200}}"
        "{\\*\\listoverridetable{\\listoverride\\listid100\\listoverridecount0\\ls1}"
        "{\\listoverride\\listid200\\listoverridecount0\\ls2}}";
    TBook book = Export(FromRtf(Rtf("\\pard\\ls1\\ilvl0\\fi-360\\li720 One\\par"
                                    "\\pard\\ls1\\ilvl1\\fi-360\\li1440 One a\\par"
                                    "\\pard\\ls1\\ilvl0\\fi-360\\li720 Two\\par"
                                    "\\pard After\\par"
                                    "\\pard\\ls2\\fi-360\\li720 Dash\\par",
                                    lists)));
    // The inner list is written inside the item "One" and before that item closes, as HTML
    // requires, and "Two" then continues the outer list. The hyphen list stays a paragraph with
    // the label typed in front of its text.
    EXPECT_EQ(BodyOutline(book, "Ops/001.html"),
              " ul.l0[ li.li1'One'[ ul[ li'One a' ] ] li.li1'Two' ] p.p2'After' p'- Dash' p.p2");
    const std::string& css = book.Files["Ops/style.css"];
    EXPECT_NE(css.find(".linone{list-style-type:none}"), std::string::npos) << css;
}

TEST_F(EbookTest, QualifiedNumberedListIsAnOrderedList) {
    // \levelnfc4 numbers with lower-case letters. The label is two characters long, the
    // placeholder of the level's number and a full stop, which is the form an HTML list produces
    // by itself. It can therefore become an ol with lower-alpha.
    const std::string lists =
        "{\\*\\listtable{\\list\\listtemplateid3\\listsimple"
        "{\\listlevel\\levelnfc4\\levelstartat1\\levelfollow0{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}"
        "\\fi-360\\li720}\\listid300}}"
        "{\\*\\listoverridetable{\\listoverride\\listid300\\listoverridecount0\\ls1}}";
    TBook book = Export(FromRtf(Rtf("\\pard\\ls1\\fi-360\\li720 First\\par\\pard\\ls1\\fi-360\\li720 Second\\par", lists)));
    EXPECT_EQ(BodyOutline(book, "Ops/001.html"), " ol.l0[ li.li1'First' li.li1'Second' ] p.p1");
    EXPECT_NE(book.Files["Ops/style.css"].find(".l0{list-style-type:lower-alpha;margin-left:"), std::string::npos)
        << book.Files["Ops/style.css"];
}

TEST_F(EbookTest, FootnoteAndItsReferenceLinkToEachOther) {
    Options().LoadSave.Ebook300KB = false;
    TDoc& doc = FromRtf(Rtf("\\pard Text{\\super\\chftn{\\footnote\\pard\\plain{\\super\\chftn} The note.}} more\\par"));
    // Makes sure that the reader has really built a footnote, since without one the missing notes
    // file would look like a fault of the export.
    ASSERT_GT(doc.StoryCounts[kStoryFootnotes], 0);
    TBook book = Export(doc);
    ASSERT_TRUE(book.Has("Ops/notes.html"));
    EXPECT_NE(book.Manifest().find("notes.html"), std::string::npos);
    const auto refs = All(book.Part("Ops/001.html").FindChild("body"), "a");
    const auto back = All(book.Part("Ops/notes.html").FindChild("body"), "a");
    // The reference: its anchor, then a link to the note showing the number in braces.
    ASSERT_GE(refs.size(), 2u);
    // The identifiers are read from one file and compared with the other, never with fixed values.
    // Their numbering may change as long as both ends of each link agree.
    const std::string refId = Attr(*refs[0], "id");
    const std::string toNote = Attr(*refs[1], "href");
    ASSERT_TRUE(toNote.starts_with("notes.html#a")) << toNote;
    // The note: its anchor (the link's target), then the link back.
    ASSERT_GE(back.size(), 2u);
    EXPECT_EQ("notes.html#" + Attr(*back[0], "id"), toNote);
    EXPECT_EQ(Attr(*back[1], "href"), "001.html#" + refId);
    const std::string& text = book.Files["Ops/001.html"];
    EXPECT_NE(text.find("{1}"), std::string::npos) << text;
    EXPECT_NE(book.Files["Ops/notes.html"].find("{1}"), std::string::npos);
}

TEST_F(EbookTest, HyperlinksToTheWebAndToBookmarks) {
    Options().LoadSave.Ebook300KB = false;
    const std::string field = "{\\field{\\*\\fldinst HYPERLINK \"%s\"}{\\fldrslt %s}}";
    // The instruction is passed as RTF source, so a backslash in it has to be doubled for RTF and
    // again for C++: four in the code become the single one of the \l switch, which names a
    // bookmark.
    auto link = [](const std::string& instruction, const std::string& text) {
        return "{\\field{\\*\\fldinst HYPERLINK " + instruction + "}{\\fldrslt " + text + "}}";
    };
    TBook book = Export(FromRtf(Rtf("\\pard " + link("\"www.example.com\"", "web") + " " +
                                    link("\"file.txt\"", "local") + " " + link("\\\\l \"there\"", "inside") +
                                    "\\par\\pard\\pagebb{\\*\\bkmkstart there}Target{\\*\\bkmkend there}\\par")));
    const auto anchors = All(book.Part("Ops/001.html").FindChild("body"), "a");
    // Anchors that only mark a place have an id but no href, so they are passed over and just the
    // real links are counted.
    std::vector<std::string> hrefs;
    for (const TXML* a : anchors)
        if (const std::string h = Attr(*a, "href"); h != "<none>")
            hrefs.push_back(h);
    ASSERT_EQ(hrefs.size(), 2u) << "the local file gives no link";
    // An address written without a scheme gets the http scheme; otherwise a reader would look for
    // a file of that name inside the book.
    EXPECT_EQ(hrefs[0], "http://www.example.com");
    EXPECT_TRUE(hrefs[1].starts_with("002.html#a")) << hrefs[1];
    EXPECT_NE(book.Files["Ops/001.html"].find(" local "), std::string::npos) << "its text stays";
    // "002.html#" has 9 characters, so what remains is the identifier, which has to exist in the
    // second file for the link to lead anywhere.
    EXPECT_NE(book.Files["Ops/002.html"].find("id=\"" + hrefs[1].substr(9) + "\""), std::string::npos);
}

// A table of contents whose first link names a bookmark the document lacks
// (its heading deleted since the table was made): the guide names the table
// and no empty address, and the book passes epubcheck where it is installed.
TEST_F(EbookTest, TableOfContentsLinkToAMissingBookmarkLeavesNoEmptyGuideAddress) {
    Options().LoadSave.Ebook300KB = false;
    // The export is called directly and not through Export, because the path is needed again
    // further down for epubcheck.
    const std::string path = Folder + "toc.epub";
    ExportDocumentAsEpub(
        FromRtf(Rtf(R"(\pard{\field{\*\fldinst TOC \\o "1-3" \\h}{\fldrslt )"
                    R"({\field{\*\fldinst HYPERLINK \\l "_Toc_gone"}{\fldrslt Chapter one}}\par}}\pard\par)"
                    R"(\pard\s1 Chapter two\par\pard Text\par)")),
        path, Details());
    TBook book = Unpack(path);
    // When there is no guide at all, the list is empty and the comparison after the loop fails.
    const auto references = All(book.Opf().FindChild("guide"), "reference");
    std::vector<std::string> seen;
    for (const TXML* r : references) {
        seen.push_back(Attr(*r, "type"));
        EXPECT_FALSE(Attr(*r, "href").empty()) << Attr(*r, "type");
    }
    EXPECT_EQ(seen, std::vector<std::string>{"toc"}) << "no \"Beginning\" without its bookmark";
    // Debian's epubcheck is a jar, run through Java: its /usr/bin link needs
    // the kernel to know jar files.
    const char* jar = "/usr/share/java/epubcheck.jar";
    // The checks above have already run at this point, so a machine without Java or epubcheck
    // skips only the outside check.
    if (!fs::exists(jar) || std::system("command -v java >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "epubcheck is not installed (tools/setup --tests installs it)";
    // The output goes to a file in the test's folder so that it can be shown in the failure
    // message.
    const std::string command =
        std::string("java -jar ") + jar + " -q '" + path + "' >'" + Folder + "epubcheck.txt' 2>&1";
    const int status = std::system(command.c_str());
    EXPECT_EQ(status, 0) << std::ifstream(Folder + "epubcheck.txt").rdbuf();
}

// --- Pictures, cover and fonts --------------------------------------------------------------

TEST_F(EbookTest, PictureIsStoredOnceAndReferencedWithItsShownSize) {
    // At 1440 by 720 twips the picture is shown at only 96 by 48 pixels and stands after some
    // text, so it is treated as an illustration and not as a cover.
    TBook book = Export(FromRtf(Rtf("\\pard Text\\par\\pard A " + Picture(1440, 720) + " and " + Picture(1440, 720) +
                                    " again\\par")));
    ASSERT_TRUE(book.Has("Ops/images/img1.png"));
    EXPECT_FALSE(book.Has("Ops/images/img2.png")) << "the same picture is stored once";
    // A PNG file begins with one byte that is not text, and the letters follow it.
    EXPECT_EQ(book.Files["Ops/images/img1.png"].substr(1, 3), "PNG");
    const auto items = All(book.Opf().FindChild("manifest"), "item");
    // The entry must be listed exactly once, although the text refers to it twice.
    int images = 0;
    for (const TXML* item : items)
        if (Attr(*item, "href") == "images/img1.png") {
            ++images;
            EXPECT_EQ(Attr(*item, "media-type"), "image/png");
        }
    EXPECT_EQ(images, 1);
    const auto imgs = All(book.Part("Ops/001.html").FindChild("body"), "img");
    ASSERT_EQ(imgs.size(), 2u);
    for (const TXML* img : imgs) {
        EXPECT_EQ(Attr(*img, "src"), "images/img1.png");
        EXPECT_EQ(Attr(*img, "width"), "96") << "1440 twips at 96 pixels per inch";
        EXPECT_EQ(Attr(*img, "height"), "48");
    }
}

TEST_F(EbookTest, LargeFirstPictureBecomesTheCoverPage) {
    TDoc& doc = FromRtf(Rtf("\\pard " + Picture() + "\\par\\pard Chapter text\\par"));
    // Taken before the export, which gives the cover a page of its own. The count is compared
    // again afterwards, because preparing the book must not leave extra paragraphs in the
    // document.
    const int32_t paragraphs = doc.ParCount();
    TBook book = Export(doc);
    ASSERT_TRUE(book.Has("Ops/images/cover.jpg"));
    EXPECT_EQ(book.Files["Ops/images/cover.jpg"].substr(0, 2), "\xFF\xD8") << "a JPEG, whatever the picture was";
    EXPECT_TRUE(book.Has("Ops/cover.css"));
    const TXML& opf = book.Opf();
    EXPECT_EQ(Attr(opf.FindChild("metadata").FindChildWithAttribute("meta", "name", u"cover"), "content"), "cover");
    const auto spine = All(opf.FindChild("spine"), "itemref");
    // The cover page and the text. "no" in the first entry takes the cover out of the normal
    // reading order, while the guide still leads to it.
    ASSERT_EQ(spine.size(), 2u);
    EXPECT_EQ(Attr(*spine[0], "linear"), "no");
    const TXML& reference = opf.FindChild("guide").FindChildWithAttribute("reference", "type", u"cover");
    EXPECT_EQ(Attr(reference, "href"), "001.html");
    const std::string& page = book.Files["Ops/001.html"];
    EXPECT_NE(page.find("href=\"cover.css\""), std::string::npos);
    EXPECT_NE(page.find("style=\"width:100%;max-height:100%\""), std::string::npos) << page;
    EXPECT_EQ(doc.ParCount(), paragraphs);

    // An empty "_ebook_cover" bookmark switches the cover off.
    TBook none = Export(FromRtf(Rtf("\\pard{\\*\\bkmkstart _ebook_cover}{\\*\\bkmkend _ebook_cover}" + Picture() +
                                    "\\par\\pard Text\\par")));
    EXPECT_FALSE(none.Has("Ops/images/cover.jpg"));
    EXPECT_FALSE(none.Has("Ops/cover.css"));
}

TEST_F(EbookTest, MetafileCoverIsPlayedIntoAJpegOfItsShownSize) {
    // A Windows metafile: window 0,0 to 100 x 50, one rectangle over it.
    std::vector<uint16_t> words{1, 9, 0x0300, 29, 0, 0, 7, 0, 0,
                                5, 0, 0x020B, 0, 0,
                                5, 0, 0x020C, 50, 100,
                                7, 0, 0x041B, 40, 90, 10, 10,
                                3, 0, 0};
    std::string hex;
    char buffer[8];
    for (uint16_t w : words) {
        // Metafile words are stored low byte first, so 0x0300 becomes "0003". Four digits and the
        // closing null fit in the buffer.
        std::snprintf(buffer, sizeof buffer, "%02x%02x", w & 0xFF, w >> 8);
        hex += buffer;
    }
    const std::string metafile =
        "{\\pict\\wmetafile8\\picw5080\\pich2540\\picwgoal5760\\pichgoal4320 " + hex + "}";
    TBook book = Export(FromRtf(Rtf("\\pard " + metafile + "\\par\\pard Chapter text\\par")));
    ASSERT_TRUE(book.Has("Ops/images/cover.jpg"));
    const std::string& jpeg = book.Files["Ops/images/cover.jpg"];
    ASSERT_EQ(jpeg.substr(0, 2), "\xFF\xD8");
    TJpegImage picture;
    // The file is decoded with our own JPEG reader to learn its size, since the signature alone
    // would not show at what size the metafile was played. 5760 by 4320 twips at 15 to a pixel are
    // 384 by 288.
    TByteReader reader(reinterpret_cast<const uint8_t*>(jpeg.data()), jpeg.size());
    picture.LoadFromStream(reader);
    EXPECT_EQ(picture.Width(), 384) << "played at the size it is shown, 5760 twips";
    EXPECT_EQ(picture.Height(), 288);
}

TEST_F(EbookTest, FontSettingsDecideFamiliesAndEmbedding) {
    std::vector<TFontNameEntry> names;
    std::vector<TFontFileEntry> files;
    // The export can embed only a font whose file is on the machine, so the test asks the same
    // font listing first and is skipped where the family is missing.
    ListInstalledFontFiles(names, files);
    const bool installed = std::any_of(names.begin(), names.end(),
                                       [](const TFontNameEntry& n) { return n.Name == "Liberation Sans"; });
    if (!installed)
        GTEST_SKIP() << "Liberation Sans is not installed";
    const std::string rtf = Rtf("\\pard\\f2 Sans text\\par\\pard\\f2\\b Bold text\\par");
    struct Case {
        int Setting;
        bool Family, FontFace;
    };
    // Setting 0 writes no family names, 1 writes names only and 2 writes the names and embeds the
    // font files. The case with 2 has to stay last, because the check of the exception list after
    // the loop relies on it.
    for (const Case& c : std::vector<Case>{{0, false, false}, {1, true, false}, {2, true, true}}) {
        SCOPED_TRACE(c.Setting);
        Options().LoadSave.EbookFntSave = static_cast<uint8_t>(c.Setting);
        TBook book = Export(FromRtf(rtf));
        const std::string& css = book.Files["Ops/style.css"];
        EXPECT_EQ(css.find("font-family:\"Liberation Sans\"") != std::string::npos, c.Family) << css;
        EXPECT_EQ(css.find("@font-face{font-family:\"Liberation Sans\";font-style:normal;font-weight:normal;src:url(fonts/") !=
                      std::string::npos,
                  c.FontFace)
            << css;
        int fonts = 0;
        for (const auto& [name, bytes] : book.Files)
            if (name.starts_with("Ops/fonts/")) {
                ++fonts;
                EXPECT_EQ(name.find(' '), std::string::npos);
                // Dropping the 4 characters of "Ops/" turns the entry name into the address used
                // in the manifest. The family name contains a blank, but the name of its file must
                // not.
                EXPECT_NE(book.Manifest().find(name.substr(4)), std::string::npos) << name;
            }
        EXPECT_EQ(fonts, c.FontFace ? 2 : 0) << "regular and bold";
    }
    // A family on the exception list is never embedded.
    Options().LoadSave.EbookFntEmbedEx = "Arial||Liberation Sans";
    TBook book = Export(FromRtf(rtf));
    EXPECT_EQ(book.Files["Ops/style.css"].find("@font-face"), std::string::npos);
}

// --- Style sheet lengths -------------------------------------------------------------------

TEST_F(EbookTest, TwipsBecomeEmOfTheBaseSize) {
    TDoc& doc = FromRtf(Rtf("\\pard x\\par"));
    TSaveDocAsEbook_Options o;
    TEbookPass pass(doc, o);
    struct Case {
        int32_t Twips, BaseHalfPoints;
        const char* Em;
    };
    // A base of 24 half points is 12 points or 240 twips, so 720 twips are 3em and 120 are .5em.
    // With 22 half points the base is 220 twips, and 360 / 220 = 1.636 is written as 1.6em. Zero
    // has no unit, and a fraction is written without its leading zero.
    for (const Case& c : std::vector<Case>{{0, 24, "0"},
                                           {720, 24, "3em"},
                                           {120, 24, ".5em"},
                                           {-60, 24, "-.25em"},
                                           {360, 22, "1.6em"}}) {
        SCOPED_TRACE(c.Twips);
        // Replacing the base size in the pass lets one document serve all cases.
        pass.Contexts[0].Base[kCharSize] = c.BaseHalfPoints;
        EXPECT_EQ(TwipsToEm(pass, c.Twips), c.Em);
    }
}

// --- The outside converter -----------------------------------------------------------------

TEST_F(EbookTest, ConverterGetsTheBookNameAsOneArgument) {
    EXPECT_FALSE(RunKindlegen(Folder + "book.epub")) << "nothing is started without the converter";
    // A stand-in converter in the program's folder records its arguments;
    // the exports of tests running beside this one start it too, so it
    // records only books of this test's folder.
    const std::string converter = ProgramFolder() + "kindlegen";
    const std::string record = Folder + "args.txt";
    {
        // The inner block closes the script before it is started, since Linux refuses to run a
        // file that is still open for writing. The script prints the number of its arguments and
        // then each one followed by a bar. It writes to a temporary name and renames it, so the
        // loop below never finds a half-written record.
        std::ofstream script(converter);
        script << "#!/bin/sh\ncase \"$1\" in '" << Folder << "'*) ;; *) exit 0 ;; esac\n"
               << "printf '%s|' \"$#\" \"$@\" > '" << record << ".tmp'\nmv '" << record << ".tmp' '" << record
               << "'\n";
    }
    fs::permissions(converter, fs::perms::owner_all);
    // Blanks, quotes and a command substitution in one file name. If a shell took the name apart,
    // the converter would get several arguments, and the substitution would create the file
    // "owned".
    const std::string name = Folder + "my \"book\" $(touch " + Folder + "owned).epub";
    const bool started = RunKindlegen(name);
    // The converter runs beside the program, so the test has to wait for its record: 100 times 50
    // milliseconds, at most 5 seconds.
    for (int i = 0; i < 100 && !fs::exists(record); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    fs::remove(converter);
    ASSERT_TRUE(started);
    std::ifstream in(record);
    std::string args((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // One argument, and it is the name with every character unchanged.
    EXPECT_EQ(args, "1|" + name + "|");
    EXPECT_FALSE(fs::exists(Folder + "owned")) << "no shell read the name";
}

// --- The Save As eBook command and its dialogs ----------------------------------------------

TEST(EbookDialogTest, PublicationDatesAndMarginsAreChecked) {
    struct DateCase {
        const char16_t* Text;
        bool Valid;
    };
    // Accepted are a year, a year and month, or a full date, with a four-digit year and hyphens
    // between the parts. Month 13, month 00 and year 0000 have the right shape but are out of
    // range.
    for (const DateCase& c : std::vector<DateCase>{{u"2012", true},
                                                   {u"2002-05", true},
                                                   {u"2012-07-31", true},
                                                   {u"2012-13", false},
                                                   {u"12-07-31", false},
                                                   {u"2012-00-10", false},
                                                   {u"0000", false},
                                                   {u"20x2", false},
                                                   {u"2012/07/31", false}}) {
        SCOPED_TRACE(Narrow(c.Text));
        EXPECT_EQ(IsValidPublicationDate(c.Text), c.Valid);
    }
    struct MarginCase {
        const char* Text;
        bool Valid;
    };
    // Both the point and the comma are accepted as decimal sign, whatever the system's own is.
    // Empty text, negative numbers and a unit after the number are refused.
    for (const MarginCase& c : std::vector<MarginCase>{
             {"0.5", true}, {"0,5", true}, {"0", true}, {"-1", false}, {"abc", false}, {"", false}, {"1.5cm", false}}) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(IsValidMarginText(c.Text), c.Valid);
    }
}

TEST(EbookDialogTest, MetadataRecordsKeepNonEmptyFieldsInTagOrder) {
    using F = TSaveDocAsEbook_Options;
    TSaveDocAsEbook_Options o;
    o[F::kTitle] = u"Été";
    o[F::kPublisher] = u"Press";
    o[F::kRights] = u"All rights";
    const std::vector<uint8_t> block = EncodeEbookMetaRecord(o);
    // Each record is a 3-byte tag, a 4-byte length and the text in UTF-16. The three texts have 3,
    // 5 and 10 characters, which makes 21 + 36 = 57 bytes. The empty fields take no room.
    ASSERT_EQ(block.size(), 3 * 7 + 2 * (3 + 5 + 10));
    EXPECT_EQ(std::string(block.begin(), block.begin() + 3), "TTL");
    EXPECT_EQ(block[3], 6) << "the length counts bytes";
    // The first byte after the 7 of the record's head. É is U+00C9.
    EXPECT_EQ(block[7], 0xC9) << "UTF-16, low byte first";
    TSaveDocAsEbook_Options back;
    DecodeEbookMetaRecord(block, back, false);
    EXPECT_EQ(back.Fields, o.Fields);
    // Another document takes only the publisher and the rights.
    TSaveDocAsEbook_Options shared;
    DecodeEbookMetaRecord(block, shared, true);
    EXPECT_TRUE(shared[F::kTitle].empty());
    EXPECT_EQ(shared[F::kPublisher], u"Press");
    EXPECT_EQ(shared[F::kRights], u"All rights");
    // A length running past the block ends it.
    std::vector<uint8_t> damaged = block;
    // The low byte of the first length goes from 6 to 255, while only 50 bytes follow the record's
    // head. The title must then be dropped, not read beyond the end of the block.
    damaged[3] = 0xFF;
    TSaveDocAsEbook_Options none;
    DecodeEbookMetaRecord(damaged, none, false);
    EXPECT_TRUE(none[F::kTitle].empty());
}

TEST_F(EbookTest, SaveAsEbookRemembersTheDetailsOfEachDocument) {
    // The person's part is scripted: the save dialog names the book, the form
    // is filled and saved; messages are recorded.
    std::vector<std::string> shown;
    // This script and the two below capture local variables by reference, so they must be taken
    // off again before the test ends.
    SetMessageDialog([&](const TShownMessage& m) {
        shown.push_back(m.Text);
        return TMessageAnswer(kResultOK);
    });
    std::string target;
    // The target is read when the dialog is asked for, so the test can name a new file before each
    // save without setting the script again.
    SetFileDialogScript([&](const TFileDialogRequest& request) {
        EXPECT_EQ(request.Title, "Save Document As eBook...");
        TFileDialogAnswer answer;
        answer.Ok = true;
        answer.Files = {target};
        return answer;
    });
    std::vector<std::u16string> seenTitles, seenPublishers;
    // What the person types in the form, changed between the saves. When it is empty, the form is
    // accepted just as it opened.
    std::function<void(TEbookForm&)> fill;
    SetDialogFormScript([&](platform::TForm& form) -> uint16_t {
        auto* ebook = dynamic_cast<TEbookForm*>(&form);
        if (!ebook)
            return 2;
        // Recorded before the form is filled, so these lists hold what the command itself offered
        // and not what the test typed.
        seenTitles.push_back(ebook->TitleEdt->WideText());
        seenPublishers.push_back(ebook->Edits[TSaveDocAsEbook_Options::kPublisher]->WideText());
        if (fill)
            fill(*ebook);
        return 1;
    });
    Options().LoadSave.UseDocFolder = false;
    TDoc& first = FromRtf(Rtf("\\pard First\\par"));
    first.FileName = Folder + "first.rtf";
    target = Folder + "first.epub";
    // An empty title is refused before anything is written.
    fill = [](TEbookForm& form) {
        form.TitleEdt->SetWideText(u"");
        // The click has to show the message and leave the form open, which a modal result of 0
        // proves. Then a valid title is entered and the script returns 1 to save.
        form.ButtonRow->ButtonsByKind[kDlgOK]->Click();
        EXPECT_EQ(form.ModalResult(), 0);
        form.TitleEdt->SetWideText(u"My Title");
        form.Edits[TSaveDocAsEbook_Options::kPublisher]->SetWideText(u"Quill Press");
    };
    SaveDocumentAsEbook(first);
    ASSERT_TRUE(fs::exists(target));
    EXPECT_EQ(seenTitles.back(), u"first") << "without properties the file name is the title";
    EXPECT_EQ(shown, (std::vector<std::string>{"Please specify book title."}));
    TBook book = Unpack(target);
    EXPECT_EQ(Narrow(book.Opf().FindChild("metadata").FindChild("dc:publisher").Text()), "Quill Press");

    // The same document again: its own details come back.
    fill = nullptr;
    // With nothing typed this time, the title seen can only come from the details stored by the
    // first save.
    SaveDocumentAsEbook(first);
    EXPECT_EQ(seenTitles.back(), u"My Title");
    // Another document: only the publisher and rights of the last one.
    TDoc& second = FromRtf(Rtf("\\pard Second\\par"));
    second.FileName = Folder + "second.rtf";
    target = Folder + "second.epub";
    SaveDocumentAsEbook(second);
    EXPECT_EQ(seenTitles.back(), u"second");
    EXPECT_EQ(seenPublishers.back(), u"Quill Press");

    // The lambdas refer to this test's local variables and must not be called once those are gone.
    SetDialogFormScript(nullptr);
    SetFileDialogScript(nullptr);
    SetMessageDialog(nullptr);
}

TEST_F(EbookTest, ChoosingNoCoverStoresAnEmptyCoverBookmark) {
    TDoc& doc = FromRtf(Rtf("\\pard " + Picture() + "\\par\\pard Text\\par"));
    TEbookForm form(doc);
    // The list of covers has to be collected before the box is filled, because the entries between
    // "(None)" and the load entry are made from it.
    form.Covers = CollectAvailableCovers(doc);
    form.FillCoverComboBox();
    ASSERT_EQ(form.CoverCmbBx->ItemCount(), 3) << "(None), the picture, load from file";
    EXPECT_EQ(form.CoverCmbBx->ItemIndex(), 1) << "the large first picture is preselected";
    EXPECT_FALSE(form.ApplyCoverChoice()) << "the preselected choice changes nothing";
    // Item 0 is "(None)". Applying it changes the document, which is why the result is now true,
    // and the export then finds the empty cover bookmark and makes no cover page.
    form.CoverCmbBx->SetItemIndex(0);
    EXPECT_TRUE(form.ApplyCoverChoice());
    TBook book = Export(doc);
    EXPECT_FALSE(book.Has("Ops/images/cover.jpg")) << "the book has no cover";
    // Without a cover page the picture is an ordinary one in the text and is stored under the
    // ordinary name.
    EXPECT_TRUE(book.Has("Ops/images/img1.png"));
}

// A one-colour PNG of the size, as file bytes.
std::vector<uint8_t> SolidPng(int32_t width, int32_t height, uint8_t red, uint8_t green, uint8_t blue) {
    TPNGImage png(width, height);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            // A row holds 3 bytes per pixel in the order blue, green, red, so the offset is x * 3
            // and the arguments are stored in reverse.
            uint8_t* p = png.ScanLine(y) + x * 3;
            p[0] = blue, p[1] = green, p[2] = red;
        }
    std::vector<uint8_t> bytes;
    png.SaveToStream(bytes);
    return bytes;
}

std::string HexOf(const std::vector<uint8_t>& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string hex;
    // The high half of the byte comes first, as RTF picture data wants it: 0xC9 gives "c9".
    for (uint8_t b : bytes)
        hex += {digits[b >> 4], digits[b & 15]};
    return hex;
}

// The colour is looked up and not written as a number, so the pixel checks do not depend on the
// colours in use.
uint32_t WindowArgb() { return OpaqueArgb(SystemColor(TSystemColor::Window)); }

TEST_F(EbookTest, CoverListShowsEachPictureFittedInASquare) {
    // 400 x 200 pixels of pure red, shown at that size: a cover candidate.
    TDoc& doc = FromRtf(Rtf("\\pard {\\pict\\pngblip\\picw10583\\pich5292\\picwgoal6000\\pichgoal3000 " +
                            HexOf(SolidPng(400, 200, 255, 0, 0)) + "}\\par\\pard Text\\par"));
    TEbookForm form(doc);
    form.Covers = CollectAvailableCovers(doc);
    form.FillCoverComboBox();
    const int side = form.CoverItemHeight();
    EXPECT_GE(form.CoverCmbBx->Height(), side) << "the closed box shows a whole thumbnail";
    for (platform::TControl* c : std::initializer_list<platform::TControl*>{form.CoverCmbBx, form.PreviewBtn})
        EXPECT_LE(c->Top() + c->Height(), form.ButtonRow->ButtonsByKind[kDlgOK]->Top()) << "above the buttons";
    ASSERT_EQ(form.Covers.size(), 1u);
    const platform::TImage& thumb = form.Covers[0].Thumbnail;
    ASSERT_EQ(thumb.Width(), side);
    ASSERT_EQ(thumb.Height(), side);
    // The picture is twice as wide as it is high and keeps that shape. With a side of 100 it would
    // be 96 by 48, starting at row 26 and column 2. The checks look just inside and just outside
    // those edges.
    const int shown = (side - 4) / 2; // the longer side takes side - 4
    const int top = (side - shown) / 2;
    EXPECT_EQ(thumb.Pixel(side / 2, top - 1), WindowArgb()) << "above the picture";
    EXPECT_EQ(thumb.Pixel(side / 2, top + 1), 0xFFFF0000u) << "the picture";
    EXPECT_EQ(thumb.Pixel(2, side / 2), 0xFFFF0000u) << "the long side fills the square less 4";
    EXPECT_EQ(thumb.Pixel(1, side / 2), WindowArgb());

    // "(None)" and the load entry are captions drawn on the window colour.
    for (const platform::TImage* caption : {&form.NoneThumbnail(), &form.LoadThumbnail()}) {
        ASSERT_EQ(caption->Width(), side);
        int ink = 0;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                ink += caption->Pixel(x, y) != WindowArgb();
        EXPECT_GT(ink, 20) << "the caption is drawn";
        EXPECT_EQ(caption->Pixel(0, 0), WindowArgb());
    }

    // An item's cell shows its thumbnail centred.
    platform::TImage cell(side * 3, side, platform::TImageFormat::Argb32);
    // The cell is first filled with a colour that is neither the picture's nor the window's, so
    // any part the drawing leaves out would show up.
    cell.Fill(0xFF000080u);
    form.CoverCmbBxDrawItem(cell, 1);
    EXPECT_EQ(cell.Pixel(side * 3 / 2, side / 2), 0xFFFF0000u);
    EXPECT_EQ(cell.Pixel(2, side / 2), WindowArgb()) << "the rest of the cell is the window colour";
}

TEST_F(EbookTest, CoverLoadedFromAFileBecomesACentredFittedFirstParagraph) {
    // Far wider than any page's text: it must be scaled down to fit.
    const std::string file = Folder + "wide.png";
    const std::vector<uint8_t> png = SolidPng(3000, 100, 0, 0, 255);
    // The stream is a temporary and is closed at the end of the statement, so the file is complete
    // before it is loaded.
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), png.size());
    TDoc& doc = FromRtf(Rtf("\\pard\\qr Text\\par"));
    const int32_t paragraphs = doc.ParCount();
    TEbookForm form(doc);
    form.Covers = CollectAvailableCovers(doc);
    ASSERT_TRUE(form.Covers.empty());
    // Only the file name is set, as when the person picks a file. The picture itself has to be
    // read from there when the choice is applied.
    TAvailableCover loaded;
    loaded.FileName = file;
    form.Covers.push_back(loaded);
    form.FillCoverComboBox();
    // Index 1 is the first cover after "(None)", here the one added from the file.
    form.CoverCmbBx->SetItemIndex(1);
    ASSERT_TRUE(form.ApplyCoverChoice());

    ASSERT_EQ(doc.ParCount(), paragraphs + 1);
    EXPECT_EQ(doc.Par(0).Format[kParAlignment], 1) << "centred";
    EXPECT_EQ(doc.Par(0).Format[kParStyle], 0);
    // The new paragraph is put in front, so the right-aligned text moves from index 0 to 1.
    // Alignment 2 comes from its \qr and must not be changed by the centring of the cover.
    EXPECT_EQ(doc.Par(1).Format[kParAlignment], 2) << "the text keeps its own alignment";
    const TDocObject* cover = ObjectAtChar(doc, 0, 0);
    ASSERT_NE(cover, nullptr);
    EXPECT_TRUE(cover->Flag & kObjectPagePicture);
    TPageParams page;
    doc.GetPageParams(page);
    EXPECT_LT(cover->HorizontalScale, 100);
    EXPECT_EQ(cover->HorizontalScale, cover->VerticalScale) << "the aspect is kept";
    // The object keeps the picture's own width and the scale is a percentage, so the width on the
    // page is the product of the two divided by 100.
    EXPECT_LE(MulDiv(cover->Width, cover->HorizontalScale, 100), page.TextWidth) << "fits the page's width";

    // The inserted paragraph, the picture and the formatting have to form one step, since a single
    // undo must bring back both the count and the alignment.
    Undo(doc);
    EXPECT_EQ(doc.ParCount(), paragraphs) << "one undo step takes the cover back";
    EXPECT_EQ(doc.Par(0).Format[kParAlignment], 2);
}

TEST_F(EbookTest, EmbeddingExceptionsAreKeptWithTheirLineBreaksEscaped) {
    Options().LoadSave.EbookFntEmbedEx = "Not Installed Family";
    SetDialogFormScript([](platform::TForm& form) -> uint16_t {
        auto* embed = dynamic_cast<TEbookEmbedForm*>(&form);
        if (!embed)
            return 2;
        // The family must be offered although no such font is installed; otherwise saving the
        // dialog would silently drop it from the stored list.
        const auto it = std::find(embed->Names.begin(), embed->Names.end(), "Not Installed Family");
        EXPECT_NE(it, embed->Names.end()) << "a stored family is listed even when not installed";
        if (it != embed->Names.end()) {
            EXPECT_TRUE(embed->Checked[static_cast<size_t>(it - embed->Names.begin())]);
        }
        // Names and Checked are parallel lists. Only Alpha starts checked and Toggle turns Gamma
        // on, so Beta is left out when the checked names are joined with "||".
        embed->Names = {"Alpha", "Beta", "Gamma"};
        embed->Checked = {true, false, false};
        embed->Toggle(2);
        return 1;
    });
    EXPECT_TRUE(ShowEbookEmbedExceptions());
    SetDialogFormScript(nullptr);
    EXPECT_EQ(Options().LoadSave.EbookFntEmbedEx, "Alpha||Gamma");
}

// --- Batch conversion ---------------------------------------------------------------------

TEST_F(EbookTest, BatchFilesMatchTheirExtensionExactly) {
    fs::create_directories(Folder + "src/Sub");
    fs::create_directories(Folder + "src/.hidden");
    // The content does not matter here. The names cover an extension that begins like another, an
    // upper-case extension, a subfolder and a hidden folder.
    for (const char* name : {"src/a.rtf", "src/b.doc", "src/c.docx", "src/Sub/d.RTF", "src/.hidden/e.rtf"})
        std::ofstream(Folder + name) << "{\\rtf1 x\\par}";
    std::vector<std::string> files;
    CollectBatchFiles(Folder + "src", "*.doc", true, files);
    EXPECT_EQ(files, (std::vector<std::string>{Folder + "src/b.doc"})) << "no .docx for *.doc";
    files.clear();
    CollectBatchFiles(Folder + "src", "*.rtf", true, files);
    EXPECT_EQ(files, (std::vector<std::string>{Folder + "src/Sub/d.RTF", Folder + "src/a.rtf"}))
        << "subfolders first, hidden ones left out, letter case ignored";
    files.clear();
    // With the flag false the search stays in the folder itself, so the file in Sub is no longer
    // found.
    CollectBatchFiles(Folder + "src", "*.rtf", false, files);
    EXPECT_EQ(files, (std::vector<std::string>{Folder + "src/a.rtf"}));
}

TEST_F(EbookTest, BatchConversionKeepsRelativePathsAndTitlesBooksByFileName) {
    fs::create_directories(Folder + "src/Sub");
    std::ofstream(Folder + "src/a.rtf") << Rtf("\\pard Alpha\\par");
    std::ofstream(Folder + "src/Sub/b.rtf") << Rtf("\\pard Beta\\par");
    std::vector<std::string> files;
    CollectBatchFiles(Folder + "src", "*.rtf", true, files);
    // These are positions in the table of target types. The two checks below stop the test if the
    // table is reordered, before it converts to another type than intended.
    const int docx = 2, epub = 5;
    ASSERT_STREQ(kBatchTargets[docx].Name, "DOCX");
    ASSERT_STREQ(kBatchTargets[epub].Name, "EPUB");
    // The result is the number of files converted. Each path relative to the source folder is
    // repeated below the target folder, so Sub/b.rtf goes to Sub/b.docx.
    EXPECT_EQ(ConvertBatchFiles(files, Folder + "src", Folder + "out", docx), 2);
    EXPECT_TRUE(fs::exists(Folder + "out/a.docx"));
    EXPECT_TRUE(fs::exists(Folder + "out/Sub/b.docx")) << "the subfolder is made";
    EXPECT_FALSE(BatchConversionRunning());

    // A file deleted after the list was made is skipped.
    fs::remove(Folder + "src/a.rtf");
    // The list still names both files, but only one exists. The missing one must neither be
    // counted nor stop the conversion of the next.
    EXPECT_EQ(ConvertBatchFiles(files, Folder + "src", Folder + "books", epub), 1);
    TBook book = Unpack(Folder + "books/Sub/b.epub");
    EXPECT_EQ(Narrow(book.Opf().FindChild("metadata").FindChild("dc:title").Text()), "b");
}

TEST_F(EbookTest, BatchDialogWantsATypeAndFiles) {
    std::vector<std::string> shown;
    SetMessageDialog([&](const TShownMessage& m) {
        shown.push_back(m.Text);
        return TMessageAnswer(kResultOK);
    });
    TBatConvForm form;
    // All types are switched off first, so the test does not depend on which ones the dialog has
    // checked when it opens.
    for (platform::TCheckBox* box : form.TypeChkBxs)
        box->SetChecked(false);
    form.ButtonRow->ButtonsByKind[kDlgOK]->Click();
    EXPECT_EQ(form.ModalResult(), 0);
    form.TypeChkBxs[3]->SetChecked(true); // ODT
    form.SrcPathEdt->SetText(Folder);
    form.ButtonRow->ButtonsByKind[kDlgOK]->Click();
    // The type is now chosen but the test's folder holds no documents, so the second message
    // appears. As after the first click, 0 means that the dialog has stayed open.
    EXPECT_EQ(form.ModalResult(), 0);
    SetMessageDialog(nullptr);
    EXPECT_EQ(shown, (std::vector<std::string>{
                         "Please choose at least one document type to convert.",
                         "Sorry, but the specified source folder does not contain document files of the requested "
                         "type."}));
}

// --- The preparation of a document in a window ---------------------------------------------

TEST_F(EbookTest, ExportOfADocumentInAWindowLeavesNoTrace) {
    // FromRtf makes headless documents, so this one is built by hand.
    Docs.push_back(std::make_unique<TDoc>(THeadless::No));
    TDoc& doc = *Docs.back();
    ASSERT_FALSE(doc.IsHeadless());
    // The picture leads to a cover page and the break inside the second paragraph forces it to be
    // split, so both changes that the export makes to prepare a document are needed here.
    const std::string rtf = Rtf("\\pard " + Picture() + "\\par\\pard One\\page Two\\par");
    ASSERT_TRUE(ReadRtfFromMemory(doc, rtf.data(), rtf.size()));
    doc.RebuildSectionRanges();
    const int32_t paragraphs = doc.ParCount();
    const size_t steps = UndoList(doc).size();
    Options().LoadSave.Ebook300KB = false;
    TBook book = Export(doc);
    // The book was cut at the page break and has its cover page ...
    EXPECT_TRUE(book.Has("Ops/images/cover.jpg"));
    // The cover page, the part up to the break and the part after it.
    EXPECT_EQ(book.ContentFiles().size(), 3u);
    // ... and the document is as it was, with nothing to undo or redo.
    EXPECT_EQ(doc.ParCount(), paragraphs);
    EXPECT_EQ(UndoList(doc).size(), steps);
    // Taking the preparation back with an ordinary undo would leave a step to redo, so checking
    // the length of the undo list alone would not be enough.
    EXPECT_FALSE(CanRedo(doc));
    const TDocObject* picture = ObjectAtChar(doc, 0, 0);
    ASSERT_NE(picture, nullptr);
    // The picture that served as the cover must not keep the mark of a page picture after the
    // export.
    EXPECT_FALSE(IsPagePicture(*picture));
}

TEST_F(EbookTest, FourBitPictureIsWrittenWithEightBits) {
    // 4 by 2 pixels in three palette colours, 4 bits per pixel.
    const std::string fourBit =
        "89504e470d0a1a0a0000000d49484452000000040000000204030000008d86605000000009504c5445ff000000ff000000ff2d4acd"
        "8a0000000e49444154789c636054601062000000af0034a84f99dd0000000049454e44ae426082";
    TBook book = Export(FromRtf(Rtf("\\pard Text {\\pict\\pngblip\\picw106\\pich53\\picwgoal60\\pichgoal30 " + fourBit +
                                    "}\\par")));
    ASSERT_TRUE(book.Has("Ops/images/img1.png"));
    const std::string& png = book.Files["Ops/images/img1.png"];
    ASSERT_GT(png.size(), 26u);
    // In a PNG the signature, the first chunk's length and its name take 16 bytes, and width and
    // height another 8. Byte 24 is therefore the bit depth and byte 25 the colour type, where 3
    // means a palette. The casts make a failure print numbers instead of characters.
    EXPECT_EQ(static_cast<int>(static_cast<uint8_t>(png[24])), 8) << "bit depth";
    EXPECT_EQ(static_cast<int>(static_cast<uint8_t>(png[25])), 3) << "still a palette picture";
}
