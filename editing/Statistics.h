#pragma once

#include "document/TextPos.h"

#include <cstdint>
#include <string>

class TDoc;

// The result of one count; every field starts at zero.
struct TDocStatistics {
    int32_t Pages = 0;
    int32_t Words = 0;
    int32_t Sentences = 0;
    int32_t CharsWithoutSpaces = 0;
    int32_t CharsWithSpaces = 0;
    int32_t Paragraphs = 0;
    int32_t Lines = 0;
    int32_t Footnotes = 0;
    int32_t Endnotes = 0;
    int32_t Pictures = 0;
    int32_t FileSize = 0; // bytes, as last loaded or saved
    int32_t Format = 0;   // the document format code
};

// How much a count does. CountsOnly keeps layout and progress but leaves
// paragraphs, lines and sentences at 0; Quiet lays nothing out, shows no
// progress and counts only words, characters and pictures.
enum class TStatisticsDetail { Full, CountsOnly, Quiet };

// Counts the selection, or main text, footnotes and endnotes when there is
// no selection.
void CountStatistics(TDoc& doc, TDocStatistics& statistics,
                     TStatisticsDetail detail = TStatisticsDetail::Full);
// Counts the fragments, which ascend and do not overlap.
void CountFragmentStatistics(TDoc& doc, const TCompoundFragment& fragments, TDocStatistics& statistics,
                             TStatisticsDetail detail);

struct TStatisticsCounts {
    int32_t Words = 0;
    int32_t CharsWithoutSpaces = 0;
};

// Words and characters of one range, counted quietly.
TStatisticsCounts CountStatistics(TDoc& doc, const TFragment& range);

struct TTextCounts {
    int32_t Words = 0;
    int32_t CharsWithoutSpaces = 0;
    int32_t CharsWithSpaces = 0;
};

// Words and characters of the whole paragraphs first..last, the same as a
// quiet count of that range gives: a word never spans a paragraph's end, so
// the range's counts are its paragraphs' sums. Each paragraph keeps its counts
// until its content or the rules of words change, and only the others are
// counted again.
TTextCounts CountWholeParagraphs(TDoc& doc, int32_t first, int32_t last);

// The statistics command: counts in full and shows the result.
void ShowStatistics(TDoc& doc);
// The message text and caption ShowStatistics shows.
void BuildStatisticsMessage(TDoc& doc, const TDocStatistics& statistics, std::string& text,
                            std::string& caption);

// The language most paragraphs start with; on a tie, the one whose last
// paragraph comes first.
int32_t DominantLanguage(const TDoc& doc);
