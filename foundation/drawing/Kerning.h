#pragma once

#include "foundation/base/Memory.h"
#include "foundation/text/Formats.h"
#include "platform/DeviceContext.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

// The kerning pairs of one font at one size. The buffer holds the pairs as
// the font gives them, 8 bytes each: first and second character (16 bits
// each) and the amount (32 bits), little-endian, ordered by first and then
// second character. The rows index them by first character.
//
// The font measures its pairs the first time they are read, not when they
// are selected: laying out text whose characters never meet another (a
// label of one character, or of none) costs no measuring.
class TKerningPairs {
public:
    static constexpr int32_t kPairSize = 8;
    struct TRow {
        int32_t First = 0; // index of the row's first pair
        int32_t Count = 0;
    };

    // The pairs of the font selected in the device context.
    TKerningPairs(const TCharFormat& format, int32_t size, const platform::TDeviceContext& dc);

    const std::array<TRow, 256>& Rows() const {
        ReadOnce();
        return m_rows;
    }
    const TCharFormat& Format() const { return m_format; }
    int32_t PairCount() const {
        ReadOnce();
        return m_pairs.Size() / kPairSize;
    }
    uint16_t SecondOf(int32_t pair) const;
    int32_t AmountOf(int32_t pair) const;
    // Whether the font has been asked for the pairs yet.
    bool PairsRead() const { return m_font == nullptr; }

private:
    void ReadOnce() const {
        if (m_font)
            ReadFromFont();
    }
    void ReadFromFont() const;

    struct TPairBytes : TMemory {
        using TMemory::SetSize64;
    };
    mutable TPairBytes m_pairs;
    mutable std::array<TRow, 256> m_rows{};
    TCharFormat m_format;
    // Until the pairs are read: the font and the code page to read them in.
    mutable platform::TFontRef m_font;
    uint32_t m_codePage = 1252;
};

class TKerningManager {
public:
    // Makes the pairs of the format at the size current, reading them from
    // the font selected in the device context when they are new.
    TKerningPairs& SelectPairs(const TCharFormat& format, int32_t size, const platform::TDeviceContext& dc);
    // Frees every set of pairs (after a change of the installed fonts).
    void Clear();

    TKerningPairs* CurrentPairs() const { return m_current; }
    const std::vector<std::unique_ptr<TKerningPairs>>& Pairs() const { return m_pairs; }

private:
    std::vector<std::unique_ptr<TKerningPairs>> m_pairs;
    TKerningPairs* m_current = nullptr;
};

void CreateKerningManager();
void FreeKerningManager();
bool KerningManagerExists();
TKerningManager& KerningManager();

// The kerning of two 8-bit characters; 0 when the pair has none or there are
// no pairs.
int32_t KerningAmount(const TKerningPairs* pairs, uint8_t first, uint8_t second);
