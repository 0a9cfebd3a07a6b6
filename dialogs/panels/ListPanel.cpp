/*
 * Shows the automatic lists a document uses as a grid of drawn samples and selects the paragraphs
 * of the one double-clicked. RefreshLists takes in a document: it collects the list handles and
 * resets the previews and rectangles kept in step with them. Drawing a cell records whether its
 * sample was cut off and where it lies; hovering reads that record to offer a button, which opens
 * the full sample in a separate window. The highlight and scroll position are remembered per
 * document.
 */
#include "dialogs/panels/ListPanel.h"

#include "commands/CommandShellServices.h"
#include "dialogs/panels/PanelList.h"
#include "dialogs/panels/PanelSelect.h"
#include "dialogs/panels/PanelText.h"
#include "dialogs/styles/ListGallery.h"
#include "document/DocWindowServices.h"
#include "document/Document.h"
#include "document/Styles.h"
#include "foundation/drawing/Drawing.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/ui/FormBase.h"
#include "foundation/ui/MessageBoxes.h"
#include "platform/FontEngine.h"
#include "platform/WorkArea.h"

#include <algorithm>

using namespace platform;

namespace {

// Also the index of the last filter entry; the lower indexes are compared directly with
// TAutoList::Kind().
constexpr int32_t kAllKinds = 3;
constexpr TColorRef kWindowColor = 0xFFFFFF;
constexpr TColorRef kButtonFace = 0xC8D0D4;
constexpr int32_t kHorizontalBarHeight = 17;
constexpr const char16_t* kNoList = u"<No list in document>";

TListManager*& Instance() {
    static TListManager* panel = nullptr;
    return panel;
}

// Two attribute values name no list: the one for none and the one for undefined.
bool Valid(TAutoListHandle h) { return h != kNoAutoList && h != TAutoListHandle(kUndefinedAttr); }

} // namespace

// With 400 available there are 2 rows of 200. At width 300 there are 300 / 140 = 2 columns, and
// the height first loses the scroll bar and 2 more: (400 - 17 - 2) / 2 = 190. Below 280 the
// default column count stays.
TListPanelGrid ListPanelGrid(int32_t clientWidth, int32_t available, int32_t scrollBarHeight) {
    TListPanelGrid grid;
    grid.Rows = std::max(1, available / 150);
    grid.ItemHeight = available / grid.Rows;
    if (clientWidth >= 280) {
        grid.Columns = clientWidth / 140;
        grid.ItemHeight = (available - scrollBarHeight - 2) / grid.Rows;
    }
    return grid;
}

// Handles come in order of first use, paragraphs before styles, each once; a list that only a
// style refers to is included. The position in the result gives the number shown in the cell, so
// another filter may renumber a list.
std::vector<TAutoListHandle> ListsForPanel(const TDoc& doc, int32_t filter) {
    std::vector<TAutoListHandle> lists;
    auto take = [&](TAutoListHandle h) {
        if (!Valid(h) || std::find(lists.begin(), lists.end(), h) != lists.end())
            return;
        const TAutoList* list = doc.Lists.Get(h);
        if (list && (filter == kAllKinds || list->Kind() == filter))
            lists.push_back(h);
    };
    for (int32_t p = 0; p < doc.ParCount(); ++p)
        take(doc.Par(p).Format[kParList]);
    if (doc.Styles)
        for (int32_t s = 0; s < doc.Styles->Count(); ++s)
            take((*doc.Styles)[s].ParFormat[kParList]);
    return lists;
}

TListManager::TListManager(TComponent* owner) : TPanel(owner) {
    ShowLabel = new TLabel(this);
    ShowLabel->SetParent(this);
    ShowLabel->SetCaption("Show");
    Filter = new TComboBox(this, TComboStyle::DropDownList);
    Filter->SetParent(this);
    for (const char16_t* item : {u"simple bulleted lists", u"simple numbered lists", u"outline lists", u"lists of all types"})
        Filter->AddItem(item);
    Filter->SetItemIndex(std::min<int>(Options().LstMan_ShowLists, kAllKinds));
    List = new TPanelList(this);
    List->SetParent(this);
    SetControlFontTree(*this, "Arial");
    Filter->OnChange = [this](TComponent*) {
        if (m_refreshing || Filter->ItemIndex() < 0)
            return;
        Options().LstMan_ShowLists = uint8_t(Filter->ItemIndex());
        RefreshLists(m_doc);
        if (CommandShellServices().InvalidateUI)
            CommandShellServices().InvalidateUI();
        // An empty list is disabled, so the focus goes back to the document instead.
        if (!m_lists.empty())
            List->SetFocus();
        else if (m_doc && m_doc->Window())
            m_doc->Window()->SetFocus();
    };
    List->OnDrawItem = [this](TDeviceContext& dc, int32_t i, const TRect& r, bool selected) { DrawCell(dc, i, r, selected); };
    List->OnMouseMoveAt = [this](int32_t x, int32_t y) { HoverAt(x, y); };
    List->OnItemClick = [this](TComponent*) {
        HideFullPreview();
        if (m_doc && HighlightedList() != kNoAutoList)
            m_remembered[m_doc] = {HighlightedList(), List->TopIndex()};
        if (CommandShellServices().InvalidateUI)
            CommandShellServices().InvalidateUI();
    };
    List->OnItemDblClick = [this](TComponent*) {
        if (HighlightedList() != kNoAutoList)
            SelectListParagraphs();
    };
}

void TListManager::Arrange(int32_t width, int32_t height) {
    ShowLabel->SetBounds(2, 7, 30, 16);
    Filter->SetBounds(34, 3, std::max(0, width - 2 - 34), 22);
    const int32_t filterBottom = 3 + 22;
    const int32_t available = height - (filterBottom + 6);
    const TListPanelGrid grid = ListPanelGrid(std::max(0, width - 4), std::max(1, available), kHorizontalBarHeight);
    List->SetColumns(grid.Columns);
    List->SetItemHeight(std::max(1, grid.ItemHeight));
    List->SetBounds(2, filterBottom + 2, std::max(0, width - 4), grid.Rows * grid.ItemHeight + 4);
}

void TListManager::RefreshLists(TDoc* doc) {
    m_refreshing = true;
    // Must run before m_doc and m_lists are replaced: HighlightedList() looks the handle up in the
    // old m_lists, and the entry belongs to the old document.
    if (m_doc && HighlightedList() != kNoAutoList)
        m_remembered[m_doc] = {HighlightedList(), List->TopIndex()};
    m_doc = doc;
    Filter->SetItemIndex(std::min<int>(Options().LstMan_ShowLists, kAllKinds));
    m_lists = doc ? ListsForPanel(*doc, Options().LstMan_ShowLists) : std::vector<TAutoListHandle>();
    m_previews.assign(m_lists.size(), ListPreviewInfo{});
    m_previewRects.assign(m_lists.size(), TRect{});
    HideFullPreview();
    // An empty result still gets one row, in which DrawCell writes the no-list text; disabling the
    // list makes HighlightedList() report none for it.
    List->SetCount(m_lists.empty() ? 1 : int32_t(m_lists.size()));
    List->SetEnabled(!m_lists.empty());
    int32_t index = -1;
    if (doc && !m_lists.empty()) {
        // A document seen for the first time gets a default entry here. The handle is searched
        // anew, since the filter or an edit may have moved or dropped it; if it is gone, nothing
        // is highlighted.
        const TRemembered r = m_remembered[doc];
        List->SetTopIndex(r.TopIndex);
        const auto at = std::find(m_lists.begin(), m_lists.end(), r.Highlighted);
        index = at == m_lists.end() ? -1 : int32_t(at - m_lists.begin());
    }
    List->SetItemIndex(index);
    List->Invalidate();
    m_refreshing = false;
}

TAutoListHandle TListManager::HighlightedList() const {
    const int32_t i = List->ItemIndex();
    return List->Enabled() && i >= 0 && i < int32_t(m_lists.size()) ? m_lists[size_t(i)] : kNoAutoList;
}

// Besides drawing, this fills m_previews and m_previewRects for the cell, which HoverAt and
// ShowFullPreview read later.
void TListManager::DrawCell(TDeviceContext& dc, int32_t index, const TRect& rect, bool selected) {
    if (!m_doc)
        return;
    dc.FillRect(rect, kWindowColor);
    if (m_lists.empty()) {
        dc.SelectFont(PanelFont(false));
        dc.SetBkMode(TBkMode::Transparent);
        dc.SetTextColor(0x808080);
        dc.ExtTextOut(rect.Left + 2, rect.Top + 2, kNoList);
        return;
    }
    if (index >= int32_t(m_lists.size()))
        return;
    const TAutoList* list = m_doc->Lists.Get(m_lists[size_t(index)]);
    if (!list)
        return;
    TFontRef bold = PanelFont(true);
    dc.SelectFont(bold);
    dc.SetBkMode(TBkMode::Transparent);
    dc.SetTextColor(0);
    const std::u16string caption = PanelWide("List " + std::to_string(index + 1));
    dc.ExtTextOut(rect.Left + 4, rect.Top + 2, caption);
    if (Options().LstMan_ShowLists == kAllKinds) {
        TFontRef regular = PanelFont(false);
        dc.SelectFont(regular);
        dc.ExtTextOut(rect.Left + 4 + (bold ? bold->TextWidth(caption) : 0), rect.Top + 2,
                      PanelWide(std::string(" (") + ListKindName(list->Kind()) + ")"));
    }
    const int32_t captionHeight = bold ? bold->Metrics().Height : 13;
    // For a cell of 140 by 150 at the origin and a caption 13 high, the sample runs from 4, 17 to
    // 136, 146.
    const TRect preview{rect.Left + 4, rect.Top + captionHeight + 4, rect.Right - 4, rect.Bottom - 4};
    const TGenerateListPreviewOptions options = OptionsFor(index, *list);
    ListPreviewInfo& info = m_previews[size_t(index)];
    info.ItemIndex = index;
    m_previewRects[size_t(index)] = preview;
    if (!preview.IsEmpty())
        DrawListPreview(list, kNoPreviewLevel, *m_doc, &info, &options, 0, kFitPreviewRows, preview, dc);
    FramePanelRect(dc, preview, kButtonFace);
    if (selected)
        FramePanelRect(dc, {rect.Left + 1, rect.Top + 1, rect.Right - 1, rect.Bottom - 1},
              TColorRef(BlendColorOnBackground(TColor(0xFF0000), TColor(kWindowColor))));
    else
        FramePanelRect(dc, rect, kButtonFace);
}

// Only the address of the list is stored, so it must outlive the result. The index must be the row
// of that same list, because m_lists supplies the handle that styles are matched by.
TGenerateListPreviewOptions TListManager::OptionsFor(int32_t index, const TAutoList& list) const {
    TGenerateListPreviewOptions options;
    options.DocumentList = &list;
    if (m_doc && m_doc->Styles)
        for (int32_t s = 0; s < m_doc->Styles->Count(); ++s) {
            const TStyle& style = (*m_doc->Styles)[s];
            if (style.ParFormat[kParList] == m_lists[size_t(index)]) {
                // A single-level list has only level 0, and a negative level is raised to 0 too.
                const int32_t level = list.IsSingleLevel() ? 0 : std::max(0, style.ParFormat[kParListLevel]);
                options.StyleNames.emplace_back(style.DisplayName, level);
            }
        }
    return options;
}

// The button appears only over a sample that its last drawing found truncated; moving anywhere
// else hides it and clears m_hoverIndex.
void TListManager::HoverAt(int32_t x, int32_t y) {
    const int32_t index = m_lists.empty() ? -1 : List->ItemAt(x, y);
    const bool cut = index >= 0 && size_t(index) < m_previews.size() && m_previews[size_t(index)].Truncated;
    if (!cut) {
        if (FullPreviewBtn)
            FullPreviewBtn->SetVisible(false);
        m_hoverIndex = -1;
        return;
    }
    // Made on first use, so that it lies above the list.
    if (!FullPreviewBtn) {
        FullPreviewBtn = new TButton(this);
        FullPreviewBtn->SetParent(this);
        FullPreviewBtn->SetCaption("+");
        FullPreviewBtn->OnClick = [this](TComponent*) { ShowFullPreview(); };
    }
    m_hoverIndex = index;
    const TRect cell = List->ItemRect(index);
    // Preview rectangles are in the list's coordinates. The full window needs the screen's and the
    // button the panel's, hence the two conversions.
    const TRect& preview = m_previewRects[size_t(index)];
    int sx = 0, sy = 0;
    ClientOriginOnScreen(*List, sx, sy);
    m_hoverRect = TRect{sx + preview.Left, sy + preview.Top, sx + preview.Right, sy + preview.Bottom};
    FullPreviewBtn->SetBounds(List->Left() + cell.Right - 30, List->Top() + cell.Bottom - 30, 23, 23);
    FullPreviewBtn->SetVisible(true);
}

void TListManager::ShowFullPreview() {
    if (!m_doc || m_hoverIndex < 0 || size_t(m_hoverIndex) >= m_lists.size())
        return;
    const int32_t index = m_hoverIndex;
    const ListPreviewInfo info = m_previews[size_t(index)];
    if (FullPreviewBtn)
        FullPreviewBtn->SetVisible(false);
    if (!m_fullPreview) {
        m_fullPreview = std::make_unique<THintWindow>(nullptr);
        m_fullPreview->Color = kWindowColor;
    }
    // Two more each way leave room for a frame one pixel wide; starting one pixel further left and
    // up then puts the full sample exactly over the cut one.
    const int w = info.FullWidth + 2, h = info.FullHeight + 2;
    // Kept on the screen's work area, but never past its left or top edge.
    const TScreenRect work = PrimaryWorkArea();
    // On a work area from 0 to 1000, a window 300 wide wanted at 799 moves to 700. One wider than
    // the area starts at its left edge, because max is applied last.
    const int left = std::max(work.Left, std::min(m_hoverRect.Left - 1, work.Right - w));
    const int top = std::max(work.Top, std::min(m_hoverRect.Top - 1, work.Bottom - h));
    m_fullPreview->SetBounds(left, top, w, h);
    const TAutoListHandle handle = m_lists[size_t(index)];
    // Painting can happen later, so the handle is looked up again and a null result draws nothing.
    // The captured index still fits m_lists because RefreshLists hides this window whenever it
    // rebuilds them.
    m_fullPreview->OnPaint = [this, index, handle, w, h](THintWindow&, TDeviceContext& dc) {
        const TAutoList* list = m_doc ? m_doc->Lists.Get(handle) : nullptr;
        if (!list)
            return;
        const TGenerateListPreviewOptions options = OptionsFor(index, *list);
        DrawListPreview(list, kNoPreviewLevel, *m_doc, nullptr, &options, 0, kFitPreviewRows, TRect{1, 1, w - 1, h - 1},
                        dc);
        FramePanelRect(dc, TRect{0, 0, w, h}, 0);
    };
    m_fullPreview->ShowNoActivate();
    m_fullPreview->Repaint();
}

void TListManager::HideFullPreview() {
    if (m_fullPreview)
        m_fullPreview->Hide();
}

// Compares the paragraphs' own list attribute. A list found only through a style has no such
// paragraph, so the message is shown instead.
void TListManager::SelectListParagraphs() {
    const TAutoListHandle list = HighlightedList();
    if (!m_doc || list == kNoAutoList)
        return;
    TDoc& doc = *m_doc;
    if (!SelectParagraphsWhere(doc, [&doc, list](int32_t p) { return doc.Par(p).Format[kParList] == list; }))
        ShowInfo("Sorry but this list actually includes no paragraphs, or such paragraphs are part of currently "
                 "unavailable portions of this document.");
}

// Both steps are needed: RefreshLists saves the current highlight again, so erasing the entry
// alone would bring it back.
void TListManager::ForgetHighlight() {
    if (m_doc)
        m_remembered.erase(m_doc);
    List->SetItemIndex(-1);
    List->Invalidate();
}

TListManager* ListManager() { return Instance(); }
void SetListManager(TListManager* panel) { Instance() = panel; }
