#include "shell/ControlBoard.h"

#include "shell/ClipLibPanel.h"

#include "commands/CommandManager.h"
#include "commands/CommandShellServices.h"
#include "dialogs/panels/FormatPalPanel.h"
#include "dialogs/panels/ListPanel.h"
#include "dialogs/panels/SectionPanel.h"
#include "dialogs/panels/StylePanel.h"
#include "document/CharFormats.h"
#include "document/Document.h"
#include "document/Sections.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/text/CodePages.h"
#include "platform/Screen.h"
#include "shell/BookmarkPanel.h"
#include "shell/ClipLibPanel.h"
#include "shell/DocDispatcher.h"
#include "shell/DocMap.h"
#include "shell/DocMapView.h"
#include "shell/MainForm.h"

#include <algorithm>

namespace {

constexpr const char* kPageNames[TControlBoard::kPageCount] = {
    "Headings", "Bookmarks", "Sections", "Styles", "Lists", "Format Palette", "Clip Library"};
constexpr uint8_t kPageStyles = 3;
constexpr uint8_t kPageLists = 4;
constexpr uint8_t kPageFormatPalette = 5;
constexpr int32_t kMouseModePickFormat = 6;
constexpr int32_t kNormalMouseMode = 700;

std::unique_ptr<TControlBoard>& Instance() {
    static std::unique_ptr<TControlBoard> board;
    return board;
}

} // namespace

TControlBoard::TControlBoard(platform::TComponent* owner)
    : platform::TPanel(owner), m_map(std::make_unique<TDocMap>()) {
    Pages = new platform::TPageControl(this);
    Pages->SetParent(this);
    for (int i = 0; i < kPageCount; ++i)
        Sheets[size_t(i)] = new platform::TTabSheet(this, Pages, kPageNames[i]);
    Pages->OnChange = [this](platform::TComponent*) {
        if (!m_selecting)
            SelectPage(uint8_t(Pages->ActivePageIndex()));
    };
    SetDocMap(m_map.get());
}

TControlBoard::~TControlBoard() {
    SetDocMap(nullptr);
    SetBookmarkPanel(nullptr);
    SetFormatPalManager(nullptr);
    SetListManager(nullptr);
    SetStylePanel(nullptr);
    SetSectionPanel(nullptr);
    SetClipLibPanel(nullptr);
}

int32_t TControlBoard::ClampWidth(int32_t width) {
    return std::clamp(width, kNarrowest, std::max(kNarrowest, platform::ScreenWidth() / 2));
}

void TControlBoard::CreatePanel(uint8_t page) {
    platform::TTabSheet* sheet = Sheets[page];
    const int w = std::max(0, Width() - 8), h = std::max(0, Height() - 40);
    if (page == 0 && !HeadingView) {
        HeadingView = new TDocMapView(sheet, *m_map);
        HeadingView->SetParent(sheet);
        HeadingView->SetBounds(2, 2, w, h);
        HeadingView->Arrange(w, h);
    } else if (page == 1 && !m_bookmarks) {
        m_bookmarks = std::make_unique<TBookmarkPanel>(sheet);
        m_bookmarks->SetParent(sheet);
        m_bookmarks->SetBounds(2, 2, w, h);
        m_bookmarks->FocusBoard = [this] { Pages->SetFocus(); };
        SetBookmarkPanel(m_bookmarks.get());
    } else if (page == 2 && !SectionList) {
        m_sectionPanel = new TSectionPanel(sheet);
        m_sectionPanel->SetParent(sheet);
        m_sectionPanel->SetBounds(2, 2, w, h);
        m_sectionPanel->ArrangeControls(w, h);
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
    } else if (page > kPageFormatPalette && page != kClipPage && !Unavailable) {
        Unavailable = new platform::TLabel(this);
        Unavailable->SetCaption("This page shows nothing yet.");
    }
    if (page > kPageFormatPalette && page != kClipPage && Unavailable) {
        Unavailable->SetParent(sheet);
        Unavailable->SetBounds(4, 4, w, 18);
    }
}

void TControlBoard::SelectPage(uint8_t page) {
    if (page >= kPageCount)
        page = 0;
    if (page != kPageFormatPalette && TypingServices().MouseToolMode &&
        TypingServices().MouseToolMode() == kMouseModePickFormat)
        CommandManager().ExecuteCommand(kNormalMouseMode);
    m_page = page;
    Options().ControlBoardTab = page;
    m_selecting = true;
    Pages->SetActivePageIndex(page);
    m_selecting = false;
    Refresh();
}

void TControlBoard::RefreshHeadingMap(TDoc& doc) {
    m_map->RefreshFrom(doc);
    if (!HeadingView)
        return;
    const int32_t w = std::max(0, Width() - 8), h = std::max(0, Height() - 40);
    if (HeadingView->Width() != w || HeadingView->Height() != h)
        HeadingView->Arrange(w, h);
    else
        HeadingView->RowsChanged();
}

void TControlBoard::Refresh() {
    CreatePanel(m_page);
    TDoc* doc = GetActiveDocument();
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
        m_clips->SetBounds(2, 2, std::max(0, Width() - 8), std::max(0, Height() - 40));
        m_clips->Layout(m_clips->Width(), m_clips->Height());
        m_clips->RefreshFromLibrary();
    }
}

int32_t TControlBoard::HighlightedSection() const {
    return SectionList && SectionList->Enabled() ? SectionList->ItemIndex() : -1;
}

void TControlBoard::RefreshSections(TDoc& doc) {
    if (!SectionList)
        return;
    doc.RebuildSectionRanges();
    const auto& sections = doc.SectionRanges();
    std::vector<const TSection*> now(sections.begin(), sections.end());
    int32_t selected = SectionList->ItemIndex();
    if (&doc != m_sectionsDoc || now != m_sections) {
        SectionList->ClearItems();
        for (size_t i = 0; i < now.size(); ++i)
            SectionList->AddItem(AnsiToWide("Section " + std::to_string(i + 1), 1252));
        // A document shown anew highlights the caret's section.
        if (&doc != m_sectionsDoc || selected >= int32_t(now.size())) {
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

TControlBoard* ControlBoard() { return Instance().get(); }

void UpdateControlBoard() {
    TMainForm* main = GetMainForm();
    if (!main)
        return;
    TOptions& o = Options();
    if (!o.ControlBoard) {
        if (Instance())
            main->Frame().SetSidePanel(Instance()->Widget(), 0);
        return;
    }
    const bool made = !Instance();
    if (made)
        Instance() = std::make_unique<TControlBoard>(nullptr);
    TControlBoard& board = *Instance();
    o.ControlBoardWidth = TControlBoard::ClampWidth(o.ControlBoardWidth);
    main->Frame().SetSidePanel(board.Widget(), o.ControlBoardWidth);
    const int32_t height = std::max(200, main->Frame().SidePanelHeight());
    board.SetBounds(0, 0, o.ControlBoardWidth, height);
    board.Pages->SetBounds(0, 0, o.ControlBoardWidth, height);
    if (made)
        board.SelectPage(o.ControlBoardTab);
    else
        board.Refresh();
}

void FreeControlBoard() { Instance().reset(); }
