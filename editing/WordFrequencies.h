#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TDoc;

// One occurrence of a word or phrase. The records of one entry stand
// together, sorted by position; the first carries the entry's count.
struct TWordOccurrence {
    int32_t Paragraph = 0;
    int32_t Start = 0;
    int32_t End = 0;
    uint8_t IsNumber = 0; // a number, date or time (for a phrase: one of its words)
    uint8_t IsPhrase = 0;
    uint8_t Unwanted = 0; // on the language's list of unwanted words (first record only)
    int32_t Count = 0;    // first record only
};

// A distinct word or phrase and the place of its first occurrence record.
struct TFrequencyEntry {
    std::string Text;
    int32_t First = 0;
};

// Every word of the text and every phrase that occurs more than once and is
// no part of a longer one that always surrounds it, in case-insensitive order.
struct TWordFrequencyList {
    std::vector<TFrequencyEntry> Entries;
    std::vector<TWordOccurrence> Occurrences;
    int32_t Language = 0; // the dominant language at the build
};

// Builds the list unless it is current (no operation done, undone or redone
// since the last build); null when the user stopped the build with Esc,
// which leaves no list, so that the next call builds afresh.
const TWordFrequencyList* WordFrequencies(TDoc& doc);
// How many builds have run for the document, for callers that must know
// whether a request built anew.
int32_t WordFrequencyBuildCount(const TDoc& doc);

// The function-word test of English phrases: true when the phrase starts or
// ends with a, and, or, that, the or to (a "to" phrase of three or more words
// is kept unless it ends with one). Other languages reject nothing.
bool RejectsPhrase(const std::string& phrase, int32_t language);

// The lists built so far, current or not, for a change of the unwanted
// marks that need not count again.
void ForEachWordFrequencyList(const std::function<void(TWordFrequencyList& list)>& visit);
// Every document counts anew at its next request (the unwanted words changed).
void MarkAllWordFrequenciesStale();

// What the build asks of the language tools. Until they install their own,
// no word or phrase is unwanted.
struct TWordFrequencyHooks {
    std::function<bool(int32_t language, const std::string& text)> IsUnwanted;
};
TWordFrequencyHooks& WordFrequencyHooks();
void ResetWordFrequencyHooks();
