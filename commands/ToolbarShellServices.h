#pragma once

#include <cstdint>
#include <functional>
#include <string>

// What the toolbars ask of the main window. The shell installs its own
// functions; until then there is no main window: the rows sit nowhere, the
// row width is 0, nothing is full screen and no mouse is captured.
struct TToolbarShellServices {
    // The toolkit widget the first row of each toolbar sits on, and its height.
    std::function<void*()> ToolbarArea;
    std::function<void(int32_t height)> SetToolbarAreaHeight;
    // The main window's client width, which the first rows fill.
    std::function<int32_t()> ClientWidth;
    // Full screen with the toolbars hidden by "FS_GUI".
    std::function<bool()> ToolbarsHiddenByFullScreen;
    std::function<bool()> MouseCaptured;
    // The focus goes back to the main window's active control.
    std::function<void()> FocusActiveControl;
    // The main window asked for the style box's list to be refilled.
    std::function<bool()> StyleBoxRefreshRequested;
    std::function<void()> ClearStyleBoxRefresh;
    // The main window's toolbar pop-up menu ("TLBAR") at a screen point.
    std::function<void(int32_t x, int32_t y)> ShowToolbarMenu;
    // The program's flag that a toolbar's drop-down panel is open.
    std::function<void(bool open)> SetDropDownOpen;
    // The caption of the main menu's item of a command ("&Undo Typing"); empty
    // when the menu has none.
    std::function<std::string(int32_t command)> MainMenuCaption;
    // The window the toolbars' pop-up menus belong to.
    std::function<void*()> MenuParent;
};

TToolbarShellServices& ToolbarShellServices();
void ResetToolbarShellServices();
