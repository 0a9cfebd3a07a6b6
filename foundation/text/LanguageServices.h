#pragma once

#include <cstdint>
#include <functional>

// What the foundation needs of the language tools. The language tools install
// their own functions at start-up; until then the defaults below answer.
struct TLanguageServices {
    // The AutoCorrect option word of a language (looked up by the id's low
    // 10 bits). Bit 2 is the French option that accepts unaccented capitals.
    std::function<uint32_t(int32_t langId)> AutocorrectOptionWord = [](int32_t) { return 0u; };
};

constexpr uint32_t kAutocorrectUnaccentedCapitals = 1u << 2;

TLanguageServices& LanguageServices();
