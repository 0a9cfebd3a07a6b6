/*
 * Translates between locale tags such as "de-AT" and numeric Windows language ids by way of two
 * constant tables. From tag to id, the table of full tags is searched first and then, for an
 * unknown region, the table of two-letter codes. From id to tag only the full tags are searched,
 * and an id without a row becomes decimal digits, a form the first direction reads back. The
 * user's default id takes the same path, starting from the tag the platform reports.
 */
#include "foundation/text/LanguageTags.h"

#include "platform/Environment.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iterator>

namespace {

// Sorted by the byte order of the tags (binary search depends on it).
const TLangStrAndIntCode kLocaleTags[] = {
    {"af-ZA", 0x0436},
    {"am-ET", 0x045E},
    {"ar-AE", 0x3801},
    {"ar-BH", 0x3C01},
    {"ar-DZ", 0x1401},
    {"ar-EG", 0x0C01},
    {"ar-IQ", 0x0801},
    {"ar-JO", 0x2C01},
    {"ar-KW", 0x3401},
    {"ar-LB", 0x3001},
    {"ar-LY", 0x1001},
    {"ar-MA", 0x1801},
    {"ar-OM", 0x2001},
    {"ar-QA", 0x4001},
    {"ar-SA", 0x0401},
    {"ar-SY", 0x2801},
    {"ar-TN", 0x1C01},
    {"ar-YE", 0x2401},
    {"as-IN", 0x044D},
    {"az-AZ-Cyrl", 0x082C},
    {"az-AZ-Latn", 0x042C},
    {"be-BY", 0x0423},
    {"ber-DZ", 0x085F},
    {"bg-BG", 0x0402},
    {"bn-IN", 0x0445},
    {"bo-BT", 0x0851},
    {"bo-CN", 0x0451},
    {"ca-AD", 0x0403},
    {"cs-CZ", 0x0405},
    {"cy-GB", 0x0452},
    {"da-DK", 0x0406},
    {"de-AT", 0x0C07},
    {"de-CH", 0x0807},
    {"de-DE", 0x0407},
    {"de-LI", 0x1407},
    {"de-LU", 0x1007},
    {"div-MV", 0x0465},
    {"el-GR", 0x0408},
    {"en-AU", 0x0C09},
    {"en-BZ", 0x2809},
    {"en-CA", 0x1009},
    {"en-CB", 0x2409},
    {"en-GB", 0x0809},
    {"en-IE", 0x1809},
    {"en-IN", 0x4009},
    {"en-JA", 0x2009},
    {"en-MY", 0x4409},
    {"en-NZ", 0x1409},
    {"en-PH", 0x3409},
    {"en-SG", 0x4809},
    {"en-TT", 0x2C09},
    {"en-US", 0x0409},
    {"en-ZA", 0x1C09},
    {"en-ZW", 0x3009},
    {"es-AR", 0x2C0A},
    {"es-BO", 0x400A},
    {"es-CL", 0x340A},
    {"es-CO", 0x240A},
    {"es-CR", 0x140A},
    {"es-DO", 0x1C0A},
    {"es-EC", 0x300A},
    {"es-ES", 0x0C0A},
    {"es-ES-ts", 0x040A},
    {"es-GT", 0x100A},
    {"es-HN", 0x480A},
    {"es-MX", 0x080A},
    {"es-NI", 0x4C0A},
    {"es-PA", 0x180A},
    {"es-PE", 0x280A},
    {"es-PR", 0x500A},
    {"es-PY", 0x3C0A},
    {"es-SV", 0x440A},
    {"es-UR", 0x380A},
    {"es-US", 0x540A},
    {"es-VE", 0x200A},
    {"et-EE", 0x0425},
    {"eu-ES", 0x042D},
    {"fa-IR", 0x0429},
    {"fi-FI", 0x040B},
    {"fil-PH", 0x0464},
    {"fo-FO", 0x0438},
    {"fr-BE", 0x080C},
    {"fr-CA", 0x0C0C},
    {"fr-CH", 0x100C},
    {"fr-FR", 0x040C},
    {"fr-LU", 0x140C},
    {"fr-MC", 0x180C},
    {"fy-NL", 0x0462},
    {"ga-IE", 0x083C},
    {"gl-ES", 0x0456},
    {"gu-IN", 0x0447},
    {"ha-NG-Latn", 0x0468},
    {"he-IL", 0x040D},
    {"hi-IN", 0x0439},
    {"hr-BA", 0x101A},
    {"hr-HR", 0x041A},
    {"hu-HU", 0x040E},
    {"hy-AM", 0x042B},
    {"id-ID", 0x0421},
    {"ii-CN", 0x0478},
    {"is-IS", 0x040F},
    {"it-CH", 0x0810},
    {"it-IT", 0x0410},
    {"iu-CA-Cans", 0x045D},
    {"ja-JP", 0x0411},
    {"ka-GE", 0x0437},
    {"kk-KZ", 0x043F},
    {"km-KH", 0x0453},
    {"kn-IN", 0x044B},
    {"ko-KR", 0x0412},
    {"kok-IN", 0x0457},
    {"ky-KG", 0x0440},
    {"lo-LA", 0x0454},
    {"lt-LT", 0x0427},
    {"lv-LV", 0x0426},
    {"mi-NZ", 0x0481},
    {"mk-MK", 0x042F},
    {"ml-IN", 0x044C},
    {"mn-MN", 0x0850},
    {"mr-IN", 0x044E},
    {"ms-BN", 0x083E},
    {"ms-MY", 0x043E},
    {"mt-MT", 0x043A},
    {"nb-NO", 0x0414},
    {"ne-NP", 0x0461},
    {"nl-BE", 0x0813},
    {"nl-NL", 0x0413},
    {"nn-NO", 0x0814},
    {"or-IN", 0x0448},
    {"pa-IN", 0x0446},
    {"pl-PL", 0x0415},
    {"ps-AF", 0x0463},
    {"pt-BR", 0x0416},
    {"pt-PT", 0x0816},
    {"quz-BO", 0x046B},
    {"quz-EC", 0x086B},
    {"quz-PE", 0x0C6B},
    {"ro-RO", 0x0418},
    {"ru-RU", 0x0419},
    {"sa-IN", 0x044F},
    {"se-SE", 0x043B},
    {"si-LK", 0x045B},
    {"sk-SK", 0x041B},
    {"sl-SI", 0x0424},
    {"sq-AL", 0x041C},
    {"sr-SP-Cyrl", 0x0C1A},
    {"sr-SP-Latn", 0x081A},
    {"sv-FI", 0x081D},
    {"sv-SE", 0x041D},
    {"sw-KE", 0x0441},
    {"syr-SY", 0x045A},
    {"ta-IN", 0x0449},
    {"te-IN", 0x044A},
    {"tg-TJ-Cyrl", 0x0428},
    {"th-TH", 0x041E},
    {"tk-TM", 0x0442},
    {"tn-ZA", 0x0432},
    {"tr-IN", 0x0820},
    {"tr-TR", 0x041F},
    {"tt-RU", 0x0444},
    {"ug-CN", 0x0480},
    {"uk-UA", 0x0422},
    {"ur-PK", 0x0420},
    {"uz-UZ-Cyrl", 0x0843},
    {"uz-UZ-Latn", 0x0443},
    {"vi-VN", 0x042A},
    {"xh-ZA", 0x0434},
    {"yo-NG", 0x046A},
    {"zh-CN", 0x0804},
    {"zh-HK", 0x0C04},
    {"zh-MO", 0x1404},
    {"zh-SG", 0x1004},
    {"zh-TW", 0x0404},
    {"zu-ZA", 0x0435},
};

// Two-letter language codes with their primary language numbers, sorted.
const TLangStrAndIntCode kLanguageCodes[] = {
    {"af", 54},
    {"ar", 1},
    {"as", 77},
    {"az", 44},
    {"be", 35},
    {"bg", 2},
    {"bn", 69},
    {"ca", 3},
    {"cs", 5},
    {"da", 6},
    {"de", 7},
    {"el", 8},
    {"en", 9},
    {"es", 10},
    {"et", 37},
    {"eu", 45},
    {"fa", 41},
    {"fi", 11},
    {"fo", 56},
    {"fr", 12},
    {"gl", 86},
    {"gu", 71},
    {"he", 13},
    {"hi", 57},
    {"hr", 26},
    {"hu", 14},
    {"hy", 43},
    {"id", 33},
    {"is", 15},
    {"it", 16},
    {"ja", 17},
    {"ka", 55},
    {"kk", 63},
    {"kn", 75},
    {"ko", 18},
    {"ks", 96},
    {"ky", 64},
    {"lt", 39},
    {"lv", 38},
    {"mk", 47},
    {"ml", 76},
    {"mn", 80},
    {"mr", 78},
    {"ms", 62},
    {"ne", 97},
    {"nl", 19},
    {"no", 20},
    {"or", 72},
    {"pl", 21},
    {"pt", 22},
    {"ro", 24},
    {"ru", 25},
    {"sa", 79},
    {"sd", 89},
    {"sh", 26},
    {"sk", 27},
    {"sl", 36},
    {"sq", 28},
    {"sv", 29},
    {"sw", 65},
    {"ta", 73},
    {"te", 74},
    {"th", 30},
    {"tr", 31},
    {"tt", 68},
    {"uk", 34},
    {"ur", 32},
    {"uz", 67},
    {"vi", 42},
    {"zh", 4},
};

// Serves both tables, as N is deduced from the array. Matching is by bytes and case-sensitive:
// "en-us" does not find the "en-US" row. The result points into the constant table, or is null
// when no row matches.
template <size_t N>
const TLangStrAndIntCode* FindTag(const TLangStrAndIntCode (&table)[N], const std::string& tag) {
    // strcmp compares unsigned bytes, the order the rows are stored in. A row added out of place
    // could steer the search past its neighbours as well as be missed itself.
    auto it = std::lower_bound(std::begin(table), std::end(table), tag,
                               [](const TLangStrAndIntCode& row, const std::string& t) {
                                   return std::strcmp(row.Tag, t.c_str()) < 0;
                               });
    // lower_bound may stop at a later, different tag or at the end, so equality is tested before
    // the row is accepted: "ca-ES" stops at "cs-CZ" and is refused.
    if (it != std::end(table) && tag == it->Tag)
        return it;
    return nullptr;
}

} // namespace

std::span<const TLangStrAndIntCode> LocaleTagTable() { return kLocaleTags; }
std::span<const TLangStrAndIntCode> LanguageCodeTable() { return kLanguageCodes; }

// Goes from the most exact reading to the least. The full tag has to be tried before the language
// part, or "de-AT" (0x0C07) would come out as 0x0407.
int32_t LanguageTagToLcid(const std::string& tag) {
    if (tag.empty())
        return 0;
    if (std::isdigit(static_cast<unsigned char>(tag[0]))) {
        int64_t value = 0;
        // Reading stops at the first non-digit and keeps what came before it: "1033x" gives 1033.
        // Digits are decimal even after a leading zero, so "0409" gives 409, not 0x0409.
        for (char c : tag) {
            if (!std::isdigit(static_cast<unsigned char>(c)))
                break;
            value = value * 10 + (c - '0');
            // Tested after each digit, so the 64-bit value cannot overflow however long the run of
            // digits is.
            if (value > INT32_MAX)
                return 0;
        }
        return static_cast<int32_t>(value);
    }
    size_t dash = tag.find('-');
    // A region part is required: "en" alone gives 0, although the language table has a row for it.
    if (dash == std::string::npos || dash < 2)
        return 0;
    if (const auto* row = FindTag(kLocaleTags, tag))
        return row->Code;
    // Adding 1024 sets sub-language 1 above the low ten bits. "en-XX" has no row of its own, so
    // "en" gives 9 + 1024 = 1033, which is 0x0409. A three-letter language has no row in this
    // table, so its unknown regions give 0.
    if (const auto* row = FindTag(kLanguageCodes, tag.substr(0, dash)))
        return row->Code + 1024;
    return 0;
}

std::string LcidToLanguageTag(int32_t langId) {
    // A linear scan, since the rows are sorted by tag and not by id. A tag that came through the
    // language fallback may return as another one: "ca-ES" gives 3 + 1024 = 0x0403, which is
    // written as "ca-AD".
    for (const auto& row : kLocaleTags)
        if (row.Code == langId)
            return row.Tag;
    return std::to_string(langId);
}

int32_t UserDefaultLangId() {
    // 0 means "not found" and is no row's id, so replacing it hides no real language.
    int32_t id = LanguageTagToLcid(platform::UserLocaleTag());
    return id ? id : kLangEnglishUS;
}
