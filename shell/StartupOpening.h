#pragma once

#include <string>

// A file named on the command line as a full path: a relative name is taken
// from the current folder, as a terminal means it.
std::string ResolveCommandLinePath(const std::string& name);
