/*
 * Turns full file names into a form that can be stored and back again, and repairs names after a
 * portable copy changes its mount point. Encoding tries the document folder before the drive, and
 * a name under neither is kept whole. Decoding reverses this by looking only at the leading marks.
 * The repair works on a full name and checks the disk before changing it.
 */
#include "foundation/settings/StoredFileNames.h"

#include "foundation/system/Files.h"
#include "foundation/system/ProgramLocation.h"
#include "foundation/ui/CommandServices.h"

#include <filesystem>
#include <system_error>

namespace {

bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
    return !prefix.empty() && text.size() >= prefix.size() && SamePath(text.substr(0, prefix.size()), prefix);
}

// The program's drive as a prefix that ends before a separator: "/media/u/S".
bool OnProgramDrive(const std::string& name, const std::string& drive) {
    return !drive.empty() && name.size() > drive.size() && name.compare(0, drive.size(), drive) == 0 &&
           name[drive.size()] == '/';
}

bool FileExists(const std::string& name) {
    std::error_code ec;
    // The error_code overload makes a failed query count as a missing file instead of throwing.
    return std::filesystem::exists(name, ec);
}

} // namespace

std::string EncodeStoredFileName(const std::string& fileName) {
    std::string documents = GetDataFolder(4);
    if (StartsWithNoCase(fileName, documents))
        return "%" + fileName.substr(documents.size());
    if (IsPortable() && !CommandServices().ExportingSettings()) {
        std::string drive = ProgramDrive();
        if (OnProgramDrive(fileName, drive))
            return "%%" + fileName.substr(drive.size());
    }
    return fileName;
}

std::string DecodeStoredFileName(const std::string& stored) {
    // The longer mark goes first, since "%%/a.rtf" also begins with "%" and would otherwise land
    // in the document folder.
    if (stored.compare(0, 2, "%%") == 0)
        return ProgramDrive() + stored.substr(2);
    if (!stored.empty() && stored[0] == '%')
        return GetDataFolder(4) + stored.substr(1);
    return stored;
}

void FixPortableDriveLetter(std::string& fileName) {
    if (!IsPortable() || fileName.empty() || fileName[0] != '/')
        return;
    std::string drive = ProgramDrive();
    if (drive.empty() || OnProgramDrive(fileName, drive) || FileExists(fileName))
        return;
    // As many leading components as the drive has make the name's drive:
    // with the drive "/media/u/S", "/media/u/OLD" of "/media/u/OLD/a.rtf".
    size_t components = 0;
    for (char c : drive)
        components += c == '/';
    // Searching from cut + 1 skips the leading slash. Three slashes in "/media/u/S" mean three
    // searches, which stop at index 12 of "/media/u/OLD/a.rtf", so "/a.rtf" is kept.
    size_t cut = 0;
    for (size_t i = 0; i < components; ++i) {
        cut = fileName.find('/', cut + 1);
        if (cut == std::string::npos)
            return;
    }
    std::string moved = drive + fileName.substr(cut);
    if (FileExists(moved))
        fileName = moved;
}
