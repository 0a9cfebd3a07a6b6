#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A document project: a saved set of open documents in a ".qdpr" file. The
// file is 8-bit text, one stored document name per line, lines separated by
// CR LF and none after the last; "*" before a name marks the active one.
class TDocProject {
public:
    // The project file's full path.
    std::string FileName;

    // The whole file into `text`; false after the user cancelled the retry
    // of a failed open or read. On success FileName becomes the path.
    bool ReadFromFile(const std::string& path, std::string& text);
    // Writes the registered documents' names; a file that already holds them
    // is left alone. False (after its own message) when the user cancels a
    // failed write; Ignore answers true without writing.
    bool SaveToFile(const std::string& path);
    bool SaveToFile() { return SaveToFile(FileName); }
};

// The project the open documents belong to; null when there is none.
TDocProject* CurrentDocProject();
// Frees the current project and makes this one current (none for null).
void SetCurrentDocProject(std::unique_ptr<TDocProject> project);

// A file larger than this is no project (a hundred long paths fit easily).
constexpr size_t kMaxDocProjectFileSize = 1u << 20;
// Lines of a project file beyond this are not read.
constexpr int32_t kMaxDocProjectLines = 100;

// Only characters from 32 up, CR and LF; anything else is not a project.
bool IsDocProjectText(const std::string& text);

struct TDocProjectEntry {
    std::string Path; // full path
    bool Active = false;
};
// The lines of a project file as full paths: stored names decoded, names
// relative to the project's folder resolved against it; at most the first
// kMaxDocProjectLines lines, empty ones skipped.
std::vector<TDocProjectEntry> DocProjectEntries(const std::string& text, const std::string& projectFile);
// The project file's text for these documents: names inside the project's
// folder relative to it, others in their stored form.
std::string DocProjectText(const std::vector<TDocProjectEntry>& documents, const std::string& projectFile);

// The mount point that holds an existing path ("/" when nothing else does).
std::string MountPointOf(const std::string& path);
// The path with its leading components, as many as the mount point has,
// replaced by the mount point: where a project moved from one removable
// drive to another finds its documents.
std::string PathOnMount(const std::string& path, const std::string& mountPoint);

// The project commands 1311 to 1315: new, open, save, save as and close.
void RunDocProjectCommand(int32_t id);
