#include "files/DocumentFiles.h"

#include "platform/FileLocks.h"

#include <map>
#include <unistd.h>

namespace {

std::map<const TDoc*, TDocFileState>& States() {
    static std::map<const TDoc*, TDocFileState> states;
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
