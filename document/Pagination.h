#pragma once

#include "document/Document.h"
#include "document/Line.h"
#include "document/Page.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TSection;

constexpr int32_t kNoStop = 0x7FFFFFFF;

// The header and footer a new page starts with.
struct TPageStart {
    int32_t NextPar = 0;   // the next paragraph to place
    int32_t PageIndex = 0;
    int32_t HeaderExtra = 0;
    int32_t FooterExtra = 0;
    TObjectHandle Header = kNoObject;
    TObjectHandle Footer = kNoObject;
};

// What pagination asks of the marks index, which the editing library
// installs.
struct TPaginationHooks {
    std::function<void(TDoc& doc)> RebuildMarksIndex;
    // Runs of TDoc::Paginate since the hooks were last reset: tells a
    // re-layout in place from one that paginated again.
    int64_t PaginateRuns = 0;
};
TPaginationHooks& PaginationHooks();
void ResetPaginationHooks();

// The width of one column of a section, in twips.
int32_t SectionColumnWidth(TDoc& doc, TSection& section, int32_t column);

// Set while a batch conversion of files runs: no progress display then.
bool& BatchConversionRunning();

// One run of TDoc::Paginate.
struct TPaginationState {
    explicit TPaginationState(TDoc& doc) : Doc(doc) {}

    TDoc& Doc;
    int32_t NextPar = 0;
    int32_t StopPar = kNoStop;
    int32_t StopLine = kNoStop;
    TSection* Sequence = nullptr; // the first section of the current sequence
    // One page per filled column, in order; sections that share the page
    // follow each other.
    std::vector<std::unique_ptr<TPage>> Columns;
    TPageStart Start;
    // Keep chain: its first paragraph and the column page it began on.
    int32_t ChainPar = -1;
    const TPage* ChainPage = nullptr;
    bool ColumnBreakMark = false;
    bool PageBreakMark = false;
    // Widow/orphan hold: the paragraph and the first line that must begin
    // the next page (-1: the whole paragraph).
    int32_t HoldPar = -1;
    int32_t HoldLine = -1;
    bool ShowProgress = false;
    int32_t StartCount = 0;
    bool TopNoteSpacing = true;
    bool NoteKeptSpace = false;
    // Column pages whose first note dropped its space before at the top.
    std::vector<const TPage*> TopNoteDroppedSpace;
    // The column being filled.
    int32_t Column = -1;
    int32_t ColumnWidth = 0; // twips
    int32_t Available = 0;   // pixels for the section on this page
    bool ContinuesPage = false; // an earlier section stands above on the page
    // Retries since the page count last grew.
    int32_t Retries = 0;
    int32_t HighWater = 0;
    // The fewest pages the list held during the run: those before stand
    // as the run found them.
    int32_t LowWater = 0;
    // Where the paragraph placed last stopped: its next line to place, so
    // that a paragraph over many pages is not searched again on each page.
    int32_t ResumePar = -1;
    int32_t ResumeLine = 0;
    // A paragraph found to hold no numbered note reference from its next
    // line to place on: its later pages need no numbering walk.
    int32_t NoNoteRefsPar = -1;
    // Whether the document has any automatic note reference to number: a
    // document without one is not walked for them paragraph by paragraph.
    bool NoteReferences = true;
    // The last main-text paragraph whose lines this run broken again or
    // changed in height: pages of an earlier run that hold its lines are stale.
    int32_t LastRebuiltPar = -1;

    // The section SectionOf found last.
    TSection* LastSection = nullptr;
    // Pages of an earlier run that this run has passed: their storage makes
    // the new pages instead of being freed while as many are allocated.
    std::vector<std::unique_ptr<TPage>> SparePages;

    TPage* Current() const { return Columns.empty() ? nullptr : Columns.back().get(); }
    // The column page before the current one, or the last finished page.
    TPage* PreviousPage() const;
    // Whole page under construction.
    bool PageHoldsLines() const;
    int32_t BodyTop() const;
};

// Note placement (Notes.cpp).

// The footnotes whose references end within the line, in stream order.
std::vector<TObjectHandle> NoteParagraphsOfLine(const TDoc& doc, const TLine& line);
// The first paragraph of a field's range and the one that holds its end.
void FieldParagraphRange(TDoc& doc, TObjectHandle field, int32_t& first, int32_t& last);
// Appends one queue entry per paragraph of the note.
void QueueNote(TDoc& doc, TMemory& queue, TObjectHandle note);
int32_t QueueCount(const TMemory& queue);
TFragment QueueEntry(const TMemory& queue, int32_t index);
// Places queued note paragraphs of story 1 or 2 on the column page under
// construction. `reserve` is height already promised to a body line; with
// `force` the first note line is placed even when it does not fit. Returns
// the number of note lines placed.
int32_t PlaceNotes(TPaginationState& state, int story, int32_t reserve, bool force);
// Numbers the note references of the paragraph's lines from `firstLine` on;
// true when a reference's text changed. `found` tells whether there was any.
bool NumberNoteReferences(TPaginationState& state, TPar& par, int32_t firstLine, bool* found = nullptr);
// Positions the note lines of a finished column page below its main text.
void StackNotes(TPaginationState& state, TPage& page);

// Spacing of a paragraph as pagination resolves it (twips).
void ResolveParagraphSpacing(TPaginationState& state, const TPar& par, bool pageEmpty,
                             int32_t& before, int32_t& after);
// Clears the page of every line in its four lists.
void ReleasePageLines(TPage& page);
