#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// The row coding of TIFF strips and tiles: decoding of the compressions the
// reader knows (none, CCITT modified Huffman, Group 3 one- and two-dimensional,
// Group 4, LZW, PackBits), the fill order of the fax schemes, unpacking of
// small samples, the horizontal predictor, and the LZW encoder of the writer.

constexpr uint16_t kTiffNoCompression = 1;
constexpr uint16_t kTiffModifiedHuffman = 2;
constexpr uint16_t kTiffGroup3 = 3;
constexpr uint16_t kTiffGroup4 = 4;
constexpr uint16_t kTiffLzw = 5;
constexpr uint16_t kTiffPackBits = 32773;

// The fax schemes decode to one bit per pixel with 1 for white.
bool IsFaxCompression(uint16_t compression);
// The compressions TTiffRowDecoder can decode.
bool IsKnownTiffCompression(uint16_t compression);

// T4 options bit 0: rows are coded two-dimensionally.
constexpr uint32_t kT4TwoDimensional = 1;

struct TTiffCoding {
    uint16_t Compression = kTiffNoCompression;
    uint32_t T4Options = 0;
    uint16_t FillOrder = 1; // 2: the fax bits of each byte come least significant first
};

class TLzwDecoder;

// Decodes the rows of one strip (or tile) in order. The strip's bytes must
// outlive the decoder. Reading never passes the strip's end: missing data
// leaves the rest of a row as it was (zero, or white for the fax schemes).
class TTiffRowDecoder {
public:
    TTiffRowDecoder(const uint8_t* strip, size_t size, const TTiffCoding& coding, size_t bytesPerRow,
                    uint32_t pixelsPerRow);
    ~TTiffRowDecoder();
    TTiffRowDecoder(const TTiffRowDecoder&) = delete;
    TTiffRowDecoder& operator=(const TTiffRowDecoder&) = delete;

    // The next row, bytesPerRow bytes; false when the LZW data is damaged.
    bool DecodeRow(std::vector<uint8_t>& row);

private:
    void DecodeFaxRow(std::vector<uint8_t>& row);

    TTiffCoding m_coding;
    const uint8_t* m_data;
    size_t m_size;
    size_t m_bytesPerRow;
    uint32_t m_pixels;
    size_t m_position = 0;               // bytes, for none and PackBits
    uint64_t m_bitPosition = 0;          // for the fax schemes
    std::vector<uint8_t> m_reversed;     // the strip with its bits reversed (fill order 2)
    std::vector<uint8_t> m_reference;    // the previous fax row
    std::vector<uint32_t> m_changes;     // its colour changes, kept to spare an allocation a row
    std::unique_ptr<TLzwDecoder> m_lzw;
};

// Turns samples of 2 to 7 bits into one byte each (most significant bits
// first); 4-bit samples give count = 2 × row bytes. Other sizes stay as they
// are. `samples` is the number of samples in the row.
void UnpackTiffSamples(std::vector<uint8_t>& row, uint32_t bitsPerSample, size_t samples);

// Whether horizontal differencing is defined for samples of this size.
bool TiffPredictorSupported(uint32_t bitsPerSample);

// Undoes horizontal differencing of 8-bit or 16-bit samples (the latter in the
// file's byte order): each sample adds the one a pixel before it, whatever
// the number of samples per pixel. Other sample sizes are left alone.
void UndoTiffPredictor(std::vector<uint8_t>& row, uint32_t bitsPerSample, uint32_t samplesPerPixel,
                       bool littleEndian);

// The TIFF flavour of LZW: codes of 9 to 12 bits, most significant bit first,
// each code size starting one code early.
class TTiffLzwEncoder {
public:
    explicit TTiffLzwEncoder(std::vector<uint8_t>& out) : m_out(out) {}
    void Feed(const uint8_t* data, size_t size);
    // Writes the pending prefix and the end code and pads to a whole byte.
    void Finish();

private:
    void PutCode(uint32_t code);
    void ClearHash();

    static constexpr int kHashSize = 5003;
    std::vector<uint8_t>& m_out;
    uint32_t m_accumulator = 0;
    int m_bits = 0;
    int m_codeSize = 9;
    uint32_t m_maxCode = 511;
    uint32_t m_nextCode = 258;
    int32_t m_prefix = -1; // -1 before the first byte
    std::vector<int32_t> m_keys;
    std::vector<uint16_t> m_codes;
};
