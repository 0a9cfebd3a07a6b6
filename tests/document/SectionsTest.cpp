/*
 * Checks how section breaks divide a document and how formatting applied to a selection, a caret
 * position or a section lands in the right one. Most tests fill a document from plain text, place
 * the caret or selection, run one operation and then read the paragraphs and sections back.
 * Section ranges are derived from the breaks in the paragraphs, so tests call RebuildSectionRanges
 * after changing the text and before counting sections. The remaining tests cover merged formats,
 * the choices offered to the user, header and footer slots and a damaged break.
 */
#include "document/Document.h"
#include "document/Sections.h"
#include "support/SharedServicesFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {
class SectionsTest : public SharedServicesTest {
protected:
    // The shell and editing services are shared between tests, so they are reset before and after
    // each one; TearDown runs in the reverse order, leaving the base fixture until last.
    void SetUp() override {
        SharedServicesTest::SetUp();
        ResetDocShellServices();
        ResetDocEditingServices();
    }
    void TearDown() override {
        ResetDocEditingServices();
        ResetDocShellServices();
        SharedServicesTest::TearDown();
    }
    // Paragraphs separated by CR.
    static void Fill(TDoc& doc, const std::string& text) {
        DocEditingServices().InsertPlainText(doc, text, TTextPos{0, 0, 0, 0});
    }
    static std::string Text(const TDoc& doc, int32_t par) {
        const TPar& p = doc.Par(par);
        // CharCount includes the paragraph's closing mark, so the result ends with it: \x03 where
        // a section break ends the paragraph, \x02 at the end of the main text.
        return std::string(reinterpret_cast<const char*>(p.PlainText().Data()), static_cast<size_t>(p.CharCount()));
    }
};

TEST_F(SectionsTest, WithoutBreaksOneSectionCoversTheMainText) {
    TDoc doc(THeadless::Yes);
    Fill(doc, "one\rtwo\rthree");
    doc.RebuildSectionRanges();
    ASSERT_EQ(doc.SectionCount(), 1);
    EXPECT_EQ(doc.SectionOfParagraph(2).FirstPar, 0);
    EXPECT_EQ(doc.SectionOfParagraph(2).LastPar, 2);
}

TEST_F(SectionsTest, UnequalColumnsAreFittedToTheTextWidthWhenMarkedStale) {
    TDoc doc(THeadless::Yes);
    Fill(doc, "a");
    // The reference is to the document's own section, so the edits below take effect directly,
    // without an apply step.
    TSection& section = doc.SectionOfParagraph(0);
    section.Format.ColumnCount = 2;
    section.Format.EqualWidth = 0;
    section.Format.Columns[0].Width = 2000;
    section.Format.Columns[0].SpaceAfter = 640;
    section.Format.Columns[1].Width = 1000;
    // A reader sets the margins alone: the text width is 12240 - 2800 - 1800 = 7640.
    section.PageParams.LeftMargin = 2800;
    // Called for its side effect: looking a section up is what fits stale columns. This first
    // call, with the flag clear, must leave the widths alone; the second one fits them and clears
    // the flag.
    doc.SectionOfParagraph(0);
    EXPECT_EQ(section.Format.Columns[0].Width, 2000) << "nothing is fitted while the widths are not stale";
    doc.SetFlag(kFlagColumnWidthsStale, true);
    doc.SectionOfParagraph(0);
    EXPECT_FALSE(doc.Flag(kFlagColumnWidthsStale));
    // 7640 less the spacing leaves 7000 for widths of 2 : 1.
    EXPECT_EQ(section.Format.Columns[0].Width, 4667);
    EXPECT_EQ(section.Format.Columns[1].Width, 2333);
    EXPECT_EQ(section.Format.Columns[0].SpaceAfter, 640);
}

TEST_F(SectionsTest, SelectedTextInsideOneParagraphBecomesASectionOfItsOwn) {
    TDoc doc;
    Fill(doc, "Hello world!");
    // The end offset is exclusive: "Hello " fills offsets 0 to 5, "world" 6 to 10, and "!" at 11
    // stays outside.
    doc.Selection.SetSingle(0, 6, 0, 11); // "world"
    TSectionSettings settings;
    settings.Format.BreakKind = kBreakContinuous;
    settings.Format.ColumnCount = 2;
    settings.Format.EqualWidth = 1;
    ASSERT_TRUE(ApplySectionFormatting(doc, kApplySelectedText, nullptr, settings, kApplySectionFormat));
    ASSERT_EQ(doc.ParCount(), 3);
    EXPECT_EQ(Text(doc, 0), "Hello \x03");
    EXPECT_EQ(Text(doc, 1), "world\x03");
    EXPECT_EQ(Text(doc, 2), "!\x02");
    doc.RebuildSectionRanges();
    ASSERT_EQ(doc.SectionCount(), 3);
    // The kind of break that starts a section is kept in the format of the section before it, so
    // the continuous break chosen for "world" is found on section 0.
    EXPECT_EQ(doc.SectionRanges()[0]->Format.BreakKind, kBreakContinuous);
    EXPECT_EQ(doc.SectionRanges()[0]->Format.ColumnCount, 1);
    EXPECT_EQ(doc.SectionRanges()[1]->Format.ColumnCount, 2) << "only the selected text";
    EXPECT_EQ(doc.SectionRanges()[2]->Format.ColumnCount, 1);
    // The text after the last break belongs to the document's final section, which no break in the
    // text names.
    EXPECT_EQ(&doc.SectionOfParagraph(2), &doc.FinalSection());
    EXPECT_EQ(doc.Caret, (TTextPos{1, 0, 0, 0}));
    EXPECT_EQ(DocShellServices().SensitiveCount, 0);
    EXPECT_TRUE(doc.Modified);
}

// The selection covers all of paragraph 1 except its end mark. Breaks take the place of the
// existing end marks of "a" and "b" instead of splitting the text, so the count stays at three.
TEST_F(SectionsTest, SelectedWholeParagraphLeavesNoEmptyParagraph) {
    TDoc doc(THeadless::Yes);
    Fill(doc, "a\rb\rc");
    doc.Selection.SetSingle(1, 0, 1, 1); // "b"
    TSectionSettings settings;
    settings.Format.ColumnCount = 3;
    ApplySectionFormatting(doc, kApplySelectedText, nullptr, settings, kApplySectionFormat);
    ASSERT_EQ(doc.ParCount(), 3);
    EXPECT_EQ(Text(doc, 0), "a\x03");
    EXPECT_EQ(Text(doc, 1), "b\x03");
    EXPECT_EQ(Text(doc, 2), "c\x02");
}

TEST_F(SectionsTest, ThisPointForwardAtASectionStartInsertsNoBreak) {
    TDoc doc(THeadless::Yes);
    Fill(doc, "a\rb");
    TSectionSettings settings;
    settings.Format.ColumnCount = 2;
    doc.Caret = TTextPos{0, 0, 0, 0};
    ApplySectionFormatting(doc, kApplyThisPointForward, nullptr, settings, kApplySectionFormat);
    EXPECT_EQ(doc.ParCount(), 2);
    // This is the start of a paragraph but not yet of a section, so now a break is needed: it
    // replaces the end mark of "a", and the two columns set before remain on the first section
    // alone.
    doc.Caret = TTextPos{1, 0, 0, 0};
    settings.Format.ColumnCount = 3;
    ApplySectionFormatting(doc, kApplyThisPointForward, nullptr, settings, kApplySectionFormat);
    doc.RebuildSectionRanges();
    ASSERT_EQ(doc.SectionCount(), 2);
    EXPECT_EQ(Text(doc, 0), "a\x03");
    EXPECT_EQ(doc.SectionOfParagraph(0).Format.ColumnCount, 2);
    EXPECT_EQ(doc.SectionOfParagraph(1).Format.ColumnCount, 3);
}

TEST_F(SectionsTest, PageSettingsOnASectionAfterAContinuousBreakStartANewPage) {
    TDoc doc(THeadless::Yes);
    // The length is given because the text contains NUL bytes; without it the string would end
    // after the form feed.
    Fill(doc, std::string("a\f\0\0b", 5));
    doc.RebuildSectionRanges();
    ASSERT_EQ(doc.SectionCount(), 2);
    TSection& second = doc.SectionOfParagraph(1);
    second.PageParams.PageWidth = 5000; // its own settings have no effect yet
    TPageParams used;
    doc.Caret = TTextPos{1, 0, 0, 0};
    doc.GetPageParams(used);
    EXPECT_EQ(used.PageWidth, 12240) << "a continuous sequence uses its first section's page";
    TSectionSettings settings;
    settings.PageParams.PageWidth = 16840;
    ApplySectionFormatting(doc, kApplyThisSection, nullptr, settings, kApplyPageSettings);
    // A page size can only take effect on a new page, so applying one to the second section turns
    // the break before it, held by section 0, into a next-page break. From then on the second
    // section's own width counts, and the first keeps 12240.
    EXPECT_EQ(doc.SectionOfParagraph(0).Format.BreakKind, kBreakNextPage);
    doc.GetPageParams(used);
    EXPECT_EQ(used.PageWidth, 16840);
    EXPECT_EQ(doc.SectionOfParagraph(0).PageParams.PageWidth, 12240);
}

TEST_F(SectionsTest, ApplyToChoices) {
    TDoc doc(THeadless::Yes);
    Fill(doc, "one two\rthree");
    std::vector<uint8_t> choices;
    uint8_t choice = kApplyNone;
    struct Case { TTextPos Caret; std::vector<uint8_t> Expected; const char* Why; };
    for (const Case& c : std::vector<Case>{
             {{0, 0, 0, 0}, {kApplyWholeDocument}, "not at the very start"},
             {{1, 5, 0, 0}, {kApplyWholeDocument}, "not at the end character"},
             {{0, 3, 0, 0}, {kApplyWholeDocument, kApplyThisPointForward}, "in the middle"}}) {
        SCOPED_TRACE(c.Why);
        doc.Caret = c.Caret;
        // An empty selection at the caret, so that these cases are judged by position and not as
        // selected text.
        doc.Selection.SetSingle(c.Caret.Par, c.Caret.Offset, c.Caret.Par, c.Caret.Offset);
        FillApplyToChoices(doc, kApplySectionFormat, choices, choice);
        EXPECT_EQ(choices, c.Expected);
    }
    doc.Selection.SetSingle(0, 0, 0, 3);
    // choice is both input and output: it enters as a value that is still on offer, yet comes back
    // changed because text is selected.
    choice = kApplyWholeDocument;
    FillApplyToChoices(doc, kApplySectionFormat, choices, choice);
    EXPECT_EQ(choices, (std::vector<uint8_t>{kApplySelectedText, kApplyWholeDocument}));
    EXPECT_EQ(choice, kApplySelectedText) << "whole document gives way to a selection";
    EXPECT_EQ(ApplyToText(kApplySelectedSections), "Selected sections");
}

TEST_F(SectionsTest, SectionFormatOfASelectionMergesDifferences) {
    TDoc doc(THeadless::Yes);
    Fill(doc, std::string("a\f\0\1b", 5));
    doc.RebuildSectionRanges();
    doc.SectionOfParagraph(1).Format.ColumnCount = 2;
    doc.Selection.SetSingle(0, 0, 1, 1);
    TSectionFormat f;
    doc.GetSectionFormat(f);
    // The sections have one and two columns, so the merged value is undefined; LineBetween is the
    // same in both and keeps its value.
    EXPECT_EQ(f.ColumnCount, kUndefinedAttr);
    EXPECT_EQ(f.LineBetween, 0);
    TFragment expanded;
    // Paragraph 1 is the whole second section, so expanding a range inside it must not reach back
    // into paragraph 0.
    ExpandRangeToSections(doc, TFragment{{1, 0, 0, 0}, {1, 1, 0, 0}}, expanded);
    EXPECT_EQ(expanded.Start.Par, 1);
    EXPECT_EQ(expanded.End.Par, 1);
}

TEST_F(SectionsTest, HeaderFooterEditingCreatesTheFirstSectionsSixSlotsOnce) {
    TDoc doc;
    Fill(doc, std::string("a\f\0\1b", 5));
    // The caret stands in the second section on purpose: the slots must still be created on the
    // first, and the header opened for editing is the one the second section inherits.
    doc.Caret = TTextPos{1, 0, 0, 0};
    doc.ToggleHeaderFooterMode(kNoObject, 0, nullptr);
    doc.RebuildSectionRanges();
    TSection& first = doc.SectionOfParagraph(0);
    EXPECT_EQ(doc.StoryCounts[kStoryHeadersFooters], 6);
    for (int slot = 0; slot < kHeaderFooterSlotCount; ++slot) {
        SCOPED_TRACE(slot);
        // A slot holds a handle into doc.Fields, and the field gives the paragraph in the header
        // and footer story where its text starts.
        const TField* f = doc.Fields.Get(first.Slots[static_cast<size_t>(slot)]);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->Kind, kFieldHeaderFooter);
        EXPECT_EQ(doc.StoryOfParagraph(f->StartPar), kStoryHeadersFooters);
        // Range start, paragraph end, range end: one empty paragraph.
        EXPECT_EQ(doc.Par(f->StartPar).CharCount(), 1);
    }
    EXPECT_EQ(doc.SectionOfParagraph(1).Slots[kSlotHeader], kNoObject) << "later sections inherit";
    EXPECT_TRUE(doc.IsEditingHeaderFooter());
    EXPECT_EQ(doc.EditedHeaderFooter, first.Slots[kSlotHeader]);
    EXPECT_TRUE(doc.IsParagraphInactive(0));

    // The same call leaves the mode when it is on and enters it when it is off. The third call
    // enters again and must find the six paragraphs already there.
    doc.ToggleHeaderFooterMode(kNoObject, 0, nullptr);
    EXPECT_FALSE(doc.IsEditingHeaderFooter());
    EXPECT_EQ(doc.Caret, (TTextPos{1, 0, 0, 0})) << "the caret goes back";
    doc.ToggleHeaderFooterMode(kNoObject, 0, nullptr);
    EXPECT_EQ(doc.StoryCounts[kStoryHeadersFooters], 6) << "nothing created twice";
}

TEST_F(SectionsTest, BreakNamingNoSectionIsIgnored) {
    TDoc doc(THeadless::Yes);
    TPar& par = doc.Par(0);
    // The stream is built by hand because inserting text would create a section along with its
    // break, and this break must carry a handle that names none.
    par.Stream.Clear();
    par.Stream.Append("x", 1);
    AppendObjectRecord(par.Stream, kItemSectionBreak, 77); // damaged handle
    par.StreamChanged();
    doc.RebuildSectionRanges();
    // The break starts no section of its own, so the paragraph falls to the final section, as in a
    // document without breaks.
    EXPECT_EQ(doc.SectionCount(), 1);
    EXPECT_EQ(&doc.SectionOfParagraph(0), &doc.FinalSection());
}
} // namespace
