#include "platform/FontEngine.h"

#include "support/MachineFonts.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

using namespace platform;

namespace {

// Builds an ANSI request through MakeFont. A negative height gives the em size and a positive one
// the cell height, so -128 and 142 both come out as em 128 for Liberation Serif. A width of 0
// leaves the natural proportions.
TFontRef Font(const char* face, int32_t height, int32_t weight = 400, bool italic = false, int32_t width = 0) {
    TFontRequest request;
    request.FaceName = face;
    request.Height = height;
    request.Width = width;
    request.Weight = weight;
    request.Italic = italic;
    request.Charset = kCharsetAnsi;
    return MakeFont(request);
}

// The comparison is exact, case included, while ResolveFace accepts "arial" for "Arial". The
// pointer leads into the list that FontFamilies hands out, so use it before anything rebuilds that
// list; null means the family is not installed.
const TFontFamilyInfo* FindFamily(const std::string& name) {
    for (const TFontFamilyInfo& family : FontFamilies())
        if (family.Name == name)
            return &family;
    return nullptr;
}

} // namespace

TEST(FontEngineTest, WindowsNamesResolveToMetricCompatibleFaces) {
    // Match tells how the name was met: SameFamily when the requested name is the installed family
    // itself, Substitute when another family answers for it, even one with the same metrics.
    struct Case { const char* Name; int32_t Weight; bool Italic; const char* Face; bool BoldFace, ItalicFace; TFontMatch Match; };
    for (const Case& c : std::vector<Case>{
             {"Times New Roman", 400, false, "Liberation Serif", false, false, TFontMatch::Substitute},
             {"times new roman", 700, true, "Liberation Serif", true, true, TFontMatch::Substitute},
             {"Arial", 400, false, "Liberation Sans", false, false, TFontMatch::Substitute},
             {"Courier New", 700, false, "Liberation Mono", true, false, TFontMatch::Substitute},
             {"Helvetica", 400, false, "Liberation Sans", false, false, TFontMatch::Substitute},
             {"Calibri", 400, false, "Carlito", false, false, TFontMatch::Substitute},
             {"calibri", 700, true, "Carlito", true, true, TFontMatch::Substitute},
             {"Cambria", 400, false, "Caladea", false, false, TFontMatch::Substitute},
             {"Liberation Serif", 400, true, "Liberation Serif", false, true, TFontMatch::SameFamily},
             {"Symbol", 400, false, "Standard Symbols PS", false, false, TFontMatch::Substitute}}) {
        SCOPED_TRACE(std::string(c.Name) + ": " + MachineFontNote(c.Face));
        const TFaceInfo face = ResolveFace(c.Name, c.Weight, c.Italic);
        EXPECT_EQ(face.FamilyName, c.Face);
        // Boldness is compared by threshold and not by exact weight, so a bold file may state any
        // weight from 700 up.
        EXPECT_EQ(face.Weight >= 700, c.BoldFace);
        EXPECT_EQ(face.Italic, c.ItalicFace);
        EXPECT_EQ(face.Match, c.Match);
        EXPECT_FALSE(face.FilePath.empty());
    }
    // The Symbol flag follows the resolved face, so a substitute for "Symbol" must itself be a
    // symbol font and not a Latin one.
    EXPECT_TRUE(ResolveFace("Symbol", 400, false).Symbol);
    EXPECT_FALSE(ResolveFace("Arial", 400, false).Symbol);
}

TEST(FontEngineTest, UnknownNameGetsAnInstalledSubstitute) {
    // An unknown name is not an error: the answer is marked as a substitute, and its family must
    // also be found in the list that FontFamilies reports.
    const TFaceInfo face = ResolveFace("No Such Face Anywhere", 400, false);
    EXPECT_EQ(face.Match, TFontMatch::Substitute);
    EXPECT_NE(FindFamily(face.FamilyName), nullptr) << face.FamilyName;
}

TEST(FontEngineTest, FamiliesAreScalableSortedAndCarryTheirCharsets) {
    const auto& families = FontFamilies();
    ASSERT_FALSE(families.empty());
    // The order ignores case, so both names are lowered in copies before they are compared. Names
    // that differ only in case count as equal, and is_sorted accepts them in either order.
    EXPECT_TRUE(std::is_sorted(families.begin(), families.end(), [](const auto& a, const auto& b) {
        std::string x = a.Name, y = b.Name;
        std::transform(x.begin(), x.end(), x.begin(), ::tolower);
        std::transform(y.begin(), y.end(), y.begin(), ::tolower);
        return x < y;
    }));

    const TFontFamilyInfo* serif = FindFamily("Liberation Serif");
    ASSERT_NE(serif, nullptr) << MachineFontNote("Liberation Serif");
    // The code-page bits of the newer of the two installed versions (0x600001BF) name
    // Latin 1, Latin 2, Cyrillic, Greek, Turkish, Hebrew, Baltic and Vietnamese; ANSI
    // comes first, as the family's own set.
    EXPECT_EQ(serif->Charsets, (std::vector<int32_t>{kCharsetAnsi, kCharsetEastEurope, kCharsetRussian, kCharsetGreek,
                                                      kCharsetTurkish, kCharsetHebrew, kCharsetBaltic,
                                                      kCharsetVietnamese}));
    // The low two bits hold the pitch and the bits above them the family class, so the mask leaves
    // the class out. For the monospaced family below the whole value is compared.
    EXPECT_EQ(serif->PitchAndFamily & 3, kVariablePitch);
    EXPECT_FALSE(serif->Symbol);

    const TFontFamilyInfo* mono = FindFamily("Liberation Mono");
    ASSERT_NE(mono, nullptr) << MachineFontNote("Liberation Mono");
    EXPECT_EQ(mono->PitchAndFamily, kFixedPitch | kFamilyModern);

    const TFontFamilyInfo* symbol = FindFamily("Standard Symbols PS");
    ASSERT_NE(symbol, nullptr) << MachineFontNote("Standard Symbols PS");
    EXPECT_TRUE(symbol->Symbol);
    // A symbol font lists the symbol set alone; an ANSI entry here would offer it for ordinary
    // text.
    EXPECT_EQ(symbol->Charsets, std::vector<int32_t>{kCharsetSymbol});

    // Type 1 copies of the same families are not listed twice, and no bitmap font appears.
    EXPECT_EQ(std::count_if(families.begin(), families.end(), [](const auto& f) { return f.Name == "Nimbus Roman"; }), 1);
}

// Reads the list three ways: before the cache file is named, with the file named but not yet
// there, and with the file the second reading left behind. The three lists are copied by value,
// because a later reading may replace the one FontFamilies refers to.
TEST(FontEngineTest, FamiliesFromTheTraitsCacheAreThoseOfAFreshReading) {
    const std::string file = (ScratchFolder() / "font-list.cache").string();
    std::filesystem::remove(file);
    SetFontListCacheFile("");
    const std::vector<TFontFamilyInfo> fresh = FontFamilies();
    SetFontListCacheFile(file);
    const std::vector<TFontFamilyInfo> cold = FontFamilies();
    ASSERT_TRUE(std::filesystem::exists(file));
    const std::string written = ReadTextFile(file);
    // The time is kept as well as the text: a rewrite with identical bytes would pass a comparison
    // of contents alone.
    const auto writtenAt = std::filesystem::last_write_time(file);

    // Moving the setting away and back makes the next call start from the file on disk, which
    // nothing touches in between.
    SetFontListCacheFile("");
    SetFontListCacheFile(file);
    const std::vector<TFontFamilyInfo> warm = FontFamilies();
    // The setting is process-wide, so it is taken off the scratch file before the checks; a
    // failing check then cannot leave it there for later tests.
    SetFontListCacheFile("");
    EXPECT_EQ(cold, fresh);
    EXPECT_EQ(warm, fresh);
    // Every face was found in the cache, so it was not written again.
    EXPECT_EQ(ReadTextFile(file), written);
    EXPECT_EQ(std::filesystem::last_write_time(file), writtenAt);
}

// Liberation Serif, 2048 units per em: winAscent 1825, winDescent 443, hhea
// 1825 / -443 with line gap 87, xAvgCharWidth 1124, advanceWidthMax 2730.
TEST(FontEngineTest, MetricsScaleTheDesignValuesWithRounding) {
    // Each value is design units * em / 2048, rounded to nearest. At em 16 the ascent is 1825/128
    // = 14.26, so 14, the average width 1124/128 = 8.78, so 9, and the line gap 87/128 = 0.68, so
    // 1. The em 1 row shows that a small value may round to 0.
    struct Case { int32_t Height; int32_t Em, Ascent, Descent, ExternalLeading, AveWidth, MaxWidth; };
    for (const Case& c : std::vector<Case>{
             // 12 pt at the layout scale: em 128; 1825/16 = 114.06, 443/16 = 27.69, 87/16 = 5.44
             {-128, 128, 114, 28, 5, 70, 171},
             {-16, 16, 14, 3, 1, 9, 21},
             // A positive height is the cell: 142 * 2048 / 2268 = 128.2, em 128
             {142, 128, 114, 28, 5, 70, 171},
             {-1, 1, 1, 0, 0, 1, 1}}) {
        SCOPED_TRACE(c.Height);
        const TFontRef font = Font("Times New Roman", c.Height);
        const TTextMetrics& m = font->Metrics();
        EXPECT_EQ(font->EmHeight(), c.Em);
        EXPECT_EQ(m.Ascent, c.Ascent);
        EXPECT_EQ(m.Descent, c.Descent);
        // The height is the sum of the two rounded parts, not a rounding of its own: at em 16 it
        // is 14 + 3 = 17, while 2268/128 = 17.72 would round to 18.
        EXPECT_EQ(m.Height, c.Ascent + c.Descent);
        // Internal leading is what the cell has beyond the em: 142 - 128 = 14 at em 128, and 17 -
        // 16 = 1 at em 16.
        EXPECT_EQ(m.InternalLeading, m.Height - c.Em);
        EXPECT_EQ(m.ExternalLeading, c.ExternalLeading);
        EXPECT_EQ(m.AveCharWidth, c.AveWidth);
        EXPECT_EQ(m.MaxCharWidth, c.MaxWidth);
        EXPECT_EQ(m.Weight, 400);
        EXPECT_EQ(m.Charset, kCharsetAnsi);
        EXPECT_EQ(m.FirstChar, 32);
    }
}

// Design advances of Liberation Serif: H 1479, e 909, l 569, o 1024 (of 2048).
TEST(FontEngineTest, WidthsOfHelloComeFromTheDesignAdvances) {
    // The letters are rounded one by one and then added. At em 20 that gives 14 + 9 + 6 + 6 + 10 =
    // 45, while the unrounded widths add up to 44.43, so rounding the total would lose a pixel.
    struct Case { int32_t Em; int32_t H, e, l, o; };
    for (const Case& c : std::vector<Case>{
             {128, 92, 57, 36, 64},  // 92.44, 56.81, 35.56, 64
             {20, 14, 9, 6, 10},     // 14.44, 8.88, 5.56, 10
             {16, 12, 7, 4, 8}}) {   // 11.55, 7.10, 4.45, 8
        SCOPED_TRACE(c.Em);
        const TFontRef font = Font("Times New Roman", -c.Em);
        const TWidthTable& widths = font->ByteWidths(1252);
        int32_t sum = 0;
        for (char ch : std::string("Hello"))
            sum += widths[static_cast<uint8_t>(ch)];
        EXPECT_EQ(sum, c.H + c.e + 2 * c.l + c.o);
        EXPECT_EQ(widths['H'], c.H);
        EXPECT_EQ(font->CharWidth(U'o'), c.o);
        // The text width must equal the plain sum of the byte widths; kerning has no part in it.
        EXPECT_EQ(font->TextWidth(u"Hello"), sum);
    }
}

TEST(FontEngineTest, ByteWidthsFollowTheCodePage) {
    const TFontRef font = Font("Times New Roman", -128);
    // Byte 0xC0 is A grave in 1252 and Cyrillic A in 1251.
    EXPECT_EQ(font->ByteWidths(1252)[0xC0], font->CharWidth(U'\u00C0'));
    // The same byte is looked up under another code page on the same font, so tables have to be
    // kept per code page and not just per font.
    EXPECT_EQ(font->ByteWidths(1251)[0xC0], font->CharWidth(U'\u0410'));
    // Asking again gives the same table, not a new one.
    EXPECT_EQ(&font->ByteWidths(1252), &font->ByteWidths(1252));

    // CharWidths takes a caller's own map from bytes to characters instead of a code page. Here
    // byte 1 stands for H and the other bytes for l, which gives 92 and 36 at em 128.
    std::array<char16_t, 256> chars{};
    chars.fill(u'l');
    chars[1] = u'H';
    const TWidthTable widths = font->CharWidths(chars);
    EXPECT_EQ(widths[0], 36);
    EXPECT_EQ(widths[1], 92);
}

TEST(FontEngineTest, SymbolFontMapsBytesToItsPrivateUseCharacters) {
    TFontRequest request;
    request.FaceName = "Symbol";
    request.Height = -128;
    request.Charset = kCharsetSymbol;
    const TFontRef font = MakeFont(request);
    EXPECT_EQ(font->Metrics().Charset, kCharsetSymbol);
    // Symbol bytes are moved into the private use area at U+F000 plus the byte, so 0x61 becomes
    // U+F061 even though code page 1252 is passed.
    EXPECT_EQ(font->CharsOfBytes("a", 1252), u"\uF061");
    // Byte "a" is alpha, whichever form the character comes in.
    EXPECT_NE(font->GlyphIndex(U'\uF061'), 0u);
    // Glyph 0 is the missing glyph, so this equality proves something only together with the check
    // before it; two missing characters would be equal too.
    EXPECT_EQ(font->GlyphIndex(U'\uF061'), font->GlyphIndex(U'a'));
    EXPECT_EQ(font->ByteWidths(1252)['a'], font->CharWidth(U'\uF061'));
    EXPECT_GT(font->ByteWidths(1252)['a'], 0);
}

TEST(FontEngineTest, AdvancesOfUtf16Text) {
    SCOPED_TRACE(MachineFontNote("DejaVu Sans"));
    const TFontRef font = Font("DejaVu Sans", -32);
    std::vector<int32_t> advances;
    // The result has one entry per UTF-16 unit, so the text gives four: A, the two halves of
    // U+1D400, and B. The first half carries the whole width and the second 0, which keeps indexes
    // into the text and the advances in step.
    font->Advances(u"A\U0001D400B", advances); // a character beyond the BMP in the middle
    ASSERT_EQ(advances.size(), 4u);
    EXPECT_EQ(advances[0], font->CharWidth(U'A'));
    EXPECT_EQ(advances[1], font->CharWidth(U'\U0001D400'));
    EXPECT_EQ(advances[2], 0);
    EXPECT_EQ(advances[3], font->CharWidth(U'B'));
    // A lone surrogate is measured on its own (the missing glyph), not joined with its neighbour.
    font->Advances(u"\xD800" u"A", advances);
    // The vector still held four entries from the call before, so a size of 2 shows that Advances
    // replaces its contents and does not append.
    ASSERT_EQ(advances.size(), 2u);
    EXPECT_EQ(advances[1], font->CharWidth(U'A'));
}

TEST(FontEngineTest, RequestedWidthStretchesHorizontally) {
    const TFontRef normal = Font("Times New Roman", -128);
    // The requested width is an average character width. The normal average at em 128 is 70, so 35
    // is asked for here, and horizontal measures should halve while em height and ascent stay as
    // they were.
    const TFontRef half = Font("Times New Roman", -128, 400, false, normal->Metrics().AveCharWidth / 2);
    EXPECT_EQ(half->EmHeight(), 128);
    EXPECT_EQ(half->Metrics().Ascent, normal->Metrics().Ascent);
    // One pixel of tolerance covers rounding, since the stretch is derived from an average that
    // was already rounded.
    EXPECT_NEAR(half->Metrics().AveCharWidth, normal->Metrics().AveCharWidth / 2, 1);
    EXPECT_NEAR(half->CharWidth(U'H'), normal->CharWidth(U'H') / 2, 1);
}

TEST(FontEngineTest, FontsAreCachedAndSizesClamped) {
    // Fonts are shared by their request, with the face name compared without case. Both references
    // live until the end of the statement, so equal addresses cannot come from one font being
    // freed and its memory used again.
    EXPECT_EQ(Font("Times New Roman", -40).get(), Font("TIMES NEW ROMAN", -40).get());
    EXPECT_NE(Font("Times New Roman", -40).get(), Font("Times New Roman", -41).get());
    EXPECT_NE(Font("Times New Roman", -40).get(), Font("Times New Roman", -40, 700).get());
    // A height of 0 carries no size and selects the default em.
    EXPECT_EQ(Font("Times New Roman", 0)->EmHeight(), kDefaultEmHeight);
    // A damaged size neither overflows nor asks for a gigantic face.
    EXPECT_EQ(Font("Times New Roman", INT32_MIN)->EmHeight(), kMaxEmHeight);
    // INT32_MIN has no positive counterpart in 32 bits, so it must be clamped without a plain
    // negation. The largest positive height, read as a cell height, has to end at the same limit.
    EXPECT_EQ(Font("Times New Roman", INT32_MAX)->EmHeight(), kMaxEmHeight);
    EXPECT_GT(Font("Times New Roman", INT32_MIN)->CharWidth(U'H'), 0);
}

TEST(FontEngineTest, KerningPairsOfLiberationSerif) {
    const TFontRef font = Font("Times New Roman", -128);
    const std::vector<TKerningPair>& pairs = font->KerningPairs(1252);
    ASSERT_FALSE(pairs.empty());
    // Pairs are ordered by first byte and then by second, and the bytes are those of the requested
    // code page.
    EXPECT_TRUE(std::is_sorted(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) {
        return a.First != b.First ? a.First < b.First : a.Second < b.Second;
    }));
    // Looks a pair up by its bytes. The casts keep a byte above 0x7F from turning negative where
    // char is signed, and a pair that is not listed counts as 0, as "oo" does below.
    auto amount = [&](char a, char b) {
        for (const TKerningPair& pair : pairs)
            if (pair.First == uint8_t(a) && pair.Second == uint8_t(b))
                return pair.Amount;
        return 0;
    };
    // "AV" is -264 units: -16.5 pixels at em 128, rounded away from zero.
    EXPECT_EQ(amount('A', 'V'), -17);
    EXPECT_LT(amount('T', 'e'), 0);
    EXPECT_EQ(amount('o', 'o'), 0);
    for (const TKerningPair& pair : pairs) {
        // Control bytes have no place in the list, so both halves start at the space, 32.
        EXPECT_GE(pair.First, 32);
        EXPECT_GE(pair.Second, 32);
    }
    // The same font asked again answers from its cache.
    EXPECT_EQ(&font->KerningPairs(1252), &pairs);
    // Another size reuses the measured design amounts, scaled.
    const TFontRef small = Font("Times New Roman", -16);
    const auto& smallPairs = small->KerningPairs(1252);
    // Equal counts mean that no pair is left out for being small at this size: at em 16 "AV" is
    // only about -2 pixels, and weaker pairs come close to 0.
    ASSERT_EQ(smallPairs.size(), pairs.size());
}

TEST(FontEngineTest, FontDataReturnsTablesAndTheWholeFile) {
    const TFontRef font = Font("Times New Roman", -16);
    const std::vector<uint8_t> head = font->FontData(FontTableTag("head"));
    // The head table has a fixed length of 54 bytes, and font files store numbers high byte first,
    // so 2048 is read as 0x08, 0x00.
    ASSERT_EQ(head.size(), 54u);
    EXPECT_EQ((head[18] << 8) | head[19], 2048); // unitsPerEm
    const std::vector<uint8_t> os2 = font->FontData(FontTableTag("OS/2"));
    // 78 bytes is the oldest form of this table and later forms are longer, so the length is
    // checked from below.
    ASSERT_GE(os2.size(), 78u);
    EXPECT_EQ((os2[74] << 8) | os2[75], 1825); // usWinAscent
    // A tag the font does not have gives an empty result and not an error, so callers must test
    // for that before they index into it.
    EXPECT_TRUE(font->FontData(FontTableTag("zzzz")).empty());

    const std::vector<uint8_t> file = font->FontData(0);
    // Opening at the end makes tellg report the file's length. Tag 0 asks for the whole file and
    // not for a table.
    std::ifstream in(font->Face().FilePath, std::ios::binary | std::ios::ate);
    EXPECT_EQ(file.size(), static_cast<size_t>(in.tellg()));
}

// A later face of a collection was drawn with the collection's first face.
TEST(FontEngineTest, ALaterFaceOfACollectionStandsAsAFileOfItsOwn) {
    const TFontRef font = Font("Noto Sans CJK SC", -16);
    // Index 0 is the first or sole face of its file, and then there is nothing to take out of a
    // collection.
    if (font->Face().FaceIndex == 0)
        GTEST_SKIP() << "\"Noto Sans CJK SC\" is not a later face of a collection here (Debian package fonts-noto-cjk)";
    const std::vector<uint8_t> file = font->FaceFileData();
    ASSERT_GE(file.size(), 12u);
    // Reads big-endian numbers at a byte offset. u16 returns 32 bits, so u32 can shift it by 16
    // without losing the high half.
    const auto u16 = [&](size_t at) { return uint32_t(file[at] << 8 | file[at + 1]); };
    const auto u32 = [&](size_t at) { return u16(at) << 16 | u16(at + 2); };
    EXPECT_EQ(u32(0), FontTableTag("OTTO")) << "CFF outlines";
    const uint32_t tables = u16(4);
    // The file starts with a 12-byte header, followed by a 16-byte record per table: tag,
    // checksum, offset, length. This check must come before the loop, which reads those records
    // without further tests.
    ASSERT_GE(file.size(), 12 + 16 * size_t(tables));
    int checked = 0;
    for (uint32_t i = 0; i < tables; ++i) {
        const size_t entry = 12 + 16 * i;
        const uint32_t tag = u32(entry), offset = u32(entry + 8), length = u32(entry + 12);
        // The offset is widened before the addition, so that two large 32-bit values do not wrap
        // round to a small sum. The comparison of table bytes below relies on this bound.
        ASSERT_LE(size_t(offset) + length, file.size());
        EXPECT_EQ(offset % 4, 0u);
        // The record before is 16 bytes back, and the first record has none: reading there would
        // land before the start of the file.
        if (i > 0) {
            EXPECT_LT(u32(entry - 16), tag) << "sorted by tag";
        }
        // These two tables tell one face of a collection from another, so they show that the right
        // face was taken and not just a well-formed one.
        if (tag == FontTableTag("name") || tag == FontTableTag("cmap")) {
            const std::vector<uint8_t> own = font->FontData(tag);
            EXPECT_TRUE(std::equal(own.begin(), own.end(), file.begin() + offset, file.begin() + offset + length));
            EXPECT_EQ(own.size(), length);
            ++checked;
        }
    }
    // Without the count, a file lacking either table would pass, since the loop would have nothing
    // to compare.
    EXPECT_EQ(checked, 2) << "the face's own naming and character map";
    EXPECT_EQ(Font("Times New Roman", -16)->FaceFileData(), Font("Times New Roman", -16)->FontData(0))
        << "a face of its own is its whole file";
}

TEST(FontEngineTest, FontListRefreshAndPrivateFonts) {
    // The result says whether the list changed, so a call with no change in between must answer
    // false.
    EXPECT_FALSE(RefreshFontList()); // nothing changed since the list was read
    EXPECT_FALSE(AddPrivateFontFile(QUL_TEST_DATA "/no-such-font.ttf"));
    // A file that exists but holds plain text must be refused just like a missing one.
    const std::string notAFont = std::string(QUL_SHARED_DIR) + "/ARCHITECTURE.md";
    EXPECT_FALSE(AddPrivateFontFile(notAFont));

    // A portable copy's own font file joins the process's fonts.
    const std::string copy = ScratchFolder().string() + "/PrivateCopy.ttf";
    {
        // The inner block closes both streams, so the copy is fully written before the engine
        // opens it.
        std::ifstream in(ResolveFace("Liberation Serif", 400, false).FilePath, std::ios::binary);
        std::ofstream out(copy, std::ios::binary);
        out << in.rdbuf();
    }
    // The copy bears the same family name as the installed font, so the lookups after it check
    // that a duplicate does not disturb the family or its use as a substitute.
    EXPECT_TRUE(AddPrivateFontFile(copy));
    EXPECT_NE(FindFamily("Liberation Serif"), nullptr);
    EXPECT_EQ(ResolveFace("Times New Roman", 400, false).FamilyName, "Liberation Serif");
}

TEST(FontEngineTest, CharsetCodePages) {
    // The OEM and default sets name no fixed code page and give 0, which a caller must resolve by
    // itself.
    struct Case { int32_t Charset; uint32_t CodePage; };
    for (const Case& c : std::vector<Case>{{kCharsetAnsi, 1252}, {kCharsetEastEurope, 1250}, {kCharsetRussian, 1251},
                                           {kCharsetGreek, 1253}, {kCharsetTurkish, 1254}, {kCharsetHebrew, 1255},
                                           {kCharsetArabic, 1256}, {kCharsetBaltic, 1257}, {kCharsetVietnamese, 1258},
                                           {kCharsetThai, 874}, {kCharsetShiftJis, 932}, {kCharsetGb2312, 936},
                                           {kCharsetHangul, 949}, {kCharsetChineseBig5, 950}, {kCharsetSymbol, 42},
                                           {kCharsetOem, 0}, {kCharsetDefault, 0}}) {
        SCOPED_TRACE(c.Charset);
        EXPECT_EQ(CodePageOfCharset(c.Charset), c.CodePage);
    }
}

namespace {

// Whether an installed face holds Japanese text; the stand-in tests skip without one.
bool HasJapaneseFace() {
    // The two ends of the range come from separate calls, which works because FontFamilies refers
    // to one list and does not return a fresh copy.
    return std::any_of(FontFamilies().begin(), FontFamilies().end(), [](const TFontFamilyInfo& family) {
        return std::find(family.Charsets.begin(), family.Charsets.end(), kCharsetShiftJis) != family.Charsets.end();
    });
}

// Like Font, but with the character set open, because it takes part in choosing which face stands
// in for a missing character.
TFontRef FontInCharset(const char* face, int32_t height, int32_t charset, int32_t weight = 400) {
    TFontRequest request;
    request.FaceName = face;
    request.Height = height;
    request.Weight = weight;
    request.Charset = charset;
    return MakeFont(request);
}

} // namespace

// Japanese documents name Latin fonts for their Japanese text: without a
// stand-in the text measured and drew as the missing glyph's boxes.
TEST(FontEngineTest, CharactersTheFaceLacksAreMeasuredInAFaceThatHasThem) {
    if (!HasJapaneseFace())
        GTEST_SKIP() << "no installed face holds Japanese text (Debian package fonts-noto-cjk)";
    const TFontRef latin = FontInCharset("Times New Roman", -20, kCharsetShiftJis);
    ASSERT_EQ(latin->GlyphIndex(U'\u65E5'), 0u) << "the Latin face itself lacks the character";

    const TFont& cjk = latin->FontFor(U'\u65E5');
    ASSERT_NE(&cjk, latin.get());
    EXPECT_NE(cjk.GlyphIndex(U'\u65E5'), 0u);
    EXPECT_EQ(cjk.EmHeight(), 20);
    EXPECT_EQ(cjk.EmWidth(), 20);
    EXPECT_EQ(&latin->FontFor(U'\u672C'), &cjk) << "one stand-in serves the whole script";
    EXPECT_EQ(latin->CharWidth(U'\u65E5'), cjk.CharWidth(U'\u65E5'));
    EXPECT_EQ(latin->CharWidth(U'\u65E5'), 20) << "an ideograph is an em wide";

    std::vector<int32_t> advances;
    latin->Advances(u"A\u65E5\u3042", advances);
    EXPECT_EQ(advances, (std::vector<int32_t>{latin->CharWidth(U'A'), 20, cjk.CharWidth(U'\u3042')}));
    // A half-width katakana byte of the Japanese code page.
    EXPECT_EQ(latin->ByteWidths(932)[0xB1], cjk.CharWidth(U'\uFF71'));
    EXPECT_EQ(latin->TextWidth(u"\u65E5\u672C"), 40);

    // The character set asked for picks the language's forms of a Han character.
    const std::string japanese = cjk.Face().FamilyName;
    const std::string chinese = FontInCharset("Times New Roman", -20, kCharsetGb2312)->FontFor(U'\u65E5').Face().FamilyName;
    // The names are compared only when a family of the CJK kind was picked; another Japanese face
    // need not carry a language mark in its name.
    if (japanese.find("CJK") != std::string::npos) {
        EXPECT_NE(japanese.find("JP"), std::string::npos) << japanese;
        EXPECT_NE(chinese.find("SC"), std::string::npos) << chinese;
    }
}

TEST(FontEngineTest, CharactersTheFaceHasKeepTheirFace) {
    const TFontRef latin = FontInCharset("Times New Roman", -20, kCharsetShiftJis);
    struct Case {
        char32_t Char;
        const char* Why;
    };
    for (const Case& c : {Case{U'A', "Latin"}, Case{U'\u00E9', "accented Latin"}, Case{U'\t', "a control character"},
                          Case{U'\u0378', "unassigned: no face has it"},
                          Case{U'\uF041', "private use: symbol text stays in its face"}}) {
        SCOPED_TRACE(c.Why);
        EXPECT_EQ(&latin->FontFor(c.Char), latin.get());
    }
    EXPECT_EQ(&latin->FontFor(U'\u0378'), latin.get()) << "asked again";

    // A symbol font draws its own characters, whatever they are.
    const TFontRef symbol = FontInCharset("Symbol", -20, kCharsetSymbol);
    // A symbol font is exempt even for a character that other installed faces may have.
    EXPECT_EQ(&symbol->FontFor(U'\u65E5'), symbol.get());
}

TEST(FontEngineTest, AStandInKeepsTheBoldOrItalicStyle) {
    if (!HasJapaneseFace())
        GTEST_SKIP() << "no installed face holds Japanese text (Debian package fonts-noto-cjk)";
    const TFont& regular = FontInCharset("Arial", -20, kCharsetShiftJis)->FontFor(U'\u65E5');
    const TFont& bold = FontInCharset("Arial", -20, kCharsetShiftJis, 700)->FontFor(U'\u65E5');
    ASSERT_NE(bold.GlyphIndex(U'\u65E5'), 0u);
    EXPECT_GE(bold.Face().Weight, regular.Face().Weight);
    // A family with a single file gives the same weight twice, so strictly heavier is demanded
    // only when two files of one family were found.
    if (bold.Face().FamilyName == regular.Face().FamilyName && bold.Face().FilePath != regular.Face().FilePath) {
        EXPECT_GT(bold.Face().Weight, regular.Face().Weight);
    }
}

namespace {

// An installed family that has no bold and no italic file.
std::string FamilyWithoutStyleFiles() {
    for (const char* name : {"DejaVu Math TeX Gyre", "Noto Mono", "Droid Sans Fallback", "OpenSymbol"}) {
        // Bold italic is asked for, so one call shows both lacks. SameFamily rules out a name that
        // is not installed, whose substitute would answer with flags of its own.
        const TFaceInfo face = ResolveFace(name, 700, true);
        if (face.Match == TFontMatch::SameFamily && face.SyntheticBold && face.SyntheticItalic)
            return name;
    }
    return {};
}

// Takes the em as a positive number and negates it for the request. The character set stays at the
// request's default.
TFontRef StyledFont(const std::string& name, int32_t emHeight, int32_t weight, bool italic) {
    TFontRequest request;
    request.Height = -emHeight;
    request.FaceName = name;
    request.Weight = weight;
    request.Italic = italic;
    return MakeFont(request);
}

} // namespace

TEST(FontEngineTest, OnlyStylesAFamilyLacksAreSynthetic) {
    struct Case { const char* Name; int32_t Weight; bool Italic; bool Bold, Slanted; };
    for (const Case& c : std::vector<Case>{{"Times New Roman", 700, true, false, false},
                                           {"Times New Roman", 400, false, false, false},
                                           {"Times New Roman", 500, false, false, false}}) {
        SCOPED_TRACE(std::string(c.Name) + " " + std::to_string(c.Weight));
        const TFaceInfo face = ResolveFace(c.Name, c.Weight, c.Italic);
        EXPECT_EQ(face.SyntheticBold, c.Bold);
        EXPECT_EQ(face.SyntheticItalic, c.Slanted);
    }
    const std::string family = FamilyWithoutStyleFiles();
    if (family.empty())
        GTEST_SKIP() << "no installed family lacks bold and italic files";
    EXPECT_FALSE(ResolveFace(family, 400, false).SyntheticBold);
    // Synthetic bold starts somewhere above 500 and no later than 600: a medium request is served
    // by the regular file as it is.
    EXPECT_TRUE(ResolveFace(family, 600, false).SyntheticBold);
    EXPECT_FALSE(ResolveFace(family, 500, false).SyntheticBold);
    // The metrics say what was asked, as the drawing shows it.
    const TFontRef boldItalic = StyledFont(family, 24, 700, true);
    // The file found is a regular one, so 700 and italic can only come from the request.
    EXPECT_EQ(boldItalic->Metrics().Weight, 700);
    EXPECT_EQ(boldItalic->Metrics().Italic, 1);
}

// FreeType's emboldening widens each advancing glyph by em / 24: at an em of
// 48 that is 2 pixels, whatever the rounding of the regular width.
TEST(FontEngineTest, SyntheticBoldIsWiderByTheEmboldening) {
    const std::string family = FamilyWithoutStyleFiles();
    if (family.empty())
        GTEST_SKIP() << "no installed family lacks bold and italic files";
    // Both sizes divide evenly by 24, so the widening is exactly 2 and 3 pixels and no rounding
    // blurs the comparison.
    for (int32_t em : {48, 72}) {
        SCOPED_TRACE(em);
        const TFontRef regular = StyledFont(family, em, 400, false);
        const TFontRef bold = StyledFont(family, em, 700, false);
        const TFontRef italic = StyledFont(family, em, 400, true);
        ASSERT_NE(regular.get(), bold.get());
        for (char32_t c : {U'i', U'm', U'W', U' '}) {
            EXPECT_EQ(bold->CharWidth(c), regular->CharWidth(c) + em / 24) << char(c);
            // Slanting leans the outline but leaves the advance alone, so italic text breaks into
            // lines as regular text does.
            EXPECT_EQ(italic->CharWidth(c), regular->CharWidth(c)) << char(c);
        }
        // The widths layout reads are the same ones.
        EXPECT_EQ(bold->ByteWidths(1252)['m'], bold->CharWidth(U'm'));
        EXPECT_EQ(bold->TextWidth(u"mm"), 2 * bold->CharWidth(U'm'));
    }
}

// The faces, the shaper and the raw fonts read one mapping of a font file;
// a file written again since is mapped again, with its new bytes.
TEST(FontEngineTest, AFontFileIsMappedOnceUntilItChanges) {
    // The process id keeps test runs going on at the same time from writing to the same file.
    const std::string path = testing::TempDir() + "qul-mapped-font-" + std::to_string(::getpid()) + ".ttf";
    // The unnamed stream closes at the end of the statement, so the bytes are in the file before
    // it is mapped.
    std::ofstream(path, std::ios::binary) << "first";
    const std::span<const uint8_t> first = MappedFontFile(path);
    ASSERT_EQ(std::string(first.begin(), first.end()), "first");
    EXPECT_EQ(MappedFontFile(path).data(), first.data()) << "the same mapping";

    // The new text has 7 bytes against 5, so the change shows in the file's size as well as in its
    // time. The first span is not read again after this point.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << "second!";
    const std::span<const uint8_t> second = MappedFontFile(path);
    EXPECT_EQ(std::string(second.begin(), second.end()), "second!");

    std::remove(path.c_str());
    // A missing file and an empty one both give an empty span, so a caller needs one test for
    // either.
    EXPECT_TRUE(MappedFontFile(path).empty()) << "no file";
    std::ofstream(path, std::ios::binary);
    EXPECT_TRUE(MappedFontFile(path).empty()) << "an empty file";
    std::remove(path.c_str());
}
