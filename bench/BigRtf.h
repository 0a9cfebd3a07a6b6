#pragma once

// The 2,000-page RTF document the file benchmarks use. It comes from
// QUL_BIG_RTF, or is generated into the working folder on first use.

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

// Empty when the file can be neither found nor made.
inline std::string BigRtfPath() {
    if (const char* given = std::getenv("QUL_BIG_RTF"))
        return given;
    const std::string path = "big_2000_pages.rtf";
    if (!std::ifstream(path)) {
        const std::string command = "/usr/bin/python3 " QUL_SHARED_TOOLS "/gen_big_rtf.py " + path;
        if (std::system(command.c_str()) != 0)
            return {};
    }
    return path;
}

// The file's bytes; empty when there is none.
inline std::string BigRtf() {
    const std::string path = BigRtfPath();
    if (path.empty())
        return {};
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
