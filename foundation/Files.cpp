/*
 * Resolves a path as text against the current directory; the error_code overload reports failure
 * without throwing.
 */
#include "foundation/Files.h"

#include <filesystem>
#include <system_error>

std::string ExpandToLongPath(const std::string& name) {
    if (name.empty())
        return name;
    std::error_code ec;
    auto full = std::filesystem::absolute(name, ec);
    if (ec)
        return name;
    return full.lexically_normal().string();
}
