#include "document/Words.h"

#include "document/Document.h"
#include "foundation/drawing/FontManager.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/system/WebLinks.h"
#include "foundation/text/CharTables.h"
#include "foundation/text/CodePages.h"
#include "foundation/text/LanguageTags.h"
#include "foundation/text/NumberText.h"
#include "platform/CodePage.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

constexpr int32_t kLangEnglish = 9;
constexpr int32_t kLangSpanishPrimary = 10;

TWordServices DefaultWordServices() {
    TWordServices s;
    s.IsSentenceCapException = [](int32_t, const std::string&) { return false; };
    return s;
}

TWordServices g_wordServices = DefaultWordServices();

// What a web or mail address may hold: the printable characters but the
// brackets, the caret, the grave accent and the double quotes. A table, since
// the finders test every character of each word that layout hyphenates.
constexpr TCharTable kAddressChars = [] {
    TCharTable table{};
    for (int c = 33; c < 256; ++c)
        table[static_cast<size_t>(c)] = c != 91 && c != 93 && c != 94 && c != 96 && (c < 123 || c > 125) &&
                                        c != 127 && c != 132 && c != 147 && c != 148 && c != 171 && c != 187;
    return table;
}();

bool IsAddressChar(uint8_t c) { return kAddressChars[c] != 0; }

constexpr TCharSet kAddressTrimChars{33, 34, 37, 38, 40, 41, 43, 44, 45, 46, 58, 59, 60, 62, 63, 64, 130};
constexpr TCharSet kPathTrimChars{33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 58, 59, 60,
                                  61, 62, 63, 64, 91, 93, 94, 96, 123, 124, 125, 132, 145, 146, 147,
                                  148, 171, 187};
constexpr TCharSet kNumberingDelimiters{')', '.'};
// What may follow the first character of a bullet typed by hand.
constexpr TCharSet kBulletFollowers{9, 12, 19, 20, 21, 32};

bool InRange(char16_t c, char16_t first, char16_t last) { return c >= first && c <= last; }

// Letters of the scripts that the single-byte code pages reach, and the kana
// and ideographs of the double-byte ones.
bool IsWideLetter(char16_t c) {
    if (InRange(c, u'A', u'Z') || InRange(c, u'a', u'z'))
        return true;
    if (c < 0x80)
        return false;
    if (c == 0xAA || c == 0xB5 || c == 0xBA)
        return true;
    if (InRange(c, 0xC0, 0x2C1))
        return c != 0xD7 && c != 0xF7;
    if (InRange(c, 0x2C6, 0x2D1) || InRange(c, 0x2E0, 0x2E4))
        return true;
    if (InRange(c, 0x370, 0x3FF))
        return c != 0x374 && c != 0x375 && c != 0x37E && c != 0x384 && c != 0x385 && c != 0x387 &&
               c != 0x3F6;
    if (InRange(c, 0x400, 0x481) || InRange(c, 0x48A, 0x52F))
        return true;
    if (InRange(c, 0x531, 0x556) || InRange(c, 0x561, 0x587))
        return true;
    if (InRange(c, 0x5D0, 0x5EA) || InRange(c, 0x5F0, 0x5F2))
        return true;
    if (InRange(c, 0x620, 0x64A) || InRange(c, 0x66E, 0x66F) || InRange(c, 0x671, 0x6D3) || c == 0x6D5 ||
        InRange(c, 0x6FA, 0x6FC) || c == 0x6FF)
        return true;
    if (InRange(c, 0xE01, 0xE30) || InRange(c, 0xE32, 0xE33) || InRange(c, 0xE40, 0xE46))
        return true;
    if (InRange(c, 0x1E00, 0x1EFF))
        return true;
    if (InRange(c, 0x3041, 0x3096) || InRange(c, 0x30A1, 0x30FA) || InRange(c, 0x3400, 0x4DBF) ||
        InRange(c, 0x4E00, 0x9FFF) || InRange(c, 0xAC00, 0xD7A3))
        return true;
    return InRange(c, 0xFF21, 0xFF3A) || InRange(c, 0xFF41, 0xFF5A) || InRange(c, 0xFF66, 0xFF9D);
}

bool IsWideDigit(char16_t c) {
    return InRange(c, u'0', u'9') || InRange(c, 0x660, 0x669) || InRange(c, 0x6F0, 0x6F9) ||
           InRange(c, 0xE50, 0xE59) || InRange(c, 0xFF10, 0xFF19);
}

constexpr bool IsAsciiAlphaNumeric(uint8_t c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

constexpr std::array<bool, 128> kAsciiAlphaNumeric = [] {
    std::array<bool, 128> table{};
    for (int c = 0; c < 128; ++c)
        table[static_cast<size_t>(c)] = IsAsciiAlphaNumeric(static_cast<uint8_t>(c));
    return table;
}();

// Text in a symbol font reads as 1252.
uint32_t FontCodePage(int32_t font) {
    const uint8_t charset = FontEntryCharset(font);
    return charset == kSymbolCharset ? 1252 : CharsetToCodePage(charset);
}

char16_t ByteToWide(uint8_t byte, uint32_t codePage) {
    const char c = static_cast<char>(byte);
    std::u16string wide = AnsiToWide(std::string_view(&c, 1), codePage);
    // A page that cannot convert the byte alone (a lead byte of a double-byte
    // page, a page the system lacks) reads it as 1252.
    if (wide.size() != 1)
        wide = AnsiToWide(std::string_view(&c, 1), 1252);
    return wide.size() == 1 ? wide[0] : static_cast<char16_t>(byte);
}

using TWideTable = std::array<char16_t, 256>;

// ByteToWide for every byte of a code page, made once per page: the finders
// convert whole paragraphs.
const TWideTable& WideTable(uint32_t codePage) {
    static std::mutex mutex;
    static std::unordered_map<uint32_t, std::unique_ptr<TWideTable>> tables;
    const std::lock_guard<std::mutex> lock(mutex);
    std::unique_ptr<TWideTable>& table = tables[codePage];
    if (!table) {
        table = std::make_unique<TWideTable>();
        for (int b = 0; b < 256; ++b)
            (*table)[static_cast<size_t>(b)] = ByteToWide(static_cast<uint8_t>(b), codePage);
    }
    return *table;
}

bool IsSpanish(int32_t language) { return PrimaryLanguage(language) == kLangSpanishPrimary; }

struct TSpan {
    int32_t Start = 0;
    int32_t Length = 0;
    int32_t End() const { return Start + Length; }
};

// The characters of one paragraph as the finders read them.
class TScan {
public:
    TScan(TDoc& doc, int32_t par) : m_doc(doc), m_par(par), m_p(doc.Par(par)) {
        m_text = m_p.PlainText().Data();
        m_count = m_p.CharCount();
        for (int32_t i : m_p.SymbolCharPositions())
            if (i >= 0 && i < m_count) {
                if (m_symbol.empty())
                    m_symbol.assign(static_cast<size_t>(m_count), false);
                m_symbol[static_cast<size_t>(i)] = true;
            }
    }

    TDoc& Doc() const { return m_doc; }
    const TPar& Paragraph() const { return m_p; }
    int32_t Par() const { return m_par; }
    int32_t Count() const { return m_count; }
    // The end mark's offset; positions at or behind it are clamped to it
    // where a character is read.
    int32_t Last() const { return std::max(0, m_count - 1); }
    uint8_t At(int32_t i) const { return i >= 0 && i < m_count ? m_text[i] : 0; }
    // Whether a character in [start, end) is a full stop. SpanText makes a full
    // stop of nothing else, so a text without one is no address or file name,
    // and the finders reject it without copying it.
    bool HasFullStop(int32_t start, int32_t end) const {
        start = std::clamp(start, 0, m_count);
        end = std::clamp(end, start, m_count);
        return std::memchr(m_text + start, '.', static_cast<size_t>(end - start)) != nullptr;
    }

    // Whether WebAddressIn may find an address at p: the address characters
    // it gathers around p (those of p, or else those that end at p) must
    // hold a full stop. Only that run is read: in a paragraph pages long a
    // keystroke must not look for every full stop of it.
    bool MayHoldAddress(int32_t p) const {
        p = std::clamp(p, 0, Last());
        const int32_t last = Last();
        int32_t in = -1;
        if (p < last && IsAddressChar(At(p)))
            in = p;
        else if (p > 0 && IsAddressChar(At(p - 1)))
            in = p - 1;
        if (in < 0)
            return false;
        int32_t start = in, end = in + 1;
        while (start > 0 && IsAddressChar(At(start - 1)))
            --start;
        while (end < last && IsAddressChar(At(end)))
            ++end;
        return std::memchr(m_text + start, '.', static_cast<size_t>(end - start)) != nullptr;
    }

    bool HasSymbols() const { return !m_symbol.empty(); }
    bool IsSymbol(int32_t i) const {
        return !m_symbol.empty() && i >= 0 && i < m_count && m_symbol[static_cast<size_t>(i)];
    }
    bool IsDelimiter(int32_t i, const TCharTable& table) const { return table[At(i)] || IsSymbol(i); }
    bool IsDelimiter(int32_t i) const { return IsDelimiter(i, WordDelimiterChars); }
    bool IsPunctuation(int32_t i) const { return WordDelimiterCharsNoSpace[At(i)] || IsSymbol(i); }

    bool IsAlphaNumeric(int32_t i) const {
        const uint8_t c = At(i);
        if (c < 128)
            return IsAsciiAlphaNumeric(c);
        const char16_t w = Wide(i);
        return IsWideLetter(w) || IsWideDigit(w);
    }
    bool IsLetter(int32_t i) const {
        const uint8_t c = At(i);
        if (c < 128)
            return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        return IsWideLetter(Wide(i));
    }

    std::string Bytes(int32_t start, int32_t length) const {
        start = std::clamp(start, 0, m_count);
        length = std::clamp(length, 0, m_count - start);
        return std::string(reinterpret_cast<const char*>(m_text) + start, static_cast<size_t>(length));
    }

    // Whether SpanText gives nothing for the span: it keeps every character
    // but the codes below 32 that it neither turns into a blank nor a dash.
    bool IsSpanTextEmpty(int32_t start, int32_t length) const {
        start = std::clamp(start, 0, m_count);
        length = std::clamp(length, 0, m_count - start);
        for (int32_t i = start; i < start + length; ++i) {
            const uint8_t c = m_text[i];
            if (c >= 32 || (c >= 6 && c <= 9) || c == 12 || (c >= 19 && c <= 21) || c == kCodeNonBreakingHyphen ||
                c == kCodeEmDash || c == kCodeEnDash)
                return false;
        }
        return true;
    }

    // The text of a span as the range-text routines give it: breaks, tabs and
    // the typographic spaces read as blanks, the dashes as their code-page
    // characters, other codes below 32 are left out.
    std::string SpanText(int32_t start, int32_t length) const {
        // Read in place: the finders ask this for every word they test.
        start = std::clamp(start, 0, m_count);
        length = std::clamp(length, 0, m_count - start);
        std::string text;
        text.reserve(static_cast<size_t>(length));
        for (int32_t i = start; i < start + length; ++i) {
            const uint8_t c = m_text[i];
            const char ch = static_cast<char>(c);
            if ((c >= 6 && c <= 9) || c == 12 || (c >= 19 && c <= 21))
                text += ' ';
            else if (c == kCodeNonBreakingHyphen)
                text += '-';
            else if (c == kCodeEmDash)
                text += static_cast<char>(151);
            else if (c == kCodeEnDash)
                text += static_cast<char>(150);
            else if (c >= 32)
                text += ch;
        }
        return text;
    }

private:
    // The characters as CharAtWide gives them, converted in one walk over the
    // stream the first time one is asked for.
    char16_t Wide(int32_t i) const {
        if (i < 0 || i >= m_count)
            return 0;
        if (m_wide.empty()) {
            m_wide.resize(static_cast<size_t>(m_count));
            int32_t font = m_doc.DefaultCharFormat[kCharFont];
            int32_t index = 0;
            TStreamWalker walker(m_p.Stream);
            TStreamElement element;
            while (walker.Next(element) && index < m_count) {
                if (element.IsItem && element.Kind == kCharFont)
                    font = static_cast<int32_t>(element.Value);
                if (element.IsItem && !IsCharacterKind(element.Kind))
                    continue;
                const int32_t length = element.IsItem ? 1 : element.Length;
                const TWideTable& table = WideTable(FontCodePage(font));
                for (int32_t k = 0; k < length && index < m_count; ++k, ++index)
                    m_wide[static_cast<size_t>(index)] = table[m_text[index]];
            }
        }
        return m_wide[static_cast<size_t>(i)];
    }

    TDoc& m_doc;
    int32_t m_par;
    const TPar& m_p;
    const uint8_t* m_text = nullptr;
    int32_t m_count = 0;
    std::vector<bool> m_symbol; // empty when the paragraph has no symbol positions
    mutable std::u16string m_wide;
};

enum class TUrlWords { Off, On };

TUrlWords UrlWordsOption() { return Options().TreatURLsAsWords ? TUrlWords::On : TUrlWords::Off; }

TSpan WebAddressIn(const TScan& s, int32_t p) {
    p = std::clamp(p, 0, s.Last());
    if (!s.MayHoldAddress(p))
        return {p, 0};
    int32_t start = p, end = p;
    while (end < s.Last() && IsAddressChar(s.At(end)))
        ++end;
    while (start > 0 && IsAddressChar(s.At(start - 1)))
        --start;
    while (end > start && kAddressTrimChars.Contains(s.At(end - 1)))
        --end;
    while (start < end && s.At(start) != '+' && kAddressTrimChars.Contains(s.At(start)))
        ++start;
    if (end > start && start <= p && p <= end && s.HasFullStop(start, end) &&
        IsInternetAddress(s.SpanText(start, end - start)))
        return {start, end - start};
    return {p, 0};
}

// The word around p that ends at `end`: it starts behind the delimiter
// before p, past leading characters from 128 on that are no letters or
// digits.
TSpan WordEndingAt(const TScan& s, int32_t p, int32_t end, const TCharTable& delimiters) {
    int32_t start = p;
    while (start > 0 && !s.IsDelimiter(start - 1, delimiters))
        --start;
    while (start < end && s.At(start) >= 128 && !s.IsAlphaNumeric(start))
        ++start;
    if (start > p)
        return {p, 0};
    return {start, end - start};
}

TSpan WordAtIn(const TScan& s, int32_t p, const TCharTable& delimiters, TUrlWords urls) {
    p = std::clamp(p, 0, s.Last());
    if (urls == TUrlWords::On) {
        TSpan address = WebAddressIn(s, p);
        if (address.Length > 0)
            return address;
    }
    int32_t end = p;
    while (end < s.Last() && !s.IsDelimiter(end, delimiters))
        ++end;
    return WordEndingAt(s, p, end, delimiters);
}

TSpan FilePathIn(const TScan& s, int32_t p) {
    p = std::clamp(p, 0, s.Last());
    // A file name may hold the punctuation of a word, only the characters that
    // no file name holds (and the blank) bound it.
    TCharTable delimiters = WordDelimiterChars;
    std::copy(FileNameBadChars.begin() + 33, FileNameBadChars.end(), delimiters.begin() + 33);
    TSpan word = WordAtIn(s, p, delimiters, TUrlWords::Off);
    int32_t start = word.Start, end = word.End();
    while (end > start && kPathTrimChars.Contains(s.At(end - 1)))
        --end;
    while (start < end && kPathTrimChars.Contains(s.At(start)))
        ++start;
    if (end > start && start <= p && p <= end && s.HasFullStop(start, end) &&
        IsFilePathText(s.SpanText(start, end - start)))
        return {start, end - start};
    return {p, 0};
}

// Both an address and a file name lie within the characters around the
// offset that the word delimiters below 33 bound, and both hold a full stop:
// without one there, neither finder needs to run.
bool MayHoldLink(const TScan& s, int32_t p) {
    p = std::clamp(p, 0, s.Last());
    auto bounds = [&](int32_t i) {
        const uint8_t c = s.At(i);
        return c < 33 && WordDelimiterChars[c];
    };
    int32_t start = p, end = p;
    while (end < s.Last() && !bounds(end))
        ++end;
    while (start > 0 && !bounds(start - 1))
        --start;
    return s.HasFullStop(start, end);
}

// Steps within the paragraph from an offset after its start.
int32_t PrevWordStartIn(const TScan& s, int32_t start, TUrlWords urls) {
    int32_t p = start - 1;
    while (p > 0 && s.At(p) == ' ')
        --p;
    bool moved = false;
    while (p > 0 && s.IsPunctuation(p) && s.IsPunctuation(p - 1)) {
        --p;
        moved = true;
        if (ObjectCodeChars[s.At(p + 1)])
            break;
    }
    if (!moved)
        while (p > 0 && !s.IsDelimiter(p) && s.IsAlphaNumeric(p - 1))
            --p;
    if (start - p > 1 && s.IsDelimiter(p) && !s.IsDelimiter(p + 1))
        ++p;
    if (urls == TUrlWords::On) {
        TSpan address = WebAddressIn(s, p);
        if (address.Length > 0 && address.Start < p)
            p = address.Start;
    }
    return p;
}

// Steps within the paragraph from an offset before its end mark.
int32_t NextWordStartIn(const TScan& s, int32_t start, TUrlWords urls) {
    const int32_t last = s.Last();
    int32_t p = start;
    while (p < last && !s.IsDelimiter(p)) {
        ++p;
        if (!s.IsAlphaNumeric(p - 1))
            break;
    }
    if (p == start) {
        while (p < last && s.IsPunctuation(p)) {
            const bool isBreak = ObjectCodeChars[s.At(p)];
            if (isBreak && p != start)
                break;
            ++p;
            if (isBreak)
                break;
        }
    }
    while (p < last && s.At(p) == ' ')
        ++p;
    if (urls == TUrlWords::On) {
        TSpan address = WebAddressIn(s, start);
        if (address.Length > 0 && address.End() > p)
            p = NextWordStartIn(s, std::min(address.End() - 1, last), TUrlWords::Off);
    }
    return p;
}

// Where a typed list number may stand: at the paragraph's start or after an
// object code, and followed by ")" or ".".
bool IsListNumberPlace(const TScan& s, const TSpan& span) {
    if (span.Length <= 0)
        return false;
    if (span.Start > 0 && !ObjectCodeChars[s.At(span.Start - 1)])
        return false;
    return span.End() < s.Count() && kNumberingDelimiters.Contains(s.At(span.End()));
}

bool IsListNumberIn(const TScan& s, const TSpan& span, const std::string& text) {
    if (text.empty() || !IsListNumberPlace(s, span))
        return false;
    if (text.size() == 1 && s.IsLetter(span.Start))
        return true;
    if (std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return true;
    std::string upper = text;
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return RomanToNumber(upper, 0) > 0;
}

bool IsQuoteOrInverted(uint8_t c, bool spanish) {
    return QuoteChars.Contains(c) || (spanish && InvertedMarks.Contains(c));
}

// The first character is a hand-typed bullet: a symbol-font character, "*" or
// a private-use 16-bit character, followed by a tab or a space.
bool StartsWithBullet(const TScan& s) {
    if (s.Count() < 2 || !kBulletFollowers.Contains(s.At(1)))
        return false;
    if (s.IsSymbol(0) || s.At(0) == '*')
        return true;
    if (s.At(0) != kCodeWideChar)
        return false;
    TStreamWalker walker(s.Paragraph().Stream);
    TStreamElement element;
    while (walker.Next(element)) {
        if (!element.IsItem)
            return false;
        if (IsCharacterKind(element.Kind))
            return element.Kind == kItemWideChar && InRange(static_cast<char16_t>(element.Value & 0xFFFF),
                                                            0xE000, 0xF8FF);
    }
    return false;
}

// Made of at least two single characters (neither "." nor a digit), each
// followed by "." ("e.g.", "i.e.").
bool IsDottedAbbreviation(const std::string& t) {
    if (t.size() < 4 || t.size() % 2 != 0)
        return false;
    for (size_t i = 0; i < t.size(); i += 2)
        if (t[i] == '.' || (t[i] >= '0' && t[i] <= '9') || t[i + 1] != '.')
            return false;
    return true;
}

bool IsSentenceStartIn(const TScan& s, int32_t p) {
    p = std::clamp(p, 0, s.Count());
    // The language walks the paragraph's formats; most positions are
    // settled before it is needed.
    int32_t language = -1;
    const int32_t languageAt = p;
    auto languageHere = [&] {
        if (language < 0)
            language = s.Doc().LanguageAt(s.Par(), languageAt);
        return language;
    };
    auto quoteOrInverted = [&](uint8_t c) {
        return QuoteChars.Contains(c) || (InvertedMarks.Contains(c) && IsSpanish(languageHere()));
    };
    while (p > 0 && quoteOrInverted(s.At(p - 1)))
        --p;
    if (p == 0 || (p == 2 && StartsWithBullet(s)))
        return true;
    if (!BlankChars[s.At(p - 1)])
        return false;
    while (p > 0 && (BlankChars[s.At(p - 1)] || QuoteChars.Contains(s.At(p - 1))))
        --p;
    if (p == 0)
        return true;

    const int32_t previous = PrevWordStartIn(s, p, UrlWordsOption());
    if (previous == p)
        return true;
    // Dotted abbreviations such as e.g. stay one word.
    TCharTable delimiters = WordDelimiterChars;
    delimiters['-'] = delimiters['.'] = delimiters[kCodeNonBreakingHyphen] = 0;
    const TSpan word = WordAtIn(s, previous, delimiters, UrlWordsOption());
    int32_t tEnd = word.End();
    while (tEnd < s.Count() && !BlankChars[s.At(tEnd)] && !SentenceEndChars[s.At(tEnd)])
        ++tEnd;
    while (tEnd < s.Count() && SentenceEndChars[s.At(tEnd)])
        ++tEnd;
    // The texts are made only where the cheaper tests leave the answer open.
    if (s.IsSpanTextEmpty(word.Start, tEnd - word.Start))
        return true;
    if (IsListNumberPlace(s, word) && IsListNumberIn(s, word, s.SpanText(word.Start, word.Length)))
        return true;
    bool firstWord = true;
    for (int32_t i = 0; i < word.Start && firstWord; ++i)
        firstWord = s.IsDelimiter(i);
    if (firstWord && s.At(0) == kCodeNoteMark)
        return true;

    if (!SentenceEndChars[s.At(p - 1)])
        return false;
    const std::string t = s.SpanText(word.Start, tEnd - word.Start);
    const uint8_t lastMark = s.At(tEnd - 1);
    if (tEnd > word.Start && tEnd < s.Count() && QuoteChars.Contains(s.At(tEnd)) &&
        SentenceEndChars[lastMark] && lastMark != '.')
        return false;
    if (p >= 3 && s.Bytes(p - 3, 3) == "...")
        return false;
    if (p > 4 && PrimaryLanguage(languageHere()) == kLangEnglish && s.Bytes(p - 5, 5) == ". . .")
        return false;
    if (IsDottedAbbreviation(t))
        return false;
    if (word.Start == 0 || BlankChars[s.At(word.Start - 1)]) {
        const int32_t wordLanguage = s.Doc().LanguageAt(s.Par(), word.Start);
        if (g_wordServices.IsSentenceCapException(wordLanguage, t))
            return false;
    }
    return true;
}

// The sentence around an offset as (start, end).
std::pair<int32_t, int32_t> SentenceIn(const TScan& s, int32_t p) {
    const TUrlWords urls = UrlWordsOption();
    const int32_t last = s.Last();
    p = std::clamp(p, 0, last);
    TSpan w = WordAtIn(s, p, WordDelimiterChars, urls);
    // On a typed list number the sentence is the one that the number opens.
    if (w.Length > 0 && IsListNumberIn(s, w, s.SpanText(w.Start, w.Length))) {
        p = std::min(w.End() + 1, last);
        w = WordAtIn(s, p, WordDelimiterChars, urls);
    }

    int32_t start, end;
    if (w.Length == 0) {
        start = p >= last ? last : NextWordStartIn(s, p, urls);
        end = start + 1;
    } else {
        start = w.Start;
        end = w.End() + 1;
    }
    while (start > 0 && !IsSentenceStartIn(s, start))
        start = PrevWordStartIn(s, start, urls);
    if (start > 0) {
        const TSpan before = WordAtIn(s, PrevWordStartIn(s, start, urls), WordDelimiterChars, urls);
        if (before.Start < start && IsListNumberIn(s, before, s.SpanText(before.Start, before.Length)))
            start = before.Start;
    }

    end = std::max(end, start + 1);
    const bool spanish = IsSpanish(s.Doc().LanguageAt(s.Par(), start));
    while (start > 0 && IsQuoteOrInverted(s.At(start - 1), spanish))
        --start;
    while (end < last && IsQuoteOrInverted(s.At(end - 1), spanish))
        ++end;
    while (end < last && !IsSentenceStartIn(s, end))
        end = std::max(end + 1, NextWordStartIn(s, end, urls));
    end = std::min(end, s.Count());
    while (end - 1 > start && BlankChars[s.At(end - 1)])
        --end;
    return {start, end};
}

} // namespace

TWordServices& WordServices() { return g_wordServices; }
void ResetWordServices() { g_wordServices = DefaultWordServices(); }

bool IsFilePathText(const std::string& text) {
    const size_t slash = text.rfind('/');
    const size_t dot = text.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return false;
    const std::string_view extension = std::string_view(text).substr(dot + 1);
    if (extension.size() < 2)
        return false;
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    auto sameIgnoringCase = [&](const std::string& known) {
        return known.size() == extension.size() &&
               std::equal(known.begin(), known.end(), extension.begin(),
                          [&](char a, char b) { return lower(a) == lower(b); });
    };
    const std::vector<std::string>& known = Options().FileExts;
    return std::any_of(known.begin(), known.end(), sameIgnoringCase);
}

std::vector<std::pair<int32_t, int32_t>> SentenceSpans(const TPar& par) {
    std::vector<std::pair<int32_t, int32_t>> spans;
    TDoc* doc = par.Document;
    if (doc == nullptr || par.Index < 0 || par.Index >= doc->ParCount() || &doc->Par(par.Index) != &par) {
        spans.emplace_back(0, par.CharCount());
        return spans;
    }
    const TScan s(*doc, par.Index);
    int32_t p = 0;
    while (p < s.Last()) {
        const auto [start, end] = SentenceIn(s, p);
        if (end > start)
            spans.emplace_back(start, end - start);
        p = std::max(p + 1, end);
    }
    return spans;
}

bool IsInLink(const TPar& par, int32_t charIndex) {
    TDoc* doc = par.Document;
    if (doc == nullptr || par.Index < 0 || par.Index >= doc->ParCount() || &doc->Par(par.Index) != &par)
        return false;
    TTextSpan span;
    doc->LinkAt(TTextPos{par.Index, charIndex, 0, 0}, span);
    return span.Length > 0;
}

// --- TDoc ------------------------------------------------------------------------

void TDoc::WordWalkRange(TFragment& range) const {
    range = Flag(kFlagWordWalkInBody) ? BodyRange() : CurrentStoryRange();
}

char16_t TDoc::CharAtWide(int32_t par, int32_t offset) const {
    const TPar& p = Par(par);
    if (offset < 0 || offset >= p.CharCount())
        return 0;
    TCharFormat format = DefaultCharFormat;
    const int32_t target = p.ApplyAttributesBeforeChar(offset, format);
    const int32_t font = format[kCharFont];
    const uint32_t codePage = FontCodePage(font);
    // A lead byte stands for the whole character it opens.
    if (platform::IsLeadByte(codePage, p.PlainText().Data()[offset])) {
        const std::string_view rest(reinterpret_cast<const char*>(p.Stream.Data() + target),
                                    static_cast<size_t>(p.Stream.Size() - target));
        if (platform::CharByteLength(codePage, rest) == 2) {
            const std::u16string wide = AnsiToWide(rest.substr(0, 2), codePage);
            if (wide.size() == 1)
                return wide[0];
        }
    }
    return ByteToWide(p.PlainText().Data()[offset], codePage);
}

void TDoc::PrevWordStart(const TTextPos& pos, TTextPos& result) {
    const TScan s(*this, pos.Par);
    const int32_t p = std::clamp(pos.Offset, 0, s.Count());
    if (p == 0) {
        TFragment range;
        WordWalkRange(range);
        if (pos.Par > range.Start.Par)
            MakeTextPos(pos.Par - 1, std::max(0, Par(pos.Par - 1).CharCount() - 1), result);
        else
            MakeTextPos(pos.Par, 0, result);
        return;
    }
    MakeTextPos(pos.Par, PrevWordStartIn(s, p, UrlWordsOption()), result);
}

void TDoc::NextWordStart(const TTextPos& pos, TTextPos& result) {
    TFragment range;
    WordWalkRange(range);
    int32_t par = pos.Par;
    const bool lastPar = par >= range.End.Par;
    const int32_t count = Par(par).CharCount();
    int32_t p = std::clamp(pos.Offset, 0, count);
    if (p >= count) {
        if (lastPar) {
            MakeTextPos(par, p, result);
            return;
        }
        ++par;
        p = 0;
    } else if (p == count - 1) {
        if (lastPar)
            MakeTextPos(par, count, result);
        else
            MakeTextPos(par + 1, 0, result);
        return;
    }
    const TScan s(*this, par);
    MakeTextPos(par, p < s.Last() ? NextWordStartIn(s, p, UrlWordsOption()) : p, result);
}

void TDoc::WordAt(const TTextPos& pos, TTextSpan& span) {
    const TScan s(*this, pos.Par);
    const TSpan word = WordAtIn(s, pos.Offset, WordDelimiterChars, UrlWordsOption());
    MakeTextPos(pos.Par, word.Start, span.Pos);
    span.Length = word.Length;
}

// Without a full stop around the position there is no address to find, so the
// word finder need not look for one.
void WordAtForHyphenation(TDoc& doc, const TTextPos& pos, TTextSpan& span, bool& mayHoldLink) {
    const TScan s(doc, pos.Par);
    mayHoldLink = MayHoldLink(s, pos.Offset);
    const TSpan word = WordAtIn(s, pos.Offset, WordDelimiterChars, mayHoldLink ? UrlWordsOption() : TUrlWords::Off);
    MakeTextPos(pos.Par, word.Start, span.Pos);
    span.Length = word.Length;
}

void TDoc::WebAddressAt(const TTextPos& pos, TTextSpan& span) {
    const TScan s(*this, pos.Par);
    const TSpan address = WebAddressIn(s, pos.Offset);
    MakeTextPos(pos.Par, address.Start, span.Pos);
    span.Length = address.Length;
}

void TDoc::FilePathAt(const TTextPos& pos, TTextSpan& span) {
    const TScan s(*this, pos.Par);
    const TSpan path = FilePathIn(s, pos.Offset);
    MakeTextPos(pos.Par, path.Start, span.Pos);
    span.Length = path.Length;
}

// One scan serves both finders: layout asks this for every word it hyphenates.
void TDoc::LinkAt(const TTextPos& pos, TTextSpan& span) {
    const TScan s(*this, pos.Par);
    TSpan link{std::clamp(pos.Offset, 0, s.Last()), 0};
    if (MayHoldLink(s, pos.Offset)) {
        link = WebAddressIn(s, pos.Offset);
        if (link.Length == 0)
            link = FilePathIn(s, pos.Offset);
    }
    MakeTextPos(pos.Par, link.Start, span.Pos);
    span.Length = link.Length;
}

void TDoc::LinkOrWordAt(const TTextPos& pos, TTextSpan& span) {
    LinkAt(pos, span);
    if (span.Length == 0)
        WordAt(pos, span);
}

bool TDoc::IsListNumberToken(const TTextSpan& span, const std::string& text) {
    const TScan s(*this, span.Pos.Par);
    return IsListNumberIn(s, {span.Pos.Offset, span.Length}, text);
}

bool TDoc::IsSentenceStart(const TTextPos& pos) {
    const TScan s(*this, pos.Par);
    return IsSentenceStartIn(s, pos.Offset);
}

void TDoc::SentenceAt(const TTextPos& pos, TFragment& sentence) {
    const TScan s(*this, pos.Par);
    const auto [start, end] = SentenceIn(s, pos.Offset);
    MakeFragment(pos.Par, start, pos.Par, end, sentence);
}

// --- TParagraphWords -------------------------------------------------------------

struct TParagraphWords::TState {
    TState(TDoc& doc, int32_t par) : Scan(doc, par), Urls(UrlWordsOption()) {
        ClassifyCharacters();
    }

    // How the finders look for a web address at p: where WebAddressIn
    // cannot find one the search is left out.
    TUrlWords UrlsAt(int32_t p) const {
        return Urls == TUrlWords::On && Scan.MayHoldAddress(p) ? TUrlWords::On : TUrlWords::Off;
    }

    // WordAtIn with the word delimiters, read from the tables below where
    // no address is looked for.
    TSpan WordAt(int32_t p) const {
        p = std::clamp(p, 0, Scan.Last());
        if (UrlsAt(p) == TUrlWords::On)
            return WordAtIn(Scan, p, WordDelimiterChars, TUrlWords::On);
        const int32_t end = std::min(NextDelimiter[static_cast<size_t>(p)], Scan.Last());
        return WordEndingAt(Scan, p, end, WordDelimiterChars);
    }

    // NextWordStartIn from an offset before the end mark, the same way.
    int32_t NextWordStart(int32_t start) const {
        const int32_t last = Scan.Last();
        if (UrlsAt(start) == TUrlWords::On || Scan.IsDelimiter(start))
            return NextWordStartIn(Scan, start, UrlsAt(start));
        // The word's characters up to a delimiter, or through the first one
        // that is no letter or digit.
        const int32_t delimiter = std::min(NextDelimiter[static_cast<size_t>(start)], last);
        const int32_t other = NextNonAlphaNumeric[static_cast<size_t>(start)];
        int32_t p = other < delimiter ? other + 1 : delimiter;
        while (p < last && Scan.At(p) == ' ')
            ++p;
        return p;
    }

    TScan Scan;
    TUrlWords Urls;
    // By offset up to the end mark: the first word delimiter and the first
    // character other than a letter or digit from it on.
    std::vector<int32_t> NextDelimiter;
    std::vector<int32_t> NextNonAlphaNumeric;

private:
    // One pass from the end mark back, on the bytes themselves: it is the
    // only reading of most characters.
    void ClassifyCharacters() {
        const int32_t last = Scan.Last();
        const size_t size = static_cast<size_t>(last) + 1;
        NextDelimiter.resize(size);
        NextNonAlphaNumeric.resize(size);
        const uint8_t* text = Scan.Paragraph().PlainText().Data();
        const bool symbols = Scan.HasSymbols();
        int32_t delimiter = last + 1, other = last + 1;
        for (int32_t i = std::min(last, Scan.Count() - 1); i >= 0; --i) {
            const uint8_t c = text[i];
            if (WordDelimiterChars[c] || (symbols && Scan.IsSymbol(i)))
                delimiter = i;
            if (c < 128 ? !kAsciiAlphaNumeric[c] : !Scan.IsAlphaNumeric(i))
                other = i;
            NextDelimiter[static_cast<size_t>(i)] = delimiter;
            NextNonAlphaNumeric[static_cast<size_t>(i)] = other;
        }
        if (Scan.Count() == 0) {
            NextDelimiter[0] = WordDelimiterChars[0] ? 0 : 1;
            NextNonAlphaNumeric[0] = 0;
        }
    }
};

TParagraphWords::TParagraphWords(TDoc& doc, int32_t par) : m_state(std::make_unique<TState>(doc, par)) {}

TParagraphWords::TParagraphWords(const TPar& par) {
    TDoc* doc = par.Document;
    if (doc != nullptr && par.Index >= 0 && par.Index < doc->ParCount() && &doc->Par(par.Index) == &par)
        m_state = std::make_unique<TState>(*doc, par.Index);
}

TParagraphWords::~TParagraphWords() = default;

std::pair<int32_t, int32_t> TParagraphWords::WordAt(int32_t offset) const {
    if (!m_state)
        return {std::max(0, offset), 0};
    const TSpan word = m_state->WordAt(offset);
    return {word.Start, word.Length};
}

int32_t TParagraphWords::NextWordStart(int32_t offset) const {
    if (!m_state)
        return -1;
    const TScan& s = m_state->Scan;
    const int32_t p = std::clamp(offset, 0, s.Count());
    if (p >= s.Count() - 1)
        return -1;
    return m_state->NextWordStart(p);
}

bool TParagraphWords::IsInLink(int32_t charIndex) const {
    if (!m_state)
        return false;
    const TScan& s = m_state->Scan;
    if (!MayHoldLink(s, charIndex))
        return false;
    return WebAddressIn(s, charIndex).Length > 0 || FilePathIn(s, charIndex).Length > 0;
}
