/*
 * Finds the user's base and named folders, moves entries to the trash, and answers small questions
 * about block devices, new identifiers and caseless text. The folder functions try the environment
 * first and fall back to a place under HomeFolder, giving an empty string when there is no home.
 * MoveToTrash builds on them: it compares devices to choose between the trash written here and the
 * toolkit's.
 */
#include "platform/Folders.h"

#include "platform/Environment.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include <filesystem>
#include <fstream>
#include <system_error>

namespace platform {
namespace {

// Empty stands for "/sys"; BlockDeviceFacts reads it on each call.
std::string g_sysfsRoot;

// "/a//" becomes "/a", while "/" stays as it is.
std::string WithoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// A base-directory variable counts only when it holds an absolute path.
std::string AbsoluteVariable(const char* name) {
    std::string value = GetEnvironmentVariable(name);
    if (value.empty() || value.front() != '/')
        return {};
    return WithoutTrailingSlash(value);
}

std::string BaseFolder(const char* variable, const char* underHome) {
    std::string value = AbsoluteVariable(variable);
    if (!value.empty())
        return value;
    std::string home = HomeFolder();
    return home.empty() ? std::string() : home + underHome;
}

// The value of `XDG_<name>_DIR="..."` in user-dirs.dirs, with $HOME expanded;
// empty when the line is missing or names no absolute folder.
std::string UserDirsEntry(const std::string& name) {
    std::string config = XdgConfigHome();
    if (config.empty())
        return {};
    std::ifstream in(config + "/user-dirs.dirs");
    const std::string key = "XDG_" + name + "_DIR=";
    std::string line;
    std::string found;
    while (std::getline(in, line)) {
        size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#' || line.compare(start, key.size(), key) != 0)
            continue;
        std::string value = line.substr(start + key.size());
        // Takes the text between the quotes, or all the rest when the closing one is missing. With
        // the home /home/u, "$HOME/Docs" in quotes ends as /home/u/Docs.
        if (value.size() >= 2 && value.front() == '"') {
            size_t close = value.find('"', 1);
            value = value.substr(1, close == std::string::npos ? std::string::npos : close - 1);
        }
        if (value.rfind("$HOME", 0) == 0)
            value = HomeFolder() + value.substr(5);
        if (!value.empty() && value.front() == '/')
            found = WithoutTrailingSlash(value); // the last line wins, as in a shell
    }
    return found;
}

// A missing file gives an empty line, so a device without a "removable" file counts as not
// removable.
std::string ReadFirstLine(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

// The device of the name, or of the nearest existing folder above it.
bool DeviceOfNearest(std::string path, dev_t& device) {
    // The data folder may not exist yet, but would be made on the device of its nearest parent:
    // for /home/u/.local/share that may be /home/u. The walk ends at "/" at the latest.
    for (;;) {
        struct stat info {};
        if (stat(path.c_str(), &info) == 0) {
            device = info.st_dev;
            return true;
        }
        size_t slash = path.find_last_of('/');
        if (slash == std::string::npos || path == "/")
            return false;
        path = slash == 0 ? std::string("/") : path.substr(0, slash);
    }
}

// Moves the entry into the trash of the user's data folder: an info file that
// records where it came from is claimed exclusively first, which also makes
// the name in the trash unique.
bool MoveToHomeTrash(const std::string& path, const std::string& trash) {
    const std::string files = trash + "/files/", info = trash + "/info/";
    std::error_code ec;
    std::filesystem::create_directories(trash.substr(0, trash.find_last_of('/')), ec);
    // Results are not looked at: the folders usually exist, and if one could not be made, creating
    // the info file or the rename fails below.
    for (const std::string& folder : {trash, files, info})
        mkdir(folder.c_str(), 0700);
    const std::string base = path.substr(path.find_last_of('/') + 1);
    // Percent-encoding keeps the slashes and holds a name with a line break on one line; "/a b" is
    // written as "/a%20b". The 19 characters are date and time down to the second.
    const QByteArray record =
        "[Trash Info]\nPath=" + QUrl::toPercentEncoding(QString::fromStdString(path), "/") +
        "\nDeletionDate=" + QDateTime::currentDateTime().toString(Qt::ISODate).left(19).toUtf8() + "\n";
    // Tries "a.txt", then "a.txt.2", "a.txt.3" and so on up to 9999.
    for (int n = 1; n < 10000; ++n) {
        const std::string name = n == 1 ? base : base + "." + std::to_string(n);
        const std::string infoFile = info + name + ".trashinfo";
        // O_EXCL lets only one program create the info file for a name; whoever comes second gets
        // EEXIST and tries the next number.
        int fd = open(infoFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        const std::string target = files + name;
        struct stat taken {};
        // Needed because rename would silently replace a file of that name.
        if (lstat(target.c_str(), &taken) == 0) { // an entry whose info file was lost
            close(fd);
            unlink(infoFile.c_str());
            continue;
        }
        bool written = write(fd, record.constData(), static_cast<size_t>(record.size())) == record.size();
        close(fd);
        // A rename works only within one file system, hence the device test in MoveToTrash. If it
        // fails, the info file goes too, or the trash would list an entry it does not hold.
        if (written && rename(path.c_str(), target.c_str()) == 0)
            return true;
        unlink(infoFile.c_str());
        return false;
    }
    return false;
}

} // namespace

std::string HomeFolder() {
    std::string home = AbsoluteVariable("HOME");
    if (!home.empty())
        return home;
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when it knows no limit; 16384 bytes serve then.
    std::string buffer(size > 0 ? static_cast<size_t>(size) : 16384, '\0');
    passwd entry{};
    passwd* result = nullptr;
    // A return of 0 with a null result means that the user has no entry. pw_dir points into
    // buffer, so it is copied out before the buffer goes.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) != 0 || !result ||
        !result->pw_dir || result->pw_dir[0] != '/')
        return {};
    return WithoutTrailingSlash(result->pw_dir);
}

std::string XdgDataHome() { return BaseFolder("XDG_DATA_HOME", "/.local/share"); }
std::string XdgCacheHome() { return BaseFolder("XDG_CACHE_HOME", "/.cache"); }
std::string XdgConfigHome() { return BaseFolder("XDG_CONFIG_HOME", "/.config"); }

std::vector<std::string> XdgDataDirs() {
    std::string value = GetEnvironmentVariable("XDG_DATA_DIRS");
    if (value.empty())
        value = "/usr/local/share:/usr/share";
    std::vector<std::string> dirs;
    size_t start = 0;
    // Empty and relative parts are dropped: "/a::b:/c/" gives "/a" and "/c".
    while (start <= value.size()) {
        size_t end = value.find(':', start);
        if (end == std::string::npos)
            end = value.size();
        std::string dir = value.substr(start, end - start);
        if (!dir.empty() && dir.front() == '/')
            dirs.push_back(WithoutTrailingSlash(dir));
        start = end + 1;
    }
    return dirs;
}

// Looks in the environment, then in user-dirs.dirs, then takes the fallback under the home folder.
std::string XdgUserFolder(const std::string& name, const std::string& fallback) {
    std::string value = AbsoluteVariable(("XDG_" + name + "_DIR").c_str());
    if (!value.empty())
        return value;
    value = UserDirsEntry(name);
    if (!value.empty())
        return value;
    std::string home = HomeFolder();
    return home.empty() ? std::string() : home + "/" + fallback;
}

bool MoveToTrash(const std::string& name) {
    if (name.empty())
        return false;
    std::error_code ec;
    // Normalised as text, without following links, so a link is moved and not its target. The
    // trailing slash has to go because lstat would follow a link written with one.
    const std::string path = WithoutTrailingSlash(std::filesystem::absolute(name, ec).lexically_normal().string());
    struct stat source {};
    if (ec || lstat(path.c_str(), &source) != 0)
        return false;
    // Entries on the device of the user's data folder go to the user's own
    // trash; others to the trash at the top of their own device.
    const std::string dataHome = XdgDataHome();
    dev_t trashDevice = 0;
    if (!dataHome.empty() && DeviceOfNearest(dataHome, trashDevice) && trashDevice == source.st_dev)
        return MoveToHomeTrash(path, dataHome + "/Trash");
    return QFile::moveToTrash(QString::fromStdString(path));
}

std::string NewGuid() {
    QUuid id = QUuid::createUuid();
    if (id.isNull())
        return {};
    return id.toString(QUuid::WithoutBraces).toUpper().toStdString();
}

TBlockDeviceFacts BlockDeviceFacts(unsigned major, unsigned minor) {
    namespace fs = std::filesystem;
    const std::string root = g_sysfsRoot.empty() ? std::string("/sys") : g_sysfsRoot;
    std::error_code ec;
    // The entry, such as "8:1", is a link into the device tree. Resolving it makes the parent
    // folder and the bus names in the path the real ones.
    fs::path device = fs::canonical(root + "/dev/block/" + std::to_string(major) + ":" + std::to_string(minor), ec);
    if (ec)
        return {};
    // A partition's folder sits inside its whole disk's folder.
    if (fs::exists(device / "partition", ec))
        device = device.parent_path();
    TBlockDeviceFacts facts;
    facts.Known = true;
    facts.RemovableMedia = ReadFirstLine(device / "removable") == "1";
    // Only the part below the sysfs root names buses, not where that root lies.
    std::string resolved = device.string();
    fs::path canonicalRoot = fs::canonical(root, ec);
    if (!ec && resolved.rfind(canonicalRoot.string(), 0) == 0)
        resolved.erase(0, canonicalRoot.string().size());
    // Matches the start of a folder name, so "/usb1" counts.
    facts.UsbOrFirewire = resolved.find("/usb") != std::string::npos ||
                          resolved.find("/firewire") != std::string::npos;
    return facts;
}

void SetSysfsRootOverride(const std::string& root) { g_sysfsRoot = WithoutTrailingSlash(root); }

// Full case folding makes "Straße" equal "STRASSE". Nothing is normalised: an accented letter and
// the same letter with a combining accent differ.
bool SameTextIgnoringCase(const std::string& a, const std::string& b) {
    if (a == b)
        return true;
    icu::UnicodeString ua = icu::UnicodeString::fromUTF8(a);
    icu::UnicodeString ub = icu::UnicodeString::fromUTF8(b);
    return ua.foldCase(U_FOLD_CASE_DEFAULT) == ub.foldCase(U_FOLD_CASE_DEFAULT);
}

} // namespace platform
