#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <vector>

// A data plugin: a file of named elements, each a block of bytes that may
// itself be a list of named elements (sound schemes are one). The file stays
// open while the plugin lives, so payloads are read only when needed.
//
// Layout, little-endian: a 32-bit signature, then elements up to the end of
// the file. An element is a 32-bit size (the bytes after the size field),
// a kind byte, a name length n, n name bytes and the payload.

constexpr uint32_t kSoundSchemeSignature = 0xAFE54C04u;

class TDataPlugin;

struct TDPElement {
    std::string Name;
    uint8_t Kind = 0;
    int64_t PayloadStart = 0;
    int64_t PayloadEnd = 0; // exclusive
    TDataPlugin* Plugin = nullptr;

    void SeekToPayload() const;
    int64_t PayloadSize() const { return PayloadEnd - PayloadStart; }
    // The whole payload; fewer bytes when the file is shorter than it says.
    size_t ReadPayload(std::vector<uint8_t>& buffer) const;
};

class TDPElementList {
public:
    // Reads the elements of [start, end) from the plugin's stream. The list
    // is invalid when an element is too small for its own header and name,
    // reaches past the range, or the range cannot be read; parsing stops there.
    TDPElementList(int64_t start, int64_t end, TDataPlugin& plugin);

    bool Valid() const { return m_valid; }
    const std::vector<TDPElement>& Elements() const { return m_elements; }
    // The first element of that name (case matters), or null.
    const TDPElement* Find(const std::string& name) const;
    // The first such element's payload, one character a byte; the default
    // when there is none.
    std::string ReadString(const std::string& name, const std::string& defaultValue) const;

private:
    std::vector<TDPElement> m_elements;
    TDataPlugin* m_plugin;
    bool m_valid = true;
};

class TDataPlugin {
public:
    TDataPlugin();
    ~TDataPlugin();

    // Opens the file and checks its signature and top-level list. A file
    // that cannot be opened asks "Cannot open file ..." with Retry and
    // Cancel; a wrong signature or a broken list shows "... is not a valid
    // data plugin". True when the plugin is usable.
    bool Open(const std::string& fileName, uint32_t expectedSignature);
    // The same over bytes already in memory (no file, no retry question).
    bool OpenBytes(const std::string& name, std::vector<uint8_t> bytes, uint32_t expectedSignature);

    const std::string& FileName() const { return m_fileName; }
    const TDPElementList* Elements() const { return m_elements.get(); }
    std::istream& Stream() { return *m_stream; }
    int64_t Size() const { return m_size; }

private:
    bool Check(uint32_t expectedSignature);

    std::string m_fileName;
    std::unique_ptr<std::istream> m_stream;
    int64_t m_size = 0;
    std::unique_ptr<TDPElementList> m_elements;
};

// The given name when that file exists or the user's data folder holds no
// file of the same name; otherwise that folder's file, so a scheme moved
// into the user's own folder is found again.
std::string ResolveDataPluginPath(const std::string& fileName);
