#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class TDoc;

// What the page count needs to know of a main-text paragraph's lines, kept
// between pagination runs: after an edit only the pages the user sees are
// placed, and the count of the rest follows from these without reading a
// line. Heights are unzoomed pixels; the middle lines stand for every line
// between the first and the last.
struct TParSummary {
    int32_t Lines = 0; // 0: not known
    int32_t Height = 0; // every line's height added up
    int16_t FirstTop = 0; // what the first line drops at the top of a page
    int16_t FirstHeight = 0;
    int16_t FirstBottom = 0; // how far its text reaches, which must fit
    int16_t MiddleHeight = 0;
    int16_t MiddleBottom = 0;
    int16_t LastHeight = 0;
    int16_t LastBottom = 0;
    int16_t SpaceBefore = 0;
    int16_t SpaceAfter = 0;
    uint16_t Rules = 0; // kRule* bits

    enum : uint16_t {
        kRuleKeepIntact = 1,
        kRuleWidowControl = 2,
        kRulePageBreakBefore = 4,
        kRuleEndsWithBreak = 8,  // its last line ends with a page, column or section break
        kRuleKeepWithNext = 16,
        // Something the count does not follow line by line: notes, objects
        // fitted to the page, breaks inside, lines of unequal height.
        kRuleRough = 32,
    };
};

// The summaries of the main text, by paragraph index, made when first asked
// for and forgotten whenever the paragraph's lines may have changed.
class TParSummaries {
public:
    // The paragraph's lines may differ from those summarised.
    void Forget(int32_t par);
    // A paragraph came in at, or left from, the index: the later ones move.
    void Inserted(int32_t par);
    void Erased(int32_t par);
    void Clear();
    // Every change to the summaries or the pages changes it.
    uint64_t Stamp() const { return m_stamp; }
    void Touch() { ++m_stamp; }

    // The summary of the paragraph, made from its lines when not kept; null
    // when its lines are not laid out.
    const TParSummary* Get(const TDoc& doc, int32_t par);

    // The last estimate and the stamp it was made at.
    uint64_t EstimateStamp = UINT64_MAX;
    int32_t Estimate = 0;

    // A page the last count began at a paragraph's line, and the pages from
    // it to the end: the next count stops where it begins a page the same
    // way, at a paragraph none of whose summaries changed since.
    struct TPageMark {
        int32_t Par = 0;
        int32_t Line = 0;
        int32_t Remaining = 0;
        uint8_t OddIndex = 0;
        uint8_t AfterBreak = 0;
    };
    // In order; those before MarksFrom no longer hold.
    std::vector<TPageMark> Marks;
    std::size_t MarksFrom = 0;
    // What the marks were counted with.
    int32_t MarksHeaderFooter = INT32_MIN;
    std::size_t MarksSections = 0;
    void ClearMarks();

private:
    std::vector<TParSummary> m_items;
    uint64_t m_stamp = 0;
};

// The summary of a paragraph's lines as they are.
TParSummary SummarizeLines(const TDoc& doc, int32_t par);
