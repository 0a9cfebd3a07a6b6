#pragma once

#include "platform/Image.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// What the AutoCorrect dialogs need of the toolbars and of the symbol
// window, which sit above the language tools. Until those start, a button
// has no picture (it keeps its short text) and no symbol is chosen.
struct TLanguageDialogServices {
    // A command's toolbar picture as a button glyph; an empty image when it has none.
    std::function<platform::TImage(int32_t command)> ButtonGlyph = [](int32_t) { return platform::TImage(); };
    // The symbol window as a modal picker: the chosen character (its font in
    // `font`), 0 on cancel; `allowed`, when given, limits the characters.
    std::function<int32_t(std::string& font, int32_t initialCode, const std::vector<uint16_t>* allowed)> ChooseSymbol =
        [](std::string&, int32_t, const std::vector<uint16_t>*) { return 0; };
};
TLanguageDialogServices& LanguageDialogServices();
