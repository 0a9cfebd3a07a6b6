#pragma once

#include <array>
#include <cstdint>
#include <functional>

class TDoc;

// The AutoCorrect facts of one language that the word context reads. The
// language tools own and load these; until they install their own lookup,
// a built-in set per language answers (see AutocorrectServices).
struct TAutocorrectLangOptions {
    // Non-zero for the 8-bit characters that open ("SepL") and that close
    // ("SepR") a piece of text.
    std::array<uint8_t, 256> SepL{};
    std::array<uint8_t, 256> SepR{};
    // "Quotes", 0 to 3.
    uint8_t Quotes = 0;
    // "TwoSentSpcs": two spaces may stand between sentences.
    bool TwoSentSpcs = false;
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
