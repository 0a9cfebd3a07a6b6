#include "document/CharFormats.h"
#include "document/Document.h"
#include "document/ParStream.h"
#include "document/Paragraph.h"

#include "foundation/drawing/FontManager.h"
#include "foundation/text/CodePages.h"
#include "platform/CodePage.h"
#include "platform/Environment.h"
#include "platform/Locale.h"

#include <algorithm>
#include <string_view>

namespace {

// Find codes are written as this character and the code's letter.
constexpr char16_t kFindCodePrefix = u'^';

uint8_t FontCharset(int32_t font) { return FontEntryCharset(font); }

// The code page of 8-bit runs in a font: the symbol set and the single-byte
// pages below 1250 are read as 1252. The double-byte pages lie below 1250
// too, and read as 1252 their text would be lost.
uint32_t TextCodePage(int32_t font) {
    const uint8_t charset = FontCharset(font);
    if (charset == kSymbolCharset)
        return 1252;
    const uint32_t codePage = CharsetToCodePage(charset);
    // For example, 874 is a single-byte page below 1250 and gives 1252, while 932 is double-byte
    // and stays 932.
    return codePage < 1250 && !platform::IsDoubleByteCodePage(codePage) ? 1252 : codePage;
}

// Takes stream offsets, not character offsets. The view points into the paragraph's stream, so use
// it before that stream changes.
std::string_view RunBytes(const TPar& par, int32_t from, int32_t to) {
    return {reinterpret_cast<const char*>(par.Stream.Data() + from), static_cast<size_t>(to - from)};
}

// What one character item appends: normal text, single-line text and, with
// find codes, the code's letter after "^" (0 for characters without a code).
struct TCharText {
    std::u16string_view Normal;
    std::u16string_view SingleLine;
    char16_t FindLetter;
};

TCharText SpecialCharText(uint8_t code) {
    switch (code) {
    case kCodeParEnd: return {u"\r\n", u" ", u'p'};
    case kCodeLineBreak: return {u"\r\n", u" ", u'l'};
    case kCodeColumnBreak: return {u"\r\n", u" ", u'n'};
    case kCodePageBreak: return {u"\f", u" ", u'm'};
    case kCodeTab: return {u"\t", u" ", u't'};
    case kCodeNoBreakSpace: return {u" ", u" ", 0};
    case kCodeNonBreakingHyphen: return {u"-", u"-", 0};
    case kCodeEmDash: return {u"\u2014", u"\u2014", u'+'};
    case kCodeEnDash: return {u"\u2013", u"\u2013", u'='};
    case kCodeEnSpace: return {u"\u2002", u" ", 0};
    case kCodeEmSpace: return {u"\u2003", u" ", 0};
    case kCodeQuarterEmSpace: return {u"\u2005", u" ", 0};
    default: return {u"", u"", 0}; // end marks of cells and rows, optional hyphens, note marks
    }
}

// A find letter wins over the line mode: with find codes on, a tab gives "^t". Characters whose
// letter is 0 still get their normal or single-line text.
void AppendCharText(std::u16string& text, const TCharText& c, TDoc::TLineMode mode, bool findCodes) {
    if (findCodes && c.FindLetter != 0) {
        text += kFindCodePrefix;
        text += c.FindLetter;
        return;
    }
    text += mode == TDoc::TLineMode::SingleLine ? c.SingleLine : c.Normal;
}

} // namespace

// Copies bytes from 32 up unchanged, without regard to font or code page. Some codes add nothing,
// so the result can be shorter than the span and its indexes need not match character offsets.
void TDoc::SpanText(const TTextSpan& span, std::string& text) {
    text.clear();
    const TPar& par = Par(span.Pos.Par);
    const int32_t from = std::clamp(span.Pos.Offset, 0, par.CharCount());
    // The end counts from the unclamped offset: offset -2 with length 5 gives characters 0 to 2,
    // and offset 8 with length 10 in a paragraph of 12 gives 8 to 11.
    const int32_t to = std::clamp(span.Pos.Offset + std::max(0, span.Length), from, par.CharCount());
    text.reserve(static_cast<size_t>(to - from));
    for (int32_t i = from; i < to; ++i) {
        const uint8_t c = par.PlainText().Data()[i];
        if (c >= 32) {
            text += static_cast<char>(c);
            continue;
        }
        switch (c) {
        case kCodeColumnBreak:
        case kCodeLineBreak:
        case kCodePageBreak:
        case kCodeTab:
        case kCodeNoBreakSpace:
        case kCodeEnSpace:
        case kCodeEmSpace:
        case kCodeQuarterEmSpace: text += ' '; break;
        case kCodeNonBreakingHyphen: text += '-'; break;
        // 0x97 and 0x96 are the em and en dash in code page 1252.
        case kCodeEmDash: text += '\x97'; break;
        case kCodeEnDash: text += '\x96'; break;
        default: break; // end marks, objects, optional hyphens, note marks, 16-bit placeholders
        }
    }
}

void TDoc::RangeText(const TTextSpan& span, TLineMode mode, std::u16string& text) {
    text.clear();
    TPar& par = Par(span.Pos.Par);
    // Comes before the count and the stream offsets are read, so that they describe the stream
    // walked below.
    par.Normalize();
    const int32_t count = par.CharCount();
    if (count == 0)
        return;
    const int32_t first = std::clamp(span.Pos.Offset, 0, count);
    const int32_t end = std::clamp(span.Pos.Offset + std::max(0, span.Length), first, count);
    // Past this check first is below count, so the format lookup asks about a character that
    // exists.
    if (end == first)
        return;
    // The font of the first character itself: a font item just before it
    // lies before where the walk starts.
    int32_t font = FormatOfChar(*this, span.Pos.Par, first)[kCharFont];
    const int32_t from = par.StreamOffsetOfChar(first);
    // A span reaching the paragraph's end runs to the end of the stream, as no character at index
    // count exists to look up.
    const int32_t to = end >= count ? par.Stream.Size() : par.StreamOffsetOfChar(end);
    // The document flag turns find codes on whatever mode the caller passes.
    const bool findCodes = mode == TLineMode::FindCodes || Flag(kFlagFindCodeText);

    TStreamWalker walker(par.Stream, from);
    TStreamElement element;
    while (walker.Next(element) && element.Offset < to) {
        if (!element.IsItem) {
            // The last run may go on past the span: a run at 20 of length 30 with to at 35 gives
            // 15 bytes.
            const int32_t runEnd = std::min(element.Offset + element.Length, to);
            text += AnsiToWide(RunBytes(par, element.Offset, runEnd), TextCodePage(font));
            continue;
        }
        switch (element.Kind) {
        // Applies to the runs after this item; text already appended keeps its decoding.
        case kCharFont: font = static_cast<int32_t>(element.Value); break;
        case kItemSpecialChar:
            AppendCharText(text, SpecialCharText(static_cast<uint8_t>(element.Value)), mode, findCodes);
            break;
        case kItemWideChar: text += static_cast<char16_t>(element.Value & 0xFFFF); break;
        case kItemSectionBreak: AppendCharText(text, {u"\r\n", u" ", u'b'}, mode, findCodes); break;
        case kItemPicture:
        case kItemOleObject: AppendCharText(text, {u" ", u" ", u'g'}, mode, findCodes); break;
        default: break;
        }
    }
}

namespace {

// The length of a fragment's part in its first paragraph: up to its end in
// the same paragraph, else the rest of the paragraph without its end mark.
int32_t FirstParagraphLength(const TDoc& doc, const TFragment& fragment) {
    if (fragment.Start.Par == fragment.End.Par)
        return std::max(0, fragment.End.Offset - fragment.Start.Offset);
    // With 10 characters and a start at 4 this gives 5: characters 4 to 8, without the mark at 9.
    return std::max(0, doc.Par(fragment.Start.Par).CharCount() - 1 - fragment.Start.Offset);
}

} // namespace

// Text in later paragraphs of the fragment is left out.
void TDoc::FragmentText(const TFragment& fragment, std::string& text) {
    SpanText({fragment.Start, FirstParagraphLength(*this, fragment)}, text);
}

void TDoc::FragmentTextW(const TFragment& fragment, TLineMode mode, std::u16string& text) {
    RangeText({fragment.Start, FirstParagraphLength(*this, fragment)}, mode, text);
}

// Joins the text of all paragraphs the fragment touches. Unlike the first-paragraph methods it
// keeps the end marks, and these separate the paragraphs in the result. A start paragraph after
// the end paragraph gives empty text.
void TDoc::FragmentTextMulti(const TFragment& fragment, TLineMode mode, std::u16string& text) {
    text.clear();
    if (fragment.Start.Par > fragment.End.Par)
        return;
    if (fragment.Start.Par == fragment.End.Par) {
        RangeText({fragment.Start, fragment.End.Offset - fragment.Start.Offset}, mode, text);
        return;
    }
    std::u16string part;
    // When the end paragraph lies past the document, the last existing one is taken to its end,
    // because the branch that cuts at the end offset is not reached.
    const int32_t lastPar = std::min(fragment.End.Par, ParCount() - 1);
    for (int32_t p = fragment.Start.Par; p <= lastPar; ++p) {
        TTextSpan span{{p, 0, 0, 0}, Par(p).CharCount()};
        if (p == fragment.Start.Par) {
            span.Pos = fragment.Start;
            span.Length = Par(p).CharCount() - fragment.Start.Offset;
        } else if (p == fragment.End.Par) {
            span.Length = fragment.End.Offset;
        }
        RangeText(span, mode, part);
        text += part;
    }
}

// Builds a trimmed one-line form of the whole paragraph, list number included. Breaks and tabs do
// not survive as control characters.
void TDoc::ParagraphDisplayText(int32_t parIndex, std::u16string& text) {
    text.clear();
    TPar& par = Par(parIndex);
    par.Normalize();
    int32_t font = DefaultCharFormat[kCharFont];
    TStreamWalker walker(par.Stream);
    TStreamElement element;
    while (walker.Next(element)) {
        if (!element.IsItem) {
            // Symbol font bytes stand for glyphs, not letters, so each becomes a space.
            if (FontCharset(font) == kSymbolCharset)
                text.append(static_cast<size_t>(element.Length), u' ');
            else
                text += AnsiToWide(RunBytes(par, element.Offset, element.Offset + element.Length),
                                   CharsetToCodePage(FontCharset(font)));
            continue;
        }
        if (element.Kind == kCharFont) {
            font = static_cast<int32_t>(element.Value);
        } else if (element.Kind == kItemWideChar) {
            text += static_cast<char16_t>(element.Value & 0xFFFF);
        } else if (element.Kind == kItemSpecialChar &&
                   (element.Value == kCodeNonBreakingHyphen || element.Value == kCodeEmDash ||
                    element.Value == kCodeEnDash)) {
            text += u'-';
        } else if (IsCharacterKind(element.Kind)) {
            text += u' ';
        }
    }

    TCharFormat merged;
    TFragment whole;
    MakeFragment(parIndex, 0, parIndex, par.CharCount(), whole);
    MergeRangeCharFormat(whole, merged, TMergeStart::Fresh);
    // Only the low byte counts, and an undefined attribute is not on.
    auto isOn = [](int32_t value) { return value != kUndefinedAttr && (value & 0xFF) == 1; };
    if (isOn(merged[kCharSmallCaps]) || isOn(merged[kCharAllCaps]))
        text = platform::UpperCase(text, platform::UserLocaleTag());

    // Added after the upper-casing, so the number keeps its own case, and before the trimming, so
    // spaces between number and text stay.
    text = par.ListNumberText() + text;
    const size_t first = text.find_first_not_of(u' ');
    // Text that is empty or all spaces must leave here, as substr throws when given npos as its
    // start.
    if (first == std::u16string::npos) {
        text.clear();
        return;
    }
    // For "  ab " first is 2 and the last non-space is 3, so 2 characters remain.
    text = text.substr(first, text.find_last_not_of(u' ') - first + 1);
}
