#pragma once

#include "platform/Controls.h"
#include "platform/PaintBox.h"
#include "platform/Toolbar.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class TDoc;
class TDocMap;
class TDocMapView;
class TBookmarkPanel;
class TClipLibPanel;
class TSection;
class TFormatPalManager;
class TListManager;
class TStylePanel;
class TSectionPanel;

// The main window's side panel: a row of page buttons over one page each for
// the headings, the bookmarks, the sections, the styles, the lists, the
// format palette and the clip library, each page with a tool bar of its
// commands along its bottom. Whenever the main window refreshes its
// interface, the shown page follows the active document. The inner edge is
// dragged to resize the board.
class TControlBoard final : public platform::TPanel {
public:
    static constexpr int kPageCount = 7;
    static constexpr int32_t kNarrowest = 172;

    explicit TControlBoard(platform::TComponent* owner);
    ~TControlBoard() override;

    void SelectPage(uint8_t page);
    uint8_t CurrentPage() const { return m_page; }
    // The shown page's contents from the active document.
    void Refresh();
    // The headings page: the map's rows as the list shows them.
    void RefreshHeadingMap(TDoc& doc);
    // Every tool bar button's hint again from the command manager, after
    // the command texts or the hot keys changed.
    void RefreshHints();
    // A width between the narrowest and half the screen.
    static int32_t ClampWidth(int32_t width);

    // Places the buttons, the pages, their tool bars and panels in the board's size.
    void Arrange(int32_t width, int32_t height);

    std::array<platform::TSpeedButton*, kPageCount> PageButtons{};
    std::array<platform::TPanel*, kPageCount> Sheets{};
    // Made when their page is first shown.
    std::array<platform::TToolBar*, kPageCount> ToolBars{};
    std::array<std::vector<platform::TToolButton*>, kPageCount> ToolButtons{};
    // The page's commands in tool bar order; kToolSeparator parts them.
    static constexpr int32_t kToolSeparator = 2147483647;
    static const std::vector<int32_t>& PageCommands(uint8_t page);
    // The inner edge: dragged it resizes the board, double-clicked it hides it.
    platform::TPaintBox* Edge = nullptr;
    static constexpr int32_t kEdgeWidth = 4;
    void EdgeMouseDown(int32_t screenX);
    void EdgeMouseMove(int32_t screenX);
    void EdgeMouseUp();
    void EdgeDoubleClick();
    bool SizingEdge() const { return m_sizing; }
    TDocMapView* HeadingView = nullptr; // the map's rows, drawn
    platform::TListBox* SectionList = nullptr; // "Section %d" for each section
    // The highlighted section's 0-based index; -1 for none.
    int32_t HighlightedSection() const;
    void RefreshSections(TDoc& doc);

    TDocMap& Map() { return *m_map; }
    TBookmarkPanel* Bookmarks() { return m_bookmarks.get(); }
    static constexpr uint8_t kClipPage = 6;
    TClipLibPanel* ClipPanel() { return m_clips.get(); }

private:
    void CreatePanel(uint8_t page);
    void CreateToolBar(uint8_t page);
    void RefreshToolBar(uint8_t page);
    void PlacePanel(uint8_t page);
    // The client area of a page's panel.
    int32_t PanelWidth() const;
    int32_t PanelHeight(uint8_t page) const;

    uint8_t m_page = 0;
    int32_t m_width = 0, m_height = 0;
    bool m_sizing = false;
    int32_t m_sizeStartX = 0, m_sizeStartWidth = 0;
    const TDoc* m_sectionsDoc = nullptr;
    std::vector<const TSection*> m_sections;
    bool m_selecting = false;
    std::unique_ptr<TDocMap> m_map;
    std::unique_ptr<TBookmarkPanel> m_bookmarks;
    TFormatPalManager* m_palette = nullptr; // owned by its sheet
    TListManager* m_lists = nullptr;
    TStylePanel* m_styles = nullptr;
    TSectionPanel* m_sectionPanel = nullptr;
    std::unique_ptr<TClipLibPanel> m_clips;
};

// Made with the main window when the board is first shown; null before.
TControlBoard* ControlBoard();
// Shows or hides the board in the main window as "ControlBoard" says.
void UpdateControlBoard();
void FreeControlBoard();
// After the options changed, while the board shows: the list of its style,
// list or format-palette page or the clip library's preview is drawn again.
void RepaintControlBoardPage();
