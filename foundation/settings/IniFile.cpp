#include "foundation/settings/IniFile.h"

#include "platform/AtomicFile.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <filesystem>

namespace {

// FIXME: names should compare by the user's locale; ASCII case folding
// serves the names the program writes, which are ASCII.
std::string Fold(const std::string& s) {
    std::string out = s;
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool ReadWholeFile(const std::string& name, std::string& text) {
    int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char chunk[65536];
    for (;;) {
        ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ::close(fd);
            return false;
        }
        text.append(chunk, static_cast<size_t>(n));
    }
    ::close(fd);
    return true;
}

// Lines end in CR LF, LF or CR.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(line);
            line.clear();
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            line += c;
        }
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

} // namespace

const std::string* TIniFileGroup::Find(const std::string& name) const {
    std::string key = Fold(name);
    auto it = std::lower_bound(Names.begin(), Names.end(), key,
                               [](const auto& entry, const std::string& k) { return Fold(entry.first) < k; });
    if (it == Names.end() || Fold(it->first) != key)
        return nullptr;
    return &Values[it->second];
}

bool ParseIniInteger(const std::string& text, int32_t& value) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    bool hex = i < text.size() && text[i] == '$';
    if (hex)
        ++i;
    if (i >= text.size())
        return false;
    int64_t n = 0;
    int digits = 0;
    for (; i < text.size(); ++i) {
        char c = text[i];
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return false;
        n = n * (hex ? 16 : 10) + d;
        if (++digits > (hex ? 8 : 10))
            return false;
    }
    if (hex) {
        // Hex digits give the 32-bit pattern: $FFFFFFFF is -1.
        int32_t bits = static_cast<int32_t>(static_cast<uint32_t>(n));
        value = negative ? static_cast<int32_t>(0u - static_cast<uint32_t>(bits)) : bits;
        return true;
    }
    if (negative)
        n = -n;
    if (n < INT32_MIN || n > INT32_MAX)
        return false;
    value = static_cast<int32_t>(n);
    return true;
}

TIniFile::TIniFile(std::string fileName, bool writeMode) : FileName(std::move(fileName)), WriteMode(writeMode) {
    if (!WriteMode)
        Load();
}

TIniFile::~TIniFile() {
    if (WriteMode && !m_saved)
        Save();
}

void TIniFile::Load() {
    std::error_code ec;
    if (!std::filesystem::exists(FileName, ec))
        return;
    std::string text;
    if (!ReadWholeFile(FileName, text)) {
        // An unreadable file gives an empty store; it is kept aside so that
        // the next save cannot silently overwrite what it held.
        platform::KeepFileAside(FileName, "unreadable");
        return;
    }
    // Lines grouped by section first, split into names and texts afterwards.
    std::map<std::string, std::vector<std::string>> raw;
    std::vector<std::string>* current = nullptr;
    for (const std::string& line : SplitLines(text)) {
        if (line.size() <= 2)
            continue;
        if (line[0] == '[') {
            std::string name = line.substr(1, line.size() - 2);
            std::string key = Fold(name);
            current = &raw[key];
            continue;
        }
        if (current)
            current->push_back(line);
    }
    for (auto& [key, lines] : raw) {
        auto group = std::make_unique<TIniFileGroup>();
        for (const std::string& line : lines) {
            size_t eq = line.find('=');
            if (eq == std::string::npos)
                continue;
            group->Names.emplace_back(line.substr(0, eq), group->Values.size());
            group->Values.push_back(line.substr(eq + 1));
        }
        std::stable_sort(group->Names.begin(), group->Names.end(),
                         [](const auto& a, const auto& b) { return Fold(a.first) < Fold(b.first); });
        m_sections[key] = std::move(group);
    }
}

bool TIniFile::SectionExists(const std::string& section) {
    return !WriteMode && m_sections.count(Fold(RootPath + section)) > 0;
}

void TIniFile::OpenSection(const std::string& section) {
    if (WriteMode) {
        if (!m_lines.empty())
            m_lines.emplace_back();
        m_lines.push_back("[" + RootPath + section + "]");
        return;
    }
    auto it = m_sections.find(Fold(RootPath + section));
    m_currentGroup = it == m_sections.end() ? nullptr : it->second.get();
}

std::string TIniFile::ReadString(const std::string& name, const std::string& defaultValue) {
    if (WriteMode || !m_currentGroup)
        return defaultValue;
    const std::string* text = m_currentGroup->Find(name);
    return text ? *text : defaultValue;
}

bool TIniFile::ReadBool(const std::string& name, bool defaultValue) {
    return ReadString(name, defaultValue ? "1" : "0") == "1";
}

int32_t TIniFile::ReadInteger(const std::string& name, int32_t minimum, int32_t maximum, int32_t defaultValue) {
    if (WriteMode || !m_currentGroup)
        return defaultValue;
    const std::string* text = m_currentGroup->Find(name);
    int32_t value = 0;
    if (!text || !ParseIniInteger(*text, value))
        return defaultValue;
    // A stored value equal to the default comes back unclamped, as it was.
    if (value == defaultValue)
        return value;
    return std::clamp(value, minimum, std::max(minimum, maximum));
}

void TIniFile::WriteString(const std::string& name, const std::string& value) {
    if (WriteMode)
        m_lines.push_back(name + "=" + value);
}

void TIniFile::WriteBool(const std::string& name, bool value) { WriteString(name, value ? "1" : "0"); }

void TIniFile::WriteInteger(const std::string& name, int32_t value) { WriteString(name, std::to_string(value)); }

bool TIniFile::Save(std::string* error) {
    if (!WriteMode)
        return true;
    m_saved = true;
    std::string text;
    for (const std::string& line : m_lines) {
        text += line;
        text += "\r\n";
    }
    return platform::WriteFileAtomically(FileName, text, error);
}
