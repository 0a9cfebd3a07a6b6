#pragma once

#include "document/Line.h"
#include "document/Styles.h"

#include <cstdint>

class TDoc;
struct TGenerateTOC_Options;

// The table of contents: one entry paragraph per heading of the main text
// below the insertion point, each a hyperlink to a bookmark over its heading
// with a page reference, all of it in a TOC field under a bookmark.

constexpr int32_t kTocIndentStep = 240;
// The built-in style id of an entry level (1 to 9).
inline int32_t TocStyleId(int32_t level) { return kStyleToc1 + level - 1; }

// Operation 37; returns the number of entries built. A table found just
// before the reference position is replaced (in update mode keeping its look).
int32_t BuildTableOfContents(TDoc& doc, const TGenerateTOC_Options& options, TDoc* styleSource, bool update);
// "TOC Title" and "TOC 1" to TOC n from the sources, then made from the
// program's defaults where still missing.
void EnsureTOCStyles(TDoc& doc, const TGenerateTOC_Options& options, TDoc* styleSource, bool update);
// Operation 38: the field, its page references and hyperlinks go; the text stays.
void RemoveTableOfContents(TDoc& doc, TObjectHandle toc);
// Paragraphs first to last become headings of the level (0 to 8), or body text (9).
void SetHeadingLevel(TDoc& doc, int32_t first, int32_t last, int32_t level);

// The routines of operations 37 and 38.
void InstallTableOfContentsCommands();
