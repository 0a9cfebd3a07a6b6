#pragma once

#include <cstdint>

class TCommandManager;
class TDoc;

// The editing block's rows that work on marks: fields (the ones under the
// context menu and those in the selection), page-number fields, bookmarks
// in order, the hyperlink history, notes and the browse kind; and the two
// all-formatting rows.
bool IsMarkCommand(int32_t id);
void RunMarkCommand(TCommandManager& manager, TDoc& doc, int32_t id);
