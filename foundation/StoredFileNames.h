#pragma once

#include <string>

// File names as the settings keep them, so that settings survive moving the
// document folder or a portable copy's drive: "%" stands for the document
// folder and "%%" for the program's drive.
std::string EncodeStoredFileName(const std::string& fileName);
std::string DecodeStoredFileName(const std::string& stored);
