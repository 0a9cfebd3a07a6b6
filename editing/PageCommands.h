#pragma once

#include "document/TextPos.h"
#include "editing/PageSteps.h"
#include "foundation/text/Formats.h"

#include <cstdint>

class TDoc;

// The page, tab and page-count commands. They run inside the open operation;
// without one their steps are applied and dropped.

// The mode the given fields of a request choose: the left margin with the
// other three margins gives the whole record, the left margin alone (or with
// only some of them) the left margin; else the first given of right, top and
// bottom margin, header and footer distance; nothing given turns the page.
uint8_t PageParamsModeOf(const TPageParams& request);

// Operation 0: `request` holds 0x80000000 in the fields it leaves; the
// sections of `range` change. A single margin or distance is limited by the
// page of the section's continuous sequence.
void ChangePageSettings(TDoc& doc, const TPageParams& request, const TFragment& range);

// Operation 6: the default tab interval, and the tab table for the selected
// paragraphs (the caret's paragraph without a selection).
void FormatTabs(TDoc& doc, const TTabChange& request);

// Operation 5: every character of the main text loses half a point per pass
// until the document has one page less, or all is taken back when the
// smallest size is reached first.
void ShrinkPageCount(TDoc& doc);

// Installs the routines of operations 0, 5 and 6, and makes the engine's
// page-settings changes undoable while an operation records.
void InstallPageCommands();
