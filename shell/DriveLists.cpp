/*
 * Presents mounted file systems as drives and runs a drive box and a folder list that follow each
 * other. A choice in the box goes through its SetDrive to the list's SetDrive, which picks a
 * folder on that drive. A click in the list goes to SetDirectory, which moves the box when the
 * folder lies on another drive. SetDirList ties the two together. The box should be filled before
 * the list is used, since a tied list finds the drive of a path among the drives the box stored,
 * and with none stored every path belongs to "/".
 */
#include "shell/DriveLists.h"

#include "commands/ToolbarImages.h"
#include "commands/Toolbars.h"
#include "foundation/drawing/Colors.h"
#include "foundation/pictures/ResourcePictures.h"
#include "foundation/system/Files.h"
#include "foundation/text/TextUtils.h"
#include "platform/Drives.h"
#include "platform/Folders.h"
#include "platform/FontEngine.h"
#include "platform/Menus.h"

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Changes A to Z only. The bytes of other UTF-8 characters lie outside that range and pass through
// whole.
std::string AsciiLower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// "/media/usb//" becomes "/media/usb", while "/" keeps its one slash. Paths are compared as
// strings here, so both sides need this form.
std::string WithoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// Matches whole components: "/media/usb" holds "/media/usb/a" but not "/media/usb2". The root "/"
// needs its own case because it already ends in the slash that the general test looks for after
// the root.
bool IsUnder(const std::string& path, const std::string& root) {
    if (root == "/")
        return !path.empty() && path[0] == '/';
    return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 && path[root.size()] == '/');
}

std::string Spaces(size_t depth) { return std::string(depth * 3, ' '); }

// Takes over just the name and height of the control's font; the rest of the request keeps its
// defaults.
platform::TFontRef FontOf(const platform::TControl& control) {
    const platform::TFontSpec spec = control.Font();
    platform::TFontRequest request;
    request.FaceName = spec.Name;
    request.Height = spec.Height;
    return platform::MakeFont(request);
}

// Text on one line, vertically centred, from x.
void DrawItemText(platform::TImage& cell, int x, const std::u16string& text, const platform::TFontRef& font,
                  platform::TColorRef color) {
    auto dc = platform::CreateMemoryDC(&cell);
    dc->SelectFont(font);
    dc->SetBkMode(platform::TBkMode::Transparent);
    dc->SetTextColor(color);
    dc->ExtTextOut(x, (cell.Height() - font->Metrics().Height) / 2, text);
}

} // namespace

std::vector<TDriveEntry> ListDrives() {
    std::vector<TDriveEntry> drives;
    for (const platform::TMountedVolume& v : platform::MountedVolumes()) {
        TDriveEntry d;
        d.Root = v.RootPath;
        d.Label = v.Label;
        switch (GetDriveTypeOfFile(v.RootPath)) {
        case TDriveType::CdRom: d.Kind = TDriveKind::CdRom; break;
        // Source is filled for network drives alone, and DriveDisplayName falls back to the label
        // when it is empty.
        case TDriveType::Remote: d.Kind = TDriveKind::Remote; d.Source = v.Device; break;
        default: d.Kind = IsRemovableDrive(v.RootPath) ? TDriveKind::Removable : TDriveKind::Fixed; break;
        }
        drives.push_back(std::move(d));
    }
    return drives;
}

// Mount points can be nested, so the longest match wins whatever the order of the list. For
// "/media/usb/a", the drive "/media/usb" beats both "/media" and "/".
std::string DriveOfPath(const std::string& path, const std::vector<TDriveEntry>& drives) {
    std::string best = "/";
    for (const TDriveEntry& d : drives)
        if (IsUnder(path, d.Root) && d.Root.size() > best.size())
            best = d.Root;
    return best;
}

// A label "BACKUP" is shown as "[backup]".
std::string DriveDisplayName(const TDriveEntry& drive) {
    if (drive.Kind == TDriveKind::Remote && !drive.Source.empty())
        return AsciiLower(drive.Source);
    return drive.Label.empty() ? std::string() : AsciiLower("[" + drive.Label + "]");
}

// Asking for the folder also creates it. The result of the creation is not passed on, so SetDrive
// tests for the folder before using it.
std::string ProgramFilesFolder() {
    const std::string folder = platform::HomeFolder() + "/.local/opt";
    CreateFolderTree(folder + "/");
    return folder;
}

// --- The drive box ------------------------------------------------------------------

TDriveComboBox::TDriveComboBox(platform::TComponent* owner)
    : platform::TComboBox(owner, platform::TComboStyle::DropDownList) {
    // The pictures must be loaded before the item height is set, which has to leave room for the
    // taller of picture and text.
    m_fixedBitmap = LoadResourceBitmap("FIXEDDRIVE");
    m_removableBitmap = LoadResourceBitmap("REMOVABLEDRIVE");
    SetItemHeight(std::max(FontOf(*this)->Metrics().Height + 4, m_fixedBitmap.Height()));
    SetItemPainter([this](platform::TComboBox&, platform::TImage& cell, int index, bool) { DrawItem(cell, index); });
}

void TDriveComboBox::DrawItem(platform::TImage& cell, int index) {
    // No highlight: the window colour behind every item.
    cell.Fill(OpaqueArgb(SystemColor(TSystemColor::Window)));
    if (index < 0 || index >= static_cast<int>(m_listed.size()))
        return;
    // Network drives share the picture of fixed drives.
    const TBitmap& picture =
        m_listed[static_cast<size_t>(index)].Kind == TDriveKind::Removable ? m_removableBitmap : m_fixedBitmap;
    auto dc = platform::CreateMemoryDC(&cell);
    DrawTransparentBitmap(*dc, 2, (cell.Height() - picture.Height()) / 2, picture);
    // Closes this drawing context before DrawItemText opens its own on the same cell. A picture 16
    // pixels wide puts the text at 2 + 16 + 6 = 24.
    dc.reset();
    DrawItemText(cell, 2 + picture.Width() + 6, ItemText(index), FontOf(*this),
                 SystemColor(TSystemColor::WindowText));
}

// The link runs both ways, so the old list must lose its pointer to this box before the new one is
// tied. Null just unties.
void TDriveComboBox::SetDirList(TDirectoryListBox* list) {
    if (m_dirList)
        m_dirList->DriveCombo = nullptr;
    m_dirList = list;
    if (list)
        list->DriveCombo = this;
}

void TDriveComboBox::BuildList() { BuildList(ListDrives()); }

void TDriveComboBox::BuildList(const std::vector<TDriveEntry>& drives) {
    // Keeps the full set, with CD drives and those the filter hides, so that the folder list can
    // still place a path on a drive the box does not show.
    m_mask = drives;
    m_listed.clear();
    ClearItems();
    for (const TDriveEntry& d : drives) {
        if (d.Kind == TDriveKind::CdRom)
            continue;
        const bool removable = d.Kind == TDriveKind::Removable;
        // Filter 1 lets network drives through with the fixed ones, and filter 2 drops both. An
        // item's index is also its index in m_listed, so the two must grow together.
        if ((removable && DriveFilter == 1) || (!removable && DriveFilter == 2))
            continue;
        m_listed.push_back(d);
        AddItem(Utf8ToWide(d.Root + ": " + DriveDisplayName(d)));
    }
}

void TDriveComboBox::SetDrive(const std::string& root) {
    // The same drive is set again when no item is selected, so that the box can find its item
    // after the list was refilled.
    if (ItemIndex() >= 0 && root == m_drive)
        return;
    m_drive = root;
    for (size_t i = 0; i < m_listed.size(); ++i)
        if (m_listed[i].Root == root)
            SetItemIndex(static_cast<int>(i));
    // The folder list moves before OnChange runs, so a handler already sees the new folder.
    if (m_dirList)
        m_dirList->SetDrive(root);
    if (OnChange)
        OnChange(this);
}

void TDriveComboBox::SelectionChanged() {
    const int index = ItemIndex();
    if (index >= 0 && index < static_cast<int>(m_listed.size()))
        SetDrive(m_listed[static_cast<size_t>(index)].Root);
}

// --- The folder list ----------------------------------------------------------------

TDirectoryListBox::TDirectoryListBox(platform::TComponent* owner) : platform::TListBox(owner) {
    TToolbarButtonImages& images = ToolbarManager().GetButtonImages();
    images.GetButtonBitmap(kClosedFolderPicture, m_closedFolder);
    images.GetButtonBitmap(kOpenFolderPicture, m_openFolder);
    SetItemHeight(std::max(FontOf(*this)->Metrics().Height, m_openFolder.Height() + 1));
    OnDrawItem = [this](platform::TListBox&, platform::TImage& cell, int index, bool selected) {
        DrawItem(cell, index, selected);
    };
    OnClick = [this](platform::TComponent*) {
        const int index = ItemIndex();
        if (index >= 0 && index < static_cast<int>(m_paths.size()))
            SetDirectory(m_paths[static_cast<size_t>(index)]);
    };
}

// Without a box the drives are read afresh at each call.
std::string TDirectoryListBox::DriveOf(const std::string& path) const {
    return DriveOfPath(path, DriveCombo ? DriveCombo->DriveMask() : ListDrives());
}

// Picks the folder to show on a new drive: the program folder if the drive holds it, else the same
// path as on the old drive, else the drive's root. Nothing happens if the current folder is
// already there.
void TDirectoryListBox::SetDrive(const std::string& root) {
    if (root.empty() || (!m_directory.empty() && DriveOf(m_directory) == root))
        return;
    const std::string programs = ProgramFilesFolder();
    if (FolderExists(programs) && DriveOf(programs) == root) {
        m_directory = FolderExists(programs + "/Quillane") ? programs + "/Quillane" : programs;
    } else {
        std::string same;
        if (!m_directory.empty()) {
            const std::string oldRoot = DriveOf(m_directory);
            // Going from "/media/a" to "/media/b", "/media/a/docs" leaves the rest "/docs" and
            // gives "/media/b/docs". For the old root "/" nothing is cut, because its slash is
            // needed as the separator.
            const std::string rest = m_directory.substr(oldRoot == "/" ? 0 : oldRoot.size());
            same = WithoutTrailingSlash(root == "/" ? rest : root + rest);
        }
        m_directory = !same.empty() && FolderExists(same) ? same : root;
    }
    // When SetDirectory is moving the box, it fills the list and reports the change itself
    // afterwards.
    if (!ChangingDrive) {
        BuildList();
        Change();
    }
}

void TDirectoryListBox::SetDirectory(const std::string& path) {
    // A click passes a reference into m_paths, which BuildList clears. Work on this copy and do
    // not read `path` after the list is rebuilt.
    std::string folder = WithoutTrailingSlash(path);
    if (folder == m_directory)
        return;
    // A folder that is gone gives way to its nearest existing parent.
    while (folder.size() > 1 && !FolderExists(folder))
        folder = WithoutTrailingSlash(fs::path(folder).parent_path().string());
    if (folder.empty())
        folder = "/";
    // Must be read before m_directory changes. It stays empty for the first folder, which equals
    // no drive, so the box is then set in any case.
    const std::string previous = m_directory.empty() ? std::string() : DriveOf(m_directory);
    m_directory = folder;
    if (DriveOf(folder) != previous) {
        ChangingDrive = true;
        if (DriveCombo)
            DriveCombo->SetDrive(DriveOf(folder));
        ChangingDrive = false;
    }
    BuildList();
    Change();
}

// Lists the folders from the drive's root down to the current one, then its sub-folders. For
// "/media/usb/a/b" on "/media/usb", m_paths starts with three entries, m_ancestors is 3, and the
// item at depth 2 is selected.
void TDirectoryListBox::BuildList() {
    m_paths.clear();
    const std::string root = DriveOf(m_directory);
    for (fs::path p = m_directory; ; p = p.parent_path()) {
        const std::string s = WithoutTrailingSlash(p.string());
        m_paths.insert(m_paths.begin(), s);
        // The length test ends the climb even if the root is not on the path.
        if (s == root || s == "/" || s.size() <= root.size())
            break;
    }
    const size_t depth = m_paths.size() - 1;
    m_ancestors = m_paths.size();
    std::vector<std::string> subs;
    std::error_code ec;
    // A folder that cannot be read just shows no sub-folders.
    for (fs::directory_iterator it(m_directory, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_directory(ec) && !it->is_symlink(ec))
            subs.push_back(it->path().string());
    std::sort(subs.begin(), subs.end());
    std::vector<platform::TListItem> items;
    for (size_t i = 0; i < m_paths.size(); ++i)
        items.push_back({Utf8ToWide(Spaces(i) + (i == 0 ? m_paths[i] : fs::path(m_paths[i]).filename().string()))});
    for (const std::string& s : subs) {
        m_paths.push_back(s);
        items.push_back({Utf8ToWide(Spaces(depth + 1) + fs::path(s).filename().string())});
    }
    SetItems(items);
    SetItemIndex(static_cast<int>(depth));
}

// With three ancestors the pictures start at 3, 15 and 27, and all sub-folders at 39.
int TDirectoryListBox::ItemIndent(int index) const {
    if (index < static_cast<int>(m_ancestors))
        return index * 12 + 3;
    // The sub-folders stand one step below the current folder.
    return static_cast<int>(m_ancestors) * 12 + 3;
}

void TDirectoryListBox::DrawItem(platform::TImage& cell, int index, bool selected) {
    if (index < 0 || index >= static_cast<int>(m_paths.size()))
        return;
    const bool ancestor = index < static_cast<int>(m_ancestors);
    const platform::TImage& picture = ancestor ? m_openFolder : m_closedFolder;
    const int indent = ItemIndent(index);
    const int top = (cell.Height() - picture.Height()) / 2;
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x) {
            const uint32_t p = picture.Pixel(x, y);
            // Pixels in the mask colour are left out as transparent. `top` is negative when the
            // picture is taller than the cell, hence the test on both sides.
            if (p != kGlyphMaskArgb && indent + x < cell.Width() && top + y >= 0 && top + y < cell.Height())
                cell.SetPixel(indent + x, top + y, p | 0xFF000000u);
        }
    const std::string& path = m_paths[static_cast<size_t>(index)];
    // The name comes from the path, because the item's text has leading spaces that would add to
    // the indent in pixels.
    const std::string name = index == 0 ? path : fs::path(path).filename().string();
    const platform::TMenuColors colors = platform::MenuColors();
    DrawItemText(cell, indent + picture.Width() + 4, Utf8ToWide(name), FontOf(*this),
                 selected ? colors.HighlightText : colors.WindowText);
}

void TDirectoryListBox::Change() {
    if (OnChange)
        OnChange(this);
}
