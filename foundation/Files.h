#pragma once

#include <string>

// The name turned into a full, absolute path with "." and ".." resolved;
// the name unchanged when that fails. Symbolic links are kept as named.
std::string ExpandToLongPath(const std::string& name);
