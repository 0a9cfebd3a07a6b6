/*
 * Gives a document its window: scroll bars, rulers and view buttons around a view area, tied to
 * the document's scrolling, caret, painting and closing. LayoutControls decides which controls
 * show and where, and SetViewRect derives the view from that result, so the two run in this order
 * when the client area changes. A moved bar scrolls the document, and the document's position is
 * written back to the bars under ScrollBarsUpdating, which breaks the loop. Handlers such as
 * Paint, Resized and FocusChanged first test IsAlive, since messages can still come after the
 * document is detached or while the program ends. Closing goes from FormCloseQuery to FormClose,
 * which hands a registered document to the registry.
 */
#include "shell/DocForm.h"

#include "dialogs/printing/PrintJob.h"

#include "commands/CommandIds.h"
#include "commands/CommandManager.h"
#include "commands/CommandShellServices.h"
#include "commands/ToolbarImages.h"
#include "commands/Toolbars.h"
#include "document/DocView.h"
#include "document/Document.h"
#include "document/Page.h"
#include "document/Paragraph.h"
#include "editing/Operations.h"
#include "files/FormatCodes.h"
#include "files/SaveCommands.h"
#include "foundation/pictures/Bitmaps.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/sound/Sounds.h"
#include "foundation/system/SystemInfo.h"
#include "foundation/ui/MessageBoxes.h"
#include "foundation/ui/ScrollBars.h"
#include "platform/Application.h"
#include "platform/Caret.h"
#include "platform/Clock.h"
#include "platform/Controls.h"
#include "platform/FontEngine.h"
#include "platform/FormFont.h"
#include "platform/RulerControl.h"
#include "platform/Screen.h"
#include "platform/Toolbar.h"
#include "shell/ClipPopup.h"
#include "shell/DocDispatcher.h"
#include "shell/MainForm.h"
#include "shell/Ruler.h"
#include "shell/ZovorOderPopup.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

using platform::TPoint;
using platform::TRect;

namespace {

constexpr int32_t kEventClosingDocument = 2040;
// "FS_GUI": the rulers stay in full-screen mode.
constexpr uint8_t kFullScreenKeepsRulers = 0x04;
constexpr int32_t kScrollSmallChange = 16;
constexpr int32_t kThumbHintHeadingLength = 100;

// The main window keeps the place of the last document window.
TCascadePlace g_lastPlace;

// Multiplies before dividing, in 64 bits, so int32 values times a small factor cannot overflow.
// The result is truncated (1005 * 9 / 10 gives 904), and a zero divisor gives 0.
int64_t MulDiv(int64_t a, int64_t b, int64_t c) { return c == 0 ? 0 : a * b / c; }

// Replaces the first "%s" only, by plain text replacement, so percent signs inside a document's
// name are kept as they are. A format without "%s" comes back unchanged.
std::string FillName(const std::string& format, const std::string& name) {
    std::string text = format;
    const size_t at = text.find("%s");
    if (at != std::string::npos)
        text.replace(at, 2, name);
    return text;
}

} // namespace

// `count` includes the window being placed, so a value of 1 starts a new cascade at the origin.
// With a step of 24 and an area of 800 by 600, (0, 0) leads to (24, 24), while (376, 376) would
// give (400, 400); 400 + 200 reaches the height of 600, so it wraps to the origin.
TCascadePlace NextCascadePlace(TCascadePlace last, int32_t count, int32_t step, TPoint area) {
    if (count <= 1)
        return {};
    TCascadePlace next{last.X + step, last.Y + step};
    if (next.X + 200 >= area.X || next.Y + 200 >= area.Y)
        return {};
    return next;
}

// --- Creation -----------------------------------------------------------------------------

TDocForm::TDocForm(TDoc& doc, void* frameArea) : Doc(&doc), m_window(*this, 500, 350, "") {
    // Without a frame area the window stands on its own, outside the main window; PlaceCascaded
    // and FormClose treat that case apart.
    if (frameArea)
        m_window.PlaceInFrame(frameArea);
    platform::TWinControl& host = m_window.Host();
    m_horBar = std::make_unique<TScrollBar95>(nullptr, platform::TScrollBarKind::Horizontal);
    m_verBar = std::make_unique<TScrollBar95>(nullptr, platform::TScrollBarKind::Vertical);
    for (TScrollBar95* bar : {m_horBar.get(), m_verBar.get()}) {
        bar->SetParent(&host);
        bar->SmallChange = kScrollSmallChange;
    }
    m_horBar->Name = "HorScrlBar95";
    m_verBar->Name = "VerScrlBar95";
    m_horBar->SetPageSize(1);
    m_horBar->OnChange = [this](platform::TComponent*) { HorScrlBar95Change(); };
    m_verBar->OnChange = [this](platform::TComponent*) { VerScrlBar95Change(); };
    m_verBar->OnTrackBarDragEvent = [this](platform::TComponent*, int32_t position) { ThumbDragged(position); };
    m_verBar->OnCancelMode = [this](platform::TComponent*) { ThumbDragEnded(); };
    AttachScrollBarMenus();

    m_viewPanel = std::make_unique<platform::TPanel>(nullptr);
    m_navPanel = std::make_unique<platform::TPanel>(nullptr);
    m_viewPanel->Name = "ViewPanel";
    m_navPanel->Name = "NavPanel";
    m_viewPanel->SetParent(&host);
    m_navPanel->SetParent(&host);
    struct TButtonSpec {
        const char* Name;
        int32_t Command;
        int32_t Picture;
        const char16_t* Glyph;
        platform::TPanel* Panel;
    };
    // The view buttons have pictures of their own, apart from their commands'.
    const TButtonSpec specs[] = {
        {"DraftSpdBtn", kCmdDraftView, 1000010010, u"\u2261", m_viewPanel.get()},
        {"PrintLayoutSpdBtn", kCmdPrintLayoutView, 1000010011, u"\u25AD", m_viewPanel.get()},
        {"NavPrevBtn", kCmdPreviousBrowseObject, kCmdPreviousBrowseObject, u"\u25B2", m_navPanel.get()},
        {"NavObjBtn", kCmdSelectBrowseObject, kCmdSelectBrowseObject, u"\u25CF", m_navPanel.get()},
        {"NavNextBtn", kCmdNextBrowseObject, kCmdNextBrowseObject, u"\u25BC", m_navPanel.get()},
    };
    const TToolbarButtonImages& images = ToolbarManager().GetButtonImages();
    // The order of `specs` fixes the indexes used elsewhere: 0 and 1 are the view buttons, 2 to 4
    // the browse buttons, with 3 the one that selects the browse object. A new button must keep
    // that order or the layout code has to change with it.
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        auto button = std::make_unique<platform::TSpeedButton>(nullptr);
        button->Name = specs[i].Name;
        // When the image list has no picture for the button, it shows the text glyph instead.
        if (const platform::TImage* picture = images.Normal().Image(images.ButtonImageIndex(specs[i].Picture)))
            button->SetGlyph(*picture);
        else
            button->SetWideText(specs[i].Glyph);
        button->SetParent(specs[i].Panel);
        // Copied into the click handler by value, because the `specs` array is gone once the
        // constructor returns.
        const int32_t command = specs[i].Command;
        button->OnClick = [command](platform::TComponent*) { CommandManager().ExecuteCommand(command); };
        m_buttons[i] = std::move(button);
    }
    // Panels and rulers start hidden; LayoutControls below turns on those that the options ask
    // for.
    m_viewPanel->SetVisible(false);
    m_navPanel->SetVisible(false);
    m_ruler = std::make_unique<TRuler>(*this, host, false);
    m_verRuler = std::make_unique<TRuler>(*this, host, true);
    m_ruler->SetVisible(false);
    m_verRuler->SetVisible(false);
    // The document keeps the keyboard when a bar or a button is used.
    m_window.KeepFocusOnView();

    // The view rectangle depends on which bars and rulers are shown, so the controls must be laid
    // out first.
    const TRect client = m_window.ClientRect();
    LayoutControls(client);
    SetViewRect(client);
    RememberedX = kNoColumn;
}

TDocForm::~TDocForm() {
    // The controls go before the window that hosts them.
    m_thumbHint.reset();
    m_ruler.reset();
    m_verRuler.reset();
    for (auto& button : m_buttons)
        button.reset();
    m_viewPanel.reset();
    m_navPanel.reset();
    m_horBar.reset();
    m_verBar.reset();
}

// The button's place in screen coordinates. Its position is relative to the panel, so the panel's
// is added first. With the panel hidden, the client area's bottom right corner stands in.
platform::TScreenRect TDocForm::BrowseObjectButtonRect() const {
    const platform::TSpeedButton& button = *m_buttons[3];
    const TRect client = m_window.ClientRect();
    TPoint topLeft{client.Right, client.Bottom};
    if (m_navPanel->Visible())
        topLeft = {m_navPanel->Left() + button.Left(), m_navPanel->Top() + button.Top()};
    const TPoint screen = m_window.ClientToScreen(topLeft);
    return {screen.X, screen.Y, screen.X + button.Width(), screen.Y + button.Height()};
}

void TDocForm::SetBrowseObjectButtonDown(bool down) { m_buttons[3]->SetDown(down); }

bool TDocForm::BrowseObjectButtonDown() const { return m_buttons[3]->Down(); }

// Null both when the document has no window and when its window is of another kind.
TDocForm* TDocForm::Of(const TDoc& doc) { return dynamic_cast<TDocForm*>(doc.Window()); }

// True while the document is attached to this very window and neither the shell nor the main
// window is shutting down. Methods that dereference Doc in response to events rely on it.
bool TDocForm::IsAlive() const {
    if (!Doc || Doc->Window() != this)
        return false;
    const TDocShellServices& shell = DocShellServices();
    if (shell.ShuttingDown && shell.ShuttingDown())
        return false;
    TMainForm* main = GetMainForm();
    return !(main && main->Terminating);
}

// The first window of the frame opens at its top left, each further one a
// frame's title below and right of the last, back at the top left when
// less than 200 pixels would be left.
void TDocForm::PlaceCascaded() {
    if (!m_window.InFrame())
        return;
    const TPoint area = m_window.FrameAreaSize();
    const TCascadePlace place = NextCascadePlace(g_lastPlace, m_window.FrameWindowCount(), m_window.CascadeStep(), area);
    // The place is shared by all document windows, so it has to be stored for the next one to
    // continue from it.
    g_lastPlace = place;
    m_window.SetFrameGeometry({place.X + 6, place.Y + 6, area.X - 12, area.Y - 12});
}

void TDocForm::ShowWindow(bool maximized) {
    if (maximized) {
        m_window.ShowMaximized();
    } else {
        m_window.Show();
        // The frame places a new sub-window when it first shows it; the
        // cascade of document windows is ours.
        PlaceCascaded();
    }
    // Blinking starts once the window is shown; CaretTimer ignores the ticks while the window
    // lacks the focus.
    m_window.SetCaretTimer(platform::CaretBlinkTime());
    m_window.SetFocus();
}

// A document without a file name has no file to take an icon from, so it gets the icon for
// "clips.rtf", as does the document that IsRezudiDudeDocument picks out.
void TDocForm::UpdateIcon() {
    if (!Doc)
        return;
    TCommandShellServices& commands = CommandShellServices();
    const bool dude = commands.IsRezudiDudeDocument && commands.IsRezudiDudeDocument(*Doc);
    m_window.SetFileIcon(dude || Doc->FileName.empty() ? std::string("clips.rtf") : Doc->FileName);
}

// --- Layout -------------------------------------------------------------------------------

TRect TDocForm::ClientRect() const { return m_window.ClientRect(); }

TRect TDocForm::ViewRect() const { return m_view; }

bool TDocForm::HasFocus() const { return m_window.HasFocus(); }

// Works out all visibility first and then places the controls from the edges inwards. It leaves
// its decisions in the m_...Shown fields, which GetViewRect and SetScrollBarsVisible read later.
void TDocForm::LayoutControls(const TRect& client) {
    const TViewFlags& flags = Doc && Doc->PrintPreview ? Options().Loose.PreviewViewFlags : Options().Loose.ViewFlags;
    const bool fullScreen = CommandShellServices().FullScreen && CommandShellServices().FullScreen();
    const bool draft = Doc && Doc->ViewMode == kViewDraft;
    // ScrollBars is used as two bits: 1 the horizontal bar, 2 the vertical one, 3 both.
    // Full-screen mode hides them whatever the option says.
    m_verBarShown = (flags.ScrollBars == 2 || flags.ScrollBars == 3) && !fullScreen;
    m_panelsShown = m_verBarShown && !(Doc && Doc->PrintPreview);
    bool hor = (flags.ScrollBars == 1 || flags.ScrollBars == 3) && !fullScreen && Doc;
    if (hor) {
        // Zoom kinds that fit the width leave nothing to scroll sideways. In draft view page width
        // does not count as such a kind, but wrapping to the window does away with the bar
        // altogether.
        const uint8_t kind = Doc->ZoomKind;
        if (draft)
            hor = !Options().Draft_WrapToWnd && kind != kZoomTextWidth && kind != kZoomWholePage && kind != kZoomTwoPages;
        else
            hor = kind != kZoomPageWidth && kind != kZoomTextWidth && kind != kZoomWholePage && kind != kZoomTwoPages;
        if (hor) {
            // The vertical bar narrows the room, so it has to be decided before this test. With a
            // client width of 800 and a bar of 17, 783 pixels remain; an extent of 764 shows the
            // horizontal bar (783 < 784) and 763 does not.
            const int32_t verWidth = m_verBarShown ? platform::TDocViewWindow::ScrollBarExtent() : 0;
            hor = client.Width() - verWidth < Doc->ScrollExtent.X + 20;
        }
    }
    m_horBarShown = hor;
    if (Has(BareRender))
        m_horBarShown = m_verBarShown = m_panelsShown = false;

    const int32_t v = platform::TDocViewWindow::ScrollBarExtent();
    const int32_t h = v;
    const int32_t right = client.Right;
    const int32_t bottom = client.Bottom;
    // The lower end for the browse buttons and the vertical ruler, which stop above the horizontal
    // bar when there is one.
    const int32_t horBottom = m_horBarShown ? bottom - h : bottom;
    m_horBar->SetVisible(m_horBarShown);
    if (m_horBarShown)
        m_horBar->SetBounds(0, bottom - h, std::max(0, right - (m_verBarShown ? v : 0)), h);
    m_viewPanel->SetVisible(m_panelsShown);
    // The browse buttons stay in print preview, unlike the view buttons above the bar.
    m_navPanel->SetVisible(m_verBarShown && !Has(BareRender));
    if (m_panelsShown) {
        m_viewPanel->SetBounds(right - v, 0, v, 2 * v);
        m_buttons[0]->SetBounds(0, 0, v, v);
        m_buttons[1]->SetBounds(0, v, v, v);
    }
    // Three square buttons end at horBottom, and the panel goes on to the client's bottom so that
    // it also fills the corner beside the horizontal bar. With a bottom of 600 and bars of 17,
    // horBottom is 583, navTop 532 and the panel 68 high.
    const int32_t navTop = std::max(0, horBottom - 3 * v);
    if (m_verBarShown) {
        m_navPanel->SetBounds(right - v, navTop, v, bottom - navTop);
        for (int i = 0; i < 3; ++i)
            m_buttons[size_t(2 + i)]->SetBounds(0, i * v, v, v);
    }
    m_verBar->SetVisible(m_verBarShown);
    if (m_verBarShown) {
        // The vertical bar gets what is left between the view buttons and the browse buttons; in a
        // very low window its height stops at 0 instead of going negative.
        const int32_t top = m_panelsShown ? 2 * v : 0;
        m_verBar->SetBounds(right - v, top, v, std::max(0, navTop - top));
    }
    // In full-screen mode the rulers need both their own option and the FS_GUI bit. The vertical
    // one is also left out in draft view.
    const bool keepRulers = !fullScreen || (Options().FS_GUI & kFullScreenKeepsRulers);
    const bool horRuler = flags.Ruler && keepRulers && !Has(BareRender);
    const bool verRuler = flags.VerRuler && !draft && keepRulers && !Has(BareRender);
    PlaceRulers(client, horRuler, verRuler, m_verBarShown ? v : 0, horBottom);
}

// The client area less the rulers at the left and top and the bars at the right and bottom. It
// reads the fields LayoutControls sets, so a call before that would use the previous layout.
TRect TDocForm::GetViewRect(const TRect& client) const {
    if (Has(BareRender))
        return client;
    const int32_t v = platform::TDocViewWindow::ScrollBarExtent();
    TRect view = client;
    if (m_verRulerShown)
        view.Left += ScaleByDpi(TRuler::kThickness);
    if (m_rulerShown)
        view.Top += ScaleByDpi(TRuler::kThickness);
    if (m_verBarShown)
        view.Right -= v;
    if (m_horBarShown)
        view.Bottom -= v;
    // A window smaller than its controls yields an empty view rather than one of negative size.
    view.Right = std::max(view.Left, view.Right);
    view.Bottom = std::max(view.Top, view.Bottom);
    return view;
}

// The same rectangle is held twice, as m_view and as separate fields that other code reads;
// setting both here keeps them equal.
void TDocForm::SetViewRect(const TRect& client) {
    m_view = GetViewRect(client);
    ViewLeft = m_view.Left;
    ViewTop = m_view.Top;
    ViewRight = m_view.Right;
    ViewBottom = m_view.Bottom;
    ViewWidth = m_view.Width();
    ViewHeight = m_view.Height();
}

void TDocForm::UpdateScrollPageSizes() {
    m_horBar->SetPageSize(ViewWidth);
    m_verBar->SetPageSize(ViewHeight);
}

// Fits controls, pages and caret to the current options and size. The view rectangle must be set
// before the zoom mode is applied again, because zoom kinds such as page width depend on it.
void TDocForm::Relayout() {
    if (!IsAlive())
        return;
    const TRect client = ClientRect();
    LayoutControls(client);
    SetViewRect(client);
    // The flag is off while the pages are arranged anew, and PopFlags brings back its earlier
    // state.
    Doc->PushFlagsOff(kFlagPagesLaidOut);
    Doc->SetZoomMode(Doc->ZoomKind);
    Doc->ArrangePagesInView();
    Doc->PopFlags();
    // A changed zoom changes the caret's size and place, so it is made again rather than moved.
    RecreateCaret();
    Invalidate(nullptr);
}

// --- Rulers -------------------------------------------------------------------------------

void TDocForm::PlaceRulers(const TRect& client, bool horizontal, bool vertical, int32_t verBarWidth, int32_t horBottom) {
    const int32_t thickness = ScaleByDpi(TRuler::kThickness);
    // Showing or hiding one ruler changes the room of the other and the view's origin, so both
    // drop what they had worked out.
    if (m_rulerShown != horizontal || m_verRulerShown != vertical)
        ResetRulers();
    m_rulerShown = horizontal;
    m_verRulerShown = vertical;
    m_ruler->SetVisible(horizontal);
    m_verRuler->SetVisible(vertical);
    if (horizontal)
        m_ruler->SetBounds(0, 0, std::max(0, client.Right - verBarWidth), thickness);
    if (vertical) {
        // With both rulers shown, the vertical one begins below the horizontal one so that they do
        // not overlap in the corner.
        const int32_t top = horizontal ? thickness : 0;
        m_verRuler->SetBounds(0, top, thickness, std::max(0, horBottom - top));
    }
}

void TDocForm::UpdateRulers() {
    if (!IsAlive())
        return;
    if (m_rulerShown)
        m_ruler->Update();
    if (m_verRulerShown)
        m_verRuler->Update();
}

void TDocForm::ResetRulers() {
    if (m_ruler)
        m_ruler->Reset();
    if (m_verRuler)
        m_verRuler->Reset();
}

// Takes the latest point of a ruler drag, in the ruler's coordinates. The timer is stopped each
// time and started again only while the pointer lies beyond the ruler's ends along its own
// direction; across that direction it may stray freely.
void TDocForm::StartRulerDragAutoScroll(TRuler& ruler, int32_t x, int32_t y) {
    m_draggedRuler = &ruler;
    if (Has(AutoScrollTimer))
        m_window.SetDragTimer(0);
    Set(AutoScrollTimer, false);
    const bool outside = ruler.IsVertical() ? (y < 0 || y >= ruler.Height()) : (x < 0 || x >= ruler.Width());
    if (outside) {
        m_window.SetDragTimer(kDragTimerMs);
        Set(AutoScrollTimer, true);
    }
    // RulerDragTimer works from this stored point, since a pointer held still outside the ruler
    // sends no further moves.
    LastMouseX = x;
    LastMouseY = y;
    LastMouseTick = platform::TickCount();
    DragKeys = platform::TMouseMessage::kLeft;
}

// An end reported by a ruler that is not the one being dragged is ignored, so it cannot stop the
// other's scrolling.
void TDocForm::EndRulerDrag(TRuler& ruler) {
    if (m_draggedRuler != &ruler)
        return;
    m_draggedRuler = nullptr;
    if (Has(AutoScrollTimer))
        m_window.SetDragTimer(0);
    Set(AutoScrollTimer, false);
}

void TDocForm::CancelRulerDrags() {
    if (m_ruler)
        m_ruler->WMCancelMode();
    if (m_verRuler)
        m_verRuler->WMCancelMode();
}

// One auto-scroll step of a ruler drag: the overshoot beyond the ruler
// scrolls the view, and the drag goes on from the pushed point.
void TDocForm::RulerDragTimer() {
    // The caller must make sure that a ruler drag is running: neither the ruler nor the document
    // is checked here.
    TRuler& ruler = *m_draggedRuler;
    TDoc& doc = *Doc;
    // Five ninths of the overshoot, rounded: 18 pixels give 10, and even 1 pixel gives 1, so every
    // overshoot makes progress.
    auto step = [](int32_t overshoot) { return int32_t(std::lround(overshoot * 5.0 / 9.0)); };
    TPoint target = doc.ScrollPos;
    int32_t mx = LastMouseX, my = LastMouseY;
    if (!ruler.IsVertical()) {
        if (mx < 0) {
            // At x = -18 the view scrolls 10 to the left and the ruler is told -28. LastMouseX
            // itself is not changed, so the next tick starts again from the real pointer.
            target.X -= step(-mx);
            mx -= step(-mx);
        } else if (mx >= ruler.Width()) {
            target.X += step(mx - ruler.Width());
            mx += step(mx - ruler.Width());
        }
    } else {
        // Only while the margin band the drag needs is not in view yet.
        if (my < 0 && ruler.TopMarginArea.Top < 20) {
            target.Y -= step(-my);
            my -= step(-my);
        } else if (my >= ruler.Height() && ruler.BottomMarginArea.Bottom > ruler.Height() - 20) {
            target.Y += step(my - ruler.Height());
            my += step(my - ruler.Height());
        }
    }
    // At the document's edge the clamped target equals the current position, and the tick ends
    // without a simulated move.
    target = doc.ClampScrollPos(target);
    if (target.X == doc.ScrollPos.X && target.Y == doc.ScrollPos.Y)
        return;
    HideTransientMarks();
    doc.ScrollTo(target);
    // The ruler takes in the new scroll position before it gets the move, so that the point is
    // measured against what is now on screen.
    ruler.Update();
    platform::TMouseMessage move;
    move.Kind = platform::TMouseMessage::Move;
    move.X = mx;
    move.Y = my;
    move.Keys = DragKeys;
    ruler.MouseMessage(move);
}

void TDocForm::ShowRulerMenu(TRuler& ruler, int32_t x, int32_t y) {
    TMainForm* main = GetMainForm();
    if (!main)
        return;
    // The point comes in the ruler's coordinates, while the menu wants screen coordinates.
    int32_t ox = 0, oy = 0;
    platform::ClientOriginOnScreen(ruler.Control(), ox, oy);
    main->GetPopupMenu(ruler.IsVertical() ? "VERRULER" : "RULER").Native().Popup(ox + x, oy + y);
}

void TDocForm::UpdateViewButtons() {}

// Moves the bars without scrolling the document: their change handlers return at once while
// ScrollBarsUpdating is set. The earlier value is restored instead of being cleared, so nested
// calls keep the guard up.
void TDocForm::SetScrollPositions(int32_t x, int32_t y) {
    const bool updating = Has(ScrollBarsUpdating);
    Set(ScrollBarsUpdating, true);
    m_horBar->SetPosition(x);
    m_verBar->SetPosition(y);
    Set(ScrollBarsUpdating, updating);
}

void TDocForm::SetScrollRanges(int32_t maxX, int32_t maxY, int32_t largeX, int32_t largeY) {
    const bool updating = Has(ScrollBarsUpdating);
    Set(ScrollBarsUpdating, true);
    // Position is passed through unchanged while the range is replaced. Negative ranges become 0
    // and page steps are at least 1, so a document smaller than the view still gives valid bars.
    m_horBar->SetParams(m_horBar->Position(), 0, std::max(0, maxX));
    m_verBar->SetParams(m_verBar->Position(), 0, std::max(0, maxY));
    m_horBar->LargeChange = std::max(1, largeX);
    m_verBar->LargeChange = std::max(1, largeY);
    Set(ScrollBarsUpdating, updating);
}

// Can hide both bars, but shows only those that the last layout decided on.
void TDocForm::SetScrollBarsVisible(bool visible) {
    m_horBar->SetVisible(visible && m_horBarShown);
    m_verBar->SetVisible(visible && m_verBarShown);
}

// The document scrolls itself; the bars follow its position.
void TDocForm::SyncScrollBars() {
    if (Doc)
        SetScrollPositions(Doc->ScrollPos.X, Doc->ScrollPos.Y);
}

// --- Scroll bars --------------------------------------------------------------------------

void TDocForm::HorScrlBar95Change() {
    // Changes made by SetScrollPositions and SetScrollRanges end here, so just the user's own
    // scrolling reaches the document.
    if (Has(ScrollBarsUpdating) || !IsAlive())
        return;
    Doc->ScrollTo({m_horBar->Position(), Doc->ScrollPos.Y});
    // The document may settle on another position than the bar asked for, so the bar is set from
    // the document afterwards.
    SyncScrollBars();
}

void TDocForm::VerScrlBar95Change() {
    if (Has(ScrollBarsUpdating) || !IsAlive())
        return;
    // Kept in a local, because laying out more pages can change the bar's range before the scroll
    // takes place.
    const int32_t position = m_verBar->Position();
    // Pagination is lazy: only the last tenth of the bar lays out more, a
    // quarter of the pages known so far.
    if (MulDiv(m_verBar->Max(), 9, 10) < position && !Doc->Flag(kFlagPaginationComplete)) {
        DocShellServices().PushStatus();
        // With a bar maximum of 1000 this begins at position 901, and 40 known pages are extended
        // to 50. Long documents therefore grow in steps as the user nears the end, not all at
        // once.
        const int32_t pages = Doc->PageCount();
        PaginateToPageCount(*Doc, pages + pages / 4);
        Doc->ArrangePagesInView();
        DocShellServices().PopStatus();
    }
    Doc->ScrollTo({Doc->ScrollPos.X, position});
    SyncScrollBars();
}

void TDocForm::ControlsEnter() { m_window.SetFocus(); }

// --- Caret --------------------------------------------------------------------------------

bool TDocForm::ShouldShowCaret() {
    // Every condition must hold. A selection, a drawing to a device or a mouse drag suppresses the
    // caret even in the focused window.
    return Doc && HasFocus() && !Doc->HasSelection() && !Doc->Flag(kFlagDeviceDrawing) && !Doc->IsMouseDragging();
}

// Leaves a note for Paint to show the caret once the view is drawn. The result lets a caller that
// need not wait show it straight away.
bool TDocForm::MarkCaretPending() {
    const bool show = ShouldShowCaret();
    Set(CaretPending, show);
    return show;
}

void TDocForm::ShowCaret() {
    TSystemCaret& caret = SystemCaret();
    Set(CaretPending, false);
    // The system caret is shared by all windows, so it is drawn here only while it belongs to this
    // document. The pending mark is gone in either case.
    if (!Doc || caret.Owner() != Doc)
        return;
    const TPoint at = caret.Pos();
    const TPoint size = caret.Size();
    // For slanted text the caret leans by a quarter of its height: 5 pixels for one 20 high.
    const int32_t slant = caret.IsSlanted() ? size.Y / 4 : 0;
    m_window.SetCaret({at.X, at.Y, at.X + size.X, at.Y + size.Y}, slant, true);
    Set(CaretShown, true);
}

// Shows the caret's place in a window without the focus, using the drop caret's drawing, so that
// the user still sees where text will go.
void TDocForm::ShowFakeCaret() {
    if (!IsAlive())
        return;
    Set(FakeCaretShown, true);
    Doc->CalcCaretPoint();
    // A selection shows no caret, as in the focused window.
    if (Doc->HasSelection())
        HideCaret();
    else
        DrawDropCaret();
}

void TDocForm::HideFakeCaret() {
    if (!Has(FakeCaretShown))
        return;
    Set(FakeCaretShown, false);
    // If the window has gained the focus meanwhile, the real caret stays on.
    if (!ShouldShowCaret())
        HideCaret();
}

void TDocForm::HideCaret() {
    if (!Has(CaretShown))
        return;
    // The window is given the caret's present rectangle with visibility off, so the spot it was
    // drawn at is the one that gets cleared.
    const TRect at = m_window.CaretRect();
    m_window.SetCaret(at, 0, false);
    Set(CaretShown, false);
}

// The blink: the caret goes off and comes back at its current place.
void TDocForm::FlipCaret() {
    // The drop caret of a drag stays on until the drag ends.
    if (Has(DropCaretShown))
        return;
    if (Has(CaretShown))
        HideCaret();
    else if (ShouldShowCaret())
        ShowCaret();
}

// Needed after anything that alters the caret's size or the view's origin. Shape and point are
// worked out even without the focus, but the shared system caret is destroyed and created only by
// the focused window, so no other window loses its own.
void TDocForm::RecreateCaret() {
    if (!IsAlive() || Doc->Flag(kFlagNoRefreshPaint))
        return;
    const bool focused = HasFocus();
    if (focused) {
        HideCaret();
        SystemCaret().Destroy();
    }
    Doc->UpdateCaretShape();
    if (focused)
        Doc->CreateSystemCaret();
    Doc->CalcCaretPoint();
    if (focused) {
        // The point must be calculated before this, because the new system caret is moved to it.
        Doc->MoveSystemCaret();
        if (MarkCaretPending())
            ShowCaret();
    }
}


void TDocForm::CaretTimer() {
    if (IsAlive() && HasFocus())
        FlipCaret();
}

// --- Painting and scrolling ---------------------------------------------------------------

void TDocForm::Invalidate(const TRect* rect) { m_window.Invalidate(rect); }

void TDocForm::Scroll(int32_t dx, int32_t dy) {
    HideZovorOderPopupUnlessTyping();
    // Hidden before the pixels move; otherwise the scroll would carry an image of the caret along.
    HideCaret();
    // Limited to the view rectangle, so the bars and rulers around it stay in place.
    m_window.Scroll(dx, dy, &m_view);
    SyncScrollBars();
}

// Draws the view into an opaque white image that Paint copies to the window while printing, so the
// document itself need not be painted then. At least one pixel each way, as the view can be empty.
void TDocForm::TakePrintSnapshot() {
    const int32_t width = std::max(1, ViewWidth);
    const int32_t height = std::max(1, ViewHeight);
    m_printSnapshot = std::make_unique<platform::TImage>(width, height, platform::TImageFormat::Argb32);
    m_printSnapshot->Fill(0xFFFFFFFF);
    auto dc = platform::CreateMemoryDC(m_printSnapshot.get());
    Doc->SetPaintRegion({0, 0, width, height});
    Doc->PaintView(dc.get());
}

void TDocForm::Paint(platform::TDeviceContext& surface, const TRect& rect) {
    if (!IsAlive())
        return;
    if (m_printSnapshot && IsPrinting()) {
        surface.DrawImage(0, 0, *m_printSnapshot, {0, 0, m_printSnapshot->Width(), m_printSnapshot->Height()},
                          platform::TRop::SrcCopy);
        return;
    }
    if (DocShellServices().ShuttingDown && DocShellServices().ShuttingDown())
        return;
    Doc->SetPaintRegion(rect);
    m_paintingView = true;
    Doc->PaintView(&surface);
    m_paintingView = false;
    SyncScrollBars();
    // The drop caret of a drag, or the caret of a window without the focus, goes on top of the
    // fresh view. Otherwise the normal caret is shown if it was pending or is due now.
    if (Has(DropCaretShown) || (Has(FakeCaretShown) && !HasFocus() && !Doc->HasSelection()))
        DrawDropCaret();
    else if (Has(CaretPending) || MarkCaretPending())
        ShowCaret();
}

// Lays out controls, view and pages for the new size. The flags pushed on the way must be popped
// as often on each branch, which is why one branch pops two and the other pops one.
void TDocForm::Resized(int32_t width, int32_t height) {
    if (!IsAlive())
        return;
    const TRect client{0, 0, width, height};
    // The shared off-screen bitmaps may grow to the window's size.
    for (TServiceBitmap* bitmap : {ServiceBitmap(), ServiceBitmap2()})
        if (bitmap)
            bitmap->RaiseMaxSize(std::max(100, width), std::max(100, height));
    const bool shown = m_window.IsVisible();
    if (!shown)
        Doc->PushFlagsOff(kFlagPagesLaidOut);
    LayoutControls(client);
    SetViewRect(client);
    Doc->CalcCaretPoint();
    Doc->PushFlags(kFlagNoControlsLayout);
    if (Doc->ViewMode == kViewDraft && Options().Draft_WrapToWnd) {
        Doc->PushFlags(kFlagScrollSilently);
        // In this mode the lines break at the window's width, so all lines and pages are thrown
        // away. The caret's position is then resolved and set again, because it pointed into the
        // old lines.
        Doc->DropParagraphLines();
        Doc->ClearPages();
        TTextPos caret = Doc->Caret;
        Doc->ResolvePosition(caret, false);
        Doc->PlaceCaret(caret, 0);
        Doc->ArrangePagesInView();
        Doc->PopFlagsN(2);
    } else {
        // Outside that mode line breaks do not follow the window, so it is enough to apply the
        // zoom kind again and rearrange the pages.
        Doc->SetZoomMode(Doc->ZoomKind);
        Doc->ArrangePagesInView();
        Doc->PopFlags();
    }
    if (!shown)
        Doc->PopFlags();
    // Waits until SetViewRect has run, since the page sizes are the view's width and height.
    UpdateScrollPageSizes();
    Invalidate(nullptr);
    DocShellServices().InvalidateUI();
    // Tells an operation still in progress that the window changed size under it.
    if (Doc->Flag(kFlagOperationRunning))
        Doc->SetFlag(kFlagResizedDuringOperation, true);
}

void TDocForm::SetFocus() { m_window.SetFocus(); }

void TDocForm::BringToFront() {
    m_window.Show();
    m_window.SetFocus();
}

// After this IsAlive is false and later messages do nothing. The system caret is destroyed only if
// it is still this document's, as another window may have taken it over.
void TDocForm::DetachDocument() {
    HideCaret();
    if (SystemCaret().Owner() == Doc)
        SystemCaret().Destroy();
    Doc = nullptr;
}

void TDocForm::FocusChanged(bool focused) {
    if (!IsAlive())
        return;
    if (focused) {
        if (ShouldShowCaret())
            RecreateCaret();
        DocShellServices().InvalidateUI();
        return;
    }
    HideCaret();
    if (SystemCaret().Owner() == Doc)
        SystemCaret().Destroy();
    // The window that took the focus may have asked for the caret already.
    if (Has(FakeCaretShown) && !Doc->HasSelection())
        DrawDropCaret();
    // The popups never take the focus, so the focus went elsewhere.
    HideClipPopup();
    HideZovorOderPopup();
    // A drag that leaves the window takes the focus along with it, so its flags must survive here;
    // FinishDragOut clears them. In all other cases losing the focus ends the mouse action under
    // way.
    if (!Has(OleDragOut))
        Set(TextDrag | DragCopy | OleDragOver | MouseSelecting | ResizingPicture | Panning | HyperlinkClickPending,
            false);
}

void TDocForm::Activated() {
    if (!IsAlive())
        return;
    // The document and the registry are switched first, so that the interface refresh requested
    // below already finds the new active document.
    Doc->Activate();
    if (TDocDispatcher* registry = GetDocDispatcher())
        registry->SetActiveDocument(Doc);
    DocShellServices().InvalidateUI();
    TCommandShellServices& commands = CommandShellServices();
    const bool dude = commands.IsRezudiDudeDocument && commands.IsRezudiDudeDocument(*Doc);
    if (TMainForm* main = GetMainForm(); main && !dude && main->StatusMode() == kStatusText)
        main->SetStatusMode(kStatusPanels);
    m_window.SetFocus();
    // The view options follow the active document.
    TOptions& options = Options();
    if (Doc->PrintPreview) {
        // In print preview the zoom goes to the preview's own settings, and ViewMode gets the mode
        // the document had before the preview, so that preview itself is not remembered as a view
        // mode.
        options.Loose.PreviewZoomFactor = Doc->Zoom;
        options.Loose.PreviewZoomKind = Doc->ZoomKind;
        options.ViewMode = Doc->ViewModeBeforePreview;
    } else {
        options.ViewMode = Doc->ViewMode;
    }
}

// --- Coordinates --------------------------------------------------------------------------

TPoint TDocForm::WindowToDoc(TPoint p) const {
    const TPoint scroll = Doc ? Doc->ScrollPos : TPoint{};
    // With the view starting at y = 25 and the document scrolled by 500, window y 125 is document
    // y 600. DocToWindow reverses it: 600 - 500 + 25 = 125.
    return {p.X + scroll.X - ViewLeft, p.Y + scroll.Y - ViewTop};
}

TPoint TDocForm::DocToWindow(TPoint p) const {
    const TPoint scroll = Doc ? Doc->ScrollPos : TPoint{};
    return {p.X - scroll.X + ViewLeft, p.Y - scroll.Y + ViewTop};
}

// Clips the caller's rectangle in place and tells whether any of it is left. On false the
// rectangle may have its edges crossed and should not be used.
bool TDocForm::IntersectsView(TRect& rect) const {
    rect.Left = std::max(rect.Left, m_view.Left);
    rect.Top = std::max(rect.Top, m_view.Top);
    rect.Right = std::min(rect.Right, m_view.Right);
    rect.Bottom = std::min(rect.Bottom, m_view.Bottom);
    return rect.Left < rect.Right && rect.Top < rect.Bottom;
}

TRect TDocForm::InputCursorRect() {
    if (!Doc)
        return {};
    const TPoint at = DocToWindow(Doc->CaretPoint);
    // At least one pixel each way, so a caret without a size still gives a usable rectangle.
    return {at.X, at.Y, at.X + std::max(1, Doc->CaretSize.X), at.Y + std::max(1, Doc->CaretSize.Y)};
}

// --- Thumb hint ---------------------------------------------------------------------------

namespace {

// The heading level of a main-story paragraph, or -1 for body text.
int32_t HeadingLevel(TDoc& doc, int32_t par) {
    // Indexes out of range are answered like body text, so callers can walk paragraphs without
    // checks of their own. Levels count from 0 to 8.
    if (par < 0 || par >= doc.ParCount() || doc.StoryOfParagraph(par) != 0)
        return -1;
    const int32_t level = doc.Par(par).Format[kParOutlineLevel];
    return level >= 0 && level < 9 ? level : -1;
}

std::u16string HeadingText(TDoc& doc, int32_t par) {
    std::u16string text;
    doc.ParagraphDisplayText(par, text);
    // Long headings are cut at 100 UTF-16 units and marked with an ellipsis; ThumbHintFor may
    // shorten them further by width.
    if (text.size() > size_t(kThumbHintHeadingLength)) {
        text.resize(size_t(kThumbHintHeadingLength));
        text += u"\u2026";
    }
    return text;
}

// The hint's bold font.
platform::TFontRef HintFont() {
    // Made on first use and kept for the whole run.
    static platform::TFontRef font = [] {
        platform::TFontRequest request;
        request.Height = -platform::FormFontPixelSize();
        request.Weight = 700;
        const std::vector<std::string>& families = platform::FormFontFamilies();
        if (!families.empty())
            request.FaceName = families.front();
        return platform::MakeFont(request);
    }();
    return font;
}

} // namespace

// Builds the hint's text: the page number outside draft view, then the headings that lead to the
// page, separated by carriage returns. It also widens ThumbHintWidth, which ThumbDragged uses for
// the window's bounds, so it must run before those are set. The page index must be valid.
std::u16string TDocForm::ThumbHintFor(int32_t pageIndex) {
    TDoc& doc = *Doc;
    TPage* page = doc.Pages[size_t(pageIndex)].get();
    const bool draft = doc.ViewMode == kViewDraft;
    int32_t found = -1;
    if (draft) {
        // Draft view takes the last heading above the middle of the view at the thumb's position.
        // Lines are walked from the bottom, and only a paragraph's first line counts, so a heading
        // of several lines is judged by its top.
        const int32_t limit = m_verBar->TrackPosition() + ViewHeight / 2;
        for (auto it = page->Lines.rbegin(); it != page->Lines.rend() && found < 0; ++it) {
            TLine* line = *it;
            if (!line->Par || line->LineIndex != 0 || HeadingLevel(doc, line->Par->Index) < 0)
                continue;
            if (doc.ApplyZoom(line->Y) + page->ViewRect.Top < limit)
                found = line->Par->Index;
        }
    } else {
        // In the other views the page's first heading is used, wherever the thumb stands on the
        // page.
        for (TLine* line : page->MainLines)
            if (line->Par && HeadingLevel(doc, line->Par->Index) >= 0) {
                found = line->Par->Index;
                break;
            }
    }
    int32_t firstOnPage = -1;
    for (TLine* line : page->MainLines)
        if (line->Par) {
            firstOnPage = line->Par->Index;
            break;
        }
    // A page without a heading of its own belongs to the nearest heading before it, so the search
    // goes back from its first paragraph.
    if (found < 0 && firstOnPage > 0)
        for (int32_t p = firstOnPage - 1; p >= 0 && found < 0; --p)
            if (HeadingLevel(doc, p) >= 0)
                found = p;

    // Nine slots: the heading found, the nearest earlier heading of each
    // smaller level, then deeper headings that follow on the page.
    std::array<int32_t, 9> slots;
    slots.fill(-1);
    if (found >= 0) {
        int32_t level = HeadingLevel(doc, found);
        slots[size_t(level)] = found;
        // Each step accepts only a smaller level than the last one taken. From a level 2 heading,
        // with level 2, 1, 1 and 0 headings before it, the nearer level 1 and the level 0 heading
        // are kept.
        for (int32_t p = found - 1; p >= 0 && level > 0; --p) {
            const int32_t l = HeadingLevel(doc, p);
            if (l >= 0 && l < level) {
                slots[size_t(l)] = p;
                level = l;
            }
        }
        int32_t deepest = HeadingLevel(doc, found);
        int32_t lastOnPage = found;
        for (TLine* line : page->MainLines)
            if (line->Par)
                lastOnPage = std::max(lastOnPage, line->Par->Index);
        for (int32_t p = found + 1; p <= lastOnPage; ++p) {
            const int32_t l = HeadingLevel(doc, p);
            if (l < 0)
                continue;
            // A heading above the deepest level reached starts another branch, so the list ends
            // there: after levels 1 and 2, a second level 1 heading stops it.
            if (l < deepest)
                break;
            if (l > deepest && slots[size_t(l)] < 0) {
                slots[size_t(l)] = p;
                deepest = l;
            }
        }
    }
    std::u16string text;
    if (!draft) {
        const std::string pageLine = "Page " + std::to_string(pageIndex + 1);
        text.assign(pageLine.begin(), pageLine.end());
        text += u"\r";
    }
    int32_t shown = 0;
    for (int32_t level = 0; level < 9; ++level) {
        if (slots[size_t(level)] < 0)
            continue;
        text += u"\r";
        // Indented by the number of headings already shown, not by level, so levels 0 and 3 alone
        // appear one step apart.
        text += std::u16string(size_t(7 * shown), u' ');
        text += HeadingText(doc, slots[size_t(level)]);
        ++shown;
    }
    // In draft view there is no page line, so the text would begin with the separator of its first
    // heading.
    if (!text.empty() && text[0] == u'\r')
        text.erase(0, 1);
    // Lines wider than two fifths of the screen are cut, and the hint is as
    // wide as its widest line.
    const platform::TFontRef font = HintFont();
    const int32_t most = platform::ScreenWidth() * 2 / 5;
    std::u16string fitted;
    size_t start = 0;
    // The comparison includes the end, so an empty text or an empty last line still passes through
    // once.
    while (start <= text.size()) {
        size_t end = text.find(u'\r', start);
        if (end == std::u16string::npos)
            end = text.size();
        std::u16string line = text.substr(start, end - start);
        if (font && font->TextWidth(line) + 6 > most) {
            while (!line.empty() && font->TextWidth(line + u"\u2026") + 6 > most)
                line.pop_back();
            line += u"\u2026";
        }
        const int32_t width = font ? font->TextWidth(line) : int32_t(line.size()) * 7;
        // Grows only while a drag lasts, so the hint does not jump in width from page to page;
        // ThumbDragEnded sets it back to 0.
        ThumbHintWidth = std::max(ThumbHintWidth, width + 6);
        if (start > 0)
            fitted += u'\r';
        fitted += line;
        start = end + 1;
    }
    return fitted;
}

void TDocForm::ThumbDragged(int32_t position) {
    if (!IsAlive() || Doc->PageCount() <= 1)
        return;
    if (!Has(ThumbHintShown)) {
        Set(ThumbHintShown, true);
        // A page number that cannot match, so the first movement always builds the text.
        ThumbHintPage = kNoColumn;
        m_thumbHintText.clear();
        m_thumbHint = std::make_unique<platform::THintWindow>(nullptr);
        m_thumbHint->Color = 0xE1FFFF;
        // Reads m_thumbHintText at paint time, so the text has to be stored before the repaint is
        // asked for.
        m_thumbHint->OnPaint = [this](platform::THintWindow&, platform::TDeviceContext& dc) {
            dc.SetTextColor(0);
            dc.SetBkMode(platform::TBkMode::Transparent);
            const platform::TFontRef font = HintFont();
            if (font)
                dc.SelectFont(font);
            const int32_t step = font ? font->Metrics().Height : 16;
            int32_t y = 2;
            size_t start = 0;
            while (start <= m_thumbHintText.size()) {
                size_t end = m_thumbHintText.find(u'\r', start);
                if (end == std::u16string::npos)
                    end = m_thumbHintText.size();
                dc.ExtTextOut(2, y, std::u16string_view(m_thumbHintText).substr(start, end - start));
                y += step;
                start = end + 1;
            }
        };
    }
    // The page whose centre, less half the view, lies nearest the thumb.
    const int32_t perRow = std::max(1, Doc->PagesPerRow);
    int32_t best = 0;
    int64_t bestDistance = INT64_MAX;
    // Visits one page of each row and stops once the distance grows again, as the rows follow one
    // another downwards. A page at 1000 that is 800 high, in a view of 600, is compared at 1000 +
    // 400 - 300 = 1100.
    for (int32_t i = 0; i < Doc->PageCount(); i += perRow) {
        TRect r;
        Doc->PageRect(i, r);
        const int64_t distance = std::llabs(int64_t(r.Top + r.Height() / 2 - ViewHeight / 2) - position);
        if (distance > bestDistance)
            break;
        bestDistance = distance;
        best = i;
    }
    best = std::min(best, Doc->PageCount() - 1);
    std::u16string text = m_thumbHintText;
    // In draft view the heading also depends on where the thumb stands within the page, so the
    // text is built on every movement; otherwise only when the page changes.
    if (Doc->ViewMode == kViewDraft || best != ThumbHintPage) {
        ThumbHintPage = best;
        text = ThumbHintFor(best);
    }
    // An unchanged hint that is already up is left alone, which saves a repaint for each movement
    // of the thumb.
    if (text == m_thumbHintText && m_thumbHint->Visible())
        return;
    m_thumbHintText = text;
    if (text.empty()) {
        m_thumbHint->Hide();
        return;
    }
    const int32_t lines = 1 + int32_t(std::count(text.begin(), text.end(), u'\r'));
    const platform::TFontRef font = HintFont();
    const int32_t lineHeight = font ? font->Metrics().Height : 16;
    int x = 0, y = 0;
    platform::ClientOriginOnScreen(m_window.Host(), x, y);
    // The hint's right edge meets that of the view, but its left edge is never placed below 0.
    const int32_t left = std::max(0, x + ViewRight - ThumbHintWidth);
    m_thumbHint->SetBounds(left, y + ViewTop, ThumbHintWidth, lines * lineHeight + 4 + 4);
    m_thumbHint->ShowNoActivate();
    m_thumbHint->Repaint();
}

void TDocForm::ThumbDragEnded() {
    m_thumbHint.reset();
    Set(ThumbHintShown, false);
    ThumbHintWidth = 0;
}

// --- Closing ------------------------------------------------------------------------------

bool TDocForm::FormCloseQuery() {
    if (!Doc || !Doc->Modified)
        return true;
    TCommandShellServices& commands = CommandShellServices();
    if (commands.IsRezudiDudeDocument && commands.IsRezudiDudeDocument(*Doc))
        return true;
    // Only a header or footer made in an unchanged document (which entering
    // the header and footer mode does) is not worth asking about; a restored
    // safe copy is changed before any operation.
    const auto& undo = UndoList(*Doc);
    if (undo.size() == 1 && undo.front()->NameIndex == kHeaderFooterUndoName && Doc->SavedUndoPos == -1 &&
        !Doc->Flag(kFlagRestoredFromSafeCopy))
        return true;
    // The document comes to the front before the question, so the user sees which one is meant.
    Activated();
    const std::string name = DocumentCaption(*Doc);
    const uint16_t answer =
        ShowOptionalMessage(FillName("Document \"%s\" has been modified. Save changes?", name), kMsgConfirm,
                            kSaveChangesMessage);
    if (answer == kResultCancel)
        return false;
    // Yes allows the close only when the save was completed, so a save that failed or was given up
    // keeps the document open. No goes on and drops the changes.
    if (answer == kResultYes)
        return SaveDocument(*Doc) == kSaveDone;
    return true;
}

void TDocForm::FormClose() {
    TDoc* doc = Doc;
    if (!doc)
        return;
    TDocDispatcher* registry = GetDocDispatcher();
    if (registry && registry->IsRegistered(doc)) {
        // Frees the document and with it this window.
        registry->CloseDocument(*doc, false);
    } else {
        // A window of its own (a tool's view) ends the loop that shows it.
        m_window.SetCaretTimer(0);
        platform::QuitEventLoop();
    }
    // From here on no member may be used: a registered document has been freed together with this
    // window.
    PlayEvent(kEventClosingDocument);
}

// Asks first and closes only with consent. After true the window may no longer exist, so the
// caller must not touch it.
bool TDocForm::Close() {
    if (!FormCloseQuery())
        return false;
    FormClose();
    return true;
}

void TDocForm::CloseRequested() {
    if (IsAlive())
        Close();
}
