#pragma once

#include "platform/AudioOutput.h"

#include <memory>
#include <string>

// What of sound output needs the machine's audio device, and so Qt
// Multimedia: the module modules/SoundDevice.cpp, opened the first time a
// sound may go to a device (platform/AudioOutput.cpp).
namespace platform {

struct TDeviceStart {
    bool NoDevice = false;                  // the machine has no output device
    std::unique_ptr<TPcmPlayback> Playback; // null: the device cannot take the format
};

struct TSoundDevice {
    bool (*Available)();
    // True also when there is no device (the silent sink takes any format).
    bool (*FormatSupported)(const TPcmFormat& format);
    // Takes the source only when the device plays it.
    TDeviceStart (*Start)(const TPcmFormat& format, TPcmSource& source);
    // False when the file could not be started; true without a device.
    bool (*PlayFile)(const std::string& path);
};

} // namespace platform

// The module's one entry point.
extern "C" const platform::TSoundDevice* QulSoundDevice();
