/*
 * Keeps a tree of keys with typed values in memory and stores it as one text file. The constructor
 * reads and parses that file, reads and writes then work on the tree alone, and nothing reaches
 * the disk until Flush. A Modified flag, set by changes, lets Flush skip needless writes. Paths
 * are split at backslashes, and names are matched without regard to ASCII case. One shared
 * registry for the current user is created at its first use.
 */
#include "platform/UserRegistry.h"

#include "platform/AtomicFile.h"
#include "platform/Environment.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace platform {
namespace {

// First line of the file; Parse refuses a text that does not begin with exactly this line.
constexpr const char* kSignature = "QULREG 1";

// Folds only A to Z. Other bytes, such as those of accented letters in UTF-8, stay as they are, so
// such letters still differ by case.
std::string Fold(const std::string& s) {
    std::string out = s;
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Keys and values keep the case they were created with but are found by
// their folded names.
struct TKey {
    std::string Name;
    std::map<std::string, std::pair<std::string, TRegValue>> Values; // folded -> (name, value)
    std::map<std::string, std::unique_ptr<TKey>> Children;         // folded -> key
};

// Empty parts are dropped, so "\A\\B\" gives A and B just as "A\B" does, and an empty path gives
// no parts, which means the root.
std::vector<std::string> SplitPath(const std::string& path) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : path) {
        if (c == '\\') {
            if (!part.empty())
                parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty())
        parts.push_back(part);
    return parts;
}

// Text lines: a byte that would break the line structure is escaped.
std::string Escape(const std::string& s) {
    static const char* kHex = "0123456789abcdef";
    std::string out;
    for (unsigned char c : s) {
        if (c == '\\') {
            out += "\\\\";
        } else if (c < 0x20 || c == 0x7F || c == ']' || c == '=') {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Accepts just the two forms that Escape writes, a doubled backslash and \x with two hex digits.
// Anything else, such as a lone backslash at the end, fails and leaves out partly filled.
bool Unescape(const std::string& s, std::string& out) {
    out.clear();
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\') {
            out += s[i];
            continue;
        }
        if (i + 1 < s.size() && s[i + 1] == '\\') {
            out += '\\';
            ++i;
            continue;
        }
        if (i + 3 < s.size() && s[i + 1] == 'x') {
            int hi = HexValue(s[i + 2]), lo = HexValue(s[i + 3]);
            if (hi < 0 || lo < 0)
                return false;
            out += static_cast<char>(hi * 16 + lo);
            i += 3;
            continue;
        }
        return false;
    }
    return true;
}

std::string ToHex(const std::string& bytes) {
    static const char* kHex = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
    return out;
}

// An odd number of digits cannot form whole bytes and fails; an empty text is valid and gives
// empty data.
bool FromHex(const std::string& text, std::string& out) {
    if (text.size() % 2)
        return false;
    out.clear();
    for (size_t i = 0; i < text.size(); i += 2) {
        int hi = HexValue(text[i]), lo = HexValue(text[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        out += static_cast<char>(hi * 16 + lo);
    }
    return true;
}

// Writes a key's section, then its children with the path extended. The root has an empty path and
// gets no section line. A key without values still gets its line, so it survives a reload. The
// maps are sorted, so equal contents give the same text.
void WriteKey(const TKey& key, const std::string& path, std::ostringstream& out) {
    if (!path.empty()) {
        out << '[' << Escape(path) << "]\n";
        for (const auto& [folded, entry] : key.Values) {
            const TRegValue& v = entry.second;
            switch (v.Type) {
            case TRegValueType::Integer: {
                uint32_t n = 0;
                // The bytes are stored lowest first and absent ones count as 0: FE FF FF FF is
                // written as -2.
                for (size_t i = 0; i < 4 && i < v.Data.size(); ++i)
                    n |= uint32_t(uint8_t(v.Data[i])) << (8 * i);
                out << "i:" << Escape(entry.first) << '=' << static_cast<int32_t>(n) << '\n';
                break;
            }
            case TRegValueType::String:
                out << "s:" << Escape(entry.first) << '=' << Escape(v.Data) << '\n';
                break;
            case TRegValueType::Binary:
                out << "b:" << Escape(entry.first) << '=' << ToHex(v.Data) << '\n';
                break;
            }
        }
    }
    for (const auto& [folded, child] : key.Children)
        WriteKey(*child, path.empty() ? child->Name : path + "\\" + child->Name, out);
}

} // namespace

struct TUserRegistry::TImpl {
    std::string FileName;
    TKey Root;
    bool Modified = false;

    // Returns null when a part of the path is missing and creates nothing; an empty path finds the
    // root. The cast lets const readers and changing methods share one lookup.
    TKey* Find(const std::string& path) const {
        const TKey* key = &Root;
        for (const std::string& part : SplitPath(path)) {
            auto it = key->Children.find(Fold(part));
            if (it == key->Children.end())
                return nullptr;
            key = it->second.get();
        }
        return const_cast<TKey*>(key);
    }

    // Creates each missing key along the path and marks the tree modified only if it made one. An
    // existing key keeps the spelling it was created with.
    TKey& Create(const std::string& path) {
        TKey* key = &Root;
        for (const std::string& part : SplitPath(path)) {
            auto& slot = key->Children[Fold(part)];
            if (!slot) {
                slot = std::make_unique<TKey>();
                slot->Name = part;
                Modified = true;
            }
            key = slot.get();
        }
        return *key;
    }

    // Strict: the first malformed line fails the whole text, and keys read up to then stay in the
    // tree for the caller to discard.
    bool Parse(const std::string& text) {
        std::istringstream in(text);
        std::string line;
        if (!std::getline(in, line) || line != kSignature)
            return false;
        TKey* current = nullptr;
        while (std::getline(in, line)) {
            if (line.empty())
                continue;
            if (line.front() == '[') {
                if (line.back() != ']')
                    return false;
                std::string path;
                if (!Unescape(line.substr(1, line.size() - 2), path))
                    return false;
                current = &Create(path);
                continue;
            }
            auto eq = line.find('=');
            // A value needs a section before it and the shape "t:name=data". In "i:Tab=8" the "="
            // is at 5, so the name is the 3 characters from position 2.
            if (!current || line.size() < 2 || line[1] != ':' || eq == std::string::npos)
                return false;
            std::string name, data;
            if (!Unescape(line.substr(2, eq - 2), name))
                return false;
            std::string raw = line.substr(eq + 1);
            TRegValue v;
            switch (line[0]) {
            case 'i': {
                errno = 0;
                char* end = nullptr;
                long long n = std::strtoll(raw.c_str(), &end, 10);
                // An empty number must be caught separately, because strtoll then stops at the
                // terminating zero just as after a complete number. Trailing text and values
                // outside 32 bits are refused.
                if (raw.empty() || *end || errno || n < INT32_MIN || n > INT32_MAX)
                    return false;
                v.Type = TRegValueType::Integer;
                uint32_t u = static_cast<uint32_t>(static_cast<int32_t>(n));
                for (int i = 0; i < 4; ++i)
                    v.Data += static_cast<char>((u >> (8 * i)) & 0xFF);
                break;
            }
            case 's':
                if (!Unescape(raw, data))
                    return false;
                v.Type = TRegValueType::String;
                v.Data = data;
                break;
            case 'b':
                if (!FromHex(raw, data))
                    return false;
                v.Type = TRegValueType::Binary;
                v.Data = data;
                break;
            default:
                return false;
            }
            // A repeated name, in whatever case, replaces the earlier value and its spelling.
            current->Values[Fold(name)] = {name, v};
        }
        return true;
    }
};

namespace {
// An error number for the next read to report in place of reading; 0 means none.
int g_readFault = 0;

// The whole file, or false with the errno (ENOENT: there is none).
bool ReadSettingsFile(const std::string& fileName, std::string& text, int& error) {
    // exchange clears the fault, so it strikes one read only. The stat call keeps a missing file
    // reported as missing, which the constructor treats differently from an unreadable one.
    if (const int fault = std::exchange(g_readFault, 0)) {
        struct stat st{};
        error = ::stat(fileName.c_str(), &st) == 0 ? fault : errno;
        return false;
    }
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return false;
    }
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            text.append(buffer, static_cast<size_t>(n));
            continue;
        }
        // A signal interrupted the read before any data came; it is simply tried again.
        if (n < 0 && errno == EINTR)
            continue;
        // Taken before close, which may change errno.
        error = n < 0 ? errno : 0;
        ::close(fd);
        return n == 0;
    }
}
} // namespace

void SetUserRegistryReadFault(int error) { g_readFault = error; }

TUserRegistry::TUserRegistry(std::string fileName) : m(std::make_unique<TImpl>()) {
    m->FileName = std::move(fileName);
    std::string text;
    int error = 0;
    const bool read = ReadSettingsFile(m->FileName, text, error);
    // No file yet is the normal first start: the registry is empty and there is nothing to keep
    // aside.
    if (!read && error == ENOENT)
        return;
    // A file that cannot be read or parsed is kept for the user to look at;
    // the registry starts empty and the next save makes a new file.
    if (!read)
        KeepFileAside(m->FileName, "unreadable");
    else if (!m->Parse(text)) {
        // Drops whatever Parse had built before it met the bad line.
        m->Root = TKey{};
        KeepFileAside(m->FileName, "damaged");
    }
    // Parse builds keys through Create, which sets the flag; loading alone must not cause a write.
    m->Modified = false;
}

TUserRegistry::~TUserRegistry() = default;

bool TUserRegistry::KeyExists(const std::string& path) const { return m->Find(path) != nullptr; }

void TUserRegistry::CreateKey(const std::string& path) { m->Create(path); }

bool TUserRegistry::ReadValue(const std::string& path, const std::string& name, TRegValue& out) const {
    TKey* key = m->Find(path);
    if (!key)
        return false;
    auto it = key->Values.find(Fold(name));
    if (it == key->Values.end())
        return false;
    out = it->second.second;
    return true;
}

void TUserRegistry::WriteValue(const std::string& path, const std::string& name, const TRegValue& value) {
    TKey& key = m->Create(path);
    auto& slot = key.Values[Fold(name)];
    // An unchanged value causes no save. The name is compared with its case, so writing "tab" over
    // "Tab" counts as a change and takes the new spelling.
    if (slot.first == name && slot.second.Type == value.Type && slot.second.Data == value.Data)
        return;
    slot = {name, value};
    m->Modified = true;
}

void TUserRegistry::DeleteValue(const std::string& path, const std::string& name) {
    TKey* key = m->Find(path);
    // A missing key or value changes nothing, and the key is not created for the sake of deleting.
    if (key && key->Values.erase(Fold(name)))
        m->Modified = true;
}

// Names come in their created spelling but sorted by folded name. A missing key gives an empty
// list, like a key without values.
std::vector<std::string> TUserRegistry::ValueNames(const std::string& path) const {
    std::vector<std::string> names;
    if (TKey* key = m->Find(path))
        for (const auto& [folded, entry] : key->Values)
            names.push_back(entry.first);
    return names;
}

bool TUserRegistry::Flush(std::string* error) {
    if (!m->Modified)
        return true;
    std::ostringstream out;
    out << kSignature << '\n';
    WriteKey(m->Root, "", out);
    std::string folder = m->FileName.substr(0, m->FileName.rfind('/'));
    if (!folder.empty()) {
        std::error_code ec;
        // create_directories returns true only when it made a folder, so a new one is closed to
        // other users while an existing one keeps its permissions.
        if (std::filesystem::create_directories(folder, ec))
            ::chmod(folder.c_str(), 0700);
    }
    // On failure Modified stays set, so a later Flush tries again.
    if (!WriteFileAtomically(m->FileName, out.str(), error))
        return false;
    m->Modified = false;
    return true;
}

bool TUserRegistry::Modified() const { return m->Modified; }

const std::string& TUserRegistry::FileName() const { return m->FileName; }

namespace {
std::unique_ptr<TUserRegistry> g_registry;
}

std::string CurrentUserRegistryFileName() {
    std::string config = GetEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative path is ignored as if unset, since it would depend on the current directory.
    if (config.empty() || config.front() != '/')
        config = GetEnvironmentVariable("HOME") + "/.config";
    return config + "/Quillane Word Processor/registry";
}

TUserRegistry& CurrentUserRegistry() {
    if (!g_registry)
        g_registry = std::make_unique<TUserRegistry>(CurrentUserRegistryFileName());
    return *g_registry;
}

// The destructor does not write, so changes not flushed before this are lost. References from
// CurrentUserRegistry become invalid; its next call works out the file name again and reads the
// file anew.
void ResetCurrentUserRegistry() { g_registry.reset(); }

} // namespace platform
