// Master pages, headers and footers, columns and sections of an OpenDocument text.

#include "formats/odt/OdtReadState.h"

#include "document/Document.h"
#include "document/Fields.h"
#include "document/ParStream.h"
#include "editing/Bookmarks.h"
#include "files/ReaderServices.h"
#include "files/RtfReader.h"
#include "formats/odt/OdtNames.h"
#include "foundation/pictures/Metafile.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Cuts the document into sections and fills them with page size, margins, columns, headers and
// footers. A section ends where the last item and code of a paragraph are rewritten as a break
// that names it; m_sections lists the sections in the order they were added, so its back is the
// one still open. A new master page or a text section therefore closes the open section with
// BreakSectionAfter and then appends its successor with AppendSection. Headers and footers are
// read with the body's own methods, so the reader's paragraph state is set aside around them.
TSection& TOdtReader::AppendSection(const TSection* copyOf, int32_t breakKind) {
    ChargeDocumentMemory(m_c, static_cast<int64_t>(sizeof(TSection)) + 48);
    TSection& next = m_doc.AddSection();
    next.ResetFormat();
    if (copyOf) {
        next.AssignFormat(*copyOf);
        next.Slots = copyOf->Slots;
        // The master page name is kept beside the section, not in it, so a copy has to carry it
        // over here.
        m_masterNames[&next] = m_masterNames[copyOf];
    }
    next.Format.BreakKind = breakKind;
    m_doc.MakeFinalSection(next);
    m_sections.push_back(&next);
    return next;
}

// Makes the paragraph the last one of the section. The end is replaced in place, so stream and
// text keep their lengths. A paragraph without an item or a character is left alone, and callers
// test EndsSection first so that a break already there keeps its section.
void TOdtReader::BreakSectionAfter(TPar& par, TSection& section) {
    // The paragraph's end (the last item and the last code) becomes the break.
    TMemory& stream = par.Stream;
    if (stream.Size() < kItemSize || par.CharCount() == 0)
        return;
    const int32_t at = stream.Size() - kItemSize;
    PutRecord(stream.Data() + at, kItemSectionBreak, static_cast<uint32_t>(m_doc.SectionHandle(&section)));
    par.MutablePlainText().Data()[par.CharCount() - 1] = kCodeSectionBreak;
}

// Gives the waiting master page to a section. If the previous paragraph already ends a section, or
// there is none, no break is added and the last section takes the page itself.
void TOdtReader::ApplyMasterPage() {
    if (!m_masterPending)
        return;
    if (m_doc.Paragraphs.size() > 1) {
        TPar* previous = PreviousParagraph();
        if (previous && !EndsSection(*previous)) {
            BreakSectionAfter(*previous, *m_sections.back());
            AppendSection(nullptr, kBreakNextPage);
        }
    }
    TSection& last = *m_sections.back();
    m_masterNames[&last] = m_pendingMaster;
    // Header and footer paragraphs overwrite these formats and the list state. Without the copies
    // the body would go on with the formatting of the last footer.
    const TCharFormat savedBase = m_base, savedRun = m_run, savedLast = m_last;
    const TAutoListHandle savedList = m_list;
    const int savedDepth = m_depth;
    m_list = kNoAutoList;
    m_depth = -1;
    // Copied and cleared before the read, so that a call made while the headers are read finds
    // nothing pending.
    const std::u16string name = m_pendingMaster;
    m_masterPending = false;
    m_pendingMaster.clear();
    ReadMasterPage(name, last);
    m_base = savedBase;
    m_run = savedRun;
    m_last = savedLast;
    m_list = savedList;
    m_depth = savedDepth;
}

// Fills a section from a master page and its page layout. An unknown master page changes nothing;
// an unknown layout leaves size, margins and columns as they were.
void TOdtReader::ReadMasterPage(const std::u16string& name, TSection& section) {
    const TXML& master = ChildWith(m_stylesRoot->FindChild("office:master-styles"), "style:master-page", "style:name", name);
    if (!Exists(master))
        return;
    // The section before decides whether an absent header must be blanked out and whether the page
    // number format has changed.
    const auto self = std::find(m_sections.begin(), m_sections.end(), &section);
    const TSection* previous = self != m_sections.begin() && self != m_sections.end() ? *(self - 1) : nullptr;
    if (!Restricted()) {
        ReadHeaderFooter(master.FindChild("style:header"), kSlotHeader, section, previous);
        ReadHeaderFooter(master.FindChild("style:header-left"), kSlotEvenHeader, section, previous);
        ReadHeaderFooter(master.FindChild("style:footer"), kSlotFooter, section, previous);
        ReadHeaderFooter(master.FindChild("style:footer-left"), kSlotEvenFooter, section, previous);
        if (&section == m_sections.front())
            section.PageParams.DifferentOddEven =
                section.Slots[kSlotEvenHeader] != kNoObject || section.Slots[kSlotEvenFooter] != kNoObject;
    }
    std::u16string layoutName;
    if (!master.FindAttribute("style:page-layout-name", layoutName))
        return;
    const TXML& layout = ChildWith(m_stylesRoot->FindChild("office:automatic-styles"), "style:page-layout", "style:name", layoutName);
    if (!Exists(layout))
        return;
    const TXML& properties = layout.FindChild("style:page-layout-properties");
    TPageParams& page = section.PageParams;
    for (size_t i = 0; i < properties.AttributeCount(); ++i) {
        const std::u16string_view v = properties.AttributeValue(i);
        switch (OdtNameIndex(properties.AttributeName(i))) {
        case kOnFoPageWidth: page.PageWidth = std::max(kMinPageSide, RtfPositiveLength(Length(v))); break;
        case kOnFoPageHeight: page.PageHeight = std::max(kMinPageSide, RtfPositiveLength(Length(v))); break;
        case kOnFoMarginLeft: page.LeftMargin = RtfPositiveLength(Length(v)); break;
        case kOnFoMarginRight: page.RightMargin = RtfPositiveLength(Length(v)); break;
        case kOnFoMarginTop: page.TopMargin = RtfPositiveLength(Length(v)); break;
        case kOnFoMarginBottom: page.BottomMargin = RtfPositiveLength(Length(v)); break;
        case kOnStylePrintOrientation: page.Orientation = v == u"portrait" ? 0 : 1; break;
        case kOnStyleNumFormat: {
            section.PageNumberFormat = static_cast<uint8_t>(OdtNumberFormatLetter(v));
            // A change of number format restarts the count, such as from i, ii, iii to 1, 2, 3.
            if (previous && previous->PageNumberFormat != section.PageNumberFormat)
                section.PageNumberStart = 1;
            break;
        }
        default: break;
        }
    }
    // Has to follow the loop, because column widths are shares of the page width less its side
    // margins.
    ReadColumns(properties, section);
    const TXML& header = layout.FindChild("style:header-style").FindChild("style:header-footer-properties");
    if (HasAttr(header, "fo:margin-bottom")) {
        // The file's margin ends where the header begins, while TopMargin here reaches down to the
        // text. With a margin of 1440, a header gap of 283 and a minimum height of 567,
        // HeaderDistance becomes 1440 and TopMargin 1440 + 567 = 2007.
        page.HeaderDistance = page.TopMargin;
        const int32_t grow = std::max(RtfPositiveLength(Length(Attr(header, "fo:margin-bottom"))),
                                      HasAttr(header, "fo:min-height") ? RtfPositiveLength(Length(Attr(header, "fo:min-height"))) : 0);
        page.TopMargin = RtfPositiveLength(page.TopMargin + grow);
    }
    const TXML& footer = layout.FindChild("style:footer-style").FindChild("style:header-footer-properties");
    if (HasAttr(footer, "fo:margin-top")) {
        page.FooterDistance = page.BottomMargin;
        const int32_t grow = std::max(RtfPositiveLength(Length(Attr(footer, "fo:margin-top"))),
                                      HasAttr(footer, "fo:min-height") ? RtfPositiveLength(Length(Attr(footer, "fo:min-height"))) : 0);
        page.BottomMargin = RtfPositiveLength(page.BottomMargin + grow);
    }
}

// Reads one header or footer into paragraphs of its own and puts the handle of the field that
// encloses them in the section's slot; with nothing to keep, the slot stays kNoObject.
// ReadElements works on whatever m_pars, CurrentPar and the mode point at, so these are redirected
// first and put back last.
void TOdtReader::ReadHeaderFooter(const TXML& e, int slot, TSection& section, const TSection* previous) {
    section.Slots[static_cast<size_t>(slot)] = kNoObject;
    std::vector<std::unique_ptr<TPar>> pars;
    std::vector<std::unique_ptr<TPar>>* const savedPars = m_pars;
    TPar* const savedPar = m_c.CurrentPar;
    const bool savedInParagraph = m_inParagraph;
    const int savedMode = m_mode;
    std::vector<const TXML*> savedDeferred;
    savedDeferred.swap(m_deferred);
    m_pars = &pars;
    pars.push_back(std::make_unique<TPar>(&m_doc));
    m_c.CurrentPar = pars.back().get();
    auto range = std::make_unique<TField>();
    range->Kind = kFieldHeaderFooter;
    const TObjectHandle handle = AddField(std::move(range));
    AppendItem(kItemRangeStart, handle);
    bool keep = false;
    if (!Exists(e)) {
        // An empty one stops the previous section's from going on here.
        if (previous && previous->Slots[static_cast<size_t>(slot)] != kNoObject) {
            AppendSpecial(kCodeParEnd);
            AppendItem(kItemRangeEnd, handle);
            keep = true;
        }
    } else {
        m_mode = kModeHeaderFooter;
        m_inParagraph = false;
        ReadElements(e);
        // A trailing empty paragraph would add a blank line. The size test keeps at least one, as
        // back() is used next.
        if (pars.size() > 1 && pars.back()->CharCount() == 0)
            pars.pop_back();
        if (pars.back()->CharCount() > 0) {
            // Written straight to the last remaining paragraph, because the current one may be the
            // one just removed.
            AppendObjectRecord(pars.back()->Stream, kItemRangeEnd, handle);
            keep = true;
        }
    }
    if (keep) {
        section.Slots[static_cast<size_t>(slot)] = handle;
        AppendStoryParagraphs(m_c, kStoryHeadersFooters, pars);
    } else {
        // The local paragraphs that name this handle go away on return, so the field must go as
        // well.
        m_doc.Fields.Remove(handle);
    }
    m_deferred.swap(savedDeferred);
    m_pars = savedPars;
    m_c.CurrentPar = savedPar;
    m_inParagraph = savedInParagraph;
    m_mode = savedMode;
}

void TOdtReader::ReadColumns(const TXML& properties, TSection& section) {
    const TXML& columns = properties.FindChild("style:columns");
    std::u16string countText;
    if (!columns.FindAttribute("fo:column-count", countText))
        return;
    TSectionFormat& f = section.Format;
    const int32_t count = std::clamp(IntOr(countText, 1), 1, kMaxColumns);
    f.ColumnCount = count;
    f.Spacing = RtfPositiveLength(Length(Attr(columns, "fo:column-gap")));
    f.EqualWidth = 0;
    std::array<int32_t, kMaxColumns> relative{};
    int32_t filled = 0;
    for (size_t i = 0; i < columns.Count(); ++i) {
        const TXML& c = columns.Child(i);
        const int name = OdtNameIndex(c.Name());
        if (name == kOnStyleColumnSep) {
            f.LineBetween = Attr(c, "style:style") == u"none" ? 0 : 1;
            continue;
        }
        if (name != kOnStyleColumn || filled >= kMaxColumns)
            continue;
        const std::u16string width = Attr(c, "style:rel-width");
        // A relative width ends in a star, which is cut off: "4819*" gives 4819. A single
        // character counts as no width.
        if (width.size() > 1)
            relative[static_cast<size_t>(filled)] = std::clamp(IntOr(width.substr(0, width.size() - 1), 0), 0, 1 << 20);
        f.Columns[static_cast<size_t>(filled)].SpaceAfter =
            HasAttr(c, "fo:end-indent") ? RtfPositiveLength(Length(Attr(c, "fo:end-indent"))) : f.Spacing;
        if (filled > 0) {
            TColumnEntry& before = f.Columns[static_cast<size_t>(filled - 1)];
            // A gap is stored once, after the column on its left, so this column's start indent is
            // added there.
            before.SpaceAfter = RtfPositiveLength(before.SpaceAfter + Length(Attr(c, "fo:start-indent")));
        }
        ++filled;
    }
    const TPageParams& page = section.PageParams;
    const int32_t w = std::max(0, page.PageWidth - page.LeftMargin - page.RightMargin);
    int64_t sum = 0;
    for (int32_t i = 0; i < filled; ++i)
        sum += relative[static_cast<size_t>(i)];
    if (sum <= 0) {
        // Without relative widths the columns share the text width equally.
        f.EqualWidth = 1;
        return;
    }
    for (int32_t i = 0; i < count; ++i) {
        TColumnEntry& c = f.Columns[static_cast<size_t>(i)];
        // The share is rounded to the nearest unit, then gives up half of the gap on either side.
        // With a text width of 9000, widths 1* and 2* and a gap of 720, the shares are 3000 and
        // 6000 and the columns 2640 and 5640, which make 9000 again with the gap.
        const int64_t share = relative[static_cast<size_t>(i)] * int64_t{w};
        int32_t width = static_cast<int32_t>((share + sum / 2) / sum);
        if (i + 1 < count)
            width -= c.SpaceAfter >> 1;
        if (i > 0)
            width -= f.Columns[static_cast<size_t>(i - 1)].SpaceAfter >> 1;
        c.Width = std::max(0, width);
    }
}

// Gives a text section a document section of its own, so that its columns hold for its text alone.
// Inside another section, outside the main text or in restricted reading, just the content is
// read.
void TOdtReader::ReadSection(const TXML& e) {
    if (m_inSection || m_mode != kModeMain || Restricted()) {
        ReadElements(e);
        return;
    }
    m_inSection = true;
    // The last paragraph so far is the one the section's text starts in, so the one at n - 2 is
    // the last before it.
    const size_t n = m_doc.Paragraphs.size();
    ReadElements(e);
    m_inSection = false;
    if (m_doc.Paragraphs.size() <= n)
        return;
    TSection* const last = m_sections.back();
    // With no text before it, or a break already there, the text section takes over the last
    // section instead of opening another.
    TSection* own = last;
    if (n > 1 && !EndsSection(*m_doc.Paragraphs[n - 2])) {
        BreakSectionAfter(*m_doc.Paragraphs[n - 2], *last);
        own = &AppendSection(last, kBreakContinuous);
    }
    // The text after the section goes on as before it.
    TSection after(&m_doc);
    after.AssignFormat(*last);
    after.Slots = last->Slots;
    const std::u16string master = m_masterNames[last];
    const TXML& style = ChildWith(m_content->FindChild("office:automatic-styles"), "style:style", "style:name",
                                  Attr(e, "text:style-name"));
    if (Exists(style))
        ReadColumns(style.FindChild("style:section-properties"), *own);
    if (TPar* end = PreviousParagraph(); end && !EndsSection(*end)) {
        BreakSectionAfter(*end, *own);
        AppendSection(&after, kBreakContinuous);
        // The local copy has no master page name recorded, so the name saved above is set by hand.
        m_masterNames[m_sections.back()] = master;
    }
}
