#include "platform/AudioOutput.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

bool Mapped(const std::string& library) {
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
        if (line.find(library) != std::string::npos)
            return true;
    return false;
}

bool ShapePlayable(const platform::TPcmFormat& f) {
    return f.SampleRate >= 1000 && f.SampleRate <= 384000 && f.Channels >= 1 && f.Channels <= 8 &&
           (f.Float ? f.BitsPerSample == 32 : (f.BitsPerSample == 8 || f.BitsPerSample == 16 || f.BitsPerSample == 32));
}

// The sound device's side lives in a module of its own, so that the program
// does not map the multimedia libraries until a sound may reach a device.
// Runs in a test process of its own (as ctest runs each test): nothing before
// it in the process played a sound.
TEST(AudioOutputTest, TheDeviceLibraryIsOpenedByTheFirstSoundThatMayReachADevice) {
    const char* library = "libQt6Multimedia";
    ASSERT_FALSE(Mapped(library)) << "mapped at start-up";

    platform::SetSilentAudio(true);
    EXPECT_TRUE(platform::PcmFormatSupported({44100, 2, 16, false}));
    EXPECT_FALSE(platform::AudioDeviceAvailable());
    EXPECT_FALSE(Mapped(library)) << "the forced silent sink needs no device";

    platform::SetSilentAudio(false);
    const bool device = platform::AudioDeviceAvailable();
    EXPECT_TRUE(Mapped(library));

    struct Case { platform::TPcmFormat Format; const char* Why; };
    for (const Case& c : std::vector<Case>{{{44100, 2, 16, false}, "CD sound"},
                                          {{8000, 1, 8, false}, "8-bit telephone sound"},
                                          {{48000, 2, 32, true}, "float samples"},
                                          {{999, 1, 16, false}, "rate too low"},
                                          {{44100, 9, 16, false}, "too many channels"},
                                          {{44100, 2, 24, false}, "24-bit samples"},
                                          {{44100, 2, 16, true}, "16-bit float"}}) {
        SCOPED_TRACE(c.Why);
        const bool playable = ShapePlayable(c.Format);
        if (!playable || !device) {
            // No device: the silent sink takes every playable shape.
            EXPECT_EQ(platform::PcmFormatSupported(c.Format), playable);
            auto playback = platform::StartPcmPlayback(c.Format, [](uint8_t*, size_t) { return size_t(0); });
            EXPECT_EQ(playback != nullptr, playable);
        }
    }
    const std::string file = testing::TempDir() + "qul-audio-output-test.oga";
    std::ofstream(file) << "x";
    EXPECT_TRUE(platform::PlaySoundFile(file) || device) << "without a device a sound file plays silently";
    std::remove(file.c_str());
    EXPECT_FALSE(platform::PlaySoundFile(file)) << "no file";
}

} // namespace
