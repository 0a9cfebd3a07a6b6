#pragma once

#include "foundation/ui/FormBase.h"

class TLayout;

// Asks which keyboard layout was wrongly used to type a text and which one
// was meant, for the conversion between keyboard layouts.
class TChooseKeyLayoutForm : public TStdDlgForm {
public:
    TChooseKeyLayoutForm(TLayout* source, TLayout* destination);

    platform::TListBox* SrcLayoutLstBx;
    platform::TListBox* DestLayoutLstBx;
    TLayout* SourceLayout;
    TLayout* DestLayout;

    void SrcLayoutLstBxClick();
    void DestLayoutLstBxClick();

private:
    void ShowChoice();

    bool m_updating = false;
};

// True for OK, with both layouts replaced by the chosen ones; otherwise they
// stay as they were.
bool ChooseKeyLayouts(TLayout*& source, TLayout*& destination);

// Answers the conversion's question through the dialog.
void InstallKeyLayoutChooser();
