#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// The folder part of a path ("." for a bare name, "/" at the root) and the
// name after the last slash.
std::string FolderOf(const std::string& path);
std::string NameOf(const std::string& path);

// Replaces a file's contents so that a crash, a full disk or a failing
// device leaves either the old file or the new one, never a mixture: the
// bytes go to a new file in the same folder, which is synced and then
// renamed over the target. On failure the temporary file is removed, the
// target is untouched and the reason is in `error`. A symbolic link stays a
// link: the file it names is replaced, or made when it does not exist. The
// new file keeps the old one's mode; a file made new is private (0600).
bool WriteFileAtomically(const std::string& path, std::string_view data, std::string* error = nullptr);

// The file a path names through its symbolic links; for a link to nothing,
// the file it would name. The path itself when it is no link. False, with
// the errno in `error`, for a loop, a link that cannot be read, or (EACCES) a
// link the kernel would not follow either: one in a sticky folder that
// anyone may write, such as /tmp, whose owner is neither the folder's owner
// nor us. Anyone can plant such a link to make us replace a file of theirs
// choosing.
bool ResolveLinks(const std::string& path, std::string& file, int& error);

// Copies a file's bytes beside it as "NAME.REASON-SECONDS" (or with "-2",
// "-3" ... when taken), private and synced. The copy's name, or empty when
// none could be made.
std::string CopyFileAside(const std::string& file, const std::string& reason);

// Moves a file that cannot be used out of the way, beside itself, as
// "NAME.REASON-SECONDS" (the time), or with "-2", "-3" ... after that when
// the name is taken: what was kept aside earlier is never overwritten. A
// link is followed and the file it names moved. The new name, or empty when
// nothing could be moved.
std::string KeepFileAside(const std::string& path, const std::string& reason);

// Failures injected by tests, one write at a time.
enum class TAtomicFault { None, AfterBytes, AtSync, AtRename };
struct TAtomicFaultPlan {
    TAtomicFault Kind = TAtomicFault::None;
    size_t Bytes = 0; // for AfterBytes: how many bytes get written before the failure
};
void SetAtomicWriteFault(const TAtomicFaultPlan& plan);

} // namespace platform
