#include "platform/AtomicFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace platform {
namespace {

TAtomicFaultPlan g_fault;

std::string FolderOf(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool Fail(std::string* error, const std::string& what, int err) {
    if (error)
        *error = what + ": " + std::strerror(err);
    return false;
}

// Writes everything or reports why not; honours an AfterBytes fault.
bool WriteAll(int fd, std::string_view data, const TAtomicFaultPlan& fault, std::string* error) {
    size_t limit = data.size();
    bool faulty = fault.Kind == TAtomicFault::AfterBytes && fault.Bytes < limit;
    if (faulty)
        limit = fault.Bytes;
    size_t done = 0;
    while (done < limit) {
        ssize_t n = ::write(fd, data.data() + done, limit - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return Fail(error, "write failed", errno);
        }
        done += static_cast<size_t>(n);
    }
    if (faulty)
        return Fail(error, "write failed", ENOSPC);
    return true;
}

} // namespace

void SetAtomicWriteFault(const TAtomicFaultPlan& plan) { g_fault = plan; }

bool WriteFileAtomically(const std::string& path, std::string_view data, std::string* error) {
    // A planned fault applies to this one write only.
    TAtomicFaultPlan fault = std::exchange(g_fault, {});

    std::string folder = FolderOf(path);
    std::string temp = path + ".tmp-XXXXXX";
    int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return Fail(error, "cannot create a file in " + folder, errno);
    // Keep the old file's permissions; a new settings file is private.
    struct stat old{};
    ::fchmod(fd, ::stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0600);

    bool ok = WriteAll(fd, data, fault, error);
    if (ok && fault.Kind == TAtomicFault::AtSync)
        ok = Fail(error, "sync failed", EIO);
    if (ok && ::fsync(fd) != 0)
        ok = Fail(error, "sync failed", errno);
    if (::close(fd) != 0 && ok)
        ok = Fail(error, "close failed", errno);
    if (ok && fault.Kind == TAtomicFault::AtRename)
        ok = Fail(error, "rename failed", EIO);
    if (ok && ::rename(temp.c_str(), path.c_str()) != 0)
        ok = Fail(error, "rename failed", errno);
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    // The rename itself is durable only once the folder is synced.
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

} // namespace platform
