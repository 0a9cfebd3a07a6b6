/*
 * Opens small documents, mostly RTF text built in the tests, and checks what the steps after
 * reading leave behind in picture bullets, the stored caret, styles, lists, linked pictures and
 * note references. A test passes its text to OpenMemory or Open and then inspects the resulting
 * TDoc, using helpers that walk the handle tables and paragraph streams. Questions put to the user
 * collect in Shown and take their replies from Answers, while web pictures come from a downloader
 * the test installs. Options, downloader and services outlive a single test, so the fixture puts
 * them back in TearDown.
 */
#include "FilesTestSupport.h"

#include "document/AutoLists.h"
#include "document/DocObjects.h"
#include "document/Fields.h"
#include "document/ParStream.h"
#include "editing/Marks.h"
#include "files/OpenDriver.h"
#include "files/PictureDownloads.h"
#include "files/PostLoad.h"
#include "files/RtfReader.h"
#include "foundation/pictures/Png.h"
#include "foundation/settings/OptionsHolder.h"

#include <climits>
#include <filesystem>
#include <set>

namespace {

// Compared with TField::Type to pick out linked picture fields. It has to equal what the reader
// stores for INCLUDEPICTURE, because the checks that no such field is left would also pass with a
// number that matches nothing.
constexpr uint8_t kTypeIncludePicture = 67;

// A PNG of the size whose pixels are white except the rows given black.
std::string PngBytes(int32_t width, int32_t height, std::set<int32_t> blackRows = {}, bool allBlack = false) {
    // A scan line holds three bytes per pixel, so filling 3 * width bytes with 0 or 0xFF paints
    // the whole row black or white. Rows count from 0 at the first scan line, and allBlack wins
    // over blackRows.
    TPNGImage png;
    png.SetSize(width, height);
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t value = allBlack || blackRows.count(y) ? 0 : 0xFF;
        std::fill(png.ScanLine(y), png.ScanLine(y) + 3 * width, value);
    }
    std::vector<uint8_t> bytes;
    png.SaveToStream(bytes);
    return {bytes.begin(), bytes.end()};
}

// Adds to FilesTest the saving of the download setting, the resetting of the replaceable services
// and a few views of a document's fields, items, pictures and lists.
class PostLoadTest : public FilesTest {
protected:
    void SetUp() override {
        FilesTest::SetUp();
        // Saved before the test body runs, since several tests switch the setting and TearDown has
        // to give back the value found here.
        m_savedDownload = Options().LoadSave.DnldImgsFromWeb;
    }
    void TearDown() override {
        Options().LoadSave.DnldImgsFromWeb = m_savedDownload;
        // Downloaders installed by the tests capture locals of the test body by reference. They
        // must be gone once the body has returned, or a later document could call into variables
        // that no longer exist.
        ResetPictureDownloader();
        PostLoadServices() = {};
        FilesTest::TearDown();
    }

    // Gives the fields of one kind in handle order, which need not be their order in the text.
    // Handles start at 1 and a slot may be empty, hence the null test; a negative type matches any
    // type.
    static std::vector<const TField*> Fields(const TDoc& doc, int kind, int type = -1) {
        std::vector<const TField*> out;
        for (TObjectHandle h = 1; h < doc.Fields.End(); ++h)
            if (const TField* f = doc.Fields.Get(h); f && f->Kind == kind && (type < 0 || f->Type == type))
                out.push_back(f);
        return out;
    }
    // Flattens a paragraph's stream into a list of elements, both text runs and items, so that a
    // test can search it and look at neighbours. The elements hold offsets and values, not the
    // text itself.
    static std::vector<TStreamElement> Items(const TPar& par) {
        std::vector<TStreamElement> out;
        TStreamWalker walker(par.Stream);
        TStreamElement e;
        while (walker.Next(e))
            out.push_back(e);
        return out;
    }
    // The pictures' objects of a paragraph, in order.
    std::vector<TDocObject*> Pictures(TDoc& doc, int32_t par) {
        // A picture item carries the handle of its object in Value. A handle without an object
        // gives a null entry here instead of being dropped, so callers can compare the count first
        // and then test the pointers.
        std::vector<TDocObject*> out;
        for (const TStreamElement& e : Items(doc.Par(par)))
            if (e.IsItem && e.Kind == kItemPicture)
                out.push_back(doc.Objects.Get(e.Value));
        return out;
    }
    // Skips empty slots, so the size of the result is the number of lists that exist and not the
    // highest handle. Tests on merging lists depend on that.
    static std::vector<TAutoListHandle> LiveLists(const TDoc& doc) {
        std::vector<TAutoListHandle> out;
        for (TAutoListHandle h = 1; h < doc.Lists.End(); ++h)
            if (doc.Lists.Get(h))
                out.push_back(h);
        return out;
    }
    std::string OtherFolder() {
        // mkdtemp writes the chosen name over the X characters, so the pattern has to be a
        // writable array and not a pointer to a literal.
        char pattern[] = "/tmp/qul-postload-XXXXXX";
        std::string folder = ::mkdtemp(pattern);
        // Remembered without the trailing slash that callers get, for removal when the fixture is
        // destroyed.
        m_otherFolders.push_back(folder);
        return folder + "/";
    }

    bool m_savedDownload = false;
    std::vector<std::string> m_otherFolders;

public:
    // Runs after TearDown, so the folders last until the base class has finished its own clean-up
    // there. remove_all does not follow symbolic links, it removes the links themselves.
    ~PostLoadTest() override {
        for (const std::string& f : m_otherFolders)
            std::filesystem::remove_all(f);
    }
};

// --- The stored caret ---------------------------------------------------------

// The step runs for Word documents only, so it is tried on a document read
// from RTF and a context built by hand.
// A list level that names its picture bullet by number before any list
// picture takes that picture of the "_PictureBullets" bookmark; the bookmark's
// text goes, the picture lives on as the bullet.
TEST_F(PostLoadTest, PictureBulletsComeFromTheirBookmark) {
    // RTF carries picture data as hexadecimal digits, two for each byte of the PNG.
    std::string hex;
    for (const char c : PngBytes(2, 2, {}, true)) {
        char two[3];
        // The cast matters where char is signed: byte 0x89 would be widened to a negative int and
        // printed as ffffff89, of which the three-character buffer keeps only "ff".
        std::snprintf(two, sizeof two, "%02x", static_cast<unsigned char>(c));
        hex += two;
    }
    // The list level refers to picture 0, while the picture itself comes only in the last
    // paragraph, inside the bookmark. The number therefore cannot be resolved while the list table
    // is being read and has to wait until the whole text is there.
    TDoc& doc = OpenMemory("{\\rtf1{\\fonttbl{\\f0 Times New Roman;}}"
                           "{\\*\\listtable{\\list\\listid3\\listsimple{\\listlevel\\levelnfc23\\levelpicture0"
                           "{\\leveltext\\'01\\u-3913 ?;}}\\listid3}}"
                           "{\\*\\listoverridetable{\\listoverride\\listid3\\listoverridecount0\\ls1}}"
                           "\\pard\\ls1 Item\\par"
                           "\\pard{\\*\\bkmkstart _PictureBullets}{\\pict\\pngblip\\picwgoal200\\pichgoal200 " +
                               hex + "}{\\*\\bkmkend _PictureBullets}\\par}",
                           kFormatRtf);
    const std::vector<TAutoListHandle> lists = LiveLists(doc);
    ASSERT_EQ(lists.size(), 1u);
    const TListLevel& level = doc.Lists.Get(lists[0])->Levels[0];
    // Both fields are checked because the work has two halves: the level must own a picture
    // object, and the waiting number must be cleared to -1 so that it is not resolved a second
    // time.
    EXPECT_NE(level.PictureBullet, kNoObject);
    EXPECT_EQ(level.PendingPicture, -1);
    EXPECT_EQ(doc.Fields.FindBookmark("_PictureBullets"), kNoObject);
    for (int32_t p = 0; p < doc.ParCount(); ++p) {
        TStreamWalker walker(doc.Par(p).Stream);
        TStreamElement e;
        while (walker.Next(e))
            EXPECT_FALSE(e.IsItem && e.Kind == kItemPicture) << "the picture left the text";
    }
}

// Calls the reader and then the step directly, without the open driver, so the values seen are the
// raw ones from the bookmark's name before any clamping to the document.
TEST_F(PostLoadTest, CursorPositionBookmarkGivesTheCaretAndGoes) {
    struct Case {
        const char* Name;
        int32_t Par, Offset;
        bool Gone;
        const char* Why;
    };
    // Splitting at underscores explains the cases: "_CursorPos_12_34" gives an empty part,
    // "CursorPos", "12" and "34", four in all, and the last two are paragraph and offset.
    // "_CursorPos_1_2_3" gives five parts and is left alone, with the caret still at 0, 0.
    for (const Case& c : std::vector<Case>{
             {"_CursorPos_12_34", 12, 34, true, "paragraph 12, offset 34"},
             {"_CursorPos_x_7", 0, 7, true, "a part that is no number gives 0"},
             {"_CursorPos_99999999999999999999_5", INT32_MAX, 5, true, "a huge number saturates; the driver clamps"},
             {"_CursorPos_1_2_3", 0, 0, false, "five parts are not a caret position"},
             {"_CursorPosition", 0, 0, false, "only the prefix with its underscore counts"}}) {
        SCOPED_TRACE(c.Why);
        TDoc& doc = NewDoc();
        const std::string rtf = std::string("{\\rtf1 {\\*\\bkmkstart ") + c.Name + "}ab{\\*\\bkmkend " + c.Name +
                                "}cd\\par}";
        ASSERT_TRUE(ReadRtfFromMemory(doc, rtf.data(), rtf.size()));
        TDocReadContext context;
        context.Doc = &doc;
        RestoreCursorPosFromBookmark(context);
        EXPECT_EQ(context.CaretPar, c.Par);
        EXPECT_EQ(context.CaretOffset, c.Offset);
        // Compares two truths, so one line covers both outcomes: the bookmark is gone when its
        // name was used as a caret position and still there when it was not.
        EXPECT_EQ(doc.Fields.FindBookmark(c.Name) == kNoObject, c.Gone);
        // Removing the bookmark may take away only its start and end marks. The text inside it,
        // "ab", must still join the "cd" that follows.
        EXPECT_EQ(PlainOf(doc.Par(0)).substr(0, 4), "abcd");
    }
}

// Goes through the whole opening, unlike the test before it. Here the same kind of bookmark is
// ordinary content of the user's file and must survive.
TEST_F(PostLoadTest, CursorPositionBookmarkOfAnRtfFileStays) {
    TDoc& doc = OpenMemory("{\\rtf1 {\\*\\bkmkstart _CursorPos_0_1}a{\\*\\bkmkend _CursorPos_0_1}\\par}", kFormatRtf);
    EXPECT_NE(doc.Fields.FindBookmark("_CursorPos_0_1"), kNoObject);
}

// --- Styles ------------------------------------------------------------------

TEST_F(PostLoadTest, StylesKeepOnlyTheirDifferencesAndHeadingsTheirOutlineLevel) {
    // The two derived styles repeat values of Normal on purpose. "heading 1" repeats size and
    // alignment and adds bold, "Centred" repeats only the size, so after loading just bold and the
    // centred alignment should remain as their own values.
    TDoc& doc = OpenMemory("{\\rtf1{\\fonttbl{\\f0 Times New Roman;}}"
                           "{\\stylesheet{\\s0\\fs28\\qj Normal;}"
                           "{\\s1\\fs28\\qj\\b\\sbasedon0 heading 1;}"
                           "{\\s10\\fs28\\qc\\sbasedon0 Centred;}}"
                           "\\pard\\s1 Title\\par\\pard\\s10 Body\\par}",
                           kFormatRtf);
    const TStyleList& styles = *doc.Styles;
    const int32_t heading = styles.IndexOfKeyName("heading 1");
    const int32_t centred = styles.IndexOfKeyName("Centred");
    ASSERT_GE(heading, 0);
    ASSERT_GE(centred, 0);
    EXPECT_EQ(styles[heading].CharFormat[kCharSize], kUndefinedAttr) << "same size as Normal";
    EXPECT_EQ(styles[heading].ParFormat[kParAlignment], kUndefinedAttr) << "same alignment as Normal";
    EXPECT_EQ(styles[heading].CharFormat[kCharBold], 1);
    EXPECT_EQ(styles[centred].ParFormat[kParAlignment], 1);
    // Normal has no base style to be compared with, so its 28 half-points, or 14 points, are
    // measured against the defaults and stay.
    EXPECT_EQ(styles[0].CharFormat[kCharSize], 28) << "Normal differs from the defaults";
    // Outline levels count from 0, so "heading 1" has level 0. The file gives no level at all; it
    // follows from the style's name.
    EXPECT_EQ(styles[heading].ParFormat[kParOutlineLevel], 0);
    EXPECT_EQ(doc.Par(0).Format[kParOutlineLevel], 0) << "a heading paragraph takes its style's level";
    // No style may keep a language of its own, so the loop covers the whole table and not just the
    // styles named above.
    for (int32_t i = 0; i < styles.Count(); ++i)
        EXPECT_EQ(styles[i].CharFormat[kCharLanguage], kUndefinedAttr);
}

TEST_F(PostLoadTest, StyleListsResolveTheirOverrideAndParagraphsKeepTheirOwnLevel) {
    // The number in \ls1 names an entry of the override table, which in turn names list 7. Neither
    // number is a handle in doc.Lists, so the style's value has to be translated after both tables
    // are known.
    TDoc& doc = OpenMemory(
        "{\\rtf1{\\fonttbl{\\f0 Times New Roman;}}"
        "{\\stylesheet{\\s0 Normal;}{\\s20\\ls1\\sbasedon0 List Number;}}"
        "{\\*\\listtable{\\list\\listid7{\\listlevel\\levelnfc0{\\leveltext\\'02\\'00.;}}"
        "{\\listlevel\\levelnfc0{\\leveltext\\'02\\'01.;}}\\listid7}}"
        "{\\*\\listoverridetable{\\listoverride\\listid7\\listoverridecount0\\ls1}}"
        "\\pard\\s20 One\\par\\pard\\s20\\ls1\\ilvl1 Deeper\\par}",
        kFormatRtf);
    const int32_t style = doc.Styles->IndexOfKeyName("List Number");
    ASSERT_GE(style, 0);
    const TAutoListHandle list = (*doc.Styles)[style].ParFormat[kParList];
    ASSERT_NE(doc.Lists.Get(list), nullptr) << "the override number became the document's list";
    // The first paragraph names only the style, so list and level both come from there. The second
    // also carries \ls1\ilvl1, and its level 1 must win over the style's level 0.
    EXPECT_EQ(doc.Par(0).Format[kParList], list) << "a paragraph without a list takes its style's";
    EXPECT_EQ(doc.Par(0).Format[kParListLevel], 0);
    EXPECT_EQ(doc.Par(1).Format[kParList], list);
    EXPECT_EQ(doc.Par(1).Format[kParListLevel], 1) << "its own level is kept, not flattened to the style's";
}

// Without a list table a style's list number names nothing; a save would
// drop it, so the style has no list.
TEST_F(PostLoadTest, StyleListNamingNoListBecomesNoList) {
    // The file has no list table, so 2047 cannot be translated. If the raw number stayed in the
    // style, it could be taken for a list handle.
    TDoc& doc = OpenMemory("{\\rtf1{\\stylesheet{\\s0 Normal;}{\\s9\\ls2047\\ilvl11\\sbasedon0 checklist;}}"
                           "\\pard\\s9 Item\\par}",
                           kFormatRtf);
    const int32_t style = doc.Styles->IndexOfKeyName("checklist");
    ASSERT_GE(style, 0);
    EXPECT_EQ((*doc.Styles)[style].ParFormat[kParList], kNoAutoList);
    const int32_t list = doc.Par(0).Format[kParList];
    // Any of three results is acceptable for the paragraph: no list, nothing said, or a list that
    // exists. Only a handle that leads nowhere fails.
    EXPECT_TRUE(list == kNoAutoList || list == kUndefinedAttr || doc.Lists.Get(list) != nullptr);
}

// A file without a style sheet still opens with "Normal", the style every
// paragraph names.
TEST_F(PostLoadTest, FileWithoutStyleSheetGetsNormal) {
    // Without this entry the style table could be empty, and index 0, which the test reads next,
    // would not exist.
    TDoc& doc = OpenMemory("{\\rtf1 hello\\par}", kFormatRtf);
    ASSERT_GE(doc.Styles->Count(), 1);
    EXPECT_EQ((*doc.Styles)[0].KeyName, "Normal");
}

// --- Lists -------------------------------------------------------------------

TEST_F(PostLoadTest, OldStyleNumberingOfThreeLevelsBecomesOneList) {
    // Here the numbering is described at each paragraph and there is no list table. Three
    // neighbouring paragraphs at levels 1, 2 and 3 must be gathered into one list with levels 0, 1
    // and 2.
    TDoc& doc = OpenMemory("{\\rtf1{\\fonttbl{\\f0 Times New Roman;}}"
                           "\\pard{\\*\\pn\\pnlvl1\\pndec{\\pntxta .}}\\fi-360\\li720 One\\par"
                           "\\pard{\\*\\pn\\pnlvl2\\pndec{\\pntxta )}}\\fi-360\\li1440 Two\\par"
                           "\\pard{\\*\\pn\\pnlvl3\\pndec{\\pntxtb (}{\\pntxta )}}\\fi-360\\li2160 Three\\par}",
                           kFormatRtf);
    const std::vector<TAutoListHandle> lists = LiveLists(doc);
    ASSERT_EQ(lists.size(), 1u);
    const TAutoList& list = *doc.Lists.Get(lists[0]);
    EXPECT_FALSE(list.IsSingleLevel());
    for (int32_t p = 0; p < 3; ++p) {
        SCOPED_TRACE(p);
        EXPECT_EQ(doc.Par(p).Format[kParList], lists[0]);
        EXPECT_EQ(doc.Par(p).Format[kParListLevel], p);
    }
    // In a level text the number's place is held by a character whose code is the level, so level
    // 0 uses U+0000. The length is passed explicitly because a string built from the bare literal
    // would end at that character.
    EXPECT_EQ(list.Levels[0].LevelText, std::u16string(u"\u0000.", 2));
    EXPECT_EQ(list.Levels[1].LevelText, std::u16string(u"\u0001)", 2));
    EXPECT_EQ(list.Levels[2].LevelText, std::u16string(u"(\u0002)", 3));
    // Level 3 had no paragraph: a copy of level 2 that shows its number too,
    // indented one step further.
    EXPECT_EQ(list.Levels[3].LevelText, std::u16string(u"(\u0002)(\u0003)", 6));
    // 720 twips are half an inch, the same step that separates the left indents of the three given
    // paragraphs: 720, 1440 and 2160.
    EXPECT_EQ(list.Levels[3].LevelParFormat[kParLeftIndent], list.Levels[2].LevelParFormat[kParLeftIndent] + 720);
}

// The texts before and after the number stay apart, whatever they hold, and
// a level that asks for it shows the previous level's number first.
TEST_F(PostLoadTest, OldStyleNumberTextsAndThePreviousLevelsNumber) {
    // The lengths can be traced: "Art. " is five characters, then the place of the number and the
    // colon make 7. The second level puts this whole text in front of its own two characters,
    // which gives 9.
    TDoc& doc = OpenMemory("{\\rtf1{\\fonttbl{\\f0 Times New Roman;}}"
                           "\\pard{\\*\\pn\\pnlvl1\\pndec{\\pntxtb Art. }{\\pntxta :}}\\li720 One\\par"
                           "\\pard{\\*\\pn\\pnlvl2\\pndec\\pnprev{\\pntxta .}}\\li1440 Two\\par}",
                           kFormatRtf);
    const std::vector<TAutoListHandle> lists = LiveLists(doc);
    ASSERT_EQ(lists.size(), 1u);
    const TAutoList& list = *doc.Lists.Get(lists[0]);
    EXPECT_EQ(list.Levels[0].LevelText, std::u16string(u"Art. \u0000:", 7));
    EXPECT_EQ(list.Levels[1].LevelText, std::u16string(u"Art. \u0000:\u0001.", 9));
}

TEST_F(PostLoadTest, EqualBulletListsAreMergedAndANumberedOneStaysApart) {
    // The plain paragraphs split the numbering into three separate runs, at paragraphs 0, 2 and 4.
    // The first two agree in every property and end up sharing one handle, leaving two lists.
    TDoc& doc = OpenMemory("{\\rtf1{\\fonttbl{\\f0 Times New Roman;}}"
                           "\\pard{\\*\\pn\\pnlvlblt{\\pntxtb -}}\\li720 A\\par"
                           "\\pard Plain\\par"
                           "\\pard{\\*\\pn\\pnlvlblt{\\pntxtb -}}\\li720 B\\par"
                           "\\pard Plain\\par"
                           "\\pard{\\*\\pn\\pnlvl1\\pndec{\\pntxta .}}\\li720 C\\par}",
                           kFormatRtf);
    EXPECT_EQ(LiveLists(doc).size(), 2u);
    EXPECT_EQ(doc.Par(0).Format[kParList], doc.Par(2).Format[kParList]);
    EXPECT_NE(doc.Par(0).Format[kParList], doc.Par(4).Format[kParList]);
    EXPECT_NE(doc.Lists.Get(doc.Par(4).Format[kParList]), nullptr);
}

TEST_F(PostLoadTest, SymbolFontBulletsMoveToTheSymbolRange) {
    struct Case {
        const char* Font;
        char16_t Expected;
        const char* Why;
    };
    // Character 0xB7 in a font with the symbol character set becomes 0xF000 + 0xB7 = 0xF0B7. With
    // character set 0 the same byte is an ordinary character and must not be moved.
    for (const Case& c : std::vector<Case>{{"{\\f1\\fcharset2 Symbol;}", 0xF0B7, "a symbol font"},
                                           {"{\\f1\\fcharset0 Arial;}", 0xB7, "a text font keeps the character"}}) {
        SCOPED_TRACE(c.Why);
        TDoc& doc = OpenMemory(std::string("{\\rtf1{\\fonttbl{\\f0 Times New Roman;}") + c.Font +
                                   "}\\pard{\\*\\pn\\pnlvlblt\\pnf1{\\pntxtb \\'b7}}\\li720 Item\\par}",
                               kFormatRtf);
        const std::vector<TAutoListHandle> lists = LiveLists(doc);
        ASSERT_EQ(lists.size(), 1u);
        const TListLevel& level = doc.Lists.Get(lists[0])->Levels[0];
        ASSERT_FALSE(level.LevelText.empty());
        EXPECT_EQ(level.LevelText[0], c.Expected);
        EXPECT_EQ(level.LevelParFormat[kParFirstIndent], 0) << "an undefined indent becomes 0";
    }
}

// --- Linked pictures -----------------------------------------------------------

std::string IncludePictures(std::initializer_list<std::string> addresses) {
    // Puts one field per address into a single paragraph between "A" and "B", each with an empty
    // result. Addresses go in as they are, so one with a backslash or a quotation mark would
    // change the RTF or the instruction.
    std::string rtf = "{\\rtf1 A";
    for (const std::string& a : addresses)
        rtf += "{\\field{\\*\\fldinst INCLUDEPICTURE \"" + a + "\"}{\\fldrslt }}";
    return rtf + "B\\par}";
}

TEST_F(PostLoadTest, PictureInTheDocumentFolderReplacesItsField) {
    WriteFile("pic.png", PngBytes(4, 2, {}, true));
    // The folder has to exist for "sub/../pic.png" to be a real path. That address leaves a
    // subfolder again and still ends inside the document's folder, so it must not be treated as an
    // outside one.
    std::filesystem::create_directory(Folder + "sub");
    const std::string doc1 = WriteFile("doc.rtf", IncludePictures({"pic.png", "sub/../pic.png"}));
    bool ok = false;
    TDoc& doc = Open(doc1, kFormatRtf, ok);
    ASSERT_TRUE(ok);
    EXPECT_TRUE(Shown.empty()) << "no question for pictures inside the folder";
    EXPECT_TRUE(Fields(doc, kFieldOrdinary, kTypeIncludePicture).empty());
    const std::vector<TDocObject*> pictures = Pictures(doc, 0);
    ASSERT_EQ(pictures.size(), 2u);
    for (TDocObject* p : pictures) {
        ASSERT_NE(p, nullptr);
        // The fields state no size, so the picture's pixel size, turned into twips by the
        // document, becomes the size of the object.
        EXPECT_EQ(p->Width, doc.PixelsToTwips(4));
        EXPECT_EQ(p->Height, doc.PixelsToTwips(2));
    }
    // A picture takes one character in the plain text, shown here as a line feed. Two of them in a
    // row show that nothing of the two fields is left between the letters.
    EXPECT_EQ(PlainOf(doc.Par(0)).substr(0, 4), "A\n\nB");
}

// A linked picture is part of what was opened: the document's budget grows
// by its bytes; a file larger than what the budget leaves is not read at all.
TEST_F(PostLoadTest, LinkedPicturesCountAgainstTheMemoryBudget) {
    const std::string png = PngBytes(4, 2, {}, true);
    WriteFile("pic.png", png);
    const std::string rtf = IncludePictures({"pic.png"});
    bool ok = false;
    TDoc& doc = Open(WriteFile("doc.rtf", rtf), kFormatRtf, ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(Pictures(doc, 0).size(), 1u);
    // The expected budget is worked out from the sum of both sizes, as if the picture's bytes had
    // been part of the opened file. Counting the RTF text alone would give too little.
    EXPECT_EQ(doc.MemoryBudget, DocumentMemoryBudget(static_cast<int64_t>(rtf.size() + png.size())));

    // A PNG header before 2 MB of anything, in a budget of 1 MB.
    WriteFile("big.png", png + std::string(2 << 20, 'x'));
    // Holds the small budget for the rest of the test. The destructor passes 0 also when
    // ASSERT_TRUE leaves the test early, so the limit does not reach the tests that follow.
    struct TBudget {
        TBudget() { SetDocumentMemoryBudgetForTests(1 << 20); }
        ~TBudget() { SetDocumentMemoryBudgetForTests(0); }
    } budget;
    TDoc& refused = Open(WriteFile("big.rtf", IncludePictures({"big.png"})), kFormatRtf, ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(Fields(refused, kFieldOrdinary, kTypeIncludePicture).size(), 1u) << "not read: the link stays";
}

// A linked GIF or BMP once left its field standing: only PNG and JPEG were read.
TEST_F(PostLoadTest, LinkedPicturesOfOtherFormatsAreConverted) {
    // One white pixel.
    const std::string gif("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00"
                          "!\xf9\x04\x01\x00\x00\x00\x00,\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02" "D\x01\x00;",
                          43);
    // Three by two pixels, 24 bits, rows of 12 bytes.
    std::string bmp = std::string("BM") + std::string("\x4e\x00\x00\x00", 4) + std::string(4, '\0') +
                      std::string("\x36\x00\x00\x00", 4) + std::string("\x28\x00\x00\x00", 4) +
                      std::string("\x03\x00\x00\x00", 4) + std::string("\x02\x00\x00\x00", 4) +
                      std::string("\x01\x00\x18\x00", 4) + std::string(4, '\0') + std::string("\x18\x00\x00\x00", 4) +
                      std::string(16, '\0') + std::string(24, '\x7f');
    // The literals above are given explicit lengths because they contain zero bytes. In the GIF
    // the literal is broken before "D", since D is a hexadecimal digit and would otherwise be read
    // as part of the escape before it.
    WriteFile("pic.gif", gif);
    WriteFile("pic.bmp", bmp);
    WriteFile("pic.txt", "not a picture");
    bool ok = false;
    TDoc& doc = Open(WriteFile("doc.rtf", IncludePictures({"pic.gif", "pic.bmp", "pic.txt"})), kFormatRtf, ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(Fields(doc, kFieldOrdinary, kTypeIncludePicture).size(), 1u) << "only the text file's field stays";
    const std::vector<TDocObject*> pictures = Pictures(doc, 0);
    // The field that could not be loaded still has a picture object in its result, so the
    // paragraph holds three, and the first two are the converted ones.
    ASSERT_EQ(pictures.size(), 3u) << "the text file's field keeps its placeholder";
    EXPECT_EQ(pictures[0]->Width, doc.PixelsToTwips(1));
    EXPECT_EQ(pictures[1]->Width, doc.PixelsToTwips(3));
    EXPECT_EQ(pictures[1]->Height, doc.PixelsToTwips(2));
    for (TDocObject* p : {pictures[0], pictures[1]})
        EXPECT_EQ(p->Picture->Kind, kImagePng) << "kept as one of the document's own kinds";
}

TEST_F(PostLoadTest, PicturesOutsideTheFolderAskOnceAndNoKeepsTheFields) {
    const std::string other = OtherFolder();
    const std::string picture = other + "pic.png";
    // The stream is a temporary that ends with this statement, which flushes and closes the file
    // before the document that links to it is opened.
    std::ofstream(picture, std::ios::binary) << PngBytes(2, 2, {}, true);
    for (const uint16_t answer : {kResultNo, kResultYes}) {
        SCOPED_TRACE(answer == kResultNo ? "No" : "Yes");
        // Shown keeps growing, so without clearing it the second pass would count the question of
        // the first as well.
        Shown.clear();
        Answers = {answer};
        bool ok = false;
        const std::string name = answer == kResultNo ? "no.rtf" : "yes.rtf";
        TDoc& doc = Open(WriteFile(name, IncludePictures({picture, "file://" + picture})), kFormatRtf, ok);
        ASSERT_TRUE(ok);
        EXPECT_EQ(Shown.size(), 1u) << "one question for the document";
        EXPECT_EQ(Fields(doc, kFieldOrdinary, kTypeIncludePicture).size(), answer == kResultNo ? 2u : 0u);
    }
}

TEST_F(PostLoadTest, SymlinkOutOfTheFolderCountsAsOutside) {
    const std::string other = OtherFolder();
    std::ofstream(other + "pic.png", std::ios::binary) << PngBytes(2, 2, {}, true);
    // The address "link/pic.png" looks as if it lay inside the folder, but following the link
    // leads to the other one. The test fails if only the spelling of the path is compared.
    std::filesystem::create_symlink(other, Folder + "link");
    Answers = {kResultNo};
    bool ok = false;
    TDoc& doc = Open(WriteFile("doc.rtf", IncludePictures({"link/pic.png"})), kFormatRtf, ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(Shown.size(), 1u);
    EXPECT_EQ(Fields(doc, kFieldOrdinary, kTypeIncludePicture).size(), 1u);
}

// A document read from memory has no folder of its own, so there is no place whose pictures could
// be loaded without a question. The picture exists and is valid; only the answer No keeps the
// field.
TEST_F(PostLoadTest, DocumentFromMemoryAsksForLocalPictures) {
    const std::string picture = WriteFile("pic.png", PngBytes(2, 2, {}, true));
    Answers = {kResultNo};
    TDoc& doc = OpenMemory(IncludePictures({picture}), kFormatRtf);
    EXPECT_EQ(Shown.size(), 1u);
    EXPECT_EQ(Fields(doc, kFieldOrdinary, kTypeIncludePicture).size(), 1u);
}

TEST_F(PostLoadTest, MissingOrUnreadablePicturesKeepTheirFields) {
    // Three different failures: no file at all, a file with the PNG signature but no valid
    // content, and one whose extension alone claims to be a picture.
    WriteFile("bad.png", "\x89PNG\r\n\x1a\n not really");
    WriteFile("text.png", "plain text");
    bool ok = false;
    TDoc& doc = Open(WriteFile("doc.rtf", IncludePictures({"missing.png", "bad.png", "text.png"})), kFormatRtf, ok);
    ASSERT_TRUE(ok);
    EXPECT_TRUE(Shown.empty()) << "nothing to ask about";
    EXPECT_EQ(Fields(doc, kFieldOrdinary, kTypeIncludePicture).size(), 3u);
}

TEST_F(PostLoadTest, WebPicturesAreFetchedOnlyOverHttpOncePerAddressAndOnlyWhenAllowed) {
    const std::string png = PngBytes(3, 3, {}, true);
    std::vector<std::string> requests;
    // Records the address of each request and checks its limits on the way, so the test needs no
    // network. It returns a valid PNG whatever is asked, hence a field that stays was never
    // requested.
    SetPictureDownloader([&](const TPictureDownloadRequest& r) -> std::optional<std::vector<uint8_t>> {
        requests.push_back(r.Url);
        EXPECT_EQ(r.TimeoutMs, kPictureDownloadTimeoutMs);
        EXPECT_EQ(r.MaxBytes, kPictureDownloadSizeCap);
        return std::vector<uint8_t>(png.begin(), png.end());
    });
    struct Case {
        bool Allowed;
        std::vector<std::string> Addresses;
        size_t Requests, FieldsLeft;
        const char* Why;
    };
    // In the first case two fields share one address: one request is made and its bytes serve
    // both, so no field is left. In the last three the field stays because nothing may be
    // requested.
    for (const Case& c : std::vector<Case>{
             {true, {"http://example.com/a.png", "http://example.com/a.png"}, 1, 0, "the same address once"},
             {true, {"https://example.com/a.png"}, 1, 0, "https too"},
             {false, {"http://example.com/a.png"}, 0, 1, "the setting is off"},
             {true, {"ftp://example.com/a.png"}, 0, 1, "ftp is never fetched"},
             {true, {"javascript:alert(1)"}, 0, 1, "nor any other scheme"}}) {
        SCOPED_TRACE(c.Why);
        Options().LoadSave.DnldImgsFromWeb = c.Allowed;
        requests.clear();
        // IncludePictures takes an initializer_list, which cannot be made from a vector at run
        // time, so the fields are put together here in the same way.
        std::string rtf = "{\\rtf1 A";
        for (const std::string& a : c.Addresses)
            rtf += "{\\field{\\*\\fldinst INCLUDEPICTURE \"" + a + "\"}{\\fldrslt }}";
        rtf += "\\par}";
        TDoc& doc = OpenMemory(rtf, kFormatRtf);
        EXPECT_EQ(requests.size(), c.Requests);
        EXPECT_EQ(Fields(doc, kFieldOrdinary, kTypeIncludePicture).size(), c.FieldsLeft);
        EXPECT_TRUE(Shown.empty());
    }
}

TEST_F(PostLoadTest, FailedOrOversizedDownloadsKeepTheFields) {
    Options().LoadSave.DnldImgsFromWeb = true;
    int calls = 0;
    SetPictureDownloader([&](const TPictureDownloadRequest&) -> std::optional<std::vector<uint8_t>> {
        ++calls;
        // The first call fails, which covers both fields with the first address. The second call,
        // for the other address, returns one byte more than the cap, so the limit is also enforced
        // on what the downloader hands back.
        if (calls == 1)
            return std::nullopt;
        return std::vector<uint8_t>(static_cast<size_t>(kPictureDownloadSizeCap) + 1, 0);
    });
    TDoc& doc = OpenMemory(IncludePictures({"http://a.example/x.png", "http://a.example/x.png", "http://b.example/y.png"}),
                           kFormatRtf);
    EXPECT_EQ(calls, 2) << "a failed address is not asked again";
    EXPECT_EQ(Fields(doc, kFieldOrdinary, kTypeIncludePicture).size(), 3u);
}

// The setting is on but no downloader is installed, so the built-in one answers. The reset in
// TearDown makes this hold whatever tests ran before.
TEST_F(PostLoadTest, DefaultDownloaderFetchesNothing) {
    Options().LoadSave.DnldImgsFromWeb = true;
    TDoc& doc = OpenMemory(IncludePictures({"http://example.com/a.png"}), kFormatRtf);
    EXPECT_EQ(Fields(doc, kFieldOrdinary, kTypeIncludePicture).size(), 1u);
}

TEST_F(PostLoadTest, BlankPicturesAreWhiteOutsideTheirMiddleThird) {
    struct Case {
        int32_t Width, Height;
        std::set<int32_t> Black;
        bool Blank;
        const char* Why;
    };
    // With nine rows the cases fix the borders: rows 3 to 6 may be dark, while a dark row 0 or row
    // 7 makes the picture count as real.
    for (const Case& c : std::vector<Case>{{6, 9, {}, true, "all white"},
                                           {6, 9, {3, 4, 5, 6}, true, "dark only in the middle third"},
                                           {6, 9, {0}, false, "a dark top line"},
                                           {6, 9, {7}, false, "a dark line below the middle"},
                                           {1, 1, {0}, true, "a single pixel has no line outside the middle"}}) {
        SCOPED_TRACE(c.Why);
        TDoc& doc = NewDoc();
        // The picture is built by hand and never placed in the document's text, so that
        // IsBlankPicture can be tried on its own. The image refers back to the picture, which
        // therefore has to be created first.
        TDocPicture picture(doc);
        picture.Picture = std::make_unique<TDocObjectImage>(picture);
        picture.Picture->Kind = kImagePng;
        const std::string bytes = PngBytes(c.Width, c.Height, c.Black);
        picture.Picture->StoreData(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        EXPECT_EQ(IsBlankPicture(picture), c.Blank);
    }
}

TEST_F(PostLoadTest, FieldWithARealPictureOnlyLosesItsMarks) {
    // The picture is black throughout so that it cannot be taken for a blank placeholder, which is
    // what decides whether the field's existing result is kept.
    const std::string hex = [] {
        const std::string png = PngBytes(6, 6, {}, true);
        std::string out;
        char buffer[3];
        for (unsigned char b : png) {
            std::snprintf(buffer, sizeof buffer, "%02x", b);
            out += buffer;
        }
        return out;
    }();
    // The linked file does not exist, so the one picture found afterwards can only be the one
    // stored in the field's result. The field goes even though nothing was loaded.
    TDoc& doc = OpenMemory("{\\rtf1 A{\\field{\\*\\fldinst INCLUDEPICTURE \"missing.png\"}{\\fldrslt "
                           "{\\pict\\pngblip\\picw6\\pich6 " +
                               hex + "}}}B\\par}",
                           kFormatRtf);
    EXPECT_TRUE(Fields(doc, kFieldOrdinary, kTypeIncludePicture).empty());
    EXPECT_EQ(Pictures(doc, 0).size(), 1u);
}

// --- Note references -------------------------------------------------------------

const char* const kNoteStyles = "{\\rtf1{\\fonttbl{\\f0 Times New Roman;}}"
                                "{\\stylesheet{\\s0 Normal;}{\\*\\cs15\\additive\\super Footnote Reference;}}";

// The fields of the kind whose start and end items the paragraph holds, in
// stream order of their starts, with the kinds of items between.
struct TMarkView {
    TObjectHandle Field = 0;
    std::string Inside; // run bytes and "#" for each character item
};
// Walks the stream once with two lists: out collects the results, open holds the fields whose end
// has not come yet. Text goes to every open field, so an inner field's text also counts for the
// one around it.
std::vector<TMarkView> MarksOfKind(const TDoc& doc, const TPar& par, int kind) {
    std::vector<TMarkView> out;
    std::vector<TObjectHandle> open;
    TStreamWalker walker(par.Stream);
    TStreamElement e;
    while (walker.Next(e)) {
        if (e.IsItem && e.Kind == kItemRangeStart) {
            const TField* f = doc.Fields.Get(e.Value);
            // Starts of other kinds are passed over without being opened, but the text between
            // their marks still counts for the fields that are open.
            if (f && f->Kind == kind) {
                out.push_back({e.Value, ""});
                open.push_back(e.Value);
            }
            continue;
        }
        if (e.IsItem && e.Kind == kItemRangeEnd) {
            // Looks for the handle anywhere in the list and not just at its end, because ranges
            // may overlap without being nested. An end whose start was not recorded removes
            // nothing.
            open.erase(std::remove(open.begin(), open.end(), e.Value), open.end());
            continue;
        }
        for (TMarkView& m : out) {
            if (std::find(open.begin(), open.end(), m.Field) == open.end())
                continue;
            // A run is stored as an offset and a length into the paragraph's stream, so its bytes
            // are copied from there. Items that only change formatting, such as superscript, add
            // nothing to the text.
            if (!e.IsItem)
                m.Inside.append(reinterpret_cast<const char*>(par.Stream.Data()) + e.Offset, static_cast<size_t>(e.Length));
            else if (IsCharacterKind(e.Kind))
                m.Inside += '#';
        }
    }
    return out;
}

TEST_F(PostLoadTest, AutomaticNoteReferenceKeepsItsFieldAndTheNoteMarkGetsAMarkField) {
    TDoc& doc = OpenMemory(std::string(kNoteStyles) +
                               "Text{\\cs15\\super\\chftn}{\\footnote\\pard\\plain{\\cs15\\super\\chftn} Note.}"
                               " more\\par}",
                           kFormatRtf);
    // The reference format comes from the style named "Footnote Reference", whose \super gives
    // script value 1. The later steps recognise marks by this format.
    EXPECT_EQ(doc.FootnoteRefFormat[kCharScript], 1);
    const std::vector<TMarkView> references = MarksOfKind(doc, doc.Par(0), kFieldNoteReference);
    ASSERT_EQ(references.size(), 1u);
    // The field must end right after the mark. Had its range been stretched too far, " more" would
    // show up here as well.
    EXPECT_EQ(references[0].Inside, "#") << "the reference still holds its mark, and no text after it";
    EXPECT_TRUE(MarksOfKind(doc, doc.Par(0), kFieldNoteMark).empty()) << "a reference needs no mark field";
    const int32_t note = doc.StoryFirstParagraph(kStoryFootnotes);
    // Stops the test if the footnotes have no paragraph, because the index taken above would then
    // point at something that is not a note.
    ASSERT_GT(doc.StoryCounts[kStoryFootnotes], 0);
    const std::vector<TMarkView> marks = MarksOfKind(doc, doc.Par(note), kFieldNoteMark);
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0].Inside, "#") << "the note's own mark, shown in the reference style";
}

// Here the mark is an ordinary "*" typed by the user, not an automatic number, so only its
// superscript shows where the reference begins.
TEST_F(PostLoadTest, CustomNoteMarkStartsAtItsSuperscript) {
    TDoc& doc = OpenMemory(std::string(kNoteStyles) +
                               "Text{\\cs15\\super *}{\\footnote\\pard\\plain{\\cs15\\super *} Note.} more\\par}",
                           kFormatRtf);
    const std::vector<TMarkView> references = MarksOfKind(doc, doc.Par(0), kFieldNoteReference);
    ASSERT_EQ(references.size(), 1u);
    EXPECT_EQ(references[0].Inside, "*");
    // The start item now stands before the superscript item of the mark.
    const std::vector<TStreamElement> items = Items(doc.Par(0));
    const auto start = std::find_if(items.begin(), items.end(), [&](const TStreamElement& e) {
        return e.IsItem && e.Kind == kItemRangeStart && e.Value == references[0].Field;
    });
    ASSERT_NE(start, items.end());
    const auto next = std::next(start);
    ASSERT_NE(next, items.end());
    // Formatting items share the stream with range marks. The superscript item directly after the
    // start means the field encloses the formatting as well as the text, so both move or go
    // together.
    EXPECT_TRUE(next->IsItem && next->Kind == kCharScript && next->Value == 1);
}

TEST_F(PostLoadTest, ReferenceStyledTextThatIsNoReferenceGetsAMarkField) {
    // The "2" looks like a reference but belongs to no note, while the \chftn later on is a real
    // one. Only the former gets a mark field, so a count of two would mean the real reference was
    // marked as well.
    TDoc& doc = OpenMemory(std::string(kNoteStyles) +
                               "See{\\cs15\\super 2} here{\\cs15\\super\\chftn}{\\footnote\\pard\\plain Note.}\\par}",
                           kFormatRtf);
    const std::vector<TMarkView> marks = MarksOfKind(doc, doc.Par(0), kFieldNoteMark);
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0].Inside, "2");
    EXPECT_TRUE(doc.Flag(kFlagFieldsStale)) << "the fields are marked changed";
}

TEST_F(PostLoadTest, WithoutNotesOrReferenceStylesNothingChanges) {
    // Each document lacks one of the two conditions: the first has the reference style but no
    // note, the second has a note but no style sheet. In both, text that merely looks like a mark
    // must be left alone.
    for (const std::string& rtf :
         {std::string(kNoteStyles) + "See{\\cs15\\super 2} here\\par}",
          std::string("{\\rtf1 Text{\\super\\chftn}{\\footnote\\pard\\plain Note.}\\par}")}) {
        TDoc& doc = OpenMemory(rtf, kFormatRtf);
        EXPECT_TRUE(Fields(doc, kFieldNoteMark).empty());
    }
}

} // namespace
