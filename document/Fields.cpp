/*
 * Parses and builds the text instructions of fields, formats the text they show, and links
 * bookmarks, notes and note marks through handles. The hyperlink, TOC, style reference and page or
 * note reference parsers split an instruction with SplitFieldArguments first; the symbol, date
 * picture, number style and letter case readers search the raw instruction instead. Numbers and
 * dates both pass through ApplyCaseSwitches as their last step. A note number is set on its
 * reference by UpdateNoteNumberText, copied to the mark by SyncNoteMark and read back by
 * NoteMarkNumberText, so the update has to come before the copy. The date format hook is
 * process-wide state that every TField shares.
 */
#include "document/Fields.h"

#include "document/ParStream.h"
#include "foundation/text/LanguageTags.h"
#include "foundation/text/LocaleDates.h"
#include "foundation/text/NumberText.h"
#include "foundation/text/TextUtils.h"
#include "platform/CodePage.h"
#include "platform/Locale.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <utility>

namespace {

constexpr char kBlank = ' ';
constexpr int32_t kQuestionMark = 63;
constexpr int32_t kPlaceholderCount = 9;

struct TTypeName {
    int32_t Type;
    const char* Name;
};

// A type without an entry here gets an empty name from FieldTypeName, and DisplayName then falls
// back to the keyword in the instruction.
constexpr TTypeName kTypeNames[] = {
    {kFieldTypeStyleRef, "Style Reference"},
    {kFieldTypeTOC, "TOC"},
    {kFieldTypeTitle, "Document Title"},
    {kFieldTypeSubject, "Document Subject"},
    {kFieldTypeAuthor, "Document Author"},
    {kFieldTypeKeywords, "Document Keywords"},
    {kFieldTypeComments, "Document Comments"},
    {kFieldTypeLastSavedBy, "Last Saved By"},
    {kFieldTypeCreateDate, "Creation Date"},
    {kFieldTypeSaveDate, "Last Save Date"},
    {kFieldTypePrintDate, "Print Date"},
    {kFieldTypeNumPages, "Page Count"},
    {kFieldTypeNumWords, "Word Count"},
    {kFieldTypeNumChars, "Character Count"},
    {kFieldTypeFileName, "Document Filename"},
    {kFieldTypeDate, "Current Date"},
    {kFieldTypeTime, "Current Time"},
    {kFieldTypePage, "Current Page Number"},
    {kFieldTypePageRef, "Page Reference"},
    {kFieldTypeSymbol, "Symbol"},
    {kFieldTypeSection, "Number of Current Section"},
    {kFieldTypeSectionPages, "Section Page Count"},
    {kFieldTypeFileSize, "Document File Size"},
    {kFieldTypeNoteRef, "Note Reference"},
    {kFieldTypeHyperlink, "Hyperlink"},
    {kFieldTypeListNum, "List Element"},
};

bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

bool IsAsciiDigit(char32_t c) { return c >= '0' && c <= '9'; }
bool IsAsciiLetter(char32_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// A quote is escaped when an odd run of backslashes stands before it, so that
// an argument may end in an escaped backslash ("C:\\").
bool IsEscapedAt(std::string_view s, size_t i) {
    // Counts the backslashes directly before position i. In \" the run is 1, so the quote is
    // escaped; in \\" it is 2, so the two backslashes pair up and the quote is a real one.
    size_t run = 0;
    while (run < i && s[i - 1 - run] == '\\')
        ++run;
    return run % 2 == 1;
}

// Replaces from left to right without overlap, so four backslashes become two when the pair is a
// double backslash. The pair must not be empty: it would match everywhere and the loop would never
// advance.
std::string ReplacePairs(std::string_view text, std::string_view pair, char with) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text.substr(i, pair.size()) == pair) {
            out.push_back(with);
            // The loop's own ++i takes the last character of the pair.
            i += pair.size() - 1;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// Makes one argument that SplitFieldArguments reads back as a unit even when it holds blanks or
// quotes: a "b" is written as "a \"b\"".
std::string Quoted(std::string_view text) {
    return "\"" + EscapeFieldArgument(text) + "\"";
}


// Widens byte by byte, which is right for ASCII only; text in another encoding needs a real
// conversion, as FormatDateTime does for its picture.
std::u16string AsciiToWide(std::string_view text) {
    return std::u16string(text.begin(), text.end());
}

// The function-local static is built on the first call, so the hook can be set or read during
// static initialisation elsewhere without depending on its order.
TFieldDateFormats& DateFormatsHook() {
    static TFieldDateFormats hook;
    return hook;
}

// The fallback used while no hook is set: a list of one format, or an empty list when the locale
// gives none.
std::vector<std::string> LocaleDateFormats(int32_t language, bool time) {
    std::string format;
    GetLocaleString(language, time ? TLocaleInfo::TimeFormat : TLocaleInfo::ShortDate, format);
    if (format.empty())
        return {};
    return {format};
}

} // namespace

namespace {

// The instruction keyword of each field type, by type number; "?" for a
// number no type has.
constexpr std::array<const char*, kFieldTypeKeywordCount> kFieldKeywords{
    "?", "?", "BOOKMARK", "REF", "XE", "FTNREF", "SET", "IF", "INDEX", "TC", "STYLEREF", "RD", "SEQ",
    "TOC", "INFO", "TITLE", "SUBJECT", "AUTHOR", "KEYWORDS", "COMMENTS", "LASTSAVEDBY", "CREATEDATE",
    "SAVEDATE", "PRINTDATE", "REVNUM", "EDITTIME", "NUMPAGES", "NUMWORDS", "NUMCHARS", "FILENAME",
    "TEMPLATE", "DATE", "TIME", "PAGE", "=", "QUOTE", "?", "PAGEREF", "ASK", "FILLIN", "?", "NEXT",
    "NEXTIF", "SKIPIF", "MERGEREC", "DDE", "DDEAUTO", "?", "PRINT", "EQ", "?", "MACROBUTTON",
    "AUTONUMOUT", "AUTONUMLGL", "AUTONUM", "?", "LINK", "SYMBOL", "EMBED", "MERGEFIELD", "USERNAME",
    "USERINITIALS", "USERADDRESS", "BARCODE", "DOCVARIABLE", "SECTION", "SECTIONPAGES",
    "INCLUDEPICTURE", "INCLUDETEXT", "FILESIZE", "FORMTEXT", "FORMCHECKBOX", "NOTEREF", "TOA", "TA",
    "MERGESEQ", "?", "PRIVATE", "DATABASE", "AUTOTEXT", "COMPARE", "ADDIN", "?", "FORMDROPDOWN",
    "ADVANCE", "DOCPROPERTY", "?", "?", "HYPERLINK", "AUTOTEXTLIST", "LISTNUM", "?"};

} // namespace

// The table is indexed directly by type number (33 gives "PAGE"), so an entry added or removed in
// the middle shifts every later keyword. The array size is fixed by the header: a list that is too
// short still compiles and leaves null pointers at its end.
const char* FieldTypeKeyword(int32_t type) {
    if (type < 0 || type >= kFieldTypeKeywordCount)
        return "?";
    return kFieldKeywords[static_cast<size_t>(type)];
}

std::string FieldTypeName(int32_t type) {
    for (const TTypeName& entry : kTypeNames)
        if (entry.Type == type)
            return entry.Name;
    return {};
}

// The walk runs from the last character to the first so that a closing quote
// is met before the argument it closes, and text glued to its right can be
// split off at once.
std::vector<std::string> SplitFieldArguments(std::string_view instruction) {
    // Only the parity of the unescaped quotes matters. An odd count means the last one opens an
    // argument that is never closed, which has to be known before the walk starts from the right.
    size_t quotes = 0;
    for (size_t i = 0; i < instruction.size(); ++i)
        if (instruction[i] == '"' && !IsEscapedAt(instruction, i))
            ++quotes;

    std::vector<std::string> pieces;
    // Characters are appended as they are met, from right to left; endPiece turns them round
    // again.
    std::string piece; // reversed
    bool inside = false;
    // Tells a closing quote that is followed by a blank or the end from one with text glued to it.
    // In "x"y the y is gathered first, and the quote before it must end that piece.
    bool separatorOnRight = true; // the end counts as one
    // An opening quote without its closing quote: the argument runs to the
    // end, as though it were closed there.
    if (quotes % 2 == 1) {
        // Acts as if a closing quote had just been read. For REF "a b the walk starts inside the
        // quotes, keeps the blank, and the piece becomes "a b" with both quotes.
        inside = true;
        piece.push_back('"');
        separatorOnRight = false;
    }
    auto endPiece = [&] {
        pieces.emplace_back(piece.rbegin(), piece.rend());
        piece.clear();
    };
    for (size_t i = instruction.size(); i-- > 0;) {
        const char c = instruction[i];
        // A blank separates only outside quotes. Runs of blanks produce empty pieces, which are
        // dropped further down.
        if (!inside && c == kBlank) {
            endPiece();
            separatorOnRight = true;
            continue;
        }
        // Going leftwards, the first quote met is the closing one, so the flag turns on there and
        // off at the opening quote. The quotes stay in the piece and are stripped once it is
        // complete.
        if (c == '"' && !IsEscapedAt(instruction, i)) {
            if (!inside && !separatorOnRight)
                endPiece();
            inside = !inside;
        }
        piece.push_back(c);
        separatorOnRight = false;
    }
    // The leftmost piece has no blank before it to end it, so it is ended here.
    endPiece();
    std::reverse(pieces.begin(), pieces.end());

    std::vector<std::string> arguments;
    for (const std::string& raw : pieces) {
        // Escaped backslashes are resolved first, then the enclosing quotes go, then escaped
        // quotes are resolved. The raw piece "C:\\" becomes "C:\" and then C:\, while a switch
        // such as \l has a single backslash and passes unchanged.
        std::string text = ReplacePairs(raw, "\\\\", '\\');
        if (!text.empty() && text.front() == '"')
            text.erase(0, 1);
        if (!text.empty() && text.back() == '"')
            text.pop_back();
        text = ReplacePairs(text, "\\\"", '"');
        // An argument written as "" is dropped here too, so callers may use front() and back() on
        // any argument, but cannot tell an empty argument from an absent one.
        if (!text.empty())
            arguments.push_back(std::move(text));
    }
    // The keyword is the first piece that is not empty, so blanks before it do no harm.
    if (!arguments.empty())
        arguments.erase(arguments.begin()); // the keyword
    return arguments;
}

// The counterpart of the unescaping in SplitFieldArguments; the enclosing quotes are added by
// Quoted.
std::string EscapeFieldArgument(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '"' || c == '\\')
            out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

void ParseHyperlinkField(std::string_view instruction, std::string& address,
                         std::string& location, std::string& screenTip) {
    // The outputs are cleared first, so a part that the instruction lacks comes back empty rather
    // than keeping the caller's old value.
    address.clear();
    location.clear();
    screenTip.clear();
    const std::vector<std::string> args = SplitFieldArguments(instruction);
    bool haveAddress = false;
    for (size_t i = 0; i < args.size(); ++i) {
        // A switch takes the next argument as its value, and the extra step of i keeps that value
        // from being read as the address. A switch at the very end has no value and leaves its
        // output empty.
        if (args[i] == "\\l") {
            if (i + 1 < args.size())
                location = args[++i];
        } else if (args[i] == "\\o") {
            if (i + 1 < args.size())
                screenTip = args[++i];
        } else if (!haveAddress) {
            address = args[i];
            haveAddress = true;
        }
    }
}

std::string BuildHyperlinkField(std::string_view address, std::string_view location,
                                std::string_view screenTip) {
    std::string target(address);
    // A target with an @ is treated as a mail address unless it has // or already carries the
    // mailto: prefix; a URL with an @ in it is therefore left as it is.
    if (Contains(target, "@") && !Contains(target, "//") && !Contains(target, "mailto:"))
        target.insert(0, "mailto:");
    std::string result = "HYPERLINK ";
    // An empty target is left out when there is a location, giving HYPERLINK \l "Top". Without a
    // location the target is written even when empty, so the instruction keeps an argument
    // position: HYPERLINK "".
    if (!location.empty()) {
        if (!target.empty())
            result += Quoted(target) + kBlank;
        result += "\\l " + Quoted(location);
    } else {
        result += Quoted(target);
    }
    if (!screenTip.empty())
        result += " \\o " + Quoted(screenTip);
    return result;
}

void ParseTOCField(std::string_view instruction, TGenerateTOC_Options& options) {
    // Every option is set before reading, so the result depends on the instruction alone and these
    // are the values for switches that do not occur.
    options.PageNum = true;
    options.RightAlign = false;
    options.TabLeader = 0;
    options.Levels = 3;
    options.ShowTitle = false;
    options.Title.clear();
    const std::vector<std::string> args = SplitFieldArguments(instruction);
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "\\n") {
            options.PageNum = false;
        } else if (arg == "\\o") {
            // Only the last character of "1-N" is read.
            if (i + 1 < args.size() && args[i + 1].front() == '1')
                options.Levels = std::clamp(args[++i].back() - '0', 1, 9);
        } else if (arg.size() == 3 && arg[0] == '\\' && arg[1] == 'r') {
            // The leader is a digit from a file: kept within the leaders
            // that exist.
            if (IsAsciiDigit(static_cast<unsigned char>(arg[2]))) {
                // The digit is the leader plus one, the reverse of BuildTOCField: \r0 gives -1,
                // \r2 gives 1, and \r9 would give 8 but is held at 3.
                options.RightAlign = true;
                options.TabLeader = static_cast<int8_t>(std::clamp(arg[2] - '0' - 1, -1, 3));
            }
        } else if (arg == "\\p") {
            // The value of \p is stepped over, not stored; page numbers without right alignment
            // are already the default.
            if (i + 1 < args.size())
                ++i;
        } else if (arg == "\\e") {
            options.ShowTitle = true;
            if (i + 1 < args.size())
                options.Title = args[++i];
        }
    }
}

std::string BuildTOCField(const TGenerateTOC_Options& options) {
    // Levels 3 with right-aligned page numbers and leader 1 gives TOC \h \o "1-3" \r2, which
    // ParseTOCField reads back to the same values. With page numbers off, alignment and leader are
    // not written and so do not survive the round trip.
    std::string result = "TOC \\h \\o \"1-" + std::to_string(options.Levels) + "\"";
    if (options.PageNum) {
        if (options.RightAlign)
            result += " \\r" + std::to_string(options.TabLeader + 1);
        else
            result += " \\p \" \"";
    } else {
        result += " \\n";
    }
    if (options.ShowTitle)
        result += " \\e " + Quoted(options.Title);
    return result;
}

int32_t NumberStyleFromSwitches(std::string_view instruction, int32_t defaultStyle) {
    static constexpr std::pair<const char*, int32_t> kWords[] = {
        {"alphabetic", kStyleLowerLetters},
        {"ALPHABETIC", kStyleUpperLetters},
        {"roman", kStyleLowerRoman},
        {"ROMAN", kStyleUpperRoman},
    };
    // Searches the whole instruction as plain text, not argument by argument. Letter case carries
    // meaning: roman gives lower-case numerals and ROMAN upper-case ones.
    for (const auto& [word, style] : kWords)
        if (Contains(instruction, word))
            return style;
    return defaultStyle == 255 ? kStyleArabic : defaultStyle;
}

// The picture is quoted when it holds blanks; an unquoted one ends at the
// next blank.
std::string DateFormatSwitch(std::string_view instruction) {
    const size_t at = instruction.rfind("\\@");
    if (at == std::string_view::npos)
        return {};
    // Steps past the two characters of the switch, then past any blanks before the picture.
    size_t i = at + 2;
    while (i < instruction.size() && instruction[i] == kBlank)
        ++i;
    std::string picture;
    if (i < instruction.size() && instruction[i] == '"') {
        for (++i; i < instruction.size() && instruction[i] != '"'; ++i) {
            // Only a backslash before a quote or another backslash is dropped; before any other
            // character it stays in the picture. An unclosed quote lets the picture run to the end
            // of the instruction.
            if (instruction[i] == '\\' && i + 1 < instruction.size() &&
                (instruction[i + 1] == '"' || instruction[i + 1] == '\\'))
                ++i;
            picture.push_back(instruction[i]);
        }
        return picture;
    }
    for (; i < instruction.size() && instruction[i] != kBlank; ++i)
        picture.push_back(instruction[i]);
    return picture;
}

void ParseSymbolField(std::string_view instruction, int32_t& code, std::string& fontName) {
    code = kQuestionMark;
    fontName.clear();
    const size_t blank = instruction.find(kBlank);
    // The number has to start right after the first blank: SYMBOL 183 gives 183. If no digit
    // stands there the code is 0, not the question mark.
    if (blank != std::string_view::npos) {
        // A long run of digits from a file stays within 32 bits.
        int64_t value = 0;
        for (size_t i = blank + 1;
             i < instruction.size() && IsAsciiDigit(static_cast<unsigned char>(instruction[i])); ++i)
            value = std::min<int64_t>(value * 10 + (instruction[i] - '0'),
                                      std::numeric_limits<int32_t>::max());
        code = static_cast<int32_t>(value);
    }
    const size_t font = instruction.find("\\f ");
    if (font == std::string_view::npos)
        return;
    // Three characters for the switch and its blank, one for the quote. Without a closing quote
    // the font name stays empty.
    const size_t start = font + 4; // past the opening quote
    if (start > instruction.size())
        return;
    const size_t close = instruction.find('"', start);
    if (close != std::string_view::npos)
        fontName = std::string(instruction.substr(start, close - start));
}

// The font name is written unescaped, since ParseSymbolField reads it up to the next double quote;
// it must not contain one.
std::string BuildSymbolField(int32_t code, std::string_view fontName) {
    std::string result = "SYMBOL " + std::to_string(code) + " \\f \"" + std::string(fontName) + "\"";
    if (code > 255)
        result += " \\u";
    return result;
}

bool ParseStyleRefField(const TStyleNames& styles, std::string_view instruction,
                        int32_t& styleIndex, bool& paragraphNumber, std::string& styleName) {
    bool lastOnPage = false;
    paragraphNumber = false;
    styleIndex = -1;
    styleName.clear();
    bool haveName = false;
    const std::vector<std::string> args = SplitFieldArguments(instruction);
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Unlike \*, the switches \l and \n take no value, so the argument after them can still be
        // the style name.
        if (arg == "\\l") {
            lastOnPage = true;
        } else if (arg == "\\n") {
            paragraphNumber = true;
        } else if (arg == "\\*") {
            if (i + 1 < args.size())
                ++i;
        } else if (!haveName && arg.front() != '\\') {
            // Only the part before the first comma is the name: "Heading 1,h1" looks up "Heading
            // 1". Further arguments are ignored once a name is held.
            styleName = arg.substr(0, arg.find(','));
            haveName = true;
        }
    }
    if (!haveName)
        return lastOnPage;
    // The lookups run in this order and stop at the first hit, so a style's own name wins over a
    // second name, and both win over a built-in name.
    int32_t index = styles.FindByName(styleName);
    if (index < 0)
        index = styles.FindBySecondName(styleName);
    if (index < 0)
        index = styles.FindByBuiltInName(styleName);
    // When no lookup succeeds, styleName keeps the text from the instruction and styleIndex stays
    // -1, so the caller can still report the name that was asked for.
    if (index >= 0) {
        styleName = styles.StyleName(index);
        styleIndex = index;
    }
    return lastOnPage;
}

namespace {

// "\h", one other switch and the first other argument: PAGEREF and NOTEREF.
void ParseReferenceField(std::string_view instruction, std::string_view flagSwitch,
                         bool& hyperlink, bool& flag, std::string& bookmark) {
    hyperlink = false;
    flag = false;
    bookmark.clear();
    bool haveBookmark = false;
    // Switches may stand before or after the bookmark. Once the bookmark is held, later arguments
    // that match neither switch are ignored.
    for (const std::string& arg : SplitFieldArguments(instruction)) {
        if (arg == "\\h") {
            hyperlink = true;
        } else if (arg == flagSwitch) {
            flag = true;
        } else if (!haveBookmark) {
            bookmark = arg;
            haveBookmark = true;
        }
    }
}

} // namespace

void ParsePageRefField(std::string_view instruction, bool& hyperlink, bool& relative,
                       std::string& bookmark) {
    ParseReferenceField(instruction, "\\p", hyperlink, relative, bookmark);
}

void ParseNoteRefField(std::string_view instruction, bool& hyperlink, bool& noteFormat,
                       std::string& bookmark) {
    ParseReferenceField(instruction, "\\f", hyperlink, noteFormat, bookmark);
}

bool IsBulletFormat(int32_t formatCode) {
    return formatCode >= kFormatBullet && formatCode != kFormatNone;
}

bool IsNumberedFormat(int32_t formatCode) { return !IsBulletFormat(formatCode); }

// For the level text placeholder 0, a dot, placeholder 1, a dot, the result is the bytes 1 and 3.
// The bytes follow the order of the placeholders, not of the positions. Positions above 127 are
// negative where char is signed, so read them back through unsigned char.
std::string BuildLevelNumbers(std::u16string_view levelText) {
    std::string numbers;
    for (char16_t placeholder = 0; placeholder < kPlaceholderCount; ++placeholder) {
        const size_t at = levelText.find(placeholder);
        if (at != std::u16string_view::npos && at + 1 <= 255)
            numbers.push_back(static_cast<char>(at + 1));
    }
    return numbers;
}

bool ParseTypedListMarker(std::u16string_view text, std::u16string& levelText,
                          std::vector<TListMarkerCandidate>& candidates) {
    candidates.clear();
    // At least two characters are needed for a number and its ending; this also keeps back() and
    // the length computed for the core valid.
    if (text.size() < 2)
        return false;
    const char16_t last = text.back();
    if (last != u')' && last != u'.')
        return false;
    const bool parenthesised = text.front() == u'(';
    if (parenthesised && last != u')')
        return false;
    const std::u16string_view core = text.substr(parenthesised ? 1 : 0,
                                                 text.size() - 1 - (parenthesised ? 1 : 0));
    // Without this check "()" would pass the digit test, which is true for an empty range, and be
    // read as the number 0.
    if (core.empty())
        return false;

    const bool allDigits = std::all_of(core.begin(), core.end(), [](char16_t c) { return IsAsciiDigit(c); });
    if (allDigits) {
        // A number too large for 32 bits is no marker.
        int64_t n = 0;
        for (char16_t c : core) {
            n = n * 10 + (c - u'0');
            if (n > std::numeric_limits<int32_t>::max())
                return false;
        }
        const int32_t number = static_cast<int32_t>(n);
        // "01." can only be the leading-zero format. "12." looks the same with and without leading
        // zeros, so both readings are offered, while "1." is Arabic only.
        if (core.size() == 2 && core.front() == u'0') {
            candidates.push_back({kFormatLeadingZero, number});
        } else {
            candidates.push_back({kFormatArabic, number});
            if (core.size() > 1)
                candidates.push_back({kFormatLeadingZero, number});
        }
    } else {
        const bool ascii = std::all_of(core.begin(), core.end(), [](char16_t c) { return IsAsciiLetter(c); });
        if (ascii) {
            std::string upper;
            bool lower = true;
            // RomanToNumber is given capitals; the original case is remembered in lower, which a
            // single capital turns off.
            for (char16_t c : core) {
                if (c >= u'A' && c <= u'Z')
                    lower = false;
                upper.push_back(static_cast<char>(c >= u'a' ? c - u'a' + u'A' : c));
            }
            const int32_t roman = RomanToNumber(upper, 0);
            if (roman > 0)
                candidates.push_back({lower ? kFormatLowerRoman : kFormatUpperRoman, roman});
            // A letter number repeats one letter, in one case. "b)" is 2 and "cc)" is 3 + 26 * 1 =
            // 29. A marker such as "i." can be both roman 1 and letter 9; the roman reading is
            // listed first.
            const char16_t first = core.front();
            if (std::all_of(core.begin(), core.end(), [first](char16_t c) { return c == first; })) {
                const int64_t position = upper.front() - 'A' + 1;
                const int64_t m = position + 26 * static_cast<int64_t>(core.size() - 1);
                if (m <= std::numeric_limits<int32_t>::max())
                    candidates.push_back({first >= u'a' ? kFormatLowerLetters : kFormatUpperLetters,
                                          static_cast<int32_t>(m)});
            }
        }
    }
    if (candidates.empty())
        return false;
    // levelText is written only on success. "(iv)" gives an opening parenthesis, placeholder 0 and
    // a closing one. On failure it keeps its old content, while candidates is left empty.
    levelText.clear();
    if (parenthesised)
        levelText.push_back(u'(');
    levelText.push_back(u'\0');
    levelText.push_back(last);
    return true;
}

void SetFieldDateFormats(TFieldDateFormats formats) { DateFormatsHook() = std::move(formats); }

std::string TField::DisplayName() const {
    std::string name = FieldTypeName(Type);
    if (!name.empty())
        return name;
    const size_t first = Instruction.find_first_not_of(kBlank);
    if (first == std::string::npos)
        return Instruction;
    // With no blank after the keyword, find gives npos; the count is then larger than what
    // remains, and substr stops at the end.
    return Instruction.substr(first, Instruction.find(kBlank, first) - first);
}

std::u16string TField::FormatNumber(int32_t number, int32_t defaultStyle) const {
    return ApplyCaseSwitches(
        AsciiToWide(FormatNumberAs(number, NumberStyleFromSwitches(Instruction, defaultStyle))));
}

std::u16string TField::FormatDateTime(int32_t language, TDateTime value) const {
    if (value == 0)
        return {};
    std::string picture = DateFormatSwitch(Instruction);
    // A picture from the instruction is in code page 1252 and is converted to UTF-8. One from the
    // hook or the locale is used as it comes, so a hook has to supply UTF-8.
    if (!picture.empty()) {
        picture = WideToUtf8(platform::CodePageToUtf16(1252, picture));
    } else {
        const bool time = Type == kFieldTypeTime;
        const TFieldDateFormats& hook = DateFormatsHook();
        const std::vector<std::string> formats = hook ? hook(language, time) : LocaleDateFormats(language, time);
        if (!formats.empty())
            picture = formats.front();
    }
    std::string result;
    FormatLocaleDateTime(picture, language, result, value);
    return ApplyCaseSwitches(Utf8ToWide(result));
}

// Works on the 16-bit text throughout, so characters outside code page 1252
// keep their place in the Caps switch too.
std::u16string TField::ApplyCaseSwitches(std::u16string_view text) const {
    // Besides saving work, this keeps result[0] below valid for the first-capital switch.
    if (text.empty())
        return {};
    // The switches are found as plain text anywhere in the instruction, and the first match in
    // this order wins when several occur.
    if (Contains(Instruction, "Upper"))
        return platform::UpperCase(text, "");
    if (Contains(Instruction, "Lower"))
        return platform::LowerCase(text, "");
    if (Contains(Instruction, "FirstCap")) {
        std::u16string result = platform::LowerCase(text, "");
        result[0] = platform::UpperCase(result.substr(0, 1), "")[0];
        return result;
    }
    if (Contains(Instruction, "Caps")) {
        // Lower-casing may change the length (a dotted capital I), so words
        // are found in the lower-cased text itself.
        std::u16string result = platform::LowerCase(text, "");
        // A word starts at a letter or digit that follows neither. "MAY 3RD" becomes "May 3rd":
        // the 3 begins the word, so the r after it stays lower-case.
        bool inWord = false;
        for (char16_t& c : result) {
            const bool wordChar = platform::IsLetterOrDigitChar(c);
            if (wordChar && !inWord) {
                // A capital that takes two characters (as of a sharp s) is left lower-case.
                const std::u16string upper = platform::UpperCase(std::u16string(1, c), "");
                if (upper.size() == 1)
                    c = upper[0];
            }
            inWord = wordChar;
        }
        return result;
    }
    return std::u16string(text);
}

// Reports the \h switch of page and note references; every other type answers false, the hyperlink
// type included.
bool TField::IsHyperlinked() const {
    bool hyperlink = false;
    bool flag = false;
    std::string bookmark;
    if (Type == kFieldTypePageRef)
        ParsePageRefField(Instruction, hyperlink, flag, bookmark);
    else if (Type == kFieldTypeNoteRef)
        ParseNoteRefField(Instruction, hyperlink, flag, bookmark);
    return hyperlink;
}

TObjectHandle TField::FindReferencedNote(const TFieldTable& fields, const TMarkServices& marks) const {
    if (Kind != kFieldOrdinary || Type != kFieldTypeNoteRef)
        return kNoObject;
    bool hyperlink = false;
    bool noteFormat = false;
    std::string name;
    ParseNoteRefField(Instruction, hyperlink, noteFormat, name);
    const TObjectHandle bookmark = fields.FindBookmark(name);
    TFragment range;
    if (bookmark == kNoObject || !marks.MarkRange || !marks.MarkAtPosition ||
        !marks.MarkRange(bookmark, range))
        return kNoObject;
    // The result is the note reference mark, not the note itself. A reference at the start of the
    // bookmark is tried first, then one on its last character.
    const TObjectHandle atStart = marks.MarkAtPosition(range.Start, kFieldNoteReference);
    // The range end lies after the last character, so the second try looks one position back; at
    // offset 0 that position would be -1.
    if (atStart != kNoObject || IsFragmentEmpty(range) || range.End.Offset == 0)
        return atStart;
    TTextPos lastChar;
    MakeTextPos(range.End.Par, range.End.Offset - 1, lastChar);
    return marks.MarkAtPosition(lastChar, kFieldNoteReference);
}

bool TField::UpdateNoteNumberText(const TNoteNumberFormats& section, int32_t number,
                                  const TFieldTable& fields) {
    if (Kind != kFieldNoteReference)
        return false;
    // The number is stored even when the text stays the same, so false does not mean that nothing
    // was written.
    Number = number;
    // A handle that finds no note falls back to the footnote format.
    const TField* note = fields.Get(Note);
    const bool endnote = note != nullptr && note->Endnote != 0;
    std::string text = FormatNumberByCode(number, endnote ? section.Endnote : section.Footnote);
    if (text == NumberText)
        return false;
    NumberText = std::move(text);
    return true;
}

std::optional<std::string> NoteMarkNumberText(const TFieldTable& fields, const TMemory& stream, int32_t offset) {
    TStreamElement e;
    // Walks backwards over the items directly before the offset and stops at the first character,
    // so only marks that touch the position count.
    while (ItemBefore(stream, offset, e) && !IsCharacterKind(e.Kind)) {
        const TField* field = e.Kind == kItemRangeStart ? fields.Get(e.Value) : nullptr;
        // A note has no number text to show; the number is held by its reference, so the lookup
        // moves there.
        if (field && field->Kind == kFieldNote)
            field = fields.Get(field->Reference);
        // The first reference or mark found settles the answer. If its text is still empty the
        // result is none, and the marks further back are not tried.
        if (field && (field->Kind == kFieldNoteReference || field->Kind == kFieldNoteMark))
            return field->NumberText.empty() ? std::nullopt : std::optional<std::string>(field->NumberText);
        // Continues from the start of the item just read; otherwise the same item would be read
        // again without end.
        offset = e.Offset;
    }
    return std::nullopt;
}

std::vector<TObjectHandle> TFieldTable::SortedByStart() const {
    // Empty slots are left out here because the comparison below dereferences both fields
    // unchecked. Handles are gathered in ascending order, and the stable sort is what keeps that
    // order among equal starts.
    std::vector<TObjectHandle> handles;
    for (TObjectHandle h = 1; h < m_fields.End(); ++h)
        if (m_fields.Get(h) != nullptr)
            handles.push_back(h);
    std::stable_sort(handles.begin(), handles.end(), [this](TObjectHandle a, TObjectHandle b) {
        const TField& fa = *m_fields.Get(a);
        const TField& fb = *m_fields.Get(b);
        if (fa.StartPar != fb.StartPar)
            return fa.StartPar < fb.StartPar;
        return fa.StartOffset < fb.StartOffset;
    });
    return handles;
}

TObjectHandle TFieldTable::FindBookmark(std::string_view name) const {
    // A linear search in handle order, so of several bookmarks with the same name the one with the
    // lowest handle is found.
    for (TObjectHandle h = 1; h < m_fields.End(); ++h) {
        const TField* field = m_fields.Get(h);
        // Bookmark names are one name whatever their case, as the bookmark
        // commands compare them.
        if (field != nullptr && field->Kind == kFieldBookmark &&
            SameTextForLanguage(UserDefaultLangId(), field->Instruction.data(), name.data(),
                                field->Instruction.size(), name.size()))
            return h;
    }
    return kNoObject;
}

TFieldInfo TFieldTable::Info(TObjectHandle handle) const {
    const TField* field = m_fields.Get(handle);
    if (field == nullptr)
        return {};
    TFieldInfo info;
    info.Kind = field->Kind;
    info.Type = field->Type;
    // Automatic counts for note references only; it is ignored for fields of other kinds.
    info.AutoNumbered = field->Kind == kFieldNoteReference && field->Automatic != 0;
    return info;
}

// Returns true only if the mark's text changed. A missing field, a target that is not a note mark
// and a text that already matches all give false.
bool TFieldTable::SyncNoteMark(TObjectHandle reference, TObjectHandle noteMark) {
    const TField* source = m_fields.Get(reference);
    TField* mark = m_fields.Get(noteMark);
    if (source == nullptr || mark == nullptr || mark->Kind != kFieldNoteMark ||
        mark->NumberText == source->NumberText)
        return false;
    mark->NumberText = source->NumberText;
    return true;
}

