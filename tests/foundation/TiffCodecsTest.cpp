#include "foundation/pictures/TiffCodecs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using TBytes = std::vector<uint8_t>;

// "1100 0111" → {0xC7}; spaces are ignored, the last byte is padded with zeros.
TBytes Bits(const std::string& text) {
    TBytes out;
    int count = 0;
    for (char c : text) {
        if (c == ' ')
            continue;
        if (count % 8 == 0)
            out.push_back(0);
        if (c == '1')
            out.back() |= uint8_t(0x80 >> (count % 8));
        ++count;
    }
    return out;
}

std::vector<TBytes> DecodeRows(const TBytes& strip, TTiffCoding coding, size_t bytesPerRow, uint32_t pixels, int rows) {
    TTiffRowDecoder decoder(strip.data(), strip.size(), coding, bytesPerRow, pixels);
    std::vector<TBytes> out;
    for (int i = 0; i < rows; ++i) {
        TBytes row;
        EXPECT_TRUE(decoder.DecodeRow(row));
        out.push_back(row);
    }
    return out;
}

TEST(TiffCodecsTest, FaxRows) {
    // Five pixels: a white row (white 5), then white 2, black 3. Bits past the
    // width stay white.
    const std::vector<TBytes> expected{{0xFF}, {0xC7}};
    struct Case {
        const char* Why;
        uint16_t Compression;
        TBytes Strip;
    };
    TBytes reversed;
    for (uint8_t b : Bits("1100 0111 10"))
        reversed.push_back(uint8_t((b * 0x0202020202ULL & 0x010884422010ULL) % 1023));
    for (const Case& c : std::vector<Case>{
             {"modified Huffman starts each row on a byte", kTiffModifiedHuffman, Bits("1100 0000 0111 10")},
             {"group 3 rows follow without alignment", kTiffGroup3, Bits("1100 0111 10")},
             {"an end of line before a row changes nothing", kTiffGroup3,
              Bits("000000000001 1100 000000000001 011110")},
             {"fill zeros before an end of line", kTiffGroup3, Bits("0000000000000001 1100 0000000000001 011110")},
             {"an unknown code skips one bit", kTiffGroup3, Bits("0000000000001 1100 0111 10")},
         }) {
        SCOPED_TRACE(c.Why);
        EXPECT_EQ(DecodeRows(c.Strip, {c.Compression, 0, 1}, 1, 5, 2), expected);
    }
    SCOPED_TRACE("fill order 2 reads the bits of each byte from the least significant one");
    EXPECT_EQ(DecodeRows(reversed, {kTiffGroup3, 0, 2}, 1, 5, 2), expected);
}

TEST(TiffCodecsTest, TwoDimensionalRows) {
    // Eight pixels. Row 1 one-dimensional (EOL + 1): white 2, black 3, white 3.
    // Row 2 two-dimensional (EOL + 0) against it: V0 (a1 = b1 = 2), VR1 (a1 = 6),
    // then the rest white by a pass... here V0 to the end is enough: b1 = 8.
    TBytes strip = Bits("000000000001 1 0111 10 1000  000000000001 0 1 011 1");
    EXPECT_EQ(DecodeRows(strip, {kTiffGroup3, kT4TwoDimensional, 1}, 1, 8, 2),
              (std::vector<TBytes>{{0xC7}, {0xC3}}));
    // Group 4: the same second row against an all-white reference: horizontal
    // white 2 black 4, then V0 to the end.
    TBytes g4 = Bits("001 0111 011 1");
    EXPECT_EQ(DecodeRows(g4, {kTiffGroup4, 0, 1}, 1, 8, 1), (std::vector<TBytes>{{0xC3}}));
}

TEST(TiffCodecsTest, PackBitsStopsAtTheRowEnd) {
    // A run of 4 into a row of 2 is cut; the next row starts at the next header.
    TBytes strip{0xFD, 7, 0x00, 9, 0x80, 0xFF, 3};
    EXPECT_EQ(DecodeRows(strip, {kTiffPackBits, 0, 1}, 2, 2, 2), (std::vector<TBytes>{{7, 7}, {9, 3}}));
}

TEST(TiffCodecsTest, LzwRoundTrip) {
    struct Case {
        const char* Why;
        TBytes Data;
    };
    TBytes noise(200000), zeros(200000, 0), ramp(70000);
    uint32_t seed = 5;
    for (uint8_t& b : noise) {
        seed = seed * 1664525u + 1013904223u;
        b = uint8_t(seed >> 24);
    }
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = uint8_t(i * 7 / 3);
    for (const Case& c : std::vector<Case>{{"noise fills the table again and again", noise},
                                           {"zeros make long strings", zeros},
                                           {"a ramp", ramp},
                                           {"one byte", {42}}}) {
        SCOPED_TRACE(c.Why);
        TBytes coded;
        TTiffLzwEncoder encoder(coded);
        // Fed in uneven pieces, as rows would be.
        for (size_t at = 0; at < c.Data.size(); at += 999)
            encoder.Feed(c.Data.data() + at, std::min<size_t>(999, c.Data.size() - at));
        encoder.Finish();
        size_t rowBytes = c.Data.size() >= 1000 ? 1000 : c.Data.size();
        TTiffRowDecoder decoder(coded.data(), coded.size(), {kTiffLzw, 0, 1}, rowBytes, uint32_t(rowBytes));
        TBytes decoded, row;
        while (decoded.size() < c.Data.size()) {
            ASSERT_TRUE(decoder.DecodeRow(row));
            decoded.insert(decoded.end(), row.begin(), row.end());
        }
        EXPECT_EQ(decoded, c.Data);
    }
}

TEST(TiffCodecsTest, UnpackAndPredictor) {
    TBytes four{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};
    UnpackTiffSamples(four, 4, 12);
    EXPECT_EQ(four, (TBytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    TBytes two{0b00011011};
    UnpackTiffSamples(two, 2, 4);
    EXPECT_EQ(two, (TBytes{0, 1, 2, 3}));

}

// Each sample adds the one a pixel before it, for every number of samples
// per pixel (16-bit RGBA with the predictor once came out wrong).
TEST(TiffCodecsTest, PredictorUndoneForEverySampleCount) {
    struct Case { uint32_t Bits, Samples; bool Little; TBytes Row, Expected; const char* Why; };
    for (const Case& c : std::vector<Case>{
             {8, 1, true, {10, 1, 255, 2}, {10, 11, 10, 12}, "8-bit grey"},
             {8, 3, true, {10, 20, 30, 1, 2, 3, 255, 1, 0}, {10, 20, 30, 11, 22, 33, 10, 23, 33}, "8-bit RGB"},
             {8, 4, true, {1, 2, 3, 4, 1, 1, 1, 1}, {1, 2, 3, 4, 2, 3, 4, 5}, "8-bit RGBA or CMYK"},
             {8, 2, true, {5, 6, 1, 1}, {5, 6, 6, 7}, "8-bit with an extra sample"},
             {16, 1, true, {0xFF, 0x00, 0x01, 0x00}, {0xFF, 0x00, 0x00, 0x01}, "16-bit, one sample, little-endian"},
             {16, 3, false, {0x00, 0x01, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0, 0}, {0x00, 0x01, 0, 0, 0, 0, 0x00, 0x00, 0, 0, 0, 0},
              "16-bit RGB, big-endian, wrapping"},
             {16, 4, true, {1, 0, 2, 0, 3, 0, 4, 0, 1, 0, 1, 0, 1, 0, 0xFF, 0xFF},
              {1, 0, 2, 0, 3, 0, 4, 0, 2, 0, 3, 0, 4, 0, 3, 0}, "16-bit RGBA"},
             {4, 1, true, {1, 2}, {1, 2}, "no differencing is defined for 4-bit samples"},
         }) {
        SCOPED_TRACE(c.Why);
        TBytes row = c.Row;
        UndoTiffPredictor(row, c.Bits, c.Samples, c.Little);
        EXPECT_EQ(row, c.Expected);
        EXPECT_EQ(TiffPredictorSupported(c.Bits), c.Bits == 8 || c.Bits == 16);
    }
}

} // namespace
