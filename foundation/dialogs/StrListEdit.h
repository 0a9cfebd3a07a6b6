#pragma once

#include "foundation/dialogs/StrEdit.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// An editor for a sorted list of strings, typed or picked from a
// predefined list, with optional loading and saving as a text file. The
// strings are 8-bit text in the given code page (0: the program's).

// A text the next editor shows in its edit box when it opens.
extern std::string StrLstEditInitialText;

class TStrLstEditForm : public TStdDlgForm {
public:
    TStrLstEditForm(const std::vector<std::string>& list, const std::vector<std::string>* predefined,
                    TStringValidator validator, uint32_t codePage = 0);

    platform::TLabel* MainLbl;
    platform::TEdit* StrEdt;
    platform::TComboBox* PredefCmbBx;
    platform::TListBox* StrLstBx;
    platform::TButton* AddBtn;
    platform::TButton* DelBtn;
    platform::TButton* DelAllBtn;
    platform::TButton* LoadBtn;
    platform::TButton* SaveBtn;
    std::function<bool()> CloseCheck;

    std::string CurrentText() const;
    std::vector<std::string> Items() const;
    void UpdateButtons();
    void AddClick();
    void DeleteClick();
    void DeleteAllClick();
    // Reads a text file's lines: sorted, without empty, refused or repeated lines.
    void LoadFromFile(const std::string& fileName);
    bool SaveToFile(const std::string& fileName) const;

protected:
    void DlgButtonClick(platform::TComponent* sender) override;

private:
    void SetItems(std::vector<std::string> items, const std::string& select);
    void ListClick();
    std::u16string Wide(const std::string& text) const;
    std::string Narrow(const std::u16string& text) const;

    bool m_predefined = false;
    TStringValidator m_validator;
    bool m_reacting = false;
    bool m_filling = false;
    uint32_t m_codePage;
};

// True on OK, with the list edited.
bool EditStringList(std::vector<std::string>& list, const std::vector<std::string>* predefined,
                    const std::string& caption, TStringValidator validator, bool showLoadSave,
                    int32_t helpContext, const std::string& labelText, uint32_t codePage = 0);
