#pragma once

#include <string>
#include <vector>

class TSettingsStorage;

// A most-recently-used list of files or folders, most recent first, kept in
// a settings section as "Count" and the letters "A", "B", ... ("^" for the
// 30th).
class TFileList {
public:
    explicit TFileList(bool isFolderList);

    const bool IsFolderList;
    std::vector<std::string> Items;
    // While set, Add and Trim change nothing. Kept for folder lists only.
    bool Locked = false;

    // Both work on the store's current section.
    void Load(TSettingsStorage& store);
    void Save(TSettingsStorage& store) const;

    // Moves the name to the top; a list is kept to docsToKeep entries (the
    // "DocsToKeep" setting), and 0 keeps none.
    void Add(const std::string& fullName, int docsToKeep);
    void Trim(int maximum);
    void RemoveMissing();
};

constexpr int kMaxFileListEntries = 30;
