/*
 * Builds documents from small text scripts and compares their textual dump with the exact text
 * expected, so the script parser and the dump check each other. Most tests go through Dump, which
 * joins both steps. The error test calls the parser directly and reads the line and message from
 * EScriptError. Two tests touch the document by hand, to reach states that a script alone does not
 * leave behind.
 */
#include "document/DocScript.h"
#include "document/Document.h"
#include "support/SharedServicesFixture.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {
class DocScriptTest : public SharedServicesTest {
protected:
    // Runs a script through a fresh headless document and returns the complete dump, so nothing
    // carries over between two calls in one test. A script error is not caught here: EScriptError
    // leaves the function and fails the test that called it.
    static std::string Dump(const std::string& script) {
        TDoc doc(THeadless::Yes);
        BuildDocumentFromScript(script, doc);
        std::ostringstream out;
        DumpDocument(doc, out);
        return out.str();
    }
};

// What every document of one section and no own styles ends with.
const std::string kOneSection =
    "section 1 paragraphs=0-0 page=12240x15840 margins=1800,1800,1440,1440 columns=1 spacing=720 "
    "break=next-page final\n";
// The default style appears in the dump of a script that defines no style at all, and styles from
// the script follow it from number 1. Sizes in the dump are half-points, so size=20 is 10 points.
const std::string kNormal =
    "style 0 \"Normal\" base=none kind=paragraph builtin=0\n"
    "  char font=\"Times New Roman\" size=20\n"
    "  format list=0\n";

// Compares whole dumps, not fragments, so a change in spacing, attribute order or an extra line in
// the dump fails here and the expected texts must change with it.
TEST_F(DocScriptTest, ScriptsDumpExactly) {
    struct Case { const char* Why; std::string Script, Dump; };
    // Holds for cases whose single paragraph has the Normal style. Cases with a style of their own
    // spell these two lines out, since the style name differs.
    const std::string head = "stories main=1 footnotes=0 endnotes=0 headers-footers=0\n"
                             "paragraph 0 story=main style=\"Normal\" end=par\n";
    // A run is listed at the offset where attributes change, and the paragraph mark counts as a
    // position. In the span case "a" and "b" share bold from @0, "c" drops it at @2, "d" has 7.5
    // points (size=15) at @3, and the mark at @4 returns to size=20. In the bold style case "x"
    // shows no attributes, and the mark at @1 shows the style's bold again. A literal "[" is
    // dumped with a backslash so that it can't be taken for a bracketed item such as [U+3042].
    for (const Case& c : std::vector<Case>{
             {"an empty script keeps the one empty paragraph", "",
              head + "  text \"\"\n" + kOneSection + kNormal},
             {"comments and blank lines are nothing", "# note\n\n   \t\npar # trailing\n",
              head + "  text \"\"\n  runs @0 size=20\n" + kOneSection + kNormal},
             {"escapes: tab and line break are items, a 1252 character a byte, others wide",
              "par\ntext \"a\\tb\\nc \\u2014 \xE2\x80\x9C\\u3042\\\\\\\"[\"\n",
              head + "  text \"a\\tb\\nc \\u2014 \\u201C[U+3042]\\\\\\\"\\[\"\n  runs @0 size=20\n" + kOneSection +
                  kNormal},
             {"a span's attributes end with the span; equal spans share their items",
              "par\ntext bold \"a\"\ntext bold \"b\"\ntext \"c\"\ntext size=7.5 italic=1 \"d\"\n",
              head + "  text \"abcd\"\n  runs @0 size=20 bold=1 @2 bold=0 @3 size=15 italic=1 @4 size=20 italic=0\n" + kOneSection +
                  kNormal},
             {"bold=0 inside a bold style", "style B bold\npar style=B\ntext bold=0 \"x\"\n",
              "stories main=1 footnotes=0 endnotes=0 headers-footers=0\n"
              "paragraph 0 story=main style=\"B\" end=par\n  text \"x\"\n  runs @1 bold=1\n" +
                  kOneSection + kNormal +
                  "style 1 \"B\" base=none kind=paragraph builtin=user\n  char bold=1\n"},
             {"paragraph attributes differ from the default format",
              "par align=justify left=1440 right=-10 first=-720\n",
              head + "  format first-indent=-720 left-indent=1440 right-indent=-10 alignment=justify\n"
                     "  text \"\"\n  runs @0 size=20\n" + kOneSection + kNormal},
             {"a style takes its base's attributes and its own; the paragraph its explicit ones last",
              "style Base italic left=360\nstyle Child base=Base size=14 align=right\n"
              "par style=Child align=center\ntext \"t\"\n",
              "stories main=1 footnotes=0 endnotes=0 headers-footers=0\n"
              "paragraph 0 story=main style=\"Child\" end=par\n"
              "  format left-indent=360 alignment=center\n  text \"t\"\n  runs @0 size=28 italic=1\n" +
                  kOneSection + kNormal +
                  "style 1 \"Base\" base=none kind=paragraph builtin=user\n  char italic=1\n"
                  "  format left-indent=360\n"
                  "style 2 \"Child\" base=\"Base\" kind=paragraph builtin=user\n  char size=28\n"
                  "  format alignment=right\n"},
        }) {
        SCOPED_TRACE(c.Why);
        EXPECT_EQ(Dump(c.Script), c.Dump);
    }
}

// Fields and bookmarks draw their numbers from one sequence, in the order the script starts them.
// The start and end marks take no room in the offsets: "p. " fills 0 to 2, so field 1 with its
// result "ii" is 0:3-0:5, and the bookmark opened right after it starts at 0:5 as well. An empty
// result gives an empty range, 1:5-1:5. The bookmark also shows that a range may end in a later
// paragraph than it starts in.
TEST_F(DocScriptTest, FieldsAndBookmarksAreRangesWithPlaces) {
    EXPECT_EQ(Dump("par\ntext bold \"p. \"\nfield \"page \\\\* roman\" \"ii\"\nbookmark \"two words\"\n"
                   "par\ntext \"x\"\nendbookmark \"two words\"\n"
                   "field \"HYPERLINK \\\"http://a.example/\\\"\" \"link\"\nfield \"SEQ x\" \"\"\n"),
              "stories main=2 footnotes=0 endnotes=0 headers-footers=0\n"
              "paragraph 0 story=main style=\"Normal\" end=par\n"
              "  text \"p. [field 1 start]ii[field 1 end][bookmark 2 start]\"\n"
              "  runs @0 size=20 bold=1 @3 bold=0\n"
              "paragraph 1 story=main style=\"Normal\" end=par\n"
              "  text \"x[bookmark 2 end][field 3 start]link[field 3 end][field 4 start][field 4 end]\"\n"
              "  runs @0 size=20\n"
              "section 1 paragraphs=0-1 page=12240x15840 margins=1800,1800,1440,1440 columns=1 spacing=720 "
              "break=next-page final\n" +
                  kNormal +
                  "field 1 kind=field type=33 instruction=\"page \\\\* roman\" range=0:3-0:5\n"
                  "field 2 kind=bookmark name=\"two words\" range=0:5-1:1\n"
                  "field 3 kind=field type=88 instruction=\"HYPERLINK \\\"http://a.example/\\\"\" range=1:1-1:5\n"
                  "field 4 kind=field type=0 instruction=\"SEQ x\" range=1:5-1:5\n");
}

// Guards the order of the field lines in the dump: it has to come from where the marks stand in
// the text, since the recorded start paragraph can be stale.
TEST_F(DocScriptTest, FieldsAreListedInTextOrderWhateverStartTheyRecord) {
    TDoc doc(THeadless::Yes);
    BuildDocumentFromScript("par\nfield \"SEQ a\" \"1\"\npar\nfield \"SEQ b\" \"2\"\n", doc);
    // Recorded starts as an undo leaves them, before the index rescans.
    doc.Fields.Get(1)->StartPar = 1;
    // The two records are now swapped: field 1 claims paragraph 1 and field 2 paragraph 0. A dump
    // sorted by StartPar would list field 2 first.
    doc.Fields.Get(2)->StartPar = 0;
    std::ostringstream out;
    DumpDocument(doc, out);
    const std::string dump = out.str();
    EXPECT_LT(dump.find("field 1 kind"), dump.find("field 2 kind"));
}

// A section command closes the section that ends with the current paragraph, and its attributes
// belong to that section alone. Section 2 is therefore back at one column and spacing 720 although
// section 1 had two columns and 360. The last section has no break to carry attributes, so final
// sets them. Margins are dumped as left, right, top, bottom.
TEST_F(DocScriptTest, SectionBreaksEndTheSectionTheyNameAndFinalSetsTheLast) {
    EXPECT_EQ(Dump("par\ntext \"a\"\nsection break=continuous width=15840 height=12240 columns=2 spacing=360\n"
                   "par\nsection left=720 right=720 top=0 bottom=0\npar\nfinal columns=3\n"),
              "stories main=3 footnotes=0 endnotes=0 headers-footers=0\n"
              "paragraph 0 story=main style=\"Normal\" end=section 1\n  text \"a\"\n  runs @0 size=20\n"
              "paragraph 1 story=main style=\"Normal\" end=section 2\n  text \"\"\n  runs @0 size=20\n"
              "paragraph 2 story=main style=\"Normal\" end=par\n  text \"\"\n  runs @0 size=20\n"
              "section 1 paragraphs=0-0 page=15840x12240 margins=1800,1800,1440,1440 columns=2 spacing=360 "
              "break=continuous\n"
              "section 2 paragraphs=1-1 page=12240x15840 margins=720,720,0,0 columns=1 spacing=720 "
              "break=next-page\n"
              "section 3 paragraphs=2-2 page=12240x15840 margins=1800,1800,1440,1440 columns=3 spacing=720 "
              "break=next-page final\n" +
                  kNormal);
}

// Lists are numbered by first use: bullet comes first and becomes list 1, number becomes list 2,
// and later paragraphs of the same kind reuse them. The dump names the levels in rising order,
// whatever order the paragraphs use them in, and leaves out unused ones: list 2 is used at level 2
// and then 0, which gives levels=0,2. Levels count from 0 but the placeholders from 1, so level 2
// has the text "%3.".
TEST_F(DocScriptTest, ListsShareOneListPerKindAndDumpTheLevelsUsed) {
    EXPECT_EQ(Dump("par list=bullet\npar list=number level=2\npar list=bullet level=1\npar list=number\n"),
              "stories main=4 footnotes=0 endnotes=0 headers-footers=0\n"
              "paragraph 0 story=main style=\"Normal\" end=par\n  format list=1\n  text \"\"\n  runs @0 size=20\n"
              "paragraph 1 story=main style=\"Normal\" end=par\n  format list=2 list-level=2\n  text \"\"\n"
              "  runs @0 size=20\n"
              "paragraph 2 story=main style=\"Normal\" end=par\n  format list=1 list-level=1\n  text \"\"\n"
              "  runs @0 size=20\n"
              "paragraph 3 story=main style=\"Normal\" end=par\n  format list=2\n  text \"\"\n  runs @0 size=20\n"
              "section 1 paragraphs=0-3 page=12240x15840 margins=1800,1800,1440,1440 columns=1 spacing=720 "
              "break=next-page final\n" +
                  kNormal +
                  "list 1 kind=outline levels=0,1\n"
                  "  level 0 format=23 start=1 text=\"\\u2022\"\n"
                  "  level 1 format=23 start=1 text=\"\\u2022\"\n"
                  "list 2 kind=outline levels=0,2\n"
                  "  level 0 format=0 start=1 text=\"%1.\"\n"
                  "  level 2 format=0 start=1 text=\"%3.\"\n");
}

// Line numbers count from 1 and include blank lines. Errors that only show at the end of the
// script still name the line that caused them: a bookmark never ended reports the line that opened
// it, and a trailing section break its own line.
TEST_F(DocScriptTest, ErrorsNameTheirLine) {
    struct Case { std::string Script; int32_t Line; const char* Message; };
    // Several cases sit right at a limit. Margins of 6000 and 6240 add up to the page width of
    // 12240 and leave nothing for text. Size 12.25 fails where 7.5 is accepted, because sizes are
    // kept in half-points. Level 9 and 65 columns are one past the largest allowed value. The last
    // script is built with an explicit length because a plain C string would end at its zero byte.
    for (const Case& c : std::vector<Case>{
             {"text \"a\"", 1, "text outside a paragraph: start one with par"},
             {"par\n\nfrobnicate", 3, "unknown command frobnicate"},
             {"par\ntext \"open", 2, "string without its closing quote"},
             {"par\ntext \"a\\", 2, "string without its closing quote"},
             {"par\ntext \"\\q\"", 2, "unknown escape \\q"},
             {"par\ntext \"\\u12\"", 2, "\\u needs four hex digits"},
             {"par\ntext \"\\uD800\"", 2, "\\uD800 is no character"},
             {"par\ntext \"\\u0000\"", 2, "\\u0000 is no character"},
             {"par\ntext \"\\u001F\"", 2, "control character in the text"},
             {"par\ntext bold", 2, "text needs a quoted text"},
             {"par\ntext \"a\" \"b\"", 2, "unexpected text for text"},
             {"par\ntext \"a\"x", 2, "unexpected 'x'"},
             {"par\ntext size= \"a\"", 2, "no value after size="},
             {"par =x", 1, "'=' without a name before it"},
             {"\"par\"", 1, "a line starts with a command"},
             {"par\ntext size=0 \"a\"", 2, "size must be from 1 to 1638"},
             {"par\ntext size=12.25 \"a\"", 2, "size needs a whole number"},
             {"par left=99999999999", 1, "left needs a whole number"},
             {"par left=--1", 1, "left needs a whole number"},
             {"par left=\"5\"", 1, "left needs a whole number"},
             {"par align=middle", 1, "align is one of left, center, right, justify"},
             {"par bold", 1, "unknown attribute bold for par"},
             {"par\ntext bold=2 \"a\"", 2, "bold is 0 or 1"},
             {"par style=Nope", 1, "unknown style Nope"},
             {"style Normal", 1, "style Normal exists already"},
             {"style", 1, "style needs a name"},
             {"style X base=Y", 1, "unknown style Y"},
             {"par level=1", 1, "level needs a list"},
             {"par list=numbered", 1, "list is one of bullet, number"},
             {"par list=bullet level=9", 1, "level must be from 0 to 8"},
             {"par\nfield \"PAGE\"", 2, "field needs a quoted instruction and a quoted result"},
             {"par\nfield \"\\u3042\" \"x\"", 2, "the instruction has a character outside code page 1252"},
             {"par\nbookmark a\nbookmark a", 3, "bookmark a exists already"},
             {"par\nendbookmark a", 2, "no open bookmark a"},
             {"par\nbookmark a b", 2, "bookmark needs one name"},
             {"par\nbookmark a\npar\nbookmark b\nendbookmark b", 2, "bookmark a is never ended"},
             {"section", 1, "section outside a paragraph: start one with par"},
             {"par\nsection\nsection", 3, "section outside a paragraph: start one with par"},
             {"par\nsection\n", 2, "a section break needs a paragraph after it"},
             {"par\nsection break=sideways\npar", 2, "break is one of continuous, next, even, odd"},
             {"par\nsection left=6000 right=6240\npar", 2, "the margins leave no room for text"},
             {"par\nsection columns=65\npar", 2, "columns must be from 1 to 64"},
             {"final break=odd", 1, "unknown attribute break for final"},
             {"par\ntext \"a\xC3\"", 2, "the line is not UTF-8"},
             {"par\ntext \"a\x01\"", 2, "control character 1 in the line"},
             {std::string("par\ntext \"a\0b\"", 13), 2, "control character 0 in the line"},
         }) {
        SCOPED_TRACE(c.Script);
        // A new document for each case, since a script that fails halfway may already have added
        // paragraphs or styles.
        TDoc doc(THeadless::Yes);
        try {
            BuildDocumentFromScript(c.Script, doc);
            // Reached only when the script was accepted. Without it a case that no longer throws
            // would pass unnoticed.
            ADD_FAILURE() << "no error";
        } catch (const EScriptError& e) {
            // The line travels in its own member and is not part of the message, so both are
            // compared.
            EXPECT_EQ(e.Line, c.Line);
            EXPECT_STREQ(e.what(), c.Message);
        }
    }
}

// The carriage return before a line feed belongs to the line end and must not trip the control
// character check. U+FFFD written as valid UTF-8 is an ordinary character and must not be mistaken
// for a failed decoding.
TEST_F(DocScriptTest, CarriageReturnLineEndsAndAReplacementCharacterAreText) {
    EXPECT_EQ(Dump("par\r\ntext \"\xEF\xBF\xBD\"\r\n"),
              "stories main=1 footnotes=0 endnotes=0 headers-footers=0\n"
              "paragraph 0 story=main style=\"Normal\" end=par\n  text \"[U+FFFD]\"\n  runs @0 size=20\n" +
                  kOneSection + kNormal);
}

// The dump reads streams that files make, not only those a script makes.
TEST_F(DocScriptTest, DumpShowsDamageAndItemsAScriptCannotMake) {
    // No script runs here, so no style exists and the dump falls back to the style's number,
    // style=#0. The new document already has the paragraph that is filled by hand.
    TDoc doc(THeadless::Yes);
    TPar& par = doc.Par(0);
    // The two bytes, the dash, the page break, the paragraph end and the picture take one offset
    // each, 0 to 5. The range start and item 26 take none, so the underline begins at @6. The
    // paragraph end in the middle does not count as the paragraph's end, hence end=none.
    TMemory stream;
    stream.Append("\\\x81", 2);
    for (auto [kind, value] : std::vector<std::pair<uint8_t, uint32_t>>{
             {kItemSpecialChar, kCodeEmDash}, {kItemSpecialChar, kCodePageBreak}, {kItemSpecialChar, kCodeParEnd},
             {kItemPicture, 4}, {kItemRangeStart, 9}, {kItemReserved26, 3}, {kCharUnderline, kUnderlineDouble},
             {kItemSpecialChar, 99}})
        AppendObjectRecord(stream, kind, value);
    stream.Append("\0\x01", 2); // cut short inside an item
    par.SetStream(stream.Data(), stream.Size());
    par.Format[kParSpaceAfter] = kUndefinedAttr;
    std::ostringstream out;
    DumpDocument(doc, out);
    const std::string dump = out.str();
    // Only the paragraph's part of the dump is compared. The whole dump is printed on failure,
    // since a failed search alone would not show what differs.
    EXPECT_NE(dump.find("paragraph 0 story=main style=#0 end=none cut-short\n"
                        "  format space-after=undefined\n"
                        "  text \"\\\\\\x81[em dash][page break][par end][picture 4][range 9 start][item 26 3]"
                        "[special 99]\"\n"
                        "  runs @6 underline=3\n"),
              std::string::npos)
        << dump;
}
} // namespace
