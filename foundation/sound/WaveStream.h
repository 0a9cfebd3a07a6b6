#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class TPcmPlayback;
}

// The standard wave format at the start of a "fmt " chunk.
struct TWaveFormat {
    uint16_t FormatTag = 0; // 1 PCM, 3 IEEE float
    uint16_t Channels = 0;
    uint32_t SamplesPerSec = 0;
    uint32_t AvgBytesPerSec = 0;
    uint16_t BlockAlign = 0;
    uint16_t BitsPerSample = 0;
};

// A read-only stream over the "data" chunk of a RIFF/WAVE image. The image
// is untrusted: chunk sizes only move forward, and a format without
// channels, block alignment or byte rate leaves the stream without data.
class TWaveStream {
public:
    enum TOrigin : uint8_t { kFromBeginning, kFromCurrent, kFromEnd };

    // The bytes stay the caller's and must outlive the stream.
    void Open(const uint8_t* image, size_t size);

    bool HasData() const { return m_dataSize > 0 && Playable(); }
    const TWaveFormat& Format() const { return m_format; }
    const std::vector<uint8_t>& FormatBlock() const { return m_formatBlock; }
    int64_t DataSize() const { return m_dataSize; }
    int64_t DataOffset() const { return m_dataOffset; }

    int64_t Position() const { return m_position; }
    // Kept between 0 and the data size.
    int64_t Seek(int64_t offset, TOrigin origin);
    // What the image holds from the position; short at its end.
    size_t Read(uint8_t* out, size_t count);

private:
    bool Playable() const;

    const uint8_t* m_image = nullptr;
    size_t m_size = 0;
    TWaveFormat m_format;
    std::vector<uint8_t> m_formatBlock;
    int64_t m_dataOffset = 0;
    int64_t m_dataSize = 0;
    int64_t m_position = 0;
};

// One sound in play: a wave from memory or from a file, fed to the audio
// output from the read position to the end of the data.
class TAudioStream {
public:
    TAudioStream();
    ~TAudioStream();
    TAudioStream(const TAudioStream&) = delete;
    TAudioStream& operator=(const TAudioStream&) = delete;

    // The bytes belong to the caller (the sound scheme) and outlive the stream.
    void LoadFromMemory(const uint8_t* bytes, size_t size);
    // False, with an empty wave, when the file cannot be read (or is larger
    // than the inflated-wave limit).
    bool LoadFromFile(const std::string& fileName);

    // The device accepted the wave's format: the stream can be played.
    bool HasBuffer() const { return m_hasBuffer; }
    const TWaveStream& Wave() const { return m_wave; }

    void Play();
    void Stop();
    bool Playing();

    // Where a start at p begins: clamped to the data and rounded down to a
    // whole block.
    int64_t StartPosition(int64_t p) const;
    // The next bytes for the device: the data from the read position, with
    // silence for bytes the image lacks; 0 once the data has all been given.
    size_t Fill(uint8_t* out, size_t count);
    int64_t ReadPosition() const { return m_readPosition; }
    int64_t RefillCounter() const { return m_refilled; }
    // The buffer size in bytes: 8192 ms of the wave's byte rate.
    int64_t BufferSize() const;

private:
    void SetWave();

    std::vector<uint8_t> m_fileBytes;
    TWaveStream m_wave;
    std::unique_ptr<platform::TPcmPlayback> m_playback;
    int64_t m_readPosition = 0;
    int64_t m_refilled = 0;
    bool m_hasBuffer = false;
    bool m_playing = false;
};

// Inflated wave payloads and wave files above this many bytes are not played.
extern size_t MaxWaveBytes;
