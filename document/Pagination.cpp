/*
 * Lays the paragraphs of a document out on pages. TDoc::Paginate keeps the pages before the
 * requested one, sets the others aside and then builds page after page: StartPage chooses header
 * and footer, PlaceSectionOnPage fills a section's columns through FillColumns and FillColumn,
 * PlaceParagraph puts lines on a column page, and FinishPage merges the column pages into one page
 * of the document. The steps share a TPaginationState, in which NextPar is the paragraph to place
 * next, and answer with TFillResult codes. The two retry codes mean that a column page was thrown
 * away and that filling starts again from an earlier paragraph, usually with a stop that pushes
 * lines to the next page. After a finished page TakeBackEarlierPages may reattach the pages set
 * aside, which ends the run early. Whether a line is placed is read from its Page, so a page that
 * is given up must let go of its lines first.
 */
#include "document/Pagination.h"
#include "document/PaginationPrefetch.h"

#include "document/ColumnGeometry.h"
#include "document/DocWindowServices.h"
#include "document/Layout.h"
#include "document/Paragraph.h"
#include "document/Sections.h"
#include "foundation/settings/Options.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/system/SystemInfo.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

// Results of placing a section, filling columns and filling one column.
enum TFillResult : int {
    // The column can take no more, or a stop was reached: filling goes on in the next column or on
    // the next page.
    kPageFull = 0,
    kSectionEnded = 1,
    // FillColumn has dropped its column page and moved NextPar to the page before it; the caller
    // must drop that earlier page as well before it fills again.
    kRetryBack = 2,
    // The column page was dropped and the same column is to be filled again from its first
    // paragraph.
    kRetry = 3,
    // Must stay the highest value: Paginate ends its loop on any result that is not below it.
    kDocumentEnded = 4,
};

// Results of placing one paragraph.
enum TPlaceResult : int { kPlacedNothing = 0, kPlacedNotesOnly = 1, kPlacedPart = 2, kPlacedAll = 3 };

// Chooses and measures the header and footer of the page that starts.
void StartPageHeaderFooter(TDoc& doc, TPageStart& start) {
    TPageHeaderFooterState state;
    state.Document = &doc;
    state.PageIndex = start.PageIndex;
    state.NextPar = start.NextPar;
    // Takes the overload for TPageHeaderFooterState, so this is not a recursive call.
    StartPageHeaderFooter(state);
    start.HeaderExtra = state.HeaderExtra;
    start.FooterExtra = state.FooterExtra;
    start.Header = state.Header;
    start.Footer = state.Footer;
}

// The lambda asks for PageServices when the hook is called, not while g_hooks is being initialised
// at program start.
TPaginationHooks DefaultHooks() {
    TPaginationHooks h;
    h.RebuildMarksIndex = [](TDoc& doc) { PageServices().RebuildMarksIndex(doc); };
    return h;
}

// Also holds the PaginateRuns counter, so ResetPaginationHooks puts the counter back to its
// initial value together with the hooks.
TPaginationHooks g_hooks = DefaultHooks();

// Breaks the paragraph again from the line on, for a width in twips as
// TPar::RebuildLines takes it.
void BreakLinesFrom(TPar& par, int32_t firstLine, int32_t widthTwips) {
    const int32_t twips = widthTwips - par.Format[kParRightIndent];
    // Multiplying by 8 before the conversion gives line widths finer steps than whole pixels. The
    // product is made in 64 bits and clamped, since a very large width would overflow 32 bits. A
    // width of 9360 twips with a right indent of 360 leaves 9000, so 72000 is converted.
    const int64_t units = std::clamp<int64_t>(int64_t(twips) * 8, INT32_MIN, INT32_MAX);
    par.BreakLines(firstLine, par.Document ? par.Document->TwipsToPixels(static_cast<int32_t>(units)) : 0);
}
// While set, Paginate shows no progress text.
bool g_batchConversion = false;

// Whether lines that are valid but on no page are what breaking the
// paragraph again at the column width (twips) would make: they were broken
// for that width from the whole of the current stream, and nothing they
// drew from their neighbours when they were finished can have changed.
// Paragraphs are broken again only when their width, spacing or note
// numbers changed; the caller checks the spacing.
bool LinesFitWidth(const TDoc& doc, const TPar& par, int32_t widthTwips) {
    // Paragraphs that are not normalized, have a list marker or use exact spacing are refused
    // outright and so are broken again.
    if (!(par.Flags & TPar::kNormalized) || par.ListMarker || HasExactLineSpacing(par.Format))
        return false;
    // Needs at least one line; FillColumn asks only after it has seen that the paragraph has
    // lines.
    const TLine& last = *par.Lines.back();
    // The last line must reach both the end of the characters and the end of the stream, otherwise
    // the lines do not cover the present content.
    if (last.FirstChar + last.CharCount != par.CharCount() || last.StreamOffset + last.StreamLength != par.Stream.Size())
        return false;
    // The same arithmetic as in BreakLinesFrom. The result is compared for equality with the width
    // stored in the lines, so the two must round alike.
    const int32_t twips = widthTwips - par.Format[kParRightIndent];
    const int32_t units = doc.TwipsToPixels(static_cast<int32_t>(std::clamp<int64_t>(int64_t(twips) * 8, INT32_MIN, INT32_MAX)));
    for (const auto& line : par.Lines)
        if (line->AvailWidth != units || line->ObjectFitted)
            return false;
    // The last line's repaint reach depends on the exact spacing of the next
    // paragraph of its story.
    const int32_t next = par.Index + 1;
    if (next < doc.ParCount() && doc.StoryOfParagraph(next) == doc.StoryOfParagraph(par.Index) &&
        HasExactLineSpacing(doc.Par(next).Format))
        return false;
    return true;
}

bool IsDraft(const TDoc& doc) { return doc.ViewMode == kViewDraft; }

int32_t LastMainPar(const TDoc& doc) { return doc.StoryLastParagraph(kStoryMain); }

// Null on a page that holds notes only, or nothing; callers test for it.
TLine* LastMainLine(const TPage& page) {
    for (auto it = page.MainLines.rbegin(); it != page.MainLines.rend(); ++it)
        if (*it)
            return *it;
    return nullptr;
}

TLine* FirstMainLine(const TPage& page) {
    for (TLine* line : page.MainLines)
        if (line)
            return line;
    return nullptr;
}

// Notes count too: a column page with nothing but continued footnotes is not empty and must be
// kept.
bool HoldsAnyLine(const TPage& page) {
    return !page.MainLines.empty() || !page.FootnoteLines.empty() || !page.EndnoteLines.empty();
}

// Compares addresses, so a line object that the paragraph has since replaced does not count as its
// last line.
bool IsLastLineOfParagraph(const TLine& line) {
    return line.Par && !line.Par->Lines.empty() && line.Par->Lines.back().get() == &line;
}

// Pagination asks for the section of each paragraph several times, in
// order: the last answer is tried first. Sections do not change while it
// runs.
TSection& SectionOf(TPaginationState& s, int32_t p) {
    TSection* last = s.LastSection;
    if (last && p >= last->FirstPar && p <= last->LastPar)
        return *last;
    TSection& section = s.Doc.SectionOfParagraph(p);
    s.LastSection = &section;
    return section;
}

bool IsSectionFirst(TDoc& doc, int32_t par) { return doc.SectionOfParagraph(par).FirstPar == par; }

// Subtracts in twips and converts once, so rounding happens a single time. A page 15840 high with
// margins of 1440 gives the pixels of 12960 twips. What header and footer take beyond their
// margins is subtracted by Paginate.
int32_t TextHeightPixels(const TDoc& doc, const TPageParams& p) {
    return doc.TwipsToPixels(p.PageHeight - p.TopMargin - p.BottomMargin);
}

// The content height of column pages [from, to): the tallest of them.
int32_t ContentHeight(const TPaginationState& s, size_t from) {
    int32_t h = 0;
    for (size_t i = from; i < s.Columns.size(); ++i) {
        const TPage& c = *s.Columns[i];
        h = std::max(h, c.BodyHeight + c.FootnoteAreaHeight + c.EndnoteAreaHeight);
    }
    return h;
}

// Height used on the page by the sections already placed on it: each
// section's tallest column page; a column index of 0 or -1 begins a section.
int32_t UsedHeight(const TPaginationState& s, size_t upTo) {
    // Column pages side by side share their height, sections below each other add theirs. Heights
    // 200 (column -1), then 100 and 150 (columns 0 and 1) give 200 + max(100, 150) = 350.
    int32_t total = 0;
    int32_t group = 0;
    for (size_t i = 0; i < upTo && i < s.Columns.size(); ++i) {
        const TPage& c = *s.Columns[i];
        if (c.Column <= 0) {
            total += group;
            group = 0;
        }
        group = std::max(group, c.BodyHeight + c.FootnoteAreaHeight + c.EndnoteAreaHeight);
    }
    return total + group;
}

// The first column page of the section being filled: the columns of one
// section start at the same height.
size_t SectionGroupStart(const TPaginationState& s) {
    // Walks back to the nearest column index of 0 or -1; without column pages the answer is 0.
    // PlaceParagraph passes it to UsedHeight, which then counts just the sections above the
    // present one.
    size_t i = s.Columns.empty() ? 0 : s.Columns.size() - 1;
    while (i > 0 && s.Columns[i]->Column > 0)
        --i;
    return i;
}

// Gives up the column page built last. Its address must leave TopNoteDroppedSpace before the page
// is freed, or a later page at the same address could be mistaken for it. Releasing the lines
// makes them count as unplaced again. NextPar is not moved here; the caller has to do that.
void DropColumnPage(TPaginationState& s) {
    if (s.Columns.empty())
        return;
    TPage* page = s.Columns.back().get();
    std::erase(s.TopNoteDroppedSpace, page);
    ReleasePageLines(*page);
    s.Columns.pop_back();
}

void DropColumnPagesFrom(TPaginationState& s, size_t from) {
    while (s.Columns.size() > from)
        DropColumnPage(s);
}

// Prepares the state for the page after the last finished one. The page is not in the document
// yet, so its index equals the present page count.
void StartPage(TPaginationState& s) {
    TDoc& doc = s.Doc;
    const int32_t lastMain = LastMainPar(doc);
    // NextPar is one past the last main paragraph when only notes are left to place, hence the
    // clamp. The page takes its size and margins from the first section of the sequence, because
    // sections joined by continuous breaks share a page.
    s.Sequence = &doc.FirstSectionOfSequence(std::clamp(s.NextPar, 0, lastMain));
    s.Start = TPageStart{};
    s.Start.NextPar = s.NextPar;
    s.Start.PageIndex = doc.PageCount();
    if (!IsDraft(doc))
        StartPageHeaderFooter(doc, s.Start);
}

void ShowProgress(TPaginationState& s) {
    // Speaks up after more than 10 new pages and then at multiples of 7: starting from no pages,
    // the first text comes at 14.
    const int32_t count = s.Doc.PageCount();
    if (!s.ShowProgress || count - s.StartCount <= 10 || count % 7 != 0)
        return;
    TDocShellServices& shell = DocShellServices();
    shell.SetStatusMode(2);
    char text[48];
    std::snprintf(text, sizeof text, "Creating pages: %d", count);
    shell.SetStatusText(text);
}

// Spends one retry and answers whether there was one left. FinishPage renews the budget only when
// the document reaches a page count it has not had before in this run, so going back and forth
// between the same two pages must come to an end.
bool RetryAllowed(TPaginationState& s) {
    if (s.Retries >= s.Doc.PaginationRetryLimit)
        return false;
    ++s.Retries;
    return true;
}

int32_t PlaceParagraph(TPaginationState& s, int32_t p);
int FillColumn(TPaginationState& s, int32_t column, int32_t width, int32_t height);

// The endnotes referenced in main-text paragraphs [from, to], by reference order.
void QueueEndnotes(TPaginationState& s, TMemory& queue, int32_t from, int32_t to) {
    // FieldsByStart gives the references in text order, which becomes the order of the notes in
    // the queue. Both ends of the paragraph range are included.
    TDoc& doc = s.Doc;
    for (TObjectHandle h : doc.FieldsByStart()) {
        const TField* ref = doc.Fields.Get(h);
        if (ref->Kind != kFieldNoteReference || ref->StartPar < from || ref->StartPar > to)
            continue;
        // References whose note field cannot be found, and references to footnotes, are passed
        // over.
        const TField* note = doc.Fields.Get(ref->Note);
        if (note && note->Kind == kFieldNote && note->Endnote)
            QueueNote(doc, queue, ref->Note);
    }
}

// Queues the endnotes that belong after paragraph p, the last of its section.
void QueueEndnotesAfterSection(TPaginationState& s, int32_t p) {
    TDoc& doc = s.Doc;
    TPage& page = *s.Current();
    const int32_t lastMain = LastMainPar(doc);
    TSection& section = doc.SectionOfParagraph(p);
    if (section.Endnotes.Position == kNotesEndOfSection) {
        // A section that suppresses its endnotes leaves them for a later section to print. At the
        // last main paragraph no later section follows, so they are queued there all the same.
        if (section.PageParams.SuppressEndnotes && p != lastMain)
            return;
        int32_t from = section.FirstPar;
        // Collects the notes that the sections directly before have passed on. With sections of
        // paragraphs 0-4 and 5-9 suppressing and 10-14 printing, from goes 10, 5, 0 and the notes
        // of 0-14 are queued. The first section that printed its own notes ends the walk.
        while (from > 0) {
            TSection& before = doc.SectionOfParagraph(from - 1);
            if (&before == &section || !before.PageParams.SuppressEndnotes ||
                before.Endnotes.Position != kNotesEndOfSection)
                break;
            from = before.FirstPar;
        }
        QueueEndnotes(s, page.EndnoteQueue, from, p);
    }
    if (p == lastMain) {
        // Every other endnote goes after the main text.
        for (TSection* sec : doc.SectionRanges())
            if (sec->Endnotes.Position != kNotesEndOfSection && sec->FirstPar <= sec->LastPar)
                QueueEndnotes(s, page.EndnoteQueue, sec->FirstPar, sec->LastPar);
    }
}

// Serves the draft view, where the notes follow the whole text instead of standing on the page of
// their reference. References outside the main text are left out.
void QueueAllNotes(TPaginationState& s, int story) {
    TDoc& doc = s.Doc;
    TPage& page = *s.Current();
    for (TObjectHandle h : doc.FieldsByStart()) {
        const TField* ref = doc.Fields.Get(h);
        if (ref->Kind != kFieldNoteReference || ref->StartPar > LastMainPar(doc))
            continue;
        const TField* note = doc.Fields.Get(ref->Note);
        if (note && note->Kind == kFieldNote && (note->Endnote != 0) == (story == kStoryEndnotes))
            QueueNote(doc, story == kStoryEndnotes ? page.EndnoteQueue : page.FootnoteQueue, ref->Note);
    }
}

bool QueuesEmpty(const TPage& page) { return page.FootnoteQueue.Size() == 0 && page.EndnoteQueue.Size() == 0; }

// The column page under construction comes before the finished pages. Its queues tell which notes
// still have to be continued.
const TPage* LastPageOf(const TPaginationState& s) {
    if (!s.Columns.empty())
        return s.Columns.back().get();
    return s.Doc.Pages.empty() ? nullptr : s.Doc.Pages.back().get();
}

bool ParagraphLinesHaveForcedBreak(const TPar& par) {
    for (const auto& line : par.Lines)
        if (line->EndsWithForcedBreak())
            return true;
    return false;
}

// Only a paragraph whose text ends with a section break's character can
// end a section: the stream of the others is not searched.
bool EndsSection(const TPar& par) {
    // When the last line reaches the paragraph's end, its closing characters settle the question
    // cheaply. If it stops short of the end, the line says nothing about the ending and the stream
    // is searched.
    if (!par.Lines.empty()) {
        const TLine& last = *par.Lines.back();
        if (last.FirstChar + last.CharCount == par.CharCount() &&
            !(last.BreakCharsAtEnds() & TLine::kEndsWithSectionBreak))
            return false;
    }
    return par.EndingSection().has_value();
}

// Where the retry leaves the stop: before the chain, or at the held lines.
void SetRetryStop(TPaginationState& s) {
    s.StopPar = s.StopLine = kNoStop;
    if (s.ChainPar >= 0) {
        s.StopPar = s.ChainPar - 1;
    } else if (s.HoldPar >= 0) {
        if (s.HoldLine < 0) {
            s.StopPar = s.HoldPar - 1;
        } else {
            s.StopPar = s.HoldPar;
            s.StopLine = s.HoldLine;
        }
    }
}

// Pages of earlier runs that hold the paragraph's lines are stale, and so is
// what the page count knew of them.
void NoteLinesRebuilt(TPaginationState& s, int32_t p) {
    // Keeps the highest paragraph broken again in this run. TakeBackEarlierPages refuses to take
    // pages back until the run has passed it.
    s.LastRebuiltPar = std::max(s.LastRebuiltPar, p);
    s.Doc.ParSummaries.Forget(p);
}

// ChainPage may point to a column page that has just been dropped, so it must not survive a retry.
void ClearChainAndHold(TPaginationState& s) {
    s.ChainPar = -1;
    s.ChainPage = nullptr;
    s.HoldPar = s.HoldLine = -1;
}

// Fills one column page from NextPar on and leaves it at the end of s.Columns. Paragraphs are
// measured and placed one by one until one of them decides the result. On kRetry and kRetryBack
// the column page is gone again, NextPar has moved back and a stop may be set, so the caller has
// to call again rather than go on.
int FillColumn(TPaginationState& s, int32_t column, int32_t width, int32_t height) {
    TDoc& doc = s.Doc;
    const bool draft = IsDraft(doc);
    const int32_t lastMain = LastMainPar(doc);
    if (draft && Options().Draft_WrapToWnd) {
        const TPageParams& p = s.Sequence->PageParams;
        // WindowTextWidth includes both margins; taking them off leaves the width that the text
        // has in the window.
        width = doc.WindowTextWidth(p) - p.LeftMargin - p.RightMargin;
    }
    s.Column = column;
    s.ColumnWidth = width;
    s.Available = height;
    // Describes this filling alone; it is read at the end to decide how a retry treats the space
    // above a note.
    s.NoteKeptSpace = false;

    std::unique_ptr<TPage> page;
    // Pages that the run has passed among those set aside are used again instead of being
    // allocated.
    if (!s.SparePages.empty()) {
        page = std::move(s.SparePages.back());
        s.SparePages.pop_back();
        page->Reuse(doc.PageCount());
    } else {
        page = std::make_unique<TPage>(&doc, doc.PageCount());
    }
    page->Column = column;
    if (const TPage* before = LastPageOf(s)) {
        // Pages mostly hold about as many lines as the one before: room for
        // them once, instead of growth by doubling that a finished page keeps.
        page->Lines.reserve(before->Lines.size() + 2);
        page->MainLines.reserve(before->MainLines.size() + 2);
        // Notes that did not fit on the page or column before go on here, so the queues travel
        // from page to page.
        page->FootnoteQueue.Assign(before->FootnoteQueue);
        page->EndnoteQueue.Assign(before->EndnoteQueue);
    }
    // Has to be read before the new column page is added to the list.
    const bool firstOfPage = s.Columns.empty();
    s.Columns.push_back(std::move(page));
    TPage& col = *s.Current();
    const int32_t nextAtStart = s.NextPar;

    int result = kDocumentEnded;
    bool decided = false;
    // The text is used up and only notes remain, so the paragraph loop below has nothing to do.
    // Endnotes wait until the last footnote is out of the queue.
    if (s.NextPar > lastMain && !QueuesEmpty(col)) {
        PlaceNotes(s, kStoryFootnotes, 0, false);
        if (col.FootnoteQueue.Size() == 0)
            PlaceNotes(s, kStoryEndnotes, 0, false);
    }

    // PlaceParagraph moves NextPar on once a paragraph is fully placed, and the loop takes its
    // next index from there. The stop paragraph itself is still included.
    for (int32_t p = s.NextPar; p <= lastMain && (s.StopPar == kNoStop || p <= s.StopPar); p = s.NextPar) {
        PrefetchParagraphsAfter(doc, p, lastMain);
        TPar& par = doc.Par(p);
        const bool pageEmpty = !s.PageHoldsLines();
        int32_t before = 0;
        int32_t after = 0;
        ResolveParagraphSpacing(s, par, pageEmpty, before, after);
        const bool laidOut = (par.Flags & TPar::kLinesValid) && !par.Lines.empty();
        // Only the space after has changed, which is part of the last line's height: correcting
        // that height saves breaking the paragraph again. Going from 0 to 280 twips makes the last
        // line higher by the pixels of 280 twips.
        if (laidOut && before == par.EffectiveSpaceBefore && after != par.EffectiveSpaceAfter) {
            // The page that lists this line, perhaps one set aside, may no longer add up to its
            // body height. The flag makes TakeBackEarlierPages read its lines instead of comparing
            // the lists alone.
            if (TPage* listing = par.Lines.back()->Page.Listing())
                listing->LinesTouched = true;
            par.Lines.back()->Height += doc.TwipsToPixels(after) - doc.TwipsToPixels(par.EffectiveSpaceAfter);
            par.EffectiveSpaceAfter = after;
            NoteLinesRebuilt(s, p);
        } else {
            // Has to be computed before the two assignments that follow, which overwrite the old
            // values.
            const bool spacingKept = before == par.EffectiveSpaceBefore && after == par.EffectiveSpaceAfter;
            par.EffectiveSpaceBefore = before;
            par.EffectiveSpaceAfter = after;
            // When the first line is already on a page, the paragraph continues from there and
            // keeps its lines: breaking it again would replace lines that an earlier page holds. A
            // paragraph not yet placed is broken again unless spacing and width are unchanged.
            if (!laidOut ||
                (par.Lines.front()->Page == nullptr && !(spacingKept && LinesFitWidth(doc, par, width)))) {
                par.RebuildLines(true, width);
                NoteLinesRebuilt(s, p);
            }
        }

        const int32_t placed = PlaceParagraph(s, p);
        const bool print = !draft;
        const TSection& section = SectionOf(s, p);
        const bool endsSection = section.LastPar == p;

        if (placed == kPlacedPart || placed == kPlacedAll) {
            // A chain is a run of keep-with-next paragraphs beginning at ChainPar. Now that the
            // paragraph after it has lines on a page, it is decided whether the chain goes on, is
            // satisfied, or was torn from its follower.
            if (print && s.ChainPar >= 0) {
                bool stays = false;
                const bool sectionFirst = IsSectionFirst(doc, p);
                if (s.ChainPage == &col) {
                    // In the same column the chain has met its follower. It lives on only if this
                    // paragraph in turn must stay with the next one.
                    stays = par.Format[kParKeepWithNext] == 1 && !sectionFirst;
                } else if (s.ChainPage == s.PreviousPage()) {
                    const TPage* prev = s.ChainPage;
                    const TLine* prevLast = LastMainLine(*prev);
                    const TPar& chainPar = doc.Par(s.ChainPar);
                    const TLine* chainFirst = chainPar.Lines.empty() ? nullptr : chainPar.Lines.front().get();
                    const TPage* chainFirstPage = chainFirst ? chainFirst->Page.Get() : nullptr;
                    // The chain ended the page before and its follower begins here. That is
                    // accepted after a forced break, at a page break before, at a section start,
                    // and when the chain already begins its page, because moving it on would gain
                    // nothing.
                    stays = !(prevLast && prevLast->EndsWithForcedBreak()) && par.Format[kParPageBreakBefore] != 1 &&
                            !sectionFirst &&
                            !(chainFirst && chainFirstPage && FirstMainLine(*chainFirstPage) == chainFirst);
                }
                if (!stays) {
                    s.ChainPar = -1;
                    s.ChainPage = nullptr;
                } else if (s.ChainPage != &col) {
                    // Goes back one page: if paragraph 7 ends the page and 8 lands on the next,
                    // the retry stops after 6 and both move on together. With no retries left the
                    // pair stays separated.
                    if (RetryAllowed(s)) {
                        result = kRetryBack;
                        decided = true;
                        break;
                    }
                    s.ChainPar = -1;
                    s.ChainPage = nullptr;
                }
            }
            // Opens a new chain at this paragraph. The last paragraph of a section opens none.
            if (print && s.ChainPar < 0 && par.Format[kParKeepWithNext] == 1 && !endsSection) {
                bool continues = false;
                // A later line that is the first of its page shows that the paragraph itself runs
                // across pages; moving such a paragraph as a whole is not attempted.
                for (size_t i = 1; i < par.Lines.size(); ++i)
                    if (par.Lines[i]->Page && FirstMainLine(*par.Lines[i]->Page) == par.Lines[i].get())
                        continues = true;
                if (!ParagraphLinesHaveForcedBreak(par) && !continues) {
                    s.ChainPar = p;
                    s.ChainPage = &col;
                }
            }
            if (placed == kPlacedPart) {
                result = kPageFull;
                decided = true;
                break;
            }
            // The whole paragraph is placed.
            if (p == lastMain && draft) {
                // In the draft view the notes are queued once, after the last paragraph, footnotes
                // before endnotes.
                QueueAllNotes(s, kStoryFootnotes);
                QueueAllNotes(s, kStoryEndnotes);
                PlaceNotes(s, kStoryFootnotes, 0, false);
                if (col.FootnoteQueue.Size() == 0)
                    PlaceNotes(s, kStoryEndnotes, 0, false);
            } else if (print && endsSection) {
                QueueEndnotesAfterSection(s, p);
                // Endnotes wait while footnotes are still queued; the queue then carries them to
                // the next column or page.
                if (col.EndnoteQueue.Size() > 0 && col.FootnoteQueue.Size() == 0)
                    PlaceNotes(s, kStoryEndnotes, 0, false);
            }
            if (EndsSection(par)) {
                result = kSectionEnded;
                decided = true;
                break;
            }
            continue;
        }

        if (placed == kPlacedNotesOnly) {
            s.ChainPar = -1;
            s.ChainPage = nullptr;
            // If the notes are done and a new section is next, this counts as the end of the
            // section, so that Paginate looks at the kind of its break.
            result = (QueuesEmpty(col) && s.NextPar <= lastMain && IsSectionFirst(doc, s.NextPar)) ? kSectionEnded
                                                                                                   : kPageFull;
            decided = true;
            break;
        }

        // Nothing placed: the page is full.
        result = kPageFull;
        decided = true;
        // The paragraph does not fit and the chain before it would be left alone at the foot of
        // this column or of the page before.
        if (print && s.ChainPar >= 0 && (s.ChainPage == &col || s.ChainPage == s.PreviousPage())) {
            const TPar& chainPar = doc.Par(s.ChainPar);
            const TLine* chainFirst = chainPar.Lines.empty() ? nullptr : chainPar.Lines.front().get();
            const bool atTop = chainFirst && chainFirst->Page && FirstMainLine(*chainFirst->Page) == chainFirst;
            // Moving the chain helps neither when it already starts its page nor when this
            // paragraph has to begin a new page anyway.
            if (atTop || par.Format[kParPageBreakBefore] == 1 || IsSectionFirst(doc, p)) {
                s.ChainPar = -1;
                s.ChainPage = nullptr;
            } else if (RetryAllowed(s)) {
                // A chain in this column needs just this column filled again; one on the page
                // before needs that page too.
                result = s.ChainPage == &col ? kRetry : kRetryBack;
            } else {
                s.ChainPar = -1;
                s.ChainPage = nullptr;
            }
        }
        // Lines held back by keep or widow rules beside footnotes, or a note that must keep its
        // space, call for a new filling. Once the retries are spent, the column stays as it is and
        // TopNoteSpacing returns to its normal value.
        if (result == kPageFull && (s.HoldPar >= 0 || !s.TopNoteSpacing)) {
            if (RetryAllowed(s)) {
                result = kRetry;
            } else {
                s.TopNoteSpacing = true;
            }
        }
        // Carries into the next filling that a note kept its space in this one; NoteKeptSpace
        // itself is cleared when that filling starts.
        if (result == kRetry && s.NoteKeptSpace)
            s.TopNoteSpacing = false;
        break;
    }

    // The loop ended by itself: the text ran out, or the stop paragraph was passed. FillColumns
    // recognises the second case by NextPar being StopPar + 1.
    if (!decided) {
        if (s.NextPar > lastMain)
            result = QueuesEmpty(col) ? kDocumentEnded : kPageFull;
        else
            result = kSectionEnded; // the stop was reached
    }

    if (result == kRetry) {
        const TLine* first = FirstMainLine(col);
        // Read before the column page is dropped. If the first paragraph began on an earlier page,
        // its lines there stay placed and PlaceParagraph resumes behind them. A column without
        // text goes back to where it started.
        const int32_t back = first ? first->Par->Index : nextAtStart;
        DropColumnPage(s);
        s.NextPar = back;
        SetRetryStop(s);
        ClearChainAndHold(s);
        return kRetry;
    }
    if (result == kRetryBack) {
        DropColumnPage(s);
        // With this column page gone, the last page is the one to be filled again. NextPar goes to
        // its first paragraph; dropping the page is left to FillColumns.
        if (const TPage* prev = LastPageOf(s))
            if (const TLine* first = FirstMainLine(*prev))
                s.NextPar = first->Par->Index;
        SetRetryStop(s);
        ClearChainAndHold(s);
        return kRetryBack;
    }
    s.HoldPar = s.HoldLine = -1;
    // An empty column page is given up, except as the first of its page while the document goes
    // on: that is how a blank page before a section that must start on an odd or even page comes
    // about.
    if (!HoldsAnyLine(col) && !(firstOfPage && result != kDocumentEnded))
        DropColumnPage(s);
    return result;
}

// A stop set by an earlier filling comes back once this filling is over.
void RestoreStop(TPaginationState& s, int32_t stopPar, int32_t stopLine) {
    s.StopPar = stopPar;
    s.StopLine = stopLine;
}

// Fills the columns of a section from left to right, handling retries where it can. The stop found
// on entry belongs to an earlier filling and is put back when a retry's own stop has done its
// work.
int FillColumns(TPaginationState& s, TSection& section, int32_t height) {
    TDoc& doc = s.Doc;
    const int32_t savedStopPar = s.StopPar;
    const int32_t savedStopLine = s.StopLine;
    // A column count of 0 is treated as one column.
    const int32_t columns = std::clamp(section.Format.ColumnCount, 1, kMaxColumns);
    if (columns == 1 || IsDraft(doc)) {
        const TPageParams& p = s.Sequence->PageParams;
        const int32_t width = p.PageWidth - p.LeftMargin - p.RightMargin;
        for (;;) {
            const int r = FillColumn(s, -1, width, height);
            switch (r) {
            case kSectionEnded:
                // The filling ended at a retry's stop, not at the end of the section. With StopPar
                // 6 and NextPar 7, paragraph 7 belongs on the next page, so the page counts as
                // full.
                if (s.StopPar != kNoStop && s.NextPar == s.StopPar + 1) {
                    RestoreStop(s, savedStopPar, savedStopLine);
                    return kPageFull;
                }
                RestoreStop(s, savedStopPar, savedStopLine);
                return kSectionEnded;
            case kRetryBack:
                // The page to go back to is either a column page of an earlier section on the same
                // page or, if there is none, the last finished page of the document.
                if (!s.Columns.empty()) {
                    DropColumnPage(s);
                } else if (!doc.Pages.empty()) {
                    const TSection* removedSection = doc.Pages.back()->Section();
                    doc.Pages.pop_back();
                    // Remembers the lowest page count of the run; the pages from there on are
                    // arranged anew at the end.
                    s.LowWater = std::min(s.LowWater, doc.PageCount());
                    // The page index has changed, so the header and footer have to be chosen and
                    // measured again.
                    StartPage(s);
                    // The section passed in no longer fits the place where filling resumes.
                    // PlaceSectionOnPage has to look it up again, and the stop stays set for that
                    // attempt.
                    if (removedSection && removedSection != &section)
                        return kRetryBack;
                }
                continue;
            case kRetry:
                continue;
            default:
                RestoreStop(s, savedStopPar, savedStopLine);
                return r;
            }
        }
    }

    int r = kPageFull;
    for (int32_t i = 0; i < columns;) {
        r = FillColumn(s, i, SectionColumnWidth(doc, section, i), height);
        if (r == kPageFull || r == kSectionEnded) {
            // The earlier stop comes back only if it still lies ahead; one that filling has
            // already passed would end the next column at once.
            if (savedStopPar == kNoStop || savedStopPar >= s.NextPar)
                RestoreStop(s, savedStopPar, savedStopLine);
            if (r == kPageFull && s.Current() && s.Current()->Column == i) {
                if (const TLine* last = LastMainLine(*s.Current())) {
                    // The last character of the column's text tells whether a break typed by the
                    // user ended it. A column break rules out balancing the columns in
                    // PlaceSectionOnPage.
                    const uint8_t c = last->CharCount > 0
                                          ? last->Par->PlainText().Data()[last->FirstChar + last->CharCount - 1]
                                          : 0;
                    if (c == kCodeColumnBreak)
                        s.ColumnBreakMark = true;
                    if (c == kCodePageBreak) {
                        s.PageBreakMark = true;
                        // A page break leaves the remaining columns empty, unless notes still wait
                        // and can use them.
                        if (QueuesEmpty(*s.Current()))
                            return kPageFull;
                    }
                }
            }
            // The end reported is that of a stop, not of the section: filling goes on in the next
            // column without it.
            if (r == kSectionEnded && s.StopPar != kNoStop && s.NextPar == s.StopPar + 1) {
                r = kPageFull;
                s.StopPar = s.StopLine = kNoStop;
            }
        } else if (r == kRetryBack) {
            // Before the first column lies an earlier section or page, which the caller must
            // handle. Otherwise the column to the left is dropped too and filled again.
            if (i == 0)
                return kRetryBack;
            DropColumnPage(s);
            --i;
            continue;
        } else if (r == kRetry) {
            continue;
        }
        if (r == kSectionEnded || r == kDocumentEnded || i == columns - 1)
            return r;
        // The first column page was dropped as empty, so nothing could be placed here; trying the
        // columns to its right would not help.
        if (r == kPageFull && i == 0 && (s.Columns.empty() || s.Current()->Column != 0))
            return r;
        ++i;
    }
    return r;
}

// Places as much of the section at NextPar as fits in the height given, below what the page
// already holds. When a section ends and the next one continues on the page, its columns are
// filled again to end at about the same height.
int PlaceSectionOnPage(TPaginationState& s, int32_t available) {
    TDoc& doc = s.Doc;
    const int32_t lastMain = LastMainPar(doc);
    const TPage* last = LastPageOf(s);
    // With the text used up, a page is still needed as long as the last one has notes waiting.
    if (s.NextPar > lastMain && (!last || QueuesEmpty(*last)))
        return kDocumentEnded;
    TSection& section = doc.SectionOfParagraph(std::min(s.NextPar, lastMain));
    // Starting the section anew forgets what an earlier layout noted about footnotes at the bottom
    // of its page.
    if (s.NextPar == section.FirstPar)
        doc.SetSectionBottomFootnotes(section, false);
    const size_t firstColumn = s.Columns.size();
    const int32_t startPar = s.NextPar;
    const int32_t startStopPar = s.StopPar;
    const int32_t startStopLine = s.StopLine;
    // Tells the line placing that other sections stand above: a line too high for the rest of the
    // page may then move to a new one instead of being forced in.
    s.ContinuesPage = firstColumn > 0;
    s.ColumnBreakMark = s.PageBreakMark = false;
    int result = FillColumns(s, section, available);

    if (result == kSectionEnded && section.Format.BreakKind == kBreakContinuous) {
        bool footnotes = false;
        // Footnotes at the bottom of the page leave no place for a following section below this
        // one. The page is therefore closed although the break is continuous.
        for (size_t i = firstColumn; i < s.Columns.size(); ++i)
            footnotes = footnotes || !s.Columns[i]->FootnoteLines.empty();
        const bool bottom = section.Footnotes.Position == kNotesBottomOfPage && footnotes;
        doc.SetSectionBottomFootnotes(section, bottom);
        if (bottom)
            result = kPageFull;
    }

    const size_t linesInFirst = firstColumn < s.Columns.size()
                                    ? s.Columns[firstColumn]->MainLines.size() + s.Columns[firstColumn]->FootnoteLines.size() +
                                          s.Columns[firstColumn]->EndnoteLines.size()
                                    : 0;
    // Balancing needs a section that ended here with two or more columns and a continuous break,
    // without a column break or bottom footnotes, and with at least two lines in the first column
    // to share out.
    if (result == kSectionEnded && !IsDraft(doc) && section.Format.ColumnCount >= 2 &&
        section.Format.BreakKind == kBreakContinuous && !s.ColumnBreakMark &&
        !doc.SectionHasBottomFootnotes(section) && linesInFirst >= 2) {
        // Each trial must start from the same state as the first filling: column pages dropped,
        // NextPar and the stop as they were on entry.
        auto refill = [&](int32_t h) {
            DropColumnPagesFrom(s, firstColumn);
            s.NextPar = startPar;
            s.StopPar = startStopPar;
            s.StopLine = startStopLine;
            s.ColumnBreakMark = s.PageBreakMark = false;
            return FillColumns(s, section, h);
        };
        int32_t best = ContentHeight(s, firstColumn);
        int32_t use = available;
        const TPage& firstPage = *s.Columns[firstColumn];
        int32_t n = firstPage.BodyHeight + firstPage.FootnoteAreaHeight + firstPage.EndnoteAreaHeight;
        // Lowers the height by 5 pixels at a time until the section no longer ends on the page.
        // Twenty lines of 20 pixels, first split 15 and 5, with no keep or widow rules in play:
        // 295 gives 14 and 6, 215 gives 10 and 10 with a content height of 200, and 195 leaves
        // lines over, so the search stops.
        while (n > 0) {
            n -= 5;
            if (n <= 0 || refill(n) != kSectionEnded)
                break;
            const int32_t content = ContentHeight(s, firstColumn);
            // Only a strictly lower content height counts, so the largest trial height that gives
            // it is kept: 215 in the case above, not 200.
            if (content < best) {
                best = content;
                use = n;
            }
        }
        // The columns now hold the last trial, which need not be the best, so the chosen height is
        // filled once more. If no trial was better, this restores the full height.
        result = refill(use);
    }
    return result;
}

} // namespace

TPaginationHooks& PaginationHooks() { return g_hooks; }

int32_t SectionColumnWidth(TDoc& doc, TSection& section, int32_t column) {
    TColumnEntry entry;
    // Column count and spacing come from the section itself, page size and margins from the first
    // section of its sequence, which sets the page they share.
    GetColumnBounds(section.Format, doc.FirstSectionOfSequence(section.FirstPar).PageParams, column, entry);
    return entry.Width;
}
void ResetPaginationHooks() { g_hooks = DefaultHooks(); }
// Handed out by reference so that a caller can switch it on and off.
bool& BatchConversionRunning() { return g_batchConversion; }

// With several column pages this is the column before, which may stand on the same page; otherwise
// it is the last finished page, or null at the start of the document.
TPage* TPaginationState::PreviousPage() const {
    if (Columns.size() >= 2)
        return Columns[Columns.size() - 2].get();
    return Doc.Pages.empty() ? nullptr : Doc.Pages.back().get();
}

// Looks at the whole page, so a line in an earlier column or section counts as well.
bool TPaginationState::PageHoldsLines() const {
    for (const auto& c : Columns)
        if (HoldsAnyLine(*c))
            return true;
    return false;
}

// The top margin plus what the header needs beyond it. The draft view has neither, so its text
// starts at 0.
int32_t TPaginationState::BodyTop() const {
    if (Doc.ViewMode == kViewDraft)
        return 0;
    return Doc.TwipsToPixels(Sequence->PageParams.TopMargin) + Start.HeaderExtra;
}

void ReleasePageLines(TPage& page) {
    // The lists overlap, as main lines are in Lines too, and a line may have moved to another page
    // meanwhile. The test for this page makes the second visit harmless and leaves lines placed
    // elsewhere alone.
    for (auto* list : {&page.Lines, &page.MainLines, &page.FootnoteLines, &page.EndnoteLines})
        for (TLine* line : *list)
            if (line && line->Page == &page)
                line->SetPage(nullptr);
}

// Gives the spaces before and after in twips. Neighbours outside the paragraph's story do not
// count. The space before can depend on whether the page is still empty, so FillColumn asks again
// for each column in which the paragraph is met.
void ResolveParagraphSpacing(TPaginationState& s, const TPar& par, bool pageEmpty, int32_t& before,
                             int32_t& after) {
    const TDoc& doc = s.Doc;
    const int story = doc.StoryOfParagraph(par.Index);
    const int32_t first = doc.StoryFirstParagraph(story);
    const int32_t last = doc.StoryLastParagraph(story);
    const TPar* prev = par.Index > first ? &doc.Par(par.Index - 1) : nullptr;
    const TPar* next = par.Index < last ? &doc.Par(par.Index + 1) : nullptr;
    const bool noSpaceSameStyle = par.Format[kParNoSpaceSameStyle] == 1;
    // Paragraphs of the same style next to each other lose the space between them if this one asks
    // for it; that also overrides automatic spacing.
    if (noSpaceSameStyle && prev && prev->Format[kParStyle] == par.Format[kParStyle]) {
        before = 0;
    } else {
        before = par.Format[kParSpaceBefore];
        // Automatic space is 280 twips, which is 14 points. It falls away at the top of an empty
        // page and between paragraphs of one list.
        if (before == kAutoParSpace)
            before = (pageEmpty || (prev && doc.ParagraphsShareList(prev->Index, par.Index))) ? 0 : 280;
    }
    if (noSpaceSameStyle && next && next->Format[kParStyle] == par.Format[kParStyle]) {
        after = 0;
    } else {
        after = par.Format[kParSpaceAfter];
        // Automatic space after also falls away at the end of the story, where next is null.
        if (after == kAutoParSpace)
            after = (!next || doc.ParagraphsShareList(par.Index, next->Index)) ? 0 : 280;
    }
}

namespace {

// What a placed line changed on the page, so that it can be taken back.
struct TLineSnapshot {
    int32_t BodyHeight = 0;
    size_t FootnoteLines = 0;
    int32_t FootnoteArea = 0;
    // A copy of the queue's bytes, because placing notes consumes the queue.
    std::vector<uint8_t> Queue;
};

void TakeSnapshot(const TPage& page, TLineSnapshot& snap) {
    snap.BodyHeight = page.BodyHeight;
    snap.FootnoteLines = page.FootnoteLines.size();
    snap.FootnoteArea = page.FootnoteAreaHeight;
    const uint8_t* q = page.FootnoteQueue.Data();
    snap.Queue.assign(q, q + page.FootnoteQueue.Size());
}

// Undoes the notes and heights of the lines from the snapshot on. The main lines need no undoing,
// since PlaceParagraph lists them on the page only after it has settled how many stay.
void RestoreSnapshot(TPage& page, const TLineSnapshot& snap) {
    page.BodyHeight = snap.BodyHeight;
    for (size_t i = snap.FootnoteLines; i < page.FootnoteLines.size(); ++i)
        if (page.FootnoteLines[i]->Page == &page)
            page.FootnoteLines[i]->SetPage(nullptr);
    page.FootnoteLines.resize(snap.FootnoteLines);
    page.FootnoteAreaHeight = snap.FootnoteArea;
    page.FootnoteQueue.SetData(snap.Queue.data(), static_cast<int32_t>(snap.Queue.size()));
}

// Tells whether a blank page must come first, because the section before asks the next one to
// start on an odd or even page. A section ending on the first page with an odd-page break finds
// one page, so the second stays blank and the text goes on page three.
bool SectionStartsLater(TPaginationState& s, int32_t p) {
    TDoc& doc = s.Doc;
    if (IsDraft(doc) || s.PageHoldsLines() || !QueuesEmpty(*s.Current()) || doc.Pages.empty())
        return false;
    const TLine* last = LastMainLine(*doc.Pages.back());
    // A blank page has no main line, so after one has been inserted the question is not asked
    // again.
    if (!last || !last->Par)
        return false;
    TSection& before = doc.SectionOfParagraph(last->Par->Index);
    if (&before == &doc.SectionOfParagraph(p))
        return false;
    const bool oddIndex = doc.PageCount() % 2 == 1; // an even page number
    return (before.Format.BreakKind == kBreakEvenPage && !oddIndex) ||
           (before.Format.BreakKind == kBreakOddPage && oddIndex);
}

// Places the lines of paragraph p that are not on a page yet, as many as the column takes,
// together with the footnotes they refer to. Notes waiting from earlier pages go first. The lines
// are collected, the keep and widow rules may take some back, and only then are the rest put on
// the page.
int32_t PlaceParagraph(TPaginationState& s, int32_t p) {
    TDoc& doc = s.Doc;
    TPage& page = *s.Current();
    const bool draft = IsDraft(doc);
    const int32_t lastMain = LastMainPar(doc);
    int32_t result = kPlacedNothing;

    // Once endnotes are queued the text above them is finished, so this column takes notes and no
    // text.
    if (s.NextPar > lastMain || page.EndnoteQueue.Size() > 0) {
        int32_t n = PlaceNotes(s, kStoryFootnotes, 0, false);
        if (page.FootnoteQueue.Size() == 0)
            n += PlaceNotes(s, kStoryEndnotes, 0, false);
        return n > 0 ? kPlacedNotesOnly : kPlacedNothing;
    }
    if (SectionStartsLater(s, p))
        return kPlacedNothing;

    TPar& par = doc.Par(p);
    const int32_t count = par.LineCount();
    // Placed lines are always a prefix of the paragraph's lines: where the
    // last placement stopped is checked, or the end of the prefix is halved
    // for, rather than every line looked at on every page.
    int32_t first = 0;
    const auto onPage = [&par](int32_t i) { return par.Lines[static_cast<size_t>(i)]->Page != nullptr; };
    // The remembered place counts only if the line before it is placed and both it and the last
    // line are not; lines may have been released by a retry since.
    if (s.ResumePar == p && s.ResumeLine > 0 && s.ResumeLine < count && onPage(s.ResumeLine - 1) &&
        !onPage(s.ResumeLine) && !onPage(count - 1)) {
        first = s.ResumeLine;
    } else if (count > 0 && !onPage(count - 1)) {
        // The first line on no page, found by halving.
        int32_t low = 0;
        int32_t high = count - 1;
        while (low < high) {
            const int32_t mid = low + (high - low) / 2;
            if (onPage(mid))
                low = mid + 1;
            else
                high = mid;
        }
        first = low;
    } else {
        // The last line is already placed, or there are no lines at all; first then ends up equal
        // to count.
        for (int32_t i = 0; i < count; ++i)
            if (onPage(i))
                first = i + 1;
    }
    if (first >= count) {
        // Nothing is left to place. NextPar must still move on, or FillColumn would meet the same
        // paragraph again.
        s.NextPar = p + 1;
        return kPlacedAll;
    }

    // Applies at the paragraph's first line. On a page that holds nothing yet, in the first
    // column, the demand is already met; without that test it would ask for new pages without end.
    if (!draft && par.Format[kParPageBreakBefore] == 1 && first == 0 && (s.PageHoldsLines() || s.Column > 0))
        return kPlacedNothing;

    if (page.FootnoteQueue.Size() > 0 && PlaceNotes(s, kStoryFootnotes, 0, false) > 0)
        result = kPlacedNotesOnly;
    if (page.FootnoteQueue.Size() == 0 && page.EndnoteQueue.Size() > 0 &&
        PlaceNotes(s, kStoryEndnotes, 0, false) > 0)
        result = kPlacedNotesOnly;
    // Notes continued from before fill the column, so no text may follow them here.
    if (!QueuesEmpty(page))
        return result;

    // NoNoteRefsPar remembers a paragraph found without references, which saves searching it again
    // on each further page it runs across.
    if (s.NoteReferences && s.NoNoteRefsPar != p) {
        bool found = false;
        if (NumberNoteReferences(s, par, first, &found)) {
            BreakLinesFrom(par, first, s.ColumnWidth);
            NoteLinesRebuilt(s, p);
        }
        if (!found)
            s.NoNoteRefsPar = p;
    }

    // Both are read before this paragraph adds lines; the keep rules need to know whether anything
    // stood on the page ahead of it.
    const bool pageHadLines = s.PageHoldsLines();
    const bool pageHadMainLines = !page.MainLines.empty();
    // Columns of one section start at the same height, below the sections already on the page.
    const int32_t bodyTop = s.BodyTop() + UsedHeight(s, SectionGroupStart(s));
    const TSection& section = SectionOf(s, p);
    const bool multiColumn = !draft && section.Format.ColumnCount >= 2;
    const TPar* prev = p > 0 ? &doc.Par(p - 1) : nullptr;
    const TLine* prevLast = prev && !prev->Lines.empty() ? prev->Lines.back().get() : nullptr;
    const int32_t stopLine = (s.StopPar == p && s.StopLine != kNoStop) ? s.StopLine : count;

    // Kept from call to call: a paragraph is placed once a page.
    static std::vector<TLine*> placed;
    // Holds for each collected line the state before it was added, so snaps[i] belongs to
    // placed[i].
    static std::vector<TLineSnapshot> snaps;
    placed.clear();
    snaps.clear();
    constexpr int32_t kPrefetchLines = 8;
    for (int32_t i = first; i < std::min(count, stopLine); ++i) {
        if (i + kPrefetchLines < count)
            PrefetchLine(par.Lines[static_cast<size_t>(i + kPrefetchLines)].get());
        TLine& line = *par.Lines[static_cast<size_t>(i)];
        PrefetchListing(line);
        // A line with a fitted object has the column's text area to itself: nothing of this
        // paragraph follows it, and the test below lets it start only where no main line stands.
        if (i > first && par.Lines[static_cast<size_t>(i) - 1]->ObjectFitted)
            break;
        if (line.ObjectFitted && (pageHadMainLines || !placed.empty()))
            break;
        int32_t overlap = 0;
        if (i == 0 && p > 0) {
            const int32_t prevAfter = doc.TwipsToPixels(prev->EffectiveSpaceAfter);
            const int32_t ownBefore = doc.TwipsToPixels(par.EffectiveSpaceBefore);
            if (draft) {
                overlap = std::min(prevAfter, ownBefore);
            } else {
                const bool top = page.MainLines.empty() &&
                                 ((doc.PageCount() > 0 && !s.ContinuesPage) || multiColumn);
                if (top) {
                    // At the top of a page or column the line moves up by its own space above the
                    // text. After a forced break, or with a page break before, that space is kept.
                    if (par.Format[kParPageBreakBefore] != 1 && !(prevLast && prevLast->EndsWithForcedBreak()))
                        overlap = line.OwnTextTop();
                } else if (par.EffectiveSpaceBefore > 0 && &SectionOf(s, p - 1) == &section &&
                           prevLast && prevLast->Page && prevLast->Column == s.Column) {
                    // Between two paragraphs the larger of the two spaces counts, not their sum.
                    // With 10 pixels after and 16 before, the overlap is 10 and the gap stays 16.
                    overlap = std::min(prevAfter, ownBefore);
                }
            }
        }
        const bool noNotes = page.FootnoteAreaHeight == 0 && page.EndnoteAreaHeight == 0 &&
                             page.FootnoteLines.empty() && page.EndnoteLines.empty();
        // Without notes below, only the text has to fit and the space after it may hang over the
        // edge. With notes the full height counts, or they would run into it.
        const int32_t needed = noNotes ? line.OwnTextBottom() : int32_t{line.Height};
        const int32_t used = page.BodyHeight + page.FootnoteAreaHeight + page.EndnoteAreaHeight;
        bool fits = used + needed <= s.Available;
        const bool holdsNothing = !pageHadLines && placed.empty() && page.FootnoteLines.empty();
        // A line that consists of just a forced break is placed even where it does not fit; moved
        // on, it would take up a page of its own.
        const bool lone = line.IsLoneForcedBreak() && noNotes;
        // An empty page has to accept a line higher than itself, or pagination would not get past
        // it. Where the section continues a page in its first column, a fresh page can still take
        // the line.
        if (!fits && holdsNothing && !(s.ContinuesPage && s.Column <= 0))
            fits = true;
        if (!fits && !lone)
            break;

        TLineSnapshot snap;
        // Taken before the line's notes change the queue and the areas, as both may have to be put
        // back.
        TakeSnapshot(page, snap);
        if (!draft && line.LastFootnoteRef() != kNoObject) {
            const std::vector<TObjectHandle> notes = NoteParagraphsOfLine(doc, line);
            if (!notes.empty()) {
                const bool queuedBefore = page.FootnoteQueue.Size() > 0;
                // If earlier notes still wait, this line's notes cannot begin on the page, and the
                // line has to go where they can.
                bool ok = !queuedBefore;
                if (ok) {
                    for (TObjectHandle note : notes)
                        QueueNote(doc, page.FootnoteQueue, note);
                    // At least part of the notes must fit beside the line, whose net height is
                    // passed along. What remains stays queued and continues on the next page.
                    ok = PlaceNotes(s, kStoryFootnotes, line.Height - overlap, holdsNothing) > 0;
                }
                if (!ok) {
                    // Line and notes move on together. A lone forced break is placed anyway,
                    // without its notes.
                    RestoreSnapshot(page, snap);
                    if (!lone)
                        break;
                }
            }
        }
        snaps.push_back(std::move(snap));
        // A line that keep or widow rules hold back stays listed where it was.
        if (TPage* listing = line.Page.Listing())
            listing->LinesTouched = true;
        line.Column = s.Column;
        line.SpacingOverlap = overlap;
        // Uses the body height before the line is added. With a body top of 96, a height so far of
        // 40 and a line of 30 that overlaps by 10, Y is 126 and the body height becomes 60.
        line.Y = bodyTop + page.BodyHeight - overlap;
        page.BodyHeight += line.Height - overlap;
        placed.push_back(&line);
        if (line.EndsWithForcedBreak())
            break;
    }

    const int32_t remaining = count - first;
    int32_t n = static_cast<int32_t>(placed.size());
    const bool lastEndsForced = n > 0 && placed.back()->EndsWithForcedBreak();
    int32_t keep = n;
    bool hold = false;
    // The keep and widow rules matter only when lines are left over and no forced break caused it.
    if (n < remaining && !lastEndsForced) {
        // A paragraph to be kept whole moves on only from its first line and only if something
        // stood before it. On an empty page it would fit no better on the next one, so it is
        // split.
        if (par.Format[kParKeepIntact] == 1 && first == 0 && pageHadLines) {
            keep = 0;
            hold = true;
        } else if (par.Format[kParWidowControl] == 1 && p != s.StopPar) {
            // A single first line at the foot of the page is not left behind: the whole paragraph
            // moves.
            if (first == 0 && n == 1 && pageHadLines) {
                keep = 0;
                hold = true;
            } else if (n == remaining - 1) {
                // One line would be left for the next page. Of 5 lines with 4 fitting, 3 stay and
                // 2 move on. Of 3 with 2 fitting, giving one back would strand the first line, so
                // the paragraph moves whole.
                if (first == 0 && n == 2 && pageHadLines) {
                    keep = 0;
                    hold = true;
                } else if (n >= 3) {
                    keep = n - 1;
                    hold = true;
                }
            }
        }
    }
    if (keep < n) {
        // The snapshot at index keep is the state before the first line taken back, so that line
        // and those after it lose their notes and height as well.
        RestoreSnapshot(page, snaps[static_cast<size_t>(keep)]);
        placed.resize(static_cast<size_t>(keep));
        n = keep;
    }
    // With footnotes on the page a plain step back may not be enough, so the place is remembered
    // for a retry that stops there. HoldLine -1 means before the whole paragraph.
    if (hold && (!page.FootnoteLines.empty() || page.FootnoteQueue.Size() > 0)) {
        s.HoldPar = p;
        s.HoldLine = keep == 0 ? -1 : first + keep;
    }
    if (n == 0)
        return result;

    // Lets the next column go straight on from here without searching the lines.
    s.ResumePar = p;
    s.ResumeLine = first + n;
    for (TLine* line : placed) {
        // From here on the line counts as placed. PageSlot is its index in this column page's
        // list; FinishPage numbers the slots again after merging.
        line->SetPage(&page);
        line->PageSlot = static_cast<int32_t>(page.Lines.size());
        page.Lines.push_back(line);
        page.MainLines.push_back(line);
    }
    const bool all = first + n == count;
    if (all)
        s.NextPar = p + 1;
    if (std::find(s.TopNoteDroppedSpace.begin(), s.TopNoteDroppedSpace.end(), &page) != s.TopNoteDroppedSpace.end() &&
        !page.FootnoteLines.empty() && page.FootnoteLines.front()->SpacingOverlap > 0) {
        // Text now stands above a note that dropped its space as if it began
        // the page: fill the column again so that the note keeps its space.
        s.TopNoteSpacing = false;
        // The lines stay on the column page for now. FillColumn sees TopNoteSpacing off and, if a
        // retry is left, drops the page, which releases them.
        return kPlacedNothing;
    }
    return all ? kPlacedAll : kPlacedPart;
}

// Turns the column pages into one page and appends it to the document. The first column page
// becomes that page and takes over the lines and heights of the others.
void FinishPage(TPaginationState& s) {
    TDoc& doc = s.Doc;
    if (s.Columns.empty())
        return;
    const bool draft = IsDraft(doc);
    // Has to come before merging, while the note lines and heights of the columns are still apart.
    for (auto& c : s.Columns)
        StackNotes(s, *c);
    std::unique_ptr<TPage> page = std::move(s.Columns.front());
    const bool columns = s.Columns.size() > 1 || page->Column != -1;
    // The last column knows which notes are still waiting. With a single column page, back() is
    // the pointer just moved from and so null, and the page keeps its own queues.
    page->FootnoteQueue.Assign(s.Columns.back() ? s.Columns.back()->FootnoteQueue : page->FootnoteQueue);
    page->EndnoteQueue.Assign(s.Columns.back() ? s.Columns.back()->EndnoteQueue : page->EndnoteQueue);
    int32_t body = 0;
    int32_t group = page->BodyHeight;
    for (size_t i = 1; i < s.Columns.size(); ++i) {
        TPage& c = *s.Columns[i];
        // The same reckoning as in UsedHeight: the tallest column per section, and sections added
        // up.
        if (c.Column <= 0) {
            body += group;
            group = 0;
        }
        group = std::max(group, c.BodyHeight);
        page->Lines.insert(page->Lines.end(), c.Lines.begin(), c.Lines.end());
        page->MainLines.insert(page->MainLines.end(), c.MainLines.begin(), c.MainLines.end());
        page->FootnoteLines.insert(page->FootnoteLines.end(), c.FootnoteLines.begin(), c.FootnoteLines.end());
        page->EndnoteLines.insert(page->EndnoteLines.end(), c.EndnoteLines.begin(), c.EndnoteLines.end());
        page->FootnoteAreaHeight += c.FootnoteAreaHeight;
        page->EndnoteAreaHeight += c.EndnoteAreaHeight;
    }
    page->BodyHeight = body + group;
    s.Columns.clear();
    s.TopNoteDroppedSpace.clear();

    page->PageIndex = doc.PageCount();
    const TPageParams& params = s.Sequence->PageParams;
    const bool holds = !page->Lines.empty();
    if (holds) {
        page->HeaderExtra = s.Start.HeaderExtra;
        page->FooterExtra = s.Start.FooterExtra;
        page->Header = s.Start.Header;
        page->Footer = s.Start.Footer;
        for (size_t i = 0; i < page->Lines.size(); ++i) {
            // The merged lines were set to their own column pages, and their slots counted from
            // the start of each; both have to refer to the finished page.
            page->Lines[i]->SetPage(page.get());
            page->Lines[i]->PageSlot = static_cast<int32_t>(i);
        }
        // A page from a single column starts as untouched, which lets TakeBackEarlierPages compare
        // its lists without reading a line. One built from columns is flagged at once.
        page->LinesTouched = columns;
    }
    if (holds || doc.Pages.empty()) {
        page->PageWidth = draft && Options().Draft_WrapToWnd ? doc.WindowTextWidth(params) : params.PageWidth;
        page->PageHeight = params.PageHeight;
        page->LeftMargin = params.LeftMargin;
    } else {
        // A page without lines has no text to take its size from and copies the page before it.
        const TPage& before = *doc.Pages.back();
        page->PageWidth = before.PageWidth;
        page->PageHeight = before.PageHeight;
        page->LeftMargin = before.LeftMargin;
    }
    if (Options().HideWhiteSpace && !draft && !doc.PrintPreview && holds) {
        // Moves the lines up so that the page starts 5 pixels above the text. With the first line
        // and the margin both at 96, the offset is 91 and the line lands at 5.
        const int32_t offset = std::max<int32_t>(page->Lines.front()->Y, doc.TwipsToPixels(params.TopMargin)) - 5;
        int32_t top = INT32_MAX;
        int32_t bottom = INT32_MIN;
        for (TLine* line : page->Lines) {
            line->Y -= offset;
            top = std::min<int32_t>(top, line->Y);
            bottom = std::max(bottom, line->Y + line->Height);
        }
        page->WhiteSpaceOffset = offset;
        // Height from the first to the last line: a top of 5 and a bottom of 805 give 800.
        page->VisibleHeight = (bottom - 5) - std::max(0, top - 5);
    }
    doc.Pages.push_back(std::move(page));
    // Only a page count not reached before renews the retries; a page built again after going back
    // does not.
    if (doc.PageCount() > s.HighWater) {
        s.HighWater = doc.PageCount();
        s.Retries = 0;
    }
    ShowProgress(s);
}

// The last main line must be placed and no note may wait on the last page. A last paragraph
// without lines counts as not laid out.
bool IsPaginationComplete(const TDoc& doc) {
    if (!doc.Pages.empty() && !QueuesEmpty(*doc.Pages.back()))
        return false;
    const TPar& last = doc.Par(LastMainPar(doc));
    return !last.Lines.empty() && last.Lines.back()->Page != nullptr;
}

// Header and footer paragraphs edited in place keep their content out of the
// way while pagination lays headers out for every page.
struct TEditedHeaderFooter {
    TObjectHandle Range = kNoObject;
    int32_t First = 0;
    std::vector<std::unique_ptr<TParContent>> Saved;
};

// Takes the content out of the edited paragraphs and clears the document's handle;
// RestoreEditedHeaderFooter has to follow, also when pagination fails. If the field is not found,
// only the handle is saved and restored.
void DetachEditedHeaderFooter(TDoc& doc, TEditedHeaderFooter& edited) {
    if (!doc.IsEditingHeaderFooter() || doc.Flag(kFlagKeepEditedHeaderFooter))
        return;
    const TField* field = doc.LocatedField(doc.EditedHeaderFooter);
    edited.Range = doc.EditedHeaderFooter;
    doc.EditedHeaderFooter = kNoObject;
    if (!field)
        return;
    int32_t first = 0;
    int32_t last = 0;
    FieldParagraphRange(doc, edited.Range, first, last);
    edited.First = first;
    for (int32_t i = first; i <= last; ++i) {
        edited.Saved.push_back(std::make_unique<TParContent>());
        doc.Par(i).DetachContent(*edited.Saved.back());
    }
}

// Range tells whether anything was detached. Saved[i] belongs to paragraph First + i, so the
// paragraphs must not have been renumbered in between.
void RestoreEditedHeaderFooter(TDoc& doc, TEditedHeaderFooter& edited) {
    if (edited.Range == kNoObject)
        return;
    for (size_t i = 0; i < edited.Saved.size(); ++i)
        doc.Par(edited.First + static_cast<int32_t>(i)).RestoreContent(*edited.Saved[i]);
    doc.EditedHeaderFooter = edited.Range;
    g_hooks.RebuildMarksIndex(doc);
}

// The pages an earlier run laid out from where this run starts, and those
// that earlier runs set aside after where they stopped. They are set aside,
// not freed: when this run starts a page exactly where one of them started,
// in the same state, that page and all after it are what the run would lay
// out again, and they are taken back renumbered instead. Those left when the
// run stops early wait for the next run in the document; setting a page
// aside and keeping it costs nothing per line.
struct TEarlierPages {
    std::vector<std::unique_ptr<TPage>> Pages;
    // Each page's first main line: its paragraph and line index (-1 without
    // one), read when the run first looks at the page, so that setting a
    // thousand pages aside reads none of them. Lines this run broke again
    // have left their old pages by then: a page may read as starting later
    // than it did, never earlier, and the checks before a page is taken
    // back compare its lines themselves.
    std::vector<std::pair<int32_t, int32_t>> FirstLines;
    size_t Next = 0; // the first page not yet passed
};

// Differs from the -1 pair of a page without a main line, so such a page is not looked at again.
constexpr std::pair<int32_t, int32_t> kFirstLineUnread{INT32_MIN, INT32_MIN};

const std::pair<int32_t, int32_t>& FirstLineOf(TEarlierPages& earlier, size_t i) {
    std::pair<int32_t, int32_t>& at = earlier.FirstLines[i];
    if (at == kFirstLineUnread) {
        const TLine* first = FirstMainLine(*earlier.Pages[i]);
        at = {first && first->Par ? first->Par->Index : -1, first ? first->LineIndex : -1};
    }
    return at;
}

// Pages laid out beyond the requested one while looking for where the
// earlier pages can be taken back.
constexpr int32_t kResyncPagesBeyond = 2;

// The pages of the document go first, those left by earlier runs behind them. This keeps them in
// text order, on which the search for a matching start relies.
void SetAsideEarlierPages(TDoc& doc, int32_t from, TEarlierPages& earlier) {
    earlier.Pages.reserve(doc.Pages.size() - static_cast<size_t>(from) + doc.SetAsidePages.size());
    for (size_t i = static_cast<size_t>(from); i < doc.Pages.size(); ++i) {
        doc.Pages[i]->SetAside = true;
        earlier.Pages.push_back(std::move(doc.Pages[i]));
    }
    doc.Pages.resize(static_cast<size_t>(from));
    for (auto& page : doc.SetAsidePages)
        earlier.Pages.push_back(std::move(page));
    doc.SetAsidePages.clear();
    earlier.FirstLines.assign(earlier.Pages.size(), kFirstLineUnread);
}

// A page this run has passed can no longer be taken back: the lines it
// still lists read as on no page already, and now are so.
void SparePassedPage(TPaginationState& s, std::unique_ptr<TPage>& page) {
    page->SetAside = false;
    // Lines that this run has placed are listed by their new page and must stay there; only those
    // still listed here are let go.
    for (TLine* line : page->Lines)
        if (line && line->Page.Listing() == page.get())
            line->SetPage(nullptr);
    page->Lines.clear();
    s.SparePages.push_back(std::move(page));
}

// Takes the earlier pages back from the one that starts where the page just
// started by this run starts, when that is sure to give the same pages.
bool TakeBackEarlierPages(TPaginationState& s, TEarlierPages& earlier) {
    TDoc& doc = s.Doc;
    const int32_t lastMain = LastMainPar(doc);
    // Only between two pages with nothing pending can the old layout be sure to repeat: an open
    // chain, a hold, a stop or a waiting note would make the next page differ.
    if (earlier.Next >= earlier.Pages.size() || !s.Columns.empty() || s.ChainPar >= 0 || s.HoldPar >= 0 ||
        s.StopPar != kNoStop || !s.TopNoteSpacing || s.NextPar > lastMain || doc.Pages.empty() ||
        !QueuesEmpty(*doc.Pages.back()))
        return false;
    const int32_t p = s.NextPar;
    // Lines broken again in this run are new objects the earlier pages do
    // not hold.
    if (p <= s.LastRebuiltPar)
        return false;
    TPar& par = doc.Par(p);
    if (!(par.Flags & TPar::kLinesValid) || par.Lines.empty())
        return false;
    const int32_t line = s.ResumePar == p ? s.ResumeLine : 0;
    // Confirms that the run really stands at this line: it is not placed, and the one before it
    // is.
    if (line >= par.LineCount() || par.Lines[static_cast<size_t>(line)]->Page ||
        (line > 0 && !par.Lines[static_cast<size_t>(line) - 1]->Page))
        return false;
    const std::pair<int32_t, int32_t> at{p, line};
    // Pairs compare by paragraph, then by line. At (12, 3), pages starting at (11, 0) and (12, 1)
    // are passed for good, while one at (13, 0) stays for a later try.
    while (earlier.Next < earlier.Pages.size() && FirstLineOf(earlier, earlier.Next) < at)
        SparePassedPage(s, earlier.Pages[earlier.Next++]);
    if (earlier.Next >= earlier.Pages.size() || FirstLineOf(earlier, earlier.Next) != at)
        return false;
    const size_t from = earlier.Next;
    const TPage& start = *earlier.Pages[from];
    // The same line object must begin the page, and the header and footer must be the same and
    // take the same space, or the text area would have another height.
    if (FirstMainLine(start) != par.Lines[static_cast<size_t>(line)].get() || start.HeaderExtra != s.Start.HeaderExtra ||
        start.FooterExtra != s.Start.FooterExtra || start.Header != s.Start.Header || start.Footer != s.Start.Footer)
        return false;
    // The page must have the size and the text top this run gives a page
    // here (the view or the page settings may have changed since).
    const bool draft = IsDraft(doc);
    const TPageParams& params = s.Sequence->PageParams;
    const TLine& top = *par.Lines[static_cast<size_t>(line)];
    if ((Options().HideWhiteSpace && !draft && !doc.PrintPreview) || start.WhiteSpaceOffset != 0 ||
        start.PageWidth != (draft && Options().Draft_WrapToWnd ? doc.WindowTextWidth(params) : params.PageWidth) ||
        start.PageHeight != params.PageHeight || start.LeftMargin != params.LeftMargin ||
        top.Y != s.BodyTop() - top.SpacingOverlap)
        return false;
    // Pages that move by an odd number of places change sides, and so does
    // the page itself: the section that ends just before it may want a blank
    // page in front of it now, or no longer.
    const int32_t shift = doc.PageCount() - start.PageIndex;
    if (shift != 0) {
        if (shift % 2 != 0)
            for (const TSection* section : doc.SectionRanges())
                if (section->LastPar >= p - 1 &&
                    (section->Format.BreakKind == kBreakEvenPage || section->Format.BreakKind == kBreakOddPage))
                    return false;
    }
    // The pages must list exactly the lines of the paragraphs from here on,
    // in order, in one column and without notes: compared with the live
    // lines before any is read. A page that lost lines since it was laid
    // out (a paragraph that was broken again left it) no longer adds up to
    // its body height.
    int32_t q = p;
    // The paragraph q and line k expected next while all the remaining pages are walked through.
    // Nothing is changed until they have passed, so a refusal leaves the pages as they were.
    int32_t k = line;
    for (size_t i = from; i < earlier.Pages.size(); ++i) {
        const TPage& page = *earlier.Pages[i];
        // A header or footer is measured for each page, with the fields of
        // its page: an earlier page cannot tell whether its own still has
        // its height.
        if (page.Header != kNoObject || page.Footer != kNoObject)
            return false;
        if (page.MainLines.empty() || page.Lines.size() != page.MainLines.size() || !page.FootnoteLines.empty() ||
            !page.EndnoteLines.empty() || !QueuesEmpty(page) || page.FootnoteAreaHeight != 0 ||
            page.EndnoteAreaHeight != 0)
            return false;
        if (!page.LinesTouched) {
            // Nothing changed its lines since it was finished, in one column,
            // when they added up to its body height: that they still follow
            // each other as the paragraphs hold them is all there is to check,
            // and it needs no line read, only the lists.
            PrefetchTakeBack(doc, earlier.Pages, i, q, lastMain);
            const TLineList* lines = q <= lastMain ? &doc.Par(q).Lines : nullptr;
            for (size_t j = 0; j < page.MainLines.size(); ++j) {
                // Steps over the end of a paragraph, and over paragraphs without lines.
                while (q <= lastMain && static_cast<size_t>(k) >= lines->size()) {
                    ++q;
                    k = 0;
                    lines = q <= lastMain ? &doc.Par(q).Lines : nullptr;
                    PrefetchListsAhead(doc, q, lastMain);
                }
                if (q > lastMain || page.MainLines[j] != (*lines)[static_cast<size_t>(k)].get() ||
                    page.Lines[j] != page.MainLines[j])
                    return false;
                ++k;
            }
            continue;
        }
        int64_t body = 0;
        for (size_t j = 0; j < page.MainLines.size(); ++j) {
            while (q <= lastMain && k >= doc.Par(q).LineCount()) {
                ++q;
                k = 0;
            }
            if (q > lastMain || page.MainLines[j] != doc.Par(q).Lines[static_cast<size_t>(k)].get() ||
                page.Lines[j] != page.MainLines[j])
                return false;
            const TLine& listed = *page.MainLines[j];
            // Marks a line laid out in one of several columns, whose heights do not simply add up.
            if (listed.Column != -1)
                return false;
            body += listed.Height - listed.SpacingOverlap;
            ++k;
        }
        if (body != page.BodyHeight)
            return false;
    }
    // Every line the pages list still lies on them.
    for (size_t i = from; i < earlier.Pages.size(); ++i) {
        std::unique_ptr<TPage>& page = earlier.Pages[i];
        // Clearing the flag makes the lines count as placed on this page again.
        page->SetAside = false;
        page->PageIndex = doc.PageCount();
        doc.Pages.push_back(std::move(page));
    }
    // Removes the emptied entries, so Paginate finds nothing here to set aside once more.
    earlier.Pages.resize(from);
    earlier.FirstLines.resize(from);
    // The pages taken back may end before the text does. The next paragraph is then q if some of
    // its lines are left, otherwise the one after it.
    s.NextPar = q <= lastMain && k < doc.Par(q).LineCount() ? q : q + 1;
    return true;
}

} // namespace

// Lays out pages from index from until the page with index to exists and nothing on it can still
// change. Pages before from are kept, and their last main line tells where the text goes on.
// startCount is the page count from which progress is measured.
void TDoc::Paginate(int32_t from, int32_t to, int32_t startCount) {
    ++g_hooks.PaginateRuns;
    BeginSensitiveOperation();
    TEditedHeaderFooter edited;
    try {
        DetachEditedHeaderFooter(*this, edited);
        int32_t a = std::clamp(from, 0, PageCount());
        // A page with notes may hold the end of a note begun on the page before, so the start
        // moves back to a page without notes, or to the first one.
        while (a > 0 && a < PageCount() &&
               (!Pages[static_cast<size_t>(a)]->FootnoteLines.empty() ||
                !Pages[static_cast<size_t>(a)]->EndnoteLines.empty()))
            --a;
        TEarlierPages earlier;
        // While a header or footer is being edited no earlier page is taken back; the old ones are
        // thrown away.
        if (edited.Range == kNoObject && !IsEditingHeaderFooter())
            SetAsideEarlierPages(*this, a, earlier);
        else
            SetAsidePages.clear();
        while (PageCount() > a)
            Pages.pop_back();

        TPaginationState s(*this);
        s.StartCount = startCount;
        // Found out once for the whole run, so that a document without automatic note references
        // skips the numbering in PlaceParagraph.
        s.NoteReferences = false;
        for (TObjectHandle h = 1; h < Fields.End() && !s.NoteReferences; ++h)
            if (const TField* field = Fields.Get(h))
                s.NoteReferences = field->Kind == kFieldNoteReference && field->Automatic;
        s.HighWater = s.LowWater = PageCount();
        for (auto it = Pages.rbegin(); it != Pages.rend(); ++it) {
            if (const TLine* last = LastMainLine(**it)) {
                // If the last line kept is not the end of its paragraph, the same paragraph is
                // next and PlaceParagraph finds its first unplaced line.
                s.NextPar = IsLastLineOfParagraph(*last) ? last->Par->Index + 1 : last->Par->Index;
                break;
            }
        }
        s.ShowProgress = !Flag(kFlagNoProgress) && static_cast<int64_t>(to) - startCount >= 10 &&
                         edited.Range == kNoObject && !IsEditingHeaderFooter() && ViewMode != kViewDraft &&
                         !g_batchConversion;

        StartPage(s);
        for (;;) {
            // What is left for the next section: the text height less the growth of header and
            // footer and less the sections already on this page.
            const int32_t available = TextHeightPixels(*this, s.Sequence->PageParams) - s.Start.HeaderExtra -
                                      s.Start.FooterExtra - UsedHeight(s, s.Columns.size());
            const int r = PlaceSectionOnPage(s, available);
            if (r >= kDocumentEnded) {
                FinishPage(s);
                break;
            }
            if (r == kPageFull) {
                FinishPage(s);
                StartPage(s);
            } else if (r == kSectionEnded) {
                // NextPar already points behind the ended section, so the paragraph before it
                // identifies that section and the kind of its break.
                const int32_t endedAt = std::max(0, std::min(s.NextPar, LastMainPar(*this) + 1) - 1);
                TSection& ended = SectionOfParagraph(endedAt);
                // After a continuous break the column pages stay, and the next round puts the
                // following section below them.
                if (ended.Format.BreakKind != kBreakContinuous) {
                    FinishPage(s);
                    StartPage(s);
                }
            } else {
                // The page went back as a whole, so the new one may have another index and begin
                // in another section.
                if (s.Columns.empty())
                    StartPage(s);
                continue;
            }
            if (TakeBackEarlierPages(s, earlier))
                break;
            const TPage* last = Pages.empty() ? nullptr : Pages.back().get();
            // Goes on a little past the request as long as the earlier pages may still match. The
            // sum is made in 64 bits because RepaginateAll passes the largest 32-bit number.
            const bool looking = earlier.Next < earlier.Pages.size() &&
                                 static_cast<int64_t>(PageCount()) <= static_cast<int64_t>(to) + kResyncPagesBeyond;
            // A page is final only when no chain or hold can pull it back, no column is open and
            // no note waits.
            if (PageCount() > to && !looking && s.ChainPar < 0 && s.HoldPar < 0 && s.Columns.empty() && last &&
                !last->Lines.empty() && QueuesEmpty(*last))
                break;
        }
        // Column pages still under construction when the requested page is
        // reached are dropped; the next run builds that page again.
        DropColumnPagesFrom(s, 0);

        RestoreEditedHeaderFooter(*this, edited);
        const bool complete = IsPaginationComplete(*this);
        // The pages this run did not reach wait for the next one.
        if (!complete)
            for (size_t i = earlier.Next; i < earlier.Pages.size(); ++i)
                if (earlier.Pages[i])
                    SetAsidePages.push_back(std::move(earlier.Pages[i]));
        SetFlag(kFlagPaginationComplete, complete);
        ParSummaries.Touch();
        if (complete)
            SetFlag(kFlagKeepPageCount, false);
        if (Flag(kFlagPagesLaidOut))
            DocShellServices().InvalidateUI();
        // Pages below LowWater were not removed by this run and keep their place.
        ArrangePagesInView(s.LowWater);
        if (complete) {
            LastCompletePageCount = PageCount();
            // Fields have to be brought up to date only if pages were added or laid out again
            // behind the kept ones.
            SetFlag(kFlagFieldsStale, a < PageCount());
        }
    } catch (...) {
        // Failure must also bring back the edited header's content and close the operation before
        // the exception goes on.
        RestoreEditedHeaderFooter(*this, edited);
        EndSensitiveOperation();
        throw;
    }
    EndSensitiveOperation();
}

void TDoc::RepaginateAll() {
    if (Flag(kFlagPaginationComplete))
        return;
    DocShellServices().PushStatus();
    try {
        // Starts behind the pages already there, so the finished ones are kept and just the rest
        // is laid out.
        Paginate(PageCount(), 0x7FFFFFFF, PageCount());
    } catch (...) {
        DocShellServices().PopStatus();
        throw;
    }
    DocShellServices().PopStatus();
}

// Throws the layout away and measures the largest page the document needs. Pixel sizes and section
// ranges are refreshed first, since the loop reads both.
void TDoc::ClearPages() {
    UpdateSectionPixelMetrics();
    RebuildSectionRanges();
    TPageExtents e{};
    const std::vector<TSection*>& ranges = SectionRanges();
    for (size_t i = ranges.size(); i-- > 0;) {
        // If section A ends with a continuous break, B shares A's page and its own page size does
        // not count; A and the section after B, unless B's break is continuous too, do.
        if (i > 0 && ranges[i - 1]->Format.BreakKind == kBreakContinuous)
            continue; // not the first of its sequence
        const TPageParams& p = ranges[i]->PageParams;
        e.WidthTwips = std::max(e.WidthTwips, p.PageWidth);
        e.HeightTwips = std::max(e.HeightTwips, p.PageHeight);
        e.WidthPixels = std::max(e.WidthPixels, p.Pixels[0]);
        e.HeightPixels = std::max(e.HeightPixels, p.Pixels[1]);
        e.WidthZoomed = std::max(e.WidthZoomed, p.ZoomedPixels[0]);
        e.HeightZoomed = std::max(e.HeightZoomed, p.ZoomedPixels[1]);
        e.TextWidthTwips = std::max(e.TextWidthTwips, p.PageWidth - p.LeftMargin - p.RightMargin);
    }
    PageExtents = e;
    // Pages set aside belong to the old layout as well and may not be taken back after this.
    SetAsidePages.clear();
    Pages.clear();
    ParSummaries.Touch();
    SetFlag(kFlagPaginationComplete, false);
}

int32_t TDoc::WindowTextWidth(const TPageParams& params) const {
    const int32_t client = Window() ? Window()->ClientRect().Width() : 0;
    // A window narrower than its two gaps gives no text width rather than a negative one.
    const int32_t pixels = std::max(0, client - 2 * ScaleByDpi(28));
    // Includes both margins and is capped at 31680 twips, which is 22 inches. Without a window the
    // client width is 0 and only the margins remain: two of 1800 give 3600.
    return std::min(31680, PixelsToTwips(pixels) + params.LeftMargin + params.RightMargin);
}

bool TDoc::ParagraphsShareList(int32_t a, int32_t b) const {
    if (a < 0 || b < 0 || a >= ParCount() || b >= ParCount())
        return false;
    const int32_t la = Par(a).Format[kParList];
    // Two paragraphs without a list, or with an undefined one, have equal values but share
    // nothing.
    return la != kNoAutoList && la != kUndefinedAttr && la == Par(b).Format[kParList];
}

bool TDoc::SectionHasBottomFootnotes(const TSection& section) const {
    const TObjectHandle h = SectionHandle(&section);
    return std::find(m_bottomFootnoteSections.begin(), m_bottomFootnoteSections.end(), h) !=
           m_bottomFootnoteSections.end();
}

void TDoc::SetSectionBottomFootnotes(const TSection& section, bool on) {
    const TObjectHandle h = SectionHandle(&section);
    // Erasing first keeps each section in the list at most once, however often it is switched on.
    std::erase(m_bottomFootnoteSections, h);
    if (on)
        m_bottomFootnoteSections.push_back(h);
}
