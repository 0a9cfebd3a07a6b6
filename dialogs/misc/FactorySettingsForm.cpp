/*
 * Builds the small dialog that helps a user find out whether the settings cause trouble. One
 * button starts a second process with the two switches from TestCopyArguments and leaves the
 * dialog open. The other only sets a modal result after a check for other instances and a
 * confirmation; the switch itself is left to the caller of ShowFactorySettingsDialog.
 */
#include "dialogs/misc/FactorySettingsForm.h"

#include "dialogs/misc/FormPlacing.h"
#include "foundation/dialogs/StrEdit.h"
#include "foundation/system/Instances.h"
#include "foundation/system/ProgramLocation.h"
#include "foundation/ui/MessageBoxes.h"
#include "platform/Controls.h"

#include <spawn.h>

extern char** environ;

using namespace form_placing;

namespace {

constexpr int32_t kFactorySettingsHelpContext = 233000;

} // namespace

std::vector<std::string> TestCopyArguments() { return {ProgramFileName(), "-dls", "-dss"}; }

// A test copy that is already running is asked to come forward, so repeated clicks don't pile up
// processes.
bool LaunchTestCopy() {
    if (std::optional<TOtherInstance> copy = FindOtherInstance(kFindTestCopy)) {
        SendInstanceRequest(*copy, kRequestBringToFront);
        return true;
    }
    std::vector<std::string> args = TestCopyArguments();
    if (args.front().empty())
        return false;
    // argv holds raw pointers into the strings of args, so args must stay unchanged until
    // posix_spawn has returned. The closing null marks the end of the list.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // A program of its own: no shell in between, its own session.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, args.front().c_str(), nullptr, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    // posix_spawn returns an error number directly and doesn't report through errno, so zero is
    // the success case.
    return rc == 0;
}

TFactSettingsForm::TFactSettingsForm() : TStdDlgForm(nullptr, 380, 200) {
    SetCaption("Factory Settings");
    SetHelpContext(kFactorySettingsHelpContext);
    auto* text = AddLabel(this,
                          "If Quillane is malfunctioning on your system,\rit might be linked to your current Quillane "
                          "settings.\r\rTo check up on this, you can launch a test copy of Quillane with its default "
                          "factory settings.",
                          10, 8, 250);
    text->SetWordWrap(true);
    text->SetBounds(10, 8, 250, 80);
    LaunchBtn = Place(new platform::TButton(this), this, 268, 20, 104, 44);
    LaunchBtn->SetCaption("Launch a test copy of Quillane\rwith factory settings");
    auto* text2 = AddLabel(this, "If Quillane works correctly under its default factory settings, you might want to "
                                 "restore them.", 10, 100, 250);
    text2->SetWordWrap(true);
    text2->SetBounds(10, 100, 250, 48);
    SwitchBtn = Place(new platform::TButton(this), this, 268, 100, 104, 30);
    SwitchBtn->SetCaption("Switch to factory settings");
    // Only one button: "Close".
    ButtonRow->ButtonIndexes = " 0";
    ButtonRow->CreateButtons();
    // The buttons exist only after CreateButtons, so the caption is changed here and not earlier.
    if (TDlgButton* close = ButtonRow->ButtonsByKind[kDlgCancel])
        close->SetCaption("Close");
    LaunchBtn->OnClick = [this](platform::TComponent*) { LaunchClick(); };
    SwitchBtn->OnClick = [this](platform::TComponent*) { SwitchClick(); };
}

void TFactSettingsForm::LaunchClick() { LaunchTestCopy(); }

void TFactSettingsForm::SwitchClick() {
    // This check runs before the question, so the user isn't asked to confirm something that would
    // then be refused.
    if (FindOtherInstance(kFindAnyInstance)) {
        ShowInfo("Please close other running instances of Quillane.");
        return;
    }
    if (ShowMessageBox("Are you sure that you want to switch to factory settings of Quillane?", kMsgConfirm,
                       kButtonsYesNo) == kResultYes)
        SetModalResult(kResultSwitchToFactory);
}

uint16_t ShowFactorySettingsDialog() {
    TFactSettingsForm form;
    // Any way of closing the dialog other than a confirmed switch is folded into 2, so callers
    // have two values to handle.
    return RunSmallDialog(form) == kResultSwitchToFactory ? kResultSwitchToFactory : 2;
}
