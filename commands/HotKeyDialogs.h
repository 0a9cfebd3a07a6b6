#pragma once

#include "commands/CommandManager.h"
#include "foundation/ui/FormBase.h"
#include "foundation/ui/KeyRouting.h"
#include "platform/Controls.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class TImage;
}

// Rows of the Hot Keys dialog's category list: the command categories 0 to
// 6, all of them, then the four value kinds (fonts, sizes, font colours,
// highlight colours).
constexpr int kHotKeyAllCommandsRow = 7;
constexpr int kHotKeyFirstValueRow = 8;
constexpr int kHotKeyCategoryRows = 12;
// Category rows are this high; the "Fonts" row is taller, its upper part a
// rule between the categories and the value kinds.
constexpr int kHotKeyCategoryRowHeight = 13;
constexpr int kHotKeyFontsRowHeight = 25;

// Gives the key to an item named `itemName`: when a command, a value line,
// a Format Palette item or a symbol owns it, the user is asked whether it
// moves, and Yes takes it from its owner. True when the key is free now.
bool FreeKeyForItem(uint32_t key, const std::string& itemName);
// Keys that plain typing or moving the caret needs (Esc, the page, Home,
// End and arrow keys without Alt).
bool IsReservedHotKey(uint32_t key);

// "Hot Keys": every command's keys and the keys of fonts, font sizes and
// colours.
class THotKeysFrm final : public TStdDlgForm {
public:
    THotKeysFrm();
    ~THotKeysFrm() override;

    platform::TListBox* CatLstBx;
    platform::TListBox* CmdLstBx;
    platform::TListBox* AssignedLstBx;
    platform::TButton* RmvBtn;
    std::unique_ptr<THotKey> HotKey;
    platform::TButton* ChooseBtn;
    platform::TButton* AssignBtn;
    platform::TListBox* OriginalLstBx;
    platform::TButton* RestoreBtn;
    platform::TButton* RestoreAllBtn;
    platform::TButton* ShowAllBtn;

    void CatLstBxClick();
    void CmdLstBxClick();
    void AssignBtnClick();
    void RmvBtnClick();
    void RestoreBtnClick();
    void RestoreAllBtnClick();
    void ChooseBtnClick();
    void UpdateAssignBtn();
    void DlgButtonClick(platform::TComponent* sender) override;
    void CatLstBxDrawItem(platform::TImage& cell, int index, bool selected);
    void CmdLstBxDrawItem(platform::TImage& cell, int index, bool selected);

    // The selected item: a command id, or a value kind's parameter.
    bool ValueKindChosen() const { return CatLstBx->ItemIndex() >= kHotKeyFirstValueRow; }
    int ValueKind() const { return CatLstBx->ItemIndex() - kHotKeyFirstValueRow; }
    int32_t SelectedCommand() const;
    TVarCommand_Param SelectedParam() const;
    std::string SelectedItemName() const;

private:
    std::vector<uint32_t> AssignedKeys() const;
    void ShowKeys(platform::TListBox& list, const std::vector<uint32_t>& keys);
    std::vector<std::string> m_fontNames;
};

// "Hot Key": the key of one symbol or Format Palette item.
class THotKeyForm final : public TStdDlgForm {
public:
    THotKeyForm(uint32_t key, const std::string& itemName, bool twoStroke);
    ~THotKeyForm() override;

    std::unique_ptr<THotKey> HotKey;
    platform::TButton* ChooseBtn;
    platform::TButton* ClearBtn;
    uint32_t StartKey;
    std::string ItemName;

    void DlgButtonClick(platform::TComponent* sender) override;
};

// "Choose Hot Key": the keys nothing owns.
class TChooseHotKeyFrm final : public TStdDlgForm {
public:
    explicit TChooseHotKeyFrm(bool twoStroke);
    platform::TListBox* LstBx;
    std::vector<uint32_t> Keys;
};

// One line of the assigned keys' list: key text, TAB, owner.
struct TAssignedHotKeyLine {
    std::string Text;
    bool Bold = false;
};
// Every assigned key with its owner, sorted by text, each line once.
std::vector<TAssignedHotKeyLine> AssignedHotKeyLines();

// "Assigned Hot Keys": the list with a copy to the clipboard.
class TAssignedHotKeysForm final : public TFormEx {
public:
    TAssignedHotKeysForm();
    platform::TLabel* HotKeyLbl;
    platform::TLabel* CmdLbl;
    platform::TListBox* LstBx;
    platform::TButton* CopyBtn;
    platform::TButton* CloseBtn;
    std::vector<TAssignedHotKeyLine> Lines;
    void CopyBtnClick();
    void LstBxDrawItem(platform::TImage& cell, int index, bool selected);
};

// Command 642. OK keeps the changes and shows them in menus and toolbars;
// Cancel puts the command and value keys back.
void ShowHotKeysDialog();
// True on OK with the new key (0 for none); the caller stores it.
bool ShowHotKeyDialog(uint32_t& key, const std::string& itemName, bool twoStroke);
bool ChooseFreeHotKey(uint32_t& key, bool twoStroke);
void ShowAssignedHotKeys();
