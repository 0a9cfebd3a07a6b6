#pragma once

#include <string>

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

// True for a copy that keeps its data, settings and temporary files beside
// the program (a copy on a removable drive).
bool IsPortable();

// Sets the program file; its folder and drive follow from it.
void SetProgramFileName(const std::string& fileName);
void SetPortable(bool portable);
// Names the program's drive when the mount table cannot tell (tests).
void SetProgramDrive(const std::string& drive);
