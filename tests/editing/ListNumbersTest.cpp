/*
 * Checks how list labels are counted, formatted and turned into text. RenumberLists writes a label
 * into each list paragraph's ListMarker, and the fixture's Labels() reads them back as one string
 * per main-text paragraph. Settings changed directly on a list show up after the next
 * RenumberLists call, while typing, undo and commands renumber by themselves. FormatListNumber and
 * BuildListNumberText return number text directly and need no renumbering first. The last tests
 * convert labels into ordinary text, including a bullet that is a picture.
 */
#include "editing/ListNumbers.h"

#include "document/AutoLists.h"
#include "document/DocObjects.h"
#include "document/Layout.h"
#include "document/ParStream.h"
#include "editing/EditingStartup.h"
#include "editing/Operations.h"

#include "tests/editing/EditingTestSupport.h"
#include "tests/support/StreamText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editing/ListCommands.h"

namespace {

class ListNumbersTest : public EditingTest {
protected:
    void SetUp() override {
        EditingTest::SetUp();
        InstallEditing();
    }
    void TearDown() override {
        // LayoutServices() is reached through a global accessor, so whatever is installed there
        // would outlast this test. It is reset before the base class tears the rest down.
        ResetLayoutServices();
        EditingTest::TearDown();
    }

    // The label of every main-text paragraph; "-" for none.
    std::vector<std::u16string> Labels() {
        std::vector<std::u16string> labels;
        for (int32_t p = 0; p < m_doc->StoryCounts[kStoryMain]; ++p) {
            TPar* label = m_doc->Par(p).ListMarker.get();
            if (!label || label->CharCount() == 0) {
                // The placeholder keeps one entry per paragraph, so an index into the result is
                // also the paragraph's number.
                labels.push_back(u"-");
                continue;
            }
            label->BuildWideText();
            std::u16string text;
            for (int32_t i = 0; i < label->CharCount(); ++i)
                text += label->WideChar(i);
            labels.push_back(text);
        }
        return labels;
    }
};

TEST_F(ListNumbersTest, EditsAndTheirUndoRenumber) {
    BuildFromScript("par list=number\ntext \"a\"\npar list=number\ntext \"b\"\npar\ntext \"c\"\n");
    RenumberLists(*m_doc);
    ASSERT_EQ(Labels(), (std::vector<std::u16string>{u"1.\t", u"2.\t", u"-"}));

    Caret(0, 1);
    // The break comes at the end of "a" and creates an empty paragraph between the two items. It
    // inherits the list and becomes "2.", which pushes "b" from "2." to "3." without a call to
    // RenumberLists.
    Type("\r");
    EXPECT_EQ(Labels(), (std::vector<std::u16string>{u"1.\t", u"2.\t", u"3.\t", u"-"}))
        << "the new paragraph is an item of the list";
    Undo(*m_doc);
    EXPECT_EQ(Labels(), (std::vector<std::u16string>{u"1.\t", u"2.\t", u"-"}));
    Redo(*m_doc);
    EXPECT_EQ(Labels(), (std::vector<std::u16string>{u"1.\t", u"2.\t", u"3.\t", u"-"}));
}

TEST_F(ListNumbersTest, APictureBulletIsScaledToTheLabelsFontSize) {
    BuildFromScript("par list=bullet\ntext \"a\"\n");
    auto picture = std::make_unique<TDocPicture>(*m_doc);
    picture->Width = picture->Height = 480;
    // The object table takes over the picture; the list level refers to it by handle alone.
    const TObjectHandle handle = m_doc->Objects.Add(std::move(picture));
    TAutoList& list = *m_doc->Lists.Get(m_doc->Par(0).Format[kParList]);
    list.Levels[0].PictureBullet = handle;
    list.Levels[0].MarkerFormat[kCharSize] = 24;
    RenumberLists(*m_doc);
    int32_t horizontal = 100;
    int32_t vertical = 100;
    ASSERT_TRUE(LayoutServices().MarkerPictureScale);
    EXPECT_TRUE(LayoutServices().MarkerPictureScale(m_doc->Par(0), horizontal, vertical));
    // 85% of 12 points is 204 twips of the picture's 480.
    EXPECT_EQ(horizontal, 42);
    EXPECT_EQ(vertical, 42);
}

TEST_F(ListNumbersTest, FormatListNumberUsesTheParagraphsLanguage) {
    BuildFromScript("par\ntext \"x\"\npar\ntext \"y\"\n");
    // The second paragraph is German up to its mark.
    const auto german = TStreamText().Item(kCharLanguage, 1031).Text("y").End().Bytes();
    m_doc->Par(1).SetStream(german.data(), static_cast<int32_t>(german.size()));
    // The ordinal's ending depends on the language of the paragraph passed in: the same 3 gives
    // "3." for the German paragraph 1 and "3rd" for paragraph 0 in the cases below.
    EXPECT_EQ(FormatListNumber(*m_doc, 1, 3, kFormatOrdinal), "3.");
    struct Case { int32_t Number, Type; std::string Expected; const char* Why; };
    // The result is the bare number without the level's punctuation. Letters count through the
    // alphabet, so 14 is "n", and formats that show no number give an empty string.
    for (const Case& c : std::vector<Case>{{14, kFormatArabic, "14", "decimal"},
                                           {14, kFormatUpperRoman, "XIV", "upper roman"},
                                           {14, kFormatLowerLetters, "n", "lower letters"},
                                           {3, kFormatLeadingZero, "03", "leading zero"},
                                           {3, kFormatOrdinal, "3rd", "English ordinal"},
                                           {3, kFormatBullet, "", "a bullet has no number"},
                                           {3, kFormatNone, "", "nor has none"}}) {
        SCOPED_TRACE(c.Why);
        EXPECT_EQ(FormatListNumber(*m_doc, 0, c.Number, c.Type), c.Expected);
    }
}

TEST_F(ListNumbersTest, NumberTextOfALevelShowsTheStartNumbers) {
    TAutoList list;
    list.Levels[0].NumberFormat = kFormatUpperRoman;
    list.Levels[0].StartNumber = 3;
    list.Levels[0].LevelText = {0, u'.'};
    list.Levels[1].NumberFormat = kFormatLowerLetters;
    list.Levels[1].StartNumber = 2;
    list.Levels[1].LevelText = {0, u'.', 1, u')'};
    std::vector<TNumberReplacement> replacements;
    // The preview puts each level's start number into its placeholder: level 0 starts at 3 and
    // gives "III", level 1 starts at 2 and gives "b". The replacements report which level supplied
    // which piece, in the order of the text, and the argument may be left out.
    EXPECT_EQ(BuildListNumberText(list, 1, &replacements), u"III.b)");
    EXPECT_EQ(replacements, (std::vector<TNumberReplacement>{{0, u"III"}, {1, u"b"}}));

    // Legal is set on level 1 but also governs the number it borrows from level 0, so "III" turns
    // into "3" and "b" into "2". Level 0's own format is not changed, as the "III." below shows.
    list.Levels[1].Legal = 1;
    EXPECT_EQ(BuildListNumberText(list, 1), u"3.2)") << "legal numbering shows decimal numbers";

    list.SingleLevel = 1;
    EXPECT_EQ(BuildListNumberText(list, 0), u"III.");
    // With a single level, asking for level 2 means the item two places after the first. Level 0's
    // text and format are used with 3 + 2 = 5, hence "V.".
    EXPECT_EQ(BuildListNumberText(list, 2), u"V.") << "a single-level list previews its later items";
}

// --- Counting over levels ------------------------------------------------------------

// An outline list whose level n shows "<n>." in decimal.
struct TLevelSpec {
    // One paragraph of the script: its level, counted from zero, and the label expected for it,
    // with the tab that follows the number.
    int32_t Level;
    std::u16string Label;
};

TEST_F(ListNumbersTest, LevelsCountAndRestartAsTheirSettingsSay) {
    struct Case {
        std::vector<TLevelSpec> Items;
        bool Level2Continues;
        const char* Why;
    };
    // In the first case the item at level 2 acts as if level 1 had already opened at 1, so the
    // first real item of level 1 is "2.". In the other two a new level 1 item comes after two
    // items at level 2: the next one starts over at "1." or, with the setting on, goes on to "3.".
    for (const Case& c : std::vector<Case>{
             {{{2, u"1.\t"}, {1, u"2.\t"}}, false, "a first item at level 2, then one at level 1"},
             {{{1, u"1.\t"}, {2, u"1.\t"}, {2, u"2.\t"}, {1, u"2.\t"}, {2, u"1.\t"}}, false,
              "level 2 restarts after level 1"},
             {{{1, u"1.\t"}, {2, u"1.\t"}, {2, u"2.\t"}, {1, u"2.\t"}, {2, u"3.\t"}}, true,
              "unless it continues after higher levels"}}) {
        SCOPED_TRACE(c.Why);
        std::string script;
        for (const TLevelSpec& item : c.Items)
            script += "par list=number level=" + std::to_string(item.Level) + "\ntext \"x\"\n";
        BuildFromScript(script);
        TAutoList& list = *m_doc->Lists.Get(m_doc->Par(0).Format[kParList]);
        // The flag belongs to the level whose count would restart, here level 2, and not to the
        // higher level that causes the restart.
        list.Levels[2].NoRestart = c.Level2Continues ? 1 : 0;
        RenumberLists(*m_doc);
        std::vector<std::u16string> expected;
        for (const TLevelSpec& item : c.Items)
            expected.push_back(item.Label);
        EXPECT_EQ(Labels(), expected);
    }
}

TEST_F(ListNumbersTest, NumberTypesAndLegalNumberingInLabels) {
    BuildFromScript("par list=number\ntext \"a\"\npar list=number level=1\ntext \"b\"\n");
    TAutoList& list = *m_doc->Lists.Get(m_doc->Par(0).Format[kParList]);
    list.Levels[0].NumberFormat = kFormatUpperRoman;
    list.Levels[0].StartNumber = 4;
    list.Levels[1].LevelText = {0, u'.', 1, u')'};
    list.Levels[1].NumberFormat = kFormatLowerLetters;
    RenumberLists(*m_doc);
    // Level 1 repeats level 0's number in level 0's own format, so the start number 4 shows as
    // "IV" in both labels.
    EXPECT_EQ(Labels(), (std::vector<std::u16string>{u"IV.\t", u"IV.a)\t"}));
    list.Levels[1].Legal = 1;
    RenumberLists(*m_doc);
    // Legal numbering affects the label of the level that has it set. The item at level 0 keeps
    // "IV." while its number appears as 4 inside the level 1 label.
    EXPECT_EQ(Labels(), (std::vector<std::u16string>{u"IV.\t", u"4.1)\t"})) << "legal numbering is decimal";

    list.Levels[1].NumberFormat = kFormatLeadingZero;
    list.Levels[1].LevelText = {1};
    list.Levels[1].Follow = kFollowSpace;
    std::string script = "par list=number\ntext \"top\"\n";
    // Eleven items carry the count past 9, where the padding stops: the leading zero fills up to
    // two digits, so 9 is "09" and 10 stays "10".
    for (int i = 0; i < 11; ++i)
        script += "par list=number level=1\ntext \"x\"\n";
    BuildFromScript(script);
    // The script has built a new document with its own list, so the list is looked up again and
    // its settings are made on that one.
    TAutoList& zero = *m_doc->Lists.Get(m_doc->Par(0).Format[kParList]);
    zero.Levels[1].NumberFormat = kFormatLeadingZero;
    zero.Levels[1].LevelText = {1};
    zero.Levels[1].Follow = kFollowSpace;
    RenumberLists(*m_doc);
    const std::vector<std::u16string> labels = Labels();
    // Index 0 is the "top" paragraph, so labels[n] belongs to the nth item of level 1. Its text is
    // the number alone, and kFollowSpace ends it with a space in place of the tab.
    EXPECT_EQ(labels[1], u"01 ");
    EXPECT_EQ(labels[9], u"09 ");
    EXPECT_EQ(labels[10], u"10 ");
    EXPECT_EQ(labels[11], u"11 ");
}

TEST_F(ListNumbersTest, OrdinalsFollowTheParagraphsLanguage) {
    BuildFromScript("par list=number\ntext \"a\"\npar list=number\ntext \"b\"\n");
    TAutoList& list = *m_doc->Lists.Get(m_doc->Par(0).Format[kParList]);
    list.Levels[0].NumberFormat = kFormatOrdinal;
    // The level text has no period of its own. The one in "2." therefore comes from the German
    // ordinal, just as "st" comes from the English one.
    list.Levels[0].LevelText = {0};
    const auto german = TStreamText().Item(kCharLanguage, 1031).Text("b").End().Bytes();
    m_doc->Par(1).SetStream(german.data(), static_cast<int32_t>(german.size()));
    RenumberLists(*m_doc);
    EXPECT_EQ(Labels(), (std::vector<std::u16string>{u"1st\t", u"2.\t"}));
}

TEST_F(ListNumbersTest, FollowNothingWithAnEmptyTextGivesAnEmptyLabel) {
    BuildFromScript("par list=number\ntext \"a\"\n");
    TAutoList& list = *m_doc->Lists.Get(m_doc->Par(0).Format[kParList]);
    list.Levels[0].LevelText.clear();
    list.Levels[0].Follow = kFollowNothing;
    RenumberLists(*m_doc);
    // The paragraph is still a list item and keeps a marker object, but with neither text nor a
    // following character its stream is empty. Code that reads labels has to cope with a marker of
    // no characters as well as with none at all.
    ASSERT_TRUE(m_doc->Par(0).ListMarker);
    EXPECT_EQ(m_doc->Par(0).ListMarker->Stream.Size(), 0);
    EXPECT_EQ(Labels(), (std::vector<std::u16string>{u"-"}));
}

TEST_F(ListNumbersTest, RenumberingAgainLeavesEveryLabelUntouched) {
    BuildFromScript("par list=number\ntext \"a\"\npar list=number level=1\ntext \"b\"\npar list=bullet\ntext \"c\"\n");
    RenumberLists(*m_doc);
    // Addresses are recorded, not contents: a label rebuilt with the same text would still cost a
    // new layout. Renumbering has to recognise an unchanged label and keep both the marker and its
    // line.
    std::vector<const TPar*> labels;
    std::vector<const TLine*> lines;
    for (int32_t p = 0; p < 3; ++p) {
        labels.push_back(m_doc->Par(p).ListMarker.get());
        lines.push_back(m_doc->Par(p).ListMarker->Lines.front().get());
    }
    // Forgets the calls recorded so far, so the count at the end covers the second renumbering
    // alone. With no label changed, no InvalidateUI call may follow.
    DocShellServices().Calls.clear();
    RenumberLists(*m_doc);
    for (int32_t p = 0; p < 3; ++p) {
        EXPECT_EQ(m_doc->Par(p).ListMarker.get(), labels[static_cast<size_t>(p)]);
        EXPECT_EQ(m_doc->Par(p).ListMarker->Lines.front().get(), lines[static_cast<size_t>(p)])
            << "the label was not laid out again";
    }
    EXPECT_EQ(ShellCalls("InvalidateUI"), 0);
}

// --- Numbers into text ---------------------------------------------------------------

TEST_F(ListNumbersTest, ConvertingNumbersToTextRemovesTheListAndUndoesExactly) {
    BuildFromScript("par list=number left=720 first=-360\ntext \"alpha\"\npar list=number left=720 first=-360\n"
                    "text \"beta\"\npar\ntext \"plain\"\n");
    const TAutoListHandle list = m_doc->Par(0).Format[kParList];
    RenumberLists(*m_doc);
    Caret(1, 2);
    // Taken after the caret is placed and the labels are built, so it shows the state that undo
    // has to return to.
    const TModelSnapshot before = SnapshotOf(*m_doc);
    ExecuteCommand(*m_doc, TListNumbersToTextArgs{list});
    m_doc->Par(0).BuildWideText();
    std::u16string first;
    // The last character is the paragraph mark, so it is left out of the comparison.
    for (int32_t i = 0; i < m_doc->Par(0).CharCount() - 1; ++i)
        first += m_doc->Par(0).WideChar(i);
    EXPECT_EQ(first, u"1.\talpha");
    EXPECT_EQ(Text(*m_doc, 2), "plain");
    EXPECT_EQ(m_doc->Par(1).Format[kParList], kNoAutoList);
    EXPECT_EQ(m_doc->Par(1).Format[kParLeftIndent], 720) << "the indents stay";
    EXPECT_EQ(Labels(), (std::vector<std::u16string>{u"-", u"-", u"-"}));
    EXPECT_EQ(m_doc->Caret.Par, 1);
    // The label "2.\t" puts three characters before "beta", and the caret moves with the text from
    // offset 2 to 5. It still stands between "be" and "ta".
    EXPECT_EQ(m_doc->Caret.Offset, 5) << "the caret keeps its place in the text";
    EXPECT_EQ(UndoCount(), 1u);
    const TModelSnapshot after = SnapshotOf(*m_doc);
    Undo(*m_doc);
    const TModelSnapshot undone = SnapshotOf(*m_doc);
    EXPECT_EQ(undone.Streams, before.Streams);
    EXPECT_EQ(undone.Model, before.Model);
    // Undo brings back the list slots and the labels with them; no RenumberLists call stands
    // between.
    EXPECT_EQ(Labels(), (std::vector<std::u16string>{u"1.\t", u"2.\t", u"-"}));
    Redo(*m_doc);
    EXPECT_EQ(SnapshotOf(*m_doc), after);
}

// The bullet picture stays the list's: the text gets a copy at the label's size.
TEST_F(ListNumbersTest, ConvertingAPictureBulletInsertsACopyOfThePicture) {
    BuildFromScript("par list=bullet\ntext \"a\"\n");
    auto picture = std::make_unique<TDocPicture>(*m_doc);
    picture->Width = picture->Height = 480;
    const std::vector<uint8_t> bytes{1, 2, 3};
    picture->Picture->StoreData(bytes.data(), bytes.size());
    const TObjectHandle bullet = m_doc->Objects.Add(std::move(picture));
    const TAutoListHandle list = m_doc->Par(0).Format[kParList];
    m_doc->Lists.Get(list)->Levels[0].PictureBullet = bullet;
    m_doc->Lists.Get(list)->Levels[0].MarkerFormat[kCharSize] = 24;
    RenumberLists(*m_doc);
    ExecuteCommand(*m_doc, TListNumbersToTextArgs{list});
    m_doc->Par(0).BuildWideText();
    // The next checks read positions 0 to 2, so the test stops here if the paragraph is shorter.
    // The expected order is picture, tab, then the original text.
    ASSERT_GE(m_doc->Par(0).CharCount(), 3);
    EXPECT_EQ(m_doc->Par(0).PlainText().Data()[0], kCodePicture);
    EXPECT_EQ(m_doc->Par(0).WideChar(1), u'\t');
    EXPECT_EQ(m_doc->Par(0).WideChar(2), u'a');
    TObjectHandle inText = kNoObject;
    // The picture's character does not say which object it shows. The handle is the value of a
    // picture item in the paragraph's stream, so the stream is walked to find it.
    TStreamWalker walker(m_doc->Par(0).Stream);
    for (TStreamElement e; walker.Next(e);)
        if (e.IsItem && e.Kind == kItemPicture)
            inText = e.Value;
    ASSERT_NE(inText, kNoObject);
    EXPECT_NE(inText, bullet) << "a copy, not the list's own picture";
    const TDocObject& copy = *m_doc->Objects.Get(inText);
    // The copy keeps the original width of 480 and gets its visible size from the scale: the same
    // 204 of 480 twips, cut to 42 percent, that the label used.
    EXPECT_EQ(copy.Width, 480);
    int32_t horizontal = 0, vertical = 0;
    copy.GetScale(horizontal, vertical);
    EXPECT_EQ(horizontal, 42) << "the size the label showed";
    EXPECT_EQ(vertical, 42);
    // The handles differ but the pictures count as equal bullets, so the copy carries over the
    // content and not just the dimensions.
    EXPECT_TRUE(PictureBulletsEqual(&copy, m_doc->Objects.Get(bullet)));
    Undo(*m_doc);
    EXPECT_EQ(m_doc->Par(0).Format[kParList], list);
    EXPECT_EQ(Text(*m_doc, 0), "a");
}

} // namespace
