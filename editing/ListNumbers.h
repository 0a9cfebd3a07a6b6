#pragma once

class TDoc;

// Recomputes the numbers of every list paragraph of the document and the
// marker paragraphs that show them. The steps that change text, formats or
// lists call it after their change.
void RenumberLists(TDoc& doc);
