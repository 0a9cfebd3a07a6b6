/*
 * Reads environment variables and derives the user's language tag from them, unless an override is
 * set.
 */
#include "platform/Environment.h"

#include <cstdlib>

namespace platform {
namespace {
std::string g_override;

// "de_AT.UTF-8@euro" -> "de-AT"
std::string PosixLocaleToTag(std::string name) {
    auto cut = name.find_first_of(".@");
    // Cuts at whichever mark comes first: "sr_RS@latin" becomes "sr_RS", then "sr-RS".
    if (cut != std::string::npos)
        name.resize(cut);
    for (char& c : name)
        if (c == '_')
            c = '-';
    return name;
}
} // namespace

std::string GetEnvironmentVariable(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    return value ? std::string(value) : std::string();
}

std::string UserLocaleTag() {
    if (!g_override.empty())
        return g_override;
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        std::string value = GetEnvironmentVariable(var);
        // A variable set to nothing counts as unset, so the next one decides.
        if (value.empty())
            continue;
        // The prefix test catches forms such as "C.UTF-8".
        if (value == "C" || value == "POSIX" || value.rfind("C.", 0) == 0)
            return "en-US";
        return PosixLocaleToTag(value);
    }
    return "en-US";
}

void SetUserLocaleTagOverride(const std::string& tag) { g_override = tag; }

} // namespace platform
