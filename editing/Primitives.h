#pragma once

#include "document/ObjectTable.h"
#include "document/TextPos.h"
#include "foundation/base/Memory.h"
#include "foundation/text/Formats.h"

#include <cstdint>
#include <functional>
#include <string>

class TDoc;

// Every change of document text goes through these routines. They open no
// operation: each change is made at once as a step and handed to the
// innermost open operation (without one, the change stays and cannot be
// undone). Each leaves its caret and selection in the latest post-action
// request and merges it into the pending one.
//
// An insertion stream holds 8-bit characters and 8-byte content items; byte
// 29 ends a paragraph, and byte 30 with the 80 bytes of a paragraph format
// right after a 29 gives the format of the paragraph just ended.

// Flags of InsertContentAt and InsertPlainText.
enum TInsertFlag : int32_t {
    kInsertOwnFormats = 0x0001,   // no items restore the format after the point
    kInsertSelect = 0x0002,       // select the inserted text afterwards
    kInsertKeepObjects = 0x0004,  // the step does not take over the stream's sections and marks
    kInsertSmartSpacing = 0x0020, // smart spacing at both seams
    kInsertUtf16 = 0x0400,        // InsertPlainText: the text is UTF-16
};

// Flags of DeleteText (16-bit).
enum TDeleteFlag : uint16_t {
    kDeleteKeepObjects = 0x0004,
    kDeleteKeepParFormats = 0x0008,   // the merged paragraph keeps the end paragraph's format
    kDeleteKeepNoteTexts = 0x0010,    // notes and headers/footers of removed anchors stay
    kDeleteSmartSpacing = 0x0020,
    kDeleteSmartOnWordBounds = 0x0040, // smart spacing only for fragments on word boundaries
    kDeleteLastParMark = 0x0080,      // whole last paragraphs may take the story's last mark
    kDeleteListItemFormats = 0x0200,
    kDeleteKeepSections = 0x0800,     // section settings and header/footer slots stay
};

// Inserts a copy of the stream at the position; story is the position's and
// breaks the number of bytes 29 in the stream.
void InsertContentAt(TDoc& doc, const TMemory& stream, const TTextPos& pos, int32_t flags, int story,
                     int32_t breaks);

// Inserts 8-bit text (or UTF-16 text with kInsertUtf16) in the typing format,
// which the caller has prepared (TDoc::PrepareTypingFormat). CR, LF, CR LF and
// LF CR end one paragraph each; 12, 0, k is a section break of kind k; the
// other control bytes of the text-input codes become special characters and
// the rest below 32 are dropped.
void InsertPlainText(TDoc& doc, const TMemory& text, const TTextPos& pos, int32_t flags);

// Ranges are deleted from the last to the first; a later range's deletion may
// have reached into an earlier one, which then ends at the caret it left.
void ClipToCaret(const TDoc& doc, TFragment& f);

// With a selection deletes each of its fragments, else the range from start
// to end. Returns whether anything was deleted.
bool DeleteText(TDoc& doc, const TCompoundFragment* selection, const TTextPos& start, uint16_t flags,
                const TTextPos& end);

// Deletes the range and inserts the stream at its start, in the format of the
// replaced text.
void ReplaceRangeWithContent(TDoc& doc, const TTextPos& start, const TTextPos& end, int32_t flags,
                             int32_t breaks, const TMemory& stream);

// Puts one blank between words at the position, or removes superfluous
// ones there.
struct TSmartSpacing {
    int32_t RemovedBefore = 0;
    int32_t RemovedAfter = 0;
    int32_t Inserted = 0;
};
TSmartSpacing AdjustSmartSpacing(TDoc& doc, const TTextPos& pos);

// The face name of a font that has a glyph for the character; empty when no
// font has it.
void FindFontForChar(TDoc& doc, char16_t c, const TCharFormat& format, std::string& name);

// Moves note texts so that they follow the order of their references.
void ReorderNotes(TDoc& doc);

// Sets a paragraph's format by a step of the current operation.
void FormatParagraphByStep(TDoc& doc, int32_t par, const TParFormat& format);

// The kept-mark count that a range deletion (and an insertion) gives its
// step: 0x80000000 (a deletion takes every mark item at the start, an
// insertion passes them all) except while a text move deletes or inserts.
void SetPendingKeptMarkCount(TDoc& doc, int32_t count);
int32_t PendingKeptMarkCount(const TDoc& doc);

// Puts the undo list's operation brackets and the undoable insertion and
// deletion in the document engine's editing services; the section and note
// settings stay direct until their steps exist.
void InstallPrimitiveEditingServices();
