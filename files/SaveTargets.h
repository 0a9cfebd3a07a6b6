#pragma once

#include <functional>
#include <string>

// The files a save touches: the file it replaces or creates, and the
// temporary file beside it that takes the new bytes.
//
// A temporary file is named ".NAME.qul-XXXXXX" and carries a write lock
// (platform/FileLocks.h) from its creation until it is renamed over the
// target or removed. A process killed while saving leaves it behind,
// unlocked; the next save into that folder removes such leftovers, and only
// those: files of ours of that pattern that nobody holds a lock on, so that
// another instance's save in progress is never disturbed.

// Whether the file a save to `path` would replace exists and may not be
// written by the user: no write permission, a read-only file system, or no
// write bit in its mode at all, which counts even for the superuser, as in
// other editors. Such a file is never replaced. The save commands treat it
// as a document opened read-only (they say so and offer Save As), and the
// save driver refuses to write over it.
bool IsReadOnlyTarget(const std::string& path);

// Creates the temporary file for a save that replaces or creates `target`,
// with the target's mode and, where allowed, its owner, and locks it. The
// descriptor, or -1 with errno set.
int CreateLockedTemporary(const std::string& target, std::string& tempName);

// Whether a file name has the form of a save's temporary file.
bool IsSaveTemporaryName(const std::string& name);

// Removes the leftover temporary files of killed saves from a folder: the
// regular files of this user with a temporary file's name that no process
// holds a lock on. The number removed.
int RemoveLeftoverTemporaries(const std::string& folder);

// Where a replacing save stands. Tests stop or kill a saving process at these
// points (and inside the writes, through the output writer's hooks).
enum class TSaveStage { TemporaryCreated, Written, Synced, Renamed };
std::function<void(TSaveStage)>& SaveStageHook();
