#pragma once

#include "foundation/dialogs/ExtDialogs.h"

// The picture dialogs: their preview shows pictures with their size.
class TOpenPictureDialog : public TExOpenDialog {
public:
    TOpenPictureDialog() : TExOpenDialog(TFileDialogKind::OpenPicture) {}
};

class TSavePictureDialog : public TExSaveDialog {
public:
    TSavePictureDialog() : TExSaveDialog(TFileDialogKind::SavePicture) {
        Options = kOfnPathMustExist | kOfnOverwritePrompt;
    }
    // Keeps the initial folder that its owner set.
    bool Execute() override { return Run(true); }
};
