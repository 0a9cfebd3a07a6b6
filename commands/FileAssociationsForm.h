#pragma once

// The File Associations dialog: makes the program the desktop's default
// application for an extension, or gives an association back.

#include "foundation/ui/FormBase.h"

#include <string>
#include <vector>

namespace platform {
class TComboBox;
class TListBox;
} // namespace platform

// The extensions the dialog offers, without their dots.
extern const char* const kCandidateExtensions; // "qdpr,cod,doc,docx,dot,ini,rtf,txt,wri"

// The recorded extensions (without dots) that the program still handles.
std::vector<std::string> AssociatedExtensionList();

class TAssociateForm : public TFormEx {
public:
    TAssociateForm();
    platform::TComboBox* CmbBx;
    platform::TButton* AssocBtn;
    platform::TListBox* LstBx;
    platform::TButton* UnAssocBtn;
    platform::TButton* CloseBtn;

    void RefreshLists();
    void AssocBtnClick();
    void UnAssocBtnClick();
};

void ShowFileAssociationsDialog();
