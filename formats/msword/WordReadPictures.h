#pragma once

#include "formats/msword/WinWord.h"

#include <cstdint>
#include <functional>

class TDoc;
class TDocObject;
struct TDocReadContext;

// The streams pictures are read from: the data stream ("WordDocument" in
// Word 6/95), the main stream (delayed blips of floating shapes) and the
// table stream.
struct TWordPictureSource {
    TWordBytes Data;
    // As much of a range of the WordDocument stream as lies inside it; the
    // bytes last until the next call.
    std::function<TWordBytes(uint64_t at, uint64_t count)> MainClip;
    bool Word97 = true;
    // The opening, whose memory budget bounds what a picture may take to be
    // read; null reads without that bound.
    const TDocReadContext* Reading = nullptr;
};

// What a picture takes of its PICF header (or, for a floating shape, of its
// anchor).
struct TWordPictureHeader {
    int32_t MapMode = 0, ExtentX = 0, ExtentY = 0;
    int32_t DxaGoal = 0, DyaGoal = 0, Mx = 1000, My = 1000, Brcl = 0;
};

// Each adds the picture to the document's objects and returns it; null when
// there is none or its data cannot be decoded. Damage to the records never
// throws.
TDocObject* ReadWordInlinePicture(TDoc& doc, const TWordPictureSource& source, uint32_t location, int32_t scaleX,
                                  int32_t scaleY);
TDocObject* ReadWordShapePicture(TDoc& doc, const TWordPictureSource& source, const TWordBytes& anchors,
                                 const TWordBytes& drawing, int32_t storyCp);
// Office Art records (a shape container's properties, then a BSE).
TDocObject* ReadWordBlipStore(TDoc& doc, const TWordPictureSource& source, const TWordBytes& records,
                              const TWordPictureHeader& header, bool floating);
