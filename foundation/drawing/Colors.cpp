/*
 * Turns colour schemes into palettes that painters can use. A scheme is parsed from hex text, its
 * kColorDefault entries are resolved through a table of fixed or system colours, and a palette
 * stores the results, so a changed system colour reaches a palette only when its scheme is loaded
 * again. The colour manager owns the user's palette and the default one and points painters at one
 * of them. The element tables are indexed by TSchemeElement and must keep its order.
 */
#include "foundation/drawing/Colors.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace {

// While empty, SystemColor answers from LightThemeColor.
std::function<TColor(TSystemColor)> g_systemColorSource;
std::function<void()> g_relayoutAll;
std::unique_ptr<TColorManager> g_colorManager;

TColor LightThemeColor(TSystemColor which) {
    switch (which) {
    case TSystemColor::Window: return RgbColor(0xFF, 0xFF, 0xFF);
    case TSystemColor::WindowText: return RgbColor(0, 0, 0);
    case TSystemColor::ButtonFace: return RgbColor(0xF0, 0xF0, 0xF0);
    case TSystemColor::ButtonShadow: return RgbColor(0xA0, 0xA0, 0xA0);
    case TSystemColor::ButtonHighlight: return RgbColor(0xFF, 0xFF, 0xFF);
    }
    // Reached only by a value that is none of the enumerators above; it gives black.
    return 0;
}

// A default is one word: a non-zero high byte marks a fixed colour in the low
// 24 bits, otherwise the word is a system colour.
constexpr uint32_t kFixedDefault = 0x01000000u;
// The mark keeps small colour values apart from system colour numbers: red becomes 0x010000FF,
// while a bare 0x0000FF would be taken for system colour 255.
constexpr uint32_t Fixed(uint32_t rgb) { return kFixedDefault | rgb; }
constexpr uint32_t System(TSystemColor which) { return static_cast<uint32_t>(which); }

constexpr std::array<uint32_t, kSchemeElementCount> kElementDefaults = {
    System(TSystemColor::WindowText),   // Auto Text
    System(TSystemColor::WindowText),   // Special Symbol
    System(TSystemColor::Window),       // Page Background
    Fixed(0xFF0000),                    // Page Margin Border: blue
    System(TSystemColor::ButtonShadow), // Interpage Space
    System(TSystemColor::WindowText),   // Page Border and Shadow
    System(TSystemColor::ButtonFace),   // Ruler Background
    System(TSystemColor::ButtonShadow), // Ruler Left/Right Margin
    System(TSystemColor::Window),       // Ruler Core
    System(TSystemColor::WindowText),   // Ruler Text
    System(TSystemColor::WindowText),   // Ruler Tab Position
    System(TSystemColor::ButtonFace),   // Ruler Grayed Tab Position
    Fixed(0x0000FF),                    // Ruler New Tab Position: red
};

// The mark is masked off, so 0x01FF0000 gives the plain colour 0xFF0000. A system colour is looked
// up at each call, not remembered.
TColor ResolveDefault(uint32_t word) {
    if ((word >> 24) != 0) return static_cast<TColor>(word & 0xFFFFFF);
    return SystemColor(static_cast<TSystemColor>(word));
}

// The palette of print preview and printing: fixed colours for the page, the
// system's for the rulers.
constexpr std::array<TColor, kSchemeElementCount> kBuiltInDefaultPalette = {
    0x000000, 0x000000, 0xFFFFFF, 0xFF0000, 0x808080, 0x000000,
    kColorDefault, kColorDefault, kColorDefault, kColorDefault, kColorDefault, kColorDefault,
    kColorDefault,
};

constexpr std::array<const char*, kSchemeElementCount> kElementNames = {
    "Auto Text", "Special Symbol", "Page Background", "Page Margin Border", "Interpage Space",
    "Page Border and Shadow", "Ruler Background", "Ruler Left/Right Margin", "Ruler Core",
    "Ruler Text", "Ruler Tab Position", "Ruler Grayed Tab Position", "Ruler New Tab Position",
};

// Texts in the form LoadFromText reads. A group "00FFFF00" is blue FF, green FF, red 00, and
// FFFFFFFF is kColorDefault. A text may stop early: "Coconut Nature" has eight groups, so the last
// five elements take their defaults.
constexpr std::array<TBuiltInColorScheme, kBuiltInColorSchemeCount> kBuiltInSchemes = {{
    {"Standard", ""},
    {"Deep Blue", "00FFFF0000FFFFFF0080000000E0C1B800F1A99400FFFFFF00CA0E0400B8941600C4B65500FD1C5400"
                  "00FFFF00808080FFFFFFFF"},
    {"Mustard Mood", "00FF000000FFFF000099C6C8006262620000800000C0C0C000ABB72000BBE16A00D9D37300"
                     "0000FFFFFFFFFF0000FFFFFFFFFFFF"},
    {"Tomato Rhapsody", "00D6D66D00FFFFFF000404DB00FFFFFF000000800000FFFF0031B5CC003AB14D0097CC80"
                        "000112E2000000000000FFFF00FFFF00"},
    {"Cucumber Paradise", "00800000008000000094B8270000FFFF00EEC41C00808000007ABB4F006488700086DF6C"
                          "008000000000000000808080000000FF"},
    {"Titanic Silence", "008000000080000000C0C0C00040404000DDDFDB008080000097919100B3ACAC00CBC9C9"
                        "0068686800FF000000FFFFFF000000FF"},
    {"Lilac Mist", "FFFFFFFFFFFFFFFF00F1C5C60049370C00EB7A9E00CD3A6A00E3C99DFFFFFFFF00C5B127FFFFFFFF"
                   "FFFFFFFF00FFFF00"},
    {"Solvane Wind", "FFFFFFFFFFFFFFFF00E4DF0EFFFFFFFF0096833400FF000000DAC52C00B8AB34FFFFFFFFFFFFFFFF"
                     "FFFFFFFFFFFFFFFFFFFFFFFF"},
    {"Sleepwalker's Fantasy", "00FFFFFF0000FFFF0000000000E3FFE30080800000C9C9C900B0AE460000000000"
                              "8080800000FF0000FFFFFF0017D8E80000FF80"},
    {"Arctic Kiss", "0000000000FF000000FCF3E40026151100F1C29400CD917E00FD8E8800E7BE3400FFFFFF00FD1C54"
                    "0000000000C0C0C0FFFFFFFF"},
    {"Desert Soul", "00455EA5001313D700D1F8FC006800D000A4AA55FFFFFFFF00B7C0E100788CC700C9F3F5"},
    {"Shark Mouth", "00B12E79000000FF00D0CCB0000606FF00BFCCFDFFFFFFFF00D5ACB500FFFFFF007791F7FFFFFFFF"
                    "FFFFFFFFFFFFFFFF00FFFF00"},
    {"Green Dream", "000000000000000000E4FFD90080800000D2D1BDFFFFFFFF000BE005003AA63500FFFFFFFFFFFFFF"
                    "FFFFFFFFFFFFFFFF000000FF"},
    {"Coconut Nature", "00FFFF0000FFFFFF0040008000DCABDE007B8E8100FFFFFF00007DC80000B1EC"},
    {"Last Day of Pompeii", "FFFFFFFF000000CA00ADB0CD002D2D5E00B0D8FFFFFFFFFF000E25F300DBFFFF00B1B7FE"
                            "00C5254500000000"},
    {"Simply Pink", "003F459400FF000000EBD7FF003D67E700B4B4CD001C768C0033BBFD00007AF400FFFFFF00000000"
                    "00000000"},
    {"Plum Aroma", "00D9D9FF0000FF00009E6F0C0011F10500C5B57E007B063500FF9C3900D96C0000EAD2C800000000"
                   "00000000"},
}};

// The values have blue in the high byte, the reverse of the usual web notation: 0x003399 is red
// 99, green 33, blue 00. ColorName returns the first entry that matches, so a repeated value would
// never show its second name.
constexpr std::array<TNamedColor, kNamedColorCount> kNamedColors = {{
    {0x000000, "Black"},        {0x003399, "Brown"},           {0x003333, "Olive Green"},
    {0x003300, "Dark Green"},   {0x663300, "Dark Teal"},       {0x800000, "Dark Blue"},
    {0x993333, "Indigo"},       {0x333333, "Gray 80%"},        {0x000080, "Dark Red"},
    {0x0066FF, "Orange"},       {0x008080, "Dark Yellow"},     {0x008000, "Green"},
    {0x808000, "Teal"},         {0xFF0000, "Blue"},            {0x996666, "Blue-Gray"},
    {0x808080, "Gray 50%"},     {0x0000FF, "Red"},             {0x0099FF, "Light Orange"},
    {0x00CC99, "Lime"},         {0x669933, "Sea Green"},       {0xCCCC33, "Aqua"},
    {0xFF6633, "Light Blue"},   {0x800080, "Violet"},          {0x999999, "Gray 40%"},
    {0xFF00FF, "Pink"},         {0x00CCFF, "Gold"},            {0x00FFFF, "Yellow"},
    {0x00FF00, "Bright Green"}, {0xFFFF00, "Turquoise"},       {0xFFCC00, "Sky Blue"},
    {0x663399, "Plum"},         {0xC0C0C0, "Gray 25%"},        {0xCC99FF, "Rose"},
    {0x99CCFF, "Tan"},          {0x99FFFF, "Light Yellow"},    {0xCCFFCC, "Light Green"},
    {0xFFFFCC, "Light Turquoise"}, {0xFFCC99, "Pale Blue"},    {0xFF99CC, "Lavender"},
    {0xFFFFFF, "White"},
}};

// The value 0 to 15, or -1 for a character that is no hex digit.
int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// False when any of the eight characters is not a hex digit.
bool ParseColorWord(std::string_view digits, TColor& color) {
    // Unsigned, so that shifting digits into the top bit is well defined. Eight digits fill the
    // word exactly; with more, the first ones would be shifted out.
    uint32_t value = 0;
    for (char c : digits) {
        const int digit = HexDigitValue(c);
        if (digit < 0) return false;
        value = (value << 4) | static_cast<uint32_t>(digit);
    }
    // Written only once all digits have passed, so a refused group leaves the caller's variable
    // untouched. FFFFFFFF becomes -1, which is kColorDefault.
    color = static_cast<TColor>(value);
    return true;
}

} // namespace

TColor SystemColor(TSystemColor which) {
    return g_systemColorSource ? g_systemColorSource(which) : LightThemeColor(which);
}

void SetSystemColorSource(std::function<TColor(TSystemColor)> source) {
    g_systemColorSource = std::move(source);
}

// An index outside the table throws std::out_of_range, as in the other lookups here that use at().
const char* ColorSchemeElementName(int element) { return kElementNames.at(element); }

TColorScheme::TColorScheme() { Colors.fill(kColorDefault); }

void TColorScheme::Assign(const TColorScheme& scheme) { Colors = scheme.Colors; }

void TColorScheme::LoadFromText(std::string_view text) {
    // Clears what an earlier load left, since groups that are missing or refused below are simply
    // skipped.
    Colors.fill(kColorDefault);
    // Integer division drops an incomplete last group: 20 characters give two elements. The
    // minimum keeps a long text from writing past the array.
    const size_t count = std::min<size_t>(text.size() / 8, kSchemeElementCount);
    for (size_t i = 0; i < count; ++i) {
        // The text comes from settings anyone can edit: a group that is not
        // eight hex digits leaves its element at the default.
        TColor color;
        if (ParseColorWord(text.substr(i * 8, 8), color)) Colors[i] = color;
    }
}

TColor TColorScheme::GetColor(int element) const {
    // at() checks the index here, which also covers the unchecked access to kElementDefaults
    // below.
    const TColor color = Colors.at(element);
    if (color != kColorDefault) return color;
    return ResolveDefault(kElementDefaults[element]);
}

std::string ColorSchemeToText(const TColorScheme& scheme) {
    // Counts down past the defaults at the end only. A default between two set colours has to be
    // written as FFFFFFFF, because a group's position tells which element it belongs to.
    size_t count = kSchemeElementCount;
    while (count > 0 && scheme.Colors[count - 1] == kColorDefault) --count;
    std::string text;
    text.reserve(count * 8);
    for (size_t i = 0; i < count; ++i) {
        // Eight digits and the terminating zero.
        char digits[9];
        std::snprintf(digits, sizeof digits, "%08X", static_cast<uint32_t>(scheme.Colors[i]));
        text += digits;
    }
    return text;
}

const TBuiltInColorScheme& BuiltInColorScheme(int index) { return kBuiltInSchemes.at(index); }

const TNamedColor& NamedColor(int index) { return kNamedColors.at(index); }

const TSolidBrush& TPaletteColor::GetBrush() {
    // The brush is made from the colour at this moment; SetColor discards it, so the two cannot
    // disagree.
    if (!m_brush) m_brush = std::make_unique<TSolidBrush>(TSolidBrush{m_color});
    return *m_brush;
}

void TPaletteColor::SetColor(TColor color) {
    // Ends the life of the old brush even when the colour stays the same, so a reference from
    // GetBrush must not be kept across this call.
    m_brush.reset();
    m_color = color;
}

void TColorPalette::LoadScheme(const TColorScheme& scheme) {
    // GetColor has already replaced kColorDefault by a real colour, so the palette holds no link
    // back to the scheme or to the system colours.
    for (int i = 0; i < kSchemeElementCount; ++i) m_colors[i].SetColor(scheme.GetColor(i));
}

// m_customPalette is declared before m_currentPalette and is therefore initialised first, which
// makes the get() valid. The custom palette is all zeros, black, until ApplyOptionsScheme loads a
// scheme.
TColorManager::TColorManager()
    : m_customPalette(std::make_unique<TColorPalette>()), m_currentPalette(m_customPalette.get()) {}

TColorPalette& TColorManager::GetDefaultPalette() {
    if (!m_defaultPalette) {
        TColorScheme defaults;
        // The page elements get fixed colours from this table; the ruler elements are
        // kColorDefault there, and LoadScheme resolves them to the colours current at this call.
        defaults.Colors = kBuiltInDefaultPalette;
        m_defaultPalette = std::make_unique<TColorPalette>();
        m_defaultPalette->LoadScheme(defaults);
    }
    return *m_defaultPalette;
}

void TColorManager::ApplyOptionsScheme(const TColorScheme& optionsScheme) {
    // Reloaded in place: a current pointer to this palette stays good, though brushes taken from
    // it do not.
    m_customPalette->LoadScheme(optionsScheme);
    if (m_defaultPalette) {
        // Print preview may be showing the default palette right now: the
        // current palette must follow it to the new one, not dangle.
        const bool wasCurrent = UsesDefaultPalette();
        // UsesDefaultPalette compares against m_defaultPalette, so it had to be asked before this
        // reset; afterwards it would answer false and the current pointer would be left on the
        // freed palette.
        m_defaultPalette.reset();
        GetDefaultPalette();
        if (wasCurrent) m_currentPalette = m_defaultPalette.get();
    }
    // Comes last so that the new layout already finds both palettes up to date.
    if (g_relayoutAll) g_relayoutAll();
}

void TColorManager::UseCustomPalette() { m_currentPalette = m_customPalette.get(); }

// Goes through GetDefaultPalette because the palette may not exist yet.
void TColorManager::UseDefaultPalette() { m_currentPalette = &GetDefaultPalette(); }

// Compares the stored entries, not the resolved colours or the names: an element left at
// kColorDefault differs from one set outright to the colour that default gives.
bool TColorManager::SchemesEqual(const TColorScheme& scheme, const TColorScheme& other) {
    return scheme.Colors == other.Colors;
}

std::string TColorManager::ColorName(TColor color) {
    // Tested first because the automatic colour matches no entry of the table and its low three
    // bytes are zero, so it would come out as "RGB 0 0 0".
    if (color == kColorAuto) return "Auto";
    for (const TNamedColor& named : kNamedColors)
        if (named.Color == color) return named.Name;
    char text[32];
    // For example 0x123456 gives "RGB 86 52 18", red being the low byte 0x56.
    std::snprintf(text, sizeof text, "RGB %d %d %d", RedOf(color), GreenOf(color), BlueOf(color));
    return text;
}

TColorManager* ColorManager() { return g_colorManager.get(); }

// A second call replaces the manager and destroys the earlier one with its palettes, so pointers
// from ColorManager must not be kept across it.
void CreateColorManager() { g_colorManager = std::make_unique<TColorManager>(); }

void FreeColorManager() { g_colorManager.reset(); }

// An empty function turns the new layout off again, as ApplyOptionsScheme tests before calling.
void SetRelayoutAllDocuments(std::function<void()> relayout) { g_relayoutAll = std::move(relayout); }
