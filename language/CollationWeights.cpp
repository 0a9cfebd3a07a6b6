/*
 * Maps the bytes of a code page to characters and ranks those characters by their collator sort
 * keys. The array from SingleByteChars is the input of CollationWeightsFromCollator, and both
 * results are indexed by byte. Both loops start at 1, so byte 0 keeps the value 0.
 */
#include "language/CollationWeights.h"

#include "foundation/text/CodePages.h"

#include <unicode/ucol.h>

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

std::array<char16_t, 256> SingleByteChars(uint32_t codePage) {
    std::array<char16_t, 256> chars{};
    for (int b = 1; b < 256; ++b) {
        const char byte = static_cast<char>(b);
        const std::u16string w = AnsiToWide(std::string_view(&byte, 1), codePage);
        chars[b] = w.size() == 1 ? w[0] : 0;
    }
    return chars;
}

std::array<uint16_t, 256> CollationWeightsFromCollator(const std::string& localeTag,
                                                       const std::array<char16_t, 256>& chars) {
    UErrorCode status = U_ZERO_ERROR;
    UCollator* collator = ucol_open(localeTag.empty() ? "en" : localeTag.c_str(), &status);
    if (U_FAILURE(status)) {
        // ICU calls return at once while the status holds a failure, so it must be cleared before
        // the second open.
        status = U_ZERO_ERROR;
        collator = ucol_open("", &status);
    }
    ucol_setStrength(collator, UCOL_SECONDARY);
    std::vector<std::pair<std::string, int>> keys;
    for (int b = 1; b < 256; ++b) {
        // A byte without a character still takes a place of its own.
        const UChar c = chars[b] ? chars[b] : static_cast<UChar>(0xF000 + b);
        uint8_t key[64];
        const int32_t n = ucol_getSortKey(collator, &c, 1, key, sizeof key);
        // ucol_getSortKey returns the length the whole key needs, which may exceed the buffer; the
        // minimum keeps the copy inside it.
        keys.emplace_back(std::string(reinterpret_cast<const char*>(key), std::min<int32_t>(n, sizeof key)), b);
    }
    ucol_close(collator);
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::array<uint16_t, 256> weights{};
    uint16_t rank = 0;
    for (size_t i = 0; i < keys.size(); ++i) {
        // The rank grows only where the key changes: sorted keys K1, K1, K2 get 1, 1, 2.
        if (i == 0 || keys[i].first != keys[i - 1].first)
            ++rank;
        weights[keys[i].second] = rank;
    }
    return weights;
}
