#pragma once

#include "platform/Controls.h"
#include "platform/DeviceContext.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class TDoc;
class TPanelList;
class TStyle;

// The "Styles" page of the control board: the active document's styles as
// samples in their own formatting, or as a tree by base style.
class TStylePanel final : public platform::TPanel {
public:
    static constexpr int32_t kRowHeight = 34;

    explicit TStylePanel(platform::TComponent* owner);

    void Arrange(int32_t width, int32_t height);
    // The board's refresh: the document's styles, sorted by display name.
    void RefreshStyles(TDoc* doc);
    // The highlighted style's index in the document; -1 for none.
    int32_t HighlightedStyle() const;
    void HighlightStyle(int32_t index);
    // The list row of a document style; -1 for none.
    int32_t RowOfStyle(int32_t index) const;

    // Commands 9600 (new), 9601 (modify) and 9625 (import); true when the
    // document's styles changed.
    bool EditStyle(int32_t command);
    bool DeleteStyle();                          // 9610
    void SelectStyleParagraphs();                // 9620
    void ApplyHighlightedStyle();                // 9615
    void UpdateHighlightedStyle();               // 9609
    // Dropping a style of the tree onto another makes that its base.
    bool CanDrop(int32_t style, int32_t target) const;
    bool DropStyle(int32_t style, int32_t target);
    std::u16string StyleHint(int32_t index) const;
    // The tree's hint over a node (0: none), as over the list's row.
    std::u16string NodeHint(platform::TTreeView::TNodeId node) const;

    platform::TLabel* Caption;
    platform::TRadioButton* TreeButton;
    platform::TRadioButton* ListButton;
    TPanelList* List;
    platform::TTreeView* Tree;
    platform::TCheckBox* ShowDescriptions;

private:
    void DrawRow(platform::TDeviceContext& dc, int32_t row, const platform::TRect& rect, bool selected);
    void FillTree();
    void Remember();

    TDoc* m_doc = nullptr;
    std::vector<int32_t> m_rows; // document style index of each list row
    std::map<const TDoc*, int32_t> m_remembered;
    bool m_refreshing = false;
};

TStylePanel* StylePanel();
void SetStylePanel(TStylePanel* panel);
bool IsStylePanelCommand(int32_t id);
void RunStylePanelCommand(int32_t id);
