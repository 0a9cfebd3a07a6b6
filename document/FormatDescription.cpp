/*
 * Builds a readable list of phrases from a character and a paragraph format. DescribeFormat passes
 * one TItems through the font, character and paragraph helpers in turn, so the order of the Add
 * calls is the order of the text. A helper adds a phrase only for a slot that is set, and some
 * phrases depend on two slots together. List wording comes from callbacks kept in a function-local
 * static; until SetAutoListQueries installs them, no list is mentioned.
 */
#include "document/FormatDescription.h"

#include "document/PaperSizes.h"
#include "document/TabManager.h"
#include "foundation/drawing/Colors.h"
#include "foundation/drawing/FontManager.h"
#include "foundation/system/Files.h"
#include "foundation/text/CodePages.h"
#include "platform/Environment.h"
#include "platform/Locale.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>

namespace {

struct TUnderlineRow {
    int32_t Code;
    const char* Text;
};

// Rows are matched by Code, but UnderlineKindIndex hands out their position, so reordering or
// inserting rows changes the numbers its callers get.
constexpr TUnderlineRow kUnderlineRows[] = {
    {kUnderlineNone, "not underline"},
    {kUnderlineSingle, "single underline"},
    {kUnderlineWords, "word underline"},
    {kUnderlineDouble, "double underline"},
    {kUnderlineDotted, "dotted underline"},
    {kUnderlineThick, "thick underline"},
    {kUnderlineDash, "dash underline"},
    {kUnderlineDashDot, "dash-dot underline"},
    {kUnderlineDashDotDot, "dash-dot-dot underline"},
    {kUnderlineWave, "wave underline"},
    {kUnderlineThickDotted, "thick dotted underline"},
    {kUnderlineThickDash, "thick dash underline"},
    {kUnderlineThickDashDot, "thick dash-dot underline"},
    {kUnderlineThickDashDotDot, "thick dash-dot-dot underline"},
    {kUnderlineHeavyWave, "heavy wave underline"},
    {kUnderlineLongDash, "long dash underline"},
    {kUnderlineDoubleWave, "double wave underline"},
    {kUnderlineThickLongDash, "thick long dash underline"},
};

// Compared as unsigned and before any colour name is looked up, because this value is shown as
// "(Any)" and not as a colour.
constexpr uint32_t kAnyHighlight = 0xFE000000u;

TAutoListQueries& Queries() {
    static TAutoListQueries queries;
    return queries;
}

// Zero counts as defined: a bold slot of 0 is described as "not bold", while an undefined one is
// passed over.
bool Defined(int32_t value) { return value != kUndefinedAttr; }

// The whole item in lower case under the user's locale, as colour names are
// shown inside a description.
std::string LowerCaseForUser(const std::string& text) {
    // The detour through UTF-16 lets letters outside ASCII be lowered too, which a byte-by-byte
    // change in the user's code page could not do reliably.
    std::u16string wide = platform::LowerCase(AnsiToWide(text, UserCodePage), platform::UserLocaleTag());
    std::string result;
    WideToAnsi(wide, UserCodePage, result);
    return result;
}

// The shortest decimal form of a number (up to 15 significant digits), with
// the user's decimal separator.
std::string DecimalText(double value) {
    char buffer[40];
    // to_chars writes no terminating null, so the string is built from the range up to end. The
    // general format drops trailing zeros: 12.0 gives "12" and 10.5 gives "10.5".
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    if (error != std::errc())
        return "0";
    return LocalizeDecimalSeparator(std::string(buffer, end));
}

// A twip is a twentieth of a point, so 30 twips are 150 hundredths and read as "1.5".
std::string PointsText(int32_t twips) { return DecimalText(TwipsToHundredthPt(twips) / 100.0); }

// Returns an empty string when there is no font manager or the entry lies outside the registry;
// the caller tests for that and omits the item.
std::string FontName(int32_t entry) {
    if (!FontManagerExists())
        return {};
    const auto& registry = FontManager().Registry();
    if (entry < 0 || static_cast<size_t>(entry) >= registry.size())
        return {};
    return FontManager().GetName(*registry[static_cast<size_t>(entry)]);
}

// Joins items with a separator that it holds only by reference, so the separator string must
// outlive the object. DescribeFormat meets this by keeping the object local.
class TItems {
public:
    explicit TItems(const std::string& separator) : m_separator(separator) {}
    void Add(const std::string& item) {
        if (!m_text.empty())
            m_text += m_separator;
        m_text += item;
    }
    std::string& Text() { return m_text; }

private:
    const std::string& m_separator;
    std::string m_text;
};

// Handles slots with three states: undefined adds nothing, 0 adds the off text and every other
// value adds the on text.
void AddOnOff(TItems& items, int32_t value, const char* on, const char* off) {
    if (Defined(value))
        items.Add(value != 0 ? on : off);
}

void DescribeFontAndSize(const TCharFormat& format, TFontAndSize fontAndSize, TItems& items) {
    int32_t font = format[kCharFont];
    int32_t size = format[kCharSize];
    // Defaults fill only the slots that are undefined. The tests below run again on the result, so
    // a default that is itself undefined still adds nothing.
    if (fontAndSize == TFontAndSize::Always) {
        if (!Defined(font))
            font = DefaultCharFormat()[kCharFont];
        if (!Defined(size))
            size = DefaultCharFormat()[kCharSize];
    }
    // A damaged entry number names no font; it is left out rather than read
    // past the registry.
    if (Defined(font))
        if (std::string name = FontName(font); !name.empty())
            items.Add("font: " + name);
    // Sizes are stored in half-points: 21 reads as "10.5 pt".
    if (Defined(size))
        items.Add("font size: " + DecimalText(size / 2.0) + " pt");
}

void DescribeCharSlots(const TCharFormat& f, TItems& items) {
    AddOnOff(items, f[kCharBold], "bold", "not bold");
    AddOnOff(items, f[kCharItalic], "italic", "not italic");
    // "not strike" needs both strike slots to be clearly off. With strike 0 and double strike 1
    // only "double strike" appears; with double strike undefined nothing is said.
    if (int32_t strike = f[kCharStrikeout]; Defined(strike)) {
        if (strike == 1)
            items.Add("strike");
        else if (f[kCharDoubleStrikeout] == 0)
            items.Add("not strike");
    }
    if (f[kCharDoubleStrikeout] == 1)
        items.Add("double strike");
    // The row test drops codes without a table row and keeps -1 from being used as an index.
    if (int32_t underline = f[kCharUnderline]; Defined(underline))
        if (int row = UnderlineKindIndex(underline); row >= 0)
            items.Add(kUnderlineRows[row].Text);
    if (int32_t color = f[kCharUnderlineColor]; Defined(color))
        items.Add(LowerCaseForUser("underline color: " + TColorManager::ColorName(static_cast<TColor>(color))));
    // Only the low byte says whether the attribute is on, so a slot of 0x100 counts as off.
    // SelectFormatFont reads small caps the same way.
    if (int32_t smallCaps = f[kCharSmallCaps]; Defined(smallCaps) && (smallCaps & 0xFF) != 0)
        items.Add("small caps");
    if (int32_t allCaps = f[kCharAllCaps]; Defined(allCaps)) {
        // "no caps" speaks for both slots, so it appears only if small caps is exactly 0 as well;
        // an undefined small caps slot keeps it out.
        if ((allCaps & 0xFF) != 0)
            items.Add("all caps");
        else if (f[kCharSmallCaps] == 0)
            items.Add("no caps");
    }
    AddOnOff(items, f[kCharShadow], "shadow", "no shadow");
    AddOnOff(items, f[kCharOutline], "outline", "no outline");
    AddOnOff(items, f[kCharEmboss], "emboss", "no emboss");
    AddOnOff(items, f[kCharEngrave], "engrave", "no engrave");
    if (int32_t color = f[kCharColor]; Defined(color))
        items.Add(LowerCaseForUser("font color: " + TColorManager::ColorName(static_cast<TColor>(color))));
    if (int32_t highlight = f[kCharHighlight]; Defined(highlight)) {
        uint32_t value = static_cast<uint32_t>(highlight);
        // The two special values bypass LowerCaseForUser, which is why "(Any)" and "(None)" keep
        // their capitals.
        if (value == kAnyHighlight)
            items.Add("highlight color: (Any)");
        else if (value == kAutomaticColor)
            items.Add("highlight color: (None)");
        else
            items.Add(LowerCaseForUser("highlight color: " + TColorManager::ColorName(static_cast<TColor>(value))));
    }
    // An undefined script matches no case and falls through to default without adding an item.
    switch (f[kCharScript]) {
    case 0: items.Add("no scripts"); break;
    case 1: items.Add("superscript"); break;
    case 2: items.Add("subscript"); break;
    default: break;
    }
    if (int32_t scale = f[kCharScale]; Defined(scale))
        items.Add(scale == 100 ? "no character scaling" : "character scale: " + std::to_string(scale) + "%");
    if (int32_t spacing = f[kCharSpacing]; Defined(spacing))
        items.Add(spacing == 0 ? "normal character spacing" : "character spacing: " + PointsText(spacing) + " pt");
    if (int32_t offset = f[kCharVerticalOffset]; Defined(offset)) {
        if (offset == 0)
            items.Add("no vertical offset");
        else if (offset < 0)
            items.Add("vertical offset down: " + std::to_string(-int64_t{offset}) + " pt");
        else
            items.Add("vertical offset up: " + std::to_string(offset) + " pt");
    }
    // The threshold is in half-points, like the size it is compared with in SelectFormatFont: 24
    // reads "12 pt and greater".
    if (int32_t kerning = f[kCharKerning]; Defined(kerning))
        items.Add(kerning == 0 ? "no kerning" : "kerning: " + std::to_string(kerning / 2) + " pt and greater");
}

// The multiple flag decides the unit of value. When set, value counts 240ths of a line, so 300
// reads as a multiple of 1.25. When 0, value is in twips and its sign picks the rule: -240 is
// exactly 12 pt, 240 is at least 12 pt, and 0 falls under exactly.
void DescribeLineSpacing(int32_t value, int32_t multiple, TItems& items) {
    if (multiple != 0) {
        switch (value) {
        case 240: items.Add("single line spacing"); return;
        case 360: items.Add("1.5 lines spacing"); return;
        case 480: items.Add("double line spacing"); return;
        default: items.Add("single line spacing multiple: " + DecimalText(value / 240.0)); return;
        }
    }
    int32_t magnitude = value <= 0 ? -value : value;
    items.Add((value <= 0 ? "line spacing exactly: " : "line spacing at least: ") + PointsText(magnitude) + " pt");
}

void DescribeSpace(const char* label, int32_t value, TItems& items) {
    if (!Defined(value))
        return;
    // The automatic marker has to be caught before the conversion, or it would be printed as a
    // length.
    if (value == kAutoParSpace)
        items.Add(std::string(label) + "Auto");
    else
        items.Add(label + PointsText(value) + " pt");
}

void DescribeTabs(int32_t tableIndex, TItems& items) {
    // A table index the tab manager never handed out gives no item.
    const TTabTable* table = TabManager() ? TabManager()->Table(tableIndex) : nullptr;
    if (!table)
        return;
    std::string stops;
    // Each word packs a position and a type. Stops are joined by ", " whatever separator the items
    // use, and a type without a case gets only its position.
    for (uint32_t word : table->Stops()) {
        if (!stops.empty())
            stops += ", ";
        stops += FormatMeasure(TabStopPosition(word));
        switch (TabStopType(word)) {
        case kTabCenter: stops += " centered"; break;
        case kTabRight: stops += " right"; break;
        case kTabDecimal: stops += " decimal"; break;
        case kTabBar: stops += " bar"; break;
        default: break;
        }
    }
    items.Add("tabs: " + stops);
}

// Kind -1 adds nothing; kinds other than -1, 0 and 1 are described as outline lists. Levels count
// from 0, so level 2 reads "level 3".
void DescribeList(TAutoListHandle list, int32_t level, TItems& items) {
    switch (AutoListKind(list)) {
    case -1: return;
    case 0: items.Add("simple bulleted list"); return;
    case 1: items.Add("simple numbered list"); return;
    default:
        // An undefined level reads as the first, not as a huge negative number.
        items.Add("outline list (level " + std::to_string(Defined(level) ? int64_t{level} + 1 : 1) + ")");
        return;
    }
}

void DescribeParSlots(const TParFormat& p, TItems& items) {
    // Read ahead of the other slots because the left indent below depends on it too.
    int32_t first = p[kParFirstIndent];
    if (Defined(first))
        items.Add((first < 0 ? "first line outdent: " : "first line indent: ") +
                  FormatMeasure(first < 0 ? -first : first));
    if (int32_t left = p[kParLeftIndent]; Defined(left)) {
        // The slot holds the text position; a hanging first line starts that
        // much further left.
        int64_t indent = Defined(first) && first < 0 ? int64_t{left} + first : left;
        // The 64-bit sum is clamped before the cast so that extreme indents cannot wrap. The lower
        // bound stops one above INT32_MIN, which keeps the result negatable.
        items.Add("left indent: " + FormatMeasure(static_cast<int32_t>(std::clamp<int64_t>(indent, INT32_MIN + 1, INT32_MAX))));
    }
    // Both slots are required because neither has a meaning alone: 240 is single spacing with the
    // flag and at least 12 pt without it.
    if (Defined(p[kParLineSpacing]) && Defined(p[kParLineSpacingMultiple]))
        DescribeLineSpacing(p[kParLineSpacing], p[kParLineSpacingMultiple], items);
    if (int32_t right = p[kParRightIndent]; Defined(right))
        items.Add("right indent: " + FormatMeasure(right));
    switch (p[kParAlignment]) {
    case 0: items.Add("left alignment"); break;
    case 1: items.Add("centered alignment"); break;
    case 2: items.Add("right alignment"); break;
    case 3: items.Add("justified alignment"); break;
    default: break;
    }
    AddOnOff(items, p[kParKeepWithNext], "keep with next paragraph", "do not keep with next paragraph");
    AddOnOff(items, p[kParKeepIntact], "keep intact", "do not keep intact");
    AddOnOff(items, p[kParPageBreakBefore], "page break before", "no page break before");
    AddOnOff(items, p[kParWidowControl], "widow/orphan control", "no widow/orphan control");
    // Only the value 1 is worth an item here; 0 stays silent, unlike the on/off slots above.
    if (p[kParNoHyphenation] == 1)
        items.Add("do not hyphenate");
    DescribeSpace("spacing before: ", p[kParSpaceBefore], items);
    DescribeSpace("spacing after: ", p[kParSpaceAfter], items);
    AddOnOff(items, p[kParNoSpaceSameStyle], "don't add space between paragraphs of the same style",
             "reset \"don't add space between paragraphs of the same style\"");
    // The body text level is tested first, as it is no heading number. Other levels are stored
    // from 0, so 0 reads "outline level: 1".
    if (int32_t level = p[kParOutlineLevel]; Defined(level))
        items.Add("outline level: " + (level == kBodyTextLevel ? std::string("body text")
                                                                 : std::to_string(int64_t{level} + 1)));
    if (int32_t tabs = p[kParTabTable]; Defined(tabs) && tabs != -1)
        DescribeTabs(tabs, items);
    if (int32_t list = p[kParList]; Defined(list) && list != kNoAutoList)
        DescribeList(list, p[kParListLevel], items);
}

} // namespace

std::string DescribeFormat(const TCharFormat& charFormat, const TParFormat& parFormat,
                           const std::string& separator, TFontAndSize fontAndSize) {
    TItems items(separator);
    DescribeFontAndSize(charFormat, fontAndSize, items);
    DescribeCharSlots(charFormat, items);
    DescribeParSlots(parFormat, items);
    // Text() returns a reference, so the move is spelled out to avoid copying the string; items is
    // not used afterwards.
    return std::move(items.Text());
}

int UnderlineKindIndex(int32_t code) {
    for (size_t i = 0; i < std::size(kUnderlineRows); ++i)
        if (kUnderlineRows[i].Code == code)
            return static_cast<int>(i);
    return -1;
}

// Replaces both callbacks together. Passing a default-constructed set removes them and brings back
// the answers for no list.
void SetAutoListQueries(TAutoListQueries queries) { Queries() = std::move(queries); }

// The two handles that name no list are filtered out here, so an installed callback does not have
// to expect them.
int32_t AutoListKind(TAutoListHandle list) {
    if (list == kNoAutoList || list == kUndefinedAttr || !Queries().Kind)
        return -1;
    return Queries().Kind(list);
}

// When the guard returns false, firstIndent and leftIndent are left untouched, so callers must
// check the result before using them.
bool AutoListLevelIndents(TAutoListHandle list, int32_t level, int32_t& firstIndent, int32_t& leftIndent) {
    if (list == kNoAutoList || list == kUndefinedAttr || !Queries().LevelIndents)
        return false;
    return Queries().LevelIndents(list, level, firstIndent, leftIndent);
}
