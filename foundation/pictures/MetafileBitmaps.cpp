// The device-independent bitmaps inside metafile records: their headers,
// their pixels, and the raster operations they are drawn with.
#include "foundation/pictures/MetafilePlayer.h"

#include "foundation/base/Errors.h"

#include <bit>

namespace metafile_play {

// Reads a DIB header with its masks and colour table. Only BI_RGB and
// BI_BITFIELDS are drawn: compressed bitmaps are refused.
std::optional<TDibInfo> ParseDibHeader(std::span<const uint8_t> data, uint32_t usage) {
    if (usage != kDibRgbColors)
        return std::nullopt; // FIXME: palette-index colour tables need the selected palette
    TReader r(data);
    TDibInfo info;
    // The first field is the header's own length and selects the layout: 12 bytes with 16-bit
    // sizes, or 40 to 124 bytes with 32-bit ones.
    const uint32_t size = r.U32();
    uint32_t compression = kBiRgb, colorsUsed = 0;
    bool core = false;
    if (size == 12) {
        core = true;
        info.Width = r.U16();
        const int16_t height = r.I16();
        info.Height = height;
        r.U16();
        info.BitCount = r.U16();
    } else if (size >= 40 && size <= 124) {
        info.Width = r.I32();
        info.Height = r.I32();
        r.U16();
        info.BitCount = r.U16();
        compression = r.U32();
        r.U32();
        r.U32();
        r.U32();
        colorsUsed = r.U32();
        r.U32();
        // Headers of 52 bytes or more hold the three colour masks inside, right after the first 40
        // bytes.
        if (size >= 52)
            for (uint32_t& mask : info.Masks)
                mask = r.U32();
        // Steps over header fields that are not used here, so the next read starts at what follows
        // the header: separate masks or the colour table.
        r.Seek(size);
    } else {
        return std::nullopt;
    }
    // INT32_MIN is refused because it has no positive counterpart and negating it below would
    // overflow.
    if (info.Width <= 0 || info.Height == 0 || info.Height == INT32_MIN)
        return std::nullopt;
    // A negative height marks rows stored from the top down: -200 becomes 200 rows with TopDown
    // set. From here on Height is positive.
    if (info.Height < 0) {
        info.TopDown = true;
        info.Height = -info.Height;
    }
    if (int64_t(info.Width) * info.Height > kMetafileMaxDibPixels)
        return std::nullopt;
    switch (info.BitCount) {
    case 1:
    case 4:
    case 8:
    case 24:
        if (compression != kBiRgb)
            return std::nullopt;
        break;
    case 16:
    case 32:
        // After a 40-byte header the masks follow as three separate values, which must be read
        // before anything else.
        if (compression == kBiBitfields && size == 40)
            for (uint32_t& mask : info.Masks)
                mask = r.U32();
        else if (compression == kBiRgb) {
            // BI_RGB has fixed layouts, five bits a channel for 16-bit pixels and eight for 32-bit
            // ones. They replace masks read from a longer header.
            if (info.BitCount == 16) {
                info.Masks[0] = 0x7C00, info.Masks[1] = 0x03E0, info.Masks[2] = 0x001F;
            } else {
                info.Masks[0] = 0xFF0000, info.Masks[1] = 0xFF00, info.Masks[2] = 0xFF;
            }
        } else if (compression != kBiBitfields)
            return std::nullopt;
        break;
    default: return std::nullopt;
    }
    if (info.BitCount <= 8) {
        const uint32_t maxColors = 1u << info.BitCount;
        // A count of 0 means a full table, as does the 12-byte header, which has no such field. A
        // larger count than the pixels can address is cut.
        uint32_t count = colorsUsed == 0 || core ? maxColors : std::min(colorsUsed, maxColors);
        for (uint32_t i = 0; i < count; ++i) {
            const uint8_t b = r.U8(), g = r.U8(), red = r.U8();
            // Entries after a 12-byte header take three bytes, the others four, with the last one
            // unused.
            if (!core)
                r.U8();
            info.Palette.push_back(0xFF000000u | (uint32_t(red) << 16) | (uint32_t(g) << 8) | b);
        }
        // Filling up with opaque black gives an entry to each index a pixel can hold. An 8-bit
        // bitmap with 16 colours still gets 256, so DecodeDibBits needs no range check.
        info.Palette.resize(maxColors, 0xFF000000u);
    }
    info.HeaderBytes = r.Pos();
    return info;
}

namespace {

// Moves the masked bits down and stretches them to 0 to 255 with rounding. With mask 0x7C00 the
// largest value is 31, and 16 becomes (16 * 255 + 15) / 31 = 132.
uint8_t MaskedChannel(uint32_t value, uint32_t mask) {
    // An empty mask would lead to a shift by 32 and a division by zero; its channel counts as 0.
    if (mask == 0)
        return 0;
    const int shift = std::countr_zero(mask);
    const uint32_t max = mask >> shift;
    const uint32_t v = (value & mask) >> shift;
    return uint8_t((uint64_t(v) * 255 + max / 2) / max);
}

} // namespace

// A null image when the bits are too few for the header's size.
TImage DecodeDibBits(const TDibInfo& info, std::span<const uint8_t> bits) {
    // Rows are padded to whole 32-bit units: five 24-bit pixels fill 15 bytes but take 16. The
    // 64-bit product cannot overflow here.
    const int64_t stride = ((int64_t(info.Width) * info.BitCount + 31) / 32) * 4;
    if (stride * info.Height > int64_t(bits.size()))
        return TImage();
    TImage image(info.Width, info.Height, TImageFormat::Argb32);
    for (int32_t row = 0; row < info.Height; ++row) {
        const uint8_t* src = bits.data() + stride * row;
        // Bottom-up rows are turned over, so the image has its top row first: of three rows,
        // stored row 0 goes to y = 2.
        const int32_t y = info.TopDown ? row : info.Height - 1 - row;
        auto* dst = reinterpret_cast<uint32_t*>(image.Bits() + int64_t(image.BytesPerLine()) * y);
        for (int32_t x = 0; x < info.Width; ++x) {
            uint32_t argb = 0;
            switch (info.BitCount) {
            // The leftmost pixel sits in the highest bit of its byte, and for 4-bit pixels in the
            // upper half.
            case 1: argb = info.Palette[(src[x >> 3] >> (7 - (x & 7))) & 1]; break;
            case 4: argb = info.Palette[(src[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF]; break;
            case 8: argb = info.Palette[src[x]]; break;
            case 24: argb = 0xFF000000u | (uint32_t(src[3 * x + 2]) << 16) | (uint32_t(src[3 * x + 1]) << 8) | src[3 * x]; break;
            case 16:
            case 32: {
                const uint32_t v = info.BitCount == 16
                                       ? uint32_t(src[2 * x] | (src[2 * x + 1] << 8))
                                       : uint32_t(src[4 * x]) | (uint32_t(src[4 * x + 1]) << 8) |
                                             (uint32_t(src[4 * x + 2]) << 16) | (uint32_t(src[4 * x + 3]) << 24);
                // The result is opaque whatever the pixel's unused bits hold.
                argb = 0xFF000000u | (uint32_t(MaskedChannel(v, info.Masks[0])) << 16) |
                       (uint32_t(MaskedChannel(v, info.Masks[1])) << 8) | MaskedChannel(v, info.Masks[2]);
                break;
            }
            }
            dst[x] = argb;
        }
    }
    return image;
}

// EmfDib draws SrcCopy, SrcAnd, SrcPaint and SrcInvert only with a bitmap and hands the other
// results to PatBlt when there is none. An operation added here has to be sorted there too.
TRop RopOf(uint32_t rop) {
    switch (rop) {
    case 0x00EE0086: return TRop::SrcPaint;
    case 0x008800C6: return TRop::SrcAnd;
    case 0x00660046: return TRop::SrcInvert;
    case 0x00550009: return TRop::DstInvert;
    case 0x00F00021: return TRop::PatCopy;
    case 0x005A0049: return TRop::PatInvert;
    case 0x00000042: return TRop::Blackness;
    case 0x00FF0062: return TRop::Whiteness;
    default: return TRop::SrcCopy; // FIXME: the other ternary operations
    }
}

} // namespace metafile_play
