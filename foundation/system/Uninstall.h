#pragma once

#include <string>
#include <vector>

// Removal of a copy that the program's own installation put on the computer,
// guided by the log the installation wrote: "Install.log" in the program
// folder, one "File Copy: <full name>" or "Made Dir: <full name>" a line, in
// the order the installation did things.

constexpr const char* kInstallLogName = "Install.log";

// The task of the switch "Uninstall": asks, then removes the logged files and
// folders (last first), the log, the associations, the desktop entry and the
// user registry, and names the documents folder that is left. Only names that
// lie inside the program folder are removed; links are removed as links and
// never followed, also not on the way to a name.
void Uninstall();

// What one log line asks for; Kind None for a line that is neither.
struct TInstallLogEntry {
    enum class TKind { None, FileCopy, MadeDir } Kind = TKind::None;
    std::string Path;
};
TInstallLogEntry ParseInstallLogLine(const std::string& line);

// The path below the install folder ("sub/file") that a logged full name
// stands for, when it is a normalised absolute name inside the folder (the
// folder as given or with its links resolved); empty otherwise, also for the
// folder itself.
std::string PathInsideInstallFolder(const std::string& fullName, const std::string& installFolder);
