// The HTML that comes with a copied web picture: its addresses as read, and
// the paste that takes the picture from a local file or a server inside the
// test (127.0.0.1) instead of the clipboard's bitmap.
#include "DocWindowTestSupport.h"
#include "support/LocalHttpServer.h"
#include "support/PictureSupport.h"
#include "support/TestFiles.h"

#include "commands/CommandManager.h"
#include "dialogs/misc/SaveAsWeb.h"
#include "document/DocObjects.h"
#include "document/Fields.h"
#include "editing/ClipboardServices.h"
#include "editing/Typing.h"
#include "foundation/system/Files.h"
#include "foundation/text/TextUtils.h"
#include "platform/Clipboard.h"
#include "shell/ClipHistory.h"
#include "shell/ClipboardManager.h"
#include "shell/HtmlClip.h"

#include <filesystem>
#include <fstream>
#include <optional>

namespace fs = std::filesystem;

namespace {

constexpr int32_t kCmdPaste = 3360;

using TKind = THtmlPictureSource::TKind;

// The header is a fixed 105 bytes, since its four numbers are padded to ten digits: 13 for the
// version line, then 22, 20, 26 and 24 for the number lines. The start of the page inside the
// block is therefore 105 whatever the page's size.
TEST(HtmlClipTest, TheEnvelopeCountsBytesToThePageAndItsFragment) {
    // Here the start marker is at byte 14 and the end marker at byte 48. The blank line after the
    // start marker is deliberate: one line end belongs to the marker, the other to the fragment.
    const std::string page = "<html><body>\r\n<!--StartFragment-->\r\n\r\n<p>x</p>\r\n<!--EndFragment-->\r\n</body></html>";
    const size_t s = page.find("<!--StartFragment-->"), e = page.find("<!--EndFragment-->");
    const std::string block = HtmlClipEnvelope(page);
    // Pads a number to ten digits, as the header writes it: 122 becomes 0000000122. The number
    // must have at most ten digits, or the count of zeros would wrap around.
    auto ten = [](size_t n) {
        const std::string t = std::to_string(n);
        return std::string(10 - t.size(), '0') + t;
    };
    // StartFragment is 105 + s plus the 20 characters of the start marker and its line end, so 127
    // + s; EndFragment is 105 + e less the line end before the end marker, so 103 + e. With s = 14
    // and e = 48 the fragment runs from 141 to 151.
    const std::string header = "Version:0.9\r\nStartHTML:0000000105\r\nEndHTML:" + ten(105 + page.size()) +
                               "\r\nStartFragment:" + ten(127 + s) + "\r\nEndFragment:" + ten(103 + e) + "\r\n";
    EXPECT_EQ(block, header + page);
    // The length is (103 + e) - (127 + s), which is e - s - 24; here 48 - 14 - 24 = 10 bytes, the
    // line end and the eight characters of the paragraph.
    EXPECT_EQ(block.substr(127 + s, e - s - 24), "\r\n<p>x</p>") << "the fragment is the body between the markers";

    EXPECT_EQ(HtmlClipEnvelope(""), "") << "an empty page gives no block";
    // The page has 17 characters, so both ends are 105 + 17 = 122 and both starts 105.
    const std::string bare = "<p>no markers</p>";
    EXPECT_EQ(HtmlClipEnvelope(bare).substr(0, 105),
              "Version:0.9\r\nStartHTML:0000000105\r\nEndHTML:0000000122\r\nStartFragment:0000000105\r\n"
              "EndFragment:0000000122\r\n")
        << "without markers the fragment is the whole page";
}

TEST(HtmlClipTest, AddressesAreTakenByTheUrlCharacters) {
    // Source and Image are what the two readers must return for the same Block; an empty string
    // stands for "not found".
    struct Case {
        std::string Block;
        std::string Source, Image;
        const char* Why;
    };
    // The cases fix where an address ends. A source address runs to the line end and may hold
    // blanks, while a picture's address stops at the first character that cannot belong to a URL,
    // so "a[1].png" gives just "a". A change to the set of accepted characters has to keep the
    // byte 0x93 alone an end, but 0xab after 0xc3 a part of a letter.
    for (const Case& c : std::vector<Case>{
             {"Version:0.9\r\nSourceURL:http://h.org/a b.htm\r\n<img src=\"x.png\">", "http://h.org/a b.htm",
              "x.png", "the line end ends the source; blanks belong to it"},
             {"SourceURL:  http://h.org/p  \r\n", "http://h.org/p", "", "trimmed; no picture"},
             {"<img src=\" /tmp/a.png \" alt=x>", "", "/tmp/a.png", "the quote ends the picture's address"},
             {"<img src=\"a[1].png\">", "", "a", "brackets are no URL characters"},
             {"<img src=\"a\x93q\x94.png\">", "", "a", "nor a Western typographic quote"},
             {"<img src=\"caf\xc3\xab.png\">", "", "caf\xc3\xab.png",
              "a UTF-8 letter whose second byte is a quote's code stays whole"},
             {"<img src=\"a\xe2\x80\x9c.png\">", "", "a", "a UTF-8 typographic quote ends it"},
             {"<imgsrc=\"a.png\">", "", "", "only a blank before src counts"},
             {"<img src=\"" + std::string(9000, 'a') + "\">", "", "", "an overlong address names nothing"},
         }) {
        SCOPED_TRACE(c.Why);
        // Both readers run on each block, so a block with a picture alone also proves that no
        // source address is made up, and the other way round.
        EXPECT_EQ(HtmlClipSourceUrl(c.Block), c.Source);
        EXPECT_EQ(HtmlClipImageSource(c.Block), c.Image);
    }
}

TEST(HtmlClipTest, TheTextOfUtf16AndOfOverlongHtml) {
    // The length is given because the text holds zero bytes, at which a plain literal would end: 2
    // bytes of byte order mark and 12 characters of 2 bytes make 26. The letter 0xe9 takes one
    // unit here and two bytes, c3 a9, in the UTF-8 result.
    const std::string utf16le("\xff\xfe<\0i\0m\0g\0 \0s\0r\0c\0=\0\"\0\xe9\0\"\0", 26);
    EXPECT_EQ(HtmlClipText(utf16le), "<img src=\"\xc3\xa9\"");
    // The same with the high byte first: the mark fe ff alone tells the two orders apart. The mark
    // is not part of the result, nor is the UTF-8 one below.
    const std::string utf16be("\xfe\xff\0<\0b", 6);
    EXPECT_EQ(HtmlClipText(utf16be), "<b");
    EXPECT_EQ(HtmlClipText("\xef\xbb\xbf<p>"), "<p>");
    // Ten bytes over the limit are cut off and the rest is kept; the text is not refused as a
    // whole.
    EXPECT_EQ(HtmlClipText(std::string(kHtmlClipMaxBytes + 10, 'x')).size(), kHtmlClipMaxBytes);
}

TEST(HtmlClipTest, WhereThePictureCanBeHad) {
    // File is expected for a local picture, Host and Path for one on the web; the fields that do
    // not apply to the Kind must come back empty. Path has no leading slash.
    struct Case {
        std::string Html, Source;
        TKind Kind;
        std::string File, Host, Path;
        const char* Why;
    };
    const std::string page = "http://web.org/dir/page.htm";
    // A relative address is joined to the folder of the source page: "img/a.png" beside
    // "/dir/page.htm" gives "dir/img/a.png", while a leading slash starts from the server's root.
    // The rows of kind None matter as much as the others, since there the paste has to fall back
    // to the clipboard's bitmap.
    for (const Case& c : std::vector<Case>{
             {"<img src=\"img/a.png\">", page, TKind::Web, "", "web.org", "dir/img/a.png",
              "relative to the page's folder on its server"},
             {"<img src=\"/p.php?id=3&amp;s=2\">", page, TKind::Web, "", "web.org", "p.php?id=3&s=2",
              "rooted, with its query; the entity is an ampersand"},
             {"<img src=\"http://127.0.0.1:81/x.gif\">", "", TKind::Web, "", "127.0.0.1:81", "x.gif",
              "an address of its own"},
             {"<img src=\"https://web.org/a.png\">", "", TKind::Web, "", "web.org", "a.png",
              "https keeps its scheme"},
             {"<img src=\"img/a.png\">", "https://web.org/p.htm", TKind::Web, "", "web.org", "img/a.png",
              "and so does a picture of an https page"},
             {"<img src=\"file:///home/u/my%20pic.png\">", "", TKind::LocalFile, "/home/u/my pic.png", "", "",
              "a file address, its escapes decoded"},
             {"<img src=\"file://localhost/tmp/a.png\">", "", TKind::LocalFile, "/tmp/a.png", "", "",
              "this machine by name"},
             {"<img src=\"pics/a.png\">", "file:///home/u/page.htm", TKind::LocalFile, "/home/u/pics/a.png", "", "",
              "relative to a local page"},
             {"<img src=\"/tmp/a.png\">", "", TKind::LocalFile, "/tmp/a.png", "", "", "an absolute path"},
             {"<img src=\"a.png\">", "", TKind::None, "", "", "", "relative to nothing known"},
             {"<img src=\"file://server/share/a.png\">", "", TKind::None, "", "", "", "another machine's file"},
             {"<img src=\"file:///tmp/a%00.png\">", "", TKind::None, "", "", "", "a zero byte in the path"},
             {"<img src=\"C:\\pics\\a.png\">", "", TKind::None, "", "", "", "no drive letters here"},
             {"<img src=\"data:image/png;base64,iVBO\">", "", TKind::None, "", "", "", "a data address"},
             {"<img src=\"ftp://web.org/a.png\">", "", TKind::None, "", "", "", "other schemes"},
             {"<p>no picture</p>", page, TKind::None, "", "", "", "no image source"},
         }) {
        // Names the row in the output of a failing check, as the rows share the same lines of
        // code.
        SCOPED_TRACE(c.Why);
        const THtmlPictureSource s = LocateHtmlPicture(c.Html, c.Source);
        EXPECT_EQ(s.Kind, c.Kind);
        EXPECT_EQ(s.FileName, c.File);
        EXPECT_EQ(s.Host, c.Host);
        EXPECT_EQ(s.Path, c.Path);
        if (c.Kind == TKind::Web) {
            // The expected scheme is worked out rather than listed: https when the HTML itself has
            // it or the source page starts with it, otherwise http. That is enough for this table,
            // which has no plain http picture on an https page.
            const std::string scheme = c.Html.find("https:") != std::string::npos ||
                                               c.Source.rfind("https:", 0) == 0 ? "https://" : "http://";
            EXPECT_EQ(s.Url, scheme + c.Host + "/" + c.Path);
        }
    }
}

// What a browser's "Copy Image" leaves: the page's HTML and a bitmap of the
// picture at screen size (3 by 2 here, while the picture itself is 40 by 10).
class HtmlClipPasteTest : public DocWindowTest {
protected:
    void SetUp() override {
        // The base set-up runs before Folder is read for the private cache below.
        DocWindowTest::SetUp();
        // The program's temporary folder of this test's own: tests running
        // beside it use the same copy folder and count temporary files.
        PrivateCache.emplace("XDG_CACHE_HOME", Folder + "cache");
        // Has to follow the change of XDG_CACHE_HOME, so that a temporary folder looked up earlier
        // is not used again.
        ResetFolderCaches();
        Options().LoadSave.DnldImgsFromWeb = true;
        // The two pictures differ in their ratio, 3 / 2 = 1.5 against 40 / 10 = 4, so the shape of
        // what was pasted tells which of them was taken. A new test picture must keep a ratio of
        // its own.
        Bitmap = Bytes(PngBytes(3, 2));
        Picture = Bytes(PngBytes(40, 10, 99));
    }
    static std::string Bytes(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }
    std::string WriteFile(const std::string& name, const std::string& bytes) {
        const std::string path = Folder + name;
        // The stream is a temporary and closes at the end of this statement, so the bytes are in
        // the file before its path is returned.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // The width-to-height ratio of the one pasted picture: 4 for the picture
    // itself, 1.5 for the clipboard's bitmap; 0 without one.
    static double PastedRatio(TDoc& doc) {
        double ratio = 0;
        int32_t pictures = 0;
        // Counts the picture characters in the text itself, because an object in the table alone
        // does not show that it stands in the document.
        for (int32_t p = 0; p < doc.ParCount(); ++p)
            for (int32_t i = 0; i < doc.Par(p).CharCount(); ++i)
                pictures += doc.Par(p).PlainText().Data()[i] == kCodePicture;
        // Handles start at 1, and Get may give null for one of them. Objects without a height are
        // passed over, which also keeps the division from having a zero below the line.
        for (TObjectHandle h = 1; h < doc.Objects.End(); ++h)
            if (const TDocObject* o = doc.Objects.Get(h); o && o->Picture && o->Height > 0)
                ratio = double(o->Width) / o->Height;
        // Two pictures give 0 just as none does, so a paste that inserted both the file's picture
        // and the bitmap would fail the tests that expect 4 or 1.5.
        return pictures == 1 ? ratio : 0;
    }
    double PasteInto(const std::string& body = "ab") {
        // A document of its own for each paste, so that pictures from an earlier paste are not
        // counted. The paste goes through the command, as it does for a user.
        TDoc& doc = Open(body);
        CommandManager().ExecuteCommand(kCmdPaste);
        return PastedRatio(doc);
    }
    // Files the paste may have left in the temporary folder with these bytes.
    static int32_t TempFilesHolding(const std::string& bytes) {
        int32_t n = 0;
        std::error_code ec;
        // With the error code a folder that does not exist gives an empty range, and so a count of
        // 0, instead of an exception.
        for (const auto& entry : fs::directory_iterator(GetTempFolder(), ec)) {
            // The size is compared first, so just the files that could match are read.
            if (!entry.is_regular_file(ec) || entry.file_size(ec) != bytes.size())
                continue;
            std::ifstream in(entry.path(), std::ios::binary);
            n += std::string(std::istreambuf_iterator<char>(in), {}) == bytes;
        }
        return n;
    }
    void TearDown() override {
        // The order mirrors SetUp: the document window goes first, then the variable's override
        // ends, and the remembered folders are dropped last, so that the next test does not look
        // into this one's cache folder.
        DocWindowTest::TearDown();
        PrivateCache.reset();
        ResetFolderCaches();
    }
    std::string Bitmap, Picture;
    // Optional because its value depends on Folder, which is not known until SetUp runs; resetting
    // it ends the override.
    std::optional<TScopedEnv> PrivateCache;
};

TEST_F(HtmlClipPasteTest, ABarePageTakesThePictureFromItsLocalFile) {
    // The blank in the name makes the first case depend on decoding %20, while the second case
    // passes the same path with the blank as it is.
    const std::string file = WriteFile("web pic.png", Picture);
    struct Case {
        std::string Src;
        double Ratio;
        const char* Why;
    };
    for (const Case& c : std::vector<Case>{
             {"file://" + ReplaceAll(file, " ", "%20"), 4, "a file address"},
             {file, 4, "a path"},
             {"file://" + Folder + "gone.png", 1.5, "a missing file falls back to the bitmap"},
             {"file://" + Folder, 1.5, "a folder is no picture"},
             {"file:///dev/zero", 1.5, "nor is a device"},
         }) {
        SCOPED_TRACE(c.Why);
        // The bitmap is offered next to the HTML in each case, so a paste always yields a picture
        // and its ratio shows where it came from.
        platform::SetClipboardItems(
            {{mime::kHtml, "<meta charset='utf-8'><img src=\"" + c.Src + "\" alt=\"\"/>"}, {mime::kPng, Bitmap}});
        EXPECT_EQ(PasteInto(), c.Ratio);
    }
    // A file that is no picture is read as none.
    const std::string text = WriteFile("notes.png", "just words");
    platform::SetClipboardItems({{mime::kHtml, "<img src=\"" + text + "\">"}, {mime::kPng, Bitmap}});
    EXPECT_EQ(PasteInto(), 1.5);
}

TEST_F(HtmlClipPasteTest, TheEnvelopesSourceAddressLeadsARelativePicture) {
    // Only the picture is written. The page.htm named below does not exist, as its address merely
    // supplies the folder.
    WriteFile("pic.png", Picture);
    const std::string envelope = "Version:0.9\r\nStartHTML:0000000000\r\nSourceURL:file://" + Folder +
                                 "page.htm\r\n<html><body><!--StartFragment--><img src=\"pic.png\">";
    // The bare page beside the envelope says nothing of where it came from.
    platform::SetClipboardItems(
        {{mime::kHtml, "<img src=\"pic.png\">"}, {mime::kHtmlFormat, envelope}, {mime::kPng, Bitmap}});
    EXPECT_EQ(PasteInto(), 4);
    // A browser names the page beside the bare HTML.
    platform::SetClipboardItems({{mime::kHtml, "<img src=\"pic.png\">"},
                                 {mime::kChromiumSourceUrl, "file://" + Folder + "page.htm"},
                                 {mime::kPng, Bitmap}});
    EXPECT_EQ(PasteInto(), 4);
    platform::SetClipboardItems({{mime::kHtml, "<img src=\"pic.png\">"}, {mime::kPng, Bitmap}});
    // The source address of the paste before must not linger, or this one would still find the
    // file and give 4.
    EXPECT_EQ(PasteInto(), 1.5) << "without the page's address the picture cannot be found";
    EXPECT_TRUE(ClipboardManager().HtmlClip.empty()) << "kept for one paste only";
    EXPECT_TRUE(ClipboardManager().SourceUrl.empty());
}

TEST_F(HtmlClipPasteTest, AWebPictureIsDownloadedWhenAllowed) {
    std::vector<std::string> statusTexts;
    // The handler notes the status bar's text while a request is being answered, which is the one
    // moment the "Retrieving" message can be seen; by the time the paste returns the panels are
    // back.
    TLocalHttpServer server([&](const THttpTestRequest& r) {
        statusTexts.push_back(Main->GetStatusText());
        if (r.Path == "/dir/img/a.png")
            return THttpTestResponse{200, {}, Picture};
        if (r.Path == "/dir/big.png")
            return THttpTestResponse{200, {}, std::string(size_t(kHtmlPictureMaxBytes) + 1, 'x')};
        return THttpTestResponse{404, {}, ""};
    });
    const std::string envelope = "Version:0.9\r\nSourceURL:" + server.Url("/dir/page.htm") + "\r\n";
    // Offers a picture with an address relative to the server's page. The bitmap beside it makes a
    // failed download visible as the ratio 1.5.
    auto offer = [&](const std::string& src) {
        platform::SetClipboardItems(
            {{mime::kHtmlFormat, envelope + "<img src=\"" + src + "\">"}, {mime::kPng, Bitmap}});
    };

    offer("img/a.png");
    EXPECT_EQ(PasteInto(), 4);
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].Path, "/dir/img/a.png") << "the page's folder on its server";
    ASSERT_EQ(statusTexts.size(), 1u);
    EXPECT_EQ(statusTexts[0], "Retrieving \"" + server.Host() + "/dir/img/a.png\" ...");
    EXPECT_EQ(Main->StatusMode(), kStatusPanels) << "the status bar returns";
    EXPECT_EQ(TempFilesHolding(Picture), 1) << "only the picture's own data; the download went";

    offer("gone.png");
    EXPECT_EQ(PasteInto(), 1.5) << "a failed download falls back to the bitmap";
    // A server's refusal is not asked again the other way: one request an attempt.
    const size_t gone = server.Requests().size() - 1;
    EXPECT_EQ(gone, 3u) << "three attempts";
    offer("big.png");
    EXPECT_EQ(PasteInto(), 1.5) << "nor is an oversized answer taken";

    Options().LoadSave.DnldImgsFromWeb = false;
    // The count is taken just before the paste, so the comparison below shows that with the option
    // off the server is not even asked.
    const size_t asked = server.Requests().size();
    offer("img/a.png");
    EXPECT_EQ(PasteInto(), 1.5) << "without downloads the bitmap is pasted";
    EXPECT_EQ(server.Requests().size(), asked);
    // Covers the whole test: the 404, the oversized body and the switched-off download each fell
    // back without a message to the user.
    EXPECT_TRUE(ShownMessages().empty());
}

TEST_F(HtmlClipPasteTest, AChosenFormatAndTextNeverLookAtTheHtml) {
    const std::string file = WriteFile("pic.png", Picture);
    platform::SetClipboardItems({{mime::kHtml, "<img src=\"" + file + "\">"}, {mime::kPng, Bitmap}});
    TDoc& doc = Open("ab");
    // Calls the paste directly with a format, as the plain command leaves the choice to the
    // program. The file exists and could be read, so 1.5 shows that the HTML was not used.
    PasteClipboard(doc, TPastePlain::No, kClipFormatBitmap);
    EXPECT_EQ(PastedRatio(doc), 1.5) << "a picture format chosen in Paste Special";

    // A page's text with a picture in it pastes as its text.
    platform::SetClipboardItems({{mime::kHtml, "<p>hi <img src=\"" + file + "\"></p>"}, {mime::kText, "hi"}});
    TDoc& text = Open("");
    CommandManager().ExecuteCommand(kCmdPaste);
    EXPECT_EQ(PastedRatio(text), 0);
    EXPECT_EQ(Text(text, 0), "hi");
}

TEST_F(HtmlClipPasteTest, AHistoryItemKeepsItsHtml) {
    Options().ClprdHstr = true;
    Options().General.DocsToKeep = 5;
    const std::string file = WriteFile("pic.png", Picture);
    platform::SetClipboardItems({{mime::kHtml, "<img src=\"" + file + "\">"}, {mime::kPng, Bitmap}});
    TClipboardManager& manager = ClipboardManager();
    // The item is taken from the clipboard between Open and Close.
    ASSERT_TRUE(manager.Open(0));
    manager.AddHistoryItem();
    manager.Close();
    ASSERT_FALSE(manager.History().empty());
    EXPECT_NE(manager.History()[0]->HtmlClip.find(file), std::string::npos);
    // The HTML went into the item; left in the manager, it could steer a later paste of something
    // else.
    EXPECT_TRUE(manager.HtmlClip.empty()) << "the manager keeps none of it";

    // Replaces the clipboard's contents, so a picture in the document can come from the history
    // item alone.
    platform::SetClipboardItems({{mime::kText, "other"}});
    TDoc& doc = Open("");
    // The item's data stand in for the clipboard while the given function runs, so the ordinary
    // paste command works on them. The ratio 4 shows that the kept HTML leads to the file again.
    manager.PasteHistoryItem(0, [] { CommandManager().ExecuteCommand(kCmdPaste); });
    EXPECT_EQ(PastedRatio(doc), 4);
    // The manager outlives the test, so its history is emptied for the next one.
    manager.ClearHistory();
}

TEST_F(HtmlClipPasteTest, CopyAsHtmlOffersThePageAndItsEnvelope) {
    constexpr int32_t kCmdCopyAsHtml = 3345;
    TDoc& doc = Open("Hello world");
    // Selects the 11 characters of "Hello world".
    doc.SetSelection(0, 0, TDoc::kSelReplace, 11, 0);
    CommandManager().ExecuteCommand(kCmdCopyAsHtml);
    auto source = platform::ClipboardSource();
    const std::vector<std::string> offered = source->Formats();
    ASSERT_GE(offered.size(), 2u);
    // The order counts: a program that takes the first format it knows gets the bare page.
    EXPECT_EQ(offered[0], mime::kHtml);
    EXPECT_EQ(offered[1], mime::kHtmlFormat);
    const std::string page = source->Data(mime::kHtml);
    // The envelope must be built from the very page offered beside it, otherwise its byte offsets
    // would point into another text.
    EXPECT_EQ(source->Data(mime::kHtmlFormat), HtmlClipEnvelope(page));
}

// Relative links of pasted rich text lead to where the copy came from.
TEST_F(HtmlClipPasteTest, PastedLinksResolveAgainstTheSourcePage) {
    // A hyperlink field with a relative address and nothing in the RTF that says what it is
    // relative to; the folder comes from the SourceURL line of the other format.
    const std::string rtf = "{\\rtf1\\ansi{\\field{\\*\\fldinst HYPERLINK \"other.htm\"}{\\fldrslt link}}}";
    platform::SetClipboardItems({{mime::kRtf, rtf},
                                 {mime::kHtmlFormat, "Version:0.9\r\nSourceURL:http://web.org/dir/page.htm\r\n"}});
    TDoc& doc = Open("");
    CommandManager().ExecuteCommand(kCmdPaste);
    std::vector<std::string> links;
    // Handles start at 1 and some may be empty, as with the objects in PastedRatio.
    for (TObjectHandle h = 1; h < doc.Fields.End(); ++h)
        if (const TField* f = doc.Fields.Get(h); f && f->Type == kFieldTypeHyperlink)
            links.push_back(f->Instruction);
    // Asserted, not just expected, since the next line reads the first entry.
    ASSERT_EQ(links.size(), 1u);
    EXPECT_NE(links[0].find("http://web.org/dir/other.htm"), std::string::npos) << links[0];
}

// Leaving the program takes the copy folder away once no copied page's
// pictures are left in it.
TEST_F(HtmlClipPasteTest, LeavingRemovesTheEmptyCopyFolder) {
    const std::string folder = HtmlClipboardFolder();
    fs::create_directories(folder + "clip_files");
    std::ofstream(folder + "clip_files/a.png") << "x";
    // Both calls return true: a folder that still holds something is left alone, but does not keep
    // the program from closing.
    EXPECT_TRUE(ClipboardManager().CanQuit());
    EXPECT_TRUE(fs::exists(folder)) << "a picture is still in it";
    // Takes away the subfolder and its picture but leaves the copy folder, now empty, for the
    // second call to remove.
    fs::remove_all(folder + "clip_files");
    EXPECT_TRUE(ClipboardManager().CanQuit());
    EXPECT_FALSE(fs::exists(folder));
}

} // namespace
