#pragma once

#include "document/TextPos.h"
#include "foundation/text/Formats.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TAutoList;
class TDoc;
class TStyleList;

// The list commands. A paragraph is in a list through the list and
// list-level slots of its paragraph format; a style may carry a list too, and
// then the direct commands leave its paragraphs alone. Each command runs
// inside the open operation (without one the steps are applied and dropped)
// and leaves the numbers to the renumbering that its steps start.

// Operation 50: puts the paragraphs of the fragments (the selection when
// null) into the list, taking typed bullets and numbers off their starts.
void ApplyList(TDoc& doc, TAutoListHandle list, const TCompoundFragment* fragments = nullptr);

// What taking paragraphs out of their list does with their indents.
enum class TListIndents { Restore, Keep };
// Operation 51: the paragraphs of the fragments (the selection when null)
// leave their lists.
void RemoveListFromSelection(TDoc& doc, const TCompoundFragment* fragments = nullptr,
                             TListIndents indents = TListIndents::Restore);
// Operation 52: no style and no paragraph refers to the list afterwards.
void RemoveList(TDoc& doc, TAutoListHandle list, TListIndents indents = TListIndents::Restore);
// Operation 53: the selection goes into a new copy of the list, looking as
// it did; returns the new list.
TAutoListHandle StartNewList(TDoc& doc, TAutoListHandle list);
// Operation 57: the list takes the definition, and its paragraphs the
// indents of the levels that changed.
void FormatList(TDoc& doc, TAutoListHandle list, const TAutoList& definition);
// Operation 56 (and, with apply off, whether it would change anything): the
// number size of every level that selected paragraphs use, by 15% but at
// least 4 half-points, kept within 2 to 2000.
enum class TApplyChange { No, Yes };
bool ChangeListNumberSize(TDoc& doc, bool larger, TApplyChange apply);

// Whether the list of the selected paragraphs may be changed directly: not
// when their style carries it, which the user is told, with the offer to
// edit the style's list.
bool ListFormatEditable(TDoc& doc);

// The list dialog, which the formatting dialogs provide: it edits copies of
// the document's lists and chooses one list and level for a style.
struct TListDialogRequest {
    std::string Caption;
    int32_t Level = 0; // the level shown first
    int32_t StyleIndex = -1; // the style whose list is edited
    std::vector<std::unique_ptr<TAutoList>> Lists; // by position: handle - 1
    int32_t ChosenList = -1; // a position in Lists; -1 for no list
    int32_t ChosenLevel = 0;
};
// True for OK. Until the dialogs install theirs the dialog is cancelled.
using TListDialog = std::function<bool(TDoc& doc, TListDialogRequest& request)>;
void SetListDialog(TListDialog dialog);
// Opens the list dialog on the style's list; on OK the style refers to the
// chosen list (a new list of the document) as one style-list change.
void EditStyleListFormat(TDoc& doc, int32_t styleIndex);

// Which paragraphs of a list ParagraphsOfList returns.
enum TListScope : int32_t { kListScopeMainText = 0, kListScopeHeadersFooters = 3, kListScopeAll = -1 };
// One fragment per paragraph of the list, from offset 0 to behind its mark.
std::vector<TFragment> ParagraphsOfList(const TDoc& doc, TAutoListHandle list, int32_t scope);
// Per level, the paragraph format common to the list's paragraphs there
// (style, list and level undefined) and the character format common to
// their paragraph marks; differing slots are undefined.
void GetListLevelFormats(TDoc& doc, TAutoListHandle list, std::array<TParFormat, 9>& parFormats,
                         std::array<TCharFormat, 9>& charFormats);
// True when the list has paragraphs and all of them (at the level, or any
// with 0x80000000) lie within the paragraphs of the selection.
bool ListInSelection(const TDoc& doc, TAutoListHandle list, int32_t level);
bool StyleUsesList(const TDoc& doc, TAutoListHandle list);
// A list of the document formatted like the given one, start numbers too,
// that no style controls; none when there is no such list.
// The owner holds the list's picture bullets (the document itself by default).
TAutoListHandle FindEqualUnstyledList(const TDoc& doc, const TAutoList& list, const TDoc* owner = nullptr);
// The selected paragraphs that are list items, in order, each once.
std::vector<int32_t> SelectedListParagraphs(TDoc& doc);
// A copy of the list's levels for the target document: its picture bullets,
// objects of the owner, are copied into the target (shared when the owner is
// the target or null).
std::unique_ptr<TAutoList> CopyListIntoDocument(const TAutoList& list, const TDoc* owner, TDoc& target);
// An equal list near the fragments that their paragraphs may join; none
// when there is none.
TAutoListHandle FindEquivalentList(const TDoc& doc, TAutoListHandle list, const std::vector<TFragment>& fragments);
// After an insertion that added the lists from `firstAdded` on: the added
// lists' paragraphs in the range (the whole document when null) join an
// equal list nearby that was there before.
void MergeEquivalentLists(TDoc& doc, const TFragment* range, TAutoListHandle firstAdded);

// The list of an imported style in the destination's document: a copy of the
// source document's list (with its picture bullets), none when either list
// of styles has no document or the source has no such list.
TAutoListHandle ImportStyleList(const TStyleList& source, const TStyleList& destination, TAutoListHandle list);

// Installs the routines of operations 50 to 53, 56 and 57.
void InstallListCommands();
