#pragma once

#include "foundation/ui/FormBase.h"

#include <string>

class TStyleList;

// "Style": one style of a list by its display name, with its description.
class TStyleNameForm : public TStdDlgForm {
public:
    TStyleNameForm(const TStyleList* styles, const std::string& name);

    platform::TEdit* Edt;
    platform::TListBox* LstBx;
    platform::TMemo* DescMemo;

    // The edit's text in the program's code page.
    std::string Name() const;
    void EdtChange();
    void LstBxClick();
    void EdtKeyDown(uint16_t& key, platform::TShiftState shift);
    void DlgButtonClick(platform::TComponent* sender) override;

private:
    const TStyleList* m_styles;
    bool m_copying = false;
};

// The style name dialog on the active document's styles: on OK the name is
// the edit's text, empty or one of the document's display names.
bool ChooseStyleName(std::string& name);
