#include "files/DocumentFiles.h"

#include "document/Document.h"

#include "platform/FileLocks.h"

#include <map>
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
    platform::UnlockFile(fd);
    ::close(fd);
    fd = -1;
}

} // namespace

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
