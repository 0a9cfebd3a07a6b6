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
class TKerningPairs : public TMemory {
public:
    static constexpr int32_t kPairSize = 8;
    struct TRow {
        int32_t First = 0; // index of the row's first pair
        int32_t Count = 0;
    };

    // Reads the pairs of the font selected in the device context.
    TKerningPairs(const TCharFormat& format, int32_t size, const platform::TDeviceContext& dc);

    const std::array<TRow, 256>& Rows() const { return m_rows; }
    const TCharFormat& Format() const { return m_format; }
    int32_t PairCount() const { return Size() / kPairSize; }
    uint16_t SecondOf(int32_t pair) const;
    int32_t AmountOf(int32_t pair) const;

private:
    std::array<TRow, 256> m_rows{};
    TCharFormat m_format;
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
