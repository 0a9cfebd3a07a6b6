/*
 * Draws a scrollable grid of character codes, tracks one selected cell and shows its glyph
 * enlarged in a hint window above the grid. Keys, mouse presses and font loading lead to
 * SelectChar, which finds the cell, moves the view, stores the selection and then tells the owner
 * through TCharMapOwner. The view is held in m_firstRow and mirrored in the scroll bar;
 * m_syncingScroll keeps the map's own scroll bar updates from coming back as user scrolling. In
 * favourites mode a cell is a code plus a face from CellFaces, otherwise FaceName serves the whole
 * grid.
 */
#include "dialogs/formatting/CharMap.h"

#include "foundation/base/Constants.h"
#include "foundation/drawing/Colors.h"
#include "foundation/drawing/FontManager.h"
#include "platform/Clock.h"
#include "platform/DocViewWindow.h"
#include "platform/FontEngine.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

using namespace platform;

// Face names as the window's font box shows them.
std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// Integer arithmetic: 16 * 96 / 72 gives 21 pixels, and the 27 pt preview below gives exactly 36.
constexpr int32_t kGridEm = 16 * 96 / 72;    // 16 pt at 96 pixels per inch
constexpr int32_t kPreviewEm = 27 * 96 / 72; // 27 pt
constexpr int32_t kScrollBarWidth = 16;

TFontRef FaceFont(const std::string& face, int32_t em) {
    TFontRequest request;
    request.FaceName = face;
    // A negative height asks for the em size, as in a Windows LOGFONT; a positive one would mean
    // the cell height and give smaller glyphs.
    request.Height = -em;
    if (ResolvesToSymbolFont(face))
        request.Charset = 2;
    return MakeFont(request);
}

TColorRef Sys(TSystemColor which) { return SystemColor(which); }

// Centres one glyph in the cell by its measured width and the font's line height. A glyph 11
// pixels wide in a 31 pixel cell starts 10 pixels from the left. A null font draws nothing.
void DrawGlyph(TDeviceContext& dc, const TRect& cell, const TFontRef& font, uint16_t code) {
    if (!font)
        return;
    dc.SelectFont(font);
    const std::u16string text(1, char16_t(code));
    const int32_t width = font->TextWidth(text);
    const int32_t height = font->Metrics().Height;
    dc.ExtTextOut(cell.Left + (cell.Right - cell.Left - width) / 2, cell.Top + (cell.Bottom - cell.Top - height) / 2,
                  text);
}

} // namespace

// Lists each run of codes from one block once, comparing only with the last block seen, so codes
// should come in ascending order: a block that returns after another one gets a second entry.
// Codes outside every block don't touch `last`, so they never split a run; they share one entry at
// the end.
std::vector<TCharSubset> CharSubsets(const std::vector<uint16_t>& codes) {
    std::vector<TCharSubset> subsets;
    bool specials = false;
    int32_t last = -1;
    for (uint16_t code : codes) {
        const int32_t block = UnicodeRangeIndex(code);
        if (block == kNoUnicodeRange) {
            specials = true;
            continue;
        }
        if (block != last) {
            subsets.push_back({kUnicodeRanges[size_t(block)].Name, block});
            last = block;
        }
    }
    if (specials)
        subsets.push_back({"Specials", kNoUnicodeRange});
    return subsets;
}

// The handlers capture `this`, so the map must stay alive as long as its controls can raise
// events. FitToGrid comes last because it needs both the box and the scroll bar.
TCharMap::TCharMap(TComponent* owner, TWinControl* parent, TCharMapOwner* mapOwner, int32_t visibleRows,
                   bool favourites)
    : m_owner(mapOwner), m_visibleRows(visibleRows), m_favourites(favourites) {
    Box = new TPaintBox(owner);
    Box->SetParent(parent);
    ScrollBar = new TScrollBar(owner, TScrollBarKind::Vertical);
    ScrollBar->SetParent(parent);
    m_preview = new THintWindow(owner);
    Box->OnPaint = [this](TPaintBox&, TDeviceContext& dc) { Paint(dc); };
    Box->OnMouseDown = [this](TPaintBox&, int x, int y) { MouseDown(x, y); };
    Box->OnMouseMove = [this](TPaintBox&, int x, int y) { MouseMove(x, y); };
    Box->OnMouseUp = [this](TPaintBox&, int, int) { MouseUp(); };
    Box->OnDblClick = [this](TComponent*) { DoubleClick(); };
    Box->OnHint = [this](TPaintBox&, int x, int y) { return Wide(HintAt(x, y)); };
    m_preview->OnMouseDown = [this](THintWindow&, int x, int y) { PreviewMouseDown(x, y); };
    m_preview->OnMouseUp = [this](THintWindow&, int, int) { PreviewMouseUp(); };
    m_preview->OnHint = [this](THintWindow&, int, int) { return Wide(PreviewHint()); };
    Box->OnMouseWheel = [this](TPaintBox&, int delta, TShiftState shift) { MouseWheel(delta, shift & ssShift); };
    Box->OnFocusChange = [this](TPaintBox&, bool focused) { FocusChanged(focused); };
    // Clearing the key marks it as handled; keys the map doesn't take pass on unchanged.
    Box->OnKeyDown = [this](TComponent*, uint16_t& key, TShiftState) {
        if (HandleKey(key))
            key = 0;
    };
    ScrollBar->OnChange = [this](TComponent*) {
        if (!m_syncingScroll)
            SetFirstRow(ScrollBar->Position());
    };
    m_preview->OnPaint = [this](THintWindow& hint, TDeviceContext& dc) {
        const TRect all{0, 0, hint.Width(), hint.Height()};
        dc.FillRect(all, Sys(TSystemColor::ButtonShadow));
        dc.FillRect({1, 1, all.Right - 1, all.Bottom - 1}, 0xFFFFFF);
        if (m_selectedIndex < 0)
            return;
        dc.SetBkMode(TBkMode::Transparent);
        dc.SetTextColor(0);
        // In favourites mode the face belongs to the selected cell, so the preview uses the one
        // SelectChar stored.
        DrawGlyph(dc, all, FaceFont(m_favourites ? m_selectedFace : FaceName, kPreviewEm), uint16_t(m_selectedCode));
    };
    FitToGrid();
}

// Rounds up to whole rows, so 33 codes need (33 + 15) / 16 = 3. The result is at least
// m_visibleRows, which keeps TotalRows() - m_visibleRows from going negative where it is the upper
// bound of a clamp.
int32_t TCharMap::TotalRows() const {
    const int32_t rows = (int32_t(m_codes.size()) + kColumns - 1) / kColumns;
    return std::max(m_visibleRows, rows);
}

void TCharMap::FitToGrid() {
    // Neighbouring cells share a one pixel border; the extra pixel closes the grid at the right
    // and the bottom.
    const int32_t width = kColumns * kCellWidth + 1;
    const int32_t height = m_visibleRows * kCellHeight + 1;
    Box->SetBounds(Box->Left(), Box->Top(), width, height);
    ScrollBar->SetBounds(Box->Left() + width + 2, Box->Top(), kScrollBarWidth, height);
}

void TCharMap::UpdateRows() {
    const int32_t total = TotalRows();
    m_syncingScroll = true;
    if (total > m_visibleRows) {
        ScrollBar->SetControlPageSize(m_visibleRows);
        ScrollBar->LargeChange = std::max(1, m_visibleRows - 1);
        // The range ends at total - 1 because the page size is taken off the reachable end: with
        // 20 rows and 7 visible, the thumb stops at row 13.
        ScrollBar->SetParams(std::min(m_firstRow, total - m_visibleRows), 0, total - 1);
        ScrollBar->SetEnabled(true);
    } else {
        ScrollBar->SetParams(0, 0, 0);
        ScrollBar->SetEnabled(false);
    }
    m_syncingScroll = false;
    m_firstRow = std::clamp(m_firstRow, 0, total - m_visibleRows);
}

void TCharMap::SetFirstRow(int32_t row) {
    row = std::clamp(row, 0, TotalRows() - m_visibleRows);
    m_firstRow = row;
    m_syncingScroll = true;
    ScrollBar->SetPosition(row);
    m_syncingScroll = false;
    // The preview is placed over the selected cell, which has just moved or left the view, so it
    // is closed. The selection itself stays.
    m_largePreview = false;
    m_preview->Hide();
    Invalidate();
}

void TCharMap::LoadFontGlyphs() {
    std::vector<uint16_t> codes;
    m_fromCmap = false;
    if (AllowedCodes) {
        codes = *AllowedCodes;
    } else {
        auto dc = CreateMemoryDC();
        dc->SelectFont(FaceFont(FaceName, kGridEm));
        ListFontCharacters(*dc, codes, m_fromCmap);
    }
    const int32_t keep = m_selectedCode;
    m_codes = std::move(codes);
    m_selectedIndex = -1;
    // Forgetting the old selection makes SelectChar see a change and notify the owner even when
    // the same code lands in the same cell again.
    m_selectedCode = -1;
    UpdateRows();
    // The owner gets the new subsets before SelectChar reports a selection, since its
    // SelectionChanged works with the subset list.
    m_owner->SubsetsChanged(*this);
    if (!m_codes.empty())
        SelectChar(keep, FaceName, -1, false);
    Invalidate();
}

void TCharMap::SetCodes(std::vector<uint16_t> codes, std::vector<std::string> faces) {
    m_codes = std::move(codes);
    CellFaces = std::move(faces);
    // Pads or cuts the faces to one per code, so that an index valid for m_codes is valid for
    // CellFaces too.
    CellFaces.resize(m_codes.size());
    if (m_selectedIndex >= int32_t(m_codes.size()))
        m_selectedIndex = -1;
    if (m_selectedIndex < 0) {
        m_selectedCode = -1;
        m_selectedFace.clear();
    }
    UpdateRows();
    Invalidate();
}

// Favourites may hold the same code in several faces, so there the face must match as well. The
// first match wins.
int32_t TCharMap::IndexOf(int32_t code, const std::string& face) const {
    for (size_t i = 0; i < m_codes.size(); ++i)
        if (m_codes[i] == code && (!m_favourites || CellFaces[i] == face))
            return int32_t(i);
    return -1;
}

// A targetIndex of -1 means no cell was aimed at; only then can a call that changes nothing return
// early. The selection is stored before the owner is called, so the owner can read it back, and
// ShowLargePreview runs last because it places the window from the new m_firstRow and
// m_selectedIndex.
void TCharMap::SelectChar(int32_t code, const std::string& face, int32_t targetIndex, bool showLargePreview) {
    if (m_codes.empty())
        return;
    int32_t index = IndexOf(code, face);
    if (index < 0)
        index = 0;
    const std::string newFace = m_favourites ? CellFaces[size_t(index)] : FaceName;
    const bool codeChanged = m_codes[size_t(index)] != m_selectedCode || newFace != m_selectedFace;
    if (!codeChanged && showLargePreview == m_largePreview && targetIndex < 0 && index == m_selectedIndex)
        return;
    // From the target's row (made the bottom row when out of view), then the
    // selection is brought into view.
    int32_t first = m_firstRow;
    // With 7 visible rows starting at 0, target index 200 lies in row 12, so the view starts at 12
    // - 7 + 1 = 6.
    if (targetIndex >= 0) {
        const int32_t targetRow = targetIndex / kColumns;
        if (targetRow < first || targetRow >= first + m_visibleRows)
            first = targetRow - m_visibleRows + 1;
    }
    const int32_t row = index / kColumns;
    if (row < first)
        first = row;
    else if (row >= first + m_visibleRows)
        first = row - m_visibleRows + 1;
    first = std::clamp(first, 0, TotalRows() - m_visibleRows);
    m_firstRow = first;
    m_syncingScroll = true;
    ScrollBar->SetPosition(first);
    m_syncingScroll = false;
    m_selectedIndex = index;
    m_selectedCode = m_codes[size_t(index)];
    m_selectedFace = newFace;
    m_largePreview = showLargePreview;
    m_owner->SelectionChanged(*this, codeChanged);
    Invalidate();
    ShowLargePreview();
}

// Clamps the index, so callers may step past either end. It passes the index on as the target, so
// SelectChar does not return early and the owner is notified even if the selection stays put.
void TCharMap::SelectIndex(int32_t index, bool showLargePreview) {
    if (m_codes.empty())
        return;
    index = std::clamp(index, 0, int32_t(m_codes.size()) - 1);
    SelectChar(m_codes[size_t(index)], m_favourites ? CellFaces[size_t(index)] : FaceName, index, showLargePreview);
}

void TCharMap::ShowLargePreview() {
    if (!m_largePreview || m_selectedIndex < 0) {
        m_preview->Hide();
        return;
    }
    int x = 0, y = 0;
    ClientOriginOnScreen(*Box, x, y);
    const int32_t column = m_selectedIndex % kColumns;
    const int32_t row = m_selectedIndex / kColumns - m_firstRow;
    // The preview is 50 by 53 pixels over a 30 by 32 cell. Moving it left and up by a third of a
    // cell, 10 pixels, centres it.
    const int32_t width = kCellWidth * 5 / 3, height = kCellHeight * 5 / 3;
    m_preview->SetBounds(x + column * kCellWidth - kCellWidth / 3, y + row * kCellHeight - kCellHeight / 3, width,
                         height);
    // Shown without activation so the box keeps the focus; losing it would run
    // FocusChanged(false), which closes the preview.
    m_preview->ShowNoActivate();
    m_preview->Repaint();
}

int32_t TCharMap::CellAt(int32_t x, int32_t y, bool nearest) const {
    // Points outside the grid, as in a drag, count as its nearest edge cell.
    x = std::clamp(x, 0, kColumns * kCellWidth - 1);
    y = std::clamp(y, 0, m_visibleRows * kCellHeight - 1);
    const int32_t column = std::min(kColumns - 1, x / kCellWidth);
    const int32_t row = m_firstRow + y / kCellHeight;
    const int32_t index = row * kColumns + column;
    if (index < int32_t(m_codes.size()))
        return index;
    if (!nearest || m_codes.empty())
        return -1;
    // Searches the visible rows for the fewest column plus row steps; on a tie the earlier cell
    // stays. With 33 codes and the view at the top, a click in row 2, column 5 gives index 21, one
    // row up, rather than index 32, five columns left.
    int32_t best = -1, bestDistance = 0;
    for (int32_t r = m_firstRow; r < m_firstRow + m_visibleRows; ++r)
        for (int32_t c = 0; c < kColumns; ++c) {
            const int32_t i = r * kColumns + c;
            if (i >= int32_t(m_codes.size()))
                break;
            const int32_t distance = std::abs(c - column) + std::abs(r - row);
            if (best < 0 || distance < bestDistance) {
                best = i;
                bestDistance = distance;
            }
        }
    return best;
}

bool TCharMap::HandleKey(uint16_t key) {
    if (m_codes.empty())
        return false;
    const int32_t count = int32_t(m_codes.size());
    const int32_t index = std::max(0, m_selectedIndex);
    // A page is one row less than the view, so one row stays visible as context.
    const int32_t step = std::max(1, m_visibleRows - 1);
    switch (key) {
    // A page turns the view as well, so that repeated presses keep going.
    case kVkPrior: {
        const int32_t first = std::max(0, m_firstRow - step);
        // m_firstRow must move before SelectIndex, since SelectChar starts from it. From row 10
        // with 7 visible, the page goes to row 4; with the old value, row 4 would be out of view
        // and become the bottom row, pulling the view to the top.
        m_firstRow = first;
        SelectIndex(first * kColumns, false);
        Invalidate();
        return true;
    }
    case kVkNext: {
        const int32_t total = TotalRows();
        if (m_firstRow + m_visibleRows < total) {
            const int32_t first = std::min(total - m_visibleRows, m_firstRow + step);
            m_firstRow = first;
            SelectIndex(first * kColumns, false);
            Invalidate();
        }
        return true;
    }
    case kVkHome: SelectIndex(0, false); return true;
    case kVkEnd: SelectIndex(count - 1, false); return true;
    case kVkLeft: SelectIndex(index - 1, false); return true;
    case kVkRight: SelectIndex(index + 1, false); return true;
    case kVkUp:
        if (index >= kColumns)
            SelectIndex(index - kColumns, false);
        return true;
    case kVkDown:
        // Moves only if a lower row exists. With 33 codes, Down from index 20 aims at 36 and stops
        // at the last code, 32.
        if (index / kColumns < (count - 1) / kColumns)
            SelectIndex(std::min(count - 1, index + kColumns), false);
        return true;
    default: return false;
    }
}

void TCharMap::MouseDown(int32_t x, int32_t y) {
    // The time is kept because the preview opened by this press covers the cell, so a second click
    // arrives in PreviewMouseDown instead.
    m_lastPress = TickCount();
    Box->SetFocus();
    m_owner->MapActivated(*this);
    const int32_t index = CellAt(x, y, true);
    if (index >= 0)
        SelectIndex(index, true);
    m_captured = true;
}

void TCharMap::MouseMove(int32_t x, int32_t y) {
    if (!m_captured)
        return;
    // Past the top or bottom edge the view scrolls a row at a time.
    if (y < 0 && m_selectedIndex >= kColumns)
        SelectIndex(m_selectedIndex - kColumns, true);
    else if (y >= m_visibleRows * kCellHeight && m_firstRow + m_visibleRows < TotalRows())
        SelectIndex(std::min(int32_t(m_codes.size()) - 1, m_selectedIndex + kColumns), true);
    else {
        const int32_t index = CellAt(x, y, true);
        if (index >= 0)
            SelectIndex(index, true);
    }
}

void TCharMap::MouseUp() { m_captured = false; }

void TCharMap::PreviewMouseDown(int32_t x, int32_t y) {
    const int32_t width = m_preview->Width(), height = m_preview->Height();
    // Tests for a cell-sized area round the centre: in a preview 50 pixels wide, x from 11 to 39
    // passes.
    const bool middle = std::abs(2 * x - width) < kCellWidth && std::abs(2 * y - height) < kCellHeight;
    if (middle && m_lastPress && TickCount() - m_lastPress <= uint64_t(std::max(0, DoubleClickTime()))) {
        // Cleared so that a third quick press starts a new click instead of a second double-click.
        m_lastPress = 0;
        DoubleClick();
        return;
    }
    int bx = 0, by = 0;
    ClientOriginOnScreen(*Box, bx, by);
    // Goes through screen coordinates to the box's client pixels, so the press selects the cell
    // lying under that point of the preview.
    MouseDown(x + m_preview->Left() - bx, y + m_preview->Top() - by);
}

void TCharMap::PreviewMouseUp() { MouseUp(); }

std::string TCharMap::PreviewHint() const {
    if (!m_favourites || m_selectedIndex < 0 || m_selectedIndex >= int32_t(m_codes.size()))
        return std::string();
    return CellFaces[size_t(m_selectedIndex)] + " (" + CodeText(m_codes[size_t(m_selectedIndex)]) + ")";
}

void TCharMap::DoubleClick() {
    // Reselects the same character without the large preview, which closes it before the owner
    // acts.
    if (m_selectedIndex >= 0)
        SelectChar(m_selectedCode, m_selectedFace, -1, false);
    m_owner->MapDoubleClicked(*this);
}

void TCharMap::MouseWheel(int delta, bool shift) {
    // A wheel notch is 120 units, and turning away from the user is positive, hence the
    // subtraction below. With 3 lines a notch, a delta of -240 moves the view 6 rows down.
    const int32_t notches = delta / 120;
    if (notches == 0 || TotalRows() <= m_visibleRows)
        return;
    const int32_t page = std::max(1, m_visibleRows - 1);
    const int32_t lines = WheelScrollLines();
    const int32_t step = shift || lines <= 0 || lines >= page ? page : lines;
    SetFirstRow(m_firstRow - notches * step);
}

void TCharMap::FocusChanged(bool focused) {
    if (focused) {
        m_owner->MapActivated(*this);
    } else {
        m_largePreview = false;
        m_preview->Hide();
        // Ends a drag too, as the mouse release may go to another window.
        m_captured = false;
    }
    Invalidate();
}

std::string TCharMap::CodeText(int32_t code) const {
    // Large enough for any 32-bit value: -2147483648 takes 11 characters plus the terminator.
    char text[16];
    std::snprintf(text, sizeof text, m_owner->HexCodes() ? "%x" : "%d", code);
    return text;
}

std::string TCharMap::HintAt(int32_t x, int32_t y) const {
    if (!m_favourites)
        return std::string();
    const int32_t index = CellAt(x, y, false);
    if (index < 0)
        return std::string();
    return CellFaces[size_t(index)] + " (" + CodeText(m_codes[size_t(index)]) + ")";
}

void TCharMap::Invalidate() { Box->Invalidate(); }

void TCharMap::Paint(TDeviceContext& dc) {
    // One font serves the main grid, so it is made once per paint; favourites need one for each
    // cell.
    const TFontRef grid = m_favourites ? TFontRef() : FaceFont(FaceName, kGridEm);
    // The strong highlight appears only while this is the current map and the code box holds the
    // selected code; otherwise the selection is drawn paler.
    const bool active = m_owner->IsCurrentMap(*this) && m_owner->TypedCode() == m_selectedCode;
    dc.SetBkMode(TBkMode::Transparent);
    for (int32_t r = 0; r < m_visibleRows; ++r)
        for (int32_t c = 0; c < kColumns; ++c) {
            const int32_t index = (m_firstRow + r) * kColumns + c;
            const TRect cell{c * kCellWidth, r * kCellHeight, (c + 1) * kCellWidth + 1, (r + 1) * kCellHeight + 1};
            const bool selected = index == m_selectedIndex;
            TColorRef back = Sys(TSystemColor::Window), ink = Sys(TSystemColor::WindowText);
            if (selected) {
                back = active ? 0xD77800 : 0xDBCDBF;
                ink = active ? 0xFFFFFF : 0;
            }
            // Fills the whole cell black, then the inside, leaving a one pixel frame. Cells past
            // the end of the list get the frame but no glyph.
            dc.FillRect(cell, 0);
            dc.FillRect({cell.Left + 1, cell.Top + 1, cell.Right - 1, cell.Bottom - 1}, back);
            if (index >= int32_t(m_codes.size()))
                continue;
            dc.SetTextColor(ink);
            const TFontRef font = m_favourites ? FaceFont(CellFaces[size_t(index)], kGridEm) : grid;
            DrawGlyph(dc, cell, font, m_codes[size_t(index)]);
            if (selected && !m_largePreview && Box->Focused())
                dc.DrawFocusRect({cell.Left + 2, cell.Top + 2, cell.Right - 2, cell.Bottom - 2});
        }
}
