// The HTML writer on small documents: each page is saved as a copy through
// the save driver, as the Save As Web Page command saves it, and read back
// as text.
#include "FormatFileFixture.h"

#include "formats/HTMLWriter.h"

#include "document/Document.h"
#include "editing/EditingStartup.h"
#include "editing/NoteCommands.h"
#include "editing/OperationEntry.h"
#include "files/FilesStartup.h"
#include "files/OpenDriver.h"
#include "files/SaveCommands.h"
#include "formats/FormatsStartup.h"
#include "formats/HTML.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/ui/MessageBoxes.h"
#include "support/PictureSupport.h"
#include "support/SharedServicesFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {


// Wraps a body in a header with three fonts: \f0 is the default, \f1 is there for font changes,
// and \f2 has the symbol character set, which the symbol picture test relies on.
std::string Rtf(const std::string& body) {
    return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}{\\f1 Arial;}{\\f2\\fcharset2 Symbol;}}" + body + "}";
}

// Binary mode keeps the CR LF pairs that the expected strings contain. A file that cannot be
// opened gives an empty string.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The body's paragraphs, one a line, without the frame.
std::string Body(const std::string& page) {
    // The tag is searched for without its closing bracket because it may carry attributes, such as
    // a background colour. The text starts after the bracket and line end that close it, three
    // characters in all.
    const size_t from = page.find("<body");
    const size_t start = page.find(">\r\n", from) + 3;
    const size_t end = page.find("</body>");
    return page.substr(start, end - start);
}

// Each test opens RTF from memory with FromRtf, writes it with Save into a folder of its own and
// compares the text of the page. Options, picture names, fragment mode and the message handler are
// shared by the whole program, so a test may change them freely only because TearDown puts them
// back.
class HtmlWriterTest : public FormatsEngineTest {
protected:
    void SetUp() override {
        FormatsEngineTest::SetUp();
        SetMessageDialog([this](const TShownMessage& m) {
            Shown.push_back(m.Text);
            return TMessageAnswer(kResultCancel);
        });
        // mkdtemp writes the final name over the X characters, so the pattern has to be a writable
        // array and not a literal.
        char pattern[] = "/tmp/qul-html-XXXXXX";
        Folder = std::string(::mkdtemp(pattern)) + "/";
        // Copied after the start-up, so that what TearDown restores includes any settings made
        // there.
        SavedOptions = Options();
    }
    void TearDown() override {
        Options() = SavedOptions;
        HtmlPictureNames() = {};
        SetHtmlFragmentMode(false);
        Docs.clear();
        // The handler captures this fixture, so it must not outlive it. The documents are cleared
        // first, while the handler still stands.
        SetMessageDialog(nullptr);
        fs::remove_all(Folder);
        SharedServicesTest::TearDown();
    }

    // The document is owned by Docs through a pointer, so the returned reference stays valid when
    // later calls make the vector grow. A failed opening is reported, but the document is still
    // returned.
    TDoc& FromRtf(const std::string& rtf) {
        Docs.push_back(std::make_unique<TDoc>(THeadless::Yes));
        TDoc& doc = *Docs.back();
        TDocOpeningOptions o;
        o.Source = kSourceMemory;
        o.Format = kFormatRtf;
        // The buffer is borrowed, not copied here. Callers often pass a temporary string, which
        // lives only until the end of the calling statement.
        o.Buffer = reinterpret_cast<const uint8_t*>(rtf.data());
        o.Length = static_cast<int32_t>(rtf.size());
        EXPECT_TRUE(OpenDocument(doc, o));
        return doc;
    }

    // The page as the Save As Web Page command writes it.
    std::string Save(TDoc& doc, const std::string& name = "page.htm", bool separateFolder = true) {
        const std::string path = Folder + name;
        // The pictures get their file names before the page is written, because the page refers to
        // them by these names. With a separate folder the names begin with the page's stem:
        // page.htm gives page_files.
        NameWebPagePictures(doc, path, doc.MainTextRange(), separateFolder);
        EXPECT_EQ(SaveCopyToFile(doc, path, kCopyAsWebPage), kSaveDone);
        return ReadAll(path);
    }
    // Each call opens a new document and writes page.htm again in the same folder.
    std::string SaveBody(const std::string& rtfBody) { return Body(Save(FromRtf(Rtf(rtfBody)))); }

    std::string Folder;
    TOptions SavedOptions;
    std::vector<std::string> Shown;
    std::vector<std::unique_ptr<TDoc>> Docs;
};

TEST_F(HtmlWriterTest, FrameOfAnEmptyDocument) {
    const std::string page = Save(FromRtf(Rtf("\\pard\\par}")));
    EXPECT_EQ(page.substr(0, 8), "<html>\r\n");
    EXPECT_NE(page.find("<head>\r\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\r\n"
                        "<meta name=Generator content=\"Quillane Word Processor 1.6.6.4\">\r\n<style>p{"),
              std::string::npos);
    // Only the presence of these declarations is checked, as their values follow from the default
    // formats.
    for (const char* declaration : {"margin-top:", "margin-bottom:", "font-family:", "font-size:"})
        EXPECT_NE(page.find(declaration), std::string::npos) << declaration;
    EXPECT_EQ(page.find("<title>"), std::string::npos) << "no title without web-page information";
    // A browser gives an empty paragraph no height, so a no-break space holds the line open.
    EXPECT_NE(page.find("<body>\r\n<p>&nbsp;</p>\r\n"), std::string::npos) << page;
    EXPECT_TRUE(page.ends_with("</body>\r\n\r\n</html>"));
}

TEST_F(HtmlWriterTest, TitleAuthorAndKeywordsEscaped) {
    TDoc& doc = FromRtf(Rtf("\\pard x\\par"));
    // The order of the values is title, keywords, author, as the three checks below show. Each
    // holds characters that must be escaped: angle brackets and an ampersand in the title, quotes
    // in the two attributes.
    doc.WebPageInfo = {u"A <b> & B", u"k1, \"k2\"", u"Ann \"Q\""};
    const std::string page = Save(doc);
    EXPECT_NE(page.find("<title>A &lt;b&gt; &amp; B</title>\r\n"), std::string::npos) << page;
    EXPECT_NE(page.find("<meta name=\"Author\" content=\"Ann &quot;Q&quot;\">\r\n"), std::string::npos);
    EXPECT_NE(page.find("<meta name=\"keywords\" content=\"k1, &quot;k2&quot;\">\r\n"), std::string::npos);
}

TEST_F(HtmlWriterTest, RunsAndText) {
    struct Case { const char* Rtf; const char* Expected; const char* Why; };
    for (const Case& c : std::vector<Case>{
             {"\\pard plain {\\b bold} {\\i it}\\par", "<p>plain <b>bold</b> <i>it</i></p>", "bold and italic tags"},
             {"\\pard a<b>&c\\par", "<p>a&lt;b&gt;&amp;c</p>", "reserved characters"},
             {"\\pard a   b\\par", "<p>a&nbsp;&nbsp; b</p>", "three spaces"},
             {"\\pard  \\~x\\par", "<p>&nbsp;&nbsp;x</p>", "leading space of the paragraph"},
             {"\\pard a\\line  b\\par", "<p>a<br>&nbsp;b</p>", "a space after a line break"},
             {"\\pard a\\line\\line b\\par", "<p>a<br>&nbsp;<br>b</p>", "two line breaks"},
             {"\\pard {\\uldb du}\\par", "<p><u>du</u></p>", "double underline"},
             {"\\pard plain text {\\shad sh}\\par", "<b>sh</b>", "shadow is bold"},
             {"\\pard plain text {\\fs20\\super 2}\\par",
              "<span style=\"font-size:10pt\"><sup><span style=\"font-size:8pt;\">2</span></sup></span>",
              "superscript at 80 percent"},
             {"\\pard \\u20013?\\u25991?\\par", "<p>\xE4\xB8\xAD\xE6\x96\x87</p>", "CJK as UTF-8"},
             {"\\pard \\rtlpar \\u1513?\\u1500?\\par", "<p>\xD7\xA9\xD7\x9C</p>", "right-to-left text"},
             {"\\pard a\\emdash b\\endash c\\par", "<p>a&mdash;b&ndash;c</p>", "dashes"},
             {"\\pard \\u-10240?\\u-8398?\\par", "<p>\xF0\x90\x8C\xB2</p>", "a character beyond U+FFFF"}}) {
        SCOPED_TRACE(c.Why);
        // The message is evaluated only when the check fails, so the second conversion costs
        // nothing on success.
        EXPECT_NE(SaveBody(c.Rtf).find(c.Expected), std::string::npos) << SaveBody(c.Rtf);
    }
}

TEST_F(HtmlWriterTest, ColorsNamedHexAndMixedOntoTheBackground) {
    // The empty first entry of the table is the automatic colour, so \cf1 is red and \cf2 is 26,
    // 43, 60, which is 1a2b3c in hex.
    const std::string colors = "{\\colortbl;\\red255\\green0\\blue0;\\red26\\green43\\blue60;}";
    std::string body = SaveBody(colors + "\\pard {\\cf1 r}{\\cf2 h}x\\par");
    EXPECT_NE(body.find("<span style=\"color:red\">r</span>"), std::string::npos) << body;
    EXPECT_NE(body.find("<span style=\"color:#1a2b3c\">h</span>"), std::string::npos) << body;

    Options().SaveAsWeb.BkClr = 0x000000; // black page
    // Both settings are changed before the document is saved. They are program-wide, and TearDown
    // restores them.
    Options().SmrtClrs = true;
    const std::string page = Save(FromRtf(Rtf(colors + "\\pard {\\cf2 h}x\\par")));
    EXPECT_NE(page.find("<body bgcolor=black>"), std::string::npos);
    // The expected colour comes from the function itself, so no exact shade is pinned: the test
    // shows that the colour changes against this background and that the page carries the changed
    // one. The call has to come while the options above are in force.
    const uint32_t mixed = AdjustHtmlColor(0x3C2B1A);
    EXPECT_NE(mixed, 0x3C2B1Au) << "a dark colour on black turns light";
    EXPECT_NE(page.find("color:" + ColorToHtml(mixed)), std::string::npos) << page;
}

TEST_F(HtmlWriterTest, ParagraphFormats) {
    // RTF measures in twips, 1440 to the inch and 20 to the point. With \slmult1 the spacing is in
    // 240ths of a line, so 360 gives 1.5. A negative \sl is an exact height, so -300 gives 15pt. A
    // positive one without the multiple is a minimum height and is written as 1; the quote in the
    // expected text keeps 1.5 from matching. An indent of 720 with a first line of -360 gives
    // 0.5in and -0.25in.
    struct Case { const char* Rtf; const char* Expected; };
    for (const Case& c : std::vector<Case>{
             {"\\pard\\sl360\\slmult1 x\\par\\pard y\\par\\pard z\\par", "line-height:1.5"},
             {"\\pard\\sl-300\\slmult0 x\\par\\pard y\\par\\pard z\\par", "line-height:15pt"},
             {"\\pard\\sl300\\slmult0 x\\par\\pard y\\par\\pard z\\par", "line-height:1\""},
             {"\\pard\\qc x\\par\\pard y\\par\\pard z\\par", "text-align:center"},
             {"\\pard\\li720\\fi-360 x\\par\\pard y\\par\\pard z\\par", "text-indent:-0.25in;margin-left:0.5in"}}) {
        SCOPED_TRACE(c.Expected);
        const std::string body = SaveBody(c.Rtf);
        EXPECT_NE(body.find(c.Expected), std::string::npos) << body;
    }
}

TEST_F(HtmlWriterTest, ListLabelIsTheParagraphsFirstText) {
    // The level text is two characters long: a placeholder for the number and a full stop. With a
    // start at 1 the paragraphs are labelled "1." and "2.", though neither label is in their own
    // text.
    const std::string body =
        SaveBody("{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext\\'02\\'00.;}"
                 "{\\levelnumbers\\'01;}\\fi-360\\li720}\\listid1}}"
                 "{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}}"
                 "\\pard\\ls1\\fi-360\\li720 first\\par\\pard\\ls1\\fi-360\\li720 {\\b second}\\par");
    // The bracket before the number shows that the label comes straight after a tag, with no text
    // in front of it.
    EXPECT_NE(body.find(">1."), std::string::npos) << body;
    EXPECT_NE(body.find("first</p>"), std::string::npos) << body;
    EXPECT_NE(body.find(">2."), std::string::npos) << body;
    // The label stands ahead of the bold tag, so it does not take on the bold of the paragraph's
    // text.
    EXPECT_LT(body.find(">2."), body.find("<b>second</b>")) << body;
}

TEST_F(HtmlWriterTest, TabsFillTheirLaidOutWidth) {
    // Three inches to the stop at 12 points: a dot is a few pixels wide.
    const std::string dots = SaveBody("\\pard\\tldot\\tx4320 a\\tab b\\par");
    const size_t from = dots.find("a"), to = dots.find("b</p>");
    ASSERT_NE(to, std::string::npos) << dots;
    const std::string filler = dots.substr(from + 1, to - from - 1);
    // The exact number of dots depends on the measured width of a dot, so only a lower bound is
    // set.
    EXPECT_GT(filler.size(), 40u) << filler;
    // The gap must hold nothing but dots, neither spaces nor markup.
    EXPECT_EQ(filler.find_first_not_of('.'), std::string::npos) << filler;

    const std::string blank = SaveBody("\\pard\\tx4320 a\\tab b\\par");
    // Ordinary spaces would collapse to one in a browser and the gap would vanish.
    EXPECT_NE(blank.find("a&nbsp;&nbsp;&nbsp;"), std::string::npos) << "no leader: no-break spaces";
}

TEST_F(HtmlWriterTest, HyperlinksBookmarksAndFileTargets) {
    fs::create_directories(Folder + "out");
    // The three links cover an address without a scheme, a file name with a space, and a bookmark
    // in the same document. The doubled backslash before the l is RTF's escape for one backslash,
    // so the field sees the \l switch, which names a bookmark.
    TDoc& doc = FromRtf(Rtf("\\pard {\\*\\bkmkstart here}{\\*\\bkmkend here}"
                            "{\\field{\\*\\fldinst HYPERLINK \"www.example.com\"}{\\fldrslt {\\cf1\\ul web}}} "
                            "{\\field{\\*\\fldinst HYPERLINK \"my file.txt\"}{\\fldrslt plain}} "
                            "{\\field{\\*\\fldinst HYPERLINK \\\\l \"here\"}{\\fldrslt back}}\\par"));
    // The document came from memory, so it gets a file name here to give relative targets a folder
    // to start from. The page goes one folder deeper, into out, so the link to my file.txt has to
    // climb with "../".
    doc.FileName = Folder + "doc.rtf";
    const std::string body = Body(Save(doc, "out/page.htm"));
    EXPECT_NE(body.find("<a name=\"here\"></a>"), std::string::npos) << body;
    EXPECT_NE(body.find("<a href=\"http://www.example.com\""), std::string::npos) << body;
    EXPECT_NE(body.find("<a href=\"../my%20file.txt\""), std::string::npos) << body;
    EXPECT_NE(body.find("<a href=\"#here\""), std::string::npos) << body;
    // Browsers underline links by default, so a link whose text is not underlined in the document
    // has to say so.
    EXPECT_NE(body.find("text-decoration:none"), std::string::npos) << "plain text in a link is no underline";
}

TEST_F(HtmlWriterTest, LinkTargetCannotEndTheAttribute) {
    // Once the C++ and RTF escapes are resolved, the field instruction holds a backslash and a
    // quote. That makes the quote a character of the target and not its end, so the rest up to the
    // last quote is still part of the address.
    const std::string body =
        SaveBody("\\pard {\\field{\\*\\fldinst HYPERLINK \"http://x/\\\\\"onmouseover=alert(1)\"}{\\fldrslt t}}\\par");
    // A bare quote in front of the word would close the href value early; a space in front of it,
    // checked next, would make it an attribute of its own.
    EXPECT_EQ(body.find("\"onmouseover"), std::string::npos) << body;
    EXPECT_EQ(body.find(" onmouseover"), std::string::npos) << body;
}

TEST_F(HtmlWriterTest, FootnoteAnchorsAndNotesSection) {
    // The two \chftn marks are the number in the text and the number in the note. They become a
    // pair of links: the one in the text is named _footnoteref1 and leads to _footnote1, the one
    // in the note leads back.
    const std::string body = SaveBody("\\pard Text{\\super\\chftn{\\footnote\\pard{\\super\\chftn} The note.}} more.\\par");
    // The anchors stand inside the number's run, so the bracket and the
    // number are the link's text and nothing of the run comes between.
    EXPECT_NE(body.find("<p>Text<sup><span style=\"font-size:9.6pt;\"><a name=\"_footnoteref1\"><a href=\"#_footnote1\">"
                        "[1]</a></a></span></sup> more.</p>"),
              std::string::npos)
        << body;
    // The target of the forward link is the id of the note's paragraph, so no separate anchor is
    // needed there. 9.6pt is 80 percent of RTF's default 12 points.
    EXPECT_NE(body.find("<p id=\"_footnote1\"><sup><span style=\"font-size:9.6pt;\"><a href=\"#_footnoteref1\">[1]</a>"),
              std::string::npos)
        << body;
    // This text would be a span that closes right after it opens, with nothing inside.
    EXPECT_EQ(body.find("\"></span>"), std::string::npos) << "no empty run: " << body;
    // A short rule, a third of the page wide, separates the notes from the main text.
    EXPECT_NE(body.find("<p>&nbsp;\r\n<hr align=left size=1 width=\"33%\">"), std::string::npos) << body;
    EXPECT_NE(body.find("id=\"_footnote1\""), std::string::npos) << body;
    EXPECT_NE(body.find("<a href=\"#_footnoteref1\">"), std::string::npos) << body;
    EXPECT_NE(body.find("The note."), std::string::npos) << body;
    EXPECT_LT(body.find("more."), body.find("The note."));
}

TEST_F(HtmlWriterTest, ANoteStartingInAnotherFontLeavesNoEmptyRun) {
    // The note paragraph's own format opens a run that its number's mark
    // closes at once.
    const std::string body =
        SaveBody("\\pard\\f1 Text{\\super\\chftn{\\footnote\\pard\\plain\\f0{\\f1\\fs20\\super\\chftn}\\f1\\fs20  The note.}}"
                 " more.\\par");
    const size_t notes = body.find("<p id=\"_footnote1\">");
    ASSERT_NE(notes, std::string::npos) << body;
    EXPECT_EQ(body.find("\"></span>"), std::string::npos) << "no empty run: " << body;
    // The search starts at the note's paragraph, so nothing in the main text can satisfy it.
    EXPECT_NE(body.find("<a href=\"#_footnoteref1\">[1]</a>", notes), std::string::npos) << body;
}

TEST_F(HtmlWriterTest, AnInsertedNoteLinksBackFromItsOwnNumber) {
    // A note made in the program holds its number in a mark of its own.
    TDoc& doc = FromRtf(Rtf("\\pard Text more.\\par"));
    // Character 4 of the first paragraph is the place right after "Text".
    doc.SetCaretAt(0, 4, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
    TInsertNote_Options options;
    // The command gets only a pointer to the options, so they have to live until the call returns.
    ExecuteCommand(doc, TInsertNoteArgs{&options});
    const std::string body = Body(Save(doc));
    const size_t notes = body.find("<p id=\"_footnote1\">");
    ASSERT_NE(notes, std::string::npos) << body;
    // From here on the text holds the note alone, and the reference in the main text can neither
    // satisfy nor spoil the checks.
    const std::string note = body.substr(notes);
    // The link back stands inside the number's run and leaves none empty
    // behind it.
    EXPECT_NE(note.find("<sup><span style=\"font-size:8pt;\"><a href=\"#_footnoteref1\">["), std::string::npos) << note;
    // The two checks stop at the brackets and leave the number between them open.
    EXPECT_NE(note.find("]</a></span></sup>"), std::string::npos) << note;
    EXPECT_EQ(note.find("\"></span>"), std::string::npos) << "no empty run: " << note;
}

TEST_F(HtmlWriterTest, PicturesAreFilesBesideThePage) {
    // The goal size is 2880 by 1440 twips, which is 2 by 1 inches, or 192 by 96 pixels at 96 to
    // the inch. These are the width and height expected in the image tag.
    TDoc& doc = FromRtf(Rtf(std::string("\\pard a{\\pict\\pngblip\\picw192\\pich96\\picwgoal2880\\pichgoal1440 ") +
                            kSmallPngHex + "}b\\par"));
    const std::string body = Body(Save(doc, "Report.htm", true));
    EXPECT_NE(body.find("<img border=0 src=\"Report_files/Img000001.png\" width=192 height=96>"), std::string::npos)
        << body;
    EXPECT_TRUE(fs::exists(Folder + "Report_files/Img000001.png"));
    // Two hex digits make one byte, so a file half as long as the hex text agrees with the
    // picture's data being stored at its own length.
    EXPECT_EQ(fs::file_size(Folder + "Report_files/Img000001.png"), std::string(kSmallPngHex).size() / 2);

    // Without the separate folder, and with the first name taken.
    std::ofstream(Folder + "Img000001.png") << "taken";
    // The pictures now go into the page's own folder, where Img000001.png exists, so the counter
    // moves on to 2.
    const std::string beside = Body(Save(doc, "Flat.htm", false));
    EXPECT_NE(beside.find("src=\"Img000002.png\""), std::string::npos) << beside;
    // The file that was in the way must keep its content.
    EXPECT_EQ(ReadAll(Folder + "Img000001.png"), "taken");
}

TEST_F(HtmlWriterTest, SymbolCharactersArePicturesDrawnOnce) {
    // The characters are a, b, a in the symbol font and then a bold a: four images in the page,
    // but only three different pictures.
    const std::string body = SaveBody("\\pard x{\\f2 \\'61\\'62\\'61}{\\f2\\b \\'61}\\par");
    std::vector<std::string> sources;
    // Collects the value of each src attribute in page order. The 5 is the length of the text
    // searched for, up to and including its opening quote.
    for (size_t at = body.find("src=\""); at != std::string::npos; at = body.find("src=\"", at + 1))
        sources.push_back(body.substr(at + 5, body.find('"', at + 5) - at - 5));
    // Fatal, because the checks below index the list up to 3.
    ASSERT_EQ(sources.size(), 4u) << body;
    EXPECT_EQ(sources[0], sources[2]) << "same character, same look";
    EXPECT_NE(sources[0], sources[1]);
    EXPECT_NE(sources[0], sources[3]) << "bold is another picture";
    for (const std::string& s : sources) {
        EXPECT_TRUE(s.starts_with("page_files/symbol") && s.ends_with(".png")) << s;
        // The addresses are relative to the page, so the test's folder in front of them gives the
        // real path.
        EXPECT_TRUE(fs::exists(Folder + s)) << s;
    }
}

TEST_F(HtmlWriterTest, ClipboardFragmentUsesAbsolutePictureAddresses) {
    // The mode applies to the whole program and must be set before the page is written; TearDown
    // switches it off again.
    SetHtmlFragmentMode(true);
    TDoc& doc = FromRtf(Rtf(std::string("\\pard a{\\pict\\pngblip\\picw192\\pich96 ") + kSmallPngHex + "}\\par"));
    const std::string page = Save(doc, "clip.htm", false);
    // The two marker comments tell whoever pastes which part of the page is the content.
    EXPECT_NE(page.find("<body>\r\n<!--StartFragment-->\r\n\r\n<p>"), std::string::npos) << page;
    EXPECT_NE(page.find("\r\n<!--EndFragment-->\r\n</body>"), std::string::npos) << page;
    // Pasted text has no page of its own to resolve a relative address against. Folder starts with
    // a slash, so the address has three slashes after "file:".
    EXPECT_NE(page.find("src=\"file://" + Folder + "Img"), std::string::npos) << page;
}

TEST_F(HtmlWriterTest, FolderFromThePageNameStaysBesideThePage) {
    // The only folder taken from a name is the page's own stem; the picture
    // names are counters, whatever the document holds.
    TDoc& doc = FromRtf(Rtf(std::string("\\pard {\\pict\\pngblip\\picw192\\pich96 ") + kSmallPngHex + "}\\par"));
    // Called without saving, so that the list of names can be looked at by itself.
    NameWebPagePictures(doc, Folder + "a b.htm", doc.MainTextRange(), true);
    ASSERT_EQ(HtmlPictureNames().Names.size(), 1u);
    EXPECT_EQ(HtmlPictureNames().Names[0], "a b_files/Img000001.png");
    // The list keeps the name as the file system needs it, with its space; escaping is a separate
    // step for the address in the page.
    EXPECT_EQ(HtmlUrlPath(HtmlPictureNames().Names[0]), "a%20b_files/Img000001.png");
    // Backslashes become slashes, while the space, the quote and the angle brackets become percent
    // codes. The leading dots stay.
    EXPECT_EQ(HtmlUrlPath("..\\x y\"<>"), "../x%20y%22%3C%3E");
}

TEST_F(HtmlWriterTest, FailedPictureEndsThePageWithResultTwo) {
    TDoc& doc = FromRtf(Rtf(std::string("\\pard {\\pict\\pngblip\\picw192\\pich96 ") + kSmallPngHex + "}\\par"));
    const std::string path = Folder + "page.htm";
    // The naming comes before the obstacle is made, so the picture is already meant for page_files
    // when a plain file takes that name and the folder cannot be created.
    NameWebPagePictures(doc, path, doc.MainTextRange(), true);
    // A file where the pictures folder should be.
    std::ofstream(Folder + "page_files") << "x";
    // The driver is called directly because Save expects success. Any message on the way is
    // answered with Cancel by the handler from SetUp.
    EXPECT_EQ(SaveCopyToFile(doc, path, kCopyAsWebPage), kSaveFailed);
    EXPECT_FALSE(fs::exists(path)) << "the partly written page is removed";
}

} // namespace
