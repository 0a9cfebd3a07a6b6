#pragma once

#include <array>
#include <cstdint>

// Texts and records that many parts of the program share. Texts are UTF-8.

// Document formats, indexed by the document format code (0 RTF to 6 plain text).
constexpr int kDocumentFormatCount = 7;
extern const std::array<const char*, kDocumentFormatCount> kDocumentFormatNames;
// Open-dialog filters ("Rich Text Format (*.rtf)|*.rtf"), by format code.
extern const std::array<const char*, kDocumentFormatCount> kDocumentFormatFilters;

// The formats of the batch conversion, in its own order.
constexpr int kBatchFormatCount = 5;
extern const std::array<const char*, kBatchFormatCount> kBatchFormatNames;

extern const char* const kNormalTemplateName; // "Normal.rtf"
extern const char* const kPlainTemplateName;  // "Plain.rtf"

// The name of zoom kind 1 (page width) to 4 (two pages); "" for kind 0 (a
// percentage) and anything else.
const char* ZoomKindName(int32_t kind);

// "Page Break", "Column Break", then the four section breaks.
constexpr int kBreakKindCount = 6;
extern const std::array<const char*, kBreakKindCount> kBreakKindNames;

// The items the status bar can show, in its order.
constexpr int kStatusBarItemCount = 13;
extern const std::array<const char*, kStatusBarItemCount> kStatusBarItemNames;
extern const char* const kInsertModeMark;    // "Ins"
extern const char* const kOverwriteModeMark; // "Ovr"

// The type names of the file associations.
constexpr int kFileTypeCount = 5;
extern const std::array<const char*, kFileTypeCount> kFileTypeNames;

// One character block of the Basic Multilingual Plane.
struct TUnicodeRange {
    uint16_t First;
    uint16_t Last;
    const char* Name;
};

// Sorted by code, without overlaps; gaps between blocks belong to none.
constexpr int kUnicodeRangeCount = 120;
extern const std::array<TUnicodeRange, kUnicodeRangeCount> kUnicodeRanges;

constexpr int32_t kNoUnicodeRange = INT32_MIN; // 0x80000000

// The index of the block that holds the character; kNoUnicodeRange when none.
int32_t UnicodeRangeIndex(uint32_t code);

// Options that only some languages have: flag n is bit n of the language's
// option word.
struct TLangSpecificFlags {
    int32_t Language;  // primary language number
    int32_t FlagCount; // up to 3
    const char* Captions[3];
};

extern const std::array<TLangSpecificFlags, 2> kAutocorrectLangFlags;
extern const std::array<TLangSpecificFlags, 1> kSpellcheckLangFlags;
