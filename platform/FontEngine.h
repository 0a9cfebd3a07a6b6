#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// The text engine: which installed face a font name stands for, the metrics,
// advance widths and kerning pairs of a font made at a pixel height, and the
// raw tables of its file. Everything is computed from the font's design units
// with our own integer rounding, so that layout does not depend on how a
// rasteriser rounds its pixel metrics. Only outline fonts in sfnt files
// (TrueType and OpenType) take part. User-interface thread only.
namespace platform {

// Character sets, numbered as the font records store them.
constexpr int32_t kCharsetAnsi = 0;
constexpr int32_t kCharsetDefault = 1;
constexpr int32_t kCharsetSymbol = 2;
constexpr int32_t kCharsetShiftJis = 128;
constexpr int32_t kCharsetHangul = 129;
constexpr int32_t kCharsetGb2312 = 134;
constexpr int32_t kCharsetChineseBig5 = 136;
constexpr int32_t kCharsetGreek = 161;
constexpr int32_t kCharsetTurkish = 162;
constexpr int32_t kCharsetVietnamese = 163;
constexpr int32_t kCharsetHebrew = 177;
constexpr int32_t kCharsetArabic = 178;
constexpr int32_t kCharsetBaltic = 186;
constexpr int32_t kCharsetRussian = 204;
constexpr int32_t kCharsetThai = 222;
constexpr int32_t kCharsetEastEurope = 238;
constexpr int32_t kCharsetOem = 255;

// The code page whose bytes a character set's 8-bit text is written in
// (42 for the symbol set); 0 for a set without one (default, OEM, unknown).
uint32_t CodePageOfCharset(int32_t charset);

// The pitch-and-family byte: pitch in the low bits, family in the high nibble.
constexpr uint8_t kFixedPitch = 1;
constexpr uint8_t kVariablePitch = 2;
constexpr uint8_t kFamilyDontCare = 0x00;
constexpr uint8_t kFamilyRoman = 0x10;
constexpr uint8_t kFamilySwiss = 0x20;
constexpr uint8_t kFamilyModern = 0x30;
constexpr uint8_t kFamilyScript = 0x40;
constexpr uint8_t kFamilyDecorative = 0x50;

// A table tag from its four letters: FontTableTag("OS/2").
constexpr uint32_t FontTableTag(const char (&name)[5]) {
    return (uint32_t(uint8_t(name[0])) << 24) | (uint32_t(uint8_t(name[1])) << 16) |
           (uint32_t(uint8_t(name[2])) << 8) | uint32_t(uint8_t(name[3]));
}

struct TFontFamilyInfo {
    std::string Name;              // UTF-8
    std::vector<int32_t> Charsets; // ascending; a symbol-encoded family has only kCharsetSymbol
    uint8_t PitchAndFamily = 0;
    bool Symbol = false;
    bool operator==(const TFontFamilyInfo&) const = default;
};

// The installed scalable families, sorted by name ignoring case. The list is
// kept until the font list changes (RefreshFontList).
const std::vector<TFontFamilyInfo>& FontFamilies();

// The whole of a font file, mapped once for the process and never unmapped:
// the text engine's faces and the drawing's raw fonts read the same pages,
// and the toolkit's font engines made over them may outlive every font. A
// file changed since is mapped again. Empty when the file cannot be mapped.
std::span<const uint8_t> MappedFontFile(const std::string& path);

enum class TFontMatch { SameFamily, Substitute };

// The face the system chose for a name and style.
struct TFaceInfo {
    std::string FamilyName; // what the system reports as the face it used
    std::string StyleName;
    std::string FilePath;
    int32_t FaceIndex = 0;  // within a font collection
    int32_t Weight = 400;
    bool Italic = false;
    bool Symbol = false;    // byte n of 8-bit text is the character U+F000 + n
    TFontMatch Match = TFontMatch::Substitute;
    // Bold or italic was asked of a family that has no such face: the glyphs
    // are emboldened (wider by an em / 24, as FreeType's emboldening makes
    // them) or slanted from the face chosen.
    bool SyntheticBold = false;
    bool SyntheticItalic = false;
};

// The face that a name (and weight, italic) resolves to. "Times New Roman",
// "Arial" and "Courier New" give their metric-compatible faces. Never fails
// while any scalable font is installed; throws EFontError when none is.
TFaceInfo ResolveFace(std::string_view name, int32_t weight, bool italic);
// Whether text in the named face is drawn from a symbol-encoded font ("Symbol"
// resolves to one even where no face of that name is installed); false when
// no font is installed.
bool ResolvesToSymbolFont(std::string_view name);

struct EFontError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A logical font.
struct TFontRequest {
    // Negative: the em height in pixels. Positive: the cell height (ascent plus
    // descent). 0: the default em of kDefaultEmHeight.
    int32_t Height = 0;
    // The average character width wanted (the font is stretched to it); 0 keeps
    // the face's own proportions.
    int32_t Width = 0;
    int32_t Weight = 400;
    bool Italic = false;
    int32_t Charset = kCharsetDefault;
    std::string FaceName; // UTF-8
    // The face the text was written in, when FaceName is one standing in for
    // a face the system lacks: a symbol face's characters are then drawn as
    // the Unicode characters its glyphs stand for.
    std::string WrittenFace;
};

constexpr int32_t kDefaultEmHeight = 12;
// Larger requests (damaged documents) are made at this em.
constexpr int32_t kMaxEmHeight = 16384;

struct TTextMetrics {
    int32_t Height = 0;
    int32_t Ascent = 0;
    int32_t Descent = 0;
    int32_t InternalLeading = 0;
    int32_t ExternalLeading = 0;
    int32_t AveCharWidth = 0;
    int32_t MaxCharWidth = 0;
    int32_t Weight = 0;
    uint8_t Italic = 0;
    char16_t FirstChar = 0;
    char16_t LastChar = 0;
    char16_t DefaultChar = 0;
    char16_t BreakChar = 0;
    uint8_t PitchAndFamily = 0;
    int32_t Charset = 0;
};

// First and second are 8-bit character codes of the code page asked for.
struct TKerningPair {
    uint16_t First = 0;
    uint16_t Second = 0;
    int32_t Amount = 0;
    bool operator==(const TKerningPair&) const = default;
};

using TWidthTable = std::array<int32_t, 256>;

// One step of a glyph outline: a move to, or a line or curve (quadratic or
// cubic, with its control points first) ending at, the last point.
struct TOutlineStep {
    enum class TKind : uint8_t { Move, Line, Quadratic, Cubic };
    TKind Kind = TKind::Move;
    std::array<double, 3> X{};
    std::array<double, 3> Y{};
};

// A font at one size. Made by MakeFont and shared; immutable to its users.
class TFont {
public:
    struct TImpl;
    explicit TFont(std::unique_ptr<TImpl> impl);
    ~TFont();
    TFont(const TFont&) = delete;
    TFont& operator=(const TFont&) = delete;

    const TFaceInfo& Face() const;
    // The face the system used (the family name), at most 31 bytes as a face field holds.
    std::string FaceName() const;
    int32_t EmHeight() const;
    // The horizontal em: differs from the height when a width was asked for.
    int32_t EmWidth() const;
    int32_t UnitsPerEm() const;
    const TTextMetrics& Metrics() const;

    // The glyph drawing uses for a character; 0 (the missing glyph) when the
    // font lacks it. Symbol fonts accept both c and U+F000 + c for c < 256.
    uint32_t GlyphIndex(char32_t c) const;
    // A glyph's outline as drawn at this size and width, emboldened and
    // slanted as the face's synthetic styles ask (FreeType's own emboldening
    // and oblique transform): pixels from the pen on the baseline, y down.
    std::vector<TOutlineStep> GlyphOutline(uint32_t glyph) const;
    // The font that draws a character: this one when its face has the
    // character, else one of the same size and style in an installed face that
    // has it (chosen once, preferring the language of the character set asked
    // for), else this one. Widths below are those of the font that draws.
    const TFont& FontFor(char32_t c) const;
    // The character drawn for c: c itself, except that text of a symbol face
    // that is not installed is drawn as the Unicode characters its glyphs
    // stand for (the font then has symbol stand-ins). Widths, glyphs and
    // FontFor take c and give what the drawn character has.
    char32_t DrawnChar(char32_t c) const;
    bool HasSymbolStandIns() const;
    int32_t CharWidth(char32_t c) const;
    // The widths of the 256 bytes of a code page; for a symbol font byte n is
    // U+F000 + n whatever the page. Computed once per page.
    const TWidthTable& ByteWidths(uint32_t codePage) const;
    TWidthTable CharWidths(const std::array<char16_t, 256>& chars) const;
    // The 16-bit characters 8-bit text stands for in this font.
    std::u16string CharsOfBytes(std::string_view bytes, uint32_t codePage) const;
    // One advance per UTF-16 unit; a surrogate pair puts its width on the
    // first unit and 0 on the second.
    void Advances(std::u16string_view text, std::vector<int32_t>& out) const;
    int32_t TextWidth(std::u16string_view text) const;

    // The kerning pairs between the printable 8-bit characters of a code page,
    // scaled to this size and ordered by first and then second character.
    // Measured with the font's own kerning once per face and page.
    const std::vector<TKerningPair>& KerningPairs(uint32_t codePage) const;

    // A table of the font by tag; tag 0 gives the whole file. Empty when absent.
    std::vector<uint8_t> FontData(uint32_t tag) const;
    // The face as a font file of its own: the whole file, or for a later face
    // of a collection its tables under a directory of their own. Empty when
    // the tables cannot be read.
    std::vector<uint8_t> FaceFileData() const;
    // A symbol face as a font file of its own whose only character map gives
    // each glyph of its symbol text (bytes 0x20 to 0xFF) as the Unicode
    // character the glyph stands for, U+F000 + byte where none is known:
    // text written with it reads back as those characters. Glyph indexes are
    // the face's own. Empty for a face that is not a symbol face.
    std::vector<uint8_t> SymbolFaceAsUnicodeFile() const;

private:
    std::unique_ptr<TImpl> m_impl;
};

using TFontRef = std::shared_ptr<const TFont>;

// The font for a request, cached by face file, size and style: asking again
// is a map lookup.
TFontRef MakeFont(const TFontRequest& request);

// Checks whether the installed fonts changed; when they did, the font list is
// reloaded, the caches are emptied (fonts already handed out stay usable) and
// true is returned.
bool RefreshFontList();

// The file that keeps, between starts, what the family list reads from each
// face, so that only new or changed faces are opened; empty (the default)
// keeps none. A new file has the list read again at its next use.
void SetFontListCacheFile(const std::string& file);

// Makes a font file available to this process only (a portable copy's own
// fonts), surviving reloads of the font list. False when the file is no font.
bool AddPrivateFontFile(const std::string& path);

} // namespace platform
