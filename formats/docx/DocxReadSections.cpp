// Headers, footers and section properties of a WordprocessingML package.

#include "formats/docx/DocxReadState.h"

#include "document/Fields.h"
#include "document/ParStream.h"
#include "document/TabManager.h"
#include "files/ReaderServices.h"
#include "files/RtfReader.h"
#include "formats/docx/DocxVocabulary.h"
#include "foundation/pictures/Metafile.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

void TDocxReader::ReadHeaderFooter(int slot, const std::string& id) {
    // While a header is read m_part is no longer the main part, so section properties inside it
    // cannot start another header here.
    if (!InMainPart() || Restricted())
        return;
    const TXML& part = LoadPartByRelId(id);
    if (&part == &EmptyXMLElement())
        return;
    std::vector<std::unique_ptr<TPar>> pars;
    std::vector<std::unique_ptr<TPar>>* const savedPars = m_pars;
    TPar* const savedPar = m_c.CurrentPar;
    const TXML* const savedPart = m_part;
    const bool savedInParagraph = m_inParagraph;
    // From here the body steps write into the local list, and relationship ids resolve against the
    // header part. The paragraph must exist before CurrentPar points to it. All four members are
    // put back at the end, so a new early return in between must restore them too.
    m_pars = &pars;
    pars.push_back(std::make_unique<TPar>(&m_doc));
    m_c.CurrentPar = pars.back().get();
    m_inParagraph = false;
    m_part = &part;

    // This field marks the extent of the story, and its handle is what the section's slot holds.
    auto range = std::make_unique<TField>();
    range->Kind = kFieldHeaderFooter;
    const TObjectHandle handle = AddField(std::move(range));
    AppendItem(kItemRangeStart, handle);
    ReadBlock(part);
    // Drops one empty paragraph at the end but keeps at least one, so back() below stays valid.
    if (pars.size() > 1 && pars.back()->CharCount() == 0)
        pars.pop_back();
    // The end mark goes into the last paragraph before the paragraphs are handed over. If that
    // paragraph has no characters, the field is removed, the slot keeps its earlier value and the
    // local paragraphs are dropped.
    if (pars.back()->CharCount() > 0) {
        AppendObjectRecord(pars.back()->Stream, kItemRangeEnd, handle);
        m_sections.back()->Slots[static_cast<size_t>(slot)] = handle;
        AppendStoryParagraphs(m_c, kStoryHeadersFooters, pars);
    } else {
        m_doc.Fields.Remove(handle);
    }
    m_pars = savedPars;
    m_c.CurrentPar = savedPar;
    m_part = savedPart;
    m_inParagraph = savedInParagraph;
}

void TDocxReader::ReadSectionProps(const TXML& sectPr) {
    TSection& section = *m_sections.back();
    // The document-wide note settings come first, so that footnotePr and endnotePr below change
    // only what they name.
    section.Footnotes = m_footnoteSettings;
    section.Endnotes = m_endnoteSettings;
    TPageParams& page = section.PageParams;
    for (size_t i = 0; i < sectPr.Count(); ++i) {
        const TXML& e = sectPr.Child(i);
        std::string a;
        // An absent attribute leaves the field alone; one that holds no number gives the fallback.
        // A top of "abc" becomes 1440.
        auto attr = [&](std::string_view name, int32_t fallback, int32_t& into) {
            if (e.FindWAttribute(name, a))
                into = NumberOr(a, fallback);
        };
        switch (DocxElementIndex(e.Name())) {
        case kDxCols: {
            TSectionFormat& f = section.Format;
            bool equal = true;
            OnOffAttr(e, "equalWidth", equal);
            f.EqualWidth = equal;
            // This count holds for equal columns; with unequal ones the list below replaces it.
            if (e.FindWAttribute("num", a))
                f.ColumnCount = std::clamp(NumberOr(a, 1), 1, kMaxColumns);
            bool line = false;
            OnOffAttr(e, "sep", line);
            f.LineBetween = line;
            if (e.FindWAttribute("space", a))
                f.Spacing = RtfPositiveLength(NumberOr(a, 720));
            if (!equal) {
                int32_t count = 0;
                // Columns without a width, or with a width of 0, are skipped, and count rather
                // than k is the index, so the stored columns have no gaps. A column without a
                // space gets 720.
                for (size_t k = 0; k < e.Count() && count < kMaxColumns; ++k) {
                    const TXML& col = e.Child(k);
                    std::string w, space;
                    if (DocxElementIndex(col.Name()) != kDxCol || !col.FindWAttribute("w", w) || NumberOr(w, 0) == 0)
                        continue;
                    col.FindWAttribute("space", space);
                    f.Columns[static_cast<size_t>(count)].Width = RtfPositiveLength(NumberOr(w, 0));
                    f.Columns[static_cast<size_t>(count)].SpaceAfter = RtfPositiveLength(NumberOr(space, 720));
                    ++count;
                }
                // An empty list of unequal columns still leaves one column.
                f.ColumnCount = std::max(1, count);
            }
            break;
        }
        case kDxFootnotePr: ReadNoteProps(e, section.Footnotes); break;
        case kDxEndnotePr: ReadNoteProps(e, section.Endnotes); break;
        case kDxHeaderReference:
        case kDxFooterReference: {
            std::string type;
            std::u16string id;
            // A reference lacking its type or its id is ignored. A type other than even or first
            // takes the ordinary slot.
            if (!e.FindWAttribute("type", type) || !e.FindAttribute("r:id", id))
                break;
            const bool header = DocxElementIndex(e.Name()) == kDxHeaderReference;
            const TDocxValue v = DocxValueIndex(type);
            const int slot = header ? (v == kDvEven ? kSlotEvenHeader : v == kDvFirst ? kSlotFirstHeader : kSlotHeader)
                                    : (v == kDvEven ? kSlotEvenFooter : v == kDvFirst ? kSlotFirstFooter : kSlotFooter);
            ReadHeaderFooter(slot, Narrow(id));
            break;
        }
        case kDxNoEndnote: page.SuppressEndnotes = OnOff(e); break;
        case kDxPgMar:
            attr("top", 1440, page.TopMargin);
            attr("bottom", 1440, page.BottomMargin);
            attr("left", 1800, page.LeftMargin);
            attr("right", 1800, page.RightMargin);
            attr("header", 720, page.HeaderDistance);
            attr("footer", 720, page.FooterDistance);
            // The limits are applied after all attributes are read, and also to margins the
            // element did not name. Top and bottom lose their sign, so -1440 counts as 1440; left
            // and right go to RtfPositiveLength with theirs.
            page.TopMargin = RtfPositiveLength(std::abs(Length(page.TopMargin)));
            page.BottomMargin = RtfPositiveLength(std::abs(Length(page.BottomMargin)));
            page.LeftMargin = RtfPositiveLength(Length(page.LeftMargin));
            page.RightMargin = RtfPositiveLength(Length(page.RightMargin));
            page.HeaderDistance = RtfPositiveLength(Length(page.HeaderDistance));
            page.FooterDistance = RtfPositiveLength(Length(page.FooterDistance));
            break;
        case kDxPgNumType: {
            // A start without a number becomes -1, which is also the lowest value allowed.
            if (e.FindWAttribute("start", a))
                section.PageNumberStart = std::clamp(NumberOr(a, -1), -1, 32767);
            std::string fmt;
            e.FindWAttribute("fmt", fmt);
            const TDocxValue v = DocxValueIndex(fmt);
            // These codes differ from those for notes in ReadNoteProps, where 1 is upper roman;
            // the two tables cannot be shared. The format is set even if the element gives only a
            // start, and an unlisted one becomes 0.
            section.PageNumberFormat = v == kDvLowerLetter ? 1 : v == kDvUpperLetter ? 2 : v == kDvLowerRoman ? 3
                                     : v == kDvUpperRoman ? 4 : 0;
            break;
        }
        case kDxPgSz:
            if (e.FindWAttribute("w", a))
                page.PageWidth = RtfPositiveLength(NumberOr(a, 12240));
            if (e.FindWAttribute("h", a))
                page.PageHeight = RtfPositiveLength(NumberOr(a, 15840));
            // Only the flag depends on this attribute; width and height are kept as given and not
            // swapped.
            if (e.FindWAttribute("orient", a))
                page.Orientation = a == "landscape";
            break;
        case kDxTitlePg: page.DifferentFirstPage = OnOff(e); break;
        case kDxType:
            // The type tells how this section begins, while BreakKind is kept on the section
            // before it. With sections A and B, B's type is written to A, and the first section's
            // type has nowhere to go. An unlisted type becomes a next-page break.
            if (m_sections.size() >= 2) {
                const TDocxValue v = DocxValueIndex(WVal(e));
                m_sections[m_sections.size() - 2]->Format.BreakKind = v == kDvContinuous ? kBreakContinuous
                    : v == kDvEvenPage ? kBreakEvenPage : v == kDvOddPage ? kBreakOddPage : kBreakNextPage;
            }
            break;
        default: break;
        }
    }
}
