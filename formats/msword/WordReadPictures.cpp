/*
 * Turns the pictures of a Word file into picture objects of the document. An inline picture is
 * found by its offset in the data stream; a floating one by matching its anchor's position, then
 * walking the drawing records for the shape's blip number. Both ways meet in ReadWordBlipStore,
 * which finds the picture data and hands it to ReadBlip, except that an inline metafile goes
 * straight to MakePicture. MakePicture checks the data and adds the object to the document. Null
 * means that no picture was added, and the caller goes on without it.
 */
#include "formats/msword/WordReadPictures.h"

#include "document/DocObjects.h"
#include "document/Document.h"
#include "files/OpenDriver.h"
#include "foundation/base/ZlibStream.h"
#include "foundation/pictures/Bmp.h"
#include "foundation/pictures/Graphics.h"
#include "foundation/pictures/Png.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <memory>
#include <vector>

namespace {

constexpr uint16_t kDggContainer = 0xF000;
constexpr uint16_t kBStoreContainer = 0xF001;
constexpr uint16_t kDgContainer = 0xF002;
constexpr uint16_t kSpgrContainer = 0xF003;
constexpr uint16_t kSpContainer = 0xF004;
constexpr uint16_t kBse = 0xF007;
constexpr uint16_t kSp = 0xF00A;
constexpr uint16_t kOpt = 0xF00B;
constexpr uint16_t kBlipEmf = 0xF01A;
constexpr uint16_t kBlipWmf = 0xF01B;
constexpr uint16_t kBlipJpeg = 0xF01D;
constexpr uint16_t kBlipPng = 0xF01E;
constexpr uint16_t kBlipDib = 0xF01F;
// A shorter inline picture block is refused, so the fixed fields read from it, the last at offset
// 44, lie inside.
constexpr size_t kPicfHeaderSize = 68;
constexpr size_t kBseHeaderSize = 36;
// Containers nest no deeper than this in a sane drawing.
constexpr int kMaxDepth = 16;

// End is the offset of the next record, counted in the same range as the record itself.
struct TRecord {
    uint16_t Instance = 0;
    uint16_t Type = 0;
    TWordBytes Body;
    size_t End = 0;
};

// The 8-byte header holds a version in the low 4 bits, a 12-bit instance, the type and the body
// length: a first word of 0x6E00 gives instance 0x6E0. A length running past the range is cut
// down, not refused, so End never passes the range. It lies at least 8 bytes on, which lets the
// loops over records finish.
bool RecordAt(const TWordBytes& b, size_t at, TRecord& r) {
    if (!b.Has(at, 8))
        return false;
    r.Instance = b.U16(at) >> 4;
    r.Type = b.U16(at + 2);
    r.Body = b.Clip(at + 8, b.U32(at + 4));
    r.End = at + 8 + r.Body.Size();
    return true;
}

// What the document's memory budget still leaves the reading. A picture
// whose reading would need more is left out before the memory is spent.
int64_t RoomLeft(const TWordPictureSource& source) {
    if (!source.Reading)
        return std::numeric_limits<int64_t>::max();
    const TDocReadContext& c = *source.Reading;
    // May be zero or negative once the budget is used up, so callers compare it as a signed
    // number.
    return DocumentMemoryBudget(c.SourceSize) - c.ModelBytes;
}

// The document owns the object; the returned pointer only refers to it. On refused data the object
// is dropped before it joins the document's list.
TDocObject* MakePicture(TDoc& doc, uint8_t kind, bool wmf, const uint8_t* data, size_t size,
                        const TWordPictureHeader& h, bool keepAspect) {
    if (size == 0)
        return nullptr;
    auto picture = std::make_unique<TDocPicture>(doc);
    auto image = std::make_unique<TDocObjectImage>(*picture);
    image->Kind = kind;
    image->WindowsMetafile = wmf;
    if (wmf) {
        image->WindowsMetafileHeader.MappingMode = h.MapMode;
        image->WindowsMetafileHeader.ExtentX = h.ExtentX;
        image->WindowsMetafileHeader.ExtentY = h.ExtentY;
    }
    image->StoreData(data, size);
    picture->Picture = std::move(image);
    // The size shown comes from the header; the picture is only checked. A
    // large PNG or JPEG is taken at its own header's word, and every picture
    // is decoded when drawn, at the size it is shown.
    int32_t pixelWidth = 0, pixelHeight = 0;
    if (!picture->Picture->NaturalPixelSize(pixelWidth, pixelHeight))
        return nullptr; // the picture readers refused the data
    picture->Picture->SetReleased(true);
    // A goal size can be zero or negative, for instance when an anchor's right edge is not beyond
    // its left, so at least 1 is kept.
    picture->Width = std::max(1, h.DxaGoal);
    picture->Height = std::max(1, h.DyaGoal);
    // The file scales in tenths of a percent: 1000 becomes 100.
    picture->HorizontalScale = std::clamp(h.Mx / 10, 1, 1000);
    picture->VerticalScale = std::clamp(h.My / 10, 1, 1000);
    // A picture that keeps its aspect ratio scales both ways at once.
    picture->UniformScale = keepAspect && picture->HorizontalScale == picture->VerticalScale;
    picture->CommonScale = picture->HorizontalScale;
    TDocObject* result = picture.get();
    doc.Objects.Add(std::move(picture));
    return result;
}

TDocObject* ReadBlip(TDoc& doc, const TWordPictureSource& source, const TWordBytes& blip, const TWordPictureHeader& h,
                     bool keepAspect) {
    TRecord r;
    if (!RecordAt(blip, 0, r))
        return nullptr;
    uint16_t single = 0;
    switch (r.Type) {
    case kBlipEmf: single = 0x3D4; break;
    case kBlipWmf: single = 0x216; break;
    // JPEG has two instance families; this picks the value that marks a single identifier in the
    // family at hand.
    case kBlipJpeg: single = r.Instance == 0x6E2 || r.Instance == 0x6E3 ? 0x6E2 : 0x46A; break;
    case kBlipPng: single = 0x6E0; break;
    case kBlipDib: single = 0x7A8; break;
    default: return nullptr; // PICT and unknown kinds
    }
    // One or two 16-byte identifiers come before the data, and the instance tells which. A PNG of
    // instance 0x6E0 has its tag byte at 16 and its data at 17; with 0x6E1 they are at 32 and 33.
    size_t at = r.Instance == single ? 16 : 32;
    if (r.Type == kBlipEmf || r.Type == kBlipWmf) {
        // A metafile has a 34-byte header after the identifiers; its byte 32 is zero when the data
        // is deflated.
        if (!r.Body.Has(at, 34))
            return nullptr;
        const bool deflated = r.Body.U8(at + 32) == 0;
        at += 34;
        // The count asks for more than is left on purpose: Clip cuts it to the rest of the body.
        const TWordBytes data = r.Body.Clip(at, r.Body.Size());
        TWordPictureHeader mh = h;
        mh.MapMode = 8;
        mh.ExtentX = h.DxaGoal;
        mh.ExtentY = h.DyaGoal;
        const bool wmf = r.Type == kBlipWmf;
        if (!deflated)
            return MakePicture(doc, kImageMetafile, wmf, data.Data(), data.Size(), mh, keepAspect);
        // The inflated bytes are held about three times over while the
        // metafile is stored and checked.
        const int64_t room = std::min<int64_t>(int64_t{64} << 20, RoomLeft(source) / 3);
        std::vector<uint8_t> inflated;
        // Room is tested before the cast, since a negative value would turn into a huge size.
        if (room <= 0 || !ZlibDecompress(data.Data(), data.Size(), inflated, static_cast<size_t>(room)))
            return nullptr;
        return MakePicture(doc, kImageMetafile, wmf, inflated.data(), inflated.size(), mh, keepAspect);
    }
    at += 1; // the tag byte
    const TWordBytes data = r.Body.Clip(at, r.Body.Size());
    if (r.Type == kBlipJpeg)
        return MakePicture(doc, kImageJpeg, false, data.Data(), data.Size(), h, keepAspect);
    if (r.Type == kBlipPng)
        return MakePicture(doc, kImagePng, false, data.Data(), data.Size(), h, keepAspect);
    // A DIB: a bitmap file without its file header, kept as PNG.
    if (data.Size() < 40)
        return nullptr;
    std::vector<uint8_t> file(14, 0);
    file[0] = 'B';
    file[1] = 'M';
    const uint32_t total = static_cast<uint32_t>(data.Size() + 14);
    PutWord32(file, 2, total);
    const uint32_t headerSize = data.U32(0);
    const uint16_t bits = data.U16(14);
    const uint32_t colors = data.U32(32);
    // The pixels start after the colour table, whose entries take 4 bytes. With a 40-byte header,
    // 8 bits and a colour count of 0, it has 256 entries or 1024 bytes, so the pixels start at 14
    // + 40 + 1024 = 1078. Above 8 bits only compression 3 adds something: three 4-byte colour
    // masks.
    const uint32_t palette = bits <= 8 ? (colors ? colors : 1u << bits) * 4 : (data.U32(16) == 3 ? 12 : 0);
    // The DIB is decoded whole to become PNG data: its pixels and their PNG
    // coding must fit in what the budget leaves, however small it is packed.
    const bool core = headerSize == 12; // the old header of 16-bit sides
    // A negative height means rows stored top down, so only the size counts. Widening to 64 bits
    // first lets even the lowest 32-bit value be negated.
    const int64_t width = core ? data.U16(4) : std::abs(int64_t{data.S32(4)});
    const int64_t height = core ? data.U16(6) : std::abs(int64_t{data.S32(8)});
    // The pixel limit is tested first, so only counts within it are multiplied by 8.
    if (width * height > MaxPicturePixels() || width * height * 8 > RoomLeft(source))
        return nullptr;
    PutWord32(file, 10, 14 + headerSize + palette);
    file.insert(file.end(), data.Data(), data.Data() + data.Size());
    std::vector<uint8_t> png;
    try {
        TPNGImage bitmap;
        TByteReader reader(file);
        ReadBmp(reader, bitmap);
        bitmap.SaveToStream(png);
    } catch (...) {
        return nullptr;
    }
    return MakePicture(doc, kImagePng, false, png.data(), png.size(), h, keepAspect);
}

} // namespace

// Ends at the first BSE. A shape container ahead of it only tells whether the aspect ratio is
// locked, so it has to come before the BSE to have an effect.
TDocObject* ReadWordBlipStore(TDoc& doc, const TWordPictureSource& source, const TWordBytes& records,
                              const TWordPictureHeader& header, bool floating) {
    bool keepAspect = true;
    size_t at = 0;
    TRecord r;
    while (RecordAt(records, at, r)) {
        if (r.Type == kSpContainer) {
            TRecord child;
            for (size_t c = 0; RecordAt(r.Body, c, child); c = child.End) {
                if (child.Type != kOpt)
                    continue;
                // The instance of a property record is its number of entries, each a 2-byte id and
                // a 4-byte value. The check against the body stops a count larger than the data.
                for (size_t p = 0; p < child.Instance && child.Body.Has(6 * p, 6); ++p) {
                    const uint16_t id = child.Body.U16(6 * p);
                    const uint32_t value = child.Body.U32(6 * p + 2);
                    // The top two bits of the id are flags. Property 127 holds the protection
                    // bits, and with 0x80 clear the aspect ratio is free.
                    if ((id & 0x3FFF) == 127 && !(value & 0x80))
                        keepAspect = false;
                }
                break;
            }
            at = r.End;
            continue;
        }
        if (r.Type != kBse || !r.Body.Has(0, kBseHeaderSize))
            return nullptr;
        const uint32_t size = r.Body.U32(20);
        const uint32_t delay = r.Body.U32(28);
        // The name's length is taken in 16-bit characters: a length of 5 puts the blip at 36 + 10
        // = 46.
        const size_t name = 2 * size_t(r.Body.U8(33));
        // A floating picture usually has its blip in the main stream at this offset. Zero or
        // 0xFFFFFFFF means there is none there, and the blip is looked for behind the name.
        if (floating && delay > 0 && delay != 0xFFFFFFFF)
            return ReadBlip(doc, source, source.MainClip(delay, size), header, keepAspect);
        return ReadBlip(doc, source, r.Body.Clip(kBseHeaderSize + name, r.Body.Size()), header, keepAspect);
    }
    return nullptr;
}

TDocObject* ReadWordInlinePicture(TDoc& doc, const TWordPictureSource& source, uint32_t location, int32_t scaleX,
                                  int32_t scaleY) {
    const TWordBytes& data = source.Data;
    if (!data.Has(location, 4))
        return nullptr;
    const uint32_t lcb = data.U32(location);
    if (lcb < kPicfHeaderSize || !data.Has(location, lcb))
        return nullptr;
    const TWordBytes picf = data.Slice(location, lcb);
    TWordPictureHeader h;
    const uint16_t cbHeader = picf.U16(4);
    h.MapMode = picf.U16(6);
    h.ExtentX = picf.S16(8);
    h.ExtentY = picf.S16(10);
    h.DxaGoal = picf.S16(28);
    h.DyaGoal = picf.S16(30);
    h.Mx = picf.U16(32);
    h.My = picf.U16(34);
    h.Brcl = picf.U8(44);
    // A scale given by the text's own properties replaces the one in the picture header; 0 means
    // not given.
    if (scaleX)
        h.Mx = scaleX;
    if (scaleY)
        h.My = scaleY;
    // Keeps the unsigned subtraction below from wrapping.
    if (cbHeader > lcb)
        return nullptr;
    const TWordBytes rest = picf.Clip(cbHeader, lcb - cbHeader);
    // Mapping modes 1 to 8 mean that a plain Windows metafile follows the header. Other modes,
    // apart from 98 and 99, are read as drawing records, and only in Word 97 files.
    if (h.MapMode >= 1 && h.MapMode <= 8)
        return MakePicture(doc, kImageMetafile, true, rest.Data(), rest.Size(), h, true);
    if (source.Word97 && h.MapMode != 98 && h.MapMode != 99)
        return ReadWordBlipStore(doc, source, rest, h, false);
    return nullptr;
}

namespace {

// Finds the BSEs of the drawing group and the blip number of the shape.
struct TDrawingWalk {
    uint32_t ShapeId = 0;
    // In file order, since a shape names its picture by its place in this list, counted from 1.
    std::vector<TWordBytes> Bses;
    int32_t Blip = 0;

    // One pass collects both the BSEs and the shape's blip number, going down into the containers.
    void Walk(const TWordBytes& b, int depth) {
        if (depth > kMaxDepth)
            return;
        size_t at = 0;
        TRecord r;
        // Local to one container: the shape record sets it, and the property record after it in
        // the same container relies on it.
        bool marked = false;
        while (RecordAt(b, at, r)) {
            // Drawing containers need not follow each other directly, and a byte between them
            // would shift the headers that follow.
            if (r.Type < 0xF000) {
                // Not a record boundary: look one byte further.
                ++at;
                continue;
            }
            switch (r.Type) {
            case kDggContainer:
            case kBStoreContainer:
            case kDgContainer:
            case kSpgrContainer:
            case kSpContainer: Walk(r.Body, depth + 1); break;
            case kBse:
                // The record is kept with its header, because ReadWordBlipStore parses it again
                // from there.
                if (depth > 0)
                    Bses.push_back(b.Clip(at, r.End - at));
                break;
            case kSp: marked = r.Body.Has(0, 4) && r.Body.U32(0) == ShapeId; break;
            case kOpt:
                if (marked && Blip == 0)
                    for (size_t p = 0; p < r.Instance && r.Body.Has(6 * p, 6); ++p)
                        if (r.Body.U16(6 * p) & 0x4000) {
                            Blip = static_cast<int32_t>(r.Body.U32(6 * p + 2));
                            break;
                        }
                break;
            default: break;
            }
            at = r.End;
        }
    }
};

} // namespace

TDocObject* ReadWordShapePicture(TDoc& doc, const TWordPictureSource& source, const TWordBytes& anchors,
                                 const TWordBytes& drawing, int32_t storyCp) {
    if (anchors.Size() < 4)
        return nullptr;
    const TWordPlcf spa(anchors, kWordSpaSize);
    for (size_t i = 0; i < spa.Count(); ++i) {
        if (spa.Cp(i) != storyCp)
            continue;
        const TWordBytes e = spa.Element(i);
        TWordPictureHeader h;
        // The anchor holds the shape id at 0, then left, top, right and bottom, so the differences
        // are the displayed size.
        h.DxaGoal = e.S32(12) - e.S32(4);
        h.DyaGoal = e.S32(16) - e.S32(8);
        // If the shape has no usable picture under its id, ids lower by 1024 are tried, each with
        // a fresh walk. From 3073 these are 2049 and 1025; there the search stops, before the
        // unsigned id could wrap.
        for (uint32_t id = e.U32(0);; id -= 1024) {
            TDrawingWalk walk;
            walk.ShapeId = id;
            walk.Walk(drawing, 0);
            if (walk.Blip >= 1 && static_cast<size_t>(walk.Blip) <= walk.Bses.size())
                return ReadWordBlipStore(doc, source, walk.Bses[static_cast<size_t>(walk.Blip - 1)], h, true);
            if (id < 2049)
                return nullptr;
        }
    }
    return nullptr;
}
