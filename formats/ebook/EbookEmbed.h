#pragma once

#include "foundation/ui/FormBase.h"

#include <string>
#include <vector>

// "Font Embedding Exceptions": the families that a book never embeds. The
// list shows every family with its check mark in front; a click on an item
// turns its mark over.
class TEbookEmbedForm : public TStdDlgForm {
public:
    TEbookEmbedForm();
    platform::TListBox* LstBx = nullptr;
    // The families in list order and whether each is checked.
    std::vector<std::string> Names;
    std::vector<bool> Checked;

    void Toggle(int index);
    void ShowItems();
};

// Shows the dialog; on OK the checked families become "EbookFntEmbedEx".
bool ShowEbookEmbedExceptions();
