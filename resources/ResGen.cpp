// Build-time generator of the program's built-in resources.
//
// Usage: qul_resgen OUTPUT.cpp FILE...
//
// Each FILE is resources/data/TYPE/NAME.EXT: the folder names the resource
// type, the file name up to its first "." the resource name. A file ending in
// ".idtable" is a text table turned into an id-indexed string table; every
// other file is taken byte for byte. The output defines the table of built-in
// resources that foundation/system/Resources.cpp searches.
//
// Text table lines: "ID<TAB>TEXT". Blank lines and lines starting with "#"
// are skipped; a trailing carriage return is dropped. The file is UTF-8 and
// each text is stored in code page 1252; in a text "\\" is a backslash, "\t",
// "\r" and "\n" the control characters and "\xHH" the byte HH as it stands.
// Ids are signed decimal numbers and must be strictly ascending; a text may
// hold at most 255 bytes. Any fault stops the build with a message naming the
// file and line.
//
// A ".hotkeys" file is the default hot-key table: "COMMAND<TAB>KEYCODE<TAB>
// NAME" lines, the key code in hexadecimal ("0x594B04"), sorted by command.
// It becomes N 32-bit key codes followed by the N command ids. No key may
// stand twice, byte 3 of a key code is zero and byte 0 holds only the Shift,
// Alt and Ctrl bits.
//
// A ".rows" file is the command category table: "NAME<TAB>IDS" lines, the
// ids separated by blanks; a line that starts with a tab adds ids to the row
// above. Each row becomes a length byte, the name and 88 32-bit slots, the
// unused ones 0.
//
// A ".menu" file is a menu tree: one item a line, "CAPTION<TAB>ID", each
// leading tab one level deeper below the item above; "-" alone is a
// separator and an item without an id opens a submenu (id 0). It becomes the
// menu description the program reads: per item a length byte, the caption
// in code page 1252 and the 32-bit id; byte 254 before an item's children and
// 255 after them.
//
// Every command id of those files except 0 needs a hint: an entry of
// COMMANDHINTS/COMMANDHINTS.idtable among the same inputs, or a place on a
// "%runtime-hints<TAB>IDS" line of its file (hints the program makes itself,
// and in menus the tags of places and submenus that the program fills).
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

struct TInputError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

[[noreturn]] void Fail(const std::string& file, int line, const std::string& message) {
    std::ostringstream text;
    text << file;
    if (line > 0)
        text << ":" << line;
    text << ": " << message;
    throw TInputError(text.str());
}

std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        Fail(path, 0, "cannot be read");
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The code page 1252 byte of a code point; -1 when the page has none.
int CodePoint1252(uint32_t cp) {
    static const uint16_t kHigh[32] = {
        0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
        0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
        return static_cast<int>(cp);
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] != 0 && kHigh[i] == cp)
            return 0x80 + i;
    return -1;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// One UTF-8 sequence starting at text[i]; i moves past it.
uint32_t DecodeUtf8(const std::string& text, size_t& i, const std::string& file, int line) {
    auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
    uint8_t lead = byte(i);
    int extra = lead < 0x80 ? 0 : (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2
                                : (lead & 0xF8) == 0xF0 ? 3 : -1;
    if (extra < 0)
        Fail(file, line, "is not valid UTF-8");
    uint32_t cp = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        if (i + k >= text.size() || (byte(i + k) & 0xC0) != 0x80)
            Fail(file, line, "is not valid UTF-8");
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    i += extra + 1;
    return cp;
}

std::string EncodeText(const std::string& text, const std::string& file, int line) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        if (text[i] != '\\') {
            int b = CodePoint1252(DecodeUtf8(text, i, file, line));
            if (b < 0)
                Fail(file, line, "has a character that code page 1252 lacks");
            out += static_cast<char>(b);
            continue;
        }
        if (i + 1 >= text.size())
            Fail(file, line, "ends in a lone backslash");
        char e = text[i + 1];
        i += 2;
        switch (e) {
        case '\\': out += '\\'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case 'n': out += '\n'; break;
        case 'x': {
            int hi = i < text.size() ? HexDigit(text[i]) : -1;
            int lo = i + 1 < text.size() ? HexDigit(text[i + 1]) : -1;
            if (hi < 0 || lo < 0)
                Fail(file, line, "has \\x without two hex digits");
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
            break;
        }
        default: Fail(file, line, std::string("has the unknown escape \\") + e);
        }
    }
    return out;
}

void AppendDWord(std::string& out, uint32_t value) {
    for (int k = 0; k < 4; ++k)
        out += static_cast<char>((value >> (8 * k)) & 0xFF);
}

int32_t ParseId(const std::string& text, const std::string& file, int line) {
    size_t i = text[0] == '-' ? 1 : 0;
    if (i == text.size())
        Fail(file, line, "has no id");
    int64_t value = 0;
    for (size_t k = i; k < text.size(); ++k) {
        if (text[k] < '0' || text[k] > '9')
            Fail(file, line, "has an id that is not a decimal number: " + text);
        value = value * 10 + (text[k] - '0');
        if (value > 2147483648LL)
            Fail(file, line, "has an id beyond 32 bits: " + text);
    }
    value = i ? -value : value;
    if (value > INT32_MAX)
        Fail(file, line, "has an id beyond 32 bits: " + text);
    return static_cast<int32_t>(value);
}

// The id-indexed string table: count, ids, (offset << 8 | length), texts.
std::string BuildIdTable(const std::string& path) {
    std::string source = ReadWholeFile(path);
    std::vector<std::pair<int32_t, std::string>> entries;
    std::istringstream lines(source);
    std::string text;
    int line = 0;
    while (std::getline(lines, text)) {
        ++line;
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
        if (text.empty() || text[0] == '#')
            continue;
        size_t tab = text.find('\t');
        if (tab == std::string::npos)
            Fail(path, line, "has no tab between id and text");
        int32_t id = ParseId(text.substr(0, tab), path, line);
        if (!entries.empty() && id <= entries.back().first)
            Fail(path, line, "has id " + std::to_string(id) + ", not greater than the id before it");
        std::string bytes = EncodeText(text.substr(tab + 1), path, line);
        if (bytes.size() > 255)
            Fail(path, line, "has a text of " + std::to_string(bytes.size()) + " bytes (at most 255)");
        entries.emplace_back(id, std::move(bytes));
    }

    std::string out;
    AppendDWord(out, static_cast<uint32_t>(entries.size()));
    for (const auto& [id, bytes] : entries)
        AppendDWord(out, static_cast<uint32_t>(id));
    uint64_t offset = 4 + 8 * static_cast<uint64_t>(entries.size());
    for (const auto& [id, bytes] : entries) {
        if (offset + bytes.size() > 0xFFFFFF)
            Fail(path, 0, "is too large: text offsets must fit 24 bits");
        AppendDWord(out, static_cast<uint32_t>(offset << 8 | bytes.size()));
        offset += bytes.size();
    }
    for (const auto& [id, bytes] : entries)
        out += bytes;
    return out;
}

std::string BaseName(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ParentName(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos || slash == 0)
        return "";
    return BaseName(path.substr(0, slash));
}

bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Names end up in C string literals; keeping them to letters, digits and "_"
// also keeps them free of anything that would need escaping.
void CheckName(const std::string& name, const std::string& path, const char* what) {
    if (name.empty())
        Fail(path, 0, std::string("has an empty resource ") + what);
    for (char c : name)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
            Fail(path, 0, std::string("has a resource ") + what +
                              " with other characters than A-Z, 0-9 and _: " + name);
}

void WriteBytes(std::ostream& out, const std::string& bytes) {
    static const char kHex[] = "0123456789abcdef";
    if (bytes.empty()) {
        out << "0";
        return;
    }
    for (size_t i = 0; i < bytes.size(); ++i) {
        uint8_t b = static_cast<uint8_t>(bytes[i]);
        out << (i % 16 == 0 ? "\n    " : " ") << "0x" << kHex[b >> 4] << kHex[b & 15] << ",";
    }
}

struct TResource {
    std::string Type, Name, Bytes;
};

// Command ids a table names, to be checked against the hint table once every
// input is read.
struct TNamedCommand {
    std::string File;
    int Line;
    int32_t Id;
};

std::vector<std::string> SplitBlanks(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

// The lines of a table file without comments and blank lines, with their
// numbers; "%runtime-hints" lines go to `runtimeHints`.
std::vector<std::pair<int, std::string>> TableLines(const std::string& path, std::set<int32_t>& runtimeHints) {
    std::vector<std::pair<int, std::string>> result;
    std::istringstream lines(ReadWholeFile(path));
    std::string text;
    int line = 0;
    while (std::getline(lines, text)) {
        ++line;
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
        if (text.empty() || text[0] == '#')
            continue;
        if (text.rfind("%runtime-hints\t", 0) == 0) {
            for (const std::string& id : SplitBlanks(text.substr(15)))
                runtimeHints.insert(ParseId(id, path, line));
            continue;
        }
        result.emplace_back(line, text);
    }
    return result;
}

uint32_t ParseKeyCode(const std::string& text, const std::string& file, int line) {
    if (text.size() < 3 || text.size() > 10 || text.compare(0, 2, "0x") != 0)
        Fail(file, line, "has a key code that is not 0x and hex digits: " + text);
    uint32_t value = 0;
    for (size_t k = 2; k < text.size(); ++k) {
        int digit = HexDigit(text[k]);
        if (digit < 0)
            Fail(file, line, "has a key code that is not 0x and hex digits: " + text);
        value = value << 4 | uint32_t(digit);
    }
    return value;
}

std::string BuildHotKeyTable(const std::string& path, std::vector<TNamedCommand>& named,
                             std::set<int32_t>& runtimeHints) {
    std::vector<std::pair<uint32_t, int32_t>> entries;
    std::set<uint32_t> keys;
    for (const auto& [line, text] : TableLines(path, runtimeHints)) {
        size_t tab = text.find('\t');
        size_t tab2 = tab == std::string::npos ? tab : text.find('\t', tab + 1);
        if (tab2 == std::string::npos)
            Fail(path, line, "is not command, tab, key code, tab, key name");
        int32_t command = ParseId(text.substr(0, tab), path, line);
        uint32_t key = ParseKeyCode(text.substr(tab + 1, tab2 - tab - 1), path, line);
        if (key == 0 || (key >> 24) != 0 || (key & 0xF8) != 0 || ((key >> 8) & 0xFF) == 0)
            Fail(path, line, "has a key code that is no key: " + text.substr(tab + 1, tab2 - tab - 1));
        if (!entries.empty() && command < entries.back().second)
            Fail(path, line, "has command " + std::to_string(command) + ", below the command before it");
        if (!keys.insert(key).second)
            Fail(path, line, "has a key a second time: " + text.substr(tab + 1, tab2 - tab - 1));
        entries.emplace_back(key, command);
        named.push_back({path, line, command});
    }
    std::string out;
    for (const auto& entry : entries)
        AppendDWord(out, entry.first);
    for (const auto& entry : entries)
        AppendDWord(out, static_cast<uint32_t>(entry.second));
    return out;
}

constexpr size_t kCategorySlots = 88;

std::string BuildCategoryRows(const std::string& path, std::vector<TNamedCommand>& named,
                              std::set<int32_t>& runtimeHints) {
    std::vector<std::pair<std::string, std::vector<int32_t>>> rows;
    for (const auto& [line, text] : TableLines(path, runtimeHints)) {
        size_t tab = text.find('\t');
        if (tab == std::string::npos)
            Fail(path, line, "has no tab between row name and ids");
        if (tab > 0) {
            std::string name = EncodeText(text.substr(0, tab), path, line);
            if (name.size() > 255)
                Fail(path, line, "has a row name of more than 255 bytes");
            rows.emplace_back(name, std::vector<int32_t>());
        } else if (rows.empty()) {
            Fail(path, line, "goes on with a row before the first");
        }
        for (const std::string& word : SplitBlanks(text.substr(tab + 1))) {
            int32_t id = ParseId(word, path, line);
            if (id == 0)
                Fail(path, line, "has id 0, which ends a row");
            rows.back().second.push_back(id);
            if (rows.back().second.size() > kCategorySlots)
                Fail(path, line, "has a row of more than 88 ids");
            named.push_back({path, line, id});
        }
    }
    std::string out;
    for (const auto& [name, ids] : rows) {
        out += static_cast<char>(name.size());
        out += name;
        for (size_t k = 0; k < kCategorySlots; ++k)
            AppendDWord(out, k < ids.size() ? static_cast<uint32_t>(ids[k]) : 0u);
    }
    return out;
}

// The ids of an id-indexed string table built by BuildIdTable.
std::set<int32_t> IdsOfTable(const std::string& table) {
    std::set<int32_t> ids;
    auto dword = [&](size_t at) {
        uint32_t v = 0;
        for (int k = 0; k < 4; ++k)
            v |= uint32_t(uint8_t(table[at + k])) << (8 * k);
        return v;
    };
    uint32_t count = dword(0);
    for (uint32_t i = 0; i < count; ++i)
        ids.insert(static_cast<int32_t>(dword(4 + 4 * size_t(i))));
    return ids;
}

std::string BuildMenu(const std::string& path, std::vector<TNamedCommand>& named, std::set<int32_t>& runtimeHints) {
    std::istringstream in(ReadWholeFile(path));
    std::string text;
    std::string out;
    int line = 0;
    size_t depth = 0;
    bool hasItem = false;
    while (std::getline(in, text)) {
        ++line;
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
        if (text.empty() || text[0] == '#')
            continue;
        if (text.rfind("%runtime-hints\t", 0) == 0) {
            for (const std::string& id : SplitBlanks(text.substr(15)))
                runtimeHints.insert(ParseId(id, path, line));
            continue;
        }
        size_t level = 0;
        while (level < text.size() && text[level] == '\t')
            ++level;
        if (level > depth + 1 || (level == depth + 1 && !hasItem))
            Fail(path, line, "is deeper than one level below the item above");
        if (level == depth + 1)
            out += char(254);
        for (; depth > level; --depth)
            out += char(255);
        depth = level;
        std::string item = text.substr(level);
        size_t tab = item.find('\t');
        std::string caption = EncodeText(item.substr(0, tab), path, line);
        int32_t id = tab == std::string::npos ? 0 : ParseId(item.substr(tab + 1), path, line);
        if (caption.empty())
            Fail(path, line, "has an item without a caption");
        if (caption.size() > 253)
            Fail(path, line, "has a caption of more than 253 bytes");
        out += char(caption.size());
        out += caption;
        AppendDWord(out, uint32_t(id));
        if (id != 0)
            named.push_back({path, line, id});
        hasItem = true;
    }
    for (; depth > 0; --depth)
        out += char(255);
    return out;
}

int Run(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: qul_resgen OUTPUT.cpp FILE...\n";
        return 2;
    }
    std::vector<TResource> resources;
    std::set<std::pair<std::string, std::string>> seen;
    std::vector<TNamedCommand> named;
    std::map<std::string, std::set<int32_t>> runtimeHints; // by file
    const std::set<int32_t>* hints = nullptr;
    for (int i = 2; i < argc; ++i) {
        std::string path = argv[i];
        std::string file = BaseName(path);
        TResource r;
        r.Type = ParentName(path);
        r.Name = file.substr(0, file.find('.'));
        CheckName(r.Type, path, "type");
        CheckName(r.Name, path, "name");
        if (!seen.insert({r.Type, r.Name}).second)
            Fail(path, 0, "names resource " + r.Type + "/" + r.Name + " a second time");
        if (EndsWith(file, ".idtable"))
            r.Bytes = BuildIdTable(path);
        else if (EndsWith(file, ".hotkeys"))
            r.Bytes = BuildHotKeyTable(path, named, runtimeHints[path]);
        else if (EndsWith(file, ".menu"))
            r.Bytes = BuildMenu(path, named, runtimeHints[path]);
        else if (EndsWith(file, ".rows"))
            r.Bytes = BuildCategoryRows(path, named, runtimeHints[path]);
        else
            r.Bytes = ReadWholeFile(path);
        if (r.Bytes.size() > 0x7FFFFFFF)
            Fail(path, 0, "is too large for a resource");
        resources.push_back(std::move(r));
    }
    std::set<int32_t> hintIds;
    for (const TResource& r : resources)
        if (r.Type == "COMMANDHINTS" && r.Name == "COMMANDHINTS") {
            hintIds = IdsOfTable(r.Bytes);
            hints = &hintIds;
        }
    for (const TNamedCommand& c : named) {
        if (c.Id == 0 || runtimeHints[c.File].count(c.Id))
            continue;
        if (!hints)
            Fail(c.File, c.Line, "names commands, but no COMMANDHINTS/COMMANDHINTS.idtable is given");
        if (!hints->count(c.Id))
            Fail(c.File, c.Line, "has command " + std::to_string(c.Id) + ", which has no hint");
    }

    std::ostringstream out;
    out << "// Generated by qul_resgen from resources/data; do not edit.\n"
           "#include \"foundation/system/BuiltInResources.h\"\n\n"
           "namespace {\n";
    for (size_t i = 0; i < resources.size(); ++i) {
        out << "const uint8_t kData" << i << "[] = {";
        WriteBytes(out, resources[i].Bytes);
        out << "\n};\n";
    }
    out << "} // namespace\n\n"
           "const TBuiltInResource kBuiltInResources[] = {\n";
    for (size_t i = 0; i < resources.size(); ++i)
        out << "    {\"" << resources[i].Type << "\", \"" << resources[i].Name << "\", kData" << i
            << ", " << resources[i].Bytes.size() << "u},\n";
    if (resources.empty())
        out << "    {\"\", \"\", nullptr, 0u},\n";
    out << "};\n"
           "const size_t kBuiltInResourceCount = "
        << resources.size() << ";\n";

    // Written only when changed, so that an unchanged table rebuilds nothing.
    std::string generated = out.str();
    std::string output = argv[1];
    {
        std::ifstream old(output, std::ios::binary);
        if (old) {
            std::ostringstream bytes;
            bytes << old.rdbuf();
            if (bytes.str() == generated)
                return 0;
        }
    }
    std::ofstream file(output, std::ios::binary | std::ios::trunc);
    file << generated;
    file.close();
    if (!file)
        Fail(output, 0, "cannot be written");
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    try {
        return Run(argc, argv);
    } catch (const TInputError& e) {
        std::cerr << "qul_resgen: " << e.what() << "\n";
        return 1;
    }
}
