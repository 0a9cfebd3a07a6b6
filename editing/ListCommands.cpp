/*
 * Applies, removes, restarts, reformats and matches lists by changing paragraph formats, and
 * registers the list commands. The operations gather fragments, cut them into runs of like
 * paragraphs and format a run at a time. Typed numbers are deleted on the way, so caret and
 * selection are tracked and handed to the document's post actions at the end. Paragraphs whose
 * style carries a list are skipped by direct applying and removing; their lists change through a
 * new style list. The search functions look for an equal list that new items or imported styles
 * can join instead of getting another copy.
 */
#include "editing/ListCommands.h"
#include "editing/ObjectMemory.h"

#include "document/AutoLists.h"
#include "document/Document.h"
#include "document/Fields.h"
#include "document/ParStream.h"
#include "document/PostActions.h"
#include "document/Styles.h"
#include "editing/EditOperations.h"
#include "editing/FormatCommands.h"
#include "editing/OperationEntry.h"
#include "editing/Primitives.h"
#include "editing/StyleCommands.h"
#include "editing/StyleSteps.h"
#include "foundation/base/Seams.h"
#include "foundation/drawing/FontManager.h"
#include "foundation/text/CodePages.h"
#include "foundation/ui/MessageBoxes.h"

#include <algorithm>
#include <cwctype>
#include <map>
#include <set>

namespace {

// Stays empty until SetListDialog fills it; EditStyleListFormat then returns without changing
// anything.
TListDialog& ListDialog() {
    static TListDialog dialog;
    return dialog;
}

// The end offset is CharCount, which includes the paragraph mark: "abc" and its mark give the
// range 0 to 4.
TFragment WholeParagraphs(const TDoc& doc, int32_t first, int32_t last) {
    TFragment f;
    MakeFragment(first, 0, last, doc.Par(last).CharCount(), f);
    return f;
}

// A fragment may end past the last paragraph, so loops over fragments take their upper bound from
// here.
int32_t LastParOf(const TDoc& doc, const TFragment& f) { return std::min(f.End.Par, doc.ParCount() - 1); }

// Asks for the effective format, started from undefined values, so a list attribute that was not
// set is not mistaken for a list. StyleUsesList, in contrast, reads only what the style itself
// holds.
bool StyleCarriesList(const TDoc& doc, int32_t styleIndex) {
    if (!doc.Styles || !doc.Styles->ValidIndex(styleIndex))
        return false;
    TParFormat format;
    (*doc.Styles)[styleIndex].EffectiveFormats(nullptr, &format, kEffectiveFromUndefined);
    return format[kParList] != kUndefinedAttr && format[kParList] != kNoAutoList;
}

// Decides by the style alone, whatever list the paragraph's own format names.
bool InStyleList(const TDoc& doc, int32_t par) { return StyleCarriesList(doc, doc.Par(par).Format[kParStyle]); }

// A handle whose list is not in the table reads as no list. Callers also use the result as a truth
// value, so kNoAutoList has to be zero.
TAutoListHandle ListOf(const TDoc& doc, int32_t par) {
    const int32_t list = doc.Par(par).Format[kParList];
    return doc.Lists.Get(list) ? list : kNoAutoList;
}

// The level a paragraph counts at: 0 in a single-level list.
int32_t EffectiveLevel(const TDoc& doc, int32_t par) {
    const TAutoList* list = doc.Lists.Get(ListOf(doc, par));
    if (!list || list->IsSingleLevel())
        return 0;
    // The clamp makes the result usable as an index into Levels even when the slot holds a value
    // outside the range.
    return std::clamp(doc.Par(par).Format[kParListLevel], 0, kListLevelCount - 1);
}

// Only its paragraph mark.
bool IsEmptyParagraph(const TDoc& doc, int32_t par) { return doc.Par(par).CharCount() <= 1; }

// Where the first line begins: a left indent of 720 with a first indent of -360 gives 360.
int32_t IndentSum(const TParFormat& f) { return f[kParLeftIndent] + f[kParFirstIndent]; }

// The starting point for partial changes: the caller sets the slots it wants to change and leaves
// the rest undefined.
TParFormat UndefinedPars() {
    TParFormat f;
    ResetParFormat(f);
    return f;
}

// Positions that follow characters deleted at the start of a paragraph.
struct TTrackedPositions {
    TTextPos Caret;
    TCompoundFragment Selection;

    TTrackedPositions() = default;
    // Written out because the selection can only be copied through Assign.
    TTrackedPositions(const TTrackedPositions& other) : Caret(other.Caret) { Selection.Assign(other.Selection); }
    TTrackedPositions& operator=(const TTrackedPositions& other) {
        Caret = other.Caret;
        Selection.Assign(other.Selection);
        return *this;
    }

    // Shifts the positions in that paragraph to the left and stops at its start. With 2 characters
    // deleted, offset 5 becomes 3 and offset 1 becomes 0.
    void Deleted(int32_t par, int32_t count) {
        auto shift = [par, count](TTextPos& pos) {
            if (pos.Par == par)
                pos.Offset = std::max(0, pos.Offset - count);
        };
        shift(Caret);
        for (int32_t i = 0; i < Selection.Count(); ++i) {
            TFragment f = Selection.Item(i);
            shift(f.Start);
            shift(f.End);
            Selection.SetItem(i, f);
        }
    }
};

// iswalnum follows the current C locale, so the result for letters outside ASCII can vary with it.
bool IsLetterOrDigit(char16_t c) { return std::iswalnum(static_cast<wint_t>(c)) != 0; }

bool IsBulletLike(uint8_t c) {
    // The dashes as special characters and as typed bytes of code page 1252.
    return c == kCodeEmDash || c == kCodeEnDash || c == 150 || c == 151 || c == '*' || c == '-' || c == '>' ||
           c == kCodePicture;
}

// How many characters at the paragraph's start are a typed bullet or number
// with its separator; 0 when there is none.
int32_t TypedMarkerLength(TDoc& doc, int32_t par) {
    const TPar& p = doc.Par(par);
    const int32_t n = p.CharCount() - 1; // without the mark
    if (n < 2)
        return 0;
    const uint8_t* text = p.PlainText().Data();
    auto separator = [](uint8_t c) { return c == ' ' || c == kCodeTab; };
    // A bullet is a single character, a separator and then a letter or digit: "* Milk" gives 2. In
    // a symbol font, any first character counts as a bullet.
    if (n >= 3 && separator(text[1]) && IsLetterOrDigit(doc.CharAtWide(par, 2))) {
        TCharFormat first;
        doc.CharFormatInParagraph(par, 1, first);
        if (IsBulletLike(text[0]) || FontEntryCharset(first[kCharFont]) == kSymbolCharset)
            return 2;
    }
    // Otherwise the text up to the first separator is tried as a number, and only that text. For
    // "1. Item" the token is "1." and, if the parser accepts it, the result is 3. The separator
    // must lie at index 12 or before, so longer first words are not parsed.
    for (int32_t i = 1; i < std::min(n, 13); ++i) {
        if (!separator(text[i]))
            continue;
        std::u16string token;
        for (int32_t k = 0; k < i; ++k)
            token.push_back(doc.CharAtWide(par, k));
        // The parser needs both outputs, but only its yes or no matters here.
        std::u16string levelText;
        std::vector<TListMarkerCandidate> candidates;
        return ParseTypedListMarker(token, levelText, candidates) ? i + 1 : 0;
    }
    return 0;
}

void RemoveTypedMarker(TDoc& doc, int32_t par, TTrackedPositions& tracked) {
    const int32_t length = TypedMarkerLength(doc, par);
    if (length == 0)
        return;
    TTextPos start, end;
    MakeTextPos(par, 0, start);
    MakeTextPos(par, length, end);
    DeleteText(doc, nullptr, start, 0, end);
    // The tracked positions are copies that the deletion does not touch, so they have to be
    // shifted by the same length.
    tracked.Deleted(par, length);
}

// Caret and selection must be written into the latest post actions before the merge, which closes
// the operation.
void HandOver(TDoc& doc, const TTrackedPositions& tracked) {
    TPostActions& latest = doc.LatestPostActions();
    latest.Selection.Assign(tracked.Selection);
    latest.Caret = tracked.Caret;
    doc.MergePostActions();
}

// Does the same as HandOver with positions given separately, for callers that put back what they
// saved before their changes.
void RestoreSelection(TDoc& doc, const TCompoundFragment& selection, const TTextPos& caret) {
    TPostActions& latest = doc.LatestPostActions();
    latest.Selection.Assign(selection);
    latest.Caret = caret;
    doc.MergePostActions();
}

// The indents a run of new items takes: those that the list's items of the
// story (at the level) share, else the level's own.
void RunIndents(const TDoc& doc, const TAutoList& list, TAutoListHandle handle, int32_t story, int32_t level,
                int32_t& first, int32_t& left) {
    // In a single-level list the items count whatever level they hold. Items at 360 and 360 agree
    // and their indent is used; a further one at 720 sets differ, ends the scan and leaves the
    // choice to the level's format.
    bool found = false, differ = false;
    for (int32_t p = doc.StoryFirstParagraph(story); p <= doc.StoryLastParagraph(story) && !differ; ++p) {
        if (ListOf(doc, p) != handle || (!list.IsSingleLevel() && EffectiveLevel(doc, p) != level))
            continue;
        const TParFormat& f = doc.Par(p).Format;
        if (!found) {
            first = f[kParFirstIndent];
            left = f[kParLeftIndent];
            found = true;
        } else if (f[kParFirstIndent] != first || f[kParLeftIndent] != left) {
            differ = true;
        }
    }
    if (found && !differ)
        return;
    const TListLevel& l = list.Levels[static_cast<size_t>(list.IsSingleLevel() ? 0 : level)];
    first = l.LevelParFormat[kParFirstIndent];
    left = l.LevelParFormat[kParLeftIndent];
}

void FormatParagraphRange(TDoc& doc, int32_t first, int32_t last, const TParFormat& format) {
    const TFragment range = WholeParagraphs(doc, first, last);
    FormatParagraphs(doc, nullptr, &range, format);
}

// Multi-level lists: paragraphs indented at 2 to 8 depths take the rank of
// their depth as their level.
void LevelsFromIndents(TDoc& doc, const TCompoundFragment& work) {
    // The map sorts by depth, so the rank rises with the indent: depths 0, 360 and 1080 become
    // levels 0, 1 and 2. Paragraphs already in a list, or in one through their style, are left out
    // and keep their level.
    std::map<int32_t, std::vector<int32_t>> byDepth;
    for (int32_t i = 0; i < work.Count(); ++i) {
        const TFragment f = work.Item(i);
        for (int32_t p = f.Start.Par; p <= LastParOf(doc, f); ++p)
            if (ListOf(doc, p) == kNoAutoList && !InStyleList(doc, p))
                byDepth[IndentSum(doc.Par(p).Format)].push_back(p);
    }
    // A single depth shows no nesting, and with more than eight the levels stay as they were.
    if (byDepth.size() < 2 || byDepth.size() > 8)
        return;
    int32_t rank = 0;
    for (const auto& [depth, pars] : byDepth) {
        TParFormat level = UndefinedPars();
        // Only the level is set here. The list itself comes later, in ApplyListToFragments, which
        // splits its runs by these levels.
        level[kParListLevel] = rank++;
        for (int32_t p : pars)
            FormatParagraphRange(doc, p, p, level);
    }
}

void ApplyListToFragments(TDoc& doc, TAutoListHandle handle, const TCompoundFragment& work,
                          TTrackedPositions& tracked) {
    const TAutoList* list = doc.Lists.Get(handle);
    if (!list)
        return;
    // Empty paragraphs between others get no marker, but when the whole range is empty the user
    // wants to start a list there, so they all qualify.
    bool allEmpty = true;
    for (int32_t i = 0; i < work.Count() && allEmpty; ++i) {
        const TFragment f = work.Item(i);
        for (int32_t p = f.Start.Par; p <= LastParOf(doc, f) && allEmpty; ++p)
            allEmpty = IsEmptyParagraph(doc, p);
    }
    const bool multiLevel = !list->IsSingleLevel();
    if (multiLevel)
        LevelsFromIndents(doc, work);

    // An empty paragraph that already belongs to some list is taken along as well, so changing the
    // list does not leave it behind.
    auto qualifies = [&](int32_t p) {
        return !InStyleList(doc, p) && (allEmpty || !IsEmptyParagraph(doc, p) || ListOf(doc, p) != kNoAutoList);
    };
    for (int32_t i = work.Count() - 1; i >= 0; --i) {
        const TFragment f = work.Item(i);
        const int32_t last = LastParOf(doc, f);
        int32_t p = f.Start.Par;
        while (p <= last) {
            if (!qualifies(p)) {
                ++p;
                continue;
            }
            const int32_t style = doc.Par(p).Format[kParStyle];
            // Paragraphs not in the list yet keep the level their slot holds.
            const int32_t level = multiLevel ? std::clamp(doc.Par(p).Format[kParListLevel], 0, kListLevelCount - 1) : 0;
            // The run grows while style, story and, in a multi-level list, level stay the same,
            // since one set of indents is applied to the whole run.
            int32_t end = p;
            while (end + 1 <= last && qualifies(end + 1) && doc.Par(end + 1).Format[kParStyle] == style &&
                   doc.StoryOfParagraph(end + 1) == doc.StoryOfParagraph(p) &&
                   (!multiLevel || doc.Par(end + 1).Format[kParListLevel] == doc.Par(p).Format[kParListLevel]))
                ++end;
            int32_t first = 0, left = 0;
            // Read before the run is formatted, so that paragraphs new to the list do not
            // influence the indents they are about to receive.
            RunIndents(doc, *list, handle, doc.StoryOfParagraph(p), level, first, left);
            // Typed markers have to go, or they would stand next to the marker that the list
            // draws.
            for (int32_t q = p; q <= end; ++q)
                RemoveTypedMarker(doc, q, tracked);
            // The level is not set, so paragraphs keep the one in their slot, including those that
            // LevelsFromIndents has just assigned.
            TParFormat format = UndefinedPars();
            format[kParList] = handle;
            format[kParFirstIndent] = first;
            format[kParLeftIndent] = left;
            FormatParagraphRange(doc, p, end, format);
            p = end + 1;
        }
    }
}

TTrackedPositions CurrentPositions(const TDoc& doc) {
    TTrackedPositions tracked;
    tracked.Caret = doc.Caret;
    tracked.Selection.Assign(doc.Selection);
    return tracked;
}

// A compound fragment cannot be copied or moved: it is filled in place.
struct TFragmentsOf {
    // Used as a temporary in calls: it lives until the call returns, so passing Work by reference
    // is valid there.
    explicit TFragmentsOf(const std::vector<TFragment>& list) {
        Work.SetCount(static_cast<int32_t>(list.size()));
        for (size_t i = 0; i < list.size(); ++i)
            Work.SetItem(static_cast<int32_t>(i), list[i]);
    }
    TCompoundFragment Work;
};

// The indents a run that leaves its list gets back: those of the nearest
// non-list paragraph of its style around it, else the style's own.
void IndentsToRestore(const TDoc& doc, int32_t first, int32_t last, int32_t& firstIndent, int32_t& leftIndent) {
    const int32_t style = doc.Par(first).Format[kParStyle];
    const int story = doc.StoryOfParagraph(first);
    const int32_t storyFirst = doc.StoryFirstParagraph(story);
    const int32_t storyLast = doc.StoryLastParagraph(story);
    // Also checks the story's bounds, so it can be asked about last + 1 when the run ends the
    // story.
    auto qualifies = [&](int32_t p) {
        return p >= storyFirst && p <= storyLast && ListOf(doc, p) == kNoAutoList &&
               doc.Par(p).Format[kParStyle] == style;
    };
    auto take = [&](int32_t p) {
        firstIndent = doc.Par(p).Format[kParFirstIndent];
        leftIndent = doc.Par(p).Format[kParLeftIndent];
    };
    int32_t before = first - 1;
    while (before >= storyFirst && !qualifies(before))
        --before;
    // A match directly before the run wins, then one directly after it, then the nearest one
    // further up. For a run 5 to 7 with matches at 2 and 8, paragraph 8 is used; without the match
    // at 8 it is paragraph 2.
    if (before >= storyFirst) {
        if (before == first - 1 || !qualifies(last + 1))
            take(before);
        else
            take(last + 1);
        return;
    }
    // Reached when nothing above the run in its story matches.
    for (int32_t after = last + 1; after <= storyLast; ++after)
        if (qualifies(after)) {
            take(after);
            return;
        }
    // The style's values are laid over the defaults, so both indents are defined even without a
    // valid style.
    TParFormat own = DefaultParFormat();
    if (doc.Styles && doc.Styles->ValidIndex(style))
        (*doc.Styles)[style].EffectiveFormats(nullptr, &own, 0);
    firstIndent = own[kParFirstIndent];
    leftIndent = own[kParLeftIndent];
}

void RemoveListFromFragments(TDoc& doc, const TCompoundFragment& work, TListIndents indents) {
    for (int32_t i = work.Count() - 1; i >= 0; --i) {
        const TFragment f = work.Item(i);
        const int32_t last = LastParOf(doc, f);
        int32_t p = f.Start.Par;
        while (p <= last) {
            if (ListOf(doc, p) == kNoAutoList || InStyleList(doc, p)) {
                ++p;
                continue;
            }
            const TAutoListHandle list = ListOf(doc, p);
            const int32_t style = doc.Par(p).Format[kParStyle];
            int32_t end = p;
            // A run also ends where the list changes, so two adjoining lists are handled one after
            // the other.
            while (end + 1 <= last && ListOf(doc, end + 1) == list && !InStyleList(doc, end + 1) &&
                   doc.Par(end + 1).Format[kParStyle] == style &&
                   doc.StoryOfParagraph(end + 1) == doc.StoryOfParagraph(p))
                ++end;
            TParFormat format = UndefinedPars();
            format[kParList] = kNoAutoList;
            format[kParListLevel] = 0;
            // Otherwise the indents stay undefined in the format and the paragraphs keep those
            // they have. The neighbours are searched while the run is still in its list.
            if (indents == TListIndents::Restore)
                IndentsToRestore(doc, p, end, format[kParFirstIndent], format[kParLeftIndent]);
            FormatParagraphRange(doc, p, end, format);
            p = end + 1;
        }
    }
}

// The result is in ascending order; ListIsNear relies on this when it takes front and back as the
// ends of the list.
std::vector<int32_t> MainTextParagraphsOf(const TDoc& doc, TAutoListHandle list) {
    std::vector<int32_t> pars;
    for (int32_t p = 0; p <= doc.StoryLastParagraph(kStoryMain); ++p)
        if (ListOf(doc, p) == list)
            pars.push_back(p);
    return pars;
}

std::unique_ptr<TAutoList> CopyOfList(const TAutoList& source) {
    auto copy = std::make_unique<TAutoList>();
    copy->AssignLevels(source);
    return copy;
}

// Whether the list may take in the fragments' paragraphs as its items: it
// lies close enough to them that they read as one list.
bool ListIsNear(const TDoc& doc, const TAutoList& list, TAutoListHandle handle,
                const std::vector<TFragment>& fragments) {
    // Without numbers there is no count to continue, so the distance does not matter.
    if (list.HasNoNumberedLevel())
        return true;
    if (!fragments.empty() && doc.StoryOfParagraph(fragments.front().Start.Par) == kStoryHeadersFooters)
        return true;
    const std::vector<int32_t> pars = MainTextParagraphsOf(doc, handle);
    // A list without items in the main text has no place to measure from and is accepted.
    if (pars.empty())
        return true;
    // Overlapping or directly adjoining items are enough: a fragment over paragraphs 10 to 12
    // accepts an item at 9 to 13.
    for (int32_t p : pars)
        for (const TFragment& f : fragments)
            if (p >= f.Start.Par - 1 && p <= f.End.Par + 1)
                return true;
    // A single item gives no spacing to judge by, so a fixed distance of 10 paragraphs applies.
    if (pars.size() == 1) {
        for (const TFragment& f : fragments)
            if (std::abs(pars[0] - f.Start.Par) <= 10 || std::abs(pars[0] - f.End.Par) <= 10)
                return true;
        return false;
    }
    const int32_t span = pars.back() - pars.front();
    // Items without gaps form a closed list that does not reach beyond its neighbours. Items 3, 4
    // and 5 have a span of 2, which equals the count less one.
    const bool contiguous = span == static_cast<int32_t>(pars.size()) - 1;
    if (contiguous)
        return false;
    // For a list with gaps, the reach is twice the average distance between items. Items 2, 6 and
    // 10 span 8 over two gaps, so the reach is 8: a fragment starting at 18 is near, one starting
    // at 19 is not.
    const double reach = 2.0 * span / static_cast<double>(pars.size() - 1);
    for (int32_t p : pars)
        for (const TFragment& f : fragments)
            if (std::abs(p - f.Start.Par) <= reach || std::abs(p - f.End.Par) <= reach)
                return true;
    return false;
}

} // namespace

// --- The operations ---------------------------------------------------------------

void ApplyList(TDoc& doc, TAutoListHandle list, const TCompoundFragment* fragments) {
    // A handle without a list changes nothing. Null fragments stand for the current selection,
    // here and in RemoveListFromSelection.
    if (!doc.Lists.Get(list))
        return;
    TCompoundFragment work;
    if (fragments)
        work.Assign(*fragments);
    else
        work.Assign(*doc.SelectionFragments());
    // Taken before the first change, because deleting typed markers moves the text under these
    // positions.
    TTrackedPositions tracked = CurrentPositions(doc);
    ApplyListToFragments(doc, list, work, tracked);
    HandOver(doc, tracked);
}

void RemoveListFromSelection(TDoc& doc, const TCompoundFragment* fragments, TListIndents indents) {
    TCompoundFragment work;
    if (fragments)
        work.Assign(*fragments);
    else
        work.Assign(*doc.SelectionFragments());
    RemoveListFromFragments(doc, work, indents);
    HandOver(doc, CurrentPositions(doc));
}

void RemoveList(TDoc& doc, TAutoListHandle list, TListIndents indents) {
    if (!doc.Lists.Get(list))
        return;
    const TTrackedPositions saved = CurrentPositions(doc);
    // The styles must let go of the list first: RemoveListFromFragments skips paragraphs whose
    // style carries a list, so these would otherwise keep it.
    if (StyleUsesList(doc, list)) {
        auto info = std::make_unique<TFormatStyleListInfo>();
        info->NewStyles = new TStyleList(&doc);
        info->NewStyles->Assign(*doc.Styles);
        for (int32_t s = 0; s < info->NewStyles->Count(); ++s) {
            TParFormat& f = (*info->NewStyles)[s].ParFormat;
            if (f[kParList] == list) {
                // Undefined rather than kNoAutoList, so the style says nothing about lists any
                // more instead of forbidding one.
                f[kParList] = kUndefinedAttr;
                f[kParListLevel] = kUndefinedAttr;
            }
        }
        FormatStyleList(doc, nullptr, nullptr, std::move(info));
    }
    for (int32_t scope : {kListScopeHeadersFooters, kListScopeMainText}) {
        const std::vector<TFragment> pars = ParagraphsOfList(doc, list, scope);
        if (!pars.empty())
            RemoveListFromFragments(doc, TFragmentsOf(pars).Work, indents);
    }
    RestoreSelection(doc, saved.Selection, saved.Caret);
}

TAutoListHandle StartNewList(TDoc& doc, TAutoListHandle list) {
    const TAutoList* source = doc.Lists.Get(list);
    if (!source)
        return kNoAutoList;
    // Read from the old list's items before ApplyList moves the selected ones out of it.
    std::array<TParFormat, 9> parFormats;
    std::array<TCharFormat, 9> charFormats;
    GetListLevelFormats(doc, list, parFormats, charFormats);
    const TAutoListHandle added = doc.Lists.Add(CopyOfList(*source));
    ApplyList(doc, added, nullptr);
    const TTrackedPositions saved = CurrentPositions(doc);
    for (int32_t level = 0; level < kListLevelCount; ++level) {
        // The added list is new, so its items are just the paragraphs that ApplyList has put into
        // it.
        for (int32_t p : MainTextParagraphsOf(doc, added)) {
            if (EffectiveLevel(doc, p) != level)
                continue;
            FormatParagraphRange(doc, p, p, parFormats[static_cast<size_t>(level)]);
            const int32_t n = doc.Par(p).CharCount();
            TFragment mark;
            // Covers the paragraph mark alone, whose character format GetListLevelFormats reads as
            // the item's. With a CharCount of 6 the range is 5 to 6.
            MakeFragment(p, n - 1, p, n, mark);
            FormatFont(doc, nullptr, &mark, charFormats[static_cast<size_t>(level)], 0);
        }
    }
    RestoreSelection(doc, saved.Selection, saved.Caret);
    return added;
}

void FormatList(TDoc& doc, TAutoListHandle handle, const TAutoList& definition) {
    TAutoList* list = doc.Lists.Get(handle);
    if (!list)
        return;
    // The list is changed in place below, so the old levels have to be copied first to compare
    // them afterwards.
    const std::unique_ptr<TAutoList> old = CopyOfList(*list);
    ::FormatAutoList(doc, handle, definition);
    const std::vector<TFragment> pars = ParagraphsOfList(doc, handle, kListScopeAll);
    if (pars.empty())
        return;
    const TTrackedPositions saved = CurrentPositions(doc);
    TTrackedPositions tracked = saved;
    ApplyListToFragments(doc, handle, TFragmentsOf(pars).Work, tracked);
    // When a list changes between single-level and multi-level, its items can count at another
    // level than before, so unchanged indents are no reason to skip a level.
    const bool kindChanged = old->IsSingleLevel() != list->IsSingleLevel();
    for (int32_t level = 0; level < kListLevelCount; ++level) {
        const TParFormat& was = old->Levels[static_cast<size_t>(level)].LevelParFormat;
        const TParFormat& now = list->Levels[static_cast<size_t>(level)].LevelParFormat;
        if (!kindChanged && was[kParFirstIndent] == now[kParFirstIndent] &&
            was[kParLeftIndent] == now[kParLeftIndent])
            continue;
        TParFormat format = now;
        // Style, list and level are left undefined so that the items stay where they are while the
        // other attributes change.
        format[kParStyle] = format[kParList] = format[kParListLevel] = kUndefinedAttr;
        for (const TFragment& f : ParagraphsOfList(doc, handle, kListScopeAll))
            if (EffectiveLevel(doc, f.Start.Par) == level)
                FormatParagraphRange(doc, f.Start.Par, f.Start.Par, format);
    }
    HandOver(doc, tracked);
}

// With TApplyChange::No it only answers whether a resize would change anything, for instance to
// enable a command.
bool ChangeListNumberSize(TDoc& doc, bool larger, TApplyChange apply) {
    // The set makes a level change once, however many of its items are selected.
    std::map<TAutoListHandle, std::set<int32_t>> used;
    const std::unique_ptr<TCompoundFragment> fragments = doc.SelectionFragments();
    for (int32_t i = 0; i < fragments->Count(); ++i) {
        const TFragment f = fragments->Item(i);
        for (int32_t p = f.Start.Par; p <= LastParOf(doc, f); ++p)
            if (const TAutoListHandle list = ListOf(doc, p))
                used[list].insert(EffectiveLevel(doc, p));
    }
    bool changed = false;
    for (const auto& [handle, levels] : used) {
        const TAutoList& list = *doc.Lists.Get(handle);
        for (int32_t level : levels) {
            const TListLevel& l = list.Levels[static_cast<size_t>(level)];
            int32_t size = l.MarkerFormat[kCharSize];
            // When the level sets no size of its own, the paragraph marks of its items in the
            // whole document decide: the largest size when growing, the smallest when shrinking.
            if (size == kUndefinedAttr) {
                for (int32_t p = 0; p < doc.ParCount(); ++p) {
                    if (ListOf(doc, p) != handle || EffectiveLevel(doc, p) != level)
                        continue;
                    TCharFormat mark;
                    doc.CharFormatInParagraph(p, doc.Par(p).CharCount(), mark);
                    if (size == kUndefinedAttr || (larger ? mark[kCharSize] > size : mark[kCharSize] < size))
                        size = mark[kCharSize];
                }
            }
            if (size == kUndefinedAttr)
                continue;
            // The step is 15 percent, rounded, and at least 4: size 24 moves by 4 to 28 or 20,
            // size 40 by 6 to 46 or 34. The result stays between 2 and 2000, and a size already at
            // its limit counts as unchanged.
            const int32_t step = std::max(4, (size * 15 + 50) / 100);
            const int32_t resized = larger ? std::min(2000, size + step) : std::max(2, size - step);
            if (resized == size)
                continue;
            changed = true;
            if (apply == TApplyChange::No)
                continue;
            TCharFormat format = l.MarkerFormat;
            format[kCharSize] = resized;
            auto stepOp = std::make_unique<TFormatListLevelOperation>(doc, handle, level, format);
            // The operation is carried out through Redo and then recorded as a part of the running
            // command.
            stepOp->Redo();
            AddSubOperation(doc, std::move(stepOp));
        }
    }
    if (changed && apply == TApplyChange::Yes)
        HandOver(doc, CurrentPositions(doc));
    return changed;
}

// --- The style-controlled lists ---------------------------------------------------

bool ListFormatEditable(TDoc& doc) {
    const std::unique_ptr<TCompoundFragment> fragments = doc.SelectionFragments();
    const int32_t style = doc.Par(std::clamp(fragments->First().Start.Par, 0, doc.ParCount() - 1)).Format[kParStyle];
    if (!StyleCarriesList(doc, style))
        return true;
    const std::string& name = (*doc.Styles)[style].DisplayName;
    const std::string text =
        "The list format of the selected paragraphs is style-controlled. Direct formatting cannot be used to "
        "override style-controlled list formatting.\r\rIf you want to change the list formatting characteristics "
        "of the selected paragraphs, please open the \"Format | Style...\" dialog, select the associated \"" +
        name +
        "\" style, click \"Modify > List\", and adjust the list formatting characteristics of this style to "
        "your liking.\r\rWould you like to adjust the list formatting characteristics of the \"" +
        name + "\" style right now?";
    if (ShowMessageBox(text, kMsgConfirm, kButtonsYesNo) == kResultYes)
        EditStyleListFormat(doc, style);
    return false;
}

void SetListDialog(TListDialog dialog) { ListDialog() = std::move(dialog); }

void EditStyleListFormat(TDoc& doc, int32_t styleIndex) {
    if (!doc.Styles || !doc.Styles->ValidIndex(styleIndex))
        return;
    const TStyle& style = (*doc.Styles)[styleIndex];
    TListDialogRequest request;
    request.Caption = "\"" + style.DisplayName + "\" Style - List Format";
    request.StyleIndex = styleIndex;
    // The level offered comes from the style's own list, else from its heading rank, else from its
    // outline level. Heading 3 gives 2, counted from kStyleHeading1.
    if (style.HasList() && style.ParFormat[kParListLevel] != kUndefinedAttr)
        request.Level = style.ParFormat[kParListLevel];
    else if (style.IsHeading())
        request.Level = style.BuiltInId - kStyleHeading1;
    else if (style.ParFormat[kParOutlineLevel] != kUndefinedAttr && style.ParFormat[kParOutlineLevel] < kBodyTextLevel)
        request.Level = style.ParFormat[kParOutlineLevel];
    request.Level = std::clamp(request.Level, 0, kListLevelCount - 1);
    // Missing lists are entered as null so that positions stay in step with handles: handle 5 is
    // at index 4. The dialog works on copies, so cancelling leaves the document's lists untouched.
    for (TAutoListHandle h = 1; h < doc.Lists.End(); ++h) {
        const TAutoList* list = doc.Lists.Get(h);
        request.Lists.push_back(list ? CopyOfList(*list) : nullptr);
    }
    if (!ListDialog() || !ListDialog()(doc, request))
        return; // the copies go with the request
    auto info = new TFormatStyleListInfo;
    info->NewStyles = new TStyleList(&doc);
    info->NewStyles->Assign(*doc.Styles);
    TParFormat& format = (*info->NewStyles)[styleIndex].ParFormat;
    // ChosenList is an index into the request's lists, not a handle. An index outside them, or one
    // with a null entry, means that no list was chosen.
    const bool chosen = request.ChosenList >= 0 && request.ChosenList < static_cast<int32_t>(request.Lists.size()) &&
                        request.Lists[static_cast<size_t>(request.ChosenList)];
    if (chosen) {
        // The chosen list goes in as a new list, so the style does not share one with paragraphs
        // that were formatted directly.
        format[kParList] = doc.Lists.Add(CopyOfList(*request.Lists[static_cast<size_t>(request.ChosenList)]));
        format[kParListLevel] = std::clamp(request.ChosenLevel, 0, kListLevelCount - 1);
    } else {
        format[kParList] = kUndefinedAttr;
        format[kParListLevel] = kUndefinedAttr;
    }
    info->ModifiedStyles.push_back(styleIndex);
    // Moved only now, because the chosen entry was still read from the request above.
    info->Lists = std::move(request.Lists);
    ExecuteCommand(doc, TFormatStyleListArgs{info});
}

// --- Helpers ------------------------------------------------------------------------

std::vector<TFragment> ParagraphsOfList(const TDoc& doc, TAutoListHandle list, int32_t scope) {
    // Gives one fragment per paragraph, so callers can take Start.Par as the item itself.
    std::vector<TFragment> out;
    if (list == kNoAutoList)
        return out;
    int32_t first = 0, last = doc.ParCount() - 1;
    if (scope == kListScopeMainText) {
        last = doc.StoryLastParagraph(kStoryMain);
    } else if (scope == kListScopeHeadersFooters) {
        first = doc.StoryFirstParagraph(kStoryHeadersFooters);
        last = doc.StoryLastParagraph(kStoryHeadersFooters);
    }
    for (int32_t p = std::max(0, first); p <= last; ++p)
        if (doc.Par(p).Format[kParList] == list)
            out.push_back(WholeParagraphs(doc, p, p));
    return out;
}

void GetListLevelFormats(TDoc& doc, TAutoListHandle list, std::array<TParFormat, 9>& parFormats,
                         std::array<TCharFormat, 9>& charFormats) {
    std::array<bool, 9> seen{};
    for (int32_t level = 0; level < kListLevelCount; ++level) {
        ResetParFormat(parFormats[static_cast<size_t>(level)]);
        ResetCharFormat(charFormats[static_cast<size_t>(level)]);
    }
    for (int32_t p = 0; p < doc.ParCount(); ++p) {
        if (ListOf(doc, p) != list || list == kNoAutoList)
            continue;
        const auto level = static_cast<size_t>(EffectiveLevel(doc, p));
        TCharFormat mark;
        // The format at the end of the paragraph, that of its mark, stands for the item's marker.
        doc.CharFormatInParagraph(p, doc.Par(p).CharCount(), mark);
        // The first item of a level is copied as the starting value, and later items are merged
        // into it. Levels without items stay in their reset state.
        if (!seen[level]) {
            parFormats[level] = doc.Par(p).Format;
            charFormats[level] = mark;
            seen[level] = true;
        } else {
            MergeParAttrs(parFormats[level], doc.Par(p).Format);
            MergeCharAttrs(charFormats[level], mark);
        }
    }
    // These slots are cleared so that applying the result does not move a paragraph to another
    // style, list or level.
    for (TParFormat& f : parFormats)
        f[kParStyle] = f[kParList] = f[kParListLevel] = kUndefinedAttr;
}

// True when the selection covers the list's items completely, or those of one level if a level is
// given. One item outside is enough for false, and so is a list without items.
bool ListInSelection(const TDoc& doc, TAutoListHandle list, int32_t level) {
    const TAutoList* l = doc.Lists.Get(list);
    if (!l)
        return false;
    const std::unique_ptr<TCompoundFragment> fragments = doc.SelectionFragments();
    bool any = false;
    for (int32_t p = 0; p < doc.ParCount(); ++p) {
        if (ListOf(doc, p) != list)
            continue;
        if (level != kUndefinedAttr && !l->IsSingleLevel() && EffectiveLevel(doc, p) != level)
            continue;
        any = true;
        bool inside = false;
        for (int32_t i = 0; i < fragments->Count() && !inside; ++i) {
            const TFragment f = fragments->Item(i);
            inside = p >= f.Start.Par && p <= f.End.Par;
        }
        if (!inside)
            return false;
    }
    return any;
}

std::unique_ptr<TAutoList> CopyListIntoDocument(const TAutoList& list, const TDoc* owner, TDoc& target) {
    auto copy = std::make_unique<TAutoList>();
    // Within one document the picture handles stay valid, so copying the levels is enough. For
    // another document the pictures are copied along, and a handle without an object becomes
    // kNoObject.
    if (!owner || owner == &target) {
        copy->AssignLevels(list);
        return copy;
    }
    copy->AssignWithPictures(list, [owner, &target](TObjectHandle picture) {
        TDocObject* object = owner->Objects.Get(picture);
        return object ? CopyObject(target, *object) : kNoObject;
    });
    return copy;
}

// Returns the lowest matching handle. Start numbers are part of the comparison, and a null owner
// means that the list's pictures belong to this document.
TAutoListHandle FindEqualUnstyledList(const TDoc& doc, const TAutoList& list, const TDoc* owner) {
    for (TAutoListHandle h = 1; h < doc.Lists.End(); ++h)
        if (const TAutoList* other = doc.Lists.Get(h);
            other && !StyleUsesList(doc, h) && AutoListsEqual(*other, list, TStartNumbers::Compare, &doc, owner ? owner : &doc))
            return h;
    return kNoAutoList;
}

// Reads each style's own format, so a style that only inherits the list does not count by itself.
bool StyleUsesList(const TDoc& doc, TAutoListHandle list) {
    if (!doc.Styles || list == kNoAutoList)
        return false;
    for (int32_t s = 0; s < doc.Styles->Count(); ++s)
        if ((*doc.Styles)[s].ParFormat[kParList] == list)
            return true;
    return false;
}

TAutoListHandle FindEquivalentList(const TDoc& doc, TAutoListHandle handle, const std::vector<TFragment>& fragments) {
    const TAutoList* list = doc.Lists.Get(handle);
    if (!list || fragments.empty())
        return kNoAutoList;
    std::vector<TFragment> whole;
    for (const TFragment& f : fragments)
        whole.push_back(WholeParagraphs(doc, f.Start.Par, LastParOf(doc, f)));
    // Front and back are taken as the outer ends, so the fragments must come in document order.
    const int32_t firstPar = whole.front().Start.Par;
    const int32_t lastPar = whole.back().End.Par;
    const int story = doc.StoryOfParagraph(firstPar);
    int32_t storyFirst = doc.StoryFirstParagraph(story);
    int32_t storyLast = doc.StoryLastParagraph(story);
    // While a header or footer is edited, the search stays within that one, although the story
    // holds the others too.
    if (story == kStoryHeadersFooters && doc.IsEditingHeaderFooter()) {
        const TFragment area = doc.EditedHeaderFooterRange();
        storyFirst = area.Start.Par;
        storyLast = area.End.Par;
    }
    auto inside = [&whole](int32_t p) {
        return std::any_of(whole.begin(), whole.end(),
                           [p](const TFragment& f) { return p >= f.Start.Par && p <= f.End.Par; });
    };
    // A list that was turned down once is not compared again at its other items; the answer would
    // be the same for these fragments.
    std::set<TAutoListHandle> refused;
    auto candidate = [&](int32_t p) -> TAutoListHandle {
        const TAutoListHandle c = ListOf(doc, p);
        if (c == kNoAutoList || inside(p) || refused.count(c))
            return kNoAutoList;
        const TAutoList& other = *doc.Lists.Get(c);
        if (AutoListsEqual(other, *list, TStartNumbers::Compare, &doc) && !StyleUsesList(doc, c) &&
            ListIsNear(doc, other, c, whole))
            return c;
        refused.insert(c);
        return kNoAutoList;
    };
    // The text above is searched completely before the text below, so a list further up wins over
    // a closer one that follows.
    for (int32_t p = firstPar - 1; p >= storyFirst; --p)
        if (const TAutoListHandle c = candidate(p))
            return c;
    for (int32_t p = lastPar + 1; p <= storyLast; ++p)
        if (const TAutoListHandle c = candidate(p))
            return c;
    return kNoAutoList;
}

void MergeEquivalentLists(TDoc& doc, const TFragment* range, TAutoListHandle firstAdded) {
    const TTrackedPositions saved = CurrentPositions(doc);
    bool merged = false;
    // Handles from firstAdded on are the new lists; the loop starts at 1 at the least, where valid
    // handles begin.
    for (TAutoListHandle added = std::max(firstAdded, 1); added < doc.Lists.End(); ++added) {
        std::vector<TFragment> pars;
        for (const TFragment& f : ParagraphsOfList(doc, added, kListScopeAll))
            if (!range || (f.Start.Par >= range->Start.Par && f.Start.Par <= range->End.Par))
                pars.push_back(f);
        if (pars.empty())
            continue;
        const TAutoListHandle equal = FindEquivalentList(doc, added, pars);
        // Only older lists take in items. With firstAdded 7, list 8 can be merged into list 3 but
        // not into list 7.
        if (equal == kNoAutoList || equal >= firstAdded)
            continue;
        TTrackedPositions tracked = saved;
        ApplyListToFragments(doc, equal, TFragmentsOf(pars).Work, tracked);
        merged = true;
    }
    if (merged)
        RestoreSelection(doc, saved.Selection, saved.Caret);
}

namespace {

bool AnyParagraphUsesList(const TDoc& doc, TAutoListHandle list) {
    for (int32_t p = 0; p < doc.ParCount(); ++p)
        if (doc.Par(p).Format[kParList] == list)
            return true;
    return false;
}

} // namespace

TAutoListHandle ImportStyleList(const TStyleList& source, const TStyleList& destination, TAutoListHandle list) {
    TDoc* from = source.Document();
    TDoc* to = destination.Document();
    // Inside one document the handle is already valid, so no copy is needed.
    if (from == to)
        return list;
    const TAutoList* original = from ? from->Lists.Get(list) : nullptr;
    if (!to || !original)
        return kNoAutoList;
    // Styles that shared a list (the headings of an outline) share its copy:
    // a copy made earlier in this import is still used by nothing, and a
    // list that the document's text or styles use is never taken over.
    for (TAutoListHandle h = 1; h < to->Lists.End(); ++h)
        if (const TAutoList* other = to->Lists.Get(h);
            other && AutoListsEqual(*other, *original, TStartNumbers::Compare, to, from) && !StyleUsesList(*to, h) &&
            !AnyParagraphUsesList(*to, h))
            return h;
    return to->Lists.Add(CopyListIntoDocument(*original, from, *to));
}

void InstallListCommands() {
    // Hooks the list import into the style code, which reaches it through this service when styles
    // move between documents.
    StyleServices().ImportedList = ImportStyleList;
    RecordSeams({"TStyleServices.ImportedList"});
    SetCommandRoutine<kOpApplyList>([](TCommandContext& c, const TApplyListArgs& a) { ApplyList(c.Doc, a.List); });
    SetCommandRoutine<kOpRemoveListFromSelection>(
        [](TCommandContext& c, const TRemoveListFromSelectionArgs&) { RemoveListFromSelection(c.Doc); });
    SetCommandRoutine<kOpRemoveList>([](TCommandContext& c, const TRemoveListArgs& a) { RemoveList(c.Doc, a.List); });
    SetCommandRoutine<kOpStartNewList>(
        [](TCommandContext& c, const TStartNewListArgs& a) { StartNewList(c.Doc, a.List); });
    SetCommandRoutine<kOpChangeListNumberSize>([](TCommandContext& c, const TChangeListNumberSizeArgs& a) {
        ChangeListNumberSize(c.Doc, a.Larger != 0, TApplyChange::Yes);
    });
    SetCommandRoutine<kOpFormatAutoList>([](TCommandContext& c, const TFormatAutoListArgs& a) {
        // Without a definition the command does nothing.
        if (a.Definition)
            FormatList(c.Doc, a.List, *a.Definition);
    });
}

std::vector<int32_t> SelectedListParagraphs(TDoc& doc) {
    std::vector<int32_t> items;
    const std::unique_ptr<TCompoundFragment> fragments = doc.SelectionFragments();
    for (int32_t i = 0; i < fragments->Count(); ++i) {
        const TFragment f = fragments->Item(i);
        // Start and end are ordered first, so a fragment that runs backwards is read as well, and
        // both are kept within the document.
        const int32_t last = std::min(std::max(f.Start.Par, f.End.Par), doc.ParCount() - 1);
        for (int32_t p = std::max(0, std::min(f.Start.Par, f.End.Par)); p <= last; ++p) {
            const int32_t list = doc.Par(p).Format[kParList];
            // When one fragment ends in the paragraph where the next one starts, that paragraph is
            // entered once. The check looks at the last entry only, so it relies on fragments in
            // document order.
            if (list != kUndefinedAttr && list != kNoAutoList && (items.empty() || items.back() != p))
                items.push_back(p);
        }
    }
    return items;
}
