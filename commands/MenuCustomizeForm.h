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
    bool DragRunning() const { return m_dragged != nullptr; }
    // The picture as it is painted now.
    platform::TImage RenderPicture();

private:
    void UpdateButtons();
    void ScrollIntoView(const platform::TRect& rect);
    void UpdateScrollBars();
    void Paint(platform::TDeviceContext& dc);
    void ShowDuplicates();
    void EndDrag(bool cancelled);

    TMenuItem* m_dragged = nullptr;
    TMenuItem* m_dropParent = nullptr;
    int m_dropIndex = -1;
    bool m_moved = false, m_outside = false, m_cancelled = false;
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
