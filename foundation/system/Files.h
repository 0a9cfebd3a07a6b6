#pragma once

#include "foundation/base/DateTime.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The program's own folders, temporary files, folder trees, file sizes and
// dates, and small text helpers for file names and captions. Folder results
// end in "/", the Linux separator, where a folder is meant.

// --- Folders and special folders ---------------------------------------------

// The desktop folders that callers ask for.
enum class TSpecialFolder {
    Documents,    // the user's documents folder (XDG documents folder)
    Pictures,     // the user's pictures folder (XDG pictures folder)
    UserData,     // the user's application data ($XDG_DATA_HOME)
    AllUsersData, // the first existing system data folder of $XDG_DATA_DIRS; read-only, never created
    Cache,        // the user's cache ($XDG_CACHE_HOME)
};

// The folder without a trailing "/", created when missing; empty when it is
// unknown or cannot be created.
std::string GetSpecialFolderPath(TSpecialFolder folder);

// The program's data folders, by kind:
//   0 all users' data, 1 folder 0 + "Hidden/", 2 folder 0 + "Public/",
//   3 the user's data, 4 the document folder, 5 folder 4 + "Spellcheck/".
// Linux has no all-users folder an ordinary user may write, so kind 0 is the
// user's own $XDG_DATA_HOME/Quillane/ (the same folder as kind 3); files that
// an administrator installed for every user are found read-only with
// FindAllUsersDataFile. Kind 4 is the XDG documents folder + "Quillane/".
// A portable copy keeps kinds 0, 3 and 4 in ProgramFolder(). Results end in
// "/", are created when missing and cached; kinds outside 0-5 give "".
std::string GetDataFolder(int kind);

// The first $XDG_DATA_DIRS entry + "/quillane/" + name that is an existing
// file; empty when there is none.
std::string FindAllUsersDataFile(const std::string& name);

// The program's temporary folder, ending in "/". It is one private folder per
// user that survives a reboot (the safe copies that crash recovery looks for
// at the next start live there): $XDG_CACHE_HOME/quillane/tmp/ with mode
// 0700, or GetDataFolder(3) + "Temp/" in a portable copy. Cached. From the
// first call the process holds the folder (a shared lock) until it ends or
// the caches are reset, so that DeleteTempFiles elsewhere leaves its files.
std::string GetTempFolder();

// The program's folder for what it can make again (the font list's traits),
// ending in "/": $XDG_CACHE_HOME/quillane/, which holds the temporary folder,
// or the temporary folder of a portable copy. Made private (0700) when
// missing; empty when no private folder can be had, and then nothing is kept.
std::string GetCacheFolder();

// Forgets the cached data folders, temporary folder and removable-drive
// answers, so that tests can change the environment.
void ResetFolderCaches();

std::string GetCurrentFolder();
// False, with the current folder unchanged, when the folder cannot be entered.
bool SetCurrentFolder(const std::string& folder);
void PushCurrentFolder();
void PopCurrentFolder(); // nothing when the stack is empty

// True when the name is a folder that could be made current.
bool FolderExists(const std::string& folder);
void CreateFolderTree(const std::string& folder);
bool IsFolderEmpty(const std::string& folder);

// Appends "/" (the Linux separator, although the name says backslash) to a
// non-empty path that does not end in one.
void AddTrailingBackslash(std::string& path);

// The components of a path, first first: "/a/b/" gives "", "a", "b" (the
// root is an empty first component); "a/b" gives "a", "b".
std::vector<std::string> SplitPathComponents(const std::string& path);

// Deletes everything below the folder, then the folder. Symbolic links are
// removed as links; their targets are never touched.
void DeleteFolderTree(const std::string& folder);

// Moves the file or folder to the desktop's trash; false when that failed.
bool MoveToRecycleBin(const std::string& path);

// Removes each direct sub-folder that is empty.
void RemoveEmptySubfolders(const std::string& folder);

enum class TEmptyFolders { Skip, Include };

// Appends the full names of the files matching the mask ("*.rtf"; case is
// ignored, "*.*" matches every name) in the folder and all its sub-folders.
// With TEmptyFolders::Include a sub-folder (not the top folder) in which no
// sub-folder and no matching file was found is appended itself, ending in "/".
// Links to folders are not followed.
void ListFilesRecursive(const std::string& folder, const std::string& mask,
                        std::vector<std::string>& list, TEmptyFolders emptyFolders);

// Appends the full names of all files and sub-folders below the folder (each
// folder before its contents, without a trailing "/").
void ListFolderTree(const std::string& folder, std::vector<std::string>& list);

enum class TOverwrite { No, Yes };
enum class TCopyMode { Copy, Move };

// Copies the source tree into the destination. Only what existed before the
// copy began is copied, so a destination inside the source is not copied into
// itself. Existing target files are kept unless overwriting. A move deletes a
// source file once it is copied, and also when it was not copied because the
// target already existed and overwriting was off; emptied source sub-folders
// are removed.
void CopyFolderTree(const std::string& source, const std::string& destination,
                    TOverwrite overwrite, TCopyMode mode);

// The file system's allocation unit for the folder; 0 when unknown.
uint32_t GetClusterSize(const std::string& folder);

// The total size of the files below the folder, each rounded up to whole
// clusters (unrounded when the cluster size is unknown).
uint64_t GetFolderSizeOnDisk(const std::string& folder);

// True for a name on a removable drive or on a disk attached by USB or
// IEEE 1394: the sign of a portable copy. Cached per device; false when the
// device cannot be asked.
bool IsRemovableDrive(const std::string& fileName);

enum class TDriveType { Unknown, NoRootFolder, Removable, Fixed, Remote, CdRom, RamDisk };
TDriveType GetDriveTypeOfFile(const std::string& fileName);

// --- Files -------------------------------------------------------------------

constexpr uint64_t kNoFileSize = 0xFFFFFFFF;

// The size in bytes of a regular file (read rights are not needed);
// kNoFileSize when there is none.
uint64_t GetFileSizeByName(const std::string& fileName);

// The size rounded up to whole clusters of its file system; 0 for a file that
// does not exist.
uint64_t FileSizeOnDisk(const std::string& fileName);

bool SameFileContents(const std::string& a, const std::string& b);

// Writes the bytes as the whole file; false when it could not be written.
bool SaveStringToFile(const std::string& fileName, const std::string& text);

// Seeks the open file descriptor to offset 0; true when that worked, which
// tells that a kept-open file is still usable.
bool RewindFileHandle(int fd);

enum class TFileDateKind { Created, Modified };

// The file's modification or creation time in local time, at 2-second
// precision; the current date-time when the file is not found. The creation
// time is the birth time where the file system keeps one, else the
// modification time.
TDateTime GetFileDate(const std::string& fileName, TFileDateKind kind);
TDateTime GetFileModifiedDate(const std::string& fileName);
TDateTime GetFileCreatedDate(const std::string& fileName);

// Whole seconds of a date-time in the day numbering in which 1 January of
// year 1 is day 1.
int64_t DateTimeToSeconds(TDateTime value);

// Creates a new empty file "~Qul<n><suffix>" in the temporary folder and
// returns its name. The file is created exclusively, so no other process can
// take the name between this call and its use; n increases with every
// attempt and is never reset.
std::string MakeTempFileName(const std::string& suffix);
// The same with the pattern "Qul<n><suffix>", which DeleteTempFiles leaves.
std::string MakeTempFileNameNoTilde(const std::string& suffix);

// MakeTempFileName with the kind's extension: 0 ".tmp", 1 ".qvd" (safe copies
// of documents), 2 ".rtf", 3 ".bmp".
std::string MakeTempFileNameOfKind(int kind);

// Creates the first free folder "~Qul<n>" (n = 0, 1, ...) in the temporary
// folder, mode 0700, and returns its name without a trailing "/".
std::string MakeTempSubfolder();

// Whether another instance of the program is running; until the running
// instances are known, nobody else is.
void SetAnotherInstanceCheck(std::function<bool()> check);

// At the end of shutdown, unless another instance is running: removes every
// "~Qul" entry of the temporary folder and a downloaded setup program there.
// Nothing is removed either while another process holds the folder (see
// GetTempFolder): one that is not an instance yet, or a tool of the program,
// still needs its files.
void DeleteTempFiles();

// A new GUID as text without braces; the current date-time in ISO form when
// no GUID can be made.
std::string NewGuidText();

// --- Paths and display texts --------------------------------------------------

// Equal names without regard to case. On Linux two names that differ in case
// are different files; this answers whether they are the same name as the
// user would read it.
bool SamePath(const std::string& a, const std::string& b);

// The name without its extension; a leading "." of the file name starts no
// extension (".profile" stays as it is).
std::string RemoveFileExt(const std::string& fileName);

// The name turned into a full, absolute path with "." and ".." resolved;
// the name unchanged when that fails. Symbolic links are kept as named.
std::string ExpandToLongPath(const std::string& name);

// Width in pixels of a text as it will be shown.
using TTextWidth = std::function<int(const std::string&)>;

enum class TPathDisplay { FileName, FullPath };

// The display form of a file name that fits the width: the whole path when
// asked for or when the path names a folder, else the file name; components
// are replaced by "..." from the middle and the file name is cut at its start
// until it fits.
std::string ShortenPathToWidth(const std::string& path, const TTextWidth& measure, int width,
                               TPathDisplay display);

// "1 000 bytes", "1 500 KB", "2 MB", "20.00 MB" in the user's locale.
std::string FormatFileSize(uint64_t size);

// Every "," and "." replaced by the user's locale's decimal separator.
std::string LocalizeDecimalSeparator(const std::string& text);

// Every "&" doubled, so that it shows literally; "-" becomes "- ", which is
// not a separator.
std::string EscapeMenuCaption(const std::string& text);

// The caption without its "&" marks ("&&" gives "&"); the shortcut after a
// tab follows in parentheses: "&Open...\tCtrl+O" gives "Open... (Ctrl+O)".
std::string MenuCaptionToText(const std::string& caption);
