// The clipboard manager on the offscreen platform's in-process clipboard,
// installed as the program installs it.
#include "DocWindowTestSupport.h"

#include "commands/CommandManager.h"
#include "commands/Toolbars.h"
#include "dialogs/misc/SaveAsWeb.h"
#include "document/Fields.h"
#include "editing/ClipboardServices.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/system/Files.h"
#include "foundation/text/TextUtils.h"
#include "foundation/ui/Menus.h"
#include "platform/Clipboard.h"
#include "shell/ClipHistory.h"
#include "shell/ClipboardManager.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <sys/stat.h>

namespace {

// The tests run commands by number through the command manager, so a copy or paste here takes the
// same route as one chosen in the program.
constexpr int32_t kCmdCopy = 3340;
constexpr int32_t kCmdPaste = 3360;

// A red picture as PNG, made from a 24-bit BMP the desktop converts.
std::string SmallPng(int w = 3, int h = 2) {
    // BMP rows are padded to a multiple of four bytes. A width of 3 needs 9 bytes and gives 12; a
    // width of 4 needs 12 and stays at 12.
    const int row = (w * 3 + 3) / 4 * 4;
    std::string bmp;
    // Appends the low n bytes of v, lowest byte first, as BMP stores its numbers: le(54, 4) writes
    // 36 00 00 00 in hex.
    auto le = [&bmp](uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            bmp += char((v >> (8 * i)) & 0xFF);
    };
    // File header of 14 bytes followed by an information header of 40, which is why the pixels
    // start at 54. The fields are positional, so their order and widths must stay as they are. The
    // default 3 by 2 picture comes to 54 + 2 * 12 = 78 bytes.
    bmp += "BM";
    le(54 + row * h, 4);
    le(0, 4);
    le(54, 4);
    le(40, 4);
    le(uint32_t(w), 4);
    le(uint32_t(h), 4);
    le(1, 2);
    le(24, 2);
    le(0, 4);
    le(uint32_t(row * h), 4);
    le(2835, 4);
    le(2835, 4);
    le(0, 4);
    le(0, 4);
    // A positive height means that BMP rows run from the bottom up; with one colour throughout,
    // the order makes no difference. Each pixel is stored blue, green, red.
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
            bmp += std::string("\x0a\x0a\xc8", 3);
        // Fills the row up to its padded length: three zero bytes for a width of 3, none for a
        // width of 4.
        bmp += std::string(size_t(row - w * 3), '\0');
    }
    return platform::PictureToPng(bmp);
}

// Reads a big-endian 32-bit number. In a PNG the 8-byte signature and the length and type of the
// header chunk come first, which puts the width at 16 and the height at 20. Data too short gives
// 0, which matches no size the tests expect. The casts through uint8_t keep bytes above 0x7F from
// being sign-extended.
uint32_t PngDimension(const std::string& png, size_t at) {
    return png.size() < at + 4 ? 0
                               : uint32_t(uint8_t(png[at])) << 24 | uint32_t(uint8_t(png[at + 1])) << 16 |
                                     uint32_t(uint8_t(png[at + 2])) << 8 | uint32_t(uint8_t(png[at + 3]));
}

// The formats in the order the clipboard source lists them, which the tests compare as well as the
// names. Without a source the list is empty.
std::vector<std::string> Offered() {
    auto source = platform::ClipboardSource();
    return source ? source->Formats() : std::vector<std::string>{};
}

class ClipboardManagerTest : public DocWindowTest {
protected:
    // The bank's file lies in the user's documents folder: each test program
    // gets its own, so that tests running at the same time never read the
    // bank another one saved.
    void SetUp() override {
        // mkdtemp writes the final name into this buffer, so it has to be a writable array and not
        // a pointer to a literal.
        char pattern[] = "/tmp/qul-bank-XXXXXX";
        m_documents = ::mkdtemp(pattern);
        // The value is copied before setenv runs, because the pointer getenv returns may not
        // survive a change to the environment.
        if (const char* value = ::getenv("XDG_DOCUMENTS_DIR"))
            m_savedDocuments = value;
        ::setenv("XDG_DOCUMENTS_DIR", m_documents.c_str(), 1);
        // Comes after the variable is changed and before the base class sets up, so that nothing
        // there works with a folder looked up earlier.
        ResetFolderCaches();
        DocWindowTest::SetUp();
    }
    // Undoes SetUp in reverse: the base class finishes while the temporary folder still exists,
    // then the environment goes back, and the folder is deleted last.
    void TearDown() override {
        DocWindowTest::TearDown();
        if (m_savedDocuments)
            ::setenv("XDG_DOCUMENTS_DIR", m_savedDocuments->c_str(), 1);
        else
            ::unsetenv("XDG_DOCUMENTS_DIR");
        ResetFolderCaches();
        // With an error code, a failed delete is ignored instead of throwing out of the teardown.
        std::error_code ec;
        std::filesystem::remove_all(m_documents, ec);
    }
    std::string m_documents;
    // Empty when the variable was not set at all, in which case TearDown unsets it rather than
    // leaving it as an empty string.
    std::optional<std::string> m_savedDocuments;

    static void Run(int32_t id) { CommandManager().ExecuteCommand(id); }
    static TClipboardManager& Manager() { return ClipboardManager(); }
    // A picture takes up one character, kCodePicture, in its paragraph's text, so counting that
    // code over the paragraphs counts the pictures.
    static int32_t PictureCount(TDoc& doc) {
        int32_t n = 0;
        for (int32_t p = 0; p < doc.ParCount(); ++p)
            for (int32_t i = 0; i < doc.Par(p).CharCount(); ++i)
                n += doc.Par(p).PlainText().Data()[i] == kCodePicture;
        return n;
    }
};

TEST_F(ClipboardManagerTest, TheProgramInstallsTheManager) {
    // The cast gives null if the installed service is not a TClipboardManager or something derived
    // from it.
    EXPECT_NE(dynamic_cast<TClipboardManager*>(&ClipboardService()), nullptr);
}

TEST_F(ClipboardManagerTest, CopiedTextOffersRichTextFirstAndMarksCutWords) {
    // In "Hello world" the range 0..5 is the whole word "Hello", while 1..5 starts inside it and
    // 2..8, "llo wo", cuts a word at both ends. Only such cuts add the extra format to the list.
    struct Case {
        int32_t from, to;
        bool nonWhole;
    } cases[] = {{0, 5, false}, {1, 5, true}, {0, 11, false}, {2, 8, true}};
    for (const Case& c : cases) {
        TDoc& doc = Open("Hello world");
        // The arguments are start paragraph, start offset, mode, end offset, end paragraph. The
        // end offset is exclusive, so 0 to 5 takes five characters.
        doc.SetSelection(0, c.from, TDoc::kSelReplace, c.to, 0);
        Run(kCmdCopy);
        std::vector<std::string> want = {mime::kRtf, mime::kRtfAlt, mime::kText, mime::kPlain};
        if (c.nonWhole)
            want.push_back(mime::kNonWholeWords);
        EXPECT_EQ(Offered(), want) << c.from << ".." << c.to;
    }
}

TEST_F(ClipboardManagerTest, CopyAsHtmlOffersTheSelectionAsAPageFragmentFirst) {
    constexpr int32_t kCmdCopyAsHtml = 3345;
    TDoc& doc = Open("Hello {\\b bold} world\\par second");
    // Offsets 6 to 16 of "Hello bold world" are "bold world", stopping before the paragraph mark.
    doc.SetSelection(0, 6, TDoc::kSelReplace, 16, 0);
    Run(kCmdCopyAsHtml);
    const std::vector<std::string> offered = Offered();
    // An assertion rather than an expectation, because front() on an empty list is undefined.
    ASSERT_FALSE(offered.empty());
    EXPECT_EQ(offered.front(), mime::kHtml);
    const std::string page = platform::ClipboardSource()->Data(mime::kHtml);
    const size_t start = page.find("<!--StartFragment-->\r\n\r\n");
    const size_t end = page.find("\r\n<!--EndFragment-->\r\n</body>");
    ASSERT_NE(start, std::string::npos) << page;
    ASSERT_NE(end, std::string::npos) << page;
    // The cut ends where the end marker begins, so the checks for unwanted text look at the
    // fragment and not at the rest of the page.
    const std::string fragment = page.substr(start, end - start);
    EXPECT_NE(fragment.find("<b>bold</b>"), std::string::npos) << fragment;
    EXPECT_NE(fragment.find("</b> world</p>"), std::string::npos) << fragment;
    EXPECT_EQ(fragment.find("Hello"), std::string::npos) << "only the selection";
    EXPECT_EQ(fragment.find("&nbsp;"), std::string::npos) << "no paragraph beyond the selection";
    EXPECT_EQ(fragment.find("second"), std::string::npos) << "only the selection";
    EXPECT_FALSE(std::filesystem::exists(HtmlClipboardFolder() + "clip.htm")) << "read back and deleted";
    // The state must be off again once the command returns; the plain copy below checks that
    // nothing of it carries over.
    EXPECT_FALSE(CommandManager().HasState(kCmdStateCopyHtml));

    Run(kCmdCopy);
    EXPECT_NE(Offered().front(), mime::kHtml) << "a plain copy offers no page";
}

TEST_F(ClipboardManagerTest, RichTextTravelsWithItsFormatting) {
    TDoc& from = Open("plain {\\b bold} {\\i italic}");
    // The text is "plain bold italic", 17 characters, with "bold" at 6..10 and "italic" at 11..17.
    // The paragraph mark is left out.
    from.SetSelection(0, 0, TDoc::kSelReplace, 17, 0);
    Run(kCmdCopy);
    const std::string rtf = platform::ClipboardSource()->Data(mime::kRtf);
    // Searching backwards from position 0 can match there alone, so this asks whether the data
    // begins with the RTF header.
    EXPECT_EQ(rtf.rfind("{\\rtf", 0), 0u);
    EXPECT_EQ(platform::ClipboardText(), "plain bold italic");

    TDoc& to = Open("");
    Run(kCmdPaste);
    EXPECT_EQ(Text(to, 0), "plain bold italic");
    // Offsets 8, 2 and 14 lie inside "bold", "plain" and "italic", away from the edges where one
    // format gives way to the next.
    TCharFormat f;
    to.CharFormatInParagraph(0, 8, f);
    EXPECT_EQ(f[kCharBold], 1);
    to.CharFormatInParagraph(0, 2, f);
    EXPECT_EQ(f[kCharBold], 0);
    to.CharFormatInParagraph(0, 14, f);
    EXPECT_EQ(f[kCharItalic], 1);
}

// Whole paragraphs keep their own format; part of one takes the target's.
TEST_F(ClipboardManagerTest, WholeParagraphsKeepTheirFormatWhenPasted) {
    TDoc& from = Open("\\qc centred");
    // Makes sure the source really is centred; otherwise the comparisons of alignment below would
    // prove nothing.
    ASSERT_EQ(from.Par(0).Format[kParAlignment], 1);
    TDoc& partTo = Open("");
    // "centred" has seven letters and its mark is at offset 7. The range 0..6 therefore takes part
    // of the paragraph, and 0..8 further down takes all of it with the mark.
    from.SetSelection(0, 0, TDoc::kSelReplace, 6, 0);
    // Commands act on the active document. The target was opened after the source, so the source
    // has to be made active for the copy and the target again for the paste.
    Registry().SetActiveDocument(&from);
    Run(kCmdCopy);
    Registry().SetActiveDocument(&partTo);
    Run(kCmdPaste);
    EXPECT_EQ(Text(partTo, 0), "centre");
    EXPECT_EQ(partTo.Par(0).Format[kParAlignment], 0);

    TDoc& wholeTo = Open("");
    from.SetSelection(0, 0, TDoc::kSelReplace, 8, 0); // with the mark
    Registry().SetActiveDocument(&from);
    Run(kCmdCopy);
    Registry().SetActiveDocument(&wholeTo);
    Run(kCmdPaste);
    EXPECT_EQ(Text(wholeTo, 0), "centred");
    EXPECT_EQ(wholeTo.Par(0).Format[kParAlignment], 1);
}

TEST_F(ClipboardManagerTest, APictureCopiesAsRichTextAndPngAndPastesBack) {
    TDoc& doc = Open("ab");
    const std::string png = SmallPng(4, 3);
    ASSERT_FALSE(png.empty());
    platform::SetClipboardItems({{mime::kPng, png}});
    // Between "a" and "b", so the pasted picture becomes the character at offset 1 and the range
    // 1..2 later selects it alone.
    CaretAt(doc, 0, 1);
    Run(kCmdPaste);
    ASSERT_EQ(PictureCount(doc), 1);
    ASSERT_EQ(doc.Par(0).PlainText().Data()[1], kCodePicture);

    doc.SetSelection(0, 1, TDoc::kSelReplace, 2, 0);
    Run(kCmdCopy);
    std::vector<std::string> offered = Offered();
    // Compares the first three formats and leaves room for more after them. The minimum keeps a
    // shorter list from being filled up with empty strings.
    offered.resize(std::min<size_t>(offered.size(), 3));
    EXPECT_EQ(offered, (std::vector<std::string>{mime::kRtf, mime::kRtfAlt, mime::kPng}));
    const std::string back = platform::ClipboardSource()->Data(mime::kPng);
    EXPECT_EQ(PngDimension(back, 16), 4u);
    EXPECT_EQ(PngDimension(back, 20), 3u);

    TDoc& other = Open("");
    Run(kCmdPaste);
    EXPECT_EQ(PictureCount(other), 1);
}

TEST_F(ClipboardManagerTest, TwoRangesCopyJoinedAsParagraphs) {
    TDoc& doc = Open("one two three");
    doc.SetSelection(0, 0, TDoc::kSelReplace, 3, 0);
    // kSelAdd keeps the first range and adds "three" as a second; "two" between them stays
    // unselected.
    doc.SetSelection(0, 8, TDoc::kSelAdd, 13, 0);
    Run(kCmdCopy);
    const std::vector<std::string> offered = Offered();
    EXPECT_EQ(offered.front(), mime::kRtf);
    // Both ranges are whole words, yet the mark for cut words is expected: a selection of several
    // ranges carries it too.
    EXPECT_EQ(offered.back(), mime::kNonWholeWords);
    EXPECT_EQ(platform::ClipboardText(), "one\nthree");

    TDoc& to = Open("");
    Run(kCmdPaste);
    // At least two, since the paste may leave a further paragraph after the copied ones.
    ASSERT_GE(to.ParCount(), 2);
    EXPECT_EQ(Text(to, 0), "one");
    EXPECT_EQ(Text(to, 1), "three");
}

TEST_F(ClipboardManagerTest, FormatChoiceByWhatTheSourceOffers) {
    const std::string png = SmallPng();
    // Where two formats compete, the one that should lose is listed first, so a choice made simply
    // by the source's order would fail. The ranking that results is rich text, then a picture,
    // then UTF-8 text, then 8-bit text.
    struct Case {
        const char* name;
        std::vector<platform::TMimeItem> items;
        TClipContentKind kind;
        int32_t preferred;
    } cases[] = {
        {"text", {{mime::kPlain, "x"}}, kClipTextOnly, kClipFormatText},
        {"utf-8 text wins over 8-bit", {{mime::kPlain, "x"}, {mime::kText, "x"}}, kClipTextOnly,
         kClipFormatUnicodeText},
        {"rtf over a picture", {{mime::kPng, png}, {mime::kRtf, "{\\rtf1 x}"}}, kClipRich, kClipFormatRichText},
        {"a picture over text", {{mime::kText, "x"}, {mime::kPng, png}}, kClipPicture, kClipFormatBitmap},
        {"html alone pastes nothing", {{mime::kHtml, "<b>x</b>"}}, kClipNothing, kClipFormatNone},
    };
    for (const Case& c : cases) {
        platform::SetClipboardItems(c.items);
        TClipboardManager& m = Manager();
        ASSERT_TRUE(m.Open(0));
        EXPECT_EQ(m.ContentKind(), c.kind) << c.name;
        EXPECT_EQ(m.PreferredFormat(), c.preferred) << c.name;
        m.Close();
        // The kind must be answered the same way when the clipboard is no longer open.
        EXPECT_EQ(m.ContentKind(), c.kind) << c.name << " (closed)";
    }
}

TEST_F(ClipboardManagerTest, AFileListIsOnlyOfExistingRegularFiles) {
    const std::string file = Folder + "part.rtf";
    // The unnamed stream is closed at the end of the statement, so the text is on disk before the
    // list is read.
    std::ofstream(file) << "{\\rtf1 inserted text\\par}";
    const std::string list = "file://" + file + "\r\nfile://" + Folder + "missing.rtf\r\nfile://" + Folder + "\r\n";
    platform::SetClipboardItems({{mime::kUriList, list}, {mime::kPlain, "ignored"}});
    TClipboardManager& m = Manager();
    ASSERT_TRUE(m.Open(0));
    EXPECT_EQ(m.ContentKind(), kClipFiles);
    EXPECT_EQ(m.FileList(), std::vector<std::string>{file});
    m.Close();

    TDoc& doc = Open("ab");
    CaretAt(doc, 0, 1);
    Run(kCmdPaste);
    // The file goes in as Insert File puts it: its paragraph whole.
    ASSERT_EQ(doc.ParCount(), 2);
    // The space after "a" does not come from the file, where the blank after \rtf1 merely ends the
    // control word; the insertion supplies it.
    EXPECT_EQ(Text(doc, 0), "a inserted text");
    EXPECT_EQ(Text(doc, 1), "b");

    // A web address alone is a link, pasted as its text and never fetched.
    platform::SetClipboardItems({{mime::kUriList, "https://example.org/a\r\n"}});
    ASSERT_TRUE(m.Open(0));
    EXPECT_EQ(m.ContentKind(), kClipNothing) << "a link counts only when dropped";
    m.Close();
}

TEST_F(ClipboardManagerTest, HyperlinkCopyGivesAddressAndLocation) {
    TDoc& doc = Open("see {\\field{\\*\\fldinst HYPERLINK \"http://example.org/\" \\\\l \"part\"}{\\fldrslt here}} now");
    std::vector<uint32_t> links;
    // Handles start at 1, and Get may return null for one of them, hence the test of f before its
    // instruction is read.
    for (TObjectHandle h = 1; h < doc.Fields.End(); ++h)
        if (const TField* f = doc.Fields.Get(h); f && f->Instruction.find("HYPERLINK") != std::string::npos)
            links.push_back(h);
    ASSERT_EQ(links.size(), 1u);
    doc.SetSelection(0, 4, TDoc::kSelReplace, 8, 0);
    TClipboardManager& m = Manager();
    // The manager keeps a pointer to this local vector. The vector has to outlive the copy, and
    // the pointer is cleared afterwards because the manager lives on after the test.
    m.HyperlinkMarks = &links;
    ASSERT_TRUE(m.Open(0));
    // With marks set, the clipboard gets the link's address and location joined by "#" instead of
    // the selected word "here".
    m.CopySelection(doc);
    m.Close();
    m.HyperlinkMarks = nullptr;
    EXPECT_EQ(platform::ClipboardText(), "http://example.org/#part");
}

TEST_F(ClipboardManagerTest, LeavingAfterAnEncryptedCopyAsksOnceAndNoEmptiesTheClipboard) {
    TDoc& doc = Open("secret words");
    doc.SetSelection(0, 0, TDoc::kSelReplace, 6, 0);
    Run(kCmdCopy);
    // Set by hand after the copy, so that the plain test document counts as an encrypted source.
    Manager().CopiedDocFormat = kFormatEncrypted;
    int asked = 0;
    SetMessageDialog([&](const TShownMessage& m) {
        ++asked;
        EXPECT_NE(m.Text.find("encrypted document"), std::string::npos);
        return TMessageAnswer(kResultNo);
    });
    // No still lets the program quit, but empties the clipboard first. That is why the second call
    // has nothing to ask about and the counter stays at 1.
    EXPECT_TRUE(Manager().CanQuit());
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(platform::ClipboardHasText());
    EXPECT_TRUE(Manager().CanQuit());
    EXPECT_EQ(asked, 1) << "nothing left to warn about";

    Run(kCmdCopy);
    Manager().CopiedDocFormat = kFormatEncrypted;
    // Cancel does the opposite of No: quitting is refused and the copied text stays.
    SetMessageDialog([](const TShownMessage&) { return TMessageAnswer(kResultCancel); });
    EXPECT_FALSE(Manager().CanQuit());
    EXPECT_TRUE(platform::ClipboardHasText());
}

TEST_F(ClipboardManagerTest, AColumnBlockPastesRowByRow) {
    TDoc& doc = Open("aaaa\\line bbbb");
    platform::SetClipboardItems({{mime::kText, "1\n2\n3"}, {mime::kColumnBlock, "\1"}});
    // One paragraph of two lines with the caret at column 2. Row "1" goes in there, and row "2" at
    // the same column of the next line, giving "aa1aa" and "bb2bb".
    CaretAt(doc, 0, 2);
    // The expected string below is split after \x07 because "b" is a hexadecimal digit and would
    // be taken into the escape.
    Run(kCmdPaste);
    // Two lines in the paragraph, the third row in a new paragraph.
    EXPECT_EQ(Text(doc, 0), "aa1aa\x07" "bb2bb");
    ASSERT_EQ(doc.ParCount(), 2);
    EXPECT_EQ(Text(doc, 1), "3");
}

// --- The history ----------------------------------------------------------------------------

TEST_F(ClipboardManagerTest, HistoryCaptions) {
    // The caption is the first line that is not blank, trimmed and put in quotes. 200 characters
    // are cut to 75 with "..." added inside the quotes, and text of nothing but spaces gives an
    // empty caption without quotes.
    struct Case {
        std::u16string text;
        std::string caption;
    } cases[] = {
        {u"  \r\n two words\r\nmore", "\"two words\""},
        {u"\t two words \r\nmore", "\"two words\""},
        {u"line\nnext", "\"line\""},
        {std::u16string(200, u'x'), "\"" + std::string(75, 'x') + "...\""},
        {u"   ", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HistoryCaption(c.text), c.caption) << WideToUtf8(c.text);
}

TEST_F(ClipboardManagerTest, HistoryKeepsTheNewestAndMovesAPastedItemToTheFront) {
    Options().ClprdHstr = true;
    // Limits the history to three items, so the fourth text added below pushes "first" out and
    // leaves "fourth", "third", "second".
    Options().General.DocsToKeep = 3;
    TClipboardManager& m = Manager();
    // The manager is shared by the tests of the program, so each history test starts by dropping
    // what an earlier one may have left.
    m.ClearHistory();
    for (const char* text : {"first", "second", "third", "fourth"}) {
        platform::SetClipboardItems({{mime::kText, text}});
        ASSERT_TRUE(m.Open(0));
        // Takes its content from the open clipboard, so it belongs between Open and Close.
        m.AddHistoryItem();
        m.Close();
    }
    ASSERT_EQ(m.History().size(), 3u);
    EXPECT_EQ(m.History()[0]->Caption, "\"fourth\"");
    EXPECT_EQ(m.History()[2]->Caption, "\"second\"");
    struct stat st {};
    ASSERT_EQ(stat(m.History()[0]->FileName.c_str(), &st), 0);
    // The file holds copied content, so its owner alone may read or write it.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    TDoc& doc = Open("");
    // The paste itself is handed over as a callback and runs with the chosen item as its source.
    // Index 2 is "second", which moves to the front and leaves the order "second", "fourth",
    // "third".
    m.PasteHistoryItem(2, [] { Run(kCmdPaste); });
    EXPECT_EQ(Text(doc, 0), "second");
    EXPECT_EQ(m.History()[0]->Caption, "\"second\"");
    EXPECT_FALSE(m.PastingHistoryItem());

    // After that move the last item is "third". Its file name is copied now, because lowering the
    // limit to 2 destroys the item.
    const std::string gone = m.History()[2]->FileName;
    Options().General.DocsToKeep = 2;
    m.ApplyHistoryOptions();
    EXPECT_EQ(m.History().size(), 2u);
    EXPECT_NE(stat(gone.c_str(), &st), 0) << "a dropped item's file goes with it";
    m.ClearHistory();
}

TEST_F(ClipboardManagerTest, TurningTheHistoryOffInTheOptionsEmptiesIt) {
    Options().ClprdHstr = true;
    Options().General.DocsToKeep = 10;
    TClipboardManager& m = Manager();
    m.ClearHistory();
    for (const char* text : {"kept", "for now"}) {
        platform::SetClipboardItems({{mime::kText, text}});
        ASSERT_TRUE(m.Open(0));
        m.AddHistoryItem();
        m.Close();
    }
    ASSERT_EQ(m.History().size(), 2u);
    Options().General.DocsToKeep = 1;
    // Goes through the options holder, not ApplyHistoryOptions, and so checks that applying the
    // program's options reaches the manager.
    OptionsHolder().ApplyOptions();
    EXPECT_EQ(m.History().size(), 1u) << "cut to \"DocsToKeep\"";
    Options().ClprdHstr = false;
    OptionsHolder().ApplyOptions();
    EXPECT_TRUE(m.History().empty());
    // Raises the limit again, so that later tests do not inherit a history of one item.
    Options().General.DocsToKeep = 10;
}

TEST_F(ClipboardManagerTest, PasteMenuOffersTheHistoryAndClearsIt) {
    Options().ClprdHstr = true;
    TClipboardManager& m = Manager();
    m.ClearHistory();
    for (const char* text : {"older", "newer"}) {
        platform::SetClipboardItems({{mime::kText, text}});
        ASSERT_TRUE(m.Open(0));
        m.AddHistoryItem();
        m.Close();
    }
    ASSERT_EQ(m.History().size(), 2u);
    const std::string file = m.History()[0]->FileName;
    TDoc& doc = Open("");
    TToolbarManager& toolbars = ToolbarManager();
    toolbars.DropDownMenuPopup(TDropDownMenu::General, kCmdPaste);
    TMenuItem& items = toolbars.Menu(TDropDownMenu::General).Items();
    ASSERT_GE(items.Count(), 4);
    // The history's items are found from the end, because other entries may come before them:
    // clear is last, then going up the separator, "older" and "newer".
    const int last = items.Count() - 1;
    EXPECT_EQ(items.Item(last).Caption, "&Clear Clipboard History");
    EXPECT_EQ(items.Item(last).Tag, 355);
    EXPECT_TRUE(items.Item(last - 1).IsSeparator());
    EXPECT_EQ(items.Item(last - 3).WideCaption, u"\"newer\"") << "newest first, tagged by index";
    // The tag is the item's index in the history, and the click handler is given the item itself.
    EXPECT_EQ(items.Item(last - 3).Tag, 0);
    EXPECT_EQ(items.Item(last - 2).WideCaption, u"\"older\"");
    toolbars.MenuView(TDropDownMenu::General).OnClick(items.Item(last - 2));
    EXPECT_EQ(Text(doc, 0), "older") << "the entry is pasted";

    // Pasting "older" changed the order of the history, so the menu is opened anew and its items
    // are fetched again before the last one is clicked.
    toolbars.DropDownMenuPopup(TDropDownMenu::General, kCmdPaste);
    TMenuItem& again = toolbars.Menu(TDropDownMenu::General).Items();
    toolbars.MenuView(TDropDownMenu::General).OnClick(again.Item(again.Count() - 1));
    EXPECT_TRUE(m.History().empty());
    struct stat st {};
    EXPECT_NE(stat(file.c_str(), &st), 0) << "the items' files go too";
    toolbars.DropDownMenuPopup(TDropDownMenu::General, kCmdPaste);
    TMenuItem& empty = toolbars.Menu(TDropDownMenu::General).Items();
    for (int i = 0; i < empty.Count(); ++i)
        EXPECT_NE(empty.Item(i).Tag, 355) << "no history, no clear item";
    toolbars.FreeToolbars();
}

TEST_F(ClipboardManagerTest, HistorySkipsSecretsAndEncryptedCopiesAndCountsPictures) {
    Options().ClprdHstr = true;
    TClipboardManager& m = Manager();
    m.ClearHistory();
    // Picture captions are numbered from this counter, so it is reset for the first one to be
    // "Clip 1".
    m.ClipCounter = 0;
    // An ASSERT returns from the function it stands in, so a failure here leaves the lambda and
    // not the whole test.
    auto add = [&m](const std::vector<platform::TMimeItem>& items) {
        platform::SetClipboardItems(items);
        ASSERT_TRUE(m.Open(0));
        m.AddHistoryItem();
        m.Close();
    };
    add({{mime::kText, "hunter2"}, {mime::kPasswordHint, "secret"}});
    EXPECT_TRUE(m.History().empty());

    TDoc& doc = Open("classified");
    doc.SetSelection(0, 0, TDoc::kSelReplace, 10, 0);
    Run(kCmdCopy);
    // The same substitution as in the test about leaving: the copy is ordinary, and the format
    // recorded for it is what should keep it out.
    m.CopiedDocFormat = kFormatEncrypted;
    ASSERT_TRUE(m.Open(0));
    m.AddHistoryItem();
    m.Close();
    EXPECT_TRUE(m.History().empty());
    // Ends the encrypted state, so that the pictures below are judged on their own.
    m.CopiedDocFormat = kFormatRtf;

    add({{mime::kPng, SmallPng()}});
    add({{mime::kPng, SmallPng()}});
    // The two pictures are identical and still make two items. The newer one is in front, so "Clip
    // 1" is at index 1.
    ASSERT_EQ(m.History().size(), 2u);
    EXPECT_EQ(m.History()[1]->Caption, "Clip 1 (picture)");
    EXPECT_EQ(m.History()[0]->Caption, "Clip 2 (picture)");
    m.ClearHistory();
}

} // namespace

// --- The Rezudi Dude ---------------------------------------------------------------------------

#include "document/Fields.h"
#include "document/Sections.h"
#include "document/Styles.h"
#include "editing/Bookmarks.h"
#include "editing/Marks.h"
#include "editing/Operations.h"
#include "shell/DocDispatcher.h"
#include "shell/RezudiDude.h"

#include <fstream>
#include <iterator>

namespace {

// Joins the paragraphs with "|" and drops the mark that ends each one. The lower bound of 0 keeps
// a paragraph without characters from turning into a huge size_t.
std::string BankText(TRezudiDude& bank) {
    std::string out;
    for (int32_t p = 0; p < bank.Doc->ParCount(); ++p) {
        const TPar& par = bank.Doc->Par(p);
        if (p)
            out += '|';
        out.append(reinterpret_cast<const char*>(par.PlainText().Data()), size_t(std::max(0, par.CharCount() - 1)));
    }
    return out;
}

// The bank file is shared with the test that saves it, which may run beside
// these: they start from an emptied bank rather than from whatever it holds.
TEST_F(ClipboardManagerTest, TwoAppendedRangesAreTwoTextInputSteps) {
    TRezudiDude bank(nullptr);
    bank.Clear();
    EXPECT_TRUE(bank.IsEmpty());
    TDoc& doc = Open("alpha beta gamma");
    doc.SetSelection(0, 0, TDoc::kSelReplace, 5, 0);
    bank.AppendSelection(doc);
    doc.SetSelection(0, 6, TDoc::kSelReplace, 10, 0);
    doc.SetSelection(0, 11, TDoc::kSelAdd, 16, 0);
    // Counted after the first append, so the two steps expected below belong to the two ranges of
    // the second.
    const size_t before = UndoList(*bank.Doc).size();
    bank.AppendSelection(doc);
    // Each appended range starts a paragraph of its own, whether it came alone or with others.
    EXPECT_EQ(BankText(bank), "alpha|beta|gamma");
    const auto& undo = UndoList(*bank.Doc);
    ASSERT_EQ(undo.size(), before + 2);
    EXPECT_EQ(undo[undo.size() - 1]->NameIndex, 15);
    EXPECT_EQ(undo[undo.size() - 2]->NameIndex, 15);

    bank.Clear();
    EXPECT_TRUE(bank.IsEmpty());
    EXPECT_EQ(UndoList(*bank.Doc).back()->NameIndex, 20);
}

TEST_F(ClipboardManagerTest, TheBankPastedOverThreeRangesIsOnePasteStep) {
    TRezudiDude bank(nullptr);
    bank.Clear();
    TDoc& from = Open("XY");
    from.SetSelection(0, 0, TDoc::kSelReplace, 2, 0);
    bank.AppendSelection(from);
    TDoc& doc = Open("aa bb cc dd");
    // The ranges are "aa", "bb" and "dd". "cc" stays unselected and must come through untouched,
    // while each of the others is replaced by the bank's text.
    doc.SetSelection(0, 0, TDoc::kSelReplace, 2, 0);
    doc.SetSelection(0, 3, TDoc::kSelAdd, 5, 0);
    doc.SetSelection(0, 9, TDoc::kSelAdd, 11, 0);
    // The paste is expected to replace the selected words, so the option for that is switched on
    // explicitly.
    Options().ReplaceSel = true;
    const size_t before = UndoList(doc).size();
    bank.PasteInto(doc);
    EXPECT_EQ(Text(doc, 0), "XY XY cc XY");
    // Three replacements, but a single undo step, unlike appending to the bank, where each range
    // makes one.
    ASSERT_EQ(UndoList(doc).size(), before + 1);
    EXPECT_EQ(UndoList(doc).back()->NameIndex, 13);
}

TEST_F(ClipboardManagerTest, ClearingTheBankStartsItAgainFromItsTemplate) {
    // The template: wide margins, a style of its own, one empty paragraph.
    const std::string templatePath = TDocDispatcher::GetTemplatesFolder() + "Rezudi Dude.rtf";
    std::filesystem::create_directories(TDocDispatcher::GetTemplatesFolder());
    // A template that is already there is read into memory first and written back at the end; if
    // there was none, the test's own is removed.
    std::string saved;
    const bool hadTemplate = std::filesystem::exists(templatePath);
    if (hadTemplate) {
        std::ifstream in(templatePath, std::ios::binary);
        saved.assign(std::istreambuf_iterator<char>(in), {});
    }
    {
        // The inner block closes the stream, so the template is complete on disk before the bank
        // reads it.
        std::ofstream out(templatePath, std::ios::binary | std::ios::trunc);
        // RTF measures in twips, 1440 to the inch: margins of 2880 are two inches. \fs counts half
        // points, so \fs40 is 20 points.
        out << "{\\rtf1\\ansi{\\fonttbl{\\f0 Liberation Serif;}}{\\stylesheet{\\s0 Normal;}"
               "{\\s1\\fs40 Bank Heading;}}\\paperw12240\\paperh15840\\margl2880\\margr2880"
               "\\pard\\plain\\f0\\fs24\\par}";
    }
    TRezudiDude bank(nullptr);
    bank.Clear();
    TDoc& doc = Open("alpha beta");
    doc.SetSelection(0, 0, TDoc::kSelReplace, 10, 0);
    bank.AppendSelection(doc);
    TDoc& b = *bank.Doc;
    TSection& section = *b.SectionRanges().front();
    // Differs from the template's 2880, so the later check can pass only if Clear really puts the
    // margin back.
    section.PageParams.LeftMargin = 600;
    auto bookmark = std::make_unique<TField>();
    bookmark->Kind = kFieldBookmark;
    bookmark->Instruction = "kept";
    // The document takes over the field and returns its handle. The marks go around 0..5 of the
    // first paragraph, the word "alpha".
    InsertFieldMarks(b, b.Fields.Add(std::move(bookmark)), 0, 0, 0, 5);
    // An empty bookmark at the end of the text survives the deletion itself.
    const int32_t last = b.ParCount() - 1;
    // The position just before the last paragraph's mark. "alpha beta" with its mark counts 11
    // characters, which gives 10.
    const int32_t end = b.Par(last).CharCount() - 1;
    auto edge = std::make_unique<TField>();
    edge->Kind = kFieldBookmark;
    edge->Instruction = "edge";
    InsertFieldMarks(b, b.Fields.Add(std::move(edge)), last, end, last, end);
    b.Props.Title = "Collected";
    b.Props.Comments = "notes";
    b.Props.Author = "someone";

    bank.Clear();
    EXPECT_TRUE(bank.IsEmpty());
    EXPECT_EQ(b.SectionRanges().front()->PageParams.LeftMargin, 2880) << "the template's page settings";
    EXPECT_GE(b.Styles->IndexOfKeyName("Bank Heading"), 0) << "the template's styles";
    EXPECT_EQ(FindBookmarkByName(b, "kept"), kNoObject) << "no bookmark is left";
    EXPECT_EQ(FindBookmarkByName(b, "edge"), kNoObject) << "not even one the deletion kept";
    // Title and comments become empty, but the author is set to the user name from the options
    // rather than cleared.
    EXPECT_EQ(b.Props.Title, "");
    EXPECT_EQ(b.Props.Comments, "");
    EXPECT_EQ(b.Props.Author, Options().General.UsrName);
    EXPECT_EQ(UndoList(b).back()->NameIndex, 20) << "one undoable delete text";

    if (hadTemplate) {
        std::ofstream out(templatePath, std::ios::binary | std::ios::trunc);
        out << saved;
    } else {
        std::filesystem::remove(templatePath);
    }
}

TEST_F(ClipboardManagerTest, AModifiedBankIsSavedAtExitAndReadBack) {
    const std::string path = GetRezudiDudePath();
    // Removed first, so that finding the file later proves that leaving wrote it.
    std::filesystem::remove(path);
    TDoc& doc = Open("kept words");
    doc.SetSelection(0, 0, TDoc::kSelReplace, 4, 0);
    // Uses the manager's own bank, not a local one, because CanQuit saves that one if it was
    // modified.
    ClipboardManager().GetRezudiDude().AppendSelection(doc);
    EXPECT_TRUE(ClipboardManager().CanQuit());
    ASSERT_TRUE(std::filesystem::exists(path));
    // A new bank loads the saved file as it is constructed, so its text shows what was written.
    TRezudiDude again(nullptr);
    EXPECT_EQ(BankText(again), "kept");
    std::filesystem::remove(path);
    // The program frees the bank at shutdown, before the document engine.
    ClipboardManager().FreeHeldContent();
}

} // namespace

#include "document/AutoLists.h"
#include "document/DocObjects.h"
#include "editing/EditOperations.h"
#include "editing/OperationEntry.h"
#include "editing/PictureCommands.h"

namespace {

// Copying a list item's picture bullet puts that picture alone on the
// clipboard; the document keeps its text and its selection.
TEST_F(ClipboardManagerTest, ABulletPictureCopiesAsThePicture) {
    TDoc& doc = Open("item");
    // As the bullet picture chooser loads it.
    const std::string file = Folder + "bullet.png";
    std::ofstream(file, std::ios::binary) << SmallPng(5, 4);
    // The loaded picture becomes the newest of the document's objects. The list below refers to it
    // as End() - 1, so no other object may be added in between.
    ASSERT_NE(LoadPictureFile(doc, file, kPictureDetect, 0), nullptr);
    auto list = std::make_unique<TAutoList>();
    list->SingleLevel = 1;
    list->Levels[0].NumberFormat = 23;
    list->Levels[0].LevelText = std::u16string(u"\u00B7");
    list->Levels[0].PictureBullet = doc.Objects.End() - 1;
    const TAutoListHandle handle = doc.Lists.Add(std::move(list));
    CaretAt(doc, 0, 1);
    ExecuteCommand(doc, TApplyListArgs{handle});
    // The list was applied by a direct call, so the formats at the caret are refreshed before the
    // command is asked whether it is enabled.
    doc.UpdateSelectionFormats();
    ASSERT_TRUE(CommandManager().IsCommandEnabled(9532));
    // Puts known text on the clipboard, so that a command that did nothing could not pass on an
    // earlier test's picture.
    platform::SetClipboardText("before");
    Run(9532);
    const std::vector<std::string> offered = Offered();
    ASSERT_NE(std::find(offered.begin(), offered.end(), mime::kPng), offered.end());
    const std::string png = platform::ClipboardSource()->Data(mime::kPng);
    EXPECT_EQ(PngDimension(png, 16), 5u);
    EXPECT_EQ(PngDimension(png, 20), 4u);
    // The paragraph is still in its list and the caret has not moved, so the copy left the
    // document alone.
    EXPECT_EQ(doc.Par(0).Format[kParList], handle);
    EXPECT_EQ(doc.Caret.Offset, 1);

    TDoc& other = Open("");
    Run(kCmdPaste);
    EXPECT_EQ(PictureCount(other), 1);
}

} // namespace

namespace {

// The main story's paragraphs without their marks. The last paragraph's index is inclusive, hence
// the <= in the loop.
std::vector<std::string> Pars(TDoc& doc) {
    std::vector<std::string> out;
    for (int32_t p = 0; p <= doc.StoryLastParagraph(kStoryMain); ++p) {
        const TPar& par = doc.Par(p);
        out.emplace_back(reinterpret_cast<const char*>(par.PlainText().Data()), size_t(par.CharCount() - 1));
    }
    return out;
}

// Moving and duplicating a selection of several ranges gathers the ranges as
// paragraphs of their own and puts them at the target in one undo step.
TEST_F(ClipboardManagerTest, SeveralRangesMoveAndDuplicateAsParagraphs) {
    // A target is given as paragraph and offset first: {2, 1, 0, 0} lies after the "e" of "end"
    // and splits it into "e" and "nd" around the ranges. A move also takes the space next to each
    // range, leaving "bb" and "cc", while a duplicate leaves the first two paragraphs as they
    // were.
    struct TCase {
        const char* Name;
        bool Move;
        TTextPos Target;
        std::vector<std::string> Expected;
    } cases[] = {
        {"move before a paragraph", true, {2, 0, 0, 0}, {"bb", "cc", "aa", "dd", "end"}},
        {"move into a paragraph", true, {2, 1, 0, 0}, {"bb", "cc", "e", "aa", "dd", "nd"}},
        {"duplicate before a paragraph", false, {2, 0, 0, 0}, {"aa bb", "cc dd", "aa", "dd", "end"}},
        {"duplicate into a paragraph", false, {2, 1, 0, 0}, {"aa bb", "cc dd", "e", "aa", "dd", "nd"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TDoc& doc = Open("aa bb\\par cc dd\\par end");
        doc.SetSelection(0, 0, TDoc::kSelReplace, 2, 0);
        doc.SetSelection(1, 3, TDoc::kSelAdd, 5, 1);
        ASSERT_EQ(doc.Selection.Count(), 2);
        const std::vector<std::string> before = Pars(doc);
        const size_t undoCount = UndoList(doc).size();
        // A copy of the selection, made before the command runs. The command gets pointers to it
        // and to the positions below, so they must stay alive until it returns.
        TCompoundFragment selection;
        selection.Assign(doc.Selection);
        // The outer bounds of the selection, from the start of "aa" to the end of "dd". The
        // unselected text between them is excluded by the fragment, not by these positions.
        const TTextPos start = selection.First().Start, end = selection.Last().End;
        if (c.Move)
            ExecuteCommand(doc, TDragMoveTextArgs{&selection, &start, &end, &c.Target, 0x0040});
        else
            ExecuteCommand(doc, TDuplicateTextArgs{&selection, &start, &end, &c.Target, 0});
        EXPECT_EQ(Pars(doc), c.Expected);
        ASSERT_EQ(UndoList(doc).size(), undoCount + 1);
        // A single undo has to bring back both source paragraphs and the target, which shows that
        // no part of the change was left out of the step.
        Undo(doc);
        EXPECT_EQ(Pars(doc), before);
        Registry().CloseDocument(doc, true);
    }
}

} // namespace
