/*
 * Keeps seam names in one set created on first use; recording a name twice leaves one entry.
 */
#include "foundation/base/Seams.h"

namespace {
std::set<std::string>& Installed() {
    static std::set<std::string> names;
    return names;
}
} // namespace

void RecordSeams(std::initializer_list<std::string_view> names) {
    for (std::string_view name : names)
        Installed().emplace(name);
}

const std::set<std::string>& InstalledSeams() { return Installed(); }
