/*
 * Carries out the page-setting, tab and page-shrinking commands as steps of the operation that is
 * open. A page-setting request becomes a mode and one record per section; the step then runs once,
 * which exchanges the records with the sections, and goes to the undo list if a comparison of the
 * settings before and after shows a difference. Shrinking lowers the font size of the main text
 * pass by pass, with a full layout after each. Installing the commands also wraps the engine's
 * page-settings service, so that its changes take the recorded route while an operation is open.
 */
#include "editing/PageCommands.h"

#include "document/DocWindowServices.h"
#include "document/Document.h"
#include "document/PostActions.h"
#include "document/Sections.h"
#include "editing/FormatCommands.h"
#include "editing/OperationEntry.h"
#include "editing/Operations.h"
#include "foundation/base/Seams.h"
#include "foundation/ui/MessageBoxes.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

constexpr int32_t kSmallestFontSize = 2; // half-points
// What the margins leave of the page at the least.
constexpr int32_t kMinTextExtent = 180;
constexpr int32_t kLastPage = 0x7FFFFFFF;

bool Given(int32_t value) { return value != kUndefinedAttr; }

// The limit comes in 64 bits so that sums of page and margin values cannot overflow on the way. It
// is an upper bound and nothing else: a request below it passes unchanged.
int32_t Smaller(int32_t requested, int64_t limit) {
    return static_cast<int32_t>(std::min<int64_t>(requested, limit));
}

// The requested single field, limited by the page P of the section's sequence.
int32_t LimitedField(const TPageParams& request, const TPageParams& p, uint8_t mode) {
    switch (mode) {
    case kPageLeftMargin:
        // On a page 12240 wide with a right margin of 1440, the left margin gets at most 12240 -
        // 1440 - 180 = 10620.
        return Smaller(request.LeftMargin, int64_t{p.PageWidth} - p.RightMargin - kMinTextExtent);
    case kPageRightMargin:
        return Smaller(request.RightMargin, int64_t{p.PageWidth} - p.LeftMargin - kMinTextExtent);
    case kPageTopMargin:
        return Smaller(request.TopMargin, int64_t{p.PageHeight} - p.BottomMargin - kMinTextExtent);
    case kPageBottomMargin:
        return Smaller(request.BottomMargin, int64_t{p.PageHeight} - p.TopMargin - kMinTextExtent);
    case kPageHeaderDistance:
        // Two fifths of the page height: 6336 on a page 15840 high. The product is taken in 64
        // bits before the division.
        return Smaller(request.HeaderDistance, int64_t{p.PageHeight} * 40 / 100);
    default:
        return Smaller(request.FooterDistance, int64_t{p.PageHeight} * 40 / 100);
    }
}

// The writing counterpart of LimitedField. Both take every mode they do not name as the footer
// distance, so the turn and whole-record modes must be handled before either is called.
void SetModeField(TPageParams& p, uint8_t mode, int32_t value) {
    switch (mode) {
    case kPageLeftMargin:
        p.LeftMargin = value;
        break;
    case kPageRightMargin:
        p.RightMargin = value;
        break;
    case kPageTopMargin:
        p.TopMargin = value;
        break;
    case kPageBottomMargin:
        p.BottomMargin = value;
        break;
    case kPageHeaderDistance:
        p.HeaderDistance = value;
        break;
    default:
        p.FooterDistance = value;
        break;
    }
}

// A whole record copies every field; one the request leaves keeps the
// section's value rather than becoming 0x80000000 in the section.
TPageParams WholeRecord(const TPageParams& request, const TPageParams& current) {
    TPageParams p = request;
    // The four margins are missing from this list because the whole-record mode is chosen only
    // when all of them are given.
    for (auto [field, own] : {std::pair{&p.PageWidth, current.PageWidth},
                              std::pair{&p.PageHeight, current.PageHeight},
                              std::pair{&p.HeaderDistance, current.HeaderDistance},
                              std::pair{&p.FooterDistance, current.FooterDistance}})
        if (!Given(*field))
            *field = own;
    ClampPageParams(p);
    // Computed after the clamp, so that the text width fits the values the clamp leaves.
    p.TextWidth = p.PageWidth - p.LeftMargin - p.RightMargin;
    return p;
}

// Copies the settings by value, so a list taken before a change still holds the old values after
// it. The ranges are rebuilt first so that the list follows the sections as they are now.
std::vector<TPageParams> AllSectionSettings(TDoc& doc) {
    std::vector<TPageParams> out;
    doc.RebuildSectionRanges();
    for (const TSection* s : doc.SectionRanges())
        out.push_back(s->PageParams);
    return out;
}

// The four-iterator form also compares the lengths, so lists with different numbers of sections
// are unequal.
bool SameSettings(const std::vector<TPageParams>& a, const std::vector<TPageParams>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), PageSettingsEqual);
}

// The page layout from the first page to the end, in the status nesting.
void PaginateEverything(TDoc& doc) {
    DocShellServices().PushStatus();
    try {
        doc.Paginate(0, kLastPage, 0);
    } catch (...) {
        // The status has to be popped on both ways out, or the nesting would stay one level too
        // deep after a failed layout.
        DocShellServices().PopStatus();
        throw;
    }
    DocShellServices().PopStatus();
}

// Takes back and frees the steps the open operation got after the first `keep`.
void TakeBackStepsAfter(TOperation* op, size_t keep) {
    if (!op)
        return;
    // Undone from last to first, because each step expects the state that the steps after it
    // started from. Nothing is freed until all of them are undone.
    for (size_t i = op->Steps.size(); i-- > keep;)
        op->Steps[i]->Undo();
    while (op->Steps.size() > keep)
        op->Steps.pop_back();
}

using TPageSettingsService = std::function<bool(TDoc&, const TFragment&, const TPageParams&)>;
using TPageSettingsFunction = bool (*)(TDoc&, const TFragment&, const TPageParams&);

// The engine's own form, kept when the recorded form replaces it.
TPageSettingsService& DirectPageSettings() {
    static TPageSettingsService direct;
    return direct;
}

// Returns whether a setting of some section changed. Without a current operation the call goes to
// the engine's direct form.
bool ChangePageSettingsRecorded(TDoc& doc, const TFragment& range, const TPageParams& params) {
    if (!CurrentOperation(doc)) {
        const TPageSettingsService& direct = DirectPageSettings();
        // Calling an empty std::function throws, so a direct form that was not set gives false
        // instead.
        return direct && direct(doc, range, params);
    }
    const std::vector<TPageParams> before = AllSectionSettings(doc);
    ChangePageSettings(doc, params, range);
    return !SameSettings(before, AllSectionSettings(doc));
}

} // namespace

uint8_t PageParamsModeOf(const TPageParams& r) {
    // The order of the tests decides: a request with just the left and top margins gives the
    // left-margin mode, and the top margin is then not applied.
    if (Given(r.LeftMargin))
        return Given(r.RightMargin) && Given(r.TopMargin) && Given(r.BottomMargin) ? kPageWhole : kPageLeftMargin;
    if (Given(r.RightMargin))
        return kPageRightMargin;
    if (Given(r.TopMargin))
        return kPageTopMargin;
    if (Given(r.BottomMargin))
        return kPageBottomMargin;
    if (Given(r.HeaderDistance))
        return kPageHeaderDistance;
    if (Given(r.FooterDistance))
        return kPageFooterDistance;
    return kPageTurn;
}

// The records are filled with the new values. Redo exchanges them with the sections' own, so the
// step that reaches the undo list holds the old ones.
void ChangePageSettings(TDoc& doc, const TPageParams& request, const TFragment& range) {
    auto step = std::make_unique<TChangePageParamsOperation>(doc);
    step->Range = range;
    step->Mode = PageParamsModeOf(request);

    const std::vector<TPageParams> before = AllSectionSettings(doc);
    const std::vector<TSection*> sections = doc.SectionsInRange(range);
    step->Params.resize(sections.size());
    for (size_t i = sections.size(); i-- > 0;) {
        TPageParams& record = step->Params[i];
        switch (step->Mode) {
        case kPageWhole:
            record = WholeRecord(request, sections[i]->PageParams);
            break;
        // A turn needs no values here: the step stores each section's record itself when it runs.
        case kPageTurn:
            break;
        default: {
            record = sections[i]->PageParams;
            // The limits come from the first section of the continuous sequence, while the record
            // being edited is the section's own.
            const TPageParams& p = doc.FirstSectionOfSequence(sections[i]->FirstPar).PageParams;
            SetModeField(record, step->Mode, LimitedField(request, p, step->Mode));
            break;
        }
        }
    }

    step->Redo();
    doc.LatestPostActions().Caret = doc.Caret;
    doc.MergePostActions();
    // Settings the sections have already make no undo entry.
    if (SameSettings(before, AllSectionSettings(doc)))
        return;
    AddSubOperation(doc, std::move(step));
}

void FormatTabs(TDoc& doc, const TTabChange& request) {
    TCompoundFragment fragments;
    if (doc.HasSelection())
        fragments.Assign(doc.Selection);
    else
        fragments.SetSingle(doc.Caret.Par, doc.Caret.Offset, doc.Caret.Par, doc.Caret.Offset);

    const int32_t defaultBefore = doc.DefaultTabWidth;
    TTabChange change = request;
    // This points to a local, which is enough because the step's constructor makes its own copy of
    // the fragments.
    change.Fragments = &fragments;
    auto step = std::make_unique<TFormatTabsOperation>(doc, change);
    step->Redo();
    // A request that changes nothing leaves the operation empty.
    if (doc.DefaultTabWidth == defaultBefore && (!step->Inner || step->Inner->IsEmpty()))
        return;
    AddSubOperation(doc, std::move(step));
}

void ShrinkPageCount(TDoc& doc) {
    // The page count is read right after this and decides whether there is anything to shrink, so
    // the layout has to be current.
    doc.RepaginateAll();
    if (doc.PageCount() == 1) {
        ShowInfo("Cannot shrink page count. Document has only one page.");
        return;
    }

    TCompoundFragment kept;
    // Each pass selects the whole main text, so the user's selection and caret are kept here and
    // put back after the loop.
    kept.Assign(doc.Selection);
    const TTextPos keptCaret = doc.Caret;
    // Three pushes, matched by PopFlagsN(3) on the normal and on the failing way out. Another push
    // here means changing both counts.
    doc.PushFlags(kFlagKeepSelection);
    doc.PushFlags(kFlagNoControlsLayout);
    doc.PushFlagsOff(kFlagPagesLaidOut);

    TOperation* op = CurrentOperation(doc);
    // Marks where this command's own steps begin, so that taking them back leaves earlier steps of
    // the same operation alone.
    const size_t stepsBefore = op ? op->Steps.size() : 0;
    try {
        for (;;) {
            const TFragment main = doc.MainTextRange();
            doc.SetSelection(main.Start.Par, main.Start.Offset, TDoc::kSelNoUIRefresh | TDoc::kSelReplace,
                             main.End.Offset, main.End.Par);
            const size_t stepsNow = op ? op->Steps.size() : 0;
            // Tested before the size is lowered: at 2 half-points, that is 1 point, the command
            // gives up, takes its steps back and lays the pages out again at the old sizes.
            if (doc.CurCharFormat[kCharSize] == kSmallestFontSize) {
                TakeBackStepsAfter(op, stepsBefore);
                PaginateEverything(doc);
                ShowInfo("Cannot shrink page count.");
                break;
            }
            // Read anew in each pass, yet equal to the count at the start, since a pass that
            // changes it ends the loop.
            const int32_t pages = doc.PageCount();
            StepFontAttribute(doc, nullptr, nullptr, kCharSize, -1);
            PaginateEverything(doc);
            if (doc.PageCount() != pages)
                break;
            // A pass that lowered nothing would repeat for ever.
            if (op && op->Steps.size() == stepsNow) {
                TakeBackStepsAfter(op, stepsBefore);
                PaginateEverything(doc);
                ShowInfo("Cannot shrink page count.");
                break;
            }
        }
    } catch (...) {
        doc.PopFlagsN(3);
        throw;
    }

    doc.Selection.Assign(kept);
    doc.Caret = keptCaret;
    // Has to follow the restoring of selection and caret, or the current formats would still
    // describe the whole main text.
    doc.UpdateSelectionFormats();
    TPostActions& request = doc.LatestPostActions();
    request.Selection.Assign(doc.Selection);
    request.Caret = doc.Caret;
    request.FullRefresh = true;
    doc.MergePostActions();
    doc.PopFlagsN(3);
}

void InstallPageCommands() {
    SetCommandRoutine<kOpChangePageSettings>([](TCommandContext& c, const TChangePageSettingsArgs& a) {
        if (!a.Request)
            return;
        // A call without a range applies to the span of the selection.
        ChangePageSettings(c.Doc, *a.Request, a.Range ? *a.Range : c.Doc.Selection.GetSpan());
    });
    SetCommandRoutine(kOpShrinkPageCount, [](TCommandContext& c) { ShrinkPageCount(c.Doc); });
    SetCommandRoutine<kOpFormatTabs>([](TCommandContext& c, const TFormatTabsArgs& a) {
        if (a.Change)
            FormatTabs(c.Doc, *a.Change);
    });

    TPageSettingsService& service = DocEditingServices().ChangePageSettings;
    // target gives null unless the service holds a plain function of exactly this type. The test
    // below keeps a second installation from saving the recorded form as the direct one, which
    // would then call itself without end when no operation is open.
    const TPageSettingsFunction* installed = service.target<TPageSettingsFunction>();
    if (!installed || *installed != &ChangePageSettingsRecorded)
        DirectPageSettings() = service;
    service = &ChangePageSettingsRecorded;
    RecordSeams({"TDocEditingServices.ChangePageSettings"});
}
