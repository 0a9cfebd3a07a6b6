/*
 * Cascades or tiles the document windows, pairs two of them for side-by-side viewing, and runs the
 * floating toolbars that go with this. InstallWindowServices hands these routines to the command
 * and document layers as callbacks. A pairing is held in two places, the dispatcher's
 * kDispSideBySide flag and the record from SideBySideState; SetSideBySide changes both, saving
 * places and zooms when the pairing starts and putting them back when it ends. The floating bars
 * are created on demand, then hidden and reused until FreeWindowServices destroys them.
 */
#include "shell/WindowArrangement.h"

#include "commands/CommandIds.h"
#include "commands/CommandManager.h"
#include "commands/CommandShellServices.h"
#include "commands/ToolbarImages.h"
#include "commands/Toolbars.h"
#include "commands/WindowCommands.h"
#include "document/DocWindowServices.h"
#include "document/Document.h"
#include "foundation/base/Seams.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/sound/Sounds.h"
#include "foundation/system/Resources.h"
#include "foundation/text/TextUtils.h"
#include "platform/Controls.h"
#include "platform/DocViewWindow.h"
#include "platform/Menus.h"
#include "platform/Toolbar.h"
#include "shell/BulletModeForm.h"
#include "shell/DocDispatcher.h"
#include "shell/DocForm.h"
#include "shell/MainForm.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

namespace {

// The numbers that ShowState and SetShowState exchange with a window. They also go out through the
// WindowShowState service and into TSideBySideState, so they cannot be renumbered here alone.
constexpr int32_t kShowNormal = 0, kShowMinimized = 1, kShowMaximized = 2;
constexpr int32_t kCmdSyncScroll = 90401;

// Null when the document has no form, which every caller has to test. The pointer is borrowed from
// the form, so fetch it again instead of keeping it.
platform::TDocViewWindow* WindowOf(const TDoc& doc) {
    TDocForm* form = TDocForm::Of(doc);
    return form ? &form->Native() : nullptr;
}

// A snapshot in the registry's order, empty when there is no dispatcher. The pointers are borrowed
// and say nothing about whether a document is still registered later.
std::vector<TDoc*> OpenDocuments() {
    std::vector<TDoc*> list;
    if (TDocDispatcher* registry = GetDocDispatcher())
        for (const auto& doc : registry->Documents())
            list.push_back(doc.get());
    return list;
}

void RefreshUI() {
    if (TMainForm* main = GetMainForm())
        main->UpdateUI();
}

void MarkUIForRefresh() {
    if (TMainForm* main = GetMainForm())
        main->InvalidateUI();
}

// For activations that are a side effect of rearranging: the sounds are off just for the length of
// the Activate call. The manager may be absent, and then the document is simply activated.
void ActivateSilently(TDoc& doc) {
    TSoundManager* sounds = SoundManager();
    if (sounds)
        sounds->DisableSounds();
    doc.Activate();
    if (sounds)
        sounds->EnableSounds();
}

// Runs the zoom command on a document that need not be the active one. The command finds its
// target through the manager's CommandDocument, so that is pointed at doc for the call and put
// back on both the normal and the throwing path; otherwise later commands would go on acting on
// doc.
void SetZoom(TDoc& doc, int32_t zoom, uint8_t kind) {
    TCommandManager& manager = CommandManager();
    TDoc* saved = manager.CommandDocument;
    manager.CommandDocument = &doc;
    TVarCommand_Param param;
    param.number = zoom;
    param.mode = kind;
    try {
        manager.ExecuteCommandWithParam(kCmdZoomValue, param);
    } catch (...) {
        manager.CommandDocument = saved;
        throw;
    }
    manager.CommandDocument = saved;
}

// The windows that take part in an arrangement: not minimised, the active
// one last so that it ends on top.
std::vector<platform::TDocViewWindow*> ArrangedWindows() {
    std::vector<platform::TDocViewWindow*> windows;
    platform::TDocViewWindow* active = nullptr;
    TDoc* activeDoc = GetActiveDocument();
    for (TDoc* doc : OpenDocuments()) {
        platform::TDocViewWindow* window = WindowOf(*doc);
        // This test comes before the one for the active document, so a minimised active window is
        // left out too, and the result can be empty.
        if (!window || !window->InFrame() || window->ShowState() == kShowMinimized)
            continue;
        if (doc == activeDoc)
            active = window;
        else
            windows.push_back(window);
    }
    if (active)
        windows.push_back(active);
    return windows;
}

// Arrangement 0 cascades, 1 tiles with horizontal set, and any other value tiles with it clear.
// Minimised windows keep their state, since ArrangedWindows leaves them out.
void ArrangeWindows(uint8_t arrangement) {
    std::vector<platform::TDocViewWindow*> windows = ArrangedWindows();
    if (windows.empty())
        return;
    for (platform::TDocViewWindow* window : windows)
        if (window->ShowState() != kShowNormal)
            window->SetShowState(kShowNormal);
    // Leaving the maximised state can change the height left for the documents, so the pending
    // events run before the area is measured. Measured earlier, the places would be worked out for
    // the wrong size.
    platform::ProcessPendingEvents();
    const platform::TPoint area = windows.front()->FrameAreaFullSize();
    const int32_t count = int32_t(windows.size());
    if (arrangement == 0) {
        // Each window a title bar below and right of the one before, all of
        // one size; back at the top left when the next would not fit.
        const int32_t step = windows.front()->CascadeStep();
        // The cascade may move down about half the area before it starts again, and the outer max
        // calls keep at least one place and a usable size. With an area of 800 by 600, a step of
        // 25 and 20 windows, 300 / 25 + 1 gives 13 places, and each window is 800 - 25 * 12 = 500
        // wide and 300 high.
        const int32_t fitting = std::max<int32_t>(1, std::min<int32_t>(count, (area.Y / 2) / std::max(1, step) + 1));
        const int32_t width = std::max<int32_t>(platform::TDocViewWindow::kMinimumSize, area.X - step * (fitting - 1));
        const int32_t height = std::max<int32_t>(platform::TDocViewWindow::kMinimumSize, area.Y - step * (fitting - 1));
        for (int32_t i = 0; i < count; ++i) {
            // With 13 places, window 12 sits at 300, 300 and window 13 is back at 0, 0. Raising
            // each window in list order leaves the last one, the active document's, on top.
            const int32_t at = (i % fitting) * step;
            windows[size_t(i)]->SetFrameGeometry({at, at, at + width, at + height});
            windows[size_t(i)]->BringToFront();
        }
    } else {
        // TilePlaces returns exactly count rectangles, which is what makes the shared index below
        // valid.
        const std::vector<platform::TRect> places = TilePlaces(count, area.X, area.Y, arrangement == 1);
        for (int32_t i = 0; i < count; ++i)
            windows[size_t(i)]->SetFrameGeometry(places[size_t(i)]);
    }
    MarkUIForRefresh();
}

// Empty until SetSideBySide first runs with a main form present. Ending a pairing hides the bar
// but leaves it here for the next one.
std::unique_ptr<TFloatingToolbar>& ToolbarHolder() {
    static std::unique_ptr<TFloatingToolbar> toolbar;
    return toolbar;
}

// The button states are brought up to date even when the bar is already showing, because a new
// pairing can change them.
void ShowSideBySideToolbar(bool shown) {
    std::unique_ptr<TFloatingToolbar>& toolbar = ToolbarHolder();
    if (!toolbar)
        return;
    if (shown) {
        toolbar->UpdateButtons();
        if (!toolbar->Showing())
            toolbar->Show();
    } else if (toolbar->Showing()) {
        toolbar->Hide();
    }
}

} // namespace

// Splits the area into floor(sqrt(count)) lines and shares the windows among them. With horizontal
// set a line is a column of stacked windows, otherwise it is a row. Five windows in 800 by 600,
// horizontal, make two columns 400 wide: the first holds two windows 300 high, the second three
// windows 200 high. A count of zero or less gives an empty list.
std::vector<platform::TRect> TilePlaces(int32_t count, int32_t width, int32_t height, bool horizontal) {
    std::vector<platform::TRect> places;
    if (count <= 0)
        return places;
    // Lines across the tiling direction; the later lines take the windows left over.
    const int32_t lines = std::max<int32_t>(1, int32_t(std::floor(std::sqrt(double(count)))));
    const int32_t across = horizontal ? width : height;
    const int32_t along = horizontal ? height : width;
    for (int32_t line = 0, placed = 0; line < lines; ++line) {
        // The remainder goes to the last lines, one window each, so the sum is always count. There
        // are never more lines than windows, so inLine is at least 1 and the divisions below are
        // sound.
        const int32_t inLine = count / lines + (line >= lines - count % lines ? 1 : 0);
        // Multiplying before dividing makes the end of one line the start of the next, with no gap
        // from rounding: 100 in three parts gives edges at 0, 33, 66 and 100.
        const int32_t lineStart = across * line / lines, lineEnd = across * (line + 1) / lines;
        for (int32_t k = 0; k < inLine; ++k, ++placed) {
            const int32_t start = along * k / inLine, end = along * (k + 1) / inLine;
            places.push_back(horizontal ? platform::TRect{lineStart, start, lineEnd, end}
                                        : platform::TRect{start, lineStart, end, lineEnd});
        }
    }
    return places;
}

// --- The side-by-side window ----------------------------------------------------

TFloatingToolbar::TFloatingToolbar(uint8_t kind) : TFormEx(nullptr), Kind(kind) {
    SetBorderStyle(platform::TBorderStyle::ToolWindow);
    SetFormStyle(platform::TFormStyle::StayOnTop);
    // The wheel over a floating bar scrolls the document it serves.
    OnMouseWheel = [](const platform::TWheelMessage& message) {
        if (TDoc* doc = GetActiveDocument())
            if (TDocForm* form = TDocForm::Of(*doc))
                form->WMMouseWheel(message);
    };
    // The bullet and picker kinds fill in their two rows and return. Any other value, such as the
    // 1 that SetSideBySide passes, goes on to become the side-by-side bar.
    if (kind == kBulletMode) {
        constexpr int32_t kRows[2][6] = {{9340, 9371, 9350, 9534, 9530, 8050}, {9341, 9370, 9351, 9535, 9531, 9532}};
        SetCaption("Bullets & Numbers");
        MakeImageButtons(kRows);
        return;
    }
    if (kind == kBrowseObjectPicker) {
        constexpr int32_t kRows[2][6] = {{4230, 4232, 4236, 4238, 4240, 4234}, {4231, 4235, 4237, 4239, 4241, 4233}};
        SetCaption("Select object");
        MakeImageButtons(kRows);
        // Any key closes the picker.
        OnKeyDown = [this](platform::TComponent*, uint16_t&, platform::TShiftState) { Hide(); };
        // However the picker goes, no document's browse-object button stays down.
        OnHide = [](platform::TComponent*) {
            if (TDocDispatcher* registry = GetDocDispatcher())
                for (const auto& doc : registry->Documents())
                    if (TDocForm* form = TDocForm::Of(*doc))
                        form->SetBrowseObjectButtonDown(false);
        };
        return;
    }
    SetCaption("View Side by Side");
    // No close box: side by side ends by its own button.
    OnCloseQuery = [](platform::TComponent*, bool& canClose) { canClose = false; };
    MakeCaptionButtons();
}

TFloatingToolbar::~TFloatingToolbar() = default;

// Builds two rows of six buttons. The command id does all the work: it picks the picture and the
// hint, is what a click executes, and stays in Tag, where UpdateButtons reads it back to query the
// command's state.
void TFloatingToolbar::MakeImageButtons(const int32_t (&rows)[2][6]) {
    constexpr int32_t kButtonWidth = 23, kButtonHeight = 22;
    TToolbarButtonImages& images = ToolbarManager().GetButtonImages();
    Bar = std::make_unique<platform::TToolBar>(nullptr);
    Bar->SetParent(this);
    Bar->ButtonWidth = kButtonWidth;
    Bar->ButtonHeight = kButtonHeight;
    Bar->SetImages(&images.Normal(), &images.Greyed());
    Bar->SetBounds(3, 3, 6 * kButtonWidth, 2 * kButtonHeight);
    TCommandManager& manager = CommandManager();
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 6; ++column) {
            const int32_t id = rows[row][column];
            auto* button = new platform::TToolButton(Bar.get(), *Bar);
            button->Tag = id;
            // A negative index is raised to 0, so such a button shows the first picture of the
            // list.
            button->ImageIndex = std::max(0, images.ButtonImageIndex(id));
            button->SetHint(manager.GetCommandHint(id, kHintWithHotKey));
            button->SetBounds(column * kButtonWidth, row * kButtonHeight, kButtonWidth, kButtonHeight);
            button->OnClick = [this, id](platform::TComponent*) { ButtonClick(id); };
            button->SetVisible(true);
            ImageButtons.push_back(button);
        }
    // Three pixels of margin on each side: 6 * 23 + 6 = 144 wide and 2 * 22 + 6 = 50 high.
    SetBounds(Left(), Top(), 6 * kButtonWidth + 6, 2 * kButtonHeight + 6);
}

// Only the picker goes away when it loses activation; the other bars stay up while the user works
// in the document. Hiding it also runs its OnHide handler, which releases the browse-object
// button.
void TFloatingToolbar::Activate(bool active) {
    if (!active && Kind == kBrowseObjectPicker && Showing())
        Hide();
}

// Lays the buttons from left to right, 23 pixels for one with a picture and the caption's width
// plus 10 for one without. Two pictures followed by an 80-pixel caption start at 3, 26 and 49 and
// end at 139, which makes the bar 142 wide.
void TFloatingToolbar::MakeCaptionButtons() {
    const int32_t commands[] = {kCmdSyncScroll, 90402, 90403, 90405, 90406, kCmdSideBySide};
    TCommandManager& manager = CommandManager();
    const TToolbarButtonImages& images = ToolbarManager().GetButtonImages();
    const std::unique_ptr<platform::TMenuSurface> measuring = platform::CreateMeasuringSurface();
    int32_t left = 3;
    for (const int32_t id : commands) {
        auto* button = new platform::TSpeedButton(this);
        button->SetParent(this);
        button->Tag = id;
        int32_t width = 23;
        const platform::TImage* picture = images.Normal().Image(images.ButtonImageIndex(id));
        if (picture) {
            button->SetGlyph(*picture);
            button->SetHint(manager.GetCommandHint(id, kHintWithHotKey));
        } else {
            const std::string caption = id == kCmdSideBySide ? std::string("Close Side by Side")
                                                             : manager.GetMenuCaption(id, TAmpersands::Keep);
            button->SetCaption(caption);
            width = measuring->TextWidth(Utf8ToWide(caption), false) + 10;
        }
        button->SetBounds(left, 3, width, 22);
        left += width;
        button->OnClick = [this, id](platform::TComponent*) { ButtonClick(id); };
        // The third value records whether the button has a picture; UpdateButtons gives a pressed
        // look to those buttons only.
        Buttons.push_back({button, id, picture != nullptr});
    }
    SetBounds(Left(), Top(), left + 3, 22 + 6);
    // Has to follow SetBounds, because both placements use the bar's final size. Without a main
    // form the bar keeps its position.
    if (TMainForm* main = GetMainForm()) {
        const platform::TScreenRect frame = main->Frame().WindowRect();
        const int32_t stored = Options().Internal.FloatTlbrPos1;
        // INT32_MIN means that no position is stored: the bar is centred on the frame, six
        // sevenths of the way down, so at 600 for a frame from 0 to 700.
        if (stored == INT32_MIN) {
            SetLeft(frame.Left + (frame.Right - frame.Left - Width()) / 2);
            SetTop(frame.Top + (frame.Bottom - frame.Top) * 6 / 7);
        } else {
            const platform::TScreenRect screen = main->Frame().ScreenRect();
            // The stored number holds left in its low 16 bits and top in the high ones, so
            // 0x00640032 means left 50, top 100. The outer max lets the screen's left and top
            // edges win if the bar is larger than the screen.
            SetLeft(std::max(screen.Left, std::min(screen.Right - Width(), stored & 0xFFFF)));
            SetTop(std::max(screen.Top, std::min(screen.Bottom - Height(), stored >> 16)));
        }
    }
}

// A bar fills either ImageButtons or Buttons, so one of the two loops finds nothing to do. The
// states are queried afresh on each call and nothing updates them in between, which is why the
// bars call this before showing and after a click.
void TFloatingToolbar::UpdateButtons() {
    TCommandManager& manager = CommandManager();
    for (platform::TToolButton* button : ImageButtons) {
        const TCheckState state = manager.GetCommandState(button->Tag);
        button->SetDown(state == kChecked);
        button->SetMixed(state == kMixed);
        button->SetEnabled(manager.IsCommandEnabled(button->Tag));
    }
    for (auto it = Buttons.rbegin(); it != Buttons.rend(); ++it) {
        it->Button->SetEnabled(manager.IsCommandEnabled(it->Command));
        if (it->Picture)
            it->Button->SetDown(manager.IsCommandChecked(it->Command));
    }
}

void TFloatingToolbar::ButtonClick(int32_t command) {
    CommandManager().ExecuteCommand(command);
    // The command may have hidden this bar, for example by ending side by side, so the states are
    // refreshed only if it still shows. The active document is likewise looked up after the
    // command, which may have changed it.
    if (Showing())
        UpdateButtons();
    // The focus goes back to the document.
    if (TDoc* doc = GetActiveDocument())
        if (platform::TDocViewWindow* window = WindowOf(*doc))
            window->SetFocus();
}

// One record for the whole program, so only one pair can exist at a time. Its document pointers
// are borrowed, so check them with the registry before use.
TSideBySideState& SideBySideState() {
    static TSideBySideState state;
    return state;
}

TFloatingToolbar* SideBySideToolbar() { return ToolbarHolder().get(); }

std::unique_ptr<TFloatingToolbar>& PickerHolder() {
    static std::unique_ptr<TFloatingToolbar> picker;
    return picker;
}

TFloatingToolbar* BrowseObjectPicker() { return PickerHolder().get(); }

// Hiding needs no document, while showing does nothing unless the active document has a form. The
// button is pressed here and released by the picker's OnHide handler, so every way of closing it
// is covered.
void ShowBrowseObjectPicker(bool shown) {
    std::unique_ptr<TFloatingToolbar>& picker = PickerHolder();
    if (!shown) {
        if (picker && picker->Showing())
            picker->Hide();
        return;
    }
    TDoc* doc = GetActiveDocument();
    TDocForm* form = doc ? TDocForm::Of(*doc) : nullptr;
    if (!form)
        return;
    if (!picker)
        picker = std::make_unique<TFloatingToolbar>(TFloatingToolbar::kBrowseObjectPicker);
    const platform::TScreenRect button = form->BrowseObjectButtonRect();
    platform::TScreenRect work;
    GetWorkArea(work);
    const int32_t border = ThemedPaddedBorderWidth();
    // The picker opens to the left of the button and is pushed up if it would run past the bottom
    // of the work area. With the button at 1900, 1000, a border of 4, a picker of 150 by 60 and a
    // work area ending at 1040, it lands at left 1746 and top 971.
    const int32_t left = button.Left - border - picker->Width();
    const int32_t top = std::min(button.Top, work.Bottom - picker->Height() - border - 5);
    picker->SetLeft(std::max(work.Left, left));
    picker->SetTop(std::max(work.Top, top));
    picker->UpdateButtons();
    form->SetBrowseObjectButtonDown(true);
    picker->Show();
    picker->BringToFront();
    picker->SetFocus();
}

// With two documents this starts a pairing or lays it out again; with either one null it ends the
// pairing and restores the windows. Without a dispatcher it does nothing, as the flag lives there.
void SetSideBySide(TDoc* doc, TDoc* other) {
    TDocDispatcher* registry = GetDocDispatcher();
    if (!registry)
        return;
    TSideBySideState& s = SideBySideState();
    // The bar takes its first position from the main frame, so it is not created before that
    // exists; each later call tries again.
    if (!ToolbarHolder() && GetMainForm())
        ToolbarHolder() = std::make_unique<TFloatingToolbar>(1);
    if (doc && other) {
        platform::TDocViewWindow* first = WindowOf(*doc);
        platform::TDocViewWindow* second = WindowOf(*other);
        other->SetViewMode(doc->ViewMode);
        // Swapped roles: what was saved for each window goes with it.
        if (s.Saved && doc == s.Other && other == s.Doc) {
            // Index 0 belongs to s.Doc and index 1 to s.Other. Without the swap, ending the
            // pairing would give each window the other one's place and zoom.
            std::swap(s.State[0], s.State[1]);
            std::swap(s.Normal[0], s.Normal[1]);
            std::swap(s.Zoom[0], s.Zoom[1]);
            std::swap(s.ZoomKind[0], s.ZoomKind[1]);
        }
        s.Doc = doc;
        s.Other = other;
        doc->SideBySideOffset = 0;
        other->SideBySideOffset = 0;
        registry->Flags |= kDispSideBySide;
        // Kept because s.Saved is set further down, and the scroll alignment near the end needs to
        // know whether this call started the pairing.
        const bool wasSaved = s.Saved;
        // Saved on the first call only: when the pair is laid out again the windows already have
        // their halves, and saving those would lose the original places.
        if (!s.Saved && first && second) {
            // Both states are read before the loop below makes the windows normal. If the first
            // window is maximised, the second is recorded as maximised too, whatever it reports.
            s.State[0] = first->ShowState();
            s.State[1] = s.State[0] == kShowMaximized ? kShowMaximized : second->ShowState();
            // The normal places: a maximised window shows its own only once normal.
            for (int side = 0; side < 2; ++side) {
                platform::TDocViewWindow* window = side == 0 ? first : second;
                if (window->ShowState() != kShowNormal)
                    window->SetShowState(kShowNormal);
                s.Normal[side] = window->FrameGeometry();
            }
            s.Zoom[0] = doc->Zoom;
            s.ZoomKind[0] = doc->ZoomKind;
            s.Zoom[1] = other->Zoom;
            s.ZoomKind[1] = other->ZoomKind;
            doc->ScrollToX(0);
            other->ScrollToX(0);
        }
        // The active document need not be one of the pair, so its window is made normal
        // separately.
        if (TDoc* active = GetActiveDocument())
            if (platform::TDocViewWindow* window = WindowOf(*active))
                window->SetShowState(kShowNormal);
        if (first && second) {
            first->SetShowState(kShowNormal);
            second->SetShowState(kShowNormal);
            // A window that leaves the maximised state gives the frame's menu
            // bar back its own height: the area is measured after that.
            platform::ProcessPendingEvents();
            const platform::TPoint area = first->FrameAreaFullSize();
            // Four pixels are held back in each direction. An area of 1004 by 704 gives two
            // windows of 500 by 700 next to each other, or two of 1000 by 350 one above the other.
            const int32_t width = area.X - 4, height = area.Y - 4;
            if (Options().Internal.SideBySide_Orientation) {
                first->SetFrameGeometry({0, 0, width / 2, height});
                second->SetFrameGeometry({width / 2, 0, width, height});
            } else {
                first->SetFrameGeometry({0, 0, width, height / 2});
                second->SetFrameGeometry({0, height / 2, width, height});
            }
        }
        const TInternalOptions& o = Options().Internal;
        // Both documents get the one shared zoom. This has to come after their own zooms were
        // saved above.
        SetZoom(*doc, o.SideBySide_Zoom, o.SideBySide_ZoomKind);
        SetZoom(*other, o.SideBySide_Zoom, o.SideBySide_ZoomKind);
        if (second)
            second->BringToFront();
        RefreshUI();
        ActivateSilently(*doc);
        // Lines the second document up with the first once, at the start. When the pair is laid
        // out again, each keeps its own scroll position.
        if (!wasSaved && Options().Internal.SideBySide_SyncScroll)
            other->ScrollToY(doc->ScrollPos.Y);
        s.Saved = true;
    } else {
        // Cleared before anything is restored, so that the SideBySide and SyncScrollPartner
        // services no longer report a pair while the zooms below are set back.
        registry->Flags &= uint16_t(~kDispSideBySide);
        TDoc* activate = GetActiveDocument();
        if (s.Saved) {
            for (int side = 1; side >= 0; --side) {
                TDoc* d = side == 0 ? s.Doc : s.Other;
                // Either document may have been closed since the pairing began; the registry check
                // keeps a stale pointer from being used.
                if (!d || !registry->IsRegistered(d))
                    continue;
                if (platform::TDocViewWindow* window = WindowOf(*d)) {
                    // The order matters: the saved place is that of the normal state, so the
                    // window is made normal, placed, and only then maximised or minimised again.
                    // It thus still has its old place when the user restores it later.
                    window->SetShowState(kShowNormal);
                    window->SetFrameGeometry(s.Normal[side]);
                    if (s.State[side] != kShowNormal)
                        window->SetShowState(s.State[side]);
                }
                SetZoom(*d, s.Zoom[side], s.ZoomKind[side]);
            }
            RefreshUI();
        }
        if (activate && registry->IsRegistered(activate))
            ActivateSilently(*activate);
        MarkUIForRefresh();
        // Comes after the loop, which reads the saved values. It also drops the document pointers,
        // so a later EndSideBySideFor finds no pair and does nothing.
        s = TSideBySideState{};
    }
    // The flag decides, so this one call serves both branches. The bar is hidden and not
    // destroyed, since its own ButtonClick may still be running and uses the bar afterwards.
    ShowSideBySideToolbar((registry->Flags & kDispSideBySide) != 0);
}

// Ends the pairing if doc is either half of it and leaves it alone for any other document. Both
// windows have their place restored only while both documents are still registered.
void EndSideBySideFor(const TDoc& doc) {
    const TSideBySideState& s = SideBySideState();
    if (s.Doc && (&doc == s.Doc || &doc == s.Other))
        SetSideBySide(nullptr, nullptr);
}

void InstallWindowServices() {
    TCommandShellServices& c = CommandShellServices();
    c.ArrangeWindows = ArrangeWindows;
    c.WindowShowState = [](TDoc& doc) {
        platform::TDocViewWindow* window = WindowOf(doc);
        // A document without a window is reported as maximised, so callers get a valid state and
        // need no special case.
        return window ? window->ShowState() : kShowMaximized;
    };
    c.SetWindowShowState = [](TDoc& doc, int32_t state) {
        if (platform::TDocViewWindow* window = WindowOf(doc))
            window->SetShowState(state);
        MarkUIForRefresh();
    };
    c.SomeWindowNotMinimized = [] {
        for (TDoc* doc : OpenDocuments())
            if (platform::TDocViewWindow* window = WindowOf(*doc); window && window->ShowState() != kShowMinimized)
                return true;
        return false;
    };
    // With byCommand set the answer comes from SomeWindowMinimizedByCommand alone; otherwise the
    // windows themselves are asked.
    c.SomeWindowMinimized = [](bool byCommand) {
        if (byCommand)
            return SomeWindowMinimizedByCommand();
        for (TDoc* doc : OpenDocuments())
            if (platform::TDocViewWindow* window = WindowOf(*doc); window && window->ShowState() == kShowMinimized)
                return true;
        return false;
    };
    // The three output values are written only when the result is true; on false the caller's
    // variables stay as they were.
    c.SideBySide = [](TDoc*& first, TDoc*& second, bool& synchronousZoom) {
        const TDocDispatcher* registry = GetDocDispatcher();
        if (!registry || !(registry->Flags & kDispSideBySide))
            return false;
        first = SideBySideState().Doc;
        second = SideBySideState().Other;
        synchronousZoom = Options().Internal.SideBySide_SyncScroll;
        return true;
    };
    // Changes the flag alone: the windows, the saved state and the bar are left untouched, unlike
    // with SetSideBySide below.
    c.SetSideBySideBit = [](bool on) {
        if (TDocDispatcher* registry = GetDocDispatcher())
            registry->Flags = on ? uint16_t(registry->Flags | kDispSideBySide)
                                 : uint16_t(registry->Flags & ~kDispSideBySide);
    };
    c.SetSideBySide = [](TDoc* first, TDoc* second) { SetSideBySide(first, second); };
    // A partner exists only while the flag is set, synchronous scrolling is switched on and doc is
    // one of the pair. The answer works both ways, so either window can lead.
    DocShellServices().SyncScrollPartner = [](const TDoc& doc) -> TDoc* {
        const TDocDispatcher* registry = GetDocDispatcher();
        if (!registry || !(registry->Flags & kDispSideBySide) || !Options().Internal.SideBySide_SyncScroll)
            return nullptr;
        const TSideBySideState& s = SideBySideState();
        return &doc == s.Doc ? s.Other : &doc == s.Other ? s.Doc : nullptr;
    };
    RecordSeams({"TCommandShellServices.ArrangeWindows", "TCommandShellServices.WindowShowState",
                 "TCommandShellServices.SetWindowShowState", "TCommandShellServices.SomeWindowNotMinimized",
                 "TCommandShellServices.SomeWindowMinimized", "TCommandShellServices.SideBySide",
                 "TCommandShellServices.SetSideBySideBit", "TCommandShellServices.SetSideBySide",
                 "TDocShellServices.SyncScrollPartner"});
}

// Destroys the bars at a chosen moment, so that they do not wait for the destruction of statics at
// program exit. The pairing is just forgotten here: no window gets its old place or zoom back.
void FreeWindowServices() {
    FreeBulletModeForm();
    ToolbarHolder().reset();
    PickerHolder().reset();
    SideBySideState() = TSideBySideState{};
}
