/*
 * Writes the description of one section as a single string of text mixed with control characters
 * for links, check boxes, bold and headings. DescribeSection goes through six groups in a fixed
 * order; Heading starts each one, and its body is added only if the group's bit is set in the
 * options. Each link carries a number that tells what was clicked, so the numbers used here have
 * to match the code that handles the clicks.
 */
#include "dialogs/panels/SectionDescription.h"

#include "dialogs/misc/SectionsPanel.h"
#include "document/Document.h"
#include "document/Page.h"
#include "document/PaperSizes.h"
#include "document/Sections.h"
#include "files/FileServices.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/text/NumberText.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace {

// The position is the group's number, which serves both as its bit in the options and as the link
// code of its heading.
const char* const kGroupNames[6] = {"Breaks", "Page Settings", "Column Settings", "Page Numbering", "Headers/Footers",
                                    "Footnotes/Endnotes"};
const char* const kBreakNames[4] = {"continuous section break", "next page section break", "even page section break",
                                    "odd page section break"};
// Slot names in the order the lines are written.
const char* const kSlotNames[6] = {"Even Page header", "Odd Page header", "Even Page footer", "Odd Page footer",
                                   "First Page header", "First Page footer"};
// Indexes into both kSlotNames and a section's Slots. The lines come out as odd header, odd
// footer, even header, even footer, first page header, first page footer.
constexpr int kSlotOrder[6] = {1, 3, 0, 2, 4, 5};

// The code stands between its own two marks ahead of the label, and the same link mark opens and
// closes the whole.
std::string Link(int32_t code, const std::string& label) {
    return std::string(1, char(kSpLink)) + char(kSpCodeStart) + std::to_string(code) + char(kSpCodeEnd) + label +
           char(kSpLink);
}

// Section codes start at 42, after all the fixed ones, because their number has no upper limit:
// index 2 gives code 44 and the label "Section 3".
std::string SectionLink(int32_t index) { return Link(42 + index, "Section " + std::to_string(index + 1)); }

// Only the box is the link; the caption that callers add after it is plain text.
std::string CheckBox(int32_t code, bool checked) {
    return Link(code, std::string(1, char(checked ? kSpChecked : kSpUnchecked)));
}

std::string Raised(std::string text) {
    if (!text.empty())
        text[0] = char(std::toupper(uint8_t(text[0])));
    return text;
}

std::string Number(int32_t twips) {
    // The measure comes in hundredths of the unit, so 850 is written "8.50" and 1105 "11.05"; the
    // extra zero keeps two decimals when the remainder is below 10.
    const int32_t v = TwipsToMeasureUnit(twips);
    return std::to_string(v / 100) + "." + (std::abs(v % 100) < 10 ? "0" : "") + std::to_string(std::abs(v % 100));
}

std::string Hundredths(int32_t twips) { return Number(twips) + MeasureUnitSuffix(); }

// Compares the handle with what the laid-out pages hold, so without any pages the answer is false.
// Empty page entries are skipped.
bool SlotUsedByAPage(TDoc& doc, TObjectHandle handle) {
    for (const auto& page : doc.Pages)
        if (page && (page->Header == handle || page->Footer == handle))
            return true;
    return false;
}

// Callers may end their text with a line end or without one: trailing ones are removed first, then
// two are added, one to end the line and one for the empty line. The first heading gets neither.
// The name follows a target mark with the group's number, and the colon appears only when the
// group is open.
void Heading(std::string& text, int group, bool expanded) {
    // Groups are parted by one empty line.
    while (!text.empty() && text.back() == '\r')
        text.pop_back();
    if (!text.empty())
        text += "\r\r";
    text += Link(group, std::string(1, char(expanded ? kSpExpanded : kSpCollapsed)));
    text += std::string(1, char(kSpBold)) + char(kSpTarget) + char(kSpCodeStart) + std::to_string(group) +
            char(kSpCodeEnd) + kGroupNames[group] + (expanded ? ":" : "") + char(kSpBold) + char(kSpTarget);
    if (expanded)
        text += "\r";
}

// Sections joined by continuous breaks show the pages of the first of
// them: the section's own page settings do not show while it follows one.
std::string ContinuousRunNote(const std::vector<TSection*>& sections, int32_t index) {
    // A section's BreakKind describes the break after it, so the walk looks at the section before.
    // If sections 0 and 1 both end in continuous breaks, index 2 leads back to 0 and the note
    // speaks of a series; index 1 also leads to 0, but over a single break.
    int32_t first = index;
    while (first > 0 && sections[size_t(first - 1)]->Format.BreakKind == kBreakContinuous)
        --first;
    if (first == index)
        return {};
    const std::string n = std::to_string(index + 1);
    const std::string source = SectionLink(first);
    const bool series = index - first > 1;
    const std::string joined = series ? "a series of \tContinuous\t Section Breaks" : "a \tContinuous\t Section Break";
    const std::string breaks = series ? "section breaks" : "section break";
    const std::string pattern =
        "\tNote:\t The above settings are those of Section %s. Even so, the pages of Section %s currently display "
        "with the margins and page format of %s. This is because Section %s is separated from %s by " + joined +
        ". If you want the Section %s pages to display with their own individual settings, you need to change the "
        "\ttype\t of " + breaks + " separating Section %s from %s.\r%s";
    // The values fill the nine places in order, so a change to the wording has to keep both in
    // step. The source already includes the word "Section", while n is the bare number.
    return FillMessage(pattern.c_str(), {n, n, source, n, source, n, n, source, Link(6, "Click here to change break type")}) +
           "\r";
}

} // namespace

// Blank means a single paragraph whose range ends at offset 1 or before. Without the hook, or when
// it finds no range for the handle, the answer is also true.
bool HeaderFooterIsBlank(TDoc& doc, uint32_t handle) {
    TFragment range;
    if (!MarksIndexHooks().MarkRange || !MarksIndexHooks().MarkRange(doc, handle, range))
        return true;
    return range.Start.Par == range.End.Par && range.End.Offset <= 1;
}

std::string DescribeSection(TDoc& doc, int32_t index) {
    const auto& sections = doc.SectionRanges();
    // Covers a negative index as well, such as -1 for no choice, and a document without sections.
    if (index < 0 || index >= int32_t(sections.size()))
        return "<No section selected>";
    const TSection& s = *sections[size_t(index)];
    const int32_t count = int32_t(sections.size());
    const uint8_t open = Options().Internal.SectMan_PropCategories;
    // The shift binds tighter than the mask: a value of 5 opens groups 0 and 2.
    auto expanded = [open](int group) { return (open >> group & 1) != 0; };
    std::string text;

    // A lone section has no breaks, so the group is left out together with its heading.
    if (count > 1) {
        Heading(text, 0, expanded(0));
        if (expanded(0)) {
            if (index > 0) {
                // The break before this section is stored with the previous one. The clamp keeps
                // an unexpected kind within the four names.
                const int32_t kind = std::clamp(sections[size_t(index - 1)]->Format.BreakKind, 0, 3);
                text += FillMessage("%s before.", {Link(6, Raised(kBreakNames[kind]))}) + "\r";
            }
            if (index < count - 1) {
                const int32_t kind = std::clamp(s.Format.BreakKind, 0, 3);
                text += FillMessage("%s after.", {Link(7, Raised(kBreakNames[kind]))}) + "\r";
            }
            // Pagination starts a page after a continuous break whose section
            // ends with footnotes at the page bottom.
            if (index > 0 && doc.SectionHasBottomFootnotes(*sections[size_t(index - 1)]))
                text += FillMessage("\tNote:\t %s includes bottom-aligned footnotes on its last page. To avoid mixing "
                                    "footnotes from different sections on the same page, Section %s will start on a "
                                    "new page despite the fact that a continuous section break precedes it.",
                                    {SectionLink(index - 1), std::to_string(index + 1)}) +
                        "\r";
            if (index < count - 1 && doc.SectionHasBottomFootnotes(s))
                text += FillMessage("\tNote:\t Section %s includes bottom-aligned footnotes on its last page. To avoid "
                                    "mixing footnotes from different sections on the same page, %s will start on a "
                                    "new page despite the fact that a continuous section break precedes it.",
                                    {std::to_string(index + 1), SectionLink(index + 1)}) +
                        "\r";
        }
    }

    const TPageParams& page = s.PageParams;
    Heading(text, 1, expanded(1));
    if (expanded(1)) {
        const int row = FindPaperSize(page.PageWidth, page.PageHeight);
        const std::string paper =
            row == kCustomPaperRow
                ? FillMessage("custom, %s x %s%s", {Number(page.PageWidth), Number(page.PageHeight), MeasureUnitSuffix()})
                : PaperSizeName(row, page.Orientation == 1);
        text += FillMessage("Paper format: %s, %s. %s",
                            {paper, page.Orientation == 1 ? "landscape orientation" : "portrait orientation",
                             Link(9, "Change...")}) +
                "\r";
        text += FillMessage("Margins: left %s, top %s, right %s, bottom %s, header %s, footer %s. %s",
                            {Hundredths(page.LeftMargin), Hundredths(page.TopMargin), Hundredths(page.RightMargin),
                             Hundredths(page.BottomMargin), Hundredths(page.HeaderDistance),
                             Hundredths(page.FooterDistance), Link(10, "Change...")}) +
                "\r";
        // Empty unless a continuous break leads into this section, so it can be added without a
        // test.
        text += ContinuousRunNote(sections, index);
        text += CheckBox(11, page.MirrorMargins != 0) + " Mirror margins in all the document sections.";
    }

    Heading(text, 2, expanded(2));
    if (expanded(2)) {
        const TSectionFormat& f = s.Format;
        // A count of 0 is described as one column too.
        if (f.ColumnCount <= 1)
            text += FillMessage("1 column. %s", {Link(8, "Change...")});
        else
            text += std::to_string(f.ColumnCount) + " columns; " +
                    (f.EqualWidth ? "equal column width" : "columns can have different widths") +
                    (f.LineBetween ? "; line between columns" : "") + ". " + Link(8, "Change...");
    }

    Heading(text, 3, expanded(3));
    if (expanded(3)) {
        std::string sample;
        for (int n = 1; n <= 5; ++n)
            sample += FormatNumberAs(n, s.PageNumberFormat) + ", ";
        sample += "...";
        // Only a negative start means that numbering continues; 0 is a real first number.
        const std::string start = s.PageNumberStart < 0 ? "numbering continues from previous section"
                                                        : "numbering starts at " + std::to_string(s.PageNumberStart);
        text += FillMessage("Default number format: %s; %s. %s", {sample, start, Link(13, "Change...")});
    }

    Heading(text, 4, expanded(4));
    if (expanded(4)) {
        for (int slot : kSlotOrder) {
            // Each slot has four codes: create, view or edit, create its own in place of an
            // inherited one, and delete. Slot 1 takes 18 to 21 and slot 5 takes 34 to 37, right
            // below the check box codes 38 and 39.
            const int32_t base = 14 + 4 * slot;
            const std::string word = IsHeaderSlot(slot) ? "header" : "footer";
            const TObjectHandle own = s.Slots[size_t(slot)];
            const std::string noOwn = FillMessage("No own %s. %s", {kSlotNames[slot], Link(base, "Create")});
            if (own != kNoObject) {
                // In the first section a blank header or footer counts as none, as no earlier
                // section could supply one. In a later section it is listed as blank, with links
                // to edit or delete it.
                if (HeaderFooterIsBlank(doc, own) && index == 0)
                    text += noOwn;
                else
                    text += FillMessage(HeaderFooterIsBlank(doc, own) ? "Blank %s. %s or %s" : "%s. %s or %s",
                                        {kSlotNames[slot], Link(base + 1, "View\xA0/\xA0" "Edit"), Link(base + 3, "Delete")});
                // Added only for one with content, for instance a first page header that no
                // laid-out page shows.
                if (!SlotUsedByAPage(doc, own) && !HeaderFooterIsBlank(doc, own))
                    text += FillMessage(" \v\tNote:\t currently, none of the document pages use this %s.\v", {word});
            } else {
                int32_t from = -1;
                // Searches backwards and stops at the nearest section that has the slot: for index
                // 3, with one in sections 0 and 2, the text names Section 3, which is index 2.
                for (int32_t k = index - 1; k >= 0 && from < 0; --k)
                    if (sections[size_t(k)]->Slots[size_t(slot)] != kNoObject)
                        from = k;
                // A blank one inherited from the first section again counts as none, which matches
                // how that section describes itself.
                if (from < 0 || (from == 0 && HeaderFooterIsBlank(doc, sections[0]->Slots[size_t(slot)])))
                    text += noOwn;
                else
                    text += FillMessage("Section %s has no defined individual %s. It currently uses the %s of %s. %s.",
                                        {std::to_string(index + 1), kSlotNames[slot], kSlotNames[slot], SectionLink(from),
                                         Link(base + 2, FillMessage("Create own %s for Section %s",
                                                                    {kSlotNames[slot], std::to_string(index + 1)}))});
            }
            text += "\r";
        }
        text += CheckBox(38, page.DifferentFirstPage != 0) + " " +
                FillMessage("Different header and footer on the first page of Section %s.", {std::to_string(index + 1)}) +
                "\r";
        text += CheckBox(39, page.DifferentOddEven != 0) +
                " Different headers/footers on odd and even pages in all the document sections.";
    }

    Heading(text, 5, expanded(5));
    if (expanded(5)) {
        // Four numbers in the note format, so a plain decimal format gives "1, 2, 3, 4, ...".
        auto sample = [](const TNoteSettings& n) {
            std::string t;
            for (int k = 1; k <= 4; ++k)
                t += FormatNumberByCode(k, n.NumberFormat) + ", ";
            return t + "...";
        };
        // Values other than 1 and 2 are described as continuing.
        auto restart = [](const TNoteSettings& n) {
            return n.Restart == 1 ? "numbering restarts with each new section"
                   : n.Restart == 2 ? "numbering restarts on each new page"
                                    : "numbering continues from previous section";
        };
        const TNoteSettings& fn = s.Footnotes;
        const TNoteSettings& en = s.Endnotes;
        text += FillMessage("Footnote location: %s; number format: %s; footnote numbering starts at: %s; %s. %s",
                            {fn.Position == kNotesBeneathText ? "below text" : "bottom of page", sample(fn),
                             FormatNumberByCode(fn.StartNumber, fn.NumberFormat), restart(fn), Link(40, "Change...")}) +
                "\r";
        text += FillMessage("Endnote location: %s; number format: %s; endnote numbering starts at: %s; %s. %s",
                            {en.Position == kNotesEndOfSection ? "end of section" : "end of document", sample(en),
                             FormatNumberByCode(en.StartNumber, en.NumberFormat), restart(en), Link(41, "Change...")}) +
                "\r";
        text += CheckBox(12, page.SuppressEndnotes != 0) + " Suppress endnotes";
    }
    return text;
}
