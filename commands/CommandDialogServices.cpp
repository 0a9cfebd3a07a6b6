/*
 * Keeps the one table of dialog functions, built on first use. The Format Palette entries start
 * callable with empty-palette answers; the others start empty, so callers test them first. A reset
 * drops whatever the dialogs installed.
 */
#include "commands/CommandDialogServices.h"

namespace {

TCommandDialogServices Defaults() {
    TCommandDialogServices s;
    s.FormatPaletteCount = [] { return 0; };
    s.FormatPaletteChanged = [] { return false; };
    s.FormatPaletteItemOfKey = [](uint32_t) { return -1; };
    s.ApplyFormatPaletteItem = [](int32_t) {};
    s.FormatPaletteItemName = [](int32_t) { return std::string(); };
    s.FormatPaletteItemKey = [](int32_t) { return 0; };
    s.SetFormatPaletteItemKey = [](int32_t, uint32_t) {};
    return s;
}

} // namespace

TCommandDialogServices& CommandDialogServices() {
    static TCommandDialogServices services = Defaults();
    return services;
}

void ResetCommandDialogServices() { CommandDialogServices() = Defaults(); }
