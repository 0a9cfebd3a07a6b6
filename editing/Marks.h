#pragma once

#include "document/Fields.h"
#include "document/TextPos.h"
#include "foundation/base/Memory.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

class TDoc;

// The marks index. Fields, bookmarks, note texts, note references, note
// numbers and header/footer areas are marks: a TField of the document's
// table anchored by a start item (kind 30) and an end item (kind 31) in the
// paragraph streams. A mark's range is derived from where the two items sit:
// the index rescans the streams when kFlagMarksStale says it is stale, and
// every lookup rebuilds it first.
//
// Offsets count characters (run bytes and character items); attribute and
// mark items count nothing. Several items may stand at one offset: a slot
// addresses the place among the mark items there (0 before all of them,
// kSlotLast after all, n after the first n).
//
// A mark whose items are not in the text (its range was removed and is held
// by an undo step or an insertion stream) has no range: lookups never find
// it until its items are back.

constexpr int32_t kSlotLast = 2147483647;
// The kind and field type that mean any; kind any leaves out bookmarks, note
// texts and header/footer areas.
constexpr int32_t kAnyMarkKind = 255;
constexpr int32_t kAnyFieldType = 255;

// Installs the index behind TDoc's marks hooks, the selection's, the page
// view's and pagination's mark rebuilds.
void InstallMarkServices();
// The field services' view of one document's index.
TMarkServices MarkServicesFor(TDoc& doc);

// Whether a mark of the given kind and type qualifies for a lookup asking
// for `kind` and `fieldType` (255 any for both).
bool MarkKindMatches(int32_t markKind, int32_t kind);

// --- The index ---------------------------------------------------------------

// Sets kFlagMarksStale: the next lookup rescans the whole document. A change
// of paragraph content or of mark items that does not tell its paragraphs
// (BeginParagraphChange below) calls it.
void MarkMarksIndexDirty(TDoc& doc);
// Rescans when stale: the whole document, or only the rebuild range when one
// is set (positions only; nesting and the name index stay as they are). A
// whole rebuild after changes that all told their paragraphs rescans only
// those and gives what a rescan of every paragraph would.
void RebuildMarksIndex(TDoc& doc);
// first 0x80000000 = the whole document; last kSlotLast = to the last paragraph.
void SetMarksRebuildRange(TDoc& doc, int32_t first, int32_t last);
// After a change that stayed inside one paragraph and moved no mark item:
// rescans that paragraph only (the whole document when the index was never
// built) and clears kFlagMarksStale.
void RebuildMarksIndexForParagraph(TDoc& doc, int32_t par);
// A step that changes paragraphs tells the index which, so that the next
// rebuild rescans only those: BeginParagraphChange before the change,
// EndParagraphChange after it with the paragraphs first..end-1 (numbered as
// they are now) that are new or changed. The paragraphs before them stand as
// they were; those from end on are the ones that followed the changed ones
// before, moved. Any stale flag set without saying where makes the next
// rebuild scan the whole document.
struct TParagraphChange {
    bool Nested = false;
    bool Followed = false;
    uint32_t Rebuilds = 0;
    int32_t ParCount = 0;
};
TParagraphChange BeginParagraphChange(TDoc& doc);
// Sets kFlagMarksStale.
void EndParagraphChange(TDoc& doc, const TParagraphChange& change, int32_t first, int32_t end);
// The name index in document order for one use, then stale again so that the
// next rebuild restores the chosen order.
void RebuildMarksIndexInDocumentOrder(TDoc& doc);

// RebuildMarksIndexInDocumentOrder, and a copy of the name index it built.
std::vector<std::pair<std::string, TObjectHandle>> BookmarksInDocumentOrder(TDoc& doc);

// False for an unknown mark or one whose items are not in the text.
bool MarkRange(TDoc& doc, TObjectHandle mark, TFragment& range);

// The marks with a range, sorted by start (ties in document order), valid
// until the next change; FindMarkWindow's indexes point into it.
const std::vector<TObjectHandle>& SortedMarks(TDoc& doc);
// Indexes of a run of SortedMarks that holds every mark that may overlap
// [range.Start, range.End]; -1 and -1 when there are no marks.
void FindMarkWindow(TDoc& doc, const TFragment& range, int32_t& first, int32_t& last);

// The innermost mark of the kind and field type, not of an excluded type,
// with start <= pos < end; none when there is none.
TObjectHandle MarkAtPosition(TDoc& doc, const TTextPos& pos, TFragment* range,
                             const TFieldTypeSet& excluded = {}, int32_t fieldType = kAnyFieldType,
                             int32_t kind = kAnyMarkKind);
// A field (kind 0) at the caret, or at the start of the selection when the
// caret is not inside it.
TObjectHandle MarkAtCaret(TDoc& doc, TFragment* range, int32_t fieldType);
// Appends, once each, the marks of the kind and type (fieldType -1 any) that
// share a character with a fragment of the selection.
void CollectMarks(TDoc& doc, const TCompoundFragment& selection, int32_t kind,
                  std::vector<TObjectHandle>& list, int32_t fieldType = -1);
// A note reference of the note kind (0 footnote, 1 endnote, 255 any) starts
// within the range.
bool RangeHasNotes(TDoc& doc, const TFragment& range, int32_t noteKind);
bool HeaderFooterHasFieldOfTypes(TDoc& doc, const TFieldTypeSet& types);

// --- Changing mark items -----------------------------------------------------

enum class TMarkItemMode : uint8_t { Insert = 0, Remove = 1 };

// One item put into or taken out of a paragraph stream.
struct TMarkItemChange {
    TObjectHandle Mark = kNoObject;
    int32_t Par = 0;
    int32_t Offset = 0;
    bool End = false;
    TMarkItemMode Mode = TMarkItemMode::Insert;
    int32_t Slot = kSlotLast;
    // Removing: the item's slot as it was found (for the undo), filled in
    // when the change is applied.
    int32_t FoundSlot = 0;
};


// Puts one mark item into, or takes it out of, the paragraph stream now;
// sets the index stale and asks for the paragraph's reflow. False when the
// paragraph does not exist or (removing) the item is not there.
bool ApplyMarkItemChange(TDoc& doc, TMarkItemChange& change);
// The inverse of an applied change: an inserted item is taken out again, a
// removed one goes back where it was found (its found offset and slot).
bool RevertMarkItemChange(TDoc& doc, const TMarkItemChange& change);

// One insert step for both items: start at slot 0, end at kSlotLast.
void InsertFieldMarks(TDoc& doc, TObjectHandle mark, int32_t startPar, int32_t startOffset,
                      int32_t endPar, int32_t endOffset);
// One step for a single item (the start item unless `end`).
void RecordMarkItemStep(TDoc& doc, TObjectHandle mark, int32_t par, int32_t offset, bool end,
                        TMarkItemMode mode, int32_t slot);
// Removes both items of a mark, keeping the text between them, as one step
// that takes the mark out of the marks list; then refreshes.
void RemoveMark(TDoc& doc, TObjectHandle mark);

// --- Marks across a deleted or replaced range --------------------------------

enum class TMarkCutMode : uint8_t { AllMarks = 0, FieldStarts = 1 };

// Before a range is deleted or replaced (or text inserted at a point, with
// FieldStarts): takes the items of the marks that only partly lie in it out
// of the text, and deletes the marks that lie wholly in it (unless they are
// to go with the text). Calls nest; each needs its EndMarkCut.
void BeginMarkCut(TDoc& doc, const TTextPos& start, const TTextPos& end, TMarkCutMode mode);
// After the change: each collected item goes back at A when it was collected
// at A, else at B.
void EndMarkCut(TDoc& doc, const TTextPos& a, const TTextPos& b);
// The cut depth; 0 when no cut is open (note reordering waits for it).
int32_t MarkCutDepth(const TDoc& doc);

// --- Marks of insertion streams ----------------------------------------------

// A removed range kept as an insertion stream: run bytes and items of the
// paragraph streams, byte 29 after each paragraph that ends inside it, and
// after that byte 29 optionally byte 30 with the 80 bytes of the ended
// paragraph's format.
constexpr uint8_t kStreamParEnd = 29;
constexpr uint8_t kStreamParFormat = 30;
constexpr int32_t kStreamParFormatSize = 80;

// A mark item found in an insertion stream: its paragraph counts the bytes
// 29 before it, its offset the characters before it in that paragraph.
struct TStreamMarkItem {
    TObjectHandle Mark = kNoObject;
    bool End = false;
    int32_t Par = 0;
    int32_t Offset = 0;
};
// Never reads past the stream; a cut item or format ends the walk.
std::vector<TStreamMarkItem> StreamMarkItems(const TMemory& stream);
// The marks whose start and end items both lie in the stream: while the
// stream is out of the text they are out of the marks list, and they come
// back with its insertion. The step that holds the stream owns them.
std::vector<TObjectHandle> MarksOfStream(const TMemory& stream);
// Frees marks held by a step that is destroyed with its stream out of the
// text; a mark whose items are in the text after all is kept.
void FreeRemovedMarks(TDoc& doc, std::span<const TObjectHandle> marks);

// --- The bookmark order ------------------------------------------------------

// How the name index lists bookmarks; program-wide.
enum class TBookmarkOrder : uint8_t { ByName, ByPosition };
TBookmarkOrder BookmarkOrder();
// Sets the order and marks the index of each open document stale.
void SetBookmarkOrder(TBookmarkOrder order, std::span<TDoc* const> openDocuments);

// The bookmarks of the name index as of the last whole rebuild: each name with
// its mark, sorted by name (without regard to case) or in document order.
const std::vector<std::pair<std::string, TObjectHandle>>& BookmarkNameIndex(TDoc& doc);
// The bookmark last added or gone to; none at first.
TObjectHandle LastVisitedBookmark(const TDoc& doc);
void SetLastVisitedBookmark(TDoc& doc, TObjectHandle mark);
