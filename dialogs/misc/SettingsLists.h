#pragma once

// Three small settings dialogs: the toolbar's font sizes, the default format
// and templates of new documents, and which optional messages are asked.

#include "foundation/settings/Options.h"
#include "foundation/ui/FormBase.h"
#include "foundation/ui/NumericInput.h"

#include <cstdint>
#include <vector>

namespace platform {
class TButton;
class TComboBox;
class TEdit;
class TLabel;
class TListBox;
} // namespace platform

class TFontSizesForm : public TStdDlgForm {
public:
    explicit TFontSizesForm(const std::vector<int32_t>& sizes);

    platform::TListBox* LstBx;
    TUpDownEdit* UpDnEdt;
    platform::TButton* AddBtn;
    platform::TButton* RemoveBtn;
    platform::TButton* DefaultBtn;

    // In half-points, in the list's order.
    std::vector<int32_t> Sizes() const;
    void AddBtnClick(platform::TComponent* sender);
    void RemoveBtnClick(platform::TComponent* sender);
    void DefaultBtnClick(platform::TComponent* sender);

private:
    void Fill(const std::vector<int32_t>& sizes);
    void UpdateDefaultButton();
};

// True on OK, with the sizes (half-points) edited.
bool ShowFontSizesDialog(std::vector<int32_t>& sizes);

class TDocFmtAssocForm : public TStdDlgForm {
public:
    explicit TDocFmtAssocForm(const TDefDocTemplates& templates);

    TDefDocTemplates Data;
    platform::TListBox* DocFmtLstBx;
    platform::TEdit* TemplateEdt;
    platform::TButton* ChangeTemplateBtn;
    platform::TComboBox* DocFmtCmbBx;

    void DocFmtLstBxClick(platform::TComponent* sender);
    void ChangeTemplateBtnClick(platform::TComponent* sender);
    void DocFmtCmbBxChange(platform::TComponent* sender);

private:
    std::string& TemplateOf(int formatIndex);
};

bool ShowDocFormatsDialog(TDefDocTemplates& templates);

class TOptionalMsgForm : public TStdDlgForm {
public:
    explicit TOptionalMsgForm(const std::vector<uint8_t>& answers);

    std::vector<uint8_t> Answers;
    platform::TListBox* ChkLstBx;
    platform::TLabel* Lbl2;
    platform::TComboBox* AnswerCmbBx;

    void ChkLstBxClick(platform::TComponent* sender);
    void ChkLstBxClickCheck(platform::TComponent* sender);
    void AnswerCmbBxChange(platform::TComponent* sender);
    // The message number of each list item.
    static const std::vector<uint8_t>& ListedMessages();

private:
    uint8_t& ByteOf(int item);
    void ShowAnswers();
};

bool ShowOptionalMessagesDialog(std::vector<uint8_t>& answers);

// Fills the Options dialog's buttons and command 643.
void InstallSettingsListDialogs();
