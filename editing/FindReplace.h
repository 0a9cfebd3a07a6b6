#pragma once

#include "document/TextPos.h"
#include "editing/PatternMatcher.h"

#include <cstdint>
#include <functional>
#include <string>

class TDoc;

// The headless part of the find and replace commands: finding and selecting
// every match, one replacement and replace all. Both patterns are compiled
// (find first) before these run; the window shows the messages they return.

constexpr int32_t kFindReplaceUndoName = 23;
// Find all stops once the selection holds more fragments than this.
constexpr int32_t kMaxSelectedMatches = 32766;

// Asked at the end of a pass whether to go on from the other end of the body.
using TAskToContinue = std::function<bool()>;

// Selects every match in the scope as fragments of the selection; returns
// how many, and the message to show (empty after a stop request).
int32_t FindAndSelectAll(TDoc& doc, TSearchState& state, std::string& message);

// Why a found range may not be replaced by text; empty when it may.
std::string ReplacementRefusal(TDoc& doc, const TFragment& range);

// Replaces one found range (the search state's last match) inside the open
// operation; `result` receives what replaced it. The caret ends after it.
void ReplaceFound(TDoc& doc, TSearchState& state, const TFragment& range, TFragment& result);

// Replaces every match from the caret through the scope, each pass as one
// operation and later passes joined to the earlier ones, so one undo takes
// back the command. Returns the number replaced and the message.
int32_t ReplaceAll(TDoc& doc, TSearchState& state, const TAskToContinue& askToContinue, std::string& message);
