#pragma once

#include <string>

// File names as the settings keep them, so that settings survive moving the
// document folder or a portable copy's drive: "%" stands for the document
// folder and, in a portable copy, "%%" for the program's drive (the mount
// point that holds the program).
std::string EncodeStoredFileName(const std::string& fileName);
std::string DecodeStoredFileName(const std::string& stored);

// In a portable copy, a missing file whose name lies on another drive is
// looked for at the same place on the program's drive; the name changes only
// when the file is found there. The drive of a name is its first components,
// as many as the program's drive has (a stick mounted under another label).
void FixPortableDriveLetter(std::string& fileName);
