#pragma once

#include <cstdint>
#include <string>

class TDoc;

// What a file was when the document last read or wrote it. Nothing keeps
// another program from replacing or rewriting the file meanwhile, so a save
// compares before it replaces: another device or inode (a rename over it),
// another size or modification time (a write in place).
struct TFileIdentity {
    bool Known = false;
    uint64_t Device = 0;
    uint64_t Inode = 0;
    uint64_t Size = 0;
    int64_t ModifiedSeconds = 0;
    int64_t ModifiedNanoseconds = 0;
    bool operator==(const TFileIdentity&) const = default;
};
// The file a path names, through its links; not Known when there is none.
TFileIdentity FileIdentityOf(const std::string& path);
TFileIdentity FileIdentityOfHandle(int fd);

// The file a document keeps open, shared for reading (a read lock, see
// platform/FileLocks.h), and what opening recorded about it. Kept beside the
// document until the document model holds it itself.
struct TDocFileState {
    int Fd = -1;
    // The file the descriptor refers to; a save writes there (empty: the
    // document's own file name).
    std::string Path;
    uint64_t SizeAtOpening = 0;
    // The document's file as it was read or last saved, and the name it was
    // seen under (a Save As to another name does not compare with it).
    TFileIdentity Identity;
    std::string IdentityPath;
    int SafeCopyFd = -1;
    int32_t SavedOperationSerial = 0;
    int32_t SafeCopyOperationSerial = 0;
    // How the plain text was encoded that the document was read from
    // (TTextEncoding, files/PlainText.h); saving as plain text keeps it.
    uint8_t TextEncoding = 0;
};

// Made on first use.
TDocFileState& DocumentFile(const TDoc& doc);
bool HasDocumentFileState(const TDoc& doc);
// Remembers the file under `path` as the document's own, as it is now.
void RecordFileIdentity(TDoc& doc, const std::string& path);
// True when the document's own file under `path` is no longer what it read
// or wrote: another program replaced or rewrote it. A file that is gone
// holds nothing to lose and counts as unchanged.
bool ChangedElsewhere(const TDoc& doc, const std::string& path);

// Closes the document's file when it has one; the state stays.
void CloseFileHandle(TDoc& doc);
// Closes both files and drops the state; runs by itself when a document is
// destroyed.
void ForgetDocumentFile(TDoc& doc);

// Said after "File "%s" is used by another program." when an office suite's
// lock file is the reason: who it names and where it lies, so that a user
// can tell a stale one from a colleague at work. Empty otherwise.
std::string LockHolderNote(const std::string& fileName);
