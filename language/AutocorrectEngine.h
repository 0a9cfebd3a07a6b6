#pragma once

#include "document/TextPos.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TAutoList;
class TDoc;
struct TAutocorrectLangOptions;

// The rule kinds; bit k of a kinds mask selects kind k.
enum TAutocorrectKind : int32_t {
    kAcReplaceText = 0,
    kAcInitialCaps = 1,
    kAcCapsLock = 2,
    kAcCapSentence = 3,
    kAcQuotes = 4,
    kAcSpareSpaces = 5,
    kAcMissingSpaces = 6,
    kAcNoBreakSpaces = 7,
    kAcOrdinals = 8,
    kAcFractions = 9,
    kAcHyperlinks = 10,
    kAcAutoLists = 11,
    kAcLangOption0 = 12,
    kAcLangOption1 = 13,
    kAcLangOption2 = 14,
};
constexpr int32_t kAutocorrectKindCount = 15;
constexpr uint16_t AcBit(int32_t kind) { return static_cast<uint16_t>(1u << kind); }

enum class TAutocorrectMode : uint8_t { Explicit = 1, Typing = 2 };

// What the last rule that changed the text did, for the decision window.
struct TAutocorrectAt_Report {
    int32_t Index = -1;
    std::string Key;
    std::u16string ListedValue;
    std::u16string ProcessedValue;
    std::u16string TypedText;
    int32_t Start = -1, End = -1;
    int32_t SpacesStart = -1, SpacesEnd = -1;
    bool SpaceBefore = false, SpaceAfter = false;
    int32_t SuperStart = -1, SuperEnd = -1;
    uint8_t NewQuote = 0, StraightQuote = 0;
    std::string Word;
};
TAutocorrectAt_Report& AutocorrectReport();

// Run states of a whole-document run, by kind: 0 ask, 1 accept all, 2 reject all.
uint8_t& AutocorrectRunState(int32_t kind);
void ClearAutocorrectRunStates();

// Runs the selected kinds at the position, which moves with every change
// before it. Must run inside an editing operation.
void AutoCorrectTyping(TDoc& doc, TTextPos& position, uint16_t kinds, int32_t languageId, TAutocorrectMode mode);
// Operation 27: after the typed character; the position follows it.
void AutoCorrectAfterSeparator(TDoc& doc, uint8_t c, const TTextPos& position);
// Operation 28: one kind alone, as an explicit request.
void AutoCorrectRuleAt(TDoc& doc, const TTextPos& position, int32_t kind);

// The numerator and denominator of a fraction that ends one character before
// the offset; false when there is none.
bool FindFraction(TDoc& doc, int32_t par, int32_t offset, int32_t& numStart, int32_t& numLength, int32_t& denStart,
                  int32_t& denLength);

// Exception matching: a word against an entry, or against its tail.
bool IsListedException(const TAutocorrectLangOptions& options, const std::string& word);
bool IsListedExceptionTail(const TAutocorrectLangOptions& options, const std::string& word);
bool IsAcceptedBySpellchecker(const std::string& word, int32_t languageId);

// Copies of the list gallery's lists of a kind (0 bulleted, 1 numbered), the
// kind's default entry first, for typed bullets and numbers that become
// lists. The gallery belongs to the dialogs, which set the source; without
// one no list is made. The copies' picture bullets are objects of `owner`.
using TAutoListGallerySource = std::function<std::vector<std::unique_ptr<TAutoList>>(int32_t kind,
                                                                                    const TDoc*& owner)>;
void SetAutoListGallerySource(TAutoListGallerySource source);

// Installs the routines of operations 27 and 28.
void InstallAutocorrectEngine();
