// What each control word sets: character, paragraph, section and document
// properties and the values the destination readers pick up.

#include "document/Document.h"
#include "document/ParStream.h"
#include "document/Sections.h"
#include "document/Styles.h"
#include "files/ReaderServices.h"
#include "files/RtfReader.h"
#include "foundation/drawing/FontManager.h"
#include "foundation/text/CharTables.h"
#include "foundation/text/CodePages.h"
#include "foundation/text/LanguageTags.h"
#include "foundation/text/TextUtils.h"

#include <algorithm>
#include <string_view>

namespace {

// Applies one RTF control word at a time to the reader's state. ApplyRtfControlWord reads the
// word's number and offers the word to the character, paragraph, break, section and document
// handlers in that order; a handler that returns true has taken it and ends the search. Character
// words change a format slot and also append an attribute item to the text, while paragraph words
// only change the format they are given and collect tab stops in the context. Section words write
// mostly to the newest section in the state, and some document words only store a value or flag
// there for later use. The order of words in the file matters, because several of them read what
// an earlier one left behind.
int32_t Length(int32_t n) { return RtfLength(n); }
int32_t PositiveLength(int32_t n) { return RtfPositiveLength(n); }


// Inside a table of contents, the links keep the look of the text around
// them: a hyperlink character style's own value is not taken again.
bool FilteredByHyperlinkStyle(const TCharFormat& format, int slot, int32_t value, const TRtfReaderState& s) {
    // The filter works only inside a table of contents field and only when there is a style list
    // to look in.
    if (!(s.Flags & kRtfInTocField) || !s.Context.ReaderStyles)
        return false;
    const int32_t style = format[kCharStyle];
    if (style == kUndefinedAttr || style < 0)
        return false;
    const TStyleList& styles = *s.Context.ReaderStyles;
    // The search runs from the end, so if two styles carry the same number the later one in the
    // list decides, whatever the earlier one is called.
    for (int32_t i = styles.Count() - 1; i >= 0; --i) {
        const TStyle& candidate = styles[i];
        if (candidate.CharStyleNumber != style)
            continue;
        // Only a value equal to the style's own is held back. If the style's underline is 1, "ul"
        // is dropped inside the table of contents, while an underline of another kind still goes
        // through.
        return candidate.CharFormat[slot] == value &&
               (SameTextAscii(candidate.KeyName, "Hyperlink") ||
                SameTextAscii(candidate.DisplayName, "Hyperlink"));
    }
    return false;
}

// Tells SetChar whether the hyperlink test applies to a slot.
enum class TFilter { No, Yes };

// Keeps the running format and the items in the text in step: either both take the value or, when
// the filter holds it back, neither does. Writing one without the other would make later
// comparisons against the format wrong.
void SetChar(TCharFormat& format, int slot, int32_t value, TFilter filter, TRtfReaderState& s) {
    if (filter == TFilter::Yes && FilteredByHyperlinkStyle(format, slot, value, s))
        return;
    format[slot] = value;
    AppendAttributeItem(slot, value, s);
}

// Unlike SetChar, this compares first, so a repeated "b" adds no second attribute item.
void SetToggle(TCharFormat& format, int slot, int32_t value, TRtfReaderState& s) {
    if (format[slot] == value)
        return;
    SetChar(format, slot, value, TFilter::Yes, s);
}

// The bounds are tested before the index is used. With three colors, numbers 0 to 2 are looked up,
// while 3 or -1 gives the automatic color.
TColor ColorAt(const TRtfReaderState& s, int32_t n) {
    if (n < 0 || n >= static_cast<int32_t>(s.Colors.size()))
        return kColorAuto;
    return s.Colors[static_cast<size_t>(n)];
}

// The number is brought into 16 bits before it is normalized: -5 becomes 0 and 70000 becomes
// 65535.
int32_t NormalizeLanguage(int32_t id) { return NormalizeLanguageId(std::clamp(id, 0, 0xFFFF)); }


// While this document flag is set, page and column breaks are not written, and a section break
// only ends the paragraph.
bool StoryInsertion(const TRtfReaderState& s) { return s.Doc.Flag(kFlagInsertHeaderFooter); }

void AppendSpecial(uint8_t code, TRtfReaderState& s) { AppendCharacterItem(kItemSpecialChar, code, code, s); }

void AppendTextByte(uint8_t byte, TRtfReaderState& s) { AppendRtfText(&byte, 1, s); }

// Writes one "u" character, either directly as a wide character or as a byte of some code page. In
// the second case the font may need to change around that byte.
void HandleUnicode(const TRtfToken& token, TCharFormat& format, TRtfReaderState& s) {
    if (s.SkipText())
        return;
    uint32_t codePage = 0;
    char16_t c = 0;
    // The call also fills codePage and c. With kNoCodePage the character is in c; otherwise the
    // returned byte is the character within that code page.
    const uint8_t byte = ReadUnicodeChar(token, codePage, c, s);
    if (codePage == kNoCodePage) {
        AppendRtfWideChar(c, s);
        return;
    }
    // The character is written in the same face in the character set of its
    // code page, and the font is set back after it.
    const int32_t oldFont = format[kCharFont];
    int32_t newFont = -1;
    // The font number must lie inside the registry before Entry is asked for it. Inside the
    // stylesheet no font items are written.
    if (!(s.Flags & kRtfInStylesheet) && FontManagerExists() && oldFont >= 0 &&
        oldFont < static_cast<int32_t>(FontManager().Registry().size())) {
        const TRegFont& entry = FontManager().Entry(oldFont);
        if (CharsetToCodePage(static_cast<uint8_t>(entry.Charset)) != codePage) {
            // newFont stays negative when the current font already has the right character set or
            // no matching face is found. In both cases no font items surround the character.
            newFont = FontManager().FontIndexWithCharset(entry.FaceId, CodePageToCharset(codePage));
            if (newFont >= 0)
                AppendAttributeItem(kCharFont, newFont, s);
        }
    }
    // AppendSpecialByte gets the byte first. What it does not take is written as text only from 32
    // upwards, so other control bytes are dropped.
    if (!AppendSpecialByte(byte, s) && byte > 31)
        AppendTextByte(byte, s);
    // format[kCharFont] was never changed here, only items were written, so this item brings the
    // text back in step with the format.
    if (newFont >= 0)
        AppendAttributeItem(kCharFont, oldFont, s);
}

// Ends the current section and opens the next one together with its first paragraph. The old
// paragraph must be finished before the new one replaces it as the current one.
void StartSection(TRtfReaderState& s) {
    if (StoryInsertion(s)) {
        EndRtfParagraph(s);
        return;
    }
    TSection* last = s.Sections.back();
    // The break item carries the handle of the section that ends here, so it is written before the
    // new section joins the list.
    AppendCharacterItem(kItemSectionBreak, static_cast<uint32_t>(s.Doc.SectionHandle(last)), kCodeSectionBreak, s);
    // The collected tab stops belong to the paragraph that is ending, so they are handed over
    // before it is finished.
    FlushReaderTabs(s);
    FinishRtfParagraph(s);
    ChargeRtfModel(s, static_cast<int64_t>(sizeof(TSection)) + 3 * 16);
    TSection& next = s.Doc.AddSection();
    // The new section starts as a copy of the one before. A "sectd" that follows resets it;
    // without one the old settings carry on.
    next.AssignFormat(*last);
    s.Doc.MakeFinalSection(next);
    // The list holds plain pointers to sections owned by the document, so a section must keep its
    // address when another is added.
    s.Sections.push_back(&next);
    // With no column chosen, "colw" and "colsr" do nothing until the new section has its own
    // "colno".
    s.ColumnIndex = 0;
    // The new paragraph, as after a paragraph mark but without one.
    auto par = std::make_unique<TPar>(&s.Doc);
    ReserveRtfParagraph(s, *par);
    // The format is copied while CurrentPar still points at the old paragraph, so this has to come
    // before CurrentPar is replaced.
    par->Format = s.Context.CurrentPar->Format;
    // Index is the paragraph's place in the list, which equals the list's size only until the
    // paragraph is pushed.
    par->Index = static_cast<int32_t>(s.Pars->size());
    s.Context.CurrentPar = par.get();
    // The list takes over ownership. CurrentPar was set from the raw pointer just before, because
    // par is empty after the move.
    s.Pars->push_back(std::move(par));
    const TCharFormat& defaults = s.Doc.DefaultCharFormat;
    // Formatting carries over the break. Each slot that differs from the document default is
    // written again as an item, so with only bold and size changed, two items follow. SetChar is
    // not needed, since the running format already holds the values.
    for (int slot = kCharSlotCount - 1; slot >= 0; --slot)
        if (s.CharFormat[slot] != defaults[slot])
            AppendAttributeItem(slot, s.CharFormat[slot], s);
}

// Carries out "sectd". With a single section it does nothing, so page settings read at the start
// of the document survive, and the copy from the first section below never reads from the section
// being reset.
void ResetSection(TRtfReaderState& s) {
    if (s.Sections.size() < 2 || (s.Flags & (kRtfInHeaderFooter | kRtfEndnoteNote)))
        return;
    TSection& section = *s.Sections.back();
    const TSection& first = *s.Sections.front();
    // These two page flags and both sets of note settings are saved because ResetFormat would lose
    // them.
    const uint8_t mirror = section.PageParams.MirrorMargins;
    const uint8_t facing = section.PageParams.DifferentOddEven;
    const TNoteSettings footnotes = section.Footnotes;
    const TNoteSettings endnotes = section.Endnotes;
    section.ResetFormat();
    section.PageParams.MirrorMargins = mirror;
    section.PageParams.DifferentOddEven = facing;
    section.Footnotes = footnotes;
    section.Endnotes = endnotes;
    // Page size and margins come from the first section, not from built-in defaults. A section
    // that gives no size of its own thus has the same page as the start of the document.
    TPageParams& p = section.PageParams;
    const TPageParams& f = first.PageParams;
    p.PageWidth = f.PageWidth;
    p.PageHeight = f.PageHeight;
    p.LeftMargin = f.LeftMargin;
    p.RightMargin = f.RightMargin;
    p.TopMargin = f.TopMargin;
    p.BottomMargin = f.BottomMargin;
    // "endnhere" clears this setting again, so it only has an effect when it comes after "sectd".
    if (s.FileVersion == 0 || s.FileVersion > 10601999)
        p.SuppressEndnotes = 1;
}

// Takes the words that change character attributes. cf is the format chosen by the caller, which
// need not be the one in the state.
bool HandleCharacterWord(int32_t word, int32_t n, int32_t n1, const TRtfToken& token, TCharFormat& cf,
                         TRtfReaderState& s) {
    // On and off words. n1 stands at 1 when the word has no number, so "b" turns bold on and "b0"
    // turns it off.
    static constexpr struct {
        int32_t Word;
        int Slot;
    } kToggles[] = {{kRtfB, kCharBold},          {kRtfI, kCharItalic},     {kRtfStrike, kCharStrikeout},
                    {kRtfScaps, kCharSmallCaps}, {kRtfCaps, kCharAllCaps}, {kRtfShad, kCharShadow},
                    {kRtfOutl, kCharOutline},    {kRtfEmbo, kCharEmboss},  {kRtfImpr, kCharEngrave}};
    for (const auto& toggle : kToggles)
        if (toggle.Word == word) {
            SetToggle(cf, toggle.Slot, n1, s);
            return true;
        }
    // The underline kinds share one slot, so the last word wins: "ulw" followed by "uld" leaves a
    // dotted underline.
    static constexpr struct {
        int32_t Word;
        int32_t Kind;
    } kUnderlines[] = {
        {kRtfUlnone, kUnderlineNone},          {kRtfUlw, kUnderlineWords},
        {kRtfUldb, kUnderlineDouble},          {kRtfUld, kUnderlineDotted},
        {kRtfUlth, kUnderlineThick},           {kRtfUldash, kUnderlineDash},
        {kRtfUldashd, kUnderlineDashDot},      {kRtfUldashdd, kUnderlineDashDotDot},
        {kRtfUlwave, kUnderlineWave},          {kRtfUlthd, kUnderlineThickDotted},
        {kRtfUlthdash, kUnderlineThickDash},   {kRtfUlthdashd, kUnderlineThickDashDot},
        {kRtfUlthdashdd, kUnderlineThickDashDotDot}, {kRtfUlhwave, kUnderlineHeavyWave},
        {kRtfUlldash, kUnderlineLongDash},     {kRtfUluldbwave, kUnderlineDoubleWave},
        {kRtfUlthldash, kUnderlineThickLongDash}};
    for (const auto& underline : kUnderlines)
        if (underline.Word == word) {
            SetChar(cf, kCharUnderline, underline.Kind, TFilter::Yes, s);
            return true;
        }
    switch (word) {
    case kRtfPlain: ApplyPlain(cf, s); return true;
    // The number is the file's own font number and has to be translated to a font of the document
    // first.
    case kRtfF: SetChar(cf, kCharFont, RtfFontOfNumber(s, n), TFilter::Yes, s); return true;
    case kRtfFs:
        // The size is in half points, so 24 means 12 points. A number outside the range is ignored
        // and the earlier size stays.
        if (n >= 2 && n <= 2000)
            SetChar(cf, kCharSize, n, TFilter::Yes, s);
        return true;
    case kRtfStriked: SetChar(cf, kCharDoubleStrikeout, n != 0 ? 1 : 0, TFilter::Yes, s); return true;
    case kRtfUl: SetChar(cf, kCharUnderline, n1 == 0 ? 0 : 1, TFilter::Yes, s); return true;
    case kRtfUlc: SetChar(cf, kCharUnderlineColor, static_cast<int32_t>(ColorAt(s, n)), TFilter::Yes, s); return true;
    // The style slot is set without the filter, because the filter itself reads this slot to find
    // the style in force.
    case kRtfCs: SetChar(cf, kCharStyle, std::clamp(n, -1, 0x7FFF), TFilter::No, s); return true;
    case kRtfCf: SetChar(cf, kCharColor, static_cast<int32_t>(ColorAt(s, n)), TFilter::Yes, s); return true;
    case kRtfHighlight: SetChar(cf, kCharHighlight, static_cast<int32_t>(ColorAt(s, n)), TFilter::No, s); return true;
    case kRtfSuper: SetChar(cf, kCharScript, 1, TFilter::Yes, s); return true;
    case kRtfSub: SetChar(cf, kCharScript, 2, TFilter::Yes, s); return true;
    case kRtfNosupersub: SetChar(cf, kCharScript, 0, TFilter::Yes, s); return true;
    case kRtfCharscalex:
        if (n >= 1 && n <= 600)
            SetChar(cf, kCharScale, n, TFilter::Yes, s);
        return true;
    // A quarter point is five twips, so "expnd4" gives 20. The product is formed in 64 bits:
    // 500000000 times 5 does not fit in 32 bits and is cut to the largest value instead of
    // overflowing.
    case kRtfExpnd: SetChar(cf, kCharSpacing, Length(static_cast<int32_t>(std::clamp<int64_t>(int64_t{n} * 5, INT32_MIN, INT32_MAX))), TFilter::Yes, s); return true;
    case kRtfExpndtw: SetChar(cf, kCharSpacing, Length(n), TFilter::Yes, s); return true;
    // Half points become whole points and the fraction is dropped: "up6" gives 3 and "up5" gives
    // 2. "dn" uses the same slot with the sign turned, so "dn6" gives -3.
    case kRtfUp: SetChar(cf, kCharVerticalOffset, std::clamp(n / 2, -kMaxRtfVerticalOffset, kMaxRtfVerticalOffset), TFilter::Yes, s); return true;
    case kRtfDn: SetChar(cf, kCharVerticalOffset, -std::clamp(n / 2, -kMaxRtfVerticalOffset, kMaxRtfVerticalOffset), TFilter::Yes, s); return true;
    case kRtfKerning: SetChar(cf, kCharKerning, std::clamp(n, 0, kMaxRtfKerning), TFilter::Yes, s); return true;
    case kRtfLang: SetChar(cf, kCharLanguage, NormalizeLanguage(n), TFilter::No, s); return true;
    case kRtfDeflang:
        // The language becomes the document default and is also set in the state's own running
        // format, not in cf.
        s.Doc.DefaultCharFormat[kCharLanguage] = NormalizeLanguage(n);
        SetChar(s.CharFormat, kCharLanguage, s.Doc.DefaultCharFormat[kCharLanguage], TFilter::No, s);
        return true;
    case kRtfU: HandleUnicode(token, cf, s); return true;
    default: return false;
    }
}

// Takes the words that change paragraph properties. No items are written to the text; the values
// sit in pf, and tab stops gather in the context's ReaderTabs.
bool HandleParagraphWord(int32_t word, int32_t n, int32_t n1, TParFormat& pf, TRtfReaderState& s) {
    switch (word) {
    case kRtfPard:
        // Tab stops are kept apart from pf, so resetting the format alone would leave the old ones
        // in place.
        s.Context.ReaderTabs.Clear();
        pf = DefaultParFormat();
        // The built-in default is overruled by the document's own, which "widowctrl" may have
        // switched on.
        pf[kParWidowControl] = s.Context.DefaultWidowControl;
        return true;
    case kRtfFi: pf[kParFirstIndent] = Length(n); return true;
    case kRtfLi: pf[kParLeftIndent] = Length(n); return true;
    case kRtfRi: pf[kParRightIndent] = Length(n); return true;
    case kRtfSl:
        // Both 0 and 1000 are stored as 240. The multiple is cleared as well, so "slmult" only
        // counts when it follows "sl".
        pf[kParLineSpacing] = (n == 0 || n == 1000) ? 240 : Length(n);
        pf[kParLineSpacingMultiple] = 0;
        return true;
    case kRtfSlmult:
        pf[kParLineSpacingMultiple] = std::clamp(n, 0, 1);
        // A negative line spacing cannot be a multiple, so "slmult1" after it is turned back to 0.
        // The undefined mark is ruled out first so that it is not taken for a negative spacing.
        if (pf[kParLineSpacing] != kUndefinedAttr && pf[kParLineSpacing] < 0)
            pf[kParLineSpacingMultiple] = 0;
        return true;
    case kRtfQl: pf[kParAlignment] = 0; return true;
    case kRtfQc: pf[kParAlignment] = 1; return true;
    case kRtfQr: pf[kParAlignment] = 2; return true;
    case kRtfQj: pf[kParAlignment] = 3; return true;
    case kRtfKeepn: pf[kParKeepWithNext] = 1; return true;
    case kRtfKeepnoff: pf[kParKeepWithNext] = 0; return true;
    case kRtfKeep: pf[kParKeepIntact] = 1; return true;
    case kRtfKeepoff: pf[kParKeepIntact] = 0; return true;
    case kRtfPagebb: pf[kParPageBreakBefore] = 1; return true;
    case kRtfPagebboff: pf[kParPageBreakBefore] = 0; return true;
    case kRtfWidctlpar: pf[kParWidowControl] = 1; return true;
    case kRtfNowidctlpar: pf[kParWidowControl] = 0; return true;
    // The slot holds the opposite of the word: "hyphpar" gives 0, hyphenation allowed, and
    // "hyphpar0" gives 1.
    case kRtfHyphpar: pf[kParNoHyphenation] = (n1 & 0x7F) ^ 1; return true;
    case kRtfSb: pf[kParSpaceBefore] = Length(n); return true;
    case kRtfSa: pf[kParSpaceAfter] = Length(n); return true;
    case kRtfSbauto:
    case kRtfSaauto: {
        const int slot = word == kRtfSbauto ? kParSpaceBefore : kParSpaceAfter;
        // A number other than 1 only removes an automatic space. After "sb100", "sbauto0" keeps
        // the 100, but after "sbauto1" it sets 0.
        if (n == 1 || pf[slot] == kAutoParSpace)
            pf[slot] = n == 1 ? kAutoParSpace : 0;
        return true;
    }
    case kRtfContextualspace: pf[kParNoSpaceSameStyle] = 1; return true;
    case kRtfS:
        // In the stylesheet the number is taken as the file gives it. Elsewhere it is translated
        // to the matching style of the document.
        pf[kParStyle] = (s.Flags & kRtfInStylesheet) ? std::clamp(n, 0, 0x7FFF)
                                                     : RtfStyleOfSourceNumber(s, n);
        return true;
    case kRtfOutlinelevel: pf[kParOutlineLevel] = (n < 0 || n > 9) ? kBodyTextLevel : n; return true;
    case kRtfLs:
        // The same word has three uses. In a list override it gives the number being defined, kept
        // both raised to at least 1 and as written; in the stylesheet it is stored untranslated;
        // in text it is looked up, and an unknown list leaves the paragraph unchanged.
        if (s.Flags & kRtfInListOverride) {
            s.OverrideNumber = std::max(1, n);
            s.OverrideNumberWritten = n;
        } else if (s.Flags & kRtfInStylesheet) {
            pf[kParList] = n;
        } else if (const TAutoListHandle list = RtfListOfSource(s, n); list != kNoAutoList) {
            pf[kParList] = list;
        }
        return true;
    case kRtfIlvl: pf[kParListLevel] = std::clamp(n, 0, 8); return true;
    // Tab stops.
    case kRtfTqc: s.PendingTabKind = kTabCenter; return true;
    case kRtfTqr: s.PendingTabKind = kTabRight; return true;
    case kRtfTqdec: s.PendingTabKind = kTabDecimal; return true;
    // Kind 6 is only a marker: the next "tx" sees it and adds no tab stop.
    case kRtfJclisttab: s.PendingTabKind = 6; return true;
    case kRtfTldot: s.PendingTabLeader = kLeaderDots; return true;
    case kRtfTlhyph: s.PendingTabLeader = kLeaderHyphens; return true;
    case kRtfTlul: s.PendingTabLeader = kLeaderUnderline; return true;
    case kRtfTx:
        if (s.PendingTabKind != 6)
            s.Context.ReaderTabs.Add(PackTabStop(PositiveLength(n), static_cast<uint8_t>(s.PendingTabKind),
                                                 static_cast<uint8_t>(s.PendingTabLeader)));
        // Kind and leader hold for one tab stop only. In "tqc tx720 tx1440" the stop at 720 is
        // centered and the one at 1440 has kind 0 again.
        s.PendingTabKind = 0;
        s.PendingTabLeader = 0;
        return true;
    // A bar tab brings its own kind and leader, so what is waiting for the next "tx" is left
    // alone.
    case kRtfTb: s.Context.ReaderTabs.Add(PackTabStop(PositiveLength(n), kTabBar, kLeaderNone)); return true;
    default: return false;
    }
}

// Takes breaks and characters that are written as words. A word is reported as taken even when
// skipped text or a field instruction keeps it from having an effect, so that no later handler is
// tried.
bool HandleBreakWord(int32_t word, int32_t n, TRtfReaderState& s) {
    const bool skip = s.SkipText();
    const bool instruction = (s.Flags & kRtfInFieldInstruction) != 0;
    switch (word) {
    // A table cell ends like a plain paragraph, so the contents of cells become successive
    // paragraphs.
    case kRtfPar:
    case kRtfCell:
        if (!skip && !instruction)
            EndRtfParagraph(s);
        return true;
    case kRtfRow:
        if (!skip && !instruction) {
            EndRtfParagraph(s);
            s.TableRow.reset();
        }
        return true;
    case kRtfSect:
        if (!instruction)
            StartSection(s);
        return true;
    case kRtfPage:
        if (!skip && !instruction && !StoryInsertion(s))
            AppendSpecial(kCodePageBreak, s);
        return true;
    case kRtfColumn:
        if (!skip && !StoryInsertion(s))
            AppendSpecial(kCodeColumnBreak, s);
        return true;
    case kRtfLine: if (!skip) AppendSpecial(kCodeLineBreak, s); return true;
    case kRtfTab: if (!skip) AppendSpecial(kCodeTab, s); return true;
    case kRtfEmdash: if (!skip) AppendSpecial(kCodeEmDash, s); return true;
    case kRtfEndash: if (!skip) AppendSpecial(kCodeEnDash, s); return true;
    case kRtfChftn: AppendSpecial(kCodeNoteMark, s); return true;
    // The bullet and the quotes are sent as their Windows-1252 bytes, 149 and 145 to 148, and take
    // the path of ordinary text.
    case kRtfBullet: if (!skip) AppendTextByte(149, s); return true;
    case kRtfLquote: if (!skip) AppendTextByte(145, s); return true;
    case kRtfRquote: if (!skip) AppendTextByte(146, s); return true;
    case kRtfLdblquote: if (!skip) AppendTextByte(147, s); return true;
    case kRtfRdblquote: if (!skip) AppendTextByte(148, s); return true;
    // Each "trowd" replaces the row before it, so the cell count starts afresh.
    case kRtfTrowd: s.TableRow = std::make_unique<TTableRow>(); return true;
    case kRtfCellx:
        // A cell without a preceding "trowd" is not counted, and the count stops at 63.
        if (s.TableRow)
            s.TableRow->CellCount = std::min(s.TableRow->CellCount + 1, 63);
        return true;
    default:
        (void)n;
        return false;
    }
}

// Takes page, column, numbering and note words. The section list must hold at least one section,
// since its front and back are read before the word is even looked at.
bool HandleSectionWord(int32_t word, int32_t n, TRtfReaderState& s) {
    TSection& section = *s.Sections.back();
    TSection& first = *s.Sections.front();
    TPageParams& page = section.PageParams;
    TSectionFormat& format = section.Format;
    // The kind of break is kept in the section before the newest one. With three sections read,
    // "sbkpage" changes the second; with only one there is no break to describe.
    auto breakKind = [&](int32_t kind) {
        if (s.Sections.size() >= 2)
            s.Sections[s.Sections.size() - 2]->Format.BreakKind = kind;
    };
    auto noteFormat = [](TNoteSettings& notes, int32_t value) { notes.NumberFormat = value; };
    switch (word) {
    case kRtfSectd: ResetSection(s); return true;
    case kRtfSbknone: breakKind(kBreakContinuous); return true;
    case kRtfSbkpage: breakKind(kBreakNextPage); return true;
    case kRtfSbkeven: breakKind(kBreakEvenPage); return true;
    case kRtfSbkodd: breakKind(kBreakOddPage); return true;
    // The document word and the section word do the same thing: both write to the newest section,
    // which is the first one until a section break has been read.
    case kRtfPaperw: case kRtfPgwsxn: page.PageWidth = PositiveLength(n); return true;
    case kRtfPaperh: case kRtfPghsxn: page.PageHeight = PositiveLength(n); return true;
    case kRtfMargl: case kRtfMarglsxn: page.LeftMargin = PositiveLength(n); return true;
    case kRtfMargr: case kRtfMargrsxn: page.RightMargin = PositiveLength(n); return true;
    case kRtfMargt: case kRtfMargtsxn: page.TopMargin = PositiveLength(n); return true;
    case kRtfMargb: case kRtfMargbsxn: page.BottomMargin = PositiveLength(n); return true;
    case kRtfLandscape: case kRtfLndscpsxn: page.Orientation = 1; return true;
    case kRtfHeadery: page.HeaderDistance = PositiveLength(n); return true;
    case kRtfFootery: page.FooterDistance = PositiveLength(n); return true;
    case kRtfTitlepg: page.DifferentFirstPage = 1; return true;
    // Mirrored margins and facing pages are set in the first section, whichever section is being
    // read.
    case kRtfMargmirror: first.PageParams.MirrorMargins = 1; return true;
    case kRtfFacingp: first.PageParams.DifferentOddEven = 1; return true;
    case kRtfCols: format.ColumnCount = std::clamp(n, 1, kMaxColumns); return true;
    case kRtfColsx: format.Spacing = PositiveLength(n); return true;
    // Columns count from 1 and stop at the section's column count: after "cols3", "colno5" selects
    // column 3. "cols" therefore has to come first.
    case kRtfColno: s.ColumnIndex = std::clamp(n, 1, std::clamp(format.ColumnCount, 1, kMaxColumns)); return true;
    case kRtfColw:
    case kRtfColsr:
        // Before any "colno" no column is addressed.
        if (s.ColumnIndex >= 1 && s.ColumnIndex <= kMaxColumns) {
            // Column numbers start at 1 and the array at 0, so "colno2" addresses entry 1.
            TColumnEntry& column = format.Columns[static_cast<size_t>(s.ColumnIndex - 1)];
            (word == kRtfColw ? column.Width : column.SpaceAfter) = PositiveLength(n);
            // One column with its own width or gap is enough to end equal widths for the section.
            format.EqualWidth = 0;
        }
        return true;
    case kRtfLinebetcol: format.LineBetween = 1; return true;
    // The start number doubles as a switch: -1 continues the count from before, and 0 or more
    // starts it anew.
    case kRtfPgncont: section.PageNumberStart = -1; return true;
    case kRtfPgnrestart: section.PageNumberStart = 1; return true;
    case kRtfPgnstarts: section.PageNumberStart = std::clamp(n, 0, 32767); return true;
    case kRtfPgndec: section.PageNumberFormat = 0; return true;
    case kRtfPgnlcltr: section.PageNumberFormat = 1; return true;
    case kRtfPgnucltr: section.PageNumberFormat = 2; return true;
    case kRtfPgnlcrm: section.PageNumberFormat = 3; return true;
    case kRtfPgnucrm: section.PageNumberFormat = 4; return true;
    case kRtfEndnhere: page.SuppressEndnotes = 0; return true;
    case kRtfSectfullsaved: section.FullySaved = 1; return true;
    case kRtfFtnbj: case kRtfSftnbj: section.Footnotes.Position = kNotesBottomOfPage; return true;
    case kRtfFtntj: case kRtfSftntj: section.Footnotes.Position = kNotesBeneathText; return true;
    case kRtfFtnnar: case kRtfSftnnar: noteFormat(section.Footnotes, 0); return true;
    case kRtfFtnnruc: case kRtfSftnnruc: noteFormat(section.Footnotes, 1); return true;
    case kRtfFtnnrlc: case kRtfSftnnrlc: noteFormat(section.Footnotes, 2); return true;
    case kRtfFtnnauc: case kRtfSftnnauc: noteFormat(section.Footnotes, 3); return true;
    case kRtfFtnnalc: case kRtfSftnnalc: noteFormat(section.Footnotes, 4); return true;
    case kRtfFtnnchi: case kRtfSftnnchi: noteFormat(section.Footnotes, 9); return true;
    case kRtfFtnstart: case kRtfSftnstart: section.Footnotes.StartNumber = std::clamp(n, 1, 16383); return true;
    case kRtfFtnrstcont: case kRtfSftnrstcont: section.Footnotes.Restart = 0; return true;
    case kRtfFtnrestart: case kRtfSftnrestart: section.Footnotes.Restart = 1; return true;
    case kRtfFtnrstpg: case kRtfSftnrstpg: section.Footnotes.Restart = 2; return true;
    case kRtfAendnotes: section.Endnotes.Position = kNotesEndOfSection; return true;
    case kRtfAenddoc: section.Endnotes.Position = kNotesEndOfDocument; return true;
    case kRtfAftnnar: case kRtfSaftnnar: noteFormat(section.Endnotes, 0); return true;
    case kRtfAftnnruc: case kRtfSaftnnruc: noteFormat(section.Endnotes, 1); return true;
    case kRtfAftnnrlc: case kRtfSaftnnrlc: noteFormat(section.Endnotes, 2); return true;
    case kRtfAftnnauc: case kRtfSaftnnauc: noteFormat(section.Endnotes, 3); return true;
    case kRtfAftnnalc: case kRtfSaftnnalc: noteFormat(section.Endnotes, 4); return true;
    case kRtfAftnnchi: case kRtfSaftnnchi: noteFormat(section.Endnotes, 9); return true;
    case kRtfAftnstart: case kRtfSaftnstart: section.Endnotes.StartNumber = std::clamp(n, 1, 16383); return true;
    case kRtfAftnrstcont: case kRtfSaftnrstcont: section.Endnotes.Restart = 0; return true;
    case kRtfAftnrestart: case kRtfSaftnrestart: section.Endnotes.Restart = 1; return true;
    default: return false;
    }
}

// Takes what the other handlers leave: document settings, reader flags, and the dates, object data
// and list data that are gathered in the state one word at a time.
bool HandleDocumentWord(int32_t word, int32_t n, int32_t n1, TRtfReaderState& s) {
    TDoc& doc = s.Doc;
    switch (word) {
    // A missing or senseless width falls back to 720 twips, half an inch.
    case kRtfDeftab: doc.DefaultTabWidth = n < 1 ? 720 : PositiveLength(n); return true;
    case kRtfHyphauto: doc.AutoHyphenation = n1 != 0; return true;
    case kRtfHyphcaps: doc.HyphenateCaps = n1 != 0; return true;
    case kRtfHyphconsec: doc.ConsecutiveHyphenLimit = std::clamp(n, 0, 32767); return true;
    case kRtfHyphhotz: doc.HyphenationZone = PositiveLength(n); return true;
    case kRtfViewscale: doc.Zoom = std::clamp(n, kMinZoom, kMaxZoom); return true;
    case kRtfViewzk: {
        static constexpr uint8_t kKinds[] = {kZoomPercent, kZoomWholePage, kZoomPageWidth, kZoomTextWidth};
        // The number is used as an index, so it is checked first. "viewzk2" picks the page width,
        // and a number outside 0 to 3 leaves the kind as it is.
        if (n >= 0 && n <= 3)
            doc.ZoomKind = kKinds[n];
        return true;
    }
    case kRtfWidowctrl:
        // The context value serves every later "pard". The first paragraph exists already, so it
        // is changed directly.
        s.Context.DefaultWidowControl = 1;
        doc.Par(0).Format[kParWidowControl] = 1;
        return true;
    case kRtfDeflangcoding: doc.ChosenLanguage = std::clamp(n, 0, 0xFFFF); return true;
    case kRtfClipstore:
        // The word is always taken, but it has an effect only when the context accepts private
        // words.
        if (s.Context.TrustPrivateWords)
            doc.SetFlag(kFlagIsClipStore, true);
        return true;
    case kRtfMac: s.Flags |= kRtfMacText; return true;
    case kRtfFtnalt: s.Flags |= kRtfEndnoteNote; return true;
    case kRtfDeleted: s.Flags |= kRtfSkipText; return true;
    // A negative count is stored as 0, so nothing is skipped after a "u" character.
    case kRtfUc: s.UnicodeSkip = std::max(0, n); return true;
    case kRtfDskparnr: s.Context.CaretPar = n; return true;
    case kRtfDskcharnr: s.Context.CaretOffset = n; return true;
    case kRtfYr: s.Date.Year = n; return true;
    case kRtfMo: s.Date.Month = n; return true;
    case kRtfDy: s.Date.Day = n; return true;
    case kRtfHr: s.Date.Hour = n; return true;
    case kRtfMin: s.Date.Minute = n; return true;
    case kRtfSec: s.Date.Second = n; return true;
    case kRtfObjemb: s.ObjectKind = 1; return true;
    case kRtfObjlink: s.ObjectKind = 2; return true;
    case kRtfObjautlink: s.ObjectKind = 3; return true;
    case kRtfObjhtml: s.ObjectKind = 4; return true;
    case kRtfObjocx: s.ObjectKind = 5; return true;
    case kRtfObjw: s.ObjectWidth = PositiveLength(n); return true;
    case kRtfObjh: s.ObjectHeight = PositiveLength(n); return true;
    case kRtfListid: s.ListId = n; return true;
    case kRtfListsimple: s.ListSimple = n1; return true;
    case kRtfListhybrid: s.ListHybrid = true; return true;
    case kRtfLevelstartat: s.LevelStartAt = n; return true;
    case kRtfListoverridestartat: s.Flags |= kRtfOverrideStartAt; return true;
    default: return false;
    }
}

// Wide spaces written as their own words by other programs. They stay out of
// the shared vocabulary, whose numbers the writer depends on, but dropping
// them would lose the characters.
bool HandleWideSpaceWord(const TRtfToken& token, TRtfReaderState& s) {
    // The name is a stretch of the input without an end mark, so the view needs its length and may
    // not outlive the token's buffer.
    const std::string_view name(reinterpret_cast<const char*>(token.Start), static_cast<size_t>(token.NameLength));
    uint8_t code;
    if (name == "enspace")
        code = kCodeEnSpace;
    else if (name == "emspace")
        code = kCodeEmSpace;
    else if (name == "qmspace")
        code = kCodeQuarterEmSpace;
    else
        return false;
    // In skipped text the word still counts as recognized, but no character is written.
    if (!s.SkipText())
        AppendSpecial(code, s);
    return true;
}

} // namespace

void ApplyRtfControlWord(const TRtfToken& token, int32_t word, TCharFormat& charFormat, TParFormat& parFormat,
                         TRtfReaderState& state) {
    // A negative number means the word is not in the shared vocabulary. Its name is then the only
    // thing to go by, so the start pointer must be set.
    if (word < 0 && token.Start) {
        HandleWideSpaceWord(token, state);
        return;
    }
    if (word < 0 || word >= kRtfWordCount)
        return;
    // Both readings are prepared because the words differ: on and off words need 1 when no number
    // is given, the rest use n.
    const int32_t n = ControlWordValue(token);
    const int32_t n1 = ControlWordValueOrOne(token);
    if (HandleCharacterWord(word, n, n1, token, charFormat, state))
        return;
    if (HandleParagraphWord(word, n, n1, parFormat, state))
        return;
    if (HandleBreakWord(word, n, state))
        return;
    if (HandleSectionWord(word, n, state))
        return;
    // The last result is not needed: a word no handler takes simply changes nothing.
    HandleDocumentWord(word, n, n1, state);
}
