#pragma once

#include "foundation/drawing/Colors.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>

// Every slot of a character or paragraph format holds this value when the
// attribute is undefined: mixed within a selection, unchanged in a change. It
// is never a real value of any slot.
constexpr int32_t kUndefinedAttr = INT32_MIN;

// The slots of a character format.
enum TCharSlot : int {
    kCharFont,             // font registry entry (a face in one character set)
    kCharSize,             // half-points
    kCharBold,
    kCharItalic,
    kCharStrikeout,
    kCharDoubleStrikeout,
    kCharUnderline,        // one of the underline codes below
    kCharUnderlineColor,   // kColorAuto = automatic
    kCharStyle,            // character style index; -1 = none
    kCharSmallCaps,        // low byte 0 or 1
    kCharAllCaps,          // low byte 0 or 1
    kCharShadow,
    kCharOutline,
    kCharEmboss,
    kCharEngrave,
    kCharColor,            // kColorAuto = automatic
    kCharHighlight,        // kColorAuto = none, kColorAnyHighlight in search patterns
    kCharScript,           // 0 normal, 1 superscript, 2 subscript
    kCharScale,            // percent of the normal width
    kCharSpacing,          // twips between characters
    kCharVerticalOffset,   // points; positive raises
    kCharKerning,          // half-points from which pair kerning applies; 0 = none
    kCharLanguage,         // language id; kLangNoProof = not to be proofed
};
constexpr int kCharSlotCount = 23;

constexpr int32_t kLangNoProof = 1024;

// Underline kinds, with the codes of the Word binary format; the gaps are
// never produced.
enum TUnderline : int32_t {
    kUnderlineNone = 0,
    kUnderlineSingle = 1,
    kUnderlineWords = 2,
    kUnderlineDouble = 3,
    kUnderlineDotted = 4,
    kUnderlineThick = 6,
    kUnderlineDash = 7,
    kUnderlineDashDot = 9,
    kUnderlineDashDotDot = 10,
    kUnderlineWave = 11,
    kUnderlineThickDotted = 20,
    kUnderlineThickDash = 23,
    kUnderlineThickDashDot = 25,
    kUnderlineThickDashDotDot = 26,
    kUnderlineHeavyWave = 27,
    kUnderlineLongDash = 39,
    kUnderlineDoubleWave = 43,
    kUnderlineThickLongDash = 55,
};

// The slots of a paragraph format; lengths in twips.
enum TParSlot : int {
    kParFirstIndent,      // relative to the left indent; negative = hanging
    kParLeftIndent,
    kParLineSpacing,      // see kParLineSpacingMultiple
    kParLineSpacingMultiple, // 1: spacing in 240ths of a line; 0: -exact or +at least twips
    kParRightIndent,
    kParAlignment,        // 0 left, 1 centred, 2 right, 3 justified
    kParKeepWithNext,
    kParKeepIntact,
    kParPageBreakBefore,
    kParWidowControl,
    kParNoHyphenation,
    kParSpaceBefore,      // kAutoParSpace = automatic
    kParSpaceAfter,       // kAutoParSpace = automatic
    kParNoSpaceSameStyle,
    kParStyle,            // paragraph style index (a style's own index in its format)
    kParOutlineLevel,     // 0 to 8 for levels 1 to 9; 9 = body text
    kParTabTable,         // tab table index; -1 = none
    kParList,             // handle of the document's automatic list; 0 = none
    kParListLevel,        // 0-based
    kParGroup,            // 1: sorted together with its neighbours that have it
};
constexpr int kParSlotCount = 20;

constexpr int32_t kAutoParSpace = -20;
constexpr int32_t kBodyTextLevel = 9;

// The list slot refers to a list by a 32-bit handle into the document's table
// of lists, so that the record keeps its layout on every system; lists compare
// by handle, that is by identity.
using TAutoListHandle = int32_t;
constexpr TAutoListHandle kNoAutoList = 0;

struct TCharFormat {
    std::array<int32_t, kCharSlotCount> Slot{};
    int32_t& operator[](int slot) { return Slot[slot]; }
    int32_t operator[](int slot) const { return Slot[slot]; }
};

struct TParFormat {
    std::array<int32_t, kParSlotCount> Slot{};
    int32_t& operator[](int slot) { return Slot[slot]; }
    int32_t operator[](int slot) const { return Slot[slot]; }
};

constexpr int32_t kDefaultPageWidth = 12240;
constexpr int32_t kDefaultPageHeight = 15840;
constexpr int32_t kDefaultSideMargin = 1800;
constexpr int32_t kDefaultTopBottomMargin = 1440;
constexpr int32_t kDefaultHeaderFooterDistance = 720;

// The page settings of a section, in twips. The pixel fields are caches the
// document recomputes when the zoom, the resolution or the settings change;
// they are never compared or stored.
struct TPageParams {
    int32_t PageWidth = kDefaultPageWidth;
    int32_t PageHeight = kDefaultPageHeight;
    uint8_t Orientation = 0; // 0 portrait, 1 landscape
    int32_t TextHeightPixels = 0;
    int32_t LeftMargin = kDefaultSideMargin;   // the inside margin when mirrored
    int32_t RightMargin = kDefaultSideMargin;  // the outside margin when mirrored
    int32_t TopMargin = kDefaultTopBottomMargin;
    int32_t BottomMargin = kDefaultTopBottomMargin;
    int32_t HeaderDistance = kDefaultHeaderFooterDistance; // from the top edge
    int32_t FooterDistance = kDefaultHeaderFooterDistance; // from the bottom edge
    uint8_t MirrorMargins = 0;
    uint8_t DifferentOddEven = 0;
    uint8_t DifferentFirstPage = 0;
    uint8_t SuppressEndnotes = 0;
    // Width, height, left, right, top and bottom margin in unzoomed pixels,
    // then the same in zoomed pixels.
    std::array<int32_t, 6> Pixels{};
    std::array<int32_t, 6> ZoomedPixels{};
    int32_t TextWidth = kDefaultPageWidth - 2 * kDefaultSideMargin;
};

// Comparing, merging and reducing records. None of them allocates.
void ResetCharFormat(TCharFormat& format);
void ResetParFormat(TParFormat& format);
bool IsCharFormatUndefined(const TCharFormat& format);
bool IsParFormatUndefined(const TParFormat& format);
bool HasUndefinedCharSlot(const TCharFormat& format);
bool CharAttrsEqual(const TCharFormat& a, const TCharFormat& b);
bool SameParFormat(const TParFormat& a, const TParFormat& b);

// A becomes the common format of A and B: differing slots become undefined,
// except that A keeps its font when both fonts are the same face.
void MergeCharAttrs(TCharFormat& a, const TCharFormat& b);
void MergeParAttrs(TParFormat& a, const TParFormat& b);

// Undefined slots of A take B's values.
void FillUndefinedCharAttrs(TCharFormat& a, const TCharFormat& b);
void FillUndefinedParAttrs(TParFormat& a, const TParFormat& b);

// A keeps only what differs from the reference B (a style or a default). A
// font of the same face as B's counts as equal.
void ClearEqualCharAttrs(TCharFormat& a, const TCharFormat& b);
// The indents go as a pair (a zero first-line indent matching B's goes alone),
// and so do the line spacing and its multiple flag.
void ClearEqualParAttrs(TParFormat& a, const TParFormat& b);

// Page settings.
void InitPageParams(TPageParams& params); // the defaults; the caches stay
void ClampPageParams(TPageParams& params); // the text width is the caller's

// The default records. Until the font manager sets the real entries, both
// fonts are this placeholder entry.
constexpr int32_t kPlaceholderFontEntry = 0;

// Prepares the default records once when the engine starts; the language slot
// takes the user's default language.
void InitDefaultFormats(int32_t userLanguage);
// The font manager's "Times New Roman" entry (default text) and "Arial" entry
// (the engine's own labels).
void SetDefaultFontEntry(int32_t timesNewRomanEntry);
void SetLabelFontEntry(int32_t arialEntry);

const TCharFormat& DefaultCharFormat();
const TParFormat& DefaultParFormat();
// What the RTF and Word writers leave out as defaults.
const TCharFormat& WriterCharDefaults();
const TParFormat& WordWriterParDefaults();
const TParFormat& RtfWriterParDefaults();
// Text the engine draws itself, and the labels of missing objects.
const TCharFormat& LabelCharFormat();
const TCharFormat& LabelBoldCharFormat();

// The paragraph format kept for pasting onto other paragraphs.
struct TParFormatClipboard {
    bool Full = false;
    TParFormat Format;
    std::string Text;
};
TParFormatClipboard& ParFormatClipboard();

// Stores a copy without the slots that make a paragraph what it is in its
// document (style, outline level, list, list level, group flag), so that
// pasting never changes those.
void StoreParFormatClipboard(const TParFormat& format, const std::string& text);

// A colour as drawn on screen: with the smart-colours option on, blended onto
// the background of the current palette; otherwise unchanged.
TColor GetSmartTextColor(TColor color);

