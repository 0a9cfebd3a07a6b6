#pragma once

#include "document/Line.h"

class TDoc;

// Whether the document's hyperlink history still names the mark, so that a
// step must not free it.
bool IsInLinkHistory(const TDoc& doc, TObjectHandle mark);
// Remembers the link that was followed to a bookmark, for going back.
void PushLinkHistory(TDoc& doc, TObjectHandle followedLink);
