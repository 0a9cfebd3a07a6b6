// The body of a WordprocessingML part: paragraphs, runs, text, breaks and symbols.

#include "formats/docx/DocxReadState.h"

#include "document/Fields.h"
#include "document/ParStream.h"
#include "document/TabManager.h"
#include "editing/Bookmarks.h"
#include "files/ReaderServices.h"
#include "files/RtfReader.h"
#include "formats/docx/DocxVocabulary.h"
#include "foundation/drawing/FontManager.h"
#include "foundation/pictures/Metafile.h"
#include "foundation/text/CharTables.h"
#include "foundation/text/CodePages.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The code page of printable ASCII when one code page holds all of it, else
// kNoCodePage; text of nothing else needs no splitting into runs.
uint32_t PrintableAsciiCodePage() {
    // Worked out on the first call and kept. The loop runs from space to 0x7E, and one character
    // whose code page differs from that of the space makes the result kNoCodePage, which turns off
    // the shortcut in ReadText.
    static const uint32_t codePage = [] {
        const uint32_t first = CodePageForChar(u' ', kNoCodePage);
        for (char16_t c = u' '; c < 0x7F; ++c)
            if (CodePageForChar(c, kNoCodePage) != first)
                return kNoCodePage;
        return first;
    }();
    return codePage;
}

// The values of the run properties that a package leaves out; font, size
// and language come from the package's own defaults.
const TCharFormat& RunPropertyDefaults() {
    // The four slots made undefined here stay undefined in a base format that neither the style
    // nor the package's defaults set. EmitRunFormat then finds no value for them and writes no
    // item.
    static const TCharFormat defaults = [] {
        TCharFormat f = WriterCharDefaults();
        f[kCharFont] = kUndefinedAttr;
        f[kCharSize] = kUndefinedAttr;
        f[kCharLanguage] = kUndefinedAttr;
        f[kCharStyle] = kUndefinedAttr;
        return f;
    }();
    return defaults;
}

} // namespace

void TDocxReader::NewParagraph() {
    NewParagraphIn(*m_pars);
}

TPar* TDocxReader::PreviousParagraph() {
    // Null both for the first paragraph and when the current one is not in m_pars.
    for (size_t i = m_pars->size(); i-- > 0;)
        if ((*m_pars)[i].get() == m_c.CurrentPar)
            return i > 0 ? (*m_pars)[i - 1].get() : nullptr;
    return nullptr;
}

// With no paragraph before the current one, PreviousParagraph gives null, so the call is the same
// as with `here` set.
void TDocxReader::AppendMarkEnd(TObjectHandle mark, bool here) {
    AppendMarkEndIn(here ? nullptr : PreviousParagraph(), mark);
}

// Looks at every open field and not only the innermost, so a link nested inside a table of
// contents counts too. An entry may have no Field yet, hence the null test.
bool TDocxReader::InsideTocField() const {
    for (const TOpenComplexField& f : m_fieldStack)
        if (f.Field && f.Field->Type == kFieldTypeTOC)
            return true;
    return false;
}

// Writes the items that bring the text from the format last written to m_runFormat. Each slot
// takes the run's own value, else the character style's, else m_baseChar's. With bold 0 in the
// base, a run with bold 1 writes one item, a second such run writes none, and a plain run after
// them writes bold 0.
void TDocxReader::EmitRunFormat() {
    const TStyle* style = nullptr;
    if (m_charStyles && m_runFormat[kCharStyle] != kUndefinedAttr && m_charStyles->ValidIndex(m_runFormat[kCharStyle]))
        style = &(*m_charStyles)[m_runFormat[kCharStyle]];
    for (int slot = kCharSlotCount - 1; slot >= 0; --slot) {
        int32_t value = m_runFormat[slot];
        if (value == kUndefinedAttr && style && slot != kCharStyle) {
            const int32_t own = style->CharFormat[slot];
            // In these two ranges a style's value counts only as on or off, so anything but 0
            // becomes 1. Other slots take the style's value unchanged.
            const bool toggle = (slot >= kCharBold && slot <= kCharDoubleStrikeout) || (slot >= kCharSmallCaps && slot <= kCharEngrave);
            // Inside a table of contents the link style's underline and colour are passed over and
            // the base values apply. Underline or colour set on the run itself still wins, since
            // the style is asked only for undefined slots.
            const bool link = (slot == kCharUnderline || slot == kCharColor) && style->DisplayName == "Hyperlink" && InsideTocField();
            if (own != kUndefinedAttr && !link)
                value = toggle ? (own != 0 ? 1 : 0) : own;
        }
        if (value == kUndefinedAttr)
            value = m_baseChar[slot];
        // A run without a character style after one with a style has none:
        // left unwritten, the style would run on to the paragraph's end.
        if (value == kUndefinedAttr && slot == kCharStyle && m_lastWritten[slot] != kUndefinedAttr)
            value = -1;
        if (value == kUndefinedAttr || value == m_lastWritten[slot])
            continue;
        // m_lastWritten must follow each item written, or later runs would skip a needed change.
        // Once -1 has been noted for the style slot, further runs without a style write nothing.
        m_lastWritten[slot] = value;
        AppendItem(static_cast<uint8_t>(slot), static_cast<uint32_t>(value));
    }
}

void TDocxReader::ReadBlock(const TXML& e) {
    for (size_t i = 0; i < e.Count(); ++i)
        ReadElement(e.Child(i));
}

void TDocxReader::ReadElement(const TXML& e) {
    // The tree is no deeper than its own limit; this guards the walk as well.
    if (m_elementDepth >= kXMLMaxDepth)
        return;
    ++m_elementDepth;
    // Lowers the depth on every return below, and also when a reader throws.
    struct TLeave {
        size_t& Depth;
        ~TLeave() { --Depth; }
    } leave{m_elementDepth};
    switch (DocxElementIndex(e.Name())) {
    case kDxP: ReadParagraph(e); return;
    case kDxR: ReadRun(e); return;
    case kDxHyperlink: ReadHyperlink(e); return;
    case kDxFldSimple: ReadSimpleField(e); return;
    case kDxBookmarkStart: ReadBookmarkStart(e); return;
    case kDxBookmarkEnd: ReadBookmarkEnd(e); return;
    case kDxSectPr:
        if (InMainPart() && !Restricted())
            ReadSectionProps(e);
        return;
    // Elements mapped to kDxNone are looked through and their children read in place. Those with
    // an index but no case here are skipped with all they hold.
    case kDxNone: ReadBlock(e); return;
    default: return;
    }
}

void TDocxReader::ReadParagraph(const TXML& p) {
    if (m_inParagraph)
        return;
    // The formats below are held once for the reader, not per paragraph, so a paragraph met inside
    // an open one is skipped whole.
    m_inParagraph = true;
    TPar& par = Current();
    const TXML& pPr = p.FindChild("w:pPr");
    // The layers are merged from nearest to farthest: the paragraph's own properties, its list
    // level, the style, the style's list level, the package's defaults and the built-in ones.
    // ListLevel looks at the format it is given, so the properties must be read before it.
    ResetParFormat(par.Format);
    ReadParProps(par.Format, pPr);
    if (const TListLevel* level = ListLevel(par.Format))
        MergeParFormat(par.Format, level->LevelParFormat);
    int32_t styleIndex = par.Format[kParStyle];
    // A missing or invalid style falls back to style 0; if that does not exist either, only the
    // defaults apply.
    if (styleIndex == kUndefinedAttr || styleIndex < 0 || !m_doc.Styles->ValidIndex(styleIndex))
        styleIndex = 0;
    const TStyle* style = m_doc.Styles->ValidIndex(styleIndex) ? &(*m_doc.Styles)[styleIndex] : nullptr;
    if (style) {
        MergeParFormat(par.Format, style->ParFormatAsRead);
        if (const TListLevel* level = ListLevel(style->ParFormatAsRead))
            MergeParFormat(par.Format, level->LevelParFormat);
    }
    MergeParFormat(par.Format, m_defaultPar);
    // Comes after the last merge from the package, so that clear tabs of a nearer layer are still
    // there while the farther layers are merged.
    RemoveClearTabs(par.Format);
    FillUndefinedParAttrs(par.Format, DefaultParFormat());
    if (par.Format[kParList] == kUndefinedAttr)
        par.Format[kParList] = kNoAutoList;

    ResetCharFormat(m_baseChar);
    if (style)
        m_baseChar = style->CharFormatAsRead;
    FillUndefinedCharAttrs(m_baseChar, m_defaultChar);
    // A property that no run, style or default sets has its off value: a
    // run without "u" is not underlined, whatever the run before it was.
    FillUndefinedCharAttrs(m_baseChar, RunPropertyDefaults());
    // With nothing noted as written, the next call writes every defined slot, so a paragraph never
    // relies on the items of the one before.
    ResetCharFormat(m_lastWritten);
    m_runFormat = m_baseChar;
    EmitRunFormat();

    for (size_t i = 0; i < p.Count(); ++i)
        ReadElement(p.Child(i));

    // The paragraph mark has its own run properties, written before the end code. Without any, all
    // slots fall back to the base: after a bold last run, bold 0 comes before the mark.
    ResetCharFormat(m_runFormat);
    const TXML& markProps = pPr.FindChild("w:rPr");
    if (markProps.Count() > 0)
        ReadRunProps(m_runFormat, markProps);
    EmitRunFormat();

    const TXML& sectPr = pPr.FindChild("w:sectPr");
    // FindChild returns one shared empty element when there is no match, so comparing addresses
    // tells a missing sectPr from one that is present but empty.
    if (&sectPr != &EmptyXMLElement() && InMainPart() && !Restricted()) {
        // The break character takes the place of the paragraph end and carries the handle of the
        // section that ends here. Its properties are therefore read before the next section is
        // added and becomes the last in m_sections.
        ReadSectionProps(sectPr);
        TSection& last = *m_sections.back();
        AppendChar(kItemSectionBreak, static_cast<uint32_t>(m_doc.SectionHandle(&last)), kCodeSectionBreak);
        ChargeDocumentMemory(m_c, static_cast<int64_t>(sizeof(TSection)) + 48);
        TSection& next = m_doc.AddSection();
        next.ResetFormat();
        m_doc.MakeFinalSection(next);
        m_sections.push_back(&next);
    } else {
        AppendSpecial(kCodeParEnd);
    }
    // ReadParagraph starts by filling Current(), so the next paragraph has to exist before this
    // one is left.
    NewParagraph();
    m_inParagraph = false;
}

// ReadText and ReadSymbol call this last, so the note's range ends after the first text or symbol
// that follows it. An empty text returns earlier and leaves the range open.
void TDocxReader::ClosePendingNote() {
    if (m_pendingNote == kNoObject)
        return;
    AppendItem(kItemRangeEnd, m_pendingNote);
    ForgetOpenMark(m_pendingNote);
    m_pendingNote = kNoObject;
}

void TDocxReader::ReadRun(const TXML& r) {
    m_runFormat = m_baseChar;
    // Properties that come first are emitted at once: the base format's
    // items would only be overwritten.
    if (r.Count() == 0 || DocxElementIndex(r.Child(0).Name()) != kDxRPr)
        EmitRunFormat();
    for (size_t i = 0; i < r.Count(); ++i) {
        const TXML& e = r.Child(i);
        switch (DocxElementIndex(e.Name())) {
        case kDxRPr:
            // Cleared rather than left at the base: base values in m_runFormat would count as the
            // run's own and hide those of its character style.
            ResetCharFormat(m_runFormat);
            ReadRunProps(m_runFormat, e);
            EmitRunFormat();
            break;
        case kDxT: ReadText(e.Text()); break;
        case kDxTab:
        case kDxPtab: AppendSpecial(kCodeTab); break;
        case kDxBr: ReadBreak(e); break;
        case kDxNoBreakHyphen: AppendSpecial(kCodeNonBreakingHyphen); break;
        case kDxSoftHyphen: AppendSpecial(kCodeOptionalHyphen); break;
        case kDxFootnoteRef:
        case kDxEndnoteRef: AppendSpecial(kCodeNoteMark); break;
        case kDxFootnoteReference: ReadNoteReference(e, 1); break;
        case kDxEndnoteReference: ReadNoteReference(e, 2); break;
        case kDxFldChar: ReadFieldChar(e); break;
        case kDxInstrText: {
            // A nested field's code stays in the code of the field around it.
            const size_t open = std::min(m_depth, m_inInstruction.size());
            // Finds the outermost open field still in its code. With flags 0, 1, 1 at depth 3 the
            // text goes to m_instructions[1]; with no flag set it is dropped.
            const auto outer = std::find(m_inInstruction.begin(), m_inInstruction.begin() + open, 1);
            if (outer != m_inInstruction.begin() + open)
                m_instructions[static_cast<size_t>(outer - m_inInstruction.begin())] += Narrow(e.Text());
            break;
        }
        case kDxPgNum:
            if (TField* field = CreateFieldFromCode("PAGE", kFieldTypePage, m_c)) {
                // Taken before the text is added, while the new field is still the last one. The
                // "1" stands inside the field's range as its result.
                const TObjectHandle handle = m_doc.Fields.End() - 1;
                ReadText(u"1");
                AppendItem(kItemRangeEnd, handle);
                ForgetOpenMark(handle);
                (void)field;
            }
            break;
        case kDxSym: ReadSymbol(e); break;
        case kDxDrawing: ReadDrawing(e); break;
        case kDxPict:
        case kDxObject: AppendPicture(ReadVmlPicture(e)); break;
        default: break;
        }
    }
}

void TDocxReader::ReadBreak(const TXML& br) {
    std::string type;
    if (!br.FindWAttribute("type", type)) {
        AppendSpecial(kCodeLineBreak);
        return;
    }
    const TDocxValue v = DocxValueIndex(type);
    // Outside the main part, or when restricted, column and page breaks are dropped and not turned
    // into line breaks.
    const bool pageBreaks = InMainPart() && !Restricted();
    if (v == kDvTextWrapping || v == kDvNone)
        AppendSpecial(kCodeLineBreak);
    else if (v == kDvColumn && pageBreaks)
        AppendSpecial(kCodeColumnBreak);
    else if (v == kDvPage && pageBreaks)
        AppendSpecial(kCodePageBreak);
}

void TDocxReader::ReadText(std::u16string_view text) {
    if (text.empty())
        return;
    ChargeDocumentMemory(m_c, static_cast<int64_t>(text.size()) * 2);
    std::string& bytes = m_textBytes;
    std::vector<size_t>& ends = m_runEnds;
    std::vector<uint32_t>& codePages = m_runCodePages;
    const uint32_t ascii = PrintableAsciiCodePage();
    if (ascii != kNoCodePage &&
        std::all_of(text.begin(), text.end(), [](char16_t c) { return c >= 0x20 && c < 0x7F; })) {
        // One run covers the whole text: "Hello" gives ends {5} and the single code page. Each
        // character is below 0x7F, so narrowing loses nothing.
        bytes.assign(text.begin(), text.end());
        ends.assign(1, text.size());
        codePages.assign(1, ascii);
    } else {
        bytes.assign(text.size(), '\0');
        WideToAnsiRuns(text.data(), bytes.data(), text.size(), ends, codePages);
    }
    size_t from = 0;
    for (size_t run = 0; run < ends.size(); ++run) {
        // Ends are exclusive and count characters, and `bytes` has one byte for each, so the same
        // bounds cut both. Ends {3, 5} give characters 0 to 2 and 3 to 4.
        const size_t to = std::min(ends[run], text.size());
        const uint32_t codePage = run < codePages.size() ? codePages[run] : kNoCodePage;
        const std::u16string_view part = text.substr(from, to - from);
        if (codePage == kNoCodePage) {
            AppendWideRun(part, TControlChars::Kept);
            from = to;
            continue;
        }
        // The font already in the code page's character set stays.
        const int32_t font = m_runFormat[kCharFont] != kUndefinedAttr ? m_runFormat[kCharFont] : m_baseChar[kCharFont];
        // A negative entry leaves the font alone. A new one stays in m_runFormat for the rest of
        // the run, until the next run sets the format again.
        if (const int32_t entry = FontInCodePage(font, codePage); entry >= 0 && entry != m_runFormat[kCharFont]) {
            m_runFormat[kCharFont] = entry;
            EmitRunFormat();
        }
        AppendCodePageRun(part, std::string_view(bytes).substr(from, to - from), TSoftHyphen::Byte);
        from = to;
    }
    ClosePendingNote();
}

void TDocxReader::ReadSymbol(const TXML& sym) {
    std::string face, code;
    if (!sym.FindWAttribute("font", face) || !FontManagerExists())
        return;
    const int32_t font = FontManager().FontIndex(face, kDefaultCharset, TFontManager::TShortening::No);
    // The font in force is remembered so that the symbol's font covers this one character only;
    // m_runFormat is not touched.
    const int32_t back = m_lastWritten[kCharFont];
    AppendItem(kCharFont, static_cast<uint32_t>(font));
    m_lastWritten[kCharFont] = font;
    char* end = nullptr;
    if (sym.FindWAttribute("char", code) && !code.empty()) {
        // The code is hexadecimal and must be used up to its end: "F0B7" gives 61623, while "F0G"
        // stops at the G and adds no character. Zero and values above 0xFFFF add none either.
        const unsigned long c = std::strtoul(code.c_str(), &end, 16);
        if (end && *end == 0 && c > 0 && c <= 0xFFFF)
            AppendChar(kItemWideChar, static_cast<uint32_t>(c), kCodeWideChar);
    }
    if (back != kUndefinedAttr) {
        AppendItem(kCharFont, static_cast<uint32_t>(back));
        m_lastWritten[kCharFont] = back;
    }
    ClosePendingNote();
}
