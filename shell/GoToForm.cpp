/*
 * Drives a small window that moves the caret to a chosen page, section, paragraph, line, note or
 * bookmark of the active document. RefreshGoTo is the centre: it rereads the document, rebuilds
 * the targets and the current index through CollectGoToTargets, and sets the controls to match.
 * The Previous and Next/Go buttons refresh first, work out a zero-based target and hand its
 * position to MoveTo, which refreshes again from the new caret. While Updating is set, changes
 * made to the controls by code don't run the handlers that would refresh once more.
 */
#include "shell/GoToForm.h"

#include "commands/CommandManager.h"
#include "dialogs/misc/BookmarkForm.h"
#include "document/DocView.h"
#include "document/Document.h"
#include "document/Line.h"
#include "document/Page.h"
#include "document/Paragraph.h"
#include "document/Sections.h"
#include "editing/Bookmarks.h"
#include "editing/Marks.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/text/CodePages.h"
#include "foundation/ui/NumericInput.h"
#include "platform/Controls.h"
#include "platform/Forms.h"
#include "platform/Screen.h"
#include "shell/DocDispatcher.h"
#include "shell/MainForm.h"

#include <algorithm>
#include <climits>
#include <memory>

namespace {

constexpr int32_t kHelpContext = 6100;
constexpr int32_t kLeaveHeaderFooter = 7200;

// Holds the one window. It is null until CreateGoToForm runs and again after FreeGoToForm, so
// callers of GoToForm must allow for null.
std::unique_ptr<TGoToForm>& Instance() {
    static std::unique_ptr<TGoToForm> form;
    return form;
}

// Turns a length given for 96 pixels per inch into one for the screen, cutting off fractions: 417
// at 144 pixels per inch gives 625.
int Scaled(int value) { return value * platform::ScreenPixelsPerInch() / 96; }

// The bounds are used as given, so callers pass them through Scaled first.
template <class T>
T* Make(platform::TWinControl* parent, int left, int top, int width, int height) {
    auto* control = new T(parent);
    control->SetParent(parent);
    control->SetBounds(left, top, width, height);
    return control;
}

struct TKindText {
    const char16_t* Item;
    const char* Prompt;
};
// The order matters: FillKinds stores an entry's index as its kind, and RefreshGoTo uses that kind
// to look up the prompt here. Page must stay first, because FillKinds leaves it out by starting at
// 1.
constexpr TKindText kKinds[] = {
    {u"Page", "&Enter page number:"},         {u"Section", "&Enter section number:"},
    {u"Paragraph", "&Enter paragraph number:"}, {u"Line", "&Enter line number:"},
    {u"Bookmark", "&Choose bookmark:"},       {u"Footnote", "&Enter footnote number"},
    {u"Endnote", "&Enter endnote number"},
};

// The list item's data is its kind.
intptr_t KindAt(const platform::TListBox& list, int index) { return list.Items().at(size_t(index)).Data; }

// An empty string is no number, which makes GoToTargetIndex refuse a lone plus or minus sign.
bool IsDigits(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The index of the last item whose start is at or before the position.
int32_t IndexAtOrBefore(const std::vector<TTextPos>& starts, const TTextPos& pos) {
    // Stays -1 when the position lies before the first start. With several matches the last one
    // counts, so the starts are expected in document order.
    int32_t found = -1;
    for (size_t i = 0; i < starts.size(); ++i)
        if (starts[i] <= pos)
            found = static_cast<int32_t>(i);
    return found;
}

TTextPos At(int32_t par, int32_t offset) {
    TTextPos pos;
    pos.Par = par;
    pos.Offset = offset;
    return pos;
}

// Gathers the notes whose range starts in the given story. A target is the start of the paragraph
// where the note begins, while the full range serves to find the note that holds the caret, both
// ends included.
void CollectNotes(TDoc& doc, int story, TGoToTargets& targets) {
    std::vector<TFragment> ranges;
    for (TObjectHandle mark : SortedMarks(doc)) {
        const TField* field = doc.Fields.Get(mark);
        TFragment range;
        if (field && field->Kind == kFieldNote && doc.MarkRange(mark, range) &&
            doc.StoryOfParagraph(range.Start.Par) == story)
            ranges.push_back(range);
    }
    for (const TFragment& range : ranges)
        targets.Starts.push_back(At(range.Start.Par, 0));
    targets.Maximum = static_cast<int32_t>(ranges.size());
    // Searched from the last, so that the innermost note wins.
    for (int32_t i = targets.Maximum - 1; i >= 0; --i) {
        const TFragment& r = ranges[size_t(i)];
        if (r.Start <= doc.Caret && doc.Caret <= r.End) {
            targets.Current = i;
            break;
        }
    }
}

} // namespace

// Turns the typed text into a zero-based target. An empty text means the item after the current
// one, a signed number is relative, and a plain number counts from 1. With current 4 and maximum
// 6, "-2" gives 2, "+2" stops at 5 and "3" gives 2. A plain number is not limited at the top here;
// GoToBtnClick does that.
bool GoToTargetIndex(const std::string& textIn, int32_t current, int32_t maximum, int32_t& target) {
    if (textIn.empty()) {
        target = current + 1;
        return true;
    }
    const char sign = textIn[0] == '-' || textIn[0] == '+' ? textIn[0] : 0;
    const std::string digits = sign ? textIn.substr(1) : textIn;
    // Nine digits are at most 999999999, which fits in int32_t, so stoi can't overflow and adding
    // the current index still leaves room.
    if (!IsDigits(digits) || digits.size() > 9)
        return false;
    const int32_t n = std::stoi(digits);
    if (sign == '-')
        target = std::max(1, current - n + 1) - 1;
    else if (sign == '+')
        target = std::min(maximum, current + n + 1) - 1;
    else {
        if (n < 1)
            return false;
        target = n - 1;
    }
    return true;
}

// Lists where each item of a kind starts, how many there are and which one holds the caret.
// Current is a zero-based index into Starts. Bookmarks fall to the default case and give an empty
// result, since RefreshGoTo handles them by name.
TGoToTargets CollectGoToTargets(TDoc& doc, uint8_t kind) {
    TGoToTargets t;
    switch (kind) {
    case kGoToPage: {
        // The whole document is paginated first, because the page list is walked to its end below.
        PaginateToPageCount(doc, INT32_MAX);
        for (int32_t p = 0; p < doc.PageCount(); ++p) {
            const TPage& page = *doc.Pages[size_t(p)];
            // A page without lines is skipped forward to the next that has one.
            TTextPos start = At(INT32_MAX, 0);
            if (!page.MainLines.empty()) {
                const TLine& line = *page.MainLines.front();
                start = At(line.Par->Index, line.FirstChar);
            }
            t.Starts.push_back(start);
        }
        t.Maximum = doc.PageCount();
        // Runs before the pages without lines get a borrowed start, so such a page can't become
        // the current one. Otherwise an empty last page, which borrows the start of the last body
        // paragraph, would count as current with the caret there.
        for (int32_t p = t.Maximum - 1; p >= 0; --p)
            if (t.Starts[size_t(p)].Par != INT32_MAX) {
                if (t.Starts[size_t(p)] <= doc.Caret) {
                    t.Current = p;
                    break;
                }
            }
        if (t.Current < 0 && t.Maximum > 0)
            t.Current = 0;
        // Walks backwards so that the nearest later page with lines is known. With starts at
        // paragraph 0, none and 12, the middle page gets 12. With no later page to borrow from, it
        // gets the last body paragraph.
        for (int32_t p = t.Maximum - 1, next = INT32_MAX; p >= 0; --p) {
            if (t.Starts[size_t(p)].Par == INT32_MAX)
                t.Starts[size_t(p)] = next == INT32_MAX ? At(doc.StoryCounts[kStoryMain] - 1, 0) : t.Starts[size_t(next)];
            else
                next = p;
        }
        break;
    }
    case kGoToSection: {
        doc.RebuildSectionRanges();
        for (TSection* section : doc.SectionRanges())
            t.Starts.push_back(At(section->FirstPar, 0));
        const int32_t lastMain = std::max(0, doc.StoryCounts[kStoryMain] - 1);
        const TSection& last = doc.SectionOfParagraph(lastMain);
        const auto& ranges = doc.SectionRanges();
        // The section of the last body paragraph closes the count, and the resize below drops the
        // starts of sections after it.
        t.Maximum = static_cast<int32_t>(std::find(ranges.begin(), ranges.end(), &last) - ranges.begin()) + 1;
        t.Starts.resize(size_t(std::min<int32_t>(t.Maximum, int32_t(t.Starts.size()))));
        t.Current = IndexAtOrBefore(t.Starts, doc.Caret);
        break;
    }
    case kGoToParagraph: {
        const int story = doc.StoryOfParagraph(doc.Caret.Par);
        const int32_t first = doc.StoryFirstParagraph(story);
        const int32_t last = doc.StoryLastParagraph(story);
        int32_t before = 0;
        for (int32_t p = first; p <= last; ++p) {
            // Paragraphs of at most one character are neither counted nor listed, so the numbers
            // run over paragraphs with more text than that.
            if (doc.Par(p).CharCount() <= 1)
                continue;
            t.Starts.push_back(At(p, 0));
            if (p < doc.Caret.Par)
                ++before;
        }
        // The number of counted paragraphs before the caret's own is also the index of the caret's
        // paragraph when that one is counted.
        t.Current = before;
        // Taken before the extra entry is added, so it equals the final size of Starts: three
        // counted paragraphs give a maximum of 4, and number 4 leads to the start of the story's
        // last paragraph.
        t.Maximum = static_cast<int32_t>(t.Starts.size()) + 1;
        // Past the last counted paragraph lies the body's last paragraph.
        t.Starts.push_back(At(last, 0));
        break;
    }
    case kGoToLine: {
        PaginateToPageCount(doc, INT32_MAX);
        for (const auto& page : doc.Pages)
            for (const TLine* line : page->MainLines) {
                const TTextPos start = At(line->Par->Index, line->FirstChar);
                // Both ends of a line match, and a later match replaces an earlier one. When one
                // line covers offsets 0 to 40 and the next starts at 40, a caret at 40 belongs to
                // the second.
                if (line->Par->Index == doc.Caret.Par && line->FirstChar <= doc.Caret.Offset &&
                    doc.Caret.Offset <= line->FirstChar + line->CharCount)
                    t.Current = static_cast<int32_t>(t.Starts.size());
                t.Starts.push_back(start);
            }
        t.Maximum = static_cast<int32_t>(t.Starts.size());
        break;
    }
    case kGoToFootnote: CollectNotes(doc, kStoryFootnotes, t); break;
    case kGoToEndnote: CollectNotes(doc, kStoryEndnotes, t); break;
    default: break;
    }
    return t;
}

TGoToForm::TGoToForm() : TFormEx(nullptr) {
    SetCaption("Go To");
    SetBorderStyle(platform::TBorderStyle::Dialog);
    SetFormStyle(platform::TFormStyle::StayOnTop);
    SetHelpContext(kHelpContext);
    SetBounds(Left(), Top(), Scaled(417), Scaled(102));

    GoToLbl = Make<platform::TLabel>(this, Scaled(8), Scaled(6), Scaled(120), Scaled(16));
    GoToLbl->SetCaption("G&o to:");
    GoToLstBx = Make<platform::TListBox>(this, Scaled(8), Scaled(22), Scaled(120), Scaled(74));
    GoToLstBx->OnClick = [this](platform::TComponent*) { SetupForm(true); };
    NumLbl = Make<platform::TLabel>(this, Scaled(140), Scaled(6), Scaled(180), Scaled(16));
    NumUpDnEdt = Make<TUpDownEdit>(this, Scaled(140), Scaled(22), Scaled(180), Scaled(22));
    NumUpDnEdt->SetNrOfDigitsAfterSeparator(0);
    NumUpDnEdt->Min = 1;
    // Relative entries such as "-2" lie below Min, so the text is judged by GoToTargetIndex when
    // the button is pressed.
    NumUpDnEdt->RangeCheck = false;
    // An empty edit stands for the next item.
    NumUpDnEdt->SetEmpty(true);
    // Attached only after the edit was emptied, so that this change can't start a refresh while
    // controls that RefreshGoTo uses are not made yet.
    NumUpDnEdt->OnChange = [this](platform::TComponent*) { SetupForm(false); };
    NameCmbBx = new platform::TComboBox(this, platform::TComboStyle::DropDownList);
    NameCmbBx->SetParent(this);
    NameCmbBx->SetBounds(Scaled(140), Scaled(22), Scaled(180), Scaled(22));
    SortByLbl = Make<platform::TLabel>(this, Scaled(140), Scaled(52), Scaled(180), Scaled(16));
    SortByLbl->SetCaption("&Sort bookmarks by:");
    SortByNameRadBtn = Make<platform::TRadioButton>(this, Scaled(140), Scaled(70), Scaled(80), Scaled(18));
    SortByNameRadBtn->SetText("Na&me");
    SortByLocatRadBtn = Make<platform::TRadioButton>(this, Scaled(224), Scaled(70), Scaled(96), Scaled(18));
    SortByLocatRadBtn->SetText("&Location");
    for (platform::TRadioButton* b : {SortByNameRadBtn, SortByLocatRadBtn})
        b->OnClick = [this](platform::TComponent*) { SortByRadBtnClick(); };
    PrevBtn = Make<platform::TButton>(this, Scaled(332), Scaled(8), Scaled(77), Scaled(24));
    PrevBtn->SetCaption("&Previous");
    PrevBtn->OnClick = [this](platform::TComponent*) { PrevBtnClick(); };
    GoToBtn = Make<platform::TButton>(this, Scaled(332), Scaled(38), Scaled(77), Scaled(24));
    GoToBtn->SetCaption("&Next");
    GoToBtn->SetDefault(true);
    GoToBtn->OnClick = [this](platform::TComponent*) { GoToBtnClick(); };
    CloseBtn = Make<platform::TButton>(this, Scaled(332), Scaled(68), Scaled(77), Scaled(24));
    CloseBtn->SetCaption("Close");
    CloseBtn->SetCancel(true);
    CloseBtn->OnClick = [this](platform::TComponent*) { CloseBtnClick(); };
    FillKinds(true);
    GoToLstBx->SetItemIndex(0);
}

TGoToForm::~TGoToForm() = default;

// Rebuilds the list and keeps the selected kind, which must be read before the items are cleared.
// If Page was selected and is now left out, SelectKind falls back to the first item, Section.
// Updating is false on return, so a caller that had it set must set it again.
void TGoToForm::FillKinds(bool withPages) {
    const uint8_t kind = GoToLstBx->ItemCount() > 0 ? Kind() : uint8_t(kGoToPage);
    Updating = true;
    GoToLstBx->ClearItems();
    for (uint8_t k = withPages ? 0 : 1; k < 7; ++k)
        GoToLstBx->AddItem(kKinds[k].Item, k);
    Updating = false;
    SelectKind(kind);
}

// With nothing selected the first item counts. The list must not be empty, which is why FillKinds
// checks the item count before calling this.
uint8_t TGoToForm::Kind() const {
    const int index = GoToLstBx->ItemIndex();
    return uint8_t(KindAt(*GoToLstBx, index < 0 ? 0 : index));
}

// Selects the first item if the kind is not in the list. Updating goes back to its former value,
// so this may be called from inside a guarded stretch.
void TGoToForm::SelectKind(uint8_t kind) {
    int index = 0;
    for (int i = 0; i < GoToLstBx->ItemCount(); ++i)
        if (KindAt(*GoToLstBx, i) == kind)
            index = i;
    const bool was = Updating;
    Updating = true;
    GoToLstBx->SetItemIndex(index);
    Updating = was;
}

void TGoToForm::ShowGoTo(uint8_t kind) {
    TDoc* doc = GetActiveDocument();
    // Header and footer editing is left first, so that the targets are then collected with that
    // mode ended.
    if (doc && doc->IsEditingHeaderFooter())
        CommandManager().ExecuteCommand(kLeaveHeaderFooter);
    // Placed only the first time, so a later call leaves the window where the user moved it.
    if (!m_placed && FormServices().PlaceFormAtBottom) {
        FormServices().PlaceFormAtBottom(*this, true);
        m_placed = true;
    }
    if (kind != kGoToKeepKind)
        SelectKind(kind);
    RefreshGoTo();
    Show();
    BringToFront();
    NumUpDnEdt->SetFocus();
}

// Brings the controls in line with the active document and its caret; without a document nothing
// changes. It sets Updating throughout, except around FillKinds, and clears it at the end.
void TGoToForm::RefreshGoTo() {
    TDoc* doc = GetActiveDocument();
    if (!doc)
        return;
    Updating = true;
    const bool draft = doc->ViewMode == kViewDraft;
    const bool listsPages = GoToLstBx->ItemCount() > 0 && KindAt(*GoToLstBx, 0) == kGoToPage;
    // True when the list doesn't suit the view: a draft view with Page listed, or another view
    // without it. Only then is the list rebuilt.
    if (draft == listsPages) {
        Updating = false;
        FillKinds(!draft);
        Updating = true;
    }
    const uint8_t kind = Kind();
    NumLbl->SetCaption(kKinds[kind].Prompt);
    const bool bookmarks = kind == kGoToBookmark;
    if (bookmarks) {
        const std::vector<std::string> names = BookmarkNames(*doc);
        // The box is refilled only when the names or their order changed. Otherwise the user's
        // choice would jump back to the first bookmark at each refresh, including the one
        // GoToBtnClick makes before it reads the choice.
        if (names != m_names) {
            m_names = names;
            NameCmbBx->ClearItems();
            for (const std::string& name : names)
                NameCmbBx->AddItem(AnsiToWide(name, 1252));
            NameCmbBx->SetItemIndex(names.empty() ? -1 : 0);
        }
        CurrentIndex = NameCmbBx->ItemIndex();
        m_targets = {};
    } else {
        m_targets = CollectGoToTargets(*doc, kind);
        CurrentIndex = m_targets.Current;
        // Keeps Max from falling below Min, which is 1, when there are no targets.
        NumUpDnEdt->Max = std::max(1, m_targets.Maximum);
    }
    NameCmbBx->SetVisible(bookmarks);
    NumUpDnEdt->SetVisible(!bookmarks);
    SortByLbl->SetVisible(bookmarks);
    SortByNameRadBtn->SetVisible(bookmarks);
    SortByLocatRadBtn->SetVisible(bookmarks);
    if (bookmarks) {
        PrevBtn->SetEnabled(false);
        GoToBtn->SetCaption("&Go");
        GoToBtn->SetEnabled(!m_names.empty());
    } else {
        const bool empty = NumUpDnEdt->Text().empty();
        // Previous is a plain step back, so it is off while a number is typed and on the first
        // item.
        PrevBtn->SetEnabled(empty && CurrentIndex >= 1);
        const bool notes = kind == kGoToFootnote || kind == kGoToEndnote;
        if (empty || (notes && m_targets.Maximum == 0)) {
            GoToBtn->SetCaption("&Next");
            // Off on the last item: with 5 pages and the caret on the fifth, CurrentIndex is 4 and
            // 4 < 4 fails. Without notes it stays off even if a number is typed.
            GoToBtn->SetEnabled(!(notes && m_targets.Maximum == 0) && CurrentIndex < m_targets.Maximum - 1);
        } else {
            GoToBtn->SetCaption("&Go");
            GoToBtn->SetEnabled(true);
        }
    }
    // Set while Updating is still true, so that SortByRadBtnClick returns early and doesn't run a
    // sort command.
    SortByNameRadBtn->SetChecked(Options().Internal.BkmkSort == 0);
    SortByLocatRadBtn->SetChecked(Options().Internal.BkmkSort == 1);
    Updating = false;
}

void TGoToForm::Activate(bool active) {
    if (active)
        FormActivate();
    else
        FormDeactivate();
}

void TGoToForm::FormActivate() {
    RefreshGoTo();
    if (TMainForm* main = GetMainForm())
        main->ShowFakeCaret();
}

void TGoToForm::FormDeactivate() {
    if (TMainForm* main = GetMainForm())
        main->HideFakeCaret();
}

// Runs on a click in the list of kinds and on each change of the number. A new kind empties the
// edit, so a number typed for pages isn't taken for lines; Updating keeps that from calling this
// method again.
void TGoToForm::SetupForm(bool fromList) {
    if (Updating)
        return;
    if (fromList) {
        Updating = true;
        NumUpDnEdt->SetEmpty(true);
        Updating = false;
    }
    RefreshGoTo();
}

void TGoToForm::SortByRadBtnClick() {
    if (Updating)
        return;
    // The command runs before the refresh, which reads the sort setting and the bookmark names
    // again.
    CommandManager().ExecuteCommand(SortByLocatRadBtn->Checked() ? 4535 : 4534);
    RefreshGoTo();
}

// The position may refer into m_targets, as both callers pass an element of Starts. RefreshGoTo
// replaces that list, so the position must not be used after it. The refresh also makes the next
// step start from the new caret.
void TGoToForm::MoveTo(TDoc& doc, const TTextPos& pos) {
    doc.SetCaretAt(pos.Par, pos.Offset, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
    doc.ScrollCaretIntoView(2);
    RefreshGoTo();
    NumUpDnEdt->SetFocus();
    // The caret shown for this window follows to the new place.
    if (TMainForm* main = GetMainForm())
        main->ShowFakeCaret();
}

void TGoToForm::GoToBtnClick() {
    TDoc* doc = GetActiveDocument();
    if (!doc)
        return;
    // The caret or the document may have changed since the last refresh, and relative targets
    // count from CurrentIndex.
    RefreshGoTo();
    if (Kind() == kGoToBookmark) {
        const int index = NameCmbBx->ItemIndex();
        // The index is -1 when there are no bookmarks.
        if (index >= 0 && size_t(index) < m_names.size())
            GoToBookmark(*doc, m_names[size_t(index)], true);
        RefreshGoTo();
        NameCmbBx->SetFocus();
        if (TMainForm* main = GetMainForm())
            main->ShowFakeCaret();
        return;
    }
    int32_t target = 0;
    if (!GoToTargetIndex(NumUpDnEdt->Text(), CurrentIndex, m_targets.Maximum, target)) {
        NumUpDnEdt->ShowValidationError();
        return;
    }
    // A signed entry with a maximum of 0 can give -1.
    if (m_targets.Starts.empty() || target < 0)
        return;
    // A number past the end leads to the last target: "99" with five pages gives 98, cut to 4.
    target = std::min<int32_t>(target, int32_t(m_targets.Starts.size()) - 1);
    MoveTo(*doc, m_targets.Starts[size_t(target)]);
}

// Steps back from the caret's item without reading the edit. The checks are repeated after the
// refresh because the index may differ from the one the button was enabled for.
void TGoToForm::PrevBtnClick() {
    TDoc* doc = GetActiveDocument();
    if (!doc)
        return;
    RefreshGoTo();
    if (Kind() == kGoToBookmark || CurrentIndex < 1 || m_targets.Starts.empty())
        return;
    int32_t target = CurrentIndex - 1;
    target = std::min<int32_t>(target, int32_t(m_targets.Starts.size()) - 1);
    MoveTo(*doc, m_targets.Starts[size_t(target)]);
}

TGoToForm* GoToForm() { return Instance().get(); }

// A second call keeps the existing window.
void CreateGoToForm() {
    if (!Instance())
        Instance() = std::make_unique<TGoToForm>();
}

void FreeGoToForm() { Instance().reset(); }
