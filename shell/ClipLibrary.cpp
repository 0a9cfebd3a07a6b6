/*
 * Mirrors the clip folder on disk as a tree of folders and clips, draws thumbnails and icons for
 * its files, and carries out the commands on the current clip. A rescan builds a second tree,
 * compares it with the one held and takes over only what differs, then drops the thumbnails whose
 * files have a new stamp. The current clip is a single path in the options, ClipLib.RecentClip,
 * which the commands read when they start. Deleting and renaming change the disk and that path,
 * then only mark the library as changed on the main form. Other modules reach this code through
 * the hooks that InstallClipLibraryServices sets.
 */
#include "shell/ClipLibrary.h"

#include "commands/CommandManager.h"
#include "commands/CommandShellServices.h"
#include "document/DocFlags.h"
#include "document/Document.h"
#include "document/Paragraph.h"
#include "document/Selection.h"
#include "editing/PictureCommands.h"
#include "files/FileServices.h"
#include "files/FormatCodes.h"
#include "files/InsertFile.h"
#include "files/OpenDriver.h"
#include "files/PartExports.h"
#include "foundation/base/Errors.h"
#include "foundation/base/Seams.h"
#include "foundation/dialogs/StrEdit.h"
#include "foundation/drawing/Colors.h"
#include "foundation/drawing/FontManager.h"
#include "foundation/pictures/Gif.h"
#include "foundation/pictures/Resample.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/system/Files.h"
#include "foundation/text/Formats.h"
#include "foundation/text/TextUtils.h"
#include "foundation/ui/MessageBoxes.h"
#include "platform/DesktopOpen.h"
#include "platform/DeviceContext.h"
#include "platform/FileIcons.h"
#include "platform/Folders.h"
#include "platform/FontEngine.h"
#include "platform/Image.h"
#include "platform/Keyboard.h"
#include "shell/ClipLibPanel.h"
#include "shell/ClipPopup.h"
#include "shell/DocDispatcher.h"
#include "shell/DocForm.h"
#include "shell/MainForm.h"
#include "shell/ZovorOderPopup.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// A tree deeper than this is a loop or a prank; the rest is not scanned.
constexpr int kMaxDepth = 64;
// The scan stops adding entries past this many, so that a library pointed at
// a huge folder cannot take the program down.
constexpr size_t kMaxEntries = 200000;
// Thumbnails are drawn while a list paints: a clip larger than this is not
// read for one (a document is read whole for its first character).
constexpr uint64_t kMostThumbnailDocumentBytes = 16u << 20;
constexpr uint64_t kMostThumbnailPictureBytes = 64u << 20;

// Folder paths carry a trailing slash so that a file name can be appended directly. An empty path
// stays empty, as a slash alone would name the root of the file system.
std::string WithSlash(std::string path) {
    if (!path.empty() && path.back() != '/')
        path += '/';
    return path;
}

// "/lib/Images/" and "/lib/Images" both give "Images". The loop stops at one character, so "/"
// ends as an empty name.
std::string LastComponent(const std::string& path) {
    std::string p = path;
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    const size_t slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

// Names that differ only in case fall back to an exact comparison, so "Logo" and "logo" sort the
// same way whatever order the directory gives them in. Compare pairs clips by index and needs that
// stable order.
bool LessNoCase(const std::string& a, const std::string& b) {
    const int c = CompareAsciiNoCase(a, b);
    return c != 0 ? c < 0 : a < b;
}

// Climbs until the folder is a direct child of the root and tests that one's name, so
// Symbols/Arrows/Thin counts as inside "Symbols". The root itself, having no parent, is in no top
// folder.
bool InTopFolder(const TClipLibFolder* folder, const char* name) {
    if (!folder || !folder->Parent)
        return false;
    while (folder->Parent && folder->Parent->Parent)
        folder = folder->Parent;
    return SameTextAscii(folder->Name, name);
}

// Fills the node and, by recursion, everything below it. The entries counter is shared by the
// whole scan, and node.Parent must be set before the call, because a null parent marks the root
// further down.
void ScanInto(TClipLibFolder& node, const std::string& path, int depth, size_t& entries) {
    node.Name = LastComponent(path);
    node.Folders.clear();
    node.Clips.clear();
    node.Path = WithSlash(path);
    std::vector<std::unique_ptr<TClipLibFolder>> folders;
    // With the error code a folder that cannot be read gives an empty node instead of an
    // exception, and a failure midway keeps the entries read so far.
    std::error_code ec;
    fs::directory_iterator it(node.Path, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        // This leaves only the current folder's loop, but the shared counter stays above the
        // limit, so each enclosing folder stops at its next entry. What was gathered is still
        // sorted and kept.
        if (++entries > kMaxEntries)
            break;
        const std::string name = it->path().filename().string();
        if (name == "." || name == "..")
            continue;
        // A separate error code, so that one entry without a readable status is skipped and does
        // not end the loop through ec.
        std::error_code sec;
        // A link to a folder is not followed: it could lead back up the tree.
        const fs::file_status link = it->symlink_status(sec);
        if (sec)
            continue;
        if (fs::is_directory(link)) {
            if (depth >= kMaxDepth)
                continue;
            auto child = std::make_unique<TClipLibFolder>();
            child->Parent = &node;
            ScanInto(*child, node.Path + name, depth + 1, entries);
            folders.push_back(std::move(child));
        } else if (fs::is_symlink(link) && fs::is_directory(it->status(sec))) {
            // Only links to folders are dropped here. A link to a file goes on to the last branch
            // and is listed as a clip.
            continue;
        } else {
            node.Clips.push_back({name, ClipFileStamp(node.Path + name)});
        }
    }
    auto byName = [](const std::unique_ptr<TClipLibFolder>& a, const std::unique_ptr<TClipLibFolder>& b) {
        return LessNoCase(a->Name, b->Name);
    };
    std::sort(folders.begin(), folders.end(), byName);
    std::vector<std::unique_ptr<TClipLibFolder>> last;
    if (!node.Parent) {
        // The root lists "Images" and then "Symbols" after the user's folders.
        for (const char* special : {"Images", "Symbols"}) {
            auto found = std::find_if(folders.begin(), folders.end(),
                                      [&](const auto& f) { return SameTextAscii(f->Name, special); });
            if (found != folders.end()) {
                // The move leaves a null pointer in the list. It has to be erased before the next
                // search, which dereferences every element.
                last.push_back(std::move(*found));
                folders.erase(found);
            }
        }
    }
    for (auto& f : folders)
        node.Folders.push_back(std::move(f));
    for (auto& f : last)
        node.Folders.push_back(std::move(f));
    std::sort(node.Clips.begin(), node.Clips.end(),
              [](const TClipEntry& a, const TClipEntry& b) { return LessNoCase(a.Name, b.Name); });
}

// 2 the structure differs, 1 only clip lists, 0 nothing.
int32_t Compare(const TClipLibFolder& a, const TClipLibFolder& b) {
    // Folders are compared before clips, so a structural change deep in the tree is reported as 2
    // even when clips higher up changed as well. Pairing by index works because both trees were
    // sorted by the same rule.
    if (!SameTextAscii(a.Name, b.Name) || a.Folders.size() != b.Folders.size())
        return 2;
    int32_t result = 0;
    for (size_t i = a.Folders.size(); i-- > 0;) {
        const int32_t r = Compare(*a.Folders[i], *b.Folders[i]);
        if (r == 2)
            return 2;
        result = std::max(result, r);
    }
    if (a.Clips.size() != b.Clips.size())
        return 1;
    for (size_t i = a.Clips.size(); i-- > 0;)
        if (a.Clips[i].Name != b.Clips[i].Name || a.Clips[i].Stamp != b.Clips[i].Stamp)
            return 1;
    return result;
}

// Pairs folders by index, which is right only when Compare found the same structure. The target's
// folder objects stay where they are, so pointers to them remain valid.
void MoveClipLists(TClipLibFolder& from, TClipLibFolder& to) {
    to.Clips = std::move(from.Clips);
    for (size_t i = 0; i < from.Folders.size() && i < to.Folders.size(); ++i)
        MoveClipLists(*from.Folders[i], *to.Folders[i]);
}

// Keeping the pointer apart from ClipLibrary() lets ClipLibraryExists ask for the library without
// creating it.
std::unique_ptr<TClipLibrary>& LibrarySlot() {
    static std::unique_ptr<TClipLibrary> library;
    return library;
}

// A picture as a 24-bit bitmap; null when the format gives none.
std::unique_ptr<TBitmap> PictureBitmap(const std::string& path) {
    std::unique_ptr<TPicture> picture = LoadPictureFile(path);
    if (!picture)
        return nullptr;
    auto bitmap = std::make_unique<TBitmap>();
    if (auto* gif = dynamic_cast<TGIFImage*>(picture.get())) {
        *bitmap = gif->GetBitmap();
    } else if (auto* b = dynamic_cast<TBitmap*>(picture.get())) {
        *bitmap = *b;
    } else {
        return nullptr;
    }
    if (bitmap->Empty())
        return nullptr;
    // CopyInto steps through rows at three bytes a pixel, so every picture is brought to that
    // format here.
    bitmap->SetPixelFormat(TPixelFormat::pf24bit);
    return bitmap;
}

void FillWhite(TBitmap& bitmap) {
    for (int32_t y = 0; y < bitmap.Height(); ++y)
        std::fill_n(bitmap.ScanLine(y), bitmap.BytesPerLine(), uint8_t(255));
}

// Both bitmaps must hold 24 bits a pixel. Rows and columns outside the target are skipped, so the
// offsets may be negative.
void CopyInto(const TBitmap& from, TBitmap& to, int32_t left, int32_t top) {
    for (int32_t y = 0; y < from.Height(); ++y) {
        const int32_t ty = top + y;
        if (ty < 0 || ty >= to.Height())
            continue;
        const uint8_t* src = from.ScanLine(y);
        uint8_t* dst = to.ScanLine(ty);
        for (int32_t x = 0; x < from.Width(); ++x) {
            const int32_t tx = left + x;
            if (tx >= 0 && tx < to.Width())
                std::copy_n(src + 3 * x, 3, dst + 3 * tx);
        }
    }
}

// Scales a picture into a box of the given side: the factor is the larger of
// width/box and height/box, each side at least 2 pixels.
TBitmap FitIntoBox(const TBitmap& picture, int32_t box) {
    // A picture that already fits is returned as it is, never enlarged.
    if (picture.Width() <= box && picture.Height() <= box)
        return picture;
    // A picture of 400x100 in a box of 40 has the factor 10 and becomes 40x10. One of 1000x10 has
    // the factor 25, its height rounds from 0.4 to 0 and is raised to 2.
    const double factor = std::max(double(picture.Width()) / box, double(picture.Height()) / box);
    const int32_t w = std::max(2, int32_t(std::lround(picture.Width() / factor)));
    const int32_t h = std::max(2, int32_t(std::lround(picture.Height() / factor)));
    TBitmap scaled(w, h);
    ResampleBitmap(picture, scaled);
    return scaled;
}

platform::TColorRef SchemeColorOf(int element, platform::TColorRef fallback) {
    TColorManager* colors = ColorManager();
    return colors ? static_cast<platform::TColorRef>(colors->CurrentPalette().Color(element)) & 0xFFFFFF : fallback;
}

// The document's first character drawn at 18 points in its own font.
bool DrawDocumentThumbnail(const std::string& path, TBitmap& bitmap) {
    // Every return of false comes before the first write to the bitmap. The size is checked before
    // opening, since opening reads the document whole.
    const uint64_t size = GetFileSizeByName(path);
    if (size == kNoFileSize || size > kMostThumbnailDocumentBytes)
        return false;
    TDoc doc(THeadless::Yes);
    doc.SetFlag(kFlagSilent, true);
    TDocOpeningOptions options;
    options.Source = kSourceFile;
    options.Format = kFormatDetect;
    options.FileName = path;
    if (!OpenDocument(doc, options) || doc.Paragraphs.empty())
        return false;
    TPar& par = doc.Par(0);
    // A first paragraph that is empty or starts with its end mark has no character to show.
    if (par.CharCount() == 0 || par.PlainText().Data()[0] == kCodeParEnd)
        return false;
    par.BuildWideText();
    char16_t c = u' ';
    // The wide text holds two bytes a character, low byte first: 0x41 0x04 gives 0x0441. Without
    // it the first byte of the plain text serves as the character code.
    if (const TMemory* wide = par.WideText(); wide && wide->Size() >= 2) {
        const uint8_t* units = wide->Data();
        c = char16_t(units[0] | units[1] << 8);
    } else {
        c = char16_t(par.PlainText().Data()[0]);
    }
    // Control codes have no shape to draw, so they become a space and the square shows just the
    // page colour.
    if (c < 32)
        c = u' ';
    TCharFormat format;
    doc.CharFormatInParagraph(0, 0, format);
    // The size counts half points, so 36 is 18 points. Strikeout, script and scaling are reset so
    // that they cannot distort a single character; the rest of the format, such as its font,
    // stays.
    format[kCharSize] = 36;
    format[kCharStrikeout] = 0;
    format[kCharDoubleStrikeout] = 0;
    format[kCharScript] = 0;
    format[kCharScale] = 100;
    const platform::TColorRef page = SchemeColorOf(kSchemePageBackground, platform::Rgb(255, 255, 255));
    // Automatic colour is taken from the current scheme, like the page behind it, so the character
    // stays in keeping with the background. An explicit colour is used as stored, less its top
    // byte.
    const platform::TColorRef text =
        format[kCharColor] == int32_t(kColorAuto) ? SchemeColorOf(kSchemeAutoText, 0)
                                                  : static_cast<platform::TColorRef>(format[kCharColor]) & 0xFFFFFF;
    platform::TImage image(TInlinePreviewCache::kSize, TInlinePreviewCache::kSize, platform::TImageFormat::Argb32);
    auto dc = platform::CreateMemoryDC(&image);
    dc->FillRect({0, 0, image.Width(), image.Height()}, page);
    platform::TFontRequest request = LogFontFromFormat(format);
    // A code of 256 or more lies outside any single-byte character set, so the one stored in the
    // format is not imposed on the font request.
    if (c >= 256)
        request.Charset = platform::kCharsetDefault;
    platform::TFontRef font = platform::MakeFont(request);
    if (!font)
        return false;
    dc->SelectFont(font);
    dc->SetTextColor(text);
    dc->SetBkMode(platform::TBkMode::Transparent);
    const std::u16string one(1, c);
    const int32_t width = font->TextWidth(one);
    const int32_t height = font->Metrics().Height;
    // Centres the character by its measured width and the font's line height. One larger than the
    // square gets a negative origin and loses its edges evenly.
    dc->ExtTextOut((TInlinePreviewCache::kSize - width) / 2, (TInlinePreviewCache::kSize - height) / 2, one);
    dc->SelectImage(nullptr);
    for (int32_t y = 0; y < bitmap.Height(); ++y) {
        uint8_t* row = bitmap.ScanLine(y);
        for (int32_t x = 0; x < bitmap.Width(); ++x) {
            const uint32_t argb = image.Pixel(x, y);
            // Bitmap rows run blue, green, red, and blue is the lowest byte of the pixel:
            // 0xFF102030 is written as 0x30, 0x20, 0x10. The alpha byte is dropped.
            row[3 * x] = uint8_t(argb);
            row[3 * x + 1] = uint8_t(argb >> 8);
            row[3 * x + 2] = uint8_t(argb >> 16);
        }
    }
    return true;
}

} // namespace

std::unique_ptr<TBitmap> LoadClipPicture(const std::string& path) { return PictureBitmap(path); }

namespace {

std::string LowerExtension(const std::string& path) {
    const std::string ext = std::filesystem::path(path).extension().string();
    return LowerAscii(ext);
}

// An icon file's own picture at the icon size; null when it cannot be read.
platform::TImage OwnIcon(const std::string& path) {
    // An abort while loading ends in a null image, which GetIcon answers with the icon of the file
    // type. Other exceptions pass through to the caller.
    try {
        if (const std::unique_ptr<TBitmap> picture = LoadClipPicture(path))
            return FitPictureIntoBox(*picture, TClipIconCache::kSize).ToImage();
    } catch (const EAbort&) {
    }
    return platform::TImage();
}

} // namespace

// Looks for the exact path first, then for another file with the same extension, and asks the
// platform last. Icon files are the exception, as each has its own picture. The result refers to
// an element of the cache's list, which a later call may extend.
const platform::TImage& TClipIconCache::GetIcon(const std::string& path) {
    const std::string key = LowerAscii(path);
    for (size_t i = 0; i < m_keys.size(); ++i)
        if (m_keys[i] == key)
            return m_icons[i];
    const std::string ext = LowerExtension(path);
    platform::TImage icon;
    bool found = false;
    if (ext != ".ico") {
        // Once "a.rtf" is cached, "b.rtf" copies its icon without another request to the platform.
        // The stored keys are in lower case already, so the extensions compare directly.
        for (size_t i = 0; i < m_keys.size() && !found; ++i)
            if (LowerExtension(m_keys[i]) == ext) {
                icon = m_icons[i];
                found = true;
            }
    } else {
        icon = OwnIcon(path);
        found = !icon.IsNull();
    }
    // Also reached by an .ico file whose picture could not be loaded. A file without an extension
    // is asked for as ".".
    if (!found)
        icon = platform::FileTypeIcon(ext.empty() ? std::string(".") : ext, kSize);
    // Keys and icons are parallel lists, so both must grow together.
    m_keys.push_back(key);
    m_icons.push_back(std::move(icon));
    return m_icons.back();
}
TBitmap FitPictureIntoBox(const TBitmap& picture, int32_t box) { return FitIntoBox(picture, box); }

// --- Tree -----------------------------------------------------------------------------------

void TClipLibFolder::Scan(const std::string& path, bool root) {
    // Creating "Images" also creates the library's root when it is absent. A failure is ignored,
    // and the scan then works with whatever is there.
    if (root) {
        std::error_code ec;
        fs::create_directories(WithSlash(path) + "Images", ec);
    }
    size_t entries = 0;
    ScanInto(*this, path, 0, entries);
}

// The match is exact, including case, while folders are looked up with SamePath.
int32_t TClipLibFolder::IndexOfClip(const std::string& name) const {
    for (size_t i = 0; i < Clips.size(); ++i)
        if (Clips[i].Name == name)
            return int32_t(i);
    return -1;
}

bool IsImagesFolder(const TClipLibFolder* folder) { return InTopFolder(folder, "Images"); }
bool IsSymbolsFolder(const TClipLibFolder* folder) { return InTopFolder(folder, "Symbols"); }

// Judges by the extension alone, where 255 means that it belongs to no picture type. The file is
// not opened.
bool IsPictureClip(const std::string& path) { return PictureTypeByExtension(path) != 255; }

// An empty path is resolved anew by each Rescan through ClipLibraryFolder().
TClipLibrary::TClipLibrary(std::string rootPath) : m_rootPath(std::move(rootPath)) {}

// Returns Compare's verdict, or 2 for the first scan, when there is no tree to compare with. After
// 0 or 1 the folder objects are the same as before. After 2 the old tree is destroyed, and every
// TClipLibFolder pointer taken from it must be fetched again.
int32_t TClipLibrary::Rescan() {
    const std::string root = m_rootPath.empty() ? ClipLibraryFolder() : m_rootPath;
    auto scanned = std::make_unique<TClipLibFolder>();
    scanned->Scan(root, true);
    int32_t result = 2;
    if (m_root)
        result = Compare(*scanned, *m_root);
    if (result == 1)
        MoveClipLists(*scanned, *m_root);
    else if (result == 2)
        m_root = std::move(scanned);
    if (result != 0)
        InlinePreviewCache().DropChanged(m_root.get());
    return result;
}

// Creates the library on first use but does not scan it: the tree is null until the first Rescan.
TClipLibrary& ClipLibrary() {
    auto& slot = LibrarySlot();
    if (!slot)
        slot = std::make_unique<TClipLibrary>();
    return *slot;
}

bool ClipLibraryExists() { return LibrarySlot() != nullptr; }
void FreeClipLibrary() { LibrarySlot().reset(); }

// Tests a folder before its subfolders and accepts the path with or without a trailing slash. The
// result belongs to the tree and lasts only as long as it does.
TClipLibFolder* FindClipLibFolder(TClipLibFolder* start, const std::string& path) {
    if (!start)
        return nullptr;
    if (SamePath(start->Path, WithSlash(path)))
        return start;
    for (size_t i = start->Folders.size(); i-- > 0;)
        if (TClipLibFolder* found = FindClipLibFolder(start->Folders[i].get(), path))
            return found;
    return nullptr;
}

// Modes 0 and 2 match folder names, mode 1 matches clips in every folder, and mode 3 matches clips
// in the listed folder only. Clip names are compared without extension and case, so "arr" finds
// "Arrow.rtf". Matches are appended, and result is not cleared first.
void CollectClipsByPrefix(TClipLibFolder* folder, const std::string& prefix, int32_t mode,
                          const std::string& listedFolder, TClipMatches& result) {
    if (!folder)
        return;
    if (mode == 0 || mode == 2) {
        if (StartsWithAsciiNoCase(folder->Name, prefix))
            result.emplace_back(folder->Path, folder);
    } else if (mode == 1 || (mode == 3 && SamePath(folder->Path, WithSlash(listedFolder)))) {
        for (size_t i = folder->Clips.size(); i-- > 0;)
            if (StartsWithAsciiNoCase(RemoveFileExt(folder->Clips[i].Name), prefix))
                result.emplace_back(folder->Path + folder->Clips[i].Name, folder);
    }
    for (const auto& child : folder->Folders)
        CollectClipsByPrefix(child.get(), prefix, mode, listedFolder, result);
}

// --- Thumbnails -----------------------------------------------------------------------------

int32_t TInlinePreviewCache::IndexOf(const std::string& key) const {
    // Keys are stored in lower case, so the caller has to pass the path through LowerAscii first.
    for (size_t i = 0; i < m_keys.size(); ++i)
        if (m_keys[i] == key)
            return int32_t(i);
    return -1;
}

// The bitmap always comes back as a square of kSize, either from the cache or newly drawn. Only a
// successful drawing is cached; a clip that is too large, missing or unreadable gives a white
// square and is tried again at the next call.
void TInlinePreviewCache::GetThumbnail(const std::string& path, const TClipLibFolder* folder, TBitmap& bitmap) {
    const std::string key = LowerAscii(path);
    if (const int32_t i = IndexOf(key); i >= 0) {
        bitmap = m_thumbs[size_t(i)];
        return;
    }
    // Made white before anything can fail, so that the early returns below leave a blank square
    // and nothing of the caller's old content.
    bitmap = TBitmap(kSize, kSize);
    FillWhite(bitmap);
    TEntry entry;
    try {
        if (IsPictureClip(path)) {
            const uint64_t size = GetFileSizeByName(path);
            if (size == kNoFileSize || size > kMostThumbnailPictureBytes)
                return;
            std::unique_ptr<TBitmap> picture = PictureBitmap(path);
            if (!picture)
                return;
            const int32_t box = IsSymbolsFolder(folder) ? 30 : kSize;
            const TBitmap fitted = FitIntoBox(*picture, box);
            CopyInto(fitted, bitmap, (kSize - fitted.Width()) / 2, (kSize - fitted.Height()) / 2);
            // Packs the picture's own size, not the fitted one, with the width in the low half and
            // the height in the high half. A picture 300 wide and 200 high gives 200 * 65536 + 300
            // = 13107500.
            entry.Size = uint32_t(picture->Width() & 0xFFFF) | uint32_t(picture->Height() & 0xFFFF) << 16;
        } else if (!DrawDocumentThumbnail(path, bitmap)) {
            FillWhite(bitmap);
            return;
        }
    } catch (...) {
        // A damaged clip shows a blank square and is tried again next time.
        bitmap = TBitmap(kSize, kSize);
        FillWhite(bitmap);
        return;
    }
    // DropChanged compares this stamp with the file's later one. The three lists share their
    // index, so they are always extended together.
    entry.Stamp = ClipFileStamp(path);
    m_keys.push_back(key);
    m_entries.push_back(entry);
    m_thumbs.push_back(bitmap);
}

std::string TInlinePreviewCache::GetHint(const std::string& path) const {
    // The text comes from the cached entry, so it is empty until the clip's thumbnail has been
    // drawn. For 300 wide and 200 high it reads "200x300".
    const int32_t i = IndexOf(LowerAscii(path));
    if (i < 0)
        return {};
    const uint32_t size = m_entries[size_t(i)].Size;
    // The height first, as the hint has always read.
    return LastComponent(path) + "\rSize: " + std::to_string(size >> 16) + "x" + std::to_string(size & 0xFFFF) +
           " pixels";
}

// Visits subfolders first, then the folder's own clips, and removes the thumbnails whose file
// stamp has changed, so that GetThumbnail draws them again.
void TInlinePreviewCache::DropChanged(TClipLibFolder* folder) {
    if (!folder)
        return;
    for (const auto& child : folder->Folders)
        DropChanged(child.get());
    for (size_t c = folder->Clips.size(); c-- > 0;) {
        const std::string path = folder->Path + folder->Clips[c].Name;
        // Any change renders the preview pane again.
        if (TClipLibPanel* panel = ClipLibPanel(); panel && panel->PreviewPath == path)
            panel->PreviewPath.clear();
        const int32_t i = IndexOf(LowerAscii(path));
        if (i >= 0 && m_entries[size_t(i)].Stamp != ClipFileStamp(path)) {
            // The same position is erased from all three lists; otherwise later thumbnails would
            // be paired with the wrong keys.
            m_keys.erase(m_keys.begin() + i);
            m_entries.erase(m_entries.begin() + i);
            m_thumbs.erase(m_thumbs.begin() + i);
        }
    }
}

void TInlinePreviewCache::Clear() {
    m_keys.clear();
    m_entries.clear();
    m_thumbs.clear();
}

TInlinePreviewCache& InlinePreviewCache() {
    static TInlinePreviewCache cache;
    return cache;
}

// Milliseconds since the epoch of the file system clock, which need not be that of the system
// clock, so the value serves only for comparing stamps. A time that cannot be read gives 0, which
// differs from an earlier real stamp and so counts as a change.
int64_t ClipFileStamp(const std::string& path) {
    std::error_code ec;
    const auto time = fs::last_write_time(path, ec);
    if (ec)
        return 0;
    return std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
}

std::string ClipDisplayName(const std::string& path) { return RemoveFileExt(LastComponent(path)); }

std::string CurrentClipFile() { return Options().ClipLib.RecentClip; }

// --- Inserting the current clip -------------------------------------------------------------

bool IsInsideClipLibrary(const std::string& path, const char* topFolder) {
    // The top folder is appended directly, so ClipLibraryFolder() has to end in a slash. The slash
    // after the top folder keeps "SymbolsOld" from passing as "Symbols".
    std::string root = ClipLibraryFolder();
    if (topFolder)
        root += std::string(topFolder) + "/";
    // The path must be longer than the root, so the folder itself does not count as inside. This
    // compares text only, ignoring ASCII case, and does not touch the disk.
    return path.size() > root.size() && StartsWithAsciiNoCase(path, root);
}

// Announces the insertion through the dispatcher's flags while it runs, then puts back the flags
// and the cut and paste option on both the normal and the failing way out. Returns whether
// something was inserted.
bool InsertCurrentClip(TDoc& doc) {
    const std::string clip = CurrentClipFile();
    if (clip.empty())
        return false;
    TDocDispatcher* registry = GetDocDispatcher();
    // The whole flag word is saved and later written back, so a flag changed by other code during
    // the insertion does not outlast it.
    uint16_t flagsBefore = registry ? registry->Flags : 0;
    const bool symbols = IsInsideClipLibrary(clip, "Symbols");
    // Read once, so that the dispatcher's flag and KeepFormatting agree even if the key is
    // released during the insertion.
    const bool ctrl = platform::CurrentInputState().Control;
    TOptions& options = Options();
    const bool wiseBefore = options.WiseCutPaste;
    if (registry) {
        registry->Flags |= kDispInsertingClip;
        if (ctrl)
            registry->Flags |= kDispClipCtrlHeld;
        if (symbols)
            registry->Flags |= kDispSymbolClip;
    }
    auto restore = [&] {
        if (registry)
            registry->Flags = flagsBefore;
        options.WiseCutPaste = wiseBefore;
    };
    bool inserted = false;
    try {
        if (IsPictureClip(clip)) {
            inserted = LoadPictureFile(doc, clip, kPictureDetect, kLoadFitAndInsert) != nullptr;
        } else {
            if (symbols)
                options.WiseCutPaste = false;
            TClipInsertion how;
            how.KeepFormatting = ctrl;
            how.KeepFont = symbols;
            inserted = InsertFileIntoDocument(doc, clip, kFormatDetect, &how);
        }
    } catch (...) {
        // The option and flags are shared by the whole program, so they are put back before the
        // exception travels on.
        restore();
        throw;
    }
    restore();
    if (TDocForm* form = TDocForm::Of(doc))
        form->SetFocus();
    return inserted;
}

// Connects the hooks through which commands, file services, pictures and selection reach the
// library. Until it has run, they do not lead to this code.
void InstallClipLibraryServices() {
    TCommandShellServices& commands = CommandShellServices();
    commands.CurrentClipFile = [] { return CurrentClipFile(); };
    commands.ClipChosen = [] {
        const std::string clip = CurrentClipFile();
        // A remembered path is not enough: the file must still exist, as it may have been deleted
        // or moved since.
        return !clip.empty() && GetFileSizeByName(clip) != kNoFileSize;
    };
    // Counts the clips in the current clip's folder as of the last scan. It gives 0 without a
    // library, a tree or a known folder, and checks for existence first so that asking does not
    // create the library.
    commands.ClipCount = [] {
        if (!ClipLibraryExists() || !ClipLibrary().Root())
            return int32_t(0);
        const std::string clip = CurrentClipFile();
        const size_t slash = clip.rfind('/');
        TClipLibFolder* folder =
            slash == std::string::npos ? nullptr : FindClipLibFolder(ClipLibrary().Root(), clip.substr(0, slash + 1));
        return folder ? int32_t(folder->Clips.size()) : int32_t(0);
    };
    commands.InsertClip = [](TDoc& doc) { InsertCurrentClip(doc); };
    commands.RunClipCommand = RunClipCommand;
    FileServices().IsInClipLibraryFolder = [](const std::string& fileName) {
        return IsInsideClipLibrary(fileName, nullptr);
    };
    // Only sets the mark, so it is cheap to call repeatedly and leaves the tree and its pointers
    // untouched.
    FileServices().ClipLibraryChanged = [] {
        if (TMainForm* form = GetMainForm())
            form->ClipLibraryRefreshNeeded = true;
    };
    // True just while InsertCurrentClip is at work, as that sets the flag and restores it
    // afterwards.
    PictureCommandHooks().InsertingClip = [] {
        TDocDispatcher* registry = GetDocDispatcher();
        return registry && (registry->Flags & kDispInsertingClip);
    };
    // Moving the caret or running a command closes the clip popup.
    SelectionServices().HideTypingPopups = [] {
        HideClipPopup();
        HideZovorOderPopupUnlessTyping();
    };
    // Lists each hook assigned above by name, so a hook added there needs its entry here too.
    RecordSeams({"TSelectionServices.HideTypingPopups", "TCommandShellServices.CurrentClipFile", "TCommandShellServices.ClipChosen",
                 "TCommandShellServices.ClipCount", "TCommandShellServices.InsertClip", "TCommandShellServices.RunClipCommand",
                 "TFileServices.IsInClipLibraryFolder", "TFileServices.ClipLibraryChanged",
                 "TPictureCommandHooks.InsertingClip"});
}

// --- Deleting, editing, renaming and copying the current clip -------------------------------

namespace {

void MarkClipLibraryChanged() {
    if (TMainForm* form = GetMainForm())
        form->ClipLibraryRefreshNeeded = true;
}

// The clip after the current one in its folder's list, else the one before.
std::string NeighbourClip(const std::string& clip) {
    // Works on the tree as last scanned. With A, B and C in the folder, B gives C and C gives B; a
    // sole clip or an unknown one gives an empty path.
    if (!ClipLibraryExists() || !ClipLibrary().Root())
        return {};
    const size_t slash = clip.rfind('/');
    if (slash == std::string::npos)
        return {};
    const TClipLibFolder* folder = FindClipLibFolder(ClipLibrary().Root(), clip.substr(0, slash + 1));
    if (!folder)
        return {};
    const std::string name = clip.substr(slash + 1);
    for (size_t i = 0; i < folder->Clips.size(); ++i) {
        if (folder->Clips[i].Name != name)
            continue;
        if (i + 1 < folder->Clips.size())
            return folder->Path + folder->Clips[i + 1].Name;
        return i > 0 ? folder->Path + folder->Clips[i - 1].Name : std::string();
    }
    return {};
}

void DeleteCurrentClip() {
    const std::string clip = CurrentClipFile();
    if (clip.empty())
        return;
    if (ShowOptionalMessage("Are you sure that you want to delete the \"" + ClipDisplayName(clip) + "\" clip?",
                            kMsgConfirm, 22) != kResultYes)
        return;
    // Found while the tree still lists the clip. After a rescan its place among the others would
    // be lost.
    const std::string next = NeighbourClip(clip);
    // The file goes to the trash and is not erased. If that fails, the current clip and the tree
    // stay as they are.
    if (!platform::MoveToTrash(clip)) {
        ShowMessageBox("Unable to delete clip \"" + clip + "\". It is locked by Quillane or by another application.",
                       kMsgInformation, kButtonsOK);
        return;
    }
    Options().ClipLib.RecentClip = next;
    MarkClipLibraryChanged();
}

void EditCurrentClip() {
    const std::string clip = CurrentClipFile();
    TDocDispatcher* registry = GetDocDispatcher();
    if (clip.empty() || !registry)
        return;
    // A clip that is already open is brought forward, so it is not opened twice. Otherwise
    // documents open in this program and pictures in the desktop's own application.
    if (registry->ActivateDocument(clip))
        return;
    if (!IsPictureClip(clip)) {
        registry->OpenPath(clip);
        return;
    }
    if (platform::OpenWithDesktop("file://" + clip) != platform::TDesktopOpenResult::Opened)
        ShowMessageBox("Unable to launch editor for clip \"" + ClipDisplayName(clip) + "\".", kMsgInformation,
                       kButtonsOK);
}

void RenameCurrentClip() {
    const std::string clip = CurrentClipFile();
    if (clip.empty())
        return;
    std::string name = ClipDisplayName(clip);
    // A clip's name is a file name within its folder.
    auto valid = [](const std::string& text) {
        return !text.empty() && text.find('/') == std::string::npos && text != "." && text != "..";
    };
    // Cancelling and confirming the unchanged name both end here without touching the file.
    if (!InputString(name, "Rename Clip", valid) || name == ClipDisplayName(clip))
        return;
    const fs::path from(clip);
    // The user edits the name without its extension, which is added back so that the clip keeps
    // its type: "Logo" for /lib/Images/old.png becomes /lib/Images/Logo.png.
    const fs::path to = from.parent_path() / (name + from.extension().string());
    std::error_code ec;
    // An existing clip of that name is never overwritten.
    if (fs::exists(to, ec))
        return;
    fs::rename(from, to, ec);
    if (ec) {
        ShowMessageBox("Unable to rename clip \"" + ClipDisplayName(clip) +
                           "\". It is locked by Quillane or by another application.",
                       kMsgInformation, kButtonsOK);
        return;
    }
    // The current clip follows the file to its new name; the old path would no longer lead to
    // anything.
    Options().ClipLib.RecentClip = to.string();
    MarkClipLibraryChanged();
}

// Loads the clip into a temporary document, selects its content and runs the command on that
// document in place of the active one. The early returns come before the plain clip state is set,
// so they have nothing to undo.
void CopyCurrentClip() {
    const std::string clip = CurrentClipFile();
    if (clip.empty())
        return;
    TCommandManager& manager = CommandManager();
    auto doc = std::make_unique<TDoc>();
    if (IsPictureClip(clip)) {
        InitNewDocument(*doc);
        if (!LoadPictureFile(*doc, clip, kPictureDetect, kLoadFitAndInsert))
            return;
        doc->SelectAll();
        manager.SetState(kCmdStatePlainClip, true);
    } else {
        TDocOpeningOptions options;
        options.FileName = clip;
        options.Format = kFormatDetect;
        if (!OpenDocument(*doc, options))
            return;
        // The whole text, without the document's final paragraph mark.
        const int32_t last = doc->ParCount() - 1;
        // With 12 characters in the last paragraph the selection ends at 11. The lower bound of 0
        // covers an empty paragraph, where the subtraction would give -1.
        doc->SetSelection(0, 0, TDoc::kSelReplace, std::max(0, doc->Par(last).CharCount() - 1), last);
        if (doc->DocFormat > kFormatWrite)
            manager.SetState(kCmdStatePlainClip, true);
    }
    // The temporary document is destroyed when this function ends, so the manager's earlier
    // pointer must be back in place by then, after an exception as well.
    TDoc* const saved = manager.CommandDocument;
    manager.CommandDocument = doc.get();
    try {
        manager.ExecuteCommand(3340);
    } catch (...) {
        manager.CommandDocument = saved;
        manager.SetState(kCmdStatePlainClip, false);
        throw;
    }
    manager.CommandDocument = saved;
    manager.SetState(kCmdStatePlainClip, false);
    if (TDoc* active = manager.ActiveDoc())
        if (TDocForm* form = TDocForm::Of(*active))
            form->SetFocus();
}

} // namespace

// Maps the command numbers to the functions above. An unknown number is ignored without a message.
void RunClipCommand(int32_t id) {
    switch (id) {
    case 5205: DeleteCurrentClip(); break;
    case 5210: EditCurrentClip(); break;
    case 5212: RenameCurrentClip(); break;
    case 5213: CopyCurrentClip(); break;
    default: break;
    }
}
