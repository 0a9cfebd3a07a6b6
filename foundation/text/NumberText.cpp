/*
 * Writes numbers as letters, Roman numerals, note symbols, words or digits with an ordinal ending,
 * and reads Roman numerals back. The word functions build a lower-case cardinal from small tables,
 * group by group; German, English and French ordinals then rework its end, and the first letter is
 * capitalized last. Numbers the tables cannot serve are turned away before a table is indexed.
 * Languages are primary language numbers, except in ListNumberText, which takes a full language id
 * and reduces it. Accented letters are single Latin-1 bytes, not UTF-8.
 */
#include "foundation/text/NumberText.h"

#include "foundation/text/LanguageTags.h"
#include "foundation/text/TextUtils.h"

#include "foundation/text/TextUtils.h"

#include <array>
#include <string_view>

namespace {

// These are the values PrimaryLanguage yields. A full id such as 0x0407 matches none of them and
// would get the English words and endings.
constexpr int32_t kCatalan = 3;
constexpr int32_t kCzech = 5;
constexpr int32_t kDanish = 6;
constexpr int32_t kGerman = 7;
constexpr int32_t kSpanish = 10;
constexpr int32_t kFinnish = 11;
constexpr int32_t kFrench = 12;
constexpr int32_t kItalian = 16;
constexpr int32_t kDutch = 19;
constexpr int32_t kNorwegian = 20;
constexpr int32_t kPortuguese = 22;
constexpr int32_t kSwedish = 29;

// Largest numbers the German, Spanish and French words are defined for: their
// thousands are written with the words of a smaller group.
constexpr int32_t kMaxGermanSpanish = 99'999;
// French thousands are written by FrenchBelow1000, so they may run up to 999.
constexpr int32_t kMaxFrench = 999'999;

// Indexed by the number itself. A \x escape takes in every hexadecimal digit behind it, so an
// accented byte followed by a letter from a to f would need a split literal.
constexpr std::array<const char*, 20> kGermanUnits = {
    "null", "eins", "zwei", "drei", "vier", "f\xFCnf", "sechs", "sieben", "acht", "neun",
    "zehn", "elf", "zw\xF6lf", "dreizehn", "vierzehn", "f\xFCnfzehn", "sechzehn", "sibzehn",
    "achtzehn", "neunzehn"};
// Indexed by the tens digit minus 2.
constexpr std::array<const char*, 8> kGermanTens = {
    "zwanzig", "drei\xDFig", "vierzig", "f\xFCnfzig", "sechzig", "siebzig", "achtzig",
    "neunzig"};

constexpr std::array<const char*, 20> kEnglishUnits = {
    "zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine",
    "ten", "eleven", "twelve", "thirteen", "fourteen", "fifteen", "sixteen", "seventeen",
    "eighteen", "nineteen"};
constexpr std::array<const char*, 8> kEnglishTens = {
    "twenty", "thirty", "fourty", "fifty", "sixty", "seventy", "eighty", "ninety"};

// Reaches 29 because the twenties are single words; from 30 on, tens and units are joined with
// "y".
constexpr std::array<const char*, 30> kSpanishUnits = {
    "cero", "uno", "dos", "tres", "cuatro", "cinco", "seis", "siete", "ocho", "nueve",
    "diez", "once", "doce", "trece", "catorce", "quince", "diecis\xE9is", "diecisiete",
    "dieciocho", "diecinueve", "veinte", "veintiuno", "veintid\xF3s", "veintitr\xE9s",
    "veinticuatro", "veinticinco", "veintis\xE9is", "veintisiete", "veintiocho",
    "veintinueve"};
// Indexed by the tens digit minus 3.
constexpr std::array<const char*, 7> kSpanishTens = {
    "treinta", "cuarenta", "cincuenta", "sesenta", "setenta", "ochenta", "noventa"};

// Runs to 19 because 70 to 79 and 90 to 99 are written as sixty or eighty plus 10 to 19.
constexpr std::array<const char*, 20> kFrenchUnits = {
    "z\xE9ro", "un", "deux", "trois", "quatre", "cinq", "six", "sept", "huit", "neuf",
    "dix", "onze", "douze", "treize", "quatorze", "quinze", "seize", "dix-sept",
    "dix-huit", "dix-neuf"};
// 20 to 59, indexed by the tens digit minus 2.
constexpr std::array<const char*, 4> kFrenchTens = {"vingt", "trente", "quarante",
                                                    "cinquante"};

// From has to be spelled as the cardinal tables spell it, or the rule does not apply.
struct TEnding {
    std::string_view From, To;
};

// Tried in this order on the end of the cardinal words.
constexpr std::array<TEnding, 7> kGermanOrdinalEndings = {{
    {"null", "nullste"},
    {"eins", "erste"},
    {"drei", "dritte"},
    {"acht", "achte"},
    {"ig", "igste"},
    {"hundert", "hundertste"},
    {"tausend", "tausendste"},
}};

// Compared with the whole last word, not just its ending; a word not listed takes "th". "eight" is
// listed because adding "th" would double its "t".
constexpr std::array<TEnding, 15> kEnglishOrdinalWords = {{
    {"one", "first"},        {"two", "second"},       {"three", "third"},
    {"five", "fifth"},       {"eight", "eighth"},     {"nine", "ninth"},
    {"twelve", "twelfth"},   {"twenty", "twentieth"}, {"thirty", "thirtieth"},
    {"fourty", "fourtieth"}, {"fifty", "fiftieth"},   {"sixty", "sixtieth"},
    {"seventy", "seventieth"}, {"eighty", "eightieth"}, {"ninety", "ninetieth"},
}};

bool EndsWith(const std::string& text, std::string_view end) {
    return text.size() >= end.size() &&
           std::string_view(text).substr(text.size() - end.size()) == end;
}

char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string CapitalizeFirst(std::string text) {
    if (!text.empty())
        text[0] = AsciiUpper(text[0]);
    return text;
}

// The words are defined for these numbers only; everything else is written
// in digits so that no table is read out of range.
bool HasWords(int32_t number, int32_t language) {
    if (number < 0)
        return false;
    if (language == kGerman || language == kSpanish)
        return number <= kMaxGermanSpanish;
    if (language == kFrench)
        return number <= kMaxFrench;
    // The remaining languages use the English words, whose groups reach up to INT32_MAX.
    return true;
}

// English ----------------------------------------------------------------

std::string EnglishBelow1000(int32_t n) {
    std::string text;
    if (n >= 100) {
        text = kEnglishUnits[n / 100];
        text += " hundred";
    }
    int32_t rest = n % 100;
    // Ends "three hundred" without a "zero" behind it. With n = 0 the text is still empty and
    // "zero" would be written, which is why EnglishCardinal skips its zero groups.
    if (rest == 0 && !text.empty())
        return text;
    if (!text.empty())
        text += ' ';
    if (rest < 20) {
        text += kEnglishUnits[rest];
    } else {
        // The tens table starts at twenty: 25 uses index 2 - 2 = 0 and unit 5, giving
        // "twenty-five".
        text += kEnglishTens[rest / 10 - 2];
        if (rest % 10 != 0) {
            text += '-';
            text += kEnglishUnits[rest % 10];
        }
    }
    return text;
}

std::string EnglishCardinal(int32_t number) {
    if (number == 0)
        return kEnglishUnits[0];
    struct TGroup {
        int32_t Value;
        const char* Name;
    };
    // 1,002,015 splits into 0, 1, 2 and 15 and gives "one million two thousand fifteen". The
    // billions need no remainder, since an int32_t holds at most 2 of them.
    const TGroup groups[] = {
        {number / 1'000'000'000, " billion"},
        {number / 1'000'000 % 1000, " million"},
        {number / 1000 % 1000, " thousand"},
        {number % 1000, ""},
    };
    std::string text;
    for (const TGroup& g : groups) {
        if (g.Value == 0)
            continue;
        if (!text.empty())
            text += ' ';
        text += EnglishBelow1000(g.Value);
        text += g.Name;
    }
    return text;
}

// German -----------------------------------------------------------------

std::string GermanBelow100(int32_t n) {
    if (n < 20)
        return kGermanUnits[n];
    std::string text;
    // Units come before tens: 42 is "zwei" + "und" + "vierzig". n must stay below 100, or the tens
    // index leaves its table.
    if (n % 10 != 0) {
        text = kGermanUnits[n % 10];
        text += "und";
    }
    text += kGermanTens[n / 10 - 2];
    return text;
}

std::string GermanCardinal(int32_t number) {
    if (number == 0)
        return kGermanUnits[0];
    std::string text;
    // The parts are joined without blanks: 3242 gives 3 thousands, 2 hundreds and a rest of 42,
    // "dreitausendzweihundertzweiundvierzig". HasWords has already limited the thousands to 99.
    if (int32_t thousands = number / 1000; thousands != 0) {
        text += GermanBelow100(thousands);
        text += "tausend";
    }
    if (int32_t hundreds = number / 100 % 10; hundreds != 0) {
        if (hundreds > 1)
            text += kGermanUnits[hundreds];
        text += "hundert";
    }
    if (int32_t rest = number % 100; rest != 0)
        text += GermanBelow100(rest);
    return text;
}

// Spanish ----------------------------------------------------------------

std::string SpanishBelow100(int32_t n) {
    if (n < 30)
        return kSpanishUnits[n];
    // For 45 the index is 4 - 3 = 1, "cuarenta", and the unit follows as " y cinco".
    std::string text = kSpanishTens[n / 10 - 3];
    if (n % 10 != 0) {
        text += " y ";
        text += kSpanishUnits[n % 10];
    }
    return text;
}

// Puts a blank between words but none in front, so callers need not know whether an earlier part
// was left out.
void AppendWord(std::string& text, const std::string& word) {
    if (!text.empty())
        text += ' ';
    text += word;
}

std::string SpanishCardinal(int32_t number) {
    if (number == 0)
        return kSpanishUnits[0];
    std::string text;
    if (int32_t thousands = number / 1000; thousands != 0) {
        // 1000 is "mil" alone, 2000 is "dos mil".
        if (thousands > 1)
            text = SpanishBelow100(thousands);
        AppendWord(text, "mil");
    }
    if (int32_t hundreds = number / 100 % 10; hundreds != 0)
        AppendWord(text, hundreds == 1 ? std::string("ciento")
                                       : std::string(kSpanishUnits[hundreds]) + "cientos");
    if (int32_t rest = number % 100; rest != 0)
        AppendWord(text, SpanishBelow100(rest));
    return text;
}

// French -----------------------------------------------------------------

std::string FrenchBelow100(int32_t n) {
    if (n < 20)
        return kFrenchUnits[n];
    if (n < 60) {
        std::string text = kFrenchTens[n / 10 - 2];
        if (n % 10 == 1)
            text += " et un";
        else if (n % 10 != 0)
            text += std::string("-") + kFrenchUnits[n % 10];
        return text;
    }
    if (n < 80) {
        std::string text = "soixante";
        // Seventy is counted on from sixty: 75 has r = 15, "soixante-quinze". 71 has r = 11 and
        // takes "et" as 61 does: "soixante et onze".
        int32_t r = n - 60;
        if (r == 1 || r == 11)
            text += std::string(" et ") + kFrenchUnits[r];
        else if (r != 0)
            text += std::string("-") + kFrenchUnits[r];
        return text;
    }
    if (n == 80)
        return "quatre-vingts";
    // 81 to 99 count on from eighty with a hyphen and without "et": 91 uses unit 11,
    // "quatre-vingt-onze". The "s" belongs to 80 alone.
    return std::string("quatre-vingt-") + kFrenchUnits[n - 80];
}

std::string FrenchBelow1000(int32_t n) {
    std::string text;
    // 100 to 199 begin with "cent" alone, without a unit. Zero gives empty text, which
    // FrenchCardinal avoids asking for.
    if (n >= 200) {
        text = kFrenchUnits[n / 100];
        text += " cent";
    } else if (n >= 100) {
        text = "cent";
    }
    if (int32_t rest = n % 100; rest != 0)
        AppendWord(text, FrenchBelow100(rest));
    return text;
}

std::string FrenchCardinal(int32_t number) {
    if (number == 0)
        return kFrenchUnits[0];
    std::string text;
    if (number >= 1000) {
        // One thousand is "mille" alone; 2005 is "deux mille cinq".
        if (int32_t thousands = number / 1000; thousands != 1)
            text = FrenchBelow1000(thousands);
        AppendWord(text, "mille");
    }
    if (int32_t rest = number % 1000; rest != 0)
        AppendWord(text, FrenchBelow1000(rest));
    return text;
}

// Ordinals ---------------------------------------------------------------

std::string GermanOrdinal(int32_t number) {
    std::string text = GermanCardinal(number);
    // The first ending that fits wins: 28, "achtundzwanzig", ends in "ig" and becomes
    // "achtundzwanzigste", while 8 becomes "achte". Words with no listed ending take "te", as in
    // "vierte".
    for (const TEnding& e : kGermanOrdinalEndings) {
        if (EndsWith(text, e.From)) {
            text.replace(text.size() - e.From.size(), e.From.size(), e.To);
            return text;
        }
    }
    return text + "te";
}

std::string EnglishOrdinal(int32_t number) {
    std::string text = EnglishCardinal(number);
    // The last word is the trailing run of letters: after a blank or a "-".
    size_t start = text.size();
    // The blank (32) and "-" (45) lie below the letters, which start at 65, so one comparison
    // finds the word break. For 21 the last word is "one", which gives "twenty-first".
    while (start > 0 && static_cast<unsigned char>(text[start - 1]) > 64)
        --start;
    std::string last = text.substr(start);
    if (!last.empty())
        last[0] = LowerAscii(last[0]);
    for (const TEnding& e : kEnglishOrdinalWords) {
        if (last == e.From)
            return text.substr(0, start) + std::string(e.To);
    }
    return text + "th";
}

std::string FrenchOrdinal(int32_t number) {
    if (number == 0)
        return kFrenchUnits[0];
    // Only 1 itself is "premier"; 21 goes through the rules below and ends in "uni\xE8me".
    if (number == 1)
        return "premier";
    std::string text = FrenchCardinal(number);
    // Adjusts the stem to the ending: "quatre" drops its "e", "neuf" becomes "neuv" and "cinq"
    // gains a "u".
    if (text.back() == 'e')
        text.pop_back();
    else if (text.back() == 'f')
        text.back() = 'v';
    else if (text.back() == 'q')
        text += 'u';
    return text + "i\xE8me";
}

} // namespace

std::string NumberToLetters(int32_t number) {
    if (number <= 0)
        return {};
    // Letters repeat instead of combining: 26 is "Z", 27 "AA", 53 "AAA". For 28 the letter is 27 %
    // 26 = 1, "B", and the length 27 / 26 + 1 = 2, so "BB".
    char letter = static_cast<char>('A' + (number - 1) % 26);
    return std::string(static_cast<size_t>((number - 1) / 26 + 1), letter);
}

std::string NumberToRoman(int32_t number) {
    if (number <= 0)
        return {};
    // One digit: nine, five and up to three ones, four, or up to three ones.
    auto digit = [](std::string& text, int32_t d, char one, char five, char ten) {
        if (d == 9) {
            text += one;
            text += ten;
        } else if (d >= 5) {
            text += five;
            text.append(static_cast<size_t>(d - 5), one);
        } else if (d == 4) {
            text += one;
            text += five;
        } else {
            text.append(static_cast<size_t>(d), one);
        }
    };
    // There is no sign above "M", so it repeats without a limit: 4000 is "MMMM". 1994 gives "M"
    // and then the digits 9, 9 and 4 as "CM", "XC" and "IV".
    std::string text(static_cast<size_t>(number / 1000), 'M');
    digit(text, number / 100 % 10, 'C', 'D', 'M');
    digit(text, number / 10 % 10, 'X', 'L', 'C');
    digit(text, number % 10, 'I', 'V', 'X');
    return text;
}

// Reads capital letters only and does not ask for a well-formed numeral: "IC" gives 99. Any other
// character gives defaultValue, but empty text gives 0.
int32_t RomanToNumber(const std::string& text, int32_t defaultValue) {
    auto value = [](char c) -> int64_t {
        switch (c) {
        case 'I': return 1;
        case 'V': return 5;
        case 'X': return 10;
        case 'L': return 50;
        case 'C': return 100;
        case 'D': return 500;
        case 'M': return 1000;
        default: return 0;
        }
    };
    // Summed in 64 bits: a long run of "M" must not overflow the result.
    int64_t total = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        int64_t v = value(text[i]);
        if (v == 0)
            return defaultValue;
        if (i + 1 < text.size()) {
            // A sign before a larger one is subtracted from it and both are used up, hence the
            // extra step of i. "XIV" adds 10, then 5 - 1 = 4, and gives 14.
            int64_t next = value(text[i + 1]);
            if (next == 0)
                return defaultValue;
            if (next > v) {
                v = next - v;
                ++i;
            }
        }
        total += v;
        if (total > INT32_MAX)
            return defaultValue;
    }
    return static_cast<int32_t>(total);
}

std::string OrdinalSuffix(int32_t number, int32_t language) {
    std::string text = std::to_string(number);
    // The remainder keeps the sign of the number, so a negative number does not match the endings
    // for 1, 2 or 3: -1 gives "-1th" in the default case.
    int32_t lastDigit = number % 10;
    int32_t lastTwo = number % 100;
    switch (language) {
    case kCatalan:
        // Catalan goes by the whole number, so 21 takes the general ending. Danish below goes by
        // the last two digits, so 101 ends as 1 does.
        switch (number) {
        case 1: return text + ".";
        case 2: return text + "n";
        case 3: return text + "r";
        case 4: return text + "t";
        case 14: return text + "\xE8h";
        default: return text + "\xE8";
        }
    case kCzech:
    case kGerman:
    case kFinnish:
    case kNorwegian:
        return text + ".";
    case kDanish:
        switch (lastTwo) {
        case 0: return text + "ende";
        case 1: return text + "ste";
        case 2: return text + "nden";
        case 3: return text + "dje";
        case 4: return text + "rde";
        case 5: case 6: case 11: case 12: case 30: return text + "te";
        default: return text + "nde";
        }
    case kSpanish:
    case kItalian:
    case kPortuguese:
        return text + "\xBA";
    case kFrench:
        return text + (number == 1 ? "er" : "e");
    case kDutch:
        return text + "e";
    case kSwedish:
        // A final 1 or 2 takes ":a" except in 11 and 12: "21:a" but "11:e".
        return text + ((lastDigit == 1 || lastDigit == 2) && lastTwo != 11 && lastTwo != 12
                           ? ":a"
                           : ":e");
    default:
        // Languages without a case of their own get the English endings. 11 to 13 are ruled out by
        // the last two digits: "21st" but "111th".
        if (lastTwo != 11 && lastTwo != 12 && lastTwo != 13) {
            if (lastDigit == 1)
                return text + "st";
            if (lastDigit == 2)
                return text + "nd";
            if (lastDigit == 3)
                return text + "rd";
        }
        return text + "th";
    }
}

std::string NumberToWords(int32_t number, int32_t language) {
    // The cardinal functions index their tables unchecked, so this test has to come first.
    if (!HasWords(number, language))
        return std::to_string(number);
    switch (language) {
    case kGerman: return CapitalizeFirst(GermanCardinal(number));
    case kSpanish: return CapitalizeFirst(SpanishCardinal(number));
    case kFrench: return CapitalizeFirst(FrenchCardinal(number));
    default: return CapitalizeFirst(EnglishCardinal(number));
    }
}

std::string OrdinalToWords(int32_t number, int32_t language) {
    // Outside the range of the words, the digits take the language's short ending: 100000 in
    // German gives "100000.".
    if (!HasWords(number, language))
        return OrdinalSuffix(number, language);
    switch (language) {
    case kGerman: return CapitalizeFirst(GermanOrdinal(number));
    case kSpanish: return CapitalizeFirst(SpanishCardinal(number));
    case kFrench: return CapitalizeFirst(FrenchOrdinal(number));
    default: return CapitalizeFirst(EnglishOrdinal(number));
    }
}

std::string FormatNumberAs(int32_t number, int32_t style) {
    // Numbers below 1 give empty text in the letter and Roman styles, but digits in the default
    // one.
    switch (style) {
    case kStyleLowerLetters: return LowerAscii(NumberToLetters(number));
    case kStyleUpperLetters: return NumberToLetters(number);
    case kStyleLowerRoman: return LowerAscii(NumberToRoman(number));
    case kStyleUpperRoman: return NumberToRoman(number);
    default: return std::to_string(number);
    }
}

std::string FormatNumberByCode(int32_t number, int32_t formatCode) {
    // A code not listed here selects the note symbols below instead of digits.
    switch (formatCode) {
    case kFormatArabic: return FormatNumberAs(number, kStyleArabic);
    case kFormatUpperRoman: return FormatNumberAs(number, kStyleUpperRoman);
    case kFormatLowerRoman: return FormatNumberAs(number, kStyleLowerRoman);
    case kFormatUpperLetters: return FormatNumberAs(number, kStyleUpperLetters);
    case kFormatLowerLetters: return FormatNumberAs(number, kStyleLowerLetters);
    default: break;
    }
    // Symbols count from 1: "*", dagger, double dagger, section sign, then
    // doubled, and so on. Below 1 there is no symbol to pick.
    if (number < 1)
        return {};
    // For 6 this is 5 / 4 + 1 = 2 repeats of the symbol at index 5 % 4 = 1: the second symbol,
    // doubled.
    const int32_t repeats = (number - 1) / 4 + 1;
    return std::string(static_cast<size_t>(repeats), kNoteSymbols[(number - 1) % 4]);
}

std::string ListNumberText(int32_t number, int32_t format, int32_t language) {
    // Unlike in FormatNumberByCode, an unknown format gives empty text, not symbols.
    switch (format) {
    case kFormatArabic: return std::to_string(number);
    case kFormatUpperRoman: return NumberToRoman(number);
    case kFormatLowerRoman: return LowerAscii(NumberToRoman(number));
    case kFormatUpperLetters: return NumberToLetters(number);
    case kFormatLowerLetters: return LowerAscii(NumberToLetters(number));
    // The zero goes before a digit, never before a minus sign.
    case kFormatLeadingZero: return (number >= 0 && number <= 9 ? "0" : "") + std::to_string(number);
    // The language arrives as a full id and is masked for the functions above: 0x0407 & 0x3FF = 7,
    // German.
    case kFormatOrdinal: return OrdinalSuffix(number, PrimaryLanguage(language));
    case kFormatCardinalText: return NumberToWords(number, PrimaryLanguage(language));
    case kFormatOrdinalText: return OrdinalToWords(number, PrimaryLanguage(language));
    default: return {};
    }
}
