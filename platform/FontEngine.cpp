#include "platform/FontEngine.h"

#include "platform/CodePage.h"
#include "platform/FaceTraitsCache.h"
#include "platform/SymbolCharMaps.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H
#include FT_OUTLINE_H
#include FT_SYNTHESIS_H
#include <hb-ot.h>
#include <hb.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <system_error>
#include <thread>
#include <tuple>
#include <unordered_set>
#include <utility>

namespace platform {
namespace {

// Design units to pixels, rounded to nearest with halves away from zero so
// that a negative kerning amount rounds like its positive twin.
int32_t ScaleUnits(int64_t value, int64_t em, int64_t unitsPerEm) {
    // Without a usable unit scale the result is 0, which also keeps the divisions below from
    // dividing by zero.
    if (unitsPerEm <= 0)
        return 0;
    // The product is formed in 64 bits because callers pass more than plain font units: OwnWidth
    // hands in a sum already multiplied by 24 and the em size.
    const int64_t n = value * em;
    const int64_t half = unitsPerEm / 2;
    // Integer division truncates toward zero, so the negative case is computed on the positive
    // twin and negated. With value -150, em 16 and 1000 units, n is -2400 and (2400 + 500) / 1000
    // = 2 gives -2, just as +150 gives 2.
    return static_cast<int32_t>(n >= 0 ? (n + half) / unitsPerEm : -((-n + half) / unitsPerEm));
}

// Folds ASCII letters only and leaves the other bytes of UTF-8 text alone, so the result does not
// depend on the locale. Cache keys and the order of the family list are built on it; names that
// differ in the case of an accented letter stay different.
std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Comparing the sizes first avoids two string copies for most names; folding ASCII never changes
// the length.
bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && Lower(a) == Lower(b);
}

// One FreeType library serves the whole process and is not released. If the start fails, the
// exception leaves the static uninitialised, so the next call tries again.
FT_Library Library() {
    static FT_Library library = [] {
        FT_Library made = nullptr;
        if (FT_Init_FreeType(&made) != 0)
            throw EFontError("The font rasteriser cannot start.");
        return made;
    }();
    return library;
}

// ---- Face traits: character sets, pitch and family ----

struct TCharsetBit {
    int Bit; // in ulCodePageRange1
    int32_t Charset;
};

// In the order the code-page bits list them; a family's first set is its own.
constexpr TCharsetBit kCharsetBits[] = {
    {0, kCharsetAnsi},      {1, kCharsetEastEurope}, {2, kCharsetRussian},   {3, kCharsetGreek},
    {4, kCharsetTurkish},   {5, kCharsetHebrew},     {6, kCharsetArabic},    {7, kCharsetBaltic},
    {8, kCharsetVietnamese}, {16, kCharsetThai},     {17, kCharsetShiftJis}, {18, kCharsetGb2312},
    {19, kCharsetHangul},   {20, kCharsetChineseBig5}, {31, kCharsetSymbol}};

// Characters that a font covering a set must have, for fonts without code-page bits.
struct TCoverageProbe {
    int32_t Charset;
    char32_t Chars[3];
};

// A row counts only when the face has all three of its characters. U+4E2D stands in both the
// GB2312 and the Big5 row, and the other two characters tell those sets apart. ReadTraits walks
// the rows in this order, so the first row covered becomes the face's own character set.
constexpr TCoverageProbe kCoverageProbes[] = {
    {kCharsetAnsi, {U'A', U'\u00E9', U'\u00DF'}},        {kCharsetEastEurope, {U'\u0150', U'\u0159', U'\u0142'}},
    {kCharsetRussian, {U'\u0416', U'\u044F', U'\u0451'}}, {kCharsetGreek, {U'\u03A9', U'\u03B1', U'\u0386'}},
    {kCharsetTurkish, {U'\u011E', U'\u0130', U'\u015F'}}, {kCharsetHebrew, {U'\u05D0', U'\u05EA', U'\u05B0'}},
    {kCharsetArabic, {U'\u0627', U'\u0644', U'\u067E'}},  {kCharsetBaltic, {U'\u0136', U'\u0173', U'\u0101'}},
    {kCharsetVietnamese, {U'\u01A0', U'\u01B0', U'\u20AB'}}, {kCharsetThai, {U'\u0E01', U'\u0E3F', U'\u0E50'}},
    {kCharsetShiftJis, {U'\u3042', U'\u30A2', U'\u65E5'}}, {kCharsetGb2312, {U'\u4E2D', U'\u4EEC', U'\u8FD9'}},
    {kCharsetHangul, {U'\uAC00', U'\uD55C', U'\u3131'}},  {kCharsetChineseBig5, {U'\u4E2D', U'\u5011', U'\u9019'}}};

// What is learned once per face and decides how its characters are looked up. Symbol is wider than
// Cmap30: it is also set for a face without a (3,0) map that shows the Symbol layout by its glyph
// names. ReadTraits leaves Charsets with at least one entry, and MakeFontOfFace relies on that
// when it takes the front one.
struct TFaceTraits {
    bool Cmap30 = false;
    bool Symbol = false;
    std::vector<int32_t> Charsets;
    uint8_t PitchAndFamily = 0;
};

// Chooses the character map lookups go through: a symbol map (3,0) when the
// font has one, else Unicode.
bool SelectCharmap(FT_Face face) {
    // The map chosen here stays active on the FT_Face, so every later FT_Get_Char_Index on that
    // face goes through it.
    for (int i = 0; i < face->num_charmaps; ++i) {
        FT_CharMap map = face->charmaps[i];
        if (map->platform_id == 3 && map->encoding_id == 0) {
            FT_Set_Charmap(face, map);
            return true;
        }
    }
    FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    return false;
}

// A font in the Symbol encoding with a Unicode map still puts alpha at "a".
bool HasSymbolLayout(FT_Face face) {
    // Without glyph names there is nothing to recognise the layout by, and the face counts as an
    // ordinary one.
    if (!FT_HAS_GLYPH_NAMES(face))
        return false;
    // The lookup uses whatever map is active, so SelectCharmap must have run before.
    const FT_UInt glyph = FT_Get_Char_Index(face, 'a');
    // FreeType cuts a longer name to the buffer; a cut name still has 15 characters and cannot
    // equal "alpha".
    char name[16] = {};
    if (glyph == 0 || FT_Get_Glyph_Name(face, glyph, name, sizeof name) != 0)
        return false;
    return std::strcmp(name, "alpha") == 0;
}

// Works on a face that was just opened and changes it by choosing its character map. Both OpenFace
// and ReadListedTraits use it, so the family list and the open fonts agree on a face's character
// sets and pitch.
TFaceTraits ReadTraits(FT_Face face) {
    TFaceTraits traits;
    // This has to come first: the Symbol test and the coverage probes below look characters up
    // through the map it selects.
    traits.Cmap30 = SelectCharmap(face);
    traits.Symbol = traits.Cmap30 || HasSymbolLayout(face);
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    // FreeType sets the version to 0xFFFF for a face that has no OS/2 table, so a non-null pointer
    // alone is not enough.
    const bool hasOs2 = os2 != nullptr && os2->version != 0xFFFF;
    if (traits.Symbol) {
        traits.Charsets = {kCharsetSymbol};
    } else {
        // The code-page bits exist from OS/2 version 1 on; for version 0 the list stays empty and
        // the probes below fill it.
        if (hasOs2 && os2->version >= 1)
            for (const TCharsetBit& bit : kCharsetBits)
                if (os2->ulCodePageRange1 & (FT_ULong(1) << bit.Bit))
                    traits.Charsets.push_back(bit.Charset);
        // A face that claims only the symbol bit but did not test as a symbol face is asked for
        // its real coverage as well.
        const bool onlySymbolBit = traits.Charsets.size() == 1 && traits.Charsets[0] == kCharsetSymbol;
        if (traits.Charsets.empty() || onlySymbolBit) {
            // Probed sets go in before a lone symbol entry and otherwise at the end. Starting from
            // {Symbol}, a face that covers ANSI and Greek becomes {ANSI, Symbol} and then {ANSI,
            // Greek, Symbol}, so its first set is a text set.
            for (const TCoverageProbe& probe : kCoverageProbes)
                if (std::all_of(std::begin(probe.Chars), std::end(probe.Chars),
                                [&](char32_t c) { return FT_Get_Char_Index(face, c) != 0; }))
                    traits.Charsets.insert(traits.Charsets.end() - (onlySymbolBit ? 1 : 0), probe.Charset);
        }
        // Keeps the list from ever being empty, which the code that takes its first entry needs.
        if (traits.Charsets.empty())
            traits.Charsets = {kCharsetAnsi};
    }

    const auto* post = static_cast<const TT_Postscript*>(FT_Get_Sfnt_Table(face, FT_SFNT_POST));
    // Either source is enough to call the face fixed: FreeType's own flag or the mark in the
    // 'post' table.
    const bool fixed = FT_IS_FIXED_WIDTH(face) || (post != nullptr && post->isFixedPitch != 0);
    uint8_t family = kFamilyDontCare;
    if (traits.Symbol)
        family = kFamilyDecorative;
    else if (fixed)
        family = kFamilyModern;
    else if (hasOs2) {
        // The high byte is the class and the low byte a subclass that is ignored here: 0x0805
        // gives 8, the Swiss family. Classes not listed leave the family at "don't care".
        switch (os2->sFamilyClass >> 8) {
        case 1: case 2: case 3: case 4: case 5: case 7: family = kFamilyRoman; break;
        case 8: family = kFamilySwiss; break;
        case 10: family = kFamilyScript; break;
        case 9: case 12: family = kFamilyDecorative; break;
        default: break;
        }
    }
    // Pitch sits in the low bits and family in the high four, which is how FindCoveringFace takes
    // the value apart again with the masks 3 and 0xF0.
    traits.PitchAndFamily = static_cast<uint8_t>((fixed ? kFixedPitch : kVariablePitch) | family);
    return traits;
}

// ---- Open faces ----

struct TDesignPair {
    // The two characters as bytes of the code page the pair was measured for; the same bytes mean
    // other characters under another page.
    uint8_t First, Second;
    int32_t Amount;
};

// One face of a font file, open for as long as any font made from it lives.
struct TFaceData {
    // Owned by this object and closed in its destructor. Its size setting is shared by all fonts
    // of the face, so GlyphOutline sets the size again before each load.
    FT_Face Face = nullptr;
    std::string Path;
    int32_t Index = 0;
    TFaceTraits Traits;
    int32_t UnitsPerEm = 2048;
    // Both are distances from the baseline, so the descent is normally positive, while
    // HheaDescender keeps the sign of its table and is normally negative below the baseline.
    int32_t WinAscent = 0, WinDescent = 0;
    int32_t HheaAscender = 0, HheaDescender = 0, HheaLineGap = 0, AdvanceMax = 0;
    int32_t AvgCharWidth = 0;
    int32_t WeightClass = 400;
    bool Italic = false;
    char16_t FirstChar = 0, LastChar = 0, DefaultChar = 0, BreakChar = 32;
    std::vector<uint16_t> Advances; // by glyph, design units
    // Kept here in design units, so that fonts of different sizes share one measurement;
    // TFont::KerningPairs scales a copy for each font.
    std::map<uint32_t, std::vector<TDesignPair>> Kerning; // by code page
    // Made by ShaperOf on first use; stays null for faces whose kerning nobody asks for.
    hb_font_t* Shaper = nullptr;

    TFaceData() = default;
    // A copy would release the face and the shaper twice, and the shaper's lookup holds a pointer
    // to this very object, so it must not move either.
    TFaceData(const TFaceData&) = delete;
    TFaceData& operator=(const TFaceData&) = delete;
    // The shaper goes first because its glyph lookup reads Face.
    ~TFaceData() {
        if (Shaper != nullptr)
            hb_font_destroy(Shaper);
        if (Face != nullptr)
            FT_Done_Face(Face);
    }

    // Gives 0, the missing glyph, when the face has no glyph for the character. Symbol faces are
    // tried in both spellings of a character: with a (3,0) map, 0x61 that is not found is looked
    // up as U+F061; without one, U+F061 is looked up as 0x61.
    uint32_t Glyph(char32_t c) const {
        uint32_t glyph = FT_Get_Char_Index(Face, c);
        if (glyph != 0 || !Traits.Symbol)
            return glyph;
        // Symbol text comes both as bytes and as U+F000 + byte.
        if (Traits.Cmap30 && c < 0x100)
            return FT_Get_Char_Index(Face, 0xF000 + c);
        // The reverse direction, for a face in the Symbol layout whose glyphs are reached by plain
        // codes.
        if (!Traits.Cmap30 && c >= 0xF000 && c <= 0xF0FF)
            return FT_Get_Char_Index(Face, c - 0xF000);
        return 0;
    }

    // In design units. A glyph number past the end takes the last glyph's advance, and an empty
    // table gives 0, so any number may be passed.
    int32_t Advance(uint32_t glyph) const {
        if (Advances.empty())
            return 0;
        return Advances[std::min<size_t>(glyph, Advances.size() - 1)];
    }
};

// Reads past the end give 0 instead of touching memory, so callers need no length check for a
// short table.
uint16_t ReadBigEndian16(const std::vector<uint8_t>& bytes, size_t offset) {
    if (offset + 2 > bytes.size())
        return 0;
    return static_cast<uint16_t>((bytes[offset] << 8) | bytes[offset + 1]);
}

// Gives an empty vector both for a table the face lacks and for one that cannot be read. Tag 0
// asks FreeType for the whole font file, which FaceFileData uses.
std::vector<uint8_t> LoadTable(FT_Face face, uint32_t tag) {
    FT_ULong length = 0;
    // With no buffer the call only reports the length; the second call below fetches the bytes.
    if (FT_Load_Sfnt_Table(face, tag, 0, nullptr, &length) != 0 || length == 0)
        return {};
    std::vector<uint8_t> bytes(length);
    if (FT_Load_Sfnt_Table(face, tag, 0, bytes.data(), &length) != 0)
        return {};
    return bytes;
}

// Writes into space that must exist already, and keeps only the low 16 bits of the value.
void PutBigEndian16(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    out[at] = static_cast<uint8_t>(v >> 8);
    out[at + 1] = static_cast<uint8_t>(v);
}

void PutBigEndian32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    PutBigEndian16(out, at, v >> 16);
    PutBigEndian16(out, at + 2, v & 0xFFFF);
}

// One face's tables laid out as a font file of its own, the way an sfnt
// directory orders them: by tag, each on a four-byte boundary. A table given
// in `replaced` takes the place of the face's own of that tag.
std::vector<uint8_t> StandaloneFace(FT_Face face, const std::map<uint32_t, std::vector<uint8_t>>& replaced = {}) {
    FT_ULong count = 0;
    // Called without a tag, FreeType reports the number of tables. The directory stores that
    // number in 16 bits, hence the upper limit.
    if (FT_Sfnt_Table_Info(face, 0, nullptr, &count) != 0 || count == 0 || count > 0xFFFF)
        return {};
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> tables;
    for (FT_UInt i = 0; i < count; ++i) {
        FT_ULong tag = 0;
        FT_ULong length = 0;
        if (FT_Sfnt_Table_Info(face, i, &tag, &length) != 0)
            return {};
        // Replacements are found through the face's own directory, so only tags the face already
        // has are written.
        const auto replacement = replaced.find(static_cast<uint32_t>(tag));
        std::vector<uint8_t> bytes =
            replacement != replaced.end() ? replacement->second : LoadTable(face, static_cast<uint32_t>(tag));
        // A table that has a length but yields no bytes makes the whole result empty, rather than
        // a file that lacks one of its tables.
        if (bytes.empty() && length != 0)
            return {};
        tables.emplace_back(static_cast<uint32_t>(tag), std::move(bytes));
    }
    std::sort(tables.begin(), tables.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // The file's signature depends on the outlines: 'OTTO' for a 'CFF ' table and 0x00010000
    // otherwise.
    const bool cff = std::any_of(tables.begin(), tables.end(), [](const auto& t) { return t.first == TTAG_CFF; });
    const size_t n = tables.size();
    // The header stores the largest power of two not above the table count, for binary search.
    // With 10 tables the power is 8 and log2 is 3, so the three fields become 128, 3 and 160 - 128
    // = 32.
    uint32_t power = 1;
    uint32_t log2 = 0;
    while (power * 2 <= n) {
        power *= 2;
        ++log2;
    }
    // Room for the 12-byte header and one 16-byte entry per table comes first; the entries are
    // filled in below, once each table's offset is known.
    std::vector<uint8_t> out(12 + 16 * n, 0);
    PutBigEndian32(out, 0, cff ? TTAG_OTTO : 0x00010000u);
    PutBigEndian16(out, 4, static_cast<uint32_t>(n));
    PutBigEndian16(out, 6, power * 16);
    PutBigEndian16(out, 8, log2);
    PutBigEndian16(out, 10, static_cast<uint32_t>(n * 16 - power * 16));
    for (size_t i = 0; i < n; ++i) {
        const std::vector<uint8_t>& bytes = tables[i].second;
        const size_t offset = out.size();
        out.insert(out.end(), bytes.begin(), bytes.end());
        // Rounds the end up to a multiple of four with zero bytes: a size of 13 becomes (13 + 3) &
        // ~3 = 16.
        out.resize((out.size() + 3) & ~size_t(3), 0);
        // The checksum adds the table as big-endian 32-bit words and wraps on overflow. It runs
        // over the padding too, so the last word is always complete.
        uint32_t sum = 0;
        for (size_t at = offset; at < out.size(); at += 4)
            sum += (uint32_t(out[at]) << 24) | (uint32_t(out[at + 1]) << 16) | (uint32_t(out[at + 2]) << 8) | out[at + 3];
        const size_t entry = 12 + 16 * i;
        PutBigEndian32(out, entry, tables[i].first);
        PutBigEndian32(out, entry + 4, sum);
        PutBigEndian32(out, entry + 8, static_cast<uint32_t>(offset));
        // The entry records the length without the padding, while the next table's offset includes
        // it.
        PutBigEndian32(out, entry + 12, static_cast<uint32_t>(bytes.size()));
    }
    return out;
}

// A 'cmap' table of one Unicode subtable (platform 3, encoding 1, format 4)
// mapping each character to its glyph, one segment per character.
std::vector<uint8_t> UnicodeCmap(const std::map<char16_t, uint16_t>& glyphs) {
    const size_t segments = glyphs.size() + 1; // and the closing 0xFFFF
    // Search fields as in the sfnt header, but over segments: two characters make 3 segments, so
    // power is 2, log2 is 1, and the fields written below are 6, 4, 1 and 2.
    uint32_t power = 1, log2 = 0;
    while (power * 2 <= segments) {
        power *= 2;
        ++log2;
    }
    // A 14-byte header, 2 bytes between the first two arrays, and four arrays of 2 bytes per
    // segment: 3 segments take 16 + 24 = 40 bytes. The length field has 16 bits; the caller's at
    // most 224 characters give 225 segments and 1816 bytes.
    const size_t length = 16 + 8 * segments;
    std::vector<uint8_t> out(12 + length, 0);
    PutBigEndian16(out, 2, 1);     // one encoding record
    PutBigEndian16(out, 4, 3);     // Windows
    PutBigEndian16(out, 6, 1);     // Unicode BMP
    // The subtable's offset, counted from the start of the table: directly after the 4-byte header
    // and the single 8-byte record.
    PutBigEndian32(out, 8, 12);
    const size_t at = 12;
    PutBigEndian16(out, at, 4);
    PutBigEndian16(out, at + 2, static_cast<uint32_t>(length));
    PutBigEndian16(out, at + 6, static_cast<uint32_t>(2 * segments));
    PutBigEndian16(out, at + 8, 2 * power);
    PutBigEndian16(out, at + 10, log2);
    PutBigEndian16(out, at + 12, static_cast<uint32_t>(2 * segments - 2 * power));
    // The extra 2 after the end codes skips a reserved field, which stays 0.
    const size_t ends = at + 14, starts = ends + 2 * segments + 2, deltas = starts + 2 * segments;
    size_t i = 0;
    // The map iterates in ascending order, and format 4 requires its segments sorted by end code.
    for (const auto& [c, glyph] : glyphs) {
        PutBigEndian16(out, ends + 2 * i, c);
        PutBigEndian16(out, starts + 2 * i, c);
        // The reader adds the delta to the character modulo 65536. For glyph 3 at U+0041 the delta
        // is 3 - 65 = -62, stored as 0xFFC2, and 0x41 + 0xFFC2 wraps to 3.
        PutBigEndian16(out, deltas + 2 * i, (glyph - c) & 0xFFFF);
        ++i;
    }
    // The format demands a last segment that ends at 0xFFFF; with delta 1 it wraps to glyph 0, the
    // missing glyph.
    PutBigEndian16(out, ends + 2 * i, 0xFFFF);
    PutBigEndian16(out, starts + 2 * i, 0xFFFF);
    PutBigEndian16(out, deltas + 2 * i, 1);
    return out; // the range offsets stay 0: every glyph comes by its delta
}

// A 'name' table that calls the face `family` (Windows names in UTF-16):
// family, subfamily "Regular", full name and PostScript name.
std::vector<uint8_t> NameTable(const std::string& family) {
    // Each byte outside ASCII becomes its own underscore, so a two-byte UTF-8 letter turns into
    // two of them and the UTF-16 text stays plain.
    std::u16string name;
    for (unsigned char c : family)
        name.push_back(c < 0x80 ? c : u'_');
    const std::u16string regular = u"Regular";
    // The records must be in ascending order of name id, as they are written here.
    const std::vector<std::pair<uint16_t, std::u16string>> records{{1, name}, {2, regular}, {4, name}, {6, name}};
    // Six bytes of header and 12 for each of the four records, so the texts start at byte 54, the
    // value stored in the header below.
    const size_t header = 6 + 12 * records.size();
    std::vector<uint8_t> out(header, 0);
    PutBigEndian16(out, 2, static_cast<uint32_t>(records.size()));
    PutBigEndian16(out, 4, static_cast<uint32_t>(header));
    size_t at = 6, offset = 0;
    // Two positions advance together: `at` steps through the records, and `offset` counts bytes
    // from the start of the text area, not from the start of the table.
    for (const auto& [id, text] : records) {
        PutBigEndian16(out, at, 3);
        PutBigEndian16(out, at + 2, 1);
        PutBigEndian16(out, at + 4, 0x409);
        PutBigEndian16(out, at + 6, id);
        // Lengths are in bytes, two for each UTF-16 unit: "Regular" is stored as 14.
        PutBigEndian16(out, at + 8, static_cast<uint32_t>(2 * text.size()));
        PutBigEndian16(out, at + 10, static_cast<uint32_t>(offset));
        for (char16_t c : text) {
            out.push_back(static_cast<uint8_t>(c >> 8));
            out.push_back(static_cast<uint8_t>(c));
        }
        offset += 2 * text.size();
        at += 12;
    }
    return out;
}

// Advances straight from 'hmtx': glyphs past the last long metric repeat its advance.
std::vector<uint16_t> ReadAdvances(FT_Face face, int numberOfHMetrics) {
    const std::vector<uint8_t> hmtx = LoadTable(face, TTAG_hmtx);
    // Each long metric takes 4 bytes, the advance and a side bearing. The count is limited by the
    // table's real size, so a header that promises more than is there causes no reads past the
    // end.
    const size_t longMetrics = std::min<size_t>(numberOfHMetrics > 0 ? numberOfHMetrics : 0, hmtx.size() / 4);
    // At least one entry, even for a face that reports no glyphs.
    const size_t glyphs = std::max<size_t>(face->num_glyphs, 1);
    std::vector<uint16_t> advances(glyphs, 0);
    // With three long metrics of 500, 600 and 700 and five glyphs the result is 500, 600, 700,
    // 700, 700.
    uint16_t last = 0;
    for (size_t g = 0; g < glyphs; ++g) {
        if (g < longMetrics)
            last = ReadBigEndian16(hmtx, 4 * g);
        advances[g] = last;
    }
    return advances;
}

// Opens one face and gathers its metrics in design units, or gives null when the file cannot be
// opened or is not a scalable sfnt font. It does not touch the face cache; FaceData does that, and
// AddPrivateFontFile calls it directly for a mere trial.
std::shared_ptr<TFaceData> OpenFace(const std::string& path, int32_t index) {
    auto data = std::make_shared<TFaceData>();
    const std::span<const uint8_t> file = MappedFontFile(path);
    // FreeType reads from the given memory for as long as the face is open, which works because
    // MappedFontFile never unmaps a file. When no mapping could be had, FreeType opens the path
    // itself.
    const FT_Error error = file.empty() ? FT_New_Face(Library(), path.c_str(), index, &data->Face)
                                        : FT_New_Memory_Face(Library(), file.data(), FT_Long(file.size()), index,
                                                             &data->Face);
    if (error != 0) {
        // Makes sure that the destructor does not try to close a face that was never opened.
        data->Face = nullptr;
        return nullptr;
    }
    FT_Face face = data->Face;
    // Bitmap fonts and other formats are turned away; the destructor of `data` closes the face on
    // this way out.
    if (!FT_IS_SFNT(face) || !FT_IS_SCALABLE(face))
        return nullptr;
    data->Path = path;
    data->Index = index;
    // Also selects the character map that Glyph depends on, so it belongs before any lookup.
    data->Traits = ReadTraits(face);
    data->UnitsPerEm = face->units_per_EM > 0 ? face->units_per_EM : 2048;
    const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
    if (hhea != nullptr) {
        data->HheaAscender = hhea->Ascender;
        data->HheaDescender = hhea->Descender;
        data->HheaLineGap = hhea->Line_Gap;
        data->AdvanceMax = hhea->advance_Width_Max;
    }
    // Without an 'hhea' table the number of metrics is unknown and all advances become 0.
    data->Advances = ReadAdvances(face, hhea != nullptr ? hhea->number_Of_HMetrics : 0);
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    if (os2 != nullptr && os2->version != 0xFFFF) {
        data->WinAscent = os2->usWinAscent;
        data->WinDescent = os2->usWinDescent;
        data->AvgCharWidth = os2->xAvgCharWidth;
        data->WeightClass = os2->usWeightClass;
        data->Italic = (os2->fsSelection & 0x201) != 0; // italic or oblique
        data->FirstChar = os2->usFirstCharIndex;
        data->LastChar = os2->usLastCharIndex;
        // These two fields came with OS/2 version 2; older tables keep the defaults, 0 and 32.
        if (os2->version >= 2) {
            data->DefaultChar = os2->usDefaultChar;
            data->BreakChar = os2->usBreakChar;
        }
    } else {
        // Stands in for the missing OS/2 values. The descender is normally negative, hence the
        // changed sign, and neither value may fall below zero.
        data->WinAscent = std::max(0, data->HheaAscender);
        data->WinDescent = std::max(0, -data->HheaDescender);
        data->WeightClass = (face->style_flags & FT_STYLE_FLAG_BOLD) ? 700 : 400;
        data->Italic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
    }
    // MakeFont divides by this value when a width is asked for, so it must be positive.
    if (data->AvgCharWidth <= 0) {
        // Takes the mean over glyphs that advance at all, so combining marks do not drag it down:
        // advances 0, 500 and 700 give 600. A face without any such glyph gets half an em.
        int64_t sum = 0, count = 0;
        for (uint16_t advance : data->Advances)
            if (advance > 0) {
                sum += advance;
                ++count;
            }
        data->AvgCharWidth = count > 0 ? static_cast<int32_t>(sum / count) : data->UnitsPerEm / 2;
    }
    // A cell height of zero could not turn a requested height into an em size. The usual four to
    // one split is used instead: 2048 units give 1638 above the baseline and 409 below.
    if (data->WinAscent + data->WinDescent <= 0) {
        data->WinAscent = data->UnitsPerEm * 4 / 5;
        data->WinDescent = data->UnitsPerEm / 5;
    }
    return data;
}

// ---- Kerning, measured with the shaper ----

hb_bool_t NominalGlyph(hb_font_t*, void* faceData, hb_codepoint_t unicode, hb_codepoint_t* glyph, void*) {
    *glyph = static_cast<const TFaceData*>(faceData)->Glyph(unicode);
    // A false result tells HarfBuzz that the font lacks the character.
    return *glyph != 0;
}

// A shaper over the face whose character lookup is ours, so that kerning is
// measured between exactly the glyphs that are drawn.
hb_font_t* ShaperOf(TFaceData& data) {
    // Made once per face and kept in it; null when the file cannot be read, which leaves the face
    // without kerning pairs.
    if (data.Shaper != nullptr)
        return data.Shaper;
    // The same mapped bytes as the face's, kept for the whole process.
    const std::span<const uint8_t> file = MappedFontFile(data.Path);
    // The mapped bytes are used in place, without a copy and without a release function, since the
    // mapping lasts as long as the process.
    hb_blob_t* blob = file.empty() ? hb_blob_create_from_file_or_fail(data.Path.c_str())
                                   : hb_blob_create(reinterpret_cast<const char*>(file.data()),
                                                    static_cast<unsigned>(file.size()), HB_MEMORY_MODE_READONLY,
                                                    nullptr, nullptr);
    if (blob == nullptr)
        return nullptr;
    hb_face_t* face = hb_face_create(blob, static_cast<unsigned>(data.Index));
    // The face holds its own reference to the blob, so ours is dropped at once; the same goes for
    // the face and the parent font below.
    hb_blob_destroy(blob);
    hb_font_t* parent = hb_font_create(face);
    hb_face_destroy(face);
    // A sub-font takes everything it does not override, such as advances and positions, from its
    // parent. The scale is left at HarfBuzz's default of one unit per design unit, and
    // MeasureKerning counts on that when it subtracts the face's own advances.
    hb_font_t* font = hb_font_create_sub_font(parent);
    hb_font_destroy(parent);
    // One function table serves every face; the face itself comes as the user data set below.
    static hb_font_funcs_t* funcs = [] {
        hb_font_funcs_t* made = hb_font_funcs_create();
        hb_font_funcs_set_nominal_glyph_func(made, NominalGlyph, nullptr, nullptr);
        hb_font_funcs_make_immutable(made);
        return made;
    }();
    // The font keeps a bare pointer to `data`. That holds because the font is stored in `data` and
    // destroyed with it.
    hb_font_set_funcs(font, funcs, &data, nullptr);
    data.Shaper = font;
    return font;
}

// The characters of a kerning measurement with their glyphs, looked up
// without the face: the measuring threads share it. A character the
// shaper asks for besides them is looked up in the face, one thread at a
// time.
struct TKerningLookup {
    const TFaceData& Data;
    // Pairs of character and glyph. They must be sorted before the first lookup, and not change
    // while threads shape.
    std::vector<std::pair<char32_t, uint32_t>> Known;
    // Guards the FreeType face, which two threads must not use at the same time.
    std::mutex FaceLock;
};

hb_bool_t KnownGlyph(hb_font_t*, void* lookupData, hb_codepoint_t unicode, hb_codepoint_t* glyph, void*) {
    auto& lookup = *static_cast<TKerningLookup*>(lookupData);
    // A pair with glyph 0 sorts before any other pair of the same character, so the search lands
    // on that character's entry whatever its glyph is.
    const auto at = std::lower_bound(lookup.Known.begin(), lookup.Known.end(), std::pair<char32_t, uint32_t>(unicode, 0));
    if (at != lookup.Known.end() && at->first == unicode) {
        *glyph = at->second;
    } else {
        const std::lock_guard<std::mutex> lock(lookup.FaceLock);
        *glyph = lookup.Data.Glyph(unicode);
    }
    return *glyph != 0;
}

// A font of one measuring thread: the face's shaper with the lookup above.
hb_font_t* KerningShaper(hb_font_t* shaper, TKerningLookup& lookup) {
    static hb_font_funcs_t* funcs = [] {
        hb_font_funcs_t* made = hb_font_funcs_create();
        hb_font_funcs_set_nominal_glyph_func(made, KnownGlyph, nullptr, nullptr);
        hb_font_funcs_make_immutable(made);
        return made;
    }();
    // Each thread has its own small font on top of the shared shaper, and only the character
    // lookup differs from it.
    hb_font_t* font = hb_font_create_sub_font(shaper);
    hb_font_set_funcs(font, funcs, &lookup, nullptr);
    // Nothing may change the font from here on; shaping only reads it.
    hb_font_make_immutable(font);
    return font;
}

// Shapes every pair of the code page's characters and keeps those whose width differs from the sum
// of their advances. The amounts are in design units and the pairs come in ascending order of
// first and then second byte.
std::vector<TDesignPair> MeasureKerning(TFaceData& data, uint32_t codePage) {
    std::vector<TDesignPair> pairs;
    // Making the shaper writes to `data`, so it happens here, before any thread starts.
    hb_font_t* font = ShaperOf(data);
    if (font == nullptr)
        return pairs;

    struct TCandidate {
        uint8_t Byte;
        char32_t Char;
        uint32_t Glyph;
    };
    std::vector<TCandidate> chars;
    // Bytes below 32 are control characters and take no part in kerning.
    for (int byte = 32; byte < 256; ++byte) {
        char32_t c;
        // Symbol text is measured as U+F000 + byte; Glyph finds the plain code where the face has
        // no symbol map.
        if (data.Traits.Symbol) {
            c = 0xF000 + byte;
        } else {
            const std::u16string decoded = CodePageToUtf16(codePage, std::string(1, static_cast<char>(byte)));
            // A byte that does not decode to exactly one character is skipped, and so is one that
            // comes back as "?" without being the question mark.
            if (decoded.size() != 1 || (decoded[0] == u'?' && byte != '?'))
                continue;
            c = decoded[0];
        }
        // Leaves out control characters and the soft hyphen, which a shaper hides instead of
        // drawing.
        if (c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0xAD)
            continue;
        const uint32_t glyph = data.Glyph(c);
        if (glyph != 0)
            chars.push_back({static_cast<uint8_t>(byte), c, glyph});
    }

    // Every pair is shaped on its own, tens of thousands of them: the first
    // characters are shared out among a few threads, each with a font of
    // its own over the one face, and their pairs joined in order.
    TKerningLookup lookup{data, {}, {}};
    for (const TCandidate& c : chars)
        lookup.Known.emplace_back(c.Char, c.Glyph);
    // KnownGlyph searches by halves, so the order by character is needed before a thread shapes.
    std::sort(lookup.Known.begin(), lookup.Known.end());
    // hardware_concurrency may answer 0 when the number is unknown; the clamp turns that into one
    // thread.
    const size_t threads = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 8);
    // One result list per thread, so the threads write without a lock.
    std::vector<std::vector<TDesignPair>> found(threads);
    // The fonts are made here, before any thread shapes with them.
    std::vector<hb_font_t*> fonts(threads);
    for (hb_font_t*& own : fonts)
        own = KerningShaper(font, lookup);
    auto measure = [&](size_t part) {
        // Kerning is on; ligatures and contextual forms are off, because they would replace the
        // two glyphs by others and leave no pair to measure.
        static const hb_feature_t kFeatures[] = {
            {HB_TAG('k', 'e', 'r', 'n'), 1, 0, ~0u}, {HB_TAG('l', 'i', 'g', 'a'), 0, 0, ~0u},
            {HB_TAG('c', 'l', 'i', 'g'), 0, 0, ~0u}, {HB_TAG('c', 'a', 'l', 't'), 0, 0, ~0u}};
        hb_font_t* const own = fonts[part];
        hb_buffer_t* buffer = hb_buffer_create();
        // Splits the first characters evenly without gaps or overlap: of 200 characters among 8
        // threads, part 3 takes 75 to 99. The last part always ends at the full size.
        const size_t from = chars.size() * part / threads, to = chars.size() * (part + 1) / threads;
        for (size_t i = from; i < to; ++i) {
            const TCandidate& first = chars[i];
            for (const TCandidate& second : chars) {
                hb_buffer_clear_contents(buffer);
                const uint32_t text[2] = {first.Char, second.Char};
                hb_buffer_add_utf32(buffer, text, 2, 0, 2);
                // Set before the guess, which fills in only what is still open. Without it Hebrew
                // or Arabic pairs would be shaped right to left and the glyphs would come back in
                // reverse order.
                hb_buffer_set_direction(buffer, HB_DIRECTION_LTR);
                hb_buffer_guess_segment_properties(buffer);
                hb_shape(own, buffer, kFeatures, std::size(kFeatures));
                unsigned count = 0;
                const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
                const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, nullptr);
                // A pair that was shaped into anything but the two nominal glyphs says nothing
                // about how those two are spaced.
                if (count != 2 || info[0].codepoint != first.Glyph || info[1].codepoint != second.Glyph)
                    continue;
                // Both advances are summed, so kerning counts whichever glyph it was put on. Own
                // advances of 1366 and 1139 with a shaped total of 2353 give -152.
                const int32_t amount = pos[0].x_advance + pos[1].x_advance - data.Advance(first.Glyph) -
                                       data.Advance(second.Glyph);
                if (amount != 0)
                    found[part].push_back({first.Byte, second.Byte, amount});
            }
        }
        hb_buffer_destroy(buffer);
    };
    std::vector<std::thread> helpers;
    // Helpers take the parts from 1 on; part 0 is left to the calling thread.
    for (size_t part = 1; part < threads; ++part) {
        try {
            helpers.emplace_back(measure, part);
        } catch (const std::system_error&) {
            // No thread to be had: this share is measured here.
            measure(part);
        }
    }
    measure(0);
    // All helpers must have ended before the fonts, the lookup and the lists go away, because
    // `measure` reaches them by reference.
    for (std::thread& helper : helpers)
        helper.join();
    for (hb_font_t* own : fonts)
        hb_font_destroy(own);
    // Joining by part number restores the order of the first bytes, whichever thread finished
    // first.
    for (const std::vector<TDesignPair>& part : found)
        pairs.insert(pairs.end(), part.begin(), part.end());
    return pairs;
}

// ---- fontconfig ----

std::vector<std::string>& PrivateFontFiles() {
    // Kept in the order the files were added, so that RefreshFontList can hand them to a new
    // configuration.
    static std::vector<std::string> files;
    return files;
}

FcConfig* Config() {
    // fontconfig is started once and the outcome remembered: after a failed start every later call
    // throws without trying again.
    static bool started = [] { return FcInit() == FcTrue; }();
    if (!started)
        throw EFontError("The font configuration cannot be loaded.");
    // Asked anew each time, since RefreshFontList replaces the current configuration and a stored
    // pointer would go stale.
    return FcConfigGetCurrent();
}

// Gives the n-th value of a property, or empty text when there is none. Loops over names use the
// empty result as their end. The text is copied because the pattern owns the original.
std::string PatternString(FcPattern* pattern, const char* object, int n = 0) {
    FcChar8* value = nullptr;
    if (FcPatternGetString(pattern, object, n, &value) != FcResultMatch || value == nullptr)
        return {};
    return reinterpret_cast<const char*>(value);
}

int PatternInt(FcPattern* pattern, const char* object, int fallback) {
    int value = 0;
    return FcPatternGetInteger(pattern, object, 0, &value) == FcResultMatch ? value : fallback;
}

// The English family name a font is listed under: fontconfig lists the
// typographic family first and the style-linked family (the one a style menu
// of four shows, e.g. "DejaVu Sans Condensed") after it.
std::string FamilyOf(FcPattern* pattern) {
    // The first name is taken whatever its language, then each later one that is English or has no
    // language replaces it. So "DejaVu Sans" followed by "DejaVu Sans Condensed", both English,
    // gives the second, and a Japanese name followed by an English one gives the English one.
    std::string chosen;
    for (int n = 0;; ++n) {
        const std::string family = PatternString(pattern, FC_FAMILY, n);
        if (family.empty())
            break;
        const std::string lang = PatternString(pattern, FC_FAMILYLANG, n);
        if (chosen.empty() || lang.empty() || lang == "en")
            chosen = family;
    }
    return chosen;
}

// Compares with the font's names in all languages, so a family asked for by its native name counts
// as found too.
bool HasFamily(FcPattern* pattern, std::string_view name) {
    for (int n = 0;; ++n) {
        const std::string family = PatternString(pattern, FC_FAMILY, n);
        if (family.empty())
            return false;
        if (EqualIgnoringCase(family, name))
            return true;
    }
}

// Lets through only what OpenFace can use: scalable TrueType or CFF outlines with a file behind
// them. A pattern without the scalable property counts as not scalable.
bool IsSfntPattern(FcPattern* pattern) {
    const std::string format = PatternString(pattern, FC_FONTFORMAT);
    FcBool scalable = FcFalse;
    FcPatternGetBool(pattern, FC_SCALABLE, 0, &scalable);
    return scalable == FcTrue && (format == "TrueType" || format == "CFF") && !PatternString(pattern, FC_FILE).empty();
}

// ---- Caches ----

using TFaceKey = std::pair<std::string, int32_t>;
using TResolveKey = std::tuple<std::string, int32_t, bool>;
// Face file and index, em height and width, character set, and the set asked
// for where the face lacks it (it chooses the faces that stand in).
// The last two are the synthetic bold and italic.
using TFontKey =
    std::tuple<std::string, int32_t, int32_t, int32_t, int32_t, int32_t, const TSymbolTable*, bool, bool>;
using TFallbackKey = std::tuple<std::string, int32_t, int32_t>;

// The faces that stand in for one face (and a character set asked of it), in
// the order they were found: a character the face lacks is looked for in
// these before the font configuration is asked again.
struct TFallbackChain {
    // Faces and Infos run in parallel and only grow, so an index into them stays valid;
    // TImpl::FallbackFonts uses the same indexes.
    std::vector<std::shared_ptr<TFaceData>> Faces;
    std::vector<TFaceInfo> Infos;
    std::unordered_set<char32_t> Missing; // no installed face has them
    // Counts each question put to fontconfig, whether or not it found a face.
    int32_t Queries = 0;
};
// A document of characters no font has asks the configuration this often at
// most per face; later ones draw as the face's missing glyph.
constexpr int32_t kMaxFallbackQueries = 64;

// Everything remembered about the installed fonts. Entries are shared pointers, so fonts still in
// use outlive a reset of the caches.
struct TCaches {
    bool FamiliesLoaded = false;
    std::vector<TFontFamilyInfo> Families;
    std::map<TResolveKey, TFaceInfo> Resolved;
    std::map<TFaceKey, std::shared_ptr<TFaceData>> Faces;
    std::map<TFontKey, TFontRef> Fonts;
    std::map<TFallbackKey, std::shared_ptr<TFallbackChain>> Fallbacks;
};

TCaches& Caches() {
    static TCaches caches;
    return caches;
}

// Opens each face at most once while the caches last. A failed attempt is not remembered, so a
// file that appears later is found.
std::shared_ptr<TFaceData> FaceData(const std::string& path, int32_t index) {
    auto& faces = Caches().Faces;
    const TFaceKey key{path, index};
    if (auto found = faces.find(key); found != faces.end())
        return found->second;
    std::shared_ptr<TFaceData> data = OpenFace(path, index);
    if (data != nullptr)
        faces.emplace(key, data);
    return data;
}

// In fontconfig's weight scale, where regular is 80 and bold 200: an upright bold is 120 away and
// a regular italic 1000. The large step makes any upright face win over a slanted one.
int WeightDistance(FcPattern* pattern) {
    return std::abs(PatternInt(pattern, FC_WEIGHT, FC_WEIGHT_REGULAR) - FC_WEIGHT_REGULAR) +
           (PatternInt(pattern, FC_SLANT, FC_SLANT_ROMAN) != FC_SLANT_ROMAN ? 1000 : 0);
}

std::string& FontListCacheFile() {
    static std::string file;
    return file;
}

// Opens the face only for as long as the traits take to read, apart from the face cache, so that
// listing the families does not keep every installed font open.
TListedFaceTraits ReadListedTraits(const std::string& path, int32_t index) {
    TListedFaceTraits listed;
    FT_Face face = nullptr;
    if (FT_New_Face(Library(), path.c_str(), index, &face) != 0)
        return listed;
    if (FT_IS_SFNT(face) && FT_IS_SCALABLE(face)) {
        TFaceTraits traits = ReadTraits(face);
        listed = {true, std::move(traits.Charsets), traits.PitchAndFamily, traits.Symbol};
    }
    FT_Done_Face(face);
    return listed;
}

std::vector<TFontFamilyInfo> LoadFamilies() {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // The patterns that come back carry only the properties named here; whatever the code below
    // reads from them must be in this list.
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FAMILYLANG, FC_FILE, FC_INDEX, FC_FONTFORMAT,
                                            FC_SCALABLE, FC_WEIGHT, FC_SLANT, FC_FONTVERSION, nullptr);
    FcFontSet* set = FcFontList(Config(), pattern, objects);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);

        // The patterns belong to `set`, so it may be destroyed only after the last use of these
        // pointers.
        std::map<std::string, FcPattern*> chosen; // by lower-case name
    std::map<std::string, std::string> names;
    for (int i = 0; set != nullptr && i < set->nfont; ++i) {
        FcPattern* font = set->fonts[i];
        if (!IsSfntPattern(font))
            continue;
        const std::string name = FamilyOf(font);
        if (name.empty() || name[0] == '@')
            continue;
        const std::string key = Lower(name);
        // One face speaks for each family. The version is negated so that the smaller pair means
        // nearer to regular first and, on a tie, the newer version.
        auto [at, inserted] = chosen.emplace(key, font);
        if (inserted)
            names.emplace(key, name);
        else if (std::pair(WeightDistance(font), -PatternInt(font, FC_FONTVERSION, 0)) <
                 std::pair(WeightDistance(at->second), -PatternInt(at->second, FC_FONTVERSION, 0)))
            at->second = font; // nearest to regular, then the newest version, as matching prefers
    }

    TFaceTraitsCache cache(FontListCacheFile());
    std::vector<TFontFamilyInfo> families;
    for (const auto& [key, font] : chosen) {
        const std::string path = PatternString(font, FC_FILE);
        const int32_t index = PatternInt(font, FC_INDEX, 0);
        TListedFaceTraits traits = cache.Traits(path, index, [&] { return ReadListedTraits(path, index); });
        // Faces that could not be read as scalable sfnt fonts drop out of the list here.
        if (traits.Listed)
            families.push_back({names[key], std::move(traits.Charsets), traits.PitchAndFamily, traits.Symbol});
    }
    cache.Save();
    if (set != nullptr)
        FcFontSetDestroy(set);
    return families; // the map kept them sorted by lower-case name
}

// A bold or italic asked of a face that is neither is made from it, as the
// system's font mapper makes it.
constexpr int32_t kMinBoldWeight = 600;

void MarkSynthetic(TFaceInfo& info, int32_t weight, bool italic) {
    // Needs info.Weight and info.Italic to be filled in already. Asking 700 of a 400 face
    // emboldens it; asking 700 of a 600 face does not, since that one passes for bold.
    info.SyntheticBold = weight >= kMinBoldWeight && info.Weight < kMinBoldWeight;
    info.SyntheticItalic = italic && !info.Italic;
}

// The weight and slant a face was asked in, drawn or not.
int32_t AskedWeight(const TFaceInfo& info) { return info.SyntheticBold ? 700 : info.Weight; }
bool AskedItalic(const TFaceInfo& info) { return info.Italic || info.SyntheticItalic; }

// The installed faces drawn with the widths of the Windows faces that most
// documents name, so that lines and pages break where the author saw them.
// fontconfig's own aliases would give Helvetica another face, and know no
// alias where a package's configuration is missing; the face asked for comes
// next, for a machine without the twin.
struct TMetricTwin {
    std::string_view Name;
    const char* Twin;
};
constexpr TMetricTwin kMetricTwins[] = {
    {"Arial", "Liberation Sans"},           {"Helvetica", "Liberation Sans"},
    {"Times New Roman", "Liberation Serif"}, {"Courier New", "Liberation Mono"},
    {"Calibri", "Carlito"},                 {"Cambria", "Caladea"},
};

// Gives null for names outside the table; only the whole name matches, ignoring case.
const char* MetricTwin(std::string_view name) {
    for (const TMetricTwin& t : kMetricTwins)
        if (EqualIgnoringCase(t.Name, name))
            return t.Twin;
    return nullptr;
}

// Asks fontconfig for its best order of fonts and takes the first that really opens. It throws
// when none does, so the caller always gets a usable face.
TFaceInfo Resolve(std::string_view name, int32_t weight, bool italic) {
    FcPattern* pattern = FcPatternCreate();
    // A string view need not end in a zero byte, which fontconfig's C interface expects.
    const std::string family(name);
    // Families added first are preferred, so the twin goes in ahead of the name asked for.
    if (const char* twin = MetricTwin(name))
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(twin));
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(std::clamp(weight, 1, 1000)));
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // fontconfig wants the configuration's rules and then the defaults applied before a pattern is
    // matched or sorted.
    FcConfigSubstitute(Config(), pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    // FcFalse keeps the full list, including fonts that add no new characters, so there are more
    // candidates when the first ones cannot be opened.
    FcFontSet* sorted = FcFontSort(Config(), pattern, FcFalse, nullptr, &result);
    FcPatternDestroy(pattern);

    TFaceInfo info;
    bool found = false;
    for (int i = 0; sorted != nullptr && i < sorted->nfont && !found; ++i) {
        FcPattern* font = sorted->fonts[i];
        if (!IsSfntPattern(font))
            continue;
        const std::string path = PatternString(font, FC_FILE);
        const int32_t index = PatternInt(font, FC_INDEX, 0);
        std::shared_ptr<TFaceData> data = FaceData(path, index);
        if (data == nullptr)
            continue;
        info.FamilyName = FamilyOf(font);
        info.StyleName = PatternString(font, FC_STYLE);
        info.FilePath = path;
        info.FaceIndex = index;
        // Weight and slant come from the font file itself rather than from fontconfig's pattern,
        // so they agree with the metrics built from the same data.
        info.Weight = data->WeightClass;
        info.Italic = data->Italic;
        info.Symbol = data->Traits.Symbol;
        // Compared with the name as asked, not with its twin: Arial drawn by Liberation Sans is
        // reported as a substitute.
        info.Match = HasFamily(font, name) ? TFontMatch::SameFamily : TFontMatch::Substitute;
        MarkSynthetic(info, weight, italic);
        found = true;
    }
    if (sorted != nullptr)
        FcFontSetDestroy(sorted);
    if (!found)
        throw EFontError("No scalable font is installed.");
    return info;
}

// The language whose writing a character set stands for, to choose between
// faces that all have a character (Japanese, not Chinese, forms of a Han
// character in Shift-JIS text); null for the sets without one.
const char* LanguageOfCharset(int32_t charset) {
    switch (charset) {
    case kCharsetShiftJis: return "ja";
    case kCharsetHangul: return "ko";
    case kCharsetGb2312: return "zh-cn";
    case kCharsetChineseBig5: return "zh-tw";
    case kCharsetGreek: return "el";
    case kCharsetTurkish: return "tr";
    case kCharsetVietnamese: return "vi";
    case kCharsetHebrew: return "he";
    case kCharsetArabic: return "ar";
    case kCharsetBaltic: return "lt";
    case kCharsetRussian: return "ru";
    case kCharsetThai: return "th";
    case kCharsetEastEurope: return "pl";
    default: return nullptr;
    }
}

std::shared_ptr<TFallbackChain> FallbackChainOf(const TFaceData& data, int32_t charset) {
    auto& chains = Caches().Fallbacks;
    // Different character sets get separate chains, because the same Han character may need a
    // Japanese face for one and a Chinese face for another.
    TFallbackKey key{data.Path, data.Index, charset};
    auto found = chains.find(key);
    if (found == chains.end())
        found = chains.emplace(std::move(key), std::make_shared<TFallbackChain>()).first;
    return found->second;
}

// The installed face nearest to the style that has the character: the font
// configuration's order for a pattern of the character, the language and the
// generic family of the face it stands in for.
std::optional<std::pair<TFaceInfo, std::shared_ptr<TFaceData>>> FindCoveringFace(char32_t c, const char* language,
                                                                                 const TFaceInfo& like,
                                                                                 uint8_t pitchAndFamily) {
    FcPattern* pattern = FcPatternCreate();
    FcCharSet* wanted = FcCharSetCreate();
    // The pattern asks for this one character; fontconfig treats it as a wish when sorting, so
    // coverage is tested again below.
    FcCharSetAddChar(wanted, c);
    FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
    FcCharSetDestroy(wanted);
    const char* generic = nullptr;
    if ((pitchAndFamily & 3) == kFixedPitch || (pitchAndFamily & 0xF0) == kFamilyModern)
        generic = "monospace";
    else if ((pitchAndFamily & 0xF0) == kFamilyRoman)
        generic = "serif";
    else if ((pitchAndFamily & 0xF0) == kFamilySwiss)
        generic = "sans-serif";
    if (generic != nullptr)
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(generic));
    if (language != nullptr)
        FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>(language));
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(std::clamp(AskedWeight(like), 1, 1000)));
    FcPatternAddInteger(pattern, FC_SLANT, AskedItalic(like) ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(Config(), pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcFontSet* sorted = FcFontSort(Config(), pattern, FcFalse, nullptr, &result);
    FcPatternDestroy(pattern);

    std::optional<std::pair<TFaceInfo, std::shared_ptr<TFaceData>>> chosen;
    for (int i = 0; sorted != nullptr && i < sorted->nfont && !chosen; ++i) {
        FcPattern* font = sorted->fonts[i];
        FcCharSet* chars = nullptr;
        // Sorting puts likely fonts first but also lists fonts without the character; fontconfig's
        // own coverage data rules those out before a file is opened.
        if (!IsSfntPattern(font) || FcPatternGetCharSet(font, FC_CHARSET, 0, &chars) != FcResultMatch ||
            FcCharSetHasChar(chars, c) != FcTrue)
            continue;
        // The opened face has the last word: its own lookup must find the glyph, whatever the
        // coverage data says.
        std::shared_ptr<TFaceData> data = FaceData(PatternString(font, FC_FILE), PatternInt(font, FC_INDEX, 0));
        // A symbol face's characters are not the ones text asks for.
        if (data == nullptr || data->Traits.Symbol || data->Glyph(c) == 0)
            continue;
        TFaceInfo info;
        info.FamilyName = FamilyOf(font);
        info.StyleName = PatternString(font, FC_STYLE);
        info.FilePath = data->Path;
        info.FaceIndex = data->Index;
        info.Weight = data->WeightClass;
        info.Italic = data->Italic;
        info.Match = TFontMatch::Substitute;
        MarkSynthetic(info, AskedWeight(like), AskedItalic(like));
        chosen.emplace(std::move(info), std::move(data));
    }
    if (sorted != nullptr)
        FcFontSetDestroy(sorted);
    return chosen;
}

int32_t Clamp(int64_t value, int32_t low, int32_t high) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, low, high));
}

} // namespace

// ---- Public functions ----

std::span<const uint8_t> MappedFontFile(const std::string& path) {
    // The file's identity, size and time are part of the key, so a font file replaced under the
    // same path gets a mapping of its own. The older mapping stays, because open faces may still
    // read from it.
    struct TKey {
        std::string Path;
        dev_t Device;
        ino_t Inode;
        off_t Size;
        int64_t Modified;
        // std::map orders its keys by this comparison, member by member.
        auto operator<=>(const TKey&) const = default;
    };
    static std::mutex lock;
    static std::map<TKey, std::span<const uint8_t>> mapped;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    struct stat info {};
    // Only a regular file with content can be mapped; for anything else callers get an empty span
    // and open the path themselves.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0) {
        ::close(fd);
        return {};
    }
    const TKey key{path, info.st_dev, info.st_ino, info.st_size,
                   int64_t(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
    std::lock_guard<std::mutex> hold(lock);
    auto found = mapped.find(key);
    if (found == mapped.end()) {
        // A mapping stays valid after its descriptor is closed, so the file is not held open.
        void* bytes = ::mmap(nullptr, size_t(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        // A failed mapping is stored as an empty span too, so the same file is not tried again on
        // each call.
        const std::span<const uint8_t> file =
            bytes == MAP_FAILED ? std::span<const uint8_t>() : std::span(static_cast<const uint8_t*>(bytes), size_t(info.st_size));
        found = mapped.emplace(key, file).first;
    }
    ::close(fd);
    return found->second;
}


// Gives 0 for a character set it does not know.
uint32_t CodePageOfCharset(int32_t charset) {
    switch (charset) {
    case kCharsetAnsi: return 1252;
    case kCharsetSymbol: return kCodePageSymbol;
    case kCharsetShiftJis: return 932;
    case kCharsetHangul: return 949;
    case kCharsetGb2312: return 936;
    case kCharsetChineseBig5: return 950;
    case kCharsetGreek: return 1253;
    case kCharsetTurkish: return 1254;
    case kCharsetVietnamese: return 1258;
    case kCharsetHebrew: return 1255;
    case kCharsetArabic: return 1256;
    case kCharsetBaltic: return 1257;
    case kCharsetRussian: return 1251;
    case kCharsetThai: return 874;
    case kCharsetEastEurope: return 1250;
    default: return 0;
    }
}

// Lists the families on first use. The reference is to the cache itself, whose contents are
// dropped when the font list is refreshed, a private font is added or the cache file changes.
const std::vector<TFontFamilyInfo>& FontFamilies() {
    TCaches& caches = Caches();
    if (!caches.FamiliesLoaded) {
        caches.Families = LoadFamilies();
        caches.FamiliesLoaded = true;
    }
    return caches.Families;
}

TFaceInfo ResolveFace(std::string_view name, int32_t weight, bool italic) {
    auto& resolved = Caches().Resolved;
    // The name is folded for the key, so "Arial" and "arial" share an entry; the name as written
    // goes to Resolve.
    TResolveKey key{Lower(name), weight, italic};
    if (auto found = resolved.find(key); found != resolved.end())
        return found->second;
    TFaceInfo info = Resolve(name, weight, italic);
    resolved.emplace(std::move(key), info);
    return info;
}

bool ResolvesToSymbolFont(std::string_view name) {
    // A machine without any usable font makes ResolveFace throw; this question then has the plain
    // answer no.
    try {
        return ResolveFace(name, 400, false).Symbol;
    } catch (const EFontError&) {
        return false;
    }
}

namespace {
TFontRef MakeFontOfFace(const TFaceInfo& info, const std::shared_ptr<TFaceData>& data, int32_t emY, int32_t emX,
                        int32_t requestedCharset, const TSymbolTable* standIns = nullptr);
} // namespace

// The state behind a TFont. Fonts are handed out as const and shared, so whatever is filled in on
// demand is marked mutable.
struct TFont::TImpl {
    std::shared_ptr<TFaceData> Data;
    TFaceInfo Info;
    int32_t EmHeight = 0;
    int32_t EmWidth = 0;
    // The character set the stand-in faces are chosen for.
    int32_t FallbackCharset = 0;
    TTextMetrics Metrics;
    mutable std::shared_ptr<TFallbackChain> Chain;
    // Indexed like the chain's faces; entries stay null until this font needs that face at its own
    // size.
    mutable std::vector<TFontRef> FallbackFonts; // by the chain's faces, made as asked
    mutable std::vector<std::pair<uint32_t, TWidthTable>> ByteWidths;
    mutable std::map<uint32_t, std::vector<TKerningPair>> Kerning;
    // A symbol face asked for by name and not installed: its characters
    // (U+F020 to U+F0FF) are drawn as the Unicode characters they stand for.
    const TSymbolTable* StandIns = nullptr;

    char32_t Drawn(char32_t c) const {
        // Characters outside the symbol range pass through unchanged, so ordinary text in the same
        // run is not affected.
        return StandIns != nullptr && c >= 0xF020 && c <= 0xF0FF ? SymbolToUnicode(*StandIns, c) : c;
    }

    // Widths of the alphabetic scripts' characters, filled as they are asked:
    // measuring a line then costs one load per character.
    static constexpr char32_t kCachedChars = 0x800;
    // Marks a width not measured yet. Zero would not do, because combining marks really have no
    // width.
    static constexpr int32_t kUnknown = INT32_MIN;
    mutable std::vector<int32_t> WidthCache;

    // Emboldening widens every glyph that advances by the em height / 24, as
    // FreeType's does, so that the emboldened glyphs do not touch.
    int32_t OwnWidth(uint32_t glyph) const {
        // A glyph that does not advance stays at zero even when emboldened, so marks remain on
        // their base letter.
        const int64_t advance = Data->Advance(glyph);
        if (!Info.SyntheticBold || advance == 0)
            return ScaleUnits(advance, EmWidth, Data->UnitsPerEm);
        // Adds advance * EmWidth / upem and EmHeight / 24 over the common denominator 24 * upem,
        // so the sum is rounded only once. Advance 1139 of 2048 units at em 16 gives (437376 +
        // 32768) / 49152, about 9.57, so 10; without emboldening it is 9.
        const int64_t upem = Data->UnitsPerEm;
        return ScaleUnits(advance * 24 * EmWidth + upem * EmHeight, 1, 24 * upem);
    }

    int32_t Measure(char32_t c) const {
        const uint32_t glyph = Data->Glyph(c);
        if (glyph == 0 && Substitutable(c))
            if (const TFont* other = FallbackFor(c))
                return other->m_impl->OwnWidth(other->m_impl->Data->Glyph(c));
        return OwnWidth(glyph);
    }

    // Control characters keep the face's own width; symbol fonts and the
    // private-use characters (symbol text as U+F000 + byte) keep their face.
    bool Substitutable(char32_t c) const {
        // The range U+D800 to U+F8FF covers the surrogates and the private-use area together, and
        // the last test leaves out the private-use planes.
        return !Data->Traits.Symbol && c >= 0x20 && !(c >= 0x7F && c < 0xA0) && !(c >= 0xD800 && c < 0xF900) &&
               c < 0xF0000;
    }

    const TFont* FallbackFor(char32_t c) const {
        // The chain is shared by all fonts of this face and character set, so a face found for one
        // size also serves the others.
        if (Chain == nullptr)
            Chain = FallbackChainOf(*Data, FallbackCharset);
        TFallbackChain& chain = *Chain;
        // Faces found earlier are tried first, which saves a query and keeps neighbouring
        // characters in one face.
        for (size_t i = 0; i < chain.Faces.size(); ++i)
            if (chain.Faces[i]->Glyph(c) != 0)
                return &FallbackFont(i);
        if (chain.Queries >= kMaxFallbackQueries || chain.Missing.contains(c))
            return nullptr;
        // Counted before the search, so fruitless and successful queries both use up the limit.
        ++chain.Queries;
        auto found = FindCoveringFace(c, LanguageOfCharset(FallbackCharset), Info, Data->Traits.PitchAndFamily);
        if (!found) {
            chain.Missing.insert(c);
            return nullptr;
        }
        // Both lists grow together; FallbackFont reads them at the same index.
        chain.Faces.push_back(std::move(found->second));
        chain.Infos.push_back(std::move(found->first));
        return &FallbackFont(chain.Faces.size() - 1);
    }

    const TFont& FallbackFont(size_t i) const {
        // Another font may have added faces to the shared chain, so this list can be more than one
        // entry behind.
        if (FallbackFonts.size() <= i)
            FallbackFonts.resize(i + 1);
        if (FallbackFonts[i] == nullptr)
            FallbackFonts[i] = MakeFontOfFace(Chain->Infos[i], Chain->Faces[i], EmHeight, EmWidth, FallbackCharset);
        return *FallbackFonts[i];
    }

    int32_t Width(char32_t c) const {
        // Translated before the cache is touched, so its entries belong to the characters that are
        // really drawn.
        c = Drawn(c);
        if (c >= kCachedChars)
            return Measure(c);
        // The 2048 entries are set up only when a font measures its first character below U+0800.
        if (WidthCache.empty())
            WidthCache.assign(kCachedChars, kUnknown);
        // The reference points into WidthCache, so Measure must not change that vector while it
        // runs.
        int32_t& width = WidthCache[c];
        if (width == kUnknown)
            width = Measure(c);
        return width;
    }
};

TFont::TFont(std::unique_ptr<TImpl> impl) : m_impl(std::move(impl)) {}
// Defined here because destroying the unique_ptr needs the complete TImpl.
TFont::~TFont() = default;

const TFaceInfo& TFont::Face() const { return m_impl->Info; }
// At most 31 bytes of the name; Face().FamilyName keeps all of it.
std::string TFont::FaceName() const { return m_impl->Info.FamilyName.substr(0, 31); }
int32_t TFont::EmHeight() const { return m_impl->EmHeight; }
int32_t TFont::EmWidth() const { return m_impl->EmWidth; }
int32_t TFont::UnitsPerEm() const { return m_impl->Data->UnitsPerEm; }
const TTextMetrics& TFont::Metrics() const { return m_impl->Metrics; }
uint32_t TFont::GlyphIndex(char32_t c) const { return m_impl->Data->Glyph(m_impl->Drawn(c)); }
char32_t TFont::DrawnChar(char32_t c) const { return m_impl->Drawn(c); }
bool TFont::HasSymbolStandIns() const { return m_impl->StandIns != nullptr; }

namespace {

struct TOutlineWalk {
    std::vector<TOutlineStep>* Steps;
};

// FreeType's coordinates count 64ths of a pixel with y pointing up, while the steps are in pixels
// with y pointing down: (640, -128) becomes (10.0, 2.0). Control points come first and the end
// point last, in the order they are passed.
void AddStep(void* user, TOutlineStep::TKind kind, std::initializer_list<const FT_Vector*> points) {
    TOutlineStep step;
    step.Kind = kind;
    size_t i = 0;
    for (const FT_Vector* point : points) {
        step.X[i] = point->x / 64.0;
        step.Y[i] = -point->y / 64.0;
        ++i;
    }
    static_cast<TOutlineWalk*>(user)->Steps->push_back(step);
}

} // namespace

std::vector<TOutlineStep> TFont::GlyphOutline(uint32_t glyph) const {
    std::vector<TOutlineStep> steps;
    FT_Face face = m_impl->Data->Face;
    // The size is in 64ths of a point, and at 72 dots per inch a point is a pixel, so the em
    // becomes EmWidth by EmHeight pixels. It is set on every call because fonts of other sizes
    // share the FT_Face.
    if (FT_Set_Char_Size(face, FT_F26Dot6(m_impl->EmWidth) * 64, FT_F26Dot6(m_impl->EmHeight) * 64, 72, 72) != 0 ||
        FT_Load_Glyph(face, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0 ||
        face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
        return steps;
    // Slanting and emboldening change the loaded outline in place, so they must come after the
    // load and before the outline is taken apart.
    if (m_impl->Info.SyntheticItalic)
        FT_GlyphSlot_Oblique(face->glyph);
    if (m_impl->Info.SyntheticBold)
        FT_GlyphSlot_Embolden(face->glyph);
    static const FT_Outline_Funcs kFuncs = {
        [](const FT_Vector* to, void* user) {
            AddStep(user, TOutlineStep::TKind::Move, {to});
            return 0;
        },
        [](const FT_Vector* to, void* user) {
            AddStep(user, TOutlineStep::TKind::Line, {to});
            return 0;
        },
        [](const FT_Vector* control, const FT_Vector* to, void* user) {
            AddStep(user, TOutlineStep::TKind::Quadratic, {control, to});
            return 0;
        },
        [](const FT_Vector* control1, const FT_Vector* control2, const FT_Vector* to, void* user) {
            AddStep(user, TOutlineStep::TKind::Cubic, {control1, control2, to});
            return 0;
        },
        0, 0};
    TOutlineWalk walk{&steps};
    // An outline that broke off half way is dropped, so callers see either a whole glyph or no
    // steps.
    if (FT_Outline_Decompose(&face->glyph->outline, &kFuncs, &walk) != 0)
        steps.clear();
    return steps;
}

const TFont& TFont::FontFor(char32_t c) const {
    c = m_impl->Drawn(c);
    if (m_impl->Data->Glyph(c) != 0 || !m_impl->Substitutable(c))
        return *this;
    const TFont* other = m_impl->FallbackFor(c);
    return other != nullptr ? *other : *this;
}
int32_t TFont::CharWidth(char32_t c) const { return m_impl->Width(c); }

const TWidthTable& TFont::ByteWidths(uint32_t codePage) const {
    // A symbol font has one layout whatever page is asked, so all pages share a single table.
    if (m_impl->Info.Symbol)
        codePage = kCodePageSymbol;
    for (const auto& [page, table] : m_impl->ByteWidths)
        if (page == codePage)
            return table;
    std::array<char16_t, 256> chars{};
    for (int byte = 0; byte < 256; ++byte) {
        if (m_impl->Info.Symbol) {
            chars[byte] = static_cast<char16_t>(0xF000 + byte);
            continue;
        }
        const std::u16string decoded = CodePageToUtf16(codePage, std::string(1, static_cast<char>(byte)));
        // A byte that is no character by itself, such as the first half of a two-byte one, gets
        // the width of the question mark.
        chars[byte] = decoded.size() == 1 ? decoded[0] : u'?';
    }
    m_impl->ByteWidths.emplace_back(codePage, CharWidths(chars));
    return m_impl->ByteWidths.back().second;
}

TWidthTable TFont::CharWidths(const std::array<char16_t, 256>& chars) const {
    TWidthTable widths{};
    // Each entry is one UTF-16 unit, so characters beyond U+FFFF cannot be measured this way;
    // Advances handles them.
    for (size_t i = 0; i < chars.size(); ++i)
        widths[i] = m_impl->Width(chars[i]);
    return widths;
}

std::u16string TFont::CharsOfBytes(std::string_view bytes, uint32_t codePage) const {
    if (!m_impl->Info.Symbol)
        return CodePageToUtf16(codePage, bytes);
    std::u16string chars(bytes.size(), u'\0');
    // The byte is made unsigned first: 0xE1 as a negative char would otherwise not give U+F0E1.
    for (size_t i = 0; i < bytes.size(); ++i)
        chars[i] = static_cast<char16_t>(0xF000 + static_cast<uint8_t>(bytes[i]));
    return chars;
}

void TFont::Advances(std::u16string_view text, std::vector<int32_t>& out) const {
    // One entry per UTF-16 unit, so indexes into `out` match indexes into the text.
    out.resize(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            // Joins a surrogate pair: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600. The
            // first unit carries the whole width and the second gets 0. A surrogate without its
            // partner is measured as it stands.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            out[i] = m_impl->Width(c);
            out[++i] = 0;
            continue;
        }
        out[i] = m_impl->Width(c);
    }
}

// Adds the rounded width of each character, without kerning, so the total agrees with Advances.
// The sum is kept in 64 bits and limited at the end instead of overflowing.
int32_t TFont::TextWidth(std::u16string_view text) const {
    std::vector<int32_t> advances;
    Advances(text, advances);
    int64_t sum = 0;
    for (int32_t advance : advances)
        sum += advance;
    return Clamp(sum, INT32_MIN, INT32_MAX);
}

const std::vector<TKerningPair>& TFont::KerningPairs(uint32_t codePage) const {
    if (m_impl->Info.Symbol)
        codePage = kCodePageSymbol;
    if (auto found = m_impl->Kerning.find(codePage); found != m_impl->Kerning.end())
        return found->second;
    // Two caches work together: the slow measurement is stored on the face in design units, and
    // the scaled pairs on this font.
    TFaceData& data = *m_impl->Data;
    auto design = data.Kerning.find(codePage);
    if (design == data.Kerning.end())
        design = data.Kerning.emplace(codePage, MeasureKerning(data, codePage)).first;
    std::vector<TKerningPair> pairs;
    pairs.reserve(design->second.size());
    // A small amount can round to nothing and its pair still stays in the list: -20 units of 2048
    // at em 16 gives 0.
    for (const TDesignPair& pair : design->second)
        pairs.push_back({pair.First, pair.Second, ScaleUnits(pair.Amount, m_impl->EmWidth, data.UnitsPerEm)});
    return m_impl->Kerning.emplace(codePage, std::move(pairs)).first->second;
}

// Gives the raw bytes of one table, or nothing when the face lacks it; tag 0 gives the whole file.
std::vector<uint8_t> TFont::FontData(uint32_t tag) const {
    return LoadTable(m_impl->Data->Face, tag);
}

std::vector<uint8_t> TFont::SymbolFaceAsUnicodeFile() const {
    const TFaceData& data = *m_impl->Data;
    if (!data.Traits.Symbol)
        return {};
    // A face in the Symbol layout without a symbol map of its own is one of
    // Symbol's stand-ins; a symbol-mapped face says what it is by its name.
    const TSymbolTable* meaning = SymbolTableOf(m_impl->Info.FamilyName);
    // Without any table the loop below keeps every character at U+F000 + byte.
    if (meaning == nullptr && !data.Traits.Cmap30)
        meaning = SymbolTableOf("Symbol");
    std::map<char16_t, uint16_t> glyphs;
    for (char32_t byte = 0x20; byte <= 0xFF; ++byte) {
        // Glyph accepts this spelling for both kinds of symbol face. Glyph numbers above 0xFFFF do
        // not fit a format 4 map and are skipped.
        const uint32_t glyph = data.Glyph(0xF000 + byte);
        if (glyph == 0 || glyph > 0xFFFF)
            continue;
        char32_t c = meaning != nullptr ? SymbolToUnicode(*meaning, byte) : byte;
        // A code without a meaning of its own goes to the private-use area, so the copy does not
        // claim, for example, that 0x61 draws the letter "a".
        if (c == byte || c > 0xFFFF)
            c = 0xF000 + byte;
        // If two bytes mean the same character, the lower byte's glyph is kept, since emplace does
        // not replace an entry.
        glyphs.emplace(static_cast<char16_t>(c), static_cast<uint16_t>(glyph));
    }
    // A name of its own keeps the copy apart from the installed face.
    const std::string family = "Qul Unicode " + std::to_string(std::hash<std::string>{}(data.Path)) + " " +
                               std::to_string(data.Index);
    return StandaloneFace(data.Face, {{TTAG_cmap, UnicodeCmap(glyphs)}, {TTAG_name, NameTable(family)}});
}

std::vector<uint8_t> TFont::FaceFileData() const {
    FT_Face face = m_impl->Data->Face;
    // A face further on in a collection has no file of its own, so one is put together from its
    // tables; for the first face the file's bytes are returned as they are.
    return face->face_index > 0 ? StandaloneFace(face) : LoadTable(face, 0);
}

// Turns the request's height and width into an em size. A negative height is the em itself, a
// positive one the full cell, and zero means the default.
TFontRef MakeFont(const TFontRequest& request) {
    const TFaceInfo info = ResolveFace(request.FaceName, request.Weight, request.Italic);
    std::shared_ptr<TFaceData> data = FaceData(info.FilePath, info.FaceIndex);
    if (data == nullptr)
        throw EFontError("The font file " + info.FilePath + " cannot be read.");

    const int64_t upem = data->UnitsPerEm;
    // A cell height of 20 on a face with 2048 units, ascent 1854 and descent 434 gives 20 * 2048 /
    // 2288, about 17.9, so an em of 18.
    int64_t emHeight = kDefaultEmHeight;
    if (request.Height < 0)
        emHeight = -static_cast<int64_t>(request.Height);
    else if (request.Height > 0)
        emHeight = ScaleUnits(request.Height, upem, data->WinAscent + data->WinDescent);
    // Never below one pixel, so a tiny request still gives a font, and never above the limit.
    const int32_t emY = Clamp(emHeight, 1, kMaxEmHeight);
    int32_t emX = emY;
    // The width asked for is that of an average character, and its sign does not matter. Width 8
    // on a face with 2048 units and an average of 904 gives an em width of 18; zero keeps the em
    // square.
    if (request.Width != 0) {
        const int64_t width = request.Width < 0 ? -static_cast<int64_t>(request.Width) : request.Width;
        emX = Clamp(ScaleUnits(width, upem, data->AvgCharWidth), 1, kMaxEmHeight);
    }

    // Only a face that is not the symbol face itself needs the stand-ins.
    const TSymbolTable* standIns =
        info.Symbol ? nullptr : SymbolTableOf(request.WrittenFace.empty() ? request.FaceName : request.WrittenFace);
    return MakeFontOfFace(info, data, emY, emX, request.Charset, standIns);
}

namespace {

TFontRef MakeFontOfFace(const TFaceInfo& info, const std::shared_ptr<TFaceData>& data, int32_t emY, int32_t emX,
                        int32_t requestedCharset, const TSymbolTable* standIns) {
    const int64_t upem = data->UnitsPerEm;
    // The front entry exists because ReadTraits never leaves the list empty. The requested set
    // replaces it only when the face really has that set.
    int32_t charset = info.Symbol ? kCharsetSymbol : data->Traits.Charsets.front();
    if (!info.Symbol && std::find(data->Traits.Charsets.begin(), data->Traits.Charsets.end(), requestedCharset) !=
                            data->Traits.Charsets.end())
        charset = requestedCharset;

    auto& fonts = Caches().Fonts;
    // A set the face lacks still says which faces stand in for its characters.
    const int32_t fallbackCharset = LanguageOfCharset(requestedCharset) != nullptr ? requestedCharset : charset;
    // Requests that end at the same face, size, sets and synthetic style share one font. A new
    // setting that changes measuring or drawing has to be added to this key, or fonts would be
    // mixed up.
    TFontKey key{info.FilePath,    info.FaceIndex, emY, emX, charset, fallbackCharset, standIns, info.SyntheticBold,
                 info.SyntheticItalic};
    if (auto found = fonts.find(key); found != fonts.end())
        return found->second;

    auto impl = std::make_unique<TFont::TImpl>();
    impl->Data = data;
    impl->Info = info;
    impl->EmHeight = emY;
    impl->EmWidth = emX;
    impl->FallbackCharset = fallbackCharset;
    impl->StandIns = standIns;
    TTextMetrics& m = impl->Metrics;
    m.Ascent = ScaleUnits(data->WinAscent, emY, upem);
    m.Descent = ScaleUnits(data->WinDescent, emY, upem);
    // Added from the rounded parts, so ascent and descent always fill the height exactly. At em
    // 18, with the units of the example in MakeFont, 16 + 4 gives back the 20 that was asked for.
    m.Height = m.Ascent + m.Descent;
    m.InternalLeading = m.Height - emY;
    // The line gap is reduced by what the Windows cell already exceeds the 'hhea' height.
    // HheaDescender is normally negative, so subtracting it adds the part below the baseline. A
    // negative remainder counts as no leading.
    const int64_t gap = int64_t(data->HheaLineGap) -
                        ((int64_t(data->WinAscent) + data->WinDescent) - (int64_t(data->HheaAscender) - data->HheaDescender));
    m.ExternalLeading = ScaleUnits(std::max<int64_t>(0, gap), emY, upem);
    // Widths scale with emX and heights with emY, which differ when the request named a width.
    m.AveCharWidth = ScaleUnits(data->AvgCharWidth, emX, upem);
    m.MaxCharWidth = ScaleUnits(data->AdvanceMax, emX, upem);
    // Reports the style that was asked for and is drawn, so an emboldened 400 face shows 700.
    m.Weight = AskedWeight(info);
    m.Italic = AskedItalic(info) ? 1 : 0;
    m.FirstChar = data->FirstChar;
    m.LastChar = data->LastChar;
    m.DefaultChar = data->DefaultChar;
    m.BreakChar = data->BreakChar;
    m.PitchAndFamily = data->Traits.PitchAndFamily;
    m.Charset = charset;

    TFontRef font = std::make_shared<const TFont>(std::move(impl));
    fonts.emplace(std::move(key), font);
    return font;
}

} // namespace

bool RefreshFontList() {
    // Starts fontconfig if nothing has yet; the check below asks about the current configuration.
    Config();
    if (FcConfigUptoDate(nullptr) == FcTrue)
        return false;
    FcInitReinitialize();
    // A new configuration forgets the fonts this process added.
    for (const std::string& path : PrivateFontFiles())
        FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(path.c_str()));
    // Drops every cached answer, as it may name files that are gone. Fonts that callers still hold
    // keep their faces through shared pointers, while new requests build new ones.
    Caches() = TCaches{};
    return true;
}

void SetFontListCacheFile(const std::string& file) {
    // Setting the same file again keeps the family list that is already loaded.
    if (FontListCacheFile() == file)
        return;
    FontListCacheFile() = file;
    TCaches& caches = Caches();
    // Only the family list depends on this file, so open faces and fonts stay cached; the next
    // call of FontFamilies builds the list with the new file.
    caches.FamiliesLoaded = false;
    caches.Families.clear();
}

bool AddPrivateFontFile(const std::string& path) {
    FcConfig* config = Config();
    {
        // A trial opening of the first face, closed again at the end of the block, so that a file
        // this code cannot use never enters the configuration.
        std::shared_ptr<TFaceData> probe = OpenFace(path, 0);
        if (probe == nullptr)
            return false;
    }
    if (FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(path.c_str())) != FcTrue)
        return false;
    // Recorded only after fontconfig has accepted the file, since RefreshFontList adds every path
    // listed here again.
    PrivateFontFiles().push_back(path);
    TCaches& caches = Caches();
    // The new file may add a family or be a better answer for a name resolved earlier, so both are
    // forgotten. Open faces and fonts are keyed by file and stay.
    caches.FamiliesLoaded = false;
    caches.Families.clear();
    caches.Resolved.clear();
    return true;
}

} // namespace platform
