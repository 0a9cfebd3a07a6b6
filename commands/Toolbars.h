#pragma once

#include "platform/Keys.h"

#include <array>
#include <cstdint>

// The toolbars as the command manager and the hot keys see them.
// FIXME: the least toolbar manager: no toolbar windows yet, so the key
// observers, the drop-down panels and the repaints do nothing.
class TToolbarManager {
public:
    // Every key-down and key-up, for switching toolbars by pressing Ctrl twice.
    void KeyDown(const platform::TKeyMessage&) {}
    void KeyUp(const platform::TKeyMessage&) {}
    void CloseDropDownPanels() {}
    void RepaintToolbars() {}
    // The commands whose buttons show the selection's format (the Format
    // Brush then shows the brush's format).
    bool ShowsFormat(int32_t) const { return false; }

    // Toolbar settings.
    bool SwitchByCtrlTwice = false;
    bool LargeButtons = false;
    bool DropDownMenus = true;
    bool ComboBoxHints = true;
    std::array<bool, 3> Visible{true, true, false}; // Standard, Formatting, Extended
};

TToolbarManager& ToolbarManager();
