#pragma once

#include "dialogs/ListPreview.h"
#include "document/AutoLists.h"
#include "platform/Controls.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class TDoc;
class TPanelList;

// Rows, columns and cell height of the list panel's grid for the room the
// panel has below its filter box.
struct TListPanelGrid {
    int32_t Rows = 1;
    int32_t Columns = 1;
    int32_t ItemHeight = 0;
};
TListPanelGrid ListPanelGrid(int32_t clientWidth, int32_t available, int32_t scrollBarHeight);

// The lists of a document that the panel shows for the filter (0 bulleted,
// 1 numbered, 2 outline, 3 all): those its paragraphs use, in paragraph
// order, then those only styles use.
std::vector<TAutoListHandle> ListsForPanel(const TDoc& doc, int32_t filter);

// The "Lists" page of the control board: the active document's lists as a
// grid of previews.
class TListManager final : public platform::TPanel {
public:
    explicit TListManager(platform::TComponent* owner);

    void Arrange(int32_t width, int32_t height);
    // The board's refresh: the document's lists of the chosen kind.
    void RefreshLists(TDoc* doc);
    // The highlighted list's handle; kNoAutoList for none.
    TAutoListHandle HighlightedList() const;
    const std::vector<TAutoListHandle>& Shown() const { return m_lists; }
    // Command 9330 and the double-click.
    void SelectListParagraphs();
    // The document shown; null for none.
    TDoc* Document() const { return m_doc; }
    // No list highlighted, and none remembered for the document.
    void ForgetHighlight();

    // The mouse over the list, in its pixels: over a cut-off preview the
    // "Full preview" button comes to its cell's bottom-right corner.
    void HoverAt(int32_t x, int32_t y);
    // The hovered list drawn whole in a window over its preview.
    void ShowFullPreview();
    const platform::THintWindow* FullPreview() const { return m_fullPreview.get(); }

    platform::TLabel* ShowLabel;
    platform::TComboBox* Filter;
    TPanelList* List;
    platform::TButton* FullPreviewBtn = nullptr;

private:
    void DrawCell(platform::TDeviceContext& dc, int32_t index, const platform::TRect& rect, bool selected);
    TGenerateListPreviewOptions OptionsFor(int32_t index, const TAutoList& list) const;
    void HideFullPreview();

    struct TRemembered {
        TAutoListHandle Highlighted = kNoAutoList;
        int32_t TopIndex = 0;
    };
    TDoc* m_doc = nullptr;
    std::vector<TAutoListHandle> m_lists;
    std::vector<ListPreviewInfo> m_previews;
    std::vector<platform::TRect> m_previewRects; // in the list's pixels
    int32_t m_hoverIndex = -1;
    platform::TRect m_hoverRect{}; // the hovered preview, in screen pixels
    std::unique_ptr<platform::THintWindow> m_fullPreview;
    std::map<const TDoc*, TRemembered> m_remembered;
    bool m_refreshing = false;
};

TListManager* ListManager();
void SetListManager(TListManager* panel);
