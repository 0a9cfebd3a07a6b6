/*
 * Gives the rest of the program its folders, folder tree operations, file sizes and dates,
 * temporary files, and the texts in which paths and sizes are displayed. Data and temporary
 * folders are worked out once and kept in a shared TFolderCaches object until ResetFolderCaches.
 * That object also owns the lock which GetTempFolder takes on the temporary folder;
 * DeleteTempFiles cleans up only if it can turn this lock into an exclusive one. Functions that
 * change a folder read its entries completely before they start on them. Failures come back as an
 * empty text, false or a fallback value.
 */
#include "foundation/system/Files.h"

#include "foundation/system/ProgramLocation.h"
#include "platform/Environment.h"
#include "platform/Folders.h"
#include "platform/LocaleInfo.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace {

// DeleteTempFiles recognizes its files by this prefix, so names made with it must not be given to
// files that should stay.
constexpr const char* kTempPrefix = "~Qul";
constexpr const char* kDownloadedSetupName = "Quillane Word Processor Setup.exe";

// A shared lock on the temporary folder, held from the first use of the
// folder until the process ends (or the caches are reset): the temporary
// files of all our processes share one folder, and the clean-up at the end
// of one process must leave the files of the others, which may still need
// them (a picture's data is read back from its file when a document is
// saved).
class TFolderHold {
public:
    // Holds nothing: with a descriptor of -1 the lock calls are skipped and TryHoldAlone answers
    // true.
    TFolderHold() = default;
    // Closing on exec matters here: a flock lock belongs to the open file description, so a
    // started program that inherited the descriptor would keep the folder held after this process
    // has ended.
    explicit TFolderHold(const std::string& folder)
        : m_fd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        // Waits while a clean-up holds the folder alone: a file made now
        // could be among the names it is removing.
        if (m_fd >= 0)
            Lock(LOCK_SH);
    }
    // The source is left with -1, so just one object closes the descriptor and thereby drops the
    // lock.
    TFolderHold(TFolderHold&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    TFolderHold& operator=(TFolderHold&& other) noexcept {
        if (this != &other) {
            // Gives up its own folder before taking over the other descriptor, which would
            // otherwise leak together with its lock.
            Close();
            m_fd = std::exchange(other.m_fd, -1);
        }
        return *this;
    }
    TFolderHold(const TFolderHold&) = delete;
    TFolderHold& operator=(const TFolderHold&) = delete;
    ~TFolderHold() { Close(); }

    // Whether no other process holds the folder, which is then held alone
    // until Share. True as well where the file system has no locks.
    bool TryHoldAlone() {
        if (m_fd < 0 || Lock(LOCK_EX | LOCK_NB) == 0)
            return true;
        // Read before Share, whose own system call may overwrite errno. EWOULDBLOCK means that
        // somebody else holds the folder; any other error is taken as a file system without locks.
        const bool unsupported = errno != EWOULDBLOCK;
        // A failed conversion may have dropped the shared lock.
        Share();
        return unsupported;
    }
    // Turns a lock held alone back into a shared one, and waits if another process holds the
    // folder alone at that moment.
    void Share() {
        if (m_fd >= 0)
            Lock(LOCK_SH);
    }

private:
    int Lock(int operation) {
        int result;
        // A signal can interrupt a waiting flock; only that case is tried again, and errno stays
        // as the last call set it.
        while ((result = flock(m_fd, operation)) != 0 && errno == EINTR) {
        }
        return result;
    }
    void Close() {
        if (m_fd >= 0)
            close(m_fd);
        m_fd = -1;
    }

    int m_fd = -1;
};

// The optional values tell "not asked yet" from "asked, and the answer was empty". There is no
// mutex, so functions that use the caches must not run in several threads at once.
struct TFolderCaches {
    // Indexed by the kind passed to GetDataFolder, 0 to 5.
    std::array<std::optional<std::string>, 6> DataFolders;
    std::optional<std::string> TempFolder;
    // Belongs to TempFolder above: GetTempFolder sets both together, and a reset clears both.
    TFolderHold TempFolderHold;
    std::map<dev_t, bool> RemovableDevices;
};

TFolderCaches& Caches() {
    // Built on first use, so it is ready even when called while other static objects are still
    // being set up.
    static TFolderCaches caches;
    return caches;
}

std::vector<std::string>& FolderStack() {
    static std::vector<std::string> stack;
    return stack;
}

// Shared by all names that MakeTempName hands out, with or without the tilde. It moves on after
// each attempt, so a taken number is not tried again until the counter wraps.
uint32_t g_tempNameCounter = 0;
std::function<bool()> g_anotherInstanceCheck;

// An empty path stays empty and does not become the root folder.
std::string WithSlash(std::string path) {
    AddTrailingBackslash(path);
    return path;
}

std::string WithoutSlash(std::string path) {
    // "/a//" becomes "/a", while the root "/" keeps its slash because of the length test.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

bool IsDirectory(const std::string& path) {
    struct stat info {};
    // Follows links, so a link to a folder counts as a folder here, in contrast to FolderEntries.
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

void CreateFolderTreeWithMode(const std::string& folder, mode_t mode) {
    const std::string path = WithoutSlash(folder);
    if (path.empty() || IsDirectory(path))
        return;
    size_t slash = path.find_last_of('/');
    if (slash != std::string::npos) {
        // Missing parents are made first: for "/a/b/c" with only "/a" present, the calls go up to
        // "/a", return there at once, and then create "/a/b" and "/a/b/c".
        std::string parent = slash == 0 ? std::string("/") : path.substr(0, slash);
        if (parent.size() < path.size())
            CreateFolderTreeWithMode(parent, mode);
    }
    // The result is not checked, so callers that depend on the folder have to look for it
    // afterwards. The process's umask reduces the mode, which applies to each level created.
    mkdir(path.c_str(), mode);
}

// The entries of a folder sorted by name, each telling whether it is a real
// folder (a link to a folder is not one).
struct TEntry {
    std::string Name;
    bool IsFolder;
};

// The complete list is taken before it is returned, so callers may delete or create entries while
// they loop over it. Sorting makes the order repeatable; a folder that cannot be read gives no
// entries, or those read before the error.
std::vector<TEntry> FolderEntries(const std::string& folder) {
    std::vector<TEntry> entries;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        bool isFolder = it->symlink_status(typeError).type() == fs::file_type::directory;
        entries.push_back({it->path().filename().string(), isFolder});
    }
    std::sort(entries.begin(), entries.end(),
              [](const TEntry& a, const TEntry& b) { return a.Name < b.Name; });
    return entries;
}

// Removes the entry of the open folder, recursively when it is a real folder.
// The folder is opened without following links, so a link swapped in while
// this runs is removed as a link and never entered.
void RemoveTreeAt(int parentFd, const std::string& name) {
    int fd = openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // These errors mean that the name is a file or a link, which is unlinked as such. After
        // other errors, such as a missing read permission, the folder may still be empty and can
        // then be removed.
        if (errno == ENOTDIR || errno == ELOOP)
            unlinkat(parentFd, name.c_str(), 0);
        else
            unlinkat(parentFd, name.c_str(), AT_REMOVEDIR);
        return;
    }
    DIR* dir = fdopendir(fd);
    if (!dir) {
        // On failure fdopendir does not take over the descriptor; after success closedir closes
        // it.
        close(fd);
        return;
    }
    // Names are gathered first, because it is unspecified how readdir behaves for entries that are
    // removed while it runs.
    std::vector<std::string> children;
    while (dirent* entry = readdir(dir)) {
        std::string child = entry->d_name;
        if (child != "." && child != "..")
            children.push_back(std::move(child));
    }
    // Each child is addressed relative to the open folder, not by a full path, so renaming a
    // parent meanwhile cannot lead elsewhere. One descriptor stays open per level of depth.
    for (const std::string& child : children)
        RemoveTreeAt(dirfd(dir), child);
    closedir(dir);
    unlinkat(parentFd, name.c_str(), AT_REMOVEDIR);
}

// The temporary folder must be ours alone: a real folder (not a link) owned by
// this user that nobody else may enter.
bool IsPrivateFolder(const std::string& folder) {
    // The trailing slash has to go: lstat on "link/" would look at the folder behind the link and
    // miss that it is one.
    const std::string path = WithoutSlash(folder);
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid())
        return false;
    // 077 covers the rights of group and others. A folder with 0755 leaves 055 here and is
    // narrowed to 0700; one with 0700 leaves 0 and is not touched.
    if ((info.st_mode & 077) != 0 && chmod(path.c_str(), 0700) != 0)
        return false;
    return access(path.c_str(), W_OK | X_OK) == 0;
}

// The device that holds the name, or of the nearest existing folder above it.
std::optional<std::pair<dev_t, std::string>> DeviceOf(const std::string& name) {
    // An empty name stands for the current folder.
    std::string current = name.empty() ? std::string(".") : name;
    for (;;) {
        struct stat info {};
        if (stat(current.c_str(), &info) == 0)
            return std::make_pair(info.st_dev, current);
        // Goes up one level per round: for a missing "/mnt/x/new.txt" the next try is "/mnt/x",
        // and at the latest "/" exists. A relative name that runs out of slashes gives no device.
        current = WithoutSlash(current);
        size_t slash = current.find_last_of('/');
        if (slash == std::string::npos)
            return std::nullopt;
        current = slash == 0 ? std::string("/") : current.substr(0, slash);
    }
}

TDriveType DriveType(dev_t device, const std::string& existingPath) {
    constexpr long kIsoFs = 0x9660, kUdf = 0x15013346;
    constexpr long kTmpFs = 0x01021994, kRamFs = 0x858458f6;
    constexpr std::array<long, 8> kRemote = {0x6969,     0x517B,     0xFF534D42, 0xFE534D42,
                                             0x01021997, 0x5346414F, 0x00C36400, 0x65735546};
    struct statfs info {};
    // When the file system cannot be asked, 0 matches none of the types below, and the facts about
    // the block device decide.
    long type = statfs(existingPath.c_str(), &info) == 0 ? static_cast<long>(info.f_type) : 0;
    // Optical discs are told by their file system before the device is asked, as their drives
    // could otherwise be reported as merely removable.
    if (type == kIsoFs || type == kUdf)
        return TDriveType::CdRom;
    platform::TBlockDeviceFacts facts = platform::BlockDeviceFacts(major(device), minor(device));
    if (facts.Known)
        return facts.RemovableMedia ? TDriveType::Removable : TDriveType::Fixed;
    if (std::find(kRemote.begin(), kRemote.end(), type) != kRemote.end())
        return TDriveType::Remote;
    if (type == kTmpFs || type == kRamFs)
        return TDriveType::RamDisk;
    // Whatever is neither a known block device nor a listed file system is treated as a fixed
    // disk.
    return TDriveType::Fixed;
}

uint64_t RoundUpToCluster(uint64_t size, uint32_t cluster) {
    // GetClusterSize reports failure as 0, which would divide by zero below; the plain size is
    // used instead.
    if (cluster == 0)
        return size;
    // With clusters of 4096, a size of 5000 gives 9095 / 4096 = 2 clusters, so 8192. A size of 0
    // stays 0 and an exact multiple is unchanged.
    return (size + cluster - 1) / cluster * cluster;
}

bool RegularFileSize(const std::string& fileName, uint64_t& size) {
    struct stat info {};
    // Folders and devices are refused, and the output is then left as it was.
    if (stat(fileName.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    size = static_cast<uint64_t>(info.st_size);
    return true;
}

std::string MakeTempName(const char* prefix, const std::string& suffix) {
    const std::string folder = GetTempFolder();
    for (;;) {
        std::string name = folder + prefix + std::to_string(static_cast<int32_t>(g_tempNameCounter)) + suffix;
        ++g_tempNameCounter;
        // The name is reserved by creating the file: O_EXCL makes the check and the creation one
        // step, so two processes sharing the folder cannot get the same name. If "~Qul0.tmp" is
        // taken, the next round tries "~Qul1.tmp".
        int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            close(fd);
            return name;
        }
        // Any failure other than a taken name repeats on every attempt; the
        // caller's own write of the file reports it.
        if (errno != EEXIST)
            return name;
    }
}

std::string FormatIsoNow() {
    TDateParts p = DecodeDateTime(Now());
    char text[40];
    std::snprintf(text, sizeof text, "%d-%02d-%02dT%02d:%02d:%02dZ", p.Year, p.Month, p.Day, p.Hour,
                  p.Minute, p.Second);
    return text;
}

// Digits with a blank between groups of the locale's size.
std::string GroupedInteger(uint64_t value, int group) {
    std::string digits = std::to_string(value);
    if (group <= 0)
        return digits;
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A blank goes in where the number of digits left is a multiple of the group. For 1234567
        // in threes that is before the digits at 1 and 4, giving "1 234 567".
        if (i > 0 && (digits.size() - i) % static_cast<size_t>(group) == 0)
            out += ' ';
        out += digits[i];
    }
    return out;
}

// Counts the bytes that begin a character; continuation bytes have the form 10xxxxxx and are
// skipped.
size_t Utf8Length(const std::string& text) {
    return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// Drops the first character, with all the bytes of its UTF-8 sequence.
void DropFirstCharacter(std::string& text) {
    size_t end = 1;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        ++end;
    text.erase(0, end);
}

// Undoes SplitPathComponents. An empty last part leaves a trailing slash, as "a" and "" give "a/".
std::string Join(const std::vector<std::string>& parts) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            out += '/';
        out += parts[i];
    }
    return out;
}

} // namespace

// --- Folders and special folders ---------------------------------------------

std::string GetSpecialFolderPath(TSpecialFolder folder) {
    std::string path;
    mode_t mode = 0700; // what the base-directory convention asks of new base folders
    switch (folder) {
    case TSpecialFolder::Documents:
        path = platform::XdgUserFolder("DOCUMENTS", "Documents");
        // Document folders get the usual rights, which the umask then reduces, instead of the
        // private ones of the base folders.
        mode = 0777;
        break;
    case TSpecialFolder::Pictures:
        path = platform::XdgUserFolder("PICTURES", "Pictures");
        mode = 0777;
        break;
    case TSpecialFolder::UserData:
        path = platform::XdgDataHome();
        break;
    case TSpecialFolder::Cache:
        path = platform::XdgCacheHome();
        break;
    case TSpecialFolder::AllUsersData:
        // The shared folders belong to the system: the first existing one is returned and none is
        // created.
        for (const std::string& dir : platform::XdgDataDirs())
            if (IsDirectory(dir))
                return dir;
        return {};
    }
    if (path.empty())
        return {};
    CreateFolderTreeWithMode(path, mode);
    // Checked again because the creation above reports nothing; a path that is still no folder
    // gives an empty result.
    return IsDirectory(path) ? path : std::string();
}

std::string GetDataFolder(int kind) {
    if (kind < 0 || kind > 5)
        return {};
    // The reference stays valid through the recursive calls below, as the array has a fixed size
    // and its elements do not move.
    std::optional<std::string>& cached = Caches().DataFolders[static_cast<size_t>(kind)];
    if (cached)
        return *cached;
    std::string folder;
    switch (kind) {
    case 1:
        folder = GetDataFolder(0) + "Hidden/";
        break;
    case 2:
        folder = GetDataFolder(0) + "Public/";
        break;
    case 5:
        folder = GetDataFolder(4) + "Spellcheck/";
        break;
    default:
        // Reached by kinds 0, 3 and 4. A portable copy keeps all of them beside the program, and
        // the sub-folders of kinds 1, 2 and 5 follow.
        if (IsPortable()) {
            folder = WithSlash(ProgramFolder());
            break;
        }
        std::string base;
        // Kind 4 goes straight to the documents folder; kinds 0 and 3 use it only when there is no
        // user data folder.
        if (kind != 4)
            base = GetSpecialFolderPath(TSpecialFolder::UserData);
        if (base.empty())
            base = GetSpecialFolderPath(TSpecialFolder::Documents);
        // Without even a home folder the data goes where the program was started.
        folder = base.empty() ? GetCurrentFolder() + "Quillane/" : base + "/Quillane/";
        break;
    }
    CreateFolderTree(folder);
    // Kept even if the folder could not be created, so the answer does not change until
    // ResetFolderCaches.
    cached = folder;
    return folder;
}

std::string FindAllUsersDataFile(const std::string& name) {
    // The folders are searched in their given order and the first regular file of that name wins.
    for (const std::string& dir : platform::XdgDataDirs()) {
        std::string candidate = dir + "/quillane/" + name;
        struct stat info {};
        if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode))
            return candidate;
    }
    return {};
}

namespace {

// The program's own folder in the user's cache folder; empty without one.
std::string ProgramCacheRoot() {
    const std::string cache = GetSpecialFolderPath(TSpecialFolder::Cache);
    return cache.empty() ? std::string() : cache + "/quillane/";
}

} // namespace

std::string GetTempFolder() {
    std::optional<std::string>& cached = Caches().TempFolder;
    if (cached)
        return *cached;
    std::string folder;
    bool usable = false;
    if (IsPortable()) {
        folder = GetDataFolder(3) + "Temp/";
        CreateFolderTreeWithMode(folder, 0700);
        usable = FolderExists(folder);
    } else {
        if (const std::string root = ProgramCacheRoot(); !root.empty()) {
            folder = root + "tmp/";
            CreateFolderTreeWithMode(folder, 0700);
            // Outside portable mode a folder that others can enter, or that is a link, is refused,
            // which leads to the documents folder below.
            usable = IsPrivateFolder(folder);
        }
    }
    if (!usable) {
        folder = GetSpecialFolderPath(TSpecialFolder::Documents);
        if (folder.empty())
            folder = GetCurrentFolder();
    }
    cached = WithSlash(folder);
    // The lock is taken together with the first answer, before a caller can create a file in the
    // folder. This may wait for another process's clean-up to finish.
    Caches().TempFolderHold = TFolderHold(*cached);
    return *cached;
}

std::string GetCacheFolder() {
    std::string folder;
    if (IsPortable()) {
        folder = GetDataFolder(3) + "Temp/";
    } else {
        folder = ProgramCacheRoot();
        if (folder.empty())
            return {};
    }
    CreateFolderTreeWithMode(folder, 0700);
    // There is no other place to fall back on, in contrast to GetTempFolder: callers must be ready
    // for an empty result and do without a cache.
    return IsPrivateFolder(folder) ? folder : std::string();
}

// Also closes the hold on the temporary folder, so other processes may clean it up until
// GetTempFolder is called again.
void ResetFolderCaches() { Caches() = TFolderCaches(); }

std::string GetCurrentFolder() {
    std::error_code ec;
    fs::path current = fs::current_path(ec);
    // Empty when the current folder cannot be determined, for instance because it was deleted.
    return ec ? std::string() : WithSlash(current.string());
}

bool SetCurrentFolder(const std::string& folder) { return !folder.empty() && chdir(folder.c_str()) == 0; }

// Each push needs its own PopCurrentFolder, as the folders come back in reverse order. If the
// folder is unknown an empty text is stored, and the later change to it fails without effect.
void PushCurrentFolder() { FolderStack().push_back(GetCurrentFolder()); }

void PopCurrentFolder() {
    std::vector<std::string>& stack = FolderStack();
    if (stack.empty())
        return;
    if (chdir(stack.back().c_str()) != 0) {
        // The folder is gone; the current folder stays as it is.
    }
    stack.pop_back();
}

// Asked of the file system directly rather than by changing the process's
// current folder: a folder can be made current exactly when it is a folder
// that may be searched.
bool FolderExists(const std::string& folder) {
    return !folder.empty() && IsDirectory(folder) && access(folder.c_str(), X_OK) == 0;
}

void CreateFolderTree(const std::string& folder) { CreateFolderTreeWithMode(folder, 0777); }

bool IsFolderEmpty(const std::string& folder) {
    DIR* dir = opendir(folder.c_str());
    // A folder that cannot be opened counts as empty, so this answer alone must not decide on a
    // deletion; RemoveEmptySubfolders leaves the last word to rmdir.
    if (!dir)
        return true;
    bool empty = true;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") {
            empty = false;
            break;
        }
    }
    closedir(dir);
    return empty;
}

void AddTrailingBackslash(std::string& path) {
    // The separator added is "/". An empty path is left alone, since adding one would turn it into
    // the root folder.
    if (!path.empty() && path.back() != '/')
        path += '/';
}

std::vector<std::string> SplitPathComponents(const std::string& path) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start < path.size()) {
        // Empty parts are kept, so the leading slash is not lost: "/a//b/" gives "", "a", "" and
        // "b". A slash at the very end adds no further part.
        size_t slash = path.find('/', start);
        if (slash == std::string::npos) {
            parts.push_back(path.substr(start));
            break;
        }
        parts.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    return parts;
}

void DeleteFolderTree(const std::string& folder) {
    // With a trailing slash a link would be followed to its folder in spite of O_NOFOLLOW, and the
    // contents behind it would be deleted.
    const std::string path = WithoutSlash(folder);
    if (!path.empty())
        RemoveTreeAt(AT_FDCWD, path);
}

bool MoveToRecycleBin(const std::string& path) { return platform::MoveToTrash(path); }

void RemoveEmptySubfolders(const std::string& folder) {
    const std::string base = WithSlash(folder);
    // Looks at direct sub-folders only. rmdir refuses a folder with contents, so one that fills up
    // after the check is kept.
    for (const TEntry& entry : FolderEntries(base))
        if (entry.IsFolder && IsFolderEmpty(base + entry.Name))
            rmdir((base + entry.Name).c_str());
}

namespace {

// True when a sub-folder or a matching file was found in the folder.
bool ListMatchesIn(const std::string& folder, const std::string& mask, std::vector<std::string>& list,
                   TEmptyFolders emptyFolders) {
    bool found = false;
    for (const TEntry& entry : FolderEntries(folder)) {
        const std::string full = folder + entry.Name;
        if (entry.IsFolder) {
            found = true;
            const std::string sub = full + "/";
            // A folder is listed only if nothing at all was found in it, and a sub-folder counts
            // as a find. If "a/" holds just an empty "b/", the list gets "a/b/" but not "a/".
            if (!ListMatchesIn(sub, mask, list, emptyFolders) && emptyFolders == TEmptyFolders::Include)
                list.push_back(sub);
        } else if (fnmatch(mask.c_str(), entry.Name.c_str(), FNM_CASEFOLD) == 0) {
            found = true;
            list.push_back(full);
        }
    }
    return found;
}

void CopyFolderLevel(const std::string& source, const std::string& destination,
                     const std::set<std::string>& listed, TOverwrite overwrite, TCopyMode mode) {
    for (const TEntry& entry : FolderEntries(source)) {
        const std::string from = source + entry.Name;
        const std::string to = destination + entry.Name;
        // The set was collected before copying began. When the destination lies inside the source,
        // entries created by the copy itself are skipped here; otherwise the copy would descend
        // into its own output again and again.
        if (!listed.count(from))
            continue;
        if (entry.IsFolder) {
            CreateFolderTree(to);
            CopyFolderLevel(from + "/", to + "/", listed, overwrite, mode);
            if (mode == TCopyMode::Move)
                rmdir(from.c_str()); // only when it became empty
            continue;
        }
        std::error_code ec;
        const auto options = overwrite == TOverwrite::Yes ? fs::copy_options::overwrite_existing
                                                          : fs::copy_options::none;
        bool copied = fs::copy_file(from, to, options, ec) && !ec;
        // Tells a target that was left alone on purpose from a real failure. A move deletes the
        // original in the first case as well, but keeps it after any other error.
        bool targetKept = !copied && overwrite == TOverwrite::No && ec == std::errc::file_exists;
        if (copied) {
            // A copy keeps the time of its original, as backups are judged by it.
            std::error_code timeError;
            auto time = fs::last_write_time(from, timeError);
            if (!timeError)
                fs::last_write_time(to, time, timeError);
        }
        if (mode == TCopyMode::Move && (copied || targetKept))
            unlink(from.c_str());
    }
}

} // namespace

void ListFilesRecursive(const std::string& folder, const std::string& mask,
                        std::vector<std::string>& list, TEmptyFolders emptyFolders) {
    // "*.*" means every name, also one without a dot.
    const std::string pattern = mask == "*.*" ? std::string("*") : mask;
    ListMatchesIn(WithSlash(folder), pattern, list, emptyFolders);
}

// Each folder comes before its contents. Links to folders are listed but not entered, so a link
// that points upwards cannot cause an endless loop.
void ListFolderTree(const std::string& folder, std::vector<std::string>& list) {
    const std::string base = WithSlash(folder);
    for (const TEntry& entry : FolderEntries(base)) {
        list.push_back(base + entry.Name);
        if (entry.IsFolder)
            ListFolderTree(base + entry.Name, list);
    }
}

void CopyFolderTree(const std::string& source, const std::string& destination,
                    TOverwrite overwrite, TCopyMode mode) {
    const std::string from = WithSlash(source);
    const std::string to = WithSlash(destination);
    // WithSlash keeps an empty path empty, and without this test the copy would work on names
    // relative to the current folder.
    if (from.empty() || to.empty())
        return;
    // The list must be complete before the destination is created, as CopyFolderLevel uses it to
    // tell old entries from new ones.
    std::vector<std::string> tree;
    ListFolderTree(from, tree);
    const std::set<std::string> listed(tree.begin(), tree.end());
    CreateFolderTree(to);
    CopyFolderLevel(from, to, listed, overwrite, mode);
}

uint32_t GetClusterSize(const std::string& folder) {
    struct statvfs info {};
    if (statvfs(folder.c_str(), &info) != 0)
        return 0;
    // The fragment size is the unit in which space is given out; the block size stands in where a
    // file system reports 0.
    unsigned long size = info.f_frsize ? info.f_frsize : info.f_bsize;
    return static_cast<uint32_t>(size);
}

uint64_t GetFolderSizeOnDisk(const std::string& folder) {
    const uint32_t cluster = GetClusterSize(folder);
    std::vector<std::string> tree;
    ListFolderTree(folder, tree);
    uint64_t total = 0;
    for (const std::string& name : tree) {
        struct stat info {};
        // Links are not followed and add nothing, and folders themselves are not counted either.
        if (lstat(name.c_str(), &info) == 0 && S_ISREG(info.st_mode))
            total += RoundUpToCluster(static_cast<uint64_t>(info.st_size), cluster);
    }
    return total;
}

bool IsRemovableDrive(const std::string& fileName) {
    auto device = DeviceOf(fileName);
    if (!device)
        return false;
    // Kept per device, so many files on one drive cost a single look-up. The answer stays until
    // ResetFolderCaches, even if a device number is used again.
    auto& cache = Caches().RemovableDevices;
    auto found = cache.find(device->first);
    if (found != cache.end())
        return found->second;
    bool answer = false;
    switch (DriveType(device->first, device->second)) {
    case TDriveType::Removable:
        answer = true;
        break;
    case TDriveType::Fixed:
        // A disk on USB or FireWire has fixed media but can be unplugged, so it counts as
        // removable. Optical, network and memory drives do not.
        answer = platform::BlockDeviceFacts(major(device->first), minor(device->first)).UsbOrFirewire;
        break;
    default:
        break;
    }
    cache[device->first] = answer;
    return answer;
}

TDriveType GetDriveTypeOfFile(const std::string& fileName) {
    auto device = DeviceOf(fileName);
    if (!device)
        return TDriveType::NoRootFolder;
    return DriveType(device->first, device->second);
}

// --- Files -------------------------------------------------------------------

uint64_t GetFileSizeByName(const std::string& fileName) {
    uint64_t size = 0;
    // A missing file gives kNoFileSize, which keeps it apart from an existing file without
    // contents.
    return RegularFileSize(fileName, size) ? size : kNoFileSize;
}

uint64_t FileSizeOnDisk(const std::string& fileName) {
    uint64_t size = 0;
    if (!RegularFileSize(fileName, size))
        return 0;
    size_t slash = fileName.find_last_of('/');
    // The slash is kept, so a file directly in the root asks about "/" and not about an empty
    // name. A bare file name asks about the current folder.
    std::string folder = slash == std::string::npos ? std::string(".") : fileName.substr(0, slash + 1);
    return RoundUpToCluster(size, GetClusterSize(folder));
}

bool SameFileContents(const std::string& a, const std::string& b) {
    uint64_t sizeA = 0, sizeB = 0;
    // Different sizes settle the question without reading. Two folders, or a missing file, are
    // never equal.
    if (!RegularFileSize(a, sizeA) || !RegularFileSize(b, sizeB) || sizeA != sizeB)
        return false;
    std::ifstream inA(a, std::ios::binary), inB(b, std::ios::binary);
    if (!inA || !inB)
        return false;
    std::vector<char> bufferA(65536), bufferB(65536);
    for (;;) {
        inA.read(bufferA.data(), static_cast<std::streamsize>(bufferA.size()));
        inB.read(bufferB.data(), static_cast<std::streamsize>(bufferB.size()));
        std::streamsize gotA = inA.gcount(), gotB = inB.gcount();
        // The counts are compared first, so only bytes that were really read in this round are
        // looked at.
        if (gotA != gotB || !std::equal(bufferA.begin(), bufferA.begin() + gotA, bufferB.begin()))
            return false;
        // Both files ended together and all earlier blocks were equal.
        if (gotA == 0)
            return true;
    }
}

bool SaveStringToFile(const std::string& fileName, const std::string& text) {
    std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Closed before the result is checked, because buffered data may reach the disk only now, and
    // a full disk would otherwise go unnoticed.
    out.close();
    return !out.fail();
}

bool RewindFileHandle(int fd) { return lseek(fd, 0, SEEK_SET) == 0; }

TDateTime GetFileDate(const std::string& fileName, TFileDateKind kind) {
    struct statx info {};
    if (statx(AT_FDCWD, fileName.c_str(), 0, STATX_MTIME | STATX_BTIME, &info) != 0)
        return Now();
    // Not every file system records when a file was created; the mask tells whether the field was
    // filled, and the modification time is used if not.
    const bool useBirth = kind == TFileDateKind::Created && (info.stx_mask & STATX_BTIME) != 0;
    const statx_timestamp& stamp = useBirth ? info.stx_btime : info.stx_mtime;
    // File times are kept to even seconds, as in the file formats that store them.
    TDateParts parts = DecodeDateTime(UnixTimeToLocalDateTime(stamp.tv_sec));
    // A second of 37 becomes 36, and an even one stays.
    parts.Second -= parts.Second % 2;
    parts.Millisecond = 0;
    // The present time is what remains if the parts cannot be encoded.
    TDateTime out = Now();
    TryEncodeDateTime(parts, out);
    return out;
}

TDateTime GetFileModifiedDate(const std::string& fileName) {
    return GetFileDate(fileName, TFileDateKind::Modified);
}

TDateTime GetFileCreatedDate(const std::string& fileName) {
    return GetFileDate(fileName, TFileDateKind::Created);
}

int64_t DateTimeToSeconds(TDateTime value) {
    constexpr int64_t kMsPerDay = 86400000;
    constexpr int64_t kDayOfEpoch = 693594; // 30 December 1899 counted from 1 January of year 1 as day 1
    const int64_t ms = std::llround(value * static_cast<double>(kMsPerDay));
    const int64_t day = kDayOfEpoch + ms / kMsPerDay;
    // The fraction counts forward from the start of the day even for negative values. For -1.25
    // the division gives day -1 and this gives 21600000 ms, so the time is 6:00 on the day before
    // 30 December 1899.
    const int64_t msOfDay = (ms < 0 ? -ms : ms) % kMsPerDay;
    return day * 86400 + msOfDay / 1000;
}

std::string MakeTempFileName(const std::string& suffix) { return MakeTempName(kTempPrefix, suffix); }

// Without the tilde DeleteTempFiles does not recognize the file, so whoever asks for the name has
// to remove it.
std::string MakeTempFileNameNoTilde(const std::string& suffix) { return MakeTempName("Qul", suffix); }

std::string MakeTempFileNameOfKind(int kind) {
    static const std::array<const char*, 4> kExtensions = {".tmp", ".qvd", ".rtf", ".bmp"};
    // An unknown kind is treated as 0 and gives a ".tmp" file.
    if (kind < 0 || kind >= static_cast<int>(kExtensions.size()))
        kind = 0;
    return MakeTempFileName(kExtensions[static_cast<size_t>(kind)]);
}

std::string MakeTempSubfolder() {
    const std::string folder = GetTempFolder();
    for (int n = 0;; ++n) {
        std::string name = folder + kTempPrefix + std::to_string(n);
        // mkdir tests and creates in one step, so a name is not handed out twice. On an error
        // other than a taken name the loop ends too, and the returned folder does not exist.
        if (mkdir(name.c_str(), 0700) == 0 || errno != EEXIST)
            return name;
    }
}

void SetAnotherInstanceCheck(std::function<bool()> check) { g_anotherInstanceCheck = std::move(check); }

void DeleteTempFiles() {
    if (g_anotherInstanceCheck && g_anotherInstanceCheck())
        return;
    // Has to come before the hold is used, as the first call is what opens and locks the folder.
    const std::string folder = GetTempFolder();
    TFolderHold& hold = Caches().TempFolderHold;
    if (!hold.TryHoldAlone())
        return;
    // A second descriptor is needed: closedir closes the one it was given, and closing that of the
    // hold would drop the lock in the middle of the clean-up.
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        // Each way out from here on must return to the shared lock, or other processes would wait
        // in GetTempFolder until this one ends.
        hold.Share();
        return;
    }
    DIR* dir = fdopendir(fd);
    if (!dir) {
        close(fd);
        hold.Share();
        return;
    }
    std::vector<std::string> names;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        // Searching backwards from position 0 can match only at the start, so this tests the
        // prefix.
        if (name.rfind(kTempPrefix, 0) == 0)
            names.push_back(std::move(name));
    }
    for (const std::string& name : names)
        RemoveTreeAt(dirfd(dir), name);
    // The setup file does not carry the prefix and is therefore removed by its full name.
    unlinkat(dirfd(dir), kDownloadedSetupName, 0);
    closedir(dir);
    hold.Share();
}

std::string NewGuidText() {
    std::string guid = platform::NewGuid();
    return guid.empty() ? FormatIsoNow() : guid;
}

// --- Paths and display texts --------------------------------------------------

bool SamePath(const std::string& a, const std::string& b) { return platform::SameTextIgnoringCase(a, b); }

std::string RemoveFileExt(const std::string& fileName) {
    size_t slash = fileName.find_last_of('/');
    size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    size_t dot = fileName.find_last_of('.');
    // The dot must lie after the first character of the name: ".profile" and "dir.x/name" come
    // back unchanged, while "a.tar.gz" gives "a.tar".
    if (dot == std::string::npos || dot <= nameStart)
        return fileName;
    return fileName.substr(0, dot);
}

std::string ExpandToLongPath(const std::string& name) {
    if (name.empty())
        return name;
    std::error_code ec;
    auto full = std::filesystem::absolute(name, ec);
    if (ec)
        return name;
    // Works on the text alone: "." and ".." are resolved without asking the disk, so links are not
    // followed and the file need not exist.
    return full.lexically_normal().string();
}

std::string ShortenPathToWidth(const std::string& path, const TTextWidth& measure, int width,
                               TPathDisplay display) {
    std::string form = path;
    // A path that ends in a slash is a folder and is shown in full, as nothing would be left after
    // the last slash.
    if (display == TPathDisplay::FileName && !path.empty() && path.back() != '/') {
        size_t slash = path.find_last_of('/');
        if (slash != std::string::npos)
            form = path.substr(slash + 1);
    }
    if (measure(form) <= width)
        return form;

    // The prefix runs through the first run of separators: the root "/", or
    // "a/" of a relative path.
    std::string prefix;
    std::string rest = form;
    size_t firstSlash = form.find('/');
    if (firstSlash != std::string::npos) {
        size_t end = form.find_first_not_of('/', firstSlash);
        if (end == std::string::npos)
            end = form.size();
        prefix = form.substr(0, end);
        rest = form.substr(end);
    }
    std::vector<std::string> parts = SplitPathComponents(rest);
    if (!rest.empty() && rest.back() == '/')
        parts.push_back(""); // keeps the trailing "/" of a folder
    if (parts.empty())
        return form;

    const int available = width - measure(prefix);
    auto candidateWidth = [&] { return measure(prefix + Join(parts)); };

    if (parts.size() >= 2) {
        bool dropped = false;
        while (parts.size() >= 2 && candidateWidth() + (dropped ? measure(".../") : 0) > available) {
            // Takes out the second part as long as more than two remain, then the first, so the
            // last part always stays. "/one/two/three/file.txt" loses "two", then "three", then
            // "one".
            parts.erase(parts.begin() + (parts.size() > 2 ? 1 : 0));
            dropped = true;
        }
        // The dots go where parts were lost: "/one/.../file.txt" if the first part survived,
        // "/.../file.txt" if only the last did.
        if (dropped)
            parts.insert(parts.begin() + (parts.size() == 1 ? 0 : 1), "...");
    }

    // Taken after the dots were inserted, since inserting or erasing parts could leave the
    // reference dangling.
    std::string& last = parts.back();
    bool shortened = false;
    // Cuts from the front and stops at 10 characters, so the end of the name with its extension
    // stays readable. The result can therefore still be wider than asked for.
    while (Utf8Length(last) >= 11 && candidateWidth() + (shortened ? measure("...") : 0) > available) {
        DropFirstCharacter(last);
        shortened = true;
    }
    if (shortened)
        last = "..." + last;
    return prefix + Join(parts);
}

std::string FormatFileSize(uint64_t size) {
    const std::string tag = platform::UserLocaleTag();
    const int group = platform::LocaleDigitGrouping(tag);
    constexpr uint64_t kMB = 1048576;
    if (size < 65535)
        return GroupedInteger(size, group) + " bytes";
    if (size >= 16777215) {
        // Hundredths of a megabyte, rounded half up in whole numbers.
        const uint64_t hundredths = size / kMB * 100 + (size % kMB * 100 + kMB / 2) / kMB;
        char decimals[3];
        std::snprintf(decimals, sizeof decimals, "%02u", static_cast<unsigned>(hundredths % 100));
        return GroupedInteger(hundredths / 100, group) + platform::LocaleDecimalSeparator(tag) + decimals + " MB";
    }
    // Between the two limits an exact multiple is shown in megabytes, so 2097152 becomes "2 MB"
    // and not "2 048 KB".
    if (size % kMB == 0)
        return GroupedInteger(size / kMB, group) + " MB";
    // Rounded to the nearest kilobyte: 100000 gives 100512 / 1024 = 98.
    return GroupedInteger((size + 512) / 1024, group) + " KB";
}


std::string LocalizeDecimalSeparator(const std::string& text) {
    // A whole number has nothing to replace; asking the locale services for
    // the separator loads their number data, which the status bar's first
    // "1 in" would otherwise load at every start.
    if (text.find_first_of(",.") == std::string::npos)
        return text;
    const std::string separator = platform::LocaleDecimalSeparator(platform::UserLocaleTag());
    std::string out;
    // Both signs are taken for a decimal separator, so the text passed in must not contain digit
    // grouping.
    for (char c : text) {
        if (c == ',' || c == '.')
            out += separator;
        else
            out += c;
    }
    return out;
}

std::string EscapeMenuCaption(const std::string& text) {
    // Adding the blank keeps a text that is just "-" from being equal to that special caption.
    if (text == "-")
        return "- ";
    std::string out;
    for (char c : text) {
        out += c;
        // Doubling makes the menu show the character instead of underlining the next one: "R&D"
        // becomes "R&&D", which MenuCaptionToText turns back.
        if (c == '&')
            out += '&';
    }
    return out;
}

std::string MenuCaptionToText(const std::string& caption) {
    std::string plain;
    for (size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] != '&') {
            plain += caption[i];
            continue;
        }
        // Two in a row stand for one real "&" and are consumed together; a single one only marks
        // the access key and is dropped, also at the end of the text.
        if (i + 1 < caption.size() && caption[i + 1] == '&') {
            plain += '&';
            ++i;
        }
    }
    size_t tab = plain.find('\t');
    if (tab == std::string::npos)
        return plain;
    // The part after the tab is the shortcut: "&Save", a tab and "Ctrl+S" give "Save (Ctrl+S)".
    return plain.substr(0, tab) + " (" + plain.substr(tab + 1) + ")";
}
