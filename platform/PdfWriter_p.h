#pragma once

// Private to platform/*.cpp: a PDF file written as it is drawn. Each page's
// content goes out compressed as the page ends; the fonts (subsets of the
// glyphs used, with the characters they stand for), pictures and the page
// tree are shared by all pages and written once, at the end.

#include "platform/FontEngine.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace platform::pdf {

// Appends a number as PDF writes it: an integer where the value is one,
// else at most `decimals` places without trailing zeros.
void AppendNumber(std::string& out, double value, int decimals = 3);
void AppendInt(std::string& out, int64_t value);

// For each glyph of a font file's format 4 character map (one segment per
// character, as a symbol face's Unicode copy has), the character.
std::map<uint32_t, char16_t> CharsOfGlyphs(const std::vector<uint8_t>& file);

// A face embedded in the file. Text names its glyphs by codes of two bytes,
// one for each glyph and character drawn with it, so that a glyph that
// several characters share reads back as each of them. A glyph's first
// code is its index where that is free (the same words in the faces of a
// family then compress alike); the others count down from the top.
struct TEmbeddedFace {
    std::vector<uint8_t> File; // the face as a font file of its own
    std::map<uint16_t, std::pair<uint32_t, char32_t>> Codes; // code -> glyph, character
    std::map<std::pair<uint32_t, char32_t>, uint16_t> CodeOf;
    std::vector<bool> Taken = std::vector<bool>(0x10000);
    uint32_t NextSpare = 0xFFFF;
    std::map<uint32_t, char32_t> SymbolChars; // a symbol face's glyphs as Unicode
    std::map<uint32_t, uint32_t> NewGlyphs;   // in the subset, when it numbers them anew
    bool Symbol = false;
    int32_t UnitsPerEm = 1000;
    int32_t Weight = 400;
    bool Italic = false;
    std::string Name;
};

// A character as a font resource draws it.
struct TGlyphUse {
    uint16_t Code = 0;
    bool Known = false;
    double Width = 0; // in 1/1000 of the resource's scale, as written
};

// One face at one size: a font resource of its own, whose widths are the
// advances the layout gives its glyphs, so that text needs no positions
// between the glyphs it places as the font would.
struct TFontResource {
    int32_t Number = 0; // written as /F<Number>
    TEmbeddedFace* Face = nullptr;
    double Scale = 1;   // device pixels per text space unit across
    std::map<uint32_t, double> Widths; // glyph -> width, as written
    std::array<TGlyphUse, 256> Latin;  // the characters below 256, looked up without hashing
    std::unordered_map<char32_t, TGlyphUse> Others;
};

enum class TBlend : uint8_t { Normal, Multiply, Screen, Difference };

class TPdfWriter {
public:
    TPdfWriter() = default;
    ~TPdfWriter();
    TPdfWriter(const TPdfWriter&) = delete;
    TPdfWriter& operator=(const TPdfWriter&) = delete;

    // The title (UTF-8) goes into the file's information with the time of writing.
    bool Open(const std::string& fileName, const std::string& title = {});
    // A page of the size in points; its content is appended to Content().
    void BeginPage(double widthPoints, double heightPoints);
    std::string& Content() { return m_content; }
    void EndPage();
    // Writes the shared resources, the page tree and the trailer, and closes
    // the file. False when anything could not be written.
    bool Finish();

    // The font resource of the font's face at its size and width.
    TFontResource& FontOf(const TFont& font);
    // The code and width of a character drawn with the resource, made at its
    // first use; `font` is the font the resource stands for.
    const TGlyphUse& UseChar(TFontResource& resource, const TFont& font, char32_t c) {
        TGlyphUse& use = c < resource.Latin.size() ? resource.Latin[c] : resource.Others[c];
        if (!use.Known)
            FirstUse(resource, font, c, use);
        return use;
    }

    // The picture resource (/Im<n>) for RGB pixels, three bytes each, rows
    // top to bottom; the same pixels give the same resource.
    int32_t ImageOf(std::string rgb, int32_t width, int32_t height);
    // The graphics state resource (/GS<n>) of a blend mode.
    int32_t BlendStateOf(TBlend blend);

private:
    void FirstUse(TFontResource& resource, const TFont& font, char32_t c, TGlyphUse& use);
    int32_t NewObject();
    void StartObject(int32_t number);
    void WriteStream(int32_t number, std::string_view dictionary, std::string_view data, bool compress);
    // A stream whose bytes are already in the form its dictionary's filter says.
    void WritePackedStream(int32_t number, std::string_view dictionary, std::string_view body);
    void Write(std::string_view bytes);
    void WriteFonts(std::string& resources);
    // Writes the face's subset; true when its outlines are CFF. `encoding`
    // is the map from codes to the subset's glyphs.
    bool WriteFace(TEmbeddedFace& face, int32_t& descriptor, int32_t& toUnicode, int32_t& encoding);

    std::FILE* m_file = nullptr;
    std::string m_title;
    bool m_ok = false;
    uint64_t m_offset = 0;
    std::vector<uint64_t> m_offsets; // by object number - 1; 0 while unwritten
    int32_t m_pagesObject = 0;
    int32_t m_resourcesObject = 0;
    std::vector<int32_t> m_pages;
    std::string m_content;
    double m_pageWidth = 0, m_pageHeight = 0;

    std::map<std::pair<std::string, int32_t>, std::unique_ptr<TEmbeddedFace>> m_faces;
    std::map<std::tuple<std::string, int32_t, int32_t, int32_t>, std::unique_ptr<TFontResource>> m_fonts;
    std::vector<TFontResource*> m_fontOrder;
    struct TImageKey {
        size_t Hash;
        int32_t Width, Height;
        auto operator<=>(const TImageKey&) const = default;
    };
    std::map<TImageKey, std::pair<int32_t, int32_t>> m_images; // -> (resource number, object)
    std::map<TBlend, int32_t> m_blends;
};

} // namespace platform::pdf
