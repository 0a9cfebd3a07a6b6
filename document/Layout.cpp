/*
 * Breaks a paragraph's stream into lines and gives the lines their character positions, metrics
 * and heights. Breaking works in layout units, eight to a pixel: a builder takes characters and
 * items from a stream cursor, returns to the last break opportunity when the text overflows, and
 * may ask hyphenation for one more pass over the word. The character format and the selected font
 * are carried from line to line in g_state and g_font, so a second paragraph cannot be broken
 * while one is under way. Once the lines stand, FinishMetrics aligns them and settles their
 * heights, and their positions are compacted together. A single line can also be built again, for
 * its layout positions or for positions in zoomed pixels, with its other fields saved before and
 * put back after.
 */
#include "document/Layout.h"

#include "document/DocObjects.h"
#include "document/Document.h"
#include "document/Fields.h"
#include "document/Hyphenation.h"
#include "document/ParStream.h"
#include "document/Paragraph.h"
#include "document/Sections.h"
#include "document/TabManager.h"
#include "foundation/base/Arithmetic.h"
#include "foundation/drawing/FontManager.h"
#include "foundation/drawing/Kerning.h"
#include "foundation/pictures/Bitmaps.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/text/CharTables.h"
#include "foundation/text/TextUtils.h"
#include "platform/CodePage.h"
#include "platform/Environment.h"
#include "platform/LocaleInfo.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>

namespace {

// The font that widths and heights are read from while a line is built. Breaking clears it before
// selecting a font, and the two functions that build a single line again save and restore it,
// because they may run while another paragraph's layout still depends on it.
TLayoutFont g_font;
TLayoutServices g_services;

// Layout units to pixels, to the nearest, with halves going away from zero: 11 gives 1, 12 gives
// (12 + 4) / 8 = 2, and -12 gives -2.
int32_t HalfUpDiv8(int32_t v) { return v >= 0 ? (v + 4) / 8 : -((-v + 4) / 8); }
// Value and divisor are doubled so that an odd divisor rounds correctly too: 5 / 3 is computed as
// (10 + 3) / 6 = 2, and 7 / 2 as (14 + 2) / 4 = 4. Negative values mirror the positive ones. The
// divisors passed here are positive; zero yields 0 instead of a division fault.
int32_t DivRoundHalfUp(int64_t value, int64_t divisor) {
    if (divisor == 0)
        return 0;
    const int64_t q = value >= 0 ? (value * 2 + divisor) / (2 * divisor) : -((-value * 2 + divisor) / (2 * divisor));
    return static_cast<int32_t>(q);
}

// Attributes that mark a line for extended repaint when they are set. HandleItem tests them
// through this function when they change inside a line, while Run names the same six for a line
// that inherits them; an attribute added to one list has to be added to the other.
bool IsDecoratedSlot(int kind) {
    return kind == kCharUnderline || kind == kCharUnderlineColor || kind == kCharShadow || kind == kCharOutline ||
           kind == kCharEmboss || kind == kCharEngrave;
}

// An automatic underline colour decorates nothing by itself.
bool DecorationSet(int kind, int32_t value) {
    if (value == 0 || value == kUndefinedAttr)
        return false;
    return !(kind == kCharUnderlineColor && value == static_cast<int32_t>(kColorAuto));
}

// Characters that Fit lets hang past the right edge, so that the blanks after the last word stay
// on its line and the next word starts the new one.
bool IsSpaceLike(uint8_t c) { return c == 9 || c == 19 || c == 20 || c == 21 || c == 32; }

// Upper-case maps per language, built on first use.
const std::array<uint8_t, 256>& UpperMap(int32_t language) {
    // The references handed out stay valid while further languages are added, because a std::map
    // does not move its entries.
    static std::map<int32_t, std::array<uint8_t, 256>> maps;
    auto it = maps.find(language);
    if (it != maps.end())
        return it->second;
    std::string all(255, '\0');
    for (int i = 1; i < 256; ++i)
        all[static_cast<size_t>(i - 1)] = static_cast<char>(i);
    const std::string upper = UpperCaseForLanguage(language, all);
    std::array<uint8_t, 256> map{};
    for (int i = 0; i < 256; ++i)
        map[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    // Upper-casing that changes the length can no longer be matched byte for byte, so such a
    // language keeps the identity map. Its text is then measured as written, and with small
    // capitals all its letters count as capitals.
    if (upper.size() == all.size())
        for (int i = 1; i < 256; ++i)
            map[static_cast<size_t>(i)] = static_cast<uint8_t>(upper[static_cast<size_t>(i - 1)]);
    return maps.emplace(language, map).first->second;
}

// The locale is asked for its separator again only when its tag differs from the last one seen, so
// a change of locale takes effect at the next decimal tab. A separator that is not a single byte
// gives '.', because ResolvePendingTab compares single bytes.
uint8_t DecimalSeparator() {
    static std::string tag;
    static uint8_t separator = '.';
    const std::string current = platform::UserLocaleTag();
    if (current != tag) {
        tag = current;
        const std::string s = platform::LocaleDecimalSeparator(tag);
        separator = s.size() == 1 ? static_cast<uint8_t>(s[0]) : '.';
    }
    return separator;
}


// The per-paragraph part of the layout state: what every line of the
// paragraph being broken shares.
struct TLayoutState {
    TDoc* Doc = nullptr;
    TPar* Par = nullptr;
    // The format in force at the current stream position. Size and kerning threshold are held
    // scaled, by eight in layout and by the zoom while re-measuring, which is why HandleItem
    // passes new values for them through LayoutSize.
    TCharFormat Format{};
    // An attribute that bears on the font has changed. The selection waits until a character is to
    // be measured, so a row of attribute items costs one selection and not one for each item.
    bool ReselectPending = false;
    bool FullSizeSelected = false; // small caps: a capital measured at full size
    // A SYMBOL field's font serves one character: 1 armed, 2 used.
    int SymbolState = 0;
    // The font to return to after the symbol character. A font item met while the symbol font is
    // in force is stored here and not applied, so that it takes effect right behind the symbol.
    int32_t FontBeforeSymbol = 0;
    const TPar* MarkerOwner = nullptr;
    bool IsMarkerPar = false;
    // Guards the shared state: BreakParagraphLines and RemeasureLine do nothing while it is set.
    // RemakeLinePositions may run regardless, because it saves the whole state and puts it back.
    bool Active = false;
};
TLayoutState g_state;

// Selects the font of the current format and settles any pending change. With small capitals the
// reduced size is asked for unless fullSize is set; FullSizeSelected remembers which one is in
// force, so that a caller switches only when the next letter needs the other.
void SelectCurrentFont(bool fullSize) {
    if (!g_state.Doc)
        return;
    int32_t flags = kSelectKerningPairs | kSelectScriptFont;
    if (!fullSize)
        flags |= kSelectSmallCapsSize;
    g_state.Doc->SelectFormatFont(g_state.Format, flags);
    g_state.FullSizeSelected = fullSize;
    g_state.ReselectPending = false;
}

bool Remeasuring(const TDoc& doc) { return doc.Flag(kFlagRemeasuring); }
bool Zoomed(const TDoc& doc) { return doc.Flag(kFlagZoomedConversions); }

// Twips into layout units (or, while a line is re-measured, zoomed pixels).
int32_t LayoutX(const TDoc& doc, int32_t tw) {
    if (Zoomed(doc))
        return doc.ScaledTwipsToPixels(tw, doc.HorizontalZoom);
    // Multiplying by eight before the conversion rounds to an eighth of a pixel and not to a whole
    // one, which would add up to visible errors along a line. The product is formed in 64 bits and
    // clamped, so a huge indent saturates instead of wrapping round to a negative one.
    return doc.TwipsToPixels(static_cast<int32_t>(std::clamp<int64_t>(int64_t(tw) * 8, INT32_MIN, INT32_MAX)));
}
// Differs from LayoutX in the zoom it follows: heights scale by doc.Zoom and widths by
// doc.HorizontalZoom. Outside zoomed conversions the two give the same result.
int32_t LayoutY(const TDoc& doc, int32_t tw) {
    if (Zoomed(doc))
        return doc.ScaledTwipsToPixels(tw, doc.Zoom);
    return doc.TwipsToPixels(static_cast<int32_t>(std::clamp<int64_t>(int64_t(tw) * 8, INT32_MIN, INT32_MAX)));
}
// The inverse of LayoutX, used to look up tab stops, which are kept in twips. At a horizontal zoom
// of 200 a length that converts to 600 twips on the screen stands for 300 twips in the document. A
// zoom below 1 is taken as 1 so that the divisor stays positive.
int32_t LayoutXToTwips(const TDoc& doc, int32_t v) {
    if (Zoomed(doc))
        return DivRoundHalfUp(int64_t(doc.PixelsToTwips(v)) * 100, std::max(1, doc.HorizontalZoom));
    return HalfUpDiv8(doc.PixelsToTwips(v));
}
// A font size or another length that layout keeps at eight times its size.
int32_t LayoutSize(const TDoc& doc, int32_t value) {
    // A size of 24 becomes 24 * 150 / 100 = 36 at a zoom of 150, and 192 in layout units.
    if (Zoomed(doc))
        return DivRoundHalfUp(int64_t(value) * doc.Zoom, 100);
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t(value) * 8, INT32_MIN, INT32_MAX));
}

int32_t ByteWidth(uint8_t c) {
    const TLayoutFont& f = g_font;
    if (!f.Font)
        return 0;
    // Such a font has no usable width per byte, so the byte goes through the font's code page and
    // the resulting character is measured. A byte that maps to nothing is 0 wide.
    if (f.NeedsUnicodeMeasuring && f.Font->Font) {
        const char byte = static_cast<char>(c);
        const std::u16string units = f.Font->Font->CharsOfBytes(std::string_view(&byte, 1), f.Font->CodePage);
        return units.empty() ? 0 : f.Font->Font->CharWidth(units[0]);
    }
    return f.Font->Widths[c];
}

// The code page whose lead bytes open two-byte characters in the layout
// font; 0 when its 8-bit text is one byte per character.
uint32_t DoubleBytePage() {
    // A symbol font is taken byte by byte whatever its code page says, since its bytes are not
    // text of that page.
    const TSharedFont* font = g_font.Font;
    if (!font || !font->Font || font->Font->Face().Symbol || !platform::IsDoubleByteCodePage(font->CodePage))
        return 0;
    return font->CodePage;
}

char16_t PairChar(uint32_t codePage, const uint8_t* pair) { return platform::DoubleByteChar(codePage, pair[0], pair[1]); }

// Callers come here after DoubleBytePage gave a page other than 0, which is also what proves that
// both font pointers are set. The pair must have two readable bytes.
int32_t PairWidth(uint32_t codePage, const uint8_t* pair) { return g_font.Font->Font->CharWidth(PairChar(codePage, pair)); }

int32_t TextWidthOf(const std::string& text) {
    const uint32_t page = DoubleBytePage();
    int32_t width = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // The view shrinks to one byte at the end of the text, so the test does not look past it.
        // A two-byte character is measured once and its trail byte is skipped.
        if (page != 0 && platform::CharByteLength(page, std::string_view(text).substr(i, 2)) == 2) {
            width += PairWidth(page, reinterpret_cast<const uint8_t*>(text.data() + i));
            ++i;
            continue;
        }
        width += ByteWidth(static_cast<uint8_t>(text[i]));
    }
    return width;
}

// Far-East line breaking: a line may end after any two-byte character, but
// not after an opening bracket, nor before closing punctuation, small kana
// or the prolonged-sound mark, which must not start a line.
bool OpensBracket(char16_t c) {
    return c == u'\u3008' || c == u'\u300A' || c == u'\u300C' || c == u'\u300E' || c == u'\u3010' ||
           c == u'\u3014' || c == u'\uFF08' || c == u'\uFF3B' || c == u'\uFF5B' || c == u'\u2018' || c == u'\u201C';
}

// The ASCII stops and closing brackets stand in the list because BreaksAfterPair passes a single
// byte that follows a two-byte character through this test as well: a line does not end between a
// two-byte character and a '.' behind it.
bool MayNotStartLine(char16_t c) {
    static constexpr std::u16string_view kNoStart =
        u"\u3001\u3002\uFF0C\uFF0E\uFF09\uFF3D\uFF5D\u300D\u300F\u3011\u3015\u3009\u300B\u30FB\u30FC"
        u"\u3005\u309D\u309E\u30FD\u30FE\uFF01\uFF1F\uFF1A\uFF1B\u2019\u201D\u3041\u3043\u3045\u3047"
        u"\u3049\u3063\u3083\u3085\u3087\u308E\u30A1\u30A3\u30A5\u30A7\u30A9\u30C3\u30E3\u30E5\u30E7"
        u"\u30EE\u30F5\u30F6\uFF61\uFF64\uFF67\uFF68\uFF69\uFF6A\uFF6B\uFF6C\uFF6D\uFF6E\uFF6F\uFF70"
        u"\uFF63)]}.,!?:;";
    return kNoStart.find(c) != std::u16string_view::npos;
}

// What one turn over a run of plain characters found.
struct TRunScan {
    int32_t Count = 0;   // characters accepted
    int32_t End = 0;     // the right edge after them
    int32_t BreakAt = 0; // characters up to the last break character
};

// Accepts the characters of `from` while they fit within `avail`, writing
// each one's right edge into `out`; stops before a control code, which the
// caller takes whatever it is. A function of its own, so that the loop keeps
// its values in registers.
[[gnu::noinline]] TRunScan ScanRun(const uint8_t* from, int32_t room, int32_t end, int64_t avail, int32_t spacing,
                                   const int32_t* widths, int32_t* out) {
    // With avail 100, end 90 and three characters 4 wide, the edges 94 and 98 are written and the
    // third, at 102, is refused: Count is 2 and End 98. If the second one is a space, BreakAt is 2
    // as well, because n has already counted it. The caller must provide `room` entries in `out`.
    int32_t n = 0;
    int32_t breakAt = 0;
    while (n < room) {
        const uint8_t c = from[n];
        if (c < ' ')
            break;
        const int32_t width = spacing + widths[c];
        if (int64_t(end) + width > avail)
            break;
        // Strongly condensed spacing can make a width negative. It then adds nothing, so that the
        // right edges in a run do not go backwards, just as in Fit.
        end += std::max(0, width);
        out[n] = end;
        ++n;
        breakAt = BreakAfterChars[c] != 0 ? n : breakAt;
    }
    return {n, end, breakAt};
}

// One line being built: the working values of TLine::Build.
class TLineBuilder {
public:
    // The line must have a paragraph and that paragraph a document; TLine::Build checks both
    // before it creates a builder. The re-measuring flag is read once here and holds for the whole
    // line.
    TLineBuilder(TLine& line, TStreamCursor& cursor)
        : m_line(line), m_doc(*line.Par->Document), m_par(*line.Par), m_cursor(cursor),
          m_remeasuring(Remeasuring(m_doc)) {}

    void Run();
    // Writes the metrics into the line, in pixels, and the ascent in layout
    // units as well.
    void StoreMetrics() const {
        m_line.Ascent = HalfUpDiv8(m_ascent);
        m_line.SetLayoutAscent(m_ascent);
        m_line.Descent = HalfUpDiv8(m_descent);
        m_line.TextAscent = HalfUpDiv8(m_textAscent);
    }

private:
    // Accepted: the character is in the line. Break: the line ends right before the character.
    // Back: the line ends at its last break opportunity, and the characters behind that are given
    // up.
    enum class TFit { Accepted, Break, Back };

    // Positions holds one entry more than CharCount: entry 0 is the line's left start and entry i
    // + 1 the right edge of character i. Inside AcceptPlainRun the positions run ahead of
    // CharCount until the run is flushed.
    int32_t End() const { return m_line.Positions.back(); }
    uint8_t CharAtLine(int32_t i) const {
        const int32_t index = m_line.FirstChar + i;
        if (index < 0 || index >= m_par.CharCount())
            return 0;
        return m_par.PlainText().Data()[index];
    }
    void SnapshotIfOwed();
    void RestoreSnapshot();
    void ReselectIfPending();
    void RestoreSymbolFont();
    void ResolvePendingTab();
    void ApplyFallbackHeights();
    void AddLineEndHyphen();
    void ReportPlainBreak(int32_t count);
    void EndLine(int32_t streamLength);

    // The line's ascent and descent grow to take in a shown character's.
    void Raise(int32_t ascent, int32_t descent, int32_t textAscent) {
        // The first shown character sets the metrics and later ones can only enlarge them. The
        // flag also tells ApplyFallbackHeights whether the line holds anything besides blanks and
        // marks.
        if (!m_raised) {
            m_raised = true;
            m_ascent = ascent;
            m_descent = descent;
            m_textAscent = textAscent;
        } else {
            m_ascent = std::max(m_ascent, ascent);
            m_descent = std::max(m_descent, descent);
            m_textAscent = std::max(m_textAscent, textAscent);
        }
    }
    TFit Fit(uint8_t code, int32_t width, int32_t kern, int32_t ascent, int32_t textAscent, int32_t descent,
             bool breakClass, bool fittedObject);
    // The Handle methods return true when the line is finished, and false when Run is to go on at
    // m_elementEnd. AcceptPlainRun differs: true means that it took characters and moved m_pos
    // itself.
    bool HandlePlainChar(uint8_t c);
    bool AcceptPlainRun(const uint8_t* bytes, int32_t size);
    bool HandleDoubleByteChar(uint32_t codePage);
    bool BreaksAfterPair(uint32_t codePage, const uint8_t* pair) const;
    void RecordBreakOpportunity(bool hyphenBreak);
    bool HandleItem(const TStreamElement& element);
    bool HandleSpecial(uint8_t code, const TStreamElement& element);
    bool HandleBreakChar(uint8_t code, const TStreamElement& element);
    bool HandleTab(const TStreamElement& element);
    bool HandleObject(const TStreamElement& element);
    // After Fit said no: ends the line, or starts a hyphenation pass that lays
    // the word out again; true when building stops.
    bool AfterRefusal(TFit fit);
    bool TryHyphenation();

    TLine& m_line;
    TDoc& m_doc;
    TPar& m_par;
    TStreamCursor& m_cursor;
    const bool m_remeasuring;

    int32_t m_pos = 0;         // stream bytes consumed, from the line's start
    int32_t m_elementEnd = 0;  // behind the element being handled
    // Characters up to and including the one the line may end after. 0 means that there has been
    // no opportunity yet, which is unambiguous because one is recorded after its character has
    // been counted.
    int32_t m_lastBreak = 0;
    // What the line goes back to together with m_lastBreak: the stream bytes consumed there, the
    // last note references and the repaint mark. Without them a note or an underline mark of the
    // text given up would stay with this line.
    int32_t m_breakStreamLength = 0;
    TObjectHandle m_breakFootnote = kNoObject;
    TObjectHandle m_breakEndnote = kNoObject;
    uint8_t m_breakRepaint = 0;
    // A blank already stands past the right edge, so the next character that is no blank ends the
    // line.
    bool m_spaceOverflow = false;
    // The line's first character did not fit and was taken all the same; nothing but blanks may
    // follow it.
    bool m_charOverflow = false;
    bool m_raised = false;
    int32_t m_fallbackAscent = 0;
    int32_t m_fallbackDescent = 0;
    // The line's metrics in layout units, which can pass what the line's
    // own fields hold in pixels.
    int32_t m_ascent = 0;
    int32_t m_descent = 0;
    int32_t m_textAscent = 0;
    // The pending centred, right or decimal tab.
    bool m_tabPending = false;
    // Index of the tab character, so its right edge is Positions[m_tabIndex + 1]. m_tabDistance is
    // the way from there to the tab stop, measured while the tab has no width.
    int32_t m_tabIndex = 0;
    uint8_t m_tabType = kTabLeft;
    int32_t m_tabDistance = 0;
    // The state at the last break opportunity, taken at the first change after it.
    bool m_snapshotOwed = false;
    bool m_snapshotTaken = false;
    int32_t m_snapAscent = 0;
    int32_t m_snapDescent = 0;
    int32_t m_snapTextAscent = 0;
    TCharFormat m_snapFormat{};
    // The character before as it is displayed, after any change to capitals, since kerning pairs
    // go by the glyphs shown.
    uint8_t m_previousShown = 0;
    // Set at most once for a line. TryHyphenation refuses while it is set, which keeps a line from
    // being laid out again and again.
    bool m_hyphenationPass = false;
    bool m_done = false;
};

// Copies metrics and format when something is about to change them, and not at each break
// opportunity. Text that goes on in one format needs no copy, because its characters share the
// same font heights. Whoever changes the format or adds something of another height has to call
// this first.
void TLineBuilder::SnapshotIfOwed() {
    if (!m_snapshotOwed)
        return;
    m_snapshotOwed = false;
    m_snapshotTaken = true;
    m_snapAscent = m_ascent;
    m_snapDescent = m_descent;
    m_snapTextAscent = m_textAscent;
    m_snapFormat = g_state.Format;
}

// Without a snapshot nothing has changed since the last opportunity, and the format and the font
// are still right. Otherwise the font has to be selected again, as g_font still belongs to the
// text that is being given up and the next line starts from this state.
void TLineBuilder::RestoreSnapshot() {
    if (!m_snapshotTaken)
        return;
    m_snapshotTaken = false;
    m_ascent = m_snapAscent;
    m_descent = m_snapDescent;
    m_textAscent = m_snapTextAscent;
    g_state.Format = m_snapFormat;
    g_state.SymbolState = 0;
    SelectCurrentFont(false);
}

// Also leaves the full size at which a small-caps capital was measured; HandlePlainChar goes back
// to it when the next character needs it.
void TLineBuilder::ReselectIfPending() {
    const bool smallCaps = (g_state.Format[kCharSmallCaps] & 0xFF) != 0;
    if (g_state.ReselectPending || (g_state.FullSizeSelected && smallCaps))
        SelectCurrentFont(false);
}

void TLineBuilder::RestoreSymbolFont() {
    // State 2 means that the symbol has been measured. State 1 is left alone, because its
    // character is still to come. The font is merely marked for selection here, so a call to
    // ReselectIfPending has to follow.
    if (g_state.SymbolState == 2) {
        g_state.Format[kCharFont] = g_state.FontBeforeSymbol;
        g_state.SymbolState = 0;
        g_state.ReselectPending = true;
    }
}

// Moves the text behind a centred, right or decimal tab into place, now that its width w is known.
// With the stop 400 away and w = 300, centring shifts by (800 - 300) / 2 = 250, so the text covers
// 250 to 550; a right tab shifts by 100. Text too wide for the stop stays where it is, right
// behind the tab.
void TLineBuilder::ResolvePendingTab() {
    if (!m_tabPending)
        return;
    m_tabPending = false;
    auto& pos = m_line.Positions;
    const int32_t tabRight = pos[static_cast<size_t>(m_tabIndex) + 1];
    const int32_t w = End() - tabRight;
    int32_t shift = 0;
    uint8_t type = m_tabType;
    if (type == kTabDecimal) {
        const uint8_t separator = DecimalSeparator();
        type = kTabRight;
        // The left edge of the first separator goes to the stop: if it lies 120 behind the tab and
        // the stop 400, the shift is 280. Text without a separator is placed as at a right tab.
        for (int32_t i = m_tabIndex + 1; i < m_line.CharCount; ++i) {
            if (CharAtLine(i) == separator) {
                shift = m_tabDistance + tabRight - pos[static_cast<size_t>(i)];
                type = kTabDecimal;
                break;
            }
        }
    }
    if (type == kTabCenter && w < 2 * m_tabDistance)
        shift = (2 * m_tabDistance - w) / 2;
    else if (type == kTabRight && w < m_tabDistance)
        shift = m_tabDistance - w;
    if (shift <= 0)
        return;
    // Begins with the tab's own right edge, so that the tab takes up the added width and the text
    // behind it keeps its widths.
    for (size_t k = static_cast<size_t>(m_tabIndex) + 1; k < pos.size(); ++k)
        pos[k] += shift;
}

// A line of nothing but blanks and marks takes the height of the last of them, or of the font it
// started with when it is empty.
void TLineBuilder::ApplyFallbackHeights() {
    if (m_raised)
        return;
    m_ascent = m_fallbackAscent;
    m_descent = m_fallbackDescent;
    m_textAscent = m_fallbackAscent;
}

// The member hides the free function of the same name, hence the qualified call. That function
// widens the last position by a hyphen, so it must run when the line's end is final.
void TLineBuilder::AddLineEndHyphen() {
    ::AddLineEndHyphen(m_line);
}

void TLineBuilder::ReportPlainBreak(int32_t count) {
    ::ReportPlainBreak(m_line, count);
}

// Moves the shared cursor behind the line, which is where the next one starts. The length is
// clamped to what the cursor still holds, and m_done makes Run stop.
void TLineBuilder::EndLine(int32_t streamLength) {
    streamLength = std::clamp(streamLength, 0, m_cursor.Remaining);
    m_line.StreamLength = streamLength;
    m_cursor.Bytes += streamLength;
    m_cursor.Remaining -= streamLength;
    m_done = true;
}

// Decides on one character and adds it when it is accepted. Suppose AvailWidth is 1000, the line
// ends at 980 and the character is 30 wide: a space is accepted and hangs over; a letter gives
// Back if the line has a break opportunity and Break if it has none.
TLineBuilder::TFit TLineBuilder::Fit(uint8_t code, int32_t width, int32_t kern, int32_t ascent, int32_t textAscent,
                                     int32_t descent, bool breakClass, bool fittedObject) {
    bool hyphenBreak = false;
    bool withHyphen = false;
    // Hyphenation takes CharCount as the index of the character being fitted, so it has to be
    // asked before the count goes up. A character that may be followed by a hyphen is tested with
    // the hyphen's width added, or the hyphen would stick out of the line.
    if (m_hyphenationPass) {
        hyphenBreak = IsHyphenationBreak(m_line, code);
        withHyphen = hyphenBreak || TestsWithHyphen(m_line, code);
    }
    int32_t tested = width;
    if (withHyphen)
        tested += ByteWidth('-');
    const int32_t count = m_line.CharCount;
    // While re-measuring, width refuses nothing: the cursor holds exactly the line's bytes, and
    // rounding at another zoom must not push the last word out.
    if (!m_remeasuring && int64_t(End()) + tested + kern > m_line.AvailWidth) {
        if (IsSpaceLike(code)) {
            // Further spaces may pile up past the edge, but a tab behind them opens the next line.
            if (code == kCodeTab && m_spaceOverflow)
                return TFit::Break;
            m_spaceOverflow = true;
        } else if (m_spaceOverflow || m_charOverflow || (count > 0 && m_lastBreak == 0)) {
            return TFit::Break;
        } else if (m_lastBreak > 0) {
            return TFit::Back;
        } else {
            // The first character of a line is taken even when it is wider than the line;
            // otherwise the line would stay empty and breaking would make no progress.
            m_charOverflow = true;
        }
    } else if (fittedObject && count > 0) {
        // A picture scaled to the page starts a line of its own, even where it would fit behind
        // the text.
        return TFit::Break;
    }

    // Accepting.
    const bool blank = code == 9 || code == 12 || IsSpaceLike(code);
    // Kerning belongs between two characters, so it moves the right edge of the one before, and
    // the new edge is counted from there.
    m_line.Positions.back() += kern;
    // An optional hyphen was tested with a hyphen's width, so that there is room if the line ends
    // at it, but it takes no width inside the line. AddLineEndHyphen adds the width when it is
    // needed.
    if (width < 0 || code == kCodeOptionalHyphen)
        width = 0;
    m_line.Positions.push_back(End() + width);
    const bool exact = m_par.Format[kParLineSpacingMultiple] == 0 && m_par.Format[kParLineSpacing] < 0;
    const int32_t offset = g_state.Format[kCharVerticalOffset];
    // Raised text moves its share from below the baseline to above it: ascent 80 and descent 20
    // with a rise of 30 give 110 and 0. With exact line spacing the offset has no influence on the
    // line's metrics.
    if (!exact && offset != 0 && offset != kUndefinedAttr) {
        const int32_t r = LayoutY(m_doc, static_cast<int32_t>(std::clamp<int64_t>(int64_t(offset) * 20, INT32_MIN / 8, INT32_MAX / 8)));
        ascent = std::max(0, ascent + r);
        descent = std::max(0, descent - r);
    }
    if (blank) {
        m_fallbackAscent = ascent;
        m_fallbackDescent = descent;
    } else {
        Raise(ascent, descent, textAscent);
    }
    ++m_line.CharCount;

    bool opportunity = hyphenBreak || breakClass;
    // In the line that manual hyphenation is examining, an optional hyphen is no opportunity by
    // itself. It counts if the character right before it was one, which is what m_lastBreak ==
    // CharCount - 1 says after the count has gone up.
    if (breakClass && code == kCodeOptionalHyphen && m_doc.Flag(kFlagManualHyphenation) &&
        m_doc.HyphTargetPar == m_par.Index && m_doc.HyphTargetLine == m_line.LineIndex)
        opportunity = hyphenBreak || m_lastBreak == m_line.CharCount - 1;
    if (opportunity)
        RecordBreakOpportunity(hyphenBreak);
    return TFit::Accepted;
}

// CharCount and m_elementEnd must already take in the character the line may end after. That is
// why AcceptPlainRun flushes before calling this, and why HandleDoubleByteChar counts the trail
// byte first. An older snapshot belongs to an opportunity now passed and is dropped.
void TLineBuilder::RecordBreakOpportunity(bool hyphenBreak) {
    m_lastBreak = m_line.CharCount;
    m_breakFootnote = m_line.LastFootnoteRef();
    m_breakEndnote = m_line.LastEndnoteRef();
    m_breakRepaint = m_line.ExtendedRepaint;
    m_snapshotOwed = true;
    m_snapshotTaken = false;
    m_breakStreamLength = m_elementEnd;
    // Re-measuring covers exactly the line's bytes: where it ends, and
    // whether at a hyphenation point, stays as layout found it.
    if (!m_remeasuring)
        m_line.Hyphenated = hyphenBreak ? 1 : 0;
}

// Must run while the line still counts its overflowing text, since the word is searched for from
// the end of that text. On success the hyphenation points are ready for the questions Fit asks
// during the pass.
bool TLineBuilder::TryHyphenation() {
    if (m_hyphenationPass)
        return false;
    if (!HyphenateOverflowingWord(m_line, m_line.CharCount, m_lastBreak))
        return false;
    m_hyphenationPass = true;
    return true;
}

bool TLineBuilder::AfterRefusal(TFit fit) {
    // Break also comes with m_lastBreak above 0, when blanks hang over the edge; the line then
    // ends here without any hyphenation being tried. With no opportunity at all, the word began
    // with the line and the pass has to start from the line's first byte.
    if (fit == TFit::Break) {
        if (m_lastBreak == 0 && TryHyphenation()) {
            // The word is laid out again from the line's start, with the
            // format the line started with.
            m_line.CharCount = 0;
            m_line.Positions.resize(1);
            m_ascent = m_descent = m_textAscent = 0;
            m_line.SetLastFootnoteRef(kNoObject);
            m_line.SetLastEndnoteRef(kNoObject);
            m_raised = false;
            m_charOverflow = false;
            m_tabPending = false;
            // m_lastBreak needs no reset, since it is 0 on this road.
            m_snapshotOwed = m_snapshotTaken = false;
            const auto& records = m_doc.FormatRecords;
            if (m_line.FormatIndex >= 0 && static_cast<size_t>(m_line.FormatIndex) < records.size())
                g_state.Format = records[static_cast<size_t>(m_line.FormatIndex)];
            g_state.SymbolState = 0;
            SelectCurrentFont(false);
            m_fallbackAscent = g_font.Ascent;
            m_fallbackDescent = g_font.Descent;
            // Run copies this into m_pos, so the loop starts over at the first byte of the line.
            m_elementEnd = 0;
            return false;
        }
        ReportPlainBreak(m_line.CharCount);
        ResolvePendingTab();
        ApplyFallbackHeights();
        // m_pos and not m_elementEnd: the refused character is not part of this line and opens the
        // next one.
        EndLine(m_pos);
        return true;
    }
    // Back to the last break opportunity; a running pass ends there.
    const bool wasRunning = m_hyphenationPass;
    const bool hyphenate = TryHyphenation();
    if (wasRunning && !m_line.Hyphenated)
        ReportPlainBreak(m_line.CharCount);
    m_line.CharCount = m_lastBreak;
    m_line.Positions.resize(static_cast<size_t>(m_lastBreak) + 1);
    m_line.SetLastFootnoteRef(m_breakFootnote);
    m_line.SetLastEndnoteRef(m_breakEndnote);
    m_line.ExtendedRepaint = m_breakRepaint;
    RestoreSnapshot();
    if (hyphenate) {
        // The text up to the last opportunity stands. The pass starts right behind it and fits the
        // rest again, this time with the word's hyphenation points as further opportunities.
        m_elementEnd = m_breakStreamLength;
        return false;
    }
    // A pending tab cannot lie behind the place the line was cut at, because tabs are break
    // opportunities themselves. It is resolved before the hyphen is added, so the hyphen does not
    // count in the width of the text being placed.
    ResolvePendingTab();
    AddLineEndHyphen();
    ApplyFallbackHeights();
    EndLine(m_breakStreamLength);
    return true;
}

// Bytes that are no plain character: special codes written into a run act
// as their items.
bool IsSpecialByte(uint8_t c) {
    return (c >= kCodeParEnd && c <= kCodeTab) || (c >= kCodeNoBreakSpace && c <= kCodeOptionalHyphen) ||
           (c >= kCodeEnSpace && c <= kCodeQuarterEmSpace);
}

// Accepts the plain characters from m_pos on that fit, as HandlePlainChar and
// Fit would one by one, a word at a time in one pass over the font's width
// table: the state they consult is the same for every character of a run in
// one format. Stops before the first character that needs more (one that
// overflows the line, a special code, an item); false when the format needs
// the character-by-character road (capitals, symbol fonts, two-byte code
// pages, hyphenation or re-measuring).
bool TLineBuilder::AcceptPlainRun(const uint8_t* bytes, int32_t size) {
    // Positions made room for at once; a longer run takes more turns.
    constexpr int32_t kRunRoom = 128;
    if (m_remeasuring || m_hyphenationPass || g_state.SymbolState != 0)
        return false;
    if ((g_state.Format[kCharSmallCaps] & 0xFF) != 0 || (g_state.Format[kCharAllCaps] & 0xFF) != 0)
        return false;
    // Has to come before the font is examined, or the widths and heights below would be those of
    // the format before.
    ReselectIfPending();
    const TLayoutFont& font = g_font;
    if (!font.Font || font.NeedsUnicodeMeasuring || DoubleBytePage() != 0)
        return false;
    const platform::TWidthTable& widths = font.Font->Widths;
    int32_t spacing = 0;
    if (g_state.Format[kCharSpacing] != 0 && g_state.Format[kCharSpacing] != kUndefinedAttr)
        spacing = LayoutX(m_doc, g_state.Format[kCharSpacing]);
    // Kerning makes a width depend on the neighbour, which ScanRun does not handle; with it the
    // loop below goes character by character, though still without calling Fit.
    const int32_t threshold = g_state.Format[kCharKerning];
    const bool kerning = threshold >= 1 && g_state.Format[kCharSize] >= threshold;
    int32_t ascent = font.Ascent;
    int32_t descent = font.Descent;
    const bool exact = m_par.Format[kParLineSpacingMultiple] == 0 && m_par.Format[kParLineSpacing] < 0;
    const int32_t offset = g_state.Format[kCharVerticalOffset];
    if (!exact && offset != 0 && offset != kUndefinedAttr) {
        const int32_t r = LayoutY(m_doc, static_cast<int32_t>(std::clamp<int64_t>(int64_t(offset) * 20, INT32_MIN / 8, INT32_MAX / 8)));
        ascent = std::max(0, ascent + r);
        descent = std::max(0, descent - r);
    }
    // Not moved by the vertical offset, as in Fit: proportional line spacing is reckoned from it.
    const int32_t textAscent = font.Ascent;
    const int64_t avail = m_line.AvailWidth;
    TLinePositions& positions = m_line.Positions;
    // A local copy of the right edge. It and pos, count and previous run ahead of the members
    // until flush writes them back, so no other method may be called before that.
    int32_t end = End();
    const int32_t start = m_pos;
    int32_t pos = m_pos;
    int32_t count = m_line.CharCount;
    uint8_t previous = m_previousShown;
    bool blank = false;
    bool shown = false;
    bool underscore = false;
    // What the line and the builder keep is written back at each break
    // opportunity, which records it, and where the run stops: the font
    // values are the same for every character of the run, so taking them
    // once stands for taking them at each character.
    const auto flush = [&] {
        m_pos = pos;
        m_elementEnd = pos;
        m_line.CharCount = count;
        m_previousShown = previous;
        if (blank) {
            m_fallbackAscent = ascent;
            m_fallbackDescent = descent;
        }
        if (shown)
            Raise(ascent, descent, textAscent);
        if (underscore)
            m_line.ExtendedRepaint = 1;
        blank = shown = underscore = false;
    };
    while (pos < size) {
        if (!kerning) {
            // Many words at a time, without a branch on each word's end: only
            // the last break opportunity is recorded, since nothing reads
            // what the ones before it recorded. The font values being the
            // run's, raising the line once stands for raising it at each
            // character; only the underline mark must be split at the break.
            const int32_t room = std::min(size - pos, kRunRoom);
            const uint8_t* const from = bytes + pos;
            const TRunScan scan = ScanRun(from, room, end, avail, spacing, widths.data(),
                                          positions.RoomFor(static_cast<size_t>(room)));
            const int32_t n = scan.Count;
            const int32_t breakAt = scan.BreakAt;
            if (n > 0) {
                // RoomFor merely lends the space; this makes the first n entries part of the line.
                positions.Appended(static_cast<size_t>(n));
                const auto* underline = static_cast<const uint8_t*>(std::memchr(from, '_', static_cast<size_t>(n)));
                const int32_t underscoreAt = underline ? static_cast<int32_t>(underline - from) : -1;
                // A plain space is the only blank that can occur here: the other codes Fit treats
                // as blank lie below ' ', where ScanRun stops.
                blank = blank || std::memchr(from, ' ', static_cast<size_t>(n)) != nullptr;
                shown = shown || std::find_if(from, from + n, [](uint8_t c) { return c != ' '; }) != from + n;
                const int32_t runStart = pos;
                const int32_t countBefore = count;
                // With "ab cd_e" accepted whole, breakAt is 3 and underscoreAt 5. The line is
                // flushed and the opportunity recorded at 3, still without the repaint mark; the
                // rest then counts to 7 and brings the mark. A line cut back to 3 is therefore not
                // marked for an underscore it has lost.
                if (breakAt > 0) {
                    pos = runStart + breakAt;
                    count = countBefore + breakAt;
                    previous = from[breakAt - 1];
                    underscore = underscore || (underscoreAt >= 0 && underscoreAt < breakAt);
                    flush();
                    RecordBreakOpportunity(false);
                }
                pos = runStart + n;
                count = countBefore + n;
                previous = from[n - 1];
                // underscoreAt is the first underscore. If it lies before the break the line is
                // already marked, and a second one behind the break changes nothing. -1 cannot
                // pass, as breakAt is at least 0.
                underscore = underscore || underscoreAt >= breakAt;
                end = scan.End;
                // The scan ran out of room, not out of line or text, so it takes another turn. In
                // any other case the code below finds out what stopped it.
                if (n == room)
                    continue;
            }
            if (pos >= size)
                break;
        }
        // Reached for every character when kerning is on, and otherwise for the one that stopped
        // the scan. A control byte that is no special code is taken here like a letter; an item, a
        // special code or an overflowing character ends the run.
        const uint8_t c = bytes[pos];
        if (c == 0 || IsSpecialByte(c))
            break;
        const int32_t kern = kerning && count > 0 ? KerningAmount(font.Pairs, previous, c) : 0;
        const int32_t width = spacing + widths[c];
        if (int64_t(end) + width + kern > avail)
            break;
        if (kern != 0)
            positions.back() += kern;
        end += kern + std::max(0, width);
        positions.push_back(end);
        previous = c;
        if (c == ' ')
            blank = true;
        else
            shown = true;
        underscore = underscore || c == '_';
        ++count;
        ++pos;
        if (BreakAfterChars[c] != 0) {
            flush();
            RecordBreakOpportunity(false);
        }
    }
    flush();
    // False when not even the first character was taken. Run then hands it to HandlePlainChar,
    // where Fit decides about the overflow.
    return m_pos > start;
}

bool TLineBuilder::HandlePlainChar(uint8_t c) {
    // In this order, because giving up the symbol font leaves a selection pending, which the next
    // call then carries out.
    RestoreSymbolFont();
    ReselectIfPending();
    if (const uint32_t page = DoubleBytePage(); page != 0 && platform::IsLeadByte(page, c)) {
        const std::string_view rest(reinterpret_cast<const char*>(m_cursor.Bytes + m_pos),
                                    static_cast<size_t>(m_cursor.Remaining - m_pos));
        // A lead byte that does not form a pair with what follows goes on below as a single-byte
        // character.
        if (platform::CharByteLength(page, rest) == 2)
            return HandleDoubleByteChar(page);
    }
    const bool smallCaps = (g_state.Format[kCharSmallCaps] & 0xFF) != 0;
    const bool allCaps = (g_state.Format[kCharAllCaps] & 0xFF) != 0;
    uint8_t shown = c;
    if (smallCaps || allCaps)
        shown = UpperMap(g_state.Format[kCharLanguage])[c];
    if (c == '_')
        m_line.ExtendedRepaint = 1;
    int32_t kern = 0;
    const int32_t threshold = g_state.Format[kCharKerning];
    // Pairs are kerned from the threshold size upwards. Both numbers are held at the same scale,
    // so they can be compared directly. The first character of a line has no neighbour to be
    // kerned with.
    if (m_line.CharCount > 0 && threshold >= 1 && g_state.Format[kCharSize] >= threshold)
        kern = KerningAmount(g_font.Pairs, m_previousShown, shown);
    int32_t spacing = 0;
    if (g_state.Format[kCharSpacing] != 0 && g_state.Format[kCharSpacing] != kUndefinedAttr)
        spacing = LayoutX(m_doc, g_state.Format[kCharSpacing]);
    // With small capitals an 'a' is measured as a reduced 'A'; an 'A', a digit or a punctuation
    // mark, which the map leaves unchanged, is measured at full size. The font is switched only
    // when the size in force is the wrong one.
    if (smallCaps) {
        const bool lower = UpperMap(g_state.Format[kCharLanguage])[c] != c;
        if (!lower && !g_state.FullSizeSelected) {
            SelectCurrentFont(true);
        } else if (lower && g_state.FullSizeSelected) {
            SelectCurrentFont(false);
        }
    }
    // This is the one character the symbol font serves; the next one finds state 2 and returns to
    // the font before.
    if (g_state.SymbolState == 1)
        g_state.SymbolState = 2;
    const int32_t width = spacing + ByteWidth(shown);
    m_previousShown = shown;
    // The character as written decides whether the line may end after it, even when a capital is
    // shown and measured in its place.
    const TFit fit = Fit(c, width, kern, g_font.Ascent, g_font.Ascent, g_font.Descent, BreakAfterChars[c] != 0, false);
    if (fit == TFit::Accepted)
        return false;
    return AfterRefusal(fit);
}

bool TLineBuilder::BreaksAfterPair(uint32_t codePage, const uint8_t* pair) const {
    if (OpensBracket(PairChar(codePage, pair)))
        return false;
    // What follows has a say too, since it would start the next line. At the end of the bytes, or
    // where an item follows, there is no character to look at and the break is allowed.
    const uint8_t* next = pair + 2;
    const int32_t left = m_cursor.Remaining - (m_pos + 2);
    if (left <= 0 || *next == 0)
        return true;
    const std::string_view rest(reinterpret_cast<const char*>(next), static_cast<size_t>(left));
    char16_t following = *next;
    if (platform::CharByteLength(codePage, rest) == 2)
        following = PairChar(codePage, next);
    else if (*next >= 0x80)
        following = platform::CodePageToUtf16(codePage, rest.substr(0, 1)).front(); // half-width katakana
    return !MayNotStartLine(following);
}

// The lead byte takes the character's whole width and the trail byte none;
// the two are placed together, so that no line ends between them and a
// position between them is never a caret place.
bool TLineBuilder::HandleDoubleByteChar(uint32_t codePage) {
    const uint8_t* pair = m_cursor.Bytes + m_pos;
    if (g_state.Format[kCharSmallCaps] & 0xFF) {
        // Not a lower-case letter: measured at full size.
        if (!g_state.FullSizeSelected)
            SelectCurrentFont(true);
    }
    int32_t spacing = 0;
    if (g_state.Format[kCharSpacing] != 0 && g_state.Format[kCharSpacing] != kUndefinedAttr)
        spacing = LayoutX(m_doc, g_state.Format[kCharSpacing]);
    if (g_state.SymbolState == 1)
        g_state.SymbolState = 2;
    const int32_t width = spacing + PairWidth(codePage, pair);
    // The next character must not be kerned against half of this one.
    m_previousShown = 0;
    // Passed as no break class, because an opportunity recorded now would let the line end between
    // the two bytes. It is recorded below, once the trail byte has been counted.
    const TFit fit = Fit(pair[0], width, 0, g_font.Ascent, g_font.Ascent, g_font.Descent, false, false);
    if (fit != TFit::Accepted)
        return AfterRefusal(fit);
    // With the lead byte ending at 500, the two entries are 500 and 500: the trail byte is counted
    // as a character but has no width.
    m_line.Positions.push_back(End());
    ++m_line.CharCount;
    m_elementEnd = m_pos + 2;
    if (BreaksAfterPair(codePage, pair))
        RecordBreakOpportunity(false);
    return false;
}

bool TLineBuilder::HandleBreakChar(uint8_t code, const TStreamElement& element) {
    ResolvePendingTab();
    AddLineEndHyphen();
    const bool draft = m_doc.ViewMode == kViewDraft;
    // In draft view the break goes on a line of its own: a line that has text ends before it, and
    // the next one, still empty, starts with it and passes this test. A line break stays with its
    // text.
    if (draft && code != kCodeLineBreak && m_line.CharCount > 0) {
        ApplyFallbackHeights();
        EndLine(element.Offset - m_line.StreamOffset);
        return true;
    }
    int32_t width = 0;
    if (code == kCodeLineBreak) {
        // The mark is 11 pixels wide, which is 88 layout units; while re-measuring, the width is
        // given in zoomed pixels.
        width = m_remeasuring ? DivRoundHalfUp(int64_t(11) * m_doc.HorizontalZoom, 100) : 88;
    } else {
        // 150 layout units are 18.75 pixels, so re-measuring at a zoom of 100 gives 19.
        const int32_t minimum = m_remeasuring ? DivRoundHalfUp(int64_t(150) * m_doc.HorizontalZoom, 800) : 150;
        const int32_t alignment = m_par.Format[kParAlignment];
        // The mark normally fills the rest of the line. In a centred or right-aligned line it
        // keeps to the minimum, so that it does not use up the slack that alignment distributes.
        width = (alignment == 1 || alignment == 2) ? minimum : std::max(minimum, m_line.AvailWidth - End());
    }
    ReselectIfPending();
    m_fallbackAscent = g_font.Ascent;
    m_fallbackDescent = g_font.Descent;
    m_line.Positions.push_back(End() + width);
    ++m_line.CharCount;
    int32_t end = m_elementEnd;
    // Range ends right after the break belong to this line.
    TStreamWalker walker(m_par.Stream, m_line.StreamOffset + end);
    TStreamElement next;
    // Stops at the first element that is no range end, or that reaches past the bytes the cursor
    // holds. A note reference that closes here is still recorded for this line.
    while (walker.Next(next) && next.IsItem && next.Kind == kItemRangeEnd &&
           next.Offset + next.Length - m_line.StreamOffset <= m_cursor.Remaining) {
        const TField* field = m_doc.Fields.Get(next.Value);
        if (field && field->Kind == kFieldNoteReference) {
            const TField* note = m_doc.Fields.Get(field->Note);
            const bool endnote = note ? note->Endnote != 0 : field->Endnote != 0;
            m_line.SetLastNoteRef(endnote, next.Value);
        }
        end = next.Offset + next.Length - m_line.StreamOffset;
    }
    ApplyFallbackHeights();
    EndLine(end);
    return true;
}

bool TLineBuilder::HandleTab(const TStreamElement& element) {
    // Must come first: it can move the end of the text, and this tab's distance is counted from
    // that end.
    ResolvePendingTab();
    ReselectIfPending();
    const int32_t end = End();
    const int32_t x = LayoutXToTwips(m_doc, end + 1);
    const int32_t count = m_line.CharCount;
    const bool inclusive = !(count == 0 || CharAtLine(count - 1) == kCodeTab);
    const TTabManager* manager = TabManager();
    TTabStop stop{0xFFFFFF, kTabLeft, kLeaderNone};
    if (manager)
        stop = UnpackTabStop(manager->EffectiveTabs().NextTabStop(x, inclusive));
    const int32_t left = m_par.Format[kParLeftIndent];
    // In the first line of a hanging indent the left indent acts as a tab stop. With a left indent
    // of 720, a first indent of -360 and the next stop at 1440, the tab goes to 720; a stop at 540
    // is kept if the paragraph's own table holds it.
    if (m_line.LineIndex == 0 && m_par.Format[kParFirstIndent] < 0 && x < left) {
        const TTabTable* own = manager ? manager->Table(m_par.Format[kParTabTable]) : nullptr;
        const bool keep = stop.Position <= left && own && own->Exists(stop.Position);
        if (!keep)
            stop = {left, kTabLeft, kLeaderNone};
    }
    if (g_state.IsMarkerPar)
        stop.Type = kTabLeft;
    // Line drawing reads the resolved kind from the item.
    const int32_t itemOffset = element.Offset;
    // Stored in the item's third byte as type + 16 * leader. The stream keeps its length, so
    // offsets into it stay valid. A tab written as a single byte in a run has no such place and is
    // left as it is.
    if (element.IsItem && itemOffset + 2 < m_par.Stream.Size())
        m_par.Stream.Data()[itemOffset + 2] = static_cast<uint8_t>(stop.Type + stop.Leader * 16);
    const int32_t distance = LayoutX(m_doc, stop.Position) - end;
    if (stop.Type == kTabLeft || stop.Type == kTabBar) {
        const TFit fit = Fit(kCodeTab, distance, 0, g_font.Ascent, g_font.Ascent, g_font.Descent, true, false);
        return fit == TFit::Accepted ? false : AfterRefusal(fit);
    }
    // The tab has no width for now. ResolvePendingTab gives it one when the text behind it ends,
    // at the next tab or where the line breaks.
    const TFit fit = Fit(kCodeTab, 0, 0, g_font.Ascent, g_font.Ascent, g_font.Descent, true, false);
    if (fit != TFit::Accepted)
        return AfterRefusal(fit);
    m_tabPending = true;
    m_tabIndex = m_line.CharCount - 1;
    m_tabType = stop.Type;
    m_tabDistance = distance;
    return false;
}

bool TLineBuilder::HandleSpecial(uint8_t code, const TStreamElement& element) {
    switch (code) {
    case kCodeParEnd:
    case kCodeCellEnd:
    case kCodeRowEnd: {
        ResolvePendingTab();
        ReselectIfPending();
        const uint8_t display = code == kCodeParEnd ? 182 : 164;
        // The mark is added without asking Fit, so it may stand past the right edge and does not
        // move to a line of its own.
        m_line.Positions.push_back(End() + ByteWidth(display));
        ++m_line.CharCount;
        m_fallbackAscent = g_font.Ascent;
        m_fallbackDescent = g_font.Descent;
        return false;
    }
    case kCodeSectionBreak:
    case kCodeColumnBreak:
    case kCodeLineBreak:
    case kCodePageBreak:
        return HandleBreakChar(code, element);
    case kCodeTab:
        return HandleTab(element);
    default:
        break;
    }
    RestoreSymbolFont();
    ReselectIfPending();
    // The fixed spaces are measured from the height of the font, not from a glyph: with a cell of
    // 100 they are 50, 100 and 25 wide.
    const int32_t cell = g_font.Ascent + g_font.Descent;
    int32_t width = 0;
    switch (code) {
    case kCodeNoBreakSpace: width = ByteWidth(32); break;
    case kCodeNonBreakingHyphen:
    case kCodeOptionalHyphen: width = ByteWidth(45); break;
    case kCodeEmDash: width = ByteWidth(151); break;
    case kCodeEnDash: width = ByteWidth(150); break;
    case kCodeEnSpace: width = MulDiv(cell, 50, 100); break;
    case kCodeEmSpace: width = cell; break;
    case kCodeQuarterEmSpace: width = MulDiv(cell, 25, 100); break;
    case kCodeNoteMark: {
        const auto text = NoteMarkNumberText(m_doc.Fields, m_par.Stream, element.Offset);
        // A mark whose number cannot be found is measured as '?'.
        width = text ? TextWidthOf(*text) : ByteWidth('?');
        m_line.ExtendedRepaint = 1;
        break;
    }
    default: break;
    }
    if (g_state.Format[kCharSpacing] != 0 && g_state.Format[kCharSpacing] != kUndefinedAttr)
        width += LayoutX(m_doc, g_state.Format[kCharSpacing]);
    const TFit fit = Fit(code, width, 0, g_font.Ascent, g_font.Ascent, g_font.Descent, BreakAfterChars[code] != 0, false);
    return fit == TFit::Accepted ? false : AfterRefusal(fit);
}

bool TLineBuilder::HandleObject(const TStreamElement& element) {
    // An object can be taller than the font without any change of format, so the metrics at the
    // last opportunity have to be kept before it raises the line.
    SnapshotIfOwed();
    // An object that is not found has no size but still counts as a character, so that the line's
    // positions keep matching the paragraph's text.
    TDocObject* object = m_doc.Objects.Get(element.Value);
    int32_t width = 0;
    int32_t height = 0;
    bool fitted = false;
    if (object) {
        int32_t hs = object->HorizontalScale;
        int32_t vs = object->VerticalScale;
        object->GetScale(hs, vs);
        if (g_state.IsMarkerPar && g_state.MarkerOwner && g_services.MarkerPictureScale) {
            g_services.MarkerPictureScale(*g_state.MarkerOwner, hs, vs);
        } else if (FitsToPage(*object) && m_par.Document &&
                   m_doc.SectionCount() > 0 && object->Width > 0 && object->Height > 0) {
            // The object is shrunk or enlarged until it just fits between the margins, with its
            // proportions kept: if the height allows 80 percent and the width 50, both scales
            // become 50. The scale is at least 1 and is stored in the object itself.
            const TPageParams& p = m_doc.FirstSectionOfSequence(m_par.Index).PageParams;
            const int32_t byHeight = MulDiv(p.PageHeight - p.TopMargin - p.BottomMargin, 100, object->Height);
            const int32_t byWidth = MulDiv(p.PageWidth - p.LeftMargin - p.RightMargin, 100, object->Width);
            hs = vs = std::max(1, std::min(byHeight, byWidth));
            object->HorizontalScale = object->VerticalScale = hs;
            fitted = true;
        }
        // 800 is 100 percent in layout units: the size is multiplied by eight before the object's
        // own scale is applied.
        const int32_t h = Zoomed(m_doc) ? m_doc.Zoom : 800;
        const int32_t hz = Zoomed(m_doc) ? m_doc.HorizontalZoom : 800;
        height = m_doc.ScaledTwipsToPixels(MulDiv(object->Height, h, 100), vs);
        width = m_doc.ScaledTwipsToPixels(MulDiv(object->Width, hz, 100), hs);
    }
    // The object's height is passed as the ascent but the font's as the text ascent, so that
    // proportional line spacing grows with the text and not with the picture.
    const TFit fit = Fit(kCodeOleObject, width, 0, height, g_font.Ascent, g_font.Descent, false, fitted);
    if (fit != TFit::Accepted)
        return AfterRefusal(fit);
    if (fitted)
        m_line.ObjectFitted = 1;
    return false;
}

bool TLineBuilder::HandleItem(const TStreamElement& element) {
    const uint8_t kind = element.Kind;
    const int32_t value = static_cast<int32_t>(element.Value);
    if (IsAttributeKind(kind)) {
        if (IsDecoratedSlot(kind) && DecorationSet(kind, value))
            m_line.ExtendedRepaint = 1;
        switch (kind) {
        case kCharFont:
            if (g_state.SymbolState != 0) {
                g_state.FontBeforeSymbol = value;
                return false;
            }
            SnapshotIfOwed();
            g_state.Format[kCharFont] = value;
            g_state.ReselectPending = true;
            return false;
        case kCharSize:
        case kCharKerning:
            SnapshotIfOwed();
            // Only positive values are scaled; zero and below pass unchanged.
            g_state.Format[kind] = value > 0 ? LayoutSize(m_doc, value) : value;
            g_state.ReselectPending = true;
            return false;
        // These do not bear on the choice of font, so the selected one stays.
        case kCharColor:
        case kCharVerticalOffset:
            SnapshotIfOwed();
            g_state.Format[kind] = value;
            return false;
        case kCharStyle:
        case kCharLanguage:
            return false;
        default:
            SnapshotIfOwed();
            g_state.Format[kind] = value;
            g_state.ReselectPending = true;
            return false;
        }
    }
    switch (kind) {
    case kItemSpecialChar:
    case kItemReserved26:
    case kItemReserved27:
        return HandleSpecial(static_cast<uint8_t>(element.Value & 0xFF), element);
    case kItemSectionBreak:
        return HandleSpecial(kCodeSectionBreak, element);
    case kItemWideChar: {
        RestoreSymbolFont();
        ReselectIfPending();
        if (g_state.SymbolState == 1)
            g_state.SymbolState = 2;
        int32_t width = LayoutCharWidth32(static_cast<char16_t>(element.Value & 0xFFFF));
        if (g_state.Format[kCharSpacing] != 0 && g_state.Format[kCharSpacing] != kUndefinedAttr)
            width += LayoutX(m_doc, g_state.Format[kCharSpacing]);
        const TFit fit = Fit(kCodeWideChar, width, 0, g_font.Ascent, g_font.Ascent, g_font.Descent, false, false);
        return fit == TFit::Accepted ? false : AfterRefusal(fit);
    }
    case kItemPicture:
    case kItemOleObject:
        return HandleObject(element);
    case kItemRangeStart: {
        const TField* field = m_doc.Fields.Get(element.Value);
        if (!field || field->Kind != kFieldOrdinary || field->Type != kFieldTypeSymbol || !FontManagerExists())
            return false;
        int32_t code = 0;
        std::string name;
        ParseSymbolField(field->Instruction, code, name);
        if (name.empty())
            return false;
        // When a second symbol field comes before the first has been left, the font kept is still
        // the one before both, not the first symbol's.
        if (g_state.SymbolState == 0)
            g_state.FontBeforeSymbol = g_state.Format[kCharFont];
        SnapshotIfOwed();
        g_state.Format[kCharFont] = FontManager().FontIndex(name, platform::kCharsetDefault, TFontManager::TShortening::No);
        g_state.ReselectPending = true;
        g_state.SymbolState = 1;
        return false;
    }
    case kItemRangeEnd: {
        const TField* field = m_doc.Fields.Get(element.Value);
        if (field && field->Kind == kFieldNoteReference) {
            const TField* note = m_doc.Fields.Get(field->Note);
            // The note itself says whether it is a footnote or an endnote; the reference's own
            // mark serves when the note is not found.
            const bool endnote = note ? note->Endnote != 0 : field->Endnote != 0;
            m_line.SetLastNoteRef(endnote, element.Value);
        }
        return false;
    }
    default:
        return false;
    }
}

// m_elementEnd drives the loop: a handler that returns false leaves it where work is to go on,
// which is usually behind the element but lies further back when a hyphenation pass starts. The
// caller must have set up g_state and selected the font.
void TLineBuilder::Run() {
    TLine& line = m_line;
    line.CharCount = 0;
    // The builder does not set this mark again while re-measuring, so clearing it would lose the
    // hyphen at the line's end.
    if (!m_remeasuring)
        line.Hyphenated = 0;
    m_ascent = m_descent = m_textAscent = 0;
    line.ClearDisplayWidths();
    line.SetLastFootnoteRef(kNoObject);
    line.SetLastEndnoteRef(kNoObject);
    line.ExtendedRepaint = 0;
    line.ObjectFitted = 0;

    int32_t start = 0;
    if (line.LineIndex == 0 || line.IsFirstTextLine()) {
        start = LayoutX(m_doc, m_par.Format[kParLeftIndent] + m_par.Format[kParFirstIndent]);
        if (line.ShowsListMarker()) {
            const TPar& marker = *m_par.ListMarker;
            int32_t extent = 0;
            if (!marker.Lines.empty() && !marker.Lines[0]->Positions.empty()) {
                const TLine& first = *marker.Lines[0];
                // Taken as a difference, so the place where the marker's own line starts does not
                // enter into it.
                extent = first.Positions.back() - first.Positions.front();
            }
            extent -= marker.MarkerShift;
            if (m_remeasuring)
                extent = HalfUpDiv8(extent);
            start += extent;
        }
    } else {
        start = LayoutX(m_doc, m_par.Format[kParLeftIndent]);
    }
    if (m_doc.ViewMode == kViewDraft && Options().Draft_WrapToWnd && !g_state.IsMarkerPar)
        start = std::min(start, line.AvailWidth);
    // The left start must be there before anything else happens, because End reads the last entry.
    line.Positions.assign(1, start);

    m_fallbackAscent = g_font.Ascent;
    m_fallbackDescent = g_font.Descent;
    for (int slot : {kCharUnderline, kCharUnderlineColor, kCharShadow, kCharOutline, kCharEmboss, kCharEngrave})
        if (DecorationSet(slot, g_state.Format[slot]))
            line.ExtendedRepaint = 1;

    const uint8_t* bytes = m_cursor.Bytes;
    const int32_t size = m_cursor.Remaining;
    while (!m_done) {
        if (m_pos >= size) {
            // The paragraph's end mark does not finish a line by itself; running out of bytes
            // does. An empty stream comes here at once and yields a line without characters that
            // has the font's height.
            AddLineEndHyphen();
            ApplyFallbackHeights();
            EndLine(size);
            break;
        }
        if (bytes[m_pos] != 0) {
            const uint8_t c = bytes[m_pos];
            const bool special = IsSpecialByte(c);
            // A run that was accepted has already moved m_pos, so the loop simply looks at what
            // comes next.
            if (!special && AcceptPlainRun(bytes, size))
                continue;
            m_elementEnd = m_pos + 1;
            TStreamElement element;
            element.Offset = line.StreamOffset + m_pos;
            element.Length = 1;
            if (special ? HandleSpecial(c, element) : HandlePlainChar(c))
                break;
            m_pos = m_elementEnd;
            continue;
        }
        if (size - m_pos < kItemSize) {
            // A cut item is no part of the content.
            AddLineEndHyphen();
            ApplyFallbackHeights();
            EndLine(size);
            break;
        }
        TStreamElement element;
        element.IsItem = true;
        element.Offset = line.StreamOffset + m_pos;
        element.Length = kItemSize;
        element.Kind = bytes[m_pos + 1];
        // An item starts with a zero byte, followed by its kind and one byte in which a tab keeps
        // its resolved type and leader; the value begins at byte 3.
        element.Value = ReadLe32(bytes + m_pos + 3);
        m_elementEnd = m_pos + kItemSize;
        if (HandleItem(element))
            break;
        m_pos = m_elementEnd;
    }
}

// The line above a line of this paragraph, as far as exact spacing of the
// lower line may overdraw it.
TLine* LineAbove(TLine& line) {
    TPar& par = *line.Par;
    if (line.LineIndex > 0 && line.LineIndex - 1 < par.LineCount())
        return par.Lines[static_cast<size_t>(line.LineIndex - 1)].get();
    TDoc* doc = par.Document;
    // The index alone proves nothing, since a list marker can carry its owner's; the paragraph
    // found there must be this very one.
    if (!doc || par.Index <= 0 || par.Index >= doc->ParCount() || &doc->Par(par.Index) != &par)
        return nullptr;
    TPar& previous = doc->Par(par.Index - 1);
    // Text of another story is no neighbour even with an adjoining index, and lines that are not
    // valid are about to be replaced.
    if (doc->StoryOfParagraph(par.Index - 1) != doc->StoryOfParagraph(par.Index) ||
        !(previous.Flags & TPar::kLinesValid) || previous.Lines.empty())
        return nullptr;
    return previous.Lines.back().get();
}

} // namespace

bool HasExactLineSpacing(const TParFormat& format) {
    return format[kParLineSpacingMultiple] == 0 && format[kParLineSpacing] < 0;
}

TLayoutFont& LayoutFont() { return g_font; }

platform::TDeviceContext* LayoutDC() { return ServiceDC(); }

int32_t LayoutCharWidth32(char32_t c) {
    if (!g_font.Font || !g_font.Font->Font)
        return 0;
    return g_font.Font->Font->CharWidth(c);
}

int32_t LayoutByteWidth(uint8_t c) { return ByteWidth(c); }

TLayoutServices& LayoutServices() { return g_services; }
void ResetLayoutServices() { g_services = TLayoutServices{}; }

int32_t MarkerTextLength(const TPar& marker) {
    int32_t n = marker.CharCount();
    if (n > 0) {
        const uint8_t last = marker.PlainText().Data()[n - 1];
        if (last == kCodeParEnd || last == kCodeSectionBreak)
            --n;
    }
    return n;
}

// Null for a paragraph that belongs to the document's list itself. The paragraph's index is tried
// first; the search through the whole document runs only when that does not lead to the owner.
const TPar* ListMarkerOwner(const TPar& par) {
    const TDoc* doc = par.Document;
    if (!doc)
        return nullptr;
    const int32_t index = par.Index;
    if (index >= 0 && index < doc->ParCount()) {
        const TPar& atIndex = doc->Par(index);
        if (&atIndex == &par)
            return nullptr;
        if (atIndex.ListMarker.get() == &par)
            return &atIndex;
    }
    for (const auto& p : doc->Paragraphs)
        if (p->ListMarker.get() == &par)
            return p.get();
    return nullptr;
}

int32_t LineHeight(const TDoc& doc, const TParFormat& format, int32_t natural, int32_t textHeight) {
    const int32_t spacing = format[kParLineSpacing];
    switch (format[kParLineSpacingMultiple]) {
    case 0:
        // A negative spacing is an exact height, whatever the text needs. The smallest integer has
        // no positive counterpart, so it is replaced by the largest one.
        if (spacing < 0)
            return doc.TwipsToPixels(spacing == INT32_MIN ? INT32_MAX : -spacing);
        // A spacing from 0 up is a minimum: the line grows when its content is taller.
        return std::max(natural, doc.TwipsToPixels(spacing));
    case 1:
        // A multiple of nothing is single spacing, as a zero spacing means in
        // RTF and DOCX files; lines of almost no height would overprint.
        if (spacing <= 0)
            return natural;
        // 240 stands for single spacing. A natural height of 20 with a text height of 16 and a
        // spacing of 360 gives 20 + 16 * 120 / 240 = 28. The surplus comes from the text height,
        // so a line with a tall picture gets no more extra space than its text would.
        return std::max(1, natural + MulDiv(textHeight, spacing - 240, 240));
    default:
        return natural;
    }
}

// ---- TLine ----

uint64_t g_linesBuilt = 0;

uint64_t LinesBuiltSoFar() { return g_linesBuilt; }

// Starts where the cursor stands and leaves it behind the line. Format changes met on the way stay
// in the shared state, which is how the next line learns the format it begins with.
void TLine::Build(TStreamCursor& cursor) {
    // Lines made again or re-measured count too, because they come through here as well.
    ++g_linesBuilt;
    if (!Par || !Par->Document) {
        // Without a document there is nothing to measure with: the line
        // takes everything, unmeasured.
        CharCount = Par ? Par->CharCount() - FirstChar : 0;
        Positions.assign(static_cast<size_t>(std::max(0, CharCount)) + 1, 0);
        StreamLength = cursor.Remaining;
        cursor.Bytes += cursor.Remaining;
        cursor.Remaining = 0;
        NoteBreakChars();
        return;
    }
    // Positions grow at full width here; breaking the paragraph puts them
    // in their narrow form once the lines are aligned (CompactTogether).
    TLineBuilder builder(*this, cursor);
    builder.Run();
    builder.StoreMetrics();
    NoteBreakChars();
}

void TLine::ApplyAlignment() {
    if (!Par || !Par->Document || Positions.empty())
        return;
    const TDoc& doc = *Par->Document;
    auto charAt = [&](int32_t i) -> uint8_t {
        const int32_t index = FirstChar + i;
        return index >= 0 && index < Par->CharCount() ? Par->PlainText().Data()[index] : 0;
    };
    const int32_t count = std::min<int32_t>(CharCount, static_cast<int32_t>(Positions.size()) - 1);
    // n leaves out one closing break or end code and then the spaces before it, so hanging blanks
    // do not count as text when the slack is worked out. If the text already fills the line, the
    // slack is 0.
    int32_t n = count;
    if (n > 0 && charAt(n - 1) >= 2 && charAt(n - 1) <= 8)
        --n;
    while (n > 0 && charAt(n - 1) == ' ')
        --n;
    const int32_t avail = Remeasuring(doc) ? HalfUpDiv8(AvailWidth) : AvailWidth;
    const int32_t slack = std::max(0, avail - Positions[static_cast<size_t>(n)]);
    const int32_t alignment = Par->Format[kParAlignment];
    if (alignment == 1 || alignment == 2) {
        const int32_t shift = alignment == 1 ? slack / 2 : slack;
        for (int32_t k = 0; k <= count; ++k)
            Positions[static_cast<size_t>(k)] += shift;
        return;
    }
    // The last line of a paragraph is not justified. This relies on the paragraph's list of lines
    // being complete when alignment runs.
    if (alignment != 3 || slack == 0 || Par->Lines.empty() || Par->Lines.back().get() == this)
        return;
    int32_t start = 0;
    while (start < n && charAt(start) == ' ')
        ++start;
    // Only the text behind the last tab is stretched; widening the spaces before it would move
    // text away from its tab stops.
    for (int32_t i = n - 1; i >= start; --i)
        if (charAt(i) == kCodeTab) {
            start = i + 1;
            break;
        }
    int32_t spaces = 0;
    for (int32_t i = start; i < n - 1; ++i)
        if (charAt(i) == ' ')
            ++spaces;
    if (spaces == 0)
        return;
    const int32_t lastWidth = count > 0 ? Positions[static_cast<size_t>(count)] - Positions[static_cast<size_t>(count) - 1] : 0;
    int32_t k = 0;
    int32_t shift = 0;
    for (int32_t j = start + 1; j <= count - 1; ++j) {
        if (charAt(j - 1) == ' ' && j - 1 < n - 1 && k < spaces) {
            ++k;
            // Nearest, ties to even.
            const int64_t num = int64_t(k) * slack;
            // The shift after the k-th space is worked out from the whole slack, so rounding
            // errors do not add up. A slack of 10 over 4 spaces gives 2, 5, 8 and 10: the halves
            // 2.5 and 7.5 go to the even neighbour, and the last space reaches the full slack.
            int64_t q = num / spaces;
            const int64_t r = num % spaces;
            if (2 * r > spaces || (2 * r == spaces && (q & 1)))
                ++q;
            shift = static_cast<int32_t>(q);
        }
        Positions[static_cast<size_t>(j)] += shift;
    }
    // The last character keeps its width; its right edge follows the left edge that has just been
    // moved.
    if (count > 0)
        Positions[static_cast<size_t>(count)] = Positions[static_cast<size_t>(count) - 1] + lastWidth;
}

// Needs a built line that already stands in its paragraph's list, since being the last line
// decides about justification and the space after. The steps depend on their order: the marker can
// raise the ascent, which goes into the height, and the outer spacing comes after that.
void TLine::FinishMetrics() {
    if (!Par || !Par->Document)
        return;
    TDoc& doc = *Par->Document;
    // Building left the metrics in pixels (TLineBuilder::StoreMetrics).
    ApplyAlignment();
    if (ShowsListMarker() && !Par->ListMarker->Lines.empty()) {
        const TLine& marker = *Par->ListMarker->Lines[0];
        const int32_t layoutAscent = std::max(LayoutAscent(), marker.LayoutAscent());
        Ascent = std::max(Ascent, marker.Ascent);
        TextAscent = std::max(TextAscent, marker.TextAscent);
        SetLayoutAscent(layoutAscent);
    }
    Height = LineHeight(doc, Par->Format, Ascent + Descent, TextAscent + Descent);
    const bool last = !Par->Lines.empty() && Par->Lines.back().get() == this;
    // The line is lower than its content, so characters reach outside it and it has to be
    // repainted with a wider area. With exact spacing they reach into the line above as well.
    if (Height < Ascent + Descent) {
        ExtendedRepaint = 1;
        if (HasExactLineSpacing(Par->Format))
            if (TLine* above = LineAbove(*this))
                above->ExtendedRepaint = 1;
    } else if (last && Par->Document && Par->Index + 1 < doc.ParCount() && &doc.Par(Par->Index) == Par) {
        // The paragraph below may have been laid out earlier, when this line did not exist yet.
        // Its exact spacing can let it draw over this line, so the mark is made up for here.
        const TPar& next = doc.Par(Par->Index + 1);
        if (doc.StoryOfParagraph(Par->Index + 1) == doc.StoryOfParagraph(Par->Index) &&
            (next.Flags & TPar::kLinesValid) && HasExactLineSpacing(next.Format))
            ExtendedRepaint = 1;
    }
    if (last && Par->Format[kParSpaceAfter] != 0)
        ExtendedRepaint = 1;
    // Added after the spacing rule, so that an exact or proportional height applies to the text
    // and not to the space above it.
    Height += TextTop();
    if (last)
        Height += doc.TwipsToPixels(Par->EffectiveSpaceAfter);
}

int32_t TLine::TextTop() const {
    if (!Par)
        return 0;
    // The line of a list marker takes the text top of the owner's line beside it, so that both sit
    // at the same height; where there is no such line to follow it has none.
    if (const TPar* owner = ListMarkerOwner(*Par)) {
        if (PaintFlag && LineIndex >= 0 && LineIndex < owner->LineCount())
            return owner->Lines[static_cast<size_t>(LineIndex)]->TextTop();
        return 0;
    }
    return OwnTextTop();
}

int32_t TLine::OwnTextTop() const {
    int32_t top = TopExtra() + TopExtra2();
    bool withSpaceBefore = LineIndex == 0;
    // When the first line is nothing but a column or page break, the space before the paragraph
    // goes to the second line, where the text begins. The first line loses it through the test for
    // a leading break below.
    if (LineIndex == 1 && !Par->Lines.empty()) {
        // The first line starts the paragraph's text.
        const TLine& first = *Par->Lines[0];
        withSpaceBefore = first.CharCount == 1 && first.FirstChar == 0 &&
                          (first.BreakCharsAtEnds() & kStartsWithColumnOrPageBreak);
    }
    if (withSpaceBefore && (BreakCharsAtEnds() & kStartsWithBreak))
        withSpaceBefore = false;
    if (withSpaceBefore && Par->Document)
        top += Par->Document->TwipsToPixels(Par->EffectiveSpaceBefore);
    return top;
}

bool TLine::ShowsListMarker() const {
    if (!Par || !Par->ListMarker || MarkerTextLength(*Par->ListMarker) == 0)
        return false;
    if (!(LineIndex == 0 || IsFirstTextLine()))
        return false;
    // A line that holds just a column or page break shows no marker; it waits for the line with
    // the text.
    if (CharCount == 1 && FirstChar >= 0 && FirstChar < Par->CharCount()) {
        const uint8_t c = Par->PlainText().Data()[FirstChar];
        if (c == kCodeColumnBreak || c == kCodePageBreak)
            return false;
    }
    return true;
}

// ---- TPar ----

void TPar::RebuildLines(bool build, int32_t width) {
    Lines.clear();
    if (!build) {
        Flags &= static_cast<uint8_t>(~(kLinesValid | kNormalized));
        return;
    }
    Normalize();
    // Only the right indent is taken off the width. The left indents are part of each line's start
    // position, so AvailWidth is a right edge counted from the same zero as the positions.
    const int32_t twips = width - Format[kParRightIndent];
    BreakLines(0, Document ? Document->TwipsToPixels(static_cast<int32_t>(
                                 std::clamp<int64_t>(int64_t(twips) * 8, INT32_MIN, INT32_MAX)))
                           : 0);
    Flags |= kLinesValid;
}

namespace {

// Where the old line would start after the edit: its first character and
// stream offset moved by the edit, and whether it may follow the line just
// built, whose end is given.
bool MeetsOldLine(const TLine& old, const TLineResync& resync, int32_t nextChar, int32_t nextStream,
                  int32_t width) {
    // After an insertion of 5 characters, an old line that started at 80 fits if the next line
    // would start at 85 and the stream offsets agree in the same way. Old lines that start before
    // MinOldChar are out of the question.
    return old.FirstChar >= resync.MinOldChar && old.FirstChar + resync.CharDelta == nextChar &&
           old.StreamOffset + resync.StreamDelta == nextStream && old.AvailWidth == width;
}

// TPar::BreakLines; with `resync`, the old lines from the first line on are
// handed over and breaking stops where the new breaks meet them again.
void BreakParagraphLines(TPar& par, int32_t firstLine, int32_t width, TLineResync* resync) {
    // Layout state is shared: one paragraph at a time, never from inside itself.
    if (g_state.Active)
        return;
    TPar* const self = &par;
    TLineList& Lines = par.Lines;
    TMemory& Stream = par.Stream;
    const TParFormat& Format = par.Format;
    const auto LineCount = [&par] { return par.LineCount(); };
    TDoc* doc = par.Document;
    // Breaking restarts at a line that exists, or at the start.
    firstLine = std::clamp(firstLine, 0, std::max(0, LineCount() - 1));
    // Put back at the end, which also clears the guard.
    TLayoutState saved = g_state;
    g_state = TLayoutState{};
    g_state.Active = true;
    g_state.Doc = doc;
    g_state.Par = self;
    g_state.MarkerOwner = ListMarkerOwner(*self);
    g_state.IsMarkerPar = g_state.MarkerOwner != nullptr;

    TStreamCursor cursor{Stream.Data(), Stream.Size()};
    if (firstLine <= 0) {
        g_state.Format = ::DefaultCharFormat();
    } else {
        // A later line restarts from the format recorded when it was built, so the text before it
        // does not have to be read again.
        const TLine& from = *Lines[static_cast<size_t>(firstLine)];
        if (doc)
            LoadFormat(*doc, from.FormatIndex, g_state.Format);
        else
            g_state.Format = ::DefaultCharFormat();
        const int32_t offset = std::clamp(from.StreamOffset, 0, Stream.Size());
        cursor.Bytes += offset;
        cursor.Remaining -= offset;
    }
    // The tab stops are held by one shared manager, so they must be set for this paragraph before
    // its first tab is resolved.
    if (TabManager() && doc)
        TabManager()->BuildEffectiveTabs(Format, doc->DefaultTabWidth);
    g_state.Format[kCharSize] = static_cast<int32_t>(std::clamp<int64_t>(int64_t(g_state.Format[kCharSize]) * 8, INT32_MIN, INT32_MAX));
    if (g_state.Format[kCharKerning] > 0)
        g_state.Format[kCharKerning] = static_cast<int32_t>(std::min<int64_t>(int64_t(g_state.Format[kCharKerning]) * 8, INT32_MAX));
    g_font = TLayoutFont{};
    if (doc)
        SelectCurrentFont(false);

    // Exact line spacing lets a line draw over the one above, which the
    // lines taken back would not tell their new neighbours.
    const bool resyncs = resync && !HasExactLineSpacing(Format);
    size_t candidate = 0;
    if (resync) {
        resync->Old.clear();
        resync->Taken = 0;
        // Moved out only after the starting line's format and offset were read above. The emptied
        // places are dropped by the resize that follows.
        for (size_t i = static_cast<size_t>(firstLine); i < Lines.size(); ++i)
            resync->Old.push_back(std::move(Lines[i]));
    }
    Lines.resize(static_cast<size_t>(firstLine));
    // Runs at least once, so that a paragraph with an empty stream still gets a line.
    do {
        if (resyncs && !Lines.empty() && static_cast<int32_t>(Lines.size()) > firstLine) {
            const TLine& last = *Lines.back();
            const int32_t nextChar = last.FirstChar + last.CharCount;
            const int32_t nextStream = Stream.Size() - cursor.Remaining;
            TLineList& old = resync->Old;
            // The new line starts only move forward, so the candidate does too, and the old lines
            // are passed over once in total.
            while (candidate < old.size() && old[candidate]->FirstChar + resync->CharDelta < nextChar)
                ++candidate;
            // Equal offsets are not enough: the format in force must match as well, since a change
            // of font before this point would alter the widths of everything behind it.
            if (candidate < old.size() && MeetsOldLine(*old[candidate], *resync, nextChar, nextStream, width) &&
                (!doc || old[candidate]->FormatIndex == FindOrAddFormat(*doc, g_state.Format))) {
                // From here on the text is the old text: its old lines are the
                // lines breaking would make, moved by the edit.
                for (size_t i = candidate; i < old.size(); ++i) {
                    TLine& moved = *old[i];
                    moved.FirstChar += resync->CharDelta;
                    moved.StreamOffset += resync->StreamDelta;
                    moved.LineIndex = LineCount();
                    Lines.push_back(std::move(old[i]));
                }
                resync->Taken = static_cast<int32_t>(old.size() - candidate);
                // What remains in Old are the lines that were replaced.
                old.resize(candidate);
                break;
            }
        }
        std::unique_ptr<TLine> line = TLine::Create(*self);
        line->Positions.StartBuilding();
        line->AvailWidth = width;
        line->LineIndex = LineCount();
        if (doc)
            line->FormatIndex = FindOrAddFormat(*doc, g_state.Format);
        TLine& built = *line;
        Lines.push_back(std::move(line));
        const int32_t before = cursor.Remaining;
        built.Build(cursor);
        // A line always consumes something, so that damaged input cannot
        // keep the loop going.
        if (cursor.Remaining == before && before > 0) {
            cursor.Bytes += before;
            cursor.Remaining = 0;
            built.StreamLength += before;
        }
    } while (cursor.Remaining > 0);
    // Finishing waits until the list is complete, because a line must know whether it is the last.
    // Lines taken back were finished when they were first made and would be aligned a second time
    // here, so they are left out.
    const int32_t taken = resync ? resync->Taken : 0;
    for (int32_t i = LineCount() - 1 - taken; i >= firstLine; --i)
        Lines[static_cast<size_t>(i)]->FinishMetrics();
    // The new lines' positions, aligned now, in one block.
    static std::vector<TLinePositions*> built;
    // Static, so that its storage serves again at the next call; the guard on the shared state
    // keeps a second call from filling it meanwhile.
    built.clear();
    for (int32_t i = firstLine; i < LineCount() - taken; ++i)
        built.push_back(&Lines[static_cast<size_t>(i)]->Positions);
    TLinePositions::CompactTogether(built.data(), built.size());
    if (resync)
        resync->NewLines = LineCount() - taken - firstLine;
    g_state = saved;
}

} // namespace

void TPar::BreakLines(int32_t firstLine, int32_t width) { BreakParagraphLines(*this, firstLine, width, nullptr); }

// On return, Old holds the replaced lines, NewLines the number built and Taken the number kept at
// the end. If another paragraph is being broken, nothing happens and resync stays as it was.
void BreakLinesAgain(TPar& par, int32_t firstLine, int32_t width, TLineResync& resync) {
    BreakParagraphLines(par, firstLine, width, &resync);
}

namespace {

// What building a line again overwrites beside its positions, kept and put
// back so that only the positions come out of the build.
struct TKeptLineFields {
    int32_t TextAscent, AvailWidth, Ascent, Descent, LayoutAscent, StreamLength, Height, CharCount;
    TObjectHandle Footnote, Endnote;
    uint8_t ExtendedRepaint, Hyphenated, ObjectFitted, BreakChars;
    TDisplayWidths DisplayWidths; // with their key and the line's origin

    explicit TKeptLineFields(TLine& line)
        : TextAscent(line.TextAscent), AvailWidth(line.AvailWidth), Ascent(line.Ascent), Descent(line.Descent),
          LayoutAscent(line.LayoutAscent()), StreamLength(line.StreamLength), Height(line.Height),
          CharCount(line.CharCount), Footnote(line.LastFootnoteRef()), Endnote(line.LastEndnoteRef()),
          ExtendedRepaint(line.ExtendedRepaint), Hyphenated(line.Hyphenated), ObjectFitted(line.ObjectFitted),
          BreakChars(line.BreakChars) {
        // Swapped out and not copied, so the build clears an empty set and the line's own widths
        // survive until PutBack swaps them in again.
        line.SwapDisplayWidths(DisplayWidths);
    }

    void PutBack(TLine& line, bool withBreakChars) {
        line.TextAscent = TextAscent;
        line.AvailWidth = AvailWidth;
        line.Ascent = Ascent;
        line.Descent = Descent;
        line.SetLayoutAscent(LayoutAscent);
        line.StreamLength = StreamLength;
        line.Height = Height;
        line.CharCount = CharCount;
        line.SetLastFootnoteRef(Footnote);
        line.SetLastEndnoteRef(Endnote);
        line.ExtendedRepaint = ExtendedRepaint;
        line.Hyphenated = Hyphenated;
        line.ObjectFitted = ObjectFitted;
        if (withBreakChars)
            line.BreakChars = BreakChars;
        line.SwapDisplayWidths(DisplayWidths);
    }
};

} // namespace

// Relies on the line's StreamOffset, FormatIndex and AvailWidth still fitting the paragraph's
// stream; with them the build meets the same characters in the same format and width.
void RemakeLinePositions(TLine& line) {
    TPar* par = line.Par;
    if (!par || !par->Document)
        return;
    TDoc& doc = *par->Document;
    const int32_t offset = std::clamp(line.StreamOffset, 0, par->Stream.Size());

    // Building again from the line's start, as breaking again from this line
    // would, makes the same line; all but its positions is put back as it was.
    TKeptLineFields kept(line);

    // Another paragraph's layout may be under way (a reader of this line's
    // positions called from inside it): its state is put back after.
    const TLayoutState outer = g_state;
    const TLayoutFont outerFont = g_font;
    g_state = TLayoutState{};
    g_state.Active = true;
    g_state.Doc = &doc;
    g_state.Par = par;
    g_state.MarkerOwner = ListMarkerOwner(*par);
    g_state.IsMarkerPar = g_state.MarkerOwner != nullptr;
    LoadFormat(doc, line.FormatIndex, g_state.Format);
    g_state.Format[kCharSize] =
        static_cast<int32_t>(std::clamp<int64_t>(int64_t(g_state.Format[kCharSize]) * 8, INT32_MIN, INT32_MAX));
    if (g_state.Format[kCharKerning] > 0)
        g_state.Format[kCharKerning] =
            static_cast<int32_t>(std::min<int64_t>(int64_t(g_state.Format[kCharKerning]) * 8, INT32_MAX));
    // Nor does the zoom of a line being measured again take part.
    int pushed = 0;
    for (const int flag : {int(kFlagRemeasuring), int(kFlagZoomedConversions)})
        if (doc.Flag(flag)) {
            doc.PushFlagsOff(flag);
            ++pushed;
        }
    g_font = TLayoutFont{};
    SelectCurrentFont(false);
    if (TabManager())
        TabManager()->BuildEffectiveTabs(par->Format, doc.DefaultTabWidth);
    // The cursor runs to the end of the stream, not of the line: the builder has to see the
    // overflowing text to break at the same place as before.
    TStreamCursor cursor{par->Stream.Data() + offset, par->Stream.Size() - offset};
    line.Positions.StartBuilding();
    line.Build(cursor);
    // Wanted for its alignment, which shifts the positions; the metrics it settles on the way are
    // overwritten by PutBack.
    line.FinishMetrics();
    TLinePositions* built = &line.Positions;
    TLinePositions::CompactTogether(&built, 1);
    doc.PopFlagsN(pushed);
    g_state = outer;
    g_font = outerFont;
    // The tab manager still holds this paragraph's stops, and the interrupted layout would
    // otherwise resolve its next tabs by them.
    if (outer.Active && outer.Par && outer.Doc && TabManager())
        TabManager()->BuildEffectiveTabs(outer.Par->Format, outer.Doc->DefaultTabWidth);

    kept.PutBack(line, true);
}

// Returns the line's positions in zoomed pixels in `zoomed` and leaves the line's layout positions
// as they were. While a paragraph is being broken it returns false, with `zoomed` empty.
bool RemeasureLine(TLine& line, TLinePositions& zoomed) {
    zoomed.clear();
    TPar* par = line.Par;
    if (g_state.Active || !par || !par->Document)
        return false;
    TDoc& doc = *par->Document;
    const int32_t offset = std::clamp(line.StreamOffset, 0, par->Stream.Size());
    const int32_t length = std::clamp(line.StreamLength, 0, par->Stream.Size() - offset);

    // What building overwrites; the layout positions are swapped out whole.
    TKeptLineFields kept(line);
    // `zoomed` keeps the layout positions while the line fills the emptied vector. The second
    // swap, after the build, puts the layout positions back and leaves the new ones with the
    // caller.
    zoomed.swap(line.Positions);

    TLayoutState outer = g_state;
    const TLayoutFont outerFont = g_font;
    g_state = TLayoutState{};
    g_state.Active = true;
    g_state.Doc = &doc;
    g_state.Par = par;
    g_state.MarkerOwner = ListMarkerOwner(*par);
    g_state.IsMarkerPar = g_state.MarkerOwner != nullptr;
    LoadFormat(doc, line.FormatIndex, g_state.Format);
    // Scaled by the zoom and not by eight: a size of 24 becomes 36 at a zoom of 150. Later size
    // items in the line get the same treatment from LayoutSize.
    for (int slot : {int(kCharSize), int(kCharKerning)})
        if (g_state.Format[slot] > 0)
            g_state.Format[slot] = DivRoundHalfUp(int64_t(g_state.Format[slot]) * doc.Zoom, 100);

    doc.PushFlags(kFlagRemeasuring);
    doc.PushFlags(kFlagZoomedConversions);
    SelectCurrentFont(false);
    if (TabManager())
        TabManager()->BuildEffectiveTabs(par->Format, doc.DefaultTabWidth);
    // Limited to the line's own bytes, since the builder does not break on width while
    // re-measuring and would run on to the end of the paragraph.
    TStreamCursor cursor{par->Stream.Data() + offset, length};
    line.Build(cursor);
    doc.PopFlags();
    // Runs between the two pops, so that one of the flags still holds: ApplyAlignment must see
    // that the line is being re-measured, because it then brings AvailWidth down from layout
    // units.
    line.FinishMetrics();
    doc.PopFlags();
    g_state = outer;
    g_font = outerFont;

    line.Positions.swap(zoomed);
    kept.PutBack(line, false);
    return true;
}
