#pragma once

#include <string>
#include <vector>

// Where the running program lies and whether it is a portable copy, decided
// once at start-up. Until a setter runs, the program file is the running
// executable (/proc/self/exe) and the copy is not portable.

// The program file's full name.
std::string ProgramFileName();

// The folder of the program file, ending in "/".
std::string ProgramFolder();

// The mount point that holds the program file, without a trailing "/"
// ("/media/usb"), so that a name on that drive is the drive followed by the
// rest of the name; empty for the root file system.
std::string ProgramDrive();

// The folders that may hold the program's data files (lexicons, the
// hyphenation module), in the order they are searched, each ending in "/":
// beside the program (a portable copy, a build folder), then the shared data
// folder of an installed copy (P/share/quillane/ for P/bin/quillane), then,
// for the programs and tests of a build tree only, the folder where the
// build puts that data.
std::vector<std::string> ProgramDataFolders();

// The first folder of ProgramDataFolders() + name that holds a file of that
// name; empty when none does.
std::string FindProgramDataFile(const std::string& name);

// True for a copy that keeps its data, settings and temporary files beside
// the program (a copy on a removable drive).
bool IsPortable();

// Sets the program file; its folder and drive follow from it.
void SetProgramFileName(const std::string& fileName);
void SetPortable(bool portable);
// Names the program's drive when the mount table cannot tell (tests).
void SetProgramDrive(const std::string& drive);
