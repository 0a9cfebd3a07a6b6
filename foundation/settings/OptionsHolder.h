#pragma once

#include "foundation/settings/FileList.h"
#include "foundation/settings/Options.h"
#include "foundation/settings/SettingsBlocks.h"
#include "foundation/settings/SettingsStorage.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Owns the program's settings store and moves every global setting between
// it and memory: chooses the store from the command-line switches and the
// portable mode, loads at start-up, saves at shutdown or on export.
// What the program refreshes once new options are in force: its windows,
// the clipboard history, the find and replace histories, the toolbars.
// Installed by the shell; ApplyOptions calls it last.
void SetOptionsAppliedHandler(std::function<void()> handler);

class TOptionsHolder {
public:
    TOptionsHolder();
    ~TOptionsHolder();

    static constexpr uint8_t kSaving = 1 << 0;     // a save runs
    static constexpr uint8_t kSavingToIni = 1 << 1; // a whole INI file is written: savers write everything
    static constexpr uint8_t kLangDataUnpacked = 1 << 2;
    uint8_t Flags = 0;

    // The program's store; made on first use by GetSettingsStorage.
    std::unique_ptr<TSettingsStorage> Storage;

    // Kept here until the document registry exists, which takes them over.
    TFileList RecentDocs{false};
    TFileList OpenDoc_Files{true};
    TFileList SaveDocAs_Files{true};
    TFileList InsertDoc_Files{false};
    TFileList InsertPicture_Folders{true};
    TFileList InsertPicture_Files{false};
    std::vector<TWritingDataEntry> WritingData;
    std::vector<TEbookMetaEntry> EbookMeta;

    // The user's colour schemes (name and text form) until the colour
    // manager takes them over, in the order the store gives them.
    std::vector<std::pair<std::string, std::string>> UserColorSchemes;

    // The raw per-language overused-words block, written back unchanged
    // until the overused-words code unpacks it.
    std::vector<uint8_t> LangCustomData;

    void ApplyOptions();
    void ApplyViewFlags(const TViewFlags& flags);
};

extern const char* const kSettingsRootPath; // "\Software\Quillane Word Processor\"
constexpr const char* kDefaultSettingsFile = "Quillane.ini";

TOptionsHolder& OptionsHolder();
TOptions& Options();

// The program's store; every call also resets its RootPath.
TSettingsStorage& GetSettingsStorage();
// The program entry replaces the store on a first run (see below).
void ReplaceSettingsStorage(std::unique_ptr<TSettingsStorage> storage);

// A first run (no "LastRunVer", not portable, no "install_stamp" in the user
// data folder) takes its settings from the all-users "Quillane.ini" when one
// exists; they are saved to the store the switches choose. True when the
// store was replaced.
bool UseAllUsersSettingsOnFirstRun();

void LoadOptions();
// What the program entry reads itself before the main window exists: the
// hot-key values and the menu settings.
void LoadStartupSettings();
// False (with the reason) when the chosen store could not be written.
bool SaveOptionsToChosenStorage(std::string* error = nullptr);
bool SaveOptionsToRegistry(const TOptions& options, std::string* error = nullptr);
bool SaveOptionsToIniFile(const TOptions& options, const std::string& fileName, std::string* error = nullptr);
void SaveOptions(const TOptions& options, TSettingsStorage& store);
// The language tools write the user's hyphenation patterns in every save;
// until they install it nothing is written.
void SetHyphenationPatternsSaver(std::function<void(TSettingsStorage&)> saver);
// AutoCorrect writes the data of its languages in every save once the
// language tools install it.
void SetAutocorrectSaver(std::function<void(TSettingsStorage&)> saver);
// The toolbars write their layout in every save once the commands install it.
void SetToolbarSettingsSaver(std::function<void(TSettingsStorage&)> saver);
// The format palette writes itself in every save once the dialogs install it.
void SetFormatPaletteSaver(std::function<void(TSettingsStorage&)> saver);
// Once the language tools unpacked "LangCustomData", every save asks them
// for it anew; until then the value read is written back unchanged.
void SetOverusedWordsDataPacker(std::function<std::vector<uint8_t>()> packer);

std::string GetBackupFolder();
std::string GetDocumentFolder();
std::string ResolveSettingsFileName(const std::string& fileName);
// "_" + screen width + "x" + screen height.
std::string MonitorSuffix();

// The globals the windows read for their rulers, scroll bars and status bar.
extern TViewFlags AppliedViewFlags;

// Tests start from a fresh holder.
void ResetOptionsHolder();
