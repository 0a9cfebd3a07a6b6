#pragma once

// The Apply Document Template dialog: the page settings and styles of a
// template or another open document, taken over by the active document as
// one undoable change, with an optional live preview.

#include "foundation/ui/FormBase.h"

#include <string>
#include <vector>

class TDoc;
namespace platform {
class TCheckBox;
class TListBox;
} // namespace platform

class TApplyTemplateForm : public TStdDlgForm {
public:
    explicit TApplyTemplateForm(TDoc& doc);
    ~TApplyTemplateForm() override;

    platform::TListBox* SourceLstBx;
    platform::TCheckBox* PreviewChkBx;
    // The change stands applied as the document's last undo step.
    bool Applied() const { return m_applied; }
    // Applies the selected source, replacing an applied preview; false when
    // the source could not be read.
    bool ApplySelected();
    // Takes an applied change back, leaving no redo behind.
    void TakeBack();
    void DlgButtonClick(platform::TComponent* sender) override;

private:
    void SourceClicked();

    TDoc& m_doc;
    bool m_guard = false;
    bool m_applied = false;
    std::vector<std::string> m_sources;
    TDoc* m_source = nullptr;
};

// Runs the dialog on the document; true when the change stays applied.
bool ShowApplyTemplateDialog(TDoc& doc);
// The source's first page settings over the whole main text and all its
// styles (same names replaced), as one undoable operation; false when
// nothing changed.
bool ApplyDocumentTemplate(TDoc& doc, const TDoc& source);
