/*
 * Writes the text of all stories into the WordDocument stream and, on the way, gathers the
 * character and paragraph runs that WriteWordText finally turns into pages and bin tables. Text is
 * appended at s.FcMac, and CloseWordCharRun turns what came since the last close into a run that
 * holds the difference between s.LastFormat and s.GroupChar. A pending run therefore has to be
 * closed before either of these changes. Paragraph properties are likewise written as differences
 * from the cached style formats. Whether a character takes one byte or two is settled once, before
 * the first is written. WriteWordClx needs the final character count and so comes after the text.
 */
#include "formats/msword/WordWriteState.h"

#include "document/AutoLists.h"
#include "document/DocObjects.h"
#include "document/Document.h"
#include "document/Fields.h"
#include "document/PaperSizes.h"
#include "document/ParStream.h"
#include "document/Sections.h"
#include "document/Styles.h"
#include "document/TabManager.h"
#include "files/OutputWriter.h"
#include "foundation/drawing/FontManager.h"
#include "foundation/text/CodePages.h"

#include <algorithm>

namespace {

bool Defined(int32_t value) { return value != kUndefinedAttr; }

// Character and paragraph sprm codes.
enum : uint16_t {
    kSprmCFSpec = 0x0855,
    kSprmCIstd = 0x4A30,
    kSprmPChgTabsPapx = 0xC60D,
    kSprmPHugePapx = 0x6646,
};

// A PAPX this long or longer lives in "Data".
constexpr size_t kHugePapxSize = 481;
// The most bytes a sprm's length byte can state.
constexpr size_t kMaxTabOperand = 255;

// Font 0 stands in for a missing font manager, an index out of range and a font that has no number
// in the file.
int32_t WrittenFontIndex(int32_t font) {
    if (!FontManagerExists() || font < 0 || font >= static_cast<int32_t>(FontManager().Registry().size()))
        return 0;
    const int32_t number = FontManager().Entry(font).FileFontNumber;
    return number == kNoFileFontNumber ? 0 : number;
}

// Gives no stops for an undefined table, an unknown one, or the -1 that ParagraphPapx puts in the
// slot.
std::vector<uint32_t> TabStops(int32_t table) {
    if (!Defined(table) || table < 0 || !TabManager())
        return {};
    const TTabTable* t = TabManager()->Table(table);
    return t ? t->Stops() : std::vector<uint32_t>{};
}

bool HasPosition(const std::vector<uint32_t>& stops, int32_t position) {
    return std::any_of(stops.begin(), stops.end(), [&](uint32_t w) { return TabStopPosition(w) == position; });
}

// Deletions, then additions with one descriptor byte each; cut so that the
// length byte can state the operand.
void PutTabOperand(TWordSprms& g, std::vector<int32_t> deleted, std::vector<uint32_t> added) {
    // Additions take precedence over deletions. With 50 added stops, room is (255 - 2 - 150) / 2 =
    // 51 deletions, for a length of 254; with none added it is 126.
    if (added.size() > 50)
        added.resize(50);
    const size_t room = (kMaxTabOperand - 2 - 3 * added.size()) / 2;
    if (deleted.size() > room)
        deleted.resize(room);
    g.push_back(static_cast<uint8_t>(2 + 2 * deleted.size() + 3 * added.size()));
    g.push_back(static_cast<uint8_t>(deleted.size()));
    // A deletion is a bare position, while an added stop also has a descriptor, and these follow
    // as a block after all the added positions.
    for (const int32_t position : deleted)
        AppendWord16(g, static_cast<uint32_t>(position));
    g.push_back(static_cast<uint8_t>(added.size()));
    for (const uint32_t w : added)
        AppendWord16(g, static_cast<uint32_t>(TabStopPosition(w)));
    for (const uint32_t w : added) {
        const TTabStop stop = UnpackTabStop(w);
        g.push_back(static_cast<uint8_t>((stop.Type & 7) | ((stop.Leader & 7) << 3)));
    }
}

uint32_t CharSize(const WordWriteState& s) { return s.Wide ? 2 : 1; }

// Records one paragraph run. A list of properties too long for a page moves to the Data stream,
// and the run keeps its istd and a sprm with the offset: 2 + 2 + 4 = 8 bytes. The grpprl is taken
// by value because it is cut here.
void AddPapxRun(uint32_t startFc, uint32_t endFc, TWordSprms grpprl, WordWriteState& s) {
    if (grpprl.size() >= kHugePapxSize) {
        // The first two bytes are the istd, which has to stay in the run.
        const TWordSprms sprms(grpprl.begin() + 2, grpprl.end());
        uint32_t offset = 0;
        // Paragraphs with equal properties share one stored copy, even if their styles differ,
        // since the istd is not part of the comparison.
        const auto it = std::find_if(s.HugePapx.begin(), s.HugePapx.end(),
                                     [&](const auto& stored) { return stored.first == sprms; });
        if (it != s.HugePapx.end()) {
            offset = it->second;
        } else {
            s.Data.Created = true;
            offset = s.Data.Size();
            s.Data.Seek(offset);
            // The offset in the run points at this length word, not at the first sprm.
            s.Data.WriteU16(static_cast<uint32_t>(sprms.size()));
            s.Data.Write(sprms);
            s.HugePapx.emplace_back(sprms, offset);
        }
        grpprl.resize(2);
        PutSprm32(grpprl, kSprmPHugePapx, offset);
    }
    s.Papx.push_back({startFc, endFc, std::move(grpprl)});
}

// The paragraph's PAPX: its style's istd and what differs from the style.
TWordSprms ParagraphPapx(int32_t parIndex, WordWriteState& s) {
    TDoc& doc = s.Doc;
    const TPar& par = doc.Par(parIndex);
    const TParFormat& own = par.Format;
    // The same fallback to style 0 as in the callers, so that paragraph and character properties
    // are measured against the same style.
    int32_t style = own[kParStyle];
    if (!Defined(style) || !doc.Styles || !doc.Styles->ValidIndex(style))
        style = 0;
    TParFormat f = own;
    std::vector<uint32_t> tabs = TabStops(own[kParTabTable]);
    bool tabsChanged = false;
    const bool inList = Defined(own[kParList]) && own[kParList] != kNoAutoList;
    // A hanging list paragraph needs a stop at its text, or Word puts the
    // text at the next default stop.
    if (inList && Defined(own[kParFirstIndent]) && own[kParFirstIndent] < 0 && Defined(own[kParLeftIndent]) &&
        own[kParLeftIndent] > 0 && !HasPosition(tabs, own[kParLeftIndent])) {
        // Goes into the local copy of the stops; the document's tab table stays as it is. With a
        // left indent of 720, a first indent of -360 and no stop at 720, one is added there.
        tabs.push_back(PackTabStop(own[kParLeftIndent], 6, 0));
        std::stable_sort(tabs.begin(), tabs.end(),
                         [](uint32_t a, uint32_t b) { return TabStopPosition(a) < TabStopPosition(b); });
        tabsChanged = true;
    }
    // From here on f holds only what differs from the style; the steps below put back values that
    // must be written all the same.
    ClearEqualParAttrs(f, WordStylePars(s, style));
    if (inList) {
        // A level's format lies over the style's, so whatever the level sets must be stated by the
        // paragraph, even if it equals the style. If style and paragraph have an indent of 0 and
        // the level has 720, leaving the 0 out would show the paragraph at 720.
        if (const TAutoList* list = doc.Lists.Get(own[kParList])) {
            const int32_t level = Defined(own[kParListLevel]) ? std::clamp(own[kParListLevel], 0, 8) : 0;
            const TParFormat& levelFormat = list->Levels[static_cast<size_t>(level)].LevelParFormat;
            for (int slot = 0; slot < kParSlotCount; ++slot)
                if (Defined(levelFormat[slot]))
                    f[slot] = own[slot];
        }
    }
    // The list and its level go together: readers take a level without its
    // list as no list at all.
    if (inList && (Defined(f[kParList]) || Defined(f[kParListLevel]))) {
        f[kParList] = own[kParList];
        f[kParListLevel] = own[kParListLevel];
    }
    // Spacing and its kind are one operand.
    if (Defined(f[kParLineSpacing]) || Defined(f[kParLineSpacingMultiple])) {
        f[kParLineSpacing] = own[kParLineSpacing];
        f[kParLineSpacingMultiple] = own[kParLineSpacingMultiple];
    }
    // Any defined value makes WriteWordParSprms write the tabs; the stops themselves then come
    // from the pointer passed below, not from table -1.
    if (tabsChanged && !Defined(f[kParTabTable]))
        f[kParTabTable] = -1;
    // Always set, so the result starts with the two istd bytes that AddPapxRun relies on.
    f[kParStyle] = style;
    TWordSprms grpprl;
    WriteWordParSprms(f, grpprl, false, style, s, tabsChanged ? &tabs : nullptr);
    return grpprl;
}

// --- Text ----------------------------------------------------------------------

struct TPiece {
    TStreamElement E;
    int32_t Char = 0;
};

std::vector<TPiece> Pieces(const TPar& par) {
    std::vector<TPiece> pieces;
    TStreamWalker walker(par.Stream);
    TStreamElement e;
    int32_t offset = 0;
    while (walker.Next(e)) {
        pieces.push_back({e, offset});
        // Attributes and marks take no character position and share the offset of what follows:
        // "ab", a bold item and "c" stand at 0, 2 and 2.
        if (!e.IsItem)
            offset += e.Length;
        else if (IsCharacterKind(e.Kind))
            ++offset;
    }
    return pieces;
}

void SetFormatSlot(uint8_t kind, uint32_t value, WordWriteState& s) {
    // The text so far still belongs to the old value, so its run ends before the slot changes.
    CloseWordCharRun(s);
    s.LastFormat[kind] = static_cast<int32_t>(value);
    // Later bytes are decoded with the code page of their font.
    if (kind == kCharFont)
        s.CodePage = FontCodePage(static_cast<int32_t>(value));
}

// Marks the paragraph end: returns the fc after it.
uint32_t WriteParagraphEnd(char16_t c, WordWriteState& s) {
    AppendWordChar(c, s);
    return s.FcMac;
}

void WriteSpecial(uint32_t code, uint32_t& markEnd, WordWriteState& s) {
    switch (code) {
    case kCodeParEnd:
    // Table cells and rows end paragraphs too; without a mark their text
    // would run into the next paragraph.
    case kCodeCellEnd:
    case kCodeRowEnd: markEnd = WriteParagraphEnd(13, s); break;
    case kCodeColumnBreak: AppendWordChar(14, s); break;
    case kCodeLineBreak: AppendWordChar(11, s); break;
    case kCodePageBreak: AppendWordChar(12, s); break;
    case kCodeTab: AppendWordChar(9, s); break;
    case kCodeNoBreakSpace: AppendWordChar(160, s); break;
    case kCodeNonBreakingHyphen: AppendWordChar(30, s); break;
    // In 8-bit text the dashes have codes of their own, 151 and 150.
    case kCodeEmDash: AppendWordChar(s.Wide ? u'\u2014' : 151, s); break;
    case kCodeEnDash: AppendWordChar(s.Wide ? u'\u2013' : 150, s); break;
    case kCodeOptionalHyphen: AppendWordChar(31, s); break;
    // The wide spaces have no 8-bit code. NeedsWordUnicodeText asks for wide text as soon as the
    // document contains one, so the plain space is a mere fallback.
    case kCodeEnSpace: AppendWordChar(s.Wide ? u'\u2002' : 32, s); break;
    case kCodeEmSpace: AppendWordChar(s.Wide ? u'\u2003' : 32, s); break;
    case kCodeQuarterEmSpace: AppendWordChar(s.Wide ? u'\u2005' : 32, s); break;
    case kCodeNoteMark: WriteWordSpecialChar(2, s); break;
    default: break;
    }
}

// The format the characters after a mark start take: the current one with
// the attribute items that follow the mark.
TCharFormat FormatAfter(const std::vector<TPiece>& pieces, size_t i, const TCharFormat& current) {
    TCharFormat f = current;
    for (size_t k = i + 1; k < pieces.size(); ++k) {
        const TStreamElement& e = pieces[k].E;
        // Only the unbroken row of attributes counts; text or another mark ends it.
        if (!e.IsItem || !IsAttributeKind(e.Kind))
            break;
        f[e.Kind] = static_cast<int32_t>(e.Value);
    }
    return f;
}

// Writes the characters from `first` up to but not including `end`, makes sure a paragraph mark
// follows, and records the paragraph run. openBase is the number of marks that were open when the
// range began; EndOpenWordMarks gets it at the range's last paragraph.
void WriteParagraph(int32_t parIndex, int32_t first, int32_t end, bool lastOfRange, size_t openBase,
                    WordWriteState& s) {
    TDoc& doc = s.Doc;
    TPar& par = doc.Par(parIndex);
    // Must come before Pieces and Data(), because the pieces keep offsets into the stream.
    par.Normalize();
    const std::vector<TPiece> pieces = Pieces(par);
    const int32_t charCount = par.CharCount();

    // Replays the attributes that stand before `first`, the last of each kind winning. Those
    // exactly at `first` are left to the main loop.
    TCharFormat start = doc.DefaultCharFormat;
    for (const TPiece& piece : pieces)
        if (piece.Char < first && piece.E.IsItem && IsAttributeKind(piece.E.Kind))
            start[piece.E.Kind] = static_cast<int32_t>(piece.E.Value);
    // With an equal format the run goes on across the paragraph border, which saves a run.
    if (!CharAttrsEqual(start, s.LastFormat) && s.FcMac > s.RunStartFc)
        CloseWordCharRun(s);
    s.LastFormat = start;
    s.CodePage = FontCodePage(start[kCharFont]);

    const bool special = parIndex == s.SpecialPar && !s.SpecialsWritten;
    auto writeSpecialsAt = [&](int32_t offset) {
        if (special && !s.SpecialsWritten && offset >= s.SpecialOffset)
            WriteWordSpecialBookmarks(s);
    };

    // Zero means that no paragraph end was written yet; no real fc is zero, since the text starts
    // behind the FIB.
    uint32_t markEnd = 0;
    const uint8_t* data = par.Stream.Data();
    for (size_t i = 0; i < pieces.size(); ++i) {
        const TPiece& piece = pieces[i];
        const TStreamElement& e = piece.E;
        // A mark that ends exactly at the range's end still belongs to it. The first other piece
        // found there stops the loop.
        const bool trailingEnd = e.IsItem && e.Kind == kItemRangeEnd && piece.Char == end;
        if (piece.Char >= end && !trailingEnd)
            break;
        if (!e.IsItem) {
            // Clips the text to the range: a piece at 10 with 8 characters and a range from 12 to
            // 15 give from = 2 and to = 5.
            int32_t from = std::max(first - piece.Char, 0);
            const int32_t to = std::min(e.Length, end - piece.Char);
            while (from < to) {
                int32_t stop = to;
                // Splits the text at the bookmarks' offset. With the offset 3 characters into a
                // run of 8, the first pass writes 0 to 3, the second finds at <= from, writes the
                // bookmarks and goes on with 3 to 8.
                if (special && !s.SpecialsWritten) {
                    const int32_t at = s.SpecialOffset - piece.Char;
                    if (at <= from)
                        WriteWordSpecialBookmarks(s);
                    else if (at < to)
                        stop = at;
                }
                const uint8_t* bytes = data + e.Offset;
                for (int32_t k = from; k < stop;) {
                    int32_t n = k;
                    while (n < stop && bytes[n] >= 32)
                        ++n;
                    if (n > k)
                        AppendWordBytes(bytes + k, static_cast<size_t>(n - k), s.CodePage, s);
                    k = n < stop ? n + 1 : n; // a control byte in a run is damage: skipped
                }
                from = stop;
            }
            continue;
        }
        // Attributes before the range are already in the start format; the other items there lie
        // outside it.
        if (piece.Char < first)
            continue;
        if (IsAttributeKind(e.Kind)) {
            SetFormatSlot(e.Kind, e.Value, s);
            continue;
        }
        // The bookmarks go before the character at their offset. Items without a character do not
        // move the position and need no check.
        if (IsCharacterKind(e.Kind))
            writeSpecialsAt(piece.Char);
        switch (e.Kind) {
        case kItemSpecialChar: WriteSpecial(e.Value, markEnd, s); break;
        case kItemWideChar: AppendWordChar(static_cast<char16_t>(e.Value & 0xFFFF), s); break;
        case kItemSectionBreak: {
            // The last section ends with the text; its pair comes last.
            const TSection* section = doc.SectionByHandle(e.Value);
            markEnd = WriteParagraphEnd(lastOfRange ? 13 : 12, s);
            // Taken after the break character, so the pair holds the position where the section
            // ends.
            if (!lastOfRange && section)
                s.Sections.emplace_back(s.Cp(), section);
            break;
        }
        case kItemReserved26:
        case kItemReserved27: AppendWordChar(7, s); break;
        case kItemRangeStart: WriteWordMark(true, e.Value, FormatAfter(pieces, i, s.LastFormat), s); break;
        case kItemRangeEnd: WriteWordMark(false, e.Value, s.LastFormat, s); break;
        case kItemPicture:
        case kItemOleObject:
            if (TDocObject* picture = doc.Objects.Get(e.Value))
                WriteWordPicture(*picture, false, s);
            break;
        default: break;
        }
    }
    // An offset at or behind the end of the text has not been met in the loop; this bound makes
    // sure the bookmarks are still written in their paragraph.
    writeSpecialsAt(INT32_MAX);
    // May append characters behind the paragraph mark; these are counted as fieldEnds below.
    if (lastOfRange)
        EndOpenWordMarks(openBase, s);
    // Without this mark a range that stops at 12 of 20 characters would run into the text written
    // next.
    const bool reachesEnd = end >= charCount;
    if (!markEnd || !reachesEnd) {
        // The range ends inside the paragraph.
        markEnd = WriteParagraphEnd(13, s);
    }
    const uint32_t size = CharSize(s);
    // Characters behind the mark cannot belong to this paragraph. In wide text an FcMac 4 bytes
    // past markEnd means two of them.
    const uint32_t fieldEnds = s.FcMac > markEnd ? (s.FcMac - markEnd) / size : 0;
    TWordSprms grpprl = ParagraphPapx(parIndex, s);
    // Ends the run at the mark. The next run starts here, so the characters behind it fall to the
    // next paragraph.
    const uint32_t papEnd = s.FcMac - fieldEnds * size;
    AddPapxRun(s.PapStartFc, papEnd, grpprl, s);
    s.PapStartFc = papEnd;
    // The last paragraph of a range has no successor to take those characters, so they get a mark
    // of their own with the same properties.
    if (fieldEnds > 0 && lastOfRange) {
        CloseWordCharRun(s);
        AppendWordChar(13, s);
        AddPapxRun(s.PapStartFc, s.FcMac, grpprl, s);
        s.PapStartFc = s.FcMac;
        CloseWordCharRun(s);
    }
}

void UseGroupStyle(int32_t style, WordWriteState& s) {
    if (style == s.GroupStyle)
        return;
    // GroupChar is what runs are compared with; changing it under a pending run would give that
    // run the wrong difference.
    CloseWordCharRun(s);
    s.GroupStyle = style;
    s.GroupChar = WordStyleChars(s, style);
}

// Packs the runs into pages at the end of WordDocument and lists the pages in the table stream.
// The runs have to be in text order, since only the first start and the last end of each page are
// recorded.
void WriteBinTable(const std::vector<TWordFkpRun>& runs, bool paragraphs, uint32_t fcOffset, uint32_t cpnOffset,
                   WordWriteState& s) {
    if (runs.empty())
        return;
    s.WordDocument.SeekEndAligned(kWordFkpSize);
    // Pages are known by number, the file offset divided by the page size. They are written one
    // after another, so the first number is enough.
    const uint32_t firstPage = s.WordDocument.Position() / kWordFkpSize;
    std::vector<uint32_t> lastFcs;
    std::vector<uint8_t> page;
    for (size_t first = 0; first < runs.size();) {
        const size_t taken = WriteWordFkp(runs, first, paragraphs, page);
        // A page that takes no run would keep the loop going for ever.
        if (taken == 0)
            break;
        s.WordDocument.Write(page);
        first += taken;
        lastFcs.push_back(runs[first - 1].FcEnd);
    }
    const uint32_t fc = s.Table.Size();
    s.Table.Seek(fc);
    // One fc more than there are pages, then the page numbers: three pages give 4 + 3 values, 28
    // bytes.
    s.Table.WriteU32(runs.front().FcStart);
    for (const uint32_t last : lastFcs)
        s.Table.WriteU32(last);
    for (size_t i = 0; i < lastFcs.size(); ++i)
        s.Table.WriteU32(firstPage + static_cast<uint32_t>(i));
    s.SetFibPair(fcOffset, fc, s.Table.Size() - fc);
    s.SetFib32(cpnOffset, static_cast<uint32_t>(lastFcs.size()));
}

// Writes a single page and a bin table with one entry, both spanning the whole text from FcMin to
// FcMac.
void WriteLvcTable(WordWriteState& s) {
    std::vector<uint8_t> page(kWordFkpSize, 0);
    PutWord32(page, 0, s.FcMin);
    PutWord32(page, 4, s.FcMac);
    page[8] = 254;
    page[508] = 2;
    page[509] = 1;
    page[510] = 1;
    page[511] = 1;
    s.WordDocument.SeekEndAligned(kWordFkpSize);
    const uint32_t pageNumber = s.WordDocument.Position() / kWordFkpSize;
    s.WordDocument.Write(page);
    const uint32_t fc = s.Table.Size();
    s.Table.Seek(fc);
    s.Table.WriteU32(s.FcMin);
    s.Table.WriteU32(s.FcMac);
    s.Table.WriteU32(pageNumber);
    s.SetFibPair(kFibOffsetFcPlcfbteLvc, fc, s.Table.Size() - fc);
    s.SetFib32(kFibOffsetCpnBteLvc, 1);
}

} // namespace

// The top three bits of a sprm code tell the reader the operand's size, so the function has to fit
// the code: 0x4A43 has 2 there, for two bytes. A wrong width would shift all the sprms after it.
void PutSprm8(TWordSprms& g, uint16_t sprm, uint32_t value) {
    AppendWord16(g, sprm);
    g.push_back(static_cast<uint8_t>(value));
}
void PutSprm16(TWordSprms& g, uint16_t sprm, uint32_t value) {
    AppendWord16(g, sprm);
    AppendWord16(g, value);
}
void PutSprm32(TWordSprms& g, uint16_t sprm, uint32_t value) {
    AppendWord16(g, sprm);
    AppendWord32(g, value);
}

// --- Characters ------------------------------------------------------------------

void AppendWordChar(char16_t c, WordWriteState& s) {
    // FcMac is moved by hand and must advance by just what was written, because all runs and
    // positions are measured with it.
    if (s.Wide) {
        s.WordDocument.WriteU16(c);
        s.FcMac += 2;
    } else {
        // 8-bit text keeps the low byte only, so callers have to pass a code that fits.
        const uint8_t b = static_cast<uint8_t>(c);
        s.WordDocument.Write(&b, 1);
        s.FcMac += 1;
    }
}

void AppendWordBytes(const uint8_t* bytes, size_t count, uint32_t codePage, WordWriteState& s) {
    // Narrow text goes out as it is and the code page is ignored; NeedsWordUnicodeText picks this
    // form only if the high bytes are of code page 1252.
    if (!s.Wide) {
        s.WordDocument.Write(bytes, count);
        s.FcMac += static_cast<uint32_t>(count);
        return;
    }
    std::u16string wide;
    if (std::all_of(bytes, bytes + count, [](uint8_t b) { return b < 0x80; }))
        wide.assign(bytes, bytes + count); // ASCII is the same in every code page
    else
        wide = AnsiToWide(std::string_view(reinterpret_cast<const char*>(bytes), count), codePage);
    std::vector<uint8_t> units(2 * wide.size());
    for (size_t i = 0; i < wide.size(); ++i) {
        // Low byte first: U+2014 becomes 14 20 in hex.
        units[2 * i] = static_cast<uint8_t>(wide[i]);
        units[2 * i + 1] = static_cast<uint8_t>(wide[i] >> 8);
    }
    s.WordDocument.Write(units);
    // Counts the converted units and not the input bytes, which can be more in a code page with
    // two-byte characters.
    s.FcMac += static_cast<uint32_t>(units.size());
}

// Ends the run that began at RunStartFc and starts the next one at FcMac. The format is that of
// LastFormat at this moment, so callers close first and change it afterwards.
void CloseWordCharRun(WordWriteState& s, const TWordSprms* extra) {
    // No text since the last close: no run is recorded, so calling this twice does no harm.
    if (s.FcMac <= s.RunStartFc) {
        s.RunStartFc = s.FcMac;
        return;
    }
    TCharFormat f = s.LastFormat;
    ClearEqualCharAttrs(f, s.GroupChar);
    TWordSprms grpprl;
    WriteWordCharSprms(f, grpprl, s);
    // Sprms apply in order, so the extra ones come last and win over the format's own.
    if (extra)
        grpprl.insert(grpprl.end(), extra->begin(), extra->end());
    s.Chpx.push_back({s.RunStartFc, s.FcMac, std::move(grpprl)});
    s.RunStartFc = s.FcMac;
}

// Closes the run on both sides, so that the special flag covers this one character and not the
// text around it.
void WriteWordSpecialChar(char16_t c, WordWriteState& s, const TWordSprms& extra) {
    CloseWordCharRun(s);
    AppendWordChar(c, s);
    TWordSprms sprms = extra;
    PutSprm8(sprms, kSprmCFSpec, 1);
    CloseWordCharRun(s, &sprms);
}

// --- Sprms -----------------------------------------------------------------------------

void WriteWordCharSprms(const TCharFormat& f, TWordSprms& g, WordWriteState& s) {
    // The reference style comes first, so that the attributes written after it still hold.
    if (s.NoteReference)
        PutSprm16(g, kSprmCIstd, static_cast<uint32_t>(s.EndnoteReference ? s.EndnoteRefIstd : s.FootnoteRefIstd));
    // Only defined slots are written; what the caller cleared is left to the style.
    for (int slot = 0; slot < kCharSlotCount; ++slot) {
        const int32_t v = f[slot];
        if (!Defined(v))
            continue;
        const uint32_t u = static_cast<uint32_t>(v);
        switch (slot) {
        case kCharFont:
            PutSprm16(g, 0x4A4F, static_cast<uint32_t>(WrittenFontIndex(v)));
            PutSprm16(g, 0x4A51, static_cast<uint32_t>(WrittenFontIndex(v)));
            break;
        case kCharSize: PutSprm16(g, 0x4A43, u); break;
        case kCharBold: PutSprm8(g, 0x0835, u); break;
        case kCharItalic: PutSprm8(g, 0x0836, u); break;
        case kCharStrikeout: PutSprm8(g, 0x0837, u); break;
        case kCharDoubleStrikeout: PutSprm8(g, 0x2A53, u); break;
        case kCharUnderline: PutSprm8(g, 0x2A3E, u); break;
        case kCharUnderlineColor: PutSprm32(g, 0x6877, u); break;
        case kCharSmallCaps: PutSprm8(g, 0x083A, u); break;
        case kCharAllCaps: PutSprm8(g, 0x083B, u); break;
        case kCharShadow: PutSprm8(g, 0x0839, u); break;
        case kCharOutline: PutSprm8(g, 0x0838, u); break;
        case kCharEmboss: PutSprm8(g, 0x0858, u); break;
        case kCharEngrave: PutSprm8(g, 0x0854, u); break;
        case kCharColor:
            // The nearest palette index goes before the exact colour, so a reader that knows both
            // ends up with the exact one.
            PutSprm8(g, 0x2A42, static_cast<uint32_t>(NearestColorIndex(u)));
            PutSprm32(g, 0x6870, u);
            break;
        case kCharHighlight: PutSprm8(g, 0x2A0C, static_cast<uint32_t>(NearestColorIndex(u))); break;
        case kCharScript: PutSprm8(g, 0x2A48, u); break;
        case kCharScale: PutSprm16(g, 0x4852, u); break;
        case kCharSpacing: PutSprm16(g, 0x8840, u); break;
        // Written at twice the stored value: 3 becomes 6.
        case kCharVerticalOffset: PutSprm16(g, 0x4845, static_cast<uint32_t>(v * 2)); break;
        case kCharKerning: PutSprm16(g, 0x484B, u); break;
        case kCharLanguage:
            PutSprm16(g, 0x486D, u);
            PutSprm16(g, 0x4873, u);
            break;
        default: break; // the character style is not a run property here
        }
    }
}

// Turns the defined slots into sprms for three kinds of caller: style definitions, paragraphs and,
// with style -1, list levels. ownTabs, if given, replaces the stops of the format's tab table.
void WriteWordParSprms(const TParFormat& f, TWordSprms& g, bool styleDefinition, int32_t style, WordWriteState& s,
                       const std::vector<uint32_t>* ownTabs) {
    TDoc& doc = s.Doc;
    // A bare istd without a sprm code, which has to be the very first thing in the list.
    if (Defined(f[kParStyle]))
        AppendWord16(g, static_cast<uint32_t>(WordIstdOf(s, f[kParStyle])));
    if (Defined(f[kParListLevel]))
        PutSprm8(g, 0x260A, static_cast<uint32_t>(std::clamp(f[kParListLevel], 0, 8)));
    if (Defined(f[kParList])) {
        const auto it = s.Context.ListIds.find(f[kParList]);
        // A known list is written by its number. Having no list is stated as 0 for a paragraph
        // only, to undo a list from its style; a list without a number writes nothing.
        if (it != s.Context.ListIds.end())
            PutSprm16(g, 0x460B, static_cast<uint32_t>(it->second));
        else if (f[kParList] == kNoAutoList && !styleDefinition)
            PutSprm16(g, 0x460B, 0); // out of the style's list
    }
    auto both16 = [&](int slot, uint16_t a, uint16_t b) {
        if (Defined(f[slot])) {
            PutSprm16(g, a, static_cast<uint32_t>(f[slot]));
            PutSprm16(g, b, static_cast<uint32_t>(f[slot]));
        }
    };
    auto one8 = [&](int slot, uint16_t sprm) {
        if (Defined(f[slot]))
            PutSprm8(g, sprm, static_cast<uint32_t>(f[slot]));
    };
    both16(kParFirstIndent, 0x8411, 0x8460);
    both16(kParLeftIndent, 0x840F, 0x845E);
    // Both words belong to one four-byte operand, and only the spacing slot is checked. A caller
    // that clears equal values must therefore put both back together.
    if (Defined(f[kParLineSpacing])) {
        AppendWord16(g, 0x6412);
        AppendWord16(g, static_cast<uint32_t>(f[kParLineSpacing]));
        AppendWord16(g, Defined(f[kParLineSpacingMultiple]) ? static_cast<uint32_t>(f[kParLineSpacingMultiple]) : 1);
    }
    both16(kParRightIndent, 0x840E, 0x845D);
    if (Defined(f[kParAlignment])) {
        PutSprm8(g, 0x2403, static_cast<uint32_t>(f[kParAlignment]));
        PutSprm8(g, 0x2461, static_cast<uint32_t>(f[kParAlignment]));
    }
    one8(kParKeepWithNext, 0x2406);
    one8(kParKeepIntact, 0x2405);
    one8(kParPageBreakBefore, 0x2407);
    one8(kParWidowControl, 0x2431);
    one8(kParNoHyphenation, 0x242A);
    for (const bool after : {false, true}) {
        const int32_t v = f[after ? kParSpaceAfter : kParSpaceBefore];
        if (!Defined(v))
            continue;
        // Automatic spacing writes 280 and sets the flag. A plain value clears the flag, since an
        // inherited one would override the number.
        PutSprm16(g, after ? 0xA414 : 0xA413, static_cast<uint32_t>(v == kAutoParSpace ? 280 : v));
        PutSprm8(g, after ? 0x245C : 0x245B, v == kAutoParSpace ? 1 : 0);
    }
    one8(kParNoSpaceSameStyle, 0x246D);
    if (Defined(f[kParOutlineLevel])) {
        // Heading styles and paragraphs in them leave the level out. A style of -1 is no valid
        // index, so list levels write it.
        const bool heading = doc.Styles && doc.Styles->ValidIndex(style) && (*doc.Styles)[style].IsHeading();
        if (!heading)
            PutSprm8(g, 0x2640, static_cast<uint32_t>(f[kParOutlineLevel]));
    }
    if (Defined(f[kParTabTable])) {
        const std::vector<uint32_t> own = ownTabs ? *ownTabs : TabStops(f[kParTabTable]);
        std::vector<int32_t> deleted;
        std::vector<uint32_t> added;
        // A style definition deletes all the stops of its ancestors and states its own in full:
        // with 720 and 1440 above and 1440 here, both are deleted and 1440 is added again.
        if (styleDefinition) {
            if (doc.Styles && doc.Styles->ValidIndex(style)) {
                std::vector<int32_t> ancestors;
                doc.Styles->GetAncestors(style, ancestors);
                for (const int32_t up : ancestors)
                    for (const uint32_t w : TabStops((*doc.Styles)[up].ParFormat[kParTabTable]))
                        if (std::find(deleted.begin(), deleted.end(), TabStopPosition(w)) == deleted.end())
                            deleted.push_back(TabStopPosition(w));
            }
            added = own;
            if (!own.empty() || !deleted.empty()) {
                AppendWord16(g, kSprmPChgTabsPapx);
                PutTabOperand(g, deleted, added);
            }
        } else {
            // A paragraph states the difference from its style only: 720 and 1440 in the style and
            // 1440 and 2880 here delete 720 and add 2880.
            const std::vector<uint32_t> base = TabStops(WordStylePars(s, style)[kParTabTable]);
            for (const uint32_t w : base)
                if (!HasPosition(own, TabStopPosition(w)))
                    deleted.push_back(TabStopPosition(w));
            for (const uint32_t w : own)
                if (std::find(base.begin(), base.end(), w) == base.end())
                    added.push_back(w);
            if (!own.empty() || !base.empty()) {
                AppendWord16(g, kSprmPChgTabsPapx);
                PutTabOperand(g, deleted, added);
            }
        }
    }
    one8(kParGroup, 0x2416);
}

// --- Paragraphs and ranges ----------------------------------------------------------------

void WriteWordParagraphMark(int32_t parIndex, WordWriteState& s) {
    TDoc& doc = s.Doc;
    if (parIndex < 0 || parIndex >= doc.ParCount())
        return;
    TPar& par = doc.Par(parIndex);
    par.Normalize();
    int32_t style = par.Format[kParStyle];
    if (!Defined(style) || !doc.Styles || !doc.Styles->ValidIndex(style))
        style = 0;
    UseGroupStyle(style, s);
    TCharFormat end;
    // The mark takes the format in force at the paragraph's end, not at its start.
    doc.CharFormatInParagraph(parIndex, par.CharCount(), end);
    if (!CharAttrsEqual(end, s.LastFormat))
        CloseWordCharRun(s);
    s.LastFormat = end;
    AppendWordChar(13, s);
    CloseWordCharRun(s);
    AddPapxRun(s.PapStartFc, s.FcMac, ParagraphPapx(parIndex, s), s);
    s.PapStartFc = s.FcMac;
}

// Writes a range paragraph by paragraph and returns the number of characters it took in the file,
// marks included. A document without paragraphs gives 0.
uint32_t WriteWordRange(const TFragment& range, WordWriteState& s) {
    TDoc& doc = s.Doc;
    if (doc.ParCount() == 0)
        return 0;
    const uint32_t startCp = s.Cp();
    // Clamping keeps the indexes valid and the last paragraph from lying before the first.
    const int32_t first = std::clamp(range.Start.Par, 0, doc.ParCount() - 1);
    const int32_t last = std::clamp(range.End.Par, first, doc.ParCount() - 1);
    const size_t openBase = s.OpenMarks.size();
    const bool main = s.Story == kWordMain;
    for (int32_t p = first; p <= last; ++p) {
        TPar& par = doc.Par(p);
        int32_t style = par.Format[kParStyle];
        if (!Defined(style) || !doc.Styles || !doc.Styles->ValidIndex(style))
            style = 0;
        UseGroupStyle(style, s);
        // The range's offsets matter only in its first and last paragraph; those between are
        // written whole.
        const int32_t from = p == first ? std::max(0, range.Start.Offset) : 0;
        const int32_t to = p == last ? std::min(range.End.Offset, par.CharCount()) : par.CharCount();
        // An end before the start becomes an empty range, which still writes its paragraph mark.
        WriteParagraph(p, from, std::max(from, to), p == last, openBase, s);
        // Notes and headers do not count towards the progress.
        if (main) {
            ++s.Context.ProgressCount;
            ReportSaveProgress(s.Context);
        }
    }
    CloseWordCharRun(s);
    // The next range compares with its own styles.
    s.GroupStyle = -1;
    return s.Cp() - startCp;
}

void WriteWordText(WordWriteState& s) {
    TDoc& doc = s.Doc;
    // The text begins right behind the space kept for the FIB, and all run starts begin there too.
    s.FcMin = s.FcMac = s.RunStartFc = s.PapStartFc = kWordFibSize;
    s.WordDocument.Seek(kWordFibSize);
    // Must be settled before the first character, because it fixes the size of a character for the
    // whole file.
    s.Wide = NeedsWordUnicodeText(doc);
    s.GroupStyle = -1;
    s.LastFormat = doc.DefaultCharFormat;

    s.Story = kWordMain;
    s.StoryBase = 0;
    // The stories follow each other as main text, footnotes, headers and endnotes, the order in
    // which Word adds up their counts.
    s.CcpText = WriteWordRange(s.Range, s);
    s.StoryBase = s.CcpText;
    WriteWordNotes(false, s);
    WriteWordHeaders(s);
    WriteWordNotes(true, s);
    // With any story besides the main text, one more mark closes the document. None of the four
    // counts includes it.
    if (s.CcpFtn + s.CcpHdd + s.CcpEdn > 0) {
        s.Story = kWordMain;
        WriteWordParagraphMark(std::clamp(s.Range.End.Par, 0, doc.ParCount() - 1), s);
    }
    CloseWordCharRun(s);

    int32_t lastPar = std::clamp(s.Range.End.Par, 0, std::max(0, doc.ParCount() - 1));
    // The last section's pair, which WriteParagraph leaves out; it is taken after the notes and
    // headers have been written.
    if (doc.SectionCount() > 0 && lastPar < doc.ParCount())
        s.Sections.emplace_back(s.Cp(), &doc.SectionOfParagraph(lastPar));
    if (!s.HeaderCps.empty()) {
        const uint32_t fc = s.Table.Size();
        s.Table.Seek(fc);
        for (const uint32_t cp : s.HeaderCps)
            s.Table.WriteU32(cp);
        s.SetFibPair(kWordFib97.FcPlcfhdd, fc, s.Table.Size() - fc);
    }
    s.SetFib32(kFibOffsetFcMac, s.FcMac);
    s.SetFib32(kWordFib97.CcpText, s.CcpText);
    s.SetFib32(kWordFib97.CcpFtn, s.CcpFtn);
    s.SetFib32(kWordFib97.CcpHdd, s.CcpHdd);
    s.SetFib32(kWordFib97.CcpEdn, s.CcpEdn);
    // The pages are appended to WordDocument behind the text, so from here on no more text may be
    // written.
    WriteBinTable(s.Chpx, false, kWordFib97.FcPlcfbteChpx, kFibOffsetCpnBteChp, s);
    WriteBinTable(s.Papx, true, kWordFib97.FcPlcfbtePapx, kFibOffsetCpnBtePap, s);
    WriteLvcTable(s);
    WriteWordSections(s);
}

// Writes a piece table with a single piece, as the text lies in one stretch from FcMin.
void WriteWordClx(WordWriteState& s) {
    const uint32_t fc = s.Table.Size();
    s.Table.Seek(fc);
    const uint8_t type = 2;
    s.Table.Write(&type, 1);
    // Two character positions and one piece record, 8 + 8 = 16 bytes; the five values below add up
    // to that.
    s.Table.WriteU32(12 + 4);
    s.Table.WriteU32(0);
    s.Table.WriteU32(s.Cp());
    s.Table.WriteU16(0);
    // For 8-bit text the offset is doubled and bit 30 is set: an FcMin of 0x600 gives 0x40000C00.
    // Wide text has the plain offset.
    s.Table.WriteU32(s.Wide ? s.FcMin : ((s.FcMin * 2) | 0x40000000u));
    s.Table.WriteU16(0);
    s.SetFibPair(kWordFib97.FcClx, fc, s.Table.Size() - fc);
}

// Returns true at the first character that 8-bit text in code page 1252 cannot hold, and false if
// there is none.
bool NeedsWordUnicodeText(TDoc& doc) {
    const uint32_t start = FontCodePage(doc.DefaultCharFormat[kCharFont]);
    for (int32_t p = 0; p < doc.ParCount(); ++p) {
        const TPar& par = doc.Par(p);
        // Each paragraph starts with the default font's code page, just as WriteParagraph starts
        // from the default format.
        uint32_t codePage = start;
        TStreamWalker walker(par.Stream);
        TStreamElement e;
        const uint8_t* data = par.Stream.Data();
        while (walker.Next(e)) {
            if (!e.IsItem) {
                for (int32_t i = 0; i < e.Length; ++i) {
                    const uint8_t b = data[e.Offset + i];
                    // Byte 128 asks for wide text in any code page, higher ones only outside 1252:
                    // 0xE9 stays narrow in 1252 but not in 1251.
                    if (b == 128 || (b > 128 && codePage != 1252))
                        return true;
                }
                continue;
            }
            if (e.Kind == kCharFont)
                codePage = FontCodePage(static_cast<int32_t>(e.Value));
            else if (e.Kind == kItemWideChar)
                return true;
            else if (e.Kind == kItemSpecialChar &&
                     (e.Value == kCodeEnSpace || e.Value == kCodeEmSpace || e.Value == kCodeQuarterEmSpace))
                return true;
        }
    }
    return false;
}

// An index out of range gets the first style, and the default format if no styles are cached. The
// result is a reference into the cache, so it holds only while the cache is unchanged.
const TCharFormat& WordStyleChars(const WordWriteState& s, int32_t style) {
    static const TCharFormat none = [] {
        TCharFormat f = DefaultCharFormat();
        return f;
    }();
    if (style < 0 || style >= static_cast<int32_t>(s.StyleChars.size()))
        return s.StyleChars.empty() ? none : s.StyleChars.front();
    return s.StyleChars[static_cast<size_t>(style)];
}

const TParFormat& WordStylePars(const WordWriteState& s, int32_t style) {
    if (style < 0 || style >= static_cast<int32_t>(s.StylePars.size()))
        return s.StylePars.empty() ? DefaultParFormat() : s.StylePars.front();
    return s.StylePars[static_cast<size_t>(style)];
}

// An unknown style maps to istd 0, the slot of the built-in normal style.
int32_t WordIstdOf(const WordWriteState& s, int32_t style) {
    if (style < 0 || style >= static_cast<int32_t>(s.Istds.size()))
        return 0;
    return s.Istds[static_cast<size_t>(style)];
}
