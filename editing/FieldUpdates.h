#pragma once

#include "document/TextPos.h"

class TDoc;

// Recomputes the fields within the range whose results depend on the
// document (page numbers, dates, properties).
void UpdateDependentFields(TDoc& doc, const TFragment& range);
// After a save: the fields whose results name the document's file.
void RefreshDependentFields(TDoc& doc);
