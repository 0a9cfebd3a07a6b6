#pragma once

#include "document/Fields.h"
#include "document/ObjectTable.h"
#include "document/Paragraph.h"
#include "foundation/text/Formats.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Bulleted, numbered and outline lists. A paragraph belongs to a list through
// the list and list-level slots of its paragraph format; the list slot holds
// the list's handle in the document's TAutoListTable.

constexpr int32_t kListLevelCount = 9;
// Bit 7 of the single-level byte is a mark of its own, not a level count.
constexpr uint8_t kSingleLevelMarkBit = 0x80;
constexpr int32_t kNoLinkedStyle = -1;

enum TMarkerAlignment : uint8_t { kMarkerLeft = 0, kMarkerCentre = 1, kMarkerRight = 2 };

struct TListLevel {
    TListLevel();

    int32_t StartNumber = 1;
    int32_t NumberFormat = kFormatArabic;
    TObjectHandle PictureBullet = kNoObject; // a document object
    // Undefined slots follow the paragraph.
    TCharFormat MarkerFormat;
    TParFormat LevelParFormat;
    uint8_t Alignment = kMarkerLeft;
    // Literal characters; the characters 0 to 8 stand for the numbers of
    // levels 1 to 9. For a bullet, the bullet character.
    std::u16string LevelText;
    uint8_t Follow = kFollowTab; // TListFollow
    uint8_t NoRestart = 0;
    uint8_t Legal = 0;           // higher levels' numbers shown in arabic
    int32_t LinkedStyle = kNoLinkedStyle;
    // What a reader keeps for the fix-ups after reading: the texts around
    // the number of old-style numbering and whether the previous level's
    // number comes first, and a picture bullet given by its number among
    // pictures met later in the file (-1 for none).
    std::u16string TextBefore;
    std::u16string TextAfter;
    uint8_t IncludesPrevious = 0;
    int32_t PendingPicture = -1;
};

class TAutoList {
public:
    TAutoList() = default;
    TAutoList(const TAutoList&) = delete;
    TAutoList& operator=(const TAutoList&) = delete;

    int32_t Identifier = 0; // in the file it was read from
    uint8_t SingleLevel = 0;
    std::array<TListLevel, kListLevelCount> Levels;
    std::vector<int32_t> SourceListIndexes;
    // Gathered in document order while the list numbers are recomputed; the
    // list does not own them.
    std::vector<TPar*> NumberedParagraphs;
    TAutoListHandle LinkedList = kNoAutoList;
    int32_t WrittenNumber = 0;

    bool IsSingleLevel() const { return (SingleLevel & ~kSingleLevelMarkBit) != 0; }
    // 9 for an outline list, 1 for a single-level list.
    int32_t LevelCount() const { return IsSingleLevel() ? 1 : kListLevelCount; }
    // The level that answers for level n: level 0 of a single-level list.
    // Null for a level outside 0 to 8 (a level slot from a file may hold
    // anything).
    const TListLevel* UsedLevel(int32_t level) const;

    void AssignLevels(const TAutoList& other);
    // AssignLevels, then each picture bullet is replaced by the copy that
    // copyIntoTarget makes in the target document.
    void AssignWithPictures(const TAutoList& other,
                            const std::function<TObjectHandle(TObjectHandle)>& copyIntoTarget);

    // 0 bulleted, 1 numbered (single-level lists), 2 outline.
    int32_t Kind() const;
    bool IsBulletLevel(int32_t level) const;
    bool IsNumberedLevel(int32_t level) const;
    bool HasNoNumberedLevel() const;
};

class TDoc;
class TDocObject;

// Both absent, or both present with data files of the same contents: a
// picture copied into another document is still the same bullet.
bool PictureBulletsEqual(const TDocObject* a, const TDocObject* b);

enum class TStartNumbers { Compare, Ignore };
// docA and docB own the lists' picture bullets (docB defaults to docA).
// Without a document only the same handle counts as the same picture.
bool AutoListsEqual(const TAutoList& a, const TAutoList& b, TStartNumbers startNumbers,
                    const TDoc* docA = nullptr, const TDoc* docB = nullptr);

// The marker of a paragraph at the level: the level text with each
// placeholder replaced by the number of its level (numbers holds the current
// number of every level), then the follow character (tab or blank).
std::u16string ListMarkerText(const TAutoList& list, int32_t level,
                              const std::array<int32_t, kListLevelCount>& numbers, int32_t language);

// The document's lists by handle.
class TAutoListTable {
public:
    TAutoListHandle Add(std::unique_ptr<TAutoList> list);
    TAutoList* Get(TAutoListHandle handle) const;
    std::unique_ptr<TAutoList> Remove(TAutoListHandle handle);
    TAutoListHandle End() const { return static_cast<TAutoListHandle>(m_lists.End()); }

    // What a paragraph asks of its list; false and none for an unknown list.
    bool IsSingleLevel(TAutoListHandle handle) const;
    std::optional<TListLevelInfo> LevelInfo(TAutoListHandle handle, int32_t level) const;

private:
    TObjectTable<TAutoList> m_lists;
};
