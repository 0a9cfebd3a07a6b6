// What lies under a point of the document window: the caret place, the
// marks, objects and list markers there, and what a double click would
// format where nothing is typed yet.
#include "shell/HitTest.h"

#include "document/CharFormats.h"
#include "document/DocFlags.h"
#include "document/DocObjects.h"
#include "document/DocView.h"
#include "document/Document.h"
#include "document/Fields.h"
#include "document/Line.h"
#include "document/Page.h"
#include "document/ParStream.h"
#include "document/Paragraph.h"
#include "editing/Hyperlinks.h"
#include "editing/Marks.h"
#include "editing/OperationEntry.h"
#include "foundation/settings/OptionsHolder.h"
#include "shell/DocForm.h"
#include "shell/MainForm.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

using platform::TPoint;
using platform::TRect;

namespace {

// The two field types that have hit lists of their own. HitTest looks each up by type and leaves
// both out of the general field lookup.
constexpr int32_t kFieldHyperlink = 88;
constexpr int32_t kFieldContents = 13;
// Kinds of mark that HitTest passes to MarkAtPosition and, through FillHitList, to CollectMarks.
constexpr int32_t kMarkField = 0;
constexpr int32_t kMarkNoteText = 2;
constexpr int32_t kMarkNoteRef = 3;
constexpr int32_t kMarkNoteNumber = 4;

// How far the text's vertical offset at the position lifts an object, in
// zoomed pixels; exact line spacing keeps it on the baseline.
int32_t ObjectRaise(TDoc& doc, const TPar& par, int32_t offset) {
    // Exact spacing is kept as a negative line spacing with the multiple attribute at 0.
    if (par.Format[kParLineSpacingMultiple] == 0 && par.Format[kParLineSpacing] < 0)
        return 0;
    TCharFormat format;
    // The flag is changed only for this one format lookup; the push and pop give the caller's
    // flags back. The caller passes the offset after the object, so it is held to the paragraph's
    // last character.
    doc.PushFlags(kFlagPlainFormats);
    doc.SetFlag(kFlagPlainFormats, true);
    doc.CharFormatInParagraph(par.Index, std::min(offset, par.CharCount() - 1), format);
    doc.PopFlags();
    const int32_t points = format[kCharVerticalOffset];
    if (points == 0 || points == kUndefinedAttr)
        return 0;
    // A point is 20 twips, so an offset of 3 gives 60. The product is taken in 64 bits and clamped
    // before it is narrowed, so a huge offset cannot overflow.
    return doc.TwipsToZoomedY(int32_t(std::clamp<int64_t>(int64_t(points) * 20, -31680, 31680)));
}

// The drawn width of the line's list marker, in zoomed pixels.
int32_t ListMarkerWidth(TLine& line) {
    if (!line.Par || !line.Par->ListMarker || line.Par->ListMarker->Lines.empty())
        return 0;
    // The marker has lines of its own, and only the first is measured. Its widths must be computed
    // before they are read.
    TLine& marker = *line.Par->ListMarker->Lines[0];
    marker.ComputeDisplayWidths();
    int32_t width = 0;
    for (const int32_t w : marker.DisplayWidths())
        width += w;
    return width;
}

} // namespace

// Returns 0 for a paragraph or offset outside the document, so callers can pass a position without
// checking it first.
uint8_t CharAt(const TDoc& doc, int32_t par, int32_t offset) {
    if (par < 0 || par >= doc.ParCount())
        return 0;
    const TPar& p = doc.Par(par);
    if (offset < 0 || offset >= p.CharCount())
        return 0;
    return p.PlainText().Data()[offset];
}

// The x of every character edge of the line, from ZoomedCharX's origin.
void LineEdges(TLine& line, std::vector<int32_t>& edges) {
    // The widths have to be computed before the origin and the widths are read.
    line.ComputeDisplayWidths();
    const TDoc* doc = line.Par ? line.Par->Document : nullptr;
    int32_t x = doc ? doc->ApplyZoom(line.XOrigin()) : line.XOrigin();
    edges.clear();
    // The origin is pushed whatever the line holds, so the list is never empty and front() and
    // back() can be used on it. Origin 10 with widths 5 and 7 gives 10, 15, 22: one entry more
    // than characters.
    edges.push_back(x);
    int32_t n = std::min<int32_t>(line.CharCount, int32_t(line.DisplayWidths().size()));
    // The paragraph mark is no place for the caret to go past.
    if (line.Par && n > 0 && line.FirstChar + line.CharCount >= line.Par->CharCount())
        --n;
    for (int32_t i = 0; i < n; ++i) {
        x += line.DisplayWidths()[size_t(i)];
        edges.push_back(x);
    }
}

// The object that the character at the offset names; null for none.
TDocObject* ObjectAtChar(TDoc& doc, int32_t par, int32_t offset) {
    if (par < 0 || par >= doc.ParCount())
        return nullptr;
    // Walks the paragraph's stream while counting character offsets in at. With a text run of 4
    // followed by a picture, offset 4 finds the picture and offset 3 ends inside the run with
    // null.
    TStreamWalker walker(doc.Par(par).Stream);
    TStreamElement e;
    int32_t at = 0;
    while (walker.Next(e)) {
        if (!e.IsItem) {
            if (offset < at + e.Length)
                return nullptr;
            at += e.Length;
            continue;
        }
        // Items that are not of a character kind take up no offset, so they must not move the
        // count.
        if (!IsCharacterKind(e.Kind))
            continue;
        // Pictures and OLE objects are the only items looked up in the document's objects; another
        // character item at this offset gives null.
        if (at == offset)
            return (e.Kind == kItemPicture || e.Kind == kItemOleObject) ? doc.Objects.Get(e.Value) : nullptr;
        ++at;
    }
    return nullptr;
}

// Returns the handle under the point, or 0 for none. Handles are 12 pixel squares numbered row by
// row from the top left, with no number for the centre. In a box of 0 to 100 by 0 to 60, the point
// (95, 30) lies in the third column and second row, which is handle 5.
uint8_t ResizeHandleAt(const TRect& r, TPoint p) {
    const int32_t xs[3] = {r.Left - 6, r.Left + (r.Right - r.Left) / 2 - 9, r.Right - 12};
    const int32_t ys[3] = {r.Top - 6, r.Top + (r.Bottom - r.Top) / 2 - 9, r.Bottom - 6};
    // Column and row of handles 1 to 8.
    constexpr int kCol[8] = {0, 1, 2, 0, 2, 0, 1, 2};
    constexpr int kRow[8] = {0, 0, 0, 1, 1, 2, 2, 2};
    uint8_t best = 0;
    int32_t bestDistance = INT32_MAX;
    for (int k = 0; k < 8; ++k) {
        const int32_t left = xs[kCol[k]], top = ys[kRow[k]];
        if (p.X < left || p.X >= left + 12 || p.Y < top || p.Y >= top + 12)
            continue;
        // On a small object the squares overlap, so the one whose middle is nearest wins; at equal
        // distance the later handle is taken.
        const int32_t distance = std::abs(p.X - (left + 6)) + std::abs(p.Y - (top + 6));
        if (distance <= bestDistance) {
            bestDistance = distance;
            best = uint8_t(k + 1);
        }
    }
    return best;
}

namespace {

void AddAction(THitInfo& hit, uint8_t kind, int32_t value, int32_t value2 = 0) {
    // Once the list is full, further actions are dropped, so the count never passes the size of
    // the array.
    if (hit.ClickAndTypeCount >= int32_t(hit.ClickAndTypeActions.size()))
        return;
    hit.ClickAndTypeActions[size_t(hit.ClickAndTypeCount++)] = {kind, value, value2};
}

} // namespace

// The formatting a double click would apply where nothing is typed yet.
// X is the point's x from the page's left margin, y from the page's top.
static void ComputeClickAndType(TDoc& doc, TPage& page, TLine& line, const std::vector<int32_t>& edges, THitInfo& hit,
                         int32_t X, int32_t y) {
    const TPageParams& params = page.Params();
    const int32_t H = doc.TwipsToZoomedY(params.PageHeight);
    const int32_t W = doc.TwipsToZoomedX(params.PageWidth);
    const int32_t lm = doc.TwipsToZoomedX(params.LeftMargin), rm = doc.TwipsToZoomedX(params.RightMargin);
    const int32_t tm = doc.TwipsToZoomedY(params.TopMargin), bm = doc.TwipsToZoomedY(params.BottomMargin);
    // X counts from the left margin, as the indents do; x counts from the page edge, for the
    // margin tests below.
    const int32_t x = X + lm;
    TPar& par = *line.Par;
    const int32_t P = par.Index;
    const bool hf = doc.StoryOfParagraph(P) == kStoryHeadersFooters;
    const int32_t lineTop = doc.ApplyZoom(line.Y), lineBottom = lineTop + doc.ApplyZoom(line.Height);
    // Needs the option on, print layout, and a point over a text area that is not on the
    // selection. Each of these early returns leaves ClickAndType as the caller reset it.
    if (!Options().ClickType || doc.ViewMode != kViewPrintLayout || !IsTextArea(hit.Area) || hit.OnSelection)
        return;
    if (x < lm || x > W - rm || par.Format[kParList] != 0)
        return;
    // In a header or footer the point must be level with the line itself, as no paragraphs are
    // added there. In the body it must lie between the margins, unless white space is hidden.
    if (hf ? !(y >= lineTop && y < lineBottom) : !(Options().HideWhiteSpace || (y >= tm && y <= H - bm)))
        return;
    // Turns hundredths of an inch into zoomed pixels, rounding to the nearest twip: 25 gives 360
    // twips and 19 gives 274.
    auto d = [&](int32_t hundredths) { return doc.TwipsToZoomedY((hundredths * 1440 + 50) / 100); };
    const int32_t FI = par.Format[kParFirstIndent], LI = par.Format[kParLeftIndent], RI = par.Format[kParRightIndent];
    const int32_t A = par.Format[kParAlignment];
    // Automatic and negative paragraph spacing count as none.
    auto space = [&](int slot) { return std::max(0, par.Format[slot] == kAutoParSpace ? 0 : par.Format[slot]); };
    // E1 is the room one more paragraph needs on the page; E adds its space after and is the step
    // from one added paragraph to the next.
    const int32_t E1 = doc.ApplyZoom(line.Height) + doc.TwipsToZoomedY(space(kParSpaceBefore));
    const int32_t E = E1 + doc.TwipsToZoomedY(space(kParSpaceAfter));

    int32_t n = 0;
    const bool lastOfPar = line.LineIndex == int32_t(par.Lines.size()) - 1;
    const bool lastOfPage = !page.MainLines.empty() && page.MainLines.back() == &line;
    // Paragraphs can be added only below the end of the text: after the last line of the main
    // story, or after the page's last line when that ends its paragraph or ends with a break.
    if (!hf && ((P == doc.StoryLastParagraph(kStoryMain) && lastOfPar) ||
                (lastOfPage && (lastOfPar || line.EndsWithBreak())))) {
        int32_t B = lineBottom;
        const int32_t notes = doc.ApplyZoom(page.FootnoteAreaHeight);
        // Counts the paragraphs needed to reach the point. With the line's bottom at 100, a step
        // of 20 and y at 145, n becomes 3. The count stops early when the next one would run into
        // the bottom margin or the footnotes.
        while (y >= B) {
            if (H - bm - notes < B + E1)
                break;
            ++n;
            B += E;
        }
        if (n > 0)
            AddAction(hit, 0, n);
    }
    // The index the target paragraph has once the n new ones stand after this one; with n at 0 it
    // is the clicked paragraph.
    hit.ClickAndTypePar = P + n;

    // L is the leftmost edge of the paragraph's text. A hanging first line pulls it out: a first
    // indent of -360 with a left indent of 720 gives 360 twips.
    const int32_t L = doc.TwipsToZoomedX(std::min(FI, 0) + LI);
    const int32_t R = doc.TwipsToZoomedX(params.TextWidth - RI);
    const int32_t F = edges.front();
    const int32_t M = L + (R - L) / 2;
    // Left and justified alignment are kept; centred and right fall back to left when the click
    // lands in a left-hand zone.
    const int32_t A2 = (A == 0 || A == 3) ? A : 0;
    // A band around half an inch right of the text edge, matching the 720 twips recorded for it
    // below.
    const bool inFirstLineZone = X >= L + d(37) && X <= L + d(62);
    const bool centreOrRight = A == 1 || A == 2;
    const int32_t d19 = d(19), d25 = d(25), d50 = d(50), d12 = d(12);
    const int32_t Xtw = doc.ZoomedXToTwips(X), Rtw = doc.ZoomedXToTwips(R);
    // The cursor number follows the zone that was hit: 29 left, 30 first-line indent, 31 centre,
    // 32 right.
    int32_t& cursor = hit.ClickAndTypeCursor;
    // An empty paragraph holds only its mark. The zones overlap, so their order matters:
    // first-line indent, right, centre, then left for the rest. With no paragraph added, the point
    // must also be clear of places the caret can already reach.
    if (n > 0 || par.CharCount() <= 1) {
        if (inFirstLineZone && (centreOrRight || FI == 0) &&
            (n > 0 || (std::abs(X - L) >= d19 && std::abs(X - R) >= d19 && (centreOrRight || std::abs(X - F) >= d19)))) {
            cursor = 30;
            AddAction(hit, 1, A2);
            AddAction(hit, 2, 720);
        } else if (X >= R - d50 && X <= R && A != 2 &&
                   (n > 0 || (std::abs(X - L) >= d19 && (A == 1 || std::abs(X - F) >= d19)))) {
            cursor = 32;
            AddAction(hit, 1, 2);
        } else if (X >= M - d25 && X <= M + d25 &&
                   (n > 0 || (A != 1 && std::abs(X - L) >= d19 && std::abs(X - R) >= d19))) {
            cursor = 31;
            AddAction(hit, 1, 1);
        } else if (X >= L && X <= R - d50 && (n > 0 || std::abs(X - F) >= d19)) {
            cursor = 29;
            AddAction(hit, 1, A2);
            // Nearer than 0.19 inch to the left edge the alignment alone is enough; farther out
            // the position is recorded too, in twips.
            if (X - L >= d19) {
                AddAction(hit, 4, 0);
                AddAction(hit, 5, Xtw, 0);
                AddAction(hit, 3, 0);
                if (FI < 0)
                    AddAction(hit, 3, 1);
            }
        }
    } else if (X >= L && X <= R) {
        // The paragraph already holds text, so the actions below must keep that text where it
        // stands while they open a place at the point.
        const uint8_t* text = par.PlainText().Data();
        const bool hasTab = std::find(text, text + par.CharCount(), uint8_t(9)) != text + par.CharCount();
        // A tab table of -1 means the paragraph has no tab stops of its own. The cases below need
        // that, so existing stops are never mixed with new ones.
        const bool hasStops = par.Format[kParTabTable] != -1;
        const int32_t EOL = edges.back();
        const int32_t lineEnd = line.FirstChar + line.CharCount;
        const bool oneLine = par.Lines.size() == 1;
        const bool nearCentre = X >= M - d25 && X <= M + d25;
        // The shared ending for a point left of centred or right-aligned text. G and type give the
        // place that holds the existing text. A point within 0.12 inch of the left edge needs no
        // position of its own; otherwise the point's position is recorded as well.
        auto tail = [&](int32_t G, int32_t type) {
            AddAction(hit, 5, G, type);
            AddAction(hit, 3, 0);
            if (X - L < d12) {
                AddAction(hit, 6, 0);
            } else {
                AddAction(hit, 5, Xtw, 0);
                AddAction(hit, 3, 0);
                AddAction(hit, 6, 1);
            }
        };
        // The middle of the text as it is drawn now: a line from 200 to 300 is held at pixel 250,
        // converted to twips.
        const int32_t centreTw = doc.ZoomedXToTwips(F + (EOL - F) / 2);
        // Text with tabs is left alone unless the tabs are Click and Type's own.
        const bool free = !hasTab || doc.Flag(kFlagClickAndTypeApplied);
        if (!free) {
            // nothing is offered
        } else if (A == 0 || A == 3) {
            // Only the space right of the text counts, at least 0.19 inch past its end, and only
            // where the line ends its paragraph or ends with a break, so that no text follows on
            // the next line.
            if ((lastOfPar || line.EndsWithBreak()) && X - EOL >= d19 && !hasStops) {
                // Within half an inch of the right edge the position snaps to that edge; elsewhere
                // it is the point itself.
                if (X < R - d50) {
                    cursor = nearCentre ? 31 : 29;
                    AddAction(hit, 5, Xtw, nearCentre ? 1 : 0);
                } else {
                    cursor = 32;
                    AddAction(hit, 5, Rtw, 2);
                }
                // The last character of the line is its paragraph mark or break, so this position
                // lies just before it.
                AddAction(hit, 3, lineEnd - 1);
            }
        } else if (A == 1) {
            // Centred text is first set to left alignment and then held by a position at its old
            // middle. That works for a single line only, as wrapped lines each have their own
            // middle.
            if (oneLine && !hasStops) {
                if (F - X >= d19) {
                    cursor = 29;
                    AddAction(hit, 1, 0);
                    tail(centreTw, 1);
                } else if (X - EOL >= d19) {
                    AddAction(hit, 1, 0);
                    AddAction(hit, 5, centreTw, 1);
                    AddAction(hit, 3, 0);
                    if (X < R - d50) {
                        cursor = 29;
                        AddAction(hit, 5, Xtw, 0);
                    } else {
                        cursor = 32;
                        AddAction(hit, 5, Rtw, 2);
                    }
                    // One more than in the left-aligned case, where no action 3 at position 0
                    // comes before this one.
                    AddAction(hit, 3, lineEnd);
                }
            }
        } else if (A == 2) {
            // Right-aligned text has free room only on its left, so a point to its right offers
            // nothing.
            if (oneLine && !hasStops && F - X >= d19) {
                AddAction(hit, 1, 0);
                if (!nearCentre) {
                    cursor = 29;
                    tail(Rtw, 2);
                } else {
                    cursor = 31;
                    AddAction(hit, 5, Xtw, 1);
                    AddAction(hit, 3, 0);
                    AddAction(hit, 5, Rtw, 2);
                    AddAction(hit, 3, 0);
                    AddAction(hit, 6, 1);
                }
            }
        }
    }
    hit.ClickAndType = hit.ClickAndTypeCount > 0;
}

// --- Hit testing --------------------------------------------------------------------------

void TDocForm::HitTest(int32_t x, int32_t y, THitInfo& hit) {
    // Everything is reset before the first return, so a caller never sees results of an earlier
    // point. Each return below leaves hit filled only as far as the search came.
    hit = THitInfo{};
    m_hitLists.Clear();
    hit.CaretPos.Page = -1;
    hit.Area = kHitOutside;
    if (!Doc)
        return;
    TDoc& doc = *Doc;
    const TPoint p = WindowToDoc({x, y});
    const bool draft = doc.ViewMode == kViewDraft;
    const bool print = doc.ViewMode == kViewPrintLayout;

    int32_t pageIndex = -1;
    TRect r{};
    // Pages stand in rows from the top: start at the row of the last page
    // whose top is not below the point, so that a move costs no walk over
    // thousands of pages.
    int32_t firstPage = 0;
    if (doc.PageCount() > 8) {
        int32_t lo = 0, hi = doc.PageCount() - 1;
        TRect t{};
        while (lo < hi) {
            // The middle is rounded up because lo is set to mid: with lo 4 and hi 5, rounding down
            // would give 4 again and the loop would not end. A point above every page leaves lo at
            // 0.
            const int32_t mid = lo + (hi - lo + 1) / 2;
            doc.PageRect(mid, t);
            if (t.Top <= p.Y)
                lo = mid;
            else
                hi = mid - 1;
        }
        doc.PageRect(lo, t);
        const int32_t rowTop = t.Top;
        // The search may end on any page of the row, so step back to the first page with the same
        // top.
        while (lo > 0) {
            doc.PageRect(lo - 1, t);
            if (t.Top != rowTop)
                break;
            --lo;
        }
        firstPage = lo;
    }
    for (int32_t i = firstPage;; ++i) {
        if (i >= doc.PageCount()) {
            // Pages are laid out on demand while the point lies below the last one. The loop ends
            // when there are no pages at all or pagination is complete.
            if (i == 0 || doc.Flag(kFlagPaginationComplete))
                break;
            TRect last{};
            doc.PageRect(i - 1, last);
            if (p.Y < last.Bottom)
                break;
            // One page more, the status text kept around it.
            TMainForm* main = GetMainForm();
            if (main)
                main->PushStatus();
            PaginateToPageCount(doc, i + 1);
            // The new page needs its place in the view before PageRect is asked for it below.
            doc.ArrangePagesInView();
            if (main)
                main->PopStatus();
            if (i >= doc.PageCount())
                break;
        }
        doc.PageRect(i, r);
        if (print && !doc.PrintPreview) {
            // The gap reaches 5 pixels above a page, and 10 above pages at the very top of the
            // view when white space is shown. A hit there reports the gap alone, with no page and
            // no caret place.
            const int32_t g = (!Options().HideWhiteSpace && r.Top <= 10) ? 1 : 0;
            if (p.X >= r.Left && p.X < r.Right && p.Y >= r.Top - 5 - 5 * g && p.Y <= r.Top) {
                hit.OnPageGap = true;
                return;
            }
        }
        // In draft view each x counts as inside the page, so only the height decides. Outside
        // draft and print layout the test is made with x 0.
        const int32_t px = draft ? r.Left : print ? p.X : 0;
        if (px >= r.Left && px < r.Right && p.Y >= r.Top && p.Y < r.Bottom) {
            pageIndex = i;
            break;
        }
        if (p.Y < r.Top)
            break; // pages lie top to bottom: no later page holds the point
    }
    // Draft view still gives a caret place above the first page and between pages. A point below
    // the last page stays outside.
    if (pageIndex < 0 && draft && doc.PageCount() > 0) {
        TRect first{}, last{};
        doc.PageRect(0, first);
        doc.PageRect(doc.PageCount() - 1, last);
        if (p.Y <= first.Top)
            pageIndex = 0;
        else if (p.Y <= last.Bottom)
            pageIndex = doc.PageCount() - 1;
        if (pageIndex >= 0)
            doc.PageRect(pageIndex, r);
    }
    if (pageIndex < 0 || pageIndex >= doc.PageCount())
        return;
    TPage& page = *doc.Pages[size_t(pageIndex)];
    // Set before the check for lines, so a page without lines is still reported.
    hit.CaretPos.Page = pageIndex;
    if (page.Lines.empty())
        return;

    hit.Area = kHitText;
    const int32_t xp = p.X - r.Left;
    int32_t yp = p.Y - r.Top;
    // yp may be moved out of the margins below to find a line; y0 keeps the true height and serves
    // the tests that follow.
    const int32_t y0 = yp;
    const TPageParams& params = page.Params();
    const bool editingHere = doc.IsEditingHeaderFooter() && doc.EditedPage == pageIndex;

    // The header and footer lines of the page: those above the body are the header's.
    int32_t headerBottom = INT32_MIN, footerTop = INT32_MAX;
    const int32_t H = r.Height();
    for (TLine* line : page.Lines) {
        if (!line || !line->Par || doc.StoryOfParagraph(line->Par->Index) != kStoryHeadersFooters)
            continue;
        const int32_t top = doc.ApplyZoom(line->Y), bottom = top + doc.ApplyZoom(line->Height);
        // A header or footer line is told apart by the half of the page it starts in.
        if (top < H / 2)
            headerBottom = std::max(headerBottom, bottom);
        else
            footerTop = std::min(footerTop, top);
    }
    bool inEditedZone = false;
    if (!Options().HideWhiteSpace || doc.PrintPreview) {
        const int32_t hd = doc.TwipsToZoomedY(params.HeaderDistance);
        const int32_t fd = doc.TwipsToZoomedY(params.FooterDistance);
        const int32_t tm = doc.TwipsToZoomedY(params.TopMargin);
        const int32_t bm = doc.TwipsToZoomedY(params.BottomMargin);
        const bool hasHeader = page.Header != kNoObject;
        const bool hasFooter = page.Footer != kNoObject;
        // With a header, only the strip above it is margin, and yp moves just below that strip: a
        // header distance of 40 turns 10 into 41. Without one, the whole top margin counts, in
        // print layout only.
        if (hasHeader && yp >= 0 && yp < hd) {
            hit.Area = kHitTopMargin;
            yp = hd + 1;
        } else if (!hasHeader && print && yp >= 0 && yp < tm) {
            hit.Area = kHitTopMargin;
            yp = tm + 1;
        }
        if (hasFooter && yp >= H - fd && yp < H) {
            hit.Area = kHitBottomMargin;
            yp = H - fd - 2;
        } else if (!hasFooter && print && yp >= H - bm && yp < H) {
            hit.Area = kHitBottomMargin;
            yp = H - bm - 2;
        }
        // A header or footer without lines on the page reaches as far as the margin.
        const int32_t headerEnd = headerBottom == INT32_MIN ? tm : headerBottom;
        const int32_t footerStart = footerTop == INT32_MAX ? H - bm : footerTop;
        if (hasHeader && y0 >= hd && y0 < headerEnd) {
            // Only the header or footer being edited on this page takes the caret. Another one is
            // reported by its area, and the search ends without a line.
            if (editingHere && doc.EditedHeaderFooter == page.Header)
                inEditedZone = true;
            else
                hit.Area = kHitHeader;
        }
        if (hasFooter && y0 >= footerStart && y0 < H - fd) {
            if (editingHere && doc.EditedHeaderFooter == page.Footer)
                inEditedZone = true;
            else
                hit.Area = kHitFooter;
        }
        if (hit.Area == kHitHeader || hit.Area == kHitFooter)
            return;
    }

    // The line: the lowest at or above the point, in the nearest column.
    std::vector<TLine*> lines;
    lines.reserve(page.Lines.size());
    for (TLine* line : page.Lines) {
        if (!line || !line->Par)
            continue;
        const bool hf = doc.StoryOfParagraph(line->Par->Index) == kStoryHeadersFooters;
        // Lines of the edited header or footer and lines of the body never compete for the same
        // point.
        if (hf == inEditedZone)
            lines.push_back(line);
    }
    if (lines.empty()) {
        hit.Area = kHitOutside;
        return;
    }
    auto columnDistance = [&](TLine& line) {
        line.ComputeDisplayWidths(); // the origin is kept with the widths
        const int32_t left = LineOriginX(doc, line) - r.Left - doc.ApplyZoom(line.XOrigin());
        const int32_t right = left + doc.ApplyZoom(line.AvailWidth / 8) + doc.ApplyZoom(line.XOrigin());
        // Zero inside the column, otherwise the distance to its nearer edge.
        return xp < left ? left - xp : xp > right ? xp - right : 0;
    };
    size_t taken = SIZE_MAX;
    int32_t takenDistance = 0;
    for (size_t k = lines.size(); k-- > 0;) {
        TLine& line = *lines[k];
        // The walk goes from the last line up. The first line of the list is accepted even when it
        // starts below the point, so some line is always taken.
        if (!(doc.ApplyZoom(line.Y) <= yp || k == 0))
            continue;
        if (taken == SIZE_MAX) {
            taken = k;
            if (line.Column != -1)
                takenDistance = columnDistance(line);
            continue;
        }
        TLine& current = *lines[taken];
        if (current.Column == -1)
            break;
        TSection& section = doc.SectionOfParagraph(current.Par->Index);
        // Lines before this section's first paragraph belong to earlier text and do not stand
        // beside the current columns.
        if (line.Par->Index < section.FirstPar)
            break;
        if (line.Column != current.Column) {
            const int32_t d = columnDistance(line);
            // The comparison is strict, so within one column, and at equal distance, the line
            // found first, the lower one, is kept.
            if (d < takenDistance) {
                taken = k;
                takenDistance = d;
            }
        }
    }
    // A drag-selection stays in the story where it started.
    if (Has(MouseSelecting)) {
        const TTextPos& anchor = doc.SelectionAnchor;
        const int story = anchor.Par >= 0 && anchor.Par < doc.ParCount() ? doc.StoryOfParagraph(anchor.Par) : 0;
        // Steps toward the anchor, back or forward through the page's lines, until a line of its
        // story is met or the list ends.
        const bool back = anchor.Par < lines[taken]->Par->Index;
        while (doc.StoryOfParagraph(lines[taken]->Par->Index) != story) {
            if (back ? taken == 0 : taken + 1 >= lines.size())
                break;
            taken += back ? -1 : 1;
        }
    }
    // The gap above a page's notes belongs to the text before it.
    if (lines[taken]->TopExtra() > 0 && taken > 0 && lines[taken - 1]->Column == lines[taken]->Column) {
        const int32_t rel = y0 - doc.ApplyZoom(lines[taken]->Y);
        if (rel >= 0 && rel < doc.ApplyZoom(lines[taken]->TopExtra2()))
            --taken;
    }
    TLine& line = *lines[taken];
    hit.Line = &line;
    hit.CaretPos.Par = line.Par->Index;
    hit.CaretPos.Line = line.LineIndex;

    // Across: x from where the line's characters are counted.
    std::vector<int32_t> edges;
    LineEdges(line, edges);
    int32_t lx = xp - (LineOriginX(doc, line) - r.Left);
    // Kept before lx is held to the line's ends, because Click and Type needs the true distance
    // from the text.
    hit.LineX = lx;
    const int32_t top = doc.ApplyZoom(line.Y);
    hit.InLineHeight = y0 >= top && y0 < top + doc.ApplyZoom(line.Height);
    hit.InLineWidth = true;
    const int32_t start = edges.front(), end = edges.back();
    if (lx > end) {
        hit.Area = kHitBeyondLineEnd;
        lx = end;
        hit.InLineWidth = false;
    } else if (lx < start) {
        const int32_t m = line.ShowsListMarker() ? 1 : 0;
        // The selection bar begins 10 pixels left of the text, or 5 when a list marker stands
        // there. A point between that limit and the text keeps its area.
        if (lx < start - 10 / (m + 1)) {
            hit.Area = kHitSelectionBar;
            if (m)
                hit.OnListMarker = start - ListMarkerWidth(line) < lx;
        }
        lx = start;
        hit.InLineWidth = false;
    }
    const int32_t n = int32_t(edges.size()) - 1;
    // The first edge at or right of the point. With edges 0, 10, 20 and lx at 14 this is 2; at the
    // line's start it is 0.
    int32_t i = int32_t(std::lower_bound(edges.begin(), edges.end(), lx) - edges.begin());
    i = std::min(i, n);

    // The separator band above a page's notes: its lower part is the notes' own.
    if (line.TopExtra() > 0) {
        const int32_t rel = y0 - top;
        const int32_t gap = doc.ApplyZoom(line.TopExtra2()), band = doc.ApplyZoom(line.TopExtra());
        // With a gap of 4 and a band of 20, heights 0 to 3 are outside, 4 to 17 are the note band,
        // and from 18 on the point belongs to the notes' text. The return leaves the caret's
        // offset unset.
        if (rel >= 0 && rel < gap + band * 7 / 10) {
            hit.Area = kHitOutside;
            hit.OnNoteBand = rel >= gap;
            if (hit.OnNoteBand)
                hit.NoteBandLine = &line;
            return;
        }
    }

    const int32_t first = line.FirstChar;
    // The character under the point, not the nearest boundary: with edges 0, 10, 20, lx at 14
    // gives the second character, and lx at exactly 20 the position after it.
    hit.HitCharPos = {line.Par->Index, (i > 0 && lx < edges[size_t(i)]) ? i + first - 1 : i + first, pageIndex,
                      line.LineIndex};
    // Nearer boundary; exactly half-way goes to the later one.
    int32_t offset = i + first;
    // With the same edges, lx at 14 goes back to the boundary at 10, while 15 goes on to 20.
    if (i > 0 && lx - edges[size_t(i - 1)] < edges[size_t(i)] - lx)
        offset = i + first - 1;
    hit.CaretPos.Offset = offset;
    hit.CharPos = hit.CaretPos;
    // The character left of the found edge. A space is replaced by the blank marker, which is no
    // real offset and must not be used as one.
    hit.CharPos.Offset = i < 1 ? first : i + first - 1;
    if (CharAt(doc, hit.CharPos.Par, hit.CharPos.Offset) == ' ')
        hit.CharPos.Offset = kBlankOffset;
    if (hit.InLineHeight && hit.InLineWidth && !doc.Flag(kFlagListMarkerSelection) &&
        doc.IsInSelection(hit.HitCharPos))
        hit.OnSelection = true;

    doc.WebAddressAt(hit.CaretPos, hit.WebAddress);
    // The caret may be at or beyond the end of the address found, so its offset is compared with
    // that end as well.
    hit.OnWebAddress = hit.InLineHeight && hit.InLineWidth && hit.WebAddress.Length > 0 &&
                       hit.CaretPos.Offset < hit.WebAddress.Pos.Offset + hit.WebAddress.Length;

    const int32_t hitIndex = hit.HitCharPos.Offset - first;
    const uint8_t hitChar = CharAt(doc, hit.HitCharPos.Par, hit.HitCharPos.Offset);
    // Characters 10 and 11 are tested as object places. OnObject is set even when ObjectAtChar
    // finds no object; the box then stays empty and no handle is looked for.
    if (hit.InLineHeight && hit.InLineWidth && hitIndex >= 0 && hitIndex < n && edges[size_t(hitIndex)] < lx &&
        (hitChar == 10 || hitChar == 11)) {
        hit.OnObject = true;
        hit.Object = ObjectAtChar(doc, hit.HitCharPos.Par, hit.HitCharPos.Offset);
        TRect box{};
        if (hit.Object) {
            int32_t hs = hit.Object->HorizontalScale, vs = hit.Object->VerticalScale;
            hit.Object->GetScale(hs, vs);
            const int32_t width = doc.ScaledTwipsToZoomedX(hit.Object->Width, hs);
            const int32_t height = doc.ScaledTwipsToZoomedY(hit.Object->Height, vs);
            // Where the line's drawing puts it: on the text bottom, raised
            // by the vertical offset of the text that follows.
            const int32_t bottom = top + doc.ApplyZoom(line.TextTop() + line.Ascent + line.Descent) -
                                   ObjectRaise(doc, *line.Par, hit.HitCharPos.Offset + 1);
            box = {edges[size_t(hitIndex)], bottom - height, edges[size_t(hitIndex)] + width, bottom};
        }
        // The box is counted from the line's origin and the page's top, as lx and y0 are, so the
        // handles are tested first and the rectangle is moved to document coordinates afterwards.
        const int32_t dx = LineOriginX(doc, line) - r.Left;
        // An object without extent has nothing to pull; one of uniform scale
        // is fitted by layout and takes no handles.
        if (hit.Object && box.Width() > 0 && box.Height() > 0 && hit.OnSelection && doc.IsObjectSelected() &&
            !hit.Object->UniformScale)
            hit.Handle = ResizeHandleAt(box, {lx, y0});
        hit.ObjectRect = {box.Left + dx + r.Left, box.Top + r.Top, box.Right + dx + r.Left, box.Bottom + r.Top};
    }

    if (hit.InLineHeight && hit.InLineWidth) {
        // True when the point is on the character's left edge. A mark that starts with this
        // character does not count then, as the point is before it and not inside it.
        const bool leftEdgeRight = hitIndex >= 0 && hitIndex <= n && edges[size_t(std::max(0, hitIndex))] >= lx;
        auto markAt = [&](int32_t kind, int32_t fieldType, const TFieldTypeSet& excluded) {
            TFragment range{};
            const TObjectHandle mark = doc.MarkAtPosition(hit.HitCharPos, &range, excluded, fieldType, kind);
            if (mark != kNoObject && range.Start == hit.HitCharPos && leftEdgeRight)
                return kNoObject;
            return mark;
        };
        TFieldTypeSet notLinks;
        notLinks.set(kFieldContents);
        notLinks.set(kFieldHyperlink);
        const TObjectHandle field = markAt(kMarkField, kAnyFieldType, notLinks);
        const TObjectHandle link = markAt(kMarkField, kFieldHyperlink, {});
        const TObjectHandle contents = markAt(kMarkField, kFieldContents, {});
        const TObjectHandle noteRef = markAt(kMarkNoteRef, kAnyFieldType, {});
        const TObjectHandle noteText = markAt(kMarkNoteText, kAnyFieldType, {});
        const bool inSelection = doc.HasSelection() && doc.IsInSelection(hit.HitCharPos);
        auto fill = [&](std::vector<TObjectHandle>& list, TObjectHandle found, int32_t kind, int32_t type) {
            FillHitList(doc, inSelection, list, found, kind, type);
        };
        fill(m_hitLists.Fields, field, kMarkField, -1);
        fill(m_hitLists.Hyperlinks, link, kMarkField, kFieldHyperlink);
        // Only the entry under the point is listed; the selection adds nothing here.
        if (contents != kNoObject)
            m_hitLists.Contents.push_back(contents);
        fill(m_hitLists.NoteRefs, noteRef, kMarkNoteRef, -1);
        fill(m_hitLists.NoteTexts, noteText, kMarkNoteText, -1);
        // FillHitList puts the mark under the point first; for note texts that order gives way to
        // their order in the document.
        std::stable_sort(m_hitLists.NoteTexts.begin(), m_hitLists.NoteTexts.end(),
                         [&](TObjectHandle a, TObjectHandle b) {
                             TFragment ra{}, rb{};
                             doc.MarkRange(a, ra);
                             doc.MarkRange(b, rb);
                             return CompareTextPos(ra.Start, rb.Start) < 0;
                         });
        // The blank marker names no character, so the lookup falls back to the character under the
        // point.
        const TTextPos at = hit.CharPos.Offset == kBlankOffset ? hit.HitCharPos : hit.CharPos;
        hit.NoteRef = doc.MarkAtPosition(at, nullptr, {}, kAnyFieldType, kMarkNoteRef);
        const int story = doc.StoryOfParagraph(hit.CaretPos.Par);
        if (story == kStoryFootnotes || story == kStoryEndnotes)
            hit.NoteNumber = doc.MarkAtPosition(at, nullptr, {}, kAnyFieldType, kMarkNoteNumber);
    }

    // Done last because it reads the area and the selection state found above. It takes the unheld
    // LineX, and runs only for lines with column -1 and mouse mode 0.
    if (line.Column == -1 && MouseMode() == 0 && !doc.PrintPreview && !doc.IsParagraphInactive(hit.CaretPos.Par))
        ComputeClickAndType(doc, page, line, edges, hit, hit.LineX, y0);
}

void FillHitList(TDoc& doc, bool inSelection, std::vector<TObjectHandle>& list, TObjectHandle found, int32_t kind,
                 int32_t fieldType) {
    if (inSelection) {
        CollectMarks(doc, doc.Selection, kind, list, fieldType);
        // The mark under the point goes to the front and is removed from its old place first, so
        // it is not listed twice: a, b, c with c found becomes c, a, b.
        if (found != kNoObject) {
            list.erase(std::remove(list.begin(), list.end(), found), list.end());
            list.insert(list.begin(), found);
        }
    } else if (found != kNoObject) {
        list.push_back(found);
    }
}

int32_t MouseMode() {
    const auto& mode = TypingServices().MouseToolMode;
    // The service may have no function set; that counts as mode 0, the one in which HitTest offers
    // Click and Type.
    return mode ? mode() : 0;
}
