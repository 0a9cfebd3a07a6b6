#include "foundation/settings/OptionsHolder.h"
#include "foundation/sound/Sounds.h"

#include "foundation/base/DateTime.h"
#include "foundation/settings/IniFile.h"
#include "foundation/settings/OptionsIo.h"
#include "foundation/system/CommandLine.h"
#include "foundation/system/Files.h"
#include "foundation/system/ProgramLocation.h"
#include "foundation/text/Languages.h"
#include "foundation/text/LocaleDates.h"
#include "foundation/ui/CommandServices.h"
#include "foundation/ui/MessageBoxes.h"
#include "platform/Screen.h"

#include <filesystem>
#include <initializer_list>
#include <system_error>

const char* const kSettingsRootPath = "\\Software\\Quillane Word Processor\\";

TViewFlags AppliedViewFlags;

namespace {

struct TGlobals {
    std::unique_ptr<TOptionsHolder> Holder = std::make_unique<TOptionsHolder>();
    std::unique_ptr<TOptions> Record = std::make_unique<TOptions>();
};

TGlobals& Globals() {
    static TGlobals globals;
    return globals;
}

bool FileExists(const std::string& name) {
    std::error_code ec;
    return std::filesystem::is_regular_file(name, ec);
}

std::string SettingsFile() {
    return ResolveSettingsFileName(GetSwitchArgument(TSwitch::SettingsFileName, kDefaultSettingsFile));
}

std::unique_ptr<TSettingsStorage> ChooseStorage() {
    if (IsSwitchPresent(TSwitch::DontLoadSettings))
        return std::make_unique<TSettingsStorage>();
    if (IsSwitchPresent(TSwitch::LoadSettingsFromIni)) {
        std::string file = SettingsFile();
        if (FileExists(file))
            return std::make_unique<TIniFile>(file, false);
        ShowError("Cannot open file \"" + file + "\".");
        return std::make_unique<TSettingsStorage>();
    }
    if (IsSwitchPresent(TSwitch::LoadSettingsFromReg))
        return std::make_unique<TRegistryEx>();
    if (IsPortable()) {
        std::string file = SettingsFile();
        if (FileExists(file))
            return std::make_unique<TIniFile>(file, false);
    }
    return std::make_unique<TRegistryEx>();
}

// A long value or block below a section: the section joins RootPath for
// that one call.
template <typename Fn>
void BelowSection(TSettingsStorage& store, const std::string& section, Fn fn) {
    store.RootPath = std::string(kSettingsRootPath) + section + "\\";
    fn();
    store.RootPath = kSettingsRootPath;
}

struct TFileListSection {
    const char* Name;
    TFileList TOptionsHolder::*List;
};

constexpr TFileListSection kFileLists[] = {
    {"RecentDocs", &TOptionsHolder::RecentDocs},
    {"OpenDoc_Files", &TOptionsHolder::OpenDoc_Files},
    {"SaveDocAs_Files", &TOptionsHolder::SaveDocAs_Files},
    {"InsertDoc_Files", &TOptionsHolder::InsertDoc_Files},
    {"InsertPicture_Folders", &TOptionsHolder::InsertPicture_Folders},
    {"InsertPicture_Files", &TOptionsHolder::InsertPicture_Files},
};

void LoadUserColorSchemes(TSettingsStorage& store, TOptionsHolder& holder) {
    store.OpenSection("ColorScheme\\UsrSchemes");
    holder.UserColorSchemes.clear();
    int32_t count = store.ReadInteger("Count", 0, kMaxInt, 0);
    for (int32_t i = count - 1; i >= 0; --i) {
        std::string name = store.ReadString("Name" + std::to_string(i), "");
        if (name.empty())
            continue;
        holder.UserColorSchemes.emplace_back(name, store.ReadString("Data" + std::to_string(i), ""));
    }
}

void SaveUserColorSchemes(TSettingsStorage& store, const TOptionsHolder& holder) {
    store.OpenSection("ColorScheme\\UsrSchemes");
    store.WriteInteger("Count", static_cast<int32_t>(holder.UserColorSchemes.size()));
    for (size_t i = 0; i < holder.UserColorSchemes.size(); ++i) {
        store.WriteString("Name" + std::to_string(i), holder.UserColorSchemes[i].first);
        store.WriteString("Data" + std::to_string(i), holder.UserColorSchemes[i].second);
    }
}

bool WritesEverything() {
    return IsSwitchPresent(TSwitch::ShutDown) || (OptionsHolder().Flags & TOptionsHolder::kSavingToIni);
}

} // namespace

TOptionsHolder::TOptionsHolder() = default;
TOptionsHolder::~TOptionsHolder() = default;

TOptionsHolder& OptionsHolder() { return *Globals().Holder; }
TOptions& Options() { return *Globals().Record; }

void ResetOptionsHolder() {
    Globals().Holder = std::make_unique<TOptionsHolder>();
    Globals().Record = std::make_unique<TOptions>();
    AppliedViewFlags = TViewFlags{};
}

TSettingsStorage& GetSettingsStorage() {
    TOptionsHolder& holder = OptionsHolder();
    if (!holder.Storage)
        holder.Storage = ChooseStorage();
    holder.Storage->RootPath = kSettingsRootPath;
    return *holder.Storage;
}

void ReplaceSettingsStorage(std::unique_ptr<TSettingsStorage> storage) {
    OptionsHolder().Storage = std::move(storage);
    if (OptionsHolder().Storage)
        OptionsHolder().Storage->RootPath = kSettingsRootPath;
}

bool UseAllUsersSettingsOnFirstRun() {
    // Settings the user chose not to load, or chose a file for, are never
    // replaced by the all-users file.
    if (IsSwitchPresent(TSwitch::DontLoadSettings) || IsSwitchPresent(TSwitch::LoadSettingsFromIni) || IsPortable())
        return false;
    TSettingsStorage& store = GetSettingsStorage();
    store.OpenSection("Internal");
    if (store.ReadInteger("LastRunVer", kMinInt, kMaxInt, 0) != 0)
        return false;
    if (FileExists(GetDataFolder(3) + "install_stamp"))
        return false;
    std::string file = FindAllUsersDataFile(kDefaultSettingsFile);
    if (file.empty())
        return false;
    ReplaceSettingsStorage(std::make_unique<TIniFile>(file, false));
    return true;
}

void LoadStartupSettings() {
    TSettingsStorage& store = GetSettingsStorage();
    LoadOptionsSection(store, Options(), kHotKeyValues);
    store.RootPath = kSettingsRootPath;
    LoadOptionsSection(store, Options(), kMenusSection);
    store.RootPath = kSettingsRootPath;
}

void LoadOptions() {
    TSettingsStorage& s = GetSettingsStorage();
    TOptions& o = Options();
    TOptionsHolder& h = OptionsHolder();
    // Each section opens its own; one that reads below a section may leave
    // RootPath extended, so it is reset after each.
    auto load = [&](std::initializer_list<const TOptionsSection*> sections) {
        for (const TOptionsSection* section : sections) {
            LoadOptionsSection(s, o, *section);
            s.RootPath = kSettingsRootPath;
        }
    };
    load({&kInternalSection, &kTOCSection, &kEnvelopesSection, &kMainWindowSection, &kFindReplaceSection,
          &kNewDocSection, &kPreviewSection, &kFontHistoryValue, &kFavSymbolsValue, &kGeneralSection,
          &kDefDocTemplatesSection});
    for (const TFileListSection& list : kFileLists) {
        s.OpenSection(list.Name);
        (h.*list.List).Load(s);
    }
    load({&kViewSection});
    h.ApplyViewFlags(o.Loose.ViewFlags);
    load({&kEditSection, &kLoadSaveSection, &kPrintSection, &kPageNumSection, &kColorSchemeSection});
    LoadUserColorSchemes(s, h);
    load({&kSpellcheckSection, &kAutocorrectSection, &kSaveAsWebSection, &kClipLibSection, &kDateTimeSection,
          &kOverusedWordsSection});
    BelowSection(s, "OverusedWords", [&] { h.LangCustomData = s.ReadBinary("LangCustomData"); });
    h.Flags &= static_cast<uint8_t>(~TOptionsHolder::kLangDataUnpacked);
    // The list gallery is kept as text so that every save can write it.
    load({&kListGalleryValue});
    h.WritingData = UnpackWritingData(s.ReadBinary("WritingData"));
    h.EbookMeta = UnpackEbookMeta(s.ReadBinary("EbookMeta"));
    s.RootPath = kSettingsRootPath;
}

static std::function<void(TSettingsStorage&)>& HyphenationPatternsSaver() {
    static std::function<void(TSettingsStorage&)> saver;
    return saver;
}

void SetHyphenationPatternsSaver(std::function<void(TSettingsStorage&)> saver) {
    HyphenationPatternsSaver() = std::move(saver);
}

static std::function<void(TSettingsStorage&)>& AutocorrectSaver() {
    static std::function<void(TSettingsStorage&)> saver;
    return saver;
}

void SetAutocorrectSaver(std::function<void(TSettingsStorage&)> saver) { AutocorrectSaver() = std::move(saver); }

static std::function<void(TSettingsStorage&)>& ToolbarSettingsSaver() {
    static std::function<void(TSettingsStorage&)> saver;
    return saver;
}

void SetToolbarSettingsSaver(std::function<void(TSettingsStorage&)> saver) {
    ToolbarSettingsSaver() = std::move(saver);
}

static std::function<void(TSettingsStorage&)>& FormatPaletteSaver() {
    static std::function<void(TSettingsStorage&)> saver;
    return saver;
}

void SetFormatPaletteSaver(std::function<void(TSettingsStorage&)> saver) { FormatPaletteSaver() = std::move(saver); }

static std::function<std::vector<uint8_t>()>& OverusedWordsDataPacker() {
    static std::function<std::vector<uint8_t>()> packer;
    return packer;
}

void SetOverusedWordsDataPacker(std::function<std::vector<uint8_t>()> packer) {
    OverusedWordsDataPacker() = std::move(packer);
}

void SaveOptions(const TOptions& o, TSettingsStorage& s) {
    TOptionsHolder& h = OptionsHolder();
    h.Flags |= TOptionsHolder::kSaving;
    s.RootPath = kSettingsRootPath;
    auto save = [&](std::initializer_list<const TOptionsSection*> sections) {
        for (const TOptionsSection* section : sections) {
            SaveOptionsSection(s, o, *section);
            s.RootPath = kSettingsRootPath;
        }
    };
    save({&kInternalSection, &kTOCSection, &kEnvelopesSection, &kMenusSection, &kMainWindowSection,
          &kDefDocTemplatesSection});
    for (const TFileListSection& list : kFileLists) {
        s.OpenSection(list.Name);
        (h.*list.List).Save(s);
    }
    save({&kFindReplaceSection, &kNewDocSection, &kPreviewSection, &kGeneralSection, &kViewSection, &kEditSection,
          &kLoadSaveSection, &kPrintSection, &kPageNumSection, &kFontHistoryValue, &kFavSymbolsValue});
    GetLangManager().Save(s);
    s.RootPath = kSettingsRootPath;
    save({&kHotKeyValues, &kColorSchemeSection});
    SaveUserColorSchemes(s, h);
    save({&kSpellcheckSection, &kAutocorrectSection, &kSaveAsWebSection, &kClipLibSection, &kDateTimeSection});
    if (!o.Loose.ListGallery.empty() || WritesEverything())
        save({&kListGalleryValue});
    save({&kOverusedWordsSection});
    if ((h.Flags & TOptionsHolder::kLangDataUnpacked) && OverusedWordsDataPacker())
        h.LangCustomData = OverusedWordsDataPacker()();
    BelowSection(s, "OverusedWords",
                 [&] { s.WriteBinary("LangCustomData", h.LangCustomData.data(), h.LangCustomData.size()); });
    std::vector<TWritingDataEntry> writing = h.WritingData;
    PruneWritingData(writing, ApproxDayNumber(Now()));
    std::vector<uint8_t> block = PackWritingData(writing);
    s.WriteBinary("WritingData", block.data(), block.size());
    std::vector<TEbookMetaEntry> ebook = h.EbookMeta;
    PruneEbookMeta(ebook);
    block = PackEbookMeta(ebook);
    s.WriteBinary("EbookMeta", block.data(), block.size());
    if (TSoundManager* sounds = SoundManager())
        sounds->Settings.Save(s);
    if (HyphenationPatternsSaver())
        HyphenationPatternsSaver()(s);
    if (AutocorrectSaver())
        AutocorrectSaver()(s);
    if (ToolbarSettingsSaver())
        ToolbarSettingsSaver()(s);
    if (FormatPaletteSaver())
        FormatPaletteSaver()(s);
    s.RootPath = kSettingsRootPath;
    h.Flags &= static_cast<uint8_t>(~TOptionsHolder::kSaving);
}

bool SaveOptionsToRegistry(const TOptions& options, std::string* error) {
    TRegistryEx registry;
    SaveOptions(options, registry);
    return registry.Flush(error);
}

bool SaveOptionsToIniFile(const TOptions& options, const std::string& fileName, std::string* error) {
    TOptionsHolder& h = OptionsHolder();
    h.Flags |= TOptionsHolder::kSavingToIni;
    TIniFile file(fileName, true);
    SaveOptions(options, file);
    h.Flags &= static_cast<uint8_t>(~TOptionsHolder::kSavingToIni);
    return file.Save(error);
}

bool SaveOptionsToChosenStorage(std::string* error) {
    if (IsSwitchPresent(TSwitch::DontSaveSettings))
        return true;
    if (IsSwitchPresent(TSwitch::SaveSettingsToIni))
        return SaveOptionsToIniFile(Options(), SettingsFile(), error);
    if (IsSwitchPresent(TSwitch::SaveSettingsToReg))
        return SaveOptionsToRegistry(Options(), error);
    if (IsPortable())
        return SaveOptionsToIniFile(Options(), SettingsFile(), error);
    return SaveOptionsToRegistry(Options(), error);
}

namespace {

std::function<void()>& OptionsAppliedHandler() {
    static std::function<void()> handler;
    return handler;
}

} // namespace

void TOptionsHolder::ApplyOptions() {
    int32_t keep = Options().General.DocsToKeep;
    for (const TFileListSection& list : kFileLists)
        (this->*list.List).Trim(keep);
    if (OptionsAppliedHandler())
        OptionsAppliedHandler()();
}

void SetOptionsAppliedHandler(std::function<void()> handler) { OptionsAppliedHandler() = std::move(handler); }

void TOptionsHolder::ApplyViewFlags(const TViewFlags& flags) {
    AppliedViewFlags.Ruler = flags.Ruler;
    AppliedViewFlags.VerRuler = flags.VerRuler;
    AppliedViewFlags.ScrollBars = flags.ScrollBars;
    AppliedViewFlags.StatusBar = flags.StatusBar;
    // Each mode keeps its own mouse mode: the print preview starts with the
    // magnifying glass.
    TCommandServices& commands = CommandServices();
    if (commands.MouseMode && commands.RunMouseModeCommand && commands.MouseMode() != flags.MouseMode)
        commands.RunMouseModeCommand(flags.MouseMode);
}

// Empty stands for the default folder, as in the stored setting: backups
// must never land in the current folder.
std::string GetBackupFolder() {
    const std::string& folder = Options().Loose.BackupFolder;
    return folder.empty() ? DefaultBackupFolder() : folder;
}

std::string GetDocumentFolder() {
    const TLoadSaveOptions& g = Options().LoadSave;
    if (g.UseDocFolder && !g.DocFolder.empty()) {
        CreateFolderTree(g.DocFolder);
        return g.DocFolder;
    }
    return GetCurrentFolder();
}

std::string ResolveSettingsFileName(const std::string& fileName) {
    if (fileName.find('/') != std::string::npos)
        return fileName;
    return GetDataFolder(4) + fileName;
}

std::string MonitorSuffix() {
    return "_" + std::to_string(platform::ScreenWidth()) + "x" + std::to_string(platform::ScreenHeight());
}
