#pragma once

// The Menus dialog and the New Commands dialog.

#include "commands/MenuCustomize.h"
#include "foundation/ui/FormBase.h"

#include <cstdint>
#include <vector>

namespace platform {
class TButton;
class TCheckBox;
class TComboBox;
class TLabel;
class TListBox;
class TPaintBox;
class TPanel;
class TScrollBar;
} // namespace platform

class TCustomizeMenuFrm : public TFormEx {
public:
    TCustomizeMenuFrm();

    TMenuEditor Editor;
    platform::TPanel* ScrlBx;
    platform::TPaintBox* PaintBx;
    platform::TScrollBar* HorzBar;
    platform::TScrollBar* VertBar;
    platform::TPanel* RightPanel;
    platform::TButton* AddBtn;
    platform::TButton* DelBtn;
    platform::TButton* UpBtn;
    platform::TButton* DownBtn;
    platform::TComboBox* CmdCmbBx;
    platform::TListBox* CmdLstBx;
    platform::TButton* RenBtn;
    platform::TButton* NewSubMenuBtn;
    platform::TButton* RestoreBtn;
    platform::TCheckBox* ShowHotKeyChkBx;
    platform::TButton* OKBtn;
    platform::TButton* CancelBtn;

    // The command list for the chosen category.
    void FillCommandList();
    // The list's chosen command (kSeparatorEntry for "Separator"); 0 for none.
    int32_t ChosenCommand() const;
    // After an edit: layout, selection scrolled into view, buttons, picture.
    void Refresh(bool scroll = true);
    void AddBtnClick();
    void DelBtnClick();
    void MoveClick(int delta);
    void RenBtnClick();
    void NewSubMenuBtnClick();
    void RestoreBtnClick();
    void ShowHotKeyClick();
    // The picture's mouse, in picture pixels (the view's scroll added).
    void PictureMouseDown(int32_t x, int32_t y);
    void PictureMouseMove(int32_t x, int32_t y);
    void PictureMouseUp(int32_t x, int32_t y);
    void PictureKeyDown(uint16_t key);
    bool DragRunning() const { return m_dragged != nullptr || m_listDragging; }
    // A command dragged from the list, over the picture at a point of it
    // (-1, -1: beyond the view), then dropped.
    void StartListDrag();
    void ListDragOver(int32_t x, int32_t y);
    void EndListDrag();
    // The picture as it is painted now.
    platform::TImage RenderPicture();

private:
    void UpdateButtons();
    void ScrollIntoView(const platform::TRect& rect);
    void UpdateScrollBars();
    void Paint(platform::TDeviceContext& dc);
    void ShowDuplicates();
    void EndDrag(bool cancelled);
    // The drop target and index under a picture point (-1: none); the item
    // under the point, or null.
    TMenuItem* TrackDropTarget(int32_t x, int32_t y, const TMenuItem* dragged);

    TMenuItem* m_dragged = nullptr;
    TMenuItem* m_dropParent = nullptr;
    int m_dropIndex = -1;
    bool m_moved = false, m_outside = false, m_cancelled = false;
    bool m_listPressed = false, m_listDragging = false;
    platform::TPoint m_listDown;
    platform::TPoint m_scroll;
    platform::TPoint m_minimumPicture{320, 390};
};

class TNewCmdFrm : public TFormEx {
public:
    explicit TNewCmdFrm(const std::vector<int32_t>& ids);
    platform::TLabel* Intro;
    platform::TListBox* LstBx;
    platform::TButton* CloseBtn;
};
