/*
 * Supplies the marks shown with a line of text, such as breaks, tabs, optional hyphens, bookmarks,
 * tab leaders and note marks. Some functions only compute characters, labels or positions; the
 * Draw functions paint at coordinates given by the caller, the small glyphs being built from
 * filled rectangles. BreakLabel and DrawBreakLabel take the same break code, which selects the
 * wording in one and the line pattern in the other.
 */
#include "document/LineDrawing.h"

#include "document/Document.h"
#include "foundation/drawing/Drawing.h"
#include "foundation/text/CharTables.h"

#include <algorithm>

namespace {

void Fill(platform::TDeviceContext& dc, int32_t x, int32_t y, int32_t w, int32_t h, TColor color) {
    dc.FillRect({x, y, x + w, y + h}, static_cast<platform::TColorRef>(color));
}

} // namespace

int32_t TLineDrawState::CharLeft(int32_t index) const {
    // Must come before the clamp, whose upper bound would be -1 for an empty list. Otherwise an
    // index below 0 gives the first position and one past the end gives the last.
    if (Xs.empty())
        return 0;
    return Xs[static_cast<size_t>(std::clamp<int32_t>(index, 0, static_cast<int32_t>(Xs.size()) - 1))];
}

TColor TLineDrawState::MarkColor() const {
    if (Inactive || !CustomBackground)
        return TextColor;
    return SpecialSymbol;
}

std::array<uint8_t, 256> LineDisplayChars(bool showSpaces) {
    std::array<uint8_t, 256> table{};
    for (int c = 0; c < 256; ++c)
        table[c] = CodeDisplayChar[c];
    // The fixed-width spaces stay blank unless spaces are shown; the table
    // gives them no character of their own.
    const uint8_t fixedSpace = showSpaces ? 149 : 32;
    // These entries overwrite what the loop copied, so they must follow it. Entry 32 keeps the
    // table's character unless spaces are shown.
    table[19] = table[20] = table[21] = fixedSpace;
    if (showSpaces)
        table[32] = 183;
    return table;
}

std::string BreakLabel(uint8_t code, int32_t sectionBreakKind) {
    switch (code) {
    case kCodePageBreak:
        return "Page Break";
    case kCodeColumnBreak:
        return "Column Break";
    case kCodeSectionBreak:
        switch (sectionBreakKind) {
        case 0:
            return "Section Break (Continuous)";
        case 2:
            return "Section Break (Even Page)";
        case 3:
            return "Section Break (Odd Page)";
        // Kind 1 and unknown kinds end up here, so a section break is never left without a label.
        default:
            return "Section Break (Next Page)";
        }
    default:
        return {};
    }
}

void DrawLineBreakGlyph(platform::TDeviceContext& dc, int32_t cellLeft, int32_t cellWidth, int32_t top,
                        int32_t height, TColor color) {
    // Centres the 11 by 7 glyph: a cell 21 wide starts it 5 pixels in. A narrower cell gives a
    // negative shift, and the glyph overhangs on both sides.
    const int32_t x = cellLeft + (cellWidth - 11) / 2;
    const int32_t y = top + (height - 7) / 2;
    Fill(dc, x + 9, y, 1, 4, color);
    Fill(dc, x, y + 4, 9, 1, color);
    Fill(dc, x + 1, y + 3, 2, 3, color);
    Fill(dc, x + 2, y + 2, 2, 5, color);
}

void DrawTabArrow(platform::TDeviceContext& dc, int32_t cellLeft, int32_t cellWidth, int32_t top, int32_t height,
                  TColor color) {
    const int32_t x = cellLeft + (cellWidth - 10) / 2;
    const int32_t y = top + (height - 5) / 2;
    Fill(dc, x, y + 2, 6, 1, color);
    // The head narrows to the right in steps of 5, 3 and 1 rows, all centred on the shaft's row y
    // + 2.
    Fill(dc, x + 6, y, 2, 5, color);
    Fill(dc, x + 8, y + 1, 2, 3, color);
    Fill(dc, x + 9, y + 2, 3, 1, color);
}

void DrawOptionalHyphenGlyph(platform::TDeviceContext& dc, int32_t cellLeft, int32_t cellWidth, int32_t glyphTop,
                             int32_t ascent, int32_t descent, TColor color) {
    const int32_t x = cellLeft + cellWidth / 2;
    const int32_t top = glyphTop + 2;
    // With ascent 12 and descent 4 the stem is 12 high; the lower limit keeps one pixel for very
    // small fonts.
    const int32_t height = std::max(1, ascent + descent - 4);
    Fill(dc, x, top, 1, height, color);
    Fill(dc, x, top - 1, 3, 1, color);
    Fill(dc, x - 2, top + height, 3, 1, color);
}

void DrawBookmarkBracket(platform::TDeviceContext& dc, int32_t x, int32_t top, int32_t height, TBracketSide side,
                         TColor color) {
    // With x at 100 the opening bracket covers 99 to 103 and the closing one 96 to 100. Both
    // upright strokes fall on 99 and 100, with the arms pointing away from each other.
    const int32_t left = side == TBracketSide::Opening ? x - 1 : x + 1 - 5;
    Fill(dc, left, top, 5, 2, color);
    Fill(dc, left, top + height - 2, 5, 2, color);
    Fill(dc, side == TBracketSide::Opening ? left : left + 3, top, 2, height, color);
}

void DrawBreakLabel(platform::TDeviceContext& dc, uint8_t code, const std::string& label, int32_t boxLeft,
                    int32_t boxRight, int32_t baseline, TColor color) {
    const platform::TFontRef& font = dc.Font();
    if (!font)
        return;
    // Widens char by char, which suits the plain ASCII labels that BreakLabel returns.
    const std::u16string text(label.begin(), label.end());
    const int32_t width = font->TextWidth(text);
    const int32_t ascent = font->Metrics().Ascent;
    const int32_t descent = font->Metrics().Descent;
    // A narrow cell is widened so that the label always has room.
    if (boxRight - boxLeft < width + 30)
        boxRight = boxLeft + width + 30;
    const int32_t labelLeft = boxLeft + (boxRight - boxLeft - width) / 2;
    const int32_t top = baseline - ascent;
    const platform::TColorRef saved = dc.TextColor();
    const platform::TBkMode savedMode = dc.BkMode();
    dc.SetTextColor(static_cast<platform::TColorRef>(color));
    dc.SetBkMode(platform::TBkMode::Transparent);
    dc.ExtTextOut(labelLeft, top, text);
    // Colour and background mode are put back so that text drawn later in this context is
    // unaffected.
    dc.SetTextColor(saved);
    dc.SetBkMode(savedMode);
    if (boxRight - boxLeft - width <= 2)
        return;
    const int32_t y = top + (ascent + descent) / 2;
    const int32_t leftEnd = labelLeft - 2;
    const int32_t rightStart = labelLeft + width + 1;
    switch (code) {
    case kCodePageBreak:
        DrawAlternatePixels(dc, boxLeft, leftEnd, color, y);
        DrawAlternatePixels(dc, rightStart, boxRight - 1, color, y);
        break;
    case kCodeColumnBreak:
        DrawEveryThirdPixel(dc, boxLeft, leftEnd, color, y);
        DrawEveryThirdPixel(dc, rightStart, boxRight - 1, color, y);
        break;
    default:
        // Section breaks get a double line, one row above and one below the middle.
        for (int32_t line : {y - 1, y + 1}) {
            DrawAlternatePixels(dc, boxLeft, leftEnd, color, line);
            DrawAlternatePixels(dc, rightStart, boxRight - 1, color, line);
        }
        break;
    }
}

char LeaderChar(int32_t leader) {
    switch (leader) {
    case 1:
        return '.';
    case 2:
        return '-';
    case 3:
        return '_';
    default:
        return 0;
    }
}

// In a cell of 53 with characters 7 wide, 7 fit and 4 pixels remain. The offset is 4, which pushes
// the row against the right edge, or 2 for tab type 1. Underscores get 7 / 5 = 1 extra character
// instead and no offset.
TLeaderLayout LayoutTabLeader(int32_t leader, int32_t tabType, int32_t cellWidth, int32_t charWidth) {
    TLeaderLayout layout;
    if (charWidth <= 0 || cellWidth <= 0 || LeaderChar(leader) == 0)
        return layout;
    layout.Count = cellWidth / charWidth;
    const int32_t rest = cellWidth % charWidth;
    if (leader == 3) {
        // Underscores overlap into one line; the extra ones are clipped.
        layout.Count += std::max(1, layout.Count / 5);
        return layout;
    }
    layout.Offset = tabType == 1 ? rest / 2 : rest;
    return layout;
}

std::vector<int32_t> NoteMarkPositions(std::span<const int32_t> widths, int32_t cellLeft, int32_t cellWidth,
                                       bool symbols) {
    std::vector<int32_t> xs;
    const int32_t n = static_cast<int32_t>(widths.size());
    int32_t x = cellLeft;
    for (int32_t i = 0; i < n; ++i) {
        xs.push_back(x);
        // Symbols share the cell evenly and the first ones take the leftover pixels: 3 marks in a
        // width of 10 start at 0, 4 and 7. With no marks the loop never runs, so n is not 0 in the
        // division.
        if (symbols)
            x += cellWidth / n + (i < cellWidth % n ? 1 : 0);
        else
            x += widths[static_cast<size_t>(i)];
    }
    return xs;
}
