#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// The process-wide application object of the platform layer. It must exist
// before any window, font or clipboard service is used.
namespace platform {

enum class TDisplay { Screen, Offscreen };

// Creates the application object once; later calls do nothing. With
// TDisplay::Offscreen the offscreen display is chosen unless the environment
// already names one (QT_QPA_PLATFORM), so tests need no display.
void StartApplication(int& argc, char** argv, TDisplay display);

// Frees the application object; safe to call when none exists.
void StopApplication();

bool ApplicationExists();

// The application's name in window titles and its icon (PNG bytes); a
// damaged picture leaves the icon as it was.
void SetApplicationTitle(const std::string& title);
std::string ApplicationTitle();
void SetApplicationIcon(const uint8_t* png, size_t size);

// Runs the application's message loop until QuitEventLoop. An exception that
// escapes a call posted with PostToEventLoop ends the loop and is rethrown
// here, so that the program's outer handler sees it.
void RunEventLoop();
void QuitEventLoop();
// Runs the call once the loop is idle again (after the messages queued so
// far). Without a loop running, it waits for the next one.
void PostToEventLoop(std::function<void()> call);

} // namespace platform
