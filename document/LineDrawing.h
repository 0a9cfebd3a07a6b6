#pragma once

#include "document/Line.h"
#include "foundation/drawing/Colors.h"
#include "foundation/text/Formats.h"
#include "platform/DeviceContext.h"

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class TDoc;
class TPar;
struct TSharedFont;

// Drawing of laid-out lines: the text with its character effects, the
// selection, objects and list markers (LineDrawing.cpp), the decorations
// around the text (LineDecorations.cpp) and the formatting marks and special
// characters (FormatMarks.cpp). Coordinates are device pixels.

// Fixed colours of the painter; they pass through the smart colours.
constexpr TColor kLightGrey = RgbColor(0xC0, 0xC0, 0xC0);
constexpr TColor kGrey = RgbColor(0x80, 0x80, 0x80);

// A stretch of the line whose underline is drawn after the text: character
// indexes within the line, the glyph top, ascent and descent of its font.
struct TDecorationRun {
    int32_t First = 0;
    int32_t End = 0; // behind the last character
    int32_t GlyphTop = 0;
    int32_t Ascent = 0;
    int32_t Descent = 0;
    TCharFormat Format{};
};

// What the marks and decorations read of the line being drawn. The painter
// fills it; tests fill it by hand.
struct TLineDrawState {
    platform::TDeviceContext* DC = nullptr;
    TDoc* Doc = nullptr;
    int32_t OriginX = 0;   // x of the line's first character position 0
    int32_t Top = 0;       // the line's top
    int32_t Baseline = 0;
    int32_t TextTop = 0;   // y of the line's text top
    int32_t BandLeft = 0;  // left edge of the line's column band
    // x of each character's left edge from OriginX; CharCount + 1 entries.
    std::vector<int32_t> Xs;
    TCharFormat Format{};
    TSharedFont* Font = nullptr;
    TColor TextColor = 0;
    TColor AutoText = 0;        // "Auto Text"
    TColor SpecialSymbol = 0;   // "Special Symbol"
    TColor Background = RgbColor(255, 255, 255); // "Page Background"
    bool Device = false;        // kFlagDeviceDrawing
    bool Marks = false;         // "Special Symbols" mode in effect
    uint8_t MarkTypes = 255;    // "SpecSymbTypesEx"
    bool CustomBackground = false;
    bool Inactive = false;
    int32_t Zoom = 100;
    int32_t PixelsPerInch = 96;
    std::vector<TDecorationRun> Runs;

    int32_t CharLeft(int32_t index) const;
    // The colour formatting marks are drawn in.
    TColor MarkColor() const;
};

// Special Symbols bits of "SpecSymbTypesEx".
enum TMarkType : uint8_t {
    kMarkTabs = 1,
    kMarkSpaces = 2,
    kMarkParEnds = 4,
    kMarkOptionalHyphens = 8,
    kMarkBookmarks = 16,
    kMarkNoteMarks = 32,
};

// ---- Decorations (LineDecorations.cpp) ----

// The rectangles of a straight underline of the kind for a stretch from x1
// to x2 whose measuring point (baseline plus offsets) is y. Dash patterns are
// anchored at originX so that adjoining stretches continue one pattern.
// Waves and unknown kinds give none.
std::vector<platform::TRect> UnderlineRects(int32_t kind, int32_t ascent, bool bold, int32_t x1, int32_t x2,
                                            int32_t y, int32_t originX);
// Runs that join into one underline; the result keeps the order.
std::vector<TDecorationRun> JoinDecorationRuns(const std::vector<TDecorationRun>& runs);
// Draws the state's runs after the text. `text` is the line's characters as
// stored (the words-only kind skips blanks and codes below 13).
void DrawUnderlines(TLineDrawState& state, std::span<const uint8_t> text);

// How far below the baseline a spelling wave reaches: its lowest row.
constexpr int32_t kSpellingWaveDepth = 3;

// The y of each point of a spelling wave from x1 to x2 under the baseline.
std::vector<platform::TPoint> SpellingWavePoints(int32_t x1, int32_t x2, int32_t baseline, int32_t bandLeft);

// The row of the line's baseline below the line's top, in zoomed pixels, as
// the line is drawn.
int32_t LineBaselineRow(const TLine& line);

// Whether the line's spelling waves may reach below the rows repainted with
// the line, into the line under it.
bool SpellingWavesReachBelow(const TLine& line);

// Collects the waves of one colour and draws them together.
class TSpellingWaves {
public:
    void Add(TColor color, int32_t x1, int32_t x2, int32_t baseline, int32_t bandLeft,
             platform::TDeviceContext& dc);
    void Flush(platform::TDeviceContext& dc);

private:
    TColor m_color = kColorAuto;
    std::vector<std::vector<platform::TPoint>> m_waves;
};

// The rows behind the text that highlight and field shading fill, measured
// from the line's top.
struct TDecorationBand {
    int32_t Top = 0;
    int32_t Bottom = 0;
};
TDecorationBand HighlightBand(TLine& line);
void DrawHighlight(const TLine& line, TLineDrawState& state, const TDecorationBand& band);
void DrawFieldShading(const TLine& line, TLineDrawState& state, const TDecorationBand& band, bool printPreview);
void DrawSpellingMarks(const TLine& line, TLineDrawState& state);

// ---- Formatting marks and special characters (FormatMarks.cpp) ----

// The display characters of "Special Symbols" mode, with the entries the
// painter adds for one line: spaces as middle dots and the fixed-width
// spaces as bullets when spaces are shown, else the fixed-width spaces blank.
std::array<uint8_t, 256> LineDisplayChars(bool showSpaces);

// The label of a page, column or section break; empty for other codes.
std::string BreakLabel(uint8_t code, int32_t sectionBreakKind);

void DrawLineBreakGlyph(platform::TDeviceContext& dc, int32_t cellLeft, int32_t cellWidth, int32_t top,
                        int32_t height, TColor color);
void DrawTabArrow(platform::TDeviceContext& dc, int32_t cellLeft, int32_t cellWidth, int32_t top, int32_t height,
                  TColor color);
void DrawOptionalHyphenGlyph(platform::TDeviceContext& dc, int32_t cellLeft, int32_t cellWidth, int32_t glyphTop,
                             int32_t ascent, int32_t descent, TColor color);
enum class TBracketSide { Opening, Closing };
void DrawBookmarkBracket(platform::TDeviceContext& dc, int32_t x, int32_t top, int32_t height, TBracketSide side,
                         TColor color);
// The label centred in the box on the baseline, with dotted lines either
// side: one every second pixel (page break), every third (column break) or
// two lines (section break). The label font is the caller's, selected.
void DrawBreakLabel(platform::TDeviceContext& dc, uint8_t code, const std::string& label, int32_t boxLeft,
                    int32_t boxRight, int32_t baseline, TColor color);

// How many leader characters of the width fill the cell, and how far in the
// first one starts: "." and "-" end flush with the cell's end (centred tabs
// share the rest), "_" starts at the cell's edge and runs one fifth longer.
struct TLeaderLayout {
    int32_t Count = 0;
    int32_t Offset = 0;
};
TLeaderLayout LayoutTabLeader(int32_t leader, int32_t tabType, int32_t cellWidth, int32_t charWidth);
char LeaderChar(int32_t leader);

// The x of each character of a note mark's text in its cell: by their own
// widths, or for symbol numbering with the cell's width shared out one pixel
// at a time.
std::vector<int32_t> NoteMarkPositions(std::span<const int32_t> widths, int32_t cellLeft, int32_t cellWidth,
                                       bool symbols);

// What the painter asks of modules built later. Until they are installed the
// answers are those of a program without them.
// A printer's minimum margins in twips.
struct TPrinterMinMargins {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;
};

struct TLineDrawingServices {
    // Whether misspellings are marked in the document (spell-check as you
    // type on, the wavy marks enabled).
    std::function<bool(const TDoc& doc)> SpellingMarksShown;
    // Checks the paragraph's characters from `from` to `to` on demand.
    std::function<void(TDoc& doc, TPar& par, int32_t from, int32_t to)> RunSpellcheck;
    // The default printer's minimum margins for a paper of this size in
    // twips: print preview leaves out what will not print.
    std::function<TPrinterMinMargins(int32_t width, int32_t height, bool landscape)> PrinterMinMargins;
};
TLineDrawingServices& LineDrawingServices();
void ResetLineDrawingServices();

// Draws a line onto a device with the document's device flag set: no
// selection, no spelling marks, no boundary dots and no formatting marks.
void PaintLineOnDevice(TLine& line, platform::TDeviceContext& dc, int32_t x, int32_t y);
