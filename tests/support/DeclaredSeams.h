#pragma once

// The seams the headers of some libraries declare: a seam is a
// std::function member of a service struct (T...Services, T...Hooks) or a
// setter that takes one function. The program-configuration tests compare
// them with the seams the start-up calls record.

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace seams_detail {

inline std::string ReadSeamHeader(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The identifier after the template argument list that starts at `open`.
inline std::string NameAfterTemplate(const std::string& text, size_t open) {
    int depth = 0;
    size_t i = open;
    for (; i < text.size(); ++i) {
        if (text[i] == '<')
            ++depth;
        else if (text[i] == '>' && --depth == 0)
            break;
    }
    std::smatch m;
    const std::string rest = text.substr(i + 1, 200);
    return std::regex_search(rest, m, std::regex(R"(^\s*(\w+))")) ? m[1].str() : std::string();
}

// The service structs of a header with their bodies. Found by hand: a regular
// expression that spans a whole struct body recurses once per character in
// the standard library and overflows the stack on a long header.
inline std::vector<std::pair<std::string, std::string>> ServiceStructs(const std::string& text) {
    std::vector<std::pair<std::string, std::string>> structs;
    const std::regex head(R"(^T\w+(?:Services|Hooks)$)");
    for (size_t at = text.find("\nstruct T"); at != std::string::npos; at = text.find("\nstruct T", at + 1)) {
        const size_t nameStart = at + 8;
        const size_t brace = text.find(" {", nameStart);
        const size_t line = text.find('\n', nameStart);
        if (brace == std::string::npos || brace > line)
            continue;
        const std::string name = text.substr(nameStart, brace - nameStart);
        if (!std::regex_match(name, head))
            continue;
        const size_t bodyStart = brace + 2;
        const size_t close = text.find("\n};", bodyStart);
        if (close == std::string::npos)
            continue;
        structs.emplace_back(name, text.substr(bodyStart, close - bodyStart));
    }
    return structs;
}

inline std::set<std::string> DeclaredSeams(std::span<const char* const> libraries) {
    const std::filesystem::path root = std::filesystem::path(QUL_TEST_DATA).parent_path().parent_path();
    std::map<std::filesystem::path, std::string> headers;
    for (const char* library : libraries)
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root / library))
            if (entry.path().extension() == ".h")
                headers[entry.path()] = ReadSeamHeader(entry.path());

    std::set<std::string> aliases;
    const std::regex alias(R"(using (T\w+) = std::function<)");
    for (const auto& [path, text] : headers)
        for (std::sregex_iterator it(text.begin(), text.end(), alias), end; it != end; ++it)
            aliases.insert((*it)[1].str());

    std::set<std::string> seams;
    const std::regex setter(R"(\nvoid (Set\w+)\((std::function<|T\w+ ))");
    for (const auto& [path, text] : headers) {
        for (const auto& [name, body] : ServiceStructs(text)) {
            for (size_t at = body.find("std::function<"); at != std::string::npos;
                 at = body.find("std::function<", at + 1))
                seams.insert(name + "." + NameAfterTemplate(body, at + 13));
            for (const std::string& a : aliases) {
                const std::regex member("\\n\\s+" + a + R"(\s+(\w+)\s*[;=])");
                for (std::sregex_iterator m(body.begin(), body.end(), member), e; m != e; ++m)
                    seams.insert(name + "." + (*m)[1].str());
            }
        }
        for (std::sregex_iterator it(text.begin(), text.end(), setter), end; it != end; ++it) {
            const std::string type = (*it)[2].str();
            if (type.starts_with("std::function") || aliases.count(type.substr(0, type.size() - 1)))
                seams.insert((*it)[1].str());
        }
    }
    return seams;
}

} // namespace seams_detail

using seams_detail::DeclaredSeams;
