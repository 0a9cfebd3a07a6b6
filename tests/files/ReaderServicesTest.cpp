#include "FilesTestSupport.h"

#include "document/Fields.h"
#include "files/ReaderServices.h"
#include "foundation/text/LanguageTags.h"

namespace {

class ReaderServicesTest : public FilesTest {};

TEST_F(ReaderServicesTest, CountPlainCharsStopsAtTheFirstSpecialByte) {
    struct Case {
        std::string Bytes;
        int32_t Limit;
        int32_t Count;
    };
    for (const Case& c : std::vector<Case>{
             {"abcdefgh\\x", 10, 8},
             {"abc{", 4, 3},
             {"abcdefg", 5, 5},
             {"ab\x96", 3, 2},
             {"\tx", 2, 0},
         }) {
        SCOPED_TRACE(c.Bytes);
        EXPECT_EQ(CountPlainChars(reinterpret_cast<const uint8_t*>(c.Bytes.data()), c.Limit), c.Count);
    }
}

TEST_F(ReaderServicesTest, FieldFromCodeTakesTypeKeywordAndEnglishSwitches) {
    TDoc& doc = OpenMemory("", kFormatPlainText);
    TDocReadContext c;
    c.Doc = &doc;
    c.CurrentPar = &doc.Par(0);
    TField* field = CreateFieldFromCode("  page  \\* ARABE ", 255, c);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->Type, 33);
    EXPECT_EQ(field->Instruction, "PAGE  \\* ARABIC");
    EXPECT_EQ(c.OpenFields.size(), 1u);
    EXPECT_EQ(CreateFieldFromCode(" \x01\x02 ", 255, c), nullptr);
    EXPECT_EQ(CreateFieldFromCode("NOSUCHFIELD x", 255, c), nullptr);
    CloseOpenFields(c);
    EXPECT_TRUE(c.OpenFields.empty());
}

TEST_F(ReaderServicesTest, LoopedStylesLoadAndTogglesFlip) {
    TDoc& doc = OpenMemory("", kFormatPlainText);
    TDocReadContext c;
    c.Doc = &doc;
    c.ReaderStyles = std::make_unique<TStyleList>(&doc);
    for (int i = 0; i < 6; ++i) {
        auto style = std::make_unique<TStyle>(c.ReaderStyles.get());
        ResetCharFormat(style->CharFormat);
        c.ReaderStyles->Add(std::move(style));
    }
    TStyleList& s = *c.ReaderStyles;
    s[3].BasedOn = 5;
    s[5].BasedOn = 3;
    s[1].CharFormat[2] = 1;
    s[2].BasedOn = 1;
    s[2].CharFormat[2] = 129;
    s[4].BasedOn = 4;
    FixUpLoadedStyles(c);
    EXPECT_TRUE(s[3].BasedOn == 0 || s[5].BasedOn == 0);
    EXPECT_EQ(s[2].CharFormat[2], 0);
    EXPECT_EQ(s[4].BasedOn, -1);
}

TEST_F(ReaderServicesTest, LanguageIdsAndPaths) {
    EXPECT_EQ(NormalizeLanguageId(9), 1033);
    EXPECT_EQ(NormalizeLanguageId(0), UserDefaultLangId() & 0xFFFF);
    EXPECT_EQ(NormalizeLanguageId(1031), 1031);
    EXPECT_EQ(ToBackslashPath("word//media/a.png"), "word\\media\\a.png");
}

} // namespace
