#pragma once

#include "document/TextPos.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class TDoc;
class TPar;

// One heading of the document map.
struct TDocMapItem {
    std::u16string Text;
    int32_t ParIndex = 0;
    const TPar* Par = nullptr;
    std::u16string TextKey; // the paragraph's text, to know the heading again
    int32_t Level = 0;      // 0 to 8
    bool Collapsed = false;
    bool Selected = false;
    // Scratch of a move and of a level change.
    int32_t FirstPar = 0;
    int32_t ParCount = 0;
    int32_t NewLevel = 0;
};

// A document's headings in document order, with what the map keeps of them.
struct TDocMapItems {
    std::vector<TDocMapItem> Items;
    int32_t Current = -1;
    int32_t HScroll = 0;
    int32_t TopRow = 0;
    uint32_t Serial = 0; // the document's undo state when the list was built
    int32_t Count() const { return static_cast<int32_t>(Items.size()); }
};

inline constexpr char16_t kTextlessHeading[] = u"_textless heading_";
inline constexpr char16_t kNoHeading[] = u"<No heading in document>";

// The headings of the main story (outline level below body text), their
// text cut to 128 characters and trimmed.
TDocMapItems BuildHeadingList(TDoc& doc);
// Whether the lists differ in count, paragraph, index or text.
bool HeadingListsDiffer(const TDocMapItems& a, const TDocMapItems& b);
// The new list takes over the collapsed and selected marks of the headings
// it knows again, and the previous list's scroll positions.
void CarryOverHeadingState(const TDocMapItems& previous, TDocMapItems& list);

// The current heading for a caret paragraph; -1 when none.
int32_t FindHeadingForParagraph(const TDocMapItems& items, int32_t paragraph);
int32_t IndexOfParagraphObject(const TDocMapItems& items, const TPar* par);
int32_t SelectedCount(const TDocMapItems& items);
void ClearSelection(TDocMapItems& items);

// The outline of the active document on the control board's headings page:
// its rows, the current heading and the operations of the map commands.
class TDocMap {
public:
    TDocMap();

    // The document's list, made and kept up to date; the map shows it.
    TDocMapItems& ListOf(TDoc& doc);
    void ForgetDocument(const TDoc& doc);
    // The board's page refresh: rebuilds the document's list when its
    // headings changed and finds the heading of the caret.
    void RefreshFrom(TDoc& doc);

    void Attach(TDocMapItems* items) { m_items = items; }
    TDocMapItems* Items() const { return m_items; }
    void Refresh(int32_t current);
    // Counts the refreshes, so the view knows when to bring the current row into view.
    uint32_t RefreshCount() const { return m_refreshes; }
    // Indices into Items of the rows shown, top to bottom.
    const std::vector<int32_t>& Rows() const { return m_rows; }
    // A click on a row's text: Ctrl toggles it, Shift selects the rows from
    // the current one, a double click folds it; else the caret goes there.
    void ClickRow(int32_t row, bool ctrl, bool shift, bool doubleClick);
    void ToggleCollapsed(int32_t row);

    // The selected items in order, each collapsed one with its descendants.
    std::vector<int32_t> AffectedItems() const;
    void DeleteHeadings(bool withBody);
    void SelectHeadings(bool withBody);
    void ConvertToBodyText();
    bool CanShiftLevels(int32_t delta);
    void ApplyLevels();
    // What "Send Map to Clipboard" puts there.
    std::u16string OutlineText() const;
    void CopyOutline();
    void ExpandAll();
    void CollapseAll();
    // A move drag dropped before the row (rows count for after the last).
    void MoveHeadings(int32_t targetRow);
    // A level drag dropped `steps` levels to the right (negative: left).
    void ShiftLevelsByDrag(int32_t steps);

    // Commands 6550, 6551, 6570, 6571, 6575, 6580 to 6583, 6585.
    void RunCommand(int32_t id);
    bool CommandEnabled(int32_t id);

    bool ShownOnce = false;
    bool CaretDriven = false;

private:
    // One fragment per affected heading's block (the heading alone, or with its body).
    void HeadingFragments(bool withBody, TCompoundFragment& fragments) const;

    TDoc* m_doc = nullptr;
    TDocMapItems m_empty;
    TDocMapItems* m_items = &m_empty;
    std::vector<int32_t> m_rows;
    uint32_t m_refreshes = 0;
    std::map<const TDoc*, std::unique_ptr<TDocMapItems>> m_lists;
};

// The board's headings page; null until it was first shown.
TDocMap* DocMap();
void SetDocMap(TDocMap* map);
