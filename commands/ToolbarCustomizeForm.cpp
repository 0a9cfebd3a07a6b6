/*
 * Runs the dialog that edits which commands stand on the toolbars, and draws the rows of command
 * lists. The constructor copies the live settings twice: Working takes the edits, Saved stays as
 * it was for Cancel. An edit changes the vector that WorkingList returns, refills the list boxes
 * from it and sets Changed; the live toolbars get the new layout when Apply copies Working to the
 * manager. Code that changes controls itself turns EventsEnabled off meanwhile and then puts the
 * former value back. A drag goes from StartDrag through DragMove to DragRelease, and ends in the
 * same add and remove steps as the buttons or in a move within the list.
 */
#include "commands/ToolbarCustomizeForm.h"

#include "commands/CommandManager.h"
#include "commands/FormControls.h"
#include "commands/Toolbars.h"
#include "foundation/dialogs/StrEdit.h"
#include "foundation/text/TextUtils.h"
#include "foundation/ui/MessageBoxes.h"
#include "platform/Controls.h"
#include "platform/Cursor.h"
#include "platform/Image.h"
#include "platform/Menus.h"
#include "platform/PaintBox.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

using platform::TRect;

namespace {

constexpr int32_t kRow = kCommandListRowHeight;
// As a Category value "All Commands" is 8, though its combo row is 7; SelectCategory and
// FillAvailableList translate between the two.
constexpr int kAllCommands = 8;
constexpr int kCategoryRows = 7; // "File" .. "Window and Help"
constexpr int32_t kPictureLeft = 2, kPictureWidth = 23, kPictureHeight = 22, kTextGap = 3;
// Room a cut text keeps free at its end.
constexpr int32_t kTrimSlack = 2;
// Text width plus this much reaching the list's width shows the full text as a hint.
constexpr int32_t kHintMargin = 29;
constexpr int32_t kScrollBarWidth = 16;
constexpr platform::TColorRef kRed = platform::Rgb(255, 0, 0);
constexpr int32_t kDragScrollMs = 50;
// The program's cursor of a text drag shows where a command would go.
constexpr platform::TCursorId kCursorDragCommand = 8;

using form_controls::Make;
using form_controls::MakeButton;

// The height follows from the row count: 7 rows of 24 pixels plus 4 give 172.
platform::TListBox* MakeList(platform::TWinControl* parent, int left, int top, int width, int rows) {
    auto* list = Make<platform::TListBox>(parent, left, top, width, rows * kRow + 4);
    list->SetItemHeight(kRow);
    list->DragSource = true;
    UseCommandListDrawing(*list);
    return list;
}

std::u16string EntryName(int32_t id) {
    return id == kToolbarSeparator ? u"Separator" : Utf8ToWide(CommandManager().GetCommandHint(id));
}

// Same length: texts and values change under the selection and the scroll.
void ReplaceItemsInPlace(platform::TListBox& list, const std::vector<platform::TListItem>& items) {
    // Both are read before SetItems replaces the rows. They are row numbers, so the same row stays
    // selected, even if it now holds another command.
    const int index = list.ItemIndex(), top = list.TopIndex();
    list.SetItems(items);
    list.SetTopIndex(top);
    list.SetItemIndex(index);
}

// Blanks and punctuation end a word; a cut text does not end in them.
bool IsTrimSeparator(char16_t c) {
    // The test for c < 128 keeps the argument of ispunct within the range it is defined for; 0xA0
    // is the no-break space.
    return c <= u' ' || (c < 128 && std::ispunct(int(c))) || c == 0xA0;
}

} // namespace

// --- The shared command-list drawing --------------------------------------------------

std::u16string FitListItemText(const std::u16string& text, int32_t room,
                               const std::function<int32_t(std::u16string_view)>& width) {
    // A text as wide as the room is returned whole; only a cut one must also leave the slack free.
    // With a room of 100, a width of 100 passes, while 101 is cut until text and dots take 98 or
    // less.
    if (width(text) <= room)
        return text;
    std::u16string cut = text;
    // The dots are measured together with the text on each pass. If nothing fits, the loop ends on
    // an empty text and the result is the dots alone, even where they exceed the room.
    while (!cut.empty() && width(cut + u"...") > room - kTrimSlack)
        cut.pop_back();
    // A text cut to "Open (" thus becomes "Open..." and not "Open (...".
    while (!cut.empty() && IsTrimSeparator(cut.back()))
        cut.pop_back();
    return cut + u"...";
}

void DrawCommandListItem(platform::TListBox& list, platform::TImage& cell, int index, bool selected) {
    const int32_t id = int32_t(list.ItemData(index));
    const std::u16string text = list.ItemText(index);
    std::unique_ptr<platform::TMenuSurface> surface = platform::CreateImageMenuSurface(&cell);
    const platform::TMenuColors colors = platform::MenuColors();
    // The picture cell spans 2 to 25 across and 1 to 23 down, which leaves one pixel above and
    // below it in a 24-pixel row. The text then starts at 28.
    const TRect pictureCell{kPictureLeft, 1, kPictureLeft + kPictureWidth, 1 + kPictureHeight};
    const int32_t textLeft = pictureCell.Right + kTextGap;
    // The strip left of the text gets the window colour even in a selected row, so the selection
    // shows only behind the text. A separator has no picture, and its cell is left as it came.
    if (id != kToolbarSeparator)
        surface->DC().FillRect({0, 0, textLeft, cell.Height()}, colors.Window);

    const platform::TImage* picture = nullptr;
    platform::TImage glyph;
    if (id != kToolbarSeparator) {
        TToolbarButtonImages& images = ToolbarManager().GetButtonImages();
        // Value boxes and ids above 199999 share one picture. An id without a picture falls back
        // to the first one only if it has no hint either; otherwise the index stays -1, and the
        // test for a null picture below decides.
        int32_t pictureIndex = images.ButtonImageIndex(IsToolbarValueBoxId(id) || id > 199999 ? kValueBoxPicture : id);
        if (pictureIndex < 0 && CommandManager().GetCommandHint(id).empty())
            pictureIndex = 0;
        picture = images.Normal().Image(pictureIndex);
    }
    if (picture) {
        surface->DC().FillRect(pictureCell, colors.BtnFace);
        surface->DrawEdge(pictureCell, platform::TMenuEdge::RaisedInner);
        // Centres a 16-pixel picture: (23 - 16) / 2 and (22 - 16) / 2 both give 3, so it lands at
        // 5, 4. It must follow the fill and the edge, which would paint over it.
        platform::BlendOver(cell, *picture, pictureCell.Left + (kPictureWidth - 16) / 2,
                            pictureCell.Top + (kPictureHeight - 16) / 2);
        // Drawn after the picture so that the bar lies on top; ids without a colour bar draw
        // nothing here.
        DrawColorBar(surface->DC(), pictureCell, id);
        const auto& fresh = CommandManager().NewCommands;
        // Commands listed in NewCommands get a red frame unless the flag turns it off. The null
        // brush keeps the picture visible inside, and two nested rectangles make the frame two
        // pixels thick.
        if (!(ToolbarManager().Flags & kTbNoNewMarks) && std::find(fresh.begin(), fresh.end(), id) != fresh.end()) {
            platform::TDeviceContext& dc = surface->DC();
            dc.SetBrush({platform::TBrushStyle::Null});
            dc.SetPen({platform::TPenStyle::Solid, 1, kRed});
            dc.Rectangle(pictureCell);
            dc.Rectangle({pictureCell.Left + 1, pictureCell.Top + 1, pictureCell.Right - 1, pictureCell.Bottom - 1});
        }
    }

    const int32_t room = cell.Width() - pictureCell.Right - kTextGap;
    const std::u16string shown =
        FitListItemText(text, room, [&](std::u16string_view t) { return surface->TextWidth(t, false); });
    // An empty text is measured as "X", so there is still a line height to centre on.
    const int32_t h = surface->TextHeight(shown.empty() ? u"X" : shown, false);
    const int32_t top = (cell.Height() - h) / 2;
    surface->DrawText({textLeft, top, cell.Width(), top + h}, shown,
                      selected ? colors.HighlightText : colors.WindowText, false, false, true);
}

// Drawing and hint are set together, so a list that cuts its texts can also show them in full.
void UseCommandListDrawing(platform::TListBox& list) {
    list.OnDrawItem = [](platform::TListBox& box, platform::TImage& cell, int index, bool selected) {
        DrawCommandListItem(box, cell, index, selected);
    };
    list.OnHint = [](platform::TListBox& box, int x, int y) { return UpdateListItemHint(box, x, y); };
}

std::u16string UpdateListItemHint(platform::TListBox& list, int x, int y) {
    const int index = list.ItemAt(x, y);
    if (index < 0)
        return {};
    // Made on the first call and kept for all later ones, as this runs for pointer positions and
    // not once per list.
    static std::unique_ptr<platform::TMenuSurface> measuring = platform::CreateMeasuringSurface();
    const std::u16string text = list.ItemText(index);
    const int32_t width = list.ClientWidth() - (list.HasVerticalScrollBar() ? kScrollBarWidth : 0);
    // The margin of 29 is one more than the 28 pixels where the text starts. With a width of 200
    // the hint comes from a text width of 171 on, while the drawing cuts only above 172, given a
    // cell of that width.
    return measuring->TextWidth(text, false) + kHintMargin >= width ? text : std::u16string();
}

// --- The dialog -------------------------------------------------------------------------

TCustomizeToolbarForm::TCustomizeToolbarForm()
    : TFormEx(nullptr), Working(&ToolbarManager()), Saved(&ToolbarManager()) {
    SetCaption("Toolbars");
    SetBorderStyle(platform::TBorderStyle::Dialog);
    SetHelpContext(22000);
    SetBounds(Left(), Top(), 607, 309);

    // The tab sheets hold no controls of their own; the active page only tells which set of
    // toolbars is edited.
    CmdSetPgCtrl = Make<platform::TPageControl>(this, 8, 8, 591, 252);
    new platform::TTabSheet(this, CmdSetPgCtrl, "Main toolbars");
    new platform::TTabSheet(this, CmdSetPgCtrl, "Alternative toolbars");
    // One set of controls serves both pages.
    Panel = Make<platform::TPanel>(this, 14, 36, 579, 218);

    auto* available = Make<platform::TLabel>(Panel, 4, 0, 250, 16);
    available->SetCaption("Available commands");
    auto* catLabel = Make<platform::TLabel>(Panel, 4, 22, 72, 16);
    catLabel->SetCaption("C&ategories:");
    CmdCatCmbBx = new platform::TComboBox(Panel, platform::TComboStyle::DropDownList);
    CmdCatCmbBx->SetParent(Panel);
    CmdCatCmbBx->SetBounds(80, 19, 180, 22);
    AvailCmdLstBx = MakeList(Panel, 4, 46, 256, 7);
    AddCmdBtn = MakeButton(Panel, ">>", 268, 90, 40);
    RmvCmdBtn = MakeButton(Panel, "<<", 268, 122, 40);

    auto* installed = Make<platform::TLabel>(Panel, 320, 0, 220, 16);
    installed->SetCaption("Installed commands");
    auto* tbLabel = Make<platform::TLabel>(Panel, 320, 22, 60, 16);
    tbLabel->SetCaption("&Toolbars:");
    PanelCmbBx = new platform::TComboBox(Panel, platform::TComboStyle::DropDownList);
    PanelCmbBx->SetParent(Panel);
    PanelCmbBx->SetBounds(384, 19, 152, 22);
    PanelCmdLstBx = MakeList(Panel, 320, 46, 216, 7);
    // The drop marker sits just left of the toolbar list, which starts at 320. ToolbarListDragOver
    // moves it vertically and shows it.
    DragDestImg = Make<platform::TPaintBox>(Panel, 312, 46, 7, 7);
    DragDestImg->SetVisible(false);
    DragDestImg->OnPaint = [](platform::TPaintBox& box, platform::TDeviceContext& dc) {
        // A small triangle pointing at the gap between two rows.
        dc.FillRect({0, 0, box.Width(), box.Height()}, platform::MenuColors().BtnFace);
        // Four columns, 7, 5, 3 and 1 pixels high, make a triangle with its tip to the right in
        // the middle row.
        for (int k = 0; k < 4; ++k)
            dc.FillRect({k, k, k + 1, 7 - k}, platform::Rgb(0, 0, 0));
    };
    UpBtn = MakeButton(Panel, "", 544, 90, 30);
    UpBtn->SetWideText(u"\u2191");
    DownBtn = MakeButton(Panel, "", 544, 122, 30);
    DownBtn->SetWideText(u"\u2193");

    ShowHotKeyChkBx = Make<platform::TCheckBox>(this, 8, 266, 260, 18);
    ShowHotKeyChkBx->SetText("Show &hot keys in toolbar hints");
    DoubleCtrlChkBx = Make<platform::TCheckBox>(this, 8, 286, 260, 18);
    DoubleCtrlChkBx->SetText("Double &Ctrl switches toolbars");
    ApplyBtn = MakeButton(this, "A&pply", 280, 276, 70);
    RestoreBtn = MakeButton(this, "&Restore Default", 356, 276, 100);
    OKBtn = MakeButton(this, "OK", 462, 276, 66);
    // OK and Cancel only set the dialog's result; ShowCustomizeToolbarsDialog calls Accept or
    // Revert once the dialog has ended.
    OKBtn->ModalResult = kResultOK;
    OKBtn->SetDefault(true);
    CancelBtn = MakeButton(this, "Cancel", 533, 276, 66);
    CancelBtn->ModalResult = kResultCancel;
    CancelBtn->SetCancel(true);

    // The order matters: the row number of each of the first seven names is used as a bit number
    // for ListCommands, and the last row stands for all of them.
    for (const char* name : {"File", "Edit", "View", "Insert", "Format", "Tools", "Window and Help", "All Commands"})
        CmdCatCmbBx->AddItem(Utf8ToWide(name));
    // Here the row number is the index into Working.Slots, so names and slots must keep the same
    // order.
    for (const char* name : {"Standard", "Formatting", "Extended"})
        PanelCmbBx->AddItem(Utf8ToWide(name));

    TToolbarManager& manager = ToolbarManager();
    Working.Assign(manager.Settings);
    Saved.Assign(manager.Settings);
    CmdSetPgCtrl->SetActivePageIndex(manager.AlternativeSet ? 1 : 0);
    // These first fills run while EventsEnabled is still false and before any handler is attached,
    // so they cannot set off a selection change.
    FillToolbarList(0);
    FillAvailableList(kToolbarSeparator);
    EventsEnabled = true;
    // CustomizeSlot is the toolbar chosen when the dialog was last accepted; the clamp keeps it a
    // valid index into the slots.
    SelectToolbar(std::clamp(manager.CustomizeSlot, 0, kStoredToolbarSlots - 1));
    ShowHotKeyChkBx->SetChecked(Working.ShowHotKeys);
    DoubleCtrlChkBx->SetChecked(Working.DblCtrl);

    CmdSetPgCtrl->OnChange = [this](platform::TComponent*) {
        if (EventsEnabled)
            SelectPage(CmdSetPgCtrl->ActivePageIndex());
    };
    CmdCatCmbBx->OnChange = [this](platform::TComponent*) {
        if (EventsEnabled)
            SelectCategory(CmdCatCmbBx->ItemIndex());
    };
    PanelCmbBx->OnChange = [this](platform::TComponent*) {
        if (EventsEnabled)
            SelectToolbar(PanelCmbBx->ItemIndex());
    };
    PanelCmdLstBx->OnClick = [this](platform::TComponent*) {
        if (EventsEnabled)
            UpdateButtons();
    };
    AddCmdBtn->OnClick = [this](platform::TComponent*) { AddCmdBtnClick(); };
    AvailCmdLstBx->OnDblClick = [this](platform::TComponent*) { AddCmdBtnClick(); };
    RmvCmdBtn->OnClick = [this](platform::TComponent*) { RmvCmdBtnClick(); };
    PanelCmdLstBx->OnDblClick = [this](platform::TComponent*) { RmvCmdBtnClick(); };
    UpBtn->OnClick = [this](platform::TComponent*) { MoveEntry(-1); };
    DownBtn->OnClick = [this](platform::TComponent*) { MoveEntry(1); };
    // The check boxes are copied into Working first, because Apply ends by setting them from
    // Working and would otherwise undo the user's choice.
    ApplyBtn->OnClick = [this](platform::TComponent*) {
        Working.ShowHotKeys = ShowHotKeyChkBx->Checked();
        Working.DblCtrl = DoubleCtrlChkBx->Checked();
        Apply();
    };
    RestoreBtn->OnClick = [this](platform::TComponent*) { RestoreDefault(); };

    // Both lists share the handlers; the list passed along tells where a drag began.
    for (platform::TListBox* list : {AvailCmdLstBx, PanelCmdLstBx}) {
        list->OnMouseDown = [this](platform::TListBox& box, int x, int y) { StartDrag(box, x, y); };
        list->OnMouseMove = [this](platform::TListBox& box, int, int) { DragMove(box); };
        list->OnMouseUp = [this](platform::TListBox& box, int, int) { DragRelease(box); };
    }
    // The timer runs as long as the form lives and does nothing without a drag. It asks for the
    // pointer itself, so scrolling goes on while the mouse rests outside the list.
    m_scrollTimer.Start(kDragScrollMs, [this] {
        if (!m_dragSource)
            return;
        const platform::TPoint at = PointerIn(*PanelCmdLstBx);
        DragScroll(at.X, at.Y);
    });
}

// The timer's callback holds this form's pointer, so it must not fire once the form is being
// destroyed.
TCustomizeToolbarForm::~TCustomizeToolbarForm() { m_scrollTimer.Stop(); }

// Returns a reference into Working, so changes to it are edits of the layout. It depends on
// ToolbarIndex and on the manager's active set: fetch it again after either changes.
std::vector<int32_t>& TCustomizeToolbarForm::WorkingList() {
    TSingleToolbarSettings& slot = Working.Slots[size_t(ToolbarIndex)];
    return ToolbarManager().AlternativeSet ? slot.AlternativeCommands : slot.Commands;
}

void TCustomizeToolbarForm::SelectCategory(int comboIndex) {
    // Row 7 becomes 8, and -1, no selection, becomes category 0.
    Category = comboIndex >= kCategoryRows ? kAllCommands : std::max(0, comboIndex);
    FillAvailableList(kToolbarSeparator);
}

void TCustomizeToolbarForm::SelectToolbar(int index) {
    if (index < 0 || index >= kStoredToolbarSlots)
        return;
    ToolbarIndex = index;
    // The old value is kept and put back, not simply set to true, so this also works when called
    // with events already off.
    const bool events = EventsEnabled;
    EventsEnabled = false;
    FillToolbarList(WorkingList().empty() ? 0 : WorkingList().front());
    FillAvailableList(kToolbarSeparator);
    EventsEnabled = events;
}

void TCustomizeToolbarForm::SelectPage(int page) {
    TToolbarManager& manager = ToolbarManager();
    // Switches only when the page and the live set differ. The page index is then set from the
    // manager, so the tab shows the set that is really active.
    if ((page == 1) != manager.AlternativeSet)
        manager.SwitchToolbars();
    const bool events = EventsEnabled;
    EventsEnabled = false;
    CmdSetPgCtrl->SetActivePageIndex(manager.AlternativeSet ? 1 : 0);
    FillToolbarList(WorkingList().empty() ? 0 : WorkingList().front());
    FillAvailableList(kToolbarSeparator);
    EventsEnabled = events;
}

void TCustomizeToolbarForm::FillAvailableList(int32_t target) {
    CmdCatCmbBx->SetItemIndex(Category >= kCategoryRows ? kCategoryRows : Category);
    std::vector<std::pair<std::string, int32_t>> commands;
    if (Category == kAllCommands) {
        // Seven categories give the mask 127, bits 0 to 6. The merged list is sorted by text; a
        // single category keeps the order in which ListCommands gives it.
        CommandManager().ListCommands(commands, (1u << kCategoryRows) - 1);
        std::stable_sort(commands.begin(), commands.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
    } else {
        CommandManager().ListCommands(commands, 1u << Category);
    }
    const std::vector<int32_t>& onToolbar = WorkingList();
    // The separator is always row 0 and is never filtered out, since a toolbar may hold several.
    // AddAt relies on that row number.
    std::vector<platform::TListItem> items{{u"Separator", kToolbarSeparator}};
    for (const auto& [text, id] : commands)
        if (!IsPlaceholderCommand(id) && std::find(onToolbar.begin(), onToolbar.end(), id) == onToolbar.end())
            items.push_back({Utf8ToWide(text), id});
    // With an unchanged row count the selected row and the scroll position stay, and target is
    // ignored.
    if (AvailCmdLstBx->ItemCount() == int(items.size())) {
        ReplaceItemsInPlace(*AvailCmdLstBx, items);
        return;
    }
    AvailCmdLstBx->SetItems(items);
    // A target that is not in the list leaves the separator selected.
    int select = 0;
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].Data == target) {
            select = int(i);
            break;
        }
    AvailCmdLstBx->SetItemIndex(select);
}

void TCustomizeToolbarForm::FillToolbarList(int32_t target) {
    PanelCmbBx->SetItemIndex(ToolbarIndex);
    const std::vector<int32_t>& list = WorkingList();
    std::vector<platform::TListItem> items;
    items.reserve(list.size());
    for (int32_t id : list)
        items.push_back({EntryName(id), id});
    // As in the other list, target counts only when the number of rows has changed. It selects the
    // first entry with that id, so callers that know the exact row set it afterwards; with several
    // separators the first match may be the wrong one.
    if (PanelCmdLstBx->ItemCount() != int(items.size())) {
        PanelCmdLstBx->SetItems(items);
        const auto it = std::find(list.begin(), list.end(), target);
        PanelCmdLstBx->SetItemIndex(list.empty() ? -1 : it == list.end() ? 0 : int(it - list.begin()));
    } else {
        ReplaceItemsInPlace(*PanelCmdLstBx, items);
    }
    UpdateButtons();
}

void TCustomizeToolbarForm::UpdateButtons() {
    // With five entries Up works on rows 1 to 4 and Down on rows 0 to 3; without a selection,
    // index -1, both are off.
    const int count = PanelCmdLstBx->ItemCount(), index = PanelCmdLstBx->ItemIndex();
    RmvCmdBtn->SetEnabled(count > 0);
    UpBtn->SetEnabled(index > 0 && index < count);
    DownBtn->SetEnabled(index >= 0 && index < count - 1);
}

void TCustomizeToolbarForm::AddAt(int position) {
    const int from = AvailCmdLstBx->ItemIndex();
    if (from < 0)
        return;
    const int32_t id = int32_t(AvailCmdLstBx->ItemData(from));
    std::vector<int32_t>& list = WorkingList();
    // The position is the row the new entry will take; one equal to the size appends it.
    position = std::clamp(list.empty() ? 0 : position, 0, int(list.size()));
    list.insert(list.begin() + position, id);
    const bool events = EventsEnabled;
    EventsEnabled = false;
    // The separator in row 0 stays available, so only a real command calls for a refill. The row
    // after it is selected next, or the one before it if it was last; its id is read before the
    // refill removes the rows.
    if (from != 0) {
        const int count = AvailCmdLstBx->ItemCount();
        const int next = from + 1 < count ? from + 1 : from - 1;
        FillAvailableList(int32_t(AvailCmdLstBx->ItemData(next)));
    }
    FillToolbarList(id);
    // FillToolbarList looks for the first equal id, which for a separator may be an earlier one,
    // so the exact row is set here.
    PanelCmdLstBx->SetItemIndex(position);
    UpdateButtons();
    EventsEnabled = events;
    Changed = true;
}

// The new entry goes before the selected one and takes its row; without a selection it goes to the
// front.
void TCustomizeToolbarForm::AddCmdBtnClick() { AddAt(std::max(0, PanelCmdLstBx->ItemIndex())); }

void TCustomizeToolbarForm::RmvCmdBtnClick() {
    std::vector<int32_t>& list = WorkingList();
    const int index = PanelCmdLstBx->ItemIndex();
    if (index < 0 || index >= int(list.size()))
        return;
    const int32_t id = list[size_t(index)];
    list.erase(list.begin() + index);
    const bool events = EventsEnabled;
    EventsEnabled = false;
    // The removed command returns to the available list if the shown category contains it.
    FillAvailableList(id);
    // The following entry moves up into the freed row and is selected. Removing row 4 of five
    // entries selects row 3, the new last one; an empty list gives -1.
    const int next = list.empty() ? -1 : std::min(index, int(list.size()) - 1);
    FillToolbarList(next < 0 ? 0 : list[size_t(next)]);
    PanelCmdLstBx->SetItemIndex(next);
    UpdateButtons();
    EventsEnabled = events;
    Changed = true;
}

void TCustomizeToolbarForm::MoveEntry(int delta) {
    std::vector<int32_t>& list = WorkingList();
    const int index = PanelCmdLstBx->ItemIndex(), to = index + delta;
    // Both rows must exist, so the first entry cannot move up nor the last one down.
    if (index < 0 || to < 0 || to >= int(list.size()) || index >= int(list.size()))
        return;
    std::swap(list[size_t(index)], list[size_t(to)]);
    const bool events = EventsEnabled;
    EventsEnabled = false;
    // The selection moves before the refill, because FillToolbarList keeps the row number when the
    // count is unchanged, and it then updates the buttons for the new row.
    PanelCmdLstBx->SetItemIndex(to);
    FillToolbarList(list[size_t(to)]);
    EventsEnabled = events;
    Changed = true;
}

void TCustomizeToolbarForm::Apply() {
    TToolbarManager& manager = ToolbarManager();
    // The settings must be in place first: LoadImages reads from them whether large pictures are
    // needed, and the toolbars are rebuilt after that.
    manager.Settings.Assign(Working);
    Applied = true;
    // With Changed cleared, OK straight after Apply does not apply again; Applied tells Revert
    // that there is something to undo.
    Changed = false;
    manager.GetButtonImages().LoadImages(manager.Settings);
    manager.RebuildToolbars();
    manager.UpdateButtonStates();
    manager.InvalidateToolbars();
    // Working is read back so that it matches the live settings after the rebuild, and lists and
    // check boxes are then refreshed from it.
    Working.Assign(manager.Settings);
    const bool events = EventsEnabled;
    EventsEnabled = false;
    const int avail = AvailCmdLstBx->ItemIndex();
    FillAvailableList(avail < 0 ? kToolbarSeparator : int32_t(AvailCmdLstBx->ItemData(avail)));
    const int entry = PanelCmdLstBx->ItemIndex();
    FillToolbarList(entry < 0 ? 0 : int32_t(PanelCmdLstBx->ItemData(entry)));
    ShowHotKeyChkBx->SetChecked(Working.ShowHotKeys);
    DoubleCtrlChkBx->SetChecked(Working.DblCtrl);
    EventsEnabled = events;
}

void TCustomizeToolbarForm::RestoreDefault() {
    // The defaults take effect at once, not on OK. Cancel can still undo them, because Apply sets
    // Applied.
    Working.SetDefaults();
    Apply();
}

void TCustomizeToolbarForm::Accept() {
    // The check boxes have no change handler, so they are compared with Working here, before their
    // values are copied over it.
    if (ShowHotKeyChkBx->Checked() != Working.ShowHotKeys || DoubleCtrlChkBx->Checked() != Working.DblCtrl)
        Changed = true;
    Working.ShowHotKeys = ShowHotKeyChkBx->Checked();
    Working.DblCtrl = DoubleCtrlChkBx->Checked();
    if (Changed)
        Apply();
    // Remembered even when nothing was changed, so the next dialog opens on the same toolbar.
    ToolbarManager().CustomizeSlot = PanelCmbBx->ItemIndex();
}

void TCustomizeToolbarForm::Revert() {
    // Without an Apply the edits exist only in Working, so there is no layout to put back.
    if (!Applied)
        return;
    Working.Assign(Saved);
    Apply();
}

// --- Dragging ---------------------------------------------------------------------------

int TCustomizeToolbarForm::DropRow(int y) const {
    // Rounds to the nearest gap between rows, not to the row under the pointer. With the top row
    // at 3, y = 40 gives 40 / 24 = 1.67, rounded to 2, so gap 5. The item count itself is valid
    // and means after the last entry.
    const int row = PanelCmdLstBx->TopIndex() + int(std::lround(double(y) / kRow));
    return std::clamp(row, 0, PanelCmdLstBx->ItemCount());
}

bool TCustomizeToolbarForm::ToolbarListDragOver(const platform::TListBox& source, int y) {
    const int row = DropRow(y);
    bool accept = &source == AvailCmdLstBx && source.ItemIndex() >= 0;
    if (&source == PanelCmdLstBx) {
        const int from = source.ItemIndex();
        // The gaps directly before and after an entry would leave it where it is, so entry 2
        // refuses rows 2 and 3.
        accept = from >= 0 && row != from && row != from + 1;
    }
    // Puts the middle of the 7-pixel marker on the gap: two rows below the top row of a list at 46
    // gives 48 + 46 - 3 = 91, with its middle row at 94.
    if (accept)
        DragDestImg->SetTop((row - PanelCmdLstBx->TopIndex()) * kRow + PanelCmdLstBx->Top() - 3);
    DragDestImg->SetVisible(accept);
    return accept;
}

void TCustomizeToolbarForm::ToolbarListDrop(const platform::TListBox& source, int y) {
    // The check runs again at the moment of the drop, so a refused position ends the drag without
    // changing the list.
    if (!ToolbarListDragOver(source, y)) {
        EndDrag();
        return;
    }
    const int row = DropRow(y);
    EndDrag();
    if (&source == AvailCmdLstBx) {
        AddAt(row);
        return;
    }
    std::vector<int32_t>& list = WorkingList();
    const int from = source.ItemIndex();
    const int32_t id = list[size_t(from)];
    list.erase(list.begin() + from);
    // Erasing moves the later entries up by one. Entry 1 dropped at gap 4 is inserted at 3, while
    // entry 4 dropped at gap 1 is inserted at 1.
    const int to = row > from ? row - 1 : row;
    list.insert(list.begin() + to, id);
    const bool events = EventsEnabled;
    EventsEnabled = false;
    FillToolbarList(id);
    // The count is the same as before, so the refill kept the old row; the selection must follow
    // the moved entry.
    PanelCmdLstBx->SetItemIndex(to);
    UpdateButtons();
    EventsEnabled = events;
    Changed = true;
}

bool TCustomizeToolbarForm::AvailableListAccepts(const platform::TListBox& source) const {
    return &source == PanelCmdLstBx && source.ItemCount() > 0;
}

void TCustomizeToolbarForm::AvailableListDrop(const platform::TListBox& source) {
    EndDrag();
    // Removes the selected entry of the toolbar list, by the same path as the button.
    if (AvailableListAccepts(source))
        RmvCmdBtnClick();
}

void TCustomizeToolbarForm::EndDrag() {
    DragDestImg->SetVisible(false);
    // The cursor is reset on the list where DragMove changed it, so this must come before the
    // pointer is cleared. A null m_dragSource also stops the timer's scrolling.
    if (m_dragSource)
        platform::SetCursorNow(*m_dragSource, platform::crDefault);
    m_dragSource = nullptr;
}

void TCustomizeToolbarForm::DragScroll(int x, int y) {
    platform::TListBox& list = *PanelCmdLstBx;
    // Scrolls only while the pointer is within the list's width, and below only once it is more
    // than 2 pixels past the edge.
    if (!m_dragSource || x < 0 || x >= list.Width())
        return;
    const int top = list.TopIndex();
    const int pageRows = std::max(1, list.ClientHeight() / kRow);
    // The last top row still fills the page: 20 entries with 7 visible rows give 13.
    const int lastTop = std::max(0, list.ItemCount() - pageRows);
    if (y < -2) {
        // The farther the pointer, the faster the scroll: 60 pixels above the list gives 60 / 24 =
        // 2 rows per step, and 10 pixels still gives 1.
        const int rows = std::max(1, -y / kRow);
        list.SetTopIndex(std::max(0, top - rows));
    } else if (y > list.Height() + 2) {
        const int rows = std::max(1, (y - list.Height()) / kRow);
        list.SetTopIndex(std::min(lastTop, top + rows));
    }
}

platform::TPoint TCustomizeToolbarForm::PointerIn(const platform::TListBox& list) const {
    // Subtracting the list's origin from the screen position lets one pointer be tested against
    // both lists, whichever of them receives the mouse events.
    int x = 0, y = 0;
    platform::ClientOriginOnScreen(list, x, y);
    const platform::TPoint at = platform::CursorPosition();
    return {at.X - x, at.Y - y};
}

void TCustomizeToolbarForm::StartDrag(platform::TListBox& source, int x, int y) {
    // Only notes the press; the drag begins in DragMove, so clicks and double clicks keep working.
    m_pressed = &source;
    m_downX = x;
    m_downY = y;
}

void TCustomizeToolbarForm::DragMove(platform::TListBox& source) {
    if (m_pressed != &source)
        return;
    const platform::TPoint here = PointerIn(source);
    if (!m_dragSource) {
        // A move of 4 pixels both ways is still a click; 5 in either direction starts the drag,
        // provided a row is selected.
        if (std::abs(here.X - m_downX) < 5 && std::abs(here.Y - m_downY) < 5)
            return;
        if (source.ItemIndex() < 0)
            return;
        m_dragSource = &source;
    }
    const platform::TPoint over = PointerIn(*PanelCmdLstBx);
    bool accept = false;
    if (over.X >= 0 && over.Y >= 0 && over.X < PanelCmdLstBx->Width() && over.Y < PanelCmdLstBx->Height()) {
        accept = ToolbarListDragOver(source, over.Y);
    } else {
        // Outside the toolbar list there is no gap to mark, and only the available list can still
        // take the drop.
        DragDestImg->SetVisible(false);
        const platform::TPoint avail = PointerIn(*AvailCmdLstBx);
        accept = avail.X >= 0 && avail.Y >= 0 && avail.X < AvailCmdLstBx->Width() &&
                 avail.Y < AvailCmdLstBx->Height() && AvailableListAccepts(source);
    }
    platform::SetCursorNow(source, accept ? kCursorDragCommand : platform::crNo);
}

void TCustomizeToolbarForm::DragRelease(platform::TListBox& source) {
    m_pressed = nullptr;
    // After a mere click m_dragSource is null, so nothing is dropped.
    if (m_dragSource != &source)
        return;
    const platform::TPoint over = PointerIn(*PanelCmdLstBx);
    const platform::TPoint avail = PointerIn(*AvailCmdLstBx);
    if (over.X >= 0 && over.Y >= 0 && over.X < PanelCmdLstBx->Width() && over.Y < PanelCmdLstBx->Height())
        ToolbarListDrop(source, over.Y);
    else if (avail.X >= 0 && avail.Y >= 0 && avail.X < AvailCmdLstBx->Width() && avail.Y < AvailCmdLstBx->Height())
        AvailableListDrop(source);
    else
        EndDrag();
}

// --- Running it ---------------------------------------------------------------------------

void ShowCustomizeToolbarsDialog() {
    TToolbarManager& manager = ToolbarManager();
    // The flag stands for as long as the dialog is open, and the button states are updated after
    // it is set and again after it is cleared.
    manager.Flags |= kTbCustomizing;
    manager.UpdateButtonStates();
    {
        // The inner block destroys the form, and with it the timer, before the flag is cleared.
        // Any result other than OK counts as Cancel.
        TCustomizeToolbarForm form;
        if (RunSmallDialog(form) == kResultOK)
            form.Accept();
        else
            form.Revert();
    }
    manager.Flags &= ~kTbCustomizing;
    manager.UpdateButtonStates();
}
