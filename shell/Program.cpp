#include "shell/Program.h"

#include "commands/CommandIds.h"
#include "commands/CommandManager.h"
#include "commands/CommandsStartup.h"
#include "commands/HotKeys.h"
#include "dialogs/DialogsStartup.h"
#include "document/Document.h"
#include "document/SharedServices.h"
#include "editing/EditingStartup.h"
#include "files/FilesStartup.h"
#include "formats/FormatsStartup.h"
#include "foundation/base/Errors.h"
#include "foundation/drawing/Colors.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/sound/Sounds.h"
#include "foundation/system/CommandLine.h"
#include "foundation/system/FileAssociations.h"
#include "foundation/system/Files.h"
#include "foundation/system/Help.h"
#include "foundation/system/Instances.h"
#include "foundation/system/ProgramLocation.h"
#include "foundation/system/Resources.h"
#include "foundation/system/Uninstall.h"
#include "foundation/ui/FormBase.h"
#include "foundation/ui/MessageBoxes.h"
#include "language/HyphManager.h"
#include "language/LanguageStartup.h"
#include "language/OverusedWordsForm.h"
#include "language/SpellcheckManager.h"
#include "platform/Application.h"
#include "platform/MessageDialog.h"
#include "shell/DocDispatcher.h"
#include "shell/FindReplaceForm.h"
#include "shell/GoToForm.h"
#include "shell/MainForm.h"
#include "shell/ShellStartup.h"
#include "shell/UpdateCheck.h"
#include "shell/WindowArrangement.h"

#include <exception>
#include <string>
#include <vector>

namespace {

constexpr int32_t kShowNextMisspelling = 845;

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
    InstallDialogs();
    InstallShell();
    LoadOptions();
    // A first run counts as the current release.
    if (Options().Internal.LastRunVer == 0)
        Options().Internal.LastRunVer = kCurrentRunVersion;
    // The views paint in the options' colour scheme.
    if (TColorManager* colors = ColorManager()) {
        TColorScheme scheme;
        scheme.LoadFromText(Options().Colors);
        colors->ApplyOptionsScheme(scheme);
    }
}

// The main window, its menus and the first documents; the loop until the
// window closes.
void RunMainWindow(const TProgramHooks& hooks) {
    platform::SetApplicationTitle("Quillane Word Processor");
    const TResourceBlock icon = LoadResourceData("MAIN", "ICON");
    if (icon.Data)
        platform::SetApplicationIcon(icon.Data, icon.Size);
    TMainForm& form = CreateMainForm();
    form.BuildMenus();
    CreateFindReplaceForm();
    form.BaseCaption = form.Frame().Caption();
    const bool printTo = IsSwitchPresent(TSwitch::PrintTo);
    const bool safeCopies = GetDocDispatcher()->FindSafeCopies();
    const bool reloading = Options().LoadSave.ReloadDocs && !Options().Loose.DocsToReload.empty() &&
                           CommandLineFileMode != kFileModePrint;
    bool deferred = false;
    if (printTo) {
        form.Frame().ShowMinimized();
    } else if (safeCopies || reloading || CommandLineFileMode == kFileModeOpen ||
               CommandLineFileMode == kFileModePrint) {
        form.UpdateUI();
        form.Show();
    } else {
        // The window first appears with its first document.
        deferred = true;
    }
    if (IsSwitchPresent(TSwitch::FullScreen)) {
        TSoundManager* sounds = SoundManager();
        if (sounds)
            sounds->DisableSounds();
        form.ToggleFullScreen();
        if (sounds)
            sounds->EnableSounds();
    }
    GetDocDispatcher()->OpenCommandLineDocuments();
    // The end of start-up, once the loop runs: the ShutDown switch closes
    // the window there, which ends the loop.
    platform::PostToEventLoop([] {
        if (TMainForm* main = GetMainForm())
            main->EndOfStartUp();
    });
    if (hooks.InLoop)
        platform::PostToEventLoop(hooks.InLoop);
    form.UpdateUI();
    if (deferred) {
        form.Show();
        form.UpdateUI();
    }
    // "Show next misspelling" works while the program is active.
    HotKeyManager().RegisterGlobalHotKeys({kShowNextMisspelling});
    platform::RunEventLoop();
    HotKeyManager().UnregisterGlobalHotKeys();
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
    if (!IsPortable())
        PostUpdateActions();
    return HandOffToRunningInstance();
}

void ShutDown() {
    if (TMainForm* form = GetMainForm())
        form->RememberPlacement();
    if (TDocDispatcher* registry = GetDocDispatcher(); registry && CommandLineFileMode != kFileModePrint)
        registry->RememberDocumentsToReload();
    if (TFindReplaceForm* find = FindReplaceForm())
        find->SaveState();
    if (const TOverusedWordsForm* overused = OverusedWordsForm())
        overused->StorePosition();
    if (const TFloatingToolbar* toolbar = SideBySideToolbar())
        Options().Internal.FloatTlbrPos1 = toolbar->Top() * 65536 + (toolbar->Left() & 0xFFFF);
    Options().RezudiDude = CommandManager().IsCommandChecked(kCmdShowRezudiDude);
    std::string error;
    if (!SaveOptionsToChosenStorage(&error))
        ShowError("The settings could not be saved: " + error);
    if (TMainForm* form = GetMainForm())
        form->Terminating = true;
    // The registry closes every document before the main window goes.
    FreeShell();
    FreeGoToForm();
    FreeOverusedWordsForm();
    FreeFindReplaceForm();
    FreeMainForm();
    FreeDialogs();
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

int RunProgram(const std::vector<std::string>& args, const TProgramHooks& hooks) {
    // A run in a process that ran the program before starts live again.
    platform::SetApplicationTerminating(false);
    // The switches decide which store holds the settings.
    ParseCommandLine(args);
    SetAnotherInstanceCheck([] { return FindOtherInstance(kFindAnyInstance).has_value(); });
    try {
        StartUp();
        if (RunStartupTask()) {
            FreeShell();
            FreeDialogs();
            FreeCommands();
            FreeDocumentEngine();
            FreeSharedServices();
            FreeSoundManager();
        } else {
            StartInstanceReceiver();
            RunMainWindow(hooks);
            ShutDown();
        }
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        ShowMessageBox(std::string("Exception:\r") + e.what(), kMsgError, kButtonsOK);
    }
    // Whatever the outer handler skipped: windows must go before the
    // application object does.
    FreeShell();
    FreeGoToForm();
    FreeFindReplaceForm();
    FreeMainForm();
    StopInstanceReceiver();
    if (CanStartPendingProgram())
        StartPendingProgram();
    DeleteTempFiles();
    return 0;
}
