// qul_makehyph OUTPUT (--lang NUMBER PATTERNS.dic [--plain FILE...] [--hunspell FILE...])...
// Writes the hyphenation module: per language the patterns of a UTF-8 pattern
// file (without its directive lines and non-standard entries) and a dictionary
// of words whose breaks the pattern file gives through libhyphen, all in code
// page 1252.
#include "foundation/base/ZlibStream.h"
#include "language/HyphManager.h"
#include "platform/AtomicFile.h"

#include <hyphen.h>
#include <iconv.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// One --lang group of the command line; Number goes unchanged into the module's directory.
struct TLanguageInput {
    int32_t Number = 0;
    std::string PatternFile;
    std::vector<std::string> PlainLists;    // one word a line
    std::vector<std::string> HunspellLists; // a count line, then word/flags
};

// Converts the whole text or fails: ok becomes true only when iconv reports no error and has
// consumed all input. Callers must test ok, since a failed call can still return the part
// converted so far.
std::string Convert(const std::string& text, const char* from, const char* to, bool& ok) {
    iconv_t cd = iconv_open(to, from);
    ok = false;
    if (cd == reinterpret_cast<iconv_t>(-1))
        return {};
    std::string in = text;
    // Enough in both directions: a CP1252 byte takes at most three bytes in UTF-8, and the way
    // back never grows.
    std::string out(text.size() * 4 + 4, '\0');
    char* inp = in.data();
    size_t inLeft = in.size();
    char* outp = out.data();
    size_t outLeft = out.size();
    ok = iconv(cd, &inp, &inLeft, &outp, &outLeft) != static_cast<size_t>(-1) && inLeft == 0;
    iconv_close(cd);
    out.resize(out.size() - outLeft);
    return out;
}

// Small letters of code page 1252.
uint8_t Lower1252(uint8_t c) {
    // Capitals lie 0x20 below their small letters, so 0xC9 becomes 0xE9. 0xD7 sits among them but
    // is the multiplication sign.
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
        return static_cast<uint8_t>(c + 0x20);
    if (c == 0x8A || c == 0x8C || c == 0x8E)
        return static_cast<uint8_t>(c + 0x10);
    // The small y with diaeresis is at 0xFF, outside both regular distances.
    if (c == 0x9F)
        return 0xFF;
    return c;
}

// The range starts at 0xDF, the sharp s, which has no capital in this code page; 0xF7 is the
// division sign.
bool IsSmallLetter1252(uint8_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 0xDF && c != 0xF7) || c == 0x9A || c == 0x9C || c == 0x9E;
}

// Compares bytes as unsigned, so UTF-8 bytes from 0x80 up are not mistaken for blanks. This also
// removes the carriage return of a CRLF line.
std::string Trim(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && static_cast<uint8_t>(s[a]) <= ' ')
        ++a;
    while (b > a && static_cast<uint8_t>(s[b - 1]) <= ' ')
        --b;
    return s.substr(a, b - a);
}

// Empty lines are kept, so an index still tells the place in the file; callers treat index 0
// specially.
bool ReadLines(const std::string& file, std::vector<std::string>& lines) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return false;
    std::string line;
    while (std::getline(in, line))
        lines.push_back(Trim(line));
    return true;
}

std::vector<std::string> PatternLines(const std::vector<std::string>& lines) {
    std::vector<std::string> patterns;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.empty() || line[0] == '#' || line[0] == '%' || (i == 0 && line.find_first_of("0123456789") == std::string::npos))
            continue;
        if (line.rfind("LEFTHYPHENMIN", 0) == 0 || line.rfind("RIGHTHYPHENMIN", 0) == 0 ||
            line.rfind("COMPOUND", 0) == 0 || line == "NEXTLEVEL" || line.find('/') != std::string::npos)
            continue;
        // A pattern that cannot be converted is left out and does not fail the build.
        bool ok = false;
        const std::string converted = Convert(line, "UTF-8", "CP1252", ok);
        if (ok)
            patterns.push_back(converted);
    }
    return patterns;
}

// The word's mask from libhyphen: bit k for a break after k letters, within
// the file's left and right minimums.
uint32_t WordMask(HyphenDict* dict, const std::string& word1252) {
    bool ok = false;
    const std::string utf8 = Convert(word1252, "CP1252", "UTF-8", ok);
    if (!ok)
        return 0;
    // libhyphen requires room for the word's length plus 5.
    std::vector<char> hyphens(utf8.size() + 5, '0');
    char** rep = nullptr;
    int* pos = nullptr;
    int* cut = nullptr;
    hnj_hyphen_hyphenate2(dict, utf8.c_str(), static_cast<int>(utf8.size()), hyphens.data(), nullptr, &rep, &pos, &cut);
    // libhyphen allocates these arrays only for a word with non-standard breaks, and leaves them
    // to the caller to free.
    if (rep) {
        for (size_t i = 0; i < utf8.size(); ++i)
            std::free(rep[i]);
        std::free(rep);
        std::free(pos);
        std::free(cut);
    }
    const int left = dict->lhmin > 0 ? dict->lhmin : 2;
    const int right = dict->rhmin > 0 ? dict->rhmin : 2;
    // CP1252 has one byte a letter, so this counts letters, which the UTF-8 size does not.
    const int length = static_cast<int>(word1252.size());
    uint32_t mask = 0;
    int letters = 0;
    for (size_t i = 0; i < utf8.size(); ++i) {
        const uint8_t c = static_cast<uint8_t>(utf8[i]);
        if ((c & 0xC0) == 0x80)
            continue;
        // Count the character once, at its last byte.
        size_t last = i;
        while (last + 1 < utf8.size() && (static_cast<uint8_t>(utf8[last + 1]) & 0xC0) == 0x80)
            ++last;
        ++letters;
        // An odd digit allows a break, and the lowest bit of its character shows it: '1' is 0x31,
        // '2' is 0x32. With 8 letters and minimums of 2 and 3, breaks after letters 2 to 5 count;
        // one after letter 3 sets the bit worth 8. Letter 31 is the last that fits in the mask.
        if ((hyphens[last] & 1) && letters >= left && letters <= length - right && letters < 32)
            mask |= uint32_t{1} << letters;
        i = last;
    }
    return mask;
}

// Adds the word in small letters, or silently nothing when it cannot be converted, is shorter than
// two letters or holds another character, such as the apostrophe in "don't". The set merges words
// that differed only in case. With lettersOnlyAscii an accented letter rules a word out too.
void AddWord(std::set<std::string>& words, const std::string& utf8, bool lettersOnlyAscii) {
    bool ok = false;
    std::string w = Convert(utf8, "UTF-8", "CP1252", ok);
    if (!ok || w.size() < 2)
        return;
    for (char& c : w)
        c = static_cast<char>(Lower1252(static_cast<uint8_t>(c)));
    for (char c : w) {
        const uint8_t u = static_cast<uint8_t>(c);
        if (lettersOnlyAscii ? !(u >= 'a' && u <= 'z') : !IsSmallLetter1252(u))
            return;
    }
    words.insert(w);
}

// Uses the pattern file twice: its lines become the stored patterns, and libhyphen loads it to
// compute the word masks. Once dict is loaded, each way out has to free it.
bool BuildLanguage(const TLanguageInput& input, std::string& block) {
    std::vector<std::string> lines;
    if (!ReadLines(input.PatternFile, lines)) {
        std::fprintf(stderr, "qul_makehyph: cannot read %s\n", input.PatternFile.c_str());
        return false;
    }
    HyphenDict* dict = hnj_hyphen_load(input.PatternFile.c_str());
    if (!dict) {
        std::fprintf(stderr, "qul_makehyph: libhyphen cannot load %s\n", input.PatternFile.c_str());
        return false;
    }
    std::set<std::string> words;
    for (const std::string& file : input.PlainLists) {
        std::vector<std::string> list;
        if (!ReadLines(file, list)) {
            std::fprintf(stderr, "qul_makehyph: cannot read %s\n", file.c_str());
            hnj_hyphen_free(dict);
            return false;
        }
        // Words with a capital first letter, such as names, are skipped here. Hunspell lists keep
        // theirs, and AddWord lowers them.
        for (const std::string& w : list)
            if (!w.empty() && !(w[0] >= 'A' && w[0] <= 'Z'))
                AddWord(words, w, true);
    }
    for (const std::string& file : input.HunspellLists) {
        std::vector<std::string> list;
        if (!ReadLines(file, list)) {
            std::fprintf(stderr, "qul_makehyph: cannot read %s\n", file.c_str());
            hnj_hyphen_free(dict);
            return false;
        }
        for (size_t i = 1; i < list.size(); ++i) {
            std::string w = list[i];
            // Cuts the flags off: "Haus/ES" leaves "Haus", which is stored as "haus".
            const size_t flags = w.find_first_of("/\t ");
            if (flags != std::string::npos)
                w.erase(flags);
            AddWord(words, w, false);
        }
    }
    // Filled in the set's order, so the words are unique and sorted by byte value.
    std::vector<std::pair<std::string, uint32_t>> masked;
    masked.reserve(words.size());
    for (const std::string& w : words)
        masked.emplace_back(w, WordMask(dict, w));
    hnj_hyphen_free(dict);
    block = BuildHyphBlock(PatternLines(lines), std::move(masked));
    return true;
}

// Writes the low byte first whatever the host's byte order: 0x01020304 becomes 04 03 02 01.
void WriteLE32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

} // namespace

// libhyphen loses some of its own allocations while it reads a pattern file,
// out of reach of hnj_hyphen_free; in a sanitizer build the leak check at
// exit would fail the build over them. Leaks of our own code still count.
extern "C" const char* __lsan_default_suppressions() { return "leak:libhyphen.so\n"; }

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: qul_makehyph OUTPUT (--lang NUMBER PATTERNS [--plain FILE...] [--hunspell FILE...])...\n");
        return 2;
    }
    std::vector<TLanguageInput> inputs;
    std::vector<std::string>* target = nullptr;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--lang" && i + 2 < argc) {
            inputs.emplace_back();
            inputs.back().Number = static_cast<int32_t>(std::strtol(argv[i + 1], nullptr, 10));
            inputs.back().PatternFile = argv[i + 2];
            // target points into the last element of inputs, and emplace_back may move the
            // elements. Clearing it also means that a file name straight after the patterns is
            // reported as unexpected.
            target = nullptr;
            i += 2;
        } else if (arg == "--plain" && !inputs.empty()) {
            target = &inputs.back().PlainLists;
        } else if (arg == "--hunspell" && !inputs.empty()) {
            target = &inputs.back().HunspellLists;
        } else if (target) {
            // A list option stays in force until the next option, so "--plain a b" adds both
            // files.
            target->push_back(arg);
        } else {
            std::fprintf(stderr, "qul_makehyph: unexpected argument %s\n", arg.c_str());
            return 2;
        }
    }
    // The module is the version, the compressed blocks, a directory of 12 bytes a language and the
    // directory's size. It is found from the end: for two languages the last four bytes say 24,
    // and the directory starts 28 bytes before the end.
    std::string file;
    WriteLE32(file, kHyphModuleVersion);
    std::string directory;
    for (const TLanguageInput& input : inputs) {
        std::string block;
        if (!BuildLanguage(input, block))
            return 1;
        const std::vector<uint8_t> packed = ZlibCompress(reinterpret_cast<const uint8_t*>(block.data()), block.size());
        WriteLE32(directory, static_cast<uint32_t>(input.Number));
        // The size so far is this block's offset, so it must be taken before the block is
        // appended. The first block is at 4; if it packs to 1000 bytes, the second is at 1004.
        WriteLE32(directory, static_cast<uint32_t>(file.size()));
        WriteLE32(directory, static_cast<uint32_t>(packed.size()));
        file.append(reinterpret_cast<const char*>(packed.data()), packed.size());
    }
    file += directory;
    WriteLE32(file, static_cast<uint32_t>(directory.size()));
    std::string error;
    // Reached only when all languages were built, so a failed one leaves an existing module
    // untouched.
    if (!platform::WriteFileAtomically(argv[1], file, &error)) {
        std::fprintf(stderr, "qul_makehyph: %s\n", error.c_str());
        return 1;
    }
    // The module is shared data, readable by every user of the program.
    namespace fs = std::filesystem;
    std::error_code ec;
    // Passing ec keeps a failure from throwing; the module then counts as made with the
    // permissions it has.
    fs::permissions(argv[1], fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read,
                    ec);
    return 0;
}
