#pragma once

#include <initializer_list>
#include <vector>

// Puts a target's own libFuzzer flags in front of the command line's, which
// still win (the later of two settings of a flag holds). For
// LLVMFuzzerInitialize, whose argv libFuzzer parses afterwards.
inline void AddFuzzerFlags(int* argc, char*** argv, std::initializer_list<const char*> flags) {
    static std::vector<char*> args;
    args.assign(*argv, *argv + 1);
    for (const char* flag : flags)
        args.push_back(const_cast<char*>(flag));
    args.insert(args.end(), *argv + 1, *argv + *argc);
    args.push_back(nullptr);
    *argc = static_cast<int>(args.size()) - 1;
    *argv = args.data();
}
