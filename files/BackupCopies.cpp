/*
 * Saves a stamped copy of a file into the backup folder before a save replaces it, and thins that
 * folder by number of copies and by total size. No index is kept: the names found on disk tell
 * which document a backup belongs to, so listing, pruning and deleting all start from a fresh
 * scan. The scan comes back sorted by file name, and the work on it goes by runs of neighbours
 * that share a document name. Deletions mark their entries, and the removal of emptied subfolders
 * reads those marks, so it has to come after them.
 */
#include "files/BackupCopies.h"

#include "document/Document.h"
#include "files/FileServices.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/system/Files.h"
#include "foundation/ui/MessageBoxes.h"
#include "platform/AtomicFile.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::array<int32_t, 10> kCopiesKept{1, 2, 3, 4, 6, 10, 20, 30, 50, 2147483647};
// The index of the last choice above. It is tested before the table is read for a count, so the
// huge value there is never used as one.
constexpr int32_t kUnlimitedCopies = 9;
constexpr std::array<int32_t, 17> kIntervalMinutes{1,   2,   5,   10,  15,  20,  30,  45,  60,
                                                   120, 180, 240, 300, 360, 540, 720, 1440};
constexpr size_t kStampLength = 14;
// Measured in bytes over the whole path, folder included; 255 still passes, 256 does not.
constexpr size_t kMaxBackupNameLength = 256;
constexpr uint64_t kMegabyte = 1048576;

// Zero for a file that cannot be examined, so such a backup never counts as the newest one.
int64_t ModifiedSeconds(const std::string& file) {
    struct stat st{};
    return ::stat(file.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_mtime) : 0;
}

// Expects a bare file name, as a dot in a folder name would be taken too. The last dot counts and
// a leading one does not: "a.tar.gz" gives ".gz", ".notes" gives nothing.
std::string ExtensionOf(const std::string& fileName) {
    const auto dot = fileName.rfind('.');
    return dot == std::string::npos || dot == 0 ? std::string() : fileName.substr(dot);
}

// " dd-dd-dd dddd".
bool IsStamp(const std::string& text) {
    // A '0' stands for any digit, the other characters for themselves. Only the shape is tested,
    // so " 99-99-99 9999" passes as well.
    static const char kShape[] = " 00-00-00 0000";
    if (text.size() != kStampLength)
        return false;
    for (size_t i = 0; i < kStampLength; ++i) {
        const bool digit = std::isdigit(static_cast<unsigned char>(text[i])) != 0;
        if (kShape[i] == '0' ? !digit : text[i] != kShape[i])
            return false;
    }
    return true;
}

// The document name of a backup's file name: the stamp before the extension
// removed. Empty for a name without the backup form, which is no backup of
// ours and is never touched.
std::string DocumentNameOfBackup(const std::string& fileName) {
    const std::string ext = ExtensionOf(fileName);
    const size_t stem = fileName.size() - ext.size();
    // At least one character must stand before the stamp, and testing that first keeps the
    // subtraction from wrapping below zero. "Report 24-01-05 1230.rtf" has a stem of 20, so the 14
    // characters from position 6 are tested and "Report.rtf" is returned.
    if (stem < kStampLength + 1 || !IsStamp(fileName.substr(stem - kStampLength, kStampLength)))
        return {};
    return fileName.substr(0, stem - kStampLength) + ext;
}

bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
    // The sizes must be compared first, because std::equal reads as many characters of b as a has.
    // Letters are folded byte by byte.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// A name that cannot leave the folder it is put in.
std::string SafeComponent(const std::string& name) {
    std::string result = platform::NameOf(name);
    // An empty name or a dot name would stand for the folder itself or its parent; ".." becomes
    // "_..".
    if (result.empty() || result == "." || result == "..")
        result = "_" + result;
    return result;
}

// One backup found on disk. DocName is worked out from FileName, and Deleted tells the later steps
// to pass over the entry or to look whether its subfolder is now empty.
struct TBackupEntry {
    std::string FullName;
    std::string FileName;
    std::string DocName;
    bool Deleted = false;
};

// The backups in the folder and in the per-document subfolders the program
// makes (named after the document, holding its backups). Other files and
// folders are the user's and stay out of every count but the size.
std::vector<TBackupEntry> ListBackups(const std::string& folder) {
    std::vector<std::string> files;
    ListFilesRecursive(folder, "*.*", files, TEmptyFolders::Skip);
    std::vector<TBackupEntry> entries;
    for (const std::string& full : files) {
        TBackupEntry e;
        e.FullName = full;
        e.FileName = platform::NameOf(full);
        e.DocName = DocumentNameOfBackup(e.FileName);
        if (e.DocName.empty())
            continue;
        // The folder must end with its separator, or the rest would begin with a slash and no
        // backup would count as lying at the top; the callers add it first.
        const std::string relative = full.substr(folder.size());
        const auto slash = relative.find('/');
        const bool top = slash == std::string::npos;
        // Just one level down, and only under the document's own name: "Report.rtf/Report 24-01-05
        // 1230.rtf" is taken, while the same file under "Old/" is left alone.
        const bool ownSubfolder = !top && relative.find('/', slash + 1) == std::string::npos &&
                                  relative.substr(0, slash) == SafeComponent(e.DocName);
        if (top || ownSubfolder)
            entries.push_back(std::move(e));
    }
    // The stamp runs from year to minute with fixed widths, so for one document name the text
    // order is also the order in time.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const TBackupEntry& a, const TBackupEntry& b) { return a.FileName < b.FileName; });
    return entries;
}

uint64_t FolderSize(const std::string& folder) { return GetFolderSizeOnDisk(folder); }

// Copies the file with its last-write time, which the interval between
// backups is measured from; the new copy appears complete or not at all.
bool CopyWithTime(const std::string& from, const std::string& to) {
    std::ifstream in(from, std::ios::binary);
    if (!in)
        return false;
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad() || !platform::WriteFileAtomically(to, bytes))
        return false;
    struct stat st{};
    if (::stat(from.c_str(), &st) == 0) {
        // The order is fixed by utimensat: access time first, then last write. Without this the
        // copy would carry the moment of copying. A failure here is not reported, as the copy
        // itself is already complete.
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        ::utimensat(AT_FDCWD, to.c_str(), times, 0);
    }
    return true;
}

// Oldest first by the stamp of each backup's last write.
void DeleteOldestUntil(std::vector<TBackupEntry>& entries, const std::string& folder, uint64_t allowed) {
    // Holds pointers into entries, so that vector must not grow or be reordered while this one is
    // in use.
    std::vector<std::pair<std::string, TBackupEntry*>> byStamp;
    for (TBackupEntry& e : entries)
        if (!e.Deleted)
            byStamp.emplace_back(FormatBackupStamp(e.FullName), &e);
    std::stable_sort(byStamp.begin(), byStamp.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // Counts everything in the folder, also files that are no backups. Those are never deleted
    // here, so the allowed size may stay out of reach even when all backups are gone.
    uint64_t size = FolderSize(folder);
    for (auto& [stamp, e] : byStamp) {
        if (size <= allowed)
            break;
        const uint64_t freed = FileSizeOnDisk(e->FullName);
        // A file that cannot be removed frees nothing: it stays unmarked, the size stands, and the
        // next oldest is tried.
        if (::unlink(e->FullName.c_str()) != 0)
            continue;
        e->Deleted = true;
        size -= std::min(size, freed);
    }
}

// Removes the per-document subfolders that pruning emptied.
void RemoveEmptyBackupSubfolders(const std::vector<TBackupEntry>& entries, const std::string& folder) {
    for (const TBackupEntry& e : entries) {
        const std::string sub = folder + SafeComponent(e.DocName);
        // The folder comparison leaves out backups that lay at the top. Several deleted entries
        // can share one subfolder, so it may already be gone when the next of them is looked at.
        if (e.Deleted && platform::FolderOf(e.FullName) == sub && FolderExists(sub) && IsFolderEmpty(sub))
            ::rmdir(sub.c_str());
    }
}

} // namespace

std::string FormatBackupStamp(const std::string& file) {
    struct stat st{};
    // The present time stands in when the file cannot be examined, so a stamp always comes out.
    const time_t when = ::stat(file.c_str(), &st) == 0 ? st.st_mtime : ::time(nullptr);
    struct tm local{};
    ::localtime_r(&when, &local);
    char text[32];
    // tm_year counts from 1900 and tm_mon from 0: in January 2024 they hold 124 and 0, which print
    // as 24 and 01.
    std::snprintf(text, sizeof text, " %02d-%02d-%02d %02d%02d", local.tm_year % 100, local.tm_mon + 1, local.tm_mday,
                  local.tm_hour, local.tm_min);
    return text;
}

int32_t BackupIntervalMinutes(int32_t index) {
    // An index outside the table takes the nearest end: -3 gives 1 minute, 99 gives 1440.
    return kIntervalMinutes[static_cast<size_t>(std::clamp<int32_t>(index, 0, 16))];
}

bool MakeBackupCopy(TDoc& doc, const std::string& docName, const std::string& fileToCopy) {
    TLoadSaveOptions& o = Options().LoadSave;
    // A forced backup is made even when backups are switched off or the interval has not passed;
    // the limits on count and size still hold for it.
    const bool forced = doc.Flag(kFlagForcedBackup);
    if (!o.CreateBackup && !forced)
        return true;
    std::string folder = GetBackupFolder();
    AddTrailingBackslash(folder);
    CreateFolderTree(folder);

    const std::string docFile = SafeComponent(docName);
    const int32_t copiesIndex = std::clamp<int32_t>(o.Backup_MaxFiles, 0, kUnlimitedCopies);
    const int64_t interval =
        int64_t{kIntervalMinutes[static_cast<size_t>(std::clamp<int32_t>(o.Backup_MinDiff, 0, 16))]} * 60;
    std::vector<TBackupEntry> entries = ListBackups(folder);
    // Walks the backups of all documents, not just this one, so a lowered limit takes effect on
    // the others too.
    for (size_t first = 0; first < entries.size();) {
        size_t end = first + 1;
        while (end < entries.size() && SameNameIgnoringCase(entries[end].DocName, entries[first].DocName))
            ++end;
        const bool own = SameNameIgnoringCase(entries[first].DocName, docFile);
        if (own && !forced) {
            int64_t newest = 0;
            for (size_t i = first; i < end; ++i)
                newest = std::max(newest, ModifiedSeconds(entries[i].FullName));
            // Copies keep the write time of their source, so this measures between two versions of
            // the file. With 5 minutes chosen, a file written at 12:04 whose newest backup dates
            // from 12:00 gives 240 < 300 seconds, and the save goes on without a copy.
            if (ModifiedSeconds(fileToCopy) - newest < interval)
                return true;
        }
        if (copiesIndex < kUnlimitedCopies) {
            // One place is kept free for the copy about to be made. With 3 copies allowed and 5
            // present, keep is 2 and the three oldest go; with 1 allowed, keep is 0 and all go.
            const size_t keep = static_cast<size_t>(kCopiesKept[static_cast<size_t>(copiesIndex)]) - (own ? 1 : 0);
            for (size_t i = first; end - i > keep; ++i) {
                ::unlink(entries[i].FullName.c_str());
                entries[i].Deleted = true;
            }
        }
        first = end;
    }

    const uint64_t newSize = FileSizeOnDisk(fileToCopy);
    auto allowed = [&] {
        const uint64_t limit = static_cast<uint64_t>(o.Backup_MaxAmount) * kMegabyte;
        // Leaves room for the new copy: a limit of 10 MB and a file of 3 MB allow 7 MB. A file
        // above the limit gives 0, as the unsigned difference would wrap.
        return limit > newSize ? limit - newSize : 0;
    };
    if (static_cast<uint64_t>(o.Backup_MaxAmount) * kMegabyte < newSize + FolderSize(folder)) {
        switch (ShowMessageBox(
            "Your backup folder has reached its size limit. You can either delete some of the older backups, or "
            "increase the size of the current backup folder.\r\rClick \"Yes\" if you want Quillane to automatically "
            "remove part of the older backups.\r\rClick \"No\" if you want to extend the backup folder size "
            "limit.\r\rClick \"Cancel\" if you want to review the Backup options, or remove backup files manually.",
            kMsgConfirm, kButtonsYesNoCancel)) {
        case kResultYes: DeleteOldestUntil(entries, folder, allowed()); break;
        case kResultNo: {
            int64_t limit = o.Backup_MaxAmount;
            const uint64_t needed = newSize + FolderSize(folder);
            // Grows by a fifth until the copy fits, but by at least 1, since for small limits a
            // fifth rounds away: 3 * 120 / 100 is still 3. The cap keeps the result within the
            // 32-bit option, which stays raised for later saves.
            while (static_cast<uint64_t>(limit) * kMegabyte < needed && limit < 2147483647)
                limit = std::min<int64_t>(2147483647, std::max(limit + 1, limit * 120 / 100));
            o.Backup_MaxAmount = static_cast<int32_t>(limit);
            break;
        }
        // Any answer but Yes or No stops the save.
        default: FileServices().ShowBackupFilesDialog(); return false;
        }
    }

    RemoveEmptyBackupSubfolders(entries, folder);
    // With a single copy kept per document (index 0) a subfolder of its own is not used, whatever
    // the option says.
    const bool subfolder = o.Backup_SepFolders && copiesIndex > 0;
    const std::string target = subfolder ? folder + docFile + "/" : folder;
    const std::string ext = ExtensionOf(docFile);
    const std::string backup =
        target + docFile.substr(0, docFile.size() - ext.size()) + FormatBackupStamp(fileToCopy) + ext;
    // Reached only when a copy is really due, so neither a return for the interval nor a cancelled
    // size question changes it.
    doc.FurtherUndoPos = doc.UndoPos;
    if (backup.size() >= kMaxBackupNameLength) {
        ShowInfo(FillMessage(
            "Quillane cannot back up\r\"%s\"\rbecause this filename is too long.\r\rPlease either disable the "
            "\"Create backup files\" option of Quillane (launch \"Tools | Options...\", \"Load/Save\", \"Backup "
            "Files...\"), or save this document with a shorter filename (use \"File | Save As...\").",
            {docName}));
        return false;
    }
    // Has to follow the removal of empty subfolders, which may just have taken away this very one.
    if (subfolder)
        CreateFolderTree(target);
    // Repeats as long as the user chooses Retry; giving up returns false, so the file is not
    // replaced without its backup.
    while (!CopyWithTime(fileToCopy, backup)) {
        if (ShowMessageBox(FillMessage("Error creating backup file (%s) for document \"%s\". Please, check whether "
                                       "file \"%s\" is not locked by another application and there is enough free "
                                       "space on the destination drive.",
                                       {backup, docName, backup}),
                           kMsgError, kButtonsCancelRetry) != kResultRetry)
            return false;
    }
    return true;
}

std::string BuildBackupName(const std::string& fileName, const std::string& stampSource) {
    // The extension is sought in the bare name, so that the dot of a folder such as "v1.2/Notes"
    // is not taken for one. The folder part stays in the result.
    const std::string ext = ExtensionOf(platform::NameOf(fileName));
    return fileName.substr(0, fileName.size() - ext.size()) + FormatBackupStamp(stampSource) + ext;
}

std::string BackupNameToDocumentName(const std::string& backupFile) {
    const std::string name = platform::NameOf(backupFile);
    const std::string ext = ExtensionOf(name);
    const size_t stem = name.size() - ext.size();
    // The 14 characters are cut without a test for a stamp, so the name should be known to be a
    // backup's. "Report 24-01-05 1230.rtf" gives "Report.rtf", but "abc.rtf" would give "a.rtf".
    const size_t cut = std::min(kStampLength, stem > 0 ? stem - 1 : 0);
    return name.substr(0, stem - cut) + ext;
}

std::vector<std::string> BackupDocumentNames(const std::string& folder) {
    std::string root = folder;
    AddTrailingBackslash(root);
    std::vector<std::string> names;
    for (const TBackupEntry& e : ListBackups(root))
        if (names.empty() || !SameNameIgnoringCase(names.back(), e.DocName))
            names.push_back(e.DocName);
    return names;
}

void PruneBackups(const std::string& folder, int32_t maxFilesIndex) {
    const int32_t index = std::clamp<int32_t>(maxFilesIndex, 0, kUnlimitedCopies);
    if (index == kUnlimitedCopies)
        return;
    std::string root = folder;
    AddTrailingBackslash(root);
    // The full number, with no place held free as in MakeBackupCopy, because no new copy follows.
    const size_t keep = static_cast<size_t>(kCopiesKept[static_cast<size_t>(index)]);
    std::vector<TBackupEntry> entries = ListBackups(root);
    for (size_t first = 0; first < entries.size();) {
        size_t end = first + 1;
        while (end < entries.size() && SameNameIgnoringCase(entries[end].DocName, entries[first].DocName))
            ++end;
        // Within a document the stamps sort oldest first.
        for (size_t i = first; end - i > keep; ++i)
            entries[i].Deleted = ::unlink(entries[i].FullName.c_str()) == 0;
        first = end;
    }
    RemoveEmptyBackupSubfolders(entries, root);
}

void DeleteBackupsOf(const std::string& folder, const std::vector<std::string>& documents) {
    std::string root = folder;
    AddTrailingBackslash(root);
    std::vector<TBackupEntry> entries = ListBackups(root);
    // The names are matched with their extension, so asking for "Report.rtf" leaves the backups of
    // "Report.doc" in place.
    for (TBackupEntry& e : entries)
        if (std::any_of(documents.begin(), documents.end(),
                        [&](const std::string& d) { return SameNameIgnoringCase(d, e.DocName); }))
            e.Deleted = ::unlink(e.FullName.c_str()) == 0;
    RemoveEmptyBackupSubfolders(entries, root);
}

void ClearBackupFolder(const std::string& folder) {
    // Unlike the other deletions this does not ask whether a file has the backup form; whatever
    // lies in the folder goes.
    if (FolderExists(folder))
        DeleteFolderTree(folder);
    CreateFolderTree(folder);
}
