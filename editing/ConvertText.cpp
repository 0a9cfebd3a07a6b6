/*
 * Converts the characters of one or more document ranges in place: case, keyboard layout or font
 * character set. ConvertText settles the ranges, then for each one BuildStream lets a TConverter
 * write a replacement stream, which takes the place of the old text. The converter describes a
 * whole paragraph as one byte, code page and language per character, computes the new bytes beside
 * the old ones, and merges them with the paragraph's items. One character goes in and one comes
 * out, so positions taken before the edit still fit after it. The layouts or the character set
 * must be chosen before the first stream is built.
 */
#include "editing/ConvertText.h"

#include "document/DocFlags.h"
#include "document/Document.h"
#include "document/ParStream.h"
#include "document/Paragraph.h"
#include "document/PostActions.h"
#include "document/Words.h"
#include "editing/EditOperations.h"
#include "editing/FormatCommands.h"
#include "editing/Marks.h"
#include "editing/OperationEntry.h"
#include "editing/Operations.h"
#include "editing/Primitives.h"
#include "editing/TextSteps.h"
#include "foundation/base/Memory.h"
#include "foundation/drawing/FontManager.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/text/CharTables.h"
#include "foundation/text/CodePages.h"
#include "foundation/text/Formats.h"
#include "foundation/ui/KeyboardLayouts.h"
#include "foundation/ui/MessageBoxes.h"
#include "platform/Locale.h"

#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

// Index in OperationNames of the name of kind 0; kinds 0 to 6 use entries 29 to 35.
constexpr uint8_t kFirstConvertName = 29;

std::string OperationName(uint8_t kind) { return std::string(OperationNames[kFirstConvertName + kind]); }

void ShowSelectionNeeded(uint8_t kind) {
    ShowInfo("The \"" + OperationName(kind) +
             "\" operation can only be applied to a selection of text.\rMake a selection and try again.");
}

// --- Case of one byte --------------------------------------------------------------

// The case mapping of the 8-bit characters of one code page under one
// language's rules, made once per pair.
struct TCaseTable {
    // A byte without a counterpart maps to itself, so a difference between a byte and its mapping
    // is also the test for a small or a capital letter.
    std::array<uint8_t, 256> Upper{};
    std::array<uint8_t, 256> Lower{};
    std::array<bool, 256> Alnum{};
};

// The one byte of the code page that writes the character exactly; false
// when none does (the letter then keeps its case).
bool ByteOf(char16_t c, uint32_t codePage, uint8_t& byte) {
    std::string ansi;
    // The way back must give the same character again. This rejects a substitute byte that the
    // code page conversion may supply for a character it does not have.
    if (WideToAnsi(std::u16string(1, c), codePage, ansi) != 1 || ansi.size() != 1 ||
        AnsiToWide(ansi, codePage) != std::u16string(1, c))
        return false;
    byte = static_cast<uint8_t>(ansi[0]);
    return true;
}

// Builds the table on the first request for a pair and serves it from the cache afterwards. The
// returned reference stays good because a std::map does not move its elements when others are
// added; TCharInfo keeps pointers that depend on this.
const TCaseTable& CaseTable(uint32_t codePage, int32_t language) {
    static std::map<std::pair<uint32_t, int32_t>, TCaseTable> tables;
    // Bits above the low 16 of the language are dropped, so values that differ only there share
    // one table.
    const auto key = std::pair{codePage, language & 0xFFFF};
    auto it = tables.find(key);
    if (it != tables.end())
        return it->second;
    TCaseTable t;
    const std::string tag = LcidToLocaleTag(language & 0xFFFF);
    for (int b = 0; b < 256; ++b) {
        // Identity comes first, so each early exit below leaves a byte that converts to itself.
        t.Upper[b] = t.Lower[b] = static_cast<uint8_t>(b);
        if (b < 128) {
            // ASCII needs no code page; only the Turkish i differs by language.
            t.Alnum[b] = (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
        }
        if (b < 32)
            continue;
        const std::u16string wide = AnsiToWide(std::string(1, static_cast<char>(b)), codePage);
        // A byte that does not decode to one UTF-16 unit by itself, such as a lead byte of a
        // double-byte code page, keeps its identity mapping.
        if (wide.size() != 1)
            continue;
        if (b >= 128)
            t.Alnum[b] = platform::IsLetterOrDigitChar(wide[0]);
        const std::u16string upper = platform::UpperCase(wide, tag);
        const std::u16string lower = platform::LowerCase(wide, tag);
        uint8_t mapped = 0;
        if (upper.size() == 1 && ByteOf(upper[0], codePage, mapped))
            t.Upper[b] = mapped;
        if (lower.size() == 1 && ByteOf(lower[0], codePage, mapped))
            t.Lower[b] = mapped;
    }
    return tables.emplace(key, t).first->second;
}

// --- One paragraph ------------------------------------------------------------------

// The default format with the paragraph's attribute items before the
// character applied, the zero-width ones right before it included.
TCharFormat FormatOfCharAt(const TDoc& doc, int32_t p, int32_t charIndex) {
    const TPar& par = doc.Par(p);
    TCharFormat format = doc.DefaultCharFormat;
    // The walk ends at the stream offset of the character, so a format change behind it has no
    // effect.
    TStreamWalker walker(par.Stream.Data(), par.StreamOffsetOfChar(charIndex));
    TStreamElement e;
    // A later item overwrites the slot set by an earlier one, so the last one before the character
    // wins.
    while (walker.Next(e))
        if (e.IsItem && IsAttributeKind(e.Kind))
            format[e.Kind] = static_cast<int32_t>(e.Value);
    return format;
}

// A character of the paragraph as the conversion sees it.
struct TCharInfo {
    uint8_t Code = 0;     // the plain-text byte
    bool IsText = false;  // a byte of a run, not a character item
    // Points into the cache of CaseTable; not owned.
    const TCaseTable* Case = nullptr;
    bool Symbol = false;  // in a symbol font: bytes are no letters
    int32_t Language = 0;

    // The gate for the case conversions: character items, symbol font bytes and codes below 32 are
    // neither small nor capital nor alphanumeric.
    bool IsLetterLike() const { return IsText && !Symbol && Code >= 32; }
    // Small means that a different capital exists in the code page. A sharp s under 1252 is
    // therefore neither small nor capital and does not stop a word from counting as capitals.
    bool IsLower() const { return IsLetterLike() && Case->Upper[Code] != Code; }
    bool IsUpper() const { return IsLetterLike() && Case->Lower[Code] != Code; }
    bool IsAlnum() const { return IsLetterLike() && Case->Alnum[Code]; }
};

// Holds the choices for the whole operation and the working arrays for one paragraph. Describe
// refills m_chars and m_out on each AppendPart with characters; both are indexed by character
// position in the paragraph, not in the part. The conversions read m_chars and write m_out, so a
// letter already changed does not influence the tests on its neighbours.
class TConverter {
public:
    TConverter(TDoc& doc, uint8_t kind) : m_doc(doc), m_kind(kind) {}

    // Kinds 0 and 6.
    int32_t TargetCharset = -1;
    // Borrowed pointers. While either is null, the layout conversion leaves the bytes as they are.
    const TLayout* Source = nullptr;
    const TLayout* Target = nullptr;

    // Appends paragraph p's characters a to z (inclusive), converted, with
    // the 23 attribute items of the format at a before them.
    void AppendPart(TMemory& out, int32_t p, int32_t a, int32_t z);

private:
    void Describe(const TPar& par);
    void ConvertCase(int32_t a, int32_t z);
    void ConvertSentences(const TPar& par, int32_t a, int32_t z);
    void ConvertHeadings(const TPar& par, int32_t a, int32_t z);
    uint8_t Upper(int32_t i) const { return m_chars[size_t(i)].Case->Upper[m_chars[size_t(i)].Code]; }
    uint8_t Lower(int32_t i) const { return m_chars[size_t(i)].Case->Lower[m_chars[size_t(i)].Code]; }
    // Drops the new byte when the character is not letter-like, so callers can pass positions
    // without testing them first.
    void Set(int32_t i, uint8_t c) {
        if (m_chars[size_t(i)].IsLetterLike())
            m_out[size_t(i)] = c;
    }
    bool IsWordChar(int32_t i) const;
    std::pair<int32_t, int32_t> WordAround(int32_t i) const; // first, last
    bool AllCaps(int32_t first, int32_t last) const;
    int32_t FirstAlnum(int32_t first, int32_t last) const;
    int32_t MoveFont(int32_t font) const;

    TDoc& m_doc;
    uint8_t m_kind;
    std::vector<TCharInfo> m_chars;
    std::vector<uint8_t> m_out;
};

// Finds the same face in the target character set. The index comes back unchanged when no target
// is set, when it lies outside the registry, when the font already has that set, or when the
// lookup gives a negative index.
int32_t TConverter::MoveFont(int32_t font) const {
    TFontManager& fonts = FontManager();
    if (TargetCharset < 0 || font < 0 || font >= static_cast<int32_t>(fonts.Registry().size()))
        return font;
    const TRegFont& entry = fonts.Entry(font);
    if (entry.Charset == TargetCharset)
        return font;
    const int32_t moved = fonts.FontIndexWithCharset(entry.FaceId, TargetCharset);
    return moved >= 0 ? moved : font;
}

// Every character with the code page and language in force there.
void TConverter::Describe(const TPar& par) {
    m_chars.assign(size_t(par.CharCount()), TCharInfo{});
    TFontManager& fonts = FontManager();
    TCharFormat format = m_doc.DefaultCharFormat;
    uint32_t codePage = 0;
    bool symbol = false;
    // Works out code page and symbol state from the font slot. A font outside the registry, or one
    // without a usable code page, falls back to UserCodePage, so a case table can be found for
    // each character.
    auto settle = [&] {
        const int32_t font = format[kCharFont];
        const bool known = font >= 0 && font < static_cast<int32_t>(fonts.Registry().size());
        symbol = known && fonts.Entry(font).Charset == kSymbolCharset;
        codePage = known ? fonts.CodePageOf(font) : UserCodePage;
        if (codePage == 0 || codePage == kNoCodePage)
            codePage = UserCodePage;
    };
    // Needed before the walk, as text may come before the first font item and then has the default
    // font.
    settle();
    int32_t i = 0;
    TStreamWalker walker(par.Stream);
    TStreamElement e;
    // Takes the next character position; the bound keeps writes inside m_chars, which was sized
    // from CharCount.
    auto add = [&](uint8_t code, bool text) {
        if (i >= par.CharCount())
            return;
        TCharInfo& c = m_chars[size_t(i++)];
        c.Code = code;
        c.IsText = text;
        c.Symbol = symbol;
        c.Language = format[kCharLanguage];
        c.Case = &CaseTable(codePage, c.Language);
    };
    while (walker.Next(e)) {
        if (!e.IsItem) {
            for (int32_t k = 0; k < e.Length; ++k)
                add(par.Stream.Data()[e.Offset + k], true);
        } else if (IsAttributeKind(e.Kind)) {
            format[e.Kind] = static_cast<int32_t>(e.Value);
            // Code page and symbol state depend on the font alone; the language is read from the
            // format for each character in add.
            if (e.Kind == kCharFont)
                settle();
        } else if (IsCharacterKind(e.Kind)) {
            // A character item uses up one position like a byte of text. Its plain code still
            // counts when words are delimited, but with IsText false it is not converted.
            add(PlainTextCode(e.Kind, e.Value), false);
        }
    }
    // The output starts as a copy, so positions that no conversion sets keep their code.
    m_out.resize(m_chars.size());
    for (size_t k = 0; k < m_chars.size(); ++k)
        m_out[k] = m_chars[k].Code;
}

bool TConverter::IsWordChar(int32_t i) const {
    const TCharInfo& c = m_chars[size_t(i)];
    // A zero entry in the table means that the code belongs to a word.
    if (WordDelimiterChars[c.Code] == 0)
        return true;
    // French and Italian elide with an apostrophe: "l'homme" is one word.
    if (!c.IsText || !QuoteChars.Contains(c.Code))
        return false;
    // The service may be unset; the quote then separates words in all languages.
    const auto& elision = ParServices().IsElisionLanguage;
    return elision && elision(c.Language);
}

// Grows in both directions through the whole paragraph, past the ends of the converted part. It
// does not test position i itself, so callers ask IsWordChar(i) first.
std::pair<int32_t, int32_t> TConverter::WordAround(int32_t i) const {
    int32_t first = i, last = i;
    while (first > 0 && IsWordChar(first - 1))
        --first;
    const int32_t n = static_cast<int32_t>(m_chars.size());
    while (last + 1 < n && IsWordChar(last + 1))
        ++last;
    return {first, last};
}

// No small letter and at least one capital.
bool TConverter::AllCaps(int32_t first, int32_t last) const {
    bool capital = false;
    for (int32_t k = first; k <= last; ++k) {
        if (m_chars[size_t(k)].IsLower())
            return false;
        capital = capital || m_chars[size_t(k)].IsUpper();
    }
    return capital;
}

// Gives -1 when the span has no letter or digit. A digit counts, so in "3 apples" the initial is
// the 3 and the a is not raised.
int32_t TConverter::FirstAlnum(int32_t first, int32_t last) const {
    for (int32_t k = first; k <= last; ++k)
        if (m_chars[size_t(k)].IsAlnum())
            return k;
    return -1;
}

void TConverter::ConvertCase(int32_t a, int32_t z) {
    for (int32_t i = a; i <= z; ++i) {
        switch (m_kind) {
        case kConvertUpperCase: Set(i, Upper(i)); break;
        case kConvertLowerCase: Set(i, Lower(i)); break;
        // If the small form differs, the character is a capital and goes down; otherwise it goes
        // up, which changes nothing for characters without case.
        case kConvertInvertCase: Set(i, Lower(i) != m_chars[size_t(i)].Code ? Lower(i) : Upper(i)); break;
        // Writes m_out directly instead of through Set, so the symbol font test does not apply
        // here.
        case kConvertKeyboardLayout:
            // The special-character codes below 32 are no typed characters.
            if (m_chars[size_t(i)].IsText && m_chars[size_t(i)].Code >= 32 && Source && Target)
                m_out[size_t(i)] = static_cast<uint8_t>(
                    TLayoutManager::ConvertChar(static_cast<char>(m_chars[size_t(i)].Code), *Source, *Target));
            break;
        default: break;
        }
    }
}

// Raises the first letter or digit of each sentence and lowers capitals inside words, while
// keeping capitalized words and acronyms. "the NATO pAct with Spain" becomes "The NATO pact with
// Spain".
void TConverter::ConvertSentences(const TPar& par, int32_t a, int32_t z) {
    for (const auto& [start, length] : SentenceSpans(par)) {
        // The sentence is cut to the part, so a part that starts in mid-sentence gets its own
        // initial: with just "world" of "hello world" chosen, the result is "hello World".
        const int32_t first = std::max(start, a);
        const int32_t last = std::min(start + length - 1, z);
        if (first > last)
            continue;
        const int32_t initial = FirstAlnum(first, last);
        if (initial < 0)
            continue;
        Set(initial, Upper(initial));
        // A sentence wholly in capitals says nothing about names or acronyms, so everything after
        // the initial is lowered: "THIS IS IT" becomes "This is it".
        const bool shouting = AllCaps(first, last);
        for (int32_t i = initial + 1; i <= last; ++i) {
            if (shouting) {
                Set(i, Lower(i));
                continue;
            }
            if (!IsWordChar(i)) {
                Set(i, Lower(i));
                continue;
            }
            const auto [wordFirst, wordLast] = WordAround(i);
            // The first character of a word keeps its case, as it may begin a name, and so does a
            // word wholly in capitals.
            if (wordFirst == i || AllCaps(wordFirst, wordLast))
                continue;
            Set(i, Lower(i));
        }
    }
}

// Raises the initial of each word and lowers the rest, one word per step.
void TConverter::ConvertHeadings(const TPar& par, int32_t a, int32_t z) {
    for (const auto& [start, length] : SentenceSpans(par)) {
        const int32_t first = std::max(start, a);
        const int32_t last = std::min(start + length - 1, z);
        if (first > last)
            continue;
        const bool shouting = AllCaps(first, last);
        for (int32_t i = first; i <= last;) {
            if (!IsWordChar(i)) {
                ++i;
                continue;
            }
            const auto [wordFirst, wordLast] = WordAround(i);
            // Words in capitals survive only among mixed text: "the NATO treaty" becomes "The NATO
            // Treaty", but "THE NATO TREATY" becomes "The Nato Treaty".
            const bool keep = AllCaps(wordFirst, wordLast) && !shouting;
            // Searched in the full word, not in the part. If the part starts at the third letter
            // of "hELLO", the initial lies before it, so the result is "hEllo" and no capital
            // appears in mid-word.
            const int32_t initial = FirstAlnum(wordFirst, wordLast);
            // Bounded by the part at both ends, although the word may reach beyond it.
            for (int32_t k = i; k <= std::min(wordLast, last); ++k) {
                if (keep)
                    break;
                Set(k, k == initial ? Upper(k) : Lower(k));
            }
            // May pass the end of the part, which ends the loop.
            i = wordLast + 1;
        }
    }
}

void TConverter::AppendPart(TMemory& out, int32_t p, int32_t a, int32_t z) {
    const TPar& par = m_doc.Par(p);
    const int32_t from = a <= z ? par.StreamOffsetOfChar(a) : 0;

    // A part with a > z has no character to read a format from, so CharFormatInParagraph supplies
    // it instead.
    TCharFormat format = a <= z ? FormatOfCharAt(m_doc, p, a) : TCharFormat{};
    if (a > z)
        m_doc.CharFormatInParagraph(p, a, format);
    if (m_kind == kConvertKeyboardLayout || m_kind == kConvertCharset)
        format[kCharFont] = MoveFont(format[kCharFont]);
    // Writing out each slot makes the part independent of whatever format is in force where the
    // stream is inserted.
    for (int slot = 0; slot < kCharSlotCount; ++slot)
        AppendObjectRecord(out, static_cast<uint8_t>(slot), static_cast<uint32_t>(format[slot]));
    if (a > z)
        return;

    // Describes the full paragraph, not just a to z, because word and sentence limits may lie
    // outside the part.
    Describe(par);
    switch (m_kind) {
    case kConvertSentenceCase: ConvertSentences(par, a, z); break;
    case kConvertHeadingCase: ConvertHeadings(par, a, z); break;
    // The bytes stay; the change is in the fonts, here in the opening format above and in the font
    // items below.
    case kConvertCharset: break;
    default: ConvertCase(a, z); break;
    }

    const uint8_t* data = par.Stream.Data();
    // Starts at character a: the attribute items before it are already contained in the opening
    // format.
    TStreamWalker walker(par.Stream, from);
    TStreamElement e;
    int32_t i = a;
    while (walker.Next(e)) {
        if (i > z) {
            // Only the marks that end or start right after the part go with
            // it; the deletion takes them out with the text.
            if (!e.IsItem || IsCharacterKind(e.Kind))
                break;
            if (IsRangeMarkKind(e.Kind))
                out.Append(data + e.Offset, e.Length);
            continue;
        }
        if (!e.IsItem) {
            // A run may go on past the part: with i at 2, z at 4 and a run of 10 bytes, 3 are
            // taken.
            const int32_t take = std::min(e.Length, z - i + 1);
            for (int32_t k = 0; k < take; ++k, ++i) {
                const uint8_t c = m_out[size_t(i)];
                // A run never holds 0 or 1; the key tables give neither.
                out.AppendByte(c > 1 ? c : data[e.Offset + k]);
            }
            continue;
        }
        if (IsCharacterKind(e.Kind)) {
            // The item is copied whole, whatever its length in bytes, and moves the position on by
            // one.
            out.Append(data + e.Offset, e.Length);
            ++i;
            continue;
        }
        // Font changes within the part must move like the opening font, or the text after them
        // would return to the old character set.
        if (e.Kind == kCharFont && (m_kind == kConvertKeyboardLayout || m_kind == kConvertCharset)) {
            AppendObjectRecord(out, kCharFont, static_cast<uint32_t>(MoveFont(static_cast<int32_t>(e.Value))));
            continue;
        }
        out.Append(data + e.Offset, e.Length);
    }
}

// --- The operation ------------------------------------------------------------------

TTextPos At(int32_t par, int32_t offset) { return TTextPos{par, offset, 0, 0}; }

// Moves the end off paragraph marks, so that only text is converted.
void TrimParagraphMarks(const TDoc& doc, TFragment& range) {
    // Tested again after each move, since stepping back from offset 0 can land on offset 0 of the
    // paragraph before, when that one counts a single character.
    while (range.Start < range.End) {
        TTextPos& end = range.End;
        const int32_t count = doc.Par(end.Par).CharCount();
        if (end.Offset >= count)
            end.Offset = count - 1;
        else if (end.Offset == 0 && end.Par > 0)
            end = At(end.Par - 1, doc.Par(end.Par - 1).CharCount() - 1);
        else
            break;
    }
}

// The layout after the active one going backwards through the list.
int32_t PreviousLayout(const TLayoutManager& layouts) {
    // Wraps at the start: with three layouts and the first active, the result is index 2. A
    // negative active index is treated as 0.
    const int32_t count = static_cast<int32_t>(layouts.Layouts().size());
    const int32_t active = std::max(layouts.ActiveIndex(), 0);
    return active == 0 ? count - 1 : active - 1;
}

// Chooses source and target; false ends the operation.
bool ChooseLayouts(TDoc& doc, uint8_t kind, const TConvertTextChoice* choice, TConverter& converter,
                   int32_t& target) {
    TLayoutManager& layouts = LayoutManager();
    // Refreshed before the count is taken, so count, indexes and pointers below refer to the same
    // list.
    layouts.Refresh();
    const int32_t count = static_cast<int32_t>(layouts.Layouts().size());
    if (count < 2) {
        ShowInfo("The \"" + OperationName(kind) + "\" operation requires at least two keyboard layouts to be installed.");
        return false;
    }
    const uint8_t mode = choice ? choice->LayoutMode : 0;
    int32_t source = std::max(layouts.ActiveIndex(), 0);
    target = PreviousLayout(layouts);
    if (mode == 1) {
        // When the user is to choose, the layout of the document's current character language is
        // proposed as source; a language without a layout gives index 0.
        const int32_t language = doc.CurCharFormat[kCharLanguage];
        if (language != 0 && language != kUndefinedAttr)
            source = std::max(layouts.IndexOfLanguage(language), 0);
        if (!ConvertTextServices().ChooseKeyLayouts(source, target))
            return false;
    } else if (mode == 2) {
        // Mode 2 can only come from a choice, so the pointer is not null here.
        source = choice->SourceLayout;
        target = choice->TargetLayout;
    }
    // The indexes may come from a menu built before the layouts changed.
    if (source < 0 || source >= count || target < 0 || target >= count)
        return false;
    // The manager goes on owning the layouts; the converter just borrows them.
    converter.Source = layouts.Layouts()[size_t(source)].get();
    converter.Target = layouts.Layouts()[size_t(target)].get();
    // The converted bytes belong to the target layout's code page, so the fonts have to move to
    // its character set as well.
    converter.TargetCharset = CodePageToCharset(converter.Target->CodePage());
    return true;
}

int32_t ChoiceCharset(const TConvertTextChoice* choice) {
    // The sign selects the meaning: -1251 asks for the set of code page 1251, while 0 or more is
    // taken as a locale. Without a choice the value is 0.
    const int32_t value = choice ? choice->Charset : 0;
    if (value < 0)
        return CodePageToCharset(static_cast<uint32_t>(-value));
    return LocaleCharset(value, TCharsetFallback::System);
}

// The insertion stream of the converted range; `breaks` counts its paragraph ends.
void BuildStream(TDoc& doc, TConverter& converter, const TFragment& range, TMemory& stream, int32_t& breaks) {
    // Ends up as the difference of the paragraph indexes: a range from paragraph 3 to paragraph 5
    // gives 2.
    breaks = 0;
    const TTextPos& s = range.Start;
    const TTextPos& e = range.End;
    if (s.Par == e.Par) {
        // The range end is exclusive but AppendPart takes an inclusive last index: offsets 2 to 5
        // convert characters 2, 3 and 4.
        converter.AppendPart(stream, s.Par, s.Offset, e.Offset - 1);
        return;
    }
    // A paragraph that ends inside the range goes with its mark, which no
    // conversion changes.
    converter.AppendPart(stream, s.Par, s.Offset, doc.Par(s.Par).CharCount() - 1);
    stream.AppendByte(kStreamParEnd);
    AppendStoredParFormat(stream, doc.Par(s.Par).Format);
    ++breaks;
    // The format most recently passed in the stream. A following paragraph with the same Slot
    // writes its end without repeating the format.
    const TParFormat* written = &doc.Par(s.Par).Format;
    for (int32_t p = s.Par + 1; p < e.Par; ++p) {
        converter.AppendPart(stream, p, 0, doc.Par(p).CharCount() - 1);
        stream.AppendByte(kStreamParEnd);
        if (doc.Par(p).Format.Slot != written->Slot)
            AppendStoredParFormat(stream, doc.Par(p).Format);
        written = &doc.Par(p).Format;
        ++breaks;
    }
    // The last paragraph's own mark lies outside the range, so neither a paragraph end nor a
    // format is written for it.
    converter.AppendPart(stream, e.Par, 0, e.Offset - 1);
}

// The text after the range goes on in the format it had: the replacement
// takes the items before it away with the converted text.
void AppendFormatAfter(const TDoc& doc, const TTextPos& end, TMemory& stream) {
    // Reads the original document, so it has to run before the replacement. Fonts are not moved
    // here, as this text is not converted.
    const TCharFormat format = FormatOfCharAt(doc, end.Par, end.Offset);
    for (int slot = 0; slot < kCharSlotCount; ++slot)
        AppendObjectRecord(stream, static_cast<uint8_t>(slot), static_cast<uint32_t>(format[slot]));
}

TConvertTextServices DefaultConvertTextServices() {
    TConvertTextServices s;
    s.ChooseKeyLayouts = [](int32_t&, int32_t&) { return true; };
    return s;
}

} // namespace

void ConvertText(TDoc& doc, const TCompoundFragment* fragments, const TFragment* range,
                 const TConvertTextChoice* choice, uint16_t flags, uint8_t kind) {
    // Keeps the kind within the operation names and the conversions of the converter.
    if (kind > kConvertCharset)
        return;
    // Copied before the first edit, because the source may be the document's own selection.
    std::vector<TFragment> ranges;
    if (range) {
        ranges.push_back(*range);
    } else {
        const TCompoundFragment& from = fragments ? *fragments : doc.Selection;
        for (int32_t i = 0; i < from.Count(); ++i)
            ranges.push_back(from.Item(i));
    }
    // Caret and selection are saved now and put back at the end, after the edits.
    const TTextPos caret = doc.Caret;
    TCompoundFragment selection;
    selection.Assign(doc.Selection);

    TConverter converter(doc, kind);
    int32_t target = -1;
    bool first = true;
    for (TFragment r : ranges) {
        // An empty fragment stands for the caret, wherever it was left.
        if (IsFragmentEmpty(r))
            r = TFragment{caret, caret};
        if (IsFragmentEmpty(r) && Options().FmtWithoutSel) {
            if (kind == kConvertSentenceCase) {
                // Looks one character back, so a caret right behind the last character of a
                // sentence still finds that sentence; at offset 0 it stays there.
                doc.SentenceAt(At(r.Start.Par, std::max(r.Start.Offset - 1, 0)), r);
            } else {
                TTextSpan word;
                doc.WordAt(r.Start, word);
                if (word.Length > 0) {
                    r = TFragment{word.Pos, At(word.Pos.Par, word.Pos.Offset + word.Length)};
                    // A word found from the caret was not selected, so the operation ends with a
                    // plain caret. The flag stays cleared for the rest of the call.
                    flags &= static_cast<uint16_t>(~kConvertRestoreSelection);
                }
            }
        }
        if (IsFragmentEmpty(r)) {
            ShowSelectionNeeded(kind);
            continue;
        }
        // Layouts or character set are settled once, at the first range with content, and then
        // serve the later ranges too. A cancelled choice returns before the document has been
        // changed.
        if (first) {
            first = false;
            if (kind == kConvertKeyboardLayout && !ChooseLayouts(doc, kind, choice, converter, target))
                return;
            if (kind == kConvertCharset)
                converter.TargetCharset = ChoiceCharset(choice);
        }
        TrimParagraphMarks(doc, r);
        if (IsFragmentEmpty(r))
            continue;

        int32_t breaks = 0;
        TMemory stream;
        BuildStream(doc, converter, r, stream, breaks);
        AppendFormatAfter(doc, r.End, stream);
        // The marks, notes and sections come back with the stream's items,
        // so the replacement must neither free nor move them.
        constexpr int32_t kFlags = int32_t{kInsertOwnFormats} | int32_t{kInsertKeepObjects} | int32_t{kDeleteKeepParFormats} |
                                   int32_t{kDeleteKeepNoteTexts} | int32_t{kDeleteKeepSections};
        // Popped on both ways out, so a throwing replacement does not leave the flags pushed.
        doc.PushFlags(kFlagReplaceKeepsMarks);
        try {
            ReplaceRangeWithContent(doc, r.Start, r.End, kFlags, breaks, stream);
        } catch (...) {
            doc.PopFlags();
            throw;
        }
        doc.PopFlags();

        // The text now belongs to the target layout's language, so the range is marked with it and
        // that layout becomes active. The range still fits, as the number of characters is
        // unchanged.
        if (kind == kConvertKeyboardLayout) {
            TCharFormat language;
            ResetCharFormat(language);
            language[kCharLanguage] = converter.Target->Language();
            FormatFont(doc, nullptr, &r, language, 0);
            LayoutManager().Activate(target);
        }
    }

    doc.Caret = caret;
    TPostActions& request = doc.LatestPostActions();
    request.Caret = caret;
    // Without the flag the requested selection is an empty one at the caret.
    if (flags & kConvertRestoreSelection)
        request.Selection.Assign(selection);
    else
        request.Selection.SetSingle(caret.Par, caret.Offset, caret.Par, caret.Offset);
    doc.MergePostActions();
}

TConvertTextServices& ConvertTextServices() {
    static TConvertTextServices services = DefaultConvertTextServices();
    return services;
}

// Assigns into the same object, so references obtained from ConvertTextServices stay valid.
void ResetConvertTextServices() { ConvertTextServices() = DefaultConvertTextServices(); }

void InstallConvertText() {
    // ConvertText takes the flags before the kind, while the argument struct lists them the other
    // way round; both are integers, so a swap would still compile.
    SetCommandRoutine<kOpConvertText>([](TCommandContext& c, const TConvertTextArgs& args) {
        c.Doc.SetFlag(kFlagOperationRunning, false);
        ConvertText(c.Doc, args.Fragments, args.Range, args.Choice, args.Flags, args.Kind);
    });
}
