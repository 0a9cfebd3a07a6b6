#pragma once

#include "foundation/text/Formats.h"
#include "platform/DeviceContext.h"

#include <cstdint>
#include <memory>
#include <string>

class TDoc;
class TSettingsStorage;
class TStyle;

// The user's named formats. The palette is the style list of a hidden
// document: style 0 ("Normal") is never an item, styles 1 to n - 1 are the
// items in display order, each with its name, formats and hot key. On disk
// it is that document as RTF.
class TFormatPalette {
public:
    // Loads the stored palette, or the built-in one when there is none, it
    // cannot be read, or the settings are not to be loaded.
    TFormatPalette();
    ~TFormatPalette();

    TDoc& Document() { return *m_doc; }
    // Styles of the palette document, "Normal" included.
    int32_t Count() const;
    TStyle& Item(int32_t index);

    // Replaces the palette by the RTF text; a text that cannot be read leaves
    // an empty palette. True when it was read.
    bool LoadFromText(const std::string& text);
    void LoadDefault();
    // Writes the palette when customised, else an empty text (the built-in one).
    void SaveToSettings(TSettingsStorage& storage);

    // The copied character format is there, equals the item's exactly, and the
    // item's paragraph format without style and list equals the copied one.
    bool ItemMatchesCopiedFormat(int32_t index);
    // The first item that matches the copied formats; empty when none.
    std::string CopiedFormatItemName();

    // The format an item is drawn in: the default format at 11 pt with the
    // item's slots on top, readable (no symbol font) and 4 to 14 pt.
    TCharFormat DisplayFormat(int32_t index);
    // Draws one item into the rectangle; without a device context only
    // measures. Returns the width the text needs.
    int32_t DrawItem(int32_t index, platform::TDeviceContext* dc, int32_t inset, bool showHotKey, bool matchesBrush,
                     bool selected, const platform::TRect& rect);

    bool Customised = true;

private:
    std::unique_ptr<TDoc> m_doc;
};

// Made on first use, freed at shutdown.
TFormatPalette& CurrentFormatPalette();
bool FormatPaletteExists();
void FreeFormatPalette();

// The item's formats become the copied formats that the format brush applies.
void LoadFormatPaletteItemIntoBrush(int32_t index);

// Applies the item to the selection in one undo step, or, with only a caret
// or the format brush on, loads it into the brush.
void ApplyFormatPaletteItem(int32_t index);
