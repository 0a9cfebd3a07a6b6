/*
 * Selects or replaces what a search finds, with no window involved. FindAndSelectAll and
 * ReplaceAll both call SearchFrom from a moving position, which becomes the end of the last match,
 * or its start when searching backward. ReplaceAll puts each match before ReplacementRefusal, then
 * lets ReplaceFound edit it inside an operation that ReplaceAll opens and closes once per pass.
 * ReplaceFound takes the compiled patterns and the replace format from shared globals and the
 * ranges of the pattern's parts from the search state, so it has to run before another search
 * changes that state.
 */
#include "editing/FindReplace.h"

#include "document/Document.h"
#include "document/ParStream.h"
#include "document/Paragraph.h"
#include "document/Styles.h"
#include "editing/ClipboardServices.h"
#include "editing/FormatCommands.h"
#include "editing/Operations.h"
#include "editing/Primitives.h"
#include "editing/Typing.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// A position kept as its distance from the end of the document: edits
// before it leave that distance alone.
struct TFromEnd {
    // Counted from one for the last paragraph. With 10 paragraphs, paragraph 7 is kept as 3; once
    // an edit before it has added two paragraphs, 12 - 3 gives 9, which is the same paragraph.
    int32_t ParsFromEnd;
    int32_t CharsFromParEnd;
};

TFromEnd FromEnd(const TDoc& doc, const TTextPos& pos) {
    return {doc.ParCount() - pos.Par, doc.Par(pos.Par).CharCount() - pos.Offset};
}

TTextPos FromEndBack(const TDoc& doc, const TFromEnd& e) {
    TTextPos pos;
    // Both results are held inside the document, because an edit may leave fewer paragraphs or
    // characters than the distance kept.
    pos.Par = std::clamp(doc.ParCount() - e.ParsFromEnd, 0, doc.ParCount() - 1);
    pos.Offset = std::max(0, doc.Par(pos.Par).CharCount() - e.CharsFromParEnd);
    return pos;
}

// A pattern code as the text insertion takes it.
void AppendInputChar(std::u16string& text, uint16_t code) {
    switch (code) {
    case kCodeParEnd: text += u'\r'; break;
    case kCodeColumnBreak: text += char16_t{kInputColumnBreak}; break;
    case kCodeLineBreak: text += char16_t{kInputLineBreak}; break;
    case kCodePageBreak: text += char16_t{kInputPageBreak}; break;
    case kCodeTab: text += u'\t'; break;
    case kCodeNoBreakSpace: text += u'\u00A0'; break;
    case kCodeNonBreakingHyphen: text += char16_t{kInputNonBreakingHyphen}; break;
    case kCodeEmDash: text += u'\u2014'; break;
    case kCodeEnDash: text += u'\u2013'; break;
    case kCodeOptionalHyphen: text += char16_t{kInputOptionalHyphen}; break;
    case kCodeEnSpace: text += u'\u2002'; break;
    case kCodeEmSpace: text += u'\u2003'; break;
    case kCodeQuarterEmSpace: text += u'\u2005'; break;
    default: text += static_cast<char16_t>(code); break;
    }
}

// The range's text as the insertion takes it back.
std::u16string PlainTextOf(TDoc& doc, const TFragment& range) {
    std::u16string text, out;
    doc.FragmentTextMulti(range, TDoc::TLineMode::Normal, text);
    for (size_t i = 0; i < text.size(); ++i) {
        // A \r\n pair counts as one paragraph end. Without the skip it would come back as two.
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        out += text[i] == u'\n' ? u'\r' : text[i];
    }
    return out;
}

// The clipboard's text; its formatting is not kept.
std::u16string ClipboardText() {
    TClipboardService& clipboard = ClipboardService();
    // A clipboard that does not open, or holds no such text, gives an empty string, so the pattern
    // code for it inserts nothing.
    if (!clipboard.Open(100))
        return {};
    TMemory memory;
    int32_t paragraphs = 0, formatRead = 0;
    // The bytes are joined low byte first, so 0x41 0x00 gives 'A'; an odd byte at the end is left
    // out.
    std::u16string text;
    if (clipboard.PasteInto(kClipFormatUnicodeText, true, memory, paragraphs, formatRead))
        for (int32_t i = 0; i + 1 < memory.Size(); i += 2)
            text += static_cast<char16_t>(memory.Data()[i] | memory.Data()[i + 1] << 8);
    clipboard.Close();
    // Closing zeros would otherwise be inserted into the document as characters.
    while (!text.empty() && text.back() == 0)
        text.pop_back();
    return text;
}

// An empty replacement with a format set leaves the text and changes its look; an empty one
// without a format deletes the match.
bool IsFormatOnly() { return ReplacePatternRoot.Children.empty() && !ReplaceFormat.IsEmpty(); }

void ApplyReplaceFormat(TDoc& doc, const TFragment& result) {
    if (ReplaceFormat.IsEmpty() || result.Start == result.End)
        return;
    // The style goes first, so that the paragraph and character formats given beside it win over
    // what it sets. A name the document does not have is passed over.
    if (!ReplaceFormat.StyleName.empty() && doc.Styles) {
        const int32_t style = doc.Styles->IndexOfName(ReplaceFormat.StyleName);
        if (style >= 0)
            ApplyStyle(doc, nullptr, &result, style, true, nullptr, nullptr);
    }
    if (ReplaceFormat.HasPars())
        FormatParagraphs(doc, nullptr, &result, ReplaceFormat.Pars);
    if (ReplaceFormat.HasChars())
        FormatFont(doc, nullptr, &result, ReplaceFormat.Chars, 0);
}

// A stretch of the match that a group reference in the replacement can name.
struct TKept {
    TFragment Range;
    const TToken* Token; // null for the whole found text
    bool Referenced;
};

bool ReachesStoryEnd(const TDoc& doc, const TFragment& range) {
    // The count includes the paragraph mark: in a story's last paragraph of 6 characters, a range
    // ending at offset 5 stops before the mark and one ending at 6 takes it in.
    const int story = doc.StoryOfParagraph(range.End.Par);
    return range.End.Par == doc.StoryLastParagraph(story) && range.End.Offset >= doc.Par(range.End.Par).CharCount();
}

} // namespace

std::string ReplacementRefusal(TDoc& doc, const TFragment& range) {
    // Formatting alone removes no paragraph mark, so the two refusals below do not concern it.
    if (IsFormatOnly())
        return {};
    if (HoldsLastNoteMark(doc, range))
        return "Sorry, but this action is not possible when the selection includes the last paragraph mark of a "
               "footnote/endnote.";
    if (ReachesStoryEnd(doc, range))
        return "Sorry but the paragraph end marks contained by the selection cannot be replaced.";
    return {};
}

void ReplaceFound(TDoc& doc, TSearchState& state, const TFragment& range, TFragment& result) {
    // Has to be matched by EndSensitiveOperation below, so no path may return in between.
    doc.BeginSensitiveOperation();
    result = range;
    if (!IsFormatOnly()) {
        // Read before the edits, while the old text is still there; the new text receives it
        // further down.
        TCharFormat common;
        doc.MergeRangeCharFormat(range, common, TDoc::TMergeStart::Fresh);

        // The parts of the match that the replacement may keep in place.
        std::vector<TKept> kept;
        const TToken& root = FindPatternRoot;
        if (ReplacePatternRoot.Referenced) {
            kept.push_back({range, nullptr, true});
        } else {
            // Without a reference to the whole match, the parts are the find pattern's children
            // between the two bars, or from the start or up to the end where a bar is absent.
            // Parts that matched no characters are left out.
            const int32_t n = static_cast<int32_t>(root.Children.size());
            const int32_t from = root.FirstBar == kNoBar ? 0 : root.FirstBar;
            const int32_t to = root.SecondBar == kNoBar ? n : root.SecondBar;
            for (int32_t i = from; i < to && i < static_cast<int32_t>(state.ChildRanges.size()); ++i) {
                const TFragment& r = state.ChildRanges[static_cast<size_t>(i)];
                if (r.Start < r.End)
                    kept.push_back({r, root.Children[static_cast<size_t>(i)].get(),
                                    root.Children[static_cast<size_t>(i)]->Referenced});
            }
        }

        // Runs of new text between the kept parts that stay in place; a part
        // referred to out of order, or again, becomes text of the run.
        std::vector<std::u16string> runs(1);
        // There is one more run than parts in place: run g stands before part inPlace[g], and the
        // last run stands after them all.
        std::vector<size_t> inPlace;
        std::vector<bool> used(kept.size(), false);
        size_t next = 0;
        for (const auto& token : ReplacePatternRoot.Children) {
            if (token->Kind == kTokenGroupRef) {
                // The whole match is looked up by a null token, the same mark its entry in kept
                // carries.
                const TToken* group = token->GroupNumber == kWholeMatchGroup
                                          ? nullptr
                                          : FindPatternRoot.Groups.at(static_cast<size_t>(token->GroupNumber));
                size_t target = kept.size();
                for (size_t k = 0; k < kept.size(); ++k)
                    if (kept[k].Token == group)
                        target = k;
                if (target == kept.size())
                    continue; // the group matched nothing
                // Only the next part in order can stay where it is. With parts A and B referred to
                // as B, A: B is not next, so its text joins run 0; A is next and stays. The gaps
                // then insert B before A and delete the old B, giving BA.
                if (!used[target] && target == next) {
                    inPlace.push_back(target);
                    runs.emplace_back();
                    ++next;
                } else {
                    runs.back() += PlainTextOf(doc, kept[target].Range);
                }
                used[target] = true;
                continue;
            }
            if (token->Code == kPatClipboard)
                runs.back() += ClipboardText();
            else
                AppendInputChar(runs.back(), token->Code);
            // Parts the replacement never names, or has already used, must not hold back a later
            // part from staying in place.
            while (next < kept.size() && (!kept[next].Referenced || used[next]))
                ++next;
        }

        // The gaps around the parts kept in place, replaced from the last, so
        // that the positions of those before stay valid.
        TFromEnd end = FromEnd(doc, range.End);
        // A gap reaches from the end of one part in place to the start of the next, with the
        // match's own ends as outer limits. With no part in place, the single gap is the whole
        // match.
        for (size_t g = inPlace.size() + 1; g-- > 0;) {
            const TTextPos gapStart = g == 0 ? range.Start : kept[inPlace[g - 1]].Range.End;
            const TTextPos gapEnd = g == inPlace.size() ? range.End : kept[inPlace[g]].Range.Start;
            const std::u16string& text = runs[g];
            if (gapStart == gapEnd && text.empty())
                continue;
            TMemory memory;
            for (char16_t c : text)
                memory.AppendWord(c);
            ReplaceRangeWithText(doc, gapStart, gapEnd, kInsertUtf16, memory);
            // This relies on the caret standing after the inserted text.
            const TFragment inserted{gapStart, doc.Caret};
            if (g == inPlace.size())
                end = FromEnd(doc, inserted.End);
            if (!text.empty() && !IsCharFormatUndefined(common))
                FormatFont(doc, nullptr, &inserted, common, 0);
        }
        // The start needs no such care, as no edit here lies before it.
        result.End = FromEndBack(doc, end);
        // A result over paragraphs that ends at offset 0 ends with the
        // paragraph before.
        if (result.End.Offset == 0 && result.End.Par > result.Start.Par) {
            --result.End.Par;
            result.End.Offset = doc.Par(result.End.Par).CharCount();
        }
    }
    ApplyReplaceFormat(doc, result);
    // Set after formatting, so the caret ends behind the result whatever the format calls did with
    // it.
    doc.Caret = result.End;
    doc.EndSensitiveOperation();
}

int32_t FindAndSelectAll(TDoc& doc, TSearchState& state, std::string& message) {
    message.clear();
    const TFragment body = doc.BodyRange();
    const bool whole = state.Scope.Mode == 0 || state.Scope.Fragments.Count() == 0;
    TTextPos pos = whole ? body.Start : state.Scope.Fragments.First().Start;
    if (FindOptions.Backward)
        pos = whole ? body.End : state.Scope.Fragments.Last().End;
    TCompoundFragment before;
    before.Assign(doc.Selection);
    const TTextPos caretBefore = doc.Caret;
    std::vector<TFragment> ranges;
    // The test allows one match beyond the limit, 32767 in all, and that extra one is how the code
    // below knows the search was cut short.
    while (static_cast<int32_t>(ranges.size()) <= kMaxSelectedMatches) {
        TSearchResult result;
        TTextPos from = pos;
        if (FindOptions.Backward)
            --from.Offset;
        SearchFrom(doc, state, from, pos, result, 0, false);
        if (!result.Found)
            break;
        ranges.push_back({result.Start, result.End});
        pos = FindOptions.Backward ? result.Start : result.End;
    }
    // A stop request leaves before the matches are made the selection.
    if (SearchHooks().StopRequested())
        return static_cast<int32_t>(ranges.size());
    if (ranges.empty()) {
        doc.Selection.Assign(before);
        doc.Caret = caretBefore;
        message = "No (other) instance of the search item could be found.";
        return 0;
    }
    // Filled at once: growing the selection one fragment at a time copies it each time.
    const int32_t count = static_cast<int32_t>(ranges.size());
    doc.Selection.SetCount(count);
    for (int32_t i = 0; i < count; ++i)
        doc.Selection.SetItem(i, ranges[static_cast<size_t>(i)]);
    // Matches are in the order found, so a backward search puts the caret at the match nearest the
    // end.
    doc.Caret = ranges.front().Start;
    if (count > kMaxSelectedMatches)
        message = "Quillane found too many items. They cannot all be selected together.\rOnly the first " +
                  std::to_string(count) + " items were actually selected.";
    else
        message = "Search complete. Quillane found and selected " + std::to_string(count) + " occurrence(s).";
    return count;
}

int32_t ReplaceAll(TDoc& doc, TSearchState& state, const TAskToContinue& askToContinue, std::string& message) {
    message.clear();
    const bool backward = FindOptions.Backward;
    const TFragment body = doc.BodyRange();
    const TCompoundFragment& sel = doc.Selection;
    TTextPos pos = doc.Caret;
    if (doc.HasSelection())
        pos = backward ? sel.Last().End : sel.First().Start;
    const TTextPos findStart = pos;
    // Tells whether this pass starts from the edge of the body and so has no other part left to
    // cover.
    bool atEdge = backward ? (pos.Par == body.End.Par && pos.Offset >= body.End.Offset - 1) : pos == body.Start;
    int32_t total = 0;
    // Later passes join only an operation this command committed, never
    // the user's own operation before it.
    bool committedAny = false;
    while (true) {
        // The operation belongs to this function until CommitOperation takes it. A pass that
        // changes nothing drops it, which leaves no empty undo entry.
        auto op = std::make_unique<TOperation>(doc, static_cast<uint8_t>(kFindReplaceUndoName));
        op->JoinedWithPrevious = committedAny ? 1 : 0;
        BeginOperation(doc, op.get());
        int32_t replacedThisPass = 0;
        while (true) {
            TSearchResult result;
            TTextPos from = pos;
            if (backward)
                --from.Offset;
            SearchFrom(doc, state, from, pos, result, 0, false);
            if (!result.Found)
                break;
            const TFragment found{result.Start, result.End};
            if (!ReplacementRefusal(doc, found).empty()) {
                // Steps over a match that may not be replaced; without this the same match would
                // be found again without end.
                pos = backward ? result.Start : result.End;
                continue;
            }
            TFragment replaced;
            ReplaceFound(doc, state, found, replaced);
            ++replacedThisPass;
            // Goes on behind the new text, so replacing "a" by "aa" does not find its own result
            // again.
            pos = backward ? replaced.Start : replaced.End;
        }
        EndOperation(doc);
        if (!op->IsEmpty()) {
            op->Finish();
            if (!doc.Flag(kFlagHeadless))
                doc.RefreshAfterChange();
            CommitOperation(doc, std::move(op));
            committedAny = true;
        }
        total += replacedThisPass;
        // Checked after the commit, so what was replaced before the stop can still be undone.
        if (SearchHooks().StopRequested())
            return total;
        // Ends without asking when a pass from the edge over the whole scope replaced nothing, as
        // another pass would find nothing either.
        if ((atEdge && state.Scope.Mode == 0 && replacedThisPass == 0) || !askToContinue || !askToContinue())
            break;
        pos = backward ? body.End : body.Start;
        // The end of the body is read again, because replacements may have moved it since entry.
        if (backward)
            pos = doc.BodyRange().End;
        atEdge = true;
    }
    if (total == 0) {
        message = "No (other) instance of the search item could be found.";
        return 0;
    }
    doc.Caret = findStart;
    message = "Search complete. Replaced " + std::to_string(total) + " occurrence(s).";
    return total;
}
