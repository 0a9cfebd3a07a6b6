#pragma once

#include <optional>
#include <string>

namespace platform {

// Linux has no share modes. Programs that keep a document open mark it with
// an open-file-description lock on the whole file (fcntl F_OFD_SETLK): a read
// lock says "open, others may read but not replace it". Such locks belong to
// the open file, not to the process, so two descriptors of one process test
// each other like two programs do.

// Puts a read lock on the whole open file; false when another holder's write
// lock is in the way (or the file system has no locks).
bool LockFileForReading(int fd);
// Puts a write lock on the whole open file (the descriptor must be open for
// writing); false when anyone else holds a lock on it.
bool LockFileForWriting(int fd);
// Drops the lock this descriptor holds.
void UnlockFile(int fd);

// Only document windows take and test these locks: a process that only reads
// a file (a conversion, a preview, printing) neither takes a lock nor minds
// one, since a save never writes into the file that others may be reading
// but replaces it.

// Whether any open file other than `ownFd` (-1: none of ours) holds a lock on
// the file, or an office suite's lock file ".~lock.NAME#" lies beside it.
// A file that cannot be opened counts as not locked; opening it reports why.
bool IsFileLockedByOthers(const std::string& path, int ownFd = -1);

// The name of the office suite's lock file for a document path.
std::string OfficeLockFileName(const std::string& path);

// Who an office suite's lock file says holds the document: the user (the
// name the suite was given, else the account) and the host. The lock file is
// only read, never made or removed: it may be stale, and only its owner or
// the user can tell.
struct TOfficeLockHolder {
    std::string User;
    std::string Host;
};
// Nullopt when no lock file lies beside the document; empty fields when it
// does not say.
std::optional<TOfficeLockHolder> ReadOfficeLock(const std::string& path);

} // namespace platform
