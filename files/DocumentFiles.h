#pragma once

#include <cstdint>
#include <string>

class TDoc;

// The file a document keeps open, shared for reading (a read lock, see
// platform/FileLocks.h), and what opening recorded about it. Kept beside the
// document until the document model holds it itself.
struct TDocFileState {
    int Fd = -1;
    // The file the descriptor refers to; a save writes there (empty: the
    // document's own file name).
    std::string Path;
    uint64_t SizeAtOpening = 0;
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
// Closes the document's file when it has one; the state stays.
void CloseFileHandle(TDoc& doc);
// Closes both files and drops the state; runs by itself when a document is
// destroyed.
void ForgetDocumentFile(TDoc& doc);

// Said after "File "%s" is used by another program." when an office suite's
// lock file is the reason: who it names and where it lies, so that a user
// can tell a stale one from a colleague at work. Empty otherwise.
std::string LockHolderNote(const std::string& fileName);
