#include "document/AutoLists.h"

#include "document/Document.h"
#include "foundation/system/Files.h"
#include "foundation/text/NumberText.h"
#include "foundation/text/TextUtils.h"
#include "platform/CodePage.h"

#include <utility>

namespace {

bool PicturesEqual(TObjectHandle a, const TDoc* docA, TObjectHandle b, const TDoc* docB) {
    if (!docA)
        return a == b;
    if (a == kNoObject || b == kNoObject)
        return a == b;
    return PictureBulletsEqual(docA->Objects.Get(a), docB->Objects.Get(b));
}

bool LevelsEqual(const TListLevel& a, const TListLevel& b, TStartNumbers startNumbers, const TDoc* docA,
                 const TDoc* docB) {
    return (startNumbers == TStartNumbers::Ignore || a.StartNumber == b.StartNumber) &&
           a.NumberFormat == b.NumberFormat && a.MarkerFormat.Slot == b.MarkerFormat.Slot &&
           a.LevelParFormat.Slot == b.LevelParFormat.Slot && a.Alignment == b.Alignment &&
           a.LevelText == b.LevelText && a.Follow == b.Follow && a.NoRestart == b.NoRestart &&
           a.Legal == b.Legal && PicturesEqual(a.PictureBullet, docA, b.PictureBullet, docB);
}

} // namespace

TListLevel::TListLevel() {
    ResetCharFormat(MarkerFormat);
    ResetParFormat(LevelParFormat);
}

const TListLevel* TAutoList::UsedLevel(int32_t level) const {
    if (IsSingleLevel())
        return &Levels[0];
    if (level < 0 || level >= kListLevelCount)
        return nullptr;
    return &Levels[static_cast<size_t>(level)];
}

void TAutoList::AssignLevels(const TAutoList& other) {
    SingleLevel = other.SingleLevel;
    Levels = other.Levels;
}

// Every level's bullet is copied, not only the used ones: a level left
// pointing at an object of the other document would name whatever object has
// that handle here.
void TAutoList::AssignWithPictures(const TAutoList& other,
                                   const std::function<TObjectHandle(TObjectHandle)>& copyIntoTarget) {
    AssignLevels(other);
    for (TListLevel& level : Levels)
        if (level.PictureBullet != kNoObject)
            level.PictureBullet = copyIntoTarget ? copyIntoTarget(level.PictureBullet) : kNoObject;
}

int32_t TAutoList::Kind() const {
    if (!IsSingleLevel())
        return 2;
    return IsBulletFormat(Levels[0].NumberFormat) ? 0 : 1;
}

bool TAutoList::IsBulletLevel(int32_t level) const {
    const TListLevel* used = UsedLevel(level);
    return used != nullptr && IsBulletFormat(used->NumberFormat);
}

bool TAutoList::IsNumberedLevel(int32_t level) const {
    const TListLevel* used = UsedLevel(level);
    return used != nullptr && IsNumberedFormat(used->NumberFormat);
}

bool TAutoList::HasNoNumberedLevel() const {
    for (int32_t level = 0; level < LevelCount(); ++level)
        if (IsNumberedLevel(level))
            return false;
    return true;
}

bool PictureBulletsEqual(const TDocObject* a, const TDocObject* b) {
    if (!a || !b)
        return a == b;
    if (a == b)
        return true;
    if (!a->Picture || !b->Picture)
        return false;
    const std::string& fa = a->Picture->DataFileName();
    const std::string& fb = b->Picture->DataFileName();
    return !fa.empty() && !fb.empty() && SameFileContents(fa, fb);
}

bool AutoListsEqual(const TAutoList& a, const TAutoList& b, TStartNumbers startNumbers, const TDoc* docA,
                    const TDoc* docB) {
    if (docA && !docB)
        docB = docA;
    if (a.SingleLevel != b.SingleLevel)
        return false;
    for (int32_t level = a.LevelCount(); level-- > 0;)
        if (!LevelsEqual(a.Levels[static_cast<size_t>(level)], b.Levels[static_cast<size_t>(level)],
                         startNumbers, docA, docB))
            return false;
    return true;
}

std::u16string ListMarkerText(const TAutoList& list, int32_t level,
                              const std::array<int32_t, kListLevelCount>& numbers, int32_t language) {
    const TListLevel* own = list.UsedLevel(level);
    if (own == nullptr)
        return {};
    const int32_t current = list.IsSingleLevel() ? 0 : level;
    std::u16string marker;
    for (char16_t c : own->LevelText) {
        if (c >= kListLevelCount) {
            marker.push_back(c);
            continue;
        }
        int32_t format = list.Levels[c].NumberFormat;
        if (own->Legal != 0 && c < current)
            format = kFormatArabic;
        marker += platform::CodePageToUtf16(1252, ListNumberText(numbers[c], format, language));
    }
    if (own->Follow == kFollowTab)
        marker.push_back(u'\t');
    else if (own->Follow == kFollowSpace)
        marker.push_back(u' ');
    return marker;
}

TAutoListHandle TAutoListTable::Add(std::unique_ptr<TAutoList> list) {
    return static_cast<TAutoListHandle>(m_lists.Add(std::move(list)));
}

TAutoList* TAutoListTable::Get(TAutoListHandle handle) const {
    return handle > 0 ? m_lists.Get(static_cast<uint32_t>(handle)) : nullptr;
}

std::unique_ptr<TAutoList> TAutoListTable::Remove(TAutoListHandle handle) {
    return handle > 0 ? m_lists.Remove(static_cast<uint32_t>(handle)) : nullptr;
}

bool TAutoListTable::IsSingleLevel(TAutoListHandle handle) const {
    const TAutoList* list = Get(handle);
    return list != nullptr && list->IsSingleLevel();
}

std::optional<TListLevelInfo> TAutoListTable::LevelInfo(TAutoListHandle handle, int32_t level) const {
    const TAutoList* list = Get(handle);
    const TListLevel* used = list != nullptr ? list->UsedLevel(level) : nullptr;
    if (used == nullptr)
        return std::nullopt;
    TListLevelInfo info;
    info.Numbered = IsNumberedFormat(used->NumberFormat);
    info.Follow = used->Follow;
    return info;
}

