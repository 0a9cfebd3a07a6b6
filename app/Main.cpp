// The program entry: the application object around the program's run.
#include "platform/Application.h"
#include "platform/Environment.h"
#include "shell/Program.h"

#include <string>
#include <vector>

int main(int argc, char** argv) {
    std::vector<std::string> args(argv, argv + argc);
    // Without a display the program still runs its start-up and shutdown.
    bool display = !platform::GetEnvironmentVariable("DISPLAY").empty() ||
                   !platform::GetEnvironmentVariable("WAYLAND_DISPLAY").empty();
    platform::StartApplication(argc, argv, display ? platform::TDisplay::Screen : platform::TDisplay::Offscreen);
    const int result = RunProgram(args);
    platform::StopApplication();
    return result;
}
