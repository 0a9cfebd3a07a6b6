#pragma once

#include <cstdint>
#include <functional>

class TDoc;
struct TCharFormat;
struct TParFormat;
struct TPageParams;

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

    // The font and paragraph format dialogs edit the record in place and
    // answer true for OK; a help context of 0 shows no help button. Empty
    // until the dialogs install them, and their commands are greyed then.
    std::function<bool(TCharFormat& format, uint8_t flags, int32_t helpContext)> ShowFontFormatDialog;
    std::function<bool(TParFormat& format, const TPageParams& page, uint8_t flags, int32_t help)> ShowParagraphFormatDialog;

    // The document-wide dialogs: Document Properties (command 240), Default
    // Language (12445) and the Status Bar panels (644). Empty until the
    // dialogs install them, and their commands are greyed then.
    std::function<void(TDoc& doc)> ShowDocumentProperties;
    std::function<void(TDoc& doc)> ShowDefaultLanguage;
    std::function<void()> CustomizeStatusBar;
    // The Clip Library Options dialog (command 5215).
    std::function<void()> ShowClipLibraryOptions;
};

TCommandDialogServices& CommandDialogServices();
void ResetCommandDialogServices();
