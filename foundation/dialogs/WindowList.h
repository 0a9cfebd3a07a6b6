#pragma once

#include "foundation/ui/FormBase.h"

#include <functional>
#include <string>
#include <vector>

class TDoc;

// The open documents in the document registry's order and the index of the
// active one there (-1 when none). Default (no registry yet): none.
struct TOpenDocuments {
    std::vector<TDoc*> Documents;
    int ActiveIndex = -1;
};
void SetOpenDocumentsSource(std::function<TOpenDocuments()> source);

class TWindowListForm : public TStdDlgForm {
public:
    TWindowListForm();
    platform::TListBox* WndLstBx;
    std::vector<TDoc*> Listed;
};

// Chooses among the open document windows, leaving one out; null on Cancel.
TDoc* ChooseDocumentWindow(const std::string& caption, TDoc* leaveOut, int32_t helpContext);
