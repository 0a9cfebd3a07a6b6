#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// The current user's registry: a tree of keys holding typed values, kept in
// one file. Key and value names compare without regard to ASCII case, as the
// registry's do; a key path separates its keys with backslashes
// ("Software\Quillane Word Processor\General").
enum class TRegValueType : uint8_t { Integer, String, Binary };

struct TRegValue {
    TRegValueType Type = TRegValueType::String;
    std::string Data; // Integer: 4 bytes little-endian; String: the text; Binary: the bytes
};

class TUserRegistry {
public:
    // Loads the file; a missing file is an empty registry. A file that cannot
    // be read or parsed is kept aside (".unreadable-" or ".damaged-" and the
    // time, see KeepFileAside) so that the next save cannot silently
    // overwrite what it held, and the registry starts empty.
    explicit TUserRegistry(std::string fileName);
    ~TUserRegistry();
    TUserRegistry(const TUserRegistry&) = delete;
    TUserRegistry& operator=(const TUserRegistry&) = delete;

    bool KeyExists(const std::string& path) const;
    void CreateKey(const std::string& path);
    bool ReadValue(const std::string& path, const std::string& name, TRegValue& out) const;
    // Creates the key when missing.
    void WriteValue(const std::string& path, const std::string& name, const TRegValue& value);
    void DeleteValue(const std::string& path, const std::string& name);
    std::vector<std::string> ValueNames(const std::string& path) const;

    // Writes the file atomically when something changed; false (with the
    // reason) when it could not be written, leaving the old file as it was.
    bool Flush(std::string* error = nullptr);
    bool Modified() const;
    const std::string& FileName() const;

private:
    struct TImpl;
    std::unique_ptr<TImpl> m;
};

// The process-wide registry of the current user, in the XDG config folder:
// $XDG_CONFIG_HOME/Quillane Word Processor/registry (made 0700 when created).
TUserRegistry& CurrentUserRegistry();
// The file that CurrentUserRegistry uses.
std::string CurrentUserRegistryFileName();
// Makes the next load fail as if reading the file had failed with `error`
// (EACCES: a file the user may not read). The superuser reads every file, so
// the tests simulate the failure with this.
void SetUserRegistryReadFault(int error);
// Forgets the process-wide registry (tests; the next call loads it afresh).
void ResetCurrentUserRegistry();

} // namespace platform
