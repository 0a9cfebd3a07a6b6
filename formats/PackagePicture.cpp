/*
 * Turns the raw bytes of a package entry into a picture object of the document. The leading bytes
 * decide the kind, then the image is built and measured, and the document takes ownership last, so
 * an early return leaves its object list as it was.
 */
#include "formats/PackagePicture.h"

#include "document/DocObjects.h"
#include "document/Document.h"
#include "files/OpenDriver.h"

#include <algorithm>
#include <memory>

TDocObject* AddPackagePicture(TDocReadContext& c, const std::vector<uint8_t>& bytes) {
    // The shorter signature tests read up to index 3; the one that reads index 41 has a length
    // check of its own.
    if (bytes.size() < 8)
        return nullptr;
    TDoc& doc = *c.Doc;
    uint8_t kind;
    bool wmf = false;
    if (bytes[0] == 0x89 && bytes[1] == 'P' && bytes[2] == 'N' && bytes[3] == 'G')
        kind = kImagePng;
    else if (bytes[0] == 0xFF && bytes[1] == 0xD8)
        kind = kImageJpeg;
    else if (bytes.size() > 44 && bytes[0] == 1 && bytes[1] == 0 && bytes[40] == ' ' && bytes[41] == 'E')
        kind = kImageMetafile;
    else if ((bytes[0] == 0xD7 && bytes[1] == 0xCD && bytes[2] == 0xC6 && bytes[3] == 0x9A) ||
             (bytes[0] == 1 && bytes[1] == 0 && bytes[2] == 9 && bytes[3] == 0))
        kind = kImageMetafile, wmf = true;
    else
        return nullptr;
    ChargeDocumentMemory(c, static_cast<int64_t>(sizeof(TDocPicture)) + 256);
    auto picture = std::make_unique<TDocPicture>(doc);
    auto image = std::make_unique<TDocObjectImage>(*picture);
    image->Kind = kind;
    image->WindowsMetafile = wmf;
    image->StoreData(bytes.data(), bytes.size());
    picture->Picture = std::move(image);
    int32_t w = 0, h = 0;
    if (!picture->Picture->NaturalPixelSize(w, h))
        return nullptr; // the picture readers refused the data
    // At least one twip each way, so that a size converted to zero still leaves the picture an
    // extent.
    picture->Width = std::max(1, doc.PixelsToTwips(w));
    picture->Height = std::max(1, doc.PixelsToTwips(h));
    if (PictureMemory().OverLimit())
        picture->Picture->SetReleased(true);
    // Taken before ownership passes on, as `picture` can no longer be asked for it afterwards.
    TDocObject* result = picture.get();
    doc.Objects.Add(std::move(picture));
    return result;
}
