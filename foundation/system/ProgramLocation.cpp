#include "foundation/system/ProgramLocation.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

struct TProgramLocation {
    std::string FileName;
    std::string Folder;
    std::string Drive;
    bool Portable = false;
};

std::string RunningExecutable() {
    std::string buffer(4096, '\0');
    ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length <= 0 || static_cast<size_t>(length) >= buffer.size())
        return {};
    buffer.resize(static_cast<size_t>(length));
    return buffer;
}

// The highest folder above the name that is still on the same device.
std::string MountPointOf(const std::string& name) {
    struct stat info {};
    std::string current = name;
    while (!current.empty() && stat(current.c_str(), &info) != 0) {
        size_t slash = current.find_last_of('/');
        current = slash == std::string::npos || slash == 0 ? std::string() : current.substr(0, slash);
    }
    if (current.empty())
        return {};
    const dev_t device = info.st_dev;
    for (;;) {
        size_t slash = current.find_last_of('/');
        if (slash == std::string::npos || slash == 0) {
            struct stat rootInfo {};
            if (stat("/", &rootInfo) == 0 && rootInfo.st_dev == device)
                return {};
            return current;
        }
        std::string parent = current.substr(0, slash);
        struct stat parentInfo {};
        if (stat(parent.c_str(), &parentInfo) != 0 || parentInfo.st_dev != device)
            return current;
        current = parent;
    }
}

void Assign(TProgramLocation& location, const std::string& fileName) {
    location.FileName = fileName;
    size_t slash = fileName.find_last_of('/');
    location.Folder = slash == std::string::npos ? std::string("./") : fileName.substr(0, slash + 1);
    location.Drive = MountPointOf(fileName);
}

TProgramLocation& Location() {
    static TProgramLocation location = [] {
        TProgramLocation made;
        Assign(made, RunningExecutable());
        return made;
    }();
    return location;
}

} // namespace

std::string ProgramFileName() { return Location().FileName; }
std::string ProgramFolder() { return Location().Folder; }
std::string ProgramDrive() { return Location().Drive; }
bool IsPortable() { return Location().Portable; }

std::vector<std::string> ProgramDataFolders() {
    const std::string folder = ProgramFolder();
    std::vector<std::string> folders{folder};
    // P/bin/ gives P/share/quillane/; a program elsewhere has no such folder.
    const std::string bin = "/bin/";
    if (folder.size() > bin.size() && folder.compare(folder.size() - bin.size(), bin.size(), bin) == 0)
        folders.push_back(folder.substr(0, folder.size() - bin.size()) + "/share/quillane/");
#if defined(QUL_BUILD_TREE) && defined(QUL_BUILD_DATA_FOLDER)
    // Test programs lie elsewhere in the build tree than the data the build
    // made beside the program; an installed copy never looks there.
    const std::string tree = QUL_BUILD_TREE;
    if (folder.compare(0, tree.size(), tree) == 0 && folder != QUL_BUILD_DATA_FOLDER)
        folders.emplace_back(QUL_BUILD_DATA_FOLDER);
#endif
    return folders;
}

std::string FindProgramDataFile(const std::string& name) {
    for (const std::string& folder : ProgramDataFolders()) {
        struct stat info {};
        if (stat((folder + name).c_str(), &info) == 0 && S_ISREG(info.st_mode))
            return folder + name;
    }
    return {};
}

void SetProgramFileName(const std::string& fileName) { Assign(Location(), fileName); }
void SetPortable(bool portable) { Location().Portable = portable; }

void SetProgramDrive(const std::string& drive) { Location().Drive = drive; }
