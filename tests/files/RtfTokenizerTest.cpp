/*
 * Exercises the RTF tokenizer on small byte buffers, with no document involved. Text goes through
 * ParseControlWord into a token, and the lookup and value functions then work from that token
 * alone. A token holds a pointer to its name and not a copy, and parsing lower-cases the name in
 * the caller's buffer, so the text must be writable and must outlive its token. The other tests
 * feed bytes straight to the start checks, the hex conversions and the character class table.
 */
#include "files/RtfTokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Tokenizes the text after a backslash; the buffer keeps the lower-cased name.
TRtfToken Tokenize(std::string& text) {
    // The string comes in by reference because the returned token still points into it; with a
    // by-value parameter the name would dangle by the time FindRtfControlWord reads it.
    TRtfToken token;
    auto* p = reinterpret_cast<uint8_t*>(text.data());
    ParseControlWord(p, p + text.size(), token);
    return token;
}

} // namespace

TEST(RtfWordsTest, TableInvariants) {
    // The size is pinned together with the counts of one-letter and two-letter words below, so
    // adding a word to the table means updating these numbers as well.
    ASSERT_EQ(kRtfWordCount, 450);
    int oneLetter = 0, twoLetters = 0;
    for (int32_t i = 0; i < kRtfWordCount; ++i) {
        const std::string_view word = RtfWordNames[i];
        SCOPED_TRACE(std::string(word));
        // Strict order also rules out duplicates. The first word has no predecessor to compare
        // with.
        if (i > 0) {
            EXPECT_LT(RtfWordNames[i - 1], word) << "strictly ascending";
        }
        oneLetter += word.size() == 1;
        twoLetters += word.size() == 2;
        // Built by hand: "private1" ends in a digit, which the tokenizer takes
        // as its parameter.
        const TRtfToken token{reinterpret_cast<const uint8_t*>(word.data()),
                              static_cast<int32_t>(word.size()), static_cast<int32_t>(word.size())};
        EXPECT_EQ(FindRtfControlWord(token), i) << "the number is the position";
    }
    EXPECT_EQ(oneLetter, 5);
    EXPECT_EQ(twoLetters, 34);
    // Ties two named constants to their table positions: a word inserted before them without
    // renumbering shifts the table and fails here.
    EXPECT_EQ(RtfWordNames[kRtfPar], "par");
    EXPECT_EQ(RtfWordNames[kRtfZoomtofitpage], "zoomtofitpage");
}

TEST(RtfTokenizerTest, Tokens) {
    struct Case {
        std::string Text;
        // Length is everything the token consumes: name, parameter with its sign, and one
        // following space. For "fs24 x" that is 2 + 2 + 1 = 5. Word is the table position, or -1
        // when the name is not found.
        int32_t Length, NameLength, ParamLength, Value, ValueOrOne, Word;
        const char* Why;
    };
    // ValueOrOne differs from Value only when there is no parameter at all: "b" gives 0 and 1,
    // "b0" gives 0 and 0, and a lone "-" counts as a parameter of length 1, so it also gives 0 and
    // 0. Of eleven nines only ten are taken, so the last one stays in the text.
    for (const Case& c : std::vector<Case>{
             {"fs24 x", 5, 2, 2, 24, 24, kRtfFs, "the space belongs to the token"},
             {"fs24x", 4, 2, 2, 24, 24, kRtfFs, "no space"},
             {"li-360", 6, 2, 4, -360, -360, kRtfLi, "negative parameter"},
             {"b", 1, 1, 0, 0, 1, kRtfB, "bare on/off word means on"},
             {"b0", 2, 1, 1, 0, 0, kRtfB, "explicit off"},
             {"B\\i", 1, 1, 0, 0, 1, kRtfB, "upper case is found"},
             {"par ", 4, 3, 0, 0, 1, kRtfPar, "space only"},
             {"pa", 2, 2, 0, 0, 1, -1, "two letters not a word"},
             {"pax", 3, 3, 0, 0, 1, -1, "prefix of par and pard"},
             {"pardx", 5, 5, 0, 0, 1, -1, "longer than pard"},
             {"zz", 2, 2, 0, 0, 1, -1, "empty bucket"},
             {"q", 1, 1, 0, 0, 1, -1, "empty one-letter cell"},
             {"rtf1", 4, 3, 1, 1, 1, -1, "not in the table"},
             {"u-3913?", 6, 1, 5, -3913, -3913, kRtfU, "negative unicode"},
             {"fs99999999999", 12, 2, 10, 2147483647, 2147483647, kRtfFs,
              "ten digits at most, saturated"},
             {"fs-99999999999", 13, 2, 11, -2147483647 - 1, -2147483647 - 1, kRtfFs, "saturates down"},
             {std::string(40, 'a'), 32, 32, 0, 0, 1, -1, "names end after 32 letters"},
             {"-", 1, 0, 1, 0, 0, -1, "a lone sign"},
         }) {
        SCOPED_TRACE(c.Why);
        // The cases are const and parsing writes to its buffer, so each one is tokenized in a copy
        // that lives until the token has been checked.
        std::string text = c.Text;
        const TRtfToken token = Tokenize(text);
        EXPECT_EQ(token.Length, c.Length);
        EXPECT_EQ(token.NameLength, c.NameLength);
        EXPECT_EQ(ParameterLength(token), c.ParamLength);
        EXPECT_EQ(ControlWordValue(token), c.Value);
        EXPECT_EQ(ControlWordValueOrOne(token), c.ValueOrOne);
        EXPECT_EQ(FindRtfControlWord(token), c.Word);
    }
}

TEST(RtfTokenizerTest, LowerCasesInPlaceAndStopsAtTheEnd) {
    std::string text = "PARD";
    TRtfToken token;
    auto* p = reinterpret_cast<uint8_t*>(text.data());
    ParseControlWord(p, p + 2, token); // only "PA" is there
    EXPECT_EQ(token.NameLength, 2);
    // The untouched "RD" shows that nothing at or after the end pointer was changed.
    EXPECT_EQ(text, "paRD");
}

TEST(RtfTokenizerTest, StartTests) {
    const std::string texts[] = {"\\b", "\\1", "{\\*\\x", "{\\x", "\\"};
    auto at = [](const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); };
    // A letter has to follow the backslash: a digit is refused, and so is a backslash with nothing
    // after it.
    EXPECT_TRUE(IsControlWordStart(at(texts[0]), at(texts[0]) + 2));
    EXPECT_FALSE(IsControlWordStart(at(texts[1]), at(texts[1]) + 2));
    EXPECT_FALSE(IsControlWordStart(at(texts[4]), at(texts[4]) + 1));
    EXPECT_TRUE(IsIgnorableDestinationStart(at(texts[2]), at(texts[2]) + 5));
    EXPECT_FALSE(IsIgnorableDestinationStart(at(texts[3]), at(texts[3]) + 3));
    // The same bytes as the accepted text, cut after two: the end pointer decides, not what
    // happens to lie behind it in memory.
    EXPECT_FALSE(IsIgnorableDestinationStart(at(texts[2]), at(texts[2]) + 2));
}

TEST(RtfTokenizerTest, HexCodecs) {
    const std::string hex = "4a7Bz1";
    const uint8_t* cursor = reinterpret_cast<const uint8_t*>(hex.data());
    uint8_t bytes[10] = {};
    // The cursor is passed by reference and moved along: "4a" and "7B" make two bytes, then 'z'
    // stops the conversion and the cursor is left on it.
    EXPECT_EQ(HexToBytes(cursor, cursor + hex.size(), bytes, 10), 2);
    EXPECT_EQ(bytes[0], 0x4A);
    EXPECT_EQ(bytes[1], 0x7B);
    EXPECT_EQ(*cursor, 'z');

    const std::string odd = "4a7";
    cursor = reinterpret_cast<const uint8_t*>(odd.data());
    EXPECT_EQ(HexToBytes(cursor, cursor + odd.size(), bytes, 10), 1) << "a lone digit at the end";
    cursor = reinterpret_cast<const uint8_t*>(hex.data());
    EXPECT_EQ(HexToBytes(cursor, cursor + hex.size(), bytes, 1), 1) << "the maximum";

    const uint8_t raw[] = {0x0F, 0xA0};
    // Two bytes give four digits; the zero-filled fifth char ends the string for the comparison.
    // The escaped form below needs four chars a byte, hence 2 * 4 + 1 = 9.
    char out[5] = {};
    BytesToHex(raw, out, 2);
    EXPECT_STREQ(out, "0fa0");
    char escaped[9] = {};
    EncodeHexEscapes(raw, escaped, 2);
    EXPECT_STREQ(escaped, "\\'0f\\'a0");

    std::string text = "\\'e9\\'4Aab\\'";
    const int32_t left = DecodeHexEscapes(reinterpret_cast<uint8_t*>(text.data()), 12);
    EXPECT_EQ(left, 4);
    EXPECT_EQ(static_cast<uint8_t>(text[0]), 0xE9);
    EXPECT_EQ(text[1], 'J');
    std::string cut = "\\'e";
    EXPECT_EQ(DecodeHexEscapes(reinterpret_cast<uint8_t*>(cut.data()), 3), 3) << "a cut escape stays";
}

TEST(RtfTokenizerTest, CharacterClasses) {
    const uint8_t text[] = {'a', 'b', '{', 0xE9};
    // Both counters measure a run from the first byte and stop at the first one of another class.
    // The brace ends the text run after "ab", and CountHighBytes gives 0 here although 0xE9 comes
    // later.
    EXPECT_EQ(CountRtfTextChars(text, 4), 2);
    EXPECT_EQ(CountRtfTextChars(text, 1), 1);
    EXPECT_EQ(CountHighBytes(text, 4), 0);
    EXPECT_EQ(CountHighBytes(text + 3, 1), 1);
    EXPECT_EQ(RtfCharClass['\\'], kRtfEscaped);
    EXPECT_EQ(RtfCharClass['}'], kRtfEscaped);
    // These three values sit on class borders: 31 is still a control byte, 127 counts as text, and
    // 128 is already a high byte.
    EXPECT_EQ(RtfCharClass[31], kRtfControl);
    EXPECT_EQ(RtfCharClass[127], kRtfText);
    EXPECT_EQ(RtfCharClass[128], kRtfHigh);
}
