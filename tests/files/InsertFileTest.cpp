/*
 * Opens a small RTF target, inserts a second file, an open document or a clip at the caret through
 * InsertFileIntoDocument, and compares the result with what is expected. The fixture writes the
 * target to its own file, opens it and puts the caret at the start of paragraph 1, so inserted
 * text lands between "first" and the paragraph after it. Texts and StyleOf then read the document
 * back, and Undo shows what one step takes away again. The shell hooks are shared by the whole
 * process, so a test that sets one relies on TearDown to clear it.
 */
#include "FilesTestSupport.h"

#include "document/DocScript.h"
#include "document/Styles.h"
#include "editing/Marks.h"
#include "editing/Operations.h"
#include "editing/Primitives.h"
#include "editing/ShellHooks.h"
#include "files/InsertFile.h"

#include <string>
#include <vector>

namespace {

// There is no \par after "last", yet it still counts as a paragraph of its own. The heading style
// here is bold at 20 points (\fs counts half-points), which no paragraph uses; it is there to
// clash with the source's.
constexpr const char* kTargetRtf =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}"
    "{\\stylesheet{\\s0 Normal;}{\\s1\\b\\fs40 heading 1;}}"
    "\\pard\\plain\\s0 first\\par\\pard\\plain\\s0 last}";
// "heading 1" clashes with the target's by name but is italic at 10 points, and "My Quote" is
// unknown to the target. The closing \par ends "Quoted", which keeps it from running into "last".
constexpr const char* kSourceRtf =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}"
    "{\\stylesheet{\\s0 Normal;}{\\s1\\i\\fs20 heading 1;}{\\s2\\li720 My Quote;}}"
    "\\pard\\plain\\s1 Title\\par\\pard\\plain\\s2 Quoted\\par}";

class InsertFileTest : public ProgramFilesTest {
protected:
    void TearDown() override {
        // FindOpenDocument may still hold a lambda that captured a finished test's locals by
        // reference, so the hooks go before anything else is torn down.
        ResetEditingShellHooks();
        ProgramFilesTest::TearDown();
    }
    // A document with a window, as the program opens one.
    TDoc& OpenTarget(const std::string& rtf) {
        // Each its own file: an open document keeps its file locked.
        const std::string path = WriteFile("target" + std::to_string(Docs.size()) + ".rtf", rtf);
        // The vector owns pointers, so a reference to an earlier document stays valid when another
        // one is added.
        Docs.push_back(std::make_unique<TDoc>());
        TDoc& doc = *Docs.back();
        TDocOpeningOptions o;
        o.FileName = path;
        // An ASSERT here would not compile, because it returns without a value; a failed opening
        // is recorded and the test carries on.
        EXPECT_TRUE(OpenDocument(doc, o));
        doc.SetCaretAt(1, 0, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
        return doc;
    }
    // Joins nothing and skips nothing: one entry per main-text paragraph, with the last index
    // included. pop_back takes off the paragraph's end character and needs a non-empty string, so
    // PlainOf must give at least that character even for an empty paragraph.
    static std::vector<std::string> Texts(const TDoc& doc) {
        std::vector<std::string> out;
        for (int32_t p = 0; p <= doc.StoryLastParagraph(kStoryMain); ++p) {
            std::string text = PlainOf(doc.Par(p));
            text.pop_back();
            out.push_back(text);
        }
        return out;
    }
    // The paragraph's format stores the style as an index into the document's own style table, so
    // the name is looked up there. It is the display name: "Heading 1" for the style the file
    // calls "heading 1".
    static std::string StyleOf(const TDoc& doc, int32_t par) {
        return (*doc.Styles)[doc.Par(par).Format[kParStyle]].DisplayName;
    }
};

TEST_F(InsertFileTest, AMissingStyleIsImportedAndAnExistingOneKeepsTheTargetsDefinition) {
    TDoc& doc = OpenTarget(kTargetRtf);
    const int32_t styles = doc.Styles->Count();
    // Taken before the insertion, since the check further down compares the format slot of the
    // same style before and after.
    const auto heading = (*doc.Styles)[doc.Styles->IndexOfName("heading 1")].CharFormat.Slot;
    ASSERT_TRUE(InsertFileIntoDocument(doc, WriteFile("source.rtf", kSourceRtf), kFormatDetect));
    EXPECT_EQ(Texts(doc), (std::vector<std::string>{"first", "Title", "Quoted", "last"}));
    // The source brings three styles, but two of them match by name, so the table grows by one.
    EXPECT_EQ(doc.Styles->Count(), styles + 1);
    EXPECT_EQ(StyleOf(doc, 1), "Heading 1");
    EXPECT_EQ(StyleOf(doc, 2), "My Quote");
    EXPECT_EQ((*doc.Styles)[doc.Styles->IndexOfName("heading 1")].CharFormat.Slot, heading)
        << "the target's definition holds";
    EXPECT_EQ((*doc.Styles)[doc.Styles->IndexOfName("My Quote")].ParFormat[kParLeftIndent], 720);
    // Importing the style and inserting the text must share a step; otherwise the single Undo
    // below would give back only part of the change.
    ASSERT_EQ(UndoList(doc).size(), 1u) << "one undo step";
    Undo(doc);
    EXPECT_EQ(Texts(doc), (std::vector<std::string>{"first", "last"}));
    EXPECT_EQ(doc.Styles->Count(), styles) << "undo takes the imported style away";
}

TEST_F(InsertFileTest, PlainTextKeepsItsSpecialCharactersAndItsWideSpacesBecomePlain) {
    TDoc& doc = OpenTarget(kTargetRtf);
    // Tab, no-break space (160), line break (11); an em space written by a
    // rich document read as text becomes a blank.
    const std::string text = "a\tb\xA0" "c\x0B" "d\r\n";
    // The literal above is split after \xA0 and \x0B because a hex escape swallows every hex digit
    // that follows: "\xA0c" would be read as one character.
    ASSERT_TRUE(InsertFileIntoDocument(doc, WriteFile("plain.txt", text), kFormatPlainText));
    const std::string inserted = PlainOf(doc.Par(1));
    // Seven characters are compared: a, tab, b, no-break space, c, line break, d. What follows
    // them in the paragraph is left out.
    EXPECT_EQ(inserted.substr(0, 7), std::string("a\tb") + char(kCodeNoBreakSpace) + "c" + char(kCodeLineBreak) + "d");

    // Typed wide spaces become the special characters.
    TDoc& source = NewDoc();
    BuildDocumentFromScript("par\ntext \"\"\n", source);
    TMemory typed;
    // Five UTF-16 units go in: x, an em space, y, an en space and z.
    for (char16_t c : std::u16string(u"x\u2003y\u2002z"))
        typed.AppendWord(c);
    source.PrepareTypingFormat({0, 0, 0, 0}, TDoc::TTypingStart::Fresh);
    InsertPlainText(source, typed, {0, 0, 0, 0}, kInsertUtf16);
    TMemory out;
    PlainTextForInsertion(source, false, out);
    // Five bytes come out, so both wide spaces have shrunk to a one-byte blank and no paragraph
    // end is added.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.Data()), out.Size()), "x y z");
}

TEST_F(InsertFileTest, AnOpenDocumentIsTakenFromMemoryAndAMissingFileChangesNothing) {
    TDoc& doc = OpenTarget(kTargetRtf);
    TDoc& other = OpenMemory(std::string(kSourceRtf), kFormatRtf);
    const std::string name = Folder + "unsaved-elsewhere.rtf";
    // The name was not written to disk, so the insertion can succeed only through this hook. For
    // other names it answers nullptr, which is why "missing.rtf" below still fails.
    EditingShellHooks().FindOpenDocument = [&](const std::string& file) { return file == name ? &other : nullptr; };
    ASSERT_TRUE(InsertFileIntoDocument(doc, name, kFormatDetect)) << "no such file, but it is open";
    EXPECT_EQ(Texts(doc), (std::vector<std::string>{"first", "Title", "Quoted", "last"}));

    // Counted after the successful insertion, so the failing one has to leave both the undo list
    // and the four paragraphs as they are.
    const auto undo = UndoList(doc).size();
    EXPECT_FALSE(InsertFileIntoDocument(doc, Folder + "missing.rtf", kFormatDetect));
    EXPECT_EQ(UndoList(doc).size(), undo);
    EXPECT_EQ(Texts(doc).size(), 4u);
}

TEST_F(InsertFileTest, NotesBookmarksAndLinksComeAlongAndTheNotesFollowTheirReferences) {
    // The target's own note hangs on "later", behind the caret at the start of that paragraph.
    // Notes are stored in the order of their references, so both inserted ones must come before
    // it.
    TDoc& doc = OpenTarget(
        "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard first\\par\\pard "
        "later{\\chftn{\\footnote\\pard\\plain{\\chftn} Target note.}}\\par}");
    const std::string source = WriteFile(
        "notes.rtf",
        "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard A{\\chftn{\\footnote\\pard\\plain{\\chftn} Alpha.}} "
        "{\\*\\bkmkstart here}B{\\*\\bkmkend here}"
        "{\\field{\\*\\fldinst HYPERLINK \\\"https://example.org/\\\"}{\\fldrslt site}}"
        "{\\chftn{\\footnote\\pard\\plain{\\chftn} Beta.}}\\par}");
    ASSERT_TRUE(InsertFileIntoDocument(doc, source, kFormatDetect));
    std::vector<std::string> notes;
    // Every note here is a single paragraph, so three paragraphs in the footnote story mean three
    // notes.
    for (int32_t p = doc.StoryFirstParagraph(kStoryFootnotes); p <= doc.StoryLastParagraph(kStoryFootnotes); ++p)
        notes.push_back(PlainOf(doc.Par(p)));
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_NE(notes[0].find("Alpha."), std::string::npos);
    EXPECT_NE(notes[1].find("Beta."), std::string::npos);
    EXPECT_NE(notes[2].find("Target note."), std::string::npos) << "the note after the insertion point comes last";
    EXPECT_NE(doc.Fields.FindBookmark("here"), kNoObject);
    bool link = false;
    // Handles start at 1 and End is exclusive; Get may give null for a handle in between, hence
    // the test before the instruction is read.
    for (TObjectHandle h = 1; h < doc.Fields.End(); ++h)
        if (const TField* f = doc.Fields.Get(h); f && f->Instruction.find("example.org") != std::string::npos)
            link = true;
    EXPECT_TRUE(link) << "the hyperlink stays a link";
    Undo(doc);
    EXPECT_EQ(doc.StoryCounts[kStoryFootnotes], 1);
    // Undo may either drop the bookmark altogether or leave it in the table without a range; both
    // count as gone from the text.
    TFragment range;
    const TObjectHandle bookmark = doc.Fields.FindBookmark("here");
    EXPECT_TRUE(bookmark == kNoObject || !MarkRange(doc, bookmark, range)) << "the bookmark left the text";
}

TEST_F(InsertFileTest, AnEmptyDocumentTakesOverThePageOfAFullySavedFileAndOneWithTextDoesNot) {
    // The page is A4 on its side, 16838 by 11906 twips, with margins of half an inch, so it
    // differs from the target's in width and margins.
    const std::string source = WriteFile(
        "wide.rtf", "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\sectd\\sectfullsaved\\pgwsxn16838\\pghsxn11906"
                    "\\marglsxn720\\margrsxn720\\margtsxn720\\margbsxn720\\pard Wide\\par}");
    struct Case { const char* Target; int32_t Width; const char* Why; };
    // Neither target names a paper size, so the one with text stays at RTF's default width of
    // 12240 twips, 8.5 inches.
    for (const Case& c : {Case{"{\\rtf1\\ansi \\pard\\par}", 16838, "an empty document takes the page"},
                          Case{"{\\rtf1\\ansi \\pard text\\par}", 12240, "a document with text keeps its own"}}) {
        TDoc& doc = OpenTarget(c.Target);
        // Moves the caret from where OpenTarget put it to the very start of the document.
        doc.SetCaretAt(0, 0, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
        ASSERT_TRUE(InsertFileIntoDocument(doc, source, kFormatDetect)) << c.Why;
        // The section ranges are read next, so they are first rebuilt from the text as it stands
        // after the insertion.
        doc.RebuildSectionRanges();
        EXPECT_EQ(doc.SectionRanges().front()->PageParams.PageWidth, c.Width) << c.Why;
        if (c.Width == 16838) {
            EXPECT_EQ(doc.SectionRanges().front()->PageParams.LeftMargin, 720) << c.Why;
        }
    }
}

} // namespace

namespace {

// "first" in 14 points; the clip's "Clip" in 24 points, indented by an inch.
constexpr const char* kSizedTargetRtf =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}"
    "\\pard\\plain\\fs28 first\\par\\pard\\plain\\fs28 last}";
// No \par follows "Two", so it joins the paragraph at the caret and gives "Twolast": three
// paragraphs, where a closed one would make four.
constexpr const char* kClipRtf =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}"
    "\\pard\\plain\\li1440\\fs48 Clip\\par\\pard\\plain\\li1440\\fs48 Two}";

} // namespace

TEST_F(InsertFileTest, AClipTakesTheSizeAndIndentsWhereItLandsUnlessItsFormattingIsKept) {
    const std::string clip = WriteFile("clip.rtf", kClipRtf);
    struct TCase {
        bool keep;
        int32_t size, indent;
    };
    // Without KeepFormatting "Clip" must show the target's 28 half-points and no indent; with it,
    // the clip's own 48 and 1440.
    for (const TCase& c : {TCase{false, 28, 0}, TCase{true, 48, 1440}}) {
        SCOPED_TRACE(c.keep);
        TDoc& doc = OpenTarget(kSizedTargetRtf);
        doc.SetCaretAt(1, 0, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
        TClipInsertion how;
        how.KeepFormatting = c.keep;
        ASSERT_TRUE(InsertFileIntoDocument(doc, clip, kFormatDetect, &how));
        EXPECT_EQ(Texts(doc), (std::vector<std::string>{"first", "Clip", "Twolast"}));
        TCharFormat format;
        // Character 1 of paragraph 1 lies inside "Clip", so the size read is that of inserted
        // text.
        doc.CharFormatInParagraph(1, 1, format);
        EXPECT_EQ(format[kCharSize], c.size);
        EXPECT_EQ(doc.Par(1).Format[kParLeftIndent], c.indent);
        // back() on an empty list is undefined, so the test has to stop here if no step was
        // recorded.
        ASSERT_FALSE(UndoList(doc).empty());
        EXPECT_EQ(std::string(OperationNames[UndoList(doc).back()->NameIndex]), "Insert Clip");
        Undo(doc);
        EXPECT_EQ(Texts(doc), (std::vector<std::string>{"first", "last"})) << "one undo takes the clip back";
    }
}
