#pragma once

#include <cstdint>
#include <functional>
#include <string>

class TAutoList;
class TDoc;
struct TCharFormat;
struct TParFormat;
struct TPageParams;
namespace platform {
class TDeviceContext;
struct TRect;
} // namespace platform

constexpr uint16_t kSwitchToFactorySettings = 6;

// Gets the colour the user picked in a colour pop-up.
using TColorPicked = std::function<void(int32_t color)>;

// What the commands ask of the formatting dialogs: the Format Palette. The
// dialogs install their own functions; until then the palette is empty.
struct TCommandDialogServices {
    // Items of the palette (made on first use).
    std::function<int32_t()> FormatPaletteCount;
    std::function<bool()> FormatPaletteChanged;
    // The item whose hot key the code is; -1 when none.
    std::function<int32_t(uint32_t keyCode)> FormatPaletteItemOfKey;
    std::function<void(int32_t index)> ApplyFormatPaletteItem;
    // The name of a palette item (1 to count - 1), as the Format Brush menu lists it.
    std::function<std::string(int32_t index)> FormatPaletteItemName;
    // A palette item's hot key (0 none), read and set.
    std::function<int32_t(int32_t index)> FormatPaletteItemKey;
    std::function<void(int32_t index, uint32_t key)> SetFormatPaletteItemKey;
    // The colour pop-up below a toolbar button (704, 705, 12150) at a screen
    // point; `picked` gets the colour the user picks. Empty: the button runs
    // its command.
    std::function<void(int32_t commandId, int32_t left, int32_t top, int32_t current, TColorPicked)> OpenColorPalette;
    // "Symbols & Characters" (command 3580).
    std::function<void()> ShowInsertSymbolForm;
    // Save As Web Page (command 230) for the document.
    std::function<void(TDoc& doc)> SaveAsWebPage;

    // The font and paragraph format dialogs edit the record in place and
    // answer true for OK; a help context of 0 shows no help button. Empty
    // until the dialogs install them, and their commands are greyed then.
    std::function<bool(TCharFormat& format, uint8_t flags, int32_t helpContext)> ShowFontFormatDialog;
    std::function<bool(TParFormat& format, const TPageParams& page, uint8_t flags, int32_t help)> ShowParagraphFormatDialog;
    // The "&Style..." dialog on the document's styles, applied as one
    // undoable change; empty until the dialogs install it.
    std::function<void(TDoc& doc)> EditStyleList;

    // The Lists dialog on the document's selection (command 9315).
    std::function<void(TDoc& doc)> ListDialogCommand;
    // A bullet symbol (or picture) chosen for the level of the selected list
    // items, applied to their list as one change (commands 9530, 9531).
    std::function<void(TDoc& doc, bool picture)> ChooseListBullet;
    // The list gallery of the toolbar's list drop-downs, by kind (0 bulleted,
    // 1 numbered, 2 outline): the entries of the kind; an entry drawn as a
    // preview (-1 for "no list"); the kind's chosen entry swapped for
    // another, which answers the one it had.
    std::function<int32_t(int32_t kind)> ListGalleryCount;
    std::function<void(int32_t kind, int32_t entry, platform::TDeviceContext& dc, const platform::TRect& rect)>
        DrawListGalleryEntry;
    std::function<int32_t(int32_t kind, int32_t entry)> SwapListGalleryChoice;
    // The kind's chosen gallery list, null when none, with the hidden
    // document that holds its picture bullets.
    std::function<const TAutoList*(int32_t kind, TDoc*& owner)> ListGalleryChoice;
    // The percentage by which the selection's font sizes are scaled; true
    // only for OK with a percentage other than 100.
    std::function<bool(int32_t& percent)> AskFontScaleFactor;
    // The commands that run one dialog on the active document (columns,
    // notes, fields ...): whether the id is one, and running it.
    std::function<bool(int32_t id)> HasDocumentDialog;
    std::function<void(int32_t id, TDoc& doc)> RunDocumentDialog;

    // The document-wide dialogs: Document Properties (command 240), Default
    // Language (12445) and the Status Bar panels (644). Empty until the
    // dialogs install them, and their commands are greyed then.
    std::function<void(TDoc& doc)> ShowDocumentProperties;
    std::function<void(TDoc& doc)> ShowDefaultLanguage;
    std::function<void()> CustomizeStatusBar;
    // The Options dialog at a page (-1: the page shown last).
    std::function<void(int32_t page)> ShowOptionsDialog;
    // The default format and templates of new documents.
    std::function<void()> ShowDocumentFormats;
    // The Clip Library Options dialog (command 5215).
    std::function<void()> ShowClipLibraryOptions;

    // The Envelopes dialog (command 1200) on the active document or none,
    // the Address Books manager (5105), and Insert Addresses (5100), which
    // types the addresses chosen from the books at the caret.
    std::function<void(TDoc* doc)> ShowEnvelopes;
    std::function<void()> ShowAddressBooks;
    std::function<void(TDoc& doc)> InsertAddresses;
    // The Factory Settings dialog (command 647): kSwitchToFactorySettings
    // when the user chose to restart on the factory settings.
    std::function<uint16_t()> ShowFactorySettings;
};

TCommandDialogServices& CommandDialogServices();
void ResetCommandDialogServices();
