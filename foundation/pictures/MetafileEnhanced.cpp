// Playing an enhanced metafile: its header and its records.
#include "foundation/pictures/MetafilePlayer.h"

#include "foundation/text/TextUtils.h"

namespace metafile_play {

// Sets up the mapping and the object table from the header, then walks the chain of records by
// their sizes and hands each to EmfRecord. LoadEnhanced must have accepted the bytes before, since
// the header size is not checked again.
void TPlayer::PlayEnhanced(std::span<const uint8_t> bytes) {
    TReader header(bytes);
    // The frame follows the type, the size and the four bounds values: 8 + 16 = 24.
    header.Seek(24);
    TRect frame{header.I32(), header.I32(), header.I32(), header.I32()};
    header.Seek(56);
    // The file's count is capped before it sizes the object table.
    const uint32_t handles = std::min<uint32_t>(header.U16(), kMetafileMaxObjects);
    header.Seek(72);
    const int32_t devX = header.I32(), devY = header.I32(), mmX = header.I32(), mmY = header.I32();
    m_objects.resize(handles);
    // A device size that is not positive is replaced by 96 pixels or 25.4 mm, which together stand
    // for 96 dpi.
    SetReference(devX > 0 ? devX : 96, devY > 0 ? devY : 96, mmX > 0 ? mmX : 25.4, mmY > 0 ? mmY : 25.4, frame);

    // The header's size was checked when loading.
    size_t pos = TReader(bytes, 4).U32();
    // The eight bytes asked for hold the type and the size that each record starts with.
    for (uint32_t records = 0; records < kMetafileMaxRecords && pos + 8 <= bytes.size(); ++records) {
        TReader head(bytes, pos);
        const uint32_t type = head.U32(), size = head.U32();
        // A size that does not fit the file means the chain cannot be followed.
        if (size < 8 || size % 4 != 0 || size > bytes.size() - pos)
            return;
        if (type == kEmrEof)
            return;
        // The reader sees this record alone, so a damaged one cannot read into the next. Its
        // positions count from the start of the record, as the offsets stored in records do, and
        // it begins after type and size.
        TReader record(bytes.subspan(pos, size), 8);
        // A record costs work even when it draws nothing.
        Spend(1);
        // A record that cannot be read is dropped and the play goes on. The next one is found
        // through size, not through how far the handler has read.
        try {
            EmfRecord(type, record);
        } catch (const ESkipRecord&) {
        }
        pos += size;
    }
}

// Expects the reader at offset 8, just after type and size. State records change m_state, object
// records fill or empty slots, and drawing records go to the shared drawing methods or the Emf
// handlers below.
void TPlayer::EmfRecord(uint32_t type, TReader& r) {
    switch (type) {
    case kEmrSetWindowExtEx:
    case kEmrSetViewportExtEx: {
        // An extent of zero on either axis is ignored as a whole, and the earlier one stays in
        // force.
        const int32_t x = r.I32(), y = r.I32();
        if (x == 0 || y == 0)
            return;
        (type == kEmrSetWindowExtEx ? m_state.WindowExt : m_state.ViewportExt) = {double(x), double(y)};
        return;
    }
    case kEmrSetWindowOrgEx:
    case kEmrSetViewportOrgEx: {
        const int32_t x = r.I32(), y = r.I32();
        (type == kEmrSetWindowOrgEx ? m_state.WindowOrg : m_state.ViewportOrg) = {double(x), double(y)};
        return;
    }
    case kEmrSetMapMode: SetMapMode(r.I32()); return;
    case kEmrSetBkMode: m_state.BkMode = r.U32() == 1 ? TBkMode::Transparent : TBkMode::Opaque; return;
    case kEmrSetPolyFillMode: m_state.Winding = r.U32() == 2; return;
    case kEmrSetTextAlign: m_state.TextAlign = r.U32(); return;
    // Colours are stored as 0x00BBGGRR; the mask drops the top byte.
    case kEmrSetTextColor: m_state.TextColor = r.U32() & 0xFFFFFF; return;
    case kEmrSetBkColor: m_state.BkColor = r.U32() & 0xFFFFFF; return;
    case kEmrMoveToEx: {
        // The values are read into locals first because the order in which call arguments are
        // evaluated is not fixed. The position is kept on the context in device pixels, after
        // mapping.
        const int32_t x = r.I32(), y = r.I32();
        const TPoint p = DevicePoint(x, y);
        m_dc.MoveTo(p.X, p.Y);
        return;
    }
    case kEmrLineTo: {
        const int32_t x = r.I32(), y = r.I32();
        LineTo(DevicePoint(x, y));
        return;
    }
    case kEmrIntersectClipRect:
    case kEmrExcludeClipRect: {
        const int32_t l = r.I32(), t = r.I32(), rr = r.I32(), b = r.I32();
        const TRect rect = DeviceRect(l, t, rr, b);
        type == kEmrIntersectClipRect ? IntersectClip(rect) : ExcludeClip(rect);
        return;
    }
    case kEmrSaveDC: SaveDC(); return;
    case kEmrRestoreDC: RestoreDC(r.I32()); return;
    case kEmrSelectObject: {
        const uint32_t index = r.U32();
        // The high bit marks a stock object and the other bits say which: 0x80000005 selects
        // number 5. Without it the number is a slot of the table.
        if (index & 0x80000000u)
            SelectStock(index & 0x7FFFFFFFu);
        else if (const TObject* object = Slot(index))
            SelectObject(*object);
        return;
    }
    // Empties the slot but leaves the table's size alone, so the numbers of the other objects stay
    // valid.
    case kEmrDeleteObject:
        if (TObject* object = Slot(r.U32()))
            *object = TObject();
        return;
    case kEmrCreatePen: {
        const uint32_t index = r.U32(), style = r.U32();
        const int32_t width = r.I32();
        // The width is stored as a point, and its y part is not used.
        r.I32();
        const uint32_t color = r.U32();
        if (TObject* object = Slot(index)) {
            object->Kind = TObjectKind::Pen;
            object->Pen = {PenStyleOf(style), std::clamp(width, 0, 1 << 20), color & 0xFFFFFF};
        }
        return;
    }
    case kEmrExtCreatePen: {
        const uint32_t index = r.U32();
        // Skips the offsets and sizes of a pattern bitmap, which take the 16 bytes after the slot
        // number.
        r.Seek(28);
        const uint32_t style = r.U32(), width = r.U32();
        r.U32();
        const uint32_t color = r.U32();
        if (TObject* object = Slot(index)) {
            object->Kind = TObjectKind::Pen;
            // The unsigned width is capped before it is converted, so 0xFFFFFFFF becomes 1048576
            // and not -1.
            object->Pen = {PenStyleOf(style), int32_t(std::min<uint32_t>(width, 1 << 20)), color & 0xFFFFFF};
        }
        return;
    }
    case kEmrCreateBrushIndirect: {
        const uint32_t index = r.U32(), style = r.U32(), color = r.U32();
        if (TObject* object = Slot(index)) {
            object->Kind = TObjectKind::Brush;
            object->Brush = BrushOf(style, color);
        }
        return;
    }
    case kEmrExtCreateFontIndirectW: {
        const uint32_t index = r.U32();
        TFontRequest font;
        // Both signs are let through, because a negative height asks for a character height and a
        // positive one for a cell height.
        font.Height = std::clamp(r.I32(), -(1 << 20), 1 << 20);
        font.Width = std::clamp(r.I32(), -(1 << 20), 1 << 20);
        // Escapement and orientation are read past; further down the same goes for underline,
        // strikeout and the four precision, quality and pitch bytes.
        r.I32();
        r.I32();
        font.Weight = std::clamp(r.I32(), 0, 1000);
        font.Italic = r.U8() != 0;
        r.U8();
        r.U8();
        font.Charset = r.U8();
        r.Bytes(4);
        std::u16string face;
        // The name field holds 32 units. A zero ends the name early, but a name that fills the
        // field needs none.
        for (int i = 0; i < 32; ++i) {
            const char16_t c = r.U16();
            if (c == 0)
                break;
            face.push_back(c);
        }
        font.FaceName = WideToUtf8(face);
        if (TObject* object = Slot(index)) {
            object->Kind = TObjectKind::Font;
            object->Font = font;
        }
        return;
    }
    case kEmrRectangle:
    case kEmrEllipse: {
        const int32_t l = r.I32(), t = r.I32(), rr = r.I32(), b = r.I32();
        Rectangle(l, t, rr, b, type == kEmrEllipse);
        return;
    }
    case kEmrPolygon:
    case kEmrPolyline:
    case kEmrPolygon16:
    case kEmrPolyline16: EmfPolyRecord(type, r); return;
    case kEmrPolyPolygon:
    case kEmrPolyPolygon16: EmfPolyPolygon(r, type == kEmrPolyPolygon16); return;
    case kEmrExtTextOutW: EmfText(r); return;
    case kEmrBitBlt:
    case kEmrSetDIBitsToDevice:
    case kEmrStretchDIBits: EmfDib(type, r); return;
    default: return; // records we do not draw are skipped
    }
}

// Handles the 32-bit and the 16-bit forms alike; they differ only in the size of a coordinate,
// which ReadPoints is told.
void TPlayer::EmfPolyRecord(uint32_t type, TReader& r) {
    // Offset 24 is behind the type, the size and the bounds, which are not needed for drawing.
    r.Seek(24);
    const bool small = type == kEmrPolygon16 || type == kEmrPolyline16;
    const std::vector<TPointD> points = ReadPoints(r, r.U32(), small);
    if (type == kEmrPolyline || type == kEmrPolyline16)
        Polyline(points);
    else
        Polygons({points});
}

void TPlayer::EmfPolyPolygon(TReader& r, bool small) {
    r.Seek(24);
    const uint32_t polygons = r.U32(), total = r.U32();
    // The limits are tested before the vector is sized, and each count needs four bytes in what is
    // left of the record.
    if (polygons > kMaxPolygons || total > kMetafileMaxPolyPoints || uint64_t(polygons) * 4 > r.Remaining())
        throw ESkipRecord();
    std::vector<uint32_t> counts(polygons);
    // The sum has 64 bits so that it cannot wrap: two counts of 0x80000000 would add up to 0 in 32
    // bits.
    uint64_t sum = 0;
    for (uint32_t& count : counts) {
        count = r.U32();
        sum += count;
    }
    // As total is already within the point limit, a matching sum keeps each single count within it
    // too.
    if (sum != total)
        throw ESkipRecord();
    std::vector<std::vector<TPointD>> list;
    for (uint32_t count : counts)
        list.push_back(ReadPoints(r, count, small));
    Polygons(list);
}

void TPlayer::EmfText(TReader& r) {
    // Skips the bounds, the graphics mode and the two scales.
    r.Seek(36);
    const int32_t x = r.I32(), y = r.I32();
    const uint32_t count = r.U32(), offString = r.U32(), options = r.U32();
    const int32_t l = r.I32(), t = r.I32(), rr = r.I32(), b = r.I32();
    const uint32_t offDx = r.U32();
    if (count > kMaxTextChars)
        throw ESkipRecord();
    std::u16string text;
    // The string and the spacing array lie where their offsets say, counted from the start of the
    // record, so the reader is moved to each.
    r.Seek(offString);
    for (uint32_t i = 0; i < count; ++i)
        text.push_back(char16_t(r.U16()));
    std::vector<double> dx;
    if (offDx != 0 && count > 0) {
        r.Seek(offDx);
        const uint32_t stride = (options & kEtoPdy) ? 2 : 1;
        // An array that does not fit into the record is left out, and the text is still drawn
        // without it. Ten characters need 40 bytes, or 80 when the values come in pairs.
        if (uint64_t(count) * stride * 4 <= r.Remaining())
            for (uint32_t i = 0; i < count; ++i) {
                dx.push_back(r.I32());
                if (stride == 2)
                    r.I32(); // FIXME: vertical advances
            }
    }
    std::optional<TRect> rect;
    // The rectangle has a meaning only for filling or clipping; without those options its fields
    // are ignored.
    if (options & (kEtoOpaque | kEtoClipped))
        rect = DeviceRect(l, t, rr, b);
    Text(ToDevice(x, y), text.empty() ? std::u16string_view() : text, {}, dx, options, rect);
}

// Reads three record layouts into one set of variables, then draws them in the same way.
void TPlayer::EmfDib(uint32_t type, TReader& r) {
    r.Seek(24);
    int32_t xDest = r.I32(), yDest = r.I32(), cxDest = 0, cyDest = 0, xSrc = 0, ySrc = 0, cxSrc = 0, cySrc = 0;
    uint32_t rop = 0x00CC0020, offBmi = 0, cbBmi = 0, offBits = 0, cbBits = 0, usage = 0;
    if (type == kEmrBitBlt) {
        cxDest = r.I32();
        cyDest = r.I32();
        rop = r.U32();
        xSrc = r.I32();
        ySrc = r.I32();
        r.Bytes(24); // the source transform: FIXME
        r.U32();
        usage = r.U32();
        offBmi = r.U32(), cbBmi = r.U32(), offBits = r.U32(), cbBits = r.U32();
        // This record has no source size: the source is as large as the destination, before
        // mapping.
        cxSrc = cxDest;
        cySrc = cyDest;
    } else {
        xSrc = r.I32();
        ySrc = r.I32();
        cxSrc = r.I32();
        cySrc = r.I32();
        offBmi = r.U32(), cbBmi = r.U32(), offBits = r.U32(), cbBits = r.U32(), usage = r.U32();
        if (type == kEmrStretchDIBits) {
            rop = r.U32();
            cxDest = r.I32();
            cyDest = r.I32();
        } else {
            cxDest = cxSrc;
            cyDest = cySrc;
        }
    }
    const TPointD from = ToDevice(xDest, yDest);
    // The far corner is added up in doubles, where two 32-bit numbers cannot overflow, and is
    // mapped as a point like the near one.
    const TPointD to = ToDevice(double(xDest) + cxDest, double(yDest) + cyDest);
    const TRop op = RopOf(rop);
    // No header means no source bitmap, so only operations that work without one are drawn.
    if (cbBmi == 0) {
        if (op != TRop::SrcCopy && op != TRop::SrcAnd && op != TRop::SrcPaint && op != TRop::SrcInvert)
            PatBlt(from, to, op);
        return;
    }
    r.Seek(offBmi);
    const std::span<const uint8_t> header = r.Bytes(cbBmi);
    r.Seek(offBits);
    const std::span<const uint8_t> bits = r.Bytes(cbBits);
    const std::optional<TDibInfo> info = ParseDibHeader(header, usage);
    if (!info)
        return;
    // The pixels are charged before they are decoded, so the work cap applies ahead of the
    // expensive step.
    Spend(int64_t(info->Width) * info->Height);
    const TImage image = DecodeDibBits(*info, bits);
    if (image.IsNull())
        return;
    // Source rows count from the bottom of a bottom-up bitmap.
    // Source coordinates come from the file: a rectangle that does not fit
    // 32 bits cannot select any pixels.
    const int64_t top = info->TopDown ? int64_t{ySrc} : int64_t{info->Height} - ySrc - cySrc;
    // Of 100 bottom-up rows, ySrc 10 and cySrc 20 give top 70, so rows 70 to 89 are used. The sums
    // are made in 64 bits, and the casts below depend on this test.
    if (!Fits32(top) || !Fits32(int64_t{xSrc} + cxSrc) || !Fits32(top + cySrc))
        return;
    StretchImage(image, from, to,
                 {xSrc, int32_t(top), int32_t(int64_t{xSrc} + cxSrc), int32_t(top + cySrc)}, op);
}

} // namespace metafile_play
