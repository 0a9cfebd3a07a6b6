#pragma once

#include "foundation/ui/FormBase.h"

#include <string>

// "Page margins": the four margins of the book's pages and their unit.
class TEbookPgMargForm : public TStdDlgForm {
public:
    TEbookPgMargForm();
    platform::TEdit* TopEdt = nullptr;
    platform::TEdit* LeftEdt = nullptr;
    platform::TEdit* RightEdt = nullptr;
    platform::TEdit* BottomEdt = nullptr;
    platform::TComboBox* UnitCmbBx = nullptr;

protected:
    void DlgButtonClick(platform::TComponent* sender) override;
};

// A margin typed with "," or "." as its decimal separator: a number of 0 or more.
bool IsValidMarginText(const std::string& text);
bool IsValidMarginEdit(platform::TEdit& edit);

// Shows the dialog; on OK the margins and unit become the settings.
bool ShowEbookMarginsDialog();
