#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

// A colour value: red in the low byte, green in the second, blue in the third.
// The high byte marks the special values below.
using TColor = int32_t;

// The automatic colour of documents (font and underline colour), also "no
// highlight".
constexpr TColor kColorAuto = static_cast<TColor>(0xFF000000u);
// Any highlight at all; occurs only in search patterns.
constexpr TColor kColorAnyHighlight = static_cast<TColor>(0xFE000000u);
// In a colour scheme: the element takes its default.
constexpr TColor kColorDefault = -1;

constexpr TColor RgbColor(uint8_t red, uint8_t green, uint8_t blue) {
    return static_cast<TColor>(red | (green << 8) | (blue << 16));
}
constexpr uint8_t RedOf(TColor color) { return static_cast<uint8_t>(color & 0xFF); }
constexpr uint8_t GreenOf(TColor color) { return static_cast<uint8_t>((color >> 8) & 0xFF); }
constexpr uint8_t BlueOf(TColor color) { return static_cast<uint8_t>((color >> 16) & 0xFF); }
// The colour as an opaque pixel of a 32-bit picture (0xAARRGGBB).
constexpr uint32_t OpaqueArgb(TColor color) {
    return 0xFF000000u | uint32_t(RedOf(color)) << 16 | uint32_t(GreenOf(color)) << 8 | BlueOf(color);
}

// System colours the editor's defaults follow.
enum class TSystemColor : int32_t {
    Window = 5,
    WindowText = 8,
    ButtonFace = 15,
    ButtonShadow = 16,
    ButtonHighlight = 20,
};

// The current value of a system colour. Until the desktop's own colours are
// installed, the usual light theme answers: black text on white, buttons
// 0xF0F0F0 with shadow 0xA0A0A0 and a white highlight. An empty function
// restores those.
TColor SystemColor(TSystemColor which);
void SetSystemColorSource(std::function<TColor(TSystemColor)> source);

// The elements of a colour scheme, in the order the options dialog lists them.
enum TSchemeElement : int {
    kSchemeAutoText,
    kSchemeSpecialSymbol,
    kSchemePageBackground,
    kSchemePageMarginBorder,
    kSchemeInterpageSpace,
    kSchemePageBorderAndShadow,
    kSchemeRulerBackground,
    kSchemeRulerMargin,
    kSchemeRulerCore,
    kSchemeRulerText,
    kSchemeRulerTabPosition,
    kSchemeRulerGrayedTabPosition,
    kSchemeRulerNewTabPosition,
};
constexpr int kSchemeElementCount = 13;

// "Auto Text", "Special Symbol", ... as the options dialog shows them.
const char* ColorSchemeElementName(int element);

// A named set of colours for the editor's own surfaces; kColorDefault leaves
// an element at its default.
class TColorScheme {
public:
    TColorScheme();

    // The colours only; the name stays.
    void Assign(const TColorScheme& scheme);

    // Eight hex digits per element from element 0 on, most significant first,
    // either case; a trailing part shorter than eight digits and anything past
    // the last element are ignored. Elements not given take their defaults.
    void LoadFromText(std::string_view text);

    // The element's colour, or when it is kColorDefault the element's default
    // resolved now (a fixed colour, or the system colour's current value).
    TColor GetColor(int element) const;

    std::string Name;
    std::array<TColor, kSchemeElementCount> Colors;
};

// The text form: upper-case hex, eight digits per element, trailing default
// elements left out; a scheme of defaults only is the empty text.
std::string ColorSchemeToText(const TColorScheme& scheme);

// The schemes the options dialog offers before the user's own.
struct TBuiltInColorScheme {
    const char* Name;
    const char* Text;
};
constexpr int kBuiltInColorSchemeCount = 17;
const TBuiltInColorScheme& BuiltInColorScheme(int index);

// The colours the colour boxes of dialogs and toolbars list, in their order.
struct TNamedColor {
    TColor Color;
    const char* Name;
};
constexpr int kNamedColorCount = 40;
const TNamedColor& NamedColor(int index);

// A solid fill of one colour; the drawing code fills with it.
struct TSolidBrush {
    TColor Color;
};

// One colour of a palette with its brush, made on first request.
class TPaletteColor {
public:
    TColor Color() const { return m_color; }
    // A reference stays good until the colour changes or the palette goes.
    const TSolidBrush& GetBrush();
    // Drops the brush; the next request makes one of the new colour.
    void SetColor(TColor color);
    bool HasBrush() const { return m_brush != nullptr; }

private:
    TColor m_color = 0;
    std::unique_ptr<TSolidBrush> m_brush;
};

// The colours of the scheme's elements, ready for painting.
class TColorPalette {
public:
    TColorPalette() = default;
    TColorPalette(const TColorPalette&) = delete;
    TColorPalette& operator=(const TColorPalette&) = delete;

    void LoadScheme(const TColorScheme& scheme);
    TPaletteColor& Item(int element) { return m_colors[element]; }
    TColor Color(int element) const { return m_colors[element].Color(); }
    const TSolidBrush& Brush(int element) { return m_colors[element].GetBrush(); }

private:
    std::array<TPaletteColor, kSchemeElementCount> m_colors;
};

// Owns the palette of the user's scheme and the fixed palette of built-in
// defaults that print preview and printing use; painters take the current one.
class TColorManager {
public:
    TColorManager();
    TColorManager(const TColorManager&) = delete;
    TColorManager& operator=(const TColorManager&) = delete;

    // Made on first use from the built-in defaults.
    TColorPalette& GetDefaultPalette();
    TColorPalette& CustomPalette() { return *m_customPalette; }
    TColorPalette& CurrentPalette() { return *m_currentPalette; }
    bool UsesDefaultPalette() const { return m_currentPalette == m_defaultPalette.get(); }

    // Takes the options' scheme into the user's palette and remakes the
    // default palette when it exists (its system colours may have changed),
    // then has every document window laid out again. Called at start-up, when
    // the options change and when the system colours change.
    void ApplyOptionsScheme(const TColorScheme& optionsScheme);

    void UseCustomPalette();
    void UseDefaultPalette();

    static bool SchemesEqual(const TColorScheme& scheme, const TColorScheme& other);

    // "Auto" for the automatic colour, the name of a named colour of exactly
    // this value, else "RGB r g b" in decimal.
    static std::string ColorName(TColor color);

private:
    std::unique_ptr<TColorPalette> m_defaultPalette;
    std::unique_ptr<TColorPalette> m_customPalette;
    TColorPalette* m_currentPalette = nullptr;
};

// The program's one colour manager: the start-up of shared services creates it
// and shutdown frees it; null outside that time.
TColorManager* ColorManager();
void CreateColorManager();
void FreeColorManager();

// Lays out every document window again after the palette changed. The
// document registry installs it; until then nothing needs doing.
void SetRelayoutAllDocuments(std::function<void()> relayout);
