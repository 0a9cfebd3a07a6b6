/*
 * Paints one laid-out line of a paragraph, on screen through a shared off-screen bitmap and on a
 * device straight into the target. TLine::Paint works out the geometry into a TLineDrawState,
 * fills the background layers, lets neighbouring lines and the list marker draw themselves through
 * nested Paint calls, and then hands the state to a TLinePainter. The painter walks the line's
 * stretch of the paragraph stream, gathers characters of one format into runs and draws a run
 * before the format changes. Decorations, the inverted selection and page frames follow on top,
 * and the finished rows are copied to the target. Document flags pushed around a nested call tell
 * it which role it plays, so pushes and pops have to balance.
 */
#include "document/LineDrawing.h"

#include "foundation/pictures/ResourcePictures.h"

#include "document/ColumnGeometry.h"
#include "document/DocObjects.h"
#include "document/DocWindowServices.h"
#include "document/Document.h"
#include "document/Fields.h"
#include "document/Layout.h"
#include "document/Page.h"
#include "document/Pagination.h"
#include "document/ParStream.h"
#include "document/Paragraph.h"
#include "document/Sections.h"
#include "document/Styles.h"
#include "document/TabManager.h"
#include "foundation/drawing/Drawing.h"
#include "foundation/drawing/FontManager.h"
#include "foundation/pictures/Bitmaps.h"
#include "foundation/pictures/ResourcePictures.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/text/NumberText.h"
#include "platform/CodePage.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// Whether the section of paragraph `par` numbers notes of its kind with symbols, whose
// characters share the note mark's cell evenly. A note paragraph takes its reference's section.
bool NotesUseSymbols(TDoc& doc, int32_t par, bool endnote) {
    const TSection& section = doc.SectionOfParagraph(par);
    return (endnote ? section.Endnotes : section.Footnotes).NumberFormat == kFormatSymbols;
}

// The bitmap every line is drawn into on screen; it only grows. It is the
// one the horizontal ruler draws in: both are wide and short, whereas the
// vertical ruler's tall one would grow a shared bitmap to the window's area.
TServiceBitmap& LineBitmap() {
    static std::unique_ptr<TServiceBitmap> bitmap;
    // The shared bitmap wins whenever there is one. Nested Paint calls for neighbours and list
    // markers ask for the bitmap again and must get the one their caller is filling, so the answer
    // must not change during a paint.
    if (TServiceBitmap* shared = ServiceBitmap())
        return *shared;
    if (!bitmap)
        bitmap = std::make_unique<TServiceBitmap>();
    return *bitmap;
}

// The value passes through as it is; no colour channels are reordered.
platform::TColorRef Ref(TColor c) { return static_cast<platform::TColorRef>(c); }

// Works on code page 1252 bytes whatever the run's own code page is; DrawBytes keeps the halves of
// two-byte characters away from it.
uint8_t UpperCase1252(uint8_t c) {
    if (c >= 'a' && c <= 'z')
        return static_cast<uint8_t>(c - 32);
    // Accented lower-case letters lie 32 above their capitals, so 233 becomes 201. 247 is the
    // division sign, whose counterpart 215 is the multiplication sign, so it has to stay as it is.
    if (c >= 224 && c <= 254 && c != 247)
        return static_cast<uint8_t>(c - 32);
    // These four letters have capitals that are not 32 below them, for example 255 maps to 159.
    switch (c) {
    case 154: return 138;
    case 156: return 140;
    case 158: return 142;
    case 255: return 159;
    default: return c;
    }
}

// A letter without a capital in the code page, such as 223, counts as not lower-case, so small
// caps draw it at full size.
bool IsLower1252(uint8_t c) { return UpperCase1252(c) != c; }

// Everything one call of TLine::Paint keeps while it walks its line.
class TLinePainter {
public:
    TLinePainter(TLine& line, TLineDrawState& state) : m_line(line), m_doc(*line.Par->Document), m_s(state) {}

    void WalkText();

private:
    void SelectFont();
    void OutputRun();
    void DrawPass(int32_t dx, int32_t dy, TColor color);
    void DrawBytes(int32_t x, int32_t y, int32_t first, int32_t count);
    void HandleSpecial(uint8_t code, uint8_t data);
    void DrawOneChar(int32_t index);
    void RecordRun(int32_t first, int32_t end);
    int32_t GlyphTop() const;
    int32_t Raise() const; // the vertical offset in pixels
    bool LastRunIsParEnd(int32_t end) const;
    std::string NoteMarkText(int32_t streamOffset) const;
    void DrawObject(TObjectHandle handle);
    void DrawMark(int32_t index, uint8_t displayChar);

    // The painter owns none of these. It changes the state's format, font and text colour in place
    // while walking, so code that needs the line's starting format has to run before WalkText.
    TLine& m_line;
    TDoc& m_doc;
    TLineDrawState& m_s;
    // Set whenever the format's font slots change or something else selects a font into the DC;
    // SelectFont does nothing until then.
    bool m_reselect = true;
    // The pending run of single bytes, in character indexes of the line. It is not drawn yet, and
    // OutputRun must be called before any change to the format it should be drawn with.
    int32_t m_runFirst = 0;
    int32_t m_runLength = 0;
    int32_t m_m = 0; // next character of the line
    // The pending run of wide characters, one entry for each character of the line from
    // m_wideFirst on. A wide run and a byte run are never pending together: WalkText outputs one
    // before it starts the other.
    std::u16string m_wide;
    int32_t m_wideFirst = 0;
    // The font slot to put back after the one run that a symbol field draws in its own font; -1
    // when no such run is pending.
    int32_t m_symbolFontKept = -1;
    // Stream offset of the item being handled, from which a note mark finds its field and number.
    int32_t m_itemOffset = 0;
    bool m_object = false; // the run is an object's cell
};

int32_t TLinePainter::Raise() const {
    // Exact line spacing keeps raised text on the line's baseline, as layout does.
    const TParFormat& pf = m_line.Par->Format;
    if (pf[kParLineSpacingMultiple] == 0 && pf[kParLineSpacing] < 0)
        return 0;
    // The attribute is in points: 3 gives 60 twips, which are then zoomed to pixels. The product
    // is formed in 64 bits and clamped before narrowing, so an extreme value cannot overflow.
    const int32_t points = m_s.Format[kCharVerticalOffset];
    if (points == 0 || points == kUndefinedAttr)
        return 0;
    return m_doc.TwipsToZoomedY(static_cast<int32_t>(std::clamp<int64_t>(int64_t(points) * 20, -31680, 31680)));
}

// Gives the top row of the glyph cell for the current format and the selected font. The result
// goes stale when either changes, which is why RecordRun stores it with each run.
int32_t TLinePainter::GlyphTop() const {
    const int32_t ascent = m_s.Font ? m_s.Font->Ascent : 0;
    const int32_t descent = m_s.Font ? m_s.Font->Descent : 0;
    const int32_t baseline = m_s.Baseline - Raise();
    switch (m_s.Format[kCharScript]) {
    case 1:
        // The selected font is already at 65 %, so dividing by that restores the full-size ascent,
        // and superscript hangs from the top of normal text. An ascent of 13 puts the cell's top
        // 20 rows above the baseline.
        return baseline - ascent * 100 / 65;
    case 2:
        // Subscript stands on the full-size descent instead. With ascent 13 and descent 4 the cell
        // ends 400 / 65 = 6 rows below the baseline, so its top is 6 - 17 = 11 rows above it.
        return baseline + descent * 100 / 65 - (ascent + descent);
    default:
        return baseline - ascent;
    }
}

// Turns the current format into a selected font, lazily: callers mark m_reselect and call this as
// often as they like. Without a font manager m_s.Font stays as it was, so code that uses it has to
// test for null.
void TLinePainter::SelectFont() {
    if (!m_reselect || !FontManagerExists())
        return;
    TCharFormat f = m_s.Format;
    int32_t size = f[kCharSize];
    const bool small = (f[kCharSmallCaps] & 0xFF) != 0;
    const bool script = f[kCharScript] == 1 || f[kCharScript] == 2;
    // 52 % is the product of the other two factors, 65 % and 80 %. A size of 24 becomes 12 for
    // small script, 19 for small caps and 15 for script.
    if (small && script)
        size = size * 52 / 100;
    else if (small)
        size = size * 80 / 100;
    else if (script)
        size = size * 65 / 100;
    // Heights are negative here, so the minimum keeps a text of at least three pixels at small
    // zooms: -1 becomes -3, while -12 stays.
    const int32_t height = std::min(-3, m_doc.FontSizeToZoomedLogHeight(size));
    m_s.Font = &FontManager().SelectFont(f, height,
                                         m_s.Device ? TFontManager::TPreview::Yes : TFontManager::TPreview::No,
                                         TFontManager::TSelect::Yes, *m_s.DC);
    // The manager remembers one selection; the drawing DC may be another.
    if (m_s.DC->Font() != m_s.Font->Font)
        m_s.DC->SelectFont(m_s.Font->Font);
    m_reselect = false;
}

// Draws `count` bytes of the line from `first` on, applying all caps and small caps on the way
// out. The bytes are read from the paragraph's text at the time of the call, so a display
// character put there for a moment is what gets drawn. The advances come from the line's display
// widths, so those must be computed already, and the glyphs land where layout placed them whatever
// the font's own widths.
void TLinePainter::DrawBytes(int32_t x, int32_t y, int32_t first, int32_t count) {
    platform::TDeviceContext& dc = *m_s.DC;
    const uint8_t* text = m_line.Par->PlainText().Data() + m_line.FirstChar;
    std::string bytes(reinterpret_cast<const char*>(text + first), static_cast<size_t>(count));
    const bool allCaps = (m_s.Format[kCharAllCaps] & 0xFF) != 0;
    const bool smallCaps = (m_s.Format[kCharSmallCaps] & 0xFF) != 0;
    std::span<const int32_t> advances(m_line.DisplayWidths().data() + first, static_cast<size_t>(count));
    const uint32_t page = m_s.Font ? m_s.Font->CodePage : 1252;
    if (!allCaps && !smallCaps) {
        dc.ExtTextOutBytes(x, y, bytes, page, advances);
        return;
    }
    // The bytes of two-byte characters have no case: a trail byte may look
    // like a lower-case letter.
    std::vector<uint8_t> paired(bytes.size(), 0);
    if (platform::IsDoubleByteCodePage(page))
        for (size_t i = 0; i < bytes.size(); ++i)
            if (platform::CharByteLength(page, std::string_view(bytes).substr(i)) == 2) {
                // Both bytes of the pair are marked and the second is stepped over, so that it is
                // not tested as a lead byte itself.
                paired[i] = paired[i + 1] = 1;
                ++i;
            }
    auto isLower = [&](int32_t i) {
        return !paired[static_cast<size_t>(i)] && IsLower1252(static_cast<uint8_t>(bytes[static_cast<size_t>(i)]));
    };
    std::string upper = bytes;
    for (size_t i = 0; i < upper.size(); ++i)
        if (!paired[i])
            upper[i] = static_cast<char>(UpperCase1252(static_cast<uint8_t>(upper[i])));
    // All caps takes precedence over small caps: the run then goes out in one piece, in the font
    // that is already selected.
    if (!smallCaps || allCaps) {
        dc.ExtTextOutBytes(x, y, upper, page, advances);
        return;
    }
    // Small caps: lower-case letters in the smaller font, the rest full size.
    const int32_t dy = y - GlyphTop();
    TCharFormat full = m_s.Format;
    full[kCharSmallCaps] = 0;
    const TCharFormat smallFormat = m_s.Format;
    int32_t i = 0;
    int32_t cx = x;
    // Each turn takes the longest stretch of equal case. "Abc1" goes out as "A" full size, "BC"
    // small and "1" full size, each starting where the summed advances of the pieces before it
    // end.
    while (i < count) {
        const bool lower = isLower(i);
        int32_t j = i;
        int32_t w = 0;
        // The case is tested on the original bytes, not on the capitals, which would all count as
        // full size.
        while (j < count && isLower(j) == lower)
            w += advances[static_cast<size_t>(j++)];
        // SelectFont derives the reduced size from the small caps slot, so switching that slot is
        // what switches the font.
        m_s.Format = lower ? smallFormat : full;
        m_reselect = true;
        SelectFont();
        dc.ExtTextOutBytes(cx, GlyphTop() + dy, upper.substr(static_cast<size_t>(i), static_cast<size_t>(j - i)),
                           page, advances.subspan(static_cast<size_t>(i), static_cast<size_t>(j - i)));
        cx += w;
        i = j;
    }
    // A run may be drawn in several passes, and the next one computes its top from the selected
    // font, so the run's own format and font must be back before returning.
    m_s.Format = smallFormat;
    m_reselect = true;
    SelectFont();
}

// Draws the pending run once, moved by dx and dy, in one colour. OutputRun builds shadow, outline,
// emboss and engrave out of several such passes. The run itself is left pending, so the passes can
// repeat.
void TLinePainter::DrawPass(int32_t dx, int32_t dy, TColor color) {
    platform::TDeviceContext& dc = *m_s.DC;
    dc.SetTextColor(Ref(color));
    const int32_t x = m_s.OriginX + m_s.CharLeft(m_runFirst) + dx;
    const int32_t y = GlyphTop() + dy;
    if (!m_wide.empty()) {
        // Each wide character takes one entry of the display widths, so the span's length is the
        // number of characters collected.
        std::span<const int32_t> adv(m_line.DisplayWidths().data() + m_wideFirst, m_wide.size());
        dc.ExtTextOut(x, y, m_wide, adv);
    } else if (m_runLength > 0) {
        DrawBytes(x, y, m_runFirst, m_runLength);
    }
    // An automatic hyphen ends where the line's last character ends.
    if (m_line.Hyphenated && m_runFirst + m_runLength == m_line.CharCount && m_s.Font) {
        const int32_t end = m_s.OriginX + m_s.CharLeft(m_line.CharCount) + dx;
        dc.ExtTextOutBytes(end - m_s.Font->Widths['-'], y, "-", m_s.Font->CodePage);
    }
}

// True when a run up to `end` includes the paragraph's last character, its end mark, which is
// neither underlined nor struck through.
bool TLinePainter::LastRunIsParEnd(int32_t end) const {
    return end == m_line.CharCount && m_line.FirstChar + m_line.CharCount >= m_line.Par->CharCount();
}

// Keeps what is needed to underline the run once all text is drawn. Ascent, descent and glyph top
// are copied, since the font and format will have moved on by then. The font must be the run's own
// at this point.
void TLinePainter::RecordRun(int32_t first, int32_t end) {
    if (m_s.Format[kCharUnderline] == kUnderlineNone || end <= first)
        return;
    if (LastRunIsParEnd(end))
        --end;
    // Tested again because leaving out the end mark can empty a run that held nothing else.
    if (end <= first)
        return;
    TDecorationRun run;
    run.First = first;
    run.End = end;
    run.GlyphTop = GlyphTop();
    run.Ascent = m_s.Font ? m_s.Font->Ascent : 0;
    run.Descent = m_s.Font ? m_s.Font->Descent : 0;
    run.Format = m_s.Format;
    m_s.Runs.push_back(run);
}

// Draws and closes the pending run, byte or wide, with the format in force. With nothing pending
// it just moves the run's start to the next character, so it can be called before every format
// change at no cost.
void TLinePainter::OutputRun() {
    const int32_t length = m_wide.empty() ? m_runLength : static_cast<int32_t>(m_wide.size());
    const int32_t first = m_wide.empty() ? m_runFirst : m_wideFirst;
    // This early exit leaves m_symbolFontKept alone on purpose: the borrowed symbol font has to
    // last until a run with characters has been drawn in it.
    if (length <= 0) {
        m_runFirst = m_m;
        return;
    }
    SelectFont();
    // DrawPass takes its x from m_runFirst for either sort of run.
    if (!m_wide.empty())
        m_runFirst = m_wideFirst;
    RecordRun(first, first + length);
    const TCharFormat& f = m_s.Format;
    const int32_t height = m_s.Font ? m_s.Font->Ascent + m_s.Font->Descent : 0;
    const bool outline = f[kCharOutline] != 0;
    // The shadow goes first so that the text covers it. Its offset is 4 % of the font height and
    // at least one pixel, plus one for outlined text, whose contour is a pixel wider: a height of
    // 50 gives 2, or 3 with an outline.
    if (f[kCharShadow] != 0 && !m_object) {
        const int32_t d = std::max(1, height * 4 / 100) + (outline ? 1 : 0);
        DrawPass(d, d, GetSmartTextColor(kLightGrey));
    }
    if (m_object) {
        // Its picture is drawn already.
    } else if (outline) {
        // Eight passes around the text's place thicken it by a pixel on every side; the last pass
        // in the background colour then clears the middle and leaves the contour. That pass has to
        // come last.
        for (int32_t dy = -1; dy <= 1; ++dy)
            for (int32_t dx = -1; dx <= 1; ++dx)
                if (dx != 0 || dy != 0)
                    DrawPass(dx, dy, m_s.TextColor);
        DrawPass(0, 0, m_s.Background);
    } else if (f[kCharEmboss] != 0 || f[kCharEngrave] != 0) {
        // Embossed text lies up and left of its grey copy, engraved text down and right. The
        // distance is 2 % of the height and at least a pixel, so a height of 20 gives 1 and one of
        // 100 gives 2.
        const int32_t d = std::max(1, height * 2 / 100) * (f[kCharEmboss] != 0 ? -1 : 1);
        DrawPass(0, 0, GetSmartTextColor(kGrey));
        DrawPass(d, d, m_s.TextColor);
    } else {
        DrawPass(0, 0, m_s.TextColor);
    }
    // Strike-through, over the run less the paragraph's end mark.
    if ((f[kCharStrikeout] != 0 || f[kCharDoubleStrikeout] != 0) && m_s.Font) {
        int32_t end = first + length;
        if (LastRunIsParEnd(end))
            --end;
        const int32_t a = m_s.Font->Ascent;
        const int32_t top = GlyphTop();
        // With an ascent of 30 each bar is 2 rows thick. A single bar starts 21 rows below the
        // glyph top; a double one has bars at rows 18 and 22, with a gap of one bar's thickness
        // between them.
        const int32_t h = std::max(1, a * 7 / 100);
        const int32_t x1 = m_s.OriginX + m_s.CharLeft(first);
        const int32_t x2 = m_s.OriginX + m_s.CharLeft(end);
        TColor color = m_s.TextColor;
        // The relief of such text comes from its grey copy, which the bar does not have, so a
        // white bar takes the automatic text colour instead.
        if ((f[kCharEmboss] != 0 || f[kCharEngrave] != 0) && color == RgbColor(255, 255, 255))
            color = m_s.AutoText;
        if (x2 > x1) {
            if (f[kCharDoubleStrikeout] != 0) {
                const int32_t y1 = top + a * 60 / 100;
                m_s.DC->FillRect({x1, y1, x2, y1 + h}, Ref(color));
                m_s.DC->FillRect({x1, y1 + 2 * h, x2, y1 + 3 * h}, Ref(color));
            } else {
                const int32_t y1 = top + a * 70 / 100;
                m_s.DC->FillRect({x1, y1, x2, y1 + h}, Ref(color));
            }
        }
    }
    m_wide.clear();
    m_runLength = 0;
    m_runFirst = m_m;
    // The symbol font served this one run; the text after it goes back to the font that was in
    // force before the field.
    if (m_symbolFontKept >= 0) {
        m_s.Format[kCharFont] = m_symbolFontKept;
        m_symbolFontKept = -1;
        m_reselect = true;
    }
}

// Outputs a single character at once as its own run. Nothing else may be pending, because the
// run's bounds are overwritten here.
void TLinePainter::DrawOneChar(int32_t index) {
    m_runFirst = index;
    m_runLength = 1;
    OutputRun();
}

// A mark whose number cannot be found is shown as a question mark instead of leaving its cell
// empty.
std::string TLinePainter::NoteMarkText(int32_t streamOffset) const {
    return NoteMarkNumberText(m_doc.Fields, m_line.Par->Stream, streamOffset).value_or("?");
}

// Draws the special character at m_m. WalkText has output the pending run before the call and
// moves m_m on after it, so a case that draws nothing still takes up its cell.
void TLinePainter::HandleSpecial(uint8_t code, uint8_t data) {
    platform::TDeviceContext& dc = *m_s.DC;
    const bool marks = m_s.Marks && !m_s.Device;
    const int32_t index = m_m;
    const int32_t cellLeft = m_s.OriginX + m_s.CharLeft(index);
    const int32_t cellWidth = m_s.CharLeft(index + 1) - m_s.CharLeft(index);
    const int32_t ascent = m_s.Font ? m_s.Font->Ascent : 0;
    const int32_t descent = m_s.Font ? m_s.Font->Descent : 0;
    uint8_t* text = m_line.Par->MutablePlainText().Data() + m_line.FirstChar;
    const TColor markColor = m_s.MarkColor();
    // Text passes take their colour from the state, so the mark colour is put there for the length
    // of the call.
    auto withMarkColor = [&](auto draw) {
        const TColor saved = m_s.TextColor;
        m_s.TextColor = markColor;
        draw();
        m_s.TextColor = saved;
    };
    auto printAs = [&](uint8_t printed) {
        const uint8_t saved = text[index];
        text[index] = printed;
        DrawOneChar(index);
        text[index] = saved;
    };
    switch (code) {
    case kCodeParEnd:
    case kCodeCellEnd:
    case kCodeRowEnd:
        // The byte in the text is already the visible mark here, because Paint swaps in the
        // display characters before the walk whenever marks are shown.
        if (marks && (m_s.MarkTypes & kMarkParEnds))
            withMarkColor([&] { DrawMark(index, text[index]); });
        break;
    case kCodeSectionBreak:
    case kCodeColumnBreak:
    case kCodePageBreak: {
        if (!marks || !FontManagerExists())
            break;
        // The label names the kind of break of the section that ends with this paragraph. If that
        // section cannot be found, it is labelled as a next-page break.
        int32_t kind = kBreakNextPage;
        if (code == kCodeSectionBreak) {
            if (auto h = m_line.Par->EndingSection())
                if (TSection* s = m_doc.SectionByHandle(*h))
                    kind = s->Format.BreakKind;
        }
        TCharFormat label = LabelCharFormat();
        FontManager().SelectFont(label, std::min(-3, m_doc.FontSizeToZoomedLogHeight(16)),
                                 TFontManager::TPreview::No, TFontManager::TSelect::Yes, dc);
        if (FontManager().LastSharedFont() && dc.Font() != FontManager().LastSharedFont()->Font)
            dc.SelectFont(FontManager().LastSharedFont()->Font);
        DrawBreakLabel(dc, code, BreakLabel(code, kind), cellLeft, cellLeft + cellWidth, m_s.Baseline, markColor);
        // The label's font was selected into the DC without m_s.Font knowing, so the run's font
        // has to be selected again.
        m_reselect = true;
        break;
    }
    case kCodeLineBreak:
        if (marks)
            DrawLineBreakGlyph(dc, cellLeft, std::max(11, m_doc.ApplyZoom(11)), m_s.Baseline - ascent, ascent,
                               markColor);
        break;
    case kCodeTab: {
        // One data byte holds both: 0x31 means leader 3 on a tab of type 1.
        const int32_t leader = data >> 4;
        const int32_t type = data & 0x0F;
        // A tab is underlined like text although it is no part of a text run, so it is recorded
        // separately.
        RecordRun(index, index + 1);
        if (const char c = LeaderChar(leader); c != 0 && m_s.Font) {
            // Leaders are drawn at full size even within small caps. The slot is cleared before
            // the leader character is measured, so that the width and the drawn glyphs come from
            // the same font.
            const int32_t saved = m_s.Format[kCharSmallCaps];
            if (saved & 0xFF) {
                m_s.Format[kCharSmallCaps] = 0;
                m_reselect = true;
                SelectFont();
            }
            const int32_t w = m_s.Font->Widths[static_cast<uint8_t>(c)];
            const TLeaderLayout layout = LayoutTabLeader(leader, type, cellWidth, w);
            if (layout.Count > 0) {
                const std::string dots(static_cast<size_t>(layout.Count), c);
                const int32_t top = m_s.Baseline - ascent;
                dc.SetTextColor(Ref(m_s.TextColor));
                // This leader is drawn with the font's own advances, as no widths are passed, so
                // it is clipped to the tab's cell to keep it from running into the next character.
                if (leader == 3) {
                    platform::TRegion savedClip;
                    const bool hadClip = dc.GetClipRegion(savedClip);
                    dc.IntersectClipRect({cellLeft, top, cellLeft + cellWidth, top + ascent + descent});
                    dc.ExtTextOutBytes(cellLeft, top, dots, m_s.Font->CodePage);
                    // On screen the DC carries the clip that Paint set for the line's shown part.
                    // Dropping it instead of putting it back would leave the rest of the line
                    // unclipped.
                    if (hadClip)
                        dc.SetClipRegion(savedClip);
                    else
                        dc.RemoveClipRegion();
                } else {
                    // A fixed advance for every leader character keeps their spacing even; the
                    // layout supplies their number and the offset of the first one within the
                    // cell.
                    const std::vector<int32_t> adv(static_cast<size_t>(layout.Count), w);
                    dc.ExtTextOutBytes(cellLeft + layout.Offset, top, dots, m_s.Font->CodePage, adv);
                }
            }
            if (saved & 0xFF) {
                m_s.Format[kCharSmallCaps] = saved;
                m_reselect = true;
            }
        }
        if (marks && (m_s.MarkTypes & kMarkTabs))
            DrawTabArrow(dc, cellLeft, cellWidth, m_s.Baseline - ascent, ascent, markColor);
        break;
    }
    case kCodeNoBreakSpace:
    case kCodeNonBreakingHyphen:
    case kCodeEmDash:
    case kCodeEnDash:
    case kCodeEnSpace:
    case kCodeEmSpace:
    case kCodeQuarterEmSpace:
        if (marks) {
            withMarkColor([&] { DrawMark(index, text[index]); });
        } else {
            // Indexed by the code itself, so a code added to the cases above needs a value below
            // 22 and an entry of its own here.
            static constexpr uint8_t kPrinted[22] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                     ' ', '-', 151, 150, 0, 0, 0, ' ', ' ', ' '};
            printAs(kPrinted[code]);
        }
        break;
    case kCodeOptionalHyphen:
        // An optional hyphen prints as a hyphen where layout gave it a width. One of zero width
        // leaves no trace, unless its marks are shown, and then the glyph is drawn in either case.
        if (cellWidth > 0 && !(marks && (m_s.MarkTypes & kMarkOptionalHyphens))) {
            printAs('-');
        } else if (marks && (m_s.MarkTypes & kMarkOptionalHyphens)) {
            DrawOptionalHyphenGlyph(dc, cellLeft, cellWidth, m_s.Baseline - ascent, ascent, descent, markColor);
        }
        break;
    case kCodeNoteMark: {
        RecordRun(index, index + 1);
        SelectFont();
        if (!m_s.Font)
            break;
        const std::string number = NoteMarkText(m_itemOffset);
        // The mark takes up one character cell in the line however many digits it has, so the
        // digits are measured here and spread over that cell.
        std::vector<int32_t> widths;
        for (char c : number)
            widths.push_back(m_s.Font->Widths[static_cast<uint8_t>(c)]);
        bool endnote = false;
        TStreamElement e;
        // The item just before the mark opens the note's field, and that field tells footnote from
        // endnote. If it is not found, the mark is treated as a footnote's.
        if (ItemBefore(m_line.Par->Stream, m_itemOffset, e) && e.Kind == kItemRangeStart)
            if (const TField* f = m_doc.Fields.Get(e.Value))
                endnote = f->Endnote != 0;
        const bool symbols = NotesUseSymbols(m_doc, m_line.Par->Index, endnote);
        const std::vector<int32_t> xs = NoteMarkPositions(widths, cellLeft, cellWidth, symbols);
        dc.SetTextColor(Ref(m_s.TextColor));
        // Each character goes out on its own, at its own position, so that the spacing does not
        // depend on the font's advances.
        for (size_t i = 0; i < number.size(); ++i)
            dc.ExtTextOutBytes(xs[i], GlyphTop(), number.substr(i, 1), m_s.Font->CodePage);
        if (marks && (m_s.MarkTypes & kMarkNoteMarks)) {
            const int32_t top = std::max(GlyphTop(), m_s.TextTop);
            dc.DrawFocusRect({cellLeft, top, cellLeft + cellWidth, top + ascent + descent - 1});
        }
        break;
    }
    default:
        break;
    }
    m_runFirst = index + 1;
    m_runLength = 0;
}

// Whether the selected font can show the character, from the coverage kept
// with its registry entry.
bool FontCovers(TFontManager& manager, int32_t entry, const TSharedFont& font, platform::TDeviceContext& dc,
                uint8_t byte) {
    // With nothing to ask, the font counts as covering the character, so that no other font is put
    // in its place.
    if (entry < 0 || static_cast<size_t>(entry) >= manager.Registry().size() || !font.Font)
        return true;
    TRegFont& reg = manager.Entry(entry);
    // The list is made once for each registry entry and read from whatever font the DC has
    // selected. The caller must therefore have selected this very font, or a wrong list would stay
    // with the entry. It is sorted for the binary search below.
    if (!reg.CoveredChars) {
        auto list = std::make_unique<std::vector<uint16_t>>();
        bool fromCmap = false;
        ListFontCharacters(dc, *list, fromCmap);
        std::sort(list->begin(), list->end());
        reg.CoveredChars = std::move(list);
    }
    const std::u16string c = font.Font->CharsOfBytes(std::string_view(reinterpret_cast<const char*>(&byte), 1), 1252);
    return !c.empty() && std::binary_search(reg.CoveredChars->begin(), reg.CoveredChars->end(), uint16_t(c[0]));
}

// Draws the character at `index` as a mark. The glyph comes from the text byte at that place,
// which should already be the display character; `displayChar` serves only to ask whether the font
// can show it.
void TLinePainter::DrawMark(int32_t index, uint8_t displayChar) {
    // Comes first because the symbol test and the coverage list both look at the font selected
    // now.
    SelectFont();
    int32_t savedFont = -1;
    if (m_s.Font && FontManagerExists() && m_doc.Styles && m_doc.Styles->Count() > 0) {
        // A symbol font has other pictures at these byte values, so its coverage is not even asked
        // for.
        const bool symbol = m_s.Font->Metrics.Charset == platform::kCharsetSymbol;
        if (symbol || !FontCovers(FontManager(), m_s.Format[kCharFont], *m_s.Font, *m_s.DC, displayChar)) {
            // A font that cannot show the mark lends its place to the
            // first style's font for this one character.
            TCharFormat first{};
            (*m_doc.Styles)[0].EffectiveFormats(&first, nullptr, 0);
            if (first[kCharFont] != m_s.Format[kCharFont] && first[kCharFont] != kUndefinedAttr) {
                savedFont = m_s.Format[kCharFont];
                m_s.Format[kCharFont] = first[kCharFont];
                m_reselect = true;
            }
        }
    }
    DrawOneChar(index);
    if (savedFont != -1) {
        m_s.Format[kCharFont] = savedFont;
        m_reselect = true;
    }
}

// Draws the picture at m_m, standing on the bottom of the line's text height and reaching up from
// there. An object that is gone or has no picture draws nothing, yet WalkText still advances over
// its cell.
void TLinePainter::DrawObject(TObjectHandle handle) {
    const TLayoutServices& services = LayoutServices();
    TDocObject* object = m_doc.Objects.Get(handle);
    if (!object || !object->Picture)
        return;
    int32_t hs = object->HorizontalScale;
    int32_t vs = object->VerticalScale;
    // The scale fields are the starting values; both calls may replace them, and the marker's
    // scale, coming last, has the final say.
    object->GetScale(hs, vs);
    // Picture bullets take their scale from the paragraph they mark.
    if (const TPar* owner = ListMarkerOwner(*m_line.Par); owner && services.MarkerPictureScale)
        services.MarkerPictureScale(*owner, hs, vs);
    const int32_t width = m_doc.ScaledTwipsToZoomedX(object->Width, hs);
    const int32_t height = m_doc.ScaledTwipsToZoomedY(object->Height, vs);
    const int32_t left = m_s.OriginX + m_s.CharLeft(m_m);
    const int32_t raise = Raise();
    // Raising the text raises the picture with it. With the text top at 10, a text height of 20
    // and a raise of 4 the bottom is at row 26.
    const int32_t bottom = m_s.TextTop + m_doc.ApplyZoom(m_line.Ascent + m_line.Descent) - raise;
    const platform::TRect rect{left, bottom - height, left + width, bottom};
    if (rect.IsEmpty())
        return;
    TDocObjectDrawRequest request;
    request.Object = object;
    request.DC = m_s.DC;
    request.Target = rect;
    request.Paragraph = m_line.Par->Index;
    if (m_s.Device) {
        request.Flags = kDrawPrinting;
        object->Draw(request);
        return;
    }
    // On screen only what meets the visible part of the bitmap is drawn.
    platform::TRect visible = m_s.DC->ClipBox();
    // An object whose rectangle misses the clip of the line's bitmap is skipped before any drawing
    // work.
    if (!ClipRectTo(visible, rect))
        return;
    const bool neighbour = m_doc.Flag(kFlagNeighbourDrawing);
    const int story = m_doc.StoryOfParagraph(m_line.Par->Index);
    // The object looks selected when the selection is one fragment that covers exactly its
    // character. A wider selection shows as inverted area instead, and a line drawn as a neighbour
    // never marks its objects.
    if (!neighbour && (story == kStoryMain || m_doc.IsEditingHeaderFooter()) && m_doc.Selection.Count() == 1) {
        const TFragment f = m_doc.Selection.Item(0);
        const int32_t at = m_line.FirstChar + m_m;
        if (f.Start.Par == m_line.Par->Index && f.End.Par == f.Start.Par && f.Start.Offset == at &&
            f.End.Offset == at + 1)
            request.Flags |= kDrawSelected;
    }
    object->Draw(request);
}

// Walks the line's slice of the stream, in which text and items alternate, and keeps m_m in step
// with the line's characters. The order for each format item is the same: output the pending run
// with the old format, then change the slot. The loop ends with the slice or with the line's last
// character, whichever comes first.
void TLinePainter::WalkText() {
    TPar& par = *m_line.Par;
    m_s.Runs.clear();
    m_reselect = true;
    m_runFirst = 0;
    m_m = 0;
    // On a custom page background spaces are drawn in the special symbol colour, so they cannot
    // share a run with the text around them.
    const bool spacesApart = [&] {
        return m_s.CustomBackground && !m_s.Inactive;
    }();
    TStreamWalker walker(par.Stream.Data(), m_line.StreamOffset + m_line.StreamLength, m_line.StreamOffset);
    TStreamElement e;
    while (walker.Next(e) && m_m < m_line.CharCount) {
        if (!e.IsItem) {
            if (!m_wide.empty())
                OutputRun();
            const uint8_t* text = par.PlainText().Data() + m_line.FirstChar;
            for (int32_t i = 0; i < e.Length && m_m < m_line.CharCount; ++i) {
                // The plain text may already hold a display character in place of a space, so the
                // test reads the stream's own byte.
                const uint8_t original = par.Stream.Data()[e.Offset + i];
                // The format may have changed since the last run, and the symbol test needs the
                // font that goes with it. The call costs nothing while no new font is due.
                SelectFont();
                const bool symbolFont = m_s.Font && m_s.Font->Metrics.Charset == platform::kCharsetSymbol;
                if (original == ' ' && (symbolFont || spacesApart)) {
                    OutputRun();
                    const TColor saved = m_s.TextColor;
                    if (m_s.CustomBackground)
                        m_s.TextColor = m_s.SpecialSymbol;
                    DrawMark(m_m, text[m_m]);
                    m_s.TextColor = saved;
                    ++m_m;
                    m_runFirst = m_m;
                    continue;
                }
                if (m_runLength == 0)
                    m_runFirst = m_m;
                ++m_runLength;
                ++m_m;
            }
            continue;
        }
        m_itemOffset = e.Offset;
        const uint8_t data = par.Stream.Data()[e.Offset + 2];
        switch (e.Kind) {
        case kCharFont:
        case kCharSize:
        case kCharBold:
        case kCharItalic:
        case kCharSmallCaps:
        case kCharAllCaps:
        case kCharScript:
        case kCharScale:
            // These slots change the font, so a new one is selected before the next run.
            OutputRun();
            m_s.Format[e.Kind] = static_cast<int32_t>(e.Value);
            if (e.Kind == kCharSize)
                m_s.Format[kCharSize] = static_cast<int32_t>(e.Value);
            m_reselect = true;
            break;
        case kCharStrikeout:
        case kCharDoubleStrikeout:
        case kCharUnderline:
        case kCharUnderlineColor:
        case kCharShadow:
        case kCharOutline:
        case kCharEmboss:
        case kCharEngrave:
        case kCharVerticalOffset:
            // These slots affect only how or where a run is drawn. The font stays, but the run
            // must still end here.
            OutputRun();
            m_s.Format[e.Kind] = static_cast<int32_t>(e.Value);
            break;
        case kCharColor:
            OutputRun();
            m_s.Format[kCharColor] = static_cast<int32_t>(e.Value);
            // An inactive paragraph keeps its grey text whatever colour the text carries; the slot
            // is still updated.
            if (!m_s.Inactive)
                m_s.TextColor = m_s.Format[kCharColor] == kColorAuto ? m_s.AutoText
                                                                      : GetSmartTextColor(m_s.Format[kCharColor]);
            break;
        case kCharHighlight:
            OutputRun();
            m_s.Format[kCharHighlight] = static_cast<int32_t>(e.Value);
            // Inactive text is light grey, which would vanish on a light grey highlight, so it
            // turns to the darker grey there.
            if (m_s.Inactive)
                m_s.TextColor = GetSmartTextColor(m_s.Format[kCharHighlight] == kLightGrey ? kGrey : kLightGrey);
            break;
        case kItemSpecialChar:
        case kItemSectionBreak:
        case kItemReserved26:
        case kItemReserved27:
            OutputRun();
            // A section break is an item kind of its own and has no code in its value, so the code
            // is supplied here.
            HandleSpecial(e.Kind == kItemSectionBreak ? static_cast<uint8_t>(kCodeSectionBreak) : static_cast<uint8_t>(e.Value), data);
            ++m_m;
            m_runFirst = m_m;
            break;
        case kItemWideChar: {
            if (m_runLength > 0)
                OutputRun();
            if (m_wide.empty())
                m_wideFirst = m_m;
            char16_t c = static_cast<char16_t>(e.Value);
            // Wide characters are not in reach of the display table that Paint applies to the text
            // bytes, so a visible space gets its middle dot here.
            if (c == u' ' && m_s.Marks && (m_s.MarkTypes & kMarkSpaces))
                c = 183;
            m_wide.push_back(c);
            ++m_m;
            break;
        }
        case kItemPicture:
        case kItemOleObject:
            // The text before the object goes out first; the object is then drawn and passes
            // through OutputRun as a one-character run for its decorations. m_object is reset
            // straight after, or the text that follows would not be drawn.
            OutputRun();
            DrawObject(e.Value);
            // The object is a character of an empty run: it is underlined
            // and struck through like one, but no text is output for it.
            m_runFirst = m_m;
            m_runLength = 1;
            m_object = true;
            OutputRun();
            m_object = false;
            ++m_m;
            m_runFirst = m_m;
            break;
        case kItemRangeStart:
        case kItemRangeEnd: {
            const TField* f = m_doc.Fields.Get(e.Value);
            if (!f)
                break;
            if (f->Kind == kFieldBookmark && m_s.Marks && !m_s.Device && (m_s.MarkTypes & kMarkBookmarks)) {
                OutputRun();
                const TColor color = m_s.Inactive ? GetSmartTextColor(kLightGrey)
                                     : m_s.CustomBackground ? m_s.SpecialSymbol
                                                            : m_s.AutoText;
                const int32_t x = m_s.OriginX + m_s.CharLeft(m_m);
                const int32_t height = m_doc.ApplyZoom(m_line.Ascent + m_line.Descent);
                DrawBookmarkBracket(*m_s.DC, x, m_s.TextTop, std::max(4, height),
                                    e.Kind == kItemRangeStart ? TBracketSide::Opening : TBracketSide::Closing,
                                    color);
            } else if (e.Kind == kItemRangeStart && f->Kind == kFieldOrdinary && f->Type == kFieldTypeSymbol &&
                       FontManagerExists()) {
                int32_t code = 0;
                std::string font;
                ParseSymbolField(f->Instruction, code, font);
                if (!font.empty()) {
                    // Text before the field keeps its font. The field's font holds for the next
                    // run that has characters, and OutputRun then puts the kept one back.
                    OutputRun();
                    m_symbolFontKept = m_s.Format[kCharFont];
                    m_s.Format[kCharFont] =
                        FontManager().FontIndex(font, kAnyCharset, TFontManager::TShortening::No);
                    m_reselect = true;
                }
            }
            break;
        }
        default:
            break;
        }
    }
    // The last run has no item after it to trigger its output.
    OutputRun();
}

// Tells whether the glyph at a character index of the line leans. It replays the line's stream
// from the start on each call. Pictures and embedded objects count as upright even in italic text.
bool IsItalicChar(TLine& line, int32_t index) {
    // The italic slot in force before the character: the line's format, then
    // every italic item up to it.
    TDoc& doc = *line.Par->Document;
    TCharFormat f;
    LoadFormat(doc, line.FormatIndex, f);
    int32_t italic = f[kCharItalic];
    int32_t m = 0;
    TStreamWalker walker(line.Par->Stream.Data(), line.StreamOffset + line.StreamLength, line.StreamOffset);
    TStreamElement e;
    while (walker.Next(e)) {
        if (!e.IsItem) {
            // `m` counts characters before the element, so an element of 5 starting at 0 holds
            // indexes 0 to 4 and decides for them with the slot as it stands.
            if (m + e.Length > index)
                return italic != 0;
            m += e.Length;
        } else if (e.Kind == kCharItalic) {
            italic = static_cast<int32_t>(e.Value);
        } else if (IsCharacterKind(e.Kind)) {
            if (m == index)
                return italic != 0 && e.Kind != kItemPicture && e.Kind != kItemOleObject;
            ++m;
        }
    }
    return italic != 0;
}

// The selected part of the line as one region in drawing coordinates.
platform::TRegion SelectionRegion(TLine& line, const TLineDrawState& s, int32_t bottom) {
    platform::TRegion region;
    int32_t first = 0, last = 0;
    if (!line.SelectedFragmentRange(first, last))
        return region;
    TDoc& doc = *line.Par->Document;
    const int32_t top = s.Top + doc.ApplyZoom(line.TopExtra());
    for (int32_t i = first; i <= last; ++i) {
        const TFragment frag = doc.Selection.Item(i);
        // A fragment that starts in an earlier paragraph covers the line from its start, and one
        // that ends in a later paragraph covers it to its end. Other offsets count from the
        // paragraph's start and are clamped to the line; what is empty after that is skipped.
        int32_t from = frag.Start.Par < line.Par->Index ? 0 : frag.Start.Offset - line.FirstChar;
        int32_t to = frag.End.Par > line.Par->Index ? line.CharCount : frag.End.Offset - line.FirstChar;
        from = std::clamp(from, 0, line.CharCount);
        to = std::clamp(to, 0, line.CharCount);
        if (to <= from)
            continue;
        const int32_t x1 = s.OriginX + s.CharLeft(from);
        const int32_t x2 = s.OriginX + s.CharLeft(to);
        const int32_t above = std::max(0, s.Baseline - top);
        const int32_t below = std::max(0, bottom - s.Baseline);
        // An italic end leans with its glyphs: a scan line at a time.
        const bool leanLeft = IsItalicChar(line, from);
        const bool leanRight = IsItalicChar(line, to - 1);
        for (int32_t y = top; y < bottom; ++y) {
            // Offset of this row's edge: a quarter of the height above the
            // baseline at the top, a quarter of the height below at the bottom.
            const int32_t span = std::max(1, bottom - top);
            // With 20 rows above the baseline and 8 below, the shift is 5 at the top row, 5 - 7 *
            // 20 / 28 = 0 at the baseline and -1 at the last row, so the edge follows the slant of
            // the letters.
            const int32_t shift = (above / 4) - ((above / 4 + below / 4) * (y - top)) / span;
            const int32_t l = x1 + (leanLeft ? shift : 0);
            const int32_t r = x2 + (leanRight ? shift : 0);
            if (r > l)
                region = region.United(platform::TRegion(platform::TRect{l, y, r, y + 1}));
        }
    }
    return region;
}

} // namespace

// Gives the rows, relative to the line's top, that highlighting fills. The band follows the line
// spacing, so that bands of successive lines join without covering paragraph spacing.
TDecorationBand HighlightBand(TLine& line) {
    TDoc& doc = *line.Par->Document;
    const TParFormat& pf = line.Par->Format;
    TDecorationBand band;
    band.Top = doc.ApplyZoom(line.TextTop());
    const int32_t drawHeight = line.DrawHeight();
    const bool single = pf[kParLineSpacingMultiple] == 1 && pf[kParLineSpacing] == 240;
    const bool first = line.FirstChar == 0;
    const bool last = line.FirstChar + line.CharCount >= line.Par->CharCount();
    // At single spacing the band fills the line's whole height. A first line with space before or
    // a last line with space after is held to the text's height instead, so that the gap stays
    // uncoloured.
    if (single && !(first && pf[kParSpaceBefore] != 0) && !(last && pf[kParSpaceAfter] != 0))
        band.Bottom = drawHeight;
    else
        band.Bottom = std::min(doc.ApplyZoom(line.TextBottom()), drawHeight);
    // A negative spacing is an exact height. If it exceeds the text's height, the text sits lower,
    // and the band moves down by the difference: 30 rows of spacing for 20 of text moves it by 10.
    if (pf[kParLineSpacingMultiple] == 0 && pf[kParLineSpacing] < 0) {
        const int32_t exact = doc.TwipsToZoomedY(-pf[kParLineSpacing]);
        const int32_t text = doc.ApplyZoom(line.TextAscent + line.Descent);
        if (exact > text) {
            band.Top += exact - text;
            band.Bottom += exact - text;
        }
    }
    return band;
}

// Finds the first and last selection fragments that overlap this line, both inclusive, or returns
// false with both at -1. A binary search finds some fragment touching the paragraph, the range is
// widened to all that touch it, and each is then tested against the line. The search relies on the
// fragments being in order.
bool TLine::SelectedFragmentRange(int32_t& first, int32_t& last) const {
    first = last = -1;
    const TDoc& doc = *Par->Document;
    const TCompoundFragment& sel = doc.Selection;
    const int32_t count = sel.Count();
    const int32_t par = Par->Index;
    const int32_t lineEnd = FirstChar + CharCount;
    // Fragments are ordered; find one whose paragraph range holds the line's paragraph.
    int32_t lo = 0, hi = count - 1, found = -1;
    while (lo <= hi) {
        const int32_t mid = (lo + hi) / 2;
        const TFragment f = sel.Item(mid);
        if (f.End.Par < par)
            lo = mid + 1;
        else if (f.Start.Par > par)
            hi = mid - 1;
        else {
            found = mid;
            break;
        }
    }
    if (found < 0)
        return false;
    // Ranges are half-open: a fragment ending at offset 10 does not touch a line that starts at
    // 10.
    auto overlaps = [&](int32_t i) {
        const TFragment f = sel.Item(i);
        if (f.Start.Par > par || f.End.Par < par)
            return false;
        const int32_t s = f.Start.Par < par ? 0 : f.Start.Offset;
        const int32_t e = f.End.Par > par ? INT32_MAX : f.End.Offset;
        return std::max(s, FirstChar) < std::min(e, lineEnd);
    };
    int32_t a = found, b = found;
    // Several fragments may lie in one paragraph and the search stops at any of them, so both
    // directions have to be followed.
    while (a > 0 && sel.Item(a - 1).End.Par >= par)
        --a;
    while (b + 1 < count && sel.Item(b + 1).Start.Par <= par)
        ++b;
    for (int32_t i = a; i <= b; ++i) {
        if (!overlaps(i))
            continue;
        if (first < 0)
            first = i;
        last = i;
    }
    return first >= 0;
}

namespace {

// The selection of the line being painted, while its neighbours are drawn
// into its bitmap: theirs leaves it out.
const platform::TRegion* g_claimedSelection = nullptr;

// The % operator keeps the sign of the dividend: -7 % 5 is -2, which becomes 3 here. `m` has to be
// positive.
int32_t PositiveMod(int64_t value, int32_t m) {
    const int64_t r = value % m;
    return static_cast<int32_t>(r < 0 ? r + m : r);
}

// Whether the selection covers any part of the paragraph.
bool ParagraphSelected(const TDoc& doc, int32_t par) {
    // Both end paragraphs count, so a fragment that merely ends at the start of the paragraph
    // still selects it here.
    for (int32_t i = 0; i < doc.Selection.Count(); ++i) {
        const TFragment f = doc.Selection.Item(i);
        if (f.Start.Par <= par && par <= f.End.Par)
            return true;
    }
    return false;
}

bool SameStory(const TDoc& doc, const TLine& a, const TLine& b) {
    return a.Par && b.Par && doc.StoryOfParagraph(a.Par->Index) == doc.StoryOfParagraph(b.Par->Index);
}

bool UsesExactSpacing(const TParFormat& pf) { return pf[kParLineSpacingMultiple] == 0 && pf[kParLineSpacing] < 0; }

// The list marker line drawn into the line's own place: it borrows the
// line's placement and vertical metrics for the call and gives them back.
class TBorrowedPlacement {
public:
    TBorrowedPlacement(TLine& marker, const TLine& line) : m_marker(marker) {
        // The marker's own values are saved before any is overwritten; the destructor writes them
        // back. The object must therefore outlive every use of the borrowed placement, Paint
        // included.
        Swap(marker, m_saved);
        marker.SetPage(line.Page);
        marker.PageSlot = line.PageSlot;
        marker.Column = line.Column;
        marker.LineIndex = line.LineIndex;
        marker.Y = line.Y;
        marker.SetTopExtra(line.TopExtra());
        marker.SetTopExtra2(line.TopExtra2());
        marker.Ascent = line.Ascent;
        marker.Descent = line.Descent;
        marker.TextAscent = line.TextAscent;
        marker.Height = line.Height;
        marker.SpacingOverlap = line.SpacingOverlap;
    }
    ~TBorrowedPlacement() { Swap(m_saved, m_marker); }
    // A copy would write the saved values back a second time, so copying is ruled out.
    TBorrowedPlacement(const TBorrowedPlacement&) = delete;
    TBorrowedPlacement& operator=(const TBorrowedPlacement&) = delete;

private:
    struct TPlacement {
        TPage* Page = nullptr;
        int32_t PageSlot = 0, Column = -1, LineIndex = 0, Y = 0, TopExtra = 0, TopExtra2 = 0, Ascent = 0,
                Descent = 0, TextAscent = 0, Height = 0, SpacingOverlap = 0;
    };
    // Both overloads copy one way, from the first argument to the second. A field added to one has
    // to be added to the other, and to the constructor, or it will not return to its old value.
    static void Swap(const TLine& from, TPlacement& to) {
        to = {from.Page,        from.PageSlot, from.Column,  from.LineIndex,  from.Y,      from.TopExtra(),
              from.TopExtra2(), from.Ascent,   from.Descent, from.TextAscent, from.Height, from.SpacingOverlap};
    }
    static void Swap(const TPlacement& from, TLine& to) {
        to.SetPage(from.Page);
        to.PageSlot = from.PageSlot;
        to.Column = from.Column;
        to.LineIndex = from.LineIndex;
        to.Y = from.Y;
        to.SetTopExtra(from.TopExtra);
        to.SetTopExtra2(from.TopExtra2);
        to.Ascent = from.Ascent;
        to.Descent = from.Descent;
        to.TextAscent = from.TextAscent;
        to.Height = from.Height;
        to.SpacingOverlap = from.SpacingOverlap;
    }
    TLine& m_marker;
    TPlacement m_saved;
};

// Pops the document flags pushed for one nested drawing.
struct TPopFlags {
    TDoc& Doc;
    int Count;
    ~TPopFlags() { Doc.PopFlagsN(Count); }
};

// The marks of keep with next, keep lines together and page break before,
// in the left margin right to left from two mark widths before the text,
// so that one can see why a paragraph moved to the next page.
void DrawParFormatIcons(const TLine& line, TLineDrawState& s, bool mainText, int32_t textStart) {
    const TParFormat& pf = line.Par->Format;
    // Keep lines together is shown in every story, the other two in the main text alone. The index
    // in this array is also the row of the mark in the picture strip.
    const bool shown[] = {mainText && pf[kParKeepWithNext] != 0, pf[kParKeepIntact] != 0,
                          mainText && pf[kParPageBreakBefore] != 0};
    if (!shown[0] && !shown[1] && !shown[2])
        return;
    platform::TDeviceContext* icons = GetParFormatIconsDC();
    if (!icons)
        return;
    TDoc& doc = *line.Par->Document;
    int32_t w = kParFormatIconWidth, h = kParFormatIconHeight;
    // From 75 % up the marks have their full size and do not grow with the zoom. Below that they
    // shrink in proportion, to no less than a pixel.
    if (s.Zoom < 75) {
        w = std::max(1, kParFormatIconWidth * s.Zoom / 100);
        h = std::max(1, kParFormatIconHeight * s.Zoom / 100);
    }
    const int32_t top = s.TextTop + (doc.ApplyZoom(line.Ascent + line.Descent) - h) / 2;
    int32_t x = textStart - 2 * w;
    int32_t placed = 0;
    for (int32_t k = 0; k < 3; ++k) {
        if (!shown[k])
            continue;
        // Each further mark goes to the left of the last one, with a gap of two pixels after the
        // first and one after the second. For a width of 10 the three start 20, 32 and 43 pixels
        // before the text. Marks not shown leave no hole.
        if (placed > 0)
            x -= w + (placed == 1 ? 2 : 1);
        if (w == kParFormatIconWidth && h == kParFormatIconHeight) {
            s.DC->BitBlt(x, top, w, h, *icons, 0, k * kParFormatIconHeight, platform::TRop::SrcInvert);
        } else {
            // Below 75 % the marks shrink with the text.
            platform::TImage small(w, h, platform::TImageFormat::Argb32);
            const platform::TImage& strip = *icons->SurfaceImage();
            // Each target pixel takes the nearest source pixel; at half size, column 3 reads
            // column 6 of the strip.
            for (int32_t j = 0; j < h; ++j)
                for (int32_t i = 0; i < w; ++i)
                    small.SetPixel(i, j, strip.Pixel(i * kParFormatIconWidth / w,
                                                     k * kParFormatIconHeight + j * kParFormatIconHeight / h));
            s.DC->DrawImage(x, top, small, {0, 0, w, h}, platform::TRop::SrcInvert);
        }
        ++placed;
    }
}

// The end x of a line's last character from its text origin, at the zoom.
int32_t LineEndX(TLine& line) {
    // The marker has not been painted yet, so its widths may not be up to date before this call.
    line.ComputeDisplayWidths();
    int32_t x = line.Par->Document->ApplyZoom(line.XOrigin());
    for (int32_t w : line.DisplayWidths())
        x += w;
    return x;
}

} // namespace

// Gives the baseline as a row below the line's own top, at the zoom. Paint adds the drawing offset
// and everything vertical in the line follows from it.
int32_t LineBaselineRow(const TLine& line) {
    const TDoc& doc = *line.Par->Document;
    const TParFormat& pf = line.Par->Format;
    int32_t baseline = doc.ApplyZoom(line.TextTop() + line.Ascent);
    // Spacing below single pulls the baseline up by the missing share of the text's ascent: 180 of
    // 240 with an ascent of 20 gives 20 * 60 / 240 = 5 rows.
    if (pf[kParLineSpacingMultiple] == 1 && pf[kParLineSpacing] > 0 && pf[kParLineSpacing] < 240)
        baseline -= doc.ApplyZoom(line.TextAscent) * (240 - pf[kParLineSpacing]) / 240;
    else if (UsesExactSpacing(pf))
        baseline = doc.ApplyZoom(line.TextTop()) + doc.TwipsToZoomedY(-pf[kParLineSpacing]) * 80 / 100;
    return baseline;
}

void TLine::Paint(platform::TDeviceContext& target, int32_t x, int32_t y) {
    TDoc& doc = *Par->Document;
    // Marks the line as being painted; the guard clears it on every way out.
    PaintFlag = 1;
    struct TClear {
        TLine& Line;
        ~TClear() { Line.PaintFlag = 0; }
    } clear{*this};

    TOptions& options = Options();
    const bool savedMarks = options.SpecSymbols;
    // The option is global, so switching marks off for the preview must not outlast this call.
    struct TRestoreMarks {
        bool& Value;
        bool Saved;
        ~TRestoreMarks() { Value = Saved; }
    } restoreMarks{options.SpecSymbols, savedMarks};
    if (doc.PrintPreview)
        options.SpecSymbols = false;

    // A list marker's pseudo paragraph answers story and activity questions
    // through the paragraph that owns it.
    const TPar* markerOwner = ListMarkerOwner(*Par);
    const bool markerPar = markerOwner != nullptr;
    const int32_t parIndex = markerOwner ? markerOwner->Index : Par->Index;

    const bool device = doc.Flag(kFlagDeviceDrawing) || doc.Flag(kFlagItemDrawing);
    const bool keepMarks = doc.Flag(kFlagKeepMarksOnDevice);
    const bool neighbour = doc.Flag(kFlagNeighbourDrawing);
    const int story = doc.StoryOfParagraph(parIndex);
    const bool hidden = story == kStoryMain && doc.Flag(kFlagHideMainText);
    // Hidden main text is not measured. The code below has to cope with widths that are missing.
    if (!hidden)
        ComputeDisplayWidths();

    TLineDrawState s;
    s.Doc = &doc;
    s.Device = device;
    s.Marks = options.SpecSymbols && (!device || keepMarks);
    s.MarkTypes = options.SpecSymbTypesEx;
    s.Zoom = doc.Zoom;
    TColorManager* colors = ColorManager();
    if (colors) {
        TColorPalette* current = &colors->CurrentPalette();
        // A palette no scheme was loaded into yet is all black: draw with
        // the built-in defaults rather than black on black.
        if (current->Color(kSchemePageBackground) == current->Color(kSchemeAutoText))
            current = &colors->GetDefaultPalette();
        TColorPalette& palette = *current;
        s.AutoText = palette.Color(kSchemeAutoText);
        s.SpecialSymbol = palette.Color(kSchemeSpecialSymbol);
        s.Background = palette.Color(kSchemePageBackground);
        s.CustomBackground = !colors->UsesDefaultPalette() && !options.Colors.empty() &&
                             colors->CustomPalette().Color(kSchemePageBackground) !=
                                 colors->GetDefaultPalette().Color(kSchemePageBackground);
    }
    s.Inactive = doc.IsParagraphInactive(parIndex);

    // Geometry: the page's text area, the line's band and its text origin
    // within the band, in zoomed pixels from the page's top-left corner.
    const TPageParams* params = nullptr;
    TSection* section = nullptr;
    if (Page) {
        section = &doc.SectionOfParagraph(parIndex);
        // Page size and margins come from the first section of the sequence, while the columns
        // come from the paragraph's own section.
        params = &doc.FirstSectionOfSequence(section->FirstPar).PageParams;
    }
    int32_t leftMargin = 0;
    int32_t pageWidth = 0;
    int32_t textRight = 0;
    if (Page && params) {
        TDoc::TSideMargins margins;
        doc.PageSideMargins(*params, Page->PageIndex, margins);
        leftMargin = doc.TwipsToZoomedX(margins.LeftTwips);
        pageWidth = doc.TwipsToZoomedX(Page->PageWidth > 0 ? Page->PageWidth : params->PageWidth);
        textRight = doc.TwipsToZoomedX((Page->PageWidth > 0 ? Page->PageWidth : params->PageWidth) -
                                       margins.RightTwips);
    }
    const int32_t columnCount = section ? std::clamp(section->Format.ColumnCount, 1, kMaxColumns) : 1;
    const bool lastColumn = Column < 0 || Column >= columnCount - 1;
    int32_t bandLeft = 0;
    // `origin` is the distance from the band's left edge to the text area. In the first column the
    // band begins at the page's edge, so that is the left margin; in later columns it is half the
    // gap before the column.
    int32_t origin = leftMargin;
    if (Column > 0) {
        const int32_t spacing = section ? section->Format.Spacing : 720;
        origin = ColumnLeft();
        bandLeft = origin - doc.TwipsToZoomedX(spacing) / 2;
        origin -= bandLeft;
    }
    // Running sums give the left edge of each character, with one more entry for the line's end:
    // widths 5 and 7 from 10 give 10, 15 and 22. Characters without a width get zero, so every
    // index up to CharCount can be looked up.
    const int32_t xs0 = doc.ApplyZoom(XOrigin());
    s.Xs.assign(static_cast<size_t>(CharCount) + 1, xs0);
    const TDisplayWidths& widths = DisplayWidths();
    for (int32_t i = 0; i < CharCount && static_cast<size_t>(i) < widths.size(); ++i)
        s.Xs[static_cast<size_t>(i) + 1] = s.Xs[static_cast<size_t>(i)] + widths[static_cast<size_t>(i)];
    for (int32_t i = static_cast<int32_t>(widths.size()); i < CharCount; ++i)
        s.Xs[static_cast<size_t>(i) + 1] = s.Xs[static_cast<size_t>(i)];

    int32_t height = std::max(1, DrawHeight());
    // Fifteen per cent more rows on request, so a height of 20 becomes 23.
    if (doc.Flag(kFlagExtendedLastLine))
        height += height * 15 / 100;
    // A column that is not the last ends at the middle of the gap after it,
    // the separator's pixel included, so that redrawing one column's line
    // never paints over the next column.
    int32_t bandRight = pageWidth > 0 ? pageWidth : s.Xs.back() + origin + bandLeft + 1;
    if (Column >= 0 && !lastColumn && section && params) {
        TColumnEntry bounds;
        GetColumnBounds(section->Format, *params, Column, bounds);
        bandRight = std::min(bandRight, leftMargin + doc.TwipsToZoomedX(bounds.RightBound) + 1);
    }
    const int32_t bandWidth = std::max(1, bandRight - bandLeft);

    // The caller's x is the column's left edge; the band reaches half the
    // gap further left.
    if (Column > 0)
        x -= origin;
    const int32_t pageLeft = x - bandLeft; // the page's corner on the target
    const int32_t pageTop = y - doc.ApplyZoom(Y);
    platform::TDeviceContext* dc = &target;
    // offX and offY are where the band's corner lies in the DC being drawn to. They are negative
    // when its left or top part is cut off, so all later coordinates stay the same sums.
    int32_t offX = 0, offY = 0;
    int32_t cutX = 0, cutY = 0, shownRows = 0;
    TServiceBitmap* bitmap = nullptr;
    if (device) {
        offX = x;
        offY = y;
    } else if (!neighbour) {
        // What lies left of or above the visible area is not drawn at all.
        const platform::TRect shown = target.ClipBox();
        platform::TRect visible = shown;
        if (doc.Window()) {
            const platform::TRect view = doc.Window()->ViewRect();
            ClipRectTo(visible, {0, 0, view.Width(), view.Height()});
        }
        // Limited to one less than the size, so that at least one column and one row remain to be
        // drawn.
        cutX = std::clamp(visible.Left - x, 0, bandWidth - 1);
        cutY = std::clamp(visible.Top - y, 0, height - 1);
        // Nor what lies below what the target shows: a line repainted for
        // its top row draws that row, and its neighbours' text that cannot
        // reach it is skipped.
        shownRows = std::clamp(shown.Bottom - y - cutY, 1, height - cutY);
        offX = -cutX;
        offY = -cutY;
        bitmap = &LineBitmap();
        bitmap->RaiseMaxSize(bandWidth - cutX, height - cutY);
        bitmap->EnsureSize(bandWidth - cutX, height - cutY);
        dc = &bitmap->DC();
        // The bitmap's DC is shared, so a clip left from earlier use is dropped before the new one
        // is intersected with it.
        dc->RemoveClipRegion();
        // The shared bitmap may be larger than the line: only the line's
        // shown part is drawn, as only that is copied.
        dc->IntersectClipRect({0, 0, bandWidth - cutX, shownRows});
    } else {
        // A neighbour or marker draws into the bitmap its caller has prepared, at the coordinates
        // given. `bitmap` stays null, so such a call neither clears nor copies anything, nor draws
        // neighbours of its own, which ends the recursion after one level.
        dc = &LineBitmap().DC();
        offX = x;
        offY = y;
    }
    s.DC = dc;
    s.OriginX = offX + origin;
    s.BandLeft = offX;
    s.Top = offY;
    s.TextTop = offY + doc.ApplyZoom(TextTop());
    // Page coordinates to drawing coordinates.
    auto pageX = [&](int32_t px) { return px - bandLeft + offX; };
    auto pageY = [&](int32_t py) { return py - doc.ApplyZoom(Y) + offY; };

    // Baseline, with the line spacing's adjustments.
    LoadFormat(doc, FormatIndex, s.Format);
    s.Baseline = offY + LineBaselineRow(*this);
    s.TextColor = s.Inactive ? GetSmartTextColor(s.Format[kCharHighlight] == kLightGrey ? kGrey : kLightGrey)
                  : s.Format[kCharColor] == kColorAuto ? s.AutoText
                                                       : GetSmartTextColor(s.Format[kCharColor]);

    const bool screen = !device;
    const bool ownStory = story == kStoryMain || doc.IsEditingHeaderFooter();
    platform::TRegion selection;
    // A list marker is left out, as is a story not being edited. The region must be known before
    // the neighbours are drawn, since they subtract it from theirs.
    if (screen && !markerPar && !doc.Flag(kFlagListMarkerSelection) && doc.HasSelection() && ownStory) {
        selection = SelectionRegion(*this, s, offY + height);
        if (neighbour && g_claimedSelection)
            selection = selection.Subtracted(*g_claimedSelection);
    }

    if (bitmap)
        dc->FillRect({0, 0, bandWidth - cutX, height - cutY}, Ref(s.Background));
    // Shading and highlight lie beneath the glyphs, so they come before any text, that of the
    // neighbours included.
    if (!hidden && !markerPar) {
        const TDecorationBand band = HighlightBand(*this);
        if (!device || keepMarks)
            DrawFieldShading(*this, s, band, doc.PrintPreview);
        DrawHighlight(*this, s, band);
    }

    // Neighbour lines whose glyphs, underlines or waves reach into this
    // line's rows are drawn into its bitmap first.
    if (bitmap && Page) {
        const auto& lines = Page->Lines;
        const size_t slot = static_cast<size_t>(PageSlot);
        auto sameBand = [&](const TLine* other) {
            return other && other->Par && other->Column == Column && SameStory(doc, *this, *other);
        };
        std::vector<TLine*> neighbours;
        const bool waves = LineDrawingServices().SpellingMarksShown && LineDrawingServices().SpellingMarksShown(doc);
        // The slot is checked against the page's own list first, because the lines beside it mean
        // nothing if it does not point to this line.
        if (slot < lines.size() && lines[slot] == this) {
            // The line above matters when it is known to reach down or when spelling waves are
            // shown. The line below is always drawn, and the one after it if its exact spacing
            // lets its text reach further up.
            if (slot > 0 && sameBand(lines[slot - 1]) && (lines[slot - 1]->ExtendedRepaint != 0 || waves))
                neighbours.push_back(lines[slot - 1]);
            if (slot + 1 < lines.size() && sameBand(lines[slot + 1])) {
                neighbours.push_back(lines[slot + 1]);
                if (slot + 2 < lines.size() && sameBand(lines[slot + 2]) && UsesExactSpacing(lines[slot + 2]->Par->Format))
                    neighbours.push_back(lines[slot + 2]);
            }
        }
        const platform::TRegion* claimedBefore = g_claimedSelection;
        // Inverting the same pixels twice would undo the selection, so the part this line will
        // invert is withheld from its neighbours. The old pointer is put back afterwards, since
        // the region is local to this call.
        g_claimedSelection = &selection;
        for (TLine* other : neighbours) {
            doc.PushFlagsOff(kFlagExtendedLastLine);
            doc.PushFlags(kFlagNeighbourDrawing);
            // Constructed after both pushes, so its count matches them. The neighbour is placed by
            // the difference of the two zoomed tops, the same rounding the page itself uses.
            TPopFlags pop{doc, 2};
            other->Paint(*dc, offX + (Column > 0 ? origin : 0), offY + doc.ApplyZoom(other->Y) - doc.ApplyZoom(Y));
        }
        g_claimedSelection = claimedBefore;
    }

    // The list marker ends where the line's first character begins.
    int32_t textStart = s.OriginX + s.Xs.front();
    if (ShowsListMarker() && !Par->ListMarker->Lines.empty()) {
        TLine& marker = *Par->ListMarker->Lines[0];
        TBorrowedPlacement borrow(marker, *this);
        // The marker shares this line's column and thus its origin, so moving it by its own width
        // makes it end at the first character. With that character at 100 and a marker 18 wide, it
        // starts at 82.
        const int32_t markerOffX = s.OriginX + s.Xs.front() - origin - LineEndX(marker);
        textStart = markerOffX + origin + doc.ApplyZoom(marker.XOrigin());
        {
            // The flag makes Paint use the prepared bitmap; when printing, the device flag is
            // looked at first and the marker goes straight to the device.
            doc.PushFlags(kFlagNeighbourDrawing);
            TPopFlags pop{doc, 1};
            marker.Paint(*dc, markerOffX + (Column > 0 ? origin : 0), offY);
        }
        if (screen && doc.Flag(kFlagListMarkerSelection) && ParagraphSelected(doc, parIndex)) {
            const int32_t left = markerOffX + origin + doc.ApplyZoom(marker.XOrigin());
            dc->InvertRect({left, s.TextTop, s.OriginX + s.Xs.front(), offY + height});
        }
    }

    if (s.Marks && !markerPar && FirstChar == 0)
        DrawParFormatIcons(*this, s, story == kStoryMain, textStart);

    // Display characters replace the text bytes while the line is drawn.
    uint8_t* text = Par->MutablePlainText().Data() + FirstChar;
    std::vector<uint8_t> saved(text, text + CharCount);
    if (s.Marks) {
        const auto table = LineDisplayChars((s.MarkTypes & kMarkSpaces) != 0);
        for (int32_t i = 0; i < CharCount; ++i)
            if (uint8_t d = table[text[i]])
                text[i] = d;
    }
    // Puts the text back even if drawing throws. `saved` is declared before it and so is still
    // there when it runs.
    struct TRestoreText {
        uint8_t* Text;
        const std::vector<uint8_t>& Saved;
        ~TRestoreText() { std::copy(Saved.begin(), Saved.end(), Text); }
    } restoreText{text, saved};

    dc->SetBkMode(platform::TBkMode::Transparent);
    if (!hidden) {
        TLinePainter painter(*this, s);
        painter.WalkText();
    }

    // Bar tabs: an inverted strip at each bar stop.
    if (TabManager()) {
        if (const TTabTable* tabs = TabManager()->Table(Par->Format[kParTabTable])) {
            // A bar is 20 twips, that is one point, wide and never thinner than a pixel.
            const int32_t w = std::max(1, doc.TwipsToZoomedX(20));
            for (uint32_t word : tabs->Stops())
                if (TabStopType(word) == kTabBar) {
                    const int32_t bx = s.OriginX + doc.TwipsToZoomedX(TabStopPosition(word));
                    dc->InvertRect({bx, offY, bx + w, offY + height});
                }
        }
    }

    // Uses what the walk recorded, so it has to follow WalkText; the saved bytes give it the text
    // without display characters.
    DrawUnderlines(s, saved);

    // Lines between columns.
    if (section && section->Format.LineBetween != 0 && !markerPar && Column >= 0) {
        const TColor color = s.Inactive ? GetSmartTextColor(kLightGrey) : s.AutoText;
        if (Column > 0) {
            const int32_t w = device ? std::max(1, doc.TwipsToZoomedX(20)) : 1;
            // The band starts at the middle of the gap, and the separator is centred there: 3
            // pixels wide it runs from one before the edge to two after it, on screen it is the
            // edge pixel alone.
            dc->FillRect({offX - w / 2, offY, offX - w / 2 + w, offY + height}, Ref(color));
        }
        // The band's last pixel is the same separator seen from the column before it. It is drawn
        // here too, so that repainting this line does not wipe it out, but only if a later column
        // of this section has a line on the page.
        if (screen && !lastColumn && Page) {
            bool laterColumnUsed = false;
            for (const TLine* other : Page->MainLines)
                laterColumnUsed |= other && other->Par && other->Column > Column &&
                                   &doc.SectionOfParagraph(other->Par->Index) == section;
            if (laterColumnUsed)
                dc->FillRect({offX + bandWidth - 1, offY, offX + bandWidth, offY + height}, Ref(color));
        }
    }
    // The real text is needed again before spelling marks are drawn, so this does not wait for the
    // guard, which then copies the same bytes once more.
    std::copy(saved.begin(), saved.end(), text);

    if (screen && !markerPar)
        DrawSpellingMarks(*this, s);
    // Inverting comes after text, underlines and waves, so that all of them show in reverse within
    // the selection.
    if (!selection.IsEmpty() && !markerPar)
        dc->InvertRegion(selection);

    // The note separator above a page's note area.
    if (TopExtra() > 0) {
        const int32_t sepY = s.TextTop - doc.ApplyZoom(9);
        int32_t end = Column >= 0 && section && params ? offX + bandWidth : pageX(textRight);
        if (pageWidth <= 0)
            end = s.OriginX + s.Xs.back();
        // The separator is at most 2880 twips, or two inches, long, and shorter where the column
        // or text area ends earlier.
        end = std::min(end, s.OriginX + doc.TwipsToZoomedX(2880));
        const TColor c = device || doc.PrintPreview ? s.AutoText : GetSmartTextColor(kLightGrey);
        dc->FillRect({s.OriginX, sepY, end, sepY + 1}, Ref(c));
    }

    // Page furniture of the screen: text boundaries and the frames of the
    // header and footer being edited.
    int32_t bodyTop = 0, bodyBottom = 0;
    if (Page && params) {
        const bool showsHeaderFooter = !options.HideWhiteSpace || doc.PrintPreview;
        bodyTop = doc.TwipsToZoomedY(params->TopMargin);
        // A tall header pushes the body down, but a small one never pulls it above the top margin.
        if (Page->Header != kNoObject && showsHeaderFooter)
            bodyTop = std::max(bodyTop, doc.ApplyZoom(doc.TwipsToPixels(params->TopMargin) + Page->HeaderExtra));
        bodyBottom = doc.ApplyZoom(doc.TwipsToPixels(Page->PageHeight > 0 ? Page->PageHeight : params->PageHeight) -
                                   doc.TwipsToPixels(params->BottomMargin) - Page->FooterExtra);
    }
    if (screen && !neighbour && Page && params && options.MarginBorders && doc.ViewMode == kViewPrintLayout &&
        !doc.PrintPreview && colors) {
        const TColor border = colors->CurrentPalette().Color(kSchemePageMarginBorder);
        // The dots are anchored to the page so that they line up from line
        // to line whatever part of a line is drawn.
        const int32_t fromY = offY - PositiveMod(int64_t(y) + doc.ScrollPos.Y, 5);
        const int32_t bottomRow = offY + height - 1;
        if (Column <= 0)
            DrawDotPairVLine(*dc, pageX(leftMargin) - 1, fromY, border, bottomRow);
        if (lastColumn)
            DrawDotPairVLine(*dc, pageX(textRight), fromY, border, bottomRow);
        if (!options.HideWhiteSpace) {
            const int32_t left = pageX(leftMargin) - 1;
            const int32_t fromX = left - PositiveMod(int64_t(pageLeft) + leftMargin - 1 + doc.ScrollPos.X, 5);
            for (int32_t row : {pageY(bodyTop) - 1, pageY(bodyBottom)})
                if (row >= offY && row <= bottomRow)
                    DrawDottedHLine(*dc, fromX, pageX(textRight), s.Background, border, row);
        }
    }
    if (screen && !neighbour && Page && params && story == kStoryHeadersFooters && doc.IsEditingHeaderFooter()) {
        bool shown = false;
        for (TObjectHandle field : {Page->Header, Page->Footer}) {
            if (field == kNoObject)
                continue;
            // The range starts out empty, so a field that yields no paragraphs matches none.
            int32_t first = 0, last = -1;
            FieldParagraphRange(doc, field, first, last);
            shown |= parIndex >= first && parIndex <= last;
        }
        // Editing either area frames both, but each line draws just the part of the frames that
        // crosses its own band.
        if (shown) {
            const TSolidBrush brush{s.AutoText};
            const int32_t left = pageX(leftMargin), right = pageX(textRight) + 1;
            if (Page->Header != kNoObject)
                DrawDashedFrame(*dc, left, pageY(doc.TwipsToZoomedY(params->HeaderDistance)), brush, pageY(bodyTop),
                                right);
            if (Page->Footer != kNoObject)
                DrawDashedFrame(*dc, left, pageY(bodyBottom), brush,
                                pageY(doc.TwipsToZoomedY((Page->PageHeight > 0 ? Page->PageHeight : params->PageHeight) -
                                                         params->FooterDistance)),
                                right);
        }
    }

    // What the printer cannot reach does not show in the preview.
    const TLineDrawingServices& services = LineDrawingServices();
    if (bitmap && doc.PrintPreview && Page && params && services.PrinterMinMargins) {
        const int32_t paperWidth = Page->PageWidth > 0 ? Page->PageWidth : params->PageWidth;
        const int32_t paperHeight = Page->PageHeight > 0 ? Page->PageHeight : params->PageHeight;
        const TPrinterMinMargins m = services.PrinterMinMargins(paperWidth, paperHeight, params->Orientation == 1);
        const int32_t zoomedHeight = doc.TwipsToZoomedY(paperHeight);
        const int32_t left = pageX(0), right = pageX(pageWidth);
        // Four strips along the paper's edges, in drawing coordinates. They are filled with the
        // background after everything else, so they cover text and marks that lie in them.
        const platform::TRect outside[] = {
            {left, offY, pageX(doc.TwipsToZoomedX(m.Left)), offY + height},
            {pageX(pageWidth - doc.TwipsToZoomedX(m.Right)), offY, right, offY + height},
            {left, pageY(0), right, pageY(doc.TwipsToZoomedY(m.Top))},
            {left, pageY(zoomedHeight - doc.TwipsToZoomedY(m.Bottom)), right, pageY(zoomedHeight)}};
        for (const platform::TRect& r : outside)
            if (!r.IsEmpty())
                dc->FillRect(r, Ref(s.Background));
    }

    if (bitmap) {
        // The copy keeps to the page, and body text to the body between the
        // header and footer areas.
        platform::TRect copy{x + cutX, y + cutY, x + bandWidth, y + cutY + shownRows};
        if (Page && params && pageWidth > 0 && doc.ViewMode == kViewPrintLayout) {
            platform::TRect page{pageLeft, pageTop, pageLeft + pageWidth,
                                 pageTop + doc.TwipsToZoomedY(Page->PageHeight > 0 ? Page->PageHeight
                                                                                   : params->PageHeight)};
            // Header and footer lines are outside the body by nature and are held to the page
            // alone.
            if (story != kStoryHeadersFooters && (!options.HideWhiteSpace || doc.PrintPreview)) {
                page.Top = std::max(page.Top, pageTop + bodyTop);
                page.Bottom = std::min(page.Bottom, pageTop + bodyBottom);
            }
            ClipRectTo(copy, page);
        }
        if (!copy.IsEmpty())
            target.BitBlt(copy.Left, copy.Top, copy.Width(), copy.Height(), *dc, copy.Left - x - cutX,
                          copy.Top - y - cutY, platform::TRop::SrcCopy);
        // The bitmap is shared, and its next user must not inherit this line's clip.
        dc->RemoveClipRegion();
    }
}

void PaintLineOnDevice(TLine& line, platform::TDeviceContext& dc, int32_t x, int32_t y) {
    TDoc& doc = *line.Par->Document;
    // With this flag Paint draws straight into `dc`, without the bitmap, neighbours or selection.
    // The flag is popped on every way out, or later screen painting would be taken for device
    // drawing.
    doc.PushFlags(kFlagDeviceDrawing);
    struct TPop {
        TDoc& Doc;
        ~TPop() { Doc.PopFlags(); }
    } pop{doc};
    line.Paint(dc, x, y);
}
