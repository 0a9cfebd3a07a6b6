/*
 * Checks how the characters on either side of a text position are classed as blank, opening,
 * closing or word, and at which offsets a range mark sits. The tests write a raw paragraph stream
 * into a headless document and then query offsets in it. Letters and special-character items take
 * one offset each while range marks take none, so offsets differ from byte positions in the
 * stream. Language options live outside the document and are shared between tests, so the fixture
 * resets the autocorrect services before and after each one.
 */
#include "editing/WordContext.h"

#include "document/Document.h"
#include "document/Fields.h"
#include "platform/Environment.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using TBytes = std::vector<uint8_t>;

constexpr int32_t kEnglishUS = 1033;

// Builds one 8-byte record: zero, the kind, zero, the value with its low byte first, then 1. A
// value of 1033 (0x0409) is stored as 9, 4, 0, 0.
TBytes Item(uint8_t kind, uint32_t value) {
    return {0, kind, 0, static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
            static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24), 1};
}
TBytes Text(const std::string& text) { return TBytes(text.begin(), text.end()); }
TBytes ParEnd() { return Item(kItemSpecialChar, kCodeParEnd); }
TBytes Join(std::initializer_list<TBytes> parts) {
    TBytes all;
    for (const TBytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

class WordContextTest : public testing::Test {
protected:
    void SetUp() override {
        InitDefaultFormats(kEnglishUS);
        platform::SetUserLocaleTagOverride("en-US");
        ResetAutocorrectServices();
        m_doc = std::make_unique<TDoc>(THeadless::Yes);
    }
    void TearDown() override {
        m_doc.reset();
        ResetAutocorrectServices();
        platform::SetUserLocaleTagOverride("");
    }
    // Replaces the whole content of paragraph 0, so one test can load several texts in turn. The
    // stream has to bring its own paragraph end, which SetText adds.
    void SetStream(const TBytes& stream) {
        m_doc->Par(0).SetStream(stream.data(), static_cast<int32_t>(stream.size()));
    }
    void SetText(const std::string& text) { SetStream(Join({Text(text), ParEnd()})); }
    // With null options the classification takes those of the language at the offset. Passing a
    // copy lets a test change the options without touching the shared ones.
    TWordContext Classify(int32_t offset, const TAutocorrectLangOptions* options = nullptr) {
        TWordContext c;
        ClassifyWordContext(*m_doc, 0, offset, c, options);
        return c;
    }
    // The document takes ownership of the field, which is not part of the paragraph stream, so the
    // handle can be used again after SetStream.
    TObjectHandle AddBookmark() {
        auto field = std::make_unique<TField>();
        field->Kind = kFieldBookmark;
        field->Instruction = "mark";
        return m_doc->Fields.Add(std::move(field));
    }

    std::unique_ptr<TDoc> m_doc;
};

TEST_F(WordContextTest, ClassesAndBytesOnBothSides) {
    // In Expected, the classes before and after come first: 0 blank, 1 opening, 2 closing, 3 word.
    // Exactly one of the three flags is then 1, following the class after: 1 sets AfterOpens, 2
    // sets AfterCloses, 0 and 3 set AfterNeither. For "(word)" at 5, the d gives 3, and the
    // bracket gives 2 with AfterCloses.
    struct Case {
        std::string Text;
        int32_t Offset;
        TWordContext Expected;
        const char* Why;
    };
    for (const Case& c : std::vector<Case>{
             {"Hello world", 0, {1, 3, 0, 0, 1}, "paragraph start, then a letter"},
             {"Hello world", 11, {3, 2, 0, 1, 0}, "paragraph end: class 2 and byte 4"},
             {"Hello world", 40, {3, 2, 0, 1, 0}, "beyond the end is the end"},
             {"Hello world", 5, {3, 0, 0, 0, 1}, "a space after"},
             {"Hello world", 6, {0, 3, 0, 0, 1}, "a space before"},
             {"(word)", 1, {1, 3, 0, 0, 1}, "an opening bracket before"},
             {"(word)", 5, {3, 2, 0, 1, 0}, "a closing bracket after"},
             {"a (b", 2, {0, 1, 1, 0, 0}, "an opening bracket after, in the left table"},
             {"at 12:30 now", 5, {3, 2, 0, 1, 0}, "before the time separator"},
             {"at 12:30 now", 6, {1, 3, 0, 0, 1}, "after the time separator"},
             {"end: now", 3, {3, 2, 0, 1, 0}, "a colon that is no time separator closes"},
             {"say\" x", 4, {2, 0, 0, 0, 1}, "a straight quote after a letter closes"},
             {"say \"x", 4, {0, 1, 1, 0, 0}, "a straight quote after a space opens"},
             {"(\"x", 1, {1, 1, 1, 0, 0}, "a straight quote after an opening bracket opens"},
             {"\"x", 0, {1, 1, 1, 0, 0}, "a straight quote at the paragraph start opens"},
             {"x''", 2, {2, 2, 0, 1, 0}, "a quote after a quote closes"},
             {"\x91x\x92", 1, {1, 3, 0, 0, 1}, "a single opening curly quote reads as the double one"},
             {"x\x92", 2, {2, 2, 0, 1, 0}, "a single closing curly quote reads as the double one"},
         }) {
        SCOPED_TRACE(c.Why);
        SetText(c.Text);
        const TWordContext r = Classify(c.Offset);
        EXPECT_EQ(r.Before, c.Expected.Before);
        EXPECT_EQ(r.After, c.Expected.After);
        EXPECT_EQ(r.AfterOpens, c.Expected.AfterOpens);
        EXPECT_EQ(r.AfterCloses, c.Expected.AfterCloses);
        EXPECT_EQ(r.AfterNeither, c.Expected.AfterNeither);
    }
}

TEST_F(WordContextTest, QuoteStylesAdjustCopiesOfTheTables) {
    TAutocorrectLangOptions options = GetAutocorrectLangOptions(kEnglishUS);
    // The literals are split because b and c are hex digits and would be swallowed by the escape
    // before them. The opening curly mark stands at offset 2 and the guillemet at 5, so offsets 3
    // and 6 have them on the left.
    SetText("a \x93" "b \xAB" "c");
    EXPECT_EQ(Classify(3, &options).Before, kContextOpening);

    options.Quotes = 2; // the curly opening mark closes, as in German
    EXPECT_EQ(Classify(3, &options).Before, kContextClosing);
    EXPECT_EQ(Classify(2, &options).After, kContextClosing);
    EXPECT_EQ(Classify(2, &options).AfterCloses, 1);

    options.Quotes = 3; // the guillemets swap their sides
    EXPECT_EQ(Classify(6, &options).Before, kContextClosing);
    EXPECT_EQ(Classify(5, &options).AfterOpens, 0);

    // The language's own tables are left as they were.
    EXPECT_NE(GetAutocorrectLangOptions(kEnglishUS).SepL[171], 0);
    // 147 is \x93 and 171 is \xAB, the two marks used above, so a table changed in place would
    // show in these entries.
    EXPECT_EQ(GetAutocorrectLangOptions(kEnglishUS).SepR[147], 0);
}

TEST_F(WordContextTest, TheLanguageAtThePositionGivesTheOptions) {
    SetText("a \x93" "b");
    // Writes through the returned reference into the shared options. Classify gets no options
    // here, so the closing class can come only from them.
    GetAutocorrectLangOptions(kEnglishUS).Quotes = 2;
    EXPECT_EQ(Classify(3).Before, kContextClosing);
}

TEST_F(WordContextTest, AnOpeningCharacterInsideAnAddressIsPartOfAWord) {
    SetText("see www.example.com/(x) now");
    // The bracket is at offset 20, directly before the x. The same bracket after a plain space, at
    // offset 4 in the next text, still opens.
    EXPECT_EQ(Classify(21).Before, kContextWord);
    SetText("see (x) now");
    EXPECT_EQ(Classify(5).Before, kContextOpening);
}

TEST_F(WordContextTest, MarkItemsDirectlyAfterTheCharacterBefore) {
    const TObjectHandle h = AddBookmark();
    // The marks take no offset: a and b are 0 and 1, the start mark stands before c at 2, the end
    // mark before e at 4, and the paragraph end is 6.
    SetStream(Join({Text("ab"), Item(kItemRangeStart, h), Text("cd"), Item(kItemRangeEnd, h), Text("ef"),
                    ParEnd()}));
    EXPECT_FALSE(IsMarkItemAt(*m_doc, 0, 1));
    EXPECT_TRUE(IsMarkItemAt(*m_doc, 0, 2)) << "the mark starts here";
    EXPECT_FALSE(IsMarkItemAt(*m_doc, 0, 3));
    EXPECT_TRUE(IsMarkItemAt(*m_doc, 0, 4)) << "the mark ends here";
    EXPECT_FALSE(IsMarkItemAt(*m_doc, 0, 6));
    EXPECT_FALSE(IsMarkItemAt(*m_doc, 0, 99));

    SetStream(Join({Item(kItemRangeStart, h), Text("ab"), Item(kItemRangeEnd, h), ParEnd()}));
    EXPECT_TRUE(IsMarkItemAt(*m_doc, 0, 0)) << "a mark that opens the paragraph";
}

TEST_F(WordContextTest, SpecialSpacesAreBlank) {
    for (uint8_t code : {kCodeNoBreakSpace, kCodeEnSpace, kCodeEmSpace, kCodeQuarterEmSpace}) {
        SCOPED_TRACE(code);
        // Unlike a range mark, the special character fills one offset: a is 0, the space 1 and b
        // 2. It is therefore seen after offset 1 and before offset 2.
        SetStream(Join({Text("a"), Item(kItemSpecialChar, code), Text("b"), ParEnd()}));
        EXPECT_EQ(Classify(1).After, kContextBlank);
        EXPECT_EQ(Classify(2).Before, kContextBlank);
    }
}

} // namespace
