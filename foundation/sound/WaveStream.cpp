/*
 * Finds the format and sample bytes inside a RIFF/WAVE image and hands them to the audio output
 * block by block. A load parses the image and then asks the platform whether it supports the
 * format; Play does nothing unless both the data and that answer are good. From then on the output
 * pulls: its callback calls Fill, which seeks the wave to the stream's own read position, copies
 * bytes and moves that position on until the data is used up. The wave only points into the image,
 * so the bytes must stay in place while it is in use.
 */
#include "foundation/sound/WaveStream.h"

#include "platform/AudioOutput.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

size_t MaxWaveBytes = size_t{64} << 20;

namespace {

// Each byte is widened before its shift, since a top byte of 128 or more shifted by 24 would not
// fit a signed int.
uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

constexpr int64_t kBufferMilliseconds = 8192;

} // namespace

void TWaveStream::Open(const uint8_t* image, size_t size) {
    *this = TWaveStream();
    // The reset above drops the format and data of an earlier image, so one that fails the header
    // check reports no data.
    m_image = image;
    m_size = size;
    if (size < 12 || std::memcmp(image, "RIFF", 4) != 0 || std::memcmp(image + 8, "WAVE", 4) != 0)
        return;
    size_t at = 12;
    // The offset never passes the size, so the subtraction cannot wrap. In a plain 44-byte header
    // the format chunk starts at 12 and its body at 20; 16 bytes on, the data header is at 36 and
    // the samples begin at 44.
    while (size - at >= 8) {
        const uint8_t* header = image + at;
        const uint64_t chunkSize = Le32(header + 4);
        at += 8;
        if (std::memcmp(header, "fmt ", 4) == 0) {
            size_t n = static_cast<size_t>(std::min<uint64_t>(chunkSize, size - at));
            m_formatBlock.assign(image + at, image + at + n);
            // A shorter block leaves the format as it was, all zeros if none came before, and then
            // Playable is false.
            if (n >= 16) {
                const uint8_t* f = image + at;
                m_format = {Le16(f), Le16(f + 2), Le32(f + 4), Le32(f + 8), Le16(f + 12), Le16(f + 14)};
            }
        } else if (std::memcmp(header, "data", 4) == 0) {
            // The declared size is kept even when the image ends earlier; Read and Fill deal with
            // the difference.
            m_dataSize = static_cast<int64_t>(chunkSize);
            m_dataOffset = static_cast<int64_t>(at);
        }
        // Odd chunks carry a pad byte.
        const uint64_t skip = chunkSize + (chunkSize & 1);
        // The sum is made in 64 bits, so a declared size of 0xFFFFFFFF plus its pad byte does not
        // wrap to 0 but ends the walk here.
        if (skip > size - at)
            break;
        at += static_cast<size_t>(skip);
    }
}

bool TWaveStream::Playable() const {
    return m_format.Channels != 0 && m_format.BlockAlign != 0 && m_format.AvgBytesPerSec != 0;
}

int64_t TWaveStream::Seek(int64_t offset, TOrigin origin) {
    int64_t base = origin == kFromBeginning ? 0 : origin == kFromCurrent ? m_position : m_dataSize;
    m_position = std::clamp<int64_t>(base + offset, 0, m_dataSize);
    return m_position;
}

size_t TWaveStream::Read(uint8_t* out, size_t count) {
    // Negative when the position lies beyond the bytes the image holds, which is possible because
    // Seek clamps to the declared size; the maximum with 0 then makes it an empty read.
    const int64_t inImage = static_cast<int64_t>(m_size) - m_dataOffset - m_position;
    const int64_t inData = m_dataSize - m_position;
    const int64_t n = std::max<int64_t>(0, std::min<int64_t>({static_cast<int64_t>(count), inImage, inData}));
    if (n > 0)
        std::memcpy(out, m_image + m_dataOffset + m_position, static_cast<size_t>(n));
    m_position += n;
    return static_cast<size_t>(n);
}

TAudioStream::TAudioStream() = default;
TAudioStream::~TAudioStream() { Stop(); }

void TAudioStream::LoadFromMemory(const uint8_t* bytes, size_t size) {
    m_wave.Open(bytes, size);
    SetWave();
}

bool TAudioStream::LoadFromFile(const std::string& fileName) {
    m_fileBytes.clear();
    std::error_code ec;
    const auto size = std::filesystem::file_size(fileName, ec);
    std::ifstream in(fileName, std::ios::binary);
    // The size is tested before the buffer is resized, so a file over the limit costs no memory.
    bool ok = !ec && in && size <= MaxWaveBytes;
    if (ok) {
        m_fileBytes.resize(static_cast<size_t>(size));
        ok = static_cast<bool>(in.read(reinterpret_cast<char*>(m_fileBytes.data()), static_cast<std::streamsize>(size)));
    }
    if (!ok)
        m_fileBytes.clear();
    // Also done after a failure: opening zero bytes clears the previous wave, which pointed into
    // the old buffer.
    m_wave.Open(m_fileBytes.data(), m_fileBytes.size());
    SetWave();
    return ok;
}

namespace {
platform::TPcmFormat PcmFormatOf(const TWaveFormat& f) {
    platform::TPcmFormat pcm;
    if (f.FormatTag != 1 && f.FormatTag != 3)
        return pcm;
    pcm.SampleRate = f.SamplesPerSec;
    pcm.Channels = f.Channels;
    pcm.BitsPerSample = f.BitsPerSample;
    pcm.Float = f.FormatTag == 3;
    return pcm;
}
} // namespace

void TAudioStream::SetWave() {
    if (!m_wave.HasData())
        return;
    Stop();
    m_readPosition = 0;
    m_refilled = 0;
    m_hasBuffer = platform::PcmFormatSupported(PcmFormatOf(m_wave.Format()));
}

int64_t TAudioStream::BufferSize() const {
    // Multiplied in 64 bits before the division: 176400 bytes per second give 1445068 bytes.
    return int64_t(m_wave.Format().AvgBytesPerSec) * kBufferMilliseconds / 1000;
}

int64_t TAudioStream::StartPosition(int64_t p) const {
    // With 1000 data bytes and blocks of 4, a start at 1003 is clamped to 999 and rounded down to
    // 996.
    p = std::clamp<int64_t>(p, 0, std::max<int64_t>(0, m_wave.DataSize() - 1));
    const int64_t block = m_wave.Format().BlockAlign;
    return block > 0 ? p - p % block : p;
}

size_t TAudioStream::Fill(uint8_t* out, size_t count) {
    const int64_t remaining = m_wave.DataSize() - m_readPosition;
    if (remaining <= 0 || count == 0)
        return 0;
    // Whole blocks, so the device never gets half a sample frame.
    const int64_t block = std::max<int64_t>(1, m_wave.Format().BlockAlign);
    int64_t n = std::min<int64_t>(static_cast<int64_t>(count), remaining);
    // A tail shorter than one block goes out as it is, because rounding it down would give 0 and
    // the last bytes would never be delivered.
    if (n >= block)
        n -= n % block;
    m_wave.Seek(m_readPosition, TWaveStream::kFromBeginning);
    size_t got = m_wave.Read(out, static_cast<size_t>(n));
    // Bytes the image lacks are heard as silence.
    const uint8_t silence = m_wave.Format().BitsPerSample == 8 ? 128 : 0;
    // If the data chunk declares 1000 bytes and the image holds 600, the last 400 are filled here.
    // Unsigned 8-bit samples rest at 128, the wider formats at 0.
    std::memset(out + got, silence, static_cast<size_t>(n) - got);
    m_readPosition += n;
    m_refilled = std::min(m_refilled + n, m_wave.DataSize());
    return static_cast<size_t>(n);
}

void TAudioStream::Play() {
    if (!m_wave.HasData() || !m_hasBuffer)
        return;
    Stop();
    // Both counters are set before playback starts, because Fill works from them. The callback
    // holds this object, which is why the destructor stops playback first.
    const int64_t p = StartPosition(0);
    m_refilled = p;
    m_readPosition = p;
    m_playback = platform::StartPcmPlayback(PcmFormatOf(m_wave.Format()),
                                            [this](uint8_t* out, size_t max) { return Fill(out, max); });
    m_playing = m_playback != nullptr;
}

void TAudioStream::Stop() {
    if (!m_playing)
        return;
    m_playing = false;
    if (m_playback)
        m_playback->Stop();
    m_playback.reset();
}

bool TAudioStream::Playing() {
    // Asking also cleans up: once the output reports that it has finished, the playback object is
    // released here.
    if (m_playing && m_playback && !m_playback->Playing())
        Stop();
    return m_playing;
}
