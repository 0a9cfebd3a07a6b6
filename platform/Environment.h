#pragma once

#include <string>

namespace platform {

// The value of an environment variable, empty when it is not set.
std::string GetEnvironmentVariable(const std::string& name);

// The user's locale as a language tag ("fr-FR", "en-US"), from LC_ALL,
// LC_MESSAGES or LANG in that order; "en-US" for the C and POSIX locales.
std::string UserLocaleTag();

// Tests pin the user's locale; an empty tag goes back to the environment.
void SetUserLocaleTagOverride(const std::string& tag);

} // namespace platform
