#pragma once

#include <initializer_list>
#include <set>
#include <string>
#include <string_view>

// A seam is a call up a layer: a member of a service struct (named
// "TStruct.Member") or a setter of one function ("SetName"). The start-up
// call of the library that answers a seam records its name here when it
// installs it, so that the program's configuration can be compared with the
// seams declared: one left out answers with its least default.
void RecordSeams(std::initializer_list<std::string_view> names);
const std::set<std::string>& InstalledSeams();
