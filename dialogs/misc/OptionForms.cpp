/*
 * Builds and runs two small option dialogs that work straight on the live settings from Options(),
 * with no working copy in between. The status bar dialog stores its bit mask on each click so that
 * the bar follows at once, and keeps the opening mask to put back when it ends without OK. The
 * clip library dialog has only a Close button, so a tick made there stays. Other parts of the
 * program hear of changes through callbacks that may be unset.
 */
#include "dialogs/misc/OptionForms.h"

#include "commands/CommandShellServices.h"
#include "files/FileServices.h"
#include "foundation/dialogs/StrEdit.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/system/Files.h"
#include "platform/Controls.h"
#include "platform/DesktopOpen.h"

namespace {

constexpr int32_t kClipLibHelpContext = 37200;

void InvalidateUI() {
    if (CommandShellServices().InvalidateUI)
        CommandShellServices().InvalidateUI();
}

} // namespace

const std::array<const char*, kStatusBarPanelCount>& StatusBarPanelCaptions() {
    // The place in this list is the bit number in SBarPanels, so moving an entry changes what
    // stored masks mean: "Modified" at index 2 is the value 4.
    static const std::array<const char*, kStatusBarPanelCount> captions = {
        "Caret position (page and section)", "Caret position (line and column)", "Modified",
        "Insert/Overwrite mode", "Status icons", "Current language", "Spellcheck status",
        "Characters without spaces", "Characters with spaces", "Words", "File size", "Writing time",
        "Writing speed"};
    return captions;
}

// --- Status Bar ------------------------------------------------------------------------

TCustomizeStatusBar::TCustomizeStatusBar() : TStdDlgForm(nullptr, 300, 330) {
    SetCaption("Status Bar");
    auto* prompt = new platform::TLabel(this);
    prompt->SetParent(this);
    prompt->SetWordWrap(true);
    prompt->SetCaption("&Check the items that you would like to be displayed on the status bar:");
    prompt->SetBounds(10, 8, 280, 32);
    SavedPanels = Options().SBarPanels;
    // While the boxes are being made PanelChkBx still holds null entries that PanelClick would
    // dereference; the guard makes it return early.
    m_guard = true;
    for (int bit = 0; bit < kStatusBarPanelCount; ++bit) {
        auto* box = new platform::TCheckBox(this);
        box->SetParent(this);
        box->SetText(StatusBarPanelCaptions()[static_cast<size_t>(bit)]);
        box->SetBounds(14, 44 + bit * 21, 276, 20);
        box->SetChecked((SavedPanels >> bit) & 1);
        box->OnClick = [this](platform::TComponent*) { PanelClick(); };
        PanelChkBx[static_cast<size_t>(bit)] = box;
    }
    m_guard = false;
}

void TCustomizeStatusBar::PanelClick() {
    if (m_guard)
        return;
    // The mask is rebuilt from nothing on each click: with only boxes 0 and 3 ticked it becomes 1
    // | 8 = 9, and bits above the last panel come out clear.
    uint16_t panels = 0;
    for (int bit = 0; bit < kStatusBarPanelCount; ++bit)
        if (PanelChkBx[static_cast<size_t>(bit)]->Checked())
            panels |= static_cast<uint16_t>(1u << bit);
    Options().SBarPanels = panels;
    InvalidateUI();
}

void TCustomizeStatusBar::DlgButtonClick(platform::TComponent* sender) {
    // Has to run first, since the test below reads the modal result it leaves: 1 is OK, 0 means
    // the dialog goes on.
    TStdDlgForm::DlgButtonClick(sender);
    if (ModalResult() == 1 || ModalResult() == 0)
        return;
    Options().SBarPanels = SavedPanels;
    InvalidateUI();
}

bool ShowStatusBarDialog() {
    TCustomizeStatusBar form;
    const uint16_t result = RunSmallDialog(form);
    // After the Cancel button the masks already agree, so this does not repaint a second time.
    if (result != 1 && Options().SBarPanels != form.SavedPanels) {
        // Closed some other way than OK: as Cancel.
        Options().SBarPanels = form.SavedPanels;
        InvalidateUI();
    }
    return result == 1;
}

// --- Clip Library Options --------------------------------------------------------------

TOrganizeClipLibForm::TOrganizeClipLibForm() : TStdDlgForm(nullptr, 360, 100) {
    SetCaption("Clip Library Options");
    SetHelpContext(kClipLibHelpContext);
    auto* label = new platform::TLabel(this);
    label->SetParent(this);
    label->SetCaption("Clip Library &Folder:");
    label->SetBounds(10, 10, 200, 18);
    FolderEdt = new platform::TEdit(this);
    FolderEdt->SetParent(this);
    FolderEdt->SetReadOnly(true);
    FolderEdt->SetBounds(10, 30, 255, 22);
    FolderEdt->SetText(Options().ClipLib.ClipLibraryFolder);
    ViewBtn = new platform::TButton(this);
    ViewBtn->SetParent(this);
    ViewBtn->SetCaption("&View...");
    ViewBtn->SetBounds(272, 29, 78, 24);
    ReplaceChkBx = new platform::TCheckBox(this);
    ReplaceChkBx->SetParent(this);
    ReplaceChkBx->SetText("&Replace clip names As-You-Type");
    ReplaceChkBx->SetBounds(10, 62, 340, 20);
    ReplaceChkBx->SetChecked(Options().ClipLib.ReplaceAsYouType);
    // Only one button: "Close".
    ButtonRow->ButtonIndexes = " 0";
    ButtonRow->CreateButtons();
    // The button is of the cancel kind, yet closing undoes nothing: the tick box handler below has
    // already written the option.
    if (TDlgButton* close = ButtonRow->ButtonsByKind[kDlgCancel])
        close->SetCaption("Close");

    ReplaceChkBx->OnClick = [this](platform::TComponent*) {
        Options().ClipLib.ReplaceAsYouType = ReplaceChkBx->Checked();
    };
    ViewBtn->OnClick = [](platform::TComponent*) {
        const std::string folder = Options().ClipLib.ClipLibraryFolder;
        if (folder.empty())
            return;
        // Creates the folder before it is opened, as the option may name one that does not exist
        // yet.
        CreateFolderTree(folder);
        platform::OpenWithDesktop("file://" + folder);
    };
}

void ShowClipLibraryOptions() {
    TOrganizeClipLibForm form;
    RunSmallDialog(form);
    // Called whether or not anything was changed, because the dialog's result is not looked at.
    if (FileServices().ClipLibraryChanged)
        FileServices().ClipLibraryChanged();
}
