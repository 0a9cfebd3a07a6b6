/*
 * Shows two lists of the installed keyboard layouts and keeps the two choices apart. A click
 * updates SourceLayout or DestLayout, moves the other one if both would be the same, and redraws
 * both selections through ShowChoice. The conversion code works with list positions and the form
 * with layout pointers, so the installed hook translates in both directions around the modal run.
 */
#include "language/KeyLayoutDialog.h"

#include "editing/ConvertText.h"
#include "foundation/base/Seams.h"
#include "foundation/dialogs/StrEdit.h"
#include "foundation/text/TextUtils.h"
#include "foundation/ui/KeyboardLayouts.h"

namespace {

const std::vector<std::unique_ptr<TLayout>>& Installed() { return LayoutManager().Layouts(); }

// The first installed layout that is not the given one; the given one when
// it is the only layout.
TLayout* OtherThan(TLayout* layout) {
    for (const auto& l : Installed())
        if (l.get() != layout)
            return l.get();
    return layout;
}

// Gives -1 for null or for a layout that is not installed; ShowChoice then leaves that list
// without a selection.
int IndexOf(const TLayout* layout) {
    for (size_t i = 0; i < Installed().size(); ++i)
        if (Installed()[i].get() == layout)
            return static_cast<int>(i);
    return -1;
}

platform::TListBox* MakeList(TChooseKeyLayoutForm* form, const char* caption, int top) {
    auto* label = new platform::TLabel(form);
    label->SetParent(form);
    label->SetCaption(caption);
    label->SetBounds(8, top, 300, 16);
    auto* list = new platform::TListBox(form);
    list->SetParent(form);
    list->SetBounds(8, top + 18, 300, 110);
    // Each item carries a bare layout pointer that LayoutAt casts back. The layout manager keeps
    // ownership, so the layouts must stay installed while the form is open.
    for (const auto& l : Installed())
        list->AddItem(Utf8ToWide(l->Name), reinterpret_cast<intptr_t>(l.get()));
    // A double click picks the item and closes the dialog as OK does.
    list->OnDblClick = [form](platform::TComponent* sender) { form->DlgButtonClick(sender); };
    return list;
}

TLayout* LayoutAt(const platform::TListBox& list) {
    const int index = list.ItemIndex();
    return index < 0 ? nullptr : reinterpret_cast<TLayout*>(list.ItemData(index));
}

} // namespace

TChooseKeyLayoutForm::TChooseKeyLayoutForm(TLayout* source, TLayout* destination)
    : TStdDlgForm(nullptr, 316, 306), SourceLayout(source), DestLayout(destination) {
    SetCaption("Convert Between Keyboard Layouts");
    SrcLayoutLstBx = MakeList(this, "Keyboard layout &wrongly used to type text:", 8);
    DestLayoutLstBx = MakeList(this, "Keyboard layout to be u&sed to type text:", 140);
    SrcLayoutLstBx->OnClick = [this](platform::TComponent*) { SrcLayoutLstBxClick(); };
    DestLayoutLstBx->OnClick = [this](platform::TComponent*) { DestLayoutLstBxClick(); };
    ShowChoice();
}

void TChooseKeyLayoutForm::ShowChoice() {
    // If setting an index raises OnClick, the flag makes the handler return at once, so a
    // half-updated pair is never read back as a user's choice.
    m_updating = true;
    SrcLayoutLstBx->SetItemIndex(IndexOf(SourceLayout));
    DestLayoutLstBx->SetItemIndex(IndexOf(DestLayout));
    m_updating = false;
}

void TChooseKeyLayoutForm::SrcLayoutLstBxClick() {
    TLayout* chosen = LayoutAt(*SrcLayoutLstBx);
    if (m_updating || !chosen)
        return;
    SourceLayout = chosen;
    // With layouts A, B, C and the pair A to B, picking B as the source makes the target A, the
    // first layout that is not B. With a single layout both stay equal.
    if (DestLayout == SourceLayout)
        DestLayout = OtherThan(SourceLayout);
    ShowChoice();
}

void TChooseKeyLayoutForm::DestLayoutLstBxClick() {
    TLayout* chosen = LayoutAt(*DestLayoutLstBx);
    if (m_updating || !chosen)
        return;
    DestLayout = chosen;
    if (SourceLayout == DestLayout)
        SourceLayout = OtherThan(DestLayout);
    ShowChoice();
}

bool ChooseKeyLayouts(TLayout*& source, TLayout*& destination) {
    TChooseKeyLayoutForm form(source, destination);
    if (RunSmallDialog(form) != 1)
        return false;
    // Written only after OK, so a cancelled dialog leaves the caller's pointers alone.
    source = form.SourceLayout;
    destination = form.DestLayout;
    return true;
}

void InstallKeyLayoutChooser() {
    ConvertTextServices().ChooseKeyLayouts = [](int32_t& source, int32_t& target) {
        const auto& layouts = Installed();
        // A position outside the list becomes null, and the dialog opens with nothing selected on
        // that side.
        auto at = [&](int32_t i) { return i >= 0 && size_t(i) < layouts.size() ? layouts[size_t(i)].get() : nullptr; };
        TLayout* s = at(source);
        TLayout* t = at(target);
        if (!ChooseKeyLayouts(s, t))
            return false;
        source = IndexOf(s);
        target = IndexOf(t);
        // OK with a side still unselected yields -1 here and counts as no answer.
        return source >= 0 && target >= 0;
    };
    RecordSeams({"TConvertTextServices.ChooseKeyLayouts"});
}
