/*
 * Builds the files as byte vectors in memory, with numbers stored low byte first. MakeWave turns a
 * spec into a RIFF wave; Element and PluginFile frame named, nestable blocks behind a signature.
 * SchemeFile joins the two halves: it compresses finished waves and wraps them with their keys.
 */
#pragma once

// Small wave images and data-plugin files built in the test, so each case
// shows the bytes it is about.

#include "foundation/base/ZlibStream.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// 800 (0x320) becomes 20 03 00 00, whatever the byte order of the machine.
inline void PutLe32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
inline void PutLe16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

// Nothing checks the fields against each other, so a test can describe a header that contradicts
// itself.
struct TWaveSpec {
    uint16_t Channels = 1;
    uint32_t Rate = 8000;
    uint16_t Bits = 8;
    uint32_t DataBytes = 800; // 100 ms at the defaults
    uint16_t BlockAlign = 0;  // 0: channels x bytes per sample
    uint32_t ByteRate = 0;    // 0: rate x block alignment
    // A chunk of odd size before "data" (with its pad byte).
    bool OddChunkFirst = false;
};

inline std::vector<uint8_t> MakeWave(const TWaveSpec& s) {
    // 16-bit stereo gives 2 x 2 = 4, and at 8000 Hz a byte rate of 32000. A zero in the spec
    // selects the derived value, so it cannot be written as an explicit zero.
    const uint16_t align = s.BlockAlign ? s.BlockAlign : static_cast<uint16_t>(s.Channels * (s.Bits / 8));
    const uint32_t rate = s.ByteRate ? s.ByteRate : s.Rate * align;
    std::vector<uint8_t> body;
    body.insert(body.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    // The size of the "fmt " fields that follow: 2 + 2 + 4 + 4 + 2 + 2 bytes. The format tag 1 is
    // plain PCM.
    PutLe32(body, 16);
    PutLe16(body, 1);
    PutLe16(body, s.Channels);
    PutLe32(body, s.Rate);
    PutLe32(body, rate);
    PutLe16(body, align);
    PutLe16(body, s.Bits);
    if (s.OddChunkFirst) {
        body.insert(body.end(), {'L', 'I', 'S', 'T'});
        // The size leaves out the pad byte: 3 is stated but 4 bytes follow, so a reader must round
        // up to find "data".
        PutLe32(body, 3);
        body.insert(body.end(), {'a', 'b', 'c', 0});
    }
    body.insert(body.end(), {'d', 'a', 't', 'a'});
    PutLe32(body, s.DataBytes);
    // A ramp from 128 to 143 that repeats every 16 bytes, whatever the sample width.
    for (uint32_t i = 0; i < s.DataBytes; ++i)
        body.push_back(static_cast<uint8_t>(128 + (i % 16)));
    std::vector<uint8_t> out = {'R', 'I', 'F', 'F'};
    // Counts everything after this field: 4 + 24 + 8 + 800 = 836 at the defaults, in a file of 844
    // bytes.
    PutLe32(out, static_cast<uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// One element: size, kind, name length, name, payload.
inline std::vector<uint8_t> Element(const std::string& name, const std::vector<uint8_t>& payload, uint8_t kind = 0) {
    std::vector<uint8_t> out;
    // The size leaves out its own four bytes: "EVENT" with a 4-byte payload states 2 + 5 + 4 = 11
    // and takes up 15. The name's length has one byte, so a name may have at most 255 characters.
    PutLe32(out, static_cast<uint32_t>(2 + name.size() + payload.size()));
    out.push_back(kind);
    out.push_back(static_cast<uint8_t>(name.size()));
    out.insert(out.end(), name.begin(), name.end());
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

inline std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

inline std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

inline std::vector<uint8_t> PluginFile(uint32_t signature, const std::vector<uint8_t>& elements) {
    std::vector<uint8_t> out;
    PutLe32(out, signature);
    out.insert(out.end(), elements.begin(), elements.end());
    return out;
}

// A sound-scheme file: one "SOUND" element per (key, wave).
inline std::vector<uint8_t> SchemeFile(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& sounds) {
    // Entries keep their order and duplicate keys stay; an empty list leaves just the four
    // signature bytes.
    std::vector<uint8_t> elements;
    for (const auto& [key, wave] : sounds) {
        // Only the wave is compressed; the key stays plain text.
        std::vector<uint8_t> packed = ZlibCompress(wave.data(), wave.size());
        std::vector<uint8_t> sound = Concat({Element("EVENT", Bytes(key)), Element("WAVE", packed)});
        std::vector<uint8_t> e = Element("SOUND", sound);
        elements.insert(elements.end(), e.begin(), e.end());
    }
    return PluginFile(0xAFE54C04u, elements);
}
