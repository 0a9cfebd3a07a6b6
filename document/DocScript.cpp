/*
 * Builds a document from a line-based script and writes a document out as plain text. For
 * building, a line is cut into tokens, its first word picks a handler, and the handlers gather the
 * open paragraph's text and items in a byte buffer that reaches the paragraph when it is closed.
 * Script errors are raised as EScriptError with the number of the line at fault. For dumping, the
 * paragraph streams are walked element by element, followed by sections, styles, fields and lists.
 * Both directions share one code page table and the same way of counting characters, so recorded
 * and dumped positions agree.
 */
#include "document/DocScript.h"

#include "document/AutoLists.h"
#include "document/Document.h"
#include "document/Fields.h"
#include "document/ParStream.h"
#include "document/Paragraph.h"
#include "document/Sections.h"
#include "document/Styles.h"
#include "foundation/base/Memory.h"
#include "foundation/drawing/FontManager.h"
#include "foundation/text/CodePages.h"
#include "foundation/text/Formats.h"
#include "foundation/text/TextUtils.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <sstream>
#include <tuple>
#include <vector>

namespace {

// --- Code page 1252 ------------------------------------------------------------

// Document text, style names and instructions are code page 1252. Bytes that
// the page leaves undefined or maps to C1 controls have no character here.
struct TCp1252 {
    // Zero marks a byte without a character. Bytes below 0x20 are never filled in, so they read as
    // zero too.
    std::array<char16_t, 256> ToWide{};
    std::map<char16_t, uint8_t> ToByte;
};

// The table is built on the first call and shared from then on; later calls only hand out the
// reference.
const TCp1252& Cp1252() {
    static const TCp1252 table = [] {
        TCp1252 t;
        for (int b = 0x20; b < 0x100; ++b) {
            const std::u16string wide = AnsiToWide(std::string(1, static_cast<char>(b)), 1252);
            // Each byte is converted by itself, and it counts only when exactly one usable
            // character comes back. Byte 0x95 gives U+2022 and is kept, while 0x7F gives U+007F
            // and is skipped, as is whatever comes back as U+FFFD or in the range 0x80 to 0x9F.
            if (wide.size() != 1 || wide[0] == 0xFFFD || (wide[0] >= 0x7F && wide[0] < 0xA0))
                continue;
            t.ToWide[static_cast<size_t>(b)] = wide[0];
            // If two bytes gave the same character, emplace would keep the lower one, because the
            // loop runs upwards.
            t.ToByte.emplace(wide[0], static_cast<uint8_t>(b));
        }
        return t;
    }();
    return table;
}

// --- Dump helpers --------------------------------------------------------------

std::string Hex(uint32_t value, int digits) {
    // Sixteen characters hold the eight digits of the largest 32-bit value and the closing zero.
    // The digit count is a minimum width: Hex(9, 2) is "09", and a wider value is written in full
    // rather than cut.
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%0*X", digits, value);
    return buffer;
}

// ASCII only, so the dump compares the same on every terminal.
void AppendEscapedByte(std::string& out, uint8_t b) {
    // The opening bracket is escaped because the dump writes items such as [picture 3] in brackets
    // within the same text. Without the backslash, typed text that looks like that could not be
    // told from a real item.
    if (b == '\\' || b == '"' || b == '[') {
        out += '\\';
        out += static_cast<char>(b);
    } else if (b >= 0x20 && b < 0x7F) {
        out += static_cast<char>(b);
    } else if (char16_t c = Cp1252().ToWide[b]; c != 0) {
        out += "\\u" + Hex(c, 4);
    } else {
        out += "\\x" + Hex(b, 2);
    }
}

std::string Quote(std::string_view cp1252) {
    std::string out = "\"";
    for (char c : cp1252)
        AppendEscapedByte(out, static_cast<uint8_t>(c));
    return out + "\"";
}

// Level texts: the characters 0 to 8 stand for the numbers of levels 1 to 9.
std::string QuoteLevelText(std::u16string_view text) {
    std::string out = "\"";
    for (char16_t c : text) {
        if (c < kListLevelCount)
            out += "%" + std::to_string(c + 1);
        else if (c == '%')
            out += "%%";
        else if (c == '\\' || c == '"')
            out += std::string("\\") + static_cast<char>(c);
        else if (c >= 0x20 && c < 0x7F)
            out += static_cast<char>(c);
        else
            out += "\\u" + Hex(c, 4);
    }
    return out + "\"";
}

constexpr std::array<const char*, kStoryCount> kStoryNames = {"main", "footnotes", "endnotes", "headers-footers"};

// Indexed by character slot, and in DumpParagraph also by the kind of an attribute item, which is
// the same number. The order has to follow the slot constants; with fewer names than slots, the
// last entries would be null pointers.
constexpr std::array<const char*, kCharSlotCount> kCharSlotNames = {
    "font",    "size",     "bold",   "italic",  "strikeout", "double-strikeout", "underline",
    "underline-color", "char-style", "small-caps", "all-caps", "shadow", "outline", "emboss",
    "engrave", "color",    "highlight", "script", "scale",   "spacing", "vertical-offset",
    "kerning", "language"};

// Indexed by paragraph slot, so the names stand in the order of the slot constants.
constexpr std::array<const char*, kParSlotCount> kParSlotNames = {
    "first-indent", "left-indent", "line-spacing", "line-multiple", "right-indent", "alignment",
    "keep-with-next", "keep-intact", "page-break-before", "widow-control", "no-hyphenation",
    "space-before", "space-after", "no-space-same-style", "style", "outline-level", "tab-table",
    "list", "list-level", "group"};

// The index is the stored alignment value, and the same order is used where a script's align= is
// parsed. The two lists have to change together, as do the break names below and the choices for
// break=.
constexpr std::array<const char*, 4> kAlignmentNames = {"left", "center", "right", "justify"};
constexpr std::array<const char*, 4> kBreakNames = {"continuous", "next-page", "even-page", "odd-page"};

std::string CharSlotValue(int slot, int32_t value) {
    if (value == kUndefinedAttr)
        return "undefined";
    // Registry entries depend on the order fonts were asked for; the face does not.
    if (slot == kCharFont && FontManagerExists()) {
        // An index outside the registry falls through and is written as a plain number, as is a
        // font when no font manager exists.
        const auto& registry = FontManager().Registry();
        if (value >= 0 && static_cast<size_t>(value) < registry.size())
            return Quote(registry[static_cast<size_t>(value)]->FaceName);
    }
    return std::to_string(value);
}

std::string ParSlotValue(int slot, int32_t value) {
    if (value == kUndefinedAttr)
        return "undefined";
    // A value outside the four names is still shown, as a number, so an odd value stays visible in
    // the dump.
    if (slot == kParAlignment && value >= 0 && value < 4)
        return kAlignmentNames[static_cast<size_t>(value)];
    return std::to_string(value);
}

std::string FieldKindName(uint8_t kind) {
    switch (kind) {
    case kFieldOrdinary: return "field";
    case kFieldBookmark: return "bookmark";
    case kFieldNote: return "note";
    case kFieldNoteReference: return "note-reference";
    case kFieldNoteMark: return "note-mark";
    case kFieldHeaderFooter: return "header-footer";
    default: return "kind-" + std::to_string(kind);
    }
}

std::string SpecialCharText(uint32_t code) {
    switch (code) {
    case kCodeParEnd: return "[par end]";
    case kCodeSectionBreak: return "[section break]";
    case kCodeCellEnd: return "[cell end]";
    case kCodeRowEnd: return "[row end]";
    case kCodeColumnBreak: return "[column break]";
    case kCodeLineBreak: return "\\n";
    case kCodePageBreak: return "[page break]";
    case kCodeTab: return "\\t";
    case kCodePicture: return "[picture]";
    case kCodeOleObject: return "[object]";
    case kCodeNoBreakSpace: return "[nbsp]";
    case kCodeNonBreakingHyphen: return "[nb hyphen]";
    case kCodeEmDash: return "[em dash]";
    case kCodeEnDash: return "[en dash]";
    case kCodeOptionalHyphen: return "[opt hyphen]";
    case kCodeNoteMark: return "[note mark]";
    case kCodeWideChar: return "[wide]";
    case kCodeEnSpace: return "[en space]";
    case kCodeEmSpace: return "[em space]";
    case kCodeQuarterEmSpace: return "[quarter em space]";
    default: return "[special " + std::to_string(code) + "]";
    }
}

// A paragraph can end in two ways: with the paragraph end character or with a section break, which
// is an item kind of its own and carries a section handle.
bool IsTerminator(const TStreamElement& e) {
    return e.IsItem && ((e.Kind == kItemSpecialChar && e.Value == kCodeParEnd) || e.Kind == kItemSectionBreak);
}

// Where each range mark stands, as paragraph and character.
struct TMarkPlace {
    int32_t Par = -1;
    int32_t Char = 0;
};
struct TMarkPlaces {
    std::map<TObjectHandle, TMarkPlace> Starts;
    std::map<TObjectHandle, TMarkPlace> Ends;
};

// Walks all the paragraphs once and notes where each range mark stands. A position counts plain
// text bytes and character items as one each, while attribute items and the marks themselves count
// nothing: after "ab", a bold item and a tab, a mark stands at character 3. If a handle has two
// marks of the same sort, emplace keeps the first.
TMarkPlaces FindMarkPlaces(const TDoc& doc) {
    TMarkPlaces places;
    for (int32_t p = 0; p < doc.ParCount(); ++p) {
        TStreamWalker walker(doc.Par(p).Stream);
        TStreamElement e;
        int32_t chars = 0;
        while (walker.Next(e)) {
            if (!e.IsItem)
                chars += e.Length;
            else if (IsCharacterKind(e.Kind))
                ++chars;
            else if (IsRangeMarkKind(e.Kind))
                (e.Kind == kItemRangeStart ? places.Starts : places.Ends).emplace(e.Value, TMarkPlace{p, chars});
        }
    }
    return places;
}

// A handle whose mark is nowhere in the text gives "?", so a half-open or lost range still has its
// line in the dump.
std::string PlaceText(const std::map<TObjectHandle, TMarkPlace>& places, TObjectHandle handle) {
    auto it = places.find(handle);
    if (it == places.end())
        return "?";
    return std::to_string(it->second.Par) + ":" + std::to_string(it->second.Char);
}

std::string StyleNameOf(const TDoc& doc, int32_t index) {
    // Without a style list, or with an index outside it, the bare number is shown, so a paragraph
    // with a dangling style can still be dumped.
    if (doc.Styles && doc.Styles->ValidIndex(index))
        return Quote((*doc.Styles)[index].DisplayName);
    return "#" + std::to_string(index);
}

void DumpParagraph(const TDoc& doc, int32_t index, std::ostream& out) {
    const TPar& par = doc.Par(index);
    out << "paragraph " << index << " story=" << kStoryNames[static_cast<size_t>(doc.StoryOfParagraph(index))]
        << " style=" << StyleNameOf(doc, par.Format[kParStyle]);

    // The elements are collected before anything is printed, because the paragraph's end, found by
    // looking from the back, belongs in the heading line.
    std::vector<TStreamElement> elements;
    TStreamWalker walker(par.Stream);
    for (TStreamElement e; walker.Next(e);)
        elements.push_back(e);
    // The paragraph's own end is the last character, when it is an end.
    std::optional<size_t> terminator;
    // Looks back from the last element past attribute items and range marks, which may follow the
    // end character. The first character met decides: if it is not an end, the paragraph is
    // reported with end=none, and an earlier end inside the text is then shown as an ordinary
    // item. The countdown in the condition keeps the unsigned index right for an empty paragraph.
    for (size_t i = elements.size(); i-- > 0;) {
        const TStreamElement& e = elements[i];
        if (e.IsItem && !IsCharacterKind(e.Kind))
            continue;
        if (IsTerminator(e))
            terminator = i;
        break;
    }
    if (!terminator)
        out << " end=none";
    else if (elements[*terminator].Kind == kItemSectionBreak)
        out << " end=section " << elements[*terminator].Value;
    else
        out << " end=par";
    if (walker.CutShort())
        out << " cut-short";
    out << "\n";

    std::string format;
    const TParFormat& defaults = DefaultParFormat();
    // Only slots that differ from the defaults are listed, which keeps the dump short. The style
    // is left out because the heading line already names it.
    for (int s = 0; s < kParSlotCount; ++s)
        if (s != kParStyle && par.Format[s] != defaults[s])
            format += std::string(" ") + kParSlotNames[static_cast<size_t>(s)] + "=" + ParSlotValue(s, par.Format[s]);
    if (!format.empty())
        out << "  format" << format << "\n";

    const uint8_t* data = par.Stream.Data();
    std::string text;
    std::string runs;
    int32_t chars = 0;
    int32_t runAt = -1;
    for (size_t i = 0; i < elements.size(); ++i) {
        const TStreamElement& e = elements[i];
        if (!e.IsItem) {
            for (int32_t k = 0; k < e.Length; ++k)
                AppendEscapedByte(text, data[e.Offset + k]);
            chars += e.Length;
            continue;
        }
        if (IsAttributeKind(e.Kind)) {
            // The position is written once for all the attributes that change at the same
            // character. Bold and italic both set before the sixth character come out as "@5
            // bold=1 italic=1".
            if (runAt != chars) {
                runs += " @" + std::to_string(chars);
                runAt = chars;
            }
            // Items store their value as unsigned 32 bits; the cast brings back negative values
            // and the undefined mark as they were before writing.
            const int32_t value = static_cast<int32_t>(e.Value);
            runs += std::string(" ") + kCharSlotNames[e.Kind] + "=" + CharSlotValue(e.Kind, value);
            continue;
        }
        if (IsCharacterKind(e.Kind))
            ++chars;
        // The closing end character is counted but not printed, since the heading line has shown
        // it as end=. Attributes that stand after it therefore get the position behind it.
        if (terminator && i == *terminator)
            continue;
        switch (e.Kind) {
        case kItemSpecialChar: text += SpecialCharText(e.Value); break;
        case kItemWideChar: text += "[U+" + Hex(e.Value & 0xFFFF, 4) + "]"; break;
        case kItemSectionBreak: text += "[section break " + std::to_string(e.Value) + "]"; break;
        case kItemPicture: text += "[picture " + std::to_string(e.Value) + "]"; break;
        case kItemOleObject: text += "[object " + std::to_string(e.Value) + "]"; break;
        case kItemRangeStart:
        case kItemRangeEnd: {
            // A mark may name a handle for which the field table has no entry. It is then shown as
            // a plain range with its number, so the mark is not lost from the dump.
            const TField* field = doc.Fields.Get(e.Value);
            text += "[" + (field ? FieldKindName(field->Kind) : std::string("range")) + " " +
                    std::to_string(e.Value) + (e.Kind == kItemRangeStart ? " start]" : " end]");
            break;
        }
        default: text += "[item " + std::to_string(e.Kind) + " " + std::to_string(e.Value) + "]"; break;
        }
    }
    out << "  text \"" << text << "\"\n";
    if (!runs.empty())
        out << "  runs" << runs << "\n";
}

void DumpSections(const TDoc& doc, std::ostream& out) {
    const TSection* final = nullptr;
    // A document whose final section cannot be given raises std::logic_error here. That is caught
    // so that the rest is still dumped, with no section marked as final.
    try {
        final = &doc.FinalSection();
    } catch (const std::logic_error&) {
    }
    for (const TSection* s : doc.SectionRanges()) {
        const TPageParams& p = s->PageParams;
        const TSectionFormat& f = s->Format;
        out << "section " << doc.SectionHandle(s) << " paragraphs=" << s->FirstPar << "-" << s->LastPar
            << " page=" << p.PageWidth << "x" << p.PageHeight << " margins=" << p.LeftMargin << ","
            << p.RightMargin << "," << p.TopMargin << "," << p.BottomMargin << " columns=" << f.ColumnCount
            << " spacing=" << f.Spacing << " break=";
        if (f.BreakKind >= 0 && f.BreakKind < 4)
            out << kBreakNames[static_cast<size_t>(f.BreakKind)];
        else
            out << f.BreakKind;
        if (s == final)
            out << " final";
        out << "\n";
    }
}

void DumpStyles(const TDoc& doc, std::ostream& out) {
    if (!doc.Styles)
        return;
    const TStyleList& styles = *doc.Styles;
    for (int32_t i = 0; i < styles.Count(); ++i) {
        const TStyle& style = styles[i];
        out << "style " << i << " " << Quote(style.DisplayName) << " base="
            << (style.BasedOn < 0 ? std::string("none") : StyleNameOf(doc, style.BasedOn))
            << " kind=" << (style.IsCharStyle ? "character" : "paragraph") << " builtin="
            << (style.BuiltInId == kUserStyle ? std::string("user") : std::to_string(style.BuiltInId)) << "\n";
        std::string chars, pars;
        for (int s = 0; s < kCharSlotCount; ++s)
            if (style.CharFormat[s] != kUndefinedAttr)
                chars += std::string(" ") + kCharSlotNames[static_cast<size_t>(s)] + "=" +
                         CharSlotValue(s, style.CharFormat[s]);
        for (int s = 0; s < kParSlotCount; ++s)
            if (s != kParStyle && style.ParFormat[s] != kUndefinedAttr)
                pars += std::string(" ") + kParSlotNames[static_cast<size_t>(s)] + "=" +
                        ParSlotValue(s, style.ParFormat[s]);
        if (!chars.empty())
            out << "  char" << chars << "\n";
        if (!pars.empty())
            out << "  format" << pars << "\n";
    }
}

void DumpFields(const TDoc& doc, std::ostream& out) {
    const TMarkPlaces places = FindMarkPlaces(doc);
    // In the order of the start items as they stand: the fields' recorded
    // starts may date from before the last edit. Marks whose items are out
    // of the text come last.
    std::vector<TObjectHandle> handles;
    // Handles begin at 1 and may have gaps, so each is asked for before it is taken.
    for (TObjectHandle h = 1; h < doc.Fields.End(); ++h)
        if (doc.Fields.Get(h))
            handles.push_back(h);
    // Places compare by paragraph and then character: a start at paragraph 2, character 5 has the
    // key (0, 2, 5). The leading 1 puts fields without a start mark behind all the others. Fields
    // with equal keys keep the order of their handles, since the sort is stable and the list was
    // filled in ascending order.
    auto key = [&](TObjectHandle h) {
        auto it = places.Starts.find(h);
        return it == places.Starts.end() ? std::tuple(1, 0, 0) : std::tuple(0, it->second.Par, it->second.Char);
    };
    std::stable_sort(handles.begin(), handles.end(),
                     [&](TObjectHandle a, TObjectHandle b) { return key(a) < key(b); });
    for (TObjectHandle h : handles) {
        const TField* field = doc.Fields.Get(h);
        out << "field " << h << " kind=" << FieldKindName(field->Kind);
        if (field->Kind == kFieldOrdinary)
            out << " type=" << static_cast<int>(field->Type);
        out << (field->Kind == kFieldBookmark ? " name=" : " instruction=") << Quote(field->Instruction)
            << " range=" << PlaceText(places.Starts, h) << "-" << PlaceText(places.Ends, h) << "\n";
    }
}

void DumpLists(const TDoc& doc, std::ostream& out) {
    constexpr std::array<const char*, 3> kListKinds = {"bullet", "numbered", "outline"};
    // The levels in use are gathered from the paragraphs, not from the lists, which define more
    // levels than a document may use. The set sorts them and drops repeats.
    std::map<TAutoListHandle, std::set<int32_t>> used;
    for (int32_t p = 0; p < doc.ParCount(); ++p) {
        const TParFormat& f = doc.Par(p).Format;
        if (f[kParList] != kNoAutoList && f[kParList] != kUndefinedAttr)
            used[f[kParList]].insert(f[kParListLevel]);
    }
    for (TAutoListHandle h = 1; h < doc.Lists.End(); ++h) {
        const TAutoList* list = doc.Lists.Get(h);
        if (!list)
            continue;
        out << "list " << h << " kind=" << kListKinds[static_cast<size_t>(std::clamp(list->Kind(), 0, 2))]
            << " levels=";
        // For a list that no paragraph uses, the lookup adds an empty set, which is then reported
        // as "none".
        const std::set<int32_t>& levels = used[h];
        if (levels.empty())
            out << "none";
        for (auto it = levels.begin(); it != levels.end(); ++it)
            out << (it == levels.begin() ? "" : ",") << *it;
        out << "\n";
        for (int32_t level : levels) {
            // A level that paragraphs refer to but the list does not give stays in the levels=
            // summary and gets no line of its own.
            const TListLevel* l = list->UsedLevel(level);
            if (!l)
                continue;
            out << "  level " << level << " format=" << l->NumberFormat << " start=" << l->StartNumber
                << " text=" << QuoteLevelText(l->LevelText) << "\n";
        }
    }
}

// --- Script lines --------------------------------------------------------------

struct TToken {
    std::string Key;   // empty for a bare word or a quoted string
    std::string Value; // UTF-8, escapes resolved
    // Tells "" from a missing value and quoted text from a bare command word. Numbers also have to
    // be unquoted.
    bool Quoted = false;
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Splits one script line in a single pass, with m_pos moving only forwards, so a reader serves for
// one call of Tokens. It views the line without copying it, while the tokens own their strings and
// may outlive it.
class TLineReader {
public:
    TLineReader(std::string_view line, int32_t number) : m_line(line), m_number(number) {}

    std::vector<TToken> Tokens() {
        std::vector<TToken> tokens;
        for (;;) {
            while (m_pos < m_line.size() && IsBlank(m_line[m_pos]))
                ++m_pos;
            // A # starts a comment only where a token could begin. Within a word it is an ordinary
            // character, so a#b is one word, and inside quotes it is text.
            if (m_pos >= m_line.size() || m_line[m_pos] == '#')
                return tokens;
            tokens.push_back(ReadToken());
        }
    }

private:
    [[noreturn]] void Fail(const std::string& message) const { throw EScriptError(m_number, message); }

    // Reads one of four forms: word, "text", name=word or name="text". For size=10.5 the key is
    // size and the value 10.5. Every path moves on by at least one character or raises an error,
    // which is what lets the loop in Tokens end.
    TToken ReadToken() {
        TToken token;
        std::string word;
        if (m_line[m_pos] == '"') {
            token.Value = ReadQuoted();
            token.Quoted = true;
        } else if (word = ReadWord(); m_pos < m_line.size() && m_line[m_pos] == '=') {
            ++m_pos;
            if (word.empty())
                Fail("'=' without a name before it");
            token.Key = word;
            if (m_pos < m_line.size() && m_line[m_pos] == '"') {
                token.Value = ReadQuoted();
                token.Quoted = true;
            } else {
                token.Value = ReadWord();
                // Only an unquoted value may not be empty. An empty string in quotes passes here,
                // and a command that needs more has to refuse it itself, as the font attribute
                // does.
                if (token.Value.empty())
                    Fail("no value after " + word + "=");
            }
        } else {
            token.Value = word;
        }
        // Tokens must be parted by a blank. This catches a=b=c at its second equals sign, and two
        // quoted strings that touch.
        if (m_pos < m_line.size() && !IsBlank(m_line[m_pos]))
            Fail(std::string("unexpected '") + m_line[m_pos] + "'");
        return token;
    }

    std::string ReadWord() {
        const size_t start = m_pos;
        while (m_pos < m_line.size() && !IsBlank(m_line[m_pos]) && m_line[m_pos] != '=' && m_line[m_pos] != '"')
            ++m_pos;
        return std::string(m_line.substr(start, m_pos - start));
    }

    std::string ReadQuoted() {
        ++m_pos; // the opening quote
        std::string value;
        while (m_pos < m_line.size()) {
            const char c = m_line[m_pos++];
            if (c == '"')
                return value;
            if (c != '\\') {
                value += c;
                continue;
            }
            // A backslash as the last character of the line leaves the loop, and the line is then
            // reported as a string without its closing quote.
            if (m_pos >= m_line.size())
                break;
            const char e = m_line[m_pos++];
            switch (e) {
            case '\\': case '"': case '[': value += e; break;
            case 't': value += '\t'; break;
            case 'n': value += '\n'; break;
            case 'u': value += ReadUnicodeEscape(); break;
            default: Fail(std::string("unknown escape \\") + e);
            }
        }
        Fail("string without its closing quote");
    }

    std::string ReadUnicodeEscape() {
        // The position never passes the end of the line, so the unsigned subtraction cannot wrap
        // round.
        if (m_line.size() - m_pos < 4)
            Fail("\\u needs four hex digits");
        uint32_t code = 0;
        for (int i = 0; i < 4; ++i) {
            const char h = m_line[m_pos++];
            const int digit = h >= '0' && h <= '9' ? h - '0'
                              : h >= 'a' && h <= 'f' ? h - 'a' + 10
                              : h >= 'A' && h <= 'F' ? h - 'A' + 10
                                                     : -1;
            if (digit < 0)
                Fail("\\u needs four hex digits");
            // Each digit moves the earlier ones up by one place: 2, 0, 2, 2 become 0x2, 0x20,
            // 0x202 and 0x2022.
            code = code * 16 + static_cast<uint32_t>(digit);
        }
        // One escape makes one 16-bit unit, so halves of a surrogate pair are refused, and a
        // character above U+FFFF has to stand in the script as UTF-8 itself.
        if (code == 0 || (code >= 0xD800 && code <= 0xDFFF))
            Fail("\\u" + Hex(code, 4) + " is no character");
        return WideToUtf8(std::u16string(1, static_cast<char16_t>(code)));
    }

    std::string_view m_line;
    int32_t m_number;
    size_t m_pos = 0;
};

// --- Building ------------------------------------------------------------------

struct TFieldKeyword {
    const char* Keyword;
    uint8_t Type;
};
// Keywords are compared as whole words, so the order is free and PAGE does not catch PAGEREF or
// SECTION catch SECTIONPAGES.
constexpr TFieldKeyword kFieldKeywords[] = {
    {"STYLEREF", kFieldTypeStyleRef}, {"TOC", kFieldTypeTOC},
    {"TITLE", kFieldTypeTitle},       {"SUBJECT", kFieldTypeSubject},
    {"AUTHOR", kFieldTypeAuthor},     {"KEYWORDS", kFieldTypeKeywords},
    {"COMMENTS", kFieldTypeComments}, {"LASTSAVEDBY", kFieldTypeLastSavedBy},
    {"CREATEDATE", kFieldTypeCreateDate}, {"SAVEDATE", kFieldTypeSaveDate},
    {"PRINTDATE", kFieldTypePrintDate},   {"NUMPAGES", kFieldTypeNumPages},
    {"NUMWORDS", kFieldTypeNumWords},     {"NUMCHARS", kFieldTypeNumChars},
    {"FILENAME", kFieldTypeFileName},     {"DATE", kFieldTypeDate},
    {"TIME", kFieldTypeTime},             {"PAGE", kFieldTypePage},
    {"PAGEREF", kFieldTypePageRef},       {"SECTION", kFieldTypeSection},
    {"SECTIONPAGES", kFieldTypeSectionPages}, {"FILESIZE", kFieldTypeFileSize},
    {"NOTEREF", kFieldTypeNoteRef},       {"HYPERLINK", kFieldTypeHyperlink},
    {"LISTNUM", kFieldTypeListNum},       {"SYMBOL", kFieldTypeSymbol},
};

// The type of the instruction's keyword, ignoring case; 0 when unknown.
uint8_t FieldTypeOfInstruction(std::string_view instruction) {
    const size_t first = instruction.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return 0;
    // Without a space after the keyword, find gives npos, and substr cuts the huge count down to
    // the rest of the text. An instruction of " page \* x" gives "page", which is then raised to
    // "PAGE"; only ASCII letters are changed.
    std::string keyword(instruction.substr(first, instruction.find(' ', first) - first));
    for (char& c : keyword)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    for (const TFieldKeyword& k : kFieldKeywords)
        if (keyword == k.Keyword)
            return k.Type;
    return 0;
}

// Writes one item: a zero byte, the kind, another zero, the value in four bytes with the lowest
// first, and a closing 1. The value 0x2022 is stored as 22 20 00 00. The plain text bytes that
// EmitText appends are never below 0x20, so they cannot be mistaken for the zero that opens an
// item.
void AppendItem(std::string& stream, uint8_t kind, uint32_t value) {
    const char item[kItemSize] = {0, static_cast<char>(kind), 0,
                                  static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF),
                                  static_cast<char>((value >> 16) & 0xFF), static_cast<char>(value >> 24), 1};
    stream.append(item, kItemSize);
}

// The line is kept so that a bookmark left open can be reported where it was started.
struct TOpenBookmark {
    TObjectHandle Handle;
    int32_t Line;
};

// Holds the state of one script run and is used for a single call of Run. At most one paragraph is
// open at a time, and its content exists only in m_stream until ClosePar stores it, so whatever
// ends a paragraph has to go through ClosePar.
class TScriptBuilder {
public:
    explicit TScriptBuilder(TDoc& doc) : m_doc(doc), m_finalSettings(&doc) { m_finalSettings.ResetFormat(); }

    void Run(std::string_view script) {
        // The Normal style has to exist before the first paragraph, which takes it when the script
        // names no other.
        if (StyleManager())
            StyleManager()->EnsureNormalStyle(*m_doc.Styles);
        m_section = &m_doc.FinalSection();
        size_t start = 0;
        // The loop also runs when start equals the size, so an empty script or one ending in a
        // line break gives one last empty line, which does nothing. For "a\nb" the starts are 0, 2
        // and then 4, which is past the size of 3 and ends it.
        while (start <= script.size()) {
            size_t end = script.find('\n', start);
            if (end == std::string_view::npos)
                end = script.size();
            ++m_line;
            std::string_view line = script.substr(start, end - start);
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
            HandleLine(line);
            start = end + 1;
        }
        Finish();
    }

private:
    [[noreturn]] void Fail(const std::string& message) const { throw EScriptError(m_line, message); }

    void HandleLine(std::string_view line) {
        size_t replacements = 0;
        for (size_t i = 0; i < line.size(); ++i) {
            const auto b = static_cast<unsigned char>(line[i]);
            if (b < 0x20 && b != '\t')
                Fail("control character " + std::to_string(b) + " in the line");
            // Conversion puts U+FFFD in the place of malformed bytes, but a script may also
            // contain that character properly encoded. The genuine ones are counted here; if the
            // converted line holds more of them, some bytes were not UTF-8. One genuine character
            // and one stray byte give 1 against at least 2, and the line is refused.
            if (line.substr(i, 3) == "\xEF\xBF\xBD")
                ++replacements;
        }
        const std::u16string wide = Utf8ToWide(line);
        if (static_cast<size_t>(std::count(wide.begin(), wide.end(), u'\xFFFD')) != replacements)
            Fail("the line is not UTF-8");

        std::vector<TToken> tokens = TLineReader(line, m_line).Tokens();
        if (tokens.empty())
            return;
        // The command is copied because the erase below removes it from the vector, and name
        // refers to the copy.
        const TToken command = tokens.front();
        if (!command.Key.empty() || command.Quoted)
            Fail("a line starts with a command");
        tokens.erase(tokens.begin());
        const std::string& name = command.Value;
        if (name == "style")
            HandleStyle(tokens);
        else if (name == "par")
            HandlePar(tokens);
        else if (name == "text")
            HandleText(tokens);
        else if (name == "field")
            HandleField(tokens);
        else if (name == "bookmark")
            HandleBookmark(tokens);
        else if (name == "endbookmark")
            HandleEndBookmark(tokens);
        else if (name == "section")
            HandleSection(tokens);
        else if (name == "final")
            HandleFinal(tokens);
        else
            Fail("unknown command " + name);
    }

    // --- Values ---

    std::string ToCp1252(const std::string& utf8, const char* what) const {
        std::string out;
        for (char16_t c : Utf8ToWide(utf8)) {
            auto it = Cp1252().ToByte.find(c);
            if (it == Cp1252().ToByte.end())
                Fail(std::string(what) + " has a character outside code page 1252");
            out += static_cast<char>(it->second);
        }
        return out;
    }

    int32_t ParseNumber(const TToken& t, int32_t min, int32_t max) const {
        const std::string& v = t.Value;
        // A minus sign counts as a sign only with something after it, so a lone "-" is refused as
        // a non-digit. At most nine digits are allowed, and 999999999 fits in 32 bits, so stoi
        // cannot overflow before the range is checked.
        size_t i = v.size() > 1 && v[0] == '-' ? 1 : 0;
        if (t.Quoted || i == v.size() || v.size() - i > 9 ||
            !std::all_of(v.begin() + static_cast<std::ptrdiff_t>(i), v.end(), [](char c) { return c >= '0' && c <= '9'; }))
            Fail(t.Key + " needs a whole number");
        const int32_t n = std::stoi(v);
        if (n < min || n > max)
            Fail(t.Key + " must be from " + std::to_string(min) + " to " + std::to_string(max));
        return n;
    }

    // Points with an optional half: "10.5" is 21 half-points.
    int32_t ParseHalfPoints(const TToken& t) const {
        std::string v = t.Value;
        int32_t half = 0;
        // The length test keeps ".5" whole, so it fails as a number. "0.5" is cut to 0 and is
        // refused by the lower limit of 1, and the largest size, "1638.5", gives 3277.
        if (v.size() > 2 && v.ends_with(".5")) {
            half = 1;
            v.resize(v.size() - 2);
        } else if (v.size() > 2 && v.ends_with(".0")) {
            v.resize(v.size() - 2);
        }
        TToken whole = t;
        whole.Value = v;
        return ParseNumber(whole, 1, 1638) * 2 + half;
    }

    int32_t ParseSwitch(const TToken& t) const {
        // The bare word means on, so bold equals bold=1. The form bold=0 is for switching off what
        // the style sets.
        if (t.Key.empty())
            return 1;
        if (t.Value == "0" || t.Value == "1")
            return t.Value[0] - '0';
        Fail(t.Key + " is 0 or 1");
    }

    // Returns the position of the name in the list, and callers store that number directly as a
    // slot or break value. The order of the names is therefore part of the document format, not
    // just of the message.
    int32_t ParseChoice(const TToken& t, std::initializer_list<const char*> names) const {
        int32_t i = 0;
        std::string list;
        for (const char* n : names) {
            if (t.Value == n)
                return i;
            list += (i++ ? ", " : "") + std::string(n);
        }
        Fail(t.Key + " is one of " + list);
    }

    int32_t StyleIndex(const std::string& utf8) const {
        // Looks among the styles already in the document, so a script has to define a style on a
        // line before the one that uses it.
        const int32_t index = m_doc.Styles->IndexOfName(ToCp1252(utf8, "a style name"));
        if (index < 0)
            Fail("unknown style " + utf8);
        return index;
    }

    // The key (or bare word) of an attribute token.
    static const std::string& NameOf(const TToken& t) { return t.Key.empty() ? t.Value : t.Key; }

    [[noreturn]] void FailAttribute(const TToken& t, const char* command) const {
        if (t.Quoted && t.Key.empty())
            Fail(std::string("unexpected text for ") + command);
        Fail("unknown attribute " + NameOf(t) + " for " + command);
    }

    // Character attributes: true when the token was one.
    bool ApplyCharAttribute(const TToken& t, TCharFormat& format) const {
        const std::string& name = NameOf(t);
        if (name == "bold" || name == "italic") {
            format[name == "bold" ? kCharBold : kCharItalic] = ParseSwitch(t);
        } else if (name == "size" && !t.Key.empty()) {
            format[kCharSize] = ParseHalfPoints(t);
        } else if (name == "font" && !t.Key.empty()) {
            if (!FontManagerExists())
                Fail("fonts are not available");
            const std::string face = ToCp1252(t.Value, "a font name");
            if (face.empty())
                Fail("font needs a name");
            // A script gives no character set for a font, so the one of the Times New Roman entry
            // in the registry is used for every face.
            const int32_t charset = FontManager().Registry()[static_cast<size_t>(FontManager().TimesNewRomanEntry())]->Charset;
            format[kCharFont] = FontManager().FontIndex(face, charset, TFontManager::TShortening::No);
        } else {
            return false;
        }
        return true;
    }

    // Changes just the slot the token names and returns false for any other token, so the caller
    // can try another group or report it. Slots that no token names stay undefined, which both
    // callers rely on.
    bool ApplyParAttribute(const TToken& t, TParFormat& format) const {
        if (t.Key == "align")
            format[kParAlignment] = ParseChoice(t, {"left", "center", "right", "justify"});
        else if (t.Key == "left")
            format[kParLeftIndent] = ParseNumber(t, -31680, 31680);
        else if (t.Key == "right")
            format[kParRightIndent] = ParseNumber(t, -31680, 31680);
        else if (t.Key == "first")
            format[kParFirstIndent] = ParseNumber(t, -31680, 31680);
        else
            return false;
        return true;
    }

    // --- Commands ---

    void HandleStyle(const std::vector<TToken>& tokens) {
        if (tokens.empty() || !tokens[0].Key.empty())
            Fail("style needs a name");
        const std::string name = ToCp1252(tokens[0].Value, "a style name");
        if (name.empty())
            Fail("style needs a name");
        if (m_doc.Styles->IndexOfName(name) >= 0)
            Fail("style " + tokens[0].Value + " exists already");
        auto style = std::make_unique<TStyle>(m_doc.Styles.get());
        style->KeyName = name;
        style->DisplayName = name;
        // Both formats start undefined, so the style defines only what its line names and the rest
        // can come from its base.
        ResetCharFormat(style->CharFormat);
        ResetParFormat(style->ParFormat);
        for (size_t i = 1; i < tokens.size(); ++i) {
            const TToken& t = tokens[i];
            if (t.Key == "base")
                style->BasedOn = StyleIndex(t.Value);
            else if (!ApplyCharAttribute(t, style->CharFormat) && !ApplyParAttribute(t, style->ParFormat))
                FailAttribute(t, "style");
        }
        // The style is added only after all its tokens were accepted. A line that fails adds no
        // style, and a style cannot name itself as its base, since its name is not found yet.
        m_doc.Styles->Add(std::move(style));
    }

    void HandlePar(const std::vector<TToken>& tokens) {
        // The previous paragraph has to be closed first: its end character is written with m_base,
        // which is replaced further down.
        ClosePar(false);
        int32_t styleIndex = m_doc.Styles->IndexOfName("Normal");
        std::optional<int32_t> list, level;
        // Attributes on the line are collected apart from the style's format, so they win over the
        // style wherever style= stands on the line.
        TParFormat explicitFormat;
        ResetParFormat(explicitFormat);
        for (const TToken& t : tokens) {
            if (t.Key == "style")
                styleIndex = StyleIndex(t.Value);
            else if (t.Key == "list")
                list = ParseChoice(t, {"bullet", "number"});
            else if (t.Key == "level")
                level = ParseNumber(t, 0, kListLevelCount - 1);
            else if (!ApplyParAttribute(t, explicitFormat))
                FailAttribute(t, "par");
        }
        if (level && !list)
            Fail("level needs a list");

        TParFormat format;
        ResetParFormat(format);
        ResetCharFormat(m_base);
        // The format is built in layers: the style with what it inherits, then the defaults for
        // slots still undefined, then the attributes from the line. With a style indent of 720 and
        // left=360 on the line, the paragraph gets 360.
        if (styleIndex >= 0)
            (*m_doc.Styles)[styleIndex].EffectiveFormats(&m_base, &format, kEffectiveFromUndefined);
        FillUndefinedParAttrs(format, DefaultParFormat());
        FillUndefinedCharAttrs(m_base, DefaultCharFormat());
        format[kParStyle] = styleIndex >= 0 ? styleIndex : DefaultParFormat()[kParStyle];
        for (int s = 0; s < kParSlotCount; ++s)
            if (explicitFormat[s] != kUndefinedAttr)
                format[s] = explicitFormat[s];
        if (list) {
            format[kParList] = ListHandle(*list);
            format[kParListLevel] = level.value_or(0);
        }

        // The document starts with one empty paragraph: the first par fills it.
        m_par = m_usedFirstPar ? &m_doc.InsertParagraph(m_doc.StoryLastParagraph(kStoryMain) + 1, kStoryMain)
                               : &m_doc.Par(0);
        m_usedFirstPar = true;
        m_par->Format = format;
        m_stream.clear();
        m_chars = 0;
        // Each paragraph's stream starts from the default character format, not from where the
        // last paragraph ended. The first EmitFormat therefore writes items for just the slots in
        // which the style differs from the defaults.
        m_current = DefaultCharFormat();
        // A paragraph now follows the section break, so Finish has nothing to report.
        m_breakLine = 0;
    }

    // All bullet paragraphs of a script share one list and all numbered ones another, each made
    // when it is first needed. Numbered paragraphs thus belong to the same list even with other
    // paragraphs between them.
    TAutoListHandle ListHandle(int32_t kind) {
        TAutoListHandle& handle = kind == 0 ? m_bulletList : m_numberList;
        if (handle != kNoAutoList)
            return handle;
        auto list = std::make_unique<TAutoList>();
        for (int32_t level = 0; level < kListLevelCount; ++level) {
            TListLevel& l = list->Levels[static_cast<size_t>(level)];
            if (kind == 0) {
                l.NumberFormat = kFormatBullet;
                l.LevelText = u"\u2022";
            } else {
                l.NumberFormat = kFormatArabic;
                // The first character is the level number itself, which stands for that level's
                // count: level 0 gives the text dumped as "%1." and level 2 gives "%3.". The
                // braces matter, as a zero character in a plain literal would end the text.
                l.LevelText = {static_cast<char16_t>(level), u'.'};
            }
        }
        handle = m_doc.Lists.Add(std::move(list));
        return handle;
    }

    TPar& OpenPar(const char* command) const {
        if (!m_par)
            Fail(std::string(command) + " outside a paragraph: start one with par");
        return *m_par;
    }

    // Writes an item for each slot that changes, with the slot number as the item's kind. Going
    // from plain to bold writes one item and going back writes another; equal formats write
    // nothing. The buffer and m_current must change together, or later differences would be taken
    // from the wrong state.
    void EmitFormat(const TCharFormat& wanted) {
        for (int s = 0; s < kCharSlotCount; ++s)
            if (wanted[s] != m_current[s])
                AppendItem(m_stream, static_cast<uint8_t>(s), static_cast<uint32_t>(wanted[s]));
        m_current = wanted;
    }

    void EmitText(const std::string& utf8) {
        for (char16_t c : Utf8ToWide(utf8)) {
            if (c == '\t') {
                AppendItem(m_stream, kItemSpecialChar, kCodeTab);
            } else if (c == '\n') {
                AppendItem(m_stream, kItemSpecialChar, kCodeLineBreak);
            } else if (auto it = Cp1252().ToByte.find(c); it != Cp1252().ToByte.end()) {
                // A character in code page 1252 takes one plain byte, so é is stored as 0xE9,
                // while Ω is not in the page and becomes a wide character item. Either way m_chars
                // grows by one, as do tabs and line breaks, which matches how FindMarkPlaces
                // counts.
                m_stream += static_cast<char>(it->second);
            } else if (c < 0x20) {
                Fail("control character in the text");
            } else {
                AppendItem(m_stream, kItemWideChar, c);
            }
            ++m_chars;
        }
    }

    void HandleText(const std::vector<TToken>& tokens) {
        OpenPar("text");
        // Every text line starts again from the paragraph's base format, so bold on one line does
        // not carry over to the next.
        TCharFormat wanted = m_base;
        const TToken* text = nullptr;
        for (const TToken& t : tokens) {
            if (t.Quoted && t.Key.empty() && !text)
                text = &t;
            else if (!ApplyCharAttribute(t, wanted))
                FailAttribute(t, "text");
        }
        if (!text)
            Fail("text needs a quoted text");
        // Format and text are written only after all tokens were read, so attributes may also
        // stand behind the quoted text and still apply to it.
        EmitFormat(wanted);
        EmitText(text->Value);
    }

    void HandleField(const std::vector<TToken>& tokens) {
        TPar& par = OpenPar("field");
        if (tokens.size() != 2 || !tokens[0].Quoted || !tokens[1].Quoted || !tokens[0].Key.empty() ||
            !tokens[1].Key.empty())
            Fail("field needs a quoted instruction and a quoted result");
        auto field = std::make_unique<TField>();
        field->Kind = kFieldOrdinary;
        field->Instruction = ToCp1252(tokens[0].Value, "the instruction");
        field->Type = FieldTypeOfInstruction(field->Instruction);
        field->StartPar = par.Index;
        field->StartOffset = m_chars;
        // The field goes into the table first, because both of its marks carry the handle the
        // table gives out.
        const TObjectHandle handle = m_doc.Fields.Add(std::move(field));
        // The result is shown in the paragraph's base format, whatever the text before it used.
        // The change is written ahead of the start mark and so lies outside the range.
        EmitFormat(m_base);
        AppendItem(m_stream, kItemRangeStart, handle);
        EmitText(tokens[1].Value);
        AppendItem(m_stream, kItemRangeEnd, handle);
    }

    std::string BookmarkName(const std::vector<TToken>& tokens, const char* command) const {
        if (tokens.size() != 1 || !tokens[0].Key.empty())
            Fail(std::string(command) + " needs one name");
        const std::string name = ToCp1252(tokens[0].Value, "a bookmark name");
        if (name.empty())
            Fail(std::string(command) + " needs one name");
        return name;
    }

    void HandleBookmark(const std::vector<TToken>& tokens) {
        TPar& par = OpenPar("bookmark");
        const std::string name = BookmarkName(tokens, "bookmark");
        // Ended bookmarks remain in the field table, so a name can be used just once in the
        // document, not merely once at a time.
        if (m_doc.Fields.FindBookmark(name) != kNoObject)
            Fail("bookmark " + tokens[0].Value + " exists already");
        auto field = std::make_unique<TField>();
        field->Kind = kFieldBookmark;
        field->Instruction = name;
        field->StartPar = par.Index;
        field->StartOffset = m_chars;
        const TObjectHandle handle = m_doc.Fields.Add(std::move(field));
        AppendItem(m_stream, kItemRangeStart, handle);
        m_openBookmarks.emplace(name, TOpenBookmark{handle, m_line});
    }

    void HandleEndBookmark(const std::vector<TToken>& tokens) {
        OpenPar("endbookmark");
        // The open bookmarks are kept when a paragraph is closed, so a bookmark may end in a later
        // paragraph than it began in.
        auto it = m_openBookmarks.find(BookmarkName(tokens, "endbookmark"));
        if (it == m_openBookmarks.end())
            Fail("no open bookmark " + tokens[0].Value);
        AppendItem(m_stream, kItemRangeEnd, it->second.Handle);
        m_openBookmarks.erase(it);
    }

    void ApplySectionAttributes(const std::vector<TToken>& tokens, TSection& section, bool withBreak) const {
        TPageParams& p = section.PageParams;
        for (const TToken& t : tokens) {
            // The final line has no break attribute: there the test fails and break= is reported
            // as unknown.
            if (withBreak && t.Key == "break")
                section.Format.BreakKind = ParseChoice(t, {"continuous", "next", "even", "odd"});
            else if (t.Key == "width")
                p.PageWidth = ParseNumber(t, 144, 31680);
            else if (t.Key == "height")
                p.PageHeight = ParseNumber(t, 144, 31680);
            else if (t.Key == "left")
                p.LeftMargin = ParseNumber(t, 0, 31680);
            else if (t.Key == "right")
                p.RightMargin = ParseNumber(t, 0, 31680);
            else if (t.Key == "top")
                p.TopMargin = ParseNumber(t, 0, 31680);
            else if (t.Key == "bottom")
                p.BottomMargin = ParseNumber(t, 0, 31680);
            else if (t.Key == "columns")
                section.Format.ColumnCount = ParseNumber(t, 1, kMaxColumns);
            else if (t.Key == "spacing")
                section.Format.Spacing = ParseNumber(t, 0, 31680);
            else
                FailAttribute(t, withBreak ? "section" : "final");
        }
        // These values depend on several attributes, so they are worked out after the whole line
        // was read. A width of 12240 with left and right margins of 1800 leaves a text width of
        // 8640, and a page wider than high gets orientation 1.
        p.Orientation = p.PageWidth > p.PageHeight ? 1 : 0;
        p.TextWidth = p.PageWidth - p.LeftMargin - p.RightMargin;
        if (p.TextWidth <= 0 || p.PageHeight - p.TopMargin - p.BottomMargin <= 0)
            Fail("the margins leave no room for text");
    }

    // Ends the section being filled with a break after the open paragraph;
    // the attributes are that section's, and the next one starts with defaults.
    void HandleSection(const std::vector<TToken>& tokens) {
        OpenPar("section");
        ApplySectionAttributes(tokens, *m_section, true);
        TSection& next = m_doc.AddSection();
        next.ResetFormat();
        m_doc.MakeFinalSection(next);
        // ClosePar writes the handle of m_section into the break, so it has to run while that is
        // still the section being ended. Only then may m_section move on to the next one.
        ClosePar(true);
        m_breakLine = m_line;
        m_section = &next;
    }

    void HandleFinal(const std::vector<TToken>& tokens) {
        // The settings are kept aside because a later section line may still make another section
        // the final one; Finish applies them to whichever is final at the end. Several final lines
        // add up, the later ones overriding the same attributes.
        ApplySectionAttributes(tokens, m_finalSettings, false);
        m_haveFinalSettings = true;
    }

    void ClosePar(bool sectionBreak) {
        // Having no open paragraph is normal here: it is so before the first par and right after a
        // section line.
        if (!m_par)
            return;
        // The end character carries the paragraph's own format, not a span's.
        EmitFormat(m_base);
        if (sectionBreak)
            AppendItem(m_stream, kItemSectionBreak, m_doc.SectionHandle(m_section));
        else
            AppendItem(m_stream, kItemSpecialChar, kCodeParEnd);
        // The paragraph receives its whole content at once. Setting m_par to null afterwards makes
        // text, field and bookmark lines fail until the next par.
        m_par->SetStream(m_stream.data(), static_cast<int32_t>(m_stream.size()));
        m_par = nullptr;
    }

    void Finish() {
        ClosePar(false);
        if (m_breakLine != 0) {
            // The current line is set back so that the error names the section line and not the
            // end of the script.
            m_line = m_breakLine;
            Fail("a section break needs a paragraph after it");
        }
        if (!m_openBookmarks.empty()) {
            // The map is sorted by name, so the bookmark opened first has to be searched for by
            // its line.
            const auto first = std::min_element(m_openBookmarks.begin(), m_openBookmarks.end(),
                                                [](const auto& a, const auto& b) { return a.second.Line < b.second.Line; });
            m_line = first->second.Line;
            Fail("bookmark " + WideToUtf8(AnsiToWide(first->first, 1252)) + " is never ended");
        }
        if (m_haveFinalSettings)
            m_doc.FinalSection().AssignFormat(m_finalSettings);
        // The ranges are rebuilt last, when all paragraphs have their streams with the section
        // breaks in them. DumpSections reads these ranges.
        m_doc.RebuildSectionRanges();
    }

    TDoc& m_doc;
    int32_t m_line = 0;
    TPar* m_par = nullptr; // the open paragraph
    bool m_usedFirstPar = false;
    std::string m_stream;
    int32_t m_chars = 0;
    TCharFormat m_base{};    // the paragraph style's character format
    TCharFormat m_current{}; // in force at the end of the stream
    TSection* m_section = nullptr; // the section being filled
    int32_t m_breakLine = 0; // of a break that no paragraph follows yet
    TSection m_finalSettings;
    bool m_haveFinalSettings = false;
    std::map<std::string, TOpenBookmark> m_openBookmarks;
    TAutoListHandle m_bulletList = kNoAutoList;
    TAutoListHandle m_numberList = kNoAutoList;
};

} // namespace

// Expects a document that has its first paragraph, a style list and a final section; the first par
// line replaces the format and content of paragraph 0. When a line fails, the exception passes
// through and what the earlier lines built stays in the document.
void BuildDocumentFromScript(std::string_view script, TDoc& doc) { TScriptBuilder(doc).Run(script); }

// Reads the document without changing it. The sections come from the ranges as last rebuilt, while
// the places of fields are found afresh from the streams.
void DumpDocument(const TDoc& doc, std::ostream& out) {
    out << "stories";
    for (int s = 0; s < kStoryCount; ++s)
        out << " " << kStoryNames[static_cast<size_t>(s)] << "=" << doc.StoryCounts[static_cast<size_t>(s)];
    out << "\n";
    for (int32_t i = 0; i < doc.ParCount(); ++i)
        DumpParagraph(doc, i, out);
    DumpSections(doc, out);
    DumpStyles(doc, out);
    DumpFields(doc, out);
    DumpLists(doc, out);
}
