/*
 * Builds small TIFF byte strings in memory, decodes them and compares the pixels with expected
 * colours, or expects EAbort where the layout is damaged or refused. The hand-made files come from
 * an entry list that Basic, With and Without adjust and BuildTiff serialises; Decode then loads
 * the bytes into a fresh image. A second group has ImageMagick and libtiff programs write files in
 * a temporary folder, and compares their reading of each file with the one made here. The last
 * group saves generated noise and reads it back, both with Decode and with those programs. The
 * tests that need outside programs look for them first and skip when one they look for is missing.
 */
#include "foundation/pictures/Tiff.h"

#include "foundation/base/Errors.h"
#include "foundation/pictures/TiffCodecs.h"
#include "platform/Screen.h"

#include "support/PictureSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

using TBytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

// --- Building small TIFF files by hand ------------------------------------------

struct TEntry {
    // The tag numbers in this file are the standard TIFF ones: 256 width, 257 height, 258 bits per
    // sample, 259 compression, 262 photometric, 273 and 279 strip offsets and byte counts, 277
    // samples per pixel, 278 rows per strip, 284 planar configuration, 317 predictor, 320 colour
    // map, 322 to 325 tiles.
    uint16_t Tag;
    uint16_t Type; // 3 SHORT, 4 LONG, 2 ASCII (Values are the bytes)
    // One element per value, whatever the type, so the size of this list is the count written to
    // the directory. For ASCII each element is one character, and no terminating zero is added.
    std::vector<uint32_t> Values;
};

// The header takes 2 bytes of order mark, 2 of the number 42 and 4 of directory offset, so the
// data starts at 8. Strip offsets in the tests are absolute file positions and are built on this
// constant; anything put between header and data would shift them all.
constexpr uint32_t kDataAt = 8; // where BuildTiff places the picture data

// Keeps the low 16 bits of v and drops the rest without notice. 0x1234 becomes 34 12 in a
// little-endian file and 12 34 in a big-endian one.
void Put16(TBytes& out, bool little, uint32_t v) {
    if (little)
        out.insert(out.end(), {uint8_t(v), uint8_t(v >> 8)});
    else
        out.insert(out.end(), {uint8_t(v >> 8), uint8_t(v)});
}

// The byte order matters for the inline value field too: a LONG fills all four bytes of it, while
// a SHORT written by Put16 fills the first two.
void Put32(TBytes& out, bool little, uint32_t v) {
    if (little)
        out.insert(out.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
    else
        out.insert(out.end(), {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
}

// Self gives the directory its own offset as the next one, an endless chain for a reader that does
// not remember where it has been.
enum class TNext { None, Self };

// Header, the data at offset 8, the out-of-line values, then one directory.
TBytes BuildTiff(bool little, const TBytes& data, std::vector<TEntry> entries, TNext next = TNext::None) {
    TBytes out;
    // The mark is the same letter twice, II or MM, so it reads alike in either byte order and can
    // be written before the order is known to a reader.
    const uint8_t order = little ? 'I' : 'M';
    out.insert(out.end(), {order, order});
    Put16(out, little, 42);
    // The directory comes last and its position depends on the data and the out-of-line values, so
    // bytes 4 to 7 are filled in once that position is known.
    Put32(out, little, 0); // patched below
    out.insert(out.end(), data.begin(), data.end());
    // Turns the values of one entry into file bytes. The length of the result, not the number of
    // values, decides whether they fit inside the entry.
    auto encode = [&](const TEntry& e) {
        TBytes v;
        for (uint32_t x : e.Values) {
            if (e.Type == 3)
                Put16(v, little, x);
            else if (e.Type == 4)
                Put32(v, little, x);
            else
                v.push_back(uint8_t(x));
        }
        return v;
    };
    // Holds the four bytes of each entry's value field, first byte in the lowest bits whatever the
    // file's order, and the write loop takes them out the same way. A big-endian SHORT 8 gives
    // bytes 00 08 00 00, is kept as 0x0800 and comes out as 00 08 00 00 again.
    std::vector<uint32_t> fields;
    for (const TEntry& e : entries) {
        TBytes v = encode(e);
        // TIFF keeps values of up to four bytes in the entry itself, starting at its first byte.
        // Two SHORTs fit; three, as in 8, 8, 8 bits per sample, take 6 bytes and go out of line
        // with their offset in the field.
        if (v.size() <= 4) {
            v.resize(4, 0);
            fields.push_back(uint32_t(v[0]) | uint32_t(v[1]) << 8 | uint32_t(v[2]) << 16 | uint32_t(v[3]) << 24);
        } else {
            // TIFF wants values to begin on an even offset, so one filler byte follows data of odd
            // length. The directory below is aligned for the same reason.
            if (out.size() % 2)
                out.push_back(0);
            uint32_t at = uint32_t(out.size());
            out.insert(out.end(), v.begin(), v.end());
            TBytes o;
            Put32(o, little, at);
            fields.push_back(uint32_t(o[0]) | uint32_t(o[1]) << 8 | uint32_t(o[2]) << 16 | uint32_t(o[3]) << 24);
        }
    }
    if (out.size() % 2)
        out.push_back(0);
    // Taken after the last out-of-line value and its padding. Nothing may be appended between here
    // and the entry count, or the header would point beside the directory.
    uint32_t directory = uint32_t(out.size());
    TBytes head;
    Put32(head, little, directory);
    std::copy(head.begin(), head.end(), out.begin() + 4);
    Put16(out, little, uint32_t(entries.size()));
    // Entries are written in the order given, without sorting. With returns a sorted list; a list
    // passed in directly has to be in ascending tag order already.
    for (size_t i = 0; i < entries.size(); ++i) {
        Put16(out, little, entries[i].Tag);
        Put16(out, little, entries[i].Type);
        Put32(out, little, entries[i].Type == 2 ? uint32_t(entries[i].Values.size()) : uint32_t(entries[i].Values.size()));
        for (int k = 0; k < 4; ++k)
            out.push_back(uint8_t(fields[i] >> (8 * k)));
    }
    // These four bytes end the file. DamagedFilesAbort relies on that when it chains a second
    // directory and when it cuts the end off.
    Put32(out, little, next == TNext::Self ? directory : 0);
    return out;
}

// The usual tags of an uncompressed single-strip picture.
std::vector<TEntry> Basic(uint32_t width, uint32_t height, std::vector<uint32_t> bits, uint32_t photometric,
                          uint32_t samples, uint32_t dataSize) {
    // The strip starts at kDataAt and there is no compression or rows-per-strip entry, so a case
    // that needs one adds it through With. dataSize becomes the strip byte count and is not
    // compared with the data, which lets a test state a false one.
    return {{256, 4, {width}},      {257, 4, {height}}, {258, 3, bits}, {262, 3, {photometric}},
            {273, 4, {kDataAt}}, {277, 3, {samples}}, {279, 4, {dataSize}}};
}

// An entry in more replaces the one with the same tag, including its type and count; a new tag is
// added. Both lists are copies, so a shared base such as basic stays unchanged from case to case.
std::vector<TEntry> With(std::vector<TEntry> entries, std::vector<TEntry> more) {
    for (TEntry& m : more) {
        bool replaced = false;
        for (TEntry& e : entries)
            if (e.Tag == m.Tag) {
                e = m;
                replaced = true;
            }
        if (!replaced)
            entries.push_back(m);
    }
    // TIFF directories are in ascending tag order, and an added tag such as 259 belongs before
    // 262, not at the end where push_back left it. Tags are unique here, so it does not matter
    // that std::sort is not stable.
    std::sort(entries.begin(), entries.end(), [](const TEntry& a, const TEntry& b) { return a.Tag < b.Tag; });
    return entries;
}

// Leaves the list as it is when the tag is absent. Removal keeps the order, so no new sort is
// needed.
std::vector<TEntry> Without(std::vector<TEntry> entries, uint16_t tag) {
    std::erase_if(entries, [&](const TEntry& e) { return e.Tag == tag; });
    return entries;
}

// Each call loads into a fresh image, so no state carries over between cases. An exception from
// LoadFromStream passes through, which the EXPECT_THROW checks depend on.
TTiffImage Decode(const TBytes& bytes) {
    TTiffImage image;
    TByteReader reader(bytes);
    image.LoadFromStream(reader);
    return image;
}

// A file that cannot be opened gives an empty vector, not an error, so callers have to compare
// contents or sizes to notice a missing file.
TBytes ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return TBytes(std::istreambuf_iterator<char>(in), {});
}

// The stream is closed when the function returns, so the bytes are handed over before a program
// started afterwards opens the file.
void WriteFile(const fs::path& path, const TBytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Asks the shell, so it finds what a later std::system call would find through the same PATH. The
// name goes into the command unquoted and must be a plain word.
bool HaveProgram(const char* name) {
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// True means exit status 0; both output streams are discarded. The command is parsed by the shell,
// so callers put file names in single quotes.
bool RunQuietly(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// The pixels ImageMagick reads from a file, as 0xRRGGBB.
std::vector<uint32_t> PeerColors(const fs::path& file) {
    // The suffix is appended to the whole name, giving made.tif.rgb, so the output stands beside
    // the source and is removed with the folder.
    fs::path raw = file;
    raw += ".rgb";
    if (!RunQuietly("convert '" + file.string() + "' -alpha off -depth 8 rgb:'" + raw.string() + "'")) {
        // ImageMagick 6.9 cannot read some files it writes itself (wide grey
        // LZW with the predictor); libtiff's copy without compression it can.
        fs::path plain = file;
        plain += ".plain.tif";
        if (!RunQuietly("tiffcp -c none '" + file.string() + "' '" + plain.string() + "'") ||
            !RunQuietly("convert '" + plain.string() + "' -alpha off -depth 8 rgb:'" + raw.string() + "'"))
            return {};
    }
    // The rgb: output is bare bytes, three to a pixel, without header or dimensions. A wrong width
    // with the right pixel total would therefore not show in the size.
    TBytes rgb = ReadFile(raw);
    std::vector<uint32_t> out;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3)
        out.push_back(ColorValue(rgb[i], rgb[i + 1], rgb[i + 2]));
    // An empty list stands for failure, since each readable picture has at least one pixel. The
    // callers' size or content checks turn that into a test failure.
    return out;
}

// The largest channel difference between two pixel lists of equal length.
int MaxDifference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    // Compares red, green and blue separately: 0x102030 against 0x11202E differs by 1, 0 and 2 and
    // gives 2. Pixels beyond the shorter list are ignored, so the lengths have to be compared
    // first; two empty lists give 0.
    int worst = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        for (int shift : {0, 8, 16})
            worst = std::max(worst, std::abs(int(a[i] >> shift & 0xFF) - int(b[i] >> shift & 0xFF)));
    return worst;
}

// Owns a new folder for its lifetime. The destructor also runs when a failed ASSERT leaves the
// test early, so files made up to then are removed as well.
class TTempFolder {
public:
    TTempFolder() {
        // mkdtemp replaces the six X in place, so this must be a writable array and not a pointer
        // to a literal.
        char name[] = "/tmp/quillane-tiff-XXXXXX";
        m_path = mkdtemp(name);
    }
    ~TTempFolder() { fs::remove_all(m_path); }
    const fs::path& Path() const { return m_path; }

private:
    fs::path m_path;
};

// --- Directory, tags and layout ---------------------------------------------------

TEST(TiffTest, ReadsHandMadeLayouts) {
    // Two 2 × 1 strips of 8-bit grey; in a big-endian file the two SHORT offsets
    // stand inside the entry.
    TBytes grey{10, 20, 30, 40};
    // The offsets 8 and 10 take the field bytes 00 08 00 0A. A reader that took the field as one
    // LONG would see 0x0008000A, far past the end of the file. There is no samples-per-pixel
    // entry, so its default of 1 is tested too.
    TBytes bigEndian = BuildTiff(false, grey,
                                 {{256, 3, {2}}, {257, 3, {2}}, {258, 3, {8}}, {262, 3, {1}},
                                  {273, 3, {kDataAt, kDataAt + 2}}, {278, 3, {1}}, {279, 3, {2, 2}}});
    TTiffImage image = Decode(bigEndian);
    EXPECT_EQ(Colors(image), (std::vector<uint32_t>{0x0A0A0A, 0x141414, 0x1E1E1E, 0x282828}));

    // A bilevel picture without a photometric tag is white-is-zero: 0 bits are white.
    TTiffImage bilevel = Decode(BuildTiff(true, {0x0F}, Without(Basic(8, 1, {1}, 0, 1, 1), 262)));
    // 0x0F is 00001111 from the left, so the first four pixels are the 0 bits. Basic is given
    // photometric 0, but Without removes that entry, and the colours come from the reader's
    // default.
    EXPECT_EQ(bilevel.PixelFormat(), TPixelFormat::pf1bit);
    EXPECT_EQ(Colors(bilevel), (std::vector<uint32_t>{0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0, 0, 0, 0}));

    // The last directory of a chain that points back to itself is read.
    TTiffImage looped = Decode(BuildTiff(true, {7}, Basic(1, 1, {8}, 1, 1, 1), TNext::Self));
    EXPECT_EQ(looped.PixelColor(0, 0), 0x070707u);
}

TEST(TiffTest, PlacesTilesLeftToRightThenDown) {
    // 512 × 512 with 256 × 256 tiles of one grey each, PackBits: each row is two
    // runs of 128.
    TBytes data;
    // Each tile takes 256 rows of 4 bytes, 1024 in all, so the offsets are 8, 1032, 2056 and 3080.
    // The PackBits header 0x81 is -127 and repeats the next byte 128 times; two such runs fill a
    // row of 256.
    std::vector<uint32_t> offsets, counts;
    for (uint8_t value : {1, 2, 3, 4}) {
        offsets.push_back(kDataAt + uint32_t(data.size()));
        for (int row = 0; row < 256; ++row)
            data.insert(data.end(), {0x81, value, 0x81, value});
        counts.push_back(256 * 4);
    }
    TTiffImage image = Decode(BuildTiff(true, data,
                                        {{256, 3, {512}}, {257, 3, {512}}, {258, 3, {8}}, {259, 3, {32773}},
                                         {262, 3, {1}}, {322, 3, {256}}, {323, 3, {256}}, {324, 4, offsets},
                                         {325, 4, counts}}));
    // One pixel is taken from each tile. Tiles placed down first and then to the right would
    // exchange the values 2 and 3 in the second and third checks.
    EXPECT_EQ(image.PixelColor(0, 0), 0x010101u);
    EXPECT_EQ(image.PixelColor(300, 10), 0x020202u);
    EXPECT_EQ(image.PixelColor(10, 300), 0x030303u);
    EXPECT_EQ(image.PixelColor(511, 511), 0x040404u);
}

TEST(TiffTest, SamplesBecomePixels) {
    struct Case {
        const char* Why;
        TBytes File;
        std::vector<uint32_t> Expected;
    };
    // Colour maps hold 16-bit values; the high byte counts.
    std::vector<uint32_t> map1{0x1100, 0xFF00, 0x2200, 0xEE00, 0x3300, 0xDD00};
    // Two little-endian samples, 0x0FFF and 0x1000. Read as 12 bits, the first is full scale and
    // the second is just above it, and both must come out white rather than wrap to black. Without
    // the software tag the same bytes give their high bytes, 0x0F and 0x10.
    TBytes molli = {0xFF, 0x0F, 0x00, 0x10};
    // The text has 17 characters, more than the four that fit in an entry, so the reader also has
    // to follow an offset to find the software name.
    std::vector<uint32_t> software;
    for (char c : std::string("Look@Molli v1.1 x"))
        software.push_back(uint8_t(c));
    // A colour map lists all reds, then all greens, then all blues. map1 thus gives entry 0 as 11
    // 22 33 and entry 1 as FF EE DD, and the leading bits 01 of 0x40 pick them in turn. In the
    // 5-5-5 case the bytes 1F 7C make 0x7C1F: red 31, green 0, blue 31, and 31 times 8 is 0xF8.
    for (const Case& c : std::vector<Case>{
             {"palette of 1 bit gets 24-bit pixels from the colour map",
              BuildTiff(true, {0x40}, With(Basic(2, 1, {1}, 3, 1, 1), {{320, 3, map1}})), {0x112233, 0xFFEEDD}},
             {"12 pixels of 4-bit grey unpack to 12 samples scaled by 16",
              BuildTiff(true, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB}, Basic(12, 1, {4}, 1, 1, 6)),
              {0x000000, 0x101010, 0x202020, 0x303030, 0x404040, 0x505050, 0x606060, 0x707070, 0x808080,
               0x909090, 0xA0A0A0, 0xB0B0B0}},
             {"8-bit white-is-zero grey is inverted", BuildTiff(true, {0, 255}, Basic(2, 1, {8}, 0, 1, 2)),
              {0xFFFFFF, 0x000000}},
             {"16-bit grey from Look@Molli is 12 bits", BuildTiff(true, molli, With(Basic(2, 1, {16}, 1, 1, 4),
                                                                                        {{305, 2, software}})),
              {0xFFFFFF, 0xFFFFFF}},
             {"16-bit grey keeps its high byte", BuildTiff(true, molli, Basic(2, 1, {16}, 1, 1, 4)),
              {0x0F0F0F, 0x101010}},
             {"CMYK", BuildTiff(true, {0, 255, 0, 0, 0, 0, 0, 255}, Basic(2, 1, {8, 8, 8, 8}, 5, 4, 8)),
              {0xFF00FF, 0x000000}},
             {"5-5-5 RGB in one sample", BuildTiff(true, {0x1F, 0x7C}, Basic(1, 1, {16}, 2, 1, 2)), {0xF800F8}},
             {"RGB with a fourth sample", BuildTiff(true, {1, 2, 3, 4, 5, 6, 7, 8}, Basic(2, 1, {8, 8, 8, 8}, 2, 4, 8)),
              {0x010203, 0x050607}},
             {"planar configuration 2 with one sample is the same layout",
              BuildTiff(true, {5, 6}, With(Basic(2, 1, {8}, 1, 1, 2), {{284, 3, {2}}})), {0x050505, 0x060606}},
         }) {
        SCOPED_TRACE(c.Why);
        TTiffImage image = Decode(c.File);
        EXPECT_EQ(Colors(image), c.Expected);
    }
}

TEST(TiffTest, DamagedFilesAbort) {
    // Together with basic this is a valid one-pixel file. Most cases below change little in it, so
    // that an abort points to the change named in Why.
    TBytes pixel{7};
    std::vector<TEntry> basic = Basic(1, 1, {8}, 1, 1, 1);
    struct Case {
        const char* Why;
        TBytes File;
    };
    TBytes twoLoop = BuildTiff(true, pixel, basic);
    {
        // A second directory that points back to the first: the chain ends there.
        TBytes d = twoLoop;
        // The two low bytes of the header's directory offset are enough for so small a file. One
        // data byte ends at 9 and padding brings the directory to 10.
        uint32_t first = d[4] | d[5] << 8;
        // The length before the copy is added is where the copy will start. The directory has 2 +
        // 7 × 12 + 4 = 90 bytes, so this is 100.
        uint32_t next = uint32_t(d.size());
        d.insert(d.end(), d.begin() + first, d.end()); // a copy of the directory
        for (int k = 0; k < 4; ++k) {
            // The four bytes before the copy are the first directory's next offset and now lead to
            // 100; the last four of the file lead back to 10. The chain is 10, 100, 10, and a
            // reader has to notice the repeat to stop.
            d[next - 4 + size_t(k)] = uint8_t(next >> (8 * k));
            d[d.size() - 4 + size_t(k)] = uint8_t(first >> (8 * k));
        }
        twoLoop = d;
    }
    // The copied entries still give strip offset 8, so both directories describe the same pixel
    // and the result does not depend on which one is used.
    EXPECT_EQ(Decode(twoLoop).PixelColor(0, 0), 0x070707u);

    TBytes truncated = BuildTiff(true, pixel, basic);
    // Ten bytes are the next offset (4), the value of the last entry (4) and half of its count
    // (2). The entry count still promises seven entries, of which the last is incomplete.
    truncated.resize(truncated.size() - 10);
    // The damaged LZW bytes 80 7F F0 00 hold the 9-bit codes 256 and 511: the table is cleared,
    // then a code is used that nothing has defined. The palette with alpha has a full map of 3 ×
    // 256 values, so its length cannot be the cause of the abort.
    for (const Case& c : std::vector<Case>{
             {"byte order", [] { TBytes b = BuildTiff(true, {7}, Basic(1, 1, {8}, 1, 1, 1)); b[0] = 'X'; return b; }()},
             {"bits per sample 8, 8, 16", BuildTiff(true, {1, 2, 3, 4}, Basic(1, 1, {8, 8, 16}, 2, 3, 4))},
             {"width 0", BuildTiff(true, pixel, With(basic, {{256, 4, {0}}}))},
             {"65535 × 65535", BuildTiff(true, pixel, With(basic, {{256, 4, {65535}}, {257, 4, {65535}}}))},
             {"no strip offsets", BuildTiff(true, pixel, Without(basic, 273))},
             {"strip offset past the end", BuildTiff(true, pixel, With(basic, {{273, 4, {5000}}}))},
             {"strip byte count past the end", BuildTiff(true, pixel, With(basic, {{279, 4, {5000}}}))},
             {"truncated directory", truncated},
             {"JPEG compression", BuildTiff(true, pixel, With(basic, {{259, 3, {7}}}))},
             {"Deflate compression", BuildTiff(true, pixel, With(basic, {{259, 3, {8}}}))},
             {"palette without a colour map", BuildTiff(true, pixel, With(basic, {{262, 3, {3}}}))},
             {"colour map too short", BuildTiff(true, pixel, With(basic, {{262, 3, {3}}, {320, 3, {1, 2, 3}}}))},
             {"tiles without offsets", BuildTiff(true, pixel, With(basic, {{322, 3, {16}}, {323, 3, {16}}}))},
             {"tile width not a multiple of 16",
              BuildTiff(true, pixel, With(basic, {{322, 3, {8}}, {323, 3, {16}}, {324, 4, {kDataAt}}}))},
             {"tiles of planar configuration 2",
              BuildTiff(true, pixel, With(basic, {{284, 3, {2}}, {322, 3, {16}}, {323, 3, {16}}, {324, 4, {kDataAt}}}))},
             // Layouts the reader has no conversion for once loaded as black pictures.
             {"RGB with two samples", BuildTiff(true, {9, 9}, Basic(1, 1, {8, 8}, 2, 2, 2))},
             {"palette with alpha", BuildTiff(true, {0, 9}, With(Basic(1, 1, {8, 8}, 3, 2, 2), {{320, 3, std::vector<uint32_t>(768, 0)}}))},
             {"compressed 16-bit grey",
              BuildTiff(true, {0x81, 7}, With(Basic(1, 1, {16}, 1, 1, 2), {{259, 3, {32773}}}))},
             {"16-bit CMYK", BuildTiff(true, TBytes(8, 0), Basic(1, 1, {16, 16, 16, 16}, 5, 4, 8))},
             {"16-bit planar RGB",
              BuildTiff(true, TBytes(6, 0), With(Basic(1, 1, {16, 16, 16}, 2, 3, 2),
                                                 {{273, 4, {kDataAt, kDataAt + 2, kDataAt + 4}}, {279, 4, {2, 2, 2}},
                                                  {284, 3, {2}}}))},
             {"planar RGBA", BuildTiff(true, TBytes(4, 0), With(Basic(1, 1, {8, 8, 8, 8}, 2, 4, 1),
                                                                 {{273, 4, {kDataAt, kDataAt + 1, kDataAt + 2, kDataAt + 3}},
                                                                  {279, 4, {1, 1, 1, 1}}, {284, 3, {2}}}))},
             {"differencing of 4-bit samples",
              BuildTiff(true, {0x80, 0x10, 0x48, 0x40}, With(Basic(2, 1, {4}, 1, 1, 4), {{259, 3, {5}}, {317, 3, {2}}}))},
             {"floating-point differencing", BuildTiff(true, {0x80, 0x10, 0x48, 0x40},
                                                       With(basic, {{259, 3, {5}}, {279, 4, {4}}, {317, 3, {3}}}))},
             {"damaged LZW (a code beyond the table)",
              BuildTiff(true, {0x80, 0x7F, 0xF0, 0x00}, With(basic, {{259, 3, {5}}, {279, 4, {4}}}))},
         }) {
        SCOPED_TRACE(c.Why);
        // Another exception type fails the check as well as a normal return, so a standard library
        // error escaping from the reader would show here.
        EXPECT_THROW(Decode(c.File), EAbort);
    }
}

// Layouts whose strips disagree with the picture: each loads what its data
// holds or aborts, and none reads or writes outside a row (the sanitizer
// build checks that part).
TEST(TiffTest, HostileLayoutsStayInsideTheirRows) {
    struct Case {
        const char* Why;
        TBytes File;
        std::optional<std::vector<uint32_t>> Loads; // none: aborts
    };
    const TBytes fax(16, 0x35); // codes of some kind for every fax scheme
    // Four colours of three values each, the full map for 2 bits. The palette case is therefore
    // refused for its coding and not for a short map.
    const std::vector<uint32_t> map2(12, 0x8000);
    const std::vector<uint32_t> grey2x2{0x0A0A0A, 0x141414, 0x1E1E1E, 0x282828};
    // In the case with more strips than rows, strips 3 and 4 point back to the first row's data;
    // the expected pixels show that they are not drawn over the picture. In the short planes case
    // each plane holds one byte for two pixels, so the first is 1, 2, 3 and the second stays 0.
    // The tile case gives 16 × 16 samples, of which 3 × 2 are kept.
    for (const Case& c : std::vector<Case>{
             // Regression: the fax schemes give one bit a pixel, which the
             // sample conversion read as a byte a pixel, past the row's end.
             {"4-bit grey coded as a fax", BuildTiff(true, fax, With(Basic(64, 2, {4}, 1, 1, 16), {{259, 3, {2}}})),
              std::nullopt},
             {"2-bit palette coded as Group 4",
              BuildTiff(true, fax, With(Basic(64, 2, {2}, 3, 1, 16), {{259, 3, {4}}, {320, 3, map2}})), std::nullopt},
             {"8-bit RGB coded as Group 3",
              BuildTiff(true, fax, With(Basic(8, 2, {8, 8, 8}, 2, 3, 16), {{259, 3, {3}}})), std::nullopt},
             {"a strip longer than the picture", BuildTiff(true, {10, 20, 30, 40, 50, 60, 70, 80},
                                                           Basic(2, 2, {8}, 1, 1, 8)),
              grey2x2},
             {"rows per strip beyond the height",
              BuildTiff(true, {10, 20, 30, 40}, With(Basic(2, 2, {8}, 1, 1, 4), {{278, 4, {100000}}})), grey2x2},
             {"more strips than rows",
              BuildTiff(true, {10, 20, 30, 40},
                        With(Basic(2, 2, {8}, 1, 1, 4), {{273, 4, {kDataAt, kDataAt + 2, kDataAt, kDataAt}},
                                                         {278, 4, {1}}, {279, 4, {2, 2, 2, 2}}})),
              grey2x2},
             {"a strip shorter than its rows keeps zeros",
              BuildTiff(true, {10, 20, 30}, Basic(2, 2, {8}, 1, 1, 3)),
              std::vector<uint32_t>{0x0A0A0A, 0x141414, 0x1E1E1E, 0}},
             {"3-bit grey", BuildTiff(true, {0xFF, 0xFF}, Basic(4, 1, {3}, 1, 1, 2)), std::nullopt},
             {"planar RGB with one strip for three planes",
              BuildTiff(true, {1, 2, 3}, With(Basic(1, 1, {8, 8, 8}, 2, 3, 3), {{284, 3, {2}}})), std::nullopt},
             {"planar RGB with short planes",
              BuildTiff(true, {1, 2, 3},
                        With(Basic(2, 1, {8, 8, 8}, 2, 3, 1),
                             {{273, 4, {kDataAt, kDataAt + 1, kDataAt + 2}}, {279, 4, {1, 1, 1}}, {284, 3, {2}}})),
              std::vector<uint32_t>{0x010203, 0}},
             {"a tile wider than the picture",
              BuildTiff(true, TBytes(16 * 16, 9),
                        With(Without(Without(Basic(3, 2, {8}, 1, 1, 256), 273), 279),
                             {{322, 3, {16}}, {323, 3, {16}}, {324, 4, {kDataAt}}, {325, 4, {256}}})),
              std::vector<uint32_t>(6, 0x090909)},
         }) {
        SCOPED_TRACE(c.Why);
        // The continue keeps the dereference of Loads below away from the cases that hold no
        // value.
        if (!c.Loads) {
            EXPECT_THROW(Decode(c.File), EAbort);
            continue;
        }
        EXPECT_EQ(Colors(Decode(c.File)), *c.Loads);
    }
}

TEST(TiffTest, ShortLzwStripKeepsWhatItHas) {
    // Clear, 'A', 'B', then the data ends: the rest of the row stays zero.
    // Codes of 9 bits: 256, 65, 66.
    TBytes lzw{0x80, 0x10, 0x48, 0x40};
    // The three codes take 27 of the 32 bits. The 5 left are too few for another 9-bit code, so
    // the data ends without an end code and two of the four pixels are never written.
    TTiffImage image = Decode(BuildTiff(true, lzw, With(Basic(4, 1, {8}, 1, 1, 4), {{259, 3, {5}}})));
    EXPECT_EQ(Colors(image), (std::vector<uint32_t>{0x414141, 0x424242, 0, 0}));
}

// --- Against the peers -------------------------------------------------------------

struct TPeerCase {
    const char* Name;
    const char* Convert;    // ImageMagick's options from the 8-bit source
    const char* Copy;       // then tiffcp's options, or null
    // The largest difference allowed in one channel, in 8-bit steps; 0 asks for equal pixels. For
    // 4-bit grey it must be 15, because 15 × 17 = 255 here meets 15 × 16 = 240.
    int Tolerance = 0;      // 16-bit samples: we keep the high byte, ImageMagick rounds
};

// CheckPeerCases picks the bilevel cases by looking for -monochrome in the Convert text, so a new
// fax case needs that option to be run on the wide picture as well. Convert must not be null; Copy
// may be.
const std::vector<TPeerCase> kPeerCases = {
    {"none", "-compress None", nullptr},
    {"none big-endian", "-compress None -define tiff:endian=msb", nullptr},
    {"lzw strips", "-compress LZW -define tiff:rows-per-strip=5", nullptr},
    {"lzw predictor", "-compress LZW -define tiff:predictor=2", nullptr},
    {"lzw predictor big-endian", "-compress LZW -define tiff:predictor=2 -define tiff:endian=msb", nullptr},
    {"packbits", "-compress RLE", nullptr},
    {"tiles lzw", "-compress LZW -define tiff:tile-geometry=16x16", nullptr},
    {"tiles none big-endian", "-compress None -define tiff:tile-geometry=32x16 -define tiff:endian=msb", nullptr},
    {"alpha", "-alpha set -compress LZW", nullptr},
    {"16-bit", "-depth 16 -compress None", nullptr, 1},
    {"16-bit predictor big-endian", "-depth 16 -compress LZW -define tiff:predictor=2 -define tiff:endian=msb", nullptr,
     1},
    {"16-bit alpha predictor", "-depth 16 -alpha set -compress LZW -define tiff:predictor=2", nullptr, 1},
    {"16-bit alpha predictor big-endian",
     "-depth 16 -alpha set -compress LZW -define tiff:predictor=2 -define tiff:endian=msb", nullptr, 1},
    {"planar", "-interlace plane -compress None", nullptr},
    {"planar lzw predictor", "-interlace plane -compress LZW -define tiff:predictor=2", nullptr},
    {"grey 8", "-colorspace Gray -compress LZW", nullptr},
    // 4-bit grey is scaled by 16 (15 gives 240); ImageMagick scales by 17.
    {"grey 4", "-colorspace Gray -depth 4 -compress None", nullptr, 15},
    // Colour maps keep their high byte; ImageMagick rounds.
    {"palette 8", "-type Palette -compress LZW -define tiff:predictor=2", nullptr, 1},
    {"palette 4", "-colors 16 -type Palette -compress RLE", nullptr, 1},
    {"palette 1", "-colors 2 -type Palette -compress None", nullptr, 1},
    {"bilevel", "-monochrome -depth 1 -compress None", nullptr},
    {"bilevel packbits", "-monochrome -depth 1 -compress RLE", nullptr},
    {"group 4 (ImageMagick)", "-monochrome -compress Group4", nullptr},
    {"group 3 (ImageMagick)", "-monochrome -compress Fax", nullptr},
    {"group 3 1-d", "-monochrome -depth 1 -compress None", "-c g3:1d"},
    {"group 3 1-d fill", "-monochrome -depth 1 -compress None", "-c g3:1d:fill"},
    {"group 3 2-d", "-monochrome -depth 1 -compress None", "-c g3:2d"},
    {"group 3 2-d fill", "-monochrome -depth 1 -compress None", "-c g3:2d:fill"},
    {"group 4", "-monochrome -depth 1 -compress None", "-c g4"},
    {"group 4 fill order 2", "-monochrome -depth 1 -compress None", "-c g4 -f lsb2msb"},
    {"group 3 2-d fill order 2", "-monochrome -depth 1 -compress None", "-c g3:2d -f lsb2msb"},
    {"group 4 tiles", "-monochrome -depth 1 -compress None", "-c g4 -t -w 16 -l 16"},
    {"lzw predictor by libtiff", "-compress None", "-c lzw:2"},
    {"packbits tiles by libtiff", "-compress None", "-c packbits -t -w 32 -l 32"},
    {"big-endian by libtiff", "-compress None", "-c lzw -B"},
};

// Layouts the reader has no conversion for: refused, never a black picture.
const std::vector<TPeerCase> kRefusedPeerCases = {
    {"compressed 16-bit grey", "-colorspace Gray -depth 16 -compress LZW", nullptr},
    {"16-bit planar", "-depth 16 -interlace plane -compress None", nullptr},
    {"16-bit CMYK", "-colorspace CMYK -depth 16 -compress None", nullptr},
    {"palette with alpha", "-alpha set -channel A -evaluate set 50% +channel -type PaletteAlpha -compress None", nullptr},
};

// Bilevel limits a run to the one-bit cases and leaves out the refused layouts too.
enum class TCases { All, Bilevel };

// The source text goes into the shell command unquoted, so it may hold several options and its own
// quotes, as the -draw arguments do. A failed ASSERT leaves this function alone: the remaining
// cases are dropped, but the calling test goes on.
void CheckPeerCases(const std::string& source, const char* label, TCases which) {
    TTempFolder folder;
    for (const TPeerCase& c : kPeerCases) {
        if (which == TCases::Bilevel && std::string(c.Convert).find("-monochrome") == std::string::npos)
            continue;
        SCOPED_TRACE(std::string(label) + ": " + c.Name);
        fs::path file = folder.Path() / "made.tif";
        // The name is reused for each case. Removing the old file keeps a convert that writes
        // nothing from passing with the previous case's picture.
        fs::remove(file);
        ASSERT_TRUE(RunQuietly("convert " + source + " " + c.Convert + " '" + file.string() + "'"));
        if (c.Copy) {
            fs::path copied = folder.Path() / "copied.tif";
            ASSERT_TRUE(RunQuietly(std::string("tiffcp ") + c.Copy + " '" + file.string() + "' '" + copied.string() + "'"));
            // The copy takes the place of the original, so both readers below open the
            // recompressed file under the same name.
            fs::rename(copied, file);
        }
        std::vector<uint32_t> peer = PeerColors(file);
        TTiffImage image = Decode(ReadFile(file));
        std::vector<uint32_t> ours = Colors(image);
        // Must come before MaxDifference, which stops at the shorter list and would give 0 for the
        // empty list of a failed PeerColors.
        ASSERT_EQ(ours.size(), peer.size());
        EXPECT_LE(MaxDifference(ours, peer), c.Tolerance);
    }
    if (which == TCases::Bilevel)
        return;
    for (const TPeerCase& c : kRefusedPeerCases) {
        SCOPED_TRACE(std::string(label) + ": " + c.Name);
        fs::path file = folder.Path() / "refused.tif";
        fs::remove(file);
        ASSERT_TRUE(RunQuietly("convert " + source + " " + c.Convert + " '" + file.string() + "'"));
        // Shows that the file itself is readable, so the EAbort expected next is about the layout
        // and not about a broken file.
        ASSERT_FALSE(PeerColors(file).empty()) << "ImageMagick reads what it wrote";
        EXPECT_THROW(Decode(ReadFile(file)), EAbort);
    }
}

TEST(TiffTest, DecodesLikeImageMagick) {
    if (!HaveProgram("convert") || !HaveProgram("tiffcp"))
        GTEST_SKIP() << "ImageMagick's convert or libtiff's tiffcp is missing; tools/setup --tests installs them";
    // A noisy picture with odd sides, and a wide one whose runs need the long make-up codes.
    CheckPeerCases("-size 37x29 -seed 7 plasma:fractal -depth 8", "plasma", TCases::All);
    // Fax codes split long runs. An all-white row of 2700 needs the make-up code for 2560, another
    // for 128 and the final code for 12; the black run from 100 to 2650 has 2551 pixels, 2496 +
    // 55. The 37-pixel picture stays below 64 and uses no make-up codes.
    CheckPeerCases("-size 2700x24 xc:white -fill black -draw 'rectangle 100,5 2650,12' "
                   "-draw 'rectangle 0,14 1900,20' -alpha off -depth 8",
                   "wide", TCases::Bilevel);
}

// --- Writing ---------------------------------------------------------------------------

TTiffImage NoisePicture(int32_t width, int32_t height) {
    // The seed starts anew in each call, so equal sizes give equal pictures and a failure can be
    // repeated.
    TTiffImage image(width, height, TPixelFormat::pf24bit);
    uint32_t seed = 99;
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* line = image.ScanLine(y);
        // Counts bytes, three to a pixel, and so relies on the pf24bit format chosen above.
        for (int32_t x = 0; x < 3 * width; ++x) {
            // Unsigned arithmetic wraps at 32 bits by definition, which serves as the generator's
            // modulus. The top byte is taken because the low bits of such a generator repeat after
            // short periods.
            seed = seed * 1664525u + 1013904223u;
            line[x] = uint8_t(seed >> 24);
        }
    }
    return image;
}

TEST(TiffTest, WrittenFilesReadBack) {
    // Fixes the resolution before the first save, so the test does not depend on the screen of the
    // machine it runs on. The call with 0 at the end is reached even after a failed EXPECT, which
    // does not leave the test.
    platform::SetScreenPixelsPerInchOverride(96);
    // Noise fills the LZW table many times over, so the clear codes are exercised.
    TTiffImage image = NoisePicture(301, 97);
    TBytes file;
    image.SaveToStream(file);
    EXPECT_EQ(Colors(Decode(file)), Colors(image));

    // The writer turns a palette picture itself into 24 bits.
    TTiffImage palette(3, 2, TPixelFormat::pf8bit);
    // One pixel gets another index than the rest, so a conversion that ignored the indices or
    // mixed up positions could show in the comparison.
    palette.SetPixelIndex(1, 1, 200);
    TBytes written;
    palette.SaveToStream(written);
    // Saving changes the object itself, not a copy. The colours compared next are thus those after
    // the conversion.
    EXPECT_EQ(palette.PixelFormat(), TPixelFormat::pf24bit);
    EXPECT_EQ(Colors(Decode(written)), Colors(palette));

    // Offsets are positions in the whole stream.
    TBytes prefixed(5, 0xAA);
    // The save appends after the five bytes already there, so the header lands at position 5 while
    // its offsets count from the start of the vector.
    image.SaveToStream(prefixed);
    TByteReader reader(prefixed);
    // Puts the reader on the written header, so the load does not begin on the 0xAA filler.
    reader.Seek(5);
    TTiffImage fromMiddle;
    EXPECT_THROW(fromMiddle.LoadFromStream(reader), EAbort); // the header is not at 0
    platform::SetScreenPixelsPerInchOverride(0);
}

TEST(TiffTest, WrittenFilesSatisfyThePeers) {
    if (!HaveProgram("convert") || !HaveProgram("tiffinfo") || !HaveProgram("tiffcmp"))
        GTEST_SKIP() << "ImageMagick or libtiff-tools is missing; tools/setup --tests installs them";
    platform::SetScreenPixelsPerInchOverride(96);
    TTempFolder folder;
    // The sizes cover a single pixel, a row of odd length (301 × 3 = 903 bytes) and a wider
    // picture with 120000 bytes of samples.
    for (auto [width, height] : {std::pair{1, 1}, {301, 97}, {1000, 40}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        TTiffImage image = NoisePicture(width, height);
        TBytes file;
        image.SaveToStream(file);
        fs::path ours = folder.Path() / "ours.tif";
        WriteFile(ours, file);
        std::string errors = (folder.Path() / "errors.txt").string();
        // With -D tiffinfo also decodes the picture data instead of just listing the tags. Its
        // error output goes to a file that the shell empties on each round, so messages from an
        // earlier size do not linger.
        EXPECT_EQ(std::system(("tiffinfo -D '" + ours.string() + "' >/dev/null 2>'" + errors + "'").c_str()), 0);
        // Checked apart from the exit status because libtiff prints warnings without making the
        // program fail.
        EXPECT_EQ(ReadFile(errors).size(), 0u) << "tiffinfo complained";
        EXPECT_EQ(PeerColors(ours), Colors(image));
        fs::path plain = folder.Path() / "plain.tif";
        // libtiff decodes our file and stores it again uncompressed, then tiffcmp compares the
        // two. This tests that libtiff can work through the file; that the pixels are the right
        // ones is settled by the PeerColors check above.
        ASSERT_TRUE(RunQuietly("tiffcp -c none '" + ours.string() + "' '" + plain.string() + "'"));
        EXPECT_TRUE(RunQuietly("tiffcmp '" + ours.string() + "' '" + plain.string() + "'"));
    }
    platform::SetScreenPixelsPerInchOverride(0);
}

TEST(TiffTest, RegisteredByExtension) {
    // One short lower-case and one long upper-case form, so both the spellings and the handling of
    // case are covered.
    for (const char* extension : {"tif", "TIFF"})
        EXPECT_NE(dynamic_cast<TTiffImage*>(CreatePictureForExtension(extension).get()), nullptr) << extension;
}

} // namespace
