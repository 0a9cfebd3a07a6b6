#pragma once

#include <cstdint>
#include <string>

class TDoc;

// Copies the file a save is about to replace into the backup folder, under
// the document's name and the stamp of the file's last write, and keeps the
// folder within the user's limits. True when the save may go on; false when
// it must not (the user cancelled, or the copy could not be made).
bool MakeBackupCopy(TDoc& doc, const std::string& docName, const std::string& fileToCopy);

// The least time between two backups of a document, by "Backup_MinDiff"
// (clamped to its 17 choices).
int32_t BackupIntervalMinutes(int32_t index);

// " YY-MM-DD HHMM" of the file's last-write time: 14 characters.
std::string FormatBackupStamp(const std::string& file);
