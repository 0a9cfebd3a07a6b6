/*
 * Runs the clip library panel: a folder tree, the clips of the selected folder as a list or a
 * thumbnail grid, and a preview pane. A change in the tree refills the list, and a change in the
 * list goes through SelectionChanged, which stores the clip's path in Options().ClipLib.RecentClip
 * and redraws the preview if it is out of date. The list holds the current index in both views;
 * the grid merely paints it and sets it on a click. Active is switched off while code fills or
 * selects in the controls, so that their handlers do not treat this as user input.
 * RefreshFromLibrary brings the panel in line with the library after a rescan.
 */
#include "shell/ClipLibPanel.h"

#include "commands/CommandManager.h"
#include "commands/Toolbars.h"
#include "files/FormatCodes.h"
#include "foundation/dialogs/FilePreview.h"
#include "foundation/drawing/Colors.h"
#include "foundation/pictures/Resample.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/sound/Sounds.h"
#include "foundation/system/Files.h"
#include "foundation/system/Resources.h"
#include "foundation/text/TextUtils.h"
#include "platform/Clock.h"
#include "platform/ControlDrag.h"
#include "platform/DeviceContext.h"
#include "platform/DocViewWindow.h"
#include "platform/FontEngine.h"
#include "platform/Image.h"
#include "platform/ImageList.h"
#include "platform/Keyboard.h"
#include "platform/Menus.h"
#include "shell/ClipLibrary.h"
#include "shell/ClipboardManager.h"
#include "shell/DocDispatcher.h"
#include "shell/DocPreviewer.h"
#include "shell/MainForm.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <cmath>

namespace {

constexpr int32_t kCmdInsertClip = 5200;
constexpr int32_t kCmdDeleteClip = 5205;
constexpr int32_t kEventDragStart = 10000;
constexpr int32_t kDragThreshold = 2;
// The picture of the preview buttons.
constexpr uint16_t kVkDelete = 46;
constexpr const char* kNoClips = "(No clips in this folder)";
constexpr const char* kNone = "(None)";

// Not owned here: SetClipLibPanel stores it, and the panel's destructor clears it if it still
// points to that panel.
TClipLibPanel* g_panel = nullptr;
// Pixel positions within a list row, shared by DrawClipItem and ClipListHint so that a hint
// appears for the names that get shortened.
constexpr int32_t kIconLeft = 3, kNameLeft = 22, kScrollBarWidth = 16;

platform::TFontRef ListFont() {
    platform::TFontRequest request;
    request.FaceName = "Arial";
    request.Height = -12;
    return platform::MakeFont(request);
}

platform::TFontSpec ArialFont(bool bold) {
    platform::TFontSpec font;
    font.Name = "Arial";
    font.Height = -12;
    font.Style = bold ? 1 : 0;
    return font;
}

// Keeps the closing slash, as folder paths here are joined directly with clip names: "/a/b/c.txt"
// gives "/a/b/", and a path without a slash gives an empty string.
std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Pixels are three bytes with the low byte of rgb first, so 0x112233 is stored as 33, 22, 11.
void FillBitmap(TBitmap& bitmap, uint32_t rgb) {
    for (int32_t y = 0; y < bitmap.Height(); ++y) {
        uint8_t* row = bitmap.ScanLine(y);
        for (int32_t x = 0; x < bitmap.Width(); ++x) {
            row[3 * x] = uint8_t(rgb);
            row[3 * x + 1] = uint8_t(rgb >> 8);
            row[3 * x + 2] = uint8_t(rgb >> 16);
        }
    }
}

// Pixels that fall outside the target are skipped one by one, so left and top may be negative and
// the source may be larger than the target.
void CopyInto(const TBitmap& from, TBitmap& to, int32_t left, int32_t top) {
    for (int32_t y = 0; y < from.Height(); ++y) {
        if (top + y < 0 || top + y >= to.Height())
            continue;
        for (int32_t x = 0; x < from.Width(); ++x) {
            if (left + x < 0 || left + x >= to.Width())
                continue;
            std::copy_n(from.ScanLine(y) + 3 * x, 3, to.ScanLine(top + y) + 3 * (left + x));
        }
    }
}

// The palette colour has its first and third bytes the other way round from what FillBitmap
// expects, so they are swapped: 0x112233 becomes 0x332211. Without a colour manager the page is
// white.
uint32_t PageColorRgb() {
    TColorManager* colors = ColorManager();
    const uint32_t c = colors ? uint32_t(colors->CurrentPalette().Color(kSchemePageBackground)) & 0xFFFFFF : 0xFFFFFF;
    return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
}

// A document clip's first page, cropped to its content, or false.
bool RenderDocumentPage(const std::string& path, TBitmap& cropped, int32_t& placement) {
    TDocPreviewer previewer;
    if (!previewer.Open(path, kFormatDetect))
        return false;
    TDocDispatcher* registry = GetDocDispatcher();
    // The dispatcher is shared, so its flags are saved, the preview flag is set just for the
    // painting, and the old value is put back.
    const uint16_t before = registry ? registry->Flags : 0;
    if (registry)
        registry->Flags |= kDispPaintingPreview;
    TBitmap painted;
    previewer.PaintToBitmap(painted);
    if (registry)
        registry->Flags = before;
    // The page may reach past the painted bitmap, so its size is limited to what was painted: 200
    // pixels painted with the page starting at 20 leave at most 180, even for a page 190 wide.
    const int32_t w = std::min(previewer.PageWidth, painted.Width() - std::max(0, previewer.PageLeft));
    const int32_t h = std::min(previewer.PageHeight, painted.Height() - std::max(0, previewer.PageTop));
    if (w <= 0 || h <= 0)
        return false;
    TBitmap page(w, h);
    for (int32_t y = 0; y < h; ++y)
        std::copy_n(painted.ScanLine(previewer.PageTop + y) + 3 * previewer.PageLeft, 3 * w, page.ScanLine(y));
    // CropToContent also reports where the content stood on the page; RefreshPreview uses that to
    // place the cropped piece again.
    cropped = CropToContent(page, PageColorRgb(), placement);
    return true;
}

} // namespace

// Builds the controls and ties their events to the methods below. Most handlers that change state
// return at once unless Active is set, and it is set on the last line, when all the controls they
// touch exist.
TClipLibPanel::TClipLibPanel(platform::TComponent* owner) : platform::TPanel(owner) {
    FoldersLabel = new platform::TLabel(this);
    FoldersLabel->SetParent(this);
    FoldersLabel->SetCaption("Clip folders:");
    FolderTree = new platform::TTreeView(this);
    FolderTree->SetParent(this);
    FolderTree->SetShowLines(false);
    FolderTree->OnChange = [this](platform::TComponent*) { TreeChanged(); };
    ClipsLabel = new platform::TLabel(this);
    ClipsLabel->SetParent(this);
    ClipsLabel->SetCaption("Clips:");
    ThumbnailsBox = new platform::TCheckBox(this);
    ThumbnailsBox->SetParent(this);
    ThumbnailsBox->SetText("Thumbnails");
    ThumbnailsBox->SetChecked(Options().ClipLib.Thumbnails);
    ThumbnailsBox->OnClick = [this](platform::TComponent*) {
        if (!Active)
            return;
        Options().ClipLib.Thumbnails = ThumbnailsBox->Checked();
        // Refilling may lose the selection, so the index is kept and put back. The layout follows
        // because the thumbnail option can hide the preview pane in a Symbols folder.
        const int index = ClipList->ItemIndex();
        FillList();
        ClipList->SetItemIndex(index);
        Layout(m_width, m_height);
    };
    ClipList = new platform::TListBox(this);
    ClipList->SetParent(this);
    // The main window's refresh shows this page again: it is asked for, not run.
    ClipList->OnClick = [this](platform::TComponent*) {
        if (!Active)
            return;
        SelectionChanged();
        if (TMainForm* main = GetMainForm())
            main->InvalidateUI();
    };
    ClipList->OnDblClick = [this](platform::TComponent*) {
        if (Active && !m_listEmpty)
            CommandManager().ExecuteCommand(kCmdInsertClip);
    };
    ClipList->OnDrawItem = [this](platform::TListBox&, platform::TImage& cell, int index, bool selected) {
        DrawClipItem(cell, index, selected);
    };
    ClipList->OnHint = [this](platform::TListBox&, int x, int y) { return ClipListHint(x, y); };
    ClipList->DragSource = true;
    ClipList->OnMouseDown = [this](platform::TListBox&, int x, int y) { ClipMouseDown(x, y); };
    ClipList->OnMouseMove = [this](platform::TListBox&, int x, int y) { ClipMouseMove(*ClipList, x, y); };
    // The key comes by reference; setting it to 0 leaves no Delete for whatever handles the key
    // after this.
    ClipList->OnKeyDown = [](platform::TComponent*, uint16_t& key, platform::TShiftState) {
        if (key == kVkDelete) {
            CommandManager().ExecuteCommand(kCmdDeleteClip);
            key = 0;
        }
    };
    ThumbGrid = new platform::TPaintBox(this);
    ThumbGrid->SetParent(this);
    ThumbGrid->SetVisible(false);
    ThumbGrid->OnPaint = [this](platform::TPaintBox&, platform::TDeviceContext& dc) { PaintThumbs(dc); };
    // The click selects the thumbnail first and the drag is armed second: a drag carries the
    // list's current clip, which must already be the pressed one.
    ThumbGrid->OnMouseDown = [this](platform::TPaintBox&, int x, int y) {
        ThumbClicked(x, y);
        ClipMouseDown(x, y);
    };
    ThumbGrid->OnMouseMove = [this](platform::TPaintBox&, int x, int y) { ClipMouseMove(*ThumbGrid, x, y); };
    ThumbGrid->OnMouseUp = [this](platform::TPaintBox&, int, int) { m_dragArmed = false; };
    ThumbGrid->OnHint = [this](platform::TPaintBox&, int x, int y) { return ThumbHint(x, y); };
    // One wheel step of 120 moves one row, and smaller movements round to none. Only the upper end
    // is limited here; PaintThumbs limits the lower one, where the row count is known.
    ThumbGrid->OnMouseWheel = [this](platform::TPaintBox&, int delta, platform::TShiftState) {
        m_gridTopRow = std::max(0, m_gridTopRow - delta / 120);
        ThumbGrid->Invalidate();
    };
    PreviewPanel = new platform::TPanel(this);
    PreviewPanel->SetParent(this);
    ShowPreviewBox = new platform::TCheckBox(PreviewPanel);
    ShowPreviewBox->SetParent(PreviewPanel);
    ShowPreviewBox->SetText("Show preview");
    ShowPreviewBox->SetChecked(Options().ClipLib.Preview);
    ShowPreviewBox->OnClick = [this](platform::TComponent*) {
        if (!Active)
            return;
        Options().ClipLib.Preview = ShowPreviewBox->Checked();
        // The order matters: the pane is marked out of date, Layout gives the picture area its
        // size, and RefreshPreview then draws at that size.
        PreviewStale = true;
        Layout(m_width, m_height);
        RefreshPreview();
    };
    PreviewButton = new platform::TSpeedButton(PreviewPanel);
    PreviewButton->SetParent(PreviewPanel);
    PreviewButton->SetHint("Preview");
    if (const platform::TImage* glyph = PreviewGlyph())
        PreviewButton->SetGlyph(*glyph);
    else
        PreviewButton->SetCaption("...");
    PreviewButton->OnClick = [this](platform::TComponent*) { ShowLargePreview(); };
    PreviewImage = new platform::TPaintBox(PreviewPanel);
    PreviewImage->SetParent(PreviewPanel);
    PreviewImage->OnPaint = [this](platform::TPaintBox& box, platform::TDeviceContext& dc) {
        if (Preview.Empty())
            return;
        // Drawn unscaled from the top left corner, so of a preview larger than the box only the
        // upper left part shows.
        const platform::TImage image = Preview.ToImage();
        dc.DrawImage(0, 0, image, {0, 0, std::min(image.Width(), box.Width()), std::min(image.Height(), box.Height())},
                     platform::TRop::SrcCopy);
    };
    for (platform::TControl* c : std::initializer_list<platform::TControl*>{
             FolderTree, ThumbnailsBox, ClipList, ShowPreviewBox, PreviewButton})
        c->SetFont(ArialFont(false));
    FoldersLabel->SetFont(ArialFont(true));
    ClipsLabel->SetFont(ArialFont(true));
    Active = true;
}

// The pointer refers to a static image and stays valid until the program ends. It is null when the
// resource is missing or gives an empty image, and since the first result is kept, it then stays
// null.
const platform::TImage* TClipLibPanel::PreviewGlyph() {
    // Decoded once: the popup repaints it on every keystroke.
    static const platform::TImage glyph = [] {
        const TResourceBlock block = LoadResourceData("PREVSMALL", "BITMAP");
        return block.Data ? platform::DecodePngImage(block.Data, block.Size) : platform::TImage();
    }();
    return glyph.Width() > 0 ? &glyph : nullptr;
}

TClipLibPanel::~TClipLibPanel() {
    if (g_panel == this)
        g_panel = nullptr;
}

// Null when nothing is selected, when there is no library, or when the tree no longer matches it.
// Callers must expect null, above all between a rescan and the next FillTree.
TClipLibFolder* TClipLibPanel::GetSelectedFolder() const {
    const platform::TTreeView::TNodeId node = FolderTree->Selected();
    if (!node || !ClipLibraryExists())
        return nullptr;
    // Looked up in the library's current tree: a rescan may have replaced
    // the nodes the tree items were made from.
    std::function<TClipLibFolder*(TClipLibFolder*)> find = [&](TClipLibFolder* folder) -> TClipLibFolder* {
        if (!folder)
            return nullptr;
        // Both directions of the link must agree: the folder names the tree item, and the item
        // holds the folder's address. That address is only compared, never followed, so it may
        // belong to a folder that no longer exists.
        if (folder->Node == reinterpret_cast<void*>(intptr_t(node)) &&
            FolderTree->NodeData(node) == reinterpret_cast<intptr_t>(folder))
            return folder;
        for (const auto& child : folder->Folders)
            if (TClipLibFolder* found = find(child.get()))
                return found;
        return nullptr;
    };
    return find(ClipLibrary().Root());
}

// Selects without running the work of TreeChanged, which returns early while Active is off.
// RecentClip therefore keeps its value, which RefreshFromLibrary still needs afterwards. A null
// folder, or one without a tree item, leaves the selection as it is.
void TClipLibPanel::SelectFolder(const TClipLibFolder* folder) {
    if (folder && folder->Node) {
        const bool active = Active;
        Active = false;
        FolderTree->SetSelected(platform::TTreeView::TNodeId(reinterpret_cast<intptr_t>(folder->Node)));
        Active = active;
    }
}

// Rebuilds the tree and both halves of the link that GetSelectedFolder checks: the item gets the
// folder's address and the folder gets the item. It has to run again whenever a rescan has
// replaced the folders.
void TClipLibPanel::FillTree() {
    // The earlier value is saved rather than assuming true, so that a nested call does not switch
    // the handlers on too soon.
    const bool active = Active;
    Active = false;
    FolderTree->Clear();
    std::function<void(TClipLibFolder&, platform::TTreeView::TNodeId)> add = [&](TClipLibFolder& folder,
                                                                                platform::TTreeView::TNodeId parent) {
        const auto node = FolderTree->AddNode(parent, Utf8ToWide(folder.Name), reinterpret_cast<intptr_t>(&folder));
        folder.Node = reinterpret_cast<void*>(intptr_t(node));
        for (const auto& child : folder.Folders)
            add(*child, node);
    };
    if (TClipLibFolder* root = ClipLibraryExists() ? ClipLibrary().Root() : nullptr)
        add(*root, 0);
    FolderTree->FullExpand();
    Active = active;
}

// Fills the list for the selected folder and chooses between list and grid. The list is filled
// even when the grid shows, because the grid's selection lives there. It does not call
// SelectionChanged; callers do that once they have set the index.
void TClipLibPanel::FillList() {
    const bool active = Active;
    Active = false;
    TClipLibFolder* folder = GetSelectedFolder();
    // Thumbnails are offered just for Images and Symbols folders that have clips; elsewhere the
    // box is hidden and the option has no effect, though its value is kept.
    const bool pictures = folder && folder->HasClips() && (IsImagesFolder(folder) || IsSymbolsFolder(folder));
    ThumbnailsBox->SetVisible(pictures);
    ThumbnailMode = Options().ClipLib.Thumbnails && pictures;
    ClipList->SetItemHeight(ThumbnailMode ? (IsImagesFolder(folder) ? 42 : 34) : 17);
    std::vector<platform::TListItem> items;
    if (folder)
        for (const TClipEntry& clip : folder->Clips)
            items.push_back({Utf8ToWide(RemoveFileExt(clip.Name)), 0});
    // An empty folder gets one row with a notice, so the item count cannot tell whether there are
    // clips. Code that maps a row to a clip has to check m_listEmpty first.
    m_listEmpty = items.empty();
    if (m_listEmpty)
        items.push_back({Utf8ToWide(kNoClips), 0});
    // With an unchanged number of rows the selected index is carried over. It is a position, not a
    // name, so it may now stand for a different clip.
    if (ClipList->ItemCount() == int(items.size()) && !m_listEmpty) {
        const int index = ClipList->ItemIndex();
        ClipList->SetItems(items);
        ClipList->SetItemIndex(index);
    } else {
        ClipList->SetItems(items);
    }
    ClipList->SetEnabled(!m_listEmpty);
    ClipList->SetVisible(!ThumbnailMode);
    ThumbGrid->SetVisible(ThumbnailMode);
    m_gridTopRow = 0;
    ThumbGrid->Invalidate();
    // Remembered so that TreeChanged can ignore a change event for the folder already listed.
    ListedFolder = folder ? folder->Path : std::string();
    Active = active;
}

// Handles the user's choice of another folder: refill, take the first clip as current, then pass
// that on. The index must be set before SelectionChanged, which reads it.
void TClipLibPanel::TreeChanged() {
    TClipLibFolder* folder = GetSelectedFolder();
    if (!Active || !folder || folder->Path == ListedFolder)
        return;
    FillList();
    if (folder->HasClips())
        ClipList->SetItemIndex(0);
    SelectionChanged();
    if (TMainForm* main = GetMainForm())
        main->InvalidateUI();
    ListedFolder = folder->Path;
    Layout(m_width, m_height);
}

// Makes the list's current row the recent clip, or stores an empty path when there is none.
// Commands and the preview work from that option, so this must follow each change of the index.
void TClipLibPanel::SelectionChanged() {
    TClipLibFolder* folder = GetSelectedFolder();
    const int index = ClipList->ItemIndex();
    std::string clip;
    if (folder && !m_listEmpty && index >= 0 && size_t(index) < folder->Clips.size())
        clip = folder->Path + folder->Clips[size_t(index)].Name;
    Options().ClipLib.RecentClip = clip;
    // PreviewPath changes only when RefreshPreview really draws. While the preview is switched off
    // it keeps the older path, so a newly chosen clip is marked out of date again here.
    if (clip != PreviewPath)
        PreviewStale = true;
    ShowPreviewBox->SetText("Preview");
    PreviewButton->SetVisible(folder && folder->HasClips());
    // Layout comes before the redraw because the folder decides whether the pane shows, and the
    // picture is made at the pane's size.
    Layout(m_width, m_height);
    if (PreviewStale)
        RefreshPreview();
}

// The height of a grid row, matching the item heights FillList uses in thumbnail mode.
int32_t TClipLibPanel::ThumbCell() const { return IsSymbolsFolder(GetSelectedFolder()) ? 34 : 42; }

int32_t TClipLibPanel::ThumbColumns() const {
    // 50 pixels a column in an Images folder, 35 in a Symbols folder.
    const double per = IsSymbolsFolder(GetSelectedFolder()) ? 0.02857142857142857 : 0.02;
    // Rounded to the nearest count and at least 1: a width of 210 gives 4 columns for Images (4.2)
    // and 6 for Symbols.
    return std::max(1, int32_t(std::lround(ThumbGrid->Width() * per)));
}

// Gives the clip index under a point in the grid, or -1 for a point outside or past the last clip.
// With a width of 200, 4 columns, 42-pixel rows and top row 1, the point (120, 50) lies in column
// 2 of the second visible row: (1 + 1) * 4 + 2 = 10.
int32_t TClipLibPanel::ThumbAt(int32_t x, int32_t y) const {
    TClipLibFolder* folder = GetSelectedFolder();
    if (!folder || x < 0 || y < 0 || x >= ThumbGrid->Width())
        return -1;
    const int32_t columns = ThumbColumns();
    const int32_t column = std::min(columns - 1, x * columns / std::max(1, ThumbGrid->Width()));
    const int32_t index = (m_gridTopRow + y / ThumbCell()) * columns + column;
    return index < int32_t(folder->Clips.size()) ? index : -1;
}

void TClipLibPanel::PaintThumbs(platform::TDeviceContext& dc) {
    TClipLibFolder* folder = GetSelectedFolder();
    if (!folder || !ThumbnailMode)
        return;
    const int32_t columns = ThumbColumns();
    const int32_t cellW = std::max(1, ThumbGrid->Width() / columns), cellH = ThumbCell();
    // Rounded up, so 9 clips in 4 columns make 3 rows. The top row is then held between 0 and the
    // last row, which corrects wheel scrolling past the end and a folder or width that now gives
    // fewer rows.
    const int32_t rows = (int32_t(folder->Clips.size()) + columns - 1) / columns;
    m_gridTopRow = std::clamp(m_gridTopRow, 0, std::max(0, rows - 1));
    for (int32_t i = m_gridTopRow * columns; i < int32_t(folder->Clips.size()); ++i) {
        const int32_t row = i / columns - m_gridTopRow, column = i % columns;
        const platform::TRect r{column * cellW, row * cellH, (column + 1) * cellW, (row + 1) * cellH};
        // Rows are painted downwards, so the first one below the visible area ends the work and no
        // thumbnails are fetched for the rest.
        if (r.Top >= ThumbGrid->Height())
            break;
        TBitmap thumb;
        InlinePreviewCache().GetThumbnail(folder->Path + folder->Clips[size_t(i)].Name, folder, thumb);
        const platform::TImage image = thumb.ToImage();
        // Centred, clipped to the cell less 2 pixels each side.
        const int32_t w = std::min(image.Width(), r.Width() - 4), h = std::min(image.Height(), r.Height() - 4);
        // A picture too large for the cell loses equal parts on both sides: 60 pixels in a
        // 50-pixel cell show 46, starting at 7.
        const int32_t sx = (image.Width() - w) / 2, sy = (image.Height() - h) / 2;
        dc.DrawImage(r.Left + (r.Width() - w) / 2, r.Top + (r.Height() - h) / 2, image, {sx, sy, sx + w, sy + h},
                     platform::TRop::SrcCopy);
        // The list is hidden in this mode but still holds the current index, so the frame is taken
        // from it.
        if (i == ClipList->ItemIndex()) {
            dc.SetPen({platform::TPenStyle::Solid, 1, 0});
            dc.SetBrush({platform::TBrushStyle::Null});
            dc.Rectangle({r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1});
        }
    }
}

void TClipLibPanel::ThumbClicked(int32_t x, int32_t y) {
    const int32_t index = ThumbAt(x, y);
    if (!Active || index < 0)
        return;
    const uint64_t now = platform::TickCount();
    // A double click is worked out here from the time between two presses, and both must hit the
    // same clip. Two quick clicks on neighbouring thumbnails only move the selection.
    const bool twice = index == m_lastClickItem && now - m_lastClick <= uint64_t(platform::DoubleClickTime());
    m_lastClick = now;
    m_lastClickItem = index;
    ClipList->SetItemIndex(index);
    SelectionChanged();
    ThumbGrid->Invalidate();
    if (TMainForm* main = GetMainForm())
        main->InvalidateUI();
    // The insert command runs last, when RecentClip already names the clicked clip.
    if (twice)
        CommandManager().ExecuteCommand(kCmdInsertClip);
}

void TClipLibPanel::DrawClipItem(platform::TImage& cell, int index, bool selected) {
    std::unique_ptr<platform::TMemoryDC> dc = platform::CreateMemoryDC(&cell);
    const platform::TFontRef font = ListFont();
    const int32_t textHeight = font->Metrics().Ascent + font->Metrics().Descent;
    const int32_t textTop = (cell.Height() - textHeight) / 2;
    dc->SelectFont(font);
    dc->SetBkMode(platform::TBkMode::Transparent);
    const platform::TMenuColors colors = platform::MenuColors();
    const std::u16string text = ClipList->ItemText(index);
    TClipLibFolder* folder = GetSelectedFolder();
    // Covers the notice row of an empty folder and any row without a matching clip. Both are drawn
    // grey and without an icon, and the clip vector is not touched.
    if (m_listEmpty || !folder || index < 0 || size_t(index) >= folder->Clips.size()) {
        dc->SetTextColor(platform::Rgb(128, 128, 128));
        dc->ExtTextOut(kIconLeft, textTop, text);
        return;
    }
    const platform::TImage& icon = Icons.GetIcon(folder->Path + folder->Clips[size_t(index)].Name);
    // Over the cell by alpha: the desktop's icons have clear corners.
    if (!icon.IsNull())
        platform::BlendOver(cell, icon, kIconLeft, (cell.Height() - TClipIconCache::kSize) / 2);
    std::u16string shown = text;
    const int32_t room = cell.Width() - kNameLeft;
    // Characters are dropped from the end until the rest fits together with the dots, so the dots
    // themselves are part of each measurement.
    if (font->TextWidth(shown) > room) {
        while (!shown.empty() && font->TextWidth(shown + u"...") > room)
            shown.pop_back();
        shown += u"...";
    }
    dc->SetTextColor(selected ? colors.HighlightText : colors.WindowText);
    dc->ExtTextOut(kNameLeft, textTop, shown);
}

// Only notes where the button went down. ClipMouseMove decides later whether this becomes a drag.
void TClipLibPanel::ClipMouseDown(int32_t x, int32_t y) {
    m_downX = x;
    m_downY = y;
    m_dragArmed = true;
}

// Serves the list and the grid alike; source is the control the drag starts from. Another button,
// a modifier key or a released left button disarms the drag until the next press.
void TClipLibPanel::ClipMouseMove(platform::TControl& source, int32_t x, int32_t y) {
    if (!m_dragArmed)
        return;
    const platform::TInputState keys = platform::CurrentInputState();
    if (!keys.LeftButton || keys.RightButton || keys.Shift || keys.Control || keys.Alt) {
        m_dragArmed = false;
        return;
    }
    // A small shake of a click is no drag.
    if (std::abs(x - m_downX) <= kDragThreshold && std::abs(y - m_downY) <= kDragThreshold)
        return;
    // Disarmed before anything else happens, so further mouse moves cannot start a second drag
    // from the same press.
    m_dragArmed = false;
    if (!Options().DragDrop || m_listEmpty || !Active)
        return;
    // The drop target inserts the current clip, so the pressed one becomes current first.
    SelectionChanged();
    if (TMainForm* main = GetMainForm())
        main->UpdateUI();
    PlayEvent(kEventDragStart);
    platform::StartMarkerDrag(source, {mime::ClipLib()});
}

// Gives the full name only when the row cannot show it whole. With a client width of 200 and a
// scroll bar, 180 pixels remain: a name 160 wide needs 160 + 22 = 182 and gets a hint, while
// without the bar it would fit.
std::u16string TClipLibPanel::ClipListHint(int x, int y) {
    const int index = ClipList->ItemAt(x, y);
    if (m_listEmpty || index < 0)
        return {};
    const std::u16string text = ClipList->ItemText(index);
    const int32_t room = ClipList->ClientWidth() - 4 - (ClipList->HasVerticalScrollBar() ? kScrollBarWidth : 0);
    return ListFont()->TextWidth(text) + kNameLeft > room ? text : std::u16string();
}

// Picture clips get the text kept by the preview cache, other clips just their name without the
// extension. ThumbAt has already checked the index against the folder's clips.
std::u16string TClipLibPanel::ThumbHint(int x, int y) {
    TClipLibFolder* folder = GetSelectedFolder();
    const int32_t index = ThumbAt(x, y);
    if (!folder || index < 0)
        return {};
    const std::string& name = folder->Clips[size_t(index)].Name;
    const std::string path = folder->Path + name;
    if (!IsPictureClip(path))
        return Utf8ToWide(RemoveFileExt(name));
    std::string hint = InlinePreviewCache().GetHint(path);
    // The hint window breaks lines at line feeds.
    std::replace(hint.begin(), hint.end(), '\r', '\n');
    return Utf8ToWide(hint);
}

// Places all controls from the top down and keeps the size, so other methods can repeat the layout
// after a change of folder or option. At a height of 500 with the preview on, the tree gets 130
// and 331 remain; the pane and its gap take 122, so the list runs from 167 to 376 and the pane
// starts at 379.
void TClipLibPanel::Layout(int32_t width, int32_t height) {
    m_width = width;
    m_height = height;
    if (width <= 0 || height <= 0)
        return;
    FoldersLabel->SetBounds(2, 0, width - 4, 16);
    const int32_t treeHeight = height * 26 / 100;
    FolderTree->SetBounds(2, 17, width - 4, treeHeight);
    int32_t rest = height - 39 - treeHeight;
    TClipLibFolder* folder = GetSelectedFolder();
    const bool hasItems = FolderTree->NodeCount() > 0;
    // The pane gives way when fewer than 190 pixels remain, when the chosen folder has no clips,
    // and when a Symbols folder is shown with the thumbnail option on. The list then takes its
    // space.
    const bool shown = !(rest < 190 || (hasItems && folder && !folder->HasClips()) ||
                         (hasItems && Options().ClipLib.Thumbnails && IsSymbolsFolder(folder)));
    const int32_t pane = Options().ClipLib.Preview ? 117 : 21;
    if (shown)
        rest -= pane + 5;
    const int32_t listTop = 17 + treeHeight + 20;
    ClipList->SetBounds(2, listTop, width - 4, std::max(0, rest));
    ThumbGrid->SetBounds(2, listTop, width - 4, std::max(0, rest));
    ClipsLabel->SetBounds(2, listTop - 17, width / 2, 16);
    const int32_t boxWidth = 90;
    ThumbnailsBox->SetBounds(width - boxWidth - 2, listTop - 17, boxWidth, 16);
    PreviewPanel->SetBounds(2, listTop + std::max(0, rest) + 3, width - 4, pane);
    PreviewPanel->SetVisible(shown);
    ShowPreviewBox->SetBounds(0, 1, width - 30, 16);
    PreviewButton->SetBounds(width - 4 - 18, 0, 18, 18);
    // The picture area keeps its 97-pixel height even while hidden, so RefreshPreview has a size
    // to draw at when ShowLargePreview calls it with the pane switched off.
    PreviewImage->SetBounds(0, 20, width - 4, 117 - 20);
    PreviewImage->SetVisible(Options().ClipLib.Preview);
}

// Redraws the preview of the recent clip in one of three ways: a picture scaled to fit, a cached
// thumbnail, or the first page of a document. If none succeeds, "(None)" is drawn instead. With
// the preview off it returns early and leaves PreviewPath and PreviewShown as they were.
void TClipLibPanel::RefreshPreview() {
    PreviewStale = false;
    const int32_t w = std::max(1, PreviewImage->Width()), h = std::max(1, PreviewImage->Height());
    if (!Options().ClipLib.Preview || PreviewImage->Height() <= 0)
        return;
    PreviewPath = Options().ClipLib.RecentClip;
    const std::string& path = PreviewPath;
    TClipLibFolder* folder =
        ClipLibraryExists() ? FindClipLibFolder(ClipLibrary().Root(), FolderOf(path)) : nullptr;
    const uint32_t window = 0xFFFFFF;
    bool rendered = false;
    try {
        if (path.empty()) {
        } else if (IsPictureClip(path)) {
            if (std::unique_ptr<TBitmap> picture = LoadClipPicture(path)) {
                Preview = TBitmap(w, h);
                FillBitmap(Preview, window);
                TBitmap shown = *picture;
                // Pictures are only made smaller, never larger. The larger ratio is used for both
                // sides to keep the proportions: in an area of 200 by 97, a 400 by 300 picture has
                // ratios 2.02 and 3.16 and becomes 127 by 95. The lower limit of 2 keeps very thin
                // pictures from vanishing.
                if (picture->Width() > w - 2 || picture->Height() > h - 2) {
                    const double factor =
                        std::max(double(picture->Width()) / (w - 2), double(picture->Height()) / (h - 2));
                    shown = TBitmap(std::max(2, int32_t(std::lround(picture->Width() / factor))),
                                    std::max(2, int32_t(std::lround(picture->Height() / factor))));
                    ResampleBitmap(*picture, shown);
                }
                CopyInto(shown, Preview, (w - shown.Width()) / 2, (h - shown.Height()) / 2);
                rendered = true;
            }
        } else if (IsImagesFolder(folder) || IsSymbolsFolder(folder)) {
            TBitmap thumb;
            InlinePreviewCache().GetThumbnail(path, folder, thumb);
            Preview = TBitmap(w, h);
            FillBitmap(Preview, window);
            CopyInto(thumb, Preview, (w - thumb.Width()) / 2, (h - thumb.Height()) / 2);
            rendered = true;
        } else {
            TBitmap cropped;
            int32_t placement = 0;
            if (RenderDocumentPage(path, cropped, placement)) {
                // Document pages are not scaled. The bitmap grows with the cropped content, and
                // the paint handler shows the part that fits.
                const int32_t iw = std::max(w - 4, cropped.Width()), ih = std::max(h - 4, cropped.Height());
                Preview = TBitmap(iw, ih);
                FillBitmap(Preview, PageColorRgb());
                // Puts the content back where it stood on the page: 100 pixels of content in a
                // width of 196 start at 48 for placement 1, at 96 for placement 2 and otherwise at
                // 0.
                const int32_t left = placement == 1 ? (iw - cropped.Width()) / 2
                                     : placement == 2 ? iw - cropped.Width()
                                                      : 0;
                CopyInto(cropped, Preview, left, 0);
                rendered = true;
            }
        }
    } catch (...) {
        // Any exception while loading or drawing a clip ends here, so an unreadable clip shows
        // "(None)" and the panel goes on working.
        rendered = false;
    }
    if (!rendered) {
        // "(None)" on the button face.
        platform::TImage image(w, h, platform::TImageFormat::Argb32);
        image.Fill(0xFFF0F0F0);
        auto dc = platform::CreateMemoryDC(&image);
        platform::TFontRequest request;
        request.Height = -12;
        request.FaceName = "Arial";
        if (platform::TFontRef font = platform::MakeFont(request)) {
            dc->SelectFont(font);
            dc->SetBkMode(platform::TBkMode::Transparent);
            const std::u16string text = Utf8ToWide(kNone);
            dc->ExtTextOut((w - font->TextWidth(text)) / 2, (h - font->Metrics().Height) / 2, text);
        }
        // The image is released from the device context before its pixels are read. The loop then
        // copies them into the three-byte bitmap, leaving out alpha.
        dc->SelectImage(nullptr);
        Preview = TBitmap(w, h);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                const uint32_t argb = image.Pixel(x, y);
                uint8_t* p = Preview.ScanLine(y) + 3 * x;
                p[0] = uint8_t(argb);
                p[1] = uint8_t(argb >> 8);
                p[2] = uint8_t(argb >> 16);
            }
    }
    // Tells ShowLargePreview whether there is anything to enlarge.
    PreviewShown = rendered;
    PreviewImage->Invalidate();
}

void TClipLibPanel::ShowLargePreview() {
    const std::string path = Options().ClipLib.RecentClip;
    // With the pane switched off RefreshPreview would return early, so the option is turned on
    // just for this call. That brings PreviewShown up to date for the current clip; the user's
    // setting is then restored.
    if (!Options().ClipLib.Preview) {
        Options().ClipLib.Preview = true;
        RefreshPreview();
        Options().ClipLib.Preview = false;
    }
    if (!PreviewShown || path.empty())
        return;
    if (IsPictureClip(path)) {
        try {
            if (std::unique_ptr<TBitmap> picture = LoadClipPicture(path))
                ShowImagePreview(*picture, path, true);
        } catch (...) {
            // A picture that cannot be read shows nothing more.
        }
        return;
    }
    // The document is opened and painted anew, as the pane's own bitmap holds just the cropped
    // content. Here the whole painted page is passed on.
    TDocPreviewer previewer;
    if (!previewer.Open(path, kFormatDetect))
        return;
    TBitmap page;
    previewer.PaintToBitmap(page);
    ShowImagePreview(page, path, false);
}

// Rescans when the main window asks for it, when there is no main window, or when the tree is
// still empty. The result decides how much is rebuilt: 0 nothing, 1 the list and the tree only if
// needed, 2 both.
void TClipLibPanel::RefreshFromLibrary() {
    TMainForm* main = GetMainForm();
    const bool changed = !main || main->ClipLibraryRefreshNeeded || FolderTree->NodeCount() == 0;
    if (changed) {
        TClipLibrary& library = ClipLibrary();
        int32_t result = library.Rescan();
        if (FolderTree->NodeCount() == 0)
            result = 2;
        const std::string recentFolder = FolderOf(Options().ClipLib.RecentClip);
        TClipLibFolder* selected = GetSelectedFolder();
        // On result 1 the tree is kept if its selected folder is still valid and is the recent
        // clip's folder. If the rescan replaced that folder, GetSelectedFolder gives null and the
        // tree is rebuilt.
        if (result == 2 || (result == 1 && (!selected || !SamePath(selected->Path, recentFolder)))) {
            FillTree();
            TClipLibFolder* folder = FindClipLibFolder(library.Root(), recentFolder);
            // Falls back to the root when the recent clip's folder is no longer in the library.
            SelectFolder(folder ? folder : library.Root());
        }
        if (result != 0) {
            FillList();
            TClipLibFolder* folder = GetSelectedFolder();
            if (folder && folder->HasClips()) {
                const size_t slash = Options().ClipLib.RecentClip.rfind('/');
                const std::string name =
                    slash == std::string::npos ? std::string() : Options().ClipLib.RecentClip.substr(slash + 1);
                // The recent clip is found again by name, since its position may have changed. If
                // the lookup gives a negative index, the first clip is chosen.
                ClipList->SetItemIndex(std::max(0, folder->IndexOfClip(name)));
            }
        }
        if (main)
            main->ClipLibraryRefreshNeeded = false;
    }
    // Runs even when nothing was rescanned, and comes last because it overwrites RecentClip, from
    // which the folder and clip above were found.
    SelectionChanged();
}

TClipLibPanel* ClipLibPanel() { return g_panel; }
void SetClipLibPanel(TClipLibPanel* panel) { g_panel = panel; }
