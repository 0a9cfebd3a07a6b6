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

// Styles link by the names the file gave them: the last style of a name
// wins, an unknown or empty based-on name is none, and an unknown next
// style is the style itself or style 0, as the caller asks.
TEST_F(ReaderServicesTest, StylesLinkByTheirSourceNames) {
    TDoc& doc = OpenMemory("", kFormatPlainText);
    TStyleList styles(&doc);
    const struct {
        const char* Id;
        const char* BasedOn;
        const char* Next;
    } rows[] = {{"Normal", "", "Body"}, {"Body", "Normal", "Body"}, {"Body", "Normal", "Gone"}, {"Head", "Gone", ""}};
    for (const auto& row : rows) {
        auto style = std::make_unique<TStyle>(&styles);
        style->SourceStyleId = row.Id;
        style->SourceBasedOnName = row.BasedOn;
        style->SourceNextStyleName = row.Next;
        styles.Add(std::move(style));
    }
    struct Case {
        TMissingNextStyle Missing;
        std::vector<int32_t> BasedOn, Next;
    };
    for (const Case& c : std::vector<Case>{{TMissingNextStyle::Self, {-1, 0, 0, -1}, {2, 2, 2, 3}},
                                           {TMissingNextStyle::First, {-1, 0, 0, -1}, {2, 2, 0, 0}}}) {
        SCOPED_TRACE(c.Missing == TMissingNextStyle::Self ? "missing next is the style itself" : "missing next is 0");
        LinkStylesBySourceName(styles, c.Missing);
        for (int32_t i = 0; i < styles.Count(); ++i) {
            EXPECT_EQ(styles[i].BasedOn, c.BasedOn[static_cast<size_t>(i)]) << "style " << i;
            EXPECT_EQ(styles[i].NextStyle, c.Next[static_cast<size_t>(i)]) << "style " << i;
        }
    }
}

// Loops of every shape are cut so that every chain ends, toggles resolve
// against the chain as cut, and style 0 that leads into a loop ends based on
// nothing.
TEST_F(ReaderServicesTest, EveryLoopIsCutAndEveryChainEnds) {
    struct Case {
        std::vector<int32_t> BasedOn;
        std::vector<int32_t> Expected;
        const char* Why;
    };
    for (const Case& c : std::vector<Case>{
             {{-1, 2, 1}, {-1, 2, 0}, "two styles based on each other"},
             {{1, 2, 1}, {-1, 2, 0}, "style 0 leading into a loop"},
             {{1, 2, 0}, {-1, 2, 0}, "style 0 on the loop"},
             {{-1, 3, 1, 2, 1}, {-1, 3, 0, 2, 1}, "a longer loop with a style leading into it"},
             {{-1, 0, 1, 2}, {-1, 0, 1, 2}, "a plain chain stays"}}) {
        SCOPED_TRACE(c.Why);
        TDoc& doc = OpenMemory("", kFormatPlainText);
        TDocReadContext context;
        context.Doc = &doc;
        context.ReaderStyles = std::make_unique<TStyleList>(&doc);
        for (const int32_t based : c.BasedOn) {
            auto style = std::make_unique<TStyle>(context.ReaderStyles.get());
            style->BasedOn = based;
            context.ReaderStyles->Add(std::move(style));
        }
        FixUpLoadedStyles(context);
        const TStyleList& s = *context.ReaderStyles;
        std::vector<int32_t> got;
        for (int32_t i = 0; i < s.Count(); ++i) {
            got.push_back(s[i].BasedOn);
            int32_t steps = 0;
            for (int32_t at = i; at >= 0 && steps <= s.Count(); at = s[at].BasedOn)
                ++steps;
            EXPECT_LE(steps, s.Count()) << "the chain of " << i << " ends";
        }
        EXPECT_EQ(got, c.Expected);
    }
}

// A chain as long as a hostile file makes it: each style based on the one
// before, the first bold, every other one toggling bold. Neither recursion
// nor a walk of the whole chain per style: the toggles alternate all the way.
TEST_F(ReaderServicesTest, HundredThousandLongChainResolvesItsToggles) {
    TDoc& doc = OpenMemory("", kFormatPlainText);
    TDocReadContext c;
    c.Doc = &doc;
    c.ReaderStyles = std::make_unique<TStyleList>(&doc);
    constexpr int32_t kLength = 100000;
    for (int32_t i = 0; i < kLength; ++i) {
        auto style = std::make_unique<TStyle>(c.ReaderStyles.get());
        style->BasedOn = i - 1;
        style->CharFormat[kCharBold] = i == 0 ? 1 : (i % 2 ? 129 : kUndefinedAttr);
        c.ReaderStyles->Add(std::move(style));
    }
    FixUpLoadedStyles(c);
    const TStyleList& s = *c.ReaderStyles;
    // 1 toggles to 0; 2 inherits 0; 3 toggles to 1; 4 inherits 1 ...
    for (const int32_t i : {1, 3, 5, kLength - 3, kLength - 1}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(s[i].CharFormat[kCharBold], (i / 2) % 2 == 0 ? 0 : 1);
    }
    std::vector<int32_t> ancestors;
    s.GetAncestors(kLength - 1, ancestors);
    EXPECT_EQ(ancestors.size(), static_cast<size_t>(kLength - 1));
}

TEST_F(ReaderServicesTest, LanguageIdsAndPaths) {
    EXPECT_EQ(NormalizeLanguageId(9), 1033);
    EXPECT_EQ(NormalizeLanguageId(0), UserDefaultLangId() & 0xFFFF);
    EXPECT_EQ(NormalizeLanguageId(1031), 1031);
    EXPECT_EQ(ToBackslashPath("word//media/a.png"), "word\\media\\a.png");
}

} // namespace

namespace {

class StyleChainFileTest : public ProgramFilesTest {};

// Hostile stylesheets: every style based on the one before, as many as a
// file may hold, in a file of about 96 KB and one of about 330 KB (longer
// definitions). The last style still inherits the first one's bold and size,
// and its chain is whole. Style numbers start above 222, which means "based
// on nothing".
TEST_F(StyleChainFileTest, LongBasedOnChainsOfRtfFilesResolveWhole) {
    struct Case {
        std::string Padding; // more words per definition
        size_t MinimumBytes;
    };
    constexpr int32_t kLength = 4000;
    constexpr int32_t kFirst = 1000;
    for (const Case& c : std::vector<Case>{
             {"", 96000},
             {"\\li20\\ri20\\sb10\\sa10\\qj\\i0\\ul0\\strike0\\expnd0\\kerning0 ", 330000}}) {
        SCOPED_TRACE(c.MinimumBytes);
        std::string rtf = "{\\rtf1\\ansi{\\stylesheet{\\s0 Normal;}{\\s" + std::to_string(kFirst) +
                          "\\b\\fs30 Style0;}";
        for (int32_t i = 1; i < kLength; ++i)
            rtf += "{\\s" + std::to_string(kFirst + i) + "\\sbasedon" + std::to_string(kFirst + i - 1) + c.Padding +
                   " Style" + std::to_string(i) + ";}";
        rtf += "}\\pard\\plain\\s" + std::to_string(kFirst + kLength - 1) + " deep\\par}";
        EXPECT_GE(rtf.size(), c.MinimumBytes);
        TDoc& doc = OpenMemory(rtf, kFormatRtf);
        const TStyleList& styles = *doc.Styles;
        const int32_t deepest = styles.IndexOfKeyName("Style" + std::to_string(kLength - 1));
        ASSERT_GE(deepest, 0);
        std::vector<int32_t> ancestors;
        styles.GetAncestors(deepest, ancestors);
        EXPECT_EQ(ancestors.size(), static_cast<size_t>(kLength - 1)) << "up to Style0";
        TCharFormat f;
        styles[deepest].EffectiveFormats(&f, nullptr, 0);
        EXPECT_EQ(f[kCharBold], 1);
        EXPECT_EQ(f[kCharSize], 30);
        EXPECT_EQ(doc.Par(0).Format[kParStyle], deepest);
    }
}

} // namespace
