#pragma once

#include "document/Line.h"
#include "foundation/ui/FormBase.h"

#include <string>
#include <vector>

class TDoc;
class TField;

// Picks one of the names; true with the chosen one.
bool ChooseBookmark(const std::vector<std::string>& names, std::string& name);

// "Insert Hyperlink" / "Edit Hyperlink".
class THyperlinkForm : public TStdDlgForm {
public:
    // Edits the hyperlink field when given one, else inserts.
    THyperlinkForm(TDoc& doc, TObjectHandle hyperlink);

    platform::TEdit* TextEdt;
    platform::TEdit* ScreenTipEdt;
    platform::TEdit* TargetEdt;
    platform::TButton* FileBtn;
    platform::TButton* BookmarkBtn;
    platform::TButton* OtherDocBtn;
    platform::TCheckBox* RelativeChkBx;
    platform::TButton* DeactivateBtn;

    bool DisplayTextFixed() const { return m_textFixed; }
    void BookmarkBtnClick(platform::TComponent* sender);
    void OtherDocBtnClick();
    void DeactivateBtnClick(platform::TComponent* sender);
    // Runs the checks of OK; false keeps the dialog open.
    bool CheckAndApply();
    void DlgButtonClick(platform::TComponent* sender) override;
    // Where the dialog selected text that was not selected before.
    void CancelSelection();

private:
    TDoc& m_doc;
    bool m_hadSelection;
    bool m_textFixed = false;
    bool m_selectedHere = false;
    TObjectHandle m_hyperlink;
    std::u16string m_shownText;
};

// Runs the dialog on the hyperlink at the caret (editing) or for a new one.
bool ShowHyperlinkDialog(TDoc& doc, bool edit);
