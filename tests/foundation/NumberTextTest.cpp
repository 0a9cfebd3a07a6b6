/*
 * Checks the conversions of a number to letters, Roman numerals, ordinal forms and words against
 * tables of expected text, with Roman numerals also read back. Each test walks its own table, and
 * the expectations are non-fatal, so one wrong row doesn't hide the rows after it. The word tests
 * cover the numbers that have words in a language, and the last test takes numbers outside them,
 * where the results are built from digits. Accented letters are written as single bytes, so the
 * expected strings are not UTF-8.
 */
#include "foundation/text/NumberText.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace {
// Languages without a constant here appear in the tables as bare numbers.
constexpr int32_t kGerman = 7, kEnglish = 9, kSpanish = 10, kFrench = 12;
} // namespace

// Letters are repeated, not counted like spreadsheet columns: 28 is one full round of 26 plus 2,
// so it gives the second letter twice, "BB" and not "AB". 53 starts the third round and gives
// "AAA". Zero and negative numbers have no letter and give an empty string.
TEST(NumberTextTest, Letters) {
    struct Case { int32_t N; const char* Text; };
    for (const Case& c : std::vector<Case>{
             {0, ""}, {-5, ""}, {1, "A"}, {26, "Z"}, {27, "AA"}, {28, "BB"}, {52, "ZZ"},
             {53, "AAA"}}) {
        SCOPED_TRACE(c.N);
        EXPECT_EQ(NumberToLetters(c.N), c.Text);
    }
}

// 4000 gives "MMMM", so writing doesn't stop at 3999, the largest number in the usual notation.
TEST(NumberTextTest, RomanBothWays) {
    struct Case { int32_t N; const char* Text; };
    for (const Case& c : std::vector<Case>{
             {1, "I"}, {4, "IV"}, {9, "IX"}, {14, "XIV"}, {40, "XL"}, {90, "XC"},
             {400, "CD"}, {900, "CM"}, {1994, "MCMXCIV"}, {3888, "MMMDCCCLXXXVIII"},
             {4000, "MMMM"}}) {
        SCOPED_TRACE(c.N);
        EXPECT_EQ(NumberToRoman(c.N), c.Text);
        // -1 is the default for unreadable text. No row expects it, so a refused numeral can't
        // pass as a correct one.
        EXPECT_EQ(RomanToNumber(c.Text, -1), c.N);
    }
    // These stand outside the table because they can't all make the round trip: -3 gives an empty
    // string, which reads back as 0.
    EXPECT_EQ(NumberToRoman(0), "");
    EXPECT_EQ(NumberToRoman(-3), "");
}

// The reader accepts unusual orders of valid digits and refuses only foreign characters, for which
// it returns the caller's default. Empty text is not a failure: it gives 0, even though the
// default is -1.
TEST(NumberTextTest, RomanReading) {
    struct Case { const char* Text; int32_t N; const char* Why; };
    for (const Case& c : std::vector<Case>{
             {"mcm", -1, "lower case is no numeral"},
             {"MCMXCIV", 1994, "pairs of smaller before greater"},
             {"IIX", 10, "only a pair is subtracted: I + (X - I)"},
             {"XIIV", 15, "X + I + (V - I)"},
             {"VX", 5, "difference of the pair"},
             {"MX1", -1, "digit"},
             {"M M", -1, "blank"},
             {"", 0, "nothing to add"}}) {
        SCOPED_TRACE(c.Why);
        EXPECT_EQ(RomanToNumber(c.Text, -1), c.N);
    }
}

// 2,147,483 times 1000 is 2,147,483,000, which is 647 below the 32-bit maximum.
TEST(NumberTextTest, RomanBeyond32BitsGivesDefault) {
    // The sum of a long run of "M" must not overflow 32 bits.
    EXPECT_EQ(RomanToNumber(std::string(2'147'483, 'M'), -1), 2'147'483'000);
    // One more "M" would make 2,147,484,000, so the default comes back instead of a wrapped or
    // clamped sum.
    EXPECT_EQ(RomanToNumber(std::string(2'147'484, 'M'), -1), -1);
}

// The result holds the digits as well as the ending. In English the last two digits decide before
// the last one: 112 ends in 12 and takes "th", while 123 ends in 23 and takes "rd". Language 29
// has a similar exception: 22 gives "22:a", but 12 and 112 take ":e".
TEST(NumberTextTest, OrdinalSuffixes) {
    struct Case { int32_t N; int32_t Lang; const char* Text; };
    // A hex escape runs on for as long as hex digits follow. "\xE8h" ends after E8 because h is
    // not one, but a letter from a to f after such a byte needs a split literal.
    for (const Case& c : std::vector<Case>{
             {1, kEnglish, "1st"}, {2, kEnglish, "2nd"}, {3, kEnglish, "3rd"},
             {4, kEnglish, "4th"}, {11, kEnglish, "11th"}, {12, kEnglish, "12th"},
             {13, kEnglish, "13th"}, {21, kEnglish, "21st"}, {112, kEnglish, "112th"},
             {123, kEnglish, "123rd"}, {0, kEnglish, "0th"},
             {1, 3, "1."}, {2, 3, "2n"}, {3, 3, "3r"}, {4, 3, "4t"}, {14, 3, "14\xE8h"},
             {5, 3, "5\xE8"}, {21, 3, "21\xE8"},
             {7, 5, "7."}, {7, kGerman, "7."}, {7, 11, "7."}, {7, 20, "7."},
             {100, 6, "100ende"}, {101, 6, "101ste"}, {2, 6, "2nden"}, {3, 6, "3dje"},
             {4, 6, "4rde"}, {5, 6, "5te"}, {6, 6, "6te"}, {11, 6, "11te"}, {12, 6, "12te"},
             {30, 6, "30te"}, {7, 6, "7nde"}, {201, 6, "201ste"}, {31, 6, "31nde"},
             {3, kSpanish, "3\xBA"}, {3, 16, "3\xBA"}, {3, 22, "3\xBA"},
             {1, kFrench, "1er"}, {2, kFrench, "2e"}, {21, kFrench, "21e"},
             {8, 19, "8e"},
             {1, 29, "1:a"}, {22, 29, "22:a"}, {11, 29, "11:e"}, {12, 29, "12:e"},
             {3, 29, "3:e"}, {112, 29, "112:e"},
             {2, 25, "2nd"}}) {
        // The same number occurs under several languages, so the trace names both.
        SCOPED_TRACE(testing::Message() << c.N << " in language " << c.Lang);
        EXPECT_EQ(OrdinalSuffix(c.N, c.Lang), c.Text);
    }
}

// The ordinal changes just the last word, as in "Twenty-first". Groups of zeros are left out:
// 1,000,005 has no thousands and reads "One million five". INT32_MAX shows that English has words
// up to the top of the type.
TEST(NumberTextTest, EnglishWords) {
    struct Case { int32_t N; const char* Words; const char* Ordinal; };
    for (const Case& c : std::vector<Case>{
             {0, "Zero", "Zeroth"},
             {1, "One", "First"},
             {12, "Twelve", "Twelfth"},
             {21, "Twenty-one", "Twenty-first"},
             {40, "Fourty", "Fourtieth"},
             {99, "Ninety-nine", "Ninety-ninth"},
             {100, "One hundred", "One hundredth"},
             {105, "One hundred five", "One hundred fifth"},
             {342, "Three hundred fourty-two", "Three hundred fourty-second"},
             {1000, "One thousand", "One thousandth"},
             {1'000'000, "One million", "One millionth"},
             {1'000'005, "One million five", "One million fifth"},
             {20'013'000, "Twenty million thirteen thousand",
              "Twenty million thirteen thousandth"},
             {INT32_MAX,
              "Two billion one hundred fourty-seven million four hundred eighty-three "
              "thousand six hundred fourty-seven",
              "Two billion one hundred fourty-seven million four hundred eighty-three "
              "thousand six hundred fourty-seventh"}}) {
        SCOPED_TRACE(c.N);
        EXPECT_EQ(NumberToWords(c.N, kEnglish), c.Words);
        EXPECT_EQ(OrdinalToWords(c.N, kEnglish), c.Ordinal);
    }
    // 25 has no words of its own. The irregular "Third" shows that the ordinal takes the English
    // path too.
    EXPECT_EQ(NumberToWords(21, 25), "Twenty-one") << "other languages as English";
    EXPECT_EQ(OrdinalToWords(3, 25), "Third");
}

// A number is one unbroken word with one capital. In these rows the ordinal adds "te" from 5 to 17
// and "ste" from 21 up, with "Erste", "Dritte" and "Achte" as irregular forms. The last part
// decides, so 101 ends in "erste". 99,999 is the last number with words.
TEST(NumberTextTest, GermanWords) {
    struct Case { int32_t N; const char* Words; const char* Ordinal; };
    for (const Case& c : std::vector<Case>{
             {0, "Null", "Nullste"},
             {1, "Eins", "Erste"},
             {3, "Drei", "Dritte"},
             {5, "F\xFCnf", "F\xFCnfte"},
             {8, "Acht", "Achte"},
             {12, "Zw\xF6lf", "Zw\xF6lfte"},
             {17, "Sibzehn", "Sibzehnte"},
             {21, "Einsundzwanzig", "Einsundzwanzigste"},
             {30, "Drei\xDFig", "Drei\xDFigste"},
             {100, "Hundert", "Hundertste"},
             {101, "Hunderteins", "Hunderterste"},
             {200, "Zweihundert", "Zweihundertste"},
             {2500, "Zweitausendf\xFCnfhundert", "Zweitausendf\xFCnfhundertste"},
             {3000, "Dreitausend", "Dreitausendste"},
             {99'999, "Neunundneunzigtausendneunhundertneunundneunzig",
              "Neunundneunzigtausendneunhundertneunundneunzigste"}}) {
        SCOPED_TRACE(c.N);
        EXPECT_EQ(NumberToWords(c.N, kGerman), c.Words);
        EXPECT_EQ(OrdinalToWords(c.N, kGerman), c.Ordinal);
    }
}

// "y" joins tens and units from 31 on, while 29 is a single word. One thousand is plain "Mil", and
// the multiplier appears from "Dos mil" on.
TEST(NumberTextTest, SpanishWords) {
    struct Case { int32_t N; const char* Words; };
    for (const Case& c : std::vector<Case>{
             {0, "Cero"},
             {16, "Diecis\xE9is"},
             {29, "Veintinueve"},
             {30, "Treinta"},
             {31, "Treinta y uno"},
             {100, "Ciento"},
             {101, "Ciento uno"},
             {200, "Doscientos"},
             {1000, "Mil"},
             {1001, "Mil uno"},
             {2000, "Dos mil"},
             {21'345, "Veintiuno mil trescientos cuarenta y cinco"},
             {99'999, "Noventa y nueve mil nuevecientos noventa y nueve"}}) {
        SCOPED_TRACE(c.N);
        EXPECT_EQ(NumberToWords(c.N, kSpanish), c.Words);
        // This holds only for numbers that have words: 100,000 gives plain digits as the cardinal
        // but adds a sign for the ordinal.
        EXPECT_EQ(OrdinalToWords(c.N, kSpanish), c.Words) << "ordinals are the cardinals";
    }
}

// 70 and 90 have no words of their own and count on from 60 and 80: 71 is 60 and 11, 91 is 80 and
// 11. The ordinal adapts the last word before its ending: "Quatre" drops its e, "Cinq" gains a u
// and "Neuf" turns f into v. "Premier" stands for 1 alone, since 21 and 101 end in "uni\xE8me".
TEST(NumberTextTest, FrenchWords) {
    struct Case { int32_t N; const char* Words; const char* Ordinal; };
    for (const Case& c : std::vector<Case>{
             {0, "Z\xE9ro", "Z\xE9ro"},
             {1, "Un", "Premier"},
             {4, "Quatre", "Quatri\xE8me"},
             {5, "Cinq", "Cinqui\xE8me"},
             {9, "Neuf", "Neuvi\xE8me"},
             {11, "Onze", "Onzi\xE8me"},
             {21, "Vingt et un", "Vingt et uni\xE8me"},
             {22, "Vingt-deux", "Vingt-deuxi\xE8me"},
             {57, "Cinquante-sept", "Cinquante-septi\xE8me"},
             {60, "Soixante", "Soixanti\xE8me"},
             {61, "Soixante et un", "Soixante et uni\xE8me"},
             {70, "Soixante-dix", "Soixante-dixi\xE8me"},
             {71, "Soixante et onze", "Soixante et onzi\xE8me"},
             {72, "Soixante-douze", "Soixante-douzi\xE8me"},
             {80, "Quatre-vingts", "Quatre-vingtsi\xE8me"},
             {81, "Quatre-vingt-un", "Quatre-vingt-uni\xE8me"},
             {91, "Quatre-vingt-onze", "Quatre-vingt-onzi\xE8me"},
             {100, "Cent", "Centi\xE8me"},
             {101, "Cent un", "Cent uni\xE8me"},
             {200, "Deux cent", "Deux centi\xE8me"},
             {1000, "Mille", "Milli\xE8me"},
             {2005, "Deux mille cinq", "Deux mille cinqui\xE8me"},
             {999'999, "Neuf cent quatre-vingt-dix-neuf mille neuf cent quatre-vingt-dix-neuf",
              "Neuf cent quatre-vingt-dix-neuf mille neuf cent quatre-vingt-dix-neuvi\xE8me"}}) {
        SCOPED_TRACE(c.N);
        EXPECT_EQ(NumberToWords(c.N, kFrench), c.Words);
        EXPECT_EQ(OrdinalToWords(c.N, kFrench), c.Ordinal);
    }
}

TEST(NumberTextTest, BeyondTheWordsGivesDigits) {
    // No word table is read out of range: outside the defined numbers the
    // cardinal is the decimal number and the ordinal its suffix form.
    struct Case { int32_t N; int32_t Lang; const char* Words; const char* Ordinal; };
    // The German and French rows start one above the largest number with words. English has no
    // such upper limit, so only a negative number leaves its range. INT32_MIN has no positive
    // counterpart in 32 bits, so its digits can't come from simply negating it.
    for (const Case& c : std::vector<Case>{
             {100'000, kGerman, "100000", "100000."},
             {100'000, kSpanish, "100000", "100000\xBA"},
             {1'000'000, kFrench, "1000000", "1000000e"},
             {-1, kEnglish, "-1", "-1th"},
             {INT32_MIN, kFrench, "-2147483648", "-2147483648e"},
             {-42, kGerman, "-42", "-42."}}) {
        SCOPED_TRACE(testing::Message() << c.N << " in language " << c.Lang);
        EXPECT_EQ(NumberToWords(c.N, c.Lang), c.Words);
        EXPECT_EQ(OrdinalToWords(c.N, c.Lang), c.Ordinal);
    }
}
