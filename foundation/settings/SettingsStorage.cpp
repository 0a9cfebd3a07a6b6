/*
 * Implements the null store, the long-text and binary forms, and the registry store. Binary data
 * becomes hex, hex becomes a long text, and a long text becomes numbered chunks written through
 * the virtual string and integer calls, so a back end supplies only the simple values. Registry
 * reads and writes act on the section opened last; before the first OpenSection, reads give the
 * default and writes do nothing. Long texts and blocks open a section of their own, so a caller
 * has to reopen its section before touching further values.
 */
#include "foundation/settings/SettingsStorage.h"

#include "platform/UserRegistry.h"

namespace {

// The cast keeps bytes above 127, as in UTF-8 text, from comparing as negative where char is
// signed.
bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= 32; }

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

int32_t Clamp(int32_t value, int32_t minimum, int32_t maximum) {
    if (value < minimum)
        return minimum;
    if (value > maximum)
        return maximum;
    return value;
}

} // namespace

bool TSettingsStorage::SectionExists(const std::string&) { return false; }
void TSettingsStorage::OpenSection(const std::string&) {}
bool TSettingsStorage::ReadBool(const std::string&, bool defaultValue) { return defaultValue; }
int32_t TSettingsStorage::ReadInteger(const std::string&, int32_t, int32_t, int32_t defaultValue) {
    return defaultValue;
}
std::string TSettingsStorage::ReadString(const std::string&, const std::string& defaultValue) {
    return defaultValue;
}
void TSettingsStorage::WriteBool(const std::string&, bool) {}
void TSettingsStorage::WriteInteger(const std::string&, int32_t) {}
void TSettingsStorage::WriteString(const std::string&, const std::string&) {}

std::vector<std::string> SplitLongString(const std::string& text) {
    std::vector<std::string> chunks;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t len = std::min(kLongStringChunk, text.size() - pos);
        // Grows the chunk until both sides of the cut are non-blank. In a 600-character text whose
        // only blank is at index 512, the chunks come out at 514 and 86 characters.
        while (pos + len < text.size() && (IsBlankOrControl(text[pos + len]) || IsBlankOrControl(text[pos + len - 1])))
            ++len;
        chunks.push_back(text.substr(pos, len));
        pos += len;
    }
    return chunks;
}

void TSettingsStorage::WriteLongString(const std::string& name, const std::string& text) {
    OpenSection(name);
    std::vector<std::string> chunks = SplitLongString(text);
    for (size_t i = 0; i < chunks.size(); ++i)
        WriteString(std::to_string(i), chunks[i]);
    // Reading goes by this count, so chunks numbered beyond it are not joined in.
    WriteInteger("Count", static_cast<int32_t>(chunks.size()));
}

std::string TSettingsStorage::ReadLongString(const std::string& name, const std::string& defaultValue) {
    OpenSection(name);
    // The bounds let -1 through as the sign of an absent count, and the registry store clamps a
    // lower stored value to it. A count of 0 gives an empty text, not the default.
    int32_t count = ReadInteger("Count", -1, kMaxInt, -1);
    if (count == -1)
        return defaultValue;
    std::string text;
    for (int32_t i = 0; i < count; ++i)
        text += ReadString(std::to_string(i), "");
    return text;
}

void TSettingsStorage::WriteBinary(const std::string& name, const uint8_t* data, size_t length) {
    static const char* kHex = "0123456789abcdef";
    std::string text;
    text.reserve(length * 2);
    for (size_t i = 0; i < length; ++i) {
        text += kHex[data[i] >> 4];
        text += kHex[data[i] & 15];
    }
    WriteLongString(name, text);
}

std::vector<uint8_t> TSettingsStorage::ReadBinary(const std::string& name) {
    std::string text = ReadLongString(name, "");
    std::vector<uint8_t> bytes;
    bytes.reserve(text.size() / 2);
    // An odd last digit has no partner and is dropped.
    for (size_t i = 0; i + 1 < text.size(); i += 2) {
        int hi = HexDigit(text[i]), lo = HexDigit(text[i + 1]);
        if (hi < 0 || lo < 0)
            break;
        bytes.push_back(static_cast<uint8_t>(hi * 16 + lo));
    }
    return bytes;
}

// The registry back end: one key per section below RootPath.

TRegistryEx::TRegistryEx() = default;

TRegistryEx::~TRegistryEx() { Flush(); }

bool TRegistryEx::SectionExists(const std::string& section) {
    return platform::CurrentUserRegistry().KeyExists(RootPath + section);
}

void TRegistryEx::OpenSection(const std::string& section) {
    // RootPath and the name are joined with nothing between, so RootPath has to bring its own
    // separator. The key is created even when the section is only going to be read.
    m_key = RootPath + section;
    platform::CurrentUserRegistry().CreateKey(m_key);
}

namespace {
// A value's first 4 bytes as a signed integer, whatever its stored type; a
// shorter value is padded with zeros.
int32_t FirstFourBytes(const std::string& data) {
    // The lowest byte comes first: the text "10" has the bytes 31 30 in hex and reads as 12337,
    // not 10.
    uint32_t n = 0;
    for (size_t i = 0; i < 4 && i < data.size(); ++i)
        n |= uint32_t(uint8_t(data[i])) << (8 * i);
    return static_cast<int32_t>(n);
}
} // namespace

bool TRegistryEx::ReadBool(const std::string& name, bool defaultValue) {
    platform::TRegValue v;
    if (m_key.empty() || !platform::CurrentUserRegistry().ReadValue(m_key, name, v))
        return defaultValue;
    return FirstFourBytes(v.Data) != 0;
}

int32_t TRegistryEx::ReadInteger(const std::string& name, int32_t minimum, int32_t maximum, int32_t defaultValue) {
    platform::TRegValue v;
    if (m_key.empty() || !platform::CurrentUserRegistry().ReadValue(m_key, name, v))
        return defaultValue;
    // Only a stored value is clamped; the default returned above may lie outside the bounds.
    return Clamp(FirstFourBytes(v.Data), minimum, maximum);
}

std::string TRegistryEx::ReadString(const std::string& name, const std::string& defaultValue) {
    platform::TRegValue v;
    if (m_key.empty() || !platform::CurrentUserRegistry().ReadValue(m_key, name, v))
        return defaultValue;
    return v.Data.substr(0, v.Data.find('\0'));
}

void TRegistryEx::WriteInteger(const std::string& name, int32_t value) {
    if (m_key.empty())
        return;
    platform::TRegValue v;
    v.Type = platform::TRegValueType::Integer;
    // Low byte first, as FirstFourBytes expects: -2 is stored as FE FF FF FF.
    for (int i = 0; i < 4; ++i)
        v.Data += static_cast<char>((static_cast<uint32_t>(value) >> (8 * i)) & 0xFF);
    platform::CurrentUserRegistry().WriteValue(m_key, name, v);
}

void TRegistryEx::WriteBool(const std::string& name, bool value) { WriteInteger(name, value ? 1 : 0); }

void TRegistryEx::WriteString(const std::string& name, const std::string& value) {
    if (m_key.empty())
        return;
    platform::TRegValue v;
    v.Type = platform::TRegValueType::String;
    // A registry string ends at its first zero byte.
    v.Data = value.substr(0, value.find('\0'));
    platform::CurrentUserRegistry().WriteValue(m_key, name, v);
}

void TRegistryEx::DeleteValue(const std::string& name) {
    if (!m_key.empty())
        platform::CurrentUserRegistry().DeleteValue(m_key, name);
}

// Does not depend on the current section, so it can be called before any OpenSection.
bool TRegistryEx::Flush(std::string* error) { return platform::CurrentUserRegistry().Flush(error); }
