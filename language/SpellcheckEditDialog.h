#pragma once

#include "foundation/ui/FormBase.h"

#include <cstdint>
#include <string>

// "Spellcheckers & Dictionaries": the installed spell checkers, removing one
// completely, and the selected checker's user dictionaries. Every change
// works at once on the live checkers; Cancel puts the files back from a copy
// made before the dialog first opened.
class TSpellcheckEditForm : public TStdDlgForm {
public:
    TSpellcheckEditForm();

    platform::TListBox* SystemLstBx;
    platform::TButton* UninstallBtn;
    platform::TListBox* UsrLexLstBx;
    platform::TButton* AddUsrLexBtn;
    platform::TButton* RmvUsrLexBtn;
    platform::TButton* NewUsrLexBtn;
    platform::TButton* EdtLexBtn;
    platform::TListBox* MainLexLstBx;

    void SystemLstBxClick();
    void UninstallBtnClick();
    void UsrLexLstBxClick();
    void AddUsrLexBtnClick();
    void RmvUsrLexBtnClick();
    void NewUsrLexBtnClick();
    void EdtLexBtnClick();

    void RefreshAll();
    void RefreshSpellcheckers();
    void RefreshMainDictionaries();
    void RefreshUserDictionaries();

    int32_t SelectedChecker() const { return m_checker; }
    int32_t SelectedUserDictionary() const { return m_userDictionary; }

private:
    void ChooseDictionary(bool create);

    int32_t m_checker = 0;
    int32_t m_userDictionary = 0;
    bool m_updating = false;
};

// Runs the dialog; closed without OK, the spell-checker files are restored.
void ShowSpellcheckEditDialog();

// The copy of every spell-checker file, kept while the options dialog that
// opened the dialog is open: its OK discards the copy, its Cancel restores it.
void BackupSpellcheckFiles();
void RestoreSpellcheckFiles();
void DiscardSpellcheckBackup();
bool SpellcheckBackupExists();
