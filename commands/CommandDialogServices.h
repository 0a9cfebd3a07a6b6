#pragma once

#include <cstdint>
#include <functional>

class TDoc;

// What the commands ask of the formatting dialogs: the Format Palette. The
// dialogs install their own functions; until then the palette is empty.
struct TCommandDialogServices {
    // Items of the palette (made on first use).
    std::function<int32_t()> FormatPaletteCount;
    std::function<bool()> FormatPaletteChanged;
    // The item whose hot key the code is; -1 when none.
    std::function<int32_t(uint32_t keyCode)> FormatPaletteItemOfKey;
    std::function<void(int32_t index)> ApplyFormatPaletteItem;
    // Save As Web Page (command 230) for the document.
    std::function<void(TDoc& doc)> SaveAsWebPage;
};

TCommandDialogServices& CommandDialogServices();
void ResetCommandDialogServices();
