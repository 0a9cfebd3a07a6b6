#pragma once

#include <cstdint>
#include <functional>
#include <string>

class TDoc;

// What the undo list and the text steps ask of the main window, which is
// built later. Until the shell installs its own, the defaults answer as a
// program without it: progress goes to the document engine's shell hooks.
struct TUndoServices {
    std::function<bool()> IsProgressActive;
    std::function<void(int32_t total, const std::string& text)> StartProgress;
    std::function<void(int32_t done)> UpdateProgress;
    std::function<void(bool filled)> EndProgress;
    // Menus and toolbars are refreshed at the next idle moment, or now.
    std::function<void()> InvalidateUI;
    std::function<void()> UpdateUI;
    // The document the main window brings to the front at its next upkeep.
    std::function<void(TDoc& doc)> ActivateAtNextUpkeep;
};

TUndoServices& UndoServices();
// Puts every default back.
void ResetUndoServices();
