/*
 * Takes and tests locks on whole files, and reads the lock file an office suite puts beside a
 * document. The three lock functions go through SetLock, while IsFileLockedByOthers opens the
 * document a second time and asks whether a write lock would meet a conflict.
 */
#include "platform/FileLocks.h"

#include <algorithm>
#include <cerrno>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

bool SetLock(int fd, short type) {
    struct flock lock{};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0; // the whole file, however it grows
    // Does not wait: a conflicting lock fails at once, and only a call broken off by a signal is
    // repeated.
    while (::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
        if (errno != EINTR)
            return false;
    }
    return true;
}

// Whether a write lock on the whole file would conflict with a lock held by
// an open file other than fd.
bool HasConflictingLock(int fd) {
    struct flock lock{};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (::fcntl(fd, F_OFD_GETLK, &lock) != 0)
        return false;
    // The call overwrites the struct with a lock that conflicts, or sets F_UNLCK when there is
    // none.
    return lock.l_type != F_UNLCK;
}

} // namespace

bool LockFileForReading(int fd) { return fd >= 0 && SetLock(fd, F_RDLCK); }

bool LockFileForWriting(int fd) { return fd >= 0 && SetLock(fd, F_WRLCK); }

void UnlockFile(int fd) {
    if (fd >= 0)
        SetLock(fd, F_UNLCK);
}

// "/docs/a.odt" gives "/docs/.~lock.a.odt#".
std::string OfficeLockFileName(const std::string& path) {
    const auto slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return folder + ".~lock." + name + "#";
}

std::optional<TOfficeLockHolder> ReadOfficeLock(const std::string& path) {
    const std::string lockName = OfficeLockFileName(path);
    struct stat st{};
    if (::lstat(lockName.c_str(), &st) != 0)
        return std::nullopt;
    TOfficeLockHolder holder;
    // One line "name,host,account,time,profile;": a few hundred bytes at most.
    char text[1024];
    ssize_t length = -1;
    // Nonblocking, so that the open cannot hang if a pipe has taken the name since the lstat.
    const int fd = S_ISREG(st.st_mode) ? ::open(lockName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK) : -1;
    if (fd >= 0) {
        length = ::read(fd, text, sizeof(text));
        ::close(fd);
    }
    if (length <= 0)
        return holder;
    std::vector<std::string> fields(1);
    for (ssize_t i = 0; i < length && text[i] != ';' && text[i] != '\n' && text[i] != '\r'; ++i) {
        if (text[i] == ',')
            fields.emplace_back();
        else if (static_cast<unsigned char>(text[i]) >= ' ')
            fields.back() += text[i];
    }
    // A short line leaves the missing fields empty. From ",pc,anna" the user is "anna" and the
    // host "pc".
    fields.resize(std::max<size_t>(fields.size(), 3));
    holder.User = !fields[0].empty() ? fields[0] : fields[2];
    holder.Host = fields[1];
    return holder;
}

bool IsFileLockedByOthers(const std::string& path, int ownFd) {
    struct stat st{};
    if (::lstat(OfficeLockFileName(path).c_str(), &st) == 0)
        return true;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Our own descriptor's lock is no other program's: lift it for the test.
    const bool ownLocked = ownFd >= 0 && HasConflictingLock(fd);
    if (ownLocked)
        UnlockFile(ownFd);
    const bool locked = HasConflictingLock(fd);
    // Put back as a read lock, so ownFd has to be a descriptor locked for reading.
    if (ownLocked)
        LockFileForReading(ownFd);
    ::close(fd);
    return locked;
}

} // namespace platform
