#include "files/SaveTargets.h"

#include "platform/AtomicFile.h"
#include "platform/FileLocks.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* kTempMark = ".qul-";
constexpr size_t kTempRandomLength = 6; // mkstemp's XXXXXX



bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

} // namespace

bool IsReadOnlyTarget(const std::string& path) {
    std::string file;
    int error = 0;
    if (!platform::ResolveLinks(path, file, error))
        return false;
    struct stat st{};
    if (::stat(file.c_str(), &st) != 0)
        return false;
    if ((st.st_mode & 0222) == 0)
        return true;
    return ::access(file.c_str(), W_OK) != 0 && (errno == EACCES || errno == EPERM || errno == EROFS);
}

bool IsSaveTemporaryName(const std::string& name) {
    const size_t tail = std::char_traits<char>::length(kTempMark) + kTempRandomLength;
    if (name.size() < 1 + tail + 1 || name[0] != '.')
        return false;
    const size_t mark = name.size() - tail;
    if (name.compare(mark, std::char_traits<char>::length(kTempMark), kTempMark) != 0)
        return false;
    for (size_t i = name.size() - kTempRandomLength; i < name.size(); ++i) {
        const char c = name[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

int CreateLockedTemporary(const std::string& target, std::string& tempName) {
    const std::string pattern = platform::FolderOf(target) + "/." + platform::NameOf(target) + kTempMark + "XXXXXX";
    for (;;) {
        tempName = pattern;
        const int fd = ::mkstemp(tempName.data());
        if (fd < 0)
            return -1;
        // A sweep of another instance may have found the file in the moment
        // before the lock: it holds a lock while it removes the file, so the
        // file is ours only when the lock is and the file still has its name.
        struct stat st{};
        if (platform::LockFileForWriting(fd) && ::fstat(fd, &st) == 0 && st.st_nlink > 0) {
            struct stat old{};
            if (::stat(target.c_str(), &old) == 0) {
                ::fchmod(fd, old.st_mode & 07777);
                if (::fchown(fd, old.st_uid, old.st_gid) != 0 &&
                    ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
                    // Another owner is not ours to give; the file stays the user's.
                }
            } else {
                const mode_t mask = ::umask(0);
                ::umask(mask);
                ::fchmod(fd, 0666 & ~mask);
            }
            return fd;
        }
        ::close(fd);
    }
}

int RemoveLeftoverTemporaries(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return 0;
    const int dirFd = ::dirfd(dir);
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (!IsSaveTemporaryName(name))
            continue;
        const int fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat held{}, named{};
        // A lock taken here fails while a writer holds its own; holding it
        // while removing keeps a writer from taking the file meanwhile.
        if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == ::geteuid() &&
            platform::LockFileForReading(fd) && ::fstatat(dirFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            SameFile(held, named) && ::unlinkat(dirFd, name.c_str(), 0) == 0)
            ++removed;
        ::close(fd);
    }
    ::closedir(dir);
    return removed;
}

std::function<void(TSaveStage)>& SaveStageHook() {
    static std::function<void(TSaveStage)> hook;
    return hook;
}
