#include "editing/ListNumbers.h"

#include "document/AutoLists.h"
#include "document/DocObjects.h"
#include "document/Layout.h"
#include "editing/EditingStartup.h"
#include "editing/Operations.h"

#include "tests/editing/EditingTestSupport.h"
#include "tests/support/StreamText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class ListNumbersTest : public EditingTest {
protected:
    void SetUp() override {
        EditingTest::SetUp();
        InstallEditing();
    }
    void TearDown() override {
        ResetLayoutServices();
        EditingTest::TearDown();
    }

    // The label of every main-text paragraph; "-" for none.
    std::vector<std::u16string> Labels() {
        std::vector<std::u16string> labels;
        for (int32_t p = 0; p < m_doc->StoryCounts[kStoryMain]; ++p) {
            TPar* label = m_doc->Par(p).ListMarker.get();
            if (!label || label->CharCount() == 0) {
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
    EXPECT_EQ(FormatListNumber(*m_doc, 1, 3, kFormatOrdinal), "3.");
    struct Case { int32_t Number, Type; std::string Expected; const char* Why; };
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
    EXPECT_EQ(BuildListNumberText(list, 1, &replacements), u"III.b)");
    EXPECT_EQ(replacements, (std::vector<TNumberReplacement>{{0, u"III"}, {1, u"b"}}));

    list.Levels[1].Legal = 1;
    EXPECT_EQ(BuildListNumberText(list, 1), u"3.2)") << "legal numbering shows decimal numbers";

    list.SingleLevel = 1;
    EXPECT_EQ(BuildListNumberText(list, 0), u"III.");
    EXPECT_EQ(BuildListNumberText(list, 2), u"V.") << "a single-level list previews its later items";
}

} // namespace
