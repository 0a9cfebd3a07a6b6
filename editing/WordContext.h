#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

class TDoc;

// The AutoCorrect data of one language: what the word context reads, and the
// lists and switches that the language tools load, change and save. The
// language tools own the objects; until they install their own lookup, a
// built-in set per language answers (see AutocorrectServices).
struct TAutocorrectLangOptions {
    static constexpr int32_t kNoIndex = INT32_MIN; // 0x80000000

    // The ordinal list is in matching order; cleared whenever it changes.
    bool OrdinalsSorted = false;
    int32_t Language = 0; // the language number (low 10 bits of the id)
    // "CapSentEx" and "OtherEx", sorted, letter case ignored.
    std::vector<std::string> CapSentEx;
    std::vector<std::string> OtherEx;
    // "RplcTxt": key, TAB, "^_#U" and the value in hex; sorted by key.
    std::vector<std::string> RplcTxt;
    // By lower-cased first byte of a key: its first and last entry.
    std::array<int32_t, 256> FirstIndex{};
    std::array<int32_t, 256> LastIndex{};
    int32_t LongestKey = 0;
    // Keys decided for a whole run: 1 accept all, 2 reject all.
    std::map<std::string, uint8_t> RunDecisions;
    std::vector<std::string> Ordinals;
    bool OrdinalsEditable = false;
    int32_t FlagsEntry = -1;
    uint32_t Flags = 0x7FFFFFFF;
    bool AllowQuotes = true;
    // Non-zero for the 8-bit characters that want no space after them
    // ("SepL") and before them ("SepR").
    std::array<uint8_t, 256> SepL{};
    std::array<uint8_t, 256> SepR{};
    // "Quotes", 0 to 3.
    uint8_t Quotes = 0;
    // "TwoSentSpcs": two spaces may stand between sentences.
    bool TwoSentSpcs = false;
    bool NonbrSpcs = true;
};

// What the word context and smart spacing ask of the language tools.
struct TAutocorrectServices {
    // The options of a language, made on first use; never null.
    std::function<TAutocorrectLangOptions*(int32_t language)> LangOptions;
    // Whether a straight quotation mark after the character closes, by the
    // language's quote style.
    std::function<bool(const TAutocorrectLangOptions& options, uint8_t before)> ClosingQuoteContext;
};
TAutocorrectServices& AutocorrectServices();
// Puts the built-in answers back and forgets the options made so far.
void ResetAutocorrectServices();

TAutocorrectLangOptions& GetAutocorrectLangOptions(int32_t language);
bool IsClosingQuoteContext(const TAutocorrectLangOptions& options, uint8_t before);

// Classes of the characters on either side of a position.
enum TContextClass : uint8_t {
    kContextBlank = 0,
    kContextOpening = 1, // before: also the paragraph start
    kContextClosing = 2, // after: also the paragraph end
    kContextWord = 3,
};

// Five bytes, in this order.
struct TWordContext {
    uint8_t Before = 0;
    uint8_t After = 0;
    // The character after is in the left-separator table (its entry).
    uint8_t AfterOpens = 0;
    // The position is the paragraph end, or the character after closes.
    uint8_t AfterCloses = 0;
    // Neither of the two above.
    uint8_t AfterNeither = 0;
};

// Classes what stands before and after the offset of a paragraph. Without
// options those of the language at the position are used. The paragraph end
// is the position before the paragraph's end character (and anything
// behind it).
void ClassifyWordContext(TDoc& doc, int32_t par, int32_t offset, TWordContext& result,
                         const TAutocorrectLangOptions* options);

// Whether a mark's start or end item directly follows the character before
// the offset (at offset 0: opens the stream). Only the one element there is
// looked at, so an attribute item in between hides the mark item.
bool IsMarkItemAt(TDoc& doc, int32_t par, int32_t offset);

// Blanks for smart spacing: no-break space, en, em and four-per-em spaces and
// the space.
bool IsContextBlank(uint8_t c);
