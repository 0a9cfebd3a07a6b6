// The mouse in the document window: what lies under a point, the clicks
// that place the caret and select, the selection by dragging, the cursor of
// each spot, the start of a text drag and the auto-scroll while a drag
// leaves the view.
#include "commands/CommandIds.h"
#include "commands/CommandManager.h"
#include "dialogs/formatting/InsertSymbolFrm.h"
#include "document/AutoLists.h"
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
#include "document/PostActions.h"
#include "editing/EditOperations.h"
#include "editing/Hyperlinks.h"
#include "editing/Marks.h"
#include "editing/ObjectSteps.h"
#include "editing/OperationEntry.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/sound/Sounds.h"
#include "foundation/system/Resources.h"
#include "foundation/ui/MessageBoxes.h"
#include "platform/Clock.h"
#include "platform/Controls.h"
#include "platform/Cursor.h"
#include "platform/ImageList.h"
#include "shell/BulletModeForm.h"
#include "shell/DocForm.h"
#include "shell/MainForm.h"
#include "shell/Ruler.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <sstream>

using platform::TMouseMessage;
using platform::TPoint;
using platform::TRect;

namespace {

constexpr int32_t kEventDoubleClick = 13100;
constexpr int32_t kEventHyperlinkClick = 10140;
constexpr int32_t kEventDragStart = 10000;
constexpr int32_t kEventDrop = 10020;
constexpr int32_t kEventViruDodoCapture = 10040;
constexpr int32_t kEventZoomIn = 10120;
constexpr int32_t kEventZoomOut = 10100;
constexpr int32_t kCmdUndo = 3840;
constexpr int32_t kCmdFootnote = 5050;
constexpr int32_t kCmdFormatBrush = 15550;
constexpr int32_t kCmdOpenLink = 202500;
constexpr int32_t kCmdZoomAtPoint = 206200;
constexpr int32_t kAutoScrollWaitMs = 200;
constexpr int32_t kFieldHyperlink = 88;
constexpr int32_t kFieldContents = 13;
constexpr int32_t kMarkField = 0;
constexpr int32_t kMarkNoteText = 2;
constexpr int32_t kMarkNoteRef = 3;
constexpr int32_t kMarkNoteNumber = 4;

// The key field of a plain, Shift and Ctrl left click.
uint32_t ClickKeys(uint32_t keys) { return keys & (TMouseMessage::kLeft | TMouseMessage::kShift | TMouseMessage::kControl); }

bool IsItalicAt(TDoc& doc, const TTextPos& pos) {
    if (pos.Par < 0 || pos.Par >= doc.ParCount())
        return false;
    return doc.IsItalicAt(pos.Par, pos.Offset);
}

uint8_t CharAt(const TDoc& doc, int32_t par, int32_t offset) {
    if (par < 0 || par >= doc.ParCount())
        return 0;
    const TPar& p = doc.Par(par);
    if (offset < 0 || offset >= p.CharCount())
        return 0;
    return p.PlainText.Data()[offset];
}

// The x of every character edge of the line, from ZoomedCharX's origin.
void LineEdges(TLine& line, std::vector<int32_t>& edges) {
    line.ComputeDisplayWidths();
    const TDoc* doc = line.Par ? line.Par->Document : nullptr;
    int32_t x = doc ? doc->ApplyZoom(line.XOrigin) : line.XOrigin;
    edges.clear();
    edges.push_back(x);
    int32_t n = std::min<int32_t>(line.CharCount, int32_t(line.DisplayWidths.size()));
    // The paragraph mark is no place for the caret to go past.
    if (line.Par && n > 0 && line.FirstChar + line.CharCount >= line.Par->CharCount())
        --n;
    for (int32_t i = 0; i < n; ++i) {
        x += line.DisplayWidths[size_t(i)];
        edges.push_back(x);
    }
}

// The object that the character at the offset names; null for none.
TDocObject* ObjectAtChar(TDoc& doc, int32_t par, int32_t offset) {
    if (par < 0 || par >= doc.ParCount())
        return nullptr;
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
        if (!IsCharacterKind(e.Kind))
            continue;
        if (at == offset)
            return (e.Kind == kItemPicture || e.Kind == kItemOleObject) ? doc.Objects.Get(e.Value) : nullptr;
        ++at;
    }
    return nullptr;
}

// How far the text's vertical offset at the position lifts an object, in
// zoomed pixels; exact line spacing keeps it on the baseline.
int32_t ObjectRaise(TDoc& doc, const TPar& par, int32_t offset) {
    if (par.Format[kParLineSpacingMultiple] == 0 && par.Format[kParLineSpacing] < 0)
        return 0;
    TCharFormat format;
    doc.PushFlags(kFlagPlainFormats);
    doc.SetFlag(kFlagPlainFormats, true);
    doc.CharFormatInParagraph(par.Index, std::min(offset, par.CharCount() - 1), format);
    doc.PopFlags();
    const int32_t points = format[kCharVerticalOffset];
    if (points == 0 || points == kUndefinedAttr)
        return 0;
    return doc.TwipsToZoomedY(int32_t(std::clamp<int64_t>(int64_t(points) * 20, -31680, 31680)));
}

// The drawn width of the line's list marker, in zoomed pixels.
int32_t ListMarkerWidth(TLine& line) {
    if (!line.Par || !line.Par->ListMarker || line.Par->ListMarker->Lines.empty())
        return 0;
    TLine& marker = *line.Par->ListMarker->Lines[0];
    marker.ComputeDisplayWidths();
    int32_t width = 0;
    for (const int32_t w : marker.DisplayWidths)
        width += w;
    return width;
}

int32_t Saturate16(int64_t v) { return int32_t(std::clamp<int64_t>(v, -32767, 32767)); }

} // namespace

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
        const int32_t distance = std::abs(p.X - (left + 6)) + std::abs(p.Y - (top + 6));
        if (distance <= bestDistance) {
            bestDistance = distance;
            best = uint8_t(k + 1);
        }
    }
    return best;
}

int32_t AutoScrollStep(int32_t overshoot) { return int32_t((int64_t(overshoot) * 5 * 2 + 9) / 18); }

namespace {

void AddAction(THitInfo& hit, uint8_t kind, int32_t value, int32_t value2 = 0) {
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
    const int32_t x = X + lm;
    TPar& par = *line.Par;
    const int32_t P = par.Index;
    const bool hf = doc.StoryOfParagraph(P) == kStoryHeadersFooters;
    const int32_t lineTop = doc.ApplyZoom(line.Y), lineBottom = lineTop + doc.ApplyZoom(line.Height);
    if (!Options().ClickType || doc.ViewMode != kViewPrintLayout || !IsTextArea(hit.Area) || hit.OnSelection)
        return;
    if (x < lm || x > W - rm || par.Format[kParList] != 0)
        return;
    if (hf ? !(y >= lineTop && y < lineBottom) : !(Options().HideWhiteSpace || (y >= tm && y <= H - bm)))
        return;
    auto d = [&](int32_t hundredths) { return doc.TwipsToZoomedY((hundredths * 1440 + 50) / 100); };
    const int32_t FI = par.Format[kParFirstIndent], LI = par.Format[kParLeftIndent], RI = par.Format[kParRightIndent];
    const int32_t A = par.Format[kParAlignment];
    auto space = [&](int slot) { return std::max(0, par.Format[slot] == kAutoParSpace ? 0 : par.Format[slot]); };
    const int32_t E1 = doc.ApplyZoom(line.Height) + doc.TwipsToZoomedY(space(kParSpaceBefore));
    const int32_t E = E1 + doc.TwipsToZoomedY(space(kParSpaceAfter));

    int32_t n = 0;
    const bool lastOfPar = line.LineIndex == int32_t(par.Lines.size()) - 1;
    const bool lastOfPage = !page.MainLines.empty() && page.MainLines.back() == &line;
    if (!hf && ((P == doc.StoryLastParagraph(kStoryMain) && lastOfPar) ||
                (lastOfPage && (lastOfPar || line.EndsWithBreak())))) {
        int32_t B = lineBottom;
        const int32_t notes = doc.ApplyZoom(page.FootnoteAreaHeight);
        while (y >= B) {
            if (H - bm - notes < B + E1)
                break;
            ++n;
            B += E;
        }
        if (n > 0)
            AddAction(hit, 0, n);
    }
    hit.ClickAndTypePar = P + n;

    const int32_t L = doc.TwipsToZoomedX(std::min(FI, 0) + LI);
    const int32_t R = doc.TwipsToZoomedX(params.TextWidth - RI);
    const int32_t F = edges.front();
    const int32_t M = L + (R - L) / 2;
    const int32_t A2 = (A == 0 || A == 3) ? A : 0;
    const bool inFirstLineZone = X >= L + d(37) && X <= L + d(62);
    const bool centreOrRight = A == 1 || A == 2;
    const int32_t d19 = d(19), d25 = d(25), d50 = d(50), d12 = d(12);
    const int32_t Xtw = doc.ZoomedXToTwips(X), Rtw = doc.ZoomedXToTwips(R);
    int32_t& cursor = hit.ClickAndTypeCursor;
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
            if (X - L >= d19) {
                AddAction(hit, 4, 0);
                AddAction(hit, 5, Xtw, 0);
                AddAction(hit, 3, 0);
                if (FI < 0)
                    AddAction(hit, 3, 1);
            }
        }
    } else if (X >= L && X <= R) {
        const uint8_t* text = par.PlainText.Data();
        const bool hasTab = std::find(text, text + par.CharCount(), uint8_t(9)) != text + par.CharCount();
        const bool hasStops = par.Format[kParTabTable] != -1;
        const int32_t EOL = edges.back();
        const int32_t lineEnd = line.FirstChar + line.CharCount;
        const bool oneLine = par.Lines.size() == 1;
        const bool nearCentre = X >= M - d25 && X <= M + d25;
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
        const int32_t centreTw = doc.ZoomedXToTwips(F + (EOL - F) / 2);
        // Text with tabs is left alone unless the tabs are Click and Type's own.
        const bool free = !hasTab || doc.Flag(kFlagClickAndTypeApplied);
        if (!free) {
            // nothing is offered
        } else if (A == 0 || A == 3) {
            if ((lastOfPar || line.EndsWithBreak()) && X - EOL >= d19 && !hasStops) {
                if (X < R - d50) {
                    cursor = nearCentre ? 31 : 29;
                    AddAction(hit, 5, Xtw, nearCentre ? 1 : 0);
                } else {
                    cursor = 32;
                    AddAction(hit, 5, Rtw, 2);
                }
                AddAction(hit, 3, lineEnd - 1);
            }
        } else if (A == 1) {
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
                    AddAction(hit, 3, lineEnd);
                }
            }
        } else if (A == 2) {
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
            const int32_t mid = lo + (hi - lo + 1) / 2;
            doc.PageRect(mid, t);
            if (t.Top <= p.Y)
                lo = mid;
            else
                hi = mid - 1;
        }
        doc.PageRect(lo, t);
        const int32_t rowTop = t.Top;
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
            doc.ArrangePagesInView();
            if (main)
                main->PopStatus();
            if (i >= doc.PageCount())
                break;
        }
        doc.PageRect(i, r);
        if (print && !doc.PrintPreview) {
            const int32_t g = (!Options().HideWhiteSpace && r.Top <= 10) ? 1 : 0;
            if (p.X >= r.Left && p.X < r.Right && p.Y >= r.Top - 5 - 5 * g && p.Y <= r.Top) {
                hit.OnPageGap = true;
                return;
            }
        }
        const int32_t px = draft ? r.Left : print ? p.X : 0;
        if (px >= r.Left && px < r.Right && p.Y >= r.Top && p.Y < r.Bottom) {
            pageIndex = i;
            break;
        }
        if (p.Y < r.Top)
            break; // pages lie top to bottom: no later page holds the point
    }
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
    hit.CaretPos.Page = pageIndex;
    if (page.Lines.empty())
        return;

    hit.Area = kHitText;
    const int32_t xp = p.X - r.Left;
    int32_t yp = p.Y - r.Top;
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
        const int32_t headerEnd = headerBottom == INT32_MIN ? tm : headerBottom;
        const int32_t footerStart = footerTop == INT32_MAX ? H - bm : footerTop;
        if (hasHeader && y0 >= hd && y0 < headerEnd) {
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
        if (hf == inEditedZone)
            lines.push_back(line);
    }
    if (lines.empty()) {
        hit.Area = kHitOutside;
        return;
    }
    auto columnDistance = [&](TLine& line) {
        const int32_t left = LineOriginX(doc, line) - r.Left - doc.ApplyZoom(line.XOrigin);
        const int32_t right = left + doc.ApplyZoom(line.AvailWidth / 8) + doc.ApplyZoom(line.XOrigin);
        return xp < left ? left - xp : xp > right ? xp - right : 0;
    };
    size_t taken = SIZE_MAX;
    int32_t takenDistance = 0;
    for (size_t k = lines.size(); k-- > 0;) {
        TLine& line = *lines[k];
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
        if (line.Par->Index < section.FirstPar)
            break;
        if (line.Column != current.Column) {
            const int32_t d = columnDistance(line);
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
        const bool back = anchor.Par < lines[taken]->Par->Index;
        while (doc.StoryOfParagraph(lines[taken]->Par->Index) != story) {
            if (back ? taken == 0 : taken + 1 >= lines.size())
                break;
            taken += back ? -1 : 1;
        }
    }
    // The gap above a page's notes belongs to the text before it.
    if (lines[taken]->TopExtra > 0 && taken > 0 && lines[taken - 1]->Column == lines[taken]->Column) {
        const int32_t rel = y0 - doc.ApplyZoom(lines[taken]->Y);
        if (rel >= 0 && rel < doc.ApplyZoom(lines[taken]->TopExtra2))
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
        if (lx < start - 10 / (m + 1)) {
            hit.Area = kHitSelectionBar;
            if (m)
                hit.OnListMarker = start - ListMarkerWidth(line) < lx;
        }
        lx = start;
        hit.InLineWidth = false;
    }
    const int32_t n = int32_t(edges.size()) - 1;
    int32_t i = int32_t(std::lower_bound(edges.begin(), edges.end(), lx) - edges.begin());
    i = std::min(i, n);

    // The separator band above a page's notes: its lower part is the notes' own.
    if (line.TopExtra > 0) {
        const int32_t rel = y0 - top;
        const int32_t gap = doc.ApplyZoom(line.TopExtra2), band = doc.ApplyZoom(line.TopExtra);
        if (rel >= 0 && rel < gap + band * 7 / 10) {
            hit.Area = kHitOutside;
            hit.OnNoteBand = rel >= gap;
            if (hit.OnNoteBand)
                hit.NoteBandLine = &line;
            return;
        }
    }

    const int32_t first = line.FirstChar;
    hit.HitCharPos = {line.Par->Index, (i > 0 && lx < edges[size_t(i)]) ? i + first - 1 : i + first, pageIndex,
                      line.LineIndex};
    // Nearer boundary; exactly half-way goes to the later one.
    int32_t offset = i + first;
    if (i > 0 && lx - edges[size_t(i - 1)] < edges[size_t(i)] - lx)
        offset = i + first - 1;
    hit.CaretPos.Offset = offset;
    hit.CharPos = hit.CaretPos;
    hit.CharPos.Offset = i < 1 ? first : i + first - 1;
    if (CharAt(doc, hit.CharPos.Par, hit.CharPos.Offset) == ' ')
        hit.CharPos.Offset = kBlankOffset;
    if (hit.InLineHeight && hit.InLineWidth && !doc.Flag(kFlagListMarkerSelection) &&
        doc.IsInSelection(hit.HitCharPos))
        hit.OnSelection = true;

    doc.WebAddressAt(hit.CaretPos, hit.WebAddress);
    hit.OnWebAddress = hit.InLineHeight && hit.InLineWidth && hit.WebAddress.Length > 0 &&
                       hit.CaretPos.Offset < hit.WebAddress.Pos.Offset + hit.WebAddress.Length;

    const int32_t hitIndex = hit.HitCharPos.Offset - first;
    const uint8_t hitChar = CharAt(doc, hit.HitCharPos.Par, hit.HitCharPos.Offset);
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
        const int32_t dx = LineOriginX(doc, line) - r.Left;
        // An object without extent has nothing to pull; one of uniform scale
        // is fitted by layout and takes no handles.
        if (hit.Object && box.Width() > 0 && box.Height() > 0 && hit.OnSelection && doc.IsObjectSelected() &&
            !hit.Object->UniformScale)
            hit.Handle = ResizeHandleAt(box, {lx, y0});
        hit.ObjectRect = {box.Left + dx + r.Left, box.Top + r.Top, box.Right + dx + r.Left, box.Bottom + r.Top};
    }

    if (hit.InLineHeight && hit.InLineWidth) {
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
        if (contents != kNoObject)
            m_hitLists.Contents.push_back(contents);
        fill(m_hitLists.NoteRefs, noteRef, kMarkNoteRef, -1);
        fill(m_hitLists.NoteTexts, noteText, kMarkNoteText, -1);
        std::stable_sort(m_hitLists.NoteTexts.begin(), m_hitLists.NoteTexts.end(),
                         [&](TObjectHandle a, TObjectHandle b) {
                             TFragment ra{}, rb{};
                             doc.MarkRange(a, ra);
                             doc.MarkRange(b, rb);
                             return CompareTextPos(ra.Start, rb.Start) < 0;
                         });
        const TTextPos at = hit.CharPos.Offset == kBlankOffset ? hit.HitCharPos : hit.CharPos;
        hit.NoteRef = doc.MarkAtPosition(at, nullptr, {}, kAnyFieldType, kMarkNoteRef);
        const int story = doc.StoryOfParagraph(hit.CaretPos.Par);
        if (story == kStoryFootnotes || story == kStoryEndnotes)
            hit.NoteNumber = doc.MarkAtPosition(at, nullptr, {}, kAnyFieldType, kMarkNoteNumber);
    }

    if (line.Column == -1 && MouseMode() == 0 && !doc.PrintPreview && !doc.IsParagraphInactive(hit.CaretPos.Par))
        ComputeClickAndType(doc, page, line, edges, hit, hit.LineX, y0);
}

// --- Messages -----------------------------------------------------------------------------

void TDocForm::MouseMessage(const TMouseMessage& message) {
    switch (message.Kind) {
    case TMouseMessage::Move: WMMouseMove(message); break;
    case TMouseMessage::LeftDown: WMLButtonDown(message); break;
    case TMouseMessage::LeftUp: WMLButtonUp(message); break;
    case TMouseMessage::LeftDouble: WMLButtonDblClk(message); break;
    case TMouseMessage::MiddleDown: WMMButtonDown(message); break;
    case TMouseMessage::MiddleUp: CancelMouseMode(); break;
    case TMouseMessage::RightDown: WMRButtonDown(message); break;
    case TMouseMessage::RightUp:
        if (Has(MouseSelecting | ColumnSelecting | TextDrag | ResizingPicture | Panning | HandScrolling))
            CancelMouseMode();
        break;
    case TMouseMessage::RightDouble:
        if (MouseMode() == 3)
            ZoomAtPoint(message.X, message.Y, false, message.Keys);
        break;
    default: break;
    }
}

bool TDocForm::OnHyperlink() const { return !m_hitLists.Hyperlinks.empty(); }

// A click into another page's header or footer while one is edited moves
// the editing there; false when nothing changed.
bool TDocForm::SwitchEditedHeaderFooter(const THitInfo& hit) {
    TDoc& doc = *Doc;
    if ((hit.Area != kHitHeader && hit.Area != kHitFooter) || !doc.IsEditingHeaderFooter())
        return false;
    TPage& page = *doc.Pages[size_t(hit.CaretPos.Page)];
    const TObjectHandle range = hit.Area == kHitHeader ? page.Header : page.Footer;
    // One header serves many pages: another page is another place to edit it.
    if (range == kNoObject || (range == doc.EditedHeaderFooter && hit.CaretPos.Page == doc.EditedPage))
        return false;
    doc.ToggleHeaderFooterMode(kNoObject, hit.CaretPos.Page, nullptr);
    doc.ToggleHeaderFooterMode(range, hit.CaretPos.Page, nullptr);
    // The page's header lines are laid out now, so that the click that
    // follows finds them.
    doc.LatestPostActions().FullRefresh = true;
    RefreshAfterDirectChange(doc);
    return true;
}

void TDocForm::PlaceCaretQuietly(const TTextPos& position) {
    TDoc& doc = *Doc;
    doc.PushFlags(kFlagKeepView);
    doc.SetFlag(kFlagKeepView, true);
    TTextPos pos = position;
    doc.ResolvePosition(pos, false);
    doc.PlaceCaret(pos, 0);
    doc.PopFlags();
}

void TDocForm::WMLButtonDown(const TMouseMessage& message) {
    if (!IsAlive())
        return;
    TDoc& doc = *Doc;
    doc.ResetFindStart();
    // Marker clicks in bullet selection leave the focus with the list tools.
    bool onMarker = false;
    if (InBulletSelection()) {
        THitInfo markerHit;
        HitTest(message.X, message.Y, markerHit);
        onMarker = markerHit.OnListMarker;
    }
    if (!onMarker)
        SetFocus();
    if (doc.Flag(kFlagClickAndTypeApplied)) {
        // A Click and Type formatting nobody typed into is taken back.
        doc.PushFlags(kFlagKeepView);
        doc.SetFlag(kFlagKeepView, true);
        CommandManager().ExecuteCommand(kCmdUndo);
        doc.PopFlags();
        doc.SetFlag(kFlagClickAndTypeApplied, false);
        if (!IsAlive())
            return;
    }
    const int32_t mode = MouseMode();
    if (mode == 1) {
        Set(HandScrolling, true);
        HandPoint = {message.X, message.Y};
        HandScrollOrigin = doc.ScrollPos;
        SetMouseCursor(18);
        PlayEvent(kEventViruDodoCapture);
        return;
    }
    if (mode == 3) {
        ZoomAtPoint(message.X, message.Y, true, message.Keys);
        return;
    }
    THitInfo hit;
    HitTest(message.X, message.Y, hit);
    if (mode == 6) {
        if (IsTextArea(hit.Area) && !doc.IsParagraphInactive(hit.CaretPos.Par))
            CommandManager().ExecuteCommand(kCmdMouseModeBase);
        return;
    }
    if (!IsTextArea(hit.Area) || doc.IsParagraphInactive(hit.CaretPos.Par)) {
        // A click into another page's header or footer switches the edited one.
        if (!m_clickRerun && SwitchEditedHeaderFooter(hit)) {
            m_clickRerun = true;
            WMLButtonDown(message);
            m_clickRerun = false;
        }
        return;
    }
    // Any other click leaves bullet selection.
    if (InBulletSelection() && !(hit.Area == kHitSelectionBar && hit.OnListMarker && mode == 0))
        EndBulletSelection();
    const uint32_t keys = ClickKeys(message.Keys);
    const bool ctrlClick = keys == (TMouseMessage::kLeft | TMouseMessage::kControl);
    const bool shiftClick = keys == (TMouseMessage::kLeft | TMouseMessage::kShift);
    const bool plain = keys == TMouseMessage::kLeft;
    const bool alt = (message.Keys & TMouseMessage::kAlt) || platform::AltKeyDown();
    const bool triple = LastDoubleClickTick != 0 &&
                        platform::TickCount() - LastDoubleClickTick <= uint64_t(platform::DoubleClickTime());
    auto setAnchor = [&](const TTextPos& pos) {
        doc.SelectionAnchor = pos;
        AnchorCopy = pos;
    };
    auto lineRange = [&](TLine& line, TTextPos& from, TTextPos& to) {
        from = {line.Par->Index, line.FirstChar, hit.CaretPos.Page, line.LineIndex};
        to = {line.Par->Index, line.FirstChar + line.CharCount, hit.CaretPos.Page, line.LineIndex};
    };
    auto selectParagraph = [&](int32_t flags) {
        const int32_t par = hit.CaretPos.Par;
        doc.SetSelection(par, 0, flags, doc.Par(par).CharCount(), par);
        setAnchor({par, 0, 0, 0});
        AnchorParagraph = par;
        PlaceCaretQuietly(doc.SelectionAnchor);
        SelectionUnit = kUnitParagraph;
        Set(MouseSelecting, true);
    };
    auto characterSelect = [&] {
        doc.PlaceCaret(hit.CaretPos, TDoc::kCaretClearSelection);
        SelectionUnit = kUnitCharacter;
        Set(MouseSelecting, true);
        setAnchor(doc.Caret);
        DownPos = hit.CaretPos;
    };
    const bool area4 = hit.Area == kHitSelectionBar;
    LastDoubleClickTick = triple ? LastDoubleClickTick : 0;
    // The view keeps still under a click that offers Click and Type.
    if (hit.ClickAndType) {
        doc.PushFlags(kFlagKeepView);
        doc.SetFlag(kFlagKeepView, true);
    }

    if (alt && plain && !doc.IsEditingHeaderFooter()) {
        doc.PlaceCaret(hit.CaretPos, TDoc::kCaretClearSelection);
        ColumnStart = ColumnEnd = hit.CaretPos;
        ColumnStartX = ColumnEndX = hit.LineX;
        Set(ColumnSelecting, true);
    } else {
        if (mode == 0)
            PlayEvent(kEventMouseClick);
        if (ctrlClick && !hit.OnSelection && !hit.OnListMarker && !OnHyperlink()) {
            if (area4 && hit.Line) {
                TTextPos from, to;
                lineRange(*hit.Line, from, to);
                if (doc.HasSelection()) {
                    doc.SetSelection(from.Par, from.Offset, TDoc::kSelAdd, to.Offset, to.Par);
                    AnchorPar = from.Par;
                    AnchorLine = from.Line;
                    setAnchor(from);
                    PlaceCaretQuietly(from);
                    SelectionUnit = kUnitLine;
                    Set(MouseSelecting, true);
                } else {
                    doc.SelectAll();
                    setAnchor(doc.Selection.Item(0).Start);
                    PlaceCaretQuietly(doc.SelectionAnchor);
                    ClickInMouseMode();
                    CancelMouseMode();
                }
            } else if (doc.HasSelection()) {
                doc.PlaceCaret(hit.CaretPos, 0);
                SelectionUnit = kUnitCharacter;
                setAnchor(doc.Caret);
                DownPos = hit.CaretPos;
                Set(MouseSelecting, true);
            } else if (hit.OnWebAddress) {
                doc.PlaceCaret(hit.CaretPos, 0);
                PlayEvent(kEventHyperlinkClick);
                std::string address;
                doc.SpanText(hit.WebAddress, address);
                TVarCommand_Param param;
                param.text = address;
                CommandManager().ExecuteCommandWithParam(kCmdOpenLink, param);
            } else {
                TFragment sentence{};
                doc.SentenceAt(hit.CaretPos, sentence);
                doc.SetSelection(sentence.Start.Par, sentence.Start.Offset, 0, sentence.End.Offset, sentence.End.Par);
                AnchorSentence = sentence;
                setAnchor(sentence.Start);
                PlaceCaretQuietly(sentence.Start);
                SelectionUnit = kUnitSentence;
                Set(MouseSelecting, true);
            }
        } else if (ctrlClick && hit.OnSelection && triple) {
            selectParagraph(TDoc::kSelAdd);
        } else if (shiftClick) {
            if (!doc.HasSelection())
                setAnchor(doc.Caret);
            AnchorCopy = doc.SelectionAnchor;
            ExtendSelectionTo(hit.CaretPos, message.Keys);
            ClickInMouseMode();
        } else if (!area4) {
            if (!doc.HasSelection() && OnHyperlink()) {
                Set(HyperlinkClickPending, true);
                HyperlinkPoint = {message.X, message.Y};
            }
            if (hit.OnSelection && triple) {
                selectParagraph(0);
            } else if (hit.OnSelection && hit.OnObject && hit.Handle) {
                StartPictureResize(hit, message.X, message.Y);
            } else if (hit.OnSelection && !Options().DragDrop && doc.Selection.Count() == 1) {
                doc.PlaceCaret(hit.CaretPos, TDoc::kCaretClearSelection);
            } else if (hit.OnSelection) {
                if (doc.Selection.ColumnBlock) {
                    Set(ClickPending, true);
                } else {
                    Set(TextDrag, true);
                    DownScreenX = message.X;
                    DownScreenY = message.Y;
                    Set(DragStatusShown, false);
                    if (message.Keys & TMouseMessage::kControl)
                        Set(DragCopy, true);
                    else
                        Set(ClickPending, true);
                }
                doc.PlaceCaret(hit.CaretPos, 0);
            } else if (hit.OnObject) {
                doc.SetSelection(hit.HitCharPos.Par, hit.HitCharPos.Offset, 0, hit.HitCharPos.Offset + 1,
                                 hit.HitCharPos.Par);
                setAnchor(hit.HitCharPos);
                PlaceCaretQuietly(hit.HitCharPos);
            } else {
                characterSelect();
            }
        } else {
            if (hit.OnListMarker && mode == 0) {
                if (!triple && ctrlClick && InBulletSelection()) {
                    SelectListMarkers(hit, 1, hit.CaretPos.Par);
                } else {
                    if (InBulletSelection()) {
                        MarkedListParagraphs.clear();
                        Invalidate(nullptr);
                    }
                    SelectListMarkers(hit, triple ? 3 : 1, kNoColumn);
                }
            } else if (hit.ClickAndType) {
                characterSelect();
            } else if (triple) {
                doc.SelectAll();
                setAnchor(doc.Selection.Item(0).Start);
                PlaceCaretQuietly(doc.SelectionAnchor);
                ClickInMouseMode();
            } else if (hit.Line) {
                TTextPos from, to;
                lineRange(*hit.Line, from, to);
                doc.SetSelection(from.Par, from.Offset, 0, to.Offset, to.Par);
                AnchorPar = from.Par;
                AnchorLine = from.Line;
                setAnchor(from);
                PlaceCaretQuietly(from);
                SelectionUnit = kUnitLine;
                Set(MouseSelecting, true);
            }
        }
    }
    if (hit.ClickAndType)
        doc.PopFlags();
    RememberedX = kNoColumn;
    PageKeyCaretRect = {};
}

// A Symbol field opens the symbols window on its character.
static bool SymbolFieldDoubleClick(TDoc& doc, const TTextPos& pos) {
    const TObjectHandle mark = doc.MarkAtPosition(pos, nullptr, {}, kFieldTypeSymbol, kMarkField);
    const TField* field = mark != kNoObject ? doc.LocatedField(mark) : nullptr;
    if (!field || field->Type != kFieldTypeSymbol)
        return false;
    int32_t code = 0;
    std::string font;
    ParseSymbolField(field->Instruction, code, font);
    ShowSymbolInInsertSymbolForm(font.empty() ? "Symbol" : font, code);
    return true;
}

void TDocForm::WMLButtonDblClk(const TMouseMessage& message) {
    if (!IsAlive())
        return;
    TDoc& doc = *Doc;
    const int32_t mode = MouseMode();
    if (mode == 1 || mode == 6)
        return;
    if (mode == 3) {
        ZoomAtPoint(message.X, message.Y, true, message.Keys);
        return;
    }
    THitInfo hit;
    HitTest(message.X, message.Y, hit);
    if (mode != 2 && mode != 4 && mode != 5)
        PlayEvent(kEventDoubleClick);
    if ((hit.Area == kHitHeader || hit.Area == kHitFooter) && !doc.IsEditingHeaderFooter()) {
        TPage& page = *doc.Pages[size_t(hit.CaretPos.Page)];
        doc.ToggleHeaderFooterMode(hit.Area == kHitHeader ? page.Header : page.Footer, hit.CaretPos.Page, nullptr);
        return;
    }
    if (IsTextArea(hit.Area) && doc.IsParagraphInactive(hit.CaretPos.Par)) {
        doc.ToggleHeaderFooterMode(kNoObject, hit.CaretPos.Page, &hit.CaretPos);
        return;
    }
    if (hit.ClickAndType) {
        doc.ClearSelection(0);
        ClickAndTypeRecord = hit;
        TClickAndTypeRecord record;
        record.TargetPar = hit.ClickAndTypePar;
        record.Count = hit.ClickAndTypeCount;
        record.Actions = hit.ClickAndTypeActions;
        ExecuteCommand(doc, TClickAndTypeArgs{&record});
        RememberedX = kNoColumn;
        PageKeyCaretRect = {};
        return;
    }
    const bool ctrl = (message.Keys & TMouseMessage::kControl) != 0;
    const int32_t addFlag = ctrl ? TDoc::kSelAdd : 0;
    if (hit.Area == kHitOutside) {
        if (doc.ViewMode == kViewPrintLayout && hit.OnNoteBand && hit.NoteBandLine && hit.NoteBandLine->Par) {
            // The band above the notes opens them at their first line.
            const TLine& band = *hit.NoteBandLine;
            TTextPos start{band.Par->Index, band.FirstChar, hit.CaretPos.Page, band.LineIndex};
            if (doc.IsEditingHeaderFooter()) {
                doc.ToggleHeaderFooterMode(kNoObject, hit.CaretPos.Page, &start);
            } else {
                doc.PlaceCaret(start, TDoc::kCaretClearSelection);
                CommandManager().ExecuteCommand(kCmdFootnote);
            }
        } else if (doc.ViewMode == kViewPrintLayout && hit.OnPageGap)
            CommandManager().ExecuteCommand(8110);
        else if (doc.ViewMode == kViewPrintLayout && !hit.OnNoteBand)
            CommandManager().ExecuteCommand(260);
    } else if (hit.Area == kHitSelectionBar && hit.OnListMarker && mode == 0) {
        if (InBulletSelection()) {
            MarkedListParagraphs.clear();
            Invalidate(nullptr);
        }
        SelectListMarkers(hit, 2, kNoColumn);
        LastDoubleClickTick = platform::TickCount();
    } else if (hit.Area == kHitSelectionBar) {
        const int32_t par = hit.CaretPos.Par;
        doc.SetSelection(par, 0, addFlag, doc.Par(par).CharCount(), par);
        doc.SelectionAnchor = AnchorCopy = {par, 0, 0, 0};
        AnchorParagraph = par;
        PlaceCaretQuietly(doc.SelectionAnchor);
        Set(MouseSelecting, true);
        SelectionUnit = kUnitParagraph;
        LastDoubleClickTick = platform::TickCount();
        MoveCountdown = 3;
    } else if (IsTextArea(hit.Area)) {
        if (hit.OnObject) {
            // Another object selected is no reason to keep the selection.
            const bool selected = doc.IsObjectSelected() && doc.Selection.Item(0).Start.Par == hit.HitCharPos.Par &&
                                  std::min(doc.Selection.Item(0).Start.Offset, doc.Selection.Item(0).End.Offset) ==
                                      hit.HitCharPos.Offset;
            if (!selected)
                doc.SetSelection(hit.HitCharPos.Par, hit.HitCharPos.Offset, 0, hit.HitCharPos.Offset + 1,
                                 hit.HitCharPos.Par);
            CommandManager().ExecuteCommand(15000);
            return;
        }
        if (!ctrl && hit.NoteRef != kNoObject) {
            // The reference leads to its note text.
            TFragment range{};
            if (doc.MarkRange(hit.NoteRef, range)) {
                TObjectHandle text = kNoObject;
                TField* ref = doc.LocatedField(hit.NoteRef);
                if (ref)
                    text = ref->Note;
                TFragment textRange{};
                if (text != kNoObject && doc.MarkRange(text, textRange)) {
                    doc.SetCaretAt(textRange.Start.Par, textRange.Start.Offset, TDoc::kCaretClearSelection,
                                   TDoc::kNoLineHint);
                    doc.ScrollCaretIntoView(1);
                    return;
                }
            }
        }
        if (!ctrl && hit.NoteNumber != kNoObject) {
            // The note's number leads back to its reference.
            const TObjectHandle text =
                doc.MarkAtPosition(hit.CaretPos, nullptr, {}, kAnyFieldType, kMarkNoteText);
            TField* note = text != kNoObject ? doc.LocatedField(text) : nullptr;
            TFragment refRange{};
            if (note && note->Reference != kNoObject && doc.MarkRange(note->Reference, refRange)) {
                doc.SetCaretAt(refRange.Start.Par, refRange.Start.Offset, TDoc::kCaretClearSelection,
                               TDoc::kNoLineHint);
                doc.ScrollCaretIntoView(1);
                return;
            }
        }
        if (!ctrl && SymbolFieldDoubleClick(doc, hit.CharPos))
            return;
        TTextSpan word{};
        doc.WordAt(hit.CaretPos, word);
        const int32_t c = hit.CharPos.Offset;
        if (c == kBlankOffset || (word.Length > 0 && word.Pos.Par == hit.CharPos.Par && c >= word.Pos.Offset &&
                                  c <= word.Pos.Offset + word.Length - 1)) {
            doc.SetSelection(word.Pos.Par, word.Pos.Offset, addFlag, word.Pos.Offset + word.Length, word.Pos.Par);
            doc.SelectionAnchor = AnchorCopy = word.Pos;
            AnchorEnd = {word.Pos.Par, word.Pos.Offset + word.Length, 0, 0};
        } else {
            doc.SetSelection(hit.CharPos.Par, c, addFlag, c + 1, hit.CharPos.Par);
            doc.SelectionAnchor = AnchorCopy = hit.CharPos;
            AnchorEnd = {hit.CharPos.Par, c + 1, 0, 0};
        }
        doc.SelectionAnchor.Line = hit.CaretPos.Line;
        PlaceCaretQuietly(doc.SelectionAnchor);
        Set(MouseSelecting, true);
        SelectionUnit = kUnitWord;
        LastDoubleClickTick = platform::TickCount();
        MoveCountdown = 3;
    }
    RememberedX = kNoColumn;
    PageKeyCaretRect = {};
}

void TDocForm::WMLButtonUp(const TMouseMessage& message) {
    if (!IsAlive())
        return;
    TDoc& doc = *Doc;
    const uint32_t state = State;
    THitInfo hit;
    HitTest(message.X, message.Y, hit);
    if (OnHyperlink() && (state & HyperlinkClickPending) &&
        (!Options().CtrlClkToFollowHLink || (message.Keys & TMouseMessage::kControl)) &&
        HyperlinkPoint.X == message.X && HyperlinkPoint.Y == message.Y) {
        CancelMouseMode();
        FollowHyperlink(doc, m_hitLists.Hyperlinks.front());
        if (!IsAlive())
            return;
    }
    if (Has(ClickPending)) {
        doc.ClearSelection(0);
        Set(ClickPending, false);
    }
    CancelMouseMode();
    if (!(state & TextDrag) && (state & ResizingPicture))
        CommitPictureResize();
    if ((state & TextDrag) && doc.HasSelection())
        Drop(state);
    if (state & (MouseSelecting | ColumnSelecting))
        ClickInMouseMode();
}

void TDocForm::WMMButtonDown(const TMouseMessage& message) {
    if (!IsAlive())
        return;
    CancelMouseMode();
    SetFocus();
    Set(Panning, true);
    PanOriginX = message.X;
    PanOriginY = message.Y;
    DrawPanMarker();
    // The main window's auto-scroll step pans; it ticks only meanwhile.
    // A frame's pace: a 1 ms timer really fires every millisecond here.
    constexpr int32_t kAutoScrollMs = 16;
    if (TMainForm* main = GetMainForm())
        main->StartTimer(kTimerAutoScroll, kAutoScrollMs);
}

namespace {

// The still wheel-scroll cursor, drawn as the mark of the panning origin.
constexpr const char* kPanMarkerImage = "WHLSCL11STAT";
constexpr int32_t kPanMarkerSize = 32;
constexpr int32_t kPanMarkerHotSpot = 15;

const platform::TImage& PanMarkerImage() {
    static const platform::TImage image = [] {
        const TResourceBlock png = LoadResourceData(kPanMarkerImage, "CURSOR");
        return platform::DecodePngImage(png.Data, png.Size);
    }();
    return image;
}

} // namespace

TRect TDocForm::PanMarkerRect() const {
    const int32_t left = PanOriginX - kPanMarkerHotSpot, top = PanOriginY - kPanMarkerHotSpot;
    return {left, top, left + kPanMarkerSize, top + kPanMarkerSize};
}

void TDocForm::DrawPanMarker() {
    if (PanMarkerShown)
        return;
    const platform::TImage& image = PanMarkerImage();
    const TRect square = PanMarkerRect();
    platform::TDeviceContext& surface = m_window.Surface();
    // Laid over what the view shows, as a cursor is: translucent pixels blend.
    for (int32_t y = 0; y < image.Height(); ++y)
        for (int32_t x = 0; x < image.Width(); ++x) {
            const uint32_t argb = image.Pixel(x, y);
            const uint32_t alpha = argb >> 24;
            if (alpha == 0)
                continue;
            const platform::TColorRef below = surface.GetPixel(square.Left + x, square.Top + y);
            if (below == platform::kInvalidColor)
                continue;
            auto mix = [alpha](uint32_t over, uint32_t under) {
                return uint8_t((over * alpha + under * (255 - alpha) + 127) / 255);
            };
            surface.SetPixel(square.Left + x, square.Top + y,
                             platform::Rgb(mix((argb >> 16) & 0xFF, below & 0xFF),
                                           mix((argb >> 8) & 0xFF, (below >> 8) & 0xFF),
                                           mix(argb & 0xFF, (below >> 16) & 0xFF)));
        }
    m_window.Update(square);
    PanMarkerShown = true;
}

void TDocForm::ErasePanMarker() {
    if (!PanMarkerShown)
        return;
    const TRect square = PanMarkerRect();
    m_window.Invalidate(&square);
    PanMarkerShown = false;
}

void TDocForm::CancelMouseMode() {
    if (Has(AutoScrollTimer))
        m_window.SetDragTimer(0);
    EraseDropCaret();
    if (Has(DragStatusShown))
        if (TMainForm* main = GetMainForm())
            main->SetStatusMode(kStatusPanels);
    if (FrameShown)
        InvertResizeFrame();
    ErasePanMarker();
    if (Has(ResizingPicture))
        if (TMainForm* main = GetMainForm())
            main->SetStatusMode(kStatusPanels);
    if (Has(Panning))
        if (TMainForm* main = GetMainForm())
            main->StopTimer(kTimerAutoScroll);
    Set(AutoScrollTimer | TextDrag | DragCopy | OleDragOver | MouseSelecting | ColumnSelecting | ResizingPicture |
            HandScrolling | Panning | HyperlinkClickPending,
        false);
    CancelRulerDrags();
}

void TDocForm::HideTransientMarks() {
    // Called before every paint and scroll. The drop caret lies on top of the
    // view rather than in it, and it also records that a drop position was
    // chosen, so it is not taken down here: the paint puts it back.
    for (TRuler* ruler : {m_ruler.get(), m_verRuler.get()})
        if (ruler && ruler->Dragging())
            ruler->HideDragFeedback();
    if (FrameShown)
        InvertResizeFrame();
    ErasePanMarker();
}

void TDocForm::DrawDropCaret() {
    if (!Doc)
        return;
    const TRect view = ViewRect();
    const TDoc& doc = *Doc;
    const int32_t x = doc.CaretPoint.X + view.Left - doc.ScrollPos.X;
    const int32_t y = doc.CaretPoint.Y + view.Top - doc.ScrollPos.Y;
    m_window.SetCaret({x, y, x + std::max(1, doc.CaretSize.X), y + std::max(1, doc.CaretSize.Y)}, 0, true);
    Set(CaretShown, true);
}

void TDocForm::EraseDropCaret() {
    if (!Has(DropCaretShown))
        return;
    Set(DropCaretShown, false);
    HideCaret();
}

// --- Moves --------------------------------------------------------------------------------

namespace {

// The program's cursor pictures, given to the platform on first use.
void LoadCursorImages() {
    static bool loaded = false;
    if (loaded)
        return;
    loaded = true;
    const TResourceBlock table = LoadResourceData("HOTSPOTS", "CURSOR");
    if (!table.Data)
        return;
    std::istringstream lines(std::string(reinterpret_cast<const char*>(table.Data), table.Size));
    int32_t id = 0, hotX = 0, hotY = 0;
    std::string name;
    while (lines >> id >> name >> hotX >> hotY) {
        const TResourceBlock png = LoadResourceData(name, "CURSOR");
        platform::SetProgramCursorImage(id, png.Data, png.Size, hotX, hotY);
    }
}

} // namespace

void TDocForm::SetMouseCursor(int32_t id) {
    LoadCursorImages();
    // Giving the same cursor again would only cost the move its time.
    if (id == m_mouseCursor && platform::ControlCursor(m_window.Host()) == id)
        return;
    m_mouseCursor = id;
    platform::SetCursorNow(m_window.Host(), id);
}

int32_t TDocForm::HoverCursor(const THitInfo& hit, uint32_t keys) const {
    const int32_t mode = MouseMode();
    TDoc& doc = *Doc;
    if (hit.ClickAndType && mode == 0)
        return hit.ClickAndTypeCursor;
    if (hit.Area == kHitSelectionBar) {
        switch (mode) {
        case 2: return 16;
        case 4: return 24;
        case 5: return 28;
        case 6: return 33;
        default: return hit.OnListMarker ? 46 : 11;
        }
    }
    const bool ctrl = (keys & TMouseMessage::kControl) != 0;
    if (OnHyperlink()) {
        if (Options().CtrlClkToFollowHLink ? ctrl : !(doc.HasSelection() && ctrl))
            return 20;
    }
    if (hit.NoteRef != kNoObject || hit.NoteNumber != kNoObject)
        return 47;
    if (hit.OnSelection) {
        if (mode == 6)
            return 33;
        if (hit.OnObject) {
            switch (hit.Handle) {
            case 1: case 8: return 4;
            case 2: case 7: return 3;
            case 3: case 6: return 2;
            case 4: case 5: return 5;
            default: return 1;
            }
        }
        return 1;
    }
    if (hit.OnObject)
        return 1;
    if (hit.OnWebAddress && (keys == 8 || keys == 9) && !doc.HasSelection())
        return 20;
    const int32_t italic = IsItalicAt(doc, hit.CaretPos) ? 1 : 0;
    switch (mode) {
    case 2: return 13 + italic;
    case 4: return 21 + italic;
    case 5: return 25 + italic;
    case 6: return 33;
    default: return 9 + italic;
    }
}

void TDocForm::WMMouseMove(const TMouseMessage& message) {
    if (!IsAlive() || Has(OleDragOut))
        return;
    TDoc& doc = *Doc;
    const int32_t mode = MouseMode();
    const int32_t x = message.X, y = message.Y;
    if (Has(Panning)) {
        const int32_t dx = x - PanOriginX, dy = y - PanOriginY;
        const int row = std::abs(dy) < 17 ? 1 : dy > 16 ? 2 : 0;
        const bool sideways = ViewWidth < doc.ScrollExtent.X && doc.ZoomKind == kZoomPercent;
        const int column = (std::abs(dx) < 17 || !sideways) ? 1 : dx > 16 ? 2 : 0;
        SetMouseCursor(34 + 3 * row + column);
        return;
    }
    if (mode == 1) {
        if (Has(HandScrolling)) {
            // The scroll position follows the grab, within the document.
            const TPoint target = doc.ClampScrollPos(
                {HandScrollOrigin.X - (x - HandPoint.X), HandScrollOrigin.Y - (y - HandPoint.Y)});
            if (target.X != doc.ScrollPos.X || target.Y != doc.ScrollPos.Y)
                doc.ScrollTo(target);
        }
        SetMouseCursor(Has(HandScrolling) ? 18 : 17);
        return;
    }
    if (mode == 3) {
        SetMouseCursor(19);
        return;
    }
    LastMoveX = x;
    LastMoveY = y;
    THitInfo hit;
    HitTest(x, y, hit);
    const bool inText = IsTextArea(hit.Area) && !doc.IsParagraphInactive(hit.CaretPos.Par);
    if (!inText && !Has(TextDrag | ResizingPicture)) {
        if (Has(MouseSelecting | ColumnSelecting)) {
            StartDragAutoScroll(x, y, message.Keys);
            return;
        }
        if ((hit.Area == kHitHeader || hit.Area == kHitFooter) && doc.IsEditingHeaderFooter())
            SetMouseCursor(9);
        else if (hit.OnPageGap)
            SetMouseCursor(Options().HideWhiteSpace ? 49 : 48);
        else
            SetMouseCursor(1);
        return;
    }
    if (Has(ClickPending) && (std::abs(x - DownScreenX) >= 2 || std::abs(y - DownScreenY) >= 2))
        Set(ClickPending, false);
    if (MoveCountdown > 0 && --MoveCountdown == 0)
        LastDoubleClickTick = 0;
    if (Has(MouseSelecting)) {
        StartDragAutoScroll(x, y, message.Keys);
        if (doc.StoryOfParagraph(hit.CaretPos.Par) == doc.StoryOfParagraph(doc.SelectionAnchor.Par))
            ExtendMouseSelection(hit, message.Keys);
        const int32_t italic = IsItalicAt(doc, hit.CaretPos) ? 1 : 0;
        SetMouseCursor((mode == 2 ? 13 : mode == 4 ? 21 : mode == 5 ? 25 : 9) + italic);
    } else if (Has(TextDrag)) {
        StartDragAutoScroll(x, y, message.Keys);
        TextDragMove(hit, message.Keys);
    } else if (Has(ResizingPicture)) {
        StartDragAutoScroll(x, y, message.Keys);
        if (TMainForm* main = GetMainForm(); main && main->StatusMode() != kStatusText)
            main->SetStatusMode(kStatusText);
        TrackPictureResize(x, y);
    } else if (Has(ColumnSelecting)) {
        StartDragAutoScroll(x, y, message.Keys);
        SelectColumnBlock(hit.CaretPos, hit.LineX);
        SetMouseCursor(mode == 2 ? 15 : mode == 4 ? 23 : mode == 5 ? 27 : 1);
    } else {
        SetMouseCursor(HoverCursor(hit, message.Keys & ~TMouseMessage::kAlt));
    }
}

void TDocForm::TextDragMove(const THitInfo& hit, uint32_t keys) {
    (void)keys;
    if (!Options().DragDrop)
        return;
    // A pointer that stayed within a pixel of the button-down does not drag.
    if (std::abs(LastMoveX - DownScreenX) < 2 && std::abs(LastMoveY - DownScreenY) < 2)
        return;
    // Past the window's edge the drag goes to the desktop, unless it is a
    // drag from outside passing over this window.
    const TRect client = ClientRect();
    if (!Has(OleDragOver) && !m_scrollMove && (LastMoveX < client.Left - 3 || LastMoveX >= client.Right + 3 ||
                              LastMoveY < client.Top - 3 || LastMoveY >= client.Bottom + 3)) {
        DragOut();
        return;
    }
    TDoc& doc = *Doc;
    ShowDragStatus();
    TTextPos p = IsTextArea(hit.Area) && !doc.IsParagraphInactive(hit.CaretPos.Par) ? hit.CaretPos : doc.Caret;
    if (!(p == doc.Caret) || p.Line != doc.Caret.Line || !Has(DropCaretShown)) {
        TTextSpan word{};
        if (Options().SelWholeWords) {
            doc.WordAt(p, word);
            if (word.Length >= 1 && doc.AreFragmentsOnWordBounds(doc.Selection) && !doc.IsObjectSelected()) {
                const int32_t end = word.Pos.Offset + word.Length;
                p.Offset = p.Offset - word.Pos.Offset >= end - p.Offset ? end : word.Pos.Offset;
            }
        }
        doc.PushFlags(kFlagKeepView);
        doc.SetFlag(kFlagKeepView, true);
        doc.ResolvePosition(p, false);
        doc.Caret = p;
        doc.CalcCaretPoint();
        doc.PopFlags();
        Set(DropCaretShown, true);
        DrawDropCaret();
    }
    SetMouseCursor(Has(DragCopy) ? 12 : 8);
}

void TDocForm::ShowDragStatus() {
    TMainForm* main = GetMainForm();
    if (main && main->StatusMode() != kStatusText)
        main->SetStatusMode(kStatusText);
    if (!Has(DragStatusShown)) {
        PlayEvent(kEventDragStart);
        Set(DragStatusShown, true);
    }
    if (main)
        main->SetStatusText(Has(DragCopy) ? "Copy to where?" : "Move to where?   Hold the Ctrl key down to copy");
}

namespace {

// A section, column or page break in a selected range, or a note reference
// that overlaps the selection: none of them may go into a note.
bool SelectionHasBreaksOrNoteRefs(TDoc& doc) {
    for (int32_t i = 0; i < doc.Selection.Count(); ++i) {
        const TFragment f = doc.Selection.Item(i);
        for (int32_t par = f.Start.Par; par <= f.End.Par && par < doc.ParCount(); ++par) {
            const TPar& p = doc.Par(par);
            const int32_t from = par == f.Start.Par ? f.Start.Offset : 0;
            const int32_t to = par == f.End.Par ? f.End.Offset : p.CharCount();
            for (int32_t k = std::max(0, from); k < std::min(to, p.CharCount()); ++k) {
                const uint8_t c = p.PlainText.Data()[k];
                if (c == kCodeSectionBreak || c == kCodeColumnBreak || c == kCodePageBreak)
                    return true;
            }
        }
    }
    std::vector<TObjectHandle> refs;
    CollectMarks(doc, doc.Selection, kMarkNoteRef, refs);
    return !refs.empty();
}

// The selection holds the paragraph mark that ends a note's text.
bool SelectionHasNoteEndMark(TDoc& doc) {
    std::vector<TObjectHandle> notes;
    CollectMarks(doc, doc.Selection, kMarkNoteText, notes);
    for (const TObjectHandle note : notes) {
        TFragment range{};
        if (!doc.MarkRange(note, range))
            continue;
        // The note's last paragraph mark: the character before its end.
        TTextPos mark = range.End;
        if (mark.Offset > 0)
            --mark.Offset;
        else if (mark.Par > 0)
            mark = {mark.Par - 1, doc.Par(mark.Par - 1).CharCount() - 1, 0, 0};
        if (doc.IsInSelection(mark))
            return true;
    }
    return false;
}

} // namespace

void TDocForm::Drop(uint32_t state) {
    TDoc& doc = *Doc;
    const TTextPos caret = doc.Caret;
    if (doc.Selection.Count() == 1) {
        const TFragment f = doc.Selection.Item(0);
        const bool copy = (state & DragCopy) != 0;
        const bool inside = copy ? (f.Start < caret && caret < f.End) : (f.Start <= caret && caret <= f.End);
        if (inside) {
            doc.ClearSelection(0);
            return;
        }
    }
    if (state & DropCaretShown) {
        const int caretStory = doc.StoryOfParagraph(caret.Par);
        if (SelectionHasNoteEndMark(doc)) {
            ShowInfo("Sorry, but this action is not possible when the selection includes the last paragraph mark "
                     "of a footnote/endnote.");
            return;
        }
        if ((caretStory == kStoryFootnotes || caretStory == kStoryEndnotes) && SelectionHasBreaksOrNoteRefs(doc)) {
            ShowInfo("Sorry, but this action is not possible in footnotes/endnotes.");
            return;
        }
        uint16_t flags = 130;
        if (Options().WiseCutPaste) {
            if (doc.Selection.Count() == 1 && doc.AreFragmentsOnWordBounds(doc.Selection))
                flags |= 0x20;
            else if (doc.Selection.Count() > 1)
                flags |= 0x40;
        }
        TCompoundFragment selection;
        selection.Assign(doc.Selection);
        const TTextPos start = selection.Item(0).Start;
        const TTextPos end = selection.Item(selection.Count() - 1).End;
        if (state & DragCopy)
            ExecuteCommand(doc, TDuplicateTextArgs{&selection, &start, &end, &caret, flags});
        else
            ExecuteCommand(doc, TDragMoveTextArgs{&selection, &start, &end, &caret, flags});
        if (state & DragStatusShown)
            PlayEvent(kEventDrop);
    }
}

// --- Extending the selection --------------------------------------------------------------

void TDocForm::ExtendMouseSelection(const THitInfo& hit, uint32_t keys) {
    TDoc& doc = *Doc;
    doc.PushFlags(kFlagKeepView);
    doc.SetFlag(kFlagKeepView, true);
    const TTextPos pos = hit.CaretPos;
    switch (SelectionUnit) {
    case kUnitCharacter:
        if (pos == DownPos && doc.SelectionAnchor < DownPos)
            ExtendSelectionTo(doc.SelectionAnchor, keys);
        else
            ExtendSelectionTo(pos, keys);
        break;
    case kUnitWord: ExtendSelectionTo(pos, keys); break;
    case kUnitSentence: {
        TFragment s{};
        doc.SentenceAt(pos, s);
        TTextPos from, to, anchor;
        bool caretAtStart;
        if (s.Start <= AnchorSentence.Start) {
            from = s.Start;
            to = AnchorSentence.End;
            anchor = to;
            caretAtStart = true;
        } else {
            from = AnchorSentence.Start;
            to = s.End;
            anchor = from;
            caretAtStart = false;
        }
        const TFragment now = doc.Selection.Item(0);
        if (!(doc.Selection.Count() == 1 && now.Start == from && now.End == to)) {
            doc.SetSelection(from.Par, from.Offset, 0, to.Offset, to.Par);
            doc.SelectionAnchor = anchor;
            PlaceCaretQuietly(caretAtStart ? from : to);
            doc.SelectionAnchor = anchor;
        }
        break;
    }
    case kUnitLine: {
        TLine* anchorLine = nullptr;
        if (AnchorPar >= 0 && AnchorPar < doc.ParCount() && AnchorLine < int32_t(doc.Par(AnchorPar).Lines.size()))
            anchorLine = doc.Par(AnchorPar).Lines[size_t(AnchorLine)].get();
        TLine* line = hit.Line;
        if (!anchorLine || !line)
            break;
        const int32_t flags = keys == 9 ? TDoc::kSelAdd : 0;
        const bool forwards = AnchorPar < pos.Par || (AnchorPar == pos.Par && AnchorLine < line->LineIndex);
        TLine& a = forwards ? *anchorLine : *line;
        TLine& b = forwards ? *line : *anchorLine;
        const TTextPos from{a.Par->Index, a.FirstChar, 0, a.LineIndex};
        const TTextPos to{b.Par->Index, b.FirstChar + b.CharCount, 0, b.LineIndex};
        doc.SetSelection(from.Par, from.Offset, flags, to.Offset, to.Par);
        doc.SelectionAnchor = forwards ? from : to;
        PlaceCaretQuietly(forwards ? to : from);
        doc.SelectionAnchor = forwards ? from : to;
        break;
    }
    case kUnitParagraph: {
        const int32_t a = AnchorParagraph, h = pos.Par;
        if (h > a) {
            doc.SetSelection(a, 0, 0, doc.Par(h).CharCount(), h);
            doc.SelectionAnchor = {a, 0, 0, 0};
            PlaceCaretQuietly({h, doc.Par(h).CharCount() - 1, 0, 0});
            doc.SelectionAnchor = {a, 0, 0, 0};
        } else {
            const TTextPos end{a, doc.Par(a).CharCount(), 0, 0};
            doc.SetSelection(h, 0, 0, end.Offset, a);
            doc.SelectionAnchor = end;
            PlaceCaretQuietly({h, 0, 0, 0});
            doc.SelectionAnchor = end;
        }
        break;
    }
    default: break;
    }
    RememberedX = kNoColumn;
    PageKeyCaretRect = {};
    doc.PopFlags();
}

void TDocForm::ExtendSelectionTo(const TTextPos& position, uint32_t keys) {
    TDoc& doc = *Doc;
    const int32_t add = (keys & TMouseMessage::kControl) ? TDoc::kSelAdd : 0;
    const bool wholeWords = SelectionUnit == kUnitWord || Options().SelWholeWords;
    const TTextPos a = SelectionUnit == kUnitWord ? AnchorCopy : doc.SelectionAnchor;
    TTextPos s = std::min(a, position), e = std::max(a, position);
    s.Line = e.Line = 0;
    if (SelectionUnit == kUnitWord) {
        // The double-clicked word stays selected whole.
        TTextSpan word{};
        if (!(AnchorEnd == a) && AnchorEnd.Par == a.Par)
            word = {a, AnchorEnd.Offset - a.Offset};
        else
            doc.WordAt(a, word);
        const TTextPos ws{word.Pos.Par, word.Pos.Offset, 0, 0}, we{word.Pos.Par, word.Pos.Offset + word.Length, 0, 0};
        if (word.Length > 0) {
            if (s > ws)
                s = ws;
            if (e < we)
                e = we;
        }
    }
    if (wholeWords && s < e) {
        if (e.Offset == 0 && e.Par > s.Par)
            e = {e.Par - 1, doc.Par(e.Par - 1).CharCount() - 1, 0, 0};
        if (s.Offset >= doc.Par(s.Par).CharCount() - 1 && s.Par + 1 < doc.ParCount() && s < e)
            s = {s.Par + 1, 0, 0, 0};
        TTextPos ns = s, ne = e;
        TTextSpan word{};
        doc.WordAt(s, word);
        if (word.Length > 0 && word.Pos.Par == s.Par && s.Offset > word.Pos.Offset &&
            s.Offset < word.Pos.Offset + word.Length)
            ns.Offset = word.Pos.Offset;
        if (e.Offset > 0 && !IsWordSeparator(CharAt(doc, e.Par, e.Offset - 1))) {
            doc.WordAt({e.Par, e.Offset - 1, 0, 0}, word);
            if (word.Length > 0 && word.Pos.Par == e.Par && e.Offset > word.Pos.Offset &&
                e.Offset < word.Pos.Offset + word.Length)
                ne.Offset = word.Pos.Offset + word.Length;
        }
        if (ns < ne) {
            s = ns;
            e = ne;
        }
    }
    if (doc.Selection.Count() <= 1 && !add) {
        const TFragment now = doc.Selection.Item(0);
        if (now.Start == s && now.End == e)
            return;
    }
    doc.SetSelection(s.Par, s.Offset, add, e.Offset, e.Par);
    if (doc.HasSelection()) {
        const TTextPos anchor = a < position ? s : e;
        PlaceCaretQuietly(a < position ? e : s);
        doc.SelectionAnchor = anchor;
    } else {
        PlaceCaretQuietly(a);
        doc.SelectionAnchor = a;
    }
}

void TDocForm::SelectColumnBlock(const TTextPos& corner, int32_t cornerX) {
    TDoc& doc = *Doc;
    if (corner == ColumnEnd && corner.Line == ColumnEnd.Line && cornerX == ColumnEndX)
        return;
    ColumnEnd = corner;
    ColumnEndX = cornerX;
    const bool startFirst =
        ColumnStart.Par < ColumnEnd.Par || (ColumnStart.Par == ColumnEnd.Par && ColumnStart.Line <= ColumnEnd.Line);
    const TTextPos upper = startFirst ? ColumnStart : ColumnEnd;
    const TTextPos lower = startFirst ? ColumnEnd : ColumnStart;
    const int32_t left = std::min(ColumnStartX, ColumnEndX), right = std::max(ColumnStartX, ColumnEndX);
    TCompoundFragment block;
    // It starts as one caret, which goes once the rows are in.
    const int32_t initial = block.Count();
    std::vector<int32_t> edges;
    auto nearest = [&](int32_t x) {
        int32_t best = 0;
        for (int32_t k = 1; k < int32_t(edges.size()); ++k)
            if (std::abs(edges[size_t(k)] - x) < std::abs(edges[size_t(best)] - x))
                best = k;
        return best;
    };
    for (int32_t par = upper.Par; par <= lower.Par && par < doc.ParCount(); ++par) {
        TPar& p = doc.Par(par);
        const int32_t firstLine = par == upper.Par ? std::max(0, upper.Line) : 0;
        const int32_t lastLine = par == lower.Par ? std::min<int32_t>(lower.Line, int32_t(p.Lines.size()) - 1)
                                                  : int32_t(p.Lines.size()) - 1;
        for (int32_t l = firstLine; l <= lastLine; ++l) {
            TLine& line = *p.Lines[size_t(l)];
            LineEdges(line, edges);
            int32_t from = nearest(left), to = nearest(right);
            const int32_t count = int32_t(edges.size()) - 1;
            if (l == int32_t(p.Lines.size()) - 1 && to >= count)
                to = std::max(0, count - 1); // never the paragraph mark
            if (to <= from)
                continue;
            TFragment f{{par, line.FirstChar + from, 0, l}, {par, line.FirstChar + to, 0, l}};
            block.Insert(block.Count(), f);
        }
    }
    for (int32_t k = 0; k < initial && block.Count() > 0; ++k)
        block.Delete(0);
    if (block.Count() == 0) {
        doc.PlaceCaret(corner, TDoc::kCaretClearSelection);
        return;
    }
    doc.Selection.Assign(block);
    doc.Selection.ColumnBlock = true;
    doc.UpdateSelectionFormats();
    Invalidate(nullptr);
}

void TDocForm::ClickInMouseMode() {
    switch (MouseMode()) {
    case 2: CommandManager().ExecuteCommand(kCmdFormatBrush); break;
    case 4:
    case 5:
        CommandManager().ExecuteCommand(MouseMode() == 4 ? kCmdApplyHighlight : kCmdApplyFontColor);
        if (IsAlive())
            Doc->PlaceCaret(Doc->Caret, TDoc::kCaretClearSelection);
        break;
    default: break;
    }
}

void TDocForm::ZoomAtPoint(int32_t x, int32_t y, bool enlarge, uint32_t keys) {
    if (x == kNoColumn) {
        x = ViewLeft + ViewWidth / 2;
        y = ViewTop + ViewHeight / 2;
    }
    THitInfo hit;
    HitTest(x, y, hit);
    const int32_t step = (keys & TMouseMessage::kControl) ? 10 : (keys & TMouseMessage::kShift) ? 100 : 25;
    TVarCommand_Param param;
    param.number = step;
    param.mode = enlarge ? 1 : 0;
    param.x = x - ViewLeft;
    param.y = y - ViewTop;
    param.page = hit.CaretPos.Page;
    CommandManager().ExecuteCommandWithParam(kCmdZoomAtPoint, param);
    PlayEvent(enlarge ? kEventZoomIn : kEventZoomOut);
}

// --- Auto-scroll --------------------------------------------------------------------------

void TDocForm::StartDragAutoScroll(int32_t x, int32_t y, uint32_t keys) {
    if (Has(AutoScrollTimer))
        m_window.SetDragTimer(0);
    Set(AutoScrollTimer, false);
    const TRect inner{ViewLeft + 10, ViewTop + 10, ViewRight - 10, ViewBottom - 10};
    if (x < inner.Left || x >= inner.Right || y < inner.Top || y >= inner.Bottom) {
        m_window.SetDragTimer(kDragTimerMs);
        Set(AutoScrollTimer, true);
    }
    LastMouseX = x;
    LastMouseY = y;
    LastMouseTick = platform::TickCount();
    DragKeys = TMouseMessage::kLeft | (keys & TMouseMessage::kControl);
}

void TDocForm::DragTimer() {
    if (!IsAlive() || !Has(AutoScrollTimer))
        return;
    if (m_draggedRuler) {
        RulerDragTimer();
        return;
    }
    TDoc& doc = *Doc;
    if (Has(TextDrag) && platform::TickCount() - LastMouseTick < kAutoScrollWaitMs)
        return;
    const int32_t savedX = LastMouseX, savedY = LastMouseY;
    const TRect inner{ViewLeft + 10, ViewTop + 10, ViewRight - 10, ViewBottom - 10};
    TPoint target = doc.ScrollPos;
    int32_t mx = LastMouseX, my = LastMouseY;
    if (mx <= inner.Left) {
        const int32_t f = AutoScrollStep(inner.Left - mx);
        target.X -= f;
        mx = Saturate16(int64_t(mx) - f);
    } else if (mx >= inner.Right) {
        const int32_t f = AutoScrollStep(mx - inner.Right);
        target.X += f;
        mx = Saturate16(int64_t(mx) + f);
    }
    if (my <= inner.Top) {
        const int32_t f = AutoScrollStep(inner.Top - my);
        target.Y -= f;
        my = Saturate16(int64_t(my) - f);
    } else if (my >= inner.Bottom) {
        const int32_t f = AutoScrollStep(my - inner.Bottom);
        target.Y += f;
        my = Saturate16(int64_t(my) + f);
    }
    target = doc.ClampScrollPos(target);
    if (target.X == doc.ScrollPos.X && target.Y == doc.ScrollPos.Y) {
        LastMouseX = savedX;
        LastMouseY = savedY;
        return;
    }
    HideTransientMarks();
    doc.ScrollTo(target);
    const uint64_t tick = LastMouseTick;
    TMouseMessage move;
    move.Kind = TMouseMessage::Move;
    move.X = mx;
    move.Y = my;
    move.Keys = DragKeys;
    // The pushed point is no pointer leaving the window.
    m_scrollMove = true;
    WMMouseMove(move);
    m_scrollMove = false;
    // The overlay sits in window pixels; the text under it moved.
    if (Has(DropCaretShown))
        DrawDropCaret();
    // The drag goes on as if the mouse had moved, from the pushed point.
    LastMouseX = mx;
    LastMouseY = my;
    LastMouseTick = tick;
}

// --- Bullet selection -----------------------------------------------------------------------

bool TDocForm::InBulletSelection() const { return Doc && Doc->Flag(kFlagListMarkerSelection); }

void TDocForm::EndBulletSelection() {
    TDoc& doc = *Doc;
    MarkedListParagraphs.clear();
    doc.SetFlag(kFlagListMarkerSelection, false);
    doc.PlaceCaret(doc.Caret, TDoc::kCaretClearSelection);
    Invalidate(nullptr);
    HideBulletModeForm();
}

void TDocForm::SelectListMarkers(const THitInfo& hit, int32_t mode, int32_t paragraph) {
    TDoc& doc = *Doc;
    std::vector<int32_t>& marked = MarkedListParagraphs;
    const bool bulletMode = InBulletSelection();
    const int32_t hitPar = hit.CaretPos.Par;
    auto hasList = [&](int32_t par) { return doc.Par(par).Format[kParList] != 0; };
    auto isMarked = [&](int32_t par) { return std::find(marked.begin(), marked.end(), par) != marked.end(); };
    if (paragraph == kNoColumn) {
        bool added = false;
        if (doc.HasSelection() && !bulletMode && mode == 1) {
            bool within = false;
            for (int32_t i = 0; i < doc.Selection.Count(); ++i) {
                const TFragment f = doc.Selection.Item(i);
                within = within || (f.Start.Par <= hitPar && hitPar <= f.End.Par);
            }
            // A click on a marker inside the selection marks every listed
            // paragraph of the selection.
            if (within)
                for (int32_t i = 0; i < doc.Selection.Count(); ++i) {
                    const TFragment f = doc.Selection.Item(i);
                    for (int32_t p = f.Start.Par; p <= f.End.Par && p < doc.ParCount(); ++p)
                        if (hasList(p) && !isMarked(p)) {
                            marked.push_back(p);
                            added = true;
                        }
                }
        }
        doc.PlaceCaret(hit.CaretPos, doc.HasSelection() && !bulletMode ? TDoc::kCaretClearSelection : 0);
        if (!added && hitPar >= 0 && hitPar < doc.ParCount() && hasList(hitPar)) {
            if (mode == 1) {
                if (!isMarked(hitPar))
                    marked.push_back(hitPar);
            } else {
                const TParFormat& own = doc.Par(hitPar).Format;
                const TAutoList* list = doc.Lists.Get(TAutoListHandle(own[kParList]));
                const bool simple = list && list->Kind() != 2;
                const int story = doc.StoryOfParagraph(hitPar);
                const int32_t from = doc.StoryFirstParagraph(story), to = doc.StoryLastParagraph(story);
                for (int32_t p = from; p <= to && p < doc.ParCount(); ++p) {
                    const TParFormat& f = doc.Par(p).Format;
                    if (f[kParList] != own[kParList] || isMarked(p))
                        continue;
                    if (mode == 2 && !simple && f[kParListLevel] != own[kParListLevel])
                        continue;
                    marked.push_back(p);
                }
            }
        }
        std::sort(marked.begin(), marked.end());
    } else {
        const auto at = std::find(marked.begin(), marked.end(), paragraph);
        if (at != marked.end())
            marked.erase(at);
        else {
            marked.push_back(paragraph);
            std::sort(marked.begin(), marked.end());
        }
        doc.PlaceCaret(hit.CaretPos, 0);
    }
    if (marked.empty()) {
        doc.SetFlag(kFlagListMarkerSelection, false);
        doc.PlaceCaret(doc.Caret, TDoc::kCaretClearSelection);
        Invalidate(nullptr);
        HideBulletModeForm();
        return;
    }
    doc.SetFlag(kFlagListMarkerSelection, true);
    // One range per marked paragraph, each the whole paragraph.
    TCompoundFragment selection;
    const int32_t initial = selection.Count();
    for (const int32_t p : marked)
        selection.Insert(selection.Count(), TFragment{{p, 0, 0, 0}, {p, doc.Par(p).CharCount(), 0, 0}});
    for (int32_t k = 0; k < initial && selection.Count() > 1; ++k)
        selection.Delete(0);
    doc.Selection.Assign(selection);
    doc.UpdateSelectionFormats();
    Invalidate(nullptr);
    // A plain click on one marker brings the window back beside it.
    ShowBulletModeForm(mode == 1 && paragraph == kNoColumn && marked.size() == 1);
}

// --- Picture resizing -----------------------------------------------------------------------

void TDocForm::StartPictureResize(const THitInfo& hit, int32_t x, int32_t y) {
    TDoc& doc = *Doc;
    if (!hit.Object || hit.Object->Width <= 0 || hit.Object->Height <= 0)
        return;
    HideCaret();
    ResizeObject = hit.Object;
    ResizePar = hit.HitCharPos.Par;
    ResizeLine = hit.HitCharPos.Line;
    ResizeOffset = hit.HitCharPos.Offset;
    ResizeHandle = hit.Handle;
    const TRect& r = hit.ObjectRect;
    FixedLeft = FrameLeft = r.Left;
    FixedTop = FrameTop = r.Top;
    FixedRight = FrameRight = r.Right;
    FixedBottom = FrameBottom = r.Bottom;
    FrameShown = false;
    MinWidth = std::max(1, doc.ScaledTwipsToZoomedX(ResizeObject->Width, 5));
    MinHeight = std::max(1, doc.ScaledTwipsToZoomedY(ResizeObject->Height, 5));
    MaxWidth = std::max(MinWidth, doc.ScaledTwipsToZoomedX(ResizeObject->Width, 1000));
    MaxHeight = std::max(MinHeight, doc.ScaledTwipsToZoomedY(ResizeObject->Height, 1000));
    const uint8_t h = ResizeHandle;
    const TPoint topLeft = DocToWindow({r.Left, r.Top}), bottomRight = DocToWindow({r.Right, r.Bottom});
    GrabOffsetX = (h == 1 || h == 4 || h == 6) ? topLeft.X - x : (h == 3 || h == 5 || h == 8) ? bottomRight.X - x : 0;
    GrabOffsetY = (h == 1 || h == 2 || h == 3) ? topLeft.Y - y : (h == 6 || h == 7 || h == 8) ? bottomRight.Y - y : 0;
    Set(ResizingPicture, true);
}

namespace {

// The percent of the object's unscaled extent that a frame extent is.
int32_t FramePercent(int32_t frame, int32_t unscaled) {
    if (unscaled <= 0)
        return 100;
    return int32_t(std::clamp<int64_t>((int64_t(frame) * 100 + unscaled / 2) / unscaled, 5, 1000));
}

} // namespace

void TDocForm::TrackPictureResize(int32_t x, int32_t y) {
    if (!ResizeObject)
        return;
    TDoc& doc = *Doc;
    if (FrameShown)
        InvertResizeFrame();
    const TPoint p = WindowToDoc({x + GrabOffsetX, y + GrabOffsetY});
    int32_t hs = ResizeObject->HorizontalScale, vs = ResizeObject->VerticalScale;
    ResizeObject->GetScale(hs, vs);
    const double ratio = double(int64_t(ResizeObject->Width) * hs) / double(std::max<int64_t>(1, int64_t(ResizeObject->Height) * vs));
    const uint8_t h = ResizeHandle;
    const bool left = h == 1 || h == 4 || h == 6, right = h == 3 || h == 5 || h == 8;
    const bool topEdge = h == 1 || h == 2 || h == 3, bottomEdge = h == 6 || h == 7 || h == 8;
    FrameLeft = FixedLeft;
    FrameTop = FixedTop;
    FrameRight = FixedRight;
    FrameBottom = FixedBottom;
    if (left)
        FrameLeft = FixedRight - std::clamp(FixedRight - p.X, MinWidth, MaxWidth);
    if (right)
        FrameRight = FixedLeft + std::clamp(p.X - FixedLeft, MinWidth, MaxWidth);
    if (topEdge)
        FrameTop = FixedBottom - std::clamp(FixedBottom - p.Y, MinHeight, MaxHeight);
    if (bottomEdge)
        FrameBottom = FixedTop + std::clamp(p.Y - FixedTop, MinHeight, MaxHeight);
    // A corner keeps the picture's proportions as they stand.
    if ((left || right) && (topEdge || bottomEdge)) {
        const int32_t w = FrameRight - FrameLeft, hgt = FrameBottom - FrameTop;
        if (double(w) / double(hgt) < ratio) {
            const int32_t nw = int32_t(std::lround(ratio * hgt));
            if (left)
                FrameLeft = FrameRight - nw;
            else
                FrameRight = FrameLeft + nw;
        } else if (double(w) / double(hgt) > ratio) {
            const int32_t nh = int32_t(std::lround(w / ratio));
            if (topEdge)
                FrameTop = FrameBottom - nh;
            else
                FrameBottom = FrameTop + nh;
        }
    }
    InvertResizeFrame();
    const int32_t wp = FramePercent(FrameRight - FrameLeft, doc.ScaledTwipsToZoomedX(ResizeObject->Width, 100));
    const int32_t hp = FramePercent(FrameBottom - FrameTop, doc.ScaledTwipsToZoomedY(ResizeObject->Height, 100));
    if (TMainForm* main = GetMainForm())
        main->SetStatusText("Picture size: " + std::to_string(wp) + "% on width, " + std::to_string(hp) +
                            "% on height");
}

void TDocForm::CommitPictureResize() {
    TDocObject* object = ResizeObject;
    ResizeObject = nullptr;
    if (!object || !IsAlive())
        return;
    TDoc& doc = *Doc;
    const int32_t wp = FramePercent(FrameRight - FrameLeft, doc.ScaledTwipsToZoomedX(object->Width, 100));
    const int32_t hp = FramePercent(FrameBottom - FrameTop, doc.ScaledTwipsToZoomedY(object->Height, 100));
    int32_t hs = object->HorizontalScale, vs = object->VerticalScale;
    object->GetScale(hs, vs);
    if (wp == hs && hp == vs)
        return;
    TObjectDisplayFormat format = DisplayFormatOf(*object);
    format.HorizontalScale = wp;
    format.VerticalScale = hp;
    const std::vector<TObjectDisplayFormat> formats{format};
    ExecuteCommand(doc, TFormatPicturesArgs{&formats, nullptr});
    // The resized picture stays the selection, to be resized again.
    if (IsAlive() && !doc.IsObjectSelected() && ResizePar < doc.ParCount() &&
        ObjectAtChar(doc, ResizePar, ResizeOffset) == object) {
        doc.SetSelection(ResizePar, ResizeOffset, 0, ResizeOffset + 1, ResizePar);
        doc.SelectionAnchor = AnchorCopy = {ResizePar, ResizeOffset, 0, 0};
        PlaceCaretQuietly(doc.SelectionAnchor);
        doc.UpdateSelectionFormats();
        Invalidate(nullptr);
    }
}

void TDocForm::InvertResizeFrame() {
    const TPoint a = DocToWindow({FrameLeft, FrameTop}), b = DocToWindow({FrameRight, FrameBottom});
    const TRect frame{a.X, a.Y, b.X, b.Y};
    m_window.Surface().DrawFocusRect(frame);
    m_window.Update({frame.Left - 1, frame.Top - 1, frame.Right + 1, frame.Bottom + 1});
    FrameShown = !FrameShown;
}

void FillHitList(TDoc& doc, bool inSelection, std::vector<TObjectHandle>& list, TObjectHandle found, int32_t kind,
                 int32_t fieldType) {
    if (inSelection) {
        CollectMarks(doc, doc.Selection, kind, list, fieldType);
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
    return mode ? mode() : 0;
}
