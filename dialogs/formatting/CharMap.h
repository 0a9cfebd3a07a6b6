#pragma once

#include "platform/Controls.h"
#include "platform/DeviceContext.h"
#include "platform/PaintBox.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class TCharMap;

// What a character map keeps in step in the window that holds it.
class TCharMapOwner {
public:
    virtual ~TCharMapOwner() = default;
    virtual bool HexCodes() const = 0;
    // The code typed in the owner's code box (0x80000000 when invalid).
    virtual int32_t TypedCode() const = 0;
    virtual bool IsCurrentMap(const TCharMap& map) const = 0;
    // The map's selection changed (rewrites the code box and the subset).
    virtual void SelectionChanged(TCharMap& map, bool codeChanged) = 0;
    // The subset entries for a new list of codes.
    virtual void SubsetsChanged(TCharMap& map) = 0;
    virtual void MapActivated(TCharMap& map) = 0;
    virtual void MapDoubleClicked(TCharMap& map) = 0;
};

// One entry of the Subset box: a Unicode block's name and number, or
// "Specials" (0x80000000) for codes outside every block.
struct TCharSubset {
    std::string Name;
    int32_t Block = 0;
};
std::vector<TCharSubset> CharSubsets(const std::vector<uint16_t>& codes);

// The characters of one font (or a given list of codes) in a grid of 16
// columns with a vertical scroll bar.
class TCharMap {
public:
    static constexpr int32_t kColumns = 16;
    static constexpr int32_t kCellWidth = 30;
    static constexpr int32_t kCellHeight = 32;

    TCharMap(platform::TComponent* owner, platform::TWinControl* parent, TCharMapOwner* mapOwner, int32_t visibleRows,
             bool favourites);

    platform::TPaintBox* Box;
    platform::TScrollBar* ScrollBar;

    // The main map's font.
    std::string FaceName;
    // The favourites map: one face per cell.
    std::vector<std::string> CellFaces;
    // Replaces the font's own codes (the symbol picker).
    std::optional<std::vector<uint16_t>> AllowedCodes;

    // Reads the font's codes (or the allowed ones), recomputes the rows and
    // keeps the selected code when the new list has it.
    void LoadFontGlyphs();
    // Sets the codes directly (the favourites map, and tests).
    void SetCodes(std::vector<uint16_t> codes, std::vector<std::string> faces = {});
    const std::vector<uint16_t>& Codes() const { return m_codes; }
    bool FromCmap() const { return m_fromCmap; }
    bool Empty() const { return m_codes.empty(); }

    // The single selection entry; a code not in the list selects the first.
    void SelectChar(int32_t code, const std::string& face, int32_t targetIndex, bool showLargePreview);
    int32_t SelectedCode() const { return m_selectedCode; }
    int32_t SelectedIndex() const { return m_selectedIndex; }
    const std::string& SelectedFace() const { return m_selectedFace; }
    bool LargePreviewShowing() const { return m_largePreview; }

    int32_t VisibleRows() const { return m_visibleRows; }
    int32_t TotalRows() const;
    int32_t FirstRow() const { return m_firstRow; }
    void SetFirstRow(int32_t row);
    void UpdateRows();
    void FitToGrid();

    // The cell under a client point; past the end of the list the nearest
    // existing cell when `nearest`, else -1.
    int32_t CellAt(int32_t x, int32_t y, bool nearest) const;
    // Keys: Page Up/Down, Home, End, arrows. True when taken.
    bool HandleKey(uint16_t key);
    void MouseDown(int32_t x, int32_t y);
    void MouseMove(int32_t x, int32_t y);
    void MouseUp();
    void DoubleClick();
    // A press and a release on the large preview, which lies over the map's
    // cells, in the preview's client pixels: they reach the map where they
    // fall, and a press soon after the map's own on the preview's middle
    // cell is the second click of a double-click.
    void PreviewMouseDown(int32_t x, int32_t y);
    void PreviewMouseUp();
    const platform::THintWindow& LargePreview() const { return *m_preview; }
    // The large preview's hint: the selected favourite's, as its cell gives.
    std::string PreviewHint() const;
    // A wheel turn: a page a notch with Shift (or when the system's lines
    // reach a page), else the system's number of lines.
    void MouseWheel(int delta, bool shift);
    void FocusChanged(bool focused);
    // The favourites map's hint for a cell; empty past the end.
    std::string HintAt(int32_t x, int32_t y) const;
    std::string CodeText(int32_t code) const;

    void Invalidate();
    void Paint(platform::TDeviceContext& dc);

private:
    void SelectIndex(int32_t index, bool showLargePreview);
    void ShowLargePreview();
    int32_t IndexOf(int32_t code, const std::string& face) const;

    TCharMapOwner* m_owner;
    int32_t m_visibleRows;
    bool m_favourites;
    std::vector<uint16_t> m_codes;
    bool m_fromCmap = false;
    int32_t m_firstRow = 0;
    int32_t m_selectedCode = -1;
    int32_t m_selectedIndex = -1;
    std::string m_selectedFace;
    bool m_largePreview = false;
    bool m_captured = false;
    bool m_syncingScroll = false;
    uint64_t m_lastPress = 0;
    platform::THintWindow* m_preview = nullptr;
};
