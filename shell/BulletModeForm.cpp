#include "shell/BulletModeForm.h"

#include "commands/CommandIds.h"
#include "commands/CommandManager.h"
#include "document/DocView.h"
#include "document/Document.h"
#include "document/Line.h"
#include "document/Paragraph.h"
#include "platform/Application.h"
#include "platform/DocViewWindow.h"
#include "platform/Keys.h"
#include "shell/DocDispatcher.h"
#include "shell/DocForm.h"

#include <algorithm>
#include <memory>

namespace {

std::unique_ptr<TBulletModeForm>& Holder() {
    static std::unique_ptr<TBulletModeForm> form;
    return form;
}

// The document window of the active document while it selects markers.
TDocForm* BulletModeDocForm() {
    TDoc* doc = GetActiveDocument();
    TDocForm* form = doc ? TDocForm::Of(*doc) : nullptr;
    return form && form->InBulletSelection() ? form : nullptr;
}

} // namespace

TBulletModeForm::TBulletModeForm() : TFloatingToolbar(kBulletMode) {
    // Ctrl stays: it adds markers with the mouse.
    OnKeyDown = [this](platform::TComponent*, uint16_t& key, platform::TShiftState) {
        if (key != platform::kVkControlKey)
            Close();
    };
    OnCloseQuery = [](platform::TComponent*, bool& canClose) {
        canClose = true;
        if (TDocForm* form = BulletModeDocForm())
            form->EndBulletSelection();
    };
}

void TBulletModeForm::PlaceAtCaret(bool keepLeft) {
    TDoc* doc = GetActiveDocument();
    TDocForm* form = doc ? TDocForm::Of(*doc) : nullptr;
    if (!form || doc->Caret.Par < 0 || doc->Caret.Par >= doc->ParCount())
        return;
    TPar& par = doc->Par(doc->Caret.Par);
    if (par.Lines.empty())
        return;
    TLine& line = *par.Lines[size_t(std::clamp<int32_t>(doc->Caret.Line, 0, int32_t(par.Lines.size()) - 1))];
    platform::TDocViewWindow& window = form->Native();
    const platform::TPoint start =
        window.ClientToScreen(form->DocToWindow({LineOriginX(*doc, line), LineTopY(*doc, line)}));
    const int32_t viewLeft = window.ClientToScreen({form->ViewRect().Left, 0}).X;
    int32_t left = std::max(viewLeft, start.X - 10) - Width();
    if (keepLeft)
        left = std::min(left, Left());
    if (left < 0) {
        SetLeft(start.X - 10);
        SetTop(start.Y - Height() - 10);
    } else {
        SetLeft(left);
        if (!keepLeft)
            SetTop(start.Y);
    }
}

void TBulletModeForm::ButtonClick(int32_t command) {
    InButtonClick = true;
    CommandManager().ExecuteCommand(command);
    if (Showing()) {
        UpdateButtons();
        SetFocus();
    }
    InButtonClick = false;
    TDocForm* form = BulletModeDocForm();
    if (!form) {
        if (Showing())
            Hide();
        return;
    }
    if (command == kCmdPromoteListItem || command == kCmdDemoteListItem)
        PlaceAtCaret(true);
    // A command that took a marked paragraph out of its list ends the mode.
    const TDoc& doc = *form->Doc;
    for (const int32_t p : form->MarkedListParagraphs)
        if (p >= doc.ParCount() || doc.Par(p).Format[kParList] == 0) {
            Close();
            return;
        }
}

void TBulletModeForm::Activate(bool active) {
    if (active || InButtonClick)
        return;
    // A click on a marker of the document moves the activation there without
    // leaving the mode; the document's own click handling ends it otherwise.
    // Where the focus went is known once the change is done.
    platform::PostToEventLoop([] {
        TBulletModeForm* self = BulletModeForm();
        if (!self || !self->Showing() || self->Active() || self->InButtonClick)
            return;
        if (TDocForm* form = BulletModeDocForm(); form && form->Native().HasFocus())
            return;
        self->Close();
    });
}

TBulletModeForm* BulletModeForm() { return Holder().get(); }

void ShowBulletModeForm(bool reshow) {
    std::unique_ptr<TBulletModeForm>& form = Holder();
    if (!form)
        form = std::make_unique<TBulletModeForm>();
    if (!form->Showing() || reshow) {
        form->PlaceAtCaret(false);
        form->Show();
        form->BringToFront();
    }
    // Marker clicks leave the keys with the window, so that a key ends the mode.
    form->SetFocus();
    form->UpdateButtons();
}

void HideBulletModeForm() {
    if (TBulletModeForm* form = BulletModeForm(); form && form->Showing())
        form->Hide();
}

void RefreshBulletModeForm() {
    TBulletModeForm* form = BulletModeForm();
    if (!form || !form->Showing())
        return;
    if (BulletModeDocForm()) {
        form->UpdateButtons();
        return;
    }
    // Another document came forward: the one behind does not keep its
    // markers selected without the window.
    if (TDocDispatcher* registry = GetDocDispatcher())
        for (const auto& doc : registry->Documents())
            if (TDocForm* docForm = TDocForm::Of(*doc); docForm && docForm->InBulletSelection())
                docForm->EndBulletSelection();
    form->Hide();
}

void FreeBulletModeForm() { Holder().reset(); }
