// A metafile as the program keeps it: its bytes checked when loaded, played
// onto a device context, or made from a bitmap as an enhanced metafile.
#include "foundation/pictures/Metafile.h"

#include "foundation/base/Errors.h"
#include "foundation/pictures/MetafilePlayer.h"

#include <cstring>
#include <string>

using namespace metafile_play;

namespace {

// Splits values by shifting, so the bytes come out low byte first on a host of either byte order:
// U32(0x00CC0020) appends 20 00 CC 00.
class TWriter {
public:
    void U16(uint16_t v) {
        m_bytes.push_back(uint8_t(v));
        m_bytes.push_back(uint8_t(v >> 8));
    }
    void U32(uint32_t v) {
        U16(uint16_t(v));
        U16(uint16_t(v >> 16));
    }
    void I32(int32_t v) { U32(uint32_t(v)); }
    // Overwrites bytes that are already there, for a total that is known only at the end. The four
    // bytes from pos must have been written before.
    void PutU32At(size_t pos, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            m_bytes[pos + i] = uint8_t(v >> (8 * i));
    }
    size_t Size() const { return m_bytes.size(); }
    std::vector<uint8_t>& Bytes() { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};

// Puts back what playing changed on the caller's device context.
class TDcRestorer {
public:
    // The state is captured at construction, so the object has to exist before the first change to
    // the context, and the context must outlive it.
    explicit TDcRestorer(TDeviceContext& dc)
        : m_dc(dc), m_font(dc.Font()), m_pen(dc.Pen()), m_brush(dc.Brush()), m_text(dc.TextColor()),
          m_bk(dc.BkColor()), m_mode(dc.BkMode()) {
        // The result tells a context without a clip from one with a clip region. The destructor
        // needs that to choose between setting the region and removing the clip.
        m_hadClip = dc.GetClipRegion(m_clip);
    }
    ~TDcRestorer() {
        m_dc.SelectFont(m_font);
        m_dc.SetPen(m_pen);
        m_dc.SetBrush(m_brush);
        m_dc.SetTextColor(m_text);
        m_dc.SetBkColor(m_bk);
        m_dc.SetBkMode(m_mode);
        if (m_hadClip)
            m_dc.SetClipRegion(m_clip);
        else
            m_dc.RemoveClipRegion();
    }
    TDcRestorer(const TDcRestorer&) = delete;
    TDcRestorer& operator=(const TDcRestorer&) = delete;

private:
    TDeviceContext& m_dc;
    TFontRef m_font;
    TPen m_pen;
    TBrush m_brush;
    TColorRef m_text, m_bk;
    TBkMode m_mode;
    TRegion m_clip;
    bool m_hadClip = false;
};

} // namespace

// ---------------------------------------------------------------------------
// TMetafile

TMetafile TMetafile::FromBytes(std::span<const uint8_t> bytes) {
    TMetafile metafile;
    // The bytes are copied because the object keeps them for playing; the caller's span may end
    // after loading. Both loaders read m_bytes, so this comes first.
    metafile.m_bytes.assign(bytes.begin(), bytes.end());
    try {
        TReader r(bytes);
        // The size test stands first, so a short input is not read as an enhanced header. A first
        // word other than 1 leads to the Windows loader, which has its own header checks.
        if (bytes.size() >= kEmfHeaderSize && r.U32() == 1)
            metafile.LoadEnhanced();
        else
            metafile.LoadWindows();
    } catch (const ESkipRecord&) {
        throw EAbort();
    }
    return metafile;
}

// Reads the header from m_bytes, starting after the record type. FromBitmap uses it too, so bounds
// and frame of a built metafile are derived the same way as those of a loaded one.
void TMetafile::LoadEnhanced() {
    m_kind = TMetafileKind::Enhanced;
    TReader r(m_bytes, 4);
    const uint32_t size = r.U32();
    // The elements of a braced list are evaluated from left to right, so the four reads follow the
    // order in the file.
    m_bounds = {r.I32(), r.I32(), r.I32(), r.I32()};
    m_frame = {r.I32(), r.I32(), r.I32(), r.I32()};
    // PlayEnhanced takes this size as the offset of the first record after the header, so it must
    // be a multiple of four and lie within the bytes.
    if (r.U32() != kEmfSignature || size < kEmfHeaderSize || size % 4 != 0 || size > m_bytes.size())
        throw EAbort();
    // The header's bounds include their right and bottom edges.
    m_bounds.Right = int32_t(std::min<int64_t>(INT32_MAX, int64_t(m_bounds.Right) + 1));
    // The sum is made in 64 bits and capped, so an edge of INT32_MAX stays as it is instead of
    // overflowing, while 99 becomes 100.
    m_bounds.Bottom = int32_t(std::min<int64_t>(INT32_MAX, int64_t(m_bounds.Bottom) + 1));
    if (m_frame.IsEmpty())
        throw EAbort();
    // Edges that fit 32 bits can still lie too far apart: -2000000000 and 2000000000 differ by
    // 4000000000. FrameSize subtracts them as 32-bit numbers and relies on this check.
    if (int64_t(m_frame.Right) - m_frame.Left > INT32_MAX || int64_t(m_frame.Bottom) - m_frame.Top > INT32_MAX)
        throw EAbort();
}

void TMetafile::LoadWindows() {
    m_kind = TMetafileKind::Windows;
    TReader r(m_bytes);
    size_t start = 0;
    if (m_bytes.size() >= 22 && r.U32() == kPlaceableKey) {
        r.U16();
        const int16_t l = r.I16(), t = r.I16(), rr = r.I16(), b = r.I16();
        const uint16_t inch = r.U16();
        // The corners may be stored in either order, so they are sorted before the empty test.
        m_bounds = {std::min(l, rr), std::min(t, b), std::max(l, rr), std::max(t, b)};
        if (m_bounds.IsEmpty() || inch == 0)
            throw EAbort();
        // The header gives units per inch and an inch is 2540 hundredths of a millimetre: 720
        // units at 1440 per inch make 1270.
        m_frame = {0, 0, int32_t(int64_t(m_bounds.Width()) * 2540 / inch),
                   int32_t(int64_t(m_bounds.Height()) * 2540 / inch)};
        m_placeable = true;
        start = 22;
    }
    // Goes back to the start when no placeable key was found, because looking for it has moved the
    // reader; otherwise it steps over the 22 bytes.
    r.Seek(start);
    const uint16_t type = r.U16(), headerWords = r.U16();
    // The header length counts 16-bit words: 9 words are the 18 bytes after which the records
    // begin.
    if ((type != 1 && type != 2) || headerWords != 9)
        throw EAbort();
    r.Seek(start + 18);
    m_recordStart = uint32_t(start + 18);
    if (m_placeable)
        return;
    // Without the placeable header the picture is where the records put the window.
    bool haveOrg = false, haveExt = false;
    int16_t ox = 0, oy = 0, ex = 0, ey = 0;
    size_t pos = m_recordStart;
    // Looks for the first origin and the first usable extent, then stops. The ten bytes asked for
    // hold a record's size, its function and two parameters.
    for (uint32_t records = 0; records < kMetafileMaxRecords && pos + 10 <= m_bytes.size(); ++records) {
        TReader head(m_bytes, pos);
        const uint32_t words = head.U32();
        const uint16_t function = head.U16();
        // A record has at least three words, two for its size and one for its function. Refusing
        // less also keeps a size of 0 from stopping pos in place.
        if (words < 3 || uint64_t(words) * 2 > m_bytes.size() - pos || function == kMetaEof)
            break;
        if (words >= 5 && (function == kMetaSetWindowOrg || function == kMetaSetWindowExt)) {
            // These records store y before x.
            const int16_t y = head.I16(), x = head.I16();
            if (function == kMetaSetWindowOrg && !haveOrg)
                haveOrg = true, ox = x, oy = y;
            if (function == kMetaSetWindowExt && !haveExt && x != 0 && y != 0)
                haveExt = true, ex = x, ey = y;
        }
        if (haveOrg && haveExt)
            break;
        pos += size_t(words) * 2;
    }
    // Without an extent record the bounds and the frame keep their initial values, even if an
    // origin was found.
    if (haveExt) {
        // A negative extent turns the axis round: origin 10 with extent -100 gives the edges 10
        // and -90, which are swapped to -90 and 10.
        m_bounds = {ox, oy, int32_t(ox) + ex, int32_t(oy) + ey};
        if (m_bounds.Right < m_bounds.Left)
            std::swap(m_bounds.Left, m_bounds.Right);
        if (m_bounds.Bottom < m_bounds.Top)
            std::swap(m_bounds.Top, m_bounds.Bottom);
        m_frame = {0, 0, int32_t(int64_t(m_bounds.Width()) * 2540 / 96), int32_t(int64_t(m_bounds.Height()) * 2540 / 96)};
    }
}

void TMetafile::Play(TDeviceContext& dc, const TRect& destination) const {
    if (m_bytes.empty() || destination.IsEmpty())
        return;
    // Stands before the clip is narrowed, so the early return below and an exception also put the
    // caller's state back.
    TDcRestorer restorer(dc);
    dc.IntersectClipRect(destination);
    if (dc.ClipBox().IsEmpty())
        return;
    TPlayer player(dc, destination, m_kind == TMetafileKind::Enhanced);
    // Either of the two exceptions ends the play without an error for the caller, and what was
    // drawn until then stays.
    try {
        if (m_kind == TMetafileKind::Enhanced) {
            player.PlayEnhanced(m_bytes);
        } else {
            player.PlayWindows(m_bytes, m_recordStart, m_bounds, m_placeable);
        }
    } catch (const EStopPlay&) {
    } catch (const ESkipRecord&) {
    }
}

// Writes three records, a header, one stretch blit and an end record, and then has LoadEnhanced
// read the result back.
TMetafile TMetafile::FromBitmap(const TImage& source) {
    const TImage image = source.Format() == TImageFormat::Argb32 ? source : source.ToArgb32();
    const int32_t width = image.Width(), height = image.Height();
    // The limit also keeps the 32-bit sizes below from overflowing: 2^24 pixels of 4 bytes are
    // 2^26 bytes.
    if (int64_t(width) * height > kMetafileMaxDibPixels)
        throw platform::EImageTooLarge("bitmap too large for a metafile");
    // A reference device of exactly 96 dpi: 9600 pixels on 2540 mm.
    constexpr int32_t kDevicePixels = 9600, kDeviceMm = 2540;
    TWriter w;
    // Header
    w.U32(kEmrHeader);
    w.U32(kEmfHeaderSize);
    // Bounds in the file include their last pixel, hence width - 1; LoadEnhanced adds the one
    // back.
    w.I32(0), w.I32(0), w.I32(width - 1), w.I32(height - 1);
    // At 96 dpi, 96 pixels become 2540 and 100 pixels become 2646, rounded from 2645.83.
    w.I32(0), w.I32(0), w.I32(int32_t(std::lround(width * 2540.0 / 96))),
        w.I32(int32_t(std::lround(height * 2540.0 / 96)));
    w.U32(kEmfSignature);
    w.U32(0x10000);
    const size_t bytesAt = w.Size();
    w.U32(0);  // bytes, filled in below
    w.U32(3);  // records
    w.U16(1);  // handles: the reserved slot 0
    w.U16(0);
    w.U32(0), w.U32(0), w.U32(0);
    w.I32(kDevicePixels), w.I32(kDevicePixels), w.I32(kDeviceMm), w.I32(kDeviceMm);
    // One stretch blit of a bottom-up 32-bit bitmap.
    constexpr uint32_t kFixed = 80, kInfo = 40;
    const uint32_t bitsSize = uint32_t(width) * uint32_t(height) * 4;
    w.U32(kEmrStretchDIBits);
    w.U32(kFixed + kInfo + bitsSize);
    w.I32(0), w.I32(0), w.I32(width - 1), w.I32(height - 1);
    w.I32(0), w.I32(0);           // destination
    w.I32(0), w.I32(0), w.I32(width), w.I32(height); // source
    w.U32(kFixed), w.U32(kInfo), w.U32(kFixed + kInfo), w.U32(bitsSize);
    w.U32(kDibRgbColors);
    w.U32(0x00CC0020);
    w.I32(width), w.I32(height);
    w.U32(kInfo);
    w.I32(width), w.I32(height);
    w.U16(1), w.U16(32);
    w.U32(kBiRgb), w.U32(bitsSize), w.U32(3780), w.U32(3780), w.U32(0), w.U32(0);
    // A positive height in the bitmap header means that the bottom row is stored first, so the
    // loop runs upwards. Rows of 32-bit pixels need no padding. The alpha byte is cleared, so
    // transparency is not kept.
    for (int32_t y = height - 1; y >= 0; --y)
        for (int32_t x = 0; x < width; ++x)
            w.U32(image.Pixel(x, y) & 0x00FFFFFF);
    // End of file: no palette.
    w.U32(kEmrEof);
    w.U32(20);
    w.U32(0), w.U32(16), w.U32(20);
    // The total covers the end record too, so it can be filled in only now.
    w.PutU32At(bytesAt, uint32_t(w.Size()));
    TMetafile metafile;
    metafile.m_bytes = std::move(w.Bytes());
    metafile.LoadEnhanced();
    return metafile;
}

