/*
 * Loads, holds and saves GIF pictures as a list of frames, where a frame has compressed data, a
 * decoded bitmap or both. Loading keeps the compressed data as it stands, and a frame is decoded
 * on first use by building a BMP in memory and loading that. Saving encodes only the frames that
 * have no compressed data and copies the rest unchanged. Frame items and the global colour table
 * are shared between copies of an image, so they are replaced or copied before a change. The
 * screen size is worked out again from the frames' extents when frames change and before saving.
 */
#include "foundation/pictures/Gif.h"

#include "foundation/base/Errors.h"
#include "foundation/pictures/ColorReduction.h"
#include "foundation/pictures/GifLzw.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint8_t kExtensionIntroducer = 0x21; // '!'
constexpr uint8_t kImageSeparator = 0x2C;      // ','
constexpr uint8_t kTrailer = 0x3B;             // ';'
constexpr uint8_t kLabelGraphicControl = 0xF9;
constexpr uint8_t kLabelComment = 0xFE;
constexpr uint8_t kLabelPlainText = 0x01;
constexpr uint8_t kLabelApplication = 0xFF;
constexpr uint8_t kFlagColorTable = 0x80;
constexpr uint8_t kFlagInterlaced = 0x40;
constexpr int32_t kMaxSide = 0xFFFF;

// The smallest b >= 1 with 2^b not below count.
uint8_t TableBits(uint32_t count) {
    // Counts of 0 to 2 give 1 and 5 gives 3; above 128 the result stays at 8.
    uint8_t bits = 1;
    while (bits < 8 && (1u << bits) < count)
        ++bits;
    return bits;
}

// The count may be at most 256, the size of both buffers; callers pass a power of two from 2 to
// 256.
void ReadColorTable(TByteReader& s, uint32_t count, std::array<TGifRgb, 256>& colors) {
    uint8_t rgb[3 * 256];
    s.Read(rgb, 3 * size_t(count));
    for (uint32_t i = 0; i < count; ++i)
        colors[i] = {rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]};
}

void WriteColorTable(std::vector<uint8_t>& out, uint8_t bits, const std::array<TGifRgb, 256>& colors) {
    for (uint32_t i = 0; i < 1u << bits; ++i)
        out.insert(out.end(), {colors[i].Red, colors[i].Green, colors[i].Blue});
}

// Data sub-blocks up to a zero length or the end of the stream.
std::vector<std::vector<uint8_t>> ReadSubBlocks(TByteReader& s) {
    std::vector<std::vector<uint8_t>> blocks;
    while (!s.AtEnd()) {
        // The closing zero is consumed but not kept, unlike in a frame's image data, which keeps
        // it.
        uint8_t length = s.U8();
        if (length == 0)
            break;
        std::vector<uint8_t> block(length);
        s.Read(block.data(), length);
        blocks.push_back(std::move(block));
    }
    return blocks;
}

// Expects the introducer byte to be consumed already. Fixed starts with the block size byte, so in
// a graphic control block Fixed[1] holds the flags and Fixed[4] the transparent index, which
// TGIFFrame::Read relies on.
TExtension ReadExtension(TByteReader& s) {
    TExtension extension;
    uint8_t label = s.U8();
    size_t fixed = 0;
    bool subBlocks = true;
    switch (label) {
    case kLabelGraphicControl:
        extension.Kind = TExtensionKind::GraphicControl;
        fixed = 6; // block size, flags, delay (16 bits), transparent index, terminator
        subBlocks = false;
        break;
    case kLabelComment: extension.Kind = TExtensionKind::Comment; break;
    case kLabelPlainText:
        extension.Kind = TExtensionKind::PlainText;
        fixed = 13;
        break;
    case kLabelApplication:
        extension.Kind = TExtensionKind::Application;
        fixed = 12;
        break;
    // The length of an unknown block is not known here, so the whole load fails.
    default: throw EAbort();
    }
    extension.Fixed.resize(fixed);
    s.Read(extension.Fixed.data(), fixed);
    if (subBlocks)
        extension.SubBlocks = ReadSubBlocks(s);
    return extension;
}

// Treating the end of the data as a trailer lets a file without one finish normally.
uint8_t NextByteOrTrailer(TByteReader& s) { return s.AtEnd() ? kTrailer : s.U8(); }

// The number of distinct colours, white added for a transparent bitmap;
// above 256 means many. A palette bitmap is counted through the entries its
// pixels use, which gives what counting its pixels' colours gives.
size_t CountColors(const TBitmap& bitmap) {
    if (!IsPaletteFormat(bitmap.PixelFormat())) {
        std::vector<uint32_t> colors;
        CountBitmapColors(bitmap, colors);
        return colors.size();
    }
    // Must come first: with a width of 0, rowBytes - 1 below would wrap.
    if (bitmap.Empty())
        return bitmap.Transparent() ? 1 : 0;
    bool used[256] = {};
    const int32_t bits = BitsPerPixel(bitmap.PixelFormat());
    const size_t rowBytes = (size_t(bitmap.Width()) * size_t(bits) + 7) / 8;
    // The number of bits in use in a row's last byte: 10 pixels of 1 bit take 2 bytes with 2 bits
    // in the last one.
    const int32_t lastBits = int32_t(size_t(bitmap.Width()) * size_t(bits) - (rowBytes - 1) * 8);
    for (int32_t y = 0; y < bitmap.Height(); ++y) {
        const uint8_t* row = bitmap.ScanLine(y);
        for (size_t i = 0; i < rowBytes; ++i) {
            int32_t valid = i + 1 == rowBytes ? lastBits : 8;
            // Goes from the leftmost pixel down and stops before the padding bits, which would
            // otherwise count as used colours. With 2 valid bits of 1-bit pixels only shifts 7 and
            // 6 are taken.
            for (int32_t shift = 8 - bits; shift >= 8 - valid; shift -= bits)
                used[row[i] >> shift & ((1 << bits) - 1)] = true;
        }
    }
    const TPalette& palette = bitmap.Palette();
    std::vector<uint32_t> colors;
    for (size_t index = 0; index < 256; ++index)
        if (used[index]) {
            const TPaletteEntry& e = palette[std::min(index, palette.size() - 1)];
            colors.push_back(ColorValue(e.Red, e.Green, e.Blue));
        }
    if (bitmap.Transparent())
        colors.push_back(0xFFFFFF);
    // Different entries may hold the same colour, and white may be there already, so duplicates
    // are removed before counting.
    std::sort(colors.begin(), colors.end());
    return size_t(std::unique(colors.begin(), colors.end()) - colors.begin());
}

} // namespace

// --- TGIFFrame -----------------------------------------------------------------

TGIFFrame::TGIFFrame(TGIFImage& owner) : m_owner(&owner), m_item(std::make_shared<TGIFItem>()) {}

// Expects the separator byte to be consumed, and the extensions and the item's ColorBits to be set
// by ReadStream. The new item replaces the old one only at the end, so a failure on the way leaves
// the old item in place, though position and flags may have changed.
void TGIFFrame::Read(TByteReader& s) {
    auto item = std::make_shared<TGIFItem>();
    // The depth of the global table, which holds unless the frame brings its own table.
    item->ColorBits = m_item->ColorBits;
    m_left = s.U16LE();
    m_top = s.U16LE();
    item->Width = s.U16LE();
    item->Height = s.U16LE();
    item->Flags = s.U8();
    m_interlaced = (item->Flags & kFlagInterlaced) != 0;
    m_localColorTable = (item->Flags & kFlagColorTable) != 0;
    if (m_localColorTable) {
        // The low three bits hold the depth less one: flags of 0x87 mean 8 bits and 256 entries.
        item->ColorBits = uint8_t((item->Flags & 7) + 1);
        item->ColorCount = 1u << item->ColorBits;
        ReadColorTable(s, item->ColorCount, item->Colors);
    }

    // The image data is kept as it stands; a sub-block cut short by the end
    // of the file ends it before its length byte.
    item->Data.push_back(s.U8());
    while (!s.AtEnd()) {
        size_t length = *s.Here();
        if (length + 1 > s.Remaining())
            break;
        item->Data.insert(item->Data.end(), s.Here(), s.Here() + length + 1);
        s.Skip(length + 1);
        if (length == 0)
            break;
    }

    // A side of 0 takes the screen's size, so the screen size must be read before any frame.
    if (item->Width == 0)
        item->Width = m_owner->m_screenWidth;
    if (item->Height == 0)
        item->Height = m_owner->m_screenHeight;
    // The item gets its own copy of the global table, so it can be decoded alone and its colours
    // changed without touching other frames.
    if (!m_localColorTable) {
        item->ColorCount = m_owner->m_data->ColorCount;
        item->Colors = m_owner->m_data->Colors;
    }
    // The first graphic control block with the transparency flag and an index inside the table
    // turns that colour white, in this item's copy only.
    for (const TExtension& e : m_extensions)
        if (e.Kind == TExtensionKind::GraphicControl && (e.Fixed[1] & 1) && e.Fixed[4] < item->ColorCount) {
            item->Colors[e.Fixed[4]] = {255, 255, 255};
            break;
        }
    m_item = std::move(item);
}

// Decodes once and keeps the result. The member is set only after decoding succeeds, so a failed
// call leaves no half-made bitmap behind. The reference holds until the frame is cleared or
// assigned.
const TBitmap& TGIFFrame::GetBitmap() {
    if (HasBitmap())
        return *m_bitmap;
    auto bitmap = std::make_unique<TBitmap>();
    if (!m_item->Data.empty()) {
        std::vector<uint8_t> bmp = DecodeToBitmapStream();
        TByteReader reader(bmp);
        bitmap->LoadFromStream(reader);
    }
    m_bitmap = std::move(bitmap);
    return *m_bitmap;
}

// Decodes the frame if needed, so it can be slow and can throw; ExtentWidth gives the stored size
// without decoding.
int32_t TGIFFrame::Width() { return HasBitmap() || !m_item->Data.empty() ? GetBitmap().Width() : 0; }

int32_t TGIFFrame::Height() { return HasBitmap() || !m_item->Data.empty() ? GetBitmap().Height() : 0; }

int32_t TGIFFrame::ExtentWidth() const {
    return HasBitmap() ? m_bitmap->Width() : m_item->Data.empty() ? 0 : m_item->Width;
}

int32_t TGIFFrame::ExtentHeight() const {
    return HasBitmap() ? m_bitmap->Height() : m_item->Data.empty() ? 0 : m_item->Height;
}

void TGIFFrame::Clear() {
    // The old item may be shared with other frames, so it is replaced, not emptied. The frame's
    // position stays.
    m_item = std::make_shared<TGIFItem>();
    m_bitmap.reset();
    m_owner->UpdateScreenSize();
}

void TGIFFrame::Assign(const TGIFFrame& source) {
    if (&source == this)
        return;
    // Only the pointer is copied, so both frames share the compressed data until one of them gets
    // a new item.
    m_item = source.m_item;
    m_left = source.m_left;
    m_top = source.m_top;
    m_interlaced = source.m_interlaced;
    // A frame taken into another image cannot rely on that image's global table.
    m_localColorTable = source.m_owner == m_owner ? source.m_localColorTable : true;
    // A bitmap kept from before would no longer match the item.
    m_bitmap = source.m_bitmap ? std::make_unique<TBitmap>(*source.m_bitmap) : nullptr;
    m_owner->UpdateScreenSize();
}

void TGIFFrame::Assign(const TBitmap& source) {
    if (source.Empty()) {
        Clear();
        return;
    }
    // An item without data tells SaveToStream to encode this frame, so compression waits until the
    // image is saved.
    m_item = std::make_shared<TGIFItem>();
    m_bitmap = std::make_unique<TBitmap>(source);
    m_owner->UpdateScreenSize();
}

std::vector<uint8_t> TGIFFrame::DecodeToBitmapStream() const {
    const TGIFItem& item = *m_item;
    int32_t bits;
    // The BMP gets 1, 4 or 8 bits per pixel, so a depth of 3 is widened to 4 and one of 5 to 8.
    if (item.ColorBits == 1)
        bits = 1;
    else if (item.ColorBits >= 2 && item.ColorBits <= 4)
        bits = 4;
    else if (item.ColorBits >= 5 && item.ColorBits <= 8)
        bits = 8;
    else
        throw EAbort();
    // Checked before the sizes are multiplied and memory is set aside, since they come from the
    // file.
    CheckPictureSize(item.Width, item.Height);

    TLzwBitmapHeader header{item.Width, item.Height, bits};
    const size_t stride = LzwRowStride(header);
    const size_t imageSize = stride * size_t(item.Height);
    const uint32_t paletteSize = 1u << bits;
    // 14 bytes of file header, 40 of info header and 4 per palette entry: 62, 118 or 1078 for 1, 4
    // or 8 bits.
    const size_t offset = 54 + 4 * size_t(paletteSize);
    // The BMP header holds the file size in 32 bits.
    if (imageSize > UINT32_MAX - offset)
        throw EAbort();

    std::vector<uint8_t> bmp;
    bmp.reserve(offset + imageSize);
    bmp.push_back('B');
    bmp.push_back('M');
    AppendU32LE(bmp, uint32_t(offset + imageSize));
    AppendU32LE(bmp, 0);
    AppendU32LE(bmp, uint32_t(offset));
    AppendU32LE(bmp, 40);
    AppendU32LE(bmp, uint32_t(item.Width));
    AppendU32LE(bmp, uint32_t(item.Height)); // positive: rows bottom up
    AppendU16LE(bmp, 1);
    AppendU16LE(bmp, uint16_t(bits));
    AppendU32LE(bmp, 0);
    AppendU32LE(bmp, uint32_t(imageSize));
    // Resolution and colour counts; a zero colour count means the full palette for the depth.
    for (int i = 0; i < 4; ++i)
        AppendU32LE(bmp, 0);
    // Entries go out as blue, green, red, 0. Those beyond the frame's table become mid grey: a
    // 2-bit frame fills 4 of 16 and leaves 12 grey.
    for (uint32_t i = 0; i < paletteSize; ++i) {
        if (i < item.ColorCount)
            bmp.insert(bmp.end(), {item.Colors[i].Blue, item.Colors[i].Green, item.Colors[i].Red, 0});
        else
            bmp.insert(bmp.end(), {128, 128, 128, 0});
    }
    // The pixel area must exist before decoding, because DecodeLzw gets a pointer into it. No byte
    // may be appended after that pointer is taken.
    bmp.resize(offset + imageSize, 0);

    TByteReader data(item.Data);
    DecodeLzw(data, header, m_interlaced, bmp.data() + offset, imageSize, item.ColorBits);
    return bmp;
}

// Replaces the frame's item with one compressed from its bitmap. It may also set the image's
// global colour table, so it has to run before anything of the file is written.
void TGIFFrame::EncodeFromBitmap() {
    const TBitmap& picture = GetBitmap();
    TBitmap reduced;
    const TBitmap* source = &picture;
    // The encoder is given palette pixels only, so other formats are reduced first. The frame's
    // own bitmap is left as it is.
    if (!IsPaletteFormat(picture.PixelFormat())) {
        reduced = ReduceBitmapByHistogram(picture);
        source = &reduced;
    }

    size_t colors = CountColors(picture);
    uint32_t count = colors == 0 || colors > 256 ? 256 : 1u << TableBits(uint32_t(colors));

    // A new item: the old one may be shared with frames that keep their data.
    auto item = std::make_shared<TGIFItem>();
    const TPalette& palette = source->Palette();
    item->ColorCount = count;
    for (uint32_t i = 0; i < count && i < palette.size(); ++i)
        item->Colors[i] = {palette[i].Red, palette[i].Green, palette[i].Blue};
    item->ColorBits = TableBits(count);
    item->Width = source->Width();
    item->Height = source->Height();
    EncodeLzw(item->Data, *source);

    m_item = item;
    // The data just written is sequential whatever the frame held before.
    m_interlaced = false;
    // The first frame encoded while there is no global table supplies it and then needs no local
    // one; later frames carry their own. OwnData keeps the change from reaching images that share
    // the table.
    if (m_owner->m_data->ColorCount == 0) {
        TGIFData& data = m_owner->OwnData();
        data.ColorBits = item->ColorBits;
        data.ColorCount = item->ColorCount;
        data.Colors = item->Colors;
        m_localColorTable = false;
    } else {
        m_localColorTable = true;
    }
    m_owner->GrowScreen(m_left + item->Width, m_top + item->Height);
}

// --- TGIFImage -----------------------------------------------------------------

TGIFImage::TGIFImage() : m_data(std::make_shared<TGIFData>()) {}

// Reports the current frame, not the screen, and may decode that frame although the method is
// const.
int32_t TGIFImage::Width() const {
    if (IsEmpty() || m_current < 0 || m_current >= FrameCount())
        return 0;
    return m_frames[size_t(m_current)]->Width();
}

int32_t TGIFImage::Height() const {
    if (IsEmpty() || m_current < 0 || m_current >= FrameCount())
        return 0;
    return m_frames[size_t(m_current)]->Height();
}

bool TGIFImage::IsEmpty() const {
    if (m_frames.empty())
        return true;
    // With no current frame (-1) the first one is looked at. An image that has frames still counts
    // as empty if the frame looked at has neither bitmap nor data.
    const TGIFFrame& frame = *m_frames[size_t(std::clamp(m_current, 0, FrameCount() - 1))];
    return !frame.HasBitmap() && frame.m_item->Data.empty();
}

void TGIFImage::Clear() {
    // A new object, because copies of this image may still use the old one.
    m_data = std::make_shared<TGIFData>();
    m_frames.clear();
    m_current = -1;
    m_screenWidth = 0;
    m_screenHeight = 0;
}

void TGIFImage::LoadFromStream(TByteReader& stream) { ReadStream(stream.Remaining(), stream, true); }

// Reads the form with a 32-bit length in front; a length beyond the remaining bytes is refused
// before the old picture is cleared.
void TGIFImage::ReadData(TByteReader& stream) {
    uint32_t size = stream.U32LE();
    if (size > stream.Remaining())
        throw EAbort();
    ReadStream(size, stream, true);
}

void TGIFImage::ReadStream(size_t size, TByteReader& stream, bool decodeFirst) {
    Clear();
    if (size == 0)
        return;
    if (size > stream.Remaining())
        throw EAbort();
    // A reader of its own over just these bytes, so damaged lengths cannot lead into whatever
    // follows the picture.
    TByteReader s(stream.Here(), size);

    char signature[3];
    s.Read(signature, 3);
    // Setting bit 0x20 turns capitals into small letters, so the signature matches in either case.
    if ((signature[0] | 0x20) != 'g' || (signature[1] | 0x20) != 'i' || (signature[2] | 0x20) != 'f')
        throw EAbort();
    s.Skip(3); // version
    m_screenWidth = s.U16LE();
    m_screenHeight = s.U16LE();
    uint8_t flags = s.U8();
    s.Skip(2); // background index, aspect ratio
    m_data->ColorBits = uint8_t((flags & 7) + 1);
    if (flags & kFlagColorTable) {
        m_data->ColorCount = 1u << m_data->ColorBits;
        ReadColorTable(s, m_data->ColorCount, m_data->Colors);
    }

    std::vector<TExtension> pending;
    uint8_t b = s.U8();
    // Each round takes the extensions in front of a frame and then the frame, with b holding the
    // byte already read. A separator that is the last byte has no frame behind it and ends the
    // loop.
    while (b != 0 && b != kTrailer && !s.AtEnd()) {
        while (b == kExtensionIntroducer) {
            pending.push_back(ReadExtension(s));
            b = NextByteOrTrailer(s);
        }
        if (b != kImageSeparator)
            break; // the pending extensions belong to no frame
        auto frame = std::make_unique<TGIFFrame>(*this);
        if (m_data->ColorCount > 0) {
            uint32_t count = m_data->ColorCount;
            if (count < 2 || (count & (count - 1)) != 0)
                throw EAbort();
            // TGIFFrame::Read carries this depth over for a frame without its own table: 256
            // global colours give 8.
            frame->m_item->ColorBits = TableBits(count);
        }
        // Handed over before Read, which looks in them for the transparent colour.
        frame->m_extensions = std::move(pending);
        // A moved-from vector has no guaranteed content, so it is emptied before it collects the
        // next frame's extensions.
        pending.clear();
        frame->Read(s);
        m_frames.push_back(std::move(frame));
        // Skips stray zero bytes between blocks.
        do
            b = NextByteOrTrailer(s);
        while (b == 0);
        if (b != kExtensionIntroducer && b != kImageSeparator && b != kTrailer)
            break;
    }
    // Moves the caller's reader by the bytes parsed, which can be fewer than size. If parsing
    // throws before this, the reader has not moved here.
    stream.Skip(s.Position());

    if (m_frames.empty())
        return;
    m_current = 0;
    if (!decodeFirst)
        return;
    // Decoding one frame now brings damage to light while loading. A first frame that fails is
    // removed and the error passed on, but frames after it stay in the image.
    try {
        m_frames[0]->GetBitmap();
    } catch (...) {
        m_frames.erase(m_frames.begin());
        if (m_frames.empty())
            m_current = -1;
        throw;
    }
}

void TGIFImage::SaveToStream(std::vector<uint8_t>& stream) {
    // Comes before the header is written, since encoding can create the global table and decides
    // which frames need a local one.
    for (auto& frame : m_frames)
        if (frame->m_item->Data.empty())
            frame->EncodeFromBitmap();
    UpdateScreenSize();
    // The format's sizes and positions are 16-bit; a larger picture would be
    // written with its sizes cut and its data no longer matching them.
    for (const auto& frame : m_frames) {
        const TGIFItem& item = *frame->m_item;
        if (frame->m_left < 0 || frame->m_top < 0 || item.Width > kMaxSide || item.Height > kMaxSide ||
            int64_t(frame->m_left) + frame->ExtentWidth() > kMaxSide ||
            int64_t(frame->m_top) + frame->ExtentHeight() > kMaxSide)
            throw EAbort();
    }

    // The file is built apart and appended at the end, so an error leaves the caller's stream as
    // it was.
    std::vector<uint8_t> out{'G', 'I', 'F', '8', '7', 'a'};
    AppendU16LE(out, m_screenWidth);
    AppendU16LE(out, m_screenHeight);
    const TGIFData& data = *m_data;
    // The low three bits of the flags tell a reader how many entries follow, so they must match
    // the table written. For 256 colours the byte is 128 + 16 * 7 + 7 = 247.
    uint8_t globalBits = TableBits(data.ColorCount);
    if (data.ColorCount > 0)
        out.push_back(uint8_t(kFlagColorTable + 16 * (globalBits - 1) + (std::max<uint8_t>(data.ColorBits, 1) - 1)));
    else
        out.push_back(0);
    out.push_back(0); // background index
    out.push_back(0); // aspect ratio
    if (data.ColorCount > 0)
        WriteColorTable(out, globalBits, data.Colors);

    for (const auto& frame : m_frames) {
        const TGIFItem& item = *frame->m_item;
        out.push_back(kImageSeparator);
        AppendU16LE(out, uint16_t(frame->m_left));
        AppendU16LE(out, uint16_t(frame->m_top));
        AppendU16LE(out, uint16_t(item.Width));
        AppendU16LE(out, uint16_t(item.Height));
        // The data keeps the row order it was read with, so the flag must go with it.
        uint8_t flags = frame->m_interlaced ? kFlagInterlaced : 0;
        uint8_t localBits = TableBits(item.ColorCount);
        if (frame->m_localColorTable)
            flags = uint8_t(flags | kFlagColorTable | (localBits - 1));
        out.push_back(flags);
        if (frame->m_localColorTable)
            WriteColorTable(out, localBits, item.Colors);
        // Already holds the code size and the sub-block lengths, so nothing is added.
        out.insert(out.end(), item.Data.begin(), item.Data.end());
    }
    out.push_back(kTrailer);
    stream.insert(stream.end(), out.begin(), out.end());
}

int32_t TGIFImage::AddFrame(const TBitmap& bitmap) {
    // The frame must be in the list before Assign, which works out the screen size from the listed
    // frames.
    m_frames.push_back(std::make_unique<TGIFFrame>(*this));
    m_current = FrameCount() - 1;
    m_frames.back()->Assign(bitmap);
    return m_current;
}

const TBitmap& TGIFImage::GetBitmap() {
    // Asking an empty image for its bitmap adds an empty frame, so FrameCount goes from 0 to 1.
    if (m_frames.empty())
        AddFrame(TBitmap());
    int32_t index = m_current >= 0 && m_current < FrameCount() ? m_current : 0;
    return m_frames[size_t(index)]->GetBitmap();
}

TPalette TGIFImage::Palette() {
    // Tested here because GetBitmap would add a frame.
    if (m_frames.empty())
        return {};
    return GetBitmap().Palette();
}

void TGIFImage::Assign(const TGIFImage& source) {
    if (&source == this)
        return;
    m_data = source.m_data;
    m_frames.clear();
    for (const auto& from : source.m_frames) {
        // Frames are made anew because each one points to its owner; their compressed data is
        // still shared.
        m_frames.push_back(std::make_unique<TGIFFrame>(*this));
        m_frames.back()->Assign(*from);
    }
    // Set after the loop, because each frame's Assign works the screen size out again, and the
    // source's screen may be larger than its frames.
    m_screenWidth = source.m_screenWidth;
    m_screenHeight = source.m_screenHeight;
    m_current = source.m_current;
}

void TGIFImage::Assign(const TBitmap& source) {
    Clear();
    AddFrame(source);
}

void TGIFImage::AssignTo(TBitmap& target) {
    if (IsEmpty()) {
        target = TBitmap();
        return;
    }
    if (m_current >= 0 && m_current < FrameCount())
        target = m_frames[size_t(m_current)]->GetBitmap();
    else
        target = GetBitmap();
}

// Gives a table that may be changed: while another image shares it, this one first gets its own
// copy. Changes to a table that may be shared must go through here.
TGIFData& TGIFImage::OwnData() {
    if (m_data.use_count() > 1)
        m_data = std::make_shared<TGIFData>(*m_data);
    return *m_data;
}

void TGIFImage::UpdateScreenSize() {
    // Starts from zero because GrowScreen only enlarges; otherwise a removed or smaller frame
    // would leave the old size.
    m_screenWidth = 0;
    m_screenHeight = 0;
    for (const auto& frame : m_frames)
        GrowScreen(frame->m_left + frame->ExtentWidth(), frame->m_top + frame->ExtentHeight());
}

void TGIFImage::GrowScreen(int32_t right, int32_t bottom) {
    // The current size is the lower bound: with a width of 100, a right edge of 80 changes nothing
    // and 70000 gives 65535. SaveToStream refuses frames that reach past that limit.
    m_screenWidth = uint16_t(std::clamp<int32_t>(right, m_screenWidth, kMaxSide));
    m_screenHeight = uint16_t(std::clamp<int32_t>(bottom, m_screenHeight, kMaxSide));
}
