/*
 * Shows the edited menu as a scrollable picture beside a list of commands, and turns clicks, drags
 * and keys into calls on Editor, which holds the menu itself. A handler lets Editor make the
 * change and then calls Refresh, which lays out the items again, adjusts scrolling and repaints.
 * Dragging an item in the picture and dragging a command from the list share the same drop target
 * fields. Mouse positions are handed on in picture coordinates, with -1, -1 for a pointer outside
 * the view. The functions at the end run the two dialogs, and the Menus dialog stores its result
 * only on OK.
 */
#include "commands/MenuCustomizeForm.h"

#include "commands/CommandManager.h"
#include "commands/CommandShellServices.h"
#include "commands/FormControls.h"
#include "commands/HotKeys.h"
#include "commands/ToolbarCustomizeForm.h"
#include "files/FileServices.h"
#include "foundation/dialogs/StrEdit.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/system/SystemInfo.h"
#include "foundation/text/TextUtils.h"
#include "foundation/ui/MessageBoxes.h"
#include "platform/Controls.h"
#include "platform/Cursor.h"
#include "platform/Menus.h"
#include "platform/PaintBox.h"
#include "platform/Screen.h"

#include <algorithm>
#include <cstdlib>

using platform::TRect;

namespace {

// The category box has one row more than this: "All Commands" has index 8, falls outside the range
// and so asks for every category at once.
constexpr int32_t kCategoryCount = 8;
constexpr int32_t kListItemHeight = 24;
constexpr int32_t kScrollBarSize = 16;
// The program's cursor of a text drag shows where a command would go.
constexpr platform::TCursorId kCursorDragCommand = 8;
// The picture's background: the application-workspace grey.
constexpr uint32_t kWorkspaceArgb = 0xFFABABABu;
constexpr platform::TColorRef kBlack = platform::Rgb(0, 0, 0);

// Command ids the list never offers: 6263 and the value commands.
bool Offered(int32_t id) { return id != 6263 && id < 200000; }

using form_controls::Make;
using form_controls::MakeButton;

// Counts an item as its own ancestor, which is why Paint leaves out the selected item itself.
bool IsAncestorOf(const TMenuItem* ancestor, const TMenuItem* item) {
    for (const TMenuItem* p = item; p; p = p->Parent())
        if (p == ancestor)
            return true;
    return false;
}

void Measure(TMenuItem& item, bool topLevel, int32_t& width, int32_t& height) {
    // Made on the first call and kept, because every Refresh measures all items again.
    static std::unique_ptr<platform::TMenuSurface> surface = platform::CreateMeasuringSurface();
    width = 0;
    height = 0;
    MeasureItem(item, *surface, width, topLevel, height);
}

} // namespace

// Places the controls at their base size, enlarges the form when the screen allows it and then
// connects the handlers. The command list and the picture are filled last, since they read the
// category box, the scroll bars and the size of the view.
TCustomizeMenuFrm::TCustomizeMenuFrm() : TFormEx(nullptr) {
    SetCaption("Menus");
    SetBorderStyle(platform::TBorderStyle::Dialog);
    SetHelpContext(21800);
    int32_t width = 625, height = 409;
    ScrlBx = Make<platform::TPanel>(this, 8, 8, 324, 394);
    PaintBx = Make<platform::TPaintBox>(ScrlBx, 0, 0, 324 - kScrollBarSize, 394 - kScrollBarSize);
    HorzBar = Make<platform::TScrollBar>(ScrlBx, 0, 394 - kScrollBarSize, 324 - kScrollBarSize, kScrollBarSize);
    VertBar = new platform::TScrollBar(ScrlBx, platform::TScrollBarKind::Vertical);
    VertBar->SetParent(ScrlBx);
    VertBar->SetBounds(324 - kScrollBarSize, 0, kScrollBarSize, 394 - kScrollBarSize);
    RightPanel = Make<platform::TPanel>(this, 340, 0, 285, 409);
    AddBtn = MakeButton(RightPanel, "<<", 0, 60, 36);
    DelBtn = MakeButton(RightPanel, ">>", 0, 92, 36);
    UpBtn = MakeButton(RightPanel, "", 0, 140, 36);
    UpBtn->SetWideText(u"\u2191");
    DownBtn = MakeButton(RightPanel, "", 0, 172, 36);
    DownBtn->SetWideText(u"\u2193");
    auto* label = Make<platform::TLabel>(RightPanel, 44, 8, 230, 16);
    label->SetCaption("Available &commands:");
    CmdCmbBx = new platform::TComboBox(RightPanel, platform::TComboStyle::DropDownList);
    CmdCmbBx->SetParent(RightPanel);
    CmdCmbBx->SetBounds(44, 26, 230, 22);
    int32_t listHeight = 9 * kListItemHeight + 4;
    CmdLstBx = Make<platform::TListBox>(RightPanel, 44, 54, 230, listHeight);
    CmdLstBx->SetItemHeight(kListItemHeight);
    UseCommandListDrawing(*CmdLstBx);
    RenBtn = MakeButton(RightPanel, "Re&name...", 44, 54 + listHeight + 6, 112);
    NewSubMenuBtn = MakeButton(RightPanel, "New &Submenu...", 162, 54 + listHeight + 6, 112);
    RestoreBtn = MakeButton(RightPanel, "&Restore Default", 44, 54 + listHeight + 36, 112);
    ShowHotKeyChkBx = Make<platform::TCheckBox>(RightPanel, 44, 54 + listHeight + 36 + 25 + 20, 230, 18);
    ShowHotKeyChkBx->SetText("Display command &hot keys in menus");
    OKBtn = MakeButton(this, "OK", 460, 376, 75);
    OKBtn->ModalResult = kResultOK;
    OKBtn->SetDefault(true);
    CancelBtn = MakeButton(this, "Cancel", 542, 376, 75);
    CancelBtn->ModalResult = kResultCancel;
    CancelBtn->SetCancel(true);

    // Up to 80 percent of the screen, at most 780 by 520.
    const int32_t targetW = std::min(780, platform::ScreenWidth() * 4 / 5);
    const int32_t targetH = std::min(520, platform::ScreenHeight() * 4 / 5);
    if (width < targetW && height < targetH) {
        // A screen of 1024 by 768 gives a target of 780 by 520, so dw is 155 and dh is 111. Unless
        // both directions can grow, the form keeps its base size.
        const int32_t dw = targetW - width, dh = targetH - height;
        ScrlBx->SetBounds(8, 8, 324 + dw, 394 + dh);
        PaintBx->SetBounds(0, 0, 324 + dw - kScrollBarSize, 394 + dh - kScrollBarSize);
        HorzBar->SetBounds(0, 394 + dh - kScrollBarSize, 324 + dw - kScrollBarSize, kScrollBarSize);
        VertBar->SetBounds(324 + dw - kScrollBarSize, 0, kScrollBarSize, 394 + dh - kScrollBarSize);
        RightPanel->SetBounds(340 + dw, 0, 285, height + dh);
        // UpdateScrollBars treats the picture as at least this large, however small the menu is.
        m_minimumPicture = {320 + dw, 390 + dh};
        // The list grows by whole rows only. With dh = 111, (216 + 111) / 24 gives 13 rows and a
        // height of 316, so the buttons below it move down by 96.
        const int32_t grown = (listHeight - 4 + dh) / kListItemHeight * kListItemHeight + 4;
        const int32_t shift = grown - listHeight;
        listHeight = grown;
        CmdLstBx->SetHeight(listHeight);
        for (platform::TButton* b : {RenBtn, NewSubMenuBtn, RestoreBtn})
            b->SetTop(b->Top() + shift);
        ShowHotKeyChkBx->SetTop(RestoreBtn->Top() + RestoreBtn->Height() + 20);
        OKBtn->SetBounds(OKBtn->Left() + dw, OKBtn->Top() + dh, 75, 25);
        CancelBtn->SetBounds(CancelBtn->Left() + dw, CancelBtn->Top() + dh, 75, 25);
        width = targetW;
        height = targetH;
    }
    SetBounds(Left(), Top(), width, height);

    // FillCommandList uses the row index as the number of the category's bit, so these names can't
    // be reordered on their own.
    for (const char* name : {"File", "Edit", "View", "Insert", "Format", "Tools", "Window and Help",
                             "Special Menu Commands", "All Commands"})
        CmdCmbBx->AddItem(Utf8ToWide(name));
    CmdCmbBx->SetItemIndex(0);
    // Set while OnClick is not connected yet, so that it can't run ShowHotKeyClick, which would
    // flip the option and load the menu again.
    ShowHotKeyChkBx->SetChecked(Options().Internal.ShowHotKeys);

    PaintBx->Color = 0xABABAB;
    PaintBx->OnPaint = [this](platform::TPaintBox&, platform::TDeviceContext& dc) { Paint(dc); };
    // The mouse reports positions in the view, while Editor's rectangles are in picture
    // coordinates, so the scroll position is added.
    PaintBx->OnMouseDown = [this](platform::TPaintBox&, int x, int y) { PictureMouseDown(x + m_scroll.X, y + m_scroll.Y); };
    PaintBx->OnMouseMove = [this](platform::TPaintBox&, int x, int y) {
        // The pointer beyond the view counts as outside the picture.
        if (x < 0 || y < 0 || x >= PaintBx->Width() || y >= PaintBx->Height())
            PictureMouseMove(-1, -1);
        else
            PictureMouseMove(x + m_scroll.X, y + m_scroll.Y);
    };
    PaintBx->OnMouseUp = [this](platform::TPaintBox&, int x, int y) {
        if (x < 0 || y < 0 || x >= PaintBx->Width() || y >= PaintBx->Height())
            PictureMouseUp(-1, -1);
        else
            PictureMouseUp(x + m_scroll.X, y + m_scroll.Y);
    };
    PaintBx->OnDblClick = [this](platform::TComponent*) {
        if (Editor.Selected() && !TMenuEditor::OnBar(*Editor.Selected()) && Editor.Buttons().Rename)
            RenBtnClick();
    };
    PaintBx->OnKeyDown = [this](platform::TComponent*, uint16_t& key, platform::TShiftState) {
        if (key == platform::kVkEscape && !DragRunning())
            return; // the form's Cancel
        // Every key that gets here is used up by setting it to 0, including an Escape that ends a
        // drag, which would otherwise go on to the form.
        PictureKeyDown(key);
        key = 0;
    };
    HorzBar->OnChange = [this](platform::TComponent*) {
        m_scroll.X = HorzBar->Position();
        PaintBx->Invalidate();
    };
    VertBar->OnChange = [this](platform::TComponent*) {
        m_scroll.Y = VertBar->Position();
        PaintBx->Invalidate();
    };
    AddBtn->OnClick = [this](platform::TComponent*) { AddBtnClick(); };
    DelBtn->OnClick = [this](platform::TComponent*) { DelBtnClick(); };
    UpBtn->OnClick = [this](platform::TComponent*) { MoveClick(-1); };
    DownBtn->OnClick = [this](platform::TComponent*) { MoveClick(1); };
    RenBtn->OnClick = [this](platform::TComponent*) { RenBtnClick(); };
    NewSubMenuBtn->OnClick = [this](platform::TComponent*) { NewSubMenuBtnClick(); };
    RestoreBtn->OnClick = [this](platform::TComponent*) { RestoreBtnClick(); };
    ShowHotKeyChkBx->OnClick = [this](platform::TComponent*) { ShowHotKeyClick(); };
    CmdCmbBx->OnChange = [this](platform::TComponent*) { FillCommandList(); };
    CmdLstBx->OnDblClick = [this](platform::TComponent*) { AddBtnClick(); };
    CmdLstBx->DragSource = true;
    CmdLstBx->OnMouseDown = [this](platform::TListBox&, int x, int y) {
        m_listPressed = true;
        m_listDown = {x, y};
    };
    CmdLstBx->OnMouseMove = [this](platform::TListBox&, int x, int y) {
        if (!m_listPressed)
            return;
        if (!m_listDragging) {
            // Five pixels along either axis start the drag; a smaller movement is still a click.
            if (std::abs(x - m_listDown.X) < 5 && std::abs(y - m_listDown.Y) < 5)
                return;
            StartListDrag();
        }
        // The list receives these events even while the pointer is over the picture, so the
        // position is taken from the screen and converted to the view.
        const platform::TPoint at = PaintBx->ScreenToClient(platform::CursorPosition());
        if (at.X < 0 || at.Y < 0 || at.X >= PaintBx->Width() || at.Y >= PaintBx->Height())
            ListDragOver(-1, -1);
        else
            ListDragOver(at.X + m_scroll.X, at.Y + m_scroll.Y);
    };
    CmdLstBx->OnKeyDown = [this](platform::TComponent*, uint16_t& key, platform::TShiftState) {
        if (key == platform::kVkEscape && m_listDragging) {
            // Otherwise the next move with the button still held down would start another drag.
            m_listPressed = false;
            PictureKeyDown(key);
            key = 0;
        }
    };
    CmdLstBx->OnMouseUp = [this](platform::TListBox&, int, int) {
        m_listPressed = false;
        if (m_listDragging)
            EndListDrag();
    };
    FillCommandList();
    Refresh();
}

void TCustomizeMenuFrm::FillCommandList() {
    const int category = CmdCmbBx->ItemIndex();
    std::vector<std::pair<std::string, int32_t>> commands;
    if (category >= 0 && category < kCategoryCount) {
        CommandManager().ListCommands(commands, 1u << category);
    } else {
        CommandManager().ListCommands(commands, (1u << kCategoryCount) - 1);
        // Only the full list is sorted by text; a single category keeps the order in which
        // ListCommands gives it.
        std::stable_sort(commands.begin(), commands.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
    }
    // The separator heads the list in every category. Its id isn't 0, so ChosenCommand can return
    // 0 for nothing chosen.
    std::vector<platform::TListItem> items{{u"Separator", kSeparatorEntry}};
    for (const auto& [text, id] : commands)
        if (Offered(id))
            items.push_back({Utf8ToWide(text), id});
    CmdLstBx->SetItems(items);
    CmdLstBx->SetItemIndex(0);
}

int32_t TCustomizeMenuFrm::ChosenCommand() const {
    const int index = CmdLstBx->ItemIndex();
    return index < 0 ? 0 : int32_t(CmdLstBx->ItemData(index));
}

// Has to run after each change to the menu. The layout comes first, because the scroll ranges and
// the rectangle of the selected item are read from it. With scroll false the view isn't moved to
// the selection, and during a drag the buttons keep their state.
void TCustomizeMenuFrm::Refresh(bool scroll) {
    Editor.LayOut(Measure);
    UpdateScrollBars();
    if (scroll && Editor.Selected()) {
        TRect r = Editor.RectOf(*Editor.Selected());
        r = {r.Left - 20, r.Top - 20, r.Right + 40, r.Bottom + 20};
        ScrollIntoView(r);
    }
    if (!DragRunning())
        UpdateButtons();
    PaintBx->Invalidate();
}

void TCustomizeMenuFrm::UpdateButtons() {
    const TMenuEditor::TButtons b = Editor.Buttons();
    AddBtn->SetEnabled(b.Add);
    DelBtn->SetEnabled(b.Delete);
    UpBtn->SetEnabled(b.Up);
    DownBtn->SetEnabled(b.Down);
    RenBtn->SetEnabled(b.Rename);
    NewSubMenuBtn->SetEnabled(b.NewSubmenu);
}

void TCustomizeMenuFrm::UpdateScrollBars() {
    const platform::TPoint extent = Editor.Extent();
    const int32_t w = std::max(extent.X, m_minimumPicture.X), h = std::max(extent.Y, m_minimumPicture.Y);
    // The old position is limited to the new range and then read back from the bars. A picture 500
    // wide in a view 308 wide can scroll to 192 at most, so a position of 250 becomes 192.
    HorzBar->SetParams(std::min(m_scroll.X, std::max(0, w - PaintBx->Width())), 0, std::max(0, w - PaintBx->Width()));
    VertBar->SetParams(std::min(m_scroll.Y, std::max(0, h - PaintBx->Height())), 0, std::max(0, h - PaintBx->Height()));
    m_scroll = {HorzBar->Position(), VertBar->Position()};
}

void TCustomizeMenuFrm::ScrollIntoView(const TRect& r) {
    platform::TPoint to = m_scroll;
    // Right comes before left and bottom before top, so the left and top edges win when the
    // rectangle is larger than the view. In a view 308 wide at position 0, a rectangle from 300 to
    // 400 scrolls to 92.
    if (r.Right - to.X > PaintBx->Width())
        to.X = r.Right - PaintBx->Width();
    if (r.Left < to.X)
        to.X = r.Left;
    if (r.Bottom - to.Y > PaintBx->Height())
        to.Y = r.Bottom - PaintBx->Height();
    if (r.Top < to.Y)
        to.Y = r.Top;
    // The margin added by Refresh can put an edge below 0: an item at 7 asks for -13.
    HorzBar->SetPosition(std::max(0, to.X));
    VertBar->SetPosition(std::max(0, to.Y));
    m_scroll = {HorzBar->Position(), VertBar->Position()};
}

void TCustomizeMenuFrm::ShowDuplicates() {
    const std::string message = Editor.CheckDuplicates();
    if (message.empty())
        return;
    // Asked for before the message opens, so that the marked rows can be seen while it is up.
    PaintBx->Invalidate();
    ShowInfo(message);
}

void TCustomizeMenuFrm::AddBtnClick() {
    const int32_t id = ChosenCommand();
    // AddCommand returns null when nothing is selected or the submenu is full; the menu is
    // unchanged then and needs no new layout.
    if (!id || !Editor.AddCommand(id))
        return;
    Refresh();
    ShowDuplicates();
}

void TCustomizeMenuFrm::DelBtnClick() {
    Editor.DeleteSelected();
    Refresh();
}

void TCustomizeMenuFrm::MoveClick(int delta) {
    Editor.MoveSelected(delta);
    Refresh();
}

void TCustomizeMenuFrm::RenBtnClick() {
    TMenuItem* item = Editor.Selected();
    if (!item || !Editor.Buttons().Rename)
        return;
    // Only the part before the TAB is offered for editing; RenameSelected adds the hot-key text
    // again.
    std::string text = item->Caption.substr(0, item->Caption.find('\t'));
    // The longest caption that menu data can hold. The limit is set for this one question and goes
    // back to 0 right after it, whether or not the user agreed.
    InputStringMaxLength = 253;
    const bool ok = InputString(text, "Rename Menu Item", [](const std::string& t) {
        if (!t.empty())
            return true;
        ShowInfo("Please specify a nonempty menu item caption.");
        return false;
    });
    InputStringMaxLength = 0;
    if (ok && Editor.RenameSelected(text))
        Refresh();
}

void TCustomizeMenuFrm::NewSubMenuBtnClick() {
    if (!Editor.Buttons().NewSubmenu)
        return;
    std::string text;
    InputStringMaxLength = 253;
    const bool ok = InputString(text, "New Sub Menu", [](const std::string& t) {
        if (!t.empty())
            return true;
        ShowInfo("Please specify a nonempty menu item caption.");
        return false;
    });
    InputStringMaxLength = 0;
    if (ok && Editor.NewSubmenu(text))
        Refresh();
}

void TCustomizeMenuFrm::RestoreBtnClick() {
    // Asked first because RestoreDefault discards the stored menu immediately, without waiting for
    // OK.
    if (ShowMessageBox("Do you want to restore the original main menus of Quillane?", kMsgConfirm, kButtonsYesNo) !=
        kResultYes)
        return;
    Editor.RestoreDefault();
    Refresh();
}

void TCustomizeMenuFrm::ShowHotKeyClick() {
    Editor.ToggleHotKeys();
    Refresh();
}

// --- The picture's mouse and keys ---------------------------------------------------

void TCustomizeMenuFrm::PictureMouseDown(int32_t x, int32_t y) {
    PaintBx->SetFocus();
    TMenuItem* item = Editor.ItemAt(x, y);
    if (!item)
        return;
    const platform::TPoint before = m_scroll;
    Editor.Select(item);
    Refresh();
    // Refresh may have scrolled to show the item, which then no longer lies under the pointer, so
    // the click only selects it and starts no drag. Bar items and the placeholder can't be dragged
    // at all.
    if (TMenuEditor::OnBar(*item) || item->Tag == kEmptyPlaceholderCommand || !(m_scroll == before))
        return;
    HotKeyManager().UnregisterEscapeHotKey();
    m_dragged = item;
    m_dropParent = nullptr;
    m_dropIndex = -1;
    // A press alone can't remove anything: EndDrag asks for m_moved, which is set only once a
    // position inside the view has been reported.
    m_moved = false;
    m_outside = true;
    m_cancelled = false;
}

// Serves both drags and stores where a drop would go, or null and -1 when it isn't possible,
// repainting only when that changes. The return value is the item under the pointer even if it
// refuses the drop, so that PictureMouseMove can tell a refused place from one with no item.
TMenuItem* TCustomizeMenuFrm::TrackDropTarget(int32_t x, int32_t y, const TMenuItem* dragged) {
    TMenuItem* parent = nullptr;
    int index = -1;
    TMenuItem* under = x < 0 ? nullptr : Editor.ItemAt(x, y);
    if (under) {
        const TRect r = Editor.RectOf(*under);
        // For a row from 100 to 118 the middle is 109, so y = 109 still means before it and y =
        // 110 after it.
        if (!Editor.DropTarget(under, y > (r.Top + r.Bottom) / 2, dragged, parent, index))
            parent = nullptr;
    }
    if (!parent)
        index = -1;
    if (parent != m_dropParent || index != m_dropIndex) {
        m_dropParent = parent;
        m_dropIndex = index;
        PaintBx->Invalidate();
    }
    return under;
}

void TCustomizeMenuFrm::PictureMouseMove(int32_t x, int32_t y) {
    if (!m_dragged)
        return;
    m_outside = TrackDropTarget(x, y, m_dragged) == nullptr;
    if (x >= 0)
        m_moved = true;
}

void TCustomizeMenuFrm::PictureMouseUp(int32_t x, int32_t y) {
    if (!m_dragged)
        return;
    // Brings the drop target and the flags up to the point of release before they are used.
    PictureMouseMove(x, y);
    if (m_dropParent) {
        Editor.DropItem(*m_dragged, *m_dropParent, m_dropIndex);
        // Cleared before Refresh, which doesn't update the buttons while a drag is running.
        m_dragged = nullptr;
        m_dropParent = nullptr;
        Refresh();
        ShowDuplicates();
        return;
    }
    EndDrag(false);
}

void TCustomizeMenuFrm::EndDrag(bool cancelled) {
    TMenuItem* dragged = m_dragged;
    m_dragged = nullptr;
    m_dropParent = nullptr;
    m_dropIndex = -1;
    // Releasing over no item, be it the grey background or outside the view, removes the dragged
    // item. After a cancelled drag, or a release on an item that refuses the drop, it is just
    // selected again.
    if (!cancelled && !m_cancelled && m_moved && m_outside) {
        // DeleteSelected works on the selection. The dragged item is never one of the bar's, for
        // which Select would pick the first child instead.
        Editor.Select(dragged);
        Editor.DeleteSelected();
    } else {
        Editor.Select(dragged);
    }
    Refresh();
}

void TCustomizeMenuFrm::StartListDrag() {
    if (!ChosenCommand())
        return;
    m_listDragging = true;
    m_dropParent = nullptr;
    m_dropIndex = -1;
    m_outside = true;
    m_cancelled = false;
    // The drag starts over the list, where nothing can be dropped; ListDragOver changes the cursor
    // once there is a target.
    platform::SetCursorNow(*CmdLstBx, platform::crNo);
}

void TCustomizeMenuFrm::ListDragOver(int32_t x, int32_t y) {
    if (!m_listDragging)
        return;
    TrackDropTarget(x, y, nullptr);
    platform::SetCursorNow(*CmdLstBx, m_dropParent ? kCursorDragCommand : platform::crNo);
}

void TCustomizeMenuFrm::EndListDrag() {
    m_listDragging = false;
    platform::SetCursorNow(*CmdLstBx, platform::crDefault);
    // Copied before the fields are cleared: the drop line has to be gone from the next repaint,
    // but the place is still needed below.
    TMenuItem* parent = m_dropParent;
    const int index = m_dropIndex;
    m_dropParent = nullptr;
    m_dropIndex = -1;
    const int32_t id = ChosenCommand();
    if (!parent || !id) {
        // Nothing was added, so the view stays where the user left it.
        Refresh(false);
        return;
    }
    Editor.DropCommand(id, *parent, index);
    Refresh();
    ShowDuplicates();
}

void TCustomizeMenuFrm::PictureKeyDown(uint16_t key) {
    if (key == platform::kVkEscape) {
        if (m_listDragging) {
            // Without a target EndListDrag only cleans up and adds nothing, so cancelling needs no
            // path of its own.
            m_dropParent = nullptr;
            EndListDrag();
        } else if (m_dragged) {
            m_cancelled = true;
            EndDrag(true);
        }
        return;
    }
    // Navigation would change the selection in the middle of a drag, so other keys are ignored
    // until it ends.
    if (DragRunning())
        return;
    Editor.NavigateKey(key);
    Refresh();
}

// --- Painting ----------------------------------------------------------------------

platform::TImage TCustomizeMenuFrm::RenderPicture() { return PaintBx->Render(); }

void TCustomizeMenuFrm::Paint(platform::TDeviceContext& dc) {
    // Everything is drawn into an image of the view's size and copied over in one step at the end,
    // so no half-drawn state shows. A view without any area still gets an image of 1 by 1.
    platform::TImage picture(std::max(1, dc.Width()), std::max(1, dc.Height()), platform::TImageFormat::Argb32);
    picture.Fill(kWorkspaceArgb);
    std::unique_ptr<platform::TMenuSurface> surface = platform::CreateImageMenuSurface(&picture);
    platform::TDeviceContext& pdc = surface->DC();
    const platform::TMenuColors colors = platform::MenuColors();
    const TMenuItem* selected = Editor.Selected();
    const auto& duplicates = Editor.Duplicates();
    // The reverse of the mouse handlers: picture coordinates become view coordinates by taking off
    // the scroll position.
    auto moved = [this](TRect r) {
        return TRect{r.Left - m_scroll.X, r.Top - m_scroll.Y, r.Right - m_scroll.X, r.Bottom - m_scroll.Y};
    };
    std::vector<TMenuItem*> shown = Editor.ShownSubmenus();
    std::reverse(shown.begin(), shown.end()); // the bar first, the deepest last
    for (TMenuItem* submenu : shown) {
        const bool bar = submenu->Parent() == nullptr;
        if (!bar && submenu->Count() > 0) {
            // A raised frame 2 pixels outside the column.
            TRect column = Editor.RectOf(submenu->Item(0));
            // All rows of a column share their left and right edges, so the first row's rectangle
            // with the last row's bottom encloses the whole column.
            column.Bottom = Editor.RectOf(submenu->Item(submenu->Count() - 1)).Bottom;
            column = moved({column.Left - 2, column.Top - 2, column.Right + 2, column.Bottom + 2});
            pdc.FillRect(column, colors.BtnFace);
            surface->DrawEdge(column, platform::TMenuEdge::RaisedInner);
        }
        for (int i = 0; i < submenu->Count(); ++i) {
            TMenuItem& item = submenu->Item(i);
            const TRect r = moved(Editor.RectOf(item));
            const bool duplicate = std::find(duplicates.begin(), duplicates.end(), &item) != duplicates.end();
            // Items that lead to the selection are highlighted like opened menus. The selected
            // item is highlighted too, except during a drag or when it is a duplicate, which is
            // shown by inverting its row instead.
            const bool onPath = IsAncestorOf(&item, selected) && &item != selected;
            const bool highlight = onPath || (&item == selected && !DragRunning() && !duplicate);
            AdvancedDrawItem(item, *surface, r, highlight ? platform::kOdsSelected : 0, bar);
            // The triangle is made of four columns, each one pixel wide and 7, 5, 3 and 1 pixels
            // high, centred on the row.
            if (!bar && item.Count() > 0) {
                // A small triangle pointing right.
                for (int k = 0; k < 4; ++k)
                    pdc.FillRect({r.Right - 14 + k, (r.Top + r.Bottom) / 2 - 3 + k, r.Right - 13 + k,
                                  (r.Top + r.Bottom) / 2 + 4 - k},
                                 kBlack);
            }
            if (duplicate)
                pdc.InvertRect(r);
            if (&item == m_dragged) {
                // The null brush keeps the item readable inside two nested rectangles, which
                // together form a frame 2 pixels thick.
                pdc.SetBrush({platform::TBrushStyle::Null});
                pdc.SetPen({platform::TPenStyle::Solid, 1, colors.WindowText});
                pdc.Rectangle(r);
                pdc.Rectangle({r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1});
            }
        }
    }
    if (m_dropParent && m_dropParent->Count() > 0) {
        // A drop at the end has no item at its index, so the line goes below the last one. With 5
        // items, index 5 draws at the bottom of item 4, and index 2 at the top of item 2.
        const bool atEnd = m_dropIndex >= m_dropParent->Count();
        const TRect r = moved(Editor.RectOf(m_dropParent->Item(atEnd ? m_dropParent->Count() - 1 : m_dropIndex)));
        const int32_t y = atEnd ? r.Bottom : r.Top;
        pdc.FillRect({r.Left, y - 1, r.Right, y + 1}, colors.WindowText);
    }
    dc.DrawImage(0, 0, picture, {0, 0, picture.Width(), picture.Height()}, platform::TRop::SrcCopy);
}

// --- New Commands ----------------------------------------------------------------

TNewCmdFrm::TNewCmdFrm(const std::vector<int32_t>& ids) : TFormEx(nullptr) {
    SetCaption("New Commands");
    SetBorderStyle(platform::TBorderStyle::Dialog);
    SetBounds(Left(), Top(), 391, 316);
    Intro = Make<platform::TLabel>(this, 8, 8, 375, 16);
    platform::TFontSpec font = Intro->Font();
    font.Style |= 1;
    Intro->SetFont(font);
    Intro->SetCaption("This version of Quillane introduces the following new commands:");
    auto* text = Make<platform::TLabel>(this, 8, 196, 375, 84);
    text->SetWordWrap(true);
    text->SetCaption("These new commands can be placed on the toolbars or added to the main menus of Quillane. They "
                     "can also be associated with hot keys.\r\rTo customize the Quillane main menus, toolbars, or hot "
                     "keys, please choose the \"Menus...\", \"Toolbars...\" or \"Hot Keys...\" command respectively "
                     "from the \"Tools\" menu of Quillane.");
    LstBx = Make<platform::TListBox>(this, 8, 28, 375, 6 * kListItemHeight + 4);
    LstBx->SetItemHeight(kListItemHeight);
    UseCommandListDrawing(*LstBx);
    std::vector<platform::TListItem> items;
    for (const auto& [caption, id] : NewCommandRows(ids))
        items.push_back({Utf8ToWide(caption), id});
    LstBx->SetItems(items);
    // Without any rows there is nothing to select, hence -1.
    LstBx->SetItemIndex(items.empty() ? -1 : 0);
    CloseBtn = MakeButton(this, "Close", 308, 284, 75);
    CloseBtn->ModalResult = kResultOK;
    // The one button answers both Enter and Escape.
    CloseBtn->SetDefault(true);
    CloseBtn->SetCancel(true);
}

// --- Running them -----------------------------------------------------------------

void ShowMenusDialog() {
    TOptions& o = Options();
    // Remembered because the check box writes the option at once, before the user has chosen OK or
    // Cancel.
    const bool showHotKeys = o.Internal.ShowHotKeys;
    // Must be set before the form exists, because its Editor loads the menu while it is being
    // constructed.
    SetCustomizingMenus(true);
    bool ok = false;
    {
        TCustomizeMenuFrm form;
        ok = RunSmallDialog(form) == kResultOK;
        // Read while the form and its copy of the menu still exist. Without an edit the stored
        // data stays as it is, so a user of the built-in menu doesn't end up with a stored copy of
        // it.
        if (ok && form.Editor.Modified)
            o.Internal.MainMenu = form.Editor.Result();
    }
    SetCustomizingMenus(false);
    if (!ok) {
        o.Internal.ShowHotKeys = showHotKeys;
        return;
    }
    TCommandShellServices& shell = CommandShellServices();
    // Runs after every OK, even without an edit, since the hot-key option may have changed. The
    // callback may be unset.
    if (shell.RebuildMainMenu)
        shell.RebuildMainMenu();
    // Menu data leaves out the children of run-time lists, so these flags are raised after the
    // rebuild and not before it.
    CommandManager().SetState(kCmdStateFavoritesChanged | kCmdStateRecentChanged | kCmdStateWindowsChanged, true);
    shell.InvalidateUI();
}

void ShowNewCommandsDialog(const std::vector<int32_t>& ids) {
    TNewCmdFrm form(ids);
    RunSmallDialog(form);
}
