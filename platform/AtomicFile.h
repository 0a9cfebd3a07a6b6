#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// Replaces a file's contents so that a crash, a full disk or a failing
// device leaves either the old file or the new one, never a mixture: the
// bytes go to a new file in the same folder, which is synced and then
// renamed over the target. On failure the temporary file is removed, the
// target is untouched and the reason is in `error`.
bool WriteFileAtomically(const std::string& path, std::string_view data, std::string* error = nullptr);

// Failures injected by tests, one write at a time.
enum class TAtomicFault { None, AfterBytes, AtSync, AtRename };
struct TAtomicFaultPlan {
    TAtomicFault Kind = TAtomicFault::None;
    size_t Bytes = 0; // for AfterBytes: how many bytes get written before the failure
};
void SetAtomicWriteFault(const TAtomicFaultPlan& plan);

} // namespace platform
