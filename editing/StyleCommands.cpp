/*
 * Carries out changes to a document's styles and automatic lists as undoable steps. An update
 * turns the selection's current formats into the style's differences from its base, puts them in a
 * copy of the style list and hands that copy to FormatStyleList. There list definitions go in
 * first, then the style list, then an optional style is applied. Steps follow one pattern: build,
 * run Redo, then pass to AddSubOperation. The document's style list is exchanged as a whole, so
 * references into it do not outlast a FormatStyleList call.
 */
#include "editing/StyleCommands.h"

#include "document/Document.h"
#include "document/PostActions.h"
#include "document/Styles.h"
#include "editing/FormatCommands.h"
#include "editing/OperationEntry.h"
#include "editing/Operations.h"
#include "foundation/ui/MessageBoxes.h"

#include <string>
#include <utility>
#include <vector>

namespace {

bool Defined(int32_t value) { return value != kUndefinedAttr; }

void HandSelectionToRefresh(TDoc& doc) {
    TPostActions& request = doc.LatestPostActions();
    request.Selection.Assign(doc.Selection);
    request.Caret = doc.Caret;
    doc.MergePostActions();
}

// The formats a style inherits: its based-on style's, or the document
// defaults as a style without formats sees them.
void BaseFormats(const TStyleList& styles, const TStyle& style, TCharFormat& charFormat, TParFormat& parFormat) {
    if (const TStyle* base = style.BaseStyle()) {
        base->EffectiveFormats(&charFormat, &parFormat, kEffectiveKeepLanguage);
        return;
    }
    // A temporary style with no base resolves to the document defaults. The cast only satisfies
    // the constructor's non-const parameter.
    TStyle none(const_cast<TStyleList*>(&styles));
    none.EffectiveFormats(&charFormat, &parFormat, kEffectiveKeepLanguage);
}

// Whether a paragraph whose style is another style without a list uses the list.
bool ListUsedOutsideStyles(const TDoc& doc, TAutoListHandle list, int32_t style) {
    const TStyleList& styles = *doc.Styles;
    for (int32_t p = 0; p < doc.ParCount(); ++p) {
        const TParFormat& format = doc.Par(p).Format;
        if (format[kParList] != list || format[kParStyle] == style)
            continue;
        // A paragraph whose style index is invalid, or whose style has a list of its own, does not
        // count as outside use.
        if (styles.ValidIndex(format[kParStyle]) && !styles[format[kParStyle]].HasList())
            return true;
    }
    return false;
}

// A style that carries a list takes the selection's indents into the list's
// level; the list is copied instead when paragraphs of other styles use it.
void TakeListIndents(TDoc& doc, int32_t style, const TParFormat& base, TParFormat& format) {
    const TAutoListHandle handle = format[kParList];
    const TAutoList* list = doc.Lists.Get(handle);
    if (!list)
        return;
    // Single-level lists keep their formats in entry 0 whatever level the paragraph records, so a
    // recorded level of 3 still reads entry 0.
    const int32_t level = list->IsSingleLevel() ? 0 : format[kParListLevel];
    if (level < 0 || level >= kListLevelCount)
        return;
    // An indent that is undefined here was either mixed in the selection or cleared as equal to
    // the base, so the base's value stands in for it.
    const int32_t first = Defined(format[kParFirstIndent]) ? format[kParFirstIndent] : base[kParFirstIndent];
    const int32_t left = Defined(format[kParLeftIndent]) ? format[kParLeftIndent] : base[kParLeftIndent];
    const TParFormat& levelFormat = list->Levels[static_cast<size_t>(level)].LevelParFormat;
    const bool differ = levelFormat[kParFirstIndent] != first || levelFormat[kParLeftIndent] != left;
    const bool shared = ListUsedOutsideStyles(doc, handle, style);
    // Sharing alone is enough to go on: the style then gets its own copy even when the indents
    // already match.
    if (!differ && !shared)
        return;
    auto copy = std::make_unique<TAutoList>();
    copy->AssignLevels(*list);
    if (differ) {
        TParFormat& copied = copy->Levels[static_cast<size_t>(level)].LevelParFormat;
        copied[kParFirstIndent] = first;
        copied[kParLeftIndent] = left;
    }
    // The copy gets a new handle, which the style takes, and paragraphs using the old handle keep
    // their indents. Without sharing, the existing list is redefined in place and the handle
    // stays.
    if (shared) {
        format[kParList] = static_cast<TAutoListHandle>(doc.Lists.Add(std::move(copy)));
        return;
    }
    FormatAutoList(doc, handle, *copy);
}

void UpdateStyleFromSelection(TDoc& doc, int32_t style, bool reformat) {
    if (style == kUndefinedAttr) {
        ShowInfo("The \"update style\" operation can only be applied to a selection of paragraphs of the same "
                 "style.");
        return;
    }
    TStyleList& styles = *doc.Styles;
    if (!styles.ValidIndex(style))
        return;
    // Both references point into the list now in force. FormatStyleList swaps that list out, so
    // neither may be read after the call below.
    const TStyle& target = styles[style];

    TParFormat format = doc.CurParFormat;
    TCharFormat charFormat = doc.CurCharFormat;
    TCharFormat baseChar;
    TParFormat basePar;
    BaseFormats(styles, target, baseChar, basePar);
    // Only differences from the base are stored. If the base has a left indent of 200 and the
    // selection has 200 too, the slot becomes undefined and goes on following the base.
    ClearEqualParAttrs(format, basePar);
    ClearEqualCharAttrs(charFormat, baseChar);
    // Sorting groups are the paragraphs' own; no style carries one (the base
    // leaves the slot undefined, so it would never compare equal).
    format[kParGroup] = kUndefinedAttr;

    // A heading's level comes from its built-in id, not from the selection: the first heading
    // gives 0, the one two ids later gives 2.
    if (target.IsHeading())
        format[kParOutlineLevel] = target.BuiltInId - kStyleHeading1;
    format[kParStyle] = target.ParFormat[kParStyle];
    const int32_t list = doc.CurParFormat[kParList];
    format[kParList] = Defined(list) ? list : kNoAutoList;
    // A level means something only in a list; elsewhere the slot stays as
    // the base leaves it, so that an unchanged style compares equal.
    if (format[kParList] != kNoAutoList) {
        if (!Defined(format[kParListLevel]))
            format[kParListLevel] = 0;
        TakeListIndents(doc, style, basePar, format);
    }

    // Nothing to store in the style itself. An in-place indent change made by TakeListIndents has
    // already been added as its own step by now.
    if (format.Slot == target.ParFormat.Slot && charFormat.Slot == target.CharFormat.Slot)
        return;

    auto info = std::make_unique<TFormatStyleListInfo>();
    info->NewStyles = new TStyleList(&doc);
    info->NewStyles->Assign(styles);
    (*info->NewStyles)[style].ParFormat = format;
    (*info->NewStyles)[style].CharFormat = charFormat;
    info->ModifiedStyles.push_back(style);
    // Descendants inherit the changed formats, so their paragraphs must be restyled as well.
    styles.GetChildren(style, info->ModifiedStyles, TStyleList::TRecursive::Yes);
    TCompoundFragment selection;
    selection.Assign(doc.Selection);
    FormatStyleList(doc, &selection, nullptr, std::move(info));

    if (!reformat || !doc.HasSelection())
        return;
    TCompoundFragment whole;
    whole.Assign(doc.Selection);
    for (int32_t i = 0; i < whole.Count(); ++i) {
        TFragment f = whole.Item(i);
        f.Start.Offset = 0;
        f.End.Offset = doc.Par(f.End.Par).CharCount();
        whole.SetItem(i, f);
    }
    // Widening can make fragments overlap: offsets 2 to 5 and 8 to 10 of one paragraph both become
    // the whole paragraph.
    whole.Normalize();
    ResetToStyleFormat(doc, &whole, nullptr, true);
}

} // namespace

void FormatAutoList(TDoc& doc, TAutoListHandle list, const TAutoList& definition) {
    if (!doc.Lists.Get(list))
        return;
    auto other = std::make_unique<TAutoList>();
    other->AssignLevels(definition);
    auto step = std::make_unique<TFormatAutoListOperation>(doc, list, std::move(other));
    step->Redo();
    AddSubOperation(doc, std::move(step));
}

void FormatStyleList(TDoc& doc, const TCompoundFragment* fragments, const TFragment* range,
                     std::unique_ptr<TFormatStyleListInfo> info) {
    if (!info)
        return;
    // Entry i belongs to handle i + 1. Null entries, unknown handles and definitions equal to the
    // current one, start numbers included, produce no step.
    for (size_t i = 0; i < info->Lists.size(); ++i) {
        const TAutoList* definition = info->Lists[i].get();
        const auto handle = static_cast<TAutoListHandle>(i + 1);
        const TAutoList* current = doc.Lists.Get(handle);
        if (definition && current && !AutoListsEqual(*current, *definition, TStartNumbers::Compare))
            FormatAutoList(doc, handle, *definition);
    }

    // Read before the info is moved into the step, after which the pointer is null.
    const int32_t styleToApply = info->StyleToApply;
    if (info->NewStyles) {
        auto step = std::make_unique<TFormatStyleListOperation>(doc, std::move(info));
        step->Redo();
        AddSubOperation(doc, std::move(step));
    }

    if (styleToApply != -1) {
        doc.PushFlagsOff(kFlagStyleProgress);
        try {
            ApplyStyle(doc, fragments ? fragments : &doc.Selection, range, styleToApply, true, nullptr, nullptr);
        } catch (...) {
            // The pushed flags must be popped on failure too, or kFlagStyleProgress would stay
            // off.
            doc.PopFlags();
            throw;
        }
        doc.PopFlags();
    }

    HandSelectionToRefresh(doc);
    if (!doc.Flag(kFlagPendingFormatChanged))
        doc.SetFlag(kFlagKeepCharFormat, false);
}

void UpdateStyle(TDoc& doc, int32_t styleIndex) {
    if (styleIndex == -1)
        UpdateStyleFromSelection(doc, doc.CurParFormat[kParStyle], true);
    else
        UpdateStyleFromSelection(doc, styleIndex, false);
}

void UpdateCurrentStyle(TDoc& doc, int32_t current) { UpdateStyleFromSelection(doc, current, true); }

void InstallStyleCommands() {
    SetCommandRoutine<kOpFormatStyleList>([](TCommandContext& c, const TFormatStyleListArgs& a) {
        // Takes ownership at once, so the info is freed even if a later line throws.
        std::unique_ptr<TFormatStyleListInfo> info(a.Info);
        TCompoundFragment selection;
        selection.Assign(c.Doc.Selection);
        FormatStyleList(c.Doc, &selection, nullptr, std::move(info));
    });
    SetCommandRoutine<kOpUpdateStyle>(
        [](TCommandContext& c, const TUpdateStyleArgs& a) { UpdateStyle(c.Doc, a.Style); });
}
