// Sections, and the marks that cut the text into stories: bookmarks,
// notes, headers and footers.

#include "formats/msword/WordReadState.h"

#include "document/Fields.h"
#include "document/ParStream.h"
#include "files/ReaderServices.h"
#include "formats/msword/WordReadPictures.h"

#include <algorithm>
#include <memory>
#include <vector>

// --- Sections -----------------------------------------------------------------------------------

void TWordReader::ReadSepAt(int32_t cp, TSepRecord& sep) {
    sep = TSepRecord{};
    sep.S = WordSepDefaults;
    if (m_sed.Count() == 0)
        return;
    // A negative position asks for the last section.
    size_t i = m_sed.Count() - 1;
    if (cp >= 0) {
        i = 0;
        // Stops at the last section that starts at or before cp. With starts 0 and 100, position
        // 99 finds the first section and 100 the second; a position past the end stays with the
        // last one.
        while (i + 1 < m_sed.Count() && m_sed.Cp(i + 1) <= cp)
            ++i;
    }
    const int32_t fcSepx = m_sed.Element(i).S32(2);
    // An offset of -1 means the section stores no properties, and the defaults set above stand.
    if (fcSepx != -1) {
        std::vector<uint8_t> sepx;
        // The length is taken out as a value before the second MainRange call, which may reuse the
        // same scratch buffer.
        const uint16_t cb = MainRange(static_cast<uint32_t>(fcSepx), 2, sepx).U16(0);
        m_sepRecord = &sep;
        sep.S = TWordSepDefaults{};
        // Undefined first, so the defaults fill only what the SEPX leaves.
        TWordSepDefaults undefined;
        // Treats the structure as a plain row of int32_t, as the merge below does. A field of
        // another type or size in TWordSepDefaults would break both.
        std::fill_n(reinterpret_cast<int32_t*>(&undefined), sizeof undefined / sizeof(int32_t), kU);
        sep.S = undefined;
        ApplyGrpprl(MainRange(static_cast<uint32_t>(fcSepx) + 2u, cb, sepx), TGrpprl::Section);
        int32_t* values = reinterpret_cast<int32_t*>(&sep.S);
        const int32_t* defaults = reinterpret_cast<const int32_t*>(&WordSepDefaults);
        // Fields the sprms left undefined take their default. One whose default is itself kU stays
        // undefined, which is what ApplySectionProps tests for in the note settings.
        for (size_t k = 0; k < sizeof sep.S / sizeof(int32_t); ++k)
            if (values[k] == kU)
                values[k] = defaults[k];
        m_sepRecord = nullptr;
    }
    // The properties of the current piece come last and so win over those of the section.
    // m_pieceProps is set just while they are applied.
    if (!m_piecePrm.empty()) {
        m_sepRecord = &sep;
        m_pieceProps = true;
        ApplyGrpprl(TWordBytes(m_piecePrm), TGrpprl::Section);
        m_pieceProps = false;
        m_sepRecord = nullptr;
    }
}

// Carries the properties of the Word section at cp over to the given section. The first entry of
// m_sections must already exist, since settings shared by the whole document are copied from it.
// Each call also adds one header mask, so sections have to be passed once each and in document
// order.
void TWordReader::ApplySectionProps(TSection& section, int32_t cp) {
    TSepRecord sep;
    ReadSepAt(cp, sep);
    const TWordSepDefaults& s = sep.S;
    TPageParams& page = section.PageParams;
    const TPageParams& first = m_sections.front()->PageParams;
    page.Orientation = s.Orientation != 1;
    page.PageWidth = std::max(s.PageWidth, 1);
    page.PageHeight = std::max(s.PageHeight, 1);
    // A negative top or bottom margin (stored as a large unsigned value)
    // keeps its size: the text does not move for headers then.
    auto margin = [](int32_t v) { return v > 32767 ? 65536 - v : v; };
    page.LeftMargin = margin(s.LeftMargin);
    page.RightMargin = margin(s.RightMargin);
    page.TopMargin = margin(s.TopMargin);
    page.BottomMargin = margin(s.BottomMargin);
    page.HeaderDistance = s.HeaderDistance;
    page.FooterDistance = s.FooterDistance;
    page.DifferentFirstPage = s.TitlePage != 0;
    page.SuppressEndnotes = s.EndnotesPerSection == 0;
    // Mirrored margins and differing odd and even pages are taken from the first section, whose
    // own values are left as they are.
    if (&section != m_sections.front()) {
        page.MirrorMargins = first.MirrorMargins;
        page.DifferentOddEven = first.DifferentOddEven;
    }
    m_headerMasks.push_back(s.HeaderMask95);
    TSectionFormat& f = section.Format;
    f.ColumnCount = std::clamp(s.ColumnCount, 1, kMaxColumns);
    f.EqualWidth = s.EvenlySpaced;
    f.Spacing = s.ColumnSpacing;
    for (int i = 0; i < kMaxColumns; ++i) {
        f.Columns[static_cast<size_t>(i)].Width = sep.Columns[static_cast<size_t>(i)].Width;
        f.Columns[static_cast<size_t>(i)].SpaceAfter = sep.Columns[static_cast<size_t>(i)].Spacing;
    }
    f.LineBetween = s.LineBetween;
    section.PageNumberFormat = WordNfcToPageNumberStyle(static_cast<uint8_t>(s.PageNumberFormat));
    // -1 stands for numbering that is not restarted in this section.
    section.PageNumberStart = s.PageNumberRestart ? s.PageNumberStart : -1;
    const TSection& firstSection = *m_sections.front();
    // Copied before the section's own values are taken, so that these override the first section's
    // and the gaps keep them.
    if (&section != &firstSection) {
        section.Footnotes = firstSection.Footnotes;
        section.Endnotes = firstSection.Endnotes;
    }
    auto take = [](int32_t v, int32_t& into) {
        // An undefined value leaves the inherited one in place.
        if (v != kU)
            into = v;
    };
    take(s.FootnotePosition, section.Footnotes.Position);
    take(s.FootnoteFormat, section.Footnotes.NumberFormat);
    if (s.FootnoteStart != kU)
        section.Footnotes.StartNumber = std::clamp(s.FootnoteStart, 1, 16383);
    if (s.FootnoteRestart != kU)
        section.Footnotes.Restart = static_cast<uint8_t>(std::clamp(s.FootnoteRestart, 0, 2));
    take(s.EndnoteFormat, section.Endnotes.NumberFormat);
    if (s.EndnoteStart != kU)
        section.Endnotes.StartNumber = std::clamp(s.EndnoteStart, 1, 16383);
    if (s.EndnoteRestart != kU)
        section.Endnotes.Restart = static_cast<uint8_t>(std::clamp(s.EndnoteRestart, 0, 2));
    section.Endnotes.Position = firstSection.Endnotes.Position;
}

// Closes the section whose break character stands at cp and opens the next. A section gets its
// properties when it ends, so the new one holds just reset formatting until its own end is
// reached.
void TWordReader::StartSection(int32_t cp) {
    TSection& ending = *m_sections.back();
    AppendChar(kItemSectionBreak, static_cast<uint32_t>(m_doc.SectionHandle(&ending)), kCodeSectionBreak);
    // Memory is charged before the section is made, so a refusal comes before the document grows.
    ChargeDocumentMemory(m_c, static_cast<int64_t>(sizeof(TSection)) + 48);
    TSection& next = m_doc.AddSection();
    next.ResetFormat();
    m_doc.MakeFinalSection(next);
    TSepRecord sep;
    // Word stores with each section how that section begins, while here the kind of break belongs
    // to the section before it. The kind is therefore read at cp + 1, the first position of the
    // next section. Values other than 0, 2, 3 and 4 leave the break kind alone.
    ReadSepAt(cp + 1, sep);
    switch (sep.S.BreakKind) {
    case 0: ending.Format.BreakKind = kBreakContinuous; break;
    case 2: ending.Format.BreakKind = kBreakNextPage; break;
    case 3: ending.Format.BreakKind = kBreakEvenPage; break;
    case 4: ending.Format.BreakKind = kBreakOddPage; break;
    default: break;
    }
    const int32_t kind = ending.Format.BreakKind;
    ApplySectionProps(ending, cp);
    ending.Format.BreakKind = kind;
    // Added only now, because the back of the list had to be the ending section up to this point.
    m_sections.push_back(&next);
    EndParagraph(false);
}

// --- Marks ------------------------------------------------------------------------------------------

void TWordReader::LoadMarkTables(const TStoryInfo& story) {
    // Base turns the positions of a table into positions in the whole text, where the stories
    // follow one another. An element size of 0 describes a table of positions with no data
    // attached. Bookmarks and note references have base 0.
    auto load = [&](TMarkKind kind, uint16_t offset, size_t elementSize, int32_t base) {
        TMarkTable& t = m_marks[kind];
        t = TMarkTable{};
        t.Plcf = TWordPlcf(TableAt(offset), elementSize);
        t.Base = base;
        t.Count = t.Plcf.Count();
    };
    load(kMarkBkf, m_fo->FcPlcfbkf, kWordBkfSize, 0);
    load(kMarkBkl, m_fo->FcPlcfbkl, 0, 0);
    load(kMarkFtnRef, m_fo->FcPlcffndRef, kWordFrdSize, 0);
    load(kMarkEdnRef, m_fo->FcPlcfendRef, kWordFrdSize, 0);
    // Cleared for each story, so that note texts raise events only while their own story is read.
    m_marks[kMarkFtnTxt] = TMarkTable{};
    m_marks[kMarkEdnTxt] = TMarkTable{};
    m_marks[kMarkHdd] = TMarkTable{};
    // Headers follow the main text and the footnotes. Count stays 0 here, as their positions come
    // from m_hdd instead.
    m_marks[kMarkHdd].Base = m_ccpText + m_ccpFtn;
    if (story.Story == kStoryFootnotes)
        load(kMarkFtnTxt, m_fo->FcPlcffndTxt, 0, m_ccpText);
    // Endnotes come after text, footnotes, headers and annotations. With lengths 1000, 200, 50 and
    // 0 their story starts at 1250.
    if (story.Story == kStoryEndnotes)
        load(kMarkEdnTxt, m_fo->FcPlcfendTxt, 0, m_ccpText + m_ccpFtn + m_ccpHdd + m_ccpAtn);
    m_fields = TWordPlcf(TableAt(story.FieldTable), kWordFldSize);
}

int32_t TWordReader::NextEvent(int32_t from) const {
    // The smallest position at or after `from` over the mark tables, or kNoEvent when none is
    // left. HandleEvents returns early on other positions, so a mark missed here would not be
    // handled.
    int32_t next = kNoEvent;
    for (int k = 0; k < kMarkKinds; ++k) {
        const TMarkTable& t = m_marks[k];
        if (k == kMarkHdd) {
            if (m_story && m_story->Story == kStoryHeadersFooters)
                for (int32_t cp : m_hdd)
                    if (cp + t.Base >= from) {
                        next = std::min(next, cp + t.Base);
                        break;
                    }
            continue;
        }
        // Tables sorted by CP: the first one at or after the position.
        size_t lo = 0, hi = t.Count;
        while (lo < hi) {
            const size_t mid = (lo + hi) / 2;
            if (t.Plcf.Cp(mid) + t.Base < from)
                lo = mid + 1;
            else
                hi = mid;
        }
        if (lo < t.Count)
            next = std::min(next, t.Plcf.Cp(lo) + t.Base);
    }
    return next;
}

void TWordReader::HandleNoteText(int kind, size_t j) {
    const bool endnote = kind == kMarkEdnTxt;
    // A note's text runs until the next one starts, so the open note is closed before anything
    // else, even when no new one follows.
    if (m_openNote != kNoObject) {
        AppendEndItem(m_openNote, false);
        ForgetOpenMark(m_openNote);
        m_openNote = kNoObject;
    }
    const std::vector<TObjectHandle>& refs = m_refs[endnote ? 1 : 0];
    // Entry j belongs to the j-th reference collected from the main text. An entry beyond the
    // references closes the previous note and opens none.
    if (j >= refs.size())
        return;
    const TObjectHandle handle = AddReadNoteText(m_c, refs[j], endnote);
    AppendItem(kItemRangeStart, handle);
    m_c.OpenFields.push_back(handle);
    m_openNote = handle;
}

void TWordReader::HandleHeaderBoundary(int32_t cp) {
    const int32_t base = m_marks[kMarkHdd].Base;
    if (m_openHeader != kNoObject) {
        // Removes the closing paragraph when it is empty and the story has another one before it.
        // A header opened in paragraph 7 with text there and an empty paragraph 8 is now at 9: 9 -
        // 7 = 2, so paragraph 8 goes.
        if (Current().Index - m_headerStartPars >= 2)
            if (TPar* previous = Previous(); previous && previous->CharCount() <= 1) {
                // Word ends every header story with a paragraph of its own.
                const int32_t at = previous->Index;
                m_doc.Paragraphs.erase(m_doc.Paragraphs.begin() + at);
                // Index must match the place in the list, since Previous() looks up neighbours by
                // it.
                for (size_t k = static_cast<size_t>(at); k < m_doc.Paragraphs.size(); ++k)
                    m_doc.Paragraphs[k]->Index = static_cast<int32_t>(k);
            }
        AppendEndItem(m_openHeader, false);
        ForgetOpenMark(m_openHeader);
        m_openHeader = kNoObject;
    }
    // Of several stories that start here the last one holds the text.
    int32_t entry = -1;
    // Runs to the end without stopping, so the last match wins. An empty story starts where its
    // successor does, and this passes over it.
    for (size_t i = 0; i < m_hdd.size(); ++i)
        if (m_hdd[i] + base == cp)
            entry = static_cast<int32_t>(i);
    // The last position merely closes the story before it, so it opens nothing.
    if (entry < 0 || static_cast<size_t>(entry) + 1 >= m_hdd.size())
        return;
    // Six stories to a section: entry 13 is slot 1 of section 2, both counted from 0.
    const size_t section = static_cast<size_t>(entry) / 6;
    const int slot = entry % 6;
    if (section >= m_sections.size())
        return;
    auto story = std::make_unique<TField>();
    story->Kind = kFieldHeaderFooter;
    const TObjectHandle handle = AddField(std::move(story));
    AppendItem(kItemRangeStart, handle);
    m_c.OpenFields.push_back(handle);
    m_sections[section]->Slots[static_cast<size_t>(slot)] = handle;
    m_openHeader = handle;
    // Kept for the next boundary, which needs to know how many paragraphs the story has filled.
    m_headerStartPars = Current().Index;
}

void TWordReader::HandleEvents(int32_t cp) {
    // The end of a reference is not in the mark tables, so it is checked ahead of the early return
    // below.
    if (m_pendingRef != kNoObject && cp == m_pendingEnd) {
        if (!Restricted())
            AppendItem(kItemRangeEnd, m_pendingRef);
        ForgetOpenMark(m_pendingRef);
        m_pendingRef = kNoObject;
    }
    if (cp != m_nextEvent)
        return;
    const bool inHeader = m_story->Story == kStoryHeadersFooters;
    // Visits each entry at cp in table order, as several marks may share a position.
    auto entriesAt = [&](TMarkKind kind, auto&& handle) {
        const TMarkTable& t = m_marks[kind];
        for (size_t j = 0; j < t.Count; ++j)
            if (t.Plcf.Cp(j) + t.Base == cp)
                handle(j);
    };
    // Starts are handled before ends, so that a bookmark that starts and ends at the same position
    // is open by the time it is closed.
    entriesAt(kMarkBkf, [&](size_t j) {
        if (inHeader || j >= m_bookmarks.size())
            return;
        TField* mark = m_doc.Fields.Get(m_bookmarks[j]);
        if (!mark)
            return;
        // Noted before the start item is appended, so the offset is that of the item itself.
        mark->StartPar = Current().Index;
        mark->StartOffset = Current().CharCount();
        AppendItem(kItemRangeStart, m_bookmarks[j]);
        m_c.OpenFields.push_back(m_bookmarks[j]);
        // The index of this bookmark's end in the table of ends. The two tables are sorted
        // separately, so start j need not belong to end j.
        m_bookmarkIbkl[j] = m_marks[kMarkBkf].Plcf.Element(j).U16(0);
    });
    entriesAt(kMarkBkl, [&](size_t j) {
        for (size_t b = m_bookmarks.size(); b-- > 0;) {
            // Outside headers the end is matched through the index saved at the start. In headers
            // starts are skipped and no index is saved, so the entry number itself picks the
            // bookmark to remove.
            if (m_bookmarkIbkl[b] != static_cast<int32_t>(j) && !(inHeader && b == j))
                continue;
            const TObjectHandle handle = m_bookmarks[b];
            if (inHeader) {
                // Bookmarks in headers and footers are not kept.
                if (m_doc.Fields.Get(handle))
                    m_doc.Fields.Remove(handle);
                ForgetOpenMark(handle);
                m_bookmarkIbkl[b] = -2;
                return;
            }
            // False when the current paragraph is still empty and the bookmark began in an earlier
            // one, as when it ends right behind a paragraph mark.
            const bool here = Current().CharCount() > 0 || MarkStartsCurrentParagraph(handle, m_c);
            AppendEndItem(handle, here);
            ForgetOpenMark(handle);
            // -2 equals no entry number, so a closed bookmark is not matched again.
            m_bookmarkIbkl[b] = -2;
            return;
        }
    });
    bool reference = false;
    for (const TMarkKind kind : {kMarkFtnRef, kMarkEdnRef}) {
        entriesAt(kind, [&](size_t j) {
            // At most one reference is taken at a position, and footnotes are looked at first.
            if (Restricted() || reference)
                return;
            reference = true;
            std::vector<TObjectHandle>& refs = m_refs[kind == kMarkEdnRef ? 1 : 0];
            if (m_curX.Deleted == 1) {
                // A deleted reference keeps an empty place in the list. Without it the later note
                // texts, matched by number in HandleNoteText, would go to the wrong references.
                refs.push_back(kNoObject);
                return;
            }
            auto ref = std::make_unique<TField>();
            ref->Kind = kFieldNoteReference;
            ref->Automatic = m_marks[kind].Plcf.Element(j).U16(0) != 0;
            ref->Endnote = kind == kMarkEdnRef;
            const TObjectHandle handle = AddField(std::move(ref));
            AppendItem(kItemRangeStart, handle);
            m_c.OpenFields.push_back(handle);
            refs.push_back(handle);
            m_pendingRef = handle;
            // A reference covers one character, so its range is closed when the next position is
            // handled.
            m_pendingEnd = cp + 1;
        });
    }
    if (reference) {
        // The next event has to be found on this way out too, or m_nextEvent would stay at cp and
        // later marks would be missed.
        m_nextEvent = NextEvent(cp + 1);
        return;
    }
    entriesAt(kMarkFtnTxt, [&](size_t j) { HandleNoteText(kMarkFtnTxt, j); });
    entriesAt(kMarkEdnTxt, [&](size_t j) { HandleNoteText(kMarkEdnTxt, j); });
    if (inHeader)
        HandleHeaderBoundary(cp);
    m_nextEvent = NextEvent(cp + 1);
}

void TWordReader::PrepareHeaderTable() {
    const TWordPlcf table(TableAt(m_fo->FcPlcfhdd), 0);
    std::vector<int32_t> cps;
    // Reads one position more than there are stories, the closing one, which marks the end of the
    // last story.
    for (size_t i = 0; i <= table.Count() && table.Count() > 0; ++i)
        cps.push_back(table.Cp(i));
    // Word 6/95 stores just the stories that exist. They are spread out here to six per section,
    // the layout HandleHeaderBoundary divides by.
    if (!m_w97 && !cps.empty()) {
        std::vector<int32_t> wide;
        size_t at = 0;
        auto group = [&](int32_t mask) {
            for (int k = 0; k < 6; ++k) {
                // A slot takes the current position, and a set bit moves on to the next. Mask 2
                // over positions 0 and 40 gives 0, 0, 40, 40, 40, 40: slot 1 runs from 0 to 40 and
                // the others are empty. The limit on the index keeps a mask with too many bits on
                // the closing position.
                const int32_t cp = cps[std::min(at, cps.size() - 1)];
                wide.push_back(cp);
                if ((mask >> k) & 1)
                    at = std::min(at + 1, cps.size() - 1);
            }
        };
        group(m_dop[kDopGrpfIhdt] & 0xE0);
        // One mask per section in document order, so ApplySectionProps must have run for the
        // sections before this.
        for (int32_t mask : m_headerMasks)
            group(mask);
        // Adds at least the closing position, without which the last slot would have no end and
        // would not be opened.
        for (; at < cps.size(); ++at)
            wide.push_back(cps[at]);
        cps = std::move(wide);
    }
    // The first six stories are the separators of footnotes and endnotes, not headers. Once they
    // are gone, entry 0 is slot 0 of the first section: 19 positions leave 13, two sections of six
    // and the closing one. With six or fewer there are no headers at all.
    if (cps.size() > 6)
        cps.erase(cps.begin(), cps.begin() + 6);
    else
        cps.clear();
    m_hdd = std::move(cps);
}
