#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Sound output: any number of short PCM sounds at once, each pulling its
// samples from its owner, and the desktop sound theme's named sounds. With no
// audio device a silent sink takes each sound at its real pace, so callers
// see sounds start, play and end the same way.
namespace platform {

struct TPcmFormat {
    uint32_t SampleRate = 0;
    uint16_t Channels = 0;
    uint16_t BitsPerSample = 0; // 8 unsigned, 16 and 32 signed
    bool Float = false;         // 32-bit float samples
    uint32_t BytesPerSecond() const { return SampleRate * Channels * (BitsPerSample / 8); }
};

// Fills at most `max` bytes; 0 once the sound has no more.
using TPcmSource = std::function<size_t(uint8_t* out, size_t max)>;

class TPcmPlayback {
public:
    virtual ~TPcmPlayback() = default;
    // True until the source has ended and its samples have been heard.
    virtual bool Playing() = 0;
    virtual void Stop() = 0;
};

// Whether the device (or the silent sink) can take samples of this format.
bool PcmFormatSupported(const TPcmFormat& format);

// Starts a sound; null when the format cannot be played.
std::unique_ptr<TPcmPlayback> StartPcmPlayback(const TPcmFormat& format, TPcmSource source);

// Whether a real output device exists (and the silent sink is not forced).
bool AudioDeviceAvailable();

// Tests force the silent sink whatever the machine has; false goes back to
// the machine's device.
void SetSilentAudio(bool silent);

// The desktop sound theme's file for a sound name ("dialog-warning"), or
// empty when the theme has none.
std::string FindThemeSound(const std::string& name);
// Tests put other theme folders on top; empty goes back to the XDG data
// folders.
void SetSoundThemeFolders(std::vector<std::string> folders);

// Plays a compressed sound file (the theme's Ogg files) once; false when it
// cannot be played. Silent without a device.
bool PlaySoundFile(const std::string& path);

// The system beep.
void Beep();

} // namespace platform
