#pragma once

#include "commands/ToolbarSettings.h"
#include "platform/Keys.h"

#include <cstdint>

// The toolbars as the command manager and the hot keys see them.
// FIXME: the least toolbar manager: no toolbar windows yet, so the key
// observers, the drop-down panels and the repaints do nothing.
class TToolbarManager {
public:
    // Loads the layout from the settings (the built-in one when none was
    // saved or settings are not to be loaded).
    TToolbarManager();
    TToolbarManager(const TToolbarManager&) = delete;
    TToolbarManager& operator=(const TToolbarManager&) = delete;

    // Every key-down and key-up, for switching toolbars by pressing Ctrl twice.
    void KeyDown(const platform::TKeyMessage&) {}
    void KeyUp(const platform::TKeyMessage&) {}
    void CloseDropDownPanels() {}
    void RepaintToolbars() {}
    // The commands whose buttons show the selection's format (the Format
    // Brush then shows the brush's format).
    bool ShowsFormat(int32_t) const { return false; }

    // The live layout.
    TToolbarSettings Settings{this};
    // The alternative sets are shown instead of the main ones.
    bool AlternativeSet = false;
};

TToolbarManager& ToolbarManager();
