/*
 * Turns pictures and symbol characters into image bytes that an e-book can carry. The two PNG
 * converters work on bytes in memory and answer a decoding error with a fallback result, while
 * SymbolGlyphImage draws a glyph, writes it below Ops/images and enters it in the manifest. The
 * pass holds the glyph list and the image counter, so a glyph drawn earlier is reused by name.
 */
#include "formats/ebook/EbookPass.h"

#include "foundation/base/Errors.h"
#include "foundation/pictures/ColorReduction.h"
#include "foundation/pictures/Graphics.h"
#include "foundation/pictures/Jpeg.h"
#include "foundation/pictures/Png.h"
#include "foundation/system/Files.h"

const char* EbookEntity(char16_t c) { return HtmlReservedEntity(c); }

std::string EbookColorText(int32_t color) { return ColorToHtml(static_cast<uint32_t>(color)); }

// Input that is not a 4-bit PNG, or that fails to decode, comes back unchanged.
std::vector<uint8_t> RepackFourBitPng(const std::vector<uint8_t>& png) {
    // IHDR: width, height, then the bit depth at byte 24.
    if (png.size() < 26 || png[0] != 0x89 || png[24] != 4)
        return png;
    try {
        TPNGImage picture;
        TByteReader reader(png);
        picture.LoadFromStream(reader);
        picture.SetPixelFormat(TPixelFormat::pf24bit);
        // Small palettes are padded to 8 bits: some readers show no 4-bit PNG.
        const bool wasForced = ForceEightBitPalette();
        SetForceEightBitPalette(true);
        ReduceBitmapToExactPalette(picture);
        SetForceEightBitPalette(wasForced);
        std::vector<uint8_t> bytes;
        picture.SaveToStream(bytes);
        return bytes;
    } catch (const EAbort&) {
        return png;
    } catch (const EFormatError&) {
        return png;
    }
}

// An empty result means the PNG could not be decoded.
std::vector<uint8_t> PngBytesToJpeg(const std::vector<uint8_t>& png) {
    try {
        TPNGImage picture;
        TByteReader reader(png);
        picture.LoadFromStream(reader);
        TJpegImage jpeg;
        static_cast<TBitmap&>(jpeg) = static_cast<const TBitmap&>(picture);
        jpeg.SetPixelFormat(TPixelFormat::pf24bit);
        std::vector<uint8_t> bytes;
        jpeg.SaveToStream(bytes);
        return bytes;
    } catch (const EAbort&) {
        return {};
    } catch (const EFormatError&) {
        return {};
    }
}

std::string SymbolGlyphImage(TEbookPass& pass, const TCharFormat& format, uint32_t key) {
    const TCharFormat reduced = SymbolGlyphFormat(format);
    if (const TSymbolGlyph* glyph = FindSymbolGlyph(pass.Glyphs, reduced, key))
        return glyph->FileName;
    const std::vector<uint8_t> png = DrawSymbolGlyphPng(reduced, key);
    // Nothing drawn means no file, no image number used and no manifest entry; the empty name
    // reports it.
    if (png.empty())
        return {};
    const std::string name = "img" + std::to_string(++pass.ImageCounter) + ".png";
    TXML& item = pass.Manifest->AddChild("item");
    // The id is the file name without its four-character ending: img7.png gets the id img7.
    item.AddAttribute("id", name.substr(0, name.size() - 4));
    item.AddAttribute("href", "images/" + name);
    item.AddAttribute("media-type", "image/png");
    CreateFolderTree(pass.Folder + "Ops/images");
    if (!SaveStringToFile(pass.Folder + "Ops/images/" + name, std::string(png.begin(), png.end())))
        throw EFileError("Error writing file \"" + name + "\".", name, true);
    // Recorded only after the file is written, so a failed write leaves no entry for a later
    // lookup.
    pass.Glyphs.push_back({reduced, key, name});
    return name;
}
