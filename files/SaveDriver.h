#pragma once

#include "document/TextPos.h"
#include "files/FormatCodes.h"

#include <cstdint>
#include <string>

class TDoc;

// Writes the document, or a range of it, as the options ask: into a memory
// block, or to the document's file (the file it keeps open, else its file
// name). Returns 0 when written, 2 when the writer failed or an encrypted
// file did not verify.
//
// A file is never overwritten in place: the bytes go to a new file in the
// target's folder, which is synced and then renamed over the target (a
// symbolic link is followed and the file it names is replaced). Until the
// rename the old file is untouched; any failure on the way leaves it as it
// was. The new file keeps the old one's mode and, where allowed, its owner;
// a document that kept its file open holds the new file afterwards. A file
// the user may not write is never replaced (see IsReadOnlyTarget,
// files/SaveTargets.h): the save fails with "Document "%s" was opened as
// read-only.". A link to nothing gets the file it names.
//
// A save of the document's own file that finds it replaced or rewritten by
// another program since it was read or last saved (ChangedElsewhere,
// files/DocumentFiles.h) asks before the rename; any answer but Yes keeps
// the other program's file and returns 1.
int32_t WriteDocumentFile(TDoc& doc, const TDocSavingOptions& options);
// The same with the file to write named: copies, Save As and the like.
int32_t WriteDocumentToFile(TDoc& doc, const TDocSavingOptions& options, const std::string& path);

// "Document "%s" has been edited by another application. ..." with Yes, No
// and Cancel, as an optional message; the answer.
uint16_t AskEditedElsewhere(const std::string& fileName);

// True when the caller must let the user choose another format.
bool WarnFormatLoss(TDoc& doc, const TFragment* range, int32_t format);
