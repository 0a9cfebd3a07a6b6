/*
 * Lets the user edit a document's styles on a working copy, leaving the document's own list as it
 * is. ShowStyleListDialog makes the copy and runs the form; buttons, drags and the closing check
 * change the copy held by TStyleListEdit, and the tree is then refilled. Styles are addressed by
 * their index in the copy, while the info's deleted and modified lists hold document indexes.
 * DocIndex translates between the two, so it must stay parallel to the copy. After additions,
 * edits, rebasing and imports the built-in styles are bound again if there is a style manager.
 */
#include "dialogs/styles/EditStyleList.h"

#include "dialogs/styles/EditStyle.h"
#include "dialogs/styles/ImportStyles.h"
#include "dialogs/styles/StyleShellServices.h"
#include "document/Document.h"
#include "document/Styles.h"
#include "files/FileServices.h"
#include "foundation/dialogs/StrEdit.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/text/CodePages.h"
#include "foundation/text/TextUtils.h"
#include "foundation/ui/MessageBoxes.h"

#include <algorithm>
#include <set>
#include <string>

namespace {

using namespace platform;

constexpr int32_t kHelpStyleList = 12000;
// Button sets are bit masks in which a button's number is its bit position, hence the shifts.
constexpr uint16_t kButtonsIgnoreCancel = (1u << kBtnCancel) | (1u << kBtnIgnore);

// Returns the control it was given, so that creating, placing and captioning fit in one
// expression. The owner is chosen in the caller's constructor call; only the parent is set here.
template <class T>
T* Place(T* control, TWinControl* parent, int left, int top, int width, int height) {
    control->SetParent(parent);
    control->SetBounds(left, top, width, height);
    return control;
}

// Names are stored as narrow strings, while captions and messages take UTF-8, so a name passes
// through a wide string on the way. Comparisons work on the stored name instead.
std::string Shown(const std::string& name) { return WideToUtf8(AnsiToWide(name, 0)); }

// The working list's indexes in the order of their display names.
std::vector<int32_t> ByName(const TStyleList& list) {
    std::vector<int32_t> order(static_cast<size_t>(list.Count()));
    for (int32_t i = 0; i < list.Count(); ++i)
        order[size_t(i)] = i;
    // The keys are computed once per style because the comparison below runs many times. They stay
    // in index order; the sort moves only the indexes.
    std::vector<std::u16string> keys;
    for (int32_t i = 0; i < list.Count(); ++i)
        keys.push_back(StyleNameKey(list[i].DisplayName));
    // Names with equal keys are ordered by their stored spelling. Fully identical names keep their
    // index order because the sort is stable, so refilling the tree does not shuffle them.
    std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
        return keys[size_t(a)] != keys[size_t(b)] ? keys[size_t(a)] < keys[size_t(b)]
                                                  : list[a].DisplayName < list[b].DisplayName;
    });
    return order;
}

} // namespace

// --- The working list ------------------------------------------------------------

TStyleListEdit::TStyleListEdit(TFormatStyleListInfo& info, const TStyleList& documentStyles) : Info(info) {
    // The info holds its working list by raw pointer, so a list left from before is freed before
    // the pointer is replaced.
    delete Info.NewStyles;
    Info.NewStyles = new TStyleList(documentStyles.Document());
    Info.NewStyles->Assign(documentStyles);
    // Copy and document start in the same order, so the map begins as 0, 1, 2 and so on. Later
    // deletions and additions make the two sides differ.
    for (int32_t i = 0; i < documentStyles.Count(); ++i)
        DocIndex.push_back(i);
}

// Translates a working index into a document index before recording it. With DocIndex {0, 1, 3,
// -1}, index 2 records document style 3, while index 3 records nothing because that style is new.
// An index out of range is ignored.
void TStyleListEdit::MarkChanged(int32_t index) {
    if (index < 0 || index >= int32_t(DocIndex.size()))
        return;
    const int32_t d = DocIndex[size_t(index)];
    std::vector<int32_t>& changed = Info.ModifiedStyles;
    if (d >= 0 && std::find(changed.begin(), changed.end(), d) == changed.end())
        changed.push_back(d);
}

// Derived styles count as changed because they inherit from this one. Giving the style another
// base does not alter which styles derive from it, so Rebase can call this after its change and
// ModifyBtnClick before its own.
void TStyleListEdit::MarkChangedWithDerived(int32_t index) {
    MarkChanged(index);
    std::vector<int32_t> derived;
    Work().GetChildren(index, derived, TStyleList::TRecursive::Yes);
    for (int32_t d : derived)
        MarkChanged(d);
}

int32_t TStyleListEdit::AddNewStyle() {
    TStyleList& list = Work();
    std::string name;
    // A number is free when neither a key name nor a display name uses it. With "Style 1" and
    // "Style 3" present, the loop stops at n = 2.
    for (int n = 1;; ++n) {
        name = "Style " + std::to_string(n);
        if (list.IndexOfKeyName(name) < 0 && list.IndexOfName(name) < 0)
            break;
    }
    auto style = std::make_unique<TStyle>(&list);
    style->KeyName = style->DisplayName = name;
    ResetCharFormat(style->CharFormat);
    ResetParFormat(style->ParFormat);
    // Set after the reset, so that the new style belongs to no list whatever value the reset
    // leaves there.
    style->ParFormat[kParList] = kNoAutoList;
    style->BasedOn = 0;
    const int32_t index = list.Add(std::move(style));
    // The style can name itself as its next style only now that Add has given it an index.
    list[index].NextStyle = index;
    // Keeps DocIndex as long as the list. The -1 tells MarkChanged and the deletion code that the
    // document has no such style.
    DocIndex.push_back(-1);
    if (StyleManager())
        StyleManager()->BindBuiltInStyles(list);
    return index;
}

// Refusing derived styles keeps the bases free of circles. If 1 is based on 0 and 2 on 1, style 0
// cannot move under 2, because 2 is among its descendants; style 2 can move under 0. The present
// base is refused too, as that move would change nothing.
bool TStyleListEdit::CanRebase(int32_t index, int32_t base) const {
    const TStyleList& list = *Info.NewStyles;
    if (!list.ValidIndex(index) || !list.ValidIndex(base) || base == index || list[index].BasedOn == base)
        return false;
    std::vector<int32_t> derived;
    list.GetChildren(index, derived, TStyleList::TRecursive::Yes);
    return std::find(derived.begin(), derived.end(), base) == derived.end();
}

// Repeats the check, so a move that is not allowed neither changes the list nor marks a style.
void TStyleListEdit::Rebase(int32_t index, int32_t base) {
    if (!CanRebase(index, base))
        return;
    Work()[index].BasedOn = base;
    MarkChangedWithDerived(index);
    if (StyleManager())
        StyleManager()->BindBuiltInStyles(Work());
}

// The index must be valid, as it is not checked here. Erasing the entry shifts the later ones down
// just as in the list. The deletion is not recorded in the info: DeleteStyleInteractive does that
// beforehand, and a cancelled new style needs no record.
void TStyleListEdit::Delete(int32_t index) {
    Work().Delete(index);
    DocIndex.erase(DocIndex.begin() + index);
}

// Works in three steps: it asks, brings the info and the caller's index up to date, and only then
// deletes. The middle step reads DocIndex by the old indexes, which is why the deletion comes
// last. If the user declines, nothing has changed.
bool DeleteStyleInteractive(TStyleListEdit& edit, int32_t& selected) {
    TStyleList& list = edit.Work();
    if (!list.ValidIndex(selected))
        return false;
    const TStyle& style = list[selected];
    const std::string name = Shown(style.DisplayName);
    // Recognised by its built-in id, so the default style stays protected under another display
    // name.
    if (style.BuiltInId == kStyleNormal) {
        ShowInfo(FillMessage("Style \"%s\" is the default style and cannot be deleted.", {name}));
        return false;
    }
    std::vector<int32_t> derived;
    list.GetChildren(selected, derived, TStyleList::TRecursive::Yes);
    uint16_t answer;
    if (!derived.empty()) {
        std::string names;
        for (int32_t d : derived)
            names += (names.empty() ? "" : ", ") + Shown(list[d].DisplayName);
        answer = ShowMessageBox(FillMessage("The following styles are based on the \"%s\" style:\r\r\r%s\r\r\rClick "
                                            "\"Yes\" to delete \"%s\" with all its derivatives.\r\rClick \"No\" to "
                                            "delete \"%s\" alone.",
                                            {name, names, name, name}),
                                kMsgConfirm, kButtonsYesNoCancel);
    } else {
        answer = ShowMessageBox(FillMessage("Are you sure that you want to delete style \"%s\"?", {name}), kMsgConfirm,
                                kButtonsYesNo);
        // Here No means keeping the style, whereas in the question above it means deleting it
        // alone. Turning it into Cancel lets the code below read both answers the same way.
        if (answer == kResultNo)
            answer = kResultCancel;
    }
    if (answer != kResultYes && answer != kResultNo)
        return false;

    std::vector<int32_t> doomed{selected};
    if (answer == kResultYes)
        doomed.insert(doomed.end(), derived.begin(), derived.end());
    std::sort(doomed.begin(), doomed.end());
    // The highlight moves to the deleted style's base, or to index 0 when that is not valid. It is
    // still an index of the full list at this point; the loop below shifts it.
    selected = list.ValidIndex(style.BasedOn) ? style.BasedOn : 0;

    TFormatStyleListInfo& info = edit.Info;
    // From the highest index down, so that each shift counts once.
    for (auto it = doomed.rbegin(); it != doomed.rend(); ++it) {
        const int32_t d = *it;
        const int32_t docIndex = edit.DocIndex[size_t(d)];
        // A style the document has goes to the deleted list and leaves the modified one, so it is
        // not in both. A style added while editing needs neither entry.
        if (docIndex >= 0) {
            info.DeletedStyles.push_back(docIndex);
            std::erase(info.ModifiedStyles, docIndex);
        }
        // With 2 and 4 being deleted and 5 to be applied, the pass for 4 gives 4 and the pass for
        // 2 gives 3, the style's place once both are gone. If the style to apply is itself
        // deleted, -1 is left.
        if (info.StyleToApply == d)
            info.StyleToApply = -1;
        else if (info.StyleToApply > d)
            --info.StyleToApply;
        if (selected > d)
            --selected;
    }
    // The derived styles left behind take the deleted style's base.
    if (answer == kResultNo)
        for (int32_t d : derived)
            edit.MarkChanged(d);
    // The marking above has to come first, since the derived indexes are those before the
    // deletion. Going downwards keeps the indexes still to be deleted valid.
    for (auto it = doomed.rbegin(); it != doomed.rend(); ++it)
        edit.Delete(*it);
    return true;
}

// Imports with replacement of existing styles. Replaced styles are marked as changed under their
// working index, while added ones get no document index. The caller's selection changes only when
// something was added or replaced.
bool ImportStylesIntoList(TStyleListEdit& edit, int32_t& selected) {
    TStyleList& list = edit.Work();
    TImportStylesInfo import(list);
    import.Mode = TImportStylesInfo::kReplaceExisting;
    TDoc* source = nullptr;
    if (!ShowImportStylesDialog(list, import, source))
        return false;
    const bool imported = list.Import(import, true);
    if (imported) {
        // Brings DocIndex to the new length of the list, with -1 for the entries gained.
        edit.DocIndex.resize(size_t(list.Count()), -1);
        for (int32_t added : import.StylesAdded)
            if (added >= 0 && added < list.Count())
                edit.DocIndex[size_t(added)] = -1;
        for (int32_t replaced : import.StylesReplaced)
            edit.MarkChanged(replaced);
        if (!import.StylesAdded.empty())
            selected = import.StylesAdded.front();
        else if (!import.StylesReplaced.empty())
            selected = import.StylesReplaced.front();
        if (StyleManager())
            StyleManager()->BindBuiltInStyles(list);
    }
    // Released only after the import has read from it, whether or not the import succeeded.
    ReleaseSourceDocument(source);
    return imported;
}

// --- The dialog -------------------------------------------------------------------

TEditStyleListForm::TEditStyleListForm(TStyleListEdit& edit) : TStdDlgForm(nullptr, 460, 360), m_edit(edit) {
    SetCaption("Style");
    SetHelpContext(kHelpStyleList);
    ButtonRow->ButtonIndexes = "021";
    ButtonRow->CreateButtons();

    Place(new TLabel(this), this, 8, 8, 260, 16)->SetCaption("&Styles:");
    StyleTreeView = Place(new TTreeView(this), this, 8, 26, 260, 280);
    StyleTreeView->SetIndent(19);
    Place(new TLabel(this), this, 280, 8, 172, 16)->SetCaption("View as ...");
    // The two view buttons have a panel to themselves, so that they exclude only one another.
    auto* viewKind = Place(new TPanel(this), this, 280, 26, 172, 26);
    ViewAsTreeRadBtn = Place(new TRadioButton(this), viewKind, 4, 4, 70, 18);
    ViewAsTreeRadBtn->SetText("&tree");
    ViewAsLstRadBtn = Place(new TRadioButton(this), viewKind, 84, 4, 70, 18);
    ViewAsLstRadBtn->SetText("&list");
    Place(new TLabel(this), this, 280, 60, 172, 16)->SetCaption("Description");
    StyleDescStrLbl = Place(new TLabel(this), this, 280, 78, 172, 130);
    StyleDescStrLbl->SetWordWrap(true);
    NewBtn = Place(new TButton(this), this, 280, 216, 84, 24);
    NewBtn->SetCaption("&New...");
    ModifyBtn = Place(new TButton(this), this, 368, 216, 84, 24);
    ModifyBtn->SetCaption("&Modify...");
    DeleteBtn = Place(new TButton(this), this, 280, 246, 84, 24);
    DeleteBtn->SetCaption("&Delete");
    ImportBtn = Place(new TButton(this), this, 368, 246, 84, 24);
    ImportBtn->SetCaption("&Import...");

    // The style to apply on entry opens highlighted. An invalid index, such as -1, gives way to
    // the first style.
    const int32_t apply = m_edit.Info.StyleToApply;
    m_highlighted = m_edit.Work().ValidIndex(apply) ? apply : 0;
    (Options().Internal.StyleListViewKind == 1 ? ViewAsLstRadBtn : ViewAsTreeRadBtn)->SetChecked(true);
    // Comes after the view buttons are set, because FillTree reads them, and before the handlers
    // are attached, so the first fill cannot trigger them.
    FillTree();

    StyleTreeView->OnChange = [this](TComponent*) {
        if (m_filling)
            return;
        if (const TTreeView::TNodeId node = StyleTreeView->Selected())
            Highlight(int32_t(StyleTreeView->NodeData(node)));
    };
    // The sender is the tree, not a dialog button, and DlgButtonClick treats that as Apply.
    StyleTreeView->OnDblClick = [this](TComponent* s) { DlgButtonClick(s); };
    StyleTreeView->OnDragOver = [this](TTreeView::TNodeId source, TTreeView::TNodeId target) {
        return DragOver(int32_t(StyleTreeView->NodeData(source)), int32_t(StyleTreeView->NodeData(target)));
    };
    StyleTreeView->OnDragDrop = [this](TTreeView::TNodeId source, TTreeView::TNodeId target) {
        DragDrop(int32_t(StyleTreeView->NodeData(source)), int32_t(StyleTreeView->NodeData(target)));
    };
    ViewAsTreeRadBtn->OnClick = [this](TComponent*) { ViewKindChanged(); };
    ViewAsLstRadBtn->OnClick = [this](TComponent*) { ViewKindChanged(); };
    NewBtn->OnClick = [this](TComponent*) { NewBtnClick(); };
    ModifyBtn->OnClick = [this](TComponent*) { ModifyBtnClick(); };
    DeleteBtn->OnClick = [this](TComponent*) { DeleteBtnClick(); };
    ImportBtn->OnClick = [this](TComponent*) { ImportBtnClick(); };
}

TTreeView::TNodeId TEditStyleListForm::FindStyleNode(int32_t index) const {
    auto it = m_nodes.find(index);
    return it == m_nodes.end() ? 0 : it->second;
}

// Keeps the stored index, the description and the tree's selection in step. It serves both code
// and the tree's change event; in the latter case the node is already selected and is left alone.
// An invalid index changes nothing.
void TEditStyleListForm::Highlight(int32_t index) {
    const TStyleList& list = m_edit.Work();
    if (!list.ValidIndex(index))
        return;
    m_highlighted = index;
    StyleDescStrLbl->SetCaption(Shown(list[index].Description(TWithBase::Yes)));
    if (StyleTreeView->Selected() != FindStyleNode(index)) {
        // The flag makes OnChange ignore a selection set by code, which would otherwise call this
        // method again.
        m_filling = true;
        StyleTreeView->SetSelected(FindStyleNode(index));
        m_filling = false;
    }
}

// Rebuilds the tree and the index-to-node map together, since clearing the tree makes the old node
// ids useless. Node data holds the working index, so a refill must follow any change that adds,
// removes or shifts styles.
void TEditStyleListForm::FillTree() {
    const TStyleList& list = m_edit.Work();
    const bool tree = !ViewAsLstRadBtn->Checked();
    const std::vector<int32_t> order = ByName(list);
    m_filling = true;
    StyleTreeView->Clear();
    m_nodes.clear();
    auto text = [&](int32_t i) {
        const std::u16string name = AnsiToWide(list[i].DisplayName, 0);
        return i == m_edit.Info.StyleToApply ? u">>> " + name + u" <<<" : name;
    };
    std::set<int32_t> placed;
    // Each level in name order; a style is placed once even in a damaged
    // list whose bases go round in a circle.
    auto addChildren = [&](auto& self, int32_t parent, TTreeView::TNodeId node) -> void {
        for (int32_t i : order)
            if (list[i].BasedOn == parent && i != parent && placed.insert(i).second) {
                const TTreeView::TNodeId child = StyleTreeView->AddNode(node, text(i), i);
                m_nodes[i] = child;
                self(self, i, child);
            }
    };
    if (tree) {
        // Roots are the styles whose base is not a valid index. With bases {-1, 0, 1}, style 0
        // becomes a root, 1 its child and 2 the child of 1.
        for (int32_t i : order)
            if (!list.ValidIndex(list[i].BasedOn) && placed.insert(i).second) {
                m_nodes[i] = StyleTreeView->AddNode(0, text(i), i);
                addChildren(addChildren, i, m_nodes[i]);
            }
    }
    // In list view nothing is placed yet, so this adds the styles flat, in name order. In tree
    // view it catches those no root leads to: if 3 and 4 are based on each other, both end up at
    // the top level.
    for (int32_t i : order)
        if (placed.insert(i).second)
            m_nodes[i] = StyleTreeView->AddNode(0, text(i), i);
    StyleTreeView->SetShowLines(tree);
    StyleTreeView->FullExpand();
    // Cleared before Highlight, which raises and lowers the flag itself.
    m_filling = false;
    Highlight(list.ValidIndex(m_highlighted) ? m_highlighted : 0);
}

// The choice is kept in the options, where the constructor reads it when the dialog is next
// opened. The highlighted style stays the same.
void TEditStyleListForm::ViewKindChanged() {
    Options().Internal.StyleListViewKind = ViewAsLstRadBtn->Checked() ? 1 : 0;
    FillTree();
}

// The style joins the list before the edit dialog opens, because that dialog needs its index; the
// editing is done on a copy. Cancel takes the style out again.
void TEditStyleListForm::NewBtnClick() {
    const int32_t index = m_edit.AddNewStyle();
    TStyle& style = m_edit.Work()[index];
    auto copy = TStyle::CreateCopy(&m_edit.Work(), style);
    if (ShowEditStyleDialog(*copy, index, kEditStyleNew)) {
        // No change mark is needed for a new style; ShowStyleListDialog notices it by the longer
        // list.
        style.Assign(*copy);
        if (StyleManager())
            StyleManager()->BindBuiltInStyles(m_edit.Work());
        m_highlighted = index;
    } else {
        m_edit.Delete(index);
    }
    FillTree();
}

// Editing a copy means that Cancel leaves both the list and the change marks as they were. OK
// marks the style and its descendants without comparing old and new values.
void TEditStyleListForm::ModifyBtnClick() {
    TStyleList& list = m_edit.Work();
    if (!list.ValidIndex(m_highlighted))
        return;
    auto copy = TStyle::CreateCopy(&list, list[m_highlighted]);
    if (!ShowEditStyleDialog(*copy, m_highlighted, 0))
        return;
    m_edit.MarkChangedWithDerived(m_highlighted);
    list[m_highlighted].Assign(*copy);
    if (StyleManager())
        StyleManager()->BindBuiltInStyles(list);
    FillTree();
}

void TEditStyleListForm::DeleteBtnClick() {
    int32_t selected = m_highlighted;
    if (!DeleteStyleInteractive(m_edit, selected))
        return;
    // Already adjusted for the styles that went, so it is valid in the shortened list.
    m_highlighted = selected;
    FillTree();
}

void TEditStyleListForm::ImportBtnClick() {
    int32_t selected = m_highlighted;
    if (!ImportStylesIntoList(m_edit, selected))
        return;
    m_highlighted = selected;
    FillTree();
}

// Asks the same question as DragDrop, so the tree does not offer a target that the drop would
// refuse.
bool TEditStyleListForm::DragOver(int32_t dragged, int32_t target) const { return m_edit.CanRebase(dragged, target); }

void TEditStyleListForm::DragDrop(int32_t dragged, int32_t target) {
    // Rebase would refuse silently; checking here also spares the highlight and the tree.
    if (!m_edit.CanRebase(dragged, target))
        return;
    m_edit.Rebase(dragged, target);
    m_highlighted = dragged;
    FillTree();
}

// Looks for equal names first, then for equal hot keys. Names are compared by key, so two
// spellings with the same key are duplicates. The later style of the pair is offered for renaming,
// and the result is false even after a rename: the next attempt to close checks again from the
// start and finds any further pair.
bool TEditStyleListForm::CheckList() {
    TStyleList& list = m_edit.Work();
    for (int32_t i = 0; i < list.Count(); ++i)
        for (int32_t j = i + 1; j < list.Count(); ++j)
            if (StyleNameKey(list[i].DisplayName) == StyleNameKey(list[j].DisplayName)) {
                ShowInfo(FillMessage("The style list being edited contains several styles with the same \"%s\" name. "
                                     "Duplicate names are not allowed. Please rename style(s).",
                                     {Shown(list[i].DisplayName)}));
                Highlight(j);
                auto copy = TStyle::CreateCopy(&list, list[j]);
                if (ShowEditStyleDialog(*copy, j, kEditStyleRename)) {
                    m_edit.MarkChangedWithDerived(j);
                    list[j].Assign(*copy);
                    if (StyleManager())
                        StyleManager()->BindBuiltInStyles(list);
                }
                FillTree();
                return false;
            }
    // A hot key of 0 means none and does not clash. Shared keys are only a warning: at the first
    // pair found, Ignore lets the dialog close and Cancel keeps it open.
    for (int32_t i = 0; i < list.Count(); ++i)
        for (int32_t j = i + 1; j < list.Count(); ++j)
            if (list[i].HotKey != 0 && list[i].HotKey == list[j].HotKey) {
                const std::string key = HotKeyServices().KeyCodeToText ? HotKeyServices().KeyCodeToText(list[i].HotKey)
                                                                      : DefaultKeyCodeText(list[i].HotKey);
                const uint16_t answer = ShowMessageBox(
                    FillMessage("Styles \"%s\" and \"%s\" have same hot key (%s).",
                                {Shown(list[i].DisplayName), Shown(list[j].DisplayName), key}),
                    kMsgWarning, kButtonsIgnoreCancel);
                return answer == kResultIgnore;
            }
    return true;
}

// The base class acts first, so the modal results set below are the ones that stand. Cancel skips
// the check, and a failed check sets the result to 0 to keep the dialog open.
void TEditStyleListForm::DlgButtonClick(TComponent* sender) {
    TStdDlgForm::DlgButtonClick(sender);
    auto* button = dynamic_cast<TDlgButton*>(sender);
    if (button && button->Kind == kDlgCancel)
        return;
    if (!CheckList()) {
        SetModalResult(0);
        return;
    }
    // Apply (and a double click) also applies the highlighted style.
    const bool apply = !button || button->Kind == kDlgApply;
    m_edit.Info.StyleToApply = apply ? m_highlighted : -1;
    SetModalResult(kResultOK);
}

// The form and its edit object work on the info in place, so the info must outlive the dialog.
// After OK with changes the working list stays in the info for the caller.
bool ShowStyleListDialog(TFormatStyleListInfo& info, const TStyleList& documentStyles) {
    TStyleListEdit edit(info, documentStyles);
    if (StyleManager())
        StyleManager()->BindBuiltInStyles(edit.Work());
    TEditStyleListForm form(edit);
    const bool ok = RunSmallDialog(form) == kResultOK;
    // Added styles appear in neither list and show only in the count. Adding one and deleting it
    // again counts as unchanged; deleting a document style and adding another does not, as the
    // deleted list is filled.
    const bool unchanged = info.DeletedStyles.empty() && info.ModifiedStyles.empty() &&
                           edit.Work().Count() == documentStyles.Count();
    if (!ok || unchanged) {
        delete info.NewStyles;
        info.NewStyles = nullptr;
    }
    return ok;
}
