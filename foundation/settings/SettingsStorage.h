#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The settings store every component reads and writes. Reads carry their own
// default (and, for integers, bounds). The base class is the null store: it
// answers every read with the default and drops every write; it serves when
// settings must not be loaded.
class TSettingsStorage {
public:
    TSettingsStorage() = default;
    virtual ~TSettingsStorage() = default;
    TSettingsStorage(const TSettingsStorage&) = delete;
    TSettingsStorage& operator=(const TSettingsStorage&) = delete;

    // Put before every section name; the options holder sets it.
    std::string RootPath;

    virtual bool SectionExists(const std::string& section);
    virtual void OpenSection(const std::string& section);
    virtual bool ReadBool(const std::string& name, bool defaultValue);
    virtual int32_t ReadInteger(const std::string& name, int32_t minimum, int32_t maximum, int32_t defaultValue);
    virtual std::string ReadString(const std::string& name, const std::string& defaultValue);
    virtual void WriteBool(const std::string& name, bool value);
    virtual void WriteInteger(const std::string& name, int32_t value);
    virtual void WriteString(const std::string& name, const std::string& value);

    // A long text is a section of its own, named like the value, holding
    // chunks "0", "1", ... and their "Count". The caller's section is not
    // restored afterwards.
    std::string ReadLongString(const std::string& name, const std::string& defaultValue);
    void WriteLongString(const std::string& name, const std::string& text);

    // A block kept as a long text of lower-case hex digits. Reading returns
    // only the bytes that were decoded: decoding stops at the first pair that
    // is not two hex digits.
    std::vector<uint8_t> ReadBinary(const std::string& name);
    void WriteBinary(const std::string& name, const uint8_t* data, size_t length);
};

constexpr int32_t kMinInt = INT32_MIN;
constexpr int32_t kMaxInt = INT32_MAX;

// The longest piece of a long text before it is extended past blanks.
constexpr size_t kLongStringChunk = 512;

// Splits a long text as WriteLongString stores it: no chunk ends, and no
// following chunk starts, with a blank or control character while text remains.
std::vector<std::string> SplitLongString(const std::string& text);

// The settings store kept in the current user's registry.
class TRegistryEx : public TSettingsStorage {
public:
    TRegistryEx();
    // Writes what changed; a failure here is silent (use Flush to see it).
    ~TRegistryEx() override;

    bool SectionExists(const std::string& section) override;
    void OpenSection(const std::string& section) override;
    bool ReadBool(const std::string& name, bool defaultValue) override;
    int32_t ReadInteger(const std::string& name, int32_t minimum, int32_t maximum, int32_t defaultValue) override;
    std::string ReadString(const std::string& name, const std::string& defaultValue) override;
    void WriteBool(const std::string& name, bool value) override;
    void WriteInteger(const std::string& name, int32_t value) override;
    void WriteString(const std::string& name, const std::string& value) override;

    // Removes a value of the current section (the recent-file lists clear
    // their old entries this way).
    void DeleteValue(const std::string& name);
    // Writes the registry now; false with the reason when it failed.
    bool Flush(std::string* error = nullptr);

private:
    std::string m_key; // the current section's key path; empty before OpenSection
};
