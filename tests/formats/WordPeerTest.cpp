// The DOC we write read back: by our own reader, with the same text and
// structure, and by LibreOffice (the corpus documents and small fixtures of
// each construct, converted in one headless run), with the same body text.
#include "FormatFileFixture.h"

#include "document/AutoLists.h"
#include "document/CharFormats.h"
#include "document/DocObjects.h"
#include "document/Document.h"
#include "document/Fields.h"
#include "document/Sections.h"
#include "document/Styles.h"
#include "editing/EditingStartup.h"
#include "files/FileServices.h"
#include "files/FilesStartup.h"
#include "files/OpenDriver.h"
#include "files/SaveDriver.h"
#include "formats/FormatsStartup.h"
#include "foundation/ui/MessageBoxes.h"
#include "support/CorpusText.h"
#include "support/LibreOffice.h"
#include "support/SharedServicesFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace corpus_text;

namespace {

// Wraps a body in a complete RTF file. The head goes after the style sheet and before the text,
// because list tables must be known when a paragraph refers to them. Fonts 1 and 2 carry the Greek
// and Cyrillic character sets, which decide what the code-page fixture's escaped bytes mean.
std::string Doc(const std::string& body, const std::string& head = "") {
    return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}{\\f1\\fcharset161 Arial Greek;}"
           "{\\f2\\fcharset204 Arial Cyr;}}{\\stylesheet{\\s0 Normal;}{\\s1 heading 1;}{\\s30 Mine;}}" + head +
           body + "}";
}

// One list with two levels, labelled "1." and "a)". In each level text the first escape is the
// length, 2, and the second stands for the number of that level. Paragraphs reach the list through
// the override: \ls1 leads to listid1.
const std::string kListHead = "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc0\\levelstartat1"
                              "{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}\\fi-360\\li720}{\\listlevel\\levelnfc4"
                              "\\levelstartat1{\\leveltext\\'02\\'01);}{\\levelnumbers\\'01;}\\fi-360\\li1440}"
                              "\\listid1}}{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}}";

// Hex digits, as \pict takes its data when no \bin precedes it.
constexpr const char* kPngHex =
    "89504e470d0a1a0a0000000d49484452000000c0000000600802000000c4a2eabe000000c14944415478daedd2310d00000cc3b0"
    "22297f2883350e7bf6583282289916ce220106c2401808038181301006c24060200c8481301018080361200c0406c240180803612"
    "0301006c24018080c8481301006020361200c8481c04018080361200c0406c2401808038181301006c24060200c84813010180803"
    "61200c0406c2401808036120301006c24018080c8481301006020361200c8481c04018080361200c0406c2401808038181301006c"
    "24060200c8481301018080361200c8481c040fc58528a24484e20ecee0000000049454e44ae426082";

// The label names the case in failure messages and is also looked up in kPeerExpected. Check runs
// only in the test of our own reader, since LibreOffice hands back nothing but text. A failed
// ASSERT inside Check leaves just that function, so the remaining fixtures still run.
struct TFixture {
    const char* Label;
    std::string Rtf;
    // What our reader must find again besides the text.
    std::function<void(TDoc& read)> Check;
};

// Both tests walk this list, so a new entry is also converted by LibreOffice and must match there.
std::vector<TFixture> Fixtures() {
    return {
        {"unicode text", Doc("\\pard Hebrew \\u1488?\\u1489? and \\u8364? euro\\par\\pard end"),
         [](TDoc&) {}},
        {"code-page text", Doc("\\pard\\f1 \\'e1\\'e2\\'e3 \\f2 \\'c0\\'c1\\'c2\\f0  caf\\'e9\\par\\pard end"),
         [](TDoc&) {}},
        {"picture", Doc(std::string("\\pard A picture {\\pict\\pngblip\\picw5080\\pich2540\\picwgoal2880"
                                    "\\pichgoal1440 ") + kPngHex + "} in a line."),
         [](TDoc& d) {
             int pictures = 0;
             // Handles start at 1, and Get may give null for one below End, so the pictures are
             // counted as they are found. A count of exactly 1 catches a doubled picture as well
             // as a lost one.
             for (TObjectHandle h = 1; h < d.Objects.End(); ++h)
                 if (const TDocObject* o = d.Objects.Get(h)) {
                     ++pictures;
                     // The size must come back as the \picwgoal and \pichgoal of the fixture, 2880
                     // by 1440, and not as its \picw and \pich.
                     EXPECT_EQ(o->Width, 2880);
                     EXPECT_EQ(o->Height, 1440);
                 }
             EXPECT_EQ(pictures, 1);
         }},
        {"footnote", Doc("\\pard Text with a note{\\super\\chftn}{\\footnote\\pard{\\super\\chftn} The note.}."),
         [](TDoc& d) {
             EXPECT_GE(d.StoryCounts[kStoryFootnotes], 1);
             bool found = false;
             for (TObjectHandle h = 1; h < d.Fields.End(); ++h)
                 if (const TField* f = d.Fields.Get(h); f && f->Kind == kFieldNoteReference)
                     found = true;
             EXPECT_TRUE(found) << "the reference";
         }},
        {"header", Doc("{\\header \\pard Top line\\par}\\pard Body text"), [](TDoc& d) {
             EXPECT_GE(d.StoryCounts[kStoryHeadersFooters], 1);
             ASSERT_GE(d.SectionCount(), 1);
             // A section holds its header as a handle into Fields, not as text. The story count
             // alone would pass even if the section had lost its link to the header.
             const TObjectHandle header = d.SectionRanges().front()->Slots[kSlotHeader];
             const TField* story = d.Fields.Get(header);
             ASSERT_NE(story, nullptr) << "the section has its header";
             EXPECT_EQ(story->Kind, kFieldHeaderFooter);
         }},
        {"character formats", Doc("\\pard plain {\\b bold} {\\i\\fs40 big}"), [](TDoc& d) {
             // Offsets into "plain bold big": plain and its blank take 0 to 5, so bold starts at 6
             // and big at 11.
             TCharFormat plain = FormatOfChar(d, 0, 0), bold = FormatOfChar(d, 0, 6), big = FormatOfChar(d, 0, 11);
             EXPECT_EQ(plain[kCharBold], 0);
             EXPECT_EQ(bold[kCharBold], 1);
             EXPECT_EQ(big[kCharItalic], 1);
             // RTF gives font sizes in half points, and the slot keeps that unit: 40 is 20 points.
             EXPECT_EQ(big[kCharSize], 40);
         }},
        {"field", Doc("\\pard Page {\\field{\\*\\fldinst PAGE}{\\fldrslt 1}} of the text"), [](TDoc& d) {
             bool found = false;
             for (TObjectHandle h = 1; h < d.Fields.End(); ++h)
                 if (const TField* f = d.Fields.Get(h); f && f->Kind == kFieldOrdinary && f->Type == kFieldTypePage)
                     found = f->Instruction == "PAGE";
             EXPECT_TRUE(found);
         }},
        {"bookmark", Doc("\\pard A {\\*\\bkmkstart here}marked{\\*\\bkmkend here} word"), [](TDoc& d) {
             EXPECT_NE(d.Fields.FindBookmark("here"), kNoObject);
         }},
        {"list", Doc("\\pard\\ls1\\ilvl0\\fi-360\\li720 first\\par\\pard\\ls1\\ilvl1\\fi-360\\li1440 inner\\par"
                     "\\pard after", kListHead),
         [](TDoc& d) {
             // The checks below index up to paragraph 2, so fewer than three paragraphs must stop
             // them here.
             ASSERT_GE(d.ParCount(), 3);
             EXPECT_NE(d.Par(0).Format[kParList], kNoAutoList);
             // Both items must share one list, the inner one a level deeper. Two separate lists
             // could show the same labels and still be wrong.
             EXPECT_EQ(d.Par(0).Format[kParList], d.Par(1).Format[kParList]);
             EXPECT_EQ(d.Par(1).Format[kParListLevel], 1);
             // The list must also end: the paragraph after it may not inherit the membership.
             EXPECT_EQ(d.Par(2).Format[kParList], kNoAutoList);
         }},
        {"sections and styles", Doc("\\pard\\s1 Heading\\par\\pard\\s30 one\\sect\\sectd\\pard two"),
         [](TDoc& d) {
             EXPECT_EQ(d.SectionCount(), 2);
             ASSERT_GE(d.ParCount(), 2);
             // Styles are identified by built-in number or name, reached through the paragraph's
             // own index, so the test doesn't depend on where the reader puts them in the table.
             EXPECT_EQ((*d.Styles)[d.Par(0).Format[kParStyle]].BuiltInId, 1);
             EXPECT_EQ((*d.Styles)[d.Par(1).Format[kParStyle]].DisplayName, "Mine") << "a style of our own";
         }},
    };
}

// Where LibreOffice's text differs from ours by a rule of its own; the
// original file reads the same there.
const char* const kPeerExpected[] = {
    // Labels of deeper levels and literal label text stay in its text.
    "tika__testWORD_numbered_list.docx",
};

// With the error code, a missing folder gives an empty list instead of an exception. Sorting
// matters because directory order is unspecified, and the position in the list decides the number
// a written file gets. The extension is compared with its case, so ".DOCX" is not taken.
std::vector<fs::path> FilesIn(const fs::path& folder, const std::string& extension) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec))
        if (e.path().extension() == extension)
            files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

// Owns a temporary folder and every document a test opens. Docs holds pointers, so the references
// that FromRtf and Open hand out stay good while the vector grows, until TearDown.
class WordPeerTest : public FormatsEngineTest {
protected:
    void SetUp() override {
        FormatsEngineTest::SetUp();
        // Message boxes are answered with Cancel, so a test never waits for a user.
        SetMessageDialog([](const TShownMessage&) { return TMessageAnswer(kResultCancel); });
        // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/qul-wordpeer-XXXXXX";
        Folder = ::mkdtemp(pattern);
        fs::create_directories(Folder / "in");
    }
    void TearDown() override {
        // The documents go first, while their files, the folder and the shared services still
        // exist.
        Docs.clear();
        SetMessageDialog(nullptr);
        fs::remove_all(Folder);
        SharedServicesTest::TearDown();
    }

    // Read as the program opens a document, post-load steps included.
    TDoc& FromRtf(const std::string& rtf) {
        Docs.push_back(std::make_unique<TDoc>(THeadless::Yes));
        TDocOpeningOptions o;
        o.Source = kSourceMemory;
        o.Format = kFormatRtf;
        // The buffer is only pointed at, so the string has to outlive the call to OpenDocument.
        o.Buffer = reinterpret_cast<const uint8_t*>(rtf.data());
        o.Length = static_cast<int32_t>(rtf.size());
        EXPECT_TRUE(OpenDocument(*Docs.back(), o));
        return *Docs.back();
    }
    // The format is detected from the file and not given. Null means the open failed; the document
    // stays in Docs even then, so Docs.size() still grows.
    TDoc* Open(const fs::path& path) {
        Docs.push_back(std::make_unique<TDoc>(THeadless::Yes));
        TDocOpeningOptions o;
        o.Source = kSourceFile;
        o.Format = kFormatDetect;
        o.FileName = path.string();
        return OpenDocument(*Docs.back(), o) ? Docs.back().get() : nullptr;
    }
    // A copy: an open document locks its file.
    TDoc* OpenCopy(const fs::path& source) {
        // That growing size makes the name unique, even when two sources share a file name.
        const fs::path path = Folder / ("src-" + std::to_string(Docs.size()) + "-" + source.filename().string());
        fs::copy_file(source, path);
        // copy_file takes over the permissions of the source, so a read-only corpus would give
        // read-only copies.
        fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
        return Open(path);
    }
    fs::path Write(TDoc& doc, const std::string& name) {
        doc.RepaginateAll();
        // The DOC files go into a subfolder of their own, apart from the source copies and the
        // converted text.
        const fs::path path = Folder / "in" / name;
        TDocSavingOptions o;
        o.Target = kTargetFile;
        o.Format = kFormatWordDoc;
        // The range names only the main text, yet the header and footnote fixtures expect their
        // stories in the file too.
        o.Range = doc.MainTextRange();
        o.Flags = kSaveCopy;
        EXPECT_EQ(WriteDocumentToFile(doc, o, path.string()), kSaveDone) << name;
        return path;
    }

    fs::path Folder;
    std::vector<std::unique_ptr<TDoc>> Docs;
};

} // namespace

TEST_F(WordPeerTest, OurReaderReadsOurDocBack) {
    int n = 0;
    for (const TFixture& f : Fixtures()) {
        SCOPED_TRACE(f.Label);
        TDoc& doc = FromRtf(f.Rtf);
        // Taken before Write, which repaginates the document, so the text is the one that was read
        // from the RTF.
        const std::string ours = Normalize(BodyText(doc));
        const fs::path path = Write(doc, "rt" + std::to_string(n++) + ".doc");
        TDoc* read = Open(path);
        ASSERT_NE(read, nullptr) << "our reader refused our file";
        // An empty string means no difference, and any other result shows where the texts part.
        // Check comes afterwards for what plain text can't show.
        EXPECT_EQ(FirstDifference(ours, Normalize(BodyText(*read))), "");
        f.Check(*read);
    }
}

// Works in three passes: write every document, convert them all together, then compare each text
// with the one kept in its case. The written file's name is the only link between a case and its
// converted text.
TEST_F(WordPeerTest, LibreOfficeReadsOurDocWithOurText) {
    if (!libre_office::Installed())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    struct TCase {
        std::string Label;
        fs::path Written;
        std::string Ours;
    };
    std::vector<TCase> cases;
    const fs::path corpus = fs::path(QUL_SHARED_DIR) / "corpus";
    // A checkout without the shared corpus beside it has only the fixtures: too few to judge.
    if (!fs::is_directory(corpus))
        GTEST_SKIP() << "no corpus at " << corpus;
    std::vector<fs::path> sources = FilesIn(corpus / "docx", ".docx");
    for (const fs::path& rtf : FilesIn(corpus / "rtf", ".rtf"))
        sources.push_back(rtf);
    // A source that our reader can't open is left out without a failure here. The files are
    // numbered by case and don't keep their source names, since a.docx and a.rtf would both end up
    // as a.txt.
    for (const fs::path& source : sources)
        if (TDoc* doc = OpenCopy(source))
            cases.push_back({source.filename().string(), Write(*doc, std::to_string(cases.size()) + ".doc"),
                             Normalize(BodyText(*doc))});
    for (const TFixture& f : Fixtures()) {
        TDoc& doc = FromRtf(f.Rtf);
        // Values in braces are evaluated from left to right, so Write has finished before BodyText
        // runs, and the number is the size before this case is added.
        cases.push_back({f.Label, Write(doc, std::to_string(cases.size()) + ".doc"), Normalize(BodyText(doc))});
    }
    // The fixtures give 10 cases, so at least 11 corpus documents must have been opened and
    // written. This catches an empty folder or a reader that refuses nearly everything.
    ASSERT_GT(cases.size(), 20u);
    std::vector<fs::path> written;
    for (const TCase& c : cases)
        written.push_back(c.Written);
    const fs::path text = Folder / "txt";
    ASSERT_TRUE(libre_office::Convert(written, text, "txt:Text", Folder / "profile"))
        << "LibreOffice did not convert the files";
    int matched = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Label);
        // Changes a copy of the bare name, so 12.doc leads to 12.txt in the text folder and
        // Written keeps its path.
        const fs::path theirs = text / c.Written.filename().replace_extension(".txt");
        // A missing text ends the whole test, so the cases after it are not compared.
        ASSERT_TRUE(fs::exists(theirs)) << "LibreOffice could not read the file";
        std::ifstream in(theirs, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::string difference =
            FirstDifference(c.Ours, Normalize(libre_office::UndefinedBytesAsControls(Utf8ToUtf16(bytes))));
        // The table is held to both ways: a listed file must differ and all others must match, so
        // an entry can't outlive its reason.
        const bool expected = std::find(std::begin(kPeerExpected), std::end(kPeerExpected), c.Label) !=
                              std::end(kPeerExpected);
        if (expected)
            EXPECT_NE(difference, "") << "matches now: take it off the table";
        else
            EXPECT_EQ(difference, "");
        // Adds 1 for an empty difference. Listed files count as unmatched, so the printed total
        // can stay below the number of cases in a passing run.
        matched += difference.empty();
        std::cout << "[peer] " << c.Label << ": " << (difference.empty() ? "match" : "differs " + difference) << "\n";
    }
    std::cout << "[peer] " << matched << " of " << cases.size() << " match\n";
}
