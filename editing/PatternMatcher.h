#pragma once

#include "document/TextPos.h"
#include "editing/SearchPattern.h"

#include <cstdint>
#include <functional>
#include <vector>

class TDoc;

// What the matcher asks of the layers above while it searches: the command
// manager's stop request (Esc), the main window's progress and wait cursor.
// Until they install theirs nothing stops a search and progress is not shown.
struct TSearchHooks {
    std::function<bool()> StopRequested;
    // Re-registers Esc, processes pending messages and shows the wait cursor.
    std::function<void()> KeepResponsive;
    std::function<void(int32_t value)> UpdateProgress;
};
TSearchHooks& SearchHooks();
void ResetSearchHooks();

// Where a search may look: the body (mode 0), the selection being searched
// (mode 1) or the body without that selection (mode 2).
struct TSearchScope {
    int32_t Mode = 0;
    TCompoundFragment Fragments;
};

struct TSearchResult {
    bool Found = false;
    TTextPos Start;
    TTextPos End;
};

// The search state of one document: its scope and the whole text of the
// last match, which a replacement matches again.
struct TSearchState {
    TSearchScope Scope;
    TFragment LastMatch;
    // What each child of the find root matched in the last match.
    std::vector<TFragment> ChildRanges;
};

bool CharMatches(TDoc& doc, uint16_t code, char16_t c, bool exact, int32_t par, int32_t offset);
bool InSearchScope(const TSearchScope& scope, const TTextPos& pos);
// An offset at or past the paragraph's length becomes offset 0 of the next.
void NormalizePosition(const TDoc& doc, TTextPos& pos);
// Lets Esc through at most once a second of searching.
void KeepResponsive();

// One pass of the compiled find pattern from `pos` through the scope,
// forward or backward by FindOptions; `pos` is left where the pass stopped.
// `limit` bounds a backward match: it may end there, never go past it.
void SearchFrom(TDoc& doc, TSearchState& state, TTextPos& pos, const TTextPos& limit,
                TSearchResult& result, int32_t progressBase, bool showProgress);

// Matches the compiled find pattern exactly at `start`; for the replace
// command, which checks that a selection is still a match.
bool MatchAt(TDoc& doc, TSearchState& state, const TTextPos& start, TSearchResult& result);
