#pragma once

#include "foundation/pictures/Graphics.h"
#include "platform/Controls.h"
#include "platform/Image.h"

#include <cstdint>
#include <string>
#include <vector>

// The drive box and folder list of the dialog that installs a copy of the
// program. A drive is a mounted file system, named by its mount point.

enum class TDriveKind : uint8_t { Fixed, Removable, CdRom, Remote };

struct TDriveEntry {
    std::string Root; // the mount point
    TDriveKind Kind = TDriveKind::Fixed;
    std::string Label;  // the volume's label; empty when none
    std::string Source; // a network drive's share
};

// The machine's drives as they are now.
std::vector<TDriveEntry> ListDrives();
// The drive (mount point) that holds the path: the longest mount point it
// lies under; "/" when none.
std::string DriveOfPath(const std::string& path, const std::vector<TDriveEntry>& drives);
// The drive's name as listed: a network drive's share, else its label in
// square brackets (nothing without one), in lower case.
std::string DriveDisplayName(const TDriveEntry& drive);

// Where programs that one user installs go (created when missing); the
// copy's own folder is this + "/Quillane".
std::string ProgramFilesFolder();

class TDirectoryListBox;

class TDriveComboBox : public platform::TComboBox {
public:
    explicit TDriveComboBox(platform::TComponent* owner);
    // 0 all drives, 1 fixed drives only, 2 removable drives only.
    uint8_t DriveFilter = 0;
    const std::string& Drive() const { return m_drive; }
    const std::vector<TDriveEntry>& Listed() const { return m_listed; }
    // The drives when the list was last built.
    const std::vector<TDriveEntry>& DriveMask() const { return m_mask; }

    TDirectoryListBox* DirList() const { return m_dirList; }
    void SetDirList(TDirectoryListBox* list);

    void BuildList();
    void BuildList(const std::vector<TDriveEntry>& drives);
    void SetDrive(const std::string& root);

    // The drive's picture at the left, its text 6 pixels after it.
    void DrawItem(platform::TImage& cell, int index);
    const TBitmap& FixedBitmap() const { return m_fixedBitmap; }
    const TBitmap& RemovableBitmap() const { return m_removableBitmap; }

protected:
    void SelectionChanged() override;

private:
    TBitmap m_fixedBitmap, m_removableBitmap;
    TDirectoryListBox* m_dirList = nullptr;
    std::string m_drive;
    std::vector<TDriveEntry> m_listed;
    std::vector<TDriveEntry> m_mask;
};

class TDirectoryListBox : public platform::TListBox {
public:
    explicit TDirectoryListBox(platform::TComponent* owner);
    TDriveComboBox* DriveCombo = nullptr;
    bool ChangingDrive = false;
    const std::string& Directory() const { return m_directory; }
    // The full paths of the items, in their order.
    const std::vector<std::string>& ItemPaths() const { return m_paths; }

    void SetDrive(const std::string& root);
    void SetDirectory(const std::string& path);
    void BuildList();
    // Runs OnChange.
    void Change();
    platform::TNotifyEvent OnChange;

    // The folder's picture, indented by its depth, then its own name.
    void DrawItem(platform::TImage& cell, int index, bool selected);
    // 16 x 16 glyphs on the toolbar pictures' mask colour.
    const platform::TImage& ClosedFolderBitmap() const { return m_closedFolder; }
    const platform::TImage& OpenFolderBitmap() const { return m_openFolder; }
    // Where an item's picture starts.
    int ItemIndent(int index) const;

private:
    platform::TImage m_closedFolder, m_openFolder;
    size_t m_ancestors = 0;
    std::string DriveOf(const std::string& path) const;
    std::string m_directory;
    std::vector<std::string> m_paths;
};
