#pragma once

// LibreOffice headless as the trusted outside reader of the files we write:
// one run converts many files, since its start-up costs seconds.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace libre_office {

inline bool Installed() { return std::system("command -v soffice >/dev/null 2>&1") == 0; }

inline std::string ShellQuote(const std::string& text) {
    std::string out = "'";
    for (const char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Converts every file into the folder with the filter ("txt:Text", "pdf");
// true when LibreOffice exited 0. The private profile keeps parallel test
// processes and HOME apart.
inline bool Convert(const std::vector<std::filesystem::path>& files, const std::filesystem::path& outFolder,
                    const std::string& filter, const std::filesystem::path& profile, int timeoutSeconds = 120) {
    std::string command = "timeout " + std::to_string(timeoutSeconds) +
                          " soffice --headless --norestore -env:UserInstallation=" +
                          ShellQuote("file://" + profile.string()) + " --convert-to " + filter + " --outdir " +
                          ShellQuote(outFolder.string());
    for (const auto& file : files)
        command += " " + ShellQuote(file.string());
    command += " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// LibreOffice gives a byte that its code page leaves undefined a character
// of the private-use area (U+F100 + byte); we keep it as the C1 control of
// the same number, as the system's code page conversion does. The five holes
// of the Western code page are the ones met.
inline std::u16string UndefinedBytesAsControls(std::u16string text) {
    for (char16_t& c : text)
        if (c == 0xF181 || c == 0xF18D || c == 0xF18F || c == 0xF190 || c == 0xF19D)
            c = static_cast<char16_t>(c - 0xF100);
    return text;
}

} // namespace libre_office
