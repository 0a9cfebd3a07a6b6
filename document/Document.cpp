/*
 * Holds a document's state and ties together its paragraphs, flags, zoom, scrolling and window.
 * Paragraphs of all stories lie in one list, and the per-story counts alone say where each story
 * begins, so the two must change together. A zoom change goes through SetZoom, which stores the
 * percentage, lets ApplyScale rebuild the pixel scale that the unit conversions read, rearranges
 * the pages and then scrolls back to the same spot. Requests to the shell go through m_window,
 * which may be null, and through the hooks in DocShellServices. Temporary modes are flags pushed
 * before a step and popped in reverse order after it.
 */
#include "document/Document.h"
#include "document/Hyphenation.h"
#include "document/Page.h"
#include "document/Words.h"

#include "foundation/settings/Options.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/system/SystemInfo.h"
#include "platform/Screen.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace {
int32_t g_documentCounter = 0;

// Rounds half away from zero, which is half up for the positive lengths the
// conversions see; computed in 64 bits so that large twips values cannot overflow.
int32_t DivRound(int64_t numerator, int64_t denominator) {
    // A scale that is still zero gives 0 instead of a division trap.
    if (denominator == 0)
        return 0;
    if (denominator < 0) {
        numerator = -numerator;
        denominator = -denominator;
    }
    // Half the denominator is added to the magnitude before the truncating division: 5 / 2 becomes
    // (5 + 1) / 2 = 3, and -5 / 2 becomes -3.
    const int64_t half = denominator / 2;
    const int64_t q = numerator >= 0 ? (numerator + half) / denominator : -((-numerator + half) / denominator);
    // The lower bound is one above INT32_MIN so that a caller may negate the result, as the font
    // height conversions do.
    return static_cast<int32_t>(std::clamp<int64_t>(q, INT32_MIN + 1, INT32_MAX));
}

// px × zoom / 100 where a remainder of 50 or more rounds up.
int32_t ZoomPixels(int32_t px, int32_t zoom) {
    if (zoom == 100)
        return px;
    return DivRound(static_cast<int64_t>(px) * zoom, 100);
}

// An empty paragraph still carries one record, its paragraph end. StreamChanged comes last because
// the stream is written directly here.
void MakeEmptyParagraph(TPar& par) {
    par.Format = DefaultParFormat();
    par.Stream.Clear();
    AppendObjectRecord(par.Stream, kItemSpecialChar, kCodeParEnd);
    par.StreamChanged();
}

// Buffers shared by all documents. Started tells whether StartDocumentEngine has sized them since
// the start or since the last FreeDocumentEngine.
struct TEngineState {
    TMemory ReadBuffer;
    TMemory Scratch1;
    TMemory Scratch2;
    TMemory PageRects;
    bool Started = false;
};
// Built on first call, so code that runs during static initialisation can use it whatever the
// order of the source files.
TEngineState& Engine() {
    static TEngineState state;
    return state;
}
} // namespace

// --- Secrets -------------------------------------------------------------------

void TSecretText::Assign(std::string_view text) {
    // The old secret is cleared before its buffer is replaced. The new text must therefore not be
    // a view into this object's own buffer.
    Wipe();
    if (text.empty())
        return;
    // No terminating zero is stored; m_size is the sole record of the length, and the text may
    // contain zero bytes.
    m_data = std::make_unique<char[]>(text.size());
    std::memcpy(m_data.get(), text.data(), text.size());
    m_size = text.size();
}

void TSecretText::Wipe() {
    if (m_data) {
        // Volatile stores, so that the compiler cannot drop the clearing of a
        // buffer that is about to be freed.
        volatile char* p = m_data.get();
        for (size_t i = 0; i < m_size; ++i)
            p[i] = 0;
    }
    // With no buffer the loop is skipped and this does nothing, so Wipe may be called repeatedly.
    m_data.reset();
    m_size = 0;
}

// --- Life cycle ----------------------------------------------------------------

int32_t NextDocumentNumber() { return ++g_documentCounter; }

// Takes over windows that outlive their document. The default sink receives the pointer by value
// and so destroys the window at once; assigning another function through the reference lets the
// shell keep it.
std::function<void(std::unique_ptr<TDocWindow>)>& TDoc::DetachedWindowSink() {
    static std::function<void(std::unique_ptr<TDocWindow>)> sink = [](std::unique_ptr<TDocWindow>) {};
    return sink;
}

// Builds a document with one empty main paragraph and one section, then tries to get a window
// unless headless. The under-construction flag stays set until the last line, so code called on
// the way can tell that the object is not complete.
TDoc::TDoc(THeadless headless) {
    m_flags[kFlagUnderConstruction] = 1;
    DocumentNumber = NextDocumentNumber();
    PageRectCache.SetSize(800);
    Styles = std::make_unique<TStyleList>(this);
    DefaultCharFormat = ::DefaultCharFormat();
    CreationTime = Now();

    auto first = std::make_unique<TPar>(this);
    MakeEmptyParagraph(*first);
    Paragraphs.push_back(std::move(first));
    // Must agree with Paragraphs: the one paragraph just added belongs to the first story, and the
    // other stories are empty.
    StoryCounts = {1, 0, 0, 0};
    AddSection().ResetFormat();

    for (TCharFormat* f : {&FootnoteRefFormat, &EndnoteRefFormat}) {
        ResetCharFormat(*f);
        (*f)[kCharScript] = 1;
    }
    ResetCharFormat(CurCharFormat);
    ResetParFormat(CurParFormat);

    m_flags[kFlagNoWindow] = 1;
    // Runs after the section is added, because it also fills the pixel metrics of the existing
    // sections.
    ApplyScale();
    if (headless == THeadless::Yes) {
        m_flags[kFlagHeadless] = 1;
    } else {
        // The hook gets a document whose constructor is still running: paragraphs, section and
        // scale exist, but the no-window flag is still set.
        m_window = DocShellServices().CreateDocWindow(*this);
        if (m_window) {
            m_flags[kFlagNoWindow] = 0;
            m_flags[kFlagHasWindow] = 1;
        } else {
            // A shell that gives no window leaves the document headless.
            m_flags[kFlagHeadless] = 1;
        }
    }
    ResetFindStart();
    for (int n : {kFlagSectionRangesStale, kFlagColumnWidthsStale, kFlagMarksStale, kFlagHeadingsStale})
        m_flags[n] = 1;
    // The loop above writes the flag array directly, so the counter that SetFlag would have raised
    // is raised by hand.
    ++m_marksStaleCount;
    m_flags[kFlagUnderConstruction] = 0;
}

namespace {
std::vector<std::function<void(TDoc&)>>& DestroyObservers() {
    static std::vector<std::function<void(TDoc&)>> observers;
    return observers;
}
} // namespace

// One list serves all documents; the destructor calls the observers in the order they were added.
void TDoc::AddDestroyObserver(std::function<void(TDoc&)> observer) {
    DestroyObservers().push_back(std::move(observer));
}

// Observers run first, while the paragraphs, the window and the other members are still intact for
// them to read.
TDoc::~TDoc() {
    for (const auto& observer : DestroyObservers())
        observer(*this);
    // Both the flag and a name are required before a file is deleted from disk.
    if (Flag(kFlagHasSafeCopy) && !SafeCopyFileName.empty())
        std::remove(SafeCopyFileName.c_str());
    TDocShellServices& shell = DocShellServices();
    if (shell.ActiveDocument && shell.ActiveDocument() == this && shell.ForgetDocument)
        shell.ForgetDocument(*this);
    if (m_window) {
        // The window dies with the document if the document is marked to free it or the program is
        // shutting down. Otherwise it is told to let go of the document and then handed to the
        // sink, which leaves m_window null and the reset below without effect.
        const bool shuttingDown = shell.ShuttingDown && shell.ShuttingDown();
        if (!Flag(kFlagFreeWindow) && !shuttingDown) {
            m_window->DetachDocument();
            DetachedWindowSink()(std::move(m_window));
        }
        m_window.reset();
    }
    Password.Clear();
}

// --- Stories -------------------------------------------------------------------

int TDoc::StoryOfParagraph(int32_t index) const {
    // Adds up the counts until the index falls below the sum. With counts 5, 2, 0, 1, index 5 lies
    // in the second story (5 < 7) and index 7 in the fourth, as the empty third is passed over. An
    // index beyond the end counts as headers and footers.
    int32_t end = 0;
    for (int story = 0; story < kStoryCount; ++story) {
        end += StoryCounts[story];
        if (index < end)
            return story;
    }
    return kStoryHeadersFooters;
}

int32_t TDoc::StoryFirstParagraph(int story) const {
    int32_t first = 0;
    for (int s = 0; s < story && s < kStoryCount; ++s)
        first += StoryCounts[s];
    return first;
}

// For an empty story the result is one less than its first index, so a loop from first to last
// runs zero times.
int32_t TDoc::StoryLastParagraph(int story) const {
    return StoryFirstParagraph(story) + StoryCounts[std::clamp(story, 0, kStoryCount - 1)] - 1;
}

// Text outside the part being edited is inactive: headers and footers normally, everything else
// while one of them is edited. In print preview and device drawing nothing is.
bool TDoc::IsParagraphInactive(int32_t index) const {
    if (PrintPreview || Flag(kFlagDeviceDrawing))
        return false;
    const bool inHeaders = StoryOfParagraph(index) == kStoryHeadersFooters;
    return IsEditingHeaderFooter() ? !inHeaders : inHeaders;
}

TPar& TDoc::InsertParagraph(int32_t index, int story) {
    // One past the last paragraph is allowed and appends to the story. The story has to be given
    // because with counts 5 and 2, index 5 is both the end of the first story and the start of the
    // second. Index 9 in the first story becomes 5.
    index = std::clamp(index, StoryFirstParagraph(story), StoryLastParagraph(story) + 1);
    auto par = std::make_unique<TPar>(this);
    // Taken before the move. It stays valid when the vector grows, since the vector holds pointers
    // and the paragraph itself does not move.
    TPar& result = *par;
    Paragraphs.insert(Paragraphs.begin() + index, std::move(par));
    ++StoryCounts[story];
    // Summaries follow the main text alone. That story comes first, so its paragraph index needs
    // no offset here.
    if (story == kStoryMain)
        ParSummaries.Inserted(index);
    // Paragraphs behind the new one have moved up by one and must learn their new Index.
    RenumberParagraphs(index);
    m_flags[kFlagSectionRangesStale] = 1;
    m_flags[kFlagMarksStale] = 1;
    ++m_marksStaleCount;
    return result;
}

void TDoc::DeleteParagraph(int32_t index) {
    // Both checks throw before anything has been changed.
    if (index < 0 || index >= ParCount())
        throw std::out_of_range("paragraph index");
    // Must be found before the erase, while the counts still describe the list.
    int story = StoryOfParagraph(index);
    // The main text never loses its last paragraph.
    if (story == kStoryMain && StoryCounts[story] <= 1)
        throw std::logic_error("the main text keeps one paragraph");
    Paragraphs.erase(Paragraphs.begin() + index);
    --StoryCounts[story];
    if (story == kStoryMain)
        ParSummaries.Erased(index);
    RenumberParagraphs(index);
    m_flags[kFlagSectionRangesStale] = 1;
    m_flags[kFlagMarksStale] = 1;
    ++m_marksStaleCount;
}

void TDoc::RenumberParagraphs(int32_t from) {
    for (int32_t i = std::max(from, 0); i < ParCount(); ++i)
        Paragraphs[static_cast<size_t>(i)]->Index = i;
}

// --- Flags ---------------------------------------------------------------------

uint8_t TDoc::FlagValue(int n) const {
    if (n < 0 || n >= kDocFlagCount)
        throw std::out_of_range("document flag");
    return m_flags[static_cast<size_t>(n)];
}

void TDoc::SetFlag(int n, bool on) {
    // Called for its range check, which throws on a bad number before the array is written.
    FlagValue(n);
    m_flags[static_cast<size_t>(n)] = on ? 1 : 0;
    // Counts each request to mark as stale, even when the flag is already on; switching it off
    // leaves the counter alone.
    if (on && n == kFlagMarksStale)
        ++m_marksStaleCount;
}

void TDoc::PushFlags(int n) {
    // One integer holds the flag number in the low 16 bits and the old value above them: flag 5
    // that was on is stored as 5 + 65536 = 65541. A bad number throws before anything is pushed.
    m_flagStack.push_back(n + 65536 * FlagValue(n));
    m_flags[static_cast<size_t>(n)] = 1;
    if (n == kFlagMarksStale)
        ++m_marksStaleCount;
}

void TDoc::PushFlagsOff(int n) {
    m_flagStack.push_back(n + 65536 * FlagValue(n));
    m_flags[static_cast<size_t>(n)] = 0;
}

void TDoc::PopFlags() {
    // A pop without its push is a programming error; it must not read below
    // the stack.
    if (m_flagStack.empty())
        throw std::logic_error("flag stack is empty");
    const int32_t entry = m_flagStack.back();
    m_flagStack.pop_back();
    // Undoes the packing: 65541 & 0xFFFF gives flag 5, and 65541 >> 16 gives its old value 1. Pops
    // must come in the reverse order of the pushes, because the entry alone decides which flag is
    // restored.
    m_flags[static_cast<size_t>(entry & 0xFFFF)] = static_cast<uint8_t>(entry >> 16);
    if ((entry & 0xFFFF) == kFlagMarksStale && (entry >> 16) != 0)
        ++m_marksStaleCount;
}

void TDoc::PopFlagsN(int count) {
    for (int i = 0; i < count; ++i)
        PopFlags();
}

// --- Modification --------------------------------------------------------------

void TDoc::SetModified(bool value) {
    // Setting the same value again causes no refresh of the user interface.
    if (Modified == value)
        return;
    Modified = value;
    DocShellServices().InvalidateUI();
}

bool TDoc::IsTemplateFile() const {
    if (Flag(kFlagUntitled) || FileName.empty())
        return false;
    return DocShellServices().IsInTemplatesFolder(FileName);
}

bool TDoc::NeedsSaving() const {
    // An untitled document or an open template asks to be saved even when unmodified; a clip store
    // never does.
    return (Modified || Flag(kFlagUntitled) || IsTemplateFile()) && !Flag(kFlagIsClipStore);
}

void TDoc::BeginSensitiveOperation() { DocShellServices().BeginSensitiveOperation(*this); }
void TDoc::EndSensitiveOperation() { DocShellServices().EndSensitiveOperation(*this); }

// --- View ----------------------------------------------------------------------

void TDoc::RepaintAll() {
    if (m_window)
        m_window->Invalidate(nullptr);
}

void TDoc::SetViewMode(uint8_t mode) {
    if (mode == ViewMode)
        return;
    ViewMode = mode;
    Options().ViewMode = mode;
    // Without a window the new mode is just recorded, and no layout is redone.
    if (m_window) {
        // If updating the buttons leads to scrolling or zooming, these flags keep ScrollTo from
        // moving pixels and SetZoom from hiding the scroll bars or repainting.
        PushFlags(kFlagScrollSilently);
        PushFlags(kFlagNoControlsLayout);
        PushFlags(kFlagNoRepaintAfterZoom);
        m_window->UpdateViewButtons();
        PopFlagsN(3);
        // Pages of one view mode mean nothing in the other.
        RelayoutAll();
        m_window->Relayout();
    }
}

void TDoc::SwitchToPreviewZoom() {
    SavedZoom = Zoom;
    SavedZoomKind = ZoomKind;
    // The stored preview settings are forced into range, as they come from the options. SetZoom
    // writes them back while the preview is on.
    Zoom = std::clamp(Options().Loose.PreviewZoomFactor, kMinZoom, kMaxZoom);
    ZoomKind = std::min<uint8_t>(Options().Loose.PreviewZoomKind, kZoomTwoPages);
}

void TDoc::RestoreZoom() {
    Zoom = SavedZoom;
    ZoomKind = SavedZoomKind;
}

void TDoc::SetPrintPreview(bool on) {
    if (on == PrintPreview)
        return;
    TDocShellServices& shell = DocShellServices();
    auto setNoPaint = [&shell](bool on) {
        if (shell.SetNoPaint)
            shell.SetNoPaint(on);
    };
    setNoPaint(true);
    PushFlags(kFlagScrollSilently);
    try {
        if (on) {
            // The view mode and scroll position are saved before anything below can change them;
            // leaving the preview restores both.
            ViewModeBeforePreview = ViewMode;
            SavedScrollPos = ScrollPos;
            SwitchToPreviewZoom();
            PrintPreview = true;
            // The preview shows whole pages, so a draft layout or one with hidden white space has
            // to be laid out again. Otherwise the existing pages are reused.
            if (ViewMode == kViewDraft || Options().HideWhiteSpace) {
                ViewMode = kViewPrintLayout;
                RelayoutAll();
            }
        } else {
            PrintPreview = false;
            RestoreZoom();
            if (ViewModeBeforePreview != ViewMode || Options().HideWhiteSpace) {
                ViewMode = ViewModeBeforePreview;
                RelayoutAll();
            }
        }
        // The preview has view elements of its own, and a whole-page zoom
        // measures the view they leave.
        if (m_window) {
            const platform::TRect client = m_window->ClientRect();
            m_window->LayoutControls(client);
            m_window->SetViewRect(client);
            m_window->UpdateViewButtons();
        }
        PushFlags(kFlagNoRepaintAfterZoom);
        // The percentage looks unchanged, but for the fitting zoom kinds this measures the view
        // rectangle just set and computes a new one. It also brings the scale up to date.
        SetZoom(Zoom);
        PopFlags();
        ArrangePagesInView();
        if (on) {
            if (PageServices().RefreshPreviewFields)
                PageServices().RefreshPreviewFields(*this);
        } else {
            // Comes after the pages are arranged, because the position is clamped against the
            // scroll extent.
            ScrollTo(SavedScrollPos);
        }
    } catch (...) {
        PopFlags();
        setNoPaint(false);
        throw;
    }
    PopFlags();
    setNoPaint(false);
    shell.InvalidateUI();
    RepaintAll();
}

// Turns the zoom kind into a percentage by fitting the unzoomed page into the view. Plain
// percentages, and documents without a window, keep the stored zoom within its limits.
int32_t TDoc::ComputeZoomForKind() const {
    if (!m_window || ZoomKind == kZoomPercent)
        return std::clamp(Zoom, kMinZoom, kMaxZoom);
    const platform::TRect view = m_window->ViewRect();
    const int64_t w = view.Width();
    const int64_t h = view.Height();
    // The minimum of 1 keeps the divisions below from dividing by zero while no page size is
    // known.
    const int64_t p = std::max(1, PageExtents.WidthPixels);
    const int64_t q = std::max(1, PageExtents.HeightPixels);
    const int64_t text = std::max(1, TwipsToPixels(PageExtents.TextWidthTwips));
    int64_t zoom = Zoom;
    switch (ZoomKind) {
    case kZoomPageWidth:
        zoom = (w - 20) * 100 / p;
        break;
    case kZoomTextWidth:
        if (ViewMode == kViewDraft)
            zoom = Options().Draft_WrapToWnd ? Zoom : (w - ScaleByDpi(57)) * 100 / text;
        else
            zoom = (w - 40) * 100 / text;
        break;
    case kZoomWholePage:
        // Fits the width first and falls back to the height if the page would be too tall. For a
        // view of 1000 by 700 and a page of 816 by 1056, the width gives 98000 / 816 = 120; 1056
        // at 120% is 1267, more than 680, so the height gives 68000 / 1056 = 64.
        zoom = (w - 20) * 100 / p;
        if (q * zoom / 100 > h - 20)
            zoom = (h - 20) * 100 / q;
        break;
    case kZoomTwoPages:
        zoom = (w - 33) * 100 / (2 * p);
        if (q * zoom / 100 > h - 20)
            zoom = (h - 20) * 100 / q;
        break;
    default:
        break;
    }
    // A view smaller than the margins subtracted above yields a zero or negative zoom, which ends
    // up as kMinZoom.
    return static_cast<int32_t>(std::clamp<int64_t>(zoom, kMinZoom, kMaxZoom));
}

// Must run after each change of Zoom or HorizontalZoom, since the conversions read the copies in
// m_scale. At 96 pixels per inch and 150%, the zoomed value is 144.
void TDoc::ApplyScale() {
    const int32_t ppi = platform::ScreenPixelsPerInch();
    m_scale.Zoom = Zoom;
    m_scale.ScreenPpi = ppi;
    // Printing sets its own horizontal zoom; on screen the two are one.
    m_scale.ZoomedPpiX = DivRound(static_cast<int64_t>(ppi) * HorizontalZoom, 100);
    m_scale.ZoomedPpiY = DivRound(static_cast<int64_t>(ppi) * Zoom, 100);
    UpdateSectionPixelMetrics();
}

void TDoc::SetZoom(int32_t percent) {
    // The view keeps showing the same part of the first visible page: its
    // offset from that page is remembered in unzoomed pixels.
    const int32_t oldZoom = Zoom;
    int32_t anchorPage = -1;
    platform::TPoint anchor;
    if (!IsHeadless() && PageCount() > 0) {
        anchorPage = std::min(FirstVisiblePage(), PageCount() - 1);
        platform::TRect page;
        PageRect(anchorPage, page);
        // Scrolled 300 pixels past the page edge at 150% is kept as 200, which becomes 400 again
        // at 200%.
        anchor.X = DivRound(static_cast<int64_t>(ScrollPos.X - page.Left) * 100, std::max(1, oldZoom));
        anchor.Y = DivRound(static_cast<int64_t>(ScrollPos.Y - page.Top) * 100, std::max(1, oldZoom));
    }
    // The zoom as stored keeps its range whatever the caller passes.
    Zoom = std::clamp(percent, kMinZoom, kMaxZoom);
    if (!Flag(kFlagDeviceDrawing) && !IsHeadless()) {
        // The bars are hidden before ComputeZoomForKind measures the view, so a whole-page fit is
        // computed for the view without them.
        if ((ViewMode == kViewPrintLayout) && (ZoomKind == kZoomWholePage || ZoomKind == kZoomTwoPages) &&
            !Flag(kFlagNoControlsLayout))
            m_window->SetScrollBarsVisible(false);
        Zoom = ComputeZoomForKind();
    }
    if (!Flag(kFlagDeviceDrawing))
        HorizontalZoom = Zoom;
    ApplyScale();
    if (IsHeadless())
        return;
    PushFlags(kFlagScrollSilently);
    // Text wrapped to the window breaks at other places when the zoom changes, so its lines and
    // pages are rebuilt. In the other cases the line breaks hold and the pages are merely placed
    // anew.
    if (ViewMode == kViewDraft && Options().Draft_WrapToWnd && Zoom != oldZoom) {
        DropParagraphLines();
        ClearPages();
        Paginate(0, std::max(0, anchorPage) + 1, 0);
    } else {
        ArrangePagesInView();
    }
    platform::TPoint target = ScrollPos;
    if (anchorPage >= 0 && anchorPage < PageCount()) {
        platform::TRect page;
        PageRect(anchorPage, page);
        // A zoom that shows whole pages starts just above the anchor page and drops the vertical
        // offset within it.
        if (ViewMode == kViewPrintLayout && (ZoomKind == kZoomWholePage || ZoomKind == kZoomTwoPages))
            target = {page.Left + anchor.X * Zoom / 100, page.Top - 10};
        else
            target = {page.Left + ZoomPixels(anchor.X, Zoom), page.Top + ZoomPixels(anchor.Y, Zoom)};
    }
    ScrollTo(ClampScrollPos(target));
    PopFlags();
    if (PrintPreview) {
        Options().Loose.PreviewZoomFactor = Zoom;
        Options().Loose.PreviewZoomKind = ZoomKind;
    }
    if (Flag(kFlagPagesLaidOut))
        m_window->RecreateCaret();
    if (!Flag(kFlagNoRepaintAfterZoom))
        RepaintAll();
}

platform::TPoint TDoc::ClampScrollPos(platform::TPoint point) const {
    // With this flag on, a position outside the document is accepted as it is.
    if (Flag(kFlagNoScrollClamp))
        return point;
    const platform::TRect view = m_window ? m_window->ViewRect() : platform::TRect{};
    // In text-width zoom the text of the caret's page fills the view, so x
    // is that page's, whatever was asked.
    if (ZoomKind == kZoomTextWidth && Caret.Page >= 0 && Caret.Page < PageCount())
        point.X = ViewMode == kViewDraft ? 0
                                         : Pages[static_cast<size_t>(Caret.Page)]->ViewRect.Left +
                                               Pages[static_cast<size_t>(Caret.Page)]->Params().ZoomedPixels[2] - 20;
    else
        point.X = std::clamp(point.X, 0, std::max(0, ScrollExtent.X - view.Width()));
    // With an extent of 3000 and a view 600 high, y runs from 0 to 2400. A document shorter than
    // the view always stays at 0.
    point.Y = std::clamp(point.Y, 0, std::max(0, ScrollExtent.Y - view.Height()));
    return point;
}

void TDoc::ScrollTo(platform::TPoint point) {
    point = ClampScrollPos(point);
    if (point != ScrollPos) {
        const platform::TPoint old = ScrollPos;
        ScrollPos = point;
        // Silent scrolling skips the pixel work, but the position is still stored and the scroll
        // bars still follow.
        if (!Flag(kFlagScrollSilently) && m_window) {
            // A move along one axis shifts the existing pixels: going from y 100 to 150 scrolls
            // them by -50, that is, upwards. A diagonal move repaints the whole view.
            if (point.X == old.X || point.Y == old.Y)
                m_window->Scroll(old.X - point.X, old.Y - point.Y);
            else
                RepaintAll();
        }
        DocShellServices().InvalidateUI();
    }
    if (!m_window)
        return;
    m_window->SetScrollPositions(ScrollPos.X, ScrollPos.Y);
    if (Flag(kFlagPagesLaidOut))
        m_window->RecreateCaret();
    DocShellServices().SetCursorRestorePending();
    // The partner follows vertically, keeping the distance the two had when
    // synchronised scrolling was switched on. It does not lead back.
    static bool movingPartner = false;
    // The guard is static and thus shared by all documents: the partner's own ScrollTo returns
    // here, which stops the two from calling each other without end.
    if (movingPartner)
        return;
    const TDocShellServices& shell = DocShellServices();
    TDoc* partner = shell.SyncScrollPartner ? shell.SyncScrollPartner(*this) : nullptr;
    if (partner && partner != this) {
        movingPartner = true;
        try {
            // The partner keeps its own x and clamps the target to its own extent. With y at 500
            // and an offset of 40 it is sent to 540.
            partner->ScrollTo({partner->ScrollPos.X, ScrollPos.Y + SideBySideOffset});
        } catch (...) {
            movingPartner = false;
            throw;
        }
        movingPartner = false;
    }
}

// --- Units ---------------------------------------------------------------------

int32_t TDoc::TwipsToPixels(int32_t tw) const { return DivRound(static_cast<int64_t>(tw) * m_scale.ScreenPpi, 1440); }
// There are 1440 twips to the inch, so 720 twips at a zoomed 144 pixels per inch are 72 pixels.
int32_t TDoc::TwipsToZoomedX(int32_t tw) const { return DivRound(static_cast<int64_t>(tw) * m_scale.ZoomedPpiX, 1440); }
int32_t TDoc::TwipsToZoomedY(int32_t tw) const { return DivRound(static_cast<int64_t>(tw) * m_scale.ZoomedPpiY, 1440); }
int32_t TDoc::ScaledTwipsToPixels(int32_t tw, int32_t percent) const {
    // The divisor is 1440 times 100, so percentage and unit are applied with a single rounding.
    return DivRound(static_cast<int64_t>(tw) * percent * m_scale.ScreenPpi, 144000);
}
int32_t TDoc::ScaledTwipsToZoomedX(int32_t tw, int32_t percent) const {
    return DivRound(static_cast<int64_t>(tw) * percent * m_scale.ZoomedPpiX, 144000);
}
int32_t TDoc::ScaledTwipsToZoomedY(int32_t tw, int32_t percent) const {
    return DivRound(static_cast<int64_t>(tw) * percent * m_scale.ZoomedPpiY, 144000);
}
// Rounding makes the round trip inexact: at 96 pixels per inch, 20 twips become 1 pixel, which
// converts back to 15.
int32_t TDoc::PixelsToTwips(int32_t px) const { return DivRound(static_cast<int64_t>(px) * 1440, m_scale.ScreenPpi); }
int32_t TDoc::ZoomedXToTwips(int32_t px) const { return DivRound(static_cast<int64_t>(px) * 1440, m_scale.ZoomedPpiX); }
int32_t TDoc::ApplyZoom(int32_t px) const { return ZoomPixels(px, Zoom); }
// Uses the zoom of the last ApplyScale, which differs from Zoom between a change of Zoom and the
// next ApplyScale.
int32_t TDoc::ApplyCachedZoom(int32_t px) const { return ZoomPixels(px, m_scale.Zoom); }

int32_t TDoc::FontSizeToLogHeight(int32_t halfPoints) const {
    // An inch has 144 half-points, so 24 of them at 96 pixels per inch give -16. The sign follows
    // the Windows font convention, where a negative height means the character height without
    // internal leading.
    return -DivRound(static_cast<int64_t>(std::abs(halfPoints)) * m_scale.ScreenPpi, 144);
}

int32_t TDoc::FontSizeToZoomedLogHeight(int32_t halfPoints) const {
    // The magnitude never drops below 3 pixels, however small the zoom: 24 half-points at 10
    // pixels per inch would round to 2 and become -3.
    return -std::max(3, DivRound(static_cast<int64_t>(std::abs(halfPoints)) * m_scale.ZoomedPpiY, 144));
}

void TDoc::UpdateSectionPixelMetrics() {
    for (const auto& section : m_sections) {
        if (!section)
            continue;
        TPageParams& p = section->PageParams;
        // The order fixes the meaning of the indexes in Pixels and ZoomedPixels; ClampScrollPos,
        // for one, reads index 2 as the left margin. Entries 0, 2 and 3 are horizontal and use the
        // X scale.
        const int32_t twips[6] = {p.PageWidth, p.PageHeight, p.LeftMargin, p.RightMargin, p.TopMargin, p.BottomMargin};
        for (int i = 0; i < 6; ++i) {
            p.Pixels[static_cast<size_t>(i)] = TwipsToPixels(twips[i]);
            p.ZoomedPixels[static_cast<size_t>(i)] = (i == 0 || i == 2 || i == 3) ? TwipsToZoomedX(twips[i]) : TwipsToZoomedY(twips[i]);
        }
        // Converted from the difference in twips, so it is rounded once and may differ by a pixel
        // from the page height less the converted margins.
        p.TextHeightPixels = TwipsToPixels(p.PageHeight - p.TopMargin - p.BottomMargin);
    }
    PageExtents.WidthPixels = TwipsToPixels(PageExtents.WidthTwips);
    PageExtents.HeightPixels = TwipsToPixels(PageExtents.HeightTwips);
    PageExtents.WidthZoomed = TwipsToZoomedX(PageExtents.WidthTwips);
    PageExtents.HeightZoomed = TwipsToZoomedY(PageExtents.HeightTwips);
}

// --- Files and window ----------------------------------------------------------

std::string TDoc::MakeUntitledFileName() {
    const std::string folder = GetDocumentFolder();
    const std::string extension = DocumentFormatExtension(DocFormat);
    // A reference into the options, so the numbering carries on from one document to the next.
    int32_t& counter = Options().NewDoc_Index;
    for (int32_t attempt = 1;; ++attempt) {
        if (counter < 1 || counter > 99)
            counter = 1;
        std::string number;
        // The first 99 attempts go once round the numbers 01 to 99, starting at the counter. After
        // that the attempt number itself is used, giving Doc100, Doc101 and so on, so the search
        // cannot circle among taken names.
        if (attempt >= 100) {
            number = std::to_string(attempt);
        } else {
            number = (counter < 10 ? "0" : "") + std::to_string(counter);
        }
        counter = counter >= 99 ? 1 : counter + 1;
        std::string name = folder + "Doc" + number + "." + extension;
        // Names are compared with the open documents; files on disk are not looked at.
        if (!DocShellServices().IsDocumentOpen(name, this))
            return name;
    }
}

void TDoc::Activate() {
    if (m_window)
        m_window->BringToFront();
}

// --- Find ----------------------------------------------------------------------

void TDoc::ResetFindStart() {
    FindStart.Clear();
    TFragment f = FindStart.First();
    // INT32_MIN marks that no start has been chosen yet. EnsureFindStart replaces it with an empty
    // range at the caret and leaves a real start alone.
    f.Start.Par = INT32_MIN;
    FindStart.SetItem(0, f);
}

void TDoc::EnsureFindStart() {
    if (FindStart.First().Start.Par != INT32_MIN)
        return;
    FindStart.Clear();
    FindStart.SetItem(0, TFragment{Caret, Caret});
}

// --- Engine --------------------------------------------------------------------

void StartDocumentEngine() {
    // The engine calls its own code directly and fills no seam: only its
    // shared buffers are made, once.
    TEngineState& e = Engine();
    if (e.Started)
        return;
    e.ReadBuffer.SetSize(kSharedReadBufferSize);
    // The last four bytes of the buffer are set to zero; the rest is not cleared here.
    std::memset(e.ReadBuffer.Data() + kSharedReadBufferSize - 4, 0, 4);
    e.Scratch1.SetSize(512);
    e.Scratch1.Clear();
    e.Started = true;
}

// Clearing Started lets a later SharedReadBuffer call size the buffers again. Data pointers taken
// earlier must not be used after this.
void FreeDocumentEngine() {
    TEngineState& e = Engine();
    e.ReadBuffer.SetSize(0);
    e.Scratch1.SetSize(0);
    e.Scratch2.SetSize(0);
    e.PageRects.SetSize(0);
    e.Started = false;
}

TMemory& SharedReadBuffer() {
    // Starts the engine on demand, so a caller gets a sized buffer even without an explicit start.
    StartDocumentEngine();
    return Engine().ReadBuffer;
}
