#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class TAutoList;
class TDoc;

// List numbers and the label paragraphs that show them. The number of a
// list paragraph is no part of its text: each one owns a hidden label
// paragraph (TPar::ListMarker) holding the number or bullet in its own
// format, which layout places before the first line. Labels are derived
// data, rebuilt from the lists and paragraphs by RenumberLists after every
// change of list membership or list definitions.

// Gives layout and drawing the scale of picture bullets.
void InstallListNumbering();

// Recomputes every list paragraph's number and label, in all stories; a
// label that comes out as it was is kept as it is.
void RenumberLists(TDoc& doc);

// Lays every label out afresh and renumbers: after a change of what a
// label's layout reads besides its list and paragraph (the default tab width
// that its tab follows).
void RelayoutListLabels(TDoc& doc);

// The number as text in a list number type; the ordinal and word types take
// the language of the paragraph's last character. Unknown types give no text.
std::string FormatListNumber(const TDoc& doc, int32_t par, int32_t number, int32_t numberType);

// A placeholder of a level text and the number text that replaced it.
using TNumberReplacement = std::pair<char16_t, std::u16string>;

// The level's text with every placeholder replaced by the start number of
// its level, as the list dialogs preview it; for a single-level list `level`
// counts items after the first (the preview of item 1, 2, ...). Each
// replacement is also added to `replacements` when given.
std::u16string BuildListNumberText(const TAutoList& list, int32_t level,
                                   std::vector<TNumberReplacement>* replacements = nullptr);

// Operation 54: every paragraph of the list gets its label as ordinary text
// at its start, and the list is removed with the indents kept.
void ConvertListNumbersToText(TDoc& doc, int32_t list);

// Installs the routine of operation 54.
void InstallListNumberCommands();
