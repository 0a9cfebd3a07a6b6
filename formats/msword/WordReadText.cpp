// The text: stories, pieces, and the paragraphs they fill.

#include "formats/msword/WordReadState.h"

#include "document/DocWindowServices.h"
#include "document/Fields.h"
#include "document/ParStream.h"
#include "files/ReaderServices.h"
#include "formats/msword/WordReadPictures.h"
#include "foundation/drawing/FontManager.h"
#include "foundation/text/CharTables.h"
#include "foundation/text/CodePages.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// --- Paragraph helpers ------------------------------------------------------------------------

void TWordReader::NewParagraph() {
    NewParagraphIn(m_doc.Paragraphs);
}

// ReadStory passes `here` as false when the open paragraph has no characters yet, so that the end
// goes to the paragraph before it and not into an empty one.
void TWordReader::AppendEndItem(TObjectHandle mark, bool here) { AppendMarkEndIn(here ? nullptr : Previous(), mark); }

void TWordReader::EmitChar() {
    // Only slots that differ from what was last written go into the stream. An undefined slot is
    // never written, so the value written before it stands.
    for (int slot = 0; slot < kCharSlotCount; ++slot) {
        const int32_t v = m_curChar[slot];
        if (v == kU || v == m_lastWritten[slot])
            continue;
        m_lastWritten[slot] = v;
        AppendItem(static_cast<uint8_t>(slot), static_cast<uint32_t>(v));
    }
}

void TWordReader::FitFont(uint32_t codePage) {
    // Changes m_curChar only, so it has to run before EmitChar to have an effect. It leaves the
    // font alone if its character set already matches or no matching font is found.
    if (!m_w97 || !FontManagerExists())
        return;
    const int32_t font = m_curChar[kCharFont];
    if (font < 0 || font >= static_cast<int32_t>(FontManager().Registry().size()))
        return;
    const TRegFont& entry = FontManager().Entry(font);
    // A symbol font keeps its own character set.
    if (entry.Charset == 2)
        return;
    if (codePage != kNoCodePage && CharsetToCodePage(static_cast<uint8_t>(entry.Charset)) == codePage)
        return;
    // Without a code page the font is looked up under character set 1, the default one.
    const int32_t charset = codePage == kNoCodePage ? 1 : CodePageToCharset(codePage);
    const int32_t fitted = FontManager().FontIndexWithCharset(entry.FaceId, charset);
    if (fitted >= 0)
        m_curChar[kCharFont] = fitted;
}

void TWordReader::StartParagraphFormat() {
    TPar& par = Current();
    par.Format = m_curPar;
    // Forgetting what was last written makes the next EmitChar put every defined slot into the new
    // paragraph.
    ResetCharFormat(m_lastWritten);
}

void TWordReader::EndParagraph(bool withMark) {
    if (withMark)
        AppendSpecial(kCodeParEnd);
    // The new paragraph starts with m_curPar as it stands, the format of the one just ended.
    // Callers that find other properties at the next character set Format again.
    NewParagraph();
    StartParagraphFormat();
    if (m_progress && m_c.CurrentPar->Index % 64 == 0)
        DocShellServices().UpdateProgress(m_progressStep);
}

// --- Text ----------------------------------------------------------------------------------------

namespace {

// A field's begin, separator or end character.
bool IsFieldCharByte(uint8_t b) { return b == 19 || b == 20 || b == 21; }

} // namespace

void TWordReader::ReadPiece(int32_t cp, uint32_t fc, int32_t count, bool compressed, const TStoryInfo& story) {
    // Cut the piece to the story; the closing mark of the side stories is
    // not read.
    int32_t storyStart = story.Base;
    // The main story keeps its last character here; whether its closing mark is read is decided at
    // the mark itself.
    const int32_t storyEnd = story.Base + story.Length - (story.Story == kStoryMain ? 0 : 1);
    if (story.Story == kStoryHeadersFooters && !m_hdd.empty())
        storyStart = std::max(storyStart, story.Base + m_hdd.front());
    int32_t first = std::max(cp, storyStart);
    const int32_t last = std::min(cp + count, storyEnd);
    if (first >= last)
        return;
    const uint32_t unit = compressed ? 1 : 2;
    // The file position moves with the cut: a wide piece from 100 to 150 cut to a story from 120
    // to 140 starts 40 bytes further on and has n = 20.
    fc += static_cast<uint32_t>(first - cp) * unit;
    const size_t n = static_cast<size_t>(last - first);
    // Checked once for the whole piece before any window is loaded; the 64-bit product keeps a
    // large count from wrapping.
    if (!MainHas(fc, uint64_t(n) * unit))
        throw EWordFormat("A structure of the file lies outside its stream: the file is damaged or cut short.");
    ChargeDocumentMemory(m_c, static_cast<int64_t>(n) * 2);

    // One byte per character, with the code page runs of the whole piece,
    // and the UTF-16 units of a wide piece: both are held a window at a time,
    // never the piece whole. A stretch that must be seen whole (a field's
    // instruction) is loaded as one window however long.
    constexpr size_t kWindow = size_t{64} << 10;
    // Both are parallel: runEnds[r] is the offset from the piece's start just past run r, and
    // codePages[r] its code page.
    std::vector<size_t> runEnds;
    std::vector<uint32_t> codePages;
    size_t windowFrom = 0, windowTo = 0;
    const auto load = [&](size_t from, size_t to) {
        // Loads at least a full window, as far as the piece goes, so that going forward character
        // by character does not read the file each time.
        to = std::min(n, std::max(to, from + kWindow));
        const size_t count = to - from;
        m_byteWindow.resize(count);
        if (compressed) {
            const TWordBytes bytes = MainRange(fc + uint64_t(from), uint64_t(count), m_mainScratch);
            std::memcpy(m_byteWindow.data(), bytes.Data(), count);
        } else {
            const TWordBytes bytes = MainRange(fc + 2 * uint64_t(from), 2 * uint64_t(count), m_mainScratch);
            m_wideWindow.resize(count);
            for (size_t i = 0; i < count; ++i)
                m_wideWindow[i] = static_cast<char16_t>(bytes.U16(2 * i));
            // The run ends it gives count from the start of the window, so the scan below adds the
            // window's offset.
            WideToAnsiRuns(m_wideWindow.data(), m_byteWindow.data(), count, m_windowEnds, m_windowPages);
        }
        windowFrom = from;
        windowTo = to;
    };
    // The bytes of [from, to), contiguous; null for none.
    const auto span = [&](size_t from, size_t to) -> const uint8_t* {
        if (from >= to)
            return nullptr;
        // A pointer from here holds only until the next load, which refills the same buffer.
        // Nothing may ask for bytes outside the window while one is in use.
        if (from < windowFrom || to > windowTo)
            load(from, to);
        return reinterpret_cast<const uint8_t*>(m_byteWindow.data()) + (from - windowFrom);
    };
    const auto byteAt = [&](size_t i) { return *span(i, i + 1); };
    const auto wideAt = [&](size_t i) {
        // Called only to bring the unit into the window. This works for wide pieces alone, since a
        // compressed load leaves m_wideWindow untouched.
        span(i, i + 1);
        return static_cast<uint16_t>(m_wideWindow[i - windowFrom]);
    };
    if (compressed) {
        runEnds.assign(1, n);
        codePages.assign(1, UserCodePage);
    } else {
        // Runs are those of the whole text: one that goes on past a window's
        // end is joined to its rest.
        for (size_t from = 0; from < n; from += kWindow) {
            load(from, from + kWindow);
            for (size_t r = 0; r < m_windowEnds.size(); ++r) {
                // If the first window ends in a run of some code page and the second opens with
                // 100 units of the same page, the run's end moves from 65536 to 65636 and no
                // second run is made.
                if (r == 0 && !codePages.empty() && codePages.back() == m_windowPages[0] && runEnds.back() == from)
                    runEnds.back() = from + m_windowEnds[0];
                else {
                    runEnds.push_back(from + m_windowEnds[r]);
                    codePages.push_back(m_windowPages[r]);
                }
            }
        }
    }
    m_pieceWide = !compressed;

    // Paragraph properties (true) and character properties (false) are both looked up at the cut
    // start, since a piece can begin in the middle of a paragraph.
    PropsAt(true, fc);
    PropsAt(false, fc);
    ResetRunProps();
    // Only an untouched paragraph is started afresh. One that an earlier piece began takes the new
    // format but keeps m_lastWritten, so attributes already in its stream are not repeated.
    if (Current().CharCount() == 0 && Current().Stream.Size() == 0)
        StartParagraphFormat();
    else
        Current().Format = m_curPar;
    size_t run = 0;
    FitFont(codePages.empty() ? kNoCodePage : codePages[0]);
    EmitChar();
    // ReadStory sets this to -1 for each story, which means that the next event is still to be
    // found.
    if (m_nextEvent < 0)
        m_nextEvent = NextEvent(first);

    size_t i = 0;
    while (i < n) {
        const int32_t at = first + static_cast<int32_t>(i);
        const uint32_t charFc = fc + static_cast<uint32_t>(i) * unit;
        while (run < runEnds.size() && i >= runEnds[run]) {
            ++run;
            if (run < codePages.size()) {
                // The same three steps follow any change of run or properties: compose the format,
                // fit its font to the code page, then write the differences. FitFont alters the
                // font slot, so a new code page needs the format composed again first.
                ComposeChar();
                FitFont(codePages[run]);
                EmitChar();
            }
        }
        const uint32_t codePage = run < codePages.size() ? codePages[run] : kNoCodePage;
        const size_t runEnd = run < runEnds.size() ? std::min(runEnds[run], n) : n;
        if (PropsAt(false, charFc)) {
            ComposeChar();
            FitFont(codePage);
            EmitChar();
        }
        // Comes after the format is written and before the character, so what an event adds stands
        // in front of the character at that position.
        HandleEvents(at);
        // Deleted text is passed over, except a character with a section boundary right behind it:
        // a break at 499 with a section starting at 500 must still be handled.
        if (m_curX.Deleted == 1 && !(m_sed.Find(at + 1) >= 0 && m_sed.Cp(static_cast<size_t>(m_sed.Find(at + 1))) == at + 1)) {
            ++i;
            continue;
        }
        const uint16_t ch = compressed ? byteAt(i) : wideAt(i);
        if (m_curX.Spec == 1) {
            size_t skip = 0;
            if (ch == 19) {
                size_t end = i + 1;
                // The instruction is looked for only up to the end of the code page run. The span
                // call then loads it as one contiguous stretch, or gives null with a length of 0
                // if there is none.
                while (end < runEnd && !IsFieldCharByte(byteAt(end)))
                    ++end;
                FieldBegin(at, span(i + 1, end), end - i - 1, skip);
            } else if (ch == 20)
                FieldSeparator();
            else if (ch == 21)
                FieldEnd(at);
            else
                HandleSpecial(ch, at, !compressed);
            // FieldBegin can set skip to have characters behind the begin mark passed over as
            // well.
            i += 1 + skip;
            continue;
        }
        // Fields nested deeper than kFieldDepths have no slot of their own. Text is held back as
        // long as any tracked level, not just the innermost, is still in its instruction.
        const size_t depth = std::min(m_depth, kFieldDepths);
        bool inInstruction = false;
        for (size_t d = 0; d < depth; ++d)
            inInstruction |= m_inInstruction[d];
        if (inInstruction) {
            if (depth > 0 && ch >= 32)
                m_instruction[depth - 1].push_back(static_cast<char>(byteAt(i)));
            ++i;
            continue;
        }
        // Characters outside every code page become a special code or a wide item. Control
        // characters can fall into such a run too, so the common ones are handled here as well.
        if (codePage == kNoCodePage) {
            const uint8_t code = SpecialCharCode(static_cast<char16_t>(ch));
            if (code != 255)
                AppendSpecial(code);
            else if (ch >= 32)
                AppendChar(kItemWideChar, ch, kCodeWideChar);
            else if (ch == 13 || ch == 7)
                EndParagraph(true);
            else if (ch == 9)
                AppendSpecial(kCodeTab);
            else if (ch == 11)
                AppendSpecial(kCodeLineBreak);
            ++i;
            continue;
        }
        uint8_t b = byteAt(i);
        // A document that ends with a section break may close its main text
        // with a break character in place of the last paragraph mark; it is
        // that mark, not a page break left in the paragraph that follows.
        if (b == 12 && story.Story == kStoryMain && at + 1 == m_ccpText)
            b = 13;
        switch (b) {
        case 7:
        case 13:
            // A section break just before the closing mark has already ended the last paragraph;
            // this mark would add an empty one.
            if (m_skipFinalMark && story.Story == kStoryMain && at + 1 == m_ccpText) {
                ++i;
                continue;
            }
            EndParagraph(true);
            // EndParagraph gave the new paragraph the old format, so it is replaced if the
            // properties change at the next character. At the end of the piece there is no next
            // character, and the next piece looks up its own.
            if (i + 1 < n && PropsAt(true, charFc + unit)) {
                ResetRunProps();
                Current().Format = m_curPar;
            }
            FitFont(codePage);
            // The new paragraph has nothing written yet, so the full character format goes in even
            // if no property changed.
            EmitChar();
            ++i;
            continue;
        case 9: AppendSpecial(kCodeTab); break;
        case 11: AppendSpecial(kCodeLineBreak); break;
        case 12: {
            // Character 12 is a section break only in the main text with a section boundary right
            // behind it. Otherwise it is a page break, and outside the main text or when
            // restricted it leaves nothing.
            const int32_t s = m_sed.Find(at + 1);
            const bool section = m_sed.Count() > 0 && s >= 0 && m_sed.Cp(static_cast<size_t>(s)) == at + 1 &&
                                 story.Story == kStoryMain && at + 1 < m_ccpText;
            // With m_ccpText = 1000, a break at 998 has only the mark at 999 behind it. The
            // section's properties are applied here, and m_lastSectionFilled keeps ReadText from
            // applying them again.
            if (section && at + 2 == m_ccpText && !Restricted()) {
                // A break just before the closing mark ends the text: no
                // empty section after it.
                EndParagraph(true);
                ApplySectionProps(*m_sections.back(), at);
                m_lastSectionFilled = true;
                m_skipFinalMark = true;
            } else if (section && Restricted()) {
                EndParagraph(true);
            } else if (section) {
                StartSection(at);
                if (i + 1 < n && PropsAt(true, charFc + unit)) {
                    ResetRunProps();
                    Current().Format = m_curPar;
                }
                FitFont(codePage);
                EmitChar();
            } else if (!Restricted() && story.Story == kStoryMain) {
                AppendSpecial(kCodePageBreak);
            }
            break;
        }
        case 14:
            if (!Restricted())
                AppendSpecial(kCodeColumnBreak);
            break;
        case 19: {
            // A field character without its flag: its instruction is skipped.
            size_t k = i + 1;
            while (k < n && !IsFieldCharByte(byteAt(k)))
                ++k;
            // The field character found is left for the loop. An unflagged 20 or 21 falls into the
            // default case and is dropped, so the field's result stays as plain text.
            i = k;
            continue;
        }
        case 30: AppendSpecial(kCodeNonBreakingHyphen); break;
        case 31: AppendSpecial(kCodeOptionalHyphen); break;
        case 150: AppendSpecial(kCodeEnDash); break;
        case 151: AppendSpecial(kCodeEmDash); break;
        case 160: AppendSpecial(kCodeNoBreakSpace); break;
        default: {
            if (b < 32)
                break;
            // A run of ordinary characters up to the next event, property
            // change, code page run end or the end of the window.
            const uint8_t* run = span(i, i + 1);
            // Ending at the window's end keeps `run` valid, as nothing is loaded until the bytes
            // are appended.
            size_t limit = std::min(runEnd, windowTo);
            // Events are held as character positions, so `first` is taken off to get an offset in
            // the piece.
            if (m_nextEvent > at)
                limit = std::min<size_t>(limit, static_cast<size_t>(std::min<int64_t>(m_nextEvent - first, n)));
            if (m_pendingRef != kNoObject && m_pendingEnd > at)
                limit = std::min<size_t>(limit, static_cast<size_t>(m_pendingEnd - first));
            const TBin& chars = m_bins[1];
            // Bytes up to the property change are rounded up to whole characters: with two bytes
            // each, 10 bytes give 5 characters and 9 also give 5.
            if (chars.RunEnd > charFc)
                limit = std::min<size_t>(limit, i + (chars.RunEnd - charFc + unit - 1) / unit);
            // The character at i is taken without the plain text test, so the loop moves on even
            // when that byte would fail it.
            size_t k = i + 1;
            while (k < limit && run[k - i] >= 32 && IsPlainTextByte(run[k - i]))
                ++k;
            AppendBytes(reinterpret_cast<const char*>(run), static_cast<int32_t>(k - i));
            i = k;
            continue;
        }
        }
        ++i;
    }
    // Events at the very end of the cut piece have no character in the loop to set them off.
    HandleEvents(last);
}

void TWordReader::ReadStory(const TStoryInfo& story) {
    m_story = &story;
    LoadMarkTables(story);
    m_nextEvent = -1;
    const int32_t storyStart = story.Base;
    const int32_t storyEnd = story.Base + story.Length;
    if (m_complex || m_w97) {
        const TWordPieceTable pieces = ReadWordPieceTable(TableAt(m_fo->FcClx), m_w97);
        for (const TWordPiece& piece : pieces.Pieces) {
            // Pieces need not end where stories do. One that reaches over several is read once for
            // each, and ReadPiece cuts it to the story at hand.
            if (piece.CpEnd <= storyStart || piece.CpStart >= storyEnd)
                continue;
            m_piecePrm.clear();
            // An odd value is an index into the shared property lists: 7 means entry 3. An even
            // one holds a single property itself: 0x010A is opcode 5 with operand 1.
            if (piece.Prm & 1) {
                const size_t index = piece.Prm >> 1;
                if (index < pieces.Grpprls.size())
                    m_piecePrm = pieces.Grpprls[index];
            } else if (piece.Prm != 0) {
                // One sprm: the Word 6/95 opcode and a byte operand.
                const uint8_t op = static_cast<uint8_t>((piece.Prm >> 1) & 0x7F);
                // A zero result means no counterpart in the newer form; the property is then left
                // out and the piece keeps an empty list.
                const uint16_t w97 = Word6ToWord97(op);
                if (m_w97 && w97) {
                    m_piecePrm = {static_cast<uint8_t>(w97), static_cast<uint8_t>(w97 >> 8),
                                  static_cast<uint8_t>(piece.Prm >> 8), 0, 0, 0};
                } else if (!m_w97) {
                    m_piecePrm = {op, static_cast<uint8_t>(piece.Prm >> 8), 0, 0, 0};
                }
            }
            ReadPiece(piece.CpStart, piece.Fc, piece.CpEnd - piece.CpStart, piece.Compressed, story);
        }
        // The last piece's extra properties must not reach the next story.
        m_piecePrm.clear();
    } else {
        // Without a piece table all stories lie in one stretch of single bytes from FcMin, so the
        // whole length is passed and ReadPiece cuts out the story.
        const int32_t total = m_ccpText + m_ccpFtn + m_ccpHdd + m_ccpEdn + m_ccpAtn;
        ReadPiece(0, Fc(m_fo->FcMin), total, true, story);
    }
    // A note or header still open when its story runs out is closed here, since the story's own
    // closing mark is not read; left open, it would reach into the next story.
    if (m_openNote != kNoObject) {
        AppendEndItem(m_openNote, Current().CharCount() > 0);
        ForgetOpenMark(m_openNote);
        m_openNote = kNoObject;
    }
    if (m_openHeader != kNoObject) {
        AppendEndItem(m_openHeader, Current().CharCount() > 0);
        ForgetOpenMark(m_openHeader);
        m_openHeader = kNoObject;
    }
}

void TWordReader::ReadText() {
    // The section and property tables must be in place before the first story, as ReadPiece looks
    // into them for each character.
    m_sed = TWordPlcf(TableAt(m_fo->FcPlcfsed), kWordSedSize);
    m_bins[0].Table = TWordPlcf(TableAt(m_fo->FcPlcfbtePapx), m_w97 ? 4 : 2);
    m_bins[1].Table = TWordPlcf(TableAt(m_fo->FcPlcfbteChpx), m_w97 ? 4 : 2);
    TStoryInfo main{kStoryMain, 0, m_ccpText, m_fo->FcPlcffldMom};
    TStoryInfo footnotes{kStoryFootnotes, m_ccpText, m_ccpFtn, m_fo->FcPlcffldFtn};
    TStoryInfo headers{kStoryHeadersFooters, m_ccpText + m_ccpFtn, m_ccpHdd, m_fo->FcPlcffldHdr};
    // Annotations lie between the headers and the endnotes. They are not read, but their length
    // counts: with 1000, 50, 30 and 20 characters in front, the endnotes start at 1100.
    TStoryInfo endnotes{kStoryEndnotes, m_ccpText + m_ccpFtn + m_ccpHdd + m_ccpAtn, m_ccpEdn, m_fo->FcPlcffldEdn};

    ReadStory(main);
    if (!m_lastSectionFilled)
        ApplySectionProps(*m_sections.back(), -1);
    // The main text has a paragraph of its own, however empty.
    if (m_doc.ParCount() == 1)
        EndParagraph(true);
    // One paragraph is always open behind the last mark, so the closed ones are one fewer than
    // ParCount.
    m_doc.StoryCounts = {m_doc.ParCount() - 1, 0, 0, 0};
    int lastStory = kStoryMain;
    if (!Restricted()) {
        // Endnotes are read before headers although they lie behind them in the file; each story
        // carries its own base, so the order of reading is free.
        for (const TStoryInfo* story : {&footnotes, &endnotes, &headers}) {
            if (story->Length <= 0)
                continue;
            if (story == &headers)
                PrepareHeaderTable();
            // A story's count is the number of paragraphs closed while it was read: 12 before and
            // 15 after give 3.
            const int32_t start = m_doc.ParCount() - 1;
            ReadStory(*story);
            m_doc.StoryCounts[static_cast<size_t>(story->Story)] = m_doc.ParCount() - 1 - start;
            if (m_doc.ParCount() - 1 > start)
                lastStory = story->Story;
        }
    }
    // The paragraph still open: the driver drops an empty one at the end of
    // the main text; behind the other stories its marks go to the paragraph
    // before it.
    TPar& open = Current();
    if (lastStory == kStoryMain) {
        ++m_doc.StoryCounts[kStoryMain];
    } else if (open.CharCount() == 0 && m_doc.ParCount() > 1) {
        TPar& before = *m_doc.Paragraphs[m_doc.Paragraphs.size() - 2];
        TStreamWalker walker(open.Stream);
        TStreamElement e;
        while (walker.Next(e))
            if (e.IsItem && IsRangeMarkKind(e.Kind))
                AppendObjectRecord(before.Stream, e.Kind, e.Value);
        m_doc.Paragraphs.pop_back();
        // The open paragraph has just been removed, so CurrentPar has to move to the one before it
        // or it would point at nothing.
        m_c.CurrentPar = &before;
    } else {
        // An open paragraph with text, or the only one there is, is closed and counted to the last
        // story that added paragraphs.
        AppendSpecial(kCodeParEnd);
        ++m_doc.StoryCounts[static_cast<size_t>(lastStory)];
    }
}
