/*
 * Draws what accompanies a line's text: underlines, highlight, field shading and spelling waves.
 * The drawing functions share a TLineDrawState, which supplies the device, the origin and the left
 * edge of a character counted from the line's start. Underlines go from joined runs through
 * stretches and passes to rectangles or waves, while highlight and shading walk the paragraph's
 * stream and fill stretches of a band. Underline sizes are fractions of the run's ascent with a
 * minimum in pixels, so that small text still gets a visible line. Spelling waves are gathered by
 * colour and need a last flush to appear.
 */
#include "document/LineDrawing.h"

#include "document/Document.h"
#include "document/Fields.h"
#include "document/ParStream.h"
#include "document/Paragraph.h"
#include "foundation/drawing/Drawing.h"
#include "foundation/settings/OptionsHolder.h"

#include <algorithm>
#include <cstdlib>
#include <map>

namespace {

// Rounds half away from zero, in 64 bits so that large values cannot overflow.
int32_t MulDiv(int32_t a, int32_t b, int32_t c) {
    // A zero divisor gives 0 instead of a division fault.
    if (c == 0)
        return 0;
    const int64_t p = int64_t(a) * b;
    // Half the divisor is added to the magnitude before the truncating division, and the sign is
    // put back afterwards. Pct(-25, 10) has the product -250, so (250 + 50) / 100 = 3 and the
    // result is -3.
    const int64_t q = (std::llabs(p) + std::llabs(c) / 2) / std::llabs(c);
    return static_cast<int32_t>(((p < 0) != (c < 0)) ? -q : q);
}

int32_t Pct(int32_t a, int32_t p) { return MulDiv(a, p, 100); }
int32_t Permille(int32_t a, int32_t p) { return MulDiv(a, p, 1000); }

// UnderlineRects gives these kinds taller bars that start nearer to the text. DashPattern returns
// the same lengths for a thick kind as for its plain one, so only this test tells them apart
// there.
bool IsHeavy(int32_t kind) { return kind == 20 || kind == 23 || kind == 25 || kind == 26 || kind == 55; }

// One period of a broken underline: lengths that alternate drawn, gap, drawn ...
std::vector<int32_t> DashPattern(int32_t kind, int32_t a) {
    // With an ascent of 20 the dash is 12 and the unit 2, so a dash-dot period is 12, 2, 2, 2, or
    // 18 pixels. A pattern needs an even number of lengths: AppendPattern draws the even entries,
    // and the period has to end in a gap to repeat properly.
    const int32_t dash = std::max(7, Pct(a, 60));
    const int32_t u = std::max(2, Pct(a, 12));
    switch (kind) {
    case kUnderlineDotted:
    case kUnderlineThickDotted: {
        const int32_t dot = std::max(2, Pct(a, 4));
        return {dot, dot};
    }
    case kUnderlineDash:
    case kUnderlineThickDash:
        return {dash, std::max(2, Pct(a, 15))};
    case kUnderlineLongDash:
    case kUnderlineThickLongDash:
        return {std::max(18, Pct(a, 130)), std::max(5, Pct(a, 35))};
    case kUnderlineDashDot:
    case kUnderlineThickDashDot:
        return {dash, u, u, u};
    case kUnderlineDashDotDot:
    case kUnderlineThickDashDotDot:
        return {dash, u, u, u, u, u};
    // An empty pattern makes UnderlineRects return no rectangles for a kind that is not listed
    // here.
    default:
        return {};
    }
}

void AppendPattern(std::vector<platform::TRect>& out, const std::vector<int32_t>& pattern, int32_t x1, int32_t x2,
                   int32_t top, int32_t height, int32_t originX) {
    int32_t period = 0;
    for (int32_t len : pattern)
        period += len;
    // A period of 0 would keep the loop below from advancing.
    if (period <= 0 || x2 <= x1)
        return;
    // Start at the period that holds x1, counted from the origin.
    int32_t rel = x1 - originX;
    // The division rounds down on both sides of the origin, so the start never lies right of x1.
    // With origin 10 and period 18, x1 = 50 starts at 46, and x1 = 5 starts at -8. Counting from
    // the origin keeps the dashes of neighbouring runs in step.
    int32_t start = originX + (rel >= 0 ? rel / period : -((-rel + period - 1) / period)) * period;
    for (int32_t x = start; x < x2; x += period) {
        int32_t pos = x;
        for (size_t i = 0; i < pattern.size(); ++i) {
            const int32_t from = pos;
            pos += pattern[i];
            if (i % 2 != 0)
                continue;
            // Dashes are cut to the stretch, so one that straddles x1 or x2 is drawn in part and
            // one wholly outside is dropped.
            const int32_t l = std::max(from, x1);
            const int32_t r = std::min(pos, x2);
            if (l < r)
                out.push_back({l, top, r, top + height});
        }
    }
}

// The automatic colour is returned as it is, without the GetSmartTextColor mapping; a caller
// passes one that is ready to draw with, as DrawUnderlines does with the font colour.
TColor ResolveColor(TColor color, TColor autoColor) {
    return color == kColorAuto ? autoColor : GetSmartTextColor(color);
}

bool IsWordGap(uint8_t c) { return c < 13 || c == 32 || (c >= 19 && c <= 21) || c == 160; }

// Only the value 2 matters here: runs with any two other script values still share one underline.
bool SameSubscript(const TCharFormat& a, const TCharFormat& b) {
    return (a[kCharScript] == 2) == (b[kCharScript] == 2);
}

// Offsets of zero and below join freely, positive ones only when equal: -3 joins 0, but 2 does not
// join 3 or 0.
bool CompatibleOffsets(const TCharFormat& a, const TCharFormat& b) {
    const int32_t oa = a[kCharVerticalOffset], ob = b[kCharVerticalOffset];
    return (oa <= 0 && ob <= 0) || (oa > 0 && ob > 0 && oa == ob);
}

void DrawRects(platform::TDeviceContext& dc, const std::vector<platform::TRect>& rects, TColor color) {
    for (const platform::TRect& r : rects)
        dc.FillRect(r, static_cast<platform::TColorRef>(color));
}

// One pass of a run's underline at its measuring point y.
void DrawUnderlinePass(platform::TDeviceContext& dc, int32_t kind, const TDecorationRun& run, int32_t x1, int32_t x2,
                       int32_t y, int32_t originX, TColor color) {
    // Waves are drawn directly; every other kind becomes rectangles through UnderlineRects.
    const int32_t a = run.Ascent;
    const bool bold = run.Format[kCharBold] != 0;
    if (kind == kUnderlineWave || kind == kUnderlineHeavyWave || kind == kUnderlineDoubleWave) {
        const bool twice = kind == kUnderlineDoubleWave;
        // The period is rounded up to an even number so that it splits into two equal halves: an
        // ascent of 25 gives 5 for a single wave, which becomes 6.
        int32_t period = std::max(4, Pct(a, twice ? 20 : 18));
        period += period & 1;
        const int32_t amplitude = std::max(1, Pct(a, twice ? 4 : 6));
        const int32_t pen = kind == kUnderlineHeavyWave ? std::max(2, Pct(a, 5) + (bold ? 1 : 0))
                                                        : std::max(1, Pct(a, 3) + (bold ? 1 : 0));
        // The wave's phase follows the line's origin so that runs continue it.
        const int32_t phase = ((-originX) % period + period) % period;
        if (!twice) {
            DrawWavyLine(dc, x1, x2 - 1, color, pen, amplitude, period, phase, y + Pct(a, 12));
            return;
        }
        // The second wave follows the first by a tenth of the ascent, at least 2 pixels. An ascent
        // of 40 puts them at y + 4 and y + 8.
        const int32_t first = y + Pct(a, 10);
        DrawWavyLine(dc, x1, x2 - 1, color, pen, amplitude, period, phase, first);
        DrawWavyLine(dc, x1, x2 - 1, color, pen, amplitude, period, phase, first + std::max(2, Pct(a, 10)));
        return;
    }
    DrawRects(dc, UnderlineRects(kind, a, bold, x1, x2, y, originX), color);
}

// With these defaults DrawSpellingMarks returns at its first test, so drawing works before a
// program installs services of its own.
TLineDrawingServices MakeDefaultServices() {
    TLineDrawingServices s;
    s.SpellingMarksShown = [](const TDoc&) { return false; };
    s.RunSpellcheck = [](TDoc&, TPar&, int32_t, int32_t) {};
    s.PrinterMinMargins = [](int32_t, int32_t, bool) { return TPrinterMinMargins{}; };
    return s;
}

// The store is created on first use. A reset assigns into the same object, so references handed
// out earlier stay valid and then see the defaults.
TLineDrawingServices& ServicesStore() {
    static TLineDrawingServices services = MakeDefaultServices();
    return services;
}

} // namespace

TLineDrawingServices& LineDrawingServices() { return ServicesStore(); }
void ResetLineDrawingServices() { ServicesStore() = MakeDefaultServices(); }

// Returns the bars of a straight or broken underline between x1 and x2, in device pixels. y is the
// measuring point under the text, a is the ascent, and originX matters only to broken kinds, whose
// pattern is counted from it. Wave kinds yield nothing here.
std::vector<platform::TRect> UnderlineRects(int32_t kind, int32_t a, bool bold, int32_t x1, int32_t x2, int32_t y,
                                            int32_t originX) {
    std::vector<platform::TRect> out;
    if (x2 <= x1)
        return out;
    switch (kind) {
    case kUnderlineSingle:
    case kUnderlineWords: {
        // Words are treated as a single underline, because DrawUnderlines has already split the
        // run. With an ascent of 20 the bar starts at y + 2 and is 1 pixel high, or 2 when bold.
        const int32_t top = y + std::max(1, Pct(a, 12));
        out.push_back({x1, top, x2, top + std::max(1, Pct(a, bold ? 11 : 7))});
        return out;
    }
    case kUnderlineDouble: {
        // Thousandths are used for the finer proportions of two bars. An ascent of 40, not bold,
        // gives bars 1 pixel high at y + 3 and y + 9.
        const int32_t top = y + std::max(1, Permille(a, 68));
        const int32_t h = std::max(1, Permille(a, bold ? 53 : 33));
        const int32_t second = top + std::max(2, Permille(a, bold ? 163 : 155));
        out.push_back({x1, top, x2, top + h});
        out.push_back({x1, second, x2, second + h});
        return out;
    }
    case kUnderlineThick: {
        const int32_t top = y + std::max(1, Pct(a, 7));
        out.push_back({x1, top, x2, top + std::max(2, Pct(a, 12))});
        return out;
    }
    default:
        break;
    }
    const std::vector<int32_t> pattern = DashPattern(kind, a);
    if (pattern.empty())
        return out;
    const bool heavy = IsHeavy(kind);
    const int32_t top = y + (heavy ? std::max(1, Pct(a, 8)) : std::max(1, Pct(a, 12)));
    const int32_t h = heavy ? std::max(2, Pct(a, bold ? 13 : 11)) : std::max(1, Pct(a, bold ? 9 : 7));
    AppendPattern(out, pattern, x1, x2, top, h, originX);
    return out;
}

// Joins touching runs so that a change of font or size inside an underlined stretch does not break
// or step the line. Runs must come in character order, since only the last output run is tried.
// What is not compared, such as outline and shadow, is taken from the first run of a group.
std::vector<TDecorationRun> JoinDecorationRuns(const std::vector<TDecorationRun>& runs) {
    std::vector<TDecorationRun> out;
    for (const TDecorationRun& run : runs) {
        if (!out.empty()) {
            TDecorationRun& cur = out.back();
            const TCharFormat& a = cur.Format;
            const TCharFormat& b = run.Format;
            if (run.First == cur.End && a[kCharUnderline] == b[kCharUnderline] &&
                a[kCharUnderlineColor] == b[kCharUnderlineColor] && a[kCharColor] == b[kCharColor] &&
                SameSubscript(a, b) && CompatibleOffsets(a, b)) {
                cur.End = run.End;
                // Bold survives only while each joined run has it: one regular run makes the whole
                // underline regular, whatever follows.
                const bool bold = cur.Format[kCharBold] != 0 && run.Format[kCharBold] != 0;
                // The tallest run sets the glyph top, ascent and descent together, so the
                // underline clears the largest text; on a tie the earlier run keeps them.
                if (run.Ascent + run.Descent > cur.Ascent + cur.Descent) {
                    cur.GlyphTop = run.GlyphTop;
                    cur.Ascent = run.Ascent;
                    cur.Descent = run.Descent;
                }
                cur.Format[kCharBold] = bold ? 1 : 0;
                continue;
            }
        }
        out.push_back(run);
    }
    return out;
}

void DrawUnderlines(TLineDrawState& state, std::span<const uint8_t> text) {
    platform::TDeviceContext& dc = *state.DC;
    for (const TDecorationRun& run : JoinDecorationRuns(state.Runs)) {
        const TCharFormat& f = run.Format;
        int32_t kind = f[kCharUnderline];
        if (kind == kUnderlineNone)
            continue;
        // An inactive line uses one colour for everything. Otherwise an automatic underline colour
        // follows the font colour, which must therefore be resolved first.
        const TColor fontColor = state.Inactive ? state.TextColor : ResolveColor(f[kCharColor], state.AutoText);
        const TColor color = state.Inactive ? state.TextColor : ResolveColor(f[kCharUnderlineColor], fontColor);
        const int32_t extent = run.Ascent + run.Descent;
        const bool outline = f[kCharOutline] != 0;
        const bool shadow = f[kCharShadow] != 0;
        const bool relief = f[kCharEmboss] != 0 || f[kCharEngrave] != 0;
        // Effects push the underline down, and the largest push wins instead of their sum: with an
        // ascent of 50, shadow asks for 2 pixels and relief for 1, so both together give 2.
        const int32_t lift = std::max({outline ? 1 : 0, shadow ? Pct(run.Ascent, 4) : 0,
                                       relief ? Pct(run.Ascent, 2) : 0});
        const int32_t y = run.GlyphTop + run.Ascent + lift;

        // Stretches to draw: the whole run, or its words for kind 2.
        std::vector<std::pair<int32_t, int32_t>> stretches;
        if (kind == kUnderlineWords) {
            // The splitting below does the work of this kind, so each word is then drawn as a
            // plain single underline.
            kind = kUnderlineSingle;
            int32_t i = run.First;
            while (i < run.End) {
                // Positions beyond the text count as word characters, so the index is tested
                // before the text is read. For "ab cd" in a run from 0 to 5 the stretches are 0 to
                // 2 and 3 to 5.
                while (i < run.End && static_cast<size_t>(i) < text.size() && IsWordGap(text[i]))
                    ++i;
                const int32_t s = i;
                while (i < run.End && (static_cast<size_t>(i) >= text.size() || !IsWordGap(text[i])))
                    ++i;
                // Gaps at the end of the run leave an empty word, which is not added.
                if (i > s)
                    stretches.emplace_back(s, i);
            }
        } else {
            stretches.emplace_back(run.First, run.End);
        }
        for (auto [s, e] : stretches) {
            const int32_t x1 = state.OriginX + state.CharLeft(s);
            const int32_t x2 = state.OriginX + state.CharLeft(e);
            // The shadow is drawn first so that the underline proper covers it. The origin moves
            // by the same distance as the ends, which keeps the dashes or waves of the shadow in
            // the same phase.
            if (shadow) {
                const int32_t d = std::max(1, Pct(extent, 4)) + (outline ? 1 : 0);
                DrawUnderlinePass(dc, kind, run, x1 + d, x2 + d, y + d, state.OriginX + d,
                                  GetSmartTextColor(kLightGrey));
            }
            if (relief) {
                // The grey pass stays in place and the coloured one is drawn over it, moved up and
                // left for emboss, down and right for engrave. Emboss decides when both are set.
                const int32_t d = std::max(1, Pct(extent, 2)) * (f[kCharEmboss] != 0 ? -1 : 1);
                DrawUnderlinePass(dc, kind, run, x1, x2, y, state.OriginX, GetSmartTextColor(kGrey));
                DrawUnderlinePass(dc, kind, run, x1 + d, x2 + d, y + d, state.OriginX + d, color);
            } else {
                DrawUnderlinePass(dc, kind, run, x1, x2, y, state.OriginX, color);
            }
        }
    }
}

// The wave repeats every 4 pixels counted from bandLeft, not from x1, so separate marks in a band
// share a phase and a mark redrawn in part meets its old pixels. An empty range gives no points.
std::vector<platform::TPoint> SpellingWavePoints(int32_t x1, int32_t x2, int32_t baseline, int32_t bandLeft) {
    std::vector<platform::TPoint> points;
    if (x2 <= x1)
        return points;
    auto yAt = [&](int32_t x) {
        // The second modulo keeps the phase between 0 and 3 for x left of the band. Phase 0 is the
        // highest row and phase 2 the lowest, at baseline + kSpellingWaveDepth.
        const int32_t m = ((x - bandLeft) % 4 + 4) % 4;
        return baseline + kSpellingWaveDepth - 1 + (m == 0 ? -1 : m == 2 ? 1 : 0);
    };
    points.push_back({x1, yAt(x1)});
    int32_t x = x1 + 1;
    // Turning points lie at even distances from bandLeft, so the walk moves to the next one. From
    // 5 to 10 with bandLeft 0 the points are at 5, 6, 8 and 10.
    if (((x - bandLeft) % 2 + 2) % 2 != 0)
        ++x;
    for (; x < x2; x += 2)
        points.push_back({x, yAt(x)});
    points.push_back({x2, yAt(x2)});
    return points;
}

// Goes by the geometry alone, whether or not the line has a misspelling. The sum is the lowest row
// that SpellingWavePoints can reach.
bool SpellingWavesReachBelow(const TLine& line) {
    const TDoc& doc = *line.Par->Document;
    // The rows down to the line's height are repainted with the line (the
    // rectangle takes one row more, which the next line's band paints); one
    // row is kept in hand for the rounding of the zoomed line positions.
    return LineBaselineRow(line) + kSpellingWaveDepth >= doc.ApplyZoom(line.Height);
}

void TSpellingWaves::Add(TColor color, int32_t x1, int32_t x2, int32_t baseline, int32_t bandLeft,
                         platform::TDeviceContext& dc) {
    // Waves wait under a single colour, so those gathered so far must be drawn before m_color
    // changes. On the first call there are none and the flush does nothing.
    if (color != m_color)
        Flush(dc);
    m_color = color;
    m_waves.push_back(SpellingWavePoints(x1, x2, baseline, bandLeft));
}

void TSpellingWaves::Flush(platform::TDeviceContext& dc) {
    if (m_waves.empty())
        return;
    // The caller's pen is put back afterwards, since the device is shared with the rest of the
    // line's drawing.
    const platform::TPen saved = dc.Pen();
    dc.SetPen({platform::TPenStyle::Solid, 1, static_cast<platform::TColorRef>(m_color)});
    for (const auto& wave : m_waves)
        dc.Polyline(wave);
    dc.SetPen(saved);
    m_waves.clear();
}

// ---- Highlight, field shading and spelling marks ----

namespace {

// Fills the band behind the characters from first up to, but not including, end, both counted from
// the line's start. Reversed or empty ranges are ignored, which DrawFieldShading relies on.
void FillStretch(TLineDrawState& state, const TDecorationBand& band, int32_t first, int32_t end, TColor color) {
    if (end <= first)
        return;
    const platform::TRect r{state.OriginX + state.CharLeft(first), state.Top + band.Top,
                            state.OriginX + state.CharLeft(end), state.Top + band.Bottom};
    if (!r.IsEmpty())
        state.DC->FillRect(r, static_cast<platform::TColorRef>(color));
}

bool IsBreakCode(uint32_t c) { return c >= 2 && c <= 8; }

} // namespace

void DrawHighlight(const TLine& line, TLineDrawState& state, const TDecorationBand& band) {
    TDoc& doc = *line.Par->Document;
    TCharFormat format;
    // The walk starts in the middle of the paragraph's stream, so the highlight in force there
    // comes from the line's stored format.
    LoadFormat(doc, line.FormatIndex, format);
    TColor highlight = format[kCharHighlight];
    int32_t stretchStart = 0;
    int32_t m = 0;
    // Fills the stretch that ends here and starts the next one. In a line of 8 characters with a
    // change after 3, the first call fills 0 to 3 in the old colour and the last fills 3 to 8 in
    // the new one. Both values tested mean that nothing is filled.
    auto close = [&](int32_t at) {
        if (highlight != kColorAuto && highlight != kColorAnyHighlight)
            FillStretch(state, band, stretchStart, at, GetSmartTextColor(highlight));
        stretchStart = at;
    };
    TStreamWalker walker(line.Par->Stream.Data(), line.StreamOffset + line.StreamLength, line.StreamOffset);
    TStreamElement e;
    bool stop = false;
    while (!stop && walker.Next(e)) {
        if (!e.IsItem) {
            const uint8_t* bytes = line.Par->Stream.Data() + e.Offset;
            for (int32_t i = 0; i < e.Length; ++i) {
                // A break ends the walk uncounted, so neither it nor what follows is highlighted.
                if (IsBreakCode(bytes[i])) {
                    stop = true;
                    break;
                }
                ++m;
            }
            continue;
        }
        if (e.Kind == kCharHighlight) {
            close(m);
            highlight = static_cast<TColor>(e.Value);
        } else if (e.Kind == kItemSectionBreak) {
            stop = true;
        } else if (e.Kind == kItemSpecialChar && IsBreakCode(e.Value)) {
            stop = true;
        } else if (IsCharacterKind(e.Kind)) {
            // An item that stands for a character counts as one, which keeps m in step with the
            // indices CharLeft takes.
            ++m;
        }
    }
    close(std::min(m, line.CharCount));
}

void DrawFieldShading(const TLine& line, TLineDrawState& state, const TDecorationBand& band, bool printPreview) {
    const uint8_t mode = Options().FldShading;
    const bool marks = Options().SpecSymbols;
    // Mode 2 shades except in print preview; mode 1 shades only while special symbols are shown.
    if (!((mode == 2 && !printPreview) || (mode == 1 && marks)))
        return;
    // Without marks there are no fields to shade, and no walk of a
    // paragraph pages long for each of its lines.
    if (!line.Par->MayHaveRangeMarks())
        return;
    TDoc& doc = *line.Par->Document;
    const TColor color =
        GetSmartTextColor(doc.IsParagraphInactive(line.Par->Index) ? kGrey : kLightGrey);
    const int32_t lineEnd = line.FirstChar + line.CharCount;

    // Fields open at a character of the paragraph, walked from its start: a
    // field that began in an earlier paragraph counts from character 0.
    std::map<TObjectHandle, int32_t> open;
    std::vector<std::pair<int32_t, int32_t>> spans;
    auto shaded = [&](TObjectHandle h) {
        const TField* f = doc.Fields.Get(h);
        return f && f->Kind == kFieldOrdinary && f->Type != kFieldTypeSymbol && f->Type != kFieldTypeHyperlink;
    };
    int32_t c = 0;
    TStreamWalker walker(line.Par->Stream);
    TStreamElement e;
    while (c < lineEnd && walker.Next(e)) {
        if (!e.IsItem) {
            c += e.Length;
        } else if (e.Kind == kItemRangeStart && shaded(e.Value)) {
            open.emplace(e.Value, c);
        } else if (e.Kind == kItemRangeEnd && shaded(e.Value)) {
            auto it = open.find(e.Value);
            // An end mark whose start was not met belongs to a field opened before this paragraph.
            spans.emplace_back(it == open.end() ? 0 : it->second, c);
            if (it != open.end())
                open.erase(it);
        } else if (IsCharacterKind(e.Kind)) {
            ++c;
        }
    }
    // Fields still open where the walk stopped cover the rest of the line.
    for (const auto& [h, start] : open)
        spans.emplace_back(start, lineEnd);
    // Spans are in paragraph positions and are cut to the line. For a line from 10 to 20, a field
    // from 5 to 14 fills its characters 0 to 4, while one from 2 to 6 becomes a reversed range and
    // is skipped.
    for (auto [s, t] : spans) {
        s = std::max(s, line.FirstChar);
        t = std::min(t, lineEnd);
        FillStretch(state, band, s - line.FirstChar, t - line.FirstChar, color);
    }
}

void DrawSpellingMarks(const TLine& line, TLineDrawState& state) {
    TDoc& doc = *line.Par->Document;
    TLineDrawingServices& services = LineDrawingServices();
    if (!services.SpellingMarksShown || !services.SpellingMarksShown(doc) || doc.SpellCheckState == 1 ||
        doc.PrintPreview)
        return;
    TPar& par = *line.Par;
    const int32_t lineEnd = line.FirstChar + line.CharCount;
    // The line is checked only when it is drawn and not yet checked. Both flags are up during the
    // call, and the count given to PopFlagsN must match the pushes.
    if (!par.IsSpellChecked(line.FirstChar, lineEnd) && services.RunSpellcheck) {
        doc.PushFlags(kFlagOperationRunning);
        doc.PushFlags(kFlagSpellCheckingLine);
        services.RunSpellcheck(doc, par, line.FirstChar, lineEnd);
        doc.PopFlagsN(2);
    }
    // Marks recorded under another checker than the active one are not drawn.
    if (ParServices().ActiveSpellChecker && par.SpellCheckerId() != ParServices().ActiveSpellChecker())
        return;
    TSpellingWaves waves;
    TSpellingMarks::TReader marks = par.Misspellings();
    for (TMisspelling m; marks.Next(m);) {
        // Only marks in start order allow stopping at the first one past the line; otherwise a
        // later one may still fall inside it.
        if (m.Start >= lineEnd && marks.InStartOrder())
            break;
        // A misspelling that runs over a line end is cut here, and each line draws its own part.
        const int32_t s = std::max(m.Start, line.FirstChar);
        const int32_t t = std::min(m.Start + m.Length, lineEnd);
        if (s >= t)
            continue;
        const TColor color = GetSmartTextColor(m.Kind & 0xFFFFFF);
        waves.Add(color, state.OriginX + state.CharLeft(s - line.FirstChar),
                  state.OriginX + state.CharLeft(t - line.FirstChar), state.Baseline, state.BandLeft, *state.DC);
    }
    // Add draws only when the colour changes, so the last group is still waiting here.
    waves.Flush(*state.DC);
}
