/*
 * Builds the side panel of seven pages, each a sheet with a button, whose panel and tool bar are
 * made when the page is first shown. UpdateControlBoard is the way in: it creates the single board
 * on demand, sets its width in the main frame, arranges it and selects or refreshes the page.
 * SelectPage leads to Refresh, which makes what is missing and then fills it from the active
 * document. Dragging the edge writes the width to the options and goes back through
 * UpdateControlBoard. Page panels are also published through global setters, which the destructor
 * resets to null.
 */
#include "shell/ControlBoard.h"

#include "shell/ClipLibPanel.h"

#include "commands/CommandManager.h"
#include "commands/CommandShellServices.h"
#include "commands/Toolbars.h"
#include "dialogs/panels/FormatPalPanel.h"
#include "dialogs/panels/ListPanel.h"
#include "dialogs/panels/PanelList.h"
#include "dialogs/panels/SectionPanel.h"
#include "dialogs/panels/StylePanel.h"
#include "document/CharFormats.h"
#include "document/Document.h"
#include "document/Sections.h"
#include "foundation/drawing/Colors.h"
#include "foundation/drawing/Drawing.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/text/CodePages.h"
#include "platform/Cursor.h"
#include "platform/Screen.h"
#include "shell/BookmarkPanel.h"
#include "shell/DocDispatcher.h"
#include "shell/DocMap.h"
#include "shell/DocMapView.h"
#include "shell/MainForm.h"

#include <algorithm>

namespace {

// Indexed by page number, as are kPageImages and the rows of PageCommands, so a page must hold the
// same place in all three. The first letter serves as the button's caption when it has no picture.
constexpr const char* kPageNames[TControlBoard::kPageCount] = {
    "Headings", "Bookmarks", "Sections", "Styles", "Lists", "Format Palette", "Clip Library"};
constexpr uint8_t kPageStyles = 3;
constexpr uint8_t kPageLists = 4;
constexpr uint8_t kPageFormatPalette = 5;
constexpr int32_t kMouseModePickFormat = 6;
constexpr int32_t kNormalMouseMode = 700;
constexpr int32_t kCmdControlBoard = 6500;
constexpr int32_t kCmdSectionBreaksMenu = 15670;
constexpr int32_t kCmdFormatPaletteMenu = 15810;
constexpr int32_t kPageImages[TControlBoard::kPageCount] = {150230, 150231, 150235, 9300, 9315, 150250, 150240};
constexpr int32_t kPageButtonSize = 22;
constexpr int32_t kPagesTop = 27;
constexpr int32_t kToolButtonWidth = 23, kToolButtonHeight = 22;
constexpr int32_t kToolBarHeight = kToolButtonHeight + 4;

// Owns the only board. The pointer is empty until UpdateControlBoard fills it, and again after
// FreeControlBoard.
std::unique_ptr<TControlBoard>& Instance() {
    static std::unique_ptr<TControlBoard> board;
    return board;
}

} // namespace

TControlBoard::TControlBoard(platform::TComponent* owner)
    : platform::TPanel(owner), m_map(std::make_unique<TDocMap>()) {
    // Only the buttons, empty sheets and the edge are made here. Panels and tool bars stay null
    // until CreatePanel, so code that walks over the pages must test for them.
    const TToolbarButtonImages& images = ToolbarManager().GetButtonImages();
    for (int i = 0; i < kPageCount; ++i) {
        auto* button = new platform::TSpeedButton(this);
        button->SetParent(this);
        button->Tag = i;
        if (const platform::TImage* picture = images.Normal().Image(images.ButtonImageIndex(kPageImages[i])))
            button->SetGlyph(*picture);
        else
            button->SetCaption(std::string(1, kPageNames[i][0]));
        button->SetHint(kPageNames[i]);
        // The focus goes back to the document after the switch, so that typing continues there.
        button->OnClick = [this, i](platform::TComponent*) {
            SelectPage(uint8_t(i));
            if (TDoc* doc = GetActiveDocument(); doc && doc->Window())
                doc->Window()->SetFocus();
        };
        PageButtons[size_t(i)] = button;
        auto* sheet = new platform::TPanel(this);
        sheet->SetParent(this);
        sheet->SetVisible(false);
        Sheets[size_t(i)] = sheet;
    }
    Edge = new platform::TPaintBox(this);
    Edge->SetParent(this);
    Edge->Color = uint32_t(SystemColor(TSystemColor::ButtonFace));
    // The edge moves along with the board while it is dragged, so positions are taken on the
    // screen; the box's own x would shift under the pointer.
    Edge->OnMouseDown = [this](platform::TPaintBox& box, int x, int y) { EdgeMouseDown(box.ClientToScreen({x, y}).X); };
    Edge->OnMouseMove = [this](platform::TPaintBox& box, int x, int y) {
        platform::SetCursorNow(box, platform::crSizeWE);
        EdgeMouseMove(box.ClientToScreen({x, y}).X);
    };
    Edge->OnMouseUp = [this](platform::TPaintBox&, int, int) { EdgeMouseUp(); };
    Edge->OnDblClick = [this](platform::TComponent*) { EdgeDoubleClick(); };
    Edge->OnPaint = [](platform::TPaintBox& box, platform::TDeviceContext& dc) {
        Draw3DFrame(dc, {0, 0, box.Width(), box.Height()}, RgbColor(0xFF, 0xFF, 0xFF),
                    SystemColor(TSystemColor::ButtonShadow));
    };
    // The map is published from the start, while the page panels are published as CreatePanel
    // makes them.
    SetDocMap(m_map.get());
}

const std::vector<int32_t>& TControlBoard::PageCommands(uint8_t page) {
    // Each row lists one page's buttons from left to right. kToolSeparator marks a gap and is no
    // command.
    static const std::array<std::vector<int32_t>, kPageCount> commands = {{
        {6582, 6583, 6570, 6571, 6575, 6580, 6581},
        {4531, 4532, 4533, 4536, 4534, 4535, 4530},
        {15670, 15664, 15662, 15663, 15661},
        {9600, 9601, 9610, 9609, 9625, 9615, 9620},
        {9332, 9333, 9334, 9335, 9331, 9330},
        {15800, 706, 15810, 15820, 15825, kToolSeparator, 15830},
        {5200, 5210, 5212, 5205, 5213, 5250, 5215},
    }};
    // A page out of range gets the first row, so the array is not read past its end.
    return commands[page < kPageCount ? page : 0];
}

void TControlBoard::Arrange(int32_t width, int32_t height) {
    // An unchanged size moves nothing. A panel made later does not depend on this call, since
    // CreatePanel places it.
    if (width <= 0 || height <= 0 || (width == m_width && height == m_height))
        return;
    m_width = width;
    m_height = height;
    SetBounds(Left(), Top(), width, height);
    // Buttons from index 5 on stand 12 pixels further right: index 4 starts at 4 + 88 = 92, index
    // 5 at 4 + 110 + 12 = 126.
    for (int i = 0; i < kPageCount; ++i)
        PageButtons[size_t(i)]->SetBounds(4 + kPageButtonSize * i + (i >= 5 ? 12 : 0), 4, kPageButtonSize,
                                          kPageButtonSize);
    const int32_t pageWidth = std::max(0, width - kEdgeWidth);
    for (int i = 0; i < kPageCount; ++i)
        Sheets[size_t(i)]->SetBounds(0, kPagesTop, pageWidth, std::max(0, height - kPagesTop - 2));
    Edge->SetBounds(width - kEdgeWidth, 0, kEdgeWidth, height);
    // Runs over all pages, not just the shown one, so hidden panels already have the right size
    // when their page is selected.
    for (uint8_t page = 0; page < kPageCount; ++page)
        PlacePanel(page);
}

// Takes off the edge and a margin of 2 pixels on either side.
int32_t TControlBoard::PanelWidth() const { return std::max(0, m_width - kEdgeWidth - 4); }

int32_t TControlBoard::PanelHeight(uint8_t page) const {
    // A board 400 high whose page has a tool bar leaves 400 - 27 - 2 - 4 - 26 = 341. Without the
    // bar it is 367.
    return std::max(0, m_height - kPagesTop - 2 - 4 - (ToolBars[page] ? kToolBarHeight : 0));
}

void TControlBoard::PlacePanel(uint8_t page) {
    const int32_t w = PanelWidth(), h = PanelHeight(page);
    // The bar lies along the bottom of the sheet: at a board height of 400 it starts at 400 - 27 -
    // 2 - 26 = 345, which is 2 below a panel that runs from 2 to 343.
    if (platform::TToolBar* bar = ToolBars[page])
        bar->SetBounds(2, std::max(0, m_height - kPagesTop - 2 - kToolBarHeight), w, kToolBarHeight);
    if (page == 0 && HeadingView) {
        HeadingView->SetBounds(2, 2, w, h);
        HeadingView->Arrange(w, h);
    } else if (page == 1 && m_bookmarks) {
        m_bookmarks->SetBounds(2, 2, w, h);
    } else if (page == 2 && m_sectionPanel) {
        m_sectionPanel->SetBounds(2, 2, w, h);
        m_sectionPanel->ArrangeControls(w, h);
    } else if (page == kPageStyles && m_styles) {
        m_styles->SetBounds(2, 2, w, h);
        m_styles->Arrange(w, h);
    } else if (page == kPageLists && m_lists) {
        m_lists->SetBounds(2, 2, w, h);
        m_lists->Arrange(w, h);
    } else if (page == kPageFormatPalette && m_palette) {
        m_palette->SetBounds(2, 2, w, h);
        m_palette->Arrange(w, h);
    } else if (page == kClipPage && m_clips) {
        m_clips->SetBounds(2, 2, w, h);
        m_clips->Layout(w, h);
    }
}

void TControlBoard::CreateToolBar(uint8_t page) {
    // Every refresh comes through here by way of CreatePanel, so this keeps the buttons from being
    // made twice.
    if (ToolBars[page])
        return;
    TToolbarButtonImages& images = ToolbarManager().GetButtonImages();
    TCommandManager& manager = CommandManager();
    auto* bar = new platform::TToolBar(Sheets[page]);
    bar->SetParent(Sheets[page]);
    bar->ButtonWidth = kToolButtonWidth;
    bar->ButtonHeight = kToolButtonHeight;
    bar->SetImages(&images.Normal(), &images.Greyed());
    int32_t left = 0;
    for (const int32_t id : PageCommands(page)) {
        if (id == kToolSeparator) {
            auto* separator = new platform::TToolButton(bar, *bar, platform::TToolButtonStyle::Separator);
            separator->SetBounds(left, 2, 8, kToolButtonHeight);
            left += 8;
            continue;
        }
        auto* button = new platform::TToolButton(bar, *bar);
        button->Tag = id;
        // A negative index, for a command without a picture, becomes the first image.
        button->ImageIndex = std::max(0, images.ButtonImageIndex(id));
        button->SetHint(manager.GetCommandHint(id, kHintWithHotKey));
        const bool arrow = ToolbarManager().HasDropDown(id);
        // The arrow widens a button by half in whole pixels: 23 * 3 / 2 = 34.
        const int32_t width = arrow ? kToolButtonWidth * 3 / 2 : kToolButtonWidth;
        button->SetBounds(left, 2, width, kToolButtonHeight);
        // The commands that are only a menu open it on a plain click too.
        if (id == kCmdSectionBreaksMenu || id == kCmdFormatPaletteMenu)
            button->OnClick = [button](platform::TComponent*) { ToolbarManager().OpenDropDown(*button); };
        else
            button->OnClick = [id](platform::TComponent*) { CommandManager().ExecuteCommand(id); };
        if (arrow) {
            button->SetArrow(true);
            button->OnDropDown = [button](platform::TComponent*) { ToolbarManager().OpenDropDown(*button); };
        }
        button->SetVisible(true);
        button->OnAfterPaint = [](platform::TToolButton& b, platform::TDeviceContext& dc, const platform::TRect& r) {
            ToolbarManager().PaintButton(b, dc, r);
        };
        // Kept for RefreshToolBar and RefreshHints, which read the command from the tag.
        // Separators are left out because they have none.
        ToolButtons[page].push_back(button);
        left += width;
    }
    // Stored before placing, because PanelHeight leaves room for the bar only once it is set.
    ToolBars[page] = bar;
    PlacePanel(page);
}

void TControlBoard::RefreshHints() {
    // Hints are fixed text set when a button is made, so a changed hot key shows up only after
    // they are fetched again.
    TCommandManager& manager = CommandManager();
    for (const auto& buttons : ToolButtons)
        for (platform::TToolButton* button : buttons)
            button->SetHint(manager.GetCommandHint(button->Tag, kHintWithHotKey));
}

void RepaintControlBoardPage() {
    TControlBoard* board = ControlBoard();
    if (!board)
        return;
    TClipLibPanel* clips = board->ClipPanel();
    if (!Options().ControlBoard)
        return;
    // Only the shown page is repainted. Headings, bookmarks and sections fall to the default and
    // are left as they are.
    switch (board->CurrentPage()) {
    case kPageStyles:
        if (StylePanel())
            StylePanel()->List->Invalidate();
        break;
    case kPageLists:
        if (ListManager())
            ListManager()->List->Invalidate();
        break;
    case kPageFormatPalette:
        if (FormatPalManager())
            FormatPalManager()->List->Invalidate();
        break;
    case TControlBoard::kClipPage:
        if (clips)
            clips->RefreshPreview();
        break;
    default: break;
    }
}

void TControlBoard::RefreshToolBar(uint8_t page) {
    TCommandManager& manager = CommandManager();
    // A page whose tool bar has not been made has no buttons here, so nothing happens.
    for (platform::TToolButton* button : ToolButtons[page]) {
        const TCheckState state = manager.GetCommandState(button->Tag);
        button->SetDown(state == kChecked);
        // A mixed state shows as mixed and not as pressed, since only the checked state sets the
        // button down.
        button->SetMixed(state == kMixed);
        button->SetEnabled(manager.IsCommandEnabled(button->Tag));
    }
}

void TControlBoard::EdgeMouseDown(int32_t screenX) {
    m_sizing = true;
    m_sizeStartX = screenX;
    // The option changes during the drag, so the starting width is kept apart and each move is
    // measured from the press: from 250, pressed at 600, a pointer at 640 asks for 290.
    m_sizeStartWidth = Options().ControlBoardWidth;
}

void TControlBoard::EdgeMouseMove(int32_t screenX) {
    if (!m_sizing)
        return;
    const int32_t width = ClampWidth(m_sizeStartWidth + screenX - m_sizeStartX);
    // Moves that clamp to the same width end here and spare a full update of the board.
    if (width == Options().ControlBoardWidth)
        return;
    Options().ControlBoardWidth = width;
    UpdateControlBoard();
}

void TControlBoard::EdgeMouseUp() { m_sizing = false; }

void TControlBoard::EdgeDoubleClick() {
    // Sizing ends before the command runs, so later pointer moves do not go on changing the width.
    m_sizing = false;
    CommandManager().ExecuteCommand(kCmdControlBoard);
}

TControlBoard::~TControlBoard() {
    // The body runs before the members are destroyed, so the global pointers are cleared while the
    // panels still exist.
    SetDocMap(nullptr);
    SetBookmarkPanel(nullptr);
    SetFormatPalManager(nullptr);
    SetListManager(nullptr);
    SetStylePanel(nullptr);
    SetSectionPanel(nullptr);
    SetClipLibPanel(nullptr);
}

int32_t TControlBoard::ClampWidth(int32_t width) {
    // Half the screen is the upper limit, but never less than kNarrowest: on a small screen the
    // bounds would otherwise cross, which std::clamp does not allow.
    return std::clamp(width, kNarrowest, std::max(kNarrowest, platform::ScreenWidth() / 2));
}

void TControlBoard::CreatePanel(uint8_t page) {
    platform::TPanel* sheet = Sheets[page];
    // Comes first because the panel height below depends on whether the page has a tool bar.
    CreateToolBar(page);
    const int w = PanelWidth(), h = PanelHeight(page);
    // Each branch runs once per page. Later calls find the panel in place and change nothing.
    if (page == 0 && !HeadingView) {
        HeadingView = new TDocMapView(sheet, *m_map);
        HeadingView->SetParent(sheet);
        HeadingView->SetBounds(2, 2, w, h);
        HeadingView->Arrange(w, h);
    } else if (page == 1 && !m_bookmarks) {
        m_bookmarks = std::make_unique<TBookmarkPanel>(sheet);
        m_bookmarks->SetParent(sheet);
        m_bookmarks->SetBounds(2, 2, w, h);
        m_bookmarks->FocusBoard = [this] { SetFocus(); };
        SetBookmarkPanel(m_bookmarks.get());
    } else if (page == 2 && !SectionList) {
        m_sectionPanel = new TSectionPanel(sheet);
        m_sectionPanel->SetParent(sheet);
        m_sectionPanel->SetBounds(2, 2, w, h);
        m_sectionPanel->ArrangeControls(w, h);
        // A shortcut to the panel's own list, and also the sign, tested above, that this page has
        // been made.
        SectionList = m_sectionPanel->SectionList;
        SetSectionPanel(m_sectionPanel);
    } else if (page == kPageFormatPalette && !m_palette) {
        m_palette = new TFormatPalManager(sheet);
        m_palette->SetParent(sheet);
        m_palette->SetBounds(2, 2, w, h);
        m_palette->Arrange(w, h);
        SetFormatPalManager(m_palette);
    } else if (page == kPageStyles && !m_styles) {
        m_styles = new TStylePanel(sheet);
        m_styles->SetParent(sheet);
        m_styles->SetBounds(2, 2, w, h);
        m_styles->Arrange(w, h);
        SetStylePanel(m_styles);
    } else if (page == kPageLists && !m_lists) {
        m_lists = new TListManager(sheet);
        m_lists->SetParent(sheet);
        m_lists->SetBounds(2, 2, w, h);
        m_lists->Arrange(w, h);
        SetListManager(m_lists);
    } else if (page == kClipPage && !m_clips) {
        m_clips = std::make_unique<TClipLibPanel>(sheet);
        m_clips->SetParent(sheet);
        m_clips->SetBounds(2, 2, w, h);
        SetClipLibPanel(m_clips.get());
        if (TMainForm* main = GetMainForm())
            main->ClipLibraryRefreshNeeded = true;
    }
}

void TControlBoard::SelectPage(uint8_t page) {
    // A number out of range, such as a stored tab that no page has, falls back to the first page.
    if (page >= kPageCount)
        page = 0;
    // Picking a format goes with the palette page, so a switch to any other page ends that mouse
    // mode. The hook is tested before the call because it may be unset.
    if (page != kPageFormatPalette && TypingServices().MouseToolMode &&
        TypingServices().MouseToolMode() == kMouseModePickFormat)
        CommandManager().ExecuteCommand(kNormalMouseMode);
    m_page = page;
    // Kept in the options so that UpdateControlBoard can open a newly made board on the same page.
    Options().ControlBoardTab = page;
    for (int i = 0; i < kPageCount; ++i)
        Sheets[size_t(i)]->SetVisible(i == page);
    Refresh();
}

void TControlBoard::RefreshHeadingMap(TDoc& doc) {
    // The map is filled even when its view has not been made, and the view hears of the new rows
    // only afterwards.
    m_map->RefreshFrom(doc);
    if (HeadingView)
        HeadingView->RowsChanged();
}

void TControlBoard::Refresh() {
    for (int i = 0; i < kPageCount; ++i)
        PageButtons[size_t(i)]->SetDown(i == m_page);
    // On a first visit the panel does not exist yet, and the branches below skip a page that has
    // none.
    CreatePanel(m_page);
    TDoc* doc = GetActiveDocument();
    // Headings and sections keep their old content when no document is active, while bookmarks,
    // styles and lists are handed the null pointer.
    if (m_page == 0 && doc)
        RefreshHeadingMap(*doc);
    else if (m_page == 1 && m_bookmarks)
        m_bookmarks->RefreshBookmarks(doc);
    else if (m_page == 2 && doc)
        RefreshSections(*doc);
    else if (m_page == kPageStyles && m_styles)
        m_styles->RefreshStyles(doc);
    else if (m_page == kPageLists && m_lists)
        m_lists->RefreshLists(doc);
    else if (m_page == kPageFormatPalette && m_palette)
        m_palette->RefreshList();
    else if (m_page == kClipPage && m_clips) {
        m_clips->ShownOnce = true;
        m_clips->Layout(m_clips->Width(), m_clips->Height());
        m_clips->RefreshFromLibrary();
    }
    // Button states are read last, after the page's content has been brought up to date.
    RefreshToolBar(m_page);
}

int32_t TControlBoard::HighlightedSection() const {
    // Gives -1 for a missing list and for a disabled one, the state RefreshSections leaves when
    // there are no sections.
    return SectionList && SectionList->Enabled() ? SectionList->ItemIndex() : -1;
}

void TControlBoard::RefreshSections(TDoc& doc) {
    if (!SectionList)
        return;
    // The ranges are rebuilt before their pointers are collected for the comparison.
    doc.RebuildSectionRanges();
    const auto& sections = doc.SectionRanges();
    std::vector<const TSection*> now(sections.begin(), sections.end());
    // Taken before the list may be cleared, so the user's choice can be put back afterwards.
    int32_t selected = SectionList->ItemIndex();
    // The rows are made anew only for another document or a changed series of section addresses; a
    // change inside a section leaves them as they are.
    if (&doc != m_sectionsDoc || now != m_sections) {
        SectionList->ClearItems();
        for (size_t i = 0; i < now.size(); ++i)
            SectionList->AddItem(AnsiToWide("Section " + std::to_string(i + 1), 1252));
        // A document shown anew highlights the caret's section.
        if (&doc != m_sectionsDoc || selected >= int32_t(now.size())) {
            // If the caret's section is not in the list, the search gives the size of the list,
            // which the range test below turns into no highlight.
            const TSection* caret = &doc.SectionOfParagraph(doc.Caret.Par);
            selected = int32_t(std::find(now.begin(), now.end(), caret) - now.begin());
        }
        m_sections = now;
        m_sectionsDoc = &doc;
    }
    SectionList->SetEnabled(!now.empty());
    SectionList->SetItemIndex(selected < int32_t(now.size()) ? selected : -1);
    if (m_sectionPanel)
        m_sectionPanel->RefreshDescription(&doc);
}

// Null until the board is first made. A hidden board is still returned, so callers that need it on
// screen also test the option.
TControlBoard* ControlBoard() { return Instance().get(); }

void UpdateControlBoard() {
    TMainForm* main = GetMainForm();
    if (!main)
        return;
    TOptions& o = Options();
    // Hiding sets the side panel's width to 0 and keeps the board, so its pages are still there
    // when it is shown again.
    if (!o.ControlBoard) {
        if (Instance())
            main->Frame().SetSidePanel(Instance()->Widget(), 0);
        return;
    }
    // Noted before the board is made: a new one has to select the stored tab, while an existing
    // one keeps its page and is only refreshed.
    const bool made = !Instance();
    if (made)
        Instance() = std::make_unique<TControlBoard>(nullptr);
    TControlBoard& board = *Instance();
    // The clamped width is written back, so a later drag starts from the width really in use.
    o.ControlBoardWidth = TControlBoard::ClampWidth(o.ControlBoardWidth);
    main->Frame().SetSidePanel(board.Widget(), o.ControlBoardWidth);
    // The minimum of 200 also keeps Arrange from turning back at its test for an empty size.
    const int32_t height = std::max(200, main->Frame().SidePanelHeight());
    // Arranged before the page is selected, because CreatePanel sizes a new panel from the stored
    // width and height.
    board.Arrange(o.ControlBoardWidth, height);
    if (made)
        board.SelectPage(o.ControlBoardTab);
    else
        board.Refresh();
}

// Runs the destructor, which clears the published pointers. With the option on, the next
// UpdateControlBoard makes a fresh board.
void FreeControlBoard() { Instance().reset(); }
