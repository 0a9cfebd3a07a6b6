/*
 * Relates language ids, Windows code pages and font charsets, and converts text between UTF-16 and
 * 8-bit code pages. A language id is first normalised, then looked up by full id and by primary
 * language; the page found leads to a charset through one table that is read in both directions. A
 * separate path cuts UTF-16 text into runs of one code page each and writes one byte per unit, so
 * that positions in the text and in the bytes agree. UserCharset and UserCodePage are the shared
 * fallbacks, and InitUserCodePage has to run before they reflect the user's locale.
 */
#include "foundation/text/CodePages.h"

#include "foundation/text/LanguageTags.h"
#include "foundation/text/TextUtils.h"
#include "platform/CodePage.h"
#include "platform/Locale.h"

#include <algorithm>
#include <cstring>
#include <cctype>
#include <iterator>

uint8_t UserCharset = kAnsiCharset;
uint32_t UserCodePage = 1252;

namespace {

// Read only by CodePageForChar, but through it the setting also moves the run boundaries of
// WideToAnsiRuns.
bool g_runSplitting = false;

struct TIdCodePage {
    int32_t Id; // a full language id, or a primary language below 0x400
    // 0 marks a language without a code page. In the full-id table it also ends the search: 0x0850
    // gives 0, although its primary language 0x50 would give 1251.
    uint32_t CodePage;
};

// Ids whose sub-language changes the script come first; the rest go by
// primary language. Languages absent here are written only in Unicode.
const TIdCodePage kFullIdCodePages[] = {
    {0x0804, 936}, {0x1004, 936}, {0x0004, 936},                 // Chinese, simplified
    {0x0404, 950}, {0x0C04, 950}, {0x1404, 950}, {0x7C04, 950},  // Chinese, traditional
    {0x041A, 1250}, {0x101A, 1250},                              // Croatian
    {0x081A, 1250}, {0x181A, 1250}, {0x241A, 1250}, {0x2C1A, 1250}, {0x141A, 1250}, // Latin
    {0x0C1A, 1251}, {0x1C1A, 1251}, {0x281A, 1251}, {0x301A, 1251}, {0x201A, 1251}, // Cyrillic
    {0x042C, 1254}, {0x082C, 1251},                              // Azeri
    {0x0443, 1254}, {0x0843, 1251},                              // Uzbek
    {0x0450, 1251}, {0x0850, 0},                                 // Mongolian
    {0x045D, 0}, {0x085D, 1252},                                 // Inuktitut
    {0x085F, 1252},                                              // Tamazight, Latin
    {0x0846, 1256},                                              // Punjabi, Arabic script
    {0x0859, 1256},                                              // Sindhi, Arabic script
};

const TIdCodePage kPrimaryCodePages[] = {
    {0x01, 1256}, {0x02, 1251}, {0x03, 1252}, {0x04, 936},  {0x05, 1250}, {0x06, 1252},
    {0x07, 1252}, {0x08, 1253}, {0x09, 1252}, {0x0A, 1252}, {0x0B, 1252}, {0x0C, 1252},
    {0x0D, 1255}, {0x0E, 1250}, {0x0F, 1252}, {0x10, 1252}, {0x11, 932},  {0x12, 949},
    {0x13, 1252}, {0x14, 1252}, {0x15, 1250}, {0x16, 1252}, {0x17, 1252}, {0x18, 1250},
    {0x19, 1251}, {0x1A, 1250}, {0x1B, 1250}, {0x1C, 1250}, {0x1D, 1252}, {0x1E, 874},
    {0x1F, 1254}, {0x20, 1256}, {0x21, 1252}, {0x22, 1251}, {0x23, 1251}, {0x24, 1250},
    {0x25, 1257}, {0x26, 1257}, {0x27, 1257}, {0x28, 1251}, {0x29, 1256}, {0x2A, 1258},
    {0x2C, 1254}, {0x2D, 1252}, {0x2E, 1252}, {0x2F, 1251}, {0x32, 1252}, {0x34, 1252},
    {0x35, 1252}, {0x36, 1252}, {0x38, 1252}, {0x3B, 1252}, {0x3C, 1252}, {0x3E, 1252},
    {0x3F, 1251}, {0x40, 1251}, {0x41, 1252}, {0x42, 1250}, {0x43, 1254}, {0x44, 1251},
    {0x50, 1251}, {0x52, 1252}, {0x56, 1252}, {0x62, 1252}, {0x64, 1252}, {0x68, 1252},
    {0x6A, 1252}, {0x6B, 1252}, {0x6C, 1252}, {0x6D, 1251}, {0x6E, 1252}, {0x6F, 1252},
    {0x70, 1252}, {0x7A, 1252}, {0x7C, 1252}, {0x7E, 1252}, {0x7F, 1252}, {0x80, 1256},
    {0x82, 1252}, {0x83, 1252}, {0x84, 1252}, {0x85, 1251}, {0x87, 1252}, {0x88, 1252},
    {0x8C, 1256}, {0x91, 1252},
};

struct TCharsetCodePage {
    uint8_t Charset;
    uint32_t CodePage;
};

// Searched from the top by page and by charset, so row order matters where a value repeats: 437
// and 850 both give kOemCharset, but kOemCharset gives back 437.
const TCharsetCodePage kCharsets[] = {
    {kAnsiCharset, 1252},        {kEastEuropeCharset, 1250}, {kRussianCharset, 1251},
    {kGreekCharset, 1253},       {kTurkishCharset, 1254},    {kHebrewCharset, 1255},
    {kArabicCharset, 1256},      {kBalticCharset, 1257},     {kVietnameseCharset, 1258},
    {kThaiCharset, 874},         {kShiftJisCharset, 932},    {kGb2312Charset, 936},
    {kHangulCharset, 949},       {kChineseBig5Charset, 950}, {kJohabCharset, 1361},
    {kMacCharset, 10000},        {kSymbolCharset, 42},       {kOemCharset, 437},
    {kOemCharset, 850},
};

// On failure charset is left as it was, so callers preset it, reset it or ignore it.
bool TranslateCodePage(uint32_t codePage, uint8_t& charset) {
    for (const auto& row : kCharsets)
        if (row.CodePage == codePage) {
            charset = row.Charset;
            return true;
        }
    return false;
}

int32_t ResolveLcid(int32_t lcid) {
    int32_t id = lcid & 0xFFFF; // the sort id above does not change the language
    // These ids name no language themselves: neutral, user default and system default. All three
    // become the user's language.
    if (id == 0 || id == 0x0400 || id == 0x0800)
        return UserDefaultLangId();
    return id;
}

// The code page of the system, which Windows keeps apart from the user's; here
// both come from the one locale.
uint32_t SystemCodePage() {
    // A user language without a code page gives 0 here, which TranslateCodePage could not match;
    // 1252 stands in.
    uint32_t codePage = LocaleAnsiCodePage(UserDefaultLangId());
    return codePage ? codePage : 1252;
}

struct TCharRange {
    // Both ends belong to the range.
    char16_t First, Last;
    uint32_t CodePage;
};

// Sorted by first character; the ranges do not overlap.
constexpr TCharRange kCharCodePages[] = {
    {0x0000, 0x00FF, 1252}, {0x0100, 0x0101, 1257}, {0x0102, 0x0107, 1250},
    {0x010C, 0x010F, 1250}, {0x0110, 0x0110, 1252}, {0x0111, 0x0111, 1250},
    {0x0112, 0x0113, 1257}, {0x0116, 0x0117, 1257}, {0x0118, 0x011B, 1250},
    {0x011E, 0x011F, 1254}, {0x0122, 0x0123, 1257}, {0x012A, 0x012B, 1257},
    {0x012E, 0x012F, 1257}, {0x0130, 0x0131, 1254}, {0x0136, 0x0137, 1257},
    {0x0139, 0x013A, 1250}, {0x013B, 0x013C, 1257}, {0x013D, 0x013E, 1250},
    {0x0141, 0x0144, 1250}, {0x0145, 0x0146, 1257}, {0x0147, 0x0148, 1250},
    {0x014C, 0x014D, 1257}, {0x0150, 0x0151, 1250}, {0x0152, 0x0153, 1252},
    {0x0154, 0x0155, 1250}, {0x0156, 0x0157, 1257}, {0x0158, 0x015B, 1250},
    {0x015E, 0x015F, 1250}, {0x0160, 0x0161, 1252}, {0x0162, 0x0165, 1250},
    {0x016A, 0x016B, 1257}, {0x016E, 0x0171, 1250}, {0x0172, 0x0173, 1257},
    {0x0178, 0x0178, 1252}, {0x0179, 0x017C, 1250}, {0x017D, 0x017E, 1252},
    {0x0189, 0x0189, 1252}, {0x0191, 0x0192, 1252}, {0x02BB, 0x02BB, 1250},
    {0x02C6, 0x02C6, 1252}, {0x02C7, 0x02C7, 1250}, {0x02C9, 0x02CA, 1252},
    {0x02D8, 0x02D9, 1250}, {0x02DA, 0x02DA, 1252}, {0x02DB, 0x02DB, 1250},
    {0x02DC, 0x02DC, 1252}, {0x02DD, 0x02DD, 1250}, {0x0301, 0x0301, 1252},
    {0x0303, 0x0303, 1254}, {0x0304, 0x0305, 1252}, {0x0306, 0x0307, 1250},
    {0x0308, 0x0308, 1252}, {0x030A, 0x030A, 1252}, {0x030C, 0x030C, 1250},
    {0x030D, 0x030D, 1253}, {0x030E, 0x030E, 1254}, {0x0327, 0x0327, 1252},
    {0x0384, 0x0386, 1253}, {0x0388, 0x038A, 1253}, {0x038C, 0x038C, 1253},
    {0x038E, 0x03CE, 1253}, {0x0401, 0x040C, 1251}, {0x040E, 0x044F, 1251},
    {0x0451, 0x045C, 1251}, {0x045E, 0x045F, 1251}, {0x0490, 0x0491, 1251},
    {0x05B0, 0x05C3, 1255}, {0x05D0, 0x05EA, 1255}, {0x05F0, 0x05F4, 1255},
    {0x060C, 0x060C, 1256}, {0x061B, 0x061B, 1256}, {0x061F, 0x061F, 1256},
    {0x0621, 0x063A, 1256}, {0x0640, 0x0652, 1256}, {0x0679, 0x0679, 1256},
    {0x067E, 0x067E, 1256}, {0x0686, 0x0686, 1256}, {0x0688, 0x0688, 1256},
    {0x0691, 0x0691, 1256}, {0x0698, 0x0698, 1256}, {0x06A9, 0x06A9, 1256},
    {0x06AF, 0x06AF, 1256}, {0x06BA, 0x06BA, 1256}, {0x06BE, 0x06BE, 1256},
    {0x06C1, 0x06C1, 1256}, {0x06CC, 0x06CC, 1256}, {0x06D2, 0x06D2, 1256},
    {0x2018, 0x2019, 1252}, {0x201C, 0x201E, 1252}, {0x2026, 0x2026, 1252},
    {0x20AC, 0x20AC, 1252},
};

// One byte per character at the character's own position. A page that needs
// two bytes for a character cannot keep the positions, so such a character
// becomes "?" rather than spill into its neighbours' bytes.
void ConvertInPlace(const char16_t* text, size_t count, uint32_t codePage, char* destination) {
    // The destination needs room for count bytes; no terminating zero is written.
    std::string bytes = platform::Utf16ToCodePage(codePage, std::u16string_view(text, count));
    // Equal lengths are taken to mean one byte per character. Three characters of which one needs
    // two bytes give four, and the text is then converted again unit by unit.
    if (bytes.size() == count) {
        std::copy(bytes.begin(), bytes.end(), destination);
        return;
    }
    for (size_t i = 0; i < count; ++i) {
        std::string one = platform::Utf16ToCodePage(codePage, std::u16string_view(text + i, 1));
        // A unit that converts to nothing also becomes "?", so that each position is filled.
        destination[i] = one.size() == 1 ? one[0] : '?';
    }
}

} // namespace

uint32_t LocaleAnsiCodePage(int32_t lcid) {
    int32_t id = ResolveLcid(lcid);
    // The full id has to be tried first: 0x0C1A is Cyrillic and gives 1251, while its primary
    // language 0x1A would give 1250.
    for (const auto& row : kFullIdCodePages)
        if (row.Id == id)
            return row.CodePage;
    // The low ten bits are the primary language: 0x0807 becomes 0x07 and gives 1252.
    int32_t primary = id & 0x3FF;
    for (const auto& row : kPrimaryCodePages)
        if (row.Id == primary)
            return row.CodePage;
    // Callers must expect 0. WideToAnsi and AnsiToWide read it as UserCodePage.
    return 0;
}

uint8_t LocaleCharset(int32_t lcid, TCharsetFallback fallback) {
    uint8_t charset = 0;
    uint32_t codePage = LocaleAnsiCodePage(lcid);
    if (!codePage || !TranslateCodePage(codePage, charset))
        charset = 0;
    // With the System fallback a charset of 0 is replaced however it came about. The translation
    // sits in the condition for its effect: on success it has already stored the charset, and the
    // branch below runs only when it fails.
    if (charset == 0 && fallback == TCharsetFallback::System && !TranslateCodePage(SystemCodePage(), charset))
        charset = 0;
    return charset;
}

void InitUserCodePage() {
    int32_t lcid = UserDefaultLangId();
    uint32_t codePage = LocaleAnsiCodePage(lcid);
    // Must not become 0, since the conversions turn to UserCodePage when they are given 0.
    UserCodePage = codePage ? codePage : 1252;
    UserCharset = LocaleCharset(lcid, TCharsetFallback::System);
}

std::string LcidToLocaleTag(int32_t lcid) {
    std::string tag = LcidToLanguageTag(ResolveLcid(lcid));
    // A tag that is empty or begins with a digit is no use as a locale name; the caller gets an
    // empty string.
    if (tag.empty() || std::isdigit(static_cast<unsigned char>(tag[0])))
        return {};
    std::vector<std::string> parts;
    for (size_t start = 0;;) {
        size_t dash = tag.find('-', start);
        // With no dash left, the length npos - start exceeds what remains, and substr stops at the
        // end of the tag.
        parts.push_back(tag.substr(start, dash - start));
        if (dash == std::string::npos)
            break;
        start = dash + 1;
    }
    // Our tables write the script last ("sr-SP-Latn") and keep the old code of
    // Serbia and Montenegro; the locale services want "sr-Latn-CS".
    if (parts.size() >= 2 && parts[1] == "SP")
        parts[1] = "CS";
    std::string out = parts[0];
    // A script is recognised by its four characters in third place: "sr", "CS", "Latn" become
    // "sr-Latn-CS", while "de-CH" stays as it is. A third part of another length is dropped, as
    // are parts after it.
    if (parts.size() >= 3 && parts[2].size() == 4)
        out += "-" + parts[2];
    if (parts.size() >= 2)
        out += "-" + parts[1];
    return out;
}

std::string LocaleLanguageName(int32_t lcid) {
    std::string tag = LcidToLocaleTag(lcid);
    if (tag.empty())
        return {};
    std::string name;
    // The name goes from UTF-8 through UTF-16 to the user's 8-bit page, so characters which that
    // page lacks do not survive.
    WideToAnsi(Utf8ToWide(platform::LocaleDisplayName(tag)), UserCodePage, name);
    return name;
}

uint8_t CodePageToCharset(uint32_t codePage) {
    // Needs no initial value: it is read only when the translation succeeded.
    uint8_t charset;
    return TranslateCodePage(codePage, charset) ? charset : UserCharset;
}

uint32_t CharsetToCodePage(uint8_t charset) {
    for (const auto& row : kCharsets)
        if (row.Charset == charset)
            return row.CodePage;
    return UserCodePage;
}

void SetCodePageRunSplitting(bool on) { g_runSplitting = on; }
bool CodePageRunSplitting() { return g_runSplitting; }

uint32_t CodePageForChar(char16_t c, uint32_t defaultCodePage) {
    // These three lie in the table's first range and would give 1252. With splitting on they take
    // the caller's default instead; in WideToAnsiRuns that is kNoCodePage, which parts them from
    // the 1252 text around them.
    if (g_runSplitting && (c == 0x0096 || c == 0x0097 || c == 0x00A0))
        return defaultCodePage;
    // Finds the first range that starts after c, so only the one before it can hold c. For 0x0105
    // that is 0x0102 to 0x0107, page 1250; 0x0109 leads to the same range but lies past its end
    // and gets the default. The table must stay sorted for this.
    auto it = std::upper_bound(std::begin(kCharCodePages), std::end(kCharCodePages), c,
                               [](char16_t key, const TCharRange& r) { return key < r.First; });
    if (it == std::begin(kCharCodePages))
        return defaultCodePage;
    --it;
    return c <= it->Last ? it->CodePage : defaultCodePage;
}

namespace {

// ASCII lies in the table's first range, whose code page keeps it byte for
// byte: most text needs neither a search of the table nor a conversion.
constexpr uint32_t kAsciiCodePage = kCharCodePages[0].CodePage;
// Stops the build if the first row changes, because RunCodePageOf and NarrowAscii treat units
// below 0x80 without looking at the table.
static_assert(kCharCodePages[0].First == 0 && kCharCodePages[0].Last >= 0x7F && kAsciiCodePage == 1252);

// kNoCodePage as the default lets characters outside the table form runs of their own.
uint32_t RunCodePageOf(char16_t c) { return c < 0x80 ? kAsciiCodePage : CodePageForChar(c, kNoCodePage); }

// From `at`, the units below 0x80 narrowed into the destination, four at a
// time while all four are; the index of the first unit that is not.
size_t NarrowAscii(const char16_t* text, size_t count, size_t at, char* destination) {
    // Covers bits 7 to 15 of each of the four units, so a nonzero result means that one is 0x80 or
    // more: 0x0041 gives 0, 0x00E9 gives 0x0080. The pattern is the same in each unit, so byte
    // order does not matter.
    constexpr uint64_t kAbove = 0xFF80FF80FF80FF80ull;
    // The difference is unsigned, so at must not exceed count.
    while (count - at >= 4) {
        uint64_t w;
        // Copied rather than read through a cast pointer, as text + at need not be aligned for
        // eight bytes.
        std::memcpy(&w, text + at, sizeof w);
        if (w & kAbove)
            break;
        for (size_t k = 0; k < 4; ++k)
            destination[at + k] = static_cast<char>(text[at + k]);
        at += 4;
    }
    // Takes the units the blocks left, at most three: those before the first one at 0x80 or above,
    // or the end of the text.
    while (at < count && text[at] < 0x80) {
        destination[at] = static_cast<char>(text[at]);
        ++at;
    }
    return at;
}

void ConvertRun(const char16_t* text, size_t count, uint32_t codePage, char* destination) {
    // WideToAnsiRuns gets past this test when characters outside the table are converted in a
    // UserCodePage of 1252.
    if (codePage != kAsciiCodePage) {
        ConvertInPlace(text, count, codePage, destination);
        return;
    }
    // The ASCII stretches are copied, the rest converted as before: the
    // code page converts each unit on its own.
    for (size_t i = 0; i < count;) {
        // Each pass moves on by at least one unit, since a unit is either below 0x80 or not, and
        // one of the two inner loops takes it.
        size_t k = i;
        while (k < count && text[k] < 0x80) {
            destination[k] = static_cast<char>(text[k]);
            ++k;
        }
        const size_t other = k;
        while (k < count && text[k] >= 0x80)
            ++k;
        if (k > other)
            ConvertInPlace(text + other, k - other, codePage, destination + other);
        i = k;
    }
}

} // namespace

uint32_t AsciiRunCodePage() { return kAsciiCodePage; }

// Entry i of runEnds is the index just past run i, which starts where the run before it ended; the
// same indexes hold for text and destination. ASCII counts as 1252 even between words of another
// script: two Cyrillic letters, a space and two more give ends 2, 3, 5 and pages 1251, 1252, 1251.
// A count of 0 leaves both lists empty.
void WideToAnsiRuns(const char16_t* text, char* destination, size_t count,
                    std::vector<size_t>& runEnds, std::vector<uint32_t>& codePages) {
    runEnds.clear();
    codePages.clear();
    size_t start = 0;
    while (start < count) {
        uint32_t codePage = RunCodePageOf(text[start]);
        size_t end = start + 1;
        if (codePage == kAsciiCodePage) {
            // The bulk of most text: its ASCII narrowed as it is scanned,
            // what else the run holds converted a stretch at a time.
            end = start;
            // Alternates between ASCII and other characters of page 1252 until a pass finds none
            // of the latter, at the end of the text or at a unit of another page. The first unit
            // is known to belong to 1252, so end moves past start and the outer loop makes
            // progress.
            for (;;) {
                end = NarrowAscii(text, count, end, destination);
                const size_t other = end;
                // Stops at ASCII too, which goes back to the faster NarrowAscii.
                while (end < count && text[end] >= 0x80 && RunCodePageOf(text[end]) == kAsciiCodePage)
                    ++end;
                if (end == other)
                    break;
                ConvertInPlace(text + other, end - other, kAsciiCodePage, destination + other);
            }
            runEnds.push_back(end);
            codePages.push_back(codePage);
            start = end;
            continue;
        }
        while (end < count && RunCodePageOf(text[end]) == codePage)
            ++end;
        // kNoCodePage is only a marker, so the bytes are made with UserCodePage.
        ConvertRun(text + start, end - start, codePage == kNoCodePage ? UserCodePage : codePage,
                   destination + start);
        runEnds.push_back(end);
        // The marker itself is recorded, not the page used in its place, so the caller can tell
        // such runs apart.
        codePages.push_back(codePage);
        start = end;
    }
}

// Unlike WideToAnsiRuns this does not keep positions: a page with two-byte characters can make the
// result longer than the text. The count returned is in bytes.
size_t WideToAnsi(std::u16string_view text, uint32_t codePage, std::string& result) {
    result = platform::Utf16ToCodePage(codePage ? codePage : UserCodePage, text);
    return result.size();
}

// The count of UTF-16 units can be smaller than that of the bytes, for the same reason.
std::u16string AnsiToWide(std::string_view text, uint32_t codePage) {
    return platform::CodePageToUtf16(codePage ? codePage : UserCodePage, text);
}
