/*
 * Builds small enhanced and Windows metafiles byte by byte, plays them through TMetafile onto
 * white in-memory images and checks the pixels that come out. TEmf and TWmf gather records in call
 * order, and Bytes wraps them in a header and an end record, so a test can also give a record a
 * false size or leave the end off. PlayInto takes such bytes through FromBytes and Play, and
 * ExtentOf, CountOf and ExpectQuad read the image back. RedEmf and RedWmf select a red brush and
 * no outline, so filled pixels can be counted exactly. The damage tests rest on one split: a bad
 * header makes FromBytes throw EAbort, while a bad record further on is skipped or ends the play,
 * and what was drawn before it stays.
 */
#include "foundation/pictures/Metafile.h"

#include "foundation/base/Errors.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <random>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

using platform::Rgb;
using platform::TColorRef;
using platform::TImage;
using platform::TImageFormat;
using platform::TRect;

namespace {

// Image pixels are written with alpha on top and red above green and blue. Colours inside metafile
// records have red in the lowest byte instead (RedWmf writes the word 0x00FF for red), so these
// constants must not go into records.
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kGreen = 0xFF00FF00;
constexpr uint32_t kBlue = 0xFF0000FF;
constexpr uint32_t kBlack = 0xFF000000;

// Metafile fields are little-endian; writing byte by byte gives that order on any host. 0x0300
// becomes 00 03.
void Put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
// Low word first, then the high one, so 0x00010000 becomes 00 00 01 00. Signed values are cast by
// the caller and keep their two's complement bits.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, uint16_t(v));
    Put16(out, uint16_t(v >> 16));
}

// An enhanced metafile written record by record. The reference device has
// one pixel per millimetre; the frame is given in its pixels.
class TEmf {
public:
    // The handle count goes into the header as the size of the object table. The tests use slots 1
    // and 2, well inside the default of 8, and slot 100000 when they want one outside it.
    explicit TEmf(TRect frame = {0, 0, 100, 100}, uint16_t handles = 8) : m_frame(frame), m_handles(handles) {}

    // Each value takes a full 32 bits, so this suits records made only of 32-bit fields; mixed or
    // 16-bit layouts go through Raw. Negative numbers must be cast to uint32_t by the caller.
    TEmf& Record(uint32_t type, std::initializer_list<uint32_t> values) {
        std::vector<uint8_t> body;
        for (uint32_t v : values)
            Put32(body, v);
        return Raw(type, body);
    }
    // A record with raw bytes after its type and size, padded to 4.
    TEmf& Raw(uint32_t type, std::vector<uint8_t> body, std::optional<uint32_t> sizeField = {}) {
        // Padding comes before the size is worked out, so an honest size is a multiple of 4. The
        // text record for "Abc" has 86 body bytes, which become 88, and its size field says 96.
        while (body.size() % 4 != 0)
            body.push_back(0);
        Put32(m_records, type);
        // The honest size counts the 8 bytes of type and size as well as the body. A given
        // sizeField replaces only this number; the bytes that follow stay the same, so the record
        // then lies about where the next one starts.
        Put32(m_records, sizeField.value_or(uint32_t(body.size() + 8)));
        m_records.insert(m_records.end(), body.begin(), body.end());
        return *this;
    }
    // Builds the file afresh on each call and leaves the records alone. The header must stay 88
    // bytes with its fields in this order: the header size is written below as a plain 88, and
    // DamagedHeadersAbort changes bytes at offsets 4 and 40.
    std::vector<uint8_t> Bytes(bool withEof = true) const {
        std::vector<uint8_t> out;
        Put32(out, 1);
        Put32(out, 88);
        // The bounds in the file include their last pixel, while TRect excludes it, hence the
        // minus one. A frame of {5, 6, 105, 56} is written as 5, 6, 104, 55, and Bounds() is
        // expected to give 105 and 56 back.
        for (int32_t v : {m_frame.Left, m_frame.Top, m_frame.Right - 1, m_frame.Bottom - 1})
            Put32(out, uint32_t(v));
        // The frame is in hundredths of a millimetre and excludes no edge pixel, so it is scaled
        // without the minus one. At one pixel per millimetre, 105 pixels become 10500.
        for (int32_t v : {m_frame.Left, m_frame.Top, m_frame.Right, m_frame.Bottom})
            Put32(out, uint32_t(v * 100));
        Put32(out, 0x464D4520);
        Put32(out, 0x10000);
        Put32(out, 0); // bytes: not relied on
        Put32(out, 0);
        Put16(out, m_handles);
        Put16(out, 0);
        for (int i = 0; i < 3; ++i)
            Put32(out, 0);
        // The reference device: 100 by 100 pixels, then 100 by 100 millimetres. These equal pairs
        // give the one pixel per millimetre on which the factor of 100 above and the metric
        // mapping case depend.
        for (uint32_t v : {100u, 100u, 100u, 100u})
            Put32(out, v);
        out.insert(out.end(), m_records.begin(), m_records.end());
        // The end record is type 14 and 20 bytes long, and it repeats its size in its last field.
        // Leaving it out gives the file without an end that DamageFurtherOnPlaysWhatPrecedesIt
        // plays.
        if (withEof)
            for (uint32_t v : {14u, 20u, 0u, 16u, 20u})
                Put32(out, v);
        return out;
    }

private:
    TRect m_frame;
    uint16_t m_handles;
    std::vector<uint8_t> m_records;
};

// A Windows metafile written record by record, optionally with the placeable header.
class TWmf {
public:
    // Values are cut to 16 bits, so -100 is stored as 0xFF9C. They are given in file order, which
    // for these records is mostly the reverse of the drawing call: a rectangle is bottom, right,
    // top, left, and a window extent is height before width.
    TWmf& Record(uint16_t function, std::initializer_list<int32_t> words) {
        std::vector<uint16_t> w;
        for (int32_t v : words)
            w.push_back(uint16_t(v));
        return Words(function, w);
    }
    TWmf& Words(uint16_t function, const std::vector<uint16_t>& words, std::optional<uint32_t> sizeField = {}) {
        // Windows metafile sizes count 16-bit words, not bytes, and include three words for the
        // size and function fields. A rectangle with its four parameters therefore says 7, and 3
        // is the least a record can honestly say.
        Put32(m_records, sizeField.value_or(uint32_t(words.size() + 3)));
        Put16(m_records, function);
        for (uint16_t v : words)
            Put16(m_records, v);
        return *this;
    }
    std::vector<uint8_t> Bytes(std::optional<TRect> placeable = {}) const {
        std::vector<uint8_t> out;
        // The placeable header goes in front of the ordinary one and carries the picture's box in
        // 16-bit coordinates. Without it the window has to come from the records.
        if (placeable) {
            Put32(out, 0x9AC6CDD7);
            Put16(out, 0);
            for (int32_t v : {placeable->Left, placeable->Top, placeable->Right, placeable->Bottom})
                Put16(out, uint16_t(v));
            // Units per inch. A box of 1440 by 720 is thus 1 by 0.5 inch, which
            // FrameAndBoundsComeFromTheHeaders expects as a frame of 2540 by 1270 hundredths of a
            // millimetre.
            Put16(out, 1440);
            Put32(out, 0);
            Put16(out, 0);
        }
        for (uint16_t v : {1, 9, 0x300})
            Put16(out, v);
        // The file size in words: the 18 bytes of this header, the records and the 6 bytes of the
        // end record. The placeable header is not counted. With no records that is 24 / 2 = 12.
        Put32(out, uint32_t((m_records.size() + 18 + 6) / 2));
        Put16(out, 8); // objects
        Put32(out, 0);
        Put16(out, 0);
        out.insert(out.end(), m_records.begin(), m_records.end());
        // The end record has function 0 and no parameters, so its size is the bare 3 words.
        Put32(out, 3);
        Put16(out, 0);
        return out;
    }

private:
    std::vector<uint8_t> m_records;
};

constexpr uint32_t kEmrSetWindowExt = 9, kEmrSetWindowOrg = 10, kEmrSetViewportExt = 11, kEmrSetViewportOrg = 12,
                   kEmrSetMapMode = 17, kEmrSetPolyFillMode = 19, kEmrSetTextColor = 24, kEmrExclude = 29,
                   kEmrIntersect = 30, kEmrSaveDC = 33, kEmrRestoreDC = 34, kEmrSelect = 37, kEmrCreateBrush = 39,
                   kEmrDelete = 40, kEmrRectangle = 43, kEmrBitBlt = 76, kEmrSetDIBits = 80, kEmrStretchDIBits = 81,
                   kEmrFont = 82, kEmrText = 84, kEmrPolygon16 = 86, kEmrPolygon = 3, kEmrPolyPolygon16 = 91;
// The top bit marks a stock object, which is selected without being created and takes no slot in
// the object table.
constexpr uint32_t kNullPen = 0x80000008, kBs = 0;

// A red brush in slot 1 and the null pen: rectangles fill exactly.
TEmf RedEmf(TRect frame = {0, 0, 100, 100}) {
    // An enhanced metafile names the slot in the create record, so the brush must be created
    // before slot 1 is selected. A visible pen would paint an outline over the fill and upset the
    // exact pixel counts.
    TEmf emf(frame);
    emf.Record(kEmrCreateBrush, {1, kBs, Rgb(255, 0, 0), 0}).Record(kEmrSelect, {1}).Record(kEmrSelect, {kNullPen});
    return emf;
}

constexpr uint16_t kMetaCreateBrush = 0x02FC, kMetaCreatePen = 0x02FA, kMetaSelect = 0x012D,
                   kMetaRectangle = 0x041B, kMetaWindowOrg = 0x020B, kMetaWindowExt = 0x020C,
                   kMetaIntersect = 0x0416, kMetaExclude = 0x0415, kMetaStretchDib = 0x0F43,
                   kMetaDibBitBlt = 0x0940, kMetaDibStretchBlt = 0x0B41, kMetaTextOut = 0x0521,
                   kMetaCreateFont = 0x02FB, kMetaDelete = 0x01F0, kMetaPolygon = 0x0324;

// Slot 0: a red brush; slot 1: the null pen.
TWmf RedWmf() {
    // Create records here carry no slot number: an object takes the lowest free slot. The order of
    // the calls is thus what makes the brush slot 0 and the pen slot 1, and a new create record
    // placed before them would shift both.
    TWmf wmf;
    // The parameters are style, low and high word of the colour, and hatch. 0x00FF in the low word
    // is full red.
    wmf.Record(kMetaCreateBrush, {0, 0x00FF, 0, 0}).Record(kMetaSelect, {0});
    wmf.Record(kMetaCreatePen, {5, 0, 0, 0, 0}).Record(kMetaSelect, {1});
    return wmf;
}

// The white ground lets a test tell untouched pixels from painted ones, though white drawn on it
// cannot be seen.
TImage Canvas(int32_t width, int32_t height) {
    TImage image(width, height, TImageFormat::Argb32);
    image.Fill(kWhite);
    return image;
}

// An empty dest stands for the whole image. EAbort from FromBytes is not caught here, so
// EveryTruncationAbortsOrPlays can catch it around this call.
TImage PlayInto(const std::vector<uint8_t>& bytes, int32_t width, int32_t height, TRect dest = {}) {
    TImage image = Canvas(width, height);
    auto dc = platform::CreateMemoryDC(&image);
    const TMetafile metafile = TMetafile::FromBytes(bytes);
    metafile.Play(*dc, dest.IsEmpty() ? TRect{0, 0, width, height} : dest);
    return image;
}

// The rectangle of pixels of one colour, or an empty one.
TRect ExtentOf(const TImage& image, uint32_t color) {
    // Starts inside out, so the first matching pixel sets all four sides. Left can still be
    // INT32_MAX at the end only if nothing matched.
    TRect r{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (int32_t y = 0; y < image.Height(); ++y)
        for (int32_t x = 0; x < image.Width(); ++x)
            if (image.Pixel(x, y) == color) {
                r.Left = std::min(r.Left, x);
                r.Top = std::min(r.Top, y);
                // One past the pixel, because the right and bottom sides of a TRect are excluded.
                // A single pixel at (3, 4) gives {3, 4, 4, 5}.
                r.Right = std::max(r.Right, x + 1);
                r.Bottom = std::max(r.Bottom, y + 1);
            }
    return r.Left == INT32_MAX ? TRect{} : r;
}

// The extent alone would miss holes and the count alone would miss a shift. When the count equals
// the area of the extent, the shape is a solid rectangle.
int64_t CountOf(const TImage& image, uint32_t color) {
    int64_t n = 0;
    for (int32_t y = 0; y < image.Height(); ++y)
        for (int32_t x = 0; x < image.Width(); ++x)
            n += image.Pixel(x, y) == color;
    return n;
}

std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A 2x2 picture: red, green on the top row, blue, white below.
const uint32_t kQuad[4] = {kRed, kGreen, kBlue, kWhite};

// A DIB header (40 bytes, optional masks and colour table) and its bits for
// the 2x2 picture at a bit depth, bottom-up.
std::pair<std::vector<uint8_t>, std::vector<uint8_t>> QuadDib(uint16_t bits, bool bitfields = false,
                                                              bool topDown = false) {
    std::vector<uint8_t> header, data;
    Put32(header, 40);
    Put32(header, 2);
    // A negative height says that the rows are stored from the top down.
    Put32(header, uint32_t(topDown ? -2 : 2));
    Put16(header, 1);
    Put16(header, bits);
    Put32(header, bitfields ? 3 : 0);
    for (int i = 0; i < 5; ++i)
        Put32(header, 0);
    // With compression 3 the masks follow the 40-byte header and count as part of it here, so the
    // callers' bit offsets, taken from the header vector's size, move on by 12 bytes.
    if (bitfields) // 5-6-5
        for (uint32_t m : {0xF800u, 0x07E0u, 0x001Fu})
            Put32(header, m);
    // A full table of 1 << bits entries is written because the colour count in the header is zero,
    // which means the maximum. At 1 bit only red and green fit.
    if (bits <= 8) {
        // Palette index i is kQuad[i]; the rest black.
        for (uint32_t i = 0; i < (1u << bits); ++i)
            Put32(header, i < 4 ? kQuad[i] & 0xFFFFFF : 0);
    }
    // Each row is padded to a multiple of 4 bytes. At 24 bits two pixels need 6 bytes, and (48 +
    // 31) / 32 * 4 gives 8.
    const int stride = ((2 * bits + 31) / 32) * 4;
    for (int row = 0; row < 2; ++row) {
        // Bottom-up data stores the lowest row first, so stored row 0 is picture row 1. The index
        // below refers to the picture, which keeps the expected colours the same for either order.
        const int y = topDown ? row : 1 - row;
        std::vector<uint8_t> line(size_t(stride), 0);
        for (int x = 0; x < 2; ++x) {
            const int index = y * 2 + x;
            const uint32_t c = kQuad[index];
            const uint8_t r = uint8_t(c >> 16), g = uint8_t(c >> 8), b = uint8_t(c);
            switch (bits) {
            // The leftmost pixel is the highest bit. Indexes 2 and 3 lose their upper bit, so the
            // bottom row repeats red and green; ExpectQuad allows for that with onlyTwoColors.
            case 1: line[0] |= uint8_t((index & 1) << (7 - x)); break; // only indexes 0 and 1
            // The left pixel sits in the high half of the byte.
            case 4: line[0] |= uint8_t(index << (x ? 0 : 4)); break;
            case 8: line[size_t(x)] = uint8_t(index); break;
            case 16: {
                // The depth of green is what tells the two layouts apart: full green is 0x07E0 in
                // 5-6-5 and 0x03E0 in 5-5-5. Reading one as the other gives wrong colours in the
                // test.
                const uint16_t v = bitfields ? uint16_t(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3))
                                             : uint16_t(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
                line[size_t(2 * x)] = uint8_t(v), line[size_t(2 * x + 1)] = uint8_t(v >> 8);
                break;
            }
            case 24: line[size_t(3 * x)] = b, line[size_t(3 * x + 1)] = g, line[size_t(3 * x + 2)] = r; break;
            case 32:
                line[size_t(4 * x)] = b, line[size_t(4 * x + 1)] = g, line[size_t(4 * x + 2)] = r;
                // If this byte were taken for alpha, the pixels would not match kQuad, whose
                // colours are opaque.
                line[size_t(4 * x + 3)] = 0x55; // ignored
                break;
            }
        }
        data.insert(data.end(), line.begin(), line.end());
    }
    return {header, data};
}

// EMR_STRETCHDIBITS of a DIB onto the logical rectangle at (x, y), size cx by cy.
std::vector<uint8_t> StretchDibBody(const std::pair<std::vector<uint8_t>, std::vector<uint8_t>>& dib, int32_t x,
                                    int32_t y, int32_t cx, int32_t cy, uint32_t rop = 0x00CC0020) {
    std::vector<uint8_t> body;
    for (uint32_t v : {0u, 0u, 0u, 0u})
        Put32(body, v);
    // Offsets count from the start of the record, including the type and size that Raw adds later:
    // 8 + 16 bytes of bounds + 14 fields of 4 = 80. A 24-bit DIB has a 40-byte header, so its bits
    // start at 120. A field added here must change both numbers.
    const uint32_t offBmi = 80, offBits = 80 + uint32_t(dib.first.size());
    for (uint32_t v : {uint32_t(x), uint32_t(y), 0u, 0u, 2u, 2u, offBmi, uint32_t(dib.first.size()), offBits,
                       uint32_t(dib.second.size()), 0u, rop, uint32_t(cx), uint32_t(cy)})
        Put32(body, v);
    body.insert(body.end(), dib.first.begin(), dib.first.end());
    body.insert(body.end(), dib.second.begin(), dib.second.end());
    return body;
}

// Needs at least one column of image on each side of the rectangle, since it also looks just
// outside. The last colour of kQuad is white, so the fourth quadrant looks the same whether drawn
// or untouched on a white canvas.
void ExpectQuad(const TImage& image, TRect at, bool onlyTwoColors = false) {
    const int32_t hw = at.Width() / 2, hh = at.Height() / 2;
    for (int i = 0; i < 4; ++i) {
        // Samples the middle of each quadrant, away from the seams. For {10, 20, 50, 50} the
        // halves are 20 and 15, so quadrant 0 is read at (20, 27) and quadrant 3 at (40, 42).
        const int32_t x = at.Left + (i % 2) * hw + hw / 2, y = at.Top + (i / 2) * hh + hh / 2;
        const uint32_t want = onlyTwoColors ? kQuad[i % 2] : kQuad[i];
        EXPECT_EQ(image.Pixel(x, y), want) << "quadrant " << i;
    }
    EXPECT_EQ(image.Pixel(at.Left - 1, at.Top), kWhite);
    EXPECT_EQ(image.Pixel(at.Right, at.Bottom - 1), kWhite);
}

// ---------------------------------------------------------------------------

TEST(MetafileTest, FilledRectangleLandsWhereTheMappingSays) {
    struct Case {
        const char* Why;
        std::vector<uint8_t> Bytes;
        TRect Dest;
        TRect Expected;
    };
    // Two cases worked through. Anisotropic: x = (200 - 100) * 100 / 1000 + 10 = 20, and y = 100 *
    // 100 / 500 = 20. Metric: ten units make a pixel and y counts upwards from 100, so 300 lands
    // at 100 - 30 = 70 and 100 at 90. In the Windows cases the parameters run y before x, so a
    // window extent of {500, 1000} is 1000 wide, and x = 100 becomes 10 on a destination 100 wide.
    const std::vector<Case> cases{
        {"device units, frame onto an equal destination",
         RedEmf().Record(kEmrRectangle, {10, 20, 30, 60}).Bytes(), {0, 0, 100, 100}, {10, 20, 30, 60}},
        {"frame scaled twice and moved by the destination",
         RedEmf().Record(kEmrRectangle, {10, 20, 30, 60}).Bytes(), {50, 40, 250, 240}, {70, 80, 110, 160}},
        {"frame not at the origin", RedEmf({10, 10, 110, 110}).Record(kEmrRectangle, {10, 20, 30, 60}).Bytes(),
         {0, 0, 100, 100}, {0, 10, 20, 50}},
        {"anisotropic window 1000 wide onto viewport 100 with origins",
         RedEmf()
             .Record(kEmrSetMapMode, {8})
             .Record(kEmrSetWindowOrg, {100, 0})
             .Record(kEmrSetWindowExt, {1000, 500})
             .Record(kEmrSetViewportOrg, {10, 0})
             .Record(kEmrSetViewportExt, {100, 100})
             .Record(kEmrRectangle, {200, 100, 400, 300})
             .Bytes(),
         {0, 0, 100, 100}, {20, 20, 40, 60}},
        {"isotropic keeps the smaller scale on both axes",
         RedEmf()
             .Record(kEmrSetMapMode, {7})
             .Record(kEmrSetWindowExt, {100, 100})
             .Record(kEmrSetViewportExt, {50, 100})
             .Record(kEmrRectangle, {20, 20, 60, 60})
             .Bytes(),
         {0, 0, 100, 100}, {10, 10, 30, 30}},
        {"metric mode: y grows upwards from the viewport origin",
         RedEmf()
             .Record(kEmrSetMapMode, {2}) // 0.1 mm, one pixel per mm
             .Record(kEmrSetViewportOrg, {0, 100})
             .Record(kEmrRectangle, {100, 300, 300, 100})
             .Bytes(),
         {0, 0, 100, 100}, {10, 70, 30, 90}},
        {"Windows metafile: the window maps onto the destination",
         RedWmf().Record(kMetaWindowOrg, {0, 0}).Record(kMetaWindowExt, {500, 1000})
             .Record(kMetaRectangle, {250, 500, 50, 100}).Bytes(),
         {0, 0, 100, 100}, {10, 10, 50, 50}},
        {"Windows metafile with the window origin and a moved destination",
         RedWmf().Record(kMetaWindowOrg, {-100, -200}).Record(kMetaWindowExt, {200, 400})
             .Record(kMetaRectangle, {0, 0, -50, -100}).Bytes(),
         {20, 20, 120, 120}, {45, 45, 70, 70}},
        {"placeable header gives the window",
         RedWmf().Record(kMetaRectangle, {600, 600, 200, 200}).Bytes(TRect{0, 0, 800, 800}), {0, 0, 80, 80},
         {20, 20, 60, 60}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Why);
        const TImage image = PlayInto(c.Bytes, 300, 300, c.Dest);
        EXPECT_EQ(ExtentOf(image, kRed), c.Expected);
        // The extent above would still match a rectangle with gaps; the count rules that out.
        EXPECT_EQ(CountOf(image, kRed), int64_t(c.Expected.Width()) * c.Expected.Height());
    }
}

TEST(MetafileTest, FrameAndBoundsComeFromTheHeaders) {
    const TMetafile emf = TMetafile::FromBytes(TEmf({5, 6, 105, 56}).Bytes());
    EXPECT_EQ(emf.Kind(), TMetafileKind::Enhanced);
    EXPECT_EQ(emf.Bounds(), (TRect{5, 6, 105, 56}));
    EXPECT_EQ(emf.Frame(), (TRect{500, 600, 10500, 5600}));

    // The box is in units of 1440 to the inch, and the frame comes out in hundredths of a
    // millimetre, 2540 to the inch.
    const TMetafile placeable = TMetafile::FromBytes(TWmf().Bytes(TRect{0, 0, 1440, 720}));
    EXPECT_EQ(placeable.Kind(), TMetafileKind::Windows);
    EXPECT_EQ(placeable.Bounds(), (TRect{0, 0, 1440, 720}));
    EXPECT_EQ(placeable.Frame(), (TRect{0, 0, 2540, 1270}));

    const TMetafile plain =
        TMetafile::FromBytes(TWmf().Record(kMetaWindowOrg, {10, 20}).Record(kMetaWindowExt, {96, 192}).Bytes());
    // The records hold y before x: origin x = 20, y = 10, extent 192 by 96. That gives the right
    // side 20 + 192 = 212 and the bottom 10 + 96 = 106.
    EXPECT_EQ(plain.Bounds(), (TRect{20, 10, 212, 106}));
    // With no unit given in the file, 96 units are expected to count as an inch: 192 units are 2
    // inches, or 5080 hundredths of a millimetre.
    EXPECT_EQ(plain.Frame(), (TRect{0, 0, 5080, 2540}));
}

TEST(MetafileTest, ClipRectanglesKeepPixelsOutsideUntouched) {
    struct Case {
        const char* Why;
        std::vector<uint8_t> Bytes;
        int64_t RedPixels;
        TRect RedExtent;
    };
    // A restore of -1 undoes the latest save. A restore of -3 with nothing saved must not drop the
    // clip, so only its 10 by 10 = 100 pixels turn red. The last case has no clip record: the
    // rectangle runs far past the destination, and just the 100 by 100 pixels of the destination
    // may change.
    const std::vector<Case> cases{
        {"intersect", RedEmf().Record(kEmrIntersect, {10, 10, 30, 40}).Record(kEmrRectangle, {0, 0, 100, 100}).Bytes(),
         20 * 30, {10, 10, 30, 40}},
        {"exclude", RedEmf().Record(kEmrExclude, {10, 10, 30, 40}).Record(kEmrRectangle, {0, 0, 50, 50}).Bytes(),
         50 * 50 - 20 * 30, {0, 0, 50, 50}},
        {"restore brings the clip back",
         RedEmf()
             .Record(kEmrSaveDC, {})
             .Record(kEmrIntersect, {0, 0, 10, 10})
             .Record(kEmrRestoreDC, {uint32_t(-1)})
             .Record(kEmrRectangle, {0, 0, 50, 50})
             .Bytes(),
         50 * 50, {0, 0, 50, 50}},
        {"restore of a save never made changes nothing",
         RedEmf().Record(kEmrIntersect, {0, 0, 10, 10}).Record(kEmrRestoreDC, {uint32_t(-3)})
             .Record(kEmrRectangle, {0, 0, 50, 50}).Bytes(),
         100, {0, 0, 10, 10}},
        {"Windows intersect", RedWmf().Record(kMetaIntersect, {40, 30, 10, 10}).Record(kMetaRectangle, {100, 100, 0, 0})
             .Bytes(), 20 * 30, {10, 10, 30, 40}},
        {"Windows exclude", RedWmf().Record(kMetaExclude, {40, 30, 10, 10}).Record(kMetaRectangle, {50, 50, 0, 0})
             .Bytes(), 50 * 50 - 20 * 30, {0, 0, 50, 50}},
        {"nothing falls outside the destination",
         RedEmf().Record(kEmrRectangle, {uint32_t(-1000), uint32_t(-1000), 1000, 1000}).Bytes(), 100 * 100,
         {0, 0, 100, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Why);
        // The destination covers only part of the surface.
        const TImage image = PlayInto(c.Bytes, 200, 200, {0, 0, 100, 100});
        EXPECT_EQ(CountOf(image, kRed), c.RedPixels);
        EXPECT_EQ(ExtentOf(image, kRed), c.RedExtent);
    }
}

TEST(MetafileTest, PlayingLeavesTheDeviceContextAsItWas) {
    TImage image = Canvas(50, 50);
    auto dc = platform::CreateMemoryDC(&image);
    dc->SetBrush({platform::TBrushStyle::Solid, Rgb(0, 0, 255)});
    dc->SetTextColor(Rgb(1, 2, 3));
    // The metafile selects its own brush and pen and changes the text colour and the clip. The
    // caller's values were set before and differ from these, so any state left behind shows.
    TMetafile::FromBytes(RedEmf().Record(kEmrSetTextColor, {Rgb(9, 9, 9)}).Record(kEmrIntersect, {0, 0, 5, 5})
                             .Bytes()).Play(*dc, {0, 0, 50, 50});
    platform::TRegion clip;
    // The context had no clip before the play, so it must report none after it; the 5 by 5 clip of
    // the metafile has to be gone.
    EXPECT_FALSE(dc->GetClipRegion(clip));
    EXPECT_EQ(dc->Brush().Color, Rgb(0, 0, 255));
    EXPECT_EQ(dc->TextColor(), Rgb(1, 2, 3));
}

TEST(MetafileTest, PolygonsFillByTheirRule) {
    // A 40x40 square with a 20x20 square inside, both drawn the same way round.
    const std::vector<uint32_t> ring = {2, 8, 4, 4, 10, 10, 50, 10, 50, 50, 10, 50, 20, 20, 40, 20, 40, 40, 20, 40};
    auto polyPolygon16 = [&](uint32_t mode) {
        // The first 16 bytes are the record's bounds, left at zero. Then come the number of
        // polygons, the total of points, the points of each polygon, and the 16-bit coordinates.
        std::vector<uint8_t> body(16, 0);
        Put32(body, ring[0]);
        Put32(body, ring[1]);
        Put32(body, ring[2]);
        Put32(body, ring[3]);
        for (size_t i = 4; i < ring.size(); ++i)
            Put16(body, uint16_t(ring[i]));
        return RedEmf().Record(kEmrSetPolyFillMode, {mode}).Raw(kEmrPolyPolygon16, body).Bytes();
    };
    struct Case {
        const char* Why;
        std::vector<uint8_t> Bytes;
        int64_t RedPixels;
    };
    // Both squares run the same way, so inside the inner one the winding number is 2: not zero,
    // hence filled, but even, hence a hole under the alternate rule. The triangle has an area of
    // 200, yet pixels whose centre lies on the slanted edge are left out: the rows hold 19, 18,
    // down to 0 pixels, 190 in all.
    const std::vector<Case> cases{
        {"alternate leaves the hole", polyPolygon16(1), 40 * 40 - 20 * 20},
        {"winding fills it", polyPolygon16(2), 40 * 40},
        {"32-bit triangle", RedEmf().Record(kEmrPolygon, {0, 0, 0, 0, 3, 0, 0, 20, 0, 0, 20}).Bytes(), 190},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Why);
        EXPECT_EQ(CountOf(PlayInto(c.Bytes, 100, 100), kRed), c.RedPixels);
    }
    // The Windows form of the square: 16-bit points after a count.
    const TImage image = PlayInto(RedWmf().Record(kMetaPolygon, {4, 10, 10, 50, 10, 50, 50, 10, 50}).Bytes(), 100, 100);
    EXPECT_EQ(ExtentOf(image, kRed), (TRect{10, 10, 50, 50}));
}

TEST(MetafileTest, DibRecordsDrawTheirPixels) {
    struct Case {
        const char* Why;
        uint16_t Bits;
        bool Bitfields, TopDown, TwoColors;
    };
    for (const Case& c : std::vector<Case>{{"1 bit", 1, false, false, true},
                                           {"4 bits", 4, false, false, false},
                                           {"8 bits", 8, false, false, false},
                                           {"16 bits 5-5-5", 16, false, false, false},
                                           {"16 bits 5-6-5 bitfields", 16, true, false, false},
                                           {"24 bits", 24, false, false, false},
                                           {"24 bits top-down", 24, false, true, false},
                                           {"32 bits", 32, false, false, false}}) {
        SCOPED_TRACE(c.Why);
        const auto dib = QuadDib(c.Bits, c.Bitfields, c.TopDown);
        // No window or scale is set, so the 2 by 2 picture is stretched to 40 by 30 at (10, 20),
        // ending at (50, 50).
        const TImage image = PlayInto(TEmf().Raw(kEmrStretchDIBits, StretchDibBody(dib, 10, 20, 40, 30)).Bytes(), 100, 100);
        ExpectQuad(image, {10, 20, 50, 50}, c.TwoColors);
    }
}

TEST(MetafileTest, EveryDibRecordKindDraws) {
    const auto dib = QuadDib(24);
    // The Windows records carry no offsets: the bits are found straight after the header, so the
    // two parts must touch.
    const std::vector<uint8_t> packed = Join({dib.first, dib.second});
    auto words = [](std::initializer_list<int32_t> head, const std::vector<uint8_t>& tail) {
        std::vector<uint16_t> w;
        for (int32_t v : head)
            w.push_back(uint16_t(v));
        // Pairs bytes into words, low byte first, and would drop an odd last byte. The 24-bit DIB
        // has 40 + 16 = 56 bytes, so none is lost.
        for (size_t i = 0; i + 1 < tail.size(); i += 2)
            w.push_back(uint16_t(tail[i] | (tail[i + 1] << 8)));
        return w;
    };
    auto bitBltBody = [&](uint32_t type) {
        std::vector<uint8_t> body(16, 0);
        // Size of the fixed part, counted from the start of the record: 8 + 16 + 28 + 24 + 24 =
        // 100 with the transform and the source fields, or 8 + 16 + 13 * 4 = 76. The DIB header
        // offset equals it, so it must change with the field lists below.
        const uint32_t fixed = type == kEmrBitBlt ? 100 : 76;
        const uint32_t offBits = fixed + uint32_t(dib.first.size());
        if (type == kEmrBitBlt) {
            for (uint32_t v : {10u, 20u, 2u, 2u, 0x00CC0020u, 0u, 0u})
                Put32(body, v);
            // 0x3F800000 is the bit pattern of the float 1.0.
            for (uint32_t v : {0x3F800000u, 0u, 0u, 0x3F800000u, 0u, 0u}) // identity transform
                Put32(body, v);
            for (uint32_t v : {0u, 0u, fixed, uint32_t(dib.first.size()), offBits, uint32_t(dib.second.size())})
                Put32(body, v);
        } else {
            for (uint32_t v : {10u, 20u, 0u, 0u, 2u, 2u, fixed, uint32_t(dib.first.size()), offBits,
                               uint32_t(dib.second.size()), 0u, 0u, 2u})
                Put32(body, v);
        }
        return Join({body, dib.first, dib.second});
    };
    struct Case {
        const char* Why;
        std::vector<uint8_t> Bytes;
        TRect At;
    };
    // The first two records have no stretched size of their own, so the frame does the scaling: 25
    // onto 100 is 4 times, which turns (10, 20) and 2 pixels into (40, 80) and 8. The Windows
    // records split the raster operation 0x00CC0020 into its low and high word, and end with
    // height, width, y and x of the target. META_DIBSTRETCHBLT lacks the colour usage word that
    // META_STRETCHDIB has third.
    const std::vector<Case> cases{
        {"EMR_BITBLT (frame scaled 4 times)", TEmf({0, 0, 25, 25}).Raw(kEmrBitBlt, bitBltBody(kEmrBitBlt)).Bytes(),
         {40, 80, 48, 88}},
        {"EMR_SETDIBITSTODEVICE", TEmf({0, 0, 25, 25}).Raw(kEmrSetDIBits, bitBltBody(kEmrSetDIBits)).Bytes(),
         {40, 80, 48, 88}},
        {"META_STRETCHDIB",
         TWmf().Record(kMetaWindowExt, {100, 100})
             .Words(kMetaStretchDib, words({0x0020, 0x00CC, 0, 2, 2, 0, 0, 30, 40, 20, 10}, packed)).Bytes(),
         {10, 20, 50, 50}},
        {"META_DIBSTRETCHBLT",
         TWmf().Record(kMetaWindowExt, {100, 100})
             .Words(kMetaDibStretchBlt, words({0x0020, 0x00CC, 2, 2, 0, 0, 30, 40, 20, 10}, packed)).Bytes(),
         {10, 20, 50, 50}},
        {"META_DIBBITBLT (window 10 onto 100)",
         TWmf().Record(kMetaWindowExt, {10, 10})
             .Words(kMetaDibBitBlt, words({0x0020, 0x00CC, 0, 0, 2, 2, 2, 1}, packed)).Bytes(),
         {10, 20, 30, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Why);
        ExpectQuad(PlayInto(c.Bytes, 100, 100), c.At);
    }
}

TEST(MetafileTest, BitmapRecordedToAMetafilePlaysBackIdentically) {
    TImage picture(37, 23, TImageFormat::Argb32);
    // The fixed seed gives the same picture on every run, so a failure can be repeated.
    std::mt19937 random(7);
    for (int32_t y = 0; y < picture.Height(); ++y)
        for (int32_t x = 0; x < picture.Width(); ++x)
            picture.SetPixel(x, y, 0xFF000000u | (random() & 0xFFFFFF));
    const TMetafile recorded = TMetafile::FromBitmap(picture);
    EXPECT_EQ(recorded.Bounds(), (TRect{0, 0, 37, 23}));
    // Through the bytes, as a document keeps it.
    const TMetafile reloaded = TMetafile::FromBytes(recorded.Bytes());
    TImage played = Canvas(37, 23);
    auto dc = platform::CreateMemoryDC(&played);
    reloaded.Play(*dc, {0, 0, 37, 23});
    EXPECT_TRUE(played == picture);

    // Twice the size: each source pixel becomes a 2x2 block.
    TImage doubled = Canvas(74, 46);
    auto dc2 = platform::CreateMemoryDC(&doubled);
    reloaded.Play(*dc2, {0, 0, 74, 46});
    for (int32_t y = 0; y < 46; ++y)
        for (int32_t x = 0; x < 74; ++x)
            ASSERT_EQ(doubled.Pixel(x, y), picture.Pixel(x / 2, y / 2)) << x << "," << y;
}

// Adds no end mark and no length. FontBody gets its end mark from zero padding, and TextBody
// writes the count itself.
std::vector<uint8_t> Utf16Bytes(std::u16string_view text) {
    std::vector<uint8_t> out;
    for (char16_t c : text)
        Put16(out, c);
    return out;
}

// EMR_EXTCREATEFONTINDIRECTW of a font into slot 2.
std::vector<uint8_t> FontBody(int32_t height, int32_t width, uint32_t weight = 700) {
    // Starts with the 4-byte slot number. Slot 2 leaves the red brush of RedEmf in slot 1 alone,
    // which the extreme size test needs.
    std::vector<uint8_t> font(4, 0);
    font[0] = 2;
    for (uint32_t v : {uint32_t(height), uint32_t(width), 0u, 0u, weight})
        Put32(font, v);
    for (int i = 0; i < 8; ++i)
        font.push_back(0);
    const std::vector<uint8_t> face = Utf16Bytes(u"Arial");
    font.insert(font.end(), face.begin(), face.end());
    // The total is fixed: slot, 28 bytes of font fields and a face name of 32 UTF-16 units. The
    // zeros added here also end the name.
    font.resize(4 + 28 + 64, 0);
    return font;
}

// EMR_EXTTEXTOUTW of the text at (10, 10), its characters dx apart.
std::vector<uint8_t> TextBody(std::u16string_view chars, uint32_t dx) {
    // The bounds, left at zero. With the type and size, these and the 13 fields that follow take 8
    // + 16 + 52 = 76 bytes, which is the string offset written below.
    std::vector<uint8_t> text(16, 0);
    for (uint32_t v : {1u, 0x3F800000u, 0x3F800000u, 10u, 10u, uint32_t(chars.size()), 76u, 0u, 0u, 0u, 0u, 0u,
                       uint32_t(76 + 2 * chars.size())})
        Put32(text, v);
    const std::vector<uint8_t> units = Utf16Bytes(chars);
    text.insert(text.end(), units.begin(), units.end());
    // The distances follow the string with no gap. "HHHH" puts them at 76 + 8 = 84, but "Abc" at
    // 82, so the reader also meets an offset that is not a multiple of 4.
    for (size_t i = 0; i < chars.size(); ++i)
        Put32(text, dx);
    return text;
}

TEST(MetafileTest, TextRecordsDrawInTheTextColour) {
    const TImage emf = PlayInto(TEmf()
                                    .Raw(kEmrFont, FontBody(-20, 0))
                                    .Record(kEmrSelect, {2})
                                    .Record(kEmrSetTextColor, {Rgb(0, 0, 0)})
                                    .Record(18, {1}) // transparent
                                    .Raw(kEmrText, TextBody(u"HHHH", 15))
                                    .Bytes(),
                                100, 100);
    const TRect inked = ExtentOf(emf, kBlack);
    EXPECT_FALSE(inked.IsEmpty());
    // Four letters spaced 15 apart from x = 10, top at y = 10 and 20 pixels high.
    EXPECT_GE(inked.Left, 10);
    EXPECT_GE(inked.Top, 10);
    // The fourth letter starts at 10 + 3 * 15 = 55, so ink must reach that far. This shows that
    // the given distances are used; the limits leave room for fonts that differ between machines.
    EXPECT_GE(inked.Right, 55);
    EXPECT_LE(inked.Right, 75);
    EXPECT_LE(inked.Bottom, 35);

    // Height, width, escapement, orientation, weight, eight bytes of flags, the face.
    std::vector<uint16_t> wfont{uint16_t(-20), 0, 0, 0, 400, 0, 0, 0, 0};
    // With the end mark the compiler adds, the array has 7 bytes. The loop takes them in pairs,
    // giving three words that include one zero byte to end the name.
    const char face8[] = "Arial\0";
    for (size_t i = 0; i + 1 < sizeof face8; i += 2)
        wfont.push_back(uint16_t(uint8_t(face8[i]) | (uint8_t(face8[i + 1]) << 8)));
    // The font is the first object, so it takes slot 0. The text is stored as a count, the letters
    // padded to a whole word, then y and x. No text colour is set, so the black ink checked below
    // is the default.
    const TImage wmf = PlayInto(TWmf()
                                    .Record(kMetaWindowExt, {100, 100})
                                    .Words(kMetaCreateFont, wfont)
                                    .Record(kMetaSelect, {0})
                                    .Record(0x0102, {1})
                                    .Record(kMetaTextOut, {3, 'H' | ('H' << 8), 'H', 10, 10})
                                    .Bytes(),
                                100, 100);
    const TRect wmfInked = ExtentOf(wmf, kBlack);
    EXPECT_FALSE(wmfInked.IsEmpty());
    EXPECT_GE(wmfInked.Left, 10);
    EXPECT_GE(wmfInked.Top, 10);
    EXPECT_LE(wmfInked.Bottom, 35);
}

// Qt's glyph rasteriser once crashed (a null copy) on a font far wider than
// tall; such text draws within bounds, and the rest of the picture with it.
TEST(MetafileTest, TextAtExtremeSizesAndMappingsDrawsWithinBounds) {
    struct Case {
        const char* Why;
        int32_t Height, Width;
        uint32_t Dx;
        std::vector<std::pair<uint32_t, std::vector<uint32_t>>> Mapping;
    };
    // Distances of 0x7FFFFFFF and 0x80000000 are the largest and the lowest 32-bit signed values,
    // so adding them to the start at 10, or to each other, goes beyond what 32 bits hold.
    const std::vector<Case> cases{
        {"one pixel tall, two thousand wide", -1, 2000, 16777, {}},
        {"a cell height of one, a little narrower", 1, 900, 15, {}},
        {"an anisotropic mapping stretches the font wide", -20, 10, 15,
         {{kEmrSetMapMode, {8}}, {kEmrSetWindowExt, {1, 1000}}, {kEmrSetViewportExt, {100, 100}}}},
        {"an anisotropic mapping squeezes it narrow", -20, 10, 15,
         {{kEmrSetMapMode, {8}}, {kEmrSetWindowExt, {1000, 1}}, {kEmrSetViewportExt, {100, 100}}}},
        {"the largest em both ways", -100000, 100000, 15, {}},
        {"characters placed beyond every surface", -20, 0, 0x7FFFFFFF, {}},
        {"placed backwards beyond every surface", -20, 0, 0x80000000, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Why);
        TEmf emf = RedEmf();
        for (const auto& [type, values] : c.Mapping) {
            std::vector<uint8_t> body;
            for (uint32_t v : values)
                Put32(body, v);
            emf.Raw(type, body);
        }
        emf.Raw(kEmrFont, FontBody(c.Height, c.Width)).Record(kEmrSelect, {2}).Raw(kEmrText, TextBody(u"Abc", c.Dx));
        // The mapping is set back to one unit per pixel first, or the rectangle would be scaled by
        // the case's window and viewport. Selecting the font left the brush as it was, so the 10
        // by 10 rectangle gives 100 red pixels; the text is not red and adds none.
        emf.Record(kEmrSetMapMode, {1}).Record(kEmrRectangle, {0, 90, 10, 100});
        EXPECT_EQ(CountOf(PlayInto(emf.Bytes(), 100, 100), kRed), 100) << "the rest of the picture draws";
    }
}

TEST(MetafileTest, ObjectTablesAreBoundsChecked) {
    struct Case {
        const char* Why;
        std::vector<uint8_t> Bytes;
        int64_t RedPixels;
    };
    // When a select finds nothing, the default brush stays and no red appears. In the third case
    // the green brush must take the freed slot 0, and the select of slot 900 must change nothing.
    // In the last one the first record still uses up slot 0, so the brush is slot 1 and the pen
    // slot 2; if it took no slot, the selects would miss.
    const std::vector<Case> cases{
        {"a brush created beyond the table is not made",
         TEmf().Record(kEmrCreateBrush, {100000, kBs, Rgb(255, 0, 0), 0}).Record(kEmrSelect, {100000})
             .Record(kEmrSelect, {kNullPen}).Record(kEmrRectangle, {0, 0, 10, 10}).Bytes(), 0},
        {"a deleted brush selects nothing",
         TEmf().Record(kEmrCreateBrush, {1, kBs, Rgb(255, 0, 0), 0}).Record(kEmrDelete, {1}).Record(kEmrSelect, {1})
             .Record(kEmrSelect, {kNullPen}).Record(kEmrRectangle, {0, 0, 10, 10}).Bytes(), 0},
        {"Windows: a slot freed and taken again",
         RedWmf().Record(kMetaDelete, {0}).Record(kMetaCreateBrush, {0, 0xFF00, 0, 0}).Record(kMetaSelect, {0})
             .Record(kMetaSelect, {900}).Record(kMetaRectangle, {10, 10, 0, 0}).Bytes(), 0},
        {"Windows: an unusable object still takes its slot",
         TWmf().Record(0x00F7, {0x300, 0}).Record(kMetaCreateBrush, {0, 0x00FF, 0, 0}).Record(kMetaSelect, {1})
             .Record(kMetaCreatePen, {5, 0, 0, 0, 0}).Record(kMetaSelect, {2}).Record(kMetaWindowExt, {100, 100})
             .Record(kMetaRectangle, {10, 10, 0, 0}).Bytes(), 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Why);
        EXPECT_EQ(CountOf(PlayInto(c.Bytes, 100, 100), kRed), c.RedPixels);
    }
}

TEST(MetafileTest, DamagedHeadersAbort) {
    std::vector<uint8_t> badSignature = TEmf().Bytes();
    // The signature starts at offset 40, after the type, the size and two rectangles of 16 bytes
    // each.
    badSignature[40] ^= 1;
    std::vector<uint8_t> headerTooLong = TEmf().Bytes();
    // The header size becomes 240, more than the 88 + 20 = 108 bytes of the file.
    headerTooLong[4] = 0xF0;
    std::vector<uint8_t> wrongWmfHeader = TWmf().Bytes();
    // Bytes 2 and 3 hold the header length in words, so it now says 8 instead of 9.
    wrongWmfHeader[2] = 8;
    std::vector<uint8_t> emptyPlaceable = TWmf().Bytes(TRect{5, 5, 5, 5});
    std::vector<uint8_t> emptyFrame = TEmf({0, 0, 0, 0}).Bytes();
    std::vector<uint8_t> truncated = TEmf().Bytes();
    // Less than the 88 bytes of the header.
    truncated.resize(60);
    struct Case {
        const char* Why;
        std::vector<uint8_t> Bytes;
    };
    for (const Case& c : std::vector<Case>{{"nothing", {}},
                                           {"a few bytes", {1, 0, 9}},
                                           {"truncated header", truncated},
                                           {"signature", badSignature},
                                           {"header size beyond the file", headerTooLong},
                                           {"Windows header size", wrongWmfHeader},
                                           {"placeable box empty", emptyPlaceable},
                                           {"frame empty", emptyFrame}}) {
        SCOPED_TRACE(c.Why);
        // The throw is expected from FromBytes itself, before anything is played, so a caller
        // never gets a metafile with a bad header.
        EXPECT_THROW(TMetafile::FromBytes(c.Bytes), EAbort);
    }
}

TEST(MetafileTest, DamageFurtherOnPlaysWhatPrecedesIt) {
    auto twoRects = [](std::optional<uint32_t> lyingSize, std::vector<uint8_t> junk = {}) {
        TEmf emf = RedEmf();
        emf.Record(kEmrRectangle, {0, 0, 10, 10});
        if (lyingSize)
            emf.Raw(kEmrRectangle, {0, 0, 0, 0, 0, 0, 0, 0, 50, 0, 0, 0, 50, 0, 0, 0}, lyingSize);
        emf.Raw(200, junk); // an unknown record
        emf.Record(kEmrRectangle, {20, 20, 30, 30});
        return emf.Bytes();
    };
    std::vector<uint8_t> polygonCountLies(16, 0);
    // Announces 1000 points and holds 4 bytes, room for a single one.
    Put32(polygonCountLies, 1000); // points that are not there
    Put32(polygonCountLies, 0);
    struct Case {
        const char* Why;
        std::vector<uint8_t> Bytes;
        int64_t RedPixels;
    };
    // Each small rectangle adds 100 pixels, so 200 means that the play reached the second and 100
    // that it stopped before it. A false size ends the play because the next record can no longer
    // be found, while a record with an honest size and too little data can be stepped over.
    // 0x7FFFFFF0 is a multiple of 4, so only its length can rule it out.
    const std::vector<Case> cases{
        {"intact, with an unknown record skipped", twoRects({}, {1, 2, 3, 4}), 200},
        {"size beyond the file ends the play", twoRects(0x7FFFFFF0), 100},
        {"size zero ends the play", twoRects(0), 100},
        {"size not a multiple of 4 ends the play", twoRects(26), 100},
        {"record too short for its fields is skipped, the rest plays",
         RedEmf().Record(kEmrRectangle, {0, 0, 10, 10}).Record(kEmrRectangle, {1, 2}).Raw(kEmrPolygon16, polygonCountLies)
             .Record(kEmrRectangle, {20, 20, 30, 30}).Bytes(), 200},
        {"no end record", [] {
             std::vector<uint8_t> b = RedEmf().Record(kEmrRectangle, {0, 0, 10, 10}).Bytes(false);
             return b;
         }(), 100},
        {"Windows: record size beyond the file",
         RedWmf().Record(kMetaWindowExt, {100, 100}).Record(kMetaRectangle, {10, 10, 0, 0})
             .Words(kMetaRectangle, {30, 30, 20, 20}, 0x10000).Bytes(), 100},
        {"Windows: record size below the minimum",
         RedWmf().Record(kMetaWindowExt, {100, 100}).Record(kMetaRectangle, {10, 10, 0, 0})
             .Words(kMetaRectangle, {30, 30, 20, 20}, 2).Bytes(), 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Why);
        EXPECT_EQ(CountOf(PlayInto(c.Bytes, 100, 100), kRed), c.RedPixels);
    }
}

TEST(MetafileTest, HugeOrLyingBitmapsAreRefused) {
    // Makes a 32-bit DIB whose header and amount of data are chosen separately. A 4 by 4 picture
    // needs 4 * 4 * 4 = 64 bytes.
    auto dibOf = [](int32_t width, int32_t height, size_t bitsBytes) {
        std::vector<uint8_t> header;
        for (uint32_t v : {40u, uint32_t(width), uint32_t(height)})
            Put32(header, v);
        Put16(header, 1);
        Put16(header, 32);
        for (int i = 0; i < 6; ++i)
            Put32(header, 0);
        return std::pair{header, std::vector<uint8_t>(bitsBytes, 0)};
    };
    // The first claims 30000 * 30000 * 4 = 3.6 billion bytes and has 64. The second is one byte
    // short; Raw pads the record, but the size field in the record still says 63. Then come a
    // negative width, a height of zero, and a height of INT32_MIN, which has no positive
    // counterpart in 32 bits.
    for (const auto& dib : {dibOf(30000, 30000, 64), dibOf(4, 4, 63), dibOf(-4, 4, 64), dibOf(4, 0, 64),
                            dibOf(INT32_MAX, INT32_MIN, 64)}) {
        const TImage image = PlayInto(RedEmf().Raw(kEmrStretchDIBits, StretchDibBody(dib, 0, 0, 50, 50))
                                          .Record(kEmrRectangle, {60, 60, 70, 70}).Bytes(), 100, 100);
        // The bits are zeros, so a bitmap that was drawn after all would show as black.
        EXPECT_EQ(CountOf(image, kBlack), 0);
        EXPECT_EQ(CountOf(image, kRed), 100); // the record is skipped, the rest plays
    }
}

TEST(MetafileTest, WorkIsBounded) {
    // A huge polygon repeated until the budget is spent: playing ends.
    std::vector<uint8_t> body(16, 0);
    Put32(body, 4);
    for (int32_t v : {0, 0, 30000, 0, 30000, 30000, 0, 30000})
        Put16(body, uint16_t(v));
    // After clipping, each polygon still covers the whole image of 1000 * 1000 pixels, so 3000 of
    // them would mean 3 billion pixels.
    TEmf emf = RedEmf({0, 0, 1000, 1000});
    for (int i = 0; i < 3000; ++i)
        emf.Raw(kEmrPolygon16, body);
    // The green rectangle comes last and would cover the red, so a green pixel proves that the
    // play went through every polygon. A larger budget in the player may call for more repeats
    // here.
    emf.Record(kEmrCreateBrush, {2, kBs, Rgb(0, 255, 0), 0}).Record(kEmrSelect, {2});
    emf.Record(kEmrRectangle, {0, 0, 10, 10});
    const TImage image = PlayInto(emf.Bytes(), 1000, 1000);
    EXPECT_GT(CountOf(image, kRed), 0);
    EXPECT_EQ(CountOf(image, kGreen), 0) << "played past the work budget";
}

TEST(MetafileTest, EveryTruncationAbortsOrPlays) {
    const auto dib = QuadDib(8);
    const std::vector<uint8_t> full = RedEmf()
                                          .Record(kEmrRectangle, {0, 0, 10, 10})
                                          .Raw(kEmrStretchDIBits, StretchDibBody(dib, 10, 20, 40, 30))
                                          .Record(kEmrPolygon16, {0, 0, 0, 0, 3, 0, 20, 20 << 16})
                                          .Bytes();
    // Runs from the empty file up to and including the whole one, so cuts fall inside the header,
    // between records and in the middle of fields.
    for (size_t length = 0; length <= full.size(); ++length) {
        const std::vector<uint8_t> prefix(full.begin(), full.begin() + ptrdiff_t(length));
        try {
            const TImage image = PlayInto(prefix, 100, 100);
            // 88 + 24 + 12 + 12 + 24 = 160. From that length on the first rectangle is complete
            // and must be drawn, whatever is cut off after it.
            if (length >= 160) { // the header, brush, pen and first rectangle
                EXPECT_EQ(image.Pixel(5, 5), kRed) << length;
            }
        } catch (const EAbort&) {
            // Only a cut inside the 88-byte header may abort. An abort at a greater length fails
            // here, and any other exception fails the test.
            EXPECT_LT(length, 88u);
        }
    }
}

// A Windows metafile that LibreOffice made of tests/data/metafiles/shapes.svg.
TEST(MetafileTest, PlaysAWindowsMetafileFromLibreOffice) {
    // The process id in the name keeps test processes that run at the same time out of each
    // other's directory.
    const std::filesystem::path out = std::filesystem::temp_directory_path() /
                                      ("quillane-metafile-" + std::to_string(::getpid()));
    const std::string command = std::string(QUL_TEST_DATA) + "/metafiles/make-wmf.sh '" + out.string() + "'";
    const int status = std::system(command.c_str());
    // WEXITSTATUS has a meaning only after a normal exit, so WIFEXITED is asked first. Status 77
    // is the script's sign that the tool is missing; any other failure must reach the ASSERT below
    // and not be skipped.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    ASSERT_EQ(status, 0);
    std::ifstream file(out / "shapes.wmf", std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The bytes are already in memory, and removing the directory before the next ASSERT means
    // that an empty result does not leave it behind.
    std::filesystem::remove_all(out);
    ASSERT_FALSE(bytes.empty());
    const TMetafile metafile = TMetafile::FromBytes(bytes);
    EXPECT_EQ(metafile.Kind(), TMetafileKind::Windows);
    // The picture is 100 by 80 in its own units; play it at that size.
    TImage image = Canvas(100, 80);
    // Grey in place of white, so that the white checks near the corners show that the picture
    // paints its own ground.
    image.Fill(0xFF808080);
    auto dc = platform::CreateMemoryDC(&image);
    metafile.Play(*dc, {0, 0, 100, 80});
    auto near = [](uint32_t a, uint32_t b) {
        for (int shift : {0, 8, 16})
            if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 40)
                return false;
        return true;
    };
    EXPECT_TRUE(near(image.Pixel(30, 35), kRed)) << std::hex << image.Pixel(30, 35);
    EXPECT_TRUE(near(image.Pixel(75, 40), kBlue)) << std::hex << image.Pixel(75, 40);
    EXPECT_TRUE(near(image.Pixel(3, 3), kWhite)) << std::hex << image.Pixel(3, 3);
    EXPECT_TRUE(near(image.Pixel(96, 76), kWhite)) << std::hex << image.Pixel(96, 76);
}

} // namespace
