#pragma once

#include "document/Line.h"
#include "document/TextPos.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TDoc;

// Bookmarks: named marks of kind 1. Names are 8-bit text in code page 1252,
// compared without regard to case in the user's locale.

constexpr int32_t kMaxBookmarkName = 40;
inline constexpr char kReservedBookmarkName[] = "_PictureBullets";

// Why a name cannot be a new bookmark's.
enum class TBookmarkNameError : uint8_t {
    None,
    Empty,
    TooLong,
    BadCharacter, // a word separator other than "_", or a quote character
    LeadingDigit,
    Reserved,
    Exists,
};

// Word separators other than the underscore and quote characters are not
// allowed in names; the separator table follows the user's language.
bool IsBookmarkNameChar(uint8_t c);
// The rules the New Bookmark prompt and the bookmark dialog apply before
// adding a bookmark; `extra` holds names about to be added (may be null).
TBookmarkNameError CheckBookmarkName(TDoc& doc, const std::string& name,
                                     const std::vector<std::string>* extra = nullptr);

// A bookmark of that name is in the document's marks list or in `extra`.
bool BookmarkNameExists(TDoc& doc, const std::string& name,
                        const std::vector<std::string>* extra = nullptr);
// The bookmark of that name in the name index; none when there is none.
TObjectHandle FindBookmarkByName(TDoc& doc, const std::string& name);
// A free name for a bookmark over the range (the prompt's proposal).
std::string DeriveBookmarkName(TDoc& doc, const TFragment& range);

// Adds a bookmark over each fragment of the selection (an empty one at the
// caret): the first named `name`, the others `name`_2, _3 ... as free; the
// name itself is not checked. Returns the first bookmark.
TObjectHandle AddBookmark(TDoc& doc, const std::string& name);
// Removes the bookmark of that name, keeping its text; nothing when there
// is none.
void DeleteBookmark(TDoc& doc, const std::string& name);

// Caret to the bookmark (selecting it when asked); it becomes the last
// visited bookmark, and the followed link goes to the hyperlink history. An unknown name
// does nothing.
void GoToBookmark(TDoc& doc, const std::string& name, bool select, TObjectHandle followedLink = kNoObject);
// The bookmark before (after) the selection or caret, wrapping round; no
// selection.
void PreviousBookmark(TDoc& doc);
// The routines of operations 30 (add) and 31 (delete by name).
void InstallBookmarkCommands();
void NextBookmark(TDoc& doc);
