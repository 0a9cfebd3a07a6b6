#include "commands/Toolbars.h"

#include "commands/CommandManager.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/settings/SettingsStorage.h"
#include "foundation/system/CommandLine.h"

TToolbarManager::TToolbarManager() {
    // A stored list may only keep what a toolbar can show.
    Settings.IsKnownCommand = [](int32_t id) { return !CommandManager().GetCommandHint(id, kHintUnknownEmpty).empty(); };
    if (IsSwitchPresent(TSwitch::DontLoadSettings)) {
        Settings.SetDefaults();
        return;
    }
    TSettingsStorage& store = GetSettingsStorage();
    store.RootPath = kToolbarsRootPath;
    const bool available = Settings.Load(store);
    store.RootPath = kSettingsRootPath;
    if (!available)
        Settings.SetDefaults();
}
