/*
 * Keeps, for a document, the descriptors of its file and its safe copy and a record of what the
 * file looked like when last recorded. The state lives in one map keyed by the document's address,
 * made on first access and erased when the document is destroyed. RecordFileIdentity takes the
 * snapshot and ChangedElsewhere later compares it with the file now under that path.
 */
#include "files/DocumentFiles.h"

#include "document/Document.h"

#include "platform/FileLocks.h"

#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::map<const TDoc*, TDocFileState>& States() {
    static std::map<const TDoc*, TDocFileState> states;
    // A freed document's file is closed and its state dropped, so that a new
    // document at the same address never inherits them.
    static const bool observed = [] {
        TDoc::AddDestroyObserver([](TDoc& doc) { ForgetDocumentFile(doc); });
        return true;
    }();
    (void)observed;
    return states;
}

void CloseFd(int& fd) {
    if (fd < 0)
        return;
    // The lock is released while the descriptor is still open; the -1 set afterwards makes a
    // second call do nothing.
    platform::UnlockFile(fd);
    ::close(fd);
    fd = -1;
}

TFileIdentity IdentityOfStat(const struct stat& st) {
    TFileIdentity id;
    id.Known = true;
    id.Device = static_cast<uint64_t>(st.st_dev);
    id.Inode = static_cast<uint64_t>(st.st_ino);
    id.Size = static_cast<uint64_t>(st.st_size);
    id.ModifiedSeconds = static_cast<int64_t>(st.st_mtim.tv_sec);
    id.ModifiedNanoseconds = static_cast<int64_t>(st.st_mtim.tv_nsec);
    return id;
}

} // namespace

TFileIdentity FileIdentityOf(const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 ? IdentityOfStat(st) : TFileIdentity{};
}

TFileIdentity FileIdentityOfHandle(int fd) {
    struct stat st{};
    // Follows the open file itself, so it still describes the old file after another one was
    // renamed over the path.
    return fd >= 0 && ::fstat(fd, &st) == 0 ? IdentityOfStat(st) : TFileIdentity{};
}

void RecordFileIdentity(TDoc& doc, const std::string& path) {
    TDocFileState& file = DocumentFile(doc);
    file.Identity = FileIdentityOf(path);
    file.IdentityPath = file.Identity.Known ? path : std::string();
}

bool ChangedElsewhere(const TDoc& doc, const std::string& path) {
    // Asked first because DocumentFile would create a state for a document that has none.
    if (!HasDocumentFileState(doc))
        return false;
    const TDocFileState& file = DocumentFile(doc);
    if (!file.Identity.Known || path.empty() || path != file.IdentityPath)
        return false;
    const TFileIdentity now = FileIdentityOf(path);
    // Recorded at 500 bytes and now 520 gives true; a deleted file gives an unknown identity and
    // so false.
    return now.Known && now != file.Identity;
}

TDocFileState& DocumentFile(const TDoc& doc) { return States()[&doc]; }

bool HasDocumentFileState(const TDoc& doc) { return States().count(&doc) != 0; }

void CloseFileHandle(TDoc& doc) {
    auto it = States().find(&doc);
    if (it != States().end())
        CloseFd(it->second.Fd);
}

void ForgetDocumentFile(TDoc& doc) {
    auto it = States().find(&doc);
    if (it == States().end())
        return;
    // The state has no destructor that closes descriptors, so both are closed before it is erased.
    CloseFd(it->second.Fd);
    CloseFd(it->second.SafeCopyFd);
    States().erase(it);
}

std::string LockHolderNote(const std::string& fileName) {
    const std::optional<platform::TOfficeLockHolder> holder = platform::ReadOfficeLock(fileName);
    if (!holder)
        return "";
    std::string who;
    if (!holder->User.empty())
        who += " by " + holder->User;
    if (!holder->Host.empty())
        who += " on " + holder->Host;
    return "\r\rThe file is locked" + who + " (lock file \"" + platform::OfficeLockFileName(fileName) + "\").";
}
