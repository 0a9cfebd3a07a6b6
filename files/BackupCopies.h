#pragma once

#include <cstdint>
#include <string>

class TDoc;

// Copies the file a save is about to replace into the backup folder, under
// the document's name and the stamp of the file's last write, and keeps the
// folder within the user's limits. True when the save may go on; false when
// it must not (the user cancelled, or the copy could not be made).
bool MakeBackupCopy(TDoc& doc, const std::string& docName, const std::string& fileToCopy);

// " YY-MM-DD HHMM" of the file's last-write time: 14 characters.
std::string FormatBackupStamp(const std::string& file);
