/*
 * Collects the headings of a document's main text into a list, shows part of it as rows, and runs
 * the map's commands on the selected headings. RefreshFrom keeps one list per document, rebuilds
 * it when the headings changed, and passes the caret's heading to Refresh, which works out
 * Current, the rows and the selection. Row numbers index m_rows, whose entries index Items, so
 * Refresh has to follow a change of Collapsed. The editing commands take their headings from
 * AffectedItems and change the document; the next RefreshFrom brings the list up to date.
 */
#include "shell/DocMap.h"

#include "commands/CommandManager.h"
#include "commands/CommandShellServices.h"
#include "commands/TextClipboard.h"
#include "document/Document.h"
#include "document/ParStream.h"
#include "document/Paragraph.h"
#include "document/PostActions.h"
#include "document/Styles.h"
#include "editing/EditOperations.h"
#include "editing/OperationEntry.h"
#include "editing/Operations.h"
#include "editing/Primitives.h"
#include "editing/TableOfContents.h"
#include "editing/TextSteps.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/sound/Sounds.h"
#include "foundation/text/Formats.h"
#include "foundation/text/TextUtils.h"

#include <algorithm>

namespace {

constexpr uint8_t kUndoDragDrop = 21;
constexpr uint8_t kUndoFormatParagraph = 5;
constexpr int32_t kLeaveHeaderFooter = 7200;
constexpr size_t kLongestHeading = 127;

TDocMap* g_map = nullptr;

int32_t ShownLevels() { return Options().DocMap_Lvls; }

int32_t MainParCount(const TDoc& doc) { return std::min(doc.StoryCounts[kStoryMain], doc.ParCount()); }

int32_t OutlineLevel(const TPar& par) {
    const int32_t level = par.Format[kParOutlineLevel];
    return level >= 0 && level < kBodyTextLevel ? level : kBodyTextLevel;
}

// The built-in heading number 0 to 8 of the paragraph's style; -1 for none.
int32_t HeadingStyleLevel(TDoc& doc, const TPar& par) {
    const int32_t style = par.Format[kParStyle];
    if (!doc.Styles || !doc.Styles->ValidIndex(style) || !(*doc.Styles)[style].IsHeading())
        return -1;
    return (*doc.Styles)[style].BuiltInId - kStyleHeading1;
}

// A paragraph that starts the next block: a heading the map shows.
bool StartsBlock(TDoc& doc, int32_t p) {
    const TPar& par = doc.Par(p);
    // Either sign is enough. A heading style whose paragraph has body text as its outline level
    // still ends the block above, though BuildHeadingList, which goes by the outline level, does
    // not list it.
    const int32_t styleLevel = HeadingStyleLevel(doc, par);
    return (styleLevel >= 0 && styleLevel <= ShownLevels()) || OutlineLevel(par) <= ShownLevels();
}

// The paragraph after the last of the heading's block.
int32_t BlockEnd(TDoc& doc, int32_t heading, bool withBody) {
    const int32_t end = MainParCount(doc);
    // Without the body the block is the heading alone. With it, headings deeper than the shown
    // levels count as body: if levels 0 to 2 are shown, a heading at 10 followed by a level 3
    // heading at 14 and a level 1 heading at 15 has its block end at 15.
    int32_t p = heading + 1;
    if (withBody)
        while (p < end && !StartsBlock(doc, p))
            ++p;
    return p;
}

bool EndsWithSectionBreak(const TPar& par) {
    const TMemory& text = par.PlainText();
    return text.Size() > 0 && text.Data()[text.Size() - 1] == kCodeSectionBreak;
}

std::u16string Trimmed(std::u16string text) {
    while (!text.empty() && text.back() == u' ')
        text.pop_back();
    size_t start = 0;
    while (start < text.size() && text[start] == u' ')
        ++start;
    return text.substr(start);
}

// Runs the body as one operation that keeps the caret and selection as
// they are, refreshing the document once.
template <class Body>
void AsOneOperation(TDoc& doc, uint8_t name, Body body) {
    auto op = std::make_unique<TOperation>(doc, name);
    doc.BeginSensitiveOperation();
    BeginOperation(doc, op.get());
    try {
        body();
    } catch (...) {
        // A body that throws half way has its steps taken back, after the operation is closed and
        // before the caller sees the exception.
        EndOperation(doc);
        op->Undo();
        doc.EndSensitiveOperation();
        throw;
    }
    EndOperation(doc);
    if (!op->IsEmpty()) {
        // Caret and selection are read after the body has run, so a body that sets them, as the
        // one in MoveHeadings does, decides where they end up.
        TPostActions& after = doc.LatestPostActions();
        after.Caret = doc.Caret;
        after.Selection.Assign(doc.Selection);
        // The refresh places the caret from the pending request.
        doc.MergePostActions();
        op->Finish();
        if (!doc.IsHeadless())
            doc.RefreshAfterChange();
        CommitOperation(doc, std::move(op));
    }
    doc.EndSensitiveOperation();
}

} // namespace

TDocMapItems BuildHeadingList(TDoc& doc) {
    TDocMapItems list;
    const int32_t end = MainParCount(doc);
    for (int32_t p = 0; p < end; ++p) {
        const TPar& par = doc.Par(p);
        const int32_t level = OutlineLevel(par);
        if (level == kBodyTextLevel)
            continue;
        TDocMapItem item;
        doc.ParagraphDisplayText(p, item.Text);
        if (item.Text.size() > kLongestHeading)
            item.Text = Trimmed(item.Text.substr(0, kLongestHeading + 1));
        if (item.Text.empty())
            item.Text = kTextlessHeading;
        item.ParIndex = p;
        // Kept to recognise the heading by its address when the list is rebuilt; the index cannot
        // serve for that, as it shifts when paragraphs are added above.
        item.Par = &par;
        doc.RangeText(TTextSpan{TTextPos{p, 0, 0, 0}, std::max(0, par.CharCount() - 1)}, TDoc::TLineMode::Normal, item.TextKey);
        item.Level = level;
        list.Items.push_back(std::move(item));
    }
    return list;
}

bool HeadingListsDiffer(const TDocMapItems& a, const TDocMapItems& b) {
    if (a.Count() != b.Count())
        return true;
    for (size_t i = 0; i < a.Items.size(); ++i) {
        const TDocMapItem& x = a.Items[i];
        const TDocMapItem& y = b.Items[i];
        // An equal text in a new paragraph object counts as a difference, because the list would
        // otherwise go on holding the old pointer.
        if (x.Par != y.Par || x.ParIndex != y.ParIndex || x.Text != y.Text || x.Level != y.Level)
            return true;
    }
    return false;
}

void CarryOverHeadingState(const TDocMapItems& previous, TDocMapItems& list) {
    for (TDocMapItem& item : list.Items) {
        const int32_t old = IndexOfParagraphObject(previous, item.Par);
        if (old < 0)
            continue;
        const TDocMapItem& before = previous.Items[size_t(old)];
        // The new text has to be the beginning of the old one: a heading cut from "Results of
        // tests" to "Results" keeps its marks, while one that grew from "Results" to "Results of
        // tests" starts expanded and unselected.
        if (before.TextKey.compare(0, item.TextKey.size(), item.TextKey) == 0) {
            item.Collapsed = before.Collapsed;
            item.Selected = before.Selected;
        }
    }
    list.HScroll = previous.HScroll;
    list.TopRow = previous.TopRow;
}

int32_t FindHeadingForParagraph(const TDocMapItems& items, int32_t paragraph) {
    // Relies on ascending paragraph order. With headings at paragraphs 3, 10 and 20, paragraph 12
    // gives index 1, as the item at 20 ends the search. Paragraph 1 lies before the first heading
    // and gives index 0, provided that item's level is shown; if it is not, the result is -1.
    int32_t found = -1;
    for (int32_t i = 0; i < items.Count(); ++i) {
        const TDocMapItem& item = items.Items[size_t(i)];
        if (item.Level > ShownLevels())
            continue;
        if (item.ParIndex <= paragraph || found < 0)
            found = item.ParIndex <= paragraph || i == 0 ? i : found;
        if (item.ParIndex > paragraph && found >= 0)
            break;
    }
    return found;
}

int32_t IndexOfParagraphObject(const TDocMapItems& items, const TPar* par) {
    for (int32_t i = items.Count() - 1; i >= 0; --i)
        if (items.Items[size_t(i)].Par == par)
            return i;
    return -1;
}

int32_t SelectedCount(const TDocMapItems& items) {
    return int32_t(std::count_if(items.Items.begin(), items.Items.end(), [](const TDocMapItem& i) { return i.Selected; }));
}

void ClearSelection(TDocMapItems& items) {
    for (TDocMapItem& item : items.Items)
        item.Selected = false;
}

TDocMap::TDocMap() = default;

TDocMapItems& TDocMap::ListOf(TDoc& doc) {
    // The lists sit behind pointers, so the reference stays good while other documents come and
    // go, until ForgetDocument erases this one. m_items depends on that.
    std::unique_ptr<TDocMapItems>& slot = m_lists[&doc];
    if (!slot) {
        slot = std::make_unique<TDocMapItems>(BuildHeadingList(doc));
        doc.SetFlag(kFlagHeadingsStale, false);
    }
    return *slot;
}

void TDocMap::ForgetDocument(const TDoc& doc) {
    // The erase below destroys the list m_items may point to, so the map goes back to its empty
    // list first.
    if (m_doc == &doc) {
        m_doc = nullptr;
        m_items = &m_empty;
    }
    m_lists.erase(&doc);
}

void TDocMap::RefreshFrom(TDoc& doc) {
    ShownOnce = true;
    CaretDriven = true;
    // Has to be asked before ListOf, which adds the entry.
    const bool known = m_lists.count(&doc) != 0;
    TDocMapItems& list = ListOf(doc);
    bool replaced = !known;
    // Format changes leave the headings flag alone: any new operation counts too.
    const uint32_t serial = LastOperationSerial(doc) ^ (NextRedoSerial(doc) << 16);
    if (known && (doc.Flag(kFlagHeadingsStale) || list.Serial != serial)) {
        TDocMapItems fresh = BuildHeadingList(doc);
        if (HeadingListsDiffer(fresh, list)) {
            CarryOverHeadingState(list, fresh);
            // The marks were copied before the old list is overwritten here. The assignment fills
            // the same object, so a pointer to it in m_items remains valid.
            list = std::move(fresh);
            replaced = true;
        }
        doc.SetFlag(kFlagHeadingsStale, false);
    }
    // Set after the replacement, which brings the fresh list's Serial of 0 with it.
    list.Serial = serial;
    // The caret's heading: in a note or a header the main text's paragraph
    // the caret belongs to is not known here; the first one stands in.
    const int32_t caretPar = doc.StoryOfParagraph(doc.Caret.Par) == kStoryMain ? doc.Caret.Par : 0;
    const int32_t heading = FindHeadingForParagraph(list, caretPar);
    m_doc = &doc;
    if (replaced || m_items != &list) {
        m_items = &list;
        Refresh(heading);
    } else if (heading != list.Current) {
        Refresh(heading);
    }
    CaretDriven = false;
}

void TDocMap::Refresh(int32_t c) {
    ++m_refreshes;
    TDocMapItems& items = *m_items;
    int32_t a = std::min(c, items.Count() - 1);
    if (a >= 0 && items.Items[size_t(a)].Level > 0) {
        // The outermost collapsed ancestor stands for the heading.
        int32_t tracked = items.Items[size_t(a)].Level - 1;
        // tracked is the deepest level an ancestor can still have, so siblings and their children
        // are passed over. For levels 0, 1 and 2 with the first two collapsed, a start at index 2
        // goes to 1 and ends at 0.
        for (int32_t i = a - 1; i >= 0 && tracked >= 0; --i) {
            const TDocMapItem& item = items.Items[size_t(i)];
            if (item.Level > tracked)
                continue;
            if (item.Collapsed)
                a = i;
            tracked = item.Level - 1;
        }
    }
    items.Current = a;
    m_rows.clear();
    // Levels too deep to be shown are passed over before their Collapsed mark counts. A collapsed
    // item takes its descendants out: levels 0 (collapsed), 1, 2 and 0 give the rows 0 and 3.
    for (int32_t i = 0; i < items.Count(); ++i) {
        const TDocMapItem& item = items.Items[size_t(i)];
        if (item.Level > ShownLevels())
            continue;
        m_rows.push_back(i);
        if (item.Collapsed)
            while (i + 1 < items.Count() && items.Items[size_t(i + 1)].Level > item.Level)
                ++i;
    }
    if (items.Current >= 0) {
        // Without a selection the current heading is marked, so the commands have something to
        // work on. A single mark follows the caret while RefreshFrom is running; two or more stay
        // as they are.
        const int32_t selected = SelectedCount(items);
        if (selected == 0)
            items.Items[size_t(items.Current)].Selected = true;
        else if (selected == 1 && CaretDriven) {
            ClearSelection(items);
            items.Items[size_t(items.Current)].Selected = true;
        }
    }
}

void TDocMap::ToggleCollapsed(int32_t row) {
    if (row < 0 || row >= int32_t(m_rows.size()))
        return;
    TDocMapItems& items = *m_items;
    const int32_t index = m_rows[size_t(row)];
    TDocMapItem& item = items.Items[size_t(index)];
    item.Collapsed = !item.Collapsed;
    Refresh(items.Current);
    if (item.Collapsed && SelectedCount(items) == 1) {
        const auto selected = std::find_if(items.Items.begin(), items.Items.end(), [](auto& i) { return i.Selected; });
        const int32_t selectedIndex = int32_t(selected - items.Items.begin());
        // The one selected heading has lost its row. Its mark is dropped, and the second Refresh,
        // finding none, marks the current heading instead.
        if (std::find(m_rows.begin(), m_rows.end(), selectedIndex) == m_rows.end()) {
            ClearSelection(items);
            Refresh(items.Current);
        }
    }
    CommandShellServices().InvalidateUI();
}

void TDocMap::ClickRow(int32_t row, bool ctrl, bool shift, bool doubleClick) {
    if (row < 0 || row >= int32_t(m_rows.size()) || !m_doc)
        return;
    if (doubleClick) {
        ToggleCollapsed(row);
        return;
    }
    TDocMapItems& items = *m_items;
    const int32_t index = m_rows[size_t(row)];
    if (ctrl) {
        items.Items[size_t(index)].Selected = !items.Items[size_t(index)].Selected;
    } else if (shift) {
        // The range is added to the selection: with Current in row 2, a click on row 5 marks rows
        // 2 to 5. If Current has no row, the clicked row alone is marked.
        const auto current = std::find(m_rows.begin(), m_rows.end(), items.Current);
        const int32_t from = current == m_rows.end() ? row : int32_t(current - m_rows.begin());
        for (int32_t r = std::min(from, row); r <= std::max(from, row); ++r)
            items.Items[size_t(m_rows[size_t(r)])].Selected = true;
    } else {
        ClearSelection(items);
    }
    // Makes the clicked heading current, so the next Shift click starts from it. After a plain
    // click, or a Ctrl click that took off the last mark, Refresh finds nothing selected and marks
    // this heading.
    Refresh(index);
    TDoc& doc = *m_doc;
    if (doc.IsEditingHeaderFooter())
        CommandManager().ExecuteCommand(kLeaveHeaderFooter);
    doc.SetCaretAt(items.Items[size_t(index)].ParIndex, 0, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
    doc.ScrollCaretIntoView(2);
}

void TDocMap::HeadingFragments(bool withBody, TCompoundFragment& fragments) const {
    const std::vector<int32_t> affected = AffectedItems();
    if (!m_doc || affected.empty())
        return;
    fragments.SetCount(int32_t(affected.size()));
    int32_t n = 0;
    int32_t covered = -1;
    for (int32_t index : affected) {
        const int32_t p = m_items->Items[size_t(index)].ParIndex;
        // A collapsed heading's descendants lie inside its block already.
        if (p < covered)
            continue;
        // Whole paragraphs, marks included; the story's last one keeps its mark.
        const int32_t end = BlockEnd(*m_doc, p, withBody);
        covered = end;
        // With 20 paragraphs in the main text and a block of 15 to 19, end is 20 and no longer in
        // the story, so the fragment stops before the mark of paragraph 19.
        const TTextPos stop = end < MainParCount(*m_doc) ? TTextPos{end, 0, 0, 0}
                                                         : TTextPos{end - 1, m_doc->Par(end - 1).CharCount() - 1, 0, 0};
        fragments.SetItem(n++, TFragment{{p, 0, 0, 0}, stop});
    }
    fragments.SetCount(n);
}

std::vector<int32_t> TDocMap::AffectedItems() const {
    const TDocMapItems& items = *m_items;
    std::vector<int32_t> affected;
    for (int32_t i = 0; i < items.Count(); ++i) {
        const TDocMapItem& item = items.Items[size_t(i)];
        if (!item.Selected)
            continue;
        affected.push_back(i);
        // Moving i along inside the loop keeps the result ascending and free of duplicates, even
        // when a descendant is selected itself.
        if (item.Collapsed)
            while (i + 1 < items.Count() && items.Items[size_t(i + 1)].Level > item.Level)
                affected.push_back(++i);
    }
    return affected;
}

void TDocMap::DeleteHeadings(bool withBody) {
    if (!m_doc)
        return;
    TCompoundFragment fragments;
    HeadingFragments(withBody, fragments);
    if (!fragments.IsCaretOnly())
        ExecuteCommand(*m_doc, TDeleteTextArgs{&fragments, nullptr, 0});
}

void TDocMap::SelectHeadings(bool withBody) {
    if (!m_doc)
        return;
    TCompoundFragment fragments;
    HeadingFragments(withBody, fragments);
    if (fragments.IsCaretOnly())
        return;
    // The caret goes first, because setting it clears the selection that the next line assigns.
    m_doc->SetCaretAt(fragments.First().Start.Par, 0, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
    m_doc->Selection.Assign(fragments);
    CommandShellServices().InvalidateUI();
}

void TDocMap::ConvertToBodyText() {
    if (!m_doc)
        return;
    const std::vector<int32_t> affected = AffectedItems();
    AsOneOperation(*m_doc, kUndoFormatParagraph, [&] {
        for (auto it = affected.rbegin(); it != affected.rend(); ++it) {
            const int32_t p = m_items->Items[size_t(*it)].ParIndex;
            SetHeadingLevel(*m_doc, p, p, kBodyTextLevel);
        }
    });
}

bool TDocMap::CanShiftLevels(int32_t delta) {
    const std::vector<int32_t> affected = AffectedItems();
    bool ok = !affected.empty();
    for (int32_t index : affected) {
        TDocMapItem& item = m_items->Items[size_t(index)];
        // NewLevel is written for each affected heading even once the answer is no, and
        // ApplyLevels reads it from there. Levels 0 and 2 moved by -1 get -1 and 1, and the result
        // is false.
        item.NewLevel = item.Level + delta;
        ok = ok && item.NewLevel >= 0 && item.NewLevel <= ShownLevels();
    }
    return ok;
}

void TDocMap::ApplyLevels() {
    if (!m_doc)
        return;
    const std::vector<int32_t> affected = AffectedItems();
    AsOneOperation(*m_doc, kUndoFormatParagraph, [&] {
        for (int32_t index : affected) {
            const TDocMapItem& item = m_items->Items[size_t(index)];
            SetHeadingLevel(*m_doc, item.ParIndex, item.ParIndex, item.NewLevel);
        }
    });
}

void TDocMap::ShiftLevelsByDrag(int32_t steps) {
    if (!m_doc || steps == 0 || ShownLevels() == 0)
        return;
    const std::vector<int32_t> affected = AffectedItems();
    for (int32_t index : affected) {
        TDocMapItem& item = m_items->Items[size_t(index)];
        // A heading that reaches the end of the scale stops there while the others go on: levels 0
        // and 7 dragged by 2 become 2 and 8.
        item.NewLevel = std::clamp(item.Level + steps, 0, 8);
    }
    AsOneOperation(*m_doc, kUndoDragDrop, [&] {
        for (int32_t index : affected) {
            const TDocMapItem& item = m_items->Items[size_t(index)];
            if (item.NewLevel != item.Level)
                SetHeadingLevel(*m_doc, item.ParIndex, item.ParIndex, item.NewLevel);
        }
    });
}

void TDocMap::MoveHeadings(int32_t targetRow) {
    if (!m_doc)
        return;
    TDoc& doc = *m_doc;
    const std::vector<int32_t> affected = AffectedItems();
    if (affected.empty())
        return;
    struct TBlock {
        int32_t First, Count;
    };
    std::vector<TBlock> blocks;
    for (int32_t index : affected) {
        const int32_t p = m_items->Items[size_t(index)].ParIndex;
        // A block already taken in with its parent's body is not moved twice.
        if (!blocks.empty() && p < blocks.back().First + blocks.back().Count)
            continue;
        blocks.push_back({p, BlockEnd(doc, p, true) - p});
    }
    const int32_t mainEnd = MainParCount(doc);
    int32_t target = targetRow >= int32_t(m_rows.size()) ? mainEnd
                                                           : m_items->Items[size_t(m_rows[size_t(targetRow)])].ParIndex;
    int32_t firstMoved = -1;
    AsOneOperation(doc, kUndoDragDrop, [&] {
        for (size_t b = 0; b < blocks.size(); ++b) {
            TBlock& block = blocks[b];
            // Dropped on itself or at its own edge, the block stays, and the target moves behind
            // it so that the next block follows it.
            if (target >= block.First && target <= block.First + block.Count) {
                target = block.First + block.Count;
                continue;
            }
            // The story's last paragraph keeps its mark: a block that ends
            // the story moves all but an empty paragraph made for it.
            auto step = std::make_unique<TMoveParsOperation>(doc, block.First, block.Count, target);
            step->Redo();
            AddSubOperation(doc, std::move(step));
            // The target counts paragraphs with the block still in its old place. A block of 3 at
            // 10 moved to 20 starts at 17 afterwards; moved to 5 it starts at 5.
            const int32_t placed = target > block.First ? target - block.Count : target;
            // The waiting blocks are renumbered as if the moved one was taken out and put back:
            // after 3 paragraphs went from 10 to 5, a block at 20 drops to 17 and returns to 20;
            // after a move from 10 to 20, one at 15 ends at 12.
            for (size_t later = b + 1; later < blocks.size(); ++later) {
                TBlock& other = blocks[later];
                if (other.First > block.First)
                    other.First -= block.Count;
                if (other.First >= placed)
                    other.First += block.Count;
            }
            if (firstMoved < 0)
                firstMoved = placed;
            target = placed + block.Count;
        }
        // The main text may not end with a section break: an empty
        // paragraph goes after one that a move put last.
        const int32_t last = MainParCount(doc) - 1;
        if (firstMoved >= 0 && last >= 0 && EndsWithSectionBreak(doc.Par(last))) {
            TMemory mark;
            mark.AppendByte('\r');
            // The mark at the start of the last paragraph makes an empty one at last and pushes
            // the section break to last + 1. Moving that one paragraph to last + 2 then puts it
            // behind the break.
            const TTextPos start{last, 0, 0, 0};
            doc.PrepareTypingFormat(start, TDoc::TTypingStart::Fresh);
            InsertPlainText(doc, mark, start, 0);
            auto swap = std::make_unique<TMoveParsOperation>(doc, last, 1, last + 2);
            swap->Redo();
            AddSubOperation(doc, std::move(swap));
            if (firstMoved > last)
                --firstMoved;
        }
        if (firstMoved >= 0) {
            doc.Caret = TTextPos{firstMoved, 0, 0, 0};
            doc.Selection.SetSingle(firstMoved, 0, firstMoved, 0);
        }
    });
}

std::u16string TDocMap::OutlineText() const {
    if (m_rows.empty())
        return kNoHeading;
    std::u16string text;
    for (size_t r = 0; r < m_rows.size(); ++r) {
        const TDocMapItem& item = m_items->Items[size_t(m_rows[r])];
        if (r > 0)
            text += u"\r\n";
        text += std::u16string(size_t(item.Level), u'\t') + item.Text;
    }
    return text;
}

void TDocMap::CopyOutline() {
    PutTextOnTextClipboard(WideToUtf8(OutlineText()));
    PlayEvent(kEventCopy);
}

void TDocMap::ExpandAll() {
    for (TDocMapItem& item : m_items->Items)
        item.Collapsed = false;
    Refresh(m_items->Current);
}

void TDocMap::CollapseAll() {
    for (TDocMapItem& item : m_items->Items) {
        // The selection goes as well, so Refresh marks the heading that now stands for the current
        // one, its outermost ancestor.
        item.Collapsed = true;
        item.Selected = false;
    }
    Refresh(m_items->Current);
}

bool TDocMap::CommandEnabled(int32_t id) {
    if (m_rows.empty())
        return false;
    if (id == 6582)
        return CanShiftLevels(-1);
    if (id == 6583)
        return CanShiftLevels(+1);
    return true;
}

void TDocMap::RunCommand(int32_t id) {
    switch (id) {
    case 6550: ExpandAll(); break;
    case 6551: CollapseAll(); break;
    case 6570: DeleteHeadings(false); break;
    case 6571: DeleteHeadings(true); break;
    case 6575: ConvertToBodyText(); break;
    case 6580: SelectHeadings(false); break;
    case 6581: SelectHeadings(true); break;
    case 6582:
    case 6583:
        // The check also computes the levels that ApplyLevels sets, so it has to run here again:
        // an earlier one may have been for the other direction.
        if (CanShiftLevels(id == 6582 ? -1 : 1))
            ApplyLevels();
        break;
    case 6585: CopyOutline(); break;
    default: break;
    }
}

TDocMap* DocMap() { return g_map; }
void SetDocMap(TDocMap* map) { g_map = map; }
