/*
 * Runs the editing commands for fields, hyperlinks, tables of contents, sections and headers on
 * small documents and checks both their effect and their undo. A test builds its document from a
 * script text, executes a command or a bare step, then reads back paragraph texts, field results,
 * section data or the undo list. The fixture's helpers work on the document built last and find a
 * field through its marks in the text, so a field without marks counts as removed. Where undo is
 * checked, the test keeps a snapshot or text list from before the change and compares it
 * afterwards. The wall clock is pinned during each test, which keeps date results fixed.
 */
#include "editing/FieldSteps.h"
#include "editing/FieldUpdates.h"
#include "editing/Hyperlinks.h"
#include "editing/SectionCommands.h"
#include "editing/SectionSteps.h"
#include "editing/TableOfContents.h"

#include "EditingTestSupport.h"
#include "document/Page.h"
#include "document/TabManager.h"
#include "editing/Bookmarks.h"
#include "editing/TextSteps.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/system/WebLinks.h"
#include "platform/Clock.h"
#include "platform/DesktopOpen.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

// The helpers read m_doc, not a document passed in. After a second BuildFromScript in the same
// test they look at the new document, so field handles found in the earlier one must not be given
// to them any more.
class FieldCommandsTest : public EditingTest {
protected:
    void SetUp() override {
        // The base class sets up first and is torn down last, so the clock source is in place only
        // while the base fixture is ready. The source gives nanoseconds; the cast to 64 bits comes
        // before the multiplication, because the product is about 1.77e18 and needs that width.
        EditingTest::SetUp();
        // 2026-03-04 10:00 UTC, so that DATE fields give one day.
        platform::SetWallClockSource([] { return int64_t(1'772'618'400) * 1'000'000'000; });
    }
    void TearDown() override {
        // Passing null takes the fixed source away again, so the pinned day does not reach tests
        // that run later in the same process.
        platform::SetWallClockSource(nullptr);
        EditingTest::TearDown();
    }

    std::string ResultOf(TObjectHandle field) {
        TFragment range;
        if (!MarkRange(*m_doc, field, range))
            return "<none>";
        std::u16string text;
        m_doc->FragmentTextMulti(range, TDoc::TLineMode::Normal, text);
        return std::string(text.begin(), text.end());
    }
    // The fields of a type in document order.
    std::vector<TObjectHandle> FieldsOfType(int type) {
        std::vector<TObjectHandle> out;
        // A handle in the list is not enough: the object must still exist, be an ordinary field of
        // the wanted type and have a mark range. The list is not limited to the main text, so
        // fields in headers are found too.
        for (TObjectHandle h : m_doc->FieldsByStart())
            if (const TField* f = m_doc->Fields.Get(h); f && f->Kind == kFieldOrdinary && f->Type == type)
                if (TFragment range; MarkRange(*m_doc, h, range))
                    out.push_back(h);
        return out;
    }
    // Gives kNoObject for no field and also for two or more. A test that goes on with the handle
    // therefore also checks that the command made no duplicate.
    TObjectHandle OnlyField(int type) {
        auto all = FieldsOfType(type);
        return all.size() == 1 ? all.front() : kNoObject;
    }
    // Updates fields of one type through the command. With no range given it covers the main text
    // only, so header fields stay out. The local fragment is passed by address and has to live
    // until ExecuteCommand returns, which it does here.
    void Update(int type, const TFragment* range = nullptr) {
        TFieldTypeSet types;
        types.set(static_cast<size_t>(type));
        TFragment all = m_doc->MainTextRange();
        ExecuteCommand(*m_doc, TUpdateFieldsArgs{range ? range : &all, KindsOfFieldTypes(types)});
    }
};

// --- Steps ----------------------------------------------------------------------------

TEST_F(FieldCommandsTest, SectionAndFieldStepsSwapBackByteForByte) {
    // Three sections with paragraphs 0, 1 and 2. The first two end in different break kinds and
    // only the first has two columns, so assigning or exchanging formatting makes a visible
    // difference. The PAGE field is the only field, which is why the cases can take
    // FieldsByStart().front().
    const std::string script = "par\ntext \"One\"\nsection break=next columns=2\npar\ntext \"Two \"\n"
                               "field \"PAGE\" \"1\"\nsection break=continuous\npar\ntext \"Three\"\n";
    // Make is a function because a step is built from sections and fields of a live document, and
    // the loop builds a fresh document for each case. A case thus never sees what an earlier one
    // left behind.
    struct Case {
        const char* Why;
        std::function<std::unique_ptr<TSubOperation>(TDoc&)> Make;
    };
    const std::vector<Case> cases{
        {"break kind next page made continuous",
         [](TDoc& d) { return std::make_unique<TChangeSectBreakOperation>(d, kBreakContinuous, 0); }},
        {"two sections formatted with three columns, break kind kept",
         [](TDoc& d) {
             TSectionFormat f;
             // 255 in BreakKind means that each section keeps its own break kind while the other
             // attributes are applied. FormattingTwoSectionsKeepsEachBreakKind checks the same
             // value with two different kinds.
             f.BreakKind = 255;
             f.ColumnCount = 3;
             f.EqualWidth = 1;
             f.LineBetween = kUndefinedAttr;
             return std::make_unique<TFormatSectOperation>(d, TFragment{{0, 0, 0, 0}, {1, 0, 0, 0}}, f);
         }},
        {"assign the last section's formatting to the first",
         [](TDoc& d) {
             // The section list is rebuilt before it is indexed, as it is built on request. The
             // step takes the sections themselves, not their numbers.
             d.RebuildSectionRanges();
             return std::make_unique<TAssignSectOperation>(d, *d.SectionRanges()[0], *d.SectionRanges()[2]);
         }},
        {"exchange two sections",
         [](TDoc& d) {
             d.RebuildSectionRanges();
             return std::make_unique<TExchangeSectFormattingOperation>(d, *d.SectionRanges()[0], *d.SectionRanges()[1]);
         }},
        {"six header slots",
         [](TDoc& d) {
             d.RebuildSectionRanges();
             return std::make_unique<TChangeSectHeadersOperation>(d, *d.SectionRanges()[1], THeaderFooterSlots{1, 2, 3, 4, 5, 6});
         }},
        {"page numbering pair",
         [](TDoc& d) { return std::make_unique<TFormatPageNumberOperation>(d, std::pair{2, 5}, TFragment{{0, 0, 0, 0}, {2, 0, 0, 0}}); }},
        {"field instruction",
         [](TDoc& d) { return std::make_unique<TEditFieldOperation>(d, d.FieldsByStart().front(), "PAGE \\* roman"); }},
        {"field kind and instruction",
         [](TDoc& d) { return std::make_unique<TChangeFieldPropsOperation>(d, d.FieldsByStart().front(), 26, "NUMPAGES"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Why);
        TDoc& doc = BuildFromScript(script);
        // Type and instruction are read from the field object on each call, so the string shows a
        // change that leaves the text in the document alone.
        auto fieldText = [&doc] {
            const TField* f = doc.Fields.Get(doc.FieldsByStart().front());
            return std::to_string(f->Type) + " " + f->Instruction;
        };
        // Puts into one string the attributes that the section cases change: break kind, column
        // count, first column width, page number start, first header slot and page width. The list
        // is rebuilt on each call because a step may have changed the sections since the last one.
        auto sections = [&doc] {
            std::string out;
            doc.RebuildSectionRanges();
            for (const TSection* s : doc.SectionRanges()) {
                const TSectionState st = SectionStateOf(*s);
                out += std::to_string(st.Format.BreakKind) + "/" + std::to_string(st.Format.ColumnCount) + "/" +
                       std::to_string(st.Format.Columns[0].Width) + "/" + std::to_string(st.PageNumberStart) + "/" +
                       std::to_string(st.Slots[0]) + "/" + std::to_string(st.PageParams.PageWidth) + ";";
            }
            return out;
        };
        const TModelSnapshot before = SnapshotOf(doc);
        const std::string sectionsBefore = sections(), fieldBefore = fieldText();
        // The step is run directly, without a command and its undo entry, so Redo and Undo are
        // tested on their own. The state before is read ahead of Make, so a change already made by
        // a constructor would show up after Undo.
        auto step = c.Make(doc);
        step->Redo();
        const TModelSnapshot after = SnapshotOf(doc);
        const std::string sectionsAfter = sections(), fieldAfter = fieldText();
        // Guards the comparisons below: a step that did nothing would pass them all. One of the
        // two strings is enough, since the section cases leave the field as it is and the field
        // cases leave the sections.
        EXPECT_TRUE(sectionsAfter != sectionsBefore || fieldAfter != fieldBefore) << "the step changes something";
        step->Undo();
        EXPECT_EQ(SnapshotOf(doc), before);
        EXPECT_EQ(sections(), sectionsBefore);
        EXPECT_EQ(fieldText(), fieldBefore);
        // The second Redo has to give the same state as the first, so Undo must leave the step
        // with all it needs to run again.
        step->Redo();
        EXPECT_EQ(SnapshotOf(doc), after);
        EXPECT_EQ(sections(), sectionsAfter);
    }
}

TEST_F(FieldCommandsTest, FormattingTwoSectionsKeepsEachBreakKind) {
    TDoc& doc = BuildFromScript("par\ntext \"A\"\nsection break=odd\npar\ntext \"B\"\nsection break=even\npar\ntext \"C\"\n");
    TSectionFormat f;
    f.BreakKind = 255;
    f.ColumnCount = 2;
    // The fragment runs from paragraph 0 to paragraph 1 and so touches the first two sections but
    // not the third. A break's kind is stored in the section that it ends: "odd" after A belongs
    // to section 0 and "even" after B to section 1.
    TFormatSectOperation step(doc, TFragment{{0, 0, 0, 0}, {1, 0, 0, 0}}, f);
    step.Redo();
    doc.RebuildSectionRanges();
    EXPECT_EQ(doc.SectionRanges()[0]->Format.BreakKind, kBreakOddPage);
    EXPECT_EQ(doc.SectionRanges()[1]->Format.BreakKind, kBreakEvenPage);
    EXPECT_EQ(doc.SectionRanges()[1]->Format.ColumnCount, 2);
}

TEST_F(FieldCommandsTest, RemovedFieldItemsComeBackAtTheirSlots) {
    // "A " is two characters long, so the bookmark and the field both start at offset 2 and both
    // end at offset 3. Offsets alone cannot tell the marks apart; their order at the same place
    // has to come back as well, with the field inside the bookmark.
    TDoc& doc = BuildFromScript("par\ntext \"A \"\nbookmark B1\nfield \"PAGE\" \"7\"\nendbookmark B1\ntext \" z\"\n");
    const TModelSnapshot before = SnapshotOf(doc);
    ExecuteCommand(doc, TRemoveFieldsArgs{{OnlyField(kFieldTypePage)}});
    EXPECT_EQ(OnlyField(kFieldTypePage), kNoObject);
    EXPECT_EQ(Text(doc, 0), "A 7 z") << "the result stays as text";
    Undo(doc);
    EXPECT_EQ(SnapshotOf(doc), before) << "both items back between the bookmark's";
}

// --- Fields -------------------------------------------------------------------------

TEST_F(FieldCommandsTest, InsertedFieldShowsItsPlaceholderThenItsResultAndOneUndoTakesBoth) {
    // Placeholder is the text that the field gets on insertion, Result what the update straight
    // after it leaves. For NUMWORDS the text "two words " and the placeholder "a" make three
    // words. A missing bookmark leaves the placeholder standing, and a document without a file
    // name shows "(None)".
    struct Case { uint8_t Type; const char* Argument; std::string Placeholder; std::string Result; };
    for (const Case& c : std::vector<Case>{
             {kFieldTypeNumWords, "", "a", "3"},   // the placeholder counts as a word
             {kFieldTypeTitle, "", "?", "The Title"},
             {kFieldTypePageRef, "Missing", "?", "?"},
             {kFieldTypeFileName, "", "?", "(None)"},
         }) {
        SCOPED_TRACE(c.Placeholder + " " + std::to_string(c.Type));
        // The caret stands at offset 10, the end of "two words ". After the insertion it is
        // expected behind the result, for example at 10 + 9 = 19 for "The Title".
        TDoc& doc = BuildFromScript("par\ntext \"two words \"\n", {TCaretAt{0, 10}});
        doc.Props.Title = "The Title";
        const TModelSnapshot before = SnapshotOf(doc);
        const size_t undo = UndoCount();
        ExecuteCommand(doc, TInsertFieldArgs{c.Type, c.Argument});
        const TObjectHandle field = OnlyField(c.Type);
        ASSERT_NE(field, kNoObject);
        EXPECT_EQ(ResultOf(field), c.Result);
        EXPECT_EQ(doc.Caret.Offset, 10 + static_cast<int32_t>(c.Result.size())) << "the caret after the field";
        // When the result differs, the insertion and its update are two entries in the undo list,
        // yet the single Undo below takes both back. When the result equals the placeholder, as
        // for the missing bookmark, the number of entries is left open.
        if (c.Result != c.Placeholder) {
            EXPECT_EQ(UndoCount(), undo + 2);
        }
        Undo(doc);
        EXPECT_EQ(SnapshotOf(doc).Streams, before.Streams) << "one undo takes the insertion and its update";
    }
}

TEST_F(FieldCommandsTest, UpdatesReplaceSimplyOnlyForEqualLengths) {
    TDoc& doc = BuildFromScript("par\ntext \"Words \"\nfield \"NUMWORDS\" \"12\" \ntext \" end\"\n");
    const TObjectHandle field = OnlyField(kFieldTypeNumWords);
    // Twelve words then 13: make the count 13 by text before the field.
    TTextPos at{0, 0, 0, 0};
    // The caret goes to the start so that the typed words land before the field. "Words", the
    // result and "end" are three words whatever number the result shows; the ten typed letters
    // bring the count to 13.
    doc.Caret = at;
    Type("a b c d e f g h i j ");
    Update(kFieldTypeNumWords);
    EXPECT_EQ(ResultOf(field), "13");
    // The update is the newest entry in the undo list. One single step, and of the fast replacing
    // type, shows that the two digits were overwritten without moving any text or marks behind
    // them.
    const auto* last = UndoList(doc).back().get();
    ASSERT_EQ(last->Steps.size(), 1u);
    EXPECT_NE(dynamic_cast<const TFastReplaceTextOperation*>(last->Steps.front().get()), nullptr)
        << "12 to 13 overwrites in place";

    // Nine letters and the result itself make ten words. The result grows from one character to
    // two, so the text after it has to move and the update takes more than one step.
    TDoc& other = BuildFromScript("par\ntext \"a b c d e f g h i \"\nfield \"NUMWORDS\" \"9\"\n");
    const TObjectHandle nine = OnlyField(kFieldTypeNumWords);
    Update(kFieldTypeNumWords);
    EXPECT_EQ(ResultOf(nine), "10") << "the result itself is a word";
    EXPECT_GT(UndoList(other).back()->Steps.size(), 1u) << "9 to 10 is no simple replace";
}

TEST_F(FieldCommandsTest, AnUpdateThatComputesTheSameTextRecordsNothing) {
    // The switch is escaped twice, once for the C++ literal and once for the script, so the
    // field's instruction holds a single backslash and plain quotes. An instruction given to a
    // step directly, as in the first test, needs the C++ level only.
    BuildFromScript("par\nfield \"DATE \\\\@ \\\"yyyy-MM-dd\\\"\" \"?\"\n");
    const TObjectHandle date = OnlyField(kFieldTypeDate);
    Update(kFieldTypeDate);
    EXPECT_EQ(ResultOf(date), "2026-03-04");
    // The first update replaced the question mark and was recorded, so the count is taken only
    // now. The second one works out the same date and must leave the undo list as it is. This
    // relies on the pinned clock.
    const size_t count = UndoCount();
    Update(kFieldTypeDate);
    EXPECT_EQ(UndoCount(), count) << "the same day gives the same text";
}

TEST_F(FieldCommandsTest, ResultsAreCutAtAParagraphMarkAndAt256Characters) {
    TDoc& doc = BuildFromScript("par\nfield \"TITLE\" \"x\"\n");
    const TObjectHandle title = OnlyField(kFieldTypeTitle);
    // A title of 300 characters is cut to 256. The second title is short but holds a paragraph
    // mark, so only the part before the mark is taken; a result with the mark in it would split
    // the field's paragraph.
    doc.Props.Title = std::string(300, 'T');
    Update(kFieldTypeTitle);
    EXPECT_EQ(ResultOf(title).size(), 256u);
    doc.Props.Title = "first\rsecond";
    Update(kFieldTypeTitle);
    EXPECT_EQ(ResultOf(title), "first");
}

TEST_F(FieldCommandsTest, FileSizeInBytesKilobytesAndMegabytes) {
    const std::filesystem::path file = ScratchFolder() / "qul_filesize_test.rtf";
    // The stream is a temporary and closes at the end of this statement, so all 1500 bytes are in
    // the file before its size is read. Binary mode keeps the count exact on each platform.
    std::ofstream(file, std::ios::binary) << std::string(1500, 'x');
    struct Case { const char* Instruction; const char* Want; };
    // The sizes in kilobytes and megabytes are whole numbers and are not rounded up: 1500 bytes
    // give 1 with the k switch and 0 with the m switch.
    for (const Case& c : std::vector<Case>{{"FILESIZE", "1500"}, {"FILESIZE \\\\k", "1"}, {"FILESIZE \\\\m", "0"}}) {
        SCOPED_TRACE(c.Instruction);
        TDoc& doc = BuildFromScript(std::string("par\nfield \"") + c.Instruction + "\" \"?\"\n");
        doc.FileName = file.string();
        Update(kFieldTypeFileSize);
        EXPECT_EQ(ResultOf(OnlyField(kFieldTypeFileSize)), c.Want);
    }
    std::filesystem::remove(file);
}

TEST_F(FieldCommandsTest, PageReferencesAboveBelowAndOnAnotherPage) {
    // The references stand in paragraph 1, with Top in the paragraph before, Low in the one after,
    // and Far behind a next-page break. With the p switch a target on the same page gives "above"
    // or "below" and one on another page gives "on page 2". Without the switch the reference gives
    // the bare number.
    BuildFromScript("par\nbookmark Top\ntext \"Top\"\nendbookmark Top\n"
                                "par\nfield \"PAGEREF Top \\\\p\" \"?\"\ntext \" \"\nfield \"PAGEREF Low \\\\p\" \"?\"\n"
                                "field \"PAGEREF Far \\\\p\" \"?\"\nfield \"PAGEREF Far\" \"?\"\n"
                                "par\nbookmark Low\ntext \"Low\"\nendbookmark Low\n"
                                "section break=next\npar\nbookmark Far\ntext \"Far\"\nendbookmark Far\n");
    Update(kFieldTypePageRef);
    const auto refs = FieldsOfType(kFieldTypePageRef);
    ASSERT_EQ(refs.size(), 4u);
    EXPECT_EQ(ResultOf(refs[0]), "above");
    EXPECT_EQ(ResultOf(refs[1]), "below");
    EXPECT_EQ(ResultOf(refs[2]), "on page 2");
    EXPECT_EQ(ResultOf(refs[3]), "2");
}

TEST_F(FieldCommandsTest, PageNumbersCountFromARestart) {
    TDoc& doc = BuildFromScript("par\ntext \"one\"\nsection break=next\npar\nfield \"PAGE\" \"?\"\n"
                                "section break=next\npar\nfield \"PAGE \\\\* roman\" \"?\"\n");
    // The pages are laid out before the update because the page numbers come from the layout. The
    // new start is then written straight into the section, without a command, and the update has
    // to pick it up from there.
    doc.RepaginateAll();
    doc.RebuildSectionRanges();
    doc.SectionRanges()[1]->PageNumberStart = 7;
    Update(kFieldTypePage);
    const auto pages = FieldsOfType(kFieldTypePage);
    ASSERT_EQ(pages.size(), 2u);
    // The second section starts at 7 on its only page. The third has no start of its own and
    // counts on, so its page is 8, shown in lower-case roman digits as "viii".
    EXPECT_EQ(ResultOf(pages[0]), "7");
    EXPECT_EQ(ResultOf(pages[1]), "viii");
}

// --- Hyperlinks -----------------------------------------------------------------------

TEST_F(FieldCommandsTest, DisplayTextOverThreeFragmentsGivesThreeLinks) {
    TDoc& doc = BuildFromScript("par\ntext \"aaa bbb ccc\"\n");
    // Empties the selection left by the build, so that it holds just the three fragments inserted
    // next.
    doc.Selection.SetCount(0);
    for (int32_t start : {0, 4, 8})
        doc.Selection.Insert(doc.Selection.Count(), TFragment{{0, start, 0, 0}, {0, start + 3, 0, 0}});
    // Each replacement shortens the paragraph by two characters. Once "aaa" has become "L", "bbb"
    // no longer starts at 4 but at 2, so the command cannot use the three stored offsets unchanged
    // from left to right.
    ExecuteCommand(doc, TInsertHyperlinkArgs{BuildHyperlinkField("http://x.org/", "", ""), "L"});
    EXPECT_EQ(Text(doc, 0), "L L L");
    const auto links = FieldsOfType(kFieldTypeHyperlink);
    ASSERT_EQ(links.size(), 3u);
    for (TObjectHandle h : links)
        EXPECT_EQ(ResultOf(h), "L");
    EXPECT_EQ(CharSlot(0, 0, kCharColor), Options().HLinkColor);
}

TEST_F(FieldCommandsTest, AnEmptyLinkAtABareCaret) {
    TDoc& doc = BuildFromScript("par\ntext \"ab\"\n", {TCaretAt{0, 1}});
    // The target is a bookmark only, with neither an address nor a display text. The field still
    // gets its marks at the caret, between a and b, so it is found by its range although the range
    // is empty.
    ExecuteCommand(doc, TInsertHyperlinkArgs{BuildHyperlinkField("", "Here", ""), ""});
    const TObjectHandle link = OnlyField(kFieldTypeHyperlink);
    ASSERT_NE(link, kNoObject);
    EXPECT_EQ(ResultOf(link), "");
    EXPECT_EQ(Text(doc, 0), "ab");
}

TEST_F(FieldCommandsTest, RemovingALinkGivesItTheSentencesUnderlineAndColour) {
    TDoc& doc = BuildFromScript("par\ntext \"red \"\nfield \"HYPERLINK \\\"http://x.org/\\\"\" \"link\"\ntext \" text\"\n");
    TCharFormat red = Chars({{kCharUnderline, 1}, {kCharColor, 255}});
    // The paragraph has 4 + 4 + 5 = 13 characters, with the link at offsets 4 to 8. The order of
    // the three formatting commands matters: the sentence's look goes on first, the link's look
    // covers it on the link alone, and bold comes last as formatting that is not part of the
    // link's look.
    TFragment all{{0, 0, 0, 0}, {0, 13, 0, 0}};
    ExecuteCommand(doc, TFormatCharactersArgs{nullptr, &all, &red, 0});
    TCharFormat look = HyperlinkLook();
    TFragment link{{0, 4, 0, 0}, {0, 8, 0, 0}};
    TCharFormat bold = Chars({{kCharBold, 1}});
    ExecuteCommand(doc, TFormatCharactersArgs{nullptr, &link, &look, 0});
    ExecuteCommand(doc, TFormatCharactersArgs{nullptr, &link, &bold, 0});
    // Caret and selection are both put inside the link, at offset 5, because the command finds its
    // link by the caret and not by a handle.
    doc.Caret = TTextPos{0, 5, 0, 0};
    doc.Selection.SetSingle(0, 5, 0, 5);
    ExecuteCommand(doc, kOpRemoveHyperlinkAtCaret);
    EXPECT_EQ(OnlyField(kFieldTypeHyperlink), kNoObject);
    EXPECT_EQ(CharSlot(0, 5, kCharColor), 255);
    EXPECT_EQ(CharSlot(0, 5, kCharUnderline), 1);
    EXPECT_EQ(CharSlot(0, 5, kCharBold), 1) << "other formatting of the link text stays";
}

TEST_F(FieldCommandsTest, BackAndForwardOverABookmarkLink) {
    TDoc& doc = BuildFromScript("par\nfield \"HYPERLINK \\\\l \\\"Intro\\\"\" \"go\"\npar\ntext \"x\"\n"
                                "par\nbookmark Intro\ntext \"Intro\"\nendbookmark Intro\n");
    // The link stands in paragraph 0 and its bookmark in paragraph 2, with a paragraph between
    // them, so the caret's paragraph alone tells which end of the jump was reached.
    const TObjectHandle link = OnlyField(kFieldTypeHyperlink);
    FollowHyperlink(doc, link);
    EXPECT_EQ(doc.Caret.Par, 2);
    EXPECT_TRUE(IsInLinkHistory(doc, link));
    LinkBack(doc);
    EXPECT_EQ(doc.Caret.Par, 0) << "back to the followed link";
    EXPECT_TRUE(CanLinkForward(doc));
    LinkForward(doc);
    EXPECT_EQ(doc.Caret.Par, 2);
    // A second round through the history. If going forward counted as following the link anew, it
    // would add an entry and the way forward would not be at its end afterwards.
    LinkBack(doc);
    LinkForward(doc);
    EXPECT_EQ(doc.Caret.Par, 2);
    EXPECT_FALSE(CanLinkForward(doc)) << "forward added no entry";
}

TEST_F(FieldCommandsTest, BrokenLinksOutsideHeadersAndShowingAddressesTwice) {
    TDoc& doc = BuildFromScript("par\nfield \"HYPERLINK \\\\l \\\"Gone\\\"\" \"a\"\ntext \" \"\n"
                                "field \"HYPERLINK \\\"http://x.org/\\\" \\\\l \\\"top\\\"\" \"b\"\n");
    const auto links = FieldsOfType(kFieldTypeHyperlink);
    ASSERT_EQ(links.size(), 2u);
    // Only the first link counts as broken. The second also names a bookmark that this document
    // lacks, but it has a web address, so the name belongs to the other end and is not looked up
    // here.
    EXPECT_EQ(BrokenHyperlinks(doc), std::vector<TObjectHandle>{links[0]});
    ExecuteCommand(doc, TShowHyperlinkAddressesArgs{links});
    EXPECT_EQ(Text(doc, 0), "#Gone http://x.org/#top");
    const size_t count = UndoCount();
    // The links are collected anew, now that their texts have changed. Both already show their
    // address, so the command finds nothing to replace and adds no undo entry.
    ExecuteCommand(doc, TShowHyperlinkAddressesArgs{FieldsOfType(kFieldTypeHyperlink)});
    EXPECT_EQ(UndoCount(), count) << "the second time changes nothing";
    EXPECT_EQ(FieldsOfType(kFieldTypeHyperlink).size(), 2u) << "the links survive their new text";
    // A header's link to a missing bookmark is never offered.
    doc.ToggleHeaderFooterMode(kNoObject, 0, nullptr);
    ExecuteCommand(doc, TInsertHyperlinkArgs{BuildHyperlinkField("", "Gone", ""), "h"});
    doc.ToggleHeaderFooterMode(kNoObject, 0, nullptr);
    // The third link is the one in the header, which proves that it was inserted. The list of
    // broken links below still holds only the first one, under the same handle as before its text
    // was replaced.
    EXPECT_EQ(FieldsOfType(kFieldTypeHyperlink).size(), 3u);
    EXPECT_EQ(BrokenHyperlinks(doc), std::vector<TObjectHandle>{links[0]});
}

TEST_F(FieldCommandsTest, ARelativeFileTargetOpensByItsFullNameWithTheFolderUnchanged) {
    const std::filesystem::path folder = ScratchFolder() / "qul_link_target_test";
    std::filesystem::create_directories(folder / "notes");
    std::ofstream(folder / "notes" / "other.png") << "text";
    TDoc& doc = BuildFromScript("par\nfield \"HYPERLINK \\\"notes/other.png\\\"\" \"x\"\n");
    // The document's file name gives the folder against which the relative target is resolved. The
    // document itself is never saved there.
    doc.FileName = (folder / "letter.rtf").string();
    std::vector<std::string> opened;
    // A recording desktop in place of the real one; the default link services record the rest.
    platform::SetDesktopOpener([&](const std::string& url) {
        opened.push_back(url);
        return platform::TDesktopOpenResult::Opened;
    });
    // The list of link requests is shared, so requests left by earlier work are dropped before the
    // link is followed.
    LinkRequests().clear();
    const auto cwd = std::filesystem::current_path();
    FollowHyperlink(doc, OnlyField(kFieldTypeHyperlink));
    // The opener refers to the local list, so it is taken away before the checks. A failing ASSERT
    // leaves the test at once, and the opener would then refer to a list that is gone.
    platform::SetDesktopOpener(nullptr);
    EXPECT_EQ(std::filesystem::current_path(), cwd);
    // The target may arrive through the desktop opener or as a link request. Both are put into one
    // list, so the test accepts either way but insists on one opening in all.
    for (const TLinkRequest& r : LinkRequests())
        opened.push_back(r.Text);
    ASSERT_EQ(opened.size(), 1u);
    // Looks for the full path inside the opened text and does not compare the whole, so a prefix
    // added on the way does no harm.
    EXPECT_NE(opened[0].find((folder / "notes" / "other.png").string()), std::string::npos) << opened[0];
    std::filesystem::remove_all(folder);
}

// --- Table of contents ------------------------------------------------------------------

constexpr const char* kHeadings = "style \"Heading 1\"\nstyle \"Heading 2\"\nstyle \"Heading 3\"\n";
// The readers give styles their built-in ids by name; scripts leave that to us.
const TBuildOptions kBindHeadings{TCaretAt{0, 0}, [](TDoc& d) { StyleManager()->BindBuiltInStyles(*d.Styles); }};

TEST_F(FieldCommandsTest, TableOfContentsEntriesFromHeadingsBelowThePoint) {
    // With the caret in paragraph 1, "Above" lies before the table and is left out. Of the
    // headings below it, "Skipped" is on level 3 while the table takes two levels, and the next
    // heading is empty and gives no entry. Two entries remain. The caret is given here, so only
    // the style binding is taken from kBindHeadings.
    TDoc& doc = BuildFromScript(std::string(kHeadings) +
                                "par style=\"Heading 1\"\ntext \"Above\"\npar\ntext \"here\"\n"
                                "par style=\"Heading 1\"\ntext \"Line\\nbreak\\tand tab\"\n"
                                "par style=\"Heading 3\"\ntext \"Skipped\"\npar style=\"Heading 1\"\n"
                                "par style=\"Heading 2\"\ntext \"Second\"\n",
                                {TCaretAt{1, 0}, kBindHeadings.BeforeLayout});
    TGenerateTOC_Options options;
    options.Levels = 2;
    options.ShowTitle = false;
    ExecuteCommand(doc, TTableOfContentsArgs{&options});
    // The heading's line break and tab become spaces in the entry, which leaves the tab before the
    // page number as the only one in the line.
    EXPECT_EQ(Text(doc, 1), "Line break and tab\t1");
    EXPECT_EQ(Text(doc, 2), "Second\t1");
    EXPECT_EQ(Text(doc, 3), "") << "the empty working paragraph";
    EXPECT_EQ(Text(doc, 4), "here");
    const TObjectHandle toc = OnlyField(kFieldTypeTOC);
    ASSERT_NE(toc, kNoObject);
    EXPECT_NE(FindBookmarkByName(doc, "_Table_Of_Contents"), kNoObject);
    // Each entry is a hyperlink with a page reference of its own, so two entries give two fields
    // of either type.
    EXPECT_EQ(FieldsOfType(kFieldTypePageRef).size(), 2u);
    EXPECT_EQ(FieldsOfType(kFieldTypeHyperlink).size(), 2u);

    // The script defines heading styles only, so the styles for the entries were made by the
    // command. The indexes are looked up after it has run, since the styles had no index before.
    const int32_t toc1 = doc.Styles->IndexOfBuiltIn(TocStyleId(1));
    const int32_t toc2 = doc.Styles->IndexOfBuiltIn(TocStyleId(2));
    ASSERT_GE(toc1, 0);
    ASSERT_GE(toc2, 0);
    EXPECT_EQ(doc.Par(1).Format[kParStyle], toc1);
    EXPECT_EQ(doc.Par(2).Format[kParStyle], toc2);

    Undo(doc);
    EXPECT_EQ(OnlyField(kFieldTypeTOC), kNoObject) << "one undo takes the table and its page numbers";
    EXPECT_EQ(Text(doc, 1), "here");
}

TEST_F(FieldCommandsTest, BuildingTwiceReplacesTheTableAndLongHeadingsAreCut) {
    TDoc& doc = BuildFromScript(std::string(kHeadings) + "par\ntext \"x\"\npar style=\"Heading 1\"\ntext \"" +
                                std::string(300, 'H') + "\"\n", kBindHeadings);
    TGenerateTOC_Options options;
    options.ShowTitle = false;
    // Without page numbers an entry is just the heading's text, so the cut from 300 to 256
    // characters can be compared exactly.
    options.PageNum = false;
    ExecuteCommand(doc, TTableOfContentsArgs{&options});
    EXPECT_EQ(Text(doc, 0), std::string(256, 'H'));
    const int32_t pars = doc.StoryCounts[kStoryMain];
    // Paragraph 0 is the single entry and paragraph 1 the empty paragraph behind it, which still
    // belongs to the table. Building from there replaces the table; the last test on tables builds
    // from outside and gets a second one. An equal paragraph count shows that nothing of the old
    // table stayed behind.
    doc.SetCaretAt(1, 0, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
    ExecuteCommand(doc, TTableOfContentsArgs{&options});
    EXPECT_EQ(doc.StoryCounts[kStoryMain], pars) << "the old table went";
    EXPECT_EQ(FieldsOfType(kFieldTypeTOC).size(), 1u);
    EXPECT_NE(FindBookmarkByName(doc, "_Table_Of_Contents"), kNoObject);
    EXPECT_EQ(FindBookmarkByName(doc, "_Table_Of_Contents_2"), kNoObject);
}

TEST_F(FieldCommandsTest, AHeadingsOwnBookmarkIsReusedAndRemovalLeavesTheText) {
    TDoc& doc = BuildFromScript(std::string(kHeadings) + "par\ntext \"x\"\npar style=\"Heading 1\"\n"
                                "bookmark Mine\ntext \"Own\"\nendbookmark Mine\n",
                                kBindHeadings);
    TGenerateTOC_Options options;
    options.ShowTitle = false;
    ExecuteCommand(doc, TTableOfContentsArgs{&options});
    const TObjectHandle link = OnlyField(kFieldTypeHyperlink);
    ASSERT_NE(link, kNoObject);
    // The entry links to the bookmark that the heading already had, so no further bookmark is made
    // for it.
    EXPECT_NE(doc.Fields.Get(link)->Instruction.find("Mine"), std::string::npos);
    EXPECT_EQ(BookmarksInDocumentOrder(doc).size(), 2u) << "Mine and the table's own";

    const std::string entry = Text(doc, 0);
    // Removing the table takes the fields nested in its entries along with the TOC field itself,
    // and the page number stays in the line as plain text.
    ExecuteCommand(doc, TRemoveTableOfContentsArgs{OnlyField(kFieldTypeTOC)});
    EXPECT_EQ(Text(doc, 0), entry) << "the entry stays as text";
    EXPECT_EQ(OnlyField(kFieldTypeTOC), kNoObject);
    EXPECT_EQ(OnlyField(kFieldTypeHyperlink), kNoObject);
    EXPECT_EQ(OnlyField(kFieldTypePageRef), kNoObject);
}

TEST_F(FieldCommandsTest, ASecondTableLimitsTheFirst) {
    TDoc& doc = BuildFromScript(std::string(kHeadings) + "par\ntext \"top\"\npar style=\"Heading 1\"\ntext \"A\"\n"
                                "par\ntext \"mid\"\npar style=\"Heading 1\"\ntext \"B\"\n",
                                kBindHeadings);
    TGenerateTOC_Options options;
    options.ShowTitle = false;
    options.PageNum = false;
    // The lower table is built first. Of the headings A in paragraph 1 and B in paragraph 3, only
    // B lies below the caret, so it is the sole entry.
    doc.SetCaretAt(2, 0, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
    ExecuteCommand(doc, TTableOfContentsArgs{&options});
    EXPECT_EQ(Text(doc, 2), "B");
    // From the top both headings lie below the caret, but the table built before stands between
    // them and ends the search, so B is left to that one. The caret is outside the existing table,
    // so a second one is added and gets its own bookmark name.
    doc.SetCaretAt(0, 0, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
    ExecuteCommand(doc, TTableOfContentsArgs{&options});
    EXPECT_EQ(Text(doc, 0), "A") << "only the heading before the second table";
    EXPECT_EQ(Text(doc, 1), "");
    EXPECT_EQ(Text(doc, 2), "top");
    EXPECT_EQ(FieldsOfType(kFieldTypeTOC).size(), 2u);
    EXPECT_NE(FindBookmarkByName(doc, "_Table_Of_Contents_2"), kNoObject);
}

TEST_F(FieldCommandsTest, TocStylesMadeFromNothingIndentByLevel) {
    TDoc& doc = BuildFromScript("par\n");
    TGenerateTOC_Options options;
    options.Levels = 3;
    EnsureTOCStyles(doc, options, nullptr, false);
    const TStyleList& styles = *doc.Styles;
    const int32_t t1 = styles.IndexOfBuiltIn(TocStyleId(1)), t3 = styles.IndexOfBuiltIn(TocStyleId(3));
    ASSERT_GE(t1, 0);
    ASSERT_GE(t3, 0);
    TParFormat f1, f3;
    // The formats are resolved through the styles a style is based on, so the indents compare
    // correctly even if a style stores only its differences. From level 1 to level 3 the indent
    // grows by 480, which is 240 a level if the steps are equal.
    styles[t1].EffectiveFormats(nullptr, &f1, 0);
    styles[t3].EffectiveFormats(nullptr, &f3, 0);
    EXPECT_EQ(f3[kParLeftIndent] - f1[kParLeftIndent], 480);
    EXPECT_GE(styles.IndexOfBuiltIn(kStyleTocTitle), 0);
}

// --- Sections ---------------------------------------------------------------------------

TEST_F(FieldCommandsTest, ABreakChangedToItsOwnKindRecordsNothing) {
    TDoc& doc = BuildFromScript("par\ntext \"a\"\nsection break=next\npar\ntext \"b\"\n");
    // The count is kept from before both commands. Setting the kind that the break already has
    // adds nothing, so the real change after it is the one and only new entry.
    const size_t count = UndoCount();
    ExecuteCommand(doc, TChangeSectionBreakArgs{0, kBreakNextPage});
    EXPECT_EQ(UndoCount(), count);
    ExecuteCommand(doc, TChangeSectionBreakArgs{0, kBreakContinuous});
    EXPECT_EQ(UndoCount(), count + 1);
}

TEST_F(FieldCommandsTest, ABreakMadeContinuousReflowsFromTheSectionStart) {
    // ReflowFrom is the first paragraph that has to be laid out again. A change to or from
    // continuous moves the section's own start, which is paragraph 2 here; between two kinds that
    // both start a page, only the text from the break on is affected, so paragraph 3 is enough.
    struct Case { int32_t From, To; int32_t ReflowFrom; const char* Why; };
    for (const Case& c : std::vector<Case>{{kBreakNextPage, kBreakContinuous, 2, "next page to continuous"},
                                           {kBreakOddPage, kBreakNextPage, 3, "between page-starting kinds"}}) {
        SCOPED_TRACE(c.Why);
        TDoc& doc = BuildFromScript("par\ntext \"a\"\npar\ntext \"b\"\nsection break=next\npar\ntext \"c\"\n"
                                    "par\ntext \"d\"\nsection break=next\npar\ntext \"e\"\n");
        doc.RebuildSectionRanges();
        // The script writes "next" for both cases, so the starting kind is set directly in the
        // section, and the pages are laid out to match it.
        doc.SectionRanges()[1]->Format.BreakKind = c.From;
        doc.RepaginateAll();
        // Cleared before Redo and again before Undo, so that the paragraph read afterwards comes
        // from that one run and not from the layout or the run before.
        doc.LatestPostActions().Reset();
        TChangeSectBreakOperation step(doc, static_cast<uint8_t>(c.To), 3);
        step.Redo();
        EXPECT_EQ(doc.LatestPostActions().ReflowFrom, c.ReflowFrom);
        doc.LatestPostActions().Reset();
        step.Undo();
        EXPECT_EQ(doc.LatestPostActions().ReflowFrom, c.ReflowFrom) << "and back";
    }
}

TEST_F(FieldCommandsTest, MergingSectionsAndUndoing) {
    TDoc& doc = BuildFromScript("par\ntext \"a\"\nsection break=next columns=2\npar\ntext \"b\"\nfinal columns=3\n");
    const TModelSnapshot before = SnapshotOf(doc);
    doc.RebuildSectionRanges();
    ASSERT_EQ(doc.SectionCount(), 2);
    // The sections are passed as pointers out of the list, so the list must be current at the
    // call. It is rebuilt again afterwards, as it still describes the two old sections until then.
    ExecuteCommand(doc, TMergeSectionsArgs{doc.SectionRanges()[0], doc.SectionRanges()[1]});
    doc.RebuildSectionRanges();
    EXPECT_EQ(doc.SectionCount(), 1);
    // The merge removes only the border between the sections: a and b remain two paragraphs.
    EXPECT_EQ(Texts(doc), (std::vector<std::string>{"a", "b"}));
    Undo(doc);
    EXPECT_EQ(SnapshotOf(doc), before);
}

TEST_F(FieldCommandsTest, UnlinkingAHeaderCopiesItAndLinkingDeletesTheCopy) {
    TDoc& doc = BuildFromScript("par\ntext \"one\"\nsection break=next\npar\ntext \"two\"\n");
    doc.ToggleHeaderFooterMode(kNoObject, 0, nullptr);
    Type("Head ");
    ExecuteCommand(doc, TInsertFieldArgs{kFieldTypePage, ""});
    const TObjectHandle first = doc.EditedHeaderFooter;
    doc.ToggleHeaderFooterMode(kNoObject, 0, nullptr);
    doc.RepaginateAll();
    ASSERT_GE(doc.PageCount(), 2);
    doc.RebuildSectionRanges();
    // The reference is kept through the commands below, and its slot is read anew after each one.
    // An empty slot means that the section shows the header of the section before it.
    TSection& second = *doc.SectionRanges()[1];
    ASSERT_EQ(second.Slots[kSlotHeader], kNoObject) << "the second section shows the first one's header";

    // Editing the header on the second page, which it inherits.
    doc.ToggleHeaderFooterMode(first, 1, nullptr);
    // Walks all paragraphs of the document, not only the main text, so the header's own paragraphs
    // are part of the comparison at the end.
    auto allText = [&doc] {
        std::vector<std::string> out;
        for (int32_t p = 0; p < doc.ParCount(); ++p)
            out.push_back(Bytes(doc.Par(p).PlainText()));
        return out;
    };
    const std::vector<std::string> linked = allText();
    const size_t undoBefore = UndoCount();
    // The same command works in both directions. The slot is empty now, so it copies the inherited
    // header into this section; run again further down, with the slot filled, it deletes the copy.
    ExecuteCommand(doc, kOpSameAsPrevious);
    EXPECT_EQ(UndoCount(), undoBefore + 1) << "laying the pages out again records nothing";
    const TObjectHandle copy = second.Slots[kSlotHeader];
    ASSERT_NE(copy, kNoObject);
    ASSERT_NE(copy, first);
    // Editing moves to the copy at once. Otherwise the next typed text would still go into the
    // first section's header.
    EXPECT_EQ(doc.EditedHeaderFooter, copy);
    TFragment a, b;
    ASSERT_TRUE(MarkRange(doc, first, a));
    ASSERT_TRUE(MarkRange(doc, copy, b));
    std::u16string ta, tb;
    doc.FragmentTextMulti(a, TDoc::TLineMode::Normal, ta);
    doc.FragmentTextMulti(b, TDoc::TLineMode::Normal, tb);
    EXPECT_EQ(tb, ta) << "the copy has the header's text";
    size_t pageFields = 0;
    // Counts the PAGE fields that have marks in the text, the original and the one in the copy.
    // The fragment a only serves as scratch space here and loses the first header's range, which
    // is why that range is fetched again after the typing.
    for (TObjectHandle h : doc.FieldsByStart())
        if (const TField* f = doc.Fields.Get(h); f && f->Type == kFieldTypePage && f->Kind == kFieldOrdinary)
            pageFields += MarkRange(doc, h, a) ? 1 : 0;
    EXPECT_EQ(pageFields, 2u) << "and a PAGE field of its own";

    // Typing in the copy leaves the first section's header as it was.
    doc.SetCaretAt(b.Start.Par, 0, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
    Type("New ");
    ASSERT_TRUE(MarkRange(doc, first, a));
    std::u16string after;
    doc.FragmentTextMulti(a, TDoc::TLineMode::Normal, after);
    EXPECT_EQ(after, ta);

    // Linking again deletes the copy.
    ExecuteCommand(doc, kOpSameAsPrevious);
    EXPECT_EQ(second.Slots[kSlotHeader], kNoObject);
    EXPECT_EQ(doc.EditedHeaderFooter, first);
    EXPECT_FALSE(MarkRange(doc, copy, b));
    // The number of entries is taken once, before the loop, because each Undo changes UndoCount.
    // It covers the unlinking, the typing and the linking.
    for (size_t n = UndoCount() - undoBefore; n > 0; --n)
        Undo(doc);
    EXPECT_EQ(allText(), linked) << "undone to the linked header";
    EXPECT_EQ(second.Slots[kSlotHeader], kNoObject);
}

TEST_F(FieldCommandsTest, HeaderAndFooterStylesFromTheDefaultsWithCentreAndRightTabs) {
    TDoc& doc = BuildFromScript("par\n");
    // The style must be absent at first, as the test is about styles that EnsureHeaderFooterStyles
    // makes itself.
    ASSERT_LT(doc.Styles->IndexOfBuiltIn(kStyleHeader), 0);
    EnsureHeaderFooterStyles(doc);
    doc.RebuildSectionRanges();
    const TPageParams& page = doc.SectionRanges()[0]->PageParams;
    // The tab stops depend on the width between the margins. The centre stop lies at half of it,
    // cut to a whole number, and the right stop at its full width, so both fit only the page they
    // were made for.
    const int32_t width = page.PageWidth - page.LeftMargin - page.RightMargin;
    for (int32_t id : {kStyleHeader, kStyleFooter}) {
        const int32_t i = doc.Styles->IndexOfBuiltIn(id);
        ASSERT_GE(i, 0) << id;
        const TTabTable* tabs = TabManager()->Table((*doc.Styles)[i].ParFormat[kParTabTable]);
        ASSERT_NE(tabs, nullptr);
        ASSERT_EQ(tabs->Count(), 2);
        EXPECT_EQ(UnpackTabStop(tabs->Stop(0)).Position, width / 2);
        EXPECT_EQ(UnpackTabStop(tabs->Stop(0)).Type, kTabCenter);
        EXPECT_EQ(UnpackTabStop(tabs->Stop(1)).Position, width);
        EXPECT_EQ(UnpackTabStop(tabs->Stop(1)).Type, kTabRight);
    }
}

} // namespace

namespace {
TEST_F(FieldCommandsTest, AnUpdateBeforeDifferentlyFormattedTextIsUndoneExactly) {
    // "Longer title" has 12 characters and fills offsets 2 to 13, so offset 15 lies in the bold
    // tail and offset 3 in the result. The longer result must not take on the bold of the text
    // behind it, and the tail must keep it while it moves.
    TDoc& doc = BuildFromScript("par\ntext \"a \"\nfield \"TITLE\" \"x\"\ntext \" tail\" bold\n");
    doc.Props.Title = "Longer title";
    const TModelSnapshot before = SnapshotOf(doc);
    Update(kFieldTypeTitle);
    EXPECT_EQ(Text(doc, 0), "a Longer title tail");
    EXPECT_EQ(CharSlot(0, 15, kCharBold), 1);
    EXPECT_NE(CharSlot(0, 3, kCharBold), 1);
    Undo(doc);
    EXPECT_EQ(SnapshotOf(doc).Streams, before.Streams);
}
} // namespace

namespace {

TEST_F(FieldCommandsTest, HeaderFieldsOverTwoParagraphsAreNeverUpdated) {
    TDoc& doc = BuildFromScript("par\ntext \"body\"\n");
    doc.ToggleHeaderFooterMode(kNoObject, 0, nullptr);
    // The carriage return splits the header into two paragraphs. The field's marks are then set by
    // hand from offset 1 of the first to offset 2 of the second, so its result is "ne", a
    // paragraph end and "tw".
    Type("one\rtwo");
    const TFragment header = doc.EditedHeaderFooterRange();
    auto field = std::make_unique<TField>();
    field->Type = kFieldTypeTitle;
    field->Instruction = "TITLE";
    // Ownership of the field passes to the document, so from here on it is reached through its
    // handle only.
    const TObjectHandle h = doc.Fields.Add(std::move(field));
    InsertFieldMarks(doc, h, header.Start.Par, 1, header.Start.Par + 1, 2);
    doc.Props.Title = "T";
    // The range covers the whole document, headers included. The fixture's Update would not reach
    // this field, as it stays within the main text. The false result says that no field was
    // changed.
    const TFragment range = doc.WholeRange();
    EXPECT_FALSE(UpdateFields(doc, nullptr, &range, StandardFieldTypes()));
    EXPECT_EQ(ResultOf(h), "ne\r\ntw") << "the result kept as it was";
}

TEST_F(FieldCommandsTest, HeadingLevelsByStyleOrByOutlineLevel) {
    TDoc& doc = BuildFromScript(std::string(kHeadings) + "par style=\"Heading 1\"\ntext \"H\"\npar\ntext \"body\"\n",
                                kBindHeadings);
    // Levels count from zero, so level 2 turns Heading 1 into Heading 3. A paragraph with a
    // heading style changes its style, while the plain one below keeps its style and gets the
    // level as an attribute of its own.
    SetHeadingLevel(doc, 0, 0, 2);
    EXPECT_EQ((*doc.Styles)[doc.Par(0).Format[kParStyle]].BuiltInId, kStyleHeading1 + 2) << "Heading 3";
    SetHeadingLevel(doc, 1, 1, 4);
    EXPECT_EQ(doc.Par(1).Format[kParOutlineLevel], 4) << "a plain paragraph takes the outline level";
    // The range now covers both paragraphs, first to last inclusive, and body text clears the
    // level set on paragraph 1 just before.
    SetHeadingLevel(doc, 0, 1, kBodyTextLevel);
    EXPECT_EQ(doc.Par(1).Format[kParOutlineLevel], kBodyTextLevel);
}

} // namespace
