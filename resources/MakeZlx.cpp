// qul_makezlx OUTPUT LCID [--corrections] INPUT...
// Writes a compressed spell-checker lexicon from UTF-8 word lists.
#include "language/LexiconBuilder.h"
#include "platform/AtomicFile.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// Every input is read into one list before anything is written, so an unreadable file ends the run
// with 1 and leaves OUTPUT untouched; bad usage returns 2.
int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: qul_makezlx OUTPUT LCID [--corrections] INPUT...\n");
        return 2;
    }
    const std::string output = argv[1];
    // Decimal only: "1033" gives 1033, while "0x409" stops at the x and gives 0.
    const int32_t lcid = static_cast<int32_t>(std::strtol(argv[2], nullptr, 10));
    bool corrections = false;
    std::vector<std::string> lines;
    for (int i = 3; i < argc; ++i) {
        const std::string arg = argv[i];
        // The switch may stand anywhere after LCID and holds for all inputs, including those named
        // before it.
        if (arg == "--corrections") {
            corrections = true;
            continue;
        }
        std::ifstream in(arg, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "qul_makezlx: cannot read %s\n", arg.c_str());
            return 1;
        }
        // Lines of all inputs are joined in argument order; binary mode leaves a carriage return
        // before the newline in the line.
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
    }
    std::string error;
    if (!platform::WriteFileAtomically(output, BuildLexicon(lines, lcid, corrections), &error)) {
        std::fprintf(stderr, "qul_makezlx: %s: %s\n", output.c_str(), error.c_str());
        return 1;
    }
    // A lexicon is shared data, readable by every user of the program.
    namespace fs = std::filesystem;
    // With an error code the call does not throw; the lexicon is already written by then.
    std::error_code ec;
    fs::permissions(output, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read,
                    ec);
    return 0;
}
