/*
 * Works on character and paragraph formats as flat arrays of integer slots, where kUndefinedAttr
 * marks an attribute without a value, and keeps the default records derived from them. The
 * comparing, merging, filling and reducing functions share a few slot templates; the font slot
 * gets its own test, because two different entries may be the same face. The default records live
 * in one static object that the setters rebuild as a whole, and the accessors return references
 * into it. Page settings, the paragraph format clipboard and the on-screen text colour are handled
 * at the end.
 */
#include "foundation/text/Formats.h"

#include "foundation/drawing/Drawing.h"
#include "foundation/drawing/FontManager.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/text/LanguageTags.h"

#include <algorithm>

namespace {

// Equal entries answer at once; only different ones need the face lookup.
bool SameFace(int32_t entry, int32_t other) {
    return entry == other || SameFontFace(entry, other);
}

// The undefined value is not a font entry, so it is ruled out before the lookup.
bool BothDefinedSameFace(int32_t entry, int32_t other) {
    return entry != kUndefinedAttr && other != kUndefinedAttr && SameFace(entry, other);
}

template <size_t N>
bool AllUndefined(const std::array<int32_t, N>& slots) {
    return std::all_of(slots.begin(), slots.end(), [](int32_t v) { return v == kUndefinedAttr; });
}

// An undefined slot on one side only also counts as a difference, so once a slot has become
// undefined, merging further formats cannot define it again.
template <size_t N>
void MergeSlots(std::array<int32_t, N>& a, const std::array<int32_t, N>& b, size_t from) {
    for (size_t i = from; i < N; ++i)
        if (a[i] != b[i]) a[i] = kUndefinedAttr;
}

template <size_t N>
void FillSlots(std::array<int32_t, N>& a, const std::array<int32_t, N>& b) {
    for (size_t i = 0; i < N; ++i)
        if (a[i] == kUndefinedAttr) a[i] = b[i];
}

// The two entries and the language are the inputs; BuildDefaults overwrites all the other fields.
struct TDefaultFormats {
    int32_t TimesNewRomanEntry = kPlaceholderFontEntry;
    int32_t ArialEntry = kPlaceholderFontEntry;
    int32_t Language = 0;
    TCharFormat Char;
    TParFormat Par;
    TCharFormat WriterChar;
    TParFormat WordWriterPar;
    TParFormat RtfWriterPar;
    TCharFormat Label;
    TCharFormat LabelBold;
};

TCharFormat MakeDefaultCharFormat(int32_t fontEntry, int32_t language) {
    TCharFormat f;
    // Undefined is not allowed in a default record, so every slot starts at 0 and those whose
    // neutral value is something else are set below.
    f.Slot.fill(0);
    f[kCharFont] = fontEntry;
    // In half-points, so 12 points.
    f[kCharSize] = 24;
    f[kCharUnderlineColor] = kColorAuto;
    f[kCharStyle] = -1;
    f[kCharColor] = kColorAuto;
    f[kCharHighlight] = kColorAuto;
    f[kCharScale] = 100;
    // Only the low 16 bits are kept: 0x10409 becomes 0x0409.
    f[kCharLanguage] = language & 0xFFFF;
    return f;
}

TParFormat MakeDefaultParFormat() {
    TParFormat f;
    f.Slot.fill(0);
    // 240 with the multiple flag at 1 means 240/240 of a line, that is single spacing.
    f[kParLineSpacing] = 240;
    f[kParLineSpacingMultiple] = 1;
    f[kParOutlineLevel] = kBodyTextLevel;
    f[kParTabTable] = -1;
    f[kParList] = kNoAutoList;
    return f;
}

// All the records follow from the two font entries and the language, so that
// setting any of them in whatever order gives the same records.
void BuildDefaults(TDefaultFormats& d) {
    d.Char = MakeDefaultCharFormat(d.TimesNewRomanEntry, d.Language);
    d.Par = MakeDefaultParFormat();

    d.WriterChar = d.Char;
    // No defined value equals an undefined slot, so a format reduced against this record keeps its
    // font and size even when they are the program's defaults.
    d.WriterChar[kCharFont] = kUndefinedAttr;
    d.WriterChar[kCharSize] = kUndefinedAttr;
    d.WriterChar[kCharLanguage] = 0;

    d.WordWriterPar = d.Par;
    for (int slot : {kParFirstIndent, kParLeftIndent, kParRightIndent, kParAlignment})
        d.WordWriterPar[slot] = kUndefinedAttr;
    d.WordWriterPar[kParWidowControl] = 1;
    // Copied after the slots above are set, so the two writer records differ in widow control
    // alone.
    d.RtfWriterPar = d.WordWriterPar;
    d.RtfWriterPar[kParWidowControl] = 0;

    d.Label = d.Char;
    d.Label[kCharFont] = d.ArialEntry;
    d.LabelBold = d.Label;
    d.LabelBold[kCharBold] = 1;
}

// The records are usable before the engine's start-up, with English (United
// States) as the language until then.
TDefaultFormats& Defaults() {
    static TDefaultFormats defaults = [] {
        TDefaultFormats d;
        d.Language = kLangEnglishUS;
        BuildDefaults(d);
        return d;
    }();
    return defaults;
}

// If low exceeds high, high wins.
int32_t Clamp(int32_t value, int32_t low, int32_t high) { return std::min(std::max(value, low), high); }

} // namespace

void ResetCharFormat(TCharFormat& format) { format.Slot.fill(kUndefinedAttr); }

void ResetParFormat(TParFormat& format) { format.Slot.fill(kUndefinedAttr); }

bool IsCharFormatUndefined(const TCharFormat& format) { return AllUndefined(format.Slot); }

bool IsParFormatUndefined(const TParFormat& format) { return AllUndefined(format.Slot); }

bool HasUndefinedCharSlot(const TCharFormat& format) {
    return std::find(format.Slot.begin(), format.Slot.end(), kUndefinedAttr) != format.Slot.end();
}

// Fonts compare by entry here, so two entries of the same face make the formats unequal, unlike in
// MergeCharAttrs.
bool CharAttrsEqual(const TCharFormat& a, const TCharFormat& b) { return a.Slot == b.Slot; }

bool SameParFormat(const TParFormat& a, const TParFormat& b) { return a.Slot == b.Slot; }

void MergeCharAttrs(TCharFormat& a, const TCharFormat& b) {
    if (a[kCharFont] != b[kCharFont] && !BothDefinedSameFace(a[kCharFont], b[kCharFont]))
        a[kCharFont] = kUndefinedAttr;
    // Starts at 1 because slot 0, the font, was settled above by face; a plain comparison would
    // discard it.
    MergeSlots(a.Slot, b.Slot, 1);
}

void MergeParAttrs(TParFormat& a, const TParFormat& b) { MergeSlots(a.Slot, b.Slot, 0); }

void FillUndefinedCharAttrs(TCharFormat& a, const TCharFormat& b) { FillSlots(a.Slot, b.Slot); }

void FillUndefinedParAttrs(TParFormat& a, const TParFormat& b) { FillSlots(a.Slot, b.Slot); }

void ClearEqualCharAttrs(TCharFormat& a, const TCharFormat& b) {
    if (BothDefinedSameFace(a[kCharFont], b[kCharFont])) a[kCharFont] = kUndefinedAttr;
    for (int i = 1; i < kCharSlotCount; ++i)
        if (a[i] == b[i]) a[i] = kUndefinedAttr;
}

// With first-line and left indents of 0 and 720 against a reference of 0 and 360, the first is
// cleared and 720 stays. With -360 and 720 against -360 and 360 both stay, since the hanging
// indent matches but the pair does not.
void ClearEqualParAttrs(TParFormat& a, const TParFormat& b) {
    if (a[kParFirstIndent] == b[kParFirstIndent] && a[kParLeftIndent] == b[kParLeftIndent]) {
        a[kParFirstIndent] = kUndefinedAttr;
        a[kParLeftIndent] = kUndefinedAttr;
    } else if (a[kParFirstIndent] == 0 && b[kParFirstIndent] == 0) {
        a[kParFirstIndent] = kUndefinedAttr;
    }
    if (a[kParLineSpacing] == b[kParLineSpacing] &&
        a[kParLineSpacingMultiple] == b[kParLineSpacingMultiple]) {
        a[kParLineSpacing] = kUndefinedAttr;
        a[kParLineSpacingMultiple] = kUndefinedAttr;
    }
    // The four slots before the right indent are the two pairs handled above.
    for (int i = kParRightIndent; i < kParSlotCount; ++i)
        if (a[i] == b[i]) a[i] = kUndefinedAttr;
}

void InitPageParams(TPageParams& params) {
    params.PageWidth = kDefaultPageWidth;
    params.PageHeight = kDefaultPageHeight;
    params.Orientation = 0;
    params.LeftMargin = kDefaultSideMargin;
    params.RightMargin = kDefaultSideMargin;
    params.TopMargin = kDefaultTopBottomMargin;
    params.BottomMargin = kDefaultTopBottomMargin;
    params.HeaderDistance = kDefaultHeaderFooterDistance;
    params.FooterDistance = kDefaultHeaderFooterDistance;
    params.MirrorMargins = 0;
    params.DifferentOddEven = 0;
    params.DifferentFirstPage = 0;
    params.SuppressEndnotes = 0;
    // 12240 - 2 * 1800 = 8640 twips.
    params.TextWidth = kDefaultPageWidth - 2 * kDefaultSideMargin;
}

// The order matters: the page size is limited first, then the left and top margins, and the right
// and bottom ones get what remains. On a page 12240 wide, a left margin of 12000 stays and the
// right one is cut to at most 60. As the first margin always leaves 180 twips, the upper limit of
// the second is never negative.
void ClampPageParams(TPageParams& p) {
    constexpr int32_t kMinPageSide = 1440;  // one inch
    constexpr int32_t kMaxPageSide = 31680; // 22 inches
    constexpr int32_t kMinTextSide = 180;   // what the margins must leave of the page
    p.PageWidth = Clamp(p.PageWidth, kMinPageSide, kMaxPageSide);
    p.PageHeight = Clamp(p.PageHeight, kMinPageSide, kMaxPageSide);
    p.LeftMargin = Clamp(p.LeftMargin, 0, p.PageWidth - kMinTextSide);
    p.RightMargin = Clamp(p.RightMargin, 0, p.PageWidth - p.LeftMargin - kMinTextSide);
    p.TopMargin = Clamp(p.TopMargin, 0, p.PageHeight - kMinTextSide);
    p.BottomMargin = Clamp(p.BottomMargin, 0, p.PageHeight - p.TopMargin - kMinTextSide);
    // 40 percent of the page height, rounded to the nearest twip: 6336 for a height of 15840.
    const int32_t maxDistance = (p.PageHeight * 40 + 50) / 100;
    p.HeaderDistance = Clamp(p.HeaderDistance, 0, maxDistance);
    p.FooterDistance = Clamp(p.FooterDistance, 0, maxDistance);
}

// Font entries that were already set survive, since only the language changes before the rebuild.
void InitDefaultFormats(int32_t userLanguage) {
    TDefaultFormats& d = Defaults();
    d.Language = userLanguage;
    BuildDefaults(d);
}

void SetDefaultFontEntry(int32_t timesNewRomanEntry) {
    TDefaultFormats& d = Defaults();
    d.TimesNewRomanEntry = timesNewRomanEntry;
    BuildDefaults(d);
}

void SetLabelFontEntry(int32_t arialEntry) {
    TDefaultFormats& d = Defaults();
    d.ArialEntry = arialEntry;
    BuildDefaults(d);
}

// The references stay valid for the whole run, but a later setter call changes the records behind
// them; a caller that needs a fixed state must copy.
const TCharFormat& DefaultCharFormat() { return Defaults().Char; }
const TParFormat& DefaultParFormat() { return Defaults().Par; }
const TCharFormat& WriterCharDefaults() { return Defaults().WriterChar; }
const TParFormat& WordWriterParDefaults() { return Defaults().WordWriterPar; }
const TParFormat& RtfWriterParDefaults() { return Defaults().RtfWriterPar; }
const TCharFormat& LabelCharFormat() { return Defaults().Label; }
const TCharFormat& LabelBoldCharFormat() { return Defaults().LabelBold; }

// A new format holds zeros, which are real values, so the empty clipboard is reset to undefined
// slots on first use.
TParFormatClipboard& ParFormatClipboard() {
    static TParFormatClipboard clipboard = [] {
        TParFormatClipboard empty;
        ResetParFormat(empty.Format);
        return empty;
    }();
    return clipboard;
}

void StoreParFormatClipboard(const TParFormat& format, const std::string& text) {
    TParFormatClipboard& clipboard = ParFormatClipboard();
    clipboard.Format = format;
    for (int slot : {kParStyle, kParOutlineLevel, kParList, kParListLevel, kParGroup})
        clipboard.Format[slot] = kUndefinedAttr;
    clipboard.Text = text;
    clipboard.Full = true;
}

TColor GetSmartTextColor(TColor color) {
    TColorManager* manager = ColorManager();
    // Without a colour manager there is no palette to blend with, so the colour is returned as it
    // came.
    if (!Options().SmrtClrs || !manager) return color;
    return BlendColorOnBackground(color, manager->CurrentPalette().Color(kSchemePageBackground));
}

