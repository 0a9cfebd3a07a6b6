// The program entry: start-up and shutdown in their fixed order.
#include "commands/CommandsStartup.h"
#include "document/Document.h"
#include "document/SharedServices.h"
#include "editing/EditingStartup.h"
#include "files/FilesStartup.h"
#include "formats/FormatsStartup.h"
#include "foundation/base/Errors.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/sound/Sounds.h"
#include "foundation/system/CommandLine.h"
#include "foundation/system/FileAssociations.h"
#include "foundation/system/Files.h"
#include "foundation/system/Help.h"
#include "foundation/system/Instances.h"
#include "foundation/system/Uninstall.h"
#include "foundation/ui/MessageBoxes.h"
#include "language/HyphManager.h"
#include "language/LanguageStartup.h"
#include "language/SpellcheckManager.h"
#include "platform/Application.h"
#include "platform/Environment.h"

#include <exception>
#include <string>
#include <vector>

namespace {

void StartUp() {
    // The store is chosen and, on a first run, replaced by the all-users
    // settings before anything is read from it.
    GetSettingsStorage();
    UseAllUsersSettingsOnFirstRun();
    LoadStartupSettings();
    CreateSoundManager();
    PlayEvent(kEventStart);
    StartSharedServices();
    StartDocumentEngine();
    InstallEditing();
    InstallFileFormats();
    InstallFormats();
    InstallLanguage();
    InstallCommands();
    LoadOptions();
}

// The tasks after which the program ends silently, before a main window
// would exist: true when one of them ran.
bool RunStartupTask() {
    if (IsSwitchPresent(TSwitch::Associate)) {
        AssociateFromCommandLine(AssociateSwitchValue());
        return true;
    }
    if (IsSwitchPresent(TSwitch::Uninstall)) {
        Uninstall();
        return true;
    }
    return HandOffToRunningInstance();
}

void ShutDown() {
    std::string error;
    if (!SaveOptionsToChosenStorage(&error))
        ShowError("The settings could not be saved: " + error);
    FreeCommands();
    FreeSpellcheckModule();
    FreeHyphManager();
    FreeDocumentEngine();
    FreeSharedServices();
    // The exit sound is heard to its end.
    if (TSoundManager* sounds = SoundManager())
        sounds->Asynchronous = false;
    PlayEvent(kEventExit);
    FreeHelpManager();
    FreeTipManager();
    FreeSoundManager();
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv, argv + argc);
    // Without a display the program still runs its start-up and shutdown.
    bool display = !platform::GetEnvironmentVariable("DISPLAY").empty() ||
                   !platform::GetEnvironmentVariable("WAYLAND_DISPLAY").empty();
    platform::StartApplication(argc, argv, display ? platform::TDisplay::Screen : platform::TDisplay::Offscreen);
    // The switches decide which store holds the settings.
    ParseCommandLine(args);
    SetAnotherInstanceCheck([] { return FindOtherInstance(kFindAnyInstance).has_value(); });
    try {
        StartUp();
        if (RunStartupTask()) {
            FreeCommands();
            FreeDocumentEngine();
            FreeSharedServices();
            FreeSoundManager();
        } else {
            StartInstanceReceiver();
            ShutDown();
        }
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        ShowMessageBox(std::string("Exception:\r") + e.what(), kMsgError, kButtonsOK);
    }
    StopInstanceReceiver();
    DeleteTempFiles();
    platform::StopApplication();
    return 0;
}
