#pragma once

// The Customize Toolbars dialog, and the command-list drawing that the
// dialogs listing commands share.

#include "commands/ToolbarSettings.h"
#include "foundation/ui/FormBase.h"
#include "platform/EventLoopHooks.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class TButton;
class TCheckBox;
class TComboBox;
class TImage;
class TLabel;
class TListBox;
class TPageControl;
class TPaintBox;
class TPanel;
struct TPoint;
} // namespace platform

// The rows of every command list.
constexpr int32_t kCommandListRowHeight = 24;

class TCustomizeToolbarForm : public TFormEx {
public:
    TCustomizeToolbarForm();
    ~TCustomizeToolbarForm() override;

    platform::TPageControl* CmdSetPgCtrl;
    platform::TPanel* Panel;
    platform::TComboBox* CmdCatCmbBx;
    platform::TListBox* AvailCmdLstBx;
    platform::TButton* AddCmdBtn;
    platform::TButton* RmvCmdBtn;
    platform::TComboBox* PanelCmbBx;
    platform::TListBox* PanelCmdLstBx;
    platform::TPaintBox* DragDestImg;
    platform::TButton* UpBtn;
    platform::TButton* DownBtn;
    platform::TCheckBox* ShowHotKeyChkBx;
    platform::TCheckBox* DoubleCtrlChkBx;
    platform::TButton* ApplyBtn;
    platform::TButton* RestoreBtn;
    platform::TButton* OKBtn;
    platform::TButton* CancelBtn;

    // The layout being edited, and the one the toolbars had when the dialog
    // opened (for Cancel after Apply).
    TToolbarSettings Working;
    TToolbarSettings Saved;
    int Category = 0;
    int ToolbarIndex = 0;
    bool EventsEnabled = false;
    bool Changed = false;
    bool Applied = false;

    // The shown set's list of the chosen toolbar in the working layout.
    std::vector<int32_t>& WorkingList();
    // The category's combo index: 0-6, or 7 for "All Commands".
    void SelectCategory(int comboIndex);
    void SelectToolbar(int index);
    // 0 the main toolbars, 1 the alternative ones; switches the live toolbars.
    void SelectPage(int page);
    void FillAvailableList(int32_t target);
    void FillToolbarList(int32_t target);

    void AddCmdBtnClick();
    void RmvCmdBtnClick();
    void MoveEntry(int delta);
    void Apply();
    void RestoreDefault();
    // OK: the check boxes into the layout, applied when anything changed.
    void Accept();
    // Cancel: the toolbars as they were when the dialog opened.
    void Revert();

    // --- Dragging, in the lists' client pixels ---
    int DropRow(int y) const;
    // Over the toolbar list from a list: whether it would take the drop;
    // shows or hides the drop marker.
    bool ToolbarListDragOver(const platform::TListBox& source, int y);
    void ToolbarListDrop(const platform::TListBox& source, int y);
    bool AvailableListAccepts(const platform::TListBox& source) const;
    void AvailableListDrop(const platform::TListBox& source);
    void EndDrag();
    // The timer's step while a drag runs: the pointer in the toolbar list's
    // client pixels.
    void DragScroll(int x, int y);
    const platform::TListBox* DragSource() const { return m_dragSource; }

private:
    void AddAt(int position);
    void UpdateButtons();
    void StartDrag(platform::TListBox& source, int x, int y);
    void DragMove(platform::TListBox& source);
    void DragRelease(platform::TListBox& source);
    platform::TPoint PointerIn(const platform::TListBox& list) const;

    platform::TListBox* m_dragSource = nullptr;
    platform::TListBox* m_pressed = nullptr;
    int m_downX = 0, m_downY = 0;
    platform::TIntervalTimer m_scrollTimer;
};

// Runs the dialog (command 6220).
void ShowCustomizeToolbarsDialog();

// Paints an item of a command list (its data is the command id) on the
// item's cell: picture, then the text cut to fit.
void DrawCommandListItem(platform::TListBox& list, platform::TImage& cell, int index, bool selected);
// Sets a list to draw its items so.
void UseCommandListDrawing(platform::TListBox& list);
// The full text of the item under a point when the list cuts it off; empty
// otherwise.
std::u16string UpdateListItemHint(platform::TListBox& list, int x, int y);
// The text cut at its end, with "...", so that it fits the room.
std::u16string FitListItemText(const std::u16string& text, int32_t room,
                               const std::function<int32_t(std::u16string_view)>& width);
