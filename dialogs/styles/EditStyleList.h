#pragma once

#include "editing/StyleSteps.h"
#include "foundation/ui/FormBase.h"

#include <cstdint>
#include <map>
#include <vector>

class TStyle;
class TStyleList;

// A working copy of a document's style list being edited, kept in the info
// of the style-list operation, with the document index of each style of the
// copy (-1 for a style created or imported while editing).
class TStyleListEdit {
public:
    // Makes the copy the info's working list.
    TStyleListEdit(TFormatStyleListInfo& info, const TStyleList& documentStyles);

    TFormatStyleListInfo& Info;
    std::vector<int32_t> DocIndex;

    TStyleList& Work() { return *Info.NewStyles; }
    // The style's document index goes into the changed list once; nothing for
    // a style the document does not have yet.
    void MarkChanged(int32_t index);
    // The style and every style derived from it.
    void MarkChangedWithDerived(int32_t index);
    // "Style %d" with the smallest free number, based on Normal, its own next
    // style, built-in styles bound; its index.
    int32_t AddNewStyle();
    // The style given a new base when `base` may take it: neither the style,
    // its present base nor one derived from it.
    bool CanRebase(int32_t index, int32_t base) const;
    void Rebase(int32_t index, int32_t base);
    // Deletes from the copy and from DocIndex alike.
    void Delete(int32_t index);
};

// Deletes the style (and, when the user says so, its derivatives) from the
// working list after asking; `selected` follows. False when nothing went.
bool DeleteStyleInteractive(TStyleListEdit& edit, int32_t& selected);
// Imports styles from a template or document the user picks; `selected`
// becomes the first added style, else the first replaced one.
bool ImportStylesIntoList(TStyleListEdit& edit, int32_t& selected);

// "Style": the document's styles as a tree by base or as a list.
class TEditStyleListForm : public TStdDlgForm {
public:
    TEditStyleListForm(TStyleListEdit& edit);

    platform::TTreeView* StyleTreeView;
    platform::TRadioButton* ViewAsTreeRadBtn;
    platform::TRadioButton* ViewAsLstRadBtn;
    platform::TLabel* StyleDescStrLbl;
    platform::TButton* NewBtn;
    platform::TButton* ModifyBtn;
    platform::TButton* DeleteBtn;
    platform::TButton* ImportBtn;

    int32_t Highlighted() const { return m_highlighted; }
    void Highlight(int32_t index);
    // The node of the style; 0 when none.
    platform::TTreeView::TNodeId FindStyleNode(int32_t index) const;

    void FillTree();
    void NewBtnClick();
    void ModifyBtnClick();
    void DeleteBtnClick();
    void ImportBtnClick();
    void ViewKindChanged();
    bool DragOver(int32_t dragged, int32_t target) const;
    void DragDrop(int32_t dragged, int32_t target);
    void DlgButtonClick(platform::TComponent* sender) override;

private:
    // False when a problem keeps the dialog open.
    bool CheckList();

    TStyleListEdit& m_edit;
    int32_t m_highlighted = 0;
    std::map<int32_t, platform::TTreeView::TNodeId> m_nodes;
    bool m_filling = false;
};

// The style list dialog on a working copy of the document's styles; the
// info's style to apply holds the current paragraph's style on entry. On OK
// the info is ready for the style-list operation: its working list is null
// when nothing changed, its style to apply -1 unless Apply was pressed.
bool ShowStyleListDialog(TFormatStyleListInfo& info, const TStyleList& documentStyles);
