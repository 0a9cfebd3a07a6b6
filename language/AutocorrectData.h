#pragma once

#include "editing/WordContext.h"
#include "foundation/text/PrefixLists.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TSettingsStorage;
class TLangTables;

// The AutoCorrect data of one language (TAutocorrectLangOptions, declared
// with the word context that reads it): loading from the built-in lists and
// the user's differences, saving those differences, and the look-ups the
// rules and dialogs make.

// Marks the value of a replace-with entry as hex-coded UTF-16.
inline constexpr std::string_view kReplaceValueMark = "^_#U";
// Inside a decoded value: a no-break space, and where the superscript begins.
inline constexpr std::u16string_view kValueNoBreakSpace = u"^s^";
inline constexpr std::u16string_view kValueSuperscript = u"^^";

struct TReplaceText_Pair {
    std::string Key;
    std::string Value;    // as stored: "^_#U" and hex
    std::u16string Wide;  // decoded
};

// Builds the data of a language (number or id) from the built-in lists and
// the store. Never fails.
std::unique_ptr<TAutocorrectLangOptions> CreateAutocorrectLangOptions(int32_t language, TSettingsStorage& store);
// Copies every field and rebuilds the index.
void AssignAutocorrectLangOptions(TAutocorrectLangOptions& target, const TAutocorrectLangOptions& source);
// Writes the settings and the user's differences from the built-in lists.
void SaveAutocorrectLangOptions(const TAutocorrectLangOptions& options, TSettingsStorage& store);

const TLangTables& AutocorrectTables(const TAutocorrectLangOptions& options);
void RebuildIndex(TAutocorrectLangOptions& options);
// The entry whose key equals the key exactly; -1 when none.
int32_t FindReplacement(const TAutocorrectLangOptions& options, std::string_view key);
TReplaceText_Pair GetPair(const TAutocorrectLangOptions& options, int32_t index);
// Adds the pair or changes the value of its key (the value in the language's
// code page).
void SetReplacement(TAutocorrectLangOptions& options, const std::string& key, const std::string& value);
// The same with a 16-bit value.
void SetReplacementWide(TAutocorrectLangOptions& options, const std::string& key, const std::u16string& value);
// The entry of a key and a 16-bit value.
std::string MakeReplaceEntry(const std::string& key, std::u16string_view value);
// Puts the built-in replace-with list back; the user's changes go.
void RestoreDefaultReplacements(TAutocorrectLangOptions& options);
// Sorts a replace-with list as the look-ups expect.
void SortReplaceList(const TAutocorrectLangOptions& options, std::vector<std::string>& list);
// Sorts an exception list (letter case ignored) and whether it holds a word.
void SortExceptionList(const TAutocorrectLangOptions& options, std::vector<std::string>& list);
bool ListHoldsNoCase(const TAutocorrectLangOptions& options, const std::vector<std::string>& list,
                     std::string_view word);

// The lines of the "TXT" resource; empty when there is none.
void LoadWordListResource(std::vector<std::string>& list, const std::string& name);
void ExpandPrefixCompressedGroups(std::vector<std::string>& list);

// A number (decimal, or Roman when allowed) followed by a non-empty suffix.
bool SplitOrdinal(std::string_view text, bool allowRoman, std::string& number, bool& isRoman, std::string& suffix);
// The suffix of an ordinal word as (start, length) from wordStart; length 0
// when the word is no ordinal.
void FindOrdinalSuffix(TAutocorrectLangOptions& options, std::string_view word, int32_t wordStart,
                       int32_t& suffixStart, int32_t& suffixLength);

bool IsOpeningQuote(const TAutocorrectLangOptions& options, uint8_t c);
bool IsClosingQuote(const TAutocorrectLangOptions& options, uint8_t c);
bool IsOpeningSign(const TAutocorrectLangOptions& options, uint8_t c);
bool IsClosingSign(const TAutocorrectLangOptions& options, uint8_t c);
// Double opening, double closing, single opening, single closing.
std::array<uint8_t, 4> TypographicQuotes(uint8_t style);

// "oe" and "ae" as ligatures, and back.
std::string ApplyLigatures(const TAutocorrectLangOptions& options, std::string_view text);
bool ExpandLigatures(const TAutocorrectLangOptions& options, std::string& text);

// The separator class of the rules (8-bit text); the apostrophes count too
// while the replace-with list is searched.
bool IsAutocorrectSeparator(uint8_t c, bool apostrophes = false);

// Whether a language option (bit of "Flags") of its flags entry is on.
bool LangOptionOn(const TAutocorrectLangOptions& options, int32_t option);

// The language-option numbers of the flags entries.
inline constexpr int32_t kFrenchLigatures = 0, kFrenchThousands = 1, kFrenchUnaccentedCapitals = 2;
inline constexpr int32_t kSpanishOrdinalLetters = 0;
