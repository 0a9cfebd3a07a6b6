/*
 * Holds the fixed texts that other code shows to the user, and a table of Unicode blocks with the
 * search that maps a character to its block. The name tables are read by position, so moving or
 * inserting a row changes what an index means. Their sizes come from the header: one text too many
 * does not compile, but one too few leaves a null pointer at the end. The header's extern
 * declarations also give these const objects external linkage; without that include they would be
 * private to this source file.
 */
#include "foundation/base/Constants.h"

#include <algorithm>

const std::array<const char*, kDocumentFormatCount> kDocumentFormatNames = {
    "Rich Text Format", "MS Word DOC", "MS Word DOCX", "OpenDocument ODF",
    "Encrypted Document", "Windows Write", "Plain Text"};

// Each entry is a caption and a file pattern separated by "|". The rows must stay in step with
// kDocumentFormatNames, since one format code indexes both: code 4 gives "Encrypted Document"
// there and the *.cod filter here.
const std::array<const char*, kDocumentFormatCount> kDocumentFormatFilters = {
    "Rich Text Format (*.rtf)|*.rtf", "MS Word DOC (*.doc)|*.doc",
    "MS Word DOCX (*.docx)|*.docx",   "OpenDocument ODF (*.odt)|*.odt",
    "Encrypted Documents (*.cod)|*.cod", "Windows Write (*.wri)|*.wri",
    "Text Files (*.txt)|*.txt"};

// These positions are not document format codes. Index 3 is the encrypted format here but
// OpenDocument in kDocumentFormatNames, and index 4 is plain text here but the encrypted format
// there, so an index must be converted before it is used with the other table.
const std::array<const char*, kBatchFormatCount> kBatchFormatNames = {
    "RTF Documents", "MS Word DOC Documents", "MS Word DOCX Documents", "Encrypted COD Documents",
    "Plain Text Documents"};

const char* const kNormalTemplateName = "Normal.rtf";
const char* const kPlainTemplateName = "Plain.rtf";

const char* ZoomKindName(int32_t kind) {
    static constexpr const char* kNames[] = {"Page Width", "Text Width", "Whole Pages", "Two Pages"};
    // Kinds count from 1 and the array from 0, so kind 3 reads kNames[2], "Whole Pages". The range
    // test comes first and keeps zero, negative and larger kinds from indexing outside the array;
    // they get an empty string, never null.
    return kind >= 1 && kind <= 4 ? kNames[kind - 1] : "";
}

const std::array<const char*, kBreakKindCount> kBreakKindNames = {
    "Page Break",
    "Column Break",
    "Section Break (Continuous)",
    "Section Break (Next Page)",
    "Section Break (Even Page)",
    "Section Break (Odd Page)"};

// The position is the item's number: 0 is the caret's page and section, 12 the writing speed. A
// new item also needs kStatusBarItemCount raised.
const std::array<const char*, kStatusBarItemCount> kStatusBarItemNames = {
    "Caret position (page and section)",
    "Caret position (line and column)",
    "Modified",
    "Insert/Overwrite mode",
    "Status icons",
    "Current language",
    "Spellcheck status",
    "Characters without spaces",
    "Characters with spaces",
    "Words",
    "File size",
    "Writing time",
    "Writing speed"};

const char* const kInsertModeMark = "Ins";
const char* const kOverwriteModeMark = "Ovr";

const std::array<const char*, kFileTypeCount> kFileTypeNames = {
    "Quillane Document", "Quillane Encrypted Document", "Quillane Document Project",
    "Quillane Spellchecker", "Quillane Sound Scheme"};

// Both ends of a row belong to its block. The table is constexpr so that the check below it can
// run while compiling. Surrogates have rows of their own, so a lone half of a UTF-16 pair still
// finds a block. UnicodeRangeIndex returns the row's position, so a row added in the middle shifts
// the index of every later block, and kUnicodeRangeCount has to grow with it.
constexpr std::array<TUnicodeRange, kUnicodeRangeCount> kUnicodeRanges = {{
    {0x0020, 0x007F, "Basic Latin"},
    {0x0080, 0x00FF, "Latin-1"},
    {0x0100, 0x017F, "Latin Extended-A"},
    {0x0180, 0x024F, "Latin Extended-B"},
    {0x0250, 0x02AF, "IPA Extensions"},
    {0x02B0, 0x02FF, "Spacing Modifier Letters"},
    {0x0300, 0x036F, "Combining Diacritical Marks"},
    {0x0370, 0x03FF, "Greek and Coptic"},
    {0x0400, 0x04FF, "Cyrillic"},
    {0x0500, 0x052F, "Cyrillic Supplementary"},
    {0x0530, 0x058F, "Armenian"},
    {0x0590, 0x05FF, "Hebrew"},
    {0x0600, 0x06FF, "Arabic"},
    {0x0700, 0x074F, "Syriac"},
    {0x0750, 0x077F, "Arabic Supplement"},
    {0x0780, 0x07BF, "Thaana"},
    {0x0900, 0x097F, "Devanagari"},
    {0x0980, 0x09FF, "Bengali"},
    {0x0A00, 0x0A7F, "Gurmukhi"},
    {0x0A80, 0x0AFF, "Gujarati"},
    {0x0B00, 0x0B7F, "Oriya"},
    {0x0B80, 0x0BFF, "Tamil"},
    {0x0C00, 0x0C7F, "Telugu"},
    {0x0C80, 0x0CFF, "Kannada"},
    {0x0D00, 0x0D7F, "Malayalam"},
    {0x0D80, 0x0DFF, "Sinhala"},
    {0x0E00, 0x0E7F, "Thai"},
    {0x0E80, 0x0EFF, "Lao"},
    {0x0F00, 0x0FFF, "Tibetan"},
    {0x1000, 0x109F, "Myanmar"},
    {0x10A0, 0x10FF, "Georgian"},
    {0x1100, 0x11FF, "Hangul Jamo"},
    {0x1200, 0x137F, "Ethiopic"},
    {0x1380, 0x139F, "Ethiopic Supplement"},
    {0x13A0, 0x13FF, "Cherokee"},
    {0x1400, 0x167F, "Unified Canadian Aboriginal Syllabics"},
    {0x1680, 0x169F, "Ogham"},
    {0x16A0, 0x16FF, "Runic"},
    {0x1700, 0x171F, "Tagalog"},
    {0x1720, 0x173F, "Hanunoo"},
    {0x1740, 0x175F, "Buhid"},
    {0x1760, 0x177F, "Tagbanwa"},
    {0x1780, 0x17FF, "Khmer"},
    {0x1800, 0x18AF, "Mongolian"},
    {0x1900, 0x194F, "Limbu"},
    {0x1950, 0x197F, "Tai Le"},
    {0x1980, 0x19DF, "New Tai Lue"},
    {0x19E0, 0x19FF, "Khmer Symbols"},
    {0x1A00, 0x1A1F, "Buginese"},
    {0x1D00, 0x1D7F, "Phonetic Extensions"},
    {0x1D80, 0x1DBF, "Phonetic Extensions Supplement"},
    {0x1DC0, 0x1DFF, "Combining Diacritical Marks Supplement"},
    {0x1E00, 0x1EFF, "Latin Extended Additional"},
    {0x1F00, 0x1FFF, "Greek Extended"},
    {0x2000, 0x206F, "General Punctuation"},
    {0x2070, 0x209F, "Superscripts and Subscripts"},
    {0x20A0, 0x20CF, "Currency Symbols"},
    {0x20D0, 0x20FF, "Combining Diacritical Marks for Symbols"},
    {0x2100, 0x214F, "Letterlike Symbols"},
    {0x2150, 0x218F, "Number Forms"},
    {0x2190, 0x21FF, "Arrows"},
    {0x2200, 0x22FF, "Mathematical Operators"},
    {0x2300, 0x23FF, "Miscellaneous Technical"},
    {0x2400, 0x243F, "Control Pictures"},
    {0x2440, 0x245F, "Optical Character Recognition"},
    {0x2460, 0x24FF, "Enclosed Alphanumerics"},
    {0x2500, 0x257F, "Box Drawing"},
    {0x2580, 0x259F, "Block Elements"},
    {0x25A0, 0x25FF, "Geometric Shapes"},
    {0x2600, 0x26FF, "Miscellaneous Symbols"},
    {0x2700, 0x27BF, "Dingbats"},
    {0x27C0, 0x27EF, "Miscellaneous Mathematical Symbols-A"},
    {0x27F0, 0x27FF, "Supplemental Arrows-A"},
    {0x2800, 0x28FF, "Braille Patterns"},
    {0x2900, 0x297F, "Supplemental Arrows-B"},
    {0x2980, 0x29FF, "Miscellaneous Mathematical Symbols-B"},
    {0x2A00, 0x2AFF, "Supplemental Mathematical Operators"},
    {0x2B00, 0x2BFF, "Miscellaneous Symbols and Arrows"},
    {0x2C00, 0x2C5F, "Glagolitic"},
    {0x2C80, 0x2CFF, "Coptic"},
    {0x2D00, 0x2D2F, "Georgian Supplement"},
    {0x2D30, 0x2D7F, "Tifinagh"},
    {0x2D80, 0x2DDF, "Ethiopic Extended"},
    {0x2E00, 0x2E7F, "Supplemental Punctuation"},
    {0x2E80, 0x2EFF, "CJK Radicals Supplement"},
    {0x2F00, 0x2FDF, "Kangxi Radicals"},
    {0x2FF0, 0x2FFF, "Ideographic Description Characters"},
    {0x3000, 0x303F, "CJK Symbols and Punctuation"},
    {0x3040, 0x309F, "Hiragana"},
    {0x30A0, 0x30FF, "Katakana"},
    {0x3100, 0x312F, "Bopomofo"},
    {0x3130, 0x318F, "Hangul Compatibility Jamo"},
    {0x3190, 0x319F, "Kanbun"},
    {0x31A0, 0x31BF, "Bopomofo Extended"},
    {0x31C0, 0x31EF, "CJK Strokes"},
    {0x31F0, 0x31FF, "Katakana Phonetic Extensions"},
    {0x3200, 0x32FF, "Enclosed CJK Letters and Months"},
    {0x3300, 0x33FF, "CJK Compatibility"},
    {0x3400, 0x4DBF, "CJK Unified Ideographs Extension A"},
    {0x4DC0, 0x4DFF, "Yijing Hexagram Symbols"},
    {0x4E00, 0x9FFF, "CJK Unified Ideographs"},
    {0xA000, 0xA48F, "Yi Syllables"},
    {0xA490, 0xA4CF, "Yi Radicals"},
    {0xA700, 0xA71F, "Modifier Tone Letters"},
    {0xA800, 0xA82F, "Syloti Nagri"},
    {0xAC00, 0xD7AF, "Hangul Syllables"},
    {0xD800, 0xDB7F, "High Surrogates"},
    {0xDB80, 0xDBFF, "High Private Use Surrogates"},
    {0xDC00, 0xDFFF, "Low Surrogates"},
    {0xE000, 0xF8FF, "Private Use Area"},
    {0xF900, 0xFAFF, "CJK Compatibility Ideographs"},
    {0xFB00, 0xFB4F, "Alphabetic Presentation Forms"},
    {0xFB50, 0xFDFF, "Arabic Presentation Forms-A"},
    {0xFE00, 0xFE0F, "Variation Selectors"},
    {0xFE10, 0xFE1F, "Vertical Forms"},
    {0xFE20, 0xFE2F, "Combining Half Marks"},
    {0xFE30, 0xFE4F, "CJK Compatibility Forms"},
    {0xFE50, 0xFE6F, "Small Form Variants"},
    {0xFE70, 0xFEFF, "Arabic Presentation Forms-B"},
    {0xFF00, 0xFFEF, "Halfwidth and Fullwidth Forms"},
}};

namespace {
// Walks the rows once and compares each with the one before. It also catches a table shorter than
// kUnicodeRangeCount: the rows left over would be filled with zeros, and a First of 0 after a real
// block breaks the order.
constexpr bool IsSortedWithoutOverlaps() {
    for (size_t i = 0; i < kUnicodeRanges.size(); ++i) {
        if (kUnicodeRanges[i].First > kUnicodeRanges[i].Last)
            return false;
        // Equality fails too, because Last is inclusive and a shared code would lie in two blocks.
        // Gaps pass: 0x07BF followed by 0x0900 is accepted.
        if (i > 0 && kUnicodeRanges[i - 1].Last >= kUnicodeRanges[i].First)
            return false;
    }
    return true;
}
// The binary search depends on it.
static_assert(IsSortedWithoutOverlaps());
} // namespace

// Binary search over the Last column, which works because the blocks are sorted and disjoint. For
// 0x0416 the first row with Last not below it is 0x0400 to 0x04FF, so the result is 8.
int32_t UnicodeRangeIndex(uint32_t code) {
    // The first block whose last code is not below the character.
    auto it = std::lower_bound(kUnicodeRanges.begin(), kUnicodeRanges.end(), code,
                               [](const TUnicodeRange& row, uint32_t c) { return row.Last < c; });
    // The search looks only at Last, so First must still be tested. 0x07C0 lands on the row
    // starting at 0x0900 and is refused as lying in a gap. A code above 0xFFEF, such as 0x1F600,
    // reaches the end, which must be tested before the row is read.
    if (it == kUnicodeRanges.end() || code < it->First)
        return kNoUnicodeRange;
    return static_cast<int32_t>(it - kUnicodeRanges.begin());
}

// Each row gives the language number, how many flags it has, and their captions. Caption n belongs
// to bit n, so the third caption of language 12 is bit 2, value 4. Reordering captions would
// change the meaning of option words already set. Slots past FlagCount hold empty strings, not
// null pointers.
const std::array<TLangSpecificFlags, 2> kAutocorrectLangFlags = {{
    {12, 3,
     {"Replace \"ae\" with \"æ\", \"oe\" with \"œ\"", "Separate thousands with spaces",
      "Accept unaccented UPPERCASE characters (EDITION)"}},
    {10, 1, {"Replace \"a\" and \"o\" in ordinals with \"ª\" and \"º\" (\"1o\" >> \"1º\")", "", ""}},
}};

// Bits are numbered separately from the autocorrect table: for language 12, bit 0 concerns
// uppercase words here but ligature replacement there. A flag number therefore means something
// only together with its table.
const std::array<TLangSpecificFlags, 1> kSpellcheckLangFlags = {{
    {12, 1, {"Accept unaccented uppercase words (EDITION) as correctly spelt", "", ""}},
}};
