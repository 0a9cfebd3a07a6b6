#pragma once

#include <cstdint>
#include <functional>

// What the foundation needs of the command manager. The command manager
// installs its own functions at start-up; until then the defaults answer.
struct TCommandServices {
    // True while the settings are exported for another installation: file
    // names on the program's drive are then stored whole.
    std::function<bool()> ExportingSettings = [] { return false; };
    // The main window's mouse mode; changing it runs the mode's command.
    std::function<int32_t()> MouseMode = [] { return 0; };
    std::function<void(int32_t mode)> RunMouseModeCommand = [](int32_t) {};
};

TCommandServices& CommandServices();
