#pragma once

#include <string>
#include <vector>

// The desktop's folders and the system facts about files that the program's
// folder routines need. Folder results carry no trailing "/".
namespace platform {

// $HOME, else the home folder of the user's account; empty when neither is known.
std::string HomeFolder();

// The XDG base folders. A variable that is unset, empty or not an absolute
// path is ignored, as the base-directory convention asks; the defaults are
// ~/.local/share, ~/.cache and ~/.config. Empty when no home is known.
std::string XdgDataHome();
std::string XdgCacheHome();
std::string XdgConfigHome();

// $XDG_DATA_DIRS split at ":" (relative entries dropped); by default
// /usr/local/share and /usr/share.
std::vector<std::string> XdgDataDirs();

// A user folder of the desktop ("DOCUMENTS", "PICTURES" ...): the variable
// XDG_<name>_DIR when set, else its line in $XDG_CONFIG_HOME/user-dirs.dirs,
// else $HOME + "/" + fallback ("Documents").
std::string XdgUserFolder(const std::string& name, const std::string& fallback);

// Moves the file or folder to the desktop's trash: the user's own trash for
// entries on its device, else the trash at the top of their device; false when
// that failed.
bool MoveToTrash(const std::string& path);

// A new random GUID as upper-case text without braces
// ("3F2504E0-4F89-11D3-9A0C-0305E82C3301"); empty when none could be made.
std::string NewGuid();

// What sysfs tells about the whole disk that holds a block device.
struct TBlockDeviceFacts {
    bool Known = false;          // the device was found in sysfs
    bool RemovableMedia = false; // the disk's "removable" flag
    bool UsbOrFirewire = false;  // the disk hangs off a USB or IEEE 1394 bus
};

// Facts about the block device MAJ:MIN; nothing Known for devices without a
// sysfs entry (network and virtual file systems).
TBlockDeviceFacts BlockDeviceFacts(unsigned major, unsigned minor);

// Tests point the sysfs reader at a prepared tree; empty goes back to /sys.
void SetSysfsRootOverride(const std::string& root);

// Two file names equal after Unicode case folding of their UTF-8 text.
bool SameTextIgnoringCase(const std::string& a, const std::string& b);

} // namespace platform
