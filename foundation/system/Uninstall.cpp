/*
 * Removes an installed copy by replaying its install log backwards. Uninstall reads the whole log
 * into memory, ParseInstallLogLine turns each line into a kind and a path, PathInsideInstallFolder
 * reduces that path to one below the program folder, and RemoveBelow deletes it relative to an
 * open descriptor of that folder. Lines that fail either step are skipped and the run goes on.
 * Associations and the user registry follow once the files have been dealt with.
 */
#include "foundation/system/Uninstall.h"

#include "foundation/system/FileAssociations.h"
#include "foundation/system/Files.h"
#include "foundation/system/Instances.h"
#include "foundation/system/ProgramLocation.h"
#include "foundation/ui/MessageBoxes.h"
#include "platform/UserRegistry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

constexpr const char* kFileCopyPrefix = "File Copy: ";
constexpr const char* kMadeDirPrefix = "Made Dir: ";

std::string ReplaceFirst(std::string text, const std::string& what, const std::string& with) {
    size_t at = text.find(what);
    // The inserted text is not searched again, so a "%s" inside a file name stays as it is.
    if (at != std::string::npos)
        text.replace(at, what.size(), with);
    return text;
}

bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

std::string CanonicalFolder(const std::string& folder) {
    char resolved[PATH_MAX];
    if (!::realpath(folder.c_str(), resolved))
        return "";
    std::string out = resolved;
    // The closing slash makes the result usable as a prefix: "/opt/app/" does not match
    // "/opt/app2/x", while "/opt/app" would. An empty result means that the folder could not be
    // resolved.
    if (out.back() != '/')
        out += '/';
    return out;
}

class TDirFd {
public:
    explicit TDirFd(int fd) : m_fd(fd) {}
    ~TDirFd() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // The object owns the descriptor; a copy would close it twice.
    TDirFd(const TDirFd&) = delete;
    TDirFd& operator=(const TDirFd&) = delete;
    int Get() const { return m_fd; }

private:
    int m_fd;
};

// Removes a name below the open install folder. Every folder on the way is
// opened without following links, so a link placed in the path cannot lead
// the removal out of the folder; what is already gone is skipped silently.
void RemoveBelow(int root, const std::string& relative, TInstallLogEntry::TKind kind) {
    std::vector<std::string> parts;
    std::istringstream in(relative);
    std::string part;
    while (std::getline(in, part, '/'))
        if (!part.empty())
            parts.push_back(part);
    if (parts.empty())
        return;
    // Keeps the opened folders alive until the function returns, since current is a bare
    // descriptor. For "a/b/c.txt" it opens a below root, then b below a, and the last name c.txt
    // is removed relative to b. The root itself belongs to the caller and is not closed here.
    std::vector<std::unique_ptr<TDirFd>> chain;
    int current = root;
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        int fd = ::openat(current, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return;
        chain.push_back(std::make_unique<TDirFd>(fd));
        current = fd;
    }
    const std::string& last = parts.back();
    if (kind == TInstallLogEntry::TKind::MadeDir) {
        // Fails harmlessly on a folder that is not empty, and on a link.
        ::unlinkat(current, last.c_str(), AT_REMOVEDIR);
        return;
    }
    // Looks at the name itself, not at what a link points to. A folder logged as a copied file is
    // left alone, and a link is removed without touching its target.
    struct stat st{};
    if (::fstatat(current, last.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(st.st_mode))
        return;
    // The running program's file may go too: the process keeps its image.
    ::unlinkat(current, last.c_str(), 0);
}

bool ReadWholeFile(const std::string& fileName, std::string& text) {
    std::ifstream in(fileName, std::ios::binary);
    if (!in)
        return false;
    std::stringstream buffer;
    buffer << in.rdbuf();
    text = buffer.str();
    return true;
}

// The user registry holds only the program's keys, so removing the key of
// the program is removing its file.
void DeleteUserRegistry() {
    const std::string fileName = platform::CurrentUserRegistryFileName();
    platform::ResetCurrentUserRegistry();
    if (fileName.empty())
        return;
    std::error_code ec;
    // With the error code given, a failed removal does not throw and the uninstallation carries
    // on.
    std::filesystem::remove(fileName, ec);
    std::filesystem::remove(std::filesystem::path(fileName).parent_path(), ec); // only when empty
    platform::ResetCurrentUserRegistry();
}

} // namespace

TInstallLogEntry ParseInstallLogLine(const std::string& line) {
    TInstallLogEntry entry;
    std::string text = line;
    // A log with "\r\n" line ends leaves the "\r" on the line, where it would become part of the
    // path.
    if (!text.empty() && text.back() == '\r')
        text.pop_back();
    if (StartsWith(text, kFileCopyPrefix)) {
        entry.Kind = TInstallLogEntry::TKind::FileCopy;
        entry.Path = text.substr(std::string(kFileCopyPrefix).size());
    } else if (StartsWith(text, kMadeDirPrefix)) {
        entry.Kind = TInstallLogEntry::TKind::MadeDir;
        entry.Path = text.substr(std::string(kMadeDirPrefix).size());
    }
    return entry;
}

std::string PathInsideInstallFolder(const std::string& fullName, const std::string& installFolder) {
    if (fullName.empty() || fullName[0] != '/' || installFolder.empty() || installFolder[0] != '/')
        return "";
    std::string name = fullName;
    // Lets a folder logged as "/opt/app/sub/" pass the comparison with its normal form below.
    while (name.size() > 1 && name.back() == '/')
        name.pop_back();
    // A name with "." or ".." or doubled slashes is not the canonical name of
    // anything inside the folder.
    if (std::filesystem::path(name).lexically_normal().string() != name)
        return "";
    std::string given = std::filesystem::path(installFolder).lexically_normal().string();
    if (given.back() != '/')
        given += '/';
    // The log may name files through a link or by the resolved path, so both spellings of the
    // folder are tried. With "/opt/app/" the name "/opt/app/sub/file" gives "sub/file". The folder
    // itself gives nothing, because its name without the slash is shorter than the prefix, and "/"
    // is refused as an install folder.
    for (const std::string& folder : {given, CanonicalFolder(installFolder)}) {
        if (folder.empty() || folder == "/" || name.size() <= folder.size() || !StartsWith(name, folder))
            continue;
        return name.substr(folder.size());
    }
    return "";
}

void Uninstall() {
    if (FindOtherInstance(kFindAnyInstance)) {
        ShowInfo("There are running instances of Quillane Word Processor on your computer.\r"
                 "Please close them first.");
        return;
    }
    if (ShowMessageBox("Are you sure that you want to completely remove Quillane Word Processor from your computer?",
                       kMsgConfirm, kButtonsYesNo) != kResultYes)
        return;
    const std::string folder = ProgramFolder();
    const std::string logName = folder + kInstallLogName;
    std::string log;
    // Nothing has been removed up to this point, so a missing log ends the run with the
    // installation untouched.
    if (!ReadWholeFile(logName, log)) {
        ShowError(ReplaceFirst("Cannot open install log file (\"%s\").\rUnable to uninstall.", "%s", logName));
        return;
    }
    const std::string canonical = CanonicalFolder(folder);
    if (!canonical.empty() && canonical != "/") {
        // Removals in the loop go through this descriptor, so they stay in the folder opened here
        // even if its path is renamed meanwhile. If it cannot be opened, the logged entries are
        // skipped but the later steps still run.
        TDirFd root(::open(canonical.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (root.Get() >= 0) {
            std::vector<std::string> lines;
            std::istringstream in(log);
            std::string line;
            while (std::getline(in, line))
                lines.push_back(line);
            // A folder is logged before the files copied into it, so going backwards empties it
            // first; AT_REMOVEDIR would fail on a folder that still has content.
            for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
                TInstallLogEntry entry = ParseInstallLogLine(*it);
                if (entry.Kind == TInstallLogEntry::TKind::None)
                    continue;
                std::string relative = PathInsideInstallFolder(entry.Path, folder);
                if (!relative.empty())
                    RemoveBelow(root.Get(), relative, entry.Kind);
            }
            ::unlinkat(root.Get(), kInstallLogName, 0);
        }
        // The program folder goes when nothing else is left in it.
        ::rmdir(canonical.c_str());
    }
    RemoveAllAssociations();
    UnregisterProgIds();
    DeleteUserRegistry();
    ShowInfo(ReplaceFirst("Uninstallation complete.\rYou might need to remove the following folder manually:\r\r%s",
                          "%s", GetDataFolder(4)));
}
