#pragma once

#include "document/Sections.h"
#include "document/TextPos.h"

#include <cstdint>
#include <functional>
#include <vector>

class TDoc;
class TStyleList;

// The section commands. Each records its changes as steps of the open
// operation; without one the steps are applied and dropped.

// Operation 29 for one range: returns whether anything changed.
bool FormatSections(TDoc& doc, const TFragment& range, const TSectionFormat& format);
// Operation 42: nothing is recorded when the break already has the kind.
bool ChangeSectionBreak(TDoc& doc, int32_t paragraph, int32_t kind);
// Operation 44: A takes all of B's formatting, then the break between them goes.
void MergeSections(TDoc& doc, TSection& a, TSection& b);
// Deletes the section's text and its break as one "delete text" operation.
// The last section takes its formatting over to the one before, so the
// document's last section keeps it. A document of one section is left alone.
void DeleteSection(TDoc& doc, TSection& section);
// Operation 43: links the edited header or footer to the previous section's
// (deleting its own text), or gives the section a copy of the one it shows.
void ToggleSameAsPrevious(TDoc& doc);
// Gives the section a copy of the edited header or footer in the slot;
// the copy becomes the edited one. Steps of the open operation.
void UnlinkHeaderFooter(TDoc& doc, TSection& section, int slot);
// The six slots of a section as one step.
void ChangeSectionHeaders(TDoc& doc, TSection& section, const THeaderFooterSlots& slots);
// "Header" and "Footer" from the template of the document's format, else
// from the program's defaults (with centre and right tabs), as one change.
void EnsureHeaderFooterStyles(TDoc& doc);

// Imports the source's styles (by index) into a copy of the document's list
// and installs that copy as one style-list change; `adjust` may change the
// copy first and is told the indexes the import added. Returns false when
// nothing was imported or changed.
bool ImportStylesAsOneChange(TDoc& doc, const TStyleList& source, const std::vector<int32_t>& styles,
                             bool replace, const std::function<void(TStyleList&, const std::vector<int32_t>&)>& adjust);

// Installs the routines of operations 29, 42, 43 and 44, and the section
// steps behind the document engine's section services.
void InstallSectionCommands();
