/*
 * Feeds short RTF strings to the reader and checks the tables it builds from them: styles,
 * colours, lists and fonts. Read turns a string into a fresh document, and the tests then look at
 * its styles by index and its lists by handle. Where the effect on the text matters, they look at
 * paragraph formats or walk the first paragraph's stream for the items that carry a colour or a
 * font. The numbers in the RTF are not the document's own indexes, and several expectations rest
 * on that difference. The last test opens a file from disk instead and puts a limit on the time it
 * takes.
 */
#include "FilesTestSupport.h"

#include "document/AutoLists.h"
#include "document/Document.h"
#include "document/ParStream.h"
#include "document/Styles.h"
#include "files/RtfReader.h"
#include "foundation/drawing/FontManager.h"
#include "support/SharedServicesFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

class RtfTablesTest : public SharedServicesTest {
protected:
    // A failed read is recorded with EXPECT because the ASSERT macros cannot be used in a function
    // that returns a value. The caller therefore gets a document, and owns it, even when the read
    // failed.
    std::unique_ptr<TDoc> Read(const std::string& rtf) {
        auto doc = std::make_unique<TDoc>(THeadless::Yes);
        EXPECT_TRUE(ReadRtfFromMemory(*doc, rtf.data(), rtf.size()));
        return doc;
    }
    // Names come in index order, so comparing the whole vector checks the order and the count of
    // the styles as well as their spelling.
    static std::vector<std::string> StyleNames(const TDoc& doc) {
        std::vector<std::string> names;
        for (int32_t i = 0; i < doc.Styles->Count(); ++i)
            names.push_back((*doc.Styles)[i].KeyName);
        return names;
    }
};

using TNames = std::vector<std::string>;

TEST_F(RtfTablesTest, StyleSheetNamesAndDrops) {
    struct Case {
        const char* Sheet;
        TNames Names;
        const char* Why;
    };
    // Each sheet fragment follows a fixed style 0, so "Normal" leads each expected list. In the
    // third case the first free number would give "Style 1", but a named style has it, so the
    // unnamed one becomes "Style 2". In the last case the inner sheet's "b" is left out, while the
    // outer style still gets its name "a" and the style after it is still read.
    for (const Case& c : std::vector<Case>{
             {"{\\s1 Heading;}{\\s2 heading;}", {"Normal", "Heading"}, "a name met again in other case is dropped"},
             {"{\\s1 ;}{\\s2 ;}", {"Normal", "Style 1", "Style 2"}, "unnamed styles are numbered in order"},
             {"{\\s1 Style 1;}{\\s2 ;}", {"Normal", "Style 1", "Style 2"}, "a number in use is passed over"},
             {"{\\b Lost;}{\\s3 Kept;}", {"Normal", "Kept"}, "a style without a number is dropped"},
             {"{\\s4\\ds Section;}", {"Normal"}, "section styles are not kept"},
             {"{\\s0\\b Normal;}", {"Normal"}, "Normal redefines style 0"},
             {"{\\s1\n\\b Lf;}", {"Normal", "Lf"}, "a lone line feed does not swallow the next word"},
             {"{\\s1{\\stylesheet{\\s2 b;}} a;}{\\s3 c;}", {"Normal", "a", "c"},
              "regression: a style sheet inside a style freed the list being filled"},
         }) {
        SCOPED_TRACE(c.Why);
        auto doc = Read(std::string("{\\rtf1{\\stylesheet{\\s0 Normal;}") + c.Sheet + "}Text\\par}");
        EXPECT_EQ(StyleNames(*doc), c.Names);
    }
}

TEST_F(RtfTablesTest, NormalTakesTheDefinitionAndAStyleItsNumber) {
    auto doc = Read("{\\rtf1{\\stylesheet{\\s0\\b Normal;}{\\s7\\sbasedon0\\i Quote;}}{\\s7 Text\\par}}");
    ASSERT_EQ(doc->Styles->Count(), 2);
    EXPECT_EQ((*doc->Styles)[0].CharFormat[kCharBold], 1);
    EXPECT_EQ((*doc->Styles)[0].BasedOn, -1);
    // The file's number 7 is kept beside the style, but the style sits at index 1. BasedOn and the
    // paragraph's format hold such indexes, which is why the paragraph written with \s7 is
    // expected to give 1.
    EXPECT_EQ((*doc->Styles)[1].SourceNumber, 7);
    EXPECT_EQ((*doc->Styles)[1].BuiltInId, kUserStyle) << "no built-in style is named Quote";
    EXPECT_EQ((*doc->Styles)[1].BasedOn, 0);
    EXPECT_EQ(doc->Par(0).Format[kParStyle], 1);
}

// Which built-in style a style is (a heading, a header) its name says; the
// file's numbers only link the styles and the paragraphs to them. Read in
// memory, as the envelope's address styles are, no later step binds them.
TEST_F(RtfTablesTest, BuiltInIdentityComesFromTheNameAndLinksFromTheNumber) {
    auto doc = Read("{\\rtf1{\\stylesheet{\\s0 Normal;}{\\s1 Body Copy;}{\\s2\\sbasedon1\\snext1 heading 1;}"
                    "{\\s3 Heading 2;}{\\s9 header;}}\\s1 a\\par\\s2 b\\par\\s9 c\\par\\s3 d\\par\\s4 e\\par}");
    struct Case {
        int32_t Index;
        const char* Name;
        int32_t BuiltInId;
    };
    // Stops the test here on a wrong count, since the loop below indexes styles up to 4.
    ASSERT_EQ(doc->Styles->Count(), 5);
    for (const Case& c : std::vector<Case>{{1, "Body Copy", kUserStyle},
                                           {2, "heading 1", kStyleHeading1},
                                           {3, "Heading 2", kStyleHeading1 + 1},
                                           {4, "header", kStyleHeader}}) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ((*doc->Styles)[c.Index].KeyName, c.Name);
        EXPECT_EQ((*doc->Styles)[c.Index].BuiltInId, c.BuiltInId);
    }
    EXPECT_FALSE((*doc->Styles)[1].IsHeading()) << "regression: style 1 of the file was taken for heading 1";
    EXPECT_EQ((*doc->Styles)[2].BasedOn, 1);
    EXPECT_EQ((*doc->Styles)[2].NextStyle, 1);
    std::vector<int32_t> styles;
    for (int32_t i = 0; i < 5; ++i)
        styles.push_back(doc->Par(i).Format[kParStyle]);
    // The header style has number 9 in the file and index 4 here, so \s9 gives 4. The last
    // paragraph asks for \s4, which the sheet does not define; it gives 0 although index 4 exists,
    // so a file number is not used as an index.
    EXPECT_EQ(styles, (std::vector<int32_t>{1, 2, 4, 3, 0})) << "by the file's numbers; an unknown one is Normal";
}

// A style written with its own formats after its inherited ones: the own
// formats define it, tab stops included.
TEST_F(RtfTablesTest, OwnFormatsReplaceTheInheritedOnesTabsIncluded) {
    auto doc = Read("{\\rtf1{\\stylesheet{\\s0 Normal;}{\\s1\\sbasedon0\\li2880\\tx2880 Indent;}"
                    "{\\s2\\sbasedon1\\li3150\\tx2880{\\*\\stloverrides\\li3150} Indent2;}}Text\\par}");
    ASSERT_EQ(doc->Styles->Count(), 3);
    EXPECT_NE((*doc->Styles)[1].ParFormat[kParTabTable], kUndefinedAttr);
    // Indent2 writes the same stop at 2880 as the style it is based on, so its tab table stays
    // undefined. Its indent of 3150 differs from the inherited 2880 and is kept.
    EXPECT_EQ((*doc->Styles)[2].ParFormat[kParTabTable], kUndefinedAttr) << "the stops it inherits are not its own";
    EXPECT_EQ((*doc->Styles)[2].ParFormat[kParLeftIndent], 3150);
}

TEST_F(RtfTablesTest, KeyCodeGivesShiftStateAndKey) {
    auto doc = Read("{\\rtf1{\\stylesheet{\\s1{\\*\\keycode \\shift\\ctrl\\fn5}Keyed;}}x}");
    ASSERT_EQ(doc->Styles->Count(), 2);
    // The shift state is in the low byte and the key in the byte above it: 116 * 256 + 5 = 29701.
    EXPECT_EQ((*doc->Styles)[1].HotKey, 5 | (116 << 8));
}

TEST_F(RtfTablesTest, ColourTableLeadingSemicolonIsAutomatic) {
    // The colour reaches the text through "cf"; index 0 is the automatic colour.
    auto doc = Read("{\\rtf1{\\colortbl;\\red255\\green0\\blue0;}{\\cf1 red}{\\cf0 auto}\\par}");
    TStreamWalker walker(doc->Par(0).Stream);
    TStreamElement e;
    // Colour changes are items in the stream, so the walk collects them in text order.
    std::vector<uint32_t> colours;
    while (walker.Next(e))
        if (e.IsItem && e.Kind == kCharColor)
            colours.push_back(e.Value);
    ASSERT_GE(colours.size(), 2u);
    EXPECT_EQ(colours[0], 255u);
    EXPECT_EQ(colours[2], static_cast<uint32_t>(kColorAuto));
}

TEST_F(RtfTablesTest, ListOverridesShareAListUnlessTheyRestart) {
    const std::string table =
        "{\\*\\listtable{\\list\\listsimple{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext\\'02\\'00.;}}\\listid5}}";
    struct Case {
        const char* Overrides;
        int Lists;
        size_t AliasesOfFirst;
        const char* Why;
    };
    for (const Case& c : std::vector<Case>{
             {"{\\listoverride\\listid5\\ls1}{\\listoverride\\listid5\\ls2}", 1, 2, "two aliases of one list"},
             {"{\\listoverride\\listid5\\ls1}{\\listoverride\\listid5\\listoverridestartat\\ls2}", 2, 1,
              "a restart makes a list of its own"},
             {"{\\listoverride\\listid9\\ls1}", 0, 0, "an unknown list id gives nothing"},
         }) {
        SCOPED_TRACE(c.Why);
        auto doc = Read("{\\rtf1" + table + "{\\*\\listoverridetable" + c.Overrides + "}\\ls1 Item\\par}");
        int lists = 0;
        // Handles start at 1 and End is one past the last. Only handles that give a list are
        // counted.
        for (TAutoListHandle h = 1; h < doc->Lists.End(); ++h)
            lists += doc->Lists.Get(h) != nullptr;
        EXPECT_EQ(lists, c.Lists);
        // The unknown list id leaves no list to look into, so the checks on the first list are
        // skipped for it.
        if (c.Lists > 0) {
            EXPECT_EQ(doc->Lists.Get(1)->SourceListIndexes.size(), c.AliasesOfFirst);
            // In the RTF, \'02 is the length of the level text and \'00 the place of the level's
            // number. The text thus begins with a null character, and the explicit length 2 keeps
            // the string from ending there.
            EXPECT_EQ(doc->Lists.Get(1)->Levels[0].LevelText, std::u16string(u"\u0000.", 2));
            EXPECT_EQ(doc->Par(0).Format[kParList], 1);
        }
    }
}

TEST_F(RtfTablesTest, OldStyleNumberingNeedsText) {
    auto bullet = Read("{\\rtf1{\\*\\pn\\pnlvlblt}Item\\par}");
    // An End of 1 means that no handle was given out, so a bullet without text made no list.
    // Below, an End of 2 means one list, with handle 1.
    EXPECT_EQ(bullet->Lists.End(), 1u);
    auto numbered = Read("{\\rtf1{\\*\\pn\\pnlvlbody\\pnstart3{\\pntxta .}}Item\\par}");
    ASSERT_EQ(numbered->Lists.End(), 2u);
    EXPECT_EQ(numbered->Lists.Get(1)->Levels[0].LevelText, u".");
    EXPECT_EQ(numbered->Lists.Get(1)->Levels[0].StartNumber, 3);
}

} // namespace

// The font table: braced and unbraced entries, the character sets of the
// file mapped to code pages, and the first font of the file current.
TEST_F(RtfTablesTest, FontTableEntriesAndCharacterSets) {
    struct Case {
        const char* Table;
        const char* Text; // the text after the table, in font f1
        uint32_t CodePage;
        const char* Why;
    };
    // The code pages tell the possible fonts apart. For \f7, 1252 shows that f0 was taken, as f1
    // with set 238 would give 1250. For the number given twice, 1251 belongs to the first entry
    // and 1253 would belong to the second.
    for (const Case& c : std::vector<Case>{
             {"{\\f0 Arial;}{\\f1\\fcharset204 Arial;}", "\\f1 x", 1251, "braced entries, Cyrillic"},
             {"\\f0\\fswiss Arial;\\f1\\fcharset161 Arial;", "\\f1 x", 1253, "unbraced entries, Greek"},
             {"{\\f0 Arial;}{\\f1\\fcharset128 MS Gothic;}", "\\f1 x", 932, "Shift-JIS"},
             {"{\\f0 Arial;}{\\f1\\fcharset77 Helvetica;}", "\\f1 x", 1252, "the Macintosh set reads as Western"},
             {"{\\f0 Arial;}{\\f1\\fcharset238 Arial{\\*\\falt Helv};}", "\\f1 x", 1250,
              "an alternative name is skipped"},
             {"{\\f0 Arial;}{\\f1\\fcharset238 Arial;}", "\\f7 x", 1252, "an unknown number takes the lowest"},
             {"{\\f0 Arial;}{\\f1 Symbol;}", "\\f1 x", 42, "a symbol face without a set is in the symbol set"},
             {"{\\f1\\fcharset204 Arial;}{\\f0 Arial;}{\\f1\\fcharset161 Arial;}", "\\f1 x", 1251,
              "a number given twice names the first font of it"},
         }) {
        SCOPED_TRACE(c.Why);
        auto doc = Read(std::string("{\\rtf1{\\fonttbl") + c.Table + "}" + c.Text + "\\par}");
        // Stays -1 if the stream has no font item, which the assertion catches before the value is
        // used as a font. With several items the last one counts.
        int32_t font = -1;
        TStreamWalker walker(doc->Par(0).Stream);
        TStreamElement e;
        while (walker.Next(e))
            if (e.IsItem && e.Kind == kCharFont)
                font = static_cast<int32_t>(e.Value);
        ASSERT_GE(font, 0);
        EXPECT_EQ(FontManager().CodePageOf(font), c.CodePage);
    }
}

namespace {

class RtfFontTableOpenTest : public FilesTest {};

} // namespace

// A hostile font table: 10,000 names that no installed face has, of which the
// text uses two. Looking up every name took 0.5 ms each (4.8 s); only the
// names the text uses are looked up, and the one of them without a set that
// is drawn from a symbol face still goes to the symbol set.
TEST_F(RtfFontTableOpenTest, TenThousandFontNamesOpenInWellUnderASecond) {
    InstallFileFormats();
    // The process id goes into each name, so that separate runs normally ask for different faces.
    const std::string run = std::to_string(::getpid());
    std::string rtf = "{\\rtf1{\\fonttbl";
    for (int i = 0; i < 10000; ++i)
        rtf += "{\\f" + std::to_string(i) + " Hostile Face " + run + " " + std::to_string(i) + ";}";
    // The loop uses the numbers 0 to 9999, so 10000 is free for Symbol. The text uses only f5 and
    // f10000.
    rtf += "{\\f10000 Symbol;}}\\f5 text \\f10000 x\\par}";
    const std::string path = WriteFile("fonts.rtf", rtf);
    // The clock starts after the table is built and the file written, so only the opening is
    // measured. A steady clock is not moved by changes to the system time.
    const auto start = std::chrono::steady_clock::now();
    bool ok = false;
    TDoc& doc = Open(path, kFormatDetect, ok);
    const auto took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Comes before the time check, so that an open that fails quickly does not count as a fast
    // one.
    ASSERT_TRUE(ok);
    EXPECT_LT(took, 1.0) << "seconds to open";
    std::vector<uint32_t> pages;
    TStreamWalker walker(doc.Par(0).Stream);
    TStreamElement e;
    while (walker.Next(e))
        if (e.IsItem && e.Kind == kCharFont)
            pages.push_back(FontManager().CodePageOf(static_cast<int32_t>(e.Value)));
    // Calling back on an empty vector is undefined, so the test stops here if no font item was
    // found. The last item belongs to the text in f10000, the Symbol entry.
    ASSERT_FALSE(pages.empty());
    EXPECT_EQ(pages.back(), 42u) << "Symbol without a set is in the symbol set";
}
