#pragma once

#include <string>

// A document project: a saved set of open documents in a ".qdpr" file.
class TDocProject {
public:
    std::string FileName;
    // Writes the open documents' names; false (after its own message) when
    // the file cannot be written.
    bool SaveToFile();
};

// The project the open documents belong to; null when there is none.
TDocProject* CurrentDocProject();
