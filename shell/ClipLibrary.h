#pragma once

#include "foundation/pictures/Graphics.h"
#include "platform/Image.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// The clip library: every file below the library's root folder is a clip,
// pictures and documents alike. The tree is scanned into memory; a rescan
// tells what changed so that the panels refill only what they must.

struct TClipEntry {
    std::string Name; // the file name, no folder
    // The file's last-write time in milliseconds: a changed stamp makes the
    // cached thumbnail stale.
    int64_t Stamp = 0;
    bool operator==(const TClipEntry&) const = default;
};

class TClipLibFolder {
public:
    std::string Name;
    std::string Path; // with a trailing "/"
    TClipLibFolder* Parent = nullptr;
    std::vector<std::unique_ptr<TClipLibFolder>> Folders;
    std::vector<TClipEntry> Clips; // sorted by name
    void* Node = nullptr;          // the panel's tree item

    // Fills the node from the folder at path; the root also creates itself
    // and its "Images" folder when they are missing.
    void Scan(const std::string& path, bool root);
    bool HasClips() const { return !Clips.empty(); }
    int32_t IndexOfClip(const std::string& name) const;
};

bool IsImagesFolder(const TClipLibFolder* folder);
bool IsSymbolsFolder(const TClipLibFolder* folder);
// A picture clip by its extension; every other clip is a document.
bool IsPictureClip(const std::string& path);

class TClipLibrary {
public:
    explicit TClipLibrary(std::string rootPath = {});
    // 0 unchanged, 1 only clip lists changed, 2 the folder structure changed
    // (or the first scan). On 0 and 1 the old nodes stay, so tree items that
    // point at them remain valid.
    int32_t Rescan();
    TClipLibFolder* Root() const { return m_root.get(); }
    const std::string& RootPath() const { return m_rootPath; }

private:
    std::string m_rootPath;
    std::unique_ptr<TClipLibFolder> m_root;
};

// Created on first use at the library folder of the options.
TClipLibrary& ClipLibrary();
bool ClipLibraryExists();
void FreeClipLibrary();

// The node whose Path is path (case-insensitive), depth first from start.
TClipLibFolder* FindClipLibFolder(TClipLibFolder* start, const std::string& path);

using TClipMatches = std::vector<std::pair<std::string, TClipLibFolder*>>;
// Modes 0 and 2 match folders by name prefix (their paths); mode 1 matches
// the clips of every folder, mode 3 those of listedFolder only, by the file
// name without extension (folder path + file name). Case is ignored.
void CollectClipsByPrefix(TClipLibFolder* folder, const std::string& prefix, int32_t mode,
                          const std::string& listedFolder, TClipMatches& result);

// The 40 by 40 thumbnails of clips, kept for the program's lifetime and
// dropped only when a clip's stamp changes.
class TInlinePreviewCache {
public:
    static constexpr int32_t kSize = 40;
    // Makes bitmap 40 by 40 and draws the clip into it: a picture scaled into
    // its box (30 pixels in a Symbols folder), a document's first character.
    // Errors give a white square that is not cached.
    void GetThumbnail(const std::string& path, const TClipLibFolder* folder, TBitmap& bitmap);
    // "%s\rSize: %dx%d pixels" for a cached picture clip; empty otherwise.
    std::string GetHint(const std::string& path) const;
    // Drops the thumbnails whose file changed since they were made.
    void DropChanged(TClipLibFolder* root);
    int32_t Count() const { return int32_t(m_keys.size()); }
    void Clear();

private:
    int32_t IndexOf(const std::string& key) const;
    struct TEntry {
        uint32_t Size = 0; // pictures: width low 16 bits, height high
        int64_t Stamp = 0;
    };
    std::vector<std::string> m_keys;
    std::vector<TEntry> m_entries;
    std::vector<TBitmap> m_thumbs;
};

TInlinePreviewCache& InlinePreviewCache();

// The 16 by 16 icons of the clip list: one per file type, except that an
// icon file shows itself. A null image when the desktop has none.
class TClipIconCache {
public:
    static constexpr int32_t kSize = 16;
    const platform::TImage& GetIcon(const std::string& path);
    int32_t Count() const { return int32_t(m_keys.size()); }

private:
    std::vector<std::string> m_keys; // lower-cased paths
    std::vector<platform::TImage> m_icons;
};

// A picture clip as a 24-bit bitmap; null for a format that gives none.
// EAbort for a damaged file.
std::unique_ptr<TBitmap> LoadClipPicture(const std::string& path);
// Unchanged when it fits the box, else scaled by the larger of the ratios,
// each side at least 2 pixels.
TBitmap FitPictureIntoBox(const TBitmap& picture, int32_t box);

// The file's stamp as the scan takes it; 0 when it cannot be read.
int64_t ClipFileStamp(const std::string& path);
// The file name without folder and extension.
std::string ClipDisplayName(const std::string& path);
// The current clip ("RecentClip"); empty when none.
std::string CurrentClipFile();
// Below the library's root, or below its top folder of that name.
bool IsInsideClipLibrary(const std::string& path, const char* topFolder);

class TDoc;
// Command 5200: the current clip at the selection, a picture or a document,
// as one "Insert Clip" undo step. False when nothing went in.
bool InsertCurrentClip(TDoc& doc);
// Fills the seams that reach the clip library.
// Commands 5205 (delete), 5210 (edit), 5212 (rename) and 5213 (copy to the
// clipboard) on the current clip.
void RunClipCommand(int32_t id);

void InstallClipLibraryServices();
