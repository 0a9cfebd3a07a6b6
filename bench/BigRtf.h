#pragma once

// The 2,000-page RTF document the file benchmarks use. It comes from
// QUL_BIG_RTF, or is generated into the working folder on first use.

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

// Empty when the file can be neither found nor made.
inline std::string BigRtfPath() {
    // A named file that is not there is no file: opening it would ask to
    // retry without end, with nobody to answer.
    if (const char* given = std::getenv("QUL_BIG_RTF"))
        return std::ifstream(given) ? std::string(given) : std::string();
    const std::string path = "big_2000_pages.rtf";
    if (!std::ifstream(path)) {
        const std::string command = "/usr/bin/python3 " QUL_SHARED_TOOLS "/gen_big_rtf.py " + path;
        if (std::system(command.c_str()) != 0)
            return {};
    }
    return path;
}

// The big document converted by LibreOffice into the format of the extension
// ("docx", "odt"), made once in the working folder; empty when there is none
// and LibreOffice cannot make it.
inline std::string BigConvertedPath(const std::string& extension) {
    const std::string path = "big_2000_pages." + extension;
    if (std::ifstream(path))
        return path;
    const std::string rtf = BigRtfPath();
    if (rtf.empty() || std::system("command -v soffice >/dev/null 2>&1") != 0)
        return {};
    const std::string command = "soffice --headless -env:UserInstallation=file://$PWD/lo-profile --convert-to " +
                                extension + " --outdir . " + rtf + " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0 || !std::ifstream(path))
        return {};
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
