#pragma once

#include "document/AutoLists.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TDoc;

// The user's collection of ready-made lists, grouped by kind in a fixed
// order: all simple bulleted lists, then all simple numbered lists, then all
// outline lists. One store per process, built on first use; its default
// indexes, changed flag and text live in the options, so the options saver
// keeps them.
class TListGallery {
public:
    TListGallery();
    ~TListGallery();

    // The hidden document whose fonts and pictures the entries use.
    TDoc& Document() { return *m_doc; }
    int32_t Count() const { return int32_t(m_lists.size()); }
    TAutoList& Entry(int32_t index) const { return *m_lists.at(size_t(index)); }
    // The gallery indexes of the kind's entries, in gallery order.
    std::vector<int32_t> KindIndexes(int32_t kind) const;
    // The position of the kind's default entry among its kind's entries.
    int32_t DefaultIndex(int32_t kind) const;
    // The gallery index of the kind's default entry; -1 when the kind is empty.
    int32_t DefaultEntry(int32_t kind) const;
    bool IsDefault(int32_t index) const;
    bool Changed() const;

    // The changing operations set the changed flag and store the gallery.
    // A copy, with copies of its picture bullets from the source document,
    // goes after the last entry of its kind; its gallery index.
    int32_t Add(const TAutoList& list, TDoc& source);
    void ReplaceLevels(int32_t index, const TAutoList& list);
    // False for the default entry of its kind, which stays.
    bool Delete(int32_t index);
    // One place left (-1) or right (+1) within its kind; the default follows
    // its entry. False when there is no neighbour of the kind.
    bool Move(int32_t index, int32_t direction);
    void SetDefault(int32_t index);

    // Builds the entries from the stored text, or from the built-in lists
    // when asked to, when nothing is stored or the text is unusable.
    void Build(bool useDefault);
    // Writes the entries and the default indexes into the options.
    void Store();

private:
    void SetDefaultIndex(int32_t kind, int32_t value);
    bool ReadFrom(const uint8_t* data, size_t size);
    // One picture-bullet list per picture file of the clip library's
    // bullet folders, after the last simple bulleted list.
    void AddClipLibraryBullets();

    std::unique_ptr<TDoc> m_doc;
    std::vector<std::unique_ptr<TAutoList>> m_lists;
};

// Builds the gallery once; later calls do nothing.
void LoadListGallery(bool useDefault);
// The gallery, built on first use.
TListGallery& ListGallery();
// Empties and builds the built-in gallery again; the changed flag goes off.
void RestoreDefaultListGallery();
void FreeListGallery();

// The gallery index of the first entry formatted like the list, start
// numbers compared; -1 when none. The owner holds the list's pictures.
int32_t GalleryIndexOfSameList(const TAutoList& list, const TDoc* owner = nullptr);
// The gallery index of the last entry before the first entry of a higher kind.
int32_t GalleryInsertIndex(int32_t kind);
// The gallery index of the kind's first entry; the count when there is none.
int32_t GalleryFirstIndexOfKind(int32_t kind);
// "simple bulleted", "simple numbered", "outline".
const char* ListKindName(int32_t kind);

// A standalone copy of the list's levels (its pictures stay where they are).
std::unique_ptr<TAutoList> CopyListLevels(const TAutoList& list);
// A copy of the list for the document `to`, its picture bullets copied there
// from `from` (shared when both are one document).
std::unique_ptr<TAutoList> CopyListWithPictures(const TAutoList& list, const TDoc& from, TDoc& to);

// A list of the built-in gallery by its identifier (65536 to 65554), read
// afresh; null when there is none.
std::unique_ptr<TAutoList> BuiltInGalleryList(int32_t identifier);
