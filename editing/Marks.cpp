#include "editing/Marks.h"

#include "document/Document.h"
#include "document/Page.h"
#include "document/Pagination.h"
#include "document/ParStream.h"
#include "document/Paragraph.h"
#include "document/Selection.h"
#include "editing/Operations.h"
#include "editing/TextSteps.h"
#include "foundation/base/Seams.h"
#include "foundation/text/LanguageTags.h"
#include "foundation/text/TextUtils.h"

#include <algorithm>
#include <unordered_map>

namespace {

constexpr int32_t kWholeDocument = INT32_MIN; // 0x80000000

// Where the last rebuild found a mark's items. Order is the start item's
// index among the range-mark items of its paragraph, so that marks starting
// at one offset sort in document order.
struct TMarkPlace {
    bool HasStart = false;
    bool HasEnd = false;
    int32_t StartOrder = 0;
};

// One range-mark item of a paragraph: its character offset and its index
// among the paragraph's range-mark items (a format change elsewhere in the
// paragraph leaves both as they are).
struct TMarkItem {
    TObjectHandle Mark = kNoObject;
    bool End = false;
    int32_t Offset = 0;
    int32_t Order = 0;
};

// Paragraphs First..End-1 are new or changed; before the change they were
// End - First - Delta paragraphs.
struct TChangedRun {
    int32_t First = 0;
    int32_t End = 0;
    int32_t Delta = 0;
};

// More runs than this between two rebuilds, and the next one scans everything.
constexpr size_t kMaxChangedRuns = 256;

struct TParMarkItems {
    int32_t Par = 0;
    std::vector<TMarkItem> Items;
};

// One mark item taken out of the text by BeginMarkCut.
struct TCutRecord {
    TObjectHandle Mark = kNoObject;
    bool End = false;
    TTextPos Pos;
};

} // namespace

struct TMarksIndexState {
    bool HasNameIndex = false;
    // The range-mark items of every paragraph that has some, as the last
    // rebuild found them, in paragraph order: a whole rebuild rescans only
    // the paragraphs that changed since, and replays the rest from here.
    std::vector<TParMarkItems> Items;
    bool ItemsValid = false;
    int32_t ItemsParCount = 0;
    // The paragraphs changed since the last rebuild, as the steps told them:
    // disjoint runs in today's numbering, in order, each with the change in
    // the paragraph count it made; the paragraphs between them stand as they
    // were, moved. Valid only while no stale flag was set that did not say
    // where (the document's stale count is still PendingStaleCount).
    bool PendingValid = false;
    std::vector<TChangedRun> Pending;
    uint32_t PendingStaleCount = 0;
    // Open steps (BeginParagraphChange without its end) and rebuilds: a
    // rebuild in the middle of a step saw the text half changed.
    int32_t OpenChanges = 0;
    uint32_t Rebuilds = 0;
    std::vector<std::pair<std::string, TObjectHandle>> NameIndex;
    int32_t RebuildFirst = kWholeDocument;
    int32_t RebuildLast = kSlotLast;
    bool NeedsSort = false;
    std::vector<TObjectHandle> Sorted;
    std::unordered_map<TObjectHandle, TMarkPlace> Places;
    TObjectHandle LastVisited = kNoObject;
    // One cut list per open BeginMarkCut, innermost last: a nested cut
    // never loses what an enclosing one collected.
    std::vector<std::vector<TCutRecord>> Cuts;
};

namespace {

TBookmarkOrder g_bookmarkOrder = TBookmarkOrder::ByName;

TMarksIndexState& State(TDoc& doc) {
    if (!doc.MarksIndex)
        doc.MarksIndex = std::make_shared<TMarksIndexState>();
    return *doc.MarksIndex;
}

bool HasAnyMark(const TDoc& doc) {
    for (TObjectHandle h = 1; h < doc.Fields.End(); ++h)
        if (doc.Fields.Get(h) != nullptr)
            return true;
    return false;
}

std::string NameKey(const std::string& name) { return UpperCaseForLanguage(UserDefaultLangId(), name); }

// The range-mark items of one paragraph, normalised first.
void ScanParagraphItems(TDoc& doc, int32_t p, std::vector<TMarkItem>& items) {
    TPar& par = doc.Par(p);
    par.Normalize();
    int32_t chars = 0;
    TStreamWalker walker(par.Stream);
    TStreamElement element;
    while (walker.Next(element)) {
        if (!element.IsItem) {
            chars += element.Length;
            continue;
        }
        if (IsCharacterKind(element.Kind)) {
            ++chars;
            continue;
        }
        if (IsRangeMarkKind(element.Kind))
            items.push_back({element.Value, element.Kind == kItemRangeEnd, chars, static_cast<int32_t>(items.size())});
    }
}

void ScanParagraphsInto(TDoc& doc, int32_t first, int32_t end, std::vector<TParMarkItems>& out) {
    for (int32_t p = first; p < end; ++p) {
        std::vector<TMarkItem> items;
        ScanParagraphItems(doc, p, items);
        if (!items.empty())
            out.push_back({p, std::move(items)});
    }
}

void RescanAllItems(TDoc& doc, TMarksIndexState& state) {
    state.Items.clear();
    ScanParagraphsInto(doc, 0, doc.ParCount(), state.Items);
    state.ItemsValid = true;
    state.ItemsParCount = doc.ParCount();
}

// Rescans the paragraphs the steps told of and moves the items between
// them by the change in the paragraph count before them. False when the
// record does not fit the document, which then needs a whole rescan.
bool RescanPendingItems(TDoc& doc, TMarksIndexState& state) {
    std::vector<TParMarkItems> items;
    items.reserve(state.Items.size());
    auto old = state.Items.begin();
    int32_t moved = 0; // the change in the paragraph count before the run
    int32_t scanned = 0;
    for (const TChangedRun& run : state.Pending) {
        const int32_t oldFirst = run.First - moved;
        const int32_t oldEnd = oldFirst + (run.End - run.First - run.Delta);
        if (run.First < scanned || oldEnd < oldFirst || run.End > doc.ParCount())
            return false;
        for (; old != state.Items.end() && old->Par < oldFirst; ++old) {
            items.push_back(std::move(*old));
            items.back().Par += moved;
        }
        while (old != state.Items.end() && old->Par < oldEnd)
            ++old;
        ScanParagraphsInto(doc, run.First, run.End, items);
        moved += run.Delta;
        scanned = run.End;
    }
    if (state.ItemsParCount + moved != doc.ParCount())
        return false;
    for (; old != state.Items.end(); ++old) {
        items.push_back(std::move(*old));
        items.back().Par += moved;
    }
    state.Items = std::move(items);
    state.ItemsParCount = doc.ParCount();
    return true;
}

// Derives every mark's range, nesting, the marks list and the name index
// from the items, as a scan of the whole document in order finds them.
void ReplayItems(TDoc& doc, TMarksIndexState& state) {
    int32_t open = 0;
    for (const TParMarkItems& entry : state.Items) {
        const int32_t p = entry.Par;
        for (const TMarkItem& item : entry.Items) {
            TField* field = doc.Fields.Get(item.Mark);
            if (field == nullptr) // an item naming no mark: damage, ignored
                continue;
            TMarkPlace& place = state.Places[item.Mark];
            if (!item.End) {
                // A second start item of one mark is damage: the first counts.
                if (place.HasStart)
                    continue;
                place.HasStart = true;
                place.StartOrder = item.Order;
                field->StartPar = p;
                field->StartOffset = item.Offset;
                field->StartsNested = open > 0;
                ++open;
                state.Sorted.push_back(item.Mark);
                if (field->Kind == kFieldBookmark)
                    state.NameIndex.emplace_back(field->Instruction, item.Mark);
                continue;
            }
            // An end item before its start item, or a second one, is damage.
            if (!place.HasStart || place.HasEnd)
                continue;
            place.HasEnd = true;
            field->EndPar = p;
            field->EndOffset = item.Offset;
            field->EndsNested = open >= 2;
            --open;
        }
    }
}

// Puts one paragraph's items in place of those kept for it.
void KeepParagraphItems(TMarksIndexState& state, int32_t par, const std::vector<TMarkItem>& items) {
    auto& kept = state.Items;
    auto it = std::lower_bound(kept.begin(), kept.end(), par,
                               [](const TParMarkItems& entry, int32_t p) { return entry.Par < p; });
    const bool there = it != kept.end() && it->Par == par;
    if (items.empty()) {
        if (there)
            kept.erase(it);
    } else if (there) {
        it->Items = items;
    } else {
        kept.insert(it, TParMarkItems{par, items});
    }
}

// Scans paragraphs first..last for positions only: nesting, the marks list
// and the name index stay as they are. With keep, the kept items of those
// paragraphs follow.
void ScanPositions(TDoc& doc, TMarksIndexState& state, int32_t first, int32_t last, bool keep) {
    for (int32_t p = first; p <= last; ++p) {
        std::vector<TMarkItem> items;
        ScanParagraphItems(doc, p, items);
        if (keep)
            KeepParagraphItems(state, p, items);
        for (const TMarkItem& item : items) {
            TField* field = doc.Fields.Get(item.Mark);
            if (field == nullptr)
                continue;
            TMarkPlace& place = state.Places[item.Mark];
            if (!item.End) {
                place.HasStart = true;
                place.StartOrder = item.Order;
                field->StartPar = p;
                field->StartOffset = item.Offset;
                continue;
            }
            if (!place.HasStart)
                continue;
            place.HasEnd = true;
            field->EndPar = p;
            field->EndOffset = item.Offset;
        }
    }
}

void Rebuild(TDoc& doc) {
    TMarksIndexState& state = State(doc);
    if (!doc.Flag(kFlagMarksStale) && state.HasNameIndex)
        return;
    state.HasNameIndex = true;
    ++state.Rebuilds;
    const bool whole = state.RebuildFirst == kWholeDocument;
    if (whole) {
        state.NameIndex.clear();
        state.Sorted.clear();
        state.Places.clear();
        state.NeedsSort = false;
        if (HasAnyMark(doc) && doc.ParCount() > 0) {
            const bool followed = state.OpenChanges == 0 && state.ItemsValid && state.PendingValid &&
                                  state.PendingStaleCount == doc.MarksStaleCount();
            if (!followed || !RescanPendingItems(doc, state))
                RescanAllItems(doc, state);
            ReplayItems(doc, state);
        } else {
            // Items naming no mark are not kept: a mark added later may take their handle.
            state.Items.clear();
            state.ItemsValid = false;
        }
    } else if (HasAnyMark(doc) && doc.ParCount() > 0) {
        const int32_t first = std::clamp(state.RebuildFirst, 0, doc.ParCount() - 1);
        const int32_t last = std::clamp(state.RebuildLast, first, doc.ParCount() - 1);
        // Items that were in the range and are gone from it leave their marks without a place.
        for (auto& [handle, place] : state.Places) {
            const TField* field = doc.Fields.Get(handle);
            if (!field)
                continue;
            if (place.HasStart && field->StartPar >= first && field->StartPar <= last)
                place.HasStart = false;
            if (place.HasEnd && field->EndPar >= first && field->EndPar <= last)
                place.HasEnd = false;
        }
        // The kept items follow when every change since the last rebuild was told.
        const bool keep = state.OpenChanges == 0 && state.ItemsValid && state.PendingValid &&
                          state.PendingStaleCount == doc.MarksStaleCount() && RescanPendingItems(doc, state);
        ScanPositions(doc, state, first, last, keep);
        state.NeedsSort = true;
        state.ItemsValid = keep;
    } else {
        state.ItemsValid = false;
    }
    state.PendingValid = false;
    // A start item without an end item (damage) gives an empty range there.
    for (TObjectHandle h : whole ? state.Sorted : std::vector<TObjectHandle>{}) {
        const TMarkPlace& place = state.Places[h];
        TField* field = doc.Fields.Get(h);
        if (field != nullptr && place.HasStart && !place.HasEnd) {
            field->EndPar = field->StartPar;
            field->EndOffset = field->StartOffset;
        }
    }
    if (whole) {
        if (g_bookmarkOrder == TBookmarkOrder::ByName) {
            std::vector<std::pair<std::string, size_t>> keys;
            for (size_t i = 0; i < state.NameIndex.size(); ++i)
                keys.emplace_back(NameKey(state.NameIndex[i].first), i);
            std::stable_sort(keys.begin(), keys.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            std::vector<std::pair<std::string, TObjectHandle>> sorted;
            for (const auto& key : keys)
                sorted.push_back(state.NameIndex[key.second]);
            state.NameIndex = std::move(sorted);
        }
        // The list is built in document order already.
        state.NeedsSort = false;
    }
    doc.SetFlag(kFlagMarksStale, false);
}

void SortIfNeeded(TDoc& doc, TMarksIndexState& state) {
    if (!state.NeedsSort)
        return;
    std::stable_sort(state.Sorted.begin(), state.Sorted.end(), [&](TObjectHandle a, TObjectHandle b) {
        const TField& fa = *doc.Fields.Get(a);
        const TField& fb = *doc.Fields.Get(b);
        if (fa.StartPar != fb.StartPar)
            return fa.StartPar < fb.StartPar;
        if (fa.StartOffset != fb.StartOffset)
            return fa.StartOffset < fb.StartOffset;
        return state.Places[a].StartOrder < state.Places[b].StartOrder;
    });
    state.NeedsSort = false;
}

TTextPos StartOf(const TField& f) { return TTextPos{f.StartPar, f.StartOffset, 0, 0}; }
TTextPos EndOf(const TField& f) { return TTextPos{f.EndPar, f.EndOffset, 0, 0}; }

// The byte offset at which a mark item goes for a character offset and slot.
int32_t ItemInsertPosition(const TMemory& stream, int32_t offset, int32_t slot) {
    TStreamWalker walker(stream);
    TStreamElement element;
    int32_t chars = 0;
    int32_t groupStart = offset <= 0 ? 0 : -1;
    int32_t contentEnd = 0;
    while (groupStart < 0 && walker.Next(element)) {
        contentEnd = element.Offset + element.Length;
        if (!element.IsItem) {
            if (chars + element.Length > offset)
                return element.Offset + (offset - chars);
            chars += element.Length;
        } else if (IsCharacterKind(element.Kind)) {
            ++chars;
        } else {
            continue;
        }
        if (chars == offset)
            groupStart = contentEnd;
    }
    if (groupStart < 0)
        return contentEnd; // beyond the last character: at the end
    if (slot <= 0)
        return groupStart;
    int32_t position = groupStart;
    int32_t marks = 0;
    TStreamWalker group(stream, groupStart);
    while (group.Next(element) && element.IsItem && IsZeroWidthKind(element.Kind)) {
        if (!IsRangeMarkKind(element.Kind))
            continue;
        position = element.Offset + kItemSize;
        if (++marks >= slot)
            break;
    }
    return position;
}

// Finds a mark item in a paragraph: at the given offset when it is there,
// else anywhere in the paragraph. Fills its byte position, offset and slot.
bool FindMarkItem(const TMemory& stream, TObjectHandle mark, bool end, int32_t offset,
                  int32_t& bytePos, int32_t& foundOffset, int32_t& slot) {
    const uint8_t kind = end ? kItemRangeEnd : kItemRangeStart;
    TStreamWalker walker(stream);
    TStreamElement element;
    int32_t chars = 0;
    int32_t marksHere = 0;
    bool found = false;
    while (walker.Next(element)) {
        if (!element.IsItem || IsCharacterKind(element.Kind)) {
            chars += element.IsItem ? 1 : element.Length;
            marksHere = 0;
            continue;
        }
        if (!IsRangeMarkKind(element.Kind))
            continue;
        if (element.Kind == kind && element.Value == mark && (!found || chars == offset)) {
            found = true;
            bytePos = element.Offset;
            foundOffset = chars;
            slot = marksHere;
            if (chars == offset)
                return true;
        }
        ++marksHere;
    }
    return found;
}

// Each call is one undoable step of the open operation (redo = apply in order, undo = apply
// the inverses backwards). A step that removes both items of a mark takes the mark out of
// the marks list; it owns the mark and frees it when it is destroyed while not applied.
void RecordStep(TDoc& doc, std::span<TMarkItemChange> changes, bool removesMark) {
    auto step = std::make_unique<TMarkItemsOperation>(doc, changes, removesMark);
    step->Redo();
    // The caller reads the slots the removals found.
    for (size_t i = 0; i < changes.size(); ++i)
        changes[i] = step->Changes[i];
    AddSubOperation(doc, std::move(step));
}

bool IsMarkStartAtParagraphStart(const TDoc& doc, int32_t par, TObjectHandle mark) {
    TStreamWalker walker(doc.Par(par).Stream);
    TStreamElement element;
    while (walker.Next(element) && element.IsItem && IsZeroWidthKind(element.Kind))
        if (element.Kind == kItemRangeStart && element.Value == mark)
            return true;
    return false;
}

} // namespace

// --- Installation ------------------------------------------------------------

void InstallMarkServices() {
    TMarksIndexHooks& hooks = MarksIndexHooks();
    hooks.Rebuild = [](TDoc& doc) { RebuildMarksIndex(doc); };
    hooks.MarkRange = [](TDoc& doc, TObjectHandle mark, TFragment& range) { return MarkRange(doc, mark, range); };
    hooks.MarkAtPosition = [](TDoc& doc, const TTextPos& pos, TFragment* range, const TFieldTypeSet& excluded,
                              int32_t fieldType, int32_t kind) {
        return MarkAtPosition(doc, pos, range, excluded, fieldType, kind);
    };
    SelectionServices().MarkRange = [](TDoc& doc, TObjectHandle mark, TFragment& range) {
        return MarkRange(doc, mark, range);
    };
    PageServices().RebuildMarksIndex = [](TDoc& doc) { RebuildMarksIndex(doc); };
    PaginationHooks().RebuildMarksIndex = [](TDoc& doc) { RebuildMarksIndex(doc); };
    RecordSeams({"TMarksIndexHooks.Rebuild", "TMarksIndexHooks.MarkRange", "TMarksIndexHooks.MarkAtPosition",
                 "TSelectionServices.MarkRange", "TPageServices.RebuildMarksIndex",
                 "TPaginationHooks.RebuildMarksIndex"});
}

TMarkServices MarkServicesFor(TDoc& doc) {
    TMarkServices services;
    services.MarkRange = [&doc](TObjectHandle mark, TFragment& range) { return MarkRange(doc, mark, range); };
    services.MarkAtPosition = [&doc](const TTextPos& pos, int32_t kind) {
        return MarkAtPosition(doc, pos, nullptr, {}, kAnyFieldType, kind);
    };
    return services;
}

bool MarkKindMatches(int32_t markKind, int32_t kind) {
    if (kind == kAnyMarkKind)
        return markKind != kFieldBookmark && markKind != kFieldNote && markKind != kFieldHeaderFooter;
    return markKind == kind;
}

// --- The index ---------------------------------------------------------------

void MarkMarksIndexDirty(TDoc& doc) { doc.SetFlag(kFlagMarksStale, true); }

void RebuildMarksIndex(TDoc& doc) { Rebuild(doc); }

void SetMarksRebuildRange(TDoc& doc, int32_t first, int32_t last) {
    TMarksIndexState& state = State(doc);
    state.RebuildFirst = first;
    state.RebuildLast = last;
}

void RebuildMarksIndexForParagraph(TDoc& doc, int32_t par) {
    TMarksIndexState& state = State(doc);
    // A partial rescan only moves positions: without a whole scan before it
    // there is nothing to move.
    if (!state.HasNameIndex || state.RebuildFirst != kWholeDocument) {
        Rebuild(doc);
        return;
    }
    state.RebuildFirst = par;
    state.RebuildLast = par;
    Rebuild(doc);
    state.RebuildFirst = kWholeDocument;
    state.RebuildLast = kSlotLast;
}

TParagraphChange BeginParagraphChange(TDoc& doc) {
    TMarksIndexState& state = State(doc);
    TParagraphChange change;
    const bool clean = !doc.Flag(kFlagMarksStale) && !state.PendingValid;
    change.ParCount = doc.ParCount();
    const bool followed = doc.Flag(kFlagMarksStale) && state.PendingValid &&
                          state.PendingStaleCount == doc.MarksStaleCount();
    change.Nested = state.OpenChanges > 0;
    change.Followed = !change.Nested && state.ItemsValid && state.HasNameIndex &&
                      state.RebuildFirst == kWholeDocument && (clean || followed);
    change.Rebuilds = state.Rebuilds;
    ++state.OpenChanges;
    return change;
}

void EndParagraphChange(TDoc& doc, const TParagraphChange& change, int32_t first, int32_t end) {
    TMarksIndexState& state = State(doc);
    state.OpenChanges = std::max(0, state.OpenChanges - 1);
    if (change.Nested) {
        // The enclosing change covers these paragraphs.
        doc.SetFlag(kFlagMarksStale, true);
        return;
    }
    const int32_t count = doc.ParCount();
    const bool followed = change.Followed && state.Rebuilds == change.Rebuilds && first >= 0 && first <= count;
    // The stale flags the step set on its way belong to this change.
    doc.SetFlag(kFlagMarksStale, true);
    if (!followed) {
        state.PendingValid = false;
        return;
    }
    if (!state.PendingValid)
        state.Pending.clear();
    state.PendingValid = true;
    // The change replaced paragraphs first..before-1 as they were numbered.
    TChangedRun merged{first, std::clamp(end, first, count), count - change.ParCount};
    const int32_t delta = merged.Delta;
    int32_t before = merged.End - delta;
    std::vector<TChangedRun> runs;
    runs.reserve(state.Pending.size() + 1);
    bool placed = false;
    for (const TChangedRun& run : state.Pending) {
        if (run.End < merged.First) {
            runs.push_back(run);
        } else if (run.First > before) {
            if (!placed)
                runs.push_back(merged);
            placed = true;
            runs.push_back({run.First + delta, run.End + delta, run.Delta});
        } else {
            // Touching or overlapping runs become one.
            before = std::max(before, run.End);
            merged.First = std::min(merged.First, run.First);
            merged.Delta += run.Delta;
            merged.End = before + delta;
        }
    }
    if (!placed)
        runs.push_back(merged);
    state.Pending = std::move(runs);
    if (state.Pending.size() > kMaxChangedRuns || merged.End < merged.First)
        state.PendingValid = false;
    state.PendingStaleCount = doc.MarksStaleCount();
}

void RebuildMarksIndexInDocumentOrder(TDoc& doc) {
    if (g_bookmarkOrder == TBookmarkOrder::ByPosition) {
        Rebuild(doc);
        return;
    }
    g_bookmarkOrder = TBookmarkOrder::ByPosition;
    MarkMarksIndexDirty(doc);
    Rebuild(doc);
    g_bookmarkOrder = TBookmarkOrder::ByName;
    MarkMarksIndexDirty(doc);
}

std::vector<std::pair<std::string, TObjectHandle>> BookmarksInDocumentOrder(TDoc& doc) {
    RebuildMarksIndexInDocumentOrder(doc);
    return State(doc).NameIndex;
}

bool MarkRange(TDoc& doc, TObjectHandle mark, TFragment& range) {
    Rebuild(doc);
    TMarksIndexState& state = State(doc);
    const TField* field = doc.Fields.Get(mark);
    auto place = state.Places.find(mark);
    if (field == nullptr || place == state.Places.end() || !place->second.HasStart)
        return false;
    MakeFragment(field->StartPar, field->StartOffset, field->EndPar, field->EndOffset, range);
    return true;
}

const std::vector<TObjectHandle>& SortedMarks(TDoc& doc) {
    Rebuild(doc);
    TMarksIndexState& state = State(doc);
    // A mark freed without the index being told would leave a dangling
    // entry: scan again rather than hand it out.
    const bool freed = std::any_of(state.Sorted.begin(), state.Sorted.end(),
                                   [&](TObjectHandle h) { return doc.Fields.Get(h) == nullptr; });
    if (freed) {
        MarkMarksIndexDirty(doc);
        const int32_t first = state.RebuildFirst;
        state.RebuildFirst = kWholeDocument;
        Rebuild(doc);
        state.RebuildFirst = first;
    }
    SortIfNeeded(doc, state);
    return state.Sorted;
}

void FindMarkWindow(TDoc& doc, const TFragment& range, int32_t& first, int32_t& last) {
    const std::vector<TObjectHandle>& marks = SortedMarks(doc);
    first = last = -1;
    const int32_t count = static_cast<int32_t>(marks.size());
    if (count == 0)
        return;
    const TTextPos s = range.Start;
    const TTextPos e = range.End;
    auto mark = [&](int32_t i) -> const TField& { return *doc.Fields.Get(marks[static_cast<size_t>(i)]); };
    auto endsBefore = [&](int32_t i) { return EndOf(mark(i)) < s; };

    int32_t low = 0;
    int32_t high = count - 1;
    bool found = false;
    while (low <= high && !found) {
        const int32_t a = (low + high) / 2;
        if (StartOf(mark(a)) > e) {
            high = a - 1;
            continue;
        }
        int32_t b = a;
        while (endsBefore(b) && b > 0 && (mark(b).StartsNested || StartOf(mark(b - 1)) == StartOf(mark(b))))
            --b;
        if (!endsBefore(b)) {
            first = last = b;
            found = true;
        } else {
            low = a + 1;
        }
    }
    if (!found)
        first = last = high; // the last mark that starts at or before e
    first = std::clamp(first, 0, count - 1);
    last = std::clamp(last, first, count - 1);
    // Any mark before the window that overlaps the range holds every mark
    // between it and the window open past their ends: they all end nested.
    while (first > 0 && (mark(first - 1).EndsNested ||
                         (StartOf(mark(first - 1)) <= e && EndOf(mark(first - 1)) > s)))
        --first;
    // The list is sorted by start, so every later mark that can overlap the
    // range starts at or before its end.
    while (last < count - 1 && StartOf(mark(last + 1)) <= e)
        ++last;
}

TObjectHandle MarkAtPosition(TDoc& doc, const TTextPos& pos, TFragment* range, const TFieldTypeSet& excluded,
                             int32_t fieldType, int32_t kind) {
    int32_t first = 0;
    int32_t last = 0;
    TFragment at{pos, pos};
    FindMarkWindow(doc, at, first, last);
    if (first < 0)
        return kNoObject;
    const std::vector<TObjectHandle>& marks = State(doc).Sorted;
    TObjectHandle best = kNoObject;
    TTextPos bestStart;
    TTextPos bestEnd;
    for (int32_t i = first; i <= last; ++i) {
        const TObjectHandle h = marks[static_cast<size_t>(i)];
        const TField& f = *doc.Fields.Get(h);
        if (!MarkKindMatches(f.Kind, kind))
            continue;
        if ((fieldType != kAnyFieldType && f.Type != fieldType) || (f.Type < excluded.size() && excluded[f.Type]))
            continue;
        const TTextPos start = StartOf(f);
        const TTextPos end = EndOf(f);
        if (!(start <= pos && pos < end))
            continue;
        if (best != kNoObject && (start < bestStart || end > bestEnd))
            continue;
        best = h;
        bestStart = start;
        bestEnd = end;
    }
    if (best != kNoObject && range != nullptr) {
        range->Start = bestStart;
        range->End = bestEnd;
    }
    return best;
}

TObjectHandle MarkAtCaret(TDoc& doc, TFragment* range, int32_t fieldType) {
    TTextPos pos = doc.Caret;
    if (doc.HasSelection() && !doc.IsInSelection(doc.Caret))
        pos = doc.Selection.First().Start;
    return MarkAtPosition(doc, pos, range, {}, fieldType, kFieldOrdinary);
}

void CollectMarks(TDoc& doc, const TCompoundFragment& selection, int32_t kind, std::vector<TObjectHandle>& list,
                  int32_t fieldType) {
    for (int32_t i = 0; i < selection.Count(); ++i) {
        const TFragment fragment = selection.Item(i);
        if (IsFragmentEmpty(fragment))
            continue;
        int32_t first = 0;
        int32_t last = 0;
        FindMarkWindow(doc, fragment, first, last);
        if (first < 0)
            return;
        const std::vector<TObjectHandle>& marks = State(doc).Sorted;
        for (int32_t m = first; m <= last; ++m) {
            const TObjectHandle h = marks[static_cast<size_t>(m)];
            const TField& f = *doc.Fields.Get(h);
            if (!MarkKindMatches(f.Kind, kind) || (fieldType != -1 && f.Type != fieldType))
                continue;
            const TTextPos start = std::max(StartOf(f), fragment.Start);
            const TTextPos end = std::min(EndOf(f), fragment.End);
            if (!(start < end))
                continue;
            if (std::find(list.begin(), list.end(), h) == list.end())
                list.push_back(h);
        }
    }
}

bool RangeHasNotes(TDoc& doc, const TFragment& range, int32_t noteKind) {
    int32_t first = 0;
    int32_t last = 0;
    FindMarkWindow(doc, range, first, last);
    if (first < 0)
        return false;
    const std::vector<TObjectHandle>& marks = State(doc).Sorted;
    for (int32_t m = first; m <= last; ++m) {
        const TField& f = *doc.Fields.Get(marks[static_cast<size_t>(m)]);
        if (f.Kind != kFieldNoteReference)
            continue;
        const TTextPos start = StartOf(f);
        if (!(range.Start <= start && start < range.End))
            continue;
        const TField* note = doc.Fields.Get(f.Note);
        const int32_t kindOfNote = note != nullptr && note->Endnote != 0 ? 1 : 0;
        if (noteKind == 255 || noteKind == kindOfNote)
            return true;
    }
    return false;
}

bool HeaderFooterHasFieldOfTypes(TDoc& doc, const TFieldTypeSet& types) {
    if (doc.StoryCounts[kStoryHeadersFooters] <= 0)
        return false;
    const int32_t first = doc.StoryFirstParagraph(kStoryHeadersFooters);
    const int32_t last = doc.StoryLastParagraph(kStoryHeadersFooters);
    for (TObjectHandle h : SortedMarks(doc)) {
        const TField& f = *doc.Fields.Get(h);
        if (f.Kind == kFieldOrdinary && f.Type < types.size() && types[f.Type] && f.StartPar >= first &&
            f.EndPar <= last)
            return true;
    }
    return false;
}

// --- Changing mark items -----------------------------------------------------


bool ApplyMarkItemChange(TDoc& doc, TMarkItemChange& change) {
    if (change.Par < 0 || change.Par >= doc.ParCount())
        return false;
    TPar& par = doc.Par(change.Par);
    const TParagraphChange marksChange = BeginParagraphChange(doc);
    if (change.Mode == TMarkItemMode::Insert) {
        const int32_t offset = std::clamp(change.Offset, 0, par.CharCount());
        InsertObjectRecord(par.Stream, ItemInsertPosition(par.Stream, offset, change.Slot),
                           change.End ? kItemRangeEnd : kItemRangeStart, change.Mark);
    } else {
        int32_t bytePos = 0;
        if (!FindMarkItem(par.Stream, change.Mark, change.End, change.Offset, bytePos, change.Offset,
                          change.FoundSlot)) {
            EndParagraphChange(doc, marksChange, change.Par, change.Par);
            return false;
        }
        par.Stream.Delete(bytePos, kItemSize);
    }
    par.StreamChanged();
    EndParagraphChange(doc, marksChange, change.Par, change.Par + 1);
    doc.MarkParagraphDirty(change.Par);
    return true;
}

bool RevertMarkItemChange(TDoc& doc, const TMarkItemChange& change) {
    TMarkItemChange inverse = change;
    if (change.Mode == TMarkItemMode::Insert) {
        inverse.Mode = TMarkItemMode::Remove;
    } else {
        inverse.Mode = TMarkItemMode::Insert;
        inverse.Slot = change.FoundSlot;
    }
    return ApplyMarkItemChange(doc, inverse);
}

void InsertFieldMarks(TDoc& doc, TObjectHandle mark, int32_t startPar, int32_t startOffset, int32_t endPar,
                      int32_t endOffset) {
    TMarkItemChange changes[2];
    changes[0] = {mark, startPar, startOffset, false, TMarkItemMode::Insert, 0, 0};
    changes[1] = {mark, endPar, endOffset, true, TMarkItemMode::Insert, kSlotLast, 0};
    RecordStep(doc, changes, false);
}

void RecordMarkItemStep(TDoc& doc, TObjectHandle mark, int32_t par, int32_t offset, bool end, TMarkItemMode mode,
                        int32_t slot) {
    TMarkItemChange change{mark, par, offset, end, mode, slot, 0};
    RecordStep(doc, std::span<TMarkItemChange>(&change, 1), false);
}

namespace {

void RemoveBothItems(TDoc& doc, TObjectHandle mark) {
    TFragment range;
    if (!MarkRange(doc, mark, range))
        return;
    TMarkItemChange changes[2];
    // The end first: removing it never moves the start.
    changes[0] = {mark, range.End.Par, range.End.Offset, true, TMarkItemMode::Remove, 0, 0};
    changes[1] = {mark, range.Start.Par, range.Start.Offset, false, TMarkItemMode::Remove, 0, 0};
    RecordStep(doc, changes, true);
}

} // namespace

void RemoveMark(TDoc& doc, TObjectHandle mark) {
    if (doc.Fields.Get(mark) == nullptr)
        return;
    RemoveBothItems(doc, mark);
    if (State(doc).LastVisited == mark)
        State(doc).LastVisited = kNoObject;
    RefreshAfterDirectChange(doc);
}

// --- Marks across a deleted or replaced range --------------------------------

void BeginMarkCut(TDoc& doc, const TTextPos& start, const TTextPos& endIn, TMarkCutMode mode) {
    TMarksIndexState& state = State(doc);
    state.Cuts.emplace_back();
    if (!HasAnyMark(doc) || doc.ParCount() == 0)
        return;
    Rebuild(doc);
    TTextPos end = endIn;
    if (end.Par >= 0 && end.Par < doc.ParCount() - 1 && end.Offset >= doc.Par(end.Par).CharCount()) {
        ++end.Par;
        end.Offset = 0;
    }
    const int32_t firstPar = std::clamp(start.Par, 0, doc.ParCount() - 1);
    const int32_t lastPar = std::clamp(end.Par, firstPar, doc.ParCount() - 1);

    std::vector<TCutRecord> records;
    for (int32_t p = firstPar; p <= lastPar; ++p) {
        int32_t chars = 0;
        TStreamWalker walker(doc.Par(p).Stream);
        TStreamElement element;
        while (walker.Next(element)) {
            if (!element.IsItem || IsCharacterKind(element.Kind)) {
                chars += element.IsItem ? 1 : element.Length;
                continue;
            }
            if (!IsRangeMarkKind(element.Kind))
                continue;
            const TTextPos pos{p, chars, 0, 0};
            if (pos < start || end < pos)
                continue;
            const TField* field = doc.Fields.Get(element.Value);
            if (field == nullptr)
                continue;
            const bool isEnd = element.Kind == kItemRangeEnd;
            if (mode == TMarkCutMode::FieldStarts) {
                const bool bookmark = field->Kind == kFieldBookmark;
                bool take = false;
                // An empty mark at the point keeps its start: moved behind the
                // new text, it would stand after its own end.
                const bool empty = field->EndPar == p && field->EndOffset == chars;
                if (!isEnd && !empty)
                    take = MarkKindMatches(field->Kind, kAnyMarkKind) || doc.Flag(kFlagInsertHeaderFooter) ||
                           (bookmark && doc.Flag(kFlagCutBookmarks));
                else if (bookmark && doc.Flag(kFlagCutBookmarks))
                    take = std::any_of(records.begin(), records.end(), [&](const TCutRecord& r) {
                        return r.Mark == element.Value && !r.End;
                    });
                if (!take)
                    continue;
            }
            records.push_back({element.Value, isEnd, pos});
        }
    }

    const int story = doc.StoryOfParagraph(firstPar);
    const bool endsAfterStory = end.Offset == 0 && end.Par - 1 == doc.StoryLastParagraph(story);
    std::vector<bool> dropped(records.size(), false);
    for (size_t i = 0; i < records.size(); ++i) {
        const TCutRecord& r = records[i];
        if (r.End || r.Pos == end)
            continue;
        auto endIt = std::find_if(records.begin(), records.end(),
                                  [&](const TCutRecord& o) { return o.Mark == r.Mark && o.End; });
        if (endIt == records.end())
            continue; // its end lies beyond the range: kept
        const size_t j = static_cast<size_t>(endIt - records.begin());
        const TField& field = *doc.Fields.Get(r.Mark);
        if (doc.Flag(kFlagMarksGoWithText) || field.Kind == kFieldNoteReference) {
            dropped[i] = dropped[j] = true;
            continue;
        }
        if (doc.Flag(kFlagKeepCollapsedMarks) && r.Pos == start && endIt->Pos == end)
            continue;
        if (endIt->Pos == start && !doc.Flag(kFlagDropEmptyMarksAtCut) && (end.Offset != 0 || endsAfterStory))
            continue;
        dropped[i] = dropped[j] = true;
        RemoveBothItems(doc, r.Mark);
    }

    std::vector<TCutRecord>& cut = state.Cuts.back();
    for (size_t i = 0; i < records.size(); ++i)
        if (!dropped[i])
            cut.push_back(records[i]);
    for (size_t i = cut.size(); i > 0; --i) {
        const TCutRecord& r = cut[i - 1];
        RecordMarkItemStep(doc, r.Mark, r.Pos.Par, r.Pos.Offset, r.End, TMarkItemMode::Remove, 0);
    }
}

void EndMarkCut(TDoc& doc, const TTextPos& a, const TTextPos& b) {
    TMarksIndexState& state = State(doc);
    if (state.Cuts.empty())
        return;
    std::vector<TCutRecord> cut = std::move(state.Cuts.back());
    state.Cuts.pop_back();
    for (const TCutRecord& r : cut) {
        if (doc.Fields.Get(r.Mark) == nullptr)
            continue;
        TTextPos target = r.Pos == a ? a : b;
        target.Par = std::clamp(target.Par, 0, doc.ParCount() - 1);
        // An end whose own start stands at the paragraph's beginning stays
        // there too (of any kind of mark): moved back, it would stand before
        // its start.
        if (r.End && target.Offset == 0 && target.Par > 0) {
            if (!IsMarkStartAtParagraphStart(doc, target.Par, r.Mark)) {
                --target.Par;
                target.Offset = doc.Par(target.Par).CharCount();
            }
        }
        RecordMarkItemStep(doc, r.Mark, target.Par, target.Offset, r.End, TMarkItemMode::Insert, kSlotLast);
    }
}

int32_t MarkCutDepth(const TDoc& doc) {
    return doc.MarksIndex ? static_cast<int32_t>(doc.MarksIndex->Cuts.size()) : 0;
}

// --- Marks of insertion streams ----------------------------------------------

std::vector<TStreamMarkItem> StreamMarkItems(const TMemory& stream) {
    std::vector<TStreamMarkItem> items;
    const uint8_t* data = stream.Data();
    const int32_t size = stream.Size();
    int32_t par = 0;
    int32_t chars = 0;
    int32_t i = 0;
    while (i < size) {
        const uint8_t c = data[i];
        if (c == kStreamParEnd) {
            ++par;
            chars = 0;
            ++i;
            if (i < size && data[i] == kStreamParFormat) {
                if (size - i - 1 < kStreamParFormatSize)
                    break;
                i += 1 + kStreamParFormatSize;
            }
            continue;
        }
        if (c == 0) {
            if (size - i < kItemSize || data[i + kItemSize - 1] != 1)
                break; // a cut or damaged item ends the walk
            const uint8_t kind = data[i + 1];
            const uint32_t value = ReadLe32(data + i + 3);
            if (IsRangeMarkKind(kind))
                items.push_back({value, kind == kItemRangeEnd, par, chars});
            else if (IsCharacterKind(kind))
                ++chars;
            i += kItemSize;
            continue;
        }
        ++chars;
        ++i;
    }
    return items;
}

std::vector<TObjectHandle> MarksOfStream(const TMemory& stream) {
    const std::vector<TStreamMarkItem> items = StreamMarkItems(stream);
    std::vector<TObjectHandle> marks;
    for (const TStreamMarkItem& item : items) {
        if (item.End || std::find(marks.begin(), marks.end(), item.Mark) != marks.end())
            continue;
        const bool hasEnd = std::any_of(items.begin(), items.end(),
                                        [&](const TStreamMarkItem& o) { return o.Mark == item.Mark && o.End; });
        if (hasEnd)
            marks.push_back(item.Mark);
    }
    return marks;
}

void FreeRemovedMarks(TDoc& doc, std::span<const TObjectHandle> marks) {
    for (TObjectHandle mark : marks) {
        TFragment range;
        if (doc.Fields.Get(mark) != nullptr && !MarkRange(doc, mark, range))
            doc.Fields.Remove(mark);
    }
}

// --- The bookmark order ------------------------------------------------------

TBookmarkOrder BookmarkOrder() { return g_bookmarkOrder; }

void SetBookmarkOrder(TBookmarkOrder order, std::span<TDoc* const> openDocuments) {
    g_bookmarkOrder = order;
    for (TDoc* doc : openDocuments)
        if (doc != nullptr)
            MarkMarksIndexDirty(*doc);
}

const std::vector<std::pair<std::string, TObjectHandle>>& BookmarkNameIndex(TDoc& doc) {
    Rebuild(doc);
    return State(doc).NameIndex;
}

TObjectHandle LastVisitedBookmark(const TDoc& doc) {
    return doc.MarksIndex ? doc.MarksIndex->LastVisited : kNoObject;
}

void SetLastVisitedBookmark(TDoc& doc, TObjectHandle mark) { State(doc).LastVisited = mark; }
