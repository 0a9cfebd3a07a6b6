#include "platform/AtomicFile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace platform {
namespace {

TAtomicFaultPlan g_fault;


bool ReadLink(const std::string& path, std::string& target) {
    std::string buffer(PATH_MAX, '\0');
    const ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
    if (n < 0)
        return false;
    if (static_cast<size_t>(n) >= buffer.size()) {
        errno = ENAMETOOLONG;
        return false;
    }
    buffer.resize(static_cast<size_t>(n));
    const bool relative = buffer[0] != '/' && path.find('/') != std::string::npos;
    target = relative ? FolderOf(path) + "/" + buffer : buffer;
    return true;
}

// The folder part made canonical, so that the file compares with the names
// kept elsewhere.
std::string Canonical(const std::string& path) {
    char* folder = ::realpath(FolderOf(path).c_str(), nullptr);
    if (!folder)
        return path;
    std::string out = folder;
    std::free(folder);
    return (out == "/" ? out : out + "/") + NameOf(path);
}

// As many links as the kernel follows in one path.
constexpr int kMaxLinkHops = 40;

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

std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void SetAtomicWriteFault(const TAtomicFaultPlan& plan) { g_fault = plan; }

static bool IsUntrustedLink(const std::string& link, const struct stat& st) {
    struct stat folder{};
    if (::stat(FolderOf(link).c_str(), &folder) != 0)
        return false;
    const bool shared = (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
    return shared && st.st_uid != ::geteuid() && st.st_uid != folder.st_uid;
}

bool ResolveLinks(const std::string& path, std::string& file, int& error) {
    std::string current = path;
    for (int hops = 0; hops <= kMaxLinkHops; ++hops) {
        struct stat st{};
        if (::lstat(current.c_str(), &st) != 0 && errno != ENOENT) {
            error = errno;
            return false;
        }
        // A file that does not exist yet is made where the last link points.
        if (st.st_mode == 0 || !S_ISLNK(st.st_mode)) {
            file = hops == 0 ? current : Canonical(current);
            return true;
        }
        if (IsUntrustedLink(current, st)) {
            error = EACCES;
            return false;
        }
        if (!ReadLink(current, current)) {
            error = errno;
            return false;
        }
    }
    error = ELOOP;
    return false;
}

std::string KeepFileAside(const std::string& path, const std::string& reason) {
    std::string file;
    int error = 0;
    if (!ResolveLinks(path, file, error))
        file = path;
    const std::string base = file + "." + reason + "-" + std::to_string(std::time(nullptr));
    for (int n = 1; n < 1000; ++n) {
        const std::string aside = n == 1 ? base : base + "-" + std::to_string(n);
        // A hard link fails on a name that is taken, where a rename would
        // replace it.
        if (::link(file.c_str(), aside.c_str()) == 0) {
            ::unlink(file.c_str());
            return aside;
        }
        if (errno == EEXIST)
            continue;
        // File systems without hard links: look, then rename.
        struct stat st{};
        if (::lstat(aside.c_str(), &st) == 0)
            continue;
        return std::rename(file.c_str(), aside.c_str()) == 0 ? aside : std::string();
    }
    return {};
}

std::string CopyFileAside(const std::string& file, const std::string& reason) {
    const int from = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (from < 0)
        return {};
    const std::string base = file + "." + reason + "-" + std::to_string(std::time(nullptr));
    std::string aside;
    int to = -1;
    for (int n = 1; n < 1000 && to < 0; ++n) {
        aside = n == 1 ? base : base + "-" + std::to_string(n);
        to = ::open(aside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (to < 0 && errno != EEXIST)
            break;
    }
    bool ok = to >= 0;
    char buffer[65536];
    while (ok) {
        const ssize_t n = ::read(from, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        ok = WriteAll(to, std::string_view(buffer, static_cast<size_t>(n)), {}, nullptr);
    }
    ok = ok && ::fsync(to) == 0;
    ::close(from);
    if (to >= 0 && ::close(to) != 0)
        ok = false;
    if (!ok) {
        if (to >= 0)
            ::unlink(aside.c_str());
        return {};
    }
    return aside;
}

bool WriteFileAtomically(const std::string& path, std::string_view data, std::string* error) {
    // A planned fault applies to this one write only.
    TAtomicFaultPlan fault = std::exchange(g_fault, {});

    std::string target;
    int linkError = 0;
    if (!ResolveLinks(path, target, linkError))
        return Fail(error, "cannot follow the link " + path, linkError);
    std::string folder = FolderOf(target);
    std::string temp = target + ".tmp-XXXXXX";
    int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return Fail(error, "cannot create a file in " + folder, errno);
    // Keep the old file's permissions; a new settings file is private.
    struct stat old{};
    ::fchmod(fd, ::stat(target.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0600);

    bool ok = WriteAll(fd, data, fault, error);
    if (ok && fault.Kind == TAtomicFault::AtSync)
        ok = Fail(error, "sync failed", EIO);
    if (ok && ::fsync(fd) != 0)
        ok = Fail(error, "sync failed", errno);
    if (::close(fd) != 0 && ok)
        ok = Fail(error, "close failed", errno);
    if (ok && fault.Kind == TAtomicFault::AtRename)
        ok = Fail(error, "rename failed", EIO);
    if (ok && ::rename(temp.c_str(), target.c_str()) != 0)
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
