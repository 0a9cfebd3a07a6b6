// Developer driver for whole-document work: one verb per task.
#include "foundation/CommandLine.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {
int Usage() {
    std::fprintf(stderr,
                 "usage: qtool VERB ARGS...\n"
                 "verbs:\n"
                 "  cmdline ARGS...   parse ARGS as the program's command line\n");
    return 2;
}

// Prints what the program would take from its command line: the file mode,
// the switches string (it begins with a blank when not empty) and each file.
int RunCmdline(int argc, char** argv) {
    std::vector<std::string> args{"quillane"};
    args.insert(args.end(), argv, argv + argc);
    ParseCommandLine(args);
    std::printf("mode: %d\n", CommandLineFileMode);
    std::printf("switches:%s\n", CommandLineSwitches.c_str());
    for (const std::string& file : CommandLineFiles)
        std::printf("file: %s\n", file.c_str());
    return 0;
}
} // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return Usage();
    std::string verb = argv[1];
    if (verb == "cmdline")
        return RunCmdline(argc - 2, argv + 2);
    return Usage();
}
