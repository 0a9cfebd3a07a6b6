/*
 * Compiles the text of the find and replace boxes into trees of tokens. Both entry functions call
 * TToken::Compile on their root; it walks the text once, calls itself for a group in parentheses,
 * and leaves caret codes, sets and counts in braces to the helpers. The helpers share the file's
 * globals, so one compile must end before another starts. The find pattern has to be compiled
 * before the replace pattern, whose group references are checked against FindPatternRoot. A
 * refused pattern returns false and leaves its message, which may be empty, in PatternError.
 */
#include "editing/SearchPattern.h"

#include "document/ParStream.h"
#include "foundation/text/CodePages.h"
#include "foundation/text/TextUtils.h"
#include "platform/CodePage.h"
#include "platform/Environment.h"
#include "platform/Locale.h"
#include "platform/LocaleInfo.h"

#include <algorithm>

// ParseSpecialChar searches this table by exact letter, so case matters: ^l is a line break and ^L
// any lowercase letter. Digits, and a u followed by a digit, are read as character numbers before
// the table is consulted, so a digit entered here would never be found.
const TCaretCode CaretCodes[kCaretCodeCount] = {
    {'p', TCaretCodeUse::Both, kCodeParEnd, "&Paragraph End Mark"},
    {'l', TCaretCodeUse::Both, kCodeLineBreak, "&Line Break"},
    {'n', TCaretCodeUse::Both, kCodeColumnBreak, "Col&umn Break"},
    {'m', TCaretCodeUse::Both, kCodePageBreak, "P&age Break"},
    {'b', TCaretCodeUse::Find, kCodeSectionBreak, "Section &Break"},
    {'t', TCaretCodeUse::Both, kCodeTab, "&Tab"},
    {'g', TCaretCodeUse::Find, kCodePicture, "Pi&cture"},
    {'f', TCaretCodeUse::Find, kPatFootnoteMark, "&Footnote Mark"},
    {'e', TCaretCodeUse::Find, kPatEndnoteMark, "Endnote Mar&k"},
    {'w', TCaretCodeUse::Find, kPatWhiteSpace, "&White Space"},
    {'s', TCaretCodeUse::Both, kCodeNoBreakSpace, "Nonbreaking &Space"},
    {'~', TCaretCodeUse::Both, kCodeNonBreakingHyphen, "Nonbreaking &Hyphen"},
    {'-', TCaretCodeUse::Both, kCodeOptionalHyphen, "Optio&nal Hyphen"},
    {'+', TCaretCodeUse::Both, kCodeEmDash, "Long &Dash"},
    {'=', TCaretCodeUse::Both, kCodeEnDash, "Sho&rt Dash"},
    {'^', TCaretCodeUse::Both, u'^', "L&id Symbol"},
    {'?', TCaretCodeUse::Find, kPatAnyChar, "An&y Character"},
    {'#', TCaretCodeUse::Find, kPatDigit, "Any Di&git"},
    {'$', TCaretCodeUse::Find, kPatLetter, "Any L&etter"},
    {'U', TCaretCodeUse::Find, kPatUpper, "Any Uppercase Letter"},
    {'L', TCaretCodeUse::Find, kPatLower, "Any Lowercase Letter"},
    {'&', TCaretCodeUse::Replace, kPatFoundText, "Find What Text"},
    {'c', TCaretCodeUse::Replace, kPatClipboard, "Clipboard Contents"},
};

// Groups holds plain pointers to tokens owned by Children. They last until the next compile of the
// same root, which clears both lists.
TToken FindPatternRoot;
TToken ReplacePatternRoot;
// Some refusals set no text, so an empty string does not mean success; the result of the compile
// does.
std::string PatternError;
bool DefaultPatternUsed = false;
// Set again by each find compile and cleared when the pattern names ^- itself, since such a
// pattern has to see the optional hyphens. A replace compile leaves it alone.
bool SkipOptionalHyphens = true;
TFindOptions FindOptions;
TFindFormat FindFormat;
TFindFormat ReplaceFormat;

// Undefined is kUndefinedAttr, not zero, so a new format must be filled before HasChars and
// HasPars can answer no.
TFindFormat::TFindFormat() { Clear(); }

bool TFindFormat::HasChars() const { return !IsCharFormatUndefined(Chars); }
bool TFindFormat::HasPars() const { return !IsParFormatUndefined(Pars); }

void TFindFormat::Clear() {
    Chars.Slot.fill(kUndefinedAttr);
    Pars.Slot.fill(kUndefinedAttr);
    StyleName.clear();
}

namespace {

constexpr char16_t kWhiteSpaceSet[] = {kCodeTab, kCodeNoBreakSpace, kCodeEnSpace,
                                       kCodeEmSpace, kCodeQuarterEmSpace, u' '};

// The compile's root, where groups are listed, while a group compiles.
TToken* g_root = nullptr;
// Set by the root compile and read by ParseSpecialChar, which gets no mode of its own, also while
// a group compiles.
bool g_replaceMode = false;

// Returns false so that a parser can set the message and leave in one statement.
bool Fail(const std::string& message) {
    PatternError = message;
    return false;
}

bool NotAllowed(const std::string& what) { return Fail("\"" + what + "\" is not allowed."); }

// Typographic characters stored as special codes; 0 for another control
// character, which no pattern may hold.
uint16_t MapChar(char16_t c) {
    // The tab is handled before the default case, which turns the other characters below 32 into
    // 0. Callers take 0 as a refusal.
    switch (c) {
    case u'\t': return kCodeTab;
    case 0x2013:
    case 0x96: return kCodeEnDash;
    case 0x2014:
    case 0x97: return kCodeEmDash;
    case 0x00A0: return kCodeNoBreakSpace;
    case 0x00AD:
    case 0x2011: return kCodeNonBreakingHyphen;
    case 0x2002: return kCodeEnSpace;
    case 0x2003: return kCodeEmSpace;
    case 0x2005: return kCodeQuarterEmSpace;
    default: return c < 32 ? 0 : c;
    }
}

// The OEM page that goes with an ANSI page on the same system.
uint32_t OemCodePageFor(uint32_t ansi) {
    switch (ansi) {
    case 1250: return 852;
    case 1251: return 866;
    case 1253: return 737;
    case 1254: return 857;
    case 1255: return 862;
    case 1256: return 720;
    case 1257: return 775;
    default: return 850;
    }
}

char16_t CodePageChar(uint32_t codePage, uint8_t byte) {
    // A page the system lacks is read as 1252, and a byte that converts to nothing keeps its own
    // value as the character.
    if (!platform::IsCodePageSupported(codePage))
        codePage = 1252;
    const std::u16string wide = platform::CodePageToUtf16(codePage, std::string(1, static_cast<char>(byte)));
    return wide.empty() ? byte : wide[0];
}

// Reads one character or caret code at text[i], advancing i past it.
bool ParseSpecialChar(std::u16string_view text, size_t& i, uint16_t& code, bool& fromCaret) {
    // The caller must make sure that i is inside the text. The flag tells a code written with a
    // caret from the same character typed directly, and sets and character tokens keep it.
    fromCaret = false;
    const char16_t c = text[i++];
    if (c != u'^') {
        code = MapChar(c);
        return code != 0 || Fail({});
    }
    if (i >= text.size())
        return Fail("\"^\" must be followed by a character to form a valid special character.");
    fromCaret = true;
    const size_t after = i;
    // A u counts as the Unicode prefix only with a digit right behind it. Otherwise it goes on to
    // the table, which has no such letter, and is refused.
    const bool unicode = text[i] == u'u' && i + 1 < text.size() && text[i + 1] >= u'0' && text[i + 1] <= u'9';
    if (unicode || (text[i] >= u'0' && text[i] <= u'9')) {
        if (unicode)
            ++i;
        const bool leadingZero = text[i] == u'0';
        // Read without bound, so that a long number is refused, not wrapped.
        uint64_t number = 0;
        while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') {
            // The number sticks at 2^32 once it gets there; ten times that still fits 64 bits, so
            // further digits cannot wrap it back below 0xFFFF.
            number = std::min<uint64_t>(number * 10 + (text[i] - u'0'), 0x100000000ull);
            ++i;
        }
        const std::string written = "^" + WideToUtf8(text.substr(after, i - after));
        if (number > 0xFFFF)
            return NotAllowed(written);
        // Numbers below 32 never reach the code page step: those listed become special codes and
        // the others are refused. 1 and 2 stand for things that can be found but not inserted,
        // hence the test for replace mode.
        if (number < 32) {
            switch (number) {
            case 1:
            case 2:
                if (g_replaceMode)
                    return NotAllowed(written);
                code = number == 1 ? kCodePicture : kCodeNoteMark;
                return true;
            case 9: code = kCodeTab; return true;
            case 11: code = kCodeLineBreak; return true;
            case 12: code = kCodePageBreak; return true;
            case 13: code = kCodeParEnd; return true;
            case 14: code = kCodeColumnBreak; return true;
            default: return NotAllowed(written);
            }
        }
        char16_t ch = static_cast<char16_t>(number);
        // Up to 255 without a u the number is a byte: with a leading zero in the ANSI page,
        // without one in the OEM page. With page 1252, ^0150 is the en dash and ^150 is read in
        // page 850, where it is û. Larger numbers, and all with a u, are taken as UTF-16 units.
        if (!unicode && number <= 255) {
            const uint32_t ansi = UserCodePage ? UserCodePage : 1252;
            ch = CodePageChar(leadingZero ? ansi : OemCodePageFor(ansi), static_cast<uint8_t>(number));
        }
        code = MapChar(ch);
        return code != 0 || Fail({});
    }
    const char16_t letter = text[i++];
    const std::string written = "^" + WideToUtf8(std::u16string_view(&letter, 1));
    // The table holds 8-bit letters. Without this test the cast would cut a wide character down to
    // one of them: U+0170 would be taken for p (0x70).
    if (letter < 256) {
        for (const TCaretCode& entry : CaretCodes) {
            if (entry.Letter != static_cast<char>(letter))
                continue;
            const TCaretCodeUse other = g_replaceMode ? TCaretCodeUse::Find : TCaretCodeUse::Replace;
            if (entry.Use == other)
                return NotAllowed(written);
            code = entry.Code;
            if (!g_replaceMode && code == kCodeOptionalHyphen)
                SkipOptionalHyphens = false;
            return true;
        }
    }
    return NotAllowed(written);
}

// A count in braces, read without bound: past 2^31 - 1 it is refused.
bool ReadCount(std::u16string_view text, size_t& i, int32_t& value, bool& present) {
    // No digits give value 0, present false and a true result, so the caller has to check present
    // itself. A count that is too large still consumes its digits and then returns false.
    uint64_t number = 0;
    present = false;
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') {
        number = std::min<uint64_t>(number * 10 + (text[i] - u'0'), 0x100000000ull);
        present = true;
        ++i;
    }
    value = static_cast<int32_t>(std::min<uint64_t>(number, kUnbounded));
    return number <= static_cast<uint64_t>(kUnbounded);
}

void SkipSpaces(std::u16string_view text, size_t& i) {
    while (i < text.size() && text[i] == u' ')
        ++i;
}

// The user locale's list separator: ";" where the decimal separator is ",".
char16_t ListSeparator() {
    return platform::LocaleDecimalSeparator(platform::UserLocaleTag()) == "," ? u';' : u',';
}

bool IsSeparator(char16_t c) {
    return c == u',' || c == u'-' || c == u':' || c == u';' || c == ListSeparator();
}

// Quotes from the opening brace to the next closing one, or to the end of the text if there is
// none, for use in a message.
std::string BraceText(std::u16string_view text, size_t brace) {
    const size_t close = text.find(u'}', brace);
    return WideToUtf8(text.substr(brace, close == std::u16string_view::npos ? std::u16string_view::npos
                                                                    : close - brace + 1));
}

bool ParseQuantifier(std::u16string_view text, size_t& i, TToken& token) {
    // Reads {m}, {m,} or {m,n} and applies it to the token before the brace. The comma may also be
    // a semicolon, colon or hyphen, so {2-5} equals {2,5}. The token is changed only after the
    // whole count has been accepted.
    const size_t brace = i++;
    SkipSpaces(text, i);
    int32_t m = 0, n = 0;
    bool hasM = false, hasN = false;
    const bool mInRange = ReadCount(text, i, m, hasM);
    SkipSpaces(text, i);
    if (i >= text.size())
        return Fail("Missing closing bracket \"}\".");
    if (!hasM || !mInRange)
        return NotAllowed(BraceText(text, brace));
    bool separated = false;
    if (text[i] == u'}') {
        // A single count is both bounds, so {0} would ask for nothing at all; {0,0} is refused
        // below for the same reason.
        if (m == 0)
            return NotAllowed(BraceText(text, brace));
        n = m;
    } else if (IsSeparator(text[i])) {
        separated = true;
        ++i;
        SkipSpaces(text, i);
        if (!ReadCount(text, i, n, hasN))
            return NotAllowed(BraceText(text, brace));
        if (!hasN)
            n = kUnbounded;
        if (i >= text.size() || text[i] != u'}')
            return Fail("Missing closing bracket \"}\".");
        if (n < m)
            return NotAllowed(BraceText(text, brace));
        if (m == 0 && n == 0)
            return NotAllowed("{0,0}");
    } else {
        return NotAllowed(BraceText(text, brace));
    }
    ++i; // the closing brace
    // An anchor stands for a place, not for text, so repeating it has no meaning: the count is
    // checked and then dropped.
    if (token.IsAnchor()) {
        token.Minimum = token.Maximum = 1;
        return true;
    }
    // Repeating a group that can match nothing would allow rounds that make no progress. A fixed
    // count such as {3} is still accepted for it.
    if (separated && token.Kind == kTokenSequence && GroupCanBeEmpty(token))
        return Fail({});
    token.Minimum = m;
    token.Maximum = n;
    if (token.Kind == kTokenSequence) {
        // A repeated group is greedy as soon as one child is neither an anchor nor the
        // any-character token. One made up of only those takes as little as it can.
        token.Greedy = std::any_of(token.Children.begin(), token.Children.end(), [](const auto& child) {
            return !child->IsAnchor() && !child->IsAnyChar();
        });
    } else {
        // A typed ?{1,} is lazy, or it would run on as far as it could; ?{1,5} and [a-z]{1,} are
        // greedy. The default pattern for an empty find text is the exception and takes all it
        // can.
        token.Greedy = !(token.IsAnyChar() && n == kUnbounded && !DefaultPatternUsed);
    }
    return true;
}

bool ParseSet(std::u16string_view text, size_t& i, TToken& token) {
    // Each entry of Ranges packs the first character in the low 16 bits and the last in the high
    // 16; a single character is a range with equal ends. RangeExact runs parallel to it, so every
    // push must go to both.
    ++i; // the opening bracket
    if (i >= text.size())
        return Fail("Missing closing bracket \"]\".");
    token.Kind = kTokenSet;
    if (text[i] == u'!') {
        token.Kind = kTokenNegatedSet;
        ++i;
    }
    bool dashPending = false, lastWasSpecial = false;
    while (true) {
        if (i >= text.size())
            return Fail("Missing closing bracket \"]\".");
        const char16_t c = text[i];
        if (c == u']')
            break;
        // A hyphen here only joins two ends, so it is refused at the start, at the end, doubled or
        // after a special code. A literal hyphen is written \- and comes in through the backslash
        // case below.
        if (c == u'-') {
            if (token.Ranges.empty())
                return NotAllowed("[-");
            if (dashPending)
                return NotAllowed("[...--");
            if (i + 1 < text.size() && text[i + 1] == u']')
                return NotAllowed("...-]");
            if (lastWasSpecial)
                return NotAllowed("[^...-");
            dashPending = true;
            ++i;
            continue;
        }
        uint16_t code = 0;
        bool exact = false;
        if (c == u'\\') {
            // Two characters must follow the backslash's position: the escaped one and at least
            // the closing bracket. The escaped one is stored as it stands, without MapChar.
            if (i + 2 >= text.size())
                return Fail("\"\\\" must be followed by a character.");
            code = text[i + 1];
            if (code < 32)
                return Fail({});
            i += 2;
        } else if (!ParseSpecialChar(text, i, code, exact)) {
            return false;
        }
        if (code == kPatAnyChar)
            return NotAllowed("[...^?...]");
        // ^w expands into several single characters and so cannot be an end of a range. Setting
        // lastWasSpecial also refuses a hyphen right after it.
        if (code == kPatWhiteSpace) {
            if (dashPending)
                return NotAllowed("[...-^...");
            for (char16_t w : kWhiteSpaceSet) {
                token.Ranges.push_back(w | static_cast<uint32_t>(w) << 16);
                token.RangeExact.push_back(0);
            }
            lastWasSpecial = true;
            continue;
        }
        if (dashPending) {
            dashPending = false;
            if (code < 32)
                return NotAllowed("[...-^...");
            // A chain takes the previous range's end as its start.
            const uint16_t first = static_cast<uint16_t>(token.Ranges.back() >> 16);
            if (code < first)
                return NotAllowed("[...z-a...");
            token.Ranges.back() = first | static_cast<uint32_t>(code) << 16;
            token.RangeExact.back() = token.RangeExact.back() || exact;
            const auto addExtra = [&token](char16_t extra) {
                token.Ranges.push_back(extra | static_cast<uint32_t>(extra) << 16);
                token.RangeExact.push_back(0);
            };
            // The ligatures æ and œ lie outside a to z and are added when a range spans the whole
            // alphabet: [a-z] yields three entries, [a-y] one. [A-z] spans both alphabets and gets
            // all four ligatures.
            if (first <= u'a' && code >= u'z') {
                addExtra(0x00E6);
                addExtra(0x0153);
            }
            if (first <= u'A' && code >= u'Z') {
                addExtra(0x00C6);
                addExtra(0x0152);
            }
            lastWasSpecial = false;
            continue;
        }
        token.Ranges.push_back(code | static_cast<uint32_t>(code) << 16);
        token.RangeExact.push_back(exact ? 1 : 0);
        lastWasSpecial = code < 32;
    }
    ++i; // the closing bracket
    if (token.Ranges.empty())
        return NotAllowed("[]");
    return true;
}

bool OnlyAnchors(const TToken& token) {
    return std::all_of(token.Children.begin(), token.Children.end(),
                       [](const auto& child) { return child->IsAnchor(); });
}

// Where a group of the find root stands among its children.
int32_t IndexInFindRoot(const TToken* group) {
    for (size_t k = 0; k < FindPatternRoot.Children.size(); ++k)
        if (FindPatternRoot.Children[k].get() == group)
            return static_cast<int32_t>(k);
    return -1;
}

} // namespace

bool IsWordPatternChar(uint16_t code) {
    // The test relies on the pattern codes from kPatAnyChar to kPatLower being consecutive; a code
    // put between them counts as part of a word too.
    if (code >= kPatAnyChar && code <= kPatLower)
        return true;
    return code > 32 && platform::IsLetterOrDigitChar(static_cast<char16_t>(code));
}

bool GroupCanBeEmpty(const TToken& token) {
    // True when no child has to match, as in (a{0,}b{0,1}). A token that is not a group gives
    // false, whatever its own minimum.
    return token.Kind == kTokenSequence &&
           std::none_of(token.Children.begin(), token.Children.end(),
                        [](const auto& child) { return child->Minimum > 0; });
}

TToken& TToken::NewToken() {
    // Each token has its own allocation, so the returned reference, and the pointers in Groups,
    // survive later growth of the list.
    Children.push_back(std::make_unique<TToken>());
    return *Children.back();
}

void TToken::AddCharToken(uint16_t code, bool fromCaretCode) {
    TToken& token = NewToken();
    // Outside a set ^w stands for a run of white space, so it becomes a set token without an upper
    // bound rather than a character token.
    if (code == kPatWhiteSpace) {
        token.Kind = kTokenSet;
        for (char16_t w : kWhiteSpaceSet) {
            token.Ranges.push_back(w | static_cast<uint32_t>(w) << 16);
            token.RangeExact.push_back(0);
        }
        token.Maximum = kUnbounded;
        token.Greedy = true;
        return;
    }
    token.Kind = kTokenChar;
    token.Code = code;
    token.FromCaretCode = fromCaretCode;
}

bool TToken::Compile(std::u16string_view textIn, int32_t& position, bool wildcards, bool replaceMode,
                     int32_t depth) {
    // Position counts from 1, on entry and on return. Depth is 0 for a root and 1 for a group; a
    // group starts behind its opening bracket and returns the position behind its closing one.
    Children.clear();
    std::u16string defaultText;
    std::u16string_view text = textIn;
    // Only the root resets the shared state. A group must leave it alone, as it adds to the
    // pattern that is still being compiled.
    if (depth == 0) {
        PatternError.clear();
        Groups.clear();
        Referenced = false;
        g_root = this;
        g_replaceMode = replaceMode;
        if (!replaceMode) {
            DefaultPatternUsed = false;
            SkipOptionalHyphens = true;
            // An empty find text searches by format alone. With a paragraph format or a style the
            // default takes the rest of a paragraph and at most one end mark, otherwise any run of
            // characters. It is written in wildcard syntax, so wildcards go on whatever the option
            // says, and the flag must be set before the loop because ParseQuantifier reads it. The
            // view points into defaultText, which therefore lives outside this block.
            if (text.empty()) {
                defaultText = FindFormat.HasPars() || !FindFormat.StyleName.empty() ? u"[!^p^b]{0,}[^p^b]{0,1}"
                                                                                     : u"?{1,}";
                text = defaultText;
                wildcards = true;
                DefaultPatternUsed = true;
            }
        }
        FirstBar = SecondBar = kNoBar;
    }
    size_t i = static_cast<size_t>(std::max(1, position) - 1);
    bool closed = false;
    bool lastWasBar = false;
    char16_t lastOperator = 0; // the '<' or '>' just read
    int ltRun = 0;
    bool usesWhole = false, usesGroup = false;

    while (i < text.size()) {
        const char16_t c = text[i];
        const bool afterBar = lastWasBar;
        const char16_t prevOperator = lastOperator;
        lastWasBar = false;
        lastOperator = 0;
        // Without wildcards nothing but the caret is special. In a replacement the backslash is
        // added to that, so brackets and bars there are plain text and no groups arise.
        if (!wildcards || (replaceMode && c != u'\\')) {
            uint16_t code = 0;
            bool caret = false;
            if (!ParseSpecialChar(text, i, code, caret))
                return false;
            AddCharToken(code, caret);
            usesWhole = usesWhole || (code == kPatFoundText && replaceMode);
            ltRun = 0;
            continue;
        }
        if (c != u'<')
            ltRun = 0;
        switch (c) {
        case u'?':
            AddCharToken(kPatAnyChar, false);
            ++i;
            break;
        case u'*': {
            TToken& token = NewToken();
            token.Kind = kTokenChar;
            token.Code = kPatAnyChar;
            token.Minimum = 0;
            token.Maximum = kUnbounded;
            ++i;
            break;
        }
        case u'@': {
            // The last token belongs to the part before the bar, so after a bar there is nothing
            // for @ to repeat. The brace below has the same rule.
            if (afterBar)
                return NotAllowed("|@");
            if (Children.empty())
                return Fail("\"@\" must be preceded by a character.");
            TToken& token = *Children.back();
            ++i;
            if (token.IsAnchor())
                break;
            if (GroupCanBeEmpty(token))
                return Fail({});
            // The minimum stays as it was: a{3}@ means three or more, as few as possible.
            token.Maximum = kUnbounded;
            token.Greedy = false;
            break;
        }
        case u'{':
            if (afterBar)
                return NotAllowed("|{");
            if (Children.empty())
                return Fail("\"{\" must be preceded by a character.");
            if (!ParseQuantifier(text, i, *Children.back()))
                return false;
            break;
        case u'[': {
            auto token = std::make_unique<TToken>();
            if (!ParseSet(text, i, *token))
                return false;
            Children.push_back(std::move(token));
            break;
        }
        case u'(': {
            if (depth > 0)
                return NotAllowed("(...(...)...)");
            TToken& group = NewToken();
            // Index i is that of the bracket and counts from 0; the character behind it is i + 1,
            // or i + 2 counted from 1. A bracket at index 4 gives 6, and the index is restored
            // after the call.
            int32_t inner = static_cast<int32_t>(i) + 2;
            if (!group.Compile(text, inner, wildcards, replaceMode, 1))
                return false;
            i = static_cast<size_t>(inner - 1);
            if (group.Children.empty() || OnlyAnchors(group))
                return Fail({});
            // Entered only after its closing bracket, so a group cannot refer to itself: in (a\1)
            // the number is not valid yet.
            g_root->Groups.push_back(&group);
            break;
        }
        case u')':
            if (depth > 0) {
                closed = true;
                ++i;
                position = static_cast<int32_t>(i) + 1;
                return true;
            }
            return Fail("Closing bracket \")\" with no opening bracket.");
        case u']':
        case u'}':
            return Fail("Closing bracket \"" + WideToUtf8(std::u16string_view(&c, 1)) + "\" with no opening bracket.");
        case u'<': {
            if (prevOperator == u'>')
                return NotAllowed("><");
            ++ltRun;
            ++i;
            lastOperator = u'<';
            if (ltRun == 4)
                return NotAllowed("<<<<");
            // The second < turns the word start just added into a paragraph start instead of
            // adding a token. A third adds a word start again, so <<< makes two tokens, and a
            // fourth is refused.
            if (ltRun == 2) {
                Children.back()->Kind = kTokenParStart;
                break;
            }
            NewToken().Kind = kTokenWordStart;
            break;
        }
        case u'>':
            if (prevOperator == u'<' || prevOperator == u'>')
                return NotAllowed("<>");
            NewToken().Kind = kTokenWordEnd;
            lastOperator = u'>';
            ++i;
            break;
        // A bar makes no token: it records how many children stand before it. In ab|cd FirstBar
        // becomes 2, the index of c. Two bars at most split the pattern into three parts.
        case u'|':
            if (depth > 0)
                return NotAllowed("(...|...)");
            if (afterBar)
                return NotAllowed("||");
            if (SecondBar != kNoBar)
                return NotAllowed("...|...|...|...");
            (FirstBar == kNoBar ? FirstBar : SecondBar) = static_cast<int32_t>(Children.size());
            lastWasBar = true;
            ++i;
            break;
        case u'\\': {
            if (i + 1 >= text.size())
                return Fail("\"\\\" must be followed by a character.");
            const char16_t next = text[i + 1];
            if (next >= u'0' && next <= u'9') {
                const int32_t number = next - u'0';
                // A replacement refers to groups of the find pattern, a find pattern to its own
                // earlier ones. Numbers are written from 1 and stored from 0.
                const TToken& source = replaceMode ? FindPatternRoot : *g_root;
                if (number == 0 || number > static_cast<int32_t>(source.Groups.size()))
                    return Fail("\"\\" + std::to_string(number) + "\" is not a valid group number.");
                TToken* group = source.Groups[static_cast<size_t>(number - 1)];
                if (replaceMode) {
                    // What stands before the first bar or from the second one on is context around
                    // the text to be replaced, so its groups cannot be used in the replacement.
                    const int32_t index = IndexInFindRoot(group);
                    const bool inContext =
                        (source.FirstBar != kNoBar && index < source.FirstBar) ||
                        (source.SecondBar != kNoBar && index >= source.SecondBar);
                    if (inContext)
                        return NotAllowed("\\" + std::to_string(number));
                    group->Referenced = true;
                    usesGroup = true;
                }
                TToken& token = NewToken();
                token.Kind = kTokenGroupRef;
                token.GroupNumber = number - 1;
            } else if (next < 32) {
                return Fail({});
            } else {
                TToken& token = NewToken();
                token.Kind = kTokenChar;
                token.Code = next;
            }
            i += 2;
            break;
        }
        default: {
            uint16_t code = 0;
            bool caret = false;
            if (!ParseSpecialChar(text, i, code, caret))
                return false;
            AddCharToken(code, caret);
            break;
        }
        }
    }
    // A closed group has already returned from inside the loop, so getting here at depth 1 means
    // that the text ran out first.
    if (depth > 0 && !closed)
        return Fail("Missing closing bracket \")\".");
    position = static_cast<int32_t>(i) + 1;
    if (depth > 0)
        return true;

    if (replaceMode) {
        // ^& becomes a reference to the whole match, so both kinds of insertion share one token
        // kind. Looking at the root's children is enough, as a replacement has no groups.
        for (auto& child : Children) {
            if (child->Kind == kTokenChar && child->Code == kPatFoundText) {
                child->Kind = kTokenGroupRef;
                child->GroupNumber = kWholeMatchGroup;
                Referenced = true;
                usesWhole = true;
            }
        }
        if (usesWhole && usesGroup)
            return NotAllowed("^&...\\n");
        // An empty replacement is valid and has no tokens, while a find pattern without tokens is
        // refused below.
        return true;
    }
    if (Children.empty() || OnlyAnchors(*this))
        return Fail({});
    if (FindOptions.WholeWords && !FindOptions.UseWildcards) {
        const auto wordy = [](const TToken& t) { return t.Kind == kTokenChar && IsWordPatternChar(t.Code); };
        // A word anchor is set only at an end that is itself a word character: "cat" gets both,
        // "cat." only the one at the start. Both ends are judged before anything is inserted. Bars
        // cannot occur here, so shifting the children by one upsets no recorded index.
        const bool atStart = DefaultPatternUsed || wordy(*Children.front());
        const bool atEnd = DefaultPatternUsed || wordy(*Children.back());
        if (atStart) {
            auto anchor = std::make_unique<TToken>();
            anchor->Kind = kTokenWordStart;
            Children.insert(Children.begin(), std::move(anchor));
        }
        if (atEnd)
            NewToken().Kind = kTokenWordEnd;
    }
    return true;
}

bool CompileFindPattern(std::u16string_view text) {
    int32_t position = 1;
    return FindPatternRoot.Compile(text, position, FindOptions.UseWildcards, false, 0);
}

bool CompileReplacePattern(std::u16string_view text) {
    // Run this again after each find compile: the stored group numbers were checked against the
    // old find pattern, and the Referenced marks went away with its groups.
    int32_t position = 1;
    return ReplacePatternRoot.Compile(text, position, FindOptions.UseWildcards, true, 0);
}
