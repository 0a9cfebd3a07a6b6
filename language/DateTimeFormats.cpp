/*
 * Offers a language's date and time pictures together with the user's changes to them, and turns a
 * choice into cased text or a field instruction. The language selects one of three built-in sets,
 * and a format's index in that set links the overrides, defaults, last use and list rows. Choices
 * are read from the settings into a list of language entries, looked up or copied there, and
 * written back. Reading and copying both go through the entry's constructor, which is where the
 * index ranges are enforced.
 */
#include "language/DateTimeFormats.h"

#include "document/Fields.h"
#include "foundation/base/Seams.h"
#include "foundation/settings/Options.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/text/CharTables.h"
#include "foundation/text/LanguageTags.h"
#include "foundation/text/LocaleDates.h"
#include "foundation/text/TextUtils.h"
#include "platform/CodePage.h"
#include "platform/Locale.h"

#include <array>
#include <span>

namespace {

// The settings store formats by index, so inserting or moving a picture changes what saved values
// mean. Here 0 to 17 are date formats and 18 to 21 time formats; SetOf holds that boundary and
// must agree.
constexpr std::array<const char*, 22> kSet0 = {
    "ddddd", "dddddd", "dd MMMM yyyy", "dd/MM/yy", "yyyy-MM-dd", "dd-MMM-yy", "dd.MM.yyyy", "dd MMM. yy",
    "MMMM yy", "MMM-yy", "dd/MM/yyyy HH:mm", "dd/MM/yyyy HH:mm:ss", "dd/MM/yyyy HH:mm tt",
    "dd/MM/yyyy HH:mm:ss tt", "dddd, dd MMMM yyyy, HH:mm", "dddd, dd MMMM yyyy, hh:mm tt",
    "dddd, dd MMMM yyyy, HH:mm:ss", "dddd, dd MMMM yyyy, hh:mm:ss tt", "HH:mm", "HH:mm:ss", "h:mm tt", "h:mm:ss tt"};

constexpr std::array<const char*, 22> kSet1 = {
    "ddddd", "dddddd", "MMMM dd, yyyy", "dd MMMM yyyy", "M/dd/yy", "yyyy-MM-dd", "dd-MMM-yy", "M.dd.yyyy",
    "MMM. dd, yy", "MMMM yy", "M/dd/yyyy HH:mm", "M/dd/yyyy HH:mm:ss", "M/dd/yyyy HH:mm tt",
    "M/dd/yyyy HH:mm:ss tt", "dddd, MMMM dd, yyyy, HH:mm", "dddd, MMMM dd, yyyy, hh:mm tt",
    "dddd, MMMM dd, yyyy, HH:mm:ss", "dddd, MMMM dd, yyyy, hh:mm:ss tt", "HH:mm", "HH:mm:ss", "h:mm tt", "h:mm:ss tt"};

// This set has 28 date formats, and its three time formats start at index 28 with "HH:mm".
constexpr std::array<const char*, 31> kSet2 = {
    "ddddd", "dddddd", "dd/MM/yy", "'le' dd/MM/yy", "dd/MM/yyyy", "'le' dd/MM/yyyy", "dd.MM.yyyy", "dd.MM.yy",
    "yy-MM-dd", "dddd d MMMM yyyy", "'le' d MMMM yyyy", "dddd, 'le' d MMMM yyyy", "'le' dddd d MMMM yyyy",
    "d MMMM, yyyy", "dd-MMM-yyyy", "dd-MMM-yy", "MMMM yyyy", "dd/MM/yyyy HH:mm:ss", "dddd, d MMMM yyyy HH:mm:ss",
    "dddd, d MMMM yyyy HH:mm", "dddd, hh:mm", "d MMMM yyyy, hh:mm", "dd-MMM-yy, hh:mm", "dddd, dd-MMM-yy hh:mm",
    "dd-MMM-yy, HH:mm", "dd-MMM-yy, HH:mm:ss", "dddd d MMMM yyyy, hh:mm", "dddd d MMMM yyyy, hh:mm:ss", "HH:mm",
    "HH:mm:ss", "hh 'h' mm"};

// DateCount is also the index of the first time format, since the dates come first in Pictures.
struct TFormatSet {
    std::span<const char* const> Pictures;
    int32_t DateCount;
};

TFormatSet SetOf(int32_t language) {
    switch (LanguageQuoteRule(language)) {
    case 2: return {kSet2, 28};
    case 1: return {kSet1, 18};
    default: return {kSet0, 18};
    }
}

// Empty lines are kept because a line's position is the format index: "a", an empty line and "b"
// give three entries, the middle one meaning no override. Either LF or CR LF ends a line.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    if (text.empty())
        return lines;
    size_t start = 0;
    for (;;) {
        const size_t at = text.find('\n', start);
        std::string line = text.substr(start, at == std::string::npos ? std::string::npos : at - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
        if (at == std::string::npos)
            break;
        start = at + 1;
    }
    return lines;
}

// The table has 256 entries' worth of use here, so the range test must come before the lookup.
// Characters from 256 up never break a word.
bool IsWordBreak(char16_t c) { return c == u' ' || (c < 256 && WordDelimiterChars[c] != 0); }

} // namespace

int32_t DateFormatCount(int32_t language) { return SetOf(language).DateCount; }
int32_t AllFormatCount(int32_t language) { return static_cast<int32_t>(SetOf(language).Pictures.size()); }

std::string BuiltInDateTimeFormat(int32_t language, int32_t index) {
    const TFormatSet set = SetOf(language);
    return index >= 0 && size_t(index) < set.Pictures.size() ? set.Pictures[size_t(index)] : "";
}

bool IsUserDefaultLocale(int32_t language) { return (language & 0xFFFF) == (UserDefaultLangId() & 0xFFFF); }

TLangDateTimeFormatInfo::TLangDateTimeFormatInfo(int32_t language, const std::string& overridesText,
                                                 int32_t lastUsedFormat, int32_t defaultTimeFormat,
                                                 int32_t defaultDateFormat)
    : Language(language), Overrides(SplitLines(overridesText)) {
    // The settings may hold any numbers, so each index is checked against its own range. For a set
    // with 18 dates and 22 formats, a time default of 5 is a date and becomes 18, the first time
    // format.
    const int32_t dates = DateFormatCount(language);
    const int32_t all = AllFormatCount(language);
    Overrides.resize(size_t(all));
    DefaultDateFormat = defaultDateFormat >= 0 && defaultDateFormat < dates ? defaultDateFormat : 0;
    DefaultTimeFormat = defaultTimeFormat >= dates && defaultTimeFormat < all ? defaultTimeFormat : dates;
    // The fallback is the date default, which must therefore be settled first.
    LastUsedFormat = lastUsedFormat >= 0 && lastUsedFormat < all ? lastUsedFormat : DefaultDateFormat;
    // The regional formats are not this language's to offer.
    if (!IsUserDefaultLocale(language)) {
        // Raises 0 and 1 to 2, the first format that does not depend on the user's locale. The
        // time default needs no such step, as it is never below the date count.
        DefaultDateFormat = std::max(DefaultDateFormat, 2);
        LastUsedFormat = std::max(LastUsedFormat, 2);
    }
}

// Writes a separator between entries even when they are empty, so that SplitLines puts each
// override back at its index.
std::string TLangDateTimeFormatInfo::OverridesText() const {
    std::string text;
    for (size_t i = 0; i < Overrides.size(); ++i)
        text += (i ? "\r\n" : "") + Overrides[i];
    return text;
}

// An index outside the set ends in the built-in lookup, which gives an empty string.
std::string TLangDateTimeFormatInfo::Picture(int32_t index) const {
    if (index >= 0 && size_t(index) < Overrides.size() && !Overrides[size_t(index)].empty())
        return Overrides[size_t(index)];
    return BuiltInDateTimeFormat(Language, index);
}

bool TLangDateTimeFormatInfo::HasOverrides() const {
    for (const std::string& o : Overrides)
        if (!o.empty())
            return true;
    return false;
}

// Searches from the back, so the last entry of a language counts; ReadDateTimeFormats fills the
// list with that in mind. The -1 arguments are out of range and so select the defaults. The
// entries are held by pointer, so a returned reference survives later additions, but not CopyFrom
// on this list.
TLangDateTimeFormatInfo& TDateTimeFormatInfo::GetLangFormatInfo(int32_t language) {
    for (auto it = LanguageInfos.rbegin(); it != LanguageInfos.rend(); ++it)
        if ((*it)->Language == language)
            return **it;
    LanguageInfos.push_back(std::make_unique<TLangDateTimeFormatInfo>(language, std::string(), -1, -1, -1));
    return *LanguageInfos.back();
}

void TDateTimeFormatInfo::CopyFrom(const TDateTimeFormatInfo& source) {
    // The source may be this list itself: build the copy apart first.
    std::vector<std::unique_ptr<TLangDateTimeFormatInfo>> copy;
    for (const auto& e : source.LanguageInfos) {
        copy.push_back(std::make_unique<TLangDateTimeFormatInfo>(e->Language, e->OverridesText(), e->LastUsedFormat,
                                                                 e->DefaultTimeFormat, e->DefaultDateFormat));
        // The constructor leaves the flag false, and without it the copied language would not be
        // written to the settings.
        copy.back()->Modified = e->Modified;
    }
    LanguageInfos = std::move(copy);
}

TDateTimeFormatInfo ReadDateTimeFormats(const TOptions& options) {
    TDateTimeFormatInfo info;
    // A stored case above 4 becomes 4, so 9 reads as title case.
    info.CaseFormat = std::min<uint8_t>(options.LastUsedDateTimeCaseFormat, 4);
    info.UpdateAutomatically = options.UpdDtTm;
    // From the last stored section to the first, so that of two sections of
    // one language the lower-numbered one is found.
    for (auto it = options.DateTimeFormats.rbegin(); it != options.DateTimeFormats.rend(); ++it) {
        const TDateTimeFormatEntry& e = *it;
        info.LanguageInfos.push_back(std::make_unique<TLangDateTimeFormatInfo>(e.Lang, e.Overrides, e.LastDateFmt,
                                                                               e.DefTimeFmt, e.DefDateFmt));
        // Read back from the settings, so written back again.
        info.LanguageInfos.back()->Modified = true;
    }
    return info;
}

void WriteDateTimeFormats(const TDateTimeFormatInfo& info, TOptions& options) {
    options.LastUsedDateTimeCaseFormat = std::min<uint8_t>(info.CaseFormat, 4);
    options.UpdDtTm = info.UpdateAutomatically;
    // The stored sections are replaced as a whole, so an entry without the flag leaves nothing
    // behind in the settings.
    options.DateTimeFormats.clear();
    for (const auto& e : info.LanguageInfos)
        if (e->Modified)
            options.DateTimeFormats.push_back({e->Language, e->DefaultDateFormat, e->DefaultTimeFormat,
                                               e->LastUsedFormat, e->OverridesText(), true});
}

// A row's position can differ from its format index, because formats are skipped and duplicates
// dropped. Callers must use the row's Index to get back to the format.
std::vector<TDateTimeFormatRow> ListDateTimeFormats(const TLangDateTimeFormatInfo& info, uint8_t kinds,
                                                    bool dropDuplicates, TDateTime moment) {
    const int32_t dates = DateFormatCount(info.Language);
    const int32_t all = AllFormatCount(info.Language);
    const bool regional = IsUserDefaultLocale(info.Language);
    std::vector<TDateTimeFormatRow> rows;
    for (int32_t i = 0; i < all; ++i) {
        if (i < 2 && !regional)
            continue;
        if (!(kinds & (i < dates ? kListDateFormats : kListTimeFormats)))
            continue;
        rows.push_back({info.Picture(i), i});
    }
    if (!dropDuplicates)
        return rows;
    // Compares the written texts, not the pictures, so the result depends on the moment. At 09:30
    // the pictures "dd-MMM-yy, hh:mm" and "dd-MMM-yy, HH:mm" write the same and the lower index
    // stays; at 21:30 both stay.
    std::vector<std::string> written(rows.size());
    for (size_t r = 0; r < rows.size(); ++r)
        FormatLocaleDateTime(rows[r].Picture, info.Language, written[r], moment);
    std::vector<TDateTimeFormatRow> kept;
    std::vector<std::string> keptTexts;
    for (size_t r = 0; r < rows.size(); ++r) {
        if (std::find(keptTexts.begin(), keptTexts.end(), written[r]) != keptTexts.end())
            continue;
        kept.push_back(rows[r]);
        keptTexts.push_back(written[r]);
    }
    return kept;
}

std::string ApplyDateCase(const std::string& text, uint8_t caseFormat) {
    if (caseFormat == 0 || caseFormat > 4 || text.empty())
        return text;
    std::u16string wide = Utf8ToWide(text);
    switch (caseFormat) {
    case 1: wide = platform::UpperCase(wide, ""); break;
    case 2: wide = platform::LowerCase(wide, ""); break;
    // Changes the first character alone; the rest keeps the case the format wrote.
    case 3: wide[0] = platform::UpperCase(wide.substr(0, 1), "")[0]; break;
    case 4: {
        // Lowering first lets the loop do nothing but raise the word starts: "MONDAY, 5 MAY"
        // becomes "monday, 5 may" and then "Monday, 5 May".
        wide = platform::LowerCase(wide, "");
        bool wordStart = true;
        for (char16_t& c : wide) {
            if (IsWordBreak(c)) {
                wordStart = true;
                continue;
            }
            if (wordStart)
                c = platform::UpperCase(std::u16string(1, c), "")[0];
            wordStart = false;
        }
        break;
    }
    }
    return WideToUtf8(wide);
}

// If expansion and escaping leave the picture yyyy-MM-dd unchanged, case 1 gives \@ "yyyy-MM-dd"
// \* Upper. Case 0 and values above 4 add no case switch, which also keeps the array index in
// range.
std::string DateTimeFieldInstruction(const std::string& picture, uint8_t caseFormat) {
    static constexpr std::array<const char*, 5> kCaseSwitches = {"", "Upper", "Lower", "FirstCap", "Caps"};
    std::string expanded;
    ExpandLocaleFormatTokens(picture, expanded);
    // Field instructions are kept in code page 1252.
    const std::string bytes = platform::Utf16ToCodePage(1252, Utf8ToWide(expanded));
    std::string instruction = "\\@ \"" + EscapeFieldArgument(bytes) + "\"";
    if (caseFormat >= 1 && caseFormat <= 4)
        instruction += std::string(" \\* ") + kCaseSwitches[caseFormat];
    return instruction;
}

void InstallDateTimeFormats() {
    // The settings are read at each call, so a changed default takes effect without installing
    // again. The default picture comes first, followed by the others of the same kind in index
    // order, with duplicates kept.
    SetFieldDateFormats([](int32_t language, bool time) {
        TDateTimeFormatInfo info = ReadDateTimeFormats(Options());
        const TLangDateTimeFormatInfo& lang = info.GetLangFormatInfo(language);
        const int32_t first = time ? lang.DefaultTimeFormat : lang.DefaultDateFormat;
        std::vector<std::string> pictures{lang.Picture(first)};
        for (const TDateTimeFormatRow& row :
             ListDateTimeFormats(lang, time ? kListTimeFormats : kListDateFormats, false))
            if (row.Index != first)
                pictures.push_back(row.Picture);
        return pictures;
    });
    RecordSeams({"SetFieldDateFormats"});
}
