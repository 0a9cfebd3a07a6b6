#pragma once

#include "foundation/pictures/Graphics.h"
#include "platform/Controls.h"
#include "platform/PaintBox.h"
#include "platform/Toolbar.h"
#include "shell/ClipLibrary.h"

#include <cstdint>
#include <string>

class TClipLibFolder;

// The control board's clip library page: the folder tree, the clips of the
// selected folder and a preview of the current clip.
class TClipLibPanel final : public platform::TPanel {
public:
    explicit TClipLibPanel(platform::TComponent* owner);
    ~TClipLibPanel() override;

    // Rebuilds the tree from the library's root.
    void FillTree();
    // Refills the clip list for the selected folder.
    void FillList();
    // The list's selection becomes the current clip ("RecentClip").
    void SelectionChanged();
    TClipLibFolder* GetSelectedFolder() const;
    void SelectFolder(const TClipLibFolder* folder);
    // Renders the current clip into the preview pane.
    void RefreshPreview();
    void Layout(int32_t width, int32_t height);
    // The board's refresh of the page: a rescan when the library was marked
    // changed, the refills it calls for, the current clip selected.
    void RefreshFromLibrary();
    // The preview of the current clip at its own size (a picture fitted).
    void ShowLargePreview();

    bool ThumbnailMode = false;
    std::string PreviewPath;
    bool PreviewShown = false;
    bool ShownOnce = false;
    std::string ListedFolder;
    bool Active = false;
    // The main window's mark that the preview is stale.
    bool PreviewStale = false;

    platform::TLabel* FoldersLabel;
    platform::TTreeView* FolderTree;
    platform::TLabel* ClipsLabel;
    platform::TCheckBox* ThumbnailsBox;
    platform::TListBox* ClipList;
    // In thumbnail mode the clips show as a grid of thumbnails in place of
    // the list, which keeps the selection.
    platform::TPaintBox* ThumbGrid;
    int32_t ThumbCell() const;
    int32_t ThumbColumns() const;
    // The clip index at a point of the grid; -1 for none.
    int32_t ThumbAt(int32_t x, int32_t y) const;
    platform::TPanel* PreviewPanel;
    platform::TCheckBox* ShowPreviewBox;
    platform::TSpeedButton* PreviewButton;
    platform::TPaintBox* PreviewImage;
    // What the preview pane shows.
    TBitmap Preview;
    TClipIconCache Icons;

    // List mode: the clip's icon and its name, cut to fit.
    void DrawClipItem(platform::TImage& cell, int index, bool selected);
    // The hints of the list and of the thumbnail grid at a point: the whole
    // name of a cut-off clip, a thumbnail's name or picture size.
    std::u16string ClipListHint(int x, int y);
    std::u16string ThumbHint(int x, int y);
    // The picture of the preview buttons; null without one.
    static const platform::TImage* PreviewGlyph();

    // A press and a move with the left button on the list or the grid:
    // the current clip is dragged out to a drop target.
    void ClipMouseDown(int32_t x, int32_t y);
    void ClipMouseMove(platform::TControl& source, int32_t x, int32_t y);

private:
    void TreeChanged();
    void PaintThumbs(platform::TDeviceContext& dc);
    void ThumbClicked(int32_t x, int32_t y);
    bool m_listEmpty = true;
    bool m_dragArmed = false;
    int32_t m_downX = 0, m_downY = 0;
    int32_t m_gridTopRow = 0;
    uint64_t m_lastClick = 0;
    int32_t m_lastClickItem = -1;
    int32_t m_width = 0, m_height = 0;
};

// The page's panel; null before the clip page was first shown.
TClipLibPanel* ClipLibPanel();
void SetClipLibPanel(TClipLibPanel* panel);
