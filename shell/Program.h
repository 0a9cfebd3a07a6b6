#pragma once

#include <functional>
#include <string>
#include <vector>

// What a test puts on top of the program's run.
struct TProgramHooks {
    // Runs once inside the message loop, after start-up.
    std::function<void()> InLoop;
};

// The whole run of the program on its command line (argument 0 the program
// file): start-up, the main window's loop and shutdown in their fixed order,
// the outer handler ("Exception:\r%s") and the final steps, which run either
// way. The application object must exist. Returns the exit code.
int RunProgram(const std::vector<std::string>& args, const TProgramHooks& hooks = {});
