/*
 * Carries footnotes and endnotes from a page's queues onto the page while the document is being
 * paginated. QueueNote appends one entry per note paragraph; PlaceNotes takes entries from the
 * front, rebuilds lines where needed and moves lines into the page's note lists until the room
 * runs out, leaving the rest queued. StackNotes must come after that: it gives the placed lines
 * their heights on the page and appends them to page.Lines. NumberNoteReferences works on the main
 * text and continues from the last reference found on the pages built so far. All of them share
 * the pagination state and, through it, the document.
 */
#include "document/Pagination.h"

#include "document/Fields.h"
#include "document/Paragraph.h"
#include "document/Sections.h"

#include <algorithm>
#include <cstring>

// A queue entry is one note paragraph still to place: Start is the first line
// not placed yet (Par, Offset = its first character, Line = its index), End
// the paragraph's end (Par, Offset = character count) with the note's handle
// in End.Line, so that the note's number text can be brought up to date.

namespace {

constexpr int32_t kSeparatorRoom = 18; // pixels above a page's first note line

// WidenedStart steps back over these kinds and NoteParagraphsOfLine holds notes back while it sees
// them, so both must use the same test or a reference at a line break would be lost or counted
// twice.
bool IsControlItem(uint8_t kind) { return IsAttributeKind(kind) || IsRangeMarkKind(kind); }

// Overwrites an existing entry and does not grow the queue, so the caller must make room first.
// The order of the eight values is the one QueueEntry reads back.
void WriteEntry(TMemory& queue, int32_t index, const TFragment& f) {
    const int32_t v[8] = {f.Start.Par, f.Start.Offset, f.Start.Page, f.Start.Line,
                          f.End.Par,   f.End.Offset,   f.End.Page,   f.End.Line};
    std::memcpy(queue.Data() + index * TCompoundFragment::kFragmentSize, v, sizeof v);
}

void RemoveEntry(TMemory& queue, int32_t index) {
    queue.Delete(index * TCompoundFragment::kFragmentSize, TCompoundFragment::kFragmentSize);
}

// The last numbered reference before the lines being placed: on the column
// page under construction, then the earlier column pages, then the finished
// pages, newest first.
const TField* PreviousReference(const TPaginationState& s, bool endnote, bool& onFinishedPage) {
    const TDoc& doc = s.Doc;
    auto search = [&](const TPage& page) -> const TField* {
        for (auto it = page.MainLines.rbegin(); it != page.MainLines.rend(); ++it) {
            // A reference whose field has left the table is passed over, and the search goes on
            // with the line before it.
            const TObjectHandle h = endnote ? (*it)->LastEndnoteRef() : (*it)->LastFootnoteRef();
            if (h != kNoObject)
                if (const TField* f = doc.Fields.Get(h))
                    return f;
        }
        return nullptr;
    };
    onFinishedPage = false;
    for (auto it = s.Columns.rbegin(); it != s.Columns.rend(); ++it)
        if (const TField* f = search(**it))
            return f;
    // Stays true when nothing is found at all, so it means something only together with a non-null
    // result.
    onFinishedPage = true;
    for (auto it = doc.Pages.rbegin(); it != doc.Pages.rend(); ++it)
        if (const TField* f = search(**it))
            return f;
    return nullptr;
}

// The number for the next automatic reference: one more than the previous one, or StartNumber when
// there is none or a restart applies. With a previous number of 4 on a finished page and
// StartNumber 1, Restart 2 gives 1 and Restart 0 gives 5. In draft view the restarts are ignored
// and the numbers run on.
int32_t FirstNumber(TPaginationState& s, const TSection& section, bool endnote) {
    TDoc& doc = s.Doc;
    const TNoteSettings& settings = endnote ? section.Endnotes : section.Footnotes;
    bool onFinished = false;
    const TField* prev = PreviousReference(s, endnote, onFinished);
    if (!prev)
        return settings.StartNumber;
    if (doc.ViewMode != kViewDraft) {
        doc.RebuildMarksIndex(); // the reference's paragraph as it now stands
        if (settings.Restart == 1 && &doc.SectionOfParagraph(prev->StartPar) != &section)
            return settings.StartNumber;
        // A reference in an earlier column of the same page is found with onFinished false, so
        // moving to the next column does not restart the numbers.
        if (settings.Restart == 2 && onFinished)
            return settings.StartNumber;
    }
    return prev->Number + 1;
}

// The stream offset where a line's references begin: before the zero-width
// items that stand directly in front of it.
int32_t WidenedStart(const TPar& par, int32_t offset) {
    offset = std::clamp(offset, 0, par.Stream.Size());
    TStreamElement e;
    while (ItemBefore(par.Stream, offset, e) && IsControlItem(e.Kind))
        offset = e.Offset;
    return offset;
}

} // namespace

// Scans the streams forward from the field's start paragraph for its end mark. Without an end mark
// in the story, last stays equal to first. An unknown field gives 0 and 0, the same as a field
// lying wholly in paragraph 0.
void FieldParagraphRange(TDoc& doc, TObjectHandle field, int32_t& first, int32_t& last) {
    const TField* f = doc.LocatedField(field);
    first = last = f ? std::clamp(f->StartPar, 0, std::max(0, doc.ParCount() - 1)) : 0;
    if (!f || doc.ParCount() == 0)
        return;
    // The search stops at the end of the story, so a missing end mark cannot stretch the range
    // into the next story.
    const int32_t storyLast = doc.StoryLastParagraph(doc.StoryOfParagraph(first));
    for (int32_t i = first; i <= storyLast; ++i) {
        TStreamWalker walker(doc.Par(i).Stream);
        TStreamElement e;
        while (walker.Next(e))
            if (e.IsItem && e.Kind == kItemRangeEnd && e.Value == field) {
                last = i;
                return;
            }
    }
}

// Returns the handles of the footnotes, not their paragraphs, whose references belong to this
// line, in stream order. Endnotes are left out.
std::vector<TObjectHandle> NoteParagraphsOfLine(const TDoc& doc, const TLine& line) {
    std::vector<TObjectHandle> notes;
    if (!line.Par)
        return notes;
    const TPar& par = *line.Par;
    const int32_t end = std::clamp(line.StreamOffset + line.StreamLength, 0, par.Stream.Size());
    // Starting before the line picks up the marks the previous line left pending. If an end mark
    // stands at 36 to 40 and this line starts at 40, the walk begins at 36, meets the mark and
    // then counts it at the first content.
    TStreamWalker walker(par.Stream.Data(), end, WidenedStart(par, line.StreamOffset));
    // Control items count only when content follows them within the line:
    // those at its end belong to the next line.
    std::vector<TObjectHandle> pending;
    TStreamElement e;
    while (walker.Next(e)) {
        if (e.IsItem && IsControlItem(e.Kind)) {
            // A reference counts where its end mark stands, so one broken over two lines brings
            // its note to the line on which it ends.
            if (e.Kind != kItemRangeEnd)
                continue;
            const TField* ref = doc.Fields.Get(e.Value);
            if (!ref || ref->Kind != kFieldNoteReference)
                continue;
            const TField* note = doc.Fields.Get(ref->Note);
            if (note && note->Kind == kFieldNote && !note->Endnote)
                pending.push_back(ref->Note);
            continue;
        }
        notes.insert(notes.end(), pending.begin(), pending.end());
        pending.clear();
    }
    // Whatever is still pending has no content after it on this line; the next line finds it again
    // through its widened start.
    return notes;
}

void QueueNote(TDoc& doc, TMemory& queue, TObjectHandle note) {
    int32_t first = 0;
    int32_t last = 0;
    FieldParagraphRange(doc, note, first, last);
    for (int32_t i = first; i <= last; ++i) {
        TFragment f{};
        f.Start.Par = i;
        f.End.Par = i;
        f.End.Offset = doc.Par(i).CharCount();
        // The handle travels in a signed field; PlaceNotes casts it back before looking up the
        // note.
        f.End.Line = static_cast<int32_t>(note);
        const int32_t index = QueueCount(queue);
        // The index was taken before growing, so it names the new last slot, which must exist
        // before WriteEntry copies into it.
        queue.SetSize(queue.Size() + TCompoundFragment::kFragmentSize);
        WriteEntry(queue, index, f);
    }
}

int32_t QueueCount(const TMemory& queue) { return queue.Size() / TCompoundFragment::kFragmentSize; }

TFragment QueueEntry(const TMemory& queue, int32_t index) {
    int32_t v[8];
    queue.ReadAt(v, index * TCompoundFragment::kFragmentSize, sizeof v);
    TFragment f;
    f.Start = {v[0], v[1], v[2], v[3]};
    f.End = {v[4], v[5], v[6], v[7]};
    return f;
}

// Places queued lines of one story on the current page and returns how many were placed. reserve
// is height to keep free; force lets the first line through even without room. A paragraph that
// does not fit whole keeps its entry at the front, moved on to its first unplaced line, for a
// later call.
int32_t PlaceNotes(TPaginationState& s, int story, int32_t reserve, bool force) {
    TDoc& doc = s.Doc;
    TPage& page = *s.Current();
    const bool draft = doc.ViewMode == kViewDraft;
    TMemory& queue = story == kStoryEndnotes ? page.EndnoteQueue : page.FootnoteQueue;
    std::vector<TLine*>& storyLines = story == kStoryEndnotes ? page.EndnoteLines : page.FootnoteLines;
    int32_t& area = story == kStoryEndnotes ? page.EndnoteAreaHeight : page.FootnoteAreaHeight;
    int32_t total = 0;
    // True only while the story has no lines on this page. It exempts the first paragraph handled
    // from the keep-together test below, so that a note can be split there.
    bool firstHandled = storyLines.empty();

    while (QueueCount(queue) > 0) {
        TFragment entry = QueueEntry(queue, 0);
        if (entry.Start.Par < 0 || entry.Start.Par >= doc.ParCount()) {
            RemoveEntry(queue, 0); // the note paragraph went away
            continue;
        }
        TPar& par = doc.Par(entry.Start.Par);
        const int32_t startLine = std::max(0, entry.Start.Line);
        // Spacing, number text and lines are brought up to date only at a paragraph's beginning.
        // Rebuilding one that continues from an earlier page would free lines already standing
        // there.
        if (startLine == 0) {
            int32_t before = 0;
            int32_t after = 0;
            ResolveParagraphSpacing(s, par, storyLines.empty(), before, after);
            const bool markChanged = par.SyncNoteMarkText(doc.Fields.Get(static_cast<TObjectHandle>(entry.End.Line))
                                                              ? doc.Fields.Get(static_cast<TObjectHandle>(entry.End.Line))->Reference
                                                              : kNoObject);
            // The comparison has to come before the two assignments, which would hide the change
            // and leave lines built with the old spacing.
            const bool spacingChanged = before != par.EffectiveSpaceBefore || after != par.EffectiveSpaceAfter;
            par.EffectiveSpaceBefore = before;
            par.EffectiveSpaceAfter = after;
            if (markChanged || par.Lines.empty() || spacingChanged || !(par.Flags & TPar::kLinesValid))
                par.RebuildLines(true, s.ColumnWidth);
        }
        const int32_t count = par.LineCount();
        if (startLine >= count) {
            RemoveEntry(queue, 0);
            continue;
        }

        const bool pageBare = page.MainLines.empty() && !s.PageHoldsLines() && reserve == 0 &&
                              page.FootnoteLines.empty() && page.EndnoteLines.empty();
        // Worked out anew for each entry, because the area grows as lines are placed. With 900
        // available, a body of 700, a footnote area of 60 and a reserve of 20, 120 pixels remain.
        const int32_t room = s.Available - page.BodyHeight - page.FootnoteAreaHeight - page.EndnoteAreaHeight - reserve;
        int32_t used = 0;
        std::vector<TLine*> placed;
        std::vector<int32_t> heights;
        for (int32_t k = startLine; k < count; ++k) {
            TLine& line = *par.Lines[static_cast<size_t>(k)];
            const bool firstOfStory = draft ? (par.Index == doc.StoryFirstParagraph(story) && k == 0)
                                            : (storyLines.empty() && placed.empty());
            // The old extra is taken off as the new one goes on, so a repeat changes nothing:
            // height 20 with extra 5 becomes 33, and stays 33 next time. A line that is no longer
            // first gives its room back in the other branch.
            if (firstOfStory) {
                line.Height += kSeparatorRoom - line.TopExtra();
                line.SetTopExtra(kSeparatorRoom);
            } else if (line.TopExtra() == kSeparatorRoom) {
                line.Height -= kSeparatorRoom;
                line.SetTopExtra(0);
            }
            // Takes away the gap StackNotes may have added to push the notes to the page bottom;
            // otherwise it would be measured as part of the line.
            line.Height -= line.TopExtra2();
            line.SetTopExtra2(0);

            int32_t overlap = 0;
            if (k == 0 && par.EffectiveSpaceBefore > 0) {
                const int32_t ownBefore = doc.TwipsToPixels(par.EffectiveSpaceBefore);
                const TLine* prevNote = !placed.empty() ? placed.back() : (storyLines.empty() ? nullptr : storyLines.back());
                auto collapse = [&] {
                    return prevNote && prevNote->Par ? std::min(doc.TwipsToPixels(prevNote->Par->EffectiveSpaceAfter), ownBefore) : 0;
                };
                // Neighbouring note paragraphs share the smaller of the space after and the space
                // before: 10 pixels after and 6 before overlap by 6, leaving a gap of 10.
                if (prevNote) {
                    overlap = collapse();
                } else if (pageBare && total == 0) {
                    // The first time a note tops a bare page its space before is kept and both
                    // flags are set. Once TopNoteSpacing is set, the whole space is dropped
                    // outside draft view and the page is recorded once.
                    if (s.TopNoteSpacing) {
                        if (!draft) {
                            overlap = ownBefore;
                            if (std::find(s.TopNoteDroppedSpace.begin(), s.TopNoteDroppedSpace.end(), &page) ==
                                s.TopNoteDroppedSpace.end())
                                s.TopNoteDroppedSpace.push_back(&page);
                        }
                    } else {
                        s.TopNoteSpacing = true;
                        s.NoteKeptSpace = true;
                    }
                }
            }
            // One line is let through regardless of room; without this, a line taller than a bare
            // page would stay in the queue forever.
            const bool always = (pageBare || force) && total == 0 && placed.empty();
            if (!always && used + line.TextBottom() - overlap > room)
                break;
            line.SpacingOverlap = overlap;
            line.Column = s.Column;
            placed.push_back(&line);
            heights.push_back(line.Height - overlap);
            used += line.Height - overlap;
        }

        const int32_t remaining = count - startLine;
        int32_t n = static_cast<int32_t>(placed.size());
        bool lastOnPage = false;
        const bool widow = par.Format[kParWidowControl] == 1 && par.Format[kParKeepIntact] != 1;
        // A paragraph that must stay whole, or would leave a single line on either page, waits for
        // the next page. Of 5 lines with widow control, 1 or 4 fitting gives 0, while 3 fitting
        // stays 3.
        if (!firstHandled && startLine == 0 && n < remaining &&
            (par.Format[kParKeepIntact] == 1 || (widow && (n < 2 || n == remaining - 1))))
            n = 0;
        // Reached by paragraphs exempt from the test above. If 4 of 5 remaining lines fit, 3 are
        // placed, so that two lines go over together.
        if (widow && n > 2 && remaining - n == 1) {
            --n;
            lastOnPage = true;
        }
        firstHandled = false;
        for (int32_t k = 0; k < n; ++k) {
            TLine* line = placed[static_cast<size_t>(k)];
            line->SetPage(&page);
            storyLines.push_back(line);
            area += heights[static_cast<size_t>(k)];
        }
        total += n;
        if (n == 0)
            break;
        if (n == remaining) {
            RemoveEntry(queue, 0);
        } else {
            const TLine& next = *par.Lines[static_cast<size_t>(startLine + n)];
            entry.Start.Line = startLine + n;
            entry.Start.Offset = next.FirstChar;
            WriteEntry(queue, 0, entry);
            break;
        }
        if (lastOnPage)
            break;
    }
    return total;
}

// Renumbers automatic references from the given line to the paragraph's end. The result tells
// whether a number or its text changed; found tells whether there was an automatic reference at
// all, changed or not.
bool NumberNoteReferences(TPaginationState& s, TPar& par, int32_t firstLine, bool* found) {
    TDoc& doc = s.Doc;
    if (found)
        *found = false;
    if (par.Lines.empty() || firstLine >= par.LineCount())
        return false;
    const TSection& section = doc.SectionOfParagraph(par.Index);
    const TNoteNumberFormats formats{section.Footnotes.NumberFormat, section.Endnotes.NumberFormat};
    int32_t next[2] = {0, 0};
    bool known[2] = {false, false};
    bool changed = false;
    TStreamWalker walker(par.Stream, WidenedStart(par, par.Lines[static_cast<size_t>(firstLine)]->StreamOffset));
    TStreamElement e;
    while (walker.Next(e)) {
        if (!e.IsItem || e.Kind != kItemRangeStart)
            continue;
        TField* ref = doc.Fields.Get(e.Value);
        if (!ref || ref->Kind != kFieldNoteReference || !ref->Automatic)
            continue;
        const TField* note = doc.Fields.Get(ref->Note);
        const int which = note && note->Endnote ? 1 : 0;
        if (found)
            *found = true;
        // The starting number is looked up once per kind and only when needed, since it may search
        // earlier pages and rebuild the marks index. Footnotes and endnotes count separately; a
        // reference without a note counts as a footnote.
        if (!known[which]) {
            next[which] = FirstNumber(s, section, which == 1);
            known[which] = true;
        }
        const int32_t number = next[which]++;
        const bool numberChanged = ref->Number != number;
        ref->Number = number;
        // The text update stands first in the condition so that it runs for every reference;
        // placed after a true operand it would be skipped.
        changed = ref->UpdateNoteNumberText(formats, number, doc.Fields) || numberChanged || changed;
    }
    return changed;
}

// Gives the placed note lines their positions below the main text and adds them to page.Lines and
// BodyHeight. PlaceNotes subtracts the body and the note areas separately, so placement has to be
// finished before this runs.
void StackNotes(TPaginationState& s, TPage& page) {
    TDoc& doc = s.Doc;
    const bool draft = doc.ViewMode == kViewDraft;
    // Automatic space after is dropped at the bottom of a column.
    auto trim = [&doc](TLine* line) {
        if (!line || !line->Par || line->Par->Lines.empty() || line->Par->Lines.back().get() != line)
            return;
        TPar& par = *line->Par;
        // Setting the space to 0 makes this test fail next time, so the height is reduced only
        // once.
        if (par.Format[kParSpaceAfter] == kAutoParSpace && par.EffectiveSpaceAfter == 280) {
            par.EffectiveSpaceAfter = 0;
            line->Height -= doc.TwipsToPixels(280);
        }
    };
    TLine* lastMain = page.MainLines.empty() ? nullptr : page.MainLines.back();
    if (lastMain && page.Lines.back() == lastMain) {
        const int32_t before = lastMain->Height;
        trim(lastMain);
        page.BodyHeight -= before - lastMain->Height;
    }
    if (page.FootnoteLines.empty() && page.EndnoteLines.empty())
        return;

    const TPageParams& params = s.Sequence->PageParams;
    int32_t y = lastMain ? lastMain->Y + lastMain->Height : (draft ? 0 : s.BodyTop());
    bool endnotesFirst = false;
    // Footnotes bound to the page bottom must come last, so endnotes on the same page are stacked
    // above them.
    if (!draft && !page.EndnoteLines.empty() && page.EndnoteLines.front()->Par)
        endnotesFirst = doc.SectionOfParagraph(page.EndnoteLines.front()->Par->Index).Footnotes.Position ==
                        kNotesBottomOfPage;

    if (!draft && !page.FootnoteLines.empty() && page.FootnoteLines.front()->Par &&
        doc.SectionOfParagraph(page.FootnoteLines.front()->Par->Index).Footnotes.Position == kNotesBottomOfPage) {
        const int32_t textBottom = doc.TwipsToPixels(params.TopMargin) +
                                   doc.TwipsToPixels(params.PageHeight - params.TopMargin - params.BottomMargin) -
                                   s.Start.FooterExtra;
        // The room left is put above the first footnote. With the text ending at 700, notes of 60
        // and a bottom of 900, the first line gets 140 and the last note ends at 900.
        int32_t room = textBottom - y - page.FootnoteAreaHeight - page.EndnoteAreaHeight;
        // The space after a note's last line may hang below the text area, so it is added to the
        // room.
        const TLine* lastNote = page.FootnoteLines.back();
        if (lastNote->Par && !lastNote->Par->Lines.empty() && lastNote->Par->Lines.back().get() == lastNote)
            room += doc.TwipsToPixels(lastNote->Par->EffectiveSpaceAfter);
        TLine& first = *page.FootnoteLines.front();
        if (first.TopExtra2() < room) {
            const int32_t grow = room - first.TopExtra2();
            first.SetTopExtra2(room);
            first.Height += grow;
            page.FootnoteAreaHeight += grow;
        }
    }

    std::vector<TLine*>* order[2] = {&page.FootnoteLines, &page.EndnoteLines};
    int32_t* areas[2] = {&page.FootnoteAreaHeight, &page.EndnoteAreaHeight};
    if (endnotesFirst) {
        std::swap(order[0], order[1]);
        std::swap(areas[0], areas[1]);
    }
    for (int k = 0; k < 2; ++k) {
        std::vector<TLine*>& lines = *order[k];
        if (lines.empty())
            continue;
        const int32_t before = lines.back()->Height;
        trim(lines.back());
        *areas[k] -= before - lines.back()->Height;
        for (TLine* line : lines) {
            // The overlap pulls a line up into the space above: at y 100 with height 20 and
            // overlap 6, the line stands at 94 and the next begins at 114.
            line->Y = y - line->SpacingOverlap;
            y += line->Height - line->SpacingOverlap;
            line->SetPage(&page);
            line->PageSlot = static_cast<int32_t>(page.Lines.size());
            page.Lines.push_back(line);
        }
        page.BodyHeight += *areas[k];
    }
}
