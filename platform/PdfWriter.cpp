/*
 * Writes a PDF straight to disk, object by object, while pages are still being produced. Each
 * written object's byte offset is kept by its number, and the closing cross-reference table is
 * built from those offsets, so output has to pass through one write routine. A page's drawing is
 * gathered in memory and written when the page ends, while pictures go out the first time they are
 * needed. Fonts come last, because a face can be cut down only once its used glyphs are known. The
 * expected order is Open, then BeginPage and EndPage for each page, then Finish.
 */
#include "platform/PdfWriter_p.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QString>

#include <hb-subset.h>
#include <hb.h>
#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <ctime>
#include <cmath>
#include <functional>

namespace platform::pdf {

void AppendInt(std::string& out, int64_t value) {
    // The longest int64_t, with its minus sign, takes 20 characters, so the conversion cannot run
    // out of room. to_chars ignores the locale, so no grouping marks can get into the PDF syntax.
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    out.append(buffer, end);
}

// Writes a plain decimal without exponent or trailing zeros, working on an integer scaled by a
// power of ten. With 3 decimals, 2.05 becomes 2050, split into 2 and 50; stripping one zero leaves
// 5 in two digits, so the loop writes "05" and the result is "2.05". A value that rounds to zero
// gives "0" without a minus sign.
void AppendNumber(std::string& out, double value, int decimals) {
    static constexpr double kScales[] = {1, 10, 100, 1000, 10000, 100000, 1000000};
    decimals = std::clamp(decimals, 0, 6);
    const double scaled = std::round(value * kScales[decimals]);
    // Infinity, NaN and values too large for the conversion to int64_t below are written as 0,
    // since PDF has no notation for the first two.
    if (!std::isfinite(scaled) || std::abs(scaled) > 9e15) {
        out += '0';
        return;
    }
    int64_t whole = static_cast<int64_t>(scaled);
    if (whole < 0) {
        out += '-';
        whole = -whole;
    }
    const int64_t unit = static_cast<int64_t>(kScales[decimals]);
    AppendInt(out, whole / unit);
    int64_t fraction = whole % unit;
    if (fraction == 0)
        return;
    int digits = decimals;
    while (fraction % 10 == 0) {
        fraction /= 10;
        --digits;
    }
    char buffer[8];
    for (int i = digits - 1; i >= 0; --i) {
        buffer[i] = static_cast<char>('0' + fraction % 10);
        fraction /= 10;
    }
    out += '.';
    out.append(buffer, static_cast<size_t>(digits));
}

// Inverts a face file's character map, giving a character for each glyph found. It reads the
// big-endian tables directly; a read past the end of the file gives 0 instead of failing.
std::map<uint32_t, char16_t> CharsOfGlyphs(const std::vector<uint8_t>& file) {
    std::map<uint32_t, char16_t> chars;
    auto u16 = [&](size_t at) { return at + 2 <= file.size() ? uint32_t(file[at] << 8 | file[at + 1]) : 0u; };
    auto u32 = [&](size_t at) { return u16(at) << 16 | u16(at + 2); };
    const uint32_t tables = u16(4);
    for (uint32_t i = 0; i < tables; ++i) {
        if (u32(12 + 16 * i) != 0x636D6170) // 'cmap'
            continue;
        // Table records start at byte 12 and take 16 bytes each, with the table's offset at +8.
        // Within cmap, the offset at +8 belongs to the first encoding record, so only that
        // subtable is read, with the field positions of format 4.
        const size_t sub = u32(12 + 16 * i + 8) + u32(u32(12 + 16 * i + 8) + 8);
        const uint32_t segments = u16(sub + 6) / 2;
        const size_t ends = sub + 14, starts = ends + 2 * segments + 2, deltas = starts + 2 * segments;
        for (uint32_t k = 0; k < segments; ++k) {
            const uint32_t c = u16(starts + 2 * k);
            // Only segments of a single character are taken; 0xFFFF is the closing segment of
            // format 4.
            if (c == 0xFFFF || c != u16(ends + 2 * k))
                continue;
            // The delta is added modulo 65536: character 0x2022 with delta 0xDFE1 gives 0x10003,
            // which is glyph 3. If several characters lead to one glyph, emplace keeps the first
            // one met.
            chars.emplace((c + u16(deltas + 2 * k)) & 0xFFFF, static_cast<char16_t>(c));
        }
    }
    return chars;
}

namespace {

// An empty result means failure: zlib produces a few bytes even for empty input. Callers use this
// to fall back to the raw data.
std::string Deflate(std::string_view data) {
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
                  static_cast<uLong>(data.size()), 6) != Z_OK)
        return {};
    out.resize(size);
    return out;
}

// A PDF name from a face's family and style: letters and digits only.
std::string PostScriptName(const TFaceInfo& face) {
    // Dropping spaces and punctuation keeps the result a single PDF name token: "Some Face" with
    // "Bold Italic" gives "SomeFace-BoldItalic". It also never contains '+', which WriteFace
    // relies on to find the end of the subset tag.
    std::string name;
    for (const std::string* part : {&face.FamilyName, &face.StyleName}) {
        if (part->empty())
            continue;
        if (!name.empty())
            name += '-';
        for (const char c : *part)
            if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
                name += c;
    }
    return name.empty() ? std::string("Font") : name;
}

// Writes exactly four digits, highest first; bits above the low 16 are ignored.
void AppendHex16(std::string& out, uint32_t value) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    for (int shift = 12; shift >= 0; shift -= 4)
        out += kDigits[(value >> shift) & 0xF];
}

// Characters above 0xFFFF become a surrogate pair: 0x1F600 less 0x10000 is 0xF600, whose upper
// bits give D83D and lower ten bits DE00. Values beyond Unicode's range become the replacement
// character FFFD.
void AppendUtf16Hex(std::string& out, char32_t c) {
    if (c > 0xFFFF && c <= 0x10FFFF) {
        AppendHex16(out, 0xD800 + ((c - 0x10000) >> 10));
        AppendHex16(out, 0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
        AppendHex16(out, c > 0xFFFF ? 0xFFFD : c);
    }
}

// The character map that gives each code back as the character it was drawn for.
std::string ToUnicodeMap(const std::map<uint16_t, std::pair<uint32_t, char32_t>>& codes) {
    std::map<uint32_t, char32_t> chars;
    for (const auto& [code, use] : codes)
        chars.emplace(code, use.second);
    std::string map =
        "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
        "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
        "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    auto it = chars.begin();
    while (it != chars.end()) {
        // A bfchar block may hold at most 100 entries, so 250 codes are written as blocks of 100,
        // 100 and 50.
        const size_t count = std::min<size_t>(100, size_t(std::distance(it, chars.end())));
        AppendInt(map, int64_t(count));
        map += " beginbfchar\n";
        for (size_t i = 0; i < count; ++i, ++it) {
            map += '<';
            AppendHex16(map, it->first);
            map += "> <";
            AppendUtf16Hex(map, it->second);
            map += ">\n";
        }
        map += "endbfchar\n";
    }
    map += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    return map;
}

// Reads a signed big-endian value, so the bytes FF 38 give -200. A missing or short table gives 0,
// which lets callers read metrics without checking that the table exists.
int32_t Int16At(hb_blob_t* blob, unsigned at) {
    unsigned length = 0;
    const char* data = hb_blob_get_data(blob, &length);
    if (at + 2 > length)
        return 0;
    return static_cast<int16_t>(uint16_t(uint8_t(data[at]) << 8 | uint8_t(data[at + 1])));
}

// The font program to embed, with the metrics for its descriptor still in font units. An empty
// NewGlyphs means that old glyph numbers remain valid, not that no glyphs were kept.
struct TSubset {
    std::string File;
    bool Cff = false;
    int32_t Box[4] = {0, 0, 0, 0}; // font units
    int32_t Ascent = 0, Descent = 0, CapHeight = 0;
    std::map<uint32_t, uint32_t> NewGlyphs; // old index -> new; empty when the indexes are kept
};

// The face cut down to the glyphs used, without hinting or the tables a PDF
// reader never asks for.
TSubset SubsetOf(const std::vector<uint8_t>& file, const std::map<uint16_t, std::pair<uint32_t, char32_t>>& used) {
    TSubset subset;
    // HarfBuzz refers to the caller's bytes without copying them, so `file` must stay unchanged
    // until the faces are destroyed. The result is copied into subset.File before that. The face
    // is opened at index 0, so the bytes must have the wanted face first.
    hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(file.data()), static_cast<unsigned>(file.size()),
                                     HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    hb_face_t* face = hb_face_create(blob, 0);
    hb_blob_destroy(blob);
    hb_subset_input_t* input = hb_subset_input_create_or_fail();
    hb_face_t* cut = nullptr;
    if (input) {
        hb_set_t* glyphs = hb_subset_input_glyph_set(input);
        // Glyph 0 is the shape shown for missing characters; it is kept even when no text used it.
        hb_set_add(glyphs, 0);
        for (const auto& [code, use] : used)
            hb_set_add(glyphs, use.first);
        hb_set_t* dropped = hb_subset_input_set(input, HB_SUBSET_SETS_DROP_TABLE_TAG);
        for (const char* tag : {"GSUB", "GPOS", "GDEF", "BASE", "JSTF", "kern", "DSIG", "vhea", "vmtx", "VORG",
                                "hdmx", "LTSH", "VDMX", "gasp", "morx", "feat"})
            hb_set_add(dropped, hb_tag_from_string(tag, 4));
        // Content names a glyph by its index in the whole face. A CFF face's glyphs are
        // numbered anew (keeping the numbers would keep an entry for every glyph of a large
        // face) and the font's encoding maps the old numbers to the new.
        hb_blob_t* outlines = hb_face_reference_table(face, HB_TAG('C', 'F', 'F', ' '));
        const hb_subset_flags_t keep =
            hb_blob_get_length(outlines) > 0 ? HB_SUBSET_FLAGS_DEFAULT : HB_SUBSET_FLAGS_RETAIN_GIDS;
        hb_blob_destroy(outlines);
        hb_subset_input_set_flags(input, keep | HB_SUBSET_FLAGS_NO_HINTING | HB_SUBSET_FLAGS_NOTDEF_OUTLINE);
        if (hb_subset_plan_t* plan = hb_subset_plan_create_or_fail(face, input)) {
            cut = hb_subset_plan_execute_or_fail(plan);
            // Only a renumbered subset needs this table. If glyph 700 became glyph 2, the entry is
            // 700 to 2. When cutting fails the table stays empty, which fits the whole face being
            // embedded with its own numbers.
            if (cut && keep != HB_SUBSET_FLAGS_RETAIN_GIDS) {
                const hb_map_t* renumbered = hb_subset_plan_old_to_new_glyph_mapping(plan);
                for (const auto& [code, use] : used)
                    if (const hb_codepoint_t now = hb_map_get(renumbered, use.first); now != HB_MAP_VALUE_INVALID)
                        subset.NewGlyphs.emplace(use.first, now);
            }
            hb_subset_plan_destroy(plan);
        }
        hb_subset_input_destroy(input);
    }
    hb_face_t* source = cut ? cut : face; // the whole face when it cannot be cut
    hb_blob_t* data = hb_face_reference_blob(source);
    unsigned length = 0;
    const char* bytes = hb_blob_get_data(data, &length);
    subset.File.assign(bytes, length);
    hb_blob_destroy(data);
    if (subset.File.empty())
        subset.File.assign(reinterpret_cast<const char*>(file.data()), file.size());
    // Looks at the face really embedded, because the answer decides the font subtype and the
    // descriptor key in the PDF.
    hb_blob_t* cff = hb_face_reference_table(source, HB_TAG('C', 'F', 'F', ' '));
    subset.Cff = hb_blob_get_length(cff) > 0;
    hb_blob_destroy(cff);
    // Metrics come from the uncut face. The box is four consecutive 16-bit values from byte 36 of
    // head; ascent and descent are at bytes 4 and 6 of hhea.
    hb_blob_t* head = hb_face_reference_table(face, HB_TAG('h', 'e', 'a', 'd'));
    for (int i = 0; i < 4; ++i)
        subset.Box[i] = Int16At(head, 36 + 2 * unsigned(i));
    hb_blob_destroy(head);
    hb_blob_t* hhea = hb_face_reference_table(face, HB_TAG('h', 'h', 'e', 'a'));
    subset.Ascent = Int16At(hhea, 4);
    subset.Descent = Int16At(hhea, 6);
    hb_blob_destroy(hhea);
    hb_blob_t* os2 = hb_face_reference_table(face, HB_TAG('O', 'S', '/', '2'));
    // Older OS/2 tables end before the capital height at byte 88, so the ascent stands in for it
    // when the table is shorter than 90 bytes.
    subset.CapHeight = hb_blob_get_length(os2) >= 90 ? Int16At(os2, 88) : subset.Ascent;
    hb_blob_destroy(os2);
    if (cut)
        hb_face_destroy(cut);
    hb_face_destroy(face);
    return subset;
}

} // namespace

// Closes the file when Finish was not reached. No cross-reference table is written here. Finish
// clears m_file, so the file is not closed twice.
TPdfWriter::~TPdfWriter() {
    if (m_file)
        std::fclose(m_file);
}

bool TPdfWriter::Open(const std::string& fileName, const std::string& title) {
    m_title = title;
    m_file = std::fopen(fileName.c_str(), "wb");
    m_ok = m_file != nullptr;
    if (!m_ok)
        return false;
    // A binary comment line tells transfer programs that the file is binary.
    Write("%PDF-1.6\n%\xE2\xE3\xCF\xD3\n");
    // Both numbers are reserved now because each page refers to them, although the objects
    // themselves are written only in Finish.
    m_pagesObject = NewObject();
    m_resourcesObject = NewObject();
    return m_ok;
}

// m_offset has to match the position in the file, since StartObject records it for the
// cross-reference table. Writing to m_file directly would shift every later offset. A short write
// clears m_ok for good but does not stop the output; Finish reports it.
void TPdfWriter::Write(std::string_view bytes) {
    if (!m_file)
        return;
    if (std::fwrite(bytes.data(), 1, bytes.size(), m_file) != bytes.size())
        m_ok = false;
    m_offset += bytes.size();
}

// Object numbers start at 1, so object n has its offset in slot n - 1. Reserving a number allows
// references to it before it is written, but StartObject must follow before Finish writes the
// table, or the slot still holds 0.
int32_t TPdfWriter::NewObject() {
    m_offsets.push_back(0);
    return static_cast<int32_t>(m_offsets.size());
}

// Records where the object begins, so it must be called immediately before the body is written.
// The caller writes the closing endobj, and one object must be complete before the next starts.
void TPdfWriter::StartObject(int32_t number) {
    m_offsets[size_t(number) - 1] = m_offset;
    std::string head;
    AppendInt(head, number);
    head += " 0 obj\n";
    Write(head);
}

void TPdfWriter::WriteStream(int32_t number, std::string_view dictionary, std::string_view data, bool compress) {
    std::string packed;
    if (compress) {
        packed = Deflate(data);
        // If deflating failed, the data goes out as it is and the filter entry is left out, so the
        // dictionary still describes the body.
        compress = !packed.empty() || data.empty();
    }
    std::string head(dictionary);
    if (compress)
        head += "/Filter/FlateDecode";
    WritePackedStream(number, head, compress ? std::string_view(packed) : data);
}

// Takes a body already encoded; `dictionary` holds the entries without the surrounding brackets
// and must name any filter. The length counts the body alone, not the newline before endstream.
void TPdfWriter::WritePackedStream(int32_t number, std::string_view dictionary, std::string_view body) {
    StartObject(number);
    std::string head = "<<";
    head += dictionary;
    head += "/Length ";
    AppendInt(head, int64_t(body.size()));
    head += ">>\nstream\n";
    Write(head);
    Write(body);
    Write("\nendstream\nendobj\n");
}

void TPdfWriter::BeginPage(double widthPoints, double heightPoints) {
    m_pageWidth = widthPoints;
    m_pageHeight = heightPoints;
    m_content.clear();
}

// Writes the content stream as a complete object before starting the page object that refers to
// it. A page enters the document's page list only here, so the last page must be ended before
// Finish.
void TPdfWriter::EndPage() {
    const int32_t content = NewObject();
    WriteStream(content, "", m_content, true);
    const int32_t page = NewObject();
    StartObject(page);
    std::string dict = "<</Type/Page/Parent ";
    AppendInt(dict, m_pagesObject);
    dict += " 0 R/MediaBox[0 0 ";
    AppendNumber(dict, m_pageWidth);
    dict += ' ';
    AppendNumber(dict, m_pageHeight);
    dict += "]/Resources ";
    AppendInt(dict, m_resourcesObject);
    dict += " 0 R/Contents ";
    AppendInt(dict, content);
    dict += " 0 R>>\nendobj\n";
    Write(dict);
    m_pages.push_back(page);
    m_content.clear();
}

TFontResource& TPdfWriter::FontOf(const TFont& font) {
    const TFaceInfo& info = font.Face();
    // One resource exists per face and size, because the widths, rounded to device units, differ
    // between sizes when expressed in thousandths of an em. The embedded face is shared through
    // m_faces, so using a face at several sizes embeds it once.
    auto& resource = m_fonts[{info.FilePath, info.FaceIndex, font.EmHeight(), font.EmWidth()}];
    if (resource)
        return *resource;
    resource = std::make_unique<TFontResource>();
    // The number forms the resource name, such as /F1 for the first font, and WriteFonts writes
    // the same name. The map owns the resource through a unique_ptr, so the pointer in m_fontOrder
    // stays valid as the map grows.
    resource->Number = static_cast<int32_t>(m_fontOrder.size()) + 1;
    auto& face = m_faces[{info.FilePath, info.FaceIndex}];
    if (!face) {
        face = std::make_unique<TEmbeddedFace>();
        face->File = font.FaceFileData();
        face->Symbol = info.Symbol;
        // Held at 1 or more because WriteFace divides by it; Scale below is guarded in the same
        // way for the division in FirstUse.
        face->UnitsPerEm = std::max(1, font.UnitsPerEm());
        face->Weight = info.Weight;
        face->Italic = info.Italic;
        face->Name = PostScriptName(info);
        if (info.Symbol)
            for (const auto& [glyph, c] : CharsOfGlyphs(font.SymbolFaceAsUnicodeFile()))
                face->SymbolChars.emplace(glyph, c);
    }
    resource->Face = face.get();
    resource->Scale = std::max(1, font.EmWidth());
    m_fontOrder.push_back(resource.get());
    return *resource;
}

// Settles the code and width under which a character is drawn, and records both for the font
// objects written at the end.
void TPdfWriter::FirstUse(TFontResource& resource, const TFont& font, char32_t c, TGlyphUse& use) {
    // Widths are in thousandths of the em: an advance of 7 at scale 12 gives 5833.3, rounded up to
    // 5834 and stored as 583.4. The tiny amount subtracted keeps an exact quotient from being
    // pushed up a step by floating-point noise.
    const uint32_t glyph = font.GlyphIndex(c);
    // One decimal, rounded up: the pen then never falls behind the layout's
    // integer advances, and seldom gets a unit ahead.
    const auto [width, made] =
        resource.Widths.try_emplace(glyph, std::ceil(font.CharWidth(c) * 10000.0 / resource.Scale - 1e-9) / 10);
    (void)made;
    TEmbeddedFace& face = *resource.Face;
    char32_t meaning = c;
    if (face.Symbol)
        if (const auto symbol = face.SymbolChars.find(glyph); symbol != face.SymbolChars.end())
            meaning = symbol->second;
    // A code stands for a glyph together with its meaning. Two characters sharing one glyph get
    // separate codes, so that copied text can tell them apart.
    auto [code, fresh] = face.CodeOf.try_emplace({glyph, meaning}, uint16_t(0));
    if (fresh) {
        uint32_t chosen = glyph;
        // A glyph's own index is its code while that is free. Otherwise the search goes down from
        // NextSpare: if glyph 3 already has code 3 for a space, drawing it for a no-break space
        // takes a spare code. A spare may equal another glyph's index; that glyph then finds it
        // taken and gets a spare itself. Codes therefore need not equal glyph numbers, and
        // WriteFace writes a map between them.
        if (glyph > 0xFFFF || face.Taken[glyph]) {
            while (face.NextSpare > 0 && face.Taken[face.NextSpare])
                --face.NextSpare;
            chosen = face.NextSpare;
        }
        if (face.Taken[chosen]) {
            // Every code is taken: the glyph reads back as the first character it was drawn for.
            const auto other = std::find_if(face.Codes.begin(), face.Codes.end(),
                                            [&](const auto& entry) { return entry.second.first == glyph; });
            code->second = other != face.Codes.end() ? other->first : uint16_t(0);
        } else {
            face.Taken[chosen] = true;
            code->second = static_cast<uint16_t>(chosen);
            face.Codes.emplace(code->second, std::make_pair(glyph, meaning));
        }
    }
    use.Code = code->second;
    use.Width = width->second;
    use.Known = true;
}

// Returns the number for the resource name, such as 1 for /Im1, not the object number. The same
// pixels at the same size give the same key, so a repeated picture is written once. `rgb` must
// hold three bytes per pixel, with no padding between rows.
int32_t TPdfWriter::ImageOf(std::string rgb, int32_t width, int32_t height) {
    const TImageKey key{std::hash<std::string_view>{}(rgb), width, height};
    if (auto found = m_images.find(key); found != m_images.end())
        return found->second.first;
    const int32_t number = static_cast<int32_t>(m_images.size()) + 1;
    const int32_t object = NewObject();
    std::string dict = "/Type/XObject/Subtype/Image/Width ";
    AppendInt(dict, width);
    dict += "/Height ";
    AppendInt(dict, height);
    dict += "/ColorSpace/DeviceRGB/BitsPerComponent 8";
    // JPEG is tried from 1024 pixels up, when deflating leaves more than a quarter of the size.
    // For 100 x 100 pixels, 30000 bytes deflated to 24000 qualify, and the JPEG is used only if it
    // is below 12000. A failed deflate has size 0, so it skips this and the raw pixels are written
    // without a filter.
    std::string packed = Deflate(rgb);
    // A photograph barely deflates: it goes as a JPEG picture when that is
    // much smaller, as print drivers send photographs.
    if (int64_t(width) * height >= 1024 && packed.size() > rgb.size() / 4) {
        // The QImage only views the pixels in `rgb`, which must outlive it. The explicit row
        // length is needed because QImage otherwise expects rows aligned to four bytes.
        const QImage view(reinterpret_cast<const uchar*>(rgb.data()), width, height, 3 * width, QImage::Format_RGB888);
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        if (buffer.open(QIODevice::WriteOnly) && view.save(&buffer, "JPEG", 94) &&
            size_t(jpeg.size()) < packed.size() / 2) {
            WritePackedStream(object, dict + "/Filter/DCTDecode", std::string_view(jpeg.constData(), size_t(jpeg.size())));
            m_images.emplace(key, std::make_pair(number, object));
            return number;
        }
    }
    WritePackedStream(object, dict + (packed.empty() ? "" : "/Filter/FlateDecode"), packed.empty() ? rgb : packed);
    m_images.emplace(key, std::make_pair(number, object));
    return number;
}

int32_t TPdfWriter::BlendStateOf(TBlend blend) {
    auto [found, made] = m_blends.try_emplace(blend, 0);
    // The new entry is already counted in the size, so the first blend mode asked for gets 1, the
    // next 2.
    if (made)
        found->second = static_cast<int32_t>(m_blends.size());
    return found->second;
}

// Writes everything that the sizes of one face share and returns whether its outlines are CFF. The
// object numbers come back through the reference parameters. It may run only once per face, since
// it empties face.File, and the name must already carry its subset tag.
bool TPdfWriter::WriteFace(TEmbeddedFace& face, int32_t& descriptor, int32_t& toUnicode, int32_t& encoding) {
    const TSubset subset = SubsetOf(face.File, face.Codes);
    // Kept on the face because WriteFonts must list the widths under the same new glyph numbers.
    face.NewGlyphs = subset.NewGlyphs;
    // Codes are numbered by first use; the font's glyphs by the subset (or the whole face).
    // Each map is named after its face's subset tag.
    const std::string cmapName = "Quillane-" + face.Name.substr(0, face.Name.find('+'));
    encoding = NewObject();
    std::string map =
        "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> def\n"
        "/CMapName /" + cmapName + " def\n/CMapType 1 def\n"
        "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    for (auto it = face.Codes.begin(); it != face.Codes.end();) {
        const size_t count = std::min<size_t>(100, size_t(std::distance(it, face.Codes.end())));
        AppendInt(map, int64_t(count));
        map += " begincidchar\n";
        for (size_t i = 0; i < count; ++i, ++it) {
            const uint32_t glyph = it->second.first;
            const auto renumbered = subset.NewGlyphs.find(glyph);
            map += '<';
            AppendHex16(map, it->first);
            map += "> ";
            // Three cases: a renumbered glyph gets its new number; with no renumbering at all the
            // old number holds; a glyph that the subset left out of its table falls back to glyph
            // 0.
            AppendInt(map, renumbered != subset.NewGlyphs.end() ? renumbered->second : subset.NewGlyphs.empty() ? glyph : 0);
            map += '\n';
        }
        map += "endcidchar\n";
    }
    map += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    WriteStream(encoding, "/Type/CMap/CMapName/" + cmapName + "/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>",
                map, true);
    // The subset has its own copy, so the whole face's memory is released before the streams are
    // built.
    face.File.clear();
    face.File.shrink_to_fit();
    const int32_t program = NewObject();
    std::string dict;
    // A CFF face is embedded as a complete OpenType file, which PDF allows from version 1.6, the
    // version in the header. For TrueType, Length1 gives the size before compression, while the
    // stream's own Length gives the compressed size.
    if (subset.Cff)
        dict = "/Subtype/OpenType";
    else {
        dict = "/Length1 ";
        AppendInt(dict, int64_t(subset.File.size()));
    }
    WriteStream(program, dict, subset.File, true);

    toUnicode = NewObject();
    WriteStream(toUnicode, "", ToUnicodeMap(face.Codes), true);

    descriptor = NewObject();
    StartObject(descriptor);
    // Descriptor metrics are in thousandths of an em: with 2048 units per em, an ascent of 1900 is
    // written as 928.
    const double scale = 1000.0 / face.UnitsPerEm;
    std::string d = "<</Type/FontDescriptor/FontName/" + face.Name + "/Flags ";
    AppendInt(d, 4 + (face.Italic ? 64 : 0)); // symbolic: the glyphs are chosen by index
    d += "/FontBBox[";
    for (int i = 0; i < 4; ++i) {
        if (i)
            d += ' ';
        AppendNumber(d, subset.Box[i] * scale, 0);
    }
    d += "]/ItalicAngle ";
    d += face.Italic ? "-12" : "0";
    d += "/Ascent ";
    AppendNumber(d, subset.Ascent * scale, 0);
    d += "/Descent ";
    AppendNumber(d, subset.Descent * scale, 0);
    d += "/CapHeight ";
    AppendNumber(d, subset.CapHeight * scale, 0);
    d += "/StemV ";
    AppendInt(d, face.Weight >= 600 ? 140 : 80);
    d += subset.Cff ? "/FontFile3 " : "/FontFile2 ";
    AppendInt(d, program);
    d += " 0 R>>\nendobj\n";
    Write(d);
    return subset.Cff;
}

void TPdfWriter::WriteFonts(std::string& resources) {
    // A subset's name starts with a tag of six capitals of its own.
    struct TWrittenFace {
        int32_t Descriptor = 0, ToUnicode = 0, Encoding = 0;
        bool Cff = false;
    };
    // Remembers the shared objects of each face, so that further sizes of it only add their own
    // width list and font dictionary.
    std::map<TEmbeddedFace*, TWrittenFace> written;
    int32_t tag = 0;
    resources += "/Font<<";
    for (TFontResource* font : m_fontOrder) {
        auto [found, made] = written.try_emplace(font->Face);
        if (made) {
            std::string prefix(6, 'A');
            // Counts in base 26 from the right: face 0 gets AAAAAA and face 27 gets AAAABB. This
            // keeps two faces apart even when their family and style names are equal.
            for (int i = 5, n = tag++; i >= 0; --i, n /= 26)
                prefix[size_t(i)] = static_cast<char>('A' + n % 26);
            font->Face->Name = prefix + "+" + font->Face->Name;
            TWrittenFace& face = found->second;
            face.Cff = WriteFace(*font->Face, face.Descriptor, face.ToUnicode, face.Encoding);
        }
        const TWrittenFace& face = found->second;
        const int32_t cid = NewObject();
        StartObject(cid);
        std::string d = face.Cff ? "<</Type/Font/Subtype/CIDFontType0/BaseFont/"
                                        : "<</Type/Font/Subtype/CIDFontType2/BaseFont/";
        d += font->Face->Name;
        d += "/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>/FontDescriptor ";
        AppendInt(d, face.Descriptor);
        d += " 0 R";
        if (!face.Cff)
            d += "/CIDToGIDMap/Identity";
        d += "/DW 0/W[";
        // Widths by the font's own glyph numbers; runs of consecutive glyphs share one array.
        std::map<uint32_t, double> widths;
        // Glyphs missing from a renumbered subset are skipped, as they have no number in the
        // embedded font.
        for (const auto& [glyph, width] : font->Widths) {
            const auto now = font->Face->NewGlyphs.find(glyph);
            if (font->Face->NewGlyphs.empty() || now != font->Face->NewGlyphs.end())
                widths.emplace(font->Face->NewGlyphs.empty() ? glyph : now->second, width);
        }
        // Each pass of the outer loop writes one run. Widths 500 and 583.4 for glyphs 3 and 4, and
        // 600 for glyph 9, come out as 3[500 583.4]9[600].
        for (auto it = widths.begin(); it != widths.end();) {
            AppendInt(d, it->first);
            d += '[';
            uint32_t next = it->first;
            bool first = true;
            for (; it != widths.end() && it->first == next; ++it, ++next) {
                if (!first)
                    d += ' ';
                first = false;
                AppendNumber(d, it->second, 1);
            }
            d += ']';
        }
        d += "]>>\nendobj\n";
        Write(d);
        const int32_t type0 = NewObject();
        StartObject(type0);
        std::string t = "<</Type/Font/Subtype/Type0/BaseFont/" + font->Face->Name + "/Encoding ";
        AppendInt(t, face.Encoding);
        t += " 0 R/DescendantFonts[";
        AppendInt(t, cid);
        t += " 0 R]/ToUnicode ";
        AppendInt(t, face.ToUnicode);
        t += " 0 R>>\nendobj\n";
        Write(t);
        resources += "/F";
        AppendInt(resources, font->Number);
        resources += ' ';
        AppendInt(resources, type0);
        resources += " 0 R";
    }
    resources += ">>";
}

// Writes what had to wait for the last page, then closes the file. A second call returns false
// because m_file is then null.
bool TPdfWriter::Finish() {
    if (!m_file)
        return false;
    std::string resources = "<</ProcSet[/PDF/Text/ImageC]";
    // WriteFonts writes whole objects to the file while adding their references to this string.
    // The resources object can therefore be started only after it returns.
    WriteFonts(resources);
    if (!m_images.empty()) {
        resources += "/XObject<<";
        for (const auto& [key, image] : m_images) {
            resources += "/Im";
            AppendInt(resources, image.first);
            resources += ' ';
            AppendInt(resources, image.second);
            resources += " 0 R";
        }
        resources += ">>";
    }
    if (!m_blends.empty()) {
        resources += "/ExtGState<<";
        // The blend value is used as an index into kModes, so the order of the names must follow
        // the values of TBlend.
        for (const auto& [blend, number] : m_blends) {
            static constexpr const char* kModes[] = {"Normal", "Multiply", "Screen", "Difference"};
            resources += "/GS";
            AppendInt(resources, number);
            resources += "<</BM/";
            resources += kModes[static_cast<int>(blend)];
            resources += ">>";
        }
        resources += ">>";
    }
    resources += ">>\nendobj\n";
    StartObject(m_resourcesObject);
    Write(resources);

    StartObject(m_pagesObject);
    std::string pages = "<</Type/Pages/Count ";
    AppendInt(pages, int64_t(m_pages.size()));
    pages += "/Kids[";
    for (size_t i = 0; i < m_pages.size(); ++i) {
        if (i)
            pages += ' ';
        AppendInt(pages, m_pages[i]);
        pages += " 0 R";
    }
    pages += "]>>\nendobj\n";
    Write(pages);

    const int32_t info = NewObject();
    StartObject(info);
    std::string about = "<</Creator(Quillane)/Producer(Quillane)";
    if (!m_title.empty()) {
        // A text string in UTF-16 (big-endian, with its byte-order mark), in hexadecimal.
        about += "/Title<FEFF";
        // Each UTF-16 unit becomes four digits, so "Aé" is written as FEFF004100E9. Hexadecimal
        // also avoids escaping parentheses and backslashes in the title.
        const QString title = QString::fromStdString(m_title);
        for (const QChar unit : title)
            AppendHex16(about, unit.unicode());
        about += '>';
    }
    char made[32];
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    std::strftime(made, sizeof made, "(D:%Y%m%d%H%M%SZ)", &utc);
    about += "/CreationDate";
    about += made;
    about += ">>\nendobj\n";
    Write(about);
    const int32_t catalog = NewObject();
    StartObject(catalog);
    std::string root = "<</Type/Catalog/Pages ";
    AppendInt(root, m_pagesObject);
    root += " 0 R>>\nendobj\n";
    Write(root);

    // Taken before the table is written, since startxref must point at its first byte. No object
    // may be added after this point, as the table lists m_offsets as it stands.
    const uint64_t xref = m_offset;
    std::string table = "xref\n0 ";
    // One more than the objects written, because entry 0 is the head of the free list that the
    // format requires.
    AppendInt(table, int64_t(m_offsets.size()) + 1);
    table += "\n0000000000 65535 f \n";
    for (const uint64_t offset : m_offsets) {
        char entry[24];
        // Each entry must be exactly 20 bytes, including the space before the newline, because
        // readers find entries by multiplication. An object directly after the 15-byte file header
        // is listed as 0000000015.
        std::snprintf(entry, sizeof entry, "%010llu 00000 n \n", static_cast<unsigned long long>(offset));
        table += entry;
    }
    table += "trailer\n<</Size ";
    AppendInt(table, int64_t(m_offsets.size()) + 1);
    table += "/Root ";
    AppendInt(table, catalog);
    table += " 0 R/Info ";
    AppendInt(table, info);
    table += " 0 R>>\nstartxref\n";
    AppendInt(table, int64_t(xref));
    table += "\n%%EOF\n";
    Write(table);
    // Closing flushes buffered data, so a full disk may show only here; the result therefore needs
    // both this and the m_ok kept from earlier writes.
    const bool closed = std::fclose(m_file) == 0;
    m_file = nullptr;
    return m_ok && closed;
}

} // namespace platform::pdf
