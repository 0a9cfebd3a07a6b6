#pragma once

#include <cstdint>
#include <string>

// Numbers written as letters, Roman numerals, ordinal suffixes and words, as
// list numbering, page numbers and fields show them. A language is the
// primary language number of a language id (7 German, 9 English, 10 Spanish,
// 12 French ...). Word texts are 8-bit, in code page 1252.

// "A" .. "Z", then "AA", "BB" ...: the letter of (n - 1) mod 26, repeated
// (n - 1) div 26 + 1 times. Empty for 0 or less.
std::string NumberToLetters(int32_t number);

// Upper-case Roman numeral; one "M" per thousand. Empty for 0 or less.
std::string NumberToRoman(int32_t number);

// The value of an upper-case Roman numeral. Any other character (lower-case
// letters included), and a value beyond 32 bits, gives the default.
int32_t RomanToNumber(const std::string& text, int32_t defaultValue);

// The decimal number followed by the language's ordinal suffix ("112th",
// "22:a", "3.").
std::string OrdinalSuffix(int32_t number, int32_t language);

// Cardinal words for German, English, Spanish or French (any other language
// as English), first letter upper-cased: 21 "Twenty-one". Outside the range
// the words are defined for (negative numbers; German and Spanish above
// 99,999; French above 999,999) the decimal digits.
std::string NumberToWords(int32_t number, int32_t language);

// Ordinal words for the same languages, first letter upper-cased: 21
// "Twenty-first". Outside the range of the words the result of
// OrdinalSuffix.
std::string OrdinalToWords(int32_t number, int32_t language);

// Number styles of field switches and page numbers.
enum TNumberStyle : int32_t {
    kStyleArabic = 0,
    kStyleLowerLetters = 1,
    kStyleUpperLetters = 2,
    kStyleLowerRoman = 3,
    kStyleUpperRoman = 4,
};

// Number format codes of lists and note numbering.
enum TNumberFormat : int32_t {
    kFormatArabic = 0,
    kFormatUpperRoman = 1,
    kFormatLowerRoman = 2,
    kFormatUpperLetters = 3,
    kFormatLowerLetters = 4,
    kFormatOrdinal = 5,
    kFormatCardinalText = 6,
    kFormatOrdinalText = 7,
    kFormatSymbols = 9,
    kFormatLeadingZero = 22,
    kFormatBullet = 23,
    kFormatNone = 255,
};

// "*", dagger, double dagger, section sign (code page 1252).
constexpr char kNoteSymbols[4] = {'*', '\x86', '\x87', '\xA7'};

// Numbers as text.
std::string FormatNumberAs(int32_t number, int32_t style);
// Codes 0 to 4 as numbers; every other code as note symbols, which a number
// below 1 does not have (empty).
std::string FormatNumberByCode(int32_t number, int32_t formatCode);

// The text of a number in a list number format, in code page 1252: 0 digits,
// 1 and 2 upper and lower roman, 3 and 4 upper and lower letters, 22 digits
// with a leading zero below 10; 5 to 7 an ordinal, cardinal words or ordinal
// words in the language (a language id). Any other format gives no text.
std::string ListNumberText(int32_t number, int32_t format, int32_t language);
