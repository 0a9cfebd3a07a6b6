/*
 * Turns a document into RTF bytes: a header with font, colour, style and list tables, then info
 * and document settings, then the body, in one outer group. The request has to be filled first, by
 * PrepareRtfWriterTables or from a save context, because the attribute writers look up list and
 * colour numbers there and the table writers list what it holds. Output passes through
 * TRtfWriterState, which buffers it, hands it to the request's sink in chunks and keeps the flags
 * (Compact, Blips, InStylesheet, InListTable, NeedSpace) that the helpers share. WriteRtf drives
 * the sequence and turns exceptions into a result code.
 */
#include "files/RtfWriter.h"

#include "document/AutoLists.h"
#include "document/Document.h"
#include "document/Fields.h"
#include "document/Styles.h"
#include "document/TabManager.h"
#include "files/FileServices.h"
#include "files/FormatCodes.h"
#include "files/OutputWriter.h"
#include "files/RtfTokenizer.h"
#include "foundation/base/DateTime.h"
#include "foundation/base/Errors.h"
#include "foundation/drawing/FontManager.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/text/CodePages.h"
#include "platform/FontEngine.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <vector>

namespace {

// Buffer size at which Raw and RawByte hand the text to the sink. It is a threshold and not a
// limit: an append that crosses it goes out whole, so a chunk can be larger.
constexpr size_t kOutputChunk = 65536;
// Added to a list's number to form its \listid, so list 1 gets 65536. The list table and the
// override table must use the same sum, or an override would point to no list.
constexpr int32_t kListIdBase = 65535;

// The word's enum value is its index in RtfWordNames, so the two have to stay in the same order.
std::string_view Name(TRtfWord word) { return RtfWordNames[static_cast<size_t>(word)]; }

bool Defined(int32_t value) { return value != kUndefinedAttr; }

// Serves as the previous format for WriteParFormat when nothing has been written yet: compared
// with undefined slots, a defined value counts as a change and is written.
TParFormat AllUndefinedPar() {
    TParFormat format;
    ResetParFormat(format);
    return format;
}

// Accepts an index that is undefined or out of range, and a document without styles; these count
// as no heading.
bool IsHeadingStyle(const TDoc& doc, int32_t index) {
    return doc.Styles && doc.Styles->ValidIndex(index) && (*doc.Styles)[index].IsHeading();
}

} // namespace

// High digit first, in lower case: byte 0x0A becomes \'0a and 0xE9 becomes \'e9.
std::string HexEscapeText(uint8_t byte) {
    static const char kDigits[] = "0123456789abcdef";
    std::string text = "\\'";
    text += kDigits[byte >> 4];
    text += kDigits[byte & 15];
    return text;
}

// --- Output rules ------------------------------------------------------------

TRtfWriterState::TRtfWriterState(TRtfWriteRequest& request) : Request(request), Doc(*request.Doc) {
    // The extra 1024 bytes let the append that crosses the threshold fit, in the usual case,
    // without a reallocation.
    m_out.reserve(kOutputChunk + 1024);
}

// Does not flush. Bytes still in the buffer are dropped here, so a successful write has to end
// with Flush; after an exception the unsent rest is lost on purpose of nothing more than this
// order.
TRtfWriterState::~TRtfWriterState() = default;

// Without a sink the bytes are discarded. The buffer is cleared after the call, so the sink must
// take what it needs from the pointer before it returns.
void TRtfWriterState::Flush() {
    if (m_out.empty())
        return;
    if (Request.Sink)
        Request.Sink(reinterpret_cast<const uint8_t*>(m_out.data()), m_out.size());
    m_out.clear();
}

// Leaves NeedSpace as it was. A caller that ends a raw piece with a control word or a closing
// brace sets the flag itself where it matters.
void TRtfWriterState::Raw(std::string_view bytes) {
    m_out.append(bytes);
    if (m_out.size() >= kOutputChunk)
        Flush();
}

void TRtfWriterState::RawByte(uint8_t byte) {
    m_out.push_back(static_cast<char>(byte));
    if (m_out.size() >= kOutputChunk)
        Flush();
}

// A brace ends a control word by itself, so no space is pending after it; the same holds for
// CloseGroup.
void TRtfWriterState::OpenGroup() {
    RawByte('{');
    NeedSpace = false;
}

void TRtfWriterState::CloseGroup() {
    RawByte('}');
    NeedSpace = false;
}

void TRtfWriterState::Space() {
    RawByte(' ');
    NeedSpace = false;
}

// NeedSpace stays set after the word, because a letter or digit written next would be read as part
// of it. Digits that belong to the word are appended directly by WriteToggleWord and
// WriteWordValue.
void TRtfWriterState::WriteWord(TRtfWord word) {
    RawByte('\\');
    Raw(Name(word));
    NeedSpace = true;
}

// On is the bare word and off is the word with a zero: \b and \b0.
void TRtfWriterState::WriteToggleWord(TRtfWord word, bool on) {
    WriteWord(word);
    if (!on)
        RawByte('0');
}

void TRtfWriterState::WriteWordValue(TRtfWord word, int32_t value) {
    WriteWord(word);
    Raw(std::to_string(value));
}

// Takes the first byte whatever it is, plus the bytes from 128 up that follow it, and returns how
// many it used, so at least 1. For E9 E8 41 it returns 2 and writes \'e9\'e8, or the two bytes as
// they are when Compact is set; the 41 is left to the caller. The caller must pass a count of at
// least 1.
int32_t TRtfWriterState::WriteEscapedRun(const uint8_t* bytes, int32_t count) {
    int32_t n = 1;
    while (n < count && bytes[n] >= 128)
        ++n;
    for (int32_t i = 0; i < n; ++i) {
        if (Compact && bytes[i] >= 128)
            RawByte(bytes[i]);
        else
            Raw(HexEscapeText(bytes[i]));
    }
    return n;
}

// Control bytes always go out as hex escapes: a raw CR or LF is no text to a
// reader and would be lost.
void TRtfWriterState::WriteRtfString(std::string_view text) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto count = static_cast<int32_t>(text.size());
    // The loop has no step of its own, since the cases use up different numbers of bytes.
    // NeedSpace is not consulted: after a control word the caller writes Space first, or the text
    // would run into the word.
    for (int32_t i = 0; i < count;) {
        const uint8_t c = bytes[i];
        switch (RtfCharClass[c]) {
        case kRtfText:
            RawByte(c);
            ++i;
            break;
        case kRtfEscaped:
            RawByte('\\');
            RawByte(c);
            ++i;
            break;
        case kRtfControl:
            Raw(HexEscapeText(c));
            ++i;
            break;
        default:
            i += WriteEscapedRun(bytes + i, count - i);
            break;
        }
    }
    NeedSpace = false;
}

// Below 128 as bytes (the backslash and the braces escaped, so that a name
// cannot end its destination early), control characters and everything
// else as "\uN?".
void TRtfWriterState::WriteRtfString(std::u16string_view text) {
    for (const char16_t c : text) {
        if (c >= 32 && c < 128) {
            if (RtfCharClass[c] == kRtfEscaped)
                RawByte('\\');
            RawByte(static_cast<uint8_t>(c));
        } else {
            Raw("\\u");
            Raw(std::to_string(static_cast<uint32_t>(c)));
            RawByte('?');
        }
    }
    NeedSpace = false;
}

// An empty text writes no group at all, which spares callers the test for unset properties.
void TRtfWriterState::WriteTextDestination(TRtfWord word, std::string_view text) {
    if (text.empty())
        return;
    OpenGroup();
    WriteWord(word);
    Space();
    WriteRtfString(text);
    CloseGroup();
}

void TRtfWriterState::WriteTextDestination(TRtfWord word, std::u16string_view text) {
    if (text.empty())
        return;
    std::string narrow;
    WideToAnsi(text, 1252, narrow);
    const bool wide = std::any_of(text.begin(), text.end(), [](char16_t c) { return c > 127; });
    if (!wide) {
        WriteTextDestination(word, narrow);
        return;
    }
    OpenGroup();
    WriteWord(kRtfUpr);
    WriteTextDestination(word, narrow);
    Raw("{\\*");
    WriteWord(kRtfUd);
    OpenGroup();
    WriteWord(word);
    Space();
    WriteRtfString(text);
    Raw("}}}");
    NeedSpace = false;
}

// The text goes through the same escaping as any other: a bookmark or class
// name with a backslash or a brace would otherwise corrupt the file.
void TRtfWriterState::WriteIgnorableTextDestination(TRtfWord word, std::string_view text) {
    if (text.empty())
        return;
    // The \* tells a reader that does not know the word to skip the whole group instead of showing
    // its text.
    Raw("{\\*");
    WriteWord(word);
    Space();
    WriteRtfString(text);
    CloseGroup();
}

// The position in request.Colors is the number in the file. With {auto, red, blue}, blue gives 2;
// a colour that is not listed gives 0, the automatic entry. Colours therefore have to be collected
// before anything is written.
int32_t ColorIndex(const TRtfWriteRequest& request, TColor color) {
    const auto it = std::find(request.Colors.begin(), request.Colors.end(), color);
    return it == request.Colors.end() ? 0 : static_cast<int32_t>(it - request.Colors.begin());
}

// Writes one character attribute and nothing for an undefined one. Slots without a case, and the
// style slot, write nothing either.
void TRtfWriterState::WriteCharAttr(int slot, int32_t value) {
    if (!Defined(value))
        return;
    // Indexed by slot, so its order must follow the slot constants. The kRtfF entries are fillers
    // for slots whose cases do not read the table.
    static constexpr TRtfWord kToggles[kCharSlotCount] = {
        kRtfF,    kRtfFs,   kRtfB,    kRtfI,     kRtfStrike, kRtfF,   kRtfF,    kRtfF,
        kRtfF,    kRtfScaps, kRtfCaps, kRtfShad, kRtfOutl,   kRtfEmbo, kRtfImpr, kRtfF,
        kRtfF,    kRtfF,    kRtfF,    kRtfF,     kRtfF,      kRtfF,   kRtfF};
    switch (slot) {
    case kCharFont: WriteWordValue(kRtfF, value); return;
    case kCharSize: WriteWordValue(kRtfFs, value); return;
    case kCharBold:
    case kCharItalic:
    case kCharStrikeout:
    case kCharShadow:
    case kCharOutline:
    case kCharEmboss:
    case kCharEngrave: WriteToggleWord(kToggles[slot], value != 0); return;
    // For the two caps slots the low byte alone decides on or off; higher bits are ignored here.
    case kCharSmallCaps:
    case kCharAllCaps: WriteToggleWord(kToggles[slot], (value & 0xFF) != 0); return;
    case kCharDoubleStrikeout: WriteWordValue(kRtfStriked, value); return;
    case kCharUnderline: {
        // The starting value doubles as the result for underline kinds that the switch does not
        // list.
        TRtfWord word = kRtfUlthldash;
        switch (value) {
        case 0: word = kRtfUlnone; break;
        case 1: word = kRtfUl; break;
        case 2: word = kRtfUlw; break;
        case 3: word = kRtfUldb; break;
        case 4: word = kRtfUld; break;
        case 6: word = kRtfUlth; break;
        case 7: word = kRtfUldash; break;
        case 9: word = kRtfUldashd; break;
        case 10: word = kRtfUldashdd; break;
        case 11: word = kRtfUlwave; break;
        case 20: word = kRtfUlthd; break;
        case 23: word = kRtfUlthdash; break;
        case 25: word = kRtfUlthdashd; break;
        case 26: word = kRtfUlthdashdd; break;
        case 27: word = kRtfUlhwave; break;
        case 39: word = kRtfUlldash; break;
        case 43: word = kRtfUluldbwave; break;
        default: break;
        }
        WriteWord(word);
        return;
    }
    case kCharUnderlineColor: WriteWordValue(kRtfUlc, ColorIndex(Request, value)); return;
    case kCharColor: WriteWordValue(kRtfCf, ColorIndex(Request, value)); return;
    case kCharHighlight: WriteWordValue(kRtfHighlight, ColorIndex(Request, value)); return;
    case kCharStyle: return;
    case kCharScript:
        // 1 is superscript and 2 subscript; other values cancel both.
        WriteWord(value == 1 ? kRtfSuper : value == 2 ? kRtfSub : kRtfNosupersub);
        return;
    case kCharScale: WriteWordValue(kRtfCharscalex, value); return;
    case kCharSpacing:
        // The value is in twips, while \expnd counts quarter points: 30 gives \expnd6 and
        // \expndtw30. The division drops fractions (4 gives \expnd0), so the exact word follows
        // it.
        WriteWordValue(kRtfExpnd, value * 4 / 20);
        WriteWordValue(kRtfExpndtw, value);
        return;
    case kCharVerticalOffset:
        if (value < 0)
            WriteWordValue(kRtfDn, -2 * value);
        else
            WriteWordValue(kRtfUp, 2 * value);
        return;
    case kCharKerning: WriteWordValue(kRtfKerning, value); return;
    case kCharLanguage: WriteWordValue(kRtfLang, value); return;
    default: return;
    }
}

namespace {

// An undefined slot in the new format does not count as a change, even when the previous format
// had a value there.
bool Differs(const TParFormat& format, const TParFormat& previous, int slot) {
    return Defined(format[slot]) && format[slot] != previous[slot];
}

// Writes the stops of one tab table, or nothing when there is no manager or no such table. The
// words for kind and leader come before \tx, because the position completes the stop and they
// apply to the next one.
void WriteTabStops(TRtfWriterState& s, int32_t tableIndex) {
    const TTabTable* table = TabManager() ? TabManager()->Table(tableIndex) : nullptr;
    if (!table)
        return;
    for (const uint32_t word : table->Stops()) {
        const TTabStop stop = UnpackTabStop(word);
        if (s.InListTable)
            s.WriteWord(kRtfJclisttab);
        switch (stop.Type) {
        case kTabCenter: s.WriteWord(kRtfTqc); break;
        case kTabRight: s.WriteWord(kRtfTqr); break;
        case kTabDecimal: s.WriteWord(kRtfTqdec); break;
        case 6: s.WriteWord(kRtfJclisttab); break;
        // A bar tab has its own position word, so the continue skips both the leader and the \tx
        // below.
        case kTabBar: s.WriteWordValue(kRtfTb, stop.Position); continue;
        default: break;
        }
        switch (stop.Leader) {
        case kLeaderDots: s.WriteWord(kRtfTldot); break;
        case kLeaderHyphens: s.WriteWord(kRtfTlhyph); break;
        case kLeaderUnderline: s.WriteWord(kRtfTlul); break;
        default: break;
        }
        s.WriteWordValue(kRtfTx, stop.Position);
    }
}

// Automatic spacing goes out as a fixed 280 twips for readers that do not know the auto word, then
// the auto word with 1. Going back to a fixed value needs the auto word with 0, or it would stay
// in force: after automatic spacing, 120 before gives \sb120\sbauto0.
void WriteSpaceSlot(TRtfWriterState& s, int32_t value, int32_t previous, TRtfWord word, TRtfWord autoWord) {
    if (value == kAutoParSpace) {
        s.WriteWordValue(word, 280);
        s.WriteWordValue(autoWord, 1);
        return;
    }
    s.WriteWordValue(word, value);
    if (previous == kAutoParSpace)
        s.WriteWordValue(autoWord, 0);
}

} // namespace

// Writes the slots that are defined and differ from the previous format. Several properties have
// no word for switching off here (list, table membership, contextual spacing, tab stops), so a
// caller that moves between arbitrary formats goes through WriteParFormatChange.
void TRtfWriterState::WriteParFormat(const TParFormat& format, const TParFormat& previous) {
    if (Differs(format, previous, kParFirstIndent))
        WriteWordValue(kRtfFi, format[kParFirstIndent]);
    if (Differs(format, previous, kParLeftIndent))
        WriteWordValue(kRtfLi, format[kParLeftIndent]);
    // \slmult says how \sl is to be read, so a change in either one writes both. An undefined
    // multiple counts as 0.
    if (Defined(format[kParLineSpacing]) &&
        (Differs(format, previous, kParLineSpacing) || Differs(format, previous, kParLineSpacingMultiple))) {
        WriteWordValue(kRtfSl, format[kParLineSpacing]);
        WriteWordValue(kRtfSlmult, Defined(format[kParLineSpacingMultiple]) ? format[kParLineSpacingMultiple] : 0);
    }
    // The slots handled above have no case in this switch, so they cannot be written twice.
    for (int slot = kParRightIndent; slot < kParSlotCount; ++slot) {
        if (!Differs(format, previous, slot))
            continue;
        const int32_t v = format[slot];
        switch (slot) {
        case kParRightIndent: WriteWordValue(kRtfRi, v); break;
        case kParAlignment: WriteWord(v == 1 ? kRtfQc : v == 2 ? kRtfQr : v == 3 ? kRtfQj : kRtfQl); break;
        case kParKeepWithNext: WriteWord(v ? kRtfKeepn : kRtfKeepnoff); break;
        case kParKeepIntact: WriteWord(v ? kRtfKeep : kRtfKeepoff); break;
        case kParPageBreakBefore: WriteWord(v ? kRtfPagebb : kRtfPagebboff); break;
        case kParWidowControl:
            if (InStylesheet) {
                WriteWord(v ? kRtfWidctlpar : kRtfNowidctlpar);
            } else {
                // Outside the stylesheet the off word goes first in both cases and the on word
                // overrides it: a value of 1 gives \nowidctlpar\widctlpar.
                WriteWord(kRtfNowidctlpar);
                if (v)
                    WriteWord(kRtfWidctlpar);
            }
            break;
        // The slot forbids hyphenation while the word allows it, so the sense is turned round: 1
        // writes \hyphpar0.
        case kParNoHyphenation: WriteToggleWord(kRtfHyphpar, v == 0); break;
        case kParSpaceBefore: WriteSpaceSlot(*this, v, previous[slot], kRtfSb, kRtfSbauto); break;
        case kParSpaceAfter: WriteSpaceSlot(*this, v, previous[slot], kRtfSa, kRtfSaauto); break;
        case kParNoSpaceSameStyle:
            if (v)
                WriteWord(kRtfContextualspace);
            break;
        case kParStyle: WriteWordValue(kRtfS, v); break;
        case kParOutlineLevel:
            // A paragraph in a heading style gets its level from that style, so the word is left
            // out.
            if (!IsHeadingStyle(Doc, format[kParStyle]))
                WriteWordValue(kRtfOutlinelevel, v);
            break;
        case kParTabTable: WriteTabStops(*this, v); break;
        case kParList:
            // Translates the document's list handle into the number of its override entry. A
            // handle that is not in ListIds writes nothing.
            if (const auto it = Request.ListIds.find(v); it != Request.ListIds.end())
                WriteWordValue(kRtfLs, it->second);
            break;
        case kParListLevel: WriteWordValue(kRtfIlvl, v); break;
        case kParGroup:
            if (v)
                WriteWord(kRtfIntbl);
            break;
        default: break;
        }
    }
}

// Picks the cheaper way to reach the new format: changes against the previous paragraph, or \pard
// and changes against the defaults. Returns false, with nothing written, when no defined slot
// changed.
bool TRtfWriterState::WriteParFormatChange(const TParFormat& format, const TParFormat& previous) {
    const TParFormat& defaults = RtfWriterParDefaults();
    // c1 counts changes from the previous format and c2 changes from the defaults. With c1 at 5
    // and c2 at 2, \pard and two properties go out; a tie keeps the incremental form. With c2 at
    // 0, \pard alone is enough.
    int c1 = 0, c2 = 0;
    for (int slot = 0; slot < kParSlotCount; ++slot) {
        c1 += Differs(format, previous, slot);
        c2 += Differs(format, defaults, slot);
    }
    if (c1 == 0)
        return false;
    const auto switchedOff = [&](int slot) { return previous[slot] != 0 && format[slot] == 0; };
    // \tx adds to the stops already in force. When the previous table had stops and the table
    // changes, they must be cleared by \pard, or they would remain beside the new ones.
    const bool tabsChange = format[kParTabTable] != previous[kParTabTable] && previous[kParTabTable] >= 0 &&
                            TabManager() && TabManager()->Table(previous[kParTabTable]) &&
                            TabManager()->Table(previous[kParTabTable])->Count() > 0;
    // These changes force \pard whatever the counts say. For list, contextual spacing and table
    // membership, WriteParFormat has no off word, so the old state would otherwise carry over into
    // this paragraph.
    const bool needsPard = switchedOff(kParList) || switchedOff(kParKeepWithNext) || switchedOff(kParKeepIntact) ||
                           switchedOff(kParPageBreakBefore) || switchedOff(kParNoSpaceSameStyle) ||
                           switchedOff(kParGroup) ||
                           (format[kParOutlineLevel] == kBodyTextLevel && previous[kParOutlineLevel] != kBodyTextLevel) ||
                           tabsChange;
    if (c2 >= c1 && !needsPard) {
        WriteParFormat(format, previous);
        return true;
    }
    WriteWord(kRtfPard);
    WriteParFormat(format, defaults);
    return true;
}

// --- Tables ------------------------------------------------------------------

void PrepareRtfWriterTables(TRtfWriteRequest& request) {
    // Collects what the document uses, in an order that matters: paragraphs and styles yield the
    // lists, the lists' levels yield more fonts and colours, and the font list is built last. Doc
    // and Range must be set before the call.
    TDoc& doc = *request.Doc;
    request.Colors.clear();
    request.ListIds.clear();
    request.ListOrder.clear();
    request.UsedFonts.clear();
    // Keeps colours in the order first met, without duplicates, because the position becomes the
    // number written in the file.
    const auto addColor = [&](int32_t color) {
        if (Defined(color) && std::find(request.Colors.begin(), request.Colors.end(), color) == request.Colors.end())
            request.Colors.push_back(color);
    };
    std::vector<bool> usedFonts;
    // Grows the flag array to the highest font index met; negative indices are ignored.
    const auto markFont = [&](int32_t font) {
        if (font < 0)
            return;
        if (static_cast<size_t>(font) >= usedFonts.size())
            usedFonts.resize(static_cast<size_t>(font) + 1);
        usedFonts[static_cast<size_t>(font)] = true;
    };
    std::vector<int32_t> usedLists;
    // Admits a handle once and just when its list exists. The loops below and WriteListTables rely
    // on that when they use the result of Lists.Get without a test.
    const auto markList = [&](int32_t list) {
        if (list != kNoAutoList && doc.Lists.Get(list) &&
            std::find(usedLists.begin(), usedLists.end(), list) == usedLists.end())
            usedLists.push_back(list);
    };
    markFont(doc.DefaultCharFormat[kCharFont]);
    if (doc.Styles) {
        for (int32_t i = 0; i < doc.Styles->Count(); ++i) {
            const TStyle& style = (*doc.Styles)[i];
            if (Defined(style.CharFormat[kCharFont]))
                markFont(style.CharFormat[kCharFont]);
            addColor(style.CharFormat[kCharColor]);
            addColor(style.CharFormat[kCharHighlight]);
            addColor(style.CharFormat[kCharUnderlineColor]);
            if (style.HasList())
                markList(style.ParFormat[kParList]);
        }
    }
    // Fonts and colours inside a paragraph are items in its stream, so the stream has to be
    // walked; text elements are passed over.
    const auto scanPar = [&](const TPar& par) {
        markList(par.Format[kParList]);
        TStreamWalker walker(par.Stream);
        TStreamElement e;
        while (walker.Next(e)) {
            if (!e.IsItem)
                continue;
            if (e.Kind == kCharFont)
                markFont(static_cast<int32_t>(e.Value));
            else if (e.Kind == kCharColor || e.Kind == kCharHighlight || e.Kind == kCharUnderlineColor)
                addColor(static_cast<int32_t>(e.Value));
        }
    };
    for (int32_t p = 0; p < doc.ParCount(); ++p) {
        // A list marker is a paragraph of its own with its own stream, so its fonts and colours
        // are collected separately.
        scanPar(doc.Par(p));
        if (doc.Par(p).ListMarker)
            scanPar(*doc.Par(p).ListMarker);
    }
    // The list gallery keeps lists that no paragraph uses.
    if (doc.Flag(kFlagAllLists))
        for (TAutoListHandle h = 1; h < doc.Lists.End(); ++h)
            markList(h);
    // Lists in list order: by handle.
    std::sort(usedLists.begin(), usedLists.end());
    for (const int32_t handle : usedLists) {
        const TAutoList& list = *doc.Lists.Get(handle);
        for (int32_t level = list.LevelCount() - 1; level >= 0; --level) {
            const TListLevel& l = list.Levels[static_cast<size_t>(level)];
            if (Defined(l.MarkerFormat[kCharFont]))
                markFont(l.MarkerFormat[kCharFont]);
            addColor(l.MarkerFormat[kCharColor]);
            addColor(l.MarkerFormat[kCharHighlight]);
        }
        // Numbers start at 1 in handle order: handles 3 and 7 become lists 1 and 2.
        request.ListIds[handle] = static_cast<int32_t>(request.ListOrder.size()) + 1;
        request.ListOrder.push_back(handle);
    }
    if (FontManagerExists()) {
        const auto& registry = FontManager().Registry();
        // Font indices beyond the end of the registry are dropped, as there is no entry to name
        // them.
        for (size_t i = 0; i < usedFonts.size() && i < registry.size(); ++i) {
            if (!usedFonts[i])
                continue;
            request.UsedFonts.push_back(static_cast<int32_t>(i));
            const int32_t cs = registry[i]->Charset;
            // WriteRtf reads this flag and then keeps raw high bytes out of files, unless the
            // request is for a settings value.
            if (cs == 128 || cs == 134 || cs == 136)
                request.UsesFarEastFonts = true;
        }
    }
    std::erase(request.Colors, static_cast<TColor>(0x80000000u));
    // The automatic colour is taken out wherever it was met and put in front. Index 0 must be
    // automatic, because ColorIndex returns 0 for unknown colours and WriteColorTable writes its
    // first entry empty.
    std::erase(request.Colors, kColorAuto);
    request.Colors.insert(request.Colors.begin(), kColorAuto);

    request.RangeHasFootnotes = request.RangeHasEndnotes = false;
    // Looks for notes within the requested range, last paragraph included, while the tables above
    // cover the whole document.
    for (int32_t p = request.Range.Start.Par; p <= request.Range.End.Par && p < doc.ParCount(); ++p) {
        TStreamWalker walker(doc.Par(p).Stream);
        TStreamElement e;
        while (walker.Next(e)) {
            if (!e.IsItem || e.Kind != kItemRangeStart)
                continue;
            // A reference field leads to its note field, which tells endnote from footnote. A
            // reference whose note is not found counts as a footnote.
            const TField* field = doc.Fields.Get(e.Value);
            if (!field || field->Kind != kFieldNoteReference)
                continue;
            const TField* note = doc.Fields.Get(field->Note);
            (note && note->Endnote ? request.RangeHasEndnotes : request.RangeHasFootnotes) = true;
        }
    }
}

namespace {

// The set a font table entry names; none for the default set, which stands
// for no set at all. A face drawn from a symbol font (the program's own
// "Symbol" entry is in the default set) is named in the symbol set: other
// readers map its bytes through a text code page otherwise, and its bullets
// come out as replacement marks.
std::optional<int32_t> FontTableCharset(const TFontManager& fonts, const TRegFont& entry) {
    int32_t charset = entry.Charset;
    // A default set on the entry defers to its family's set, provided the family index is valid.
    // The face is tested for a symbol font after that, so a definite set takes precedence.
    if (charset == platform::kCharsetDefault && entry.FamilyIndex >= 0 &&
        static_cast<size_t>(entry.FamilyIndex) < fonts.Families().size())
        charset = fonts.Families()[static_cast<size_t>(entry.FamilyIndex)].Charset;
    if (charset != platform::kCharsetDefault)
        return charset;
    if (platform::ResolvesToSymbolFont(entry.FaceName))
        return platform::kCharsetSymbol;
    return std::nullopt;
}

// Font names are written with Compact off, so their high bytes go out as hex escapes; the setting
// is restored at the end. Without a font manager the table is written empty.
void WriteFontTable(TRtfWriterState& s) {
    const bool compact = s.Compact;
    s.Compact = false;
    s.OpenGroup();
    s.WriteWord(kRtfFonttbl);
    if (FontManagerExists()) {
        TFontManager& fonts = FontManager();
        for (const int32_t index : s.Request.UsedFonts) {
            const TRegFont& entry = fonts.Entry(index);
            s.OpenGroup();
            // The number is the registry index, the same one that \f carries in the text, so gaps
            // in the numbering are normal and must not be closed up.
            s.WriteWordValue(kRtfF, index);
            if (const std::optional<int32_t> charset = FontTableCharset(fonts, entry))
                s.WriteWordValue(kRtfFcharset, *charset);
            s.Space();
            s.WriteRtfString(fonts.GetName(entry));
            s.Raw(";");
            s.CloseGroup();
        }
    }
    s.CloseGroup();
    s.Compact = compact;
}

void WriteColorTable(TRtfWriterState& s) {
    s.OpenGroup();
    s.WriteWord(kRtfColortbl);
    // The lone semicolon is entry 0, the automatic colour, which is why the loop starts at 1. For
    // {auto, red} the table is {\colortbl;\red255\green0\blue0;}.
    s.Raw(";");
    for (size_t i = 1; i < s.Request.Colors.size(); ++i) {
        const TColor c = s.Request.Colors[i];
        s.WriteWordValue(kRtfRed, RedOf(c));
        s.WriteWordValue(kRtfGreen, GreenOf(c));
        s.WriteWordValue(kRtfBlue, BlueOf(c));
        s.Raw(";");
    }
    s.CloseGroup();
}

// Takes copies, so the style slot can be blanked: WriteStyle has already written the style's own
// \s, and a second one would name another style.
void WriteStyleFormats(TRtfWriterState& s, TCharFormat chars, TParFormat par) {
    for (int slot = 0; slot < kCharSlotCount; ++slot)
        if (Defined(chars[slot]))
            s.WriteCharAttr(slot, chars[slot]);
    par[kParStyle] = kUndefinedAttr;
    s.WriteParFormat(par, AllUndefinedPar());
}

// The low byte holds the modifier bits (1 Shift, 2 Alt, 4 Ctrl) and the next byte the key. Keys
// 112 to 135 are F1 to F24: 0x7405 has key 116 and modifiers 5, so it gives \shift\ctrl and \fn5.
// Other keys go out as one escaped character.
void WriteHotKey(TRtfWriterState& s, int32_t hotKey) {
    const uint8_t shift = hotKey & 0xFF;
    const uint8_t key = (hotKey >> 8) & 0xFF;
    s.Raw("{\\*");
    s.WriteWord(kRtfKeycode);
    s.Space();
    if (shift & 1)
        s.WriteWord(kRtfShift);
    if (shift & 4)
        s.WriteWord(kRtfCtrl);
    if (shift & 2)
        s.WriteWord(kRtfAlt);
    s.Space();
    if (key >= 112 && key <= 135) {
        s.WriteWordValue(kRtfFn, key - 111);
    } else {
        const char c = static_cast<char>(key);
        s.WriteRtfString(std::string_view(&c, 1));
    }
    s.CloseGroup();
}

// `chars` and `par`: the style's effective formats.
void WriteStyle(TRtfWriterState& s, const TStyle& style, int32_t index, TCharFormat chars, TParFormat par) {
    // Writes the formats twice: first the effective ones, reduced to what differs from the
    // defaults, then the style's own settings in an ignorable group. The second set keeps apart
    // what the style sets itself and what it inherits.
    s.OpenGroup();
    // Style 0 is written without a number, which readers take as style 0.
    if (index > 0)
        s.WriteWordValue(kRtfS, index);
    if (style.HotKey != 0)
        WriteHotKey(s, style.HotKey);
    if (style.BasedOn != -1)
        s.WriteWordValue(kRtfSbasedon, style.BasedOn);
    // A style without a successor names itself.
    s.WriteWordValue(kRtfSnext, style.NextStyle >= 0 ? style.NextStyle : index);
    ClearEqualCharAttrs(chars, s.Doc.DefaultCharFormat);
    ClearEqualParAttrs(par, RtfWriterParDefaults());
    // Has to happen here: WriteStyleFormats blanks the style slot, by which WriteParFormat would
    // recognise a heading.
    if (par[kParOutlineLevel] == kBodyTextLevel || style.IsHeading())
        par[kParOutlineLevel] = kUndefinedAttr;
    WriteStyleFormats(s, chars, par);
    s.Raw("{\\*");
    s.WriteWord(kRtfStloverrides);
    WriteStyleFormats(s, style.CharFormat, style.ParFormat);
    s.Raw("} ");
    s.NeedSpace = false;
    std::string name = style.DisplayName;
    // Lowers A to Z alone; bytes of other letters stay as they are, whatever the code page.
    if (style.UsesLowerCaseName())
        std::transform(name.begin(), name.end(), name.begin(),
                       [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
    s.WriteRtfString(name);
    s.Raw(";");
    s.CloseGroup();
}

// Writes one additive character style. The name goes out raw, so it must be plain ASCII without a
// backslash, brace or semicolon.
void WriteNoteReferenceStyle(TRtfWriterState& s, int32_t number, int32_t base, const TCharFormat& format,
                             std::string_view name) {
    s.Raw("{\\*");
    s.WriteWordValue(kRtfCs, number);
    s.Raw("\\additive");
    s.NeedSpace = true;
    s.WriteWordValue(kRtfSbasedon, base);
    for (int slot = 0; slot < kCharSlotCount; ++slot)
        if (Defined(format[slot]))
            s.WriteCharAttr(slot, format[slot]);
    s.Space();
    s.Raw(name);
    s.Raw(";}");
    s.NeedSpace = false;
}

// Paragraph styles take the numbers 0 to n-1 and the three character styles follow. With 12
// styles, the default paragraph font is 12, the footnote reference 13 and the endnote reference
// 14. InStylesheet changes how WriteParFormat writes widow control, and DefaultCs keeps n for
// later writers.
void WriteStylesheet(TRtfWriterState& s) {
    s.InStylesheet = true;
    s.OpenGroup();
    s.WriteWord(kRtfStylesheet);
    const int32_t n = s.Doc.Styles ? s.Doc.Styles->Count() : 0;
    // All at once: a style per base chain would make long chains quadratic.
    std::vector<TCharFormat> chars;
    std::vector<TParFormat> pars;
    if (s.Doc.Styles)
        s.Doc.Styles->AllEffectiveFormats(&chars, &pars, 0);
    for (int32_t i = 0; i < n; ++i)
        WriteStyle(s, (*s.Doc.Styles)[i], i, chars[static_cast<size_t>(i)], pars[static_cast<size_t>(i)]);
    s.Raw("{\\*\\cs" + std::to_string(n) + "\\additive Default Paragraph Font;}");
    WriteNoteReferenceStyle(s, n + 1, n, s.Doc.FootnoteRefFormat, "Footnote Reference");
    WriteNoteReferenceStyle(s, n + 2, n, s.Doc.EndnoteRefFormat, "Endnote Reference");
    s.CloseGroup();
    s.InStylesheet = false;
    s.DefaultCs = n;
}

void WriteLevelText(TRtfWriterState& s, const std::u16string& text) {
    s.OpenGroup();
    s.WriteWord(kRtfLeveltext);
    s.Space();
    s.Raw(HexEscapeText(static_cast<uint8_t>(std::min<size_t>(text.size(), 255))));
    for (const char16_t c : text) {
        if (c < 32) {
            s.Raw(HexEscapeText(static_cast<uint8_t>(c)));
        } else if (c < 128) {
            if (RtfCharClass[c] == kRtfEscaped)
                s.RawByte('\\');
            s.RawByte(static_cast<uint8_t>(c));
        } else {
            s.Raw("\\u" + std::to_string(static_cast<uint32_t>(c)) + " ?");
        }
    }
    s.Raw(";");
    s.CloseGroup();
}

// A negative picture index means that the level has no picture bullet. Compact is off for the
// level text and numbers, so high bytes in them are escaped, and is then restored.
void WriteListLevel(TRtfWriterState& s, const TListLevel& level, int32_t pictureIndex) {
    s.OpenGroup();
    s.WriteWord(kRtfListlevel);
    s.WriteWordValue(kRtfLevelstartat, level.StartNumber);
    s.WriteWordValue(kRtfLevelnfc, level.NumberFormat);
    if (pictureIndex >= 0)
        s.WriteWordValue(kRtfLevelpicture, pictureIndex);
    s.WriteWordValue(kRtfLeveljc, level.Alignment);
    const bool compact = s.Compact;
    s.Compact = false;
    WriteLevelText(s, level.LevelText);
    std::string numbers = BuildLevelNumbers(level.LevelText);
    // Added before the call, since WriteTextDestination leaves out an empty text: a level without
    // numbers still gets its \levelnumbers group.
    numbers += ';';
    // The positions are bytes below 32: the string rules escape them.
    s.WriteTextDestination(kRtfLevelnumbers, numbers);
    s.Compact = compact;
    s.WriteWordValue(kRtfLevelfollow, level.Follow);
    if (level.Legal)
        s.WriteWord(kRtfLevellegal);
    if (level.NoRestart)
        s.WriteWord(kRtfLevelnorestart);
    for (int slot = 0; slot < kCharSlotCount; ++slot)
        if (Defined(level.MarkerFormat[slot]))
            s.WriteCharAttr(slot, level.MarkerFormat[slot]);
    // Slots filled from the defaults compare equal to them in the next call and write nothing, so
    // just the level's own deviations go out.
    TParFormat par = level.LevelParFormat;
    FillUndefinedParAttrs(par, RtfWriterParDefaults());
    s.WriteParFormat(par, RtfWriterParDefaults());
    s.CloseGroup();
}

void WriteListTables(TRtfWriterState& s) {
    TDoc& doc = s.Doc;
    // While this is set, WriteTabStops marks its stops as list tabs. It has to be reset before the
    // body is written.
    s.InListTable = true;
    // Picture bullets of all used lists, numbered in list order.
    std::map<int32_t, int32_t> pictureIndex; // object handle -> index
    std::vector<int32_t> pictures;
    for (const int32_t handle : s.Request.ListOrder) {
        const TAutoList& list = *doc.Lists.Get(handle);
        for (int32_t l = 0; l < list.LevelCount(); ++l) {
            const TObjectHandle picture = list.Levels[static_cast<size_t>(l)].PictureBullet;
            // A picture shared by several levels is stored once under one index; a handle without
            // an object is skipped, so its level is written without a picture.
            if (picture != kNoObject && FindRtfObject(doc, picture) && !pictureIndex.count(picture)) {
                pictureIndex[picture] = static_cast<int32_t>(pictures.size());
                pictures.push_back(picture);
            }
        }
    }
    if (!pictures.empty()) {
        // Blips is switched on for the bullets whatever the caller chose, then put back for the
        // pictures in the body.
        const bool blips = s.Blips;
        s.Blips = true;
        s.Raw("{\\*");
        s.WriteWord(kRtfListpicture);
        for (const int32_t picture : pictures) {
            s.Raw("{\\*");
            s.WriteWord(kRtfShppict);
            WriteRtfPicture(s, *FindRtfObject(doc, picture));
            s.CloseGroup();
        }
        s.CloseGroup();
        s.Blips = blips;
    }
    s.Raw("{\\*");
    s.WriteWord(kRtfListtable);
    for (const int32_t handle : s.Request.ListOrder) {
        const TAutoList& list = *doc.Lists.Get(handle);
        s.OpenGroup();
        s.WriteWord(kRtfList);
        if (list.IsSingleLevel())
            s.WriteWord(kRtfListsimple);
        for (int32_t l = 0; l < list.LevelCount(); ++l) {
            const TListLevel& level = list.Levels[static_cast<size_t>(l)];
            const auto it = pictureIndex.find(level.PictureBullet);
            WriteListLevel(s, level, it == pictureIndex.end() ? -1 : it->second);
        }
        // Links the three places a list appears in. For list 2, \ls2 in a paragraph leads to the
        // override with \ls2, whose \listid65537 leads to this entry.
        s.WriteWordValue(kRtfListid, kListIdBase + s.Request.ListIds[handle]);
        s.CloseGroup();
    }
    s.Raw("}{\\*");
    s.NeedSpace = false;
    s.WriteWord(kRtfListoverridetable);
    for (const int32_t handle : s.Request.ListOrder) {
        const int32_t number = s.Request.ListIds[handle];
        s.OpenGroup();
        s.WriteWord(kRtfListoverride);
        s.WriteWordValue(kRtfListid, kListIdBase + number);
        s.WriteWordValue(kRtfListoverridecount, 0);
        s.WriteWordValue(kRtfLs, number);
        s.CloseGroup();
    }
    s.CloseGroup();
    s.InListTable = false;
}

// A date of 0 counts as unset and writes no group.
void WriteDate(TRtfWriterState& s, TRtfWord word, TDateTime value) {
    if (value == 0)
        return;
    const TDateParts parts = DecodeDateTime(value);
    s.OpenGroup();
    s.WriteWord(word);
    s.WriteWordValue(kRtfYr, parts.Year);
    s.WriteWordValue(kRtfMo, parts.Month);
    s.WriteWordValue(kRtfDy, parts.Day);
    s.WriteWordValue(kRtfHr, parts.Hour);
    s.WriteWordValue(kRtfMin, parts.Minute);
    s.WriteWordValue(kRtfSec, parts.Second);
    s.CloseGroup();
}

// Widens code page 1252 text so that the UTF-16 overload is used, which adds a Unicode form when
// there are characters beyond ASCII.
std::u16string Wide(const std::string& text) { return AnsiToWide(text, 1252); }

// The format number is the index, so the order of the names is fixed. Numbers outside 0 to 6 give
// TXT.
const char* FormatShortName(int32_t format) {
    static const char* const kNames[] = {"RTF", "DOC", "DOCX", "ODT", "COD", "WRI", "TXT"};
    return format >= 0 && format <= 6 ? kNames[format] : "TXT";
}

void WriteInfo(TRtfWriterState& s) {
    TDoc& doc = s.Doc;
    const TRtfWriteRequest& r = s.Request;
    s.Raw("{\\*");
    s.WriteWord(kRtfGenerator);
    s.Space();
    s.Raw("Quillane Word Processor 1.6.6.4;");
    s.CloseGroup();
    s.OpenGroup();
    s.WriteWord(kRtfInfo);
    // A safe copy records the name and format of the document it stands for; when the request has
    // no name, the document's file name is used.
    if (r.SafeCopy) {
        s.WriteIgnorableTextDestination(kRtfAutosavedorigname, r.DocumentName.empty() ? doc.FileName : r.DocumentName);
        s.WriteIgnorableTextDestination(kRtfAutosavedorigfmt, FormatShortName(doc.DocFormat));
    }
    if (doc.Props.LastSavedBy != doc.Props.Author)
        s.WriteTextDestination(kRtfOperator, std::u16string_view(Wide(doc.Props.LastSavedBy)));
    WriteDate(s, kRtfCreatim, doc.Props.Created);
    if (doc.Props.Saved != doc.Props.Created)
        WriteDate(s, kRtfRevtim, doc.Props.Saved);
    WriteDate(s, kRtfPrintim, doc.Props.Printed);
    s.WriteTextDestination(kRtfTitle, std::u16string_view(Wide(doc.Props.Title)));
    s.WriteTextDestination(kRtfSubject, std::u16string_view(Wide(doc.Props.Subject)));
    s.WriteTextDestination(kRtfAuthor, std::u16string_view(Wide(doc.Props.Author)));
    s.WriteTextDestination(kRtfKeywords, std::u16string_view(Wide(doc.Props.Keywords)));
    s.WriteTextDestination(kRtfDoccomm, std::u16string_view(Wide(doc.Props.Comments)));
    if (r.SafeCopyOfClipStore)
        s.WriteWord(kRtfClipstore);
    // Copies and the clip store keep the caret regardless of the user's option. For an ordinary
    // save the option must be on and bit 0 of Flags clear.
    const bool saveCaret = r.SafeCopy || r.SavingClipStore ||
                           (Options().LoadSave.SaveCaretPos && (r.Flags & 1) == 0);
    if (saveCaret) {
        // During header or footer editing the current caret lies outside the main text, so the
        // position held from before is stored. Zero parts are left out.
        const TTextPos caret = doc.IsEditingHeaderFooter() ? doc.CaretBeforeHeaderFooter : doc.Caret;
        if (caret.Par > 0)
            s.WriteWordValue(kRtfDskparnr, caret.Par);
        if (caret.Offset > 0)
            s.WriteWordValue(kRtfDskcharnr, caret.Offset);
    }
    s.CloseGroup();
}

// Formats 0 to 4 map to the first five words and 9 to the sixth. Other formats write nothing,
// which leaves the reader at its default.
void WriteNoteNumbering(TRtfWriterState& s, int32_t format, const TRtfWord (&words)[6]) {
    switch (format) {
    case 0: s.WriteWord(words[0]); break;
    case 1: s.WriteWord(words[1]); break;
    case 2: s.WriteWord(words[2]); break;
    case 3: s.WriteWord(words[3]); break;
    case 4: s.WriteWord(words[4]); break;
    case 9: s.WriteWord(words[5]); break;
    default: break;
    }
}

// Most settings are written just when they differ from the value a reader assumes, such as 720
// twips for the tab width. A change to one of these comparison values would make readers see a
// different document.
void WriteDocumentProperties(TRtfWriterState& s) {
    TDoc& doc = s.Doc;
    if (doc.Zoom != 100)
        s.WriteWordValue(kRtfViewscale, doc.Zoom);
    switch (doc.ZoomKind) {
    case kZoomPageWidth: s.WriteWordValue(kRtfViewzk, 2); break;
    case kZoomTextWidth: s.WriteWordValue(kRtfViewzk, 3); break;
    case kZoomWholePage:
    case kZoomTwoPages: s.WriteWordValue(kRtfViewzk, 1); break;
    default: break;
    }
    if (doc.DefaultTabWidth != 720)
        s.WriteWordValue(kRtfDeftab, doc.DefaultTabWidth);
    s.WriteWord(kRtfHtmautsp);
    s.WriteWord(kRtfUseltbaln);
    // Note settings belong to sections here, but these words apply to the whole document, so the
    // first section supplies them. Without sections, they are left out.
    const TSection* first = doc.SectionCount() > 0 ? doc.SectionRanges().front() : nullptr;
    if (first) {
        const TNoteSettings& f = first->Footnotes;
        if (f.Position == kNotesBottomOfPage)
            s.WriteWord(kRtfFtnbj);
        else if (f.Position == kNotesBeneathText)
            s.WriteWord(kRtfFtntj);
        static constexpr TRtfWord kFtn[6] = {kRtfFtnnar, kRtfFtnnruc, kRtfFtnnrlc,
                                             kRtfFtnnauc, kRtfFtnnalc, kRtfFtnnchi};
        WriteNoteNumbering(s, f.NumberFormat, kFtn);
        if (f.StartNumber != 1)
            s.WriteWordValue(kRtfFtnstart, f.StartNumber);
        if (f.Restart == 1)
            s.WriteWord(kRtfFtnrestart);
        else if (f.Restart == 2)
            s.WriteWord(kRtfFtnrstpg);
    }
    if (doc.AutoHyphenation)
        s.WriteWordValue(kRtfHyphauto, 1);
    if (!doc.HyphenateCaps)
        s.WriteWordValue(kRtfHyphcaps, 0);
    if (doc.HyphenationZone != 360)
        s.WriteWordValue(kRtfHyphhotz, doc.HyphenationZone);
    if (doc.ConsecutiveHyphenLimit != 0)
        s.WriteWordValue(kRtfHyphconsec, doc.ConsecutiveHyphenLimit);
    if (first) {
        const TNoteSettings& e = first->Endnotes;
        if (e.Position == kNotesEndOfSection)
            s.WriteWord(kRtfAendnotes);
        else if (e.Position == kNotesEndOfDocument)
            s.WriteWord(kRtfAenddoc);
        static constexpr TRtfWord kAftn[6] = {kRtfAftnnar, kRtfAftnnruc, kRtfAftnnrlc,
                                              kRtfAftnnauc, kRtfAftnnalc, kRtfAftnnchi};
        WriteNoteNumbering(s, e.NumberFormat, kAftn);
        if (e.StartNumber != 1)
            s.WriteWordValue(kRtfAftnstart, e.StartNumber);
        // Unlike footnotes, endnotes have no word here for restarting on a page, so a value of 2
        // writes nothing.
        if (e.Restart == 1)
            s.WriteWord(kRtfAftnrestart);
    }
}

} // namespace

int32_t WriteRtf(TRtfWriteRequest& request) {
    try {
        // The state lives inside the try block, so an exception from a helper or the sink ends in
        // result 2, with the chunks sent so far already out.
        TRtfWriterState s(request);
        TDoc& doc = *request.Doc;
        const bool superCompact = Options().LoadSave.SuperCmpctSave;
        // Compact writes high bytes as they are instead of as four-character escapes. A settings
        // value gets it unconditionally; a file gets it without Far East fonts and with one of the
        // three conditions in the last bracket.
        s.Compact = request.SettingsValue ||
                    (request.FileTarget && !request.UsesFarEastFonts &&
                     (superCompact || request.Format == 4 || request.SafeCopy));
        s.Blips = superCompact || request.SettingsValue || request.Format == 4 || request.SafeCopy;
        // Must come before WriteDocumentProperties, which reads the section ranges.
        doc.RebuildSectionRanges();
        // Opens the outer group that the CloseGroup after the body ends.
        s.Raw("{\\rtf1\\ansi");
        s.WriteWordValue(kRtfDeflang, Defined(doc.DefaultCharFormat[kCharLanguage])
                                          ? doc.DefaultCharFormat[kCharLanguage]
                                          : DefaultCharFormat()[kCharLanguage]);
        if (doc.ChosenLanguage != 0)
            s.WriteWordValue(kRtfDeflangcoding, doc.ChosenLanguage);
        // The tables come before the body because readers resolve font, colour, style and list
        // numbers from them. WriteStylesheet also sets DefaultCs, so it has to run before the
        // body.
        WriteFontTable(s);
        WriteColorTable(s);
        WriteStylesheet(s);
        WriteListTables(s);
        WriteInfo(s);
        WriteDocumentProperties(s);
        WriteRtfBody(s);
        s.CloseGroup();
        // Sends the remainder below the chunk size; without it the end of the document would be
        // lost.
        s.Flush();
        return 0;
    } catch (const std::exception&) {
        // EAbort included: a write error the user cancelled.
        return 2;
    }
}

// Writes the whole main text into memory. A failure is thrown instead of returned, so a partial
// string does not reach the caller.
std::string WriteRtfToString(TDoc& doc, bool fileTarget) {
    TRtfWriteRequest request;
    request.Doc = &doc;
    request.Range = doc.MainTextRange();
    request.FileTarget = fileTarget;
    std::string out;
    request.Sink = [&](const uint8_t* bytes, size_t count) { out.append(reinterpret_cast<const char*>(bytes), count); };
    PrepareRtfWriterTables(request);
    if (WriteRtf(request) != 0)
        throw std::runtime_error("RTF write failed");
    return out;
}

// Builds the request from tables that the save context already holds, so the document is not
// scanned again. Returns 0 on success and 2 on failure.
int32_t WriteRtf(TDocWriteContext& context) {
    TRtfWriteRequest request;
    request.Doc = context.Doc;
    request.Range = context.SaveOptions.Range;
    request.Format = context.SaveOptions.Format;
    request.FileTarget = context.SaveOptions.Target == kTargetFile;
    request.Flags = context.SaveOptions.Flags;
    request.DocumentName = context.SaveOptions.DocumentName;
    request.SafeCopy = context.Doc->Flag(kFlagSafeCopyInProgress);
    for (const uint32_t color : context.Colors)
        request.Colors.push_back(static_cast<TColor>(color));
    // Keeps entry 0 present, since colour number 0 stands for automatic.
    if (request.Colors.empty())
        request.Colors.push_back(kColorAuto);
    request.ListIds = context.ListIds;
    for (const auto& [handle, number] : context.ListIds)
        request.ListOrder.push_back(handle);
    // The order of the map need not be the order of the numbers, so the handles are sorted by
    // number to write the lists as 1, 2, 3.
    std::sort(request.ListOrder.begin(), request.ListOrder.end(),
              [&](int32_t a, int32_t b) { return context.ListIds.at(a) < context.ListIds.at(b); });
    if (FontManagerExists()) {
        const auto& registry = FontManager().Registry();
        for (size_t i = 0; i < registry.size(); ++i)
            if (registry[i]->UsedMark)
                request.UsedFonts.push_back(static_cast<int32_t>(i));
    }
    request.UsesFarEastFonts = context.UsesFarEastFonts;
    request.RangeHasFootnotes = context.RangeHasFootnotes;
    request.RangeHasEndnotes = context.RangeHasEndnotes;
    // Holds the context by reference, which is fine because the request does not outlive this
    // call.
    request.Sink = [&](const uint8_t* bytes, size_t count) {
        WriteOutBytes(bytes, static_cast<int32_t>(count), context);
    };
    const int32_t result = WriteRtf(request);
    // Progress is handed back before the result is tested, so it counts after a failed write too.
    context.ProgressCount += request.ProgressCount;
    if (result != 0)
        return result;
    try {
        // The bytes may still sit in the context's own buffer after WriteRtf has flushed its own,
        // so a file needs this second flush. An exception in it is reported as 2, like one during
        // writing.
        if (request.FileTarget)
            FlushOutputBuffer(context);
    } catch (const std::exception&) {
        return 2;
    }
    return 0;
}

