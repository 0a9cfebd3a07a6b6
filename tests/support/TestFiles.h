#pragma once

// Environment variables and small files for tests that work on a private
// home folder.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

// Sets (or, given null, removes) an environment variable for the length of a
// scope.
class TScopedEnv {
public:
    TScopedEnv(const char* name, const char* value) : m_name(name) {
        if (const char* old = std::getenv(name))
            m_old = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    TScopedEnv(const char* name, const std::string& value) : TScopedEnv(name, value.c_str()) {}
    ~TScopedEnv() {
        if (m_old)
            setenv(m_name.c_str(), m_old->c_str(), 1);
        else
            unsetenv(m_name.c_str());
    }
    TScopedEnv(const TScopedEnv&) = delete;
    TScopedEnv& operator=(const TScopedEnv&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

// Creates the folders on the way.
inline void WriteTextFile(const std::filesystem::path& name, const std::string& text) {
    std::filesystem::create_directories(name.parent_path());
    std::ofstream(name, std::ios::binary) << text;
}

inline std::string ReadTextFile(const std::filesystem::path& name) {
    std::ifstream in(name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A folder of this test program's own in the temporary folder, removed when
// the program ends: the same test may run at the same time in another build,
// so a scratch file with a fixed name goes here rather than beside theirs.
inline const std::filesystem::path& ScratchFolder() {
    struct TFolder {
        std::filesystem::path Path;
        pid_t Owner = ::getpid();
        TFolder() {
            std::string pattern = (std::filesystem::temp_directory_path() / "qul-scratch-XXXXXX").string();
            if (::mkdtemp(pattern.data()))
                Path = pattern;
        }
        ~TFolder() {
            // A forked child leaves the folder to its parent.
            std::error_code ignored;
            if (!Path.empty() && ::getpid() == Owner)
                std::filesystem::remove_all(Path, ignored);
        }
    };
    static const TFolder folder;
    return folder.Path;
}
