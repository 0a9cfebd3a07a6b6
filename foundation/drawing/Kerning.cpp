/*
 * Keeps sets of kerning pairs per font request and looks up the amount between two characters.
 * SelectPairs finds or makes the set for a format and size; a new set only holds on to its font,
 * and the first lookup makes it read the pairs into a byte buffer with an index by first
 * character. KerningAmount then searches one row of that index. CreateKerningManager must have run
 * before KerningManager() is used.
 */
#include "foundation/drawing/Kerning.h"

#include "foundation/drawing/FontManager.h"

#include <algorithm>

namespace {

std::unique_ptr<TKerningManager> g_kerningManager;

uint16_t ReadWord(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

} // namespace

TKerningPairs::TKerningPairs(const TCharFormat& format, int32_t size, const platform::TDeviceContext& dc)
    : m_format(format), m_font(dc.Font()) {
    // The size arrives apart from the format, so it is put into the copy, where SameFontRequest
    // finds it when SelectPairs compares later requests.
    m_format[kCharSize] = size;
    // The pairs are asked for in the code page the text of the format is in.
    if (FontManagerExists())
        m_codePage = FontManager().CodePageOf(format[kCharFont]);
}

void TKerningPairs::ReadFromFont() const {
    // Emptying m_font marks the pairs as read, even when the font has none, so ReadOnce does not
    // come here again. The local reference keeps the font alive while its pairs are copied.
    const platform::TFontRef font = std::move(m_font);
    m_font = nullptr;
    const std::vector<platform::TKerningPair>& pairs = font->KerningPairs(m_codePage);
    if (pairs.empty())
        return;
    m_pairs.SetSize64(int64_t(pairs.size()) * kPairSize);
    uint8_t* out = m_pairs.Data();
    for (const platform::TKerningPair& pair : pairs) {
        const uint32_t amount = static_cast<uint32_t>(pair.Amount);
        const uint8_t record[kPairSize] = {
            uint8_t(pair.First), uint8_t(pair.First >> 8), uint8_t(pair.Second), uint8_t(pair.Second >> 8),
            uint8_t(amount), uint8_t(amount >> 8), uint8_t(amount >> 16), uint8_t(amount >> 24)};
        std::copy(record, record + kPairSize, out);
        out += kPairSize;
    }
    for (int32_t i = 0; i < int32_t(pairs.size()); ++i) {
        const platform::TKerningPair& pair = pairs[i];
        if (pair.First >= 256 || pair.Second >= 256)
            continue;
        // The pairs of one first character stand together, so a start and a count describe them:
        // (65,86), (65,87), (84,97) give row 65 First 0, Count 2 and row 84 First 2, Count 1.
        // Pairs skipped above still count in i, because First indexes the whole buffer.
        TRow& row = m_rows[pair.First];
        if (row.Count == 0)
            row.First = i;
        ++row.Count;
    }
}

uint16_t TKerningPairs::SecondOf(int32_t pair) const {
    ReadOnce();
    return ReadWord(m_pairs.Data() + pair * kPairSize + 2);
}

int32_t TKerningPairs::AmountOf(int32_t pair) const {
    ReadOnce();
    const uint8_t* p = m_pairs.Data() + pair * kPairSize + 4;
    return static_cast<int32_t>(uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) |
                                (uint32_t(p[3]) << 24));
}

TKerningPairs& TKerningManager::SelectPairs(const TCharFormat& format, int32_t size,
                                            const platform::TDeviceContext& dc) {
    if (m_current && SameFontRequest(m_current->Format(), format, size))
        return *m_current;
    for (auto it = m_pairs.rbegin(); it != m_pairs.rend(); ++it) {
        if (SameFontRequest((*it)->Format(), format, size)) {
            m_current = it->get();
            return *m_current;
        }
    }
    // Sets are held by pointer, so a reference returned earlier stays valid while the vector
    // grows, until Clear.
    m_pairs.push_back(std::make_unique<TKerningPairs>(format, size, dc));
    m_current = m_pairs.back().get();
    return *m_current;
}

void TKerningManager::Clear() {
    m_current = nullptr;
    m_pairs.clear();
}

int32_t KerningAmount(const TKerningPairs* pairs, uint8_t first, uint8_t second) {
    if (!pairs)
        return 0;
    // An empty row has First 0 and Count 0, so the search starts at -1 and ends at once.
    const TKerningPairs::TRow& row = pairs->Rows()[first];
    // Pairs are ordered by second character, so walking down from the row's
    // end can stop at the first smaller one.
    for (int32_t i = row.First + row.Count - 1; i >= row.First; --i) {
        const uint16_t other = pairs->SecondOf(i);
        if (other < second)
            return 0;
        if (other == second)
            return pairs->AmountOf(i);
    }
    return 0;
}

void CreateKerningManager() { g_kerningManager = std::make_unique<TKerningManager>(); }
void FreeKerningManager() { g_kerningManager.reset(); }
bool KerningManagerExists() { return g_kerningManager != nullptr; }
TKerningManager& KerningManager() { return *g_kerningManager; }
