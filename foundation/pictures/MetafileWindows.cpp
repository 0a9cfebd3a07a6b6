// Playing a Windows metafile: its records and its object table.
#include "foundation/pictures/MetafilePlayer.h"

#include "foundation/text/CodePages.h"
#include "foundation/text/TextUtils.h"

namespace metafile_play {

// `recordStart` is the offset of the first record, right after the 18-byte metafile header, which
// is read by stepping back from there. The subtraction is unsigned, so the caller must pass at
// least 18. With 18 the reader starts at byte 6, past type, header size and version. `U32` then
// skips the file size, and the next word is the object count.
void TPlayer::PlayWindows(std::span<const uint8_t> bytes, uint32_t recordStart, const TRect& window, bool placeable) {
    TReader header(bytes, recordStart - 18 + 6);
    header.U32();
    // The count comes from the file, so it is capped before it sizes the table.
    m_objects.resize(std::min<uint32_t>(header.U16(), kMetafileMaxObjects));
    // This is just the starting window: SetWindowOrg and SetWindowExt records replace it while
    // playing.
    if (placeable || !window.IsEmpty()) {
        m_state.WindowOrg = {double(window.Left), double(window.Top)};
        m_state.WindowExt = {double(window.Width()), double(window.Height())};
    } else {
        m_state.WindowExt = {double(m_dest.Width()), double(m_dest.Height())};
    }
    size_t pos = recordStart;
    // A record header takes six bytes: the size in words and the function number. The cap on
    // records bounds the loop whatever the sizes say.
    for (uint32_t records = 0; records < kMetafileMaxRecords && pos + 6 <= bytes.size(); ++records) {
        TReader head(bytes, pos);
        const uint32_t words = head.U32();
        const uint16_t function = head.U16();
        // The size counts its own three header words, so anything smaller would be malformed and 0
        // would never advance. The product is taken in 64 bits because 0x80000000 words would wrap
        // to 0 in 32. What was drawn so far stays.
        if (words < 3 || uint64_t(words) * 2 > bytes.size() - pos)
            return;
        if (function == kMetaEof)
            return;
        // The subspan ends with the record, so a handler's reader is not given the bytes of the
        // next one.
        TReader record(bytes.subspan(pos, size_t(words) * 2), 6);
        // This stands outside the `try`, so an exception from it ends the playing instead of
        // skipping one record.
        Spend(1);
        try {
            WmfRecord(function, record);
        } catch (const ESkipRecord&) {
        }
        // The step uses the declared size, not what the handler read, so a handler may stop early
        // or throw `ESkipRecord`.
        pos += size_t(words) * 2;
    }
}

// Expects `r` to stand on the first parameter. Windows metafiles store parameters in reverse of
// the GDI call, hence y before x and bottom before left.
void TPlayer::WmfRecord(uint16_t function, TReader& r) {
    switch (function) {
    case kMetaSetWindowOrg: {
        // Declarators are evaluated from left to right, so the order of the names is the order of
        // the reads.
        const int16_t y = r.I16(), x = r.I16();
        m_state.WindowOrg = {double(x), double(y)};
        return;
    }
    case kMetaSetWindowExt: {
        const int16_t y = r.I16(), x = r.I16();
        // A zero extent gives no scale to map with, so the earlier extent stays in force. Negative
        // extents are accepted.
        if (x != 0 && y != 0)
            m_state.WindowExt = {double(x), double(y)};
        return;
    }
        case kMetaSetMapMode: return; // the window alone maps a Windows metafile onto the destination
    case kMetaSetBkMode: m_state.BkMode = r.U16() == 1 ? TBkMode::Transparent : TBkMode::Opaque; return;
    case kMetaSetPolyFillMode: m_state.Winding = r.U16() == 2; return;
    case kMetaSetTextAlign: m_state.TextAlign = r.U16(); return;
    case kMetaSetTextColor: m_state.TextColor = r.U32() & 0xFFFFFF; return;
    case kMetaSetBkColor: m_state.BkColor = r.U32() & 0xFFFFFF; return;
    case kMetaSaveDC: SaveDC(); return;
    // Read as signed because GDI uses negative values for levels counted back from the current
    // state.
    case kMetaRestoreDC: RestoreDC(r.I16()); return;
    case kMetaMoveTo:
    case kMetaLineTo: {
        const int16_t y = r.I16(), x = r.I16();
        const TPoint p = DevicePoint(x, y);
        if (function == kMetaMoveTo) {
            m_dc.MoveTo(p.X, p.Y);
        } else {
            LineTo(p);
        }
        return;
    }
    case kMetaIntersectClipRect:
    case kMetaExcludeClipRect:
    case kMetaRectangle:
    case kMetaEllipse: {
        const int16_t b = r.I16(), rr = r.I16(), t = r.I16(), l = r.I16();
        // `Rectangle` gets the record's own coordinates, while the clip calls get a rectangle
        // already converted by `DeviceRect`.
        if (function == kMetaRectangle || function == kMetaEllipse)
            Rectangle(l, t, rr, b, function == kMetaEllipse);
        else if (function == kMetaIntersectClipRect)
            IntersectClip(DeviceRect(l, t, rr, b));
        else
            ExcludeClip(DeviceRect(l, t, rr, b));
        return;
    }
    case kMetaSelectObject:
        if (const TObject* object = Slot(r.U16()))
            SelectObject(*object);
        return;
    case kMetaDeleteObject:
        // The entry is reset in place, not erased, so the indexes of the other objects do not
        // move.
        if (TObject* object = Slot(r.U16()))
            *object = TObject();
        return;
    case kMetaCreatePenIndirect:
    case kMetaCreateBrushIndirect:
    case kMetaCreateFontIndirect:
    case kMetaCreatePalette:
    case kMetaCreatePatternBrush:
    case kMetaDibCreatePatternBrush:
    case kMetaCreateRegion: {
        TObject object;
        // Palettes, pattern brushes and regions keep this kind: their data is not read, they just
        // occupy a slot.
        object.Kind = TObjectKind::Other;
        if (function == kMetaCreatePenIndirect) {
            const uint16_t style = r.U16();
            const int16_t width = r.I16();
            // The pen width is stored as a point, and its y half has no use.
            r.I16();
            object.Kind = TObjectKind::Pen;
            object.Pen = {PenStyleOf(style), std::max<int32_t>(0, width), r.U32() & 0xFFFFFF};
        } else if (function == kMetaCreateBrushIndirect) {
            // Read into a local first: as two arguments of `BrushOf` the reads would have no fixed
            // order.
            const uint16_t style = r.U16();
            object.Kind = TObjectKind::Brush;
            object.Brush = BrushOf(style, r.U32());
        } else if (function == kMetaCreateFontIndirect) {
            object.Kind = TObjectKind::Font;
            object.Font.Height = r.I16();
            object.Font.Width = r.I16();
            // Escapement and orientation are passed over to reach the weight; underline and
            // strikeout are passed over likewise below.
            r.I16();
            r.I16();
            object.Font.Weight = std::clamp<int32_t>(r.I16(), 0, 1000);
            object.Font.Italic = r.U8() != 0;
            r.U8();
            r.U8();
            object.Font.Charset = r.U8();
            r.Bytes(4);
            std::string face;
            // The face name ends at a zero byte, at 32 bytes or with the record, whichever comes
            // first.
            while (face.size() < 32 && r.Remaining() > 0) {
                const char c = char(r.U8());
                if (c == 0)
                    break;
                face.push_back(c);
            }
            object.Font.FaceName = WideToUtf8(AnsiToWide(face, 1252));
        }
        // A record that takes a slot always takes one, even one we cannot use,
        // so that later indexes stay right.
        if (const uint32_t slot = CreateSlot(); slot != UINT32_MAX)
            m_objects[slot] = object;
        return;
    }
    case kMetaPolygon:
    case kMetaPolyline: {
        const std::vector<TPointD> points = ReadPoints(r, r.U16(), true);
        if (function == kMetaPolyline)
            Polyline(points);
        else
            Polygons({points});
        return;
    }
    case kMetaPolyPolygon: {
        const uint16_t polygons = r.U16();
        // Two bytes per count must be present before the table is allocated. The counts of all
        // polygons precede the first point.
        if (polygons > kMaxPolygons || size_t(polygons) * 2 > r.Remaining())
            throw ESkipRecord();
        std::vector<uint16_t> counts(polygons);
        for (uint16_t& count : counts)
            count = r.U16();
        std::vector<std::vector<TPointD>> list;
        uint64_t total = 0;
        for (uint16_t count : counts) {
            // The limit holds for the sum over all polygons, and is tested before the points of
            // the next one are read.
            total += count;
            if (total > kMetafileMaxPolyPoints)
                throw ESkipRecord();
            list.push_back(ReadPoints(r, count, true));
        }
        Polygons(list);
        return;
    }
    case kMetaTextOut:
    case kMetaExtTextOut: WmfText(r, function == kMetaExtTextOut); return;
    case kMetaDibBitBlt:
    case kMetaDibStretchBlt:
    case kMetaStretchDib: WmfDib(function, r, uint32_t(r.Size() / 2)); return;
    default: return;
    }
}

void TPlayer::WmfText(TReader& r, bool extended) {
    int16_t x = 0, y = 0;
    uint16_t options = 0;
    std::optional<TRect> rect;
    std::string_view bytes;
    std::vector<double> dx;
    // Strings are padded to whole words: length 5 reads five bytes and skips a sixth. `bytes` is a
    // view into the record, not a copy.
    auto readString = [&](int16_t length) {
        if (length < 0 || uint16_t(length) > kMaxTextChars)
            throw ESkipRecord();
        const auto span = r.Bytes(size_t(length));
        bytes = {reinterpret_cast<const char*>(span.data()), span.size()};
        if (length % 2 != 0 && r.Remaining() > 0)
            r.U8();
    };
    if (!extended) {
        readString(r.I16());
        y = r.I16();
        x = r.I16();
    } else {
        y = r.I16();
        x = r.I16();
        // The length comes before the options and the optional rectangle, so it is kept until the
        // string itself is reached.
        const int16_t length = r.I16();
        options = r.U16();
        // The rectangle is stored just when one of these flags is set; reading it otherwise would
        // swallow the start of the string.
        if (options & (kEtoOpaque | kEtoClipped)) {
            const int16_t l = r.I16(), t = r.I16(), rr = r.I16(), b = r.I16();
            rect = DeviceRect(l, t, rr, b);
        }
        readString(length);
        // Spacing is optional and is taken when there is one value for each byte; with fewer, `dx`
        // stays empty.
        if (r.Remaining() >= bytes.size() * 2)
            for (size_t i = 0; i < bytes.size(); ++i)
                dx.push_back(r.I16());
    }
    Text(ToDevice(x, y), {}, bytes, dx, options, rect);
}

// `words` is the size of the whole record, header included. DIBBITBLT is 0x0940, so its form
// without a bitmap has 9 + 3 = 12 words.
void TPlayer::WmfDib(uint16_t function, TReader& r, uint32_t words) {
    // Without a bitmap the record fills with the brush; that form has one word more before the destination.
    const bool withoutBitmap = words == uint32_t(function >> 8) + 3u;
    const uint32_t rop = r.U32();
    uint16_t usage = 0;
    int16_t srcH = 0, srcW = 0, ySrc = 0, xSrc = 0, destH = 0, destW = 0;
    if (function == kMetaStretchDib)
        usage = r.U16();
    // A plain blit has a single size for source and destination, stored after the source origin;
    // the stretching forms store the source size first.
    if (function == kMetaDibBitBlt) {
        ySrc = r.I16();
        xSrc = r.I16();
        if (withoutBitmap)
            r.I16();
        destH = srcH = r.I16();
        destW = srcW = r.I16();
    } else {
        srcH = r.I16();
        srcW = r.I16();
        ySrc = r.I16();
        xSrc = r.I16();
        if (withoutBitmap && function == kMetaDibStretchBlt)
            r.I16();
        destH = r.I16();
        destW = r.I16();
    }
    const int16_t yDest = r.I16(), xDest = r.I16();
    const TPointD from = ToDevice(xDest, yDest), to = ToDevice(double(xDest) + destW, double(yDest) + destH);
    const TRop op = RopOf(rop);
    if (withoutBitmap) {
        // The four operations excluded here combine with a source, so without a bitmap they draw
        // nothing.
        if (op != TRop::SrcCopy && op != TRop::SrcAnd && op != TRop::SrcPaint && op != TRop::SrcInvert)
            PatBlt(from, to, op);
        return;
    }
    const std::span<const uint8_t> dib = r.Bytes(r.Remaining());
    const std::optional<TDibInfo> info = ParseDibHeader(dib, usage);
    if (!info)
        return;
    // The pixels are charged before decoding, so a large size in the header counts before the work
    // is done.
    Spend(int64_t(info->Width) * info->Height);
    const TImage image = DecodeDibBits(*info, dib.subspan(info->HeaderBytes));
    if (image.IsNull())
        return;
    // Source coordinates come from the file: a rectangle that does not fit
    // 32 bits cannot select any pixels.
    const int64_t top = info->TopDown ? int64_t{ySrc} : int64_t{info->Height} - ySrc - srcH;
    // In a bottom-up bitmap `ySrc` counts from the lower edge: height 100, `ySrc` 10 and `srcH` 20
    // give rows 70 to 90 from the top.
    if (!Fits32(top) || !Fits32(int64_t{xSrc} + srcW) || !Fits32(top + srcH))
        return;
    StretchImage(image, from, to,
                 {xSrc, int32_t(top), int32_t(int64_t{xSrc} + srcW), int32_t(top + srcH)}, op);
}

} // namespace metafile_play
