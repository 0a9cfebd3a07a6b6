#pragma once

#include <cstdint>
#include <string>
#include <vector>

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

// The document's file name with the stamp of the source file's last write
// put before its extension ("Report.rtf" -> "Report 24-01-05 1230.rtf").
std::string BuildBackupName(const std::string& fileName, const std::string& stampSource);

// The file name without folders, with the stamp's 14 characters before the
// extension removed; never cut before the first character.
std::string BackupNameToDocumentName(const std::string& backupFile);

// The documents that have backups in the folder, each once, in order.
std::vector<std::string> BackupDocumentNames(const std::string& folder);

// Deletes all but the newest backups of each document, keeping as many as
// the "Backup_MaxFiles" choice allows, and removes emptied sub-folders.
void PruneBackups(const std::string& folder, int32_t maxFilesIndex);

// Deletes every backup of the named documents (compared without regard to
// case) and removes emptied sub-folders.
void DeleteBackupsOf(const std::string& folder, const std::vector<std::string>& documents);

// Deletes the backup folder with all it holds and makes it again empty.
void ClearBackupFolder(const std::string& folder);
