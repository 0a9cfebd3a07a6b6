#include "foundation/sound/Sounds.h"
#include "foundation/sound/WaveStream.h"
#include "foundation/ui/MessageBoxes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Any bytes, read as a sound-scheme file and as a wave image, either load or
// are refused; the wave of every sample is inflated and walked to its end.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MessagesSuppressed = true;
    MaxWaveBytes = 1 << 20;
    auto scheme = TSoundScheme::FromBytes("fuzz.qsn", std::vector<uint8_t>(data, data + size));
    for (const auto& sample : scheme->Samples()) {
        const std::vector<uint8_t>& wave = sample->WaveData();
        TWaveStream stream;
        stream.Open(wave.data(), wave.size());
    }
    TAudioStream audio;
    audio.LoadFromMemory(data, size);
    uint8_t out[4096];
    // Bounded: a stated data size can be far larger than the input.
    for (int i = 0; i < 64 && audio.Fill(out, sizeof out) > 0; ++i) {
    }
    (void)audio.StartPosition(static_cast<int64_t>(size) * 7);
    return 0;
}
