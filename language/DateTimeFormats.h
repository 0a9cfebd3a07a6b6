#pragma once

#include "foundation/base/DateTime.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct TOptions;

// The date and time pictures offered for inserting the current date or time.
// A language (a locale id) has one of three sets of built-in pictures; a
// format is known by its index in its set: date formats first (some of them
// with a time), then time formats. Formats 0 and 1 are the regional short and
// long date and belong only to the user's default locale.

// The number of date formats and of all formats of the language's set.
int32_t DateFormatCount(int32_t language);
int32_t AllFormatCount(int32_t language);
// The built-in picture of a format; empty outside the set.
std::string BuiltInDateTimeFormat(int32_t language, int32_t index);
// Whether the language is the user's default locale (low 16 bits).
bool IsUserDefaultLocale(int32_t language);

// The choices of one language.
struct TLangDateTimeFormatInfo {
    // Indexes out of their ranges take the set's defaults; the overrides
    // text (lines, CR LF between them) is cut or filled to one entry per
    // format.
    TLangDateTimeFormatInfo(int32_t language, const std::string& overridesText, int32_t lastUsedFormat,
                            int32_t defaultTimeFormat, int32_t defaultDateFormat);

    int32_t Language;
    int32_t DefaultDateFormat;
    int32_t DefaultTimeFormat;
    int32_t LastUsedFormat;
    // Entry i is the user's picture for format i; empty: the built-in one.
    std::vector<std::string> Overrides;
    // To be saved: set by every change and for every language read back.
    bool Modified = false;

    std::string OverridesText() const;
    // The override when there is one, else the built-in picture.
    std::string Picture(int32_t index) const;
    bool HasOverrides() const;
};

// The date and time choices of the program.
class TDateTimeFormatInfo {
public:
    std::vector<std::unique_ptr<TLangDateTimeFormatInfo>> LanguageInfos;
    // 0 original case, 1 uppercase, 2 lowercase, 3 first capital, 4 title case.
    uint8_t CaseFormat = 0;
    // Insert a field that updates itself instead of fixed text.
    bool UpdateAutomatically = false;

    // The language's entry; a new one with every default when it has none.
    TLangDateTimeFormatInfo& GetLangFormatInfo(int32_t language);
    // The source's languages, checked again; the two options stay.
    void CopyFrom(const TDateTimeFormatInfo& source);
};

// The program's choices as the settings hold them, and back: only the
// modified languages are kept in the settings.
TDateTimeFormatInfo ReadDateTimeFormats(const TOptions& options);
void WriteDateTimeFormats(const TDateTimeFormatInfo& info, TOptions& options);

enum : uint8_t { kListDateFormats = 1, kListTimeFormats = 2 };

struct TDateTimeFormatRow {
    std::string Picture;
    int32_t Index;
};

// The language's pictures of the kinds asked for, in index order. Dropping
// duplicates keeps only the first of the pictures that write `moment` alike.
std::vector<TDateTimeFormatRow> ListDateTimeFormats(const TLangDateTimeFormatInfo& info, uint8_t kinds,
                                                    bool dropDuplicates, TDateTime moment = Now());

// The text with a case choice applied (UTF-8 in and out); a word of the
// title case is a run of characters the word delimiters do not break.
std::string ApplyDateCase(const std::string& text, uint8_t caseFormat);

// The argument text of a date or time field that writes the picture with the
// case choice: the picture switch in quotes, then the case switch.
std::string DateTimeFieldInstruction(const std::string& picture, uint8_t caseFormat);

// Date and time fields without a picture write the language's default date
// or time format.
void InstallDateTimeFormats();
