#pragma once

#include <string>
#include <vector>

// The mounted file systems, as the drive lists show them: each by the folder
// it is mounted on. Pseudo file systems (proc, sysfs ...) are left out.
namespace platform {

struct TMountedVolume {
    std::string RootPath;   // the mount point, without a trailing "/" except for "/"
    std::string Device;     // the device or, for a network share, its source
    std::string FileSystem; // "ext4", "vfat", "nfs" ...
    std::string Label;      // the volume's name; empty when it has none
};

// Sorted by mount point.
std::vector<TMountedVolume> MountedVolumes();

} // namespace platform
