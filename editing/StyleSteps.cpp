#include "editing/StyleSteps.h"

#include "document/DocWindowServices.h"
#include "document/Document.h"
#include "document/Styles.h"
#include "editing/FormatCommands.h"
#include "editing/ListNumbers.h"
#include "editing/StyleCommands.h"
#include "editing/UndoServices.h"

#include <cstddef>
#include <type_traits>
#include <utility>

// The operation entry reads the first pointer of the info to name the change.
static_assert(std::is_standard_layout_v<TFormatStyleListInfo>);
static_assert(offsetof(TFormatStyleListInfo, NewStyles) == 0);

namespace {

constexpr uint8_t kStyleListOperationName = 8;

// What a style of the replaced list becomes in the new one.
struct TStyleMapping {
    int32_t NewIndex = 0;
    bool Reapply = false;
    bool Modified = false;
};

enum TStyleMark : int8_t { kMarkUnchanged = -1, kMarkDeleted = 0, kMarkModified = 1 };

std::vector<TStyleMapping> MapStyles(const TStyleList& old, const TStyleList& current,
                                     const TFormatStyleListInfo& info) {
    const int32_t n = old.Count();
    std::vector<int8_t> mark(static_cast<size_t>(n), kMarkUnchanged);
    for (int32_t d : info.DeletedStyles)
        if (old.ValidIndex(d))
            mark[static_cast<size_t>(d)] = kMarkDeleted;
    for (int32_t m : info.ModifiedStyles)
        if (old.ValidIndex(m))
            mark[static_cast<size_t>(m)] = kMarkModified;

    std::vector<TStyleMapping> map(static_cast<size_t>(n));
    // Every style that stays moves down by the deleted styles before it. A
    // deleted style is resolved only once all of them are known, because the
    // ancestor it falls back to may lie after it in the list.
    int32_t deletedBefore = 0;
    for (int32_t i = 0; i < n; ++i) {
        TStyleMapping& m = map[static_cast<size_t>(i)];
        m.Reapply = mark[static_cast<size_t>(i)] != kMarkUnchanged;
        m.Modified = mark[static_cast<size_t>(i)] == kMarkModified;
        if (mark[static_cast<size_t>(i)] == kMarkDeleted)
            ++deletedBefore;
        else
            m.NewIndex = i - deletedBefore;
    }
    for (int32_t i = 0; i < n; ++i) {
        if (mark[static_cast<size_t>(i)] != kMarkDeleted)
            continue;
        int32_t target = current.IndexOfName(old[i].DisplayName);
        if (target < 0) {
            std::vector<int32_t> ancestors;
            old.GetAncestors(i, ancestors);
            for (int32_t a : ancestors)
                if (mark[static_cast<size_t>(a)] != kMarkDeleted) {
                    target = map[static_cast<size_t>(a)].NewIndex;
                    break;
                }
        }
        map[static_cast<size_t>(i)].NewIndex = target < 0 ? 0 : target;
    }
    return map;
}

// The formats a modified style's paragraphs are given: what differs between
// the old and the new style's effective formats.
void StyleDifferences(TDoc& doc, const TStyle& oldStyle, const TStyle& newStyle, TCharFormat& charFormat,
                      TParFormat& parFormat) {
    TCharFormat oldChar;
    TParFormat oldPar;
    oldStyle.EffectiveFormats(&oldChar, &oldPar, kEffectiveListIndents);
    newStyle.EffectiveFormats(&charFormat, &parFormat, kEffectiveListIndents);
    const int32_t first = parFormat[kParFirstIndent];
    const int32_t left = parFormat[kParLeftIndent];
    ClearEqualCharAttrs(charFormat, oldChar);
    ClearEqualParAttrs(parFormat, oldPar);
    // Paragraphs of a list style take the list's indents again.
    if (oldStyle.HasList()) {
        parFormat[kParFirstIndent] = first;
        parFormat[kParLeftIndent] = left;
    }
    if (doc.Flag(kFlagKeepListIndentsOnRestyle)) {
        parFormat[kParFirstIndent] = kUndefinedAttr;
        parFormat[kParLeftIndent] = kUndefinedAttr;
    }
}

} // namespace

TFormatStyleListInfo::~TFormatStyleListInfo() { delete NewStyles; }

// --- TFormatStyleListOperation -------------------------------------------------

TFormatStyleListOperation::TFormatStyleListOperation(TDoc& doc, std::unique_ptr<TFormatStyleListInfo> info)
    : TSubOperation(doc), Inner(std::make_unique<TOperation>(doc, kStyleListOperationName)), Info(std::move(info)) {}

TFormatStyleListOperation::~TFormatStyleListOperation() = default;

void TFormatStyleListOperation::SwapStyleLists() {
    TStyleList* replaced = Doc.Styles.release();
    Doc.Styles.reset(Info->NewStyles);
    Info->NewStyles = replaced;
}

void TFormatStyleListOperation::Restyle(const TStyleList& old) {
    const std::vector<TStyleMapping> map = MapStyles(old, *Doc.Styles, *Info);
    const bool full = Info->KeepDirectFormatting == 0;

    auto applyGroup = [&](int32_t first, int32_t last, int32_t oldStyle) {
        const TStyleMapping& m = map[static_cast<size_t>(oldStyle)];
        TFragment range;
        MakeFragment(first, 0, last, 1, range);
        if (!m.Reapply || !full) {
            ApplyStyle(Doc, nullptr, &range, m.NewIndex, false, nullptr, nullptr);
            return;
        }
        if (!m.Modified || !Doc.Styles->ValidIndex(m.NewIndex)) {
            ApplyStyle(Doc, nullptr, &range, m.NewIndex, true, nullptr, nullptr);
            return;
        }
        TCharFormat charFormat;
        TParFormat parFormat;
        StyleDifferences(Doc, old[oldStyle], (*Doc.Styles)[m.NewIndex], charFormat, parFormat);
        // Slot 14 follows the style even where its index did not move, so
        // that a group never keeps an index of the old list.
        parFormat[kParStyle] = (*Doc.Styles)[m.NewIndex].ParFormat[kParStyle];
        ApplyStyle(Doc, nullptr, &range, m.NewIndex, true, &charFormat, &parFormat);
    };

    // Consecutive paragraphs that map alike form one group. Paragraphs of a
    // modified style only group with their own style: the differences they
    // receive are that style's.
    auto sameGroup = [&](int32_t a, int32_t b) {
        const TStyleMapping& x = map[static_cast<size_t>(a)];
        const TStyleMapping& y = map[static_cast<size_t>(b)];
        if (x.NewIndex != y.NewIndex || x.Reapply != y.Reapply)
            return false;
        return !(x.Modified || y.Modified) || a == b;
    };

    int32_t groupStart = -1;
    int32_t groupStyle = -1;
    const int32_t count = Doc.ParCount();
    for (int32_t p = 0; p <= count; ++p) {
        const int32_t style = p < count ? Doc.Par(p).Format[kParStyle] : -1;
        const bool known = old.ValidIndex(style);
        if (groupStart >= 0 && (!known || !sameGroup(groupStyle, style))) {
            applyGroup(groupStart, p - 1, groupStyle);
            groupStart = -1;
        }
        if (known && groupStart < 0) {
            groupStart = p;
            groupStyle = style;
        }
    }
}

void TFormatStyleListOperation::Redo() {
    SwapStyleLists();
    if (Applied) {
        Inner->Redo();
    } else {
        BeginOperation(Doc, Inner.get());
        try {
            if (!Info->DeletedStyles.empty() || !Info->ModifiedStyles.empty())
                Restyle(*Info->NewStyles);
            if (Info->UpdateAfter)
                UpdateCurrentStyle(Doc, Info->StyleToApply);
        } catch (...) {
            EndOperation(Doc);
            throw;
        }
        EndOperation(Doc);
        // Replaying the inner operation restores the selection it ended with.
        Inner->Finish();
        Inner->SelectionAfter.Assign(Doc.Selection);
        Inner->CaretAfter = Doc.Caret;
        Applied = 1;
    }
    DocShellServices().InvalidateUI();
}

void TFormatStyleListOperation::Undo() {
    Inner->Undo();
    SwapStyleLists();
    DocShellServices().InvalidateUI();
}

// --- TFormatListLevelOperation -------------------------------------------------

TFormatListLevelOperation::TFormatListLevelOperation(TDoc& doc, TAutoListHandle list, int32_t level,
                                                     const TCharFormat& numberFormat)
    : TSubOperation(doc), List(list), Level(level), NumberFormat(numberFormat) {}

void TFormatListLevelOperation::Undo() {
    TAutoList* list = Doc.Lists.Get(List);
    if (!list || Level < 0 || Level >= kListLevelCount)
        return;
    std::swap(NumberFormat, list->Levels[static_cast<size_t>(Level)].MarkerFormat);
    RenumberLists(Doc);
}

// --- TFormatAutoListOperation --------------------------------------------------

TFormatAutoListOperation::TFormatAutoListOperation(TDoc& doc, TAutoListHandle list, std::unique_ptr<TAutoList> other)
    : TSubOperation(doc), List(list), Other(std::move(other)) {}

void TFormatAutoListOperation::Undo() {
    TAutoList* list = Doc.Lists.Get(List);
    if (!list || !Other)
        return;
    TAutoList kept;
    kept.AssignLevels(*list);
    list->AssignLevels(*Other);
    Other->AssignLevels(kept);
    RenumberLists(Doc);
    Doc.SetFlag(kFlagHeadingsStale, true);
}
