#pragma once

#include "foundation/ui/FormBase.h"

#include <cstdint>
#include <string>

namespace platform {
class TCheckBox;
class TRadioButton;
class TEdit;
class TListBox;
class TButton;
class TLabel;
class TSpeedButton;
class TImage;
} // namespace platform

struct TAutocorrectLangOptions;

// The options of one language and the global switches, with the
// replace-with list. Works on the live data; the caller keeps copies.
class TAutocorrectOptionsForm : public TStdDlgForm {
public:
    explicit TAutocorrectOptionsForm(int32_t languageId);

    platform::TCheckBox *AsYouTypeChkBx, *InitCapsChkBx, *CapSentChkBx, *CapsLockChkBx, *RmvSpacesChkBx,
        *RplcQuotesChkBx, *FmtUrlChkBx, *OrdinalChkBx, *FractChkBx, *NumberingChkBx, *RplcChkBx, *SplchkChkBx;
    platform::TRadioButton *SmartQuotesRadBtn, *FrQuotesRadBtn, *GerQuotesRadBtn, *GerGuillQuotesRadBtn;
    platform::TButton *CapSentExceptBtn, *RulesBtn, *OrdinalBtn, *FileExtBtn, *OtherExBtn, *MoreOptBtn;
    platform::TEdit *RplcEdt, *WithEdt;
    platform::TSpeedButton* CharMapSpdBtn;
    platform::TListBox* RplcLstBx;
    platform::TButton *AddBtn, *RplcBtn, *DelBtn, *RestoreBtn;

    TAutocorrectLangOptions& Data;

    void ControlChange();
    void UpdateControls();
    void RplcLstBxClick();
    void AddBtnClick();
    void RplcBtnClick();
    void DelBtnClick();
    void RestoreBtnClick();
    void CapSentExceptBtnClick();
    void OtherExBtnClick();
    void OrdinalBtnClick();
    void FileExtBtnClick();
    void RulesBtnClick();
    void MoreOptBtnClick();
    void FillList();
    // The key at the left, the value from the middle, its superscript part raised.
    void RplcLstBxDrawItem(platform::TImage& cell, int index, bool selected);
    // A character of the symbol window replaces the selection of the With edit.
    void CharMapSpdBtnClick();
    // The code page of the language's keys and lists.
    uint32_t CodePage() const;

protected:
    void DlgButtonClick(platform::TComponent* sender) override;

private:
    std::string ReplaceKey() const;
    std::u16string WithText() const;
    bool m_events = true;
};

// Runs the options dialog of the language; with a text, the Replace edit
// starts with it. Cancel puts the data and switches back.
void ShowAutocorrectOptions(int32_t languageId, const std::string* text = nullptr);

// "Smart Space Management": the punctuation that takes a space before and
// after it, and the two spacing switches.
class TAutocorrectRulesForm : public TStdDlgForm {
public:
    explicit TAutocorrectRulesForm(TAutocorrectLangOptions& data);
    platform::TEdit *RightAdjEdt, *LeftAdjEdt;
    platform::TSpeedButton *RightAdjSpdBtn, *LeftAdjSpdBtn;
    platform::TCheckBox *TwoSpacesChkBx, *NonbrSpcsChkBx;
    // A sign of the symbol window joins the button's edit, selected there.
    void SpdBtnClick(platform::TEdit& edit);
    // The settings of the edits and boxes into the data.
    void Apply();

private:
    TAutocorrectLangOptions& m_data;
};
bool EditSpacingRules(TAutocorrectLangOptions& data);

// A check list of the options of a language-specific flags entry.
class TLangSpecificFlagsForm : public TStdDlgForm {
public:
    TLangSpecificFlagsForm(const std::string& caption, int32_t entry, uint32_t flags);
    std::vector<platform::TCheckBox*> Items;
};
bool EditLangSpecificFlags(const std::string& caption, int32_t entry, uint32_t& flags);
