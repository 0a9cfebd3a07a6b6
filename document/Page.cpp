/*
 * Keeps a page's list of lines, works out how much room its header and footer take, and paints the
 * page. StartPageHeaderFooter runs before a page is filled: it picks the header and footer and
 * measures how far they reach into the body. Paint then draws header, body and footer in that
 * order, filling the background around the lines. Header and footer paragraphs are shared between
 * pages, so drawing lays them out for the page at hand and takes their lines off again, except for
 * the one being edited in place. Field updates and index rebuilding go through replaceable
 * services.
 */
#include "document/Page.h"

#include "document/ColumnGeometry.h"
#include "document/Document.h"
#include "document/ParStream.h"
#include "foundation/base/Arithmetic.h"
#include "foundation/drawing/Colors.h"
#include "foundation/drawing/Drawing.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/system/Resources.h"
#include "platform/FontEngine.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>

namespace {

// A function-local static is built on first use, so the installer object below can reach it during
// static initialization whatever the order.
TPageServices& Services() {
    static TPageServices services;
    return services;
}

// The defaults do nothing, so the services can be called before others are installed. UpdateFields
// reports no change, which also spares the index rebuild.
void InstallDefaults(TPageServices& s) {
    s.UpdateFields = [](TDoc&) { return false; };
    s.RebuildMarksIndex = [](TDoc&) {};
    s.RefreshPreviewFields = [](TDoc&) {};
}

struct TDefaultsInstaller {
    TDefaultsInstaller() { InstallDefaults(Services()); }
} g_installDefaults;

// Works without a color manager too, falling back to a default scheme. The mask keeps the low 24
// bits.
platform::TColorRef SchemeColor(int element) {
    if (TColorManager* manager = ColorManager())
        return static_cast<platform::TColorRef>(manager->CurrentPalette().Color(element)) & 0xFFFFFF;
    return static_cast<platform::TColorRef>(TColorScheme().GetColor(element)) & 0xFFFFFF;
}

// The paragraphs of a header or footer range: from the one that holds its
// start mark to the one that holds its end mark, within story 3. Empty
// (first > last) for an unknown range.
struct TParRange {
    // These defaults make the empty range: loops over it run zero times and InRange matches no
    // line, so callers need no separate test.
    int32_t First = 0;
    int32_t Last = -1;
};

bool HoldsRangeEnd(const TPar& par, TObjectHandle handle) {
    TStreamWalker walker(par.Stream);
    TStreamElement element;
    while (walker.Next(element))
        if (element.IsItem && element.Kind == kItemRangeEnd && element.Value == handle)
            return true;
    return false;
}

TParRange RangeParagraphs(TDoc& doc, TObjectHandle handle) {
    const TField* field = doc.LocatedField(handle);
    const int32_t storyFirst = doc.StoryFirstParagraph(kStoryHeadersFooters);
    const int32_t storyLast = doc.StoryLastParagraph(kStoryHeadersFooters);
    if (!field || field->StartPar < storyFirst || field->StartPar > storyLast)
        return {};
    TParRange range{field->StartPar, field->StartPar};
    // Without an end mark the range runs to the end of the story.
    while (range.Last < storyLast && !HoldsRangeEnd(doc.Par(range.Last), handle))
        ++range.Last;
    return range;
}

bool InRange(const TParRange& range, const TLine* line) {
    return line && line->Par && line->Par->Index >= range.First && line->Par->Index <= range.Last;
}

// Guards lines that stand on a page from being rebuilt, and tells a section's untouched first
// paragraph from one already begun on an earlier page.
bool AnyLinePlaced(const TPar& par) {
    return std::any_of(par.Lines.begin(), par.Lines.end(), [](const auto& line) { return line->Page != nullptr; });
}


// Automatic spacing becomes 280 twips, which is 14 points, or nothing where the caller says so.
// Other values pass through unchanged.
int32_t EffectiveSpace(int32_t value, bool autoIsZero) {
    if (value == kAutoParSpace)
        return autoIsZero ? 0 : 280;
    return value;
}

// Lays the range's paragraphs out at the text width of the page settings and
// gives their lines spacing overlaps; a line past 80 % of the page height,
// and every line after it, gets no height. A paragraph whose lines stand on
// a page (the range edited in place) keeps them: freeing them would leave
// that page with lines that no longer exist.
std::vector<TLine*> LayoutRange(TDoc& doc, const TParRange& range, const TPageParams& params, bool isHeader,
                                int32_t& total) {
    std::vector<TLine*> lines;
    total = 0;
    const int32_t limit = MulDivPercent(doc.TwipsToPixels(params.PageHeight), 80);
    bool cut = false;
    int32_t previousAfter = 0;
    for (int32_t p = range.First; p <= range.Last; ++p) {
        TPar& par = doc.Par(p);
        const bool first = p == range.First;
        const bool last = p == range.Last;
        // Automatic spacing is none at the area's outer edges and between
        // items of one automatic list.
        int32_t before = EffectiveSpace(par.Format[kParSpaceBefore],
                                        (first && isHeader) || (!first && doc.ParagraphsShareList(p - 1, p)));
        int32_t after = EffectiveSpace(par.Format[kParSpaceAfter],
                                       (last && !isHeader) || (!last && doc.ParagraphsShareList(p, p + 1)));
        // Space between two neighbours of the same style is dropped by the paragraph that has the
        // setting; the neighbour's own side stays unless it has the setting too.
        if (par.Format[kParNoSpaceSameStyle] != 0) {
            if (!first && doc.Par(p - 1).Format[kParStyle] == par.Format[kParStyle])
                before = 0;
            if (!last && doc.Par(p + 1).Format[kParStyle] == par.Format[kParStyle])
                after = 0;
        }
        if (!AnyLinePlaced(par)) {
            // The spacing has to be stored before the lines are built, as their heights depend on
            // it.
            par.EffectiveSpaceBefore = before;
            par.EffectiveSpaceAfter = after;
            par.RebuildLines(true, params.TextWidth);
        }
        for (size_t i = 0; i < par.Lines.size(); ++i) {
            TLine& line = *par.Lines[i];
            // The gap between two paragraphs becomes the larger of the two spaces, not their sum:
            // 200 twips after and 120 before overlap by 120, leaving 200.
            line.SpacingOverlap = (i == 0 && !first) ? doc.TwipsToPixels(std::min(previousAfter, before)) : 0;
            const int32_t step = line.Height - line.SpacingOverlap;
            // Once cut, later lines get no height even if they would fit. With a limit of 800 and
            // 790 used, a line of 20 is cut, and so is a line of 5 after it. Cut lines stay in the
            // result, so they are placed and removed with the others.
            if (cut || total + step > limit) {
                cut = true;
                line.Height = 0;
            } else {
                total += step;
            }
            lines.push_back(&line);
        }
        previousAfter = after;
    }
    return lines;
}

// Header lines stack down from the header distance; footer lines stack up
// so that the last ends at the footer distance above the page bottom.
void PlaceRangeLines(TDoc& doc, TPage& page, const std::vector<TLine*>& lines, const TPageParams& params,
                     bool isHeader) {
    if (isHeader) {
        int32_t run = doc.TwipsToPixels(params.HeaderDistance);
        for (TLine* line : lines) {
            line->Y = run - line->SpacingOverlap;
            run += line->Height - line->SpacingOverlap;
        }
    } else {
        // The full height is summed first, then used up line by line. Two lines of 20 and 30 above
        // a bottom of 1000 stand at 950 and 970.
        int32_t remaining = 0;
        for (const TLine* line : lines)
            remaining += line->Height - line->SpacingOverlap;
        const int32_t bottom = doc.TwipsToPixels(page.PageHeight) - doc.TwipsToPixels(params.FooterDistance);
        for (TLine* line : lines) {
            line->Y = bottom - remaining - line->SpacingOverlap;
            remaining -= line->Height - line->SpacingOverlap;
        }
    }
    for (TLine* line : lines) {
        // Minus one marks a line outside the text columns; painting takes values from 0 up as
        // column numbers.
        line->Column = -1;
        line->SetPage(&page);
    }
}

// Takes the range's lines out of the page's list, which must happen before their paragraphs are
// laid out again or their content is swapped, as the list would otherwise hold pointers to freed
// lines.
void RemoveLinesIf(TPage& page, const TParRange& range) {
    auto& lines = page.Lines;
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [&](TLine* line) {
                                   if (!InRange(range, line))
                                       return false;
                                   // A line that now stands on another page is dropped from this
                                   // list but keeps its page.
                                   if (line->Page == &page)
                                       line->SetPage(nullptr);
                                   return true;
                               }),
                lines.end());
    page.RenumberSlots();
}

TSection& SectionOfState(const TPageHeaderFooterState& state) {
    TDoc& doc = *state.Document;
    // While the last page still waits to place endnotes, the page belongs to
    // the section of the last main-text line placed.
    if (!doc.Pages.empty() && doc.Pages.back()->EndnoteQueue.Size() > 0) {
        for (auto it = doc.Pages.rbegin(); it != doc.Pages.rend(); ++it)
            if (!(*it)->MainLines.empty() && (*it)->MainLines.back()->Par)
                return doc.SectionOfParagraph((*it)->MainLines.back()->Par->Index);
    }
    // Otherwise the section of the next paragraph to place counts. The clamp lets a position past
    // the end of the main text use the last paragraph's section.
    const int32_t lastMain = doc.StoryLastParagraph(kStoryMain);
    return doc.SectionOfParagraph(std::clamp(state.NextPar, 0, lastMain));
}

const TPageParams& ParamsOfState(const TPageHeaderFooterState& state, TSection& section) {
    if (state.PageParams)
        return *state.PageParams;
    // Sections in one sequence share the page settings of its first section, so a later section's
    // own settings are not read here.
    return state.Document->FirstSectionOfSequence(section.FirstPar).PageParams;
}

// Whether the region meets the rectangle.
bool Meets(const platform::TRegion& region, const platform::TRect& rect) {
    return !rect.IsEmpty() && !region.Intersected(platform::TRegion(rect)).IsEmpty();
}

int32_t PositiveMod(int64_t value, int32_t m) {
    // The remainder takes the sign of the value in C++: -3 modulo 5 gives -3, which is raised to
    // 2.
    const int64_t r = value % m;
    return static_cast<int32_t>(r < 0 ? r + m : r);
}

// Where things lie on a page being painted, in device pixels.
struct TPaintFrame {
    // X, Y and the text and body bounds are positions on the device, with the page's origin
    // already added. Code that needs a distance from the page's left edge subtracts X again.
    int32_t X = 0;
    int32_t Y = 0;
    int32_t Width = 0;   // zoomed page width
    int32_t Height = 0;  // zoomed page height
    int32_t TextLeft = 0;
    int32_t TextRight = 0;
    int32_t BodyTop = 0;
    int32_t BodyBottom = 0;
    bool Printing = false;
    bool PrintLayout = false;
    bool Guides = false;
    // Set from the option, but false in print preview, where the white space is shown regardless.
    bool HideWhiteSpace = false;
};

// Fills an area with the page background, with the text-boundary guides
// that cross it; nothing when printing or outside the update region.
void FillArea(TDoc& doc, platform::TDeviceContext& dc, const TPaintFrame& f, const platform::TRect& rect) {
    if (f.Printing || !Meets(doc.UpdateRegion, rect))
        return;
    const platform::TColorRef background = SchemeColor(kSchemePageBackground);
    dc.FillRect(rect, background);
    if (!f.Guides)
        return;
    const TColor bg = static_cast<TColor>(background);
    const TColor border = static_cast<TColor>(SchemeColor(kSchemePageMarginBorder));
    platform::TRegion saved;
    const bool hadClip = dc.GetClipRegion(saved);
    // The dots may start up to four pixels before the rectangle, so the clip keeps them from
    // spilling into the area next to it. The previous clip is put back at the end.
    dc.IntersectClipRect(rect);
    // The pattern starts where it would on the unscrolled page, so that the
    // dots stay in place while the view scrolls.
    for (int32_t gx : {f.TextLeft - 1, f.TextRight})
        if (gx >= rect.Left && gx < rect.Right) {
            // Moves the start back to a multiple of five in unscrolled coordinates: with a top of
            // 12 and a scroll of 4, 16 modulo 5 is 1, so drawing starts at 11.
            const int32_t from = rect.Top - PositiveMod(int64_t(rect.Top) + doc.ScrollPos.Y, 5);
            DrawDottedVLine(dc, gx, from, bg, border, rect.Bottom - 1);
        }
    if (!f.HideWhiteSpace)
        for (int32_t gy : {f.BodyTop - 1, f.BodyBottom})
            if (gy >= rect.Top && gy < rect.Bottom) {
                const int32_t left = std::max(rect.Left, f.TextLeft - 1);
                const int32_t from = left - PositiveMod(int64_t(left) + doc.ScrollPos.X, 5);
                DrawDottedHLine(dc, from, std::min(rect.Right - 1, f.TextRight), bg, border, gy);
            }
    if (hadClip)
        dc.SetClipRegion(saved);
    else
        dc.RemoveClipRegion();
}

// The separator of column a (a > 0) of a section drawing lines between columns.
void DrawColumnSeparator(TDoc& doc, platform::TDeviceContext& dc, const TPaintFrame& f, const TSectionFormat& format,
                         const TPageParams& params, int32_t a, int32_t top, int32_t bottom) {
    if (a <= 0 || format.LineBetween == 0 || bottom <= top)
        return;
    TColumnEntry column;
    GetColumnBounds(format, params, a, column);
    // Kept within the page width, so a column set beyond the paper does not draw past its right
    // edge.
    const int32_t x = f.X + std::min(f.Width, f.TextLeft - f.X + doc.TwipsToZoomedX(column.LeftBound));
    // 20 twips are one point; on a coarse printer that could round to nothing, hence at least one
    // pixel.
    const int32_t width = f.Printing ? std::max(1, doc.TwipsToZoomedX(20)) : 1;
    dc.FillRect({x, top, x + width, bottom}, SchemeColor(kSchemeAutoText));
}

// The area of columns a to b between two heights: from column a's left
// boundary (the page's left edge for column 0) to column b's right boundary
// (the page's right edge for the last column).
void FillColumnArea(TDoc& doc, platform::TDeviceContext& dc, const TPaintFrame& f, const TSectionFormat& format,
                    const TPageParams& params, int32_t a, int32_t b, int32_t top, int32_t bottom) {
    const int32_t count = std::clamp(format.ColumnCount, 1, kMaxColumns);
    if (a > b || a >= count || bottom <= top)
        return;
    b = std::min(b, count - 1);
    TColumnEntry first, last;
    GetColumnBounds(format, params, a, first);
    GetColumnBounds(format, params, b, last);
    const int32_t offset = f.TextLeft - f.X;
    const int32_t left = a == 0 ? 0 : std::min(f.Width, offset + doc.TwipsToZoomedX(first.LeftBound));
    const int32_t right = b == count - 1 ? f.Width : std::min(f.Width, offset + doc.TwipsToZoomedX(last.RightBound));
    FillArea(doc, dc, f, {f.X + left, top, f.X + right, bottom});
    // Drawn after the fill, which would otherwise cover it.
    DrawColumnSeparator(doc, dc, f, format, params, a, top, bottom);
}

} // namespace

// Runs the field update as if the document stood on the given page: the page number counts from 1
// and the section is set only for the duration. Caret, flags and post actions are put back
// afterwards, whether or not the update throws.
void UpdateFieldsForPage(TDoc& doc, int32_t pageIndex, TSection* section) {
    TPageServices& services = PageServices();
    TDocEditingServices& editing = DocEditingServices();
    doc.FieldPageNumber = pageIndex + 1;
    doc.FieldPageSection = section;
    doc.SetFlag(kFlagHeaderFooterLayout, true);
    doc.PushFlags(kFlagFieldsKeepSelection);
    doc.PushFlags(kFlagNoSpellRestart);
    doc.PushFlags(kFlagKeepNoteOrder);
    // An operation scope without an operation: name code 0.
    editing.BeginOperation(doc, 0);
    doc.PushPostActions();
    const TTextPos caret = doc.Caret;
    bool changed = false;
    try {
        changed = services.UpdateFields(doc);
    } catch (...) {
        // The same unwinding as on the normal path, in the same order. Whatever is pushed above
        // must be popped in both places, and the count of 3 has to match the pushed flags.
        doc.Caret = caret;
        doc.PopPostActions();
        editing.EndOperation(doc, false);
        doc.PopFlagsN(3);
        doc.FieldPageSection = nullptr;
        doc.SetFlag(kFlagHeaderFooterLayout, false);
        throw;
    }
    doc.Caret = caret;
    doc.PopPostActions();
    editing.EndOperation(doc, false);
    doc.PopFlagsN(3);
    // Rebuilt only when field results changed, since new text can shift the marks that the index
    // describes.
    if (changed)
        services.RebuildMarksIndex(doc);
    doc.FieldPageSection = nullptr;
    doc.SetFlag(kFlagHeaderFooterLayout, false);
}

// Whether a section slot of a header holds the range; an unknown range
// counts as a header.
bool IsHeaderField(TDoc& doc, TObjectHandle handle) {
    doc.RebuildSectionRanges();
    for (const TSection* section : doc.SectionRanges())
        for (int slot = 0; slot < kHeaderFooterSlotCount; ++slot)
            if (section->Slots[static_cast<size_t>(slot)] == handle)
                return IsHeaderSlot(slot);
    return true;
}

TPageServices& PageServices() { return Services(); }
void ResetPageServices() { InstallDefaults(Services()); }

// --- The page record -------------------------------------------------------------

TPage::TPage(TDoc* document, int32_t pageIndex) : Document(document), PageIndex(pageIndex) {}

TPage::~TPage() {
    // The lines are not taken off a list that is going anyway.
    SetAside = false;
    // Paragraphs own their lines; the page only lists them. Lines that another page has since
    // taken over are left alone.
    for (TLine* line : Lines)
        if (line && line->Page.Listing() == this)
            line->SetPage(nullptr);
}

// Returns the record to an empty state for another page of the same document. Unlike the
// destructor it does not reset the page pointers held by the lines, it merely forgets the lines.
void TPage::Reuse(int32_t pageIndex) {
    Column = -1;
    for (std::vector<TLine*>* list : {&Lines, &MainLines, &FootnoteLines, &EndnoteLines})
        list->clear();
    PageIndex = pageIndex;
    ViewRect = {};
    PageWidth = PageHeight = LeftMargin = 0;
    BodyHeight = VisibleHeight = FootnoteAreaHeight = EndnoteAreaHeight = 0;
    HeaderExtra = FooterExtra = 0;
    Header = Footer = kNoObject;
    FootnoteQueue.Clear();
    EndnoteQueue.Clear();
    WhiteSpaceOffset = 0;
    SetAside = false;
    LinesTouched = false;
}

// Goes by the first line in the list, whatever its story, and is null for a page without lines.
// SettingsSection skips header and footer lines and always finds a section.
TSection* TPage::Section() const {
    if (!Document || Lines.empty() || !Lines.front()->Par)
        return nullptr;
    return &Document->SectionOfParagraph(Lines.front()->Par->Index);
}

// The section of the first line outside the header and footer story. A page without such a line
// takes its section from the nearest earlier page that has one, and failing that from paragraph 0.
TSection& TPage::SettingsSection() const {
    TDoc& doc = *Document;
    for (int32_t index = PageIndex; index >= 0; --index) {
        // The page's own index uses this object, so the search also works for a page that does not
        // stand in doc.Pages.
        const TPage* page = index == PageIndex ? this
                            : index < doc.PageCount() ? doc.Pages[static_cast<size_t>(index)].get()
                                                      : nullptr;
        if (!page)
            continue;
        for (const TLine* line : page->Lines)
            if (line && line->Par && doc.StoryOfParagraph(line->Par->Index) != kStoryHeadersFooters)
                return doc.SectionOfParagraph(line->Par->Index);
    }
    return doc.SectionOfParagraph(0);
}

const TPageParams& TPage::Params() const {
    return Document->FirstSectionOfSequence(SettingsSection().FirstPar).PageParams;
}

// Keeps the rule that a line's PageSlot is its index in Lines. It has to run after lines are
// inserted or removed anywhere but at the end.
void TPage::RenumberSlots() {
    for (size_t i = 0; i < Lines.size(); ++i)
        Lines[i]->PageSlot = static_cast<int32_t>(i);
}

// --- Headers and footers ---------------------------------------------------------

void StartPageHeaderFooter(TPageHeaderFooterState& state) {
    TDoc& doc = *state.Document;
    state.HeaderExtra = 0;
    state.FooterExtra = 0;
    state.Header = kNoObject;
    state.Footer = kNoObject;
    if (doc.ViewMode == kViewDraft)
        return;
    TSection& section = SectionOfState(state);
    const TPageParams& params = ParamsOfState(state, section);
    // True only if nothing of the section's first paragraph has been placed yet. A long first
    // paragraph that continues on a second page does not make that page a first page too.
    const bool beginsSection = state.NextPar == section.FirstPar && state.NextPar < doc.ParCount() &&
                               !AnyLinePlaced(doc.Par(state.NextPar));
    int headerSlot = kSlotHeader;
    int footerSlot = kSlotFooter;
    // The first-page choice wins over odd and even. PageIndex counts from 0, so index 1 is page 2
    // and takes the even slots.
    if (params.DifferentFirstPage != 0 && beginsSection) {
        headerSlot = kSlotFirstHeader;
        footerSlot = kSlotFirstFooter;
    } else if (params.DifferentOddEven != 0 && (state.PageIndex & 1) != 0) {
        headerSlot = kSlotEvenHeader;
        footerSlot = kSlotEvenFooter;
    }
    state.HeaderExtra = MeasureHeaderFooter(state, headerSlot);
    state.FooterExtra = MeasureHeaderFooter(state, footerSlot);
}

// Finds the range that serves the slot, lays it out and returns how many pixels it reaches past
// the margin into the body. The handle found is stored in the state; with no range, both handle
// and result are 0.
int32_t MeasureHeaderFooter(TPageHeaderFooterState& state, int slot) {
    TDoc& doc = *state.Document;
    const bool header = IsHeaderSlot(slot);
    (header ? state.Header : state.Footer) = kNoObject;
    if (slot < 0 || slot >= kHeaderFooterSlotCount || doc.Flag(kFlagNoHeadersFooters))
        return 0;
    TSection& section = SectionOfState(state);
    const auto& ranges = doc.SectionRanges();
    auto it = std::find(ranges.begin(), ranges.end(), &section);
    TObjectHandle field = kNoObject;
    // The nearest section at or before the page's that defines the slot: the
    // page's own first.
    for (auto i = it == ranges.end() ? it : std::next(it); field == kNoObject && i != ranges.begin();) {
        // The walk begins one past the page's section, so the first step back lands on that
        // section itself. If the section is not in the list, it begins with the last one.
        --i;
        const TObjectHandle h = (*i)->Slots[static_cast<size_t>(slot)];
        // A handle whose field is gone counts as an empty slot, and the search goes on to the
        // section before.
        if (h != kNoObject && doc.Fields.Get(h))
            field = h;
    }
    if (it != ranges.end() && field == kNoObject) {
        const TObjectHandle h = section.Slots[static_cast<size_t>(slot)];
        if (h != kNoObject && doc.Fields.Get(h))
            field = h;
    }
    if (field == kNoObject)
        return 0;
    // Fields come first, because their new text can change line breaks and with them the height
    // measured below.
    UpdateFieldsForPage(doc, state.PageIndex, &section);
    const TPageParams& params = ParamsOfState(state, section);
    int32_t total = 0;
    // The lines are not placed on a page here; the total height is all that is used.
    LayoutRange(doc, RangeParagraphs(doc, field), params, header, total);
    (header ? state.Header : state.Footer) = field;
    const int32_t distance = doc.TwipsToPixels(header ? params.HeaderDistance : params.FooterDistance);
    const int32_t margin = doc.TwipsToPixels(header ? params.TopMargin : params.BottomMargin);
    // A header 48 from the edge and 70 high, with a margin of 96, takes 22 more from the body.
    // With a height of 30 it fits in the margin and the result is 0.
    return std::max(0, distance + total - margin);
}

void TPage::LayoutHeaderFooter(TObjectHandle field) {
    TDoc& doc = *Document;
    const TParRange range = RangeParagraphs(doc, field);
    // Also clears the lines' page, without which LayoutRange would take them as standing lines and
    // not rebuild them.
    RemoveLinesIf(*this, range);
    const bool header = field == Header || (field != Footer && IsHeaderField(doc, field));
    const TPageParams& params = Params();
    int32_t total = 0;
    const std::vector<TLine*> lines = LayoutRange(doc, range, params, header, total);
    PlaceRangeLines(doc, *this, lines, params, header);
    // These lines stay on the page and must follow the body lines, since painting the body stops
    // at the first header or footer line.
    Lines.insert(Lines.end(), lines.begin(), lines.end());
    RenumberSlots();
}

// Paints one header or footer in one of two ways. The range edited on this page already has its
// lines in the list and they are painted as they are; another range is laid out for this page,
// painted and taken off again. top and bottom return the extent on the device, or kNothingDrawn.
void TPage::DrawHeaderFooter(platform::TDeviceContext& dc, int32_t x, int32_t y, TObjectHandle field,
                             int32_t& top, int32_t& bottom) {
    top = kNothingDrawn;
    bottom = kNothingDrawn;
    TDoc& doc = *Document;
    if (field == kNoObject || (Options().HideWhiteSpace && !doc.PrintPreview))
        return;
    const TParRange range = RangeParagraphs(doc, field);
    // The page counts as well: other pages showing the same range take the other branch and lay it
    // out for themselves.
    const bool edited = doc.IsEditingHeaderFooter() && doc.EditedHeaderFooter == field && doc.EditedPage == PageIndex;
    std::vector<TLine*> lines;
    // The range edited in place keeps its paragraphs' content and lines while
    // another header or footer is laid out for this page.
    std::vector<std::pair<int32_t, std::unique_ptr<TParContent>>> saved;
    if (edited) {
        for (TLine* line : Lines)
            if (InRange(range, line))
                lines.push_back(line);
    } else {
        if (doc.IsEditingHeaderFooter()) {
            const TParRange editedRange = RangeParagraphs(doc, doc.EditedHeaderFooter);
            for (int32_t p = editedRange.First; p <= editedRange.Last; ++p) {
                saved.emplace_back(p, std::make_unique<TParContent>());
                doc.Par(p).DetachContent(*saved.back().second);
            }
        }
        UpdateFieldsForPage(doc, PageIndex, &SettingsSection());
        const bool header = field == Header || (field != Footer && IsHeaderField(doc, field));
        const TPageParams& params = Params();
        int32_t total = 0;
        lines = LayoutRange(doc, range, params, header, total);
        PlaceRangeLines(doc, *this, lines, params, header);
        // Put in front only for the time of painting and removed before returning, so the body
        // loop in Paint does not meet them.
        Lines.insert(Lines.begin(), lines.begin(), lines.end());
        RenumberSlots();
    }

    const bool printing = doc.Flag(kFlagDeviceDrawing);
    const int32_t width = doc.TwipsToZoomedX(PageWidth);
    for (TLine* line : lines) {
        const int32_t lineTop = y + doc.ApplyZoom(line->Y);
        const platform::TRect rect{x, lineTop, x + width, lineTop + line->DrawHeight()};
        if (printing || Meets(doc.UpdateRegion, rect))
            line->Paint(dc, x, lineTop);
        // Lines outside the update region count toward the extent too, because Paint places the
        // label and the frame by it.
        if (top == kNothingDrawn)
            top = rect.Top;
        bottom = rect.Bottom;
    }

    if (edited)
        return;
    // The temporary lines must leave the list before the saved content returns, since restoring
    // replaces the paragraphs' lines that the list points to.
    RemoveLinesIf(*this, range);
    for (auto& [p, content] : saved)
        doc.Par(p).RestoreContent(*content);
    // The content was exchanged twice, so the index has to be made to match the restored
    // paragraphs.
    if (!saved.empty())
        PageServices().RebuildMarksIndex(doc);
}

std::string TPage::AreaLabel(TObjectHandle field, bool& sameAsPrevious) {
    TDoc& doc = *Document;
    TSection& section = SettingsSection();
    const TPageParams& params = Params();
    const bool header = field == Header || (field != Footer && IsHeaderField(doc, field));
    const TPar& firstPar = doc.Par(std::clamp(section.FirstPar, 0, doc.ParCount() - 1));
    // The layout is done by now, so a section's first page is recognised by the first line of its
    // first paragraph standing here.
    const bool beginsSection = !firstPar.Lines.empty() && firstPar.Lines.front()->Page == this;
    std::string label;
    if (params.DifferentFirstPage != 0 && beginsSection)
        label = "First Page ";
    else if (params.DifferentOddEven != 0)
        label = (PageIndex & 1) != 0 ? "Even Page " : "Odd Page ";
    label += header ? "Header" : "Footer";
    if (doc.SectionCount() > 1) {
        char text[64];
        // Ordinal counts from 0: in a document with several sections, ordinal 1 on an even page
        // gives "Section 2 Even Page Header".
        std::snprintf(text, sizeof text, "Section %d %s", static_cast<int>(section.Ordinal + 1), label.c_str());
        label = text;
    }
    // A range that is in none of the section's own slots was taken over from an earlier section.
    sameAsPrevious = field != kNoObject &&
                     std::find(section.Slots.begin(), section.Slots.end(), field) == section.Slots.end();
    return label;
}

// Draws the label at the text's left edge and, for an inherited range, a second text flush right.
// Where they do not fit, nothing is drawn.
void TPage::DrawAreaLabel(platform::TDeviceContext& dc, const platform::TRect& pageRect, int32_t x, int32_t y,
                          TObjectHandle field) {
    TDoc& doc = *Document;
    const int32_t size = doc.Zoom <= 50 ? 7 : 8;
    platform::TFontRequest request;
    // A negative height asks for the character height without internal leading. At 144 pixels per
    // inch, 8 points give -16.
    request.Height = -MulDiv(size, doc.ScaleCache().ScreenPpi, 72);
    request.Weight = 400;
    request.Charset = platform::kCharsetAnsi;
    request.FaceName = "Arial";
    platform::TFontRef font;
    try {
        font = platform::MakeFont(request);
    } catch (const platform::EFontError&) {
        return; // drawing reports nothing
    }
    bool sameAsPrevious = false;
    const std::string text = AreaLabel(field, sameAsPrevious);
    // Copying char by char into UTF-16 is valid because the label consists of ASCII characters.
    const std::u16string label(text.begin(), text.end());
    const std::u16string same = u"Same as Previous";
    const int32_t labelWidth = font->TextWidth(label);
    const int32_t sameWidth = sameAsPrevious ? font->TextWidth(same) : 0;
    TDoc::TSideMargins margins;
    doc.PageSideMargins(Params(), PageIndex, margins);
    const int32_t textWidth = doc.TwipsToZoomedX(PageWidth - margins.LeftTwips - margins.RightTwips);
    // Two texts need 10 pixels between them: widths of 100 and 90 require 200.
    if (labelWidth + (sameAsPrevious ? sameWidth + 10 : 0) > textWidth)
        return;
    const bool header = field == Header || (field != Footer && IsHeaderField(doc, field));
    const int32_t height = font->Metrics().Height;
    // A header's label ends at y, just above its text; a footer's label begins at y, just below
    // it.
    const int32_t top = header ? y - height : y;
    if (top < pageRect.Top || top + height > pageRect.Bottom)
        return;

    // The context goes on to paint lines after this, so font, color and background mode are put
    // back.
    const platform::TFontRef oldFont = dc.Font();
    const platform::TColorRef oldColor = dc.TextColor();
    const platform::TBkMode oldMode = dc.BkMode();
    dc.SelectFont(font);
    dc.SetTextColor(SchemeColor(kSchemeAutoText));
    dc.SetBkMode(platform::TBkMode::Transparent);
    dc.ExtTextOut(x, top, label);
    if (sameAsPrevious)
        dc.ExtTextOut(x + textWidth - sameWidth, top, same);
    dc.SelectFont(oldFont);
    dc.SetTextColor(oldColor);
    dc.SetBkMode(oldMode);
}

// --- Painting ---------------------------------------------------------------------

void TPage::Paint(platform::TDeviceContext& dc, int32_t x, int32_t fromParagraph, int32_t y) {
    // The order matters throughout: each area is filled before the lines that stand on it, and the
    // body's fill starts where its last line ends, which is known only after the line loop.
    TDoc& doc = *Document;
    TSection& section = SettingsSection();
    const TPageParams& params = Params();
    TDoc::TSideMargins margins;
    doc.PageSideMargins(params, PageIndex, margins);
    const bool editing = doc.IsEditingHeaderFooter();

    TPaintFrame f;
    f.X = x;
    f.Y = y;
    f.Width = doc.TwipsToZoomedX(PageWidth);
    f.Height = doc.TwipsToZoomedY(PageHeight);
    f.TextLeft = x + doc.TwipsToZoomedX(margins.LeftTwips);
    f.TextRight = x + doc.TwipsToZoomedX(PageWidth - margins.RightTwips);
    f.Printing = doc.Flag(kFlagDeviceDrawing);
    f.PrintLayout = doc.ViewMode == kViewPrintLayout;
    f.HideWhiteSpace = Options().HideWhiteSpace && !doc.PrintPreview;
    f.Guides = Options().MarginBorders && f.PrintLayout && !doc.PrintPreview;
    const bool screenLayout = f.PrintLayout && !f.Printing;
    const int32_t zoomedTop = doc.TwipsToZoomedY(params.TopMargin);
    f.BodyTop = y + zoomedTop;
    // The footer's extra height moves the end of the body up: at full zoom, a page of 1100 pixels
    // with a margin of 96 and an extra of 20 puts it at 984 below the page top.
    const int32_t footerTop =
        y + doc.ApplyZoom(doc.TwipsToPixels(PageHeight) - doc.TwipsToPixels(params.BottomMargin) - FooterExtra);
    f.BodyBottom = footerTop;

    if (!f.Printing) {
        // On screen, drawing is limited to the part of this page that needs an update, so
        // neighbouring pages are not touched.
        const platform::TRegion page(platform::TRect{x, y, x + f.Width, y + f.Height});
        dc.SetClipRegion(page.Intersected(doc.UpdateRegion));
    }

    // The header. Its area is filled first: the fill would cover its lines.
    const bool showsHeaderFooter = !Options().HideWhiteSpace || doc.PrintPreview;
    const bool hasHeader = Header != kNoObject && showsHeaderFooter;
    // The two values are rounded along different paths; taking the larger keeps the body from
    // starting above the filled margin.
    if (hasHeader)
        f.BodyTop = y + std::max(zoomedTop, doc.ApplyZoom(doc.TwipsToPixels(params.TopMargin) + HeaderExtra));
    if (screenLayout) {
        FillArea(doc, dc, f, {x, y, x + f.Width, y + zoomedTop});
        if (hasHeader)
            FillArea(doc, dc, f, {x, y + zoomedTop, x + f.Width, f.BodyTop});
    }
    int32_t headerTop = kNothingDrawn;
    int32_t headerBottom = kNothingDrawn;
    DrawHeaderFooter(dc, x, y, Header, headerTop, headerBottom);
    // Where the label and frame go: the header distance by default, or the top of the header's
    // first line if one was drawn.
    int32_t headerTextTop = y + doc.TwipsToZoomedY(params.HeaderDistance);
    if (f.HideWhiteSpace)
        headerTextTop = y + doc.ApplyZoom(5);
    else if (Header != kNoObject && headerTop != kNothingDrawn)
        headerTextTop = headerTop;
    if (screenLayout && editing) {
        DrawAreaLabel(dc, {x, y, x + f.Width, y + f.Height}, f.TextLeft, headerTextTop, Header);
        if (hasHeader) {
            TSolidBrush brush{static_cast<TColor>(SchemeColor(kSchemeAutoText))};
            DrawDashedFrame(dc, f.TextLeft, headerTextTop, brush, f.BodyTop, f.TextRight + 1);
        }
    }

    // The body: main-text and note lines, up to the edited header or footer
    // lines at the end of the list.
    size_t first = 0;
    if (fromParagraph != kAllParagraphs) {
        // Painting starts one line before the paragraph's first line. If the paragraph is not on
        // this page, only the last line is visited, which still gives the fill below its starting
        // height.
        first = Lines.empty() ? 0 : Lines.size() - 1;
        for (size_t i = 0; i < Lines.size(); ++i)
            if (Lines[i]->Par && Lines[i]->Par->Index == fromParagraph) {
                first = i > 0 ? i - 1 : 0;
                break;
            }
    }
    // Lines are placed in window coordinates; the view starts below the ruler.
    const int32_t clientBottom = doc.Window() ? doc.Window()->ViewRect().Bottom : INT32_MAX;
    const TLine* lastMain = MainLines.empty() ? nullptr : MainLines.back();
    const bool columns = f.PrintLayout && std::clamp(section.Format.ColumnCount, 1, kMaxColumns) > 1;

    // Column groups: the lines of one section in columns, for the areas below
    // each column's last line and the separators between them.
    struct TGroup {
        TSection* Section = nullptr;
        int32_t Top = INT32_MAX;
        int32_t Bottom = INT32_MIN;
        std::vector<int32_t> ColumnBottoms;
    };
    std::vector<TGroup> groups;

    int32_t lastBottom = kNothingDrawn;
    bool lastInColumn = false;
    for (size_t i = first; i < Lines.size(); ++i) {
        TLine& line = *Lines[i];
        if (!line.Par || doc.StoryOfParagraph(line.Par->Index) == kStoryHeadersFooters)
            break;
        const int32_t lineTop = y + doc.ApplyZoom(line.Y);
        const int32_t lineX = x + line.ColumnLeft();
        int32_t height = line.DrawHeight();
        if (f.Printing) {
            line.Paint(dc, lineX, lineTop);
        } else {
            // Stopping early is right only outside columns; within them, a line below the window
            // can be followed by one at the top of the next column.
            if (line.Column < 0 && lineTop > clientBottom)
                break;
            const bool extended = &line == lastMain && line.ExtendedRepaint != 0;
            // Such a line claims 15 percent more height, for example 23 instead of 20, so the
            // update test and the fill below take in the larger area.
            if (extended)
                height += MulDivPercent(height, 15);
            const platform::TRect rect{x, lineTop, x + f.Width, lineTop + height};
            if (rect.Bottom > 0 && Meets(doc.UpdateRegion, rect)) {
                if (extended)
                    doc.PushFlags(kFlagExtendedLastLine);
                line.Paint(dc, lineX, lineTop);
                if (extended)
                    doc.PopFlags();
            }
        }
        // Recorded for lines that were not painted as well, since the fill below starts from it.
        lastBottom = lineTop + height;
        lastInColumn = line.Column >= 0;
        if (columns && line.Column >= 0) {
            TSection* s = &doc.SectionOfParagraph(line.Par->Index);
            // Lines of a section follow one another, so a change of section is enough to begin a
            // new group.
            if (groups.empty() || groups.back().Section != s)
                groups.push_back({s, lineTop, lastBottom, {}});
            TGroup& g = groups.back();
            g.Top = std::min(g.Top, lineTop);
            g.Bottom = std::max(g.Bottom, lastBottom);
            const size_t c = static_cast<size_t>(std::min<int32_t>(line.Column, kMaxColumns - 1));
            // A column that is passed over keeps INT32_MIN, which later means that it has no
            // lines.
            if (g.ColumnBottoms.size() <= c)
                g.ColumnBottoms.resize(c + 1, INT32_MIN);
            g.ColumnBottoms[c] = std::max(g.ColumnBottoms[c], lastBottom);
        }
    }

    for (const TGroup& g : groups) {
        const TSectionFormat& format = g.Section->Format;
        const TPageParams& groupParams = doc.FirstSectionOfSequence(g.Section->FirstPar).PageParams;
        const int32_t count = std::clamp(format.ColumnCount, 1, kMaxColumns);
        const int32_t used = static_cast<int32_t>(g.ColumnBottoms.size());
        for (int32_t c = 0; c < used; ++c) {
            // Each column is filled from its last line to the lowest point of the group. With
            // bottoms of 400 and 300, the first column needs nothing and the second is filled from
            // 300 to 400; a column without lines is filled from the group's top.
            const int32_t from = g.ColumnBottoms[static_cast<size_t>(c)] == INT32_MIN ? g.Top
                                                                                    : g.ColumnBottoms[static_cast<size_t>(c)];
            FillColumnArea(doc, dc, f, format, groupParams, c, c, from, g.Bottom);
            // The call above draws the separator only beside the filled part; this one covers the
            // full height of the group, next to the text as well.
            DrawColumnSeparator(doc, dc, f, format, groupParams, c, g.Top, g.Bottom);
        }
        // Columns of the section that hold nothing on this page.
        FillColumnArea(doc, dc, f, format, groupParams, used, count - 1, g.Top, g.Bottom);
    }

    // Below the last line, down to the footer or the page bottom.
    int32_t fillTop = lastBottom == kNothingDrawn ? f.BodyTop : lastBottom;
    // In columns the last line need not be the lowest, since an earlier column can be longer, so
    // the body's height decides.
    if (lastInColumn)
        fillTop = y + doc.ApplyZoom(doc.TwipsToPixels(params.TopMargin) + HeaderExtra + BodyHeight);
    // A last line that reaches past the body's bottom is cut there; the fill
    // starts there too, or the rows between stay unpainted.
    if (showsHeaderFooter)
        fillTop = std::min(fillTop, footerTop);
    const bool hasFooter = Footer != kNoObject && showsHeaderFooter;
    // With a footer the fill ends where the footer's area begins, because that area is filled
    // separately before its lines are drawn.
    const int32_t fillBottom = hasFooter ? footerTop : y + f.Height;
    FillArea(doc, dc, f, {x, fillTop, x + f.Width, std::max(fillTop, fillBottom)});

    // The footer, its area filled first like the header's.
    if (screenLayout && hasFooter)
        FillArea(doc, dc, f, {x, std::max(footerTop, fillTop), x + f.Width, y + f.Height});
    int32_t footerTextTop = kNothingDrawn;
    int32_t footerBottom = kNothingDrawn;
    DrawHeaderFooter(dc, x, y, Footer, footerTextTop, footerBottom);
    // With no footer lines drawn, the label goes where the footer's text would end: the footer
    // distance above the page bottom.
    if (footerBottom == kNothingDrawn)
        footerBottom = y + f.Height - doc.TwipsToZoomedY(params.FooterDistance);
    if (screenLayout && hasFooter) {
        if (editing) {
            DrawAreaLabel(dc, {x, y, x + f.Width, y + f.Height}, f.TextLeft, footerBottom, Footer);
            TSolidBrush brush{static_cast<TColor>(SchemeColor(kSchemeAutoText))};
            DrawDashedFrame(dc, f.TextLeft, footerTop, brush, footerBottom, f.TextRight + 1);
        }
    } else if (screenLayout && editing) {
        // A page whose footer is absent or hidden still gets its label while editing, but no
        // frame.
        DrawAreaLabel(dc, {x, y, x + f.Width, y + f.Height}, f.TextLeft, footerBottom, Footer);
    }

    // Removes the clip set at the start; when printing none was set, so the context is left as it
    // came.
    if (!f.Printing)
        dc.RemoveClipRegion();
}
