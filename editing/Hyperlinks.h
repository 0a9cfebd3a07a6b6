#pragma once

#include "document/Line.h"
#include "document/TextPos.h"
#include "foundation/text/Formats.h"

#include <cstdint>
#include <string>
#include <vector>

class TDoc;

// Hyperlinks: HYPERLINK fields whose result is the link text. A link without
// an address and with a location points to a bookmark of its own document.

// Underline and colour from the settings; every other slot undefined.
TCharFormat HyperlinkLook();

// Operation 35: over each fragment of the selection, last first (typing the
// display text over it, or at a bare caret).
void InsertHyperlink(TDoc& doc, const std::string& fieldCode, const std::string& displayText);
// The link's items go; its text takes the underline and colour of the text around it.
void RemoveHyperlink(TDoc& doc, TObjectHandle hyperlink);
// Operation 36: each listed link shows its address (and "#" location).
void ShowHyperlinkAddresses(TDoc& doc, const std::vector<TObjectHandle>& hyperlinks);
// Whether the link's text is other than its address (its target, with "#"
// and the place within when it has one).
bool HyperlinkShowsOtherThanAddress(TDoc& doc, TObjectHandle hyperlink);
// The links to bookmarks that no longer exist, outside headers and footers.
std::vector<TObjectHandle> BrokenHyperlinks(TDoc& doc);
// Offers to select the broken links; returns whether they were selected.
bool SelectBrokenHyperlinks(TDoc& doc);

// Opens the link's target: a bookmark of this document, a file (relative
// names resolved against the document's folder) or an internet address.
void FollowHyperlink(TDoc& doc, TObjectHandle hyperlink);

// The Back and Forward history of followed links.
void PushLinkHistory(TDoc& doc, TObjectHandle followedLink);
void LinkBack(TDoc& doc);
void LinkForward(TDoc& doc);
bool CanLinkBack(TDoc& doc);
bool CanLinkForward(TDoc& doc);
// Whether the document's hyperlink history still names the mark, so that a
// step must not free it.
bool IsInLinkHistory(const TDoc& doc, TObjectHandle mark);

// The hyperlink whose text is exactly the range; none when there is none.
TObjectHandle HyperlinkSpanning(TDoc& doc, const TFragment& range);

// The routines of operations 33 to 36.
void InstallHyperlinkCommands();
