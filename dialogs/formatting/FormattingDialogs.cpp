/*
 * Connects the command and language layers to the formatting dialogs, the format palette and the
 * symbols window by filling their service tables with functions. The callbacks look up the palette
 * or window when they are called, so installing them creates neither. Most palette callbacks
 * create the palette on first use, while the saver and the font reload act only on an object that
 * already exists. Shutdown detaches those two hooks before it frees the objects.
 */
#include "dialogs/formatting/FormattingDialogs.h"

#include "commands/CommandDialogServices.h"
#include "dialogs/formatting/EditColPal.h"
#include "dialogs/formatting/FontFormatForm.h"
#include "dialogs/formatting/FormatPalette.h"
#include "dialogs/formatting/InsertSymbolFrm.h"
#include "dialogs/formatting/ParFormatForm.h"
#include "document/Document.h"
#include "document/Styles.h"
#include "foundation/base/Seams.h"
#include "foundation/drawing/FontManager.h"
#include "foundation/settings/OptionsHolder.h"
#include "language/LanguageDialogServices.h"

void InstallFormattingDialogs() {
    TCommandDialogServices& s = CommandDialogServices();
    s.ShowFontFormatDialog = ShowFontFormatDialog;
    s.ShowParagraphFormatDialog = ShowParagraphFormatDialog;
    RecordSeams({"TCommandDialogServices.ShowFontFormatDialog", "TCommandDialogServices.ShowParagraphFormatDialog"});
    // Mode 1 lets the user change the font in the picker; mode 2 would hide the font box.
    LanguageDialogServices().ChooseSymbol = [](std::string& font, int32_t code, const std::vector<uint16_t>* allowed) {
        return ChooseSymbol(font, code, allowed, 1);
    };
    RecordSeams({"TLanguageDialogServices.ChooseSymbol"});

    s.FormatPaletteCount = [] { return CurrentFormatPalette().Count(); };
    s.FormatPaletteChanged = [] { return CurrentFormatPalette().Customised; };
    s.FormatPaletteItemOfKey = [](uint32_t key) {
        TFormatPalette& palette = CurrentFormatPalette();
        const int32_t index = palette.Document().Styles->IndexOfHotKey(int32_t(key));
        // Style 0 is not an item, so a hit on it is answered with -1 just like no hit.
        return index > 0 ? index : -1;
    };
    s.ApplyFormatPaletteItem = ApplyFormatPaletteItem;
    s.FormatPaletteItemName = [](int32_t index) {
        TFormatPalette& palette = CurrentFormatPalette();
        return index > 0 && index < palette.Count() ? palette.Item(index).KeyName : std::string();
    };
    // An index outside the items gives 0, which stands for no hot key.
    s.FormatPaletteItemKey = [](int32_t index) {
        TFormatPalette& palette = CurrentFormatPalette();
        return index > 0 && index < palette.Count() ? palette.Item(index).HotKey : 0;
    };
    s.SetFormatPaletteItemKey = [](int32_t index, uint32_t key) {
        TFormatPalette& palette = CurrentFormatPalette();
        if (index <= 0 || index >= palette.Count())
            return;
        palette.Item(index).HotKey = int32_t(key);
        // Without this mark SaveToSettings would write an empty text and the new key would be
        // lost.
        palette.Customised = true;
    };
    s.OpenColorPalette = OpenToolbarColorPalette;
    // Only a palette someone used can have changed.
    SetFormatPaletteSaver([](TSettingsStorage& store) {
        if (FormatPaletteExists())
            CurrentFormatPalette().SaveToSettings(store);
    });
    RecordSeams({"TCommandDialogServices.FormatPaletteCount", "TCommandDialogServices.FormatPaletteChanged",
                 "TCommandDialogServices.FormatPaletteItemOfKey", "TCommandDialogServices.ApplyFormatPaletteItem",
                 "TCommandDialogServices.FormatPaletteItemName", "TCommandDialogServices.FormatPaletteItemKey",
                 "TCommandDialogServices.SetFormatPaletteItemKey", "TCommandDialogServices.OpenColorPalette",
                 "SetFormatPaletteSaver"});

    s.ShowInsertSymbolForm = ShowInsertSymbolForm;
    // A window made later fills its font list in its constructor, so there is nothing to do
    // without one.
    SetReloadSymbolFonts([] {
        if (TInsertSymbolForm* form = InsertSymbolForm())
            form->ReloadFonts();
    });
    RecordSeams({"TCommandDialogServices.ShowInsertSymbolForm", "SetReloadSymbolFonts"});
}

// The hooks go first, so a late save or font change cannot reach the freed objects.
// FreeInsertSymbolForm still writes to the options and the hot key manager, so both must be alive
// here.
void FreeFormattingDialogs() {
    SetFormatPaletteSaver(nullptr);
    SetReloadSymbolFonts(nullptr);
    FreeInsertSymbolForm();
    FreeFormatPalette();
}
