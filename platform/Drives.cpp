/*
 * Lists the ready volumes that Qt reports as plain strings, ordered by mount point.
 */
#include "platform/Drives.h"

#include <QStorageInfo>

#include <algorithm>

namespace platform {

std::vector<TMountedVolume> MountedVolumes() {
    std::vector<TMountedVolume> volumes;
    for (const QStorageInfo& info : QStorageInfo::mountedVolumes()) {
        // Volumes that can't be queried at the moment are dropped, so the caller gets no
        // half-filled entries.
        if (!info.isValid() || !info.isReady())
            continue;
        TMountedVolume v;
        v.RootPath = info.rootPath().toStdString();
        v.Device = QString::fromUtf8(info.device()).toStdString();
        v.FileSystem = QString::fromUtf8(info.fileSystemType()).toStdString();
        v.Label = info.name().toStdString();
        volumes.push_back(std::move(v));
    }
    // Plain byte order: "/" comes before "/home", and "/home" before "/mnt/a".
    std::sort(volumes.begin(), volumes.end(),
              [](const TMountedVolume& a, const TMountedVolume& b) { return a.RootPath < b.RootPath; });
    return volumes;
}

} // namespace platform
