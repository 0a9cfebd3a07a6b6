#include "dialogs/styles/ListGallery.h"

#include "document/DocObjects.h"
#include "document/Document.h"
#include "editing/ListCommands.h"
#include "editing/PictureCommands.h"
#include "files/PartExports.h"
#include "files/RtfReader.h"
#include "files/RtfWriter.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/system/Resources.h"
#include "foundation/text/TextUtils.h"

#include <algorithm>
#include <filesystem>

namespace {

std::unique_ptr<TListGallery>& GalleryHolder() {
    static std::unique_ptr<TListGallery> gallery;
    return gallery;
}

int32_t& IndexOption(int32_t kind) {
    TInternalOptions& o = Options().Internal;
    return kind == 0 ? o.DefBulList : kind == 1 ? o.DefNumList : o.DefOutlList;
}

// The lists of a document read from RTF, in the order of its list table.
std::vector<std::unique_ptr<TAutoList>> TakeLists(TDoc& doc) {
    std::vector<std::unique_ptr<TAutoList>> out;
    for (TAutoListHandle h = 1; h < doc.Lists.End(); ++h)
        if (std::unique_ptr<TAutoList> list = doc.Lists.Remove(h))
            out.push_back(std::move(list));
    return out;
}

// The index of the last list before the first list of a higher kind.
int32_t GalleryInsertIndexIn(const std::vector<std::unique_ptr<TAutoList>>& lists, int32_t kind) {
    int32_t last = -1;
    for (int32_t i = 0; i < int32_t(lists.size()) && lists[size_t(i)]->Kind() <= kind; ++i)
        last = i;
    return last;
}

} // namespace

std::unique_ptr<TAutoList> CopyListLevels(const TAutoList& list) {
    auto copy = std::make_unique<TAutoList>();
    copy->Identifier = list.Identifier;
    copy->AssignLevels(list);
    return copy;
}

std::unique_ptr<TAutoList> CopyListWithPictures(const TAutoList& list, const TDoc& from, TDoc& to) {
    auto copy = CopyListIntoDocument(list, &from, to);
    copy->Identifier = list.Identifier;
    return copy;
}

TListGallery::TListGallery() = default;
TListGallery::~TListGallery() = default;

bool TListGallery::ReadFrom(const uint8_t* data, size_t size) {
    m_doc = std::make_unique<TDoc>(THeadless::Yes);
    m_lists.clear();
    if (!data || size == 0)
        return false;
    try {
        if (!ReadRtfFromMemory(*m_doc, data, size))
            return false;
    } catch (const std::exception&) {
        return false;
    }
    std::vector<std::unique_ptr<TAutoList>> read = TakeLists(*m_doc);
    // Grouped by kind whatever order the text had.
    for (int32_t kind = 0; kind < 3; ++kind)
        for (auto& list : read)
            if (list && list->Kind() == kind)
                m_lists.push_back(std::move(list));
    return true;
}

void TListGallery::Build(bool useDefault) {
    const std::string& stored = Options().Loose.ListGallery;
    bool ok = !useDefault && !stored.empty() &&
              ReadFrom(reinterpret_cast<const uint8_t*>(stored.data()), stored.size());
    if (!ok) {
        const TResourceBlock block = LoadResourceData("LSTGAL", "LSTGAL");
        ReadFrom(block.Data, block.Size);
        AddClipLibraryBullets();
        Options().Internal.LstGal_Modified = false;
    }
    bool emptyKind = false;
    for (int32_t kind = 0; kind < 3; ++kind) {
        const int32_t n = int32_t(KindIndexes(kind).size());
        emptyKind = emptyKind || n == 0;
        if (IndexOption(kind) < 0 || IndexOption(kind) >= n)
            IndexOption(kind) = 0;
    }
    if (emptyKind && ok) {
        for (int32_t kind = 0; kind < 3; ++kind)
            IndexOption(kind) = 0;
        Build(true);
    }
}

namespace {

// The picture files of a folder in the clip library's order.
std::vector<std::string> PictureFilesOf(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (it->is_regular_file(error))
            names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const int c = CompareAsciiNoCase(a, b);
        return c != 0 ? c < 0 : a < b;
    });
    return names;
}

TObjectHandle HandleOf(const TDoc& doc, const TDocObject* object) {
    for (TObjectHandle h = 1; h < doc.Objects.End(); ++h)
        if (doc.Objects.Get(h) == object)
            return h;
    return kNoObject;
}

} // namespace

void TListGallery::AddClipLibraryBullets() {
    if (!m_doc || m_lists.empty())
        return;
    const TAutoList& first = *m_lists.front();
    for (const char* name : {"Bullets", "Checkmarks"}) {
        const std::string folder = ClipLibraryFolder() + "Images/" + name + "/";
        for (const std::string& file : PictureFilesOf(folder)) {
            TDocPicture* picture = LoadPictureFile(*m_doc, folder + file, kPictureDetect, kLoadSilent);
            const TObjectHandle handle = HandleOf(*m_doc, picture);
            if (handle == kNoObject)
                continue;
            auto list = CopyListLevels(first);
            list->Identifier = 0;
            TListLevel& level = list->Levels[0];
            level.PictureBullet = handle;
            // The hanging indent leaves room for the picture.
            int32_t& firstLine = level.LevelParFormat[kParFirstIndent];
            int32_t& left = level.LevelParFormat[kParLeftIndent];
            if (firstLine != kUndefinedAttr && left != kUndefinedAttr) {
                const int64_t room = int64_t(picture->Width) * 105 / 100;
                while (-int64_t(firstLine) < room) {
                    firstLine -= 90;
                    left += 90;
                }
            }
            m_lists.insert(m_lists.begin() + (GalleryInsertIndexIn(m_lists, 0) + 1), std::move(list));
        }
    }
}

void TListGallery::Store() {
    TDoc doc(THeadless::Yes);
    for (const auto& list : m_lists)
        doc.Lists.Add(CopyListWithPictures(*list, *m_doc, doc));
    // The entries are used by no paragraph and are written all the same.
    doc.SetFlag(kFlagAllLists, true);
    std::string text = WriteRtfToString(doc);
    // A settings value keeps no line breaks after a control symbol.
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\r') {
            out += "\\par ";
            ++i;
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            continue;
        }
        out += text[i];
    }
    Options().Loose.ListGallery = std::move(out);
}

std::vector<int32_t> TListGallery::KindIndexes(int32_t kind) const {
    std::vector<int32_t> out;
    for (int32_t i = 0; i < Count(); ++i)
        if (m_lists[size_t(i)]->Kind() == kind)
            out.push_back(i);
    return out;
}

int32_t TListGallery::DefaultIndex(int32_t kind) const { return IndexOption(kind); }

int32_t TListGallery::DefaultEntry(int32_t kind) const {
    const std::vector<int32_t> indexes = KindIndexes(kind);
    if (indexes.empty())
        return -1;
    return indexes[size_t(std::clamp(IndexOption(kind), 0, int32_t(indexes.size()) - 1))];
}

bool TListGallery::IsDefault(int32_t index) const {
    return index >= 0 && index < Count() && DefaultEntry(Entry(index).Kind()) == index;
}

bool TListGallery::Changed() const { return Options().Internal.LstGal_Modified; }

void TListGallery::SetDefaultIndex(int32_t kind, int32_t value) { IndexOption(kind) = value; }

int32_t TListGallery::Add(const TAutoList& list, TDoc& source) {
    const int32_t at = GalleryInsertIndexIn(m_lists, list.Kind()) + 1;
    auto copy = CopyListWithPictures(list, source, *m_doc);
    m_lists.insert(m_lists.begin() + at, std::move(copy));
    Options().Internal.LstGal_Modified = true;
    Store();
    return at;
}

void TListGallery::ReplaceLevels(int32_t index, const TAutoList& list) {
    Entry(index).AssignLevels(list);
    Options().Internal.LstGal_Modified = true;
    Store();
}

bool TListGallery::Delete(int32_t index) {
    if (index < 0 || index >= Count() || IsDefault(index))
        return false;
    const int32_t kind = Entry(index).Kind();
    const int32_t defaultEntry = DefaultEntry(kind);
    m_lists.erase(m_lists.begin() + index);
    const std::vector<int32_t> indexes = KindIndexes(kind);
    const int32_t moved = defaultEntry > index ? defaultEntry - 1 : defaultEntry;
    SetDefaultIndex(kind, int32_t(std::find(indexes.begin(), indexes.end(), moved) - indexes.begin()));
    Options().Internal.LstGal_Modified = true;
    Store();
    return true;
}

bool TListGallery::Move(int32_t index, int32_t direction) {
    if (index < 0 || index >= Count())
        return false;
    const int32_t kind = Entry(index).Kind();
    const std::vector<int32_t> indexes = KindIndexes(kind);
    const int32_t pos = int32_t(std::find(indexes.begin(), indexes.end(), index) - indexes.begin());
    const int32_t other = pos + (direction < 0 ? -1 : 1);
    if (other < 0 || other >= int32_t(indexes.size()))
        return false;
    std::swap(m_lists[size_t(index)], m_lists[size_t(indexes[size_t(other)])]);
    if (IndexOption(kind) == pos)
        SetDefaultIndex(kind, other);
    else if (IndexOption(kind) == other)
        SetDefaultIndex(kind, pos);
    Options().Internal.LstGal_Modified = true;
    Store();
    return true;
}

void TListGallery::SetDefault(int32_t index) {
    if (index < 0 || index >= Count())
        return;
    const int32_t kind = Entry(index).Kind();
    const std::vector<int32_t> indexes = KindIndexes(kind);
    SetDefaultIndex(kind, int32_t(std::find(indexes.begin(), indexes.end(), index) - indexes.begin()));
    Options().Internal.LstGal_Modified = true;
    Store();
}

void LoadListGallery(bool useDefault) {
    std::unique_ptr<TListGallery>& gallery = GalleryHolder();
    if (gallery)
        return;
    gallery = std::make_unique<TListGallery>();
    gallery->Build(useDefault);
}

TListGallery& ListGallery() {
    LoadListGallery(false);
    return *GalleryHolder();
}

void RestoreDefaultListGallery() {
    for (int32_t kind = 0; kind < 3; ++kind)
        IndexOption(kind) = 0;
    GalleryHolder().reset();
    LoadListGallery(true);
    GalleryHolder()->Store();
}

void FreeListGallery() { GalleryHolder().reset(); }

int32_t GalleryIndexOfSameList(const TAutoList& list, const TDoc* owner) {
    TListGallery& gallery = ListGallery();
    for (int32_t i = 0; i < gallery.Count(); ++i)
        if (AutoListsEqual(gallery.Entry(i), list, TStartNumbers::Compare, &gallery.Document(),
                           owner ? owner : &gallery.Document()))
            return i;
    return -1;
}

int32_t GalleryInsertIndex(int32_t kind) {
    TListGallery& gallery = ListGallery();
    int32_t last = -1;
    for (int32_t i = 0; i < gallery.Count() && gallery.Entry(i).Kind() <= kind; ++i)
        last = i;
    return last;
}

int32_t GalleryFirstIndexOfKind(int32_t kind) {
    TListGallery& gallery = ListGallery();
    for (int32_t i = 0; i < gallery.Count(); ++i)
        if (gallery.Entry(i).Kind() == kind)
            return i;
    return gallery.Count();
}

const char* ListKindName(int32_t kind) {
    return kind == 0 ? "simple bulleted" : kind == 1 ? "simple numbered" : "outline";
}

std::unique_ptr<TAutoList> BuiltInGalleryList(int32_t identifier) {
    const TResourceBlock block = LoadResourceData("LSTGAL", "LSTGAL");
    TDoc doc(THeadless::Yes);
    if (!block.Data || !ReadRtfFromMemory(doc, block.Data, block.Size))
        return nullptr;
    for (auto& list : TakeLists(doc))
        if (list->Identifier == identifier)
            return std::move(list);
    return nullptr;
}
