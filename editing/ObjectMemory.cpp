/*
 * Adds, copies, frees and ranks the document's pictures while holding decoded ones to a shared
 * memory limit. Adding ends in the limit check, which releases the picture just added and no
 * other; copying makes a new picture from the source's data file and skips the check. The ranking
 * only finds a picture; it releases nothing.
 */
#include "editing/ObjectMemory.h"

#include "document/DocObjects.h"
#include "document/Document.h"

#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

void CountObjectMemory(TDocObject& object) {
    if (object.Picture && !object.Picture->Released() && PictureMemory().OverLimit())
        object.Picture->SetReleased(true);
}

TObjectHandle AddObject(TDoc& doc, std::unique_ptr<TDocObject> object) {
    // The object stays where it is when its ownership moves into the table, so this reference
    // remains good for the memory check.
    TDocObject& added = *object;
    const TObjectHandle handle = doc.Objects.Add(std::move(object));
    CountObjectMemory(added);
    return handle;
}

TObjectHandle CopyObject(TDoc& doc, TDocObject& source) {
    std::unique_ptr<TDocObject> copy;
    if (source.IsOLEObject()) {
        auto ole = std::make_unique<TDocOLEObject>(doc);
        const auto& from = static_cast<const TDocOLEObject&>(source);
        ole->ClassText = from.ClassText;
        ole->NameText = from.NameText;
        ole->NativeData = from.NativeData;
        copy = std::move(ole);
    } else {
        copy = std::make_unique<TDocPicture>(doc);
    }
    copy->Width = source.Width;
    copy->Height = source.Height;
    copy->HorizontalScale = source.HorizontalScale;
    copy->VerticalScale = source.VerticalScale;
    copy->Flag = source.Flag;
    copy->UniformScale = source.UniformScale;
    copy->CommonScale = source.CommonScale;
    if (source.Picture) {
        TDocObjectImage& from = *source.Picture;
        from.SetReleased(true);
        TDocObjectImage& image = *copy->Picture;
        // Always a file of its own: each image deletes its file when freed.
        if (!from.DataFileName().empty()) {
            std::ifstream in(from.DataFileName(), std::ios::binary);
            const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            image.StoreData(bytes.data(), bytes.size());
        }
        // Kind and the metafile values are copied apart from the bytes, and also when the source
        // has no data file.
        image.Kind = from.Kind;
        image.WindowsMetafileHeader = from.WindowsMetafileHeader;
        image.WindowsMetafile = from.WindowsMetafile;
        image.ColorCount = from.ColorCount;
    }
    return doc.Objects.Add(std::move(copy));
}

void DeleteObject(TDoc& doc, uint32_t object) {
    // Freeing the image gives its decoded picture's memory back.
    doc.Objects.Remove(object);
}

TDocObject* LeastUsedPicture(TDoc& doc, const TDocObject* skip) {
    TDocObject* least = nullptr;
    // Handles run downwards to 1, and the strict comparison keeps the first one found: with draw
    // counts 4, 2, 2 at handles 1, 2, 3 the result is handle 3.
    for (uint32_t h = doc.Objects.End() - 1; h >= 1; --h) {
        TDocObject* object = doc.Objects.Get(h);
        if (!object || object == skip || !object->Picture || object->Picture->Released())
            continue;
        if (!least || object->Picture->DrawCount() < least->Picture->DrawCount())
            least = object;
    }
    return least;
}
